/*
 * Turns a picture from a file, a Qt resource, an encoded memory block, raw pixels or a locked GPU
 * texture into rows of pixels and uploads them as a D3D12 texture. Creating an object settles its
 * source; apart from the one made from a texture, nothing is decoded until Load, which sets size,
 * format, stride and a pointer to the rows. ReadToD3DTexture works from those values, so it
 * belongs after a successful Load and before Unload. The pointer refers either to a buffer the
 * object owns or to the caller's pixels, which must then outlive the upload. A chained factory at
 * the end gives the renderer resource images.
 */
#include "render/objects/QMT_TexImage.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/objects/QMT_D3D_Image_Engine.h"

#include "core/Globale_Definitionen_Text.h"
#include "core/SearchPath_Manager.h"
#include "libs/renderer_tools/DDS_TextureReader.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

QString FormatName(DXGI_FORMAT f) { return DXGI_FormatToName(f, false); }

}  // namespace

TQMT_TexImage::TQMT_TexImage() = default;

TQMT_TexImage::TQMT_TexImage(const QString& FileName)
    : FSourceDescription(QStringLiteral("File: ") + FileName), FSource_FromFile_FileName(FileName) {}

// Tries the name as given, then the base folder plus the name, then the folder plus the bare file
// name, then the search path. With "C:/m" and "\tex\a.png" that means "C:/m/tex/a.png" before
// "C:/m/a.png". The last candidate is stored even when nothing was found, so the failure is logged
// here and returned later by Load.
TQMT_TexImage::TQMT_TexImage(const QString& BasePath, const QString& FileName)
    : FSourceDescription(QStringLiteral("BasePath+FileName: ") + BasePath + QStringLiteral(", ") + FileName),
      FSource_FromFile_BasePath(BasePath),
      FSource_FromFile_BaseFileName(FileName),
      FSource_FromFile_FileName(FileName) {
  if (BasePath.isEmpty() || FileName.isEmpty() || FileExistsEx(FileName)) return;
  QString base = FileName;
  if (base.startsWith(QLatin1Char('\\')) || base.startsWith(QLatin1Char('/'))) base.remove(0, 1);
  // Names stored on the other system carry backslashes: this one takes slashes.
  base.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QString folder = BasePath;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  QString f = folder + base;
  if (!FileExistsEx(f)) f = folder + ExtractFileNameEx(base);
  if (!FileExistsEx(f) && SearchPathManager) {
    // The search works on a copy, so a failed search leaves the candidate path as it was for the
    // log and for Load.
    QString found = f;
    if (SearchPathManager->SearchFile(found, true, false, true, false)) f = found;
  }
  FSource_FromFile_FileName = f;
  if (!FileExistsEx(f))
    RendererLog(QStringLiteral("TQMT_TexImage.Create(") + FSourceDescription + QStringLiteral(") error: File not found!"));
}

TQMT_TexImage::~TQMT_TexImage() { Unload(); }

// The encoded bytes are borrowed, not copied: fromRawData only wraps the pointer, so the caller
// keeps the block alive until Load has decoded it. With null or empty data the stream stays empty
// and Load treats the pseudo name as a file path.
TQMT_TexImage* TQMT_TexImage::CreateFromMemoryStream(const void* DataPTR, int64_t DataSize,
                                                     const QString& PseudoFileName) {
  auto* t = new TQMT_TexImage();
  t->FSourceDescription = QStringLiteral("Memorystream: ") + PseudoFileName;
  t->FSource_FromFile_FileName = PseudoFileName;
  if (DataPTR && DataSize > 0)
    t->FSource_FromMemoryStream = QByteArray::fromRawData(static_cast<const char*>(DataPTR), qsizetype(DataSize));
  return t;
}

