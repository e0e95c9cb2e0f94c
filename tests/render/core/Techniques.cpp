/*
 * Compiles shader source to SPIR-V at run time and turns it into techniques the renderer can draw
 * or dispatch with. BeginUsage_IfValid builds the pipeline on the first use that can succeed and
 * keeps it; Activate_Pass only binds what is already there, so it fails until a begin has
 * succeeded. TechniqueFactory hands these techniques out by name while it is installed.
 * BaseShaderTechniques takes the other way: it puts handles of a real shader manager into the
 * renderer's global slots and restores the earlier ones when it is destroyed.
 */
#include "Techniques.h"

#include "render/core/QMT_D3D_Renderer_ComputeShaders.h"

#include "core/Globale_Definitionen_Setup.h"
#include "render/foundation/ORV_Renderer_Tools.h"

#include <gtest/gtest.h>
#include <shaderc/shaderc.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace lvtest {

std::vector<uint8_t> CompileGLSL(const char* Source, ShaderStage Stage) { return CompileShader(Source, Stage, false); }
std::vector<uint8_t> CompileHLSL(const char* Source, ShaderStage Stage) { return CompileShader(Source, Stage, true); }

// A compile error is recorded as a non-fatal test failure and yields an empty vector, so callers
// have to check for empty. Both outcomes run through the same three release calls at the end.
std::vector<uint8_t> CompileShader(const char* Source, ShaderStage Stage, bool Hlsl) {
  std::vector<uint8_t> spirv;
  const shaderc_shader_kind kind = Stage == ShaderStage::Vertex     ? shaderc_vertex_shader
                                   : Stage == ShaderStage::Fragment ? shaderc_fragment_shader
                                                                    : shaderc_compute_shader;
  shaderc_compiler_t compiler = shaderc_compiler_initialize();
  shaderc_compile_options_t options = shaderc_compile_options_initialize();
  // SPIR-V of Vulkan 1.2: the CPU driver runs no LocalSizeId work-group sizes.
  shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_2);
  if (Hlsl) {
    // As the program's shader tools compile effect code: registers become bindings to be mapped.
    shaderc_compile_options_set_source_language(options, shaderc_source_language_hlsl);
    shaderc_compile_options_set_hlsl_io_mapping(options, true);
    // HLSL names its stage inputs and outputs by semantics, while SPIR-V needs location numbers,
    // so the compiler has to assign them.
    shaderc_compile_options_set_auto_map_locations(options, true);
  }
  shaderc_compilation_result_t r =
      shaderc_compile_into_spv(compiler, Source, std::strlen(Source), kind, Hlsl ? "pass.hlsl" : "pass.glsl",
                               "main", options);
  if (shaderc_result_get_compilation_status(r) == shaderc_compilation_status_success) {
    // The bytes belong to the result object and must be copied out before it is released below.
    const auto* p = reinterpret_cast<const uint8_t*>(shaderc_result_get_bytes(r));
    spirv.assign(p, p + shaderc_result_get_length(r));
  } else {
    ADD_FAILURE() << shaderc_result_get_error_message(r);
  }
  shaderc_result_release(r);
  shaderc_compile_options_release(options);
  shaderc_compiler_release(compiler);
  return spirv;
}

// Ready is tested before the cached state, so switching it off also stops a technique that was
// already built. Attempts counts refused calls too. The root signature matters only to the call
// that builds the state; later calls return true without looking at it.
bool ComputeTechnique::BeginUsage_IfValid(TQMT_Renderer_D3D12_RootSignature* RootSignature, uint32_t, bool) {
  ++Attempts;
  if (!Ready) return false;
  if (FState) return true;
  // The SPIR-V stays in the member, so a retry after a failed state creation does not compile
  // again. A failed compile leaves it empty, and the next attempt compiles once more.
  if (FSpirv.empty()) FSpirv = CompileGLSL(FSource, ShaderStage::Compute);
  if (FSpirv.empty()) return false;
  auto state = std::make_unique<TQMT_Renderer_D3D12_RenderState>();
  state->StateDesc.Desc_Type = st_Compute;
  // Only the address and length of FSpirv go into the description. The vector is not changed once
  // filled, and it is declared before FState, so it is destroyed after it.
  state->StateDesc.Compute.CS = {FSpirv.data(), FSpirv.size()};
  if (FRenderer->D3D12_CreateRenderState(*state, RootSignature, FName) != S_OK) return false;
  // Stored only after success; a failure leaves FState null and the next attempt starts over.
  FState = std::move(state);
  return true;
}

