#pragma once
// Media the export tests write and read back: a red-over-blue frame as the renderer's flipped
// read-back delivers it, a 440 Hz tone, and what GStreamer finds in a written file.

#include <QString>

#include <cstdint>
#include <vector>

namespace exporttest {

constexpr int kW = 320, kH = 240, kRate = 48000;

// Bottom half of memory red, top half blue: delivered bottom-up it is red at the top.
std::vector<uint8_t> MakeFrame(int32_t SourceFormat, int Width = kW, int Height = kH);
// A 440 Hz tone, interleaved, every channel alike, starting at FirstFrame: S16, or F32 samples.
std::vector<uint8_t> MakeTone(int Frames, int64_t FirstFrame, int Channels = 2, bool Float = false, int Rate = kRate);

struct TReadBack {
  double Seconds = 0;
  double VideoSeconds = 0, AudioSeconds = 0;
  int VideoWidth = 0, VideoHeight = 0;
  int FpsNum = 0, FpsDen = 0;
  int AudioRate = 0, AudioChannels = 0;
  int AudioDepth = 0;               // bits of a raw stream's samples
  int Frames = 0;
  std::vector<uint8_t> FirstRGB, LastRGB;  // the first and the last frame shown, Width x Height x 3
  double ToneHz = 0;              // left channel, between its first and last rising zero crossing; 0 without audio
  int ToneJumps = 0;               // steps between neighbouring samples no sine of ToneHz makes (gaps, repeats)
  QString VideoCaps, AudioCaps;    // the streams' media types ("video/x-h264", "audio/x-raw")
};
// Decode counts frames and measures the tone only when asked (they take a second decode).
TReadBack ReadBack(const QString& File, bool DecodeAudio = false);

// The first frame red in its top half, blue in its bottom half.
void ExpectRedAboveBlue(const TReadBack& R);

}  // namespace exporttest
