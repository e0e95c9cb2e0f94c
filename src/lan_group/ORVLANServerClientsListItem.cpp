/*
 * Runs the server's side of the talk with one client. Received text goes through ProcessNewData to
 * the reader, which calls Handle with the index of a row in ReaderRows; the row's handler answers
 * at once, or sets a flag or a push name for later. Answers gather in FSendBuffer, and IdleStep,
 * to be called regularly, works off the flags, moves a file push on and flushes the buffer to the
 * command socket. Most of this waits for identification: the server sends a nonce, and the
 * client's answer must verify against the shared secret. The time fields mostly use 0 for "none"
 * or "at once", so clock values stored in some of them are raised to at least 1.
 */
#include "lan_group/ORVLANServerClientsListItem.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/SearchPath_Manager.h"
#include "lan_group/LANIdentification.h"
#include "lan_group/LANServingRule.h"
#include "lan_group/ORVLANServerClientsList.h"
#include "lan_group/ORV_LANConnectionManager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

const QString kLogTag = QStringLiteral("ORV-NET Server");

// Takes both kinds of slash, so a Windows path from a client compares with a local one. A name
// without a slash comes back whole, as lastIndexOf gives -1 and the cut starts at 0.
QString PlainName(const QString& Name) {
  QString n = Name;
  n.replace(u'\\', u'/');
  return n.mid(n.lastIndexOf(u'/') + 1);
}

}  // namespace

// Name, NameIncoming and Stream must all be empty before IdleStepIdentified asks the client for
// another file.
void TLANFilePush::Clear() {
  Stream.reset();
  NameIncoming.clear();
  Name.clear();
  Size = Position = 0;
  ClientReady = NeedsNewRequest = false;
  LastProgress = 0;
}

TORVLANServerClientsListItem::TORVLANServerClientsListItem(ILANServerFrame* Frame, TClock Now)
    : FFrame(Frame), FNow(std::move(Now)), FReader(CommandNames(), kLogTag), FServerID(lan::InstanceID()) {}

int64_t TORVLANServerClientsListItem::Now() const { return FNow ? FNow() : GetGlobalMSecClock(); }

// Only queues the text; it leaves with the next SendCommandString_Flush, in the order of the
// calls.
void TORVLANServerClientsListItem::SendCommandString(const QString& Text) {
  QByteArray wire = lan::TextToWire(Text);
  std::scoped_lock lock(FSendLock);
  if (FSendBuffer.isEmpty())
    FSendBuffer = std::move(wire);
  else
    FSendBuffer.append(wire);
}

void TORVLANServerClientsListItem::SendStringFileInPlace(const QString& FileName, const QByteArray& Bytes) {
  // The count in the header is that of the file's bytes without the pad byte: for 5 bytes it says
  // 5, while 6 bytes stand before END.
  QByteArray wire = lan::TextToWire(QStringLiteral("^SendStringFileInPlace=") + QString::number(Bytes.size()) +
                                    u';' + FileName + u';');
  wire.append(Bytes);
  if (Bytes.size() % 2) wire.append(char(59));  // back to whole code units before END
  wire.append(lan::TextToWire(lan::EndTag()));
  // The message is appended as one piece, so no other command can land between its header and its
  // bytes.
  std::scoped_lock lock(FSendLock);
  FSendBuffer.append(wire);
}

void TORVLANServerClientsListItem::SendCommandString_Flush(QIODevice* Device) {
  if (!Device || !Device->isOpen()) return;
  std::scoped_lock lock(FSendLock);
  if (FSendBuffer.isEmpty()) return;
  // The device may take less than offered: of 100 bytes with 60 taken, the last 40 stay for the
  // next flush. On an error (-1) the buffer is kept whole.
  const qint64 taken = Device->write(FSendBuffer);
  if (taken >= FSendBuffer.size())
    FSendBuffer.clear();
  else if (taken > 0)
    FSendBuffer.remove(0, qsizetype(taken));
}

QByteArray TORVLANServerClientsListItem::PendingBytes() const {
  std::scoped_lock lock(FSendLock);
  return FSendBuffer;
}

// The flag alone is not enough: it can still be set when the socket has already left the connected
// state.
bool TORVLANServerClientsListItem::Identified() const {
  return FIdentifiedAsORVLANClient && FAssignedTCPClient &&
         FAssignedTCPClient->state() == QAbstractSocket::ConnectedState;
}

// Starts a connection from nothing, also when Socket is null; then no request goes out. The
// decoder and reader are emptied because half a message from the old connection would garble the
// first one of the new.
void TORVLANServerClientsListItem::AssignTCPClient(QTcpSocket* Socket) {
  FAssignedTCPClient = Socket;
  FIdentifiedAsORVLANClient = false;
  FIdentificationRequestTime = 0;
  FNextIdentificationRequestTime = 0;
  FNeedsClientComputerName = true;
  // At least 1, because 0 stands for "no ping planned".
  FNextPingAtTime = std::max<int64_t>(Now(), 1);  // ping at once
  FPingBaseTime = 0;
  FDecoder.Reset();
  FReader.Clear();
  // What was queued belongs to the connection that went: a request with its nonce reaching the
  // next one would be answered first and fail that connection's identification.
  {
    std::scoped_lock lock(FSendLock);
    FSendBuffer.clear();
  }
  // Has to come after the buffer is cleared, or the request would be wiped with it.
  if (Socket) SendIdentificationRequest();
}

