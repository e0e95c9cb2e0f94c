// The pass loop of a picture object's draw on lavapipe (validation on): the draws a tiled
// picture gives, a destination object drawn once per frame and eye, and the passes of a small
// effect compiled by the shader tools: a pass with a bad slot left out while the others draw, the
// previous pass's result read through the root constants, each pass in its targets' formats, a
// 2D pass on the picture, compute and shadow-map passes not drawn, and a technique without pass
// settings drawn in one pass.
#include "core/ScopeExit.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Hooks.h"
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

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

using namespace lvtest;

struct TRGBA {
  int r, g, b;
};
// Top left, top right, bottom left, bottom right.
constexpr TRGBA kQuadrant[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
constexpr TRGBA kGreen{0, 255, 0};
constexpr int kCentre[4][2] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};

// The shaders of the test effect besides the base effect's object shaders: a plain green quad,
// and a 3D pass that shows what the pass before left at its pixel, magenta when it left nothing.
constexpr char kEffectCode[] = R"(#include "lumaVISO__Default.v01.hlsl"

float4 PS_PassBefore(TObjectOut I) : SV_Target {
  const int i = OC.iTexIndex_RenderTarget_PassBefore;
  if (i < 0 || i >= 16) return float4(1, 0, 1, 1);
  uint w, h;
  ObjectTextures[i].GetDimensions(w, h);
  return ObjectTextures[i].Load(int3(clamp(int2(I.Pos.xy), int2(0, 0), int2(w, h) - 1), 0));
}

struct TQuadVertex {
  float3 Pos : POSITION;
  float4 Color : COLOR;
  float2 T[3] : TEXCOORD0;
};
float4 VS_Quad(TQuadVertex V) : SV_Position { return float4(V.Pos, 1); }
float4 PS_Green() : SV_Target { return float4(0, 1, 0, 1); }
// The picture laid over the target by a 2D pass.
float4 PS_PictureQuad(float4 Pos : SV_Position) : SV_Target {
  const int i = OC.iTexIndex_Image;
  if (i < 0 || i >= 16) return float4(1, 0, 1, 1);
  uint w, h;
  ObjectTextures[i].GetDimensions(w, h);
  const float2 uv = Pos.xy / float2(OC.sViewport_Width, OC.sViewport_Height);
  return ObjectTextures[i].Load(int3(clamp(int2(uv * float2(w, h)), int2(0, 0), int2(w, h) - 1), 0));
}

[numthreads(1, 1, 1)]
void CS_Nothing() {}
)";

// A pass of the test effect: its annotations and its shaders.
struct TPass {
  const char *Annotations, *Shaders;
};
constexpr char kQuadShaders[] = "VertexShader = compile vs_6_0 VS_Quad();\n  PixelShader = compile ps_6_0 PS_Green();";
constexpr char kObjectShaders[] = "VertexShader = compile vs_6_0 VS_Object();\n  PixelShader = compile ps_6_0 PS_Object();";
constexpr TPass kGreenIntoSlot0{"ORV_Pass_2D\n  ORV_Pass_SetRT: 0", kQuadShaders};
constexpr TPass kPicture{"ORV_Pass_3D", kObjectShaders};
constexpr TPass kShowPassBefore{"ORV_Pass_3D",
                                "VertexShader = compile vs_6_0 VS_Object();\n  PixelShader = compile ps_6_0 PS_PassBefore();"};

QString Technique(const char* Name, std::initializer_list<TPass> Passes,
                  const char* Annotation = "ORV_SRT_Format_Default: R8G8B8A8_UNORM") {
  QString t = QStringLiteral("technique %1\n{\n %2\n").arg(QLatin1String(Name), QLatin1String(Annotation));
  int n = 0;
  for (const TPass& p : Passes)
    t += QStringLiteral(" pass P%1\n {\n  %2\n  %3\n }\n").arg(n++).arg(QLatin1String(p.Annotations), QLatin1String(p.Shaders));
  return t + QStringLiteral("}\n\n");
}