// Expects tightly packed rows of four bytes per pixel: 100 x 50 gives a stride of 400 and a size
// of 20000. The format text is only tested for being empty, otherwise it just goes into the
// description. The pixels stay the caller's and are read again at upload, not only in Load.
TQMT_TexImage* TQMT_TexImage::CreateFromAssimpMemoryPtr(void* DataPTR, uint32_t ImageWidth, uint32_t ImageHeight,
                                                        const QString& ImageAssimpFormatStr,
                                                        const QString& PseudoFileName) {
  auto* t = new TQMT_TexImage();
  t->FSourceDescription = QStringLiteral("AssimpMemoryPtr: ") + PseudoFileName + QStringLiteral(", ") + ImageAssimpFormatStr;
  t->FSource_FromFile_FileName = PseudoFileName;
  if (ImageAssimpFormatStr.isEmpty()) {
    RendererLog(QStringLiteral("TQMT_TexImage.CreateFromAssimpMemoryPtr(") + t->FSourceDescription +
                QStringLiteral(") error: Format not supported"));
    return t;
  }
  t->FSource_FromMemory_Ptr = DataPTR;
  t->FSource_FromMemory_Width = int32_t(ImageWidth);
  t->FSource_FromMemory_Height = int32_t(ImageHeight);
  t->FSource_FromMemory_Stride = int32_t(ImageWidth * 4);
  t->FSource_FromMemory_Size = ImageWidth * 4 * ImageHeight;
  t->FSource_FromMemory_Format = QImage::Format_RGBA8888;
  return t;
}

TQMT_TexImage* TQMT_TexImage::CreateFromResource(const QString& ResourceName) {
  auto* t = new TQMT_TexImage();
  t->FSourceDescription = QStringLiteral("Memorystream: ") + ResourceName;
  t->FSource_ResourceName = ResourceName;
  return t;
}

// Differs from CreateFromResource only in the description; Load reads both through the Qt resource
// path.
TQMT_TexImage* TQMT_TexImage::CreateFromResourceBITMAP(const QString& ResourceName) {
  auto* t = new TQMT_TexImage();
  t->FSourceDescription = QStringLiteral("BM_Resource: ") + ResourceName;
  t->FSource_ResourceName = ResourceName;
  return t;
}

// Copies the pixels out while the texture is locked. The object returned is never null, so success
// has to be read from FLastResult. It serves SaveToFile, which uses the kept copy;
// ReadToD3DTexture refuses it because the row pointer is cleared after the unlock.
TQMT_TexImage* TQMT_TexImage::CreateFromD3DTexture(TQMT_Renderer_Texture& D3DTexture) {
  auto* t = new TQMT_TexImage();
  if (D3DTexture.IsNil()) return t;
  _D3DLOCKED_RECT l;
  t->FLastResult = D3DTexture.LockRect(&l, nullptr, 0);
  if (SUCCEEDED(t->FLastResult)) {
    TQMT_Renderer_SurfaceDesc d;
    D3DTexture.GetDesc(d);
    t->FLastResult =
        t->LoadWICBitemapFromMemoryPtr(l.pBits, l.Pitch, int32_t(d.GetWidth()), int32_t(d.GetHeight()), d.GetFormat12());
    D3DTexture.UnlockRect(-1);
    // The rows were mapped memory, gone now: only the kept copy may be used.
    t->FImageDataPtr = nullptr;
  }
  return t;
}

// Finds the DXGI format whose memory layout equals the picture's rows, since these are uploaded
// byte for byte. Where there is no direct match the picture itself is converted in place, so the
// caller must go on with the changed image. 0 means that it can't be used.
DXGI_FORMAT TQMT_TexImage::KeepFormat(QImage& im) {
  switch (im.format()) {
    case QImage::Format_Grayscale8: return 61;
    case QImage::Format_Grayscale16: return 56;
    case QImage::Format_Alpha8: return 65;
    // 32-bit ARGB lies blue, green, red, alpha in memory.
    case QImage::Format_ARGB32: return 87;
    case QImage::Format_RGB32: return 88;
    case QImage::Format_RGBA8888: return 28;
    case QImage::Format_RGBA64: return 11;
    case QImage::Format_RGBA16FPx4: return 10;
    case QImage::Format_RGBA32FPx4: return 2;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      im = im.convertToFormat(QImage::Format_Grayscale8);
      return 61;
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_BGR30:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_RGB30:
    case QImage::Format_A2RGB30_Premultiplied:
      im = im.convertToFormat(QImage::Format_RGBA64);
      return 11;
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
      im = im.convertToFormat(QImage::Format_RGBA16FPx4);
      return 10;
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
      im = im.convertToFormat(QImage::Format_RGBA32FPx4);
      return 2;
    case QImage::Format_Invalid: return 0;
    default:
      // Indexed, 24-bit and premultiplied pictures become 32-bit RGBA.
      im = im.convertToFormat(QImage::Format_RGBA8888);
      return im.isNull() ? 0 : 28;
  }
}

