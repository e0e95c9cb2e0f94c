/*
 * Ties the PCOM devices, their bus addresses, the serial ports and the output scheduler together,
 * and moves their settings to and from projects. FSettings holds addresses, port numbers and
 * standby values; FDevNrForVPCOMAddress is derived from it and must be rebuilt by
 * UpdateDevNrForVPCOMAddress after an address changes. The setters for port number and buffer
 * count store what the port or scheduler reports back, so FSettings mirrors their real state.
 * IdleStep sets the play position first, and IdleAction then compares it with the one it last saw.
 */
#include "devices/PCom_Manager.h"

#include "devices/PCOM_Commands.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/Win32_Types.h"
#include "project/CommandList_Manager_Hooks.h"
#include "ui/ORVDialogMessage.h"

#include <algorithm>
#include <exception>

namespace {
const QString kTag = QStringLiteral("PCOM");
const QString kSection = QStringLiteral("PCOM_Manager");
}  // namespace

TPComManager::TPComManager(std::function<int64_t()> ClockMS)
    : FClockMS(std::move(ClockMS)),
      FOutputSheduler(std::make_unique<TOutputSheduler>([this] { return TransportHook().GetPlayPosition() / 10000; })) {
  // Each device gets a pointer into FCustomSettings, a member array, so the address stays valid
  // for as long as the manager lives. This is also why the manager must not be copied or moved.
  for (int32_t d = 0; d < PCOMDeviceCount; ++d)
    FPCOMDevice[d] = std::make_unique<TPCOMDevice>(this, d, &FCustomSettings[d], nullptr);
  for (auto& r : FRS232Manager) {
    r = std::make_unique<TRS232Manager>();
    r->SetBaudRate(9600);
    r->SetStopBits(0);
    r->SetParityTyp(0);
    r->SetComNr(0);
    r->OnEmergencyStop = [this](TRS232Manager*) { RS232EmergencyStop(); };
  }
  FDevTypeForVPCOMAddress.fill(0);
  // Default addresses use only the lower 16 places of each group of 32: device 0 gets address 0,
  // and the formula would give device 16 address 32.
  for (int32_t d = 0; d < PCOMDeviceCount; ++d) FSettings.vPCOMAddressForDevNr[d] = (d / 16) * 32 + d % 16;
  UpdateDevNrForVPCOMAddress(0);
  FSettings.NumBuffers = FOutputSheduler->NumBuffers();
  // Both stored values go through the setters, so a delay out of range is clamped and the standby
  // deadline is set before the first query.
  SetAutoStandbyDelay(GlobalSettings_ReadInteger(kSection, QStringLiteral("AutoStandbyDelay"), 60000));
  SetAutoStandbyEnabled(GlobalSettings_ReadBool(kSection, QStringLiteral("AutoStandbyEnabled"), false));
  // Only the first manager registers itself globally; a second one leaves the registration alone,
  // and the destructor withdraws it only if it is its own.
  if (PCOMCommandsManager() == nullptr) SetPCOMCommandsManager(this);
}

TPComManager::~TPComManager() {
  if (PCOMCommandsManager() == this) SetPCOMCommandsManager(nullptr);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("AutoStandbyDelay"), FSettings.AutoStandbyDelay);
  GlobalSettings_WriteBool(kSection, QStringLiteral("AutoStandbyEnabled"), FSettings.AutoStandbyEnabled);
  // Released here rather than by member destruction, because the devices and the port callbacks
  // hold a pointer to this manager, whose other members still exist at this point.
  FOutputSheduler.reset();
  for (auto& d : FPCOMDevice) d.reset();
  for (auto& r : FRS232Manager) r.reset();
}

int64_t TPComManager::Clock() const { return FClockMS ? FClockMS() : GetGlobalMSecClock(); }

