// The web remote's channel sources outside the transport: the control states read from a real
// command store, and the application volume and mute read from the system master volume.

#include "common/StoreFixture.h"
#include "main_window/MainWindow_Hooks.h"
#include "remote/Form_ORV_HTTP_Server.h"
#include "timeline/Control_Manager.h"

#include <gtest/gtest.h>

namespace {

// Positions count in units of 100 ns, so 25 * Sec is 250,000,000.
constexpr int64_t Sec = 10'000'000;

class WebControlStates : public lvtest::StoreFixture {
 protected:
  // Returns the new command so that a test can set one more property, such as colour or comment,
  // in the same statement.
  TORVWebControlStateCommand* State(int64_t Start, int32_t Channel, const char* ID, const char* Command = "") {
    auto* c = Make<TORVWebControlStateCommand>(0, Start, 0, Channel);
    c->SetControlStateID(QString::fromLatin1(ID));
    c->SetControlStateCommand(QString::fromLatin1(Command));
    return c;
  }
};

// A command counts from its own start until the next one on its channel: channel 0 gives a1 at 10
// and still at 25 seconds, then a2 exactly at 30.
TEST_F(WebControlStates, EachChannelGivesItsLastCommandAtThePosition) {
  State(10 * Sec, 0, "a1", ".START");
  State(30 * Sec, 0, "a2");
  State(20 * Sec, 1, "b1")->SetControlStateColor(0x0000FF);
  State(5 * Sec, 2, "c1")->SetComment(QStringLiteral("<script>"));
  const struct {
    int64_t At;
    const char* IDs[3];  // "" where the channel has no command yet
  } cases[] = {
      {0, {"", "", ""}},
      {5 * Sec, {"", "", "c1"}},
      {10 * Sec, {"a1", "", "c1"}},
      {25 * Sec, {"a1", "b1", "c1"}},
      {30 * Sec, {"a2", "b1", "c1"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.At);
    // The list is indexed by channel and keeps an entry for a channel that has no command yet,
    // with Present false, so even position 0 gives three entries.
    const QVector<TWebControlState> s = WebControlStatesAt(Store.get(), k.At);
    // Must stop the test on failure, because the loop below indexes the list without a check.
    ASSERT_EQ(s.size(), 3);
    for (int c = 0; c < 3; ++c) {
      // Tests the first character of the expected ID, so "" stands for an entry that is not
      // present.
      EXPECT_EQ(s[c].Present, *k.IDs[c] != 0) << c;
      EXPECT_EQ(s[c].ID, QString::fromLatin1(k.IDs[c])) << c;
      if (s[c].Present) {
        EXPECT_EQ(s[c].ChannelNr, c);
      }
    }
  }
  const QVector<TWebControlState> s = WebControlStatesAt(Store.get(), 25 * Sec);
  EXPECT_EQ(s[0].Command, QStringLiteral(".START"));
  EXPECT_FALSE(s[0].HasColor);
  EXPECT_TRUE(s[1].HasColor);
  // The text the pages get: colour as stored, the comment escaped.
  TORVWebControlStates_Manager m;
  EXPECT_TRUE(m.Evaluate(s));
  // Ends at the opening quote of the colour, so the digits are left open here.
  EXPECT_TRUE(m.ORVWebControlStates().contains(QStringLiteral("<Channel='1'><ID='b1'><Color='")));
  EXPECT_TRUE(m.ORVWebControlStates().contains(QStringLiteral("<Comment>&lt;script&gt;</Comment>")));
}

TEST_F(WebControlStates, NoStateCommandsGiveNoStates) {
  EXPECT_TRUE(WebControlStatesAt(Store.get(), 0).isEmpty());
  EXPECT_TRUE(WebControlStatesAt(nullptr, 0).isEmpty());
  // Commands of the other control-track class are not states.
  Make<TControlCommand>(0, 0, 0, 0);
  EXPECT_TRUE(WebControlStatesAt(Store.get(), Sec).isEmpty());
}

// Stands in for the system mixer; the test changes V and M between reads.
struct FakeMasterVolume : ISystemMasterVolume {
  uint32_t V = 0;
  bool M = false;
  uint32_t Volume() override { return V; }
  bool Mute() override { return M; }
};

TEST(WebShowValues, VolumesAndMuteComeFromTheSystemMasterVolume) {
  FakeMasterVolume mixer;
  // The hook keeps a pointer to the local mixer, so it has to be cleared before the mixer goes out
  // of scope.
  SetSystemMasterVolumeHook(&mixer);
  IWebRemoteShowState state;
  const struct {
    uint32_t Volume;
    bool Mute;
  } cases[] = {{0, false}, {32768, true}, {65535, false}};
  for (const auto& k : cases) {
    mixer.V = k.Volume;
    mixer.M = k.Mute;
    // Read anew for each case through the same state object, so a value kept from the case before
    // would show.
    const TWebShowValues v = state.Values();
    EXPECT_EQ(v.VolOut, int32_t(k.Volume));
    EXPECT_EQ(v.VolAppPosition, int32_t(k.Volume));
    EXPECT_EQ(v.VolAppMaximum, 65535);
    EXPECT_EQ(v.MuteApp, k.Mute);
  }
  SetSystemMasterVolumeHook(nullptr);
  // Without a mixer the volume is 0, not the 65535 read last.
  EXPECT_EQ(state.Values().VolOut, 0);
}

}  // namespace
