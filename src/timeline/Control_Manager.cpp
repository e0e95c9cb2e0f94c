/*
 * Implements the commands of the control track and the manager that runs them during playback. The
 * two command classes store their fields as named text entries and as an ordered binary record.
 * The manager finds control commands in the transport's command store and drives the transport by
 * pausing, stopping, jumping or sending remote commands. Playback enters through
 * ExecControlEventAtPos with each locator step, while the position searches return a place to jump
 * to and remember the command found there. After such a jump,
 * LastCommandFound_Execute_OnJumpHereExecuteCommand applies the remembered command's flags and
 * sends its jump command, so a search has to come before it.
 */
#include "timeline/Control_Manager.h"

#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace {

// SaveValues and LoadValues share these two names. If either text changes, settings already saved
// are no longer found and Enabled falls back to true.
const QString SectionControlSettings = QStringLiteral("ControlSettings");
const QString KeyEnabled = QStringLiteral("Enabled");

// Both command classes of the control track share its track, channels and fixed length.
template <class TCmd, class TBase>
class TControlTrackClassInfo : public TCommandClassInfoOf<TCmd, TBase> {
 public:
  using TCommandClassInfoOf<TCmd, TBase>::TCommandClassInfoOf;
  QString CommandSpurTypInfo() const override { return QStringLiteral("Control-track"); }
  TSpurControlClass SpurControlClass() const override {
    // Each instantiation of the template has its own static, so the identity is fetched once per
    // command class, on first use.
    static const TSpurControlClass c = NamedClassIdentity(QStringLiteral("TControlSpurControl"));
    return c;
  }
  TCustomCommandClass CommandClass() const override { return this; }
  bool UsesChannels() const override { return true; }
  int32_t Num_Channels_MAX() const override { return 100; }
  bool Dauer_IsFixed() const override { return true; }
  int32_t MAXAddress() const override { return 0; }
};

class TControlCommandClassInfo : public TControlTrackClassInfo<TControlCommand, TCommandClassInfo> {
 public:
  using TControlTrackClassInfo::TControlTrackClassInfo;
  int32_t CommandClass_GUID() const override { return 9; }
  QString CommandName() const override { return QStringLiteral("Control-command"); }
};

// Takes its track properties from the same template, but builds on the sub-track class info,
// matching the base class of the command itself.
class TORVWebControlStateCommandClassInfo
    : public TControlTrackClassInfo<TORVWebControlStateCommand, TCustomSubTrackCommandClassInfo> {
 public:
  using TControlTrackClassInfo::TControlTrackClassInfo;
  int32_t CommandClass_GUID() const override { return 95; }
  QString CommandName() const override { return QStringLiteral("ControlState-command"); }
};

void ControlLog(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("Global")); }

// The stored action; an unknown number is a marker.
TControlCommandAction ActionFromInt(int64_t V) {
  // The range test runs on the 64-bit value, before the cast. A stored -1 or ccaCount itself
  // becomes ccaNone, so the result can be used as an index into tables of ccaCount entries.
  if (V < 0 || V >= ccaCount) return ccaNone;
  return static_cast<TControlCommandAction>(V);
}

bool ReadBoolRecord(TQMTFileStream& D) { return D.ReadBoolean(); }

}  // namespace

// The switch has no default, so a value without a case falls through to the empty string. A new
// action needs its own case here, or descriptions and the command table show it without a name.
QString ControlCommandActionName(TControlCommandAction Action) {
  switch (Action) {
    case ccaNone:
      return QStringLiteral("None");
    case ccaPause:
      return QStringLiteral("Pause");
    case ccaStop:
      return QStringLiteral("Stop");
    case ccaGoto:
      return QStringLiteral("Goto");
  }
  return QString();
}

// ---- control command ------------------------------------------------------------------------

TCustomCommandClass TControlCommand::StaticClass() {
  // The function-local static is built once, on first call, and its address serves as the identity
  // of the class. The base class info is requested during construction and therefore exists first.
  static const TControlCommandClassInfo info(QStringLiteral("TControlCommand"),
                                             TCustomCommand::StaticClass());
  return &info;
}

void TControlCommand::SetControlAction(TControlCommandAction Value) {
  // Goes through ActionFromInt, as both loaders do, so an invalid number from a caller is stored
  // as ccaNone.
  ChangeField(FControlAction, ActionFromInt(Value));
}

void TControlCommand::SetID(const QString& Value) { ChangeField(FID, Value); }

