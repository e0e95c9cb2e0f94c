/*
 * Provides the edit field, speed buttons, file and font dialogs, panels, popup menu and colour
 * picker that the program's forms are built from. The controls report to their owner through
 * optional callbacks, tested before each call. The edit field turns arrow keys and vertical mouse
 * drags into digit steps made by one shared routine. Dialogs and the popup menu bracket the time
 * they are open with SetModalLoopActive(true) and (false), and these calls must stay paired. Open,
 * save and picture dialogs share one Execute path and differ in their options and in what they add
 * to the Qt dialog before it runs.
 */
#include "ui/QMT_Components.h"

#include "core/Globale_Definitionen_Window.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/ORVDialogMessage.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <vector>

// ---- digit stepping ----

bool ChangeDigitAtCursor(QLineEdit* Edit, bool Up, bool AllowNegative) {
  // Reads all digits of the text as one number, adds or subtracts the weight of the digit at the
  // caret and writes the digits back into the same places, so points, colons and units survive.
  // "12:59" with the caret at the end steps up to "13:00". Returns false and leaves the text alone
  // when no step is possible.
  if (!Edit) return false;
  QString t = Edit->text();
  // Measured from the right end, because a minus sign that appears or vanishes shifts everything
  // to its right.
  const qsizetype fromEnd = t.size() - Edit->cursorPosition();
  std::vector<qsizetype> pos;
  for (qsizetype i = 0; i < t.size(); ++i)
    if (t[i] >= u'0' && t[i] <= u'9') pos.push_back(i);
  const size_t n = pos.size();
  // 18 digits stay below 10^18, so the value and one step more fit into int64_t.
  if (n == 0 || n > 18) return false;
  // The digit left of the caret; before the first digit, the first digit.
  size_t k = 0;
  // Separators are skipped: in "1.5" with the caret after the point, the 1 is chosen and a step up
  // gives "2.5".
  for (size_t j = 0; j < n; ++j)
    if (pos[j] < Edit->cursorPosition()) k = j;
  std::vector<int64_t> base(n, 10), weight(n, 1);
  // A digit that follows a colon and has another digit right after it counts tens of minutes or
  // seconds, so it runs from 0 to 5.
  for (size_t j = 0; j + 1 < n; ++j)
    if (pos[j] > 0 && t[pos[j] - 1] == u':' && pos[j + 1] == pos[j] + 1) base[j] = 6;
  // Weights build up from the right. For "12:59" the bases are 10, 10, 6, 10 and the weights 600,
  // 60, 10, 1, so the value is 779.
  for (size_t j = n - 1; j > 0; --j) weight[j - 1] = weight[j] * base[j];
  int64_t magnitude = 0, largest = 0;
  for (size_t j = 0; j < n; ++j) {
    magnitude += (t[pos[j]].unicode() - u'0') * weight[j];
    largest += (base[j] - 1) * weight[j];
  }
  const bool negative = pos[0] > 0 && t[pos[0] - 1] == u'-';
  const int64_t value = negative ? -magnitude : magnitude;
  const int64_t next = value + (Up ? weight[k] : -weight[k]);
  // The number of digits is fixed, so a step that would need another one is refused: "99" does not
  // become "100".
  if (std::llabs(next) > largest || (next < 0 && !AllowNegative)) return false;
  const int64_t m = std::llabs(next);
  // Takes each digit out by its weight and base: 780 gives 1, 3, 0, 0 with the weights of "12:59".
  for (size_t j = 0; j < n; ++j) t[pos[j]] = QChar(u'0' + int((m / weight[j]) % base[j]));
  // The sign follows the result: "-1" stepped up becomes "0", and "0" stepped down becomes "-1"
  // where negative values are allowed.
  if (negative && next >= 0) t.remove(pos[0] - 1, 1);
  else if (!negative && next < 0) t.insert(pos[0], QLatin1Char('-'));
  Edit->setText(t);
  Edit->setCursorPosition(int(std::max<qsizetype>(t.size() - fromEnd, 0)));
  return true;
}

// ---- TMouseUpDownEdit ----

