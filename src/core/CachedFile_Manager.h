#pragma once
// File cache managers: for one purpose, a list of files with what the program learned about
// each (identity: size, creation and last-write times; access statistics; a description; for
// derived files the source they were made from). Derived files live in the manager's own
// cache folder and carry its file-name prefix. The list is kept in a cache list file in that
// folder; the folder is kept within a size limit and can be moved with all its files.
//
// Locking: the operations marked "locked" take the manager's re-entrant lock; entries have no
// lock of their own and are used by their callers outside it (a TCachedFileAccess gives a
// consistent view across several calls).

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "platform/Win32_Types.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TNamespace;
class TCachedFileAccessManager;
class TCachedFileInfos;

// ---- services of higher subsystems ----

// The UI foundation's timed message box and progress window, and the main window's start-up
// splash. nullptr (the default): questions take their default answer and are logged, no
// progress is shown.
struct ICachedFileUIHook {
  virtual ~ICachedFileUIHook() = default;
  // Flags in the message-box convention (MB_*); TimeOutMSec elapsing answers the
  // default button. Returns the button (ID*).
  virtual int32_t MessageBox(const QString& Text, const QString& Caption, int32_t Flags,
                             int32_t TimeOutMSec) = 0;
  virtual void ProgressSetTitel(const QString& Titel) = 0;
  virtual void ProgressSetText1(const QString& Text) = 0;
  virtual void ProgressSetText2(const QString& Text) = 0;
  virtual void ProgressSetMaxProgress(int64_t Value) = 0;
  virtual void ProgressSetProgress(int64_t Value) = 0;
  virtual void ProgressShow() = 0;
  virtual void ProgressHide(bool HideInAnyCase) = 0;
  // The splash's status line while it exists.
  virtual void SplashHint(const QString& Text) = 0;
};
void SetCachedFileUIHook(ICachedFileUIHook* Hook);


inline constexpr int32_t kCacheQuestionTimeOutMSec = 20000;

// ---- identity ----

// The system's by-handle file information; volume serial, link count and file index stay 0.
struct TByHandleFileInformation {
  uint32_t dwFileAttributes = 0;
  TFileTime ftCreationTime = 0;
  TFileTime ftLastAccessTime = 0;
  TFileTime ftLastWriteTime = 0;
  uint32_t dwVolumeSerialNumber = 0;
  uint32_t nFileSizeHigh = 0;
  uint32_t nFileSizeLow = 0;
  uint32_t nNumberOfLinks = 0;
  uint32_t nFileIndexHigh = 0;
  uint32_t nFileIndexLow = 0;
  bool operator==(const TByHandleFileInformation&) const = default;
};

// The shared file-information query; false (record all zero) for a missing file.
bool ReadByHandleFileInfos(const QString& FileName, TByHandleFileInformation& Infos);

// The system's drive types.
inline constexpr int32_t DRIVE_UNKNOWN = 0;
inline constexpr int32_t DRIVE_NO_ROOT_DIR = 1;
inline constexpr int32_t DRIVE_REMOVABLE = 2;
inline constexpr int32_t DRIVE_FIXED = 3;
inline constexpr int32_t DRIVE_REMOTE = 4;
inline constexpr int32_t DRIVE_CDROM = 5;
inline constexpr int32_t DRIVE_RAMDISK = 6;

// Clean: lower case without control and file-name-invalid characters, a long result cut to
// head + "[CRC]" + tail. Not clean: a long path keeps its folder and extension around the
// bracketed CRC of its file name. The CRC is taken over UTF-8 (fixed in place of the system's
// code page).
QString ShortenFileNameWithHash(const QString& Name, int32_t MaxLength, bool Clean);

// ---- one entry ----

// Makes an entry of a derived class (the system's virtual constructor).
using TCachedFileInfosClass = TCachedFileInfos* (*)(const QString& aFileName,
                                                    TCachedFileAccessManager* aParentManager);

