/*
 * Keeps one command connection to a server, a second connection on the next port for file bytes,
 * and the local transport in step with the server's. Received bytes pass the decoder and the
 * command reader to a row of one table, whose handler acts through FServices; play position, rate
 * and status gather in a batch that is applied after the whole read. Outgoing text collects in
 * FSendBuffer and leaves on a flush, at the end of a read or of an idle step. The idle step also
 * reconnects, polls, and sends what other threads queued. Gated rows run only once the server's
 * identification was verified.
 */
#include "lan_group/LANClientEngine.h"

#include "project/Undo_Manager.h"

#include "playback/GlobalMedia_Manager_Interfaces.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Formats.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_System.h"
#include "lan_group/LANClientSync.h"
#include "lan_group/LANIdentification.h"
#include "lan_group/ORV_LANConnectionManager.h"
#include "visual/QMT_InteractivityManagementClasses_LAN.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTime>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

const QString kLogTag = QStringLiteral("ORV-NET Client");
const QString kSection = QStringLiteral("ORV_LAN_CLIENT_Settings");

// A whole decimal number, spaces around allowed; positions come thousands a second.
bool ReadInt64(QStringView Text, qint64& Value) {
  // Value is written only on success, so a caller keeps its old number on bad text. For "-120" the
  // sign is cut off, v runs 1, 12, 120, and -120 is stored. A lone "-" is empty after the cut and
  // is refused, as is a leading plus sign.
  Text = Text.trimmed();
  const bool negative = !Text.isEmpty() && Text.front() == u'-';
  if (negative) Text = Text.mid(1);
  // Eighteen digits stay below the 64-bit limit of about 9.22e18, so the loop needs no overflow
  // check. The price is that 19-digit numbers are refused even where they would fit.
  if (Text.isEmpty() || Text.size() > 18) return false;
  qint64 v = 0;
  for (QChar c : Text) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c.unicode() - u'0');
  }
  Value = negative ? -v : v;
  return true;
}

// Default stands in for an empty text, a text that is no number and a number beyond the int range
// alike.
int ReadInt(const QString& Text, int Default) {
  bool ok = false;
  const int n = Text.trimmed().toInt(&ok);
  return ok ? n : Default;
}

// The array order is the status number used in the messages: 3 is "Playing", the same 3 that
// UpdatePlaybackStatus compares with. A number outside 0 to 4 is shown as digits.
QString StatusName(int Status) {
  static const char* names[] = {"Closed", "Stopped", "Paused", "Playing", "Recording"};
  return Status >= 0 && Status < 5 ? QString::fromLatin1(names[Status]) : QString::number(Status);
}

}  // namespace