// Plain: one pass. BadSlot: its middle pass draws into mask 1's render target, which the object
// has not. PassBefore: the second pass shows the first one's target; FloatSlot the same with
// slot 0 in a format of its own, unlike the final target's. PictureIn2D: one 2D pass that lays
// the object's picture over the target. Compute: a compute pass between.
// Shadow: a shadow-map pass (without a depth buffer of its own) before the picture.
QString EffectFile() {
  return QStringLiteral("#include \"passes.hlsl\"\n\n") + Technique("Plain", {kPicture}) +
         Technique("BadSlot", {kGreenIntoSlot0, {"ORV_Pass_2D\n  ORV_Pass_SetRT: SRT_SlotIndex_Mask1RT", kQuadShaders},
                               kPicture}) +
         Technique("PassBefore", {kGreenIntoSlot0, kShowPassBefore}) +
         Technique("FloatSlot", {kGreenIntoSlot0, kShowPassBefore}, "ORV_SRT_Format: 0 R16G16B16A16_FLOAT") +
         Technique("PictureIn2D",
                   {{"ORV_Pass_2D", "VertexShader = compile vs_6_0 VS_Quad();\n  PixelShader = compile ps_6_0 PS_PictureQuad();"}}) +
         Technique("Compute", {kGreenIntoSlot0, {"", "ComputeShader = compile cs_6_0 CS_Nothing();"}, kPicture}) +
         Technique("Shadow", {{"ORV_Pass_3D\n  ORV_Pass_Shadowmap\n  ORV_Pass_DepthBuffer_OFF\n  ORV_Pass_SetRT: "
                               "SRT_SlotIndex_FinalRT",
                               "VertexShader = compile vs_6_0 VS_Object();\n  PixelShader = compile ps_6_0 PS_Green();"},
                              kPicture});
}

