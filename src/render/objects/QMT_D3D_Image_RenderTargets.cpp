// Mask levels, render targets with their multisampled, motion-blur and depth companions, shader
// masks, shader render targets and the upscaling skip path of an image object's load.

#include "render/objects/QMT_D3D_Image_Load.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/objects/QMT_Object_Drawer.h"
#include "render/shaders/QMT_D3D12_Shader_Parser.h"

#include <algorithm>
#include <array>
#include <span>
#include <cmath>

namespace {

// Debug names write eye 1 as -1.
QString EyeText(int32_t Eye) { return Eye == 0 ? QStringLiteral("0") : QStringLiteral("-1"); }

// The description of a wrapper's GPU resource; nullptr without one.
const D3D12_RESOURCE_DESC* GPUDesc(const TQMT_Renderer_D3D12_Resource* R) {
  return R && R->GPUResource ? &R->GPUResource->Desc : nullptr;
}

// A description of at most 1 x 1 counts as having no size yet; the loaders then look for the size
// elsewhere.
bool SmallDesc(const D3D12_RESOURCE_DESC& d) { return d.Width <= 1 && d.Height <= 1; }

constexpr DXGI_FORMAT kFormat_R8G8B8A8_UNORM = DXGI_FORMAT(28);
constexpr uint32_t kResourceFlag_RenderTarget = 1, kResourceFlag_UnorderedAccess = 4;

// A scale of 0 counts as not set and, like 1, leaves the size alone. Otherwise both edges are cut
// to whole numbers: 1081 x 0.5 gives 540. A negative scale ends at 0, which the callers replace or
// raise to 1.
void ScaleSize(uint64_t& W, uint32_t& H, float Scale) {
  if (Scale == 0 || Scale == 1) return;
  H = uint32_t(std::max(0.0, std::trunc(double(H) * Scale)));
  W = uint64_t(std::max(0.0, std::trunc(double(W) * Scale)));
}

}  // namespace

// Without the upscaler's runtime a level draws at its own size and keeps an ordinary depth buffer.
bool ImageDLSSInForce(const TQMT_D3D_Renderer* r, int32_t AntiAliasingType) {
  // True only when the project controls antialiasing, the level asks for type 2, the runtime is
  // available and the wanted mode is a DLSS one. CreateRenderTargetCompanions and LoadUpscaling
  // both ask here, so that they agree on which levels get an ordinary depth buffer.
  if (!r || !r->FAntialiasingProjectControlled || AntiAliasingType != 2) return false;
  if (!r->FDLSS_Manager || !r->FDLSS_Manager->Nv_DLSS_Available()) return false;
  const TQMT_Renderer_AntialiasingMode* m = r->GetAntialiasingModePtr(r->FAntialiasingMode_Wanted);
  return m && m->TypeIsDLSS();
}

// Drops what hangs on a level's texture but leaves the texture itself, which the caller releases
// or keeps.
void TQMT_D3D_Image::ReleaseRenderTargetCompanions(int32_t Eye, int32_t Level) {
  FImageOrMaskTextureRTSurface[Eye][Level].SetToNil();
  FImageOrMaskTextureRTSurfaceMultiSampled[Eye][Level].SetToNil();
  FImageOrMaskTextureRTMotionBlurTexture[Eye][Level].SetToNil(true);
  FImageOrMaskTextureRTMotionBlurSurface[Eye][Level].SetToNil();
  FImageOrMaskTextureRTDepthBuffer[Eye][Level].SetToNil();
}

void TQMT_D3D_Image::ReleaseShaderMasks() {
  for (TQMT_Renderer_Texture& t : FShaderMask_Texture) t.Release();
  FShaderMask_Texture.clear();
  FShaderMask_SurfaceDesc.clear();
  FShaderMask_Surface_Cleared.clear();
  FiNumShaderMasks = FShaderMaskTexturesCount = 0;
}

void TQMT_D3D_Image::ReleaseLoadedRenderTargets() {
  for (int32_t e = 0; e < 2; ++e)
    for (int32_t l = 0; l < 3; ++l) {
      ReleaseRenderTargetCompanions(e, l);
      FDLSS_Instance_TexLevel[e][l].reset();
    }
}

void TQMT_D3D_Image::ReleaseShaderRenderTargets() {
  // Surfaces go before the textures they were taken from. The texture and surface lists share one
  // index, the render-target number, so they are emptied together and must keep the same length.
  for (TQMT_Renderer_Surface& s : FShaderRendertarget_SurfaceMultisampled) s.SetToNil();
  for (TQMT_Renderer_Surface& s : FShaderRendertarget_Surface) s.SetToNil();
  for (TQMT_Renderer_Texture& t : FShaderRendertarget_Texture) t.Release();
  FShaderRendertarget_SurfaceMultisampled.clear();
  FShaderRendertarget_Surface.clear();
  FShaderRendertarget_Texture.clear();
  FShaderRendertarget_Depthbuffer.clear();
  FShaderRendertarget_SurfaceDesc = D3D12_RESOURCE_DESC{};
  FShaderRendertargetCount = 0;
}

// The render-target surface of a level and eye with its twin, motion-blur texture and depth buffer.
void TQMT_D3D_Image::CreateRenderTargetCompanions(int32_t Eye, int32_t Level) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  const TQMT_D3D_ImageValues& V = FAssigned_Values;
  TQMT_Renderer_Surface& surface = FImageOrMaskTextureRTSurface[Eye][Level];
  TQMT_Renderer_Surface& twin = FImageOrMaskTextureRTSurfaceMultiSampled[Eye][Level];
  TQMT_D3D12_Renderer_CommandManager* list = FD3D12Obj_CommandManager_Graphics.get();
  // Level 0 is the picture itself, so its surface comes from the eye's first image texture; the
  // other levels take theirs from the mask texture. The description read below gives the twin, the
  // blur texture and the depth buffer their size, so the texture must exist before this method is
  // called.
  if (Level == 0) {
    if (!FImage_Textures[Eye].empty()) FImage_Textures[Eye][0].AssignTo(surface);
  } else if (FMaskTexture[Eye][Level].IsNotNil()) {
    FMaskTexture[Eye][Level].GetSurfaceLevel(0, surface);
  }
  TQMT_Renderer_SurfaceDesc& desc = FImageOrMaskTextureRTSurfaceDesc[Level];
  desc.Reset();
  surface.GetDesc(desc);

  twin.SetToNil();
  const bool msaa = r->FAntialiasingProjectControlled && r->GetD3D12_MSAA_Enabled_Used() &&
                    V.RenderTarget_AntiAliasingType[Level] == 1;
  if (msaa) {
    r->CreateNewRenderTarget(FBasicObjectName + QStringLiteral("FImageOrMaskTextureRTSurfaceMultiSampled[") +
                                 QString::number(Eye) + QLatin1Char(',') + QString::number(Level) +
                                 QLatin1Char(']'),
                             desc.GetWidth(), desc.GetHeight(), desc.GetFormat12(), r->FDXGI_SampleDesc_MSAA,
                             twin, nullptr, nullptr);
    // The two point at each other; Check_SetCurrentPass_RTs_UAVs uses the way back from a twin to
    // its plain surface. The pointers are raw addresses of this object's elements, so they hold
    // only as long as those elements stay in place.
    surface.MSAASurfacePtr = &twin;
    twin.NoMSAASurfacePtr = &surface;
    r->D3D12_ClearRendertargetAndDepthBuffer(&twin, list, nullptr, nullptr, 1.0f, nullptr);
  } else {
    surface.MSAASurfacePtr = nullptr;
  }
  // Level 0 with a twin: the draw resolves the twin into it, so only the twin needs clearing.
  if (Level > 0 || !msaa)
    r->D3D12_ClearRendertargetAndDepthBuffer(&surface, list, nullptr, nullptr, 1.0f, nullptr);

  TQMT_Renderer_Texture& blur = FImageOrMaskTextureRTMotionBlurTexture[Eye][Level];
  TQMT_Renderer_Surface& blurSurface = FImageOrMaskTextureRTMotionBlurSurface[Eye][Level];
  blur.SetToNil(true);
  blurSurface.SetToNil();
  // A format of 0 means the level has no motion blur. Otherwise the accumulation texture takes
  // over the level's description, but with its own format, a single sample and a single mip level.
  if (FImageOrMaskTextureRTMotionBlurFormat[Level] != 0) {
    D3D12_RESOURCE_DESC d = desc.Desc12;
    d.Format = FImageOrMaskTextureRTMotionBlurFormat[Level];
    d.SampleDesc = r->FDXGI_SampleDesc_NoMSAA;
    d.MipLevels = 1;
    d.Flags = D3D12_RESOURCE_FLAGS(kResourceFlag_RenderTarget);
    const QString name =
        Level == 0 ? FBasicObjectName + QStringLiteral(".MBT[") + QString::number(Eye) + QStringLiteral(":0]")
                   : FBasicObjectName + QStringLiteral(".RTMBlurT[") + QString::number(Eye) +
                         QLatin1Char(':') + QString::number(Level) + QLatin1Char(']');
    if (d.Width > 0 && d.Height > 0 && CreateObjectTexture(name, blur, d, 1)) {
      if (blur.IsNotNil()) blur.GetSurfaceLevel(0, blurSurface);
      r->D3D12_ClearRendertargetAndDepthBuffer(&blurSurface, list, nullptr, nullptr, 1.0f, nullptr);
    }
  }

  TQMT_Renderer_DepthStencilSurface& depth = FImageOrMaskTextureRTDepthBuffer[Eye][Level];
  depth.SetToNil();
  // With DLSS in force the upscaling step makes the depth buffer at the render size.
  const bool dlss = ImageDLSSInForce(r, V.RenderTarget_AntiAliasingType[Level]);
  if (FImageOrMaskTextureRTDepthBufferFormat[Level] != 0 && !dlss && desc.GetWidth() > 0 &&
      desc.GetHeight() > 0) {
    DXGI_SAMPLE_DESC samples = r->FDXGI_SampleDesc_NoMSAA;
    // The depth buffer takes the sample settings of the twin when there is one, because Direct3D
    // 12 wants colour and depth targets that are bound together to have the same sample count.
    if (const D3D12_RESOURCE_DESC* t = GPUDesc(twin.Resource())) samples = t->SampleDesc;
    const QString name =
        Level == 0 ? FBasicObjectName + QStringLiteral(".RTDepthBufferSurface[") + QString::number(Eye) +
                         QStringLiteral(",0]")
                   : FBasicObjectName + QStringLiteral(".ImageOrMaskTextureRTDepthBufferSurface[") +
                         QString::number(Eye) + QLatin1Char(',') + QString::number(Level) + QLatin1Char(']');
    r->CreateNewDepthStencilSurface(
        name, desc.GetWidth(), desc.GetHeight(), FImageOrMaskTextureRTDepthBufferFormat[Level], samples,
        depth, FD3D12Obj_DescriptorHeap_CPU_DSV.get(), FD3D12Obj_DescriptorHeap_CPU_CBV_SRV_UAV.get(),
        FD3D12Obj_DescriptorHeap_CPU_RTV_RTs.get(), FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV.get());
  }
}

