/*
 * Builds the bytes of wave format headers for audio streams, as plain PCM, plain float, extensible
 * or MP3 blocks. WaveFormatBlock_FromCaps is the general entry: it reads the first caps structure,
 * hands MP3 and small integer formats to the two builders and fills the other layouts itself.
 * Nothing is shared between calls, and an empty array means that the caps fit none of the layouts.
 */
#include "export/Export_WaveFormatBlocks.h"

#include <gst/audio/audio.h>

#include <cstring>

namespace {

constexpr uint16_t WAVE_FORMAT_PCM = 1, WAVE_FORMAT_IEEE_FLOAT = 3, WAVE_FORMAT_MPEGLAYER3 = 0x55,
                   WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
constexpr TGUID kSubtypePCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr TGUID kSubtypeFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

QByteArray Block(const void* P, size_t N) { return QByteArray(static_cast<const char*>(P), qsizetype(N)); }

}  // namespace

QByteArray WaveFormatBlock_PCM(uint16_t Channels, uint32_t Rate, uint16_t Bits) {
  const uint16_t align = uint16_t(Channels * (Bits / 8));
  const TWAVEFORMATEX f{WAVE_FORMAT_PCM, Channels, Rate, Rate * align, align, Bits, 0};
  return Block(&f, sizeof f);
}

QByteArray WaveFormatBlock_MP3(uint16_t Channels, uint32_t Rate, uint32_t BitsPerSecond) {
  // The 30 bytes are an 18-byte TWAVEFORMATEX and the 12 extension bytes its last field announces,
  // each copied to a fixed offset so that struct padding cannot shift them. At 128000 bit/s and
  // 44100 Hz the block size is 144 * 128000 / 44100 = 417.
  QByteArray b(30, '\0');
  const TWAVEFORMATEX f{WAVE_FORMAT_MPEGLAYER3, Channels, Rate, BitsPerSecond / 8, 1, 0, 12};
  std::memcpy(b.data(), &f, sizeof f);
  const uint16_t id = 1, blockSize = uint16_t(Rate ? 144 * BitsPerSecond / Rate : 0), framesPerBlock = 1,
                 codecDelay = 1393;
  const uint32_t flags = 2;  // MPEGLAYER3_FLAG_PADDING_OFF
  std::memcpy(b.data() + 18, &id, 2);
  std::memcpy(b.data() + 20, &flags, 4);
  std::memcpy(b.data() + 24, &blockSize, 2);
  std::memcpy(b.data() + 26, &framesPerBlock, 2);
  std::memcpy(b.data() + 28, &codecDelay, 2);
  return b;
}

QByteArray WaveFormatBlock_FromCaps(const GstCaps* Caps) {
  if (!Caps || gst_caps_get_size(Caps) == 0) return {};
  const GstStructure* s = gst_caps_get_structure(Caps, 0);
  if (gst_structure_has_name(s, "audio/mpeg")) {
    int version = 0, layer = 0, rate = 0, channels = 0, bitrate = 128000;
    gst_structure_get_int(s, "mpegversion", &version);
    gst_structure_get_int(s, "layer", &layer);
    if (version != 1 || layer != 3 || !gst_structure_get_int(s, "rate", &rate) ||
        !gst_structure_get_int(s, "channels", &channels))
      return {};
    // Without a bitrate field in the caps the 128000 set above stays.
    gst_structure_get_int(s, "bitrate", &bitrate);
    return WaveFormatBlock_MP3(uint16_t(channels), uint32_t(rate), uint32_t(bitrate));
  }
  GstAudioInfo info;
  if (!gst_audio_info_from_caps(&info, Caps) || GST_AUDIO_INFO_LAYOUT(&info) != GST_AUDIO_LAYOUT_INTERLEAVED) return {};
  const uint16_t ch = uint16_t(GST_AUDIO_INFO_CHANNELS(&info)), bits = uint16_t(GST_AUDIO_INFO_WIDTH(&info));
  const uint32_t rate = uint32_t(GST_AUDIO_INFO_RATE(&info));
  const bool fl = GST_AUDIO_INFO_IS_FLOAT(&info);
  if (ch <= 2 && bits <= 16 && !fl) return WaveFormatBlock_PCM(ch, rate, bits);
  TWAVEFORMATEXTENSIBLE x{};
  x.Format = {fl && ch <= 2 ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_EXTENSIBLE, ch, rate,
              rate * ch * (bits / 8u), uint16_t(ch * (bits / 8)), bits, 0};
  // Mono and stereo float use the short block with cbSize 0, so the extension is filled only after
  // this return. Six channels give the mask (1 << 6) - 1 = 0x3F.
  if (x.Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) return Block(&x.Format, sizeof x.Format);
  x.Format.cbSize = 22;
  x.wValidBitsPerSample = bits;
  x.dwChannelMask = ch == 1 ? 0x4u : (ch == 2 ? 0x3u : (1u << ch) - 1u);
  x.SubFormat = fl ? kSubtypeFloat : kSubtypePCM;
  return Block(&x, sizeof x);
}
