/*
 * Sends a file to a client in small steps that the caller repeats. Step finds a connected stream
 * socket, then Prepare opens and announces the file, and later calls let SendChunk write one piece
 * each. The state between calls lives in the record's TLANFilePush: no Stream or a set
 * NeedsNewRequest leads to Prepare, and nothing is sent until ClientReady is set. The command
 * connection carries the announcement and the refusal, the stream connection only file bytes.
 */
#include "lan_group/LANFilePusher.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/SearchPath_Manager.h"
#include "lan_group/LANProtocol.h"
#include "lan_group/LANServingRule.h"
#include "lan_group/LANSockets.h"
#include "lan_group/ORVLANServerClientsListItem.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <utility>

TLANFilePusher::TLANFilePusher(TSimpleTCPServer* StreamServer, TLinks Links)
    : FStreamServer(StreamServer), FLinks(std::move(Links)) {}

// The default buffer of 524288 gives chunks of 524287 bytes; a buffer of 1025 or less gives 1024.
int32_t TLANFilePusher::ChunkSize() const {
  // The size asked for: Linux reports back twice what it was given.
  return std::max<int32_t>(1024, FSendBuffer - 1);
}

bool TLANFilePusher::Possible() const { return !FInProgress && FStreamServer && FStreamServer->Listen(); }

// Info may be left unset; Log and Now are called unchecked, so both must be set before a push
// runs.
void TLANFilePusher::Info(const TORVLANServerClientsListItem& Record, const QString& Text) {
  if (FLinks.Info) FLinks.Info(Record, Text);
}

bool TLANFilePusher::Step(TORVLANServerClientsListItem& Record, const QString& FileName) {
  if (!Possible()) return false;
  QTcpSocket* command = Record.AssignedTCPClient();
  if (!command || command->state() != QAbstractSocket::ConnectedState) return false;
  // Raised for the whole step and lowered by the guard on every return, so a nested Step, say from
  // a link, is turned away by Possible.
  FInProgress = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FInProgress};
  // The record's own stream connection first; else the first one from its address.
  QTcpSocket* stream = Record.AssignedStreamingTCPClient();
  if (!stream || stream->state() != QAbstractSocket::ConnectedState) {
    // The assigned socket may be closed. Clearing it first makes the record forget it when no
    // connection matches.
    stream = nullptr;
    for (TSimpleTCPClient* c : FStreamServer->FConnections) {
      QTcpSocket* q = lan::QtSocketOf(c);
      if (q && q->state() == QAbstractSocket::ConnectedState && q->peerAddress().isEqual(command->peerAddress())) {
        stream = q;
        break;
      }
    }
    Record.AssignStreamingTCPClient(stream);
  }
  if (!stream) {
    Info(Record, QStringLiteral("Upload: No socket... ") + QFileInfo(FileName).fileName());
    return false;
  }
  // Qt queues every write; more than one chunk waiting counts as blocked.
  const qint64 chunk = ChunkSize();
  // At most one chunk may still wait before the next is written, so a slow client holds up the
  // push instead of letting the queue grow with the file.
  if (stream->bytesToWrite() > chunk || command->bytesToWrite() > chunk) return false;
  TLANFilePush& push = Record.Push();
  if (!push.Stream || push.NeedsNewRequest) return Prepare(Record, FileName);
  if (!push.ClientReady) return false;
  return SendChunk(Record, stream);
}