// A valid pointer comes back even for a bad index, so callers get device 0 and may change the
// wrong device if they ignore the message. The manager keeps ownership.
TPCOMDevice* TPComManager::GetPCOMDevive(int32_t Index) {
  if (Index < 0 || Index >= PCOMDeviceCount) {
    const QString text = QStringLiteral("Illegal access to PCOMDevice No") + QString::number(Index);
    LogEntry(text, true, false, kTag);
    TORVDialogWithTimeOut::MessageBox(text, QStringLiteral("GlobalMediaManager error"), MB_OK, 20000);
    return FPCOMDevice[0].get();
  }
  return FPCOMDevice[Index].get();
}

TRS232Manager* TPComManager::GetRS232Manager(int32_t Index) {
  return FRS232Manager[Index >= 0 && Index < PCOMAddressBlockCount ? Index : 0].get();
}

// Repairs the address list, then rebuilds the reverse table from it. An address shared by several
// devices stays with Keep, and the others move to the first unused address from 0 to 15. Call it
// after each write to vPCOMAddressForDevNr, or lookups by address return old device numbers.
void TPComManager::UpdateDevNrForVPCOMAddress(int32_t Keep) {
  std::array<int32_t, PCOMAddressCount> uses{};
  for (int32_t a : FSettings.vPCOMAddressForDevNr) ++uses[std::clamp(a, 0, PCOMAddressCount - 1)];
  for (int32_t d = 0; d < PCOMDeviceCount; ++d) {
    int32_t& a = FSettings.vPCOMAddressForDevNr[d];
    const int32_t ca = std::clamp(a, 0, PCOMAddressCount - 1);
    // Keep is spared only from the duplicate rule; an address in the upper half of its group moves
    // even for Keep. A lone device at 20 has 20 % 32 = 20, so it moves to 0.
    if (!((d != Keep && uses[ca] > 1) || a % 32 >= 16)) continue;
    for (int32_t free = 0; free < 16; ++free) {
      if (uses[free] != 0) continue;
      // The counts follow each move, so the last device left on a once shared address sees a count
      // of 1 and stays there.
      --uses[ca];
      a = free;
      ++uses[free];
      break;
    }
  }
  // -1 marks an address without a device. If no free address was left and two devices still share
  // one, the higher device number is entered.
  FDevNrForVPCOMAddress.fill(-1);
  for (int32_t d = 0; d < PCOMDeviceCount; ++d) {
    const int32_t a = FSettings.vPCOMAddressForDevNr[d];
    if (a >= 0 && a < PCOMAddressCount) FDevNrForVPCOMAddress[a] = d;
  }
}

// Values out of range are ignored. The address finally stored can differ from the one asked for,
// because the update may move it, so read it back with GetvPCOMAddressForDevNr.
void TPComManager::SetvPCOMAddressForDevNr(int32_t DevNr, int32_t Address) {
  if (DevNr < 0 || DevNr >= PCOMDeviceCount || Address < 0 || Address >= PCOMAddressCount) return;
  FSettings.vPCOMAddressForDevNr[DevNr] = Address;
  FPCOMDevice[DevNr]->SetNeedsDisplayDevSettings(true);
  UpdateDevNrForVPCOMAddress(DevNr);
}

// An invalid device number gives 0, which is also a real address, so the result cannot serve as an
// error test.
int32_t TPComManager::GetvPCOMAddressForDevNr(int32_t DevNr) const {
  return DevNr >= 0 && DevNr < PCOMDeviceCount ? FSettings.vPCOMAddressForDevNr[DevNr] : 0;
}

int32_t TPComManager::GetDevNrForVPCOMAddress(int32_t Address) const {
  return Address >= 0 && Address < PCOMAddressCount ? FDevNrForVPCOMAddress[Address] : -1;
}

TPCOMDevTyp TPComManager::GetDevTypeForVPCOMAddress(int32_t Address) const {
  return Address >= 0 && Address < PCOMAddressCount ? FDevTypeForVPCOMAddress[Address] : 0;
}

void TPComManager::SetDevTypeForVPCOMAddress(int32_t Address, TPCOMDevTyp Typ) {
  if (Address >= 0 && Address < PCOMAddressCount && Typ >= 0 && Typ < PCOMDevTypCount) FDevTypeForVPCOMAddress[Address] = Typ;
}