// The position of a row is its identity: the reader reports an index and Handle looks up the same
// index here. The table is built once, on the first call, and shared by all engines, so the
// handlers take the engine as an argument instead of capturing one. A row with a null handler is
// still recognised and then dropped.
const std::vector<TLANClientEngine::TReaderRow>& TLANClientEngine::ReaderRows() {
  using C = TLANClientEngine;
  const QString x = QString(lan::kNoParamMark);
  // Ungated rows are answered before identification; every other one changes this computer.
  static const std::vector<TReaderRow> rows = {
      {{QString::fromLatin1(lan::kRequestIdentification), true},
       [](C& s, const QString&, const QString& p) { s.HandleIdentificationRequest(p); }, false},
      {{QStringLiteral("^Authentification:"), true},
       [](C& s, const QString&, const QString& p) { s.HandleAuthentification(p); }, false},
      {{"^RequestClientName" + x, false},
       [](C& s, const QString&, const QString&) {
         TORV_LANConnectionManager* m = Get_ORV_LANConnectionManager();
         if (s.FClientName.isEmpty()) s.SetClientName(m->ComputerName());
         s.SendCommandString(lan::Message(u"^SendClientName=", s.FClientName + u';' +
                                                                   m->ComputerName() + u';' + m->ComputerIP()));
       },
       false},
      {{"^RequestPing=", true},
       [](C& s, const QString&, const QString& p) {
         // The server's own text goes back unchanged behind this computer's clock: asked with
         // "5000" at clock 7200, the answer carries "7200;5000".
         s.SendCommandString(lan::Message(u"^SendPing=", QString::number(s.Now()) + u';' + p));
       },
       false},
      {{"^SendPing=", true}, nullptr, false},  // taken; nothing here acts on it yet
      {{"^SendStatus=", true}, [](C& s, const QString&, const QString& p) { s.HandleStatus(p); }},
      {{"^SendPlayPosition=", true},
       [](C& s, const QString&, const QString& p) {
         // Kept for the batch: of several, the last one counts.
         qint64 position = 0;
         if (ReadInt64(p, position)) s.FBatch.Position = position;
       }},
      {{"^SendPlaybackRate=", true},
       [](C& s, const QString&, const QString& p) {
         bool ok = false;
         const double rate = p.trimmed().toDouble(&ok);
         // Zero and negative rates are lifted to 0.0001, so the transport is never handed a rate
         // of zero from here. FServerPlaybackRate keeps the value beyond the batch, because the
         // idle step returns to it after a catch-up.
         if (ok) s.FBatch.Rate = s.FServerPlaybackRate = std::max(rate, 0.0001);
       }},
      {{"^SendProjectName=", true}, [](C& s, const QString&, const QString& p) { s.HandleProjectName(p); }},
      {{"^SendFile=", true}, [](C& s, const QString&, const QString& p) { s.HandleSendFile(p); }},
      {{"^SendFileBREAKProcessed" + x, false},
       [](C& s, const QString&, const QString&) {
         // The server answers each break of ours: that answer ends nothing, since the download it
         // was about is already gone and a newer request may run meanwhile.
         if (s.FBreaksUnanswered > 0) {
           // With two breaks outstanding the first answer lowers the count to 1, and
           // EnsureStreamConnection still holds back unless its wait has run out; the second
           // answer frees the stream connection.
           --s.FBreaksUnanswered;
           s.EnsureStreamConnection();
           // The next file is taken only while no other is under request. Otherwise RequestFile
           // would put it at the end of the queue again and change the order.
           if (s.FDownloadServerName.isEmpty() && !s.FDownloadQueue.isEmpty() && s.Connected())
             s.RequestFile(s.FDownloadQueue.takeFirst());
           return;
         }
         // Reached when no break of this client is open, so the server itself ended the transfer.
         s.AbortDownload(QStringLiteral("Download refused by the server: ") + s.FDownloadServerName);
       }},
      {{"^SendFileBREAK" + x, false},
       [](C& s, const QString&, const QString&) {
         s.AbortDownload(QStringLiteral("Download refused by the server: ") + s.FDownloadServerName);
       }},
      {{"^SendFileFrom=", true}, [](C& s, const QString&, const QString& p) { s.HandleSendFileFrom(p); }, false},
      {{"^SendExitProgram" + x, false},
       [](C& s, const QString&, const QString&) {
         s.Log(QStringLiteral("Received Exit-command from server"));
         if (s.FServices) s.FServices->ExitProgram();
       }},
      {{"^SendSystemPowerOFF" + x, false},
       [](C& s, const QString&, const QString&) {
         s.Log(QStringLiteral("Received Shutdown-command from server"));
         if (s.FServices) s.FServices->PowerOff();
       }},
      {{"^ForceFileUpload=", true}, [](C& s, const QString&, const QString& p) { s.RequestFile(p); }},
      {{"^SendStringFileInPlace=", true, true}, [](C& s, const QString&, const QString& p) { s.HandleInPlaceFile(p); }},
      {{"^DeliverCompleteStatus:", true}, [](C& s, const QString&, const QString& p) { s.HandleCompleteStatus(p); }},
      {{"^Deliver_Server_SessionData=", true},
       [](C& s, const QString&, const QString& p) { s.HandleSessionData(p); }},
      {{"^RequestFullscreenResolutions" + x, false},
       [](C& s, const QString&, const QString&) { s.SendCommandString(s.FullscreenResolutionsAnswer()); }, false},
      {{"^RequestClientPCClockSpeedrate" + x, false},
       [](C& s, const QString&, const QString&) {
         s.SendCommandString(
             lan::Message(u"^DeliverClientPCClockSpeedrate=", lan::FloatText(GetRealtimeClockSpeedRate())));
       }},
      {{"^SendHeadConfig=", true},
       [](C& s, const QString&, const QString& p) {
         s.FMultiheadReceived = true;
         // Compared with the configuration last applied, so a repeated message causes no work.
         // Applying waits until the whole read is handled, in ApplyReceivedMultiheadConfiguration.
         if (p != s.FActualMultiheadConfiguration) {
           s.FMultiheadConfiguration = p;
           s.FMultiheadConfigurationChanged = true;
         }
       }},
      {{"^DeliverDeviceEnabledStatus=", true},
       [](C& s, const QString&, const QString& p) {
         if (s.FServices) s.FServices->ApplyDevicesStatus(p);
       }},
      {{"^SendBlackScreenMode=", true},
       [](C& s, const QString&, const QString& p) {
         if (!s.FServices) return;
         QString f = p;
         const bool on = lan::TextToBool(lan::ExtractToNextSpacer_A(f, true), false);
         s.FServices->SetBlackScreen(on, ReadInt(lan::ExtractToNextSpacer_A(f, true), 0));
       }},
      {{"^SendFreezeScreenModeBegin=", true},
       [](C& s, const QString&, const QString& p) {
         if (!s.FServices) return;
         QString f = p;
         // Each extraction shortens f, so the fields must be read in order. The time-out gets its
         // own statement because C++ leaves the evaluation order of two calls in one argument list
         // open, and the two numbers could change places.
         const int timeOut = ReadInt(lan::ExtractToNextSpacer_A(f, true), 0);
         s.FServices->BeginFreezeScreen(timeOut, ReadInt(lan::ExtractToNextSpacer_A(f, true), 0));
         // Makes the next SendScreenReady report even if the readiness did not change.
         s.FForceSendIsScreenReady = true;
       }},
      {{"^SendFreezeScreenModeEnd=", true},
       [](C& s, const QString&, const QString& p) {
         QString f = p;
         if (s.FServices && !s.FServices->ProjectLoading())
           s.FServices->EndFreezeScreen(ReadInt(lan::ExtractToNextSpacer_A(f, true), 0));
       }},
      {{"^SendClientPCClockSpeedrate=", true},
       [](C&, const QString&, const QString& p) {
         bool ok = false;
         const double rate = p.trimmed().toDouble(&ok);
         // The server keeps it within 0.8 .. 1.2; a text that is no number changes nothing.
         if (ok && rate > 0) SetRealtimeClockSpeedRate(rate);
       }},
      {{"^ResetStreamingClient" + x, false}, [](C& s, const QString&, const QString&) { s.FStream.abort(); }},
      {{"^SendGlobalColorManagementStatus" + x, true},
       [](C& s, const QString&, const QString& p) {
         if (s.FServices) s.FServices->ApplyGlobalColorManagementStatus(p);
       }},
      {{"^Deliver_LiveClockStreamTimes=", true},
       [](C& s, const QString&, const QString& p) {
         if (ILANLiveClocks* clocks = s.FServices ? s.FServices->LiveClocks() : nullptr)
           Get_ORV_LANConnectionManager()->LiveClockStreams_EvaluateSyncString(p, *clocks);
       }},
      {{"^SendLiveClockSlaveStatus" + x, true},
       [](C& s, const QString& n, const QString& p) {
         if (s.FServices) s.FServices->ProcessLiveClockSlaveStatus(lan::Message(n, p));
       }},
      {{"^SendFreezeScreenMode=", true},
       [](C& s, const QString&, const QString& p) {
         if (!s.FServices) return;
         QString f = p;
         const bool on = lan::TextToBool(lan::ExtractToNextSpacer_A(f, true), false);
         const int fade = ReadInt(lan::ExtractToNextSpacer_A(f, true), 0);
         if (on) s.FServices->BeginFreezeScreen(0, fade);
         else s.FServices->EndFreezeScreen(fade);
       }},
      {{"^SendFullscreen=", true},
       [](C& s, const QString&, const QString& p) {
         if (s.FServices && !s.FServices->ProjectLoading()) s.FServices->SetFullScreen(lan::TextToBool(p, false));
       }},
      {{"^SendInfoMode=", true},
       [](C& s, const QString&, const QString& p) {
         if (s.FServices) s.FServices->SetInfoMode(lan::TextToBool(p, false));
       }},
      {{"^AddFileToSyncList=", true}, [](C& s, const QString&, const QString& p) { s.QueueUsedFile(p.trimmed()); }},
      {{"^ForceClientFilesUpdate" + x, false},
       [](C& s, const QString&, const QString&) {
         // Names go into the question queue, not straight to a download: each file is asked about
         // in turn and fetched only if the local copy is outdated. QueueUsedFile drops empty and
         // duplicate names, so an unknown server project adds nothing.
         if (s.FServices)
           for (const QString& f : s.FServices->ProjectUsedFiles()) s.QueueUsedFile(f);
         s.QueueUsedFile(s.FServerProjectName);
       }},
      {{"^DeliverFileInfosBREAK:", true},
       [](C& s, const QString&, const QString& p) {
         // A break names the file it is about; a late one for an earlier question is passed by.
         if (s.FPendingInfoName.isEmpty() || (!p.trimmed().isEmpty() && !SameFileNamePart(p.trimmed(), s.FPendingInfoName)))
           return;
         s.Log(QStringLiteral("Received file infos BREAK [") + lan::CutForLog(s.FPendingInfoName) + u']');
         s.SetDownloadStatus(QStringLiteral("Received file infos BREAK [") + s.FPendingInfoName + u']');
         s.FPendingInfoName.clear();
         // With no question pending, the time-out acts as a pause before the next one: after a
         // break at 10000, RequestNextFileInfos stays quiet until 11000. The refused file is not
         // queued again here.
         s.FInfoRequestTimeOut = s.Now() + 1000;
       }},
      {{"^DeliverFileInfos=", true}, [](C& s, const QString&, const QString& p) { s.HandleFileInfos(p); }},
      {{"^CloseProjectName=", true},
       [](C& s, const QString&, const QString& p) {
         // Closed by the idle step: a project may be loading right now.
         const QString local = Get_ORV_LANConnectionManager()->AdjustFileNameToDUDEVOPath(p.trimmed(), true, false);
         if (!local.isEmpty() && !s.FCloseList.contains(local, Qt::CaseInsensitive)) s.FCloseList << local;
       }},
      // The interactivity parsers check the message against the value set it names.
      {{"^IA_InputData=", true},
       [](C&, const QString& n, const QString& p) {
         QString message = lan::Message(n, p);
         Eval_InteractivityInputDataString(message);
       }},
      {{"^IA_InputLiveCorrectionData=", true},
       [](C&, const QString& n, const QString& p) {
         QString message = lan::Message(n, p);
         Eval_InteractivityInputLiveCorrectionDataString(message);
       }},
      {{"^ReloadObjects" + x, false},
       [](C& s, const QString&, const QString&) {
         if (s.FServices) s.FServices->ReloadObjects();
       }},
      {{"^SendLiveStreamBaseTime=", true}, &C::LiveStreamOrder},
      {{"^SendLiveStreamTriggerStart=", true}, &C::LiveStreamOrder},
      {{"^SendLiveStreamTriggerPause=", true}, &C::LiveStreamOrder},
      {{"^SendLiveStreamTriggerStop=", true}, &C::LiveStreamOrder},
      {{"^SetFullscreenResolutionIndex=", true},
       [](C& s, const QString&, const QString& p) {
         bool ok = false;
         const int index = p.trimmed().toInt(&ok);
         // FullscreenModes fills this in, but only the size of its list is needed here. Valid
         // indexes run from 0 to that size minus one.
         int current = -1;
         if (ok && s.FServices && index >= 0 && index < s.FServices->FullscreenModes(current).size())
           s.FServices->ApplyFullscreenMode(index);
       }},
      {{"^SetFullscreenRefreshrate=", true}, nullptr, false},  // taken; nothing here acts on it yet
      {{"^Deliver_SurfaceFont_TextData=", true},
       [](C& s, const QString&, const QString& p) {
         QString text = p;
         bool ok = false;
         const int address = lan::ExtractToNextSpacer_A(text, true).trimmed().toInt(&ok);
         // Only the address is cut off; all that remains is the text, so it may hold semicolons
         // itself. An empty text or an address outside 0 to 299 changes nothing.
         if (ok && address >= 0 && address <= 299 && !text.isEmpty() && s.FServices)
           s.FServices->SetSurfaceFontTextData(address, text);
       }},
      {{"^SendNETEditBaseLevelIndex=", true},
       [](C& s, const QString&, const QString& p) { s.ProcessNETEditBaseLevel(p); }},
      {{"^SendNETEditExecute=", true}, [](C& s, const QString&, const QString& p) { s.ProcessNETEditExecute(p); }},
  };
  return rows;
}