class TCachedFileInfos {
 public:
  TCachedFileInfos(const QString& aFileName, TCachedFileAccessManager* aParentManager);
  virtual ~TCachedFileInfos();
  TCachedFileInfos(const TCachedFileInfos&) = delete;
  TCachedFileInfos& operator=(const TCachedFileInfos&) = delete;
  static TCachedFileInfos* CreateInstance(const QString& aFileName, TCachedFileAccessManager* aParentManager);

  // Derived entries call these first, then read or write their own keys.
  virtual void LoadFromSection(TSectionItemDatei& ListFile, const QString& Section);
  virtual void SaveToSection(TSectionItemDatei& ListFile, const QString& Section);
  virtual void SetSourceFileName(const QString& Value);
  virtual void RegisterFileAccess();
  // Re-reads the identity; true when it was taken over (changed, or Refresh).
  virtual bool Update(bool Refresh);

  // Identity equal to GivenFileInfos (size, creation and last-write times, exactly); a missing
  // file counts as up to date unless ForceCompare.
  bool AreInfos_UpToDate(const TByHandleFileInformation& GivenFileInfos, bool ForceCompare);
  bool SameByHandleInfosAs(const TByHandleFileInformation& ByHandleFileInfos) const;
  // The file on disk still matches, times within the tolerant comparison.
  bool Infos_UpToDate();
  bool File_Exists() const;
  bool SourceFile_Exists() const;
  int64_t File_Size() const;
  // Read from the file system once (0 when it cannot be).
  int64_t SourceFile_Size();

  int32_t Index() const { return FIndex; }
  TCachedFileAccessManager* ParentManager() const { return FParentManager; }
  bool SourceFileAvailable() const { return FSourceFileAvailable; }
  const QString& SourceFileName() const { return FSourceFileName; }
  const QString& FileName() const { return FFileName; }
  const QString& FileNameWithoutPath() const { return FFileNameWithoutPath; }
  int32_t NumAccess() const { return FNumAccess; }
  double LastAccess() const { return FLastAccess; }
  double LastUpdate() const { return FLastUpdate; }
  const QString& Description() const { return FDescription; }
  void SetDescription(const QString& Value) { FDescription = Value; }
  bool File_IsCachedFile() const { return FIsCachedFile; }
  const TByHandleFileInformation& FileInfos() const { return FFileInfos; }
  // The shell item, made on first use; nullptr when it cannot be made.
  TNamespace* Namespace();
  QString DriveName() const;
  // As stored (no conversion to local time); empty when it cannot be converted.
  static QString FileTimeToString(TFileTime fTime);
  QString InfoStr_File_Size_Age_LastModified() const;

 protected:
  // Stores the name and derives its parts; a file directly in the cache folder follows the
  // folder's current name.
  void SetFileNameDerived(const QString& aFileName);

  int32_t FIndex = 0;
  TCachedFileAccessManager* FParentManager = nullptr;
  bool FSourceFileAvailable = true;
  QString FSourceFileName;
  QString FFileName;
  QString FFileNameWithoutPath;
  int64_t FSourceFileSize = -1;
  int32_t FNumAccess = 0;
  double FLastAccess = 0;  // date-time in days, local time
  double FLastUpdate = 0;
  QString FDescription;
  bool FIsCachedFile = false;
  TByHandleFileInformation FFileInfos;
  std::unique_ptr<TNamespace> FNamespace;

  friend class TCachedFileAccessManager;
};

// ---- the manager ----

class TCachedFileAccessManager {
 public:
  // Applies the folder remembered in the registry (or else the settings file); the creator
  // calls Load afterwards.
  TCachedFileAccessManager(const QString& aName, const QString& aCacheFilePrefix);
  // Saves unless the program is starting or closing, then frees every entry.
  virtual ~TCachedFileAccessManager();
  TCachedFileAccessManager(const TCachedFileAccessManager&) = delete;
  TCachedFileAccessManager& operator=(const TCachedFileAccessManager&) = delete;