// The type belongs to the address, not to the device: a device moved to another address takes on
// the type recorded there.
TPCOMDevTyp TPComManager::GetDevTypeForDevNr(int32_t DevNr) const {
  return DevNr >= 0 && DevNr < PCOMDeviceCount ? GetDevTypeForVPCOMAddress(FSettings.vPCOMAddressForDevNr[DevNr]) : 0;
}

// Out of range values are clamped, not reported: 5 gives "A5" and 40 gives "A31".
QString TPComManager::StringFromVPComAddress(int32_t Value) {
  const int32_t v = std::clamp(Value, 0, PCOMAddressCount - 1);
  return QChar(u'A' + v / 32) + QString::number(v % 32);
}

// The letter is optional and its case does not matter: "a5" and "5" both give 5. "B0" gives 32,
// which is outside the range and fails. Address is left untouched on failure.
bool TPComManager::vPComAddressFromString(const QString& Text, int32_t& Address) {
  QString text = Text.toUpper();
  int64_t value = 0;
  if (!text.isEmpty() && text[0] >= QLatin1Char('A') && text[0] <= QLatin1Char('Z')) {
    value = int64_t(text[0].unicode() - u'A') * 32;
    text = text.mid(1);
  }
  bool ok = false;
  const int32_t rest = text.toInt(&ok);
  // Text that is no number becomes -1, so the one range test below rejects it too.
  value = ok ? value + rest : -1;
  if (value < 0 || value >= PCOMAddressCount) return false;
  Address = int32_t(value);
  return true;
}

QString TPComManager::StringRS232NrForVPCOMAddress(int32_t /*Address*/) const { return FRS232Manager[0]->StringComNr(); }

// Types 1, 3, 5, 6 and 7 are interchangeable. Types 8 to 15 match only within their pair, found by
// integer division: 10 / 2 and 11 / 2 are both 5, while 11 and 12 differ. Other types match only
// themselves, and two devices of type 0 count as compatible.
bool TPComManager::DevsAreOfCompatibleType(int32_t Dev1, int32_t Dev2) const {
  if (Dev1 < 0 || Dev1 >= PCOMDeviceCount || Dev2 < 0 || Dev2 >= PCOMDeviceCount) return false;
  const TPCOMDevTyp t1 = GetDevTypeForDevNr(Dev1), t2 = GetDevTypeForDevNr(Dev2);
  if (t1 == t2) return true;
  auto ektapro = [](TPCOMDevTyp t) { return t == 1 || t == 3 || t == 5 || t == 6 || t == 7; };
  if (ektapro(t1) && ektapro(t2)) return true;
  return t1 >= 8 && t1 <= 15 && t2 >= 8 && t2 <= 15 && t1 / 2 == t2 / 2;
}

void TPComManager::SplitVPComAddress(int32_t Address, int32_t& Block, int32_t& InBlock) {
  Block = 0;
  InBlock = Address % 32;
}

int32_t TPComManager::SplitVPComAddressForDevNr(int32_t DevNr, int32_t& Block, int32_t& InBlock) const {
  SplitVPComAddress(GetvPCOMAddressForDevNr(DevNr), Block, InBlock);
  return InBlock;
}

bool TPComManager::GetDevNrForMasterOrSlaveForDev(int32_t DevNr, int32_t& Partner) const {
  if (DevNr < 0 || DevNr >= PCOMDeviceCount) return false;
  const int32_t a = GetvPCOMAddressForDevNr(DevNr);
  const int32_t t = int32_t(GetDevTypeForVPCOMAddress(a));
  int32_t other = -1;
  // The even type of a pair looks one address up and the odd type one down: type 10 at address 4
  // looks for a device at 5. An odd type at address 0 yields -1 and so has no partner. The
  // partner's own type is not checked.
  if ((t == 8 || t == 10 || t == 12 || t == 14) && a % 32 < 15)
    other = a + 1;
  else if ((t == 9 || t == 11 || t == 13 || t == 15) && a % 32 <= 15)
    other = a - 1;
  if (other < 0) return false;
  const int32_t d = GetDevNrForVPCOMAddress(other);
  if (d < 0) return false;
  Partner = d;
  return true;
}

