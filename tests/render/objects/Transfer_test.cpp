// Pictures into tiles of CPU-side textures and from there into GPU textures: the tiling, the
// bytes that arrive, and the refusals. Frames read back: a missing source fails at once.

#include "RendererFixture.h"
#include "PictureFixtures.h"
#include "Techniques.h"

#include "core/Global_StartupManager_State.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/objects/QMT_TexImage.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using namespace lvtest;

namespace {

QImage Pattern(int w, int h) {
  QImage im(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(im.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | uint32_t((x * 2654435761u) ^ (y * 40503u)) >> 8;
  }
  return im;
}

class PictureTransfer : public RendererFixture {
 protected:
  // A prepared picture of total TW x TH (inner picture two smaller), entered for transfer.
  void Prepare(int TW, int TH) {
    Source = Pattern(TW - 2, TH - 2);
    Bitmap = CachedPicture(Source, Dir.filePath(QStringLiteral("p.png")), R.get());
    ASSERT_TRUE(Bitmap && Bitmap->Ready());
    ASSERT_TRUE(Bitmap->EnterImageAccessArea(true));
  }
  void TearDown() override {
    if (Bitmap) Bitmap->LeaveImageAccessArea();
    if (Bitmap) {
      QFile::remove(Bitmap->TempBufferFileName());
      QFile::remove(Bitmap->TempBufferFileNameThumbnail());
    }
    Bitmap.reset();
    RendererFixture::TearDown();
  }
  QTemporaryDir Dir;
  QImage Source;
  std::unique_ptr<TQMT_Bitmap> Bitmap;
};

TEST_F(PictureTransfer, FullHdPictureFitsOneTile) {
  Prepare(1922, 1082);
  const TQMT_TransferObjectArray& a = Bitmap->ImageTransferObjects();
  ASSERT_TRUE(Bitmap->IsWithinImageAccessAreaFTransferObject());
  ASSERT_EQ(a.TransferObjects.size(), 1u);
  EXPECT_EQ(a.TransferObjects[0].SurfaceWidth, 2048);
  EXPECT_EQ(a.TransferObjects[0].SurfaceHeight, 2048);
  EXPECT_EQ(a.TransferObjects[0].BytesPerLine, 8192);
  EXPECT_EQ(a.RowCount, 1);
  EXPECT_EQ(a.RowLength, 1);
  // The tile holds the border and the picture: pixel (1, 1) is the picture's first.
  EXPECT_EQ(Bitmap->ImagePixelColorAt(1, 1), Source.pixel(0, 0));
  EXPECT_EQ(Bitmap->ImagePixelColorAt(1921, 1081) >> 24, 0u);
}

TEST_F(PictureTransfer, WidePictureSplitsAtTheLargestTexture) {
  R->FMaxTextureSize = 4096;
  Prepare(4098, 10);
  const TQMT_TransferObjectArray& a = Bitmap->ImageTransferObjects();
  ASSERT_EQ(a.TransferObjects.size(), 2u);
  EXPECT_EQ(a.TransferObjects[0].SurfaceWidth, 4096);
  EXPECT_EQ(a.TransferObjects[1].XPos, 4096);
  EXPECT_EQ(a.TransferObjects[1].SurfaceWidth, 8);
  EXPECT_EQ(a.TransferObjects[1].SurfaceHeight, 16);
  EXPECT_EQ(Bitmap->GetImageTransferObject(4097, 3), &a.TransferObjects[1]);
  EXPECT_EQ(Bitmap->ImagePixelColorAt(4096, 5), Source.pixel(4095, 4));
}

TEST_F(PictureTransfer, RefusedTilesRetryAtHalfSizeDownTo512) {
  R->FMaxTextureSize = 4096;
  Prepare(4098, 2050);
  Bitmap->LeaveImageAccessArea();
  R->FRenderAPI_IsD3D12 = false;  // every tile texture is refused now
  ClearCapturedLines();
  EXPECT_FALSE(Bitmap->EnterImageAccessArea(true));
  R->FRenderAPI_IsD3D12 = true;
  QStringList steps;
  for (const QString& l : CapturedLines())
    if (l.startsWith(QStringLiteral("-> "))) steps << l;
  EXPECT_EQ(steps, QStringList({QStringLiteral("-> Retry with halfed size(2048x2048)..."),
                                QStringLiteral("-> Retry with halfed size(1024x1024)..."),
                                QStringLiteral("-> Retry with halfed size(512x512)..."),
                                QStringLiteral("-> Retry with halfed size(256x256)..."),
                                QStringLiteral("-> Exit...")}));
  EXPECT_EQ(Bitmap->ImageTransferObjects().TransferObjects.size(), 0u);
  EXPECT_TRUE(Bitmap->EnterImageAccessArea(true));  // the device takes tiles again
}

TEST_F(PictureTransfer, TransferThenReadbackGivesTheSourcePixels) {
  Prepare(1000, 600);
  R->FTransferTexture_BlockSize = 256;
  TQMT_Renderer_Texture tex;
  D3D12_RESOURCE_DESC desc = TextureDesc(1024, 1024, 87);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.ViewDimension = 4;
  std::vector<uint8_t> zero(1024 * 1024 * 4, 0);
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("Dest"), tex, desc, srv, D3D12_HEAP_TYPE_READBACK,
                                                    R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
                                                    D3D12_RESOURCE_STATE_COMMON, nullptr, zero.data(),
                                                    uint32_t(zero.size()), 4096),
            S_OK);
  const uint32_t before = R->LoadingObjects_BytesTransferred;
  ASSERT_TRUE(R->TransferSurfaceData(tex, Bitmap.get(), true, 0, 0, -1, 0, 0, true));
  EXPECT_EQ(R->LoadingObjects_BytesTransferred - before, 1000u * 600u * 4u);
  const std::vector<uint8_t> back = ReadBack(*R, tex);
  ASSERT_EQ(back.size(), zero.size());
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1024; ++x) {
      uint32_t v;
      std::memcpy(&v, back.data() + (size_t(y) * 1024 + x) * 4, 4);
      const bool inner = x >= 1 && y >= 1 && x < 999 && y < 599;
      const uint32_t want = inner ? Source.pixel(x - 1, y - 1) : 0u;
      ASSERT_EQ(v, want) << x << "," << y;
    }
  tex.SetToNil(true);
}

