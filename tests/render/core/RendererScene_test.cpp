// A head pass and its composition on lavapipe: the background on every head, black heads, the
// black-screen and freeze fades on a driven frame clock, and the overlay's texts. Frames are
// run by the test (render thread idle) so every frame start is exact.
#include "RendererFixture.h"
#include "TablePreset.h"
#include "Techniques.h"

#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

using namespace lvtest;

class RendererScene : public IdleRendererFixture {
 protected:
  void SetUp() override {
    SetRendererSubsystemFactory(&Factory);
    InitRendererFixture::SetUp();
    SetRendererSubsystemFactory(nullptr);
    ASSERT_NE(Factory.Made, nullptr);
    Preset = &Factory.Made->Rendered;
    StartIdle(64, 32);
    if (HasFatalFailure()) return;
    R->FFreezeScreenInitiatedWaitMS = 0;  // the test runs the capturing frame itself
    Base = std::make_unique<BaseShaderTechniques>(*R, R->FD3D12_Device.get());
    for (const TQMT_D3D_Renderer::TGlobalTechnique& t : TQMT_D3D_Renderer::GlobalTechniques()) {
      if (t.Handle == &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget ||
          t.Handle == &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_Quad_UnTextured) {
        ASSERT_TRUE(BaseShaderTechniques::BecomesValid(t, *R)) << t.Technique;
      }
    }
  }
  void TearDown() override {
    Base.reset();
    IdleRendererFixture::TearDown();
  }
  void TwoHeads(bool BlackSecond) {
    Preset->Heads.assign(2, {});
    Preset->Heads[1].BlackHead = BlackSecond;
    Preset->FNumHeads_Y = 1;
    Preset->FAspectratio_Head = 1.0f;
    Preset->FAspectratio_CorrectionFactor = 1.0f;
    R->SetUseMultiheadMode(true);
    R->SetWindowedMultihead(true);
    R->FRenderedPreset_AdaptersCount = 2;
    TQMT_D3D12_Renderer_CommandManager* g = R->FD3D12_CommandManager_Graphics;
    ASSERT_TRUE(g->Lock(INFINITE));
    ASSERT_EQ(g->CommandList_BeginRecording(), S_OK);
    R->AdjustGlobalViewPort();
    g->CommandList_EndRecordingAndExecute(true, false, nullptr);
    g->Unlock();
    ASSERT_EQ(R->FUsed_Viewports, 2);
  }
  std::vector<uint8_t> Frame(int64_t NowMS) { return RunFrame(*R, NowMS); }
  struct TRGBA {
    int r, g, b, a;
  };
  TRGBA At(const std::vector<uint8_t>& Px, int X, int Y) {
    const size_t w = size_t(R->CurrentBackbuffer()->Resource()->GPUResource->Desc.Width);
    const size_t i = (size_t(Y) * w + size_t(X)) * 4;
    if (i + 3 >= Px.size()) return {-1, -1, -1, -1};
    return {Px[i], Px[i + 1], Px[i + 2], Px[i + 3]};
  }
  void ExpectColour(const std::vector<uint8_t>& Px, int X, int Y, TRGBA C, int Tol = 2) {
    const TRGBA p = At(Px, X, Y);
    EXPECT_NEAR(p.r, C.r, Tol) << X << "," << Y;
    EXPECT_NEAR(p.g, C.g, Tol) << X << "," << Y;
    EXPECT_NEAR(p.b, C.b, Tol) << X << "," << Y;
  }

  TManagerFactory Factory;
  TTablePreset* Preset = nullptr;
  std::unique_ptr<BaseShaderTechniques> Base;
};

const TQMT_D3D_Renderer::TGlobalTechnique* Technique(IQMT_D3D12_ShaderTechnique_UserObject* TQMT_D3D_Renderer::*H) {
  for (const TQMT_D3D_Renderer::TGlobalTechnique& t : TQMT_D3D_Renderer::GlobalTechniques())
    if (t.Handle == H) return &t;
  return nullptr;
}