bool TPComManager::GetComNrEnabledForDevNr(int32_t /*DevNr*/) const { return FRS232Manager[0]->Enabled(); }

// Stops at the first port with input, so later ports are not asked or cleared until a following
// call.
bool TPComManager::TestIfSomethingWasReceivedOnCOM() {
  for (auto& r : FRS232Manager)
    if (r->TestRXNotEmptyAndClear()) return true;
  return false;
}

void TPComManager::SetComNrForAddressBlock(int32_t Block, int32_t ComNr) {
  if (Block < 0 || Block >= PCOMAddressBlockCount) return;
  if (ComNr == FSettings.ComNrForAddressBlock[Block]) return;
  FRS232Manager[Block]->SetComNr(ComNr);
  // The number is read back from the port, so the settings hold what the port took, which the
  // early return above relies on.
  FSettings.ComNrForAddressBlock[Block] = FRS232Manager[Block]->ComNr();
}

int32_t TPComManager::GetComNrForAddressBlock(int32_t Block) const {
  return Block >= 0 && Block < PCOMAddressBlockCount ? FSettings.ComNrForAddressBlock[Block] : 0;
}

bool TPComManager::OutputEnabledForDevNr(int32_t DevNr) const {
  return DevNr >= 0 && DevNr < PCOMDeviceCount && FRS232Manager[0]->Enabled();
}

void TPComManager::SetOutputDevicesEnabled(bool Enabled) {
  // Enabling opens nothing: no step sends on the bus.
  if (Enabled || !FSettings.OutputDevicesEnabled) return;
  for (auto& r : FRS232Manager) {
    // Waiting comes before disabling, so that writes under way can end while the port is still
    // enabled.
    r->WaitForWriteFinished();
    r->SetEnabled(false);
  }
  FSettings.OutputDevicesEnabled = false;
}

void TPComManager::RS232EmergencyStop() {
  // The status changes before the callback runs, so a handler that asks for it already sees
  // msStopped.
  FStatus = TSchedulerStatus::msStopped;
  if (OnEmergencyStop) OnEmergencyStop(this);
}

void TPComManager::SetPlayPosition(int64_t Value) {
  int64_t p = std::clamp<int64_t>(Value, 0, 9223372036854775LL);
  const int64_t raster = TransportHook().MSToPosition(FOutputSheduler->PeriodMS());
  // Rounds down to a multiple of the raster: with a raster of 500, 1234 becomes 1000. Calls within
  // the same period then end at the comparison below. A raster of 0 skips the rounding and avoids
  // a division by zero.
  if (raster > 0) p -= p % raster;
  if (p == FPlayPosition_LastSet) return;
  const TSchedulerStatus saved = FStatus;
  FStatus = TSchedulerStatus::msStopped;
  FPlayPosition = p;
  FPlayPosition_LastSet = p;
  // The earlier status returns, so setting a position does not by itself stop playback;
  // SetNumBuffers, in contrast, leaves the status at msStopped.
  FStatus = saved;
}

void TPComManager::SetNumBuffers(int32_t Value) {
  FStatus = TSchedulerStatus::msStopped;
  FOutputSheduler->SetNumBuffers(Value);
  FSettings.NumBuffers = FOutputSheduler->NumBuffers();
}

QString TPComManager::GetInformations() const {
  const TOutputSheduler& s = *FOutputSheduler;
  return QString::asprintf("Errors: %d, Buffers: %d/%d/%d, Delay: %d/%d ms max", s.Errors(), s.PreparedBuffers(),
                           s.MinPreparedBuffers(), s.NumBuffers(), s.OutputDelay(), s.MaxOutputDelay());
}

void TPComManager::AllDevicesNeedsToUpdateEveryUsedParameter() {
  for (auto& d : FPCOMDevice) d->DeviceNeedsToUpdateEveryUsedParameter();
}

