#pragma once
// The audio output over FAudio: the output manager lists the endpoints, makes one engine with a
// mastering voice per endpoint on demand and releases them when idle; a wave player binds to an
// endpoint, owns a source voice and a ring of blocks its own thread fills through the mixer.

#include "audio/WavePeakData.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_Types.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <FAudio.h>

void AudioChannelMixerFactors_Make_OneToOne(TQMT_AudioChannelMixerFactors* Factors);
void AudioChannelMixerFactors_Make_Downmix_Stereo(TQMT_AudioChannelMixerFactors* Factors);

QString SpeakerConfigInfoStr(uint32_t Mask);

// FAudio opens its device with one 10 ms mixing pass of buffering; a sound server that is not
// fed within that plays silence and its clock runs on without the program's count, so the play
// position falls behind the device for good. Asks the sound server for kSoundServerBufferMS
// instead (an operator's own PULSE_LATENCY_MSEC stands). Called before any thread starts.
constexpr int32_t kSoundServerBufferMS = 100;
void PrepareSoundServerBuffering();

struct TAudioEndPoint {
  int32_t iID = -1;  // the FAudio device index; -1 for the system default entry
  uint32_t dwSpeakerConfig = 0;
  QString sName, pwszID, Description, SpeakerConfigInfoStr;
  void Reset() { *this = TAudioEndPoint{}; }
};

class TXAudio2Manager;
class TXAudio2WavePlayer;
class TXAudio2Device;

// What FAudio calls for one engine, on its own thread: only a critical error does something.
struct TXAudio2WavePlayerEngineCallback : FAudioEngineCallback {
  explicit TXAudio2WavePlayerEngineCallback(TXAudio2Device* ParentDevice);
  TXAudio2Device* FParentDevice;
};

// What FAudio calls for a player's source voice, on its own thread: a played block and a voice
// error; no lock, no allocation, no logging there.
struct TXAudio2WavePlayerVoiceCallback : FAudioVoiceCallback {
  explicit TXAudio2WavePlayerVoiceCallback(TXAudio2WavePlayer* ParentPlayer);
  TXAudio2WavePlayer* FParentXAudio2Player;
};

// One FAudio engine with its mastering voice on one endpoint. Not copyable: the engine and voice
// are released once, and the engine's callback points back at this object.
class TXAudio2Device {
 public:
  TXAudio2Device(TXAudio2Manager* ParentManager, int32_t DevID);
  TXAudio2Device(const TXAudio2Device&) = delete;
  TXAudio2Device& operator=(const TXAudio2Device&) = delete;
  ~TXAudio2Device();
  // Drops the mastering voice, then the engine; the players' voices must be gone first.
  void Reset();
  FAudio* Engine() const { return FEngine; }
  FAudioMasteringVoice* MasteringVoice() const { return FDeviceMasteringVoice; }
  int32_t DevID() const { return FDevID; }

 private:
  friend class TXAudio2Manager;
  friend struct TXAudio2WavePlayerEngineCallback;
  TXAudio2Manager* FParentManager;
  int32_t FDevID;
  FAudio* FEngine = nullptr;
  FAudioMasteringVoice* FDeviceMasteringVoice = nullptr;
  TXAudio2WavePlayerEngineCallback FXAudio2WavePlayerEngineCallback{this};
};

class TXAudio2Manager final : public IGMM_AudioEngineManager {
 public:
  TXAudio2Manager();
  ~TXAudio2Manager() override;
  const TQMT_AudioChannelMixerFactors* GetAudioChannelMixerFactors_OneToOne() const { return &FOneToOne; }
  const TQMT_AudioChannelMixerFactors* GetAudioChannelMixerFactors_Downmix_Stereo() const { return &FDownmix; }

  void Finished_Initialization() override {}
  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  void DeInitializeXAudio2() override;
  int32_t AudioDevicesCount() const override { return int32_t(FAudioEndPoints.size()); }
  int32_t WavePlayer_ActualDevID(int32_t Index) const override;

