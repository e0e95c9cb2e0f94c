// The sink writer must leave files any player reads: right duration and frame count, the picture
// upright (frames come bottom-up, as the renderer's flipped read-back delivers them), the audio
// as long as its frames, and a clear failure where this machine has no encoder.

#include "ExportMedia.h"

#include "export/Export_SinkWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace exporttest;

constexpr int kFps = 25, kFrames = 50;
constexpr int64_t kFrameDuration = 10'000'000 / kFps;

struct TWriteCase {
  const char* Name;
  const char* File;
  const char* Video;  // nullptr: audio only
  const char* Audio;
  int32_t Source;
  friend void PrintTo(const TWriteCase& c, std::ostream* os) { *os << c.Name; }
};

class SinkWriterFile : public testing::TestWithParam<TWriteCase> {
 protected:
  QTemporaryDir FDir;
};

TEST_P(SinkWriterFile, WritesAPlayableUprightFile) {
  const TWriteCase& c = GetParam();
  if ((c.Video && !ExportHasVideoEncoder(QLatin1String(c.Video))) || !ExportHasAudioEncoder(QLatin1String(c.Audio)))
    GTEST_SKIP() << "encoder missing: run scripts/install-deps.sh";
  const QString file = FDir.filePath(QLatin1String(c.File));
  {
    TExport_SinkWriter w(file);
    if (c.Video) {
      TExportVideoStream v;
      v.Subtype = QLatin1String(c.Video);
      v.Width = kW;
      v.Height = kH;
      v.FpsNumerator = kFps;
      v.SourceFormat = c.Source;
      v.Bitrate = 2'000'000;
      ASSERT_EQ(w.AddStream_Video(v), S_OK) << w.LastErrorText().toStdString();
    }
    TExportAudioStream a;
    a.Subtype = QLatin1String(c.Audio);
    ASSERT_EQ(w.AddStream_Audio(a), S_OK) << w.LastErrorText().toStdString();
    ASSERT_EQ(w.BeginWriting(), S_OK) << w.LastErrorText().toStdString();
    const std::vector<uint8_t> frame = MakeFrame(c.Source);
    constexpr int kBlock = kRate / kFps;
    for (int i = 0; i < kFrames; ++i) {
      const std::vector<uint8_t> tone = MakeTone(kBlock, int64_t(i) * kBlock);
      ASSERT_EQ(w.DeliverAudioSample(tone.data(), tone.size(), i * kFrameDuration), S_OK);
      if (c.Video) {
        ASSERT_EQ(w.DeliverVideoSample(frame.data(), frame.size(), i * kFrameDuration, kFrameDuration), S_OK)
            << w.LastErrorText().toStdString();
      }
    }
    ASSERT_EQ(w.Finalize(30000), S_OK) << w.LastErrorText().toStdString();
  }
  const TReadBack r = ReadBack(file);
  EXPECT_NEAR(r.Seconds, 2.0, 0.06);
  EXPECT_EQ(r.AudioRate, kRate);
  EXPECT_EQ(r.AudioChannels, 2);
  if (!c.Video) return;
  EXPECT_EQ(r.VideoWidth, kW);
  EXPECT_EQ(r.VideoHeight, kH);
  EXPECT_EQ(r.Frames, kFrames);
  ExpectRedAboveBlue(r);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, SinkWriterFile,
    testing::Values(TWriteCase{"H264_AAC_mp4", "a.mp4", "H264", "AAC", kExportSource_BGRA},
                    TWriteCase{"NV12_PCM_mp4", "b.mp4", "NV12", "PCM", kExportSource_BGRA},
                    TWriteCase{"H264_AAC_mp4_fromNV12", "c.mp4", "H264", "AAC", kExportSource_NV12},
                    TWriteCase{"YUY2_PCM_avi", "d.avi", "YUY2", "PCM", kExportSource_BGRA},
                    TWriteCase{"H264_FLAC_mkv", "e.mkv", "H264", "FLAC", kExportSource_BGRA},
                    TWriteCase{"H265_AAC_mp4", "h.mp4", "H265", "AAC", kExportSource_BGRA},
                    TWriteCase{"HEVC_AAC_mkv", "i.mkv", "HEVC", "AAC", kExportSource_BGRA},
                    TWriteCase{"WMV2_WMA_wmv", "f.wmv", "WMV2", "WMAudioV8", kExportSource_BGRA},
                    TWriteCase{"PCM_wav", "g.wav", nullptr, "PCM", kExportSource_BGRA}),
    [](const testing::TestParamInfo<TWriteCase>& i) { return std::string(i.param.Name); });

// Every block once carried a whole block's duration, so a short last block lengthened the file.
TEST(SinkWriter, ShortLastBlockLastsItsFrames) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("short.wav"));
  {
    TExport_SinkWriter w(file);
    TExportAudioStream a;
    a.Subtype = QStringLiteral("PCM");
    ASSERT_EQ(w.AddStream_Audio(a), S_OK);
    ASSERT_EQ(w.BeginWriting(), S_OK);
    const std::vector<uint8_t> full = MakeTone(kRate, 0), half = MakeTone(kRate / 2, kRate);
    ASSERT_EQ(w.DeliverAudioSample(full.data(), full.size(), 0), S_OK);
    ASSERT_EQ(w.DeliverAudioSample(half.data(), half.size(), 10'000'000), S_OK);
    ASSERT_EQ(w.Finalize(30000), S_OK);
  }
  EXPECT_EQ(QFile(file).size(), 44 + int64_t(kRate) * 3 / 2 * 4);
  EXPECT_NEAR(ReadBack(file).Seconds, 1.5, 0.001);
}

