/*
 * Clocks are computed on demand: a stream keeps a base position and the clock time it was set at,
 * and a slave keeps a base and the stream position it was set at. Each change of rate or status
 * first folds the progress so far into the base, then restarts the measurement. Slave changes go
 * out as a text command through the LAN group, and the manager's process method routes a received
 * one by address, then ID, to the matching slave. One lock per stream guards clock values and
 * another guards slave lifetime; no method here takes one while holding the other.
 */
#include "playback/GlobalMedia_Manager_LiveClock.h"

#include "core/Globale_Definitionen_Settings.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"

#include <cmath>

namespace {

// Ends the command name and frames the tail of each sent message.
const QChar kSeparator(0xFFFD);

// A ';'-separated field, cut from the front of S.
QString NextField(QString& S) {
  // "a;b;c" yields "a" and leaves "b;c". Without a separator the whole rest is returned and S
  // becomes empty, so further calls yield empty fields.
  const qsizetype p = S.indexOf(QLatin1Char(';'));
  QString field = p < 0 ? S : S.left(p);
  S = p < 0 ? QString() : S.mid(p + 1);
  return field;
}

}  // namespace

// The leading '^' is not part of this name; the sender puts it in front.
QString LiveClockSlaveStatusCommandName() { return QStringLiteral("SendLiveClockSlaveStatus") + kSeparator; }

// ---- TLiveClockStream_Slave ----

TLiveClockStream_Slave::TLiveClockStream_Slave(TLiveClockStream* Parent, const QString& ID)
    : FParent(Parent), FID(ID) {}

void TLiveClockStream_Slave::RefCount_Inc() { FRefCount.fetch_add(1); }
void TLiveClockStream_Slave::RefCount_Dec() { FRefCount.fetch_sub(1); }

void TLiveClockStream_Slave::ReleaseRef(TLiveClockStream_Slave*& Slave) {
  if (Slave) Slave->FParent->SlaveClockStream_Release(Slave);
}

// Returns the value stored at the last rate or status change, not the running position.
int64_t TLiveClockStream_Slave::Position() {
  std::scoped_lock lock(FParent->FGetSet_CS);
  return FPosition;
}

double TLiveClockStream_Slave::SpeedRate() {
  std::scoped_lock lock(FParent->FGetSet_CS);
  return FSpeedRate;
}

TMediaStatus TLiveClockStream_Slave::Status() {
  std::scoped_lock lock(FParent->FGetSet_CS);
  return FStatus;
}

int64_t TLiveClockStream_Slave::BasePosition() {
  std::scoped_lock lock(FParent->FGetSet_CS);
  return FBasePosition;
}

int64_t TLiveClockStream_Slave::Offset() {
  std::scoped_lock lock(FParent->FGetSet_CS);
  return FOffset;
}

int64_t TLiveClockStream_Slave::RunningPositionLocked() const {
  if (FStatus != msPlaying) return FBasePosition;
  // With base 500, offset 1,000,000, the stream at 3,000,000 and rate 0.5 this gives 500 +
  // 1,000,000 = 1,000,500.
  return FBasePosition + int64_t(std::nearbyint(double(FParent->GetPositionLocked() - FOffset) * FSpeedRate));
}

// A change carries the position reached so far into the new base, so a scrolling text goes on
// from where it stands instead of starting again.
void TLiveClockStream_Slave::SetSpeedRate(double Value) {
  {
    std::scoped_lock lock(FParent->FGetSet_CS);
    if (Value == FSpeedRate) return;
    // Must come before the new rate is stored, or the time already run would be counted at the new
    // rate.
    FPosition = RunningPositionLocked();
    FSpeedRate = Value;
    FOffset = FParent->GetPositionLocked();
    FBasePosition = FPosition;
  }
  DUDEVO_Sync_SendStatus();
}

void TLiveClockStream_Slave::SetStatus(TMediaStatus Value) {
  {
    std::scoped_lock lock(FParent->FGetSet_CS);
    if (Value == FStatus) return;
    // Evaluated under the old status: leaving msPlaying freezes the position reached, and entering
    // it restarts from the base with a fresh offset, so time spent not playing is never added.
    FPosition = RunningPositionLocked();
    FStatus = Value;
    FOffset = FParent->GetPositionLocked();
    FBasePosition = FPosition;
  }
  DUDEVO_Sync_SendStatus();
}

QString TLiveClockStream_Slave::DUDEVO_Sync_SendStr() {
  std::scoped_lock lock(FParent->FGetSet_CS);
  return QString::number(int32_t(FStatus)) + QLatin1Char(';') + FloatToStrFixedSettings(FSpeedRate) +
         QLatin1Char(';') + QString::number(FBasePosition) + QLatin1Char(';') + QString::number(FOffset);
}

