// TCustomCommand persistence: the section of a sectioned document and the binary record of a
// saved-commands file (undo snapshots). Subclasses extend both after the base part.

#include "project/CommandList_Manager_Command.h"

#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Text.h"
#include "project/CommandList_Manager_Containers.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"

#include <algorithm>
#include <array>
#include <exception>

namespace {

// Writer and reader share these names, and they are stored in every document: changing the text of
// one makes that field of existing documents fall back to its default.
const QString KeyType = QStringLiteral("Type");
const QString KeyCommandGUID = QStringLiteral("CommandGUID");
const QString KeyComment = QStringLiteral("Comment");
const QString KeyAddress = QStringLiteral("Address");
const QString KeyStartTime = QStringLiteral("StartTime");
const QString KeyDuration = QStringLiteral("Duration");
const QString KeyChannelNr = QStringLiteral("ChannelNr");

// Document versions up to this one store positions as mixer samples.
constexpr double LastSampleBasedVersion = 4.53;

// Every command asks for the first keys: built once, and handed out without a copy (a copy
// per key read costs two atomic counts). Later keys are made in Scratch.
const QString& GroupKey(int32_t i, QString& Scratch) {
  // The array is built on the first call only. An index of 7 is served from it; an index of 8
  // overwrites Scratch, so that reference holds only until the next call with the same Scratch.
  static const std::array<QString, 8> first = [] {
    std::array<QString, 8> k;
    for (size_t j = 0; j < k.size(); ++j) k[j] = NumberedText(u"GroupID_", int64_t(j));
    return k;
  }();
  if (i >= 0 && size_t(i) < first.size()) return first[size_t(i)];
  Scratch = NumberedText(u"GroupID_", i);
  return Scratch;
}

// An integer key that must fit 32 bits; a value outside gives the default.
int32_t ReadInt32(TSectionItemDatei& F, const QString& Section, const QString& Key, int32_t Default) {
  // Read as 64 bits first, so an oversized value is seen as such instead of being cut down to a
  // wrong but plausible 32-bit number.
  const int64_t v = F.ReadInteger(Section, Key, Default);
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    CommandListManagerLog(QStringLiteral("Command.LoadData(") + Section + QStringLiteral("): ") + Key +
                              QStringLiteral(" out of range (") + QString::number(v) + QStringLiteral(")"),
                          true, false);
    return Default;
  }
  return static_cast<int32_t>(v);
}

// The QString owns its text, so the message outlives the exception it came from.
QString What(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Set by BinaryReadRemains when a record ends before its fields; per thread, read per record.
thread_local bool tBinaryRecordCutOff = false;

// The three leading fields of a record.
constexpr int64_t RecordHeadBytes = 1 + 4 + 4;

}  // namespace

// Checks without moving the read position: at position 100 of 103 bytes, a request for 4 fails.
// Only the first shortfall of a record is logged. The flag it leaves set is how BinaryReadCommand
// learns of the shortfall, since BinaryReadData returns nothing.
bool TCustomCommand::BinaryReadRemains(TQMTFileStream& Datei, int64_t Bytes) {
  if (Datei.Size() - Datei.Position() >= Bytes) return true;
  if (!tBinaryRecordCutOff)
    CommandListManagerLog(QStringLiteral("Binary read command: record cut off at position ") +
                              QString::number(Datei.Position()) + QStringLiteral(" of ") + Datei.FileName(),
                          true, false);
  tBinaryRecordCutOff = true;
  return false;
}

// ---- section form -------------------------------------------------------------------------

