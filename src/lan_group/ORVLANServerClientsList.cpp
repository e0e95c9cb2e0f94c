/*
 * Keeps one record per client address and ties accepted sockets to it. A command socket carries a
 * pointer to its record in a Qt property, the tag, so later calls find the record without a
 * search; a stream socket is found through the record that holds it. FLock is not recursive:
 * methods that work through the public look-ups take it anew for each call and must not hold it
 * themselves. A socket has to pass through ForgetConnection before it is freed, since records and
 * tag hold plain pointers.
 */
#include "lan_group/ORVLANServerClientsList.h"

#include "lan_group/ORV_LANConnectionManager.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QVariant>

#include <algorithm>

namespace {

constexpr const char* kRecordTag = "lvLANRecord";

// An IPv4 client may show up as an IPv6-mapped address when the server listens on both protocols.
// Turned back to plain IPv4 here, both forms give the same text and so the same key.
QString HostText(const QTcpSocket& Socket) {
  QHostAddress a = Socket.peerAddress();
  bool mapped = false;
  const quint32 v4 = a.toIPv4Address(&mapped);
  if (mapped) a = QHostAddress(v4);
  return a.toString();
}

// The tag does not own the record and does not notice when the record goes.
void Tag(QTcpSocket* Socket, TORVLANServerClientsListItem* Record) {
  Socket->setProperty(kRecordTag, QVariant::fromValue(static_cast<void*>(Record)));
}

}  // namespace

TORVLANServerClientsList::TORVLANServerClientsList(ILANServerFrame* Parent, TORVLANServerClientsListItem::TClock Now)
    : FParent(Parent), FNow(std::move(Now)) {}

TORVLANServerClientsList::~TORVLANServerClientsList() {
  std::scoped_lock lock(FLock);
  FParent = nullptr;
  FClients.clear();
}

int TORVLANServerClientsList::ClientsCount() const {
  std::scoped_lock lock(FLock);
  return int(FClients.size());
}

// The pointer outlives later insertions, because the entries hold their records by unique_ptr; it
// ends with Delete or with the list.
TORVLANServerClientsListItem* TORVLANServerClientsList::GetORVLANServerClientsListItem(int Index) const {
  std::scoped_lock lock(FLock);
  return Index >= 0 && Index < int(FClients.size()) ? FClients[size_t(Index)].Record.get() : nullptr;
}

// Index counts in name order here, not in the order Delete uses: with records named "B", "A" in
// the list, index 0 gives "A" while Delete(0) means "B". Equal names keep their list order.
TORVLANServerClientsListItem* TORVLANServerClientsList::GetORVLANServerClientsListItemSortedByName(int Index) const {
  std::scoped_lock lock(FLock);
  if (Index < 0 || Index >= int(FClients.size())) return nullptr;
  std::vector<TORVLANServerClientsListItem*> byName;
  for (const TEntry& e : FClients) byName.push_back(e.Record.get());
  std::stable_sort(byName.begin(), byName.end(), [](auto* a, auto* b) { return a->Name() < b->Name(); });
  return byName[size_t(Index)];
}

// The caller holds FLock, and FSetup runs under it, so a setup function must not call back into
// the list. A new entry goes behind those with the same key, which keeps blank records in the
// order they were added.
TORVLANServerClientsListItem* TORVLANServerClientsList::AddLocked(const QString& Key) {
  auto record = std::make_unique<TORVLANServerClientsListItem>(FParent, FNow);
  TORVLANServerClientsListItem* r = record.get();
  if (FSetup) FSetup(*r);
  const auto at = std::upper_bound(FClients.begin(), FClients.end(), Key,
                                   [](const QString& k, const TEntry& e) { return k < e.Key; });
  FClients.insert(at, TEntry{Key, std::move(record)});
  return r;
}

TORVLANServerClientsListItem* TORVLANServerClientsList::UpdateOrAddClient(QTcpSocket* aClient, bool UseStreamingServer,
                                                                          uint32_t UpdateStatusCounter) {
  (void)UpdateStatusCounter;
  std::scoped_lock lock(FLock);
  if (!aClient) return AddLocked(QString());
  const QString key = Get_ORV_LANConnectionManager()->HostNameToHostIP(HostText(*aClient), false).toUpper();
  TORVLANServerClientsListItem* record = nullptr;
  for (const TEntry& e : FClients)
    if (e.Key == key) {
      record = e.Record.get();
      break;
    }
  const bool found = record != nullptr;
  if (!found) record = AddLocked(key);
  if (UseStreamingServer) {
    record->AssignStreamingTCPClient(aClient);
    return record;
  }
  record->SetHost(key);
  // Assigning resets the identification, so a socket already tagged with this record is left as it
  // is.
  if (!found || RecordOfConnection(aClient) != record) {
    Tag(aClient, record);
    record->AssignTCPClient(aClient);  // identification starts anew
  }
  return record;
}

