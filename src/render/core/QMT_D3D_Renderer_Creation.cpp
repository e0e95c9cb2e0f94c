// The renderer's creation operations for render targets, depth buffers and textures (thin
// layers over the resource routines), the multisampling query and the vertex-buffer lock.
#include "render/core/QMT_D3D_Renderer.h"

#include "render/foundation/QMT_D3D_Renderer_DescriptorHeapManager.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <algorithm>
#include <memory>

namespace {

constexpr uint32_t kRTV_Texture2DMS = 6;
constexpr uint32_t kDSV_Texture2DMS = 4;
// Direct3D 12 numbers the shader-resource dimensions this way; the sample count of the resource
// decides which one a view gets.
constexpr uint32_t kSRV_Texture2D = 4;
constexpr uint32_t kSRV_Texture2DMS = 6;

// The depth formats' readable forms; 0 for a format without one.
DXGI_FORMAT ReadableDepthFormat(DXGI_FORMAT Format) {
  // The cases are DXGI_FORMAT values. For the two formats that also carry stencil, 20 and 45, the
  // readable form exposes only the depth part. The 0 of the default case is what
  // CreateNewDepthStencilSurface tests to refuse a format.
  switch (Format) {
    case 20:
      return 21;  // D32_FLOAT_S8X24_UINT -> R32_FLOAT_X8X24_TYPELESS
    case 40:
      return 41;  // D32_FLOAT -> R32_FLOAT
    case 45:
      return 46;  // D24_UNORM_S8_UINT -> R24_UNORM_X8_TYPELESS
    case 55:
      return 56;  // D16_UNORM -> R16_UNORM
    default:
      return 0;
  }
}

}  // namespace

// Creates the texture and then its render-target view. S_OK therefore means that both steps went
// through. A null UsedDescriptorHeap_RTV selects the renderer's own CPU heap for render targets.
HRESULT TQMT_D3D_Renderer::CreateNewRenderTarget(
    const QString& DebugName, uint32_t Width, uint32_t Height, DXGI_FORMAT Format,
    DXGI_SAMPLE_DESC SampleDesc, TQMT_Renderer_Surface& NewSurface,
    TQMT_D3D12_Renderer_CommandManager* CommandManager_Copy,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_RTV) {
  if (!FRenderAPI_IsD3D12) return E_NOINTERFACE;
  TQMT_Renderer_SurfaceDesc sd;
  sd.Desc12 = D3D12_Texture2DResourceDesc(Width, Height, Format, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET,
                                          SampleDesc);
  HRESULT hr = D3D12_CreateSurface_WaitFor(DebugName, NewSurface, sd, CommandManager_Copy);
  TQMT_Renderer_D3D12_Resource* w = NewSurface.Resource();
  if (SUCCEEDED(hr) && w && w->GPUResource) {
    // The descriptor slot has to be assigned first, because the view is written into the handle
    // that this call sets on the surface.
    if (NewSurface.CheckSetDescriptorHandle_RTV(
            UsedDescriptorHeap_RTV ? UsedDescriptorHeap_RTV : FD3D12_DescriptorHeap_CPU_RTV_RTs, true)) {
      // The view takes the format from the resource's own description, not from the Format
      // argument.
      NewSurface.RTViewDesc12.Format = w->GPUResource_Desc.Format;
      NewSurface.RTViewDesc12.ViewDimension =
          SampleDesc.Count != 1 ? kRTV_Texture2DMS : D3D12_RTV_DIMENSION_TEXTURE2D;
      FD3D12_Device->CreateRenderTargetView(w->GPUResource, NewSurface.RTVDescriptorHandle12);
    } else {
      // Without a descriptor there is no view, so the call fails although the resource already
      // exists in NewSurface.
      hr = E_OUTOFMEMORY;
    }
  }
  // The comparison is with S_OK, so other success codes are reported too. The caller still gets
  // the code unchanged.
  if (hr != S_OK) DXCheckResult(hr, false, false, QStringLiteral("CreateNewRenderTarget"));
  return hr;
}

