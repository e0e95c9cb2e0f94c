#pragma once
// Texture, render-target surface and depth-stencil records with a Direct3D 9 style interface
// over a shared GPU resource wrapper, and the descriptor slots of their views.
// Vulkan backend: the Direct3D 12 side is a wrapped VkImage; there is no Direct3D 9 side, so its
// interfaces stay nil and the calls that need one answer E_NOTIMPL.

#include "render/foundation/QMT_D3D_Renderer_DescriptorHeapManager.h"
#include "render/foundation/QMT_D3D_Renderer_ResourceManager.h"
#include "render/foundation/QMT_D3D_Renderer_SurfaceDesc.h"

#include <QString>

#include <cstdint>

// Direct3D 9 interfaces: never created on this backend.
struct IDirect3DTexture9;
struct IDirect3DSurface9;

// The render-target and depth-stencil view descriptions, flattened over the view dimensions.
constexpr uint32_t D3D12_RTV_DIMENSION_TEXTURE2D = 4;
constexpr uint32_t D3D12_DSV_DIMENSION_TEXTURE2D = 3;
struct D3D12_RENDER_TARGET_VIEW_DESC {
  DXGI_FORMAT Format = 0;
  uint32_t ViewDimension = 0;
  uint32_t MipSlice = 0, FirstArraySlice = 0, ArraySize = 0, PlaneSlice = 0;
};
struct D3D12_DEPTH_STENCIL_VIEW_DESC {
  DXGI_FORMAT Format = 0;
  uint32_t ViewDimension = 0;
  uint32_t Flags = 0;
  uint32_t MipSlice = 0, FirstArraySlice = 0, ArraySize = 0;
};

class TQMT_Renderer_Surface;

// Vulkan backend: Texture12 wraps a VkImage.
class TQMT_Renderer_Texture {
 public:
  TQMT_Renderer_Texture();
  ~TQMT_Renderer_Texture();
  // A copy is an initialised record assigned from the source: the name is not copied.
  TQMT_Renderer_Texture(const TQMT_Renderer_Texture& Src);
  TQMT_Renderer_Texture& operator=(const TQMT_Renderer_Texture& Src);
  // Moves (in containers) keep everything, the name included.
  TQMT_Renderer_Texture(TQMT_Renderer_Texture&& Src) noexcept;
  TQMT_Renderer_Texture& operator=(TQMT_Renderer_Texture&& Src) noexcept;

  void Prepare() {}
  void SetToNil(bool FullReset);
  void Release() { SetToNil(true); }
  bool IsNil() const;
  bool IsNotNil() const { return !IsNil(); }
  // Field by field; interfaces and the name by reference.
  bool IsEqual(const TQMT_Renderer_Texture& aTexture) const;
  bool IsNotEqual(const TQMT_Renderer_Texture& aTexture) const { return !IsEqual(aTexture); }
  bool IsRenderTarget() const;
  HRESULT AssignTo(TQMT_Renderer_Texture& DestTexture, bool CopyResourceViews) const;
  // A surface that views this texture (keeps a plain reference to it).
  HRESULT AssignTo(TQMT_Renderer_Surface& DestRTSurface);
  HRESULT GetSurfaceLevel(int32_t LevelIndex, TQMT_Renderer_Surface& DestRTSurface);
  int32_t GetLevelCount() const { return 1; }
  // Takes a reference of its own to SourceResource.
  HRESULT FromResource(ID3D12Resource* SourceResource);
  HRESULT GetDesc(TQMT_Renderer_SurfaceDesc& aDesc) const;
  uint64_t GetGPUVirtualAddress() const;
  HRESULT LockRect(_D3DLOCKED_RECT* pLockedRect, const RECT* pRect, uint32_t Flags);
  HRESULT LockRect(_D3DLOCKED_RECT* pLockedRect, int32_t SubResourceIndex);
  HRESULT UnlockRect(int32_t SubResourceIndex);
  bool CheckSetDescriptorHandle_RTV(TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap,
                                    bool UseExistingIndex);
  bool CheckSetDescriptorHandle_SRV(TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap,
                                    bool UseExistingIndex);
  bool CheckSetDescriptorHandle_UAV(TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap,
                                    bool UseExistingIndex);
  uint64_t RenderFrameNr_SetAsRT() const;
  uint64_t RenderFrameNr_Cleared() const;
  void SetRenderFrameNr_SetAsRT();
  // The wrapper, nullptr without one.
  TQMT_Renderer_D3D12_Resource* Resource() const { return Texture12 ? Texture12->AsObject() : nullptr; }

  IDirect3DTexture9* Texture9 = nullptr;
  IQMT_Renderer_D3D12_ResourcePtr Texture12;
  QString DebugName;
  TQMT_Renderer_SRV_Data SRVData;
  TQMT_Renderer_SRV_Data SRVData_Chrominance;
  TQMT_Renderer_UAV_Data UAVData;
  TQMT_Renderer_UAV_Data UAVData_Chrominance;
  TQMT_Renderer_UAV_Data_Array UAVData_Mip;
  D3D12_RENDER_TARGET_VIEW_DESC RTViewDesc12;
  D3D12_CPU_DESCRIPTOR_HANDLE RTVDescriptorHandle12;
  int32_t RTVDescriptorHeapIndex = -1;
  int32_t RTVDescriptorHeapUniqueID = 0;

