// Pictures to the GPU tile by tile, and the first head's frame back to the CPU.
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Placement.h"

#include "render/foundation/QMT_Renderer_Types_Formats.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/ScopeExit.h"

#include <QDate>

#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>

using namespace QMT_D3D12;

namespace {

bool IsDXTFormat(DXGI_FORMAT f) { return f >= 70 && f <= 78; }  // BC1 to BC3, all variants

// Rounds down to a multiple of four, the edge length of a compressed block: 7 gives 4, 8 stays 8.
// Negative values move away from zero (-1 gives -4), so the callers clamp to 0 before they round.
int32_t Down4(int32_t v) { return v & ~3; }

// The result before any step has run. It is a failure other than VFW_E_TIMEOUT, so a call with a
// zero width or height gives up after one pass instead of waiting.
constexpr HRESULT kReadbackStart = int32_t(0x80040402);
// How long a slow read-back (the renderer busy, the copy technique still being made) is waited
// for before it counts as failed.
constexpr int64_t kSlowReadbackMS = 30000;

// Where head 0 goes in a frame of Width x Height read back from the back buffer: where the screen
// shows it, scaled to the frame, so a frame of another shape than the head keeps the head's shape
// with black beside it. None (all of the frame) when the head covers the back buffer or several
// heads are drawn.
std::optional<D3D12_VIEWPORT> HeadPlaceInFrame(const TQMT_D3D_Renderer& R, int32_t Width, int32_t Height,
                                               bool FlipImage) {
  if (R.FRenderedPreset_AdaptersCount > 1 || R.FViewPortHeadToBackbuffer.empty()) return std::nullopt;
  const D3D12_RECT& b = R.FCurrent_BackbufferRect;
  const float bw = float(b.right - b.left), bh = float(b.bottom - b.top);
  if (bw < 1 || bh < 1) return std::nullopt;
  const D3D12_VIEWPORT& v = R.FViewPortHeadToBackbuffer[0].Viewport12;
  if (v.TopLeftX <= 0 && v.TopLeftY <= 0 && v.Width >= bw && v.Height >= bh) return std::nullopt;
  // The head's rectangle is in back-buffer pixels and is scaled on each axis by itself. With a
  // back buffer of 1920 x 1080 and a frame of 960 x 540, a head at x 240 that is 1440 wide lands
  // at x 120 and is 720 wide.
  const float sx = float(Width) / bw, sy = float(Height) / bh;
  D3D12_VIEWPORT p{v.TopLeftX * sx, v.TopLeftY * sy, v.Width * sx, v.Height * sy, 0.0f, 1.0f};
  // A flipped image counts its rows from the bottom, so the place is mirrored: in a frame 540
  // high, a place at 100 that is 300 high moves to 540 - 100 - 300 = 140.
  if (FlipImage) p.TopLeftY = float(Height) - p.TopLeftY - p.Height;
  return p;
}

// Zeros into the strips of a W x H texture level right of and below a picture of PW x PH at its
// top-left corner, so no texel shows what the memory held before. Copied from a zero-filled upload
// buffer on the same list as the picture: the copy queue may be transfer-only, where images
// cannot be cleared. The level is in the copy-destination state.
void ClearTextureStrips(TQMT_D3D_Renderer& R, TQMT_D3D12_VkDevice& Dev, TQMT_D3D12_Renderer_CommandManager* M,
                        TQMT_Renderer_D3D12_Resource* Dst, DXGI_FORMAT Format, int32_t W, int32_t H, int32_t PW,
                        int32_t PH, uint32_t Level) {
  struct TStrip {
    int32_t X, Y, Width, Height;
  };
  // The right strip has the full height and the lower one only the picture's width, so they never
  // overlap. A 200 x 100 picture in a 256 x 256 level gives 56 x 256 at (200, 0) and 200 x 156 at
  // (0, 100).
  const TStrip strips[] = {{PW, 0, W - PW, H}, {0, PH, PW, H - PH}};
  const uint32_t bits = DXGI_BitsPerPixel(Format);
  const bool dxt = IsDXTFormat(Format);
  if (bits == 0 || (!dxt && bits % 8 != 0)) return;
  // Rows of a strip go in bands that fit the buffer; a block format takes whole rows of blocks.
  constexpr uint64_t kZeroBytes = 1u << 20;
  const int32_t rowStep = dxt ? 4 : 1;
  // Bytes of one step, a texel row or a row of blocks. A block has 16 texels, hence bits * 16 / 8
  // = bits * 2 bytes: at 4 bits per texel a width of 10 takes 3 blocks of 8 bytes, 24 in all.
  const auto stepBytes = [&](int32_t Width) {
    return dxt ? uint64_t(Width + 3) / 4 * bits * 2 : uint64_t(Width) * bits / 8;
  };
  // Rows per band: as many steps as fit into the buffer, at least one and at most the strip's own.
  // At 32 bits a strip 1024 wide needs 4096 bytes a row, so a band has 256 rows. An empty width
  // would divide by zero, so callers must skip empty strips first.
  const auto bandRows = [&](const TStrip& S) {
    const uint64_t steps = (uint64_t(S.Height) + uint64_t(rowStep) - 1) / uint64_t(rowStep);
    return int32_t(std::clamp<uint64_t>(kZeroBytes / stepBytes(S.Width), 1, steps)) * rowStep;
  };
  uint64_t bytes = 0;
  // The buffer is sized for the largest single band, not for the sum, because every region reads
  // the same zeros from offset 0.
  for (const TStrip& s : strips)
    if (s.Width >= 1 && s.Height >= 1) bytes = std::max(bytes, stepBytes(s.Width) * uint64_t(bandRows(s) / rowStep));
  if (bytes == 0) return;
  ID3D12Resource* zeros = nullptr;
  D3D12_HEAP_PROPERTIES hp;
  hp.Type = D3D12_HEAP_TYPE_UPLOAD;
  hp.CreationNodeMask = hp.VisibleNodeMask = 1;
  const HRESULT made = Dev.CreateCommittedResource(hp, 0, D3D12_BufferResourceDesc(bytes),
                                                   D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &zeros);
  void* mapped = nullptr;
  // Failing here costs only the clearing: the reason is logged and the picture's own copy, already
  // on the list, goes ahead.
  if (FAILED(made) || !zeros || zeros->Map(0, &mapped) != VK_SUCCESS || !mapped) {
    RendererLog(QStringLiteral("TransferSurfaceData: the texture's strips beside the picture are not cleared (") +
                HResultToText(FAILED(made) ? made : E_OUTOFMEMORY) + QLatin1Char(')'));
    R.ReleaseAndNil_Interface(zeros);
    return;
  }
  std::memset(mapped, 0, size_t(bytes));
  zeros->Unmap(0);
  zeros->Name = QStringLiteral("TransferSurfaceData.Zeros");
  std::vector<VkBufferImageCopy> regions;
  for (const TStrip& s : strips) {
    if (s.Width < 1 || s.Height < 1) continue;
    const int32_t rowsPerBand = bandRows(s);
    for (int32_t y = s.Y; y < s.Y + s.Height; y += rowsPerBand) {
      // Buffer offset and row length stay 0, which Vulkan reads as tightly packed rows from the
      // start of the buffer. This matches the sizes worked out by stepBytes.
      VkBufferImageCopy r{};
      r.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, Level, 0, 1};
      r.imageOffset = {s.X, y, 0};
      // The last band is cut at the strip's end. In a block format its height may then be no
      // multiple of four, which Vulkan allows because the strip ends at the level's edge.
      r.imageExtent = {uint32_t(s.Width), uint32_t(std::min(rowsPerBand, s.Y + s.Height - y)), 1};
      regions.push_back(r);
    }
  }
  vkCmdCopyBufferToImage(M->CommandList()->TransferBuffer(), zeros->Buffer, Dst->GPUResource->Image,
                         VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, uint32_t(regions.size()), regions.data());
  // The list runs before the release list lets it go.
  R.ReleaseAndNil_Interface(zeros);
}

}  // namespace

