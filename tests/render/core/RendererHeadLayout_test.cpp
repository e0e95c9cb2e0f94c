// The heads over the back buffer: the grid or strip a preset gives, the letterbox of the picture,
// the heads' alignment, and on a renderer the layout lines, the size limit and the head targets.
#include "RendererFixture.h"
#include "TablePreset.h"

#include "render/core/QMT_D3D_Renderer_HeadLayout.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"

#include <QRect>

namespace {

using namespace lvtest;

// The four-number QRect constructor takes a position and a size, not two corners, so an expected
// {400, 0, 400, 300} spans x from 400 up to 800.
QRect RectOf(const TQMT_Renderer_Viewport& V) { return QRect(V.GetX(), V.GetY(), V.GetWidth(), V.GetHeight()); }

// X and Y are the grid counts the layout reports and need not match the number of rectangles: five
// heads in two rows report 3 by 2, yet four are listed. Full is compared with the layout's Dev
// areas and Used with its View pictures, head by head, so a case must give both lists the same
// length.
struct LayoutCase {
  const char* Name;
  TQMT_HeadLayoutInput In;
  int32_t X, Y;
  bool Borders;
  std::vector<QRect> Full, Used;
};

TQMT_HeadLayoutInput Heads(int32_t W, int32_t H, int32_t N, int32_t NY, double A, bool Windowed = true) {
  TQMT_HeadLayoutInput in;
  in.BackbufferWidth = in.VirtualWidth = W;
  in.BackbufferHeight = in.VirtualHeight = H;
  in.Multihead = N > 0;
  in.NumHeads = std::max(N, 1);
  in.NumHeadsY = NY;
  in.AspectScreenCorrected = A;
  in.Windowed = Windowed;
  return in;
}

// Takes the input by value and returns the changed copy, so it can wrap Heads() inside a case. The
// entries follow the head order: the first aligns head 0, the second head 1.
TQMT_HeadLayoutInput Adjusted(TQMT_HeadLayoutInput In,
                              std::vector<TQMT_SingleAdapterPresentationConfiguration_ViewportAdjustment> A) {
  In.Adjustment = std::move(A);
  return In;
}

class HeadLayout : public testing::TestWithParam<LayoutCase> {};

// The sizes are asserted, not merely expected, because the loop indexes the Dev and View lists by
// the length of Full; a layout with too few heads has to end the test before that.
TEST_P(HeadLayout, PlacesEachHeadAndItsPicture) {
  const LayoutCase& c = GetParam();
  const TQMT_HeadLayout l = QMT_ComputeHeadLayout(c.In);
  EXPECT_EQ(l.HeadsX, c.X);
  EXPECT_EQ(l.HeadsY, c.Y);
  EXPECT_EQ(l.RenderBorders, c.Borders);
  ASSERT_EQ(l.Dev.size(), c.Full.size());
  ASSERT_EQ(l.View.size(), c.Used.size());
  for (size_t i = 0; i < c.Full.size(); ++i) {
    EXPECT_EQ(RectOf(l.Dev[i]), c.Full[i]) << "head " << i;
    EXPECT_EQ(RectOf(l.View[i]), c.Used[i]) << "head " << i;
  }
}

const double k43 = 4.0 / 3.0, k169 = 16.0 / 9.0;
// Heads fill the grid row by row. With 1200x600 in three columns and two rows a cell is 400x300,
// so the fourth head opens the second row at x 0.
const std::vector<QRect> kGrid3x2{{0, 0, 400, 300}, {400, 0, 400, 300}, {800, 0, 400, 300}, {0, 300, 400, 300}};
// Here 800x600 is divided by two rows, not by the three asked for: 600 / 2 gives cells 300 high. A
// row kept empty would have made them 200.
const std::vector<QRect> kGrid2x2{{0, 0, 400, 300}, {400, 0, 400, 300}, {0, 300, 400, 300}, {400, 300, 400, 300}};
// One row over the full height: 2000 / 4 = 500 wide and 1000 high. The case passes 0.5 as aspect
// because 500 / 1000 is just that, so no borders arise. The reported grid still reads 2 by 2
// although the areas stand side by side.
const std::vector<QRect> kStrip4{{0, 0, 500, 1000}, {500, 0, 500, 1000}, {1000, 0, 500, 1000}, {1500, 0, 500, 1000}};
// The width is shared by the four heads drawn, not by the six asked for: 1600 / 4 = 400, while
// HeadsX still reports 6.
const std::vector<QRect> kStrip4Low{{0, 0, 400, 300}, {400, 0, 400, 300}, {800, 0, 400, 300}, {1200, 0, 400, 300}};

// A height of 563 at 16:9 needs 1000.9, so 1001 pixels of width. 1002 leaves one spare pixel and
// the picture takes the whole area; 1003 leaves two, one on either side, so it starts at x 1. In
// the aligned cases each area is 800 wide and the square picture 600, which leaves 200:
// right-aligned in head 1 it starts at 800 + 200 = 1000, centred at 800 + 100 = 900. The case
// names become test names, so they must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Presets, HeadLayout,
    testing::Values(
        // Five heads in two rows: three columns, the fifth head beyond the four drawn.
        LayoutCase{"FiveHeadsTwoRows", Heads(1200, 600, 5, 2, k43), 3, 2, false, kGrid3x2, kGrid3x2},
        // Four heads in three rows: the empty third row is dropped.
        LayoutCase{"FourHeadsThreeRows", Heads(800, 600, 4, 3, k43), 2, 2, false, kGrid2x2, kGrid2x2},
        // Full screen on a 2:1 back buffer always gives a strip.
        LayoutCase{"WideFullScreenStrip", Heads(2000, 1000, 4, 2, 0.5, false), 2, 2, false, kStrip4, kStrip4},
        // Six heads side by side: four are drawn.
        LayoutCase{"SixHeadsGiveFour", Heads(1600, 300, 6, 1, k43), 6, 1, false, kStrip4Low, kStrip4Low},
        // One pixel more than the picture needs is no letterbox; two are.
        LayoutCase{"OnePixelNoBorder", Heads(1002, 563, 0, 0, k169), 1, 1, false, {{0, 0, 1002, 563}}, {{0, 0, 1002, 563}}},
        LayoutCase{"TwoPixelsBorder", Heads(1003, 563, 0, 0, k169), 1, 1, true, {{0, 0, 1003, 563}}, {{1, 0, 1001, 563}}},
        LayoutCase{"BarsAboveAndBelow", Heads(800, 800, 0, 0, 2.0), 1, 1, true, {{0, 0, 800, 800}}, {{0, 200, 800, 400}}},
        // The heads' alignment moves the picture inside its area.
        LayoutCase{"AlignedHeads", Adjusted(Heads(1600, 600, 2, 1, 1.0), {vaLeftTop, vaRightBottom}), 2, 1, true,
                   {{0, 0, 800, 600}, {800, 0, 800, 600}}, {{0, 0, 600, 600}, {1000, 0, 600, 600}}},
        LayoutCase{"CentredHeads", Adjusted(Heads(1600, 600, 2, 1, 1.0), {vaCentered, vaCenteredTop}), 2, 1, true,
                   {{0, 0, 800, 600}, {800, 0, 800, 600}}, {{100, 0, 600, 600}, {900, 0, 600, 600}}}),
    [](const testing::TestParamInfo<LayoutCase>& I) { return std::string(I.param.Name); });

