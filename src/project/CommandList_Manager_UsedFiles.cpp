// TCommandListmanager: used files, the folder watch and the idle step.

#include "project/CommandList_Manager_UsedFiles.h"
#include "core/Global_StartupManager_State.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/SearchPath_Manager.h"
#include "project/CommandList_Manager_Containers.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStorageInfo>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>
#include <vector>

// ---- the folder watch -----------------------------------------------------------------------

TUsedFilesFolderWatch::TUsedFilesFolderWatch() = default;

bool TUsedFilesFolderWatch::EnsureWatcher() {
  if (FWatcher) return true;
  // Change notifications arrive through the event loop: without an application object there
  // is none, and nothing is watched (logged once).
  if (!QCoreApplication::instance()) {
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
      CommandListManagerLog(QStringLiteral("Folder-watch-list: no application event loop, folders are not watched"));
    return false;
  }
  FWatcher = std::make_unique<QFileSystemWatcher>();
  QObject::connect(FWatcher.get(), &QFileSystemWatcher::directoryChanged, [this](const QString& Path) {
    FSignalled.insert(Key(Path));
    // A folder that vanished lost its watch: it counts as a failed watch and is tried again.
    if (!QFileInfo(Path).isDir()) FWatched[Key(Path)] = false;
  });
  QObject::connect(FWatcher.get(), &QFileSystemWatcher::fileChanged, [this](const QString& Path) {
    FSignalled.insert(Key(QFileInfo(Path).absolutePath()));
    // A file replaced by rename drops its watch: take the new one.
    if (QFileInfo::exists(Path) && !FWatcher->files().contains(Path) && !FWatcher->addPath(Path)) FFiles.erase(Path);
  });
  return true;
}

void TUsedFilesFolderWatch::WatchFile(const QString& FileName) {
  const QString f = QDir::cleanPath(QDir::fromNativeSeparators(FileName));
  if (!IsWatched(QFileInfo(f).absolutePath()) || !QFileInfo(f).isFile()) return;
  if (FFiles.insert(f).second && !FWatcher->addPath(f)) FFiles.erase(f);
}

TUsedFilesFolderWatch::~TUsedFilesFolderWatch() = default;

QString TUsedFilesFolderWatch::Key(const QString& Folder) {
  QString k = QDir::cleanPath(QDir::fromNativeSeparators(Folder));
  return k;
}

bool TUsedFilesFolderWatch::Watch(const QString& Folder) {
  if (!EnsureWatcher()) return false;
  const QString k = Key(Folder);
  const bool ok = QFileInfo(k).isDir() && (FWatcher->directories().contains(k) || FWatcher->addPath(k));
  FWatched[k] = ok;
  return ok;
}

bool TUsedFilesFolderWatch::IsWatched(const QString& Folder) const {
  auto it = FWatched.find(Key(Folder));
  return it != FWatched.end() && it->second;
}

bool TUsedFilesFolderWatch::IsInvalid(const QString& Folder) const {
  auto it = FWatched.find(Key(Folder));
  return it != FWatched.end() && !it->second;
}

void TUsedFilesFolderWatch::MarkInvalid(const QString& Folder) {
  const QString k = Key(Folder);
  if (FWatcher) FWatcher->removePath(k);
  FWatched[k] = false;
}

bool TUsedFilesFolderWatch::TakeSignalled(const QString& Folder) { return FSignalled.erase(Key(Folder)) > 0; }

void TUsedFilesFolderWatch::Clear() {
  FWatched.clear();
  FFiles.clear();
  FSignalled.clear();
  if (!FWatcher) return;
  const QStringList paths = FWatcher->directories() + FWatcher->files();
  if (!paths.isEmpty()) FWatcher->removePaths(paths);
}

QString IStoreServicesHook::DriveTypeOfFolder(const QString& Folder) {
  const QStorageInfo info(Folder);
  if (!info.isValid()) return QStringLiteral("NOT EXISTING");
  const QByteArray fs = info.fileSystemType().toLower();
  if (fs.startsWith("nfs") || fs.startsWith("cifs") || fs.startsWith("smb") || fs.contains("sshfs") ||
      fs.startsWith("9p") || fs.startsWith("afs"))
    return QStringLiteral("REMOTE");
  if (fs == "iso9660" || fs == "udf") return QStringLiteral("CDROM");
  if (fs == "ramfs") return QStringLiteral("RAM Disk");
  return QStringLiteral("FIXED");
}

