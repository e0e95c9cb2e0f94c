/*
 * Gives an object that draws or dispatches its own handle on a shader technique, with private
 * copies of the technique's pipeline states, one entry per pass; a smaller handle for whole effect
 * files sits at the end. Init asks the shader manager for a technique and Bound stores it. A
 * BeginUsage_IfValid form then writes the wanted target layout into FBaseData, compares it with
 * FActiveBaseData, which describes the present copies, and refreshes the copies if needed. When it
 * returns true the lock stays held, so the caller runs Activate_Pass for its passes and then calls
 * Release. FLock must be recursive, because Init, DeInit and the state look-up lock it again on
 * the same thread.
 */
#include "render/shaders/QMT_D3D12_Shader_UserObject.h"

#include "core/Globale_Definitionen_Setup.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Covers a null surface, a surface without a resource and a resource without its GPU object, so
// callers may read GPUResource_Desc straight after a true result.
bool SurfaceReady(const TQMT_Renderer_Surface* S) {
  const TQMT_Renderer_D3D12_Resource* r = S ? S->Resource() : nullptr;
  return r && r->GPUResource;
}

// The steady clock never jumps when the system time is set, so the deadline in BeginUsage can
// neither expire early nor stretch.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// FpBaseData and FpActiveBaseData point into this same object, so a memberwise copy would leave
// them aimed at the source object.
TQMT_D3D12_ShaderTechnique_UserObject::TQMT_D3D12_ShaderTechnique_UserObject(TQMT_D3D12_Shader_Manager* Manager,
                                                                             const QString& UserObjectName)
    : TQMT_D3D12_Shader_UserObject_BaseClass(Manager),
      FpBaseData(&FBaseData),
      FpActiveBaseData(&FActiveBaseData),
      FUserObjectName(UserObjectName),
      FDescription(UserObjectName) {
  // No pass type is known before a technique is attached; Bound fills this in from the technique.
  FBaseData.StateDesc.Desc_Type = 0;
  TQMT_D3D_Renderer* r = Manager ? Manager->Renderer() : nullptr;
  // One sample with quality 0 stands in when there is no manager or renderer to ask.
  FBaseData.Quad2DPass_SampleDesc = r ? r->FDXGI_SampleDesc_NoMSAA : DXGI_SAMPLE_DESC{1, 0};
  FActiveBaseData = FBaseData;
  FRenderStates.FDebugName = UserObjectName + QStringLiteral(".RenderStates");
}

TQMT_D3D12_ShaderTechnique_UserObject::~TQMT_D3D12_ShaderTechnique_UserObject() { DeInit(true); }

bool TQMT_D3D12_ShaderTechnique_UserObject::TechniqueUsable() const {
  return FShaderTechnique && FShaderTechnique->IsValidAndEnlisted();
}

// Init does not set FShaderTechnique itself; this is where it gets its value. The raw pointer and
// the TQMT_Ref are set together here and cleared together in DeInit. Technique must not be null,
// since its type mask is read at once.
void TQMT_D3D12_ShaderTechnique_UserObject::Bound(TQMT_D3D12_Shader_Technique* Technique) {
  std::scoped_lock lock(FLock);
  FShaderTechnique = Technique;
  FShaderTechnique_I = TQMT_Ref<TQMT_D3D12_Shader_Technique>(Technique);
  FBaseData.StateDesc.Desc_Type = Technique->FTechnique_Types;
}

bool TQMT_D3D12_ShaderTechnique_UserObject::Init(const QString& FileName, const QString& TechniqueName,
                                                 TQMT_D3D12_Shader_Technique_Settings* Settings, uint32_t WaitingTime) {
  std::scoped_lock lock(FLock);
  // A usable technique under the same names is kept, so repeated calls do not throw away the
  // binding and its copies. Case is ignored in both names.
  if (TechniqueUsable() && FFileName.compare(FileName, Qt::CaseInsensitive) == 0 &&
      FTechniqueName.compare(TechniqueName, Qt::CaseInsensitive) == 0)
    return true;
  // Runs before the new names are stored and drops the old binding, but leaves FRenderStates
  // filled because FullRelease is false.
  DeInit(false);
  // A bare name gets the shader folder in front: with folder "fx", "a.hlsl" becomes "fx/a.hlsl". A
  // name that already has a slash is taken as it is, so passing FFileName back in, as CheckReInit
  // does, does not add the folder twice.
  FFileName = FileName.contains(QLatin1Char('/')) || ShadersFolder.isEmpty()
                  ? FileName
                  : ShadersFolder + QLatin1Char('/') + FileName;
  FTechniqueName = TechniqueName;
  FDescription = QStringLiteral("ShaderTechnique_UserObject[") + FUserObjectName + QStringLiteral(", ") + TechniqueName +
                 QStringLiteral(", ") + FFileName + QLatin1Char(']');
  // Cleared before each bind, as CheckGetOrUpdateRenderStateArray reads it later to tell a file
  // that is still being worked on from one that could not be bound.
  FBindBusy = false;
  if (!FAssignedShaderManager) return false;
  return FAssignedShaderManager->BindShaderTechniqueUser(FFileName, FTechniqueName, this, Settings, WaitingTime,
                                                         &FBindBusy);
}

