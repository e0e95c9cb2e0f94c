// The pull engine: each pulled sample passes the read callback's rules (a wrong rule shows a
// stale or a far frame, or shows the first frame twice), the player seeks only when the target
// is far from what it decoded, and a clip played through it shows the same frames as through the
// push engine.

#include "video/QMT_VideoOnTexture_Object_Player_Pull.h"
#include "video/QMT_VideoOnTexture_Object_Player_PullCallback.h"

#include "common/LogCapture.h"
#include "VideoClip.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "video/QMT_VideoOnTexture_Object_Player.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
// Times count units of 100 ns: 10'000'000 make a second and 10'000 a millisecond. A frame of
// 400'000 lasts 40 ms, so 25 frames fill a second.
constexpr int64_t kSec = 10'000'000;
constexpr int64_t kMS = 10'000;
constexpr int64_t kFrame = 400'000;

// ---------------------------------------------------------------- the callback's rules

class TFakePullPlayer : public IQMT_PullCallbackPlayer {
 public:
  QString PlayerName() override { return QStringLiteral("Videoplayer[0, GID: 0]"); }
  // Handed out by reference, so the callback writes straight into the state that the cases prepare
  // and check.
  TQMT_PullReaderState& ReaderState() override { return S; }
  int64_t PositionSoll() override { return Soll; }
  int64_t Position_Ende() override { return Ende; }
  bool HasLoopParent() override { return LoopParent; }
  bool HasMultibuffer() override { return Multibuffer; }
  void Multibuffer_SetClearAtNextSeeking() override { ++Clears; }
  bool CurrentMediaType(TQMT_PullMediaType& Out) override {
    Out = Type;
    return true;
  }
  // The call is counted before the result is returned, so a copy that fails still counts as one:
  // AFailedCopyIsASkippedFrame expects Copies to be 1.
  HRESULT CopySample(const TQMT_PulledSample&, int64_t FrameTime) override {
    ++Copies;
    CopiedTime = FrameTime;
    return CopyResult;
  }
  // Keeps the result in the reader state, which lets the test compare it with the value
  // OnReadSample returns.
  void ReadSampleFinished(HRESULT Result) override {
    ++Finished;
    S.FMF_OnReadSampleResult = Result;
  }
  void Log(const QString& Text) override { Lines.push_back(Text); }
  // Matches a part of a line, so a case can leave out what varies, such as the error text after
  // "copy failed: ".
  bool Logged(const QString& Part) const {
    for (const QString& l : Lines)
      if (l.contains(Part)) return true;
    return false;
  }

  TQMT_PullReaderState S;
  // Soll is the target the landing cases are judged by: with 2 s, a sample at 2.5 s lands late and
  // one at 1.95 s in time. An Ende of 0 sets no end, since samples at 2.1 s are still copied with
  // it.
  int64_t Soll = 2 * kSec, Ende = 0;
  bool LoopParent = false, Multibuffer = false;
  TQMT_PullMediaType Type;
  HRESULT CopyResult = S_OK;
  int Copies = 0, Clears = 0, Finished = 0;
  // Starts at -1 so that a copy at time 0 differs from no copy; ANegativeTimeCountsAsZero passes
  // -5 ms and expects 0 here.
  int64_t CopiedTime = -1;
  QStringList Lines;
};

// A player that has shown its first frame and landed after a seek to 1.9 s.
void Playing(TFakePullPlayer& P) {
  P.S.FMF_FirstFrameDone = true;
  P.S.FMF_SeekPosition = 19 * kSec / 10;
  // A real time here means the landing after the seek is over. The landing cases set it back to -1
  // to go through that step again.
  P.S.FMF_SampleTime_FirstFrameAfterSeek = 19 * kSec / 10;
  // Both times start at 2 s, so a case can tell whether its sample moved them.
  P.S.FMF_SampleTime_CurrentFrame = P.S.FMF_SampleTime_CurrentFrame_IncludingSKIPPED = 2 * kSec;
  // A sample that is shown raises this to 4; a flushed one or a failed copy leaves it at 3.
  P.S.FMF_ActualFrameNr = 3;
}

// One call of OnReadSample: Given prepares the player, the next three fields are the arguments,
// and the rest is what has to come out. Given and Then may be null where a case needs no
// preparation or no further checks.
struct CallbackCase {
  const char* Name;
  std::function<void(TFakePullPlayer&)> Given;
  uint32_t Flags;
  // When false the callback gets a null sample but still gets Time, as the end-of-stream case
  // needs.
  bool HasSample;
  int64_t Time;
  HRESULT WantResult;
  int WantCopies;
  const char* WantLog;  // nullptr: no line
  std::function<void(const TFakePullPlayer&)> Then;
};

class PullCallback : public testing::TestWithParam<CallbackCase> {};

TEST_P(PullCallback, FollowsTheSampleRules) {
  const CallbackCase& c = GetParam();
  lvtest::TLogCapture log;  // the flag lines go through the result check
  TFakePullPlayer p;
  if (c.Given) c.Given(p);
  TSourceReaderCallback cb(&p);
  TQMT_PulledSample sample;
  // The time goes in twice, in the sample and as an argument, and both have to agree for a case to
  // mean what it says.
  sample.Time = c.Time;
  const HRESULT hr = cb.OnReadSample(S_OK, 0, c.Flags, c.Time, c.HasSample ? &sample : nullptr);
  EXPECT_EQ(hr, c.WantResult);
  // The returned result and the one handed to ReadSampleFinished must be the same, because the
  // fake stores the latter here.
  EXPECT_EQ(p.S.FMF_OnReadSampleResult, c.WantResult);
  EXPECT_EQ(p.Finished, 1);  // the player thread is woken exactly once
  EXPECT_EQ(p.Copies, c.WantCopies);
  // An expected text may come from the player's own Log or from the captured log. When none is
  // expected, the player's lines must be empty, while the captured log is not looked at.
  if (c.WantLog)
    EXPECT_TRUE(p.Logged(QString::fromLatin1(c.WantLog)) || log.Contains(QString::fromLatin1(c.WantLog)))
        << c.WantLog;
  else
    EXPECT_TRUE(p.Lines.isEmpty()) << qPrintable(p.Lines.join(QLatin1Char('\n')));
  if (c.Then) c.Then(p);
}

