// TCustomCommand: class object, creation, deletion and destruction, GUID, groups, address and
// channel, list membership, neighbours, repainting and descriptions.

#include "project/CommandList_Manager_Command.h"
#include "core/Global_StartupManager_State.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Text.h"
#include "project/CommandList_Manager_Containers.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <algorithm>
#include <exception>

// ---- class object -------------------------------------------------------------------------

bool TCommandClassInfo::InheritsFrom(TCustomCommandClass Other) const {
  // The walk starts at the class itself, so a class counts as inheriting from itself. It compares
  // pointers, which works because each StaticClass shown hands out one static object per class. A
  // null Other gives false, since the loop ends before comparing it.
  for (TCustomCommandClass c = this; c != nullptr; c = c->ClassParent())
    if (c == Other) return true;
  return false;
}

bool TCommandClassInfo::InheritsFromName(const QString& AClassName) const {
  // Exact, case-sensitive comparison of the names up the parent chain. It is for callers that hold
  // only the name of a class and not its class object.
  for (TCustomCommandClass c = this; c != nullptr; c = c->ClassParent())
    if (c->ClassName() == AClassName) return true;
  return false;
}

// Makes a plain TCustomCommand. TCommandClassInfoOf overrides this for its own command type, so a
// class object not built on that template has to override it too, or its commands are base objects
// carrying another class reference.
TCustomCommand* TCommandClassInfo::NewInstance() const { return new TCustomCommand(); }

TCustomCommand* TCommandClassInfo::Create(TCommandListmanager* AOwner) const {
  if (!CanCreate()) return nullptr;
  TCustomCommand* c = NewInstance();
  if (c == nullptr) return nullptr;
  c->FClassType = this;
  // Must follow the class assignment and precede the join: commands with channels start in channel
  // 0, and -1 marks a command without one, which the neighbour lookup then treats by the whole
  // list.
  c->FChannelNr = UsesChannels() ? 0 : -1;
  // The object is complete before it joins, so a list update started by the join sees the
  // command of its own class.
  if (AOwner != nullptr) c->JoinStore(AOwner);
  return c;
}

TSpurControlClass TCommandClassInfo::SpurControlClass() const {
  static const TSpurControlClass c = NamedClassIdentity(QStringLiteral("TCustomSpurControl"));
  return c;
}

TDeviceControlClass TCommandClassInfo::DeviceControlClass() const {
  static const TDeviceControlClass c = NamedClassIdentity(QStringLiteral("TCustom_Device"));
  return c;
}

// Together with the address this is the key of the command list a command is filed in, see
// GetParentCommandList. Subclasses that do not override it share lists with each other at the same
// address.
TCustomCommandClass TCommandClassInfo::CommandClass() const { return TCustomCommand::StaticClass(); }

TCustomCommandClass TCommandClassInfo::PaintAfterPaintCommandClass() const { return TCustomCommand::StaticClass(); }

TCommandScalerDataClass TCommandClassInfo::CommandScalerDataClass() const { return &TCommandScalerData::CreateFor; }

TCustomCommandClass TCustomCommand::StaticClass() {
  // The null parent ends the walks in InheritsFrom and InheritsFromName. The static is built on
  // first use, so other class objects can name it as their parent whatever the order of
  // initialisation.
  static const TCommandClassInfo info(QStringLiteral("TCustomCommand"), nullptr);
  return &info;
}

TCustomCommandClass TCustomMoveDauerAndStartZeitWithOthersCommandClassInfo::MoveDauerAndStartZeitCommandClass() const {
  // Answers with this class instead of the default CommandClass(), so commands derived from it
  // share one class for moving together even when their list classes differ.
  return TCustomMoveDauerAndStartZeitWithOthersCommand::StaticClass();
}

TCustomCommandClass TCustomMoveDauerAndStartZeitWithOthersCommand::StaticClass() {
  static const TCommandClassInfoOf<TCustomMoveDauerAndStartZeitWithOthersCommand,
                                   TCustomMoveDauerAndStartZeitWithOthersCommandClassInfo>
      info(QStringLiteral("TCustomMoveDauerAndStartZeitWithOthersCommand"), TCustomCommand::StaticClass());
  return &info;
}

