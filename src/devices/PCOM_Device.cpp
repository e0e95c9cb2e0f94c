/*
 * Works out what a slide projector or adapter on the bus should be doing at a timeline position
 * and marks which parameters must be sent to it. The Calc...AtPos methods look up the command at a
 * position under the store's access, then pass the result through setters that limit it, store it
 * in FSettings and raise the update flags. Values reported back by the device are kept apart in
 * the FIsActually_ fields and cause no sending. Edits to tray or timing only mark the transport
 * commands as outdated; IdleAction recalculates them later. The RS232 and IR calculations remember
 * the previous call, so they depend on being called position after position.
 */
#include "devices/PCOM_Device.h"

#include "core/Datei_SectionItem.h"
#include "devices/PCOM_Commands.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/CommandList_Manager_Hooks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

const char* const RelaisActionNames[3] = {"unchange", "open", "close"};

TPCOMParameterUpdateList MakeParameterList(std::initializer_list<TPCOMParameter> Parameters) {
  TPCOMParameterUpdateList list;
  for (TPCOMParameter p : Parameters) list.Include(p);
  return list;
}

// Parameters whose values are single steps of a stream rather than a lasting state.
// FindUpdateParameter consults this set so that its periodic refresh does not repeat them.
const TPCOMParameterUpdateList ByteStreamParameters =
    MakeParameterList({ppRS232_SendDataByteToAdapter, ppRS232_SendCommandByteToAdapter, ppIR_SendCommandByteToAdapter});

// Writes one character per parameter in enum order, so a character's position is its meaning.
// Inserting or reordering TPCOMParameter values changes how already saved texts are read.
QString UpdateParameterListToString(TPCOMParameterUpdateList List) {
  QString text;
  for (int32_t i = 0; i < PCOMParameterCount; ++i)
    text += List.Contains(TPCOMParameter(i)) ? QLatin1Char('1') : QLatin1Char('0');
  return text;
}

// Accepts texts of another length: missing characters leave their parameters out, surplus ones are
// ignored, and anything but '1' counts as not contained. "101" yields the parameters numbered 0
// and 2.
TPCOMParameterUpdateList UpdateParameterListFromString(const QString& Text) {
  TPCOMParameterUpdateList list;
  for (int32_t i = 0; i < PCOMParameterCount && i < Text.size(); ++i)
    if (Text[i] == QLatin1Char('1')) list.Include(TPCOMParameter(i));
  return list;
}

namespace {
constexpr TPCOMDeviceClass kP = PCOMDeviceClass_Projector;
constexpr TPCOMDeviceClass kV = PCOMDeviceClass_0to10V_Adapter;
constexpr TPCOMDeviceClass kR = PCOMDeviceClass_Relais_Adapter;
constexpr TPCOMDeviceClass kS = PCOMDeviceClass_RS232_MIDI_Adapter;
constexpr TPCOMDeviceClass kI = PCOMDeviceClass_IR_Adapter;
}  // namespace

// Indexed by the device type number, so the order is fixed: entry 8 is the master of bus adapter
// 1, entry 21 the master of projector adapter 1. IsDriverDownloadDevType and
// IsEktaproSpecialDevType use the same numbers as literals and must be kept in step with this
// table.
const TPCOMDeviceInfo PCOMDeviceInfos[PCOMDevTypCount] = {
    {"not detected", kP},
    {"Ektapro 4010 / 7000", kP},
    {"Ektapro 4020", kP},
    {"Ektapro 5000", kP},
    {"Ektapro 5020", kP},
    {"Ektapro 7020 / 7010", kP},
    {"Ektapro 9000", kP},
    {"Ektapro 9020 / 9010", kP},
    {"Bus adapter 1 (master)", kP},
    {"Bus adapter 1 (slave)", kP},
    {"Bus adapter 2 (master)", kP},
    {"Bus adapter 2 (slave)", kP},
    {"Bus adapter 3 (master)", kP},
    {"Bus adapter 3 (slave)", kP},
    {"Bus adapter 4 (master)", kP},
    {"Bus adapter 4 (slave)", kP},
    {"0-10V adapter 1 (master)", kV},
    {"0-10V adapter 1 (slave)", kV},
    {"Projector interface 1", kP},
    {"Relay adapter 1", kR},
    {"Projector interface 2", kP},
    {"Projector adapter 1 (master)", kP},
    {"Projector adapter 1 (slave)", kP},
    {"Projector adapter 2 (master)", kP},
    {"Projector adapter 2 (slave)", kP},
    {"Projector adapter 3 (master)", kP},
    {"Projector adapter 3 (slave)", kP},
    {"0-10V adapter 2 (master)", kV},
    {"0-10V adapter 2 (slave)", kV},
    {"Relay adapter 2", kR},
    {"Projector interface 3", kP},
    {"Projector interface 4", kP},
    {"Projector adapter 4 (master)", kP},
    {"Projector adapter 4 (slave)", kP},
    {"Projector adapter 5 (master)", kP},
    {"Projector adapter 5 (slave)", kP},
    {"RS232/MIDI adapter 1 (master)", kS},
    {"RS232/MIDI adapter 1 (slave)", kS},
    {"IR adapter (master)", kI},
    {"IR adapter (slave)", kI},
    {"Projector adapter 6 (master)", kP},
    {"Projector adapter 6 (slave)", kP},
    {"RS232/MIDI adapter 2 (master)", kS},
    {"RS232/MIDI adapter 2 (slave)", kS},
};

// In terms of PCOMDeviceInfos these are the masters of bus adapters 1 to 4, the master of 0-10V
// adapter 1 and projector interface 1. Slaves, which follow at the odd numbers, are not included.
bool IsDriverDownloadDevType(TPCOMDevTyp Typ) {
  return Typ == 8 || Typ == 10 || Typ == 12 || Typ == 14 || Typ == 16 || Typ == 18;
}

