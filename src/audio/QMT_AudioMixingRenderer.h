#pragma once
// One audible media source turned into samples of the mixer's blocks. A reader is a thread
// with a GStreamer graph (the graph builder's source and decoders, the n-th audio stream, appsink) that decodes only as
// far as the mixer has asked into a prepared buffer; the mixer announces a block with
// Request_ReadSamplesAndMixIntoBuffer and mixes it in with WaitFor_ReadSamplesAndMixIntoBuffer.

#include "audio/WavePeakData.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Player.h"
#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

typedef struct _GstPad GstPad;
class TCommandList;
class TQMT_StreamingMediaDataObject;
class TQMT_AudioStreamReaderManager;
struct TQMT_ReaderGraph;

// The track class a reader serves (the system passes the class itself).
enum TQMT_AudioTrackType : int32_t { attNone, attWave, attObject };
// "Wave", "Screen" or "?".
QString SpurControlClassTypeName(TQMT_AudioTrackType TrackType);

// Positions: 100 ns counts. Time-outs: program clock milliseconds.
// A player of the media base: its graph is the pipeline, its audio renderer the appsink
// "ORV AudioRenderer" (manual control: the sink chain).
class TQMT_AudioStreamReader final : public TQMT_streamingMEDIA_Player_BaseClass {
 public:
  // Starts the thread, which loads the source at once. Description may be nullptr: then
  // SourceName and SourceStreamIndex name what to decode (an overview reader).
  TQMT_AudioStreamReader(TQMT_AudioStreamReaderManager* AudioStreamManager, TQMT_AudioTrackType TrackType,
                         int32_t Address, int32_t ID, TQMT_StreamingMediaDataObject* StreamingMediaDataObject,
                         bool IsManualControlled, const QString& SourceName = QString(), int32_t SourceStreamIndex = 0);
  ~TQMT_AudioStreamReader() override;
  TQMT_AudioStreamReader(const TQMT_AudioStreamReader&) = delete;
  TQMT_AudioStreamReader& operator=(const TQMT_AudioStreamReader&) = delete;

  // Block fill, on the thread that runs it. WavePlayerNr 0..3; each player keeps its own
  // request state, so up to four fills may use one reader at once.
  bool Request_ReadSamplesAndMixIntoBuffer(int32_t WavePlayerNr, int64_t FromPosition, int64_t ToPosition,
                                           const TWAVEFORMATEXTENSIBLE& WaveDataFormat, int64_t TimeOut,
                                           TSyncEvent* BreakEvent);
  // WaveData empty: only the peaks are measured (the overview builder needs no samples). Its
  // frames hold at least the format's channels (up to 21).
  int32_t WaitFor_ReadSamplesAndMixIntoBuffer(int32_t WavePlayerNr, TMixFrames WaveData,
                                              float MainBufferOffsetFactor_Start, float MainBufferOffsetFactor_End,
                                              const TWAVEFORMATEXTENSIBLE& WaveDataFormat, int32_t NumSamplesRequested,
                                              double VolumeFactor, int64_t TimeOut, TSyncEvent* BreakEvent,
                                              TWavePeakDataSet* PeakDataToUse, uint32_t PeakRasterToUse);
  // True when the last request of that player overlapped the source and its part is missing:
  // the mix did not find its data, or the reader is still loading. A reader whose load failed
  // is not waited for.
  bool LastReadSamplesAndMixIntoBufferFailed(int32_t WavePlayerNr);

  // Manual-control mode (loop and playlist players): the owner says where the sound stands and
  // how loud; the block fill mixes it from there (Request_ManualControlBlock). HRESULTs;
  // E_NOINTERFACE while no graph is loaded (the state is kept). Positions relative to the
  // play-from position.
  int32_t ManualControl_Start();
  int32_t ManualControl_Pause(int64_t ManualControl_Position);
  int32_t ManualControl_GotoStartPosition(int64_t ManualControl_Position);
  int32_t ManualControl_StartAndSyncToClockTime(int64_t ManualControl_Position);
  // Plays from Position once Delay (100 ns) has passed, at Volume: the next pass of a loop, known
  // ahead, so that the blocks filled before it already hold its start.
  void ManualControl_StartIn(int64_t Position, int64_t Delay, float Volume);
  // Where the sound ends while it plays (the pass end when another pass follows; -1: the source's);
  // with Delay >= 0 (100 ns) also when that time has passed, whichever comes first: the stream
  // may trail the clock by a few ms that the next pass, started by the clock, must not overlap.
  void ManualControl_EndAt(int64_t Position, int64_t Delay = -1);
  float ManualControl_Volume();
  // Whether the owner has the sound playing at a gain above zero.
  bool ManualControl_Sounding();
  void SetManualControl_Volume(float Value);
  // The source position a manual-control reader stands at now (running on while playing).
  int64_t ManualControl_PlayedPosition();
  // Block fill of a manual-control reader: announces the block that is heard LeadTime (100 ns)
  // from now, BlockLength long, and gives the gain set last. False while paused or silent; then
  // WaitFor_ReadSamplesAndMixIntoBuffer mixes nothing; a reader standing still is asked for what
  // its start will play first.
  bool Request_ManualControlBlock(int32_t WavePlayerNr, int64_t LeadTime, int64_t BlockLength,
                                  const TWAVEFORMATEXTENSIBLE& WaveDataFormat, double& Gain);

