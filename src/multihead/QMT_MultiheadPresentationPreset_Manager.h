#pragma once
// TQMT_MultiAdapterPresentationConfiguration_Preset_Manager: the 14 built-in presets and the
// preset files of the multi-head presets folder, the current preset (edited, chosen), the
// rendered preset (what the renderer draws, derived from the current preset and the
// heads-to-show list) and the current-preset file that survives a restart.
//
// Lock order: FAccessCS, then the renderer's Rendering mutex (at most 10000 ms), then a preset's
// own section. LoadCurrentPreset and the heads-to-show setters take the Rendering mutex first.

#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TQMT_D3D_Renderer;

class TQMT_MultiAdapterPresentationConfiguration_Preset_Manager final
    : public TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView {
 public:
  // CurrentPrefix: the current-preset file's name without folder and extension ("Current" when
  // empty). Loads the presets, the current preset and, with KeepsRenderedPresetFile, the rendered
  // preset's own file. That file is named after the preset, so only the renderer's manager may
  // keep it; a second manager (the LAN server's) would write its own copy over it.
  TQMT_MultiAdapterPresentationConfiguration_Preset_Manager(TQMT_D3D_Renderer* Assigned_Renderer,
                                                            bool UpdateToRendererMode,
                                                            const QString& CurrentPrefix = QString(),
                                                            bool KeepsRenderedPresetFile = true);
  // Saves the current preset (asking) and, when it keeps it, the rendered preset (forced).
  ~TQMT_MultiAdapterPresentationConfiguration_Preset_Manager() override;

  // Lockable (std::scoped_lock): the preset list and the current preset stay as they are.
  void lock() { FAccessCS.lock(); }
  void unlock() { FAccessCS.unlock(); }

  TQMT_D3D_Renderer* Assigned_Renderer() const { return FAssigned_Renderer; }
  bool UpdateToRendererMode() const { return FUpdateToRendererMode; }
  bool KeepsRenderedPresetFile() const { return FKeepsRenderedPresetFile; }
  const QString& Current_Prefix() const { return FCurrent_Prefix; }
  QString CurrentFileName();
  int32_t LastChangeTAG() const { return FLastChangeTAG.load(); }
  void IncLastChangeTAG() override;

  TQMT_MultiAdapterPresentationConfiguration_PresetView* CurrentPreset() override { return FCurrentPreset.get(); }
  TQMT_MultiAdapterPresentationConfiguration_PresetView* CurrentPreset_Rendered() override {
    return FCurrentPreset_Rendered.get();
  }
  TQMT_MultiAdapterPresentationConfiguration_Preset* GetCurrentPreset() { return FCurrentPreset.get(); }
  TQMT_MultiAdapterPresentationConfiguration_Preset* GetCurrentPreset_Rendered() {
    return FCurrentPreset_Rendered.get();
  }
  TQMT_MultiAdapterPresentationConfiguration_Preset* CurrentPresetPTR() const { return FCurrentPresetPTR; }

  void LoadPresets(bool LoadOnlyNoUpdate);
  void LoadPresetFiles(bool LoadOnlyNoUpdate);
  bool AddAndLoadPreset(const QString& aFileName, bool LoadOnlyNoUpdate);
  bool LoadCurrentPreset(const QString& aFileName);
  void SaveCurrentPreset(bool ForceSave, bool SaveCurrentFile, bool SavePresetFile);
  void DeleteCurrentPreset();
  void DeletePreset(const QString& aName);
  bool ExistsPreset(const QString& aName, int32_t* Index = nullptr, QString* pFileName = nullptr);
  TQMT_MultiAdapterPresentationConfiguration_Preset* GetPresets(int32_t Index);
  int32_t GetPresetsCount();

  void SetCurrentPreset(TQMT_MultiAdapterPresentationConfiguration_Preset* Value);
  void SetCurrentHeadsToShowCount(int32_t Value) override;
  int32_t CurrentHeadsToShowCount() const override { return FHeadsToShowCount; }
  void SetCurrentHeadToShow(int32_t Index, int32_t Value) override;
  int32_t GetCurrentHeadToShow(int32_t Index) const override;
  // The heads-to-show dialog; nothing for a preset a LAN-group server drives. True on OK.
  bool ExecuteHeadsToShowDialog() override;
  QString CurrentHeadsToShowDescription();

  bool IsAVisibleHeadInList(const std::vector<int32_t>& LoadOnHeadsList);
  bool IsHeadInList(int32_t HeadNr, const std::vector<int32_t>* LoadOnHeadsList);

 private:
  void BuildBuiltInPresets();
  // The renderer's Rendering lock within TimeOut for the caller's scope; true without a renderer.
  TRenderingLock LockRendering(uint32_t TimeOut) const;
  bool RendererActuallyMultihead() const;
  QString PresetFileForName(const QString& aName) const;

  std::recursive_mutex FAccessCS;
  bool FUpdateToRendererMode = false;
  bool FKeepsRenderedPresetFile = true;
  QString FCurrent_Prefix;
  QString FCurrentHeadsToShowDescription;
  TQMT_D3D_Renderer* FAssigned_Renderer = nullptr;
  std::vector<std::unique_ptr<TQMT_MultiAdapterPresentationConfiguration_Preset>> FPresets;
  std::unique_ptr<TQMT_MultiAdapterPresentationConfiguration_Preset> FCurrentPreset;
  TQMT_MultiAdapterPresentationConfiguration_Preset* FCurrentPresetPTR = nullptr;
  std::unique_ptr<TQMT_MultiAdapterPresentationConfiguration_Preset> FCurrentPreset_Rendered;
  std::atomic<int32_t> FLastChangeTAG{1};
  int32_t FHeadsToShowCount = 0;
  std::vector<int32_t> FHeadsToShowList;
};
