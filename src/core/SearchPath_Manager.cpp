/*
 * Turns a requested file name into a usable one. SearchFile tries LAN-group name mapping, the
 * project hook, the name itself, the answers remembered from earlier searches and then a scan of
 * the search folders, and may finally ask the LAN-group server. The folder lines are read at
 * construction, but the folder list they lead to is only filled during searches: first with the
 * requested file's own folder, then, after a miss, by a full rebuild that is limited in frequency.
 * One mutex guards the folder and session lists; it is recursive because methods that hold it call
 * each other.
 */
#include "core/SearchPath_Manager.h"
#include "platform/HookSlot.h"

#include "core/FindFile.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <deque>
#include <stdexcept>

TSearchPathManager* SearchPathManager = nullptr;

namespace {

const QString kTag = QStringLiteral("ORV Searchpath manager");
// In milliseconds, so five minutes from the end of one rebuild until a failed search may start the
// next.
constexpr int64_t kRebuildIntervalMSec = 300000;
constexpr int32_t kReceiveTimeOutMSec = 10000;

THookSlot<ISearchPathLANGroupHook> g_LANGroupHook{"SearchPathLANGroupHook"};
THookSlot<ISearchPathProjectHook> g_ProjectHook{"SearchPathProjectHook"};
THookSlot<TBaseTechniqueFileNamesHook> g_TechniqueHook{"BaseTechniqueFileNamesHook"};
THookSlot<TSearchKeyStateHook> g_KeyStateHook{"SearchKeyStateHook"};

// WriteToFile is passed as false for the line logged per scanned folder, which would otherwise be
// written for each folder of each search.
void Log(const QString& Text, bool WriteToFile = true) { LogEntry(Text, WriteToFile, false, kTag); }

// An empty name becomes "/", the root of the file system, so callers test for empty before they
// come here.
QString WithSlash(const QString& Folder) {
  return Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
}

// The folder part with its trailing '/'; empty when the name has none.
QString FolderPartOf(const QString& Name) { return Name.left(Name.lastIndexOf(QLatin1Char('/')) + 1); }

bool IsFolder(const QString& Path) { return !Path.isEmpty() && QFileInfo(Path).isDir(); }

// Both flags can be set together. SearchFile then skips the server-only mapping and takes the
// client's path.
struct TRoles {
  bool Client = false;
  bool Server = false;
};

// A client connected to the server on its own machine does not count as a client. Without the
// LAN-group hook both roles stay off.
TRoles CurrentRoles() {
  TRoles roles;
  if (ISearchPathLANGroupHook* lan = g_LANGroupHook.Installed()) {
    roles.Client = lan->ClientIsEnabled() && !lan->ClientIsConnectedToLocalServer();
    roles.Server = GetEdition() == TEdition::Server && lan->ServerIsEnabled();
  }
  return roles;
}

}  // namespace

void SetSearchPathLANGroupHook(ISearchPathLANGroupHook* Hook) { g_LANGroupHook.Set(Hook); }
void SetSearchPathProjectHook(ISearchPathProjectHook* Hook) { g_ProjectHook.Set(Hook); }
void SetSearchPathBaseTechniqueFileNamesHook(TBaseTechniqueFileNamesHook Hook) { g_TechniqueHook.Set(Hook); }
void SetSearchKeyStateHook(TSearchKeyStateHook Hook) { g_KeyStateHook.Set(Hook); }

bool SearchEscapeKeyDown() {
  const TSearchKeyStateHook hook = g_KeyStateHook.Installed();
  // The top bit of the 16-bit key state means "down" and makes the value negative: 0x8000 reads as
  // -32768, while 0x0001 is positive and counts as not pressed.
  return (hook ? hook(VK_ESCAPE) : GetAsyncKeyStateIfActive(VK_ESCAPE)) < 0;
}

bool TSearchPathManager::TCaseInsensitiveLess::operator()(const QString& A, const QString& B) const {
  // Decides which keys are equal as well as their order: "/Media/" and "/media/" are one entry,
  // and the spelling inserted first stays.
  return A.compare(B, Qt::CaseInsensitive) < 0;
}

// ---- creation and the search-path file ----

QString TSearchPathManager::SearchPathFileName() {
  if (ConfigurationFolder.isEmpty()) return QString();
  return WithSlash(ConfigurationFolder) + EditionName() + QStringLiteral("_SearchPathes.txt");
}