// Covers the seven Ektapro entries of PCOMDeviceInfos and both halves of projector adapter 1.
bool IsEktaproSpecialDevType(TPCOMDevTyp Typ) { return (Typ >= 1 && Typ <= 7) || Typ == 21 || Typ == 22; }

const TPCOMDeviceSettings& DefaultPCOMDeviceSettings() {
  // Built on the first call, so it is ready even if another static object's constructor asks for
  // it. Saving and loading share it, which keeps their default values identical.
  static const TPCOMDeviceSettings defaults;
  return defaults;
}

TPCOMDevice::TPCOMDevice(TCustomPComManager* AOwner, int32_t AAddress, TDevice_CustomSettings* CustomSettings,
                         TDeviceSelectionChangedEvent OnSelectedChange)
    : TCustom_Device(AAddress, CustomSettings, nullptr, std::move(OnSelectedChange)),
      FSettings(DefaultPCOMDeviceSettings()),
      FOwner(AOwner) {
  FlagState();
  FlagSettings();
}

void TPCOMDevice::SetEnabled(bool Value) {
  TCustom_Device::SetEnabled(Value);
  if (Value && GetDevName().isEmpty()) SetDevName(QStringLiteral("Projector ") + QString::number(GetAddress()));
  FlagSettings();
  // Flagged even if the enabled state did not change, so each call leads to standby being marked
  // for sending again.
  FlagParameter(ppStandby);
}

// Two independent sets of flags are raised together, one for direct updating and one for
// buffering, so each can be cleared without losing the other's pending work.
void TPCOMDevice::FlagParameter(TPCOMParameter p) {
  NeedsUpdateOfParameter[p] = true;
  NeedsUpdateOfParameterForBuffering[p] = true;
}

void TPCOMDevice::ClearParameterFlags() {
  NeedsUpdateOfParameter.fill(false);
  NeedsUpdateOfParameterForBuffering.fill(false);
}

void TPCOMDevice::SetSettings(const TPCOMDeviceSettings& Value) {
  // Has to come before the assignment to FSettings, since afterwards old and new time would always
  // be equal.
  NeedsDownloadOfTransportTimeMS = Value.TransportTimeMS != FSettings.TransportTimeMS;
  FSettings = Value;
  FlagState();
  FlagSettings();
  RecalcTransportCommandsBeforeDisplaying = true;
  RecalcRelaisCommandsBeforeDisplaying = true;
  // Overwrites the flags instead of adding to them: parameters in the new list are all marked, and
  // flags of parameters outside it are dropped.
  for (int32_t i = 0; i < PCOMParameterCount; ++i) {
    const bool used = Value.UpdateParameterList.Contains(TPCOMParameter(i));
    NeedsUpdateOfParameter[i] = used;
    NeedsUpdateOfParameterForBuffering[i] = used;
  }
}

void TPCOMDevice::SetBrightness(int32_t Value) {
  // Standby and a disabled device force the lamp to 0 whatever is asked for. The rule acts only
  // when this setter runs; SetStandby itself leaves the stored brightness alone until the next
  // brightness is set or calculated.
  if (FSettings.Standby || !GetEnabled()) Value = 0;
  Value = std::clamp(Value, 0, 1000);
  // Compared after limiting, so 1200 on a lamp already at 1000 marks nothing for sending.
  if (Value == FSettings.Brightness) return;
  FSettings.Brightness = Value;
  FlagState();
  FlagParameter(ppBrightness);
}

void TPCOMDevice::SetSlideNr(int32_t Value) {
  if (FSettings.Standby || !GetEnabled()) Value = 0;
  if (Value == FSettings.SlideNr) return;
  const int32_t tray = FSettings.TraySize;
  // The new-tray marker is no real slide number and must pass unchanged; folding or clamping would
  // turn it into an ordinary slide.
  if (Value != PCOMNewTraySlide) {
    // A round tray of size 80 has 81 positions, 0 to 80: -1 becomes 80 and 82 becomes 1. A
    // straight tray stops at its ends instead, with 81, one past the last slide, still allowed.
    if (FSettings.RoundTray)
      Value = Value < 0 ? tray + Value + 1 : Value % (tray + 1);
    else
      Value = std::clamp(Value, 0, tray + 1);
  }
  FSettings.SlideNr = Value;
  // While playing, a slide the projector already reported needs no resend.
  if (!(TransportHook().IsPlaying() && FSettings.SlideNr == FIsActually_SlideNr)) {
    FlagState();
    FlagParameter(ppSlideNr);
  }
}

// Shared body of the on/off setters: the member pointer selects the setting and p the parameter to
// resend. Setting the value already stored does nothing, so these setters can be called for every
// timeline position without causing traffic.
void TPCOMDevice::SetFlagOption(bool TPCOMDeviceSettings::*Field, bool Value, TPCOMParameter p) {
  if (FSettings.*Field == Value) return;
  FSettings.*Field = Value;
  FlagState();
  FlagParameter(p);
}

void TPCOMDevice::SetShutterClosed(bool Value) { SetFlagOption(&TPCOMDeviceSettings::ShutterClosed, Value, ppShutter); }
void TPCOMDevice::SetAutoFocus(bool Value) { SetFlagOption(&TPCOMDeviceSettings::AutoFocus, Value, ppAutoFocus); }
void TPCOMDevice::SetHighDuzev(bool Value) { SetFlagOption(&TPCOMDeviceSettings::HighDuzev, Value, ppHighDuzev); }
void TPCOMDevice::SetAutoShutter(bool Value) {
  SetFlagOption(&TPCOMDeviceSettings::AutoShutter, Value, ppAutoShutter);
}
void TPCOMDevice::SetBlockKeys(bool Value) { SetFlagOption(&TPCOMDeviceSettings::BlockKeys, Value, ppBlockKeys); }
void TPCOMDevice::SetBlockFocus(bool Value) { SetFlagOption(&TPCOMDeviceSettings::BlockFocus, Value, ppBlockFocus); }
void TPCOMDevice::SetStandby(bool Value) { SetFlagOption(&TPCOMDeviceSettings::Standby, Value, ppStandby); }

