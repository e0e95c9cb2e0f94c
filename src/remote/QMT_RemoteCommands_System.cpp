// The rows for files and projects, leaving the program and powering off, the ID string, volumes,
// outside programs, the network adapters, PJLink projectors, the TCP/IP windows and the front.

#include "core/CachedFile_Manager.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_Log.h"
#include "playback/GlobalMedia_Manager.h"
#include "project/CommandList_Manager_Hooks.h"
#include "remote/Form_ORVTCPIPServer.h"
#include "remote/Form_ORV_TCPIP_Client.h"
#include "remote/QMT_LAN_Adapter_Manager.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteCommands_Rows.h"
#include "remote/RemoteCommands_SystemServices.h"

#include <QFileInfo>
#include <QProcess>

#include <iterator>
#include <functional>

namespace {

using TRow = TQMT_RemoteCommand_CustomCommand;
using TManager = TQMT_RemoteCommands_Manager;

const QString kLogTag = QStringLiteral("ORV Remote-commands manager");
void Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

// The whole text after the dot-string.
QString AfterDot(const TRow* R, const QString& S) { return S.mid(R->CommandBaseString().size()); }

// The value as a whole number; the audio engine's output volume when it cannot be read.
int32_t VolumeValue(const QString& S) {
  bool ok = false;
  const int32_t v = RemoteValueOf(S, 20).trimmed().toInt(&ok);
  if (ok) return v;
  return RemoteCommandsHost().PlaybackVolume();
}

}  // namespace

int32_t RemoteFadeTimeMS(const QString& S, int32_t Default) {
  if (S.trimmed().isEmpty()) return Default;
  bool ok = false;
  const int32_t plain = S.trimmed().toInt(&ok);
  if (ok) return plain;
  try {
    if (TGlobalMediaManager* t = GlobalMediaManager.load()) return int32_t(t->TimeStrToPosition(S, false));
  } catch (const std::exception&) {
  }
  return Default;
}

bool RemoteShutdownSystem() {
  if (ProgramClosing.load()) return false;
  Log(QStringLiteral("System shutdown: Initiating..."));
  if (GetEdition() == TEdition::Server) RemoteLANServer().Send_SystemPowerOFF();
  QString error;
  if (RemotePowerOff().PowerOff(error)) {
    Log(QStringLiteral("System shutdown: Initiated OK"));
    return true;
  }
  Log(QStringLiteral("System shutdown: ExitWindowsEx FAILED... ") + error);
  return false;
}

QString RemoteExecuteResultText(int32_t Code) {
  switch (Code) {
    case 2: return QStringLiteral("ERROR_FILE_NOT_FOUND: The specified file was not found");
    case 3: return QStringLiteral("ERROR_PATH_NOT_FOUND: The specified path was not found");
    case 5: return QStringLiteral("SE_ERR_ACCESSDENIED: The operating system denied access to the specified file");
    case 8: return QStringLiteral("SE_ERR_OOM: There was not enough memory to complete the operation");
    case 11:
      return QStringLiteral(
          "ERROR_BAD_FORMAT: The .exe file is invalid (non-Microsoft Win32 .exe or error in .exe image)");
    case 26: return QStringLiteral("SE_ERR_SHARE: A sharing violation occurred");
    case 27: return QStringLiteral("SE_ERR_ASSOCINCOMPLETE: The file name association is incomplete or invalid");
    case 28:
      return QStringLiteral(
          "SE_ERR_DDETIMEOUT: The DDE transaction could not be completed because the request timed out");
    case 29: return QStringLiteral("SE_ERR_DDEFAIL: The DDE transaction failed");
    case 30:
      return QStringLiteral(
          "SE_ERR_DDEBUSY: The Dynamic Data Exchange (DDE) transaction could not be completed because other DDE "
          "transactions were being processed");
    case 31:
      return QStringLiteral(
          "SE_ERR_NOASSOC: There is no application associated with the given file name extension. This error will "
          "also be returned if you attempt to print a file that is not printable");
    case 32: return QStringLiteral("SE_ERR_DLLNOTFOUND: The specified DLL was not found");
    default: return Code > 32 ? QStringLiteral("OK") : QString();
  }
}

