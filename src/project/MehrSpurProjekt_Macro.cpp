// TMehrSpurProjekt: macros, the selected commands of a project in a file of their own, to be
// inserted into any project at a position and address.

#include "project/MehrSpurProjekt.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/Win32_Types.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <QDir>
#include <QFileInfo>

#include <limits>
#include <optional>
#include <vector>

namespace {

// Twenty seconds, passed with both message boxes of LoadMacro.
constexpr int32_t QuestionTimeOutMs = 20'000;
// SaveMacro writes Version and Filetype under this name and LoadMacro looks for Version there, so
// the text is part of the file format. Were it changed, macros already on disk would read as
// version 0 and run through the conversion for old files.
const QString kProjectSection = QStringLiteral("ORV Caldrix 2 Multitrack Project");
const QString kMacroGlobals = QStringLiteral("Macro_Globals");
const QString kCommandCount = QStringLiteral("CommandCount");

// Adds Delta to each group ID of the command in place. SaveMacro calls it with a negative and then
// the same positive value, LoadMacro once with an offset that keeps loaded groups apart from those
// already there.
void ShiftGroupIDs(TCustomCommand* C, int32_t Delta) {
  for (int32_t g = 0; g < C->GroupIDCount(); ++g) C->SetGroupID(g, C->GetGroupID(g) + Delta);
}

}  // namespace

// Writes the selected commands and returns true when the file, opened afresh, gives back the same
// count. An empty selection returns false and leaves an existing file as it was.
bool TMehrSpurProjekt::SaveMacro(const QString& AFileName) {
  IProjectTransportHook& transport = ProjectTransportHook();
  if (transport.IsBusyLoadingOrSaving()) return false;
  const int64_t start = GetGlobalMSecClock();
  CommandListManagerLog(QStringLiteral("--SaveMacro [init]-- (") + AFileName + QStringLiteral(")"));
  // The saving flag and the hourglass are taken back by hand at the end of the method. An early
  // return added between here and there has to take both back as well.
  transport.SetIsProjectSaving(true);
  ProjektServicesHook().PushHourglass();
  bool result = false;
  TCommandListmanager* store = FCommandListManager;
  if (TStoreAccess access(store, false); access.Held()) {
    const int32_t n = store->SelectedCommandsCount();
    if (n > 0) {
      int32_t minGroup = 0, maxGroup = 0;
      // Groups are written relative to the smallest selected ID: with IDs 7 and 9 the file holds 0
      // and 2. The largest int32 as minimum means that no group was found, and shifting by it
      // would ruin the numbers, so it counts as 0.
      if (!store->GetMinMaxGroupIDs(minGroup, maxGroup, true) ||
          minGroup == std::numeric_limits<int32_t>::max())
        minGroup = 0;
      QDir().mkpath(QFileInfo(AFileName).absolutePath());
      {
        // The block ends the writer's life before the check below opens the same file for reading.
        TSectionItemDatei f;
        f.SetDateiName(AFileName);
        f.SetMode(pdmWriting);
        f.ShowProgressBar_Mode = n > 100;
        // The mode is asked for again because SetMode returns no result here. If writing could not
        // begin, nothing is written and the count check below decides the result.
        if (f.Mode() == pdmWriting) {
          f.WriteString(kProjectSection, QStringLiteral("Version"), QStringLiteral("5.80"));
          f.WriteString(kProjectSection, QStringLiteral("Filetype"), QStringLiteral("Macro"));
          transport.CollectedAddressesInfos_Write(store, f, kMacroGlobals);
          f.WriteInteger(kMacroGlobals, kCommandCount, n);
          ProjektServicesHook().ProgressSetMaxProgress(n - 1);
          for (int32_t i = 0; i < n; ++i) {
            ProjektServicesHook().ProgressSetProgress(i);
            TCustomCommand* c = store->GetSelectedCommands(i);
            if (!c) continue;
            // The shift is made on the live command, not on a copy, so it has to be undone right
            // after WriteData. Otherwise saving a macro would renumber the groups of the open
            // project.
            ShiftGroupIDs(c, -minGroup);
            c->WriteData(f, QStringLiteral("CmdNr_") + QString::number(i));
            ShiftGroupIDs(c, minGroup);
          }
          SaveThumbnail(AFileName);
        }
        f.SetMode(pdmIdle);
      }
      // Written when the count reads back from the file now in place.
      TSectionItemDatei check;
      check.SetDateiName(AFileName);
      // The default of -1 can't equal n, which is above 0 here, so a file without the key counts
      // as not written.
      if (check.PrepareReading()) result = check.ReadInteger(kMacroGlobals, kCommandCount, -1) == n;
      check.ResetMode();
      if (!result)
        CommandListManagerLog(QStringLiteral("--SaveMacro-- (") + AFileName +
                              QStringLiteral(") FAILED: not written"));
    }
  }
  CommandListManagerLog(QStringLiteral("--SaveMacro [done]-- (") + AFileName + QStringLiteral(") (in ") +
                        transport.MSToTimeStr(GetGlobalMSecClock() - start) + QStringLiteral(")"));
  ProjektServicesHook().PopHourglass();
  transport.SetIsProjectSaving(false);
  return result;
}

