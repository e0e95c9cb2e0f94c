// The targets of an effect technique's shader passes: slot numbers to surfaces through the
// object's slot map, the final target for the last 3D pass, the depth buffer each pass draws
// into, the exact failure texts, and the resolve of the previous pass's multisampled targets.
#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_D3D_Image.h"
#include "render/shaders/QMT_D3D12_Shader_Parser.h"

#include "RendererFixture.h"
#include "../core/Techniques.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lvtest;

namespace {

// A handle that is never used for drawing here: it only marks the technique as the object's own.
using OwnTechnique = lvtest::NeverReadyTechnique;

// The listed values go into RT in the order given and set NumRTs; the other entries keep their
// defaults. Values from 0 up are slot numbers; the tests use negative ones for other targets, with
// -1 in the pass meant for the final one.
TQMT_D3D12_Shader_Technique_Pass_Settings Pass(bool Render3D, std::initializer_list<int32_t> RTs) {
  TQMT_D3D12_Shader_Technique_Pass_Settings p;
  p.Render3D = Render3D;
  p.NumRTs = int32_t(RTs.size());
  int32_t k = 0;
  for (int32_t v : RTs) p.RT[k++] = v;
  return p;
}

// The object is not loaded here: SetUp fills in the slot map, the surfaces and the final targets
// by hand, so a test describes its passes and calls Check_SetCurrentPass_RTs_UAVs. That call
// leaves its result in FPassSet and the next pass builds on it, so passes have to be taken in
// order.
class ShaderPasses : public RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    // A fatal failure in the base only leaves the base's SetUp; without this return the code below
    // would go on with a renderer that may not exist.
    if (HasFatalFailure()) return;
    Image = std::make_unique<TQMT_D3D_Image>(nullptr, R.get(), 5);
    Image->FD3D12Obj_ShaderTechniqueSettings = &Settings;
    Image->FD3D12Obj_ShaderTechnique_Graphics = Image->FD3D12Obj_ShaderTechnique_Active = &Technique;
    // Two shader render targets on slots 0 and 3: a gap between.
    std::fill(std::begin(Image->FShaderRendertarget_Index), std::end(Image->FShaderRendertarget_Index), -1);
    // Slot 3 holds target 1, so slot number and target index differ and a mix-up of the two shows.
    Image->FShaderRendertarget_Index[0] = 0;
    Image->FShaderRendertarget_Index[3] = 1;
    Image->FShaderRendertarget_Surface.resize(2);
    Image->FShaderRendertarget_Texture.resize(2);
    Image->FShaderRendertarget_SurfaceMultisampled.resize(2);
    Final = std::make_unique<TQMT_Renderer_Surface>();
    FinalDepth = std::make_unique<TQMT_Renderer_DepthStencilSurface>();
    Image->FPass_FinalSurface = Final.get();
    Image->FPass_FinalDepth = FinalDepth.get();
  }
  void TearDown() override {
    // Image is null when SetUp stopped early. The order matters: surfaces and depth buffers go
    // first, then the object, then the final targets it points to, and the base fixture with its
    // renderer last.
    if (Image) {
      for (TQMT_Renderer_Surface& s : Image->FShaderRendertarget_Surface) s.SetToNil();
      for (TQMT_Renderer_Surface& s : Image->FShaderRendertarget_SurfaceMultisampled) s.SetToNil();
      Image->FShaderRendertarget_Depthbuffer.clear();
      Image.reset();
    }
    Final.reset();
    FinalDepth.reset();
    RendererFixture::TearDown();
  }
  // NumPasses is kept equal to the list's length. Change both through this method, since which
  // pass is the last one depends on them.
  void Passes(std::vector<TQMT_D3D12_Shader_Technique_Pass_Settings> P) {
    Settings.ShaderPassSettings = std::move(P);
    Settings.NumPasses = int32_t(Settings.ShaderPassSettings.size());
  }

  TQMT_D3D12_Shader_Technique_Settings Settings;
  OwnTechnique Technique;
  std::unique_ptr<TQMT_Renderer_Surface> Final;
  std::unique_ptr<TQMT_Renderer_DepthStencilSurface> FinalDepth;
  std::unique_ptr<TQMT_D3D_Image> Image;
};