// P is the preset's width, Hd the head's, Z the zoom and W the world's width; F is the factor
// expected from them.
TEST(HeadLayoutScaling, FollowsTheWiderOfWorldAndPreset) {
  struct TCase {
    float P, Hd, Z;
    double W, S;
    int32_t NY;
    bool Expand;
    float F;
  };
  // Worked through, the first row is 2 / 4 = 0.5 times 4 / 2 = 2, hence 1. The third is 2 / 4
  // times the zoom of 2, again 1. With two rows the head's share drops out: 1.5 * 4 / 2 = 3.
  // Expanded, a world of 4 over a preset of 2 gives 0.5, and the zoom of 1.5 makes that 0.75.
  const TCase cases[] = {
      {4.0f, 2.0f, 1.0f, 2.0, 2.0, 1, false, 1.0f},    // Hd / P, then P / W
      {2.0f, 2.0f, 1.0f, 4.0, 2.0, 1, false, 1.0f},    // world wider: no widening
      {4.0f, 2.0f, 2.0f, 4.0, 2.0, 1, false, 1.0f},    // screen and head narrower: zoomed
      {4.0f, 2.0f, 1.5f, 2.0, 2.0, 2, false, 3.0f},    // rows: zoom times P / W
      {2.0f, 2.0f, 1.0f, 4.0, 2.0, 1, true, 0.5f},     // expanded: P / W when the world is wider
      {2.0f, 2.0f, 1.5f, 4.0, 2.0, 2, true, 0.75f}};
  for (const TCase& c : cases)
    EXPECT_FLOAT_EQ(QMT_ViewportScalingFactorForPreset(c.P, c.Hd, c.Z, c.W, c.S, c.NY, c.Expand), c.F)
        << c.P << " " << c.Hd << " " << c.Z << " " << c.NY << " " << c.Expand;
}

