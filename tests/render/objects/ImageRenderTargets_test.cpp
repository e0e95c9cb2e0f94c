// Render targets with their companions, render-target masks, shader masks, shader render targets
// and the tiles' pixels of a loaded image object.

#include "render/shaders/QMT_D3D12_Shader_Parser.h"

#include "ImageLoadFixture.h"

#include <cstring>

namespace {

using lvtest::ImageLoad;
using lvtest::Reserved;

constexpr DXGI_FORMAT kRGBA8 = 28, kRGBA16F = 10, kD32 = 40, kBGRA8 = 87;

// Null stands for a missing wrapper as well as a wrapper without a GPU resource, so one comparison
// shows that something was not made. Read the result before the object unloads.
const D3D12_RESOURCE_DESC* GPUDesc(const TQMT_Renderer_D3D12_Resource* R) {
  return R && R->GPUResource ? &R->GPUResource->Desc : nullptr;
}

// The tests with this fixture share one course: note Reserved, Load, check the companions, then
// hand the noted values to UnloadAndCompare. Noted after Load, they would count the object's own
// resources as the starting state.
class RenderTargets : public ImageLoad {
 protected:
  // A 640 x 360 render target on level 0 with motion blur and depth; level 1 a render target of
  // level 0's size.
  TQMT_D3D_ImageValues Values(int32_t AntiAliasing) {
    TQMT_D3D_ImageValues v;
    v.RenderTarget[0] = v.RenderTarget[1] = true;
    v.ImageRendertargetNonSquare_Width = 640;
    v.ImageRendertargetNonSquare_Height = 360;
    v.TextureFormat[0] = v.TextureFormat[1] = kRGBA8;
    v.ImageWorldAspectRatio = 16.0f / 9;
    v.MaskRenderTargetHasImageTexSize[0] = true;
    // Level 0 alone gets a motion-blur format, which is why level 1 is expected to have no such
    // texture.
    v.RenderTarget_MotionBlurTextureFormat[0] = kRGBA16F;
    v.RenderTarget_DepthBufferFormat[0] = v.RenderTarget_DepthBufferFormat[1] = kD32;
    v.RenderTarget_AntiAliasingType[0] = v.RenderTarget_AntiAliasingType[1] = AntiAliasing;
    return v;
  }
  void Load(const TQMT_D3D_ImageValues& v) {
    Image->SetNext_Values(v);
    ASSERT_TRUE(WaitFor([&] { return Image->FObjectLoaded && Logged(QStringLiteral("OK (DONE in ")); }))
        << lvtest::CapturedLines().join(QLatin1Char('\n')).toStdString();
  }
  void UnloadAndCompare(const std::vector<uint32_t>& Before) {
    lvtest::ClearCapturedLines();  // a reload's own unloading line must not end the wait
    Image->Assign_Nil();
    // The flag alone is not enough: the reservations are compared right after, so the log line
    // that ends the unloading is awaited as well.
    ASSERT_TRUE(WaitFor(
        [&] { return !Image->FObjectLoaded && Logged(QStringLiteral("Unloading Dev[3] DONE in ")); }));
    EXPECT_EQ(Reserved(*R), Before);
    for (int32_t e = 0; e < 2; ++e)
      for (int32_t l = 0; l < 3; ++l) {
        EXPECT_EQ(GPUDesc(Image->FImageOrMaskTextureRTSurfaceMultiSampled[e][l].Resource()), nullptr);
        EXPECT_TRUE(Image->FImageOrMaskTextureRTMotionBlurTexture[e][l].IsNil());
        EXPECT_TRUE(Image->FImageOrMaskTextureRTDepthBuffer[e][l].IsNil());
      }
    EXPECT_TRUE(Image->FShaderMask_Texture.empty());
    EXPECT_TRUE(Image->FShaderRendertarget_Texture.empty());
    EXPECT_TRUE(Image->FShaderRendertarget_Depthbuffer.empty());
  }
  // Call it before Load, as the targets take their sample count when they are made. The count of 4
  // is set twice, as the used count and in the sample description, and the two are kept equal.
  void UseMSAA() {
    R->FAntialiasingProjectControlled = true;
    R->FD3D12_MSAA_SampleCount_Used = 4;
    R->FDXGI_SampleDesc_MSAA = {4, 0};
  }
};

// Multisampling is on in the renderer and asked for by both levels, so each gets a 4x twin. Motion
// blur is set for level 0 only, which shows that companions are decided level by level.
TEST_F(RenderTargets, MultisampledTwinsMotionBlurAndDepthCompanions) {
  UseMSAA();
  const std::vector<uint32_t> before = Reserved(*R);
  Load(Values(1));
  const QString obj = Image->FBasicObjectName;
  // Level 0: the first tile is the target; its 4x twin, motion-blur texture and depth buffer.
  TQMT_Renderer_Surface& s0 = Image->FImageOrMaskTextureRTSurface[0][0];
  TQMT_Renderer_Surface& twin0 = Image->FImageOrMaskTextureRTSurfaceMultiSampled[0][0];
  ASSERT_NE(GPUDesc(twin0.Resource()), nullptr);
  EXPECT_EQ(GPUDesc(twin0.Resource())->SampleDesc.Count, 4u);
  EXPECT_EQ(GPUDesc(twin0.Resource())->Width, 640u);
  // The link runs both ways: the plain surface leads to its multisampled twin, and the twin leads
  // back to the plain surface that is its resolved form.
  EXPECT_EQ(s0.MSAASurfacePtr, &twin0);
  EXPECT_EQ(twin0.NoMSAASurfacePtr, &s0);
  EXPECT_EQ(Image->FImageOrMaskTextureRTSurfaceDesc[0].GetWidth(), 640u);
  const D3D12_RESOURCE_DESC* blur = GPUDesc(Image->FImageOrMaskTextureRTMotionBlurTexture[0][0].Resource());
  ASSERT_NE(blur, nullptr);
  EXPECT_EQ(blur->Format, kRGBA16F);
  EXPECT_EQ(blur->Height, 360u);
  EXPECT_TRUE(Image->FImageOrMaskTextureRTMotionBlurTexture[0][0].DebugName.endsWith(
      obj + QStringLiteral(".MBT[0:0]") + QLatin1Char(']')))
      << Image->FImageOrMaskTextureRTMotionBlurTexture[0][0].DebugName.toStdString();
  EXPECT_NE(GPUDesc(Image->FImageOrMaskTextureRTMotionBlurSurface[0][0].Resource()), nullptr);
  // The depth buffer samples like the twin it serves.
  const D3D12_RESOURCE_DESC* depth0 =
      GPUDesc(Image->FImageOrMaskTextureRTDepthBuffer[0][0].DepthSurface.Resource());
  // Direct3D 12 wants colour and depth targets that are bound together to have the same sample
  // count, so the depth buffer needs 4 samples here and 1 in the test without multisampling.
  ASSERT_NE(depth0, nullptr);
  EXPECT_EQ(depth0->SampleDesc.Count, 4u);
  EXPECT_EQ(depth0->Width, 640u);
  // Level 1 takes level 0's render-target size and gets companions of its own.
  EXPECT_EQ(Image->FMaskTextureDesc[1].Width, 640u);
  EXPECT_EQ(Image->FMaskTextureDesc[1].Height, 360u);
  EXPECT_TRUE(
      Image->FMaskTexture[0][1].DebugName.endsWith(obj + QStringLiteral(".MT[0:1]") + QLatin1Char(']')))
      << Image->FMaskTexture[0][1].DebugName.toStdString();
  EXPECT_TRUE(Image->FMaskTexture[1][1].IsNil());  // no stereo: one eye
  EXPECT_NE(GPUDesc(Image->FImageOrMaskTextureRTSurfaceMultiSampled[0][1].Resource()), nullptr);
  EXPECT_NE(GPUDesc(Image->FImageOrMaskTextureRTDepthBuffer[0][1].DepthSurface.Resource()), nullptr);
  EXPECT_TRUE(Image->FImageOrMaskTextureRTMotionBlurTexture[0][1].IsNil());
  EXPECT_TRUE(
      Logged(QStringLiteral("  Stage[0]:  Rendertarget[640x360]\n  Stage[1]:  Rendertarget[640x360]")));
  EXPECT_TRUE(Image->IsTextureThereForTexLevel(1));
  UnloadAndCompare(before);
}

// The values are those of the test before, but UseMSAA is not called. The level's wish alone makes
// no twin: the twin pointer stays null and the depth buffer has a single sample.
TEST_F(RenderTargets, WithoutMultisamplingTheTargetsAreClearedThemselves) {
  const std::vector<uint32_t> before = Reserved(*R);
  Load(Values(1));  // the level asks for MSAA, the renderer has none
  for (int32_t l : {0, 1}) {
    EXPECT_EQ(GPUDesc(Image->FImageOrMaskTextureRTSurfaceMultiSampled[0][l].Resource()), nullptr);
    EXPECT_EQ(Image->FImageOrMaskTextureRTSurface[0][l].MSAASurfacePtr, nullptr);
    const D3D12_RESOURCE_DESC* depth =
        GPUDesc(Image->FImageOrMaskTextureRTDepthBuffer[0][l].DepthSurface.Resource());
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->SampleDesc.Count, 1u);
  }
  UnloadAndCompare(before);
}