// ---- helpers ------------------------------------------------------------------------------

void TCustomCommand::LogException(const char* Operation, const QString& Message) const {
  CommandListManagerLog(QStringLiteral("TCustomCommand(Address[") + QString::number(FAddress) +
                            QStringLiteral("]).") + QLatin1String(Operation) + QStringLiteral(" exception: ") +
                            Message,
                        true, false);
}

bool TCustomCommand::DirectAccessAllowed() const {
  return FParentCommandListManager != nullptr && FParentCommandListManager->AllowCommandsAccess_Mode();
}

bool TCustomCommand::UpdatesRunning() const {
  return FParentCommandListManager != nullptr && FParentCommandListManager->UpdateCommands_Mode();
}

void TCustomCommand::IncListChangedTag() {
  if (FParentCommandList != nullptr) FParentCommandList->IncLastChangedTag();
}

// ---- creation, deletion, destruction ------------------------------------------------------

void TCustomCommand::JoinStore(TCommandListmanager* AOwner) {
  // Set before access is requested, because the access is taken on this store. If access is not
  // held, the command knows its store but is not linked into the ring; the destructor allows for
  // that.
  FParentCommandListManager = AOwner;
  TStoreAccess access(FParentCommandListManager, true);
  if (!access.Held()) return;
  // No group rebuild: a command joins without groups, and one filed with groups (read
  // from a file) makes the list update rebuild them.
  AOwner->FCommandsWereAdded = true;
  AOwner->FNeedsRecalcCommandsCount = true;
  TCustomCommand* head = AOwner->BaseUniqueCommand();
  // The new command goes to the head. With B at the head and A behind it, adding C makes C the
  // base, C's next B and B's previous C. The chain is open: the head has no previous command.
  FNextUniqueCommandPtr = head;
  if (head != nullptr) head->FPrevUniqueCommandPtr = this;
  AOwner->FBaseUniqueCommandPtr = this;
  ++AOwner->FRingLength;
  AOwner->NoteCommandForListUpdate(this);
  // Only commands made while editing enter the current undo list. Loading a project or restoring
  // an undo step also creates commands, and those must not be recorded as new steps.
  if (AOwner->FCurrentUndoCommandsList != nullptr && !TransportHook().IsProjectLoading() &&
      !TransportHook().IsRestoringUndoStep(AOwner))
    AOwner->FCurrentUndoCommandsList->Add(this, false);
}

