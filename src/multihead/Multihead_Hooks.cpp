/*
 * Connects the multi-head features to the renderer and the user interface through three objects
 * that live as long as the program: a subsystem factory, a head layout and the editor launcher.
 * Installing passes their addresses to the hooks, and removing takes them back. The layout and the
 * launcher store no renderer; they load the global pointer on each call and fall back to a single
 * head, or to refusing the edit, when it is null.
 */
#include "multihead/Multihead_Hooks.h"

#include "multihead/QMT_MultiheadPresentationPreset_HeadConfigurator_Editor_Frame.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "multihead/QMT_ORV_OpenVR_Manager.h"
#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"
#include "multihead/QMT_SoftedgeMask_Editor_Dialog.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"
#include "multihead/QMT_Warp_Editor_Dialog.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Hooks.h"
#include "render/core/QMT_D3D_Renderer_VisualHeads.h"

#include <algorithm>

namespace {

// The new object is returned as a bare pointer and not remembered here. Kinds that are not matched
// must reach the base class, which passes them along the chain; without that last call the other
// subsystems would not be made.
class TMultiheadRendererFactory final : public TQMT_ChainedRendererSubsystemFactory {
 public:
  TQMT_Renderer_OwnedObject* CreateOwned(TQMT_D3D_Renderer* Renderer, TQMT_RendererOwnedKind Kind) override {
    if (Kind == TQMT_RendererOwnedKind::AdapterConfigurator)
      return new TQMT_MultiAdapterPresentationConfiguration_Preset_Manager(Renderer, true, QStringLiteral("Current"));
    if (Kind == TQMT_RendererOwnedKind::WarpManager) return new TQMT_WarpConfiguration_Manager(Renderer);
    if (Kind == TQMT_RendererOwnedKind::SoftedgeMaskManager) return new TQMT_SoftedgeMaskConfiguration_Manager(Renderer);
    if (Kind == TQMT_RendererOwnedKind::OpenVR_Manager) return new TORV_OpenVR_Manager();
    return TQMT_ChainedRendererSubsystemFactory::CreateOwned(Renderer, Kind);
  }
};

TMultiheadRendererFactory g_Factory;

// The heads of the preset the running renderer draws with; one mono head outside multi-head
// mode or without a renderer.
class TRenderedHeads final : public IVisualHeadLayout {
 public:
  bool MultiheadMode() override {
    TQMT_D3D_Renderer* r = Renderer();
    return r != nullptr && r->ActuallyUsingMultiheadMode();
  }
  int32_t HeadCount() override {
    // The 1 stands when the callback does not run, and the max keeps it for an empty preset: 0
    // adapters count as 1 head, 3 as 3.
    int32_t n = 1;
    WithRenderedPreset([&](TQMT_MultiAdapterPresentationConfiguration_PresetView& p) { n = std::max(p.GetAdaptersCount(), 1); });
    return n;
  }
  // An index below 0 or past the last adapter, or a missing configuration, answers false, so
  // callers need not check the range.
  bool HeadIsRightEye(int32_t Head) override {
    bool right = false;
    WithRenderedPreset([&](TQMT_MultiAdapterPresentationConfiguration_PresetView& p) {
      TQMT_SingleAdapterPresentationConfiguration* h =
          Head >= 0 && Head < p.GetAdaptersCount() ? p.GetAdapterConfig(Head) : nullptr;
      right = h != nullptr && h->EyeType == etStereo3DRightEye;
    });
    return right;
  }
  // Without a preset manager head 0 stands for the only visible head.
  bool IsAVisibleHeadInList(const std::vector<int32_t>& List) override {
    TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* m = Presets();
    return m != nullptr ? m->IsAVisibleHeadInList(List) : IsHeadInList(0, List);
  }
  bool IsHeadInList(int32_t Head, const std::vector<int32_t>& List) override {
    if (TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* m = Presets()) return m->IsHeadInList(Head, &List);
    // An empty list means every head. With {1, 2}, head 0 is not in the list and head 2 is.
    return List.empty() || std::find(List.begin(), List.end(), Head) != List.end();
  }

