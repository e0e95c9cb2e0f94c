// The drawn frame as a picture file: head 0's finished picture read back at the wanted size and
// saved by the picture writer (PNG, or JPEG for a ".jpg" name).
#include "render/objects/QMT_D3D_Image.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_TexImage.h"

#include <memory>

bool SaveFrameAsPicture(TQMT_D3D_Renderer& Renderer, int32_t Width, int32_t Height, const QString& FileName) {
  TQMT_Renderer_Texture texture;
  bool saved = false;
  try {
    constexpr DXGI_FORMAT kB8G8R8A8 = 87;
    if (Renderer.GetCurrentRenderTargetData(texture, Width, Height, kB8G8R8A8, nullptr, nullptr, true, false)) {
      std::unique_ptr<TQMT_TexImage> picture(TQMT_TexImage::CreateFromD3DTexture(texture));
      saved = picture && SUCCEEDED(picture->SaveToFile(FileName));
    }
  } catch (const std::exception& e) {
    RendererLog(QStringLiteral("SaveFrameAsPicture(") + FileName + QStringLiteral(") exception: ") +
                QString::fromUtf8(e.what()));
    saved = false;
  }
  texture.Release();
  return saved;
}
