#pragma once
// TQMT_WarpConfiguration_Manager: every picture and soft-edge mask warp in use, by file name,
// the names of the warp files in the warp folder, the screen warp (name and switch), the base
// warp and the change tag views poll. The renderer owns one (factory kind WarpManager).
//
// The tables change only under the renderer's Rendering mutex, so the render thread, which
// reads them holding it, never sees one half-changed. The render thread never opens a file: a
// name it does not find is queued and created by the main thread's next IdleAction.

#include "multihead/QMT_WarpConfiguration.h"
#include "render/core/QMT_D3D_Renderer_Hooks.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class TQMT_D3D_Renderer;
class TQMT_MultiAdapterPresentationConfiguration_Preset;

// What a save pushes to the LAN group's clients (server edition); default nothing.
struct IMultiheadLANGroupHook {
  virtual ~IMultiheadLANGroupHook() = default;
  virtual void ForceUpdateWarpFileToClientsUsingIt(const QString& FileName) = 0;
  virtual void ForceUpdateSoftedgeMaskFileToClientsUsingIt(const QString& FileName) = 0;
};
void SetMultiheadLANGroupHook(IMultiheadLANGroupHook* Hook);
IMultiheadLANGroupHook* MultiheadLANGroupHook();  // nullptr: nothing is pushed

class TQMT_WarpConfiguration_Manager final : public IQMT_RendererWarpManager {
 public:
  explicit TQMT_WarpConfiguration_Manager(TQMT_D3D_Renderer* Assigned_Renderer);
  ~TQMT_WarpConfiguration_Manager() override;

  TQMT_D3D_Renderer* Assigned_Renderer() const { return FAssigned_Renderer; }
  float Version() const { return FVersion; }
  int32_t LastChangeTAG() const { return FLastChangeTAG.load(); }
  void IncLastChangeTAG() { FLastChangeTAG.fetch_add(1); }

  TQMT_WarpConfiguration* GetWarpByName(const QString& WarpFileName) override;
  TQMT_WarpConfiguration* GetSoftedgeWarpByName(const QString& WarpFileName);
  TQMT_WarpConfiguration* GetWarpByHead(int32_t) { return nullptr; }
  // Never reads a file: a warp not loaded yet is queued for IdleAction and nullptr returned.
  TQMT_WarpConfiguration* FindLoadedOrQueue(const QString& WarpFileName, TQMT_WarpType Type);
  TQMT_WarpConfiguration* BaseWarp() override;
  bool CheckWarpFileName(QString& WarpName, const TFileTypeDescr& Ending) const;
  static QString FileNameToWarpName(const QString& FileName);

  void UpdateAvailableWarpNames();
  void UpdateAvailableSoftedgeWarpNames();
  bool AddAvailableWarpsToStrings(QStringList* Strings, bool UpdateAvailableWarps, bool ClearStrings);
  bool AddAvailableSoftedgeWarpsToStrings(QStringList* Strings, bool UpdateAvailableWarps, bool ClearStrings);
  QString GetAvailableWarpName(int32_t Index) const;
  QString GetAvailableSoftedgeWarpName(int32_t Index) const;
  int32_t AvailableWarpCount() const { return int32_t(FAvailableWarpNames.size()); }
  int32_t AvailableSoftedgeWarpCount() const { return int32_t(FAvailableSoftedgeWarpNames.size()); }

  bool WarpEnabledForHead(int32_t HeadID) override;
  bool UpdateWarpIfUsed(const QString& WarpFileName);
  void ResetWarps() override;
  void UnloadWarps();
  bool TemporaryMasterWarpForCurrentlyEditedWarp_ForcePrepare(TQMT_WarpConfiguration* SenderWarp);
  const QString& TemporaryMasterWarpForCurrentlyEditedWarp() const { return FTemporaryMasterWarpForCurrentlyEditedWarp; }
  void SetTemporaryMasterWarpForCurrentlyEditedWarp(const QString& Value);

  bool GlobalWarpEnabled() const override { return FGlobalWarpEnabled.load(); }
  void SetGlobalWarpEnabled(bool Value) override { FGlobalWarpEnabled = Value; }
  QString GlobalWarpName() const override;
  void SetGlobalWarpName(const QString& Value) override;
  void IdleAction() override;

  // The renderer's Rendering lock for the caller's scope (true without one); waits without limit.
  TRenderingLock LockRendering() const;
  // The rendered preset the renderer draws, nullptr without one.
  TQMT_MultiAdapterPresentationConfiguration_Preset* RenderedPreset() const;
  bool RendererActuallyMultihead() const;

 private:
  using TTable = std::map<QString, std::unique_ptr<TQMT_WarpConfiguration>>;  // keys lower-cased
  TQMT_WarpConfiguration* GetByName(const QString& WarpFileName, TQMT_WarpType Type, bool MayLoad);
  void UpdateNames(QStringList& Names, const QString& Extension);

  QString FTemporaryMasterWarpForCurrentlyEditedWarp;
  TQMT_WarpConfiguration* FTemporaryMasterWarpForCurrentlyEditedWarp_Configuration = nullptr;
  TQMT_D3D_Renderer* FAssigned_Renderer = nullptr;
  float FVersion = 1.02f;
  QStringList FAvailableWarpNames, FAvailableSoftedgeWarpNames;  // sorted, case-insensitive
  TTable FLoadedWarps, FLoadedSoftedgeWarps;
  std::atomic<bool> FGlobalWarpEnabled{false};
  mutable std::mutex FGlobalWarpName_CS;
  QString FGlobalWarpName = QStringLiteral("user warp");
  std::unique_ptr<TQMT_WarpConfiguration> FBaseWarp;
  std::atomic<int32_t> FLastChangeTAG{1};
  // Names the render thread asked for and did not find, with their kind.
  std::mutex FPending_CS;
  std::vector<std::pair<QString, TQMT_WarpType>> FPending;
};
