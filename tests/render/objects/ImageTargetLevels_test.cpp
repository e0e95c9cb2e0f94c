// A picture object A drawn into render-target level 0 of an object B, frame by frame on lavapipe
// (validation on): B's motion blur blends A's new content in with weight 1 - factor, and B's
// small mips are made again in frames its level was drawn into or cleared, and only then.
#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/objects/QMT_D3D_Image.h"
#include "render/objects/QMT_Object_Drawer.h"

#include "DrawnObjectFixture.h"
#include "ImageObjectFakes.h"
#include "PictureFixtures.h"
#include "RendererFixture.h"
#include "TablePreset.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using namespace lvtest;
using TRGB = std::array<int, 3>;

constexpr DXGI_FORMAT kRGBA8 = 28;
constexpr int kSize = 64;

// One mip of a texture's resource, tightly packed RGBA8 rows.
std::vector<uint8_t> ReadMip(TQMT_D3D_Renderer& R, TQMT_Renderer_D3D12_Resource* W, uint32_t Mip) {
  std::vector<uint8_t> out;
  if (!W || !W->GPUResource) return out;
  const uint32_t w = std::max(1u, uint32_t(W->GPUResource->Desc.Width) >> Mip);
  const uint32_t h = std::max(1u, W->GPUResource->Desc.Height >> Mip);
  ID3D12Resource* rb = nullptr;
  if (FAILED(R.FD3D12_Device->CreateCommittedResource(D3D12_HeapProperties(D3D12_HEAP_TYPE_READBACK), 0,
                                                      D3D12_BufferResourceDesc(size_t(w) * h * 4),
                                                      D3D12_RESOURCE_STATE_COPY_DEST, nullptr, &rb)))
    return out;
  if (R.D3D12_CommandManager_EnterBeginRecording(nullptr, false) == S_OK) {
    TQMT_D3D12_Renderer_CommandManager* m = R.FD3D12_CommandManager_Copy;
    const D3D12_RESOURCE_STATES state = W->GPUResource_State;
    R.D3D12_ResourceBarrier(&m->Renderer_CommandList(), W, state, D3D12_RESOURCE_STATE_COPY_SOURCE);
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, Mip, 0, 1};
    region.imageExtent = {w, h, 1};
    vkCmdCopyImageToBuffer(m->CommandList()->TransferBuffer(), W->GPUResource->Image,
                           VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, rb->Buffer, 1, &region);
    R.D3D12_ResourceBarrier(&m->Renderer_CommandList(), W, D3D12_RESOURCE_STATE_COPY_SOURCE, state);
    void* p = nullptr;
    if (R.D3D12_CommandManager_EndExecuteAndLeave(nullptr) == S_OK && rb->Map(0, &p) == VK_SUCCESS) {
      out.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + size_t(w) * h * 4);
      rb->Unmap(0);
    }
  }
  rb->Release();
  return out;
}

// Bgra: the bytes stand in the order blue, green, red.
void ExpectRGB(const std::vector<uint8_t>& Px, size_t Pixel, TRGB Want, double Tol, const char* When,
               bool Bgra = false) {
  ASSERT_GE(Px.size(), Pixel * 4 + 4) << When;
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(Px[Pixel * 4 + size_t(Bgra ? 2 - c : c)], Want[size_t(c)], Tol) << When << ", channel " << c;
}

