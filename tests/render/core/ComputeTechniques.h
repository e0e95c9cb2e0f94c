#pragma once
// Technique handles for the renderer's compute passes, compiled from the renderer's own GLSL with
// shaderc, standing in for the shader effects' handles. Ready can
// be switched off to play a technique that is still compiling (or never compiles).

#include "render/core/QMT_D3D_Renderer.h"

#include <atomic>
#include <memory>
#include <vector>

namespace lvtest {

enum class ShaderStage { Vertex, Fragment, Compute };
// SPIR-V of a GLSL source (empty, with a test failure, when it does not compile).
std::vector<uint8_t> CompileGLSL(const char* Source, ShaderStage Stage);

class ComputeTechnique : public IQMT_D3D12_ShaderTechnique_UserObject {
 public:
  ComputeTechnique(TQMT_D3D_Renderer* Renderer, const QString& Name, const char* Source)
      : FRenderer(Renderer), FName(Name), FSource(Source) {}
  bool BeginUsage_IfValid(TQMT_Renderer_D3D12_RootSignature* RootSignature, uint32_t, bool) override;
  bool BeginUsage_IfValid(TQMT_Renderer_Surface*, TQMT_Renderer_DepthStencilSurface*,
                          TQMT_Renderer_D3D12_RootSignature*, uint32_t, bool) override {
    return false;
  }
  bool Activate_Pass(TQMT_D3D12_Renderer_CommandManager* CommandManager, int32_t, int32_t) override;
  void EndUsage() override {}
  bool DeInit(bool) override {
    FState.reset();
    return true;
  }

  std::atomic<bool> Ready{true};
  std::atomic<int32_t> Attempts{0};

 private:
  TQMT_D3D_Renderer* FRenderer;
  QString FName;
  const char* FSource;
  std::vector<uint8_t> FSpirv;
  std::unique_ptr<TQMT_Renderer_D3D12_RenderState> FState;
};

// Installs a factory that gives the renderer the two compute techniques (others: none).
class ComputeTechniqueFactory : public IQMT_RendererSubsystemFactory {
 public:
  ComputeTechniqueFactory();
  ~ComputeTechniqueFactory() override;
  TQMT_Renderer_OwnedObject* CreateOwned(TQMT_D3D_Renderer*, TQMT_RendererOwnedKind) override {
    return nullptr;
  }
  IQMT_D3D12_Shader_Manager* CreateShaderManager(TQMT_D3D_Renderer*) override { return nullptr; }
  IQMT_D3D12_ShaderTechnique_UserObject* CreateTechnique(TQMT_D3D_Renderer* Renderer,
                                                         IQMT_D3D12_Shader_Manager*,
                                                         const QString& Name) override;
  void SetUnloadAll(TQMT_D3D_Renderer*, bool) override {}
  ComputeTechnique* Mipmap = nullptr;
  ComputeTechnique* RGBtoYUV = nullptr;
};

}  // namespace lvtest
