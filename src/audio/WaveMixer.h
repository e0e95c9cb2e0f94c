#pragma once
// The one audio mixer: the settings of eight wave-track addresses, the output format, the
// per-player channel matrices and volume factors, the address peak sets, the stream readers and
// the last-bit data channel. FillWaveDataBlock mixes every reader of a player into one block of
// output bytes; offline callers (bounce, export) call it without any player running.

#include "audio/QMT_AudioMixingRenderer.h"
#include "audio/WavePeakData.h"
#include "audio/XAudio2_Manager.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_Types.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;
class TCommandListmanager;
class TQMT_AudioStreamReaderManager;
class TQMT_AudioGraphicDataStreamReaderManager;

enum TQMT_AudioChannelMixingMode : int32_t { acmmOneToOne, acmmUserMatrix, acmmDownmixStereo };

struct TEncodeSerialDataToLastBitMessage {
  uint8_t DestComNr = 0;
  uint8_t AddBits = 0;
  int64_t DuePosition = 0;
  int32_t BitsSent = 0;
  int32_t TotalBits = 0;
  uint8_t Data[56] = {};
};
struct TEncodeSerialDataToLastBitRing {
  TEncodeSerialDataToLastBitMessage Slots[801];
  int32_t WriteIndex = 0;
  int32_t ReadIndex = 0;
};
struct TEncodeSerialDataToLastBitStructure {
  TEncodeSerialDataToLastBitRing QueForChannel[2];
  bool tParity = false;
  int32_t tByteNr = 0;
  int32_t tBitNr = 0;
  double EncodePosition = 0;
  int64_t PreparedToPosition = 0;
  bool DontUseRightChannel = false;
};

class TWaveMixer final : public IGMM_WaveMixer {
 public:
  explicit TWaveMixer(TXAudio2Manager* ParentSoundManager);
  ~TWaveMixer() override;
  TWaveMixer(const TWaveMixer&) = delete;
  TWaveMixer& operator=(const TWaveMixer&) = delete;

  // ---- settings ----
  const TWaveMixerSettings& Settings() const override { return FSettings; }
  void SetSettings(const TWaveMixerSettings& Settings) override;
  void SaveValues(TSectionItemDatei& ProjektDatei) override;
  void LoadValues(TSectionItemDatei& ProjektDatei) override;
  void SetChannels(int32_t V);
  void SetSampleRate(int32_t V);
  void SetBlockSize(int32_t V);
  void SetBlockSizeMS(int32_t V);
  void SetBlockAnzahl(int32_t V);
  void SetBitsPerSampleFormat(TQMT_AudioBitsPerSampleFormat V);
  void SetMainVolume(int32_t V);
  int32_t MainVolume() const { return FSettings.MainVolume; }
  void SetEncodeToLastBitEnabled(bool V);
  bool EnablePeakData() const { return PeakDataEnabled(); }
  void SetEnablePeakData(bool V) { SetPeakDataEnabled(V); }

  QString NameForAddress(int32_t Index) const;
  void SetNameForAddress(int32_t Index, const QString& V);
  int32_t WavePlayerNrForAddress(int32_t Index) const;
  void SetWavePlayerNrForAddress(int32_t Index, int32_t V);
  int32_t VolumeForAddress(int32_t Index) const;
  void SetVolumeForAddress(int32_t Index, int32_t V);
  int32_t BalanceForAddress(int32_t Index) const;
  void SetBalanceForAddress(int32_t Index, int32_t V);
  bool MutedForAddress(int32_t Index) const;
  void SetMutedForAddress(int32_t Index, bool V);
  bool Selected(int32_t Index) const;
  void SetSelected(int32_t Index, bool V);
  TWavePeakDataSet* GetPeakDataSetForAddress(int32_t Address, int32_t WavePlayerNr);

  TXAudio2WavePlayer* GetWavePlayer(int32_t Index);
  double GetVolumeFactorForWavePlayerNr(int32_t Index) const;
  void SetVolumeFactorForWavePlayerNr(int32_t Index, double Value);
  TQMT_AudioChannelMixingMode AudioChannelModeForWavePlayerNr(int32_t Index) const;
  void SetAudioChannelModeForWavePlayerNr(int32_t Index, int32_t Mode);
  // A copy, taken under the settings lock.
  TQMT_AudioChannelMixerFactors GetAudioChannelMixerFactors_UserForWavePlayerNr(int32_t Index) const;
  void SetAudioChannelMixerFactors_UserForWavePlayerNr(int32_t Index, const TQMT_AudioChannelMixerFactors& F);
  int32_t DevIDForWavePlayerNr(int32_t Index);
  void SetDevIDForWavePlayerNr(int32_t Index, int32_t Value);
  QString DevNAMEForWavePlayerNr(int32_t Index);
  void SetDevNAMEForWavePlayerNr(int32_t Index, const QString& Value);
  bool FillWaveDataSuccessfull(int32_t Index) const;
  void ResetFillWaveDataSuccessfull(int32_t AWavePlayerNr);
  bool IsUsedWavePlayer(int32_t AWavePlayerNr, bool CheckForReallyInitiazedAndAudibleOnly, bool ForceInit);
  const TWAVEFORMATEXTENSIBLE& WaveFormatEx() const { return FWaveFormatEx; }
  const TWAVEFORMATEXTENSIBLE& WaveFormatExMixBuff() const { return FWaveFormatExMixBuff; }
  TQMT_AudioStreamReaderManager* AudioStreamReaderManager() const { return FAudioStreamReaderManager.get(); }

