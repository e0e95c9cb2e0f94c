/*
 * Works out DMX channel values from the fade commands and keeps the device settings, the address
 * tables and the serial port. IdleStep stores the play position and IdleAction passes it to each
 * device, whose CalcValueAtPos reads the command list of its device number and flags the display
 * when the value changes. The manager's FSettings holds the address of each device, and
 * RebuildAddressTables derives the reverse table from it after a change. Loading may only note the
 * port number, in which case the next IdleStep decides whether to open it.
 */
#include "devices/DMX_Device.h"

#include "devices/DMX_Commands.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Log.h"
#include "platform/Win32_Types.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "ui/ORVDialogMessage.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kTag = QStringLiteral("DMX");
}  // namespace

// ---- device ----

TDMXDevice::TDMXDevice(int32_t AAddress, TDevice_CustomSettings* CustomSettings,
                       TDeviceSelectionChangedEvent /*OnSelectedChange*/)
    : TCustom_Device(AAddress, CustomSettings, nullptr, nullptr), FAddress(AAddress) {
  SetNeedsDisplayDevState(true);
  SetNeedsDisplayDevSettings(true);
}

void TDMXDevice::InitializeAddress(int32_t Wert) {
  FAddress = Wert;
  SetNeedsDisplayDevState(true);
}

void TDMXDevice::SetSettings(const TDMXDeviceSettings& Value) {
  FSettings = Value;
  SetNeedsDisplayDevState(true);
  SetNeedsDisplayDevSettings(true);
}

void TDMXDevice::SetDMXDeviceClass(TDMXDeviceClass Value) {
  if (Value == FSettings.DMXDeviceClass) return;
  FSettings.DMXDeviceClass = Value;
  SetNeedsDisplayDevSettings(true);
}

void TDMXDevice::SetValue(int32_t Value) {
  if (Value == FValue) return;
  FValue = Value;
  SetNeedsDisplayDevState(true);
}

void TDMXDevice::SetEnabled(bool Value) {
  TCustom_Device::SetEnabled(Value);
  // A name is given only when there is none, so a name the user chose survives switching off and
  // on; device 0 becomes "DMX-device 0".
  if (Value && GetDevName().isEmpty()) SetDevName(QStringLiteral("DMX-device ") + QString::number(FAddress));
  SetNeedsDisplayDevSettings(true);
}

int32_t TDMXDevice::RoundFadeValue(float Value) {
  // Halves go to the even neighbour, as the channel value always did.
  const double r = std::nearbyint(double(Value));
  // Clamped before the cast, because converting a double outside the int32_t range is undefined. A
  // 4-byte fade value of 4294967296 ends as 2147483647.
  return int32_t(std::clamp(r, double(INT32_MIN), double(INT32_MAX)));
}

// A disabled device drops to 0. In the other cases without a result (no access to the store, no
// list, an empty list, no fade value) the last value stays.
int32_t TDMXDevice::CalcValueAtPos(int64_t APosition) {
  if (!GetEnabled()) {
    SetValue(0);
    return FValue;
  }
  TCommandListmanager* store = TransportHook().CommandListManager();
  // The access object lives until the method returns, so it spans both the list lookup and the
  // fade calculation.
  const TStoreAccess access(store, false);
  if (!access) return FValue;
  // The lookup uses the device number; the virtual DMX address plays no part in which commands
  // drive the device.
  TCommandList* list = store->GetCommandList(TDMXFadeValueCommand::StaticClass(), FAddress, false);
  if (list == nullptr || list->CommandCount() == 0) return FValue;
  float value = 0.0f;
  const float def = 0.0f;
  if (CalcSubTrackFadeValueAt(list, APosition, &value, &def, 1, 0, nullptr, nullptr, nullptr, 0) != nullptr) {
    const int32_t v = RoundFadeValue(value);
    // SetValue makes the same test for the state display, but the settings flag needs it here:
    // without it each idle step would ask for a redraw.
    if (v != FValue) {
      SetValue(v);
      SetNeedsDisplayDevSettings(true);
    }
  }
  return FValue;
}

void TDMXDevice::SaveValues(TSectionItemDatei* ProjektDatei) {
  TCustom_Device::SaveValues(ProjektDatei);
  if (ProjektDatei == nullptr) return;
  const QString s = GetSectionName();
  ProjektDatei->WriteInteger(s, QStringLiteral("DeviceClass"), FSettings.DMXDeviceClass, DMXDeviceClass_FADER);
  ProjektDatei->WriteInteger(s, QStringLiteral("ValueByteSize"), FSettings.ValueByteSize, 1);
  ProjektDatei->WriteBoolean(s, QStringLiteral("ValueSigned"), FSettings.ValueSigned, false);
}