// Derived from ReaderRows() so that the index the reader reports and the row Handle picks cannot
// drift apart. A new message needs only a new row.
const std::vector<lan::TLANCommandName>& TLANClientEngine::CommandNames() {
  static const std::vector<lan::TLANCommandName> names = lan::ReaderNames(ReaderRows());
  return names;
}

// Shared by the four live stream rows. It joins name and parameters into the whole message again,
// uses nothing of the engine, and drops the order when there is no video objects manager.
void TLANClientEngine::LiveStreamOrder(TLANClientEngine&, const QString& Name, const QString& Params) {
  // The live players check every field before they take it.
  if (IGMM_VideoObjectsManager* v = GMMVideoObjectsManager()) v->LiveStream_ProcessMessage(Name + Params, true, QString());
}

// Only connects the socket signals. Settings are read and the first connection is made later, from
// Initialize and the idle step.
TLANClientEngine::TLANClientEngine(QObject* Parent)
    : QObject(Parent), FReader(std::make_unique<lan::TLANCommandReader>(CommandNames(), kLogTag)), FClientID(lan::InstanceID()) {
  connect(&FCommand, &QTcpSocket::connected, this, [this] {
    FConnectedFlag = true;
    CommandConnected();
  });
  connect(&FCommand, &QTcpSocket::readyRead, this, [this] { CommandRead(); });
  connect(&FCommand, &QTcpSocket::disconnected, this, [this] {
    // The flag falls before the list is emptied, so a call from another thread that starts after
    // this finds it down and adds nothing. Emptying the list keeps text meant for this connection
    // from going out on the next one.
    FConnectedFlag = false;
    FConnectedSince = 0;
    {
      std::scoped_lock lock(FCommandsFromOtherThreadsToSend_CS);
      FCommandsFromOtherThreadsToSend.clear();
    }
    FIdentified = false;
    emit ConnectedChanged(false);
    // After the refusal of this program's own server, the reason stays readable in the status
    // instead of being replaced by "Disconnected".
    if (!FIsDEInitialized && !FOwnServer) SetStatus(QStringLiteral("Disconnected"));
    FStream.abort();
    AbortDownload(QString());
  });
  connect(&FStream, &QTcpSocket::readyRead, this, [this] { StreamRead(); });
  connect(&FStream, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState State) {
    // Losing the stream connection in the middle of a file asks for the rest from the position
    // reached. RequestResume aborts the stream itself, which brings this signal again; it sets
    // FResumePending first, and that test stops it from calling itself.
    if (State == QAbstractSocket::UnconnectedState && FDownloadFile && !FResumePending && Connected()) RequestResume();
  });
}

TLANClientEngine::~TLANClientEngine() {
  DeInitialize();
  // The sockets go with the members; their last signals must not reach a frame half gone.
  FCommand.disconnect(this);
  FStream.disconnect(this);
  FDownloadFile.reset();
}

// All time-outs here are in milliseconds of this clock. FClock, when set, replaces the global one.
int64_t TLANClientEngine::Now() const { return FClock ? FClock() : GetGlobalMSecClock(); }

void TLANClientEngine::Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

void TLANClientEngine::SetStatus(const QString& Text) {
  // The plain text is kept because callers log it afterwards; only the signal carries the time of
  // day in front.
  FStatusText = Text;
  emit StatusChanged(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(": ") + Text);
}

void TLANClientEngine::SetDownloadStatus(const QString& Text) {
  FDownloadText = Text;
  emit DownloadStatusChanged(Text);
}

void TLANClientEngine::Initialize() {
  if (FInitialized) return;
  FInitialized = true;
  FIsDEInitialized = false;
  FHostSetting = GlobalSettings_ReadString(kSection, QStringLiteral("Host"), FHostSetting);
  // Host, port and client name come before SetEnabled at the end: enabling takes over the host
  // setting and fills an empty client name with the computer's name, which would hide a stored
  // name read later.
  ApplyHost();
  SetPortText(GlobalSettings_ReadString(kSection, QStringLiteral("Port"), FPortText));
  FClientName = GlobalSettings_ReadString(kSection, QStringLiteral("ClientName"), QString());
  FLocalAddress = GlobalSettings_ReadString(kSection, QStringLiteral("LocalAddress"), QString()).trimmed();
  FSharedSecret = lan::LANSharedSecret(kSection);
  // Creates the folder, or falls back to its default, and keeps the result.
  if (ClientProjectsFolder.isEmpty())
    CheckClientProjectsPath(GlobalSettings_ReadString(QStringLiteral("Global Settings"),
                                                      QStringLiteral("Path_ClientProjects"), QString()));
  emit SettingsChanged();
  SetEnabled(GlobalSettings_ReadBool(kSection, QStringLiteral("Enabled"), false));
}

void TLANClientEngine::DeInitialize() {
  // Without a preceding Initialize nothing is saved, so the defaults cannot overwrite stored
  // settings. The flag goes up before the sockets close: from then on the idle step and
  // CommandRead do nothing, and the closing connection shows no "Disconnected".
  if (!FInitialized || FIsDEInitialized) return;
  FIsDEInitialized = true;
  GlobalSettings_WriteBool(kSection, QStringLiteral("Enabled"), FEnabledFlag);
  GlobalSettings_WriteString(kSection, QStringLiteral("Host"), FHostSetting);
  GlobalSettings_WriteString(kSection, QStringLiteral("Port"), FPortText);
  GlobalSettings_WriteString(kSection, QStringLiteral("ClientName"), FClientName);
  GlobalSettings_WriteString(kSection, QStringLiteral("LocalAddress"), FLocalAddress);
  AbortDownload(QString());
  FStream.abort();
  FCommand.abort();
}

// Switching on also works as a reconnect: even if already enabled, the connection is dropped and
// the host setting taken anew. Switching off only lowers the flag here; the next idle step closes
// the connection. The connect time is set to now so that a new attempt does not wait out an older
// delay.
void TLANClientEngine::SetEnabled(bool On) {
  const bool changed = FEnabledFlag.exchange(On) != On;
  if (On) {
    TORV_LANConnectionManager* m = Get_ORV_LANConnectionManager();
    if (FClientName.isEmpty()) SetClientName(m->ComputerName());
    FOwnServer = false;
    Disconnect();
    FHost = FHostSetting.trimmed().toUpper();
  }
  FNextConnectTime = Now();
  if (changed) emit SettingsChanged();
  emit EnabledApplied(On);
}

void TLANClientEngine::ApplyHost() {
  // Leaving the box unchanged (focus moves, Enter) keeps the connection.
  const QString host = FHostSetting.trimmed().toUpper();
  if (host == FHost) return;
  Disconnect();
  FHost = host;
}

void TLANClientEngine::SetPortText(const QString& Text) {
  if (FPortText != Text) {
    FPortText = Text;
    emit SettingsChanged();
  }
  const QString text = Text.trimmed();
  if (text.isEmpty()) return;
  bool ok = false;
  const uint port = text.toUInt(&ok);
  // The text stays as typed, but only 1 to 65534 becomes the port. 65535 is left out because the
  // stream connection uses FPort + 1, which would no longer fit in 16 bits. On other input the
  // previous port remains.
  if (ok && port > 0 && port < 65535) FPort = uint16_t(port);
}

void TLANClientEngine::SetClientName(const QString& Name) {
  if (FClientName == Name) return;
  FClientName = Name;
  emit SettingsChanged();
}

bool TLANClientEngine::Identified() const { return Connected() && FIdentified; }

