#pragma once
// One offline export run, without a widget: the renderer steps one frame at a time and the mixer
// fills one block at a time, each handed to an output, until both streams reach the area's end,
// and then the output is ended by its end of stream. The dialog that owns a run answers its
// questions and shows its progress; what the two export dialogs do differently is its style.

#include "core/Global_StartupManager_State.h"
#include "export/Export_RunEngine.h"
#include "platform/Win32_Types.h"

#include <QString>

#include <functional>

#include <cstdint>
#include <vector>

// What one delivery gave.
struct TExportDelivery {
  HRESULT Result = S_OK;
  int64_t Bytes = 0;  // written for the block or frame
  // Refused: the output cannot go on, the run breaks without asking.
  bool Fatal = false;
  // Refused: the question a style that asks puts to the operator, and the line the status keeps.
  QString Question, PassError;
};

// Where the frames and blocks go.
class IExportRunOutput {
 public:
  virtual ~IExportRunOutput() = default;
  // One block of Frames sample frames (Bytes bytes); Start and End in 100 ns from the area's start.
  virtual TExportDelivery DeliverAudio(const uint8_t* Data, int32_t Bytes, int32_t Frames, int64_t Start, int64_t End) = 0;
  // One read-back frame, rows packed; FrameNr counts from 0. Times in 100 ns from the area's start.
  virtual TExportDelivery DeliverVideo(const uint8_t* Data, size_t Bytes, int32_t FrameNr, int64_t Start,
                                       int64_t Duration) = 0;
  // Frames the output holds that its encoder has not taken yet.
  virtual uint32_t QueuedFrames() { return 0; }
  // Why the output takes nothing more (a size limit); empty while it takes.
  virtual QString Full() { return QString(); }
  // Sends the end of stream; false: there is nothing to end.
  virtual bool EndStreams() { return false; }
  // S_FALSE while the end of stream has not come out at the file's end within WaitMS.
  virtual HRESULT PollEnd(int32_t /*WaitMS*/) { return S_OK; }
  // Gives up an end that did not come.
  virtual void AbandonEnd() {}
};

// The dialog's side of a run (main thread).
class IExportRunHost {
 public:
  virtual ~IExportRunHost() = default;
  // The dialog's message pump.
  virtual void PumpMessages() = 0;
  // Whether the run is to break: an Escape confirmed, BREAK, a close request, the program closing.
  virtual bool BreakRequested() = 0;
  // The form was dismissed while a frame was awaited.
  virtual bool Dismissed() { return false; }
  virtual bool EscapeHeld() { return false; }
  // A Yes/No question with its count-down; true: Yes (cancel).
  virtual bool AskToCancel(const QString& /*Text*/) { return false; }
  virtual void Action(const QString& /*Text*/) {}
  // A new line of the information list, and text added to its last line.
  virtual void Information(const QString& /*Line*/) {}
  virtual void AddToInformation(const QString& /*Text*/) {}
  // The operator's preview switch, read at every frame.
  virtual bool Preview() { return true; }
  // Kind 1: an audio step, 2: a video step begins (0: none goes).
  virtual void StepBegins(int /*Kind*/) {}
  struct TProgress;
  // After each step of Kind, and after each pass that delivered something (Kind 0).
  virtual void Progress(int /*Kind*/, const TProgress& /*P*/) {}
};

struct IExportRunHost::TProgress {
  int32_t Frames = 0, Blocks = 0;
  int64_t AudioPosition = 0, VideoPosition = 0;  // 100 ns from the area's start
  float AudioProgress = 0, VideoProgress = 0;
  int64_t Elapsed = 1, StepInterval = 1;         // ms
  int64_t AudioBytes = 0, VideoBytes = 0;
  int32_t BlockBytes = 0;
  size_t FrameBytes = 0;
  QString PassError;
};