  bool CheckInitialization(int32_t aDevID, bool Forced);
  bool CheckDeviceOK(int32_t aDevID, bool Forced) { return CheckInitialization(aDevID, Forced); }
  TXAudio2Device* AudioDevice(int32_t Index);
  QString AudioDeviceDescr(int32_t Index) const;
  QString AudioSpeakerConfigInfoStr(int32_t Index) const;
  const TAudioEndPoint* AudioEndPoint(int32_t Index) const;
  bool DevIDisOK(int32_t Index) const;
  bool Initialized() const { return FInitialized; }
  int32_t NumXAudio2WavePlayers() const { return int32_t(FPlayers.size()); }
  TXAudio2WavePlayer* XAudio2WavePlayer(int32_t Index) const;
  void CalcGetPlayPositionFrequency() {}

  void RegisterPlayer(TXAudio2WavePlayer* P);
  void UnregisterPlayer(TXAudio2WavePlayer* P);
  // Asked for from FAudio's thread: no lock, no allocation; the main thread's idle step carries
  // it out once per burst of errors.
  void RequestCriticalErrorRecovery(int32_t DevID, uint32_t Error);
  // What carries the recovery out (the transport's stop and re-creation of the audio output).
  void SetOnCriticalError(std::function<void(const QString&)> F) { FOnCriticalError = std::move(F); }
  // Runs a pending recovery now (the idle step does this); true when one ran.
  bool HandlePendingCriticalError();
  // The mixer's view the idle release needs: is the output busy?
  void SetOutputBusyQuery(std::function<bool()> F) { FOutputBusy = std::move(F); }

 private:
  void GetAudioEndPoints();
  bool CheckInitializationOfDevice(int32_t DevID);
  void Log(const QString& Text);

  TQMT_AudioChannelMixerFactors FOneToOne, FDownmix;
  bool FInitialized = false;
  std::vector<TAudioEndPoint> FAudioEndPoints;
  std::vector<bool> FDevIDisChecked, FDevIDisOK;
  std::vector<std::unique_ptr<TXAudio2Device>> FXAudio2Devices;
  // SDL's audio is held from the first listing to the manager's end: each engine's last release
  // would stop it, and its restart rescans the devices while its stop waits for the scan's thread
  // (a tenth of a second on the main thread at every release of the devices).
  bool FPlatformAudioHeld = false;
  std::vector<TXAudio2WavePlayer*> FPlayers;
  int64_t NextIdleActionTime = 0, NextTimeToDeInitializeXAudio2 = 0;
  std::atomic<bool> FCriticalErrorPending{false};
  std::atomic<int32_t> FCriticalErrorDevID{-1};
  std::atomic<uint32_t> FCriticalErrorCode{0};
  std::function<void(const QString&)> FOnCriticalError;
  std::function<bool()> FOutputBusy;
};

class TWaveMixer;

class TXAudio2WavePlayer {
 public:
  TXAudio2WavePlayer(TXAudio2Manager* aParentXAudio2Manager, int32_t SoundManagerIndex);
  ~TXAudio2WavePlayer();
  TXAudio2WavePlayer(const TXAudio2WavePlayer&) = delete;
  TXAudio2WavePlayer& operator=(const TXAudio2WavePlayer&) = delete;

