/*
 * Stores the presentation settings of a few heads in plain memory and counts the calls that a
 * renderer makes on them. The factory builds one manager on request, and that manager answers with
 * two presets of two heads each, one current and one rendered. A test then reads the counters and
 * the stored fields directly.
 */
#pragma once
// A multi-head preset built from a table of heads, its manager, and the factory that hands the
// manager to a renderer under construction.

#include "render/core/QMT_D3D_Renderer.h"

#include <vector>

namespace lvtest {

struct TTablePreset final : TQMT_MultiAdapterPresentationConfiguration_PresetView {
  explicit TTablePreset(int Heads) : Heads(size_t(Heads)) {}
  void ObjectCS_Enter() override {}
  void ObjectCS_Leave() override {}
  int32_t GetAdaptersCount() override { return int32_t(Heads.size()); }
  TQMT_SingleAdapterPresentationConfiguration* GetAdapterConfig(int32_t Index) override {
    // The range check comes before the cast, because -1 as size_t would become a huge index. The
    // pointer leads into the vector, so it holds only until Heads is resized.
    return Index >= 0 && Index < int32_t(Heads.size()) ? &Heads[size_t(Index)] : nullptr;
  }
  bool Update_Preset() override {
    ++Layouts;
    return false;
  }
  void SetSoftedgeCorrectionOffset(float V) override { Store(FSoftedgeCorrectionOffset, V); }
  void SetSoftedgeCorrectionOffsetY(float V) override { Store(FSoftedgeCorrectionOffsetY, V); }
  void SetSoftedgeCorrectionOffsetCenterBrightness(int32_t V) override { Store(FSoftedgeCorrectionOffsetCenterBrightness, V); }
  bool CheckFor_RendererReInit_BecauseMultiheadSettingsChanged() override { return false; }
  template <class T>
  void Store(T& Field, T V) {
    // Storing an equal value still counts: setting 0.5 twice gives two Stores.
    Field = V;
    ++Stores;
  }
  std::vector<TQMT_SingleAdapterPresentationConfiguration> Heads;
  int Layouts = 0, Stores = 0;
};

struct TTableManager final : TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView {
  TTablePreset Current{2}, Rendered{2};
  int Tags = 0;
  TQMT_MultiAdapterPresentationConfiguration_PresetView* CurrentPreset() override { return &Current; }
  TQMT_MultiAdapterPresentationConfiguration_PresetView* CurrentPreset_Rendered() override { return &Rendered; }
  void IncLastChangeTAG() override { ++Tags; }
};

struct TManagerFactory final : IQMT_RendererSubsystemFactory {
  // Points to the latest manager handed out and is never deleted here; a second request overwrites
  // it.
  TTableManager* Made = nullptr;
  TQMT_Renderer_OwnedObject* CreateOwned(TQMT_D3D_Renderer*, TQMT_RendererOwnedKind Kind) override {
    if (Kind != TQMT_RendererOwnedKind::AdapterConfigurator) return nullptr;
    return Made = new TTableManager;
  }
  IQMT_D3D12_Shader_Manager* CreateShaderManager(TQMT_D3D_Renderer*) override { return nullptr; }
  IQMT_D3D12_ShaderTechnique_UserObject* CreateTechnique(TQMT_D3D_Renderer*, IQMT_D3D12_Shader_Manager*,
                                                         const QString&) override {
    return nullptr;
  }
};

}  // namespace lvtest