// Moves a live connection with its whole protocol state from Other into this record without
// identifying anew. Settings such as name, media sync and heads stay with their records. Other is
// left without connections.
void TORVLANServerClientsListItem::TakeOverClientFrom(TORVLANServerClientsListItem& Other) {
  // With itself, the exchanges would empty the record's own fields and the lock below would take
  // one mutex twice.
  if (&Other == this) return;
  FReceivedClientComputerName = std::exchange(Other.FReceivedClientComputerName, {});
  FReceivedClientComputerHOSTName = std::exchange(Other.FReceivedClientComputerHOSTName, {});
  FReceivedClientComputerHOSTIP = std::exchange(Other.FReceivedClientComputerHOSTIP, {});
  FAssignedTCPClient = std::exchange(Other.FAssignedTCPClient, nullptr);
  FAssignedStreamingTCPClient = std::exchange(Other.FAssignedStreamingTCPClient, nullptr);
  FHost = std::exchange(Other.FHost, {});
  ForceRequestClientFullscreenResolutionsNextTime = 0;
  FNextPingAtTime = Other.FNextPingAtTime;
  FIdentifiedAsORVLANClient = std::exchange(Other.FIdentifiedAsORVLANClient, false);
  FIdentifiedOnce = Other.FIdentifiedOnce;
  // Nonce, server ID and secret go together: an answer already on its way is checked against all
  // three.
  FServerNonce = Other.FServerNonce;
  FServerID = Other.FServerID;
  FSharedSecret = Other.FSharedSecret;
  FIdentificationRequestTime = std::exchange(Other.FIdentificationRequestTime, 0);
  FNextIdentificationRequestTime = Other.FNextIdentificationRequestTime;
  FTimeLastCommandReceivedOK = Other.FTimeLastCommandReceivedOK;
  // Decoder and reader may hold the first part of a message whose rest arrives at this record.
  FDecoder = Other.FDecoder;
  Other.FDecoder.Reset();
  std::swap(FReader, Other.FReader);  // both read the same names
  Other.FReader.Clear();
  {
    // Takes both mutexes without a deadlock, even if another thread locks the same two in the
    // other order.
    std::scoped_lock lock(FSendLock, Other.FSendLock);
    FSendBuffer += std::exchange(Other.FSendBuffer, {});
  }
  FNextSendMultiheadConfigurationTime = 0;
  FNeedsClientComputerName = true;
  // The tag still points at Other; left so, the list would go on finding the old record for this
  // socket.
  if (FAssignedTCPClient) TORVLANServerClientsList::SetRecordOfConnection(FAssignedTCPClient, this);
}

// Only forgets the sockets and closes nothing. Callers let the frame drop the connections first,
// while the record still has the pointers.
void TORVLANServerClientsListItem::ClearConnections() {
  FAssignedTCPClient = nullptr;
  FAssignedStreamingTCPClient = nullptr;
  FIdentifiedAsORVLANClient = false;
  FIdentificationRequestTime = 0;
}

// Each request has a fresh nonce that replaces the last one, so an answer to an earlier request no
// longer verifies. The request time, never 0 here, marks an answer as outstanding and starts the
// time-out in IdleStep.
void TORVLANServerClientsListItem::SendIdentificationRequest() {
  FServerNonce = lan::NewNonce();
  const int64_t now = Now();
  FIdentificationRequestTime = std::max<int64_t>(now, 1);
  FNextIdentificationRequestTime = now + kIdentificationIntervalMS;
  SendCommandString(lan::BuildIdentificationRequest(FServerID, FServerNonce));
}

// Keeps the rate within 0.8 to 1.2, so 1.5 becomes 1.2. That also keeps 0 out of
// FForcePCClockSpeedrate, where 0 means that nothing is to be sent. An unchanged value sends
// nothing.
void TORVLANServerClientsListItem::SetPCClockSpeed(double Value) {
  const double v = std::clamp(Value, 0.8, 1.2);
  if (v == FPCClockSpeed) return;
  FPCClockSpeed = v;
  FForcePCClockSpeedrate = v;
}

void TORVLANServerClientsListItem::SetBlackScreenMode(bool Value) {
  if (Value == FBlackScreenMode) return;
  FBlackScreenMode = Value;
  FForceBlackScreenMode = true;
}

// Heads that remain keep their numbers, added ones get 0, and the count is held within 0 to
// kMaxHeads.
void TORVLANServerClientsListItem::SetHeadsCount(int Value) {
  FHeads.resize(size_t(std::clamp(Value, 0, kMaxHeads)), 0);
}

int TORVLANServerClientsListItem::GetHeadsNr(int Index) const {
  return Index >= 0 && Index < int(FHeads.size()) ? FHeads[size_t(Index)] : -1;
}

void TORVLANServerClientsListItem::SetHeadsNr(int Index, int Value) {
  if (Index >= 0 && Index < int(FHeads.size())) FHeads[size_t(Index)] = Value;
}

// Heads 0 and 2 give "0, 2" in short form and "2-head (0, 2)" in the long one.
QString TORVLANServerClientsListItem::GetHeadsModeDescr(bool Shortform) const {
  if (FHeads.empty()) return Shortform ? QStringLiteral("def.") : QStringLiteral("Default-view (Project)");
  QStringList nrs;
  for (int h : FHeads) nrs << QString::number(h);
  const QString list = nrs.join(QStringLiteral(", "));
  return Shortform ? list : QString::number(FHeads.size()) + QStringLiteral("-head (") + list + u')';
}