// A mask level (1 or 2): a picture, a render target or a video texture.
void TQMT_D3D_Image::LoadMaskLevel(TLoad& L, int32_t Level) {
  // A load already aborted touches nothing more. Otherwise the source is settled first, then the
  // size, and only then are the textures made and filled.
  if (L.Aborted) return;
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  TQMT_D3D_ImageValues& V = FAssigned_Values;
  TQMT_Bitmap* pic = V.Image[Level];
  const bool rt = V.RenderTarget[Level], video = V.VideoPlayback[Level];
  const bool pictureOnly = pic && !video && !rt;
  bool error = false;
  // Only a plain picture needs its bitmap entered; render targets and videos bring no pixels of
  // their own here. An error while entering aborts the whole load, and a picture that was not
  // entered has its level released just like a level without a source.
  const bool entered = pictureOnly && pic->EnterImageAccessArea(true, &error);
  if (error) L.Aborted = true;
  if (!rt && !video && !entered) {
    for (auto& eye : FMaskTexture) r->ReleaseTexture(eye[Level], 1000);
    for (int32_t e = 0; e < 2; ++e) ReleaseRenderTargetCompanions(e, Level);
    FUsedTextureForTexLevel[Level] = false;
    return;
  }
  try {
    int32_t edge = V.ImageTextureSize_Square[Level];
    D3D12_RESOURCE_DESC& d = FMaskTextureDesc[Level];
    PrepareSquareTextureDesc(d, edge, V.ImageMipmapCount[Level], FUsed_NumMipMaps[Level],
                             V.TextureFormat[Level], rt || video);
    FUsed_NumMipMaps[Level] = V.ImageMipmapCount[Level];
    // The size is settled in steps: the picture's size if asked for, then X and Y, then, with no
    // square edge above 1, the picture's texture size for a render target or the bitmap's own
    // size. The later steps act only on a description still at most 1 x 1, so a 1 x 1 mask with X
    // and Y of 512 and 256 ends at 512 x 256. The flags exist for masks only, hence Level - 1.
    if (V.MaskRenderTargetHasImageTexSize[Level - 1]) {
      if (V.RenderTarget[0] || V.VideoPlayback[0]) {
        d.Width = uint64_t(std::max(FImage_TextureSizeX, 1));
        d.Height = uint32_t(std::max(FImage_TextureSizeY, 1));
      } else if (V.Image[0]) {
        d.Width = uint64_t(V.Image[0]->Width());
        d.Height = uint32_t(V.Image[0]->Height());
      }
    }
    if (V.ImageTextureSizeX[Level] > 0 && V.ImageTextureSizeY[Level] > 0 && SmallDesc(d)) {
      d.Width = uint64_t(V.ImageTextureSizeX[Level]);
      d.Height = uint32_t(V.ImageTextureSizeY[Level]);
    }
    if (V.ImageTextureSize_Square[Level] <= 1 && SmallDesc(d)) {
      if (rt) {
        d.Width = uint64_t(std::max(FImage_TextureSizeX, 1));
        d.Height = uint32_t(std::max(FImage_TextureSizeY, 1));
      } else if (pic && !video) {
        d.Width = uint64_t(pic->Width());
        d.Height = uint32_t(pic->Height());
      }
    }
    // Only a render target in active stereo needs a texture for each eye; a picture or video is
    // the same for both. What an unused eye held from an earlier load is released before the new
    // textures are made.
    const int32_t eyes = rt && r->GetStereo3D_Active() ? 2 : 1;
    for (int32_t eye = 0; eye < 2; ++eye)
      if (eye >= eyes) {
        r->ReleaseTexture(FMaskTexture[eye][Level], 1000);
        ReleaseRenderTargetCompanions(eye, Level);
      }
    for (int32_t eye = 0; eye < eyes; ++eye) {
      TQMT_Renderer_Texture& tex = FMaskTexture[eye][Level];
      tex.Release();
      if (d.Format == 0 ||
          !CreateObjectTexture(FBasicObjectName + QStringLiteral(".MT[") + EyeText(eye) + QLatin1Char(':') +
                                   QString::number(Level) + QLatin1Char(']'),
                               tex, d, uint16_t(std::max(1, V.ImageMipmapCount[Level]))))
        continue;
      if (rt)
        CreateRenderTargetCompanions(eye, Level);
      else
        ReleaseRenderTargetCompanions(eye, Level);
      FMaskTextureRect[Level] = {0, 0, int32_t(d.Width), int32_t(d.Height)};
      // A render target gets no content here, since drawing fills it. A picture is copied in now,
      // while its access area is held, and a video only registers the texture of eye 0.
      if (pictureOnly)
        r->TransferSurfaceData(tex, pic, V.ImageMipmapCount[Level] > 0, 1, 1, -1, 0, 0, true);
      else if (video && eye == 0)
        L.VideoTargets.push_back(&tex);
      FUsedTextureForTexLevel[Level] = true;
    }
    FNeedsToCalcTextureCoords[Level] = true;
  } catch (...) {
    // The bitmap's access area must be left on this way too, or it would stay held after a failed
    // load.
    if (entered) pic->LeaveImageAccessArea();
    throw;
  }
  if (entered) pic->LeaveImageAccessArea();
}

// One texture per shader mask of the values, filled from its picture or left to a video player.
void TQMT_D3D_Image::LoadShaderMasks(TLoad& L) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  TQMT_D3D_ImageValues& V = FAssigned_Values;
  for (TQMT_Renderer_Texture& t : FShaderMask_Texture) r->ReleaseTexture(t, 1000);
  const size_t n = V.ShaderMasks.size();
  FShaderMask_Texture.clear();
  // The list gets its full length before the loop because VideoTargets receives pointers to its
  // elements; growing it later could move them and leave those pointers dangling.
  FShaderMask_Texture.resize(n);
  FShaderMask_SurfaceDesc.assign(n, D3D12_RESOURCE_DESC{});
  FShaderMask_Surface_Cleared.assign(n, true);
  FiNumShaderMasks = int32_t(n);
  FShaderMaskTexturesCount = 0;
  for (size_t i = 0; i < n; ++i) {
    TQMT_ShaderMaskData& m = V.ShaderMasks[i];
    D3D12_RESOURCE_DESC& d = FShaderMask_SurfaceDesc[i];
    int32_t edge = m.ImageTextureSize_Square;
    PrepareSquareTextureDesc(d, edge, m.ImageMipmapCount, 1, m.Format, m.RenderTarget || m.VideoPlayback);
    // Here X and Y win over the square edge, unlike at a mask level, where they only fill in for a
    // description that has no size yet.
    if (m.ImageTextureSizeX > 0 && m.ImageTextureSizeY > 0) {
      d.Width = uint64_t(m.ImageTextureSizeX);
      d.Height = uint32_t(m.ImageTextureSizeY);
    } else if (m.ImageTextureSize_Square <= 1 && SmallDesc(d)) {
      if (m.RenderTarget) {
        d.Width = uint64_t(std::max(FImage_TextureSizeX, 1));
        d.Height = uint32_t(std::max(FImage_TextureSizeY, 1));
      } else if (m.Image && !m.VideoPlayback) {
        d.Width = uint64_t(m.Image->Width());
        d.Height = uint32_t(m.Image->Height());
      }
    }
    // A mask without a source keeps an empty texture at its index, so the indexes of the others
    // still match the values. The count rises only for textures really made: with three masks and
    // no source for the second, the list has length 3 and the count can reach 2.
    if (!m.VideoPlayback && !m.RenderTarget && !m.Image) continue;
    TQMT_Renderer_Texture& tex = FShaderMask_Texture[i];
    // Shader masks exist once per object: they carry eye 0's name part.
    if (d.Format == 0 || !CreateObjectTexture(FBasicObjectName + QStringLiteral(".SMT[0:") +
                                                  QString::number(i) + QLatin1Char(']'),
                                              tex, d, uint16_t(std::max(1, m.ImageMipmapCount))))
      continue;
    ++FShaderMaskTexturesCount;
    if (m.Image && !m.RenderTarget && !m.VideoPlayback) {
      // Entering can set the abort flag of the whole load. The area is left on the exception path
      // as well as on the normal one.
      if (m.Image->EnterImageAccessArea(true, &L.Aborted)) {
        try {
          r->TransferSurfaceData(tex, m.Image, m.ImageMipmapCount > 0, 1, 1, -1, 0, 0, true);
        } catch (...) {
          m.Image->LeaveImageAccessArea();
          throw;
        }
        m.Image->LeaveImageAccessArea();
      }
    } else if (m.RenderTarget) {
      FShaderMask_Surface_Cleared[i] = false;
    } else {
      L.VideoTargets.push_back(&tex);
    }
  }
}

