#pragma once
// What the warp and mask editors' frames share: the preview window and the frame's own swap
// chain on the renderer's device, one paint (Prepare, draw, Present), the 10 ms autosave tick
// and its save window, and the guarded selection of a name in the name list.

#include "multihead/QMT_EditorPreviewWindow.h"

#include "platform/Win32_Types.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QTimer;
class TQMT_D3D_Renderer;
class TQMT_D3D12_Renderer_CommandManager;
class TQMT_ExtraWindowedSwapChain;

class TQMT_EditorFrame : public QWidget, public IQMT_EditorPreviewOwner {
 public:
  explicit TQMT_EditorFrame(QWidget* AOwner);
  ~TQMT_EditorFrame() override;

  TQMT_ExtraWindowedSwapChain* ExtraWindowedSwapChain() const { return FExtraWindowedSwapChain.get(); }
  TQMT_EditorPreviewWindow* PreviewWindow() const { return FPreview; }
  void RequestPaint() override;
  bool SavePending() const { return NeedsSavingTimer != 0; }
  // The program-clock time (low 32 bits) of the first unsaved change; 0 when none.
  uint32_t FirstUnsavedChange() const { return NeedsSavingTimer; }
  // Tests drive the autosave by hand.
  void StopAutosaveTimer();
  // One autosave tick at the program clock's NowMS (ms).
  virtual void AutosaveStep(int64_t NowMS) = 0;

 protected:
  // The preview window inside its widget container, a child of Parent.
  QWidget* CreatePreview(QWidget* Parent);
  // A swap chain of R's device for the preview; none without a renderer.
  void AttachSwapChain(TQMT_D3D_Renderer* R);
  void DetachSwapChain();
  // Prepare, Draw on the swap chain's command manager, Present. A Draw answering S_FALSE (a step
  // not ready yet) asks for another paint. True when Draw succeeded.
  bool PaintWith(const std::function<HRESULT(TQMT_D3D12_Renderer_CommandManager*)>& Draw, const QString& LogTag);
  // Selects the entry equal to Name (case ignored), or none; the list's handler sees
  // FSelectName_Rekursion set meanwhile.
  void SelectNameIn(QComboBox* Box, const QString& Name);
  // Opens the save window at the first unsaved change.
  void MarkUnsaved();
  // 100 ms have passed since the first unsaved change.
  bool SaveDue(int64_t NowMS) const;
  // The dialog's modal loop ends with nothing left to edit.
  void CloseWindow();

  // Sets a flag for a scope.
  struct TFlagScope {
    bool& Flag;
    explicit TFlagScope(bool& F) : Flag(F) { Flag = true; }
    ~TFlagScope() { Flag = false; }
  };

  bool FSelectName_Rekursion = false;
  bool WithinAssignment = false;
  uint32_t NeedsSavingTimer = 0;
  TQMT_EditorPreviewWindow* FPreview = nullptr;
  std::unique_ptr<TQMT_ExtraWindowedSwapChain> FExtraWindowedSwapChain;
  QTimer* Timer_Autosave = nullptr;
};