// ---------------------------------------------------------------- on a renderer

class RendererHeadLayout : public InitRendererFixture {
 protected:
  // The factory has to be registered before the base SetUp runs, because that is when the renderer
  // asks it for its manager; the assertion on Made proves that it did. It is unregistered right
  // afterwards, so later renderers don't pick it up. Preset points into the manager made there and
  // lives no longer than it.
  void SetUp() override {
    SetRendererSubsystemFactory(&Factory);
    InitRendererFixture::SetUp();
    SetRendererSubsystemFactory(nullptr);
    ASSERT_NE(Factory.Made, nullptr);
    Preset = &Factory.Made->Rendered;
  }
  // As the render thread does it: inside a recording of the graphics list.
  HRESULT Adjust() {
    // The lock comes first and is released last, with the recording inside it. The result is kept
    // until the list has been closed and executed, so a failed layout leaves neither an open
    // recording nor a held lock.
    TQMT_D3D12_Renderer_CommandManager* g = R->FD3D12_CommandManager_Graphics;
    EXPECT_TRUE(g->Lock(INFINITE));
    EXPECT_EQ(g->CommandList_BeginRecording(), S_OK);
    const HRESULT hr = R->AdjustGlobalViewPort();
    g->CommandList_EndRecordingAndExecute(true, false, nullptr);
    g->Unlock();
    return hr;
  }
  // Puts the given number of default heads in one row, replacing those of the preset, and switches
  // on multihead for windowed output. Call it before Renderer_Initialize if the first layout is to
  // use these heads.
  void Multihead(int32_t Heads) {
    Preset->Heads.assign(size_t(Heads), {});
    Preset->FNumHeads_Y = 1;
    Preset->FAspectratio_Head = float(4.0 / 3.0);
    Preset->FAspectratio_CorrectionFactor = 1.0f;
    R->SetUseMultiheadMode(true);
    R->SetWindowedMultihead(true);
  }
  int32_t Targets() { return int32_t(R->FBackbuffer_RenderTargetData.size()); }
  TManagerFactory Factory;
  TTablePreset* Preset = nullptr;
};

TEST_F(RendererHeadLayout, OneHeadGetsOneTargetSetOfItsPictureSize) {
  R->FCurrent_DisplayMode_Width = 1000;
  R->FCurrent_DisplayMode_Height = 500;
  // With the automatic aspect ratio off the picture fills the output, which is why Full, Used and
  // Screen agree in the line below.
  R->FAutoCalcAspectRatio = false;
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  ASSERT_EQ(Targets(), 1);
  EXPECT_EQ(R->FBackbuffer_RenderTargetData[0]->DebugName, QStringLiteral("BRTD[0]"));
  EXPECT_TRUE(LogHas(QStringLiteral("AdjustGlobalViewPort.ViewportSize(s) Head[0]: Full[0, 0, 1000, 500] "
                                    "Used[0, 0, 1000, 500] Screen[0, 0, 1000, 500]")));
  TQMT_Renderer_SurfaceDesc d;
  ASSERT_EQ(R->FBackbuffer_RenderTargetData[0]->RenderTargetTexture.GetDesc(d), S_OK);
  EXPECT_EQ(d.GetWidth(), 1000u);
  EXPECT_EQ(d.GetHeight(), 500u);
  EXPECT_TRUE(R->FBackbuffer_RenderTargetData[0]->RenderTargetDepthBuffer.IsNotNil());
  EXPECT_FALSE(R->FD3D12_RootSignature_Backbuffer_RenderTarget_Rendering.IsNil());  // the composition's
  EXPECT_EQ(R->GetCurrent_BackbufferSize(), QSize(1000, 500));
  EXPECT_EQ(R->GetCurrent_ViewportSize(), QSize(1000, 500));
  EXPECT_FALSE(R->FNeedsAdjustGlobalViewPort);
}

