// The client's downloads: the download queue, the file-information questions, the announced
// transfer on the stream connection into a temporary file and its move into place, the
// blocking fetch other subsystems wait on, and what each kind of file does once it is here.

#include "lan_group/LANClientEngine.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "lan_group/ORV_LANConnectionManager.h"
#include "render/shaders/QMT_D3D12_Shader_Parser.h"
#include "ui/ORVDialogMessage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStorageInfo>

#include <algorithm>

void TLANClientEngine::EnsureStreamConnection() {
  // During a resume the connection comes back only once the server moved to the asked position,
  // so no byte of the old position can arrive on it.
  if (!Connected() || FResumePending || FStream.state() != QAbstractSocket::UnconnectedState) return;
  // After a break the server may still send the old file's bytes until it reads the break: a
  // new connection waits for its answer, so none of them can come on it.
  if (FBreaksUnanswered > 0 && Now() - FLastBreakSentAt <= kTransferTimeOutMS) return;
  if (!FLocalAddress.isEmpty()) FStream.bind(QHostAddress(FLocalAddress));
  FStream.connectToHost(FCommand.peerAddress(), uint16_t(FPort + 1));
}

void TLANClientEngine::RequestResume() {
  FResumePending = FResumeAwaitingData = true;
  FResumeRequestedAt = Now();
  FStream.abort();
  const QString line = QStringLiteral("Re-requesting file (from ") + QString::number(FDownloadReceived / 1024) +
                       QStringLiteral(" KB): ") + FDownloadServerName;
  Log(line);
  SetDownloadStatus(line);
  SendCommandString(lan::Message(u"^RequestFileFrom=", QString::number(FDownloadReceived) + u';' + FDownloadServerName));
  SendCommandString_Flush();
}

void TLANClientEngine::HandleSendFileFrom(QString Params) {
  bool ok = false;
  const qint64 position = lan::ExtractToNextSpacer_A(Params, false).trimmed().toLongLong(&ok);
  // An answer to a resume already given up (its break is on the way) is no reason for another.
  if (!FDownloadFile) {
    if (Connected() && FBreaksUnanswered == 0) SendFileBreak();
    return;
  }
  const bool same = QFileInfo(Params).fileName().compare(QFileInfo(FDownloadServerName).fileName(), Qt::CaseInsensitive) == 0;
  if (!ok || !same || position < 0 || position > FDownloadReceived || !FDownloadFile->resize(position) ||
      !FDownloadFile->seek(position)) {
    Log(QStringLiteral("Download ERROR: cannot resume [") + lan::CutForLog(Params) + QStringLiteral("] at ") +
        QString::number(position));
    return;
  }
  FDownloadReceived = position;
  FResumePending = false;
  FResumed = true;
  FLastStreamDataTime = Now();
  EnsureStreamConnection();
}

void TLANClientEngine::DownloadStep(int64_t Time) {
  if (!FDownloadFile || FDownloadSize <= 0) return;
  if (FResumeAwaitingData) {
    // No byte since the resume was asked for, answered or not: the file is given up and the
    // sync goes on with the next one.
    if (Time - FResumeRequestedAt > kTransferTimeOutMS) {
      FResumePending = false;
      const QString name = FDownloadServerName;
      SendFileBreak();
      AbortDownload(QStringLiteral("Download timed out: ") + name);
      // Bytes of the given-up file may still be on their way: a fresh stream connection
      // keeps them out of the next download.
      FStream.abort();
    }
    return;
  }
  if (Time - FLastStreamDataTime > kTransferTimeOutMS && Connected()) RequestResume();
}

void TLANClientEngine::SendFileBreak() {
  SendCommandString(lan::MessageNoParams(u"^SendFileBREAK"));
  ++FBreaksUnanswered;
  FLastBreakSentAt = Now();
}

void TLANClientEngine::QueueUsedFile(const QString& ServerName) {
  if (ServerName.isEmpty() || FUsedFileQueue.contains(ServerName, Qt::CaseInsensitive)) return;
  FUsedFileQueue << ServerName;
}

bool TLANClientEngine::SameFileNamePart(const QString& A, const QString& B) {
  auto plain = [](const QString& N) { return N.mid(std::max(N.lastIndexOf(u'/'), N.lastIndexOf(u'\\')) + 1); };
  return plain(A).compare(plain(B), Qt::CaseInsensitive) == 0;
}

void TLANClientEngine::DropLostFileInfosRequest(int64_t Now) {
  if (!FPendingInfoName.isEmpty() && Now > FInfoRequestTimeOut) FPendingInfoName.clear();
}

