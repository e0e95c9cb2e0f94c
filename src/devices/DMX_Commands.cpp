/*
 * Describes the DMX fade command to the command registry and keeps its value inside what the
 * addressed device can take. The class infos are function-local statics, each built on its
 * parent's, and their addresses serve as the class references. The upper limit and the step size
 * both start from DeviceValueByteSize, which asks the registered manager for the device at the
 * command's address. TDMXManager registers itself in its constructor and withdraws in its
 * destructor.
 */
#include "devices/DMX_Commands.h"

#include "devices/DMX_Device.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"

#include <algorithm>
#include <cmath>

namespace {

TDMXManager* g_DMXManager = nullptr;

class TDMXCustomFadeValueCommandClassInfo : public TCustomSubTrackFadeValuesCommandClassInfo {
 public:
  using TCustomSubTrackFadeValuesCommandClassInfo::TCustomSubTrackFadeValuesCommandClassInfo;
  bool CanCreate() const override { return false; }
  QString CommandSpurTypInfo() const override { return QStringLiteral("DMX-track"); }
  TSpurControlClass SpurControlClass() const override { return DMXTrackIdentity(); }
  int32_t MINAddress() const override { return 0; }
  int32_t MAXAddress() const override { return DMXDeviceCount - 1; }
};

class TDMXFadeValueCommandClassInfo
    : public TFadeValuesCommandClassInfoOf<TDMXFadeValueCommand, TDMXCustomFadeValueCommandClassInfo> {
 public:
  using TFadeValuesCommandClassInfoOf::TFadeValuesCommandClassInfoOf;
  bool CanCreate() const override { return true; }
  int32_t CommandClass_GUID() const override { return DMXFadeValueCommandID; }
  QString CommandName() const override { return QStringLiteral("DMX command"); }
  TCustomCommandClass CommandClass() const override { return this; }
  int32_t* pSubTrackNr() const override { return &FSubTrackNr; }

 private:
  // Mutable because the info object is a const static while pSubTrackNr hands out a writable
  // pointer; the number belongs to the class, not to a single command.
  mutable int32_t FSubTrackNr = -1;
};

}  // namespace

void SetDMXCommandsManager(TDMXManager* Manager) { g_DMXManager = Manager; }
TDMXManager* DMXCommandsManager() { return g_DMXManager; }

TSpurControlClass DMXTrackIdentity() {
  static const TSpurControlClass c = NamedClassIdentity(QStringLiteral("TDMXSpurControl"));
  return c;
}

TCustomCommandClass TDMXCustomFadeValueCommand::StaticClass() {
  static const TDMXCustomFadeValueCommandClassInfo info(QStringLiteral("TDMXCustomFadeValueCommand"),
                                                        TCustomSubTrackFadeValuesCommand::StaticClass());
  return &info;
}

TCustomCommandClass TDMXFadeValueCommand::StaticClass() {
  // The parent's StaticClass runs while this object is being built, so the parent info is complete
  // first and is destroyed later.
  static const TDMXFadeValueCommandClassInfo info(QStringLiteral("TDMXFadeValueCommand"),
                                                  TDMXCustomFadeValueCommand::StaticClass());
  return &info;
}

float TDMXFadeValueCommand::ValueLimitForByteSize(int32_t ValueByteSize) {
  switch (ValueByteSize) {
    case 2: return 65535.0f;
    case 3: return 16777215.0f;
    case 4: return 4294967296.0f;  // the float nearest 2^32 - 1
    default: return 255.0f;
  }
}

int32_t TDMXFadeValueCommand::DeviceValueByteSize() const {
  const int32_t nr = Address();
  // The range is tested here because GetDMXDevive answers a bad index with a log entry and a
  // message box.
  if (g_DMXManager == nullptr || nr < 0 || nr >= DMXDeviceCount) return 1;
  return g_DMXManager->GetDMXDevive(nr)->ValueByteSize();
}

float TDMXFadeValueCommand::MaxValue(int32_t /*Index*/) const { return ValueLimitForByteSize(DeviceValueByteSize()); }

void TDMXFadeValueCommand::SetValue(int32_t Index, float Value) {
  TDMXCustomFadeValueCommand::SetValue(Index, std::clamp(Value, 0.0f, ValueLimitForByteSize(DeviceValueByteSize())));
}

float TDMXFadeValueCommand::Add_Value(float Value, int32_t Steps, int32_t Index) {
  if (Index != 0) return Value;
  // Ten units a step; the Y-fine mode scales it by the project's factor (0.1 by default: 1).
  double step = 10.0 * MainWindowHook().YFine_StepMultiplier();
  // The step grows with the range, so about as many steps cross it at each size: 255 / 10 is 25.5
  // and 65535 / 2560 is 25.6.
  switch (DeviceValueByteSize()) {
    case 2: step *= 256.0; break;
    case 3: step *= 65536.0; break;
    case 4: step *= 16777216.0; break;
    default: break;
  }
  double v = double(Value) + double(Steps) * step;
  const double def = DefaultValue(Index);
  TCommandListmanager* store = ParentCommandListManager();
  // With a 2-byte device (step 2560) and a default of 0, one step down from 5000 gives 2440, less
  // than a step away, and becomes 0. The strict comparison lets one full step up from 0 stay at
  // 2560 instead of falling back.
  if (store != nullptr && store->SelectedCommandsCount() == 1 && std::abs(v - def) < step) v = def;
  return std::clamp(static_cast<float>(v), MinValue(Index), MaxValue(Index));
}

void InstallDMXCommandClasses() { CommandClassRegistry_InstallClass(TDMXFadeValueCommand::StaticClass()); }