void TORVLANServerClientsListItem::ProcessNewData(const QString& Data) {
  if (!FEnabled || Data.isEmpty()) return;
  FProjectNameMark = false;
  // One call can hold several messages. Their handlers only set FProjectNameMark, so the project
  // name is sent once after the last of them, however often it was asked for.
  FReader.Append(Data, [this](int i, const QString& p) { Handle(i, p); });
  if (FProjectNameMark && FFrame) {
    FProjectNameMark = false;
    SendCommandString(FFrame->ProjectNameAnswer());
  }
}

// The row order matters: Handle gets an index into this table, counted by the names CommandNames
// takes from it. A row is gated unless it says false at its end, and then waits for
// identification. Names ending in x are messages without parameters.
const std::vector<TORVLANServerClientsListItem::TReaderRow>& TORVLANServerClientsListItem::ReaderRows() {
  using R = TORVLANServerClientsListItem;
  const QString x = QString(lan::kNoParamMark);
  // Before identification only the ping echo, the names and the identification itself count.
  static const std::vector<TReaderRow> rows = {
      {{"^RequestPing=", true},
       [](R& r, const QString&, const QString& p) { r.SendCommandString(lan::Message(u"^SendPing=", p)); }, false},
      {{"^SendPing=", true}, [](R& r, const QString&, const QString& p) { r.HandlePing(p); }},
      {{"^Request_Server_SessionData" + x, false},
       [](R& r, const QString&, const QString&) {
         r.SendCommandString(
             lan::Message(u"^Deliver_Server_SessionData=", Get_ORV_LANConnectionManager()->ServerSessionDataText()));
       }},
      {{"^SendClientName=", true},
       [](R& r, const QString&, const QString& p) {
         QString f = p;
         r.FReceivedClientComputerName = lan::ExtractToNextSpacer_A(f, true);
         r.FReceivedClientComputerHOSTName = lan::ExtractToNextSpacer_A(f, true);
         r.FReceivedClientComputerHOSTIP = lan::ExtractToNextSpacer_A(f, true);
         r.FNeedsCheckReceivedClientComputerName = true;
       },
       false},
      {{lan::kSendIdentification, true}, [](R& r, const QString&, const QString& p) { r.HandleIdentification(p); },
       false},
      {{"^Information=", true}, nullptr},  // read and consumed
      {{"^SendClientStatusInfos=", true},
       [](R& r, const QString&, const QString& p) {
         if (r.FFrame) r.FFrame->SetClientStatusInfo(r, lan::CutForLog(p));
       }},
      {{"^RequestProjectName" + x, false}, [](R& r, const QString&, const QString&) { r.FProjectNameMark = true; }},
      {{"^DeliverClientPCClockSpeedrate=", true},
       [](R& r, const QString&, const QString& p) {
         bool ok = false;
         const double v = p.toDouble(&ok);
         // Stored directly and not through SetPCClockSpeed, which would send the client's own
         // report back to it as an order.
         if (ok) r.FPCClockSpeed = v;
       }},
      {{"^DeliverFullscreenResolutions=", true},
       [](R& r, const QString&, const QString& p) {
         int index = -1;
         QStringList modes;
         // A garbled list leaves the modes empty, as the row then shows.
         if (!TORV_LANConnectionManager::EvaluateFullscreenResolutionText(p, index, modes)) index = -1;
         r.FFullscreenModes = modes;
         r.FFullscreenModeIndex = index;
         if (r.FFrame) r.FFrame->FullscreenModesReceived(r);
       }},
      {{"^DeliverFullscreenRefreshrate=", true}, nullptr},  // read and consumed
      {{"^RequestCompleteStatus" + x, false},
       [](R& r, const QString&, const QString&) {
         if (!r.FEnabled || !r.Identified() || r.FAssignedTCPClient->peerAddress().isNull() || !r.FFrame) return;
         // A client on the server's own host gets an empty status, and no project name along with
         // it.
         if (r.FHost.compare(r.FFrame->ServerHost(), Qt::CaseInsensitive) == 0) {
           r.SendCommandString(lan::Message(u"^DeliverCompleteStatus:", u""));
           return;
         }
         r.SendCommandString(r.FFrame->CompleteStatusAnswer(r));
         const int64_t now = r.Now();
         // Sends the project name along at most every 5 seconds: with a status request each second
         // from 0 on, it goes at 0 and again at 5000.
         if (now >= r.FNextTimeForUpdateProject) {
           r.FNextTimeForUpdateProject = now + 5000;
           r.FProjectNameMark = true;
         }
       }},
      {{"^RequestNETEditRestoreBaseLevelIndex" + x, false},
       [](R& r, const QString&, const QString&) {
         r.SendCommandString(lan::Message(u"^SendNETEditBaseLevelIndex=", r.FFrame && r.FSameProjectAsServer &&
                                                                                  r.FDUDEvoEditing
                                                                              ? r.FFrame->NETEditBaseLevel()
                                                                              : QString()));
       }},
      {{"^RequestFile=", true}, [](R& r, const QString&, const QString& p) { r.HandleRequestFile(p); }},
      {{"^RequestFileInfos=", true}, [](R& r, const QString&, const QString& p) { r.HandleRequestFileInfos(p); }},
      {{"^RequestFileFrom=", true}, [](R& r, const QString&, const QString& p) { r.HandleRequestFileFrom(p); }},
      {{"^ReceivedStringFileInPlaceOK" + x, false}, nullptr},  // read and consumed
      {{"^SendFileSTART" + x, false}, [](R& r, const QString&, const QString&) { r.FPush.ClientReady = true; }},
      {{"^SendFileBREAK" + x, false},
       [](R& r, const QString&, const QString&) {
         r.FPush.Clear();
         r.SendCommandString(lan::MessageNoParams(u"^SendFileBREAKProcessed"));
       }},
      {{"^SendScreenReady=", true},
       [](R& r, const QString&, const QString& p) {
         // Takes -1 or true as ready and 0 or false as not ready. Anything else leaves both the
         // last state and its time-out as they were.
         const QString v = p.trimmed();
         if (v != u"-1" && v != u"0" && v.compare(u"true", Qt::CaseInsensitive) != 0 &&
             v.compare(u"false", Qt::CaseInsensitive) != 0)
           return;
         r.FIsScreenReady = v == u"-1" || v.compare(u"true", Qt::CaseInsensitive) == 0;
         r.FIsScreenReadyClientMessageTimeOut = r.Now() + 5000;
       }},
      {{"^Request_LiveClockStreamTimes=", true},
       [](R& r, const QString&, const QString& p) {
         // Straight to the socket, ahead of the send buffer, so the times are fresh.
         if (r.FFrame && r.FFrame->LiveClocks() && r.FAssignedTCPClient)
           r.FAssignedTCPClient->write(
               lan::TextToWire(TORV_LANConnectionManager::LiveClockStreams_SyncString(p, *r.FFrame->LiveClocks())));
       }},
      {{"^RequestInteractivityServerConnectionData" + x, false},
       [](R& r, const QString&, const QString&) {
         r.SendCommandString(lan::Message(u"^DeliverInteractivityServerConnectionData=", u";"));
       }},
      {{"^ClientTriggered_Begin=", true},
       [](R& r, const QString&, const QString& p) { r.ClientTriggered(true, p); }},
      {{"^Request_SurfaceFont_TextData=", true},
       [](R& r, const QString&, const QString& p) {
         bool ok = false;
         // Addresses run from 0 to 299. For another one, for text that is no number or for an
         // empty font text, no answer is sent.
         const int address = p.trimmed().toInt(&ok);
         const QString text =
             ok && address >= 0 && address <= 299 && r.FFrame ? r.FFrame->SurfaceFontTextData(address) : QString();
         if (!text.isEmpty())
           r.SendCommandString(lan::Message(u"^Deliver_SurfaceFont_TextData=", QString::number(address) + u';' + text));
       }},
      {{"^ClientTriggered_End=", true}, [](R& r, const QString&, const QString& p) { r.ClientTriggered(false, p); }},
      {{"^SendLiveStreamBaseTime=", true}, &R::LiveStreamMessage},
      {{"^SendLiveStreamTriggerStart=", true}, &R::LiveStreamMessage},
      {{"^SendLiveStreamTriggerPause=", true}, &R::LiveStreamMessage},
      {{"^SendLiveStreamTriggerStop=", true}, &R::LiveStreamMessage},
      {{"^RequestDevicesEnabledStatus" + x, false},
       [](R& r, const QString&, const QString&) { r.FSendDevicesStatus = true; }},
  };
  return rows;
}

