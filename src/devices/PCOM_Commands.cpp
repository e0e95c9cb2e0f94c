#include "devices/PCOM_Commands.h"

#include "devices/PCom_Manager.h"
#include "project/CommandList_Manager_Registry.h"

namespace {

TPComManager* g_PComManager = nullptr;

class TPCOMCommandClassInfo : public TCustomMoveDauerAndStartZeitWithOthersCommandClassInfo {
 public:
  using TCustomMoveDauerAndStartZeitWithOthersCommandClassInfo::TCustomMoveDauerAndStartZeitWithOthersCommandClassInfo;
  bool CanCreate() const override { return false; }
  TSpurControlClass SpurControlClass() const override { return PCOMTrackIdentity(); }
  int32_t MINAddress() const override { return 0; }
  int32_t MAXAddress() const override { return PCOMDeviceCount - 1; }
  TCustomCommandClass CommandClass() const override { return this; }
  QString CommandName() const override { return QStringLiteral("PCOM-command"); }
  QString CommandSpurTypInfo() const override { return QStringLiteral("PCOM-track"); }
  int32_t CommandClass_GUID() const override { return 4; }
};

template <class TCmd>
class TPCOMClassInfo : public TCommandClassInfoOf<TCmd, TPCOMCommandClassInfo> {
 public:
  TPCOMClassInfo(QString AClassName, TCustomCommandClass AParent, int32_t AID, QString AName)
      : TCommandClassInfoOf<TCmd, TPCOMCommandClassInfo>(std::move(AClassName), AParent),
        FID(AID),
        FName(std::move(AName)) {}
  bool CanCreate() const override { return true; }
  TCustomCommandClass CommandClass() const override { return this; }
  QString CommandName() const override { return FName; }
  int32_t CommandClass_GUID() const override { return FID; }

 private:
  int32_t FID;
  QString FName;
};

}  // namespace

void SetPCOMCommandsManager(TPComManager* Manager) { g_PComManager = Manager; }
TPComManager* PCOMCommandsManager() { return g_PComManager; }

TSpurControlClass PCOMTrackIdentity() {
  static const TSpurControlClass c = NamedClassIdentity(QStringLiteral("TPCOMSpurControl"));
  return c;
}

TCustomCommandClass TPCOMCommand::StaticClass() {
  static const TPCOMCommandClassInfo info(QStringLiteral("TPCOMCommand"),
                                          TCustomMoveDauerAndStartZeitWithOthersCommand::StaticClass());
  return &info;
}

TCustomCommandClass TPCOMShutterCommand::StaticClass() {
  static const TPCOMClassInfo<TPCOMShutterCommand> info(QStringLiteral("TPCOMShutterCommand"),
                                                        TPCOMCommand::StaticClass(), 8,
                                                        QStringLiteral("Close-shutter"));
  return &info;
}

TCustomCommandClass TPCOMStandbyCommand::StaticClass() {
  static const TPCOMClassInfo<TPCOMStandbyCommand> info(QStringLiteral("TPCOMStandbyCommand"),
                                                        TPCOMCommand::StaticClass(), 36,
                                                        QStringLiteral("Standby-mode"));
  return &info;
}

TPCOMDevice* TPCOMCommand::Device() const {
  return g_PComManager != nullptr ? g_PComManager->GetPCOMDevive(Address()) : nullptr;
}

bool TPCOMCommand::CanUseAddress(int32_t AAddress) const {
  if (!TCustomMoveDauerAndStartZeitWithOthersCommand::CanUseAddress(AAddress)) return false;
  if (g_PComManager == nullptr) return true;
  const TPCOMDeviceClass cls = g_PComManager->GetPCOMDevive(AAddress)->PCOMDeviceClass();
  const TCustomCommandClass own = ClassType()->CommandClass();
  const bool projectorCommand = own == TPCOMShutterCommand::StaticClass() || own == TPCOMStandbyCommand::StaticClass();
  switch (cls) {
    case PCOMDeviceClass_Projector: return projectorCommand;
    case PCOMDeviceClass_0to10V_Adapter:
    case PCOMDeviceClass_Relais_Adapter: return false;  // fades, flashes and relays come with their classes
    case PCOMDeviceClass_RS232_MIDI_Adapter:
    case PCOMDeviceClass_IR_Adapter: return true;
  }
  return false;
}

void InstallPCOMCommandClasses() {
  CommandClassRegistry_InstallClass(TPCOMShutterCommand::StaticClass());
  CommandClassRegistry_InstallClass(TPCOMStandbyCommand::StaticClass());
}
