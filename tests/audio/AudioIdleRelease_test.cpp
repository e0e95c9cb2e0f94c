// The idle release took the sound engines away after 2 s stopped even in full screen, with a
// delayed start pending, or while a project loaded or saved: the next start then had to open
// them again. The transport is the playback tests' fake-driven one; the mixer is real.
#include "AudioFixture.h"

#include "audio/Audio_Hooks.h"
#include "audio/WaveMixer.h"
#include "audio/XAudio2_Manager.h"
#include "core/Globale_Definitionen_Clock.h"
#include "playback/GlobalMedia_Fakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace {

using gmmtest::FakeLumaVISO;

struct BusyCase {
  const char* Name;
  std::function<void(TGlobalMediaManager&, FakeLumaVISO&, TWaveMixer&)> Arrange;
  bool Busy;
};
void PrintTo(const BusyCase& C, std::ostream* Os) { *Os << C.Name; }

// The transport's fixture ends with the program "not running"; the other audio tests need it running.
class AudioTransportTest : public gmmtest::GlobalMediaTest {
 protected:
  void TearDown() override {
    gmmtest::GlobalMediaTest::TearDown();
    ProgramNotRunning = false;
  }
};

class OutputBusy : public AudioTransportTest, public testing::WithParamInterface<BusyCase> {};
TEST_P(OutputBusy, KeepsTheEnginesWhileAShowMayNeedThem) {
  TWaveMixer m(nullptr);
  GetParam().Arrange(*T, Visual(), m);
  EXPECT_EQ(AudioOutputBusy(m, T.get()), GetParam().Busy);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputBusy,
    testing::Values(BusyCase{"StoppedAndIdle", [](TGlobalMediaManager&, FakeLumaVISO&, TWaveMixer&) {}, false},
                    BusyCase{"FullScreen", [](TGlobalMediaManager&, FakeLumaVISO& V, TWaveMixer&) { V.Full = true; }, true},
                    BusyCase{"DelayedStartPending",
                             [](TGlobalMediaManager& T, FakeLumaVISO&, TWaveMixer&) {
                               T.SetNextStartPlaybackTime(gmmtest::g_Now.load() + 500);
                             },
                             true},
                    BusyCase{"ProjectSaving",
                             [](TGlobalMediaManager& T, FakeLumaVISO&, TWaveMixer&) { T.SetIsProjectSaving(true); }, true},
                    BusyCase{"MacroLoading",
                             [](TGlobalMediaManager& T, FakeLumaVISO&, TWaveMixer&) { T.SetIsMacroLoading(true); }, true},
                    BusyCase{"JumpTimerRunning",
                             [](TGlobalMediaManager&, FakeLumaVISO&, TWaveMixer& M) { M.UpdateSwitchToOldStatusTimer(); },
                             true}),
    [](const testing::TestParamInfo<BusyCase>& i) { return std::string(i.param.Name); });

void Sleep(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

// The program's factory installs the question: in full screen the engines stay past 2 s, and
// leaving full screen lets them go 2 s later.
class ProgramsOutput : public AudioTransportTest {};
TEST_F(ProgramsOutput, KeepsItsEnginesInFullScreen) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  InstallAudioHooks();
  IGMM_AudioOutputFactory* f = GMMAudioOutputFactory();
  ASSERT_NE(f, nullptr);
  std::unique_ptr<TXAudio2Manager> manager(dynamic_cast<TXAudio2Manager*>(f->CreateAudioEngineManager()));
  ASSERT_NE(manager, nullptr);
  std::unique_ptr<IGMM_WaveMixer> mixer(f->CreateWaveMixer(manager.get()));
  TXAudio2WavePlayer* a = static_cast<TWaveMixer*>(mixer.get())->GetWavePlayer(0);
  ASSERT_TRUE(a->Initialize(0, QString(), 0, 2, 48000));
  Visual().Full = true;
  auto idleFor = [&](int Ms) {
    const int64_t t0 = GetGlobalMSecClock();
    while (manager->AudioDevicesCount() > 0 && GetGlobalMSecClock() - t0 < Ms) {
      manager->IdleAction(nullptr, GetGlobalMSecClock());
      Sleep(50);
    }
  };
  idleFor(2600);
  EXPECT_GT(manager->AudioDevicesCount(), 0);
  EXPECT_TRUE(a->Initialized());
  Visual().Full = false;
  idleFor(4000);
  EXPECT_EQ(manager->AudioDevicesCount(), 0);
  EXPECT_FALSE(a->Initialized());
  mixer.reset();
  manager.reset();
  RemoveAudioHooks();
}

}  // namespace