void TPCOMDevice::SetRelaisState(const TRelaisState& Value) {
  if (Value == FSettings.RelaisState) return;
  FSettings.RelaisState = Value;
  FlagState();
  FlagParameter(ppRelais);
}

void TPCOMDevice::SetPCOMDeviceClass(TPCOMDeviceClass Value) { FSettings.PCOMDeviceClass = Value; }

// Changes only the scale for later brightness calculations. The brightness already stored stays as
// it is until CalcBrightnessAtPositions runs again.
void TPCOMDevice::SetOutput(int32_t Value) {
  FSettings.Output = std::clamp(Value, 0, 100);
  FlagSettings();
  FlagState();
}

// Stores a setting that the transport commands' slide numbers or durations depend on. The
// recalculation is only marked here, so several edits in a row cost one pass in IdleAction.
void TPCOMDevice::MarkTransportRecalc(int32_t TPCOMDeviceSettings::*Field, int32_t Value) {
  if (FSettings.*Field == Value) return;
  FSettings.*Field = Value;
  RecalcTransportCommandsBeforeDisplaying = true;
  FlagState();
}

void TPCOMDevice::SetAfterglowTimeMS(int32_t Value) {
  Value = std::clamp(Value, 0, 10000);
  // MarkTransportRecalc makes the same comparison, but this early return also keeps FlagSettings
  // from being called for an unchanged value.
  if (Value == FSettings.AfterglowTimeMS) return;
  MarkTransportRecalc(&TPCOMDeviceSettings::AfterglowTimeMS, Value);
  FlagSettings();
}

void TPCOMDevice::SetTransportTimeMS(int32_t Value) {
  Value = std::clamp(Value, 200, 10000);
  if (Value == FSettings.TransportTimeMS) return;
  MarkTransportRecalc(&TPCOMDeviceSettings::TransportTimeMS, Value);
  // Unlike the other transport settings, this one is also needed in the device itself, so a change
  // requests a download besides the recalculation of the commands.
  NeedsDownloadOfTransportTimeMS = true;
}

void TPCOMDevice::SetTransportTimeRandomMS(int32_t Value) {
  MarkTransportRecalc(&TPCOMDeviceSettings::TransportTimeRandomMS, Value);
}

void TPCOMDevice::SetTraySize(int32_t Value) {
  MarkTransportRecalc(&TPCOMDeviceSettings::TraySize, std::clamp(Value, 10, 250));
}

void TPCOMDevice::SetRandomAccess(bool Value) {
  if (FSettings.RandomAccess == Value) return;
  FSettings.RandomAccess = Value;
  RecalcTransportCommandsBeforeDisplaying = true;
  FlagState();
}

void TPCOMDevice::SetRoundTray(bool Value) {
  if (FSettings.RoundTray == Value) return;
  FSettings.RoundTray = Value;
  RecalcTransportCommandsBeforeDisplaying = true;
  FlagState();
}

int64_t TPCOMDevice::AfterglowTime() const { return TransportHook().MSToPosition(FSettings.AfterglowTimeMS); }

QString TPCOMDevice::GetIRCommandDescription(int32_t Index) const {
  return Index >= 0 && Index < PCOMIRCommandCount ? FSettings.IRCommandDescription[Index] : QString();
}

void TPCOMDevice::SetIRCommandDescription(int32_t Index, const QString& Text) {
  if (Index >= 0 && Index < PCOMIRCommandCount) FSettings.IRCommandDescription[Index] = Text;
}

// Takes over what the device reported. Only the state flag is raised and no parameter is flagged,
// since otherwise every report would cause a new transmission.
void TPCOMDevice::SetIsActually_Brightness(int32_t Value) {
  if (Value == FIsActually_Brightness) return;
  FIsActually_Brightness = Value;
  FlagState();
}

void TPCOMDevice::SetIsActually_SlideNr(int32_t Value) {
  if (Value == FIsActually_SlideNr) return;
  FIsActually_SlideNr = Value;
  FlagState();
}

void TPCOMDevice::SetIsActually_ShutterClosed(bool Value) {
  if (Value == FIsActually_ShutterClosed) return;
  FIsActually_ShutterClosed = Value;
  FlagState();
}

void TPCOMDevice::SetIsActually_Standby(bool Value) {
  if (Value == FIsActually_Standby) return;
  FIsActually_Standby = Value;
  FlagState();
}

// Builds the display text along with the value: 65 gives 'A', then 65, then $41. Zero and negative
// values get no character part. There is no check for an unchanged value, so receiving the same
// byte twice counts as two events.
void TPCOMDevice::SetIsActually_RS232Byte(int32_t Value) {
  QString text = QString::number(Value) + QStringLiteral(",  $") +
                 QStringLiteral("%1").arg(uint32_t(Value), 2, 16, QLatin1Char('0')).toUpper();
  if (Value > 0) text = QStringLiteral("'") + QChar(Value) + QStringLiteral("',  ") + text;
  Scan_RS232_String = text;
  FIsActually_RS232Byte = Value;
  FlagState();
}

void TPCOMDevice::SetIsActually_IRByte(int32_t Value) {
  // An index without a description slot yields just the number, as GetIRCommandDescription returns
  // an empty text outside its range.
  Scan_IR_String = QStringLiteral("#") + QString::number(Value) + QStringLiteral("  ") + GetIRCommandDescription(Value);
  FIsActually_IRByte = Value;
  FlagState();
}

