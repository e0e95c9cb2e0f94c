#pragma once
// Copying a project with the files it uses into a destination folder: the project file goes to
// the chosen project file name, every other file below the destination root by its folder (a
// file already below the root keeps its path relative to it; any other loses only its root,
// "/" or "//host/share/"). Files are copied in 1 MiB blocks with a progress call and an ESC
// check between blocks. The copy never writes onto a source, refuses a name that would leave
// the destination root, refuses a second source for one destination and reports every checked
// file it did not copy.
//
// Main thread; the host's questions are the dialog's message boxes.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

struct TProjectCopyFile {
  QString FileName;
  bool Checked = true;
};

struct TProjectCopyOptions {
  QString DestinationProject;  // the chosen project file name; its folder is the root
  bool OverwriteAll = true;
  bool IgnoreErrors = true;
  // A destination of the same size and modification time is taken as already copied (the
  // copy keeps the source's time), without a question.
  bool SkipIdentical = false;
};

// The dialog's side of a copy; the defaults answer as an absent operator would (keep existing
// files, stop at an error, stop at ESC) and show nothing.
struct IProjectCopyHost {
  virtual ~IProjectCopyHost() = default;
  // Destination exists and "Overwrite all" is off: true replaces it.
  virtual bool OverwriteFile(const QString& /*Destination*/, const QString& /*Source*/) { return false; }
  // A copy failed with "Ignore errors" off: true goes on with the next file.
  virtual bool ContinueAfterError(const QString& /*Destination*/) { return false; }
  // Polled between blocks.
  virtual bool EscapePressed() { return false; }
  // After ESC ended the current file: true stops the whole copy.
  virtual bool StopAfterEscape() { return true; }
  // Nr counts from 1 among Total listed files.
  virtual void Progress(int64_t /*BytesCopied*/, int64_t /*BytesToCopy*/, int32_t /*Nr*/, int32_t /*Total*/,
                        const QString& /*Source*/, const QString& /*Destination*/) {}
  virtual void Log(const QString& /*Line*/) {}
};

struct TProjectCopyResult {
  int32_t Copied = 0;     // copied, or already in place
  QStringList Failed;     // checked files not copied (missing, refused, failed, stopped by ESC)
  QStringList Kept;       // existing destinations the operator chose to keep
  bool Canceled = false;  // the operator stopped the copy
  bool Stopped = false;   // a folder could not be made: the rest was not tried
  QString StoppedAt;      // that folder
  int64_t BytesCopied = 0;
  bool Succeeded() const { return !Canceled && !Stopped && Failed.isEmpty(); }
};

// The sum of the sizes of the checked files that exist.
int64_t ProjectCopyBytesToCopy(const std::vector<TProjectCopyFile>& Files);

// ProjectFileName: the open project's own file, which goes to Options.DestinationProject.
TProjectCopyResult CopyProjectWithFiles(const std::vector<TProjectCopyFile>& Files, const QString& ProjectFileName,
                                        const TProjectCopyOptions& Options, IProjectCopyHost& Host);

// Where a file goes below Root (ending with '/'): its folder relative to Root when it lies
// below it, else its folder without the root part. False for a name with a ".." part.
bool ProjectCopyTargetFolder(const QString& FileName, const QString& Root, QString& Folder);

// Copies Source onto Destination in 1 MiB blocks (replacing it only once the copy is whole),
// keeping its modification time. Progress gets the bytes of this file so far; false from
// KeepGoing stops the copy (Destination untouched). False when the copy did not end whole.
bool CopyFileInBlocks(const QString& Source, const QString& Destination, const std::function<void(int64_t)>& Progress,
                      const std::function<bool()>& KeepGoing);
