#pragma once
// The LAN server's file push without a widget: one step of a record's push on the stream
// connection (P+1) per call. It prepares the file (small undo and wave files from a copy in
// memory), announces it on the command connection, waits for the client's start and sends one
// chunk per call; the record keeps the push's state (TLANFilePush).

#include "remote/SimpleTCP.h"

#include <QString>

#include <cstdint>
#include <functional>

class QTcpSocket;
class TORVLANServerClientsListItem;

class TLANFilePusher {
 public:
  // Undo and wave files below this size are pushed from a copy in memory.
  static constexpr qint64 kCopyLimit = 64 * 1024 * 1024;

  struct TLinks {
    std::function<int64_t()> Now;
    std::function<void(const QString& Line)> Log;
    // The record's row shows the push's progress.
    std::function<void(const TORVLANServerClientsListItem& Record, const QString& Text)> Info;
  };
  TLANFilePusher(TSimpleTCPServer* StreamServer, TLinks Links);

  // The stream connections' send buffer the chunks are cut to.
  void SetSendBuffer(int32_t Bytes) { FSendBuffer = Bytes; }
  // Bytes of one chunk: the send buffer less one, at least 1024.
  int32_t ChunkSize() const;
  // No push step runs and the stream port listens.
  bool Possible() const;
  // One step of Record's push of FileName; true once the push ended (sent whole, or the file
  // is missing or may not be served).
  bool Step(TORVLANServerClientsListItem& Record, const QString& FileName);

 private:
  bool Prepare(TORVLANServerClientsListItem& Record, const QString& FileName);
  bool SendChunk(TORVLANServerClientsListItem& Record, QTcpSocket* Stream);
  void Info(const TORVLANServerClientsListItem& Record, const QString& Text);

  TSimpleTCPServer* FStreamServer;
  TLinks FLinks;
  int32_t FSendBuffer = 524288;
  bool FInProgress = false;
};