void TPComManager::IdleAction() {
  for (auto& d : FPCOMDevice) {
    // Caught per device, so one failing device is logged and the remaining ones still get their
    // idle step.
    try {
      d->IdleAction();
    } catch (const std::exception& e) {
      LogEntry(QStringLiteral("TPCOMDevice.IdleAction exception: ") + QString::fromUtf8(e.what()), true, false,
               QStringLiteral("Global"));
    }
  }
  // A position that changed outside playback turns the status into msStopped, once per change
  // because the position is remembered. During playback the change is left pending until the
  // status is no longer msPlaying.
  if (FStatus != TSchedulerStatus::msPlaying && FPlayPosition_LastIdleAction != FPlayPosition_LastSet) {
    FPlayPosition_LastIdleAction = FPlayPosition_LastSet;
    FStatus = TSchedulerStatus::msStopped;
  }
}

void TPComManager::SetGlobalStandbyMode(bool Value) {
  FSettings.GlobalStandbyMode = Value;
  NeedsUpdateOfGlobalStandbyMode = true;
  for (auto& d : FPCOMDevice) d->SetNeedsDisplayDevState(true);
}

// Restarts the full countdown on each call, even when the value stays the same.
void TPComManager::SetAutoStandbyEnabled(bool Value) {
  FSettings.AutoStandbyEnabled = Value;
  NextTimeToEnableAutoStandby = Clock() + FSettings.AutoStandbyDelay;
}

void TPComManager::SetAutoStandbyDelay(int32_t Value) {
  // Limits the delay to between one second and one hour: 500 becomes 1000. The call below then
  // restarts the countdown with the new delay.
  FSettings.AutoStandbyDelay = std::clamp(Value, 1000, 3600000);
  SetAutoStandbyEnabled(FSettings.AutoStandbyEnabled);
}

QString TPComManager::TestAutoStandbyOn() {
  if (!FSettings.AutoStandbyEnabled) return QStringLiteral("Auto");
  if (AutoStandby) return QStringLiteral("Standby");
  const int64_t t = Clock();
  // While something runs or global standby is on, the deadline moves ahead of the clock. This
  // happens only when the method is called, so it has to be polled during playback for the
  // countdown to start at the full delay afterwards.
  if (FStatus != TSchedulerStatus::msStopped || FSettings.GlobalStandbyMode)
    NextTimeToEnableAutoStandby = t + FSettings.AutoStandbyDelay;
  const int32_t r = int32_t(NextTimeToEnableAutoStandby - t);
  // The added 900 ms lean the display towards the next second: 200 ms left are formatted as 1100
  // ms.
  if (r > 0) return MSecToTimeText_MS(int64_t(r) + 900);
  return QStringLiteral("Standby");
}

bool TPComManager::SendOutCommandToDevNr(int32_t /*DevNr*/, int32_t Code) {
  FLastCommandCode = Code;
  return false;
}

bool TPComManager::Reset_ScanningInfos() {
  for (auto& d : FPCOMDevice) d->ResetScanStrings();
  return false;
}

// The devices own their current settings, so their entries in the copy are overwritten with live
// values; the arrays inside FSettings may be older.
TPCOMManagerSettingsRecord TPComManager::GetSettings() const {
  TPCOMManagerSettingsRecord s = FSettings;
  for (int32_t d = 0; d < PCOMDeviceCount; ++d) {
    s.PCOMDeviceSettings[d] = FPCOMDevice[d]->Settings();
    s.PCOMDeviceCustomSettings[d] = FPCOMDevice[d]->GetCustomSettings();
  }
  return s;
}

// Playback status ends at msStopped. The automatic standby values in S are not taken over: they
// belong to the program's global settings, read in the constructor and written in the destructor.
void TPComManager::SetSettings(const TPCOMManagerSettingsRecord& S) {
  FStatus = TSchedulerStatus::msStopped;
  FSendeRaster = TransportHook().MSToPosition(FOutputSheduler->PeriodMS());
  for (int32_t b = 0; b < PCOMAddressBlockCount; ++b) SetComNrForAddressBlock(b, S.ComNrForAddressBlock[b]);
  for (int32_t d = 0; d < PCOMDeviceCount; ++d) {
    FPCOMDevice[d]->SetSettings(S.PCOMDeviceSettings[d]);
    FSettings.PCOMDeviceSettings[d] = FPCOMDevice[d]->Settings();
    // Addresses are written directly and repaired once after the loop. Calling the setter for each
    // device would resolve clashes against addresses that are about to be replaced.
    FSettings.vPCOMAddressForDevNr[d] = std::clamp(S.vPCOMAddressForDevNr[d], 0, PCOMAddressCount - 1);
  }
  UpdateDevNrForVPCOMAddress(0);
  SetNumBuffers(S.NumBuffers);
  SetOutputDevicesEnabled(S.OutputDevicesEnabled);
  SetGlobalStandbyMode(S.GlobalStandbyMode);
}