// Upscaling resources for each render-target level that asks for DLSS. Without the NGX runtime
// (never on this platform) every level is skipped and draws at its own size.
void TQMT_D3D_Image::LoadUpscaling() {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  const TQMT_D3D_ImageValues& V = FAssigned_Values;
  for (int32_t eye = 0; eye < 2; ++eye)
    for (int32_t lv = 0; lv < 3; ++lv) {
      TQMT_Renderer_Texture* tex = lv == 0
                                       ? (FImage_Textures[eye].empty() ? nullptr : &FImage_Textures[eye][0])
                                       : &FMaskTexture[eye][lv];
      // A level without a texture, or with one that has no render-target view, has nothing to
      // upscale.
      if (!tex || tex->RTVDescriptorHandle12.ptr == 0 ||
          !ImageDLSSInForce(r, V.RenderTarget_AntiAliasingType[lv]))
        continue;
      auto data = std::make_unique<TQMT_DLSS_TexLevelData>();
      TQMT_DLSS_TexLevelData* level = data.get();
      FDLSS_Instance_TexLevel[eye][lv] = std::move(data);
      if (!r->FDLSS_Manager->Instance_Create(
              level->FDLSS_Instance, FBasicObjectName + QStringLiteral(".DLSS_Instance[") +
                                         QString::number(eye) + QStringLiteral(", ") + QString::number(lv) +
                                         QLatin1Char(']')))
        continue;
      const D3D12_RESOURCE_DESC* res = GPUDesc(tex->Resource());
      if (!res || FAILED(level->FDLSS_Instance->DLSS_QueryOptimalSettings(uint32_t(res->Width), res->Height)))
        continue;
      // The feature itself needs the NGX runtime: the level stays disabled.
    }
}

// ---- shader render targets

int32_t TQMT_D3D_Image::GetNumRTsUAVs() const {
  // Without technique settings there are no shader render targets. The clamp keeps the number
  // within the slot map, whose slots hand out the target indexes.
  return FD3D12Obj_ShaderTechniqueSettings
             ? std::clamp(FD3D12Obj_ShaderTechniqueSettings->NumRTsUAVs, 0, kSRT_Slots)
             : 0;
}

int32_t TQMT_D3D_Image::ShaderRendertarget_DepthBufferCount() {
  FShaderRendertarget_NumBasicDBs = 0;
  FShaderRendertarget_SourceIndexSlot_DB[0] = FShaderRendertarget_SourceIndexSlot_DB[1] = -1;
  const TQMT_D3D12_Shader_Technique_Settings* s = FD3D12Obj_ShaderTechniqueSettings;
  if (!s) return 0;
  // The last pass is left out throughout, because it takes no shader depth buffer. Take three
  // passes where 0 and 1 draw geometry with depth and pass 0 keeps its buffer at slot 1: the basic
  // count is 2, slot 1 gets index 2, and the method returns 3.
  const int32_t passes = std::min<int32_t>(s->NumPasses, int32_t(s->ShaderPassSettings.size()));
  bool kept[2] = {};
  int32_t keptSlots = 0;
  for (int32_t p = 0; p + 1 < passes; ++p) {
    const TQMT_D3D12_Shader_Technique_Pass_Settings& ps = s->ShaderPassSettings[size_t(p)];
    if (ps.Render3D && !ps.DepthBufferOFF) ++FShaderRendertarget_NumBasicDBs;
    const int32_t k = ps.KeepDepthBufferTexAtSlot;
    if ((k == 0 || k == 1) && !kept[k]) {
      kept[k] = true;
      ++keptSlots;
    }
  }
  // Kept slots follow the basic buffers in the order they were first kept; a slot kept by a
  // second pass shares its buffer, so every index stays below the count.
  int32_t next = FShaderRendertarget_NumBasicDBs;
  for (int32_t p = 0; p + 1 < passes; ++p) {
    const int32_t k = s->ShaderPassSettings[size_t(p)].KeepDepthBufferTexAtSlot;
    if ((k == 0 || k == 1) && FShaderRendertarget_SourceIndexSlot_DB[k] < 0)
      FShaderRendertarget_SourceIndexSlot_DB[k] = next++;
  }
  return keptSlots + FShaderRendertarget_NumBasicDBs;
}

bool TQMT_D3D_Image::ShaderRendertarget_CalcSurfaceDesc(D3D12_RESOURCE_DESC* Dest) const {
  const TQMT_D3D_Renderer* r = FAssigned_Renderer;
  const TQMT_D3D_ImageValues& V = FAssigned_Values;
  // The method starts from the stored description, so format, flags and samples pass through and
  // only width and height are worked out. It returns whether the size differs from the stored one;
  // Dest may be null when only that answer is wanted.
  D3D12_RESOURCE_DESC d = FShaderRendertarget_SurfaceDesc;
  const uint64_t baseW = r ? r->FBackbuffer_RenderTargetTexture_Desc.GetWidth() : 0;
  const uint32_t baseH = r ? r->FBackbuffer_RenderTargetTexture_Desc.GetHeight() : 0;
  uint64_t w = baseW;
  uint32_t h = baseH;
  // Sizes are tried in order: the input surface of an enabled upscaler, the level's own render
  // target, then the known size of the picture or mask. When none of them exists, the back
  // buffer's size set above stays.
  auto ofLevel = [&](int32_t Level) {
    const TQMT_DLSS_TexLevelData* dlss = FDLSS_Instance_TexLevel[0][Level].get();
    const D3D12_RESOURCE_DESC* in =
        dlss && dlss->FDLSS_Enabled ? GPUDesc(dlss->FDLSS_InputSurface.Resource()) : nullptr;
    const TQMT_Renderer_Texture* t = Level == 0
                                         ? (FImage_Textures[0].empty() ? nullptr : &FImage_Textures[0][0])
                                         : &FMaskTexture[0][Level];
    const D3D12_RESOURCE_DESC* own = V.RenderTarget[Level] && t ? GPUDesc(t->Resource()) : nullptr;
    if (in) {
      w = in->Width, h = in->Height;
    } else if (own) {
      w = own->Width, h = own->Height;
    } else if (Level == 0 && FImage_Width > 0 && FImage_Height > 0) {
      w = uint64_t(FImage_Width), h = uint32_t(FImage_Height);
    } else if (Level > 0 && FMaskTextureDesc[Level].Width > 0 && FMaskTextureDesc[Level].Height > 0) {
      w = FMaskTextureDesc[Level].Width, h = FMaskTextureDesc[Level].Height;
    }
  };
  const TQMT_RendertargettextureData& data = V.ShaderRendertargetData;
  switch (data.SizeType) {
    case rttstManual:
      w = uint64_t(std::max(data.SizeX, 0));
      h = uint32_t(std::max(data.SizeY, 0));
      break;
    case rttstOfBackBuffer:
      break;
    case rttstOfImage:
      ofLevel(0);
      break;
    case rttstOfMask0:
      ofLevel(1);
      break;
    case rttstOfMask1:
      ofLevel(2);
      break;
  }
  // A manual size is taken as it is, while a size derived from another target is scaled first. The
  // technique's own scale and fixed edges come afterwards and win: a back buffer of 1920 x 1080 at
  // scale 0.5 gives 960 x 540, and a technique width of 800 turns that into 800 x 540.
  if (data.SizeType != rttstManual) ScaleSize(w, h, data.Scale);
  if (const TQMT_D3D12_Shader_Technique_Settings* s = FD3D12Obj_ShaderTechniqueSettings) {
    ScaleSize(w, h, s->SRTs_Scale);
    if (s->SRTs_Size[0] > 0) w = uint64_t(s->SRTs_Size[0]);
    if (s->SRTs_Size[1] > 0) h = uint32_t(s->SRTs_Size[1]);
  }
  // An edge of 1 or less counts as missing and takes the back buffer's, each edge for itself.
  if (w <= 1) w = baseW;
  if (h <= 1) h = baseH;
  const bool changed =
      w != FShaderRendertarget_SurfaceDesc.Width || h != FShaderRendertarget_SurfaceDesc.Height;
  d.Width = w;
  d.Height = h;
  if (Dest) *Dest = d;
  return changed;
}