// Pass 0 names slots 3 and 0, which the map turns into targets 1 and 0. The second argument is
// false, so the targets are worked out without being bound and no command list has to be open.
TEST_F(ShaderPasses, SlotsGoThroughTheSlotMapAndTheLast3DPassDrawsIntoTheFinalTarget) {
  Passes({Pass(true, {3, 0}), Pass(false, {0}), Pass(true, {3})});
  EXPECT_EQ(Image->ShaderPassCount(), 3);
  ASSERT_EQ(Image->Check_SetCurrentPass_RTs_UAVs(0, false), S_OK);
  EXPECT_EQ(Image->FPassSet.RTSurface[0], &Image->FShaderRendertarget_Surface[1]);  // slot 3
  EXPECT_EQ(Image->FPassSet.RTSurface[1], &Image->FShaderRendertarget_Surface[0]);  // slot 0
  EXPECT_EQ(Image->FPassSet.RTIndex[0], 1);
  ASSERT_EQ(Image->Check_SetCurrentPass_RTs_UAVs(1, false), S_OK);
  EXPECT_EQ(Image->FPassSet.RTSurface[0], &Image->FShaderRendertarget_Surface[0]);
  EXPECT_EQ(Image->FPassSet.RTIndexPrev[0], 1);  // the previous pass's targets are kept
  EXPECT_EQ(Image->FPassSet.Depth, nullptr);     // a 2D pass gets no depth buffer
  // The effect named slot 3, but the last 3D pass's first target is the final one.
  ASSERT_EQ(Image->Check_SetCurrentPass_RTs_UAVs(2, false), S_OK);
  EXPECT_EQ(Image->FPassSet.RTSurface[0], Final.get());
  EXPECT_EQ(Image->FPassSet.RTIndex[0], -1);
  EXPECT_EQ(Image->FPassSet.Depth, FinalDepth.get());
}

// With two buffers and the slot table set to 1 and 4, Keep -1 and 3 give buffer 0, Keep 0 gives
// entry 1, and Keep 1 gives entry 4, which is past the last index and is cut back to 1 with a log
// line. No GPU resource is needed, as the test compares addresses.
TEST_F(ShaderPasses, EachPassDrawsIntoItsDepthBuffer) {
  Image->FShaderRendertarget_Depthbuffer.push_back(std::make_unique<TQMT_Renderer_DepthStencilSurface>());
  Image->FShaderRendertarget_Depthbuffer.push_back(std::make_unique<TQMT_Renderer_DepthStencilSurface>());
  Image->FShaderRendertarget_SourceIndexSlot_DB[0] = 1;
  Image->FShaderRendertarget_SourceIndexSlot_DB[1] = 4;  // beyond the last: clamped with a log line
  struct {
    int32_t Keep;
    int32_t DB;
    bool Logged;
  } const cases[] = {{-1, 0, false}, {3, 0, false}, {0, 1, false}, {1, 1, true}};
  for (const auto& c : cases) {
    ClearCapturedLines();
    TQMT_D3D12_Shader_Technique_Pass_Settings first = Pass(true, {0});
    first.KeepDepthBufferTexAtSlot = c.Keep;
    // The second pass is there so that the first is not the last one, which would draw into the
    // final depth buffer whatever it keeps.
    Passes({first, Pass(true, {-1})});
    Image->FPassSet = {};
    ASSERT_EQ(Image->Check_SetCurrentPass_RTs_UAVs(0, false), S_OK) << c.Keep;
    EXPECT_EQ(Image->FPassSet.DBIndex, c.DB) << c.Keep;
    EXPECT_EQ(Image->FPassSet.Depth, Image->FShaderRendertarget_Depthbuffer[size_t(c.DB)].get()) << c.Keep;
    EXPECT_EQ(LogHas(QStringLiteral("Obj[5].Draw.SetCurrentPassShaderRendertarget(P:0) error: "
                                    "SourceIndex_ShaderRendertargetDepthbuffer(=4) > High(Shader_Depthbuffers)(=1)")),
              c.Logged)
        << c.Keep;
    // The last pass draws into the final depth buffer.
    ASSERT_EQ(Image->Check_SetCurrentPass_RTs_UAVs(1, false), S_OK);
    EXPECT_EQ(Image->FPassSet.Depth, FinalDepth.get());
    EXPECT_EQ(Image->FPassSet.DBIndex, -1);
  }
}