// The fields are "id;index"; unless both read as whole numbers the trigger is dropped.
void TORVLANServerClientsListItem::ClientTriggered(bool Begin, QString Fields) {
  bool idOk = false, indexOk = false;
  const int id = lan::ExtractToNextSpacer_A(Fields, true).trimmed().toInt(&idOk);
  const int index = lan::ExtractToNextSpacer_A(Fields, true).trimmed().toInt(&indexOk);
  if (idOk && indexOk && FFrame) FFrame->ClientTriggered(Begin, id, index);
}

void TORVLANServerClientsListItem::LiveStreamMessage(TORVLANServerClientsListItem& Self, const QString& Name,
                                                     const QString& Params) {
  // A stream's data belongs to the connection that broadcast it first (this record, not a
  // name the client gives itself); what the live players accept goes on to every client.
  const QString text = Name + Params;
  IGMM_VideoObjectsManager* v = GMMVideoObjectsManager();
  // The record's own address makes the name: no two living records share it, and it stays the same
  // when the client reconnects to this record.
  const QString connection = QStringLiteral("connection-%1").arg(quintptr(&Self), 0, 16);
  if (v && v->LiveStream_ProcessMessage(text, false, connection))
    if (IGMM_LANGroup* g = GMMLANGroup()) g->Send_CommandStrToClients(text + lan::EndTag());
}

const std::vector<lan::TLANCommandName>& TORVLANServerClientsListItem::CommandNames() {
  static const std::vector<lan::TLANCommandName> names = lan::ReaderNames(ReaderRows());
  return names;
}

void TORVLANServerClientsListItem::Handle(int Index, const QString& Params) {
  // Noted before the gate, so a dropped message counts as a sign of life too.
  FTimeLastCommandReceivedOK = Now();
  const TReaderRow& row = ReaderRows()[size_t(Index)];
  if (row.Gated && !FIdentifiedAsORVLANClient) {
    LogEntry(QStringLiteral("Dropped message of an unidentified client [") + FHost + QStringLiteral("]: ") +
                 lan::CutForLog(row.Command.Name),
             true, false, kLogTag);
    return;
  }
  if (row.Handler) row.Handler(*this, row.Command.Name, Params);
}

