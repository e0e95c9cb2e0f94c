/*
 * Runs the program's dialogs: it shows them modally through a local event loop, counts them as
 * modal while shown, and keeps them off the monitors reserved for output. A modal run ends by
 * hiding: a result or a close hides the dialog, and the hide event quits the loop. Placement is
 * checked on show, move, resize and at the idle step. A slider frame sets a form's transparency,
 * and a ready-made dialog combines it with OK and CANCEL buttons that feed the modal result.
 */
#include "ui/Form_ORVDialog.h"

#include "core/Globale_Definitionen_Cursors.h"
#include "ui/ORVDialogMessage.h"
#include "ui/UIFoundation_Hooks.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A null screen counts as no output monitor, so a window whose screen is unknown is left where it
// is. The const_cast only satisfies the parameter type of contains.
bool IsOutputMonitor(const QScreen* Screen, const QList<QScreen*>& Outputs) {
  return Screen && Outputs.contains(const_cast<QScreen*>(Screen));
}

// Prefers the main window's screen, so that a moved dialog lands near the user's work, then takes
// the first screen that isn't an output. When all screens are outputs the result is null and
// callers leave the window in place.
QScreen* UsableScreen(const QList<QScreen*>& Outputs) {
  if (QWidget* main = UIFoundationHost().MainWindow())
    if (!IsOutputMonitor(main->screen(), Outputs)) return main->screen();
  for (QScreen* s : QGuiApplication::screens())
    if (!IsOutputMonitor(s, Outputs)) return s;
  return nullptr;
}

// Tab texts carry & as a shortcut mark, so "&Video" has to match the name "Video".
QString PlainTabText(QString Text) { return Text.remove(QLatin1Char('&')); }

}  // namespace

void PlaceAwayFromOutputMonitors(QWidget* Window) {
  if (!Window) return;
  const QList<QScreen*> outputs = UIFoundationHost().OutputMonitors();
  if (outputs.isEmpty()) return;
  // The centre decides which screen the window is on, so one that only reaches into an output
  // monitor is not moved. The frame rectangle is used because move positions a top-level window
  // including its frame.
  const QRect frame = Window->frameGeometry();
  QScreen* at = QGuiApplication::screenAt(frame.center());
  if (!at) at = Window->screen();
  if (!IsOutputMonitor(at, outputs)) return;
  QScreen* target = UsableScreen(outputs);
  if (!target) return;
  QRect moved = frame;
  moved.moveCenter(target->availableGeometry().center());
  Window->move(moved.topLeft());
}

void UpdateDialogTransparency() {
  const double opacity = std::clamp(UIFoundationHost().DialogTransparency(), 0, 255) / 255.0;
  // Hidden dialogs are skipped; they get the current value in showEvent. A setting of 128 gives an
  // opacity of about 0.5.
  for (TFormORVBaseClass* d : ORVDialogsList())
    if (d->isVisible()) d->setWindowOpacity(opacity);
}

// ---------------------------------------------------------------------------------------

TFormORVDialog::TFormORVDialog(QWidget* AOwner) : TFormORVBaseClass(AOwner, Qt::Dialog) { RegisterAsDialog(); }

// When the QWidget destructor hides the window, this class's hideEvent can no longer run, so a
// dialog destroyed while shown must give back its count here.
TFormORVDialog::~TFormORVDialog() { CountAsShown(false); }

void TFormORVDialog::CountAsShown(bool Shown) {
  // Changes the shared counter once per transition, however often show and hide events arrive, so
  // the dialog can't leave a surplus behind.
  if (Shown == FCounted) return;
  FCounted = Shown;
  SetModalLoopActive(Shown);
}

void TFormORVDialog::FormClose(QObject* Sender, TCloseAction& Action) {
  TFormORVBaseClass::FormClose(Sender, Action);
  // Overrides whatever the base chose. The dialog is hidden, not freed, so ShowModal can still
  // read the result and the dialog can be shown again.
  Action = caHide;
}

void TFormORVDialog::IdleAction(QObject* Sender, int64_t IdleTime) {
  TFormORVBaseClass::IdleAction(Sender, IdleTime);
  if (!isVisible()) return;
  PlaceAwayFromOutputMonitors(this);
  // A message box it asked stays above it.
  if (FStayOnTop && !DisableStayOnTopUpdate() && !isActiveWindow() && !TORVDialogWithTimeOut::AnyShown()) raise();
  // Activation is sampled at the idle step, so focus lost and regained between two steps goes
  // unnoticed. OnRefocus runs only on a change from inactive to active.
  const bool active = QApplication::activeWindow() == this;
  if (active && !FWasActive) {
    // The first activation is the dialog's own start, not a return to it.
    if (FActivatedOnce && OnRefocus) OnRefocus(this);
    FActivatedOnce = true;
  }
  FWasActive = active;
}