TSearchPathManager::TSearchPathManager() {
  const QString name = SearchPathFileName();
  if (name.isEmpty()) {
    Log(QStringLiteral("No configuration folder: the search-path list starts empty"));
    return;
  }
  const QString oldName = ProgramFolder.isEmpty()
                              ? QString()
                              : WithSlash(ProgramFolder) + EditionName() + QStringLiteral("_SearchPathes.txt");
  try {
    // Moves the file only when the new place has none, so a list already in the configuration
    // folder is never overwritten. A failure is logged and construction goes on with the next
    // step.
    if (!oldName.isEmpty() && FileExistsEx(oldName) && !FileExistsEx(name)) {
      QDir().mkpath(FolderPartOf(name));
      if (!QFile::rename(oldName, name)) throw std::runtime_error("the file could not be moved");
    }
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("Moving old searchpath file to new config folder exception: ") +
                 QString::fromUtf8(e.what()),
             true, false, QStringLiteral("Global"));
  }
  try {
    if (!FileExistsEx(name)) {
      QDir().mkpath(FolderPartOf(name));
      // Opening for writing is enough to create the empty file; it is closed when f leaves the
      // scope.
      QFile f(name);
      if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error(f.errorString().toStdString());
    }
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("Creating searchpath file in config folder exception: ") + QString::fromUtf8(e.what()),
             true, false, QStringLiteral("Global"));
  }
  ReadSearchPathFile();
}

TSearchPathManager::~TSearchPathManager() = default;

void TSearchPathManager::ReadSearchPathFile() {
  // Cleared before anything can fail, so a missing or unreadable file leaves an empty list and not
  // the old one.
  FPathList.clear();
  QFile f(SearchPathFileName());
  if (!f.exists()) return;
  if (!f.open(QIODevice::ReadOnly)) {
    Log(QStringLiteral("Search-path file cannot be read [") + f.fileName() + QStringLiteral("]: ") + f.errorString());
    return;
  }
  const QByteArray bytes = f.readAll();
  QString text;
  // The byte order mark picks the decoder and is cut off before decoding. The encoding is kept in
  // FPathFileEncoding so that WriteSearchPathFile saves the file in the form it was found in.
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    FPathFileEncoding = TTextEncoding::Utf8Bom;
    text = QString::fromUtf8(bytes.mid(3));
  } else if (bytes.startsWith("\xFF\xFE")) {
    FPathFileEncoding = TTextEncoding::Utf16LE;
    text = QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
  } else if (bytes.startsWith("\xFE\xFF")) {
    FPathFileEncoding = TTextEncoding::Utf16BE;
    text = QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
  } else {
    // No mark: UTF-8 is this platform's code page; bytes that are no UTF-8 are taken as Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this assignment to a QString, so hasError() below is only meaningful
    // after it. Being stateless, the decoder also reports a sequence cut off at the end of the
    // file as an error.
    text = utf8(bytes);
    FPathFileEncoding = TTextEncoding::Utf8;
    if (utf8.hasError()) {
      FPathFileEncoding = TTextEncoding::Latin1;
      text = QString::fromLatin1(bytes);
    }
  }
  FPathList = SplitTextLines(text);
}

void TSearchPathManager::WriteSearchPathFile() {
  const QString name = SearchPathFileName();
  if (name.isEmpty()) return;
  QString text;
  for (const QString& line : FPathList) text += line + QLatin1Char('\n');
  QByteArray bytes;
  // The encoders add no byte order mark by themselves, so it is put in front here; without it the
  // next read would not recognise UTF-16.
  switch (FPathFileEncoding) {
    case TTextEncoding::Utf8: bytes = text.toUtf8(); break;
    case TTextEncoding::Utf8Bom: bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8(); break;
    case TTextEncoding::Utf16LE: bytes = QByteArray("\xFF\xFE") + QStringEncoder(QStringEncoder::Utf16LE)(text); break;
    case TTextEncoding::Utf16BE: bytes = QByteArray("\xFE\xFF") + QStringEncoder(QStringEncoder::Utf16BE)(text); break;
    case TTextEncoding::Latin1: bytes = text.toLatin1(); break;
  }
  QFile f(name);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    Log(QStringLiteral("Search-path file cannot be written [") + name + QStringLiteral("]: ") + f.errorString());
}

// ---- properties ----

QString TSearchPathManager::SearchPath() const {
  std::scoped_lock lock(FCSSearching);
  QString text;
  for (const QString& line : FPathList) text += line + QStringLiteral("\r\n");
  return text;
}