const CallbackCase kCallbackCases[] = {
    {"FlushSkipsAndKeepsTheTimes", [](TFakePullPlayer& p) { Playing(p); p.S.FMF_IsFlushing = true; }, 0, true,
     21 * kSec / 10, S_OK, 0, ": SKIPPED sample (Flush)...",
     [](const TFakePullPlayer& p) {
       // The sample at 2.1 s arrives during a flush, so neither time may move on from 2 s and the
       // frame number stays.
       EXPECT_EQ(p.S.FMF_SampleTime_CurrentFrame, 2 * kSec);
       EXPECT_EQ(p.S.FMF_SampleTime_CurrentFrame_IncludingSKIPPED, 2 * kSec);
       EXPECT_EQ(p.S.FMF_ActualFrameNr, 3);
     }},
    {"FirstSampleIsNotShown", [](TFakePullPlayer& p) { p.S.FMF_IsReadingBeforeSeekPosition = true; }, 0, true, 0, S_OK, 0, ".Adjusted First Frame Position to: (",
     [](const TFakePullPlayer& p) {
       EXPECT_TRUE(p.S.FMF_FirstFrameDone);
       // With -3 the landing frame is still awaited. QMT_PullSeekNeeded answers yes to that state,
       // as FirstFrameAfterSeekStillAwaited checks, so the first sample only tells where the clip
       // begins.
       EXPECT_EQ(p.S.FMF_SampleTime_FirstFrameAfterSeek, -3);
       EXPECT_EQ(p.S.FMF_SampleTime_CurrentFrame_IncludingSKIPPED, 0);
       EXPECT_FALSE(p.S.FMF_IsReadingBeforeSeekPosition);  // the seek back to it comes next
     }},
    {"FirstSampleClearsTheMultibufferAtTheNextSeek", [](TFakePullPlayer& p) { p.Multibuffer = true; }, 0, true,
     4 * kMS, S_OK, 0, ".Adjusted First Frame Position to: (",
     [](const TFakePullPlayer& p) {
       // The clearing is asked for once and left to the next seek; the callback does not clear
       // anything here itself.
       EXPECT_EQ(p.Clears, 1);
       EXPECT_EQ(p.S.FMF_SampleTime_FirstFramePosition, 4 * kMS);
     }},
    {"EarlierEndOfStreamKeepsTheLastSamplesTime", [](TFakePullPlayer& p) { Playing(p); }, kReaderFlagEndOfStream,
     false, 1 * kSec, S_FALSE, 0, ": MF_SOURCE_READERF_ENDOFSTREAM: OK(S_FALSE)",
     [](const TFakePullPlayer& p) {
       EXPECT_TRUE(p.S.FMF_EndOfStream);
       // The flag comes with a time of 1 s, before the last sample's 2 s. The end is recorded at 2
       // s, so it cannot lie before a frame already read.
       EXPECT_EQ(p.S.FMF_SampleTime_EndOfStream, 2 * kSec);
     }},
    {"ErrorFlagIsRecorded", [](TFakePullPlayer& p) { Playing(p); }, kReaderFlagError, false, 0, S_FALSE, 0,
     ": MF_SOURCE_READERF_ERROR", [](const TFakePullPlayer& p) { EXPECT_TRUE(p.S.FMF_Error); }},
    {"TypeChangeWithoutSizeKeepsTheRectangleAndRecordsProgressive",
     [](TFakePullPlayer& p) {
       // The sample that comes along with the type change is still copied, although the result is
       // S_FALSE because of the flag.
       Playing(p);
       p.S.FMF_VideoTexRect = {0, 0, 160, 120};
       // Set to a value other than the 2 expected afterwards, so that the check fails if the type
       // change leaves the mode alone.
       p.S.FMF_SourceInterlaceMode = 3;
       p.Type.SubType = QStringLiteral("NV12");
     },
     kReaderFlagCurrentMediaTypeChanged, true, 21 * kSec / 10, S_FALSE, 1, ": MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED",
     [](const TFakePullPlayer& p) {
       EXPECT_EQ(p.S.FMF_VideoTexRect.right, 160);
       EXPECT_EQ(p.S.FMF_VideoTexRect.bottom, 120);
       EXPECT_EQ(p.S.FMF_SourceInterlaceMode, 2u);
       EXPECT_EQ(p.S.FMF_SourceSubType, QStringLiteral("NV12"));
     }},
    {"TypeChangeWithASizeTakesIt",
     [](TFakePullPlayer& p) {
       Playing(p);
       // Width and Height replace the rectangle when this is set; the case before leaves it alone
       // and keeps 160 x 120.
       p.Type.HasFrameSize = true;
       p.Type.Width = 320;
       p.Type.Height = 240;
     },
     kReaderFlagCurrentMediaTypeChanged, false, 0, S_FALSE, 0, ": MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED",
     [](const TFakePullPlayer& p) { EXPECT_EQ(p.S.FMF_VideoTexRect.right, 320); }},
    {"LateLandingWithoutMultibufferSkipsAndSeeksFurtherBack",
     [](TFakePullPlayer& p) {
       // The target is 2 s and the sample lies at 2.5 s, so the seek landed behind the target and
       // the frame is not shown. The expected offset equals the old 1'000'000 plus the 5'000'000
       // of overshoot, which makes the next seek aim further back.
       Playing(p);
       p.S.FMF_SampleTime_FirstFrameAfterSeek = -1;
       p.S.FMF_SollSeekOffset = 1'000'000;
     },
     0, true, 25 * kSec / 10, S_OK, 0, nullptr,
     [](const TFakePullPlayer& p) {
       // Goes from -1 to -3: a landing is still awaited, so another seek follows.
       EXPECT_EQ(p.S.FMF_SampleTime_FirstFrameAfterSeek, -3);
       EXPECT_EQ(p.S.FMF_SollSeekOffset, 6'000'000);
       EXPECT_EQ(p.S.FMF_SampleTime_LastFrameAfterSeek, 25 * kSec / 10);
     }},
    {"LandingBeforeTheTargetIsTaken",
     [](TFakePullPlayer& p) {
       // At 1.95 s the sample lies before the 2 s target but after the seek position of 1.9 s, so
       // it is taken as the landing and copied.
       Playing(p);
       p.S.FMF_SampleTime_FirstFrameAfterSeek = -1;
       p.S.FMF_SollSeekOffset = 1'000'000;
     },
     0, true, 195 * kSec / 100, S_OK, 1, nullptr,
     [](const TFakePullPlayer& p) {
       EXPECT_EQ(p.S.FMF_SampleTime_FirstFrameAfterSeek, 195 * kSec / 100);
       // The offset belongs to the attempts at one target, so a good landing sets it back to 0.
       EXPECT_EQ(p.S.FMF_SollSeekOffset, 0);
       EXPECT_EQ(p.S.FMF_SampleTime_CurrentFrame, 195 * kSec / 100);
       // The frame shown before becomes the last frame even though its time, 2 s, is later than
       // the new one's 1.95 s.
       EXPECT_EQ(p.S.FMF_SampleTime_LastFrame, 2 * kSec);
       EXPECT_EQ(p.S.FMF_ActualFrameNr, 4);
     }},
    {"PastTheEndIsSkipped", [](TFakePullPlayer& p) { Playing(p); p.Ende = 2 * kSec; }, 0, true, 21 * kSec / 10,
     S_OK, 0, ": SKIPPED sample (Position > Position_End)...", nullptr},
    {"PastTheEndPlaysForALoopPlayer",
     [](TFakePullPlayer& p) {
       // The same sample as in the case before, 100 ms past the end at 2 s; the loop parent alone
       // makes the difference between skipped and shown.
       Playing(p);
       p.Ende = 2 * kSec;
       p.LoopParent = true;
     },
     0, true, 21 * kSec / 10, S_OK, 1, nullptr, nullptr},
    {"BeforeTheSeekPositionIsSkippedSilently", [](TFakePullPlayer& p) { Playing(p); }, 0, true, 18 * kSec / 10, S_OK,
     0, nullptr,
     [](const TFakePullPlayer& p) { EXPECT_EQ(p.S.FMF_SampleTime_CurrentFrame_IncludingSKIPPED, 18 * kSec / 10); }},
    {"MultibufferTakesUpTo10sBeforeTheSeekPosition",
     [](TFakePullPlayer& p) {
       // The sample at 11 s lies 9 s before the seek position of 20 s. Without the multibuffer it
       // would be skipped; with it, frames within 10 s before are kept for the list.
       Playing(p);
       p.Multibuffer = true;
       p.S.FMF_SeekPosition = 20 * kSec;
     },
     0, true, 11 * kSec, S_OK, 1, nullptr, nullptr},
    {"MultibufferSkipsFurtherBack",
     [](TFakePullPlayer& p) {
       // At 9 s the sample lies 11 s before the seek position, one second beyond what the
       // multibuffer takes.
       Playing(p);
       p.Multibuffer = true;
       p.S.FMF_SeekPosition = 20 * kSec;
     },
     0, true, 9 * kSec, S_OK, 0, ": SKIPPED sample (Position < (Multibuffer_ActualStartPosition - 10s))...", nullptr},
    {"AFailedCopyIsASkippedFrame",
     [](TFakePullPlayer& p) {
       Playing(p);
       p.CopyResult = E_FAIL;
     },
     0, true, 21 * kSec / 10, S_OK, 1, ": SKIPPED sample (copy failed: ",
     [](const TFakePullPlayer& p) {
       // The copy was tried, but the frame number and the current time move on only after it
       // succeeds. The read itself still ends with S_OK, so one bad copy does not count as a
       // failed read.
       EXPECT_EQ(p.S.FMF_ActualFrameNr, 3);
       EXPECT_EQ(p.S.FMF_SampleTime_CurrentFrame, 2 * kSec);
     }},
    {"ANegativeTimeCountsAsZero", [](TFakePullPlayer& p) { Playing(p); p.S.FMF_SeekPosition = 0; }, 0, true,
     -5 * kMS, S_OK, 1, nullptr, [](const TFakePullPlayer& p) { EXPECT_EQ(p.CopiedTime, 0); }},
};
// The case name becomes part of the test's name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Rules, PullCallback, testing::ValuesIn(kCallbackCases),
                         [](const testing::TestParamInfo<CallbackCase>& i) { return i.param.Name; });