struct TStripCase {
  const char* Name;
  int32_t TotalWidth, TotalHeight;  // the prepared picture, border included
  int32_t Edge;                     // of the square texture
  int32_t XPosSource, YPosSource;
  int32_t MaxTexture;  // tiles of this edge at most (0: one tile)
  bool AllowClearing;
};

class PictureStrips : public PictureTransfer, public testing::WithParamInterface<TStripCase> {};

// A texture larger than the part of the picture it shows: with clearing the strips beside and
// below the picture read back as zeros, never as what the texture held before; without it they
// keep that. The picture's own texels arrive either way.
TEST_P(PictureStrips, StripsBesideThePictureAreClearedWhenAllowed) {
  const TStripCase c = GetParam();
  Prepare(c.TotalWidth, c.TotalHeight);
  if (c.MaxTexture > 0) {
    Bitmap->LeaveImageAccessArea();
    const int32_t largest = R->FMaxTextureSize;
    R->FMaxTextureSize = c.MaxTexture;
    ASSERT_TRUE(Bitmap->EnterImageAccessArea(true));
    R->FMaxTextureSize = largest;  // the texture itself may be larger than a tile
    ASSERT_GT(Bitmap->ImageTransferObjects().TransferObjects.size(), 1u);
  }
  R->FTransferTexture_BlockSize = 16;
  constexpr uint32_t kOld = 0xBEBEBEBEu;  // what the texture held before
  const size_t n = size_t(c.Edge) * size_t(c.Edge);
  std::vector<uint32_t> old(n, kOld);
  TQMT_Renderer_Texture tex;
  D3D12_RESOURCE_DESC desc = TextureDesc(uint32_t(c.Edge), uint32_t(c.Edge), 87);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.ViewDimension = 4;
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("Dest"), tex, desc, srv, D3D12_HEAP_TYPE_READBACK,
                                                    R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
                                                    D3D12_RESOURCE_STATE_COMMON, nullptr, old.data(),
                                                    uint32_t(n * 4), uint32_t(c.Edge) * 4),
            S_OK);
  const uint32_t before = R->LoadingObjects_BytesTransferred;
  ASSERT_TRUE(R->TransferSurfaceData(tex, Bitmap.get(), true, c.XPosSource, c.YPosSource, -1, 0, 0, c.AllowClearing));
  const int32_t pw = std::min(c.Edge, c.TotalWidth - c.XPosSource), ph = std::min(c.Edge, c.TotalHeight - c.YPosSource);
  // Only the picture's texels count as transferred.
  EXPECT_EQ(R->LoadingObjects_BytesTransferred - before, uint32_t(pw) * uint32_t(ph) * 4u);
  const std::vector<uint8_t> back = ReadBack(*R, tex);
  ASSERT_EQ(back.size(), n * 4);
  for (int32_t y = 0; y < c.Edge; ++y)
    for (int32_t x = 0; x < c.Edge; ++x) {
      uint32_t v;
      std::memcpy(&v, back.data() + (size_t(y) * size_t(c.Edge) + size_t(x)) * 4, 4);
      uint32_t want = c.AllowClearing ? 0u : kOld;
      if (x < pw && y < ph) {
        const int32_t sx = c.XPosSource + x - 1, sy = c.YPosSource + y - 1;  // into the inner picture
        const bool inner = sx >= 0 && sy >= 0 && sx < Source.width() && sy < Source.height();
        want = inner ? Source.pixel(sx, sy) : 0u;
      }
      ASSERT_EQ(v, want) << x << "," << y;
    }
  tex.SetToNil(true);
}