// DLSS asked for while its runtime is missing: the levels keep ordinary depth buffers at their
// own size and no upscaling data is made.
TEST_F(RenderTargets, UnavailableUpscalingLeavesOrdinaryDepthBuffers) {
  R->FAntialiasingProjectControlled = true;
  TQMT_Renderer_AntialiasingMode dlss;
  dlss._Type = ast_DLSS;
  R->FAntialiasingModes = {dlss};
  R->FAntialiasingMode_Wanted = 0;
  // The test depends on DLSS being unavailable. Having no manager counts as that too, and the
  // short circuit keeps a null manager from being asked.
  ASSERT_TRUE(R->FDLSS_Manager == nullptr || !R->FDLSS_Manager->Nv_DLSS_Available());
  const std::vector<uint32_t> before = Reserved(*R);
  Load(Values(2));
  for (int32_t l : {0, 1}) {
    const D3D12_RESOURCE_DESC* depth =
        GPUDesc(Image->FImageOrMaskTextureRTDepthBuffer[0][l].DepthSurface.Resource());
    ASSERT_NE(depth, nullptr) << l;
    EXPECT_EQ(depth->Width, 640u);
  }
  for (auto& eye : Image->FDLSS_Instance_TexLevel)
    for (auto& level : eye) EXPECT_EQ(level, nullptr);
  UnloadAndCompare(before);
}