TEST(PullCallback, TheThirdFrameSwapsTheBackBuffersAndOverwritesTheOlder) {
  // Maps a slot to a buffer: slot 0 stands for the previous frame, slot 1 for the newest. Swapping
  // the two entries changes the roles without moving any picture.
  int32_t ptr[2] = {0, 1};
  bool has[2] = {false, false};
  int64_t time[2] = {-1, -1};
  // The frames at 10 and 20 fill the two empty buffers, then 30 has to replace 10 and 40 has to
  // replace 20.
  for (int64_t t : {10, 20, 30, 40}) {
    // The call may swap ptr, so the buffer is looked up through ptr[slot] afterwards; an index
    // taken before the call could name the wrong one.
    const int32_t slot = QMT_PullBackBufferToFill(has[ptr[0]], has[ptr[1]], ptr);
    has[ptr[slot]] = true;
    time[ptr[slot]] = t;
  }
  // Buffer 0 keeps the previous frame, buffer 1 the newest.
  EXPECT_EQ(time[ptr[0]], 30);
  EXPECT_EQ(time[ptr[1]], 40);
}

// ---------------------------------------------------------------- the seek decision

struct SeekCase {
  const char* Name;
  // Changes the common state set up in the test body; null leaves the decoded range of 5 s to 6 s
  // as it is.
  std::function<void(TQMT_PullReaderState&)> Given;
  int64_t Target;
  bool Playing, CanSeek, Want;
};
class PullSeek : public testing::TestWithParam<SeekCase> {};
TEST_P(PullSeek, OnlyWhenTheTargetIsFarFromTheDecodedFrames) {
  const SeekCase& c = GetParam();
  TQMT_PullReaderState s;
  // The start state asks for no seek by itself: the first frame is done, the landing is known and
  // the range is set. What a case changes therefore decides the answer.
  s.FMF_FirstFrameDone = true;
  s.FMF_SampleTime_FirstFrameAfterSeek = 5 * kSec;
  s.FMF_SampleTime_Min = 5 * kSec;
  s.FMF_SampleTime_Max = 6 * kSec;
  if (c.Given) c.Given(s);
  EXPECT_EQ(QMT_PullSeekNeeded(s, c.Target, c.Playing, c.CanSeek), c.Want);
}
// Distances count from the decoded range of 5 s to 6 s. 16 s and 1 ms is just over 10 s past its
// end and seeks, 7 s reads on. While playing, 1 s is 4 s before the start and reads on; while
// paused, 20 ms before it already seeks but 5 ms does not. The cases with a target of 60 s are far
// enough to seek, so a no there comes from the one condition they change. The first-frame and
// awaited-landing cases use near targets, so their yes does not come from distance.
INSTANTIATE_TEST_SUITE_P(
    Decisions, PullSeek,
    testing::Values(SeekCase{"MoreThan10sPastTheLastFrame", nullptr, 16 * kSec + kMS, true, true, true},
                    SeekCase{"ALittlePastReadsOn", nullptr, 7 * kSec, true, true, false},
                    SeekCase{"PlayingBackLessThan10sReadsOn", nullptr, 1 * kSec, true, true, false},
                    SeekCase{"PlayingBackMoreThan10sSeeks", nullptr, 5 * kSec - 10 * kSec - kMS, true, true, true},
                    SeekCase{"PausedAFrameBackSeeks", nullptr, 5 * kSec - 2 * kMS * 10, false, true, true},
                    SeekCase{"PausedWithin10msDoesNot", nullptr, 5 * kSec - 5 * kMS, false, true, false},
                    SeekCase{"BeforeTheFirstFrame", [](TQMT_PullReaderState& s) { s.FMF_FirstFrameDone = false; },
                             0, true, true, true},
                    SeekCase{"FirstFrameAfterSeekStillAwaited",
                             [](TQMT_PullReaderState& s) { s.FMF_SampleTime_FirstFrameAfterSeek = -3; }, 5 * kSec,
                             true, true, true},
                    SeekCase{"ReadingUpToTheSeekPosition",
                             [](TQMT_PullReaderState& s) { s.FMF_IsReadingBeforeSeekPosition = true; }, 60 * kSec,
                             true, true, false},
                    SeekCase{"UnknownRange", [](TQMT_PullReaderState& s) { s.FMF_SampleTime_Min = -1; }, 60 * kSec,
                             true, true, false},
                    SeekCase{"ALiveSource", [](TQMT_PullReaderState& s) { s.FMF_Source_IS_LIVE = true; }, 60 * kSec,
                             true, true, false},
                    SeekCase{"CannotSeek", nullptr, 60 * kSec, true, false, false}),
    [](const testing::TestParamInfo<SeekCase>& i) { return i.param.Name; });

