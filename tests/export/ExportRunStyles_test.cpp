// The export run on its own, with no dialog: both dialogs' styles on the same memory engine, a
// recording output and a host that answers as told.
#include "ExportMemoryEngine.h"

#include "export/Export_Run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace exporttest;

// Audio and video share this record, but Frames differs: a sound block stores how many sample
// frames it holds, a video entry stores its frame number. Data stays empty for sound.
struct TSent {
  bool Video;
  int64_t Start, End;  // End: audio's end, video's start + duration
  int32_t Frames;
  std::vector<uint8_t> Data;  // a frame's first bytes
};

class TRecordingOutput final : public IExportRunOutput {
 public:
  std::vector<TSent> Sent;
  int RefuseAudioAt = -1;  // the nth audio delivery is refused once
  bool Ended = false;
  TExportDelivery DeliverAudio(const uint8_t*, int32_t Bytes, int32_t Frames, int64_t Start, int64_t End) override {
    TExportDelivery d;
    // FAudio counts refused calls too, so the index matches once and the repeat gets through. With
    // RefuseAudioAt = 2, calls 0 and 1 are recorded, call 2 fails without an entry in Sent, and
    // call 3 is accepted. The default -1 matches no call.
    if (FAudio++ == RefuseAudioAt) {
      d.Result = E_FAIL;
      d.Question = QStringLiteral("refused");
      return d;
    }
    Sent.push_back({false, Start, End, Frames, {}});
    d.Bytes = Bytes;
    return d;
  }
  TExportDelivery DeliverVideo(const uint8_t* Data, size_t Bytes, int32_t FrameNr, int64_t Start, int64_t Duration) override {
    // Eight bytes are enough for the int64_t position that TOwnPaceEngine writes at the front of
    // its frames; keeping whole pictures would only cost memory.
    Sent.push_back({true, Start, Start + Duration, FrameNr, std::vector<uint8_t>(Data, Data + std::min<size_t>(Bytes, 8))});
    return {S_OK, int64_t(Bytes), false, {}, {}};
  }
  bool EndStreams() override { return true; }
  // The end is reported at the first poll, so Ended shows that the run got as far as polling.
  HRESULT PollEnd(int32_t) override {
    Ended = true;
    return S_OK;
  }
  std::vector<TSent> Of(bool Video) const {
    std::vector<TSent> r;
    for (const TSent& s : Sent)
      if (s.Video == Video) r.push_back(s);
    return r;
  }

 private:
  int FAudio = 0;
};

class TScriptedHost final : public IExportRunHost {
 public:
  int Pumps = 0, Questions = 0;
  int BreakAfterPumps = -1;
  QStringList Lines;
  void PumpMessages() override { ++Pumps; }
  // Pumps only grows, so once the limit is reached the request stays on. A negative limit switches
  // it off.
  bool BreakRequested() override { return BreakAfterPumps >= 0 && Pumps >= BreakAfterPumps; }
  bool AskToCancel(const QString&) override {
    ++Questions;
    return false;  // go on
  }
  void Information(const QString& Line) override { Lines << Line; }
};

// A renderer whose read-back fails after the first frames.
class TFailingReadEngine final : public TMemoryExportEngine {
 public:
  bool ReadFrame(int32_t W, int32_t H, int32_t F, bool Flip, std::vector<uint8_t>& Data) override {
    // The base class counts Reads only when it is called, so reads 0, 1 and 2 succeed and the
    // count then stays at 3: every later read fails as well.
    if (Reads >= 3) return false;
    return TMemoryExportEngine::ReadFrame(W, H, F, Flip, Data);
  }
};

// A renderer on its own pace, as under load: after a release it first finishes Stale frames of
// the position it began with, then the one asked for. Each frame holds the position it was drawn
// at in its first bytes.
class TOwnPaceEngine final : public TMemoryExportEngine {
 public:
  int Stale = 2;
  // The base keeps its position private, so a copy is held here for this class's own Draw.
  void SetVisualPosition(int64_t P) override {
    TMemoryExportEngine::SetVisualPosition(P);
    FAsked = P;
  }
  void SetFrameStepping(bool On) override {
    TMemoryExportEngine::SetFrameStepping(On);
    if (On) Draw();
  }
  // After the first draw this is true even when the latest frame is stale. Only the position in
  // RenderedFrame tells whether the requested frame has come.
  bool WaitForRendererUpdated(uint32_t) override { return FDrawn; }
  TExportRenderedFrame RenderedFrame() override { return {FNr, FAt, true}; }
  bool ReadFrame(int32_t, int32_t, int32_t, bool, std::vector<uint8_t>& Data) override {
    Data.assign(8, 0);
    std::memcpy(Data.data(), &FAt, sizeof(FAt));
    return true;
  }
  void ReleaseRenderer() override { Draw(); }