void TQMT_D3D_Image::CreateShaderRendertargets() {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  // -1 marks a slot without a target. The maps are reset before the early return, so that no index
  // of an earlier effect survives it.
  for (int32_t s = 0; s < kSRT_Slots; ++s)
    FShaderRendertarget_Index[s] = FiTexIndex_SRT[s] = FiUAVIndex_SRT[s] = -1;
  const TQMT_D3D12_Shader_Technique_Settings* settings = FD3D12Obj_ShaderTechniqueSettings;
  if (!settings || !r) return;
  const int32_t n = GetNumRTsUAVs();
  if (int32_t(FShaderRendertarget_Texture.size()) != n) {
    // Targets beyond the new number are released before the lists shrink. Those below it stay and
    // are compared with their new description further down, so an unchanged target is not made
    // again.
    for (size_t k = size_t(n); k < FShaderRendertarget_Texture.size(); ++k) {
      FShaderRendertarget_SurfaceMultisampled[k].SetToNil();
      FShaderRendertarget_Surface[k].SetToNil();
      FShaderRendertarget_Texture[k].Release();
    }
    FShaderRendertarget_Texture.resize(size_t(n));
    FShaderRendertarget_Surface.resize(size_t(n));
    FShaderRendertarget_SurfaceMultisampled.resize(size_t(n));
  }
  // Slot map: used slots take the render-target indexes in slot order.
  int32_t next = 0;
  // With slots 0, 2 and 5 in use and n = 3, these get the targets 0, 1 and 2, and the other slots
  // stay at -1. Code that holds a slot number must go through this map to reach a target.
  for (int32_t s = 0; s < kSRT_Slots && next < n; ++s)
    if (settings->SRT_SlotsUsed[s] > 0) FShaderRendertarget_Index[s] = next++;

  D3D12_RESOURCE_DESC& common = FShaderRendertarget_SurfaceDesc;
  // The description is rebuilt from zero, but the last format is carried over: it serves when
  // neither the technique nor the values name one.
  const DXGI_FORMAT oldFormat = common.Format;
  common = D3D12_RESOURCE_DESC{};
  common.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
  common.DepthOrArraySize = 1;
  common.MipLevels = 1;
  common.Format = oldFormat;
  common.Flags = D3D12_RESOURCE_FLAGS(kResourceFlag_RenderTarget | kResourceFlag_UnorderedAccess);
  common.SampleDesc = r->FDXGI_SampleDesc_NoMSAA;
  // Source and destination are the same description here. Its width and height were just zeroed,
  // so the returned change says nothing and is ignored.
  ShaderRendertarget_CalcSurfaceDesc(&common);
  FShaderRendertarget_AspectRatio = float(common.Width) / float(std::max<uint32_t>(1, common.Height));
  if (settings->SRTs_Format != 0)
    common.Format = DXGI_FORMAT(settings->SRTs_Format);
  else if (FAssigned_Values.ShaderRendertargetData.Format != 0)
    common.Format = DXGI_FORMAT(FAssigned_Values.ShaderRendertargetData.Format);
  else if (common.Format == 0)
    common.Format = kFormat_R8G8B8A8_UNORM;

  for (int32_t k = 0; k < n; ++k) {
    D3D12_RESOURCE_DESC d = common;
    // The settings of the slot that holds render target k; slots past the configured ones have none.
    int32_t slot = -1;
    // This is the way back from target number to slot, needed because the settings are stored by
    // slot. A target whose slot has no settings keeps the common description.
    for (int32_t s = 0; s < kSRT_Slots && slot < 0; ++s)
      if (FShaderRendertarget_Index[s] == k) slot = s;
    if (slot >= 0 && slot < kSRT_ConfigSlots && settings->SRT_SlotsConfig[slot].IsSet) {
      const TQMT_D3D12_Shader_SRT_SlotConfig& c = settings->SRT_SlotsConfig[slot];
      if (c.Format != 0) d.Format = DXGI_FORMAT(c.Format);
      // The slot's scale applies to the common size and a fixed edge overrides the result: 960 x
      // 540 at scale 0.5 gives 480 x 270, and a fixed height of 256 then makes it 480 x 256.
      ScaleSize(d.Width, d.Height, c.Scale);
      if (c.Width > 0) d.Width = uint64_t(c.Width);
      if (c.Height > 0) d.Height = uint32_t(c.Height);
    }
    if (d.Format == 0) d.Format = kFormat_R8G8B8A8_UNORM;
    d.Width = std::max<uint64_t>(d.Width, 1);
    d.Height = std::max<uint32_t>(d.Height, 1);
    TQMT_Renderer_Texture& tex = FShaderRendertarget_Texture[size_t(k)];
    TQMT_Renderer_Surface& surface = FShaderRendertarget_Surface[size_t(k)];
    // An existing target is thrown away only when its size or format changed, so a repeated call
    // with the same settings keeps it. The surface goes before its texture, and the nil test below
    // then makes both again.
    if (const D3D12_RESOURCE_DESC* res = GPUDesc(surface.Resource())) {
      const D3D12_RESOURCE_DESC& have = *res;
      if (have.Width != d.Width || have.Height != d.Height || have.Format != d.Format) {
        surface.SetToNil();
        tex.Release();
      }
    }
    if (tex.IsNil() &&
        CreateObjectTexture(
            FBasicObjectName + QStringLiteral(".SRT[") + QString::number(k) + QLatin1Char(']'), tex, d, 1) &&
        tex.IsNotNil()) {
      tex.GetSurfaceLevel(0, surface);
      if (FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV)
        FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV->CheckSetDescriptorHandle_UAV(tex.UAVData, false);
    }
    TQMT_Renderer_Surface& twin = FShaderRendertarget_SurfaceMultisampled[size_t(k)];
    if (r->FAntialiasingProjectControlled && settings->AntiAliasingMode == amt_MSAA &&
        r->GetD3D12_MSAA_Enabled_Used()) {
      // The twin exists only while the project controls antialiasing, the technique asks for MSAA
      // and the renderer uses it. A change of the renderer's sample count alone is enough to have
      // it rebuilt.
      if (const D3D12_RESOURCE_DESC* res = GPUDesc(twin.Resource())) {
        const D3D12_RESOURCE_DESC& have = *res;
        if (have.Width != common.Width || have.Height != common.Height || have.Format != common.Format ||
            have.SampleDesc.Count != r->FDXGI_SampleDesc_MSAA.Count)
          twin.SetToNil();
      }
      if (!twin.IsNotNil(true, false))
        r->CreateNewRenderTarget(
            FBasicObjectName + QStringLiteral("SRT_MSAA[") + QString::number(k) + QLatin1Char(']'),
            uint32_t(common.Width), common.Height, common.Format, r->FDXGI_SampleDesc_MSAA, twin, nullptr,
            nullptr);
    } else {
      twin.SetToNil();
    }
  }

  const int32_t m = ShaderRendertarget_DepthBufferCount();
  FShaderRendertarget_Depthbuffer.resize(size_t(m));
  const DXGI_FORMAT depthFormat = DXGI_FORMAT(
      r->FD3D12_TextureFormat_DepthBuffer.Used != 0 ? r->FD3D12_TextureFormat_DepthBuffer.Used : 40);
  for (int32_t j = 0; j < m; ++j) {
    // The list owns its elements by pointer, so resizing it does not move the depth buffers
    // themselves. A buffer is kept only if size, format and sample count still match; otherwise it
    // is made again.
    std::unique_ptr<TQMT_Renderer_DepthStencilSurface>& db = FShaderRendertarget_Depthbuffer[size_t(j)];
    if (db) {
      const D3D12_RESOURCE_DESC* res = GPUDesc(db->DepthSurface.Resource());
      if (!res || res->Width != common.Width || res->Height != common.Height || res->Format != depthFormat ||
          res->SampleDesc.Count != common.SampleDesc.Count)
        db.reset();
    }
    if (!db) {
      db = std::make_unique<TQMT_Renderer_DepthStencilSurface>();
      r->CreateNewDepthStencilSurface(
          FBasicObjectName + QStringLiteral(".SRT_Depthbuffer[") + QString::number(j) + QLatin1Char(']'),
          uint32_t(common.Width), common.Height, depthFormat, common.SampleDesc, *db,
          FD3D12Obj_DescriptorHeap_CPU_DSV.get(), FD3D12Obj_DescriptorHeap_CPU_CBV_SRV_UAV.get(),
          FD3D12Obj_DescriptorHeap_CPU_RTV_RTs.get(), FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV.get());
    }
  }
  for (int32_t s = 0; s < kSRT_Slots; ++s) {
    const int32_t k = FShaderRendertarget_Index[s];
    if (k < 0) continue;
    const TQMT_Renderer_Texture& tex = FShaderRendertarget_Texture[size_t(k)];
    // The two maps hold different things: FiTexIndex_SRT takes the texture's shader-resource
    // index, whereas FiUAVIndex_SRT takes the target number k, and that only when the texture has
    // an unordered-access descriptor.
    FiTexIndex_SRT[s] = tex.SRVData.SRVTexIndexCB;
    if (tex.UAVData.UAVDescriptorHeapIndex >= 0) FiUAVIndex_SRT[s] = k;
  }
  FShaderRendertargetCount = n;
}

// ---------------------------------------------------------------- targets of a shader pass