// Records the tile copies on one command list, then builds the smaller levels on another. MipLevel
// counts from -1, which means level 0 of the texture; values from 0 up are refused. The result is
// true only when the blocks were recorded and each list ended with S_OK.
bool TQMT_D3D_Renderer::TransferSurfaceData(TQMT_Renderer_Texture& DestTexture, IQMT_TransferSource* SourceBM,
                                            bool /*TransferMipMaps*/, int32_t XPosSource, int32_t YPosSource,
                                            int32_t MipLevel, int32_t XPosDest, int32_t YPosDest,
                                            bool AllowClearing) {
  TQMT_D3D12_VkDevice* dev = nullptr;
  if (!DestTexture.Resource() || !SourceBM || !D3D12_DeviceIfAny(dev) || MipLevel >= 0 ||
      MipLevel + 1 > SourceBM->TransferHighMipIndex())
    return false;
  TQMT_Renderer_Surface surface;
  if (FAILED(DestTexture.GetSurfaceLevel(MipLevel + 1, surface)) || !surface.Resource()) return false;
  bool blocks = false;
  HRESULT hr = E_FAIL;
  try {
    hr = D3D12_CommandManager_EnterBeginRecording(nullptr, false);
    if (SUCCEEDED(hr)) {
      try {
        blocks = TransferTextureBlocks(surface, SourceBM, XPosSource, YPosSource, MipLevel, XPosDest, YPosDest,
                                       AllowClearing);
      } catch (...) {
        // The recording must be ended on the way out as well, or the manager would stay entered.
        // The exception then goes on to the outer handler, which logs it and turns it into E_FAIL.
        D3D12_CommandManager_EndExecuteAndLeave(nullptr);
        throw;
      }
      hr = D3D12_CommandManager_EndExecuteAndLeave(nullptr);
    }
    // The smaller levels are computed from level 0, so this waits until the copy's list has been
    // ended successfully. It applies only to textures with unordered access views for more than
    // one level.
    if (DestTexture.UAVData_Mip.Count() > 1 && SUCCEEDED(hr)) {
      TQMT_D3D12_Renderer_CommandManager* m = FD3D12_CommandManager_LoaderThread_Compute;
      hr = D3D12_CommandManager_EnterBeginRecording(m, false);
      if (SUCCEEDED(hr)) {
        const HRESULT mips = D3D12_Mipmaps_Generate(DestTexture, m, nullptr, true,
                                                    QStringLiteral("TQMT_D3D_Renderer.TransferSurfaceData"),
                                                    0xFFFFFFFFu);
        // The list is ended even if generating failed; the generation's error then takes
        // precedence over the result of the execution.
        hr = D3D12_CommandManager_EndExecuteAndLeave(m);
        if (FAILED(mips)) hr = mips;
      }
    }
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("TransferSurfaceData exception: ") + QString::fromUtf8(e.what()));
    hr = E_FAIL;
  }
  surface.Release();
  // The comparison is with S_OK itself, so another success code also counts as not transferred.
  return blocks && hr == S_OK;
}