 private:
  void CopyFrom(const TQMT_Renderer_Texture& Src);
};

// Vulkan backend: Surface12 wraps a VkImage (often the one of a texture).
class TQMT_Renderer_Surface {
 public:
  // Holds a new, empty wrapper from the start.
  TQMT_Renderer_Surface();
  ~TQMT_Renderer_Surface();
  // A copy is an initialised record assigned from the source: named "Surface.Assign.FromSrc[..]".
  TQMT_Renderer_Surface(const TQMT_Renderer_Surface& Src);
  TQMT_Renderer_Surface& operator=(const TQMT_Renderer_Surface& Src);
  TQMT_Renderer_Surface(TQMT_Renderer_Surface&& Src) noexcept;
  TQMT_Renderer_Surface& operator=(TQMT_Renderer_Surface&& Src) noexcept;

  void Prepare() {}
  void CheckInit();
  void SetToNil();
  void Release() { SetToNil(); }
  bool IsNil() const;
  bool IsNotNil(bool Check_GPU, bool Check_Upload) const;
  HRESULT GetDesc(TQMT_Renderer_SurfaceDesc& aDesc) const;
  HRESULT LockRect(_D3DLOCKED_RECT* pLockedRect, const RECT* pRect, uint32_t Flags);
  HRESULT UnlockRect();
  bool CheckSetDescriptorHandle_RTV(TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap,
                                    bool UseExistingIndex);
  uint64_t RenderFrameNr_SetAsRT() const;
  uint64_t RenderFrameNr_Cleared() const;
  uint64_t SetRenderFrameNr_SetAsRT();
  // The previous clear's frame number; nullptr takes the wrapper's ColorValue_ToClearWith.
  uint64_t SetRenderFrameNr_Cleared(const TD3DColorValue* ColorRGBA);
  TQMT_Renderer_D3D12_Resource* Resource() const { return Surface12 ? Surface12->AsObject() : nullptr; }

  IDirect3DSurface9* Surface9 = nullptr;
  IQMT_Renderer_D3D12_ResourcePtr Surface12;
  QString DebugName;
  TQMT_Renderer_Texture* SourceTexturePtr = nullptr;  // not owned
  TQMT_Renderer_Surface* MSAASurfacePtr = nullptr;    // not owned
  TQMT_Renderer_Surface* NoMSAASurfacePtr = nullptr;  // not owned
  D3D12_RENDER_TARGET_VIEW_DESC RTViewDesc12;
  D3D12_CPU_DESCRIPTOR_HANDLE RTVDescriptorHandle12;
  int32_t RTVDescriptorHeapIndex = -1;
  int32_t RTVDescriptorHeapUniqueID = 0;

 private:
  void CopyFrom(const TQMT_Renderer_Surface& Src);
};

// Vulkan backend: the depth surface wraps a depth-format VkImage.
class TQMT_Renderer_DepthStencilSurface {
 public:
  TQMT_Renderer_DepthStencilSurface();
  ~TQMT_Renderer_DepthStencilSurface();
  // DepthTexture is owned: no copies.
  TQMT_Renderer_DepthStencilSurface(const TQMT_Renderer_DepthStencilSurface&) = delete;
  TQMT_Renderer_DepthStencilSurface& operator=(const TQMT_Renderer_DepthStencilSurface&) = delete;

  void Prepare() {}
  void SetToNil();
  void Release();
  bool IsNil() const { return DepthSurface.IsNil(); }
  bool IsNotNil() const { return DepthSurface.IsNotNil(true, false); }
  HRESULT GetDesc(TQMT_Renderer_SurfaceDesc& aDesc) const { return DepthSurface.GetDesc(aDesc); }
  HRESULT LockRect(_D3DLOCKED_RECT* pLockedRect, const RECT* pRect, uint32_t Flags) {
    return DepthSurface.LockRect(pLockedRect, pRect, Flags);
  }
  HRESULT UnlockRect() { return DepthSurface.UnlockRect(); }
  bool CheckSetDescriptorHandle_DSV(TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap,
                                    bool UseExistingIndex);
  bool CheckSetDescriptorHandle_SRV(TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap,
                                    bool UseExistingIndex);
  int32_t SRVTexIndexCB() const;

  TQMT_Renderer_Surface DepthSurface;
  // Allocated by the renderer's depth-surface creation, freed here.
  TQMT_Renderer_Texture* DepthTexture = nullptr;
  D3D12_DEPTH_STENCIL_VIEW_DESC DSViewDesc12;
  D3D12_CPU_DESCRIPTOR_HANDLE DSVDescriptorHandle12;
  int32_t DSVDescriptorHeapIndex = -1;
  int32_t DSVDescriptorHeapUniqueID = 0;
  TQMT_Renderer_SRV_Data SRVData;
  bool IsFirstMSAAResolve = true;
  bool NeedsMSAAResolve = false;
};

// The aspect of a depth format's view (depth, or depth and stencil); colour for other formats.
VkImageAspectFlags DXGI_FormatAspects(DXGI_FORMAT Format);
