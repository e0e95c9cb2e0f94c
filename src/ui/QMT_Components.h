#pragma once
// The program's small controls: the drag-to-change numeric edit with digit stepping, speed
// buttons, file and font dialogs placed through the window-rectangle adjuster, panels, the
// splitter, the popup menu counted as a modal loop, and the colour selector frame.

#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <cstdint>
#include <functional>

class QFileDialog;

// Steps the digit at the caret of a numeric or time text up or down, with carry into the
// digits before it (tens of minutes and seconds after a ':' count to 5). The number of
// digits never grows: at the largest value an upward step does nothing; below zero the
// text gets a '-' unless AllowNegative is false, then the step does nothing. Keeps the caret
// at the same distance from the end of the text. True when the text changed.
bool ChangeDigitAtCursor(QLineEdit* Edit, bool Up, bool AllowNegative = true);

using TMouseUpDownEvent = std::function<void(QObject* Sender, bool MovedUp)>;

class TMouseUpDownEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TMouseUpDownEdit(QWidget* AOwner = nullptr);

  QString GetText() const { return text(); }
  // Replaces the text only when it differs; while focused, caret and selection keep their
  // distance from the end of the text. OnChange fires.
  void SetText(const QString& Value);

  int StepsPixel = 5;           // mouse travel per step
  bool AllowNegative = true;    // digit steps may go below zero
  bool ContentsChanged = false;  // edited by the user, not yet confirmed by an exit

  TMouseUpDownEvent EvMouseUpDown;
  TMouseUpDownEvent& OnMouseUpDown = EvMouseUpDown;
  std::function<void(QObject* Sender)> OnChange, OnExit, OnDblClick;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

 private:
  void Step(bool Up, bool ByMouse);
  void DoExit();
  bool FDragging = false;
  bool FDragMoved = false;
  int FDragLastY = 0;
  int FDragAccum = 0;
};

class TQMTSpeedButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TQMTSpeedButton(QWidget* AOwner = nullptr);
  ~TQMTSpeedButton() override;
  // Sets the pressed state and shows the down or the up image.
  void SetDown(bool Value);
  bool GetDown() const { return isChecked(); }
  bool Down() const { return GetDown(); }
  void SetImages(const QIcon& UpImage, const QIcon& DownImage);
  int Tag = 0;
  int GroupIndex = 0;      // buttons of one group under one parent: one down at a time
  bool AllowAllUp = true;  // the down button of a group may be released
  std::function<void(QObject* Sender)> OnClick;
  // Repaints the buttons the mouse has left, so no hover border stays behind.
  static void UnBorderBorderedButtonsWithNoMouseIn();

 private:
  QIcon FUpImage, FDownImage;
};

class TQMTSpeedButtonNoSubClassing : public TQMTSpeedButton {
  Q_OBJECT
 public:
  explicit TQMTSpeedButtonNoSubClassing(QWidget* AOwner = nullptr);
  // A strip of NumGlyphs equal pictures side by side: up, disabled, down.
  void SetGlyph(const QPixmap& Glyph, int NumGlyphs);
};

// Repeats its click while held.
class TRepeatButton : public TQMTSpeedButton {
  Q_OBJECT
 public:
  explicit TRepeatButton(QWidget* AOwner = nullptr);
};

enum TQMTOpenOption : uint32_t {
  ofOverwritePrompt = 1u << 0,
  ofAllowMultiSelect = 1u << 1,
  ofPathMustExist = 1u << 2,
  ofFileMustExist = 1u << 3,
  ofEnableSizing = 1u << 4,
};

// File dialogs; the window is placed through AdjustDialogRect and counted as a modal loop.
class TQMTOpenDialog : public QObject {
  Q_OBJECT
 public:
  explicit TQMTOpenDialog(QObject* AOwner = nullptr, uint32_t AOptions = ofPathMustExist | ofFileMustExist);
  // "Text files|*.txt|All|*.*" (pairs separated by '|').
  QString Filter;
  int FilterIndex = 1;  // 1-based
  QString DefaultExt;
  QString InitialDir;
  QString FileName;
  QStringList Files;
  QString Title;
  uint32_t Options;
  // True when the user chose a file; FileName (and Files) hold the choice.
  virtual bool Execute();
  // The filter in Qt's form ("Text files (*.txt);;All (*.*)").
  static QString QtFilter(const QString& Filter);
  // Gives Dialog this one's title, filter, ending, folder, file and mode.
  void SetUp(QFileDialog& Dialog) const;