// The numbers follow from 1920 / 3 = 640 per head and 640 / (4 / 3) = 480 for the picture, which
// leaves (1080 - 480) / 2 = 300 above it. The head's texture has the picture's size, 640x480, not
// that of its area.
TEST_F(RendererHeadLayout, ThreeHeadsThenTwoReleaseTheThirdHeadsTargets) {
  R->FCurrent_DisplayMode_Width = 1920;
  R->FCurrent_DisplayMode_Height = 1080;
  Multihead(3);
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  EXPECT_EQ(R->FUsed_Viewports, 3);
  ASSERT_EQ(Targets(), 3);
  EXPECT_EQ(R->FBackbuffer_RenderTargetData[2]->DebugName, QStringLiteral("BRTD[2]"));
  // Each head is placed inside its own texture as head 0 is in its.
  EXPECT_TRUE(LogHas(QStringLiteral("AdjustGlobalViewPort.ViewportSize(s) Head[1]: Full[0, 0, 640, 1080] "
                                    "Used[0, 300, 640, 480] Screen[640, 300, 640, 480]")))
      << CapturedLines().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(R->FRenderBorders);
  // The heads across make the resulting screen, at the preset's aspect ratio.
  EXPECT_EQ(R->FResultingScreen_Size, QSize(1920, 1439));  // 1920 / single 4:3, truncated
  EXPECT_FLOAT_EQ(R->FViewPortScalingFactor, 1.0f);
  EXPECT_EQ(R->FViewPortAspectInfoStr.value(0), QStringLiteral("  Head: 1.3340:1"));
  TQMT_Renderer_SurfaceDesc d;
  ASSERT_EQ(R->FBackbuffer_RenderTargetData[2]->RenderTargetTexture.GetDesc(d), S_OK);
  EXPECT_EQ(d.GetWidth(), 640u);
  EXPECT_EQ(d.GetHeight(), 480u);

  // The address is only compared later, to show that shrinking the head list drops the record at
  // the end and does not rebuild those in front of it.
  const auto* kept = R->FBackbuffer_RenderTargetData[0].get();
  Preset->Heads.resize(2);
  EXPECT_EQ(Adjust(), S_OK);
  ASSERT_EQ(Targets(), 2);
  EXPECT_EQ(R->FBackbuffer_RenderTargetData[0].get(), kept);  // kept heads keep their records
  // One layout belongs to the initialisation and one to Adjust; a lower bound leaves room for
  // further passes.
  EXPECT_GE(Preset->Layouts, 2);
}

TEST_F(RendererHeadLayout, TheBackBufferIsLimitedToTheLargestTexture) {
  R->FCurrent_DisplayMode_Width = 1200;
  R->FCurrent_DisplayMode_Height = 300;
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  // Lowered after the initialisation, so the second layout has to do the cutting. Only the side
  // over the limit changes: 1200 becomes 1024 while 300 stays, without keeping the proportions.
  R->FMaxTextureSize = 1024;  // the device's limit, as if smaller
  EXPECT_EQ(Adjust(), S_OK);
  EXPECT_TRUE(LogHas(QStringLiteral("CheckBackBufferRect().Backbuffersize check: Width[1200] limited to max-possible: 1024")));
  EXPECT_EQ(R->GetCurrent_BackbufferSize(), QSize(1024, 300));
}

