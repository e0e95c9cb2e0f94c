#include "core/Globale_Definitionen_Shell.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/Win32_Types.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

const QString kTagGlobal = QStringLiteral("Global");

void LogGlobal(const QString& Text) { LogEntry(Text, true, false, kTagGlobal); }

constexpr int32_t kSW_SHOWNORMAL = 1;

// Copies at most Capacity - 1 code units and terminates the field.
void CopyToField(char16_t* Field, int Capacity, const QString& Text) {
  const int n = static_cast<int>(std::min<qsizetype>(Text.size(), Capacity - 1));
  std::memcpy(Field, Text.utf16(), static_cast<size_t>(n) * sizeof(char16_t));
  Field[n] = u'\0';
}

const QDate& DateTimeEpoch() {
  static const QDate epoch(1899, 12, 30);
  return epoch;
}

// Days since 30.12.1899; before it the fraction counts away from zero, as the system stores it.
double ToDateTimeValue(const QDateTime& Local) {
  const double days = static_cast<double>(DateTimeEpoch().daysTo(Local.date()));
  const double frac = Local.time().msecsSinceStartOfDay() / 86400000.0;
  return days >= 0 ? days + frac : days - frac;
}

QString MountTableUnescape(const QString& Field) {
  // The kernel writes blanks, tabs, newlines and backslashes in names as \ooo.
  QString r;
  for (qsizetype i = 0; i < Field.size(); ++i) {
    if (Field[i] == QLatin1Char('\\') && i + 3 < Field.size()) {
      bool ok = false;
      const int code = Field.mid(i + 1, 3).toInt(&ok, 8);
      if (ok) {
        r += QChar(code);
        i += 3;
        continue;
      }
    }
    r += Field[i];
  }
  return r;
}

// "//host/share", "host:/path", "user@host:path", "[fe80::1]:/path" -> the host.
QString HostOfNetworkDevice(const QString& Device) {
  if (Device.startsWith(QLatin1String("//"))) {
    const qsizetype end = Device.indexOf(QLatin1Char('/'), 2);
    return Device.mid(2, end < 0 ? -1 : end - 2);
  }
  QString host;
  if (Device.startsWith(QLatin1Char('['))) {
    const qsizetype end = Device.indexOf(QLatin1Char(']'));
    if (end < 0) return {};
    host = Device.mid(1, end - 1);
  } else {
    const qsizetype colon = Device.indexOf(QLatin1Char(':'));
    if (colon < 0) return {};
    host = Device.left(colon);
  }
  const qsizetype at = host.lastIndexOf(QLatin1Char('@'));
  return at < 0 ? host : host.mid(at + 1);
}

bool IsNetworkFileSystemType(const QString& Type) {
  static const char* const kTypes[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "fuse.sshfs"};
  for (const char* t : kTypes)
    if (Type == QLatin1String(t)) return true;
  return false;
}

QString g_MountTable;  // tests only; set before any refresh

}  // namespace

std::recursive_mutex& ShellNamespaceLock() {
  static std::recursive_mutex lock;
  return lock;
}

QString ShellLinkText(const char16_t* Field, int Capacity) {
  int n = 0;
  while (n < Capacity && Field[n] != u'\0') ++n;
  return QString::fromUtf16(Field, n);
}

void SetNetworkMountTableForTest(const QString& Path) { g_MountTable = Path; }

// ---- the shell browser stand-in ----

// One item of the file system, or a special folder by its path.
class TShellBrowser {
 public:
  // False when nothing is there, not even a dangling link.
  bool SetObjectName(const QString& Name) {
    FInfo = QFileInfo(Name);
    return !Name.isEmpty() && (FInfo.exists() || FInfo.isSymLink());
  }

