// Committed resources with an optional upload heap, render-target and depth surfaces, and
// textures shared with another device (an exported memory fd stands in for the NT handle).
#include "render/core/QMT_D3D_Renderer.h"

#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <cstring>

using namespace QMT_D3D12;

namespace {
// Field-by-field comparison that decides whether an existing wrapper can be kept. A difference in
// any field, a node mask included, makes D3D12_Create_Resource build a new one.
bool HeapPropertiesEqual(const D3D12_HEAP_PROPERTIES& a, const D3D12_HEAP_PROPERTIES& b) {
  return a.Type == b.Type && a.CPUPageProperty == b.CPUPageProperty &&
         a.MemoryPoolPreference == b.MemoryPoolPreference && a.CreationNodeMask == b.CreationNodeMask &&
         a.VisibleNodeMask == b.VisibleNodeMask;
}
}  // namespace

// Works in three stages: keep or rebuild the wrapper, add an upload heap if one is asked for, then
// copy Data through it. S_FALSE means an existing object was kept. It counts as success, so new
// Data is still uploaded into a reused resource.
HRESULT TQMT_D3D_Renderer::D3D12_Create_Resource(
    const QString& DebugName, IQMT_Renderer_D3D12_ResourcePtr& Resource, const D3D12_RESOURCE_DESC& Desc,
    const D3D12_HEAP_PROPERTIES& HeapProperties, D3D12_HEAP_FLAGS HeapFlags,
    D3D12_RESOURCE_STATES InitialState, TQMT_D3D12_Renderer_CommandManager* CommandManager,
    bool CreateUploadHeap, const void* Data, uint32_t DataSize, bool WaitFor) {
  HRESULT hr = E_FAIL;
  if (Desc.Width == 0 || !FD3D12_Device) return E_FAIL;
  TQMT_D3D12_VkDevice& dev = *FD3D12_Device;
  TQMT_Renderer_D3D12_Resource* w = Resource ? Resource->AsObject() : nullptr;
  // Reuse needs equal descriptions and heap properties. Heap flags are compared only when the
  // request sets any of its low 16 bits, so a request with 0 there matches whatever flags the
  // resource has. InitialState is not compared, and a reused resource keeps its tracked state.
  if (w && ((HeapFlags & 0xFFFF) == 0 || HeapFlags == w->GPUResource_HeapFlags) &&
      ResourceDesc_Equal(w->GPUResource_Desc, Desc, false) &&
      HeapPropertiesEqual(w->GPUResource_HeapProperties, HeapProperties)) {
    hr = S_FALSE;
  } else {
    Resource.reset();  // the old wrapper's objects go through the deferred release when it dies
    CheckInit_D3D12_Resource(Resource);
    w = Resource->AsObject();
    w->DebugName_GPU = DebugName + QStringLiteral(".GPU");
    w->DebugName_CPU = DebugName + QStringLiteral(".CPU");
    w->GPUResource_Desc = Desc;
    // For a buffer Width is the length in bytes, while for a texture it is only the width in
    // texels.
    w->GPUResource_Size = int32_t(uint32_t(Desc.Width));
    w->GPUResource_State = InitialState;
    // A resource of upload type gets no GPUResource, just the upload heap made further down. The
    // E_NOINTERFACE is a placeholder: the upload block runs for this heap type and overwrites hr.
    // The requested properties are stored by hand because there is no GPUResource to read them
    // back from, and the reuse test needs them on the next call.
    if (HeapProperties.Type == D3D12_HEAP_TYPE_UPLOAD) {
      w->GPUResource_HeapProperties = HeapProperties;
      hr = E_NOINTERFACE;
    } else {
      hr = dev.CreateCommittedResource(HeapProperties, HeapFlags, Desc, InitialState, nullptr,
                                       &w->GPUResource);
      // The third argument is true here and GPUResource is used right afterwards without a check.
      // D3D12_CreateSurface passes false instead and tests the pointer itself.
      DXCheckResult(hr, false, true,
                    QStringLiteral("D3D12_Create_Resource(") + DebugName +
                        QStringLiteral(").CreateCommittedResource(GPUResource)"));
      w->GPUResource->Name = w->DebugName_GPU;
      w->GPUResource_GetDesc();
      // The properties and flags are read back from the created resource, so later reuse tests
      // compare against what the device reports rather than what was requested.
      w->GPUResource->GetHeapProperties(&w->GPUResource_HeapProperties, &w->GPUResource_HeapFlags);
      D3D12_InitialLayout(CommandManager, w);
    }
  }
  if (CreateUploadHeap || HeapProperties.Type == D3D12_HEAP_TYPE_UPLOAD) {
    // The heap belongs to the wrapper and is kept across calls. It can only be found here when the
    // wrapper was reused, which means the description, and so the needed size, is unchanged.
    if (w->UploadHeap) {
      hr = S_FALSE;
    } else {
      D3D12_RESOURCE_DESC bd = Desc;
      // Copying the caller's properties and changing just the type keeps the node masks the same
      // for both heaps.
      D3D12_HEAP_PROPERTIES up = HeapProperties;
      up.Type = D3D12_HEAP_TYPE_UPLOAD;
      if (bd.Dimension != D3D12_RESOURCE_DIMENSION_BUFFER) {
        // An upload heap for a texture is a buffer of its copyable size on this backend.
        bd = D3D12_BufferResourceDesc(dev.GetRequiredIntermediateSize(Desc, 0, 1));
      }
      // D3D12 requires resources in an upload heap to start in GENERIC_READ, so InitialState
      // applies to the GPU resource alone.
      hr = dev.CreateCommittedResource(up, 0, bd, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &w->UploadHeap);
      DXCheckResult(hr, false, true,
                    QStringLiteral("D3D12_Create_Resource(") + DebugName +
                        QStringLiteral(").CreateCommittedResource(Upload)"));
      w->UploadHeap->Name = w->DebugName_CPU;
    }
  }
  // The copy needs both a destination and an upload heap. If either is missing, Data is skipped
  // and hr still reports the creation. That includes resources of upload type, which have no
  // GPUResource.
  if (SUCCEEDED(hr) && Data && DataSize && w->GPUResource && w->UploadHeap) {
    TQMT_D3D12_Renderer_CommandManager* m = CommandManager ? CommandManager : FD3D12_CommandManager_Copy;
    if (!m) return E_NOINTERFACE;
    // The lock is held from opening the recording to submitting it, so another thread taking the
    // same lock cannot slip its commands in between.
    std::scoped_lock lock(*m);
    // With WaitFor this function opens and submits the recording itself. Without it the copy is
    // only recorded, so the caller must pass a manager that is already recording and submit it
    // later.
    if (WaitFor) {
      const HRESULT begin = D3D12_CommandManager_EnterBeginRecording(m, false);
      if (FAILED(begin)) return begin;
    }
    // Just the caller's pointer is stored here, not a copy of the bytes.
    w->GPUResource_Data.pData = const_cast<void*>(Data);
    w->GPUResource_Data.RowPitch = w->GPUResource_Data.SlicePitch = DataSize;
    const bool isBuffer = w->GPUResource->Desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER;
    // Writes one subresource, starting at index 0. A buffer is a single row of DataSize bytes. For
    // a texture the row pitch is DataSize / Height, so the rows must be evenly spaced: 65536 bytes
    // at height 64 give 1024 bytes per row. The max with 1 prevents a division by zero.
    const uint64_t copied =
        UpdateSubresources(m, w, w->UploadHeap, 0, 1, Data,
                           isBuffer ? DataSize : uint64_t(DataSize) / std::max(Desc.Height, 1u), DataSize);
    // The copy result is kept apart from hr because the recording must still be closed when the
    // copy fails. Returning at once would leave the manager entered. UpdateSubresources reports
    // failure by returning 0 bytes.
    HRESULT copyResult = S_OK;
    if (copied == 0) {
      copyResult = E_UNEXPECTED;
      DXCheckResult(copyResult, false, false,
                    QStringLiteral("D3D12_Create_Resource(") + DebugName +
                        QStringLiteral(").UpdateSubresources failed"));
    }
    if (WaitFor) hr = D3D12_CommandManager_EndExecuteAndLeave(m);
    // Applied last so that a successful submit cannot hide a failed copy.
    if (FAILED(copyResult)) hr = copyResult;
  }
  return hr;
}

