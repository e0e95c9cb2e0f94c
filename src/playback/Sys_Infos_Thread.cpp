/*
 * Runs a background thread that wakes every 500 ms and refreshes two toolbar meters: the frame
 * rate from the renderer's statistics, and the main-loop steps per second from the change in
 * IdleLoopNr. Execute does the timing and Execute_Pass the work, so a caller can run passes by
 * hand when no thread was started. Meter values are written under the panel's lock, while tooltips
 * are posted to the meter's own thread. A failed pass leaves its message for InfoStr_CPUUsage and
 * lengthens the wait before the next one. The destructor wakes the thread and joins it.
 */
#include "playback/Sys_Infos_Thread.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/MainWindowLog.h"
#include "playback/MehrspurEditor_MainLoop.h"
#include "ui/QMT_ValueInformator.h"

#include <QMetaObject>

#include <sys/resource.h>

#include <cerrno>
#include <cmath>
#include <exception>

namespace {

THookSlot<ISysInfosRendererStats> g_Stats{"SysInfosRendererStats"};
std::mutex CS_InfoStr;
QString FInfoStr_CPUUsage;

// Tooltips belong to the GUI thread; the text is posted there.
void PostHint(QWidget* Meter, const QString& Hint) {
  // Meter is also the context object, so Qt drops the queued call if the widget is destroyed
  // before it runs.
  QMetaObject::invokeMethod(
      Meter, [Meter, Hint] { Meter->setToolTip(Hint); }, Qt::QueuedConnection);
}

// Runs a meter update under the panel's lock when the panel has a first meter.
template <typename F>
void WithFirstMeter(TQMTMultiValueInformator* Panel, F&& Update) {
  if (!Panel) return;
  Panel->Lock();
  // Unlocks the panel on every way out, including the early return and an exception from Update; a
  // lock left held would block the later passes.
  struct TUnlock {
    TQMTMultiValueInformator* P;
    ~TUnlock() { P->Unlock(); }
  } unlock{Panel};
  if (Panel->GetNumValues() < 1) return;
  if (TQMTSingleValueInformator* meter = Panel->GetValueInformator(0)) {
    Update(*meter);
    Panel->SetNeedsRedraw(true);
  }
}

}  // namespace

void SetSysInfosRendererStatsHook(ISysInfosRendererStats* Hook) { g_Stats.Set(Hook); }

QString InfoStr_CPUUsage() {
  std::scoped_lock lock(CS_InfoStr);
  return FInfoStr_CPUUsage;
}

TSys_Infos_Thread::TSys_Infos_Thread(TMehrspurEditor_MainLoop* AMehrspurEditor, bool Start) {
  NumHDs = 1;
  MehrspurEditor = AMehrspurEditor;
  // The thread starts last, after MehrspurEditor is set, because Execute ends as soon as it reads
  // a null pointer there.
  if (Start) FThread = std::thread([this] { Execute(); });
}

TSys_Infos_Thread::~TSys_Infos_Thread() {
  {
    std::scoped_lock lock(FWakeLock);
    // Set under the lock the sleeper holds while testing it; otherwise the notify could fall
    // between test and wait, and the join would last until a sleep of up to 10,000 ms ran out.
    FTerminated = true;
  }
  FWake.notify_all();
  MehrspurEditor = nullptr;
  if (FThread.joinable()) FThread.join();
}

bool TSys_Infos_Thread::SleepUnlessTerminated(int64_t MSec) {
  std::unique_lock lock(FWakeLock);
  return !FWake.wait_for(lock, std::chrono::milliseconds(MSec), [this] { return FTerminated; });
}

void TSys_Infos_Thread::Execute() {
  // System-information thread.
  try {
    RegisterThreadName(QStringLiteral("ORV TSys_Infos_Thread"), GetCurrentThreadId(), false);
    // Lower than normal; lowering needs no rights.
    errno = 0;
    // -1 is a valid nice value as well as the error result, so only errno, cleared before, shows
    // whether the call failed.
    const int nice = getpriority(PRIO_PROCESS, GetCurrentThreadId());
    if (errno == 0) setpriority(PRIO_PROCESS, GetCurrentThreadId(), nice + 1);
  } catch (const std::exception& e) {
    MultitrackEditorLog(QStringLiteral("TSys_Infos_Thread: ") + QString::fromUtf8(e.what()));
  }
  while (MehrspurEditor.load()) {
    if (!SleepUnlessTerminated(500)) break;
    if (ProgramNotRunning.load()) continue;
    if (!Execute_Pass() && !SleepUnlessTerminated(10000)) break;
  }
}

bool TSys_Infos_Thread::Execute_Pass() {
  // System-information thread (or a test calling by hand).
  TMehrspurEditor_MainLoop* editor = MehrspurEditor.load();
  if (!editor) return true;
  try {
    IMehrspurEditorHost& host = MehrspurEditorHost();
    ISysInfosRendererStats* stats = g_Stats.Installed();
    if (GlobalMediaManager.load() && host.VisualOutputEnabled() && stats && stats->DeviceReady()) {
      WithFirstMeter(host.InfoMeter(1), [stats](TQMTSingleValueInformator& m) {
        m.SetMaxValue(std::round(stats->DisplayRefreshIntervalMS() * 100));
        m.SetValue(std::round(stats->RenderMinFPS() * 100));
        const QString value = QString::asprintf("%.2f", stats->RenderAverageFPS());
        m.SetValueStr(value);
        m.SetMaxValue2(10);
        m.SetValue2(stats->CollectorMaxNumObjectsBusy());
        m.SetValue3(stats->CollectorMaxNumObjectsOutOfSync());
        stats->CollectorMaxNumObjectsReset();
        PostHint(&m, QStringLiteral("FPS: ") + value + QStringLiteral(" (Min: ") +
                         QString::asprintf("%.2f", stats->RenderMinFPS()) + QStringLiteral(" Max: ") +
                         QString::asprintf("%.2f", stats->RenderMaxFPS()) + QStringLiteral(")"));
      });
    }
    WithFirstMeter(host.InfoMeter(0), [this, editor](TQMTSingleValueInformator& m) {
      const uint32_t now = uint32_t(GMM_Clock());
      // An unchanged clock is left to the next pass, which keeps the divisor above zero. With 30
      // more steps after 500 ms, seconds is 0.5 and ups 60.
      if (now <= FLastTime) return;
      const int64_t count = editor->IdleLoopNr.load();
      const double seconds = double(now - FLastTime) / 1000.0;
      const int64_t ups = std::llround(double(count - FLastCount) / seconds);
      m.SetMaxValue(100);
      m.SetValue(double(ups));
      m.SetValueStr(QString::number(ups));
      m.SetMaxValue2(m.MaxValue());
      PostHint(&m, QStringLiteral("UPS (Updates/second): ") + QString::number(ups) + QStringLiteral("\r\n") +
                       QStringLiteral(" (Total: ") + IntToStrThousandsPadded(count, 0) + QStringLiteral(")"));
      FLastCount = count;
      FLastTime = now;
    });
    return true;
  } catch (...) {
    QString message = QStringLiteral("unknown exception");
    try {
      throw;
    } catch (const std::exception& e) {
      message = QString::fromUtf8(e.what());
    } catch (...) {
    }
    {
      std::scoped_lock lock(CS_InfoStr);
      FInfoStr_CPUUsage = message;
    }
    MultitrackEditorLog(QStringLiteral("TSys_Infos_Thread: TPerfMonitor Exception: ") + message);
    return false;
  }
}
