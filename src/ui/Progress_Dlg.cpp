/*
 * Keeps the progress values in process-wide variables under one lock and mirrors them into a
 * single window that is created, updated and hidden on the GUI thread. A setter stores its value
 * and then asks for a sync: on the GUI thread this runs at once, on another thread it is queued,
 * with further requests merged into the one already waiting. The sync copies the values under the
 * lock and works on the widgets after releasing it. Whether the window shows depends on the count
 * of show requests and on SilentStart.
 */
#include "ui/Progress_Dlg.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "ui/Form_ORVDialog.h"
#include "ui/UIFoundation_Hooks.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Changed here under g_Lock so that progress and maximum stay in step, but atomic so that the
// inline getters can read them without the lock.
std::atomic<int64_t> TProgressDialog::FProgress{0};
std::atomic<int64_t> TProgressDialog::FMaxProgress{1};

namespace {

// The window itself, holding no logic: SyncWindow fills its labels and bar directly.
class TProgressDialogForm : public QWidget {
 public:
  TProgressDialogForm() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("ProgressDialog"));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    Titel = AddLabel(layout, QStringLiteral("Label_Titel"));
    QFont f = Titel->font();
    f.setBold(true);
    Titel->setFont(f);
    Text1 = AddLabel(layout, QStringLiteral("Label_Text1"));
    Text2 = AddLabel(layout, QStringLiteral("Label_Text2"));
    Bar = new QProgressBar(this);
    Bar->setObjectName(QStringLiteral("ProgressBar"));
    // 1000 steps, matching the range BarValue returns.
    Bar->setRange(0, 1000);
    Bar->setTextVisible(false);
    layout->addWidget(Bar);
    Percent = AddLabel(layout, QStringLiteral("Label_Percent"));
    Time = AddLabel(layout, QStringLiteral("Label_Time"));
  }
  QLabel* AddLabel(QVBoxLayout* Layout, const QString& Name) {
    auto* l = new QLabel(this);
    l->setObjectName(Name);
    Layout->addWidget(l);
    return l;
  }
  QLabel *Titel, *Text1, *Text2, *Percent, *Time;
  QProgressBar* Bar;
};

std::recursive_mutex g_Lock;
QString g_Titel, g_Text1, g_Text2, g_TimeText;
int32_t g_ShowCount = 0;
int64_t g_ShowStartClock = 0;
// True while a queued SyncWindow has yet to run, which limits the queue to one entry however many
// setters other threads call.
bool g_SyncPending = false;
// The bar and percentage the window shows (GUI thread): a step that changes neither leaves the
// widgets alone, so a load of many small steps does not spend its time on the window.
int g_ShownBar = -1;
int64_t g_ShownPermille = -1;
// Turns null when the form is deleted, so a show request after Reset builds a new window.
QPointer<TProgressDialogForm> g_Form;
std::atomic<bool> g_WindowVisible{false};  // for threads other than the GUI thread

bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

int BarValue(int64_t Progress, int64_t Max) {
  // The 128-bit product cannot overflow for large byte counts. The division truncates: 2 of 3
  // gives 666, where Permille rounds to 667, so SetProgress compares both.
  return int(static_cast<__int128>(Progress) * 1000 / std::max<int64_t>(Max, 1));
}
// The tenth of a percent the percentage text shows (rounded as the text is).
int64_t Permille(int64_t Progress, int64_t Max) {
  return std::llround(double(Progress) * 1000.0 / double(std::max<int64_t>(Max, 1)));
}

}  // namespace

void TProgressDialog::RequestSync() {
  // Without a QApplication there can be no widgets; the values stay stored and nothing else
  // happens.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  if (OnGuiThread()) {
    SyncWindow();
    return;
  }
  {
    std::scoped_lock lock(g_Lock);
    if (g_SyncPending) return;
    g_SyncPending = true;
  }
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { SyncWindow(); }, Qt::QueuedConnection);
}

void TProgressDialog::SyncWindow() {
  QString titel, text1, text2, timeText, percent;
  int64_t progress, max;
  bool wanted;
  {
    std::scoped_lock lock(g_Lock);
    // Cleared under the same lock as the copy: a value stored after this point queues a new sync
    // instead of being missed.
    g_SyncPending = false;
    titel = g_Titel;
    text1 = g_Text1;
    text2 = g_Text2;
    timeText = g_TimeText;
    progress = FProgress.load();
    max = FMaxProgress.load();
    wanted = g_ShowCount > 0 && !SilentStart;
  }
  percent = PercentText();
  g_ShownBar = BarValue(progress, max);
  g_ShownPermille = Permille(progress, max);
  if (!g_Form) {
    // A window nobody has asked for yet is not created just because a text changed.
    if (!wanted) return;
    g_Form = new TProgressDialogForm;
  }
  g_Form->setWindowTitle(titel);
  g_Form->Titel->setText(titel);
  g_Form->Text1->setText(text1);
  g_Form->Text2->setText(text2);
  g_Form->Bar->setValue(g_ShownBar);
  g_Form->Percent->setText(percent);
  g_Form->Time->setText(timeText);
  // Sized and placed only when going from hidden to visible, so later updates leave a window the
  // user has moved where it is.
  if (wanted && !g_Form->isVisible()) {
    g_Form->adjustSize();
    QWidget* main = UIFoundationHost().MainWindow();
    QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen();
    if (screen) {
      QRect r = g_Form->frameGeometry();
      r.moveCenter(screen->availableGeometry().center());
      g_Form->move(r.topLeft());
    }
    PlaceAwayFromOutputMonitors(g_Form);
    g_Form->show();
  } else if (!wanted && g_Form->isVisible()) {
    g_Form->hide();
  }
  g_WindowVisible.store(g_Form->isVisible());
}

