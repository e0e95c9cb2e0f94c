#include "visual/QMT_InteractivityManagementClasses_CaptureMotion.h"

#include "platform/HookSlot.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/QMT_InteractivityManagementClasses.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <chrono>
#include <cmath>
#include <exception>
#include <random>

namespace {

const QString kTag = QStringLiteral("ORV capture input");
const QString kMessage = QStringLiteral("^CaptureMotionData=");

void Log(const QString& Text) { LogEntry(Text, true, false, kTag); }

THookSlot<ICaptureMotionServices> g_Services{"CaptureMotionServices"};

// One generator for the whole program, seeded once (a reseed per draw repeats values within a
// clock tick).
int32_t RandomUpTo(int32_t Max) {
  static std::mutex lock;
  static std::mt19937 gen(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::lock_guard l(lock);
  return Max <= 0 ? 0 : std::uniform_int_distribution<int32_t>(0, Max)(gen);
}

QString Cut(const QString& Text) { return Text.size() > 99 ? Text.left(99) + QStringLiteral("...") : Text; }

bool ValidVar(const TQMT_CaptureInputCommandList& L, int32_t Index) {
  return Index >= 0 && Index < L.VariablesCount();
}

bool StartWindow(const TQMT_CaptureInputCommand& C, const TCaptureMotionReport& R) {
  return R.PosX > C.FInput_StartPosition_Min.x && C.FInput_StartPosition_Max.x > R.PosX &&
         R.PosY > C.FInput_StartPosition_Min.y && C.FInput_StartPosition_Max.y > R.PosY;
}

bool Matches(const TQMT_CaptureInputCommand& C, const TCaptureMotionReport& R) {
  if (!(R.Pixels > C.FInput_MinPixels)) return false;
  if (C.FInput_MinPixels < C.FInput_MaxPixels && !(R.Pixels <= C.FInput_MaxPixels)) return false;
  if (C.FInput_ID >= 0 && C.FInput_ID != R.ID) return false;
  if (!(R.SizeX > C.FInput_MinSize.x && R.SizeY > C.FInput_MinSize.y && C.FInput_MaxSize.x > R.SizeX &&
        C.FInput_MaxSize.y > R.SizeY))
    return false;
  return StartWindow(C, R);
}

void Measure(TQMT_CaptureMotionInputCommandType T, const TCaptureMotionReport& R, float& M1, float& M2) {
  switch (T) {
    case cmictPositionXY: M1 = R.PosX, M2 = R.PosY; break;
    case cmictPositionYX: M1 = R.PosY, M2 = R.PosX; break;
    case cmictPositionX: M1 = M2 = R.PosX; break;
    case cmictPositionY: M1 = M2 = R.PosY; break;
    case cmictSizeXY: M1 = R.SizeX, M2 = R.SizeY; break;
    case cmictSizeYX: M1 = R.SizeY, M2 = R.SizeX; break;
    case cmictSizeX: M1 = M2 = R.SizeX; break;
    case cmictSizeY: M1 = M2 = R.SizeY; break;
    case cmictNumberOfPixels: M1 = M2 = R.Pixels; break;
    case cmictPositionMinXY: M1 = R.MinX, M2 = R.MinY; break;
    case cmictPositionMinYX: M1 = R.MinY, M2 = R.MinX; break;
    case cmictPositionMinX: M1 = M2 = R.MinX; break;
    case cmictPositionMinY: M1 = M2 = R.MinY; break;
    case cmictPositionMaxXY: M1 = R.MaxX, M2 = R.MaxY; break;
    case cmictPositionMaxYX: M1 = R.MaxY, M2 = R.MaxX; break;
    case cmictPositionMaxX: M1 = M2 = R.MaxX; break;
    case cmictPositionMaxY: M1 = M2 = R.MaxY; break;
    default: M1 = M2 = 0; break;
  }
}

// The value set kind (0 RGB, 1 A, 2 position, 3 rotation, 4 scaling) and the three slots.
struct TOutput {
  int32_t Kind;
  int32_t Pattern;  // 0 xxx, 1 xy0, 2 x0y, 3 0xy, 4 x00, 5 0x0, 6 00x
};
bool OutputOf(TQMT_CaptureMotionOutputCommandType T, TOutput& O) {
  if (T == cmoctObject_A) {
    O = {1, 4};
    return true;
  }
  // Each group of seven in the order XYZ, XY, XZ, YZ, X, Y, Z.
  struct TGroup {
    TQMT_CaptureMotionOutputCommandType First;
    int32_t Kind;
  };
  static constexpr TGroup groups[] = {{cmoctObject_PositionXYZ, 2}, {cmoctObject_ScalingXYZ, 4},
                                      {cmoctObject_RotationXYZ, 3}, {cmoctObject_RGB, 0}};
  for (const TGroup& g : groups) {
    const int32_t i = int32_t(T) - int32_t(g.First);
    if (i >= 0 && i < 7) {
      // The colours come as RGB, RG, GB, RB, R, G, B.
      static constexpr int32_t colour[7] = {0, 1, 3, 2, 4, 5, 6};
      O = {g.Kind, g.Kind == 0 ? colour[i] : i};
      return true;
    }
  }
  return false;
}

void DriveOutput(TQMT_CaptureInputCommand& C, TQMT_CaptureInputCommandsManager& M, int32_t Address, float X, float Y) {
  TOutput o{};
  if (!OutputOf(C.FMotionOutputCommandType, o)) return;
  TQMT_InteractivityValueClass* set = CaptureMotionServices().ObjectValueSet(Address, o.Kind);
  if (set == nullptr) return;
  static constexpr float kSlots[7][3][2] = {
      // per pattern, per slot: {use x, use y}
      {{1, 0}, {1, 0}, {1, 0}}, {{1, 0}, {0, 1}, {0, 0}}, {{1, 0}, {0, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}},
      {{1, 0}, {0, 0}, {0, 0}}, {{0, 0}, {1, 0}, {0, 0}}, {{0, 0}, {0, 0}, {1, 0}}};
  TQMT_InteractivityInput in;
  in.StartTime = M.CurrentLiveClockPosition;
  in.OffsetTime = int64_t(C.FMotionCommandOffsetMS) * 10'000;
  const int32_t n = set->NumValues();
  in.Values.assign(size_t(n), 0.0f);
  in.ValuesInUse.assign(size_t(n), false);
  for (int32_t s = 0; s < 3 && s < n; ++s) {
    const float* u = kSlots[o.Pattern][s];
    in.Values[size_t(s)] = u[0] * X + u[1] * Y;
    in.ValuesInUse[size_t(s)] = u[0] != 0 || u[1] != 0;
  }
  in.ValueCalcType = C.FMotionCommandInteractivityCalcType;
  set->UpdateInput(in);
}

void EndActions(TQMT_CaptureInputCommand& C, TQMT_CaptureInputCommandsManager& M) {
  ICaptureMotionServices& s = CaptureMotionServices();
  if (!C.FExecuteAtLifeEndString.isEmpty()) s.ExecuteRemoteCommand(C.ConvertAddressVarTokenString(C.FExecuteAtLifeEndString));
  if (C.FStopTrigger)
    s.TriggerStopForPlayerAtAddress(C.GetUsedCommandAddress(),
                                    M.CurrentLiveClockPosition + int64_t(C.FStopTriggerDelayMS) * 10'000,
                                    C.FStopTriggerFadeOutMS);
}

}  // namespace

int64_t ICaptureMotionServices::ClockMS() { return GetGlobalMSecClock(); }
int64_t ICaptureMotionServices::LiveClockPosition() { return InteractivityNow(); }
TQMT_InteractivityValueClass* ICaptureMotionServices::ObjectValueSet(int32_t Address, int32_t Kind) {
  TLumaVISOManager* m = GlobalLumaVISOManager.load();
  TLumaVISO_ObjectDevice* d = m != nullptr ? m->ObjectDevice(Address) : nullptr;
  if (d == nullptr) return nullptr;
  switch (Kind) {
    case 0: return &d->InteractivityValue_RGB();
    case 1: return &d->InteractivityValue_A();
    case 2: return &d->InteractivityValue_Position();
    case 3: return &d->InteractivityValue_Rotation();
    default: return &d->InteractivityValue_Scaling();
  }
}

void SetCaptureMotionServices(ICaptureMotionServices* Services) { g_Services.Set(Services); }
ICaptureMotionServices& CaptureMotionServices() { return g_Services.Get(); }

TQMT_CaptureInputCommandsManager& GlobalCaptureInputCommandsManager() {
  static TQMT_CaptureInputCommandsManager manager;
  return manager;
}

bool ParseCaptureMotionReport(const QString& Text, TCaptureMotionReport& R, QString& Error) {
  const QStringList f = Text.split(QLatin1Char(';'));
  auto refuse = [&](const QString& Why) {
    Error = Why + QStringLiteral(": \"") + Cut(Text) + QLatin1Char('"');
    return false;
  };
  if (f.size() != 11) return refuse(QStringLiteral("Capture report without exactly 11 fields"));
  bool ok1 = false, ok2 = false;
  R.ID = f[0].trimmed().toInt(&ok1);
  R.Age = f[1].trimmed().toInt(&ok2);
  if (!ok1 || !ok2) return refuse(QStringLiteral("Capture report with a damaged ID or age"));
  float* out[9] = {&R.Pixels, &R.PosX, &R.PosY, &R.SizeX, &R.SizeY, &R.MinX, &R.MinY, &R.MaxX, &R.MaxY};
  for (int i = 0; i < 9; ++i) {
    bool ok = false;
    const double v = f[i + 2].trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 3.0e38) return refuse(QStringLiteral("Capture report with a damaged number"));
    *out[i] = float(v);
  }
  return true;
}

