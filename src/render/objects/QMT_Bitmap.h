#pragma once
// One picture prepared as a texture: fitted, bordered and alpha'd, stored with its halved levels
// as raw rows in a cache file beside a PNG thumbnail, reused while the source is unchanged.
// Pixels come back into memory only while some thread is inside the picture's access area,
// either as one bitmap or as tiles of CPU-side transfer textures.

#include "render/core/QMT_D3D_Renderer_Transfer.h"

#include "core/CachedFile_Manager.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TQMT_D3D_Renderer;
class TQMTFileStream;
class TCachedFileAccessManager;

enum TAlphaCalcMethod : int32_t {
  acmImage = 0,
  acmOneIfColorNotZero,
  acmOne,
  acmEqualColorR,
  acmEqualColorG,
  acmEqualColorB,
  acmColorRGBInterpolate,
  acmColorRGBMin,
  acmColorRGBMax,
  acmSumRGB,
  acmRGBWithoutAlpha,
};
QString AlphaCalcMethodDescription(TAlphaCalcMethod Method);
// The alpha of one inner pixel from the colour of its source (the alpha picture, or the picture
// itself) for every method but acmImage and acmRGBWithoutAlpha.
uint8_t AlphaCalcMethodValue(TAlphaCalcMethod Method, uint8_t R, uint8_t G, uint8_t B, bool NeighbourZero);

struct TRGBA8Color {
  uint8_t B, G, R, A;  // as the cache stores it
};

struct TQMT_BitmapProperties {
  QString RGBFileName, AlphaFileName;
  uint32_t MaxWidth = 4096, MaxHeight = 4096;
  bool StretchToExtends = false, MirrorBordersRGB = false, MirrorBordersAlpha = false,
       ModulateAlphaImageWithRGB = false, ImageAlphaZeroIfNeighborPixelZero = false;
  TAlphaCalcMethod ImageAlphaCalcMethod = acmImage;
  uint32_t Format = 87;  // B8G8R8A8_UNORM
  bool Equals(const TQMT_BitmapProperties& Other) const;
};

constexpr int32_t kQMT_BitmapMipLevels = 21;
struct TQMT_BitmapStreamsData {
  int32_t OriginalWidth = 0, OriginalHeight = 0, TotalWidth = 0, TotalHeight = 0;
  double OriginalAspectRatio = 0, AspectRatio = 0;
  int32_t OriginalBytesPerLine = 0, OriginalLines = 0, OriginalSurfaceWidth = 0, OriginalSurfaceHeight = 0;
  int32_t HighMipIndex = -1;
  int32_t MipWidth[kQMT_BitmapMipLevels] = {}, MipHeight[kQMT_BitmapMipLevels] = {},
          MipSurfaceWidth[kQMT_BitmapMipLevels] = {}, MipSurfaceHeight[kQMT_BitmapMipLevels] = {},
          MipBytesPerLine[kQMT_BitmapMipLevels] = {}, MipLines[kQMT_BitmapMipLevels] = {},
          MipStreamStartPos[kQMT_BitmapMipLevels] = {}, MipStreamLength[kQMT_BitmapMipLevels] = {};
  int32_t Padding = 0;
};
static_assert(sizeof(TQMT_BitmapStreamsData) == 728);

inline const QString kQMT_BitmapCacheHeader = QStringLiteral("QMT-Bitmap Cachefile Version 1.108");
constexpr int32_t kQMT_BitmapCacheDataPos = 72;     // the record behind the header
constexpr int32_t kQMT_BitmapCachePixelsPos = 800;  // the full picture behind the record

// Reads a cache file's header and record; false (record untouched) for anything else, with the
// stream positioned behind the record on success. Checks the record against the file's size.
bool ReadBitmapCacheHeader(TQMTFileStream& Stream, TQMT_BitmapStreamsData& Data);