void TDMXDevice::LoadValues(TSectionItemDatei* ProjektDatei) {
  TCustom_Device::LoadValues(ProjektDatei);
  if (ProjektDatei == nullptr) return;
  const QString s = GetSectionName();
  // Works on a copy that also supplies the fallback for each read, and applies it in one go
  // through SetSettings, which raises both display flags.
  TDMXDeviceSettings v = FSettings;
  const int64_t cls = ProjektDatei->ReadInteger(s, QStringLiteral("DeviceClass"), v.DMXDeviceClass);
  // Any number other than the switch's becomes a fader, so a stored value outside the enumeration
  // never gets in.
  v.DMXDeviceClass = cls == DMXDeviceClass_SWITCH ? DMXDeviceClass_SWITCH : DMXDeviceClass_FADER;
  // Clamped as a 64-bit number before it is narrowed: 257 becomes 4, whereas a plain cast to
  // uint8_t would turn it into 1.
  v.ValueByteSize =
      uint8_t(std::clamp<int64_t>(ProjektDatei->ReadInteger(s, QStringLiteral("ValueByteSize"), v.ValueByteSize), 1, 4));
  v.ValueSigned = ProjektDatei->ReadBoolean(s, QStringLiteral("ValueSigned"), v.ValueSigned);
  SetSettings(v);
}

// ---- manager ----

TDMXManager::TDMXManager() : FRS232Manager(std::make_unique<TRS232Manager>()) {
  for (int32_t i = 0; i < DMXDeviceCount; ++i) {
    FDMXDevice[i] = std::make_unique<TDMXDevice>(i, &FDMXDeviceCustomSettings[i], nullptr);
    FDMXDevice[i]->InitializeAddress(i);
    // Device i starts at virtual address i, so the table begins without duplicates.
    FSettings.vDMXAddressForDevNr[i] = i;
  }
  // These are the port's starting values; nothing is opened here. The two zeros stand for one stop
  // bit and no parity.
  FRS232Manager->SetComNr(1);
  FRS232Manager->SetBaudRate(115200);
  FRS232Manager->SetStopBits(0);
  FRS232Manager->SetParityTyp(0);
  FDevTypeForVDMXAddress.fill(DMXDeviceClass_FADER);
  RebuildAddressTables(-1);
  // The first manager becomes the one the commands ask for byte sizes; a further one leaves it in
  // place.
  if (DMXCommandsManager() == nullptr) SetDMXCommandsManager(this);
}

TDMXManager::~TDMXManager() {
  // Withdraws before the devices are destroyed, so no command can reach a freed device through the
  // global pointer. The test keeps a second manager from unregistering the first.
  if (DMXCommandsManager() == this) SetDMXCommandsManager(nullptr);
  for (auto& d : FDMXDevice) d.reset();
  FRS232Manager.reset();
}

TDMXDevice* TDMXManager::GetDMXDevive(int32_t Index) {
  if (Index < 0 || Index >= DMXDeviceCount) {
    const QString text = QStringLiteral("Illegal access to DMX-device no") + QString::number(Index);
    LogEntry(text, true, false, kTag);
    TORVDialogWithTimeOut::MessageBox(text, QStringLiteral("DMX manager error"), MB_OK, 20000);
    // Callers use the result without a null test, so a bad index still gets a real device.
    return FDMXDevice[0].get();
  }
  return FDMXDevice[Index].get();
}

void TDMXManager::SetvDMXAddressForDevNr(int32_t DevNr, int32_t Wert) {
  // Out-of-range input changes nothing. This keeps the entries within 0..99, which
  // RebuildAddressTables relies on when it uses them as array indices.
  if (DevNr < 0 || DevNr >= DMXDeviceCount || Wert < 0 || Wert >= DMXAddressCount) return;
  FSettings.vDMXAddressForDevNr[DevNr] = Wert;
  FDMXDevice[DevNr]->SetNeedsDisplayDevSettings(true);
  // The device just set keeps its address; another one that already had it has to move.
  RebuildAddressTables(DevNr);
}

int32_t TDMXManager::GetvDMXAddressForDevNr(int32_t DevNr) const {
  return DevNr >= 0 && DevNr < DMXDeviceCount ? FSettings.vDMXAddressForDevNr[DevNr] : 0;
}