// The members change only after both reading and conversion have succeeded, so a failed attempt
// leaves no half-filled state behind.
bool TQMT_TexImage::DecodeWith(QImageReader& Reader) {
  QImage im;
  if (!Reader.read(&im) || im.isNull()) return false;
  const DXGI_FORMAT f = KeepFormat(im);
  if (f == 0 || im.isNull()) return false;
  FImage = im;
  FDXGIFormat = f;
  FWidth = uint32_t(im.width());
  FHeight = uint32_t(im.height());
  // constBits doesn't detach. The local image still shares the pixels here, and bits() would make
  // a deep copy.
  FImageDataPtr = FImage.constBits();
  // QImage pads its rows to four bytes, so the stride can't be derived from the width: an 8-bit
  // grey picture 5 pixels wide has rows of 8 bytes.
  FImageDataStride = int32_t(FImage.bytesPerLine());
  FImageDataSize = uint32_t(FImage.sizeInBytes());
  FLoaded = true;
  LogLoaded();
  return true;
}

void TQMT_TexImage::LogLoaded() const {
  RendererLog(QStringLiteral("TQMT_TexImage.Load(") + FSourceDescription + QStringLiteral(") -> (") +
              QString::number(FWidth) + QStringLiteral(" x ") + QString::number(FHeight) + QStringLiteral(", ") +
              FormatName(FDXGIFormat) + QStringLiteral(", BPP: ") + QString::number(DXGI_BitsPerPixel(FDXGIFormat)) +
              QStringLiteral(", Size: ") + QString::number(FImageDataSize) + QStringLiteral(", Stride: ") +
              QString::number(FImageDataStride) + QStringLiteral(") OK"));
}

// Takes just the first image of the container; further levels or array items are ignored. False
// lets Load try the Qt reader on the same file.
bool TQMT_TexImage::LoadDds() {
  dds::DdsImageContainer c;
  dds::DdsTextureMetadata meta;
  const std::u16string name = FSource_FromFile_FileName.toStdU16String();
  if (dds::DdsLoadFromFile(name.c_str(), 0, &meta, c) < 0) return false;
  const dds::DdsImage* im = dds::DdsImageContainer_GetImage(c, 0, 0, 0);
  if (!im || !im->pixels || im->width == 0 || im->height == 0 || im->format == 0) return false;
  const DXGI_FORMAT f = DXGI_FORMAT(im->format);
  // Bits are rounded up to whole bytes: 5 pixels of 4 bits are 20 bits, (20 + 7) / 8 = 3 bytes.
  // This stands only if the pitch calculation below gives nothing.
  uint64_t stride = (im->width * DXGI_BitsPerPixel(f) + 7) / 8, size = uint64_t(im->slicePitch);
  uint64_t slice = 0, pitch = 0, rows = 0;
  // Block and packed formats: rows of blocks, each a whole multiple of 256 bytes apart at most.
  if (DXGI_ComputePitch(int32_t(im->width), int32_t(im->height), f, &slice, &pitch, &rows) >= 0 && pitch > 0) {
    stride = pitch;
    // Leaves room for rows padded to 256 bytes: a pitch of 300 with 10 rows needs 512 * 10 = 5120
    // bytes instead of 3000.
    size = std::max<uint64_t>(slice, (pitch + 255) / 256 * 256 * rows);
  }
  if (stride == 0 || size == 0 || size > 0x7FFFFFFF) return false;
  // The rows are kept in a buffer of the full size, so no reader runs past the decoded data.
  FDdsData = QByteArray(qsizetype(size), '\0');
  // The smaller of the two sizes bounds the copy on both sides; whatever the source doesn't fill
  // stays zero.
  std::memcpy(FDdsData.data(), im->pixels, size_t(std::min<uint64_t>(size, im->slicePitch)));
  FDXGIFormat = f;
  FWidth = uint32_t(im->width);
  FHeight = uint32_t(im->height);
  FImageDataPtr = FDdsData.constData();
  FImageDataStride = int32_t(stride);
  FImageDataSize = uint32_t(size);
  FLoaded = true;
  LogLoaded();
  return true;
}