// Fixes WaitFor to true, so a copy of Data is recorded and submitted before the call returns
// instead of being left in the caller's command list.
HRESULT TQMT_D3D_Renderer::D3D12_Create_Resource_WaitFor(
    const QString& DebugName, IQMT_Renderer_D3D12_ResourcePtr& Resource, const D3D12_RESOURCE_DESC& Desc,
    const D3D12_HEAP_PROPERTIES& HeapProperties, D3D12_HEAP_FLAGS HeapFlags,
    D3D12_RESOURCE_STATES InitialState, TQMT_D3D12_Renderer_CommandManager* CommandManager,
    bool CreateUploadHeap, const void* Data, uint32_t DataSize) {
  return D3D12_Create_Resource(DebugName, Resource, Desc, HeapProperties, HeapFlags, InitialState,
                               CommandManager, CreateUploadHeap, Data, DataSize, true);
}

// Makes the surface match SurfaceDescr, returning S_FALSE when the present resource already does.
// The command manager parameter is unused because nothing is recorded here.
HRESULT TQMT_D3D_Renderer::D3D12_CreateSurface(const QString& DebugName, TQMT_Renderer_Surface& Surface,
                                               TQMT_Renderer_SurfaceDesc& SurfaceDescr,
                                               TQMT_D3D12_Renderer_CommandManager*) {
  if (!FD3D12_Device) return E_NOINTERFACE;
  const D3D12_RESOURCE_DESC& d = SurfaceDescr.Desc12;
  D3D12_CLEAR_VALUE clear;
  const D3D12_CLEAR_VALUE* pClear = nullptr;
  // The clear value comes from the heap that will hold the view, with the render-target flag
  // tested first. pClear stays null for other surfaces, since D3D12 accepts an optimized clear
  // value only on render targets and depth stencils.
  if ((d.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) && FD3D12_DescriptorHeap_CPU_RTV_RTs) {
    clear = FD3D12_DescriptorHeap_CPU_RTV_RTs->OptimizedClearValue;
    pClear = &clear;
  } else if ((d.Flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL) && FD3D12_DescriptorHeap_CPU_DSV) {
    clear = FD3D12_DescriptorHeap_CPU_DSV->OptimizedClearValue;
    pClear = &clear;
  }
  // The heap's clear value carries its own format. D3D12 expects one that fits the resource, so
  // the surface's format replaces it.
  if (pClear) clear.Format = d.Format;
  Surface.CheckInit();
  TQMT_Renderer_D3D12_Resource* w = Surface.Resource();
  // Names are filled in only while empty, so the first one sticks when the surface is recreated.
  // "Main" gives "Surface[Main]" and then "Surface[Main][GPU]".
  if (Surface.DebugName.isEmpty())
    Surface.DebugName = QStringLiteral("Surface[") + DebugName + QLatin1Char(']');
  if (w->DebugName_GPU.isEmpty()) w->DebugName_GPU = Surface.DebugName + QStringLiteral("[GPU]");
  if (w->GPUResource && ResourceDesc_Equal(w->GPUResource_Desc, d, false)) return S_FALSE;
  // The old resource has to be released before creation, because its pointer is passed as the
  // output argument.
  if (w->GPUResource) ReleaseAndNil_Interface(w->GPUResource);
  w->GPUResource_Desc = d;
  // The tracked state must equal the state passed to CreateCommittedResource below, or later
  // transitions would start from the wrong one.
  w->GPUResource_State = D3D12_RESOURCE_STATE_COMMON;
  D3D12_HEAP_PROPERTIES hp;
  hp.Type = D3D12_HEAP_TYPE_DEFAULT;
  hp.CreationNodeMask = hp.VisibleNodeMask = 1;
  const HRESULT hr =
      FD3D12_Device->CreateCommittedResource(hp, 0, d, D3D12_RESOURCE_STATE_COMMON, pClear, &w->GPUResource);
  DXCheckResult(hr, false, false,
                QStringLiteral("D3D12_CreateSurface(") + Surface.DebugName +
                    QStringLiteral(").CreateCommittedResource(Default)"));
  // A failed creation can reach this point, so the pointer is tested and the error goes back to
  // the caller through hr.
  if (w->GPUResource) {
    w->GPUResource->Name = w->DebugName_GPU;
    w->GPUResource_GetDesc();
  }
  return hr;
}