bool TPCOMDevice::GetIsActually_RelaisClosed(int32_t Index) const {
  return Index >= 0 && Index < 4 && FIsActually_RelaisClosed[Index];
}

void TPCOMDevice::SetIsActually_RelaisClosed(int32_t Index, bool Value) {
  if (Index < 0 || Index >= 4 || FIsActually_RelaisClosed[Index] == Value) return;
  FIsActually_RelaisClosed[Index] = Value;
  FlagState();
}

void TPCOMDevice::ResetScanStrings() {
  Scan_IR_String.clear();
  Scan_RS232_String.clear();
  FlagState();
}

int32_t TPCOMDevice::ParameterValue(TPCOMParameter Parameter) const {
  switch (Parameter) {
    case ppStandby: return FSettings.Standby;
    case ppSlideNr: return FSettings.SlideNr;
    case ppShutter: return FSettings.ShutterClosed;
    case ppBrightness: return FSettings.Brightness;
    case ppAutoFocus: return FSettings.AutoFocus;
    case ppHighDuzev: return FSettings.HighDuzev;
    case ppAutoShutter: return FSettings.AutoShutter;
    case ppBlockKeys: return FSettings.BlockKeys;
    case ppBlockFocus: return FSettings.BlockFocus;
    case ppFocus: return 0;
    // Packs the four relays into one number with relay 0 in the lowest bit: relays 0 and 2 closed
    // give 1 + 4 = 5.
    case ppRelais: {
      int32_t bits = 0;
      for (int32_t j = 0; j < 4; ++j)
        if (FSettings.RelaisState.Closed[j]) bits |= 1 << j;
      return bits;
    }
    // Both RS232 parameters read the same field. Which of them StepRS232Stream flagged tells
    // whether the value is a data byte or a command.
    case ppRS232_SendDataByteToAdapter:
    case ppRS232_SendCommandByteToAdapter: return FSettings.RS232Byte;
    case ppIR_SendCommandByteToAdapter: return FSettings.IRByte;
  }
  return 0;
}

// Only adds flags. Unlike SetSettings, it leaves flags of parameters outside the list untouched.
void TPCOMDevice::DeviceNeedsToUpdateEveryUsedParameter() {
  for (int32_t i = 0; i < PCOMParameterCount; ++i)
    if (FSettings.UpdateParameterList.Contains(TPCOMParameter(i))) FlagParameter(TPCOMParameter(i));
}

// Slow round robin that refreshes used parameters even when nothing changed. After a turn
// UpdateCount is 3, and the next four calls only count it down to -1, so one call in five picks a
// parameter.
bool TPCOMDevice::FindUpdateParameter(TPCOMParameter& Parameter) {
  // The check for an empty list is essential: the loop below ends only when it meets a contained
  // parameter and would otherwise run forever.
  if (GetEnabled() && UpdateCount < 0 && !FSettings.UpdateParameterList.Empty()) {
    UpdateCount = 3;
    do {
      UpdateActualParameter = TPCOMParameter((UpdateActualParameter + 1) % PCOMParameterCount);
    } while (!FSettings.UpdateParameterList.Contains(UpdateActualParameter));
    Parameter = UpdateActualParameter;
    // A stream parameter uses up its turn, but the answer is false. Callers must go by the return
    // value, because Parameter has been written in that case too.
    return !ByteStreamParameters.Contains(Parameter);
  }
  --UpdateCount;
  return false;
}

// Duration of a slide change including the afterglow wait before it. With 1000 ms per step and 500
// ms afterglow, three steps take 3500 ms. With random access only the first step costs the full
// time: at 100 ms for each further one it is 500 + 1000 + 200 = 1700 ms.
int32_t TPCOMDevice::CalcSlideTransportDurationMS(int32_t SourceSlide, int32_t DestSlide) const {
  if (SourceSlide == PCOMNewTraySlide || DestSlide == PCOMNewTraySlide) return 5000;
  const int32_t n = FSettings.TraySize + 1;
  int64_t k = std::abs(int64_t(DestSlide) - SourceSlide);
  if (k == 0) return FSettings.AfterglowTimeMS;
  // A round tray can turn either way, so the shorter one counts. With 81 positions, going from 2
  // to 80 is 78 steps forwards but only 81 - 78 = 3 backwards.
  if (FSettings.RoundTray) {
    while (k > n) k -= n;
    if (k > n / 2) k = n - k;
  }
  if (FSettings.RandomAccess)
    return int32_t(FSettings.AfterglowTimeMS + FSettings.TransportTimeMS + (k - 1) * FSettings.TransportTimeRandomMS);
  return int32_t(k * FSettings.TransportTimeMS + FSettings.AfterglowTimeMS);
}

// Completes one command from the slide reached before it and moves Running on. Relative commands
// keep their steps and get a slide number; absolute ones keep the number and get the steps.
void TPCOMDevice::NextSlideTransport(bool Relative, int32_t& SlideNr, int32_t& SlideSteps, int32_t& Running) const {
  if (Relative) {
    SlideNr = Running + SlideSteps;
    // With tray size 80, slide 79 plus 3 steps gives 82 % 81 = 1. Slide 1 minus 3 steps stays -2
    // here; SetSlideNr later turns that into 79.
    if (FSettings.RoundTray) SlideNr %= FSettings.TraySize + 1;  // C++ % keeps the sign
  } else {
    SlideSteps = SlideNr - Running;
  }
  // After a tray change counting starts again at slide 0, so the marker value never enters the
  // arithmetic of the next command.
  Running = SlideNr == PCOMNewTraySlide ? 0 : SlideNr;
}

