#include "devices/Devices_Install.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/HookSlot.h"
#include "devices/DMX_Commands.h"
#include "devices/PCOM_Commands.h"
#include "devices/Form_ORV_PJLink_Client.h"
#include "devices/RS232_Manager.h"

#include <QPointer>

namespace {

QPointer<TFormORVPJLinkClient> g_PJLinkWindow;

}  // namespace

// In this unit, which every program links, so the slot is always listed.
THookSlot<TRS232LANClientIdentifiedHook> g_RS232Identified{"RS232LANClientIdentified"};

void SetRS232LANClientIdentifiedHook(TRS232LANClientIdentifiedHook Hook) { g_RS232Identified.Set(Hook); }
bool RS232LANClientIdentified() {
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
}

void RemoveDevicesHooks() {}
