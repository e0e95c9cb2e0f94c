// The FAudio side of the output manager and the wave players.
#include "audio/WaveMixer.h"
#include "audio/XAudio2_Manager.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {
QString FromWide(const int16_t* W) {
  QString s;
  for (int i = 0; i < 256 && W[i]; ++i) s.append(QChar(char16_t(W[i])));
  return s;
}
QString HResultText(uint32_t R) { return QStringLiteral("0x%1").arg(R, 8, 16, QLatin1Char('0')); }
}  // namespace

QString SpeakerConfigInfoStr(uint32_t Mask) {
  switch (Mask) {
    case 4: return QStringLiteral("[MONO]");
    case 3: return QStringLiteral("[STEREO]");
    case 263: return QStringLiteral("[SURROUND]");
    case 51: return QStringLiteral("[QUAD]");
    case 8: return QStringLiteral("[SUPER_WOOFER]");
    case 63: return QStringLiteral("[5POINT1]");
    case 1551: return QStringLiteral("[5POINT1_SURROUND]");
    case 255: return QStringLiteral("[7POINT1]");
    case 1599: return QStringLiteral("[7POINT1_SURROUND]");
    default: return QStringLiteral("[?") + QString::number(Mask) + QStringLiteral("?]");
  }
}

// ---- device ----

TXAudio2WavePlayerEngineCallback::TXAudio2WavePlayerEngineCallback(TXAudio2Device* ParentDevice)
    : FAudioEngineCallback{}, FParentDevice(ParentDevice) {
  OnProcessingPassStart = [](FAudioEngineCallback*) {};
  OnProcessingPassEnd = [](FAudioEngineCallback*) {};
  OnCriticalError = [](FAudioEngineCallback* C, uint32_t Error) {
    TXAudio2Device* d = static_cast<TXAudio2WavePlayerEngineCallback*>(C)->FParentDevice;
    d->FParentManager->RequestCriticalErrorRecovery(d->FDevID, Error);
  };
}

TXAudio2Device::TXAudio2Device(TXAudio2Manager* ParentManager, int32_t DevID)
    : FParentManager(ParentManager), FDevID(DevID) {}

TXAudio2Device::~TXAudio2Device() { Reset(); }

void TXAudio2Device::Reset() {
  if (FDeviceMasteringVoice) FAudioVoice_DestroyVoice(FDeviceMasteringVoice);
  FDeviceMasteringVoice = nullptr;
  if (FEngine) {
    FAudio_UnregisterForCallbacks(FEngine, &FXAudio2WavePlayerEngineCallback);
    FAudio_Release(FEngine);
  }
  FEngine = nullptr;
}

// ---- manager ----

TXAudio2Manager::~TXAudio2Manager() {
  DeInitializeXAudio2();
  if (FPlatformAudioHeld) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void TXAudio2Manager::Log(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("ORV XAudio2Manager")); }

void TXAudio2Manager::GetAudioEndPoints() {
  FAudioEndPoints.assign(1, TAudioEndPoint{});
  TAudioEndPoint& def = FAudioEndPoints[0];
  def.sName = def.Description = QStringLiteral("[System default]");
  def.SpeakerConfigInfoStr = QStringLiteral("[]");
  if (!FPlatformAudioHeld) FPlatformAudioHeld = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  FAudio* probe = nullptr;
  if (FAudioCreate(&probe, 0, FAUDIO_DEFAULT_PROCESSOR) != 0 || !probe) {
    Log(QStringLiteral("Listing sound devices failed: only the system default is offered"));
    return;
  }
  uint32_t count = 0;
  FAudio_GetDeviceCount(probe, &count);
  // FAudio's device 0 is the default entry; the others follow with their own index.
  for (uint32_t i = 1; i < count; ++i) {
    FAudioDeviceDetails d{};
    if (FAudio_GetDeviceDetails(probe, i, &d) != 0) break;
    TAudioEndPoint e;
    e.iID = int32_t(i);
    e.sName = FromWide(d.DisplayName);
    e.pwszID = FromWide(d.DeviceID);
    e.dwSpeakerConfig = d.OutputFormat.dwChannelMask;
    e.SpeakerConfigInfoStr = SpeakerConfigInfoStr(e.dwSpeakerConfig);
    e.Description = e.sName + QStringLiteral(" ") + e.SpeakerConfigInfoStr;
    FAudioEndPoints.push_back(e);
  }
  FAudio_Release(probe);
}

bool TXAudio2Manager::CheckInitialization(int32_t aDevID, bool Forced) {
  if (FAudioEndPoints.empty()) {
    GetAudioEndPoints();
    const size_t n = FAudioEndPoints.size();
    FXAudio2Devices.clear();
    FXAudio2Devices.resize(n);
    FDevIDisChecked.assign(n, false);
    FDevIDisOK.assign(n, false);
  }
  const int32_t count = AudioDevicesCount();
  if (aDevID >= count) return false;
  if (aDevID >= 0) {
    if (!FDevIDisChecked[size_t(aDevID)] || Forced) CheckInitializationOfDevice(aDevID);
    const bool ok = FDevIDisOK[size_t(aDevID)];
    if (ok) FInitialized = true;
    return ok;
  }
  if (!FInitialized || Forced) {
    Log(QStringLiteral("Check Initializing available Sound devices..."));
    for (int32_t i = 0; i < count; ++i) CheckInitializationOfDevice(i);
    Log(QStringLiteral("Check Initializing available Sound devices...done"));
    FInitialized = true;
  }
  return FInitialized;
}