void TSearchPathManager::SetSearchPath(const QString& Value) {
  std::scoped_lock lock(FCSSearching);
  // The list is replaced before it is written, and the caches go last because their answers came
  // from the old folders.
  FPathList = SplitTextLines(Value);
  WriteSearchPathFile();
  ClearSearchCache(true);
}

QString TSearchPathManager::FirstSearchPath() const {
  std::scoped_lock lock(FCSSearching);
  return FFirstSearchPath;
}

void TSearchPathManager::SetFirstSearchPath(const QString& Value) {
  std::scoped_lock lock(FCSSearching);
  // Only text up to the last '/' counts: "/show/a.png" and "/show/" both give "/show/", but
  // "/show/sub" also gives "/show/".
  const QString folder = FolderPartOf(Value);
  // Setting the same folder again keeps the caches. SearchFile relies on this, as it may set the
  // client folder during any search.
  if (SameTextCI(folder, FFirstSearchPath)) return;
  FFirstSearchPath = folder.isEmpty() ? ProgramFolder : folder;
  ClearSearchCache(true);
}

void TSearchPathManager::ClearSearchCache(bool Complete) {
  std::scoped_lock lock(FCSSearching);
  // Both lists must be emptied together, because the source map holds positions in the target
  // list.
  FSessionCacheFileList_Source.clear();
  FSessionCacheFileList_Target.clear();
  if (Complete) CompleteSearchPathList.clear();
}

void TSearchPathManager::ReplaceInSessionlist(const QString& SourceFileName, const QString& DestFileName) {
  std::scoped_lock lock(FCSSearching);
  const auto it = FSessionCacheFileList_Source.find(SourceFileName);
  // SourceFileName is the name once searched for, not the path found. A name without a record is
  // ignored.
  if (it != FSessionCacheFileList_Source.end()) FSessionCacheFileList_Target[it->second] = DestFileName;
}

void TSearchPathManager::SetDisabled(bool Value) {
  if (Value) {
    ++FDisabledCounter;
    return;
  }
  // Counts down without going below zero. A failed exchange reloads n, so the test for n > 0 is
  // repeated on the current value. A surplus false at 0 leaves 0, and the next true still
  // disables.
  int32_t n = FDisabledCounter.load();
  while (n > 0 && !FDisabledCounter.compare_exchange_weak(n, n - 1)) {
  }
}

QStringList TSearchPathManager::CompleteSearchPathFolders() const {
  std::scoped_lock lock(FCSSearching);
  return QStringList(CompleteSearchPathList.begin(), CompleteSearchPathList.end());
}

// ---- the folder list ----

void TSearchPathManager::AddSearchFolder(const QString& FolderName, bool Recursive) {
  std::scoped_lock lock(FCSSearching);
  const QString folder = FolderPartOf(FolderName);
  if (folder.isEmpty()) return;
  std::set<QString> seen;
  AddSearchFolderRecursive(folder, Recursive, seen);
}

void TSearchPathManager::AddSearchFolderRecursive(const QString& Folder, bool Recursive, std::set<QString>& Seen) {
  // Iterative, and every real folder once, so deep trees and link loops end.
  std::deque<QString> queue{Folder};
  while (!queue.empty()) {
    const QString folder = queue.front();
    queue.pop_front();
    const QFileInfo fi(folder);
    // A folder that vanished or cannot be listed is skipped, and the rest of the queue goes on.
    if (!fi.isDir()) continue;
    QString reason;
    if (!FolderCanBeListed(folder, &reason)) {
      Log(QStringLiteral("Searchpath cannot be read [") + folder + QStringLiteral("]: ") + reason);
      continue;
    }
    // The canonical path resolves links. If "/m/a/up" links to "/m", it resolves to "/m", which is
    // already in Seen, so the walk does not continue into "/m/a/up/a/up" and so on.
    if (!Seen.insert(fi.canonicalFilePath()).second) continue;
    // Only a new folder is logged, but the walk goes into its subfolders either way, so subfolders
    // created since the last walk are picked up.
    if (CompleteSearchPathList.insert(folder).second)
      Log(QStringLiteral("Updating searchpath [") + folder + QLatin1Char(']'));
    if (!Recursive) continue;
    const QStringList subs = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& sub : subs) {
      // ESC ends the walk with the folders added so far; they stay in the list.
      if (SearchEscapeKeyDown()) return;
      queue.push_back(folder + sub + QLatin1Char('/'));
    }
  }
}

