// The waveform overview of a load-object command's sound: the command takes it from the audio
// overview manager when it streams audio from a file, the timeline reads its peaks through the
// installed overview hook, and the command gives it back when the audio goes or it does.
#include "VisualTracksTestSupport.h"

#include "audio/AudioFixture.h"
#include "audio/QMT_AudioGraphicData.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"

#include <chrono>
#include <thread>

using namespace vttest;

namespace {

class LoadObjectOverview : public VisualStore {
 protected:
  void SetUp() override {
    VisualStore::SetUp();
    Manager = std::make_unique<TQMT_AudioGraphicDataStreamReaderManager>(Dir + QStringLiteral("/cache"));
    SetGlobalAudioGraphicDataStreamReaderManager(Manager.get());
    // One second of silence, then a second with sound on the left channel only.
    lvtest::TSignal s;
    s.Rate = 8000;
    s.Channels = 2;
    const lvtest::TSignal tone = lvtest::Sine(8000, 2, 1.0, 50, 0.5);
    s.Samples.assign(size_t(8000 * 2), 0.0);
    for (int64_t f = 0; f < tone.Frames(); ++f) {
      s.Samples.push_back(tone.At(f, 0));
      s.Samples.push_back(0.0);
    }
    Wav = lvtest::WriteWav(Dir + QStringLiteral("/left.wav"), s, lvtest::wk16);
  }
  void TearDown() override {
    Store.reset();  // the commands give their overviews back
    SetGlobalAudioGraphicDataStreamReaderManager(nullptr);
    Manager.reset();
    VisualStore::TearDown();
  }
  TLumaVISOObjectLoadObjectCommand* WithSound(bool LiveClock = false) {
    auto* c = Object(3, 0, 10 * Sec);
    Edit([&] {
      TQMT_StreamingMediaDataObject* m = c->StreamingMediaDataObject();
      m->SetSourceName(Wav);
      m->UseLiveClock = LiveClock;
      c->SetStreamAudio(true);
    });
    c->Reload(false, false);
    return c;
  }
  static bool Ready(TLumaVISOObjectLoadObjectCommand* C) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!C->HasAudioGraphicData() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return C->HasAudioGraphicData();
  }
  // 20 columns over the file's two seconds, through the hook the program installs.
  bool Read(const TCustomCommand* C) {
    Mono.assign(20, -1.0f);
    Channels.assign(40, -1.0f);
    return VisualTracksWaveformOverview().ReadGraphicDataSamples(C, 20, 0, 2 * Sec, 2, Mono.data(), Channels.data());
  }
  // The overview is built on the manager's thread after the command has it: read once the
  // manager has no request queued or running.
  bool ReadWhenBuilt(const TCustomCommand* C) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Manager->Idle() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Read(C);
  }

  std::unique_ptr<TQMT_AudioGraphicDataStreamReaderManager> Manager;
  QString Wav;
  std::vector<float> Mono, Channels;
};

TEST_F(LoadObjectOverview, TheCommandsSoundShowsItsPeaksColumnByColumnAndChannelByChannel) {
  TLumaVISOObjectLoadObjectCommand* c = WithSound();
  ASSERT_TRUE(Ready(c));
  ASSERT_TRUE(ReadWhenBuilt(c));
  for (int x = 1; x < 9; ++x) {
    EXPECT_EQ(Mono[size_t(x)], 0.0f) << x << ": the silent second";
    EXPECT_EQ(Channels[size_t(x) * 2], 0.0f) << x;
  }
  for (int x = 11; x < 19; ++x) {
    EXPECT_GT(Mono[size_t(x)], 0.1f) << x << ": the tone";
    EXPECT_GT(Channels[size_t(x) * 2], 0.4f) << x << ": left";
    EXPECT_EQ(Channels[size_t(x) * 2 + 1], 0.0f) << x << ": right stays silent";
  }
}

TEST_F(LoadObjectOverview, WithoutSoundFromAFileTheOverviewIsGivenBack) {
  TLumaVISOObjectLoadObjectCommand* c = WithSound();
  ASSERT_TRUE(Ready(c));
  Edit([&] { c->SetStreamAudio(false); });
  c->AudioGraphicData_Update();
  EXPECT_FALSE(c->HasAudioGraphicData());
  EXPECT_FALSE(Read(c)) << "no overview, no peaks";

  TLumaVISOObjectLoadObjectCommand* live = WithSound(true);
  EXPECT_FALSE(live->HasAudioGraphicData()) << "a source on its own live clock has none";
  EXPECT_FALSE(Read(nullptr));
}

TEST_F(LoadObjectOverview, ADeletedCommandGivesItsOverviewBack) {
  TLumaVISOObjectLoadObjectCommand* c = WithSound();
  ASSERT_TRUE(Ready(c));
  Edit([&] { c->DeleteCommand(); });
  Store.reset();
  // The manager's last user is gone: a new command of the same file builds it again.
  Store = std::make_unique<TCommandListmanager>(nullptr, nullptr);
  TLumaVISOObjectLoadObjectCommand* again = WithSound();
  ASSERT_TRUE(Ready(again));
  EXPECT_TRUE(ReadWhenBuilt(again));
}

}  // namespace
