/*
 * Copies a project and its checked files into the folder of a new project file, rebuilding the
 * source folders below that root. The main loop maps each source to a target, checks the target
 * against the link-resolved root and the other sources, then passes the writing to a block copier.
 * Problems with single files are collected in the result and the loop goes on; a folder that can't
 * be created or a cancel decided by the host ends it early. The host receives log and progress and
 * answers the questions about overwriting, ESC and errors.
 */
#include "project/ProjectCopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <map>
#include <set>

namespace {

constexpr qint64 kBlock = 1 << 20;

// Compares text only, so both paths must already be canonical. The added slash keeps "/a/bc" from
// counting as under "/a/b".
bool IsUnder(const QString& Path, const QString& Root) {
  return Path == Root || Path.startsWith(Root.endsWith(QLatin1Char('/')) ? Root : Root + QLatin1Char('/'));
}

}  // namespace

// Turns a source path into a folder relative to the root, with a trailing slash or empty. With
// Root "/dst/": "/home/a.wav" gives "home/", "/dst/audio/a.wav" gives "audio/", and a bare file
// name gives "". Root must end in a slash, or the remainder would start with one.
bool ProjectCopyTargetFolder(const QString& FileName, const QString& Root, QString& Folder) {
  const QString path = QDir::fromNativeSeparators(FileName);
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  Folder = slash < 0 ? QString() : path.left(slash + 1);
  if (!Root.isEmpty() && Folder.startsWith(Root)) {
    Folder = Folder.mid(Root.size());
  } else if (Folder.startsWith(QLatin1String("//"))) {
    // "//host/share/" is the root of a network name.
    qsizetype at = Folder.indexOf(QLatin1Char('/'), 2);
    // Moves on to the slash after the share: "//host/share/x/" yields "x/", while "//host/" has no
    // such slash and yields an empty folder.
    at = at < 0 ? -1 : Folder.indexOf(QLatin1Char('/'), at + 1);
    Folder = at < 0 ? QString() : Folder.mid(at + 1);
  } else {
    while (Folder.startsWith(QLatin1Char('/'))) Folder.remove(0, 1);
  }
  // Whole parts are compared, so a folder named "take..2" passes. A relative source such as
  // "../x/a.wav" keeps its ".." even after cleanPath and is refused here.
  for (const QString& part : Folder.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    if (part == QLatin1String("..")) return false;
  return true;
}

// Returns false for an error and for a stop alike; a caller that must tell them apart has to note
// the stop itself. Progress receives the bytes done so far in this file, not the size of the last
// block. Both callbacks may be empty.
bool CopyFileInBlocks(const QString& Source, const QString& Destination, const std::function<void(int64_t)>& Progress,
                      const std::function<bool()>& KeepGoing) {
  QFile in(Source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  // Written beside the destination and put in its place only when whole: a stopped or failed
  // copy leaves an existing destination as it was.
  const QString part = Destination + QStringLiteral(".part");
  QFile out(part);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const auto fail = [&out] {
    out.close();
    out.remove();
    return false;
  };
  QByteArray block(kBlock, Qt::Uninitialized);
  int64_t done = 0;
  for (;;) {
    // Asked before each read, so a stop takes effect at the next block boundary.
    if (KeepGoing && !KeepGoing()) return fail();
    const qint64 n = in.read(block.data(), kBlock);
    if (n < 0) return fail();
    if (n == 0) break;
    if (out.write(block.constData(), n) != n) return fail();
    done += n;
    if (Progress) Progress(done);
  }
  // A buffered write error may show only now, and it must show before the rename replaces the
  // destination.
  if (!out.flush()) return fail();
  // The time needs the file still open and its data flushed. SkipIdentical relies on it: without
  // the source's time, a second run would copy the file again.
  out.setFileTime(QFileInfo(Source).lastModified(), QFileDevice::FileModificationTime);
  out.close();
  // rename() replaces an existing destination in one step.
  if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(Destination).constData()) != 0) {
    QFile::remove(part);
    return false;
  }
  return true;
}