void TCustomCommand::WriteData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TCustomCommandClass cls = ClassType();
  // CreateLoadData picks the class by this number before any other field is read.
  ZielDatei.WriteInteger(Section, KeyType, cls->CommandClass_GUID());
  ZielDatei.WriteInteger(Section, KeyCommandGUID, FCommandGUID);
  const QString comment = GetComment();
  // An empty comment gets no key; LoadData then reads its default, the empty string, so both cases
  // load alike.
  if (!comment.isEmpty()) ZielDatei.WriteString(Section, KeyComment, EncodeLineBreaks(comment));
  ZielDatei.WriteInteger(Section, KeyAddress, FAddress);
  ZielDatei.WriteInteger(Section, KeyStartTime, FPossibleStartZeit);
  ZielDatei.WriteInteger(Section, KeyDuration, FPossibleDauer);
  QString scratch;
  // Numbered from 0 without gaps, because LoadData stops at the first key it does not find.
  for (int32_t i = 0; i < GroupIDCount(); ++i) ZielDatei.WriteInteger(Section, GroupKey(i, scratch), FGroupIDs[i]);
  if (cls->UsesChannels()) ZielDatei.WriteInteger(Section, KeyChannelNr, FChannelNr);
}

void TCustomCommand::LoadData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TCommandListmanager* store = FParentCommandListManager;
  // Commands inserted from a macro or the clipboard never take over their stored GUIDs.
  int32_t guid = FCommandGUID;
  // A project load keeps the stored GUID, and so does a command without a store, which has no
  // counter to ask. The number is only chosen here and set as the last step.
  if (TransportHook().IsProjectLoading() || store == nullptr)
    guid = ReadInt32(ZielDatei, Section, KeyCommandGUID, FCommandGUID);
  else
    guid = store->NextFreeCommandGUID();

  SetComment(DecodeLineBreaks(ZielDatei.ReadString(Section, KeyComment, QString())));
  SetAddress(ReadInt32(ZielDatei, Section, KeyAddress, 0));

  int64_t start = ZielDatei.ReadInteger(Section, KeyStartTime, 0);
  int64_t dauer = ZielDatei.ReadInteger(Section, KeyDuration, 0);
  // The limit is inclusive: a document of version 4.53 has start and duration converted, one of
  // 4.54 is taken as it stands.
  const bool samples = ZielDatei.Version_Merker <= LastSampleBasedVersion;
  if (samples) {
    start = AudioMixerHook().SampleToPosition(start, 0);
    dauer = AudioMixerHook().SampleToPosition(dauer, 0);
  }
  SetStartZeit(start);
  SetDauer(dauer);
  // Only converted positions ask for the recalculation explicitly here.
  if (samples) NeedsRecalcCalulatedPositions();

  while (!FGroupIDs.empty()) RemoveGroupID(FGroupIDs.back());
  QString scratch;
  for (int32_t i = 0;; ++i) {
    // The default -1 marks a missing key and ends the loop, while 0 is a valid group. With keys 0
    // and 2 present but not 1, only the first group is loaded.
    const int64_t id = ZielDatei.ReadInteger(Section, GroupKey(i, scratch), -1);
    if (id < 0 || id > std::numeric_limits<int32_t>::max()) break;
    AddGroupID(static_cast<int32_t>(id));
  }

  // A missing or oversized channel leaves the channel the command already has.
  if (ClassType()->UsesChannels()) SetChannelNr(ReadInt32(ZielDatei, Section, KeyChannelNr, FChannelNr));

  SetCommandGUID(guid, false);
}