class PassLoop : public DrawnObjectFixture {
 protected:
  void SetUp() override {
    StartObjectRenderer(Factory);
    if (HasFatalFailure()) return;
    MakeDrawnObject();
  }
  void TearDown() override {
    if (HasFailure())
      for (const QString& l : CapturedLines()) printf("LOG %s\n", qPrintable(l));
    UnmakeDrawnObject();
    Effect.reset();
    Manager.reset();
    if (Bitmap) QFile::remove(Bitmap->TempBufferFileName()), QFile::remove(Bitmap->TempBufferFileNameThumbnail());
    Bitmap.reset();
    IdleRendererFixture::TearDown();
  }
  // A Size x Size picture of the four quadrant colours, loaded in tiles of Square texels, with
  // the effect file and technique the values name.
  void LoadQuadrants(int Size, int32_t Square, const QString& ShaderFile = QString(),
                     const QString& ShaderTechnique = QString()) {
    QImage im(Size, Size, QImage::Format_ARGB32);
    for (int y = 0; y < Size; ++y)
      for (int x = 0; x < Size; ++x) {
        const TRGBA& c = kQuadrant[(2 * y >= Size ? 2 : 0) + (2 * x >= Size ? 1 : 0)];
        im.setPixel(x, y, qRgba(c.r, c.g, c.b, 255));
      }
    Bitmap = CachedPicture(im, Dir.filePath(QStringLiteral("quadrants.png")), R.get());
    ASSERT_TRUE(Bitmap && Bitmap->Ready());
    TQMT_D3D_ImageValues v = PictureValues(Bitmap.get(), Square);
    v.ShaderFile = ShaderFile, v.ShaderTechniqueToUse = ShaderTechnique;
    Image->SetNext_Values(v);
    // These values' own load, not the one before.
    ASSERT_TRUE(WaitFor([&] { return Loaded(Image) && Image->FActualObjectID == Image->FForcedObjectID; }));
  }
  // The test effect's files and a shader manager that compiles them.
  void WriteEffect() {
    QFile code(Dir.filePath(QStringLiteral("passes.hlsl"))), file(EffectFileName());
    ASSERT_TRUE(code.open(QIODevice::WriteOnly) && code.write(kEffectCode) > 0);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(EffectFile().toUtf8()) > 0);
    code.close(), file.close();
    // The base object shaders beside it, for its include.
    ASSERT_TRUE(QFile::copy(QStringLiteral(LV_RESOURCES_DIR "/ORV Shaders/lumaVISO__Default.v01.hlsl"),
                            Dir.filePath(QStringLiteral("lumaVISO__Default.v01.hlsl"))));
    Manager = std::make_unique<TQMT_D3D12_Shader_Manager>(R.get());
    Manager->Shaders_Init(R->FD3D12_Device.get());
  }
  QString EffectFileName() const { return Dir.filePath(QStringLiteral("passes.orvfx")); }
  // The object's own technique from the test effect, bound as the renderer binds its object
  // technique; its pass settings go to the object unless Settings are given.
  void UseEffect(const char* Technique, const TQMT_D3D12_Shader_Technique_Settings* Settings = nullptr) {
    WriteEffect();
    if (HasFatalFailure()) return;
    Effect = std::make_unique<TQMT_D3D12_ShaderTechnique_UserObject>(Manager.get(), QStringLiteral("Obj[3]"));
    TQMT_D3D12_Shader_StateDesc* d = Effect->BaseStateDesc();
    *d = *R->FD3D12_ShaderTechnique_ObjectDraw_Default->BaseStateDesc();
    d->Graphics.pRootSignature = nullptr, d->Compute.pRootSignature = nullptr;
    TQMT_Renderer_D3D12_RootSignature* rs = &R->FD3D12_RootSignature_Objects_Graphics;
    Effect->SetBaseRootSignature_Graphics(rs);
    Effect->SetBaseRootSignature_Compute(&R->FD3D12_RootSignature_Objects_Compute_ModelAnimation);
    ASSERT_TRUE(Effect->Init(EffectFileName(), QLatin1String(Technique), nullptr, 0xFFFFFFFF));
    bool ready = false;
    for (int i = 0; i < 6000 && !ready; ++i) {
      ready = Effect->BeginUsage_IfValid(nullptr, nullptr, rs, 0, true);
      if (ready) Effect->EndUsage();
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(ready) << Technique << " never became valid";
    Image->FD3D12Obj_ShaderTechniqueSettings = Settings ? Settings : &Effect->ShaderTechnique()->FTechnique_Settings;
    Image->FD3D12Obj_ShaderTechnique_Graphics = Effect.get();
  }
  static void Expect(const std::vector<uint8_t>& Px, int X, int Y, TRGBA C) {
    const size_t i = (size_t(Y) * 64 + size_t(X)) * 4;
    ASSERT_LT(i + 3, Px.size());
    EXPECT_NEAR(Px[i], C.r, 2) << X << "," << Y;
    EXPECT_NEAR(Px[i + 1], C.g, 2) << X << "," << Y;
    EXPECT_NEAR(Px[i + 2], C.b, 2) << X << "," << Y;
  }

  TManagerFactory Factory;
  TFakeImageEngine Engine;
  QTemporaryDir Dir;
  std::unique_ptr<TQMT_Bitmap> Bitmap;
  std::unique_ptr<TQMT_D3D12_Shader_Manager> Manager;
  std::unique_ptr<TQMT_D3D12_ShaderTechnique_UserObject> Effect;
  const TQMT_D3D12_Shader_Technique_Settings NoPassSettings;
};