void TControlCommand::SetGotoID(const QString& Value) { ChangeField(FGotoID, Value); }

void TControlCommand::SetRemoteCommand(const QString& Value) { ChangeField(FRemoteCommand, Value); }

void TControlCommand::SetOnJumpHereExecuteCommand(const QString& Value) {
  ChangeField(FOnJumpHereExecuteCommand, Value);
}

// Surrounding blanks are ignored, so " 2.5 " gives 2.5, while "Intro" or an empty ID gives false.
// The finite test rejects "inf" and "nan", which Qt parses successfully but which would upset the
// ordering by ID. Value is written even on failure, so use it only after a true result.
bool TControlCommand::IDAsNumber(double& Value) const {
  bool ok = false;
  Value = FID.trimmed().toDouble(&ok);
  return ok && std::isfinite(Value);
}

// Appends only what is set to the base text. ID 5 with a goto to 7 adds " ID[5] Goto[7]", and a
// plain marker without an ID adds nothing.
QString TControlCommand::CommandDescription(bool ShortForm) {
  QString s = TCustomCommand::CommandDescription(ShortForm);
  if (!FID.isEmpty()) s += QStringLiteral(" ID[") + FID + QStringLiteral("]");
  if (FControlAction != ccaNone) s += QStringLiteral(" ") + ControlCommandActionName(FControlAction);
  if (FControlAction == ccaGoto) s += QStringLiteral("[") + FGotoID + QStringLiteral("]");
  return s;
}

// The entry names are the contract with LoadData and have to match there exactly. The two remote
// command texts may span several lines, so their line breaks are encoded to fit a single entry and
// decoded again on loading.
void TControlCommand::WriteData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TCustomCommand::WriteData(ZielDatei, Section);
  ZielDatei.WriteInteger(Section, QStringLiteral("Action"), FControlAction);
  ZielDatei.WriteString(Section, QStringLiteral("ID"), FID);
  ZielDatei.WriteString(Section, QStringLiteral("GotoID"), FGotoID);
  ZielDatei.WriteString(Section, QStringLiteral("RemoteCommand"), EncodeLineBreaks(FRemoteCommand));
  ZielDatei.WriteString(Section, QStringLiteral("OnJumpHereCommand"),
                        EncodeLineBreaks(FOnJumpHereExecuteCommand));
  ZielDatei.WriteBoolean(Section, QStringLiteral("Continue_WaitForReady"), FContinue_WaitForReady);
  ZielDatei.WriteBoolean(Section, QStringLiteral("Continue_SyncToVideoEnd"), FContinue_SyncToVideoEnd);
  ZielDatei.WriteBoolean(Section, QStringLiteral("Goto_SyncToVideoEnd"), FGoto_SyncToVideoEnd);
  ZielDatei.WriteInteger(Section, QStringLiteral("PlayerAddress1"), FPlayerAddress1);
  ZielDatei.WriteInteger(Section, QStringLiteral("PlayerAddress2"), FPlayerAddress2);
}

void TControlCommand::LoadData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TCustomCommand::LoadData(ZielDatei, Section);
  // Read as 64 bits so that the range test sees the stored number itself. An unknown action is
  // logged with its number and the rest of the command still loads.
  const int64_t action = ZielDatei.ReadInteger(Section, QStringLiteral("Action"), ccaNone);
  if (action < 0 || action >= ccaCount)
    ControlLog(QStringLiteral("Control-command [") + Section + QStringLiteral("]: unknown action ") +
               QString::number(action) + QStringLiteral(", kept as a marker"));
  FControlAction = ActionFromInt(action);
  FID = ZielDatei.ReadString(Section, QStringLiteral("ID"), QString());
  FGotoID = ZielDatei.ReadString(Section, QStringLiteral("GotoID"), QString());
  FRemoteCommand =
      DecodeLineBreaks(ZielDatei.ReadString(Section, QStringLiteral("RemoteCommand"), QString()));
  FOnJumpHereExecuteCommand =
      DecodeLineBreaks(ZielDatei.ReadString(Section, QStringLiteral("OnJumpHereCommand"), QString()));
  FContinue_WaitForReady = ZielDatei.ReadBoolean(Section, QStringLiteral("Continue_WaitForReady"), false);
  FContinue_SyncToVideoEnd = ZielDatei.ReadBoolean(Section, QStringLiteral("Continue_SyncToVideoEnd"), false);
  FGoto_SyncToVideoEnd = ZielDatei.ReadBoolean(Section, QStringLiteral("Goto_SyncToVideoEnd"), false);
  // A missing address reads as -1. Clamping happens before the cast to 32 bits: 500 becomes 299,
  // and 4294967296 also becomes 299 instead of wrapping to 0.
  FPlayerAddress1 = static_cast<int32_t>(
      std::clamp<int64_t>(ZielDatei.ReadInteger(Section, QStringLiteral("PlayerAddress1"), -1), -1, 299));
  FPlayerAddress2 = static_cast<int32_t>(
      std::clamp<int64_t>(ZielDatei.ReadInteger(Section, QStringLiteral("PlayerAddress2"), -1), -1, 299));
  // The fields above are assigned directly and not through the setters, so the list is marked as
  // changed once here, after the whole command is loaded.
  IncListChangedTag();
}