// The format a source's frames reach the reader in through the caps it asks for: the one nearest
// the decoder's own (ten bits stay ten bits, P010 only where asked for).
struct TNegotiatedCase {
  const char* Name;
  // The format the test source is forced to produce, standing in for a decoder's output.
  const char* Decoded;
  // Selects the caps asked for. The same I420_10LE arrives as P010_10LE when true and as P016_LE
  // when false.
  bool H264OrHEVC;
  const char* Format;
};
class PullOutputCaps : public testing::TestWithParam<TNegotiatedCase> {};

TEST_P(PullOutputCaps, TheDecodedFormatReachesTheReaderInItsNearestAsked) {
  // Has to come before any other GStreamer call. Repeating it for each case does no harm, as later
  // calls return at once.
  gst_init(nullptr, nullptr);
  // The first caps pin the source's format, and videoconvert then has to pick one of the formats
  // the capsfilter allows. The quotes keep the caps text together as one property value.
  const QByteArray desc = (QStringLiteral("videotestsrc num-buffers=1 ! video/x-raw,format=%1,width=64,height=48 ! "
                                          "videoconvert ! capsfilter name=want caps=\"")
                               .arg(QString::fromLatin1(GetParam().Decoded)) +
                           QMT_PullOutputCaps(GetParam().H264OrHEVC) + QStringLiteral("\" ! fakesink name=out"))
                              .toUtf8();
  GError* error = nullptr;
  GstElement* p = gst_parse_launch(desc.constData(), &error);
  // gst_parse_launch can return a pipeline and set an error too, so both are checked.
  ASSERT_TRUE(p && !error) << (error ? error->message : "no pipeline");
  // Going to PAUSED makes the sink wait for its first buffer, which forces the negotiation without
  // playing anything.
  gst_element_set_state(p, GST_STATE_PAUSED);
  // The state change runs in other threads, so the caps can be read only after it has finished;
  // the wait ends after 10 s at the latest.
  gst_element_get_state(p, nullptr, nullptr, 10 * GST_SECOND);
  GstElement* out = gst_bin_get_by_name(GST_BIN(p), "out");
  GstPad* pad = gst_element_get_static_pad(out, "sink");
  GstCaps* caps = gst_pad_get_current_caps(pad);
  ASSERT_NE(caps, nullptr) << "nothing negotiated";
  // The string belongs to the caps, so it is compared before they are released.
  EXPECT_STREQ(gst_structure_get_string(gst_caps_get_structure(caps, 0), "format"), GetParam().Format);
  gst_caps_unref(caps);
  gst_object_unref(pad);
  gst_object_unref(out);
  // An element has to be in the NULL state before its last reference goes, or its threads and
  // resources are still in use.
  gst_element_set_state(p, GST_STATE_NULL);
  gst_object_unref(p);
}
// UYVY has to become YUY2, which keeps the 4:2:2 colour that NV12 would halve vertically, and RGBA
// stays RGB as BGRx.
INSTANTIATE_TEST_SUITE_P(Sources, PullOutputCaps,
                         testing::Values(TNegotiatedCase{"EightBit420", "I420", true, "NV12"},
                                         TNegotiatedCase{"TenBitH264OrHEVC", "I420_10LE", true, "P010_10LE"},
                                         TNegotiatedCase{"TenBitOther", "I420_10LE", false, "P016_LE"},
                                         TNegotiatedCase{"Packed422", "UYVY", false, "YUY2"},
                                         TNegotiatedCase{"Rgb", "RGBA", false, "BGRx"}),
                         [](const testing::TestParamInfo<TNegotiatedCase>& I) { return std::string(I.param.Name); });

// ---------------------------------------------------------------- the engine and the player

class PullEngine : public lvtest::TNumberedClipSuite {};

