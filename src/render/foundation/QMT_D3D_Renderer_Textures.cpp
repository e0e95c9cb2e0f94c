/*
 * Holds the texture, surface and depth-stencil records of the renderer: handles that share a
 * reference-counted resource wrapper and carry their own view descriptions and descriptor slots.
 * Copying or assigning one shares the wrapper and copies no pixels. A texture passes its wrapper,
 * view and handle on to a surface, which also remembers the texture's address. Before a view is
 * used, the CheckSet methods choose a slot in a descriptor heap, reusing the old one if it still
 * belongs to that heap. Frame numbers of the last use and clear live in the wrapper, so all its
 * sharers see them.
 */
#include "render/foundation/QMT_D3D_Renderer_Textures.h"

#include "core/Globale_Definitionen_Log.h"
#include "render/foundation/QMT_Renderer_Hooks.h"

#include <cstring>

namespace {

const QString cTag = QStringLiteral("Global");
void Log(const QString& Text) { LogEntry(Text, true, false, cTag); }

uint64_t CurrentRenderFrameNr() {
  // Without an installed renderer state the frame number is 0, the same value a wrapper starts
  // with.
  const IRendererStateHook* r = RendererStateHook();
  return r ? uint64_t(r->RenderFrameNr()) : 0;
}

// The slot choice shared by the RTV and DSV forms.
bool CheckSetSlot(TQMT_Renderer_D3D12_DescriptorHeapSlave* Slave, bool UseExistingIndex,
                  D3D12_CPU_DESCRIPTOR_HANDLE& Handle, int32_t& Index, int32_t& HeapID) {
  // Without a heap the slot is forgotten completely, so a later call cannot reuse an index from
  // earlier.
  if (!Slave) {
    HeapID = 0;
    Index = -1;
    Handle = {};
    return false;
  }
  // An index only has meaning within the heap it came from. When the heap's id differs from the
  // remembered one, the old index is dropped even if the caller asked to reuse it.
  if (HeapID != Slave->HeapUniqueID()) {
    HeapID = Slave->HeapUniqueID();
    Handle = {};
    UseExistingIndex = false;
  }
  // Reuse needs an index inside the heap and below the count of slots given out so far. With 64
  // descriptors and a count of 10, index 5 is reused, while index 10 or -1 leads to a new slot.
  if (UseExistingIndex && Index >= 0 && uint32_t(Index) < Slave->NumDescriptors() &&
      Index < Slave->NumDescriptorsInHeapBy_DescriptorHandle_Next)
    Handle = Slave->DescriptorHandle(Index);
  else
    Handle = Slave->DescriptorHandle_Next(&Index);
  // A handle of 0 means that no slot was obtained; callers must not create a view then.
  return Handle.ptr != 0;
}

bool SameViews(const TQMT_Renderer_SRV_Data& a, const TQMT_Renderer_SRV_Data& b) {
  // Equality covers the slot as well as the description: the same view placed in two different
  // slots counts as different. The description is compared as raw bytes, padding included.
  return std::memcmp(&a.SRViewDesc12, &b.SRViewDesc12, sizeof a.SRViewDesc12) == 0 && a.IsSet == b.IsSet &&
         a.SRVDescriptorHeapPtr == b.SRVDescriptorHeapPtr &&
         a.SRVDescriptorHeapUniqueID == b.SRVDescriptorHeapUniqueID &&
         a.SRVDescriptorHandle12.ptr == b.SRVDescriptorHandle12.ptr &&
         a.SRVDescriptorHeapIndex == b.SRVDescriptorHeapIndex && a.SRVTexIndexCB == b.SRVTexIndexCB &&
         a.SRVDescriptorHeapIndexGPU == b.SRVDescriptorHeapIndexGPU;
}
bool SameViews(const TQMT_Renderer_UAV_Data& a, const TQMT_Renderer_UAV_Data& b) {
  // Same rule as for the shader-resource form, with the fields an unordered-access view has.
  return std::memcmp(&a.UAViewDesc12, &b.UAViewDesc12, sizeof a.UAViewDesc12) == 0 && a.IsSet == b.IsSet &&
         a.UAVDescriptorHeapPtr == b.UAVDescriptorHeapPtr &&
         a.UAVDescriptorHeapUniqueID == b.UAVDescriptorHeapUniqueID &&
         a.UAVDescriptorHandle12.ptr == b.UAVDescriptorHandle12.ptr &&
         a.UAVDescriptorHeapIndex == b.UAVDescriptorHeapIndex;
}

// Reads the description of a wrapper: fresh from its GPU resource, else what an upload-heap-only
// wrapper stores.
bool WrapperDesc(TQMT_Renderer_D3D12_Resource* r, D3D12_RESOURCE_DESC& Desc) {
  // On false Desc stays untouched, so a caller's earlier values remain in it.
  if (!r) return false;
  if (r->GPUResource) {
    Desc = r->GPUResource_GetDesc();
    return true;
  }
  if (r->UploadHeap) {
    Desc = r->GPUResource_Desc;
    return true;
  }
  return false;
}

}  // namespace

