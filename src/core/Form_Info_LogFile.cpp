#include "core/Form_Info_LogFile.h"

#include "core/Globale_Definitionen_Setup.h"
#include "core/Versions_Manager.h"
#include "platform/PlatformThreads.h"

#include <QDateTime>
#include <QFile>

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>

namespace {

std::atomic<bool> g_StartupFinished{false};
std::atomic<bool> g_Opened{false};
std::atomic<int32_t> g_LineCounter{0};

// The log lock: one line's file write and memory append happen together under it.
std::recursive_mutex g_LogLock;
std::unique_ptr<QFile> g_LogStream;     // guarded by g_LogLock
bool g_StreamAttempted = false;         // a failed creation is not retried
QString g_MemoryLog;
int32_t g_MemoryLineCount = 0;
int32_t g_MemoryLineLimit = 0;
bool g_MemoryChanged = false;

const QString kCRLF = QStringLiteral("\r\n");

// The time text of a line changes once a second: the local time (a time-zone lookup, which
// stats the zone file) and its text are made once per second of the system clock.
QString TimeTextOfNow() {
  static std::mutex lock;
  static int64_t second = std::numeric_limits<int64_t>::min();
  static QString text;
  const int64_t ms = QDateTime::currentMSecsSinceEpoch();
  const int64_t s = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  std::scoped_lock guard(lock);
  if (s != second) {
    second = s;
    text = TimeToStrProgram(QDateTime::fromMSecsSinceEpoch(s * 1000).time());
  }
  return text;
}

QString LineHead(int32_t nr, bool withDate) {
  return (withDate ? DateTimeToStrProgram(QDateTime::currentDateTime()) : TimeTextOfNow()) +
         QStringLiteral(" #") + QString::number(nr) + QStringLiteral(": ");
}

QString NumberedLine(const QString& text, bool withDate) {
  return LineHead(g_LineCounter.fetch_add(1) + 1, withDate) + text + kCRLF;
}

}  // namespace

void SetStartupFinished(bool Finished) { g_StartupFinished.store(Finished); }
bool IsStartupFinished() { return g_StartupFinished.load(); }
bool IsLogOpened() { return g_Opened.load(); }

QString LogFileName() { return LogsFolder + QLatin1Char('/') + ProgramName + QStringLiteral("_log.txt"); }

void AppendToMemoryLog(const QString& Text) {
  std::scoped_lock lock(g_LogLock);
  g_MemoryLineCount += static_cast<int32_t>(Text.count(QLatin1Char('\n')));
  // A copy only for the rare text that holds a NUL.
  if (Text.contains(QChar(0))) g_MemoryLog += QString(Text).replace(QChar(0), QLatin1Char(' '));
  else g_MemoryLog += Text;
  if (g_MemoryLineLimit > 0 && g_MemoryLineCount > g_MemoryLineLimit) {
    qsizetype cut = -1;
    for (qsizetype i = 0; i < g_MemoryLog.size(); ++i) {
      if (g_MemoryLog[i] != QLatin1Char('\n')) continue;
      --g_MemoryLineCount;
      cut = i;
      if (g_MemoryLineCount <= g_MemoryLineLimit) break;
    }
    if (cut >= 0 && (g_MemoryLineCount <= g_MemoryLineLimit || cut != g_MemoryLog.size() - 1))
      g_MemoryLog.remove(0, cut + 1);
  }
  g_MemoryChanged = true;
}

void WriteToLogFile(const QString& Text) {
  std::scoped_lock lock(g_LogLock);
  if (!g_LogStream && !g_StreamAttempted && !g_StartupFinished.load()) {
    g_StreamAttempted = true;
    auto f = std::make_unique<QFile>(LogFileName());
    // Appending: every write lands at the end without a seek of its own.
    if (f->open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered) && f->resize(0)) {
      g_LogStream = std::move(f);
    } else {
      AppendToMemoryLog(LineHead(g_LineCounter.fetch_add(1) + 1, false) +
                        QStringLiteral("Exception opening log-file: ") + f->errorString() + kCRLF);
    }
  }
  if (!g_LogStream) return;
  // UTF-16LE code units as they are; each line goes to the system at once.
  if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
    QByteArray bytes(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    g_LogStream->write(bytes);
  } else {
    g_LogStream->write(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
  }
}