// Throws away the folder list and the session lists, then collects the folders again from the
// program's own folders and the user's lines. The order of the roots here does not matter to the
// scan, since the list sorts itself by name.
void TSearchPathManager::RebuildCompleteList(const QString& NamePart) {
  Log(QStringLiteral("Searching [") + NamePart + QStringLiteral("] FAILED -> Rebuild searchpath list and retry..."));
  ClearSearchCache(true);
  for (const QString* root : {&FFirstSearchPath, &WarpPresetsFolder, &SoftedgeMaskPresetsFolder, &ProjectsFolder,
                              &MacrosFolder, &MacroLibraryFolder, &ImageLibraryFolder})
    if (IsFolder(*root)) AddSearchFolder(WithSlash(*root), true);
  // Taken by reference, so a '/' added below stays in FPathList and later shows in SearchPath().
  for (QString& folder : FPathList) {
    if (SearchEscapeKeyDown()) break;
    // A blank line would otherwise name the file system's root.
    if (folder.trimmed().isEmpty()) continue;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    if (IsFolder(folder)) AddSearchFolder(folder, true);
  }
  // Set after the walk, so the time a long rebuild takes does not use up the interval.
  FNext_AllowedUpdateTime = GetGlobalMSecClock() + kRebuildIntervalMSec;
}

// The file of that name in the folder, spelt as on disk (names match without regard to case,
// as on the system the projects come from); empty when there is none.
QString TSearchPathManager::FindInFolder(const QString& Folder, const QString& NamePart) const {
  return FileNameAsOnDisk(Folder + NamePart);
}

// Scans the folder list for the name and makes at most two passes: a miss may trigger a rebuild,
// and SearchFile_FirstRun, set by SearchFile, allows one retry after it. The caller holds the
// lock.
bool TSearchPathManager::FolderSearch(QString& AFileName, const QString& NamePart, bool CanRekurse) {
  for (;;) {
    const QString folderPart = FolderPartOf(AFileName);
    // The folder the name points to is walked with its subfolders first, so a file moved slightly
    // deeper is found without a rebuild.
    if (IsFolder(folderPart)) AddSearchFolder(folderPart, true);

    std::vector<QString> matches;
    bool escaped = false;
    for (const QString& folder : CompleteSearchPathList) {
      if (SearchEscapeKeyDown()) {
        // Matches collected before ESC are still used below; only without a result does ESC end
        // the search, and then before any rebuild.
        escaped = true;
        break;
      }
      Log(QStringLiteral("Searching [") + NamePart + QStringLiteral("] in [") + folder + QLatin1Char(']'), false);
      const QString match = FindInFolder(folder, NamePart);
      if (!match.isEmpty()) matches.push_back(match);
    }

    QString result;
    if (matches.size() == 1) {
      result = matches.front();
    } else if (matches.size() > 1) {
      // The match that shares the longest tail of folders with the requested name.
      QString tail = AFileName.toLower();
      // Cuts one leading folder per round until a match contains the rest. For "/old/img/a.png"
      // with matches "/new/b/a.png" and "/new/img/a.png", the tail "old/img/a.png" fits neither,
      // then "img/a.png" picks the second.
      for (;;) {
        if (SearchEscapeKeyDown()) break;
        qsizetype sep = tail.indexOf(QLatin1Char('\\'));
        if (sep < 0) sep = tail.indexOf(QLatin1Char('/'));
        if (sep < 0) {
          // Reached when the requested name has no folders left to compare; the match from the
          // folder that sorts first wins.
          result = matches.front();
          break;
        }
        tail = tail.mid(sep + 1);
        for (const QString& m : matches)
          if (m.toLower().contains(tail)) {
            result = m;
            break;
          }
        if (!result.isEmpty()) break;
      }
    }
    if (!result.isEmpty()) {
      AFileName = result;
      return true;
    }
    if (escaped) return false;
    // An empty list is rebuilt regardless of the clock and of CanRekurse, as there was nothing to
    // scan.
    const bool rebuild = CompleteSearchPathList.empty() ||
                         (CanRekurse && GetGlobalMSecClock() >= FNext_AllowedUpdateTime);
    if (!rebuild) return false;
    RebuildCompleteList(NamePart);
    // On the second pass the flag is already false, which ends the loop even if the list is still
    // empty.
    if (!SearchFile_FirstRun) return false;
    SearchFile_FirstRun = false;
  }
}

