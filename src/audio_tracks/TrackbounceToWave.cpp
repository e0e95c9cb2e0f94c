/*
 * Mixes a span of the project block by block into an open 16-bit stereo file. A run checks the
 * formats, picks the write position, routes the mixer's addresses to player 0 and moves the mixer
 * to the start. Each pass asks the mixer where it stands, has it fill a block, converts that block
 * if needed and writes it. The mixer's own position drives the loop, so the callbacks must not
 * move it.
 */
#include "audio_tracks/TrackbounceToWave.h"

#include "audio/WaveDatei.h"
#include "audio/WaveMixer.h"
#include "core/ScopeExit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

constexpr int32_t kMixerAddresses = 8;
constexpr int32_t kFillAttempts = 11;

// Tag 3 is IEEE float; 0xFFFE is the extensible format, where the sub-format GUID decides instead.
bool IsFloat(const TWAVEFORMATEXTENSIBLE& F) {
  return F.Format.wFormatTag == 3 || (F.Format.wFormatTag == 0xFFFE && F.SubFormat == BaseFormGUID(3));
}

// Rounds before clamping, so -32768 does not come out of here; 8-bit and 16-bit input bypass this
// and can still give it.
int16_t Clip16(double V) { return int16_t(std::clamp(std::lround(V), -32767L, 32767L)); }

// One sample of the mixer's format as a 16-bit value.
int16_t Sample16(const TWAVEFORMATEXTENSIBLE& F, const uint8_t* P) {
  switch (F.Format.wBitsPerSample) {
    case 8: return int16_t((int32_t(P[0]) - 128) * 256);
    case 16: return int16_t(uint16_t(P[0] | (P[1] << 8)));
    case 24: {
      int32_t v = int32_t(P[0] | (P[1] << 8) | (P[2] << 16));
      // Extends the sign from bit 23: 0xFFFFFF becomes -1.
      if (v & 0x800000) v -= 0x1000000;
      return Clip16(v / 256.0);
    }
    case 32: {
      if (IsFloat(F)) {
        float v;
        std::memcpy(&v, P, 4);
        // NaN and infinity become silence, since they have no usable rounded value.
        return std::isfinite(v) ? Clip16(double(v) * 32767.0) : int16_t(0);
      }
      int32_t v;
      std::memcpy(&v, P, 4);
      return Clip16(v / 65536.0);
    }
    default: return 0;
  }
}

}  // namespace

void TrackbounceToStereo16(const TWAVEFORMATEXTENSIBLE& F, const uint8_t* In, int32_t Frames, int16_t* Out) {
  const int32_t channels = std::max<int32_t>(F.Format.nChannels, 1);
  const int32_t bytes = std::max<int32_t>(F.Format.wBitsPerSample / 8, 1);
  const int32_t align = std::max<int32_t>(F.Format.nBlockAlign, channels * bytes);
  for (int32_t f = 0; f < Frames; ++f) {
    const uint8_t* frame = In + int64_t(f) * align;
    Out[2 * f] = Sample16(F, frame);
    Out[2 * f + 1] = Sample16(F, frame + (channels > 1 ? bytes : 0));
  }
}

// At 48000 Hz the step is 48000 / 16000 = 3, so with 4 bytes per frame 25000 frames fit and are
// cut to 24999, exactly 5,208,125 positions.
int32_t TrackbounceBlockFrames(int32_t BlockAlign, int32_t Rate) {
  if (BlockAlign <= 0) return 0;
  const int32_t frames = kTrackbounceBlockBytes / BlockAlign;
  if (Rate <= 0) return frames;
  // A block of n frames spans n * 10^7 / Rate positions: whole when n is a multiple of this.
  const int64_t step = Rate / std::gcd<int64_t>(Rate, 10'000'000);
  // A step larger than the block would round down to 0 frames, so the uncut count is kept.
  return step <= frames ? int32_t(frames / step * step) : frames;
}

