// The picture feed: the texture an object draws as its picture, read back once per frame.
#include "visual/Visual_CaptureFeed.h"

#include "platform/HookSlot.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_D3D_Image.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_ObjectDevice.h"

namespace {

THookSlot<IVisualCaptureFeed> g_Feed{"VisualCaptureFeed"};

constexpr DXGI_FORMAT kB8G8R8A8 = 87;

bool Ready(TQMT_Renderer_Texture& T) { return T.Resource() && T.Resource()->GPUResource; }

// What the object draws at its picture level: a render target's accumulated motion blur, else
// its own picture (the first eye's).
TQMT_Renderer_Texture* PictureTexture(TQMT_D3D_Image& Image) {
  if (Ready(Image.FImageOrMaskTextureRTMotionBlurTexture[0][0])) return &Image.FImageOrMaskTextureRTMotionBlurTexture[0][0];
  if (!Image.FImage_Textures[0].empty() && Ready(Image.FImage_Textures[0][0])) return &Image.FImage_Textures[0][0];
  return nullptr;
}

}  // namespace

void SetVisualCaptureFeed(IVisualCaptureFeed* Feed) { g_Feed.Set(Feed); }

void FeedCapturePicture(TLumaVISOManager& Manager) {
  IVisualCaptureFeed* feed = g_Feed.Installed();
  int32_t address = -1, level = 0;
  if (!feed || !feed->WantedPicture(address, level) || level < 0) return;
  TQMT_D3D_Renderer* r = Manager.Renderer();
  TLumaVISO_ObjectDevice* d = Manager.ObjectDevice(address);
  TQMT_D3D_Image* image = d ? d->ScreenImage() : nullptr;
  if (!r || !image || !image->Enter_ObjectAccessArea(0)) return;
  struct TLeave {
    TQMT_D3D_Image* I;
    ~TLeave() { I->Leave_ObjectAccessArea(); }
  } leave{image};
  TQMT_Renderer_Texture* t = image->FObjectLoaded ? PictureTexture(*image) : nullptr;
  if (!t) return;
  // The render thread's copy, kept so a frame does not allocate it anew.
  thread_local TQMT_TextureLevelPicture picture;
  thread_local HRESULT lastFailure = S_OK;
  if (t->Resource()->GPUResource->Desc.Format != kB8G8R8A8) {
    picture.Bits.clear();
    picture.Width = picture.Height = picture.Pitch = 0;
    feed->TakePicture(address, picture, false);
    return;
  }
  const HRESULT hr = QMT_ReadTextureLevel(*r, *t, uint32_t(level), picture);
  if (FAILED(hr)) {
    // Once per kind of failure, not every frame.
    if (hr != lastFailure)
      LumaVISOManagerLog(QStringLiteral("Capture picture of object %1, level %2 not read: ").arg(address).arg(level) +
                         HResultToText(hr));
    lastFailure = hr;
    return;
  }
  lastFailure = S_OK;
  feed->TakePicture(address, picture, true);
}