// Copies the part of the destination covered by one tile, then calls itself for the tiles to the
// right, below and diagonal. XPosSource and YPosSource name the picture pixel at the destination's
// corner; XPosDest and YPosDest are the offset inside the destination where this tile's part
// begins. Their sum selects the tile. It only records, so the caller must have begun the copy
// manager's recording.
bool TQMT_D3D_Renderer::TransferTextureBlocks(TQMT_Renderer_Surface& DestSurface, IQMT_TransferSource* SourceBM,
                                              int32_t XPosSource, int32_t YPosSource, int32_t MipLevel,
                                              int32_t XPosDest, int32_t YPosDest, bool AllowClearing) {
  TQMT_D3D12_VkDevice* dev = nullptr;
  TQMT_Renderer_D3D12_Resource* dst = DestSurface.Resource();
  if (!SourceBM || !dst || !dst->GPUResource || !dst->GPUResource->Image || !D3D12_DeviceIfAny(dev)) return false;
  TQMT_Renderer_SurfaceDesc e;
  if (FAILED(DestSurface.GetDesc(e))) return false;
  const int32_t ew = int32_t(e.GetWidth()), eh = int32_t(e.GetHeight());
  if (ew < 1 || eh < 1 || ew > FMaxTextureSize || eh > FMaxTextureSize) return false;
  const int32_t sw = SourceBM->TransferTotalWidth(), sh = SourceBM->TransferTotalHeight();
  TQMT_TransferObject* t = SourceBM->GetImageTransferObject(XPosSource + XPosDest, YPosSource + YPosDest);
  if (!t || !t->TransferSurface.Resource() || !t->TransferSurface.Resource()->UploadHeap) return false;
  TQMT_Renderer_SurfaceDesc d;
  if (FAILED(t->TransferSurface.GetDesc(d))) return false;
  const int32_t dw = int32_t(d.GetWidth()), dh = int32_t(d.GetHeight());
  const DXGI_FORMAT fmt = d.GetFormat12();
  const bool dxt = IsDXTFormat(fmt);

  // The area to fill, cut at the picture's right and lower edge. It is the same for every tile of
  // the call, and the strip clearing below relies on that.
  int32_t w = ew, h = eh;
  if (XPosSource + w > sw) w = sw - XPosSource;
  if (YPosSource + h > sh) h = sh - YPosSource;
  // A neighbour tile's copy ends at the picture's edge too, not at its tile's: past the picture
  // a tile holds only padding.
  const int32_t cw = std::min(w, sw - XPosSource - XPosDest), ch = std::min(h, sh - YPosSource - YPosDest);
  // From picture to tile coordinates. Take a destination 800 wide at picture x 100, with tiles 512
  // wide: the first tile gives sl = 100, sr = 512 and fills columns 0 to 411. The neighbour is
  // called with XPosDest 412 and gives sl = 100 - 512 + 412 = 0.
  int32_t sl = XPosSource - t->XPos + XPosDest, st = YPosSource - t->YPos + YPosDest;
  int32_t sr = std::min(sl + cw, dw), sb = std::min(st + ch, dh);
  sl = std::max(sl, 0);
  st = std::max(st, 0);
  if (dxt) sl = Down4(sl), st = Down4(st), sr = Down4(sr), sb = Down4(sb);
  int32_t dl = XPosDest, dt = YPosDest, dr = dl + (sr - sl), db = dt + (sb - st);
  // What would pass the destination's edge is taken off the source as well, so both rectangles
  // keep the same size. In the example the neighbour would end at 412 + 512 = 924; 124 columns go,
  // leaving sr = 388 and dr = 800.
  if (dr > ew) sr -= dr - ew, dr = ew;
  if (db > eh) sb -= db - eh, db = eh;
  dl = std::max(dl, 0);
  dt = std::max(dt, 0);
  if (dxt) dl = Down4(dl), dt = Down4(dt), dr = Down4(dr), db = Down4(db);

  uint32_t bpp = DXGIFormatToBytesPerPixel(fmt);
  if (bpp == 0) bpp = DXGI_BitsPerPixel(fmt) / 8;  // the tools library not loaded
  // Never 0, since the row length below is divided by it.
  bpp = std::max<uint32_t>(bpp, 1);
  // Must be the pitch the tile was filled with: the row's bytes rounded up to 256. A tile 500 wide
  // at 4 bytes has 2000 bytes a row and a pitch of 2048.
  const uint32_t pitch = uint32_t(TransferTileRowPitch(bpp, dw));
  // The lower limit also keeps both loops advancing if the configured block size is 0 or negative.
  const int32_t b = std::max(FTransferTexture_BlockSize, 16);
  TQMT_D3D12_Renderer_CommandManager* m = FD3D12_CommandManager_Copy;
  if (!m || !m->CommandList()) return false;
  const D3D12_RESOURCE_STATES before = dst->GPUResource_State;
  // The copy commands below name the transfer-destination layout, so this transition has to come
  // before them on the list.
  D3D12_ResourceBarrier(&m->Renderer_CommandList(), dst, before, D3D12_RESOURCE_STATE_COPY_DEST);
  std::vector<VkBufferImageCopy> regions;
  // Source and destination advance together in squares of b, with the last one in each row and
  // column cut to what is left: 412 columns at b = 128 give 128, 128, 128 and 28.
  for (int32_t y = st, ty = dt; y < sb && ty < eh; y += b, ty += b) {
    for (int32_t x = sl, tx = dl; x < sr && tx < ew; x += b, tx += b) {
      const int32_t bw = std::min({b, sr - x, ew - tx}), bh = std::min({b, sb - y, eh - ty});
      if (bw < 1 || bh < 1) continue;
      VkBufferImageCopy r{};
      // Vulkan takes the offset in bytes but the row length in texels. With a pitch of 2048 and 4
      // bytes per texel the row length is 512, and the block at (128, 128) starts at 128 * 2048 +
      // 128 * 4 = 262656.
      r.bufferOffset = uint64_t(y) * pitch + uint64_t(x) * bpp;
      r.bufferRowLength = pitch / bpp;
      r.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, uint32_t(std::max(MipLevel + 1, 0)), 0, 1};
      r.imageOffset = {tx, ty, 0};
      r.imageExtent = {uint32_t(bw), uint32_t(bh), 1};
      regions.push_back(r);
      // Both counters advance per block, so a tile copied in four blocks adds four to the number
      // of updates.
      LoadingObjects_BytesTransferred += uint32_t(bpp * uint32_t(bw) * uint32_t(bh));
      ++LoadingObjects_NumTexturesUpdated;
    }
  }
  // One command takes all blocks of the tile. The GPU reads the upload heap when the list runs,
  // not here, so the tile's contents must stay unchanged until then.
  if (!regions.empty())
    vkCmdCopyBufferToImage(m->CommandList()->TransferBuffer(), t->TransferSurface.Resource()->UploadHeap->Buffer,
                           dst->GPUResource->Image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, uint32_t(regions.size()),
                           regions.data());
  // Only the top-level call clears, as the neighbour calls pass false. It uses w and h of the
  // whole picture part, so areas the neighbour tiles still have to fill are left alone. For block
  // formats the strips begin at the rounded-down edge, where the block copy stops.
  if (AllowClearing && XPosDest == 0 && YPosDest == 0) {
    const int32_t pw = std::clamp(w, 0, ew), ph = std::clamp(h, 0, eh);
    ClearTextureStrips(*this, *dev, m, dst, e.GetFormat12(), ew, eh, dxt ? Down4(pw) : pw, dxt ? Down4(ph) : ph,
                       uint32_t(std::max(MipLevel + 1, 0)));
  }
  // The destination gets its earlier state back; one that was already a copy destination goes to
  // COMMON instead.
  D3D12_ResourceBarrier(&m->Renderer_CommandList(), dst, D3D12_RESOURCE_STATE_COPY_DEST,
                        before == D3D12_RESOURCE_STATE_COPY_DEST ? D3D12_RESOURCE_STATE_COMMON : before);

  // Only the top-level call reaches into the neighbouring tiles (right, below, diagonal).
  if (XPosDest == 0 && YPosDest == 0) {
    // Both ends are capped at the picture's size, so padding in the last tile never asks for a
    // neighbour. In the example above, tileEndX is 512 and needEndX 900, which starts the call for
    // the right tile at 512 - 100 = 412.
    const int32_t tileEndX = std::min(t->XPos + dw, sw), tileEndY = std::min(t->YPos + dh, sh);
    const int32_t needEndX = std::min(XPosSource + ew, sw), needEndY = std::min(YPosSource + eh, sh);
    if (tileEndX >= 1 && tileEndY >= 1) {
      if (tileEndX < needEndX && tileEndY < needEndY)
        TransferTextureBlocks(DestSurface, SourceBM, XPosSource, YPosSource, MipLevel, tileEndX - XPosSource,
                              tileEndY - YPosSource, false);
      if (tileEndX < needEndX)
        TransferTextureBlocks(DestSurface, SourceBM, XPosSource, YPosSource, MipLevel, tileEndX - XPosSource, 0,
                              false);
      if (tileEndY < needEndY)
        TransferTextureBlocks(DestSurface, SourceBM, XPosSource, YPosSource, MipLevel, 0, tileEndY - YPosSource,
                              false);
    }
  }
  return true;
}

