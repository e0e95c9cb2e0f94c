/*
 * Keeps windows painted while long work holds the main thread: ProcessMessagesSafe runs one
 * guarded repaint pass, and ProcessMessagesThrottled limits how often a pass is tried. A pass
 * raises the busy and pump counters, calls the pre-pump hook, delivers the progress dialog's
 * queued events and then repaints windows directly. The main-form hook has to be installed and
 * return a window, or no pass runs. Separately, a mutex-guarded map records thread names by ID.
 */
#include "core/Globale_Definitionen_Threads.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "platform/PlatformThreads.h"

#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QPaintDevice>
#include <QWidget>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Counters instead of flags let busy sections nest: the state ends when every raise has been
// matched by a lower.
std::atomic<int32_t> g_BusyCounter{0};
std::atomic<int32_t> g_PumpCounter{0};
bool g_PumpGuard = false;  // main thread only
// Program-clock time in ms that must be exceeded before the next throttled pass; used on the main
// thread only.
int64_t g_NextThrottledPump = 0;
THookSlot<TPrePumpHook> g_PrePumpHook{"PrePumpHook"};
THookSlot<TVisibleProgressDialogHook> g_ProgressDialogHook{"VisibleProgressDialogHook"};
THookSlot<TMainFormHook> g_MainFormHook{"MainFormHook"};

// Counts the events one receiver gets while its posted events are delivered.
class TEventCounter : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent*) override {
    ++count;
    // False lets the event travel on to its receiver, so counting does not change delivery.
    return false;
  }
};
std::atomic<int64_t> g_PassCount{0};

struct TThreadName_ListItem {
  QString ThreadName;
  uint32_t ThreadID;
};

std::recursive_mutex g_ThreadNameLock;
// Keyed by the ID's decimal text in the system; an integer key keeps the same order-free lookup.
std::unique_ptr<std::map<uint32_t, TThreadName_ListItem>> g_ThreadNames;

// A window is being painted further up this thread's stack (a log line written from a paint
// handler): a repaint or event delivered now would end that window's backing-store paint
// under its active painter.
bool WindowPaintInProgress() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    QBackingStore* store = w->backingStore();
    // A window without a backing store counts as not being painted.
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (device && device->paintingActive()) return true;
  }
  return false;
}

void RepaintNow(QWidget* w) {
  // repaint() paints before it returns, which matters here because the caller may not get back to
  // the event loop for a long time.
  if (w && w->isVisible() && !w->isMinimized()) w->repaint();
}

}  // namespace

// The first raise returns 0 and leaves 1; its matching lower returns 1 and leaves 0.
int32_t SetSystemBusy(bool Busy) { return Busy ? g_BusyCounter.fetch_add(1) : g_BusyCounter.fetch_sub(1); }

bool IsSystemBusy() { return g_BusyCounter.load(std::memory_order_relaxed) > 0; }

int32_t SetMessagePumpActive(bool Active) {
  return Active ? g_PumpCounter.fetch_add(1) : g_PumpCounter.fetch_sub(1);
}

bool IsMessagePumpActive() { return g_PumpCounter.load(std::memory_order_relaxed) > 0; }

void SetPrePumpHook(TPrePumpHook hook) { g_PrePumpHook.Set(hook); }

void SetVisibleProgressDialogHook(TVisibleProgressDialogHook hook) { g_ProgressDialogHook.Set(hook); }

int64_t ProcessMessagesPassCount() { return g_PassCount.load(); }

bool DispatchPendingMessages(QObject* Window) {
  if (!Window || !IsMainThread()) return false;
  // Qt delivers posted events per receiver; a quit request is not one of them, so nothing is
  // dropped here that the main loop would need.
  TEventCounter counter;
  Window->installEventFilter(&counter);
  // Event type 0 stands for all types, so everything queued for Window is delivered before the
  // call returns.
  QCoreApplication::sendPostedEvents(Window, 0);
  Window->removeEventFilter(&counter);
  return counter.count > 0;
}

void SetMainFormHook(TMainFormHook hook) { g_MainFormHook.Set(hook); }

void ProcessMessagesSafe(bool UpdateEachForm, bool RedrawAllForms) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  TMainFormHook mainFormHook = g_MainFormHook.Installed();
  QWidget* mainForm = mainFormHook ? mainFormHook() : nullptr;
  // The thread test comes before g_PumpGuard and the widget scan, since both belong to the main
  // thread. The guard stops recursion when a hook or paint handler called below pumps again.
  if (!app || !mainForm || !IsMainThread() || g_PumpGuard || WindowPaintInProgress()) return;
  g_PumpGuard = true;
  SetSystemBusy(true);
  SetMessagePumpActive(true);
  try {
    g_PassCount.fetch_add(1);
    if (TPrePumpHook hook = g_PrePumpHook.Installed()) hook();
    if (TVisibleProgressDialogHook progress = g_ProgressDialogHook.Installed()) {
      if (QObject* dlg = progress()) DispatchPendingMessages(dlg);
    }
    if (RedrawAllForms) {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        RepaintNow(w);
        // Besides the immediate repaint, this queues another paint for when the event loop runs.
        if (UpdateEachForm && w->isVisible() && !w->isMinimized()) w->update();
      }
    } else {
      RepaintNow(mainForm);
      QWidget* active = QApplication::activeWindow();
      // The main form has just been painted, so it is not painted twice when it is also the active
      // window.
      if (active && active != mainForm) RepaintNow(active);
    }
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("ProcessMessagesSafe"), QString(), QString::fromUtf8(e.what()));
  }
  // Reached after the catch as well, so a std::exception from a hook does not leave the counters
  // raised or the guard set.
  SetMessagePumpActive(false);
  SetSystemBusy(false);
  g_PumpGuard = false;
}

bool ProcessMessagesThrottled() {
  if (!IsMainThread()) return false;
  if (GetGlobalMSecClock() - g_NextThrottledPump > 0) {
    struct Rearm {
      // Rearming in a destructor counts the 1000 ms from the end of the pass and also works when
      // it throws. A pass ending at 5000 sets 6000; a call at 6000 is still refused, one at 6001
      // runs.
      ~Rearm() { g_NextThrottledPump = GetGlobalMSecClock() + 1000; }
    } rearm;
    ProcessMessagesSafe(false, false);
    return true;
  }
  return false;
}

void RegisterThreadName(const QString& Name, uint32_t ThreadID, bool CreateList) {
  // The debugger name is set for the calling thread only, and even when no list exists to record
  // it.
  if (ThreadID == GetCurrentThreadId()) SetThreadNameForDebugger(Name.toUtf8().constData());
  std::scoped_lock lock(g_ThreadNameLock);
  // Without CreateList a name is dropped as long as nobody has created the list.
  if (CreateList && !g_ThreadNames) g_ThreadNames = std::make_unique<std::map<uint32_t, TThreadName_ListItem>>();
  if (!g_ThreadNames) return;
  g_ThreadNames->try_emplace(ThreadID, TThreadName_ListItem{Name, ThreadID});
}

QString GetRegisteredThreadName(uint32_t ThreadID) {
  std::scoped_lock lock(g_ThreadNameLock);
  if (g_ThreadNames) {
    auto it = g_ThreadNames->find(ThreadID);
    if (it != g_ThreadNames->end()) return it->second.ThreadName;
  }
  return QString::number(ThreadID);
}

void FreeThreadNameList() {
  std::scoped_lock lock(g_ThreadNameLock);
  // Later lookups fall back to the numeric ID until a registration with CreateList builds a new
  // list.
  g_ThreadNames.reset();
}