 private:
  static TQMT_D3D_Renderer* Renderer() { return GlobalRenderer.load(); }
  // The cast gives null when the renderer's configurator is of another type, and callers then use
  // their single-head answer.
  static TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* Presets() {
    TQMT_D3D_Renderer* r = Renderer();
    return r != nullptr ? dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(r->AdapterConfigurator())
                        : nullptr;
  }
  // Runs F on the rendered preset under its read section, only in multi-head mode.
  template <class F>
  void WithRenderedPreset(F&& Fn) {
    // The pointer is loaded once, so the tests and the use below concern the same renderer. On an
    // early return Fn does not run, so callers set their default result beforehand.
    TQMT_D3D_Renderer* r = Renderer();
    if (r == nullptr || !r->ActuallyUsingMultiheadMode() || r->AdapterConfigurator() == nullptr) return;
    TQMT_MultiAdapterPresentationConfiguration_PresetView* p = r->AdapterConfigurator()->CurrentPreset_Rendered();
    if (p == nullptr) return;
    // The read section lasts until Fn returns; Fn must copy out what it needs and not keep the
    // reference.
    TPresetViewReadScope read(p);
    Fn(*p);
  }
};
TRenderedHeads g_Heads;

// The head preset editor's "Edit" buttons: the warp editor on the head's warp or on a side's
// soft-edge warp, the mask editor on a side's mask; Name takes the one the editor ended on.
class THeadEditors final : public IHeadEditorWarpAndMaskEditors {
 public:
  // Name is both input and output: it selects the warp and is changed only when the editor reports
  // success. Without a manager or a matching warp the result is false and Name stays as it was.
  bool EditWarp(QString& Name, TQMT_SingleAdapterPresentationConfiguration* Head) override {
    TQMT_WarpConfiguration_Manager* m = Warps();
    return m && RunWarpEditor(m->GetWarpByName(Name), Name, Head, weemDododizeWarp);
  }
  bool EditMaskWarp(QString& Name, TQMT_SingleAdapterPresentationConfiguration* Head,
                    TQMT_ViewportSoftedgeArea Area) override {
    TQMT_WarpConfiguration_Manager* m = Warps();
    // The centre is not a side and has no edge to edit, so it is refused before the cast to an
    // editing mode.
    if (!m || Area == vsaCenter) return false;
    // The sides are numbered alike in both: left, right, top, bottom after the centre.
    return RunWarpEditor(m->GetSoftedgeWarpByName(Name), Name, Head, TQMT_WarpEditorEditingMode(Area));
  }
  bool EditMask(QString& Name, TQMT_SingleAdapterPresentationConfiguration* Head,
                TQMT_ViewportSoftedgeArea Area) override {
    TQMT_D3D_Renderer* r = GlobalRenderer.load();
    auto* m = r ? dynamic_cast<TQMT_SoftedgeMaskConfiguration_Manager*>(r->FSoftedgeMaskManager) : nullptr;
    TQMT_SoftedgeMaskConfiguration* mask = m ? m->GetSoftedgeMaskByName(Name) : nullptr;
    if (!mask) return false;
    // The editor works on a copy of the name, so a cancelled dialog leaves the caller's Name
    // alone. A head ID of -1 tells it that no head was given.
    QString out = mask->Name();
    if (!QMT_SoftedgeMaskEditorDialog().Execute(mask, &out, Head, Head ? Head->HeadID : -1, Area)) return false;
    Name = out;
    return true;
  }

 private:
  static TQMT_WarpConfiguration_Manager* Warps() {
    TQMT_D3D_Renderer* r = GlobalRenderer.load();
    return r ? dynamic_cast<TQMT_WarpConfiguration_Manager*>(r->FWarpManager) : nullptr;
  }
  // Shared by both warp entry points, which differ only in how the warp is looked up and in the
  // mode. A failed lookup arrives here as a null Warp.
  static bool RunWarpEditor(TQMT_WarpConfiguration* Warp, QString& Name, TQMT_SingleAdapterPresentationConfiguration* Head,
                            TQMT_WarpEditorEditingMode Mode) {
    if (!Warp) return false;
    QString out = Warp->Name();
    if (!QMT_WarpEditorDialog().Execute(Warp, &out, Head ? Head->HeadID : -1, Mode)) return false;
    Name = out;
    return true;
  }
};
THeadEditors g_HeadEditors;

}  // namespace

void InstallMultiheadHooks() {
  g_Factory.Install();
  SetVisualHeadLayout(&g_Heads);
  SetHeadEditorWarpAndMaskEditorsHook(&g_HeadEditors);
}

// Undoes the installation in reverse order, with the factory that was installed first removed
// last.
void RemoveMultiheadHooks() {
  SetHeadEditorWarpAndMaskEditorsHook(nullptr);
  SetVisualHeadLayout(nullptr);
  g_Factory.Remove();
}