// Needs no submit or wait of its own, as D3D12_CreateSurface records no commands.
HRESULT TQMT_D3D_Renderer::D3D12_CreateSurface_WaitFor(
    const QString& DebugName, TQMT_Renderer_Surface& Surface, TQMT_Renderer_SurfaceDesc& SurfaceDescr,
    TQMT_D3D12_Renderer_CommandManager* CommandManager_Copy) {
  return D3D12_CreateSurface(DebugName, Surface, SurfaceDescr, CommandManager_Copy);
}

// Provides a buffer for an acceleration structure and, if asked, a view of it. The buffer is
// reallocated only when it is missing or too small. A smaller request keeps it and returns
// S_FALSE.
HRESULT TQMT_D3D_Renderer::D3D12_Create_RASBuffer(const QString& DebugName,
                                                  TQMT_Renderer_RASBuffer& RASBuffer, int32_t SizeInBytes,
                                                  TQMT_Renderer_D3D12_DescriptorHeapSlave* DescriptorHeap,
                                                  bool CreateView, D3D12_RESOURCE_STATES InitialState,
                                                  TQMT_D3D12_Renderer_CommandManager*, bool) {
  // Rejecting values of zero or less also protects the unsigned casts below, where -1 would become
  // 4294967295.
  if (SizeInBytes <= 0) return E_FAIL;
  if (!FD3D12_Device) return E_NOINTERFACE;
  CheckInit_D3D12_Resource(RASBuffer.RASBuffer12);
  TQMT_Renderer_D3D12_Resource* w = RASBuffer.Resource();
  if (RASBuffer.DebugName.isEmpty()) RASBuffer.DebugName = QStringLiteral("RASB[ALL].") + DebugName;
  if (w->DebugName_CPU.isEmpty()) w->DebugName_CPU = QStringLiteral("RASB[CPU].") + DebugName;
  if (w->DebugName_GPU.isEmpty()) w->DebugName_GPU = QStringLiteral("RASB[GPU].") + DebugName;
  HRESULT hr = S_FALSE;
  // The comparison uses the size recorded by the last call, not the size of the allocation.
  if (!w->GPUResource || RASBuffer.SizeInBytes < uint32_t(SizeInBytes)) {
    if (w->GPUResource) ReleaseAndNil_Interface(w->GPUResource);
    // D3D12 requires buffers that hold acceleration structures to allow unordered access.
    hr = FD3D12_Device->CreateCommittedResource(
        D3D12_HeapProperties(D3D12_HEAP_TYPE_DEFAULT), 0,
        D3D12_BufferResourceDesc(uint64_t(SizeInBytes), D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS),
        InitialState, nullptr, &w->GPUResource);
    DXCheckResult(hr, false, true,
                  QStringLiteral("D3D12_Create_RASBuffer(") + RASBuffer.DebugName +
                      QStringLiteral(").CreateCommittedResource(Default)"));
    w->GPUResource->Name = w->DebugName_GPU;
    w->GPUResource_State = InitialState;
    // A new allocation has a new address, and the view below is built from this stored value, so
    // it must be refreshed before the view is written.
    RASBuffer.BufferLocationGPU = w->GPUResource->GetGPUVirtualAddress();
    w->GPUResource_Size = SizeInBytes;
  }
  // An unchanged size ends here and leaves the view as it is. A changed size, larger or smaller,
  // goes on to rewrite the view.
  if (RASBuffer.SizeInBytes == uint32_t(SizeInBytes)) return hr;
  RASBuffer.SizeInBytes = uint32_t(SizeInBytes);
  if (DescriptorHeap && CreateView) {
    D3D12_SHADER_RESOURCE_VIEW_DESC& v = RASBuffer.SRVData.SRViewDesc12;
    v = {};
    v.ViewDimension = kSRV_RayTracingAS;
    v.Shader4ComponentMapping = kDefaultComponentMapping;
    v.FirstElement = RASBuffer.BufferLocationGPU;  // the location, as the view description carries it
    if (!DescriptorHeap->CheckSetDescriptorHandle_SRV(RASBuffer.SRVData, true)) {
      RendererLogMessage(QStringLiteral("D3D12_Create_RASBuffer(") + w->DebugName_GPU +
                             QStringLiteral(").CheckSetDescriptorHandle_SRV(") + DescriptorHeap->FDebugName +
                             QStringLiteral(") error: failed"),
                         true, false, QString());
      return E_POINTER;
    }
    // Acceleration-structure views carry no resource.
    FD3D12_Device->CreateShaderResourceView(nullptr, &v, RASBuffer.SRVData.SRVDescriptorHandle12);
    RASBuffer.SRVData.IsSet = true;
  }
  return hr;
}