// Picks the image aspects that a view or barrier of this format has to name. Only the four depth
// formats listed are treated as depth; whatever else comes in, unknown and typeless formats
// included, counts as colour.
VkImageAspectFlags DXGI_FormatAspects(DXGI_FORMAT Format) {
  switch (Format) {
    case DXGI_FORMAT_D32_FLOAT:
    case DXGI_FORMAT_D16_UNORM:
      return VK_IMAGE_ASPECT_DEPTH_BIT;
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT:
      return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
    default:
      return VK_IMAGE_ASPECT_COLOR_BIT;
  }
}

// ---------------------------------------------------------------- texture

TQMT_Renderer_Texture::TQMT_Renderer_Texture() {
  // The copy constructor delegates here, so the view records are initialised before CopyFrom
  // assigns over them. The move constructor takes the records of its source instead.
  SRVData.Init();
  SRVData_Chrominance.Init();
  UAVData.Init();
  UAVData_Chrominance.Init();
  UAVData_Mip.Init();
}

TQMT_Renderer_Texture::~TQMT_Renderer_Texture() { SetToNil(true); }

// The new texture has an empty DebugName, because CopyFrom leaves the name to its callers.
TQMT_Renderer_Texture::TQMT_Renderer_Texture(const TQMT_Renderer_Texture& Src) : TQMT_Renderer_Texture() {
  CopyFrom(Src);
}

TQMT_Renderer_Texture& TQMT_Renderer_Texture::operator=(const TQMT_Renderer_Texture& Src) {
  if (this != &Src) {
    // The full reset below clears DebugName, so the name has to be saved first.
    const QString keepName = DebugName;  // the destination keeps its own name
    SetToNil(true);
    CopyFrom(Src);
    DebugName = keepName;
  }
  return *this;
}

// Takes over the source's reference without touching the count. The source is nil afterwards,
// though its slot fields keep their values.
TQMT_Renderer_Texture::TQMT_Renderer_Texture(TQMT_Renderer_Texture&& Src) noexcept
    : Texture9(Src.Texture9),
      Texture12(std::move(Src.Texture12)),
      DebugName(std::move(Src.DebugName)),
      SRVData(Src.SRVData),
      SRVData_Chrominance(Src.SRVData_Chrominance),
      UAVData(Src.UAVData),
      UAVData_Chrominance(Src.UAVData_Chrominance),
      UAVData_Mip(std::move(Src.UAVData_Mip)),
      RTViewDesc12(Src.RTViewDesc12),
      RTVDescriptorHandle12(Src.RTVDescriptorHandle12),
      RTVDescriptorHeapIndex(Src.RTVDescriptorHeapIndex),
      RTVDescriptorHeapUniqueID(Src.RTVDescriptorHeapUniqueID) {
  Src.Texture9 = nullptr;
}