struct TFailCase {
  const char* Name;
  std::function<TQMT_D3D12_Shader_Technique_Pass_Settings()> Make;
  bool Bind;
  HRESULT Result;
  const char* Text;
};

class ShaderPassFailures : public ShaderPasses, public testing::WithParamInterface<TFailCase> {};

TEST_P(ShaderPassFailures, AreReportedWithTheirTextAndLeaveThePassUnbound) {
  const TFailCase& c = GetParam();
  // A last pass is added behind the failing one; otherwise a 3D pass under test would have its
  // first target replaced by the final one, and its slot would not matter.
  Passes({c.Make(), Pass(true, {-1})});
  EXPECT_EQ(Image->Check_SetCurrentPass_RTs_UAVs(0, c.Bind), c.Result);
  EXPECT_TRUE(LogHas(QString::fromUtf8(c.Text))) << CapturedLines().join(QLatin1Char('\n')).toStdString();
}

// Slot 40 fails the range check itself; slot 1 is in range but maps to -1. In the first case
// target 0 is valid, so the text names RT#1. In the last case the slot is mapped, but the surface
// there has no GPU resource, so nothing can be bound and a different code comes back.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShaderPassFailures,
    testing::Values(
        TFailCase{"SlotOutsideTheRange", [] { return Pass(true, {0, 40}); }, false, int32_t(0x80004004),
                  "Obj[5].Draw.Check_SetCurrentPass_RTs_UAVs(P:0, RT#1) error: RT-Index  out of range (40)"},
        TFailCase{"SlotInTheGap", [] { return Pass(true, {1}); }, false, int32_t(0x80004004),
                  "Obj[5].Draw.Check_SetCurrentPass_RTs_UAVs(P:0, RT#0) error: "
                  "SourceIndex_ShaderRendertargetTexture[0] out of range (=-1)"},
        TFailCase{"LevelTargetNotLoaded", [] { return Pass(true, {-4}); }, false, int32_t(0x80004004),
                  "Obj[5].Draw.Check_SetCurrentPass_RTs_UAVs(P:0, RT#0) error: RT-Tex-Index out of range (-4)"},
        TFailCase{"UAVOfALevelNotLoaded",
                  [] {
                    TQMT_D3D12_Shader_Technique_Pass_Settings p = Pass(false, {0});
                    p.NumUAVs = 1, p.UAV[0] = -7, p.UAV[1] = -3;  // first entry unset: read from the second
                    return p;
                  },
                  true, int32_t(0x80004004),
                  "Obj[5].Draw.Check_SetCurrentPass_RTs_UAVs(P:0, UAV#0) error: UAV-Tex-Index out of range (-3)"},
        TFailCase{"UAVSlotInTheGap",
                  [] {
                    TQMT_D3D12_Shader_Technique_Pass_Settings p = Pass(false, {0});
                    p.NumUAVs = 1, p.UAV[0] = 2;
                    return p;
                  },
                  true, int32_t(0x80004004),
                  "Obj[5].Draw.Check_SetCurrentPass_RTs_UAVs(P:0, UAV#0) error: SRT_Index[2] out of range (=-1)"},
        TFailCase{"NothingToDrawInto", [] { return Pass(false, {0}); }, true, int32_t(0x80004002),
                  "Obj[5].Draw.Check_SetCurrentPass_RTs_UAVs(P:0) error: No RTs/UAVs set"}),
    [](const testing::TestParamInfo<TFailCase>& I) { return std::string(I.param.Name); });