void TLANClientEngine::Connect() {
  // Breaks sent on the old connection get no answer on the new one; a count left over would hold
  // back the stream connection until its wait runs out.
  FBreaksUnanswered = 0;
  FCommand.abort();
  FStream.abort();
  // Binding before connecting makes the connection leave from the chosen local address, which
  // matters on a computer with several networks.
  if (!FLocalAddress.isEmpty()) FCommand.bind(QHostAddress(FLocalAddress));
  const QString host = FHost.compare(QStringLiteral("LOCALHOST"), Qt::CaseInsensitive) == 0 ? QStringLiteral("127.0.0.1")
                                                                                            : FHost;
  FCommand.connectToHost(host, FPort);
  FConnectStartedAt = Now();
  SetStatus(QStringLiteral("Reconnecting client..."));
}

void TLANClientEngine::Disconnect() {
  FIdentified = false;
  FBreaksUnanswered = 0;
  // The empty reason keeps the abort out of the log and the status. While the command connection
  // still stands, AbortDownload may append a request for the next queued file, which is why the
  // send buffer is cleared last.
  AbortDownload(QString());
  FStream.abort();
  FCommand.abort();
  // Half a message from the old connection must not be joined to the first bytes of the next one.
  FDecoder.Reset();
  FReader->Clear();
  FSendBuffer.clear();
}

// Sets back everything that belongs to one connection, so the server is asked again for its
// session data and project. FServerSessionData is left alone on purpose of comparison:
// HandleSessionData recognises a restarted server by it.
void TLANClientEngine::CommandConnected() {
  const int64_t now = Now();
  Log(QStringLiteral("Client Connected"));
  emit ConnectedChanged(true);
  SetStatus(QStringLiteral("Connected"));
  FIdentified = false;
  FIdentificationTime = now;
  FConnectedAt = now;
  FConnectedSince = now;
  FSessionDataRequestNeeded = true;
  FNeeds_Request_DevicesONOFFStatus = false;
  FForceSendIsScreenReady = true;
  // Started here and not with the first data, so a server that accepts the connection and then
  // stays silent is dropped as well.
  FMainSocketNextTimeOut = now + kDeadConnectionMS;
  FMultiheadConfiguration.clear();
  // With no applied configuration on record, the next one the server sends counts as new even if
  // it equals the one in use.
  FActualMultiheadConfiguration.clear();
  FMultiheadConfigurationChanged = false;
  // A question asked on the last connection is asked again.
  if (!FPendingInfoName.isEmpty()) QueueUsedFile(FPendingInfoName);
  FPendingInfoName.clear();
  FInfoRequestTimeOut = 0;
  FProjectRequested = false;
  FDecoder.Reset();
  FReader->Clear();
  if (!FLocalAddress.isEmpty()) FStream.bind(QHostAddress(FLocalAddress));
  // Uses the address the command connection actually reached, not the host name again, so both
  // connections end at the same computer.
  FStream.connectToHost(FCommand.peerAddress(), uint16_t(FPort + 1));
}

// The order matters: connection first, then the running download, closes, file sync, queued texts,
// polling, and one flush for all of it. ReceiveFileFromServer calls this in its waiting loop, so
// each step must bear being run during a blocking fetch or be held back by the fetching flag.
void TLANClientEngine::IdleAction(int64_t IdleTime) {
  if (FIsDEInitialized) return;
  // Inside a blocking fetch the status and the screen's readiness still go out; the file
  // sync and the identification reset wait for its end.
  const bool fetching = FReceiving > 0;
  if (!FInitialized) Initialize();
  // The caller must pass a time of the same clock as Now(), because it is compared with moments
  // stored from there.
  const int64_t now = IdleTime;
  if (!FEnabledFlag || FHost.isEmpty()) {
    // This branch runs on every idle step while disabled; the state test lets the disconnect and
    // its log line happen once.
    if (FCommand.state() != QAbstractSocket::UnconnectedState) {
      Disconnect();
      SetStatus(QStringLiteral("Client disabled"));
      Log(QStringLiteral("Client disabled"));
    }
    // The computer's own screen set-up returns once it follows no server.
    if (FServices) FServices->RestoreOwnMultiheadPreset();
    FActualMultiheadConfiguration.clear();
    return;
  }
  const auto state = FCommand.state();
  if (state == QAbstractSocket::ConnectedState) {
    // No data for 30 s, or no identification exchange for 30 s: the connection counts as dead.
    if (now > FMainSocketNextTimeOut || (!fetching && FIdentified && now - FIdentificationTime > kDeadConnectionMS)) {
      SetStatus(QStringLiteral("Resetting client for reconnection..."));
      Log(FStatusText);
      Disconnect();
      FNextConnectTime = now + kReconnectDelayMS;
      return;
    }
  } else if (now >= FNextConnectTime &&
             (state == QAbstractSocket::UnconnectedState || now - FConnectStartedAt >= kConnectTimeOutMS)) {
    // An attempt that is still resolving or connecting gets kConnectTimeOutMS; after that Connect
    // aborts it and starts over.
    Connect();
    FNextConnectTime = now + kConnectTimeOutMS;
  }
  EnsureStreamConnection();
  DownloadStep(now);
  // Asked once a connection: a later start-up time tells the server restarted meanwhile.
  if (Identified() && FSessionDataRequestNeeded) {
    FSessionDataRequestNeeded = false;
    SendCommandString(lan::MessageNoParams(u"^Request_Server_SessionData"));
  }
  if (Identified() && !fetching) {
    if (CloseListStep()) {
      // The early return skips the flush at the end, so it is done here. File questions wait for
      // the next step, after the closes.
      SendCommandString_Flush();
      return;
    }
    // Closes held back by a load hold the file sync with them; the status and the queue go on.
    if (FCloseList.isEmpty()) {
      // Runs before the next question is chosen, so the includes found are already in the queue it
      // picks from.
      QueueIncludesOfShadersStep();
      RequestNextFileInfos(now);
    }
  }
  if (Identified()) {
    SendScreenReady();
    // Reading and clearing are one atomic step; a request another thread makes in between is not
    // lost but goes out on the next pass.
    if (FNeeds_Request_DevicesONOFFStatus.exchange(false))
      SendCommandString(lan::MessageNoParams(u"^RequestDevicesEnabledStatus"));
    QStringList queued;
    {
      std::scoped_lock lock(FCommandsFromOtherThreadsToSend_CS);
      // Only the swap happens under the lock, so other threads do not wait while the texts are
      // sent. Until the server is identified the texts stay queued.
      queued.swap(FCommandsFromOtherThreadsToSend);
    }
    for (const QString& text : queued) SendCommandString(text);
  }
  if (Identified() && !fetching && !FProjectRequested) {
    FProjectRequested = true;
    SendCommandString(lan::MessageNoParams(u"^RequestProjectName"));
  }
  // Zero means no catch-up is running. When the time is up, the transport leaves the catch-up rate
  // for the latest rate the server reported.
  if (ResynctoNormalSpeedTimeOut != 0 && now >= ResynctoNormalSpeedTimeOut) {
    ResynctoNormalSpeedTimeOut = 0;
    if (FServices) FServices->SetPlaybackRate(FServerPlaybackRate);
    FSyncState.clear();
  }
  if (ILANLiveClocks* clocks = FServices ? FServices->LiveClocks() : nullptr) clocks->EndResyncs(now);
  // The live clocks' round trip, every 2 s while following.
  if (now >= FNextIdleActionTime_UpdateStatus) {
    FNextIdleActionTime_UpdateStatus = now + 2000;
    // The screen set-up changed here since the server's was applied: take the server's again.
    if (FServices && FServices->MultiheadChangeTag() != FMultiheadChangeTag) {
      // A configuration applied from the server stores its tag at once, so a difference here comes
      // from a change made elsewhere. Clearing the applied text makes the server's next message
      // take effect again.
      FMultiheadChangeTag = FServices->MultiheadChangeTag();
      FActualMultiheadConfiguration.clear();
    }
    if (FServices && FServices->LiveClocks()) {
      const QString request = Get_ORV_LANConnectionManager()->LiveClockStreams_CheckRequestSync(
          Identified() && FConnectedAt > 0 && now - FConnectedAt > 3000);
      if (!request.isEmpty()) SendCommandString(request);
    }
  }
  // The complete-status cycle: every 2 s, a lost answer given up after 5 s.
  if (FCompleteStatusRequestTime >= 0 && now - FCompleteStatusRequestTime > 5000) FCompleteStatusRequestTime = -1;
  // A request time of -1 means no question is open. Asked at 10000 and answered at 10040, the next
  // goes out at 12000. Without an answer it is given up once more than 5000 ms have passed, and as
  // 12000 is over by then, the same pass asks again.
  if (Identified() && FCompleteStatusRequestTime < 0 && now >= FNextCompleteStatusRequest) {
    FCompleteStatusRequestTime = now;
    FNextCompleteStatusRequest = now + 2000;
    SendCommandString(lan::MessageNoParams(u"^RequestCompleteStatus"));
  }
  if (Identified() && !fetching && !FDownloadFile) NETEditIdleStep(now);
  SendCommandString_Flush();
}