void ProcessCaptureMotionData_Begin(TQMT_CaptureInputCommandsManager& M) {
  ICaptureMotionServices& s = CaptureMotionServices();
  M.CurrentTime_ProcessCaptureMotionData = s.ClockMS();
  M.CurrentLiveClockPosition = s.LiveClockPosition();
}

bool ProcessCaptureMotionData(TQMT_CaptureInputCommandsManager& M, const QString& InputStr, int64_t /*FrameNr*/) {
  std::lock_guard lock(M.CurrentCommandList_CS());
  TQMT_CaptureInputCommandList* list = M.CurrentCommandList();
  if (list == nullptr || list->Count() == 0) return false;
  TCaptureMotionReport r;
  QString error;
  if (!ParseCaptureMotionReport(InputStr, r, error)) {
    Log(error);
    return false;
  }
  ICaptureMotionServices& s = CaptureMotionServices();
  const int64_t nowMS = M.CurrentTime_ProcessCaptureMotionData;
  try {
    for (int32_t k = 0; k < list->Count(); ++k) {
      TQMT_CaptureInputCommand& c = *list->Commands(k);
      const int32_t ca = c.FCommandAddress, max = c.FCommandInputVarMax;
      const bool hasIV = ValidVar(*list, c.FCommandInputVarNr);
      auto iv = [&]() { return list->InputVars(c.FCommandInputVarNr); };
      auto setIV = [&](int32_t v) { list->SetInputVars(c.FCommandInputVarNr, v); };
      if (c.NextTriggerTime == 0) {
        if (!Matches(c, r)) continue;
        c.Used_Input_ID = r.ID;
        c.Used_Input_Age = r.Age;
        int32_t addr = ca;
        if (ValidVar(*list, c.FCommandResultVarNrToAdd)) addr += list->ResultVars(c.FCommandResultVarNrToAdd);
        if (!c.FTrigger) {
          c.SetUsedCommandAddress(addr);
          if (hasIV) {
            switch (c.FCommandInputVarOperation) {
              case ivotInc:
                c.SetUsedCommandAddress(addr + iv());
                setIV(iv() + 1 > max ? 0 : iv() + 1);
                break;
              case ivotDec:
                c.SetUsedCommandAddress(addr + iv());
                setIV(iv() - 1 < 0 ? max : iv() - 1);
                break;
              case ivotShuffle:
                setIV(RandomUpTo(max));
                c.SetUsedCommandAddress(addr + iv());
                break;
              default: break;
            }
          }
          if (!c.FExecuteString.isEmpty()) s.ExecuteRemoteCommand(c.ConvertAddressVarTokenString(c.FExecuteString));
          c.NextTriggerTime = nowMS + c.FInput_LifetimeMS;
        } else {
          if (!IsTriggeredStreamFinished(c, M) || !IsTriggerReTriggerDelaySet(c, M)) continue;
          if (hasIV) {
            if (c.FCommandInputVarOperation == ivotInc || c.FCommandInputVarOperation == ivotDec) addr += iv();
            else if (c.FCommandInputVarOperation == ivotShuffle) addr += RandomUpTo(max);
            if (addr > ca + max) addr = ca;
            else if (addr < ca) addr = ca + max;
          }
          bool exists = false, local = false;
          const bool started = s.TriggerStartForPlayerAtAddress(
              addr, M.CurrentLiveClockPosition + int64_t(c.FTriggerCommandOffsetMS) * 10'000, 0, false, exists, local,
              list->CurrentID(), k);
          if (started || !(exists || !s.LANClientConnected())) {
            c.SetUsedCommandAddress(addr);
            c.TriggeredCommandReTriggerDelay_Done = false;
            if (exists && local) c.LocalTriggeredCommandAddress = addr;
            if (!c.FExecuteString.isEmpty()) s.ExecuteRemoteCommand(c.ConvertAddressVarTokenString(c.FExecuteString));
            c.NextTriggerTime = nowMS + c.FInput_LifetimeMS;
          }
          if (hasIV) {
            switch (c.FCommandInputVarOperation) {
              case ivotInc: setIV(iv() + 1 > max ? 0 : iv() + 1); break;
              case ivotDec: setIV(iv() - 1 < 0 ? max : iv() - 1); break;
              case ivotShuffle: setIV(addr - ca); break;
              default: break;
            }
          }
        }
        continue;
      }
      const int32_t a = c.GetUsedCommandAddress();
      if (a < 0 || a >= LumaVISO_NumAddresses) continue;
      if (c.Used_Input_ID != r.ID &&
          !(c.FInput_ReAssignableBeforeDeath && (c.FInput_ID < 0 || c.FInput_ID == r.ID) && StartWindow(c, r)))
        continue;
      if (c.Used_Input_Age > r.Age && !c.FMotionCommandIgnore_InputLifetime &&
          !(c.FInput_ReAssignableBeforeDeath && StartWindow(c, r)))
        continue;
      if (!(c.FInput_AreaMin.x <= r.PosX && r.PosX <= c.FInput_AreaMax.x && c.FInput_AreaMin.y <= r.PosY &&
            r.PosY <= c.FInput_AreaMax.y))
        continue;
      c.Used_Input_ID = r.ID;
      c.Used_Input_Age = r.Age;
      if (c.FMotionInputCommandType != cmictNothing && c.FMotionOutputCommandType != cmoctNothing) {
        float m1 = 0, m2 = 0;
        Measure(c.FMotionInputCommandType, r, m1, m2);
        DriveOutput(c, M, a, c.FMotionOffsetX + c.FMotionFactorX * (c.FMotionFactorOffsetX + m1),
                    c.FMotionOffsetY + c.FMotionFactorY * (c.FMotionFactorOffsetY + m2));
      }
      if (!(c.FTrigger && IsTriggeredStreamFinished(c, M))) c.NextTriggerTime = nowMS + c.FInput_LifetimeMS;
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("ProcessCaptureMotionData exception: ") + QString::fromUtf8(e.what()));
  }
  return false;
}

