/*
 * Drives an image object through loading and unloading while another thread does the work. A test
 * fills a TQMT_D3D_ImageValues, hands it to Image and polls WaitFor until the loaded flag or a log
 * line shows the result. Reserved sums descriptors, so comparing its result before a load and
 * after the unload shows whether the object gave them back. The values carry raw pointers to
 * pictures, streams and statistics, so these must outlive the load.
 */
#pragma once
// An image object of a drawer at address 3 on the CPU Vulkan driver, loaded by the renderer's own
// loader thread.

#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/objects/QMT_D3D_Image.h"
#include "render/objects/QMT_Object_Drawer.h"

#include "ImageObjectFakes.h"
#include "PictureFixtures.h"
#include "RendererFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace lvtest {

// Descriptors reserved in the renderer's master heaps.
inline std::vector<uint32_t> Reserved(TQMT_D3D_Renderer& R) {
  std::vector<uint32_t> out;
  for (auto* m :
       {R.FD3D12_DescriptorHeap_CPU_RTV_Master, R.FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master,
        R.FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master, R.FD3D12_DescriptorHeap_GPU_SAMPLER_Master}) {
    uint32_t n = 0;
    // A null item ends the list, so an empty one sums to 0.
    for (int32_t i = 0; PQMT_HeapSlavesListItem item = m->FHeapSlavesList_InUse->GetItem(i); ++i)
      n += item->NumDescriptors;
    out.push_back(n);
  }
  return out;
}

class ImageLoad : public RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    R->FRenderer_Initialized = true;
    R->FNeedsTo_Initialize = false;
    Drawer = std::make_unique<TQMT_Object_Drawer>(R.get(), 3, &Object, &Scene);
    Image = static_cast<TQMT_D3D_Image*>(Drawer->FScreenImage);
  }
  // The drawer goes first, as its image may still hold raw pointers to Bitmap and Stats. Bitmap
  // supplies the cache file names, so the files are removed before it is reset; tests without a
  // picture leave it null.
  void TearDown() override {
    Drawer.reset();
    if (Bitmap) {
      QFile::remove(Bitmap->TempBufferFileName());
      QFile::remove(Bitmap->TempBufferFileNameThumbnail());
    }
    Bitmap.reset();
    R->FRenderer_Initialized = false;
    RendererFixture::TearDown();
  }
  void Picture(int W, int H) {
    QImage im(W, H, QImage::Format_ARGB32);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) im.setPixel(x, y, qRgba(x % 256, y % 256, (x + y) % 256, 255));
    Bitmap = CachedPicture(im, Dir.filePath(QStringLiteral("p.png")), R.get());
    ASSERT_TRUE(Bitmap && Bitmap->Ready());
  }
  // Values of a live audio stream without picture (it plays through the object).
  static TQMT_D3D_ImageValues LiveAudioOnly(TQMT_StreamingMediaDataObject& Audio) {
    Audio.SetStreamAudio(true);
    Audio.SetStreamVideo(false);
    Audio.UseLiveClock = true;
    TQMT_D3D_ImageValues v;
    v.StreamingMediaDataObject_PTR = &Audio;
    return v;
  }
  static bool Logged(const QString& Part) { return LogHas(Part); }
  // The renderer's loader thread does the work: wait for it, bounded.
  static bool WaitFor(const std::function<bool()>& Done) {
    // 1000 rounds of 10 ms give about 10 s. Done runs once more after the loop, so it must be
    // repeatable.
    for (int i = 0; i < 1000 && !Done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Done();
  }

  TFakeImageEngine Engine;
  TLumaVISO_CompleteObjectDeviceStatus Object;
  TLumaVISO_CompleteSceneDeviceStatus Scene;
  std::unique_ptr<TQMT_Object_Drawer> Drawer;
  TQMT_D3D_Image* Image = nullptr;
  QTemporaryDir Dir;
  std::unique_ptr<TQMT_Bitmap> Bitmap;
  TLoadObjectStatistics Stats;
};

}  // namespace lvtest
