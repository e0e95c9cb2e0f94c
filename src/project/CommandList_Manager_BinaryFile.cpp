/*
 * Saves commands of a store to a stream, puts them back, and binds both to the undo manager's
 * events. A snapshot is a header, the save mode, the project length, the last save time and an
 * entry count, followed by full command records or, for bsmDelete, only GUIDs. Loading checks the
 * snapshot first, then changes the store under its access lock and a bulk scope. A restore runs
 * from Undo_RestoreItBegin through Undo_RestoreIt to Undo_RestoreItEnd; the begin takes the
 * store's lock, the end gives it back, and two flags carry the state between them.
 */
#include "project/CommandList_Manager_BinaryFile.h"

#include <optional>

#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/SearchPath_Manager.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_Containers.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Undo_Manager.h"

#include <vector>

const QString BinarySavedCommandsHeader = QStringLiteral("[ORV Caldrix2 binary saved commands file 1.1]");

namespace {

void BinaryLog(const QString& Text, bool WriteToFile = true, bool Pump = false) {
  LogEntry(Text, WriteToFile, Pump, QStringLiteral("CommandListManager"));
}

QString Elapsed(int64_t T0) { return QString::number(GetGlobalMSecClock() - T0) + QStringLiteral(" ms"); }

enum class TChoice { All, InProgress, Selected, Single, None };

// Which commands a SaveMode 1 or 2 file holds, in their order.
TChoice ChooseCommands(TCommandListmanager* Store, std::vector<TCustomCommand*>& Out) {
  Out.clear();
  const int32_t inProgress = Store->CommandsInProgressCount();
  const int32_t selected = Store->SelectedCommandsCount();
  // The commands in progress win only when they outnumber the selection: with 3 in progress and 2
  // selected the three are taken, with 3 and 3 the selection. Null entries are left out, so Out
  // can be shorter than the count asked for.
  if (inProgress > 0 && selected < inProgress) {
    for (int32_t i = 0; i < inProgress; ++i)
      if (TCustomCommand* c = Store->GetCommandsInProgress(i)) Out.push_back(c);
    return TChoice::InProgress;
  }
  if (selected > 0) {
    for (int32_t i = 0; i < selected; ++i)
      if (TCustomCommand* c = Store->GetSelectedCommands(i)) Out.push_back(c);
    return TChoice::Selected;
  }
  if (TCustomCommand* c = Store->ActualCommand()) {
    Out.push_back(c);
    return TChoice::Single;
  }
  if (TCustomCommand* c = Store->CommandsInProgressOwner()) {
    Out.push_back(c);
    return TChoice::Single;
  }
  return TChoice::None;
}

}  // namespace

// Loading a bsmAll file empties the store first, so the widened mode has to be the one written to
// the file. bsmDelete is never widened; with nothing chosen it yields a file with 0 entries.
int32_t BinaryFileEffectiveSaveMode(TCommandListmanager* Store, int32_t SaveMode) {
  if (SaveMode == bsmSome && Store->SelectedCommandsCount() == 0 && !Store->ActualCommand() &&
      !Store->CommandsInProgressOwner())
    return bsmAll;
  return SaveMode;
}