bool TXAudio2Manager::CheckInitializationOfDevice(int32_t DevID) {
  FDevIDisChecked[size_t(DevID)] = true;
  FDevIDisOK[size_t(DevID)] = false;
  const TAudioEndPoint& e = FAudioEndPoints[size_t(DevID)];
  auto& dev = FXAudio2Devices[size_t(DevID)];
  // A forced check while players hold voices on this engine keeps the engine.
  if (dev && dev->Engine() && dev->MasteringVoice()) {
    FDevIDisOK[size_t(DevID)] = true;
    return true;
  }
  if (dev) dev->Reset();
  else dev = std::make_unique<TXAudio2Device>(this, DevID);
  uint32_t r = 0;
  r = FAudioCreate(&dev->FEngine, 0, FAUDIO_DEFAULT_PROCESSOR);
  if (r != 0 || !dev->FEngine) {
    dev->FEngine = nullptr;
    Log(QStringLiteral("XAudio2Create[") + e.Description + QStringLiteral("]: ") + HResultText(r));
    return false;
  }
  r = FAudio_RegisterForCallbacks(dev->FEngine, &dev->FXAudio2WavePlayerEngineCallback);
  if (r != 0) {
    Log(QStringLiteral("CreateMasteringVoice[") + e.Description + QStringLiteral("].Engine.RegisterForCallbacks: ") +
        HResultText(r));
    dev->Reset();
    return false;
  }
  const uint32_t index = e.iID >= 0 ? uint32_t(e.iID) : 0;
  r = FAudio_CreateMasteringVoice(dev->FEngine, &dev->FDeviceMasteringVoice, 0, 0, 0, index, nullptr);
  if (r != 0 || !dev->FDeviceMasteringVoice) {
    dev->FDeviceMasteringVoice = nullptr;
    Log(QStringLiteral("CreateMasteringVoice[") + e.Description + QStringLiteral("]: ") + HResultText(r));
    dev->Reset();
    Log(QStringLiteral("Initialize[") + QString::number(DevID) + QStringLiteral(": ") + e.Description +
        QStringLiteral("]: FAILED"));
    return false;
  }
  FDevIDisOK[size_t(DevID)] = true;
  Log(QStringLiteral("Initialize[") + QString::number(DevID) + QStringLiteral(": ") + e.Description +
      QStringLiteral("]: OK"));
  return true;
}

TXAudio2Device* TXAudio2Manager::AudioDevice(int32_t Index) {
  if (Index < 0) return nullptr;
  if (Index >= AudioDevicesCount() || !FXAudio2Devices[size_t(Index)] || !FXAudio2Devices[size_t(Index)]->Engine())
    CheckInitialization(Index, false);
  if (Index >= AudioDevicesCount()) return nullptr;
  return FXAudio2Devices[size_t(Index)].get();
}

const TAudioEndPoint* TXAudio2Manager::AudioEndPoint(int32_t Index) const {
  return Index >= 0 && Index < AudioDevicesCount() ? &FAudioEndPoints[size_t(Index)] : nullptr;
}
QString TXAudio2Manager::AudioDeviceDescr(int32_t Index) const {
  const TAudioEndPoint* e = AudioEndPoint(Index);
  return e ? e->Description : QString();
}
QString TXAudio2Manager::AudioSpeakerConfigInfoStr(int32_t Index) const {
  const TAudioEndPoint* e = AudioEndPoint(Index);
  return e ? e->SpeakerConfigInfoStr : QStringLiteral("[index error]");
}
bool TXAudio2Manager::DevIDisOK(int32_t Index) const {
  return Index >= 0 && Index < AudioDevicesCount() && FDevIDisOK[size_t(Index)];
}
TXAudio2WavePlayer* TXAudio2Manager::XAudio2WavePlayer(int32_t Index) const {
  return Index >= 0 && Index < NumXAudio2WavePlayers() ? FPlayers[size_t(Index)] : nullptr;
}
int32_t TXAudio2Manager::WavePlayer_ActualDevID(int32_t Index) const {
  const TXAudio2WavePlayer* p = XAudio2WavePlayer(Index);
  return p ? p->ActualDevID() : -1;
}
void TXAudio2Manager::RegisterPlayer(TXAudio2WavePlayer* P) { FPlayers.push_back(P); }
void TXAudio2Manager::UnregisterPlayer(TXAudio2WavePlayer* P) {
  FPlayers.erase(std::remove(FPlayers.begin(), FPlayers.end(), P), FPlayers.end());
}

void TXAudio2Manager::DeInitializeXAudio2() {
  Log(QStringLiteral("Releasing Sound devices..."));
  FInitialized = false;
  // Source voices go first, then each mastering voice, then its engine.
  for (TXAudio2WavePlayer* p : FPlayers) p->DeInitialize(-1);
  for (auto& d : FXAudio2Devices) d.reset();
  FXAudio2Devices.clear();
  FAudioEndPoints.clear();
  FDevIDisChecked.clear();
  FDevIDisOK.clear();
  // Errors the released engines reported before they went are answered by this release: the
  // burst gets one re-creation.
  FCriticalErrorPending.store(false);
  Log(QStringLiteral("Releasing Sound devices...OK"));
}

void TXAudio2Manager::RequestCriticalErrorRecovery(int32_t DevID, uint32_t Error) {
  if (FCriticalErrorPending.exchange(true)) return;
  FCriticalErrorDevID.store(DevID);
  FCriticalErrorCode.store(Error);
}