  void TriggerUpdateStreamingMediaDataObject() override;
  bool Enabled() const override { return !FFinished.load() && !FTerminated.load(); }
  // The reader thread replaces the graph; another thread reads these while it holds no load.
  GstElement* Graph() const override;
  GstElement* AudioRenderfilter() const override;
  // The command's description goes: the reader keeps working from its own copy.
  void ForgetAssigned(const TQMT_StreamingMediaDataObject* Data);
  void SetOutputSampleFormat(const TWAVEFORMATEXTENSIBLE& Format);
  TWAVEFORMATEXTENSIBLE OutputSampleFormat();
  TWAVEFORMATEXTENSIBLE InputSampleFormat();
  int64_t MediaLength();
  // Waits until a maintenance pass has ended.
  bool WaitForGraphReady(uint32_t TimeOutMs) { return FGraphReadyEvent.WaitFor(TimeOutMs); }
  bool Loaded() const { return FLoaded.load(); }
  bool LoadingFailed() const { return FLoadingFailed.load(); }
  bool IsEOS() const { return FIsEOS.load(); }
  // Reader thread only while running; others after the thread has ended.
  void Unload();
  // Asks the reader thread to unload (any thread).
  void RequestUnload();
  TQMT_StreamingMediaDataObject* Own_StreamingMediaDataObject() const override { return FOwn_StreamingMediaDataObject.get(); }

  int64_t AssignedUpdateStreamTime() const { return FAssignedUpdateStreamTime.load(); }
  void SetAssignedUpdateStreamTime(int64_t V) { FAssignedUpdateStreamTime.store(V); }
  TQMT_AudioTrackType AssignedTrackType() const { return FAssignedTrackType.load(); }
  void SetAssignedTrackType(TQMT_AudioTrackType V) { FAssignedTrackType.store(V); }
  int32_t AssignedAddress() const { return FAssignedAddress.load(); }
  void SetAssignedAddress(int32_t V) { FAssignedAddress.store(V); }
  int32_t AssignedGUID() const { return FAssignedGUID; }
  bool ManualControl() const { return FManualControl; }
  // Main thread (manager) writes, fills read; set before the reader is first requested.
  void SetVolumePointsCommandList(TCommandList* List) { FVolumePointsCommandList.store(List); }
  void SetFadeTimes(int64_t FadeIn, int64_t FadeOut) {
    FFadeInTime.store(FadeIn);
    FFadeOutTime.store(FadeOut);
  }
  bool ToBeReleased() const { return FToBeReleased.load(); }
  void SetToBeReleased(bool V) { FToBeReleased.store(V); }
  TQMT_StreamingMediaDataObject* Assigned_StreamingMediaDataObject();

  // The prepared buffer's source range and how many seeks the thread made (diagnostics, tests).
  void PreparedRange(int64_t& Start, int64_t& End);
  int32_t SeekCount() const { return FSeekCount.load(); }
  int64_t LastSeekStartTime();
  // Whether the graph's bus holds unread messages (tests; any thread).
  bool BusHasMessages();

  // Streaming thread of the graph: the renderer side.
  bool Renderer_AcceptFormat(const TWAVEFORMATEXTENSIBLE& Format);
  void Renderer_FirstSample(int64_t StartTime);
  // Holds the streaming thread until the sample may be appended; false: drop it.
  // Flushing: set while a flush runs through the sink.
  bool Renderer_WaitForRenderTime(const std::atomic<bool>& Flushing, GstPad* Pad);
  void Renderer_DoRenderSample(int64_t StartTime, const uint8_t* Data, int64_t SizeBytes, bool Discontinuity);
  void Renderer_EndOfStream();
  // Lets a paced streaming thread look again (any thread).
  void WakePacing();