void TLANClientEngine::AddCommandToSendFromOtherThread(const QString& Text) {
  // Callable from any thread, hence the atomic flag instead of the socket. Text offered while
  // disconnected is dropped, not kept for the next connection.
  if (Text.isEmpty() || !FConnectedFlag.load()) return;
  std::scoped_lock lock(FCommandsFromOtherThreadsToSend_CS);
  FCommandsFromOtherThreadsToSend << Text;
}

void TLANClientEngine::Send_ClientTrigger_End(int32_t ListID, int32_t ListIndex) {
  AddCommandToSendFromOtherThread(
      lan::Message(u"^ClientTriggered_End=", QString::number(ListID) + u';' + QString::number(ListIndex)));
}

void TLANClientEngine::Request_SurfaceFont_TextData(int32_t Address) {
  AddCommandToSendFromOtherThread(lan::Message(u"^Request_SurfaceFont_TextData=", QString::number(Address)));
}

void TLANClientEngine::Request_DevicesONOFFStatus() {
  // A flag rather than a queued text: several requests before the next idle step become one
  // message.
  if (FConnectedFlag.load()) FNeeds_Request_DevicesONOFFStatus = true;
}

bool TLANClientEngine::IsConnectedAndInSlaveMode() const {
  return FEnabledFlag && Connected();
}

bool TLANClientEngine::IsConnectedAndInSlaveModeAndNotDisabledByServer() const {
  return IsConnectedAndInSlaveMode() && FConnectedAt > 0 && Now() - FConnectedAt > 3000;
}

bool TLANClientEngine::IsConnectedAndInSlaveModeAndNotDisabledByServerAnyThread() const {
  // Read once into a local. Read twice, a disconnect in between could pass the first test with the
  // old value and then subtract zero, which looks like a very long connection.
  const int64_t since = FConnectedSince.load();
  return IsConnectedAndInSlaveModeAnyThread() && since > 0 && Now() - since > 3000;
}

void TLANClientEngine::SendCommandString(const QString& Text) {
  if (Text.isEmpty() || !Connected()) return;
  // Nothing is sent yet; the text leaves with the next SendCommandString_Flush. Code that closes
  // the connection right after a message must flush first.
  FSendBuffer += lan::TextToWire(Text);
}

void TLANClientEngine::SendCommandString_Flush() {
  if (!Connected()) {
    FSendBuffer.clear();
    return;
  }
  if (FSendBuffer.isEmpty()) return;
  const qint64 taken = FCommand.write(FSendBuffer);
  // Only what the socket accepted is removed, so the rest, or everything after a failed write, is
  // tried again on the next flush.
  if (taken > 0) FSendBuffer.remove(0, qsizetype(taken));
}

void TLANClientEngine::CommandRead() {
  const QByteArray bytes = FCommand.readAll();
  if (bytes.isEmpty() || FIsDEInitialized) return;
  ProcessNewData(FDecoder.Decode(bytes));
}

void TLANClientEngine::ProcessNewData(const QString& Data) {
  if (Data.isEmpty()) return;
  // Any decoded text counts as a sign of life, whatever message it belongs to.
  FMainSocketNextTimeOut = Now() + kDeadConnectionMS;
  FMultiheadReceived = false;
  FBatch = TPlayStateBatch{};
  // Each complete message calls Handle at once, while position, rate and status only fill FBatch.
  // Three positions in one read therefore move the transport once, to the third.
  FReader->Append(Data, [this](int i, const QString& p) { Handle(i, p); });
  ApplyPlayStateBatch();
  if (FMultiheadReceived && Identified() && FEnabledFlag) ApplyReceivedMultiheadConfiguration();
  SendCommandString_Flush();
}

namespace {
// Takes one field off the front of Fields; an empty or unreadable field yields Default but is used
// up all the same, so the following fields keep their places.
int32_t NextInt(QString& Fields, int32_t Default = 0) {
  bool ok = false;
  const int32_t v = lan::ExtractToNextSpacer_A(Fields, true).trimmed().toInt(&ok);
  return ok ? v : Default;
}
}  // namespace

// Takes the project name and identity off Fields, leaving the numbers to the caller, and returns
// the undo manager only if both match the active project. On null the caller must stop: the
// project may just have been closed, and a manager fetched earlier may be gone.
TUndo_Manager* TLANClientEngine::NETEditProject(QString& Fields, bool CloseOnly) {
  QString fileName;
  int64_t identity = 0;
  TUndo_Manager* u = FServices ? FServices->ActiveUndoManager(fileName, identity) : nullptr;
  const QString name = lan::ExtractToNextSpacer_A(Fields, true);
  qint64 serverIdentity = 0;
  const QString identityText = lan::ExtractToNextSpacer_A(Fields, true);
  if (!u) return nullptr;
  // Another name only means another project is active here, so it is left untouched.
  if (name.compare(QFileInfo(fileName).fileName(), Qt::CaseInsensitive) != 0) {
    Log(QStringLiteral(" -> Project name mismatch: [") + lan::CutForLog(name) + u']');
    return nullptr;
  }
  // An identity that cannot be read counts as a mismatch, just like a different one.
  if (ReadInt64(identityText, serverIdentity) && serverIdentity == identity) return u;
  const QString mismatch = QStringLiteral(" -> Project ID mismatch: [Server: ") + lan::CutForLog(identityText) +
                           QStringLiteral("  Client: ") + QString::number(identity);
  // An execute order only unloads the project and leaves its file; a base level also deletes the
  // file, so that the next sync finds none and has to fetch it.
  if (CloseOnly) {
    Log(mismatch + QStringLiteral("] -> unloading project..."));
    FServices->CloseProject(fileName);
    return nullptr;
  }
  Log(mismatch + QStringLiteral("] -> Closing + Deleting..."));
  FServices->CloseProject(fileName);
  // The next project sync downloads the server's version.
  if (QFile::remove(fileName))
    Log(QStringLiteral(" -> Deleting Project OK [ ") + fileName + u']');
  else
    Log(QStringLiteral(" -> Deleting Project FAILED [ ") + fileName +
        QStringLiteral("] (-> Please try saving the project on server-side or manually delete...)"));
  return nullptr;
}