 private:
  // With Stale = 2 the first draw takes FAsked and sets FLeft to 2. The next two draws raise the
  // frame number but leave FAt alone, and the one after them takes the position asked for by then.
  // A new frame number therefore does not mean a new position.
  void Draw() {
    ++FNr;
    FDrawn = true;
    // A frame begun before the new position came is finished at the old one.
    if (FLeft-- > 0) return;
    FAt = FAsked;
    FLeft = Stale;
  }
  int64_t FAsked = 0, FAt = -1, FNr = 0;
  int FLeft = 0;
  bool FDrawn = false;
};

// What differs between the two styles as the tests see it: rounded or truncated frame positions, a
// question or a break after a refused delivery, and how the read-back error text begins.
struct TStyleRow {
  const char* Name;
  TExportRunStyle (*Style)();
  bool Round, AsksAfterFailure;
  const char* ReadFailure;
};

class ExportRunStyle : public ::testing::TestWithParam<TStyleRow> {
 protected:
  static TExportRunSetup Setup(double Fps, int64_t Stop) {
    TExportRunSetup u;
    u.Stop = Stop;
    u.FPS = Fps;
    u.Width = kW;
    u.Height = kH;
    u.Video = u.Audio = true;
    u.Flip = true;
    u.Output = {1, 2, uint32_t(kRate), uint32_t(kRate) * 4, 4, 16, 0};
    // 96 ms of 16-bit stereo at 4 bytes per sample frame, the same block length the memory engine
    // starts with. A rate of 48000 would give 18432 bytes, or 4608 sample frames.
    u.OutputBytes = size_t(kRate) * 4 * 96 / 1000;
    return u;
  }
};

TEST_P(ExportRunStyle, StepsEveryFrameAndAGapFreeSoundAndEndsByTheEndOfStream) {
  TMemoryExportEngine engine;
  engine.SetVisualPosition(0);
  TRecordingOutput out;
  TScriptedHost host;
  TExportRun run(engine, out, host, GetParam().Style());
  bool stepping = false;
  // 23.976 fps: frame positions are computed from the count, rounded or truncated by the style.
  constexpr double kFps = 24000.0 / 1001.0;
  run.Execute(Setup(kFps, 2 * Sec), stepping);
  EXPECT_FALSE(run.UserBreak);
  EXPECT_TRUE(stepping);
  EXPECT_TRUE(engine.Flipped);

  const std::vector<TSent> video = out.Of(true), audio = out.Of(false);
  // 2 s hold 47.95 frame intervals, so frames 0 to 47 start inside the area, 48 in all. Frame 48
  // would start at 2.002 s.
  ASSERT_EQ(int(video.size()), int(std::floor(2 * kFps)) + 1);
  for (size_t i = 0; i < video.size(); ++i) {
    const double at = double(i) / kFps * double(Sec);
    // The styles first differ at frame 2: 834166.67 becomes 834167 when rounded and 834166 when
    // truncated. Working from the count keeps such errors from adding up.
    EXPECT_EQ(video[i].Start, i == 0 ? 0 : (GetParam().Round ? std::llround(at) : int64_t(at))) << i;
    EXPECT_EQ(video[i].Frames, int(i));
  }
  int64_t frames = 0;
  for (size_t i = 0; i < audio.size(); ++i) {
    if (i > 0) {
      EXPECT_EQ(audio[i].Start, audio[i - 1].End) << "gap before block " << i;
    }
    frames += audio[i].Frames;
  }
  // 2 s are no whole number of 96 ms blocks (20.83), so the exact sum also proves that the last
  // block is cut at the stop position.
  EXPECT_EQ(frames, 2 * kRate);
  EXPECT_EQ(run.Progress().Frames, int(video.size()));
  EXPECT_EQ(run.Finish(1000), S_OK);
  EXPECT_TRUE(out.Ended);
}

TEST_P(ExportRunStyle, EveryFrameWrittenWasDrawnAtItsOwnTimeWhateverTheRenderersPace) {
  for (int stale : {0, 1, 3}) {
    TOwnPaceEngine engine;
    engine.Stale = stale;
    TRecordingOutput out;
    TScriptedHost host;
    TExportRun run(engine, out, host, GetParam().Style());
    bool stepping = false;
    constexpr int64_t kStart = Sec / 2;
    TExportRunSetup u = Setup(25, 2 * Sec);
    u.Start = kStart;
    engine.SetVisualPosition(kStart);
    run.Execute(u, stepping);
    EXPECT_FALSE(run.UserBreak);
    const std::vector<TSent> video = out.Of(true);
    // The 1.5 s from 0.5 s to 2 s hold 37.5 intervals at 25 fps, giving frames 0 to 37. The last
    // is drawn at 1.98 s.
    ASSERT_EQ(video.size(), 38u) << stale << " stale frames";
    for (size_t i = 0; i < video.size(); ++i) {
      int64_t drawn = -1;
      ASSERT_EQ(video[i].Data.size(), sizeof(drawn));
      std::memcpy(&drawn, video[i].Data.data(), sizeof(drawn));
      // Delivered times count from the start of the run, drawn positions from the start of the
      // timeline. Frame 1 is delivered at 400000 but drawn at 5400000.
      EXPECT_EQ(drawn, kStart + video[i].Start) << "frame " << i << " with " << stale << " stale frames";
      EXPECT_EQ(video[i].Start, int64_t(i) * Sec / 25) << i;
    }
  }
}

