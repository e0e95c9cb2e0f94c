// Effects compiled on the manager thread for a device on the CPU driver: profile refusals, shared
// functions, missing HLSL files, register mapping, and a handle that draws a quad with a
// technique, follows its target's format, and picks up an edited HLSL file.

#include "RendererFixture.h"

#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/shaders/QMT_D3D12_Shader_UserObject.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <thread>

using namespace lvtest;

namespace {

const char* const kQuadHLSL = R"(
struct TBasics { int iTexIndex; int bFlipImage; int iMode; int iMipLevel; float4 cColor; };
[[vk::push_constant]] ConstantBuffer<TBasics> CB;
float4 VSMain(float3 Pos : POSITION, float4 C : COLOR, float2 T0 : TEXCOORD0, float2 T1 : TEXCOORD1,
             float2 T2 : TEXCOORD2) : SV_Position {
  return float4(Pos, 1) + 0 * (C + float4(T0 + T1 + T2, 0, 0));
}
float4 PSMain() : SV_Target { return float4(COLOUR) * CB.cColor.x; }
Texture2D Tex : register(t5);
SamplerState Smp : register(s0);
float4 PSTextured(float4 P : SV_Position) : SV_Target { return Tex.Sample(Smp, P.xy); }
)";

class ShaderDevice : public RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
    QString text;
    ASSERT_TRUE(ORV_Renderer_Tools_Dll_Load(text)) << text.toStdString();
    M = std::make_unique<TQMT_D3D12_Shader_Manager>(R.get());
    M->Shaders_Init(Dev);
    D3D12_ROOT_PARAMETER1 constants;
    constants.ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
    constants.Constants.Num32BitValues = sizeof(TQMT_Renderer_ConstantBuffer_Basics) / 4;
    ASSERT_EQ(R->D3D12_Create_RootSignature(QStringLiteral("ShaderTest"), RootSignature, {}, {constants}, {}, 0), S_OK);
    G = R->FD3D12_CommandManager_Graphics;
  }
  void TearDown() override {
    if (HasFailure()) for (const QString& l : CapturedLines()) printf("LOG %s\n", qPrintable(l));
    M.reset();
    RootSignature.Release();
    RendererFixture::TearDown();
  }
  void Write(const char* Name, const QByteArray& Text) {
    QFile f(Dir.filePath(QLatin1String(Name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Text);
  }
  QString Path(const char* Name) { return Dir.filePath(QLatin1String(Name)); }
  void WriteQuad(const char* Colour) {
    Write("fx.hlsl", QByteArray("#define COLOUR ") + Colour + "\n" + kQuadHLSL);
  }
  // The one-pass 2D quad effect of Colour, with U bound to it.
  void BindQuad(TQMT_D3D12_ShaderTechnique_UserObject& U, const char* Colour) {
    WriteQuad(Colour);
    Write("fx.orvfx",
          "#include \"fx.hlsl\"\ntechnique T\n pass A\n  ORV_Pass_2D\n  VertexShader = compile vs_6_0 VSMain();\n"
          "  PixelShader = compile ps_6_0 PSMain();\n}\n");
    U.SetBaseRootSignature_Graphics(&RootSignature);
    ASSERT_TRUE(U.Init(Path("fx.orvfx"), QStringLiteral("T"), nullptr, 0xFFFFFFFF));
  }
  // Compiles the technique on the manager thread and waits for it.
  TQMT_D3D12_Shader_Technique* Compile(const char* File, const char* Technique) {
    TQMT_D3D12_Shader_Technique* t = M->GetShaderTechnique(Path(File), QLatin1String(Technique), 0xFFFFFFFF);
    if (!t) return nullptr;
    TSyncEvent done(true, false);
    EXPECT_TRUE(M->AddItemToProcess(t, &done));
    EXPECT_TRUE(done.WaitFor(60000));
    return t;
  }
  struct Target {
    TQMT_Renderer_Texture Tex;
    TQMT_Renderer_Surface Surface;
  };
  void MakeTarget(Target& T, DXGI_FORMAT Format) {
    D3D12_RESOURCE_DESC desc = TextureDesc(8, 8, Format, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    D3D12_SHADER_RESOURCE_VIEW_DESC srv;
    ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("RT"), T.Tex, desc, srv, D3D12_HEAP_TYPE_READBACK,
                                                      nullptr, nullptr, D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr,
                                                      0, 0),
              S_OK);
    ASSERT_EQ(T.Tex.GetSurfaceLevel(0, T.Surface), S_OK);
  }
  // One frame: the handle draws pass 0 as a full quad; the first pixel comes back.
  std::array<uint8_t, 4> Draw(TQMT_D3D12_ShaderTechnique_UserObject& U, Target& T, bool& Drawn) {
    EXPECT_EQ(R->D3D12_CommandManager_EnterBeginRecording(G, false), S_OK);
    EXPECT_EQ(R->SetRendertargetAndDepthStencilBuffer(&T.Surface, nullptr, QString(), G, false, 0), S_OK);
    Drawn = U.BeginUsage_IfValid(&T.Surface, nullptr, &RootSignature, 60000, true);
    if (Drawn) {
      Drawn = U.Activate_Pass(G, 0, 0);
      if (Drawn) R->D3D12_DrawUnitQuad(G, 1.0f, {0, 0, 8, 8, 0, 1});
      U.EndUsage();
    }
    EXPECT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(G), S_OK);
    const std::vector<uint8_t> px = ReadBack(*R, T.Tex);
    return px.size() < 4 ? std::array<uint8_t, 4>{} : std::array<uint8_t, 4>{px[0], px[1], px[2], px[3]};
  }
  int Count(const QString& Part) {
    int n = 0;
    for (const QString& l : CapturedLines()) n += l.contains(Part) ? 1 : 0;
    return n;
  }

  QTemporaryDir Dir;
  std::unique_ptr<TQMT_D3D12_Shader_Manager> M;
  TQMT_Renderer_D3D12_RootSignature RootSignature;
  TQMT_D3D12_Renderer_CommandManager* G = nullptr;
};