int TFormORVDialog::ShowModal() {
  // Clears the result of an earlier run. The modal counter goes up twice, once in showEvent and
  // once here, and each side takes back its own share.
  FModalResult = mrNone;
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  SetModalLoopActive(true);
  FInModalLoop = true;
  QEventLoop loop;
  FModalLoop = &loop;  // hideEvent ends it
  // A handler may set a result or hide the dialog during show, before there is a loop to quit.
  // Entering the loop then would wait for a hide that has already happened.
  if (isVisible() && FModalResult == mrNone) loop.exec(QEventLoop::DialogExec);
  FModalLoop = nullptr;
  FInModalLoop = false;
  SetModalLoopActive(false);
  // Needed when the loop was skipped with the dialog still visible. A dialog closed without a
  // result reports mrCancel, so callers never receive mrNone.
  hide();
  setWindowModality(Qt::NonModal);
  return FModalResult == mrNone ? mrCancel : FModalResult;
}

void TFormORVDialog::SetModalResult(int Value) {
  FModalResult = Value;
  // Hiding ends the loop through hideEvent. Outside a modal run, or before its loop is marked
  // active, the value is only recorded.
  if (Value != mrNone && FInModalLoop) hide();
}

void TFormORVDialog::SetDisableStayOnTopUpdate(bool Disable) {
  if (Disable) {
    FDisableStayOnTopCount.fetch_add(1);
    return;
  }
  int old = FDisableStayOnTopCount.load();
  // Disabling nests by count, and a surplus enable stops at zero instead of going negative.
  while (old > 0 && !FDisableStayOnTopCount.compare_exchange_weak(old, old - 1)) {
  }
}