// Creates a new shareable texture on each call, exports its handle and sets up the views. The
// result reports the export; a view that gets no descriptor does not change it.
HRESULT TQMT_D3D_Renderer::D3D12_CreateTexture_SharedHandle(
    const QString& DebugName, TQMT_Renderer_Texture& DestTexture12, int& DestTexHandle,
    const D3D12_RESOURCE_DESC& SourceDesc12, const D3D12_SHADER_RESOURCE_VIEW_DESC& SourceViewDesc12,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_SRV,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_RTV) {
  // Set first so that an early return leaves an invalid descriptor. 0 would not do, being a valid
  // file descriptor.
  DestTexHandle = -1;
  if (!FD3D12_Device) return E_NOINTERFACE;
  TQMT_D3D12_VkDevice& dev = *FD3D12_Device;
  CheckInit_D3D12_Resource(DestTexture12.Texture12);
  TQMT_Renderer_D3D12_Resource* w = DestTexture12.Resource();
  if (DestTexture12.DebugName.isEmpty())
    DestTexture12.DebugName = QStringLiteral("Tex[ALL,SHARED][") + DebugName + QLatin1Char(']');
  if (w->DebugName_GPU.isEmpty())
    w->DebugName_GPU = QStringLiteral("Tex[GPU,SHARED][") + DebugName + QLatin1Char(']');
  TQMT_Renderer_D3D12_DescriptorHeapSlave* rtv =
      UsedDescriptorHeap_RTV ? UsedDescriptorHeap_RTV : FD3D12_DescriptorHeap_CPU_RTV_RTs;
  if (w->GPUResource) ReleaseAndNil_Interface(w->GPUResource);
  D3D12_HEAP_PROPERTIES hp;
  hp.Type = D3D12_HEAP_TYPE_DEFAULT;
  hp.CreationNodeMask = hp.VisibleNodeMask = 1;
  // The shared heap flag must be given at creation, because CreateSharedHandle below needs memory
  // that was allocated for export.
  HRESULT hr = dev.CreateCommittedResource(hp, kHeapFlag_Shared, SourceDesc12, D3D12_RESOURCE_STATE_COMMON,
                                           nullptr, &w->GPUResource);
  DXCheckResult(hr, false, true,
                QStringLiteral("D3D12_CreateTexture_SharedHandle(") + DestTexture12.DebugName +
                    QStringLiteral(").CreateCommittedResource(Default)"));
  w->GPUResource->Name = w->DebugName_GPU;
  w->GPUResource_GetDesc();
  // The description must be in place before the shader view is created, which reads it from
  // SRVData.
  DestTexture12.SRVData.SRViewDesc12 = SourceViewDesc12;
  hr = dev.CreateSharedHandle(w->GPUResource, &DestTexHandle);
  if (UsedDescriptorHeap_SRV && DestTexture12.CheckSetDescriptorHandle_SRV(UsedDescriptorHeap_SRV, true))
    dev.CreateShaderResourceView(w->GPUResource, &DestTexture12.SRVData.SRViewDesc12,
                                 DestTexture12.SRVData.SRVDescriptorHandle12);
  // Without the render-target flag, a heap or a free descriptor, the handle is cleared, so a
  // handle from an earlier resource cannot stay in use.
  if ((SourceDesc12.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) && rtv &&
      DestTexture12.CheckSetDescriptorHandle_RTV(rtv, true))
    dev.CreateRenderTargetView(w->GPUResource, DestTexture12.RTVDescriptorHandle12);
  else
    DestTexture12.RTVDescriptorHandle12 = {};
  return hr;
}