TEST_P(ExportRunStyle, ARefusedBlockIsQuestionedAndSentAgainOrBreaks) {
  TMemoryExportEngine engine;
  TRecordingOutput out;
  out.RefuseAudioAt = 2;
  TScriptedHost host;
  TExportRun run(engine, out, host, GetParam().Style());
  bool stepping = false;
  TExportRunSetup u = Setup(25, Sec);
  u.Video = false;
  run.Execute(u, stepping);
  const std::vector<TSent> audio = out.Of(false);
  // The host answers "go on", so the refused block must come again with its old start time: a
  // skipped block would show as a gap, a doubled one as a wrong sum.
  if (GetParam().AsksAfterFailure) {
    EXPECT_EQ(host.Questions, 1);
    EXPECT_FALSE(run.UserBreak);
    int64_t frames = 0;
    for (size_t i = 1; i < audio.size(); ++i) EXPECT_EQ(audio[i].Start, audio[i - 1].End) << i;
    for (const TSent& s : audio) frames += s.Frames;
    EXPECT_EQ(frames, kRate);
  } else {
    EXPECT_EQ(host.Questions, 0);
    EXPECT_TRUE(run.UserBreak);
    EXPECT_EQ(run.Result, E_FAIL);
    // Only the two blocks before the refusal were recorded, and Result carries the output's own
    // error code.
    EXPECT_EQ(audio.size(), 2u);
  }
}

TEST_P(ExportRunStyle, AFailedReadBackBreaksWithTheStylesText) {
  TFailingReadEngine engine;
  TRecordingOutput out;
  TScriptedHost host;
  TExportRun run(engine, out, host, GetParam().Style());
  bool stepping = false;
  run.Execute(Setup(25, Sec), stepping);
  EXPECT_TRUE(run.UserBreak);
  EXPECT_EQ(out.Of(true).size(), 3u);
  ASSERT_EQ(host.Lines.size(), 1);
  EXPECT_TRUE(host.Lines[0].startsWith(QLatin1String(GetParam().ReadFailure))) << host.Lines[0].toStdString();
}

TEST_P(ExportRunStyle, ABreakRequestedWhileWaitingForTheFirstFrameWritesNothing) {
  TMemoryExportEngine engine;  // frame stepping never switched on: no frame comes
  TRecordingOutput out;
  TScriptedHost host;
  host.BreakAfterPumps = 3;
  TExportRun run(engine, out, host, GetParam().Style());
  // The engine's own Stepping count is still 0, so its wait keeps failing and a release draws
  // nothing. The host's third pump is what ends the run.
  bool stepping = true;  // as if it were on already, so the run does not switch it on
  TExportRunSetup u = Setup(25, Sec);
  u.Audio = false;
  run.Execute(u, stepping);
  EXPECT_TRUE(run.UserBreak);
  EXPECT_TRUE(out.Sent.empty());
}

TEST(ExportRunLegacyStyle, AFrameThatNeverComesBreaksAtTheDeadline) {
  TMemoryExportEngine engine;
  TRecordingOutput out;
  TScriptedHost host;  // never asks for a break
  TExportRunStyle style = TExportRunStyle::Legacy();
  // The host never breaks and no frame arrives, so the deadline alone can end this wait; a short
  // one keeps the test quick.
  style.FrameDeadlineMS = 50;
  TExportRun run(engine, out, host, style);
  bool stepping = true;
  TExportRunSetup u;
  u.Stop = Sec;
  u.Video = true;
  run.Execute(u, stepping);
  EXPECT_TRUE(run.UserBreak);
  EXPECT_TRUE(out.Sent.empty());
}

// Each TEST_P above runs once per row. The row's name becomes part of the test name, so it may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, ExportRunStyle,
    ::testing::Values(TStyleRow{"Legacy", &TExportRunStyle::Legacy, true, true,
                                "aLockableRendererContentSurface.LockRect() FAILED: "},
                      TStyleRow{"SinkWriter", &TExportRunStyle::SinkWriter, false, false,
                                "RendererContentTexture.LockRect(-1) FAILED: "}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
