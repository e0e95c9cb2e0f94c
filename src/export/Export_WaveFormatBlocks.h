#pragma once
// Format blocks (a WAVEFORMATEX with its extension bytes) of the older export's files, made
// from their numbers or from the caps a chain negotiated.

#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"

#include <gst/gst.h>

#include <QByteArray>

#include <cstdint>

QByteArray WaveFormatBlock_PCM(uint16_t Channels, uint32_t Rate, uint16_t Bits);
// MPEGLAYER3WAVEFORMAT (30 bytes) at a constant bit rate.
QByteArray WaveFormatBlock_MP3(uint16_t Channels, uint32_t Rate, uint32_t BitsPerSecond);
// Raw audio gives PCM or float (extensible above 2 channels or 16 bits), audio/mpeg layer 3 gives
// MP3; anything else an empty block.
QByteArray WaveFormatBlock_FromCaps(const GstCaps* Caps);