// First of two checks, by the kind of file only; where the file lies is checked by MayServeFile.
// Warp and mask files pass for any client, and media sync lets every kind pass. Otherwise a
// project file needs the same project or editing, and an undo file needs editing.
bool TORVLANServerClientsListItem::KindAllowed(const QString& FileName) const {
  if (FMediaSync || IsWarpFile(FileName) || IsSoftedgeMaskFile(FileName)) return true;
  const bool project = IsProjectFile(FileName, false);
  if (project && FSameProjectAsServer) return true;
  return FDUDEvoEditing && (project || IsUndoFileExtension(FileName));
}

// An undo name is resolved by the serving rule alone and is empty when it does not belong to the
// project. Other names go through the media search, which puts its find in place of the name.
QString TORVLANServerClientsListItem::LocalFileOfRequest(const QString& Name) const {
  if (IsUndoFileExtension(Name)) {
    ILANServedFiles* src = LANServedFiles();
    return src ? lan::ServedUndoFileName(*src, Name) : QString();
  }
  QString found = Name;
  if (SearchPathManager) SearchPathManager->SearchFile(found, true, true, false, false);
  return found;
}

// Only notes the file in NameIncoming; PushStep sends it from the idle step. A disabled record or
// a kind that is not allowed leaves local empty, which counts as a refusal.
void TORVLANServerClientsListItem::HandleRequestFile(const QString& Params) {
  const QString local = FEnabled && KindAllowed(Params) ? LocalFileOfRequest(Params) : QString();
  if (!FPush.NameIncoming.isEmpty() && !local.isEmpty() &&
      PlainName(local).compare(PlainName(FPush.NameIncoming), Qt::CaseInsensitive) == 0)
    return;  // that file waits already
  // A missing file is taken: the push tells the client it is missing.
  const bool refused = local.isEmpty() || (QFileInfo::exists(local) && !lan::MayServeFile(LANServedFiles(), local));
  if (refused) {
    if (!local.isEmpty())
      LogEntry(QStringLiteral("Refused LAN file request [") + lan::CutForLog(Params) + u']', true, false, kLogTag);
    // A refusal ends a running push as well, and the break tells the client not to wait.
    FPush.Clear();
    SendCommandString(lan::MessageNoParams(u"^SendFileBREAK"));
    return;
  }
  // An accepted request for another file replaces the push that is under way.
  FPush.Clear();
  FPush.NameIncoming = local;
}

void TORVLANServerClientsListItem::HandleRequestFileInfos(const QString& Params) {
  bool available = false;
  QString local = Params;
  if (IsUndoFileExtension(Params)) {
    ILANServedFiles* src = LANServedFiles();
    available = FEnabled && FSameProjectAsServer && FDUDEvoEditing && src && !src->ProjectFileName().isEmpty();
    local = LocalFileOfRequest(Params);
  } else {
    available = (FEnabled && FMediaSync) || IsWarpFile(Params) || IsSoftedgeMaskFile(Params) ||
                (IsProjectFile(Params, false) && (FSameProjectAsServer || FDUDEvoEditing));
    // Without permission nothing is searched, and the break below only repeats the name the client
    // sent.
    if (available) local = LocalFileOfRequest(Params);
  }
  const QFileInfo info(local);
  if (available && !local.isEmpty() && info.isFile() && lan::MayServeFile(LANServedFiles(), local)) {
    // The answer is "size;time;path", with the time in Windows file time and the path as found on
    // the server.
    SendCommandString(lan::Message(u"^DeliverFileInfos=", QString::number(info.size()) + u';' +
                                                              QString::number(lan::WindowsFileTime(info.lastModified())) + u';' +
                                                              local));
    return;
  }
  SendCommandString(lan::Message(u"^DeliverFileInfosBREAK:", local.isEmpty() ? Params : local));
}

// Params is "offset;name": "4096;clip.avi" resumes clip.avi at byte 4096. Cutting off the offset
// leaves the name in Params.
void TORVLANServerClientsListItem::HandleRequestFileFrom(QString Params) {
  if (!FEnabled || !Params.contains(u';')) return;
  bool ok = false;
  const QString offsetText = lan::ExtractToNextSpacer_A(Params, false);
  const qint64 offset = offsetText.trimmed().toLongLong(&ok);
  if (!ok || offset < 0) return;
  const QString name = Params;
  // 0 stops the stall check in PushStep until the push makes progress again.
  FPush.LastProgress = 0;
  FPush.NeedsNewRequest = false;
  // The open stream is kept only for the same plain name and an offset before its end: with 1000
  // bytes, 999 keeps it and 1000 drops it. The test needs the old FPush.Name, so it comes before
  // the new name is set.
  if (FPush.Stream && (PlainName(FPush.Name).compare(PlainName(name), Qt::CaseInsensitive) != 0 ||
                       FPush.Stream->size() <= offset))
    FPush.Stream.reset();
  // The push checks the name again before it opens anything.
  FPush.Name = FPush.NameIncoming = name;
  FPush.Position = offset;
  if (FPush.Stream) FPush.Stream->seek(offset);
  SendCommandString(lan::Message(u"^SendFileFrom=", QString::number(offset) + u';' + name));
}

// A client that falls silent must not hold the others up: "not ready" reported at 1000 holds until
// 6000, then the client counts as ready.
bool TORVLANServerClientsListItem::ScreenReady() const {
  return FIsScreenReady || Now() >= FIsScreenReadyClientMessageTimeOut;
}

// Names that differ only in case count as the same file. The queue is worked off one by one in
// IdleStepIdentified.
bool TORVLANServerClientsListItem::AddFileToUpload(const QString& FileName) {
  if (FileName.isEmpty() || FFilesToUpload.contains(FileName, Qt::CaseInsensitive)) return false;
  FFilesToUpload << FileName;
  return true;
}

