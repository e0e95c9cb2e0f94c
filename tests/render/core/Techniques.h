#pragma once
// Technique handles standing in for the shader effects' ones: the renderer's compute passes,
// compiled from its own GLSL with shaderc, and the two 2D quad techniques. Ready can be
// switched off to play a technique that is still compiling (or never compiles).

#include "render/core/QMT_D3D_Renderer.h"
#include "render/shaders/QMT_D3D12_Shader_UserObject.h"

#include <atomic>
#include <memory>
#include <vector>

namespace lvtest {

enum class ShaderStage { Vertex, Fragment, Compute };
// SPIR-V of a GLSL source (empty, with a test failure, when it does not compile).
std::vector<uint8_t> CompileGLSL(const char* Source, ShaderStage Stage);
// SPIR-V of HLSL compiled as effect code is (registers kept as bindings).
std::vector<uint8_t> CompileHLSL(const char* Source, ShaderStage Stage);
std::vector<uint8_t> CompileShader(const char* Source, ShaderStage Stage, bool Hlsl);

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

// The 2D quads: the unit quad's vertices (position, u v at byte 28, 52-byte stride), the 14
// root constants as push constants. Untextured: black with the alpha of cColor over the target
// (a fade); textured: the texture at root parameter 1 times cColor, flipped when bFlipImage.
class QuadTechnique : public IQMT_D3D12_ShaderTechnique_UserObject {
 public:
  QuadTechnique(TQMT_D3D_Renderer* Renderer, const QString& Name, bool Textured)
      : FRenderer(Renderer), FName(Name), FTextured(Textured) {}
  ~QuadTechnique() override { DeInit(true); }
  bool BeginUsage_IfValid(TQMT_Renderer_D3D12_RootSignature*, uint32_t, bool) override { return false; }
  bool BeginUsage_IfValid(TQMT_Renderer_Surface* FinalRenderTarget, TQMT_Renderer_DepthStencilSurface*,
                          TQMT_Renderer_D3D12_RootSignature*, uint32_t TimeToWaitFor, bool) override;
  bool Activate_Pass(TQMT_D3D12_Renderer_CommandManager* CommandManager, int32_t, int32_t) override;
  void EndUsage() override { ++Ends; }
  bool DeInit(bool) override;

  std::atomic<bool> Ready{true};
  std::atomic<int32_t> Attempts{0}, Begins{0}, Ends{0};
  uint32_t LastWait = 0;

 private:
  TQMT_D3D_Renderer* FRenderer;
  QString FName;
  bool FTextured;
  TQMT_Renderer_D3D12_RootSignature FRootSignature;
  std::unique_ptr<TQMT_Renderer_D3D12_RenderState> FState;
  DXGI_FORMAT FFormat = 0;
  std::vector<uint8_t> FVS, FPS;
};

// A handle whose technique never becomes ready (one still compiling, or one that only marks a
// technique as an object's own): every use of it fails.
struct NeverReadyTechnique : IQMT_D3D12_ShaderTechnique_UserObject {
  bool BeginUsage_IfValid(TQMT_Renderer_D3D12_RootSignature*, uint32_t, bool) override { return false; }
  bool BeginUsage_IfValid(TQMT_Renderer_Surface*, TQMT_Renderer_DepthStencilSurface*,
                          TQMT_Renderer_D3D12_RootSignature*, uint32_t, bool) override {
    return false;
  }
  bool Activate_Pass(TQMT_D3D12_Renderer_CommandManager*, int32_t, int32_t) override { return false; }
  void EndUsage() override {}
  bool DeInit(bool) override { return true; }
};

// Installs a factory that gives the renderer the compute and the quad techniques (others: none).
class TechniqueFactory : public IQMT_RendererSubsystemFactory {
 public:
  TechniqueFactory();
  ~TechniqueFactory() override;
  TQMT_Renderer_OwnedObject* CreateOwned(TQMT_D3D_Renderer*, TQMT_RendererOwnedKind) override {
    return nullptr;
  }
  IQMT_D3D12_Shader_Manager* CreateShaderManager(TQMT_D3D_Renderer*) override { return nullptr; }
  IQMT_D3D12_ShaderTechnique_UserObject* CreateTechnique(TQMT_D3D_Renderer* Renderer,
                                                         IQMT_D3D12_Shader_Manager*,
                                                         const QString& Name) override;
  ComputeTechnique* Mipmap = nullptr;
  ComputeTechnique* RGBtoYUV = nullptr;
  QuadTechnique* Quad = nullptr;
  QuadTechnique* TexturedQuad = nullptr;
};

// The renderer's global handles swapped for the shader effects' own, bound through the
// renderer's table to the base effect files shipped in resources/; given back on destruction.
class BaseShaderTechniques {
 public:
  BaseShaderTechniques(TQMT_D3D_Renderer& Renderer, TQMT_D3D12_VkDevice* Device);
  ~BaseShaderTechniques();
  // Waits (up to a minute) until the handle's technique gives its render states.
  static bool BecomesValid(const TQMT_D3D_Renderer::TGlobalTechnique& T, TQMT_D3D_Renderer& Renderer);

 private:
  TQMT_D3D_Renderer& FRenderer;
  QString FProgramFolder;
  std::unique_ptr<TQMT_D3D12_Shader_Manager> FManager;
  std::vector<std::unique_ptr<TQMT_D3D12_ShaderTechnique_UserObject>> FHandles;
  std::vector<IQMT_D3D12_ShaderTechnique_UserObject*> FSaved;
};

}  // namespace lvtest