// Class and address are checked before anything is created, so a refused section leaves no trace
// in the store. The result is nullptr on every failure, and the caller can go on with the next
// section.
TCustomCommand* TCustomCommand::CreateLoadData(TCommandListmanager* AOwner, TSectionItemDatei& ZielDatei,
                                               const QString& Section) {
  const int64_t id64 = ZielDatei.ReadInteger(Section, KeyType, -1);
  // A number outside 32 bits becomes -1, which no registered class carries, so it ends in the same
  // refusal as an unknown ID. The log still shows the number as read.
  const int32_t id = id64 >= std::numeric_limits<int32_t>::min() && id64 <= std::numeric_limits<int32_t>::max()
                         ? static_cast<int32_t>(id64)
                         : -1;
  TCustomCommandClass cls = ClassFromCommandClassID(id, nullptr);
  // A class that is merely declared is found by the lookup but creates no commands, hence the
  // second test.
  if (cls == nullptr || !cls->CanCreate()) {
    CommandListManagerLog(QStringLiteral("Command.CreateLoadData.CommandClassFromID(") + Section +
                              QStringLiteral(") FAILED (") + QString::number(id64) + QStringLiteral(")"),
                          true, false);
    return nullptr;
  }
  const int64_t address = ZielDatei.ReadInteger(Section, KeyAddress, 0);
  if (address < cls->MINAddress() || address > cls->MAXAddress()) return nullptr;

  TCustomCommand* c = cls->Create(AOwner);
  if (c == nullptr) return nullptr;
  // Declared outside the try block so that both handlers can fill it and the clean-up below can
  // run after the exception is finished.
  QString failure;
  try {
    c->LoadData(ZielDatei, Section);
    return c;
  } catch (const std::exception& e) {
    failure = What(e);
  } catch (...) {
    failure = QStringLiteral("unknown exception");
  }
  // A half-read command must not stay in the store: it is dropped and the reader goes on.
  CommandListManagerLog(QStringLiteral("Command.CreateLoadData(") + Section + QStringLiteral(") LoadData exception: ") +
                            failure + QStringLiteral(" -> command dropped"),
                        true, false);
  // With an owner the store may already refer to the command, so removal goes through
  // DeleteCommand; a free-standing one is simply freed.
  if (AOwner != nullptr)
    c->DeleteCommand();
  else
    delete c;
  return nullptr;
}

// ---- binary record ------------------------------------------------------------------------

void TCustomCommand::BinaryWriteCommand(TQMTFileStream& Datei) {
  Datei.WriteBoolean(FCommandDeleted);
  Datei.WriteInteger(ClassType()->CommandClass_GUID());
  Datei.WriteInteger(FCommandGUID);
  if (!FCommandDeleted) BinaryWriteData(Datei);
}

// The record has neither names nor a length: order and width of the fields are the format. Any
// change here must be mirrored in BinaryReadData, or every later record is misread.
void TCustomCommand::BinaryWriteData(TQMTFileStream& Datei) {
  TCommandListmanager* store = FParentCommandListManager;
  Datei.WriteInteger(FAddress);
  if (ClassType()->UsesChannels()) Datei.WriteInteger(FChannelNr);
  Datei.WriteInt64(FPossibleStartZeit);
  Datei.WriteInt64(FPossibleDauer);
  Datei.WriteInt64(FDauer);
  Datei.WriteString(FComment);
  Datei.WriteInteger(GroupIDCount());
  for (int32_t id : FGroupIDs) Datei.WriteInteger(id);
  // These two flags are the 2 extra bytes BinaryReadData demands behind the group IDs.
  Datei.WriteBoolean(FSelected);
  Datei.WriteBoolean(store != nullptr && store->FActualCommand == this);
  // FStartZeit is not in the record; the reader sets it from the possible start. Doing the same
  // here makes the living command agree with what reading the record back would give.
  FStartZeit = FPossibleStartZeit;
}