TQMT_Renderer_Texture& TQMT_Renderer_Texture::operator=(TQMT_Renderer_Texture&& Src) noexcept {
  // The check is needed because SetToNil would otherwise wipe the very data that is about to be
  // moved.
  if (this != &Src) {
    SetToNil(true);
    Texture9 = Src.Texture9;
    Src.Texture9 = nullptr;
    Texture12 = std::move(Src.Texture12);
    DebugName = std::move(Src.DebugName);
    SRVData = Src.SRVData;
    SRVData_Chrominance = Src.SRVData_Chrominance;
    UAVData = Src.UAVData;
    UAVData_Chrominance = Src.UAVData_Chrominance;
    UAVData_Mip = std::move(Src.UAVData_Mip);
    RTViewDesc12 = Src.RTViewDesc12;
    RTVDescriptorHandle12 = Src.RTVDescriptorHandle12;
    RTVDescriptorHeapIndex = Src.RTVDescriptorHeapIndex;
    RTVDescriptorHeapUniqueID = Src.RTVDescriptorHeapUniqueID;
  }
  return *this;
}

// Shares the wrapper by adding a reference and copies the descriptor handles as they are, so both
// textures then name the same heap slots. The old contents must have been dropped before, which
// operator= does with SetToNil.
void TQMT_Renderer_Texture::CopyFrom(const TQMT_Renderer_Texture& Src) {
  Texture9 = Src.Texture9;
  Texture12 = Src.Texture12;
  SRVData = Src.SRVData;
  SRVData_Chrominance = Src.SRVData_Chrominance;
  UAVData = Src.UAVData;
  UAVData_Chrominance = Src.UAVData_Chrominance;
  UAVData_Mip = Src.UAVData_Mip;
  RTViewDesc12 = Src.RTViewDesc12;
  RTVDescriptorHandle12 = Src.RTVDescriptorHandle12;
  RTVDescriptorHeapIndex = Src.RTVDescriptorHeapIndex;
  RTVDescriptorHeapUniqueID = Src.RTVDescriptorHeapUniqueID;
}

void TQMT_Renderer_Texture::SetToNil(bool FullReset) {
  try {
    Texture9 = nullptr;
    // Gives up this record's reference only; the GPU resource lives on while another texture or
    // surface holds the wrapper.
    Texture12.reset();
    // Without a full reset the views, the slots and the name stay, so a texture that gets a new
    // resource can go on using its slots.
    if (FullReset) {
      SRVData.Reset(true);
      SRVData_Chrominance.Reset(true);
      UAVData.Reset(true);
      UAVData_Chrominance.Reset(true);
      UAVData_Mip.Reset(true);
      RTVDescriptorHeapIndex = -1;
      RTVDescriptorHeapUniqueID = 0;
      RTVDescriptorHandle12 = {};
      DebugName.clear();
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("TQMT_Renderer_Texture(") + DebugName + QStringLiteral(").SetToNil() Exception: ") +
        QString::fromUtf8(e.what()));
  }
}

bool TQMT_Renderer_Texture::IsNil() const {
  // A wrapper alone is not enough: one that has neither a GPU resource nor an upload heap still
  // counts as nil.
  return !Texture9 && (!Texture12 || Texture12->AsObject()->IsNil());
}

bool TQMT_Renderer_Texture::IsEqual(const TQMT_Renderer_Texture& o) const {
  // Tests whether both records are the same thing, not whether they look alike. DebugName and the
  // mip views are compared by the address of their data, so two equal names built separately make
  // the textures unequal.
  return Texture9 == o.Texture9 && Texture12.get() == o.Texture12.get() &&
         DebugName.constData() == o.DebugName.constData() && SameViews(SRVData, o.SRVData) &&
         SameViews(SRVData_Chrominance, o.SRVData_Chrominance) && SameViews(UAVData, o.UAVData) &&
         SameViews(UAVData_Chrominance, o.UAVData_Chrominance) &&
         UAVData_Mip.UAVs.data() == o.UAVData_Mip.UAVs.data() &&
         std::memcmp(&RTViewDesc12, &o.RTViewDesc12, sizeof RTViewDesc12) == 0 &&
         RTVDescriptorHandle12.ptr == o.RTVDescriptorHandle12.ptr &&
         RTVDescriptorHeapIndex == o.RTVDescriptorHeapIndex &&
         RTVDescriptorHeapUniqueID == o.RTVDescriptorHeapUniqueID;
}