void ProcessCaptureMotionData_End(TQMT_CaptureInputCommandsManager& M) {
  std::lock_guard lock(M.CurrentCommandList_CS());
  TQMT_CaptureInputCommandList* list = M.CurrentCommandList();
  if (list == nullptr) return;
  const int64_t nowMS = M.CurrentTime_ProcessCaptureMotionData;
  try {
    for (int32_t k = 0; k < list->Count(); ++k) {
      TQMT_CaptureInputCommand& c = *list->Commands(k);
      if (c.NextTriggerTime <= 0 || nowMS - c.NextTriggerTime <= 100) continue;
      if (!(IsTriggeredStreamFinished(c, M) || c.FStopTrigger)) continue;
      if (!IsTriggerReTriggerDelaySet(c, M)) continue;
      c.NextTriggerTime = 0;
      c.LocalTriggeredCommandAddress = -1;
      if (!(c.FTrigger && c.FTriggerCommandReTriggerDelayMS != 0)) EndActions(c, M);
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("ProcessCaptureMotionData_End exception: ") + QString::fromUtf8(e.what()));
  }
}

bool IsTriggeredStreamFinished(TQMT_CaptureInputCommand& C, TQMT_CaptureInputCommandsManager& M) {
  if (!C.FTrigger) return true;
  if (C.NumberOfClientReferences != 0) return false;
  if (C.LocalTriggeredCommandAddress < 0) return true;
  bool exists = false, local = false;
  const bool would = CaptureMotionServices().TriggerStartForPlayerAtAddress(
      C.LocalTriggeredCommandAddress, M.CurrentLiveClockPosition + int64_t(C.FTriggerCommandOffsetMS) * 10'000, 0,
      true, exists, local, 0, 0);
  return would || !exists;
}