// Uses the first source present, in the order raw pixels, encoded stream, resource, file; a
// failure in one doesn't move on to the next. A loaded object returns S_OK at once, so a changed
// source is read only after Unload.
HRESULT TQMT_TexImage::Load() {
  if (FLoaded) return S_OK;
  const bool hasSource = !FSource_FromMemoryStream.isEmpty() || !FSource_ResourceName.isEmpty() ||
                         FSource_FromMemory_Ptr || !FSource_FromFile_FileName.isEmpty();
  if (!hasSource) return E_FAIL;
  HRESULT hr = E_FAIL;
  try {
    if (FSource_FromMemory_Ptr) {
      if (FSource_FromMemory_Width > 0 && FSource_FromMemory_Height > 0 && FSource_FromMemory_Stride > 0 &&
          FSource_FromMemory_Size > 0 && FSource_FromMemory_Format != QImage::Format_Invalid) {
        // The view doesn't own the pixels. Its deep copy is what SaveToFile writes and stays
        // usable once the source memory is gone.
        const QImage view(static_cast<const uchar*>(FSource_FromMemory_Ptr), FSource_FromMemory_Width,
                          FSource_FromMemory_Height, FSource_FromMemory_Stride, FSource_FromMemory_Format);
        FSaveBitmap = view.copy();
        FWidth = uint32_t(FSource_FromMemory_Width);
        FHeight = uint32_t(FSource_FromMemory_Height);
        // The upload reads the caller's memory directly, not the copy, so that memory must stay
        // valid until ReadToD3DTexture is done.
        FImageDataPtr = FSource_FromMemory_Ptr;
        FImageDataStride = FSource_FromMemory_Stride;
        FImageDataSize = FSource_FromMemory_Size;
        FDXGIFormat = FSource_FromMemory_Format == QImage::Format_RGB32 ? DXGI_FORMAT(88) : DXGI_FORMAT(28);
        FLoaded = true;
        hr = S_OK;
      }
    } else if (!FSource_FromMemoryStream.isEmpty()) {
      QBuffer buffer(&FSource_FromMemoryStream);
      buffer.open(QIODevice::ReadOnly);
      QImageReader reader(&buffer);
      if (DecodeWith(reader)) hr = S_OK;
    } else if (!FSource_ResourceName.isEmpty()) {
      QImageReader reader(QStringLiteral(":/") + FSource_ResourceName);
      if (DecodeWith(reader)) hr = S_OK;
    } else if (FileExistsEx(FSource_FromFile_FileName)) {
      if (ExtractFileExtEx(FSource_FromFile_FileName).compare(QStringLiteral(".dds"), Qt::CaseInsensitive) == 0 &&
          LoadDds())
        hr = S_OK;
      // Also reached by a .dds file that LoadDds refused, giving it a second chance with the Qt
      // reader.
      if (!FLoaded) {
        QImageReader reader(FSource_FromFile_FileName);
        if (DecodeWith(reader)) hr = S_OK;
      }
    }
  } catch (const std::exception& e) {
    FLoaded = false;
    RendererLog(QStringLiteral("TQMT_TexImage.Load(") + FSourceDescription + QStringLiteral(") exception: ") +
                QString::fromUtf8(e.what()));
    return E_UNEXPECTED;
  }
  if (!FLoaded)
    RendererLog(QStringLiteral("TQMT_TexImage.Load(") + FSourceDescription + QStringLiteral(") error: ") +
                HResultToText(hr));
  return hr;
}