bool TQMT_Renderer_Texture::IsRenderTarget() const {
  // Reads the description stored in the wrapper, without asking the GPU resource again.
  return Texture12 &&
         (Texture12->AsObject()->GPUResource_Desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
}

HRESULT TQMT_Renderer_Texture::AssignTo(TQMT_Renderer_Texture& DestTexture, bool CopyResourceViews) const {
  // Assigning to itself succeeds without effect; otherwise the name would gain another suffix.
  if (&DestTexture == this) return S_OK;
  DestTexture.DebugName = DebugName + QStringLiteral(".AssignTo");
  DestTexture.Texture9 = Texture9;
  DestTexture.Texture12 = Texture12;
  // Without the views the destination keeps its own descriptions and slots, which may still
  // describe its former resource. The caller then has to create new views.
  if (CopyResourceViews) {
    DestTexture.SRVData = SRVData;
    DestTexture.SRVData_Chrominance = SRVData_Chrominance;
    DestTexture.UAVData = UAVData;
    DestTexture.UAVData_Chrominance = UAVData_Chrominance;
    DestTexture.UAVData_Mip = UAVData_Mip;
    DestTexture.RTViewDesc12 = RTViewDesc12;
    DestTexture.RTVDescriptorHandle12 = RTVDescriptorHandle12;
    DestTexture.RTVDescriptorHeapIndex = RTVDescriptorHeapIndex;
    DestTexture.RTVDescriptorHeapUniqueID = RTVDescriptorHeapUniqueID;
  }
  return S_OK;
}

namespace {

// Step 4 of handing a texture to a surface: the surface's view follows the resource's format.
void SurfaceViewFromTexture(const TQMT_Renderer_Texture& Tex, TQMT_Renderer_Surface& Surface) {
  TQMT_Renderer_D3D12_Resource* r = Tex.Resource();
  if (r && r->GPUResource) {
    const D3D12_RESOURCE_DESC d = r->GPUResource_GetDesc();
    // Only format and dimension are replaced; the other fields of the surface's view keep their
    // values.
    Surface.RTViewDesc12.Format = d.Format;
    Surface.RTViewDesc12.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
  } else {
    // With no GPU resource to ask, the texture's own view description is the best source.
    Surface.RTViewDesc12 = Tex.RTViewDesc12;
  }
}

}  // namespace

HRESULT TQMT_Renderer_Texture::AssignTo(TQMT_Renderer_Surface& DestRTSurface) {
  DestRTSurface.DebugName = DebugName + QStringLiteral(".AssignTo");
  HRESULT hr = S_OK;
  // The error does not stop the handover: the surface still receives the wrapper, view and handle
  // below.
  if (Texture9) hr = E_NOTIMPL;  // no Direct3D 9 on this backend
  DestRTSurface.Surface12 = Texture12;
  // This is the plain address of the texture, so it is valid only while the texture lives and is
  // not moved elsewhere.
  DestRTSurface.SourceTexturePtr = this;
  SurfaceViewFromTexture(*this, DestRTSurface);
  DestRTSurface.RTVDescriptorHandle12 = RTVDescriptorHandle12;
  DestRTSurface.RTVDescriptorHeapUniqueID = RTVDescriptorHeapUniqueID;
  return hr;
}

HRESULT TQMT_Renderer_Texture::GetSurfaceLevel(int32_t, TQMT_Renderer_Surface& DestRTSurface) {
  // A surface that already shares this wrapper keeps its name on repeated calls. The address,
  // handle and view are refreshed each time, since the texture may have got a new slot meanwhile.
  if (DestRTSurface.Surface12.get() != Texture12.get()) {
    DestRTSurface.DebugName = DebugName + QStringLiteral(".GetSurfaceLevel");
    DestRTSurface.Surface12 = Texture12;
  }
  DestRTSurface.SourceTexturePtr = this;
  DestRTSurface.RTVDescriptorHandle12 = RTVDescriptorHandle12;
  SurfaceViewFromTexture(*this, DestRTSurface);
  return S_OK;
}

HRESULT TQMT_Renderer_Texture::FromResource(ID3D12Resource* SourceResource) {
  // The old contents go first, so a null source leaves a nil texture and not the previous one.
  SetToNil(true);
  if (!SourceResource) return E_NOINTERFACE;
  CheckInit_D3D12_Resource(Texture12);
  TQMT_Renderer_D3D12_Resource* r = Texture12->AsObject();
  // The wrapper needs a reference of its own, because it holds one for as long as it has the
  // resource. The caller keeps the one it came with.
  SourceResource->AddRef();
  r->GPUResource = SourceResource;
  r->GPUResource_GetDesc();
  SourceResource->GetHeapProperties(&r->GPUResource_HeapProperties, &r->GPUResource_HeapFlags);
  return S_OK;
}

HRESULT TQMT_Renderer_Texture::GetDesc(TQMT_Renderer_SurfaceDesc& aDesc) const {
  // Only Desc12 is filled; the Direct3D 9 side of aDesc keeps what the caller had in it.
  if (WrapperDesc(Resource(), aDesc.Desc12)) return S_OK;
  return Texture9 ? E_NOTIMPL : E_NOINTERFACE;
}

uint64_t TQMT_Renderer_Texture::GetGPUVirtualAddress() const {
  TQMT_Renderer_D3D12_Resource* r = Resource();
  // A result of 0 can mean that there is no resource, but also that the resource has no device
  // address, as with images.
  return r && r->GPUResource ? r->GPUResource->GetGPUVirtualAddress() : 0;
}

HRESULT TQMT_Renderer_Texture::LockRect(_D3DLOCKED_RECT* pLockedRect, const RECT* pRect, uint32_t Flags) {
  // Cleared before anything can fail, so after an error the caller finds a null pBits and not a
  // pointer from an earlier lock.
  if (pLockedRect) *pLockedRect = {};
  TQMT_Renderer_D3D12_Resource* r = Resource();
  return r ? r->LockRect(pLockedRect, pRect, Flags) : E_NOINTERFACE;
}

HRESULT TQMT_Renderer_Texture::LockRect(_D3DLOCKED_RECT* pLockedRect, int32_t SubResourceIndex) {
  if (pLockedRect) *pLockedRect = {};
  TQMT_Renderer_D3D12_Resource* r = Resource();
  return r ? r->LockRect(pLockedRect, SubResourceIndex) : E_NOINTERFACE;
}

HRESULT TQMT_Renderer_Texture::UnlockRect(int32_t SubResourceIndex) {
  if (Texture9) return E_NOTIMPL;
  TQMT_Renderer_D3D12_Resource* r = Resource();
  return r ? r->UnlockRect(SubResourceIndex) : E_NOINTERFACE;
}

bool TQMT_Renderer_Texture::CheckSetDescriptorHandle_RTV(
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap, bool UseExistingIndex) {
  // Only chooses the slot and stores its handle; writing a view into it is left to the caller.
  return CheckSetSlot(UsedDescriptorHeap, UseExistingIndex, RTVDescriptorHandle12, RTVDescriptorHeapIndex,
                      RTVDescriptorHeapUniqueID);
}

bool TQMT_Renderer_Texture::CheckSetDescriptorHandle_SRV(
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap, bool UseExistingIndex) {
  if (!UsedDescriptorHeap) {
    // The lighter reset is used here, while SetToNil asks for the full one.
    SRVData.Reset(false);
    return false;
  }
  return UsedDescriptorHeap->CheckSetDescriptorHandle_SRV(SRVData, UseExistingIndex);
}

bool TQMT_Renderer_Texture::CheckSetDescriptorHandle_UAV(
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap, bool UseExistingIndex) {
  if (!UsedDescriptorHeap) {
    UAVData.Reset(false);
    return false;
  }
  // Works on the main view only; the chrominance and mip views keep their slots.
  return UsedDescriptorHeap->CheckSetDescriptorHandle_UAV(UAVData, UseExistingIndex);
}

uint64_t TQMT_Renderer_Texture::RenderFrameNr_SetAsRT() const {
  // The number belongs to the wrapper, so setting a surface as render target also shows on the
  // texture it came from.
  return Texture12 ? Texture12->AsObject()->RenderFrameNr_SetAsRT : 0;
}

uint64_t TQMT_Renderer_Texture::RenderFrameNr_Cleared() const {
  return Texture12 ? Texture12->AsObject()->RenderFrameNr_Cleared : 0;
}

void TQMT_Renderer_Texture::SetRenderFrameNr_SetAsRT() {
  if (Texture12) Texture12->AsObject()->RenderFrameNr_SetAsRT = CurrentRenderFrameNr();
}

// ---------------------------------------------------------------- surface

TQMT_Renderer_Surface::TQMT_Renderer_Surface() { CheckInit_D3D12_Resource(Surface12); }

TQMT_Renderer_Surface::~TQMT_Renderer_Surface() { Release(); }

// Shares the source's wrapper, and stays without one if the source has none; no empty wrapper is
// created first as in the default constructor.
TQMT_Renderer_Surface::TQMT_Renderer_Surface(const TQMT_Renderer_Surface& Src) { CopyFrom(Src); }

TQMT_Renderer_Surface& TQMT_Renderer_Surface::operator=(const TQMT_Renderer_Surface& Src) {
  if (this != &Src) {
    SetToNil();
    CopyFrom(Src);
  }
  return *this;
}

// The source is left without a wrapper, unlike a newly constructed surface; CheckInit gives it one
// again.
TQMT_Renderer_Surface::TQMT_Renderer_Surface(TQMT_Renderer_Surface&& Src) noexcept
    : Surface9(Src.Surface9),
      Surface12(std::move(Src.Surface12)),
      DebugName(std::move(Src.DebugName)),
      SourceTexturePtr(Src.SourceTexturePtr),
      MSAASurfacePtr(Src.MSAASurfacePtr),
      NoMSAASurfacePtr(Src.NoMSAASurfacePtr),
      RTViewDesc12(Src.RTViewDesc12),
      RTVDescriptorHandle12(Src.RTVDescriptorHandle12),
      RTVDescriptorHeapIndex(Src.RTVDescriptorHeapIndex),
      RTVDescriptorHeapUniqueID(Src.RTVDescriptorHeapUniqueID) {
  Src.Surface9 = nullptr;
}

TQMT_Renderer_Surface& TQMT_Renderer_Surface::operator=(TQMT_Renderer_Surface&& Src) noexcept {
  if (this != &Src) {
    SetToNil();
    Surface9 = Src.Surface9;
    Src.Surface9 = nullptr;
    Surface12 = std::move(Src.Surface12);
    DebugName = std::move(Src.DebugName);
    SourceTexturePtr = Src.SourceTexturePtr;
    MSAASurfacePtr = Src.MSAASurfacePtr;
    NoMSAASurfacePtr = Src.NoMSAASurfacePtr;
    RTViewDesc12 = Src.RTViewDesc12;
    RTVDescriptorHandle12 = Src.RTVDescriptorHandle12;
    RTVDescriptorHeapIndex = Src.RTVDescriptorHeapIndex;
    RTVDescriptorHeapUniqueID = Src.RTVDescriptorHeapUniqueID;
  }
  return *this;
}

void TQMT_Renderer_Surface::CopyFrom(const TQMT_Renderer_Surface& Src) {
  Surface9 = Src.Surface9;
  Surface12 = Src.Surface12;
  // The name records the chain of copies: a copy of "A" is called "Surface.Assign.FromSrc[A]", and
  // a copy of that copy wraps it once more.
  DebugName = QStringLiteral("Surface.Assign.FromSrc[") + Src.DebugName + QLatin1Char(']');
  SourceTexturePtr = Src.SourceTexturePtr;
  MSAASurfacePtr = Src.MSAASurfacePtr;
  NoMSAASurfacePtr = Src.NoMSAASurfacePtr;
  RTViewDesc12 = Src.RTViewDesc12;
  RTVDescriptorHandle12 = Src.RTVDescriptorHandle12;
  RTVDescriptorHeapIndex = Src.RTVDescriptorHeapIndex;
  RTVDescriptorHeapUniqueID = Src.RTVDescriptorHeapUniqueID;
}

void TQMT_Renderer_Surface::CheckInit() {
  if (!Surface12) {
    CheckInit_D3D12_Resource(Surface12);
    // A new wrapper means that any existing view shows another resource. With index -1 the next
    // slot choice cannot reuse the old slot.
    RTVDescriptorHeapIndex = -1;
  }
}

void TQMT_Renderer_Surface::SetToNil() {
  try {
    Surface9 = nullptr;
    // Leaves the surface with no wrapper at all, so code that writes to Surface12 afterwards has
    // to call CheckInit first. The name and the view description survive.
    Surface12.reset();
    SourceTexturePtr = nullptr;
    MSAASurfacePtr = nullptr;
    NoMSAASurfacePtr = nullptr;
    RTVDescriptorHandle12 = {};
    RTVDescriptorHeapIndex = -1;
    RTVDescriptorHeapUniqueID = 0;
  } catch (const std::exception& e) {
    Log(QStringLiteral("TQMT_Renderer_Surface(") + DebugName + QStringLiteral(").SetToNil() Exception: ") +
        QString::fromUtf8(e.what()));
  }
}

bool TQMT_Renderer_Surface::IsNil() const { return !Surface12 || Surface12->AsObject()->IsNil(); }

// Not the plain opposite of IsNil: with both checks off, an existing wrapper is enough. A newly
// constructed surface therefore answers true here and true to IsNil as well.
bool TQMT_Renderer_Surface::IsNotNil(bool Check_GPU, bool Check_Upload) const {
  if (!Surface12) return false;
  const TQMT_Renderer_D3D12_Resource* r = Surface12->AsObject();
  if (Check_GPU && !r->GPUResource) return false;
  if (Check_Upload) return r->UploadHeap != nullptr;
  return true;
}

HRESULT TQMT_Renderer_Surface::GetDesc(TQMT_Renderer_SurfaceDesc& aDesc) const {
  if (WrapperDesc(Resource(), aDesc.Desc12)) return S_OK;
  return Surface9 ? E_NOTIMPL : E_NOINTERFACE;
}

HRESULT TQMT_Renderer_Surface::LockRect(_D3DLOCKED_RECT* pLockedRect, const RECT* pRect, uint32_t Flags) {
  if (pLockedRect) {
    pLockedRect->pBits = nullptr;
    pLockedRect->Pitch = 0;
  }
  TQMT_Renderer_D3D12_Resource* r = Resource();
  return r ? r->LockRect(pLockedRect, pRect, Flags) : E_NOINTERFACE;
}

HRESULT TQMT_Renderer_Surface::UnlockRect() {
  if (Surface9) return E_NOTIMPL;
  TQMT_Renderer_D3D12_Resource* r = Resource();
  // A surface stands for a single image, so it is sub-resource 0 that gets unlocked.
  return r ? r->UnlockRect(0) : E_NOINTERFACE;
}

bool TQMT_Renderer_Surface::CheckSetDescriptorHandle_RTV(
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap, bool UseExistingIndex) {
  return CheckSetSlot(UsedDescriptorHeap, UseExistingIndex, RTVDescriptorHandle12, RTVDescriptorHeapIndex,
                      RTVDescriptorHeapUniqueID);
}

uint64_t TQMT_Renderer_Surface::RenderFrameNr_SetAsRT() const {
  return Surface12 ? Surface12->AsObject()->RenderFrameNr_SetAsRT : 0;
}

uint64_t TQMT_Renderer_Surface::RenderFrameNr_Cleared() const {
  return Surface12 ? Surface12->AsObject()->RenderFrameNr_Cleared : 0;
}

uint64_t TQMT_Renderer_Surface::SetRenderFrameNr_SetAsRT() {
  if (!Surface12) return 0;
  // Returns the number just stored, whereas SetRenderFrameNr_Cleared returns the one before.
  return Surface12->AsObject()->RenderFrameNr_SetAsRT = CurrentRenderFrameNr();
}

uint64_t TQMT_Renderer_Surface::SetRenderFrameNr_Cleared(const TD3DColorValue* ColorRGBA) {
  if (!Surface12) return 0;
  TQMT_Renderer_D3D12_Resource* r = Surface12->AsObject();
  // Read before it is overwritten, so the caller learns when the last clear was. If that was frame
  // 7 and now is frame 9, the wrapper holds 9 and the result is 7.
  const uint64_t previous = r->RenderFrameNr_Cleared;
  r->RenderFrameNr_Cleared = CurrentRenderFrameNr();
  // Without a given colour the clear is taken to have used the colour planned in the wrapper.
  r->ColorValue_Cleared = ColorRGBA ? *ColorRGBA : r->ColorValue_ToClearWith;
  return previous;
}

// ---------------------------------------------------------------- depth stencil

TQMT_Renderer_DepthStencilSurface::TQMT_Renderer_DepthStencilSurface() {
  SRVData.Init();
  SRVData.Reset(true);
}

TQMT_Renderer_DepthStencilSurface::~TQMT_Renderer_DepthStencilSurface() { Release(); }

void TQMT_Renderer_DepthStencilSurface::SetToNil() {
  DepthSurface.SetToNil();
  if (TQMT_Renderer_Texture* t = DepthTexture) {
    // The depth texture is owned by this record and deleted here, so it must come from new and
    // belong to nobody else. The member is cleared first, so it never points to a texture being
    // destroyed.
    DepthTexture = nullptr;
    t->Release();
    delete t;
  }
  DSVDescriptorHeapIndex = -1;
  DSVDescriptorHandle12 = {};
  DSVDescriptorHeapUniqueID = 0;
  SRVData.Reset(true);
}

void TQMT_Renderer_DepthStencilSurface::Release() {
  SetToNil();
  DepthSurface.Release();
}

bool TQMT_Renderer_DepthStencilSurface::CheckSetDescriptorHandle_DSV(
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap, bool UseExistingIndex) {
  // The depth view follows the same slot rules as the render-target views, with fields of its own.
  return CheckSetSlot(UsedDescriptorHeap, UseExistingIndex, DSVDescriptorHandle12, DSVDescriptorHeapIndex,
                      DSVDescriptorHeapUniqueID);
}

bool TQMT_Renderer_DepthStencilSurface::CheckSetDescriptorHandle_SRV(
    TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap, bool UseExistingIndex) {
  if (!UsedDescriptorHeap) {
    // A missing heap leads to the full reset here, where a texture uses the lighter one.
    SRVData.Reset(true);
    return false;
  }
  return UsedDescriptorHeap->CheckSetDescriptorHandle_SRV(SRVData, UseExistingIndex);
}

int32_t TQMT_Renderer_DepthStencilSurface::SRVTexIndexCB() const {
  // The depth texture's own view takes precedence; the record's SRVData counts only while there is
  // no such texture.
  return DepthTexture ? DepthTexture->SRVData.SRVTexIndexCB : SRVData.SRVTexIndexCB;
}
