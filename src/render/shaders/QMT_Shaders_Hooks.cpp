#include "render/shaders/QMT_Shaders_Hooks.h"

#include "render/shaders/QMT_D3D12_Shader_UserObject.h"

namespace {

// The objects of the subsystems above the shader effects are not built yet: none of them.
class TShadersFactory : public IQMT_RendererSubsystemFactory {
 public:
  TQMT_Renderer_OwnedObject* CreateOwned(TQMT_D3D_Renderer*, TQMT_RendererOwnedKind) override { return nullptr; }
  IQMT_D3D12_Shader_Manager* CreateShaderManager(TQMT_D3D_Renderer* Renderer) override {
    return new TQMT_D3D12_Shader_Manager(Renderer);
  }
  // The handle is named; its owner binds it to an effect file and technique.
  IQMT_D3D12_ShaderTechnique_UserObject* CreateTechnique(TQMT_D3D_Renderer*, IQMT_D3D12_Shader_Manager* Manager,
                                                         const QString& TechniqueName) override {
    return new TQMT_D3D12_ShaderTechnique_UserObject(dynamic_cast<TQMT_D3D12_Shader_Manager*>(Manager),
                                                     TechniqueName);
  }
};

TShadersFactory g_Factory;

void RemoveRootSignature(TQMT_Renderer_D3D12_RootSignature* RootSignature) {
  if (TQMT_D3D12_Shader_Manager* m = ProcessShaderManager()) m->RootSignature_Remove(RootSignature);
}

}  // namespace

void InstallShadersHooks() {
  SetRendererSubsystemFactory(&g_Factory);
  SetRootSignatureRemoveHook(&RemoveRootSignature);
}

void RemoveShadersHooks() {
  SetRootSignatureRemoveHook(nullptr);
  SetRendererSubsystemFactory(nullptr);
}