// The record has no field names, so the order of the writes is the format. BinaryReadData has to
// read the same fields in the same order. Line breaks are written as they are, without the
// encoding of the text form.
void TControlCommand::BinaryWriteData(TQMTFileStream& Datei) {
  TCustomCommand::BinaryWriteData(Datei);
  Datei.WriteInteger(FControlAction);
  Datei.WriteString(FID);
  Datei.WriteString(FGotoID);
  Datei.WriteString(FRemoteCommand);
  Datei.WriteString(FOnJumpHereExecuteCommand);
  Datei.WriteBoolean(FContinue_WaitForReady);
  Datei.WriteBoolean(FContinue_SyncToVideoEnd);
  Datei.WriteBoolean(FGoto_SyncToVideoEnd);
  Datei.WriteInteger(FPlayerAddress1);
  Datei.WriteInteger(FPlayerAddress2);
}

// Reads the fields in the order BinaryWriteData wrote them and checks the remaining length before
// each group. On a record that ends early it returns, keeping the fields read so far and leaving
// the later ones at their previous values.
void TControlCommand::BinaryReadData(TQMTFileStream& Datei) {
  TCustomCommand::BinaryReadData(Datei);
  // The 20 bytes are the action plus at least four bytes for each of the four strings.
  if (!BinaryReadRemains(Datei, 4 + 4 * 4)) return;
  FControlAction = ActionFromInt(Datei.ReadInteger());
  QString* texts[] = {&FID, &FGotoID, &FRemoteCommand, &FOnJumpHereExecuteCommand};
  for (QString* t : texts) {
    // Checked again for each string, because the text of the one before may have used up the bytes
    // counted above.
    if (!BinaryReadRemains(Datei, 4)) return;
    *t = Datei.ReadString();
  }
  // Three booleans of one byte and two addresses of four bytes, 11 in all.
  if (!BinaryReadRemains(Datei, 3 + 8)) return;
  FContinue_WaitForReady = ReadBoolRecord(Datei);
  FContinue_SyncToVideoEnd = ReadBoolRecord(Datei);
  FGoto_SyncToVideoEnd = ReadBoolRecord(Datei);
  FPlayerAddress1 = std::clamp(Datei.ReadInteger(), -1, 299);
  FPlayerAddress2 = std::clamp(Datei.ReadInteger(), -1, 299);
}

// ---- web control-state command --------------------------------------------------------------

TCustomCommandClass TORVWebControlStateCommand::StaticClass() {
  static const TORVWebControlStateCommandClassInfo info(QStringLiteral("TORVWebControlStateCommand"),
                                                        TCustomSubTrackCommand::StaticClass());
  return &info;
}

void TORVWebControlStateCommand::SetControlStateID(const QString& Value) {
  // An unchanged value returns early, so setting the same text again does not mark the list as
  // changed. The other two setters of this class do the same.
  if (Value == FControlStateID) return;
  FControlStateID = Value;
  IncListChangedTag();
}

void TORVWebControlStateCommand::SetControlStateCommand(const QString& Value) {
  if (Value == FControlStateCommand) return;
  FControlStateCommand = Value;
  IncListChangedTag();
}

void TORVWebControlStateCommand::SetControlStateColor(uint32_t Value) {
  if (Value == FControlStateColor) return;
  FControlStateColor = Value;
  // The hex text is derived only here, as eight upper-case digits with leading zeros: 0xFF8000
  // gives "00FF8000". Writing the colour field directly would leave this text out of step.
  FControlStateColorHEXStr = QStringLiteral("%1").arg(Value, 8, 16, QLatin1Char('0')).toUpper();
  IncListChangedTag();
}

