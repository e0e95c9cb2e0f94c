// The reader's bus: read on every wake of the reader thread. An unread bus kept every message
// of every seek until the graph went (1,414 after 200 seeks), and errors on it were never logged.

#include "audio/AudioFixture.h"
#include "audio/QMT_AudioMixingRenderer.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Clock.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <functional>
#include <thread>

namespace lvtest {
namespace {

constexpr int64_t kSec = 10'000'000;
constexpr int32_t kBlock = 24000;

// Waits for the condition, waking the reader thread between looks (loose bound for busy hosts).
bool WaitWaking(const std::function<void()>& Wake, const std::function<bool()>& Done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    if (Done()) return true;
    Wake();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return Done();
}

struct TDrainOff {
  TDrainOff() { SetReaderBusDrain(false); }
  ~TDrainOff() { SetReaderBusDrain(true); }
};

TEST(ReaderBus, HundredSeeksLeaveTheBusEmpty) {
  const QString file = WriteWav(NewTempDir() + QStringLiteral("/seek.wav"), Quantised(Noise(8000, 1, 30.0, 7), wk16), wk16);
  TOfflineMixer m(48000, 2, abps16bitInt);
  m.AddSource(file, 0, 30 * kSec);
  m.WaitLoaded();
  TQMT_AudioStreamReader* r = m.Reader();
  const int32_t first = r->SeekCount();
  // 2 s and 25 s in turn: each jump lies outside what the buffer holds, so each one seeks.
  for (int i = 0; r->SeekCount() < first + 100 && i < 400; ++i) m.Fill((i % 2 ? 25 : 2) * kSec, kBlock, true);
  ASSERT_GE(r->SeekCount(), first + 100);
  const auto wake = [r] { r->TriggerUpdateStreamingMediaDataObject(); };
  EXPECT_TRUE(WaitWaking(wake, [&] { return !r->BusHasMessages(); }));

  // Not vacuous: with the drain off the same seeks leave messages behind.
  TDrainOff off;
  const int32_t before = r->SeekCount();
  for (int i = 0; r->SeekCount() < before + 4 && i < 40; ++i) m.Fill((i % 2 ? 25 : 2) * kSec, kBlock, true);
  EXPECT_TRUE(WaitWaking(wake, [&] { return r->BusHasMessages(); }));
}

// After the cut the demuxer either posts its error or ends the stream quietly, as its seek happens
// to meet what is gone: the reader names the cut file either way, and a demuxer error is named once.
TEST(ReaderBus, AFileCutShortAfterPrerollGivesOneLoggedCutAndNamesTheFailingElement) {
  const QString file = NewTempDir() + QStringLiteral("/cut.ogg");
  ASSERT_TRUE(RunPipeline(QStringLiteral("audiotestsrc wave=sine num-buffers=2000 ! audio/x-raw,rate=44100,channels=2 ! "
                                         "vorbisenc ! oggmux ! filesink location=\"") +
                          file + QStringLiteral("\"")));
  StartLogRecorder();
  // A reader of its own: no mixer pass asks it to look at the file again.
  TQMT_AudioStreamReader r(nullptr, attNone, -1, -1, nullptr, false, file, 0);
  ASSERT_TRUE(r.WaitForGraphReady(20000));
  ASSERT_TRUE(r.Loaded());
  r.Own_StreamingMediaDataObject()->SetEndPos(46 * kSec);
  // The graph has prerolled and knows the file's length; now the file ends after its first pages.
  QFile f(file);
  ASSERT_TRUE(f.resize(f.size() / 100));
  TWAVEFORMATEXTENSIBLE fmt{};
  fmt.Format.nChannels = 2;
  fmt.Format.nSamplesPerSec = 44100;
  fmt.Format.wBitsPerSample = 32;
  fmt.Format.nBlockAlign = 8;
  // A block past the cut: the seek runs into what is gone.
  const auto wake = [&] { r.Request_ReadSamplesAndMixIntoBuffer(0, 30 * kSec, 30 * kSec + kSec / 2, fmt, 0, nullptr); };
  wake();
  const auto count = [](const QString& Part) { return int(LoggedLines().filter(Part).size()); };
  const auto cuts = [&] { return count(QStringLiteral("the file is cut short or damaged")); };
  EXPECT_TRUE(WaitWaking(wake, [&] { return cuts() > 0; })) << LoggedLines().join('\n').toStdString();
  EXPECT_TRUE(WaitWaking(wake, [&] { return !r.BusHasMessages(); }));
  EXPECT_EQ(cuts(), 1) << LoggedLines().join('\n').toStdString();
  EXPECT_EQ(count(QStringLiteral("ERROR: ") + file + QStringLiteral(" ends at ")), 1) << "the cut file is named";
  const int32_t errors = count(QStringLiteral("GStreamer ERROR from "));
  EXPECT_LE(errors, 1) << "one error of the demuxer, not one per wake";
  EXPECT_EQ(count(QStringLiteral("GStreamer ERROR from oggdemux")), errors) << "the failing element is named";
  EXPECT_FALSE(count(QStringLiteral("Unload("))) << "the end came from the graph that had prerolled";
}

// A file mixed to its end gives no cut line: the margin covers a length known only roughly.
TEST(ReaderBus, AFileMixedToItsEndIsNotCalledCut) {
  const QString file = NewTempDir() + QStringLiteral("/whole.ogg");
  ASSERT_TRUE(RunPipeline(QStringLiteral("audiotestsrc wave=sine num-buffers=200 ! audio/x-raw,rate=44100,channels=2 ! "
                                         "vorbisenc ! oggmux ! filesink location=\"") +
                          file + QStringLiteral("\"")));
  TOfflineMixer m(48000, 2, abps16bitInt);
  m.AddSource(file, 0, 10 * kSec);
  m.WaitLoaded();
  TQMT_AudioStreamReader* r = m.Reader();
  for (int64_t p = 0; p < 6 * kSec && !r->IsEOS(); p += kSec / 2) m.Fill(p, kBlock, false);
  EXPECT_TRUE(WaitWaking([&] { m.Fill(6 * kSec, kBlock, false); }, [&] { return r->IsEOS(); }))
      << LoggedLines().join('\n').toStdString();
  EXPECT_FALSE(Logged(QStringLiteral("cut short"))) << LoggedLines().join('\n').toStdString();
}

}  // namespace
}  // namespace lvtest