bool TXAudio2Manager::HandlePendingCriticalError() {
  if (!FCriticalErrorPending.load()) return false;
  const int32_t dev = FCriticalErrorDevID.load();
  const QString who = dev >= 0 ? QString::number(dev) : QStringLiteral("unknown");
  const QString text = QStringLiteral("XAudio2 Engine[") + who + QStringLiteral("] critical error: ") +
                       HResultText(FCriticalErrorCode.load()) + QStringLiteral(" -> Stop and Release audio-devices...");
  Log(text);
  if (FOnCriticalError) FOnCriticalError(text);
  else DeInitializeXAudio2();
  // Errors of the burst that came while the recovery ran are answered by it.
  FCriticalErrorPending.store(false);
  return true;
}

void TXAudio2Manager::IdleAction(QObject*, int64_t IdleTime) {
  HandlePendingCriticalError();
  const int64_t now = GetGlobalMSecClock();
  if (now < NextIdleActionTime) return;
  const bool late = NextIdleActionTime != 0 && now - NextIdleActionTime >= 300;
  NextIdleActionTime = now + 200;
  if (!FInitialized && FAudioEndPoints.empty()) {
    NextTimeToDeInitializeXAudio2 = IdleTime + 2000;
    return;
  }
  const bool busy = late || (FOutputBusy && FOutputBusy());
  if (busy || NextTimeToDeInitializeXAudio2 == 0) {
    NextTimeToDeInitializeXAudio2 = IdleTime + 2000;
    return;
  }
  if (IdleTime < NextTimeToDeInitializeXAudio2) return;
  for (TXAudio2WavePlayer* p : FPlayers)
    if (p->Initialized() && p->Status() != msStopped) {
      NextTimeToDeInitializeXAudio2 = IdleTime + 2000;
      return;
    }
  Log(QStringLiteral("Idle in stopped mode (non fullscreen) for 2s++..."));
  DeInitializeXAudio2();
  NextTimeToDeInitializeXAudio2 = IdleTime + 2000;
}

// ---- wave player: lifetime, binding ----

TXAudio2WavePlayerVoiceCallback::TXAudio2WavePlayerVoiceCallback(TXAudio2WavePlayer* ParentPlayer)
    : FAudioVoiceCallback{}, FParentXAudio2Player(ParentPlayer) {
  OnVoiceProcessingPassStart = [](FAudioVoiceCallback*, uint32_t) {};
  OnVoiceProcessingPassEnd = [](FAudioVoiceCallback*) {};
  OnStreamEnd = [](FAudioVoiceCallback*) {};
  OnBufferStart = [](FAudioVoiceCallback*, void*) {};
  OnBufferEnd = [](FAudioVoiceCallback* C, void* Ctx) {
    static_cast<TXAudio2WavePlayerVoiceCallback*>(C)->FParentXAudio2Player->OnBufferEnd(Ctx);
  };
  OnLoopEnd = [](FAudioVoiceCallback*, void*) {};
  // The player's thread writes the hint; the engine's error path re-creates the output.
  OnVoiceError = [](FAudioVoiceCallback* C, void*, uint32_t Error) {
    TXAudio2WavePlayer* p = static_cast<TXAudio2WavePlayerVoiceCallback*>(C)->FParentXAudio2Player;
    p->FVoiceErrorReport.store(Error ? Error : 0x80004005u);
    p->Wake();
    p->FParent->RequestCriticalErrorRecovery(p->FActual_DevID, Error);
  };
}

TXAudio2WavePlayer::~TXAudio2WavePlayer() {
  FTerminate = true;
  Wake();
  if (FThread.joinable()) FThread.join();
  DeInitialize(-1);
  if (FParent) FParent->UnregisterPlayer(this);
}

bool TXAudio2WavePlayer::Initialize(int32_t UsedByWavePlayerNr, const QString& DevName, int32_t DevIndex,
                                    int32_t Channels, int32_t SampleRate) {
  std::scoped_lock l(CS_SourceVoiceAccess);
  if (FInitialized) return true;
  FUsedByWavePlayerNr = UsedByWavePlayerNr;
  FParent->CheckInitialization(std::numeric_limits<int32_t>::max(), false);  // lists the endpoints only
  int32_t dev = -1;
  if (!DevName.isEmpty()) {
    for (int32_t i = FParent->AudioDevicesCount() - 1; i >= 0 && dev < 0; --i)
      if (FParent->AudioDeviceDescr(i).contains(DevName)) dev = i;
    if (dev < 0 && FIndex == 0) dev = 0;  // player A falls back to the default
  } else if (DevIndex >= 0 && DevIndex < FParent->AudioDevicesCount()) {
    dev = DevIndex;
  }
  // Another player already bound to that endpoint keeps it.
  for (int32_t i = 0; dev >= 0 && i < FParent->NumXAudio2WavePlayers(); ++i) {
    TXAudio2WavePlayer* o = FParent->XAudio2WavePlayer(i);
    if (o != this && o->Initialized() && o->ActualDevID() == dev) {
      HintOutput(FName + QStringLiteral(": device [") + FParent->AudioDeviceDescr(dev) +
                 QStringLiteral("] is used by ") + o->Name());
      dev = -1;
    }
  }
  if (dev < 0) {
    FActual_DevID = -1;
    HintOutput(FName + QStringLiteral(" [-1] OFF"));
    if (!DevName.isEmpty()) HintOutput(QStringLiteral("line!!! [") + DevName + QStringLiteral("]"));
    return false;
  }
  if (!FParent->CheckInitialization(dev, true)) return false;
  TXAudio2Device* d = FParent->AudioDevice(dev);
  if (!d || !d->Engine()) return false;
  FWaveFormat.Format.nChannels = uint16_t(std::clamp(Channels, 1, 9));
  FWaveFormat.Format.nSamplesPerSec = uint32_t(std::clamp(SampleRate, 11025, 192000));
  UpdateFormat();
  FAudioWaveFormatExtensible fmt{};
  static_assert(sizeof(fmt) == 40);
  fmt.Format.wFormatTag = FWaveFormat.Format.wFormatTag;
  fmt.Format.nChannels = FWaveFormat.Format.nChannels;
  fmt.Format.nSamplesPerSec = FWaveFormat.Format.nSamplesPerSec;
  fmt.Format.nAvgBytesPerSec = FWaveFormat.Format.nAvgBytesPerSec;
  fmt.Format.nBlockAlign = FWaveFormat.Format.nBlockAlign;
  fmt.Format.wBitsPerSample = FWaveFormat.Format.wBitsPerSample;
  fmt.Format.cbSize = 22;
  fmt.Samples.wValidBitsPerSample = FWaveFormat.wValidBitsPerSample;
  fmt.dwChannelMask = FWaveFormat.dwChannelMask;
  static_assert(sizeof(fmt.SubFormat) == sizeof(FWaveFormat.SubFormat));
  std::memcpy(&fmt.SubFormat, &FWaveFormat.SubFormat, sizeof(fmt.SubFormat));
  const uint32_t r = FAudio_CreateSourceVoice(d->Engine(), &FVoice, &fmt.Format, 0, FAUDIO_MAX_FREQ_RATIO,
                                              &FXAudio2SourceVoiceCallback, nullptr, nullptr);
  if (r != 0 || !FVoice) {
    FVoice = nullptr;
    HintOutput(FName + QStringLiteral(".CreateSourceVoice failed: ") + HResultText(r));
    return false;
  }
  FActual_DevID = dev;
  ApplyVoiceSettings();
  CalcGetPlayPositionFrequency(0);
  FRing.assign(size_t(FBlockAnzahl) * size_t(FBlockSize), 0);
  FRingGeneration.fetch_add(1);
  FSamplesPerBlock = FBlockSize / std::max<int32_t>(1, FWaveFormat.Format.nBlockAlign);
  PeakDataUpdateConfiguration();
  FNeedsFullPreparation = true;
  FInitialized = true;
  if (!FThread.joinable()) FThread = std::thread([this] { Execute(); });
  HintOutput(FName + QStringLiteral(" [") + QString::number(dev) + QStringLiteral("] ") + FParent->AudioDeviceDescr(dev));
  return true;
}