TRelaisState TPCOMDevice::NextRelaisState(const TRelaisState& Running, const std::array<TRelaisAction, 4>& Actions) {
  TRelaisState state;
  // Relays without an action carry their state over from Running; for the others the result is
  // closed for a close action and open for anything else.
  for (int32_t j = 0; j < 4; ++j)
    state.Closed[j] = Actions[j] == raRelaisNoAction ? Running.Closed[j] : Actions[j] == raRelaisClose;
  return state;
}

// Walks the device's transport commands in list order, because a relative command's slide depends
// on everything before it. The walk starts from slide 0, and the finished number is stored in each
// command, so a lookup needs only one command instead of a replay.
void TPCOMDevice::ReCalc_SlideTransportCommands() {
  TCommandListmanager* store = TransportHook().CommandListManager();
  if (store == nullptr) return;  // the flag stays until a project is open
  RecalcTransportCommandsBeforeDisplaying = false;
  const TStoreAccess access(store, false);
  if (!access) return;
  if (TCommandList* list = store->GetCommandList(TPCOMTransportCommand::StaticClass(), GetAddress(), false)) {
    int32_t running = 0;
    for (int32_t i = 0; i < list->CommandCount(); ++i) {
      auto* c = dynamic_cast<TPCOMTransportCommand*>(list->GetCommand(i));
      // Entries of another type are passed over and leave the running slide as it is.
      if (c == nullptr) continue;
      int32_t slide = c->DirectReadWrite_SlideNr(), steps = c->DirectReadWrite_SlideSteps();
      // Must be saved before NextSlideTransport, which overwrites running with the destination;
      // the duration needs both ends of the move.
      const int32_t from = running;
      NextSlideTransport(c->IsRelativeTransport(), slide, steps, running);
      c->SetDirectReadWrite_SlideNr(slide);
      c->SetDirectReadWrite_SlideSteps(steps);
      c->SetDauer(TransportHook().MSToPosition(CalcSlideTransportDurationMS(from, slide)));
      c->Refresh();
    }
  }
}

// Gives every relay command the complete state of all four relays after it, starting from the
// default state. CalcRelaisStateAtPos can therefore read a single command even where that command
// changes just one relay.
void TPCOMDevice::ReCalc_RelaisCommands() {
  TCommandListmanager* store = TransportHook().CommandListManager();
  if (store == nullptr) return;
  RecalcRelaisCommandsBeforeDisplaying = false;
  const TStoreAccess access(store, false);
  if (!access) return;
  if (TCommandList* list = store->GetCommandList(TPCOMRelaisCommand::StaticClass(), GetAddress(), false)) {
    TRelaisState running = DefaultRelaisState;
    for (int32_t i = 0; i < list->CommandCount(); ++i)
      if (auto* c = dynamic_cast<TPCOMRelaisCommand*>(list->GetCommand(i))) {
        c->RelaisState = NextRelaisState(running, c->RelaisActions());
        running = c->RelaisState;
      }
  }
}

// Carries out the postponed recalculations. Until it has run after an edit, the transport and
// relay commands still hold their earlier results.
void TPCOMDevice::IdleAction() {
  if (RecalcTransportCommandsBeforeDisplaying) ReCalc_SlideTransportCommands();
  if (RecalcRelaisCommandsBeforeDisplaying) ReCalc_RelaisCommands();
}

// The return value says whether the store could be read, and Running whether a command covers the
// position; callers must keep the two apart. The end is exclusive: a command starting at 1000 with
// length 500 runs up to 1499.
bool TPCOMDevice::FindRunningCommand(TCustomCommandClass Class, int64_t APosition, bool& Running) {
  Running = false;
  TCommandListmanager* store = TransportHook().CommandListManager();
  const TStoreAccess access(store, false);
  if (!access) return false;
  if (TCommandList* list = store->GetCommandList(Class, GetAddress(), false)) {
    const int32_t i = list->IndexOfLastCommandInPosition(APosition);
    if (TCustomCommand* c = i >= 0 ? list->GetCommand(i) : nullptr)
      Running = APosition < c->StartZeit() + c->Dauer();
  }
  return true;
}

// For settings that are on exactly while a command runs, such as shutter and standby. If the store
// cannot be read, the setter is not called and the last value stays, which avoids switching the
// device on a failed access.
bool TPCOMDevice::CalcHeldAtPos(TCustomCommandClass Class, int64_t APosition, void (TPCOMDevice::*Set)(bool),
                                bool TPCOMDeviceSettings::*Field) {
  bool running = false;
  if (!GetEnabled())
    (this->*Set)(false);
  else if (FindRunningCommand(Class, APosition, running))
    (this->*Set)(running);
  return FSettings.*Field;
}