bool RemoteExecuteExternalProgram(TRow* R, const QString& S, TRemoteCommandChannel Channel,
                                  TStartWindowState State) {
  const QString parameter = RemoteValueOf(S, -1);
  if (parameter.isEmpty()) return false;
  QString program = parameter;
  QString arguments;
  if (parameter.startsWith(QLatin1Char('"'))) {
    const qsizetype close = parameter.indexOf(QLatin1Char('"'), 1);
    if (close < 0) {
      R->LogExecution(QStringLiteral(": ShellExecute format error: second <\"> missing..."), false);
      return false;
    }
    program = parameter.mid(1, close - 1);
    arguments = parameter.mid(close + 1);
    while (arguments.startsWith(QLatin1Char(' '))) arguments.remove(0, 1);
  }
  if (!FileExistsEx(program)) return false;
  // Started without a shell: the arguments are split into argv, so quotes and metacharacters in
  // a controller's text stay text.
  int32_t code = 33;
  int64_t pid = 0;
  const QFileInfo info(program);
  if (info.isExecutable() && !info.isDir()) {
    // Found and executable, so a failed start is a missing interpreter or loader.
    if (!RemoteStartProgram(info.absoluteFilePath(), QProcess::splitCommand(arguments), State, pid)) code = 2;
  } else if (!info.isReadable()) {
    code = 5;
  } else if (!RemoteDesktopOpen(info.absoluteFilePath())) {
    code = 31;
  }
  Log(QStringLiteral("Start of [") + program + QStringLiteral("] asked from ") + RemoteCommandChannelName(Channel) +
      (pid > 0 ? QStringLiteral(": process ") + QString::number(pid) : QString()));
  R->LogExecution(QStringLiteral(": ShellExecute(") + parameter + QStringLiteral(") result: ") +
                      RemoteExecuteResultText(code),
                  false);
  return true;
}