bool TLiveClockStream_Slave::DUDEVO_Sync_SendStatus() { return FParent->DUDEVO_SyncLiveClockSlaves_SendStatus(this); }

bool TLiveClockStream_Slave::DUDEVO_Sync_SendStatus_Periodically() {
  const int64_t now = GMM_Clock();
  {
    std::scoped_lock lock(FParent->FGetSet_CS);
    if (now - FLastTime_DUDEVO_Sync_SendStatus_Periodically <= 1000) return false;
    // Stamped in the same lock scope as the check, so two callers at once cannot both pass. The
    // stamp advances even if nothing is sent afterwards.
    FLastTime_DUDEVO_Sync_SendStatus_Periodically = now;
  }
  return DUDEVO_Sync_SendStatus();
}

// Takes the fields in the order DUDEVO_Sync_SendStr writes them. A number that fails to parse
// keeps its old value, yet its field is still consumed, so the later ones stay aligned. Nothing is
// sent on from here.
bool TLiveClockStream_Slave::DUDEVO_Sync_ProcessStr(const QString& SendStr) {
  std::scoped_lock lock(FParent->FGetSet_CS);
  QString rest = SendStr;
  bool ok = false;
  const int32_t status = NextField(rest).toInt(&ok);
  if (ok) FStatus = TMediaStatus(status);
  double rate = 0;
  // A NaN or infinite rate would spoil the conversion to an integer position.
  if (StrToFloatFixedSettings(NextField(rest), rate) && std::isfinite(rate)) FSpeedRate = rate;
  const qlonglong base = NextField(rest).toLongLong(&ok);
  if (ok) FBasePosition = base;
  const qlonglong offset = NextField(rest).toLongLong(&ok);
  if (ok) FOffset = offset;
  return true;
}

// ---- TLiveClockStream ----

TLiveClockStream::TLiveClockStream(TLiveClockStreamManager* Parent, int32_t Address)
    : FParentLiveClockStreamManager(Parent), FAddress(Address) {
  FTimeGetTimeOffset = GMM_Clock();
}

// Frees slaves whatever their reference count, so holders must release theirs before the stream
// goes.
TLiveClockStream::~TLiveClockStream() {
  std::scoped_lock lock(FSlaveAddRemove_CS);
  for (auto& entry : FSlaveClockStreamList) delete entry.second;
  FSlaveClockStreamList.clear();
}

int64_t TLiveClockStream::GetPositionLocked() const {
  const int32_t perMS = FParentLiveClockStreamManager ? FParentLiveClockStreamManager->SampleRateForMS() : 10'000;
  // 250 ms at rate 2.0 and 10,000 units per ms advance the position by 5,000,000.
  const double advance = double(GMM_Clock() - FTimeGetTimeOffset) * FSpeedRate * double(perMS);
  return int64_t(std::nearbyint(advance)) + FTimeGetTimeDynamicBasePosition;
}

int64_t TLiveClockStream::GetPosition() {
  std::scoped_lock lock(FGetSet_CS);
  return GetPositionLocked();
}

// Slave offsets stay untouched, so a jump also moves each playing slave by the jump times its
// rate.
void TLiveClockStream::SetPosition(int64_t Value) {
  std::scoped_lock lock(FGetSet_CS);
  FPosition = Value;
  FTimeGetTimeDynamicBasePosition = Value;
  FTimeGetTimeOffset = GMM_Clock();
}

void TLiveClockStream::SetSpeedRate(double Value) {
  std::scoped_lock lock(FGetSet_CS);
  // Taken at the old rate, before rate and start time change. After 100 ms at 1.0 the base grows
  // by 1,000,000 and the new rate counts from there.
  FTimeGetTimeDynamicBasePosition = GetPositionLocked();
  FSpeedRate = Value;
  FTimeGetTimeOffset = GMM_Clock();
}

double TLiveClockStream::SpeedRate() {
  std::scoped_lock lock(FGetSet_CS);
  return FSpeedRate;
}

// Callers with the same ID share one slave, and each call must be paired with a release. A new
// slave starts stopped at rate 0.
bool TLiveClockStream::SlaveClockStream_Add(const QString& ID, TLiveClockStream_Slave*& Slave) {
  std::scoped_lock lock(FSlaveAddRemove_CS);
  auto it = FSlaveClockStreamList.find(ID);
  if (it == FSlaveClockStreamList.end()) it = FSlaveClockStreamList.emplace(ID, new TLiveClockStream_Slave(this, ID)).first;
  Slave = it->second;
  Slave->RefCount_Inc();
  return true;
}