  // ---- block fill ----
  // Sender: the calling player, nullptr offline (player A). Start/End: the block's place in the
  // player's ring (0..1). Runs on the calling thread; allocates nothing once warm.
  bool FillWaveDataBlock(QObject* Sender, void* WaveData, int32_t WaveDataSize, float MainBufferOffsetFactor_Start,
                         float MainBufferOffsetFactor_End, int32_t& neueSamples, int32_t& neueBytes, bool& Loopen,
                         bool ResetMixPosition, bool LongTimeAvailForPreparation, bool MixInBackwards,
                         TXAudio2WavePlayer* SenderPlayer = nullptr);
  void GetPeakValues(TSample64& APeekSample, int32_t AWavePlayerNr, TWavePeakDataSet* PeakDataPTR,
                     int64_t PlayedSamples);
  void PeakDataUpdateConfiguration(TWavePeakDataSet* PeakData, bool _IsInUse, uint32_t PeakRaster_Hz);
  void InitializeToolsStructures(int32_t WaveplayerNr);

  int64_t PositionToSample(int64_t Position, int32_t aSamplerate) const;
  int64_t SampleToPosition(int64_t Sample, int32_t aSamplerate) const;
  int64_t FirstPositionOfSample(int64_t Sample, int32_t aSamplerate) const;
  double SampleToPositionF(double Sample, int32_t aSamplerate) const;
  int32_t ChannelDownMix(int32_t nChannels, int32_t NumberOfSourceSamples, const void* SourceSamples,
                         void* DestSamples) const;
  TWAVEFORMATEXTENSIBLE ChannelDownMixWaveFormatEx(int32_t nChannels) const;
  QString GetCurrentOutputFormatDescription() const;
  QString GetCurrentOutputChannelMixModeDescription() const;
  // The status text: the used players' errors, the buffered bytes, the mix times (last, largest
  // since the last status change, block length) and the drift of players B to D.
  QString GetInformations();

  // Queues one message of at most 56 bytes; false (logged) when longer or the ring is full.
  bool LBE_AddData(int64_t tDestPosition, int32_t tDestComNr, int32_t tAddBits, const void* tData, int32_t tDataSize);
  const TEncodeSerialDataToLastBitStructure& EncodeSerialDataToLastBitStructure() const { return *FLBE; }

  // ---- the transport's view (the status machine comes with the players) ----
  bool PlaybackRate_Set_OK() const override { return FIsPlaybackRate_OK; }
  int64_t PlayPosition() override;
  void SetPlayPosition(int64_t Position) override;
  int64_t UpdatePlayposition() override;
  void SetStatus(TMediaStatus Status) override;
  TMediaStatus Status_Set() const override { return FStatusSet.load(); }
  TMediaStatus Status_Wanted() const override { return FStatusWanted.load(); }
  void SetPlaybackRate(double Rate) override;
  double PlaybackRate() const override { return FPlaybackRate_Wanted.load(); }
  void ReleaseSoundDevices() override;
  bool StatusStoppedAndStable() const;
  void CheckInitialize() override;
  // Main thread: follows the transport, runs the jump timer and wakes the scheduler.
  void IdleAction(int64_t IdleTime) override;
  void CalcGetPlayPositionFrequency() override;
  // A pass now (and, while paused, the jump timer).
  void ForceStreamsUpdate() override;
  void RequestBufferUpdate();
  // The only status request allowed from any thread; the next idle step carries it out.
  void ForceStatus_msStopped() { FForceStatus_msStopped = true; }
  void UpdateSwitchToOldStatusTimer();
  bool SwitchTimerRunning() const { return FSwitchToOldStatusTime.load() != 0; }
  int64_t MixPosition() override;
  int32_t Volume() const override { return FVolume; }
  void SetVolume(int32_t V) override;
  int64_t GetMixPosition(int32_t WavePlayerNr);
  // A player mixing part of its ring again moves its own mix position back to where those
  // blocks began, and then on to where it stood. MixPositionFramesBefore counts as the fill does.
  int64_t MixPositionOf(const TXAudio2WavePlayer* Player);
  void SetMixPositionOf(const TXAudio2WavePlayer* Player, int64_t Position);
  int64_t MixPositionFramesBefore(int64_t Position, int64_t Frames) const;
  // Whether a block of Player may be mixed twice: the last-bit channel sends its data once.
  bool MayMixAgain(const TXAudio2WavePlayer* Player);
  // Whether Player's last fill missed the sound of a live reader that was to sound in it.
  bool LiveSoundMissed(const TXAudio2WavePlayer* Player);
  // A live player starts sounding: every playing (or paused, once it plays) player mixes the
  // blocks its voice has not reached yet again: the sound is heard a block or two later, not a
  // ring later.
  void LiveSoundStarts();
  TSyncEvent& NewRequestWaitingEvent() { return FNewRequestWaitingEvent; }