INSTANTIATE_TEST_SUITE_P(
    Strips, PictureStrips,
    testing::Values(TStripCase{"SmallPictureCleared", 66, 66, 512, 0, 0, 0, true},
                    TStripCase{"SmallPictureKeptWithoutClearing", 66, 66, 512, 0, 0, 0, false},
                    TStripCase{"WiderThanTheTextureOnlyBelow", 600, 100, 256, 1, 1, 0, true},
                    TStripCase{"OffsetIntoThePictureBesideAndBelow", 100, 600, 256, 10, 400, 0, true},
                    TStripCase{"TwoTilesThenStrips", 300, 40, 512, 1, 1, 256, true}),
    [](const testing::TestParamInfo<TStripCase>& i) { return std::string(i.param.Name); });

TEST_F(PictureTransfer, RefusesLevelsOversizedTexturesAndMissingTiles) {
  Prepare(64, 64);
  TQMT_Renderer_Texture tex;
  D3D12_RESOURCE_DESC desc = TextureDesc(64, 64, 87);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.ViewDimension = 4;
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("Dest"), tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT,
                                                    R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
                                                    D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0, 0),
            S_OK);
  EXPECT_FALSE(R->TransferSurfaceData(tex, Bitmap.get(), true, 0, 0, 0, 0, 0, true));
  EXPECT_FALSE(R->TransferSurfaceData(tex, nullptr, true, 0, 0, -1, 0, 0, true));
  EXPECT_FALSE(R->TransferSurfaceData(tex, Bitmap.get(), true, 500, 500, -1, 0, 0, true));  // no tile there
  R->FMaxTextureSize = 32;
  EXPECT_FALSE(R->TransferSurfaceData(tex, Bitmap.get(), true, 0, 0, -1, 0, 0, true));
  tex.SetToNil(true);
}

TEST_F(PictureTransfer, TwoThreadsShareOneFillAndTheLastOutReleases) {
  Prepare(40, 40);
  TQMT_TransferObject* first = Bitmap->GetImageTransferObject(0, 0);
  std::thread other([&] {
    EXPECT_TRUE(Bitmap->EnterImageAccessArea(true));
    EXPECT_EQ(Bitmap->GetImageTransferObject(0, 0), first);  // no second fill
    Bitmap->LeaveImageAccessArea();
  });
  other.join();
  EXPECT_NE(Bitmap->GetImageTransferObject(0, 0), nullptr);
  EXPECT_GT(Bitmap->GetMipWidth(0), 0);
  Bitmap->LeaveImageAccessArea();
  EXPECT_EQ(Bitmap->GetImageTransferObject(0, 0), nullptr);
  EXPECT_EQ(Bitmap->GetMipWidth(0), 0);
}