void TORVWebControlStateCommand::WriteData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TCustomSubTrackCommand::WriteData(ZielDatei, Section);
  ZielDatei.WriteString(Section, QStringLiteral("ControlStateID"), FControlStateID);
  ZielDatei.WriteInteger(Section, QStringLiteral("ControlStateColor"), FControlStateColor);
  ZielDatei.WriteString(Section, QStringLiteral("ControlStateCommand"),
                        EncodeLineBreaks(FControlStateCommand));
}

void TORVWebControlStateCommand::LoadData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TCustomSubTrackCommand::LoadData(ZielDatei, Section);
  // Loading uses the setters, which keeps the hex text in step with the colour and marks the list
  // as changed only for values that differ.
  SetControlStateID(ZielDatei.ReadString(Section, QStringLiteral("ControlStateID"), QString()));
  const int64_t colour =
      ZielDatei.ReadInteger(Section, QStringLiteral("ControlStateColor"), ControlStateColor_None);
  // Anything that does not fit 32 unsigned bits becomes ControlStateColor_None, where a plain cast
  // would wrap it into some other colour.
  SetControlStateColor(colour < 0 || colour > 0xFFFFFFFFll ? ControlStateColor_None
                                                           : static_cast<uint32_t>(colour));
  SetControlStateCommand(
      DecodeLineBreaks(ZielDatei.ReadString(Section, QStringLiteral("ControlStateCommand"), QString())));
}

void TORVWebControlStateCommand::BinaryWriteData(TQMTFileStream& Datei) {
  TCustomSubTrackCommand::BinaryWriteData(Datei);
  Datei.WriteString(FControlStateID);
  // The colour is stored as a signed 32-bit number and cast back on reading. 0xFFFF8000 is written
  // as -32768 and returns as 0xFFFF8000.
  Datei.WriteInteger(static_cast<int32_t>(FControlStateColor));
  Datei.WriteString(FControlStateCommand);
}

void TORVWebControlStateCommand::BinaryReadData(TQMTFileStream& Datei) {
  TCustomSubTrackCommand::BinaryReadData(Datei);
  if (!BinaryReadRemains(Datei, 4)) return;
  const QString id = Datei.ReadString();
  // Four bytes for the colour and at least four for the command text.
  if (!BinaryReadRemains(Datei, 4 + 4)) return;
  const auto colour = static_cast<uint32_t>(Datei.ReadInteger());
  const QString command = Datei.ReadString();
  // The setters run only after all three values have been read, so a record that fails a length
  // check above leaves this command's own fields untouched.
  SetControlStateID(id);
  SetControlStateColor(colour);
  SetControlStateCommand(command);
}

// The registry receives pointers to the function-local statics, which stay valid until the program
// ends.
void RegisterControlCommandClasses() {
  CommandClassRegistry_InstallClass(TControlCommand::StaticClass());
  CommandClassRegistry_InstallClass(TORVWebControlStateCommand::StaticClass());
}

// ---- control manager ------------------------------------------------------------------------

TControlManager::TControlManager(IControlManagerTransport* ATransport) : FTransport(ATransport) {
  // Builds the images up front, so the list is complete as soon as the manager exists.
  UpdateImagelist();
}

// Draws the symbol for one action in code, on a transparent square of 16 by 16 pixels. An action
// without its own case gets the marker diamond.
QImage TControlManager::ActionImage(TControlCommandAction Action) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  switch (Action) {
    case ccaPause:
      p.setBrush(QColor(0xFF, 0xC0, 0x40));
      p.drawRect(QRectF(3, 2, 3.5, 12));
      p.drawRect(QRectF(9.5, 2, 3.5, 12));
      break;
    case ccaStop:
      p.setBrush(QColor(0xFF, 0x50, 0x50));
      p.drawRect(QRectF(3, 3, 10, 10));
      break;
    case ccaGoto: {
      p.setBrush(QColor(0x50, 0xA0, 0xFF));
      const QPointF arrow[] = {{2, 6}, {9, 6}, {9, 2}, {15, 8}, {9, 14}, {9, 10}, {2, 10}};
      p.drawPolygon(arrow, 7);
      break;
    }
    default:  // a marker: a small diamond
      p.setBrush(QColor(0xD0, 0xD0, 0xD0));
      const QPointF diamond[] = {{8, 3}, {13, 8}, {8, 13}, {3, 8}};
      p.drawPolygon(diamond, 4);
      break;
  }
  return image;
}

