#pragma once
// The video players an image object hands its textures to after a load: a video-on-texture
// player for ordinary sources, a loop/playlist player for sources on the live clock. The video
// objects manager installs the real players; the neutral default starts none.

#include "render/objects/QMT_D3D_Image_Engine.h"

#include <cstdint>

class TQMT_D3D_Image;
class TQMT_Renderer_Texture;
class TQMT_StreamingMediaDataObject;

// A running video-on-texture player (owned by the video objects manager).
class IQMT_VideoOnTexture_Player {
 public:
  virtual ~IQMT_VideoOnTexture_Player() = default;
};

class IQMT_ImageVideoPlayers {
 public:
  virtual ~IQMT_ImageVideoPlayers() = default;
  // Texture nullptr: an audio-only source. The object lends its descriptor ranges to the player.
  virtual IQMT_VideoOnTexture_Player* StartVideoOnTexturePlayer(TQMT_StreamingMediaDataObject* /*Media*/,
                                                                TQMT_Renderer_Texture* /*Texture*/,
                                                                int32_t /*Address*/,
                                                                TQMT_D3D_Image* /*Object*/,
                                                                bool /*DontStretch*/) {
    return nullptr;
  }
  virtual void AddDestTexture(IQMT_VideoOnTexture_Player* /*Player*/, TQMT_Renderer_Texture* /*Texture*/,
                              bool /*DontStretch*/) {}
  // The texture the object shows the right eye for destination Texture (a video holding two views).
  virtual void SetDestRightEyeTexture(IQMT_VideoOnTexture_Player* /*Player*/, TQMT_Renderer_Texture* /*Texture*/,
                                      TQMT_Renderer_Texture* /*RightEye*/) {}
  // Before the object recreates its textures in place: returns once no draw into them is pending.
  virtual void RemoveDestTextures(IQMT_VideoOnTexture_Player* /*Player*/) {}
  virtual void StopVideoOnTexturePlayer(IQMT_VideoOnTexture_Player* /*Player*/, bool /*ResetData*/) {}
  virtual IQMT_AV_LoopAndPlaylist_Player* Start_AV_LoopAndPlaylist_Player(
      TQMT_StreamingMediaDataObject* /*Media*/, TQMT_Renderer_Texture* /*Texture*/, int32_t /*Address*/,
      TQMT_D3D_Image* /*Object*/, bool /*DontStretch*/) {
    return nullptr;
  }
  virtual void AddDestTextureData(IQMT_AV_LoopAndPlaylist_Player* /*Player*/,
                                  TQMT_Renderer_Texture* /*Texture*/, bool /*DontStretch*/) {}
  virtual void Stop_AV_LoopAndPlaylist_Player(IQMT_AV_LoopAndPlaylist_Player* /*Player*/,
                                              bool /*ResetData*/) {}
};
// Slot "ImageObjectVideoPlayers".
IQMT_ImageVideoPlayers& ImageObjectVideoPlayers();
void SetImageObjectVideoPlayers(IQMT_ImageVideoPlayers* Players);