// Binds the pipeline and nothing else: the caller has to set the compute root signature. Ready is
// not consulted here.
bool ComputeTechnique::Activate_Pass(TQMT_D3D12_Renderer_CommandManager* CommandManager, int32_t, int32_t) {
  if (!FState || !FState->PipelineState || !CommandManager || !CommandManager->CommandList()) return false;
  vkCmdBindPipeline(CommandManager->CommandList()->Buffer(), VK_PIPELINE_BIND_POINT_COMPUTE,
                    FState->PipelineState->Pipeline);
  return true;
}

namespace {

// Positions go to clip space unchanged, so the vertices must already lie in -1 to 1 to be visible.
const char* const kQuadVS = R"(#version 450
layout(location = 0) in vec3 Pos;
layout(location = 1) in vec2 UV;
layout(location = 0) out vec2 TexCoord;
void main() { gl_Position = vec4(Pos, 1); TexCoord = UV; })";

// The four ints fill 16 bytes, which puts cColor at byte 16; the block must keep this order to
// match the constants. With premultiplied blending a black source leaves target * (1 - alpha), so
// an alpha of 0.25 keeps 75 % of the picture.
const char* const kQuadUntexturedPS = R"(#version 450
layout(location = 0) in vec2 TexCoord;
layout(location = 0) out vec4 Color;
layout(push_constant) uniform B { int iTexIndex; int bFlipImage; int iMode; int iMipLevel; vec4 cColor; } CB;
void main() { Color = vec4(0, 0, 0, CB.cColor.a); })";

// Texture and sampler sit in separate sets and are joined in the shader. Flipping mirrors v only:
// 0.25 reads from 0.75.
const char* const kQuadTexturedPS = R"(#version 450
layout(location = 0) in vec2 TexCoord;
layout(location = 0) out vec4 Color;
layout(set = 0, binding = 0) uniform texture2D Tex;
layout(set = 1, binding = 0) uniform sampler Smp;
layout(push_constant) uniform B { int iTexIndex; int bFlipImage; int iMode; int iMipLevel; vec4 cColor; } CB;
void main() {
  vec2 uv = CB.bFlipImage != 0 ? vec2(TexCoord.x, 1.0 - TexCoord.y) : TexCoord;
  Color = texture(sampler2D(Tex, Smp), uv) * CB.cColor;
})";

}  // namespace