void TControlManager::UpdateImagelist() {
  // Cleared first so that a repeated call does not append a second set. Images are added in order
  // of the action number, so an action's value is also its index in the list.
  FImageList.clear();
  for (int32_t a = 0; a < ccaCount; ++a)
    FImageList.push_back(ActionImage(static_cast<TControlCommandAction>(a)));
}

// Gives null when there is no transport or no store; the searches treat that as a list without
// commands.
TCommandList* TControlManager::ControlList() {
  TCommandListmanager* store = FTransport != nullptr ? FTransport->CommandListManager() : nullptr;
  if (store == nullptr) return nullptr;
  return store->GetCommandList(TControlCommand::StaticClass(), 0, false);
}

// Sets the flag and the GUID together, with -1 meaning no command. The GUID is kept instead of a
// pointer because the command may be deleted before it is used.
void TControlManager::SetLastFound(TControlCommand* Command) {
  FLastPositionFound = Command != nullptr;
  FLastCommandFoundGUID = Command != nullptr ? Command->CommandGUID() : -1;
}

// Looks the command up again at each call, so one that has since been removed or marked as deleted
// yields null and not a stale pointer.
TControlCommand* TControlManager::LastCommandFound() {
  if (FLastCommandFoundGUID < 0 || FTransport == nullptr) return nullptr;
  TCommandListmanager* store = FTransport->CommandListManager();
  if (store == nullptr) return nullptr;
  auto* c = dynamic_cast<TControlCommand*>(store->FindCommandByGUID(FLastCommandFoundGUID));
  return c != nullptr && !c->CommandDeleted() ? c : nullptr;
}

// Returns true when the transport was told to pause, stop or jump, which makes the caller drop the
// remaining commands of the step. A marker, or a goto whose target is not found, returns false and
// lets them continue.
bool TControlManager::ExecAction(TControlCommand* C) {
  switch (C->FControlAction) {
    case ccaNone:
      return false;
    case ccaPause:
      // Pause exactly at the command, not where the idle step noticed it.
      FTransport->Pause();
      FTransport->JumpTo(C->StartZeit());
      return true;
    case ccaStop:
      FTransport->Stop();
      return true;
    case ccaGoto: {
      // Nearest is measured from the goto command itself, not from the current play position, so
      // the same goto picks the same target however late the step noticed it.
      TControlCommand* target = CommandWithIDNearest(C->FGotoID, C->StartZeit());
      if (target == nullptr) {
        ControlLog(QStringLiteral("Control-command: goto target ID[") + C->FGotoID +
                   QStringLiteral("] not found"));
        return false;
      }
      // The target must be remembered before the call below, which works on the last found
      // command. Only the target's jump flags and jump command are applied here, not its own
      // action.
      SetLastFound(target);
      FTransport->JumpTo(target->StartZeit());
      LastCommandFound_Execute_OnJumpHereExecuteCommand();
      return true;
    }
  }
  return false;
}

