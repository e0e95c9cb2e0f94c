#pragma once
// The wave tracks mixed offline, exactly as playback mixes them for wave player A, over an
// area of the project into a 16-bit stereo wave file at the mixer's sample rate.

#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"

#include <QString>

#include <cstdint>
#include <functional>

class TWaveMixer;
class TWaveDatei;

// Methods of writing into the file.
enum TTrackbounceMethod : int32_t { tbmCreateNew = 0, tbmAppend = 1, tbmOverwriteFromAreaStart = 2 };

struct TTrackbounceJob {
  int64_t From = 0, To = 0;  // project positions
  int32_t Method = tbmCreateNew;
  // Asked after each block: true ends the bounce there (what is written stays).
  std::function<bool()> Cancel;
  // After each written block, with the mixer's mix position.
  std::function<void(int64_t MixPosition)> Progress;
};

struct TTrackbounceResult {
  bool Ok = false;
  bool Cancelled = false;
  int64_t Frames = 0;  // written this run
  QString Error;       // the message shown to the operator, empty when Ok
};

// The largest block, in bytes of the mixer's format; the mixer fills whole frames of it.
inline constexpr int32_t kTrackbounceBlockBytes = 100001;

// Frames per block for a mixer of BlockAlign bytes per frame at Rate: as many as fit in
// kTrackbounceBlockBytes, cut to a whole number of positions (100 ns) where that leaves a
// block; a block between positions lost a frame at each block's end.
int32_t TrackbounceBlockFrames(int32_t BlockAlign, int32_t Rate);

// Mixes Job's area into File (already open as a stereo file at the mixer's rate). Routes every
// mixer address to player A for the run and puts the routing back afterwards.
TTrackbounceResult TrackbounceToWaveFile(TWaveMixer& Mixer, TWaveDatei& File, const TTrackbounceJob& Job);

// Frames frames of the mixer's format F as 16-bit stereo: channels 1 and 2 (a mono mix on
// both), float and wider integer samples scaled and clipped to -32767..32767.
void TrackbounceToStereo16(const TWAVEFORMATEXTENSIBLE& F, const uint8_t* In, int32_t Frames, int16_t* Out);