bool IsTriggerReTriggerDelaySet(TQMT_CaptureInputCommand& C, TQMT_CaptureInputCommandsManager& M) {
  if (C.TriggeredCommandReTriggerDelay_Done) return true;
  C.TriggeredCommandReTriggerDelay_Done = true;
  if (!C.FTrigger || C.FTriggerCommandReTriggerDelayMS <= 0) return true;
  if (C.NextTriggerTime > 0) EndActions(C, M);
  C.NextTriggerTime = M.CurrentTime_ProcessCaptureMotionData + C.FTriggerCommandReTriggerDelayMS;
  return false;
}

namespace {
TQMT_CaptureInputCommand* ClientRule(TQMT_CaptureInputCommandsManager& M, int32_t ListID, int32_t Index) {
  TQMT_CaptureInputCommandList* l = M.CurrentCommandList();
  if (l == nullptr || l->CurrentID() != ListID) return nullptr;
  return l->Commands(Index);
}
}  // namespace

bool Process_ClientTriggered_Begin(TQMT_CaptureInputCommandsManager& M, int32_t ListID, int32_t ListIndex) {
  std::lock_guard lock(M.CurrentCommandList_CS());
  TQMT_CaptureInputCommand* c = ClientRule(M, ListID, ListIndex);
  if (c == nullptr) return false;
  ++c->NumberOfClientReferences;
  return true;
}