namespace {
// The lamp list looked up last by this thread: list pointers stay good while the list
// generation stays the same, and the lookup is most of a single position's cost. Called under
// the store's access.
TCommandList* LampListOf(TCommandListmanager* Store, int32_t Address) {
  struct TLast {
    TCommandListmanager* Store = nullptr;
    int32_t Address = -1;
    uint64_t Generation = 0;
    TCommandList* List = nullptr;
  };
  // One entry per thread, so no lock is needed for it. A missing list is remembered as well, and a
  // device without lamp commands is not looked up again until the generation changes.
  thread_local TLast last;
  // Read before the lookup, so that a change in between shows up as a different generation on the
  // next call.
  const uint64_t generation = TCommandListmanager::CommandListsGeneration();
  if (last.Store != Store || last.Address != Address || last.Generation != generation) {
    last.List = Store->GetCommandList(TPCOMLampCommand::StaticClass(), Address, false);
    last.Store = Store;
    last.Address = Address;
    last.Generation = generation;
  }
  return last.List;
}

// Copy runs under the store's shared access with the last command of TCommand's class at or
// before APosition (nullptr: none) and copies out what its caller needs; the caller acts on the
// copy outside the lock. Empty without a project or access.
template <class TCommand, class TCopy>
auto CopyOfLastCommandAt(int32_t Address, int64_t APosition, TCopy&& Copy)
    -> std::optional<decltype(Copy(static_cast<TCommand*>(nullptr)))> {
  TCommandListmanager* store = TransportHook().CommandListManager();
  const TStoreAccess access(store, false);
  // An empty result means the store could not be read, while a null command passed to Copy means
  // nothing lies at or before the position. Callers keep their last value in the first case and go
  // to the neutral one in the second.
  if (!access) return std::nullopt;
  TCustomCommand* c = nullptr;
  if (TCommandList* list = store->GetCommandList(TCommand::StaticClass(), Address, false)) {
    const int32_t i = list->CommandCount() > 0 ? list->IndexOfLastCommandInPosition(APosition) : -1;
    c = i >= 0 ? list->GetCommand(i) : nullptr;
  }
  // The result is built while access is still held. The cast gives null both for no command and
  // for one of a different class.
  return Copy(dynamic_cast<TCommand*>(c));
}

// std::nearbyint without its library call: adding and taking away 1.5 * 2^52 rounds a double
// below 2^51 in size to an integer in the current rounding mode, as nearbyint does.
double NearestInteger(double X) {
  constexpr double kShift = 6755399441055744.0;
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
  // addition and subtraction must stay separate steps, so compiling with relaxed floating-point
  // rules would cancel them out. Values too large for the trick, and NaN, take the library call.
  return std::fabs(X) < 2251799813685248.0 ? (X + kShift) - kShift : std::nearbyint(X);
}

// Output / 10.0 for the outputs the setter allows, without a division per lookup.
double OutputScale(int32_t Output) {
  static const std::array<double, 101> scales = [] {
    std::array<double, 101> a{};
    for (int32_t i = 0; i <= 100; ++i) a[size_t(i)] = i / 10.0;
    return a;
  }();
  // The range check is needed because SetSettings copies Output without the clamping done in
  // SetOutput; such values are divided directly rather than read outside the table.
  return Output >= 0 && Output <= 100 ? scales[size_t(Output)] : Output / 10.0;
}
}  // namespace

int32_t TPCOMDevice::CalcBrightnessAtPos(int64_t APosition) {
  int32_t value = 0;
  CalcBrightnessAtPositions(&APosition, 1, &value);
  return value;
}

// Calculates many positions under one store access. Only the last one becomes the device's
// brightness and may be flagged for sending; the earlier ones exist only in Values. Values must
// have room for Count entries, and nothing is written for a Count of zero or less.
void TPCOMDevice::CalcBrightnessAtPositions(const int64_t* Positions, int32_t Count, int32_t* Values) {
  if (Count <= 0) return;
  if (!GetEnabled()) {
    SetBrightness(0);
    std::fill(Values, Values + Count, FSettings.Brightness);
    return;
  }
  TCommandListmanager* store = TransportHook().CommandListManager();
  {
    const TStoreAccess access(store, false);
    if (!access) {
      // Without access the last known brightness is repeated, so the lamp does not drop to 0 for a
      // moment.
      std::fill(Values, Values + Count, FSettings.Brightness);
      return;
    }
    TCommandList* list = LampListOf(store, GetAddress());
    const double scale = OutputScale(FSettings.Output);
    const bool standby = FSettings.Standby;
    for (int32_t k = 0; k < Count; ++k) {
      int32_t value = 0;
      const int32_t i = list != nullptr ? list->IndexOfLastCommandInPosition(Positions[k]) : -1;
      if (auto* c = i >= 0 ? static_cast<TPCOMLampCommand*>(list->GetCommand(i)) : nullptr) {
        // The lamp list holds fades and flashes only; its previous entry is the one before.
        const auto* prev = i > 0 ? static_cast<const TPCOMLampCommand*>(list->GetCommand(i - 1)) : nullptr;
        // Scales by the device's output: a command value of 33 at output 75 gives 33 * 7.5 =
        // 247.5, which rounds to 248. A position before the first command keeps the 0 set above.
        value = int32_t(NearestInteger(double(c->BrightnessAfter(Positions[k], prev)) * scale));
      }
      // As SetBrightness stores it.
      Values[k] = standby ? 0 : std::clamp(value, 0, 1000);
    }
  }
  // Enabled, as checked above: what SetBrightness would store.
  if (Values[Count - 1] != FSettings.Brightness) {
    FSettings.Brightness = Values[Count - 1];
    FlagState();
    FlagParameter(ppBrightness);
  }
}

bool TPCOMDevice::CalcShutterClosedAtPos(int64_t APosition) {
  return CalcHeldAtPos(TPCOMShutterCommand::StaticClass(), APosition, &TPCOMDevice::SetShutterClosed,
                       &TPCOMDeviceSettings::ShutterClosed);
}

bool TPCOMDevice::CalcStandbyAtPos(int64_t APosition) {
  return CalcHeldAtPos(TPCOMStandbyCommand::StaticClass(), APosition, &TPCOMDevice::SetStandby,
                       &TPCOMDeviceSettings::Standby);
}

// True on first meeting a command no more than one raster step after its start: with start 1000
// and raster 40, up to 1040. Jumping into the middle of a command therefore does not trigger it.
bool TPCOMDevice::ReachedAnew(const TCustomCommand* C, const TCustomCommand* Last, int64_t APosition) {
  auto* c = const_cast<TCustomCommand*>(C);
  return C != Last && APosition <= c->StartZeit() + c->RasterWert();
}