// Keeps FFileName and FTechniqueName, which lets CheckReInit bind again later. The result only
// tells whether the manager released this user; the local state is reset either way.
bool TQMT_D3D12_ShaderTechnique_UserObject::DeInit(bool FullRelease) {
  std::scoped_lock lock(FLock);
  const bool result = FAssignedShaderManager && FAssignedShaderManager->UnbindShaderTechniqueUser(this);
  // Without FullRelease the present copies outlive the binding. They cannot pass for current,
  // because the array pointer cleared below is part of the cache test.
  if (FullRelease) FRenderStates.Clear();
  FKeptCopies.clear();
  FBaseData.StateDesc.Graphics.pRootSignature = FBaseData.StateDesc.Compute.pRootSignature = nullptr;
  FActiveBaseData.StateDesc.Graphics.pRootSignature = FActiveBaseData.StateDesc.Compute.pRootSignature = nullptr;
  ActiveStates_Reset();
  FRenderStatesArrayPtr_InTechnique = FCopiedFrom = nullptr;
  FShaderTechnique = nullptr;
  FShaderTechnique_I.Reset();
  return result;
}

// Returns true when some technique is attached, which is weaker than TechniqueUsable: after a
// rebind the technique may still be invalid, so BeginUsage tests usability again.
bool TQMT_D3D12_ShaderTechnique_UserObject::CheckReInit(uint32_t WaitingTime) {
  std::scoped_lock lock(FLock);
  if (TechniqueUsable()) return true;
  if (!FFileName.isEmpty() && !FTechniqueName.isEmpty()) {
    // Local copies, because Init takes references and overwrites both members while it runs.
    const QString file = FFileName, technique = FTechniqueName;
    Init(file, technique, nullptr, WaitingTime);
  } else if (FShaderTechnique) {
    // Without both names nothing can be bound again, so an unusable technique is let go and the
    // result is false.
    DeInit(false);
  }
  return FShaderTechnique != nullptr;
}

// True means the caller now owns the lock and must call Release after its Init; false means the
// technique is ready and the lock has been given back.
bool TQMT_D3D12_ShaderTechnique_UserObject::CheckNeedsInitThenEnter() {
  Acquire();
  if (TechniqueUsable()) {
    Release();
    return false;
  }
  return true;
}

// An object left undrawn because its shader is not ready makes the frame incomplete.
void TQMT_D3D12_ShaderTechnique_UserObject::CountNotDrawn() {
  if (TQMT_D3D_Renderer* r = FAssignedShaderManager ? FAssignedShaderManager->Renderer() : nullptr)
    r->IncObjectsToDrawWhichAreNotLoadedYet();
}

bool TQMT_D3D12_ShaderTechnique_UserObject::RenderStatesAllNil() const { return FRenderStates.AllNil(); }

void TQMT_D3D12_ShaderTechnique_UserObject::ResetCopies() { FRenderStates.Reset(); }

