#pragma once
// The base of every dialog: registered in the program's list of dialogs, saved bounds,
// closing only hides, kept off the monitors used for rendered output and inside a usable
// monitor, stay-on-top upkeep that a file or font dialog can pause, a refocus event, and
// the modal loop. With the standard OK/Cancel dialog TForm_DododizeDLG.

#include "ui/Form_ORVBaseClass.h"

#include <atomic>
#include <functional>

class QEventLoop;
class QKeyEvent;
class QPushButton;
class QSlider;

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

class TFormORVDialog : public TFormORVBaseClass {
  Q_OBJECT
 public:
  explicit TFormORVDialog(QWidget* AOwner = nullptr);
  ~TFormORVDialog() override;

  // A dialog of class T, registered with its saved bounds.
  template <class T>
  static T* Create(QWidget* AOwner) {
    return new T(AOwner);
  }

  void FormClose(QObject* Sender, TCloseAction& Action) override;
  void IdleAction(QObject* Sender, int64_t IdleTime) override;

  // Shows the dialog and runs its modal loop until a modal result is set or it is hidden;
  // counted as a modal loop.
  virtual int ShowModal();
  void SetModalResult(int Value);
  int ModalResult() const { return FModalResult; }

  void SetStayOnTop(bool Value) { FStayOnTop = Value; }
  bool StayOnTop() const { return FStayOnTop; }
  // Every raise needs its lower.
  void SetDisableStayOnTopUpdate(bool Disable);
  bool DisableStayOnTopUpdate() const { return FDisableStayOnTopCount.load() > 0; }

  // Activates the page with a visible tab whose caption or object name equals Name
  // (case-insensitive) and every page above it.
  bool BringTabSheetToFront(const QString& Name);

  // Raised by the idle step when the dialog becomes the active window again after another.
  std::function<void(QObject* Sender)> OnRefocus;

 protected:
  // Keeps a moved or sized dialog inside a usable monitor.
  virtual void WndProc_KeepInsideMonitor();
  void moveEvent(QMoveEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  void CountAsShown(bool Shown);

  int FModalResult = mrNone;
  bool FInModalLoop = false;
  QEventLoop* FModalLoop = nullptr;
  bool FStayOnTop = false;
  std::atomic<int> FDisableStayOnTopCount{0};
  bool FWasActive = false;
  bool FActivatedOnce = false;
  bool FCounted = false;
  bool FKeepingInside = false;
};

// Moves a window whose centre lies on a monitor used for output onto the first monitor that
// is not (the main window's monitor first); leaves it when every monitor shows output.
void PlaceAwayFromOutputMonitors(QWidget* Window);
// Applies the transport's dialog opacity to every showing registered dialog.
void UpdateDialogTransparency();

// The opacity slider of a dialog's bottom panel (0..255).
class TFrame_TransparencyControl : public QWidget {
  Q_OBJECT
 public:
  explicit TFrame_TransparencyControl(QWidget* AOwner = nullptr);
  void SetAssigned_Form(QWidget* Form);
  QWidget* Assigned_Form() const { return FForm; }
  QSlider* TrackBar() const { return FSlider; }

 private:
  QWidget* FForm = nullptr;
  QSlider* FSlider = nullptr;
};

// The standard dialog: settings above, "OK" (default, result 1) and "CANCEL" (result 2)
// with the opacity slider below.
class TForm_DododizeDLG : public TFormORVDialog {
  Q_OBJECT
 public:
  explicit TForm_DododizeDLG(QWidget* AOwner = nullptr);

  QWidget* Panel_All_Settings = nullptr;
  QWidget* Panel_BottomButtons = nullptr;
  QWidget* Panel_OK = nullptr;
  QPushButton* Button_OK = nullptr;
  QWidget* Panel_CANCEL = nullptr;
  QPushButton* Button_CANCEL = nullptr;
  TFrame_TransparencyControl* Frame_TransparencyControl = nullptr;

 protected:
  // Return and Enter press the shown, enabled default button (this is no QDialog).
  void keyPressEvent(QKeyEvent* Event) override;
};