TMouseUpDownEdit::TMouseUpDownEdit(QWidget* AOwner) : QLineEdit(AOwner) {
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (OnChange) OnChange(this);
  });
  // textEdited reports typing by the user but not setText, so values set by the program do not
  // mark the field as changed.
  connect(this, &QLineEdit::textEdited, this, [this] { ContentsChanged = true; });
}

// Replaces the text without disturbing a user who is in the field: caret and selection keep their
// distance from the right end. With the caret between the digits of "99", a change to "100" leaves
// it before the last digit.
void TMouseUpDownEdit::SetText(const QString& Value) {
  if (text() == Value) return;
  if (!hasFocus()) {
    setText(Value);
    return;
  }
  const int oldLength = int(text().size());
  const bool selected = hasSelectedText();
  const int selStartFromEnd = oldLength - (selected ? selectionStart() : cursorPosition());
  const int selLength = selected ? int(selectedText().size()) : 0;
  const int caretFromEnd = oldLength - cursorPosition();
  setText(Value);
  const int length = int(Value.size());
  if (selected) {
    const int start = std::clamp(length - selStartFromEnd, 0, length);
    // A shorter text cuts the selection off at its end.
    setSelection(start, std::min(selLength, length - start));
  } else {
    setCursorPosition(std::clamp(length - caretFromEnd, 0, length));
  }
}

void TMouseUpDownEdit::Step(bool Up, bool ByMouse) {
  ChangeDigitAtCursor(this, Up, AllowNegative);
  // Set by hand, since the digit step goes through setText, which does not emit textEdited.
  ContentsChanged = true;
  if (ByMouse && EvMouseUpDown) EvMouseUpDown(this, Up);
}

void TMouseUpDownEdit::DoExit() {
  // OnExit runs before the flag is cleared, so the handler can still see whether the contents were
  // changed.
  if (OnExit) OnExit(this);
  ContentsChanged = false;
}

void TMouseUpDownEdit::mousePressEvent(QMouseEvent* Event) {
  QLineEdit::mousePressEvent(Event);
  if (Event->button() != Qt::LeftButton) return;
  // Each left press may start a drag; moves count as steps only once enough vertical pixels have
  // added up.
  FDragging = true;
  FDragMoved = false;
  FDragAccum = 0;
  FDragLastY = Event->position().toPoint().y();
}

void TMouseUpDownEdit::mouseMoveEvent(QMouseEvent* Event) {
  if (!FDragging) return QLineEdit::mouseMoveEvent(Event);
  const int y = Event->position().toPoint().y();
  FDragAccum += FDragLastY - y;  // upwards is positive
  FDragLastY = y;
  // At least 1, since a step height of 0 would keep the loops below from ending. Pixels left over
  // carry into the next move: 12 pixels up at 5 per step make two steps and leave 2.
  const int steps = std::max(StepsPixel, 1);
  while (FDragAccum >= steps) {
    FDragAccum -= steps;
    FDragMoved = true;
    Step(true, true);
  }
  while (FDragAccum <= -steps) {
    FDragAccum += steps;
    FDragMoved = true;
    Step(false, true);
  }
  // A vertical drag steps digits; it must not also select text.
  if (!FDragMoved) QLineEdit::mouseMoveEvent(Event);
}

void TMouseUpDownEdit::mouseReleaseEvent(QMouseEvent* Event) {
  QLineEdit::mouseReleaseEvent(Event);
  if (Event->button() != Qt::LeftButton) return;
  FDragging = false;
  // Letting go of the left button ends an edit just as Enter or losing focus does, so OnExit also
  // reports values set by dragging.
  if (hasFocus()) DoExit();
}

void TMouseUpDownEdit::mouseDoubleClickEvent(QMouseEvent* Event) {
  QLineEdit::mouseDoubleClickEvent(Event);
  if (OnDblClick) OnDblClick(this);
}

