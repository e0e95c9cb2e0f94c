// The older export's chains must write files ordinary players read, for every technique: the
// frames upright and all there, WMV not 1000 h long, the audio as long as it was delivered; and a
// build that cannot work must say which step refused and stop before any data flow.

#include "ExportMedia.h"

#include "export/Export_DSGraph.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <vector>

namespace {

using namespace exporttest;

constexpr int kFps = 25, kFrames = 51, kBlocks = 50;  // 2 s: frames 0..50, 50 blocks of 40 ms
constexpr int kBlockFrames = kRate / kFps;

bool Have(const char* Factory) {
  lvexport::EnsureGstInit();
  GstElementFactory* f = gst_element_factory_find(Factory);
  if (f) gst_object_unref(f);
  return f != nullptr;
}

std::vector<uint8_t> RedTopFrame() {
  std::vector<uint8_t> f(size_t(kW) * kH * 4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = &f[(size_t(y) * kW + x) * 4];
      p[0] = y < kH / 2 ? 0 : 255;
      p[1] = 0;
      p[2] = y < kH / 2 ? 255 : 0;
      p[3] = 255;
    }
  return f;
}

TDSExportChoices Choices(TDSExportTechnique T, const QString& File) {
  TDSExportChoices c;
  c.Technique = T;
  c.FileName = File;
  c.SourceFormat = kD3DFMT_A8R8G8B8;
  c.VideoRect = TRECT32{0, 0, kW, kH};
  c.VideoFPS = kFps;
  TWAVEFORMATEXTENSIBLE& a = c.AudioFormat;
  a.Format.wFormatTag = 1;
  a.Format.nChannels = 2;
  a.Format.nSamplesPerSec = kRate;
  a.Format.wBitsPerSample = 16;
  a.Format.nBlockAlign = 4;
  a.Format.nAvgBytesPerSec = kRate * 4;
  return c;
}

struct TChainCase {
  const char* Name;
  TDSExportTechnique Technique;
  const char* File;
  const char* VideoEncoder;
  const char* AudioEncoder;
  const char* Muxer;
  bool Video;  // the file carries frames
  double Seconds;
  std::vector<const char*> Needs;
  friend void PrintTo(const TChainCase& c, std::ostream* os) { *os << c.Name; }
};

class LegacyChainFile : public testing::TestWithParam<TChainCase> {
 protected:
  QTemporaryDir FDir;
};

TEST_P(LegacyChainFile, WritesAPlayableFile) {
  const TChainCase& c = GetParam();
  for (const char* n : c.Needs)
    if (!Have(n)) GTEST_SKIP() << n << " missing: run scripts/install-deps.sh";
  const QString file = FDir.filePath(QLatin1String(c.File));
  TDSExportChoices ch = Choices(c.Technique, file);
  ch.VideoEncoder = QLatin1String(c.VideoEncoder);
  ch.VideoEncoderName = ch.VideoEncoder;
  ch.AudioEncoder = QLatin1String(c.AudioEncoder);
  ch.AudioEncoderName = ch.AudioEncoder;
  ch.Muxer = QLatin1String(c.Muxer);
  ch.FileSink = QStringLiteral("filesink");
  QString log;
  TQMT_DS_ExportGraph g;
  g.AddToInformations = [&](const QString& t) { log += t; };
  ASSERT_EQ(g.Build(ch), S_OK) << log.toStdString();
  ASSERT_EQ(g.Start(), S_OK);
  if (qEnvironmentVariableIsSet("LV_TEST_SHORT_WAIT")) g.Source()->SetDeliverTimeoutMS(3000);
  const std::vector<uint8_t> frame = RedTopFrame();
  TQMT_lumaVISOStreamingSourceFilter& src = *g.Source();
  const bool video = c.Video;
  for (int i = 0; i < kFrames; ++i) {
    const int64_t t = int64_t(i) * 10'000'000 / kFps, next = int64_t(i + 1) * 10'000'000 / kFps;
    if (video) {
      ASSERT_EQ(src.DeliverNewData(frame.data(), int32_t(frame.size()), kW * 4, true, t, next), S_OK) << "frame " << i;
    }
    if (i < kBlocks) {
      const std::vector<uint8_t> tone = MakeTone(kBlockFrames, int64_t(i) * kBlockFrames);
      ASSERT_EQ(src.DeliverNewData(tone.data(), int32_t(tone.size()), 0, false, t, next), S_OK) << "block " << i;
    }
  }
  ASSERT_EQ(g.Finish(20000), S_OK) << g.ReadBus().join(QLatin1Char('\n')).toStdString();

  const TReadBack r = ReadBack(file, !video);
  if (video) {
    EXPECT_EQ(r.Frames, kFrames);
    ExpectRedAboveBlue(r);
  }
  EXPECT_NEAR(r.Seconds, c.Seconds, 0.05) << file.toStdString();
  EXPECT_LT(r.Seconds, 10.0);
}

INSTANTIATE_TEST_SUITE_P(
    Techniques, LegacyChainFile,
    testing::Values(
        TChainCase{"Avi20", TDSExportTechnique::AVI20, "a.avi", "", "", "", true, 2.04, {"avimux"}},
        TChainCase{"Mpg", TDSExportTechnique::MPG, "a.mpg", "mpeg2enc", "twolamemp2enc", "mpegpsmux", true, 2.04,
                   {"mpeg2enc", "twolamemp2enc", "mpegpsmux", "mpegvideoparse", "mpegaudioparse"}},
        TChainCase{"Wmv", TDSExportTechnique::WMV, "a.wmv", "", "", "", true, 2.04, {"avenc_wmv2", "avmux_asf"}},
        TChainCase{"Wma", TDSExportTechnique::WMA, "a.wma", "", "", "", false, 2.0, {"avenc_wmav2", "avmux_asf"}},
        TChainCase{"Wav", TDSExportTechnique::WAV, "a.wav", "", "", "", false, 2.0, {}},
        TChainCase{"Mp3", TDSExportTechnique::MP3, "a.mp3", "", "lamemp3enc", "", false, 2.0, {"lamemp3enc"}}),
    [](const testing::TestParamInfo<TChainCase>& i) { return std::string(i.param.Name); });

}  // namespace