// Returns true only when the file is missing or refused, which ends the push; an announced file
// and a failed open both return false.
bool TLANFilePusher::Prepare(TORVLANServerClientsListItem& Record, const QString& FileName) {
  TLANFilePush& push = Record.Push();
  // Lowered so that a start given for an earlier file cannot release this one. Position is left
  // alone here, and SendChunk begins where it points.
  push.ClientReady = false;
  push.NeedsNewRequest = false;
  push.Stream.reset();
  const QString who = QStringLiteral("Client[") + Record.Name() + QStringLiteral("]: ");
  FLinks.Log(who + QStringLiteral("Upload init: ") + FileName);
  Info(Record, who + QStringLiteral("Upload init: ") + FileName);
  QString found = FileName;
  if (SearchPathManager) SearchPathManager->SearchFile(found, true, true, false, false);
  const QFileInfo info(found);
  // The serving rule again: a resume or a search may name another file than the request did.
  if (!info.isFile() || !lan::MayServeFile(LANServedFiles(), found)) {
    if (info.exists()) FLinks.Log(QStringLiteral("Refused LAN file request [") + lan::CutForLog(FileName) + u']');
    Info(Record, QStringLiteral("Upload FILE NOT FOUND: ") + info.fileName());
    Record.SendCommandString(lan::MessageNoParams(u"^SendFileBREAKProcessed"));
    FLinks.Log(who + QStringLiteral("Upload error: File not found: ") + FileName);
    push.Clear();
    return true;
  }
  auto file = std::make_unique<QFile>(found);
  // Stream is still empty here, so the next Step comes back to Prepare and tries the file again.
  if (!file->open(QIODevice::ReadOnly)) {
    FLinks.Log(who + QStringLiteral("Upload delayed: File could not be opened: ") + found);
    return false;
  }
  // Small undo and wave files are copied, so the file on disk is free again at once; large
  // ones stream from disk.
  const bool copy = (IsUndoFileExtension(found) || found.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive)) &&
                    file->size() < kCopyLimit;
  if (copy) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(file->readAll());
    buffer->open(QIODevice::ReadOnly);
    push.Stream = std::move(buffer);
  } else {
    push.Stream = std::move(file);
  }
  push.Name = found;
  push.Size = push.Stream->size();
  push.LastProgress = std::max<int64_t>(FLinks.Now(), 1);
  Info(Record, QStringLiteral("Upload ready (") + QString::number(push.Size / 1024) + QStringLiteral(" KB): ") +
                          info.fileName());
  Record.SendCommandString(lan::Message(u"^SendFile=", QString::number(push.Size) + u';' + found));
  Record.SendCommandString_Flush(Record.AssignedTCPClient());
  return false;
}

bool TLANFilePusher::SendChunk(TORVLANServerClientsListItem& Record, QTcpSocket* Stream) {
  TLANFilePush& push = Record.Push();
  const QString who = QStringLiteral("Client[") + Record.Name() + QStringLiteral("]: ");
  const QString plain = QFileInfo(push.Name).fileName();
  const qint64 size = push.Stream->size();
  // A position outside 0 to size is ignored and the stream continues where it stands; one equal to
  // size ends the push below.
  if (push.Position >= 0 && push.Position <= size) push.Stream->seek(push.Position);
  const qint64 remaining = size - push.Stream->pos();
  // The end is noticed one call after the last chunk: 1200000 bytes in chunks of 524287 take three
  // sending calls, and the fourth reports success. An empty file finishes on the first.
  if (remaining <= 0) {
    const QString line = who + QStringLiteral("Uploaded OK (") + QString::number(size / 1024) + QStringLiteral(" KB): ") + plain;
    FLinks.Log(line);
    Info(Record, line);
    push.Clear();
    return true;
  }
  const qint64 before = push.Stream->pos();
  const QByteArray bytes = push.Stream->read(std::min<qint64>(ChunkSize(), remaining));
  if (bytes.isEmpty()) {
    Info(Record, QStringLiteral("Upload request File-stream-ERROR: (Client.SourceFileStream.Read <= 0)"));
    push.Clear();
    return false;
  }
  // A failed write returns -1 and counts as 0 bytes, so Position stays and the next step reads the
  // same bytes again.
  const qint64 taken = std::max<qint64>(0, Stream->write(bytes));
  push.Position = before + taken;
  // The read moved the stream past all of bytes; this sets it back to what the socket accepted.
  push.Stream->seek(push.Position);
  if (taken > 0) push.LastProgress = std::max<int64_t>(FLinks.Now(), 1);
  Info(Record, QStringLiteral("Uploading (") + QString::number(push.Position / 1024) + QStringLiteral(" of ") +
                          QString::number(size / 1024) + QStringLiteral(" KB): ") + plain);
  return false;
}

