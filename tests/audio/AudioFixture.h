#pragma once
// Sound files made on the spot (WAV by hand in 8/16/24-bit and float, Ogg through GStreamer),
// the signals they carry, and an offline mixer that fills blocks from them.

#include "audio/QMT_AudioStreamReaderManager.h"
#include "audio/WaveMixer.h"
#include "common/GstPipeline.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace lvtest {

enum TWavKind { wk8, wk16, wk24, wkFloat };

// Interleaved samples at full scale +-1.0, quantised as the file will hold them.
struct TSignal {
  int32_t Rate = 48000;
  int32_t Channels = 2;
  std::vector<double> Samples;
  int64_t Frames() const { return int64_t(Samples.size()) / Channels; }
  double At(int64_t Frame, int32_t Channel) const { return Samples[size_t(Frame * Channels + Channel)]; }
};

TSignal Sine(int32_t Rate, int32_t Channels, double Seconds, double Hz, double Amplitude = 0.5);
TSignal Noise(int32_t Rate, int32_t Channels, double Seconds, uint32_t Seed, double Amplitude = 0.5);
TSignal Impulses(int32_t Rate, int32_t Channels, double Seconds, int32_t Every);
// What the file of that kind stores for each sample, read back as the mix reads it.
TSignal Quantised(const TSignal& S, TWavKind Kind);
QByteArray WavBytes(const TSignal& S, TWavKind Kind);
QString WriteWav(const QString& Path, const TSignal& S, TWavKind Kind);

// Records every log line (printed as well when LV_TEST_LOG is set).
void StartLogRecorder();
QStringList LoggedLines();
bool Logged(const QString& Part);

// A mixer run offline, as the bounce runs it: 500 ms blocks of the given format.
class TOfflineMixer {
 public:
  TOfflineMixer(int32_t Rate, int32_t Channels, TQMT_AudioBitsPerSampleFormat Format);
  ~TOfflineMixer();
  TWaveMixer& Mixer() { return *FMixer; }
  // A source on wave address 0 starting at project position Start.
  TQMT_StreamingMediaDataObject* AddSource(const QString& File, int64_t Start, int64_t Length,
                                           const std::function<void(TQMT_StreamingMediaDataObject&)>& Edit = {},
                                           int64_t FadeIn = 0, int64_t FadeOut = 0, TCommandList* VolumePoints = nullptr);
  TQMT_AudioStreamReader* Reader(int32_t Index = 0);
  // Waits until every reader has finished a maintenance pass (loaded or failed).
  void WaitLoaded();
  // One block of Frames frames from project position From (a new mix position when Reset).
  std::vector<uint8_t> Fill(int64_t From, int32_t Frames, bool Reset = true, bool* Ok = nullptr);
  int32_t BytesPerFrame() const;
  double Sample(const std::vector<uint8_t>& Block, int64_t Frame, int32_t Channel) const;

 private:
  std::unique_ptr<TWaveMixer> FMixer;
  std::vector<std::unique_ptr<TQMT_StreamingMediaDataObject>> FSources;
  int32_t FNextGuid = 1;
};

}  // namespace lvtest