// Draws with a root signature of its own and ignores the one passed in. A missing target or one
// without a GPU resource is refused before anything is built, because the pipeline needs the
// target's format.
bool QuadTechnique::BeginUsage_IfValid(TQMT_Renderer_Surface* FinalRenderTarget,
                                       TQMT_Renderer_DepthStencilSurface*, TQMT_Renderer_D3D12_RootSignature*,
                                       uint32_t TimeToWaitFor, bool) {
  ++Attempts;
  LastWait = TimeToWaitFor;
  TQMT_Renderer_D3D12_Resource* target = FinalRenderTarget ? FinalRenderTarget->Resource() : nullptr;
  if (!Ready || !target || !target->GPUResource) return false;
  if (!FRootSignature.RootSignature) {
    // The order in params is the root parameter index: the constants are 0, and the texture table,
    // pushed only for the textured quad, is 1. The size is given in 32-bit values, hence the
    // division by 4.
    D3D12_ROOT_PARAMETER1 constants;
    constants.ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
    constants.Constants.Num32BitValues = sizeof(TQMT_Renderer_ConstantBuffer_Basics) / 4;
    std::vector<D3D12_ROOT_PARAMETER1> params{constants};
    std::vector<D3D12_DESCRIPTOR_RANGE1> ranges;
    std::vector<D3D12_STATIC_SAMPLER_DESC> samplers;
    if (FTextured) {
      D3D12_ROOT_PARAMETER1 table;
      table.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
      table.DescriptorTable.NumDescriptorRanges = 1;
      params.push_back(table);
      D3D12_DESCRIPTOR_RANGE1 srv;
      srv.RangeType = D3D12_DESCRIPTOR_RANGE_TYPE_SRV;
      srv.NumDescriptors = 1;
      ranges.push_back(srv);
      D3D12_STATIC_SAMPLER_DESC point;
      point.AddressU = point.AddressV = point.AddressW = 3;  // clamp
      samplers.push_back(point);
    }
    if (FRenderer->D3D12_Create_RootSignature(FName, FRootSignature, ranges, params, samplers, 0) != S_OK)
      return false;
  }
  const DXGI_FORMAT format = target->GPUResource_Desc.Format;
  // A pipeline is tied to its render target format, so a new format forces a rebuild. Only one
  // state is kept: a quad that alternates between two formats rebuilds at every switch. The SPIR-V
  // does not depend on the format and is reused.
  if (!FState || FFormat != format) {
    if (FVS.empty()) FVS = CompileGLSL(kQuadVS, ShaderStage::Vertex);
    if (FPS.empty())
      FPS = CompileGLSL(FTextured ? kQuadTexturedPS : kQuadUntexturedPS, ShaderStage::Fragment);
    auto state = std::make_unique<TQMT_Renderer_D3D12_RenderState>();
    state->StateDesc.Desc_Type = st_Graphics;
    D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = state->StateDesc.Graphics;
    g.VS = {FVS.data(), FVS.size()};
    g.PS = {FPS.data(), FPS.size()};
    // Pos is read from byte 0 and UV from byte 28 of each 52-byte vertex, so the UV of vertex 2
    // starts at byte 2 * 52 + 28 = 132. The first numbers match the locations in kQuadVS.
    g.InputLayout = {{0, 6, 0, 0}, {1, 16, 0, 28}};
    g.VertexStride = 52;
    g.RTVFormats[0] = format;
    g.BlendMode = FTextured ? bmOpaque : bmPremultipliedAlpha;
    if (FRenderer->D3D12_CreateRenderState(*state, &FRootSignature, FName) != S_OK) return false;
    // State and format change together and only after success, so FFormat always describes the
    // pipeline that is held.
    FState = std::move(state);
    FFormat = format;
  }
  // Counts successful begins only, so a test can compare it with Ends to find a missing EndUsage.
  ++Begins;
  return true;
}

bool QuadTechnique::Activate_Pass(TQMT_D3D12_Renderer_CommandManager* CommandManager, int32_t, int32_t) {
  if (!FState || !FState->PipelineState || !CommandManager || !CommandManager->CommandList()) return false;
  // The pipeline was created against this root signature, so constants and texture reach the
  // shader only if the same one is set on the list.
  CommandManager->CommandList()->SetGraphicsRootSignature(FRootSignature.RootSignature);
  vkCmdBindPipeline(CommandManager->CommandList()->Buffer(), VK_PIPELINE_BIND_POINT_GRAPHICS,
                    FState->PipelineState->Pipeline);
  return true;
}

// Drops the pipeline before the root signature it was made with. The SPIR-V stays, so a later
// begin rebuilds both without compiling. The destructor comes through here as well, possibly for a
// second time.
bool QuadTechnique::DeInit(bool) {
  FState.reset();
  FRootSignature.SetToNil(true);
  return true;
}

// The installed factory is global, and the destructor sets it to null instead of the one before,
// so two of these must not overlap.
TechniqueFactory::TechniqueFactory() { SetRendererSubsystemFactory(this); }
TechniqueFactory::~TechniqueFactory() { SetRendererSubsystemFactory(nullptr); }

