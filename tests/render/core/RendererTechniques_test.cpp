// Where the base effect files are looked for, and a missing one handed to the operator's question.
#include "RendererFixture.h"

#include "core/Globale_Definitionen_Setup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace lvtest;

// Checks how the renderer finds its base effect files and how it binds each technique handle to a
// file, a root signature and a pipeline state. The folder fixture points the global program and
// shader folders into temporary directories, and the binding fixture on top of it swaps in a
// factory whose handles merely record what GlobalShaderTechniques_Init gives them. Tests call that
// method, then read the stored names, the captured log or the recorded handles. Folders, hook and
// factory are shared by the whole process, so each is put back before the fixture's end.
class RendererTechniques : public InitRendererFixture {
 protected:
  void SetUp() override {
    InitRendererFixture::SetUp();
    // The folders are saved after the base set-up and restored before the base tear-down, so the
    // base fixture sees its own values at both ends.
    FProgram = ProgramFolder;
    FShaders = ShadersFolder;
    // The program folder ends in a slash and the shader folder does not; the names expected below
    // hold exactly one separator in both cases.
    ProgramFolder = Program.path() + QLatin1Char('/');
    ShadersFolder = User.path();
  }
  void TearDown() override {
    // The hook belongs to the process, so one left installed would go on replacing file names in
    // later tests.
    SetRendererShaderFileMissingHook(nullptr);
    ProgramFolder = FProgram;
    ShadersFolder = FShaders;
    InitRendererFixture::TearDown();
  }
  // The directories are deleted with the fixture object, after TearDown has turned the global
  // folders away from them.
  QTemporaryDir Program, User;
  QString FProgram, FShaders;
};

TEST_F(RendererTechniques, BaseFilesAreBesideTheProgramOrInTheUsersShaderFolder) {
  // The order matters: the first pass runs while no folder lies beside the program, so the user's
  // folder is chosen; the second pass creates that folder, which then has to win although the
  // user's folder still exists.
  for (const bool beside : {false, true}) {
    if (beside) {
      ASSERT_TRUE(QDir(Program.path()).mkdir(QStringLiteral("ORV Shaders")));
    }
    const QString folder = beside ? Program.path() + QStringLiteral("/ORV Shaders/") : User.path() + QLatin1Char('/');
    ClearCapturedLines();
    // None of the files exists in either pass, yet the result is S_OK: a missing file is reported
    // in the log and does not fail the call.
    EXPECT_EQ(R->GlobalShaderTechniques_Init(), S_OK);
    EXPECT_EQ(R->FD3D12_BaseShaderTechniques_FileName_Graphics_Internal, folder + QStringLiteral("lumaVISO_BaseShaders.orvfx"));
    EXPECT_EQ(R->FD3D12_BaseShaderTechniques_FileName_Compute, folder + QStringLiteral("lumaVISO_BaseComputeShaders.orvfx"));
    EXPECT_EQ(R->FD3D12_BaseShaderTechniques_FileName_Graphics, folder + QStringLiteral("lumaVISO__Default.v01.orvfx"));
    EXPECT_EQ(R->FD3D12_BaseShaderTechniques_TecName_Graphics, QStringLiteral("Default_Image"));
    // Nothing asks here: each missing file is logged and its name stays.
    EXPECT_TRUE(LogHas(QStringLiteral("GlobalShaderTechniques_Init: base shader file not found: ") + folder +
                       QStringLiteral("lumaVISO_BaseComputeShaders.orvfx")));
  }
}

// The hook lambda captures nothing, so the path it hands out is kept at namespace scope.
QString g_Located;
TEST_F(RendererTechniques, TheOperatorMayLocateAMissingFile) {
  g_Located = User.filePath(QStringLiteral("found.orvfx"));
  QFile f(g_Located);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // An empty file is enough, because the test looks at the stored name and the log and not at the
  // file's content.
  f.close();
  // The hook changes the name in place. A name it leaves alone stays missing, which the last check
  // of this test relies on.
  SetRendererShaderFileMissingHook([](QString& Name) {
    if (Name.endsWith(QStringLiteral("lumaVISO_BaseShaders.orvfx"))) Name = g_Located;
  });
  ClearCapturedLines();
  R->GlobalShaderTechniques_Init();
  EXPECT_EQ(R->FD3D12_BaseShaderTechniques_FileName_Graphics_Internal, g_Located);
  EXPECT_FALSE(LogHas(QStringLiteral("not found: ") + g_Located));
  EXPECT_TRUE(LogHas(QStringLiteral("lumaVISO__Default.v01.orvfx")));  // the others still missing
}

}  // namespace