void TDMXManager::SetBlockAddressForAddressBlock(int32_t AddressBlock, int32_t Wert) {
  if (AddressBlock >= 0 && AddressBlock < DMXAddressBlockCount) FSettings.BlockAddressForAddressBlock[AddressBlock] = Wert;
}

int32_t TDMXManager::GetBlockAddressForAddressBlock(int32_t AddressBlock) const {
  return AddressBlock >= 0 && AddressBlock < DMXAddressBlockCount ? FSettings.BlockAddressForAddressBlock[AddressBlock]
                                                                  : 0;
}

int32_t TDMXManager::GetBlockAddressForDevNr(int32_t /*DevNr*/) const {
  // There is a single address block, so its address holds for each device number.
  return FSettings.BlockAddressForAddressBlock[0];
}

TDMXDeviceClass TDMXManager::GetDevTypeForVDMXAddress(int32_t Address) const {
  return Address >= 0 && Address < DMXAddressCount ? FDevTypeForVDMXAddress[Address] : DMXDeviceClass_FADER;
}

TDMXDeviceClass TDMXManager::GetDevTypeForDevNr(int32_t DevNr) const {
  if (DevNr < 0 || DevNr >= DMXDeviceCount) return DMXDeviceClass_FADER;
  return GetDevTypeForVDMXAddress(FSettings.vDMXAddressForDevNr[DevNr]);
}

int32_t TDMXManager::GetDevNrForVDMXAddress(int32_t Address) const {
  // -1 means that no device uses the address or that the address is out of range.
  return Address >= 0 && Address < DMXAddressCount ? FDevNrForVDMXAddress[Address] : -1;
}

// Resolves shared addresses, then rebuilds the reverse table. Devices are visited in ascending
// order, and one whose address is used more than once moves to the lowest free address, except
// KeepDevNr. Were there three devices at 5, 5 and 7 with KeepDevNr 0, device 1 would move to 0;
// with -1, device 0 would move and device 1 would then be alone at 5.
void TDMXManager::RebuildAddressTables(int32_t KeepDevNr) {
  std::array<int32_t, DMXAddressCount> uses{};
  for (int32_t a : FSettings.vDMXAddressForDevNr) ++uses[a];
  for (int32_t d = 0; d < DMXDeviceCount; ++d) {
    // A reference into the settings, so assigning to it below changes the stored address.
    int32_t& a = FSettings.vDMXAddressForDevNr[d];
    if (d == KeepDevNr || uses[a] <= 1) continue;
    for (int32_t free = 0; free < DMXAddressCount - 1; ++free) {
      if (uses[free] != 0) continue;
      // The old address must be released before the assignment overwrites it. The lowered count
      // lets the last device sharing that address stay there.
      --uses[a];
      a = free;
      ++uses[free];
      break;
    }
  }
  // Cleared first, so an address that a device has left reads as free again.
  FDevNrForVDMXAddress.fill(-1);
  for (int32_t d = 0; d < DMXDeviceCount; ++d) FDevNrForVDMXAddress[FSettings.vDMXAddressForDevNr[d]] = d;
}

QString TDMXManager::StringFromVDMXAddress(int32_t AValue) {
  // Input outside the range is pulled to its ends: 42 gives "A42", -5 gives "A0" and 150 gives
  // "A99".
  const int32_t v = std::clamp(AValue, 0, DMXAddressCount - 1);
  return QChar(u'A' + v / 100) + QString::number(v % 100);
}

bool TDMXManager::vDMXAddressFromString(const QString& AString, int32_t& vDMXAddress) {
  QString text = AString.trimmed().toUpper();
  if (text.isEmpty()) return false;
  int32_t base = 0;
  if (text[0] >= QLatin1Char('A') && text[0] <= QLatin1Char('Z')) {
    // Each letter stands for a hundred, so "a7" is 7, while "B5" is 105 and is refused by the
    // range test below. A lone "A" leaves an empty text, which toInt rejects.
    base = 100 * (text[0].unicode() - u'A');
    text = text.mid(1);
  }
  bool ok = false;
  const int32_t n = text.toInt(&ok);
  if (!ok) return false;
  // Added in 64 bits, since a large number after a late letter, such as "Z2147483647", would
  // overflow int32_t. The output parameter is written only on success.
  const int64_t v = int64_t(base) + n;
  if (v < 0 || v >= DMXAddressCount) return false;
  vDMXAddress = int32_t(v);
  return true;
}

