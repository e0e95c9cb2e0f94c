/*
 * Supplies the mixer matrices, the sound server's latency setting and the wave player's format and
 * block size bookkeeping. The setters ignore a call unless the player is stopped, clamp their
 * value and, where the format depends on it, run UpdateFormat, which derives the remaining fields.
 * The peak data takes its length from that same format and block setup.
 */
#include "audio/XAudio2_Manager.h"

#include "core/Globale_Definitionen_Log.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {
const TGUID KSDATAFORMAT_SUBTYPE_PCM = BaseFormGUID(1);
const TGUID KSDATAFORMAT_SUBTYPE_IEEE_FLOAT = BaseFormGUID(3);
// Indexed by channel count; each mask has as many bits set as its index, e.g. 0x33 for 4 channels.
constexpr uint32_t kChannelMasks[10] = {0, 0x1, 0x3, 0xB, 0x33, 0x3B, 0x3F, 0x13F, 0x63F, 0x73F};
}  // namespace

void PrepareSoundServerBuffering() {
  setenv("PULSE_LATENCY_MSEC", std::to_string(kSoundServerBufferMS).c_str(), 0);
}

void AudioChannelMixerFactors_Make_OneToOne(TQMT_AudioChannelMixerFactors* F) {
  if (!F) return;
  *F = TQMT_AudioChannelMixerFactors{};
  for (int i = 0; i < 11; ++i) F->Factor[i][i] = 1.0f;
}

void AudioChannelMixerFactors_Make_Downmix_Stereo(TQMT_AudioChannelMixerFactors* F) {
  if (!F) return;
  *F = TQMT_AudioChannelMixerFactors{};
  // Inputs 2 and 3 go to both outputs at 0.8; the others alternate by parity, so input 4 feeds
  // output 0 and input 5 output 1.
  for (int i = 0; i < 11; ++i) {
    if (i == 2 || i == 3) {
      F->Factor[i][0] = F->Factor[i][1] = 0.8f;
    } else {
      F->Factor[i][i % 2] = 1.0f;
    }
  }
}

TXAudio2Manager::TXAudio2Manager() {
  AudioChannelMixerFactors_Make_OneToOne(&FOneToOne);
  AudioChannelMixerFactors_Make_Downmix_Stereo(&FDownmix);
}

TXAudio2WavePlayer::TXAudio2WavePlayer(TXAudio2Manager* aParent, int32_t SoundManagerIndex)
    : FParent(aParent), FIndex(SoundManagerIndex) {
  // Rate and channels come first because UpdateFormat computes from them.
  FWaveFormat.Format.nChannels = 2;
  FWaveFormat.Format.nSamplesPerSec = 44100;
  UpdateFormat();
  if (FParent) FParent->RegisterPlayer(this);
}

// Order matters: the block align feeds the byte rate and the block size. 16 bit stereo at 44100
// gives 4 bytes per frame and 176400 per second; 500 ms is 22050 frames, so 88200 bytes.
void TXAudio2WavePlayer::UpdateFormat() {
  TWAVEFORMATEXTENSIBLE& w = FWaveFormat;
  const int32_t bits = FBitsPerSampleFormat == abps16bitInt ? 16 : FBitsPerSampleFormat == abps24bitInt ? 24 : 32;
  w.Format.wFormatTag = 0xFFFE;
  w.Format.wBitsPerSample = uint16_t(bits);
  w.wValidBitsPerSample = uint16_t(bits);
  w.Format.cbSize = 22;
  w.Format.nBlockAlign = uint16_t(bits / 8 * w.Format.nChannels);
  w.Format.nAvgBytesPerSec = w.Format.nSamplesPerSec * w.Format.nBlockAlign;
  w.dwChannelMask = kChannelMasks[std::clamp<int>(w.Format.nChannels, 0, 9)];
  w.SubFormat = FBitsPerSampleFormat == abps32bitFloat ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
  if (FBlockSizeMS > 0) {
    const int64_t frames = int64_t(w.Format.nSamplesPerSec) * FBlockSizeMS / 1000;
    FBlockSize = int32_t(std::clamp<int64_t>(frames * w.Format.nBlockAlign, 4800, 8000000));
  }
}

void TXAudio2WavePlayer::SetSampleRate(int32_t V) {
  if (FStatus != msStopped) return;
  FWaveFormat.Format.nSamplesPerSec = uint32_t(std::clamp(V, 11025, 192000));
  UpdateFormat();
}

void TXAudio2WavePlayer::SetChannels(int32_t V) {
  if (FStatus != msStopped) return;
  FWaveFormat.Format.nChannels = uint16_t(std::clamp(V, 1, 9));
  UpdateFormat();
}

void TXAudio2WavePlayer::SetBitsPerSampleFormat(TQMT_AudioBitsPerSampleFormat V) {
  if (FStatus != msStopped) return;
  // Relies on abps32bitFloat being the lowest enum value and abps16bitInt the highest.
  FBitsPerSampleFormat = std::clamp(V, abps32bitFloat, abps16bitInt);
  UpdateFormat();
}

void TXAudio2WavePlayer::SetBlockAnzahl(int32_t V) {
  if (FStatus != msStopped) return;
  FBlockAnzahl = std::clamp(V, 2, 20);
}

void TXAudio2WavePlayer::SetBlockSize(int32_t V) {
  if (FStatus != msStopped) return;
  // A block length in ms takes precedence: V is then ignored and the size derived again.
  if (FBlockSizeMS > 0) {
    UpdateFormat();
    return;
  }
  FBlockSize = std::clamp(V, 4800, 8000000);
}

void TXAudio2WavePlayer::SetBlockSizeMS(int32_t V) {
  if (FStatus != msStopped) return;
  if (V == -1) V = 0;
  else if (V < 0) V = 0;
  else if (V < 50) V = 50;
  else if (V > 5000) V = 5000;
  // 0 ends the derivation: FBlockSize keeps its last value until SetBlockSize changes it.
  FBlockSizeMS = V;
  if (V > 0) UpdateFormat();
}

int64_t TXAudio2WavePlayer::BufferSizeSamples() const {
  if (FBlockSizeMS <= 0) return 0;
  // Widened first: 192000 * 5000 * 20 would overflow 32 bits.
  return int64_t(FWaveFormat.Format.nSamplesPerSec) * FBlockSizeMS * FBlockAnzahl / 1000;
}

void TXAudio2WavePlayer::SetDevNAME(const QString& V) {
  if (V == FDevNAME) return;
  FDevNAME = V;
}

void TXAudio2WavePlayer::HintOutput(const QString& Text) {
  LogEntry(Text, true, false, QStringLiteral("ORV ") + FName + QStringLiteral(" []"));
}

void TXAudio2WavePlayer::PeakDataUpdateConfiguration() {
  FPeakData.PeakDataUpdateConfiguration(int32_t(BufferSizeSamples()), FWaveFormat, true, 40);
}
