/*
 * Keeps a list of files with their recorded size and times, stores it as an ini file in a cache
 * folder, and deletes derived files when the folder outgrows its limit or the volume runs short. A
 * TCachedFileInfos is one entry; the manager owns the entries, keeps them ordered by folded name
 * and finds them by exact name through a hash index. Changes set NeedsToSave; Save first trims the
 * cache, then writes the list. A change of folder moves the files, the list and the entry names
 * together. Methods that hold Access_CS call others that take it again, so that lock has to be
 * recursive.
 */
#include "core/CachedFile_Manager.h"
#include "core/Global_StartupManager_State.h"
#include "platform/HookSlot.h"

#include "core/FindFile.h"
#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_Formats.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Shell.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "core/SearchPath_Manager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <array>
#include <atomic>

// Null before CachedFile_Manager_Initialization and after CachedFile_Manager_Finalization, and for
// the whole run in a program instance that is not the first, so users have to test it.
TCachedFileAccessManager* CachedFileInfosManager = nullptr;

namespace {

const QString kTag = QStringLiteral("ORV Cache-file-manager");
const QString kGlobalSection = QStringLiteral("Global");
const QString kCacheLocationKey = QStringLiteral("Cache_Location");
// The two limits are kept in MB, the sums in ManageCacheSize in bytes; this factor converts
// between them.
constexpr int64_t kMiB = 1048576;

// May hold no hook. Each user tests the pointer, and Ask then answers by itself, so the manager
// also works without a user interface.
THookSlot<ICachedFileUIHook> g_UIHook{"CachedFileUIHook"};

void Log(const QString& Text, bool PumpMessages = false) { LogEntry(Text, true, PumpMessages, kTag); }

// Days since 30.12.1899 in local time, as the system stores date-times.
double NowDateTimeValue() {
  // One reading of the clock serves both parts; two readings around midnight could pair the old
  // date with the new time. 1 January 1900, 18:00 gives 2 days + 64800000 / 86400000 = 2.75.
  const QDateTime now = QDateTime::currentDateTime();
  return double(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

// The common reflected CRC-32: the register starts with all bits set and is inverted at the end.
// The table is built once, on the first call. The tags end up in file names, so another polynomial
// or start value would give existing files new names.
uint32_t Crc32(const QByteArray& Bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (const char b : Bytes) crc = table[(crc ^ static_cast<uint8_t>(b)) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}

// The text is hashed as UTF-8, and the hex number has no leading zeros, so a tag is 3 to 10
// characters long with its brackets. Callers have to measure it rather than assume a length.
QString CrcTag(const QString& Text) {
  return QLatin1Char('[') + QString::number(Crc32(Text.toUtf8()), 16).toUpper() + QLatin1Char(']');
}

// Case folding per UTF-16 unit for the list's order only: on a case-sensitive file system
// "Intro.mp4" and "intro.mp4" are two files, so look-ups compare names exactly.
inline char16_t Fold(QChar C) {
  // ASCII is handled without a Unicode look-up since most calls for file names end here: "A" (65)
  // becomes 65 + 32 = 97, "a".
  const char16_t u = C.unicode();
  if (u < 128) return (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
  return QChar::toCaseFolded(u);
}

// One unit in gives one unit out, so the key is as long as the name and can be filled in place
// without growing.
QString FoldedKey(const QString& Name) {
  QString key(Name.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < Name.size(); ++i) key[i] = QChar(Fold(Name[i]));
  return key;
}

// Folders are held with a closing slash so that a file name can be appended directly, and so that
// a prefix test for "/c/" does not also accept "/cd/x".
QString WithSlash(const QString& Folder) {
  return Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
}

// "/a/b.txt" gives "/a/". Without a slash lastIndexOf returns -1, the length becomes 0 and the
// result is empty.
QString FolderPartOf(const QString& Name) { return Name.left(Name.lastIndexOf(QLatin1Char('/')) + 1); }

bool FolderExists(const QString& Folder) { return !Folder.isEmpty() && QFileInfo(Folder).isDir(); }

// Two names of one folder (links, "..", doubled separators); an exact comparison otherwise,
// since names that differ in case are different folders here.
bool SameFolder(const QString& A, const QString& B) {
  // canonicalFilePath is empty for a path that does not exist, so as soon as one folder is missing
  // only the tidied texts are compared. cleanPath also drops the closing slash: "/a/b/" and "/a/b"
  // are equal.
  const QString ca = QFileInfo(A).canonicalFilePath();
  const QString cb = QFileInfo(B).canonicalFilePath();
  if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
  return QDir::cleanPath(A) == QDir::cleanPath(B);
}

// The nearest existing folder of a path, so a volume can be asked about a file not yet made.
QStorageInfo StorageOf(const QString& Path) {
  // The path is made absolute first so that the climb ends at the root, whose parent is itself.
  // With only /data present, "/data/new/x.mp4" is tried as given, then as /data/new, then as
  // /data, and the volume of /data is reported.
  QString probe = QFileInfo(Path).absoluteFilePath();
  while (!probe.isEmpty() && !QFileInfo::exists(probe)) {
    const QString parent = QFileInfo(probe).path();
    if (parent == probe) break;
    probe = parent;
  }
  return QStorageInfo(probe);
}

// The side file the document file writes before it replaces the list file.
QString SideFileOf(const QString& ListFile) { return ListFile + QStringLiteral("_Backup_Actual"); }

void RemoveFileIfNamed(const QString& File) {
  if (!File.isEmpty() && QFileInfo::exists(File)) QFile::remove(File);
}

}  // namespace

// The manager's constructor already asks for the hook to show its splash texts, so a hook set
// later misses those.
void SetCachedFileUIHook(ICachedFileUIHook* Hook) { g_UIHook.Set(Hook); }

// Infos is reset before anything is read, so a caller that gets false holds an empty record and
// not the values of an earlier file.
bool ReadByHandleFileInfos(const QString& FileName, TByHandleFileInformation& Infos) {
  Infos = {};
  TWin32FileAttributeData data;
  if (!GetFileInfos(FileName, data)) return false;
  Infos.dwFileAttributes = data.dwFileAttributes;
  Infos.ftCreationTime = data.ftCreationTime;
  Infos.ftLastAccessTime = data.ftLastAccessTime;
  Infos.ftLastWriteTime = data.ftLastWriteTime;
  Infos.nFileSizeHigh = data.nFileSizeHigh;
  Infos.nFileSizeLow = data.nFileSizeLow;
  return true;
}

// Clean makes a plain file name out of any text, such as a source address; otherwise a path is
// kept and only its file name is replaced. In both cases a text that is short enough comes back
// without a tag. Lower case is applied before hashing in the Clean branch, so spellings that
// differ only in case share one result.
QString ShortenFileNameWithHash(const QString& Name, int32_t MaxLength, bool Clean) {
  if (Clean) {
    QString s;
    s.reserve(Name.size());
    for (const QChar c : Name.toLower()) {
      const char16_t u = c.unicode();
      if (u < 32 || (u < 128 && QStringView(u"\"*/:<>?\\|").contains(c))) continue;
      s += c;
    }
    if (s.size() <= MaxLength) return s;
    // The tag covers the whole text, so two long names with the same beginning and the same end
    // still come out different.
    const QString tag = CrcTag(s);
    const qsizetype keep = std::max<qsizetype>(MaxLength - tag.size(), 10);
    return s.left(5) + tag + s.right(keep);
  }
  // The folder part stays in place here, and the tag is made from the file name alone, so the same
  // name in two folders gets the same tag.
  if (Name.size() <= MaxLength) return Name;
  return (FolderPartOf(Name) + CrcTag(ExtractFileNameEx(Name)) + ExtractFileExtEx(Name)).toLower();
}

// =============================================================================================
// TCachedFileInfos

TCachedFileInfos::TCachedFileInfos(const QString& aFileName, TCachedFileAccessManager* aParentManager)
    : FParentManager(aParentManager) {
  // Both times get one stamp; LoadFromSection later replaces them for an entry that comes from the
  // list file.
  FLastAccess = FLastUpdate = NowDateTimeValue();
  SetFileNameDerived(aFileName);
  // Creating an entry marks the list as changed, also while the list is being loaded. Load
  // therefore clears the mark at its end.
  if (FParentManager) FParentManager->NeedsToSave = true;
}

TCachedFileInfos::~TCachedFileInfos() = default;

// The manager keeps the address of this function in FElementsClass and makes its entries through
// it, so a manager can use another entry type by holding another function.
TCachedFileInfos* TCachedFileInfos::CreateInstance(const QString& aFileName, TCachedFileAccessManager* aParentManager) {
  return new TCachedFileInfos(aFileName, aParentManager);
}

// Settles FIsCachedFile, and with it whether DeleteFileInfos may delete the file from disk and
// whether a change of folder moves it. With the folder "/c/", "/c/a.jpg" is a cached file, while
// "/c/sub/a.jpg" and "/d/a.jpg" are ordinary ones.
void TCachedFileInfos::SetFileNameDerived(const QString& aFileName) {
  FFileName = aFileName;
  FFileNameWithoutPath = ExtractFileNameEx(aFileName);
  const QString folder = FParentManager ? FParentManager->FCacheLocation : QString();
  // Only a file directly in the folder: a name below a subfolder would lose its subfolder.
  FIsCachedFile = !folder.isEmpty() && aFileName.toLower().startsWith(folder.toLower()) &&
                  !aFileName.mid(folder.size()).contains(QLatin1Char('/'));
  // The prefix test ignores case, so the name is put together again with the folder's own
  // spelling. The result can differ from the name the entry is listed under, which
  // ListNamesFollowEntries evens out.
  if (FIsCachedFile) FFileName = folder + FFileNameWithoutPath;
}

// Each present value is handed in as the default, so a missing key leaves what the constructor
// set; only the source size falls back to -1.
void TCachedFileInfos::LoadFromSection(TSectionItemDatei& ListFile, const QString& Section) {
  // The key names are easy to mix up: "CachedFilename" holds the source the file was made from,
  // "File" holds the entry's own file. They are part of the stored format and must match
  // SaveToSection.
  SetSourceFileName(ListFile.ReadString(Section, QStringLiteral("CachedFilename"), FSourceFileName));
  // Goes through SetFileNameDerived so that FIsCachedFile is worked out against the present
  // folder; it is not stored in the list.
  SetFileNameDerived(ListFile.ReadString(Section, QStringLiteral("File"), FFileName));
  FNumAccess = int32_t(ListFile.ReadInteger(Section, QStringLiteral("NumAccess"), FNumAccess));
  FLastAccess = ListFile.ReadFloat(Section, QStringLiteral("LastAccess"), FLastAccess);
  FLastUpdate = ListFile.ReadFloat(Section, QStringLiteral("LastUpdate"), FLastUpdate);
  FDescription = ListFile.ReadString(Section, QStringLiteral("Descr"), FDescription);
  // -1 stands for "not measured yet" and makes SourceFile_Size() look at the disk on first use; 0
  // is a measured result.
  FSourceFileSize = ListFile.ReadInteger(Section, QStringLiteral("SizeCachedFile"), -1);
  // Releases before 490 stored 0 for "not read yet".
  if (FSourceFileSize <= 0 && PreviousSoftwareVersion() < 490) FSourceFileSize = -1;
  FFileInfos.ftCreationTime = ListFile.ReadTFileTime(Section, QStringLiteral("File_Create"), FFileInfos.ftCreationTime);
  FFileInfos.ftLastAccessTime =
      ListFile.ReadTFileTime(Section, QStringLiteral("File_Access"), FFileInfos.ftLastAccessTime);
  FFileInfos.ftLastWriteTime = ListFile.ReadTFileTime(Section, QStringLiteral("File_Write"), FFileInfos.ftLastWriteTime);
  FFileInfos.nFileSizeHigh =
      uint32_t(ListFile.ReadInteger(Section, QStringLiteral("File_SizeH"), FFileInfos.nFileSizeHigh));
  FFileInfos.nFileSizeLow = uint32_t(ListFile.ReadInteger(Section, QStringLiteral("File_SizeL"), FFileInfos.nFileSizeLow));
}

void TCachedFileInfos::SaveToSection(TSectionItemDatei& ListFile, const QString& Section) {
  ListFile.WriteString(Section, QStringLiteral("File"), FFileName);
  ListFile.WriteInteger(Section, QStringLiteral("NumAccess"), FNumAccess);
  ListFile.WriteFloat(Section, QStringLiteral("LastAccess"), FLastAccess);
  ListFile.WriteFloat(Section, QStringLiteral("LastUpdate"), FLastUpdate);
  ListFile.WriteString(Section, QStringLiteral("Descr"), FDescription);
  ListFile.WriteString(Section, QStringLiteral("CachedFilename"), FSourceFileName);
  // Calls the method and not the field: a size still at -1 is measured now, so the marker itself
  // does not reach the list, and saving may have to look at source files.
  ListFile.WriteInteger(Section, QStringLiteral("SizeCachedFile"), SourceFile_Size());
  // Each identity key is written in its own try block, so one that fails is logged and the
  // remaining keys are still written.
  const auto writeKey = [&](auto&& Write) {
    try {
      Write();
    } catch (const std::exception& e) {
      Log(QStringLiteral("WriteByHandleFileInfos(): ") + QString::fromUtf8(e.what()));
    }
  };
  writeKey([&] { ListFile.WriteTFileTime(Section, QStringLiteral("File_Create"), FFileInfos.ftCreationTime); });
  writeKey([&] { ListFile.WriteTFileTime(Section, QStringLiteral("File_Access"), FFileInfos.ftLastAccessTime); });
  writeKey([&] { ListFile.WriteTFileTime(Section, QStringLiteral("File_Write"), FFileInfos.ftLastWriteTime); });
  writeKey([&] { ListFile.WriteInteger(Section, QStringLiteral("File_SizeH"), FFileInfos.nFileSizeHigh); });
  writeKey([&] { ListFile.WriteInteger(Section, QStringLiteral("File_SizeL"), FFileInfos.nFileSizeLow); });
}

void TCachedFileInfos::SetSourceFileName(const QString& Value) { FSourceFileName = Value; }

// FNumAccess decides in ManageCacheSize between files with equal access times. That order uses the
// access time of the file system, not FLastAccess.
void TCachedFileInfos::RegisterFileAccess() {
  ++FNumAccess;
  FLastAccess = NowDateTimeValue();
  if (FParentManager) FParentManager->NeedsToSave = true;
}

// True means the stored identity was written anew. False covers two cases: the file cannot be
// read, where the old identity stays, or nothing differs and no Refresh was asked for.
bool TCachedFileInfos::Update(bool Refresh) {
  TByHandleFileInformation read;
  if (!ReadByHandleFileInfos(FFileName, read)) {
    FSourceFileAvailable = false;
    FSourceFileSize = 0;
    return false;
  }
  // Has to be compared before FFileInfos is overwritten below. If the file vanishes after the read
  // above, the comparison reports "up to date" and the entry counts as unchanged.
  const bool differs = !AreInfos_UpToDate(read, false);
  if (!Refresh && !differs) return false;
  // FLastUpdate moves only when the identity really differs; a plain Refresh rewrites equal values
  // and leaves both the date and the save mark alone.
  if (differs) {
    FLastUpdate = NowDateTimeValue();
    // The list on disk holds the old identity until it is written again.
    if (FParentManager) FParentManager->NeedsToSave = true;
  }
  FFileInfos = read;
  FSourceFileAvailable = true;
  // Back to "not measured", so the next SourceFile_Size() reads the source again.
  FSourceFileSize = -1;
  return true;
}

// A missing file counts as up to date unless ForceCompare is set, so an absent drive does not make
// its entries look changed. As a side effect FSourceFileAvailable is refreshed, and it speaks of
// FFileName, not of the source file.
bool TCachedFileInfos::AreInfos_UpToDate(const TByHandleFileInformation& GivenFileInfos, bool ForceCompare) {
  FSourceFileAvailable = FileExistsEx(FFileName);
  if (!FSourceFileAvailable && !ForceCompare) return true;
  return SameByHandleInfosAs(GivenFileInfos);
}

// The access time is left out on purpose of identity: merely reading a file can change it without
// changing the content. Times are compared exactly here, unlike in Infos_UpToDate.
bool TCachedFileInfos::SameByHandleInfosAs(const TByHandleFileInformation& ByHandleFileInfos) const {
  return FFileInfos.nFileSizeHigh == ByHandleFileInfos.nFileSizeHigh &&
         FFileInfos.nFileSizeLow == ByHandleFileInfos.nFileSizeLow &&
         FFileInfos.ftLastWriteTime == ByHandleFileInfos.ftLastWriteTime &&
         FFileInfos.ftCreationTime == ByHandleFileInfos.ftCreationTime;
}

// Compares the disk with the stored identity without changing that identity, so a result of false
// stays until Update is called. Missing or unreadable files count as up to date.
bool TCachedFileInfos::Infos_UpToDate() {
  FSourceFileAvailable = FileExistsEx(FFileName);
  if (!FSourceFileAvailable) return true;
  TByHandleFileInformation read;
  if (!ReadByHandleFileInfos(FFileName, read)) return true;  // vanished since the test above
  return read.nFileSizeHigh == FFileInfos.nFileSizeHigh && read.nFileSizeLow == FFileInfos.nFileSizeLow &&
         CompareFileTimeTolerant(read.ftCreationTime, FFileInfos.ftCreationTime) == 0 &&
         CompareFileTimeTolerant(read.ftLastWriteTime, FFileInfos.ftLastWriteTime) == 0;
}

bool TCachedFileInfos::File_Exists() const { return FileExistsEx(FFileName); }

bool TCachedFileInfos::SourceFile_Exists() const { return FileExistsEx(FSourceFileName); }

// The size from the stored identity, not a fresh look at the disk. The high half is widened before
// the shift, since shifting a 32-bit value by 32 is undefined; high 1 and low 0 give 4294967296.
int64_t TCachedFileInfos::File_Size() const {
  return int64_t((uint64_t(FFileInfos.nFileSizeHigh) << 32) | FFileInfos.nFileSizeLow);
}

// Measured once and then kept. A missing or unnamed source gives 0, which stays until an Update
// that rewrites the identity sets the size back to -1.
int64_t TCachedFileInfos::SourceFile_Size() {
  if (FSourceFileSize < 0) {
    const QFileInfo fi(FSourceFileName);
    FSourceFileSize = (!FSourceFileName.isEmpty() && fi.isFile()) ? fi.size() : 0;
    if (FParentManager) FParentManager->NeedsToSave = true;
  }
  return FSourceFileSize;
}

// Created on first use and owned by the entry, so callers must not free it. After an exception the
// pointer is empty again, null is returned and the next call makes a new attempt.
TNamespace* TCachedFileInfos::Namespace() {
  if (!FNamespace) {
    try {
      FNamespace = TNamespace::CreateFromFileName(FFileName);
    } catch (const std::exception& e) {
      Log(QStringLiteral("TCachedFileInfos.Namespace(") + FFileName + QStringLiteral(") exception: ") +
          QString::fromUtf8(e.what()));
      FNamespace.reset();
    }
  }
  return FNamespace.get();
}

QString TCachedFileInfos::DriveName() const {
  return FParentManager ? FParentManager->GetDriveName(FFileName) : QString();
}

// A time that cannot be converted gives an empty text, not an error.
QString TCachedFileInfos::FileTimeToString(TFileTime fTime) {
  QDateTime utc;
  if (!FileTimeToDateTimeUTC(fTime, utc)) return QString();
  return DateTimeToStrProgram(utc);
}

// Size, creation time and write time, separated by single blanks. GetFileIdentificationString
// hands this out as a file's identity, so a change of order or format makes earlier texts stop
// matching.
QString TCachedFileInfos::InfoStr_File_Size_Age_LastModified() const {
  return QString::number(File_Size()) + QLatin1Char(' ') + FileTimeToString(FFileInfos.ftCreationTime) +
         QLatin1Char(' ') + FileTimeToString(FFileInfos.ftLastWriteTime);
}

// =============================================================================================
// TCachedFileAccessManager: creation, list and look-ups

TCachedFileAccessManager::TCachedFileAccessManager(const QString& aName, const QString& aCacheFilePrefix)
    : FName(aName), FElementsClass(&TCachedFileInfos::CreateInstance), FCacheFilePrefix(aCacheFilePrefix) {
  ICachedFileUIHook* ui = g_UIHook.Installed();
  if (ui) ui->SplashHint(QStringLiteral("Creating ") + aName + QStringLiteral("..."));
  FFileListDatei.SetBuffered(true);
  FFileListDatei.ShowProgressBar_Mode = false;
  QString folder;
  // The registry is asked first and the program settings only when it has no value; Save writes
  // both so that they agree.
  TGlobalRegistryManager* registry = GetGlobalRegistryManager();
  if (!registry || !registry->ReadValueFromCaldrix2Key(FName, kCacheLocationKey, folder))
    folder = GlobalSettings_ReadString(FName, kCacheLocationKey, QString());
  // Nothing is moved here: there is no old folder yet, so this only chooses and creates one. An
  // empty value selects the default folder below CacheFolder. The entries themselves come with a
  // separate call of Load.
  SetCacheLocation(folder);
  FFileListDatei.SetDateiName(CacheListFileName());
  NeedsToSave = false;
  if (ui) ui->SplashHint(QStringLiteral("Creating ") + aName + QStringLiteral(" OK"));
}

TCachedFileAccessManager::~TCachedFileAccessManager() {
  // A list left half-read by a start that did not end is not written back; at the program's end
  // the list is saved here, no shutdown step saves it.
  if (!ProgramNotRunning.load() || ProgramClosing.load()) {
    try {
      Save();
    } catch (const std::exception& e) {
      Log(QStringLiteral("ORV ") + FName + QStringLiteral(" exception: ") + QString::fromUtf8(e.what()));
    }
  }
  // Taken after Save, which locks for itself. Freeing the entries makes every pointer handed out
  // by the look-ups invalid.
  std::scoped_lock lock(Access_CS);
  FFileListDatei.ResetMode();
  FreeAllEntries();
}

// The list lies inside the cache folder, for example "/c/" + "CachedFiles" + ".ini". Whoever
// changes FCacheLocation must therefore also give FFileListDatei the new name.
QString TCachedFileAccessManager::CacheListFileName() const {
  return FCacheLocation.isEmpty() ? QString() : FCacheLocation + FName + QStringLiteral(".ini");
}

// ---- name index ----

namespace {
// Xor and multiply for each UTF-16 unit, in the manner of FNV-1a; overflow simply wraps. The last
// shift mixes high bits into the low ones, because the index uses only the low bits to choose a
// slot.
size_t NameHash(const QString& Name) {
  size_t h = 1469598103934665603ull;
  for (const QChar c : Name) h = (h ^ c.unicode()) * 1099511628211ull;
  return h ^ (h >> 29);
}
}  // namespace

// Leaves a table without slots. Find and Erase test for that, and the next Insert grows it again.
void TCachedFileAccessManager::TNameIndex::Clear() {
  FSlots.clear();
  FUsed = 0;
}

// Starts at 1024 slots and doubles, so the size stays a power of two and "hash & mask" works as a
// remainder. The new table is at most a quarter full afterwards from a doubling, so the Insert
// calls in here do not grow it again.
void TCachedFileAccessManager::TNameIndex::Grow() {
  std::vector<TSlot> old;
  old.swap(FSlots);
  FSlots.resize(std::max<size_t>(1024, old.size() * 2));
  FUsed = 0;
  for (TSlot& slot : old)
    if (slot.Infos) Insert(slot.Name, slot.Infos);
}

// Open addressing: from its home slot a name moves on to the next free one. The index does not own
// the entries and keeps its own copy of each name.
void TCachedFileAccessManager::TNameIndex::Insert(const QString& Name, TCachedFileInfos* Infos) {
  // Keeps the table at most half full: with 1024 slots the 512th name still fits (512 * 2 = 1024),
  // the 513th makes it grow to 2048. The endless probe loops rely on this, as an empty slot is
  // what ends them.
  if ((FUsed + 1) * 2 > FSlots.size()) Grow();
  const size_t hash = NameHash(Name);
  const size_t mask = FSlots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    TSlot& slot = FSlots[i];
    if (!slot.Infos) {
      slot = {hash, Infos, Name};
      ++FUsed;
      return;
    }
    // The first entry of a name stays; a second one is ignored without a sign to the caller.
    if (slot.Hash == hash && slot.Name == Name) return;
  }
}

// The first empty slot proves that the name is absent. That only holds while runs have no gaps,
// which is why Erase closes them. The hashes are compared first to spare most text comparisons.
TCachedFileInfos* TCachedFileAccessManager::TNameIndex::Find(const QString& Name) const {
  if (FSlots.empty()) return nullptr;
  const size_t hash = NameHash(Name);
  const size_t mask = FSlots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const TSlot& slot = FSlots[i];
    if (!slot.Infos) return nullptr;
    if (slot.Hash == hash && slot.Name == Name) return slot.Infos;
  }
}

// The entry is recognised by its pointer; Name only supplies the starting slot. It must be the
// name used at Insert, since a newer name starts elsewhere and may end at an empty slot without
// finding anything.
void TCachedFileAccessManager::TNameIndex::Erase(const QString& Name, const TCachedFileInfos* Infos) {
  if (FSlots.empty()) return;
  const size_t hash = NameHash(Name);
  const size_t mask = FSlots.size() - 1;
  size_t i = hash & mask;
  for (;; i = (i + 1) & mask) {
    if (!FSlots[i].Infos) return;
    if (FSlots[i].Infos == Infos) break;
  }
  // Backward shift: later slots of the probe run move up, so no search stops short.
  FSlots[i] = {};
  --FUsed;
  for (size_t j = (i + 1) & mask; FSlots[j].Infos; j = (j + 1) & mask) {
    const size_t home = FSlots[j].Hash & mask;
    // True when the entry at j has its home after the hole i and so is still reachable. With i = 2
    // and j = 3, home 3 stays and home 2 moves into the hole. The second form covers a run that
    // wraps: with i = 7 and j = 0, home 0 stays and home 6 moves to slot 7.
    const bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (between) continue;
    FSlots[i] = std::move(FSlots[j]);
    FSlots[j] = {};
    i = j;
  }
}

// List, index and the remembered last entry all point to the same objects, so they are emptied
// together; one left behind would point to freed memory.
void TCachedFileAccessManager::FreeAllEntries() {
  for (TListItem& item : FCachedFileList) FreeAndNilLogged(item.Infos);
  FCachedFileList.clear();
  FIndexByName.Clear();
  FActualCachedFileInfos = nullptr;
  NeedsUpdateCacheFileListIndexes = true;
}

namespace {
// The list's order: folded names, names that differ only in case by their exact spelling.
bool ListLess(const QString& KeyA, const QString& NameA, const QString& KeyB, const QString& NameB) {
  // The exact spelling as second key makes the order complete: "Intro.mp4" stands before
  // "intro.mp4" because "I" (73) is below "i" (105). Equal names are thus neighbours, which
  // SortList needs to find duplicates.
  if (KeyA != KeyB) return KeyA < KeyB;
  return NameA < NameB;
}
}  // namespace

// Returns the place where the name is or would be inserted, possibly the end of the list. Callers
// have to check the range and what stands there, and the list must be sorted.
qsizetype TCachedFileAccessManager::FindListPosition(const QString& Key, const QString& Name) const {
  const auto it = std::lower_bound(FCachedFileList.begin(), FCachedFileList.end(), Key,
                                   [&Name](const TListItem& item, const QString& k) {
                                     return ListLess(item.Key, item.Name, k, Name);
                                   });
  return it - FCachedFileList.begin();
}

// Sorted inserts at the right place and returns null if the name is already listed. Without it the
// entry is appended unchecked, which is quicker for many entries but leaves the list unusable for
// binary search until SortList has run.
TCachedFileInfos* TCachedFileAccessManager::AddEntry(const QString& aFileName, bool Sorted) {
  TListItem item{aFileName, FoldedKey(aFileName), nullptr};
  qsizetype pos = qsizetype(FCachedFileList.size());
  if (Sorted) {
    pos = FindListPosition(item.Key, item.Name);
    if (pos < qsizetype(FCachedFileList.size()) && FCachedFileList[pos].Name == item.Name) return nullptr;
  }
  item.Infos = FElementsClass(aFileName, this);
  // Only correct for the moment: entries behind the insertion point keep their old numbers, hence
  // the flag set below.
  item.Infos->FIndex = int32_t(pos);
  // Kept separately because item is moved into the list before the return.
  TCachedFileInfos* infos = item.Infos;
  FIndexByName.Insert(aFileName, infos);
  FCachedFileList.insert(FCachedFileList.begin() + pos, std::move(item));
  NeedsUpdateCacheFileListIndexes = true;
  return infos;
}

// The sort is stable, so of two equal names the one read first survives. Entries of the later ones
// are freed here, so no pointer to them may be held across this call.
void TCachedFileAccessManager::SortList() {
  std::stable_sort(FCachedFileList.begin(), FCachedFileList.end(),
                   [](const TListItem& a, const TListItem& b) { return ListLess(a.Key, a.Name, b.Key, b.Name); });
  // Duplicates are ignored, as in the sorted list: the first of equal names stays.
  auto out = FCachedFileList.begin();
  // "out" is the end of the part that is kept. For a, a, b the first a stays, the second is freed
  // and b moves into its place; the rest is cut off after the loop.
  for (auto it = FCachedFileList.begin(); it != FCachedFileList.end(); ++it) {
    if (out != FCachedFileList.begin() && (out - 1)->Name == it->Name) {
      if (FActualCachedFileInfos == it->Infos) FActualCachedFileInfos = nullptr;
      FreeAndNilLogged(it->Infos);
      continue;
    }
    if (out != it) *out = std::move(*it);
    ++out;
  }
  FCachedFileList.erase(out, FCachedFileList.end());
  // Built anew, since it may still hold older names and entries that were just freed.
  FIndexByName.Clear();
  for (const TListItem& item : FCachedFileList) FIndexByName.Insert(item.Name, item.Infos);
  NeedsUpdateCacheFileListIndexes = true;
}

// Only renews names and keys. When it returns true the order and the index no longer fit, and
// SortList has to follow before the next look-up.
bool TCachedFileAccessManager::ListNamesFollowEntries() {
  // An entry renamed by a move or by following the folder must be found under its new name.
  bool changed = false;
  for (TListItem& item : FCachedFileList)
    if (item.Name != item.Infos->FFileName) {
      item.Name = item.Infos->FFileName;
      item.Key = FoldedKey(item.Name);
      changed = true;
    }
  return changed;
}

// Numbers are renewed only on demand, so many insertions and deletions cost one pass and not one
// each.
void TCachedFileAccessManager::RenumberIndexes() {
  if (!NeedsUpdateCacheFileListIndexes) return;
  for (size_t i = 0; i < FCachedFileList.size(); ++i) FCachedFileList[i].Infos->FIndex = int32_t(i);
  NeedsUpdateCacheFileListIndexes = false;
}

// Looks at the last entry used, then in the index, and otherwise creates an entry. The result
// belongs to the manager and is valid until the entry is deleted. ForceUseable skips the
// IsUsableFile test. Null means an empty or refused name, or an exception, which is logged.
TCachedFileInfos* TCachedFileAccessManager::GetFileInfos(const QString& aFileName, bool ForceUseable) {
  if (aFileName.isEmpty()) return nullptr;
  std::scoped_lock lock(Access_CS);
  // Repeated questions about one file end here without hashing. The stored identity is returned as
  // it is; a listed file is not read again.
  if (FActualCachedFileInfos && FActualCachedFileInfos->FFileName == aFileName)
    return FActualCachedFileInfos;
  try {
    if (TCachedFileInfos* listed = FIndexByName.Find(aFileName)) {
      FActualCachedFileInfos = listed;
      return listed;
    }
    if (!ForceUseable && !IsUsableFile(aFileName)) return nullptr;
    TCachedFileInfos* infos = AddEntry(aFileName, true);
    if (!infos) return nullptr;
    FActualCachedFileInfos = infos;
    // Reads the identity of the new entry. If the file does not exist the entry remains all the
    // same, with an empty identity.
    infos->Update(false);
    return infos;
  } catch (const std::exception& e) {
    Log(QStringLiteral("TCachedFileAccessManager.GetFileInfos(") + aFileName + QStringLiteral(") exception: ") +
        QString::fromUtf8(e.what()));
    return nullptr;
  }
}

// Index is a position in the sorted list and shifts with each insertion or deletion, so it should
// not be kept between calls.
TCachedFileInfos* TCachedFileAccessManager::GetFileInfos_ByIndex(int32_t Index) {
  std::scoped_lock lock(Access_CS);
  if (Index < 0 || Index >= int32_t(FCachedFileList.size())) return nullptr;
  return FCachedFileList[size_t(Index)].Infos;
}

int32_t TCachedFileAccessManager::FileInfosCount() {
  std::scoped_lock lock(Access_CS);
  return int32_t(FCachedFileList.size());
}

void TCachedFileAccessManager::RegisterFileAccess(const QString& aCachedFileName,
                                                  const QString& NewSourceFileOrDescription,
                                                  const QString& NewDescription) {
  std::scoped_lock lock(Access_CS);
  // Creates the entry if the file is not listed yet, so registering an access is also the way to
  // add a file.
  TCachedFileInfos* infos = GetFileInfos(aCachedFileName, false);
  if (!infos) return;
  infos->RegisterFileAccess();
  if (!NewDescription.isEmpty()) infos->SetDescription(NewDescription);
  // A source name makes the entry count as derived: from now on its bytes go into
  // CachedBytes_Total and ManageCacheSize may remove it. Empty arguments leave the stored texts as
  // they are.
  if (!NewSourceFileOrDescription.isEmpty()) infos->SetSourceFileName(NewSourceFileOrDescription);
}

// Removes an entry and, if it is a cached file, the file on disk. On success the caller's pointer
// is set to null; an entry that is not in the list is left alone together with its pointer. aIndex
// is only a hint and may be -1.
void TCachedFileAccessManager::DeleteFileInfos(TCachedFileInfos*& CachedFileInfos, int32_t aIndex) {
  TCachedFileInfos* infos = CachedFileInfos;
  if (!infos) return;
  // The list changes here; other threads look up under the same lock.
  std::scoped_lock lock(Access_CS);
  // A copy, because the message after an exception may need the name when the entry itself is
  // already gone.
  const QString name = infos->FFileName;
  try {
    qsizetype pos = -1;
    // The hint is checked against the pointer, since numbers go stale: once entry 3 is deleted,
    // the former entry 5 stands at 4 and is found by the binary search instead.
    if (aIndex >= 0 && aIndex < int32_t(FCachedFileList.size()) && FCachedFileList[size_t(aIndex)].Infos == infos) {
      pos = aIndex;
    } else {
      const qsizetype at = FindListPosition(FoldedKey(name), name);
      if (at < qsizetype(FCachedFileList.size()) && FCachedFileList[at].Infos == infos) pos = at;
    }
    if (pos < 0) {
      // Listed under an older name (moved, or following the folder).
      for (size_t i = 0; i < FCachedFileList.size() && pos < 0; ++i)
        if (FCachedFileList[i].Infos == infos) pos = qsizetype(i);
    }
    if (pos < 0) return;
    // Ordinary files lose only their record. A cached file that cannot be deleted is logged, and
    // its entry goes nevertheless.
    if (infos->FIsCachedFile && QFileInfo::exists(name) && !QFile::remove(name))
      Log(QStringLiteral("TCachedFileAccessManager.DeleteFileInfos(") + name + QStringLiteral("): file not deleted"));
    if (FActualCachedFileInfos == infos) FActualCachedFileInfos = nullptr;
    // Uses the name in the list, not the entry's own, because the index was built with the former.
    FIndexByName.Erase(FCachedFileList[size_t(pos)].Name, infos);
    FCachedFileList.erase(FCachedFileList.begin() + pos);
    NeedsUpdateCacheFileListIndexes = true;
    NeedsToSave = true;
    CachedFileInfos = nullptr;
    FreeAndNilLogged(infos);
  } catch (const std::exception& e) {
    Log(QStringLiteral("TCachedFileAccessManager.DeleteFileInfos(") + name + QStringLiteral(") exception: ") +
        QString::fromUtf8(e.what()));
  }
}

// Returns a copy, so the caller may keep it after the entry is gone. An empty name gives an empty
// record.
TByHandleFileInformation TCachedFileAccessManager::GetByHandleFileInfos(const QString& aFileName) {
  if (aFileName.isEmpty()) return {};
  std::scoped_lock lock(Access_CS);
  TCachedFileInfos* infos = GetFileInfos(aFileName, true);
  return infos ? infos->FFileInfos : TByHandleFileInformation{};
}

// aFileInfos goes in as the identity the caller remembers. False leaves it alone; true means the
// file has changed since and the record now holds the new identity. Unlike GetByHandleFileInfos
// this reads the disk for listed files too.
bool TCachedFileAccessManager::UpdateByHandleFileInfos(const QString& aFileName, TByHandleFileInformation& aFileInfos) {
  TCachedFileInfos* infos = GetFileInfos(aFileName, true);
  if (!infos) return false;
  infos->Update(false);
  if (infos->SameByHandleInfosAs(aFileInfos)) return false;
  aFileInfos = infos->FFileInfos;
  return true;
}

QString TCachedFileAccessManager::CreateUniqueCachedFileID(const QString& aSource) {
  std::scoped_lock lock(Access_CS);
  return ShortenFileNameWithHash(aSource, 50, true);
}

bool TCachedFileAccessManager::IsUsableFile(const QString& /*FileName*/) { return true; }

void TCachedFileAccessManager::SetMaxMBytesToStore(int64_t Value) {
  std::scoped_lock lock(Access_CS);
  // Only a real change marks the list, so setting the same limit again does not cause a write.
  if (Value == FMaxMBytesToStore) return;
  FMaxMBytesToStore = Value;
  NeedsToSave = true;
}

void TCachedFileAccessManager::SetMinMBytesToKeepFree(int64_t Value) {
  std::scoped_lock lock(Access_CS);
  if (Value == FMinMBytesToKeepFree) return;
  FMinMBytesToKeepFree = Value;
  NeedsToSave = true;
}

// =============================================================================================
// Loading and saving the list

void TCachedFileAccessManager::ReadLimits() {
  // The setters mark the list as changed when the stored limits differ from the present ones, so
  // Load resets NeedsToSave after this call. A missing key keeps the present limit.
  SetMaxMBytesToStore(FFileListDatei.ReadInteger(kGlobalSection, QStringLiteral("MaxMBytesToStore"), FMaxMBytesToStore));
  SetMinMBytesToKeepFree(
      FFileListDatei.ReadInteger(kGlobalSection, QStringLiteral("MinMBytesToKeepFree"), FMinMBytesToKeepFree));
}

void TCachedFileAccessManager::WriteLimits() {
  FFileListDatei.WriteInteger(kGlobalSection, QStringLiteral("MaxMBytesToStore"), FMaxMBytesToStore);
  FFileListDatei.WriteInteger(kGlobalSection, QStringLiteral("MinMBytesToKeepFree"), FMinMBytesToKeepFree);
}

bool TCachedFileAccessManager::Load() {
  std::scoped_lock lock(Access_CS);
  // A filled list is not read again; whoever wants another list must call FreeAllEntries first, as
  // the change of folder does.
  if (!FCachedFileList.empty()) return true;
  Log(FName + QStringLiteral(" loading cache..."));
  int32_t n = 0;
  try {
    const QString listFile = CacheListFileName();
    FFileListDatei.ResetMode();
    FFileListDatei.SetDateiName(listFile);
    const bool readable = FFileListDatei.PrepareReading();
    // Without a list file this gives 0, so a new cache and one that is too old take the same
    // branch; "readable" only selects the message.
    const int64_t version = FFileListDatei.ReadInteger(kGlobalSection, QStringLiteral("Version"), 0);
    if (version < Version()) {
      if (!readable)
        Log(QStringLiteral("ORV ") + FName + QStringLiteral(": no cache list [") + listFile +
            QStringLiteral("] -> new cache"));
      else
        Log(QStringLiteral("ORV ") + FName + QStringLiteral(": cache list [") + listFile + QStringLiteral("] version ") +
            QString::number(version) + QStringLiteral(" is older than ") + QString::number(Version()) +
            QStringLiteral(" -> cache cleared"));
      FFileListDatei.ResetMode();
      ClearCache();
      ReadLimits();
      // Forces Save to write at once, so the present version is on disk and the next start does
      // not clear the cache again.
      NeedsToSave = true;
      Save();
      // Save ends with ResetMode, so the file has to be opened for reading again for the loop
      // below.
      FFileListDatei.PrepareReading();
    } else {
      if (version > Version())
        Log(QStringLiteral("ORV ") + FName + QStringLiteral(": cache list version ") + QString::number(version) +
            QStringLiteral(" is newer than ") + QString::number(Version()) + QStringLiteral(", read as far as known"));
      ReadLimits();
      NeedsToSave = false;
    }
    const int64_t count = FFileListDatei.ReadInteger(kGlobalSection, QStringLiteral("NumberOfEntrys"),
                                                     int64_t(FCachedFileList.capacity()));
    // The number serves only to reserve memory. The upper bound keeps a damaged value from asking
    // for a huge block; the loop itself ends at the first missing section.
    if (count > int64_t(FCachedFileList.capacity()) && count < 100000000) FCachedFileList.reserve(size_t(count));
    int32_t dropped = 0;
    // Sections run F0, F1, F2 and so on. A dropped entry only skips its number, while a gap in the
    // numbering ends the reading.
    for (;; ++n) {
      if (n % 100 == 0)
        LogEntry(QStringLiteral("ORV ") + FName + QStringLiteral(": loading cache-list [") + QString::number(n) +
                     QLatin1Char(']'),
                 true, true, kTag);
      const QString section = QStringLiteral("F") + QString::number(n);
      if (!FFileListDatei.FindSection(section, 100, TSectionItemDatei::NoLimit)) break;
      const QString file = FFileListDatei.ReadString(section, QStringLiteral("File"), QString());
      if (file.isEmpty() || !FileExistsEx(file)) {
        ++dropped;
        continue;
      }
      // Appended unsorted, then sorted once after the loop, which avoids moving the tail of the
      // list for each entry.
      if (TCachedFileInfos* infos = AddEntry(file, false)) infos->LoadFromSection(FFileListDatei, section);
    }
    // LoadFromSection may have changed a name to the folder's spelling, so names come first and
    // the sort after them.
    ListNamesFollowEntries();
    SortList();
    FFileListDatei.ResetMode();
    // Creating the entries has set the mark although nothing differs from the user's point of
    // view; dropped entries leave the list file with the next real change.
    NeedsToSave = false;
    if (dropped > 0)
      Log(QStringLiteral("ORV ") + FName + QStringLiteral(": ") + QString::number(dropped) +
          QStringLiteral(" entries dropped (file missing or unnamed)"));
    Log(QStringLiteral("ORV ") + FName + QStringLiteral(": loading cache-list complete (") + QString::number(n) +
        QStringLiteral(" items)"));
    return true;
  } catch (const std::exception& e) {
    FFileListDatei.ResetMode();
    // What was read before the exception is kept. It was appended unsorted, so it must be sorted
    // before look-ups can use it.
    SortList();
    Log(QStringLiteral("ORV ") + FName + QStringLiteral(" exception: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

void TCachedFileAccessManager::Save() {
  std::scoped_lock lock(Access_CS);
  GlobalSettings_WriteString(FName, kCacheLocationKey, FCacheLocation);
  if (TGlobalRegistryManager* registry = GetGlobalRegistryManager())
    registry->WriteValueToCaldrix2Key(FName, kCacheLocationKey, FCacheLocation);
  FFileListDatei.ResetMode();
  FFileListDatei.SetDateiName(CacheListFileName());
  // Comes before the test of NeedsToSave, because deleting entries or raising the limit sets it.
  ManageCacheSize();
  // Even an unchanged list is written if the one on disk is missing or has an older version.
  if (!NeedsToSave) {
    FFileListDatei.PrepareReading();
    const int64_t version = FFileListDatei.ReadInteger(kGlobalSection, QStringLiteral("Version"), 0);
    FFileListDatei.ResetMode();
    if (version < Version()) NeedsToSave = true;
  }
  if (!NeedsToSave) return;
  // Cleared before the writing starts and set again when the file cannot be opened, so a later
  // Save tries once more.
  NeedsToSave = false;
  CacheLocation();  // re-creates a vanished folder
  if (!FFileListDatei.PrepareWriting()) {
    Log(QStringLiteral("ORV ") + FName + QStringLiteral(": cache list cannot be written [") + CacheListFileName() +
        QLatin1Char(']'));
    NeedsToSave = true;
    return;
  }
  FFileListDatei.WriteInteger(kGlobalSection, QStringLiteral("Version"), Version());
  WriteLimits();
  // The sections below are numbered by list position without gaps, as Load expects.
  FFileListDatei.WriteInteger(kGlobalSection, QStringLiteral("NumberOfEntrys"), int64_t(FCachedFileList.size()));
  for (size_t i = 0; i < FCachedFileList.size(); ++i)
    FCachedFileList[i].Infos->SaveToSection(FFileListDatei, QStringLiteral("F") + QString::number(i));
  FFileListDatei.ResetMode();
}

void TCachedFileAccessManager::ClearCache() {
  std::scoped_lock lock(Access_CS);
  FFileListDatei.ResetMode();
  const QString listFile = CacheListFileName();
  if (!listFile.isEmpty() && QFileInfo::exists(listFile) && !QFile::remove(listFile))
    Log(QStringLiteral("ORV ") + FName + QStringLiteral(": cache list cannot be deleted [") + listFile + QLatin1Char(']'));
  // Files are found by their prefix, so leftovers that no entry names go too, while foreign files
  // stay. An empty prefix would match every name, so in that case no file is deleted.
  if (FolderExists(FCacheLocation) && !FCacheFilePrefix.isEmpty()) {
    TFindFile finder;
    finder.SetDirectory(FCacheLocation);
    finder.SetFilter(QStringLiteral("*"));
    finder.Execute();
    for (const QString& file : finder.Files())
      if (ExtractFileNameEx(file).startsWith(FCacheFilePrefix, Qt::CaseInsensitive)) QFile::remove(file);
  }
  FreeAllEntries();
}

// =============================================================================================
// Refreshing, size management, drives

void TCachedFileAccessManager::Update(bool Refresh) {
  // Logging below may process messages, and one of these could ask for an update again; the flag
  // turns the inner call away. It is cleared after the catch so that an exception does not block
  // later updates.
  if (Update_Rekursion) return;
  Update_Rekursion = true;
  try {
    TSystemBusyScope busy;
    // Access_CS is not held over the whole run, so the list may shrink meanwhile; the null test in
    // the loop covers positions that no longer exist.
    const int32_t count = FileInfosCount();
    for (int32_t i = 0; i < count; ++i) {
      LogEntry(QStringLiteral("Updating cache (") + QString::number(i + 1) + QStringLiteral(" of ") +
                   QString::number(count) + QLatin1Char(')'),
               true, true, kTag);
      if (TCachedFileInfos* infos = GetFileInfos_ByIndex(i)) infos->Update(Refresh);
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("TCachedFileAccessManager.Update exception: ") + QString::fromUtf8(e.what()));
  }
  Update_Rekursion = false;
}

int32_t TCachedFileAccessManager::Ask(const QString& Text, const QString& Caption, int32_t Flags) {
  if (ICachedFileUIHook* ui = g_UIHook.Installed()) return ui->MessageBox(Text, Caption, Flags, kCacheQuestionTimeOutMSec);
  // The low four bits of the flags hold the kind of buttons. Without a hook MB_YESNO gives IDYES,
  // MB_YESNO with MB_DEFBUTTON2 gives IDNO, and MB_OK gives IDOK. Callers choose the default
  // button with this in mind: unattended, old cache data is kept and a failing move is aborted.
  const bool yesNo = (Flags & 0x0F) == MB_YESNO;
  const int32_t answer = !yesNo ? IDOK : ((Flags & MB_DEFBUTTON2) ? IDNO : IDYES);
  Log(QStringLiteral("Messagebox [") + Caption + QStringLiteral(" - ") + Text + QStringLiteral("] -> default ") +
      QString::number(answer));
  return answer;
}

int64_t TCachedFileAccessManager::CachedBytes_Total() {
  std::scoped_lock lock(Access_CS);
  int64_t total = 0;
  // Entries without a source name are records of ordinary files and take no room in the cache.
  for (const TListItem& item : FCachedFileList)
    if (!item.Infos->FSourceFileName.isEmpty()) total += StoredBytes(*item.Infos);
  return total;
}

// False means "unknown", which is different from 0 bytes free; FreeBytes_Location shows both as 0,
// ManageCacheSize needs the difference.
bool TCachedFileAccessManager::QueryFreeBytes(int64_t& Free) const {
  if (FCacheLocation.isEmpty()) return false;
  const QStorageInfo storage = StorageOf(FCacheLocation);
  if (!storage.isValid() || !storage.isReady()) return false;
  Free = storage.bytesAvailable();
  return Free >= 0;
}

int64_t TCachedFileAccessManager::FreeBytes_Location() {
  std::scoped_lock lock(Access_CS);
  int64_t free = 0;
  return QueryFreeBytes(free) ? free : 0;
}

QString TCachedFileAccessManager::FreeSpace_LocationInfo() { return BytesToInfoStr(FreeBytes_Location()); }

QString TCachedFileAccessManager::BytesToInfoStr(int64_t c64) {
  static const char* const kUnits[] = {" bytes", " KB", " MB", " GB", " TB"};
  int divisions = 0;
  // Divides until at most five digits are left: 99999 stays "99999 bytes", 150000 becomes "146
  // KB". Fractions are cut off, and TB is the last unit however large the number.
  while (c64 > 99999 && divisions < 4) {
    c64 /= 1024;
    ++divisions;
  }
  return QString::number(c64) + QLatin1String(kUnits[divisions]);
}

QString TCachedFileAccessManager::FreeSpace_AllDrivesInfo() {
  std::scoped_lock lock(Access_CS);
  const QString cacheRoot = FCacheLocation.isEmpty() ? QString() : StorageOf(FCacheLocation).rootPath();
  QString text;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    // The test for a size above 0 also protects the division below. Volumes without free bytes are
    // left out of the text.
    if (!volume.isValid() || !volume.isReady() || volume.bytesAvailable() <= 0 || volume.bytesTotal() <= 0) continue;
    const int64_t free = volume.bytesAvailable();
    const int64_t size = volume.bytesTotal();
    // An asterisk marks the volume of the cache folder. The free share is cut to a whole number
    // before the subtraction: 25.9 % free is shown as 75 % used.
    text += (volume.rootPath() == cacheRoot ? QStringLiteral("*") : QStringLiteral(" ")) + volume.rootPath() +
            QStringLiteral(": ") + BytesToInfoStr(free) + QStringLiteral(" free") + QStringLiteral("  Size: ") +
            BytesToInfoStr(size) + QStringLiteral("  (") + QString::number(100 - int64_t(free * 100.0 / size)) +
            QStringLiteral("% used)\r\n");
  }
  return text;
}

// Two rules can start the deletion: too many cached bytes, or too little free space on the volume.
// Only the first one asks the user; without a user interface the answer is No, and files are
// deleted.
void TCachedFileAccessManager::ManageCacheSize() {
  std::scoped_lock lock(Access_CS);
  int64_t total = CachedBytes_Total();
  int64_t free = 0;
  // A volume that cannot be measured does not empty the cache.
  const bool freeKnown = QueryFreeBytes(free);
  const int64_t max = FMaxMBytesToStore * kMiB;
  const int64_t min = FMinMBytesToKeepFree * kMiB;
  const auto freeShort = [&] { return freeKnown && free < min; };
  if (total <= max && !freeShort()) return;
  if (total > max) {
    QString amount;
    if (total >= kMiB) amount = QString::number(total / kMiB) + QStringLiteral(" MB");
    else if (total / 1024 != 0) amount = QString::number(total / 1024) + QStringLiteral(" KB");
    else amount = QString::number(total) + QStringLiteral(" Bytes");
    const QString text = QStringLiteral("Cache size limit reached!\r\nMaximum set: ") +
                         QString::number(FMaxMBytesToStore) + QStringLiteral(" MB\r\nCurrently used: ") + amount +
                         QStringLiteral("\r\n\r\nYes = Increase/fit cache-size\r\n"
                                        "No  = Delete cache-files until limit is reached");
    const int32_t answer = Ask(text, QStringLiteral("ORV ") + FName + QStringLiteral(" Manager message"),
                               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (answer == IDYES) {
      // Rounds up to the next full 100 MB above the present use: 250 MB gives 2 * 100 + 100 = 300,
      // and exactly 200 MB gives 300 as well.
      SetMaxMBytesToStore((total / 104857600) * 100 + 100);
      return;
    }
  }
  // Makes FIndex correct for the hint given to DeleteFileInfos below. After the first deletion
  // some numbers are off by one or more, which that method notices.
  RenumberIndexes();
  // Only derived files: removing the identity record of an ordinary file frees nothing.
  std::vector<TCachedFileInfos*> candidates;
  for (const TListItem& item : FCachedFileList)
    if (!item.Infos->FSourceFileName.isEmpty()) candidates.push_back(item.Infos);
  // Files not read for the longest time go first, then those with fewer accesses, then the smaller
  // ones. The name at the end makes the order definite.
  std::sort(candidates.begin(), candidates.end(), [](const TCachedFileInfos* a, const TCachedFileInfos* b) {
    if (a->FFileInfos.ftLastAccessTime != b->FFileInfos.ftLastAccessTime)
      return a->FFileInfos.ftLastAccessTime < b->FFileInfos.ftLastAccessTime;
    if (a->FNumAccess != b->FNumAccess) return a->FNumAccess < b->FNumAccess;
    if (a->File_Size() != b->File_Size()) return a->File_Size() < b->File_Size();
    return a->FFileName < b->FFileName;
  });
  for (TCachedFileInfos* infos : candidates) {
    // Tested before each deletion, so the loop stops as soon as both limits are kept.
    if (!(total > max || freeShort())) break;
    // Size and FIsCachedFile are read first because DeleteFileInfos frees the entry and sets this
    // loop variable to null.
    const int64_t size = StoredBytes(*infos);
    const bool deletesFile = infos->FIsCachedFile;
    free += SizeRuleRemoving(*infos);
    DeleteFileInfos(infos, infos->FIndex);
    // The sums are carried along by calculation and the volume is not asked again. Only an entry
    // whose file is deleted with it adds to the free space.
    if (deletesFile) free += size;
    total -= size;
  }
}

// Derives the Windows DRIVE_ codes from the name of the file system. A path that does not exist
// yet is judged by its nearest existing folder. Any file system not listed counts as fixed, so
// DRIVE_REMOVABLE does not come from here.
int32_t TCachedFileAccessManager::GetDriveType(const QString& aDrive) {
  // Network paths are sorted out before the volume is asked.
  if (aDrive.isEmpty() || IsNetworkPath(aDrive)) return DRIVE_UNKNOWN;
  try {
    std::scoped_lock lock(Access_CS);
    const QStorageInfo storage = StorageOf(aDrive);
    if (!storage.isValid()) return DRIVE_NO_ROOT_DIR;
    const QByteArray fs = storage.fileSystemType().toLower();
    if (fs == "iso9660" || fs == "udf") return DRIVE_CDROM;
    if (fs.startsWith("nfs") || fs == "cifs" || fs.startsWith("smb") || fs.startsWith("fuse.sshfs"))
      return DRIVE_REMOTE;
    if (fs == "tmpfs" || fs == "ramfs") return DRIVE_RAMDISK;
    return DRIVE_FIXED;
  } catch (const std::exception& e) {
    Log(QStringLiteral("TCachedFileAccessManager.GetDriveType(") + aDrive + QStringLiteral(") exception: ") +
        QString::fromUtf8(e.what()));
    return DRIVE_UNKNOWN;
  }
}

QString TCachedFileAccessManager::GetDriveName(const QString& aDrive) {
  if (aDrive.isEmpty() || IsNetworkPath(aDrive)) return QString();
  try {
    std::scoped_lock lock(Access_CS);
    const QStorageInfo storage = StorageOf(aDrive);
    return storage.isValid() ? storage.name() : QString();
  } catch (const std::exception& e) {
    Log(QStringLiteral("TCachedFileAccessManager.GetDriveName(") + aDrive + QStringLiteral(") exception: ") +
        QString::fromUtf8(e.what()));
    return QString();
  }
}

QString TCachedFileAccessManager::GetDriveDescription(const QString& aDrive, bool WithDriveName) {
  if (aDrive.isEmpty() || IsNetworkPath(aDrive)) return QString();
  try {
    std::scoped_lock lock(Access_CS);
    const QStorageInfo storage = StorageOf(aDrive);
    const int32_t type = GetDriveType(aDrive);
    // The order follows the values of the DRIVE_ constants, 0 to 6: DRIVE_REMOTE is 4 and selects
    // " [REMOTE]". An entry moved here would label drives wrongly.
    static const char* const kKinds[] = {" [unknown]", " [not existing]", " [REMOVABLE]", " [FIXED (HD)]",
                                         " [REMOTE]",  " [CD-ROM]",       " [RAMDISK]"};
    QString text = storage.isValid() ? WithSlash(storage.rootPath()) : aDrive;
    if (type >= 0 && type <= 6) text += QLatin1String(kKinds[type]);
    if (WithDriveName && type != DRIVE_NO_ROOT_DIR) text += QStringLiteral("  ") + GetDriveName(aDrive);
    return text;
  } catch (const std::exception& e) {
    Log(QStringLiteral("TCachedFileAccessManager.GetDriveDescription(") + aDrive + QStringLiteral(") exception: ") +
        QString::fromUtf8(e.what()));
    return QString();
  }
}

// FileIDName is filled in every case, at least with the given name. The text with size and times
// is only set when the result is true.
bool TCachedFileAccessManager::GetFileIdentificationString(const QString& FileName, QString& FileIDName,
                                                           QString& FileSizeAndAgeStr,
                                                           bool FileSizeAndAgeStr_OnlyForCDROM,
                                                           bool MakeUsableFileName) {
  FileIDName = FileName;
  FileSizeAndAgeStr.clear();
  if (FileName.isEmpty() || IsNetworkPath(FileName)) return false;
  std::scoped_lock lock(Access_CS);
  const int32_t type = GetDriveType(FileName);
  if (!FileExistsEx(FileName)) {
    // The mark makes the name of a missing file differ from that of the same file when it is
    // present.
    FileIDName += QStringLiteral("[NOT EXISTS]");
    return false;
  }
  if (FileSizeAndAgeStr_OnlyForCDROM && type != DRIVE_CDROM) return false;
  // Identity records of arbitrary files go to the general manager so that they do not fill the
  // list of a special one; this manager stands in when there is no general one.
  TCachedFileAccessManager* general = CachedFileInfosManager ? CachedFileInfosManager : this;
  TCachedFileInfos* infos = general->GetFileInfos(FileName, true);
  if (!infos) return false;
  // A listed entry may hold an older identity, so the disk is read before the text is made.
  infos->Update(false);
  FileSizeAndAgeStr = QLatin1Char('[') + infos->InfoStr_File_Size_Age_LastModified() + QLatin1Char(']');
  if (MakeUsableFileName) FileSizeAndAgeStr = ReplaceInvalidFileNameChars(FileSizeAndAgeStr, QLatin1Char(' '));
  if (type == DRIVE_CDROM) {
    // The disc's label in place of its mount point: the same disc gives the same text anywhere.
    const QString root = WithSlash(StorageOf(FileName).rootPath());
    // The closing slash on root keeps "/media/x" from matching "/media/xy", and it is cut off
    // along with root: label DISC1 and "/media/x/a/b.mp3" give "DISC1a/b.mp3".
    if (FileIDName.startsWith(root)) FileIDName = GetDriveName(FileName) + FileIDName.mid(root.size());
  }
  return true;
}

// =============================================================================================
// The cache folder and moving it

QString TCachedFileAccessManager::CacheLocation() {
  std::scoped_lock lock(Access_CS);
  // Asking for the folder can therefore create it, or select the default one when it cannot be
  // made. No files are moved, since the old folder does not exist.
  if (!FolderExists(FCacheLocation)) SetCacheLocation(FCacheLocation);
  return FCacheLocation;
}

// Takes the lock for the whole change, questions and moving included, so other threads do not see
// a list whose files are half moved. Exceptions end here as a log entry.
void TCachedFileAccessManager::SetCacheLocation(const QString& NewFolder) {
  TSystemBusyScope busy;
  std::scoped_lock lock(Access_CS);
  try {
    SetCacheLocationLocked(NewFolder);
  } catch (const std::exception& e) {
    Log(QStringLiteral("TCachedFileAccessManager.SetCacheLocation(") + NewFolder + QStringLiteral(") exception: ") +
        QString::fromUtf8(e.what()));
  }
}

// The caller must hold Access_CS. Same folder: nothing happens. Otherwise the folder is created,
// and then a list already in the target is taken over, or the present list and files are moved
// there. A failed or stopped move restores the old folder.
void TCachedFileAccessManager::SetCacheLocationLocked(const QString& NewFolder) {
  InitGlobalDefinitions();
  QString folder = NewFolder.isEmpty() ? WithSlash(CacheFolder) + FName + QLatin1Char('/') : WithSlash(NewFolder);
  if (folder.startsWith(QLatin1String("\\\\?\\"))) folder = folder.mid(4);

  const QString oldFolder = FCacheLocation;
  const bool oldExists = FolderExists(oldFolder);
  // Only an existing folder ends the call here; a vanished one goes on and is created again under
  // the same name.
  if (oldExists && SameFolder(oldFolder, folder)) return;
  // Must be taken before FCacheLocation changes, because the name is derived from it.
  const QString oldListFile = oldExists ? CacheListFileName() : QString();
  FFileListDatei.ResetMode();
  FCacheLocation = folder;

  if (!QDir().mkpath(folder)) {
    Ask(QStringLiteral("Error creating directory [") + folder + QStringLiteral("]! Please check cache-settings"),
        QStringLiteral("Cache-manager[") + FName + QStringLiteral("] error!"), MB_OK);
    if (oldExists) {
      // A failed move keeps the cache where it is, usable, rather than splitting it.
      FCacheLocation = oldFolder;
      FFileListDatei.SetDateiName(CacheListFileName());
      return;
    }
    // Without an old folder to return to, the default folder is tried. An empty NewFolder is that
    // default already, so the recursion goes one step deep at most.
    if (!NewFolder.isEmpty()) {
      SetCacheLocationLocked(QString());
      return;
    }
  }
  FFileListDatei.SetDateiName(CacheListFileName());
  // Nothing to move without an old folder. This is the way the constructor takes, and the entries
  // follow with Load.
  if (!oldExists || SameFolder(oldFolder, folder)) return;

  ICachedFileUIHook* ui = g_UIHook.Installed();
  const QString newListFile = CacheListFileName();
  if (FileExistsEx(newListFile)) {
    // The target holds a cache of this manager: take it, and offer to drop the old one.
    if (!FCachedFileList.empty() || FileExistsEx(oldListFile)) {
      // Unanswered, the old data stays: deleting it cannot be undone.
      const int32_t answer = Ask(QStringLiteral("Delete old cache-data in ") + oldFolder + QStringLiteral(" ?"),
                                 QStringLiteral("Confirm deletion"),
                                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
      if (answer == IDYES) {
        for (const TListItem& item : FCachedFileList) {
          const TCachedFileInfos* infos = item.Infos;
          // Only this manager's own derived files; ordinary files are never deleted by name.
          if (!infos->FIsCachedFile || !infos->FFileNameWithoutPath.startsWith(FCacheFilePrefix, Qt::CaseInsensitive))
            continue;
          // Built from the old folder and the bare name, so the deletion cannot reach a file
          // elsewhere.
          const QString stale = oldFolder + infos->FFileNameWithoutPath;
          if (!QFileInfo::exists(stale)) continue;
          LogEntry(QStringLiteral("Deleting: ") + stale, true, true, kTag);
          QFile::remove(stale);
        }
        RemoveFileIfNamed(oldListFile);
        RemoveFileIfNamed(SideFileOf(oldListFile));
        // rmdir removes only an empty folder, so anything else the user keeps there holds the
        // folder in place.
        QDir().rmdir(oldFolder);
      }
    }
    // Has to come before Load, which returns at once while the list is not empty.
    FreeAllEntries();
    Load();
    Save();
    return;
  }

  // With no entries there are no files to carry over; writing the list in the new folder is
  // enough.
  if (FCachedFileList.empty()) {
    Save();
    return;
  }
  bool listMoved = false;
  if (FileExistsEx(oldListFile)) {
    // The list goes first: if it cannot be moved, no cached file has been touched and resetting
    // the folder name undoes everything.
    listMoved = QFile::rename(oldListFile, newListFile);
    // The old list is removed only after the copy has succeeded, so one complete list exists at
    // any time.
    if (!listMoved && QFile::copy(oldListFile, newListFile)) {
      QFile::remove(oldListFile);
      listMoved = true;
    }
    if (!listMoved) {
      Log(QStringLiteral("ORV ") + FName + QStringLiteral(": cache list cannot be moved to [") + newListFile +
          QStringLiteral("], cache stays in [") + oldFolder + QLatin1Char(']'));
      FCacheLocation = oldFolder;
      FFileListDatei.SetDateiName(CacheListFileName());
      return;
    }
  }
  if (ui) {
    ui->ProgressSetTitel(QStringLiteral("Moving cached fils..."));
    ui->ProgressSetText1(QString());
    ui->ProgressSetText2(QStringLiteral("Press ESC to stop"));
    ui->ProgressSetMaxProgress(int64_t(FCachedFileList.size()));
    ui->ProgressShow();
  }
  if (!oldListFile.isEmpty()) RemoveFileIfNamed(SideFileOf(oldListFile));

  bool stopped = false;
  MoveEntriesTo(oldFolder, folder, stopped);
  if (stopped) {
    // Stopped half way: everything goes back, so one folder holds the whole cache.
    MoveEntriesBack(oldFolder, folder);
    // A list left in the new folder would later make that folder pass for an existing cache of
    // this manager, so it is removed if it cannot go back. The Save at the end writes the old
    // folder's list from memory.
    if (listMoved && !QFile::rename(newListFile, oldListFile)) QFile::remove(newListFile);
    FCacheLocation = oldFolder;
    FFileListDatei.SetDateiName(CacheListFileName());
    Log(QStringLiteral("ORV ") + FName + QStringLiteral(": moving stopped, cache stays in [") + oldFolder +
        QLatin1Char(']'));
  } else {
    if (ui) ui->ProgressSetTitel(QStringLiteral("Deleting unused cached fils..."));
    TFindFile finder;
    finder.SetDirectory(oldFolder);
    finder.SetFilter(QStringLiteral("*"));
    finder.Execute();
    int32_t i = 0;
    const QString count = QString::number(FCachedFileList.size());
    // Files that could not be moved stay where their entries name them.
    QSet<QString> kept;
    // Moved entries already name the new folder, so of the names in here only those whose move
    // failed can match a file in the old one.
    for (const TListItem& item : FCachedFileList) kept.insert(item.Infos->FFileName);
    for (const QString& file : finder.Files()) {
      const QString name = ExtractFileNameEx(file);
      if (!name.startsWith(FCacheFilePrefix, Qt::CaseInsensitive) || kept.contains(oldFolder + name)) continue;
      if (ui) ui->ProgressSetText1(QString::number(++i) + QStringLiteral(" of ") + count + QStringLiteral(") Moving: ") + name);
      QFile::remove(file);
    }
    QDir().rmdir(oldFolder);
  }
  if (ui) ui->ProgressHide(false);
  // The names were changed in the entries only; keys, order and index have to follow before Save
  // numbers the sections.
  if (ListNamesFollowEntries()) SortList();
  // The entries' names changed: the list on disk must follow, also when it came along.
  NeedsToSave = true;
  Save();
}

void TCachedFileAccessManager::MoveEntriesTo(const QString& OldFolder, const QString& NewFolder, bool& Stopped) {
  ICachedFileUIHook* ui = g_UIHook.Installed();
  // A copy of the pointers, because DeleteFileInfos takes elements out of FCachedFileList while
  // this loop runs.
  std::vector<TCachedFileInfos*> entries;
  for (const TListItem& item : FCachedFileList) entries.push_back(item.Infos);
  const QString count = QString::number(entries.size());
  int32_t i = 0;
  for (TCachedFileInfos* infos : entries) {
    ++i;
    // Checked between two files, so a stop does not cut a single move in half; the caller brings
    // back what was already moved.
    if (SearchEscapeKeyDown()) {
      Stopped = true;
      return;
    }
    // Ordinary files are only recorded and stay where they are.
    if (!infos->FIsCachedFile || infos->FFileName.isEmpty()) continue;
    if (ui) {
      ui->ProgressSetText1(QString::number(i) + QStringLiteral(" of ") + count + QStringLiteral(") Moving: ") +
                           ExtractFileNameEx(infos->FFileName));
      ui->ProgressSetProgress(i);
    }
    const QString source = OldFolder + infos->FFileNameWithoutPath;
    const QString dest = NewFolder + infos->FFileNameWithoutPath;
    if (!QFileInfo::exists(source)) {
      // Copied for the messages below, as the entry is freed by the deletion.
      const QString name = infos->FFileName;
      Log(QStringLiteral("Moving: ") + source + QStringLiteral(" is missing, entry removed"));
      try {
        DeleteFileInfos(infos, -1);
      } catch (const std::exception& e) {
        Log(QStringLiteral("Deleting unused item from list: ") + name + QStringLiteral(" exception: ") +
            QString::fromUtf8(e.what()));
        if (Ask(QStringLiteral("Exception Deleting unused item from list: ") + name +
                    QStringLiteral("\r\nAbort moving?"),
                QStringLiteral("Item delete exception!"), MB_YESNO) == IDYES) {
          Stopped = true;
          return;
        }
      }
      continue;
    }
    try {
      Log(QStringLiteral("Moving: ") + source + QStringLiteral(" to ") + NewFolder);
      bool moved = QFile::rename(source, dest);
      if (!moved) {
        // A stale file of the same name in the target is replaced, as copying over it would.
        QFile::remove(dest);
        moved = QFile::copy(source, dest);
        if (moved) QFile::remove(source);
      }
      if (!moved) {
        // The default button is Yes, so without a user interface a single failure aborts and
        // undoes the whole move.
        if (Ask(QStringLiteral("Error moving: ") + source + QStringLiteral("\r\n to: ") + dest +
                    QStringLiteral("\r\nAbort moving?"),
                QStringLiteral("File moving error!"), MB_YESNO) == IDYES) {
          Stopped = true;
          return;
        }
        // Carried on past: the entry keeps the copy that still exists, outside the new folder.
        Log(QStringLiteral("Moving: ") + source + QStringLiteral(" failed, kept in the old folder"));
        infos->FFileName = source;
        // From here on the entry counts as an ordinary file: later moves pass it by, and deleting
        // the entry leaves the file on disk.
        infos->FIsCachedFile = false;
        continue;
      }
      // Set only once the file is in place; MoveEntriesBack recognises moved entries by exactly
      // this name.
      infos->FFileName = dest;
    } catch (const std::exception& e) {
      Log(QStringLiteral("Moving: ") + source + QStringLiteral(" to ") + NewFolder + QStringLiteral(" exception: ") +
          QString::fromUtf8(e.what()));
      if (Ask(QStringLiteral("Exception moving: ") + source + QStringLiteral("\r\n to: ") + dest +
                  QStringLiteral("\r\nAbort moving?"),
              QStringLiteral("File moving exception!"), MB_YESNO) == IDYES) {
        Stopped = true;
        return;
      }
    }
  }
}

// Undoes MoveEntriesTo after a stop. The entries keep their place in the list; only their names
// and files go back.
void TCachedFileAccessManager::MoveEntriesBack(const QString& OldFolder, const QString& NewFolder) {
  std::vector<TCachedFileInfos*> lost;
  for (const TListItem& item : FCachedFileList) {
    TCachedFileInfos* infos = item.Infos;
    // Leaves out what was not moved yet, and ordinary files.
    if (!infos->FIsCachedFile || infos->FFileName != NewFolder + infos->FFileNameWithoutPath) continue;
    const QString back = OldFolder + infos->FFileNameWithoutPath;
    // If the moved file has vanished there is nothing to carry, and only the name is set back.
    bool moved = !QFileInfo::exists(infos->FFileName) || QFile::rename(infos->FFileName, back);
    if (!moved) {
      QFile::remove(back);
      moved = QFile::copy(infos->FFileName, back);
      if (moved) QFile::remove(infos->FFileName);
    }
    if (moved) {
      infos->FFileName = back;
    } else {
      Log(QStringLiteral("Moving back: ") + infos->FFileName + QStringLiteral(" failed, entry dropped"));
      // The entry is dropped, so its file is removed as well and does not stay behind in a folder
      // the cache no longer uses.
      QFile::remove(infos->FFileName);
      lost.push_back(infos);
    }
  }
  // Done after the loop, because deleting entries changes the list that the loop walks through.
  for (TCachedFileInfos* infos : lost) DeleteFileInfos(infos, -1);
}

// =============================================================================================
// Unit start and end

void CachedFile_Manager_Initialization(bool IsFirstInstance) {
  // A second call changes nothing. Later instances of the program get no manager, so two processes
  // do not write the same list.
  if (!IsFirstInstance || CachedFileInfosManager) return;
  // The name becomes the settings section, the default subfolder and the list file
  // "CachedFiles.ini"; the prefix marks the files ClearCache may delete. Changing either one cuts
  // the program off from existing caches.
  CachedFileInfosManager = new TCachedFileAccessManager(QStringLiteral("CachedFiles"), QStringLiteral("ORV_CT_"));
  CachedFileInfosManager->Load();
}

// Deleting the manager is what saves the list, through its destructor, so this has to run while
// the settings and the log can still be used.
void CachedFile_Manager_Finalization() { FreeAndNilLogged(CachedFileInfosManager); }