struct ProfileCase {
  const char* Target;
  uint32_t Model;
  HRESULT Result;
  const char* Message;
};

const ProfileCase kProfiles[] = {
    {"vs_5_0", 0x65, E_INVALIDARG, "Shader Model 5_0 and lower is not supported"},
    {"vs_3_0", 0x65, E_INVALIDARG, "Shader Model 5_0 and lower is not supported"},
    {"ps_6_6", 0x65, E_NOTIMPL, "Shader Model 6.6 and higher is not (yet) supported"},
    {"ps_6_3", 0x62, QMT_E_ACCESSDENIED, "Shader Model 6.3 and higher is not supported on current device"},
    {"ps_6_0", 0x51, QMT_E_ACCESSDENIED, "Shader Model 6.0 and higher is not supported on current device"},
    {"main", 0x65, E_INVALIDARG,
     "Shader Model not recognized. Example: \"PS_5_1\" for a Pixelshader in Shader Model 5.1"},
    {"ps_6_3", 0x65, S_OK, ""},
    {"ps_5_1", 0x65, S_OK, ""},
};

class ShaderProfiles : public ShaderDevice, public testing::WithParamInterface<ProfileCase> {};

TEST_P(ShaderProfiles, RefuseOrCompile) {
  const ProfileCase& c = GetParam();
  R->FD3D12_FeatureDataSets.HighestShaderModel = c.Model;
  WriteQuad("1, 0, 0, 1");
  Write("fx.orvfx", QByteArray("#include \"fx.hlsl\"\ntechnique T\n pass P\n  PixelShader = compile ") + c.Target +
                        " PSMain();\n}\n");
  TQMT_D3D12_Shader_Technique* t = Compile("fx.orvfx", "T");
  ASSERT_NE(t, nullptr);
  TQMT_D3D12_ShaderData* d = t->GetTechniquePassNr(0)->GetPassShaderData(0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ShaderCompilationResult, c.Result);
  if (c.Result < 0) {
    EXPECT_EQ(d->ShaderCompilationMessage, QLatin1String(c.Message));
  }
  EXPECT_EQ(M->CheckForShaderFileHasCompileError(Path("fx.orvfx"), QStringLiteral("T")), c.Result < 0 ? c.Result : S_OK);
}

INSTANTIATE_TEST_SUITE_P(Targets, ShaderProfiles, testing::ValuesIn(kProfiles), [](const auto& Info) {
  return std::string(Info.param.Target) + "_" + std::to_string(Info.param.Model);
});