// Fills the fields directly, in the order BinaryWriteData wrote them. On a shortfall it returns at
// once and keeps what was read so far; BinaryReadCommand decides what becomes of such a command.
void TCustomCommand::BinaryReadData(TQMTFileStream& Datei) {
  TCommandListmanager* store = FParentCommandListManager;
  TCustomCommandClass cls = ClassType();
  if (!BinaryReadRemains(Datei, 4)) return;
  const int32_t address = Datei.ReadInteger();
  if (address < cls->MINAddress() || address > cls->MAXAddress()) {
    // A damaged address must not create lists far outside the class range.
    const int64_t range = int64_t(cls->MAXAddress()) + 1;
    // Wraps the address, also from below zero: with a highest address of 9, 23 becomes 3 and -3
    // becomes 7. The 64-bit arithmetic keeps the sum from overflowing when the highest address is
    // the largest 32-bit value.
    FAddress = range > 0 ? static_cast<int32_t>(((int64_t(address) % range) + range) % range) : 0;
    CommandListManagerLog(QStringLiteral("Binary read command: address ") + QString::number(address) +
                              QStringLiteral(" outside the class range, now ") + QString::number(FAddress),
                          true, false);
  } else {
    FAddress = address;
  }
  if (cls->UsesChannels()) {
    if (!BinaryReadRemains(Datei, 4)) return;
    // Negative channels become 0. The upper limit itself is allowed and applies only when the
    // class names one: with a maximum of 16, 20 becomes 16.
    int32_t ch = std::max(Datei.ReadInteger(), 0);
    if (cls->Num_Channels_MAX() > 0) ch = std::min(ch, cls->Num_Channels_MAX());
    FChannelNr = ch;
    if (FParentCommandList != nullptr) FParentCommandList->NeedsSorting();
  }
  // The three positions are checked as one block of 24 bytes, so a command never gets a new start
  // with an old duration.
  if (!BinaryReadRemains(Datei, 3 * 8)) return;
  const int64_t start = std::clamp<int64_t>(Datei.ReadInt64(), 0, CommandPositionMAX);
  FStartZeit = start;
  FPossibleStartZeit = start;
  FPossibleDauer = std::clamp<int64_t>(Datei.ReadInt64(), 0, CommandPositionMAX);
  FDauer = std::clamp<int64_t>(Datei.ReadInt64(), 0, CommandPositionMAX);
  // The setters are bypassed, so the end is derived by hand: start 1000 and duration 500 give
  // 1500.
  FMaxPosition = FPossibleStartZeit + FPossibleDauer;

  if (store != nullptr) {
    store->FCommandsWereAdded = true;
    store->NoteCommandForListUpdate(this);
    // The result is not used; what counts is FParentCommandList, which is read below. The address
    // must be set by now, since lists are kept per address.
    GetParentCommandList();
    NeedsRecalcCalulatedPositions();
    if (TCommandList* list = FParentCommandList) {
      list->NeedsSorting();
      // With the pointer cleared the command counts as not yet filed, and the selection step
      // further down leaves it alone.
      if (list->Mode_FCommandsWereAdded) FParentCommandList = nullptr;
    }
  }

  if (!BinaryReadRemains(Datei, 4)) return;
  FComment = Datei.ReadString();

  while (!FGroupIDs.empty()) RemoveGroupID(FGroupIDs.back());
  if (!BinaryReadRemains(Datei, 4)) return;
  const int32_t groups = Datei.ReadInteger();
  // The count is tested against the bytes left before the loop trusts it: 3 groups need 3 * 4 + 2
  // = 14 bytes. The product is 64-bit, so a huge count cannot wrap to a small one.
  if (groups < 0 || !BinaryReadRemains(Datei, int64_t(groups) * 4 + 2)) {
    // A negative count never reaches BinaryReadRemains, so the flag has to be set here.
    tBinaryRecordCutOff = true;
    return;
  }
  for (int32_t i = 0; i < groups; ++i) AddGroupID(Datei.ReadInteger());

  const bool wasSelected = FSelected;
  FSelected = Datei.ReadBoolean();
  const bool current = Datei.ReadBoolean();
  if (store != nullptr) {
    // A false flag does not clear the store's current command; only the record that carries true
    // moves it.
    if (current) store->FActualCommand = this;
    // A command not filed yet joins the selection when the store files it; a filed one whose
    // flag changed needs the selection rebuilt.
    if (FParentCommandList != nullptr && wasSelected != FSelected) {
      TSingleCommandList* selected = store->FSelectedCommandsList;
      // Up to 64 selected commands the list is corrected in place, which costs one search per
      // command. A longer list, or one already due for a rebuild, is left to a single rebuild
      // later.
      if (selected != nullptr && !store->FNeedsRecalcSelectedList && selected->Count() <= 64) {
        // The search keeps a command from being entered twice.
        if (FSelected && selected->IndexOf(this) < 0) selected->Add(this, false);
        if (!FSelected) selected->Remove(this);
        store->FNeedsRecalcSelectedAreasList = true;
      } else {
        store->FNeedsRecalcSelectedList = true;
      }
    }
  }
}