// ---- helpers --------------------------------------------------------------------------------

namespace {

std::atomic<bool> g_RecalcUsedFilesRunning{false};

bool LessCI(const QString& A, const QString& B) { return CompareTextCI(A, B) < 0; }

// The path up to and including the last delimiter.
QString FolderOf(const QString& FileName) {
  const int32_t i = static_cast<int32_t>(std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\'))));
  return i < 0 ? QString() : FileName.left(i + 1);
}

// Position of Text in a list sorted ignoring ASCII case, or -1.
int32_t IndexOfCI(const QStringList& List, const QString& Text) {
  auto it = std::lower_bound(List.begin(), List.end(), Text, LessCI);
  return (it != List.end() && SameTextCI(*it, Text)) ? static_cast<int32_t>(it - List.begin()) : -1;
}

// Inserts Text into a list sorted ignoring ASCII case unless present; true when inserted.
bool InsertUniqueCI(QStringList& List, const QString& Text) {
  auto it = std::lower_bound(List.begin(), List.end(), Text, LessCI);
  if (it != List.end() && SameTextCI(*it, Text)) return false;
  List.insert(it, Text);
  return true;
}

constexpr int32_t VisualAddresses = 300;

TUsedFileIdentity UsedFileIdentity(const QString& FileName) {
  std::error_code ec;
  const std::filesystem::path p(FileName.toStdString());
  TUsedFileIdentity id;
  id.Size = static_cast<int64_t>(std::filesystem::file_size(p, ec));
  if (ec) id.Size = -1;
  ec.clear();
  const auto t = std::filesystem::last_write_time(p, ec);
  id.WriteTime = ec ? 0 : static_cast<int64_t>(t.time_since_epoch().count());
  return id;
}

}  // namespace

// ---- the lists ------------------------------------------------------------------------------

void TCommandListmanager::RecalcCommandsWithUsedFilesList() {
  if (!FNeedsRecalcCommandsWithUsedFilesList || ProgramNotRunning.load()) return;
  if (g_RecalcUsedFilesRunning.exchange(true)) return;
  struct TReset {
    ~TReset() { g_RecalcUsedFilesRunning = false; }
  } reset;
  TStoreAccess access(this, false);
  if (!access.Held()) return;
  std::scoped_lock lock(FCommandsWithUsedFilesListsCS);
  try {
    CommandListManagerLog(QStringLiteral("Updating commands with used files list..."));
    FCommandsWithUsedFilesList->Clear();
    FUsedFilesList.clear();
    FUsedFileNamesList.clear();
    FUsedFileNamesList_Index.clear();
    ClearFolderWatchList();
    std::vector<QString> files;
    int32_t count = 0;
    for (TCustomCommand* c = BaseUniqueCommand(); c; c = c->FNextUniqueCommandPtr) {
      ++count;
      if (c->FCommandDeleted) continue;
      QStringList own;
      const bool uses = c->UsedFileNamesToStringList(own);
      for (const QString& f : own)
        if (!f.isEmpty()) files.push_back(f);
      if (uses) {
        CommandListManagerLog(QStringLiteral("Add to used files list: ") + c->CommandDescription(true), false);
        FCommandsWithUsedFilesList->Add(c, false);
      }
    }
    FCommandsCount = count;
    FNeedsRecalcCommandsCount = false;
    FCommandsWithUsedFilesList->Count();  // sorts it
    std::stable_sort(files.begin(), files.end(), LessCI);
    for (const QString& f : files)
      if (FUsedFilesList.isEmpty() || !SameTextCI(FUsedFilesList.last(), f)) FUsedFilesList.append(f);

    std::vector<std::pair<QString, int32_t>> names;
    for (int32_t i = 0; i < FUsedFilesList.size(); ++i) {
      const QString& file = FUsedFilesList[i];
      if (IsNetworkPath(file)) continue;
      names.emplace_back(ExtractFileNameEx(file), i);
      // Kept across rebuilds, so a change made before the next scan is still seen.
      FUsedFileIdentities.emplace(file.toUpper(), UsedFileIdentity(file));
      const QString folder = FolderOf(file);
      if (folder.isEmpty()) continue;
      if (!InsertUniqueCI(FUsedFoldersList, folder)) {
        FFolderWatch->WatchFile(file);
        continue;
      }
      const QString type = StoreServicesHook().DriveTypeOfFolder(folder);
      if (type == QLatin1String("REMOVABLE") || type == QLatin1String("FIXED")) {
        if (FFolderWatch->Watch(folder)) FFolderWatch->WatchFile(file);
      } else
        CommandListManagerLog(QStringLiteral("Folder-watch-list: NOT adding [Wrong drive-type: ") + type +
                              QStringLiteral("]: ") + folder);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return CompareTextCI(a.first, b.first) < 0; });
    for (const auto& n : names) {
      FUsedFileNamesList.append(n.first);
      FUsedFileNamesList_Index.push_back(n.second);
    }
    CommandListManagerLog(QStringLiteral("Updating commands with used files list...OK"));
  } catch (const std::exception& e) {
    CommandListManagerLog(QStringLiteral("TCommandListManager.RecalcCommandsWithUsedFilesList exception: ") +
                          QString::fromUtf8(e.what()));
  }
  FNeedsRecalcCommandsWithUsedFilesList = false;
}