void TLANClientEngine::RequestNextFileInfos(int64_t Now) {
  DropLostFileInfosRequest(Now);
  // One question at a time, and none while a file arrives.
  if (FUsedFileQueue.isEmpty() || !FPendingInfoName.isEmpty() || Now < FInfoRequestTimeOut || FDownloadFile ||
      !FDownloadServerName.isEmpty())
    return;
  AskFileInfos(FUsedFileQueue.takeFirst(), Now);
}

void TLANClientEngine::AskFileInfos(const QString& ServerName, int64_t Now) {
  FPendingInfoName = ServerName;
  FInfoRequestTimeOut = Now + kTransferTimeOutMS;
  SetDownloadStatus(QStringLiteral("Requesting file infos: ") + FPendingInfoName);
  SendCommandString(lan::Message(u"^RequestFileInfos=", FPendingInfoName));
}

void TLANClientEngine::QueueShaderIncludes(const QString& LocalName) {
  if (IsShaderFile(LocalName) && !FShadersToScan.contains(LocalName, Qt::CaseInsensitive)) FShadersToScan << LocalName;
}

void TLANClientEngine::QueueIncludesOfShadersStep() {
  while (!FShadersToScan.isEmpty()) {
    // Resolved as the server resolves them, next to the shader; the server maps the names back.
    QStringList includes;
    GetD3D12ShaderIncludeFiles(FShadersToScan.takeFirst(), includes);
    for (const QString& i : includes) QueueUsedFile(TORV_LANConnectionManager::AdjustFileNameFromDUDEVOPath(i));
  }
}

bool TLANClientEngine::CloseListStep() {
  if (FCloseList.isEmpty()) return false;
  if (FServices && FServices->ProjectLoading()) return false;
  while (!FCloseList.isEmpty()) {
    const QString local = FCloseList.takeFirst();
    if (local.compare(FProjectFileName, Qt::CaseInsensitive) == 0) FProjectFileName.clear();
    if (FServices) FServices->CloseProject(local);
  }
  return true;
}

void TLANClientEngine::HandleFileInfos(QString Params) {
  if (FPendingInfoName.isEmpty()) return;
  bool okSize = false, okTime = false;
  const qint64 size = lan::ExtractToNextSpacer_A(Params, true).trimmed().toLongLong(&okSize);
  const qint64 time = lan::ExtractToNextSpacer_A(Params, true).trimmed().toLongLong(&okTime);
  const QString name = Params.trimmed();
  // A late answer to a question given up before is no answer to the one asked now.
  if (!SameFileNamePart(name, FPendingInfoName)) return;
  const QString pending = FPendingInfoName;
  FPendingInfoName.clear();
  FInfoRequestTimeOut = 0;
  if (!okSize || !okTime) return;
  if (size == -1 && time == -1) {
    // The server cannot tell yet: ask again a little later.
    SetDownloadStatus(QStringLiteral("Received file infos Re-Request for: ") + pending + QStringLiteral("  -> re-requesting..."));
    Log(FDownloadText);
    QueueUsedFile(pending);
    FInfoRequestTimeOut = Now() + 500;
    return;
  }
  SetDownloadStatus(QStringLiteral("Received file infos: ") + name);
  const QString local = Get_ORV_LANConnectionManager()->AdjustFileNameToDUDEVOPath(name, true, false);
  if (local.isEmpty()) return;
  const QFileInfo info(local);
  const bool needed = !info.isFile() || lan::WindowsFileTime(info.lastModified()) < time ||
                      (info.size() != size && !IsProjectFile(local, true));
  // While another file arrives this one waits in the download list.
  if (needed) RequestFile(name);
  else QueueShaderIncludes(local);
}

void TLANClientEngine::HandleProjectName(QString Params) {
  bool ok = false;
  const qint64 size = lan::ExtractToNextSpacer_A(Params, true).trimmed().toLongLong(&ok);
  bool okTime = false;
  const qint64 fileTime = lan::ExtractToNextSpacer_A(Params, true).trimmed().toLongLong(&okTime);
  lan::ExtractToNextSpacer_A(Params, true);  // last save time
  const QString name = Params;
  if (!ok || name.isEmpty()) return;
  FServerProjectName = name;
  const QString local = Get_ORV_LANConnectionManager()->AdjustFileNameToDUDEVOPath(name, true, true);
  if (local.isEmpty()) return;
  // The local copy serves while it is not older than the server's file.
  const QFileInfo info(local);
  const bool current = info.isFile() && (okTime && fileTime > 0 ? lan::WindowsFileTime(info.lastModified()) >= fileTime
                                                                 : info.size() == size);
  if (current) {
    if (FProjectFileName != local) {
      FProjectFileName = local;
      if (FServices) FServices->OpenProject(local);
    }
    return;
  }
  RequestFile(name);
}