namespace {

constexpr HRESULT E_ABORT = int32_t(0x80004004);

bool SurfaceReady(const TQMT_Renderer_Surface* S) { return S && S->Resource() && S->Resource()->GPUResource; }

bool Multisampled(const TQMT_Renderer_Surface* S) {
  const D3D12_RESOURCE_DESC* d = SurfaceReady(S) ? &S->Resource()->GPUResource_Desc : nullptr;
  return d && (d->SampleDesc.Count > 1 || d->SampleDesc.Quality != 0);
}

// The pass of a technique without settings of its own: the geometry into the final target.
const TQMT_D3D12_Shader_Technique_Pass_Settings& DefaultPass() {
  static const TQMT_D3D12_Shader_Technique_Pass_Settings pass = [] {
    TQMT_D3D12_Shader_Technique_Pass_Settings p;
    p.Render3D = true;
    p.RenderToFinalTarget = true;
    p.NumRTs = 1;
    p.RT[0] = -1;
    return p;
  }();
  return pass;
}

// The settings of pass P of the object's own effect technique; nullptr while another technique
// draws or the effect has no such pass.
const TQMT_D3D12_Shader_Technique_Pass_Settings* OwnPass(const TQMT_D3D_Image& I, int32_t P) {
  const TQMT_D3D12_Shader_Technique_Settings* s = I.FD3D12Obj_ShaderTechniqueSettings;
  // Settings are handed out only while the active technique is the object's own graphics
  // technique. Callers read nullptr as one plain geometry pass, which is why
  // ShaderPassDrawsGeometry and ShaderPassRuns answer true then.
  if (!s || !I.FD3D12Obj_ShaderTechnique_Graphics || I.FD3D12Obj_ShaderTechnique_Active != I.FD3D12Obj_ShaderTechnique_Graphics ||
      P < 0 || size_t(P) >= s->ShaderPassSettings.size())
    return nullptr;
  return &s->ShaderPassSettings[size_t(P)];
}

}  // namespace

int32_t TQMT_D3D_Image::ShaderPassCount() const {
  const TQMT_D3D12_Shader_Technique_Settings* s = FD3D12Obj_ShaderTechniqueSettings;
  if (!s || !FD3D12Obj_ShaderTechnique_Graphics || FD3D12Obj_ShaderTechnique_Active != FD3D12Obj_ShaderTechnique_Graphics)
    return 1;
  // At least one pass is reported, even when no settings are stored; Check_SetCurrentPass_RTs_UAVs
  // then falls back to the default pass. Otherwise the smaller of the declared number and the
  // stored settings counts, so each pass index below the result has settings.
  return std::max(1, std::min<int32_t>(s->NumPasses, int32_t(s->ShaderPassSettings.size())));
}

bool TQMT_D3D_Image::ShaderPassDrawsGeometry(int32_t P) const {
  const TQMT_D3D12_Shader_Technique_Pass_Settings* pass = OwnPass(*this, P);
  return !pass || pass->Render3D;
}

bool TQMT_D3D_Image::ShaderPassRuns(int32_t P) const {
  const TQMT_D3D12_Shader_Technique_Pass_Settings* pass = OwnPass(*this, P);
  // A shadow-map pass is held back here, and a motion-vector pass runs only when a surface for the
  // vectors has been set.
  return !pass || (!pass->IsShadowMapPass && (!pass->IsMotionVectorsPass || FPass_MotionVectorSurface));
}

// Gives the shader the indexes for reading what the previous pass drew, with -1 for nothing. It
// uses the indexes that Check_SetCurrentPass_RTs_UAVs shifted from current to previous, so it has
// to run after that method for the same pass.
void TQMT_D3D_Image::SetPassBeforeIndices(int32_t P) {
  TQMT_Renderer_ConstantBuffer_Object_RootSig& rc = FD3D12Obj_ConstantBuffer_inRootSig;
  const TPassSet& ps = FPassSet;
  auto shaderResource = [](const TQMT_Renderer_Texture* T) { return T && T->SRVData.IsSet ? T->SRVData.SRVTexIndexCB : -1; };
  const int32_t prev = ps.RTIndexPrev[0];
  // Levels are coded as -3, -4 and -5, so -prev - 3 turns -4 into level 1. This test catches the
  // other negative numbers, which leaves only those three for the level branch below.
  if (prev == ps.RTIndex[0] || prev == -1 || prev == -2 || prev < -5)
    rc.iTexIndex_RenderTarget_PassBefore = -1;  // drawn into the same target, or nothing to read
  else if (prev < 0)
    rc.iTexIndex_RenderTarget_PassBefore = shaderResource(FUsedTextureForTexLevelPtr[-prev - 3]);  // a level's target
  else
    rc.iTexIndex_RenderTarget_PassBefore =
        size_t(prev) < FShaderRendertarget_Texture.size() ? shaderResource(&FShaderRendertarget_Texture[size_t(prev)]) : -1;

  // A 3D pass that goes on drawing into the previous pass's depth buffer cannot read it.
  const TQMT_D3D12_Shader_Technique_Pass_Settings* pass = OwnPass(*this, P);
  const bool depthOn = pass ? pass->Render3D && !pass->DepthBufferOFF : DefaultPass().Render3D;
  const int32_t db = ps.DBIndexPrev;
  const TQMT_Renderer_DepthStencilSurface* depth =
      db >= 0 && size_t(db) < FShaderRendertarget_Depthbuffer.size() ? FShaderRendertarget_Depthbuffer[size_t(db)].get() : nullptr;
  rc.iTexIndex_RenderTargetDepth_PassBefore = !depth || (depthOn && ps.DBIndex == db) ? -1 : depth->SRVTexIndexCB();
}

