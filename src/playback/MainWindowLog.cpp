#include "playback/MainWindowLog.h"

#include "core/Form_Info_LogFile.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"

#include <QGuiApplication>

#include <atomic>

namespace {
std::atomic<bool> g_Closing{false};
}

void SetMainWindowLogClosing(bool Closing) { g_Closing.store(Closing); }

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

void MainWindowLog(const QString& Text, bool WriteToFile, const QString& Tag, bool PumpMessages) {
  const QString line = MainWindowLogLine(Text, Tag);
  if (WriteToFile) WriteLogLine(line, QString());
  if (!IsMainThread() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  if (QGuiApplication::applicationState() != Qt::ApplicationActive) return;
  if (PumpMessages && g_Closing.load())
    ProcessMessagesSafe(true, false);
  else
    ProcessMessagesThrottled();
}