  // Locked. Deletes the list file and every prefixed file of the folder; frees all entries.
  virtual void ClearCache();
  virtual void ReadLimits();
  virtual void WriteLimits();
  // The list format of this class.
  virtual int32_t Version() const { return 109; }
  // Refreshes every entry (busy counter raised); ignored while one runs.
  virtual void Update(bool Refresh);
  // Whether a file without an entry may get one.
  virtual bool IsUsableFile(const QString& FileName);

  // Locked. Reads the list file once; false only when reading raised an exception.
  bool Load();
  // Locked. Remembers the folder, manages the size, writes the list when it changed.
  void Save();

  // Locked. The entry of a file, made on demand (unless IsUsableFile refuses and not
  // ForceUseable); nullptr when none. Entries stay owned by the manager.
  TCachedFileInfos* GetFileInfos(const QString& aFileName, bool ForceUseable);
  TCachedFileInfos* FileInfos(const QString& aFileName, bool ForceUseable) { return GetFileInfos(aFileName, ForceUseable); }
  // Locked. nullptr outside 0..count-1.
  TCachedFileInfos* GetFileInfos_ByIndex(int32_t Index);
  int32_t FileInfosCount();
  void RegisterFileAccess(const QString& aCachedFileName, const QString& NewSourceFileOrDescription,
                          const QString& NewDescription);
  // Removes the entry (its file too when it lies in the cache folder) and sets the reference
  // to nullptr; aIndex is a hint. An entry the list does not hold is left alone.
  void DeleteFileInfos(TCachedFileInfos*& CachedFileInfos, int32_t aIndex);
  TByHandleFileInformation GetByHandleFileInfos(const QString& aFileName);
  // True (and aFileInfos updated) when the file's refreshed identity differs from aFileInfos.
  bool UpdateByHandleFileInfos(const QString& aFileName, TByHandleFileInformation& aFileInfos);
  QString CreateUniqueCachedFileID(const QString& aSource);
  bool GetFileIdentificationString(const QString& FileName, QString& FileIDName, QString& FileSizeAndAgeStr,
                                   bool FileSizeAndAgeStr_OnlyForCDROM, bool MakeUsableFileName);

  // The volume of the path stands in for the drive letter.
  QString GetDriveName(const QString& aDrive);
  QString GetDriveDescription(const QString& aDrive, bool WithDriveName);
  int32_t GetDriveType(const QString& aDrive);

  // Asks (timed) when the derived files exceed the limit; deletes the least used derived files
  // until the limits hold.
  void ManageCacheSize();
  int64_t CachedBytes_Total();
  // 0 when the free space cannot be measured.
  int64_t FreeBytes_Location();
  QString FreeSpace_LocationInfo();
  QString FreeSpace_AllDrivesInfo();
  static QString BytesToInfoStr(int64_t c64);

  // The folder with a trailing '/', re-created when it has vanished.
  QString CacheLocation();
  // Applies or moves the folder; empty means the default folder.
  void SetCacheLocation(const QString& NewFolder);
  // The cache list file of the current folder.
  QString CacheListFileName() const;

  const QString& Name() const { return FName; }
  const QString& CacheFilePrefix() const { return FCacheFilePrefix; }
  TCachedFileInfosClass ElementsClass() const { return FElementsClass; }
  TCachedFileInfos* ActualCachedFileInfos() const { return FActualCachedFileInfos; }
  int64_t MaxMBytesToStore() const { return FMaxMBytesToStore; }
  void SetMaxMBytesToStore(int64_t Value);
  int64_t MinMBytesToKeepFree() const { return FMinMBytesToKeepFree; }
  void SetMinMBytesToKeepFree(int64_t Value);

  bool NeedsUpdateCacheFileListIndexes = false;
  bool NeedsToSave = false;