void TLANClientEngine::ProcessNETEditBaseLevel(QString Params) {
  if (Params.isEmpty()) {
    FNETEditingIsON = FNETEditNeedsExecute = FNETEditNeedsRestoreBaseLevelIndex = false;
    Log(QStringLiteral("Received NET-Editing baselevel-index: [] NET-Editing is OFF"));
    return;
  }
  FNETEditingIsON = true;
  // The base level asked for has come, so the idle step stops waiting for it.
  FNETEditNeedsRestoreBaseLevelIndexTimeOut = 0;
  Log(QStringLiteral("Received NET-Editing baselevel-index: [") + lan::CutForLog(Params) + u']');
  QString fileName;
  int64_t identity = 0;
  if (!FServices || FServices->ProjectLoading() || !FServices->ActiveUndoManager(fileName, identity)) {
    Log(QStringLiteral("Processing of NET-Editing baselevel-index actually not possible, requesting new update..."));
    FNETEditNeedsRestoreBaseLevelIndex = true;
    return;
  }
  TUndo_Manager* u = NETEditProject(Params, false);
  if (!u) return;
  // Separate declarators are evaluated from left to right, so the fields are read in the order
  // written. After name and identity, "5;12;0;3;4" means 5 editings, undo count 12, base ending
  // index 0, ending 3 and index 4. Here the ending comes before the index; in the execute message
  // it is the other way round.
  const int32_t nrEditings = NextInt(Params), baseUndoCount = NextInt(Params), baseEndingIndex = NextInt(Params);
  const int32_t endingToProcess = NextInt(Params, -1), indexToProcess = NextInt(Params, -1);
  // A change in any of the three base values means the steps start from another state, so they are
  // replayed from [0, 0].
  if (nrEditings != FNETEditNrEditings) FNETEditNeedsResetToZeroIndex = true;
  if (baseUndoCount != FNETEditBaseUndoCount) {
    u->SetNETEdit_CurrentStepNr(baseUndoCount);
    FNETEditNeedsResetToZeroIndex = true;
  }
  if (baseEndingIndex != FNETEditBaseEndingIndex) {
    u->SetNETEdit_CurrentIndexLocal(baseEndingIndex);
    FNETEditNeedsResetToZeroIndex = true;
  }
  FNETEditNrEditings = nrEditings;
  FNETEditBaseUndoCount = baseUndoCount;
  FNETEditBaseEndingIndex = baseEndingIndex;
  u->SetNETEdit_NrEditings(nrEditings);
  // Has to be compared before SetNETEditToProcess stores the new pair, or no difference would ever
  // show.
  if (endingToProcess != u->NETEditEndingIndexToProcess() || indexToProcess != u->NETEditIndexToProcess())
    FNETEditNeedsExecute = true;
  u->SetNETEditToProcess(indexToProcess, endingToProcess);
  if (FNETEditNeedsResetToZeroIndex) FNETEditNeedsExecute = true;
}

void TLANClientEngine::ProcessNETEditExecute(const QString& Params) {
  Log(QStringLiteral("Received NET-Editing execute-index: [") + lan::CutForLog(Params) + u']');
  QString fileName;
  int64_t identity = 0;
  if (FNETEditingIsON && FServices && !FServices->ProjectLoading() && !FNETEditNeedsRestoreBaseLevelIndex &&
      FServices->ActiveUndoManager(fileName, identity)) {
    QString fields = Params;
    TUndo_Manager* u = NETEditProject(fields, true);
    if (!u) return;
    // Index first, then ending: after name and identity, "4;4;9;1" asks for index 4, ending 4, of
    // 9 editings, with the last file to be downloaded.
    const int32_t index = NextInt(fields, -1), ending = NextInt(fields, -1), nrEditings = NextInt(fields);
    u->SetNETEditToProcess(index, ending);
    u->SetNETEdit_NrEditings(nrEditings);
    // Only ever set here, never cleared, so a later order without a file does not cancel a
    // download still due. The idle step clears it when it hands it on.
    if (NextInt(fields) != 0) FNETEditDownloadLastFile = true;
    FNETEditNeedsExecute = true;
    return;
  }
  // The step's file still has to come once the base level is back, or the step is played
  // without it (the first step after a connection always lands here).
  if (Params.section(u';', -1).trimmed() == u"1") FNETEditDownloadLastFile = true;
  Log(FNETEditingIsON
          ? QStringLiteral("Processing of NET-Editing execute-index actually not possible, requesting new update...")
          : QStringLiteral("Processing of NET-Editing execute-index actually not possible, NET-Editing is OFF -> Enabling..."));
  FNETEditingIsON = true;
  FNETEditNeedsRestoreBaseLevelIndex = true;
}

// Carries out what the two message handlers noted. It first makes sure of a base level, then plays
// the wanted pair once, on a later idle step than the message and only while no file is arriving.
void TLANClientEngine::NETEditIdleStep(int64_t Now) {
  // An unanswered request is repeated: sent at 20000, it is due again at 21000, and the same pass
  // sends it and waits until 22000. A base level that arrives sets the time to 0 and ends this.
  if (FNETEditNeedsRestoreBaseLevelIndexTimeOut != 0 && Now >= FNETEditNeedsRestoreBaseLevelIndexTimeOut) {
    FNETEditNeedsRestoreBaseLevelIndexTimeOut = 0;
    FNETEditNeedsRestoreBaseLevelIndex = true;
  }
  QString fileName;
  int64_t identity = 0;
  TUndo_Manager* u = FServices && !FServices->ProjectLoading() ? FServices->ActiveUndoManager(fileName, identity) : nullptr;
  if (FNETEditNeedsRestoreBaseLevelIndexTimeOut == 0 && FNETEditingIsON &&
      (FNETEditNeedsRestoreBaseLevelIndex || (u && u->NETEditIndexToProcess() < 0))) {
    FNETEditNeedsExecute = FNETEditNeedsRestoreBaseLevelIndex = false;
    FNETEditNeedsRestoreBaseLevelIndexTimeOut = Now + 1000;
    SendCommandString(lan::MessageNoParams(u"^RequestNETEditRestoreBaseLevelIndex"));
    return;
  }
  if (!u || FNETEditNeedsRestoreBaseLevelIndex || FNETEditNeedsRestoreBaseLevelIndexTimeOut != 0 ||
      Now < FNETEditWaitforNextExecuteTime)
    return;
  const int32_t i = u->NETEditIndexToProcess(), e = u->NETEditEndingIndexToProcess();
  if (i < 0 || e < 0) return;
  // The pair is already in place and nobody asked for a repeat. SetNETEdit_Current below is what
  // makes this true after a run.
  if (!FNETEditNeedsExecute && u->NETEdit_CurrentIndex() == i && u->NETEdit_CurrentEndingIndex() == e) return;
  FNETEditNeedsExecute = false;
  // Remembered because the member is cleared right away; at the end it is compared with the undo
  // manager's own flag to tell whether a file was fetched.
  const bool handed = FNETEditDownloadLastFile;
  u->SetNETEditDownloadLastFile(FNETEditDownloadLastFile);
  FNETEditDownloadLastFile = false;
  if (FNETEditNeedsResetToZeroIndex) {
    FNETEditNeedsResetToZeroIndex = false;
    Log(QStringLiteral("NET-Editing: Reset to initial index[0, 0]..."));
    // The reset must come before the wanted step, since the steps build on the initial state.
    u->NETEdit_Execute(0, 0, true);
    Log(QStringLiteral("NET-Editing: Reset to initial index[0, 0]...OK"));
  }
  // With i and e both 4 and the current pair at 2 and 2, NETEdit_Execute is called with (6, 5)
  // first and then with (4, 4) below.
  if (i == e && u->NETEdit_CurrentIndex() < i && u->NETEdit_CurrentEndingIndex() < e) u->NETEdit_Execute(i + 2, i + 1, false);
  u->NETEdit_Execute(i, e, false);
  u->SetNETEdit_Current(i, e);
  // The step file was fetched meanwhile: give the next one a moment.
  FNETEditWaitforNextExecuteTime = handed && !u->NETEditDownloadLastFile() ? Now + 100 : 0;
}

// Identification can be lost during a connection, so this is asked for each gated message, not
// once.
bool TLANClientEngine::MayObey(const QString& What) {
  if (FIdentified) return true;
  Log(QStringLiteral("Dropped order of an unidentified server: ") + What);
  return false;
}

void TLANClientEngine::Handle(int Index, const QString& Params) {
  const TReaderRow& row = ReaderRows()[size_t(Index)];
  // The gate is tested before the handler, so a refused order is logged and has no effect. The
  // handler receives the name from the table, which lets one function serve several rows.
  if (row.Gated && !MayObey(row.Command.Name)) return;
  if (row.Handler) row.Handler(*this, row.Command.Name, Params);
}

QString TLANClientEngine::FullscreenResolutionsAnswer() {
  int current = -1;
  // Has to run before the text is built, because it also fills in current. Two modes with the
  // second one active could give "1;A;B;"; without services the index stays -1 and the list is
  // empty.
  const QStringList modes = FServices ? FServices->FullscreenModes(current) : QStringList();
  QString text = QString::number(current) + u';';
  for (const QString& m : modes) text += m + u';';
  return lan::Message(u"^DeliverFullscreenResolutions=", text) +
         lan::Message(u"^DeliverFullscreenRefreshrate=", QString::number(FServices ? FServices->FullscreenRefreshRate() : 0));
}

