/*
 * Steps an area of the timeline into an output, one audio block and one rendered frame at a time,
 * on the calling thread. Execute loops in passes in which a stream that is not ahead of the other
 * gets its step, AudioStep or VideoStep, until neither has anything left or UserBreak is set. Both
 * steps share the two positions, the progress record and UserBreak, and the output's answer to a
 * delivery decides whether the run goes on. Finish is a separate call, to be made after Execute.
 * The class at the end adapts a sink writer to the output interface.
 */
#include "export/Export_Run.h"

#include "core/Globale_Definitionen_Clock.h"
#include "export/Export_DSGraph.h"
#include "export/Export_SinkWriter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {
// Positions count in 100 ns, so one frame at 25 FPS is 400000 of them.
constexpr int64_t kPositionsPerSecond = 10'000'000;
// The mixer's fill is retried until it has all its data, but not beyond this since the start.
constexpr int64_t kFillRetryMS = 10000;
}  // namespace

TExportRunStyle TExportRunStyle::Legacy() {
  TExportRunStyle s;
  s.FrameWaitMS = 100;
  s.FrameDeadlineMS = 60000;
  s.PumpInFills = false;
  s.EscapeEndsFrameWait = false;
  s.RoundFramePositions = true;
  s.EndAtNextFrame = true;
  s.AskAfterFailure = true;
  s.ReadFailureOnEmptyFrame = true;
  s.ReadFailureText = QStringLiteral("aLockableRendererContentSurface.LockRect() FAILED: ");
  return s;
}

// Apart from the text this style is the struct's defaults: changing a default in the header
// changes this dialog's behaviour.
TExportRunStyle TExportRunStyle::SinkWriter() {
  TExportRunStyle s;
  s.ReadFailureText = QStringLiteral("RendererContentTexture.LockRect(-1) FAILED: ");
  return s;
}

TExportRun::TExportRun(IExportRunEngine& Engine, IExportRunOutput& Output, IExportRunHost& Host, const TExportRunStyle& Style)
    : E(Engine), O(Output), H(Host), S(Style) {}

void TExportRun::CheckBreak() {
  // A close of the main window waits for the run: it ends at once.
  if (!UserBreak && (H.BreakRequested() || ProgramClosing.load())) UserBreak = true;
}

void TExportRun::Time() {
  const int64_t now = GetGlobalMSecClock();
  // Never below 1 ms, so that both times can serve as divisors.
  P.StepInterval = std::max<int64_t>(1, now - FLastStep);
  FLastStep = now;
  P.Elapsed = std::max<int64_t>(1, now - FRunStart);
}

void TExportRun::Execute(const TExportRunSetup& Setup, bool& FrameStepping) {
  U = Setup;
  P = {};
  UserBreak = false;
  Result = S_OK;
  FAudioPosition = FVideoPosition = U.Stop;
  FAudioPositionSum = double(U.Stop);
  FRenderedPosition = FLastFrameNr = -1;
  FPendingBytes = FPendingFrames = 0;
  FFirstBlock = FNothingRead = true;
  const bool hasAudio = U.Audio || U.SilentAudio;
  // At least one whole sample frame, so that the silent path's division gives 1 or more. The
  // buffer starts zeroed and nothing writes to it without a mixer, so it stays silence for the
  // whole run.
  FOutput.assign(hasAudio ? std::max<size_t>(U.OutputBytes, std::max<size_t>(1, U.Output.nBlockAlign)) : 0, 0);
  FMixing.assign(U.Audio ? U.MixingBytes : 0, 0);
  if (U.Video) FVideoPosition = U.Start;
  if (hasAudio) FAudioPosition = U.Start, FAudioPositionSum = double(U.Start);

  E.PrepareMixerForRun();
  E.SetSoundOnline(false);
  E.SetPresentRenderedFrames(H.Preview());
  E.SetVisualStatus(U.VisualStatus);
  FRunStart = FLastStep = GetGlobalMSecClock();
  // The flag belongs to the caller and stays true afterwards: the run does not switch stepping
  // off, and a further run with the same flag does not switch it on again.
  if (U.Video && !FrameStepping) {
    FrameStepping = true;
    E.SetFrameStepping(true);
  }
  bool finished = false;
  while (!finished && !UserBreak) {
    finished = true;
    FDelivered = false;
    P.PassError.clear();
    try {
      // Audio waits while it is ahead of the video, and video while it is ahead of mixer audio. At
      // equal positions both may step, so the two cannot block each other. Silent audio does not
      // hold the video back.
      if (hasAudio && !UserBreak && FAudioPosition < U.Stop && !(U.Video && FAudioPosition > FVideoPosition)) {
        AudioStep();
        finished = false;
      }
      // A frame exactly on Stop is still rendered, while a block there is not: the area 0 to
      // 400000 at 25 FPS gives two frames, at 0 and at 400000.
      if (U.Video && !UserBreak && FVideoPosition <= U.Stop && !(U.Audio && FVideoPosition > FAudioPosition)) {
        VideoStep();
        finished = false;
      }
    } catch (const std::exception& e) {
      // A stream would miss a block or a frame: the run cannot end as complete.
      H.AddToInformation(QStringLiteral("\r\n Exception: ") + QString::fromUtf8(e.what()));
      UserBreak = true;
    }
    if (!UserBreak) {
      if (const QString full = O.Full(); !full.isEmpty()) {
        H.Information(full);
        UserBreak = true;
      }
    }
    H.PumpMessages();
    CheckBreak();
    if (FDelivered) H.Progress(0, P);
  }
  H.StepBegins(0);
}