TEST_F(RendererScene, EveryHeadShowsTheBackgroundAndABlackHeadReadsBlack) {
  TwoHeads(true);
  R->FColorBackground = {0.2f, 0.4f, 0.6f, 1.0f};
  std::vector<uint8_t> px = Frame(10000);
  ASSERT_FALSE(px.empty());
  // Head 0 on the left half, head 1 (black) on the right; head 1 kept what head 0 drew.
  ExpectColour(px, 16, 16, {51, 102, 153, 255});
  ExpectColour(px, 48, 16, {0, 0, 0, 255});
  Preset->Heads[1].BlackHead = false;
  px = Frame(10040);
  ExpectColour(px, 16, 16, {51, 102, 153, 255});
  ExpectColour(px, 48, 16, {51, 102, 153, 255});
}

TEST_F(RendererScene, BlackScreenHalvesThePictureHalfwayAndReversesFromTheCurrentAmount) {
  R->FColorBackground = {0.4f, 0.8f, 1.0f, 1.0f};
  R->SetBlendOutDurationActual(1000);
  R->SetBlendOutScreen(true);
  Frame(20000);
  EXPECT_FLOAT_EQ(R->BlendOutCurrentAlpha(), 0.0f);
  std::vector<uint8_t> px = Frame(20500);
  EXPECT_FLOAT_EQ(R->BlendOutCurrentAlpha(), 0.5f);
  ExpectColour(px, 32, 16, {51, 102, 128});
  // Back to the picture half-way: it fades in from 0.5, not from 1.
  R->SetBlendOutScreen(false);
  Frame(20500);
  EXPECT_FLOAT_EQ(R->BlendOutCurrentAlpha(), 0.5f);
  Frame(20750);
  EXPECT_FLOAT_EQ(R->BlendOutCurrentAlpha(), 0.25f);
  px = Frame(21000);
  EXPECT_FLOAT_EQ(R->BlendOutCurrentAlpha(), 0.0f);
  EXPECT_EQ(R->FBlendStartTime, 0u);  // the fade is over
  ExpectColour(px, 32, 16, {102, 204, 255});
}

TEST_F(RendererScene, AManualFreezeHoldsThePictureUntilEndedAndThenFadesOver) {
  R->FColorBackground = {1.0f, 0.0f, 0.0f, 1.0f};
  Frame(30000);
  R->RenderTime_FrameBegin_MS = 30000;
  R->BeginFreezeScreen(5000, 1000, frmFreezeUntilManualOFF);
  EXPECT_TRUE(R->FFreezeScreenInProgress);
  EXPECT_EQ(R->FFreezeScreenTimeOutMS, 5000);
  Frame(30040);  // captures the red picture
  EXPECT_EQ(R->BlackFreezeScreenToStr(), QStringLiteral(" FS"));
  R->FColorBackground = {0.0f, 0.0f, 1.0f, 1.0f};
  ExpectColour(Frame(31000), 32, 16, {255, 0, 0});
  // Past the stand time the manual mode still holds.
  ExpectColour(Frame(40000), 32, 16, {255, 0, 0});
  EXPECT_FLOAT_EQ(R->FreezeScreenActuallyAlpha(), 1.0f);
  EXPECT_TRUE(R->EndFreezeScreen(1000, rfmImmediate));
  EXPECT_FALSE(R->EndFreezeScreen(1000, rfmImmediate));  // one end only
  // The fade starts at the end command's frame time (the stand time is over).
  Frame(40000);
  EXPECT_FLOAT_EQ(R->FreezeScreenActuallyAlpha(), 0.9999f);  // a fade never reads 1
  const std::vector<uint8_t> half = Frame(40500);
  EXPECT_NEAR(R->FreezeScreenActuallyAlpha(), 0.5f, 1e-4);
  ExpectColour(half, 32, 16, {128, 0, 127});
  ExpectColour(Frame(41000), 32, 16, {0, 0, 255});
  EXPECT_FALSE(R->FreezeScreenActuallyInProgress());
  EXPECT_EQ(R->BlackFreezeScreenToStr(), QString());
}