void TProgressDialog::SetTitel(const QString& Value) {
  { std::scoped_lock lock(g_Lock); g_Titel = Value; }
  RequestSync();
}

void TProgressDialog::SetText1(const QString& Value) {
  { std::scoped_lock lock(g_Lock); g_Text1 = Value; }
  RequestSync();
}

void TProgressDialog::SetText2(const QString& Value) {
  { std::scoped_lock lock(g_Lock); g_Text2 = Value; }
  RequestSync();
}

QString TProgressDialog::Titel() { std::scoped_lock lock(g_Lock); return g_Titel; }
QString TProgressDialog::Text1() { std::scoped_lock lock(g_Lock); return g_Text1; }
QString TProgressDialog::Text2() { std::scoped_lock lock(g_Lock); return g_Text2; }

void TProgressDialog::SetMaxProgress(int64_t Value) {
  {
    std::scoped_lock lock(g_Lock);
    const int64_t max = std::max<int64_t>(Value, 1);
    FMaxProgress.store(max);
    // Keeps progress within the maximum, which the remaining-time calculation in IdleAction relies
    // on.
    if (FProgress.load() > max) FProgress.store(max);
  }
  RequestSync();
}

void TProgressDialog::SetProgress(int64_t Value) {
  int64_t progress, max;
  {
    std::scoped_lock lock(g_Lock);
    max = FMaxProgress.load();
    progress = std::clamp<int64_t>(Value, 0, max);
    FProgress.store(progress);
  }
  // Nothing to redraw while hidden; the sync that shows the window reads the stored value.
  if (!Showing()) return;
  const bool gui = OnGuiThread();
  // The shown values belong to the GUI thread, so other threads skip the comparison and request a
  // sync each time.
  if (!gui || BarValue(progress, max) != g_ShownBar || Permille(progress, max) != g_ShownPermille) RequestSync();
  if (gui) ProcessMessagesThrottled();
}

void TProgressDialog::Show() {
  {
    std::scoped_lock lock(g_Lock);
    // Only the first of nested requests starts the clock; later ones keep the elapsed time
    // running.
    if (g_ShowCount++ == 0) {
      g_ShowStartClock = GetGlobalMSecClock();
      g_TimeText.clear();
    }
  }
  RequestSync();
}

void TProgressDialog::Hide(bool HideInAnyCase) {
  {
    std::scoped_lock lock(g_Lock);
    // Forcing drops all nested requests; the Hide calls still to come from them find 0 and leave
    // it there.
    if (HideInAnyCase) g_ShowCount = 0;
    else if (g_ShowCount > 0) --g_ShowCount;
  }
  RequestSync();
}

bool TProgressDialog::Showing() {
  if (!OnGuiThread()) return g_WindowVisible.load();
  return g_Form && g_Form->isVisible();
}

int32_t TProgressDialog::ShowRequests() {
  std::scoped_lock lock(g_Lock);
  return g_ShowCount;
}

QString TProgressDialog::PercentText() {
  const double percent = double(FProgress.load()) * 100.0 / double(std::max<int64_t>(FMaxProgress.load(), 1));
  return QString::number(percent, 'f', 1) + QStringLiteral("% ");
}

// Ignores its argument and measures from the clock value taken at the first show request.
void TProgressDialog::IdleAction(int64_t) {
  if (!Showing()) return;
  {
    std::scoped_lock lock(g_Lock);
    const int64_t elapsed = std::max<int64_t>(GetGlobalMSecClock() - g_ShowStartClock, 0);
    const int64_t progress = FProgress.load();
    const int64_t max = FMaxProgress.load();
    g_TimeText = QStringLiteral("Elapsed: ") + MSecToTimeStr(elapsed, 2);
    if (progress > 0) {
      // Assumes the pace so far continues: 30000 ms for 25 of 100 gives 30000 * 75 / 25 = 90000 ms
      // left. At progress 0 this would divide by zero, so the estimate is left out.
      const int64_t remaining = int64_t(static_cast<__int128>(elapsed) * (max - progress) / progress);
      g_TimeText += QStringLiteral("  Remaining: ") + MSecToTimeStr(remaining, 2);
    }
  }
  RequestSync();
}

QString TProgressDialog::TimeText() { std::scoped_lock lock(g_Lock); return g_TimeText; }

QWidget* TProgressDialog::Window() { return g_Form.data(); }

void TProgressDialog::Reset() {
  {
    std::scoped_lock lock(g_Lock);
    g_Titel.clear();
    g_Text1.clear();
    g_Text2.clear();
    g_TimeText.clear();
    g_ShowCount = 0;
    FProgress.store(0);
    FMaxProgress.store(1);
  }
  // Widgets may be deleted only on the GUI thread; from another thread just the values are reset.
  // The -1 markers match no real bar value, so the next window starts fresh.
  if (OnGuiThread()) {
    delete g_Form.data();
    g_WindowVisible.store(false);
    g_ShownBar = -1;
    g_ShownPermille = -1;
  }
}