// Only translates the Direct3D 9 format; everything else, including the null defaults, behaves as
// in the DXGI version.
HRESULT TQMT_D3D_Renderer::CreateNewRenderTarget_D3D9Format(
    const QString& DebugName, uint32_t Width, uint32_t Height, D3DFORMAT Format, DXGI_SAMPLE_DESC SampleDesc,
    TQMT_Renderer_Surface& NewSurface, TQMT_D3D12_Renderer_CommandManager* CommandManager_Copy,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_RTV) {
  return CreateNewRenderTarget(DebugName, Width, Height, D3D9FormatToDXGI(Format), SampleDesc, NewSurface,
                               CommandManager_Copy, UsedDescriptorHeap_RTV);
}

// Builds three things in order: the depth image with its depth view, a shader view that reads this
// image directly, and a separate single-sample DepthTexture in the readable format. Null heaps for
// the depth view and the shader view select the renderer's CPU heaps, while the other two heap
// arguments go on to CreateNewTexture as they are.
HRESULT TQMT_D3D_Renderer::CreateNewDepthStencilSurface(
    const QString& DebugName, uint32_t Width, uint32_t Height, DXGI_FORMAT Format,
    DXGI_SAMPLE_DESC SampleDesc, TQMT_Renderer_DepthStencilSurface& Surface,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_DSV,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_SRV,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_RTV,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_DepthTextureSRV) {
  if (!FRenderAPI_IsD3D12 || Format == 0) return E_UNEXPECTED;
  const QString head = QStringLiteral("CreateNewDepthStencilSurface[") + DebugName + QLatin1Char(']');
  // A format without a readable form is refused before anything is made: it cannot be a
  // depth image on this backend anyway.
  const DXGI_FORMAT readable = ReadableDepthFormat(Format);
  // For example, format 45 goes on with 46, while a colour format such as 28 yields 0 and ends
  // here with E_UNEXPECTED.
  if (!readable) {
    RendererLogMessage(DebugName + QStringLiteral(" SRV Creation FAILED: Unsupported Depthbuffer-Format[") +
                           DXGI_FormatToName(Format, false) + QLatin1Char(']'),
                       true, false, QString());
    return DXCheckResult(E_UNEXPECTED, false, false, head);
  }
  TQMT_Renderer_SurfaceDesc sd;
  sd.Desc12 = D3D12_Texture2DResourceDesc(Width, Height, Format, 1, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL,
                                          SampleDesc);
  HRESULT hr = D3D12_CreateSurface_WaitFor(DebugName, Surface.DepthSurface, sd, nullptr);
  // The resource is used without a null test from here on, so a failed creation has to leave
  // first.
  if (FAILED(hr)) return hr;
  TQMT_Renderer_D3D12_Resource* w = Surface.DepthSurface.Resource();
  // One flag steers the depth view and the shader view, which must agree with the image on
  // multisampling.
  const bool multisampled = SampleDesc.Count > 1;
  Surface.DSViewDesc12.Format = w->GPUResource_Desc.Format;
  Surface.DSViewDesc12.ViewDimension = multisampled ? kDSV_Texture2DMS : D3D12_DSV_DIMENSION_TEXTURE2D;
  if (Surface.CheckSetDescriptorHandle_DSV(
          UsedDescriptorHeap_DSV ? UsedDescriptorHeap_DSV : FD3D12_DescriptorHeap_CPU_DSV, true))
    FD3D12_Device->CreateDepthStencilView(w->GPUResource, Surface.DSVDescriptorHandle12);

  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.Format = readable;
  srv.ViewDimension = multisampled ? kSRV_Texture2DMS : kSRV_Texture2D;
  // This is the Direct3D 12 default mapping, which passes the four components through in order: 0
  // + (1 << 3) + (2 << 6) + (3 << 9) + (1 << 12) = 5768 = 0x1688.
  srv.Shader4ComponentMapping = 0x1688;
  srv.MipLevels = 1;
  if (Surface.CheckSetDescriptorHandle_SRV(
          UsedDescriptorHeap_SRV ? UsedDescriptorHeap_SRV : FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, true)) {
    Surface.SRVData.SRViewDesc12 = srv;
    FD3D12_Device->CreateShaderResourceView(w->GPUResource, &srv, Surface.SRVData.SRVDescriptorHandle12);
    // IsSet is raised only once the view exists; QMT_DrawTexturedQuad checks the same flag on its
    // source texture before it binds the view.
    Surface.SRVData.IsSet = true;
  }

  // The texture object is made once and reused when the same surface is created again. The two
  // resolve flags are set only along with a new object, so a later call leaves their state as it
  // was.
  if (!Surface.DepthTexture) {
    Surface.DepthTexture = new TQMT_Renderer_Texture;
    Surface.NeedsMSAAResolve = true;
    Surface.IsFirstMSAAResolve = true;
  }
  TQMT_Renderer_SurfaceDesc td;
  // The copy is always single-sampled, whatever SampleDesc says. Its two flags allow it to be
  // filled by drawing as well as by a compute pass.
  td.Desc12 = D3D12_Texture2DResourceDesc(
      Width, Height, readable, 1,
      D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET | D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS,
      FDXGI_SampleDesc_NoMSAA);
  // CreateNewTexture accepts only the default and the upload heap type and refuses others, so the
  // type has to be set here.
  td.HeapType12 = D3D12_HEAP_TYPE_DEFAULT;
  hr = CreateNewTexture(DebugName + QStringLiteral(".DepthTexture"), *Surface.DepthTexture, td, 1, nullptr,
                        nullptr,
                        UsedDescriptorHeap_DepthTextureSRV ? UsedDescriptorHeap_DepthTextureSRV : nullptr,
                        UsedDescriptorHeap_RTV, 0, false, 0);
  if (hr != S_OK) DXCheckResult(hr, false, false, head);
  return hr;
}