 protected:
  // A derived manager sets its entry class in its constructor.
  void SetElementsClass(TCachedFileInfosClass Value) { FElementsClass = Value; }
  // The size rule: the bytes an entry keeps in the cache folder, and the step before it
  // removes an entry (the lock held; answers the bytes it freed). The base counts the listed
  // file itself.
  virtual int64_t StoredBytes(TCachedFileInfos& Infos) { return Infos.File_Size(); }
  virtual int64_t SizeRuleRemoving(TCachedFileInfos& /*Infos*/) { return 0; }
  // Expects the lock held. Every entry in list order.
  template <class F>
  void ForEachEntry(F&& Visit) {
    for (const TListItem& item : FCachedFileList) Visit(*item.Infos);
  }

 private:
  friend class TCachedFileInfos;
  struct TListItem {
    QString Name;  // the name the entry is listed under
    QString Key;   // Name case-folded: the list's order, then Name
    TCachedFileInfos* Infos = nullptr;
  };
  // The entries by exact name in one open-addressed array, so a look-up
  // touches one slot and the entry instead of a chain of scattered nodes.
  class TNameIndex {
   public:
    void Clear();
    void Insert(const QString& Name, TCachedFileInfos* Infos);  // an existing name stays
    TCachedFileInfos* Find(const QString& Name) const;
    void Erase(const QString& Name, const TCachedFileInfos* Infos);

   private:
    struct TSlot {
      size_t Hash = 0;
      TCachedFileInfos* Infos = nullptr;  // nullptr: free
      QString Name;
    };
    void Grow();
    std::vector<TSlot> FSlots;
    size_t FUsed = 0;
  };

  // Expect the lock held.
  qsizetype FindListPosition(const QString& Key, const QString& Name) const;
  TCachedFileInfos* AddEntry(const QString& aFileName, bool Sorted);
  // Sorts, drops duplicates and rebuilds the name index.
  void SortList();
  // True when a listed name changed (the list then needs sorting).
  bool ListNamesFollowEntries();
  void RenumberIndexes();
  void FreeAllEntries();
  bool QueryFreeBytes(int64_t& Free) const;
  int32_t Ask(const QString& Text, const QString& Caption, int32_t Flags);
  void SetCacheLocationLocked(const QString& NewFolder);
  // Stopped: ESC or a "stop" answer ended the moving before the last entry.
  void MoveEntriesTo(const QString& OldFolder, const QString& NewFolder, bool& Stopped);
  void MoveEntriesBack(const QString& OldFolder, const QString& NewFolder);

  QString FName;
  TCachedFileInfosClass FElementsClass;
  QString FCacheFilePrefix;
  QString FCacheLocation;
  std::vector<TListItem> FCachedFileList;
  TNameIndex FIndexByName;
  TCachedFileInfos* FActualCachedFileInfos = nullptr;
  int64_t FMaxMBytesToStore = 2000;
  int64_t FMinMBytesToKeepFree = 200;
  TSectionItemDatei FFileListDatei;
  std::recursive_mutex Access_CS;
  bool Update_Rekursion = false;

  friend class TCachedFileAccess;
};

// The manager's lock across several calls, given back on every way out (a throw included).
class TCachedFileAccess {
 public:
  explicit TCachedFileAccess(TCachedFileAccessManager& M) : FLock(M.Access_CS) {}
  // Gives it back early, before work outside it; later calls do nothing.
  void Release() {
    if (FLock.owns_lock()) FLock.unlock();
  }

 private:
  std::unique_lock<std::recursive_mutex> FLock;
};

// The general manager "CachedFiles" ("ORV_CT_") of the first instance; nullptr elsewhere.
extern TCachedFileAccessManager* CachedFileInfosManager;
// The unit's start and end: the manager is created (and loaded) only in the first instance.
void CachedFile_Manager_Initialization(bool IsFirstInstance);
void CachedFile_Manager_Finalization();