void TLANClientEngine::HandleIdentificationRequest(const QString& Params) {
  lan::TLANIdentificationRequest request;
  if (!lan::ParseIdentificationRequest(Params, request)) return;
  if (request.ServerID == FClientID) {
    // This program's own server: a computer is never a client of itself.
    Log(QStringLiteral("Client disconnect: Connection to local/own server is not allowed!"));
    SetStatus(QStringLiteral("Client disconnect: Connection to local/own server is not allowed!"));
    // Set before the disconnect, whose signal would otherwise replace the reason in the status.
    // Disconnecting here also leaves the idle step nothing to close, so it does not write "Client
    // disabled" over it.
    FOwnServer = true;
    SetEnabled(false);
    Disconnect();
    return;
  }
  FServerID = request.ServerID;
  // A fresh nonce for each request. It is kept with the server's ID because HandleAuthentification
  // needs both to verify the reply.
  FClientNonce = lan::NewNonce();
  SendCommandString(lan::BuildIdentificationAnswer(
      lan::AnswerIdentificationRequest(request, FSharedSecret, FClientID, FClientNonce)));
}

void TLANClientEngine::HandleAuthentification(const QString& Params) {
  int version = 0;
  const bool ok = lan::VerifyAuthentification(Params, FSharedSecret, FServerID, FClientID, FClientNonce, &version);
  FIdentificationTime = Now();
  // Judged before the result of the verification, so a server of another version is reported as
  // such and not as a failed identification.
  if (version != kServerVersion) {
    FIdentified = false;
    const QString text = QStringLiteral("Version mismatch [Self: 5.80  Server: ") +
                         QString::number(double(version) / 100.0, 'f', 1) + QStringLiteral("] disconnecting...");
    SetStatus(text);
    Log(text);
    SendCommandString(lan::Message(u"^Information=", text));
    // The reason should still reach the server: it goes from the buffer to the socket, is flushed
    // to the network, and the connection is closed with disconnectFromHost, which lets pending
    // bytes go out, where abort would discard them.
    SendCommandString_Flush();
    FCommand.flush();
    FCommand.disconnectFromHost();
    FNextConnectTime = Now() + kReconnectDelayMS;
    return;
  }
  if (!ok) {
    FIdentified = false;
    SetStatus(QStringLiteral("Server identification failed"));
    Log(QStringLiteral("Server identification failed [") + FHost + u']');
    Disconnect();
    // Set after Disconnect so that the idle step waits before trying the same server again.
    FNextConnectTime = Now() + kConnectTimeOutMS;
    return;
  }
  // The exchange is repeated during a connection; only the first success is shown.
  if (!FIdentified) SetStatus(QStringLiteral("Connected and authentified..."));
  FIdentified = true;
}

void TLANClientEngine::HandleStatus(QString Params) {
  bool ok = false;
  const int status = lan::ExtractToNextSpacer_A(Params, true).trimmed().toInt(&ok);
  if (!ok || status < 0 || status > 4) return;
  FBatch.Status = status;
  SetStatus(QStringLiteral("Server status: ") + StatusName(status));
}

void TLANClientEngine::SendScreenReady() {
  // Without services there is nothing that could be busy, so the screen counts as ready. It is
  // reported on a change, or once when forced by a new connection, a freeze or a complete status.
  const bool ready = !FServices || !FServices->ScreenBusy();
  if (!FForceSendIsScreenReady && ready == FIsScreenReady) return;
  FForceSendIsScreenReady = false;
  FIsScreenReady = ready;
  SendCommandString(lan::Message(u"^SendScreenReady=", lan::BoolText(ready)));
}

void TLANClientEngine::ApplyPlayStateBatch() {
  // The batch is emptied before any service is called, so nothing in it can be applied twice.
  const TPlayStateBatch b = std::exchange(FBatch, TPlayStateBatch{});
  const int last = FLastIncomingStatus;
  if (b.Status) FLastIncomingStatus = *b.Status;
  if (!FServices || (!b.Position && !b.Rate && !b.Status)) return;
  constexpr int kFullSync = 0, kStateOnly = 2, kStateChangesOnly = 3;
  const bool changed = b.Status && *b.Status != last;
  if (FSyncMode != kFullSync && FSyncMode != kStateOnly && !(FSyncMode == kStateChangesOnly && changed)) return;
  // The transport logs its changes itself; a change makes the next complete status due now.
  if (FSyncMode == kFullSync && b.Position && *b.Position != FServices->TransportPosition()) {
    FServices->SetPlayPosition(*b.Position);
    // Zero makes the next idle step ask for a complete status at once, to correct the new
    // position. If a question is already open, its answer will do that.
    if (FCompleteStatusRequestTime < 0) FNextCompleteStatusRequest = 0;
  }
  if (FSyncMode == kFullSync && b.Rate) {
    FServices->SetPlaybackRate(*b.Rate);
    // The server's rate replaces a catch-up rate, so the planned return to normal speed is no
    // longer needed.
    ResynctoNormalSpeedTimeOut = 0;
  }
  if ((FSyncMode == kFullSync || FSyncMode == kStateOnly) && b.Status && *b.Status != FServices->TransportStatus()) {
    FServices->SetTransportStatus(*b.Status);
    if (FCompleteStatusRequestTime < 0) FNextCompleteStatusRequest = 0;
  }
}

void TLANClientEngine::HandleCompleteStatus(QString Params) {
  const int64_t requestTime = FCompleteStatusRequestTime;
  // Cleared whatever the answer holds, even if it turns out malformed, so the next question is not
  // held up.
  FCompleteStatusRequestTime = -1;
  FForceSendIsScreenReady = true;
  // Empty from a server on this computer; a late answer has no round trip to go by.
  if (requestTime < 0) return;
  if (Params.startsWith(QStringLiteral("CS")) && !ProcessCompleteStatus(Params, requestTime))
    Log(QStringLiteral("Dropped a malformed complete status"));
}

