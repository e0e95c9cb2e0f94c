#pragma once
// One borderless window serves twice: as the splash while the program starts (its status line
// shows the start-up steps) and as the about box of the Help menu. It fades in and out, can be
// dragged, and closes on a click, Enter, ESC or Space once the program has started; before that
// only the end of the start-up closes it. Main thread only.

#include <QDialog>
#include <QPoint>
#include <QString>

#include <functional>

class QLabel;
class QTimer;
class TAboutCaldrix2Dialog;

class TForm_AboutDialog_Caldrix2 final : public QDialog {
  Q_OBJECT
 public:
  TForm_AboutDialog_Caldrix2(TAboutCaldrix2Dialog& Holder, QWidget* AOwner = nullptr);

  // Closes with a fade-out, but only after the start-up and while not being dragged.
  void ExitAboutDialog();
  // Fades run on a timer, so no event loop nests in them.
  void FadeIn(int Target);
  void FadeOut();
  bool FadingOut() const { return FFadingOut; }
  void StopFade();

  QLabel* Label_Version = nullptr;
  QLabel* Label_Compilation = nullptr;
  QLabel* Label_InfoText = nullptr;
  QLabel* Label_HintText = nullptr;
  QTimer* Timer_FreeDLG = nullptr;
  QTimer* Timer_FadeIn = nullptr;
  bool CanFreeDLG = false;
  bool FMoveWindow = false;
  int FormAlphaValue = 0;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void ApplyAlpha();
  void FadeStep();
  TAboutCaldrix2Dialog& FHolder;
  QTimer* FFadeTimer = nullptr;
  int FFadeTarget = 255;
  bool FFadingOut = false;
  QPoint FOldMausPos;
  bool FPressed = false;
};

class TAboutCaldrix2Dialog {
 public:
  TAboutCaldrix2Dialog();
  ~TAboutCaldrix2Dialog();
  // The splash without modality; -1 for a coordinate keeps the designed (centred) place.
  void NoModalShow(int Left, int Top);
  // The about box, modal; true.
  bool Execute();
  void Close();
  // The status line of a showing window, drawn at once.
  void UpdateHintText(const QString& Text);
  bool IsActuallyShowing() const;
  // The program has started: clicks and keys close the window from now on, and the splash goes.
  void StartupFinished();
  bool EngineInitialized() const { return FEngineInitialized; }
  TForm_AboutDialog_Caldrix2* Form() const { return FForm_Dialog; }

  // The about box's modal loop; tests put a scripted user here.
  std::function<int(TForm_AboutDialog_Caldrix2&)> ShowModal = [](TForm_AboutDialog_Caldrix2& F) { return F.exec(); };
  // Whether Form stands on the monitor of a full-screen output: its fade-out then ends at once,
  // so the show's picture is not disturbed. Tests put their answer here.
  std::function<bool(const QWidget* Form)> CoversFullScreenOutput;
  // After a window arrangement was restored: the showing splash comes back above the windows.
  void RecreateWindow();

  QString mText_Label_InfoText;
  QString mText_Label_HintText;

 private:
  TForm_AboutDialog_Caldrix2* Form_Dialog();
  TForm_AboutDialog_Caldrix2* FForm_Dialog = nullptr;
  bool FEngineInitialized = false;
};

// The build date as the version label shows it: "19.06.23  05:38".
QString CompilationDateText();

// The global instance (nullptr before CreateAndShowSplash and after the removal).
TAboutCaldrix2Dialog* AboutCaldrix2Dialog();
// The core set-up's start-up splash: makes the instance and shows it.
void CreateAndShowSplash();
// The splash hooks of the core set-up (its start-up splash and status hints); Remove frees the
// window.
void InstallMainWindowSplashHooks();
void RemoveMainWindowSplashHooks();