void TQMT_RemoteCommands_Manager::AddSystemCommands() {
  struct TSpec {
    const char* Dot;
    const char* Caption;
    const char* Descr;
    bool Repeatable;
    bool RefusedWhileStarting;
    std::function<bool(TManager&, TRow*, const QString&)> Act;
  };
  auto done = [](std::function<void(TManager&, TRow*, const QString&)> F) {
    return [F](TManager& M, TRow* R, const QString& S) {
      F(M, R, S);
      return true;
    };
  };
  auto host = [] { return &RemoteCommandsHost(); };
  auto exitProgram = [](bool Forced) {
    ExitProgramRequested = true;
    if (Forced) ForcedExitWithoutDialogs = true;
  };
  auto digit = [](QString Character) {
    return [Character](TManager& M, TRow*, const QString&) {
      M.AddToParameterString(Character);
      return true;
    };
  };
  auto execute = [](TStartWindowState State) {
    return [State](TManager& M, TRow* R, const QString& S) {
      return RemoteExecuteExternalProgram(R, S, M.ExecutingChannel(), State);
    };
  };
  auto pjlinkWhole = done([](TManager&, TRow*, const QString& S) { RemotePJLinkSend(S); });

  std::vector<TSpec> rows = {
      {".CLOSEPROJECT_ACTIVE", "Media: Close active project", "Close the active project", false, false,
       done([host](auto&, auto*, auto&) { host()->Close_ActiveSheet(); })},
      {".CLOSEPROJECT_ALL", "Media: Close all projects", "Close all opened projects", false, false,
       done([host](auto&, auto*, auto&) { host()->Close_AllSheets(); })},
      {".SHUTDOWN_PROGRAM", "System: Exit", "Exit program", false, true,
       done([exitProgram](auto&, auto*, auto&) { exitProgram(false); })},
      {".FORCED_SHUTDOWN_PROGRAM", "System: Exit Direct!", "Exit program [without dialogs and saving!!]", false, true,
       done([exitProgram](auto&, auto*, auto&) { exitProgram(true); })},
      {".SHUTDOWN_SYSTEM", "System: Exit and shutdown windows (and all connected ORV-NET Clients)",
       "Exit program and shutdown operating system", false, true,
       done([](auto&, auto*, auto&) { RemoteShutdownSystem(); })},
      {".FORCED_SHUTDOWN_SYSTEM", "System: Exit Direct! and shutdown windows (and all connected ORV-NET Clients)",
       "Exit program [without dialogs and saving!!] and shutdown operating system", false, true,
       done([exitProgram](auto&, auto*, auto&) {
         exitProgram(true);
         RemoteShutdownSystem();
       })},
  };
  if (GetEdition() == TEdition::Server) {
    rows.push_back({".SHUTDOWN_PROGRAM_ALL", "ORV-NET Server: Exit all",
                    "Exit program on all connected clients and server", false, true,
                    done([exitProgram](auto&, auto*, auto&) {
                      RemoteLANServer().Send_ExitProgram();
                      exitProgram(false);
                    })});
    rows.push_back({".SHUTDOWN_PROGRAM_CLIENTS", "ORV-NET Server: Exit clients",
                    "Exit program on all connected clients (Server keeps running)", false, true,
                    done([](auto&, auto*, auto&) { RemoteLANServer().Send_ExitProgram(); })});
    rows.push_back({".SHUTDOWN_SYSTEM_CLIENTS", "ORV-NET Server: Shutdown clients",
                    "Shutdown all connected client-PC´s (Server keeps running)", false, true,
                    done([](auto&, auto*, auto&) { RemoteLANServer().Send_SystemPowerOFF(); })});
  }
  static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  // The digit rows' texts, alive until the rows are added below.
  std::vector<QByteArray> texts;
  texts.reserve(3 * std::size(kDigits));
  for (const char* d : kDigits) {
    texts.push_back(QByteArray(".") + d);
    texts.push_back(QByteArray("Inputs: Add Digit ") + d);
    texts.push_back(QByteArray("Add ") + d + " to ID string");
    rows.push_back({texts[texts.size() - 3].constData(), texts[texts.size() - 2].constData(),
                    texts[texts.size() - 1].constData(), false, false, digit(QString::fromLatin1(d))});
  }
  const std::vector<TSpec> more = {
      {".DOUBLEPOINT", "Inputs: Add :", "Add : to ID string", false, false, digit(QStringLiteral(":"))},
      {".POINT", "Inputs: Add .", "Add . to ID string", false, false, digit(QStringLiteral("."))},
      {".CLEAR_LAST", "Inputs: Clear last", "Clear last character from ID string", false, false,
       done([](TManager& M, auto*, auto&) {
         const QString p = M.ParameterString();
         M.SetParameterString(p.size() < 2 ? QString() : p.left(p.size() - 1));
       })},
      {".CLEAR_ALL", "Inputs: Clear all", "Completely delete ID string", false, false,
       done([](TManager& M, auto*, auto&) { M.SetParameterString(QString()); })},
      {".VOLUME_APP_SET=", "System: Application Volume %", "Set system application volume (0=silent 100=Max)", true,
       false, done([host](auto&, auto*, const QString& S) { host()->ChangeApplicationVolume(VolumeValue(S)); })},
      {".VOLUME_APP_INC", "System: Application Volume +", "Increase system application volume", true, false,
       done([host](auto&, auto*, auto&) { host()->MasterVolume_Up(); })},
      {".VOLUME_APP_DEC", "System: Application Volume -", "Reduce system application volume", true, false,
       done([host](auto&, auto*, auto&) { host()->MasterVolume_Down(); })},
      {".VOLUME_APP_MUTE_ON", "System: Application Volume MUTE-ON", "Mute system application volume", false, false,
       done([host](auto&, auto*, auto&) { host()->ApplicationVolumeMute(1); })},
      {".VOLUME_APP_MUTE_OFF", "System: Application Volume MUTE-OFF", "Unmute system application volume", false,
       false, done([host](auto&, auto*, auto&) { host()->ApplicationVolumeMute(0); })},
      {".VOLUME_APP_MUTE_TOGGLE", "System: Application Volume MUTE-TOGGLE", "Mute/Unmute system application volume",
       false, false, done([host](auto&, auto*, auto&) { host()->ApplicationVolumeMute(-1); })},
      {".SYS_EXECUTE=", "System: Execute program [normal noactivate]",
       "Execute/start external program (Append arguments with leading \"vertical line\" sign)", false, true,
       execute(TStartWindowState::Normal)},
      {".SYS_EXECUTE_MAXIMIZED=", "System: Execute program [maximized]",
       "Execute/start external program (Append arguments with leading \"vertical line\" sign)", false, true,
       execute(TStartWindowState::Maximized)},
      {".SYS_EXECUTE_HIDE=", "System: Execute program [hidden]",
       "Execute/start external program (Append arguments with leading \"vertical line\" sign)", false, true,
       execute(TStartWindowState::Hidden)},
      {".SYS_EXECUTE_MINIMIZED=", "System: Execute program [minimized noactivate]",
       "Execute/start external program (Append arguments with leading \"vertical line\" sign)", false, true,
       execute(TStartWindowState::Minimized)},
      {".LAN_ADAPTER_COMMAND:", "ORV-NET Adapter: Execute command",
       "Send a command to the ORV-NET Adapter (append [addresses] to address specific adapters)", true, true,
       done([](auto&, auto*, const QString& S) {
         QString text = S.mid(S.indexOf(QLatin1Char(':')) + 1);
         const std::vector<int32_t> targets = ParseTargetList(text, true, 0);
         TQMT_LAN_Adapter_Manager* manager = GlobalLANAdapterManager;
         if (!manager) return;
         const QByteArray line = text.toLocal8Bit() + '\n';
         for (const int32_t n : targets)
           if (TQMT_LAN_Adapter_Device* a = manager->GetAdapter(n); a && a->Active()) a->SendStr(line);
       })},
      {".UPDATE_FILES", "Media: Update project files",
       "Scan all used files of current project and update if necessary", true, true,
       done([host](auto&, auto*, auto&) { host()->SetUpdateFilesRequested(); })},
      {".UPDATE_FILE=", "Media: Update single file",
       "Check the given file (behind \"=\" with complete path) and update if necessary", true, true,
       done([](auto&, auto*, const QString& S) {
         const QString name = RemoteValueOf(S, -1);
         TGlobalMediaManager* t = GlobalMediaManager.load();
         if (name.isEmpty() || !t || !t->CommandListManager() || !CachedFileInfosManager) return;
         TCachedFileInfos* infos = CachedFileInfosManager->GetFileInfos(name, false);
         if (!infos || !infos->Update(false)) return;
         const QString file = infos->FileName();
         t->FileWasUpdated(file);
         // The LAN group pushes only files its serving rule allows.
         if (GetEdition() == TEdition::Server) LANGroupHook().ForceUpdateFileToClients(file);
       })},
      {".VOLUME_SET=", "Playback: Volume %", "Set audio-engine output volume  (0=silent 100=Max)", true, false,
       done([host](auto&, auto*, const QString& S) { host()->ChangePlaybackVolume(VolumeValue(S)); })},
      {".VOLUME_INC", "Playback: Volume +", "Increase audio-engine output volume", true, false,
       done([host](auto&, auto*, auto&) { host()->Volume_Up(); })},
      {".VOLUME_DEC", "Playback: Volume -", "Decrease audio-engine output volume", true, false,
       done([host](auto&, auto*, auto&) { host()->Volume_Down(); })},
      // Attaching this thread's input to the foreground window's has no counterpart here.
      {".ACTIVATE", "System: Activate application", "Activates the software (bring it to front)", false, false,
       done([host](auto&, auto*, auto&) { host()->ActivateApplication(); })},
      {".PJLINK_SEND=", "PJLink: Send command",
       "Send a command to all connected PJLink devices (append [addresses] to address specific devices)...", false,
       true, done([](auto&, TRow* R, const QString& S) { RemotePJLinkSend(AfterDot(R, S)); })},
      {".PJLINK_POWER_ON", "PJLink: Power ON",
       "Switch ON all connected PJLink devices (append [addresses] to address specific devices)...", false, true,
       pjlinkWhole},
      {".PJLINK_POWER_OFF", "PJLink: Power OFF",
       "Switch OFF all connected PJLink devices (append [addresses] to address specific devices)...", false, true,
       pjlinkWhole},
      {".PJLINK_INPUT_RGB=", "PJLink: Switch input to RGB 1..9",
       "Switch input to RGB 1..9 of all connected PJLink devices (append [addresses] to address specific devices)...",
       false, true, pjlinkWhole},
      {".PJLINK_INPUT_VIDEO=", "PJLink: Switch input to VIDEO 1..9",
       "Switch input to VIDEO 1..9 of all connected PJLink devices (append [addresses] to address specific "
       "devices)...",
       false, true, pjlinkWhole},
      {".PJLINK_INPUT_DIGITAL=", "PJLink: Switch input to DIGITAL 1..9",
       "Switch input to DIGITAL 1..9 of all connected PJLink devices (append [addresses] to address specific "
       "devices)...",
       false, true, pjlinkWhole},
      {".PJLINK_INPUT_STORAGE=", "PJLink: Switch input to STORAGE 1..9",
       "Switch input to STORAGE 1..9 of all connected PJLink devices (append [addresses] to address specific "
       "devices)...",
       false, true, pjlinkWhole},
      {".PJLINK_INPUT_NETWORK=", "PJLink: Switch input to NETWORK 1..9",
       "Switch input to NETWORK 1..9 of all connected PJLink devices (append [addresses] to address specific "
       "devices)...",
       false, true, pjlinkWhole},
      {".PJLINK_MUTE_V", "PJLink: Mute Video",
       "Mute video of all connected PJLink devices (append [addresses] to address specific devices)...", false, true,
       pjlinkWhole},
      {".PJLINK_MUTE_A", "PJLink: Mute Audio",
       "Mute audio of all connected PJLink devices (append [addresses] to address specific devices)...", false, true,
       pjlinkWhole},
      {".PJLINK_MUTE_AV", "PJLink: Mute Audio+Video",
       "Mute audio and video of all connected PJLink devices (append [addresses] to address specific devices)...",
       false, true, pjlinkWhole},
      {".PJLINK_UNMUTE_V", "PJLink: unMute Video",
       "Enable video of all connected PJLink devices (append [addresses] to address specific devices)...", false,
       true, pjlinkWhole},
      {".PJLINK_UNMUTE_A", "PJLink: unMute Audio",
       "Enable audio of all connected PJLink devices (append [addresses] to address specific devices)...", false,
       true, pjlinkWhole},
      {".PJLINK_UNMUTE_AV", "PJLink: unMute Audio+Video",
       "Enable audio and video of all connected PJLink devices (append [addresses] to address specific devices)...",
       false, true, pjlinkWhole},
      {".TCPIP_SERVER_SEND=", "TCP/IP Server: Send command",
       "Broadcast a command to all connected clients of TCP/IP server...", false, true,
       done([](auto&, TRow* R, const QString& S) {
         if (TFormORVTCPIPServer* w = RemoteTCPIPServerWindow()) w->SendData(AfterDot(R, S));
       })},
      {".TCPIP_CLIENT_SEND=", "TCP/IP Client: Send command",
       "Send a command to connected TCP/IP server (append [addresses] to address specific clients)...", false, true,
       done([](auto&, TRow* R, const QString& S) {
         if (TFormORVTCPIPClient* w = RemoteTCPIPClientWindow()) w->SendData(AfterDot(R, S));
       })},
      {".TCPIP_CLIENT+SERVER_SEND=", "TCP/IP Client+Server: Send command",
       "Send a command to connected TCP/IP client and server (append [addresses] to address specific clients)...",
       false, true, done([](auto&, TRow* R, const QString& S) {
         if (TFormORVTCPIPClient* w = RemoteTCPIPClientWindow()) w->SendData(AfterDot(R, S));
         if (TFormORVTCPIPServer* w = RemoteTCPIPServerWindow()) w->SendData(AfterDot(R, S));
       })},
  };
  rows.insert(rows.end(), more.begin(), more.end());

  for (const TSpec& spec : rows) {
    const bool refuse = spec.RefusedWhileStarting;
    auto act = spec.Act;
    AddCommand(
        QString::fromUtf8(spec.Caption), QString::fromUtf8(spec.Descr), QString::fromUtf8(spec.Dot),
        [this, refuse, act](TRow* R, const QString& S) {
          if (!RemoteRowPrefix(R, S) || (refuse && RemoteCommandsHost().StartupOrShutdownActive())) return false;
          return act(*this, R, S);
        },
        spec.Repeatable, TRemoteCommandMatch::DotString);
  }
  // A file name: the path by which the command line and a second instance open files.
  AddCommand(
      QStringLiteral("Media: Open file"), QStringLiteral("Open the given file (Project, Sound, Curve)"), QString(),
      [](TRow*, const QString& S) {
        if (S.size() < 2 || S.startsWith(QLatin1Char('.')) || RemoteCommandsHost().StartupOrShutdownActive())
          return false;
        return RemoteCommandsHost().OpenFile(S);
      },
      false);
}