bool SaveProjectToBinaryFile(TCommandListmanager* Store, IBinaryFileProject* Project, TQMTFileStream& Datei,
                             bool SetDirty, int32_t SaveMode, const QString& InfoStr) {
  const int64_t t0 = GetGlobalMSecClock();
  IBinaryFileProject neutral;
  if (!Project) Project = &neutral;
  TStoreAccess access(Store, false);
  if (!access.Held()) return false;
  BinaryLog(QStringLiteral("Binary saving commands[") + InfoStr + QStringLiteral("]..."));
  if (SetDirty) Project->SetFileDirty(true);
  SaveMode = BinaryFileEffectiveSaveMode(Store, SaveMode);
  Store->UpdateLists(false, true);

  std::vector<TCustomCommand*> commands;
  TChoice choice = TChoice::None;
  if (SaveMode == bsmAll) {
    TCustomCommand* last = nullptr;
    for (int32_t i = 0; TCustomCommand* c = Store->Commands(i, last); ++i) commands.push_back(c);
    choice = TChoice::All;
  } else if (SaveMode == bsmSome || SaveMode == bsmDelete) {
    choice = ChooseCommands(Store, commands);
  }
  const auto n = static_cast<int32_t>(commands.size());
  // LoadProjectFromBinaryFile reads these fields in the same order, so both sides have to change
  // together. The mode written is the effective one, which decides there how the entries are read.
  Datei.WriteIndexString(BinarySavedCommandsHeader);
  Datei.WriteInteger(SaveMode);
  Datei.WriteInt64(Project->ProjektLength());
  Datei.WriteInt64(Project->ProjectLastSaveDateTime());
  Datei.WriteInteger(n);
  if (choice == TChoice::Single) BinaryLog(InfoStr + QStringLiteral(" (saving actual command)..."), false, true);
  const QString label = choice == TChoice::All          ? QStringLiteral(" command(s) (Undo-List))...")
                        : choice == TChoice::InProgress ? QStringLiteral(" command(s) (ASC-List))...")
                                                        : QStringLiteral(" command(s) (Selected-List))...");
  for (int32_t i = 0; i < n; ++i) {
    if (choice != TChoice::Single)
      BinaryLog(InfoStr + QStringLiteral(" (saving %1 of %2").arg(i + 1).arg(n) + label, false, true);
    if (SaveMode == bsmDelete) {
      // Restoring such a file deletes the commands with these GUIDs, so their contents are not
      // needed.
      Datei.WriteInteger(commands[i]->CommandGUID());
    } else {
      commands[i]->BinaryWriteCommand(Datei);
    }
  }
  BinaryLog(QStringLiteral("Binary saving %1 commands[").arg(n) + InfoStr + QStringLiteral("]...OK) (in ") +
            Elapsed(t0) + QStringLiteral(")"));
  return true;
}

