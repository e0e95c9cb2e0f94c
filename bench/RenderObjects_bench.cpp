// A 3840x2160 JPEG prepared as a texture picture the first time (decode, fit, border, levels,
// cache file, thumbnail) next to decoding it alone; and the cached path (reuse of the cache file,
// entry for transfer, surface transfer) next to decoding it plus a plain texture upload (its
// upload heap kept from the last run). The first is to stay within 3x its floor, the cached path
// below 0.6x.

#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/objects/QMT_D3D_Image.h"
#include "render/objects/QMT_Object_Drawer.h"

#include "BenchFloor.h"
#include "BenchRunner.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kW = 3840, kH = 2160;

struct TPicture {
  QTemporaryDir Dir;
  QString File;
  TPicture() {
    QImage im(kW, kH, QImage::Format_RGB32);
    for (int y = 0; y < kH; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(im.scanLine(y));
      for (int x = 0; x < kW; ++x) row[x] = 0xFF000000u | uint32_t(x * 3 + y) << 8 | uint32_t(x ^ y);
    }
    File = Dir.filePath(QStringLiteral("uhd.jpg"));
    im.save(File, "JPEG", 90);
  }
};

TPicture& Picture() {
  static TPicture p;
  return p;
}

QImage Decode() {
  QImageReader r(Picture().File);
  return r.read();
}

TQMT_BitmapProperties Props() {
  TQMT_BitmapProperties p;
  p.RGBFileName = Picture().File;
  return p;
}

void RemoveCache(const TQMT_Bitmap& b) {
  QFile::remove(b.TempBufferFileName());
  QFile::remove(b.TempBufferFileNameThumbnail());
}

void BM_FirstAssignImage_UHD_Jpeg(benchmark::State& state) {
  std::unique_ptr<TQMT_Bitmap> b;
  RunAgainstFloor(
      state,
      [&] {
        b = std::make_unique<TQMT_Bitmap>();
        b->AssignImage(Props());
        if (!b->Ready()) state.SkipWithError("not prepared");
      },
      [&] {
        if (Decode().isNull()) state.SkipWithError("no decode");
      },
      [&] {
        // The next first preparation must find no cache file.
        RemoveCache(*b);
        b.reset();
      });
}
BENCHMARK(BM_FirstAssignImage_UHD_Jpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// SpareHeaps: pictures entered one after another find the CPU heap the last one left (its
// release delay has not run out); without, every entry maps and faults in a fresh heap.
void CachedTransfer(benchmark::State& state, bool SpareHeaps) {
  TQMT_D3D_Renderer renderer(nullptr);
  if (FAILED(renderer.D3D12_Device_Create(TQMT_D3D12_VkDeviceOptions{})) || !renderer.FD3D12_Device) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  {
    TQMT_Bitmap first;
    first.AssignImage(Props());  // the cache file the timed runs find
  }
  const TQMT_BitmapProperties p = Props();
  TQMT_Renderer_Texture tex, plain;
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.ViewDimension = 4;
  D3D12_RESOURCE_DESC desc = D3D12_Texture2DResourceDesc(kW + 2, kH + 2, 87);
  if (FAILED(renderer.D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("Dest"), tex, desc, srv,
                                                          D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
                                                          D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0, 0))) {
    state.SkipWithError("no texture");
    return;
  }
  QString cacheFile;
  std::unique_ptr<TQMT_Bitmap> b;
  const auto enterAndTransfer = [&] {
    b = std::make_unique<TQMT_Bitmap>();
    b->SetRenderer(&renderer);
    b->AssignImage(p);
    cacheFile = b->TempBufferFileName();
    return b->Ready() && b->DecodeCount() == 0 && b->EnterImageAccessArea(true) &&
           renderer.TransferSurfaceData(tex, b.get(), true, 0, 0, -1, 0, 0, false);
  };
  // Leaving releases the tiles: not part of the path measured.
  const auto leave = [&] {
    b->LeaveImageAccessArea();
    b.reset();
    if (!SpareHeaps) renderer.ReleaseSpareUploadTextures(true);
  };
  const auto decodeAndUpload = [&] {
    const QImage im = Decode().convertToFormat(QImage::Format_ARGB32);
    D3D12_RESOURCE_DESC d = D3D12_Texture2DResourceDesc(kW, kH, 87);
    return SUCCEEDED(renderer.D3D12_CreateOrUpdate_Texture_WaitFor(
        QStringLiteral("Plain"), plain, d, srv, D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
        D3D12_RESOURCE_STATE_COMMON, nullptr, im.constBits(), uint32_t(im.sizeInBytes()),
        uint32_t(im.bytesPerLine())));
  };
  // One untimed round of each: the page cache holds the file, the floor's texture and upload heap
  // exist, the first runs pay no one-off costs.
  if (!enterAndTransfer() || !decodeAndUpload()) {
    state.SkipWithError("cached path failed");
    return;
  }
  leave();
  RunAgainstFloor(
      state,
      [&] {
        if (!enterAndTransfer()) state.SkipWithError("cached path failed");
      },
      [&] {
        if (!decodeAndUpload()) state.SkipWithError("plain upload failed");
      },
      leave);
  tex.Release();
  plain.Release();
  QFile::remove(cacheFile);
  QFile::remove(cacheFile.left(cacheFile.size() - 4) + QStringLiteral("_Thumb.png"));
}
void BM_CachedTransfer_UHD_Jpeg(benchmark::State& state) { CachedTransfer(state, true); }
void BM_CachedTransfer_UHD_Jpeg_FreshHeap(benchmark::State& state) { CachedTransfer(state, false); }
BENCHMARK(BM_CachedTransfer_UHD_Jpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_CachedTransfer_UHD_Jpeg_FreshHeap)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// One position modifier over a 100,000-triangle picture mesh next to a plain loop that adds one
// bilinear sample of the same picture to each vertex's z; to stay within 2x on one thread. The
// four-worker run reports its gain over the one-thread run as "ratio" against that floor.
struct TMeshBench : IQMT_ImageObjectEngine {
  int32_t Threads = 1;
  QImage Picture = [] {
    QImage im(260, 260, QImage::Format_ARGB32);
    for (int y = 0; y < 260; ++y)
      for (int x = 0; x < 260; ++x) im.setPixel(x, y, qRgba(x % 256, (x + y) % 256, y % 256, 255));
    return im;
  }();
  TLumaVISO_CompleteModifierDeviceStatus Modifier;
  TLumaVISO_CompleteObjectDeviceStatus Status;
  TQMT_D3D_Image Image{nullptr, nullptr, 1};