TEST_F(RendererScene, TheOtherModesStandBrieflyAndSteppingEndsAFreezeAtOnce) {
  R->RenderTime_FrameBegin_MS = 50000;
  R->BeginFreezeScreen(5000, 1000, rfmImmediate);
  EXPECT_EQ(R->FFreezeScreenTimeOutMS, 100);
  Frame(50000);
  Frame(50050);
  EXPECT_FALSE(R->FReadyForEndFreezeScreenCommand);
  Frame(50150);  // stood 100 ms: waits for its end
  EXPECT_TRUE(R->FReadyForEndFreezeScreenCommand);
  EXPECT_TRUE(R->FreezeScreenActuallyInProgress());
  R->SetWaitFor_UpdatedAndWaiting_Event(true);
  Frame(50200);
  EXPECT_FALSE(R->FreezeScreenActuallyInProgress());
  // While stepping no freeze begins.
  R->BeginFreezeScreen(5000, 1000, frmFreezeUntilManualOFF);
  EXPECT_FALSE(R->FreezeScreenActuallyInProgress());
  R->SetWaitFor_UpdatedAndWaiting_Event(false);
  EXPECT_FALSE(R->EndFreezeScreen(0, rfmImmediate));  // nothing to end
}

TEST_F(RendererScene, TheOverlayNamesTheBlackAndFreezeScreensAndTheStatusLineCarriesTheirMarks) {
  R->InfoMode = true;
  R->SetBlendOutDurationActual(1000);
  R->SetBlendOutScreen(true);
  Frame(60000);
  Frame(60500);
  EXPECT_TRUE(R->FLastInfoOverlayText.contains(QStringLiteral("BLACK SCREEN mode (0.500  in 1000ms)")))
      << R->FLastInfoOverlayText.toStdString();
  EXPECT_TRUE(R->FLastInfoOverlayText.contains(QStringLiteral("\nFPS: ")));
  EXPECT_TRUE(R->FLastInfoOverlayText.contains(
      QStringLiteral("Objects: 000  Triangles: 0.000.000  Textures: 000  Vertexbuffers: 000")));
  R->RenderTime_FrameBegin_MS = 60500;
  R->BeginFreezeScreen(5000, 1000, frmFreezeUntilManualOFF);
  Frame(60540);
  EXPECT_TRUE(R->FLastInfoOverlayText.contains(QStringLiteral("\nFREEZE SCREEN @Manual mode")));
  R->SetStatusStr(QStringLiteral("Playing"));
  EXPECT_TRUE(R->BuildStatusLineText(true).startsWith(QStringLiteral("Playing (")));
  EXPECT_TRUE(R->BuildStatusLineText(true).endsWith(QStringLiteral(") BS FS Busy...")));
  EXPECT_TRUE(R->BuildStatusLineText(false).endsWith(QStringLiteral(") BS FS")));
}

TEST_F(RendererScene, ATechniqueStillCompilingSkipsTheCompositionWithoutAnError) {
  ASSERT_NE(Technique(&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget), nullptr);
  IQMT_D3D12_ShaderTechnique_UserObject* saved = R->FD3D12_ShaderTechnique_BackbufferRendertarget;
  R->FD3D12_ShaderTechnique_BackbufferRendertarget = nullptr;
  const std::vector<uint8_t> px = Frame(70000);
  EXPECT_FALSE(px.empty());
  R->FD3D12_ShaderTechnique_BackbufferRendertarget = saved;
}

