/*
 * Couples the callers to one writer thread through FQueue. Add pushes a line and signals FWake;
 * Run swaps the whole queue out, writes it without holding FLock and signals FDone, on which Flush
 * waits. The destructor sets FEnd, but Run ends only once the queue is empty too.
 */
#include "export/Export_QueuedLogFile.h"

#include "core/Globale_Definitionen_Log.h"

#include <QDateTime>
#include <QFile>

TExportQueuedLogFile::~TExportQueuedLogFile() {
  {
    std::scoped_lock l(FLock);
    // Set under the lock, so the writer cannot test its condition just before and then sleep
    // through the notify.
    FEnd = true;
  }
  FWake.notify_all();
  if (FWriter.joinable()) FWriter.join();
}

void TExportQueuedLogFile::SetFileName(const QString& FileName) {
  std::scoped_lock l(FLock);
  FFileName = FileName;
}

void TExportQueuedLogFile::Add(const QString& Line) {
  const QByteArray text =
      (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz ")) + Line + QLatin1Char('\n')).toUtf8();
  {
    std::scoped_lock l(FLock);
    if (FFileName.isEmpty() || FEnd) return;
    // The name travels with the line, so lines queued before a SetFileName still reach the earlier
    // file.
    FQueue.push_back({FFileName, text});
    if (!FWriter.joinable()) FWriter = std::thread([this] { Run(); });
  }
  FWake.notify_one();
}

void TExportQueuedLogFile::Flush() {
  std::unique_lock l(FLock);
  // An empty queue alone is not enough: the writer may still hold a batch it swapped out.
  FDone.wait(l, [this] { return !FWriter.joinable() || (FQueue.empty() && !FWriting); });
}

void TExportQueuedLogFile::Run() {
  QFile file;
  QString refused;  // a file that did not open: its lines go nowhere, logged once
  std::unique_lock l(FLock);
  for (;;) {
    FWake.wait(l, [this] { return FEnd || !FQueue.empty(); });
    if (FQueue.empty()) break;  // the end, everything written
    std::deque<TItem> lines;
    lines.swap(FQueue);
    FWriting = true;
    l.unlock();
    for (const TItem& i : lines) {
      if (file.fileName() != i.FileName || !file.isOpen()) {
        if (i.FileName == refused) continue;
        file.close();
        file.setFileName(i.FileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
          refused = i.FileName;
          LogEntry(QStringLiteral("Export graph log ") + i.FileName + QStringLiteral(": ") + file.errorString());
          continue;
        }
      }
      file.write(i.Text);
    }
    // Comes before FWriting falls, so Flush cannot return while lines sit in QFile's buffer.
    file.flush();
    l.lock();
    FWriting = false;
    if (FQueue.empty()) FDone.notify_all();
  }
  FWriting = false;
  FDone.notify_all();
}