int32_t TPCOMDevice::CalcSlideNrAtPos(int64_t APosition) {
  if (!GetEnabled()) {
    SetSlideNr(0);
    return FSettings.SlideNr;
  }
  const auto slide = CopyOfLastCommandAt<TPCOMTransportCommand>(
      GetAddress(), APosition - AfterglowTime(), [](TPCOMTransportCommand* t) { return t != nullptr ? t->SlideNr() : 0; });
  if (slide) SetSlideNr(*slide);
  return FSettings.SlideNr;
}

TRelaisState TPCOMDevice::CalcRelaisStateAtPos(int64_t APosition) {
  if (!GetEnabled()) {
    SetRelaisState(DefaultRelaisState);
    return FSettings.RelaisState;
  }
  const auto state = CopyOfLastCommandAt<TPCOMRelaisCommand>(
      GetAddress(), APosition, [](TPCOMRelaisCommand* r) { return r != nullptr ? r->RelaisState : DefaultRelaisState; });
  if (state) SetRelaisState(*state);
  return FSettings.RelaisState;
}

// Each call produces at most one step of the stream, so the bytes go out at the pace of the calls.
// A return of -1 means there is nothing to send.
int32_t TPCOMDevice::CalcRS232ByteAtPos(int64_t APosition) {
  if (!GetEnabled()) {
    FSettings.RS232Byte = -1;
    return -1;
  }
  struct TFound {
    // Commands may be gone once the access has ended, so this pointer must never be followed. The
    // data needed later is copied into the other members.
    const TCustomCommand* Command = nullptr;  // compared only
    bool Start = false;
    QByteArray Data;
    uint8_t Delay = 0;
  };
  const auto found = CopyOfLastCommandAt<TPCOMRS232Command>(GetAddress(), APosition, [&](TPCOMRS232Command* r) {
    if (r == nullptr) return TFound{};
    // Standing exactly on the start position counts as a start even if the command was the last
    // one met, so going back there sends it again.
    return TFound{r, ReachedAnew(r, RS232_ActualCommand, APosition) || APosition == r->StartZeit(), r->RS232Data,
                  r->RS232Delay};
  });
  if (!found) return FSettings.RS232Byte;
  if (found->Command != nullptr && (found->Start || RS232_ActuallySendingACommand))
    StepRS232Stream(found->Start, found->Data, found->Delay);
  else
    FSettings.RS232Byte = -1;
  // Set only after the start test has used the previous command; from then on, the same command is
  // no longer new and its stream just continues.
  RS232_ActualCommand = found->Command;
  return FSettings.RS232Byte;
}

// A one-shot counterpart to the RS232 stream: the ID appears for the call that reaches the
// command's start and turns to -1 on a later call past it. Only the start flags the parameter.
int32_t TPCOMDevice::CalcIRCommandAtPos(int64_t APosition) {
  if (!GetEnabled()) {
    FSettings.IRByte = -1;
    return -1;
  }
  struct TFound {
    const TCustomCommand* Command = nullptr;  // compared only
    bool Start = false;
    int32_t ID = -1;
  };
  const auto found = CopyOfLastCommandAt<TPCOMIRCommand>(GetAddress(), APosition, [&](TPCOMIRCommand* ir) {
    if (ir == nullptr) return TFound{};
    return TFound{ir, ReachedAnew(ir, IR_ActualCommand, APosition) || APosition == ir->StartZeit(), ir->IR_Command_ID};
  });
  if (!found) return FSettings.IRByte;
  if (found->Start) {
    FSettings.IRByte = found->ID;
    FlagParameter(ppIR_SendCommandByteToAdapter);
  } else {
    FSettings.IRByte = -1;
  }
  IR_ActualCommand = found->Command;
  return FSettings.IRByte;
}

void TPCOMDevice::SetNeutralValues() {
  SetBrightness(0);
  SetSlideNr(0);
  SetStandby(false);
  SetShutterClosed(false);
  SetRelaisState(DefaultRelaisState);
  // Written directly without flagging, so returning to neutral sends no stream byte.
  FSettings.RS232Byte = -1;
  FSettings.IRByte = -1;
}

// Delivers one value per call. For the data 10, 20 the calls yield 256 + ID as a command, 10 and
// 20 as data, DelayByte as a command, 512 + ID as a command, and then -1. Empty data goes straight
// from the opening to the delay.
int32_t TPCOMDevice::StepRS232Stream(bool StartCommand, const QByteArray& Data, uint8_t DelayByte) {
  if (StartCommand) {
    RS232_ActuallySendingACommand = true;
    RS232_DataIndex = 0;
    // The new number is used in both the opening and the closing value of this transmission, which
    // ties the two together.
    ++RS232_SendingID;
    FSettings.RS232Byte = 256 + RS232_SendingID;
    FlagParameter(ppRS232_SendCommandByteToAdapter);
  } else if (RS232_ActuallySendingACommand) {
    const int32_t n = int32_t(Data.size());
    const int32_t i = RS232_DataIndex;
    if (i < n) {
      // The cast keeps bytes from 128 up positive: where char is signed, 200 would otherwise
      // arrive as -56 and 255 as -1, the value for nothing to send.
      FSettings.RS232Byte = uint8_t(Data[i]);
      FlagParameter(ppRS232_SendDataByteToAdapter);
      ++RS232_DataIndex;
    } else if (i == n) {
      FSettings.RS232Byte = DelayByte;
      FlagParameter(ppRS232_SendCommandByteToAdapter);
      ++RS232_DataIndex;
    } else if (i == n + 1) {
      FSettings.RS232Byte = 512 + RS232_SendingID;
      FlagParameter(ppRS232_SendCommandByteToAdapter);
      ++RS232_DataIndex;
    } else {
      // The closing value has already gone out in the call before, so this call just ends the
      // stream and flags nothing.
      RS232_ActuallySendingACommand = false;
      RS232_DataIndex = INT32_MAX;
      FSettings.RS232Byte = -1;
    }
  } else {
    FSettings.RS232Byte = -1;
  }
  return FSettings.RS232Byte;
}