void TCustomCommand::DeleteCommand() {
  TCommandListmanager* store = FParentCommandListManager;
  // Checked once without access as a cheap way out, and again below once access is held, as the
  // state may have changed while waiting for it.
  if (FCommandDeleted || store == nullptr) return;
  TStoreAccess access(store, true);
  if (!access.Held() || FCommandDeleted) return;
  // Set before any other step, so a nested call started by the hooks or list changes below returns
  // at once.
  FCommandDeleted = true;
  store->NoteCommandForListUpdate(this);
  TimelineHook().CustomCommandEditor_CloseActive();
  if (store->FSelectedCommand == this) store->FSelectedCommand = nullptr;
  if (store->FActualCommand == this) store->FActualCommand = nullptr;
  if (FSelected) {
    FSelected = false;
    // A small selection drops the command at once (a walk over every command of a large
    // project would cost more); a large one is rebuilt.
    TSingleCommandList* selected = store->FSelectedCommandsList;
    // The direct removal is used only while the list is not already due for a rebuild, since a
    // rebuild would replace it anyway. With 64 selected commands it is removed here, with 65 the
    // rebuild is requested.
    if (selected != nullptr && !store->FNeedsRecalcSelectedList && selected->Count() <= 64) {
      selected->Remove(this);
      store->FNeedsRecalcSelectedAreasList = true;
    } else {
      store->FNeedsRecalcSelectedList = true;
    }
    store->NeedsUpdate_HinweisText = true;
  }
  store->FCommandsWereDeleted = true;
  store->FNeedsUpdateMaxPositionInProjekt = true;
  // Rebuilding the group and used-file lists serves a running program only, so it is not requested
  // at shutdown. Both are skipped as well when there is nothing in them to update.
  if (!ProgramNotRunning.load()) {
    if (!FGroupIDs.empty()) store->FNeedsRecalcGroupList = true;
    if (!store->FUsedFilesList.isEmpty()) store->FNeedsRecalcCommandsWithUsedFilesList = true;
  }
  if (FCommandInProgressObject != nullptr) {
    store->RemoveCommandInProgress(this);
    FCommandInProgressObject = nullptr;
  }
  // The scaler record lives in the store's chain: unlinked and freed, not only forgotten.
  CommandScalerData_Release();
  if (store->FCurrentUndoCommandsList != nullptr) store->FCurrentUndoCommandsList->Remove(this);
  if (TCommandList* list = FParentCommandList) {
    if (store->AllowCommandsAccess_Mode()) {
      // Fetched before Remove, because the lookup counts from this command's index in the list it
      // is about to leave.
      TCustomCommand* prev = CommandAtRelativePos(-1);
      list->Remove(this);
      // The previous command may now reach further: its duration is checked anew.
      if (prev != nullptr) prev->FNeedsCheckDauer = true;
      CheckPrevDauer();
      FParentCommandList = nullptr;
      store->Scaler_Reset();
      // The list pointer is already cleared, so the base Refresh finds no next command and asks
      // for a repaint from MinPosition up to CommandPositionMAX. That covers the space a previous
      // command may now fill.
      InvalidateCommand();
    } else {
      // Without direct access the lists are not touched. The command stays in its list, flagged as
      // deleted, and keeps its list pointer until an update or the destructor takes it out.
      list->FCommandListNeedsRedrawTrack = true;
      store->NeedsFitting();
    }
  }
}

TCustomCommand::~TCustomCommand() {
  TCommandListmanager* store = FParentCommandListManager;
  // Held across all steps, so the list update that the outermost leave starts finds the
  // command no longer in the ring (it would free it a second time).
  TStoreAccess access(FParentCommandListManager, true);
  // A destructor must not let an exception out, as that would end the program, so failures in the
  // steps below are logged instead.
  try {
    if (store != nullptr) {
      if (!FCommandDeleted) TCustomCommand::DeleteCommand();
      store->ForgetCommandForListUpdate(this);
      // Tells whether the command was ever linked: either it is the base or it has a neighbour.
      // One whose join got no access is neither, and must not lower the count. This has to be
      // tested before the links are cleared.
      if (store->FBaseUniqueCommandPtr == this || FPrevUniqueCommandPtr != nullptr || FNextUniqueCommandPtr != nullptr)
        --store->FRingLength;
      // The base must never point to a freed command. The head normally has no previous command,
      // so its next one takes over; for the last command of the store the base becomes null.
      if (store->FBaseUniqueCommandPtr == this)
        store->FBaseUniqueCommandPtr = FPrevUniqueCommandPtr != nullptr ? FPrevUniqueCommandPtr : FNextUniqueCommandPtr;
      store->FNeedsRecalcCommandsCount = true;
      if (FPrevUniqueCommandPtr != nullptr) FPrevUniqueCommandPtr->FNextUniqueCommandPtr = FNextUniqueCommandPtr;
      if (FNextUniqueCommandPtr != nullptr) FNextUniqueCommandPtr->FPrevUniqueCommandPtr = FPrevUniqueCommandPtr;
      FPrevUniqueCommandPtr = FNextUniqueCommandPtr = nullptr;
      CommandScalerData_Release();
    }
    // Still set for a command deleted without direct access, since DeleteCommand then leaves the
    // list pointer in place.
    if (FParentCommandList != nullptr) {
      FParentCommandList->Remove(this);
      FParentCommandList = nullptr;
    }
    // DeleteCommand leaves the GUID index alone, so a deleted command keeps its entry there until
    // this point. Left in place, the entry would point to freed memory.
    if (store != nullptr && store->FCommandGUIDList != nullptr) store->FCommandGUIDList->Remove(this);
  } catch (const std::exception& e) {
    LogException("Destroy", QString::fromUtf8(e.what()));
  }
  FParentCommandListManager = nullptr;
}

