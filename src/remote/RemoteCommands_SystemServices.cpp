#include "remote/RemoteCommands_SystemServices.h"

#include "core/Globale_Definitionen_Log.h"
#include "platform/HookSlot.h"
#include "remote/Form_ORVTCPIPServer.h"
#include "remote/Form_ORV_TCPIP_Client.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace {

THookSlot<IRemotePowerOff> g_PowerOff{"RemotePowerOff"};
THookSlot<TRemoteDesktopOpener> g_Opener{"RemoteDesktopOpener"};
THookSlot<TRemotePJLinkSend> g_PJLink{"RemotePJLinkSend"};
THookSlot<TRemoteProgramStarter> g_Starter{"RemoteProgramStarter"};
THookSlot<IRemoteLANServer> g_LANServer{"RemoteLANServer"};

// The reply bounds the wait: logind answers at once or the bus is gone.
constexpr int kLogindReplyTimeoutMS = 5000;

class TLogindPowerOff final : public IRemotePowerOff {
 public:
  bool PowerOff(QString& Error) override {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
    // Not interactive: a show computer has nobody to answer a password prompt.
    call << false;
    const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, kLogindReplyTimeoutMS);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    Error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    return false;
  }
};
TLogindPowerOff g_Logind;

}  // namespace

void SetRemotePowerOff(IRemotePowerOff* PowerOff) { g_PowerOff.Set(PowerOff); }
IRemotePowerOff& RemotePowerOff() { return g_PowerOff.Get(); }
IRemotePowerOff& LogindPowerOff() { return g_Logind; }

void SetRemoteDesktopOpener(TRemoteDesktopOpener Opener) { g_Opener.Set(Opener); }
bool RemoteDesktopOpen(const QString& FileName) {
  const TRemoteDesktopOpener opener = g_Opener.Installed();
  return opener != nullptr && opener(FileName);
}
bool DesktopServicesOpen(const QString& FileName) { return QDesktopServices::openUrl(QUrl::fromLocalFile(FileName)); }

void SetRemoteProgramStarter(TRemoteProgramStarter Starter) { g_Starter.Set(Starter); }
bool RemoteStartProgram(const QString& Program, const QStringList& Arguments, TStartWindowState State, int64_t& Pid) {
  Pid = 0;
  const TRemoteProgramStarter starter = g_Starter.Installed();
  return starter != nullptr && starter(Program, Arguments, State, Pid);
}
bool ProcessStartDetached(const QString& Program, const QStringList& Arguments, TStartWindowState State, int64_t& Pid) {
  return StartProgramInWindowState(Program, Arguments, State, Pid, [](const QString& Text) {
    LogEntry(Text, true, false, QStringLiteral("ORV Remote-commands manager"));
  });
}

void SetRemotePJLinkSend(TRemotePJLinkSend Send) { g_PJLink.Set(Send); }
void RemotePJLinkSend(const QString& Text) {
  if (const TRemotePJLinkSend send = g_PJLink.Installed()) send(Text);
}

void SetRemoteLANServer(IRemoteLANServer* Server) { g_LANServer.Set(Server); }
IRemoteLANServer& RemoteLANServer() { return g_LANServer.Get(); }

void InstallRemoteSystemHooks(TRemotePJLinkSend PJLinkSend) {
  SetRemotePowerOff(&g_Logind);
  SetRemoteProgramStarter(&ProcessStartDetached);
  SetRemoteDesktopOpener(&DesktopServicesOpen);
  SetRemotePJLinkSend(PJLinkSend);
}

void RemoveRemoteSystemHooks() {
  SetRemotePowerOff(nullptr);
  SetRemoteProgramStarter(nullptr);
  StopStartedWindowWatcher();
  SetRemoteDesktopOpener(nullptr);
  SetRemotePJLinkSend(nullptr);
}

namespace {
template <class T>
T* FirstToolWindow() {
  for (TFormORVBaseClass* w : RemoteToolWindows())
    if (auto* t = qobject_cast<T*>(w)) return t;
  return nullptr;
}
}  // namespace

TFormORVTCPIPServer* RemoteTCPIPServerWindow() { return FirstToolWindow<TFormORVTCPIPServer>(); }
TFormORVTCPIPClient* RemoteTCPIPClientWindow() { return FirstToolWindow<TFormORVTCPIPClient>(); }
