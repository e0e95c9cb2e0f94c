// Render-target binding and the status texts that binding and drawing feed.
#include "render/core/QMT_D3D_Renderer.h"

#include "render/foundation/QMT_D3D_Renderer_DescriptorHeapManager.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

namespace {

using TAttachment = ID3D12GraphicsCommandList::TAttachment;

// Gives the resource only when its GPU object exists, so callers can read its state and image
// without a further test. A null surface, a surface without a resource and a resource without a
// GPU object all come back as nullptr.
TQMT_Renderer_D3D12_Resource* GPUOf(TQMT_Renderer_Surface* S) {
  TQMT_Renderer_D3D12_Resource* r = S ? S->Resource() : nullptr;
  return r && r->GPUResource ? r : nullptr;
}

// A depth buffer that can be bound: view, wrapper and GPU resource.
TQMT_Renderer_D3D12_Resource* CompleteDepth(TQMT_Renderer_DepthStencilSurface* D) {
  return D && D->DSVDescriptorHandle12.ptr ? GPUOf(&D->DepthSurface) : nullptr;
}

// The attachment stays at its defaults, which serves as the null view, when the surface is null,
// has no GPU object, or its handle leads to no image view. The aspects field is 0 for colour.
TAttachment ColorAttachment(TQMT_Renderer_Surface* S) {
  TAttachment a;
  TQMT_Renderer_D3D12_Resource* r = GPUOf(S);
  const TQMT_D3D12_Descriptor* d = S && r ? DescriptorFromHandle(S->RTVDescriptorHandle12) : nullptr;
  if (d && d->ImageView)
    a = {d->ImageView, uint32_t(r->GPUResource_Desc.Width), r->GPUResource_Desc.Height, 0, r->GPUResource->Image};
  return a;
}

// Goes through CompleteDepth first, so a half-built depth buffer gives an empty attachment. The
// aspects come from the format because a depth format may carry stencil as well.
TAttachment DepthAttachment(TQMT_Renderer_DepthStencilSurface* D) {
  TAttachment a;
  TQMT_Renderer_D3D12_Resource* r = CompleteDepth(D);
  const TQMT_D3D12_Descriptor* d = r ? DescriptorFromHandle(D->DSVDescriptorHandle12) : nullptr;
  if (d && d->ImageView)
    a = {d->ImageView, uint32_t(r->GPUResource_Desc.Width), r->GPUResource_Desc.Height,
         DXGI_FormatAspects(r->GPUResource_Desc.Format), r->GPUResource->Image};
  return a;
}

// Formats are not compared, so targets of different formats can be bound together. Width and
// height must be equal here: a 1920x1080 target with a 2048x1152 depth buffer fails, while the
// single-target overload has its own looser test and accepts that pair.
bool SameShape(const D3D12_RESOURCE_DESC& A, const D3D12_RESOURCE_DESC& B) {
  return A.Dimension == B.Dimension && A.Width == B.Width && A.Height == B.Height &&
         A.DepthOrArraySize == B.DepthOrArraySize && A.SampleDesc.Count == B.SampleDesc.Count &&
         A.SampleDesc.Quality == B.SampleDesc.Quality;
}

// Raises the flag and does not lower it. With a sample count of 1 there is nothing to resolve and
// the flag stays as it was.
void MarkMSAAResolve(TQMT_Renderer_DepthStencilSurface* D, TQMT_Renderer_D3D12_Resource* R) {
  if (!D->NeedsMSAAResolve && R->GPUResource_Desc.SampleDesc.Count >= 2) D->NeedsMSAAResolve = true;
}

// The record names what was asked for, also after a refusal, so a repeated call checks again.
void RecordBinding(TQMT_D3D12_Renderer_CommandList& List, TQMT_Renderer_Surface* const* Targets,
                   int32_t Count, size_t Available, TQMT_Renderer_DepthStencilSurface* Depth) {
  List.ResetActiveRendertargets();
  List.RendertargetsBound = Count;
  // Count may be larger than Available: with a Count of 3 and two surfaces passed, slot 2 is
  // recorded as nullptr instead of being read past the end of the array.
  for (int32_t i = 0; i < Count; ++i)
    List.ActiveRenderTargets[i] = size_t(i) < Available ? Targets[i] : nullptr;
  List.ActiveDepthStencilSurface = Depth;
}

void LogBindingException(const std::exception& e) {
  RendererLogMessage(
      QStringLiteral("SetRendertargetAndDepthStencilBuffer() Exception: ") + QString::fromUtf8(e.what()),
      true, false, QString());
}

}  // namespace

