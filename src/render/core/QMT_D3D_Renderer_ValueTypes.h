#pragma once
// The renderer's plain value types that descriptions outside the renderer name (a media
// source's frame blending, the freeze mode of a command): no device types, so a file that only
// describes media builds without the GPU headers.

#include <cstdint>

enum TQMT_RenderAPI : int32_t { rAPI_Direct3D9_Ex, rAPI_Direct3D9_Legacy, rAPI_Direct3D12 };
enum TQMT_D3D_RenderStage : int32_t { rsRenderContent, rsPrepareShadowMaps };
enum TQMT_FrameBlendingTechnique : int32_t {
  fbtLinearBlend,
  fbtShiftedLinearBlend,
  fbtFullFrameOnceLinearBlend,
  fbtSinusBlend,
  fbtShiftedSinusBlend,
  fbtFullFrameOnceSinusBlend,
  fbtNoBlend
};
enum TQMT_RendererFreezeScreenMode : int32_t { rfmWaitUntilLoaded, rfmImmediate, frmFreezeUntilManualOFF };