// Fields after "CS" are status, position, delay, rate, server time, and then optionally stretch,
// no-audio and sync mode, each closed by a semicolon. The first five are required, and nothing is
// applied until they are all there and the four numbers are valid.
bool TLANClientEngine::ProcessCompleteStatus(QString Text, int64_t RequestTime) {
  if (!Text.startsWith(QStringLiteral("CS"))) return false;
  Text.remove(0, 2);
  // Fields in order; reading stops at the first one missing.
  auto next = [&Text](QString& Field) {
    const qsizetype at = Text.indexOf(u';');
    // An empty field is treated like a missing one, and so is a last field without its semicolon.
    if (at <= 0) return false;
    Field = Text.left(at);
    Text.remove(0, at + 1);
    return true;
  };
  QString f;
  bool okStatus = false, okPosition = false, okDelay = false, okRate = false;
  if (!next(f)) return false;
  const int status = f.trimmed().toInt(&okStatus);
  if (!next(f)) return false;
  const qint64 position = f.trimmed().toLongLong(&okPosition);
  if (!next(f)) return false;
  const qint64 delay = f.trimmed().toLongLong(&okDelay);
  if (!next(f)) return false;
  const double rate = f.trimmed().toDouble(&okRate);
  if (!okStatus || !okPosition || !okDelay || !okRate || status < 0 || status > 4) return false;
  if (!next(f)) return false;
  const QString serverText = f.trimmed();
  const QDateTime serverTime = QDateTime::fromString(serverText, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
  const int64_t ping = Now() - RequestTime;
  if (serverTime.isValid()) AdjustComputerClock(serverTime, serverText, ping);
  else Log(QStringLiteral("Error changing server-time format: ") + lan::CutForLog(serverText));
  bool skip = false;
  int mode = 0;
  // Stretch output to the screen is read past: the screen's own setting stays.
  if (next(f) && next(f)) {
    const bool noAudio = lan::TextToBool(f, false);
    // A changed clock source moves the transport's base: no correction this round.
    if (FServices && noAudio != FServices->SyncToPCClockNoAudio()) {
      FServices->SetSyncToPCClockNoAudio(noAudio);
      skip = true;
    }
    if (next(f)) mode = ReadInt(f, 0);
  }
  // Kept for ApplyPlayStateBatch too, which follows this mode for the position, rate and status
  // messages until the next complete status.
  FSyncMode = mode;
  if (FServices) FServices->SetSyncMode(mode);
  if (!skip) {
    UpdatePlaybackStatus(status, position, delay, rate, RequestTime, mode);
    // The server's row shows how this client follows.
    if (!FSyncState.isEmpty()) SendCommandString(lan::Message(u"^SendClientStatusInfos=", FSyncState));
  }
  return true;
}

void TLANClientEngine::AdjustComputerClock(const QDateTime& ServerTime, const QString& ServerText, int64_t Ping) {
  const int64_t now = Now();
  // A round trip of 100 ms or more makes the server's time too vague to set a clock by. The next
  // allowed time is 10 s after a success and 60 s after a failure, which also keeps the log short.
  if (!FServices || now < FNextTimeToCheckServerTime || Ping < 0 || Ping > 99) return;
  const QDateTime local = FServices->LocalTime();
  // The difference may have either sign. Exactly 2000 ms is still tolerated; 3 s ahead or behind
  // is corrected.
  if (std::abs(local.msecsTo(ServerTime)) <= 2000) return;
  QString reason;
  const TLANClockResult result = FServices->SetComputerClock(ServerTime, reason);
  QString text = QStringLiteral("Adjusting local-time(") + DateTimeToStrProgram(local) + QStringLiteral(") to server-time(") +
                 ServerText + QStringLiteral(") (Ping: ") + QString::number(Ping) + QStringLiteral("ms): ");
  switch (result) {
    case TLANClockResult::Set:
      text += QStringLiteral("OK");
      FNextTimeToCheckServerTime = now + 10000;
      break;
    case TLANClockResult::SetFailed:
      text += QStringLiteral("SetLocalTime(") + ServerText + QStringLiteral(") FAILED");
      FNextTimeToCheckServerTime = now + 60000;
      break;
    case TLANClockResult::PrivilegeFailed:
      text += QStringLiteral("Adjusting privilege-level FAILED: ") + reason;
      FNextTimeToCheckServerTime = now + 60000;
      break;
  }
  FClockAdjustText = text;
  Log(text);
  SetDownloadStatus(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(": ") + text);
}

void TLANClientEngine::ApplyReceivedMultiheadConfiguration() {
  // The changed flag stays up while a project loads or another evaluation runs, so the
  // configuration is tried again when the server next sends it.
  if (!FServices || !FMultiheadConfigurationChanged || FServices->ProjectLoading() ||
      Get_ORV_LANConnectionManager()->EvaluateMultiheadConfigurationStringInProgress())
    return;
  SetStatus(QStringLiteral("Updating Multihead configuration..."));
  Log(FStatusText);
  if (FServices->ApplyMultiheadConfiguration(FMultiheadConfiguration)) {
    FMultiheadChangeTag = FServices->MultiheadChangeTag();  // this change is the server's own
    FActualMultiheadConfiguration = FMultiheadConfiguration;
    FMultiheadConfigurationChanged = false;
    SetStatus(QStringLiteral("Updating Multihead configuration OK"));
  } else {
    // The changed flag stays set as well, so a failed configuration is retried with the server's
    // next message.
    FActualMultiheadConfiguration.clear();
    SetStatus(QStringLiteral("Updating Multihead configuration FAILED"));
  }
  Log(FStatusText);
}

void TLANClientEngine::HandleSessionData(const QString& Params) {
  const QString started = Params.trimmed();
  if (started.isEmpty()) return;
  // The first value since the program started is only stored, and the same value after a reconnect
  // means the server kept running. Only a different value counts as a restart.
  const bool restarted = !FServerSessionData.isEmpty() && FServerSessionData != started;
  FServerSessionData = started;
  if (!restarted) return;
  // The server restarted: what it had open may differ now; the project sync fetches it again.
  Log(QStringLiteral("Server restarted [") + lan::CutForLog(started) + QStringLiteral("]: closing all projects"));
  // With the old name kept, HandleProjectName would take a current local copy for open already and
  // not open it again.
  FProjectFileName.clear();
  if (FServices) FServices->CloseAllProjects();
}

void TLANClientEngine::UpdatePlaybackStatus(int Status, int64_t Position, int64_t ClientDelay, double Rate,
                                               int64_t RequestTime, int SyncMode) {
  FClientDelay = ClientDelay;
  constexpr int kPlaying = 3;
  // The round trip of the status question in milliseconds, waiting on both sides included. Outside
  // 0 to 999 the position is too old to follow.
  const int64_t c = Now() - RequestTime;
  FServerPlaybackRate = Rate;
  const int last = UpdatePlaybackStatus_LastIncoming_Status;
  UpdatePlaybackStatus_LastIncoming_Status = Status;
  if (!FServices) return;
  // A project still loading or a file still arriving: the transport is not ready to follow.
  if (FServices->ProjectLoading() || FDownloadFile) {
    FSyncState.clear();
    return;
  }
  if (c > 999 || c < 0) {
    FSyncState = QStringLiteral("High Ping:") + QString::number(c) + QStringLiteral("ms");
    return;
  }
  if (SyncMode == 1) {
    FSyncState = QStringLiteral("No sync mode! Ping (") + QString::number(c) + QStringLiteral("ms)");
    return;
  }
  if (SyncMode == 3 && Status == last) {
    FSyncState = QStringLiteral("Unsynced mode (Ping: ") + QString::number(c) + QStringLiteral("ms)");
    return;
  }
  if (SyncMode == 2 || SyncMode == 3) {
    // Modes 2 and 3 hand over only the status; position and rate stay with this computer. In mode
    // 3 an unchanged status has already returned above.
    FServices->SetTransportStatus(Status);
    FSyncState = QStringLiteral("Syncmode: ") + (SyncMode == 2 ? QStringLiteral("State only")
                                                                : QStringLiteral("State changes only")) +
                 QStringLiteral(" (Ping: ") + QString::number(c) + QStringLiteral("ms)");
    return;
  }
  if (Status != kPlaying) {
    if (FServices->TransportStatus() != Status) FServices->SetTransportStatus(Status);
    // The position is taken as sent, with no allowance for the round trip; only the playing
    // branches below correct for it.
    FServices->SetPlayPosition(Position);
    FServices->SetPlaybackRate(Rate);
    ResynctoNormalSpeedTimeOut = 0;
    FSyncState = StatusName(Status);
    return;
  }
  if (FServices->TransportStatus() != kPlaying) {
    // Position and rate are set before the status, so playback starts at the corrected place and
    // does not jump after starting.
    FServices->SetPlayPosition(lan::LANClientSync_StartPosition(Position, c, FServices->TransportRate(), ClientDelay));
    FServices->SetPlaybackRate(Rate);
    FServices->SetTransportStatus(kPlaying);
    ResynctoNormalSpeedTimeOut = 0;
    FSyncState = QStringLiteral("Starting, Accuracy: 0ms +-") + QString::number(c);
    return;
  }
  // Positive when this client is ahead: transport 50600000, delay 0 and server 50000000 give 60.
  // The integer division turns any difference below 10000 into 0.
  const int64_t d = (FServices->TransportPosition() + ClientDelay - Position) / 10000;
  const lan::TLANSyncCorrection k = lan::LANClientSync_PlayingCorrection(d, c, Rate);
  FSyncState = k.State;
  if (k.Stop) {
    // Status 1 is "Stopped". If the server still plays at the next complete status, the transport
    // is found not playing and starts afresh at a corrected position.
    FServices->SetTransportStatus(1);
    ResynctoNormalSpeedTimeOut = 0;
    return;
  }
  if (!k.ChangeRate) return;
  FServices->SetPlaybackRate(k.Rate);
  // A catch-up rate lasts kCatchUpMS, then the idle step restores the server's rate. For any other
  // rate change 0 cancels a return still planned.
  ResynctoNormalSpeedTimeOut = k.CatchUp ? Now() + lan::kCatchUpMS : 0;
}

