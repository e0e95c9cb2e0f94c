#include "multihead/Multihead_Hooks.h"

#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"

#include "render/core/QMT_D3D_Renderer_Hooks.h"

namespace {

class TMultiheadRendererFactory final : public IQMT_RendererSubsystemFactory {
 public:
  IQMT_RendererSubsystemFactory* FNext = nullptr;

  TQMT_Renderer_OwnedObject* CreateOwned(TQMT_D3D_Renderer* Renderer, TQMT_RendererOwnedKind Kind) override {
    if (Kind == TQMT_RendererOwnedKind::AdapterConfigurator)
      return new TQMT_MultiAdapterPresentationConfiguration_Preset_Manager(Renderer, true, QStringLiteral("Current"));
    return FNext ? FNext->CreateOwned(Renderer, Kind) : nullptr;
  }
  IQMT_D3D12_Shader_Manager* CreateShaderManager(TQMT_D3D_Renderer* Renderer) override {
    return FNext ? FNext->CreateShaderManager(Renderer) : nullptr;
  }
  IQMT_D3D12_ShaderTechnique_UserObject* CreateTechnique(TQMT_D3D_Renderer* Renderer, IQMT_D3D12_Shader_Manager* Manager,
                                                         const QString& TechniqueName) override {
    return FNext ? FNext->CreateTechnique(Renderer, Manager, TechniqueName) : nullptr;
  }
  IQMT_TexImage* CreateTexImage(const QString& ResourceName, bool IsBitmapResource) override {
    return FNext ? FNext->CreateTexImage(ResourceName, IsBitmapResource) : nullptr;
  }
};

TMultiheadRendererFactory g_Factory;

}  // namespace

void InstallMultiheadHooks() {
  if (RendererSubsystemFactory() == &g_Factory) return;
  g_Factory.FNext = RendererSubsystemFactory();
  SetRendererSubsystemFactory(&g_Factory);
}

void RemoveMultiheadHooks() {
  if (RendererSubsystemFactory() != &g_Factory) return;
  SetRendererSubsystemFactory(g_Factory.FNext);
  g_Factory.FNext = nullptr;
}