TEST_F(ShaderDevice, SharedFunctionsCompileOnceAndAMissingHLSLFailsAlone) {
  WriteQuad("1, 0, 0, 1");
  Write("fx.orvfx",
        "#include \"fx.hlsl\"\ntechnique T\n pass A\n  VertexShader = compile vs_6_0 VSMain();\n"
        "  PixelShader = compile ps_6_0 PSMain();\n pass B\n  PixelShader = compile ps_6_0 PSMain();\n }\n"
        "technique E\n pass A\n  ORV_Pass_SetRT: 40\n  PixelShader = compile ps_6_0 PSMain();\n}\n");
  Write("missing.orvfx", "#include \"nowhere.hlsl\"\ntechnique T\n pass A\n  PixelShader = compile ps_6_0 PSMain();\n}\n");
  TQMT_D3D12_Shader_Technique* missing = Compile("missing.orvfx", "T");
  TQMT_D3D12_Shader_Technique* t = Compile("fx.orvfx", "T");
  ASSERT_TRUE(missing && t);
  EXPECT_EQ(missing->FTechnique_CompilationResult, E_NOINTERFACE);
  EXPECT_TRUE(LogHas(QStringLiteral(" - ERROR: HLSL file not found: ") + Path("nowhere.hlsl")));
  EXPECT_EQ(M->CheckForShaderFileHasCompileError(Path("missing.orvfx"), QStringLiteral("T")), E_NOINTERFACE);
  EXPECT_EQ(t->FTechnique_CompilationResult, S_OK);
  EXPECT_EQ(Count(QStringLiteral(".Function(PixelShader ps_6_0 PSMain): OK")), 1);
  EXPECT_EQ(t->GetTechniquePassNr(0)->GetPassShaderData(1), t->GetTechniquePassNr(1)->GetPassShaderData(0));
  // Compiled, but its settings hold a parser error.
  ASSERT_NE(Compile("fx.orvfx", "E"), nullptr);
  EXPECT_EQ(M->CheckForShaderFileHasCompileError(Path("fx.orvfx"), QStringLiteral("e")), E_UNEXPECTED);
}