  // False for special folders that have no place in the file system here.
  bool SetSpecialFolder(int32_t CSIDL) {
    QString path;
    switch (CSIDL) {
      case CSIDL_DESKTOP:
      case CSIDL_DESKTOPDIRECTORY:
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
      case CSIDL_PERSONAL: path = GetSpecialFolderPath(TSpecialFolder::Documents); break;
      case CSIDL_APPDATA: path = GetSpecialFolderPath(TSpecialFolder::RoamingAppData); break;
      case CSIDL_MYMUSIC: path = QStandardPaths::writableLocation(QStandardPaths::MusicLocation); break;
      case CSIDL_MYVIDEO: path = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation); break;
      case CSIDL_MYPICTURES:
        path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        break;
      case CSIDL_PROFILE: path = QDir::homePath(); break;
      case CSIDL_LOCAL_APPDATA:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
      default: return false;
    }
    if (path.isEmpty()) return false;
    FInfo = QFileInfo(path);
    return true;
  }

  bool IsFolder() const { return FInfo.isDir(); }
  bool IsLink() const { return FInfo.isSymLink(); }
  int64_t Size() const { return FInfo.isFile() ? FInfo.size() : 0; }
  QString ParsingName() const { return FInfo.absoluteFilePath(); }
  QString LinkTarget() const { return FInfo.symLinkTarget(); }

  // Local date-times; null when the file system reports none.
  QDateTime LastWriteColumn() const { return FInfo.exists() ? FInfo.lastModified() : QDateTime(); }
  QDateTime CreationColumn() const { return FInfo.exists() ? FileCreationDateTime(FInfo) : QDateTime(); }
  QDateTime LastAccessColumn() const { return FInfo.exists() ? FInfo.lastRead() : QDateTime(); }

  // The link is named after the item; one already pointing at the item is kept.
  bool CreateLink(const QString& DestinationFolder, QString& Error) const {
    const QString target = FInfo.absoluteFilePath();
    const QString name = QFileInfo(target).fileName();
    if (FInfo.filePath().isEmpty() || name.isEmpty()) {
      Error = QStringLiteral(" (the item has no name to link to)");
      return false;
    }
    const QDir folder(DestinationFolder);
    if (DestinationFolder.isEmpty() || !folder.exists()) {
      Error = QStringLiteral(" (no such folder: ") + DestinationFolder + QLatin1Char(')');
      return false;
    }
    const QString link = folder.filePath(name);
    const QFileInfo existing(link);
    if (existing.isSymLink() && existing.symLinkTarget() == target) return true;
    if (existing.exists() || existing.isSymLink()) {
      Error = QStringLiteral(" (a file of that name is already there: ") + link + QLatin1Char(')');
      return false;
    }
    if (!QFile::link(target, link)) {
      Error = QStringLiteral(" (could not create the link ") + link + QLatin1Char(')');
      return false;
    }
    return true;
  }

  // The host of every mounted network file system, in mount order; throws when the mount
  // table cannot be read.
  static QStringList NetworkChildren() {
    const QString path = g_MountTable.isEmpty() ? QStringLiteral("/proc/mounts") : g_MountTable;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
      throw std::runtime_error("cannot read the mount table " + path.toStdString() + ": " +
                               f.errorString().toStdString());
    QStringList children;
    for (const QByteArray& line : f.readAll().split('\n')) {
      const QList<QByteArray> fields = line.simplified().split(' ');
      if (fields.size() < 3) continue;
      if (!IsNetworkFileSystemType(QString::fromUtf8(fields[2]))) continue;
      children.push_back(HostOfNetworkDevice(MountTableUnescape(QString::fromUtf8(fields[0]))));
    }
    return children;
  }

 private:
  QFileInfo FInfo;
};

// ---- TNamespace ----

TNamespace::TNamespace() {
  std::scoped_lock lock(ShellNamespaceLock());
  try {
    FShellBrowser = new TShellBrowser();
  } catch (const std::exception& e) {
    LogGlobal(QStringLiteral("TNamespace.Create.TShellBrowser.Create(nil) exception: ") +
              QString::fromUtf8(e.what()));
    FShellBrowser = nullptr;
  }
}

TNamespace::~TNamespace() { FreeAndNilLogged(FShellBrowser); }

std::unique_ptr<TNamespace> TNamespace::CreateFromFileName(const QString& FileName) {
  auto ns = std::make_unique<TNamespace>();
  try {
    ns->FOriginalFileName = FileName;
    ns->FFileType = ExtractFileExtEx(FileName).toLower();
    ns->FFilesystem = FileExistsEx(ns->FOriginalFileName);
    if (ns->FFilesystem && QDir::isRelativePath(FileName)) {
      const QString current = QDir::currentPath();
      if (current.isEmpty()) return ns;
      ns->FOriginalFileName =
          current + (current.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + FileName;
      ns->FFilesystem = FileExistsEx(ns->FOriginalFileName);
    }
    if (!ns->FShellBrowser || !ns->FShellBrowser->SetObjectName(FileName)) {
      // Nothing there to examine: a normal answer, not an error.
      ns->FOffline = true;
      ns->FFilesystem = false;
      return ns;
    }
    ns->FFolder = ns->FShellBrowser->IsFolder();
    ns->FFileSize = ns->FShellBrowser->Size();
    ns->ReadTimes();
    ns->FLink = ns->FShellBrowser->IsLink();
    if (ns->FLink) {
      CopyToField(ns->FShellLinkInfoStruct.FullPathAndNameOfLinkFile, kShellLinkTextCapacity, FileName);
      ns->ReadLink();
    }
    ns->FOffline = false;
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TNamespace.CreateFromFileName"), FileName,
                       QString::fromUtf8(e.what()));
    ns->FOffline = true;
    ns->FFilesystem = false;
  }
  return ns;
}

std::unique_ptr<TNamespace> TNamespace::CreateFromSpecialNameSpace(int32_t Namespace_CSIDL) {
  auto ns = std::make_unique<TNamespace>();
  try {
    if (!ns->FShellBrowser || !ns->FShellBrowser->SetSpecialFolder(Namespace_CSIDL))
      throw std::runtime_error("no such special folder on this system");
    ns->FOriginalFileName = ns->FShellBrowser->ParsingName();
    ns->FFileType = ExtractFileExtEx(ns->FOriginalFileName).toLower();
    ns->FFolder = true;  // a special folder is a folder even before it is created
    ns->FFileSize = ns->FShellBrowser->Size();
    ns->ReadTimes();
    ns->FOffline = false;
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TNamespace.CreateFromSpecialNameSpace"),
                       QString::number(Namespace_CSIDL), QString::fromUtf8(e.what()));
    ns->FOffline = true;
    ns->FFilesystem = false;
  }
  return ns;
}