// Spares an object that alternates between descriptions from copying anew each time. Drawing with
// layouts A, B, A: the first change parks A's copies, finds none for B and returns false, so the
// caller fetches B. The next change parks B's copies, finds A's and moves them back. The caller
// must hold the lock. After a false result the present copies may already have been parked,
// leaving FRenderStates empty.
bool TQMT_D3D12_ShaderTechnique_UserObject::SwapCopiesForDescription() {
  TQMT_D3D12_Shader_Technique* t = FShaderTechnique;
  if (!t) return false;
  // A set counts as made only if it has entries and each one has a valid pipeline, so a
  // half-finished set is neither parked nor brought back.
  auto made = [](const TQMT_Renderer_D3D12_RenderState_Array& A) {
    return !A.Items.empty() && std::all_of(A.Items.begin(), A.Items.end(), [](const IQMT_Renderer_D3D12_RenderState& s) {
      return s && s->PipelineState && s->FIsValid;
    });
  };
  auto sameBase = [](const TQMT_D3D12_ShaderTechnique_UserObject_BaseData& B) {
    return [&B](const TKeptCopies& K) { return K.Base.SameAs(B); };
  };
  if (FRenderStatesArrayPtr_InTechnique && made(FRenderStates)) {
    // Removing an older set for the same description first keeps at most one entry per
    // description; if the list is still full, the entry at the front, the longest parked, goes.
    std::erase_if(FKeptCopies, sameBase(FActiveBaseData));
    if (FKeptCopies.size() >= kKeptCopiesMax) FKeptCopies.erase(FKeptCopies.begin());
    TKeptCopies& k = FKeptCopies.emplace_back();
    k.Base = FActiveBaseData, k.Key = FActiveBaseData.Key();
    k.States.Items = std::move(FRenderStates.Items);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    FRenderStates.Items.clear();
    FRenderStatesArrayPtr_InTechnique = nullptr;
  }
  // Searched only after the parking above, since erasing or adding entries would invalidate the
  // iterator.
  auto kept = std::find_if(FKeptCopies.begin(), FKeptCopies.end(), sameBase(FBaseData));
  if (kept == FKeptCopies.end()) return false;
  // Kept copies hold only while the technique's array still has their pipelines (a recompile
  // or a released device replaces them).
  TQMT_Renderer_D3D12_RenderState_Array* from = t->ArrayHoldingPipelines(kept->Key, kept->States);
  if (!from || !made(kept->States)) {
    FKeptCopies.erase(kept);
    return false;
  }
  FRenderStates.Items = std::move(kept->States.Items);
  // Array pointer, change tag and active description must all match the restored copies. Then the
  // cache test in CheckGetOrUpdateRenderStateArray accepts them without asking the technique.
  FRenderStatesArrayPtr_InTechnique = FCopiedFrom = from;
  FRenderStates_mTechniqueChangedTag = t->FChangedTAG;
  FActiveBaseData = FBaseData;
  FKeptCopies.erase(kept);
  return true;
}

void TQMT_D3D12_ShaderTechnique_UserObject::SetToNilCopies() { FRenderStates.SetToNil(); }

// Shared frame of the public forms: Update writes the caller's layout into FBaseData, and Mismatch
// tells whether the present copies contradict it. True returns with the lock held, false with it
// released. W is the waiting time in milliseconds: 0 gives a single attempt and 0xFFFFFFFF retries
// until it succeeds.
template <class TUpdate, class TMismatch>
bool TQMT_D3D12_ShaderTechnique_UserObject::BeginUsage(const char* Tag, uint32_t W, bool F, TUpdate&& Update,
                                                       TMismatch&& Mismatch, bool ComputeForm) {
  const int64_t deadline = W && W != 0xFFFFFFFF ? NowMs() + int64_t(W) : 0;
  bool success = false;
  // The deadline is checked after an attempt, so one more try follows its passing. With W = 25 and
  // quick attempts, tries come at about 0, 10, 20 and 30 ms, and the last one ends the loop.
  for (int attempt = 0;; ++attempt) {
    // Sleeps while the lock is not held, so other threads can use this object between attempts.
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Acquire();
    if (!TechniqueUsable()) CheckReInit(0);
    // Has to follow CheckReInit, because a rebind changes FBaseData too: DeInit clears its root
    // signature pointers and Bound sets its type.
    Update();
    bool useCached = TechniqueUsable() && FShaderTechnique->FMD3D12_Device;
    if (ComputeForm && RenderStatesAllNil()) useCached = false;
    bool changed = !FBaseData.SameAs(FActiveBaseData);
    // After a successful swap FActiveBaseData equals FBaseData again, so the description no longer
    // counts as changed and the cached path stays open. The restored copies still go through
    // Mismatch.
    if (changed && SwapCopiesForDescription()) changed = false;
    const bool mismatch = !changed && Mismatch();
    if (changed || mismatch) {
      RendererLog(QStringLiteral("TQMT_D3D12_ShaderTechnique_UserObject.BeginUsage_IfValid.") + QLatin1String(Tag) +
                  QLatin1Char('[') + FUserObjectName +
                  (changed ? QStringLiteral("]: BaseData changed") : QStringLiteral("]: RenderStates mismatch")));
      ResetCopies();
      // From here on the copies are to be fetched for the new description, so the next attempt
      // sees no change and does not reset them again.
      FActiveBaseData = FBaseData;
      useCached = false;
    }
    success = CheckGetOrUpdateRenderStateArray(false, 0, useCached, F);
    // Without F a usable technique is enough, even if its states could not be fetched.
    // Activate_Pass then reports a pass that has no pipeline. With F the look-up itself decides
    // and may accept older copies.
    if (!success && !F) success = TechniqueUsable();
    if (!success) Release();
    if (success || W == 0) break;
    if (W != 0xFFFFFFFF && NowMs() > deadline) break;
  }
  if (!success) {
    CountNotDrawn();
    TQMT_D3D_Renderer* r = FAssignedShaderManager ? FAssignedShaderManager->Renderer() : nullptr;
    // A technique the manager thread is still compiling, or whose pipelines for this target it
    // is still making, is waited for: the object is only not drawn yet.
    if (FWaitingForStates) {
      // Such an object is counted twice, as not drawn and as waiting, and is left out of the
      // failure log.
      if (r) r->IncObjectsWaitingForShaderStates();
      return false;
    }
    const QString head = std::strcmp(Tag, "RSG") == 0 && r
                             ? QStringLiteral("]: FAILED (Head:%1)").arg(r->FCurrentHead_Index)
                             : QStringLiteral("]: FAILED");
    RendererLog(QStringLiteral("TQMT_D3D12_ShaderTechnique_UserObject.BeginUsage_IfValid.") + QLatin1String(Tag) +
                QLatin1Char('[') + FUserObjectName + head);
  }
  return success;
}

