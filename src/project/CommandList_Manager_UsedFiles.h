#pragma once
// The folder watch of the command store's used files: one change notification per folder
// (QFileSystemWatcher stands in for the system's directory change notifications, which also
// report writes to the files inside). Signals are
// delivered by the owning thread's event loop (the main thread); the store's idle step takes
// them. Not thread-safe on its own: the store guards it with FCommandsWithUsedFilesListsCS.

#include <QString>

#include <map>
#include <memory>
#include <set>

class QFileSystemWatcher;

class TUsedFilesFolderWatch {
 public:
  TUsedFilesFolderWatch();
  ~TUsedFilesFolderWatch();
  TUsedFilesFolderWatch(const TUsedFilesFolderWatch&) = delete;
  TUsedFilesFolderWatch& operator=(const TUsedFilesFolderWatch&) = delete;

  // Opens a change notification on the folder alone (no subfolders); false when it failed
  // (the folder then counts as the invalid handle value).
  bool Watch(const QString& Folder);
  // Content changes of a file are not reported for its folder on every platform: the used
  // files of a watched folder are watched themselves and report as their folder.
  void WatchFile(const QString& FileName);
  bool IsWatched(const QString& Folder) const;
  // The watch of this folder failed and waits to be tried again.
  bool IsInvalid(const QString& Folder) const;
  void MarkInvalid(const QString& Folder);
  // True once per change reported since the last call (this re-arms the notification).
  bool TakeSignalled(const QString& Folder);
  void Clear();
  int32_t WatchedCount() const { return static_cast<int32_t>(FWatched.size()); }

 private:
  static QString Key(const QString& Folder);
  // Creates the watcher on first use; false without an application event loop.
  bool EnsureWatcher();
  std::unique_ptr<QFileSystemWatcher> FWatcher;
  // Folder key -> true while watched, false after a failed watch.
  std::map<QString, bool> FWatched;
  std::set<QString> FSignalled;
  std::set<QString> FFiles;
};