// Three masks of three kinds: one from a picture, one a render target, one with neither. The last
// makes no texture but still takes its place in the list, so the sizes stay 3 and index 2 is nil.
TEST_F(RenderTargets, ShaderMasksGetTexturesByTheirKind) {
  QImage maskPicture(66, 66, QImage::Format_ARGB32);
  maskPicture.fill(0xFF406080);
  std::unique_ptr<TQMT_Bitmap> mask =
      lvtest::CachedPicture(maskPicture, Dir.filePath(QStringLiteral("sm.png")), R.get());
  ASSERT_TRUE(mask && mask->Ready());
  // Read once the bitmap exists: it was made with the same renderer, and whatever it holds there
  // must not count as the object's.
  const std::vector<uint32_t> before = Reserved(*R);
  TQMT_D3D_ImageValues v = Values(0);
  TQMT_ShaderMaskData picture, target, empty;
  picture.Image = mask.get();
  picture.ImageTextureSize_Square = 64;
  picture.Format = kBGRA8;
  target.RenderTarget = true;
  target.ImageTextureSizeX = 300;
  target.ImageTextureSizeY = 200;
  target.Format = kRGBA8;
  v.ShaderMasks = {picture, target, empty};
  Load(v);
  EXPECT_EQ(Image->FiNumShaderMasks, 3);
  ASSERT_EQ(Image->FShaderMask_Texture.size(), 3u);
  ASSERT_EQ(Image->FShaderMask_Surface_Cleared.size(), 3u);
  const D3D12_RESOURCE_DESC* p = GPUDesc(Image->FShaderMask_Texture[0].Resource());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Width, 64u);
  EXPECT_TRUE(Image->FShaderMask_Texture[0].DebugName.endsWith(
      Image->FBasicObjectName + QStringLiteral(".SMT[0:0]") + QLatin1Char(']')))
      << Image->FShaderMask_Texture[0].DebugName.toStdString();
  EXPECT_TRUE(Image->FShaderMask_Surface_Cleared[0]);
  const D3D12_RESOURCE_DESC* t = GPUDesc(Image->FShaderMask_Texture[1].Resource());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Width, 300u);
  EXPECT_EQ(t->Height, 200u);
  EXPECT_FALSE(Image->FShaderMask_Surface_Cleared[1]);
  EXPECT_TRUE(Image->FShaderMask_Texture[2].IsNil());
  // Other masks next time: the former textures go.
  v.ShaderMasks.clear();
  Image->SetNext_Values(v);
  // FObjectLoaded can still be true from the first load, so it cannot end the wait by itself; the
  // mask count falling from 3 to 0 shows that the new values are in use.
  ASSERT_TRUE(WaitFor([&] { return Image->FObjectLoaded && Image->FiNumShaderMasks == 0; }));
  EXPECT_TRUE(Image->FShaderMask_Texture.empty());
  UnloadAndCompare(before);
  QFile::remove(mask->TempBufferFileName());
  QFile::remove(mask->TempBufferFileNameThumbnail());
}