TTrackbounceResult TrackbounceToWaveFile(TWaveMixer& Mixer, TWaveDatei& File, const TTrackbounceJob& Job) {
  TTrackbounceResult result;
  const TWAVEFORMATEXTENSIBLE format = Mixer.WaveFormatEx();
  const int32_t align = format.Format.nBlockAlign;
  // Four bytes per sample means both 16-bit channels together. This test comes before the file or
  // the routing is touched.
  if (align <= 0 || !File.IsStereo() || File.Bytes_per_Sample() != 4) {
    result.Error = QStringLiteral("Could not open destination wave-file");
    return result;
  }
  const bool plain16 = format.Format.nChannels == 2 && format.Format.wBitsPerSample == 16 && !IsFloat(format);

  int64_t writeAt = 0;
  if (Job.Method == tbmOverwriteFromAreaStart)
    writeAt = Mixer.PositionToSample(Job.From, 0);
  else if (Job.Method == tbmAppend)
    writeAt = File.WaveDateiSamples();
  else if (File.WaveDateiSamples() > 0 && !File.DeleteSamples(0, File.WaveDateiSamples())) {
    result.Error = QStringLiteral("Could not write samples to file");
    return result;
  }

  // Every address plays on player A for the run; the operator's routing comes back after it.
  std::array<int32_t, kMixerAddresses> routing{};
  for (int32_t a = 0; a < kMixerAddresses; ++a) {
    routing[size_t(a)] = Mixer.WavePlayerNrForAddress(a);
    Mixer.SetWavePlayerNrForAddress(a, 0);
  }
  // Set up before the first return that follows the rerouting, so errors and cancelling restore it
  // too.
  TScopeExit restore([&] {
    for (int32_t a = 0; a < kMixerAddresses; ++a) Mixer.SetWavePlayerNrForAddress(a, routing[size_t(a)]);
  });
  Mixer.SetPlayPosition(Job.From);

  const int32_t maxFrames = TrackbounceBlockFrames(align, int32_t(format.Format.nSamplesPerSec));
  std::vector<uint8_t> block(size_t(maxFrames) * size_t(align));
  std::vector<int16_t> stereo(plain16 ? 0 : size_t(maxFrames) * 2);
  bool first = true;
  for (;;) {
    const int64_t mix = Mixer.GetMixPosition(0);
    const int64_t left = Mixer.PositionToSample(Job.To - mix, 0);
    if (left <= 0) break;
    const int32_t frames = int32_t(std::min<int64_t>(left, maxFrames));
    int32_t got = 0, gotBytes = 0;
    bool loop = false, ok = false;
    for (int32_t attempt = 0; attempt < kFillAttempts && !ok; ++attempt) {
      // A failed fill is tried again from the same mix position.
      if (attempt > 0) Mixer.SetPlayPosition(mix);
      // Cleared before each attempt, so the flag read below belongs to this fill.
      Mixer.ResetFillWaveDataSuccessfull(0);
      got = gotBytes = 0;
      Mixer.FillWaveDataBlock(nullptr, block.data(), frames * align, 0, 0, got, gotBytes, loop, first || attempt > 0,
                              true, false);
      ok = Mixer.FillWaveDataSuccessfull(0);
    }
    first = false;
    got = std::clamp(got, 0, frames);
    // A short fill is written as it is and the next pass goes on from the mixer's position; only
    // an empty one ends the run.
    if (got == 0) {
      result.Error = QStringLiteral("Trackbouncing was aborted");
      return result;
    }
    const void* data = block.data();
    if (!plain16) {
      TrackbounceToStereo16(format, block.data(), got, stereo.data());
      data = stereo.data();
    }
    const int32_t written = File.WriteSamples(int32_t(writeAt), got, data, got * 4);
    if (written < got) {
      result.Error = QStringLiteral("Could not write samples to file");
      return result;
    }
    writeAt += got;
    result.Frames += got;
    if (Job.Progress) Job.Progress(Mixer.GetMixPosition(0));
    if (Job.Cancel && Job.Cancel()) {
      result.Cancelled = true;
      break;
    }
  }
  // A cancelled run is also Ok; Cancelled tells the two apart.
  result.Ok = true;
  return result;
}