TEST(SinkWriter, RefusesWhatHasNoEncoderAtAddStream) {
  QTemporaryDir dir;
  struct TRow {
    const char* File;
    const char* Video;
    int32_t Source;
    const char* WantStep;
  };
  const TRow rows[] = {
      {"a.wmv", "WMV3", kExportSource_BGRA, "sinkWriter.AddStream(mediaTypeOut_V, streamIndex_V)"},
      {"a.mp4", "HEVC_ES", kExportSource_BGRA, "sinkWriter.AddStream(mediaTypeOut_V, streamIndex_V)"},
      {"a.wmv", "NV12", kExportSource_BGRA, "sinkWriter.AddStream(mediaTypeOut_V, streamIndex_V)"},
      {"a.wav", "H264", kExportSource_BGRA, "sinkWriter.AddStream(mediaTypeOut_V, streamIndex_V)"},
      {"a.mp4", "H264", 20, "unsupported VideoIn_MFFormat"},
  };
  for (const TRow& r : rows) {
    TExport_SinkWriter w(dir.filePath(QLatin1String(r.File)));
    TExportVideoStream v;
    v.Subtype = QLatin1String(r.Video);
    v.Width = kW;
    v.Height = kH;
    v.SourceFormat = r.Source;
    EXPECT_LT(w.AddStream_Video(v), 0) << r.File << " " << r.Video;
    EXPECT_EQ(w.LastStepText().toStdString(), r.WantStep);
  }
  TExport_SinkWriter w(dir.filePath(QStringLiteral("a.mp4")));
  TExportAudioStream a;
  a.Subtype = QStringLiteral("WMAudio_Lossless");
  EXPECT_EQ(w.AddStream_Audio(a), MF_E_INVALIDMEDIATYPE);
}

TEST(SinkWriter, AudioConfigurationsComeFromTheEncodersCaps) {
  auto has = [](const std::vector<TExportAudioConfiguration>& v, int Channels, int Rate) {
    return std::any_of(v.begin(), v.end(), [&](const TExportAudioConfiguration& c) {
      return c.Channels == Channels && c.SamplesPerSec == Rate;
    });
  };
  EXPECT_EQ(ExportAudioConfigurations(QStringLiteral("PCM")).size(), 4u);
  EXPECT_TRUE(ExportAudioConfigurations(QStringLiteral("WMAudio_Lossless")).empty());
  if (!ExportHasAudioEncoder(QStringLiteral("Opus"))) GTEST_SKIP() << "no Opus encoder";
  const auto opus = ExportAudioConfigurations(QStringLiteral("Opus"));
  EXPECT_TRUE(has(opus, 2, 48000));
  EXPECT_FALSE(has(opus, 2, 44100));  // Opus runs at 48 kHz and its fractions only
}

// The chosen configuration is what the file holds: the delivered 48 kHz stereo blocks converted
// to it. The fault: the list offered mono 44.1 kHz and the file came out as delivered.
TEST(SinkWriter, TheChosenConfigurationIsWritten) {
  struct TRow {
    const char* File;
    const char* Audio;
    int32_t Channels, Rate;
  };
  for (const TRow& row : {TRow{"mono.wav", "PCM", 1, 44100}, TRow{"mono.mp4", "AAC", 1, 44100}}) {
    if (!ExportHasAudioEncoder(QLatin1String(row.Audio))) continue;
    QTemporaryDir dir;
    const QString file = dir.filePath(QLatin1String(row.File));
    {
      TExport_SinkWriter w(file);
      TExportAudioStream a;
      a.Subtype = QLatin1String(row.Audio);
      a.OutChannels = row.Channels;
      a.OutSamplesPerSec = row.Rate;
      ASSERT_EQ(w.AddStream_Audio(a), S_OK) << w.LastErrorText().toStdString();
      ASSERT_EQ(w.BeginWriting(), S_OK) << w.LastErrorText().toStdString();
      for (int i = 0; i < 20; ++i) {
        const std::vector<uint8_t> tone = MakeTone(kRate / 10, int64_t(i) * (kRate / 10));
        ASSERT_EQ(w.DeliverAudioSample(tone.data(), tone.size(), i * 1'000'000), S_OK);
      }
      ASSERT_EQ(w.Finalize(30000), S_OK) << w.LastErrorText().toStdString();
    }
    const TReadBack r = ReadBack(file, true);
    EXPECT_EQ(r.AudioChannels, row.Channels) << row.File;
    EXPECT_EQ(r.AudioRate, row.Rate) << row.File;
    EXPECT_NEAR(r.AudioSeconds, 2.0, 0.06) << row.File;
    EXPECT_NEAR(r.ToneHz, 440.0, 1.0) << row.File;
  }
  // Its list shows each entry's byte rate and bit depth.
  const std::vector<TExportAudioConfiguration> pcm = ExportAudioConfigurations(QStringLiteral("PCM"));
  ASSERT_FALSE(pcm.empty());
  EXPECT_EQ(pcm[0].Channels, 2);
  EXPECT_EQ(pcm[0].SamplesPerSec, 48000);
  EXPECT_EQ(pcm[0].AvgBytesPerSec, 192000);
  EXPECT_EQ(pcm[0].BitsPerSample, 16);
}

TEST(SinkWriter, MuxerByWholeEndingIgnoringCase) {
  EXPECT_EQ(ExportMuxerForFileName(QStringLiteral("/x/Show 1.5.MP4")), QStringLiteral("qtmux"));
  EXPECT_EQ(ExportMuxerForFileName(QStringLiteral("a.mkv")), QStringLiteral("matroskamux"));
  EXPECT_EQ(ExportMuxerForFileName(QStringLiteral("a.mp")), QString());
  EXPECT_EQ(ExportMuxerForFileName(QStringLiteral("a")), QString());
}

}  // namespace