bool TQMT_D3D12_ShaderTechnique_UserObject::BeginUsage_IfValid(TQMT_Renderer_D3D12_RootSignature* RS, uint32_t W,
                                                               bool F) {
  auto update = [&] {
    // A null or empty root signature leaves the one set earlier in place.
    if (RS && RS->RootSignature) FBaseData.RootSignature_Compute = RS;
  };
  auto mismatch = [&] {
    // With nothing to compare, only F counts as a mismatch and forces a fresh look-up. Without F
    // the look-up is still made, since empty copies fail its cache test.
    if (FRenderStates.Items.empty() || RenderStatesAllNil()) return F;
    // Only the last pass is examined, so earlier passes of another type do not count as a
    // mismatch.
    const TQMT_Renderer_D3D12_RenderState* last = FRenderStates.Items.back().get();
    return !(last && last->StateDesc.Desc_Type == st_Compute && last->PipelineState &&
             last->StateDesc.Compute.pRootSignature);
  };
  return BeginUsage("RSC", W, F, update, mismatch, true);
}

bool TQMT_D3D12_ShaderTechnique_UserObject::BeginUsage_IfValid(TQMT_Renderer_Surface* Target,
                                                               TQMT_Renderer_DepthStencilSurface* Depth,
                                                               TQMT_Renderer_D3D12_RootSignature* RS, uint32_t W,
                                                               bool F) {
  auto update = [&] {
    TQMT_D3D_Renderer* r = FAssignedShaderManager ? FAssignedShaderManager->Renderer() : nullptr;
    DXGI_FORMAT format = 0, depth = 0;
    // The renderer's MSAA setting applies only while there is no ready target; a ready one brings
    // its own sample description.
    DXGI_SAMPLE_DESC sample = r ? r->FDXGI_SampleDesc_MSAA : DXGI_SAMPLE_DESC{1, 0};
    if (SurfaceReady(Target)) {
      format = Target->Resource()->GPUResource_Desc.Format;
      sample = Target->Resource()->GPUResource_Desc.SampleDesc;
    }
    if (Depth && SurfaceReady(&Depth->DepthSurface)) depth = Depth->DepthSurface.Resource()->GPUResource_Desc.Format;
    D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = FBaseData.StateDesc.Graphics;
    // Without a target format the last one used stays. Depth has no such fallback:
    // BeginUsage_WaitFor, which passes no surfaces, keeps the colour format but sets the depth
    // format to 0.
    if (!format) format = g.RTVFormats[0];
    if (RS && RS->RootSignature) FBaseData.RootSignature_Graphics = RS;
    g.RTVFormats[0] = format;
    g.DSVFormat = depth;
    g.SampleDesc = sample;
    // Kept for the mismatch test below, which compares the copies with exactly what this attempt
    // asked for.
    FCheckFormat = format;
    FCheckDepthFormat = depth;
    FCheckSampleDesc = sample;
  };
  auto mismatch = [&] {
    const auto& items = FRenderStates.Items;
    if (items.empty() || RenderStatesAllNil()) return F;
    size_t k = items.size() - 1;
    const TQMT_D3D12_Shader_Technique_Pass_Settings* ps =
        FShaderTechnique ? FShaderTechnique->GetTechniquePassSettingsNr(int32_t(k)) : nullptr;
    // A motion vector pass at the end is skipped and the pass before it compared: with three
    // states, index 1 is checked instead of 2. A lone state is compared whatever it is.
    if (ps && ps->IsMotionVectorsPass && items.size() >= 2) --k;
    const TQMT_Renderer_D3D12_RenderState* s = items[k].get();
    if (!s) return true;
    // A pass that is not graphics has no target formats to compare, so it never forces a refresh
    // here.
    if (s->StateDesc.Desc_Type != st_Graphics) return false;
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = s->StateDesc.Graphics;
    return !(g.RTVFormats[0] == FCheckFormat && g.DSVFormat == FCheckDepthFormat &&
             g.SampleDesc.Count == FCheckSampleDesc.Count && g.SampleDesc.Quality == FCheckSampleDesc.Quality);
  };
  return BeginUsage("RTDB", W, F, update, mismatch, false);
}