// ---- GUID and groups ----------------------------------------------------------------------

void TCustomCommand::SetCommandGUID(int32_t NewGUID, bool CheckUnique) {
  TCommandListmanager* store = FParentCommandListManager;
  // Without a store and its index nothing happens at all: the GUID is not even stored in the
  // field.
  if (store == nullptr || store->FCommandGUIDList == nullptr) return;
  TGUIDbasedCommandList* index = store->FCommandGUIDList;
  const int32_t oldGUID = FCommandGUID;
  // The old entry is taken out while the field still holds the old GUID, and before the Add calls
  // below, so the command is not listed under two GUIDs. A command that had -1 has no entry to
  // remove.
  if (oldGUID != -1 && oldGUID != NewGUID) {
    const int32_t i = index->IndexOf(this);
    if (i >= 0) {
      index->Delete(i);
      IncListChangedTag();
      CommandListManagerLog(QStringLiteral("Changing command[") + CommandDescription(false) +
                                QStringLiteral("]\u00B4s GUID to [") + QString::number(NewGUID) + QStringLiteral("] (i") +
                                QString::number(i) + QStringLiteral(")"),
                            true, false);
    }
  }
  FCommandGUID = NewGUID;
  // Another GUID may repeat one in use: the list update checks it (its own give-outs aside).
  if (!CheckUnique && oldGUID != NewGUID && !TCommandListmanager::AnyUpdateListsRunning())
    store->NoteCommandForListUpdate(this);
  if (CheckUnique) {
    // The command already holding the GUID keeps it. If another command holds 7 and this one asks
    // for 7, this one gets the next free GUID and is appended at the end of the index. If the
    // holder is this command itself, nothing changes. When the GUID is free, Find has left in i
    // the place to insert at.
    int32_t i = 0;
    if (index->Find(NewGUID, i)) {
      TCustomCommand* holder = index->GetCommand(i);
      if (holder != this) {
        FCommandGUID = store->NextFreeCommandGUID();
        index->Add(this, true, index->Count());
      }
    } else {
      index->Add(this, true, i);
    }
  } else if (NewGUID >= 0 && (oldGUID != NewGUID || index->IndexOf(this) < 0)) {
    // A command without a GUID (-1) stays out of the index until it gets one.
    index->Add(this, false, -1);
  }
  // Runs on every path that gets past the store check, also when the GUID stayed the same or was
  // replaced by a free one, so an override should read FCommandGUID and not expect the requested
  // number.
  CommandGUIDAssigned();
}

void TCustomCommand::AddGroupID(int32_t ID) {
  // A command is in a group at most once. Adding an ID it already has neither moves it to the top
  // nor requests a rebuild of the group list.
  if (std::find(FGroupIDs.begin(), FGroupIDs.end(), ID) != FGroupIDs.end()) return;
  FGroupIDs.push_back(ID);
  if (FParentCommandListManager != nullptr) FParentCommandListManager->FNeedsRecalcGroupList = true;
}

void TCustomCommand::RemoveGroupID(int32_t ID) {
  const auto it = std::find(FGroupIDs.begin(), FGroupIDs.end(), ID);
  if (it == FGroupIDs.end()) return;
  // The order of the others is kept, so the group joined before becomes the top one: with 3, 5, 9,
  // removing 9 makes 5 the TopGroupID.
  FGroupIDs.erase(it);
  if (FParentCommandListManager != nullptr) FParentCommandListManager->FNeedsRecalcGroupList = true;
}

int32_t TCustomCommand::TopGroupID() const { return FGroupIDs.empty() ? -1 : FGroupIDs.back(); }