TEST_F(PictureTransfer, DeletedCacheFileFailsTheEntry) {
  Prepare(20, 20);
  Bitmap->LeaveImageAccessArea();
  ASSERT_TRUE(QFile::remove(Bitmap->TempBufferFileName()));
  bool error = false;
  EXPECT_FALSE(Bitmap->EnterImageAccessArea(true, &error));
  EXPECT_TRUE(error);
  EXPECT_TRUE(LogHas(QStringLiteral("] FAILED")));
  EXPECT_EQ(Bitmap->ThreadsInside(), 0);
}

TEST_F(PictureTransfer, EntryWithoutTilesFails) {
  Prepare(20, 20);
  Bitmap->LeaveImageAccessArea();
  Bitmap->SetRenderer(nullptr);  // no device: no tiles can be made
  EXPECT_FALSE(Bitmap->EnterImageAccessArea(true));
  EXPECT_EQ(Bitmap->ThreadsInside(), 0);
  EXPECT_TRUE(Bitmap->EnterImageAccessArea(false));  // the bitmap needs no device
  EXPECT_EQ(Bitmap->ImagePixelColorAt(1, 1), Source.pixel(0, 0));
}

// The inner pixels of a picture entered for transfer as its tiles hold them, read straight from
// the tiles' CPU heaps at their pitch; false at the first one that differs from Source.
::testing::AssertionResult TilesHoldTheSource(TQMT_Bitmap& B, const QImage& Source) {
  for (const TQMT_TransferObject& t : B.ImageTransferObjects().TransferObjects) {
    TQMT_TransferObject& w = const_cast<TQMT_TransferObject&>(t);
    _D3DLOCKED_RECT l;
    if (FAILED(w.TransferSurface.LockRect(&l, nullptr, 0x8810)) || !l.pBits)
      return ::testing::AssertionFailure() << "tile at " << t.XPos << "," << t.YPos << " not mapped";
    const int32_t pitch = TransferTileRowPitch(4, t.SurfaceWidth);
    for (int32_t r = 0; r < t.SurfaceHeight; ++r)
      for (int32_t c = 0; c < t.SurfaceWidth; ++c) {
        const int32_t x = t.XPos + c - 1, y = t.YPos + r - 1;
        if (x < 0 || y < 0 || x >= Source.width() || y >= Source.height()) continue;
        uint32_t v;
        std::memcpy(&v, static_cast<const uint8_t*>(l.pBits) + int64_t(r) * pitch + int64_t(c) * 4, 4);
        if (v != Source.pixel(x, y)) {
          w.TransferSurface.UnlockRect();
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << v;
        }
      }
    w.TransferSurface.UnlockRect();
  }
  return ::testing::AssertionSuccess();
}

struct TTileLayout {
  int32_t MaxTexture, TotalWidth, TotalHeight;
  size_t Tiles;
};

class PictureTileLayouts : public PictureTransfer, public testing::WithParamInterface<TTileLayout> {};

// One tile with more lines than one read call takes; lines split over three tiles in five rows
// of tiles; many small tiles whose last column and row stick out of the picture.
TEST_P(PictureTileLayouts, EveryPixelArrivesInItsTile) {
  const TTileLayout c = GetParam();
  Prepare(c.TotalWidth, c.TotalHeight);
  // Pictures are refused beyond the largest texture when prepared, tiled by it when entered.
  Bitmap->LeaveImageAccessArea();
  R->FMaxTextureSize = c.MaxTexture;
  ASSERT_TRUE(Bitmap->EnterImageAccessArea(true));
  EXPECT_EQ(Bitmap->ImageTransferObjects().TransferObjects.size(), c.Tiles);
  EXPECT_TRUE(TilesHoldTheSource(*Bitmap, Source));
}

INSTANTIATE_TEST_SUITE_P(Layouts, PictureTileLayouts,
                         testing::Values(TTileLayout{4096, 1922, 1082, 1}, TTileLayout{256, 600, 1100, 15},
                                         TTileLayout{16, 41, 37, 9}));