// Wraps the creation in a recording on the copy manager, because the initial layout change is a
// command that needs an open list.
HRESULT TQMT_D3D_Renderer::D3D12_CreateTexture_SharedHandle_WaitFor(
    const QString& DebugName, TQMT_Renderer_Texture& DestTexture12, int& DestTexHandle,
    const D3D12_RESOURCE_DESC& SourceDesc12, const D3D12_SHADER_RESOURCE_VIEW_DESC& SourceViewDesc12,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_SRV,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_RTV) {
  if (!FD3D12_CommandManager_Copy) return E_NOINTERFACE;
  HRESULT hr = D3D12_CommandManager_EnterBeginRecording(FD3D12_CommandManager_Copy, false);
  if (FAILED(hr)) return hr;
  try {
    hr = D3D12_CreateTexture_SharedHandle(DebugName, DestTexture12, DestTexHandle, SourceDesc12,
                                          SourceViewDesc12, UsedDescriptorHeap_SRV, UsedDescriptorHeap_RTV);
    D3D12_InitialLayout(FD3D12_CommandManager_Copy, DestTexture12.Resource());
  } catch (...) {
    // The recording is closed before rethrowing. Otherwise an exception would leave the copy
    // manager entered for its next user.
    D3D12_CommandManager_EndExecuteAndLeave(FD3D12_CommandManager_Copy);
    throw;
  }
  const HRESULT end = D3D12_CommandManager_EndExecuteAndLeave(FD3D12_CommandManager_Copy);
  // The first error wins: a submit failure is reported only if the creation itself succeeded.
  if (SUCCEEDED(hr) && FAILED(end)) hr = end;
  return hr;
}