bool Process_ClientTriggered_End(TQMT_CaptureInputCommandsManager& M, int32_t ListID, int32_t ListIndex) {
  std::lock_guard lock(M.CurrentCommandList_CS());
  TQMT_CaptureInputCommand* c = ClientRule(M, ListID, ListIndex);
  if (c == nullptr || c->NumberOfClientReferences <= 0) return false;
  --c->NumberOfClientReferences;
  return true;
}

// ---- the receiver ----

TCaptureMotionReceiver::TCaptureMotionReceiver() = default;
TCaptureMotionReceiver::~TCaptureMotionReceiver() { Stop(); }

bool TCaptureMotionReceiver::Start(const QHostAddress& BindAddress, uint16_t Port, const QHostAddress& AllowedSender) {
  Stop();
  FAllowedSender = AllowedSender;
  FSocket = std::make_unique<QUdpSocket>();
  if (!FSocket->bind(BindAddress, Port)) {
    Log(QStringLiteral("Capture input: cannot listen on ") + BindAddress.toString() + QLatin1Char(':') +
        QString::number(Port) + QStringLiteral(" (") + FSocket->errorString() + QLatin1Char(')'));
    FSocket.reset();
    return false;
  }
  QObject::connect(FSocket.get(), &QUdpSocket::readyRead, this, [this] { ReadPending(); });
  return true;
}

void TCaptureMotionReceiver::Stop() { FSocket.reset(); }

uint16_t TCaptureMotionReceiver::Port() const { return FSocket ? FSocket->localPort() : 0; }

void TCaptureMotionReceiver::ReadPending() {
  while (FSocket && FSocket->hasPendingDatagrams()) {
    const QNetworkDatagram d = FSocket->receiveDatagram(65536);
    TakeDatagram(d.data(), d.senderAddress());
  }
}

void TCaptureMotionReceiver::TakeDatagram(const QByteArray& Data, const QHostAddress& Sender) {
  if (!FAllowedSender.isNull() && !Sender.isEqual(FAllowedSender, QHostAddress::TolerantConversion)) {
    ++FDropped;
    Log(QStringLiteral("Capture input: datagram from ") + Sender.toString() + QStringLiteral(" dropped (not the capture server)"));
    return;
  }
  const QString text = QString::fromUtf8(Data);
  std::lock_guard lock(FQueueLock);
  // Records follow each other as "^CaptureMotionData=..." (separated by U+FFFD or line ends).
  qsizetype at = text.indexOf(kMessage);
  while (at >= 0) {
    const qsizetype from = at + kMessage.size();
    qsizetype next = text.indexOf(kMessage, from);
    QString record = text.mid(from, next < 0 ? -1 : next - from);
    while (!record.isEmpty() && (record.back() == QChar(0xFFFD) || record.back().isSpace())) record.chop(1);
    if (FQueue.size() >= size_t(MaxQueuedRecords)) {
      FQueue.pop_front();
      ++FDropped;
    }
    FQueue.push_back(record);
    at = next;
  }
}

int32_t TCaptureMotionReceiver::Queued() {
  std::lock_guard lock(FQueueLock);
  return int32_t(FQueue.size());
}

void TCaptureMotionReceiver::Poll(TQMT_CaptureInputCommandsManager& M, int64_t FrameNr) {
  std::deque<QString> batch;
  {
    std::lock_guard lock(FQueueLock);
    const size_t n = std::min(FQueue.size(), size_t(MaxRecordsPerFrame));
    batch.assign(FQueue.begin(), FQueue.begin() + std::ptrdiff_t(n));
    FQueue.erase(FQueue.begin(), FQueue.begin() + std::ptrdiff_t(n));
  }
  ProcessCaptureMotionData_Begin(M);
  for (const QString& r : batch) ProcessCaptureMotionData(M, r, FrameNr);
  ProcessCaptureMotionData_End(M);
}
