#pragma once
// The search path manager: finds a file that is not where its name says, in the current
// project's used files and open projects, in the user's search folders and the program's own
// folders (all searched recursively); remembers for the program's run which name was found
// where; in a LAN group maps names between client and server and fetches missing files.
//
// Services of higher subsystems come through the hooks below; without them the LAN-group
// roles are off, no project is open or loading, and the ESC key is read from the key-state
// tracker of the system queries.

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

// ---- hooks ----

// The LAN group installs it; nullptr: both roles off, names unchanged, and a file is
// "received" only when it exists.
struct ISearchPathLANGroupHook {
  virtual ~ISearchPathLANGroupHook() = default;
  virtual bool ClientIsEnabled() const = 0;
  virtual bool ClientIsConnectedToLocalServer() const = 0;
  virtual bool ServerIsEnabled() const = 0;
  virtual QString AdjustFileNameFromDUDEVOPath(const QString& aFileName) = 0;
  virtual QString AdjustFileNameToDUDEVOPath(const QString& aFileName, bool AdjustAnyway,
                                             bool CreateFolderIfNotExist) = 0;
  // TimeOut in ms. True when FileName now names a usable file.
  virtual bool ReceiveFileFromServer(QString& FileName, int32_t TimeOut, bool ForceDownload,
                                     bool DefaultResult) = 0;
};
void SetSearchPathLANGroupHook(ISearchPathLANGroupHook* Hook);

// The transport, the main window and the command model (installed by the program's start-up);
// nullptr: no project loading, none open, no undo replay running.
struct ISearchPathProjectHook {
  virtual ~ISearchPathProjectHook() = default;
  virtual bool IsProjectLoading() const = 0;
  // The project being loaded was changed while loading (a name was replaced).
  virtual void SetModifiedWhileLoading() = 0;
  // An open project of the same file name: AFileName becomes its full name.
  virtual bool GetFullProjectFileNameIfOpened(QString& AFileName) = 0;
  // The current project's used files; false when there is no current project.
  virtual bool SearchFileNameInUsedFiles(QString& aCompleteFileName) = 0;
  // The current project's undo manager replays a LAN-group edit.
  virtual bool IsExecutingNETEdit() const = 0;
};
void SetSearchPathProjectHook(ISearchPathProjectHook* Hook);

// The renderer's graphics and compute base technique files; nullptr: none.
using TBaseTechniqueFileNamesHook = void (*)(QString& Graphics, QString& Compute);
void SetSearchPathBaseTechniqueFileNamesHook(TBaseTechniqueFileNamesHook Hook);

// The key state read by long folder operations (Windows virtual key code; negative while the
// key is down). nullptr: GetAsyncKeyStateIfActive. Tests install their own.
using TSearchKeyStateHook = int16_t (*)(int VirtualKey);
void SetSearchKeyStateHook(TSearchKeyStateHook Hook);
// True while ESC is held down; searching, list rebuilding and cache moving stop then.
bool SearchEscapeKeyDown();

// ---- the manager ----

class TSearchPathManager {
 public:
  // Reads the search-path file from the Configuration folder (moved there from the program
  // folder, or created empty, when needed).
  TSearchPathManager();
  ~TSearchPathManager();
  TSearchPathManager(const TSearchPathManager&) = delete;
  TSearchPathManager& operator=(const TSearchPathManager&) = delete;

  // True when found; AFileName then holds the name to use, else the requested name (or the
  // recorded one when that no longer exists).
  bool SearchFile(QString& AFileName, bool CanRekurse, bool SearchInCurrentProjectsFiles,
                  bool SkipNETSearchIfRecursedSearchInProgress, bool AllowNETSearch);
  QString SearchFile2(const QString& AFileName, bool CanRekurse, bool SearchInCurrentProjectsFiles,
                      bool SkipNETSearchIfRecursedSearchInProgress, bool AllowNETSearch);

  // One folder per line, each ended by CR LF.
  QString SearchPath() const;
  // Replaces the folders, writes the search-path file and forgets every searched folder and name.
  void SetSearchPath(const QString& Value);
  QString FirstSearchPath() const;
  // A file or folder name; its folder part (ProgramFolder when it has none) is searched first.
  void SetFirstSearchPath(const QString& Value);
  void ClearSearchCache(bool Complete);
  void ReplaceInSessionlist(const QString& SourceFileName, const QString& DestFileName);

  bool Disabled() const { return FDisabledCounter.load() > 0; }
  // Counted: each true needs one false.
  void SetDisabled(bool Value);
  void SearchDUDEVOMode_Disable() { ++FSearchDUDEVOMode; }
  void SearchDUDEVOMode_Enable() { --FSearchDUDEVOMode; }
  // Asking the LAN-group server is allowed.
  bool SearchDUDEVOMode() const { return FSearchDUDEVOMode.load() <= 0; }

  // Program clock (ms) before which no automatic rebuild of the folder list runs. Kept in 64
  // bits so a PC that runs for weeks does not wrap it.
  int64_t Next_AllowedUpdateTime() const { return FNext_AllowedUpdateTime; }
  void SetNext_AllowedUpdateTime(int64_t Value) { FNext_AllowedUpdateTime = Value; }

  bool Execute() { return false; }

  // Every folder searched, in search order (diagnostics and tests).
  QStringList CompleteSearchPathFolders() const;
  // The search-path file of this edition.
  static QString SearchPathFileName();

  // Adds the folder part of FolderName (so a folder ends with '/') and, when Recursive, all
  // its subfolders to the complete list.
  void AddSearchFolder(const QString& FolderName, bool Recursive);

 private:
  // Case-insensitive order of the folder and session lists.
  struct TCaseInsensitiveLess {
    bool operator()(const QString& A, const QString& B) const;
  };
  enum class TTextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Latin1 };

  void ReadSearchPathFile();
  void WriteSearchPathFile();
  void AddSearchFolderRecursive(const QString& Folder, bool Recursive, std::set<QString>& Seen);
  bool FolderSearch(QString& AFileName, const QString& NamePart, bool CanRekurse);
  void RebuildCompleteList(const QString& NamePart);
  QString FindInFolder(const QString& Folder, const QString& NamePart) const;
  bool SessionLookup(const QString& Name, QString& Result) const;
  void SessionRecord(const QString& Name, const QString& Result);

  QStringList FPathList;
  std::set<QString, TCaseInsensitiveLess> CompleteSearchPathList;
  QString FFirstSearchPath;
  int64_t FNext_AllowedUpdateTime = 0;
  std::atomic<int32_t> FDisabledCounter{0};
  // Searched name -> position of its result in the target list.
  std::map<QString, int32_t, TCaseInsensitiveLess> FSessionCacheFileList_Source;
  QStringList FSessionCacheFileList_Target;
  std::atomic<int32_t> SearchRekursion{0};
  bool SearchFile_FirstRun = false;
  std::atomic<int32_t> FSearchDUDEVOMode{0};
  mutable std::recursive_mutex FCSSearching;
  TTextEncoding FPathFileEncoding = TTextEncoding::Utf8;
};

// The process-wide manager of the first instance; nullptr before the initialisation, after the
// finalisation and in a second instance.
extern TSearchPathManager* SearchPathManager;
// The unit's start: makes sure the global set-up ran, then creates the manager when this is the
// first instance (the start-up manager's answer).
void SearchPath_Manager_Initialization(bool IsFirstInstance);
void SearchPath_Manager_Finalization();
