#pragma once
// First forms of the audio output: the output manager's two fixed channel matrices, and a wave
// player's output format and ring setters. Devices, voices and playback come with the players.

#include "audio/WavePeakData.h"
#include "playback/GlobalMedia_Manager_Types.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"

#include <QString>

#include <memory>

void AudioChannelMixerFactors_Make_OneToOne(TQMT_AudioChannelMixerFactors* Factors);
void AudioChannelMixerFactors_Make_Downmix_Stereo(TQMT_AudioChannelMixerFactors* Factors);

class TXAudio2Manager {
 public:
  TXAudio2Manager();
  const TQMT_AudioChannelMixerFactors* GetAudioChannelMixerFactors_OneToOne() const { return &FOneToOne; }
  const TQMT_AudioChannelMixerFactors* GetAudioChannelMixerFactors_Downmix_Stereo() const { return &FDownmix; }

 private:
  TQMT_AudioChannelMixerFactors FOneToOne, FDownmix;
};

class TXAudio2WavePlayer {
 public:
  TXAudio2WavePlayer(TXAudio2Manager* aParentXAudio2Manager, int32_t SoundManagerIndex);

  const QString& Name() const { return FName; }
  void SetName(const QString& V) { FName = V; }
  TMediaStatus Status() const { return FStatus; }

  // Each applies only while the player is stopped; values are clamped.
  void SetSampleRate(int32_t V);
  void SetChannels(int32_t V);
  void SetBitsPerSampleFormat(TQMT_AudioBitsPerSampleFormat V);
  void SetBlockAnzahl(int32_t V);
  void SetBlockSize(int32_t V);
  void SetBlockSizeMS(int32_t V);
  int32_t SampleRate() const { return int32_t(FWaveFormat.Format.nSamplesPerSec); }
  int32_t Channels() const { return FWaveFormat.Format.nChannels; }
  TQMT_AudioBitsPerSampleFormat BitsPerSampleFormat() const { return FBitsPerSampleFormat; }
  int32_t BlockAnzahl() const { return FBlockAnzahl; }
  int32_t BlockSize() const { return FBlockSize; }
  int32_t BlockSizeMS() const { return FBlockSizeMS; }
  int64_t BufferSizeSamples() const;
  const TWAVEFORMATEXTENSIBLE& WaveFormatEx() const { return FWaveFormat; }

  int32_t DevID() const { return FDevID; }
  void SetDevID(int32_t V) { FDevID = V; }
  const QString& DevNAME() const { return FDevNAME; }
  void SetDevNAME(const QString& V);
  void HintOutput(const QString& Text);

  TWavePeakDataSet* PeakDataPTR() { return &FPeakData; }
  void PeakDataUpdateConfiguration();

 private:
  void UpdateFormat();

  TXAudio2Manager* FParent;
  int32_t FIndex;
  QString FName;
  TMediaStatus FStatus = msStopped;
  TWAVEFORMATEXTENSIBLE FWaveFormat{};
  TQMT_AudioBitsPerSampleFormat FBitsPerSampleFormat = abps16bitInt;
  int32_t FBlockAnzahl = 3;
  int32_t FBlockSize = 44100;
  int32_t FBlockSizeMS = 500;
  int32_t FDevID = -1;
  QString FDevNAME;
  TWavePeakDataSet FPeakData;
};