namespace {

// A handle that keeps what the binding gave it; Valid plays a handle bound already.
struct TRecordingTechnique final : IQMT_D3D12_ShaderTechnique_UserObject {
  bool BeginUsage_IfValid(TQMT_Renderer_D3D12_RootSignature*, uint32_t, bool) override { return false; }
  bool BeginUsage_IfValid(TQMT_Renderer_Surface*, TQMT_Renderer_DepthStencilSurface*, TQMT_Renderer_D3D12_RootSignature*,
                          uint32_t, bool) override {
    return false;
  }
  bool Activate_Pass(TQMT_D3D12_Renderer_CommandManager*, int32_t, int32_t) override { return false; }
  // Counterpart of a CheckNeedsInitThenEnter that returned true; the two together bring Locked
  // back to 0.
  void EndUsage() override { --Locked; }
  // Clears the description alone; the recorded names, the counters and Valid survive.
  bool DeInit(bool) override {
    Desc = TQMT_D3D12_Shader_StateDesc{};
    return true;
  }
  // True means the caller has entered the handle and owes one EndUsage. False means the handle is
  // bound already; nothing was entered, so nothing may be left.
  bool CheckNeedsInitThenEnter() override {
    if (Valid) return false;
    ++Locked;
    return true;
  }
  // Hands out the handle's own record, so whatever the binding writes through the pointer is what
  // the tests read from Desc.
  TQMT_D3D12_Shader_StateDesc* BaseStateDesc() override { return &Desc; }
  void SetBaseRootSignature_Graphics(TQMT_Renderer_D3D12_RootSignature* V) override { Graphics = V; }
  void SetBaseRootSignature_Compute(TQMT_Renderer_D3D12_RootSignature* V) override { Compute = V; }
  // Keeps the arguments of the latest call and counts the calls. It does not set Valid, so a
  // further binding run initialises the handle again unless a test sets Valid itself.
  bool Init(const QString& F, const QString& T, TQMT_D3D12_Shader_Technique_Settings*, uint32_t W) override {
    File = F;
    Technique = T;
    Wait = W;
    ++Inits;
    return true;
  }
  TQMT_D3D12_Shader_StateDesc Desc;
  TQMT_Renderer_D3D12_RootSignature *Graphics = nullptr, *Compute = nullptr;
  QString File, Technique;
  uint32_t Wait = 0;
  int Locked = 0, Inits = 0;
  bool Valid = false;
};

struct TRecordingFactory final : IQMT_RendererSubsystemFactory {
  TQMT_Renderer_OwnedObject* CreateOwned(TQMT_D3D_Renderer*, TQMT_RendererOwnedKind) override { return nullptr; }
  IQMT_D3D12_Shader_Manager* CreateShaderManager(TQMT_D3D_Renderer*) override { return nullptr; }
  IQMT_D3D12_ShaderTechnique_UserObject* CreateTechnique(TQMT_D3D_Renderer*, IQMT_D3D12_Shader_Manager*,
                                                         const QString&) override {
    // The factory keeps no pointer to the new handle; it belongs to the caller.
    return new TRecordingTechnique;
  }
};

class RendererTechniqueBinding : public RendererTechniques {
 protected:
  void SetUp() override {
    // The factory has to be in place before the base set-up, during which the handles are made. It
    // is taken out right afterwards, because it is a member of this fixture and a global pointer
    // to it must not outlive the test.
    SetRendererSubsystemFactory(&Factory);
    RendererTechniques::SetUp();
    SetRendererSubsystemFactory(nullptr);
  }
  // The unchecked cast holds only for handles that came from Factory; for another implementation
  // it would be undefined behaviour.
  TRecordingTechnique& Of(IQMT_D3D12_ShaderTechnique_UserObject* H) { return *static_cast<TRecordingTechnique*>(H); }
  TRecordingFactory Factory;
};

TEST_F(RendererTechniqueBinding, EachHandleGetsItsTechniqueFileAndPipeline) {
  // Set before the binding, which reads it: rows with 4 in the Samples column follow this count,
  // while rows with 1 must stay single-sampled in spite of it.
  R->FDXGI_SampleDesc_MSAA = {4, 0};
  R->FBackbuffer_RenderTargetTexture_Desc.SetFormat12(10);       // head textures
  R->FBackbuffer_RenderTargetTextureLayer2_Desc.SetFormat12(28);  // info layer (multi-head only)
  R->GlobalShaderTechniques_Init();
  struct TCase {
    // Handles, files and root signatures are pointers to members, so a row names a field of the
    // renderer and the loop resolves it on R.
    IQMT_D3D12_ShaderTechnique_UserObject* TQMT_D3D_Renderer::*Handle;
    const char* Technique;
    const QString TQMT_D3D_Renderer::*File;
    // For a row with 0 here the loop skips the columns for formats, samples, blending and culling.
    uint32_t Topology;  // 0: compute
    DXGI_FORMAT Target, Depth;
    uint32_t Samples;
    bool Blend;
    uint32_t Cull;
    TQMT_Renderer_D3D12_RootSignature TQMT_D3D_Renderer::*RootSignature;
  };
  using R_ = TQMT_D3D_Renderer;
  const auto internal = &R_::FD3D12_BaseShaderTechniques_FileName_Graphics_Internal;
  const DXGI_FORMAT swap = R->GetDXGI_SwapchainFormat_Used();  // the info layer outside multi-head
  const TCase cases[] = {
      {&R_::FD3D12_ShaderTechnique_Quad_UnTextured, "Basic_2D_Quad", internal, 3, 10, 0, 4, true, 3, &R_::FD3D12_RootSignature_Quad},
      {&R_::FD3D12_ShaderTechnique_Quad_Blur, "Basic_2D_Quad_Blur", internal, 3, 10, 0, 4, true, 3, &R_::FD3D12_RootSignature_Quad},
      {&R_::FD3D12_ShaderTechnique_Compute_MSAAResolve, "Basic_MSAA_Depth_Resolve",
       &R_::FD3D12_BaseShaderTechniques_FileName_Compute, 0, 0, 0, 0, false, 0, &R_::FD3D12_RootSignature_Compute_MSAADepthResolve},
      {&R_::FD3D12_ShaderTechnique_Compute_RGB_to_YUV, "Basic_RGB_to_YUV", &R_::FD3D12_BaseShaderTechniques_FileName_Compute,
       0, 0, 0, 0, false, 0, &R_::FD3D12_RootSignature_Compute_RGB_to_YUV},
      {&R_::FD3D12_ShaderTechnique_Compute_MipmapGenerator, "Basic_MipmapGenerator",
       &R_::FD3D12_BaseShaderTechniques_FileName_Compute, 0, 0, 0, 0, false, 0, &R_::FD3D12_RootSignature_Compute_MipmapGenerator},
      {&R_::FD3D12_ShaderTechnique_2D, "Basic_2D_ViewportRect", internal, 2, swap, 0, 4, false, 3, &R_::FD3D12_RootSignature_2D},
      // A head's picture through its mesh (unblended, any winding); the editor's lines and sprites.
      {&R_::FD3D12_ShaderTechnique_SoftedgeWarp_WarpVertex, "Basic_SoftedgeWarp_WarpVertex", internal, 3, swap, 0, 1, false, 1,
       &R_::FD3D12_RootSignature_SoftedgeWarp},
      {&R_::FD3D12_ShaderTechnique_SoftedgeWarp_SimpleVertex, "Basic_SoftedgeWarp_SimpleVertex", internal, 2, swap, 0, 1, true,
       1, &R_::FD3D12_RootSignature_SoftedgeWarp},
      // A bent mesh's maps: float pairs whatever the heads' format.
      {&R_::FD3D12_ShaderTechnique_SoftedgeWarp_WarpMap, "Basic_SoftedgeWarp_WarpMap", internal, 3, 16, 0, 1, false, 1,
       &R_::FD3D12_RootSignature_SoftedgeWarp},
      {&R_::FD3D12_ShaderTechnique_SoftedgeWarp_WarpMapRead, "Basic_SoftedgeWarp_WarpMapRead", internal, 3, swap, 0, 1,
       false, 1, &R_::FD3D12_RootSignature_SoftedgeWarp},
      {&R_::FD3D12_ShaderTechnique_BTColorManagement, "Basic_Colormanagement", internal, 3, swap, 0, 4, false, 3,
       &R_::FD3D12_RootSignature_2D},
      {&R_::FD3D12_ShaderTechnique_VideoSourceRenderer, "Basic_VideoSourceRenderer", internal, 3, swap, 0, 1, true, 3,
       &R_::FD3D12_RootSignature_VideoSourceRenderer},
      {&R_::FD3D12_ShaderTechnique_ObjectDraw_Default, "Basic_Object", &R_::FD3D12_BaseShaderTechniques_FileName_Graphics, 3,
       10, 40, 4, true, 1, &R_::FD3D12_RootSignature_Objects_Graphics},
      {&R_::FD3D12_ShaderTechnique_ObjectDraw_MotionVectors, "Basic_Object_MotionVectors", internal, 3, 10, 40, 1, false, 1,
       &R_::FD3D12_RootSignature_Objects_Graphics},
  };
  for (const TCase& c : cases) {
    TRecordingTechnique& t = Of(R.get()->*c.Handle);
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = t.Desc.Graphics;
    EXPECT_EQ(t.Technique, QLatin1String(c.Technique));
    EXPECT_EQ(t.File, R.get()->*c.File) << c.Technique;
    EXPECT_EQ(t.Wait, 0xFFFFFFFFu) << c.Technique;
    // Each handle was entered once and left once: plus one, minus one. Any other value means that
    // an enter and its EndUsage did not pair up.
    EXPECT_EQ(t.Locked, 0) << c.Technique;
    if (c.Topology == 0) {
      EXPECT_EQ(t.Desc.Desc_Type, uint32_t(st_Compute)) << c.Technique;
      EXPECT_EQ(t.Compute, &(R.get()->*c.RootSignature)) << c.Technique;
      // A compute pipeline has none of the graphics state checked below.
      continue;
    }
    EXPECT_EQ(t.Graphics, &(R.get()->*c.RootSignature)) << c.Technique;
    EXPECT_EQ(g.PrimitiveTopologyType, c.Topology) << c.Technique;
    EXPECT_EQ(g.RTVFormats[0], c.Target) << c.Technique;
    EXPECT_EQ(g.DSVFormat, c.Depth) << c.Technique;
    EXPECT_EQ(g.SampleDesc.Count, c.Samples) << c.Technique;
    EXPECT_EQ(g.BlendState.RenderTarget[0].BlendEnable, c.Blend) << c.Technique;
    EXPECT_EQ(g.RasterizerState.CullMode, c.Cull) << c.Technique;
    // Depth clipping is tied to the cull mode in this table: rows with cull mode 3 expect it on,
    // rows with 1 expect it off.
    EXPECT_EQ(g.RasterizerState.DepthClipEnable, c.Cull != 1) << c.Technique;
  }
  // The vertex layouts the users' buffers are built for.
  const D3D12_GRAPHICS_PIPELINE_STATE_DESC& quad = Of(R->FD3D12_ShaderTechnique_Quad_Blur).Desc.Graphics;
  EXPECT_EQ(quad.InputLayout.size(), 5u);
  EXPECT_EQ(quad.VertexStride, 52u);
  EXPECT_EQ(Of(R->FD3D12_ShaderTechnique_SoftedgeWarp_WarpVertex).Desc.Graphics.VertexStride, 60u);
  EXPECT_EQ(Of(R->FD3D12_ShaderTechnique_VideoSourceRenderer).Desc.Graphics.VertexStride, 20u);
  const D3D12_GRAPHICS_PIPELINE_STATE_DESC& mv = Of(R->FD3D12_ShaderTechnique_ObjectDraw_MotionVectors).Desc.Graphics;
  // This stops the test when the layout has another size, since element 8 is read next. That
  // element comes from the second vertex buffer, so its offset starts again at 0.
  ASSERT_EQ(mv.InputLayout.size(), 16u);
  EXPECT_EQ(mv.InputLayout[8].InputSlot, 1u);
  EXPECT_EQ(mv.InputLayout[8].AlignedByteOffset, 0u);
  EXPECT_EQ(mv.VertexStride, 76u);
  // These factors suit colours already multiplied by their alpha. With additive blending, a source
  // of 0.2 at alpha 0.25 over a target of 0.8 gives 0.2 + 0.8 * 0.75 = 0.8.
  const D3D12_RENDER_TARGET_BLEND_DESC& obj = Of(R->FD3D12_ShaderTechnique_ObjectDraw_Default).Desc.Graphics.BlendState.RenderTarget[0];
  EXPECT_EQ(obj.SrcBlend, 2u);       // one
  EXPECT_EQ(obj.DestBlend, 6u);      // inverse source alpha
  EXPECT_EQ(obj.DestBlendAlpha, 2u);  // one
  // The composition's technique waits for the head targets.
  EXPECT_EQ(Of(R->FD3D12_ShaderTechnique_BackbufferRendertarget).Inits, 0);

  // Bound handles are left alone the next time.
  Of(R->FD3D12_ShaderTechnique_2D).Valid = true;
  R->GlobalShaderTechniques_Init();
  // The handle marked Valid refused the second run and stays at 1, while the blur handle went
  // through both runs and reaches 2.
  EXPECT_EQ(Of(R->FD3D12_ShaderTechnique_2D).Inits, 1);
  EXPECT_EQ(Of(R->FD3D12_ShaderTechnique_Quad_Blur).Inits, 2);
}

}  // namespace
