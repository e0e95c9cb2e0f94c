/*
 * Answers what other folders ask about the running visual engine: device status, settings,
 * interactivity value sets, the play position and the shaders' base technique names. Most calls
 * load the global manager anew, walk from it to one device or setting and return a neutral value
 * as soon as a link is null. The LAN-group calls go to InteractivityLANGroup() instead and do not
 * look at the engine. Status and value pointers lead straight into the devices, so a caller holds
 * no copy and must not use them beyond the device's life. The adapters keep no state of their own.
 */
#include "visual/Visual_EngineLinks.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_D3D_Image_Engine.h"
#include "visual/LumaVISO_DuzevDevice.h"
#include "visual/LumaVISO_FogDevice.h"
#include "visual/LumaVISO_GlobalDevice.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_MaskCoordsDevice.h"
#include "visual/LumaVISO_ModifierDevice.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "visual/QMT_InteractivityManagementClasses.h"

namespace {

// Callers load once into a local and test that local, so the test and the use see the same manager
// even if the global changes in between. The load does not keep the manager alive.
TLumaVISOManager* Engine() { return GlobalLumaVISOManager.load(); }

// No manager and no device at this address both come back as null, so callers need a single test.
TLumaVISO_ObjectDevice* Object(int32_t Address) {
  TLumaVISOManager* m = Engine();
  return m != nullptr ? m->ObjectDevice(Address) : nullptr;
}

TLumaVISO_ModifierDevice* Modifier(int32_t Nr) {
  TLumaVISOManager* m = Engine();
  return m != nullptr ? m->ModifierDevice(Nr) : nullptr;
}

TLumaVISO_DuzevDevice* Light(int32_t Nr) {
  TLumaVISOManager* m = Engine();
  return m != nullptr ? m->DuzevDevice(Nr) : nullptr;
}

class TValueLookup final : public IInteractivityValueLookup {
 public:
  // The same Address number can mean two different devices: Destination decides whether it counts
  // among the mask coordinate devices or the object devices.
  TQMT_InteractivityValueClass* FindInteractivityValue(TQMT_InteractivityValueClassType Destination,
                                                       int32_t Address) override {
    TLumaVISOManager* m = Engine();
    if (m == nullptr) return nullptr;
    // Relies on the enum order. The three mask kinds must stay together between these two bounds,
    // because a value in the range that is neither position nor rotation is answered as scaling.
    if (Destination >= ivct_Mask_Position && Destination <= ivct_Mask_Scaling) {
      TLumaVISO_MaskCoordsDevice* d = m->MaskCoordsDevice(Address);
      if (d == nullptr) return nullptr;
      if (Destination == ivct_Mask_Position) return &d->InteractivityValue_Position();
      if (Destination == ivct_Mask_Rotation) return &d->InteractivityValue_Rotation();
      return &d->InteractivityValue_Scaling();
    }
    TLumaVISO_ObjectDevice* d = m->ObjectDevice(Address);
    if (d == nullptr) return nullptr;
    switch (Destination) {
      case ivct_Object_RGB: return &d->InteractivityValue_RGB();
      case ivct_Object_A: return &d->InteractivityValue_A();
      case ivct_Object_Position: return &d->InteractivityValue_Position();
      case ivct_Object_Rotation: return &d->InteractivityValue_Rotation();
      case ivct_Object_Scaling: return &d->InteractivityValue_Scaling();
      case ivct_Shader: return &d->InteractivityValue_Shader();
      // A kind that is neither a mask value nor listed above ends here as null, even though the
      // object device exists.
      default: return nullptr;
    }
  }
};
TValueLookup g_Lookup;

class TImageObjectEngine final : public IQMT_ImageObjectEngine {
 public:
  bool ProgramIsShuttingDown() override {
    TLumaVISOManager* m = Engine();
    return m != nullptr && m->ShuttingDown();
  }
  int64_t PlayPosition() override {
    TLumaVISOManager* m = Engine();
    // A missing engine reads as position 0 here, while TObjectDevices::PlayPosition answers -1 for
    // the same case. Callers of the two cannot share one test for "no engine".
    return m != nullptr ? m->PlayPosition() : 0;
  }
  bool DefaultRendertargetSizeOfBackbuffer() override {
    TLumaVISOManager* m = Engine();
    return m != nullptr && m->FDEF_RendertargetSize_OfBackbuffer;
  }
  QSize DefaultRendertargetSize() override {
    TLumaVISOManager* m = Engine();
    // The fallback keeps the size usable before an engine exists, so a caller never gets an empty
    // size merely because the manager is null.
    return m != nullptr ? QSize(m->FDEF_RendertargetSize_Width, m->FDEF_RendertargetSize_Height) : QSize(1920, 1080);
  }
  bool IsLANClient() override { return InteractivityLANGroup().Client_GetIsEnabled(); }
  void RequestSurfaceFontTextData(int32_t Address) override {
    InteractivityLANGroup().Client_Request_SurfaceFont_TextData(Address);
  }
  void Send_SurfaceFont_TextData(int32_t Address, const QString& Text) override {
    InteractivityLANGroup().Send_SurfaceFont_TextData(Address, Text);
  }
  void SetObjectDeviceNeedsUpdate(int32_t Address) override {
    // Only raises the flag; no update runs inside this call.
    if (TLumaVISO_ObjectDevice* d = Object(Address)) d->NeedsUpdate_CompleteStatus = true;
  }
  TLumaVISO_CompleteObjectDeviceStatus* ObjectDeviceStatus(int32_t Address) override {
    TLumaVISO_ObjectDevice* d = Object(Address);
    return d != nullptr ? &d->Status : nullptr;
  }
  TLumaVISO_CompleteModifierDeviceStatus* ModifierDeviceStatus(int32_t Nr) override {
    TLumaVISO_ModifierDevice* d = Modifier(Nr);
    return d != nullptr ? &d->Status : nullptr;
  }
  TQMT_ImagePixels ModifierImage(int32_t Nr) override {
    TLumaVISO_ModifierDevice* d = Modifier(Nr);
    return d != nullptr ? TQMT_ImagePixels::Of(d->ActualModifierImage()) : TQMT_ImagePixels{};
  }
  TLumaVISO_CompleteDuzevDeviceStatus* LightDeviceStatus(int32_t Nr) override {
    TLumaVISO_DuzevDevice* d = Light(Nr);
    return d != nullptr ? &d->Status : nullptr;
  }
  bool LightDeviceEnabled(int32_t Nr) override {
    TLumaVISO_DuzevDevice* d = Light(Nr);
    return d != nullptr && d->GetEnabled();
  }
  const TLumaVISO_FogDeviceStatus* FogDeviceStatus(int32_t Nr) override {
    TLumaVISOManager* m = Engine();
    TLumaVISO_FogDevice* d = m != nullptr ? m->FogDevice(Nr) : nullptr;
    // Hands out the inner S of the fog device's Status, where the other getters return the whole
    // Status.
    return d != nullptr ? &d->Status.S : nullptr;
  }
  const TLumaVISO_MaskCoordsDeviceStatus* MaskCoordsDeviceStatus(int32_t Nr) override {
    TLumaVISOManager* m = Engine();
    TLumaVISO_MaskCoordsDevice* d = m != nullptr ? m->MaskCoordsDevice(Nr) : nullptr;
    return d != nullptr ? &d->Status : nullptr;
  }
  const TLumaVISO_CompleteSceneDeviceStatus* ObjectDeviceSceneStatus(int32_t Address) override {
    TLumaVISO_ObjectDevice* d = Object(Address);
    return d != nullptr ? &d->SceneStatus : nullptr;
  }
  bool CurvilinearProjection() override {
    TLumaVISOManager* m = Engine();
    TLumaVISO_GlobalDevice* g = m != nullptr ? m->GetLumaVISO_GlobalDevice(0) : nullptr;
    return g != nullptr && g->Settings().FCurvilinearProjection;
  }
  // The frame workers in use and the caller.
  int32_t PoolThreadsInUse() override {
    TQMT_RenderPrepareHelperThreadManager* p = Pool();
    // The calling thread counts as one more: 3 workers in use give 4, and without a pool the
    // answer is 1.
    return p != nullptr ? p->GetRenderPrepareHelperThreadCount_Used() + 1 : 1;
  }
  // On the frame workers, also from inside a frame job; returns when every copy has finished.
  void RunOnPool(const std::function<void()>& Initializer, const std::function<void()>& Worker, bool Parallel) override {
    // Parallel off and a missing pool take the same path: Initializer, then Worker exactly once,
    // both on the calling thread. A Worker must therefore be able to finish the whole job alone,
    // not just a share of it.
    TQMT_RenderPrepareHelperThreadManager* p = Parallel ? Pool() : nullptr;
    if (p == nullptr) {
      Initializer();
      Worker();
      return;
    }
    // The pool takes Worker first and Initializer second, the reverse of this method's parameters.
    // Both have the same type, so a mix-up would still compile.
    p->Execute_MultithreadedJoined(Worker, Initializer, true);
  }