struct TQMT_TransferObjectArray {
  std::vector<TQMT_TransferObject> TransferObjects;
  int32_t FieldLength = 0, RowCount = 0, RowLength = 0;
};

// The texture cache of the prepared pictures ("TextureCache", files "ORV_CI_"): made on first
// use in the first instance (while the general file cache exists), freed by the finalisation.
TCachedFileAccessManager* TextureCacheManager();
void QMT_Bitmap_Finalization();
// The picture keys to rebuild on the main thread (the main loop's queue); without one, logged.
using TPictureRebuildHook = void (*)(const QString& Key);
void SetPictureRebuildHook(TPictureRebuildHook Hook);
// Main thread: reloads every live picture of Key; how many were reloaded.
int32_t ReloadPicturesOfKey(const QString& Key);

class TQMT_Bitmap : public IQMT_TransferSource {
 public:
  TQMT_Bitmap();
  // Leaves for the calling thread and never frees what other threads are inside.
  ~TQMT_Bitmap() override;
  TQMT_Bitmap(const TQMT_Bitmap&) = delete;
  TQMT_Bitmap& operator=(const TQMT_Bitmap&) = delete;

  // Throws std::runtime_error("Imagebitmap Cache-file saving failed") on a short write.
  void AssignImage(const TQMT_BitmapProperties& Infos);
  bool IsUpToDate(bool CheckForFileChangesOnly);
  bool Reload();
  QString ImageDescr(bool ShortVersion, const QString& LineBreaker) const;
  static void CalcThumbRect(QRect& aRect, int32_t sWidth, int32_t sHeight, int32_t Width, int32_t Height,
                            int32_t BorderWidth);
  // Inner size with border: the source scaled down into the limits (or as alpha to TotalW x TotalH).
  static QSize CalcTargetSize(const TQMT_BitmapProperties& P, int32_t sw, int32_t sh, bool AsAlpha,
                              int32_t TotalW, int32_t TotalH);
  // Fills the outermost rows and columns of a picture by the two mirror settings.
  static void FillBorder(QImage& Image, bool MirrorRGB, bool MirrorAlpha);
  // The cache file's full name in the given folder (ending in '/').
  static QString CacheFileNameFor(const TQMT_BitmapProperties& P, const QString& Folder);
  // The thumbnail (loaded from its file on first use); owned by the picture.
  const QImage* GetThumbnailBitmap();
  double GetThumbnailAspectRatio() const { return FThumbRect_Aspectratio; }
  // Squares of the thumbnail along the longer side of the rectangle, 6 pixels apart.
  static std::vector<QRect> ThumbnailFillRects(const QRect& aDrawRect);
  void DrawThumbnailToCanvas(class QPainter& aCanvas, const QRect& aDrawRect);
  void DrawThumbnailToCanvasFillRect(class QPainter& aCanvas, const QRect& aDrawRect);

  // ---- access area
  bool EnterImageAccessArea(bool ForTransfer, bool* pErrorAppeared = nullptr);
  void LeaveImageAccessArea();
  TQMT_TransferObject* GetImageTransferObject(int32_t XPixelPos, int32_t YPixelPos) override;
  TQMT_TransferObject* GetMipmapTransferObject(int32_t MipLevel, int32_t XPixelPos, int32_t YPixelPos);
  int32_t GetMipWidth(int32_t Index) const;
  int32_t GetMipHeight(int32_t Index) const;
  // The pixel (B, G, R, A bytes as one little-endian value) of the total picture; 0 outside it.
  uint32_t ImagePixelColorAt(int32_t X, int32_t Y);
  void ReleaseTransferObjects();
  bool PrepareTransferObjects(TQMT_TransferObjectArray& Objects, int32_t Width, int32_t Height, int32_t Lines,
                              int32_t BytesPerLine);

  int32_t TransferTotalWidth() const override { return FStreamData.TotalWidth; }
  int32_t TransferTotalHeight() const override { return FStreamData.TotalHeight; }
  int32_t TransferHighMipIndex() const override { return FStreamData.HighMipIndex; }