// Rows may be padded but not short: a width of 100 needs a stride of at least 400, and 512 is
// fine. The product is formed in 64 bits so that a huge width can't wrap. Refused input marks the
// memory format invalid, which keeps Load from using a pointer set earlier.
HRESULT TQMT_TexImage::LoadWICBitemapFromMemoryPtr(const void* Data, int32_t Stride, int32_t Width, int32_t Height,
                                                   DXGI_FORMAT DXGIFormat) {
  if (!Data || Stride <= 0 || Width <= 0 || Height <= 0 || int64_t(Width) * 4 > Stride) {
    RendererLog(QStringLiteral("TQMT_TexImage.LoadWICBitemapFromMemoryPtr() error: invalid input parameter(s)"));
    FSource_FromMemory_Format = QImage::Format_Invalid;
    return E_FAIL;
  }
  if (DXGIFormat != 28 && DXGIFormat != 87) {
    RendererLog(QStringLiteral("TQMT_TexImage.LoadWICBitemapFromMemoryPtr() error: Format[") + FormatName(DXGIFormat) +
                QStringLiteral("] not supported"));
    FSource_FromMemory_Format = QImage::Format_Invalid;
    return E_FAIL;
  }
  FSource_FromMemory_Ptr = Data;
  FSource_FromMemory_Width = Width;
  FSource_FromMemory_Height = Height;
  FSource_FromMemory_Stride = Stride;
  // Counts the padding too: a stride of 512 with 50 rows makes 25600 bytes.
  FSource_FromMemory_Size = uint32_t(Stride) * uint32_t(Height);
  // The true byte order of each: BGRA rows are kept without alpha, RGBA rows with it.
  FSource_FromMemory_Format = DXGIFormat == 87 ? QImage::Format_RGB32 : QImage::Format_RGBA8888;
  return Load();
}

// The target is emptied first, so a refused call leaves no old texture in it. Missing pixels or a
// missing renderer give E_FAIL.
HRESULT TQMT_TexImage::ReadToD3DTexture(TQMT_Renderer_Texture& D3DTexture,
                                        TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_SRV) {
  D3DTexture.SetToNil(true);
  if (!FLoaded || FDXGIFormat == 0 || FWidth == 0 || FHeight == 0 || !FImageDataPtr || FImageDataStride == 0 ||
      FImageDataSize == 0)
    return E_FAIL;
  TQMT_D3D_Renderer* r = GlobalRenderer.load();
  if (!r) return E_FAIL;
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.Format = FDXGIFormat;
  srv.ViewDimension = 4;
  srv.Shader4ComponentMapping = 0x1688;
  srv.MipLevels = 0xFFFFFFFFu;
  D3D12_RESOURCE_DESC desc;
  desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
  desc.Width = FWidth;
  desc.Height = FHeight;
  desc.DepthOrArraySize = 1;
  // 0 asks D3D12 for the full chain, 9 levels for 256 x 256. The upload supplies one picture; the
  // smaller levels are computed afterwards, which is why unordered access is requested.
  desc.MipLevels = 0;
  desc.Format = FDXGIFormat;
  desc.SampleDesc = {1, 0};
  desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
  // Block-compressed textures take no unordered access, so no generated chain: their own level only.
  if ((FDXGIFormat >= 70 && FDXGIFormat <= 84) || (FDXGIFormat >= 94 && FDXGIFormat <= 99)) {
    desc.MipLevels = 1;
    desc.Flags = 0;
  }
  HRESULT hr = r->D3D12_CreateOrUpdate_Texture_WaitFor(
      FSource_FromFile_FileName, D3DTexture, desc, srv, D3D12_HEAP_TYPE_DEFAULT, UsedDescriptorHeap_SRV, nullptr,
      D3D12_RESOURCE_STATE_COMMON, nullptr, FImageDataPtr, FImageDataSize, uint32_t(FImageDataStride));
  // The level count comes from the created resource, because the request may still say 0. Textures
  // with a single level skip the generation.
  if (SUCCEEDED(hr) && D3DTexture.Resource() && D3DTexture.Resource()->GPUResource_Desc.MipLevels > 1) {
    TQMT_D3D12_Renderer_CommandManager* m = r->FD3D12_CommandManager_LoaderThread_Compute;
    try {
      if (SUCCEEDED(r->D3D12_CommandManager_EnterBeginRecording(m, false))) {
        r->D3D12_Mipmaps_Generate(D3DTexture, m, nullptr, true, QStringLiteral("TQMT_TexImage.ReadToD3DTexture"),
                                  0xFFFFFFFFu);
        hr = r->D3D12_CommandManager_EndExecuteAndLeave(m);
      }
    } catch (const std::exception& e) {
      RendererLog(QStringLiteral("TQMT_TexImage.ReadToD3DTexture exception: ") + QString::fromUtf8(e.what()));
      hr = E_FAIL;
    }
  }
  return hr;
}