// A stereo preset: render targets get an eye-1 twin of each texture, named with -1.
TEST_F(RenderTargets, StereoTargetsHaveASecondEye) {
  // The fake lives on this test's stack while the renderer belongs to the fixture, so the former
  // configurator is kept here and put back before the function ends; otherwise the renderer would
  // be left with a pointer to a dead object.
  lvtest::TFakeStereoManager manager;
  TQMT_Renderer_OwnedObject* configurator = R->FAdapterConfigurator;
  R->FAdapterConfigurator = &manager;
  R->FUseMultiheadMode = R->FWindowedMultihead = true;
  manager.Preset.FStereo3D_Enable = true;
  ASSERT_TRUE(R->GetStereo3D_Active());
  const std::vector<uint32_t> before = Reserved(*R);
  Load(Values(0));
  const QString obj = Image->FBasicObjectName;
  ASSERT_EQ(Image->FImage_Textures[1].size(), 1u);
  EXPECT_TRUE(Image->FImage_Textures[0][0].DebugName.endsWith(obj + QStringLiteral(".T[0:0]]")));
  EXPECT_TRUE(Image->FImage_Textures[1][0].DebugName.endsWith(obj + QStringLiteral(".T[-1:0]]")))
      << Image->FImage_Textures[1][0].DebugName.toStdString();
  // Eye 1 is written as -1 and the level follows: [-1:1] is eye 1, level 1.
  EXPECT_TRUE(Image->FMaskTexture[1][1].DebugName.endsWith(obj + QStringLiteral(".MT[-1:1]]")));
  for (int32_t e : {0, 1})
    for (int32_t l : {0, 1})
      EXPECT_NE(GPUDesc(Image->FImageOrMaskTextureRTDepthBuffer[e][l].DepthSurface.Resource()), nullptr)
          << e << l;
  UnloadAndCompare(before);
  EXPECT_TRUE(Image->FImage_Textures[1].empty());
  EXPECT_TRUE(Image->FMaskTexture[1][1].IsNil());
  R->FUseMultiheadMode = R->FWindowedMultihead = false;
  R->FAdapterConfigurator = configurator;
}

// ---- shader render targets

struct TPass {
  bool Render3D;
  bool DepthOff;
  int32_t KeepSlot;
};
struct TDepthCase {
  const char* Name;
  std::vector<TPass> Passes;
  // Count is the total, Basic the part made for 3D passes as such. Slot0 and Slot1 are indexes
  // into the buffers, or -1 when no counted pass keeps that slot.
  int32_t Count, Basic, Slot0, Slot1;
};

TQMT_D3D12_Shader_Technique_Settings Technique(const std::vector<TPass>& Passes) {
  TQMT_D3D12_Shader_Technique_Settings s;
  s.NumPasses = int32_t(Passes.size());
  for (const TPass& p : Passes) {
    TQMT_D3D12_Shader_Technique_Pass_Settings ps;
    ps.Render3D = p.Render3D;
    ps.DepthBufferOFF = p.DepthOff;
    ps.KeepDepthBufferTexAtSlot = p.KeepSlot;
    s.ShaderPassSettings.push_back(ps);
  }
  return s;
}