int32_t TCustomCommand::GetGroupID(int32_t Index) const {
  return Index >= 0 && Index < GroupIDCount() ? FGroupIDs[Index] : -1;
}

void TCustomCommand::SetGroupID(int32_t Index, int32_t Wert) {
  // Replaces an ID in place, so its rank among the groups stays. An index outside the list is
  // ignored.
  if (FCommandDeleted || Index < 0 || Index >= GroupIDCount() || FGroupIDs[Index] == Wert) return;
  FGroupIDs[Index] = Wert;
  IncListChangedTag();
}

// ---- address and channel ------------------------------------------------------------------

bool TCustomCommand::CanUseAddress(int32_t AAddress) const {
  return AAddress >= ClassType()->MINAddress() && AAddress <= ClassType()->MAXAddress();
}

// With a MAXAddress of 511 the range is 512: 512 becomes 0, 1030 becomes 6, and -1 becomes 511,
// because the remainder -1 is lifted by the range before the second modulo. The 64-bit arithmetic
// keeps MAXAddress plus one from overflowing.
void TCustomCommand::SetAddress(int32_t Value) {
  if (FCommandDeleted) return;
  // Wraps around the class range; the modulo form gives what repeated adding would.
  const int64_t range = int64_t(ClassType()->MAXAddress()) + 1;
  // An address within the range (every one a file gives) takes no division.
  const int32_t v = range <= 0                  ? 0
                    : Value >= 0 && Value < range ? Value
                                                  : static_cast<int32_t>(((int64_t(Value) % range) + range) % range);
  if (v == FAddress) return;
  TCommandListmanager* store = FParentCommandListManager;
  // A free-standing command has no lists or flags to keep in step, so the field alone is enough.
  if (store == nullptr) {
    FAddress = v;
    return;
  }
  TStoreAccess access(FParentCommandListManager, true);
  if (!access.Held()) return;
  // The selected areas, and the lists holding selected commands, follow selected commands only.
  if (FSelected) store->FNeedsRecalcSelectedAreasList = true;
  store->SetCommandsAddressesChanged(true);
  NeedsRecalcCalulatedPositions();
  FAddress = v;
  if (store->UpdateCommands_Mode()) {
    // Files the command at once: the cached list no longer matches the new FAddress, so the call
    // moves it to the right list. It must therefore come after the assignment above.
    GetParentCommandList();
    if (FSelected && store->HasMehrSpurControl()) store->CheckWhichCommandListsContainsSelectedCommands(false);
  } else {
    store->FCommandsWereAdded = true;
    store->NoteCommandForListUpdate(this);
    // The old list is emptied once and marked as waiting to be refilled by the next list update.
    // Further commands leaving the same list find the mark set and do not clear it again.
    if (TCommandList* old = FParentCommandList) {
      old->FCommandListNeedsRedrawTrack = true;
      store->NeedsFitting();
      if (!old->Mode_FCommandsWereAdded) {
        old->Clear();
        old->Mode_FCommandsWereAdded = true;
      }
    }
    // With no cached list the command counts as not filed, and the next list update puts it into
    // the list of its new address.
    FParentCommandList = nullptr;
  }
}

void TCustomCommand::Setze_Address(int32_t nAddress) {
  if (FCommandDeleted || nAddress == FAddress) return;
  TCommandListmanager* store = FParentCommandListManager;
  if (store == nullptr || !store->UpdateCommands_Mode()) {
    SetAddress(nAddress);
    return;
  }
  TStoreAccess access(FParentCommandListManager, false);
  if (!access.Held()) return;
  // The old neighbours must be remembered now; after the move the same lookup answers with those
  // of the new track.
  TCustomCommand* oldPrev = CommandAtRelativePos(-1);
  TCustomCommand* oldNext = CommandAtRelativePos(+1);
  // Invalidated on both sides of SetAddress, since the repaint uses the current address: first the
  // track it leaves, then the one it arrives on.
  InvalidateCommand();
  SetAddress(nAddress);
  InvalidateCommand();
  CheckDauer(true);
  CheckPrevDauer();
  CheckNextDauer();
  // The gap left behind gives the old neighbours other limits, so their durations are checked as
  // well. Either may be null at the ends of the list.
  for (TCustomCommand* n : {oldPrev, oldNext}) {
    if (n == nullptr) continue;
    n->CheckDauer(true);
    n->InvalidateCommand();
  }
  // Uses FAddress, not nAddress, as SetAddress may have wrapped the requested value.
  if (store->FActualCommand == this)
    TimelineHook().SetActualTrackOfClassAndAddress(ClassType()->SpurControlClass(), FAddress);
  store->FNeedsRecalcSelectedAreasList = true;
  if (FSelected) store->CheckWhichCommandListsContainsSelectedCommands(false);
}

