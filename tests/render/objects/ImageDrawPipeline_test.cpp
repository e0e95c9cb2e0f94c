// An object's blend, depth and winding status reach the pipeline its technique draws with, on
// lavapipe (validation on): blends over a background, nearer objects hiding farther ones, culled
// mirror images, and pipelines made once per description however often objects switch.
#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/objects/QMT_D3D_Image.h"
#include "render/objects/QMT_Object_Drawer.h"
#include "render/shaders/QMT_D3D12_Shader_UserObject.h"

#include "DrawnObjectFixture.h"
#include "ImageObjectFakes.h"
#include "PictureFixtures.h"
#include "RendererFixture.h"
#include "TablePreset.h"
#include "Techniques.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

namespace {

using namespace lvtest;

struct TRGB {
  int r, g, b;
};

class ObjectPipeline : public DrawnObjectFixture {
 protected:
  void SetUp() override {
    StartObjectRenderer(Factory);
    if (HasFatalFailure()) return;
    MakeDrawnObject();
    R->FColorBackground = {0, 0, 1, 1};
  }
  void TearDown() override {
    DrawnSecond() = nullptr;
    UnloadSecond();
    if (Image) {
      for (TQMT_Renderer_Surface& t : Image->FShaderRendertarget_Surface) t.SetToNil();
      Image->FShaderRendertarget_Surface.clear();
    }
    ShaderTarget.reset();
    if (Image) Image->FD3D12Obj_ShaderTechnique_Graphics = Image->FD3D12Obj_ShaderTechnique_Active = nullptr;
    Culled.reset();  // before the shader manager goes
    UnmakeDrawnObject();
    for (std::unique_ptr<TQMT_Bitmap>& b : Bitmaps)
      if (b) QFile::remove(b->TempBufferFileName()), QFile::remove(b->TempBufferFileNameThumbnail());
    Bitmaps.clear();
    IdleRendererFixture::TearDown();
  }
  // A 64 x 64 picture of one colour as the only tile of Into.
  void LoadSolid(TQMT_D3D_Image* Into, TRGB C) {
    QImage im(64, 64, QImage::Format_ARGB32);
    im.fill(qRgba(C.r, C.g, C.b, 255));
    Bitmaps.push_back(CachedPicture(im, Dir.filePath(QStringLiteral("solid%1.png").arg(Bitmaps.size())), R.get()));
    ASSERT_TRUE(Bitmaps.back() && Bitmaps.back()->Ready());
    Into->SetNext_Values(PictureValues(Bitmaps.back().get(), 64));
    // Loaded, and the loader has let go of the object (its closing line is logged).
    auto done = [&] {
      int n = 0;
      for (const QString& l : CapturedLines()) n += l.contains(QStringLiteral("OK (DONE in ")) ? 1 : 0;
      return Into->FObjectLoaded && n >= int(Bitmaps.size());
    };
    ASSERT_TRUE(WaitFor(done)) << CapturedLines().join(QLatin1Char('\n')).toStdString();
  }
  // A second object at address 4 with its own status (a copy of the first's) and picture,
  // drawn after the first.
  void LoadSecond(TRGB C) {
    Second = Object;
    SecondDrawer = std::make_unique<TQMT_Object_Drawer>(R.get(), 4, &Second, &Scene);
    SecondImage = static_cast<TQMT_D3D_Image*>(SecondDrawer->FScreenImage);
    LoadSolid(SecondImage, C);
    DrawnSecond() = SecondDrawer.get();
  }
  void UnloadSecond() {
    if (SecondImage && SecondImage->FObjectLoaded) {
      SecondImage->Assign_Nil();
      WaitFor([&] { return !SecondImage->FObjectLoaded; });
    }
    SecondDrawer.reset();
    SecondImage = nullptr;
  }
  std::vector<uint8_t> BothFrame() {
    if (SecondDrawer) {
      SecondDrawer->PreparePerFrameData();
      SecondDrawer->DrawObject = true;
      EXPECT_TRUE(SecondDrawer->PrepareDrawing());
    }
    return Frame();
  }
  // A frame once every object has the pipeline of its current state.
  std::vector<uint8_t> BothDrawnFrame() {
    auto drawn = [&] { return Image->FDrawCallsLastDraw > 0 && (!SecondImage || SecondImage->FDrawCallsLastDraw > 0); };
    std::vector<uint8_t> px = BothFrame();
    for (int i = 0; i < 500 && !drawn(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      px = BothFrame();
    }
    EXPECT_TRUE(drawn());
    return px;
  }
  TRGB At(const std::vector<uint8_t>& Px, int X, int Y) {
    const size_t i = (size_t(Y) * 64 + size_t(X)) * 4;
    if (i + 3 >= Px.size()) return {-1, -1, -1};
    return {Px[i], Px[i + 1], Px[i + 2]};
  }
  void Expect(const std::vector<uint8_t>& Px, int X, int Y, TRGB C) {
    const TRGB p = At(Px, X, Y);
    EXPECT_NEAR(p.r, C.r, 2) << X << "," << Y;
    EXPECT_NEAR(p.g, C.g, 2) << X << "," << Y;
    EXPECT_NEAR(p.b, C.b, 2) << X << "," << Y;
  }
  TQMT_D3D12_ShaderTechnique_UserObject& DefaultHandle() {
    return *dynamic_cast<TQMT_D3D12_ShaderTechnique_UserObject*>(R->FD3D12_ShaderTechnique_ObjectDraw_Default);
  }
  int32_t PipelinesMade() { return DefaultHandle().ShaderTechnique()->PipelinesCreated(); }
  static void SetBlend(TLumaVISO_CompleteObjectDeviceStatus& S, bool On, int32_t Src, int32_t Dest, int32_t Mask = 0) {
    TQMT_SetParametersStatus& sp = S.S.SetParametersStatus;
    sp.BS_RT_BlendEnable = On;
    sp.BS_RT_BlendSourceFunc_RGB = sp.BS_RT_BlendSourceFunc_Alpha = Src;
    sp.BS_RT_BlendDestFunc_RGB = sp.BS_RT_BlendDestFunc_Alpha = Dest;
    sp.BS_RT_WriteMask = Mask;
  }
  // The object's own technique: the default object shaders with back faces culled.
  void UseCullingTechnique() {
    const QString shaders = QStringLiteral(LV_RESOURCES_DIR "/ORV Shaders/");
    for (const QString& f : QDir(shaders).entryList({QStringLiteral("*.hlsl")}))
      ASSERT_TRUE(QFile::copy(shaders + f, Dir.filePath(f)));
    QFile fx(Dir.filePath(QStringLiteral("culled.orvfx")));
    ASSERT_TRUE(fx.open(QIODevice::WriteOnly));
    fx.write("#include \"lumaVISO__Default.v01.hlsl\"\n\ntechnique Culled\n{\n ORV_ShaderCullMode: Back\n pass P0\n {\n"
             "  ORV_Pass_3D\n  VertexShader = compile vs_6_0 VS_Object();\n  PixelShader = compile ps_6_0 PS_Object();\n"
             " }\n}\n");
    fx.close();
    TQMT_D3D12_ShaderTechnique_UserObject& d = DefaultHandle();
    TQMT_D3D12_Shader_Manager* manager = d.ShaderTechnique()->FAssigned_Shader_File->FAssigned_Shader_Manager;
    Culled = std::make_unique<TQMT_D3D12_ShaderTechnique_UserObject>(manager, QStringLiteral("Culled"));
    Culled->BaseData().StateDesc.Graphics = d.BaseData().StateDesc.Graphics;
    Culled->BaseData().StateDesc.Graphics.pRootSignature = nullptr;
    Culled->SetBaseRootSignature_Graphics(&R->FD3D12_RootSignature_Objects_Graphics);
    ASSERT_TRUE(Culled->Init(fx.fileName(), QStringLiteral("Culled"), nullptr, 0xFFFFFFFF));
    Image->FD3D12Obj_ShaderTechnique_Graphics = Culled.get();
  }

  TManagerFactory Factory;
  TFakeImageEngine Engine;
  QTemporaryDir Dir;
  std::vector<std::unique_ptr<TQMT_Bitmap>> Bitmaps;
  TLumaVISO_CompleteObjectDeviceStatus Second;
  std::unique_ptr<TQMT_Object_Drawer> SecondDrawer;
  TQMT_D3D_Image* SecondImage = nullptr;
  std::unique_ptr<TQMT_D3D12_ShaderTechnique_UserObject> Culled;
  std::unique_ptr<TQMT_Renderer_Texture> ShaderTarget;
};

// Red at half alpha (premultiplied by the object shader) over the blue background.
struct TBlendCase {
  const char* Name;
  bool On;
  int32_t Src, Dest, Mask;
  TRGB Expected;
};
constexpr TBlendCase kBlendCases[] = {
    {"StartBlendMixes", true, 1, 5, 0, {128, 0, 128}},      // ONE, INV_SRC_ALPHA
    {"AdditiveSums", true, 1, 1, 0, {128, 0, 255}},         // ONE, ONE
    {"OffReplaces", false, 1, 5, 0, {128, 0, 0}},           // the shader's output as it is
    {"GreenOnlyMaskKeepsTheRest", false, 1, 5, 12, {0, 0, 255}},  // only green (0) is written
    {"DestColourMultiplies", true, 8, 0, 0, {0, 0, 0}},     // DEST_COLOR, ZERO: red times blue
};

class ObjectBlend : public ObjectPipeline, public testing::WithParamInterface<TBlendCase> {};

TEST_P(ObjectBlend, TheObjectsBlendStatusDecidesTheMix) {
  LoadSolid(Image, {255, 0, 0});
  Object.S.ObjectColor = {1, 1, 1, 0.5f};
  Object.Actual_WorldMatrix = Matrix_Scaling(0.5f, 0.5f, 1);  // pixels 16 to 48
  SetBlend(Object, GetParam().On, GetParam().Src, GetParam().Dest, GetParam().Mask);
  const std::vector<uint8_t> px = BothDrawnFrame();
  Expect(px, 32, 32, GetParam().Expected);
  Expect(px, 4, 4, {0, 0, 255});  // beside the object only the background
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectBlend, testing::ValuesIn(kBlendCases),
                         [](const testing::TestParamInfo<TBlendCase>& I) { return std::string(I.param.Name); });

// A red object nearer the camera drawn first, a green one farther away drawn after it.
struct TDepthCase {
  const char* Name;
  bool DepthTest, ReadOnly;
  TRGB Expected;
};
constexpr TDepthCase kDepthCases[] = {
    {"OnTheNearerHidesTheLater", true, false, {255, 0, 0}},
    {"OffTheLaterCovers", false, false, {0, 255, 0}},
    {"ReadOnlyTheNearerLeavesNoDepth", true, true, {0, 255, 0}},
};

class ObjectDepth : public ObjectPipeline, public testing::WithParamInterface<TDepthCase> {};

TEST_P(ObjectDepth, TheDepthStatusDecidesWhichObjectShows) {
  TQMT_SetParametersStatus& sp = Object.S.SetParametersStatus;
  sp.DepthTestEnabled = GetParam().DepthTest;
  sp.ZBufferReadOnly = GetParam().ReadOnly;
  sp.DepthFunc = 2;  // LESS
  Object.Actual_WorldMatrix = Matrix_Translation(0, 0, -0.5f);
  LoadSolid(Image, {255, 0, 0});
  LoadSecond({0, 255, 0});
  Second.S.SetParametersStatus.ZBufferReadOnly = false;
  Second.Actual_WorldMatrix = Matrix_Translation(0, 0, 0.5f);
  Expect(BothDrawnFrame(), 32, 32, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectDepth, testing::ValuesIn(kDepthCases),
                         [](const testing::TestParamInfo<TDepthCase>& I) { return std::string(I.param.Name); });

// Back faces culled by the technique: the winding status decides which side is the front.
struct TCullCase {
  const char* Name;
  bool Mirrored, FrontCounterClockwise, Shown;
};
constexpr TCullCase kCullCases[] = {
    {"FacingIsShown", false, false, true},
    {"MirroredIsCulled", true, false, false},
    {"CounterClockwiseCullsTheFacing", false, true, false},
    {"CounterClockwiseShowsTheMirrored", true, true, true},
};

class ObjectCulling : public ObjectPipeline, public testing::WithParamInterface<TCullCase> {};

TEST_P(ObjectCulling, TheWindingStatusDecidesWhatACullingTechniqueHides) {
  LoadSolid(Image, {255, 0, 0});
  UseCullingTechnique();
  if (HasFatalFailure()) return;
  Object.S.SetParametersStatus.FrontCounterClockwise = GetParam().FrontCounterClockwise;
  if (GetParam().Mirrored) Object.Actual_WorldMatrix = Matrix_Scaling(-1, 1, 1);
  // A culled object still records its draw call: the pipeline drops its triangles.
  Expect(BothDrawnFrame(), 32, 32, GetParam().Shown ? TRGB{255, 0, 0} : TRGB{0, 0, 255});
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectCulling, testing::ValuesIn(kCullCases),
                         [](const testing::TestParamInfo<TCullCase>& I) { return std::string(I.param.Name); });

// The object's first shader render target gives its own technique the format of intermediate
// 2D passes; the shared default technique keeps its own.
TEST_F(ObjectPipeline, TheFirstShaderTargetSetsTheOwnTechniquesTwoDimensionalPassFormat) {
  LoadSolid(Image, {255, 0, 0});
  UseCullingTechnique();
  if (HasFatalFailure()) return;
  ShaderTarget = std::make_unique<TQMT_Renderer_Texture>();
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  D3D12_RESOURCE_DESC desc = TextureDesc(8, 8, 10, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("SRT"), *ShaderTarget, desc, srv,
                                                    D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
                                                    D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0, 0),
            S_OK);
  Image->FShaderRendertarget_Surface.resize(1);
  ASSERT_EQ(ShaderTarget->GetSurfaceLevel(0, Image->FShaderRendertarget_Surface[0]), S_OK);
  // As made for the current size: a stale size would have the draw ask for a reload instead.
  Image->ShaderRendertarget_CalcSurfaceDesc(&Image->FShaderRendertarget_SurfaceDesc);
  const DXGI_FORMAT before = DefaultHandle().GetQuad2DPass_RTVFormat();
  BothDrawnFrame();
  EXPECT_EQ(Culled->GetQuad2DPass_RTVFormat(), 10u);
  EXPECT_EQ(Culled->Quad2DPass_SampleDesc().Count, 1u);
  Image->FD3D12Obj_ShaderTechnique_Graphics = nullptr;  // the default technique draws it now
  BothDrawnFrame();
  EXPECT_EQ(DefaultHandle().GetQuad2DPass_RTVFormat(), before);
}

TEST_F(ObjectPipeline, AChangedStateShowsInTheNextDrawnFrameAndAStateSeenBeforeAtOnce) {
  LoadSolid(Image, {255, 0, 0});
  Object.S.ObjectColor = {1, 1, 1, 0.5f};
  Expect(BothDrawnFrame(), 32, 32, {128, 0, 128});
  const int32_t made = PipelinesMade();
  SetBlend(Object, true, 1, 1);  // additive: a new description, one new pipeline
  std::vector<uint8_t> px = BothFrame();
  if (Image->FDrawCallsLastDraw == 0) px = BothDrawnFrame();
  Expect(px, 32, 32, {128, 0, 255});
  EXPECT_EQ(PipelinesMade(), made + 1);
  // Back and forth between descriptions already made: each frame shows its own state at once.
  for (int i = 0; i < 4; ++i) {
    const bool additive = i % 2 == 1;
    SetBlend(Object, true, 1, additive ? 1 : 5);
    px = BothFrame();
    EXPECT_EQ(Image->FDrawCallsLastDraw, 1) << i;
    Expect(px, 32, 32, additive ? TRGB{128, 0, 255} : TRGB{128, 0, 128});
  }
  EXPECT_EQ(PipelinesMade(), made + 1);
}

TEST_F(ObjectPipeline, ObjectsOfDifferentStatesSharingTheTechniqueMakeNothingNewPerFrame) {
  LoadSolid(Image, {255, 0, 0});
  Object.S.ObjectColor = {1, 1, 1, 0.5f};
  LoadSecond({255, 0, 0});
  Second.S.ObjectColor = {1, 1, 1, 1};
  SetBlend(Second, true, 1, 1);
  TD3DXMatrix m;
  Matrix_Multiply(m, Matrix_Translation(0.25f, 0, 0), Matrix_Scaling(0.5f, 1, 1));
  Object.Actual_WorldMatrix = m;
  Matrix_Multiply(m, Matrix_Translation(-0.25f, 0, 0), Matrix_Scaling(0.5f, 1, 1));
  Second.Actual_WorldMatrix = m;
  BothDrawnFrame();
  std::vector<uint8_t> px = BothDrawnFrame();  // both descriptions have their copies now
  const int32_t made = PipelinesMade(), copies = DefaultHandle().CopiesTaken();
  for (int i = 0; i < 5; ++i) px = BothFrame();
  Expect(px, 48, 32, {128, 0, 128});  // the first object blends
  Expect(px, 16, 32, {255, 0, 255});  // the second adds (at full alpha)
  EXPECT_EQ(PipelinesMade(), made);
  EXPECT_EQ(DefaultHandle().CopiesTaken(), copies);
  EXPECT_EQ(Image->FDrawCallsLastDraw, 1);
  EXPECT_EQ(SecondImage->FDrawCallsLastDraw, 1);
}

}  // namespace