// Form for techniques whose passes each have their own targets. The layouts must already be in
// FBaseData.Passes_RTs_DB_Array; here the last pass shapes the base description, while the
// mismatch test checks the passes one by one.
bool TQMT_D3D12_ShaderTechnique_UserObject::BeginUsage_IfValid_BaseData(TQMT_Renderer_D3D12_RootSignature* RS,
                                                                        uint32_t W, bool F) {
  // The update step reads back() of this vector, which is undefined on an empty one.
  if (FBaseData.Passes_RTs_DB_Array.Passes.empty()) return false;
  auto update = [&] {
    if (RS && RS->RootSignature) FBaseData.RootSignature_Graphics = RS;
    const TQMT_D3D_ShaderPass_RTs_DB& l = FBaseData.Passes_RTs_DB_Array.Passes.back();
    D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = FBaseData.StateDesc.Graphics;
    // A graphics pipeline description has eight target slots, so a count of -1 becomes 0 and 9
    // becomes 8.
    g.NumRenderTargets = uint32_t(std::clamp(l.NumRTs, 0, 8));
    std::copy(std::begin(l.Formats.RendertargetFormat), std::end(l.Formats.RendertargetFormat), std::begin(g.RTVFormats));
    g.DSVFormat = l.Formats.DepthbufferFormat;
    TQMT_D3D_Renderer* r = FAssignedShaderManager ? FAssignedShaderManager->Renderer() : nullptr;
    g.SampleDesc = r ? r->FDXGI_SampleDesc_MSAA : DXGI_SAMPLE_DESC{1, 0};
    // The surface in slot 0 overrides the renderer's MSAA setting, because the pipeline's sample
    // description must match the target it draws to.
    if (SurfaceReady(l.RendertargetSurface[0])) g.SampleDesc = l.RendertargetSurface[0]->Resource()->GPUResource_Desc.SampleDesc;
  };
  auto mismatch = [&] {
    const QString head = QStringLiteral("TQMT_D3D12_ShaderTechnique_UserObject.BeginUsage_IfValid.RSG[") +
                         FUserObjectName + QStringLiteral("].CheckRenderStatePassWRONG: ");
    const auto& items = FRenderStates.Items;
    const auto& db = FBaseData.Passes_RTs_DB_Array;
    if (items.empty() || RenderStatesAllNil()) {
      if (F) RendererLog(head + QStringLiteral("RenderStates.IsNil"));
      return F;
    }
    // Either pass count is accepted, as NumPasses and the length of Passes may differ; the loop
    // below stops at the shorter of the two lists.
    if (int32_t(items.size()) != db.NumPasses && int32_t(items.size()) != int32_t(db.Passes.size())) {
      RendererLog(head + QStringLiteral("RenderStates.Length mismatch"));
      return true;
    }
    for (size_t i = 0; i < items.size() && i < db.Passes.size(); ++i) {
      const TQMT_Renderer_D3D12_RenderState* s = items[i].get();
      if (!s || !s->PipelineState) {
        RendererLog(head + (s ? QStringLiteral("RenderStates.Items[%1].IsNil") : QStringLiteral("RenderStates.Items[%1] = nil")).arg(i));
        return true;
      }
      // Compute passes need a pipeline but have no target layout, so the remaining checks do not
      // apply to them.
      if (s->StateDesc.Desc_Type != st_Graphics) continue;
      const D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = s->StateDesc.Graphics;
      const TQMT_D3D_ShaderPass_RTs_DB& e = db.Passes[i];
      if (int32_t(g.NumRenderTargets) != e.NumRTs) {
        RendererLog(head + QStringLiteral("(pRS_Item_SD.Graphics.NumRenderTargets <> pSP_RTsDB.NumRTs)"));
        return true;
      }
      if (g.DSVFormat != e.Formats.DepthbufferFormat) {
        RendererLog(head + QStringLiteral("(pRS_Item_SD.Graphics.DSVFormat[") + DXGI_FormatToName(g.DSVFormat, true) +
                    QStringLiteral("] <> pSP_RTsDB.Formats.DepthbufferFormat[") +
                    DXGI_FormatToName(e.Formats.DepthbufferFormat, true) + QStringLiteral("])"));
        return true;
      }
      if (SurfaceReady(e.RendertargetSurface[0])) {
        const DXGI_SAMPLE_DESC sd = e.RendertargetSurface[0]->Resource()->GPUResource_Desc.SampleDesc;
        if (sd.Count != g.SampleDesc.Count || sd.Quality != g.SampleDesc.Quality) {
          RendererLog(head + QStringLiteral("(pRS_Item_SD.Graphics.SampleDesc <> pSP_RTsDB.RendertargetSurface[0].SampleDesc)"));
          return true;
        }
      }
      // An expected format of 0 means that slot is not checked. With two targets and expected
      // formats {X, 0}, slot 0 must be X and slot 1 may be anything.
      for (uint32_t k = 0; k < g.NumRenderTargets && k < 8; ++k)
        if (e.Formats.RendertargetFormat[k] && e.Formats.RendertargetFormat[k] != g.RTVFormats[k]) {
          RendererLog(head + QStringLiteral("((pRS_Item_SD.Graphics.RTVFormats[%1] <> pSP_RTsDB.Formats.RendertargetFormat[%1]))").arg(k));
          return true;
        }
    }
    return false;
  };
  return BeginUsage("RSG", W, F, update, mismatch, false);
}

