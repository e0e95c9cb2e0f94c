/*
 * Turns a picture file or Qt resource into a prepared cache file and lends its pixels to threads
 * while they need them. AssignImage either reuses the cache file or decodes, scales and borders
 * the source, computes alpha and writes the cache file with mip levels and a PNG thumbnail; then
 * the pixels leave memory. EnterImageAccessArea reads them back, into a QImage or into upload-heap
 * tiles, and the last LeaveImageAccessArea frees them. ImageAccessCS guards the pixel state,
 * ThumbAccessCS the thumbnail, and g_LiveBitmapsLock the set through which ReloadPicturesOfKey
 * finds pictures.
 */
#include "render/objects/QMT_Bitmap.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Hooks.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"

#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/HookSlot.h"
#include "platform/PlatformThreads.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <future>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>
#include <chrono>
#include <stdexcept>

#include <mutex>
#include <set>

namespace {

const QString kLogTag = QStringLiteral("ORV Image manager");
// Edge in pixels of the square thumbnail; pictures that are not square leave part of it
// transparent.
constexpr int32_t kThumbSize = 128;

void ImageManagerLog(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

// Called by EnterImageAccessArea with the picture's RGBFileName when its cache file cannot be
// opened.
THookSlot<void (*)(const QString&)> g_RebuildHook{"PictureRebuildHook"};
// Every live picture, so a queued rebuild finds the pictures of its key; a picture leaves
// before it is freed, so the main thread never reloads a dead one.
std::recursive_mutex g_LiveBitmapsLock;
// The set is built at its first use, so it exists for the first constructor that asks for it. It
// does no locking itself: callers hold g_LiveBitmapsLock.
std::set<TQMT_Bitmap*>& LiveBitmaps() {
  static std::set<TQMT_Bitmap*> live;
  return live;
}

std::once_flag g_TextureCacheOnce;
// Stays null in an instance without CachedFileInfosManager; users of TextureCacheManager have to
// expect that.
TCachedFileAccessManager* g_TextureCache = nullptr;

// The tools library answers when it is loaded; the format table stands in for it otherwise.
uint32_t BytesPerPixel(uint32_t Format) {
  uint32_t v = DXGIFormatToBytesPerPixel(DXGI_FORMAT(Format));
  if (v == 0) v = DXGI_BitsPerPixel(DXGI_FORMAT(Format)) / 8;
  // Formats with fewer than 8 bits per pixel divide to 0; at least 1 is returned so that row sizes
  // do not collapse to nothing.
  return std::max<uint32_t>(1, v);
}

// The timed message box belongs to the main thread: a loading thread only posts it there.
void ShowLoadError(const QString& Text) {
  ImageManagerLog(Text);
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // Text is captured by value because the queued call runs after this function has returned. The
  // hook is looked up when the box is due, not when it is posted.
  const auto show = [Text] {
    if (TRendererMessageBoxHook h = RendererMessageBoxHook())
      h(Text, QStringLiteral("Error loading image"), MB_OKCANCEL, 20000);
  };
  if (QThread::currentThread() == app->thread())
    show();
  else
    QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}

// This test separates the two kinds of source throughout: a name with an extension is a file on
// disk, one without is a Qt resource.
bool HasExtension(const QString& Name) { return !ExtractFileExtEx(Name).isEmpty(); }

bool SameFileInfos(const TByHandleFileInformation& a, const TByHandleFileInformation& b) {
  return a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
         a.ftLastWriteTime == b.ftLastWriteTime && a.ftCreationTime == b.ftCreationTime;
}

// Size 0 stands for "no record", which is also how a resource looks, since no file information is
// read for it.
bool NothingRecorded(const TByHandleFileInformation& i) { return i.nFileSizeHigh == 0 && i.nFileSizeLow == 0; }

// The outermost rows and columns of a picture made transparent black.
void ClearBorder(QImage& Image) {
  const int32_t w = Image.width(), h = Image.height();
  if (w < 1 || h < 1) return;
  uchar* bits = Image.bits();
  const qsizetype stride = Image.bytesPerLine();
  // Four bytes per pixel are assumed here. The top and bottom rows are cleared whole, so the loop
  // below only needs the two outer pixels of the rows between them.
  std::memset(bits, 0, size_t(w) * 4);
  std::memset(bits + (h - 1) * stride, 0, size_t(w) * 4);
  for (int32_t y = 1; y < h - 1; ++y) {
    std::memset(bits + y * stride, 0, 4);
    std::memset(bits + y * stride + size_t(w - 1) * 4, 0, 4);
  }
}

// Copies Src (any size) bilinearly into the inner area (1, 1, w - 2, h - 2) of a transparent
// black ARGB picture of w x h.
QImage ResizeAndBorder(const QImage& Src, int32_t w, int32_t h) {
  QImage out(w, h, QImage::Format_ARGB32);
  // The target includes a border of one pixel on each side: 1026 x 514 leaves 1024 x 512 for the
  // picture.
  const int32_t iw = w - 2, ih = h - 2;
  if (iw < 1 || ih < 1) {
    out.fill(0);
    return out;
  }
  QImage s = Src;
  // 32-bit RGB rows already carry alpha 255: they are copied as they are.
  if (s.format() != QImage::Format_ARGB32 && s.format() != QImage::Format_RGB32)
    s = s.convertToFormat(QImage::Format_ARGB32);
  if (s.width() != iw || s.height() != ih) {
    // A tiny target from a large source goes through twice its size first.
    if ((w <= 4 || h <= 4) && (s.width() > 64 || s.height() > 64))
      s = s.scaled(2 * w, 2 * h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Does the final scaling, also after the intermediate step above; the copy below relies on s
    // being exactly iw x ih.
    s = s.scaled(iw, ih, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Smooth scaling may hand back another format, such as premultiplied alpha; the rows copied
    // below must be plain 32-bit ones.
    if (s.format() != QImage::Format_ARGB32 && s.format() != QImage::Format_RGB32)
      s = s.convertToFormat(QImage::Format_ARGB32);
  }
  uchar* bits = out.bits();
  const qsizetype stride = out.bytesPerLine();
  // Row y lands one row down and four bytes, one pixel, to the right. The new picture's memory
  // starts undefined, so the border still has to be cleared afterwards.
  for (int32_t y = 0; y < ih; ++y) std::memcpy(bits + (y + 1) * stride + 4, s.constScanLine(y), size_t(iw) * 4);
  ClearBorder(out);
  return out;
}

// The next level: each pixel the mean of the 2 x 2 pixels it halves (bilinear at exact halves).
QImage HalveImage(const QImage& Prev, int32_t w, int32_t h) {
  QImage out(w, h, QImage::Format_ARGB32);
  if (out.isNull()) return out;
  const uchar* src = Prev.constBits();
  const qsizetype ss = Prev.bytesPerLine();
  uchar* dst = out.bits();
  const qsizetype ds = out.bytesPerLine();
  const int32_t pw = Prev.width(), ph = Prev.height();
  for (int32_t y = 0; y < h; ++y) {
    // The clamps keep reads inside the source when it has no second row or column. With an odd
    // edge the last line is left out: 5 columns halve to 2, made from columns 0 to 3.
    const uchar* r0 = src + std::min(2 * y, ph - 1) * ss;
    const uchar* r1 = src + std::min(2 * y + 1, ph - 1) * ss;
    uchar* d = dst + y * ds;
    const auto* a = reinterpret_cast<const uint32_t*>(r0);
    const auto* b = reinterpret_cast<const uint32_t*>(r1);
    auto* o = reinterpret_cast<uint32_t*>(d);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t x0 = std::min(2 * x, pw - 1), x1 = std::min(2 * x + 1, pw - 1);
      // Two channels per 16-bit lane pair: four bytes summed cannot overflow a lane.
      const uint32_t lo = (a[x0] & 0x00FF00FFu) + (a[x1] & 0x00FF00FFu) + (b[x0] & 0x00FF00FFu) +
                          (b[x1] & 0x00FF00FFu) + 0x00020002u;
      const uint32_t hi = ((a[x0] >> 8) & 0x00FF00FFu) + ((a[x1] >> 8) & 0x00FF00FFu) +
                          ((b[x0] >> 8) & 0x00FF00FFu) + ((b[x1] >> 8) & 0x00FF00FFu) + 0x00020002u;
      // The shift pushes low bits of the upper lane into the lower one; the mask removes them
      // before the two halves are joined.
      o[x] = ((lo >> 2) & 0x00FF00FFu) | (((hi >> 2) & 0x00FF00FFu) << 8);
    }
  }
  return out;
}

// Fresh CPU heaps fault in page by page as the fill first writes them; one call takes the pages
// the fill is about to write at once (nothing where the system does not offer it).
void PrefaultForWriting(void* p, size_t n) {
#ifdef MADV_POPULATE_WRITE
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  // madvise wants a page-aligned start, so the range begins at the page that holds p: with
  // 4096-byte pages 0x1234 becomes 0x1000.
  const uintptr_t begin = uintptr_t(p) & ~(page - 1), end = uintptr_t(p) + n;
  // The result is ignored because this only saves time: if the call fails, the pages fault in
  // during the writing as usual.
  if (n > 0) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)p, (void)n;
#endif
}

// Reads a file from a position on into a list of pieces of memory, in as few calls as the system
// allows. A short read or an error stops it; the pieces after that keep what they held.
class TScatteredReader {
 public:
  TScatteredReader(const QString& FileName, int64_t Position)
      : FFile(open(QFile::encodeName(FileName).constData(), O_RDONLY | O_CLOEXEC)), FPos(Position) {
    // A failed open or a negative position turns the later Add and Flush calls into no-ops, so
    // callers need to ask Ok() only where it matters to them.
    FOk = FFile >= 0 && Position >= 0;
  }
  ~TScatteredReader() {
    if (FFile >= 0) close(FFile);
  }
  // A copy would close the same descriptor a second time.
  TScatteredReader(const TScatteredReader&) = delete;
  TScatteredReader& operator=(const TScatteredReader&) = delete;
  bool Ok() const { return FOk; }
  // Only notes the address and size; the memory must stay valid until the Flush that fills it.
  // Pieces are filled in the order they were added, from consecutive bytes of the file.
  void Add(void* Dest, size_t Count) {
    if (!FOk || Count == 0) return;
    FPieces.push_back({Dest, Count});
    // A full list is read at once. A rest below that number waits for an explicit Flush, since the
    // destructor does not read it.
    if (FPieces.size() >= kPiecesPerCall) Flush();
  }
  void Flush() {
    size_t at = 0;
    while (FOk && at < FPieces.size()) {
      const int n = int(std::min(FPieces.size() - at, kPiecesPerCall));
      const ssize_t got = preadv(FFile, FPieces.data() + at, n, FPos);
      // A signal interrupted the call before any byte arrived, so the same read is tried again.
      if (got < 0 && errno == EINTR) continue;
      // Zero means the end of the file while pieces still want bytes, which counts as a failure
      // just like an error.
      if (got <= 0) {
        FOk = false;
        break;
      }
      FPos += got;
      // A partial read continues inside the piece it stopped in.
      size_t left = size_t(got);
      while (at < FPieces.size() && left >= FPieces[at].iov_len) left -= FPieces[at++].iov_len;
      // With two pieces of 100 bytes and 150 read, the loop above passes the first piece and
      // leaves 50, so the second one goes on at its byte 50 with 50 to read.
      if (left > 0) {
        FPieces[at].iov_base = static_cast<uint8_t*>(FPieces[at].iov_base) + left;
        FPieces[at].iov_len -= left;
      }
    }
    FPieces.clear();
  }

 private:
  static constexpr size_t kPiecesPerCall = 1024;  // IOV_MAX on Linux
  int FFile = -1;
  int64_t FPos = 0;
  // Once false it stays false, and the reader accepts nothing more.
  bool FOk = false;
  std::vector<iovec> FPieces;
};

}  // namespace

// The handler runs with ImageAccessCS held and the entering thread already on the access list, so
// a Reload of that picture from inside it returns false. It has to put the work off.
void SetPictureRebuildHook(TPictureRebuildHook Hook) { g_RebuildHook.Set(Hook); }

// Returns how many pictures were reloaded; those with threads inside or unchanged sources do not
// count. Key must match RGBFileName exactly, case included, unlike in Equals. g_LiveBitmapsLock is
// taken first and each picture's ImageAccessCS after it, inside Reload.
int32_t ReloadPicturesOfKey(const QString& Key) {
  // Held across the reloads: a picture being freed waits here instead of going under them.
  std::scoped_lock lock(g_LiveBitmapsLock);
  int32_t count = 0;
  for (TQMT_Bitmap* b : LiveBitmaps())
    if (b->Properties().RGBFileName == Key && b->Reload()) ++count;
  return count;
}

TCachedFileAccessManager* TextureCacheManager() {
  // The decision is made once per process: if the manager is missing at the first call, later
  // calls return null as well.
  std::call_once(g_TextureCacheOnce, [] {
    if (!CachedFileInfosManager) return;  // only the first instance keeps caches
    g_TextureCache = new TCachedFileAccessManager(QStringLiteral("TextureCache"), QStringLiteral("ORV_CI_"));
    g_TextureCache->Load();
  });
  return g_TextureCache;
}

// Once the cache has been created, the used once flag keeps it from being made again: later calls
// of TextureCacheManager return null.
void QMT_Bitmap_Finalization() {
  delete g_TextureCache;
  g_TextureCache = nullptr;
}

QString AlphaCalcMethodDescription(TAlphaCalcMethod Method) {
  static const char* const texts[] = {
      "Color-map: Image-Alpha",           "Color-map: A = 1, if (color <> 0)", "Color-map: A = 1",
      "Color-map: A = R",                 "Color-map: A = G",                  "Color-map: A = B",
      "Color-map: A = mean average(RGB)", "Color-map: A = min(RGB)",           "Color-map: A = max(RGB)",
      "Color-map: A = sum(RGB)",          "Color-map: RGB without Alpha"};
  // The method's number is the index into the table, so the texts have to stay in the order of the
  // enumeration. Other numbers give an empty string.
  const int32_t i = int32_t(Method);
  return i >= 0 && i <= 10 ? QString::fromLatin1(texts[i]) : QString();
}

// Gives the alpha for one pixel from a colour, which CalculateAlpha takes from the alpha picture
// if there is one. The neighbour rule comes before the method: with it set, even acmOne yields 0.
uint8_t AlphaCalcMethodValue(TAlphaCalcMethod Method, uint8_t R, uint8_t G, uint8_t B, bool NeighbourZero) {
  if (NeighbourZero) return 0;
  switch (Method) {
    case acmOneIfColorNotZero: return (R | G | B) ? 255 : 0;
    case acmOne: return 255;
    case acmEqualColorR: return R;
    case acmEqualColorG: return G;
    case acmEqualColorB: return B;
    case acmColorRGBInterpolate: return uint8_t((int32_t(R) + G + B) / 3);
    case acmColorRGBMin: return std::min({R, G, B});
    case acmColorRGBMax: return std::max({R, G, B});
    // Added as int32_t and capped: 200 + 100 + 50 = 350 becomes 255 instead of wrapping around.
    case acmSumRGB: return uint8_t(std::min(int32_t(R) + G + B, 255));
    default: return 255;
  }
}

// Compares what determines the prepared pixels; file names ignore case. A new property that
// changes the result belongs here and in CacheFileNameFor, or an old cache file would be taken for
// the new settings.
bool TQMT_BitmapProperties::Equals(const TQMT_BitmapProperties& o) const {
  return RGBFileName.compare(o.RGBFileName, Qt::CaseInsensitive) == 0 &&
         AlphaFileName.compare(o.AlphaFileName, Qt::CaseInsensitive) == 0 && MaxWidth == o.MaxWidth &&
         MaxHeight == o.MaxHeight && StretchToExtends == o.StretchToExtends &&
         MirrorBordersRGB == o.MirrorBordersRGB && MirrorBordersAlpha == o.MirrorBordersAlpha &&
         ModulateAlphaImageWithRGB == o.ModulateAlphaImageWithRGB &&
         ImageAlphaZeroIfNeighborPixelZero == o.ImageAlphaZeroIfNeighborPixelZero &&
         ImageAlphaCalcMethod == o.ImageAlphaCalcMethod && Format == o.Format;
}

bool ReadBitmapCacheHeader(TQMTFileStream& Stream, TQMT_BitmapStreamsData& Data) {
  if (!Stream.IsOpen()) return false;
  Stream.SetPosition(0);
  const int32_t len = Stream.ReadInteger();
  // Checked before the buffer is made, so a damaged length cannot cause a huge allocation.
  if (len != kQMT_BitmapCacheHeader.size()) return false;
  QByteArray text(len * 2, '\0');
  if (Stream.ReadBuffer(text.data(), uint32_t(text.size())) != uint32_t(text.size())) return false;
  const QString header = QString::fromUtf16(reinterpret_cast<const char16_t*>(text.constData()), len);
  if (header.compare(kQMT_BitmapCacheHeader, Qt::CaseInsensitive) != 0) return false;
  // Read into a local copy: Data keeps its old contents unless every check passes.
  TQMT_BitmapStreamsData d;
  if (Stream.ReadBuffer(&d, sizeof(d)) != sizeof(d)) return false;
  // A record that promises more than the file holds, or nonsense sizes, makes the file invalid.
  const int64_t size = Stream.Size();
  const auto fits = [&](int64_t pos, int64_t len) { return pos >= 0 && len >= 0 && pos + len <= size; };
  if (d.TotalWidth < 0 || d.TotalHeight < 0 || d.OriginalLines < 0 || d.OriginalBytesPerLine < 0 ||
      d.HighMipIndex < -1 || d.HighMipIndex >= kQMT_BitmapMipLevels ||
      !fits(kQMT_BitmapCachePixelsPos, int64_t(d.OriginalLines) * d.OriginalBytesPerLine) ||
      !fits(kQMT_BitmapCachePixelsPos, d.OriginalBytesPerLine) ||  // even without lines one row must fit
      d.OriginalBytesPerLine < int64_t(d.TotalWidth) * 4 || d.OriginalLines < d.TotalHeight)
    return false;
  // Levels above HighMipIndex are not in use and are not checked.
  for (int32_t i = 0; i <= d.HighMipIndex; ++i)
    if (d.MipWidth[i] < 0 || d.MipHeight[i] < 0 || !fits(d.MipStreamStartPos[i], d.MipStreamLength[i]))
      return false;
  Data = d;
  return true;
}

// ---- picture source

TQMT_Bitmap::TQMT_Bitmap() : FRenderer(GlobalRenderer.load()) {
  std::scoped_lock lock(g_LiveBitmapsLock);
  // From here on ReloadPicturesOfKey can find the picture.
  LiveBitmaps().insert(this);
}

TQMT_Bitmap::~TQMT_Bitmap() {
  {
    std::scoped_lock lock(g_LiveBitmapsLock);
    // The set's lock is given up before ImageAccessCS is taken below, so the two are not held in
    // the opposite order to ReloadPicturesOfKey.
    LiveBitmaps().erase(this);
  }
  // Gives back this thread's own entry; otherwise the loop below could wait for the very thread
  // that runs it.
  LeaveImageAccessArea();
  // Other threads still inside keep their data: wait for them, never free under them.
  int32_t waited = 0;
  while (ThreadsInside() > 0) {
    // With 50 ms per round the message is repeated about every half second, not on each round.
    if (waited++ % 10 == 0)
      ImageManagerLog(QStringLiteral("Waiting for other threads to leave rawdata of [") + FProperties.RGBFileName +
                      QStringLiteral("]"));
    QThread::msleep(50);
  }
  std::lock_guard lock(ImageAccessCS);
  ReleaseTransferObjects();
  CloseCacheFile();
}

// Counts entries, not distinct threads: one that entered twice counts twice. The lock is held only
// for the count, so that others can leave between two polls of the destructor.
int32_t TQMT_Bitmap::ThreadsInside() {
  std::lock_guard lock(ImageAccessCS);
  return int32_t(ImageAccessThreadList.size());
}

// The result includes the border of one pixel on each side. Without stretching the proportions
// stay and nothing is enlarged: 2000 x 1000 with limits of 1024 x 1024 gives the factors 0.512 and
// 1, so 1024 x 512 and with the border 1026 x 514.
QSize TQMT_Bitmap::CalcTargetSize(const TQMT_BitmapProperties& P, int32_t sw, int32_t sh, bool AsAlpha,
                                  int32_t TotalW, int32_t TotalH) {
  if (sw <= 0 || sh <= 0) return {};
  // An alpha picture takes the size of the finished colour picture, border included, so that both
  // can be walked pixel by pixel.
  if (AsAlpha) return {TotalW, TotalH};
  // Limits of 0 or 1 in both directions mean "no limit".
  if (P.MaxWidth <= 1 && P.MaxHeight <= 1) return {sw + 2, sh + 2};
  if (P.StretchToExtends) return {int32_t(P.MaxWidth) + 2, int32_t(P.MaxHeight) + 2};
  const float fx = P.MaxWidth < uint32_t(sw) ? float(P.MaxWidth) / float(sw) : 1.0f;
  const float fy = P.MaxHeight < uint32_t(sh) ? float(P.MaxHeight) / float(sh) : 1.0f;
  const float f = std::min({fx, fy, 1.0f});
  return {int32_t(std::nearbyint(double(sw) * f)) + 2, int32_t(std::nearbyint(double(sh) * f)) + 2};
}

void TQMT_Bitmap::CalcThumbRect(QRect& aRect, int32_t sWidth, int32_t sHeight, int32_t Width, int32_t Height,
                                int32_t /*BorderWidth*/) {
  int32_t l = 0, t = 0, r = Width, b = Height;
  // Fits the source centred into the area. For 200 x 100 in 128 x 128 the strip above and below is
  // (128 - 64) / 2 = 32, leaving rows 32 to 95. A square source or a height of 0 takes the whole
  // area.
  if (sWidth != sHeight && sHeight > 0) {
    const float x = float(sWidth) / float(sHeight);
    if (x > 1) {
      const int32_t d = int32_t((float(Height) - float(Height) / x) / 2);
      t += d, b -= d;
    } else {
      const int32_t d = int32_t((float(Width) - float(Width) * x) / 2);
      l += d, r -= d;
    }
  }
  // The two-point constructor counts the second point as inside, hence the - 1.
  aRect = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

void TQMT_Bitmap::FillBorder(QImage& Img, bool MirrorRGB, bool MirrorAlpha) {
  const int32_t w = Img.width(), h = Img.height();
  // Below 3 pixels there is no inner edge to copy from.
  if (w < 3 || h < 3) return;
  uchar* bits = Img.bits();
  const qsizetype stride = Img.bytesPerLine();
  auto px = [&](int32_t x, int32_t y) { return reinterpret_cast<uint32_t*>(bits + y * stride) + x; };
  // Channels that are not mirrored are written as 0, not left as they were: with only MirrorRGB
  // set, the border gets colour with alpha 0.
  const uint32_t mask = (MirrorRGB ? 0x00FFFFFFu : 0) | (MirrorAlpha ? 0xFF000000u : 0);
  // A border pixel takes the opposite inner edge: row 1 goes to the bottom row.
  auto copy = [&](int32_t dx, int32_t dy, int32_t sx, int32_t sy) { *px(dx, dy) = *px(sx, sy) & mask; };
  for (int32_t x = 0; x < w; ++x) {
    copy(x, h - 1, x, 1);
    copy(x, 0, x, h - 2);
  }
  for (int32_t y = 1; y <= h - 2; ++y) {
    copy(0, y, w - 2, y);
    copy(w - 1, y, 1, y);
  }
}

QString TQMT_Bitmap::CacheFileNameFor(const TQMT_BitmapProperties& P, const QString& Folder) {
  const auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
  // Each property that Equals compares goes into the name, so different settings get different
  // files. Limits of 1024 x 1024 with only MirrorBordersRGB set, method 0 and format 87 start with
  // "1024x1024-01000087".
  const QString part = QString::number(P.MaxWidth) + QLatin1Char('x') + QString::number(P.MaxHeight) +
                       QLatin1Char('-') + b(P.StretchToExtends) + b(P.MirrorBordersRGB) + b(P.MirrorBordersAlpha) +
                       b(P.ModulateAlphaImageWithRGB) + b(P.ImageAlphaZeroIfNeighborPixelZero) +
                       QString::number(int32_t(P.ImageAlphaCalcMethod)) + QString::number(P.Format) +
                       ShortenFileNameWithHash(P.AlphaFileName, 50, true) +
                       ShortenFileNameWithHash(P.RGBFileName, 50, true) + QStringLiteral(".raw");
  return ShortenFileNameWithHash(Folder + QStringLiteral("ORV_CI_") + part, 250, false);
}

bool TQMT_Bitmap::IsUpToDate(bool CheckForFileChangesOnly) {
  // With CheckForFileChangesOnly the picture need not be ready; AssignImage uses this while it
  // decides whether a cache file can be reused.
  if (!CheckForFileChangesOnly && (!FReady || FNeedsToReBuild)) return false;
  // Without a record there is nothing to compare, so resources count as unchanged.
  if (NothingRecorded(FCachedByHandlFileInfos_RGB)) return true;
  TByHandleFileInformation now;
  ReadByHandleFileInfos(FProperties.RGBFileName, now);
  if (!SameFileInfos(now, FCachedByHandlFileInfos_RGB)) return false;
  if (!FProperties.AlphaFileName.isEmpty() && !NothingRecorded(FCachedByHandlFileInfos_A)) {
    ReadByHandleFileInfos(FProperties.AlphaFileName, now);
    if (!SameFileInfos(now, FCachedByHandlFileInfos_A)) return false;
  }
  return true;
}

bool TQMT_Bitmap::IsPreparedAndUnchanged(const TQMT_BitmapProperties& Infos, bool OnlyFileChanges) {
  // The flags and the properties come first, so the file system is asked only if they already
  // match.
  return (OnlyFileChanges || (FReady && !FNeedsToReBuild)) && FProperties.Equals(Infos) &&
         IsUpToDate(OnlyFileChanges);
}

void TQMT_Bitmap::RecordSourceFileInfos() {
  // Old records are cleared first; otherwise a change from a file to a resource would keep the
  // file's data and the comparison would run against the wrong source.
  FCachedByHandlFileInfos_RGB = {};
  FCachedByHandlFileInfos_A = {};
  if (HasExtension(FProperties.RGBFileName)) ReadByHandleFileInfos(FProperties.RGBFileName, FCachedByHandlFileInfos_RGB);
  if (HasExtension(FProperties.AlphaFileName))
    ReadByHandleFileInfos(FProperties.AlphaFileName, FCachedByHandlFileInfos_A);
}

void TQMT_Bitmap::CloseCacheFile() { BitmapStream.reset(); }

bool TQMT_Bitmap::OpenCacheFile() {
  std::lock_guard lock(ImageAccessCS);
  // A stream still open is dropped even if the new opening fails; a null BitmapStream then tells
  // the mip queries that there is no data.
  CloseCacheFile();
  if (FTempBufferFileName.isEmpty() || !QFile::exists(FTempBufferFileName)) return false;
  auto s = std::make_unique<TQMTFileStream>(FTempBufferFileName, fmOpenRead, true, false);
  // The stream is local until the header is accepted, so an invalid file is closed again on return
  // and FStreamData keeps its values.
  if (!s->IsOpen() || !ReadBitmapCacheHeader(*s, FStreamData)) return false;
  FStreamDataStreamPos = kQMT_BitmapCacheDataPos;
  // The stored totals include the border; FWidth and FHeight are the picture alone.
  FWidth = FStreamData.TotalWidth - 2;
  FHeight = FStreamData.TotalHeight - 2;
  BitmapStream = std::move(s);
  return true;
}

bool TQMT_Bitmap::LoadSourcePicture(const QString& Name, bool AsAlpha, QImage& Out) {
  QImage decoded, bordered;
  // Beyond the renderer's largest texture (or any sane size) the picture is refused, not built.
  const int32_t limit = FRenderer ? FRenderer->FMaxTextureSize : 16384;
  // Where the decoder announces a size that needs no scaling and rows the cache keeps as they are,
  // it decodes straight into the inner area of the bordered picture: one whole copy fewer.
  // The decoder's own allocation limit still holds: a larger picture takes the decoder's road,
  // which refuses it.
  const auto read = [&](QImageReader& reader) {
    // Size and format are asked for before decoding, so a picture that does not fit the direct way
    // is not decoded twice.
    const QSize n = reader.size();
    const QImage::Format f = reader.imageFormat();
    const int64_t bytes = (int64_t(n.width()) + 2) * (int64_t(n.height()) + 2) * 4;
    const int allowed = QImageReader::allocationLimit();
    // The allocation limit is given in megabytes, hence the shift by 20; 0 or less means no limit.
    // The byte count includes the border.
    if (n.isValid() && n.width() <= limit && n.height() <= limit && (allowed <= 0 || bytes <= int64_t(allowed) << 20) &&
        (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32) &&
        CalcTargetSize(FProperties, n.width(), n.height(), AsAlpha, FStreamData.TotalWidth, FStreamData.TotalHeight) ==
            n + QSize(2, 2)) {
      bordered = QImage(n.width() + 2, n.height() + 2, QImage::Format_ARGB32);
      if (!bordered.isNull()) {
        // One row down and one pixel in: the decoder writes to where the picture belongs, using
        // the bordered picture's stride.
        uchar* inner = bordered.bits() + bordered.bytesPerLine() + 4;
        // This QImage only wraps the memory of bordered and does not own it, so bordered has to
        // live as long as decoded is used.
        decoded = QImage(inner, n.width(), n.height(), bordered.bytesPerLine(), f);
        const bool ok = reader.read(&decoded);
        // A decoder that made a picture of its own leaves the bordered one unused.
        if (!ok || decoded.constBits() != inner || decoded.format() != f || decoded.size() != n) bordered = QImage();
        return ok;
      }
    }
    return reader.read(&decoded);
  };
  if (HasExtension(Name)) {
    if (!FileExistsEx(Name)) return false;
    QImageReader reader(Name);
    // Orientation data in the file is not applied, so the decoded size remains the one the reader
    // announced.
    reader.setAutoTransform(false);
    // Counts attempts, failed ones included.
    ++FDecodeCount;
    if (!read(reader) || decoded.isNull()) {
      ShowLoadError(Name + QStringLiteral(" could not be loaded") + QStringLiteral(" (") + reader.errorString() +
                    QLatin1Char(')'));
      return false;
    }
  } else {
    // A program resource: the Qt resource of that name.
    QImageReader reader(QStringLiteral(":/") + Name);
    ++FDecodeCount;
    if (!read(reader) || decoded.isNull()) {
      ShowLoadError(Name + QStringLiteral(" could not be loaded from resource"));
      return false;
    }
  }
  // Only the colour picture describes the original size; the alpha picture loaded after it must
  // not overwrite these values.
  if (!AsAlpha) {
    FStreamData.OriginalWidth = decoded.width();
    FStreamData.OriginalHeight = decoded.height();
    FStreamData.OriginalAspectRatio = double(decoded.width()) / double(std::max(decoded.height(), 1));
  }
  const QSize t = CalcTargetSize(FProperties, decoded.width(), decoded.height(), AsAlpha, FStreamData.TotalWidth,
                                 FStreamData.TotalHeight);
  // The scaled size counts here, without the border: a source larger than the limit still passes
  // if MaxWidth and MaxHeight bring it below.
  if (t.width() - 2 > limit || t.height() - 2 > limit) {
    ImageManagerLog(QStringLiteral("Image too large (") + QString::number(t.width()) + QLatin1Char('x') +
                    QString::number(t.height()) + QStringLiteral("): ") + ExtractFileNameEx(Name));
    return false;
  }
  ImageManagerLog(QStringLiteral("Resizing / bordering ") + ExtractFileNameEx(Name));
  // The decoder has already filled the inner area, so only the border with its undefined memory is
  // left to clear.
  if (!bordered.isNull() && bordered.size() == t) {
    ClearBorder(bordered);
    Out = bordered;
  } else {
    Out = ResizeAndBorder(decoded, t.width(), t.height());
  }
  return true;
}

void TQMT_Bitmap::CalculateAlpha(const QImage* Alpha) {
  // Order matters: colours are first multiplied by the alpha picture, then alpha is computed, then
  // colours are multiplied by that alpha if there is no alpha picture, and last the border is
  // filled from the finished inner edge. The loops that write leave out the border.
  const int32_t w = FBitmap.width(), h = FBitmap.height();
  const TQMT_BitmapProperties& p = FProperties;
  uchar* bits = FBitmap.bits();  // detaches once, not per pixel
  const qsizetype stride = FBitmap.bytesPerLine();
  const uchar* abits = Alpha ? Alpha->constBits() : nullptr;
  const qsizetype astride = Alpha ? Alpha->bytesPerLine() : 0;
  const auto row = [&](int32_t y) { return reinterpret_cast<TRGBA8Color*>(bits + y * stride); };
  const auto arow = [&](int32_t y) { return reinterpret_cast<const TRGBA8Color*>(abits + y * astride); };
  if (p.ModulateAlphaImageWithRGB && Alpha) {
    ImageManagerLog(QStringLiteral("Modulating RGB with alpha-image(RGB): ") + ExtractFileNameEx(p.AlphaFileName));
    for (int32_t y = 1; y < h - 1; ++y) {
      TRGBA8Color* d = row(y);
      const TRGBA8Color* s = arow(y);
      for (int32_t x = 1; x < w - 1; ++x)
        d[x].B = uint8_t(d[x].B * s[x].B / 255), d[x].G = uint8_t(d[x].G * s[x].G / 255),
        d[x].R = uint8_t(d[x].R * s[x].R / 255);
    }
  }
  ImageManagerLog(QStringLiteral("Calculating alpha-channel: ") + ExtractFileNameEx(p.RGBFileName));
  // The picture's own alpha stays as it is without an alpha picture.
  const bool alphaStep =
      p.ImageAlphaCalcMethod != acmRGBWithoutAlpha && (p.ImageAlphaCalcMethod != acmImage || Alpha);
  if (alphaStep) {
    // The neighbour rule reads the picture's colours, which this pass does not change.
    const bool rule = p.ImageAlphaZeroIfNeighborPixelZero;
    std::vector<uint8_t> black;
    if (rule) {
      // One black flag per pixel, made once, since each pixel is looked at by up to nine
      // neighbours below.
      black.assign(size_t(w) * size_t(h), 0);
      for (int32_t y = 0; y < h; ++y) {
        const TRGBA8Color* c = row(y);
        for (int32_t x = 0; x < w; ++x) black[size_t(y) * w + x] = (c[x].R | c[x].G | c[x].B) == 0;
      }
    }
    for (int32_t y = 1; y < h - 1; ++y) {
      TRGBA8Color* d = row(y);
      // Without an alpha picture the method works on the picture's own colours. The black flags
      // come from the colour picture in both cases.
      const TRGBA8Color* s = Alpha ? arow(y) : d;
      for (int32_t x = 1; x < w - 1; ++x) {
        if (p.ImageAlphaCalcMethod == acmImage) {
          d[x].A = s[x].A;
          continue;
        }
        // The window of 3 x 3 includes the pixel itself and is cut to the inner area; the border
        // is still black here and would otherwise make the whole edge transparent.
        bool nz = false;
        if (rule)
          for (int32_t ny = std::max(y - 1, 1); ny <= std::min(y + 1, h - 2) && !nz; ++ny)
            for (int32_t nx = std::max(x - 1, 1); nx <= std::min(x + 1, w - 2) && !nz; ++nx)
              nz = black[size_t(ny) * w + nx] != 0;
        d[x].A = AlphaCalcMethodValue(p.ImageAlphaCalcMethod, s[x].R, s[x].G, s[x].B, nz);
      }
    }
  }
  // With an alpha picture the colours were already multiplied above, so this is for the other case
  // only.
  if (p.ModulateAlphaImageWithRGB && !Alpha) {
    ImageManagerLog(QStringLiteral("Pre modulating RGB with alpha: ") + ExtractFileNameEx(p.AlphaFileName));
    for (int32_t y = 1; y < h - 1; ++y) {
      TRGBA8Color* d = row(y);
      for (int32_t x = 1; x < w - 1; ++x)
        d[x].B = uint8_t(d[x].B * d[x].A / 255), d[x].G = uint8_t(d[x].G * d[x].A / 255),
        d[x].R = uint8_t(d[x].R * d[x].A / 255);
    }
  }
  // A stretched picture keeps its transparent black border whatever the mirror settings say.
  if (!p.StretchToExtends) FillBorder(FBitmap, p.MirrorBordersRGB, p.MirrorBordersAlpha);
}

void TQMT_Bitmap::WriteCacheFile() {
  const QString part = ExtractFileNameEx(FTempBufferFileName);
  QFile::remove(FTempBufferFileName);
  {
    // Made empty here and then opened for writing: a create through the stream truncates the new
    // file, which makes the file system write it back synchronously when it is closed.
    QFile fresh(FTempBufferFileName);
    // NewOnly fails if the old file could not be removed, so old contents are not mixed with new
    // ones.
    if (!fresh.open(QIODevice::WriteOnly | QIODevice::NewOnly))
      throw std::runtime_error("Imagebitmap Cache-file saving failed");
  }
  TQMTFileStream s(FTempBufferFileName, fmOpenReadWrite, true, true);
  if (!s.IsOpen()) throw std::runtime_error("Imagebitmap Cache-file saving failed");
  const auto put = [&](const void* data, int64_t n) {
    // A short write throws, which keeps AssignImage from marking the picture ready.
    if (n > 0 && s.WriteBuffer(data, uint32_t(n)) != uint32_t(n))
      throw std::runtime_error("Imagebitmap Cache-file saving failed");
  };
  // Length, UTF-16 header text, data record, pixels: ReadBitmapCacheHeader reads the first three
  // in this same order.
  const int32_t len = int32_t(kQMT_BitmapCacheHeader.size());
  put(&len, 4);
  put(kQMT_BitmapCacheHeader.utf16(), len * 2);
  TQMT_BitmapStreamsData& d = FStreamData;
  // The record written first carries a row size of 0, which ReadBitmapCacheHeader rejects as too
  // small for the width. A file whose writing breaks off is therefore not accepted later.
  d.OriginalBytesPerLine = 0;
  for (int32_t i = 0; i < kQMT_BitmapMipLevels; ++i)
    d.MipWidth[i] = d.MipHeight[i] = d.MipStreamStartPos[i] = d.MipStreamLength[i] = d.MipBytesPerLine[i] = 0;
  // Kept so that the finished record can be written over this one at the end.
  FStreamDataStreamPos = int32_t(s.Position());
  put(&d, sizeof(d));
  const uint32_t bpp = BytesPerPixel(FProperties.Format);
  d.OriginalSurfaceWidth = d.TotalWidth;
  d.OriginalSurfaceHeight = d.TotalHeight;
  d.OriginalLines = FBitmap.height();
  d.OriginalBytesPerLine = int32_t(std::lround(double(bpp) * d.TotalWidth));
  // The levels are halved on another thread while the full picture goes to the file.
  std::future<std::vector<QImage>> levels = std::async(std::launch::async, [src = FBitmap] {
    std::vector<QImage> out;
    int32_t w = src.width(), h = src.height();
    QImage prev = src;
    while (w > 0 && h > 0 && out.size() < size_t(kQMT_BitmapMipLevels)) {
      // Each level is made from the one before. The last entry is an empty picture, pushed when a
      // side reaches 0, so the list lines up with the levels counted below: 4 x 2 gives 2 x 1 and
      // then an empty 1 x 0.
      w /= 2, h /= 2;
      out.push_back(w > 0 && h > 0 ? HalveImage(prev, w, h) : QImage());
      prev = out.back();
    }
    return out;
  });
  ImageManagerLog(QStringLiteral("Saving image cache-file: ") + part);
  // Rows stored at the picture's own stride go in one write: the file system then takes them in
  // large pieces instead of one row at a time.
  const auto putRows = [&](const QImage& im, int32_t bytesPerLine) {
    // The size limit keeps the count within the 32 bits that put passes on; larger pictures go row
    // by row.
    if (bytesPerLine == im.bytesPerLine() && int64_t(bytesPerLine) * im.height() < 0x7FFFFFFF) {
      put(im.constBits(), int64_t(bytesPerLine) * im.height());
      return;
    }
    for (int32_t y = 0; y < im.height(); ++y) put(im.constScanLine(y), std::min<int64_t>(bytesPerLine, im.bytesPerLine()));
  };
  try {
    putRows(FBitmap, d.OriginalBytesPerLine);
  } catch (...) {
    levels.wait();
    throw;
  }
  ImageManagerLog(QStringLiteral("Creating MipMaps: ") + part);
  // An exception from the halving thread comes out here.
  const std::vector<QImage> made = levels.get();
  int32_t w = d.TotalWidth, h = d.TotalHeight;
  d.HighMipIndex = -1;
  while (w > 0 && h > 0 && d.HighMipIndex <= 19) {
    // The level that reaches 0 still gets an index: 4 x 2 ends with HighMipIndex = 1, where level
    // 1 is 1 x 0 with stream length 0.
    const int32_t i = ++d.HighMipIndex;
    w /= 2, h /= 2;
    ImageManagerLog(QStringLiteral("Resizing to MipMap[") + QString::number(i) + QStringLiteral("]: ") +
                    QString::number(w) + QLatin1Char('x') + QString::number(h) + QStringLiteral("  ") + part);
    d.MipWidth[i] = d.MipSurfaceWidth[i] = w;
    d.MipHeight[i] = d.MipSurfaceHeight[i] = d.MipLines[i] = h;
    d.MipStreamStartPos[i] = int32_t(s.Position());
    d.MipBytesPerLine[i] = int32_t(std::lround(double(bpp) * w));
    ImageManagerLog(QStringLiteral("Saving mipmap[") + QString::number(i) + QStringLiteral("] to cache-file: ") + part);
    if (size_t(i) < made.size() && !made[size_t(i)].isNull()) putRows(made[size_t(i)], d.MipBytesPerLine[i]);
    // Taken from the position reached, so a level that wrote nothing has length 0.
    d.MipStreamLength[i] = int32_t(s.Position()) - d.MipStreamStartPos[i];
  }
  // The positions and lengths are known only now. Writing over the first record is what makes the
  // file valid, so it has to come last.
  s.SetPosition(FStreamDataStreamPos);
  put(&d, sizeof(d));
}

// Runs on its own thread beside WriteCacheFile. It reads FBitmap and the two totals, which
// WriteCacheFile leaves alone, and writes only thumbnail members; both have to keep to that.
void TQMT_Bitmap::SaveThumbnail() {
  ImageManagerLog(QStringLiteral("Calculating thumbnail: ") + ExtractFileNameEx(FProperties.RGBFileName));
  FThumbnailSize = kThumbSize;
  QRect r;
  CalcThumbRect(r, FStreamData.TotalWidth, FStreamData.TotalHeight, kThumbSize, kThumbSize, 0);
  FThumbRect_Aspectratio = double(r.width()) / double(std::max(r.height(), 1));
  // The picture is drawn at the origin, so the centring offset from CalcThumbRect is dropped and
  // only the size is kept.
  FThumbRect = QRect(0, 0, r.width(), r.height());
  QImage thumb(kThumbSize, kThumbSize, QImage::Format_ARGB32);
  thumb.fill(0);
  const QImage small = FBitmap.scaled(r.width(), r.height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  {
    // The inner block ends the painter before the picture is saved.
    QPainter p(&thumb);
    // Copies the pixels with their alpha instead of blending them with the empty ground.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, small);
  }
  // Removed first, so that a failed save does not leave the thumbnail of an earlier preparation.
  QFile::remove(FTempBufferFileNameThumbnail);
  // A thumbnail that cannot be saved costs only the thumbnail: the picture itself is complete.
  if (!thumb.save(FTempBufferFileNameThumbnail, "PNG"))
    ImageManagerLog(QStringLiteral("Thumbnail could not be saved: ") + FTempBufferFileNameThumbnail);
}

// Frees the pixels but leaves FReady alone: the picture stays prepared, and the next entry reads
// it from the cache file again.
void TQMT_Bitmap::FreeAreaData() {
  CloseCacheFile();
  FBitmap = QImage();
  ReleaseTransferObjects();
  FInBitmap = FInTransfer = false;
}

void TQMT_Bitmap::AssignImage(const TQMT_BitmapProperties& Infos) {
  std::lock_guard lock(ImageAccessCS);
  // A new picture has no record yet. The state of its sources is taken here, so that the file-only
  // check further down has something to compare and an existing cache file can be reused.
  if (NothingRecorded(FCachedByHandlFileInfos_RGB) && NothingRecorded(FCachedByHandlFileInfos_A)) {
    const TQMT_BitmapProperties keep = FProperties;
    FProperties = Infos;
    RecordSourceFileInfos();
    if (!FReady) FProperties = keep;
  }
  if (IsPreparedAndUnchanged(Infos, false)) {
    FReloaded = false;
    return;
  }
  {
    // Together: a thumbnail read now is either the last one, dropped here, or waits for this one.
    std::lock_guard t(ThumbAccessCS);
    // ThumbAccessCS is taken inside ImageAccessCS; code that needs both has to keep this order.
    FReady = false;
    FThumbnailBitmap = QImage();
  }
  FWidth = FHeight = 0;
  // With totals of 0 ImagePixelColorAt returns 0 for any position until a new size is known.
  FStreamData.TotalWidth = FStreamData.TotalHeight = 0;
  FProperties = Infos;
  // The first preparation does not count as a reload; FirstLoading is cleared only at the end of a
  // successful run.
  FReloaded = !FirstLoading;
  FreeAreaData();
  if ((HasExtension(Infos.RGBFileName) && !FileExistsEx(Infos.RGBFileName)) ||
      (HasExtension(Infos.AlphaFileName) && !FileExistsEx(Infos.AlphaFileName)))
    return;
  TCachedFileAccessManager* cache = TextureCacheManager();
  // Without the texture cache (a second instance) the files go to the temporary folder.
  const QString folder = cache ? cache->CacheLocation() : QDir::tempPath() + QLatin1Char('/');
  FTempBufferFileName = CacheFileNameFor(FProperties, folder);
  // Cuts off the four characters of ".raw".
  FTempBufferFileNameThumbnail = FTempBufferFileName.left(FTempBufferFileName.size() - 4) + QStringLiteral("_Thumb.png");
  // The cache file is opened only to check it and to fetch the sizes. It is closed again below,
  // and EnterImageAccessArea opens it when pixels are needed.
  if (!FNeedsToReBuild && IsPreparedAndUnchanged(Infos, true) && OpenCacheFile()) {
    FThumbnailSize = kThumbSize;
    QRect r;
    CalcThumbRect(r, FStreamData.TotalWidth, FStreamData.TotalHeight, kThumbSize, kThumbSize, 0);
    FThumbRect_Aspectratio = double(r.width()) / double(std::max(r.height(), 1));
    // The thumbnail file holds the picture at the origin: so does its rectangle.
    FThumbRect = QRect(0, 0, r.width(), r.height());
    FReady = true;
    CloseCacheFile();
  } else {
    // Recorded before decoding: a source that changes meanwhile then differs from the record and
    // is prepared again at the next check.
    RecordSourceFileInfos();
    const int64_t start = GetGlobalMSecClock();
    const QString name = ExtractFileNameEx(FProperties.RGBFileName);
    ImageManagerLog(QStringLiteral("Preparing image: ") + name);
    if (!LoadSourcePicture(FProperties.RGBFileName, false, FBitmap)) {
      // The next assignment then goes past the cache file and decodes again.
      FNeedsToReBuild = true;
      FBitmap = QImage();
      return;
    }
    // The totals have to be set before the alpha picture is loaded, because CalcTargetSize scales
    // it to them.
    FStreamData.TotalWidth = FBitmap.width();
    FStreamData.TotalHeight = FBitmap.height();
    FWidth = FStreamData.TotalWidth - 2;
    FHeight = FStreamData.TotalHeight - 2;
    FStreamData.AspectRatio = double(FWidth) / double(std::max(FHeight, 1));
    QImage alpha;
    if (!FProperties.AlphaFileName.isEmpty()) {
      if (!LoadSourcePicture(FProperties.AlphaFileName, true, alpha)) {
        FNeedsToReBuild = true;
        FBitmap = QImage();
        return;
      }
    }
    CalculateAlpha(alpha.isNull() ? nullptr : &alpha);
    // The thumbnail is made beside the cache file's writing; both only read the picture.
    std::future<void> thumbnail = std::async(std::launch::async, [this] { SaveThumbnail(); });
    try {
      WriteCacheFile();
    } catch (...) {
      // The thumbnail thread still reads FBitmap, so it has to end before the picture is dropped.
      // FReady is still false at this point.
      thumbnail.wait();
      FBitmap = QImage();
      throw;
    }
    thumbnail.get();
    // Set only after the cache file is complete and the thumbnail thread has ended, since readers
    // go by this flag.
    FReady = true;
    FNeedsToReBuild = false;
    ImageManagerLog(QStringLiteral("Prepared image OK (") + QString::number(GetGlobalMSecClock() - start) +
                    QStringLiteral(" ms): ") + name);
  }
  // From here on the cache file is the store; memory is used again only between entering and
  // leaving.
  FBitmap = QImage();
  if (cache) {
    cache->RegisterFileAccess(FTempBufferFileName, FProperties.RGBFileName, QStringLiteral("Cached RGBA-Image"));
    cache->RegisterFileAccess(FTempBufferFileNameThumbnail, FProperties.RGBFileName,
                              QStringLiteral("Cached RGBA-Thumbnail"));
  }
  FirstLoading = false;
}

bool TQMT_Bitmap::Reload() {
  std::lock_guard lock(ImageAccessCS);
  // Threads inside still use the pixels that AssignImage would free, so the reload is refused.
  if (!ImageAccessThreadList.empty()) return false;
  // A copy, because AssignImage writes FProperties while it still reads its argument.
  const TQMT_BitmapProperties p = FProperties;
  AssignImage(p);
  return FReloaded;
}

QString TQMT_Bitmap::ImageDescr(bool ShortVersion, const QString& LineBreaker) const {
  QString s = (ShortVersion ? ExtractFileNameEx(FProperties.RGBFileName) : FProperties.RGBFileName) + LineBreaker +
              QStringLiteral(" (") + QString::number(FWidth) + QLatin1Char('x') + QString::number(FHeight) +
              QLatin1Char(')');
  // The original size is added only if the picture was made smaller, as in "a.png (1024x512)
  // (Original: 2000x1000)".
  if (FWidth < FStreamData.OriginalWidth || FHeight < FStreamData.OriginalHeight)
    s += LineBreaker + QStringLiteral(" (Original: ") + QString::number(FStreamData.OriginalWidth) + QLatin1Char('x') +
         QString::number(FStreamData.OriginalHeight) + QLatin1Char(')');
  return s;
}

const QImage* TQMT_Bitmap::GetThumbnailBitmap() {
  // Loads the file at the first request and keeps the result until the next preparation. If there
  // is no thumbnail the returned picture is null, but the pointer is not, and a later call tries
  // again.
  std::lock_guard lock(ThumbAccessCS);
  // While a preparation runs the file is the last one's, or half written: it is read once ready.
  if (FReady && FThumbnailBitmap.isNull() && !FTempBufferFileNameThumbnail.isEmpty())
    FThumbnailBitmap.load(FTempBufferFileNameThumbnail, "PNG");
  return &FThumbnailBitmap;
}

std::vector<QRect> TQMT_Bitmap::ThumbnailFillRects(const QRect& r) {
  std::vector<QRect> out;
  const int32_t w = r.width(), h = r.height();
  if (w < 1 || h < 1) return out;
  // Squares of the shorter edge with gaps of 6: 100 x 32 gives squares at x = 0 and 38; a third at
  // 76 would end at 108 and is left out.
  if (w < h) {
    for (int32_t y = 0; y + w <= h; y += w + 6) out.emplace_back(r.left(), r.top() + y, w, w);
  } else {
    for (int32_t x = 0; x + h <= w; x += h + 6) out.emplace_back(r.left() + x, r.top(), h, h);
  }
  return out;
}

void TQMT_Bitmap::DrawThumbnailToCanvas(QPainter& aCanvas, const QRect& aDrawRect) {
  const QImage* t = GetThumbnailBitmap();
  if (t && !t->isNull()) aCanvas.drawImage(aDrawRect, *t);
}

void TQMT_Bitmap::DrawThumbnailToCanvasFillRect(QPainter& aCanvas, const QRect& aDrawRect) {
  const QImage* t = GetThumbnailBitmap();
  if (!t || t->isNull()) return;
  for (const QRect& r : ThumbnailFillRects(aDrawRect)) aCanvas.drawImage(r, *t);
}

// ---- access area

bool TQMT_Bitmap::EnterImageAccessArea(bool ForTransfer, bool* pErrorAppeared) {
  // Each successful entry needs one LeaveImageAccessArea on the same thread. The first entry loads
  // the data, later ones of the same kind share it, and a failed entry leaves nothing on the list.
  const uint32_t self = GetCurrentThreadId();
  bool ok = false;
  {
    std::lock_guard lock(ImageAccessCS);
    try {
      const bool missing = ForTransfer ? (!FInTransfer || FImageTransferObjects.TransferObjects.empty())
                                       : (!FInBitmap || FBitmap.isNull());
      ImageAccessThreadList.push_back(self);
      if (!missing) {
        // 1 stands for data that was already in memory; a real load below reports at least 1 as
        // well.
        Statistics_HDtoRAMTime_Last = 1;
        ok = true;
      } else if (OpenCacheFile()) {
        const int64_t start = GetGlobalMSecClock();
        ReleaseTransferObjects();
        // PrepareTransferObjects starts reading at the stream's position, so it has to be set
        // before the call.
        BitmapStream->SetPosition(kQMT_BitmapCachePixelsPos);
        const TQMT_BitmapStreamsData& d = FStreamData;
        if (ForTransfer) {
          FInTransfer = PrepareTransferObjects(FImageTransferObjects, d.TotalWidth, d.TotalHeight, d.OriginalLines,
                                               d.OriginalBytesPerLine);
        } else if (FBitmap.isNull()) {
          FBitmap = QImage(d.TotalWidth, d.TotalHeight, QImage::Format_ARGB32);
          if (!FBitmap.isNull()) {
            const int32_t n = d.TotalWidth * 4;
            for (int32_t y = 0; y < d.TotalHeight; ++y) {
              // Positioned for each row because a stored row may be longer than width * 4; the
              // header check makes sure that it is not shorter.
              BitmapStream->SetPosition(kQMT_BitmapCachePixelsPos + int64_t(y) * d.OriginalBytesPerLine);
              BitmapStream->ReadBuffer(FBitmap.scanLine(y), uint32_t(n));
            }
          }
          FInBitmap = true;
        }
        // One empty tile list per level, which gives GetMipmapTransferObject a valid index range.
        FMipTransferObjects.assign(size_t(d.HighMipIndex + 1), TQMT_TransferObjectArray());
        Statistics_HDtoRAMTime_Last = uint32_t(std::max<int64_t>(GetGlobalMSecClock() - start, 1));
        // An entry for transfer without tiles has nothing to hand out: it is a failure.
        ok = !ForTransfer || FInTransfer;
      } else {
        const QString key = FProperties.RGBFileName;
        if (auto h = g_RebuildHook.Installed())
          h(key);
        else
          ImageManagerLog(QStringLiteral("Picture to rebuild: ") + key);
      }
    } catch (const std::exception& e) {
      ImageManagerLog(QStringLiteral("EnterImageAccessArea[") + FProperties.RGBFileName +
                      QStringLiteral("] exception: ") + QString::fromUtf8(e.what()));
      ok = false;
    }
    if (!ok) {
      // Takes back one entry only: earlier entries of the same thread stay valid.
      auto it = std::find(ImageAccessThreadList.begin(), ImageAccessThreadList.end(), self);
      if (it != ImageAccessThreadList.end()) ImageAccessThreadList.erase(it);
    }
  }
  if (!ok) ImageManagerLog(QStringLiteral("EnterImageAccessArea[") + FProperties.RGBFileName + QStringLiteral("] FAILED"));
  if (pErrorAppeared) *pErrorAppeared = !ok;
  return ok;
}

void TQMT_Bitmap::LeaveImageAccessArea() {
  std::lock_guard lock(ImageAccessCS);
  auto it = std::find(ImageAccessThreadList.begin(), ImageAccessThreadList.end(), GetCurrentThreadId());
  // A thread without an entry changes nothing, which lets the destructor call this in any case.
  if (it == ImageAccessThreadList.end()) return;
  ImageAccessThreadList.erase(it);
  // Only the last one out closes the file and frees the pixels and tiles.
  if (ImageAccessThreadList.empty()) FreeAreaData();
}

TQMT_TransferObject* TQMT_Bitmap::GetImageTransferObject(int32_t x, int32_t y) {
  // Coordinates count from the outer corner, border included. Right and bottom edges are
  // exclusive, so a position belongs to one tile at most. The pointer is valid until the tiles are
  // released.
  for (TQMT_TransferObject& t : FImageTransferObjects.TransferObjects)
    if (t.XPos <= x && x < t.XPos + t.SurfaceWidth && t.YPos <= y && y < t.YPos + t.SurfaceHeight) return &t;
  return nullptr;
}

TQMT_TransferObject* TQMT_Bitmap::GetMipmapTransferObject(int32_t MipLevel, int32_t x, int32_t y) {
  // Level tiles are never made here (they needed a device this renderer has not).
  if (!BitmapStream || MipLevel < 0 || MipLevel > FStreamData.HighMipIndex ||
      size_t(MipLevel) >= FMipTransferObjects.size())
    return nullptr;
  for (TQMT_TransferObject& t : FMipTransferObjects[size_t(MipLevel)].TransferObjects)
    if (t.XPos <= x && x < t.XPos + t.SurfaceWidth && t.YPos <= y && y < t.YPos + t.SurfaceHeight) return &t;
  return nullptr;
}

int32_t TQMT_Bitmap::GetMipWidth(int32_t i) const {
  // Sizes are available only while the cache file is open, that is between entering and leaving;
  // otherwise the answer is 0.
  return BitmapStream && i >= 0 && i <= FStreamData.HighMipIndex ? FStreamData.MipWidth[i] : 0;
}
int32_t TQMT_Bitmap::GetMipHeight(int32_t i) const {
  return BitmapStream && i >= 0 && i <= FStreamData.HighMipIndex ? FStreamData.MipHeight[i] : 0;
}

uint32_t TQMT_Bitmap::ImagePixelColorAt(int32_t X, int32_t Y) {
  // Coordinates include the border, so the picture starts at (1, 1). The result 0 also stands for
  // a transparent black pixel, so it does not prove a failure.
  if (X < 0 || Y < 0 || X >= FStreamData.TotalWidth || Y >= FStreamData.TotalHeight) return 0;
  if (FInBitmap && !FBitmap.isNull()) {
    if (X >= FBitmap.width() || Y >= FBitmap.height()) return 0;
    return reinterpret_cast<const uint32_t*>(FBitmap.constScanLine(Y))[X];
  }
  if (!FInTransfer) return 0;
  TQMT_TransferObject* t = GetImageTransferObject(X, Y);
  if (!t || !t->TransferSurface.Resource()) return 0;
  _D3DLOCKED_RECT l;
  if (FAILED(t->TransferSurface.LockRect(&l, nullptr, 0x8810)) || !l.pBits) return 0;
  const uint32_t bpp = BytesPerPixel(FProperties.Format);
  const int32_t pitch = TransferTileRowPitch(bpp, t->SurfaceWidth);
  uint32_t v = 0;
  // Relative to the tile: X = 1030 in a tile at 1024 is 24 bytes into its row. memcpy reads the
  // four bytes whatever their alignment.
  std::memcpy(&v, static_cast<const uint8_t*>(l.pBits) + int64_t(Y - t->YPos) * pitch + int64_t(X - t->XPos) * 4, 4);
  t->TransferSurface.UnlockRect();
  return v;
}

void TQMT_Bitmap::ReleaseTransferObjects() {
  std::lock_guard lock(ImageAccessCS);
  const auto drop = [this](TQMT_TransferObjectArray& a) {
    for (TQMT_TransferObject& t : a.TransferObjects) {
      // The surface was taken from the texture, so it is let go first.
      t.TransferSurface.Release();
      if (FRenderer)
        FRenderer->ReleaseTexture(t.TransferTexture, 1000);
      t.TransferTexture.Release();
    }
    a.TransferObjects.clear();
  };
  drop(FImageTransferObjects);
  for (TQMT_TransferObjectArray& a : FMipTransferObjects) drop(a);
  FMipTransferObjects.clear();
}

namespace {
// The smallest power of two from 8 up that covers Rest, limited to Largest: 1026 gives 2048, while
// 3000 with a limit of 2048 gives 2048 and leaves 952 for a tile of 1024. The last tile of a row
// may reach beyond the picture.
int32_t TileEdge(int32_t Rest, int32_t Largest) {
  int32_t e = 8;
  while (e < Rest && e < Largest) e *= 2;
  return std::min(e, Largest);
}
}  // namespace

bool TQMT_Bitmap::PrepareTransferObjects(TQMT_TransferObjectArray& O, int32_t Width, int32_t Height, int32_t Lines,
                                         int32_t BytesPerLine) {
  TQMT_D3D12_VkDevice* dev = nullptr;
  // Without a device there are no tiles, and EnterImageAccessArea turns this into a failed entry.
  if (!FRenderer || !FRenderer->D3D12_DeviceIfAny(dev)) return false;
  std::lock_guard lock(ImageAccessCS);
  const uint32_t bpp = BytesPerPixel(FProperties.Format);
  int32_t maxW = FRenderer->FMaxTextureSize, maxH = FRenderer->FMaxTextureSize;
  const auto releaseAll = [&] {
    for (TQMT_TransferObject& t : O.TransferObjects) {
      t.TransferSurface.Release();
      FRenderer->ReleaseTexture(t.TransferTexture, 1000);
    }
    O.TransferObjects.clear();
    O.FieldLength = O.RowCount = O.RowLength = 0;
  };
  releaseAll();
  bool restart = true;
  while (restart) {
    restart = false;
    for (int32_t y = 0; y < Height && !restart;) {
      ++O.RowCount;
      // One height for the whole row, so that a picture line runs through all its tiles at the
      // same tile row.
      const int32_t bh = TileEdge(Height - y, maxH);
      for (int32_t x = 0; x < Width;) {
        // The columns are counted in the first row only; the other rows have the same ones.
        if (O.RowCount == 1) ++O.RowLength;
        const int32_t bw = TileEdge(Width - x, maxW);
        O.TransferObjects.emplace_back();
        TQMT_TransferObject& t = O.TransferObjects.back();
        t.BytesPerLine = int32_t(std::lround(double(bpp) * bw));
        t.FieldIndex = O.FieldLength;
        t.XPos = x, t.YPos = y, t.SurfaceWidth = bw, t.SurfaceHeight = bh;
        TQMT_Renderer_SurfaceDesc desc;
        desc.SetFormat12(DXGI_FORMAT(FProperties.Format));
        desc.SetWidth(uint32_t(bw));
        desc.SetHeight(uint32_t(bh));
        desc.Desc12.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
        desc.Desc12.DepthOrArraySize = 1;
        desc.Desc12.SampleDesc = {1, 0};
        desc.HeapType12 = D3D12_HEAP_TYPE_UPLOAD;
        const QString size = QString::number(bw) + QLatin1Char('x') + QString::number(bh);
        const HRESULT hr = FRenderer->CreateNewTexture(QStringLiteral("QMT_Bitmap.TransferTexture[") + size + QLatin1Char(']'),
                                                       t.TransferTexture, desc, 1, nullptr, nullptr, nullptr, nullptr, 0,
                                                       false, 0);
        if (FAILED(hr) || !t.TransferTexture.Resource()) {
          DXCheckResult(FAILED(hr) ? hr : E_FAIL, false, false,
                        QStringLiteral("PrepareTransferObjects CreateTransferTexture(") + size + QStringLiteral(") failed: "));
          O.TransferObjects.pop_back();
          // Smaller tiles may still fit: a failed 2048 x 1024 sets the limits to 1024 x 512, and
          // the layout starts again from nothing. Below 512 in either direction it gives up.
          if (bw >= 512 && bh >= 512) {
            maxW = bw / 2, maxH = bh / 2;
            ImageManagerLog(QStringLiteral("-> Retry with halfed size(") + QString::number(maxW) + QLatin1Char('x') +
                            QString::number(maxH) + QStringLiteral(")..."));
            releaseAll();
            restart = true;
            break;
          }
          ImageManagerLog(QStringLiteral("-> Exit..."));
          return false;
        }
        t.TransferTexture.GetSurfaceLevel(0, t.TransferSurface);
        ++O.FieldLength;
        x += bw;
      }
      // After a restart the loop above begins again at y = 0, so this row must not be counted.
      if (!restart) y += bh;
    }
  }
  if (O.TransferObjects.empty()) return false;
  // Fill: the mapped CPU heaps, fresh ones faulted in at once.
  std::vector<uint8_t*> mapped(O.TransferObjects.size(), nullptr);
  std::vector<int32_t> pitch(O.TransferObjects.size(), 0);
  for (size_t i = 0; i < O.TransferObjects.size(); ++i) {
    TQMT_TransferObject& t = O.TransferObjects[i];
    // Later tiles stay unmapped after a failure; the null entries tell the fill and the unlocking
    // where to stop.
    if (FAILED(t.TransferSurface.LockRect(&t.Lock, nullptr, 0x8800)) || !t.Lock.pBits) break;
    mapped[i] = static_cast<uint8_t*>(t.Lock.pBits);
    pitch[i] = TransferTileRowPitch(bpp, t.SurfaceWidth);
    // Only the rows that the picture covers are touched, since the lowest tiles may be taller than
    // what is left.
    PrefaultForWriting(mapped[i], size_t(pitch[i]) * size_t(std::min(t.SurfaceHeight, Height - t.YPos)));
  }
  // Normally there are as many lines as rows, which gives 1. With half as many lines each one goes
  // to every second row.
  const int32_t step = Lines > 0 ? std::max(Height / Lines, 1) : 1;
  // The lines go from the file straight to their tiles at the tiles' pitch, many lines per call:
  // each part of a line is one piece of a scattered read, what no tile holds goes to a scratch line.
  std::vector<uint8_t> scratch(size_t(std::max(BytesPerLine, 0)));
  // Opens the file by name a second time and takes only the start position from BitmapStream,
  // whose own position does not move.
  TScatteredReader reader(FTempBufferFileName, BitmapStream->Position());
  for (int32_t k = 0; k < Lines && reader.Ok(); ++k) {
    const int32_t y = k * step;
    size_t first = O.TransferObjects.size();
    for (size_t i = 0; i < O.TransferObjects.size(); ++i) {
      const TQMT_TransferObject& t = O.TransferObjects[i];
      // Tiles are stored row by row, so the tile at XPos 0 that covers y starts the run of tiles
      // for this line.
      if (t.XPos == 0 && t.YPos <= y && y < t.YPos + t.SurfaceHeight) {
        first = i;
        break;
      }
    }
    int32_t done = 0;
    if (first < O.TransferObjects.size()) {
      const int32_t row = y - O.TransferObjects[first].YPos;
      for (size_t i = first; i < O.TransferObjects.size() && done < BytesPerLine; ++i) {
        const TQMT_TransferObject& t = O.TransferObjects[i];
        // The next tile at XPos 0 belongs to the row below, so the line ends before it.
        if (!mapped[i] || pitch[i] < 1 || row >= t.SurfaceHeight || (i > first && t.XPos == 0)) break;
        const int32_t n = std::min({t.BytesPerLine, pitch[i], BytesPerLine - done});
        if (n < 1) break;
        reader.Add(mapped[i] + int64_t(row) * pitch[i], size_t(n));
        done += n;
      }
    }
    // The reader goes through the file without gaps, so bytes that no tile takes must be read too;
    // otherwise the next line would start in the wrong place.
    if (done < BytesPerLine) reader.Add(scratch.data(), size_t(BytesPerLine - done));
  }
  // The queued pieces point into the mapped tiles and the scratch line, so they have to be read
  // before the tiles are unlocked.
  reader.Flush();
  if (!reader.Ok())
    ImageManagerLog(QStringLiteral("PrepareTransferObjects[") + FTempBufferFileName + QStringLiteral("]: cache file read short"));
  for (size_t i = 0; i < O.TransferObjects.size() && mapped[i]; ++i) O.TransferObjects[i].TransferSurface.UnlockRect();
  return true;
}