TEST_F(PictureTransfer, ASecondPictureFillsTheHeapTheFirstLeftWithItsOwnPixels) {
  Prepare(1000, 600);
  const ID3D12Resource* heap = Bitmap->ImageTransferObjects().TransferObjects[0].TransferTexture.Resource()->UploadHeap;
  Bitmap->LeaveImageAccessArea();
  EXPECT_EQ(R->FSpareUploadTextures.size(), 1u);
  // Every pixel differs from the first picture's at its place: a line left out would show.
  const QImage other = Source.mirrored(true, true);
  std::unique_ptr<TQMT_Bitmap> second = CachedPicture(other, Dir.filePath(QStringLiteral("q.png")), R.get());
  ASSERT_TRUE(second && second->EnterImageAccessArea(true));
  ASSERT_EQ(second->ImageTransferObjects().TransferObjects.size(), 1u);
  EXPECT_EQ(second->ImageTransferObjects().TransferObjects[0].TransferTexture.Resource()->UploadHeap, heap);
  EXPECT_TRUE(R->FSpareUploadTextures.empty());
  EXPECT_TRUE(TilesHoldTheSource(*second, other));
  second->LeaveImageAccessArea();
  QFile::remove(second->TempBufferFileName());
  QFile::remove(second->TempBufferFileNameThumbnail());
}

// A CPU-only upload texture as the pictures' tiles are made.
void MakeUploadTexture(TQMT_D3D_Renderer& R, TQMT_Renderer_Texture& T, uint32_t Edge) {
  TQMT_Renderer_SurfaceDesc d;
  d.SetFormat12(DXGI_FORMAT(87));
  d.SetWidth(Edge);
  d.SetHeight(Edge);
  d.Desc12.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
  d.Desc12.DepthOrArraySize = 1;
  d.Desc12.SampleDesc = {1, 0};
  d.HeapType12 = D3D12_HEAP_TYPE_UPLOAD;
  ASSERT_EQ(R.CreateNewTexture(QStringLiteral("Up"), T, d, 1, nullptr, nullptr, nullptr, nullptr, 0, false, 0), S_OK);
  ASSERT_TRUE(T.Resource() && T.Resource()->UploadHeap);
}