// Stores the device's setup only. Slide, brightness, shutter, standby and relay states are left
// out. The key names, including their unusual capitals, must match those in LoadValues exactly.
void TPCOMDevice::SaveValues(TSectionItemDatei* ProjektDatei) {
  TCustom_Device::SaveValues(ProjektDatei);
  if (ProjektDatei == nullptr) return;
  const QString s = GetSectionName();
  const TPCOMDeviceSettings& d = DefaultPCOMDeviceSettings();
  TSectionItemDatei& f = *ProjektDatei;
  f.WriteInteger(s, QStringLiteral("DeviceClass"), FSettings.PCOMDeviceClass, d.PCOMDeviceClass);
  f.WriteInteger(s, QStringLiteral("AfterglowTimeMS"), FSettings.AfterglowTimeMS, d.AfterglowTimeMS);
  f.WriteInteger(s, QStringLiteral("TRansportTimeMS"), FSettings.TransportTimeMS, d.TransportTimeMS);
  f.WriteInteger(s, QStringLiteral("TRansportTimeRandomMS"), FSettings.TransportTimeRandomMS, d.TransportTimeRandomMS);
  f.WriteInteger(s, QStringLiteral("Output"), FSettings.Output, d.Output);
  f.WriteInteger(s, QStringLiteral("TraySize"), FSettings.TraySize, d.TraySize);
  f.WriteBoolean(s, QStringLiteral("RoundTray"), FSettings.RoundTray, d.RoundTray);
  f.WriteBoolean(s, QStringLiteral("RandomAccess"), FSettings.RandomAccess, d.RandomAccess);
  f.WriteBoolean(s, QStringLiteral("AutoFocus"), FSettings.AutoFocus, d.AutoFocus);
  f.WriteBoolean(s, QStringLiteral("HighDuzev"), FSettings.HighDuzev, d.HighDuzev);
  f.WriteBoolean(s, QStringLiteral("AutoShutter"), FSettings.AutoShutter, d.AutoShutter);
  f.WriteBoolean(s, QStringLiteral("BlockKeys"), FSettings.BlockKeys, d.BlockKeys);
  f.WriteBoolean(s, QStringLiteral("BlockFocus"), FSettings.BlockFocus, d.BlockFocus);
  for (int32_t i = 0; i < PCOMIRCommandCount; ++i)
    f.WriteString(s, QStringLiteral("IRCommandDescription_") + QString::number(i), FSettings.IRCommandDescription[i],
                  d.IRCommandDescription[i]);
  f.WriteString(s, QStringLiteral("UpdateParameterList"), UpdateParameterListToString(FSettings.UpdateParameterList),
                UpdateParameterListToString(d.UpdateParameterList));
}

void TPCOMDevice::LoadValues(TSectionItemDatei* ProjektDatei) {
  TCustom_Device::LoadValues(ProjektDatei);
  if (ProjektDatei == nullptr) return;
  const QString s = GetSectionName();
  const TPCOMDeviceSettings& d = DefaultPCOMDeviceSettings();
  TSectionItemDatei& f = *ProjektDatei;
  auto readInt = [&](const char* key, int32_t def) {
    // Limits the number before narrowing it, so an oversized entry becomes the largest int32_t
    // instead of wrapping to an unrelated value.
    return int32_t(std::clamp<int64_t>(f.ReadInteger(s, QLatin1String(key), def), INT32_MIN, INT32_MAX));
  };
  auto readBool = [&](const char* key, bool def) { return f.ReadBoolean(s, QLatin1String(key), def); };
  const int32_t cls = readInt("DeviceClass", d.PCOMDeviceClass);
  // Checked before the cast, so a number outside the known classes ends up as the default class
  // rather than an invalid enum value.
  SetPCOMDeviceClass(cls >= PCOMDeviceClass_Projector && cls <= PCOMDeviceClass_IR_Adapter ? TPCOMDeviceClass(cls)
                                                                                          : d.PCOMDeviceClass);
  // Loading through the setters applies their limits, so a stored tray size of 500 becomes 250,
  // and any changed transport setting marks the commands for recalculation.
  SetAfterglowTimeMS(readInt("AfterglowTimeMS", d.AfterglowTimeMS));
  SetTransportTimeMS(readInt("TRansportTimeMS", d.TransportTimeMS));
  SetTransportTimeRandomMS(readInt("TRansportTimeRandomMS", d.TransportTimeRandomMS));
  SetOutput(readInt("Output", d.Output));
  SetTraySize(readInt("TraySize", d.TraySize));
  SetRandomAccess(readBool("RandomAccess", d.RandomAccess));
  SetRoundTray(readBool("RoundTray", d.RoundTray));
  SetAutoFocus(readBool("AutoFocus", d.AutoFocus));
  SetHighDuzev(readBool("HighDuzev", d.HighDuzev));
  SetAutoShutter(readBool("AutoShutter", d.AutoShutter));
  SetBlockKeys(readBool("BlockKeys", d.BlockKeys));
  SetBlockFocus(readBool("BlockFocus", d.BlockFocus));
  for (int32_t i = 0; i < PCOMIRCommandCount; ++i)
    SetIRCommandDescription(i, f.ReadString(s, QStringLiteral("IRCommandDescription_") + QString::number(i),
                                            d.IRCommandDescription[i]));
  // Replaces the set of parameters that FindUpdateParameter goes through, without flagging any of
  // them for sending.
  FSettings.UpdateParameterList = UpdateParameterListFromString(
      f.ReadString(s, QStringLiteral("UpdateParameterList"), UpdateParameterListToString(d.UpdateParameterList)));
}