void TLANClientEngine::RequestFile(const QString& ServerName) {
  if (ServerName.isEmpty()) return;
  if (!FDownloadServerName.isEmpty()) {
    if (ServerName.compare(FDownloadServerName, Qt::CaseInsensitive) != 0 &&
        !FDownloadQueue.contains(ServerName, Qt::CaseInsensitive))
      FDownloadQueue << ServerName;
    return;
  }
  FDownloadServerName = ServerName;
  FDownloadSize = -1;
  SetDownloadStatus(QStringLiteral("Requesting file: ") + ServerName);
  SendCommandString(lan::Message(u"^RequestFile=", ServerName));
}

bool TLANClientEngine::ReceiveFileFromServer(QString& FileName, int32_t TimeOutMS, bool ForceDownload,
                                                bool DefaultResult) {
  if (!Identified() || FileName.isEmpty()) return DefaultResult;
  TORV_LANConnectionManager* m = Get_ORV_LANConnectionManager();
  const QString server = TORV_LANConnectionManager::AdjustFileNameFromDUDEVOPath(FileName);
  const QString local = m->AdjustFileNameToDUDEVOPath(server, true, true);
  if (local.isEmpty()) return DefaultResult;
  if (ForceDownload) QFile::remove(local);
  ++FReceiving;
  // The server answers with its own path for the name asked: the file-name parts match.
  auto same = [&server](const QString& Name) { return SameFileNamePart(Name, server); };
  auto pending = [&] {
    return (!FDownloadServerName.isEmpty() && same(FDownloadServerName)) ||
           (!FPendingInfoName.isEmpty() && same(FPendingInfoName)) ||
           std::any_of(FDownloadQueue.begin(), FDownloadQueue.end(), same);
  };
  FEscapePressed = false;
  // Nested waits share the outermost one's filter.
  if (FReceiving == 1) qApp->installEventFilter(this);
  bool aborted = false;
  bool requested = false;
  int64_t deadline = Now() + std::max(TimeOutMS, 0);
  int64_t requestTimeOut = 0;
  // The file comes on the stream connection: a request while it is being made again (after a
  // given-up download) would find no socket at the server.
  while (Connected() && Now() < deadline) {
    EnsureStreamConnection();
    DropLostFileInfosRequest(Now());
    // Without force the server's information decides whether a local copy is current; one
    // question stands at a time.
    if (!requested && FStream.state() == QAbstractSocket::ConnectedState && (ForceDownload || FPendingInfoName.isEmpty())) {
      if (ForceDownload) RequestFile(server);
      else AskFileInfos(server, Now());
      requested = true;
      requestTimeOut = Now() + kTransferTimeOutMS;
    }
    if (requested && !pending()) break;
    // A transfer that keeps sending is never broken off; one that stops is resumed and then
    // given up by the download step.
    deadline = std::max({deadline, TransferTimeOut() + 300000, requestTimeOut + 60000});
    IdleAction(Now());
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    SendCommandString_Flush();
    if (FEscapePressed) {
      FEscapePressed = false;
      constexpr int32_t kYesNoQuestion = 36, kYes = 6;
      if (TORVDialogWithTimeOut::MessageBox(QStringLiteral("Abort download ?"), QStringLiteral("You pressed ESC"),
                                            kYesNoQuestion, 20000) == kYes) {
        aborted = true;
        break;
      }
    }
  }
  if (FReceiving == 1) qApp->removeEventFilter(this);
  --FReceiving;
  // Given up by the operator or by the time-out: the file sync goes on with the next file.
  if (aborted || (requested && pending())) {
    FDownloadQueue.removeIf(same);
    if (!FPendingInfoName.isEmpty() && same(FPendingInfoName)) FPendingInfoName.clear();
    if (!FDownloadServerName.isEmpty() && same(FDownloadServerName)) {
      SendFileBreak();
      AbortDownload((aborted ? QStringLiteral("Download aborted: ") : QStringLiteral("Download timed out: ")) + server);
      // Bytes of the given-up file may still be on their way: a fresh stream connection
      // keeps them out of the next download.
      FStream.abort();
    }
    return DefaultResult;
  }
  // The server answers with its own path, which the copy is named after: a file asked for by
  // this computer's name (an undo step in its own folder) lands where the server's name maps.
  const QString got = requested && !FLastReceivedLocalName.isEmpty() && same(FLastReceivedLocalName) &&
                              QFileInfo(FLastReceivedLocalName).isFile()
                          ? FLastReceivedLocalName
                          : local;
  if (!QFileInfo(got).isFile()) return DefaultResult;
  FileName = got;
  return true;
}