 protected:
  virtual bool IsSaveDialog() const { return false; }
  // Before the dialog opens: a subclass adds its own controls.
  virtual void PrepareDialog(QFileDialog& /*Dialog*/) {}
  bool Run(QFileDialog& Dialog);
};

class TQMTSaveDialog : public TQMTOpenDialog {
  Q_OBJECT
 public:
  explicit TQMTSaveDialog(QObject* AOwner = nullptr, uint32_t AOptions = ofPathMustExist | ofOverwritePrompt);

 protected:
  bool IsSaveDialog() const override { return true; }
};

// Beside the file list a preview ("Label_PicturePreview") shows the picture under the cursor,
// scaled into PreviewSize, with its size below ("Label_PicturePreviewSize").
class TQMTOpenPictureDialog : public TQMTOpenDialog {
  Q_OBJECT
 public:
  explicit TQMTOpenPictureDialog(QObject* AOwner = nullptr,
                                 uint32_t AOptions = ofPathMustExist | ofFileMustExist | ofEnableSizing);
  static constexpr int PreviewSize = 200;

 protected:
  void PrepareDialog(QFileDialog& Dialog) override;
};

class TQMTFontDialog : public QObject {
  Q_OBJECT
 public:
  explicit TQMTFontDialog(QObject* AOwner = nullptr);
  QFont Font;
  int MaxFontSize = 0;  // 0: no limit
  std::function<void(QObject* Sender)> OnApply;
  bool Execute();
};

// A panel drawn transparently over its parent.
// A one-line label that gives way to its neighbours: its text never widens the window, it
// is cut with "..." where the place is too small.
class TQMTElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TQMTElidedLabel(QWidget* AOwner = nullptr);
  QSize minimumSizeHint() const override;
  // The text as painted at the label's width now.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* Event) override;
};

class TQMT_TransparentPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TQMT_TransparentPanel(QWidget* AOwner = nullptr);
  bool ShowCaption = false;
  bool Border = false;
  bool Ignore_WM_ERASEBKGND = true;
  QString Caption;

 protected:
  void paintEvent(QPaintEvent* Event) override;
};

// A plain panel, also used as a colour swatch.
class TQMTPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TQMTPanel(QWidget* AOwner = nullptr);
  void SetColor(const QColor& Color);
  QColor Color() const { return FColor; }
  std::function<void(QObject* Sender)> OnClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  QColor FColor;
};

class TNotifySplitter : public QSplitter {
  Q_OBJECT
 public:
  explicit TNotifySplitter(Qt::Orientation Orientation, QWidget* AOwner = nullptr);
  std::function<void(QObject* Sender)> OnMoved;
};

// A popup menu counted as a modal loop while shown.
class TORVPopupMenu : public QMenu {
  Q_OBJECT
 public:
  explicit TORVPopupMenu(QWidget* AOwner = nullptr);
  ~TORVPopupMenu() override;
  void Popup(int X, int Y);
  QList<QAction*> Items() const { return actions(); }
  std::function<void(QObject* Sender)> OnPopup;

 private:
  bool FCounted = false;
};

// Colour selector: a list of named colours beside a panel that shows the colour and opens
// the colour dialog. Colours are packed values (red in the low byte); 536870911 is no colour.
class TFrame_ORV_ColorBox : public QWidget {
  Q_OBJECT
 public:
  static constexpr int32_t clNone = 536870911;
  explicit TFrame_ORV_ColorBox(QWidget* AOwner = nullptr);
  int32_t GetSelectedColor() const { return FColor; }
  int32_t SelectedColor() const { return GetSelectedColor(); }
  void SetSelectedColor(int32_t Value);
  // After the operator chose a colour in the colour dialog.
  std::function<void(QObject* Sender)> OnColorChangedInDialog;
  // Opens the colour dialog on the panel's colour.
  void ChooseInDialog();

  QComboBox* ColorBox_Color = nullptr;
  TQMTPanel* Panel_Color = nullptr;

 private:
  void ShowColor();
  int32_t FColor = clNone;
};