class ShaderDepthBuffers : public ImageLoad, public testing::WithParamInterface<TDepthCase> {};

// The call returns the count but also fills the number of basic buffers and the slot table, so
// those are read after it.
TEST_P(ShaderDepthBuffers, AreCountedPerPassAndKeptSlot) {
  const TQMT_D3D12_Shader_Technique_Settings s = Technique(GetParam().Passes);
  Image->FD3D12Obj_ShaderTechniqueSettings = &s;
  const int32_t n = Image->ShaderRendertarget_DepthBufferCount();
  EXPECT_EQ(n, GetParam().Count);
  EXPECT_EQ(Image->FShaderRendertarget_NumBasicDBs, GetParam().Basic);
  EXPECT_EQ(Image->FShaderRendertarget_SourceIndexSlot_DB[0], GetParam().Slot0);
  EXPECT_EQ(Image->FShaderRendertarget_SourceIndexSlot_DB[1], GetParam().Slot1);
  for (int32_t i : Image->FShaderRendertarget_SourceIndexSlot_DB) EXPECT_LT(i, n);
  Image->FD3D12Obj_ShaderTechniqueSettings = nullptr;
}

// The last pass adds no buffer. In BothSlots, pass 0 is 3D and makes basic buffer 0, and its kept
// slot 1 becomes buffer 1; pass 1 is 2D but its kept slot 0 still becomes buffer 2; pass 2 is the
// last. That gives 3 buffers, 1 of them basic, with Slot0 = 2 and Slot1 = 1. Basic buffers come
// first, then kept slots in the order in which the passes name them.
INSTANTIATE_TEST_SUITE_P(
    Passes, ShaderDepthBuffers,
    testing::Values(
        TDepthCase{"LastPassOnly3D", {{false, false, -1}, {true, false, -1}}, 0, 0, -1, -1},
        TDepthCase{"Two3DPasses", {{true, false, -1}, {true, false, -1}, {false, false, -1}}, 2, 2, -1, -1},
        TDepthCase{"DepthSwitchedOff", {{true, true, -1}, {false, false, -1}}, 0, 0, -1, -1},
        // Two passes keep slot 0: one buffer, the later pass shares it.
        TDepthCase{"SlotKeptTwice", {{true, false, 0}, {true, false, 0}, {false, false, -1}}, 3, 2, 2, -1},
        TDepthCase{"BothSlots", {{true, false, 1}, {false, false, 0}, {true, false, 1}}, 3, 1, 2, 1},
        TDepthCase{"LastPassKeepsNothing", {{false, false, -1}, {true, false, 0}}, 0, 0, -1, -1}),
    [](const testing::TestParamInfo<TDepthCase>& i) { return std::string(i.param.Name); });

struct TSizeCase {
  const char* Name;
  TQMT_RendertargettextureSizeType Type;
  int32_t SizeX, SizeY;
  // Scale comes with the image's values, TechniqueScale from the effect; 0 there means that the
  // effect sets none.
  float Scale, TechniqueScale;
  int32_t TechniqueW, TechniqueH;
  uint32_t W, H;
};

class ShaderTargetSize : public ImageLoad, public testing::WithParamInterface<TSizeCase> {};

