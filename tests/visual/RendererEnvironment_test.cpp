// What the program tells the renderer about the show and the LAN group: the presentation lock
// (a timeline locked for presentation, or a client a server identified) keeps the full-screen
// output in front on a server and a stand-alone computer too; only a client connected to its
// server leaves the end of a freeze to it.

#include "../lan_group/SwitchOnlyTransport.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "visual/Visual_RendererEnvironment.h"

#include <gtest/gtest.h>

namespace {

struct TTimeline final : IGMM_MehrSpurControl {
  int32_t Mode = 1;  // normal editing
  IGMM_MehrSpurProjekt* MehrSpurProjekt() override { return nullptr; }
  int64_t Locator() const override { return 0; }
  void SetLocator(int64_t) override {}
  int32_t SpurBearbeitungsModus() const override { return Mode; }
  void SetSpurBearbeitungsModus(int32_t M) override { Mode = M; }
  TCustomProjektSettingsClass* ProjektSettings() override { return nullptr; }
  void SetMerker_Actually_Selected_ObjectDevice(IGMM_ObjectDevice*) override {}
};

struct TGroup final : IGMM_LANGroup {
  bool Enabled = false, Connected = false, Identified = false;
  bool Client_GetIsEnabled() override { return Enabled; }
  bool Client_GetIsIdentified() override { return Identified; }
  bool Client_GetIsConnectedAndInSlaveMode() override { return Connected; }
  bool Server_GetIsEnabled() override { return false; }
  void Send_CommandStrToClients(const QString&) override {}
  void Send_NewPlaybackStatus(TMediaStatus, bool) override {}
  void Send_PlaybackRate(float) override {}
  void Send_PlayPosition(int64_t) override {}
};

struct TCase {
  const char* Name;
  bool Timeline;  // a project's timeline is bound
  int32_t Mode;   // its edit mode, 0 locked
  bool Group;     // a LAN group is installed
  bool Enabled, Connected, Identified;
  bool Locked, Slave, ConnectedSlave;
};

class RendererEnvironment : public ::testing::TestWithParam<TCase> {};

TEST_P(RendererEnvironment, TheLockAndTheSlaveStatesFollowTheTimelineAndTheGroup) {
  const TCase& c = GetParam();
  TSwitchOnlyTransport transport;
  TTimeline timeline;
  timeline.Mode = c.Mode;
  if (c.Timeline) GlobalMediaManager.load()->AssignMehrSpurControl(&timeline);
  TGroup group;
  group.Enabled = c.Enabled;
  group.Connected = c.Connected;
  group.Identified = c.Identified;
  if (c.Group) SetGMMLANGroupHook(&group);
  TVisualRendererEnvironment& env = VisualRendererEnvironment();
  EXPECT_EQ(env.PresentationLocked(), c.Locked);
  EXPECT_EQ(env.IsLANGroupSlave(), c.Slave);
  EXPECT_EQ(env.IsLANGroupConnectedSlave(), c.ConnectedSlave);
  SetGMMLANGroupHook(nullptr);
  if (c.Timeline) GlobalMediaManager.load()->AssignMehrSpurControl(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Shows, RendererEnvironment,
    ::testing::Values(TCase{"LockedShowStandAlone", true, 0, false, false, false, false, true, false, false},
                      TCase{"EditedShowStandAlone", true, 1, false, false, false, false, false, false, false},
                      TCase{"NoShow", false, 0, false, false, false, false, false, false, false},
                      TCase{"ClientWithoutItsServer", true, 1, true, true, false, false, false, true, false},
                      TCase{"ClientFollowing", true, 1, true, true, true, true, true, true, true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
