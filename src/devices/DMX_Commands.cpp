#include "devices/DMX_Commands.h"

#include "devices/DMX_Device.h"
#include "project/CommandList_Manager_Registry.h"

#include <algorithm>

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

void TDMXFadeValueCommand::SetValue(int32_t Index, float Value) {
  int32_t bytes = 1;
  if (g_DMXManager != nullptr) {
    const int32_t nr = Address();
    if (nr >= 0 && nr < DMXDeviceCount) bytes = g_DMXManager->GetDMXDevive(nr)->ValueByteSize();
  }
  TDMXCustomFadeValueCommand::SetValue(Index, std::clamp(Value, 0.0f, ValueLimitForByteSize(bytes)));
}

void InstallDMXCommandClasses() { CommandClassRegistry_InstallClass(TDMXFadeValueCommand::StaticClass()); }