bool TORVLANServerClientsListItem::UploadStringFileOnPrimarySocket(const QString& FileName) {
  QFile file(FileName);
  // The size is tested before the file is read, so an oversized one is never loaded into memory.
  if (!file.open(QIODevice::ReadOnly) || file.size() > lan::kMaxInPlaceFileBytes) {
    LogEntry(QStringLiteral("Client[") + FName + QStringLiteral("]: Q-sended file FAILED: ") + FileName, true, false,
             kLogTag);
    return false;
  }
  const QByteArray bytes = file.readAll();
  SendStringFileInPlace(FileName, bytes);
  // Sent at once, not at the next idle step. Without an open socket the bytes stay in the buffer.
  SendCommandString_Flush(FAssignedTCPClient);
  LogEntry(QStringLiteral("Client[") + FName + QStringLiteral("]: Q-sended file OK (") + QString::number(bytes.size()) +
               QStringLiteral(" bytes): ") + FileName,
           true, false, kLogTag);
  return true;
}

// Called on each idle step of an identified client. The name stays in NameIncoming until
// Send_FileToClient returns true, so the same file is taken up again step by step.
void TORVLANServerClientsListItem::PushStep(int64_t now) {
  if (FPush.NameIncoming.isEmpty() || !FFrame || !FFrame->PushPossible()) return;
  if (FFrame->Send_FileToClient(*this, FPush.NameIncoming)) {
    FPush.NameIncoming.clear();
  } else if (FAssignedStreamingTCPClient && FPush.LastProgress > 0 && now - FPush.LastProgress >= kPushStallMS) {
    LogEntry(QStringLiteral("Client[") + FName + QStringLiteral("]: Upload stalled, abandoned: ") + FPush.Name, true,
             false, kLogTag);
    FPush.Clear();
  }
}

// Accepts an answer only if it can be read, a request is outstanding and the proof verifies. An
// answer nobody asked for, a second one included, therefore drops the client just as a wrong proof
// does.
void TORVLANServerClientsListItem::HandleIdentification(const QString& Params) {
  lan::TLANIdentificationAnswer answer;
  const bool parsed = lan::ParseIdentificationAnswer(Params, answer);
  const bool outstanding = FIdentificationRequestTime > 0;
  if (!parsed || !outstanding ||
      !lan::VerifyIdentificationAnswer(answer, FSharedSecret, FServerID, FServerNonce)) {
    const QString line = QStringLiteral("Client identification failed [") + FHost + u']';
    LogEntry(line, true, false, kLogTag);
    if (FFrame) {
      FFrame->SetStatusText(line);
      FFrame->DropConnections(*this);
    }
    ClearConnections();
    return;
  }
  // Taken before the request time goes back to 0, which lets IdleStepIdentified run again.
  const int64_t roundTrip = Now() - FIdentificationRequestTime;
  FIdentificationRequestTime = 0;
  FServerNonce.clear();  // one answer per request
  FIdentifiedAsORVLANClient = true;
  // A slower answer still identifies the client here, but the server's own proof is not sent.
  if (roundTrip < kIdentificationMaxRoundTripMS)
    SendCommandString(lan::BuildAuthentification(lan::IdentificationProof(
        FSharedSecret, lan::TLANProofRole::Server, answer.ClientNonce, FServerID, answer.ClientID)));
  // After the proof: the client takes nothing that changes its screen before it.
  if (!FIdentifiedOnce) {
    FIdentifiedOnce = true;
    FLastSendedPlaybackrate = 12345.0f;
    if (FFrame) FFrame->SendGlobalColorManagementStatus(*this);
  }
}

// With a base of 0 the next good ping starts a new measurement. A credit of 1 makes the very next
// bad ping show the waiting hint.
void TORVLANServerClientsListItem::PCClockSpeedrateMeasurement_Speedrate_Reset() {
  FMeasureBaseServer = 0;
  FGoodPingCredit = 1;
}

void TORVLANServerClientsListItem::HandlePing(QString Params) {
  // Above 0 only while an answer is awaited, so unasked or repeated answers change nothing. Text
  // that is no number leaves it set, and the ping is repeated after more than 5 seconds.
  if (FPingBaseTime <= 0) return;
  bool ok = false;
  const int64_t clientClock = lan::ExtractToNextSpacer_A(Params, true).trimmed().toLongLong(&ok);
  if (!ok) return;
  const int64_t now = Now();
  FPingTimeMS = std::max<int64_t>(0, now - FPingBaseTime);
  FPingBaseTime = 0;
  FNextPingAtTime = now + 100;
  static const QString kPanel = QStringLiteral("Client") + QChar(0xFFFD) + QStringLiteral("s PC-clock speedrate difference");
  static const QString kButton = QStringLiteral("Autocalc PC-clock speedrate based on current measurement");
  if (FPingTimeMS > 1) {
    // Only round trips of at most 1 ms measure; a run of bad ones says so once the credit is gone.
    if (FGoodPingCredit > 1) {
      --FGoodPingCredit;
    } else if (FGoodPingCredit == 1) {
      FGoodPingCredit = 0;
      FMeasurementHint = kPanel + QStringLiteral("\nWaiting for good ping...");
      FAutocalcHint = kButton + QStringLiteral("\nWaiting for good ping...");
    }
  } else {
    FGoodPingCredit = 100;
    if (FMeasureBaseServer < 1) {
      FMeasuredSpeedrate = 1.0;
      // Both bases lie 1 ms back, so the first measurement compares 1 with 1 and does not divide
      // by zero.
      FMeasureBaseClient = clientClock - 1;
      FMeasureBaseServer = now - 1;
    }
    const int64_t client = clientClock - FMeasureBaseClient;
    const int64_t server = now - FMeasureBaseServer;
    if (client > 0 && server > 0) {
      // Weighs the old value 99 to 1 against the rate since the base. From 1.0, with 10100 ms on
      // the client and 10000 ms here (1.01), it moves to 1.0001.
      FMeasuredSpeedrate = (FMeasuredSpeedrate * 99.0 + double(client) / double(server)) / 100.0;
      const QString since = QStringLiteral("Measuring since ") + MSecToTimeText_HMS(server) +
                            QStringLiteral("ms\n(Client difference: ") + MSecToTimeText_HMS(server - client) +
                            QStringLiteral("ms)");
      FMeasurementHint = kPanel + QStringLiteral("\nDouble-click to restart measurement...\n") + since;
      FAutocalcHint = kButton + QStringLiteral("\n (wait until value is stable enough)\n") +
                      lan::FixedRateText(FMeasuredSpeedrate) + u'\n' + since;
    }
  }
  if (FFrame) FFrame->PingMeasured(*this);
}