  TMeshBench() {
    SetImageObjectEngine(this);
    Modifier.S.Target = mitPosZ;
    Modifier.S.EffectFactor = 1;
    Modifier.S.Scale = {1, 1};
    Status.S.SetParametersStatus.UsedModifiers.ModifiersCount = 1;
    Status.S.SetParametersStatus.UsedModifiers.Modifiers[0].Nr = 0;
    Image.FObjectStatus = &Status;
    Image.SetupTriangleGrid(1000, 800, 250, 200);
    TQMT_ImageLoadContext c;
    c.SubQuadWidth = c.SubQuadHeight = 4;
    c.HalfWidth = 500, c.HalfHeight = 400;
    c.WorldPerPixelX = c.WorldPerPixelY = 0.001f;
    for (int32_t b = 0; b < 200; ++b)
      for (int32_t a = 0; a < 250; ++a) Image.BuildSubQuadTriangles(c, a, b);
  }
  ~TMeshBench() override { SetImageObjectEngine(nullptr); }
  TLumaVISO_CompleteModifierDeviceStatus* ModifierDeviceStatus(int32_t) override { return &Modifier; }
  TQMT_ImagePixels ModifierImage(int32_t) override { return TQMT_ImagePixels::Of(&Picture); }
  int32_t PoolThreadsInUse() override { return Threads; }
  void RunOnPool(const std::function<void()>& Init, const std::function<void()>& Worker, bool Parallel) override {
    Init();
    if (!Parallel || Threads <= 1) return Worker();
    std::vector<std::thread> pool;
    for (int32_t i = 0; i < Threads; ++i) pool.emplace_back(Worker);
    for (std::thread& t : pool) t.join();
  }
  void Modify() {
    Image.FUpdated_Target[otPosZ] = false;
    Image.FNeedsToUpdateTarget[otPosZ] = Image.FIsModificatedTarget[otPosZ] = true;
    Image.PrepareModifierData();
  }
  // The floor: a bilinear brightness sample per vertex added to z.
  void PlainLoop() {
    const int32_t used = 256;
    const auto* bits = reinterpret_cast<const uint32_t*>(Picture.constBits());
    const int32_t stride = int32_t(Picture.bytesPerLine() / 4);
    auto bright = [&](int32_t x, int32_t y) {
      const uint32_t c = bits[(y + 1) * stride + x + 1];
      return double((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF));
    };
    for (size_t t = 0; t < Image.FObjectTriangleList_CPU.size(); ++t) {
      const TQMT_Image_VertexTriangle_AdditionalInfos& info = Image.FObjectTriangleList_AdditionalInfos[t];
      for (int32_t v = 0; v < 3; ++v) {
        const double px = std::clamp(info.RefData.RefCoords[2 * v] * double(used) + used / 2 - 0.5, 0.0, used - 1.001);
        const double py = std::clamp(info.RefData.RefCoords[2 * v + 1] * double(used) + used / 2 - 0.5, 0.0, used - 1.001);
        const int32_t ix = int32_t(px), iy = int32_t(py);
        const double fx = px - ix, fy = py - iy;
        const double s = ((1 - fx) * (1 - fy) * bright(ix, iy) + fx * (1 - fy) * bright(ix + 1, iy) +
                          (1 - fx) * fy * bright(ix, iy + 1) + fx * fy * bright(ix + 1, iy + 1)) / 765.0;
        Image.FObjectTriangleList_CPU[t].V[v].z = float(info.Data.ReferencePos[3 * v + 2] + s);
      }
    }
  }
  std::vector<float> Zs() const {
    std::vector<float> z;
    for (const auto& t : Image.FObjectTriangleList_CPU)
      for (const auto& v : t.V) z.push_back(v.z);
    return z;
  }
  // Whether the modifier's z is the plain loop's, and it moved vertices off their reference.
  bool ModifierIsThePlainLoop() {
    PlainLoop();
    const std::vector<float> plain = Zs();
    Modify();
    const std::vector<float> modified = Zs();
    bool moved = false;
    for (size_t t = 0; t < Image.FObjectTriangleList_CPU.size(); ++t)
      for (int32_t v = 0; v < 3; ++v)
        moved = moved || Image.FObjectTriangleList_CPU[t].V[v].z !=
                             float(Image.FObjectTriangleList_AdditionalInfos[t].Data.ReferencePos[3 * v + 2]);
    // The plain loop's sample rounds otherwise, within a few thousandths.
    float worst = 0;
    for (size_t i = 0; i < plain.size(); ++i) worst = std::max(worst, std::fabs(plain[i] - modified[i]));
    return moved && !plain.empty() && plain.size() == modified.size() && worst < 0.01f;
  }
};