  // The renderer whose CPU heaps hold the tiles (the program's renderer unless set; nullptr: no
  // tiles).
  void SetRenderer(TQMT_D3D_Renderer* Renderer) { FRenderer = Renderer; }
  void SetNeedsToReBuild(bool) { FNeedsToReBuild = true; }

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  int32_t TotalWidth() const { return FStreamData.TotalWidth; }
  int32_t TotalHeight() const { return FStreamData.TotalHeight; }
  int32_t OriginalWidth() const { return FStreamData.OriginalWidth; }
  int32_t OriginalHeight() const { return FStreamData.OriginalHeight; }
  double OriginalAspectRatio() const { return FStreamData.OriginalAspectRatio; }
  double AspectRatio() const { return FStreamData.AspectRatio; }
  int32_t HighMipLevel() const { return FStreamData.HighMipIndex; }
  bool Ready() const { return FReady; }
  bool Reloaded() const { return FReloaded; }
  void ResetReloaded() { FReloaded = false; }
  const QString& TempBufferFileName() const { return FTempBufferFileName; }
  const QString& TempBufferFileNameThumbnail() const { return FTempBufferFileNameThumbnail; }
  int32_t ThumbnailSize() const { return FThumbnailSize; }
  QRect ThumbRect() const { return FThumbRect; }
  const TQMT_BitmapProperties& Properties() const { return FProperties; }
  const TQMT_BitmapProperties* PropertiesPTR() const { return &FProperties; }
  const TQMT_BitmapStreamsData& StreamData() const { return FStreamData; }
  bool IsWithinImageAccessAreaFTransferObject() const { return FInTransfer; }
  bool IsWithinImageAccessAreaFBitmap() const { return FInBitmap; }
  const TQMT_TransferObjectArray& ImageTransferObjects() const { return FImageTransferObjects; }
  int32_t ThreadsInside();
  uint32_t Statistics_HDtoRAMTime_Last = 0;
  // How many times a source picture was decoded (the reuse path decodes none).
  int32_t DecodeCount() const { return FDecodeCount; }

 private:
  bool OpenCacheFile();
  void CloseCacheFile();
  bool IsPreparedAndUnchanged(const TQMT_BitmapProperties& Infos, bool OnlyFileChanges);
  void RecordSourceFileInfos();
  bool LoadSourcePicture(const QString& Name, bool AsAlpha, QImage& Out);
  void CalculateAlpha(const QImage* Alpha);
  void WriteCacheFile();
  void SaveThumbnail();
  void FreeAreaData();

  std::recursive_mutex ImageAccessCS, ThumbAccessCS;
  QString FTempBufferFileName, FTempBufferFileNameThumbnail;
  int32_t FStreamDataStreamPos = kQMT_BitmapCacheDataPos;
  TQMT_BitmapStreamsData FStreamData;
  int32_t FThumbnailSize = 128;
  int32_t FHeight = 0, FWidth = 0;
  // Read by the painting threads: set false before a preparation, true once its files are written.
  std::atomic<bool> FReady{false};
  bool FNeedsToReBuild = false;
  QRect FThumbRect;
  double FThumbRect_Aspectratio = 0;
  QImage FBitmap, FThumbnailBitmap;
  TQMT_TransferObjectArray FImageTransferObjects;
  std::vector<TQMT_TransferObjectArray> FMipTransferObjects;
  TQMT_BitmapProperties FProperties;
  std::unique_ptr<TQMTFileStream> BitmapStream;
  std::vector<uint32_t> ImageAccessThreadList;
  bool FInBitmap = false, FInTransfer = false;
  bool FirstLoading = true, FReloaded = false;
  TByHandleFileInformation FCachedByHandlFileInfos_RGB, FCachedByHandlFileInfos_A;
  TQMT_D3D_Renderer* FRenderer = nullptr;
  int32_t FDecodeCount = 0;
};
