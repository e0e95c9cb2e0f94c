// Handing an image object's textures to its video players after a load.

#include "render/objects/QMT_D3D_Image_LoadVideo.h"

#include "platform/HookSlot.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/objects/QMT_D3D_Image.h"

#include <exception>

namespace {
// Gives an image object one kind of video player, chosen by the media's UseLiveClock flag, and
// hands the object's textures to it as destinations. While the object holds no player of the
// needed kind, a call starts one and stores the returned pointer; otherwise the texture is added
// to the player already held. Player calls go through a hook slot, so the installed implementation
// decides what a start yields.
THookSlot<IQMT_ImageVideoPlayers> g_VideoPlayers("ImageObjectVideoPlayers");
}  // namespace

IQMT_ImageVideoPlayers& ImageObjectVideoPlayers() { return g_VideoPlayers.Get(); }
void SetImageObjectVideoPlayers(IQMT_ImageVideoPlayers* Players) { g_VideoPlayers.Set(Players); }

// The live clock takes the loop/playlist player, every other source a video-on-texture player;
// the other kind is stopped first, and its reference goes even when stopping fails.
void TQMT_D3D_Image::AttachVideoPlayer(TQMT_Renderer_Texture* UsedTexture, bool DontStretchToTextureExtents,
                                       TQMT_Renderer_Texture* RightEye) {
  TQMT_StreamingMediaDataObject* m = FAssigned_Values.StreamingMediaDataObject_PTR;
  if (!m) return;
  IQMT_ImageVideoPlayers& players = ImageObjectVideoPlayers();
  if (m->UseLiveClock) {
    StopVideoOnTexturePlayer();
    if (FAV_LoopAndPlaylist_Player)
      players.AddDestTextureData(FAV_LoopAndPlaylist_Player, UsedTexture, DontStretchToTextureExtents);
    else
      FAV_LoopAndPlaylist_Player = players.Start_AV_LoopAndPlaylist_Player(m, UsedTexture, FAddress, this,
                                                                           DontStretchToTextureExtents);
    return;
  }
  StopLoopAndPlaylistPlayer();
  // A null texture ends video-on-texture playback here, whereas the live-clock branch above passes
  // it on unchanged.
  if (!UsedTexture) {
    StopVideoOnTexturePlayer();
  } else if (FVideoOnTexture_Player) {
    players.AddDestTexture(FVideoOnTexture_Player, UsedTexture, DontStretchToTextureExtents);
  } else {
    FVideoOnTexture_Player =
        players.StartVideoOnTexturePlayer(m, UsedTexture, FAddress, this, DontStretchToTextureExtents);
  }
  // A start may return nullptr, as the neutral default does, so the player is tested again before
  // the right eye is tied to its destination.
  if (FVideoOnTexture_Player && UsedTexture && RightEye)
    players.SetDestRightEyeTexture(FVideoOnTexture_Player, UsedTexture, RightEye);
}

void TQMT_D3D_Image::StopVideoOnTexturePlayer() {
  // The field is emptied before the call, so a repeated stop finds nullptr and does nothing.
  IQMT_VideoOnTexture_Player* p = std::exchange(FVideoOnTexture_Player, nullptr);
  if (p) ImageObjectVideoPlayers().StopVideoOnTexturePlayer(p, true);
}

void TQMT_D3D_Image::StopLoopAndPlaylistPlayer() {
  IQMT_AV_LoopAndPlaylist_Player* p = std::exchange(FAV_LoopAndPlaylist_Player, nullptr);
  if (p) ImageObjectVideoPlayers().Stop_AV_LoopAndPlaylist_Player(p, true);
}