bool TFormORVDialog::BringTabSheetToFront(const QString& Name) {
  // Matches the tab text or the page's object name, ignoring case, and takes the first visible tab
  // that fits. Hidden tabs are passed over.
  for (QTabWidget* tabs : findChildren<QTabWidget*>()) {
    for (int i = 0; i < tabs->count(); ++i) {
      QWidget* page = tabs->widget(i);
      if (!tabs->isTabVisible(i)) continue;
      if (PlainTabText(tabs->tabText(i)).compare(Name, Qt::CaseInsensitive) != 0 &&
          page->objectName().compare(Name, Qt::CaseInsensitive) != 0)
        continue;
      // Every page that holds this one must show as well.
      for (QWidget* w = page; w && w != this; w = w->parentWidget())
        if (auto* outer = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
          if (outer->indexOf(w) >= 0) outer->setCurrentWidget(w);
      tabs->setCurrentIndex(i);
      return true;
    }
  }
  return false;
}

void TFormORVDialog::WndProc_KeepInsideMonitor() {
  // setGeometry below triggers move and resize events that lead back here; the flag stops that
  // recursion.
  if (FKeepingInside || !isVisible()) return;
  FKeepingInside = true;
  const QList<QScreen*> outputs = UIFoundationHost().OutputMonitors();
  QRect proposed = AdjustDialogRect(this, geometry());
  // Any overlap with a usable work area is enough, so a dialog partly off the screen stays where
  // the user put it.
  bool inside = false;
  for (QScreen* s : QGuiApplication::screens())
    if (!IsOutputMonitor(s, outputs) && s->availableGeometry().intersects(proposed)) inside = true;
  if (!inside) {
    if (QScreen* target = UsableScreen(outputs)) {
      const QRect area = target->availableGeometry();
      // The inner max keeps the limits in order when the dialog is larger than the area: with left
      // 0, right 1919 and width 2500 the upper limit would be -581, so it becomes 0 and the left
      // edge stays reachable.
      proposed.moveTo(std::clamp(proposed.x(), area.left(), std::max(area.left(), area.right() - proposed.width())),
                      std::clamp(proposed.y(), area.top(), std::max(area.top(), area.bottom() - proposed.height())));
    }
  }
  if (proposed != geometry()) setGeometry(proposed);
  FKeepingInside = false;
}

void TFormORVDialog::moveEvent(QMoveEvent* Event) {
  TFormORVBaseClass::moveEvent(Event);
  WndProc_KeepInsideMonitor();
}

void TFormORVDialog::resizeEvent(QResizeEvent* Event) {
  TFormORVBaseClass::resizeEvent(Event);
  WndProc_KeepInsideMonitor();
}

void TFormORVDialog::showEvent(QShowEvent* Event) {
  // The base restores the saved bounds first; the placement check has to follow, since those
  // bounds may lie on an output monitor.
  TFormORVBaseClass::showEvent(Event);
  CountAsShown(true);
  setWindowOpacity(std::clamp(UIFoundationHost().DialogTransparency(), 0, 255) / 255.0);
  PlaceAwayFromOutputMonitors(this);
}

void TFormORVDialog::hideEvent(QHideEvent* Event) {
  TFormORVBaseClass::hideEvent(Event);
  // Minimising also hides the window, but spontaneously; the dialog then stays counted and its
  // modal loop goes on.
  if (Event->spontaneous()) return;
  CountAsShown(false);
  if (FModalLoop) FModalLoop->quit();
}

// ---------------------------------------------------------------------------------------

TFrame_TransparencyControl::TFrame_TransparencyControl(QWidget* AOwner) : QWidget(AOwner) {
  setObjectName(QStringLiteral("Frame_TransparencyControl"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FSlider = new QSlider(Qt::Horizontal, this);
  FSlider->setRange(0, 255);
  FSlider->setValue(255);
  FSlider->setToolTip(QStringLiteral("Transparency"));
  layout->addWidget(FSlider);
  connect(FSlider, &QSlider::valueChanged, this, [this](int Value) {
    // Values below 32 are raised to 32, so the form keeps about an eighth of its opacity even with
    // the slider at 0.
    if (FForm) SetFormTransparency(FForm, std::max(Value, 32), nullptr);  // never fully invisible
  });
}

void TFrame_TransparencyControl::SetAssigned_Form(QWidget* Form) {
  FForm = Form;
  // Adding 0.5 rounds to the nearest step: an opacity of 0.5 gives 128. If the slider moves, its
  // signal sets the transparency on the newly assigned form.
  if (FForm) FSlider->setValue(int(FForm->windowOpacity() * 255.0 + 0.5));
}

TForm_DododizeDLG::TForm_DododizeDLG(QWidget* AOwner) : TFormORVDialog(AOwner) {
  auto* layout = new QVBoxLayout(this);
  Panel_All_Settings = new QWidget(this);
  Panel_All_Settings->setObjectName(QStringLiteral("Panel_All_Settings"));
  layout->addWidget(Panel_All_Settings, 1);
  Panel_BottomButtons = new QWidget(this);
  Panel_BottomButtons->setObjectName(QStringLiteral("Panel_BottomButtons"));
  auto* bottom = new QHBoxLayout(Panel_BottomButtons);
  Frame_TransparencyControl = new TFrame_TransparencyControl(Panel_BottomButtons);
  Frame_TransparencyControl->SetAssigned_Form(this);
  bottom->addWidget(Frame_TransparencyControl);
  bottom->addStretch(1);
  Panel_OK = new QWidget(Panel_BottomButtons);
  Panel_OK->setObjectName(QStringLiteral("Panel_OK"));
  (new QHBoxLayout(Panel_OK))->setContentsMargins(0, 0, 0, 0);
  Button_OK = new QPushButton(QStringLiteral("OK"), Panel_OK);
  Button_OK->setObjectName(QStringLiteral("Button_OK"));
  Button_OK->setDefault(true);
  Panel_OK->layout()->addWidget(Button_OK);
  Panel_CANCEL = new QWidget(Panel_BottomButtons);
  Panel_CANCEL->setObjectName(QStringLiteral("Panel_CANCEL"));
  (new QHBoxLayout(Panel_CANCEL))->setContentsMargins(0, 0, 0, 0);
  Button_CANCEL = new QPushButton(QStringLiteral("CANCEL"), Panel_CANCEL);
  Button_CANCEL->setObjectName(QStringLiteral("Button_CANCEL"));
  Panel_CANCEL->layout()->addWidget(Button_CANCEL);
  bottom->addWidget(Panel_OK);
  bottom->addWidget(Panel_CANCEL);
  layout->addWidget(Panel_BottomButtons);
  // Both buttons only set the result; in a modal run SetModalResult then hides the dialog and ends
  // ShowModal.
  connect(Button_OK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(Button_CANCEL, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TForm_DododizeDLG::keyPressEvent(QKeyEvent* Event) {
  const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
  // A plain QWidget doesn't press its default button on Enter as QDialog does. Enter on the number
  // pad carries the keypad modifier, so that one is ignored. If the default button is disabled or
  // hidden, the key goes on to the base class.
  if (enter && (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
    for (QPushButton* b : findChildren<QPushButton*>())
      if (b->isDefault() && b->isEnabled() && b->isVisibleTo(this)) {
        b->click();
        return;
      }
  TFormORVDialog::keyPressEvent(Event);
}