void TXAudio2WavePlayer::DeInitialize(int32_t UsedByWavePlayerNr) {
  std::scoped_lock l(CS_SourceVoiceAccess);
  if (!FInitialized && !FVoice) return;
  FInitialized = false;
  StopAndFlushSoundBuffers();
  if (FVoice) FAudioVoice_DestroyVoice(FVoice);
  FVoice = nullptr;
  FStatus = msStopped;
  FActual_DevID = -1;
  FUsedByWavePlayerNr = UsedByWavePlayerNr;
}

// ---- wave player: status, ring, clock ----

void TXAudio2WavePlayer::Wake() {
  FWakeCounter.fetch_add(1);
  FWakeCounter.notify_one();
}

void TXAudio2WavePlayer::SignalBufferNeedsToBePrepared() {
  if (FStatus == msPaused || FStatus == msPlaying) Wake();
}

void TXAudio2WavePlayer::RequestMixAgain() {
  // A paused ring is mixed again once it plays: a start and a trigger in one go (a show
  // controller's) reach the player in either order.
  const TMediaStatus s = FStatus.load();
  if (s != msPlaying && s != msPaused) return;
  FMixAgainTries = 0;
  FMixAgainWanted = true;
  if (s == msPlaying) Wake();
}

void TXAudio2WavePlayer::StopAndFlushSoundBuffers() {
  std::scoped_lock l(CS_SourceVoiceAccess);
  FFlushing = true;
  if (FVoice) {
    FAudioSourceVoice_Stop(FVoice, 0, FAUDIO_COMMIT_NOW);
    FAudioSourceVoice_FlushSourceBuffers(FVoice);
    // Flushed buffers still report their end; wait until the voice holds none.
    for (int i = 0; i < 2000 && FQueued.load() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  FVoiceRunning = false;
  FQueued = 0;
  FRingGeneration.fetch_add(1);
  FEndedRead.store(FEndedWrite.load());
  FClockSeq.fetch_add(1);
  FClockSamples.store(0);
  FClockTime100ns.store(GetGlobalClock100ns());
  FClockSeq.fetch_add(1);
  FFlushing = false;
}

// The caller waits for the preparation after letting go of the voice lock the thread needs.
void TXAudio2WavePlayer::PreparePaused() {
  StopAndFlushSoundBuffers();
  FNeedsFullPreparation = true;
  FStatus = msPaused;
  FBuffersPrepared = false;
  Wake();
}

void TXAudio2WavePlayer::SetStatus(TMediaStatus Value) {
  if (Value == FStatus.load()) return;
  if (Value == msPlaying && FStatus.load() == msStopped) {
    SetStatus(msPaused);
    if (FStatus.load() != msPaused) return;
  }
  bool wait = false;
  {
    std::scoped_lock l(CS_SourceVoiceAccess);
    wait = SwitchTo(Value);
  }
  if (wait) WaitForBuffersPrepared(5000);
}

bool TXAudio2WavePlayer::SwitchTo(TMediaStatus Value) {
  switch (Value) {
    case msStopped:
      FStatus = msStopped;
      StopAndFlushSoundBuffers();
      break;
    case msPaused:
      if (FStatus == msPlaying) {
        if (FVoice) FAudioSourceVoice_Stop(FVoice, 0, FAUDIO_COMMIT_NOW);
        FVoiceRunning = false;
        FStatus = msPaused;
        if (!FNeedsFullPreparation) return false;
      }
      if (!FInitialized || !FVoice) return false;
      PreparePaused();
      return true;
    case msPlaying:
      if (!FInitialized || !FVoice) return false;
      if (FVoiceSettingsPending.load()) ApplyVoiceSettings();
      FStatus = msPlaying;
      FClockSeq.fetch_add(1);
      FClockTime100ns.store(GetGlobalClock100ns());
      FClockSeq.fetch_add(1);
      if (!FVoiceRunning) {
        const uint32_t r = FAudioSourceVoice_Start(FVoice, 0, FAUDIO_COMMIT_NOW);
        if (r != 0) {
          HintOutput(QStringLiteral("XAudio2SourceVoice.Start() failed: ") + HResultText(r));
          FStatus = msPaused;
          return false;
        }
        FVoiceRunning = true;
      }
      // A live sound that began while the ring waited is mixed into it now.
      if (FMixAgainWanted.load()) Wake();
      break;
    default:
      break;
  }
  return false;
}

bool TXAudio2WavePlayer::WaitForBuffersPrepared(int32_t TimeOutMS) {
  const int64_t start = GetGlobalMSecClock();
  const bool main = IsMainThread();
  bool prepared = false;
  for (;;) {
    bool signalled = false;
    {
      std::unique_lock l(FPreparedLock);
      signalled = FPreparedCV.wait_for(l, std::chrono::milliseconds(500), [this] {
        return FBuffersPrepared.load() || (FMixer && FMixer->NewRequestWaitingEvent().WaitFor(0));
      });
      prepared = FBuffersPrepared.load();
    }
    if (signalled || GetGlobalMSecClock() - start > TimeOutMS) break;
    if (main) {
      LogEntry(QStringLiteral("Waiting for audiobuffers to be prepared..."), true, false, FName);
      ProcessMessagesThrottled();
    }
  }
  LogEntry(QStringLiteral("Waited for audiobuffers to be prepared: ") + (prepared ? QStringLiteral("True") : QStringLiteral("False")) +
               QStringLiteral(" (") + QString::number(GetGlobalMSecClock() - start) + QStringLiteral("ms)"),
           true, false, FName);
  return prepared;
}

bool TXAudio2WavePlayer::PushEnded(int32_t Block) {
  const uint32_t w = FEndedWrite.load(std::memory_order_relaxed);
  if (w - FEndedRead.load(std::memory_order_acquire) >= 20) return false;
  FEndedRing[w % 20].store(Block, std::memory_order_relaxed);
  FEndedWrite.store(w + 1, std::memory_order_release);
  return true;
}

int32_t TXAudio2WavePlayer::PopEnded() {
  const uint32_t r = FEndedRead.load(std::memory_order_relaxed);
  if (r == FEndedWrite.load(std::memory_order_acquire)) return -1;
  const int32_t b = FEndedRing[r % 20].load(std::memory_order_relaxed);
  FEndedRead.store(r + 1, std::memory_order_release);
  return b;
}

// FAudio's audio thread: no lock, no allocation, no logging.
void TXAudio2WavePlayer::OnBufferEnd(void* Context) {
  const int32_t left = FQueued.fetch_sub(1) - 1;
  if (FFlushing.load()) return;
  // The voice plays nothing until a refill arrives: the player's thread reports it.
  if (left <= 0 && FStatus.load() == msPlaying) {
    FQueueRanDry = true;
    FQueueRanDryReport = true;
    FNeedsFullPreparation = true;
  }
  FClockSeq.fetch_add(1, std::memory_order_acq_rel);
  FClockSamples.store(FClockSamples.load(std::memory_order_relaxed) + FSamplesPerBlock, std::memory_order_relaxed);
  FClockTime100ns.store(GetGlobalClock100ns(), std::memory_order_relaxed);
  FClockSeq.fetch_add(1, std::memory_order_release);
  PushEnded(int32_t(reinterpret_cast<intptr_t>(Context)));
  if (FStatus.load() == msPlaying) Wake();
}

int64_t TXAudio2WavePlayer::PlayedSamples() const {
  for (;;) {
    const uint32_t s = FClockSeq.load(std::memory_order_acquire);
    if (s & 1) continue;
    const int64_t v = FClockSamples.load(std::memory_order_relaxed);
    if (FClockSeq.load(std::memory_order_acquire) == s) return v;
  }
}

int64_t TXAudio2WavePlayer::PlayedSamplesInterpolated(double Rate) const {
  for (;;) {
    const uint32_t s = FClockSeq.load(std::memory_order_acquire);
    if (s & 1) continue;
    const int64_t v = FClockSamples.load(std::memory_order_relaxed);
    const int64_t t = FClockTime100ns.load(std::memory_order_relaxed);
    if (FClockSeq.load(std::memory_order_acquire) != s) continue;
    if (FStatus.load() != msPlaying || !FVoiceRunning.load()) return v;
    const double elapsed = double(GetGlobalClock100ns() - t) * 1e-7;
    const int64_t add = int64_t(elapsed * FWaveFormat.Format.nSamplesPerSec * std::abs(Rate));
    return v + std::clamp<int64_t>(add, 0, FSamplesPerBlock);
  }
}

// The player's thread holds the voice lock for a whole fill; the main thread must not wait for
// it (the sync re-rates players every 10 ms): a busy voice takes the values after that fill.
void TXAudio2WavePlayer::SetPlaybackRate(double Rate) {
  FPlaybackRate = Rate;
  std::unique_lock l(CS_SourceVoiceAccess, std::try_to_lock);
  if (l.owns_lock()) ApplyVoiceSettings();
  else FVoiceSettingsPending = true;
}

void TXAudio2WavePlayer::SetVolume(int32_t V) {
  FVolume = std::clamp(V, 0, 100);
  std::unique_lock l(CS_SourceVoiceAccess, std::try_to_lock);
  if (l.owns_lock()) ApplyVoiceSettings();
  else FVoiceSettingsPending = true;
}

float TXAudio2WavePlayer::VoiceFrequencyRatio() {
  std::scoped_lock l(CS_SourceVoiceAccess);
  float r = 0;
  if (FVoice) FAudioSourceVoice_GetFrequencyRatio(FVoice, &r);
  return r;
}

// Expects the voice lock held.
void TXAudio2WavePlayer::ApplyVoiceSettings() {
  FVoiceSettingsPending = false;
  if (!FVoice) return;
  double rate = FPlaybackRate.load();
  if (!CheckPlaybackRate(rate)) FPlaybackRate = rate;
  FAudioSourceVoice_SetFrequencyRatio(FVoice, float(std::abs(rate)), FAUDIO_COMMIT_NOW);
  FAudioVoice_SetVolume(FVoice, float(FVolume.load()) / 100.0f, FAUDIO_COMMIT_NOW);
}

void TXAudio2WavePlayer::CalcGetPlayPositionFrequency(int32_t TransportIntervalMS) {
  int32_t f = std::max(1, FBlockSizeMS / 2);
  if (TransportIntervalMS > 0) f = std::min(f, TransportIntervalMS);
  FGetPlayPositionFrequency.store(f);
}

QString TXAudio2WavePlayer::ActualDevDescr() const {
  if (FActual_DevID < 0) return QStringLiteral("[-1] OFF");
  return QStringLiteral("[") + QString::number(FActual_DevID) + QStringLiteral("] ") +
         (FParent ? FParent->AudioDeviceDescr(FActual_DevID) : QString());
}

void TXAudio2WavePlayer::InjectVoiceError(uint32_t Error) {
  FXAudio2SourceVoiceCallback.OnVoiceError(&FXAudio2SourceVoiceCallback, nullptr, Error);
}

bool TXAudio2WavePlayer::CheckPlaybackRate(double& aPlaybackRate) {
  const double a = std::abs(aPlaybackRate);
  const double limited = std::clamp(a, 1.0 / 1024, 1024.0);
  if (limited == a) return true;
  aPlaybackRate = std::signbit(aPlaybackRate) ? -limited : limited;
  return false;
}

// ---- wave player: thread ----

bool TXAudio2WavePlayer::MixBlockAside(int32_t Block) {
  if (int32_t(FAside.size()) < FAsideBlockSize) FAside.resize(size_t(FAsideBlockSize));
  int32_t ns = 0, nb = 0;
  bool loop = false;
  const float a = float(Block) / float(FAsideBlocks), b = float(Block + 1) / float(FAsideBlocks);
  return FMixer->FillWaveDataBlock(nullptr, FAside.data(), FAsideBlockSize, a, b, ns, nb, loop, false, false,
                                   FPlaybackRate.load() < 0, this);
}

bool TXAudio2WavePlayer::StillCurrent(uint32_t Generation) const {
  return FRingGeneration.load() == Generation && FVoice && FInitialized.load() && !FFlushing.load() &&
         int32_t(FRing.size()) == FAsideBlocks * FAsideBlockSize && FBlockSize == FAsideBlockSize;
}

void TXAudio2WavePlayer::Submit(int32_t Block) {
  FAudioBuffer buf{};
  buf.AudioBytes = uint32_t(FBlockSize);
  buf.pAudioData = FRing.data() + size_t(Block) * size_t(FBlockSize);
  buf.pContext = reinterpret_cast<void*>(intptr_t(Block));
  FQueued.fetch_add(1);
  if (FAudioSourceVoice_SubmitSourceBuffer(FVoice, &buf, nullptr) != 0) FQueued.fetch_sub(1);
}

bool TXAudio2WavePlayer::NewRequestWaiting() const {
  return FMixer && FMixer->NewRequestWaitingEvent().WaitFor(0);
}

void TXAudio2WavePlayer::CountError() { FNumErrors.fetch_add(1); }

// Returns whether every fill of this pass was complete (false also when nothing could be filled).
// The mix runs without the voice lock: a fill may wait long for a reader (a whole ring up to its
// deadline), while the main thread takes that lock to start, pause or stop the voice. Blocks that
// a flush or a new ring made stale meanwhile are dropped (FFillSuperseded).
bool TXAudio2WavePlayer::FillSoundBuffer(bool Full) {
  struct TApplyPending {
    TXAudio2WavePlayer* P;
    ~TApplyPending() {
      std::scoped_lock l(P->CS_SourceVoiceAccess);
      if (P->FVoiceSettingsPending.load()) P->ApplyVoiceSettings();
    }
  } applyPending{this};
  uint32_t generation = 0;
  bool playingPass = false;
  {
    std::scoped_lock l(CS_SourceVoiceAccess);
    FNumDataBlocksAddedAtLastCall = 0;
    if (!FVoice || !FInitialized || FRing.empty()) return false;
    // A stop, flush or jump under way, or no mixer to fill from: nothing to fill, nothing to report.
    if (!FMixer || FStatus == msStopped || FFlushing.load() || NewRequestWaiting()) return true;
    // While playing only played blocks are refilled; a marked full preparation waits for a pause.
    playingPass = !Full || FStatus == msPlaying;
    if (playingPass) {
      if (FQueueRanDry.exchange(false)) HintOutput(FName + QStringLiteral(".FillSoundBuffer[Playing]: Buffer underrun error"));
    } else {
      FNumBufferUpdateTrys.fetch_add(1);
      // A retry starts from an empty voice: the blocks of the failed try go.
      StopAndFlushSoundBuffers();
      FNumErrors = 0;
      FNeedsFullPreparation = false;
    }
    generation = FRingGeneration.load();
    FAsideBlocks = FBlockAnzahl;
    FAsideBlockSize = FBlockSize;
  }
  if (playingPass) {
    bool ok = true;
    int32_t added = 0;
    for (;;) {
      int32_t b;
      {
        std::scoped_lock l(CS_SourceVoiceAccess);
        if (!StillCurrent(generation)) {
          FFillSuperseded = true;
          return false;
        }
        b = PopEnded();
      }
      if (b < 0) break;
      const int64_t from = FMixer->MixPositionOf(this);
      const bool filled = MixBlockAside(b);
      // A fill broken off before it mixed leaves the position where it was.
      NoteBlockFrom(b, FMixer->MixPositionOf(this) != from ? from : -1);
      {
        std::scoped_lock l(CS_SourceVoiceAccess);
        if (!StillCurrent(generation)) {
          FFillSuperseded = true;
          return false;
        }
        std::memcpy(FRing.data() + size_t(b) * size_t(FBlockSize), FAside.data(), size_t(FBlockSize));
        Submit(b);
      }
      ++added;
      if (!filled && !NewRequestWaiting()) {
        ok = false;
        CountError();
        HintOutput(FName + QStringLiteral(".FillSoundBuffer[") + QString::number(b) +
                   QStringLiteral(", Playing]: WaveDataBlock incomplete error"));
      }
    }
    FNumDataBlocksAddedAtLastCall = added;
    // A wake that found no ended block (its block went with the wake before) is no news.
    if (added > 1) HintOutput(QStringLiteral("Prepared ") + QString::number(added) + QStringLiteral(" sound buffer(s)"));
    return ok;
  }
  const size_t ringBytes = size_t(FAsideBlocks) * size_t(FAsideBlockSize);
  if (FAside.size() < ringBytes) FAside.resize(ringBytes);
  int32_t ns = 0, nb = 0;
  bool loop = false;
  // Paused, the ring holds what a start plays first: each try mixes from the play position.
  const bool ok = FMixer->FillWaveDataBlock(nullptr, FAside.data(), int32_t(ringBytes), 0, 1, ns, nb, loop, true, true,
                                            FPlaybackRate.load() < 0, this);
  std::scoped_lock l(CS_SourceVoiceAccess);
  if (!StillCurrent(generation)) {
    FFillSuperseded = true;
    return false;
  }
  std::memcpy(FRing.data(), FAside.data(), ringBytes);
  // Mixed in one go from the play position: each block began a block's frames after the one
  // before, up to where the mix stands now.
  const int64_t end = FMixer->MixPositionOf(this);
  for (int32_t b = 0; b < FBlockAnzahl; ++b)
    NoteBlockFrom(b, FPlaybackRate.load() < 0
                         ? -1
                         : FMixer->MixPositionFramesBefore(end, int64_t(FAsideBlocks - b) * FSamplesPerBlock));
  for (int32_t b = 0; b < FBlockAnzahl; ++b) Submit(b);
  if (NewRequestWaiting() || !FInitialized || ProgramNotRunning.load()) return false;
  if (ok) {
    FNumDataBlocksAddedAtLastCall = FBlockAnzahl;
    HintOutput(FName + QStringLiteral(".FillSoundBuffer[Full]: Prepared ALL sound buffer(s) (") +
               IntToStrDotThousands(FBlockAnzahl) + QStringLiteral(" * ") + IntToStrDotThousands(FBlockSize) +
               QStringLiteral(" bytes)"));
  } else {
    HintOutput(FName + QStringLiteral(".FillSoundBuffer[Full]: WaveDataBlock incomplete error"));
    HintOutput(FName + QStringLiteral(".FillSoundBuffer[Full]: Prepare ALL sound buffer(s) FAILED"));
  }
  if (FStatus == msPlaying && !FVoiceRunning && FAudioSourceVoice_Start(FVoice, 0, FAUDIO_COMMIT_NOW) == 0)
    FVoiceRunning = true;
  return ok;
}

void TXAudio2WavePlayer::NoteBlockFrom(int32_t Block, int64_t From) {
  if (FBlockFrom.size() != size_t(FAsideBlocks)) FBlockFrom.assign(size_t(FAsideBlocks), -1);
  if (Block >= 0 && Block < FAsideBlocks) FBlockFrom[size_t(Block)] = From;
}

// Expects the voice lock held. The voice's queue follows the ring from the block it plays: that
// one and the next (which a processing pass may reach at any time) are out of reach.
std::vector<int32_t> TXAudio2WavePlayer::BlocksNotReached() {
  std::vector<int32_t> blocks;
  FAudioVoiceState st{};
  FAudioSourceVoice_GetState(FVoice, &st, FAUDIO_VOICE_NOSAMPLESPLAYED);
  const int32_t head = int32_t(reinterpret_cast<intptr_t>(st.pCurrentBufferContext));
  for (int32_t k = 2; k < int32_t(st.BuffersQueued) && k < FAsideBlocks; ++k)
    blocks.push_back((head + k) % FAsideBlocks);
  return blocks;
}

void TXAudio2WavePlayer::MixQueuedAgain() {
  if (FStatus.load() != msPlaying || !FMixAgainWanted.exchange(false)) return;
  std::vector<int32_t> blocks;
  uint32_t generation = 0;
  int64_t resume = 0;
  const auto unknown = [this](int32_t b) { return size_t(b) >= FBlockFrom.size() || FBlockFrom[size_t(b)] < 0; };
  {
    std::scoped_lock l(CS_SourceVoiceAccess);
    if (!FVoice || !FInitialized || FRing.empty() || !FMixer || FStatus != msPlaying || !FVoiceRunning ||
        FFlushing.load() || FNeedsFullPreparation.load() || NewRequestWaiting() || FPlaybackRate.load() < 0 ||
        FBlockAnzahl != FAsideBlocks || FBlockSize != FAsideBlockSize || !FMixer->MayMixAgain(this))
      return;
    blocks = BlocksNotReached();
    // Mixed again in order: a run of blocks whose start is known, ending with the newest.
    blocks.erase(blocks.begin(), std::find_if(blocks.rbegin(), blocks.rend(), unknown).base());
    if (blocks.empty()) return;
    // Moved under the voice lock: a jump or a stop flushes the voice before it places the mix.
    generation = FRingGeneration.load();
    resume = FMixer->MixPositionOf(this);
    // The run must be what the mix made in a row up to where it stands; anything else (a block
    // that failed to queue) leaves the ring as it is.
    int64_t next = resume;
    for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) {
      if (FBlockFrom[size_t(*b)] != FMixer->MixPositionFramesBefore(next, FSamplesPerBlock)) return;
      next = FBlockFrom[size_t(*b)];
    }
    FMixer->SetMixPositionOf(this, FBlockFrom[size_t(blocks.front())]);
  }
  FMixedAgain.resize(blocks.size() * size_t(FAsideBlockSize));
  // A block mixed again in part (a reader late) would lose sound it has: it stays as it is.
  std::vector<bool> complete(blocks.size(), false);
  bool missed = false;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const int64_t from = FMixer->MixPositionOf(this);
    complete[i] = MixBlockAside(blocks[i]);
    missed = missed || FMixer->LiveSoundMissed(this);
    if (FMixer->MixPositionOf(this) == from) {  // broken off: nothing was mixed
      complete[i] = false;
      break;
    }
    std::memcpy(FMixedAgain.data() + i * size_t(FAsideBlockSize), FAside.data(), size_t(FAsideBlockSize));
  }
  std::scoped_lock l(CS_SourceVoiceAccess);
  // A flush, a jump or a new ring meanwhile placed the mix anew: what was mixed here is stale.
  if (!StillCurrent(generation)) return;
  FMixer->SetMixPositionOf(this, resume);
  // A live reader still seeking its start delivered nothing: tried again shortly, while blocks
  // remain that the voice has not reached.
  if (missed && ++FMixAgainTries < kMixAgainTries) FMixAgainWanted = true;
  const std::vector<int32_t> still = BlocksNotReached();
  for (size_t i = 0; i < blocks.size(); ++i)
    if (complete[i] && std::find(still.begin(), still.end(), blocks[i]) != still.end())
      std::memcpy(FRing.data() + size_t(blocks[i]) * size_t(FBlockSize),
                  FMixedAgain.data() + i * size_t(FAsideBlockSize), size_t(FBlockSize));
}