// Bound texts get a degree sign and go to the set list; texts not starting with V also go to the
// draw order. "Quad" bound adds "Quad°" to the first and "Quad" to the second, "Video" bound adds
// to the first list alone, and "Video" on an unbind adds nothing.
void TQMT_D3D_Renderer::NoteRendertargetBinding(bool Bound, const QString& InfoString) {
  if (InfoString.isEmpty()) return;
  if (Bound) AddTextToInfoString(STR_Rendertargets_Set, InfoString + QChar(0x00B0));
  if (!InfoString.startsWith(QLatin1Char('V'))) AddTextToInfoString(STR_DrawOrderList, InfoString);
}

HRESULT TQMT_D3D_Renderer::SetRendertargetAndDepthStencilBuffer(
    int32_t NumRendertargets, std::span<TQMT_Renderer_Surface* const> NewRendertargets,
    TQMT_Renderer_DepthStencilSurface* NewDepthStencilBuffer, const QString& InfoString,
    TQMT_D3D12_Renderer_CommandManager* UsedD3D12GraphicsCommandManager, bool Forced, int32_t) {
  // The early returns here and below leave the list's record as it was. Without a command manager
  // or an open list there is nothing to bind to, and the call counts as done with S_OK.
  if (NumRendertargets < 0 || NumRendertargets > 8) return E_UNEXPECTED;
  if (FRenderAPI != rAPI_Direct3D12) return E_NOINTERFACE;
  HRESULT hr = S_OK;
  TQMT_D3D12_Renderer_CommandManager* m =
      UsedD3D12GraphicsCommandManager ? UsedD3D12GraphicsCommandManager : FD3D12_CommandManager_Graphics;
  if (!m || !m->CommandList()) return hr;
  TQMT_D3D12_Renderer_CommandList& list = m->Renderer_CommandList();
  // NumRendertargets may exceed the span; entries past its end read as null surfaces.
  auto entry = [&](int32_t i) {
    return size_t(i) < NewRendertargets.size() ? NewRendertargets[size_t(i)] : nullptr;
  };
  try {
    // The binding can stay when the list already has these surfaces and this depth buffer. Being
    // the same surface is not enough: its resource may have been moved to another state since, for
    // instance to be read, and then needs a barrier again. Forced skips this shortcut.
    bool inPlace = !Forced && list.RendertargetsBound == int32_t(NewRendertargets.size()) &&
                   list.ActiveDepthStencilSurface == NewDepthStencilBuffer;
    for (size_t i = 0; inPlace && i < NewRendertargets.size(); ++i) {
      TQMT_Renderer_D3D12_Resource* r = GPUOf(NewRendertargets[i]);
      // The index is checked against the fixed array before the slot is read. A surface without a
      // GPU object has no state that could be wrong.
      inPlace = i < std::size(list.ActiveRenderTargets) &&
                list.ActiveRenderTargets[i] == NewRendertargets[i] &&
                (!r || r->GPUResource_State == D3D12_RESOURCE_STATE_RENDER_TARGET);
    }
    if (inPlace) {
      TQMT_Renderer_D3D12_Resource* d = CompleteDepth(NewDepthStencilBuffer);
      inPlace = !d || d->GPUResource_State == D3D12_RESOURCE_STATE_DEPTH_WRITE;
    }
    if (!inPlace) {
      TQMT_Renderer_Surface* first = entry(0);
      // The first entry decides: when it is null or has no view handle, everything is unbound,
      // even if later entries are usable.
      if (NumRendertargets >= 1 && !NewRendertargets.empty() && first && first->RTVDescriptorHandle12.ptr) {
        const D3D12_RESOURCE_DESC* shape = nullptr;
        TAttachment views[8];
        // The loop runs to a copy because NumRendertargets may shrink inside it.
        const int32_t asked = NumRendertargets;
        for (int32_t i = 0; i < asked && hr == S_OK; ++i) {
          TQMT_Renderer_Surface* s = entry(i);
          TQMT_Renderer_D3D12_Resource* w = s ? s->Resource() : nullptr;
          if (w) {
            // The first target that has a resource sets the shape which the others and the depth
            // buffer must match. All of this is checked before any clear or barrier is recorded,
            // so a mismatch leaves the command list untouched.
            if (!shape)
              shape = &w->GPUResource_Desc;
            else if (!SameShape(*shape, w->GPUResource_Desc)) {
              RendererLogMessage(QStringLiteral("SetRendertargetAndDepthStencilBuffer(RT[%1]").arg(i) +
                                     w->DebugName_GPU +
                                     QStringLiteral(") error: Multi-RT Size/Dimension/SampleCount mismatch"),
                                 true, false, QString());
              hr = E_INVALIDARG;
              break;
            }
            views[i] = ColorAttachment(s);
            s->SetRenderFrameNr_SetAsRT();
          } else {
            views[i] = {};  // the null view
            // A null entry is dropped only in the last place, and only one of them. Surfaces A,
            // null give a count of 1; A, null, B keep 3 with a null view between, so B stays at
            // index 2.
            if (i == asked - 1) --NumRendertargets;
          }
        }
        // An incomplete depth buffer is treated like none: the targets are bound without depth.
        TQMT_Renderer_D3D12_Resource* depth = hr == S_OK ? CompleteDepth(NewDepthStencilBuffer) : nullptr;
        if (depth && shape && !SameShape(*shape, depth->GPUResource_Desc)) {
          RendererLogMessage(QStringLiteral("SetRendertargetAndDepthStencilBuffer(") +
                                 NewDepthStencilBuffer->DepthSurface.DebugName +
                                 QStringLiteral(") error: RT-DB Size/Dimension/SampleCount mismatch"),
                             true, false, QString());
          hr = E_INVALIDARG;
          depth = nullptr;
        }
        if (hr == S_OK) {
          if (depth) {
            TQMT_Renderer_Surface& ds = NewDepthStencilBuffer->DepthSurface;
            ds.SetRenderFrameNr_SetAsRT();
            // A depth buffer not cleared since the frame it was last set in is cleared to 1.0 now.
            // Cleared in frame 41 and set in 42 means a clear; with both at 42 the contents are
            // kept, so binding again within a frame does not lose the depth.
            if (depth->RenderFrameNr_Cleared < depth->RenderFrameNr_SetAsRT)
              D3D12_ClearRendertargetAndDepthBuffer(nullptr, m, nullptr, NewDepthStencilBuffer, 1.0f,
                                                    nullptr);
            // The barrier follows the clear and starts from the state read at this point, whatever
            // state the clear has left.
            D3D12_ResourceBarrier(&list, depth, depth->GPUResource_State, D3D12_RESOURCE_STATE_DEPTH_WRITE);
          }
          // Runs to the reduced count, so a dropped last entry is not visited. Null entries in
          // between have nothing to clear or move.
          for (int32_t i = 0; i < NumRendertargets; ++i) {
            TQMT_Renderer_Surface* s = entry(i);
            TQMT_Renderer_D3D12_Resource* r = GPUOf(s);
            if (!r) continue;
            if (!r->ClearingDisabled)
              D3D12_ClearRendertargetRect(s, r->ColorValue_ToClearWith, nullptr, m, false);
            D3D12_ResourceBarrier(&list, r, r->GPUResource_State, D3D12_RESOURCE_STATE_RENDER_TARGET);
          }
          const TAttachment dsv = DepthAttachment(depth ? NewDepthStencilBuffer : nullptr);
          // A null depth pointer means no depth attachment at all, which differs from passing an
          // empty one.
          m->CommandList()->OMSetRenderTargets(uint32_t(NumRendertargets), views, depth ? &dsv : nullptr);
          if (depth) MarkMSAAResolve(NewDepthStencilBuffer, depth);
          NoteRendertargetBinding(true, InfoString);
        }
      } else {
        // Unbinds colour and depth alike; a depth buffer passed along with an unusable first
        // target is not bound.
        m->CommandList()->OMSetRenderTargets(0, nullptr, nullptr);
        NoteRendertargetBinding(false, InfoString);
      }
    }
  } catch (const std::exception& e) {
    LogBindingException(e);
  }
  // Reached after a refusal and after a caught exception too. The count recorded is the reduced
  // one.
  RecordBinding(list, NewRendertargets.data(), NumRendertargets, NewRendertargets.size(),
                NewDepthStencilBuffer);
  return hr;
}