void TQMT_D3D_Image::SetPassTargetsToShaderResources(TQMT_D3D12_Renderer_CommandManager* m, int32_t P) {
  const TQMT_D3D12_Shader_Technique_Pass_Settings* pass = OwnPass(*this, P);
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  if (!r || !m || !pass) return;
  // The effect lists slots; each goes through the slot map, and slots without a ready target are
  // passed over. The surfaces are collected first and then moved in one call. The loop limit keeps
  // the count within this array even if the settings name a larger number.
  TQMT_Renderer_D3D12_Resource* listed[kSRT_Slots];
  int32_t n = 0;
  for (int32_t k = 0; k < std::min(pass->NumRTsUAVsToSetToSRVAfterThisPass, kSRT_Slots); ++k) {
    const int32_t slot = pass->RTsUAVsToSetToSRVAfterThisPass[k];
    const int32_t i = slot >= 0 && slot < kSRT_Slots ? FShaderRendertarget_Index[slot] : -1;
    if (i >= 0 && size_t(i) < FShaderRendertarget_Surface.size() && SurfaceReady(&FShaderRendertarget_Surface[size_t(i)]))
      listed[n++] = FShaderRendertarget_Surface[size_t(i)].Resource();
  }
  if (n > 0)
    r->D3D12_ResourceBarrier(&m->Renderer_CommandList(), n, listed, D3D12_RESOURCE_STATE_RENDER_TARGET,
                             D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
}

// Works out the targets of every pass without binding them, by calling
// Check_SetCurrentPass_RTs_UAVs with Bind off and copying FPassSet after each call. A failing pass
// is counted and the loop goes on; the result is that of the last pass that failed. FPassSet is
// overwritten on the way and afterwards describes the last pass.
HRESULT TQMT_D3D_Image::Calc_ShaderPassesRendertargets(TQMT_D3D_ShaderPasses_RTs_DB_Array& Passes) {
  const int32_t n = ShaderPassCount();
  // The list only grows, so each entry keeps its depth format from the last run and the comparison
  // below can report a change. NumPasses tells how many entries count.
  if (int32_t(Passes.Passes.size()) < n) Passes.Passes.resize(size_t(n));
  Passes.NumPasses = n;
  Passes.NumErrors = 0;
  HRESULT result = S_OK;
  auto format = [](const TQMT_Renderer_Surface* S) { return SurfaceReady(S) ? S->Resource()->GPUResource_Desc.Format : DXGI_FORMAT(0); };
  for (int32_t P = 0; P < n; ++P) {
    TQMT_D3D_ShaderPass_RTs_DB& e = Passes.Passes[size_t(P)];
    const TQMT_D3D12_Shader_Technique_Pass_Settings* pass = OwnPass(*this, P);
    e.NumRTs = (pass ? *pass : DefaultPass()).NumRTs;
    e.NumErrors = 0;
    const HRESULT hr = Check_SetCurrentPass_RTs_UAVs(P, false);
    if (FAILED(hr)) {
      ++e.NumErrors, ++Passes.NumErrors;
      result = hr;
    }
    for (int32_t k = 0; k < 8; ++k) {
      e.RendertargetTexture[k] = FPassSet.RTTexture[k];
      e.RendertargetSurface[k] = FPassSet.RTSurface[k];
      e.Formats.RendertargetFormat[k] = format(FPassSet.RTSurface[k]);
    }
    const DXGI_FORMAT before = e.Formats.DepthbufferFormat;
    e.Depthbuffer = FPassSet.Depth;
    e.Formats.DepthbufferFormat = FPassSet.Depth ? format(&FPassSet.Depth->DepthSurface) : DXGI_FORMAT(0);
    if (e.Formats.DepthbufferFormat != before)
      RendererLog(FBasicObjectName + QStringLiteral(".Draw.Calc_ShaderPassesRendertargets[Head:") +
                  QString::number(FAssigned_Renderer ? FAssigned_Renderer->FCurrentViewportNr : 0) +
                  QStringLiteral("].Depthbufferformat changed: ") + DXGI_FormatToName(before, false) +
                  QStringLiteral(" -> ") + DXGI_FormatToName(e.Formats.DepthbufferFormat, false));
  }
  return result;
}

// Works out the targets of pass P in FPassSet and, with Bind set, also prepares and binds them.
// First the results of the pass before are made readable, then its indexes become the previous
// ones, then unordered-access views, render targets and depth are chosen, and the binding comes
// last. Passes have to be taken in rising order, since each call relies on the indexes the last
// one left.
HRESULT TQMT_D3D_Image::Check_SetCurrentPass_RTs_UAVs(int32_t P, bool Bind) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  TPassSet& ps = FPassSet;
  const QString head = FBasicObjectName + QStringLiteral(".Draw.Check_SetCurrentPass_RTs_UAVs");
  const QString at = QStringLiteral("(P:") + QString::number(P);
  // The result starts as a failure, so that an exception thrown before the binding still returns
  // one.
  HRESULT result = E_ABORT;
  auto fail = [&](const QString& Text) {
    RendererLog(head + at + Text);
    return E_ABORT;
  };
  std::fill(std::begin(ps.RTTexture), std::end(ps.RTTexture), nullptr);
  std::fill(std::begin(ps.RTSurface), std::end(ps.RTSurface), nullptr);
  std::fill(std::begin(ps.UAVTexture), std::end(ps.UAVTexture), nullptr);
  std::fill(std::begin(ps.UAVSurface), std::end(ps.UAVSurface), nullptr);
  ps.Depth = nullptr;
  try {
    const int32_t passes = ShaderPassCount();
    const bool own = FD3D12Obj_ShaderTechniqueSettings && FD3D12Obj_ShaderTechnique_Graphics &&
                     FD3D12Obj_ShaderTechnique_Active == FD3D12Obj_ShaderTechnique_Graphics &&
                     P < int32_t(FD3D12Obj_ShaderTechniqueSettings->ShaderPassSettings.size());
    auto settings = [&](int32_t N) -> const TQMT_D3D12_Shader_Technique_Pass_Settings& {
      return own ? FD3D12Obj_ShaderTechniqueSettings->ShaderPassSettings[size_t(N)] : DefaultPass();
    };
    const TQMT_D3D12_Shader_Technique_Pass_Settings& pass = settings(P);
    const bool last = P == passes - 1;
    TQMT_D3D12_Renderer_CommandManager* m = FPass_CommandManager;
    const int32_t srts = int32_t(FShaderRendertarget_Surface.size());
    auto srtIndex = [&](int32_t Slot) { return Slot >= 0 && Slot < 36 ? FShaderRendertarget_Index[Slot] : -1; };

    if (Bind && P > 0 && m && r && own) {
      // The depth buffer the pass before drew into goes to the root constant its effect named.
      const int32_t db = ps.DBIndex, keep = settings(P - 1).KeepDepthBufferTexAtSlot;
      TQMT_Renderer_ConstantBuffer_Object_RootSig& rc = FD3D12Obj_ConstantBuffer_inRootSig;
      int32_t* const slot[4] = {&rc.iTexIndex_RenderTargetDepth_Slot0, &rc.iTexIndex_RenderTargetDepth_Slot1,
                                &rc.iTexIndex_RenderTargetDepth_Slot2, &rc.iTexIndex_RenderTargetDepth_Slot3};
      if ((db == 0 || db == 1) && size_t(db) < FShaderRendertarget_Depthbuffer.size() &&
          FShaderRendertarget_Depthbuffer[size_t(db)] && keep >= 0 && keep <= 3)
        *slot[keep] = FShaderRendertarget_Depthbuffer[size_t(db)]->SRVTexIndexCB();
    }
    if (Bind && m && r && own) {
      // Multisampled depth buffers that shaders read get their readable copy first.
      const TQMT_D3D12_Shader_Technique_Settings& t = *FD3D12Obj_ShaderTechniqueSettings;
      auto resolve = [&](TQMT_Renderer_DepthStencilSurface* D, const QString& Info) {
        if (!D || !D->NeedsMSAAResolve || !Multisampled(&D->DepthSurface)) return;
        r->D3D12_ResolveMSAADepthSurface(m, *D);
        r->AddTextToInfoString(r->STR_Rendertargets_Set, Info);
      };
      const int32_t dbs = int32_t(FShaderRendertarget_Depthbuffer.size());
      if (t.ShaderNeedsDepthTexture_Actual && dbs > 0)
        resolve(FShaderRendertarget_Depthbuffer[0].get(), QStringLiteral("SRTDBrslv[") + FBasicObjectAddressStr + QStringLiteral(".0]"));
      if (ps.DBIndex >= 0 && ps.DBIndex < dbs)
        resolve(FShaderRendertarget_Depthbuffer[size_t(ps.DBIndex)].get(), QStringLiteral("SRTDBrslv[") + FBasicObjectAddressStr +
                                                                            QLatin1Char('.') + QString::number(ps.DBIndex) + QLatin1Char(']'));
      const bool eye = r->FStereo3D_EyeBoolIndex;
      for (int32_t L = 0; L < 3; ++L) {
        // The level's eye is the current one, turned round when the level has swapped eyes:
        // current eye 0 with swapping takes the buffer of eye 1.
        const int32_t E = (FAssigned_Values.Stereo3DSwappedEyes[L] ? !eye : eye) ? 1 : 0;
        if (t.ShaderNeedsDepthTexture_RT[L] && FImageOrMaskTextureRTDepthBuffer[E][L].IsNotNil())
          resolve(&FImageOrMaskTextureRTDepthBuffer[E][L], QStringLiteral("IRTDBrslv[") + FBasicObjectAddressStr +
                                                              QLatin1Char('.') + QString::number(L) + QLatin1Char(']'));
      }
    }

    // The previous pass's multisampled shader targets are resolved for this pass to read; the
    // slot goes through the slot map as the binding does (slots need not start at 0 or be gapless).
    if (Bind && P > 0 && m && r && own && FD3D12Obj_ShaderTechniqueSettings->AntiAliasingMode == amt_MSAA) {
      const TQMT_D3D12_Shader_Technique_Pass_Settings& prev = settings(P - 1);
      if (prev.Render3D && !prev.MultisamplingOFF) {
        // Each slot is resolved once, even if the pass lists it at several positions. Afterwards
        // its plain surface is put into the state in which a pixel shader can read it.
        bool handled[36] = {};
        for (int32_t k = 0; k < std::min(prev.NumRTs, 8); ++k) {
          const int32_t slot = prev.RT[k];
          if (slot < 0 || slot > 35 || handled[slot]) continue;
          handled[slot] = true;
          const int32_t i = srtIndex(slot);
          if (i < 0 || i >= int32_t(FShaderRendertarget_SurfaceMultisampled.size()) || i >= srts ||
              !SurfaceReady(&FShaderRendertarget_SurfaceMultisampled[size_t(i)]))
            continue;
          TQMT_Renderer_Surface& dest = FShaderRendertarget_Surface[size_t(i)];
          r->D3D12_ResolveMSAASurface(&m->Renderer_CommandList(), &dest,
                                      &FShaderRendertarget_SurfaceMultisampled[size_t(i)]);
          if (TQMT_Renderer_D3D12_Resource* w = dest.Resource())
            r->D3D12_ResourceBarrier(&m->Renderer_CommandList(), w, w->GPUResource_State,
                                     D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        }
      }
    }
    // The current indexes become the previous ones and start over at -1. This happens with Bind
    // off as well, so every call that gets this far counts as a step to the next pass.
    std::copy(std::begin(ps.RTIndex), std::end(ps.RTIndex), std::begin(ps.RTIndexPrev));
    std::fill(std::begin(ps.RTIndex), std::end(ps.RTIndex), -1);
    ps.DBIndexPrev = ps.DBIndex;
    ps.DBIndex = -1;
    const int32_t eye = r && r->FStereo3D_EyeBoolIndex ? 1 : 0;

    // UAVs.
    if (Bind && pass.NumUAVs > 0) {
      // A first entry of -6 or lower is not a view and is stepped over, so the views are then read
      // from entry 1. The limit shrinks with it: at most 33 views from entry 1 still end at entry
      // 33.
      const int32_t first = pass.UAV[0] <= -6 ? 1 : 0;
      std::vector<TQMT_Renderer_D3D12_Resource*> collected;
      for (int32_t j = 0; j < std::min(pass.NumUAVs, 34 - first); ++j) {
        const int32_t u = pass.UAV[first + j];
        TQMT_Renderer_Texture* tex = nullptr;
        TQMT_Renderer_Surface* surf = nullptr;
        const QString uav = QStringLiteral(", UAV#") + QString::number(j) + QStringLiteral(") error: ");
        if (u == -2) {
          // -2 stands for the motion vectors. The surface set for the pass comes first and brings
          // the final depth buffer with it; without one, the current viewport's own vectors serve.
          if (FPass_MotionVectorSurface) {
            surf = FPass_MotionVectorSurface, tex = FPass_MotionVectorTexture;
            ps.Depth = FPass_FinalDepth;
          } else if (r && size_t(std::max(r->FCurrentViewportNr, 0)) < r->FBackbuffer_RenderTargetData.size()) {
            auto& rec = *r->FBackbuffer_RenderTargetData[size_t(std::max(r->FCurrentViewportNr, 0))];
            surf = &rec.MotionVectorsSurface, tex = &rec.MotionVectorsTexture;
          }
        } else if (u >= -5 && u <= -3) {
          const int32_t L = -u - 3;  // -3 level 0 ... -5 level 2
          if (!SurfaceReady(&FImageOrMaskTextureRTSurface[eye][L]))
            return fail(uav + QStringLiteral("UAV-Tex-Index out of range (") + QString::number(u) + QLatin1Char(')'));
          surf = &FImageOrMaskTextureRTSurface[eye][L];
          tex = L == 0 ? (FImage_Textures[eye].empty() ? nullptr : &FImage_Textures[eye][0]) : &FMaskTexture[eye][L];
        } else if (u >= 0 && u <= 35) {
          const int32_t i = srtIndex(u);
          if (i < 0 || i >= srts)
            return fail(uav + QStringLiteral("SRT_Index[") + QString::number(u) + QStringLiteral("] out of range (=") +
                        QString::number(i) + QLatin1Char(')'));
          surf = &FShaderRendertarget_Surface[size_t(i)];
          tex = size_t(i) < FShaderRendertarget_Texture.size() ? &FShaderRendertarget_Texture[size_t(i)] : nullptr;
        }
        // -1 outside ray tracing (not drawn here) and other numbers: no UAV at this position.
        if (Multisampled(surf)) {
          // Unordered access needs a surface without multisampling, so the plain partner is taken
          // instead. Its texture is found by comparing addresses, first among the shader targets
          // and then among the levels of this eye; if neither holds the surface, the texture stays
          // null.
          TQMT_Renderer_Surface* plain = surf->NoMSAASurfacePtr;
          if (!plain)
            return fail(uav + QStringLiteral("UAV must not be multisampled (") + surf->Resource()->DebugName_GPU +
                        QLatin1Char(')'));
          surf = plain;
          tex = nullptr;
          for (size_t i = 0; i < FShaderRendertarget_Surface.size(); ++i)
            if (&FShaderRendertarget_Surface[i] == plain && i < FShaderRendertarget_Texture.size())
              tex = &FShaderRendertarget_Texture[i];
          for (int32_t L = 0; L < 3 && !tex; ++L)
            if (plain == &FImageOrMaskTextureRTSurface[eye][L])
              tex = L == 0 ? (FImage_Textures[eye].empty() ? nullptr : &FImage_Textures[eye][0]) : &FMaskTexture[eye][L];
        }
        ps.UAVSurface[j] = surf, ps.UAVTexture[j] = tex;
        if (SurfaceReady(surf)) {
          TQMT_Renderer_D3D12_Resource* w = surf->Resource();
          surf->SetRenderFrameNr_SetAsRT();
          // A resource not yet cleared in this frame is cleared before the pass writes to it. That
          // comes before the barrier below, which moves all collected resources to the
          // unordered-access state in one call.
          if (r && m && w->RenderFrameNr_Cleared < uint64_t(r->RenderFrameNr.load()))
            r->D3D12_ClearRendertargetRect(surf, w->ColorValue_ToClearWith, nullptr, m, false);
          collected.push_back(w);
        }
      }
      if (r && m && !collected.empty())
        r->D3D12_ResourceBarrier(&m->Renderer_CommandList(), int32_t(collected.size()), collected.data(),
                                 D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    }

    if (pass.IsMotionVectorsPass) {
      // FAILED does not treat 1 as an error, so a motion-vector pass without a usable surface is
      // not counted by Calc_ShaderPassesRendertargets, although no target was set.
      if (!SurfaceReady(FPass_MotionVectorSurface) || !FPass_MotionVectorSurface->RTVDescriptorHandle12.ptr) return 1;
      ps.RTSurface[0] = FPass_MotionVectorSurface, ps.RTTexture[0] = FPass_MotionVectorTexture;
      ps.Depth = FPass_FinalDepth;
      if (!Bind) return S_OK;
      r->SetRendertargetAndDepthStencilBuffer(FPass_MotionVectorSurface, ps.Depth,
                                              FBasicObjectAddressStr + QStringLiteral("SP") + QString::number(P) +
                                                  QStringLiteral("mv"),
                                              m, false, P);
    } else if (!pass.IsRaytracingPass) {
      // Render targets.
      const bool firstToFinal =
          pass.Render3D && (last || pass.RenderToFinalTarget || pass.RT[0] == -1 || pass.RT[0] <= -6);
      // For a geometry pass that is the last one or is marked for the final target, the first
      // entry goes to the final surface even if the effect names a shader slot: RT[0] = 2 in the
      // last pass draws to the final surface. The entries -2 to -5 are tested earlier in the loop
      // and keep their meaning.
      for (int32_t k = 0; k < std::min(pass.NumRTs, 8); ++k) {
        const int32_t v = pass.RT[k];
        const QString rt = QStringLiteral(", RT#") + QString::number(k) + QStringLiteral(") error: ");
        if (v == -2) {
          if (FPass_MotionVectorSurface) {
            ps.RTSurface[k] = FPass_MotionVectorSurface, ps.RTTexture[k] = FPass_MotionVectorTexture;
            ps.Depth = FPass_FinalDepth;
          }
        } else if (v >= -5 && v <= -3) {
          // -3, -4 and -5 name the levels 0, 1 and 2. The code itself is stored as the index, so
          // that SetPassBeforeIndices can recognise the level in the next pass.
          const int32_t L = -v - 3;
          ps.RTIndex[k] = v;
          if (!SurfaceReady(&FImageOrMaskTextureRTSurface[eye][L]))
            return fail(rt + QStringLiteral("RT-Tex-Index out of range (") + QString::number(v) + QLatin1Char(')'));
          ps.RTSurface[k] = &FImageOrMaskTextureRTSurface[eye][L];
          ps.RTTexture[k] = L == 0 ? (FImage_Textures[eye].empty() ? nullptr : &FImage_Textures[eye][0])
                                   : &FMaskTexture[eye][L];
          if (!FImageOrMaskTextureRTDepthBuffer[eye][L].IsNil()) ps.Depth = &FImageOrMaskTextureRTDepthBuffer[eye][L];
        } else if (v == -1 || (k == 0 && firstToFinal)) {
          ps.RTIndex[k] = -1;
          ps.RTSurface[k] = FPass_FinalSurface, ps.RTTexture[k] = FPass_FinalTexture;
          // The final depth buffer is taken only if nothing before it has set one, so a level's
          // own depth buffer chosen by an earlier entry stays.
          if (!ps.Depth) ps.Depth = FPass_FinalDepth;
        } else if (v >= 0 && v <= 35) {
          const int32_t i = srtIndex(v);
          ps.RTIndex[k] = i;
          if (i < 0 || i > 35 || i >= srts)
            return fail(rt + QStringLiteral("SourceIndex_ShaderRendertargetTexture[") + QString::number(k) +
                        QStringLiteral("] out of range (=") + QString::number(i) + QLatin1Char(')'));
          TQMT_Renderer_Surface* ms = size_t(i) < FShaderRendertarget_SurfaceMultisampled.size()
                                          ? &FShaderRendertarget_SurfaceMultisampled[size_t(i)]
                                          : nullptr;
          // Geometry goes into the multisampled twin unless the pass turns that off, and the next
          // pass resolves it into the plain surface. The texture entry stays null in that case,
          // since the texture belongs to the plain surface.
          if (!pass.MultisamplingOFF && pass.Render3D && SurfaceReady(ms)) {
            ps.RTSurface[k] = ms;
          } else {
            ps.RTSurface[k] = &FShaderRendertarget_Surface[size_t(i)];
            ps.RTTexture[k] =
                size_t(i) < FShaderRendertarget_Texture.size() ? &FShaderRendertarget_Texture[size_t(i)] : nullptr;
          }
        } else {
          return fail(rt + QStringLiteral("RT-Index  out of range (") + QString::number(v) + QLatin1Char(')'));
        }
      }
      // Depth-stencil surface.
      if (ps.Depth && ps.Depth->IsNil()) ps.Depth = nullptr;
      if (!ps.Depth && !pass.DepthBufferOFF && pass.Render3D) {
        const int32_t dbs = int32_t(FShaderRendertarget_Depthbuffer.size());
        if (dbs > 0) {
          const int32_t keep = pass.KeepDepthBufferTexAtSlot;
          // A kept buffer has its own index from ShaderRendertarget_DepthBufferCount. Otherwise a
          // pass to the final target gets -1 and with it the final depth buffer, and the other
          // passes share buffer 0.
          int32_t i = keep == 0 || keep == 1 ? FShaderRendertarget_SourceIndexSlot_DB[keep]
                                             : (pass.RenderToFinalTarget ? -1 : 0);
          if (i > dbs - 1) {
            RendererLog(FBasicObjectName + QStringLiteral(".Draw.SetCurrentPassShaderRendertarget(P:") +
                        QString::number(P) + QStringLiteral(") error: SourceIndex_ShaderRendertargetDepthbuffer(=") +
                        QString::number(i) + QStringLiteral(") > High(Shader_Depthbuffers)(=") +
                        QString::number(dbs - 1) + QLatin1Char(')'));
            // With 2 buffers an index of 2 is logged and lowered to 1, so drawing goes on with a
            // buffer from the list.
            i = dbs - 1;
          }
          // Only a pass before the last draws into a shader depth buffer, and it records the
          // buffer in DBIndex, where the next pass looks for it. The last pass takes the final
          // depth buffer, which is why ShaderRendertarget_DepthBufferCount leaves that pass out.
          if (!last && i >= 0 && FShaderRendertarget_Depthbuffer[size_t(i)]) {
            ps.Depth = FShaderRendertarget_Depthbuffer[size_t(i)].get();
            ps.DBIndex = i;
          } else {
            ps.Depth = FPass_FinalDepth;
          }
        } else {
          ps.Depth = FPass_FinalDepth;
        }
      }
    }

    if (!Bind) return S_OK;
    if (pass.IsRaytracingPass) {
      // A ray-tracing pass has no render targets, so an empty set is bound in place of those of
      // the pass before.
      std::array<TQMT_Renderer_Surface*, 8> none{};
      return r->SetRendertargetAndDepthStencilBuffer(0, none, nullptr,
                                                     FBasicObjectAddressStr + QStringLiteral("SP") +
                                                         QString::number(P) + QStringLiteral("dxr"),
                                                     m, false, P);
    }
    // A pass whose first target is missing is refused, rather than drawn into whatever was bound
    // before.
    if (!SurfaceReady(ps.RTSurface[0])) {
      RendererLog(head + at + QStringLiteral(") error: No RTs/UAVs set"));
      return E_NOINTERFACE;
    }
    const int32_t n = std::clamp(pass.IsMotionVectorsPass ? 1 : pass.NumRTs, 1, 8);
    const QString info = FBasicObjectAddressStr + QStringLiteral("SP") + QString::number(P);
    // The head's picture was cleared by its pass: bound as it is.
    if (n == 1 && ps.RTSurface[0] == FPass_FinalSurface && !FPass_FinalClears)
      result = r->SetRendertargetAndDepthStencilBuffer(ps.RTSurface[0], ps.Depth, info, m, false, P);
    else
      result = r->SetRendertargetAndDepthStencilBuffer(
          n, std::span<TQMT_Renderer_Surface* const>(ps.RTSurface, size_t(n)), ps.Depth, info, m, false, P);
  } catch (const std::exception& e) {
    RendererLog(head + at + QStringLiteral(") exception: ") + QString::fromUtf8(e.what()));
    if (!FAILED(result)) result = E_UNEXPECTED;
  }
  return result;
}

// ---------------------------------------------------------------- own targets at the first draw

namespace {

bool SameColour(const TD3DColorValue& A, const TD3DColorValue& B) {
  return A.r == B.r && A.g == B.g && A.b == B.b && A.a == B.a;
}

// Cleared before with the same colour, and nothing drawn into it since (or drawn this frame, or
// its clearing is off): no clear.
bool NeedsClear(const TQMT_Renderer_D3D12_Resource* W, const TD3DColorValue& Colour, bool Clearing, uint64_t Frame) {
  // Cleared in frame 10 and last drawn into in frame 9, a target is kept as it is. Last drawn into
  // in frame 11, it is cleared in frame 12, but not again once frame 12 has drawn into it. A frame
  // number of 0 means never cleared, so the first clear takes place even with clearing turned off.
  const bool kept = W->RenderFrameNr_Cleared != 0 && SameColour(W->ColorValue_Cleared, Colour) &&
                    (!Clearing || W->RenderFrameNr_SetAsRT < W->RenderFrameNr_Cleared || W->RenderFrameNr_SetAsRT == Frame);
  return !kept;
}

}  // namespace

// Blends a level's new picture into its accumulation surface: with a factor of 0.25 the result is
// 0.75 of the new picture and 0.25 of the old. The factor is clamped to the range 0 to 1. Without
// a source or an accumulation surface it fails, and PrepareOwnRenderTargets then simply goes on
// without the blur.
HRESULT TQMT_D3D_Image::AccumulateMotionBlur(TQMT_D3D12_Renderer_CommandManager* m, int32_t Eye, int32_t Level,
                                             float BlurFactor) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  // The source is the level's render target (its new content), never the blur texture itself.
  TQMT_Renderer_Texture* source = Level == 0 ? (FImage_Textures[Eye].empty() ? nullptr : &FImage_Textures[Eye][0])
                                             : &FMaskTexture[Eye][Level];
  TQMT_Renderer_Surface& blur = FImageOrMaskTextureRTMotionBlurSurface[Eye][Level];
  if (!r || !m || !source || !source->Resource() || !source->Resource()->GPUResource || !SurfaceReady(&blur))
    return E_FAIL;
  const QString name = Level == 0 ? QStringLiteral("MB[0]") : QStringLiteral("MB[") + QString::number(Level) + QLatin1Char(']');
  // The renderer's blur pass: new x (1 - F) + accumulated x F. It binds the source where the
  // quad layout's open-ended range holds no other frame's views (the head's picture of the last
  // composition would be bound in the wrong layout).
  return r->DrawQuadBlurPass(&blur, std::clamp(BlurFactor, 0.0f, 1.0f), *source, false, name);
}

void TQMT_D3D_Image::GenerateRenderTargetMipmaps(TQMT_D3D12_Renderer_CommandManager* m) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  if (!r || !m) return;
  const uint64_t frame = uint64_t(r->RenderFrameNr.load());
  for (int32_t L = 0; L < 3; ++L) {
    TQMT_Renderer_Texture* t = FUsedTextureForTexLevelPtr[L];
    TQMT_Renderer_D3D12_Resource* w = t ? t->Resource() : nullptr;
    // Mip levels are built only for render targets with at least two mip views that were drawn
    // into or cleared in this frame; the others have nothing new to pass down the chain.
    if (!w || !w->GPUResource || t->UAVData_Mip.Count() < 2 ||
        !(w->GPUResource_Desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) ||
        (w->RenderFrameNr_SetAsRT != frame && w->RenderFrameNr_Cleared != frame))
      continue;
    // The descriptors follow each other within the frame; the preparation starts them over.
    r->D3D12_Mipmaps_Generate(*t, m, FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator.get(), false,
                              FBasicObjectName + QStringLiteral(": D3D12_Mipmaps_Generate(RT[") + QString::number(L) +
                                  QStringLiteral("])"),
                              0);
  }
}