// Writes the copy that Load makes for raw pixels only; an object decoded from a file, stream or
// resource has none and gets E_INVALIDARG. The extension picks the writer, and others, ".jpeg"
// included, end in E_UNEXPECTED.
HRESULT TQMT_TexImage::SaveToFile(const QString& FileName) {
  if (FileName.isEmpty() || FSaveBitmap.isNull()) return FLastResult = E_INVALIDARG;
  const QString ext = ExtractFileExtEx(FileName).toLower();
  const char* kind = ext.contains(QStringLiteral(".png"))   ? "PNG"
                     : ext.contains(QStringLiteral(".jpg")) ? "JPEG"
                     : ext.contains(QStringLiteral(".dds")) ? "DDS"
                                                            : nullptr;
  if (!kind) return FLastResult = E_UNEXPECTED;
  QImageWriter writer(FileName, kind);
  // Also fails when Qt has no writer for the chosen kind, which for DDS depends on the installed
  // image plugins.
  if (!writer.canWrite()) {
    RendererLog(QStringLiteral("TQMT_TexImage.SaveToFile(") + FileName + QStringLiteral(") error: ") + writer.errorString());
    return FLastResult = E_FAIL;
  }
  return FLastResult = writer.write(FSaveBitmap) ? S_OK : E_FAIL;
}

// Drops the decoded rows but keeps the source, the size, the format and the copy for SaveToFile.
// Load can therefore run again, provided that borrowed memory is still there.
void TQMT_TexImage::Unload() {
  if (!FLoaded) return;
  FImage = QImage();
  FDdsData.clear();
  FImageDataPtr = nullptr;
  FImageDataStride = 0;
  FImageDataSize = 0;
  FLoaded = false;
}

// ---- the decoder in the renderer's factory chain

namespace {

// Overrides image creation only. The objects come back unloaded, so the receiver has to call Load
// before uploading.
class TRenderObjectsFactory final : public TQMT_ChainedRendererSubsystemFactory {
 public:
  IQMT_TexImage* CreateTexImage(const QString& ResourceName, bool IsBitmapResource) override {
    return IsBitmapResource ? TQMT_TexImage::CreateFromResourceBITMAP(ResourceName)
                            : TQMT_TexImage::CreateFromResource(ResourceName);
  }
};

// One shared instance, so that removing takes out the same link that installing put into the
// chain.
TRenderObjectsFactory g_Factory;

}  // namespace

void InstallRenderObjectsHooks() {
  // Links the image object's engine slot into every program, so it is listed with the others.
  (void)ImageObjectEngine();
  g_Factory.Install();
}

void RemoveRenderObjectsHooks() { g_Factory.Remove(); }