// The info layer is prepared only for a head that puts something on it: stale content of an
// earlier head never shows, and a border drawn in info mode still does.
TEST_F(RendererScene, OnlyAHeadWithTextsOrBordersShowsTheInfoLayer) {
  const TQMT_D3D_Renderer::TGlobalTechnique* rect = Technique(&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_2D);
  ASSERT_NE(rect, nullptr);
  ASSERT_TRUE(BaseShaderTechniques::BecomesValid(*rect, *R));
  ASSERT_TRUE(R->FBackbuffer_RenderTargetSurfaceLayer2.Resource() != nullptr);
  R->FColorBackground = {0.2f, 0.4f, 0.6f, 1.0f};
  const auto whitePixels = [&](const std::vector<uint8_t>& Px) {
    int n = 0;
    for (size_t i = 0; i + 3 < Px.size(); i += 4) n += Px[i] > 240 && Px[i + 1] > 240 && Px[i + 2] > 240;
    return n;
  };
  const auto staleLayer = [&] {
    TQMT_D3D12_Renderer_CommandManager* g = R->FD3D12_CommandManager_Graphics;
    ASSERT_TRUE(g->Lock(INFINITE));
    ASSERT_EQ(g->CommandList_BeginRecording(), S_OK);
    R->D3D12_ClearRendertargetRect(&R->FBackbuffer_RenderTargetSurfaceLayer2, {1, 1, 1, 1}, nullptr, g, true);
    g->CommandList_EndRecordingAndExecute(true, false, nullptr);
    g->Unlock();
  };
  staleLayer();
  std::vector<uint8_t> px = Frame(80000);
  ExpectColour(px, 32, 16, {51, 102, 153});
  EXPECT_EQ(whitePixels(px), 0);
  EXPECT_FALSE(R->FDraw_RenderTargetTextureLayer2);
  R->InfoMode = true;
  // The border's states for the layer's format are made on first use: a few frames at most.
  for (int i = 0; i < 200 && whitePixels(px) == 0; ++i) {
    staleLayer();
    px = Frame(80040 + 40 * i);
  }
  ExpectColour(px, 32, 16, {51, 102, 153});  // cleared before the border went on
  EXPECT_GT(whitePixels(px), 0);
  EXPECT_LT(whitePixels(px), 64 * 32 / 4);
  EXPECT_TRUE(R->FDraw_RenderTargetTextureLayer2);
  R->InfoMode = false;
}

// Every mix of frozen picture, black screen and info layer: the picture shows as its mix says
// and the border on the info layer stays white over all of them.
struct TLayerMix {
  const char* Name;
  bool Freeze;
  float Black;  // black-screen amount reached
  int R, G, B;  // the head's middle
};
void PrintTo(const TLayerMix& M, std::ostream* Os) { *Os << M.Name; }

class RendererSceneLayers : public RendererScene, public ::testing::WithParamInterface<TLayerMix> {};

TEST_P(RendererSceneLayers, ThePictureMixesAsAskedAndTheBorderStaysOnTop) {
  const TLayerMix& c = GetParam();
  const TQMT_D3D_Renderer::TGlobalTechnique* rect = Technique(&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_2D);
  ASSERT_NE(rect, nullptr);
  ASSERT_TRUE(BaseShaderTechniques::BecomesValid(*rect, *R));
  const auto whitePixels = [](const std::vector<uint8_t>& Px) {
    int n = 0;
    for (size_t i = 0; i + 3 < Px.size(); i += 4) n += Px[i] > 240 && Px[i + 1] > 240 && Px[i + 2] > 240;
    return n;
  };
  R->InfoMode = true;
  R->FColorBackground = {1.0f, 0.0f, 0.0f, 1.0f};
  Frame(100000);
  if (c.Freeze) {
    R->RenderTime_FrameBegin_MS = 100000;
    R->BeginFreezeScreen(5000, 1000, frmFreezeUntilManualOFF);
    Frame(100040);  // captures the red picture
  }
  R->FColorBackground = {0.2f, 0.4f, 0.6f, 1.0f};
  int64_t now = 100080;
  if (c.Black > 0) {
    R->SetBlendOutDurationActual(1000);
    R->SetBlendOutScreen(true);
    Frame(now);
    now += int64_t(1000 * c.Black);
  }
  // The border's states are made on first use; the frame time stands, so the mix does too.
  std::vector<uint8_t> px = Frame(now);
  for (int i = 0; i < 200 && whitePixels(px) == 0; ++i) px = Frame(now);
  EXPECT_FLOAT_EQ(R->BlendOutCurrentAlpha(), c.Black);
  EXPECT_EQ(R->FreezeScreenActuallyInProgress(), c.Freeze);
  ExpectColour(px, 32, 16, {c.R, c.G, c.B});
  EXPECT_GT(whitePixels(px), 0);
  EXPECT_LT(whitePixels(px), 64 * 32 / 4);
  R->InfoMode = false;
}