// The order counts: time-out first, then the file push, then new messages, and the flush last so
// that what this step queued leaves in the same step.
void TORVLANServerClientsListItem::IdleStep() {
  const int64_t now = Now();
  const bool timedOut = FIdentificationRequestTime > 0 && now - FIdentificationRequestTime >= kIdentificationTimeOutMS;
  // A disabled record is treated like one whose identification timed out: it loses its
  // connections.
  if (!FEnabled || timedOut) {
    if (FAssignedTCPClient || FAssignedStreamingTCPClient) {
      const QString line = QStringLiteral("Client [") + FName + u'@' + FHost + QStringLiteral("] timed out -> Disconnected");
      if (FIdentifiedAsORVLANClient) LogEntry(line, true, false, kLogTag);
      if (FFrame) {
        FFrame->SetStatusText(line);
        FFrame->DropConnections(*this);
      }
    }
    ClearConnections();
    return;
  }
  if (FIdentifiedAsORVLANClient) PushStep(now);
  if (FAssignedTCPClient && FAssignedTCPClient->state() == QAbstractSocket::ConnectedState) {
    // The name is asked for even before identification, as its answer is not gated.
    if (FNeedsClientComputerName) {
      FNeedsClientComputerName = false;
      SendCommandString(lan::MessageNoParams(u"^RequestClientName"));  // alone this step
    } else if (FIdentifiedAsORVLANClient && FIdentificationRequestTime == 0 && FEnabled) {
      IdleStepIdentified(now);
    }
  }
  SendCommandString_Flush(FAssignedTCPClient);
}

void TORVLANServerClientsListItem::IdleStepIdentified(int64_t now) {
  // A ping is either planned (FNextPingAtTime above 0) or awaiting its answer (FPingBaseTime above
  // 0). HandlePing plans the next one 100 ms after an answer.
  if (FNextPingAtTime > 0 && now >= FNextPingAtTime) {
    FNextPingAtTime = 0;
    FPingBaseTime = std::max<int64_t>(now, 1);
    SendCommandString(lan::Message(u"^RequestPing=", QString::number(now)));
  } else if (FPingBaseTime > 0 && now - FPingBaseTime > 5000) {
    FNextPingAtTime = now;  // repeated next step
  }
  if (ForceStreamingTCPClientReconnectOnClientSide) {
    ForceStreamingTCPClientReconnectOnClientSide = false;
    SendCommandString(lan::MessageNoParams(u"^ResetStreamingClient"));
    // The reset goes out without the other orders; they keep their flags and follow in the next
    // step.
    return;
  }
  if (now >= ForceRequestClientFullscreenResolutionsNextTime) {
    SendCommandString(lan::MessageNoParams(u"^RequestFullscreenResolutions") +
                      lan::MessageNoParams(u"^RequestClientPCClockSpeedrate"));
    ForceRequestClientFullscreenResolutionsNextTime = now + 10000;
  }
  // -1 means that no change is wanted, as 0 is a valid index.
  if (FForceFullscreenResolutionIndex >= 0) {
    SendCommandString(lan::Message(u"^SetFullscreenResolutionIndex=", QString::number(FForceFullscreenResolutionIndex)));
    FForceFullscreenResolutionIndex = -1;
  }
  if (!FForceFullscreenRefreshrate.isEmpty()) {
    SendCommandString(lan::Message(u"^SetFullscreenRefreshrate=", std::exchange(FForceFullscreenRefreshrate, {})));
  }
  if (std::exchange(FForceBlackScreenMode, false))
    SendCommandString(lan::Message(u"^SendBlackScreenMode=", lan::BoolText(FBlackScreenMode) + u';' +
                                                                 QString::number(FFrame ? FFrame->BlackScreenFadeMS() : 1000)));
  if (FForcePCClockSpeedrate != 0.0) {
    SendCommandString(lan::Message(u"^SendClientPCClockSpeedrate=", lan::FloatText(FForcePCClockSpeedrate)));
    FForcePCClockSpeedrate = 0.0;
  }
  // A time of 0 sends the head configuration at once, even during playback. The repeat every 10
  // seconds waits until the transport stands still.
  if (FFrame && (FNextSendMultiheadConfigurationTime == 0 ||
                 (!FFrame->TransportPlaying() && now >= FNextSendMultiheadConfigurationTime))) {
    FNextSendMultiheadConfigurationTime = now + 10000;
    SendCommandString(FFrame->HeadConfigurationMessage(*this));
  }
  if (FSendDevicesStatus && FFrame) {
    FSendDevicesStatus = false;
    SendCommandString(FFrame->DevicesStatusMessage());
  }
  const bool pushing = !FPush.NameIncoming.isEmpty() || !FPush.Name.isEmpty() || FPush.Stream;
  if (!pushing && FFrame && FFrame->PushPossible()) {
    // The exchange stands first, so the flag is cleared even without media sync and the update
    // does not come up later when sync is turned on.
    if (std::exchange(FForceClientFilesUpdate, false) && FMediaSync)
      SendCommandString(lan::MessageNoParams(u"^ForceClientFilesUpdate"));
    if (std::exchange(FForceClientReloadObjectsNextTime, false)) SendCommandString(lan::MessageNoParams(u"^ReloadObjects"));
  }
  // One asked-for file at a time, while no push runs or waits.
  if (!FFilesToUpload.isEmpty() && FPush.NameIncoming.isEmpty() && FPush.Name.isEmpty() && !FPush.Stream && FFrame &&
      FFrame->PushPossible())
    SendCommandString(lan::Message(u"^ForceFileUpload=", FFilesToUpload.takeFirst()));
  // Renews the identification at each interval. It comes last, so this step's messages are queued
  // ahead of the request, which then pauses this method until the answer is in.
  if (now >= FNextIdentificationRequestTime) SendIdentificationRequest();
}