// Runs the control commands passed in one playback step, those with a start after OldLocator and
// up to and including NewLocator. With steps 1000 to 1040 and 1040 to 1080, a command at 1040 runs
// in the first step only. Standing still or moving backwards runs nothing. The result tells
// whether an action took hold; remote commands alone leave it false.
bool TControlManager::ExecControlEventAtPos(int64_t OldLocator, int64_t NewLocator) {
  if (!FSettings.Enabled || FTransport == nullptr || NewLocator <= OldLocator || FExecuting) return false;
  TCommandListmanager* store = FTransport->CommandListManager();
  if (store == nullptr) return false;
  // Remote commands may reach back into the transport; a nested call would run them twice.
  FExecuting = true;
  bool acted = false;
  try {
    // Collect first: a remote command may edit the list while we walk it.
    std::vector<int32_t> passed;
    // Access is held only while the GUIDs are gathered and ends with this if statement, before any
    // command runs. If it is not obtained, the list stays empty and the step runs nothing.
    if (TStoreAccess access(store, false, 1000); access.Held()) {
      if (TCommandList* list = store->GetCommandList(TControlCommand::StaticClass(), 0, false)) {
        // The index only shortens the walk, and a negative one is raised to 0. The comparisons
        // below decide which commands belong to the step.
        int32_t i = list->IndexOfLastCommandInPosition(OldLocator);
        for (i = std::max(i, 0); i < list->CommandCount(); ++i) {
          TCustomCommand* c = list->GetCommand(i);
          if (c == nullptr || c->CommandDeleted()) continue;
          if (c->StartZeit() <= OldLocator) continue;
          // Leaving the loop here relies on the list being ordered by start time.
          if (c->StartZeit() > NewLocator) break;
          passed.push_back(c->CommandGUID());
        }
      }
    } else {
      ControlLog(QStringLiteral("TControlManager.ExecControlEventAtPos: command store busy"));
    }
    for (int32_t guid : passed) {
      // Looked up anew, because a remote command sent earlier in this loop may have deleted it.
      auto* c = dynamic_cast<TControlCommand*>(store->FindCommandByGUID(guid));
      if (c == nullptr || c->CommandDeleted()) continue;
      // The remote command goes out before the action and also for plain markers. It is sent even
      // when the action itself is about to be ignored.
      if (!c->FRemoteCommand.isEmpty()) FTransport->ExecuteRemoteCommand(c->FRemoteCommand);
      if (c->FControlAction == ccaNone) continue;
      // The flag is used up by the first command that has an action, not by a marker. With a pause
      // and then a stop in the same step, the pause is skipped and the stop still runs.
      if (FIgnoreActionNextRun) {
        FIgnoreActionNextRun = false;
        continue;
      }
      if (ExecAction(c)) {
        acted = true;
        // Once the transport has been paused, stopped or moved, the commands after this one no
        // longer apply, and their remote commands are not sent either.
        break;
      }
    }
  } catch (const std::exception& e) {
    ControlLog(QStringLiteral("TControlManager.ExecControlEventAtPos exception: ") +
               QString::fromUtf8(e.what()));
  }
  // Also reached after the exception caught above; otherwise the guard would reject every later
  // step.
  FExecuting = false;
  return acted;
}

// Finds the first command strictly after FromPosition, on one channel or, with a negative Channel,
// on all of them. With commands at 100, 200 and 300, a search from 200 gives 300. When nothing
// follows, it returns FromPosition and forgets the last found command.
int64_t TControlManager::GetNextPosition(int64_t FromPosition, int32_t Channel) {
  TControlCommand* found = nullptr;
  if (TCommandList* list = ControlList()) {
    for (int32_t i = std::max(list->IndexOfLastCommandInPosition(FromPosition), 0); i < list->CommandCount();
         ++i) {
      auto* c = dynamic_cast<TControlCommand*>(list->GetCommand(i));
      if (c == nullptr || c->CommandDeleted() || c->StartZeit() <= FromPosition) continue;
      if (Channel >= 0 && c->ChannelNr() != Channel) continue;
      found = c;
      break;
    }
  }
  SetLastFound(found);
  return found != nullptr ? found->StartZeit() : FromPosition;
}

// The counterpart of GetNextPosition, strictly before FromPosition: with commands at 100, 200 and
// 300, a search from 200 gives 100.
int64_t TControlManager::GetPrevPosition(int64_t FromPosition, int32_t Channel) {
  TControlCommand* found = nullptr;
  if (TCommandList* list = ControlList()) {
    // Limits the start to the last valid index. For an empty list that is -1, so the loop does not
    // run.
    for (int32_t i = std::min(list->IndexOfLastCommandInPosition(FromPosition), list->CommandCount() - 1);
         i >= 0; --i) {
      auto* c = dynamic_cast<TControlCommand*>(list->GetCommand(i));
      if (c == nullptr || c->CommandDeleted() || c->StartZeit() >= FromPosition) continue;
      if (Channel >= 0 && c->ChannelNr() != Channel) continue;
      found = c;
      break;
    }
  }
  SetLastFound(found);
  return found != nullptr ? found->StartZeit() : FromPosition;
}

// Number is the index in the command list, the same one GetControlCommandsStringList prints in its
// first column. Without a control command there, the current play position is returned.
int64_t TControlManager::PositionOfCommandNo(int32_t Number) {
  TControlCommand* found = nullptr;
  if (TCommandList* list = ControlList()) found = dynamic_cast<TControlCommand*>(list->GetCommand(Number));
  SetLastFound(found);
  return found != nullptr ? found->StartZeit() : FTransport->GetPlayPosition();
}