TEST_F(PictureTransfer, OnlyLoneCpuHeapsWaitAsSparesAndOnlyForTheirDelay) {
  TQMT_Renderer_Texture a, b, c, copy;
  // Released at once: without a delay, or while another record still holds the heap.
  MakeUploadTexture(*R, a, 64);
  R->ReleaseTexture(a, 0);
  EXPECT_TRUE(R->FSpareUploadTextures.empty());
  MakeUploadTexture(*R, a, 64);
  copy = a;
  R->ReleaseTexture(a, 1000);
  EXPECT_TRUE(R->FSpareUploadTextures.empty());
  ASSERT_TRUE(copy.Resource() && copy.Resource()->UploadHeap);
  copy.SetToNil(true);
  // A GPU texture is no spare either.
  D3D12_RESOURCE_DESC desc = TextureDesc(64, 64, 87);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.ViewDimension = 4;
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("Gpu"), b, desc, srv, D3D12_HEAP_TYPE_DEFAULT,
                                                    nullptr, nullptr, D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0,
                                                    0),
            S_OK);
  R->ReleaseTexture(b, 1000);
  EXPECT_TRUE(R->FSpareUploadTextures.empty());

  // Kept for the next of its size and format only.
  MakeUploadTexture(*R, a, 64);
  const ID3D12Resource* heap = a.Resource()->UploadHeap;
  R->ReleaseTexture(a, 60000);
  EXPECT_TRUE(a.IsNil());
  ASSERT_EQ(R->FSpareUploadTextures.size(), 1u);
  MakeUploadTexture(*R, b, 128);
  EXPECT_NE(b.Resource()->UploadHeap, heap);
  EXPECT_EQ(R->FSpareUploadTextures.size(), 1u);
  MakeUploadTexture(*R, c, 64);
  EXPECT_EQ(c.Resource()->UploadHeap, heap);
  EXPECT_TRUE(R->FSpareUploadTextures.empty());

  // Gone once the delay has run out.
  R->ReleaseTexture(c, 20);
  EXPECT_EQ(R->ReleaseSpareUploadTextures(false), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(R->ReleaseSpareUploadTextures(false), 0);
  // The spares hold kSpareUploadBytes at most: the oldest make room for the newest.
  std::vector<TQMT_Renderer_Texture> large(5);
  std::vector<const ID3D12Resource*> heaps;
  for (TQMT_Renderer_Texture& t : large) {
    MakeUploadTexture(*R, t, 4096);  // 64 MB each
    heaps.push_back(t.Resource()->UploadHeap);
  }
  for (TQMT_Renderer_Texture& t : large) R->ReleaseTexture(t, 600000);
  ASSERT_EQ(R->FSpareUploadTextures.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(R->FSpareUploadTextures[i].Texture.Resource()->UploadHeap, heaps[i + 1]);
  // Left waiting long: the renderer's end must release them (the fixture counts the wrappers).
  R->ReleaseTexture(b, 600000);
  EXPECT_EQ(R->FSpareUploadTextures.size(), 4u);
}

TEST_F(PictureTransfer, DecodedPictureGoesToATextureAndBack) {
  const QImage src = Pattern(33, 17);
  const QString f = Dir.filePath(QStringLiteral("t.png"));
  ASSERT_TRUE(src.save(f));
  TQMT_TexImage img(f);
  ASSERT_EQ(img.Load(), S_OK);
  R->FTechniqueWaitLimitMS = 50;  // no mip technique in this test program: the chain stays empty
  TQMT_Renderer_Texture tex;
  EXPECT_EQ(img.ReadToD3DTexture(tex, R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV), S_OK);
  ASSERT_NE(tex.Resource(), nullptr);
  EXPECT_EQ(tex.Resource()->GPUResource_Desc.Format, DXGI_FORMAT(87));  // 32-bit ARGB: B, G, R, A
  EXPECT_EQ(tex.Resource()->GPUResource_Desc.MipLevels, 6u);
  tex.SetToNil(true);

  // A block-compressed texture the device cannot make is refused with a log line, nothing made.
  const QString dds = Dir.filePath(QStringLiteral("b.dds"));
  {
    QFile out(dds);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(BlockDds(8, 8, "DXT1", '\x33'));
  }
  TQMT_TexImage bc(dds);
  ASSERT_EQ(bc.Load(), S_OK);
  EXPECT_EQ(bc.Format(), DXGI_FORMAT(71));
  const HRESULT hr = bc.ReadToD3DTexture(tex, R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV);
  if (FAILED(hr)) {
    EXPECT_TRUE(LogHas(QStringLiteral("BC1_UNORM")));
    EXPECT_TRUE(tex.Resource() == nullptr || tex.Resource()->GPUResource == nullptr);
  } else {
    EXPECT_EQ(tex.Resource()->GPUResource_Desc.MipLevels, 1u);  // its own level, no generated chain
  }
  tex.SetToNil(true);

  // A readback texture read into a decoder: the mapped rows are gone afterwards, the copy stays.
  TQMT_Renderer_Texture back;
  D3D12_RESOURCE_DESC desc = TextureDesc(4, 2, 87);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.ViewDimension = 4;
  std::vector<uint8_t> px(4 * 2 * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 9);
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("Back"), back, desc, srv, D3D12_HEAP_TYPE_READBACK,
                                                    R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
                                                    D3D12_RESOURCE_STATE_COMMON, nullptr, px.data(),
                                                    uint32_t(px.size()), 16),
            S_OK);
  ReadBack(*R, back);  // the heap holds the texture's pixels
  std::unique_ptr<TQMT_TexImage> shot(TQMT_TexImage::CreateFromD3DTexture(back));
  EXPECT_EQ(shot->LastResult(), S_OK);
  EXPECT_EQ(shot->ImageDataPtr(), nullptr);
  const QString png = Dir.filePath(QStringLiteral("shot.png"));
  ASSERT_EQ(shot->SaveToFile(png), S_OK);
  const QImage saved(png);
  ASSERT_EQ(saved.size(), QSize(4, 2));
  EXPECT_EQ(saved.pixel(1, 0), qRgb(px[6], px[5], px[4]));  // B, G, R in memory; saved without alpha
  back.SetToNil(true);
}

class FrameReadback : public RendererFixture {
 protected:
  void SetUp() override {
    Factory = std::make_unique<TechniqueFactory>();
    RendererFixture::SetUp();
  }
  void TearDown() override {
    RendererFixture::TearDown();
    Factory.reset();
  }
  std::unique_ptr<TechniqueFactory> Factory;
};

