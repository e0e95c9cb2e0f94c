#pragma once
// The textured quad of the renderer, drawn into a part of its destination: Place in the
// destination's pixels (nullptr: all of it), black around it. The read-back of a frame puts the
// head where the screen shows it, so a frame of another shape than the head keeps the head's shape.

#include "render/core/QMT_D3D_Renderer.h"

HRESULT QMT_DrawTexturedQuad(TQMT_D3D_Renderer& R, TQMT_Renderer_Surface* DestSurface, float BlendFactor,
                             TQMT_Renderer_Texture& SourceTexture, bool ClearTarget, const QString& InfoText,
                             uint32_t WaitForRenderTechniqueReadyTime, bool FlipImage, float TextureFactor,
                             const D3D12_VIEWPORT* Place);
HRESULT QMT_DrawTexturedQuad(TQMT_D3D_Renderer& R, TQMT_Renderer_Texture& DestTexture, float BlendFactor,
                             TQMT_Renderer_Texture& SourceTexture, bool ClearTarget, const QString& InfoText,
                             uint32_t WaitForRenderTechniqueReadyTime, bool FlipImage, const D3D12_VIEWPORT* Place);