 private:
  struct TPlayerRequest {
    bool FRequestedSuccessfully = false;
    bool FPreparedSuccesfully = false;
    bool FLastMixFailed = false;
    int64_t FMixingBufferStartPos = 0, FMixingBufferEndPos = 0;
    int64_t FRequestedStartPos = 0, FRequestedEndPos = 0;
    int64_t FRequestedSourceStartPos = 0, FRequestedSourceEndPos = 0;
    double FRequestedPlaybackRateAbs = 1.0, FRequestedPlaybackRate = 1.0;
  };

  void Execute();
  void LoadOrUpdate();
  bool BuildGraph();
  void ReleaseGraph();
  // Reader thread: logs the bus's errors and warnings, drops the rest.
  void DrainBus();
  int32_t SetPosition(int64_t Position);
  void ServeRequest();
  void Log(const QString& Text);
  // A manual reader that begins to sound now: told outside its own lock.
  void SoundStarts();
  QString TimeText(int64_t Position);
  bool ThreadWait(uint32_t TimeOutMs);
  bool DataCovers(const TPlayerRequest& R) const;
  // Expect FPreparedSamplebuffer_CS held: ask the streaming thread for a source range (a seek when
  // the prepared samples cannot reach it), then record the request's outcome (true: wake the thread).
  void PlaceSourceRange(TPlayerRequest& P, int64_t SourceStart, int64_t SourceEnd, bool& WakePacing);
  bool FinishRequest(int32_t WavePlayerNr, bool Result);
  // Streaming thread, without the buffer's lock: gives the prepared buffer the room its usual
  // span takes, so that appending never reallocates and copies it while the fills wait.
  void ReservePreparedSamplebuffer();
  void WakeForRequest(bool Wake, bool WakePacing);
  // InStart + InFrac: the input frame the first mixed frame reads (forward).
  void MixBlock(TPlayerRequest& R, TMixFrames WaveData, int32_t First, int32_t Last, int64_t InStart, double InFrac,
                int64_t InEnd, int32_t COut, double VolumeFactor, TWavePeakDataSet* Peak, bool Collect, float Start,
                float End, bool Forward, int32_t WavePlayerNr);

  TQMT_AudioStreamReaderManager* FAudioStreamManager;
  std::atomic<TQMT_AudioTrackType> FAssignedTrackType;
  std::atomic<int32_t> FAssignedAddress;
  const int32_t FAssignedGUID;
  const bool FManualControl;
  std::atomic<TCommandList*> FVolumePointsCommandList{nullptr};
  std::atomic<int64_t> FFadeInTime{0}, FFadeOutTime{0};
  std::atomic<int64_t> FAssignedUpdateStreamTime{0};

  std::recursive_mutex FAssigned_StreamingMediaDataObject_CS;
  TQMT_StreamingMediaDataObject* FAssigned_StreamingMediaDataObject;
  std::unique_ptr<TQMT_StreamingMediaDataObject> FOwn_StreamingMediaDataObject;

  std::atomic<bool> FFinished{false}, FToBeReleased{false}, FLoaded{false}, FLoadingFailed{false};
  std::atomic<bool> FTerminated{false}, FIsEOS{false}, FUnloadRequested{false};
  QString FCurrentSourceName, FCurrentSourceNameDescr;
  std::unique_ptr<TQMT_ReaderGraph> FGraph;

  // Wakes the reader thread: maintenance, a request, termination.
  std::mutex FThreadLock;
  std::condition_variable FThreadWake;
  bool FUpdateGraphEvent = true, FRequestNewDataEvent = false;
  TSyncEvent FGraphReadyEvent{true, false};
  std::atomic<bool> FFinishedReadingNewDataEvent{true};
  // Wakes a paced streaming thread at once when a request reaches further, a seek or a flush
  // begins or the graph goes; counted under FPreparedSamplebuffer_CS.
  std::condition_variable_any FPacingWake;
  std::atomic<uint32_t> FPacingSerial{0};
  // Counted by the streaming thread on each append and at the end of the stream: a waiting fill
  // looks at the buffer again only when it moved.
  std::atomic<uint32_t> FAppendCount{0};
  std::atomic<int64_t> FRenderedTo{-1};  // the start of the last sample appended
  // A fill that waited longer than a short look sleeps here until the streaming thread passed
  // the requested end or the stream ended: a waiting fill no longer competes for the cores.
  std::mutex FAppendWakeLock;
  std::condition_variable FAppendWake;
  void WakeWaitingFill();