void BM_PositionModifier_100kTriangles_OneThread(benchmark::State& state) {
  TMeshBench b;
  RunAgainstFloor(state, [&] { b.Modify(); }, [&] { b.PlainLoop(); });
  CheckWork(state, b.ModifierIsThePlainLoop(), "the modifier's vertices are not the plain loop's");
}
BENCHMARK(BM_PositionModifier_100kTriangles_OneThread)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PositionModifier_100kTriangles_FourWorkers(benchmark::State& state) {
  TMeshBench b;
  RunAgainstFloor(
      state, [&] { b.Threads = 4; b.Modify(); }, [&] { b.Threads = 1; b.Modify(); });
  const std::vector<float> one = b.Zs();
  b.Threads = 4;
  b.Modify();
  CheckWork(state, b.ModifierIsThePlainLoop() && b.Zs() == one, "four workers moved the vertices otherwise than one");
}
BENCHMARK(BM_PositionModifier_100kTriangles_FourWorkers)->Unit(benchmark::kMillisecond)->UseManualTime();

// A 4090 x 4090 picture object loaded by the renderer's loader thread into 16 tiles of 1024 x 1024
// (sizes, buffers, tile textures, transfers, triangle list) next to transferring the same 16 tiles
// alone into ready textures; to stay within 1.5x.
struct TLoadBench {
  static constexpr int kSide = 4090;  // 4 x 1022 used pixels a side and the frame
  QTemporaryDir Dir;
  TQMT_D3D_Renderer R{nullptr};
  std::unique_ptr<TQMT_Bitmap> Bitmap;
  TLumaVISO_CompleteObjectDeviceStatus Object;
  TLumaVISO_CompleteSceneDeviceStatus Scene;
  std::unique_ptr<TQMT_Object_Drawer> Drawer;
  std::vector<TQMT_Renderer_Texture> Tiles = std::vector<TQMT_Renderer_Texture>(16);
  TQMT_D3D_ImageValues Values;
  bool Ready = false;