// Never creates a slave; on success the caller owes a release.
bool TLiveClockStream::SlaveClockStream_Get(const QString& ID, TLiveClockStream_Slave*& Slave) {
  std::scoped_lock lock(FSlaveAddRemove_CS);
  const auto it = FSlaveClockStreamList.find(ID);
  if (it == FSlaveClockStreamList.end()) {
    Slave = nullptr;
    return false;
  }
  Slave = it->second;
  Slave->RefCount_Inc();
  return true;
}

bool TLiveClockStream::SlaveClockStream_Release(TLiveClockStream_Slave*& Slave) {
  if (!Slave) return false;
  // Held from the decrement to the delete, so no other thread can fetch the slave while it is
  // being freed.
  std::scoped_lock lock(FSlaveAddRemove_CS);
  TLiveClockStream_Slave* slave = Slave;
  Slave = nullptr;
  slave->RefCount_Dec();
  if (slave->RefCount() > 0) return false;
  bool removed = false;
  const auto it = FSlaveClockStreamList.find(slave->FID);
  // Erases the entry only if it is this very slave, not another one under the same ID.
  if (it != FSlaveClockStreamList.end() && it->second == slave) {
    FSlaveClockStreamList.erase(it);
    removed = true;
  }
  delete slave;
  return removed;
}

int32_t TLiveClockStream::SlaveCount() {
  std::scoped_lock lock(FSlaveAddRemove_CS);
  return int32_t(FSlaveClockStreamList.size());
}

bool TLiveClockStream::DUDEVO_SyncLiveClockSlaves_Process(const QString& SendStr) {
  QString rest = SendStr;
  const QString id = NextField(rest);
  TLiveClockStream_Slave* slave = nullptr;
  // The temporary reference keeps the slave alive while its fields are written. State for an
  // unknown ID is dropped.
  if (!SlaveClockStream_Get(id, slave)) return false;
  slave->DUDEVO_Sync_ProcessStr(rest);
  SlaveClockStream_Release(slave);
  return true;
}

bool TLiveClockStream::DUDEVO_SyncLiveClockSlaves_SendStatus(TLiveClockStream_Slave* Slave) {
  if (!Slave || !GMM_IsServerEdition()) return false;
  IGMM_LANGroup* lan = GMMLANGroup();
  if (!lan || !lan->Server_GetIsEnabled()) return false;
  // For address 0 and ID "AS5" the parameter reads "0;AS5;status;rate;base;offset". The ID must
  // not contain ';', since the receiver splits there.
  const QString text = QLatin1Char('^') + LiveClockSlaveStatusCommandName() + QString::number(FAddress) +
                       QLatin1Char(';') + Slave->FID + QLatin1Char(';') + Slave->DUDEVO_Sync_SendStr() +
                       kSeparator + QStringLiteral("||") + kSeparator;
  lan->Send_CommandStrToClients(text);
  return false;
}

// ---- TLiveClockStreamManager ----

TLiveClockStreamManager::TLiveClockStreamManager(TGlobalMediaManager* Parent) : FParentGlobalMediaManager(Parent) {
  // The index in the list must equal the address, because lookup goes by index.
  FLiveClockStreams.push_back(new TLiveClockStream(this, 0));
  FLiveClockStreams.push_back(new TLiveClockStream(this, 1));
}

TLiveClockStreamManager::~TLiveClockStreamManager() {
  for (TLiveClockStream*& stream : FLiveClockStreams) delete stream;
  FLiveClockStreams.clear();
}

int32_t TLiveClockStreamManager::SampleRateForMS() const {
  return FParentGlobalMediaManager ? FParentGlobalMediaManager->SampleRateForMS() : 10'000;
}

TLiveClockStream* TLiveClockStreamManager::GetLiveClockStream(int32_t Address) {
  if (Address < 0 || Address >= int32_t(FLiveClockStreams.size())) return nullptr;
  return FLiveClockStreams[size_t(Address)];
}

bool TLiveClockStreamManager::DUDEVO_SyncLiveClockSlaves_Process(const QString& SendStr) {
  QString parameter;
  IGMM_LANGroup* lan = GMMLANGroup();
  const QString name = LiveClockSlaveStatusCommandName();
  const bool found = lan ? lan->ExtractCommandString(name, SendStr, parameter)
                         : GMM_ExtractCommandString(name, SendStr, parameter);
  if (!found) return false;
  bool ok = false;
  const int32_t address = NextField(parameter).toInt(&ok);
  // An unreadable address becomes -1, which finds no stream. The result is still true: it says the
  // command was recognised, not that a slave was updated.
  if (TLiveClockStream* stream = GetLiveClockStream(ok ? address : -1)) stream->DUDEVO_SyncLiveClockSlaves_Process(parameter);
  return true;
}
