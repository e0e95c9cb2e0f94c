/*
 * Connects the device code to the rest of the program: command classes, track classes and command
 * editors are registered here, and a factory is handed out through which the transport gets its
 * D-AVE and DMX managers. The factory also fills in the managers' callbacks, so that they need not
 * know the transport, the LAN group or the project store. The PJLink window is made separately and
 * remembered by a guarded pointer, through which remote texts reach it.
 */
#include "devices/Devices_Install.h"

#include "core/Globale_Definitionen_Log.h"
#include "platform/HookSlot.h"
#include "devices/DMX_Commands.h"
#include "devices/DMX_Device.h"
#include "devices/DMX_SpurControl.h"
#include "devices/PCOM_Commands.h"
#include "devices/PCom_Manager.h"
#include "devices/PCOM_CommandEditors.h"
#include "devices/PCOM_SpurControl.h"
#include "devices/Form_ORV_PJLink_Client.h"
#include "devices/RS232_Manager.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <QPointer>

namespace {

// Becomes null by itself when the window's owner deletes it, so the functions below need no notice
// of its end.
QPointer<TFormORVPJLinkClient> g_PJLinkWindow;

// The opened project has a DMX track or a DMX command at any address.
bool ProjectUsesDMX() {
  // A live DMX track settles the question without opening the store. Otherwise each address from 0
  // to DMXDeviceCount - 1 is looked up, and a list without commands does not count. A store that
  // can't be accessed gives false.
  if (TDMXSpurControl::LiveTrackCount() > 0) return true;
  TCommandListmanager* store = TransportHook().CommandListManager();
  const TStoreAccess access(store, false);
  if (!access) return false;
  for (int32_t a = 0; a < DMXDeviceCount; ++a)
    if (TCommandList* list = store->GetCommandList(TDMXFadeValueCommand::StaticClass(), a, false))
      if (list->CommandCount() > 0) return true;
  return false;
}

// The transport owns what this makes; the command classes read the managers until they go.
class TDevicesFactory final : public IGMM_DevicesFactory {
 public:
  IGMM_PComManager* CreatePComManager(std::function<void()> EvEmergencyStop) override {
    auto* m = new TPComManager();
    // The callback is moved into the lambda because the manager outlives this call. An empty one
    // is allowed and makes the emergency stop do nothing here.
    m->OnEmergencyStop = [stop = std::move(EvEmergencyStop)](TPComManager*) {
      if (stop) stop();
    };
    SetPCOMCommandsManager(m);
    return m;
  }
  IGMM_DMXManager* CreateDMXManager() override {
    auto* m = new TDMXManager();
    // Asked through the hook at each call, so a LAN client switched on later is seen without
    // making a new manager.
    m->LANClientEnabled = [] { return LANGroupHook().ClientIsEnabled(); };
    m->OpenPortInIdleStep = true;
    m->ProjectUsesDMX = &ProjectUsesDMX;
    SetDMXCommandsManager(m);
    return m;
  }
};
TDevicesFactory g_DevicesFactory;

}  // namespace

// In this unit, which every program links, so the slot is always listed.
THookSlot<TRS232LANClientIdentifiedHook> g_RS232Identified{"RS232LANClientIdentified"};

void SetRS232LANClientIdentifiedHook(TRS232LANClientIdentifiedHook Hook) { g_RS232Identified.Set(Hook); }
bool RS232LANClientIdentified() {
  // Without an installed hook the answer is false, as for a client that was not identified.
  const TRS232LANClientIdentifiedHook h = g_RS232Identified.Installed();
  return h != nullptr && h();
}

TFormORVToolsWindow* CreateDevicesToolWindows(QWidget* Main) {
  auto* w = new TFormORVPJLinkClient(Main);
  LogEntry(QStringLiteral("Created ") + w->windowTitle(), true, false, QString());
  g_PJLinkWindow = w;
  return w;
}

TFormORVPJLinkClient* PJLinkClientWindow() { return g_PJLinkWindow.data(); }

void PJLinkClient_SendData(const QString& Text) {
  if (TFormORVPJLinkClient* w = g_PJLinkWindow.data()) w->SendData(Text);
}

void InstallDevicesHooks() {
  InstallDMXCommandClasses();
  InstallPCOMCommandClasses();
  RegisterDeviceTrackClasses();
  CreateDeviceCommandEditors();
  SetGMMDevicesFactory(&g_DevicesFactory);
}

// Takes back the editors and the factory pointer; managers already made stay with their owner.
void RemoveDevicesHooks() {
  FreeDeviceCommandEditors();
  SetGMMDevicesFactory(nullptr);
}