// The return value 1 is a success code other than S_OK, so SUCCEEDED holds while the caller can
// still tell that the pass was not set up. A missing motion-vector target is thus no error, unlike
// the missing level target in the table above, which is logged.
TEST_F(ShaderPasses, AMotionVectorPassWithoutItsTargetIsPassedOverSilently) {
  TQMT_D3D12_Shader_Technique_Pass_Settings mv = Pass(true, {-2});
  mv.IsMotionVectorsPass = true;
  Passes({mv, Pass(true, {-1})});
  ClearCapturedLines();
  EXPECT_EQ(Image->Check_SetCurrentPass_RTs_UAVs(0, true), 1);
  EXPECT_TRUE(CapturedLines().isEmpty()) << CapturedLines().join(QLatin1Char('\n')).toStdString();
}

// Target 1 is filled blue and its multisampled copy red. Pass 0 draws to slot 3, so setting up
// pass 1 has to resolve copy 1 into target 1; red in the plain target proves it, blue would mean
// that no resolve took place.
TEST_F(ShaderPasses, ThePreviousPassesMultisampledTargetIsResolvedThroughTheSlotMap) {
  // Slot 3 holds shader render target 1: its multisampled copy is resolved into it, not into a
  // target numbered 3 (there is none).
  constexpr DXGI_FORMAT kRGBA8 = 28;
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(R->CreateNewRenderTarget(QStringLiteral("SRT"), 4, 4, kRGBA8, DXGI_SAMPLE_DESC{1, 0},
                                       Image->FShaderRendertarget_Surface[i], nullptr, nullptr),
              S_OK);
    ASSERT_EQ(R->CreateNewRenderTarget(QStringLiteral("SRT(MS)"), 4, 4, kRGBA8, DXGI_SAMPLE_DESC{4, 0},
                                       Image->FShaderRendertarget_SurfaceMultisampled[i], nullptr, nullptr),
              S_OK);
  }
  Settings.AntiAliasingMode = amt_MSAA;
  Passes({Pass(true, {3}), Pass(false, {0}), Pass(true, {-1})});
  Begin();
  TQMT_D3D12_Renderer_CommandManager* m = R->FD3D12_CommandManager_Copy;
  const TD3DColorValue red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  R->D3D12_ClearRendertargetAndDepthBuffer(&Image->FShaderRendertarget_Surface[1], m, &blue, nullptr, 1, nullptr);
  // The first pass drew into the multisampled copy in this frame.
  ++R->RenderFrameNr;
  R->D3D12_ClearRendertargetAndDepthBuffer(&Image->FShaderRendertarget_SurfaceMultisampled[1], m, &red, nullptr, 1,
                                           nullptr);
  // The frame numbers say which of the two was drawn last: the copy in the current frame, the
  // plain target long before. They are set by hand, as the test only clears the surfaces and draws
  // nothing.
  Image->FShaderRendertarget_SurfaceMultisampled[1].Resource()->RenderFrameNr_SetAsRT = R->RenderFrameNr.load();
  Image->FShaderRendertarget_Surface[1].Resource()->RenderFrameNr_SetAsRT = 0;
  Image->FPass_CommandManager = m;
  // Pass 0 is worked out but not bound; its indexes become the previous ones when pass 1 is set
  // up, and those tell what to resolve.
  EXPECT_EQ(Image->Check_SetCurrentPass_RTs_UAVs(0, false), S_OK);
  EXPECT_EQ(Image->FPassSet.RTSurface[0], &Image->FShaderRendertarget_SurfaceMultisampled[1]);  // 3D draws multisampled
  EXPECT_TRUE(SUCCEEDED(Image->Check_SetCurrentPass_RTs_UAVs(1, true)))
      << CapturedLines().join(QLatin1Char('\n')).toStdString();
  // The resolve is only recorded until End runs the commands, so the pixels are read after it.
  ASSERT_EQ(End(), S_OK);
  const std::vector<uint8_t> px = ReadSurface(*R, Image->FShaderRendertarget_Surface[1]);
  ASSERT_GE(px.size(), 4u);
  EXPECT_EQ(px[0], 255) << CapturedLines().join(QLatin1Char('\n')).toStdString();  // red, resolved
  EXPECT_EQ(px[2], 0);
}