TEST_P(ShaderTargetSize, FollowsTheSizeRuleScalesAndFallsBackToTheBackBuffer) {
  const TSizeCase& c = GetParam();
  R->FBackbuffer_RenderTargetTexture_Desc.Desc12.Width = 1920;
  R->FBackbuffer_RenderTargetTexture_Desc.Desc12.Height = 1080;
  TQMT_D3D12_Shader_Technique_Settings s = Technique({});
  s.SRTs_Scale = c.TechniqueScale;
  s.SRTs_Size[0] = c.TechniqueW;
  s.SRTs_Size[1] = c.TechniqueH;
  Image->FD3D12Obj_ShaderTechniqueSettings = &s;
  TQMT_D3D_ImageValues v;
  v.ShaderRendertargetData = {c.Type, c.SizeX, c.SizeY, c.Scale, 0};
  Image->SetAssigned_Values(v);
  D3D12_RESOURCE_DESC d{};
  // The return value tells whether the size differs from the stored description: true at first,
  // false once d has been stored. The second call also shows that a null output is accepted.
  EXPECT_TRUE(Image->ShaderRendertarget_CalcSurfaceDesc(&d));
  EXPECT_EQ(d.Width, c.W);
  EXPECT_EQ(d.Height, c.H);
  Image->FShaderRendertarget_SurfaceDesc = d;
  EXPECT_FALSE(Image->ShaderRendertarget_CalcSurfaceDesc(nullptr));
  // The object holds the address of the local s, so the pointer is cleared before s goes out of
  // scope.
  Image->FD3D12Obj_ShaderTechniqueSettings = nullptr;
  Image->SetAssigned_Values(Image_Nil_Values());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ShaderTargetSize,
    testing::Values(
        TSizeCase{"ManualIgnoresItsScale", rttstManual, 800, 600, 0.5f, 0, 0, 0, 800, 600},
        TSizeCase{"ManualTakesTheTechniquesScale", rttstManual, 800, 600, 1, 0.5f, 0, 0, 400, 300},
        TSizeCase{"TechniqueSizeReplacesOneSide", rttstManual, 800, 600, 1, 0, 1024, 0, 1024, 600},
        TSizeCase{"ZeroFallsBackToTheBackBuffer", rttstManual, 0, 1, 1, 0, 0, 0, 1920, 1080},
        TSizeCase{"BackBufferScaled", rttstOfBackBuffer, 0, 0, 0.25f, 0, 0, 0, 480, 270},
        TSizeCase{"ImageWithoutPictureIsTheBackBuffer", rttstOfImage, 0, 0, 1, 0, 0, 0, 1920, 1080}),
    [](const testing::TestParamInfo<TSizeCase>& i) { return std::string(i.param.Name); });

TEST_F(RenderTargets, ShaderRenderTargetsFollowTheTechniquesSlots) {
  TQMT_D3D12_Shader_Technique_Settings s =
      Technique({{true, false, 0}, {true, false, 0}, {false, false, -1}});
  s.NumRTsUAVs = 3;
  // Three slots with gaps between them become three textures without gaps: slots 0, 2 and 35 map
  // to textures 0, 1 and 2.
  s.SRT_SlotsUsed[0] = s.SRT_SlotsUsed[2] = s.SRT_SlotsUsed[35] = 1;
  // Slot 2 has its own format and halves the size, 800 x 600 to 400 x 300; the others stay 800 x
  // 600.
  s.SRT_SlotsConfig[2] = {true, kRGBA16F, 0.5f, 0, 0};
  Image->FD3D12Obj_ShaderTechniqueSettings = &s;
  const std::vector<uint32_t> before = Reserved(*R);
  TQMT_D3D_ImageValues v = Values(0);
  v.ShaderRendertargetData = {rttstManual, 800, 600, 1, 0};
  Load(v);
  EXPECT_EQ(Image->FD3D12Obj_NumRTsUAVs, 3);  // counted into the object's descriptor range
  ASSERT_EQ(Image->FShaderRendertarget_Texture.size(), 3u);
  const uint32_t want[3][3] = {{800, 600, kRGBA8}, {400, 300, kRGBA16F}, {800, 600, kRGBA8}};
  for (size_t k = 0; k < 3; ++k) {
    const D3D12_RESOURCE_DESC* d = GPUDesc(Image->FShaderRendertarget_Texture[k].Resource());
    ASSERT_NE(d, nullptr) << k;
    EXPECT_EQ(d->Width, want[k][0]);
    EXPECT_EQ(d->Height, want[k][1]);
    EXPECT_EQ(d->Format, want[k][2]);
    EXPECT_TRUE(Image->FShaderRendertarget_Texture[k].DebugName.endsWith(
        Image->FBasicObjectName + QStringLiteral(".SRT[") + QString::number(k) + QStringLiteral("]]")));
    EXPECT_NE(GPUDesc(Image->FShaderRendertarget_Surface[k].Resource()), nullptr);
  }
  // The slot past the configured ones has no settings of its own but still maps.
  EXPECT_EQ(Image->FShaderRendertarget_Index[0], 0);
  EXPECT_EQ(Image->FShaderRendertarget_Index[1], -1);
  EXPECT_EQ(Image->FShaderRendertarget_Index[2], 1);
  EXPECT_EQ(Image->FShaderRendertarget_Index[35], 2);
  // Two basic buffers for the two 3D passes and one for slot 0, which both passes keep.
  ASSERT_EQ(Image->FShaderRendertarget_Depthbuffer.size(), 3u);
  for (const auto& db : Image->FShaderRendertarget_Depthbuffer) {
    const D3D12_RESOURCE_DESC* d = GPUDesc(db->DepthSurface.Resource());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Width, 800u);
  }
  // The technique's settings stay in place until the object is unloaded; the pointer to them is
  // cleared afterwards.
  UnloadAndCompare(before);
  Image->FD3D12Obj_ShaderTechniqueSettings = nullptr;
}