// Tries for up to ten seconds with the lock freed between attempts; as with the other forms, true
// leaves the lock held.
bool TQMT_D3D12_ShaderTechnique_UserObject::BeginUsage_WaitFor() {
  return BeginUsage_IfValid(static_cast<TQMT_Renderer_Surface*>(nullptr), nullptr, nullptr, 10000, false);
}

// Brings the private copies in line with the technique's array for the present description. C
// permits the shortcut that leaves current copies alone, F accepts older copies when no new array
// can be had, and N and W are passed on to the technique. FWaitingForStates is worked out afresh
// on each call, so BeginUsage can tell "not yet" from "failed".
bool TQMT_D3D12_ShaderTechnique_UserObject::CheckGetOrUpdateRenderStateArray(bool N, uint32_t W, bool C, bool F) {
  std::scoped_lock lock(FLock);
  FActive_RenderStateI.Reset();
  FActive_RenderState = nullptr;
  FWaitingForStates = false;
  bool result = false;
  TQMT_D3D12_Shader_Technique* t = FShaderTechnique;
  if (!t) {
    // Not bound because the manager thread held the file: it is being made, not missing.
    FWaitingForStates = FBindBusy;
    return false;
  }
  const HRESULT compiled = t->FTechnique_CompilationResult;
  // Nothing changed: the copies of the cached array are current and all made; the technique's
  // look-up would hand back that array and nothing would be copied.
  if (C && compiled >= 0 && FRenderStatesArrayPtr_InTechnique && FRenderStates_mTechniqueChangedTag == t->FChangedTAG &&
      TechniqueUsable() && !FRenderStates.Items.empty() &&
      std::all_of(FRenderStates.Items.begin(), FRenderStates.Items.end(),
                  [](const IQMT_Renderer_D3D12_RenderState& s) { return s && s->PipelineState && s->FIsValid; }))
    return true;
  // E_PENDING is itself a negative HRESULT, so it needs its own test beside the success check. For
  // a real compile error the technique is not asked at all.
  if (compiled >= 0 || compiled == E_PENDING) {
    bool queued = false;
    TQMT_Renderer_D3D12_RenderState_Array* a = t->GetRenderState_Array(this, queued, N, W, C, false);
    // The compile result is read again because the call above may have queued new work, which
    // would make the value in compiled out of date.
    const bool unusable = queued || !TechniqueUsable() || t->FTechnique_CompilationResult == E_PENDING || !a || a->AllNil();
    if (!unusable) {
      // Read once, before copying: should the tag move on meanwhile, the older number is stored
      // and the next call copies again.
      const int32_t tag = t->FChangedTAG;
      // The same array can be refilled in place, which the pointer alone would not show; the tag
      // and the entry count catch that.
      if (a != FRenderStatesArrayPtr_InTechnique || tag != FRenderStates_mTechniqueChangedTag ||
          FRenderStates.Items.size() != a->Items.size()) {
        RendererLog(QStringLiteral("TQMT_D3D12_ShaderTechnique_UserObject[") + FUserObjectName +
                    (FCopiedFrom && a != FCopiedFrom
                         ? QStringLiteral("].CheckGetOrUpdateRenderStateArray: Changed RenderStateArray")
                         : QStringLiteral("].CheckGetOrUpdateRenderStateArray: Forced RenderStateArray update")));
        FRenderStatesArrayPtr_InTechnique = FCopiedFrom = a;
        FRenderStates_mTechniqueChangedTag = tag;
        FRenderStates.Clear();
        for (const auto& item : a->Items) FRenderStates.Items.push_back(RenderStateOps::Clone(item.get()));
        ++FCopiesTaken;
      }
      result = TechniqueUsable() && t->FTechnique_CompilationResult != E_PENDING;
    } else {
      // Queued for compiling or for making the pipelines, or no array because the technique's
      // lock is held while that work runs (a description without its root signature has none
      // either, and never will).
      auto missing = [this](uint32_t Needed, const TQMT_Renderer_D3D12_RootSignature* R) {
        return (FActiveBaseData.StateDesc.Desc_Type & Needed) && !(R && R->RootSignature);
      };
      const bool noRootSignature = missing(st_Graphics, FActiveBaseData.RootSignature_Graphics) ||
                                   missing(st_Compute, FActiveBaseData.RootSignature_Compute);
      // A null array counts as waiting only if the technique is usable and the needed root
      // signatures are there. An array that exists but is all nil, with nothing queued or pending,
      // is a failure and gets logged.
      FWaitingForStates = queued || t->FTechnique_CompilationResult == E_PENDING ||
                          (!a && TechniqueUsable() && !noRootSignature);
    }
  }
  // Keeps the object drawing with its earlier pipelines, for example after a recompile that ended
  // in an error.
  if (F && !result && FRenderStates.AnyNotNil()) result = true;
  return result;
}