QStringList TCommandListmanager::UsedFilesList() {
  TStoreAccess access(this, false);
  std::scoped_lock lock(FCommandsWithUsedFilesListsCS);
  return FUsedFilesList;
}

QStringList TCommandListmanager::UsedFoldersList() {
  std::scoped_lock lock(FCommandsWithUsedFilesListsCS);
  return FUsedFoldersList;
}

QStringList TCommandListmanager::ActiveFoldersToScanForChangedFiles() {
  std::scoped_lock lock(FCommandsWithUsedFilesListsCS);
  return FActiveFoldersToScanForChangedFiles;
}

TCustomCommand* TCommandListmanager::GetCommandsWithUsedFiles(int32_t Index) {
  TStoreAccess access(this, false);
  if (!access.Held()) return nullptr;
  std::scoped_lock lock(FCommandsWithUsedFilesListsCS);
  return FCommandsWithUsedFilesList ? FCommandsWithUsedFilesList->GetCommand(Index) : nullptr;
}

int32_t TCommandListmanager::CommandsWithUsedFilesCount() {
  TStoreAccess access(this, false);
  if (!access.Held()) return 0;
  std::scoped_lock lock(FCommandsWithUsedFilesListsCS);
  return FCommandsWithUsedFilesList ? FCommandsWithUsedFilesList->Count() : 0;
}

bool TCommandListmanager::SearchFileNameInUsedFiles(QString& aCompleteFileName) {
  TStoreAccess access(this, false);
  if (!access.Held()) return false;
  std::scoped_lock lock(FCommandsWithUsedFilesListsCS);
  const int32_t direct = IndexOfCI(FUsedFilesList, aCompleteFileName);
  if (direct >= 0 && FileExistsEx(FUsedFilesList[direct])) {
    aCompleteFileName = FUsedFilesList[direct];
    return true;
  }
  const QString name = ExtractFileNameEx(aCompleteFileName);
  auto it = std::lower_bound(FUsedFileNamesList.begin(), FUsedFileNamesList.end(), name, LessCI);
  int32_t best = -1;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (; it != FUsedFileNamesList.end() && SameTextCI(*it, name); ++it) {
    const size_t pos = static_cast<size_t>(it - FUsedFileNamesList.begin());
    const int32_t fileIndex = FUsedFileNamesList_Index[pos];
    if (fileIndex < 0 || fileIndex >= FUsedFilesList.size()) continue;
    const int64_t distance = std::abs(static_cast<int64_t>(CompareTextCI(FUsedFilesList[fileIndex], aCompleteFileName)));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = fileIndex;
      if (distance == 0) break;
    }
  }
  if (best >= 0 && FileExistsEx(FUsedFilesList[best])) {
    aCompleteFileName = FUsedFilesList[best];
    return true;
  }
  return false;
}