// A UAV slot whose surface is multisampled: its resolved surface is used and made writable;
// without one the pass fails with its text.
TEST_F(ShaderPasses, AMultisampledUAVIsReplacedByItsResolvedSurfaceOrFails) {
  constexpr DXGI_FORMAT kRGBA8 = 28;
  TQMT_Renderer_Surface resolved;
  ASSERT_EQ(R->CreateNewRenderTarget(QStringLiteral("SRT"), 4, 4, kRGBA8, DXGI_SAMPLE_DESC{1, 0},
                                     Image->FShaderRendertarget_Surface[0], nullptr, nullptr),
            S_OK);
  ASSERT_EQ(R->CreateNewRenderTarget(QStringLiteral("SRT(MS)"), 4, 4, kRGBA8, DXGI_SAMPLE_DESC{4, 0},
                                     Image->FShaderRendertarget_Surface[1], nullptr, nullptr),
            S_OK);
  ASSERT_EQ(R->CreateNewRenderTarget(QStringLiteral("Resolved"), 4, 4, kRGBA8, DXGI_SAMPLE_DESC{1, 0}, resolved,
                                     nullptr, nullptr),
            S_OK);
  TQMT_D3D12_Shader_Technique_Pass_Settings p = Pass(false, {0});
  p.NumUAVs = 1, p.UAV[0] = 3;
  Passes({p, Pass(true, {-1})});
  Image->FPass_CommandManager = R->FD3D12_CommandManager_Copy;
  // The first round offers a resolved surface, the second none. The cast gives both list entries
  // one type, which a range-for over braces needs.
  for (TQMT_Renderer_Surface* plain : {&resolved, static_cast<TQMT_Renderer_Surface*>(nullptr)}) {
    ClearCapturedLines();
    Image->FShaderRendertarget_Surface[1].NoMSAASurfacePtr = plain;
    Begin();
    const HRESULT hr = Image->Check_SetCurrentPass_RTs_UAVs(0, true);
    ASSERT_EQ(End(), S_OK);
    if (plain) {
      EXPECT_EQ(hr, S_OK) << CapturedLines().join(QLatin1Char('\n')).toStdString();
      EXPECT_EQ(Image->FPassSet.UAVSurface[0], &resolved);
      EXPECT_EQ(resolved.Resource()->GPUResource_State, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    } else {
      EXPECT_EQ(hr, int32_t(0x80004004));
      // The first round left the address of resolved here, so null shows that the failing pass
      // cleared the entry.
      EXPECT_EQ(Image->FPassSet.UAVSurface[0], nullptr);
      EXPECT_TRUE(LogHas(QStringLiteral("Obj[5].Draw.Check_SetCurrentPass_RTs_UAVs(P:0, UAV#0) error: UAV must not be "
                                        "multisampled (") +
                         Image->FShaderRendertarget_Surface[1].Resource()->DebugName_GPU + QLatin1Char(')')))
          << CapturedLines().join(QLatin1Char('\n')).toStdString();
    }
  }
  resolved.SetToNil();
}

// The depth buffer a pass drew into reaches the root constant its effect names for the next pass.
TEST_F(ShaderPasses, TheKeptDepthBufferIsNamedToTheNextPass) {
  Image->FShaderRendertarget_Depthbuffer.push_back(std::make_unique<TQMT_Renderer_DepthStencilSurface>());
  Image->FShaderRendertarget_Depthbuffer[0]->SRVData.SRVTexIndexCB = 7;
  TQMT_D3D12_Shader_Technique_Pass_Settings first = Pass(true, {0});
  first.KeepDepthBufferTexAtSlot = 2;
  Passes({first, Pass(true, {-1})});
  Image->FPass_CommandManager = R->FD3D12_CommandManager_Copy;
  // Has to run first: pass 1 reads from FPassSet which buffer pass 0 drew into, here index 0, and
  // passes that buffer's SRV index on to slot 2.
  ASSERT_EQ(Image->Check_SetCurrentPass_RTs_UAVs(0, false), S_OK);
  ASSERT_EQ(Image->FPassSet.DBIndex, 0);
  Begin();
  Image->Check_SetCurrentPass_RTs_UAVs(1, true);
  ASSERT_EQ(End(), S_OK);
  EXPECT_EQ(Image->FD3D12Obj_ConstantBuffer_inRootSig.iTexIndex_RenderTargetDepth_Slot2, 7);
  EXPECT_EQ(Image->FD3D12Obj_ConstantBuffer_inRootSig.iTexIndex_RenderTargetDepth_Slot0, -1);
}

// Before a pass, the multisampled depth buffer the shaders read is resolved; a level's depth
// buffer that is not multisampled has nothing to resolve.
TEST_F(ShaderPasses, MultisampledDepthBuffersThatShadersReadAreResolved) {
  constexpr DXGI_FORMAT kD32 = 40;
  Image->FShaderRendertarget_Depthbuffer.push_back(std::make_unique<TQMT_Renderer_DepthStencilSurface>());
  TQMT_Renderer_DepthStencilSurface& shader = *Image->FShaderRendertarget_Depthbuffer[0];
  TQMT_Renderer_DepthStencilSurface& level = Image->FImageOrMaskTextureRTDepthBuffer[0][0];
  ASSERT_EQ(R->CreateNewDepthStencilSurface(QStringLiteral("SRTDB"), 4, 4, kD32, DXGI_SAMPLE_DESC{4, 0}, shader,
                                            nullptr, nullptr, nullptr, nullptr),
            S_OK);
  ASSERT_EQ(R->CreateNewDepthStencilSurface(QStringLiteral("RTDB"), 4, 4, kD32, DXGI_SAMPLE_DESC{1, 0}, level,
                                            nullptr, nullptr, nullptr, nullptr),
            S_OK);
  // Both flags are up after creation, even for the single-sample buffer, so the flag by itself
  // does not ask for a resolve. The test reads the outcome from it: down for the shader's buffer,
  // still up for the level's.
  ASSERT_TRUE(shader.NeedsMSAAResolve && level.NeedsMSAAResolve);
  Settings.ShaderNeedsDepthTexture_Actual = true;
  Settings.ShaderNeedsDepthTexture_RT[0] = true;
  Passes({Pass(true, {-1})});
  Image->FPass_CommandManager = R->FD3D12_CommandManager_Copy;
  // The renderer collects names here as it goes, so the text is emptied to keep earlier entries
  // from matching.
  R->STR_Rendertargets_Set.clear();
  Begin();
  Image->Check_SetCurrentPass_RTs_UAVs(0, true);
  ASSERT_EQ(End(), S_OK);
  EXPECT_FALSE(shader.NeedsMSAAResolve);
  EXPECT_TRUE(R->STR_Rendertargets_Set.contains(QStringLiteral("SRTDBrslv[") + Image->FBasicObjectAddressStr +
                                                QStringLiteral(".0]")))
      << R->STR_Rendertargets_Set.toStdString();
  EXPECT_TRUE(level.NeedsMSAAResolve);
  EXPECT_FALSE(R->STR_Rendertargets_Set.contains(QStringLiteral("IRTDBrslv")));
  // TearDown releases the shader depth buffers but not a level's, so this one is released here,
  // while the renderer still exists.
  level.SetToNil();
}

}  // namespace