HRESULT TQMT_D3D_Renderer::CreateNewDepthStencilSurface_D3D9Format(
    const QString& DebugName, uint32_t Width, uint32_t Height, D3DFORMAT Format, DXGI_SAMPLE_DESC SampleDesc,
    TQMT_Renderer_DepthStencilSurface& Surface) {
  return CreateNewDepthStencilSurface(DebugName, Width, Height, D3D9FormatToDXGI(Format), SampleDesc, Surface,
                                      nullptr, nullptr, nullptr, nullptr);
}

// Completes the description, derives a matching shader view and then either opens a shared texture
// or creates or updates one of its own. The caller's SurfaceDesc stays untouched, because the
// corrections are made on a copy.
HRESULT TQMT_D3D_Renderer::CreateNewTexture(const QString& DebugName, TQMT_Renderer_Texture& Texture,
                                            const TQMT_Renderer_SurfaceDesc& SurfaceDesc, uint16_t MipLevels,
                                            TQMT_D3D12_Renderer_CommandManager* CommandManager_Copy,
                                            int* DestTexHandle,
                                            TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_SRV,
                                            TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_RTV,
                                            uint32_t GPUHeapType, bool WithUploadHeap,
                                            D3D12_HEAP_FLAGS HeapFlags) {
  if (!FRenderAPI_IsD3D12) return E_NOINTERFACE;
  const QString head = QStringLiteral("CreateNewTexture[") + DebugName + QLatin1Char(']');
  D3D12_RESOURCE_DESC desc = SurfaceDesc.Desc12;
  const bool multisampled = desc.SampleDesc.Count >= 2;
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.Format = desc.Format;
  srv.ViewDimension = multisampled ? kSRV_Texture2DMS : kSRV_Texture2D;
  srv.Shader4ComponentMapping = 0x1688;
  // All ones asks Direct3D 12 for every mip level the texture has, so the view need not know the
  // count.
  srv.MipLevels = 0xFFFFFFFFu;
  // A multisampled texture can have only one mip level, so the caller's MipLevels is ignored for
  // it.
  desc.MipLevels = multisampled ? 1 : MipLevels;
  // A description that leaves the array size at zero is taken to mean a single texture.
  if (desc.DepthOrArraySize == 0) desc.DepthOrArraySize = 1;
  HRESULT hr;
  // On the shared path the copy manager, heap type, upload choice and heap flags are not used.
  if (DestTexHandle) {
    hr = D3D12_CreateTexture_SharedHandle_WaitFor(DebugName, Texture, *DestTexHandle, desc, srv,
                                                  UsedDescriptorHeap_SRV, UsedDescriptorHeap_RTV);
  } else {
    uint32_t cpuSize;
    if (SurfaceDesc.HeapType12 == D3D12_HEAP_TYPE_DEFAULT) {
      // For a default heap this is only a choice between 1 and 0, not a size worked out from the
      // picture.
      cpuSize = WithUploadHeap ? 1 : 0;
    } else if (SurfaceDesc.HeapType12 == D3D12_HEAP_TYPE_UPLOAD) {
      // The lower limit of 1 matters for formats below 8 bits per pixel: 4 / 8 is 0 in integers
      // and would make the size zero.
      const uint32_t bytesPerPixel = std::max<uint32_t>(1, DXGI_BitsPerPixel(desc.Format) / 8);
      // Each row is rounded up to 256 bytes, the row pitch alignment of Direct3D 12. With 100
      // pixels of 4 bytes, 400 becomes 512, and 50 rows need 25600 bytes.
      cpuSize = ((bytesPerPixel * uint32_t(desc.Width) + 255) / 256) * 256 * desc.Height;
    } else {
      // Any other heap type, such as readback, is refused before a resource is made.
      RendererLogMessage(head + QStringLiteral(": Unsupported Heaptype"), true, false, QString());
      return DXCheckResult(E_UNEXPECTED, false, false, head);
    }
    hr = D3D12_CreateOrUpdate_Texture_WaitFor(
        DebugName, Texture, desc, srv, SurfaceDesc.HeapType12, UsedDescriptorHeap_SRV, UsedDescriptorHeap_RTV,
        D3D12_RESOURCE_STATE_COMMON, CommandManager_Copy, nullptr, cpuSize, 0, GPUHeapType, HeapFlags);
  }
  if (hr != S_OK) DXCheckResult(hr, false, false, head);
  return hr;
}