TEST_F(RendererHeadLayout, ANewOutputSizeRemakesTheOffscreenImagesAndTheLayout) {
  R->FCurrent_DisplayMode_Width = 800;
  R->FCurrent_DisplayMode_Height = 600;
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  HRESULT hr = S_OK;
  // The size is unchanged, so the check reports nothing to do.
  EXPECT_FALSE(R->CheckBackBufferRect(hr));
  R->FCurrent_DisplayMode_Width = 640;
  R->FCurrent_DisplayMode_Height = 480;
  // The second argument asks for the answer alone: the new size is noticed, but the images are
  // left as they are until Adjust.
  EXPECT_TRUE(R->CheckBackBufferRect(hr, true));
  EXPECT_EQ(R->GetCurrent_BackbufferSize(), QSize(800, 600));  // only checked
  // Cleared so that the Head[0] line searched for below can only come from the new layout.
  ClearCapturedLines();
  EXPECT_EQ(Adjust(), S_OK);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(R->GetCurrent_BackbufferSize(), QSize(640, 480));
  ASSERT_FALSE(R->FD3D12_SwapChainRenderTargets.empty());
  TQMT_Renderer_SurfaceDesc d;
  ASSERT_EQ(R->FD3D12_SwapChainRenderTargets[0].GetDesc(d), S_OK);
  EXPECT_EQ(d.GetWidth(), 640u);
  EXPECT_TRUE(LogHas(QStringLiteral("Head[0]: Full[0, 0, 640, 480]")));
  EXPECT_FALSE(R->FNeedsAdjustGlobalViewPort);
}

}  // namespace

namespace {

struct MsaaCase {
  bool ProjectControlled;
  bool Multisampled;
};
class RendererHeadTargetsMsaa : public InitRendererFixture, public testing::WithParamInterface<MsaaCase> {};

TEST_P(RendererHeadTargetsMsaa, AMultisampledHeadResolvesIntoItsTexture) {
  R->FCurrent_DisplayMode_Width = 320;
  R->FCurrent_DisplayMode_Height = 240;
  // The mode is looked up by name, since its index depends on the table. If the name were missing,
  // the assertion on four used samples would stop the test.
  for (size_t i = 0; i < QMT_Renderer_AntialiasingModes.size(); ++i)
    if (QMT_Renderer_AntialiasingModes[i].Name == QStringLiteral("MSAA:4x")) R->SetAntialiasingMode_Wanted(int32_t(i));
  R->FAntialiasingProjectControlled = GetParam().ProjectControlled;
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  ASSERT_EQ(R->FD3D12_MSAA_SampleCount_Used, 4u) << "the CPU driver offers 4 samples";
  ASSERT_EQ(R->FBackbuffer_RenderTargetData.size(), 1u);
  auto& t = *R->FBackbuffer_RenderTargetData[0];
  TQMT_Renderer_SurfaceDesc ms, depth;
  // GetDesc succeeds only if the surface was created, so its result tells whether the head has a
  // multisampled surface at all.
  const bool made = t.RenderTargetMultiSampleSurface.GetDesc(ms) == S_OK;
  EXPECT_EQ(made, GetParam().Multisampled);
  // The link to the single-sampled surface, into which the samples are resolved, is set in both
  // cases.
  EXPECT_EQ(t.RenderTargetMultiSampleSurface.NoMSAASurfacePtr, &t.RenderTargetSurface);
  ASSERT_EQ(t.RenderTargetDepthBuffer.GetDesc(depth), S_OK);
  // Direct3D 12 wants the colour and depth targets bound together to have the same sample count,
  // so the depth buffer must follow the head: 4 with the multisampled surface, 1 without it.
  EXPECT_EQ(depth.Desc12.SampleDesc.Count, GetParam().Multisampled ? 4u : 1u);
  if (made) {
    EXPECT_EQ(ms.Desc12.SampleDesc.Count, 4u);
  }
}

// The device uses four samples in both cases. When the project controls antialiasing, the head
// itself stays single-sampled.
INSTANTIATE_TEST_SUITE_P(Antialiasing, RendererHeadTargetsMsaa,
                         testing::Values(MsaaCase{false, true}, MsaaCase{true, false}));

}  // namespace
