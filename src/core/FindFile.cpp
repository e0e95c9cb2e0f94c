#include "core/FindFile.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <deque>

#include <dirent.h>

namespace {

constexpr uint32_t kAttrSystem = 0x04;
constexpr uint32_t kAttrArchive = 0x20;
// Entries with one of these bits are listed only when the mask asks for it; read-only and
// archive entries always are, as with the system's listing.
constexpr uint32_t kSpecialAttributes = FILE_ATTRIBUTE_HIDDEN | kAttrSystem | FILE_ATTRIBUTE_DIRECTORY;

QString WithSlash(const QString& Folder) {
  return Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
}

// The entries of one folder by name, case ignored (so listings are the same on every file
// system); nothing and a log line when the folder exists but cannot be read.
QFileInfoList ListEntries(const QString& Folder, const QString& Mask, bool LogUnreadable) {
  QDir dir(Folder);
  dir.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  dir.setSorting(QDir::Name | QDir::IgnoreCase);
  if (!Mask.isEmpty() && Mask != QLatin1String("*.*") && Mask != QLatin1String("*"))
    dir.setNameFilters({Mask});
  QString reason;
  if (QFileInfo(Folder).isDir() && !FolderCanBeListed(Folder, &reason)) {
    if (LogUnreadable)
      LogEntry(QStringLiteral("TFindFile: folder cannot be read [") + Folder + QStringLiteral("]: ") + reason, true,
               false, QStringLiteral("Global"));
    return {};
  }
  return dir.entryInfoList();
}

}  // namespace

uint32_t FindFileAttributesOf(const QFileInfo& Info) {
  if (!Info.exists() && !Info.isSymLink()) return 0;
  uint32_t a = Info.isDir() ? FILE_ATTRIBUTE_DIRECTORY : kAttrArchive;
  if (!Info.isWritable()) a |= FILE_ATTRIBUTE_READONLY;
  if (Info.fileName().startsWith(QLatin1Char('.'))) a |= FILE_ATTRIBUTE_HIDDEN;
  return a;
}

bool FolderCanBeListed(const QString& Folder, QString* Reason) {
  DIR* dir = opendir(QFile::encodeName(Folder).constData());
  if (!dir) {
    if (Reason) *Reason = QString::fromLocal8Bit(strerror(errno));
    return false;
  }
  closedir(dir);
  return true;
}

TFindFile::TFindFile() = default;

void TFindFile::ListFolder(const QString& Folder, uint32_t Mask) {
  const QString folder = WithSlash(Folder);
  if (OnNewPath) OnNewPath(this, folder, FAbort);
  if (FAbort) return;
  for (const QFileInfo& fi : ListEntries(folder, FFilter, true)) {
    const uint32_t attr = FindFileAttributesOf(fi);
    if (attr == 0) continue;  // vanished since the folder was read
    if ((attr & kSpecialAttributes & ~Mask) != 0) continue;
    FFiles.append(folder + fi.fileName());
    if (attr == FILE_ATTRIBUTE_DIRECTORY) ++FTotalDir;
    else ++FTotalFile;
    const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(fi.isDir() ? 0 : fi.size()));
    FTotalSpace = static_cast<int32_t>(static_cast<uint32_t>(FTotalSpace) + low);
  }
}

void TFindFile::Execute() {
  const uint32_t mask = FAttribs.Mask();
  FFiles.clear();
  FTotalSpace = 0;
  FTotalDir = 0;
  FTotalFile = 0;
  if (BeforeExecute) BeforeExecute(this);
  if (!FDirectory.isEmpty()) {
    if (!FRecurse) {
      ListFolder(FDirectory, mask);
    } else {
      // Breadth first; a folder reached a second time through a link is not listed again,
      // so a link loop cannot make the queue endless.
      std::deque<QString> queue{WithSlash(FDirectory)};
      QSet<QString> seen;
      while (!queue.empty() && !FAbort) {
        const QString folder = queue.front();
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || !seen.contains(canonical)) {
          if (!canonical.isEmpty()) seen.insert(canonical);
          for (const QFileInfo& fi : ListEntries(folder, QString(), false))
            if (fi.isDir()) queue.push_back(folder + fi.fileName() + QLatin1Char('/'));
          ListFolder(folder, mask);
        }
        queue.pop_front();
      }
    }
  }
  if (AfterExecute) AfterExecute(this);
}