// A 60-pixel picture in tiles of 32 texels (30 used, 2 of overlap) is a grid of 2 x 2 tiles.
TEST_F(PassLoop, FourTileTexturesGiveFourDrawsEachQuadrantFromItsTile) {
  LoadQuadrants(60, 32);
  ASSERT_EQ(Image->FImage_TexturesCount, 4);
  const std::vector<uint8_t> px = DrawnFrame();
  EXPECT_EQ(Image->FDrawCallsLastDraw, 4);
  for (int q = 0; q < 4; ++q) Expect(px, kCentre[q][0], kCentre[q][1], kQuadrant[q]);
}

struct TEffectCase {
  const char* Name;
  const char* Technique;
  bool WithoutPassSettings;
  int32_t Draws;
  bool Green;           // else the picture's quadrants
  const char* Logged[2];  // the pass failure and its reason; none: no pass fails
};

class EffectPasses : public PassLoop, public testing::WithParamInterface<TEffectCase> {};

TEST_P(EffectPasses, DrawTheirPassesAndLeaveOutWhatCannotBeDrawn) {
  const TEffectCase& c = GetParam();
  UseEffect(c.Technique, c.WithoutPassSettings ? &NoPassSettings : nullptr);
  if (HasFatalFailure()) return;
  LoadQuadrants(64, 64);
  const std::vector<uint8_t> px = DrawnFrame();
  EXPECT_EQ(Image->FDrawCallsLastDraw, c.Draws);
  for (int q = 0; q < 4; ++q) Expect(px, kCentre[q][0], kCentre[q][1], c.Green ? kGreen : kQuadrant[q]);
  EXPECT_EQ(LogHas(QStringLiteral(".Draw: Failed to set Rendertarget for Pass[")), c.Logged[0] != nullptr);
  for (const char* text : c.Logged)
    if (text) {
      EXPECT_TRUE(LogHas(QString::fromUtf8(text))) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Effect, EffectPasses,
    testing::Values(
        TEffectCase{"NoPassSettingsIsOnePass", "Plain", true, 1, false, {}},
        TEffectCase{"ABadSlotLeavesOutItsPassOnly",
                    "BadSlot",
                    false,
                    2,
                    false,
                    {"Obj[3].Draw: Failed to set Rendertarget for Pass[1]",
                     "Obj[3].Draw.Check_SetCurrentPass_RTs_UAVs(P:1, RT#0) error: RT-Tex-Index out of range (-4)"}},
        TEffectCase{"TheSecondPassReadsTheFirstPassesResult", "PassBefore", false, 2, true, {}},
        TEffectCase{"EachPassDrawsInTheFormatOfItsTargets", "FloatSlot", false, 2, true, {}},
        TEffectCase{"A2DPassWorksOnThePicture", "PictureIn2D", false, 1, false, {}},
        TEffectCase{"AComputePassDrawsNothing", "Compute", false, 2, false, {}},
        TEffectCase{"ShadowMapPassesAreNotDrawn", "Shadow", false, 1, false, {}}),
    [](const testing::TestParamInfo<TEffectCase>& I) { return std::string(I.param.Name); });

// The program's handles: the real technique handles on the test's shader manager.
struct TOwnTechniqueFactory : TQMT_ChainedRendererSubsystemFactory {
  IQMT_D3D12_ShaderTechnique_UserObject* CreateTechnique(TQMT_D3D_Renderer*, IQMT_D3D12_Shader_Manager* Manager,
                                                         const QString& Name) override {
    return new TQMT_D3D12_ShaderTechnique_UserObject(dynamic_cast<TQMT_D3D12_Shader_Manager*>(Manager), Name);
  }
};

// An effect file named by the object's values is bound by the load to the object's own handle
// and drawn with its passes; loaded again without one, the object draws with the shared handle.
TEST_F(PassLoop, TheEffectFileOfTheValuesIsBoundByTheLoadAndDrawn) {
  WriteEffect();
  if (HasFatalFailure()) return;
  TOwnTechniqueFactory factory;
  factory.Install();
  IQMT_D3D12_Shader_Manager* const shared = R->FD3D12_Shader_Manager;
  R->FD3D12_Shader_Manager = Manager.get();
  TScopeExit restore([&] {
    R->FD3D12_Shader_Manager = shared;
    factory.Remove();
  });
  LoadQuadrants(64, 64, EffectFileName(), QStringLiteral("PassBefore"));
  if (HasFatalFailure()) return;
  auto* own = dynamic_cast<TQMT_D3D12_ShaderTechnique_UserObject*>(Image->FD3D12Obj_ShaderTechnique_Graphics);
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->Description().contains(QStringLiteral("[ST_Obj_Graphics_3, PassBefore, "))) << qPrintable(own->Description());
  ASSERT_NE(Image->FD3D12Obj_ShaderTechniqueSettings, nullptr);
  EXPECT_EQ(Image->FD3D12Obj_ShaderTechniqueSettings->NumPasses, 2);
  std::vector<uint8_t> px = DrawnFrame();
  EXPECT_EQ(Image->FDrawCallsLastDraw, 2);
  for (int q = 0; q < 4; ++q) Expect(px, kCentre[q][0], kCentre[q][1], kGreen);

  LoadQuadrants(64, 64);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Image->FD3D12Obj_ShaderTechnique_Graphics, nullptr);
  EXPECT_EQ(Image->FD3D12Obj_ShaderTechniqueSettings, nullptr);
  px = DrawnFrame();
  EXPECT_EQ(Image->FDrawCallsLastDraw, 1);
  for (int q = 0; q < 4; ++q) Expect(px, kCentre[q][0], kCentre[q][1], kQuadrant[q]);
}

