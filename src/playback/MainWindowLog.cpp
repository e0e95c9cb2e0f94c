/*
 * Turns each log entry into one line and passes it on to the file, the status bar and the splash.
 * Any thread may log: the line is stored as the temporary hint under a mutex and marked as
 * changed. The main thread later fetches it in UpdateStatusBarTempHint, which runs as the pump's
 * hook, so worker threads don't touch the status bar here. AssignActionFrom stands apart and lets
 * one action mirror another.
 */
#include "playback/MainWindowLog.h"

#include "core/Form_Info_LogFile.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/Global_StartupManager.h"
#include "playback/MehrspurEditor_Interfaces.h"

#include <QAction>
#include <QGuiApplication>
#include <QVariant>

#include <atomic>
#include <mutex>

namespace {

// Works beside ProgramClosing: either flag is enough for full pumping.
std::atomic<bool> g_Closing{false};
std::atomic<bool> g_HookInstalled{false};

// The main window's critical section around its temporary hint.
std::mutex g_TempHintLock;
QString g_TempHint;
// Guarded by g_TempHintLock together with the text, so both change as one.
bool g_TempHintChanged = false;

void InstallStatusBarHook(bool Install) {
  // The exchange lets only the call that changes the state set the hook; MainWindowLog can
  // therefore ask for it with every entry.
  if (g_HookInstalled.exchange(Install) == Install) return;
  SetPrePumpHook(Install ? &UpdateStatusBarTempHint : nullptr);
}

}  // namespace

void SetMainWindowLogClosing(bool Closing) { g_Closing.store(Closing); }

// Thread "Loader", tag "Net" and text "done" give "[Thread: Loader] [Net]: done"; on the main
// thread the same entry reads "[Net]: done", and without a tag just "done".
QString MainWindowLogLine(const QString& Text, const QString& Tag) {
  QString prefix;
  if (!IsMainThread())
    prefix = QStringLiteral("[Thread: ") + GetRegisteredThreadName(GetCurrentThreadId()) + QLatin1Char(']');
  if (!Tag.isEmpty()) {
    return prefix.isEmpty() ? QLatin1Char('[') + Tag + QStringLiteral("]: ") + Text
                            : prefix + QStringLiteral(" [") + Tag + QStringLiteral("]: ") + Text;
  }
  return prefix.isEmpty() ? Text : prefix + QLatin1Char(' ') + Text;
}

void SetTempHint(const QString& Text) {
  if (!MehrspurEditorHost().MainWindowVisible()) return;
  std::scoped_lock lock(g_TempHintLock);
  // A repeated text leaves the marker alone, so the status bar isn't set again for it.
  if (Text == g_TempHint) return;
  g_TempHint = Text;
  g_TempHintChanged = true;
}

QString TempHint() {
  std::scoped_lock lock(g_TempHintLock);
  return g_TempHint;
}

bool TempHintChanged() {
  std::scoped_lock lock(g_TempHintLock);
  return g_TempHintChanged;
}

void ClearTempHint() {
  std::scoped_lock lock(g_TempHintLock);
  g_TempHint.clear();
  g_TempHintChanged = false;
}

void UpdateStatusBarTempHint() {
  // These checks come before the marker is cleared: a hint that can't be shown yet stays pending.
  if (!IsMainThread() || !MehrspurEditorHostInstalled()) return;
  IMehrspurEditorHost& host = MehrspurEditorHost();
  if (!host.MainWindowVisible()) return;
  QString hint;
  {
    std::scoped_lock lock(g_TempHintLock);
    if (!g_TempHintChanged) return;
    g_TempHintChanged = false;
    // Copied so that the lock is released before the host is called. If that call logged,
    // SetTempHint would lock the same non-recursive mutex again on this thread.
    hint = g_TempHint;
  }
  host.StatusBar_SetTempHint(QLatin1Char(' ') + RemoveLineBreaks(hint, false), hint);
}

bool StatusBarTempHintHookInstalled() { return g_HookInstalled.load(); }

void MainWindowLog(const QString& Text, bool WriteToFile, const QString& Tag, bool PumpMessages) {
  const QString line = MainWindowLogLine(Text, Tag);
  if (WriteToFile) WriteLogLine(line, QString());
  if (ProgramStarted.load() && MehrspurEditorHostInstalled()) {
    InstallStatusBarHook(true);
    SetTempHint(line);
  } else {
    InstallStatusBarHook(false);
  }
  // Worker threads and programs without a GUI application are finished here; what follows touches
  // windows and the message loop.
  if (!IsMainThread() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  if (QGuiApplication::applicationState() != Qt::ApplicationActive) return;
  IMehrspurEditorHost& host = MehrspurEditorHost();
  if (!ProgramStarted.load() && host.AboutBoxExists()) host.AboutBox_UpdateHintText(line);
  // Outside closing, even an entry that asks for pumping gets only the throttled kind.
  if (PumpMessages && (g_Closing.load() || ProgramClosing.load()))
    ProcessMessagesSafe(true, false);
  else
    ProcessMessagesThrottled();
}

// Through LogEntry, so that it reaches whatever callback is installed (MainWindowLog in the program).
void MultitrackEditorLog(const QString& Text, bool PumpMessages) {
  LogEntry(Text, true, PumpMessages || ProgramClosing.load(), QStringLiteral("ORV Multitrack-Editor"));
}

void AssignActionFrom(QAction* Target, QAction* Source, bool CopyTag, bool CopyHandler) {
  if (!Target || !Source) return;
  // Triggers Source itself instead of copying its handlers, so handlers connected to Source later
  // run too. Each call adds one more connection.
  if (CopyHandler) QObject::connect(Target, &QAction::triggered, Source, &QAction::trigger);
  Target->setIcon(Source->icon());
  // Built from Target's text, not its old hint, so repeated calls don't lengthen it.
  Target->setToolTip(Target->text() + QStringLiteral("   ") + Target->shortcut().toString() +
                     QStringLiteral("\r\n") + Source->toolTip());
  if (CopyTag) Target->setProperty("Tag", Source->property("Tag"));
}
