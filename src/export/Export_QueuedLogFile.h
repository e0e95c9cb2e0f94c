#pragma once
// A log file fed from any thread: Add only stamps and queues the line (a bus sync handler runs
// on a streaming thread and must not wait for a disk); the writer's own thread appends the lines
// in their order to the file, opened once.

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class TExportQueuedLogFile final {
 public:
  TExportQueuedLogFile() = default;
  // Writes what is queued, then closes the file.
  ~TExportQueuedLogFile();
  TExportQueuedLogFile(const TExportQueuedLogFile&) = delete;
  TExportQueuedLogFile& operator=(const TExportQueuedLogFile&) = delete;

  // Lines added from now on go to that file (appended); empty: they are dropped.
  void SetFileName(const QString& FileName);
  // "yyyy-MM-dd hh:mm:ss.zzz <Line>", stamped now.
  void Add(const QString& Line);
  // Returns when every line added before is in the file (or was refused by it).
  void Flush();

 private:
  struct TItem {
    QString FileName;
    QByteArray Text;
  };
  void Run();

  std::mutex FLock;  // everything below
  std::condition_variable FWake;  // the writer: a line or the end
  std::condition_variable FDone;  // Flush: the queue is written
  std::deque<TItem> FQueue;
  QString FFileName;
  bool FWriting = false;  // the writer holds lines taken from the queue
  bool FEnd = false;
  std::thread FWriter;  // started with the first line
};