TFileTime TNamespace::ConvertDateTimeToFileTime(double DateTime, bool UseLocalTimeZone) {
  if (!std::isfinite(DateTime) || std::abs(DateTime) > 1.0e7) return 0;
  double days = 0;
  const double frac = std::modf(DateTime, &days);
  int64_t ms = std::llround(std::abs(frac) * 86400000.0);
  QDate date = DateTimeEpoch().addDays(static_cast<qint64>(days));
  if (ms >= 86400000) {  // rounded up to midnight: the next day begins
    date = date.addDays(1);
    ms -= 86400000;
  }
  if (!date.isValid() || date.year() < 1601 || date.year() > 30827) return 0;
  const QDateTime dt(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)),
                     UseLocalTimeZone ? Qt::LocalTime : Qt::UTC);
  return DateTimeToFileTime(dt);
}

void TNamespace::ReadTimes() {
  FLastWriteTimeRaw = FCreationTimeRaw = FLastAccessTimeRaw = 0;
  const auto take = [](const QDateTime& value, double& plain, TFileTime& raw) {
    if (!value.isValid()) return;
    plain = ToDateTimeValue(value.toLocalTime());
    raw = ConvertDateTimeToFileTime(plain, true);
  };
  take(FShellBrowser->LastWriteColumn(), FLastWriteTime, FLastWriteTimeRaw);
  take(FShellBrowser->CreationColumn(), FCreationTime, FCreationTimeRaw);
  take(FShellBrowser->LastAccessColumn(), FLastAccessTime, FLastAccessTimeRaw);
}

void TNamespace::ReadLink() {
  // A symbolic link carries only its target: no arguments, working folder, icon or hot key.
  TShellLinkInfoStruct& l = FShellLinkInfoStruct;
  const QString target = FShellBrowser->LinkTarget();
  if (target.isEmpty()) {
    FResult = E_FAIL;
    return;
  }
  CopyToField(l.FullPathAndNameOfFileToExecute, kShellLinkTextCapacity, target);
  TWin32FileAttributeData data;
  GetFileInfos(target, data);
  l.FindData.dwFileAttributes = data.dwFileAttributes;
  l.FindData.ftCreationTime = data.ftCreationTime;
  l.FindData.ftLastAccessTime = data.ftLastAccessTime;
  l.FindData.ftLastWriteTime = data.ftLastWriteTime;
  l.FindData.nFileSizeHigh = data.nFileSizeHigh;
  l.FindData.nFileSizeLow = data.nFileSizeLow;
  CopyToField(l.FindData.cFileName, 260, QFileInfo(target).fileName());
  l.ShowCommand = kSW_SHOWNORMAL;
  FResult = S_OK;
}

void TNamespace::AddLinkTo(const QString& pDestinationFolder) {
  QString error;
  if (!FShellBrowser)
    error = QStringLiteral(" (no shell item)");
  else if (FShellBrowser->CreateLink(pDestinationFolder, error))
    return;
  LogGlobal(QStringLiteral("TNamespace.AddLinkTo exception") + error);
}

QString TNamespace::SizeOfFileKB_Str() const {
  return IntToStrDotThousands(FFileSize / 1024) + QStringLiteral(" KB");
}

// ---- TNetworkNeighborhood ----

TNetworkNeighborhood::TNetworkNeighborhood() { Refresh(); }

void TNetworkNeighborhood::Refresh() {
  std::scoped_lock lock(ShellNamespaceLock());
  LogGlobal(QStringLiteral("NetworkNeighborhood.Refresh..."));
  FItems.clear();
  try {
    for (const QString& name : TShellBrowser::NetworkChildren()) {
      LogGlobal(QStringLiteral("NetworkNeighborhood.Refresh.Examine: ") + name);
      if (name.isEmpty()) continue;
      const auto at = std::lower_bound(FItems.begin(), FItems.end(), name,
                                       [](const QString& a, const QString& b) {
                                         return CompareTextCI(a, b) < 0;
                                       });
      if (at != FItems.end() && CompareTextCI(*at, name) == 0) continue;
      LogGlobal(QStringLiteral("TNetworkNeighborhood.Refresh.Add: ") + name);
      FItems.insert(at, name);
    }
    FNeighborhoodAvailable = true;
  } catch (const std::exception& e) {
    FNeighborhoodAvailable = false;
    LogGlobal(QStringLiteral("NetworkNeighborhood.Refresh exception: ") + QString::fromUtf8(e.what()));
  }
  LogGlobal(QStringLiteral("NetworkNeighborhood.Refresh...OK"));
}

void TNetworkNeighborhood::ListComputers(QStringList& Items) const {
  std::scoped_lock lock(ShellNamespaceLock());
  Items += FItems;
}

bool TNetworkNeighborhood::NeighborhoodAvailable() const {
  std::scoped_lock lock(ShellNamespaceLock());
  return FNeighborhoodAvailable;
}