// The position moves only once the output has taken the block, so a refused one leaves the stream
// where it was.
void TExportRun::AudioStep() {
  const TWAVEFORMATEXTENSIBLE mixer = U.Audio ? E.MixerFormat() : TWAVEFORMATEXTENSIBLE{};
  const int32_t rate = std::max<int32_t>(1, int32_t(U.Audio ? mixer.Format.nSamplesPerSec : U.Output.nSamplesPerSec));
  const int32_t align = std::max<int32_t>(1, U.Output.nBlockAlign);
  // Whole samples left, rounded down: at 48000 Hz 400000 units give 1920, and 208 units give 0,
  // which ends the stream.
  const int64_t left = (U.Stop - FAudioPosition) * rate / kPositionsPerSecond;
  if (left < 1) {
    // Less than one sample left: the stream is at its end.
    FAudioPosition = U.Stop;
    return;
  }
  H.StepBegins(1);
  int32_t frames = 0, bytes = 0;
  if (FPendingBytes > 0) {
    // A refused block the operator chose to go on with: the sound stays continuous.
    bytes = FPendingBytes, frames = FPendingFrames;
  } else if (!U.Audio) {
    frames = int32_t(std::min<int64_t>(left, int64_t(FOutput.size()) / align));
    bytes = frames * align;
  } else {
    H.Action(QStringLiteral("Getting audio data..."));
    const bool mixing = !FMixing.empty();
    std::vector<uint8_t>& target = mixing ? FMixing : FOutput;
    const int32_t mixAlign = std::max<int32_t>(1, mixing ? mixer.Format.nBlockAlign : align);
    // Whole sample frames only: a 1000-byte buffer with 12-byte frames asks for at most 996. The
    // clamp needs an upper bound not below the lower one, so a mixing buffer must hold at least
    // one mixer frame.
    const int32_t want = int32_t(std::clamp<int64_t>(left * mixAlign, mixAlign, int64_t(target.size()) / mixAlign * mixAlign));
    int32_t delivered = 0;
    for (;;) {
      const bool ok = E.FillBlock(target.data(), want, FFirstBlock, frames, delivered);
      if (S.PumpInFills) H.PumpMessages();
      // The limit counts from the start of the run, not of this fill: later on, an incomplete fill
      // is taken at the first try with whatever frames it gave.
      if (ok || GetGlobalMSecClock() - FRunStart >= kFillRetryMS || (S.PumpInFills && H.EscapeHeld())) break;
    }
    // Retries of the first fill still ask for a restart; later blocks continue where the mixer
    // stands.
    FFirstBlock = false;
    if (mixing && frames > 0)
      delivered = std::min<int32_t>(E.ChannelDownMix(U.DownMixChannels, frames, FMixing.data(), FOutput.data()),
                                    int32_t(FOutput.size()));
    bytes = std::max(0, delivered);
    if (frames <= 0) {
      // A mixer that gives nothing ends the stream.
      FAudioPosition = U.Stop;
      return;
    }
  }
  FDelivered = true;
  H.Action(QStringLiteral("Delivering audio data..."));
  const int64_t start = FAudioPosition - U.Start;
  const int64_t end = start + int64_t(frames) * kPositionsPerSecond / rate;
  const TExportDelivery d = O.DeliverAudio(FOutput.data(), bytes, frames, start, end);
  if (d.Result < 0) {
    P.PassError = d.PassError;
    if (d.Fatal || !S.AskAfterFailure) {
      // Set only when the run breaks without a question. After a question answered with Yes,
      // UserBreak alone tells of it.
      if (Result >= 0) Result = d.Result;
      UserBreak = true;
    } else {
      if (!UserBreak) UserBreak = H.AskToCancel(d.Question);
      // FOutput is left untouched, so the next pass sends the same bytes again from the same
      // position instead of filling anew.
      FPendingBytes = bytes, FPendingFrames = frames;
    }
    return;
  }
  FPendingBytes = FPendingFrames = 0;
  ++P.Blocks;
  P.AudioBytes += d.Bytes;
  P.BlockBytes = bytes;
  // The sum keeps the fraction that the integer position drops: 1024 frames at 48000 Hz are
  // 213333.33 units, and losing the third at each block would let the sound's times drift.
  FAudioPositionSum += double(frames) * kPositionsPerSecond / rate;
  FAudioPosition = int64_t(FAudioPositionSum);
  if (!U.Audio) return;  // silence shows no progress of its own
  if (!U.Video) Time();
  P.AudioPosition = FAudioPosition - U.Start;
  P.AudioProgress = float(P.AudioPosition) / float(std::max<int64_t>(1, U.Stop - U.Start));
  H.Progress(1, P);
}