TPCOMManagerSettings TPComManager::Settings() const { return TPCOMManagerSettings{GetSettings()}; }

void TPComManager::SetSettings(const TPCOMManagerSettings& Value) {
  if (!Value.Data.has_value()) return;  // a project without PCOM settings keeps the current ones
  // The pointer form of any_cast gives null for another type instead of throwing, so foreign
  // settings reach the log entry below.
  if (const auto* s = std::any_cast<TPCOMManagerSettingsRecord>(&Value.Data)) {
    SetSettings(*s);
    return;
  }
  LogEntry(QStringLiteral("TPComManager.SetSettings: settings of another kind ignored"), true, false, kTag);
}

// Keys end in the device or block number and must match those in LoadValues, or the saved values
// fall back to defaults on loading.
void TPComManager::SaveValues(TSectionItemDatei* ProjektDatei) {
  if (ProjektDatei == nullptr) return;
  ProjektDatei->WriteInteger(kSection, QStringLiteral("NumBuffers"), FSettings.NumBuffers);
  for (int32_t d = 0; d < PCOMDeviceCount; ++d)
    ProjektDatei->WriteInteger(kSection, QStringLiteral("PCOMAddressForDevNr") + QString::number(d),
                               FSettings.vPCOMAddressForDevNr[d]);
  for (int32_t b = 0; b < PCOMAddressBlockCount; ++b)
    ProjektDatei->WriteInteger(kSection, QStringLiteral("COMNrForAddressBlock") + QString::number(b),
                               FSettings.ComNrForAddressBlock[b]);
  ProjektDatei->WriteInteger(QStringLiteral("PCOMDevices_Globals"), QStringLiteral("SavedNumberOfDevices"),
                             PCOMDeviceCount);
  for (auto& d : FPCOMDevice) d->SaveValues(ProjektDatei);
}

void TPComManager::LoadValues(TSectionItemDatei* ProjektDatei) {
  if (ProjektDatei == nullptr) return;
  auto readInt = [&](const QString& section, const QString& key, int64_t def) {
    // Saturates instead of wrapping: 5000000000 becomes 2147483647, which the address check then
    // rejects, rather than some small number that looks valid.
    return int32_t(std::clamp<int64_t>(ProjektDatei->ReadInteger(section, key, def), INT32_MIN, INT32_MAX));
  };
  SetNumBuffers(readInt(kSection, QStringLiteral("NumBuffers"), 40));
  // Each device goes in as Keep, so a loaded address wins over a device already there. A value out
  // of range is ignored and the device keeps its present address.
  for (int32_t d = 0; d < PCOMDeviceCount; ++d)
    SetvPCOMAddressForDevNr(d, readInt(kSection, QStringLiteral("PCOMAddressForDevNr") + QString::number(d),
                                       (d / 16) * 32 + d % 16));
  for (int32_t b = 0; b < PCOMAddressBlockCount; ++b)
    SetComNrForAddressBlock(b, readInt(kSection, QStringLiteral("COMNrForAddressBlock") + QString::number(b), 0));
  const int32_t saved = readInt(QStringLiteral("PCOMDevices_Globals"), QStringLiteral("SavedNumberOfDevices"),
                                PCOMDeviceCount);
  // A project saved with fewer devices leaves the extra ones as they are, and one with more is cut
  // at PCOMDeviceCount.
  for (int32_t d = 0; d < std::min(saved, PCOMDeviceCount); ++d) FPCOMDevice[d]->LoadValues(ProjektDatei);
}