// Direct3D 9 textures are not made here: the call reports E_FAIL and clears the pointer, so the
// caller cannot go on with an old one.
HRESULT TQMT_D3D_Renderer::CreateNewTexture(const QString&, IDirect3DTexture9*& aTexture,
                                            const TQMT_Renderer_SurfaceDesc&, uint16_t) {
  aTexture = nullptr;
  return DXCheckResult(E_FAIL, false, false, QStringLiteral("CreateNewTexture"));
}

// Reports E_FAIL like the Direct3D 9 texture overload and likewise clears the caller's pointer.
HRESULT TQMT_D3D_Renderer::CreateNewVertexBuffer(uint32_t, uint32_t, uint32_t, D3DPOOL,
                                                 IDirect3DVertexBuffer9*& VertexBuffer) {
  VertexBuffer = nullptr;
  return DXCheckResult(E_FAIL, false, false, QStringLiteral("CreateNewVertexBuffer"));
}

HRESULT TQMT_D3D_Renderer::CreateNewIndexBuffer(uint32_t, uint32_t, D3DFORMAT, D3DPOOL) {
  return DXCheckResult(E_FAIL, false, false, QStringLiteral("CreateNewIndexBuffer"));
}

// Fills in the description the caller asked for, but creates no surface and reports E_FAIL. The
// description must therefore not be taken as a sign of success.
HRESULT TQMT_D3D_Renderer::CreateNewOffscreenPlainSurface(uint32_t Width, uint32_t Height, D3DFORMAT Format,
                                                          D3DPOOL Pool,
                                                          TQMT_Renderer_SurfaceDesc& NewSurfaceDesc) {
  NewSurfaceDesc.SetWidth(Width);
  NewSurfaceDesc.SetHeight(Height);
  NewSurfaceDesc.SetFormat9(Format);
  NewSurfaceDesc.SetPool(Pool);
  return DXCheckResult(E_FAIL, false, false, QStringLiteral("CreateNewOffscreenPlainSurface"));
}

