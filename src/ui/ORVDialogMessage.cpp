/*
 * Turns a question into an answer code: a request is packed into a TBoxRequest, brought to the GUI
 * thread, shown as a modal box by RunBox and logged before and after. While the box is open,
 * button clicks, Press, reject and the count-down all end in Answer, which accepts the first
 * result and closes the box through done, so exec returns that result. Where no box can be shown
 * or the box goes away unanswered, DefaultAnswer decides from the flags alone. The count of shown
 * boxes and the hook are shared globals without a lock.
 */
#include "ui/ORVDialogMessage.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/Form_ORVDialog.h"
#include "ui/UIFoundation_Hooks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace {

const QString kTag = QStringLiteral("Message Dialog");
constexpr int kTickMS = 100;

// Read on the GUI thread without a lock, so set it from there.
TORVDialogWithTimeOut::TShownHook g_ShownHook;
int g_ShownBoxes = 0;  // GUI thread only

// The low four bits of the flags pick the set, and the order here is the order of the buttons on
// screen. DefaultIndex counts in this order, so swapping two entries also moves the default. An
// unlisted value gives a box with OK alone, so the set is never empty.
std::vector<int32_t> ButtonSet(int32_t Flags) {
  switch (Flags & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

// MB_DEFBUTTON3 is tested before MB_DEFBUTTON2. An index past the end of the set falls back to the
// first button: MB_YESNO with MB_DEFBUTTON3 gives index 2, which is not below 2, so Yes becomes
// the default.
size_t DefaultIndex(int32_t Flags, size_t Count) {
  const size_t index = (Flags & MB_DEFBUTTON3) ? 2 : (Flags & MB_DEFBUTTON2) ? 1 : 0;
  return index < Count ? index : 0;
}

bool Contains(const std::vector<int32_t>& Set, int32_t Result) {
  for (int32_t r : Set)
    if (r == Result) return true;
  return false;
}

// The answer that keeps the data: Cancel, else No; 0 when the set has neither.
int32_t SafeAnswer(const std::vector<int32_t>& Set) {
  if (Contains(Set, IDCANCEL)) return IDCANCEL;
  if (Contains(Set, IDNO)) return IDNO;
  return 0;
}

// The answer when nobody pressed a button. A destructive MB_OKCANCEL gives Cancel even if OK is
// the default button. A destructive set without Cancel or No, such as Abort/Retry/Ignore, makes
// SafeAnswer return 0 and falls through to the default button.
int32_t DefaultAnswer(int32_t Flags, bool Destructive) {
  const std::vector<int32_t> set = ButtonSet(Flags);
  if (Destructive)
    if (const int32_t safe = SafeAnswer(set)) return safe;
  return set[DefaultIndex(Flags, set.size())];
}

// Filled by position in MessageBox and Execute, and the two bools at the end stand side by side,
// so a changed field order would swap them without a compile error. It is passed on by reference,
// as the caller waits until the answer is there.
struct TBoxRequest {
  QString Prefix;  // "Messagebox" or "Dialog Execute"
  QString Caption;
  QString Text;
  int32_t Flags;
  int64_t TimeOut;
  bool StopTimerButton;
  bool Destructive;
  QString Question() const { return Prefix + QStringLiteral(" [") + Caption + QStringLiteral(" - ") + Text + QLatin1Char(']'); }
};

void LogAnswer(const TBoxRequest& R, int32_t Answer, const QString& How) {
  LogEntry(R.Question() + QStringLiteral(" -> ") + TORVDialogWithTimeOut::AnswerText(Answer) + How, true, false, kTag);
}

// Must run on the GUI thread, which RunOnGuiThread sees to. The question is logged before the box
// opens, so the log shows it even while it is still waiting for an answer.
int32_t RunBox(const TBoxRequest& R) {
  LogEntry(R.Question(), true, false, kTag);
  int64_t timeOut = R.TimeOut;
  // With a forced exit pending, a timed question shrinks to 1 ms, so the first tick after about
  // 100 ms answers it by the count-down's usual rules. A question without time-out keeps waiting
  // for the user.
  if (timeOut > 0 && UIFoundationHost().ForcedExitPending()) timeOut = 1;
  QWidget* owner = UIFoundationHost().MainWindow();
  if (!owner) owner = QApplication::activeWindow();
  // On the heap and watched: the box's owner may go while the box waits (the program closing
  // under an open question), and takes its children with it.
  QPointer<TORVDialogWithTimeOut> box =
      new TORVDialogWithTimeOut(owner, R.Caption, R.Text, R.Flags, timeOut, R.StopTimerButton, R.Destructive);
  SetModalLoopActive(true);
  int32_t answer = box->exec();
  SetModalLoopActive(false);
  // The box may be gone once exec returns, so it is tested before it is read. Deleting the null
  // pointer of a vanished box does nothing.
  const bool byTimeOut = box && box->AnsweredByTimeOut();
  delete box.data();
  // The button codes are all positive, so 0 or less means that the loop ended without a call of
  // Answer, for instance because the owner was deleted.
  if (answer <= 0) answer = DefaultAnswer(R.Flags, R.Destructive);  // closed by other means
  LogAnswer(R, answer, byTimeOut ? QStringLiteral(" (time-out)") : QString());
  return answer;
}

int32_t RunOnGuiThread(const TBoxRequest& R) {
  QCoreApplication* app = QCoreApplication::instance();
  // The cast also fails on a null pointer, so this covers both a process without an application
  // object and one running a plain QCoreApplication.
  if (!qobject_cast<QApplication*>(app)) {
    const int32_t answer = DefaultAnswer(R.Flags, R.Destructive);
    LogEntry(R.Question(), true, false, kTag);
    LogAnswer(R, answer, QStringLiteral(" (no user interface)"));
    return answer;
  }
  // A blocking queued call to the own thread would deadlock, so the GUI thread takes the direct
  // way. From another thread the lambda may hold references to locals, since this frame stays
  // alive until it has run.
  if (QThread::currentThread() == app->thread()) return RunBox(R);
  int32_t answer = DefaultAnswer(R.Flags, R.Destructive);
  // The asking thread waits until the GUI thread has the answer.
  QMetaObject::invokeMethod(app, [&answer, &R] { answer = RunBox(R); }, Qt::BlockingQueuedConnection);
  return answer;
}

QString ButtonCaption(int32_t Result) {
  switch (Result) {
    case IDOK: return QStringLiteral("OK");
    case IDCANCEL: return QStringLiteral("Cancel");
    case IDABORT: return QStringLiteral("Abort");
    case IDRETRY: return QStringLiteral("Retry");
    case IDIGNORE: return QStringLiteral("Ignore");
    case IDYES: return QStringLiteral("Yes");
    case IDNO: return QStringLiteral("No");
    default: return QString::number(Result);
  }
}

}  // namespace

int32_t TORVDialogWithTimeOut::MessageBox(const QString& Text, const QString& Caption, int32_t Flags, int32_t TimeOut,
                                          bool Destructive) {
  return RunOnGuiThread({QStringLiteral("Messagebox"), Caption, Text, Flags, TimeOut, false, Destructive});
}

int32_t TORVDialogWithTimeOut::Execute(const QString& CaptionText, const QString& MessageText,
                                       bool TrueYesNO_FalseOKCancel, bool DefaultIsYesOK, int64_t TimeOut,
                                       bool Destructive) {
  const int32_t flags = (TrueYesNO_FalseOKCancel ? MB_YESNO : MB_OKCANCEL) | MB_ICONQUESTION |
                        (DefaultIsYesOK ? 0 : MB_DEFBUTTON2);
  const TBoxRequest request{QStringLiteral("Dialog Execute"), CaptionText, MessageText, flags, TimeOut, true, Destructive};
  // Checked before any change of thread, so no box appears at session end. DefaultIsYesOK has no
  // say here: a harmless Yes/No question with No as its default is still answered Yes.
  if (UIFoundationHost().SessionEnding()) {
    // Nobody is there to answer; a destructive question gets the answer that keeps the data.
    const int32_t answer = Destructive ? DefaultAnswer(flags, true) : (TrueYesNO_FalseOKCancel ? IDYES : IDOK);
    LogEntry(request.Question(), true, false, kTag);
    LogAnswer(request, answer, QStringLiteral(" (system shuts down)"));
    return answer;
  }
  return RunOnGuiThread(request);
}

QString TORVDialogWithTimeOut::AnswerText(int32_t Answer) { return ButtonCaption(Answer); }

bool TORVDialogWithTimeOut::AnyShown() { return g_ShownBoxes > 0; }

void TORVDialogWithTimeOut::SetShownHook(TShownHook Hook) { g_ShownHook = std::move(Hook); }

TORVDialogWithTimeOut::TORVDialogWithTimeOut(QWidget* Owner, const QString& Caption, const QString& Text,
                                             int32_t Flags, int64_t TimeOutMS, bool StopTimerButton, bool Destructive)
    : QDialog(Owner), FTimeOutMS(TimeOutMS > 0 ? TimeOutMS : 0), FRemainingMS(FTimeOutMS), FDestructive(Destructive) {
  setObjectName(QStringLiteral("ORVDialogWithTimeOut"));
  setWindowTitle(Caption);
  setModal(true);
  // Above every window of the program, the stay-on-top dialog that asked included.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  // SP_CustomBase serves as the mark for "no icon", as no case below selects it.
  QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
  switch (Flags & 0xF0) {
    case MB_ICONHAND: icon = QStyle::SP_MessageBoxCritical; break;
    case MB_ICONQUESTION: icon = QStyle::SP_MessageBoxQuestion; break;
    case MB_ICONEXCLAMATION: icon = QStyle::SP_MessageBoxWarning; break;
    case MB_ICONASTERISK: icon = QStyle::SP_MessageBoxInformation; break;
    default: break;
  }
  if (icon != QStyle::SP_CustomBase) {
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    top->addWidget(iconLabel, 0, Qt::AlignTop);
  }
  auto* textLabel = new QLabel(Text, this);
  textLabel->setObjectName(QStringLiteral("Label_Text"));
  textLabel->setWordWrap(true);
  textLabel->setMinimumWidth(280);
  top->addWidget(textLabel, 1);
  layout->addLayout(top);
  if (FTimeOutMS > 0) {
    FBar = new QProgressBar(this);
    FBar->setObjectName(QStringLiteral("ProgressBar_CountDown"));
    // The bar counts in int while the time-out is 64 bits wide, so the range is capped at 1 << 30
    // ms, about 12 days. UpdateCountDownDisplay caps the value in the same way.
    FBar->setRange(0, int(std::min<int64_t>(FTimeOutMS, 1 << 30)));
    layout->addWidget(FBar);
  }
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  if (StopTimerButton && FTimeOutMS > 0) {
    FStopTimer = new QPushButton(QStringLiteral("Stop timer"), this);
    // Without this the button would become the default on getting the focus, and Enter would stop
    // the timer instead of answering.
    FStopTimer->setAutoDefault(false);
    connect(FStopTimer, &QPushButton::clicked, this, &TORVDialogWithTimeOut::StopTimer);
    row->addWidget(FStopTimer);
  }
  const std::vector<int32_t> set = ButtonSet(Flags);
  for (int32_t result : set) {
    auto* button = new QPushButton(ButtonCaption(result), this);
    button->setAutoDefault(true);
    connect(button, &QPushButton::clicked, this, [this, result] { Answer(result, false); });
    row->addWidget(button);
    // FButtons and FResults grow together: the same index in both names one button and its code.
    // ButtonResult relies on it.
    FButtons.append(button);
    FResults.append(result);
  }
  layout->addLayout(row);
  // The default follows the flags alone; Destructive alters the unattended answers, not the button
  // that has the focus.
  FDefault = FButtons.at(qsizetype(DefaultIndex(Flags, set.size())));
  FDefault->setDefault(true);
  FDefault->setFocus();
  UpdateCountDownDisplay();
  if (FTimeOutMS > 0) {
    // Created here but started in showEvent, so the time before the box is visible does not count.
    FTimer = new QTimer(this);
    FTimer->setInterval(kTickMS);
    connect(FTimer, &QTimer::timeout, this, &TORVDialogWithTimeOut::Tick);
  }
}

TORVDialogWithTimeOut::~TORVDialogWithTimeOut() {
  // When the base destructor hides the window, this class's hideEvent is no longer called, so a
  // box deleted while shown has to be counted out here.
  if (FCountedAsShown) --g_ShownBoxes;
}

int32_t TORVDialogWithTimeOut::ButtonResult(const QPushButton* Button) const {
  const qsizetype i = FButtons.indexOf(const_cast<QPushButton*>(Button));
  return i < 0 ? -1 : FResults.at(i);
}

void TORVDialogWithTimeOut::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  PlaceAwayFromOutputMonitors(this);
  // A show event can come again, for instance after minimising; the flag keeps one box from being
  // counted twice.
  if (!FCountedAsShown) {
    FCountedAsShown = true;
    ++g_ShownBoxes;
  }
  // Without a window manager nobody else stacks it on top or gives it the keyboard.
  raise();
  activateWindow();
  if (FTimer && !FTimerStopped) {
    FLastTickClock = GetGlobalMSecClock();
    FTimer->start();
  }
  if (!FHookCalled && g_ShownHook) {
    FHookCalled = true;
    // Queued, so the hook runs from the modal loop and may answer the box. The box is the context
    // object, so the call is dropped if the box dies first. The hook is tested again because it
    // may have been cleared meanwhile.
    QTimer::singleShot(0, this, [this] {
      if (g_ShownHook && !FAnswered) g_ShownHook(this);
    });
  }
}