void TORVLANServerClientsList::Delete(int Index) {
  std::scoped_lock lock(FLock);
  if (Index < 0 || Index >= int(FClients.size())) return;
  const TORVLANServerClientsListItem* r = FClients[size_t(Index)].Record.get();
  // A record with either connection stays, since its socket may still be tagged with it.
  if (r->AssignedTCPClient() || r->AssignedStreamingTCPClient()) return;
  FClients.erase(FClients.begin() + Index);
}

TORVLANServerClientsListItem* TORVLANServerClientsList::RecordOfConnection(const QTcpSocket* Socket) {
  if (!Socket) return nullptr;
  return static_cast<TORVLANServerClientsListItem*>(Socket->property(kRecordTag).value<void*>());
}

void TORVLANServerClientsList::SetRecordOfConnection(QTcpSocket* Socket, TORVLANServerClientsListItem* Record) {
  if (!Socket) return;
  if (Record)
    Tag(Socket, Record);
  else
    Socket->setProperty(kRecordTag, QVariant());
}

bool TORVLANServerClientsList::FindOrAssignConnection(QTcpSocket* Socket, const QString& Host, bool Streaming,
                                                      uint32_t UpdateStatusCounter, TORVLANServerClientsListItem*& Record) {
  Record = nullptr;
  if (!Socket || Host.isEmpty()) return false;
  if (TORVLANServerClientsListItem* tagged = RecordOfConnection(Socket)) {
    if (Streaming)
      tagged->AssignStreamingTCPClient(Socket);
    else if (tagged->AssignedTCPClient() != Socket)
      tagged->AssignTCPClient(Socket);
    Record = tagged;
    return true;
  }
  if (Socket->state() != QAbstractSocket::ConnectedState) return false;
  TORV_LANConnectionManager* m = Get_ORV_LANConnectionManager();
  // Runs from the end, so of several fitting records the last one wins. A blank record without a
  // connection fits any host.
  for (int i = ClientsCount() - 1; i >= 0 && !Record; --i) {
    TORVLANServerClientsListItem* r = GetORVLANServerClientsListItem(i);
    QTcpSocket* held = Streaming ? r->AssignedStreamingTCPClient() : r->AssignedTCPClient();
    if (held == Socket) {
      Record = r;
    } else if (!held || (Streaming && held->peerAddress().isEqual(Socket->peerAddress()))) {
      // A client keeps one stream connection: a newer one from its address replaces the one it
      // dropped, which this side may not have seen go yet.
      const bool blank = r->Host().isEmpty() && r->Name().isEmpty();
      if (blank || m->HostNameToHostIP(r->Host(), false).compare(Host, Qt::CaseInsensitive) == 0) Record = r;
    }
  }
  if (!Record) {
    // The new record is not handed back in Record. The next call finds it, by the tag for a
    // command connection or as the holder of the socket for a stream.
    UpdateOrAddClient(Socket, Streaming, UpdateStatusCounter);
    return false;
  }
  if (Streaming) {
    Record->AssignStreamingTCPClient(Socket);
  } else {
    if (Record->Host().isEmpty()) Record->SetHost(Host);
    Record->AssignTCPClient(Socket);
    SetRecordOfConnection(Socket, Record);
  }
  return true;
}

void TORVLANServerClientsList::ForgetConnection(QTcpSocket* Socket) {
  if (!Socket) return;
  SetRecordOfConnection(Socket, nullptr);
  // Goes on after a hit, as both slots of each record are checked. Clearing the command slot also
  // resets the record's identification and empties its send queue.
  for (int i = ClientsCount() - 1; i >= 0; --i) {
    TORVLANServerClientsListItem* r = GetORVLANServerClientsListItem(i);
    if (r->AssignedTCPClient() == Socket) r->AssignTCPClient(nullptr);
    if (r->AssignedStreamingTCPClient() == Socket) r->AssignStreamingTCPClient(nullptr);
  }
}

// A blank record counts only without a command connection; one that belongs to Host counts even
// while it is connected.
bool TORVLANServerClientsList::HasPlaceFor(const QString& Host) const {
  TORV_LANConnectionManager* m = Get_ORV_LANConnectionManager();
  for (int i = 0; i < ClientsCount(); ++i) {
    const TORVLANServerClientsListItem* r = GetORVLANServerClientsListItem(i);
    if ((r->Host().isEmpty() && r->Name().isEmpty() && !r->AssignedTCPClient()) ||
        m->HostNameToHostIP(r->Host(), false).compare(Host, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}