// B has a 64 x 64 render target on level 0, into which the picture object A draws. The scene
// draws A twice for the left eye, then once for the right one, then B.
class DestinationDraws : public PassLoop {
 protected:
  void SetUp() override {
    PassLoop::SetUp();
    if (HasFatalFailure()) return;
    Dest = Object;
    MakeDestination();
    DestImage->SetNext_Values(TargetValues());
    ASSERT_TRUE(WaitFor([&] { return Loaded(DestImage); }));
    // Without a stereo preset the right eye has no target of its own: it shares the left one's.
    DestImage->FImage_Textures[0][0].AssignTo(DestImage->FImageOrMaskTextureRTSurface[1][0]);
    TQMT_SetParametersStatus& sp = Object.S.SetParametersStatus;
    sp.Rendertarget_RelativeDevice = 1, sp.Rendertarget_RelativeDevice_Nr = 4, sp.Rendertarget_TextureLevel = 0;
    Current() = this;
    R->EvRenderScene = &DrawBothEyes;
  }
  void TearDown() override {
    if (R) R->EvRenderScene = nullptr;
    Current() = nullptr;
    if (DestImage) DestImage->FImageOrMaskTextureRTSurface[1][0].SetToNil();
    UnmakeDestination();
    PassLoop::TearDown();
  }
  void BothFrame() {
    Drawn.clear();
    DrawnObjectFixture::BothFrame();
  }
  static DestinationDraws*& Current() {
    static DestinationDraws* f = nullptr;
    return f;
  }
  static void DrawBothEyes(void*) {
    DestinationDraws* f = Current();
    for (bool right : {false, false, true}) {
      f->R->FStereo3D_EyeBoolIndex = right;
      f->Drawer->Draw();
      f->Drawn.push_back(f->Drawer->FDrawnSomethingThisCall);
    }
    f->R->FStereo3D_EyeBoolIndex = false;
    f->DestDrawer->Draw();
  }

  std::vector<bool> Drawn;
};

TEST_F(DestinationDraws, OnlyTheFirstDrawOfAFramePerEyeDraws) {
  LoadQuadrants(64, 64);
  for (int frame = 0; frame < 2; ++frame) {
    BothFrame();
    EXPECT_EQ(Drawn, (std::vector<bool>{true, false, true})) << frame;
  }
}

}  // namespace
