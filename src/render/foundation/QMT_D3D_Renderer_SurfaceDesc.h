#pragma once
// A surface described in Direct3D 9 and Direct3D 12 terms side by side, and a viewport kept as
// an integer rectangle, a Direct3D 9 and a Direct3D 12 viewport at once.
// Vulkan backend: Desc12 is what resource creation reads; the viewport reaches a VkCommandBuffer
// through the command-list record.

#include "render/foundation/QMT_D3D_Renderer_CommandManager.h"
#include "render/foundation/QMT_D3D_Renderer_ResourceManager.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"

#include <cstdint>

using D3DRESOURCETYPE = uint32_t;
using D3DPOOL = uint32_t;
using D3DMULTISAMPLE_TYPE = uint32_t;
constexpr uint32_t D3DUSAGE_RENDERTARGET = 0x1;
constexpr uint32_t D3DUSAGE_DEPTHSTENCIL = 0x2;

struct D3DSURFACE_DESC {
  D3DFORMAT Format = 0;
  D3DRESOURCETYPE _Type = 0;
  uint32_t Usage = 0;
  D3DPOOL Pool = 0;
  D3DMULTISAMPLE_TYPE MultiSampleType = 0;
  uint32_t MultiSampleQuality = 0;
  uint32_t Width = 0;
  uint32_t Height = 0;
};

struct D3DVIEWPORT9 {
  uint32_t X = 0, Y = 0, Width = 0, Height = 0;
  float MinZ = 0, MaxZ = 0;
};
struct D3D10_VIEWPORT {
  int32_t TopLeftX = 0, TopLeftY = 0;
  uint32_t Width = 0, Height = 0;
  float MinDepth = 0, MaxDepth = 0;
};

// Vulkan backend: Desc12 is what VkImage creation reads.
struct TQMT_Renderer_SurfaceDesc {
  D3DSURFACE_DESC Desc9;
  D3D12_RESOURCE_DESC Desc12;
  D3D12_HEAP_TYPE HeapType12 = D3D12_HEAP_TYPE(0);

  void Reset() { *this = TQMT_Renderer_SurfaceDesc(); }
  D3DFORMAT GetFormat9() const;
  DXGI_FORMAT GetFormat12() const;
  uint32_t GetWidth() const { return uint32_t(Desc12.Width); }
  uint32_t GetHeight() const { return Desc12.Height; }
  void SetFormat9(D3DFORMAT Format);
  void SetFormat12(DXGI_FORMAT Format);
  void SetWidth(uint32_t Width);
  void SetHeight(uint32_t Height);
  void SetMultiSampleType(D3DMULTISAMPLE_TYPE Type);
  void SetMultiSampleQuality(uint32_t Quality);
  void SetPool(D3DPOOL Pool) { Desc9.Pool = Pool; }
  void SetUsage(uint32_t Usage);
  void SetType(D3DRESOURCETYPE Type);
};

// Vulkan backend: Viewport12 becomes a VkViewport on the command list.
struct TQMT_Renderer_Viewport {
  RECT FRect;
  D3DVIEWPORT9 Viewport9;
  D3D12_VIEWPORT Viewport12;  // the master values

  void Init(float _X, float _Y, float _Width, float _Height, float _MinZ, float _MaxZ);
  void SetX(float X);
  void SetY(float Y);
  void SetWidth(float Width);
  void SetHeight(float Height);
  void SetMinZ(float MinZ);
  void SetMaxZ(float MaxZ);
  int32_t GetX() const { return int32_t(Viewport12.TopLeftX); }
  int32_t GetY() const { return int32_t(Viewport12.TopLeftY); }
  int32_t GetWidth() const { return int32_t(Viewport12.Width); }
  int32_t GetHeight() const { return int32_t(Viewport12.Height); }
  // The scissor rectangle.
  RECT& GetRect() { return FRect; }
  D3D10_VIEWPORT GetViewport10() const;
  // The list's ActiveViewport12 then points into this record.
  void SetViewport12(TQMT_D3D12_Renderer_CommandList& GraphicsCommandList);
  // E_FAIL (record unchanged) when no viewport was set on the list.
  HRESULT GetViewport12(const TQMT_D3D12_Renderer_CommandList& GraphicsCommandList);
};
