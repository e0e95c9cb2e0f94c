#pragma once
// The server's client records, keyed by the client's IP address text (upper case, empty for a
// record without an address), so a client's command and file-transfer connections meet in one
// record. Owns the records. Main thread; the lock keeps each look-up and change whole.

#include "lan_group/ORVLANServerClientsListItem.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TORVLANServerClientsList {
 public:
  explicit TORVLANServerClientsList(ILANServerFrame* Parent, TORVLANServerClientsListItem::TClock Now = {});
  ~TORVLANServerClientsList();
  TORVLANServerClientsList(const TORVLANServerClientsList&) = delete;
  TORVLANServerClientsList& operator=(const TORVLANServerClientsList&) = delete;

  // Runs on each new record before it is tied to a connection (secret, server ID).
  void SetNewRecordSetup(std::function<void(TORVLANServerClientsListItem&)> Setup) { FSetup = std::move(Setup); }

  int ClientsCount() const;
  TORVLANServerClientsListItem* GetORVLANServerClientsListItem(int Index) const;
  TORVLANServerClientsListItem* GetORVLANServerClientsListItemSortedByName(int Index) const;
  // Ties a connection to its record, or makes one; without a connection a blank record.
  TORVLANServerClientsListItem* UpdateOrAddClient(QTcpSocket* aClient, bool UseStreamingServer,
                                                  uint32_t UpdateStatusCounter);
  // Removes the record at Index unless it still has a connection.
  void Delete(int Index);

  // The record of an accepted connection from Host (a command or a stream connection): the one
  // its tag points at, else one that holds it, has room for it or belongs to Host, which then
  // takes it. False (Record empty or just made for the address) when none did.
  bool FindOrAssignConnection(QTcpSocket* Socket, const QString& Host, bool Streaming, uint32_t UpdateStatusCounter,
                              TORVLANServerClientsListItem*& Record);
  // A connection being freed leaves its tag and every record that holds it.
  void ForgetConnection(QTcpSocket* Socket);
  // A record belongs to Host, or a blank one without a connection waits for any.
  bool HasPlaceFor(const QString& Host) const;

  // The record a connection's tag points at, or none.
  static TORVLANServerClientsListItem* RecordOfConnection(const QTcpSocket* Socket);
  // Points a connection's tag at a record; nullptr clears it.
  static void SetRecordOfConnection(QTcpSocket* Socket, TORVLANServerClientsListItem* Record);

 private:
  struct TEntry {
    QString Key;
    std::unique_ptr<TORVLANServerClientsListItem> Record;
  };
  TORVLANServerClientsListItem* AddLocked(const QString& Key);

  ILANServerFrame* FParent;
  TORVLANServerClientsListItem::TClock FNow;
  std::function<void(TORVLANServerClientsListItem&)> FSetup;
  mutable std::mutex FLock;
  std::vector<TEntry> FClients;  // sorted by key, records without an address first
};