void TCustomCommand::CheckMoveAddressDeltaY(int32_t& DeltaY, bool /*TrueCommandsInProgress_FalseSelected*/) {
  // Cuts the step to what this command can take. At address 5 in a range of 0 to 7, +4 is limited
  // to 7 and becomes +2, while -9 becomes -5. The sum is 64-bit so that a large delta cannot
  // overflow.
  const int64_t sum = std::clamp<int64_t>(int64_t(FAddress) + DeltaY, ClassType()->MINAddress(), ClassType()->MAXAddress());
  DeltaY = static_cast<int32_t>(sum - FAddress);
}

void TCustomCommand::SetChannelNr(int32_t Value) {
  TCustomCommandClass cls = ClassType();
  int32_t v = Value;
  if (!cls->UsesChannels())
    v = -1;
  else {
    // A Num_Channels_MAX of 0 means no upper limit; otherwise the limit itself is still allowed.
    // With 4, a value of 9 becomes 4 and -3 becomes 0.
    if (v < 0) v = 0;
    if (cls->Num_Channels_MAX() > 0) v = std::min(v, cls->Num_Channels_MAX());
  }
  if (v == FChannelNr) return;
  TCommandListmanager* store = FParentCommandListManager;
  if (store == nullptr) {
    FChannelNr = v;
    return;
  }
  TStoreAccess access(FParentCommandListManager, true);
  if (!access.Held()) return;
  // The neighbours it leaves and the ones it joins get new room; so does the command.
  const auto flagNeighbours = [this] {
    for (int32_t side : {-1, +1})
      if (TCustomCommand* n = CommandAtRelativePos(side)) n->NeedsRecalcCalulatedPositions();
  };
  // Done before the channel changes, as the lookup goes by FChannelNr. A list awaiting a sort is
  // left out, because the lookup would sort it first.
  if (FParentCommandList != nullptr && !FParentCommandList->FNeedsSorting) flagNeighbours();
  FChannelNr = v;
  if (TCommandList* list = FParentCommandList) {
    NeedsRecalcCalulatedPositions();
    if (store->UpdateCommands_Mode()) {
      // Sorting comes first, so that the second call finds the neighbours in the new channel by
      // fresh indexes. Outside update mode the list is only marked, and the sort happens when it
      // is next needed.
      list->Sort();
      flagNeighbours();
    } else {
      list->NeedsSorting();
    }
    list->IncLastChangedTag();
  }
}

// ---- list membership and neighbours -------------------------------------------------------