bool LoadProjectFromBinaryFile(TCommandListmanager* Store, IBinaryFileProject* Project, TQMTFileStream& Datei,
                               const QString& InfoStr) {
  const int64_t t0 = GetGlobalMSecClock();
  IBinaryFileProject neutral;
  if (!Project) Project = &neutral;

  // Everything is checked before the store changes: a refused snapshot leaves the project as it was.
  if (!Datei.ReadIndexString(BinarySavedCommandsHeader)) {
    BinaryLog(QStringLiteral("Binary reading commands[") + InfoStr + QStringLiteral("]: not a binary saved commands file (") +
              Datei.FileName() + QStringLiteral("), nothing read"));
    return false;
  }
  const int32_t saveMode = Datei.ReadInteger();
  const int64_t length = Datei.ReadInt64();
  (void)Datei.ReadInt64();  // last save time: not used on reading
  const int32_t n = Datei.ReadInteger();
  QString reason;
  bool valid = n >= 0;
  if (!valid) {
    reason = QStringLiteral("negative number of entries %1").arg(n);
  } else if (saveMode == bsmDelete) {
    // Each GUID takes 4 bytes, so 3 entries need 12 bytes after the current position. The product
    // is formed in 64 bits, as a count of 600,000,000 would overflow 32.
    valid = Datei.Size() - Datei.Position() >= 4 * int64_t(n);
    if (!valid) reason = QStringLiteral("the file ends before its %1 entries").arg(n);
  } else {
    // The entries are read later from the stream's position, so the check has to leave it at the
    // first record.
    valid = TCustomCommand::BinaryCheckCommandRecords(Datei, n, reason);
  }
  if (!valid) {
    BinaryLog(QStringLiteral("Binary reading commands[") + InfoStr + QStringLiteral("] refused: ") + reason);
    return false;
  }

  TStoreAccess access(Store, true);
  if (!access.Held()) return false;
  // Held in an optional so that the scope can be ended by hand before the store access is
  // released; left to its destructor, it would end only at the return.
  std::optional<TStoreBulkExclusiveScope> bulk;
  bulk.emplace();
  // No return follows until the end: even a break from the reading loop passes the lines that
  // switch the loading flag, MultiSelect and the update mode back.
  Project->SetIsLoadingCommands(true);
  Store->SetUpdateCommands_Mode(false);
  Store->ClearCommandsInProgress(nullptr);
  Project->SetFileDirty(true);

  const bool oldMultiSelect = Store->MultiSelect;
  Store->UnSelectAll();
  Store->MultiSelect = true;
  Store->UpdateLists(false, true);
  BinaryLog(QStringLiteral("Binary reading %1 commands[").arg(n) + InfoStr + QStringLiteral("]..."));
  if (saveMode == bsmDelete) {
    for (int32_t i = 0; i < n; ++i) {
      const int32_t guid = Datei.ReadInteger();
      BinaryLog(InfoStr + QStringLiteral(" (reading %1 of %2 command(s) [to delete]...)").arg(i).arg(n), false, true);
      if (TCustomCommand* c = Store->FindCommandByGUID(guid)) c->DeleteCommand();
    }
  } else {
    // Only a full snapshot empties the store first; a bsmSome file is read in beside the commands
    // already there.
    if (saveMode == bsmAll) Store->DeleteAllCommands(true);
    for (int32_t i = 0; i < n; ++i) {
      BinaryLog(InfoStr + QStringLiteral(" (reading %1 of %2 command(s))...").arg(i + 1).arg(n), false, true);
      TCustomCommand::TBinaryReadStatus status{};
      TCustomCommand::BinaryReadCommand(Store, Datei, true, &status);
      // These two states end the loop, any other goes on with the next entry. Entries read before
      // stay, and the closing steps below still run.
      if (status == TCustomCommand::TBinaryReadStatus::brsUnknownClass ||
          status == TCustomCommand::TBinaryReadStatus::brsTruncated) {
        BinaryLog(QStringLiteral("Binary reading commands[") + InfoStr + QStringLiteral("]: stopped at entry %1").arg(i + 1));
        break;
      }
    }
  }
  BinaryLog(QStringLiteral("Binary reading %1 commands[").arg(n) + InfoStr + QStringLiteral("]...OK) (in ") +
            Elapsed(t0) + QStringLiteral(")"));
  Store->SetCommandsAddressesChanged(true);
  Store->MultiSelect = oldMultiSelect;

  Store->SetUpdateCommands_Mode(true);
  Store->UpdateLists(false, true);
  bulk.reset();
  access.Release();
  Project->SetProjektLength(length);
  Project->SetIsLoadingCommands(false);
  return true;
}

// FProject can point into this object and Bind captures this, so a bound instance must stay at its
// address and outlive the events.
TBinaryFileUndoHandlers::TBinaryFileUndoHandlers(TCommandListmanager* Store, IBinaryFileProject* Project,
                                                 TUndo_Manager* Undo)
    : FStore(Store), FProject(Project ? Project : &FNeutral), FUndo(Undo) {}

void TBinaryFileUndoHandlers::Bind() {
  FUndo->OnSaveIt = [this](TUndo_Manager* S, TQMTFileStream* D, bool Dirty, bool Deleted, const QString& I) {
    UndoMerken(S, D, Dirty, Deleted, I);
  };
  FUndo->OnRestoreItBegin = [this](TUndo_Manager* S) { Undo_RestoreItBegin(S); };
  FUndo->OnRestoreIt = [this](TUndo_Manager* S, TQMTFileStream* D, const QString& I) { Undo_RestoreIt(S, D, I); };
  FUndo->OnRestoreItEnd = [this](TUndo_Manager* S) { Undo_RestoreItEnd(S); };
}

