// A 3840x2160 JPEG prepared as a texture picture the first time (decode, fit, border, levels,
// cache file, thumbnail) next to decoding it alone; and the cached path (reuse of the cache file,
// entry for transfer, surface transfer) next to decoding it plus a plain texture upload. The
// first is to stay within 3x its floor, the cached path below 0.6x.

#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_Bitmap.h"

#include "BenchFloor.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <memory>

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

void BM_CachedTransfer_UHD_Jpeg(benchmark::State& state) {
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
  RunAgainstFloor(
      state,
      [&] {
        b = std::make_unique<TQMT_Bitmap>();
        b->SetRenderer(&renderer);
        b->AssignImage(p);
        cacheFile = b->TempBufferFileName();
        if (!b->Ready() || b->DecodeCount() != 0 || !b->EnterImageAccessArea(true) ||
            !renderer.TransferSurfaceData(tex, b.get(), true, 0, 0, -1, 0, 0, false))
          state.SkipWithError("cached path failed");
      },
      [&] {
        const QImage im = Decode().convertToFormat(QImage::Format_ARGB32);
        D3D12_RESOURCE_DESC d = D3D12_Texture2DResourceDesc(kW, kH, 87);
        if (FAILED(renderer.D3D12_CreateOrUpdate_Texture_WaitFor(
                QStringLiteral("Plain"), plain, d, srv, D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
                D3D12_RESOURCE_STATE_COMMON, nullptr, im.constBits(), uint32_t(im.sizeInBytes()),
                uint32_t(im.bytesPerLine()))))
          state.SkipWithError("plain upload failed");
      },
      [&] {
        // Leaving releases the tiles: not part of the path measured.
        b->LeaveImageAccessArea();
        b.reset();
      });
  tex.Release();
  plain.Release();
  QFile::remove(cacheFile);
  QFile::remove(cacheFile.left(cacheFile.size() - 4) + QStringLiteral("_Thumb.png"));
}
BENCHMARK(BM_CachedTransfer_UHD_Jpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