TCommandList* TCustomCommand::GetParentCommandList() {
  TCommandListmanager* store = FParentCommandListManager;
  if (store == nullptr) return nullptr;
  try {
    TCustomCommandClass listClass = ClassType()->CommandClass();
    // The cached list is trusted only while both its address and its class still fit; SetAddress
    // in update mode relies on this to get the command moved.
    if (FParentCommandList != nullptr && FParentCommandList->CommandAddress() == FAddress &&
        FParentCommandList->CommandClass() == listClass)
      return FParentCommandList;
    TCommandList* list = store->GetCommandList(listClass, FAddress, true);
    if (list == nullptr || list == FParentCommandList) return list;
    list->FCommandListNeedsRecalcCalulatedPositions = true;
    // Lists may be changed right away when no added commands are waiting to be filed, or when the
    // store allows direct access. Otherwise the lists concerned are emptied and refilled by the
    // update.
    const bool direct = !store->FCommandsWereAdded || store->AllowCommandsAccess_Mode();
    if (TCommandList* old = FParentCommandList) {
      if (direct) {
        old->Remove(this);
      } else if (!old->Mode_FCommandsWereAdded) {
        old->Clear();
        old->Mode_FCommandsWereAdded = true;
      }
    }
    bool added = false;
    // While list updates run they are what refills the lists, so the command is added here even
    // without direct access.
    if (direct || TCommandListmanager::AnyUpdateListsRunning()) {
      list->Add(this);
      added = true;
    } else if (!list->Mode_FCommandsWereAdded) {
      list->Clear();
      list->Mode_FCommandsWereAdded = true;
    }
    // A command not yet in a list waiting to be refilled keeps no cache, so the store's next
    // list update files it instead of trusting the cache.
    FParentCommandList = added ? list : nullptr;
    if (!added) store->NoteCommandForListUpdate(this);
    // The matching list is returned even when the command was not added to it. A caller must not
    // conclude from a non-null result that the command is already in that list.
    return list;
  } catch (const std::exception& e) {
    LogException("GetParentCommandList", QString::fromUtf8(e.what()));
    return FParentCommandList;
  }
}

TCustomCommand* TCustomCommand::CommandAtRelativePos(int32_t Pos, bool IgnoreChannelsMode) {
  TCommandList* list = FParentCommandList;
  if (list == nullptr || FCommandList_Index == -1) return nullptr;
  // The indexes used below are valid only in a sorted list, so a pending sort is done first.
  if (list->FNeedsSorting) list->Sort();
  // Picks what counts as a neighbour. With A in channel 0, B in channel 1 and C in channel 0,
  // position -1 from C gives A, but B when channels are ignored.
  if (IgnoreChannelsMode || !ClassType()->UsesChannels() || FChannelNr < 0)
    return list->GetCommand(FCommandList_Index + Pos);
  if (FChannelbasedCommandList_Index < 0) return nullptr;
  const TCommandListForOneChannel* view = list->FCommandListByChannels->GetCommandListForChannel(FChannelNr);
  return view != nullptr ? view->GetCommand(FChannelbasedCommandList_Index + Pos) : nullptr;
}

bool TCustomCommand::IsFirstCommandOfAddressAndChannel() {
  // A command in no list has index -1 and so is not reported as first.
  const bool channels = ClassType()->UsesChannels() && FChannelNr >= 0;
  return (channels ? FChannelbasedCommandList_Index : FCommandList_Index) == 0;
}

bool TCustomCommand::IsLastCommandOfAddressAndChannel() {
  TCommandList* list = FParentCommandList;
  if (list == nullptr) return false;
  if (ClassType()->UsesChannels() && FChannelNr >= 0) {
    const TCommandListForOneChannel* view = list->FCommandListByChannels->GetCommandListForChannel(FChannelNr);
    return view != nullptr && FChannelbasedCommandList_Index >= 0 &&
           FChannelbasedCommandList_Index == view->CommandCount() - 1;
  }
  // The check for a valid index matters: for an unfiled command and an empty list, -1 would equal
  // 0 - 1 and pass as last.
  return FCommandList_Index >= 0 && FCommandList_Index == list->CommandCount() - 1;
}

bool TCustomCommand::PositionInCommandArea(int64_t Position) {
  // The area runs to the start of the next command, not to this one's own end, so a gap belongs to
  // the command before it. With starts 100 and 400, positions 100 to 399 are inside and 400 is
  // not; the last command's area is open-ended.
  if (Position < FPossibleStartZeit) return false;
  TCustomCommand* next = CommandAtRelativePos(+1);
  return next == nullptr || Position < next->FPossibleStartZeit;
}