void TORVDialogWithTimeOut::closeEvent(QCloseEvent* Event) {
  // A click on the close box is spontaneous too, so it is ignored while the timer runs. After
  // StopTimer, or without a time-out, the close goes on to reject.
  if (Event->spontaneous() && FTimer && FTimer->isActive() && !FAnswered) {
    Event->ignore();
    return;
  }
  QDialog::closeEvent(Event);
}

void TORVDialogWithTimeOut::hideEvent(QHideEvent* Event) {
  QDialog::hideEvent(Event);
  // A spontaneous hide comes from the window system, such as minimising; the question is still
  // open then and stays counted.
  if (FCountedAsShown && !Event->spontaneous()) {
    FCountedAsShown = false;
    --g_ShownBoxes;
  }
}

void TORVDialogWithTimeOut::reject() {
  // Escape and the close box answer Cancel where there is one, OK for a box with OK only;
  // other sets must be answered by a button.
  if (FResults.contains(IDCANCEL)) Answer(IDCANCEL, false);
  else if (FResults.size() == 1 && FResults.front() == IDOK) Answer(IDOK, false);
}

void TORVDialogWithTimeOut::Tick() {
  const int64_t now = GetGlobalMSecClock();
  // Measures real time rather than counting ticks, so a GUI thread blocked for 3 s takes 3000 ms
  // off at the next tick. The fixed step applies when no start time was recorded.
  const int64_t elapsed = FLastTickClock < 0 ? kTickMS : now - FLastTickClock;
  FLastTickClock = now;
  AdvanceCountDown(elapsed);
}