void TDMXManager::SetCOMNr(int32_t Value) {
  // The port is closed before its number changes and opened again under the new one; the same
  // number leaves it untouched.
  if (Value != FRS232Manager->ComNr()) {
    FRS232Manager->SetEnabled(false);
    FRS232Manager->SetComNr(Value);
    FRS232Manager->SetEnabled(true);
  }
  FSettings.ComNr = FRS232Manager->ComNr();
}

TDMXManagerSettingsRecord TDMXManager::GetSettings() const {
  // FSettings alone is not the full picture: the port number and the device settings are fetched
  // from the objects that own them.
  TDMXManagerSettingsRecord s = FSettings;
  s.ComNr = FRS232Manager->ComNr();
  for (int32_t i = 0; i < DMXDeviceCount; ++i) {
    s.DMXDeviceSettings[i] = FDMXDevice[i]->Settings();
    s.DMXDeviceCustomSettings[i] = FDMXDevice[i]->GetCustomSettings();
  }
  return s;
}

TDMXManagerSettings TDMXManager::Settings() const { return TDMXManagerSettings{GetSettings()}; }

void TDMXManager::SetSettings(const TDMXManagerSettings& Value) {
  if (!Value.Data.has_value()) return;  // a project without DMX settings keeps the current ones
  // The pointer form of any_cast gives null for another type instead of throwing, which leads to
  // the log entry below.
  if (const auto* s = std::any_cast<TDMXManagerSettingsRecord>(&Value.Data)) {
    SetSettings(*s);
    return;
  }
  LogEntry(QStringLiteral("TDMXManager.SetSettings: settings of another kind ignored"), true, false, kTag);
}

void TDMXManager::SetSettings(const TDMXManagerSettingsRecord& Value) {
  FRS232Manager->SetComNr(Value.ComNr);
  for (int32_t b = 0; b < DMXAddressBlockCount; ++b)
    SetBlockAddressForAddressBlock(b, Value.BlockAddressForAddressBlock[b]);
  for (int32_t i = 0; i < DMXDeviceCount; ++i) {
    FDMXDevice[i]->SetSettings(Value.DMXDeviceSettings[i]);
    FSettings.DMXDeviceSettings[i] = Value.DMXDeviceSettings[i];
    const int32_t a = Value.vDMXAddressForDevNr[i];
    // Written straight into the table, with one rebuild after the loop. Going through
    // SetvDMXAddressForDevNr would resolve duplicates against addresses not yet replaced. An
    // invalid address leaves the device where it was.
    if (a >= 0 && a < DMXAddressCount) FSettings.vDMXAddressForDevNr[i] = a;
  }
  FSettings.NumBuffers = Value.NumBuffers;
  FSettings.ComNr = FRS232Manager->ComNr();
  RebuildAddressTables(-1);
  SetOutputDevicesEnabled(Value.OutputDevicesEnabled);
}

void TDMXManager::SetOutputDevicesEnabled(bool Value) {
  // True has no effect: the flag becomes true only in OpenPort, when a port really opened.
  // Settings can thus close the port but not open it.
  if (Value) return;
  if (FSettings.OutputDevicesEnabled) {
    FRS232Manager->SetEnabled(false);
    FSettings.OutputDevicesEnabled = false;
  }
}

void TDMXManager::OpenPort(int32_t ComNr) {
  // The old port is closed in any case, so a ComNr of 0 or less simply leaves the output off.
  FRS232Manager->SetEnabled(false);
  FRS232Manager->SetComNr(ComNr);
  if (ComNr > 0) {
    // Messages are off while ports are tried, since a failed try is expected here; they come back
    // on once the search ends.
    FRS232Manager->DisplayMessages = false;
    FRS232Manager->SetEnabled(true);
    // Runs only if the requested port did not open, and stops at the first that does: for 7 the
    // order is 7, 1, 2, 3, 4.
    for (int32_t com = 1; com <= 4 && !FRS232Manager->Enabled(); ++com) {
      FRS232Manager->SetComNr(com);
      FRS232Manager->SetEnabled(true);
    }
    if (!FRS232Manager->Enabled()) {
      FRS232Manager->SetComNr(0);
      const QString text = QStringLiteral("No RS232-device found for DMX-output");
      LogEntry(text, true, false, kTag);
      // The log entry above is written in either case; only the box is held back. Each callback is
      // tested first because calling an empty std::function throws.
      const bool quiet = (NoErrorMessageBoxes && NoErrorMessageBoxes()) || (LANClientEnabled && LANClientEnabled());
      if (!quiet) TORVDialogWithTimeOut::MessageBox(text, QStringLiteral("DMX-manager warning"), MB_OK, 20000);
    }
    FRS232Manager->DisplayMessages = true;
  }
  // Both fields take the outcome, not the request, as the port may be another one or none.
  FSettings.ComNr = FRS232Manager->ComNr();
  FSettings.OutputDevicesEnabled = FRS232Manager->Enabled();
}