bool TCustomCommand::CommandInProgressContinue() const {
  return !(FCommandInProgressObject != nullptr && FCommandInProgressObject->Action == cipaMoveCommand);
}

// ---- selection, comment, reference data ---------------------------------------------------

void TCustomCommand::SetSelected(bool Value) {
  TCommandListmanager* store = FParentCommandListManager;
  // FSelected is not written here: the store changes it along with its own list of selected
  // commands, so the two stay in step.
  if (store == nullptr) return;
  if (Value)
    store->Select(this);
  else
    store->UnSelect(this);
}

void TCustomCommand::SetComment(const QString& Value) {
  FComment = Value;
  IncListChangedTag();
}

void TCustomCommand::LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) {
  // The base has only the duration to take over, so without Also_Dauer there is nothing to do. A
  // null command gives a default of 1000 ms.
  if (!Also_Dauer) return;
  SetDauer(ACommand != nullptr ? ACommand->FPossibleDauer : TransportHook().MSToPosition(1000));
}

void TCustomCommand::LoadActualDataFromLocatorPos() {
  if (FParentCommandList == nullptr) return;
  TCustomCommand* c = FParentCommandList->LastCommandInPosition(TransportHook().GetPlayPosition());
  // Passes false, so picking up the data at the play position leaves this command's duration as it
  // is.
  if (c != nullptr) LoadReferenceDataFromCommand(c, false);
}

// ---- repainting and texts -----------------------------------------------------------------

void TCustomCommand::Refresh() {
  TCommandListmanager* store = FParentCommandListManager;
  if (store == nullptr) return;
  try {
    TCustomCommandClass cls = ClassType();
    if (store->AllowCommandsAccess_Mode()) {
      // The repaint reaches to the end of the next command, since a change here can alter how that
      // one is drawn as well. Without a next command it runs to the largest position.
      TCustomCommand* next = CommandAtRelativePos(+1);
      const int64_t x2 = next != nullptr ? next->MaxPosition() : CommandPositionMAX;
      if (store->OnRePaintAreaInTracks)
        store->OnRePaintAreaInTracks(MinPosition(), x2, cls->SpurControlClass(), FAddress, cls->CommandClass());
    } else {
      // Without direct access the neighbours are not read; the whole track is marked and repainted
      // later, in the idle action.
      TimelineHook().ForceInvalidateInIdleAction_TracksOfClassAndAddress(cls->SpurControlClass(), FAddress);
    }
  } catch (const std::exception& e) {
    LogException("Refresh", QString::fromUtf8(e.what()));
  }
}

void TCustomCommand::RefreshFromThread() {
  // Takes the deferred way every time, without looking at the lists or calling the repaint
  // callback, so nothing is painted on the calling thread.
  if (FParentCommandListManager == nullptr) return;
  TimelineHook().ForceInvalidateInIdleAction_TracksOfClassAndAddress(ClassType()->SpurControlClass(), FAddress);
}

QString TCustomCommand::CommandDescription(bool ShortForm) {
  // Gives for example CustomCommand #2 @address[5] GUID[17], or the same without the GUID in the
  // short form. The number after # is the index in the list, -1 while the command is in none.
  QString s = ClassType()->CommandName() + QStringLiteral(" #") + QString::number(FCommandList_Index) +
              QStringLiteral(" @address[") + QString::number(FAddress) + QStringLiteral("]");
  if (!ShortForm) s += QStringLiteral(" GUID[") + QString::number(FCommandGUID) + QStringLiteral("]");
  return s;
}

void TCustomCommand::Popup() {
  if (PopupMenu != nullptr) MainWindowHook().PopupCommandMenu(PopupMenu, this);
}

TRect TCustomCommand::Rect_DropTarget(TCustomSpurControl* /*aSpurControl*/) { return TRect{}; }

bool TCustomCommand::InTreeEditor_GetCellText(TInTreeEditorCellText& E) {
  // Placeholder text that shows up for a command class which adds tree nodes but does not override
  // this method.
  E.CellText = QStringLiteral("?!?");
  return true;
}
