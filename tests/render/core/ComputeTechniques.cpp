/*
 * Compiles the renderer's compute GLSL to SPIR-V at run time and hands the renderer techniques
 * built from it. Constructing the factory registers it, and CreateTechnique then picks the shader
 * source by technique name. Nothing is compiled at that point: the first BeginUsage_IfValid that
 * finds Ready set compiles the source and creates the render state. Activate_Pass binds that
 * state's pipeline, so it needs a successful BeginUsage_IfValid first.
 */
#include "ComputeTechniques.h"

#include "render/core/QMT_D3D_Renderer_ComputeShaders.h"

#include <gtest/gtest.h>
#include <shaderc/shaderc.h>

#include <cstring>

namespace lvtest {

std::vector<uint8_t> CompileGLSL(const char* Source, ShaderStage Stage) {
  std::vector<uint8_t> spirv;
  const shaderc_shader_kind kind = Stage == ShaderStage::Vertex     ? shaderc_vertex_shader
                                   : Stage == ShaderStage::Fragment ? shaderc_fragment_shader
                                                                    : shaderc_compute_shader;
  shaderc_compiler_t compiler = shaderc_compiler_initialize();
  shaderc_compile_options_t options = shaderc_compile_options_initialize();
  // SPIR-V of Vulkan 1.2: the CPU driver runs no LocalSizeId work-group sizes.
  shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_2);
  shaderc_compilation_result_t r =
      shaderc_compile_into_spv(compiler, Source, std::strlen(Source), kind, "pass.glsl", "main", options);
  if (shaderc_result_get_compilation_status(r) == shaderc_compilation_status_success) {
    // The bytes belong to the result object, so they are copied out before it is released below.
    const auto* p = reinterpret_cast<const uint8_t*>(shaderc_result_get_bytes(r));
    spirv.assign(p, p + shaderc_result_get_length(r));
  } else {
    // Records a non-fatal test failure and carries on, so the handles are still released and the
    // caller gets an empty vector.
    ADD_FAILURE() << shaderc_result_get_error_message(r);
  }
  shaderc_result_release(r);
  shaderc_compile_options_release(options);
  shaderc_compiler_release(compiler);
  return spirv;
}

bool ComputeTechnique::BeginUsage_IfValid(TQMT_Renderer_D3D12_RootSignature* RootSignature, uint32_t, bool) {
  // Counted before the Ready check, so refused tries count too.
  ++Attempts;
  if (!Ready) return false;
  if (FState) return true;
  // The SPIR-V outlives DeInit, which drops only the state, so a later call rebuilds the pipeline
  // without compiling again. A failed compile leaves it empty and is retried on the next call.
  if (FSpirv.empty()) FSpirv = CompileGLSL(FSource, ShaderStage::Compute);
  if (FSpirv.empty()) return false;
  auto state = std::make_unique<TQMT_Renderer_D3D12_RenderState>();
  state->StateDesc.Desc_Type = st_Compute;
  // Points into the member FSpirv rather than a local, so the bytes remain after this call
  // returns.
  state->StateDesc.Compute.CS = {FSpirv.data(), FSpirv.size()};
  if (FRenderer->D3D12_CreateRenderState(*state, RootSignature, FName) != S_OK) return false;
  // Stored only on success; after a failure FState stays null and the next call tries again.
  FState = std::move(state);
  return true;
}

bool ComputeTechnique::Activate_Pass(TQMT_D3D12_Renderer_CommandManager* CommandManager, int32_t, int32_t) {
  if (!FState || !FState->PipelineState || !CommandManager || !CommandManager->CommandList()) return false;
  vkCmdBindPipeline(CommandManager->CommandList()->Buffer(), VK_PIPELINE_BIND_POINT_COMPUTE,
                    FState->PipelineState->Pipeline);
  return true;
}

ComputeTechniqueFactory::ComputeTechniqueFactory() { SetRendererSubsystemFactory(this); }
ComputeTechniqueFactory::~ComputeTechniqueFactory() { SetRendererSubsystemFactory(nullptr); }

IQMT_D3D12_ShaderTechnique_UserObject* ComputeTechniqueFactory::CreateTechnique(TQMT_D3D_Renderer* Renderer,
                                                                                IQMT_D3D12_Shader_Manager*,
                                                                                const QString& Name) {
  // Mipmap and RGBtoYUV keep the handle created last, for tests to reach; the factory never
  // deletes it.
  if (Name == QLatin1String("ShaderTechnique_Compute_MipmapGenerator"))
    return Mipmap = new ComputeTechnique(Renderer, Name, kGLSL_Compute_MipmapGenerator);
  if (Name == QLatin1String("ShaderTechnique_Compute_RGB_to_YUV"))
    return RGBtoYUV = new ComputeTechnique(Renderer, Name, kGLSL_Compute_RGB_to_YUV);
  if (Name == QLatin1String("ShaderTechnique_Compute_MSAAResolve"))
    return new ComputeTechnique(Renderer, Name, kGLSL_Compute_MSAADepthResolve);
  return nullptr;
}

}  // namespace lvtest
