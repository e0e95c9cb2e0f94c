#pragma once
// What one load of an image object knows; shared by the loaders of its contents.

#include "render/objects/QMT_D3D_Image.h"

#include <QString>

#include <cstdint>
#include <vector>

struct TQMT_D3D_Image::TLoad {
  bool LoadOK = false, Aborted = false, FirstTargetDontStretch = true;
  std::vector<TQMT_Renderer_Texture*> VideoTargets;
  TQMT_Renderer_Texture* VideoRightEye = nullptr;  // the first target's, for a stereo video
  QString LogText;
  int64_t StartTime = 0;
  int64_t VertexCount = 0, TriangleCount = 0;
  int32_t BorderPixels = 0, ContentWidth = 0, ContentHeight = 0, TextureWidth = 0, TextureHeight = 0;
  int32_t VideoHeight = 0;  // a video's own rows in its taller texture
  int32_t SourceOffsetX = 0, SourceOffsetY = 0;
  // The load's own tile edge and sub-quad counts: the values stay as handed over, or the check
  // against the next values would find a change and abort every load.
  int32_t Square = 1, QuadsX = 1, QuadsY = 1;
  TQMT_ImageLoadContext C;
  bool Failed = false;  // straight to the end steps
};