int64_t TLANClientEngine::TransferTimeOut() const {
  return FDownloadFile ? FLastStreamDataTime + kTransferTimeOutMS : 0;
}

bool TLANClientEngine::eventFilter(QObject* Watched, QEvent* Event) {
  if (FReceiving > 0 && Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape &&
      !qobject_cast<TORVDialogWithTimeOut*>(QApplication::activeModalWidget())) {
    FEscapePressed = true;
    return true;
  }
  return QObject::eventFilter(Watched, Event);
}

void TLANClientEngine::HandleSendFile(QString Params) {
  bool ok = false;
  const qint64 size = lan::ExtractToNextSpacer_A(Params, true).trimmed().toLongLong(&ok);
  const QString name = Params;
  TORV_LANConnectionManager* m = Get_ORV_LANConnectionManager();
  const QString local = ok ? m->AdjustFileNameToDUDEVOPath(name, true, true) : QString();
  const QString folder = QDir::cleanPath(ClientProjectsFolder);
  const QStorageInfo storage(folder);
  const bool roomy = storage.isValid() && storage.bytesAvailable() > size;
  if (!ok || size <= 0 || local.isEmpty() || !roomy || folder.isEmpty()) {
    Log(QStringLiteral("Download refused [") + lan::CutForLog(name) + QStringLiteral("] (") + QString::number(size) +
        QStringLiteral(" bytes)"));
    SendFileBreak();
    FDownloadFile.reset();
    FDownloadServerName.clear();
    return;
  }
  // The server announces the file again when it had finished it before a break: what
  // arrived stays, and the server goes on from the position asked for.
  if (FDownloadFile && FResumed && FDownloadSize == size &&
      QFileInfo(FDownloadServerName).fileName() == QFileInfo(name).fileName()) {
    FLastStreamDataTime = Now();
    SendCommandString(lan::MessageNoParams(u"^SendFileSTART"));
    return;
  }
  FResumePending = FResumed = FResumeAwaitingData = false;
  FDownloadFile = std::make_unique<QFile>(folder + u'/' + kDownloadFileName);
  if (!FDownloadFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    Log(QStringLiteral("Download ERROR: cannot write ") + FDownloadFile->fileName());
    FDownloadFile.reset();
    SendFileBreak();
    return;
  }
  FDownloadServerName = name;
  FDownloadLocalName = local;
  FDownloadSize = size;
  FDownloadReceived = 0;
  FLastStreamDataTime = Now();
  SetDownloadStatus(QStringLiteral("Downloading (") + QString::number(size / 1024) + QStringLiteral(" KB): ") +
                    QFileInfo(local).fileName());
  SendCommandString(lan::MessageNoParams(u"^SendFileSTART"));
  StreamRead();  // bytes that came early
}

void TLANClientEngine::StreamRead() {
  if (!FDownloadFile || FResumePending) return;  // bytes before an announcement wait in the socket
  const QByteArray bytes = FStream.readAll();
  if (bytes.isEmpty()) return;
  FLastStreamDataTime = Now();
  // The server reads these and drops them: plain text, no caret, no end tag.
  FStream.write(lan::TextToWire(QStringLiteral("Confirming incoming data (") + QString::number(bytes.size()) +
                                QStringLiteral(" bytes)")));
  if (FDownloadReceived + bytes.size() > FDownloadSize) {
    AbortDownload(QStringLiteral("Download ERROR: more bytes than announced for ") + FDownloadLocalName);
    return;
  }
  if (FDownloadFile->write(bytes) != bytes.size()) {
    AbortDownload(QStringLiteral("Download ERROR: write failed for ") + FDownloadLocalName);
    return;
  }
  FDownloadReceived += bytes.size();
  FResumeAwaitingData = false;
  if (FDownloadReceived == FDownloadSize) FinishDownload();
}