// Brings each existing render target of the current eye into its state before drawing: cleared,
// resolved or left as it is, and then blended into its blur texture. It returns false only when a
// reload was requested because the multisampling no longer fits; a missing renderer, command
// manager or status gives true with nothing done.
bool TQMT_D3D_Image::PrepareOwnRenderTargets(TQMT_D3D12_Renderer_CommandManager* m) {
  TQMT_D3D_Renderer* r = FAssigned_Renderer;
  const TLumaVISO_CompleteObjectDeviceStatus* status = ObjectStatus();
  if (!r || !m || !status) return true;
  const uint64_t frame = uint64_t(r->RenderFrameNr.load());
  const bool eye = r->FStereo3D_EyeBoolIndex;
  TD3DColorValue colour = status->S.DrawRenderTarget_Color;
  bool clearing = status->S.SetParametersStatus.ClearRendertargetEnabled;
  for (int32_t L = 0; L < 3; ++L) {
    const int32_t E = (FAssigned_Values.Stereo3DSwappedEyes[L] ? !eye : eye) ? 1 : 0;
    TQMT_Renderer_Surface& surface = FImageOrMaskTextureRTSurface[E][L];
    if (!SurfaceReady(&surface)) continue;
    // The object's own colour and clearing setting apply to level 0 alone. They are overwritten
    // here and stay so for the later levels, which is why level 0 must be handled first.
    if (L > 0) colour = TD3DColorValue{0, 0, 0, 0}, clearing = true;  // masks start transparent black
    TQMT_Renderer_D3D12_Resource* w = surface.Resource();
    w->ColorValue_ToClearWith = colour;
    w->ClearingDisabled = !clearing;
    TQMT_Renderer_Surface& twin = FImageOrMaskTextureRTSurfaceMultiSampled[E][L];
    const bool msaaWanted = r->FAntialiasingProjectControlled && r->GetD3D12_MSAA_Enabled_Used();
    bool fits;
    if (!SurfaceReady(&twin)) {
      // A surface without a twin fits unless the level asks for multisampling and multisampling is
      // in use. A twin fits only while its sample count and quality equal the renderer's: one with
      // 4 samples no longer fits after a change to 8.
      fits = !(msaaWanted && FAssigned_Values.RenderTarget_AntiAliasingType[L] == 1);
      if (NeedsClear(w, colour, clearing, frame)) r->D3D12_ClearRendertargetRect(&surface, colour, nullptr, m, true);
    } else {
      const DXGI_SAMPLE_DESC& have = twin.Resource()->GPUResource_Desc.SampleDesc;
      fits = msaaWanted && have.Count == r->FDXGI_SampleDesc_MSAA.Count && have.Quality == r->FDXGI_SampleDesc_MSAA.Quality;
      TQMT_Renderer_D3D12_Resource* t = twin.Resource();
      t->ColorValue_ToClearWith = colour;
      t->ClearingDisabled = !clearing;
      // A twin already drawn into in this frame holds the picture, so it is resolved into the
      // plain surface instead of being cleared. When a clear is due, both are cleared together, so
      // that neither shows older content.
      if (fits && t->RenderFrameNr_SetAsRT == frame) {
        r->D3D12_ResolveMSAASurface(&m->Renderer_CommandList(), &surface, &twin);
      } else if (fits && NeedsClear(t, colour, clearing, frame)) {
        r->D3D12_ClearRendertargetRect(&twin, colour, nullptr, m, true);
        r->D3D12_ClearRendertargetRect(&surface, colour, nullptr, m, true);
      }
    }
    if (!fits) {
      RendererLog(FBasicObjectName + QStringLiteral(".Draw: Force reloading(RT[") + QString::number(L) +
                  QStringLiteral("] antialiasing <> global setting)"));
      Force_UpdateObject(0, true, false);
      return false;
    }
    // Blurring comes after the resolve, because it reads the plain surface's texture and would
    // otherwise blend in an older picture.
    if (FImageOrMaskTextureRTMotionBlurTexture[E][L].Resource() &&
        FImageOrMaskTextureRTMotionBlurTexture[E][L].Resource()->GPUResource &&
        SUCCEEDED(AccumulateMotionBlur(m, E, L, status->S.DrawRenderTarget_BlurFactor))) {
      // The text belongs to the renderer and not to this object, so it is extended only under the
      // renderer's lock.
      std::scoped_lock lock(r->FAddTextToInfoString_CS);
      r->STR_Rendertargets_Blurred += FBasicObjectAddressStr + QLatin1Char('.') + QString::number(L) + QLatin1Char(' ');
    }
  }
  return true;
}