  // ---- the scheduler (the mixer's own thread) ----
  // Finished passes since creation; a test or a caller waits on it.
  int64_t StreamsPassCount() const { return FPassCount.load(); }
  // Waits until more than Seen passes have finished (at most TimeOutMS); true when they have.
  bool WaitForStreamsPass(int64_t Seen, int32_t TimeOutMS);
  // One scheduler pass over Store around Position (100 ns units): every audible command within
  // 30 s gets its reader, marked with Stamp; readers the pass did not mark are released. False
  // when the store gave no access within StoreTimeOutMS (the program's thread tries again).
  bool UpdateStreams(TCommandListmanager* Store, int64_t Position, int64_t Stamp, uint32_t StoreTimeOutMS = 10000);
  // What the idle step follows; by default the transport. Tests give their own.
  struct TTransportView {
    std::function<TMediaStatus()> Status;
    std::function<bool()> SyncToPCClockNoAudio;
  };
  void SetTransportView(TTransportView View);
  // The drift of player k against the reference player at the last check, in samples.
  int64_t PlaybackDeltaToMainPlayer(int32_t WavePlayerNr) const;
  // One step of the player synchronisation: the rate a player with drift D (now) and E (the
  // check before) gets, W the wanted rate, C its current rate, R the reference player's rate.
  // Logged: the step corrected (else the player takes R).
  static double SyncRateFor(int64_t D, int64_t E, double W, double C, double R, bool& Logged);
  // One check of player K against the reference player: stores the drift, logs a correction
  // and returns K's new rate.
  double SyncPlayerToReference(int32_t K, int64_t KSamples, double KRate, int64_t RefSamples, double RefRate);

 private:
  // The number of Player in this mixer (0, player A, for any other).
  int32_t PlayerNr(const TXAudio2WavePlayer* Player) const;
  // What one fill reads of the settings, copied under FSettingsLock at its start.
  struct TFillSettings {
    int32_t MainVolume = 1024;
    int32_t BlockSizeMS = 500;
    double Factor = 1.0;
    TQMT_AudioChannelMixingMode Mode = acmmOneToOne;
    TQMT_AudioChannelMixerFactors Matrix;
    std::array<bool, 8> Muted{};
    TWAVEFORMATEXTENSIBLE Format{}, MixFormat{};
    bool EncodeToLastBit = false;
  };
  void RefreshFormats();
  // Waits (in 100 ms steps, logging each) until the scheduler's pass is done, a new request
  // breaks in or Deadline passes.
  void WaitForStreamsUptodate(int64_t StartTime, int64_t Deadline);
  void SwitchStatus(TMediaStatus Value, bool KeepPosition);
  // Players on their own clock sound whenever they play: while the transport stands, the output
  // plays for them alone (the timeline's readers are not mixed) and the position is kept.
  bool LivePlayerSounding();
  void EnterLiveOnly();
  void LeaveLiveOnly();
  int64_t CalcPlayPosition();
  void SyncPlayers();
  void Execute();
  void StreamsPass();
  void ScheduleTracks(TCommandListmanager* Store, int32_t ClassID, int32_t VolumeClassID, int32_t MaxAddress,
                      TQMT_AudioTrackType TrackType, int64_t From, int64_t To, int64_t Stamp);
  TMediaStatus TransportStatus() const;
  bool TransportSyncsToPCClock() const;
  TXAudio2WavePlayer* ActivePlayer(int32_t WavePlayerNr);
  void LogMixer(const QString& Text);
  void EncodeLastBits(uint8_t* Data, int32_t Frames);
  void Log(const QString& Text);