// Reads one record and either refills the command with the same GUID or creates one. A nullptr is
// no error when the status is brsDeleted, and a command can come back together with brsTruncated,
// so callers must look at the status and not only at the pointer.
TCustomCommand* TCustomCommand::BinaryReadCommand(TCommandListmanager* AOwner, TQMTFileStream& Datei,
                                                  bool SearchInListBeforeCreate, TBinaryReadStatus* Status) {
  TBinaryReadStatus dummy = TBinaryReadStatus::brsOK;
  TBinaryReadStatus& status = Status != nullptr ? *Status : dummy;
  status = TBinaryReadStatus::brsOK;
  // The flag outlives a record, so a shortfall in the previous one would otherwise condemn this
  // one.
  tBinaryRecordCutOff = false;
  if (!BinaryReadRemains(Datei, RecordHeadBytes)) {
    status = TBinaryReadStatus::brsTruncated;
    return nullptr;
  }
  const bool deleted = Datei.ReadBoolean();
  const int32_t id = Datei.ReadInteger();
  const int32_t guid = Datei.ReadInteger();
  if (deleted) {
    status = TBinaryReadStatus::brsDeleted;
    return nullptr;
  }
  // Records carry no length: a class not known here cannot be skipped, and reading it as a
  // base command would misread every record behind it.
  TCustomCommandClass base = TCustomCommand::StaticClass();
  // The base class has no row in the registry and is therefore matched by its own ID first.
  TCustomCommandClass cls = id == base->CommandClass_GUID() ? base : ClassFromCommandClassID(id, nullptr);
  if (cls == nullptr || !cls->CanCreate()) {
    CommandListManagerLog(QStringLiteral("Binary read command: unknown command class ID[") + QString::number(id) +
                              QStringLiteral("] at GUID[") + QString::number(guid) +
                              QStringLiteral("], the records behind it cannot be read"),
                          true, false);
    status = TBinaryReadStatus::brsUnknownClass;
    return nullptr;
  }

  TCustomCommand* c = nullptr;
  if (SearchInListBeforeCreate && AOwner != nullptr) {
    c = AOwner->FindCommandByGUID(guid);
    // A command of another class cannot take the fields of this record, so it has to give up the
    // GUID.
    if (c != nullptr && c->ClassType()->CommandClass() != cls->CommandClass()) {
      CommandListManagerLog(QStringLiteral("Binary read command[") + c->CommandDescription(false) +
                                QStringLiteral("] Found another commandclass at GUID[") + QString::number(guid) +
                                QStringLiteral("] -> deleting [") + c->CommandDescription(true) + QStringLiteral("]"),
                            true, false);
      // The old command is only marked and noted for the list update, not freed here. It leaves
      // the GUID list at once, because the new command is about to claim the same number.
      c->FCommandDeleted = true;
      if (c->FParentCommandList != nullptr) c->FParentCommandList->NeedsSorting();
      AOwner->FCommandsWereDeleted = true;
      AOwner->NoteCommandForListUpdate(c);
      if (AOwner->FCommandGUIDList != nullptr) AOwner->FCommandGUIDList->Remove(c);
      c = nullptr;
    }
  }
  bool created = false;
  if (c == nullptr) {
    c = cls->Create(AOwner);
    if (c == nullptr) {
      status = TBinaryReadStatus::brsUnknownClass;
      return nullptr;
    }
    created = true;
    if (AOwner != nullptr) {
      AOwner->FCommandsWereAdded = true;
      c->SetCommandGUID(guid, SearchInListBeforeCreate);
      if (c->FCommandGUID != guid)
        CommandListManagerLog(QStringLiteral("Binary read command[") + c->CommandDescription(false) +
                                  QStringLiteral("] GUID mismatch FATAL ERROR! (Is: ") +
                                  QString::number(c->FCommandGUID) + QStringLiteral(" should be: ") +
                                  QString::number(guid) + QStringLiteral(")"),
                              true, false);
    } else {
      c->FCommandGUID = guid;
    }
  }
  // A refilled command may have been deleted since the snapshot; the record says it exists, so it
  // is brought back.
  c->FCommandDeleted = false;
  QString failure;
  try {
    c->BinaryReadData(Datei);
  } catch (const std::exception& e) {
    failure = What(e);
  } catch (...) {
    failure = QStringLiteral("unknown exception");
  }
  // Both signs are needed: a shortfall normally ends the reading without an exception.
  if (failure.isEmpty() && !tBinaryRecordCutOff) return c;
  if (!failure.isEmpty())
    CommandListManagerLog(QStringLiteral("Binary read command[") + c->CommandDescription(true) +
                              QStringLiteral("] BinaryReadData exception: ") + failure,
                          true, false);
  status = TBinaryReadStatus::brsTruncated;
  // A command made here from a broken record is dropped; a refilled one keeps what it read.
  if (created) {
    if (AOwner != nullptr)
      c->DeleteCommand();
    else
      delete c;
    return nullptr;
  }
  return c;
}