// Binds the copied state of pass P to the command list. A false result has already been logged and
// counted as not drawn, so the caller just skips the draw.
bool TQMT_D3D12_ShaderTechnique_UserObject::Activate_Pass(TQMT_D3D12_Renderer_CommandManager* M, int32_t P, int32_t C) {
  (void)C;
  auto head = [&] { return FDescription + QStringLiteral(".Activate_Pass[%1").arg(P); };
  ID3D12GraphicsCommandList* list = M ? M->CommandList() : nullptr;
  if (!FShaderTechnique || !list) {
    FActive_RenderStateI.Reset();
    FActive_RenderState = nullptr;
    CountNotDrawn();
    RendererLog(head() + QStringLiteral("] FAILED: Shadertechnique or commandlist = nil"));
    return false;
  }
  // The caller holds the lock since BeginUsage_IfValid.
  TQMT_Renderer_D3D12_RenderState* s =
      P >= 0 && P < int32_t(FRenderStates.Items.size()) ? FRenderStates.Items[size_t(P)].get() : nullptr;
  FActive_RenderStateI = IQMT_Renderer_D3D12_RenderState(s);
  FActive_RenderState = s;
  QString failure;
  if (!s) {
    failure = QStringLiteral("] FAILED: RenderState = nil");
  } else if (!s->PipelineState) {
    failure = QStringLiteral("] FAILED: RenderState.IsNil");
  } else if (s->StateDesc.Desc_Type == st_Graphics) {
    ID3D12RootSignature* rs = s->StateDesc.Graphics.pRootSignature;
    // The state's own root signature comes first; the one set on this object is used only if the
    // state has none.
    if (!rs && FBaseData.RootSignature_Graphics) rs = FBaseData.RootSignature_Graphics->RootSignature;
    if (!rs) {
      failure = QStringLiteral("] FAILED: RenderState.StateDesc.Graphics.pRootSignature = nil");
    } else {
      list->SetGraphicsRootSignature(rs);
      list->BindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, s->PipelineState->Pipeline);
    }
  } else if (s->StateDesc.Desc_Type == st_Compute) {
    ID3D12RootSignature* rs = s->StateDesc.Compute.pRootSignature;
    if (!rs && FBaseData.RootSignature_Compute) rs = FBaseData.RootSignature_Compute->RootSignature;
    if (!rs)
      failure = QStringLiteral("] FAILED: RenderState.StateDesc.Compute.pRootSignature = nil");
    else
      list->BindPipeline(VK_PIPELINE_BIND_POINT_COMPUTE, s->PipelineState->Pipeline);
  } else {
    failure = QStringLiteral("] FAILED: RenderState.StateDesc.Desc_Type wrong");
  }
  if (failure.isEmpty()) return true;
  CountNotDrawn();
  RendererLog(head() + failure);
  return false;
}

// The object stays owned by FRenderStates and the lock ends with this call, so the pointer holds
// only until the copies are next replaced. Keep the lock from BeginUsage while using it.
TQMT_Renderer_D3D12_RenderState* TQMT_D3D12_ShaderTechnique_UserObject::GetRenderState_Pass(int32_t PassIndex) {
  std::scoped_lock lock(FLock);
  if (PassIndex < 0 || PassIndex >= int32_t(FRenderStates.Items.size())) return nullptr;
  return FRenderStates.Items[size_t(PassIndex)].get();
}

void TQMT_D3D12_ShaderTechnique_UserObject::ActiveStates_Reset() {
  std::scoped_lock lock(FLock);
  FActive_RenderStateI.Reset();
  FActive_RenderState = nullptr;
}