// Waits for the frame at FVideoPosition, reads it back, asks for the next one and only then
// delivers. The run itself sends no position before the first frame, so the visual position must
// already stand at the area's start.
void TExportRun::VideoStep() {
  H.StepBegins(2);
  H.Action(QStringLiteral("Getting video data..."));
  const int64_t deadline = S.FrameDeadlineMS > 0 ? GetGlobalMSecClock() + S.FrameDeadlineMS : 0;
  bool take = false;
  for (;;) {
    const bool updated = E.WaitForRendererUpdated(S.FrameWaitMS);
    if (updated) {
      const TExportRenderedFrame f = E.RenderedFrame();
      // Only a complete frame of exactly the awaited position counts, and it must be newer than
      // the last one taken, so no picture is delivered twice.
      take = (FLastFrameNr < 0 || f.RenderFrameNr > FLastFrameNr) && f.ActualPlayPosition > FRenderedPosition &&
             f.ActualPlayPosition == FVideoPosition && f.FrameWillBeComplete;
    }
    CheckBreak();
    if (deadline && GetGlobalMSecClock() >= deadline) UserBreak = true;
    if (take || UserBreak || (S.EscapeEndsFrameWait && H.EscapeHeld())) break;
    H.PumpMessages();
    // A finished frame of another position: the renderer draws the one asked for next.
    if (updated) E.ReleaseRenderer();
  }
  // A break also discards a frame that arrived in the same turn of the loop.
  if (H.Dismissed() || UserBreak) UserBreak = true, take = false;
  if (take) {
    const bool read = E.ReadFrame(U.Width, U.Height, U.Format, U.Flip, FFrame);
    if (!read || FFrame.empty()) {
      if (!read || S.ReadFailureOnEmptyFrame) H.Information(S.ReadFailureText + DSExportResultText(E_FAIL));
      UserBreak = true;
      take = false;
    } else {
      FNothingRead = false;
    }
  }
  // Without a frame read back the first frame never came.
  if (!take && FNothingRead) UserBreak = true;
  // An Escape that ended the wait after earlier frames is not a break in itself: the position
  // stays, and the next pass waits for the same frame again.
  if (!take) {
    E.ReleaseRenderer();
  } else {
    // This still describes the frame just read, because the renderer has not been released yet.
    const TExportRenderedFrame f = E.RenderedFrame();
    FDelivered = true;
    FRenderedPosition = f.ActualPlayPosition;
    FLastFrameNr = f.RenderFrameNr;
    ++P.Frames;
    // From the count, so that positions never add up rounding.
    const double at = double(U.Start) + double(P.Frames) / U.FPS * double(kPositionsPerSecond);
    // At 30 FPS from 0, the second frame's end is 666666.67: rounded 666667, truncated 666666.
    FVideoPosition = S.RoundFramePositions ? std::llround(at) : int64_t(at);
    E.SetVisualPosition(FVideoPosition);
    // The renderer draws the next frame while this one is written.
    E.ReleaseRenderer();
    // The output's queue is bounded here, never by a blocking push.
    while (O.QueuedFrames() > U.MaxQueuedFrames && !UserBreak) {
      H.PumpMessages();
      CheckBreak();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    H.Action(QStringLiteral("Delivering video data..."));
    // FVideoPosition is already the next frame's. With rounding at 30 FPS, the frame at 333333
    // lasts 333334 up to 666667, while the fixed duration is 333333.
    const int64_t duration =
        S.EndAtNextFrame ? FVideoPosition - FRenderedPosition : int64_t(1.0 / U.FPS * double(kPositionsPerSecond));
    // The count was raised above, hence the minus one. A break during the queue wait does not hold
    // this frame back.
    const TExportDelivery d = O.DeliverVideo(FFrame.data(), FFrame.size(), P.Frames - 1, FRenderedPosition - U.Start, duration);
    P.FrameBytes = FFrame.size();
    if (d.Result < 0) {
      P.PassError = d.PassError;
      if (d.Fatal || !S.AskAfterFailure) {
        if (Result >= 0) Result = d.Result;
        UserBreak = true;
      } else if (!UserBreak) {
        // Unlike a block, a refused frame is not kept: the position has moved on, so No continues
        // with the next frame.
        UserBreak = H.AskToCancel(d.Question);
      }
    } else {
      P.VideoBytes += d.Bytes;
      // Moving the transport seeks the wave players, which the run's mixer reads ahead of the
      // frames: the sound would jump at every frame.
      if (!U.Audio) E.SetTransportPosition(FVideoPosition);
      E.ShowMainWindowLocator(FVideoPosition);
    }
  }
  E.SetPresentRenderedFrames(H.Preview());
  Time();
  P.VideoPosition = FVideoPosition - U.Start;
  P.VideoProgress = float(P.VideoPosition) / float(std::max<int64_t>(1, U.Stop - U.Start));
  H.Progress(2, P);
}

// Polls in slices of 50 ms so that messages are pumped in between. A negative timeout counts as 0,
// which still polls once before giving up.
HRESULT TExportRun::Finish(int32_t TimeOutMS) {
  if (!O.EndStreams()) return S_OK;
  // The end comes on the output's own threads; the dialog stays live until its message.
  const int64_t deadline = GetGlobalMSecClock() + std::max(0, TimeOutMS);
  for (;;) {
    const HRESULT hr = O.PollEnd(50);
    if (hr != S_FALSE) return hr;
    if (GetGlobalMSecClock() >= deadline) {
      O.AbandonEnd();
      return E_FAIL;
    }
    H.PumpMessages();
  }
}

TExportSinkWriterOutput::TExportSinkWriterOutput(TExport_SinkWriter& Writer, TCheck Check)
    : W(Writer), FCheck(std::move(Check)) {}

// Fatal, Question and PassError keep their defaults, so a refusal breaks the run only under a
// style that does not ask.
TExportDelivery TExportSinkWriterOutput::DeliverAudio(const uint8_t* Data, int32_t Bytes, int32_t, int64_t Start, int64_t) {
  TExportDelivery d;
  d.Result = W.DeliverAudioSample(Data, size_t(std::max(0, Bytes)), Start);
  if (FCheck) d.Result = FCheck(d.Result, QStringLiteral("Audio"));
  d.Bytes = Bytes;
  return d;
}

TExportDelivery TExportSinkWriterOutput::DeliverVideo(const uint8_t* Data, size_t Bytes, int32_t, int64_t Start,
                                                      int64_t Duration) {
  TExportDelivery d;
  d.Result = W.DeliverVideoSample(Data, Bytes, Start, Duration);
  if (FCheck) d.Result = FCheck(d.Result, QStringLiteral("Video"));
  d.Bytes = int64_t(Bytes);
  return d;
}

uint32_t TExportSinkWriterOutput::QueuedFrames() { return W.VideoQueuedFrames(); }
bool TExportSinkWriterOutput::EndStreams() { return W.SendEndOfStream() >= 0; }
HRESULT TExportSinkWriterOutput::PollEnd(int32_t WaitMS) { return W.PollEnd(WaitMS); }
void TExportSinkWriterOutput::AbandonEnd() { W.AbandonEnd(kFinishMS); }