// ---- the tiles' pixels

TEST_F(ImageLoad, EachTileHoldsItsPictureRegionByteForByte) {
  // With 1024-pixel tiles, 2002 columns need two tiles side by side and 1002 rows fit in one,
  // hence the two textures asserted below.
  Picture(2002, 1002);
  TQMT_D3D_ImageValues v;
  v.Image[0] = Bitmap.get();
  v.ImageTextureSize_Square[0] = 1024;
  v.TextureFormat[0] = kBGRA8;
  v.ImageMipmapCount[0] = 1;
  v.ImageWorldAspectRatio = 2;
  Image->SetNext_Values(v);
  ASSERT_TRUE(WaitFor([&] { return Image->FObjectLoaded && Logged(QStringLiteral("OK (DONE in ")); }));
  ASSERT_EQ(Image->FImage_Textures[0].size(), 2u);
  // The wanted pixels come from the bitmap's own RGB file, not from the source picture. As 32-bit
  // ARGB they lie in memory as B, G, R, A on a little-endian machine, which matches kBGRA8 byte
  // for byte.
  QImage picture(QFileInfo(Bitmap->Properties().RGBFileName).filePath());
  picture = picture.convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(picture.width(), 2002);
  // The tiles are read while the object is held exclusively; the area is left again before
  // Assign_Nil, whose unloading is then awaited.
  ASSERT_TRUE(Image->Enter_ObjectAccessAreaExclusive(5000));
  for (int32_t t = 0; t < 2; ++t) {
    TQMT_Renderer_Surface view;
    view.Surface12 = Image->FImage_Textures[0][size_t(t)].Texture12;
    const std::vector<uint8_t> back = lvtest::ReadSurface(*R, view);
    ASSERT_EQ(back.size(), 1024u * 1024u * 4u);
    // A tile advances by the used size; the cache's one-pixel frame is skipped, so tile 0 starts
    // at the file's first pixel.
    const int32_t x0 = t * Image->FImage_TextureUsedSizeX, y0 = 0;
    // What lies past the picture is not compared: with 1002 rows, rows 1002 to 1023 of a tile are
    // left out, and so are tile 1's columns beyond the picture's last one.
    const int32_t w = std::min(1024, picture.width() - x0), h = std::min(1024, picture.height() - y0);
    for (int32_t y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(picture.constScanLine(y0 + y)) + x0;
      const uint8_t* got = back.data() + size_t(y) * 1024 * 4;
      if (std::memcmp(got, row, size_t(w) * 4) != 0) {
        // The search needs no bound, as the row comparison has already found a difference within
        // these w pixels.
        int32_t x = 0;
        while (std::memcmp(got + x * 4, row + x, 4) == 0) ++x;
        uint32_t g;
        std::memcpy(&g, got + x * 4, 4);
        FAIL() << "tile " << t << " row " << y << " column " << x << ": " << std::hex << g << " wanted "
               << row[x];
      }
    }
  }
  Image->Leave_ObjectAccessAreaExclusive();
  Image->Assign_Nil();
  ASSERT_TRUE(WaitFor([&] { return !Image->FObjectLoaded; }));
}

}  // namespace