void TBinaryFileUndoHandlers::UndoMerken(TUndo_Manager*, TQMTFileStream* Datei, bool SetDirty, bool SaveAsDeleted,
                                         const QString& InfoStr) {
  SaveProjectToBinaryFile(FStore, FProject, *Datei, SetDirty, SaveAsDeleted ? bsmDelete : bsmSome, InfoStr);
  // The list is emptied only after the save has read the store. A step saved as deleted keeps the
  // list, but the selected-command mark is reset in both cases.
  if (SetDirty &&
      (FProject->TimelineIdleInNormalMode() || FStore->DragDropDropping() || FProject->TimelinePasteMode())) {
    TSingleCommandList* list = FStore->CurrentUndoCommandsList();
    if (!SaveAsDeleted && list && list->Count() > 0) list->Clear();
    TimelineHook().ResetUndoMerkerSelectedCommand(FStore);
  }
}

void TBinaryFileUndoHandlers::Undo_RestoreItBegin(TUndo_Manager*) {
  // Begins are not counted: a second one before the end changes nothing, and the first end closes
  // the restore.
  if (FWithinUndoRestore) return;
  FWithinUndoRestore = true;
  if (!FStore->Enter_CS_CommandListManager(true)) {
    // FWithinUndoRestore stays set without the lock, so the end still runs its closing steps but
    // skips undoing what this begin did not raise.
    FUndoRestoreCSAccessGranted = false;
    return;
  }
  FUndoRestoreCSAccessGranted = true;
  FStore->SetUpdateCommands_Mode(false);
  TransportHook().Reset_Actuals(true);
  // A restored command whose file is missing keeps its stored path: no folder search and no
  // missing-file question in the middle of an undo step.
  FSearchDisabledOn = SearchPathManager;
  // The pointer is remembered so that the end switches the same manager back on, even if the
  // global one has changed meanwhile.
  if (FSearchDisabledOn) FSearchDisabledOn->SetDisabled(true);
  FProject->BeginRestoreServices();
  FProject->SetFileDirty(true);
}

void TBinaryFileUndoHandlers::Undo_RestoreIt(TUndo_Manager*, TQMTFileStream* Datei, const QString& InfoStr) {
  // Without a begin the file is ignored. The load asks for its own store access and changes
  // nothing if it gets none.
  if (FWithinUndoRestore) LoadProjectFromBinaryFile(FStore, FProject, *Datei, InfoStr);
}

void TBinaryFileUndoHandlers::Undo_RestoreItEnd(TUndo_Manager*) {
  if (!FWithinUndoRestore) return;
  FStore->SetCommandsAddressesChanged(true);
  if (FUndoRestoreCSAccessGranted) {
    FProject->EndRestoreServices();  // only what the begin raised, so the busy counter stays balanced
    if (FSearchDisabledOn) FSearchDisabledOn->SetDisabled(false);
    FSearchDisabledOn = nullptr;
    TransportHook().Reset_Actuals(true);
    FStore->UpdateLists(false, true);
    FStore->SetUpdateCommands_Mode(true);
    // Back at the state of the last save: not modified, unless older steps were dropped. A
    // server's step replayed on a client is a change, though the client has nothing to undo.
    if (!FUndo->NETEdit_Executing() && !FUndo->MaxUndoReached() && !FUndo->CanUndo(false)) FProject->SetFileDirty(false);
    FUndoRestoreCSAccessGranted = false;
    FStore->Leave_CS_CommandListManager(true);
  }
  FWithinUndoRestore = false;
  // From here on the lock is already given back; these steps also run when the begin was refused
  // it.
  FStore->AutoCreateAndEnableTracks(true, false);
  FProject->Zoom_Selected();
  TimelineHook().Invalidate_Tracks(FStore);
}