// Compares IDs as text without surrounding blanks, so "1" and "1.0" are different here, although
// the searches by number treat them as equal. From position 500, matches at 300 and 600 give the
// one at 600.
TControlCommand* TControlManager::CommandWithIDNearest(const QString& ID, int64_t Position) {
  const QString wanted = ID.trimmed();
  // A blank ID must stop here, or it would match the commands that have no ID.
  if (wanted.isEmpty()) return nullptr;
  TControlCommand* best = nullptr;
  uint64_t bestDistance = std::numeric_limits<uint64_t>::max();
  if (TCommandList* list = ControlList()) {
    for (int32_t i = 0; i < list->CommandCount(); ++i) {
      auto* c = dynamic_cast<TControlCommand*>(list->GetCommand(i));
      if (c == nullptr || c->CommandDeleted() || !SameTextCI(c->FID.trimmed(), wanted)) continue;
      const int64_t d = c->StartZeit() - Position;
      const uint64_t distance = d < 0 ? uint64_t(-d) : uint64_t(d);
      // The strict comparison keeps the earlier list entry when two matches are equally far away.
      if (distance < bestDistance) {
        best = c;
        bestDistance = distance;
      }
    }
  }
  return best;
}

// Several commands may carry the same ID, and the one nearest to the current play position wins.
// If none matches, that position is returned, so a jump to the result stays in place.
int64_t TControlManager::PositionOfCommandWithID(const QString& ID) {
  const int64_t play = FTransport->GetPlayPosition();
  TControlCommand* found = CommandWithIDNearest(ID, play);
  SetLastFound(found);
  return found != nullptr ? found->StartZeit() : play;
}

namespace {
// The ID in force at Position: that of the last numbered control command at or before it.
bool IDInForceAt(TCommandList* List, int64_t Position, double& ID) {
  // Walks back from the position and skips commands whose ID is not a number. ID is meaningful
  // only when the result is true, because failed attempts write to it as well.
  for (int32_t i = std::min(List->IndexOfLastCommandInPosition(Position), List->CommandCount() - 1); i >= 0;
       --i)
    if (auto* c = dynamic_cast<TControlCommand*>(List->GetCommand(i)); c != nullptr && !c->CommandDeleted())
      if (c->IDAsNumber(ID)) return true;
  return false;
}
}  // namespace

// Steps in order of the numeric ID, not of time. With ID 1 at 0, ID 3 at 100 and ID 2 at 200, a
// call from 50 has ID 1 in force and returns 200. From 100, ID 3 is in force, nothing is higher,
// and 100 comes back.
int64_t TControlManager::GetNextPositionByID(int64_t FromPosition) {
  TCommandList* list = ControlList();
  TControlCommand* found = nullptr;
  if (list != nullptr) {
    double current = 0;
    const bool haveCurrent = IDInForceAt(list, FromPosition, current);
    double best = 0;
    for (int32_t i = 0; i < list->CommandCount(); ++i) {
      auto* c = dynamic_cast<TControlCommand*>(list->GetCommand(i));
      double v = 0;
      if (c == nullptr || c->CommandDeleted() || !c->IDAsNumber(v)) continue;
      // With no numbered command at or before the position, nothing is filtered out and the lowest
      // ID of the whole list is chosen.
      if (haveCurrent && v <= current) continue;
      // For equal IDs the strict comparison keeps the first in the list.
      if (found == nullptr || v < best) {
        found = c;
        best = v;
      }
    }
  }
  SetLastFound(found);
  return found != nullptr ? found->StartZeit() : FromPosition;
}

// Looks for the highest numeric ID below the one in force. With IDs 1, 3 and 2 in time order, a
// call at the last command goes to ID 1.
int64_t TControlManager::GetPrevPositionByID(int64_t FromPosition) {
  TCommandList* list = ControlList();
  TControlCommand* found = nullptr;
  if (list != nullptr) {
    double current = 0;
    const bool haveCurrent = IDInForceAt(list, FromPosition, current);
    double best = 0;
    // Without an ID in force there is no lower one, so nothing is found and the position stays.
    // The forward search starts at the lowest ID in that case.
    if (haveCurrent) {
      for (int32_t i = 0; i < list->CommandCount(); ++i) {
        auto* c = dynamic_cast<TControlCommand*>(list->GetCommand(i));
        double v = 0;
        if (c == nullptr || c->CommandDeleted() || !c->IDAsNumber(v) || v >= current) continue;
        if (found == nullptr || v > best) {
          found = c;
          best = v;
        }
      }
    }
  }
  SetLastFound(found);
  return found != nullptr ? found->StartZeit() : FromPosition;
}