void TMouseUpDownEdit::keyPressEvent(QKeyEvent* Event) {
  switch (Event->key()) {
    // Arrow keys step like the mouse but pass ByMouse as false, so EvMouseUpDown is not called for
    // them.
    case Qt::Key_Up: Step(true, false); Event->accept(); return;
    case Qt::Key_Down: Step(false, false); Event->accept(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The base class goes first, so handlers of returnPressed run before OnExit.
      QLineEdit::keyPressEvent(Event);
      DoExit();
      return;
    default: QLineEdit::keyPressEvent(Event);
  }
}

void TMouseUpDownEdit::focusOutEvent(QFocusEvent* Event) {
  QLineEdit::focusOutEvent(Event);
  // Ends a drag whose button release may no longer reach this field.
  FDragging = false;
  DoExit();
}

// ---- speed buttons ----

namespace {
// The live speed buttons, added by the constructor and removed by the destructor, so that one
// static call can repaint them.
QList<QPointer<TQMTSpeedButton>> g_SpeedButtons;
}

TQMTElidedLabel::TQMTElidedLabel(QWidget* AOwner) : QLabel(AOwner) {
  // Together with the zero minimum width, this lets a layout squeeze the label below its text
  // width; the text is then cut with an ellipsis instead of widening the form.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setTextFormat(Qt::PlainText);
}

QSize TQMTElidedLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

QString TQMTElidedLabel::ShownText() const {
  const QRect r = contentsRect();
  // Subtracts the margin on both sides, so the text is cut to the same width paintEvent draws it
  // in.
  return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, r.width() - 2 * margin()));
}

void TQMTElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  p.setPen(palette().color(foregroundRole()));
  p.drawText(r, int(alignment()) | Qt::TextSingleLine, ShownText());
}

TQMTSpeedButton::TQMTSpeedButton(QWidget* AOwner) : QToolButton(AOwner) {
  setCheckable(true);
  setAutoRaise(true);
  g_SpeedButtons.append(this);
  // Qt has already toggled the button when clicked arrives, so isChecked gives the new state.
  // SetDown then brings the icon and the other buttons of the group into line before OnClick sees
  // them.
  connect(this, &QToolButton::clicked, this, [this] {
    if (GroupIndex > 0) {
      // A click on the down button of a group keeps it down unless all may be up.
      if (!isChecked() && !AllowAllUp) setChecked(true);
      SetDown(isChecked());
    } else {
      SetDown(isChecked());
    }
    if (OnClick) OnClick(this);
  });
}

TQMTSpeedButton::~TQMTSpeedButton() { g_SpeedButtons.removeAll(this); }

// Safe to call from code without side effects on the owner: setChecked does not emit clicked, so
// OnClick does not run.
void TQMTSpeedButton::SetDown(bool Value) {
  setChecked(Value);
  // With no images set, an icon assigned directly to the button is kept. Without a down image the
  // up image serves both states.
  if (!FUpImage.isNull() || !FDownImage.isNull()) setIcon(Value && !FDownImage.isNull() ? FDownImage : FUpImage);
  // A group is made up of buttons with the same positive GroupIndex directly under the same
  // parent. The nested SetDown(false) calls go no deeper, as only pressing a button releases
  // others.
  if (Value && GroupIndex > 0 && parentWidget())
    for (TQMTSpeedButton* other : parentWidget()->findChildren<TQMTSpeedButton*>(QString(), Qt::FindDirectChildrenOnly))
      if (other != this && other->GroupIndex == GroupIndex && other->GetDown()) other->SetDown(false);
}

void TQMTSpeedButton::SetImages(const QIcon& UpImage, const QIcon& DownImage) {
  FUpImage = UpImage;
  FDownImage = DownImage;
  // Applies the current state again so that the new images appear at once.
  SetDown(GetDown());
}

void TQMTSpeedButton::UnBorderBorderedButtonsWithNoMouseIn() {
  for (const QPointer<TQMTSpeedButton>& b : g_SpeedButtons)
    if (b && !b->underMouse()) b->update();
}

TQMTSpeedButtonNoSubClassing::TQMTSpeedButtonNoSubClassing(QWidget* AOwner) : TQMTSpeedButton(AOwner) {}