void TLANClientEngine::FinishDownload() {
  FResumed = false;
  const QString tmp = FDownloadFile->fileName();
  FDownloadFile->close();
  FDownloadFile.reset();
  const QString local = FDownloadLocalName;
  const bool project = !FServerProjectName.isEmpty() &&
                       FDownloadServerName.compare(FServerProjectName, Qt::CaseInsensitive) == 0;
  // A newer version of an open project (the server's current one, another or a backup): its tab
  // closes first (a client asks nothing), so no tab shows the old timeline from memory.
  if (IsProjectFile(local, true) && FServices && !FServices->ProjectLoading() && QFileInfo(local).isFile())
    FServices->CloseProject(local);
  QDir().mkpath(QFileInfo(local).path());
  QFile::remove(local);
  // A rename within the folder; a copy when the target lies on another volume.
  bool moved = QFile::rename(tmp, local);
  if (!moved && QFile::copy(tmp, local)) {
    QFile::remove(tmp);
    moved = true;
  }
  if (!moved) {
    AbortDownload(QStringLiteral("Download ERROR: cannot move into place: ") + local);
    return;
  }
  Log(QStringLiteral("Received OK ") + local);
  FLastReceivedLocalName = local;
  SetDownloadStatus(QStringLiteral("Received OK ") + QFileInfo(local).fileName());
  FDownloadServerName.clear();
  FDownloadLocalName.clear();
  FDownloadSize = -1;
  if (!project && FServices) FServices->FileReceived(local);
  if (!project) ApplyScreenFile(local);
  if (!project) QueueShaderIncludes(local);
  if (project) {
    FProjectFileName = local;
    // Opened from the event loop, not inside this read: loading may fetch the project's files,
    // whose messages this reader has to take meanwhile.
    QMetaObject::invokeMethod(this, [this, local] {
      if (FServices) FServices->OpenProject(local);
    }, Qt::QueuedConnection);
  }
  if (!FDownloadQueue.isEmpty()) RequestFile(FDownloadQueue.takeFirst());
}

void TLANClientEngine::AbortDownload(const QString& Why) {
  if (!Why.isEmpty()) {
    Log(Why);
    SetDownloadStatus(Why);
  }
  if (FDownloadFile) {
    const QString tmp = FDownloadFile->fileName();
    FDownloadFile->close();
    FDownloadFile.reset();
    QFile::remove(tmp);
  }
  FDownloadServerName.clear();
  FDownloadLocalName.clear();
  FDownloadSize = -1;
  FDownloadReceived = 0;
  FResumePending = FResumed = FResumeAwaitingData = false;
  EnsureStreamConnection();
  if (!FDownloadQueue.isEmpty() && Connected()) RequestFile(FDownloadQueue.takeFirst());
}

void TLANClientEngine::HandleInPlaceFile(const QString& Params) {
  // Taken, before anything is written: the server only reads it off.
  SendCommandString(lan::MessageNoParams(u"^ReceivedStringFileInPlaceOK"));
  QString name;
  QByteArray bytes;
  if (!lan::InPlaceFileFromParams(Params, name, bytes)) {
    Log(QStringLiteral("Q-Received file FAILED (No data received): ") + lan::CutForLog(name));
    return;
  }
  const QString receiving = QStringLiteral("Q-Receiving file (") + QString::number(bytes.size()) +
                            QStringLiteral(" bytes): ") + name;
  Log(receiving);
  SetDownloadStatus(receiving);
  const QString local = Get_ORV_LANConnectionManager()->AdjustFileNameToDUDEVOPath(name, true, true);
  if (local.isEmpty()) {
    Log(QStringLiteral("Q-Received file FAILED (No data received): ") + name);
    return;
  }
  QFile file(local);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    Log(QStringLiteral("Q-Received file ERROR: CreateFile(") + name + QStringLiteral(") FAILED"));
    return;
  }
  // Byte for byte, exactly the announced size.
  const qint64 written = file.write(bytes);
  file.close();
  const QString count = QString::number(std::max<qint64>(written, 0));
  if (written != bytes.size()) {
    Log(QStringLiteral("Q-Received file FAILED (") + count + QStringLiteral(" bytes): ") + name);
    SetDownloadStatus(QStringLiteral("Q-Received file FAILED (") + count + QStringLiteral(" bytes): ") + name);
    return;
  }
  const QString done = QStringLiteral("Q-Received file OK (") + count + QStringLiteral(" bytes): ") + name;
  Log(done);
  SetDownloadStatus(done);
  ApplyScreenFile(local);
}

void TLANClientEngine::ApplyScreenFile(const QString& LocalName) {
  if (!FServices) return;
  if (IsSoftedgeMaskFile(LocalName)) {
    if (FServices->UpdateSoftedgeMaskIfUsed(LocalName))
      Log(QStringLiteral("Updated Softedgemask[") + QFileInfo(LocalName).fileName() + u']');
  } else if (IsWarpFile(LocalName)) {
    if (FServices->UpdateWarpIfUsed(LocalName)) Log(QStringLiteral("Updated Warp[") + QFileInfo(LocalName).fileName() + u']');
  }
}
