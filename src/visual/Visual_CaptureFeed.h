#pragma once
// Who processes one object's picture each frame (the LAN group's capture window). After each
// frame the render thread reads the wanted level of that object's texture and hands it over;
// with nothing installed nothing is read.

#include "render/core/QMT_D3D_Renderer_LevelReadback.h"

#include <cstdint>

struct IVisualCaptureFeed {
  virtual ~IVisualCaptureFeed() = default;
  // The object address and texture level wanted now; false while no picture is wanted.
  virtual bool WantedPicture(int32_t& Address, int32_t& Level) = 0;
  // On the render thread. FormatIsB8G8R8A8 false: the texture has another format and Picture is
  // empty (nothing was read).
  virtual void TakePicture(int32_t Address, const TQMT_TextureLevelPicture& Picture, bool FormatIsB8G8R8A8) = 0;
};

void SetVisualCaptureFeed(IVisualCaptureFeed* Feed);

class TLumaVISOManager;
// The end of a frame (render thread): one read-back for the feed when it wants one.
void FeedCapturePicture(TLumaVISOManager& Manager);