  // The mixer whose fill makes this player's blocks (none: the player stays silent).
  void SetMixer(TWaveMixer* Mixer) { FMixer = Mixer; }
  // Binds to the endpoint whose description holds DevName (the highest index wins), else DevIndex;
  // creates the source voice and the ring. False (with a hint) when no endpoint can be used.
  bool Initialize(int32_t UsedByWavePlayerNr, const QString& DevName, int32_t DevIndex, int32_t Channels,
                  int32_t SampleRate);
  void DeInitialize(int32_t UsedByWavePlayerNr);
  bool Initialized() const { return FInitialized.load(); }
  int32_t ActualDevID() const { return FActual_DevID; }
  void SetStatus(TMediaStatus Value);
  bool WaitForBuffersPrepared(int32_t TimeOutMS);
  void MarkFullPreparation() { FNeedsFullPreparation = true; }
  void SignalBufferNeedsToBePrepared();
  // A sound that starts now (a live player) would be heard only once the blocks queued already
  // have played: the player's thread mixes those its voice has not reached yet again.
  void RequestMixAgain();
  // Samples played since the last flush; read lock-free from any thread.
  int64_t PlayedSamples() const;
  // Played samples moved on by the time since the last block end (at most one block).
  int64_t PlayedSamplesInterpolated(double Rate) const;
  void SetPlaybackRate(double Rate);
  double PlaybackRate() const { return FPlaybackRate.load(); }
  // Limits |rate| to 1/1024..1024 in place, keeping the sign; false when it had to.
  static bool CheckPlaybackRate(double& aPlaybackRate);
  // The frequency ratio the voice plays at (0 without a voice).
  float VoiceFrequencyRatio();
  // 0..100; the voice's volume is Volume / 100.
  void SetVolume(int32_t V);
  int32_t Volume() const { return FVolume.load(); }
  // The play-position update interval: half a block, at most the transport's interval (ms, 0: none).
  void CalcGetPlayPositionFrequency(int32_t TransportIntervalMS);
  int32_t GetPlayPositionFrequency() const { return FGetPlayPositionFrequency.load(); }
  QString ActualDevDescr() const;
  int32_t UsedByWavePlayerNr() const { return FUsedByWavePlayerNr; }
  int32_t NumBufferUpdateTrys() const { return FNumBufferUpdateTrys.load(); }
  // Blocks the last fill put into the ring (all of them after a full preparation that worked).
  int32_t NumDataBlocksAddedAtLastCall() const { return FNumDataBlocksAddedAtLastCall.load(); }
  // Incomplete blocks and empty voice queues since the last full preparation.
  int32_t NumErrors() const { return FNumErrors.load(); }
  // Test hook: what FAudio would call on a voice error.
  void InjectVoiceError(uint32_t Error);
  // The player's own thread (0 until it has started).
  uint32_t ThreadID() const { return FThreadID.load(); }

  const QString& Name() const { return FName; }
  void SetName(const QString& V) { FName = V; }
  TMediaStatus Status() const { return FStatus.load(); }

  // Each applies only while the player is stopped; values are clamped.
  void SetSampleRate(int32_t V);
  void SetChannels(int32_t V);
  void SetBitsPerSampleFormat(TQMT_AudioBitsPerSampleFormat V);
  void SetBlockAnzahl(int32_t V);
  void SetBlockSize(int32_t V);
  void SetBlockSizeMS(int32_t V);
  int32_t SampleRate() const { return int32_t(FWaveFormat.Format.nSamplesPerSec); }
  int32_t Channels() const { return FWaveFormat.Format.nChannels; }
  TQMT_AudioBitsPerSampleFormat BitsPerSampleFormat() const { return FBitsPerSampleFormat; }
  int32_t BlockAnzahl() const { return FBlockAnzahl; }
  int32_t BlockSize() const { return FBlockSize; }
  int32_t BlockSizeMS() const { return FBlockSizeMS; }
  int64_t BufferSizeSamples() const;
  const TWAVEFORMATEXTENSIBLE& WaveFormatEx() const { return FWaveFormat; }

  int32_t DevID() const { return FDevID; }
  void SetDevID(int32_t V) { FDevID = V; }
  const QString& DevNAME() const { return FDevNAME; }
  void SetDevNAME(const QString& V);
  void HintOutput(const QString& Text);

  TWavePeakDataSet* PeakDataPTR() { return &FPeakData; }
  void PeakDataUpdateConfiguration();

 private:
  void UpdateFormat();
  void ApplyVoiceSettings();

  friend struct TXAudio2WavePlayerVoiceCallback;
  void Execute();
  void Wake();
  bool FillSoundBuffer(bool Full);
  // Fill thread: one block mixed into the aside buffer, outside the voice lock.
  bool MixBlockAside(int32_t Block);
  // Fill thread, while playing: the queued blocks from the second after the one the voice plays
  // on are mixed again from where each began, and replaced where the voice is still short of them.
  void MixQueuedAgain();
  // Fill thread: where the mix of a block began (-1: unknown, never mixed again).
  void NoteBlockFrom(int32_t Block, int64_t From);
  // Voice lock held: the queued blocks the voice cannot reach before a block has played.
  std::vector<int32_t> BlocksNotReached();
  // Under the voice lock: no flush, re-binding or new ring since Generation was read.
  bool StillCurrent(uint32_t Generation) const;
  bool NewRequestWaiting() const;
  void CountError();
  void SetBuffersPrepared(bool V);
  void Submit(int32_t Block);
  void StopAndFlushSoundBuffers();
  void PreparePaused();
  bool SwitchTo(TMediaStatus Value);  // true: wait for the preparation
  void OnBufferEnd(void* Context);
  bool PushEnded(int32_t Block);
  int32_t PopEnded();

