// A render-target object's own targets at its first draw of a frame: clear colours and flags,
// clears only where needed, and the reload on an antialiasing mismatch.
#include "ImageLoadFixture.h"
#include "common/FakeRendererState.h"

namespace {

using lvtest::ImageLoad;

constexpr DXGI_FORMAT kRGBA8 = 28;

class OwnTargets : public ImageLoad {
 protected:
  // 64 x 32 render targets on levels 0 and 1; level 0 with an RGBA8 motion-blur texture.
  void Load(int32_t AntiAliasing) {
    TQMT_D3D_ImageValues v;
    v.RenderTarget[0] = v.RenderTarget[1] = true;
    v.ImageRendertargetNonSquare_Width = 64;
    v.ImageRendertargetNonSquare_Height = 32;
    v.TextureFormat[0] = v.TextureFormat[1] = kRGBA8;
    v.ImageWorldAspectRatio = 2;
    v.MaskRenderTargetHasImageTexSize[0] = true;
    v.RenderTarget_MotionBlurTextureFormat[0] = kRGBA8;
    v.RenderTarget_AntiAliasingType[0] = v.RenderTarget_AntiAliasingType[1] = AntiAliasing;
    Image->SetNext_Values(v);
    ASSERT_TRUE(WaitFor([&] { return Image->FObjectLoaded && Logged(QStringLiteral("OK (DONE in ")); }))
        << lvtest::CapturedLines().join(QLatin1Char('\n')).toStdString();
  }
  void TearDown() override {
    if (Image && Image->FObjectLoaded) {
      Image->Assign_Nil();
      WaitFor([&] { return !Image->FObjectLoaded; });
    }
    ImageLoad::TearDown();
  }
  // One recording on the renderer's graphics list, executed and waited for.
  template <class F>
  void Record(F&& Body) {
    TQMT_D3D12_Renderer_CommandManager* g = R->FD3D12_CommandManager_Graphics;
    std::scoped_lock lock(*g);
    ASSERT_EQ(g->CommandList_BeginRecording(), S_OK);
    Body(g);
    ASSERT_EQ(g->CommandList_EndRecordingAndExecute(true, false, nullptr), S_OK);
  }
  TQMT_Renderer_D3D12_Resource* Level(int32_t L) { return Image->FImageOrMaskTextureRTSurface[0][L].Resource(); }
};

TEST_F(OwnTargets, MasksClearToTransparentBlackAndUntouchedTargetsAreNotClearedAgain) {
  ASSERT_NO_FATAL_FAILURE(Load(0));
  Object.S.DrawRenderTarget_Color = {1, 0, 0, 1};
  Object.S.SetParametersStatus.ClearRendertargetEnabled = false;
  // The targets' frame numbers come from the renderer's state as the foundation reads it.
  lvtest::FakeRendererState state(true);
  state.DeviceIfAny = true;
  auto frame = [&](int64_t N) { R->RenderFrameNr = N, state.FrameNr = N; };
  frame(10);
  Record([&](TQMT_D3D12_Renderer_CommandManager* g) { EXPECT_TRUE(Image->PrepareOwnRenderTargets(g)); });
  // Level 0 takes the object's colour and its clearing setting; the mask is always cleared
  // to transparent black.
  EXPECT_EQ(Level(0)->ColorValue_ToClearWith.r, 1.0f);
  EXPECT_TRUE(Level(0)->ClearingDisabled);
  EXPECT_FALSE(Level(1)->ClearingDisabled);
  const TD3DColorValue& mask = Level(1)->ColorValue_ToClearWith;
  EXPECT_EQ(mask.r + mask.g + mask.b + mask.a, 0.0f);
  std::vector<uint8_t> px = lvtest::ReadSurface(*R, Image->FImageOrMaskTextureRTSurface[0][1]);
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(px[0] + px[1] + px[2] + px[3], 0);
  px = lvtest::ReadSurface(*R, Image->FImageOrMaskTextureRTSurface[0][0]);
  EXPECT_EQ(px[0], 255);  // the colour changed: cleared once in the new colour
  const uint64_t cleared[2] = {Level(0)->RenderFrameNr_Cleared, Level(1)->RenderFrameNr_Cleared};
  // A frame in which nobody drew into them, same colours: no clear.
  frame(11);
  Record([&](TQMT_D3D12_Renderer_CommandManager* g) { EXPECT_TRUE(Image->PrepareOwnRenderTargets(g)); });
  EXPECT_EQ(Level(0)->RenderFrameNr_Cleared, cleared[0]);
  EXPECT_EQ(Level(1)->RenderFrameNr_Cleared, cleared[1]);
  // Drawn into since (and the mask's clearing on): the mask is cleared again.
  Level(1)->RenderFrameNr_SetAsRT = 11;
  frame(12);
  Record([&](TQMT_D3D12_Renderer_CommandManager* g) { EXPECT_TRUE(Image->PrepareOwnRenderTargets(g)); });
  EXPECT_EQ(Level(0)->RenderFrameNr_Cleared, cleared[0]);
  EXPECT_GT(Level(1)->RenderFrameNr_Cleared, cleared[1]);
}

TEST_F(OwnTargets, AnAntialiasingMismatchRequestsAReloadAndEndsTheDraw) {
  R->FAntialiasingProjectControlled = true;
  R->FD3D12_MSAA_SampleCount_Used = 4;
  R->FDXGI_SampleDesc_MSAA = {4, 0};
  ASSERT_NO_FATAL_FAILURE(Load(1));
  ASSERT_TRUE(Image->FImageOrMaskTextureRTSurfaceMultiSampled[0][0].Resource());
  Record([&](TQMT_D3D12_Renderer_CommandManager* g) { EXPECT_TRUE(Image->PrepareOwnRenderTargets(g)); });
  // The global setting leaves multisampling: the twin no longer fits.
  R->FAntialiasingProjectControlled = false;
  Record([&](TQMT_D3D12_Renderer_CommandManager* g) { EXPECT_FALSE(Image->PrepareOwnRenderTargets(g)); });
  EXPECT_TRUE(Logged(Image->FBasicObjectName +
                     QStringLiteral(".Draw: Force reloading(RT[0] antialiasing <> global setting)")));
}

}  // namespace