// Each current value is the default for its key, so a missing key changes nothing. Key names must
// match those in WriteSettings.
void TORVLANServerClientsListItem::ReadSettings(const QString& Section) {
  SetName(GlobalSettings_ReadString(Section, QStringLiteral("Name"), Name()));
  SetHost(GlobalSettings_ReadString(Section, QStringLiteral("Host"), Host()));
  SetEnabled(GlobalSettings_ReadBool(Section, QStringLiteral("Enabled"), Enabled()));
  SetSameProjectAsServer(
      GlobalSettings_ReadBool(Section, QStringLiteral("SameProjectAsServer"), SameProjectAsServer()));
  SetDUDEvoEditing(GlobalSettings_ReadBool(Section, QStringLiteral("DUDEvoEditing"), DUDEvoEditing()));
  SetMediaSync(GlobalSettings_ReadBool(Section, QStringLiteral("MediaSync"), MediaSync()));
  SetFullscreen(GlobalSettings_ReadBool(Section, QStringLiteral("Fullscreen"), Fullscreen()));
  SetStretchToExtentsMode(
      GlobalSettings_ReadBool(Section, QStringLiteral("StretchToExtentsMode"), StretchToExtentsMode()));
  SetSyncToPCClockMode(GlobalSettings_ReadBool(Section, QStringLiteral("SyncToPCClockMode"), SyncToPCClockMode()));
  SetSyncMode_NETClient(
      GlobalSettings_ReadInteger(Section, QStringLiteral("SyncMode_NETClient"), SyncMode_NETClient()));
  SetDelayMS(GlobalSettings_ReadInteger(Section, QStringLiteral("Delay"), DelayMS()));
  // The count comes first, because SetHeadsNr ignores an index beyond it. The loop uses the count
  // after clamping, not the stored one.
  SetHeadsCount(GlobalSettings_ReadInteger(Section, QStringLiteral("NumHeads"), GetHeadsCount()));
  for (int i = 0; i < GetHeadsCount(); ++i)
    SetHeadsNr(i, GlobalSettings_ReadInteger(Section, QStringLiteral("Head%1_Assignment").arg(i), GetHeadsNr(i)));
}

// Saves only the settings; connections, identification state and the shared secret are not
// written.
void TORVLANServerClientsListItem::WriteSettings(const QString& Section) const {
  GlobalSettings_WriteString(Section, QStringLiteral("Name"), Name());
  GlobalSettings_WriteString(Section, QStringLiteral("Host"), Host());
  GlobalSettings_WriteBool(Section, QStringLiteral("Enabled"), Enabled());
  GlobalSettings_WriteBool(Section, QStringLiteral("SameProjectAsServer"), SameProjectAsServer());
  GlobalSettings_WriteBool(Section, QStringLiteral("DUDEvoEditing"), DUDEvoEditing());
  GlobalSettings_WriteBool(Section, QStringLiteral("MediaSync"), MediaSync());
  GlobalSettings_WriteBool(Section, QStringLiteral("Fullscreen"), Fullscreen());
  GlobalSettings_WriteBool(Section, QStringLiteral("StretchToExtentsMode"), StretchToExtentsMode());
  GlobalSettings_WriteBool(Section, QStringLiteral("SyncToPCClockMode"), SyncToPCClockMode());
  GlobalSettings_WriteInteger(Section, QStringLiteral("SyncMode_NETClient"), SyncMode_NETClient());
  GlobalSettings_WriteInteger(Section, QStringLiteral("Delay"), DelayMS());
  GlobalSettings_WriteInteger(Section, QStringLiteral("NumHeads"), GetHeadsCount());
  // Entries of heads since removed are not deleted here, but NumHeads keeps ReadSettings from
  // reading them.
  for (int i = 0; i < GetHeadsCount(); ++i)
    GlobalSettings_WriteInteger(Section, QStringLiteral("Head%1_Assignment").arg(i), GetHeadsNr(i));
}