// What the two dialogs do differently.
struct TExportRunStyle {
  uint32_t FrameWaitMS = 1000;   // one wait of the renderer
  int32_t FrameDeadlineMS = 0;   // the wait for one frame breaks after it; 0: none
  bool PumpInFills = true;       // the block fill pumps and ends on Escape
  bool EscapeEndsFrameWait = true;
  bool RoundFramePositions = false;  // else truncated
  bool EndAtNextFrame = false;   // a frame lasts to the next one's position, else a fixed duration
  bool AskAfterFailure = false;  // a refused delivery is questioned (No sends it again), else breaks
  bool ReadFailureOnEmptyFrame = false;  // an empty read-back is told as a failed read too
  QString ReadFailureText;
  // The older dialog's: 100-ms waits up to a minute, no pump in fills, questions.
  static TExportRunStyle Legacy();
  // The newer dialog's: 1000-ms waits without a deadline, pumped everywhere, failures break.
  static TExportRunStyle SinkWriter();
};

struct TExportRunSetup {
  int64_t Start = 0, Stop = 0;  // the area, 100 ns
  double FPS = 25;
  int32_t Width = 0, Height = 0, Format = 87;  // the read-back frame (DXGI number)
  bool Flip = false;                           // read back flipped
  bool Video = false;
  bool Audio = false;        // the mixer delivers
  bool SilentAudio = false;  // an audio stream of silence (no mixer)
  TWAVEFORMATEX Output{};    // the blocks handed on
  size_t OutputBytes = 0;    // one block
  size_t MixingBytes = 0;    // the mixer's block before the down-mix; 0: none
  int32_t DownMixChannels = 2;
  TMediaStatus VisualStatus = msPaused;
  uint32_t MaxQueuedFrames = 32;
};

class TExportRun final {
 public:
  TExportRun(IExportRunEngine& Engine, IExportRunOutput& Output, IExportRunHost& Host, const TExportRunStyle& Style);

  // Steps the area into the output. A break ends the passes; the run never throws.
  // FrameStepping: whether the renderer's stepping is on already (switched on here for video).
  void Execute(const TExportRunSetup& Setup, bool& FrameStepping);
  // Ends the output by its end of stream, pumping meanwhile; E_FAIL: the end did not come in TimeOutMS.
  HRESULT Finish(int32_t TimeOutMS);

  bool UserBreak = false;
  const IExportRunHost::TProgress& Progress() const { return P; }
  // What failed a step (the first failure).
  HRESULT Result = S_OK;

 private:
  void AudioStep();
  void VideoStep();
  void Time();
  void CheckBreak();

  IExportRunEngine& E;
  IExportRunOutput& O;
  IExportRunHost& H;
  TExportRunStyle S;
  TExportRunSetup U;
  IExportRunHost::TProgress P;
  int64_t FAudioPosition = 0, FVideoPosition = 0, FRenderedPosition = -1, FLastFrameNr = -1;
  double FAudioPositionSum = 0;
  std::vector<uint8_t> FOutput, FMixing, FFrame;
  int32_t FPendingBytes = 0, FPendingFrames = 0;
  bool FFirstBlock = true, FDelivered = false, FNothingRead = true;
  int64_t FRunStart = 0, FLastStep = 0;
  // A close of the main window waits until the run is over. A dialog that pumps before its run
  // exists (the Screen wait, the file's preparation) holds a scope of its own over its whole GO.
  TOfflineRunScope FOfflineRun;
};

class TExport_SinkWriter;

// The sink writer as a run's output. Check sees every delivery's result with its stream
// ("Audio", "Video") and gives the result the run goes on with.
class TExportSinkWriterOutput final : public IExportRunOutput {
 public:
  using TCheck = std::function<HRESULT(HRESULT, const QString&)>;
  explicit TExportSinkWriterOutput(TExport_SinkWriter& Writer, TCheck Check = {});
  TExportDelivery DeliverAudio(const uint8_t* Data, int32_t Bytes, int32_t Frames, int64_t Start, int64_t End) override;
  TExportDelivery DeliverVideo(const uint8_t* Data, size_t Bytes, int32_t FrameNr, int64_t Start, int64_t Duration) override;
  uint32_t QueuedFrames() override;
  bool EndStreams() override;
  HRESULT PollEnd(int32_t WaitMS) override;
  void AbandonEnd() override;

  static constexpr int32_t kFinishMS = 30000;

 private:
  TExport_SinkWriter& W;
  TCheck FCheck;
};