  TLoadBench() {
    if (FAILED(R.D3D12_Device_Create(TQMT_D3D12_VkDeviceOptions{})) || !R.FD3D12_Device) return;
    R.FRenderer_Initialized = true;
    R.FNeedsTo_Initialize = false;
    QImage im(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(im.scanLine(y));
      for (int x = 0; x < kSide; ++x) row[x] = 0xFF000000u | uint32_t(x * 7 + y * 3) << 4 | uint32_t(x ^ y);
    }
    const QString file = Dir.filePath(QStringLiteral("big.png"));
    if (!im.save(file)) return;
    TQMT_BitmapProperties p;
    p.RGBFileName = file;
    p.MaxWidth = p.MaxHeight = 8192;
    Bitmap = std::make_unique<TQMT_Bitmap>();
    Bitmap->SetRenderer(&R);
    Bitmap->AssignImage(p);
    if (!Bitmap->Ready()) return;
    Drawer = std::make_unique<TQMT_Object_Drawer>(&R, 3, &Object, &Scene);
    Values.Image[0] = Bitmap.get();
    Values.ImageTextureSize_Square[0] = 1024;
    Values.TextureFormat[0] = 87;
    Values.NumSubQuadersPerTextureX = Values.NumSubQuadersPerTextureY = 4;
    Values.ImageWorldAspectRatio = 1;
    TQMT_Renderer_SurfaceDesc sd;
    sd.Desc12 = D3D12_Texture2DResourceDesc(1024, 1024, 87, 1, 0);
    sd.HeapType12 = D3D12_HEAP_TYPE_DEFAULT;
    for (size_t i = 0; i < Tiles.size(); ++i)
      if (R.CreateNewTexture(QStringLiteral("Floor.T[%1]").arg(i), Tiles[i], sd, 1, nullptr, nullptr,
                             R.FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr, 0, false, 0) != S_OK)
        return;
    Ready = true;
  }
  ~TLoadBench() {
    Drawer.reset();
    for (TQMT_Renderer_Texture& t : Tiles) t.Release();
    if (Bitmap) {
      QFile::remove(Bitmap->TempBufferFileName());
      QFile::remove(Bitmap->TempBufferFileNameThumbnail());
    }
    Bitmap.reset();
    R.FRenderer_Initialized = false;
  }
  TQMT_D3D_Image* Image() const { return static_cast<TQMT_D3D_Image*>(Drawer->FScreenImage); }
  static void WaitUntil(const std::function<bool()>& Done) {
    for (int i = 0; i < 20000 && !Done(); ++i) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  void Load() {
    Image()->SetNext_Values(Values);
    WaitUntil([&] { return Image()->FObjectLoaded; });
  }
  void Unload() {
    Image()->Assign_Nil();
    WaitUntil([&] { return !Image()->FObjectLoaded; });
  }
  void TransferAlone() {
    if (!Bitmap->EnterImageAccessArea(true)) return;
    for (int32_t i = 0; i < 16; ++i)
      R.TransferSurfaceData(Tiles[size_t(i)], Bitmap.get(), false, (i % 4) * 1022 + 1, (i / 4) * 1022 + 1, -1, 0, 0, true);
    Bitmap->LeaveImageAccessArea();
  }
};

void BM_LoadPicture_4090_16Tiles(benchmark::State& state) {
  TLoadBench b;
  if (!b.Ready) {
    state.SkipWithError("no device or picture");
    return;
  }
  RunAgainstFloor(state, [&] { b.Load(); }, [&] { b.TransferAlone(); }, [&] { b.Unload(); });
}
BENCHMARK(BM_LoadPicture_4090_16Tiles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