void TXAudio2WavePlayer::SetBuffersPrepared(bool V) {
  {
    std::scoped_lock l(FPreparedLock);
    FBuffersPrepared = V;
  }
  if (V) FPreparedCV.notify_all();
}

void TXAudio2WavePlayer::Execute() {
  FThreadID = GetCurrentThreadId();
  RegisterThreadName(QStringLiteral("ORV XAudio2WavePlayer[") + QString::number(FIndex) + QLatin1Char(']'),
                     FThreadID.load(), true);
  // A wake before the thread ran is still seen: the counter starts at 0.
  uint32_t seen = 0;
  while (!FTerminate) {
    FWakeCounter.wait(seen);
    seen = FWakeCounter.load();
    if (FTerminate) break;
    try {
      // Reported here: FAudio's callback must not log.
      if (const uint32_t e = FVoiceErrorReport.exchange(0)) HintOutput(QStringLiteral("Voice error: ") + HResultText(e));
      if (FQueueRanDryReport.exchange(false)) {
        CountError();
        HintOutput(QStringLiteral("Playback error: Audiobuffer empty"));
      }
      const TMediaStatus s = FStatus.load();
      if (ProgramNotRunning.load() || !FInitialized || (s != msPaused && s != msPlaying)) {
        SetBuffersPrepared(true);
        continue;
      }
      if (s == msPlaying) MixQueuedAgain();
      const bool ok = FillSoundBuffer(FNeedsFullPreparation.load());
      if (s == msPlaying && FMixAgainWanted.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kMixAgainPauseMS));
        Wake();
      }
      // A flush or a new ring came while mixing: the next pass sees what the player is now.
      if (FFillSuperseded.exchange(false)) {
        Wake();
        continue;
      }
      const bool playing = FStatus.load() == msPlaying;
      if (ok || playing || NewRequestWaiting() || FStatus.load() != msPaused) {
        SetBuffersPrepared(true);
        if (playing && !ok && !NewRequestWaiting() && !FFlushing.load()) {
          HintOutput(FName + QStringLiteral(".FillWaveData FAILED/incomplete while playing..."));
          FNeedsFullPreparation = true;
        }
      } else {
        // Paused: the prepared sound is what a start plays first; try again until every reader
        // delivered (a reader still loading is worth the wait, one whose load failed is not).
        HintOutput(FName + QStringLiteral(".FillWaveData failed while paused -> Force retry..."));
        FNeedsFullPreparation = true;
        SetBuffersPrepared(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(kPausedRetryPauseMS));
        Wake();
      }
    } catch (const std::exception& e) {
      HintOutput(FName + QStringLiteral(".Execute exception: ") + QString::fromUtf8(e.what()));
      FNeedsFullPreparation = true;
      SetBuffersPrepared(true);
    }
  }
}