void TDMXManager::SaveValues(TSectionItemDatei* ProjektDatei) {
  if (ProjektDatei == nullptr) return;
  const QString m = QStringLiteral("DMX_Manager");
  const QString g = QStringLiteral("DMXDevices_Globals");
  for (int32_t i = 0; i < DMXDeviceCount; ++i)
    ProjektDatei->WriteInteger(m, QStringLiteral("DMXAddressForDevNr") + QString::number(i),
                               FSettings.vDMXAddressForDevNr[i]);
  for (int32_t b = 0; b < DMXAddressBlockCount; ++b)
    ProjektDatei->WriteInteger(m, QStringLiteral("BlockAddressForAddressBlock") + QString::number(b),
                               FSettings.BlockAddressForAddressBlock[b]);
  ProjektDatei->WriteInteger(g, QStringLiteral("COMNr"), FRS232Manager->ComNr());
  ProjektDatei->WriteInteger(g, QStringLiteral("SavedNumberOfDevices"), DMXDeviceCount);
  for (auto& d : FDMXDevice) d->SaveValues(ProjektDatei);
}

void TDMXManager::LoadValues(TSectionItemDatei* ProjektDatei) {
  if (ProjektDatei == nullptr) return;
  const QString m = QStringLiteral("DMX_Manager");
  const QString g = QStringLiteral("DMXDevices_Globals");
  for (int32_t i = 0; i < DMXDeviceCount; ++i) {
    const int64_t a = ProjektDatei->ReadInteger(m, QStringLiteral("DMXAddressForDevNr") + QString::number(i), i);
    // The bounds lie just outside the valid range on purpose: a stored 5000 becomes 100, which the
    // setter refuses, so the device keeps its address. Clamping to 0..99 would turn it into a
    // valid 99, and narrowing without a clamp could wrap into the range.
    SetvDMXAddressForDevNr(i, int32_t(std::clamp<int64_t>(a, -1, DMXAddressCount)));
  }
  FSettings.BlockAddressForAddressBlock.fill(0);
  const int64_t com = ProjektDatei->ReadInteger(g, QStringLiteral("COMNr"), FRS232Manager->ComNr());
  // A noted number of 0 means nothing is pending, as IdleStep tests for more than 0.
  if (OpenPortInIdleStep)
    FPendingComNr = int32_t(std::clamp<int64_t>(com, 0, 255));
  else
    OpenPort(int32_t(std::clamp<int64_t>(com, 0, 255)));
  const int64_t saved = ProjektDatei->ReadInteger(g, QStringLiteral("SavedNumberOfDevices"), DMXDeviceCount);
  // Limited to the devices that exist, so a larger count in the file cannot index past the array;
  // devices beyond a smaller count are not loaded.
  const int64_t n = std::clamp<int64_t>(saved, 0, DMXDeviceCount);
  for (int64_t i = 0; i < n; ++i) FDMXDevice[i]->LoadValues(ProjektDatei);
}

QString TDMXManager::GetInformations() const {
  return QStringLiteral("[") + (FSettings.OutputDevicesEnabled ? QLatin1Char('1') : QLatin1Char('0')) +
         QStringLiteral("]  #0  FPS: 0.00 (0.00)  Written: ") + QString::number(BytesWritten) +
         QStringLiteral("  Readed(") + QString::number(BytesReaded) + QStringLiteral("): ");
}

void TDMXManager::IdleStep(int64_t APlayPosition) {
  if (FPendingComNr > 0) {
    const int32_t com = FPendingComNr;
    // Cleared before anything else, so a request is dealt with once, even if ProjectUsesDMX
    // declines it or no port opens.
    FPendingComNr = 0;
    // Without a callback the answer counts as yes.
    if (!ProjectUsesDMX || ProjectUsesDMX()) OpenPort(com);
  }
  // Must come before IdleAction, which reads the stored position.
  SetPlayPosition(APlayPosition);
  IdleAction();
}

void TDMXManager::IdleAction() {
  // The returned values are not needed here, since each device keeps its own.
  for (auto& d : FDMXDevice) d->CalcValueAtPos(FPlayPosition);
}