// Differs from the overload for several targets: nothing is cleared here, and the depth buffer may
// be larger than the target.
HRESULT TQMT_D3D_Renderer::SetRendertargetAndDepthStencilBuffer(
    TQMT_Renderer_Surface* NewRendertarget, TQMT_Renderer_DepthStencilSurface* NewDepthStencilBuffer,
    const QString& InfoString, TQMT_D3D12_Renderer_CommandManager* UsedD3D12GraphicsCommandManager,
    bool Forced, int32_t) {
  if (FRenderAPI != rAPI_Direct3D12) return E_NOINTERFACE;
  HRESULT hr = S_OK;
  TQMT_D3D12_Renderer_CommandManager* m =
      UsedD3D12GraphicsCommandManager ? UsedD3D12GraphicsCommandManager : FD3D12_CommandManager_Graphics;
  if (!m || !m->CommandList()) return hr;
  TQMT_D3D12_Renderer_CommandList& list = m->Renderer_CommandList();
  try {
    TQMT_Renderer_D3D12_Resource* target = NewRendertarget ? NewRendertarget->Resource() : nullptr;
    TQMT_Renderer_D3D12_Resource* depth = CompleteDepth(NewDepthStencilBuffer);
    bool inPlace = !Forced && list.RendertargetsBound == 1 &&
                   list.ActiveRenderTargets[0] == NewRendertarget &&
                   list.ActiveDepthStencilSurface == NewDepthStencilBuffer;
    // With no target resource there is no state to compare, so an equal record is enough to skip
    // the call.
    if (inPlace && target)
      inPlace = target->GPUResource_State == D3D12_RESOURCE_STATE_RENDER_TARGET &&
                (!depth || depth->GPUResource_State == D3D12_RESOURCE_STATE_DEPTH_WRITE);
    if (!inPlace) {
      if (NewRendertarget && NewRendertarget->RTVDescriptorHandle12.ptr) {
        NewRendertarget->SetRenderFrameNr_SetAsRT();
        // This barrier comes before the depth check: after a refusal the target is already in the
        // render-target state, while the attachments bound before remain.
        if (target && target->GPUResource)
          D3D12_ResourceBarrier(&list, target, target->GPUResource_State, D3D12_RESOURCE_STATE_RENDER_TARGET);
        const TAttachment rtv = ColorAttachment(NewRendertarget);
        if (depth && target) {
          const D3D12_RESOURCE_DESC &t = target->GPUResource_Desc, &d = depth->GPUResource_Desc;
          // Sample count, quality, dimension and array size must be equal, but the depth buffer
          // may be larger. A 1920x1080 target accepts a 2048x1152 depth buffer and refuses one
          // 1600 wide.
          if (t.SampleDesc.Count != d.SampleDesc.Count || t.SampleDesc.Quality != d.SampleDesc.Quality ||
              t.Dimension != d.Dimension || t.DepthOrArraySize != d.DepthOrArraySize || d.Width < t.Width ||
              d.Height < t.Height) {
            RendererLogMessage(QStringLiteral("SetRendertargetAndDepthStencilBuffer(") +
                                   NewRendertarget->DebugName +
                                   QStringLiteral(") error: RT-DB SampleCount/Dimension/Size mismatch"),
                               true, false, QString());
            hr = E_INVALIDARG;
          }
        }
        if (hr == S_OK && depth) {
          NewDepthStencilBuffer->DepthSurface.SetRenderFrameNr_SetAsRT();
          D3D12_ResourceBarrier(&list, depth, depth->GPUResource_State, D3D12_RESOURCE_STATE_DEPTH_WRITE);
          const TAttachment dsv = DepthAttachment(NewDepthStencilBuffer);
          m->CommandList()->OMSetRenderTargets(1, &rtv, &dsv);
          MarkMSAAResolve(NewDepthStencilBuffer, depth);
        } else if (hr == S_OK) {
          m->CommandList()->OMSetRenderTargets(1, &rtv, nullptr);
        }
        if (hr == S_OK) NoteRendertargetBinding(true, InfoString);
      } else {
        m->CommandList()->OMSetRenderTargets(0, nullptr, nullptr);
        NoteRendertargetBinding(false, InfoString);
      }
    }
  } catch (const std::exception& e) {
    LogBindingException(e);
  }
  // The count is 1 even for a null target. A repeated call with null then finds slot 0 equal and
  // does not unbind again.
  RecordBinding(list, &NewRendertarget, 1, 1, NewDepthStencilBuffer);
  return hr;
}

HRESULT TQMT_D3D_Renderer::SetRendertarget(TQMT_Renderer_Surface*) { return QMT_E_NO_DEVICE; }

void TQMT_D3D_Renderer::AddTextToInfoString(QString& aInfoString, const QString& TextToAdd) {
  if (TextToAdd.isEmpty()) return;
  // One lock serves every string passed in here, as well as the free-camera text. Texts are joined
  // by a comma and a space: "A" and then "B" give "A, B".
  std::scoped_lock lock(FAddTextToInfoString_CS);
  if (aInfoString.isEmpty())
    aInfoString = TextToAdd;
  else
    aInfoString += QStringLiteral(", ") + TextToAdd;
}

void TQMT_D3D_Renderer::AddTextToFreeCameraInfos(const QString& TextToAdd) {
  std::scoped_lock lock(FAddTextToInfoString_CS);
  // The newest text goes in front: adding "A" and then "B" to an empty string gives "B A " with a
  // trailing space.
  InfoStr_FreeCameras = TextToAdd + QLatin1Char(' ') + InfoStr_FreeCameras;
}
