#pragma once
// One picture decoded into CPU-side rows with their DXGI format, then written into a texture or
// a picture file. Sources: a file (with a base folder), a memory block, raw texels of a 3D
// model, a program resource, or a texture read back.

#include "render/core/QMT_D3D_Renderer_Hooks.h"
#include "render/foundation/QMT_D3D_Renderer_Textures.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

class TQMT_TexImage : public IQMT_TexImage {
 public:
  TQMT_TexImage();
  explicit TQMT_TexImage(const QString& FileName);
  TQMT_TexImage(const QString& BasePath, const QString& FileName);
  ~TQMT_TexImage() override;
  TQMT_TexImage(const TQMT_TexImage&) = delete;
  TQMT_TexImage& operator=(const TQMT_TexImage&) = delete;

  // The block is read in place and never freed here.
  static TQMT_TexImage* CreateFromMemoryStream(const void* DataPTR, int64_t DataSize, const QString& PseudoFileName);
  // Uncompressed embedded texels, 4 bytes each, red first; an empty format text is refused.
  static TQMT_TexImage* CreateFromAssimpMemoryPtr(void* DataPTR, uint32_t ImageWidth, uint32_t ImageHeight,
                                                  const QString& ImageAssimpFormatStr, const QString& PseudoFileName);
  // A picture of the program's resources (":/" + name).
  static TQMT_TexImage* CreateFromResource(const QString& ResourceName);
  static TQMT_TexImage* CreateFromResourceBITMAP(const QString& ResourceName);
  // Maps the texture's top level and keeps a copy of it; LastResult tells how it went.
  static TQMT_TexImage* CreateFromD3DTexture(TQMT_Renderer_Texture& D3DTexture);

  HRESULT Load() override;
  // Rows of R8G8B8A8 (28, kept with alpha) or B8G8R8A8 (87, kept without) become the source.
  HRESULT LoadWICBitemapFromMemoryPtr(const void* Data, int32_t Stride, int32_t Width, int32_t Height,
                                      DXGI_FORMAT DXGIFormat);
  HRESULT ReadToD3DTexture(TQMT_Renderer_Texture& D3DTexture,
                           TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_SRV) override;
  // ".png", ".jpg" or ".dds" by the name; only sources held in memory can be saved.
  HRESULT SaveToFile(const QString& FileName);
  void Unload();

  bool Loaded() const { return FLoaded; }
  HRESULT LastResult() const { return FLastResult; }
  uint32_t Width() const { return FWidth; }
  uint32_t Height() const { return FHeight; }
  DXGI_FORMAT Format() const { return FDXGIFormat; }
  const void* ImageDataPtr() const { return FImageDataPtr; }
  int32_t ImageDataStride() const { return FImageDataStride; }
  uint32_t ImageDataSize() const { return FImageDataSize; }
  const QString& SourceDescription() const { return FSourceDescription; }
  const QString& FileName() const { return FSource_FromFile_FileName; }

 private:
  // The decoded rows in a format the textures take; DXGI 0 when none fits.
  static DXGI_FORMAT KeepFormat(QImage& Image);
  bool DecodeWith(class QImageReader& Reader);
  // Block-compressed and other DDS textures through the tools library's reader.
  bool LoadDds();
  void LogLoaded() const;

  bool FLoaded = false;
  HRESULT FLastResult = int32_t(0x80004001);
  QString FSourceDescription;
  QString FSource_FromFile_BasePath, FSource_FromFile_BaseFileName, FSource_FromFile_FileName;
  QByteArray FSource_FromMemoryStream;  // raw view of the caller's block
  QString FSource_ResourceName;
  const void* FSource_FromMemory_Ptr = nullptr;
  int32_t FSource_FromMemory_Width = 0, FSource_FromMemory_Height = 0, FSource_FromMemory_Stride = 0;
  uint32_t FSource_FromMemory_Size = 0;
  QImage::Format FSource_FromMemory_Format = QImage::Format_Invalid;
  QImage FImage;        // the decoded picture behind FImageDataPtr
  QImage FSaveBitmap;   // a copy of a memory source, kept for saving
  QByteArray FDdsData;  // the rows of a DDS texture
  DXGI_FORMAT FDXGIFormat = 0;
  uint32_t FWidth = 0, FHeight = 0;
  const void* FImageDataPtr = nullptr;
  int32_t FImageDataStride = 0;
  uint32_t FImageDataSize = 0;
};

// Installs the decoder into the renderer's subsystem factory chain.
void InstallRenderObjectsHooks();
void RemoveRenderObjectsHooks();