const TLayerMix kLayerMixes[] = {
    {"Live", false, 0.0f, 51, 102, 153},
    {"LiveBlack", false, 1.0f, 0, 0, 0},
    {"Frozen", true, 0.0f, 255, 0, 0},
    {"FrozenHalfBlack", true, 0.5f, 128, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(InfoLayerOver, RendererSceneLayers, ::testing::ValuesIn(kLayerMixes),
                         [](const ::testing::TestParamInfo<TLayerMix>& I) { return std::string(I.param.Name); });

// The scene's stand-in: fills the head's picture with green in a list of its own.
void GreenScene(void* Sender) {
  auto* r = static_cast<TQMT_D3D_Renderer*>(Sender);
  TQMT_D3D12_Renderer_CommandManager* g = r->FD3D12_CommandManager_Graphics;
  if (!g->Lock(INFINITE)) return;
  if (g->CommandList_BeginRecording() == S_OK) {
    r->D3D12_ClearRendertargetRect(r->Actual_Backbuffer, {0, 1, 0, 1}, nullptr, g, true);
    g->CommandList_EndRecordingAndExecute(true, false, nullptr);
  }
  g->Unlock();
}

// A head whose scene stops drawing shows the background again, and keeps showing it while its
// repeated clear is skipped; a new background colour is cleared at once.
TEST_F(RendererScene, APictureTheSceneDrewIntoIsClearedAgainOnceTheSceneDrawsNothing) {
  R->FColorBackground = {0.2f, 0.4f, 0.6f, 1.0f};
  R->EvRenderScene = &GreenScene;
  ExpectColour(Frame(90000), 32, 16, {0, 255, 0});
  R->FSceneDrawsNothing = true;
  ExpectColour(Frame(90040), 32, 16, {51, 102, 153});
  ExpectColour(Frame(90080), 32, 16, {51, 102, 153});
  R->FColorBackground = {1.0f, 0.0f, 0.0f, 1.0f};
  ExpectColour(Frame(90120), 32, 16, {255, 0, 0});
  R->FSceneDrawsNothing = false;
  ExpectColour(Frame(90160), 32, 16, {0, 255, 0});
  R->EvRenderScene = nullptr;
  ExpectColour(Frame(90200), 32, 16, {255, 0, 0});
  R->FSceneDrawsNothing = false;
}

// ---------------------------------------------------------------- the control side alone

TEST(BlackScreenDurations, ActualAndDefaultKeepTheirRanges) {
  TQMT_D3D_Renderer r(nullptr);
  struct TCase {
    bool Default;
    int32_t In, WantDefault, WantActual;
  };
  const TCase cases[] = {{false, -5, 1000, -1},    {false, 70000, 1000, 60000}, {true, 0, 1, 0},
                         {true, 70000, 60000, 60000}, {true, -9, 1, -1},         {true, 2500, 2500, 2500}};
  for (const TCase& c : cases) {
    r.FBlendOutDurationDefault = r.FBlendOutDurationActual = 1000;
    if (c.Default)
      r.SetBlendOutDurationDefault(c.In);
    else
      r.SetBlendOutDurationActual(c.In);
    EXPECT_EQ(r.FBlendOutDurationDefault, c.WantDefault) << c.In;
    EXPECT_EQ(r.FBlendOutDurationActual, c.WantActual) << c.In;
  }
}

TEST(BlackScreenDurations, AFadeWithoutAnActualDurationTakesTheDefault) {
  TQMT_D3D_Renderer r(nullptr);
  r.SetBlendOutDurationDefault(400);
  r.SetBlendOutDurationActual(0);
  r.SetBlendOutScreen(true);
  r.AdvanceBlendOutFade(5000);
  r.AdvanceBlendOutFade(5100);
  EXPECT_FLOAT_EQ(r.BlendOutCurrentAlpha(), 0.25f);
  EXPECT_EQ(r.FBlendOutDurationActual, 400);
  r.AdvanceBlendOutFade(5400);
  EXPECT_FLOAT_EQ(r.BlendOutCurrentAlpha(), 1.0f);
  EXPECT_EQ(r.BlackFreezeScreenToStr(), QStringLiteral(" BS"));
  // Setting the same state again changes nothing.
  r.SetBlendOutScreen(true);
  EXPECT_FALSE(r.FBlendOutScreenToggled);
}

TEST(FreezeScreenFade, AZeroFadeEndsOnTheFirstFrameAfterTheStandTimeOnceEnded) {
  TQMT_D3D_Renderer r(nullptr);
  r.FFreezeScreenInProgress = true;
  r.FFreezeScreenFactor = 1.0f;
  r.FFreezeScreenMode = rfmImmediate;
  r.FEndedFreezeScreenByEndFreezeCommand = true;
  r.FFreezeScreenFadeDurationMS = 0;
  r.FFreezeScreenTimeOut_Internal = 1000;
  r.AdvanceFreezeScreenFade(900);
  EXPECT_TRUE(r.FreezeScreenActuallyInProgress());
  EXPECT_FLOAT_EQ(r.FreezeScreenActuallyAlpha(), 1.0f);
  r.AdvanceFreezeScreenFade(1000);
  EXPECT_FALSE(r.FreezeScreenActuallyInProgress());
  EXPECT_FLOAT_EQ(r.FreezeScreenActuallyAlpha(), 0.0f);
}

// The logo: after the initialisation its texture holds the picture with the alpha map's grey as
// alpha, 256 x 256 in the renderer's texture format; the logo pass draws nothing of it.
TEST_F(RendererScene, TheLogoTextureHoldsThePictureWithItsAlphaMap) {
  TQMT_Renderer_D3D12_Resource* res = R->Logo_Texture.Resource();
  ASSERT_TRUE(res && res->GPUResource);
  EXPECT_TRUE(R->Logo_Texture.DebugName.endsWith(QStringLiteral("[Logo]"))) << R->Logo_Texture.DebugName.toStdString();
  EXPECT_EQ(res->GPUResource_Desc.Width, 256u);
  EXPECT_EQ(res->GPUResource_Desc.Height, 256u);
  EXPECT_EQ(res->GPUResource_Desc.Format, R->FTextureFormat_ARGB);
  EXPECT_EQ(R->Logo_SourceRect.right, 256);
  EXPECT_EQ(R->Logo_SourceRect.bottom, 256);
  ASSERT_TRUE(R->LogoBitmap && !R->LogoBitmap->isNull());
  const std::vector<uint8_t> px = ReadBack(*R, R->Logo_Texture);
  ASSERT_EQ(px.size(), size_t(256 * 256 * 4));
  const QImage& b = *R->LogoBitmap;
  ASSERT_EQ(b.bytesPerLine(), 256 * 4);
  EXPECT_EQ(std::memcmp(px.data(), b.constBits(), px.size()), 0) << "the texture differs from the picture";
  // B, G, R, A: the ring's top (opaque, the picture's light blue there) and its hollow middle.
  auto at = [&](int X, int Y) { return &px[(size_t(Y) * 256 + size_t(X)) * 4]; };
  EXPECT_EQ(at(128, 35)[3], 255);
  EXPECT_EQ(at(128, 35)[0], 255);
  EXPECT_GT(at(128, 35)[1], at(128, 35)[2]);
  EXPECT_EQ(at(128, 92)[3], 0);
  EXPECT_EQ(at(2, 2)[3], 0);
}

// A logo picture missing from the resources is an exception (logged by the helper surfaces as
// "BuildLogo() Exception: "); without its alpha map the picture keeps its own (opaque) alpha.
TEST(LogoBitmap, AMissingPictureThrowsAndAMissingAlphaMapLeavesThePictureOpaque) {
  using P = TQMT_D3D_Renderer::TLogoBitmapProperties;
  EXPECT_THROW(TQMT_D3D_Renderer::LoadLogoBitmap(P{QStringLiteral("NO_SUCH_PICTURE"), QString(), 256, 256}, 87),
               std::runtime_error);
  const QImage opaque = TQMT_D3D_Renderer::LoadLogoBitmap(
      P{QStringLiteral("BM_LUMAVISO_LOGO"), QStringLiteral("NO_SUCH_ALPHAMAP"), 256, 256}, 87);
  ASSERT_EQ(opaque.size(), QSize(256, 256));
  EXPECT_EQ(qAlpha(opaque.pixel(128, 92)), 255);
  // Another size is scaled to the one asked for; R8G8B8A8 swaps red and blue in memory.
  const QImage rgba = TQMT_D3D_Renderer::LoadLogoBitmap(
      P{QStringLiteral("BM_LUMAVISO_LOGO"), QStringLiteral("BM_LUMAVISO_LOGO_ALPHAMAP"), 64, 64}, 28);
  ASSERT_EQ(rgba.size(), QSize(64, 64));
  const uchar* px = rgba.constScanLine(0);
  EXPECT_EQ(px[2], 255);  // the picture's blue
  EXPECT_LT(px[0], 255);
}

// Each head's four logo vertices: the picture centred over the head's bottom edge, 5 pixels up;
// without a picture a 100 x 100 square. Texture coordinates are the source rectangle over 256.
TEST_F(RendererScene, TheLogoVerticesOfEveryHeadFollowItsViewport) {
  struct TCase {
    int Heads;
    bool Picture;
  };
  for (const TCase c : {TCase{1, true}, TCase{2, true}, TCase{2, false}}) {
    SCOPED_TRACE(testing::Message() << c.Heads << " heads, picture " << c.Picture);
    if (!c.Picture) R->LogoBitmap->operator=(QImage());
    if (c.Heads == 2)
      ASSERT_NO_FATAL_FAILURE(TwoHeads(false));
    else
      ASSERT_EQ(R->AdjustGlobalViewPort(), S_OK);
    ASSERT_EQ(R->Logo_Vertexes.size(), size_t(c.Heads));
    const int w = c.Picture ? 256 : 100;
    for (int i = 0; i < c.Heads; ++i) {
      const D3D12_VIEWPORT& v = R->FViewPort[size_t(i)].Viewport12;
      const float left = std::trunc(v.TopLeftX + v.Width / 2 - (c.Picture ? w / 2.0f : 5.0f));
      const float top = std::trunc(v.TopLeftY + v.Height - w - 5);
      const auto& q = R->Logo_Vertexes[size_t(i)];
      const float expected[4][4] = {{left, top, 0, 0}, {left + w, top, 1, 0}, {left, top + w, 0, 1}, {left + w, top + w, 1, 1}};
      for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(q[size_t(k)].x, expected[k][0]) << "head " << i << " vertex " << k;
        EXPECT_FLOAT_EQ(q[size_t(k)].y, expected[k][1]) << "head " << i << " vertex " << k;
        EXPECT_FLOAT_EQ(q[size_t(k)].tu1, expected[k][2]) << "head " << i << " vertex " << k;
        EXPECT_FLOAT_EQ(q[size_t(k)].tv1, expected[k][3]) << "head " << i << " vertex " << k;
        EXPECT_FLOAT_EQ(q[size_t(k)].z, 0);
        EXPECT_FLOAT_EQ(q[size_t(k)].a, 1);
      }
    }
  }
}

}  // namespace