// ---- folder watch and scan ------------------------------------------------------------------

void TCommandListmanager::ClearFolderWatchList() {
  std::scoped_lock lock(FCommandsWithUsedFilesListsCS);
  CommandListManagerLog(QStringLiteral("Clearing folder-watch-list..."));
  if (FFolderWatch) FFolderWatch->Clear();
  FUsedFoldersList.clear();
  CommandListManagerLog(QStringLiteral("Clearing folder-watch-list...OK"));
}

bool TCommandListmanager::ScanForChangedFilesInProgress() const { return FScanAndUpdateAllUsedFiles_Index >= 0; }

void TCommandListmanager::ForceScanAndUpdateAllFilesInCommandsWithUsedFilesList(int64_t NextTimeToCheck) {
  std::scoped_lock lock(FCommandsWithUsedFilesListsCS);
  FScanAndUpdateAllUsedFiles_Index = std::numeric_limits<int32_t>::max();
  FScanAndUpdateAllUsedFilesStartTime = NextTimeToCheck;
  CommandListManagerLog(QStringLiteral("Scanning for changed files BEGIN..."));
}

void TCommandListmanager::ScanForUsedFoldersChanged() {
  std::scoped_lock lock(FCommandsWithUsedFilesListsCS);
  if (FUsedFoldersList.isEmpty()) return;
  const int64_t passStart = GetGlobalMSecClock();
  bool anyChanged = false;
  int32_t& pos = FScanForUsedFoldersChanged_ScanListIndex;
  if (pos < 0 || pos >= FUsedFoldersList.size()) pos = 0;
  while (pos < FUsedFoldersList.size()) {
    const QString folder = FUsedFoldersList[pos];
    if (FFolderWatch->IsInvalid(folder) && !FFolderWatch->Watch(folder)) FNeedsRecalcCommandsWithUsedFilesList = true;
    if (FFolderWatch->TakeSignalled(folder)) {
      CommandListManagerLog(QStringLiteral("Directory watcher: Change notification [") + folder + QStringLiteral("]"));
      InsertUniqueCI(FActiveFoldersToScanForChangedFiles, folder);
      if (SearchPathManager) SearchPathManager->SetNext_AllowedUpdateTime(0);
      anyChanged = true;
    }
    ++pos;
    if (GetGlobalMSecClock() != passStart) break;
  }
  if (anyChanged) ForceScanAndUpdateAllFilesInCommandsWithUsedFilesList(0);
}

bool TCommandListmanager::FileChangedInThisScan(const QString& FileName) {
  const QString key = FileName.toUpper();
  if (FChangedFilesOfScan.count(key)) return true;
  const TUsedFileIdentity now = UsedFileIdentity(FileName);
  auto it = FUsedFileIdentities.find(key);
  // A file whose identity (size, last write time in file-system ticks) is known changed when
  // the identity did: this also sees a change within the millisecond of the last scan, and a
  // file merely created after the project was opened is not reported. An unknown file is
  // judged by the file cache's dates.
  const bool changed = it != FUsedFileIdentities.end()
                           ? !(it->second == now)
                           : StoreServicesHook().FileChangedSince(FileName, FScanAndUpdateLastDate);
  FUsedFileIdentities[key] = now;
  if (changed) FChangedFilesOfScan.insert(key);
  return changed;
}

bool TCommandListmanager::IsCurrentlyShownByVisualEngine(TCustomCommand* ACommand) {
  const int32_t a = ACommand->FAddress;
  if (a < 0 || a >= VisualAddresses) return false;
  IVisualEngineHook& v = VisualEngineHook();
  return v.ObjectDeviceActualLoadObjectCommand(a) == ACommand || v.ModifierDeviceActualLoadImageCommand(a) == ACommand;
}