// Draws head 0's render target into DestTexture, scaled to Width x Height, and with Readback
// copies that on to the CPU-readable heap. Each pass of the loop tries the whole sequence;
// VFW_E_TIMEOUT means busy or not ready yet and leads to another pass, any other failure ends the
// loop.
bool TQMT_D3D_Renderer::GetCurrentRenderTargetData(TQMT_Renderer_Texture& DestTexture, int32_t Width, int32_t Height,
                                                   DXGI_FORMAT Format, void** /*SharedTexture11*/,
                                                   void** /*SharedHandle*/, bool Readback, bool FlipImage,
                                                   bool /*Unused*/) {
  HRESULT hr = kReadbackStart;
  const int64_t start = GetGlobalMSecClock();
  bool ok = false;
  // The copy of the frame waits for its technique while that compiles, not when it never can.
  const bool video = Format == 103 || Format == 104 || Format == 105 || Format == 107;
  IQMT_D3D12_ShaderTechnique_UserObject* copier =
      video ? FD3D12_ShaderTechnique_Compute_RGB_to_YUV : FD3D12_ShaderTechnique_Quad_Blur;
  try {
    for (;;) {
      bool copyNotReady = false;
      // Nothing to read while the program closes or before the output is up: skipped, not a
      // failure (the device goes with the window).
      if (ProgramClosing.load() || !D3D12_DeviceIfReady()) return false;
      if (Width > 0 && Height > 0) {
        TQMT_Renderer_D3D12_Resource* w = DestTexture.Resource();
        // A texture that already has this size and format is used again, so repeated read-backs do
        // not create a new one each time.
        if (w && w->GPUResource && int32_t(w->GPUResource_Desc.Width) == Width &&
            int32_t(w->GPUResource_Desc.Height) == Height && w->GPUResource_Desc.Format == Format) {
          hr = S_OK;
        } else {
          D3D12_RESOURCE_DESC desc;
          desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
          desc.Width = uint64_t(Width);
          desc.Height = uint32_t(Height);
          desc.DepthOrArraySize = 1;
          desc.MipLevels = 1;
          desc.Format = Format;
          desc.SampleDesc = {1, 0};
          // The video formats are written by a compute technique and need unordered access; the
          // others are drawn into as a render target.
          desc.Flags = video ? D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS : D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
          D3D12_SHADER_RESOURCE_VIEW_DESC srv;
          srv.Format = Format;
          srv.ViewDimension = kSRV_Texture2D;
          srv.Shader4ComponentMapping = 0x1688;
          srv.MipLevels = 1;
          hr = D3D12_CreateOrUpdate_Texture(
              QStringLiteral("GetCurrentRenderTargetData[") + QDate::currentDate().toString(Qt::ISODate) +
                  QStringLiteral("].Readback"),
              DestTexture, desc, srv, D3D12_HEAP_TYPE_READBACK, FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV,
              FD3D12_DescriptorHeap_CPU_RTV_RTs, D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0, 0);
        }
        if (SUCCEEDED(hr) && DestTexture.Resource()) {
          // A renderer busy past the lock's time-out is slow, not failed: tried again below.
          hr = VFW_E_TIMEOUT;
          if (EnterCriticalSection_Rendering(10000)) {
            // Leaves the lock on every way out of this block, including the early return and an
            // exception. The lock is also gone before the read-back below, so rendering can go on
            // while that waits.
            TScopeExit leave([this] { LeaveCriticalSection_Rendering(); });
            // The window closed while this waited.
            if (ProgramClosing.load() || !D3D12_DeviceIfReady()) return false;
            if (FBackbuffer_RenderTargetData.empty() || !FBackbuffer_RenderTargetData[0] ||
                !FBackbuffer_RenderTargetData[0]->RenderTargetTexture.Resource())
              hr = QMT_E_ACCESSDENIED;  // no finished frame
            else if (FD3D12_CommandManager_Graphics && FD3D12_CommandManager_Graphics->Lock(10000)) {
              HRESULT rec = D3D12_CommandManager_EnterBeginRecording(FD3D12_CommandManager_Graphics, false);
              if (SUCCEEDED(rec)) {
                const std::optional<D3D12_VIEWPORT> place = HeadPlaceInFrame(*this, Width, Height, FlipImage);
                hr = QMT_DrawTexturedQuad(
                    *this, DestTexture, 1.0f, FBackbuffer_RenderTargetData[0]->RenderTargetTexture, false,
                    QStringLiteral("GetCurrentRenderTargetData[") + DestTexture.DebugName + QLatin1Char(']'), 0,
                    FlipImage, place ? &*place : nullptr);
                // Here the time-out comes from the draw itself, not from a lock. Only this case
                // leads to the question below whether the technique can ever become ready.
                copyNotReady = hr == VFW_E_TIMEOUT;
                // The recording is ended even after a failed draw. Its result counts only if the
                // draw succeeded, so the first error is the one reported.
                const HRESULT ex = D3D12_CommandManager_EndExecuteAndLeave(FD3D12_CommandManager_Graphics);
                if (SUCCEEDED(hr) && FAILED(ex)) hr = ex;
              }
              FD3D12_CommandManager_Graphics->Unlock();
            }
          }
        }
        if (Readback && SUCCEEDED(hr)) {
          // Set back to the time-out so that a busy read-back manager causes another pass, not a
          // success without data.
          hr = VFW_E_TIMEOUT;
          TQMT_D3D12_Renderer_CommandManager* m = FD3D12_CommandManager_Readback;
          if (m && m->Lock(10000)) {
            HRESULT rec = D3D12_CommandManager_EnterBeginRecording(m, true);
            if (SUCCEEDED(rec)) {
              const HRESULT cp = D3D12_CopyTextureToReadbackHeap(DestTexture, m);
              hr = D3D12_CommandManager_EndExecuteAndLeave(m);
              if (FAILED(cp)) hr = cp;
            }
            m->Unlock();
          }
        }
        ok = SUCCEEDED(hr);
      }
      if (ok) break;
      if (copyNotReady && GlobalTechniqueCannotBecomeReady(copier)) {
        RendererLog(QStringLiteral("GetCurrentRenderTargetData() failed: the frame's copy technique cannot become "
                                   "ready (no technique, its base shader file is missing or it did not compile)"));
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // The limit is checked only between passes. One pass can itself wait up to 10 seconds at
      // each of its locks, so a call may last longer than kSlowReadbackMS.
      if (hr != VFW_E_TIMEOUT || GetGlobalMSecClock() > start + kSlowReadbackMS) break;
    }
    if (!ok) RendererLog(QStringLiteral("GetCurrentRenderTargetData() failed: ") + HResultToText(hr));
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("GetCurrentRenderTargetData() exception: ") + QString::fromUtf8(e.what()));
    return false;
  }
  return ok;
}