int64_t ProjectCopyBytesToCopy(const std::vector<TProjectCopyFile>& Files) {
  int64_t bytes = 0;
  for (const TProjectCopyFile& f : Files)
    if (f.Checked && QFileInfo(f.FileName).isFile()) bytes += QFileInfo(f.FileName).size();
  return bytes;
}

TProjectCopyResult CopyProjectWithFiles(const std::vector<TProjectCopyFile>& Files, const QString& ProjectFileName,
                                        const TProjectCopyOptions& Options, IProjectCopyHost& Host) {
  TProjectCopyResult result;
  const QString destinationProject = QDir::cleanPath(QDir::fromNativeSeparators(Options.DestinationProject));
  const QString root = QFileInfo(destinationProject).absolutePath() + QLatin1Char('/');
  if (Options.DestinationProject.isEmpty() || !QDir().mkpath(root)) {
    Host.Log(QStringLiteral("Copy project failed: Could not create directory: ") + root);
    result.Stopped = true;
    result.StoppedAt = root;
    return result;
  }
  // Resolved after mkpath, because canonicalFilePath is empty for a folder that doesn't exist.
  const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
  const QString project = QDir::cleanPath(QDir::fromNativeSeparators(ProjectFileName));
  const int64_t toCopy = ProjectCopyBytesToCopy(Files);
  const int32_t total = int32_t(Files.size());
  std::map<QString, QString> targets;  // canonical destination -> canonical source
  // Filled before the loop, so that an early copy can't overwrite a source that is listed later
  // and not yet read.
  std::set<QString> sources;
  for (const TProjectCopyFile& f : Files)
    if (f.Checked && QFileInfo(f.FileName).isFile()) sources.insert(QFileInfo(f.FileName).canonicalFilePath());
  for (int32_t i = 0; i < total && !result.Canceled; ++i) {
    const TProjectCopyFile& file = Files[size_t(i)];
    if (!file.Checked) continue;
    // Counts places in the whole list: with the second of three files unchecked, the log shows "1
    // of 3" and "3 of 3".
    const QString n = QString::number(i + 1) + QStringLiteral(" of ") + QString::number(total);
    const QString source = QDir::cleanPath(QDir::fromNativeSeparators(file.FileName));
    if (!QFileInfo(source).isFile()) {
      Host.Log(QStringLiteral("Source-file not found -> Ignoring file [") + n + QStringLiteral("]: ") + file.FileName);
      result.Failed << file.FileName;
      continue;
    }
    QString target;
    // Only the project file takes a new name; the others keep theirs.
    if (!project.isEmpty() && source == project) {
      target = destinationProject;
    } else {
      QString folder;
      if (!ProjectCopyTargetFolder(source, root, folder)) {
        Host.Log(QStringLiteral("Refused (leaves the destination): ") + file.FileName);
        result.Failed << file.FileName;
        continue;
      }
      target = root + folder + QFileInfo(source).fileName();
    }
    const QString targetFolder = QFileInfo(target).absolutePath();
    if (!QFileInfo(targetFolder).isDir()) {
      Host.Log(QStringLiteral("Creating directory: ") + targetFolder);
      if (!QDir().mkpath(targetFolder)) {
        Host.Log(QStringLiteral("Copy project failed: Could not create directory: ") + targetFolder);
        result.Stopped = true;
        result.StoppedAt = targetFolder;
        return result;
      }
    }
    // A folder below the root that links elsewhere would carry the copy outside it.
    if (canonicalRoot.isEmpty() || !IsUnder(QFileInfo(targetFolder).canonicalFilePath(), canonicalRoot)) {
      Host.Log(QStringLiteral("Refused (leaves the destination): ") + file.FileName);
      result.Failed << file.FileName;
      continue;
    }
    // Built from the resolved folder plus the name, since the target itself may not exist yet and
    // would resolve to nothing.
    const QString canonicalTarget = QFileInfo(targetFolder).canonicalFilePath() + QLatin1Char('/') + QFileInfo(target).fileName();
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
    if (canonicalSource != canonicalTarget && sources.count(canonicalTarget) > 0) {
      Host.Log(QStringLiteral("Refused (would overwrite another source): ") + file.FileName);
      result.Failed << file.FileName;
      continue;
    }
    // "/a/x.wav" and "//host/share/a/x.wav" both map to "a/x.wav"; the first listed claims the
    // place, even if its copy later fails.
    if (const auto [at, added] = targets.emplace(canonicalTarget, canonicalSource); !added) {
      if (at->second == canonicalSource) continue;  // the same file listed under two spellings
      Host.Log(QStringLiteral("Refused (another file goes to the same destination): ") + file.FileName);
      result.Failed << file.FileName;
      continue;
    }
    if (canonicalSource == canonicalTarget) {
      // Already below the root at its place: never copied onto itself.
      Host.Log(QStringLiteral("Already in place [") + n + QStringLiteral("]: ") + target);
      // Counted with its size because the progress total includes it too.
      ++result.Copied;
      result.BytesCopied += QFileInfo(source).size();
      continue;
    }
    const QFileInfo there(target);
    // Compares size and time, not content, and comes before the overwrite question, so a match is
    // never asked about.
    if (Options.SkipIdentical && there.isFile() && there.size() == QFileInfo(source).size() &&
        there.lastModified() == QFileInfo(source).lastModified()) {
      ++result.Copied;
      result.BytesCopied += there.size();
      continue;
    }
    Host.Log(QStringLiteral("Copying file [") + n + QStringLiteral("]: ") + target);
    Host.Progress(result.BytesCopied, toCopy, i + 1, total, source, target);
    if (QFileInfo::exists(target) && !Options.OverwriteAll && !Host.OverwriteFile(target, source)) {
      Host.Log(QStringLiteral("Did NOT overwrite: ") + target);
      result.Kept << target;
      continue;
    }
    bool escaped = false;
    // Progress adds the current file's bytes to this: 300 before and 100 done report 400.
    const int64_t before = result.BytesCopied;
    // A read-only destination is kept, as the operator marked it, also for a user allowed to write it.
    const QFileInfo existing(target);
    // Checked explicitly because a rename can replace a read-only file when its folder is
    // writable. It applies even with OverwriteAll and ends in the error branch below.
    const bool protectedTarget =
        existing.exists() && (!existing.isWritable() || !existing.permission(QFileDevice::WriteOwner));
    const bool copied =
        !protectedTarget &&
        CopyFileInBlocks(
            source, target, [&](int64_t Done) { Host.Progress(before + Done, toCopy, i + 1, total, source, target); },
            [&] {
              escaped = Host.EscapePressed();
              return !escaped;
            });
    if (copied) {
      ++result.Copied;
      result.BytesCopied += QFileInfo(source).size();
      Host.Progress(result.BytesCopied, toCopy, i + 1, total, source, target);
      continue;
    }
    result.Failed << file.FileName;
    // ESC gives up the current file, which stays in Failed; the host then decides whether the
    // remaining files are still copied.
    if (escaped) {
      Host.Log(QStringLiteral("Copy stopped by ESC at: ") + source);
      if (Host.StopAfterEscape()) {
        Host.Log(QStringLiteral("Copy project CANCELED at: ") + source);
        result.Canceled = true;
      }
      continue;
    }
    Host.Log(QStringLiteral("Copy ERROR (Destination write-protected) at: ") + target);
    // With IgnoreErrors the host isn't asked and the loop moves on.
    if (!Options.IgnoreErrors && !Host.ContinueAfterError(target)) {
      Host.Log(QStringLiteral("Copy project CANCELED at: ") + source);
      result.Canceled = true;
    }
  }
  Host.Log(result.Succeeded() ? QStringLiteral("Copy project finished: OK")
                              : (result.Canceled ? QStringLiteral("Copy project failed: CANCELED")
                                                 : QStringLiteral("Copy project finished with errors")));
  return result;
}
