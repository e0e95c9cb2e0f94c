#pragma once
// What the system rows reach outside this folder: powering the computer off, opening a file with
// its associated program, the PJLink window and the LAN-group server window. Each slot is
// neutral until the program installs its service, so tests and the fuzz target start nothing
// and power nothing off.

#include "platform/StartedWindowState.h"

#include <QString>
#include <QStringList>

class TFormORVTCPIPClient;
class TFormORVTCPIPServer;

// Powers the computer off; false with the reason in Error.
class IRemotePowerOff {
 public:
  virtual ~IRemotePowerOff() = default;
  virtual bool PowerOff(QString& Error) {
    Error = QStringLiteral("no power-off service");
    return false;
  }
};
// nullptr: the neutral one above.
void SetRemotePowerOff(IRemotePowerOff* PowerOff);
IRemotePowerOff& RemotePowerOff();
// logind's PowerOff over the system bus.
IRemotePowerOff& LogindPowerOff();

// Opens a file that is no program with the desktop's associated program; false when it could not.
using TRemoteDesktopOpener = bool (*)(const QString& FileName);
void SetRemoteDesktopOpener(TRemoteDesktopOpener Opener);
bool RemoteDesktopOpen(const QString& FileName);
bool DesktopServicesOpen(const QString& FileName);

// Starts a program with its argv, detached and without a shell, in a window state; its process id
// into Pid; false when it could not start.
using TRemoteProgramStarter = bool (*)(const QString& Program, const QStringList& Arguments, TStartWindowState State,
                                       int64_t& Pid);
void SetRemoteProgramStarter(TRemoteProgramStarter Starter);
// Nothing starts while no starter is installed (false).
bool RemoteStartProgram(const QString& Program, const QStringList& Arguments, TStartWindowState State, int64_t& Pid);
// The program's starter: the window state asked of the X window manager, reported to the log.
bool ProcessStartDetached(const QString& Program, const QStringList& Arguments, TStartWindowState State, int64_t& Pid);

// The PJLink window's SendData: its text, address list and "=n" values as the rows pass them.
using TRemotePJLinkSend = void (*)(const QString& Text);
void SetRemotePJLinkSend(TRemotePJLinkSend Send);
void RemotePJLinkSend(const QString& Text);

// The LAN-group server window. The default is a disabled window: nothing goes to clients.
class IRemoteLANServer {
 public:
  virtual ~IRemoteLANServer() = default;
  // The window's own enabled state, not whether the server runs.
  virtual bool WindowEnabled() { return false; }
  // The server's preset configurator (a multi-head preset manager), or nullptr.
  virtual class TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView* AssignedAdapterConfigurator() {
    return nullptr;
  }
  virtual void ForceUpdateMultiheadPreset() {}
  virtual void Send_ExitProgram() {}
  virtual void Send_SystemPowerOFF() {}
};
void SetRemoteLANServer(IRemoteLANServer* Server);
IRemoteLANServer& RemoteLANServer();

// The program's TCP/IP windows among the remote tool windows, or nullptr.
TFormORVTCPIPServer* RemoteTCPIPServerWindow();
TFormORVTCPIPClient* RemoteTCPIPClientWindow();

// The program's services: logind, the program starter, the desktop opener and the PJLink
// window's sender.
void InstallRemoteSystemHooks(TRemotePJLinkSend PJLinkSend);
void RemoveRemoteSystemHooks();