// A dry run over Count records that reads each one into a free-standing command and discards it. A
// caller can thus refuse a damaged file before it changes the project.
bool TCustomCommand::BinaryCheckCommandRecords(TQMTFileStream& Datei, int32_t Count, QString& Reason) {
  Reason.clear();
  const int64_t start = Datei.Position();
  bool ok = true;
  // Every record has at least its 9 leading bytes, so 100 records cannot fit into fewer than 900.
  // This refuses an absurd count without reading anything.
  if (Count < 0 || int64_t(Count) * RecordHeadBytes > Datei.Size() - start) {
    Reason = QStringLiteral("record count ") + QString::number(Count) + QStringLiteral(" does not fit the file");
    ok = false;
  }
  for (int32_t i = 0; ok && i < Count; ++i) {
    const int64_t at = Datei.Position();
    int32_t id = 0;
    // BinaryReadCommand does not report the class ID it failed on, so it is read ahead for the
    // message and the position is put back.
    if (Datei.Size() - at >= RecordHeadBytes) {
      Datei.ReadBoolean();
      id = Datei.ReadInteger();
      Datei.SetPosition(at);
    }
    TBinaryReadStatus status = TBinaryReadStatus::brsOK;
    // Free-standing commands: the dry run touches no store.
    delete BinaryReadCommand(nullptr, Datei, false, &status);
    if (status == TBinaryReadStatus::brsUnknownClass) {
      Reason = QStringLiteral("record ") + QString::number(i + 1) + QStringLiteral(" of ") + QString::number(Count) +
               QStringLiteral(" names the unknown command class ID ") + QString::number(id);
      ok = false;
    } else if (status == TBinaryReadStatus::brsTruncated) {
      Reason = QStringLiteral("record ") + QString::number(i + 1) + QStringLiteral(" of ") + QString::number(Count) +
               QStringLiteral(" is cut off");
      ok = false;
    }
  }
  // Restored on success and failure alike, so the caller can read the same records for real.
  Datei.SetPosition(start);
  if (!ok)
    CommandListManagerLog(QStringLiteral("Binary read commands refused: ") + Reason, true, false);
  return ok;
}