// Cuts a strip of equally wide pictures in the order up, disabled, down. A 48-pixel strip of 3 has
// cells of 16, with the down picture starting at x = 32; with fewer than 3 the up picture is used
// for down as well.
void TQMTSpeedButtonNoSubClassing::SetGlyph(const QPixmap& Glyph, int NumGlyphs) {
  const int count = std::max(NumGlyphs, 1);
  const int w = Glyph.width() / count;
  const QPixmap up = Glyph.copy(0, 0, w, Glyph.height());
  const QPixmap down = count >= 3 ? Glyph.copy(2 * w, 0, w, Glyph.height()) : up;
  QIcon upIcon(up);
  if (count >= 2) upIcon.addPixmap(Glyph.copy(w, 0, w, Glyph.height()), QIcon::Disabled);
  SetImages(upIcon, QIcon(down));
}

TRepeatButton::TRepeatButton(QWidget* AOwner) : TQMTSpeedButton(AOwner) {
  // Not checkable, so it never stays down; while held, auto-repeat emits clicked again and again,
  // and OnClick runs each time.
  setCheckable(false);
  setAutoRepeat(true);
}

// ---- file and font dialogs ----

TQMTOpenDialog::TQMTOpenDialog(QObject* AOwner, uint32_t AOptions) : QObject(AOwner), Options(AOptions) {}

namespace {

// Reduces a pattern list to a sorted form without duplicates, so lists differing only in order or
// separators compare equal.
QStringList SortedPatterns(const QString& Patterns) {
  static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
  QStringList list = Patterns.split(separators, Qt::SkipEmptyParts);
  list.sort();
  list.removeDuplicates();
  return list;
}

// A caption that already ends with its own patterns ("Curve files (*.CRV)") loses that ending:
// the patterns follow once, space-separated as Qt reads them.
QString CaptionWithoutPatterns(const QString& Caption, const QString& Patterns) {
  const QString c = Caption.trimmed();
  const qsizetype open = c.lastIndexOf(QLatin1Char('('));
  // Other endings in brackets are part of the caption: "Files (old)" with "*.CRV" stays whole and
  // becomes "Files (old) (*.CRV)".
  if (!c.endsWith(QLatin1Char(')')) || open < 0 ||
      SortedPatterns(c.mid(open + 1, c.size() - open - 2)) != SortedPatterns(Patterns))
    return Caption;
  return c.left(open).trimmed();
}

}  // namespace

// Turns caption and pattern pairs divided by bars into Qt's form: "Pictures|*.png;*.jpg|All
// files|*" becomes "Pictures (*.png *.jpg);;All files (*)". A last part without a partner is
// dropped, and an empty filter gives an empty string.
QString TQMTOpenDialog::QtFilter(const QString& Filter) {
  const QStringList parts = Filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << CaptionWithoutPatterns(parts[i], patterns) + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

namespace {
// Places a dialog window through the program's adjuster once it shows.
class TPlaceOnShow : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Show)
      if (auto* w = qobject_cast<QWidget*>(Watched)) {
        const QRect r = AdjustDialogRect(w, w->geometry());
        if (r != w->geometry()) w->setGeometry(r);
      }
    // Only watches: the dialog still handles the show event itself.
    return false;
  }
};
}  // namespace

// Runs the dialog once. Files and FileName change only when it was accepted with a selection, so
// cancelling keeps the earlier values.
bool TQMTOpenDialog::Run(QFileDialog& Dialog) {
  TPlaceOnShow placer;
  Dialog.installEventFilter(&placer);
  SetModalLoopActive(true);
  const bool ok = Dialog.exec() == QDialog::Accepted;
  SetModalLoopActive(false);
  Dialog.removeEventFilter(&placer);
  if (!ok || Dialog.selectedFiles().isEmpty()) return false;
  Files = Dialog.selectedFiles();
  FileName = Files.front();
  return true;
}