// Loads a named image into a texture that has no GPU resource yet. A filled texture returns
// S_FALSE without loading again, and S_FALSE still passes SUCCEEDED.
HRESULT TQMT_D3D_Renderer::CreateNewTextureFromResource(
    const QString& ResourceName, TQMT_Renderer_Texture& Texture,
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_SRV, bool IsBitmapResource) {
  if (Texture.Resource() && Texture.Resource()->GPUResource) return S_FALSE;
  IQMT_RendererSubsystemFactory* factory = RendererSubsystemFactory();
  // Without a factory the image stays null and the call ends with E_FAIL. The image object is
  // owned here and is freed on return, after its pixels have been read into the texture.
  std::unique_ptr<IQMT_TexImage> image(factory ? factory->CreateTexImage(ResourceName, IsBitmapResource)
                                               : nullptr);
  if (!image) return E_FAIL;
  const QString head = QStringLiteral("CreateNewTextureFromResource(") + ResourceName + QLatin1Char(')');
  HRESULT hr = DXCheckResult(image->Load(), false, false, head + QStringLiteral(".Load"));
  if (SUCCEEDED(hr))
    hr = DXCheckResult(image->ReadToD3DTexture(Texture, UsedDescriptorHeap_SRV), false, false,
                       head + QStringLiteral(".ReadToD3DTexture"));
  return hr;
}

// Tries every sample count from 1 to 32 and returns how many entries the list got. The list is
// emptied first, so without a device the caller gets an empty list and 0.
int32_t TQMT_D3D_Renderer::GetSupportedMultisamplingSampleDescs(DXGI_FORMAT Format,
                                                                std::vector<DXGI_SAMPLE_DESC>& SampleDescs) {
  SampleDescs.clear();
  if (!FD3D12_Device) return 0;
  const QString name = DXGI_FormatToName(Format, false);
  for (uint32_t count = 1; count <= 32; ++count) {
    const uint32_t levels = FD3D12_Device->MultisampleQualityLevels(Format, count);
    RendererLog(QStringLiteral("D3D12.Check.MSAA[") + name +
                QStringLiteral("]: SampleCount %1 Quality level %2").arg(count).arg(levels));
    // Quality levels count from 0, so the highest usable one is levels - 1: 4 samples with 1 level
    // give {4, 0}, and 0 levels leave the count out.
    if (levels >= 1) SampleDescs.push_back({count, levels - 1});
  }
  return int32_t(SampleDescs.size());
}

HRESULT TQMT_D3D_Renderer::LockVertexBuffer(TQMT_Renderer_VertexBuffer& AVertexBuffer, void** lplpData,
                                            uint32_t LockFlags, uint32_t OffsetToLock_Bytes,
                                            uint32_t SizeToLock_Bytes) {
  // The 0x800 bit is added to every lock, whatever flags the caller passes.
  return DXCheckResult(AVertexBuffer.Lock(OffsetToLock_Bytes, SizeToLock_Bytes, lplpData, LockFlags | 0x800),
                       false, false, QStringLiteral("LockVertexBuffer"));
}

HRESULT TQMT_D3D_Renderer::LockVertexBuffer(IDirect3DVertexBuffer9* AVertexBuffer, void** lplpData, uint32_t,
                                            uint32_t, uint32_t) {
  // No Direct3D 9 buffers exist on this backend.
  (void)AVertexBuffer;
  // The data pointer is cleared so that a caller who ignores the error does not write through an
  // old address.
  if (lplpData) *lplpData = nullptr;
  return DXCheckResult(E_NOINTERFACE, false, false, QStringLiteral("LockVertexBuffer"));
}
