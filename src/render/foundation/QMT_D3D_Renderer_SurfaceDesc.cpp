/*
 * Keeps several descriptions of one thing in step: a surface in Direct3D 9 and 12 terms, and a
 * viewport as rectangle, Direct3D 9 and Direct3D 12 values. Each setter writes its forms together,
 * converting formats and flags on the way. For the viewport the float values lead, and the integer
 * forms are derived from them again whenever an edge or a size changes.
 */
#include "render/foundation/QMT_D3D_Renderer_SurfaceDesc.h"

#include <cmath>

// ---------------------------------------------------------------- surface description

D3DFORMAT TQMT_Renderer_SurfaceDesc::GetFormat9() const {
  // The stored format wins; the conversion only serves a description whose Direct3D 9 side was
  // left at 0, for instance after Desc12 was filled from a resource.
  return Desc9.Format != 0 ? Desc9.Format : DXGI_FormatToD3D9(Desc12.Format);
}

DXGI_FORMAT TQMT_Renderer_SurfaceDesc::GetFormat12() const {
  return Desc12.Format != 0 ? Desc12.Format : D3D9FormatToDXGI(Desc9.Format);
}

void TQMT_Renderer_SurfaceDesc::SetFormat9(D3DFORMAT Format) {
  Desc9.Format = Format;
  Desc12.Format = D3D9FormatToDXGI(Format);
}

void TQMT_Renderer_SurfaceDesc::SetFormat12(DXGI_FORMAT Format) {
  Desc12.Format = Format;
  Desc9.Format = DXGI_FormatToD3D9(Format);
}

void TQMT_Renderer_SurfaceDesc::SetWidth(uint32_t Width) {
  Desc9.Width = Width;
  Desc12.Width = Width;
}

void TQMT_Renderer_SurfaceDesc::SetHeight(uint32_t Height) {
  Desc9.Height = Height;
  Desc12.Height = Height;
}

void TQMT_Renderer_SurfaceDesc::SetMultiSampleType(D3DMULTISAMPLE_TYPE Type) {
  Desc9.MultiSampleType = Type;
  // From 2 to 16 the type is itself the sample count, so type 4 gives 4 samples. A larger value
  // leaves the count as it was.
  if (Type <= 1)
    Desc12.SampleDesc.Count = 1;  // NONE and NONMASKABLE
  else if (Type <= 16)
    Desc12.SampleDesc.Count = Type;
}

void TQMT_Renderer_SurfaceDesc::SetMultiSampleQuality(uint32_t Quality) {
  Desc9.MultiSampleQuality = Quality;
  Desc12.SampleDesc.Quality = Quality;
}

void TQMT_Renderer_SurfaceDesc::SetUsage(uint32_t Usage) {
  Desc9.Usage = Usage;
  // The flags are rebuilt from nothing, so a flag set directly on Desc12 before this call is lost.
  Desc12.Flags = 0;
  if (Usage & D3DUSAGE_RENDERTARGET) Desc12.Flags |= D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
  if (Usage & D3DUSAGE_DEPTHSTENCIL) Desc12.Flags |= D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL;
}

void TQMT_Renderer_SurfaceDesc::SetType(D3DRESOURCETYPE Type) {
  Desc9._Type = Type;
  if (Type & 0x3) Desc12.Dimension |= D3D12_RESOURCE_DIMENSION_TEXTURE2D;
}

// ---------------------------------------------------------------- viewport

void TQMT_Renderer_Viewport::Init(float _X, float _Y, float _Width, float _Height, float _MinZ, float _MaxZ) {
  SetX(_X);
  SetY(_Y);
  SetWidth(_Width);
  SetHeight(_Height);
  SetMinZ(_MinZ);
  SetMaxZ(_MaxZ);
}

void TQMT_Renderer_Viewport::SetX(float X) {
  FRect.left = int32_t(X);
  Viewport9.X = uint32_t(FRect.left);
  Viewport12.TopLeftX = X;
  // Moving the left edge must move the right one too, or the rectangle would change its width.
  SetWidth(Viewport12.Width);  // the right edge follows
}

void TQMT_Renderer_Viewport::SetY(float Y) {
  FRect.top = int32_t(Y);
  Viewport9.Y = uint32_t(FRect.top);
  Viewport12.TopLeftY = Y;
  SetHeight(Viewport12.Height);
}

void TQMT_Renderer_Viewport::SetWidth(float Width) {
  // The edge builds on the truncated left: X 10.7 and width 100.5 give left 10, right 110 and an
  // integer width of 100, while Viewport12 keeps 100.5.
  FRect.right = FRect.left + int32_t(Width);
  Viewport9.Width = uint32_t(FRect.right - FRect.left);
  Viewport12.Width = Width;
}

void TQMT_Renderer_Viewport::SetHeight(float Height) {
  FRect.bottom = FRect.top + int32_t(Height);
  Viewport9.Height = uint32_t(FRect.bottom - FRect.top);
  Viewport12.Height = Height;
}

void TQMT_Renderer_Viewport::SetMinZ(float MinZ) {
  Viewport9.MinZ = MinZ;
  Viewport12.MinDepth = MinZ;
}

void TQMT_Renderer_Viewport::SetMaxZ(float MaxZ) {
  Viewport9.MaxZ = std::trunc(MaxZ);
  Viewport12.MaxDepth = MaxZ;
}

D3D10_VIEWPORT TQMT_Renderer_Viewport::GetViewport10() const {
  // nearbyint in the default rounding mode: halves to even.
  D3D10_VIEWPORT v;
  // Rounds where GetX and the rectangle truncate: 10.7 becomes 11 here and 10 there, and 2.5
  // becomes 2.
  v.TopLeftX = int32_t(std::nearbyint(Viewport12.TopLeftX));
  v.TopLeftY = int32_t(std::nearbyint(Viewport12.TopLeftY));
  v.Width = uint32_t(std::nearbyint(Viewport12.Width));
  v.Height = uint32_t(std::nearbyint(Viewport12.Height));
  v.MinDepth = Viewport12.MinDepth;
  v.MaxDepth = Viewport12.MaxDepth;
  return v;
}

void TQMT_Renderer_Viewport::SetViewport12(TQMT_D3D12_Renderer_CommandList& GraphicsCommandList) {
  GraphicsCommandList.SetViewport12(Viewport12);
}

HRESULT TQMT_Renderer_Viewport::GetViewport12(const TQMT_D3D12_Renderer_CommandList& GraphicsCommandList) {
  if (!GraphicsCommandList.ActiveViewport12) return E_FAIL;
  GraphicsCommandList.GetViewport12(Viewport12);
  const D3D12_VIEWPORT v = Viewport12;
  // Viewport12 already holds these values; the setters run to bring FRect and Viewport9 in line
  // with it.
  SetX(v.TopLeftX);
  SetY(v.TopLeftY);
  SetWidth(v.Width);
  SetHeight(v.Height);
  Viewport9.MinZ = v.MinDepth;
  Viewport9.MaxZ = v.MaxDepth;
  return S_OK;
}
