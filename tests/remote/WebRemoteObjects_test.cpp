// The visual engine on the web remote: the object devices' change calls reach the server's
// web-command tag, and the "fps" channel reads the renderer's frame rate.

#include "core/Global_StartupManager_State.h"
#include "remote/Form_ORV_HTTP_Server.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/WebRemoteObjects.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_ObjectDevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks two links between the visual engine and the web remote. With the remote hooks installed,
// VisualWebCommandsChanged raises the server's tag; without them it raises the engine's own. The
// frame rate comes from the renderer of a running TLumaVISOManager and is 0 without one, so the
// test that needs it calls StartEngine.
class WebRemoteObjects : public testing::Test {
 protected:
  void SetUp() override {
    FNotRunningBefore = ProgramNotRunning.exchange(false);
    InstallRemoteHooks();
  }
  void TearDown() override {
    // The engine is destroyed while the hooks are still in place.
    M.reset();
    RemoveRemoteHooks();
    ProgramNotRunning = FNotRunningBefore;
  }
  void StartEngine() {
    // The mode table is global and may have been filled by an earlier test, so it is built when
    // empty.
    if (QMT_Renderer_AntialiasingModes.empty()) BuildAntialiasingModes();
    M = std::make_unique<TLumaVISOManager>();
  }
  std::unique_ptr<TLumaVISOManager> M;
  bool FNotRunningBefore = true;
};

TEST_F(WebRemoteObjects, AnObjectsChangedEntryRaisesTheServersTagNotTheEnginesOwn) {
  const int32_t tag = WebRemoteObjectsTag();
  const int32_t own = VisualWebCommandsOwnTag();
  VisualWebCommandsChanged();
  VisualWebCommandsChanged();
  EXPECT_EQ(WebRemoteObjectsTag(), tag + 2);
  EXPECT_EQ(VisualWebCommandsOwnTag(), own);
  // From here the same call goes to the other counter, which shows that the hook decides between
  // them.
  RemoveRemoteHooks();
  VisualWebCommandsChanged();
  EXPECT_EQ(WebRemoteObjectsTag(), tag + 2);
  EXPECT_EQ(VisualWebCommandsOwnTag(), own + 1);
}

TEST_F(WebRemoteObjects, TheFpsChannelReadsTheRenderersAverageFrameRate) {
  IWebRemoteShowState neutral;
  EXPECT_EQ(WebRemoteFrameRate(), 0);
  EXPECT_EQ(neutral.Values().Fps, 0);
  StartEngine();
  ASSERT_NE(M->Renderer(), nullptr);
  M->Renderer()->RenderAverageFPS = 59.94;
  EXPECT_DOUBLE_EQ(WebRemoteFrameRate(), 59.94);
  EXPECT_DOUBLE_EQ(neutral.Values().Fps, 59.94);
  M.reset();
  EXPECT_EQ(neutral.Values().Fps, 0);
}

}  // namespace