TEST_F(FrameReadback, HeadZeroFrameArrivesInTheReadbackHeap) {
  // Head 0's finished frame: an 8 x 4 picture whose every texel differs.
  std::vector<uint8_t> p(8 * 4 * 4);
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 37 + 11);
  for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
  R->FBackbuffer_RenderTargetData.push_back(std::make_unique<TQMT_D3D_Renderer::TBackbuffer_RenderTargetData>());
  TQMT_Renderer_Texture& frame = R->FBackbuffer_RenderTargetData[0]->RenderTargetTexture;
  D3D12_RESOURCE_DESC desc = TextureDesc(8, 4, 28);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.ViewDimension = 4;
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("Frame"), frame, desc, srv, D3D12_HEAP_TYPE_DEFAULT,
                                                    R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
                                                    D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, p.data(),
                                                    uint32_t(p.size()), 32),
            S_OK);
  const bool reinit = R->FNeedsTo_Initialize.exchange(false);
  R->FRenderer_Initialized = true;
  TQMT_Renderer_Texture shot;
  const bool ok = R->GetCurrentRenderTargetData(shot, 8, 4, 28, nullptr, nullptr, true, true);
  R->FRenderer_Initialized = false;
  R->FNeedsTo_Initialize = reinit;
  ASSERT_TRUE(ok) << CapturedLines().join(QLatin1Char('\n')).toStdString();
  TQMT_Renderer_D3D12_Resource* w = shot.Resource();
  ASSERT_TRUE(w && w->UploadHeap && !w->GPUResource_PlacedSubResourceFootprints.empty());
  const uint32_t pitch = w->GPUResource_PlacedSubResourceFootprints[0].Footprint.RowPitch;
  void* mapped = nullptr;
  ASSERT_EQ(w->UploadHeap->Map(0, &mapped), VK_SUCCESS);
  const auto* bytes = static_cast<const uint8_t*>(mapped);
  for (uint32_t y = 0; y < 4; ++y)  // flipped: the bottom row comes first
    for (uint32_t x = 0; x < 32; ++x) ASSERT_NEAR(bytes[y * pitch + x], p[(3 - y) * 32 + x], 1) << y << "," << x;
  w->UploadHeap->Unmap(0);
  shot.SetToNil(true);
  R->BackbufferRenderTargetData_Release(-1);
}

TEST_F(FrameReadback, WithoutAFinishedFrameFailsAtOnceAndKeepsItsTexture) {
  TQMT_Renderer_Texture tex;
  EXPECT_FALSE(R->GetCurrentRenderTargetData(tex, 64, 32, 87, nullptr, nullptr, true, false));
  EXPECT_EQ(tex.Resource(), nullptr);  // no ready device: nothing made
  const bool reinit = R->FNeedsTo_Initialize.exchange(false);
  R->FRenderer_Initialized = true;
  EXPECT_FALSE(R->GetCurrentRenderTargetData(tex, 64, 32, 87, nullptr, nullptr, true, false));
  EXPECT_TRUE(LogHas(QStringLiteral("GetCurrentRenderTargetData() failed: ")));
  TQMT_Renderer_D3D12_Resource* made = tex.Resource();
  ASSERT_NE(made, nullptr);
  ID3D12Resource* image = made->GPUResource;
  EXPECT_FALSE(R->GetCurrentRenderTargetData(tex, 64, 32, 87, nullptr, nullptr, true, false));
  EXPECT_EQ(tex.Resource()->GPUResource, image);  // same size and format: reused
  EXPECT_EQ(tex.Resource()->GPUResource_Desc.Format, DXGI_FORMAT(87));
  R->FRenderer_Initialized = false;
  R->FNeedsTo_Initialize = reinit;
  tex.SetToNil(true);
}

TEST_F(FrameReadback, WhileTheProgramClosesIsSkippedWithoutAFailure) {
  // The read-back of a save that races the closing program: the window and its device go, so
  // there is nothing to read and nothing went wrong.
  const bool reinit = R->FNeedsTo_Initialize.exchange(false);
  R->FRenderer_Initialized = true;
  ProgramClosing = true;
  TQMT_Renderer_Texture tex;
  EXPECT_FALSE(R->GetCurrentRenderTargetData(tex, 64, 32, 87, nullptr, nullptr, true, false));
  ProgramClosing = false;
  R->FRenderer_Initialized = false;
  R->FNeedsTo_Initialize = reinit;
  EXPECT_FALSE(LogHas(QStringLiteral("GetCurrentRenderTargetData() failed")))
      << CapturedLines().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(tex.Resource(), nullptr);
  tex.SetToNil(true);
}

}  // namespace