  TXAudio2Manager* FParent;
  int32_t FIndex;
  TWaveMixer* FMixer = nullptr;
  std::recursive_mutex CS_SourceVoiceAccess;
  FAudioSourceVoice* FVoice = nullptr;
  TXAudio2WavePlayerVoiceCallback FXAudio2SourceVoiceCallback{this};
  // A voice error FAudio reported, for the player's thread to log (0: none).
  std::atomic<uint32_t> FVoiceErrorReport{0};
  std::atomic<uint32_t> FThreadID{0};
  std::vector<uint8_t> FRing;
  // The fill thread mixes here and copies into the ring under the voice lock; the ring's shape
  // when the pass began. FRingGeneration counts the flushes and new rings.
  std::vector<uint8_t> FAside;
  int32_t FAsideBlocks = 0, FAsideBlockSize = 0;
  std::atomic<uint32_t> FRingGeneration{0};
  std::atomic<bool> FFillSuperseded{false};
  std::atomic<bool> FMixAgainWanted{false};
  // A mix again that missed a live reader's sound is tried again this often, this far apart.
  std::atomic<int32_t> FMixAgainTries{0};
  static constexpr int32_t kMixAgainTries = 10;
  static constexpr int kMixAgainPauseMS = 3;
  std::vector<int64_t> FBlockFrom;
  std::vector<uint8_t> FMixedAgain;
  std::atomic<bool> FInitialized{false}, FTerminate{false}, FFlushing{false}, FVoiceRunning{false};
  std::atomic<bool> FNeedsFullPreparation{true};
  std::atomic<bool> FBuffersPrepared{false};
  std::mutex FPreparedLock;
  std::condition_variable FPreparedCV;
  std::atomic<uint32_t> FWakeCounter{0};
  std::atomic<int32_t> FQueued{0};
  std::atomic<int32_t> FNumBufferUpdateTrys{0};
  std::atomic<int32_t> FNumErrors{0};
  std::atomic<int32_t> FNumDataBlocksAddedAtLastCall{0};
  // Set by a block end that left the voice without a queued block while playing: one flag
  // for the refill's hint, one for the thread's report.
  std::atomic<bool> FQueueRanDry{false}, FQueueRanDryReport{false};
  // A paused preparation that missed a reader tries again after this pause.
  static constexpr int kPausedRetryPauseMS = 25;
  // Block indices ended by FAudio, waiting for a refill: a fixed ring the callback writes lock-free.
  std::atomic<int32_t> FEndedRing[20];
  std::atomic<uint32_t> FEndedWrite{0}, FEndedRead{0};
  // Played samples and the clock time of the last block end, published by a sequence lock.
  std::atomic<uint32_t> FClockSeq{0};
  std::atomic<int64_t> FClockSamples{0}, FClockTime100ns{0};
  int64_t FSamplesPerBlock = 0;
  std::atomic<double> FPlaybackRate{1.0};
  std::atomic<int32_t> FVolume{100};
  std::atomic<bool> FVoiceSettingsPending{false};
  std::atomic<int32_t> FGetPlayPositionFrequency{250};
  int32_t FUsedByWavePlayerNr = -1;
  int32_t FActual_DevID = -1;
  std::thread FThread;
  QString FName;
  std::atomic<TMediaStatus> FStatus{msStopped};
  TWAVEFORMATEXTENSIBLE FWaveFormat{};
  TQMT_AudioBitsPerSampleFormat FBitsPerSampleFormat = abps16bitInt;
  int32_t FBlockAnzahl = 3;
  int32_t FBlockSize = 44100;
  int32_t FBlockSizeMS = 500;
  int32_t FDevID = -1;
  QString FDevNAME;
  TWavePeakDataSet FPeakData;
};