// Completes a jump to the last found command: flags first, then the request to start, then the
// remote command. True means only that a remote command was sent; the flags may have been set even
// when the result is false.
bool TControlManager::LastCommandFound_Execute_OnJumpHereExecuteCommand() {
  if (!FLastPositionFound || FTransport == nullptr) return false;
  TControlCommand* c = LastCommandFound();
  if (c == nullptr) {
    // The remembered command is gone, so the flag is cleared and later calls return at once.
    FLastPositionFound = false;
    return false;
  }
  // The goto flag is combined with the transport's own setting, so a command can switch it on but
  // not off.
  FTransport->SetJumpHereFlags(c->FContinue_WaitForReady, c->FContinue_SyncToVideoEnd,
                               c->FGoto_SyncToVideoEnd || FTransport->Goto_SyncToVideoEnd(),
                               c->FPlayerAddress1, c->FPlayerAddress2);
  // The jump target asks playback to go on once what it shows has loaded.
  if (c->FContinue_WaitForReady && !FTransport->NextStartIsStopped()) FTransport->RequestStartPlaying();
  // While the transport is stopped and will also start stopped, the command stays remembered, and
  // a later call can still send its remote command.
  if (FTransport->IsStopped() && FTransport->NextStartIsStopped()) return false;
  // The text is copied and the memory cleared before sending. The remote command may edit or
  // delete this command, or start a jump that remembers a new one, which clearing afterwards would
  // erase.
  const QString command = c->FOnJumpHereExecuteCommand;
  SetLastFound(nullptr);
  if (command.isEmpty()) return false;
  FTransport->ExecuteRemoteCommand(command);
  return true;
}

// Builds one table row per control command that is not deleted, with its index, time, comment and
// action. CommentsOnly leaves out commands whose comment is blank. Without access to the store,
// only the empty enclosing element is returned.
QString TControlManager::GetControlCommandsStringList(bool CommentsOnly) {
  QString s = QStringLiteral("<ControlCommandsList>");
  TCommandListmanager* store = FTransport != nullptr ? FTransport->CommandListManager() : nullptr;
  if (TStoreAccess access(store, false, 1000); access.Held()) {
    if (TCommandList* list = store->GetCommandList(TControlCommand::StaticClass(), 0, false)) {
      for (int32_t i = 0; i < list->CommandCount(); ++i) {
        auto* c = dynamic_cast<TControlCommand*>(list->GetCommand(i));
        if (c == nullptr || c->CommandDeleted()) continue;
        const QString comment = c->Comment();
        if (CommentsOnly && comment.trimmed().isEmpty()) continue;
        // Indexed directly by the action, which relies on the setter and both loaders limiting it
        // to the known range. A new action needs a colour here.
        static const char* const Colours[ccaCount] = {"#FFFFFF", "#FFE0A0", "#FFA0A0", "#A0D0FF"};
        // Comments and IDs are the operator's text: escaped, so they cannot change the page.
        s += QStringLiteral("<tr class=\"ctccl") + QString::number(c->ChannelNr()) +
             QStringLiteral("\" style=\"background-color:") +
             QString::fromLatin1(Colours[c->FControlAction]) + QStringLiteral("\"><td>") +
             QString::number(i) + QStringLiteral("</td><td>") +
             FTransport->PositionToTimeStr(c->StartZeit()).toHtmlEscaped() + QStringLiteral("</td><td>") +
             comment.toHtmlEscaped() + QStringLiteral("</td><td>") +
             (ControlCommandActionName(c->FControlAction) +
              (c->FControlAction == ccaGoto ? QStringLiteral(" ") + c->FGotoID : QString()) +
              (c->FID.isEmpty() ? QString() : QStringLiteral(" ID ") + c->FID))
                 .toHtmlEscaped() +
             QStringLiteral("</td></tr>");
      }
    }
  }
  s += QStringLiteral("</ControlCommandsList>");
  return s;
}

// Lets a caller notice changes by comparing tags; 0 stands for a missing list.
int32_t TControlManager::GetLastChangedTag() {
  TCommandList* list = ControlList();
  return list != nullptr ? list->LastChangedTag() : 0;
}

void TControlManager::SaveValues(TSectionItemDatei& Datei) {
  Datei.WriteBoolean(SectionControlSettings, KeyEnabled, FSettings.Enabled);
}

void TControlManager::LoadValues(TSectionItemDatei& Datei) {
  // Settings without this entry count as enabled. The flag gates only ExecControlEventAtPos, so
  // the position searches and jumps work while it is off.
  FSettings.Enabled = Datei.ReadBoolean(SectionControlSettings, KeyEnabled, true);
}