void TORVDialogWithTimeOut::AdvanceCountDown(int64_t ElapsedMS) {
  // A clock that ran backwards gives a negative step, which is skipped so the remaining time
  // cannot grow.
  if (FAnswered || FTimerStopped || FTimeOutMS <= 0 || ElapsedMS < 0) return;
  FRemainingMS -= ElapsedMS;
  if (FRemainingMS <= 0) {
    FRemainingMS = 0;
    UpdateCountDownDisplay();
    Answer(TimeOutAnswer(), true);
    return;
  }
  UpdateCountDownDisplay();
}

int32_t TORVDialogWithTimeOut::TimeOutAnswer() const {
  if (FDestructive) {
    std::vector<int32_t> set(FResults.begin(), FResults.end());
    if (const int32_t safe = SafeAnswer(set)) return safe;
  }
  // The focus may be on the stop button or on nothing; ButtonResult then gives -1 and the default
  // button's code is used.
  QPushButton* focused = qobject_cast<QPushButton*>(focusWidget());
  const int32_t result = ButtonResult(focused);
  return result > 0 ? result : ButtonResult(FDefault);
}

void TORVDialogWithTimeOut::StopTimer() {
  // Final for this box, as nothing sets the flag back; the question then waits for the user.
  FTimerStopped = true;
  if (FTimer) FTimer->stop();
  if (FStopTimer) FStopTimer->setEnabled(false);
  if (FBar) FBar->setFormat(QStringLiteral("stopped"));
}

bool TORVDialogWithTimeOut::Press(int32_t Result) {
  if (!FResults.contains(Result)) return false;
  Answer(Result, false);
  return true;
}

void TORVDialogWithTimeOut::Answer(int32_t Result, bool ByTimeOut) {
  // The first answer wins. The flags are set before done, which hides the box and ends the loop,
  // so RunBox finds the time-out flag ready.
  if (FAnswered) return;
  FAnswered = true;
  FByTimeOut = ByTimeOut;
  if (FTimer) FTimer->stop();
  done(Result);
}

void TORVDialogWithTimeOut::UpdateCountDownDisplay() {
  if (!FBar) return;
  FBar->setValue(int(std::min<int64_t>(FRemainingMS, FBar->maximum())));
  // Rounded up to whole seconds: 1500 ms shows "2 s", 1 ms shows "1 s", and "0 s" appears just
  // when the time is used up.
  FBar->setFormat(QString::number((FRemainingMS + 999) / 1000) + QStringLiteral(" s"));
}