void OpenLog() {
  if (g_Opened.load() || g_StartupFinished.load()) return;
  std::scoped_lock lock(g_LogLock);
  if (g_Opened.exchange(true)) return;
  TVersions_Manager backups(false);
  backups.SetMaxVersions(99);
  AppendToMemoryLog(NumberedLine(QStringLiteral("FIRST entry - starting application :-)"), true));
  if (LogsFolder.isEmpty()) {
    // No folder layout yet (a tool or test without one): the log stays in memory, never in "/".
    g_StreamAttempted = true;
    return;
  }
  const QString name = LogFileName();
  if (QFile::exists(name)) {
    const bool ok = backups.Save(name);
    AppendToMemoryLog(NumberedLine(QStringLiteral("Old Log-file already exists: ") + name +
                                       (ok ? QStringLiteral(" -> made backup(s) OK")
                                           : QStringLiteral(" -> made backup(s) FAILED")),
                                   true));
  }
  QFile created(name);
  if (created.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    created.close();
    AppendToMemoryLog(NumberedLine(QStringLiteral("Creating log-file OK: ") + name, true));
  } else {
    AppendToMemoryLog(NumberedLine(QStringLiteral("Creating log-file FAILED: ") + name, true));
  }
  WriteToLogFile(g_MemoryLog);
}

void WriteLogLine(const QString& Text, const QString& Tag) {
  if (Text.isEmpty()) return;
  if (g_StartupFinished.load() && !g_Opened.load()) return;
  if (IsMainThread()) OpenLog();
  if (!g_Opened.load()) return;
  QString line = LineHead(g_LineCounter.fetch_add(1) + 1, false);
  line.reserve(line.size() + Tag.size() + Text.size() + 6);
  if (!Tag.isEmpty()) line += QLatin1Char('[') + Tag + QStringLiteral("]: ");
  const qsizetype at = line.size();
  line += Text;
  // One line per entry: line breaks inside the text become blanks (rare: no copy otherwise).
  for (qsizetype i = at; i < line.size(); ++i)
    if (line[i] == QLatin1Char('\r') || line[i] == QLatin1Char('\n')) line[i] = QLatin1Char(' ');
  line += kCRLF;
  std::scoped_lock lock(g_LogLock);
  WriteToLogFile(line);
  AppendToMemoryLog(line);
}

void CloseLog() {
  if (!g_Opened.load()) return;
  std::scoped_lock lock(g_LogLock);
  if (!g_Opened.load()) return;
  WriteToLogFile(NumberedLine(QStringLiteral("Last entry - EXIT!!! ;-)"), true) + kCRLF);
  g_LogStream.reset();
  g_MemoryLog.clear();
  g_MemoryLineCount = 0;
  g_Opened.store(false);
}

QString CopyMemoryLog() {
  std::scoped_lock lock(g_LogLock);
  g_MemoryChanged = false;
  return g_MemoryLog;
}

void ClearMemoryLog() {
  std::scoped_lock lock(g_LogLock);
  g_MemoryLog.clear();
  g_MemoryLineCount = 0;
}

bool MemoryLogChanged() {
  std::scoped_lock lock(g_LogLock);
  return g_MemoryChanged;
}

int32_t MemoryLogLineCount() {
  std::scoped_lock lock(g_LogLock);
  return g_MemoryLineCount;
}

void SetMemoryLogLineLimit(int32_t MaxLines) {
  std::scoped_lock lock(g_LogLock);
  g_MemoryLineLimit = MaxLines;
}

void ResetLogForTest() {
  CloseLog();
  std::scoped_lock lock(g_LogLock);
  g_StartupFinished.store(false);
  g_LineCounter.store(0);
  g_StreamAttempted = false;
  g_MemoryLog.clear();
  g_MemoryLineCount = 0;
  g_MemoryLineLimit = 0;
  g_MemoryChanged = false;
}
