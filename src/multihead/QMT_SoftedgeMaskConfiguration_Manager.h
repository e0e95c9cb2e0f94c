#pragma once
// TQMT_SoftedgeMaskConfiguration_Manager: every soft-edge mask in use, by file name, and the
// names of the mask files in the mask folder. The renderer owns one (factory kind
// SoftedgeMaskManager).
//
// The table changes only under the renderer's Rendering mutex. The render thread never opens a
// file: a name it does not find is queued and made by the main thread's next IdleAction.

#include "multihead/QMT_SoftedgeMaskConfiguration.h"
#include "render/core/QMT_D3D_Renderer_Hooks.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TQMT_D3D_Renderer;
class TQMT_MultiAdapterPresentationConfiguration_Preset;

class TQMT_SoftedgeMaskConfiguration_Manager final : public IQMT_RendererSoftedgeMaskManager {
 public:
  explicit TQMT_SoftedgeMaskConfiguration_Manager(TQMT_D3D_Renderer* Assigned_Renderer);
  ~TQMT_SoftedgeMaskConfiguration_Manager() override;

  TQMT_D3D_Renderer* Assigned_Renderer() const { return FAssigned_Renderer; }
  float Version() const { return FVersion; }
  int32_t LastChangeTAG() const { return FLastChangeTAG.load(); }
  void IncLastChangeTAG() { FLastChangeTAG.fetch_add(1); }

  // Main thread: loads (or writes the initial file of) a mask on first use.
  TQMT_SoftedgeMaskConfiguration* GetSoftedgeMaskByName(const QString& SoftedgeMaskFileName);
  // Any thread: never reads a file; a mask not loaded yet is queued for IdleAction.
  TQMT_SoftedgeMaskConfiguration* FindLoadedOrQueue(const QString& SoftedgeMaskFileName);
  TQMT_SoftedgeMaskConfiguration* GetSoftedgeMaskByHead(int32_t HeadID, int32_t Area);
  bool CheckSoftedgeMaskFileName(QString& SoftedgeMaskName) const;
  static QString FileNameToSoftedgeMaskName(const QString& FileName);

  void UpdateAvailableSoftedgeMaskNames();
  bool AddAvailableSoftedgeMasksToStrings(QStringList* Strings, bool UpdateAvailableSoftedgeMasks,
                                          bool ClearStrings);
  QString GetAvailableSoftedgeMaskName(int32_t Index) const;
  int32_t AvailableSoftedgeMaskCount() const { return int32_t(FAvailableSoftedgeMaskNames.size()); }
  int32_t LoadedSoftedgeMaskCount() const { return int32_t(FLoadedSoftedgeMasks.size()); }

  bool UpdateSoftedgeMaskIfUsed(const QString& SoftedgeMaskFileName);
  void ResetSoftedgeMasks() override;
  void UnloadSoftedgeMasks();
  void IdleAction() override;

  // The renderer's Rendering lock for the caller's scope (true without one); waits without limit.
  TRenderingLock LockRendering() const;
  TQMT_MultiAdapterPresentationConfiguration_Preset* RenderedPreset() const;

 private:
  TQMT_SoftedgeMaskConfiguration* GetByName(const QString& SoftedgeMaskFileName, bool MayLoad);

  TQMT_D3D_Renderer* FAssigned_Renderer = nullptr;
  float FVersion = 1.01f;
  QStringList FAvailableSoftedgeMaskNames;  // sorted, case-insensitive
  std::map<QString, std::unique_ptr<TQMT_SoftedgeMaskConfiguration>>
      FLoadedSoftedgeMasks;  // keys lower-cased
  std::atomic<int32_t> FLastChangeTAG{1};
  std::mutex FPending_CS;
  std::vector<QString> FPending;
};