TEST_F(ShaderDevice, RegisterWithoutRootSignatureSlotIsRefused) {
  WriteQuad("1, 0, 0, 1");
  Write("fx.orvfx",
        "#include \"fx.hlsl\"\ntechnique T\n pass A\n  ORV_Pass_2D\n  VertexShader = compile vs_6_0 VSMain();\n"
        "  PixelShader = compile ps_6_0 PSTextured();\n}\n");
  TQMT_D3D12_ShaderTechnique_UserObject U(M.get(), QStringLiteral("Textured"));
  U.SetBaseRootSignature_Graphics(&RootSignature);
  ASSERT_TRUE(U.Init(Path("fx.orvfx"), QStringLiteral("T"), nullptr, 0xFFFFFFFF));
  Target t;
  MakeTarget(t, 28);
  // The handle asks once per frame until the manager thread has tried to make the state.
  const QString refused =
      QStringLiteral("CreateGraphicsPipelineState refused: register t5 (space 0) of \"Tex\" is not in the root signature");
  for (int frame = 0; frame < 3000 && !LogHas(refused); ++frame) {
    EXPECT_FALSE(U.BeginUsage_IfValid(&t.Surface, nullptr, &RootSignature, 0, true));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(LogHas(refused));
  // A pipeline that was refused will not come: that is a failure, not a wait.
  const QString failed = QStringLiteral("BeginUsage_IfValid.RTDB[Textured]: FAILED");
  const int before = Count(failed);
  EXPECT_FALSE(U.BeginUsage_IfValid(&t.Surface, nullptr, &RootSignature, 0, true));
  EXPECT_EQ(Count(failed), before + 1);
}

// The first uses of a technique, and the first use with a target of another format, find it
// still being compiled or its pipelines still being made: the object is not drawn in those
// frames, and that is a wait, not a failure line.
TEST_F(ShaderDevice, ATechniqueStillBeingMadeIsWaitedForWithoutAFailure) {
  TQMT_D3D12_ShaderTechnique_UserObject U(M.get(), QStringLiteral("Quad"));
  BindQuad(U, "1, 0, 0, 1");
  std::atomic<int32_t>& undrawn = R->FObjectsToDrawWhichAreNotLoadedYet;
  for (DXGI_FORMAT format : {DXGI_FORMAT(28), DXGI_FORMAT(87)}) {
    SCOPED_TRACE(format);
    Target t;
    MakeTarget(t, format);
    const int32_t before = undrawn;
    int waited = 0;
    bool drawn = false;
    for (; waited < 3000 && !drawn; ++waited) {
      drawn = U.BeginUsage_IfValid(&t.Surface, nullptr, &RootSignature, 0, true);
      if (!drawn) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(drawn);
    U.EndUsage();
    // The first frame cannot have it: nothing is made before it is asked for.
    EXPECT_GE(waited, 2);
    EXPECT_EQ(undrawn - before, waited - 1);
  }
  EXPECT_EQ(Count(QStringLiteral("BeginUsage_IfValid.RTDB[Quad]: FAILED")), 0);
  // Every waiting frame asked again; the manager thread still compiled the passes once and
  // made one pipeline per target format.
  M->WaitUntilIdle();
  EXPECT_EQ(Count(QStringLiteral("...compiling passes...DONE")), 1);
  EXPECT_EQ(Count(QStringLiteral("...CreateRenderState(")), 2);
  U.DeInit(true);
}

TEST_F(ShaderDevice, PassDescriptionsFollowTheTechniqueAndTheTargetDatabase) {
  WriteQuad("1, 0, 0, 1");
  Write("fx.orvfx",
        "#include \"fx.hlsl\"\ntechnique T\n ORV_SRT_Format_Default: R16G16B16A16_FLOAT\n pass A\n  ORV_Pass_2D\n"
        "  ORV_Pass_SetAdditionalRT: SRT_SlotIndex_MotionVectors\n  VertexShader = compile vs_6_0 VSMain();\n"
        "  PixelShader = compile ps_6_0 PSMain();\n pass B\n  ORV_Pass_3D\n  ORV_Pass_CullMode: Back\n"
        "  VertexShader = compile vs_6_0 VSMain();\n  PixelShader = compile ps_6_0 PSMain();\n}\n");
  TQMT_D3D12_Shader_Technique* t = Compile("fx.orvfx", "T");
  ASSERT_NE(t, nullptr);
  TQMT_D3D12_ShaderTechnique_UserObject U(M.get(), QStringLiteral("Passes"));
  U.SetBaseRootSignature_Graphics(&RootSignature);
  ASSERT_TRUE(U.Init(Path("fx.orvfx"), QStringLiteral("T"), nullptr, 0xFFFFFFFF));
  TQMT_D3D12_ShaderTechnique_UserObject_BaseData& base = U.FActiveBaseData;
  base = U.FBaseData;
  base.MV_RTVFormat = 34;
  base.StateDesc.Graphics.RTVFormats[0] = 28;
  base.StateDesc.Graphics.RTVFormats[5] = 28;  // beyond the pass's targets: cleared
  base.StateDesc.Graphics.DSVFormat = 40;
  // The 3D pass draws with the user's vertices.
  base.StateDesc.Graphics.InputLayout = M->GetPipelineStateDesc_2D_Quad().InputLayout;
  base.StateDesc.Graphics.VertexStride = M->GetPipelineStateDesc_2D_Quad().VertexStride;
  bool queued = false;
  TQMT_Renderer_D3D12_RenderState_Array* a = t->GetRenderState_Array(&U, queued, false, 0xFFFFFFFF, false, false);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(queued);
  // The manager thread makes every pass's pipeline; none is refused.
  auto made = [&](TQMT_Renderer_D3D12_RenderState_Array* Array) {
    for (int i = 0; i < 6000 && !t->GetRenderState_Array(&U, queued, true, 0xFFFFFFFF, false, false); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (const auto& s : Array->Items) {
      EXPECT_EQ(s->Result_CreateRenderState, S_OK) << s->FDebugName.toStdString();
      EXPECT_NE(s->PipelineState, nullptr) << s->FDebugName.toStdString();
    }
  };
  made(a);
  ASSERT_EQ(a->Items.size(), 2u);
  const D3D12_GRAPHICS_PIPELINE_STATE_DESC& first = a->Items[0]->StateDesc.Graphics;
  EXPECT_EQ(first.NumRenderTargets, 2u);
  EXPECT_EQ(first.RTVFormats[0], 10u);  // the technique's target format (intermediate pass)
  EXPECT_EQ(first.RTVFormats[1], 34u);  // the motion-vector slot
  EXPECT_TRUE(first.BlendState.RenderTarget[1].BlendEnable);
  EXPECT_EQ(first.RTVFormats[5], 0u);
  EXPECT_EQ(first.VertexStride, 52u);  // the 2D-quad template
  const D3D12_GRAPHICS_PIPELINE_STATE_DESC& last = a->Items[1]->StateDesc.Graphics;
  EXPECT_EQ(last.RTVFormats[0], 28u);  // the final target
  EXPECT_EQ(last.DSVFormat, 40u);
  EXPECT_EQ(last.RasterizerState.CullMode, 3u);
  // A target database entry for the first pass decides its formats.
  base.Passes_RTs_DB_Array.Passes.resize(2);
  base.Passes_RTs_DB_Array.NumPasses = 2;
  TQMT_D3D_ShaderPass_RTs_DB& e = base.Passes_RTs_DB_Array.Passes[0];
  e.NumRTs = 2;
  e.Formats.RendertargetFormat[0] = 87;
  e.Formats.RendertargetFormat[1] = 16;
  TQMT_D3D_ShaderPass_RTs_DB& f = base.Passes_RTs_DB_Array.Passes[1];
  f.NumRTs = 1;
  f.Formats.RendertargetFormat[0] = 28;
  f.Formats.DepthbufferFormat = 40;
  TQMT_Renderer_D3D12_RenderState_Array* b = t->GetRenderState_Array(&U, queued, false, 0xFFFFFFFF, false, false);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  made(b);
  EXPECT_EQ(b->Items[0]->StateDesc.Graphics.RTVFormats[0], 87u);
  EXPECT_EQ(b->Items[0]->StateDesc.Graphics.RTVFormats[1], 16u);
  EXPECT_EQ(t->RenderStatesCount(), 2);
  // The root signature goes: every array built on it goes with it.
  M->RootSignature_Remove(&RootSignature);
  EXPECT_EQ(t->RenderStatesCount(), 0);
  U.DeInit(true);
}

TEST_F(ShaderDevice, HandleDrawsFollowsTargetsAndPicksUpAnEditedFile) {
  TQMT_D3D12_ShaderTechnique_UserObject U(M.get(), QStringLiteral("Quad"));
  BindQuad(U, "1, 0.5, 0, 1");
  if (HasFatalFailure()) return;
  Target rgba, bgra, srgb;
  MakeTarget(rgba, 28);
  MakeTarget(bgra, 87);
  MakeTarget(srgb, 29);
  bool drawn = false;
  EXPECT_EQ(Draw(U, rgba, drawn), (std::array<uint8_t, 4>{255, 128, 0, 255}));
  ASSERT_TRUE(drawn);
  TQMT_D3D12_Shader_Technique* t = U.ShaderTechnique();
  ASSERT_NE(t, nullptr);

  // Another target format: a new key and array; the first comes back without a recompile.
  EXPECT_EQ(Draw(U, bgra, drawn), (std::array<uint8_t, 4>{0, 128, 255, 255}));
  EXPECT_TRUE(drawn);
  EXPECT_EQ(t->RenderStatesCount(), 2);
  EXPECT_EQ(Count(QStringLiteral("CheckGetOrUpdateRenderStateArray: Changed RenderStateArray")), 1);
  const int compiles = Count(QStringLiteral("...compiling passes...DONE"));
  const int created = Count(QStringLiteral("...CreateRenderState("));
  const int32_t copies = U.CopiesTaken();
  EXPECT_EQ(Draw(U, rgba, drawn), (std::array<uint8_t, 4>{255, 128, 0, 255}));
  // The handle kept its copies for the first target: nothing is asked of the technique again.
  EXPECT_EQ(Count(QStringLiteral("CheckGetOrUpdateRenderStateArray: Changed RenderStateArray")), 1);
  EXPECT_EQ(U.CopiesTaken(), copies);
  EXPECT_EQ(Count(QStringLiteral("...compiling passes...DONE")), compiles);
  EXPECT_EQ(Count(QStringLiteral("...CreateRenderState(")), created);

  // An edited HLSL file is noticed after the next technique initialisation, once.
  WriteQuad("0, 0, 1, 1");
  Draw(U, srgb, drawn);
  EXPECT_TRUE(M->CheckForShaderFileChangedAndRecompile(Path("fx.orvfx")));
  EXPECT_FALSE(M->CheckForShaderFileChangedAndRecompile(Path("fx.orvfx")));
  const int32_t waiting = R->FInterfacesToReleaseList->Count();
  // The handle binds the file's new technique and draws with its old states until the new ones
  // are made on the manager thread.
  std::array<uint8_t, 4> px{};
  for (int frame = 0; frame < 500 && px != std::array<uint8_t, 4>{0, 0, 255, 255}; ++frame) {
    px = Draw(U, rgba, drawn);
    EXPECT_TRUE(drawn);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(px, (std::array<uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_NE(U.ShaderTechnique(), t);
  // The replaced pipelines wait in the deferred release list for their frames.
  EXPECT_GT(R->FInterfacesToReleaseList->Count(), waiting);
  U.DeInit(true);
}

// Users of many descriptions: the technique keeps the newest arrays up to its bound, a handle
// its newest copies; a description dropped by both is made again when it comes back.
TEST_F(ShaderDevice, DescriptionsAreKeptUpToABoundAndADroppedOneIsMadeAgain) {
  TQMT_D3D12_ShaderTechnique_UserObject U(M.get(), QStringLiteral("Many"));
  BindQuad(U, "1, 0.5, 0, 1");
  if (HasFatalFailure()) return;
  Target rgba;
  MakeTarget(rgba, 28);
  // Sample masks that all keep the one sample: other descriptions, the same pixels.
  auto describe = [&](size_t I) { U.BaseData().StateDesc.Graphics.SampleMask = 0xFFFFFFFFu ^ uint32_t(I << 8); };
  const std::array<uint8_t, 4> orange{255, 128, 0, 255};
  const size_t bound = TQMT_D3D12_Shader_Technique::kRenderStateArraysMax, n = bound + 6;
  bool drawn = false;
  for (size_t i = 0; i < n; ++i) {
    describe(i);
    ASSERT_EQ(Draw(U, rgba, drawn), orange) << i;
    ASSERT_TRUE(drawn);
  }
  TQMT_D3D12_Shader_Technique* t = U.ShaderTechnique();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->RenderStatesCount(), int32_t(bound));
  const int32_t made = t->PipelinesCreated(), copies = U.CopiesTaken();
  EXPECT_EQ(made, int32_t(n));
  describe(n - 2);  // the handle still holds its copies
  EXPECT_EQ(Draw(U, rgba, drawn), orange);
  EXPECT_EQ(U.CopiesTaken(), copies);
  describe(n - 20);  // only the technique still has it
  EXPECT_EQ(Draw(U, rgba, drawn), orange);
  EXPECT_EQ(U.CopiesTaken(), copies + 1);
  EXPECT_EQ(t->PipelinesCreated(), made);
  describe(0);  // dropped by both
  EXPECT_EQ(Draw(U, rgba, drawn), orange);
  EXPECT_TRUE(drawn);
  EXPECT_EQ(t->PipelinesCreated(), made + 1);
  EXPECT_EQ(t->RenderStatesCount(), int32_t(bound));
  U.DeInit(true);
}

// A handle whose effect file was cleared (the renderer's start does so after binding its global
// handles) binds again at its next use. While the manager thread holds that file, compiling
// another of its techniques, the binding is a wait, not a failure line; the next frames draw.
TEST_F(ShaderDevice, AHandleBindingAgainWhileItsFileIsBusyWaitsWithoutAFailure) {
  TQMT_D3D12_ShaderTechnique_UserObject U(M.get(), QStringLiteral("Again"));
  BindQuad(U, "0, 1, 0, 1");
  Target t;
  MakeTarget(t, 28);
  M->Shaders_Clear();
  TQMT_D3D12_Shader_File* f = M->GetShaderFile(Path("fx.orvfx"), false);
  ASSERT_NE(f, nullptr);
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    const bool entered = f->Enter_Write(0xFFFFFFFF);
    EXPECT_TRUE(entered);
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (entered) f->Leave_Write();
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const QString failed = QStringLiteral("BeginUsage_IfValid.RTDB[Again]: FAILED");
  EXPECT_FALSE(U.BeginUsage_IfValid(&t.Surface, nullptr, &RootSignature, 0, true));
  EXPECT_TRUE(U.WaitingForStates());
  release = true;
  holder.join();
  bool drawn = false;
  for (int frame = 0; frame < 3000 && !drawn; ++frame) {
    drawn = U.BeginUsage_IfValid(&t.Surface, nullptr, &RootSignature, 0, true);
    if (!drawn) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(drawn);
  U.EndUsage();
  EXPECT_EQ(Count(failed), 0);
  U.DeInit(true);
}

}  // namespace

// A handle that cannot draw leaves its object undrawn for the frame, and the frame counts it.
TEST_F(ShaderDevice, AnUndrawnObjectMakesTheFrameIncomplete) {
  WriteQuad("1, 0, 0, 1");
  Write("fx.orvfx",
        "#include \"fx.hlsl\"\ntechnique T\n pass A\n  ORV_Pass_2D\n  VertexShader = compile vs_6_0 VSMain();\n"
        "  PixelShader = compile ps_6_0 PSMain();\n}\n");
  Target t;
  MakeTarget(t, 28);
  std::atomic<int32_t>& undrawn = R->FObjectsToDrawWhichAreNotLoadedYet;

  TQMT_D3D12_ShaderTechnique_UserObject unbound(M.get(), QStringLiteral("Unbound"));
  unbound.SetBaseRootSignature_Graphics(&RootSignature);
  EXPECT_FALSE(unbound.Init(Path("fx.orvfx"), QStringLiteral("NoSuchTechnique"), nullptr, 0));
  int32_t before = undrawn;
  EXPECT_FALSE(unbound.BeginUsage_IfValid(&t.Surface, nullptr, &RootSignature, 0, true));
  EXPECT_EQ(undrawn - before, 1);
  EXPECT_EQ(Count(QStringLiteral("BeginUsage_IfValid.RTDB[Unbound]: FAILED")), 1);
  // Without a target database there is nothing to draw: no count and no line.
  before = undrawn;
  EXPECT_FALSE(unbound.BeginUsage_IfValid_BaseData(&RootSignature, 0, true));
  EXPECT_EQ(undrawn.load(), before);
  EXPECT_EQ(Count(QStringLiteral("BeginUsage_IfValid.RSG[Unbound]")), 0);

  // A pass beyond the technique's: no render state, and the object counts as undrawn.
  TQMT_D3D12_ShaderTechnique_UserObject U(M.get(), QStringLiteral("Quad"));
  U.SetBaseRootSignature_Graphics(&RootSignature);
  ASSERT_TRUE(U.Init(Path("fx.orvfx"), QStringLiteral("T"), nullptr, 0xFFFFFFFF));
  bool drawn = false;
  Draw(U, t, drawn);
  ASSERT_TRUE(drawn);
  ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(G, false), S_OK);
  ASSERT_TRUE(U.BeginUsage_IfValid(&t.Surface, nullptr, &RootSignature, 0, true));
  before = undrawn;
  EXPECT_TRUE(U.Activate_Pass(G, 0, 0));
  EXPECT_NE(U.Active_RenderState(), nullptr);
  EXPECT_FALSE(U.Activate_Pass(G, 1, 0));
  EXPECT_EQ(U.Active_RenderState(), nullptr);
  EXPECT_EQ(undrawn - before, 1);
  EXPECT_EQ(Count(QStringLiteral(".Activate_Pass[1] FAILED: RenderState = nil")), 1);
  U.EndUsage();
  EXPECT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(G), S_OK);
  U.DeInit(true);
}

// What a technique compiles to when it has nothing to compile.
TEST_F(ShaderDevice, TechniquesWithoutFunctionsOrPasses) {
  WriteQuad("1, 0, 0, 1");
  Write("fx.orvfx",
        "#include \"fx.hlsl\"\ntechnique NoPasses\n ORV_ShaderCullMode: Back\n\n"
        "technique NoFunctions\n pass A\n  ORV_Pass_2D\n\n}\n");
  const struct {
    const char* Technique;
    HRESULT Result;
  } cases[] = {{"NoPasses", S_FALSE}, {"NoFunctions", E_NOTIMPL}};
  for (const auto& c : cases) {
    TQMT_D3D12_Shader_Technique* t = Compile("fx.orvfx", c.Technique);
    ASSERT_NE(t, nullptr) << c.Technique;
    EXPECT_EQ(t->FTechnique_CompilationResult, c.Result) << c.Technique;
  }
}