void TCommandListmanager::CheckCommandForChangedFiles(TCustomCommand* ACommand) {
  if (!ACommand || ACommand->FCommandDeleted) return;
  QStringList files;
  ACommand->UsedFileNamesToStringList(files);
  bool anyChanged = false;
  for (const QString& file : files) {
    if (IndexOfCI(FActiveFoldersToScanForChangedFiles, FolderOf(file)) < 0) continue;
    if (!FileChangedInThisScan(file)) continue;
    CommandListManagerLog(QStringLiteral("Found changed file[") + file + QStringLiteral("] used in: ") +
                          ACommand->CommandDescription(true));
    LANGroupHook().ForceUpdateFileToClients(file);
    anyChanged = true;
  }
  if (anyChanged) ACommand->UsedFilesWereUpdated();
}

void TCommandListmanager::ScanAndUpdateSlice() {
  IVisualEngineHook& visual = VisualEngineHook();
  if (FScanAndUpdateAllUsedFiles_Index < 0 || GetGlobalMSecClock() < FScanAndUpdateAllUsedFilesStartTime ||
      FActiveFoldersToScanForChangedFiles.isEmpty() || visual.WaitFor_UpdatedAndWaiting())
    return;
  const bool playing = TransportHook().IsPlaying();
  if (playing && visual.AnyObjectLoadingOrBusy()) return;
  const auto finish = [this] {
    FActiveFoldersToScanForChangedFiles.clear();
    CommandListManagerLog(QStringLiteral("Scanning for changed files FINISHED!"));
    FScanAndUpdateLastDate = FScanAndUpdateNextDate;
    FScanAndUpdateLastFileTime = static_cast<int64_t>(DateTimeToFileTime(FScanAndUpdateLastDate));
    FScanAndUpdateAllUsedFiles_Index = -1;
  };
  const int32_t count = FCommandsWithUsedFilesList->Count();
  if (FScanAndUpdateAllUsedFiles_Index >= count) {
    FScanAndUpdateNextDate = QDateTime::currentDateTime();
    FChangedFilesOfScan.clear();
    FScanAndUpdateAllUsedFiles_Index = count - 1;
    CommandListManagerLog(QStringLiteral("Scanning for changed files in actual commands (@Locator)..."));
    for (int32_t a = 0; a < VisualAddresses; ++a) {
      CheckCommandForChangedFiles(visual.ObjectDeviceActualLoadObjectCommand(a));
      CheckCommandForChangedFiles(visual.ModifierDeviceActualLoadImageCommand(a));
    }
    // Nothing else to scan: the scan is over (its date must move on, or the same changes would
    // be reported again by every later scan).
    if (count == 0) finish();
    return;
  }
  const int64_t budget = playing ? 0 : 2;
  const int64_t sliceStart = GetGlobalMSecClock();
  while (FScanAndUpdateAllUsedFiles_Index >= 0) {
    CommandListManagerLog(QStringLiteral("Scanning for changed files (") + QString::number(FScanAndUpdateAllUsedFiles_Index) +
                              QStringLiteral(" commands to go)..."),
                          false);
    TCustomCommand* c = FCommandsWithUsedFilesList->GetCommand(FScanAndUpdateAllUsedFiles_Index);
    --FScanAndUpdateAllUsedFiles_Index;
    if (c && !IsCurrentlyShownByVisualEngine(c)) CheckCommandForChangedFiles(c);
    if (FScanAndUpdateAllUsedFiles_Index < 0 || visual.AnyObjectLoadingOrBusy()) break;
    if (GetGlobalMSecClock() - sliceStart > budget) break;
  }
  if (FScanAndUpdateAllUsedFiles_Index < 0) finish();
}

void TCommandListmanager::IdleAction(int64_t IdleTime) {
  try {
    TStoreAccess access(this, false);
    if (!access.Held()) return;
    if (NeedsDisplayTitel.exchange(false)) OwnerServices().FileDirtyChanged(this);
    if (TCustomCommand* current = ActualCommand())
      if (!FDragDropDropping) current->IdleAction(IdleTime);
    if (IdleTime >= FFolderWatcherNextUpdateTime) {
      if (!TransportHook().IsSaving()) {
        std::scoped_lock lock(FCommandsWithUsedFilesListsCS);
        ScanForUsedFoldersChanged();
        ScanAndUpdateSlice();
      }
      FFolderWatcherNextUpdateTime = GetGlobalMSecClock() + 10;
    }
  } catch (const std::exception& e) {
    CommandListManagerLog(QStringLiteral("TCommandListManager.IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}
