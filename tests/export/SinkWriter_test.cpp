// The sink writer must leave files any player reads: right duration and frame count, the picture
// upright (frames come bottom-up, as the renderer's flipped read-back delivers them), the audio
// as long as its frames, and a clear failure where this machine has no encoder.

#include "export/Export_SinkWriter.h"

#include <gst/app/gstappsink.h>
#include <gst/pbutils/pbutils.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kW = 320, kH = 240, kFps = 25, kFrames = 50, kRate = 48000;
constexpr int64_t kFrameDuration = 10'000'000 / kFps;

// One source frame, bottom half of memory red and top half blue: delivered bottom-up it is
// red at the top of the picture.
std::vector<uint8_t> MakeFrame(int32_t SourceFormat) {
  std::vector<uint8_t> f;
  if (SourceFormat == kExportSource_NV12) {
    f.resize(size_t(kW) * kH * 3 / 2);
    for (int y = 0; y < kH; ++y) std::fill_n(f.begin() + y * kW, kW, uint8_t(y < kH / 2 ? 41 : 81));
    uint8_t* uv = f.data() + kW * kH;
    for (int y = 0; y < kH / 2; ++y)
      for (int x = 0; x < kW / 2; ++x) {
        const bool blue = y < kH / 4;
        uv[y * kW + 2 * x] = blue ? 240 : 90;
        uv[y * kW + 2 * x + 1] = blue ? 110 : 240;
      }
    return f;
  }
  f.resize(size_t(kW) * kH * 4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = &f[(size_t(y) * kW + x) * 4];
      const bool blue = y < kH / 2;
      p[0] = blue ? 255 : 0;  // B
      p[1] = 0;
      p[2] = blue ? 0 : 255;  // R
      p[3] = 255;
    }
  return f;
}

std::vector<uint8_t> MakeTone(int Frames, int64_t FirstFrame) {
  std::vector<uint8_t> out(size_t(Frames) * 4);
  auto* s = reinterpret_cast<int16_t*>(out.data());
  for (int i = 0; i < Frames; ++i) {
    const double v = 0.5 * std::sin(2.0 * M_PI * 440.0 * double(FirstFrame + i) / kRate);
    s[2 * i] = s[2 * i + 1] = int16_t(v * 32767);
  }
  return out;
}

struct TReadBack {
  double Seconds = 0;
  int VideoWidth = 0, VideoHeight = 0;
  int AudioRate = 0, AudioChannels = 0;
  int Frames = 0;
  std::vector<uint8_t> FirstRGB;  // kW x kH x 3
};

TReadBack ReadBack(const QString& File) {
  TReadBack r;
  GError* err = nullptr;
  GstDiscoverer* d = gst_discoverer_new(20 * GST_SECOND, &err);
  if (!d) return r;
  const QString uri = QStringLiteral("file://") + File;
  GstDiscovererInfo* info = gst_discoverer_discover_uri(d, uri.toUtf8().constData(), &err);
  if (err) {
    ADD_FAILURE() << err->message;
    g_clear_error(&err);
  }
  if (info) {
    r.Seconds = double(gst_discoverer_info_get_duration(info)) / GST_SECOND;
    GList* v = gst_discoverer_info_get_video_streams(info);
    if (v) {
      r.VideoWidth = int(gst_discoverer_video_info_get_width(GST_DISCOVERER_VIDEO_INFO(v->data)));
      r.VideoHeight = int(gst_discoverer_video_info_get_height(GST_DISCOVERER_VIDEO_INFO(v->data)));
    }
    gst_discoverer_stream_info_list_free(v);
    GList* a = gst_discoverer_info_get_audio_streams(info);
    if (a) {
      r.AudioRate = int(gst_discoverer_audio_info_get_sample_rate(GST_DISCOVERER_AUDIO_INFO(a->data)));
      r.AudioChannels = int(gst_discoverer_audio_info_get_channels(GST_DISCOVERER_AUDIO_INFO(a->data)));
    }
    gst_discoverer_stream_info_list_free(a);
    gst_discoverer_info_unref(info);
  }
  g_object_unref(d);
  if (r.VideoWidth == 0) return r;

  const QString desc = QStringLiteral(
                           "filesrc location=\"%1\" ! decodebin ! videoconvert ! video/x-raw,format=RGB ! "
                           "appsink name=out sync=false")
                           .arg(File);
  GstElement* p = gst_parse_launch(desc.toUtf8().constData(), &err);
  if (err) {
    ADD_FAILURE() << err->message;
    g_clear_error(&err);
  }
  if (!p) return r;
  GstElement* sink = gst_bin_get_by_name(GST_BIN(p), "out");
  gst_element_set_state(p, GST_STATE_PLAYING);
  while (GstSample* s = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 20 * GST_SECOND)) {
    if (r.Frames++ == 0) {
      GstMapInfo m;
      GstBuffer* b = gst_sample_get_buffer(s);
      GstVideoInfo vi;
      gst_video_info_from_caps(&vi, gst_sample_get_caps(s));
      gst_buffer_map(b, &m, GST_MAP_READ);
      r.FirstRGB.resize(size_t(kW) * kH * 3);
      for (int y = 0; y < kH; ++y)
        memcpy(&r.FirstRGB[size_t(y) * kW * 3], m.data + size_t(y) * GST_VIDEO_INFO_PLANE_STRIDE(&vi, 0), kW * 3);
      gst_buffer_unmap(b, &m);
    }
    gst_sample_unref(s);
  }
  gst_element_set_state(p, GST_STATE_NULL);
  gst_object_unref(sink);
  gst_object_unref(p);
  return r;
}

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
  ASSERT_FALSE(r.FirstRGB.empty());
  const uint8_t* top = &r.FirstRGB[(size_t(kH / 4) * kW + kW / 2) * 3];
  const uint8_t* bottom = &r.FirstRGB[(size_t(kH * 3 / 4) * kW + kW / 2) * 3];
  EXPECT_GT(top[0], 180);
  EXPECT_LT(top[2], 80);
  EXPECT_LT(bottom[0], 80);
  EXPECT_GT(bottom[2], 180);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, SinkWriterFile,
    testing::Values(TWriteCase{"H264_AAC_mp4", "a.mp4", "H264", "AAC", kExportSource_BGRA},
                    TWriteCase{"NV12_PCM_mp4", "b.mp4", "NV12", "PCM", kExportSource_BGRA},
                    TWriteCase{"H264_AAC_mp4_fromNV12", "c.mp4", "H264", "AAC", kExportSource_NV12},
                    TWriteCase{"YUY2_PCM_avi", "d.avi", "YUY2", "PCM", kExportSource_BGRA},
                    TWriteCase{"H264_FLAC_mkv", "e.mkv", "H264", "FLAC", kExportSource_BGRA},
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
      {"a.mp4", "H265", kExportSource_BGRA, "sinkWriter.AddStream(mediaTypeOut_V, streamIndex_V)"},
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

TEST(SinkWriter, MuxerByWholeEndingIgnoringCase) {
  EXPECT_EQ(ExportMuxerForFileName(QStringLiteral("/x/Show 1.5.MP4")), QStringLiteral("qtmux"));
  EXPECT_EQ(ExportMuxerForFileName(QStringLiteral("a.mkv")), QStringLiteral("matroskamux"));
  EXPECT_EQ(ExportMuxerForFileName(QStringLiteral("a.mp")), QString());
  EXPECT_EQ(ExportMuxerForFileName(QStringLiteral("a")), QString());
}

}  // namespace