int32_t TQMT_D3D12_ShaderTechnique_UserObject::RenderState_Pass_Count() {
  std::scoped_lock lock(FLock);
  return int32_t(FRenderStates.Items.size());
}

void TQMT_D3D12_ShaderTechnique_UserObject::SetBaseRootSignature_Graphics(TQMT_Renderer_D3D12_RootSignature* Value) {
  std::scoped_lock lock(FLock);
  // Setting the same value again must stay free of effect, or a caller that sets it each frame
  // would lose its copies each frame.
  if (FBaseData.RootSignature_Graphics == Value) return;
  FBaseData.RootSignature_Graphics = Value;
  // A new root signature drops the parked sets as well as the present copies. The Quad2DPass
  // setters leave the parked sets alone, since those are found again by their stored description.
  FKeptCopies.clear();
  SetToNilCopies();
}

void TQMT_D3D12_ShaderTechnique_UserObject::SetBaseRootSignature_Compute(TQMT_Renderer_D3D12_RootSignature* Value) {
  std::scoped_lock lock(FLock);
  if (FBaseData.RootSignature_Compute == Value) return;
  FBaseData.RootSignature_Compute = Value;
  FKeptCopies.clear();
  SetToNilCopies();
}

void TQMT_D3D12_ShaderTechnique_UserObject::SetQuad2DPass_SampleDesc(DXGI_SAMPLE_DESC Value) {
  std::scoped_lock lock(FLock);
  if (FBaseData.Quad2DPass_SampleDesc.Count == Value.Count && FBaseData.Quad2DPass_SampleDesc.Quality == Value.Quality)
    return;
  FBaseData.Quad2DPass_SampleDesc = Value;
  SetToNilCopies();
}

void TQMT_D3D12_ShaderTechnique_UserObject::SetQuad2DPass_RTVFormat(DXGI_FORMAT Value) {
  std::scoped_lock lock(FLock);
  if (FBaseData.Quad2DPass_RTVFormat == Value) return;
  FBaseData.Quad2DPass_RTVFormat = Value;
  SetToNilCopies();
}

void TQMT_D3D12_ShaderTechnique_UserObject::SetQuad2DPass_DSVFormat(DXGI_FORMAT Value) {
  std::scoped_lock lock(FLock);
  if (FBaseData.Quad2DPass_DSVFormat == Value) return;
  FBaseData.Quad2DPass_DSVFormat = Value;
  SetToNilCopies();
}

bool TQMT_D3D12_ShaderTechnique_UserObject::UsesDXR() {
  std::scoped_lock lock(FLock);
  return FShaderTechnique && FShaderTechnique->FUsesDXR;
}

// ---------------------------------------------------------------- effect-file handle

void TQMT_D3D12_ShaderFile_UserObject::Bound(TQMT_D3D12_Shader_File* File) {
  std::scoped_lock lock(FLock);
  FShaderFile = File;
  FShaderFile_I = TQMT_Ref<TQMT_D3D12_Shader_File>(File);
}

// The name is stored even if binding fails, which lets BeginUsage_WaitFor try again with it.
bool TQMT_D3D12_ShaderFile_UserObject::Init(const QString& FileName) {
  std::scoped_lock lock(FLock);
  FFileName = FileName;
  return FAssignedShaderManager && FAssignedShaderManager->BindShaderFileUser(FileName, this);
}

bool TQMT_D3D12_ShaderFile_UserObject::DeInit() {
  std::scoped_lock lock(FLock);
  const bool r = FAssignedShaderManager && FAssignedShaderManager->UnbindShaderFileUser(this);
  FShaderFile = nullptr;
  FShaderFile_I.Reset();
  return r;
}

// As with techniques, true leaves the lock held until the caller's Release, and false has already
// released it.
bool TQMT_D3D12_ShaderFile_UserObject::BeginUsage_IfValid() {
  Acquire();
  if (FShaderFile) return true;
  Release();
  return false;
}

bool TQMT_D3D12_ShaderFile_UserObject::BeginUsage_WaitFor() {
  Acquire();
  // Makes a single bind attempt, with no retry loop of its own, and only if a name was given
  // earlier.
  if (!FShaderFile_I && !FFileName.isEmpty()) Init(FFileName);
  if (FShaderFile && FShaderFile_I) return true;
  Release();
  return false;
}

// Without a technique nothing has been compiled, so that is not reported as a failure.
bool TQMT_D3D12_ShaderTechnique_UserObject::CompilationFailed() const {
  const TQMT_D3D12_Shader_Technique* t = FShaderTechnique;
  if (!t) return false;
  // Loaded once so that both tests below see the same value. FAILED is also true for E_PENDING,
  // which only means the compile has not finished.
  const HRESULT compiled = t->FTechnique_CompilationResult.load();
  return FAILED(compiled) && compiled != E_PENDING;
}
