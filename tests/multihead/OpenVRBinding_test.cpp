// The headset binding: before any start the error code is 1; a library missing an export leaves VR
// off and is tried again; our real library has no headset here (208) and is not retried every
// frame; a running session fetches the view matrices once a frame and reports size changes.

#include "multihead/QMT_ORV_OpenVR_Manager.h"

#include "core/Globale_Definitionen_Log.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <dlfcn.h>

namespace {

QStringList g_Log;
void Capture(const QString& Text, bool, const QString&, bool) { g_Log << Text; }

class OpenVRBinding : public testing::Test {
 protected:
  void SetUp() override {
    g_Log.clear();
    FOld = GetLogCallback();
    SetLogCallback(&Capture);
  }
  void TearDown() override { SetLogCallback(FOld); }
  TLogCallback FOld = nullptr;
};

TEST_F(OpenVRBinding, BeforeInitTheErrorIsOneAndNothingIsActive) {
  TORV_OpenVR_Manager vr(QStringLiteral(LV_OPENVR_STUB_SESSION));
  EXPECT_EQ(vr.GetORV_OpenVR_InitError(), 1u);
  EXPECT_FALSE(vr.Active());
  uint32_t event = 0;
  EXPECT_FALSE(vr.ProcessMessage(event));
  EXPECT_FALSE(vr.UpdateEyeViewMatrixes(false, nullptr));
  EXPECT_EQ(vr.LastHintStr(), QStringLiteral("Created"));
}

TEST_F(OpenVRBinding, AMissingExportLeavesVROffAndTheNextInitTriesAgain) {
  TORV_OpenVR_Manager vr(QStringLiteral(LV_OPENVR_STUB_NORESET));
  EXPECT_FALSE(vr.Init_VR());
  EXPECT_TRUE(g_Log.contains(QStringLiteral(
      "ORV OpenVR Manager: Loading ORV_OpenVR_DLL error: GetProcAddress[ORV_OpenVR_ResetEyeMatrixes] failed")));
  EXPECT_FALSE(vr.Active());
  EXPECT_FALSE(vr.OpenVRQuited());  // a binding failure is no quit
  g_Log.clear();
  EXPECT_FALSE(vr.Init_VR());
  EXPECT_EQ(g_Log.filter(QStringLiteral("GetProcAddress[ORV_OpenVR_ResetEyeMatrixes] failed")).size(), 1);
}

TEST_F(OpenVRBinding, OurLibraryHasNoHeadsetHereAndIsUnloadedOnce) {
  TORV_OpenVR_Manager vr(QStringLiteral(LV_OPENVR_LIBRARY));
  EXPECT_FALSE(vr.Init_VR());
  const int loaded = int(g_Log.indexOf(QStringLiteral("ORV OpenVR Manager loaded.")));
  const int failed = int(g_Log.indexOf(QStringLiteral("ORV OpenVR Manager: Initialing OpenVR FAILED (208)")));
  ASSERT_GE(loaded, 0);
  EXPECT_GT(failed, loaded);
  EXPECT_FALSE(vr.Active());
  EXPECT_EQ(vr.GetORV_OpenVR_InitError(), 1u);  // unloaded again
  // The renderer asks for a start only while this is clear: no attempt per frame.
  EXPECT_TRUE(vr.OpenVRQuited());
}

TEST_F(OpenVRBinding, ASessionFetchesViewMatricesOncePerFrameAndReportsSizeChanges) {
  TORV_OpenVR_Manager vr(QStringLiteral(LV_OPENVR_STUB_SESSION));
  ASSERT_TRUE(vr.Init_VR());
  EXPECT_TRUE(g_Log.contains(QStringLiteral("ORV OpenVR Manager: Initialing OpenVR OK (0)")));
  EXPECT_TRUE(vr.Active());
  EXPECT_EQ(vr.WantedWidth(), 1200u);
  EXPECT_EQ(vr.WantedHeight(), 1080u);
  EXPECT_EQ(vr.ORV_OpenVR_ProjectionMatrix_LeftEye.m[0][0], 100.0f);  // fetched by the start
  EXPECT_EQ(vr.ORV_OpenVR_EyeToHeadMatrix_RightEye.m[0][1], 401.0f);

  // The stub counts its view fetches; it is already loaded, so this adds no reference of note.
  void* stub = dlopen(LV_OPENVR_STUB_SESSION, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(stub, nullptr);
  auto fetches = reinterpret_cast<int (*)()>(dlsym(stub, "ORVStub_ViewFetches"));
  auto queue = reinterpret_cast<void (*)(uint32_t)>(dlsym(stub, "ORVStub_QueueEvent"));
  ASSERT_TRUE(fetches && queue);
  const int before = fetches();
  EXPECT_FALSE(vr.UpdateEyeViewMatrixes(true, nullptr));
  EXPECT_TRUE(vr.UpdateEyeViewMatrixes(false, nullptr));
  EXPECT_TRUE(vr.UpdateEyeViewMatrixes(false, nullptr));
  EXPECT_EQ(fetches() - before, 1);
  EXPECT_EQ(vr.ORV_OpenVR_ViewMatrix_LeftEye.m[0][0], 500.0f);

  EXPECT_FALSE(vr.UpdateWantedSize(1200, 1080));
  EXPECT_TRUE(vr.UpdateWantedSize(800, 600));  // the headset's size is unchanged, the caller's differs

  queue(700);
  queue(703);
  uint32_t event = 0;
  ASSERT_TRUE(vr.ProcessMessage(event));
  EXPECT_EQ(event, 700u);
  ASSERT_TRUE(vr.ProcessMessage(event));
  EXPECT_EQ(event, 703u);
  EXPECT_FALSE(vr.ProcessMessage(event));
  dlclose(stub);

  vr.Release_VR(true);
  EXPECT_FALSE(vr.Active());
  EXPECT_TRUE(vr.OpenVRQuited());
  EXPECT_EQ(vr.GetORV_OpenVR_InitError(), 1u);
}

}  // namespace