TEST_F(PullEngine, ReadsTheClipAsNV12AndEndsWithEndOfStream) {
  TQMT_VideoPullEngine e;
  QString error;
  ASSERT_EQ(e.Open(QStringLiteral("file://") + ClipFile(), 20'000, error), S_OK) << qPrintable(error);
  EXPECT_TRUE(e.CanSeek());
  EXPECT_NEAR(e.FramesPerSecond(), 25.0, 0.01);
  // The clip's 75 frames of 40 ms make 3 s; the reported duration may be off by one frame.
  EXPECT_NEAR(double(e.Duration()), double(3 * kSec), double(kFrame));
  TQMT_VideoPullEngine::TRead r = e.ReadSample(5000);
  ASSERT_TRUE(r.Sample);
  EXPECT_EQ(r.Timestamp, 0);
  // The caps and their structure are borrowed from the sample, so r must keep it until the format
  // has been compared.
  const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(r.Sample.get()), 0);
  EXPECT_STREQ(gst_structure_get_string(s, "format"), "NV12");
  // To the key frame at or before the target: every frame of the clip is one.
  ASSERT_TRUE(e.Seek(2 * kSec + 100 * kMS));
  r = e.ReadSample(5000);
  ASSERT_TRUE(r.Sample);
  // The target is 2.1 s. Frame 52 starts at 2.08 s and frame 53 at 2.12 s, so the seek has to land
  // on frame 52.
  EXPECT_EQ(r.Timestamp, 2 * kSec + 80 * kMS);
  int n = 0;
  // Frame 52 has been read already, so 22 more frames follow and read 23 brings the flag. The
  // limit of 100 keeps the loop from running on if it never comes.
  while (n < 100 && !(r.Flags & kReaderFlagEndOfStream)) {
    r = e.ReadSample(5000);
    ++n;
  }
  EXPECT_TRUE(r.Flags & kReaderFlagEndOfStream);
  EXPECT_EQ(n, 23);  // frames 53..74, then the end
}

TEST_F(PullEngine, AGarbageFileDoesNotOpen) {
  const QString bad = InClipFolder(QStringLiteral("garbage.mkv"));
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4096, 'x'));
  // Closing writes out what QFile still buffers, so the engine finds all 4096 bytes.
  f.close();
  TQMT_VideoPullEngine e;
  QString error;
  // Failures are negative HRESULTs; S_FALSE is 1 and would not pass as one.
  EXPECT_LT(e.Open(QStringLiteral("file://") + bad, 20'000, error), 0);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(e.IsOpen());
}

class TFakeEnvironment : public IQMT_VideoPlayerEnvironment {
 public:
  int64_t PlayPosition() override { return Position.load(); }
  int64_t ClockMS() override {
    // A steady clock does not jump when the system time is changed, so the milliseconds the player
    // measures stay real.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  bool InfoMode() override { return Infos.load(); }
  // Atomic, because the test changes the values while the player's own thread may be reading them.
  std::atomic<int64_t> Position{0};
  std::atomic<bool> Infos{false};
};

struct PlayCase {
  const char* Name;
  int64_t Play;
  double Rate;
  // A negative value leaves the play-from position unset.
  int64_t PlayFrom;
  float VideoOffset;
  int64_t WantFrame;
};

// The clip suite already brings the fixture base, so only the parameter interface is added to it.
class PullPlayer : public lvtest::TNumberedClipSuite, public testing::WithParamInterface<PlayCase> {
 protected:
  std::unique_ptr<TQMT_VideoOnTexture_Player> Start(bool Pull, bool Multibuffer = false) {
    const PlayCase& c = GetParam();
    Media.VideoMultibufferEngine_UseProjectSettings = false;
    Media.VideoMultibufferEnginge_ON = Multibuffer;
    Media.VideoMultibufferEnginge_BufferLengthTotal = 2 * kSec;
    Media.SetSourceType(smstFileNameURL);
    Media.SetStreamVideo(true);
    Media.SetSourceName(ClipFile());
    // The clip lies at 5 s to 8 s of the timeline, so a timeline position taken for a clip
    // position would show the wrong frame.
    Media.SetStartPos(5 * kSec);
    Media.SetEndPos(8 * kSec);
    Media.SetPlaybackRate(c.Rate);
    if (c.PlayFrom >= 0) Media.SetPlayFromPos(c.PlayFrom);
    // Pull changes nothing else in the set-up, so a difference between the two runs comes from the
    // engine.
    Media.SetVideoUseMediaFoundationEngine(Pull);
    Env.Position = c.Play;
    // The player is given the addresses of Env and Media. Both are members of the fixture and so
    // outlive the pointer held in the test body.
    auto p = std::make_unique<TQMT_VideoOnTexture_Player>(&Env, 0);
    p->SetAssignedAddress(0);
    p->SetVideoOffsetSeconds(c.VideoOffset);
    p->SetAssigned_StreamingMediaDataObject(&Media);
    // Enabled last, when the offset and the source are set; the tests expect the player to be
    // loaded as soon as Start returns.
    p->SetEnabled(true);
    return p;
  }
  // The frame shown once it stays for a while (the push engine hands on the one before the
  // position too: allowed there).
  static int64_t SettledFrame(TQMT_VideoOnTexture_Player& P, int64_t Want, bool Exact) {
    int64_t last = -2;
    for (int i = 0; i < 20'000; ++i) {
      last = P.LastRenderedPosition();
      // For frame 25 the pull engine must show exactly 10'000'000, while the push engine may show
      // 9'600'000 to 10'200'000. A hit returns Want itself, so the frame before passes the
      // caller's comparison too.
      const bool hit = Exact ? last == Want * kFrame : last >= (Want - 1) * kFrame && last <= Want * kFrame + kFrame / 2;
      if (hit) return Want;
      std::this_thread::sleep_for(1ms);
    }
    ADD_FAILURE() << "last shown " << last << (Exact ? " (pull)" : " (push)");
    // A negative position is returned as it is: dividing -1 by kFrame gives 0, which would look
    // like frame 0.
    return last < 0 ? last : last / kFrame;
  }
  lvtest::TLogCapture Log;
  TFakeEnvironment Env;
  TQMT_StreamingMediaDataObject Media;
};

TEST_P(PullPlayer, ShowsTheFramesThePushEngineShows) {
  const PlayCase& c = GetParam();
  {
    // The push player is destroyed at the end of this block, before the pull player starts,
    // because both use the same Env and Media.
    auto push = Start(false);
    ASSERT_TRUE(push->PlayerLoaded());
    EXPECT_FALSE(push->UsesPullEngine());
    EXPECT_EQ(SettledFrame(*push, c.WantFrame, false), c.WantFrame) << "push";
    ASSERT_TRUE(push->Destroy());
  }
  auto pull = Start(true);
  ASSERT_TRUE(pull->PlayerLoaded());
  ASSERT_TRUE(pull->UsesPullEngine());
  EXPECT_EQ(SettledFrame(*pull, c.WantFrame, true), c.WantFrame) << "pull" << qPrintable(Log.All());
  // The frame's own picture: frame n is grey 3n.
  bool found = false;
  // The wanted frame can be in either back buffer, so it is looked for by its time and not by its
  // index.
  for (int32_t i = 0; i < 2; ++i) {
    const TQMT_VideoBackBuffer b = pull->BackBuffer(i);
    if (b.HasData && b.FrameTime == c.WantFrame * kFrame) {
      found = true;
      ASSERT_FALSE(b.Bits.empty());
      // Frame 25 gives 75 and the last frame, 74, gives 222, so each frame's grey fits into a
      // byte.
      EXPECT_EQ(b.Bits[0], uint8_t(3 * c.WantFrame));
    }
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(Log.Contains(QStringLiteral(".Adjusted First Frame Position to: (")));
  // Disabling has to unload the source and drop the pull engine, and Destroy must still succeed
  // afterwards.
  pull->SetEnabled(false);
  EXPECT_FALSE(pull->PlayerLoaded());
  EXPECT_FALSE(pull->UsesPullEngine());
  ASSERT_TRUE(pull->Destroy());
}
// With the multibuffer engine the frame at the position comes from the player's own list, and
// the render pass hands it into the back buffers.
TEST_P(PullPlayer, ShowsTheSameFramesFromItsMultibuffer) {
  const PlayCase& c = GetParam();
  auto pull = Start(true, true);
  ASSERT_TRUE(pull->PlayerLoaded());
  ASSERT_TRUE(pull->UsesPullEngine());
  ASSERT_TRUE(pull->UseMultibufferEngine());
  ASSERT_TRUE(pull->PullEngine()->HasMultibuffer());
  EXPECT_EQ(SettledFrame(*pull, c.WantFrame, true), c.WantFrame) << qPrintable(Log.All());
  // It reads on past the position: the frame after it is buffered for the blend too.
  for (int i = 0; i < 20'000 && pull->PullEngine()->Multibuffer().BufferedCount() < 2; ++i)
    std::this_thread::sleep_for(1ms);
  EXPECT_GE(pull->PullEngine()->Multibuffer().BufferedCount(), 2);
  bool found = false;
  int32_t wait = 0;
  // One render pass may not bring the frame yet, so it is repeated with 1 ms pauses, at most 2000
  // times.
  for (int i = 0; i < 2000 && !found; ++i) {
    pull->RenderNewFrame(wait, false);
    for (int32_t b = 0; b < 2; ++b) {
      const TQMT_VideoBackBuffer f = pull->BackBuffer(b);
      if (f.HasData && f.FrameTime == c.WantFrame * kFrame) {
        found = true;
        ASSERT_FALSE(f.Bits.empty());
        EXPECT_EQ(f.Bits[0], uint8_t(3 * c.WantFrame));
      }
    }
    if (!found) std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(found);
  pull->SetEnabled(false);
  EXPECT_EQ(pull->PullEngine()->Multibuffer().BufferedCount(), 0);  // the list goes with the source
  ASSERT_TRUE(pull->Destroy());
}

// The clip position is the time since 5 s times the rate, plus the play-from position and the
// video offset. DoubleRateFromPlayFrom: 0.5 s * 2 + 0.5 s = 1.5 s, or 37.5 frames, so frame 37.
// HalfSecondVideoOffset: 1 s + 0.5 s gives frame 37 too. Before the range the first frame is
// shown, after it the last one, 74.
INSTANTIATE_TEST_SUITE_P(
    Positions, PullPlayer,
    testing::Values(PlayCase{"OneSecondIn", 6 * kSec, 1.0, -1, 0, 25},
                    PlayCase{"DoubleRateFromPlayFrom", 55 * kSec / 10, 2.0, 5 * kSec / 10, 0, 37},
                    PlayCase{"BeforeTheCommand", 4 * kSec, 1.0, -1, 0, 0},
                    PlayCase{"PastTheRange", 9 * kSec, 1.0, -1, 0, 74},
                    PlayCase{"HalfSecondVideoOffset", 6 * kSec, 1.0, -1, 0.5f, 37}),
    [](const testing::TestParamInfo<PlayCase>& i) { return i.param.Name; });

// The clip is too short to jump 10 s: a 14 s clip of the same frames shows the far seek.
TEST_F(PullEngine, ATargetMoreThan10sPastTheDecodedFramesSeeks) {
  const QString clip = InClipFolder(QStringLiteral("long.mkv"));
  // 350 frames of 40 ms make the 14 s.
  ASSERT_TRUE(lvtest::WriteNumberedClip(clip, 350));
  lvtest::TLogCapture log;
  TFakeEnvironment env;
  TQMT_StreamingMediaDataObject media;
  media.SetSourceType(smstFileNameURL);
  media.SetStreamVideo(true);
  media.SetSourceName(clip);
  media.SetStartPos(0);
  media.SetEndPos(14 * kSec);
  media.SetVideoUseMediaFoundationEngine(true);
  env.Position = 5 * kFrame;
  TQMT_VideoOnTexture_Player p(&env, 0);
  p.SetAssignedAddress(0);
  p.SetAssigned_StreamingMediaDataObject(&media);
  p.SetEnabled(true);
  ASSERT_TRUE(p.UsesPullEngine());
  // Waits until exactly this frame is shown and returns the frame number reached, so after a
  // timeout the comparison prints where the player stopped.
  auto waitFor = [&](int64_t Frame) {
    for (int i = 0; i < 20'000 && p.LastRenderedPosition() != Frame * kFrame; ++i) std::this_thread::sleep_for(1ms);
    return p.LastRenderedPosition() / kFrame;
  };
  ASSERT_EQ(waitFor(5), 5);
  const QString seek = QStringLiteral(".MF_SourceReader.SetCurrentPosition(");
  // Counted after frame 5 is shown, so the seeks made while starting are left out.
  const int seeks = log.Count(seek);
  // 5 + 250 + 1 is frame 256, at 10.24 s; 100 ms before that is the 10.140 in the seek line below.
  env.Position = 5 * kFrame + 10 * kSec + kFrame;  // 10 s and a frame past the last frame read
  EXPECT_EQ(waitFor(256), 256);
  EXPECT_EQ(log.Count(seek), seeks + 1);
  // The seek landed 100 ms before the target and read on to it.
  EXPECT_EQ(log.Count(QStringLiteral(".MF_SourceReader.SetCurrentPosition(0:00:10.140)")), 1)
      << qPrintable(log.All());
  ASSERT_TRUE(p.Destroy());
}

TEST_F(PullEngine, ATargetALittlePastTheDecodedFramesIsReadOn) {
  lvtest::TLogCapture log;
  TFakeEnvironment env;
  TQMT_StreamingMediaDataObject media;
  media.SetSourceType(smstFileNameURL);
  media.SetStreamVideo(true);
  media.SetSourceName(ClipFile());
  media.SetStartPos(0);
  media.SetEndPos(3 * kSec);
  media.SetVideoUseMediaFoundationEngine(true);
  env.Position = 5 * kFrame;
  TQMT_VideoOnTexture_Player p(&env, 0);
  p.SetAssignedAddress(0);
  p.SetAssigned_StreamingMediaDataObject(&media);
  p.SetEnabled(true);
  ASSERT_TRUE(p.UsesPullEngine());
  auto waitFor = [&](int64_t Frame) {
    for (int i = 0; i < 20'000 && p.LastRenderedPosition() != Frame * kFrame; ++i) std::this_thread::sleep_for(1ms);
    return p.LastRenderedPosition() / kFrame;
  };
  ASSERT_EQ(waitFor(5), 5);
  const QString seek = QStringLiteral(".MF_SourceReader.SetCurrentPosition(");
  const int seeks = log.Count(seek);
  // Half a second on: read on.
  env.Position = 17 * kFrame;
  // Frame 17 is 12 frames, or 480 ms, after frame 5, far below the 10 s that call for a seek.
  EXPECT_EQ(waitFor(17), 17);
  EXPECT_EQ(log.Count(seek), seeks);
  // The info mode's statistics line: frames read since the seek, size, rate, format, time.
  int32_t wait = 0;
  // Outside the info mode a render pass leaves the line empty. After switching the mode on,
  // another pass is needed to fill it.
  p.RenderNewFrame(wait, false);
  EXPECT_TRUE(p.RenderInfoStr().isEmpty());
  env.Infos = true;
  p.RenderNewFrame(wait, false);
  const QString info = p.RenderInfoStr();
  EXPECT_TRUE(info.startsWith(QLatin1Char('#'))) << qPrintable(info);
  // The carriage return is replaced in the message, as it would send a terminal back to the start
  // of the line and hide the text.
  EXPECT_TRUE(info.contains(QStringLiteral(" [160x120, 25.00fps, NV12]\r\n "))) << qPrintable(QString(info).replace(QLatin1Char('\r'), QLatin1Char('~')));
  ASSERT_TRUE(p.Destroy());
}


// A pull player on the multibuffer engine, the clip's 3 s from 5 s on.
class PullMultibuffer : public lvtest::TNumberedClipSuite {
 protected:
  // BufferLength decides what is tested: 60 s holds the whole clip, 1 s only a third of it.
  std::unique_ptr<TQMT_VideoOnTexture_Player> Start(int64_t BufferLength) {
    Media.SetSourceType(smstFileNameURL);
    Media.SetStreamVideo(true);
    Media.SetSourceName(ClipFile());
    Media.SetStartPos(5 * kSec);
    Media.SetEndPos(8 * kSec);
    Media.SetVideoUseMediaFoundationEngine(true);
    Media.VideoMultibufferEngine_UseProjectSettings = false;
    Media.VideoMultibufferEnginge_ON = true;
    Media.VideoMultibufferEnginge_BufferLengthTotal = BufferLength;
    auto p = std::make_unique<TQMT_VideoOnTexture_Player>(&Env, 0);
    p->SetAssignedAddress(0);
    p->SetAssigned_StreamingMediaDataObject(&Media);
    p->SetEnabled(true);
    return p;
  }
  // Waits (loosely bounded) for the frame shown at the play position; Slack: a frame up to that
  // many later counts (the fill check leaves a position within a frame before the buffer).
  static bool Shows(TQMT_VideoOnTexture_Player& P, int64_t Frame, int64_t Slack = 0) {
    // With Frame 68 and a Slack of 1, any time from frame 68 up to frame 69 counts.
    auto hit = [&] {
      const int64_t t = P.LastRenderedPosition();
      return t >= Frame * kFrame && t <= (Frame + Slack) * kFrame;
    };
    for (int i = 0; i < 20'000 && !hit(); ++i) std::this_thread::sleep_for(1ms);
    // Checked once more after the loop, so a frame that arrives during the last pause still
    // counts.
    return hit();
  }
  lvtest::TLogCapture Log;
  TFakeEnvironment Env;
  TQMT_StreamingMediaDataObject Media;
};

// A clip shorter than the buffer is decoded once; scrubbing back and forth then shows buffered
// frames and never seeks again.
TEST_F(PullMultibuffer, AShortClipIsBufferedCompletelyAndNeverSeeksAgain) {
  Env.Position = 5 * kSec;
  // The statistics line read further down is filled only in the info mode.
  Env.Infos = true;
  auto p = Start(60 * kSec);
  ASSERT_TRUE(p->UsesPullEngine());
  ASSERT_TRUE(p->PullEngine()->HasMultibuffer());
  TQMT_MF_MultibufferSampleList& mb = p->PullEngine()->Multibuffer();
  for (int i = 0; i < 30'000 && !p->VideoInfoStr().contains(QStringLiteral("[*completely buffered*]")); ++i) {
    Env.Position = 5 * kSec + (i % 2) * kFrame;  // each new position wakes the player
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(p->VideoInfoStr().contains(QStringLiteral("[*completely buffered*]")))
      << mb.BufferedCount() << " " << qPrintable(p->VideoInfoStr());
  // All of the clip's 3 s at 25 frames a second.
  EXPECT_EQ(mb.BufferedCount(), 75);
  const QString seek = QStringLiteral(".MF_SourceReader.SetCurrentPosition(");
  const int seeks = Log.Count(seek);
  // Jumps both ways and includes the first and the last frame; a hole in the list would show as a
  // missing frame or a new seek.
  for (const int64_t frame : {72, 1, 40, 0, 74, 13}) {
    Env.Position = 5 * kSec + frame * kFrame;
    EXPECT_TRUE(Shows(*p, frame)) << frame;
  }
  EXPECT_EQ(Log.Count(seek), seeks);
  EXPECT_EQ(mb.BufferedCount(), 75);
  // The statistics line tells the list's state instead of the current frame.
  int32_t wait = 0;
  p->RenderNewFrame(wait, false);
  const QString info = p->RenderInfoStr();
  EXPECT_TRUE(info.contains(QStringLiteral(" [MB:"))) << qPrintable(info);
  EXPECT_TRUE(info.contains(QStringLiteral(" T75 U75 R"))) << qPrintable(info);
  // Short of memory, the video objects manager thins this list as the push side's. It only
  // try-locks the list (its caller may be another player's streaming thread), so a look while
  // this player's thread holds it frees nothing and is asked again.
  int64_t freed = 0;
  for (int i = 0; i < 2000 && freed == 0; ++i) {
    freed = p->Multibuffer_ClearHalfBuffer();
    if (freed == 0) std::this_thread::sleep_for(1ms);
  }
  EXPECT_GT(freed, 0);
  ASSERT_TRUE(p->Destroy());
}

// Played backwards with a buffer of a second, the player decodes stretches before the buffer's
// start and shows every frame the position passes.
TEST_F(PullMultibuffer, PlayingBackwardsShowsEachFrameFromAreasDecodedBeforeTheBuffer) {
  // Starts near the clip's end, so a buffer of 1 s, or 25 frames, leaves most of the way back
  // uncovered.
  Env.Position = 5 * kSec + 70 * kFrame;
  auto p = Start(1 * kSec);
  ASSERT_TRUE(p->PullEngine()->HasMultibuffer());
  ASSERT_TRUE(Shows(*p, 70));
  const QString seek = QStringLiteral(".MF_SourceReader.SetCurrentPosition(");
  const int seeks = Log.Count(seek);
  // Goes back 4 frames, or 160 ms, at a time: 17 positions from 68 to 4.
  for (int64_t frame = 68; frame >= 4; frame -= 4) {
    Env.Position = 5 * kSec + frame * kFrame;
    // The lambda runs only when the check fails and lists the buffered frame times in
    // milliseconds.
    ASSERT_TRUE(Shows(*p, frame, 1)) << frame << ": " << p->LastRenderedPosition() / kFrame << [&] {
      TQMT_MF_MultibufferSampleList& mb = p->PullEngine()->Multibuffer();
      // The player's thread changes the list meanwhile, so it is locked while its samples are
      // walked.
      std::scoped_lock l(mb);
      std::string t;
      for (int32_t i = 0; i < mb.BufferedCount(); ++i) t += " " + std::to_string(mb.GetBufferSample(i)->FData->FrameTime / 10'000);
      return t + " " + p->VideoInfoStr().toStdString();
    }();
    std::this_thread::sleep_for(20ms);  // held long enough to count as playing backwards
  }
  // A second's buffer cannot hold the way back: it was refilled from further back.
  EXPECT_GT(Log.Count(seek), seeks);
  ASSERT_TRUE(p->Destroy());
}


// The read callback takes a frame's sample out of the list while it fills it; a list changed
// meanwhile (cleared from its start, thinned) still gets it back where its time belongs.
struct TFakeFrameOwner : IQMT_MultibufferOwner<TQMT_VideoFrameData> {
  // Creates the data only where there is none, so a sample that is used again keeps its object.
  HRESULT InitializeFrameData(TQMT_VideoFrameData*& Data, bool) override {
    if (!Data) Data = new TQMT_VideoFrameData;
    Data->HasTextures = true;
    return S_OK;
  }
  // The counterpart of InitializeFrameData: it deletes the data and clears the caller's pointer,
  // so that the next call there creates a new one.
  void FreeFrameData(TQMT_VideoFrameData*& Data) override {
    delete Data;
    Data = nullptr;
  }
  bool Multibuffer_IsFillingStartToEndPosition() override { return false; }
  int64_t Multibuffer_ClearHalfBuffer() override { return 0; }
  int64_t FrameBytes() override { return 1; }
  QString Name() override { return QStringLiteral("Videoplayer[0, GID: 0]"); }
};

TEST(PullMultibufferList, ASampleTakenOutGoesBackWhereItsTimeBelongs) {
  TFakeFrameOwner owner;
  TQMT_MF_MultibufferSampleList list(&owner);
  // Well above the 10 samples added, so the limit does not thin the list during the test.
  list.SetNumSamplesTotalSoll(100);
  int32_t index = 0;
  TQMT_MF_MultibufferSampleList::TSample* sample = nullptr;
  // Each time is new to the list, so each call adds a sample, in ascending order.
  for (int64_t f = 0; f < 10; ++f) ASSERT_TRUE(list.Find(f * kFrame, true, index, sample, nullptr, nullptr));
  // Halfway between frames 4 and 5 the new sample belongs at index 5. The last argument takes it
  // out of the list, so the count stays at 10.
  ASSERT_TRUE(list.Find(4 * kFrame + kFrame / 2, true, index, sample, nullptr, nullptr, true));
  ASSERT_EQ(index, 5);
  ASSERT_EQ(list.BufferedCount(), 10);  // out while it is filled
  list.ClearMultiBufferFromStartTo(3 * kFrame);
  // Frames 0 to 3 are gone and 4 to 9 remain, so index 5 is out of date: the sample now belongs at
  // index 1, right after frame 4. Putting it in at the old index would break the order by time.
  list.InsertSample(index, sample);
  ASSERT_EQ(list.BufferedCount(), 7);
  // Strictly ascending times also rule out a sample that is in the list twice.
  for (int32_t i = 1; i < list.BufferedCount(); ++i)
    EXPECT_LT(list.GetBufferSample(i - 1)->FData->FrameTime, list.GetBufferSample(i)->FData->FrameTime) << i;
  EXPECT_EQ(list.GetBufferSample(1)->FData->FrameTime, 4 * kFrame + kFrame / 2);
}

}  // namespace