bool TQMTOpenDialog::Execute() {
  QFileDialog dialog;
  SetUp(dialog);
  PrepareDialog(dialog);
  // A refused overwrite leads back to the same dialog object, so the user can pick another name;
  // cancelling there ends the loop with false.
  for (;;) {
    if (!Run(dialog)) return false;
    if (!IsSaveDialog() || !(Options & ofOverwritePrompt) || !QFileInfo::exists(FileName)) return true;
    // Overwriting destroys the old file: a count-down answers No.
    if (TORVDialogWithTimeOut::MessageBox(FileName + QStringLiteral(" already exists. Do you want to replace it?"),
                                          Title.isEmpty() ? QStringLiteral("Save") : Title,
                                          MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, 20000, true) == IDYES)
      return true;
  }
}

void TQMTOpenDialog::SetUp(QFileDialog& Dialog) const {
  Dialog.setWindowTitle(Title);
  // Qt's own dialog: a native one could not be placed or styled.
  Dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  Dialog.setOption(QFileDialog::DontConfirmOverwrite, true);  // Execute asks through the timed box
  Dialog.setAcceptMode(IsSaveDialog() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (IsSaveDialog()) Dialog.setFileMode(QFileDialog::AnyFile);
  else if (Options & ofAllowMultiSelect) Dialog.setFileMode(QFileDialog::ExistingFiles);
  // Without "file must exist" an open dialog takes a new name too (a destination to be written).
  else Dialog.setFileMode((Options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  const QString filter = QtFilter(Filter);
  if (!filter.isEmpty()) {
    Dialog.setNameFilter(filter);
    const QStringList names = filter.split(QStringLiteral(";;"));
    // FilterIndex counts from 1; a value outside the list leaves Qt's choice, the first filter.
    if (FilterIndex >= 1 && FilterIndex <= names.size()) Dialog.selectNameFilter(names[FilterIndex - 1]);
  }
  if (!DefaultExt.isEmpty()) Dialog.setDefaultSuffix(DefaultExt.startsWith(QLatin1Char('.')) ? DefaultExt.mid(1) : DefaultExt);
  if (!InitialDir.isEmpty()) Dialog.setDirectory(InitialDir);
  // Comes after setDirectory, so a FileName with an absolute path of its own wins over InitialDir.
  if (!FileName.isEmpty()) Dialog.selectFile(FileName);
}

TQMTSaveDialog::TQMTSaveDialog(QObject* AOwner, uint32_t AOptions) : TQMTOpenDialog(AOwner, AOptions) {}

TQMTOpenPictureDialog::TQMTOpenPictureDialog(QObject* AOwner, uint32_t AOptions) : TQMTOpenDialog(AOwner, AOptions) {
  Filter = QStringLiteral("Pictures|*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff;*.webp|All files|*");
}

void TQMTOpenPictureDialog::PrepareDialog(QFileDialog& Dialog) {
  // The preview is attached to the grid of Qt's own dialog, which SetUp has chosen before this
  // call. With any other layout the dialog simply works without a preview.
  auto* grid = qobject_cast<QGridLayout*>(Dialog.layout());
  if (grid == nullptr) return;
  auto* panel = new QWidget(&Dialog);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  auto* preview = new QLabel(panel);
  preview->setObjectName(QStringLiteral("Label_PicturePreview"));
  preview->setFixedSize(PreviewSize, PreviewSize);
  preview->setAlignment(Qt::AlignCenter);
  preview->setFrameShape(QFrame::StyledPanel);
  auto* size = new QLabel(panel);
  size->setObjectName(QStringLiteral("Label_PicturePreviewSize"));
  size->setAlignment(Qt::AlignCenter);
  column->addWidget(preview);
  column->addWidget(size);
  column->addStretch();
  // Takes a new column right of the existing ones and spans all rows.
  grid->addWidget(panel, 0, grid->columnCount(), grid->rowCount(), 1);
  const auto show = [preview, size](const QString& Path) {
    preview->clear();
    size->clear();
    if (Path.isEmpty() || !QFileInfo(Path).isFile()) return;
    // Decoded at the preview's size where the format allows it: a large picture stays quick.
    QImageReader reader(Path);
    // Many formats give their size from the header, before any pixels are decoded.
    const QSize full = reader.size();
    if (full.isValid()) {
      // Only larger pictures are scaled, keeping their proportions: with a PreviewSize of 200,
      // 4000 x 3000 is read as 200 x 150. The lower bound of 1 x 1 keeps a very thin picture from
      // shrinking to nothing.
      if (full.width() > PreviewSize || full.height() > PreviewSize)
        reader.setScaledSize(full.scaled(PreviewSize, PreviewSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
      // Shows the picture's real size, not that of the scaled preview.
      size->setText(QStringLiteral("%1 x %2").arg(full.width()).arg(full.height()));
    }
    const QImage image = reader.read();
    if (image.isNull()) {
      preview->setText(QStringLiteral("No preview"));
      return;
    }
    preview->setPixmap(QPixmap::fromImage(image));
  };
  // With the label as context object, the connection ends when the label is destroyed, so the
  // captured pointers are not used afterwards.
  connect(&Dialog, &QFileDialog::currentChanged, preview, show);
  // Shows the preset file at once instead of waiting for the first change of selection.
  if (!FileName.isEmpty()) show(FileName);
}

TQMTFontDialog::TQMTFontDialog(QObject* AOwner) : QObject(AOwner) {}

bool TQMTFontDialog::Execute() {
  QFontDialog dialog(Font);
  dialog.setOption(QFontDialog::DontUseNativeDialog, true);
  TPlaceOnShow placer;
  dialog.installEventFilter(&placer);
  SetModalLoopActive(true);
  const bool ok = dialog.exec() == QDialog::Accepted;
  SetModalLoopActive(false);
  // Cancelling leaves Font as it was.
  if (!ok) return false;
  Font = dialog.selectedFont();
  // A MaxFontSize of 0 or less means no limit.
  if (MaxFontSize > 0 && Font.pointSize() > MaxFontSize) Font.setPointSize(MaxFontSize);
  return true;
}

// ---- panels, splitter, popup ----

TQMT_TransparentPanel::TQMT_TransparentPanel(QWidget* AOwner) : QWidget(AOwner) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
}

void TQMT_TransparentPanel::paintEvent(QPaintEvent*) {
  if (!Border && !(ShowCaption && !Caption.isEmpty())) return;
  QPainter p(this);
  if (Border) {
    p.setPen(palette().color(QPalette::Mid));
    // One pixel smaller each way, because drawRect puts its right and bottom lines just outside
    // the given size, where they would be clipped.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  if (ShowCaption && !Caption.isEmpty()) {
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignCenter, Caption);
  }
}

TQMTPanel::TQMTPanel(QWidget* AOwner) : QFrame(AOwner) {
  setFrameShape(QFrame::Panel);
  setAutoFillBackground(true);
}

void TQMTPanel::SetColor(const QColor& Color) {
  FColor = Color;
  QPalette p = palette();
  // An invalid colour stands for the palette's button colour.
  p.setColor(QPalette::Window, Color.isValid() ? Color : palette().color(QPalette::Button));
  setPalette(p);
}

void TQMTPanel::mouseReleaseEvent(QMouseEvent* Event) {
  QFrame::mouseReleaseEvent(Event);
  // Counts as a click only when the button is released inside the panel, so dragging off it
  // cancels.
  if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && OnClick) OnClick(this);
}

TNotifySplitter::TNotifySplitter(Qt::Orientation Orientation, QWidget* AOwner) : QSplitter(Orientation, AOwner) {
  connect(this, &QSplitter::splitterMoved, this, [this] {
    if (OnMoved) OnMoved(this);
  });
}

TORVPopupMenu::TORVPopupMenu(QWidget* AOwner) : QMenu(AOwner) {
  if (TExPopupList* list = PopupList()) list->Add(this);
  connect(this, &QMenu::aboutToShow, this, [this] {
    // FCounted records that this menu has reported itself open, so each true is matched by exactly
    // one false.
    if (!FCounted) SetModalLoopActive(true);
    FCounted = true;
    if (OnPopup) OnPopup(this);
  });
  connect(this, &QMenu::aboutToHide, this, [this] {
    if (FCounted) SetModalLoopActive(false);
    FCounted = false;
  });
}

TORVPopupMenu::~TORVPopupMenu() {
  // Covers a menu destroyed while still open, which would otherwise leave the modal state switched
  // on.
  if (FCounted) SetModalLoopActive(false);
}

void TORVPopupMenu::Popup(int X, int Y) { popup(QPoint(X, Y)); }

// ---- colour box ----

namespace {
// A list entry. Plain colours hold red in the lowest byte and blue in the third, so Red is
// 0x0000FF; the system colours are negative.
struct TNamedColor {
  const char* Name;
  int32_t Color;
};
// The standard colours, then no colour; system colours are listed by the palette.
constexpr TNamedColor kColors[] = {
    {"Black", 0x000000},   {"Maroon", 0x000080}, {"Green", 0x008000},  {"Olive", 0x008080},
    {"Navy", 0x800000},    {"Purple", 0x800080}, {"Teal", 0x808000},   {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},  {"Red", 0x0000FF},    {"Lime", 0x00FF00},   {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},    {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
    {"Highlight", -16777203}, {"Window text", -16777208}, {"Button face", -16777201},
    {"Button shadow", -16777200}, {"None", TFrame_ORV_ColorBox::clNone},
};
}  // namespace

TFrame_ORV_ColorBox::TFrame_ORV_ColorBox(QWidget* AOwner) : QWidget(AOwner) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ColorBox_Color = new QComboBox(this);
  ColorBox_Color->setObjectName(QStringLiteral("ColorBox_Color"));
  for (const TNamedColor& c : kColors) ColorBox_Color->addItem(QString::fromLatin1(c.Name), c.Color);
  // The invalid QVariant marks the entry that opens the dialog. It must stay last, since ShowColor
  // finds it by position.
  ColorBox_Color->addItem(QStringLiteral("Custom..."), QVariant());
  Panel_Color = new TQMTPanel(this);
  Panel_Color->setObjectName(QStringLiteral("Panel_Color"));
  Panel_Color->setMinimumSize(24, 18);
  layout->addWidget(ColorBox_Color, 1);
  layout->addWidget(Panel_Color);
  // activated fires for choices made by the user, not for setCurrentIndex, so ShowColor does not
  // set this handler off again.
  connect(ColorBox_Color, &QComboBox::activated, this, [this](int Index) {
    const QVariant v = ColorBox_Color->itemData(Index);
    if (v.isValid()) {
      FColor = v.toInt();
      ShowColor();
    } else {
      ChooseInDialog();
    }
  });
  Panel_Color->OnClick = [this](QObject*) { ChooseInDialog(); };
  ShowColor();
}

void TFrame_ORV_ColorBox::SetSelectedColor(int32_t Value) {
  FColor = Value;
  ShowColor();
}

void TFrame_ORV_ColorBox::ShowColor() {
  int index = ColorBox_Color->findData(FColor);
  if (index < 0) {
    // A colour without a name: a custom entry carries it.
    const int custom = ColorBox_Color->count() - 1;
    // Goes in just before "Custom...", taking its index. The entry stays in the list, so the same
    // colour is found by findData next time and not added twice.
    ColorBox_Color->insertItem(custom, QStringLiteral("Custom ") + ColorToQColor(FColor).name(), FColor);
    index = custom;
  }
  ColorBox_Color->setCurrentIndex(index);
  Panel_Color->SetColor(FColor == clNone ? QColor() : ColorToQColor(FColor));
}

void TFrame_ORV_ColorBox::ChooseInDialog() {
  SetModalLoopActive(true);
  const QColor chosen =
      QColorDialog::getColor(FColor == clNone ? QColor(Qt::white) : ColorToQColor(FColor), this);
  SetModalLoopActive(false);
  if (!chosen.isValid()) {
    // The list may still stand on "Custom..." after a cancel; this puts it back on the current
    // colour.
    ShowColor();
    return;
  }
  // Packs the colour in the byte order of the table: red 255, green 128, blue 0 gives 0x0080FF.
  // Alpha is dropped.
  SetSelectedColor(int32_t(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16)));
  if (OnColorChangedInDialog) OnColorChangedInDialog(this);
}