// Reads the commands with their saved positions, selects them and then moves the whole selection
// to the destination. Returns false for an absent file, for an empty macro and when a command had
// an unknown type or an address out of range.
bool TMehrSpurProjekt::LoadMacro(const QString& AFileName, int64_t DestPosition, int32_t DestAddress,
                                 TCustomSpurControl* BaseTrack, bool AutoAdjustDrawOrderOfSelectedCommands,
                                 bool CheckConnectionsOfSelectedCommands) {
  IProjectTransportHook& transport = ProjectTransportHook();
  if (transport.IsProjectLoading() || transport.IsMacroLoading()) return false;
  bool result = false;
  const int64_t start = GetGlobalMSecClock();
  CommandListManagerLog(QStringLiteral("--LoadMacro [init]-- (") + AFileName + QStringLiteral(")..."));
  IProjektServicesHook& services = ProjektServicesHook();
  services.PushHourglass();
  // OpenProjekt takes the same lock while it reads, so a macro and a project are not read at the
  // same time by two threads.
  std::unique_lock fileLock(CS_ProjektDateiAccess);
  transport.SetIsMacroLoading(true);
  TCommandListmanager* store = FCommandListManager;
  TSectionItemDatei f;
  // For an absent file nullptr goes in instead of the store. The whole body depends on Held(), and
  // the clean-up after it runs either way.
  TStoreAccess access(FileExistsEx(AFileName) ? store : nullptr, true);
  if (access.Held()) {
    int32_t minGroup = 0, maxGroup = 0;
    if (!store->GetMinMaxGroupIDs(minGroup, maxGroup, false)) maxGroup = 0;
    // Loaded groups start above the highest one in the project: if that is 4, the offset is 5 and
    // the file's groups 0 and 2 become 5 and 7. Without this they would merge with groups that are
    // already there.
    const int32_t groupOffset = maxGroup + 1;
    // The later steps work on the selection, so it must hold the loaded commands and nothing else.
    // MultiSelect is on so that each Select adds to it, and both branches below put the user's
    // setting back.
    store->UnSelectAll();
    const bool multiSelect = store->MultiSelect;
    store->MultiSelect = true;
    f.SetDateiName(AFileName);
    f.SetMode(pdmReading);
    double version = 0;
    if (!StrToFloatFixedSettings(
            f.ReadString(kProjectSection, QStringLiteral("Version"), QStringLiteral("0")).trimmed(), version))
      version = 0;
    f.Version_Merker = version;
    store->MoveSelectedCommands_KeepConnections_Prepare(true);
    QString incompatible;
    if (!transport.CollectedAddressesInfos_ReadAndCheck(f, kMacroGlobals, incompatible)) {
      services.ReleaseMouseCapture();
      StoreServicesHook().MessageBox(incompatible, QStringLiteral("Macro not loadable..."), MB_OK,
                                     QuestionTimeOutMs);
      store->MultiSelect = multiSelect;
      access.Release();
      CheckProjectLength(false);
    } else {
      store->SetUpdateCommands_Mode(false);
      SetSystemBusy(true);
      std::optional<TStoreBulkExclusiveScope> bulk;
      // Held in an optional so that it can be ended at a chosen point: after updates are switched
      // on again and before the store access is released.
      bulk.emplace();
      const int64_t n = f.BoundSectionCount(f.ReadInteger(kMacroGlobals, kCommandCount, 0), kCommandCount);
      CommandListManagerLog(QStringLiteral("LoadMacro [1. begin reading of ") + QString::number(n) +
                            QStringLiteral(" commands]..."));
      bool tooLarge = false;
      std::vector<TCustomCommand*> created;
      if (n > 0) {
        f.ShowProgressBar_Mode = n > 100;
        services.ProgressSetMaxProgress(n);
      }
      for (int64_t i = 0; i < n; ++i) {
        // Set inside the loop, so a macro with a count of 0 returns false. A section without a
        // type, or a command dropped by an exception, does not turn the result back.
        result = true;
        const QString section = QStringLiteral("CmdNr_") + QString::number(i);
        const int64_t type = f.ReadInteger(section, QStringLiteral("Type"), -1);
        if (type < 0) continue;
        // The range is checked before the cast, because 4294967309 would otherwise shrink to 13
        // and pick the class with that ID.
        TCustomCommandClass cls = type <= std::numeric_limits<int32_t>::max()
                                      ? ClassFromCommandClassID(static_cast<int32_t>(type), nullptr)
                                      : nullptr;
        // An absent address defaults to one above the maximum and so fails the range test below.
        // The sum is made in 64 bits so that it can't overflow.
        const int64_t address =
            cls ? f.ReadInteger(section, QStringLiteral("Address"), int64_t(cls->MAXAddress()) + 1) : 0;
        if (!cls || !cls->CanCreate() || address > cls->MAXAddress() || address < cls->MINAddress()) {
          tooLarge = true;
          continue;
        }
        FIsLoadingCommands = true;
        TCustomCommand* c = cls->Create(store);
        if (c) {
          try {
            c->LoadData(f, section);
            // The group IDs come from the file, so the shift has to follow LoadData. The command
            // enters the list afterwards, which keeps one that failed to load out of the later
            // selection.
            ShiftGroupIDs(c, groupOffset);
            created.push_back(c);
          } catch (const std::exception& e) {
            CommandListManagerLog(QStringLiteral("LoadMacro: ") + section +
                                  QStringLiteral(" LoadData exception: ") + QString::fromUtf8(e.what()) +
                                  QStringLiteral(" -> command dropped"));
            c->DeleteCommand();
          }
        }
        FIsLoadingCommands = false;
        if ((i & 255) == 0) ProcessMessagesThrottled();
      }
      // Selected only when all are in: a selection pulls in the whole group, and a group with
      // one member so far would be dissolved.
      for (TCustomCommand* c : created) store->Select(c);
      store->FNeedsRecalcSelectedList = true;
      store->MultiSelect = multiSelect;
      if (tooLarge) {
        services.ReleaseMouseCapture();
        result = false;
        StoreServicesHook().MessageBox(
            QStringLiteral(
                "The macro contains commands with too large addresses or unknown commandtypes, which could "
                "not be loaded."),
            QStringLiteral("Macro load error"), MB_OK, QuestionTimeOutMs);
      } else {
        store->RecalcSelectedLists();
      }
      if (result) {
        int64_t minStart = 0;
        int32_t minAddress = 0;
        if (store->GetMinStartZeitAndAddressForTrackType(minStart, minAddress, BaseTrack, true) &&
            store->ActualCommand()) {
          CommandListManagerLog(QStringLiteral("LoadMacro [2. reading commands done]..."));
          IStoreTimelineHook& timeline = StoreTimelineHook();
          if (BaseTrack && SpurControlHook().IsSpurControl(BaseTrack))
            MehrSpurControlHook().SetActualSpurControl(FMehrSpurControl, BaseTrack);
          // One offset moves the whole selection and keeps the distances within it. With minStart
          // 5,000,000 and DestPosition 20,000,000 it is 15,000,000.
          int64_t dx = DestPosition - minStart;
          store->Selected_MoveStartZeit(dx);
          CommandListManagerLog(QStringLiteral("LoadMacro [3. adjust startpositions done]..."));
          // Addresses are moved when the current command belongs on the kind of track that was
          // given as destination. Otherwise the commands keep the addresses from the file.
          if (BaseTrack &&
              store->ActualCommand()->ClassType()->SpurControlClass() == timeline.TrackClass(BaseTrack)) {
            int32_t dy = DestAddress - minAddress;
            store->Selected_MoveAddress(dy, BaseTrack, CheckConnectionsOfSelectedCommands);
            CommandListManagerLog(QStringLiteral("LoadMacro [4. adjust addresses done]..."));
          }
          store->AutoCreateAndEnableTracks(true, false);
          CommandListManagerLog(QStringLiteral("LoadMacro [5. adjust startpositions done]..."));
          if (AutoAdjustDrawOrderOfSelectedCommands) services.AutoAdjustDrawOrderOfSelectedCommands();
          CommandListManagerLog(QStringLiteral("LoadMacro [6. adjusting lumaVISO commands done]..."));
          // SaveMacro writes 5.80, so its files skip this. An unreadable version was set to 0 and
          // is converted; the first argument limits the work to the selected, just loaded
          // commands.
          if (version < 4.98) {
            // The conversion walks the lists, which the store fills when it updates them.
            store->UpdateLists(false, true);
            Convert_SetParametersCommands(true, version);
          }
        } else {
          result = false;
        }
      }
      store->SetUpdateCommands_Mode(true);
      bulk.reset();
      access.Release();
      CheckProjectLength(false);
      SetSystemBusy(false);
    }
  }
  CommandListManagerLog(QStringLiteral("LoadMacro [done] (") + AFileName + QStringLiteral(")...OK (in ") +
                        transport.MSToTimeStr(GetGlobalMSecClock() - start) + QStringLiteral(")"));
  // The file is let go while the lock is still held, and the loading flag falls last, so another
  // macro is refused until then.
  f.ResetMode();
  fileLock.unlock();
  transport.SetIsMacroLoading(false);
  services.PopHourglass();
  return result;
}