// Opens a texture exported by another device. Both sides then refer to the same memory, and no
// pixels are copied.
HRESULT TQMT_D3D_Renderer::D3D12_CreateTexture2D_FromHandle(
    const QString&, TQMT_Renderer_Texture& DestTexture12, int SourceTexHandle,
    const D3D12_SHADER_RESOURCE_VIEW_DESC& SourceViewDesc12,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_SRV,
    TQMT_Renderer_D3D12_DescriptorHeapSlave*) {
  if (!FD3D12_Device) return E_FAIL;
  CheckInit_D3D12_Resource(DestTexture12.Texture12);
  DestTexture12.SetToNil(true);
  // Repeated because w is used unchecked below, so a wrapper must exist whatever SetToNil left of
  // the previous one.
  CheckInit_D3D12_Resource(DestTexture12.Texture12);
  TQMT_Renderer_D3D12_Resource* w = DestTexture12.Resource();
  const HRESULT hr = FD3D12_Device->OpenSharedHandle(SourceTexHandle, &w->GPUResource);
  DestTexture12.SRVData.SRViewDesc12 = SourceViewDesc12;
  // A handle that cannot be opened is reported only through the returned result. No description is
  // read and no view is made in that case.
  if (SUCCEEDED(hr)) {
    w->GPUResource_GetDesc();
    if (UsedDescriptorHeap_SRV && DestTexture12.CheckSetDescriptorHandle_SRV(UsedDescriptorHeap_SRV, true))
      FD3D12_Device->CreateShaderResourceView(w->GPUResource, &DestTexture12.SRVData.SRViewDesc12,
                                              DestTexture12.SRVData.SRVDescriptorHandle12);
  }
  return hr;
}