 private:
  static TQMT_RenderPrepareHelperThreadManager* Pool() {
    TLumaVISOManager* m = Engine();
    return m != nullptr ? m->RenderHelperThreadManager() : nullptr;
  }
};
TImageObjectEngine g_ImageEngine;

// GlobalDevice, ModifierImageChanged and FogModeChanged are not overridden, so through this object
// they keep the interface's neutral defaults.
class TObjectDevices final : public IVisualTracksObjectDevices {
 public:
  bool HasDevice(int32_t Address) override { return Object(Address) != nullptr; }
  TCustom_Device* ObjectDevice(int32_t Address) override { return Object(Address); }
  const TCustomCommand* ActualLoadObjectCommand(int32_t Address) override {
    TLumaVISO_ObjectDevice* d = Object(Address);
    return d != nullptr ? d->Actual_LoadObjectCommand() : nullptr;
  }
  int64_t PlayPosition() override {
    TLumaVISOManager* m = Engine();
    return m != nullptr ? m->PlayPosition() : -1;
  }
  // Flags are only raised here, never lowered: a later call without ForceReload does not take back
  // a reload asked for earlier. The reload adds the vertex data and the complete status to the
  // object flag.
  void ForceUpdate(int32_t Address, bool ForceReload) override {
    TLumaVISO_ObjectDevice* d = Object(Address);
    if (d == nullptr) return;
    d->NeedsUpdate_Object = true;
    if (!ForceReload) return;
    d->Frame.NeedsRecalcVertexData = true;
    d->NeedsUpdate_CompleteStatus = true;
  }
  void Reset_StreamingMediaDataObject(int32_t Address, const TCustomCommand* Command,
                                      TQMT_StreamingMediaDataObject* Media) override {
    if (TLumaVISO_ObjectDevice* d = Object(Address)) d->Reset_StreamingMediaDataObject(Command, Media);
  }
};
TObjectDevices g_ObjectDevices;

}  // namespace