class TargetLevel : public DrawnObjectFixture {
 protected:
  void SetUp() override {
    StartRenderer(Factory, {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget,
                            &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_ObjectDraw_Default,
                            &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_Quad_Blur,
                            &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_Compute_MipmapGenerator});
    if (HasFatalFailure()) return;
    MakeDrawnObject();
    Object.S.SetParametersStatus.Rendertarget_RelativeDevice = 1;
    Object.S.SetParametersStatus.Rendertarget_RelativeDevice_Nr = 4;
    Object.S.SetParametersStatus.Rendertarget_TextureLevel = 0;
    Dest = Object;
    Dest.S.SetParametersStatus.Rendertarget_RelativeDevice = 0;
    Dest.S.SetParametersStatus.ClearRendertargetEnabled = true;
    MakeDestination();
  }
  void TearDown() override {
    UnmakeDestination();
    UnmakeDrawnObject();
    if (Bitmap)
      QFile::remove(Bitmap->TempBufferFileName()), QFile::remove(Bitmap->TempBufferFileNameThumbnail());
    Bitmap.reset();
    IdleRendererFixture::TearDown();
  }
  // A: a picture of four quadrant colours (top left, top right, bottom left, bottom right).
  // B: a 64 x 64 render target of Format on level 0 with Mips levels and, with Blur, an RGBA8
  // motion-blur texture.
  void Load(const std::array<TRGB, 4>& Quadrants, uint16_t Mips, bool Blur, DXGI_FORMAT Format = kRGBA8) {
    QImage im(kSize, kSize, QImage::Format_ARGB32);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const TRGB& c = Quadrants[size_t((y >= kSize / 2 ? 2 : 0) + (x >= kSize / 2 ? 1 : 0))];
        im.setPixel(x, y, qRgba(c[0], c[1], c[2], 255));
      }
    Bitmap = CachedPicture(im, Dir.filePath(QStringLiteral("a.png")), R.get());
    ASSERT_TRUE(Bitmap && Bitmap->Ready());
    Image->SetNext_Values(PictureValues(Bitmap.get(), kSize));
    TQMT_D3D_ImageValues b = TargetValues(kSize, Format);
    b.ImageMipmapCount[0] = Mips;
    if (Blur) b.RenderTarget_MotionBlurTextureFormat[0] = kRGBA8;
    DestImage->SetNext_Values(b);
    ASSERT_TRUE(WaitFor([&] { return Loaded(Image) && Loaded(DestImage); }))
        << CapturedLines().join(QLatin1Char('\n')).toStdString();
    DrawnSecond() = DestDrawer.get();
  }
  // Frames until both objects draw and Ready holds (the pipelines are built after first asks,
  // slow on a busy machine).
  void WarmUp(const std::function<bool()>& Ready) {
    for (QDeadlineTimer ready(60000); !ready.hasExpired();) {
      BothFrame();
      if (Image->FDrawCallsLastDraw > 0 && DestImage->FDrawCallsLastDraw > 0 && Ready()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "not ready: " << CapturedLines().join(QLatin1Char('\n')).toStdString();
  }
  // Descriptors B's mip generation used in the last frame (the preparation starts them over).
  int32_t MipDescriptorsUsed() const {
    const TQMT_Renderer_D3D12_DescriptorHeapSlave* s =
        DestImage->FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_MipmapGenerator.get();
    return s->NumDescriptorsInHeapBy_DescriptorHandle_Next - s->FHeap_First_Next_Descriptor_BaseIndex;
  }
  bool Blurred() const { return R->STR_Rendertargets_Blurred.contains(QStringLiteral("4.0 ")); }

  TManagerFactory Factory;
  TFakeImageEngine Engine;
  QTemporaryDir Dir;
  std::unique_ptr<TQMT_Bitmap> Bitmap;
};

// B drawn in the head pass after A: from black, each frame keeps F of the blur and adds (1 - F)
// of A's colour X: (1 - F) X, then (1 - F^2) X. A blur that sampled itself would stay black;
// swapped weights would give F X. No validation message on the way (the fixture checks).
TEST_F(TargetLevel, MotionBlurBlendsTheNewContentInWithOneMinusTheFactor) {
  const TRGB x = {192, 128, 64};
  ASSERT_NO_FATAL_FAILURE(Load({x, x, x, x}, 1, true));
  Dest.S.DrawRenderTarget_Color = {0, 0, 0, 1};
  Dest.S.DrawRenderTarget_BlurFactor = 0;
  ASSERT_NO_FATAL_FAILURE(WarmUp([&] { return Blurred(); }));
  TQMT_Renderer_Surface& blur = DestImage->FImageOrMaskTextureRTMotionBlurSurface[0][0];
  TQMT_Renderer_Surface& level = DestImage->FImageOrMaskTextureRTSurface[0][0];
  ASSERT_NE(blur.Resource(), level.Resource());
  // A frame without A: the level is cleared to black and, at factor 0, so is the blur.
  Object.S.ObjectColor = {0, 0, 0, 0};
  BothFrame();
  ExpectRGB(ReadSurface(*R, blur), 32 * kSize + 32, {0, 0, 0}, 0, "start");

  Object.S.ObjectColor = {1, 1, 1, 1};
  Dest.S.DrawRenderTarget_BlurFactor = 0.75f;
  const TRGB want[2] = {{48, 32, 16}, {84, 56, 28}};
  for (const TRGB& w : want) {
    const std::vector<uint8_t> screen = BothFrame();
    EXPECT_TRUE(Blurred());
    // B shows its blur, not the unweighted level.
    ExpectRGB(screen, 32 * 64 + 32, w, 2, "on the screen");
    ExpectRGB(ReadSurface(*R, blur), 32 * kSize + 32, w, 1, w[0] == 48 ? "first frame" : "second frame");
    // The level itself keeps A's colour unweighted.
    ExpectRGB(ReadSurface(*R, level), 32 * kSize + 32, x, 1, "level");
  }
}

struct TLevelFormat {
  const char* Name;
  DXGI_FORMAT Format;
  bool Bgra;
};
class TargetLevelMips : public TargetLevel, public testing::WithParamInterface<TLevelFormat> {};

TEST_P(TargetLevelMips, FollowTheLevelInFramesItIsDrawnIntoOrCleared) {
  const bool bgra = GetParam().Bgra;
  constexpr uint16_t kMips = 7;  // 64 .. 1
  ASSERT_NO_FATAL_FAILURE(Load({TRGB{255, 0, 0}, TRGB{0, 255, 0}, TRGB{0, 0, 255}, TRGB{255, 255, 0}}, kMips,
                               false, GetParam().Format));
  Dest.S.DrawRenderTarget_Color = {0, 0, 1, 1};
  ASSERT_NO_FATAL_FAILURE(WarmUp([&] { return MipDescriptorsUsed() == kMips; }));
  TQMT_Renderer_D3D12_Resource* level = DestImage->FImageOrMaskTextureRTSurface[0][0].Resource();
  ASSERT_EQ(level->GPUResource_Desc.MipLevels, kMips);

  // Drawn into: 2 x 2 holds the quadrants, 1 x 1 their average.
  BothFrame();
  EXPECT_EQ(MipDescriptorsUsed(), kMips);
  const std::vector<uint8_t> two = ReadMip(*R, level, kMips - 2);
  ExpectRGB(two, 0, {255, 0, 0}, 2, "2x2 top left", bgra);
  ExpectRGB(two, 3, {255, 255, 0}, 2, "2x2 bottom right", bgra);
  ExpectRGB(ReadMip(*R, level, kMips - 1), 0, {128, 128, 64}, 2, "1x1 after the draw", bgra);

  // Not drawn into but cleared (it was drawn into since its last clear): made again.
  Object.S.ObjectColor = {0, 0, 0, 0};
  BothFrame();
  EXPECT_EQ(MipDescriptorsUsed(), kMips);
  ExpectRGB(ReadMip(*R, level, kMips - 1), 0, {0, 0, 255}, 1, "1x1 after the clear", bgra);

  // Neither drawn into nor cleared: left as it is.
  BothFrame();
  EXPECT_EQ(MipDescriptorsUsed(), 0);
  ExpectRGB(ReadMip(*R, level, kMips - 1), 0, {0, 0, 255}, 1, "1x1 untouched", bgra);
}

INSTANTIATE_TEST_SUITE_P(Formats, TargetLevelMips,
                         testing::Values(TLevelFormat{"RGBA8", kRGBA8, false},
                                         TLevelFormat{"BGRA8", 87, true}),
                         [](const testing::TestParamInfo<TLevelFormat>& i) {
                           return std::string(i.param.Name);
                         });

}  // namespace