  // FPreparedSamplebuffer_CS guards everything below.
  std::recursive_mutex FPreparedSamplebuffer_CS;
  TWAVEFORMATEXTENSIBLE FInputSampleFormat{};
  TWAVEFORMATEXTENSIBLE FOutputSampleFormat{};
  int64_t FMediaLength = 0;
  int64_t FLastSetPosition = 0;
  int64_t FLastAbsolutePositionRendered = -1;
  bool FNeedsSeeking = false;
  bool FSeekInProgress = false;
  bool FDropSamples = false;
  bool FRunning = false;
  int64_t FRequestedSourceStartPos = 0, FRequestedSourceEndPos = 0;
  double FLastRequestedPlaybackRate = 1.0;
  int64_t FFirstSampleStartPos = -1;
  int64_t FCurrentSamplebufferStartPos = 0, FCurrentSamplebufferEndPos = 0;
  int64_t FCurrentSeekStartTime = 0;
  int64_t FEndOfStreamPosition = 0;
  // The source ended well before its known length: logged once per graph.
  bool FCutShortLogged = false;
  bool FNoSeekLogged = false;
  QString FGraphSourceName;  // under FPreparedSamplebuffer_CS: the streaming thread names it
  std::vector<uint8_t> FPreparedSamplebuffer;
  std::atomic<bool> FPreparedReserved{false};
  int64_t FPreparedSamplebufferNumBytesInside = 0, FPreparedSamplebufferNumSamplesInside = 0;
  int64_t FPreparedSamplebufferStartPos = 0, FPreparedSamplebufferEndPos = 0;
  int64_t FNumBytesPreparedWithoutSeek = 0;
  int64_t FFirstSampleAfterSeek = -1;  // the start of the first sample appended since the last seek
  // The run of samples that joined on one another: its first stamp and its frames so far. Its end
  // is counted in frames, not summed from rounded durations, so it never drifts from the samples.
  int64_t FRunStartPos = 0, FRunFrames = 0;
  std::array<TPlayerRequest, 4> FPlayer{};
  // Whether each player's last request overlapped the source; kept when a load resets the
  // requests, so a block asked for while the reader loads counts as missing its part.
  std::array<bool, 4> FLastRequestOverlapped{};
  std::atomic<int32_t> FSeekCount{0};

  // Guards the graph against the reader thread while another thread reads it.
  mutable std::recursive_mutex FGraphLock;
  // What the owner of a manual-control reader set last (FManualLock), and where each player's
  // last block ended (-1: none, the next block starts at the owner's position).
  struct TManualState {
    bool Playing = false;
    int64_t SourcePos = 0;  // absolute source position at SetAt
    int64_t SetAt = 0;      // program clock, 100 ns
    double SpeedRate = 1.0;
    float Gain = 1.0f;
    int64_t BasePos = 0, BaseAt = 0;  // since the last jump: what the rate is measured over
    int64_t EndPos = -1;              // absolute; the sound ends there (-1: at the source's end)
    int64_t EndAt = -1;               // program clock, 100 ns; the sound ends then (-1: no time)
  };
  std::mutex FManualLock;
  TManualState FManual;
  std::array<int64_t, 4> FManualNext{-1, -1, -1, -1};

  std::thread FThread;
};

// Whether reader threads read their buses (on unless a benchmark measures the cost of it).
void SetReaderBusDrain(bool On);

// The level each output channel gets from input-channel levels after a reader's gain chain.
void CalcMixedChannelLevels(float* OutLevels, const float* InLevels, int32_t NumInputChannels,
                            int32_t NumOutputChannels, TCommandList* VolumePointsList, int64_t Position,
                            TQMT_StreamingMediaDataObject* Description, int64_t FadeInTime, int64_t FadeOutTime,
                            int32_t WavePlayerNr);

// The prepared samples to float, by width (8, 16, 24, 32 int or float); 0 for other widths.
double PreparedSampleToFloat(const uint8_t* Sample, int32_t BitsPerSample, bool IsFloat);
// Cubic Hermite between p0 and p1 at f, tangents from the neighbours.
inline double HermiteInterpolate(double pm1, double p0, double p1, double p2, bool HasP2, double f) {
  const double m0 = ((p0 - pm1) + (p1 - p0)) / 2.0;
  const double m1 = HasP2 ? ((p1 - p0) + (p2 - p1)) / 2.0 : p1 - p0;
  const double f2 = f * f, f3 = f2 * f;
  return (2 * f3 - 3 * f2 + 1) * p0 + (f3 - 2 * f2 + f) * m0 + (-2 * f3 + 3 * f2) * p1 + (f3 - f2) * m1;
}