// These three return objects with static storage, so a caller may keep the reference while engines
// come and go.
IInteractivityValueLookup& VisualEngineValueLookup() { return g_Lookup; }
IQMT_ImageObjectEngine& VisualEngineForImageObjects() { return g_ImageEngine; }
IVisualTracksObjectDevices& VisualEngineObjectDevices() { return g_ObjectDevices; }

namespace {
// Null also when the manager exists but has no renderer yet.
TQMT_D3D_Renderer* EngineRenderer() {
  TLumaVISOManager* m = Engine();
  return m != nullptr ? m->Renderer() : nullptr;
}
}  // namespace

// Without a renderer both strings stay as the caller passed them, so they read as empty only if
// they were empty before the call.
void VisualEngineBaseTechniqueFileNames(QString& Graphics, QString& Compute) {
  TQMT_D3D_Renderer* r = EngineRenderer();
  if (r == nullptr) return;
  Graphics = r->FD3D12_BaseShaderTechniques_FileName_Graphics;
  Compute = r->FD3D12_BaseShaderTechniques_FileName_Compute;
}

void VisualEngineGraphicsBaseTechnique(QString& FileName, QString& Technique) {
  TQMT_D3D_Renderer* r = EngineRenderer();
  if (r == nullptr) return;
  // The same field that VisualEngineBaseTechniqueFileNames reports as Graphics, paired here with
  // the technique name from the same renderer.
  FileName = r->FD3D12_BaseShaderTechniques_FileName_Graphics;
  Technique = r->FD3D12_BaseShaderTechniques_TecName_Graphics;
}