// ---- session lists ----

bool TSearchPathManager::SessionLookup(const QString& Name, QString& Result) const {
  const auto it = FSessionCacheFileList_Source.find(Name);
  if (it == FSessionCacheFileList_Source.end()) return false;
  // True with an empty Result means that the name was searched before and not found.
  Result = FSessionCacheFileList_Target.value(it->second);
  return true;
}

void TSearchPathManager::SessionRecord(const QString& Name, const QString& Result) {
  const auto it = FSessionCacheFileList_Source.find(Name);
  if (it != FSessionCacheFileList_Source.end()) {
    FSessionCacheFileList_Target[it->second] = Result;
    return;
  }
  // Appended first, so that size - 1 is the new entry's position. Positions stay valid because
  // targets are only overwritten or appended until both lists are cleared.
  FSessionCacheFileList_Target.append(Result);
  FSessionCacheFileList_Source.emplace(Name, int32_t(FSessionCacheFileList_Target.size() - 1));
}

// ---- searching ----

bool TSearchPathManager::SearchFile(QString& AFileName, bool CanRekurse, bool SearchInCurrentProjectsFiles,
                                    bool SkipNETSearchIfRecursedSearchInProgress, bool AllowNETSearch) {
  // Reports success with the name unchanged, and without waiting for a search that holds the lock.
  if (Disabled()) return true;
  if (AFileName.isEmpty()) return false;

  std::scoped_lock lock(FCSSearching);
  ++SearchRekursion;
  // Lowers the depth on every way out, including a throw. It is destroyed before the lock, so the
  // count changes only while the mutex is held.
  struct TDepthGuard {
    std::atomic<int32_t>& Depth;
    ~TDepthGuard() { --Depth; }
  } depthGuard{SearchRekursion};

  ISearchPathLANGroupHook* lan = g_LANGroupHook.Installed();
  ISearchPathProjectHook* project = g_ProjectHook.Installed();
  const TRoles roles = CurrentRoles();
  const QString namePart = ExtractFileNameEx(AFileName);
  // AFileName is rewritten by the steps below; this copy is the key of the session record and the
  // name given back after a failure.
  const QString requested = AFileName;
  bool found = false;
  bool searched = false;  // not settled at once: recorded and logged
  bool record = false;

  // Disabled is tested again because it may have been set while this call waited for the lock.
  // Network paths are accepted without checking that the file exists.
  if (Disabled() || namePart.isEmpty() || IsNetworkPath(AFileName)) {
    found = true;
  } else if (!AllowNETSearch && !roles.Client && !roles.Server && FileExistsEx(AFileName)) {
    found = true;
  } else {
    searched = true;
    record = true;
    SearchFile_FirstRun = true;
    // Each test excludes the earlier ones, so a file has at most one of these kinds and the
    // branches below need not rank them.
    const bool isProject = IsProjectFile(namePart, true);
    const bool isUndo = !isProject && IsUndoFileExtension(namePart);
    const bool isWarp = !isProject && !isUndo && IsWarpFile(namePart);
    const bool isMask = !isProject && !isUndo && !isWarp && IsSoftedgeMaskFile(namePart);

    // A server replaces the folder sent with the name by its own: base techniques, warps and masks
    // are recognised by the file name alone.
    if (roles.Server && !roles.Client) {
      QString graphics, compute;
      if (const TBaseTechniqueFileNamesHook names = g_TechniqueHook.Installed()) names(graphics, compute);
      if (!graphics.isEmpty() && SameTextCI(namePart, ExtractFileNameEx(graphics))) {
        AFileName = graphics;
        found = FileExistsEx(AFileName);
      } else if (!compute.isEmpty() && SameTextCI(namePart, ExtractFileNameEx(compute))) {
        AFileName = compute;
        found = FileExistsEx(AFileName);
      } else if (isWarp) {
        // Joined without adding a separator, so the preset folder has to end with '/'.
        AFileName = WarpPresetsFolder + namePart;
        found = FileExistsEx(AFileName);
      } else if (isMask) {
        AFileName = SoftedgeMaskPresetsFolder + namePart;
        found = FileExistsEx(AFileName);
      } else if (!AllowNETSearch && !isUndo && lan) {
        AFileName = lan->AdjustFileNameFromDUDEVOPath(AFileName);
      }
    }
    if (roles.Client && !found && AllowNETSearch && lan)
      AFileName = lan->AdjustFileNameToDUDEVOPath(AFileName, true, false);

    // A server looks in the used files even if the caller did not ask for it. While a project
    // loads, the hook is not consulted for names.
    if (!found && project && !project->IsProjectLoading() && (SearchInCurrentProjectsFiles || roles.Server)) {
      if (isProject) {
        if (!roles.Client) found = project->GetFullProjectFileNameIfOpened(AFileName);
      } else if (!isUndo && !isWarp && !isMask) {
        found = project->SearchFileNameInUsedFiles(AFileName);
      }
    }
    if (!found && FileExistsEx(AFileName)) found = true;

    if (!found) {
      bool endSearch = false;
      if (roles.Client) {
        const QString clientFolder = ClientProjectsFolder.isEmpty() ? QString() : WithSlash(ClientProjectsFolder);
        // Changing the first folder clears all caches, so this comes before the session lookup;
        // later searches find the folder already set.
        if (!clientFolder.isEmpty() && !SameTextCI(FFirstSearchPath, clientFolder)) SetFirstSearchPath(clientFolder);
        endSearch = isUndo;
      }
      if (!endSearch && !(roles.Server && isProject)) {
        QString recorded;
        if (SessionLookup(AFileName, recorded)) {
          // A remembered failure does not stop the folder scan below; it only avoids recording the
          // same failure again when no scan follows.
          if (recorded.isEmpty()) {
            AFileName = requested;
            record = false;
          } else {
            AFileName = recorded;
            // A remembered file may have been deleted since. The search then goes on with the
            // recorded name in AFileName.
            found = FileExistsEx(recorded);
          }
        }
      }
      // Clients do not scan folders; what they lack can only come from the server.
      if (!endSearch && !found && !roles.Client) {
        found = FolderSearch(AFileName, namePart, CanRekurse);
        record = true;
      }
    }
  }

  // A depth of 1 means this is the outermost search, so a caller can keep nested searches from
  // each waiting for the server.
  if (AllowNETSearch && SearchDUDEVOMode() && !AFileName.isEmpty() && !IsNetworkPath(AFileName) &&
      (!SkipNETSearchIfRecursedSearchInProgress || SearchRekursion.load() == 1)) {
    // While a LAN-group edit is replayed, a file already found is used as it is and the server is
    // not asked.
    if (!(found && project && project->IsExecutingNETEdit())) {
      if (lan) found = lan->ReceiveFileFromServer(AFileName, kReceiveTimeOutMSec, false, found);
      else found = FileExistsEx(AFileName) || found;
    }
  }
  if (!found && AFileName.isEmpty()) AFileName = requested;

  if (searched && record) {
    // A failure is stored as an empty target. A server stores only successes.
    if (found || !roles.Server) SessionRecord(requested, found ? AFileName : QString());
    // The project being loaded now refers to another path, so it counts as modified; a difference
    // in case alone does not.
    if (found && project && project->IsProjectLoading() && !SameTextCI(AFileName, requested))
      project->SetModifiedWhileLoading();
  }
  if (searched) {
    if (!found) Log(QStringLiteral("Searching FAILED for [") + requested + QLatin1Char(']'));
    else if (AFileName != requested)
      Log(QStringLiteral("Searching OK for [") + requested + QStringLiteral("], found in [") + AFileName +
          QLatin1Char(']'));
  }
  return found;
}

// Drops the success flag: the returned name may be one that was not found, so callers who need to
// know must use SearchFile.
QString TSearchPathManager::SearchFile2(const QString& AFileName, bool CanRekurse, bool SearchInCurrentProjectsFiles,
                                        bool SkipNETSearchIfRecursedSearchInProgress, bool AllowNETSearch) {
  QString name = AFileName;
  SearchFile(name, CanRekurse, SearchInCurrentProjectsFiles, SkipNETSearchIfRecursedSearchInProgress, AllowNETSearch);
  return name;
}

// ---- unit start and end ----

void SearchPath_Manager_Initialization(bool IsFirstInstance) {
  if (!IsFirstInstance || SearchPathManager) return;
  // Must come before the constructor, which reads ConfigurationFolder and ProgramFolder.
  InitGlobalDefinitions();
  SearchPathManager = new TSearchPathManager();
}

// The mutex is a member of the manager, so no thread may still be searching when it is freed.
void SearchPath_Manager_Finalization() { FreeAndNilLogged(SearchPathManager); }