// Names must match exactly; any other gets null. The members only remember the latest object of
// each kind for the test, and this class never deletes them. The MSAA resolve technique is handed
// out without being remembered.
IQMT_D3D12_ShaderTechnique_UserObject* TechniqueFactory::CreateTechnique(TQMT_D3D_Renderer* Renderer,
                                                                         IQMT_D3D12_Shader_Manager*,
                                                                         const QString& Name) {
  if (Name == QLatin1String("ShaderTechnique_Compute_MipmapGenerator"))
    return Mipmap = new ComputeTechnique(Renderer, Name, kGLSL_Compute_MipmapGenerator);
  if (Name == QLatin1String("ShaderTechnique_Compute_RGB_to_YUV"))
    return RGBtoYUV = new ComputeTechnique(Renderer, Name, kGLSL_Compute_RGB_to_YUV);
  if (Name == QLatin1String("ShaderTechnique_Quad_UnTextured"))
    return Quad = new QuadTechnique(Renderer, Name, false);
  if (Name == QLatin1String("ShaderTechnique_Quad_Blur"))
    return TexturedQuad = new QuadTechnique(Renderer, Name, true);
  if (Name == QLatin1String("ShaderTechnique_Compute_MSAAResolve"))
    return new ComputeTechnique(Renderer, Name, kGLSL_Compute_MSAADepthResolve);
  return nullptr;
}

BaseShaderTechniques::BaseShaderTechniques(TQMT_D3D_Renderer& Renderer, TQMT_D3D12_VkDevice* Device)
    : FRenderer(Renderer), FProgramFolder(ProgramFolder) {
  SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
  QString text;
  EXPECT_TRUE(ORV_Renderer_Tools_Dll_Load(text)) << text.toStdString();
  // Changes a global that the destructor puts back from the copy taken in the initializer list.
  ProgramFolder = QStringLiteral(LV_RESOURCES_DIR "/");  // holds "ORV Shaders"
  FManager = std::make_unique<TQMT_D3D12_Shader_Manager>(&Renderer);
  FManager->Shaders_Init(Device);
  if (!Renderer.FD3D12_RootSignature_Backbuffer_RenderTarget_Rendering.RootSignature) {
    EXPECT_EQ(Renderer.D3D12_Create_RootSignature_BackbufferRenderTarget(), S_OK);
  }
  for (const TQMT_D3D_Renderer::TGlobalTechnique& t : TQMT_D3D_Renderer::GlobalTechniques()) {
    FHandles.push_back(std::make_unique<TQMT_D3D12_ShaderTechnique_UserObject>(FManager.get(),
                                                                               QLatin1String(t.Technique)));
    // Saved in table order, which the destructor relies on to give each slot its own pointer back.
    // The slot gets a plain pointer; FHandles keeps the ownership.
    FSaved.push_back(Renderer.*t.Handle);
    Renderer.*t.Handle = FHandles.back().get();
  }
  EXPECT_EQ(Renderer.GlobalShaderTechniques_Init(), S_OK);
  for (const TQMT_D3D_Renderer::TGlobalTechnique& t : TQMT_D3D_Renderer::GlobalTechniques())
    if (t.Handle == &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget) {
      EXPECT_TRUE(Renderer.BindGlobalTechnique(t));
    }
}

// The slots are restored first, so the renderer is not left with pointers to deleted handles. The
// handles go before the manager, since they were created with a pointer to it.
BaseShaderTechniques::~BaseShaderTechniques() {
  size_t i = 0;
  for (const TQMT_D3D_Renderer::TGlobalTechnique& t : TQMT_D3D_Renderer::GlobalTechniques())
    FRenderer.*t.Handle = FSaved[i++];
  FHandles.clear();
  FManager.reset();
  ProgramFolder = FProgramFolder;
}

bool BaseShaderTechniques::BecomesValid(const TQMT_D3D_Renderer::TGlobalTechnique& T, TQMT_D3D_Renderer& R) {
  IQMT_D3D12_ShaderTechnique_UserObject* h = R.*T.Handle;
  TQMT_Renderer_D3D12_RootSignature* rs = &(R.*T.RootSignature);
  const bool compute = T.File == TQMT_D3D_Renderer::gtfCompute;
  // The manager thread compiles and makes the states; each attempt asks again.
  for (int i = 0; i < 6000; ++i) {
    // The table entry's kind picks the overload: compute passes need only the root signature, the
    // others take the form with a target and depth surface, both null here. The wait time passed
    // is 0, so the waiting is done by the sleep below: 6000 rounds of 10 ms make 60 s.
    if (compute ? h->BeginUsage_IfValid(rs, 0, true) : h->BeginUsage_IfValid(nullptr, nullptr, rs, 0, true)) {
      // A successful begin has to be closed even though nothing was drawn.
      h->EndUsage();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace lvtest