  TXAudio2Manager* FParentSoundManager;
  std::unique_ptr<TXAudio2Manager> FOwnSoundManager;
  mutable std::recursive_mutex FSettingsLock;
  TWaveMixerSettings FSettings;
  std::array<bool, 8> FSelected{};
  std::array<std::unique_ptr<TXAudio2WavePlayer>, 4> FWavePlayer;
  std::array<TMixBuffer, 4> MixBuff;
  std::array<TQMT_AudioChannelMixingMode, 4> FAudioChannelMode{};
  std::array<TQMT_AudioChannelMixerFactors, 4> FAudioChannelMixerFactors_User;
  std::array<std::array<std::unique_ptr<TWavePeakDataSet>, 8>, 4> FPeakDataForWavemixerAddress;
  std::unique_ptr<TEncodeSerialDataToLastBitStructure> FLBE;
  std::mutex FLBELock;
  TWAVEFORMATEXTENSIBLE FWaveFormatEx{}, FWaveFormatExMixBuff{};
  std::array<std::atomic<bool>, 4> FFillWaveDataSuccessfull{};
  std::array<int64_t, 4> FMixPosition{};
  // Per player: a sounding live reader delivered nothing for the last fill (its thread's own).
  std::array<std::atomic<bool>, 4> FLiveSoundMissed{};
  // Written by the fills (any player's thread), read by the information text.
  std::atomic<int64_t> FTimeForMixing{0}, FMaxTimeForMixing{0};
  std::atomic<int32_t> FBytesInBuffer{0}, FMinBytesInBuffer{0}, FNumErrors{0};
  TSyncEvent FNewRequestWaitingEvent{true, false};
  TSyncEvent FStreamsUptodateEvent{true, true};
  std::unique_ptr<TQMT_AudioStreamReaderManager> FAudioStreamReaderManager;
  std::unique_ptr<TQMT_AudioGraphicDataStreamReaderManager> FAudioGraphicDataManager;
  std::recursive_mutex CS_GetPlayPosition, CS_SetStatus;
  std::atomic<bool> FIsPlaybackRate_OK{true};
  bool FIsPlayingForwards = true;
  int64_t FPlayPosition = 0, FPlayFromPosition = 0;
  std::atomic<TMediaStatus> FStatusSet{msStopped}, FStatusWanted{msStopped};
  std::atomic<double> FPlaybackRate_Wanted{1.0};
  int32_t FVolume = 100;
  std::atomic<bool> FForceStatus_msStopped{false};
  std::atomic<int64_t> FSwitchToOldStatusTime{0};
  int64_t FNextTime_FRequestUpdateStreamsDataEvent = 0;
  int64_t FNextSyncPlayersTime = 0;
  std::atomic<bool> FLiveOnly{false};
  int64_t FLiveOnlyKeptPosition = 0;  // the transport's position while the output plays for live players
  std::atomic<bool> FSetStatusInProgress{false};
  int32_t FNumDevicesUsed = 0;
  std::array<std::atomic<int64_t>, 4> FWavePlayerPlaybackDeltaToMainPlayer{};
  TTransportView FTransportView;
  TSyncEvent FRequestUpdateStreamsDataEvent{true, false};
  std::atomic<bool> FTerminated{false};
  std::atomic<int64_t> FPassCount{0};
  std::mutex FPassLock;
  std::condition_variable FPassCV;
  std::thread FThread;
};

// The one mixer; nullptr without one.
TWaveMixer* GlobalWaveMixer();
// What the readers ask of the mixer: its wanted rate (1 without a mixer) and the peak set of
// a track address for a player, configured for this block (nullptr: none).
double WaveMixerPlaybackRateWanted();
// A live player's reader starts sounding (TWaveMixer::LiveSoundStarts); nothing without a mixer.
void WaveMixerLiveSoundStarts();
TWavePeakDataSet* WaveMixerPeakDataSetFor(TQMT_AudioTrackType TrackType, int32_t Address, int32_t WavePlayerNr);
// An object's sound is mixed while the object device of its address exists and is enabled. The
// visual engine's side installs the question; without it no object device exists.
using TWaveMixerObjectAudibleFunc = bool (*)(int32_t Address);
void SetWaveMixerObjectAudible(TWaveMixerObjectAudibleFunc Func);
// The peak set of an object address for a wave player (nullptr: none), which its reader feeds
// and the object's meters show. The visual engine's side installs it; without it objects show
// no peaks.
using TWaveMixerObjectPeakDataFunc = TWavePeakDataSet* (*)(int32_t Address, int32_t WavePlayerNr);
void SetWaveMixerObjectPeakData(TWaveMixerObjectPeakDataFunc Func);
