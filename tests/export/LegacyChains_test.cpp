// The older export's chains must write files ordinary players read, for every technique: the
// frames upright and all there, WMV not 1000 h long, the audio as long as it was delivered; and a
// build that cannot work must say which step refused and stop before any data flow.

#include "ExportMedia.h"

#include "common/LogCapture.h"
#include "export/Export_DSGraph.h"
#include "export/Export_TrackbounceToAVI_Lists.h"
#include "media_types/QMT_GStreamer_Owners.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace exporttest;

constexpr int kFps = 25, kFrames = 51, kBlocks = 50;  // 2 s: frames 0..50, 50 blocks of 40 ms
constexpr int kBlockFrames = kRate / kFps;

bool Have(const char* Factory) { return gstown::HasFactory(Factory); }

std::vector<uint8_t> RedTopFrame(int W = kW, int H = kH) {
  std::vector<uint8_t> f(size_t(W) * H * 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = &f[(size_t(y) * W + x) * 4];
      p[0] = y < H / 2 ? 0 : 255;
      p[1] = 0;
      p[2] = y < H / 2 ? 255 : 0;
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

// Builds the chain, delivers Frames frames (when Video) and Blocks 40-ms tone blocks, and finishes;
// Done tells whether it got to the end.
void WriteChain(const TDSExportChoices& Choices, bool Video, int Frames, int Blocks, bool* Done = nullptr) {
  QString log;
  TQMT_DS_ExportGraph g;
  g.AddToInformations = [&](const QString& t) { log += t; };
  ASSERT_EQ(g.Build(Choices), S_OK) << log.toStdString();
  ASSERT_EQ(g.Start(), S_OK);
  g.Source()->SetDeliverTimeoutMS(20000);  // a stalled chain fails the case, not the whole run
  const int32_t w = Choices.VideoRect.right - Choices.VideoRect.left, h = Choices.VideoRect.bottom - Choices.VideoRect.top;
  const std::vector<uint8_t> frame = RedTopFrame(w, h);
  TQMT_lumaVISOStreamingSourceFilter& src = *g.Source();
  for (int i = 0; i < std::max(Frames, Blocks); ++i) {
    const int64_t t = int64_t(i) * 10'000'000 / kFps, next = int64_t(i + 1) * 10'000'000 / kFps;
    if (Video && i < Frames) {
      ASSERT_EQ(src.DeliverNewData(frame.data(), int32_t(frame.size()), w * 4, true, t, next), S_OK) << "frame " << i;
    }
    if (i < Blocks) {
      const std::vector<uint8_t> tone = MakeTone(kBlockFrames, int64_t(i) * kBlockFrames);
      ASSERT_EQ(src.DeliverNewData(tone.data(), int32_t(tone.size()), 0, false, t, next), S_OK) << "block " << i;
    }
  }
  ASSERT_EQ(g.Finish(20000), S_OK) << g.ReadBus().join(QLatin1Char('\n')).toStdString();
  if (Done) *Done = true;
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
  const bool video = c.Video;
  WriteChain(ch, video, kFrames, kBlocks);
  if (testing::Test::HasFatalFailure()) return;

  const TReadBack r = ReadBack(file, !video);
  if (video) {
    EXPECT_EQ(r.Frames, kFrames);
    ExpectRedAboveBlue(r);
  }
  // A program stream's own duration is an estimate; its frames' times are exact.
  EXPECT_NEAR(video ? r.VideoSeconds : r.Seconds, c.Seconds, 0.05) << file.toStdString();
  EXPECT_LT(r.Seconds, 10.0);
}

INSTANTIATE_TEST_SUITE_P(
    Techniques, LegacyChainFile,
    testing::Values(
        TChainCase{"Avi20", TDSExportTechnique::AVI20, "a.avi", "", "", "", true, 2.04, {"avimux"}},
        // mpegpsmux 1.22 loses the last packs (33 of 51 frames, measured); libav's DVD muxer keeps them.
        TChainCase{"Mpg", TDSExportTechnique::MPG, "a.mpg", "mpeg2enc", "twolamemp2enc", "avmux_dvd", true, 2.04,
                   {"mpeg2enc", "twolamemp2enc", "avmux_dvd", "mpegvideoparse", "mpegaudioparse"}},
        TChainCase{"MpgSystemStream", TDSExportTechnique::MPG, "b.mpg", "mpeg2enc", "avenc_mp2", "avmux_mpeg", true, 2.04,
                   {"mpeg2enc", "avenc_mp2", "avmux_mpeg", "mpegvideoparse", "mpegaudioparse"}},
        TChainCase{"Wmv", TDSExportTechnique::WMV, "a.wmv", "", "", "", true, 2.04, {"avenc_wmv2", "avmux_asf"}},
        TChainCase{"Wma", TDSExportTechnique::WMA, "a.wma", "", "", "", false, 2.0, {"avenc_wmav2", "avmux_asf"}},
        TChainCase{"Wav", TDSExportTechnique::WAV, "a.wav", "", "", "", false, 2.0, {}},
        // The header must describe the encoder's output, not the source's PCM.
        TChainCase{"WavWithMp3Encoder", TDSExportTechnique::WAV, "b.wav", "", "lamemp3enc", "", false, 2.0, {"lamemp3enc"}},
        TChainCase{"Mp3", TDSExportTechnique::MP3, "a.mp3", "", "lamemp3enc", "", false, 2.0, {"lamemp3enc"}}),
    [](const testing::TestParamInfo<TChainCase>& i) { return std::string(i.param.Name); });

// The Line 21 caption encoder takes interleaved fields at 720 x 486 only: the source offers them.
TEST(LegacyChainLine21, TheCaptionEncoderGetsTheFieldsItTakes) {
  for (const char* n : {"line21encoder", "avimux"})
    if (!Have(n)) GTEST_SKIP() << n << " missing: run scripts/install-deps.sh";
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("cc.avi"));
  TDSExportChoices ch = Choices(TDSExportTechnique::AVI20, file);
  ch.VideoRect = TRECT32{0, 0, 720, 486};
  ch.VideoEncoder = ch.VideoEncoderName = QStringLiteral("line21encoder");
  ch.IncludeAudio = false;
  ASSERT_NO_FATAL_FAILURE(WriteChain(ch, true, 10, 0));
  const TReadBack r = ReadBack(file, false);
  EXPECT_EQ(r.Frames, 10);
  EXPECT_EQ(r.VideoWidth, 720);
  EXPECT_EQ(r.VideoHeight, 486);
}

struct TBuildCase {
  const char* Name;
  TDSExportTechnique Technique;
  const char* VideoEncoder;
  const char* AudioEncoder;
  HRESULT Want;
  const char* Log;           // every text in order
  const char* Elements;      // name=factory, sorted, joined by ' '
  std::vector<const char*> Needs;
  friend void PrintTo(const TBuildCase& c, std::ostream* os) { *os << c.Name; }
};

// Elements by name and factory; converters keep only their factory (their numbers vary).
std::string Elements(const TQMT_DS_ExportGraph& G) {
  QStringList l = G.ElementList();
  for (QString& e : l) e.replace(QRegularExpression(QStringLiteral("^([a-z]+)\\d+=")), QStringLiteral("\\1="));
  return l.join(QLatin1Char(' ')).toStdString();
}

class LegacyChainBuild : public testing::TestWithParam<TBuildCase> {};

TEST_P(LegacyChainBuild, LogsEveryStepAndMakesTheChain) {
  const TBuildCase& c = GetParam();
  for (const char* n : c.Needs)
    if (!Have(n)) GTEST_SKIP() << n << " missing: run scripts/install-deps.sh";
  QTemporaryDir dir;
  TDSExportChoices ch = Choices(c.Technique, dir.filePath(QStringLiteral("x")));
  ch.VideoEncoder = ch.VideoEncoderName = QLatin1String(c.VideoEncoder);
  ch.AudioEncoder = ch.AudioEncoderName = QLatin1String(c.AudioEncoder);
  if (c.Technique == TDSExportTechnique::MPG) {
    ch.Muxer = QStringLiteral("mpegpsmux");
    ch.FileSink = QStringLiteral("filesink");
  }
  QString log;
  TQMT_DS_ExportGraph g;
  g.AddToInformations = [&](const QString& t) { log += t; };
  EXPECT_EQ(g.Build(ch), c.Want);
  EXPECT_EQ(log.replace(QLatin1String("\r\n"), QLatin1String("|")).toStdString(), c.Log);
  EXPECT_EQ(Elements(g), c.Elements);
}

// A second AVI (2.0) build must make muxer and writer anew (the file name may differ) and keep
// the source and the encoders already in the graph.
TEST(LegacyChainRebuild, SecondAviBuildKeepsSourceAndEncoders) {
  if (!Have("x264enc")) GTEST_SKIP() << "x264enc missing: run scripts/install-deps.sh";
  QTemporaryDir dir;
  TDSExportChoices ch = Choices(TDSExportTechnique::AVI20, dir.filePath(QStringLiteral("a.avi")));
  ch.VideoEncoder = ch.VideoEncoderName = QStringLiteral("x264enc");
  TQMT_DS_ExportGraph g;
  ASSERT_EQ(g.Build(ch), S_OK);
  // Held, so that a new muxer cannot take the first one's address.
  const gstown::TElement firstMux(gstown::Adopt, gst_bin_get_by_name(GST_BIN(g.Pipeline()), "Multiplexer"));
  ASSERT_TRUE(firstMux);
  QString log;
  g.AddToInformations = [&](const QString& t) { log += t; };
  ch.FileName = dir.filePath(QStringLiteral("b.avi"));
  ASSERT_EQ(g.Build(ch), S_OK);
  EXPECT_TRUE(log.contains(QStringLiteral("\r\nAdd ORV sourcefilter: OK (00000001)"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("\r\nAdd Video codec[x264enc]: OK (00000001)"))) << log.toStdString();
  const gstown::TElement secondMux(gstown::Adopt, gst_bin_get_by_name(GST_BIN(g.Pipeline()), "Multiplexer"));
  EXPECT_NE(secondMux.get(), firstMux.get());
  const gstown::TElement sink(gstown::Adopt, gst_bin_get_by_name(GST_BIN(g.Pipeline()), "File sink"));
  ASSERT_TRUE(sink);
  gstown::TText location;
  g_object_get(sink.get(), "location", location.out(), nullptr);
  EXPECT_STREQ(location.get(), ch.FileName.toUtf8().constData());
  EXPECT_EQ(Elements(g), "File sink=filesink Multiplexer=avimux ORV lumaVISO Sourcefilter=bin videoconvert=videoconvert "
                         "x264enc=x264enc");
}

INSTANTIATE_TEST_SUITE_P(
    Techniques, LegacyChainBuild,
    testing::Values(
        TBuildCase{"Avi20Encoders", TDSExportTechnique::AVI20, "x264enc", "lamemp3enc", S_OK,
                   "|Add ORV sourcefilter: OK (00000000)|Add Video codec[x264enc]: OK (00000000)"
                   "|Add audio codec[lamemp3enc]: OK (00000000)|Render video stream[x264enc]: OK (00000000)"
                   "|Render audio stream[lamemp3enc]: OK (00000000)|Setting stream times: OK (00000000)"
                   "|Set clock: OK (00000000)|Set AVI multiplexer options: OK (00000000)",
                   "File sink=filesink Multiplexer=avimux ORV lumaVISO Sourcefilter=bin lamemp3enc=lamemp3enc "
                   "videoconvert=videoconvert x264enc=x264enc",
                   {"x264enc", "lamemp3enc"}},
        TBuildCase{"MpgMuxerAndFileSink", TDSExportTechnique::MPG, "mpeg2enc", "twolamemp2enc", S_OK,
                   "|Add multiplexer: OK (00000000)|Add file sink: OK (00000000)|Set output filename: OK (00000000)"
                   "|Connect muxer to file sink: OK (00000000)|Add ORV sourcefilter: OK (00000000)"
                   "|Add Video codec[mpeg2enc]: OK (00000000)|Add audio codec[twolamemp2enc]: OK (00000000)"
                   "|Render video stream[mpeg2enc]: OK (00000000)|Render audio stream[twolamemp2enc]: OK (00000000)"
                   "|Setting stream times: OK (00000000)|Set clock: OK (00000000)",
                   "File sink=filesink Multiplexer=mpegpsmux ORV lumaVISO Sourcefilter=bin mpeg2enc=mpeg2enc "
                   "mpegaudioparse=mpegaudioparse mpegvparse=mpegvideoparse twolamemp2enc=twolamemp2enc "
                   "videoconvert=videoconvert", {"mpeg2enc", "twolamemp2enc", "mpegpsmux", "mpegvideoparse", "mpegaudioparse"}},
        TBuildCase{"Mp3WithoutEncoder", TDSExportTechnique::MP3, "", "", E_NOINTERFACE,
                   "|Get filewriter: OK (00000000)|Setting output filename: OK (00000000)"
                   "|Add [ORV Destination filter]: OK (00000000)|Add ORV sourcefilter: OK (00000000)"
                   "|Render audio stream: ERROR (80004002 E_NOINTERFACE, \"Nointerface\")"
                   "|-> break, please retry with different settings...",
                   "ORV Destination filter=appsink ORV lumaVISO Sourcefilter=bin", {}},
        TBuildCase{"WavDirect", TDSExportTechnique::WAV, "", "", S_OK,
                   "|Get filewriter: OK (00000000)|Setting output filename: OK (00000000)"
                   "|Add [ORV Destination filter]: OK (00000000)|Add ORV sourcefilter: OK (00000000)"
                   "|Render audio stream: OK (00000000)|Setting stream times: OK (00000000)|Set clock: OK (00000000)",
                   "ORV Destination filter=appsink ORV lumaVISO Sourcefilter=bin", {}},
        TBuildCase{"WmvAsfWriter", TDSExportTechnique::WMV, "", "", S_OK,
                   "|Setting output filename: OK (00000000)|Add ORV sourcefilter: OK (00000000)"
                   "|Configuring ASF writer: OK (00000000)|Render video stream: OK (00000000)"
                   "|Render audio stream: OK (00000000)|Setting stream times: OK (00000000)|Set clock: OK (00000000)",
                   "ASF writer=bin ORV lumaVISO Sourcefilter=bin audioconvert=audioconvert audioresample=audioresample "
                   "videoconvert=videoconvert",
                   {"avenc_wmv2", "avmux_asf"}}),
    [](const testing::TestParamInfo<TBuildCase>& i) { return std::string(i.param.Name); });

// The media types an encoder's src templates offer; raw for none.
QStringList EncoderOutputTypes(const QString& Factory, bool Video) {
  // A WAV's PCM reads back as the WAV type.
  if (Factory.isEmpty()) return Video ? QStringList{QStringLiteral("video/x-raw")}
                                      : QStringList{QStringLiteral("audio/x-raw"), QStringLiteral("audio/x-wav")};
  QStringList out;
  const gstown::TElementFactory f(gstown::Adopt, gst_element_factory_find(Factory.toUtf8().constData()));
  for (const GList* t = f ? gst_element_factory_get_static_pad_templates(f.get()) : nullptr; t; t = t->next) {
    auto* tmpl = static_cast<GstStaticPadTemplate*>(t->data);
    if (tmpl->direction != GST_PAD_SRC) continue;
    const gstown::TCaps caps(gstown::Adopt, gst_static_caps_get(&tmpl->static_caps));
    for (guint i = 0; caps && i < gst_caps_get_size(caps.get()); ++i)
      out << QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps.get(), i)));
  }
  return out;
}

// Every encoder entry the older dialog lists for each technique, built as the dialog builds them
// from this machine's registry (the MPG lists for each muxer), writes a file whose stream reads
// back as that encoder's output, half a second long within a frame, the first picture upright.
TEST(LegacyChainEntries, EveryListedEncoderWritesItsCodec) {
  constexpr int kEntryFrames = 13, kEntryBlocks = 13;  // 0.52 s
  TDSExportLists l;
  BuildDSExportLists(DSExportRegistryFactories(), l);
  QTemporaryDir dir;
  QStringList tried;
  int n = 0;
  // The partner stream's encoder: MPEG-2 video or MPEG audio layer 2 where listed, every MPEG muxer
  // takes them; else the first encoder.
  const auto firstEncoder = [](const TDSFilterList& List) {
    for (const char* f : {"mpeg2enc", "twolamemp2enc", "avenc_mp2"})
      for (const TDSFilterList::TItem& i : List.Items())
        if (i.Factory == QLatin1String(f)) return i;
    for (const TDSFilterList::TItem& i : List.Items())
      if (!i.Factory.isEmpty()) return i;
    return TDSFilterList::TItem{};
  };
  // Encoders of fixed frame sizes are written at their own; GO refuses them at another, saying why.
  struct TOwnSize {
    const char* Factory;
    int Width, Height;
  };
  constexpr TOwnSize kOwnSizes[] = {{"avenc_dvvideo", 720, 576}, {"avenc_h263", 352, 288}};
  QStringList refused;
  // One entry: the encoder Checked of the kind Video, beside Partner of the other kind.
  const auto run = [&](const QString& Label, TDSExportChoices ch, bool Video, const TDSFilterList::TItem& Checked,
                       const TDSFilterList::TItem& Partner, bool Asf) {
    const QString video = Video ? Checked.Factory : Partner.Factory;
    if (!Asf && ch.IncludeVideo) {
      const QString why = DSExportEncoderRefusesSize(video, kW, kH);
      const auto own = std::find_if(std::begin(kOwnSizes), std::end(kOwnSizes),
                                    [&](const TOwnSize& o) { return video == QLatin1String(o.Factory); });
      if (own != std::end(kOwnSizes)) {
        EXPECT_FALSE(why.isEmpty()) << video.toStdString() << " takes " << kW << "x" << kH << ": GO would not say why it fails";
        ch.VideoRect = TRECT32{0, 0, own->Width, own->Height};
        EXPECT_TRUE(DSExportEncoderRefusesSize(video, own->Width, own->Height).isEmpty()) << video.toStdString();
      } else if (!why.isEmpty()) {
        // GO says it before anything starts; the entry is not written.
        refused << Label + QLatin1Char(':') + video + QStringLiteral(" (") + why + QLatin1Char(')');
        return;
      }
    }
    SCOPED_TRACE((Label + QStringLiteral(" '") + Checked.Text + QStringLiteral("'")).toStdString());
    tried << Label + QLatin1Char(':') + (Checked.Factory.isEmpty() ? QStringLiteral("none") : Checked.Factory);
    const TDSFilterList::TItem& v = Video ? Checked : Partner;
    const TDSFilterList::TItem& a = Video ? Partner : Checked;

    if (Asf) {
      ch.ASFVideoEncoder = v.Factory;
      ch.ASFAudioEncoder = a.Factory;
    } else {
      ch.VideoEncoder = v.Factory, ch.VideoEncoderName = v.Text;
      ch.AudioEncoder = a.Factory, ch.AudioEncoderName = a.Text;
    }
    bool written = false;
    WriteChain(ch, ch.IncludeVideo, kEntryFrames, ch.IncludeAudio ? kEntryBlocks : 0, &written);
    if (!written) return;
    const TReadBack r = ReadBack(ch.FileName, !Video);
    // The ASF writer's blank entry is its own default encoder.
    const QString factory = Checked.Factory.isEmpty() && Asf ? QString::fromLatin1(Video ? "avenc_wmv2" : "avenc_wmav2")
                                                             : Checked.Factory;
    const QStringList types = EncoderOutputTypes(factory, Video);
    const QString got = Video ? r.VideoCaps : r.AudioCaps;
    EXPECT_TRUE(types.contains(got)) << "read back " << got.toStdString() << ", the encoder makes "
                                     << types.join(QLatin1Char(' ')).toStdString();
    if (Video) {
      EXPECT_EQ(r.VideoWidth, ch.VideoRect.right);
      EXPECT_EQ(r.VideoHeight, ch.VideoRect.bottom);
      EXPECT_NEAR(r.VideoSeconds, kEntryFrames / double(kFps), 1.0 / kFps);
      ExpectRedAboveBlue(r);
    } else {
      EXPECT_NEAR(r.AudioSeconds, kEntryBlocks / double(kFps), 1.0 / kFps);
    }
  };
  const auto each = [&](const QString& Label, TDSExportTechnique T, const char* Ending, const TDSFilterList& List, bool Video,
                        const TDSFilterList& Others, bool Asf, const QString& Muxer) {
    const TDSFilterList::TItem partner = firstEncoder(Others);
    for (const TDSFilterList::TItem& i : List.Items()) {
      // No MPEG muxer takes a raw stream: GO stops at the build ("Cannot connect").
      if (T == TDSExportTechnique::MPG && i.Factory.isEmpty()) continue;
      TDSExportChoices ch = Choices(T, dir.filePath(QStringLiteral("e%1%2").arg(++n).arg(QLatin1String(Ending))));
      ch.IncludeVideo = Video || Others.Count() > 0;
      ch.IncludeAudio = !Video || Others.Count() > 0;
      ch.Muxer = Muxer;
      ch.FileSink = Muxer.isEmpty() ? QString() : QStringLiteral("filesink");
      run(Label, ch, Video, i, partner, Asf);
    }
  };
  const TDSFilterList none;
  each(QStringLiteral("AVI20 video"), TDSExportTechnique::AVI20, ".avi", l.DSVideo, true, none, false, {});
  each(QStringLiteral("AVI20 audio"), TDSExportTechnique::AVI20, ".avi", l.DSAudio, false, none, false, {});
  // The MPEG muxers; the muxer list holds every muxer of the registry, most of which write no MPEG.
  // mpegpsmux 1.22 loses the last packs (of half a second nearly all): not tried.
  QStringList mpegMuxers;
  for (const char* f : {"avmux_dvd", "avmux_mpeg", "avmux_vob"})
    if (Have(f)) mpegMuxers << QLatin1String(f);
  for (const TDSFilterList::TItem& m : l.Muxers.Items()) {
    if (!mpegMuxers.contains(m.Factory)) continue;
    const TDSFilterList video = DSListForMuxer(l, l.DSVideoMPG, m.Factory, true);
    const TDSFilterList audio = DSListForMuxer(l, l.DSAudioMPG, m.Factory, false);
    each(QStringLiteral("MPG ") + m.Factory + QStringLiteral(" video"), TDSExportTechnique::MPG, ".mpg", video, true, audio,
         false, m.Factory);
    each(QStringLiteral("MPG ") + m.Factory + QStringLiteral(" audio"), TDSExportTechnique::MPG, ".mpg", audio, false, video,
         false, m.Factory);
  }
  TDSFilterList wmVideo, wmAudio;
  ListWMCodecFormats(true, 2, kRate, wmVideo);
  ListWMCodecFormats(false, 2, kRate, wmAudio);
  each(QStringLiteral("WMV video"), TDSExportTechnique::WMV, ".wmv", wmVideo, true, wmAudio, true, {});
  each(QStringLiteral("WMA audio"), TDSExportTechnique::WMA, ".wma", wmAudio, false, none, true, {});
  each(QStringLiteral("MP3"), TDSExportTechnique::MP3, ".mp3", l.DSAudioMP3, false, none, false, {});
  each(QStringLiteral("WAV"), TDSExportTechnique::WAV, ".wav", l.DSAudioWAV, false, none, false, {});
  std::printf("[   NOTE   ] %d entries: %s\n", int(tried.size()), qPrintable(tried.join(QStringLiteral(", "))));
  std::printf("[   NOTE   ] refused by GO before the run: %s\n", qPrintable(refused.join(QStringLiteral(", "))));
}

}  // namespace

namespace {

// A WAV build followed by an AVI one must not leave the wave destination behind: it would
// truncate the earlier WAV file when the AVI run starts.
TEST(LegacyChainRebuild, TechniqueSwitchLeavesNoWaveDestination) {
  QTemporaryDir dir;
  const QString wav = dir.filePath(QStringLiteral("a.wav"));
  QFile keep(wav);
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.write("earlier export");
  keep.close();
  TQMT_DS_ExportGraph g;
  ASSERT_EQ(g.Build(Choices(TDSExportTechnique::WAV, wav)), S_OK);
  ASSERT_NE(g.WaveDestination(), nullptr);
  ASSERT_EQ(g.Build(Choices(TDSExportTechnique::AVI20, dir.filePath(QStringLiteral("b.avi")))), S_OK);
  EXPECT_EQ(g.WaveDestination(), nullptr);
  EXPECT_FALSE(Elements(g).find("ORV Destination filter") != std::string::npos) << Elements(g);
  ASSERT_EQ(g.Start(), S_OK);
  g.Stop();
  QFile f(wav);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "earlier export");
}

// An element that refuses the stream at run time must fail the next delivery at once, not
// after the minute the run waits for a sample.
TEST(LegacyChainRefusal, ChainErrorFailsTheNextDelivery) {
  if (!Have("lamemp3enc")) GTEST_SKIP() << "lamemp3enc missing: run scripts/install-deps.sh";
  QTemporaryDir dir;
  TDSExportChoices ch = Choices(TDSExportTechnique::MP3, dir.filePath(QStringLiteral("a.mp3")));
  ch.AudioEncoder = ch.AudioEncoderName = QStringLiteral("lamemp3enc");
  TQMT_DS_ExportGraph g;
  ASSERT_EQ(g.Build(ch), S_OK);
  // After the build the pin turns to a rate the encoder was not linked for.
  TWAVEFORMATEXTENSIBLE f = ch.AudioFormat;
  f.Format.nSamplesPerSec = 96000;
  f.Format.nAvgBytesPerSec = 96000 * 4;
  g.Source()->SetAudioFormat(f);
  ASSERT_EQ(g.Start(), S_OK);
  g.Source()->SetDeliverTimeoutMS(30000);
  const std::vector<uint8_t> tone = MakeTone(kBlockFrames, 0);
  HRESULT hr = S_OK;
  for (int i = 0; i < 3 && hr == S_OK; ++i)
    hr = g.Source()->DeliverNewData(tone.data(), int32_t(tone.size()), 0, false, i * 400000, (i + 1) * 400000);
  EXPECT_EQ(hr, E_FAIL);
  // The sync handler runs before the message is queued: wait for it.
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(g.Pipeline()));
  const gstown::TMessage m(gstown::Adopt, gst_bus_timed_pop_filtered(bus.get(), 10 * GST_SECOND, GST_MESSAGE_ERROR));
  EXPECT_TRUE(m);
  g.Stop();
}

// The settings pages' values as the older dialog keeps them, in one text of its settings file.
struct TKeptCase {
  const char* Name;
  TDSElementSettings Settings;
  friend void PrintTo(const TKeptCase& c, std::ostream* os) { *os << c.Name; }
};

class LegacySettingsKept : public testing::TestWithParam<TKeptCase> {};

TEST_P(LegacySettingsKept, ReadBackAsWritten) {
  const TDSElementSettings& s = GetParam().Settings;
  const QString text = DSElementSettingsText(s);
  EXPECT_FALSE(text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) << "the settings file holds one line a key";
  EXPECT_EQ(DSElementSettingsFromText(text), s) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LegacySettingsKept,
    testing::Values(TKeptCase{"OneNumber", {{"x264enc", {{"bitrate", "400"}}}}},
                    TKeptCase{"SeveralElements",
                              {{"x264enc", {{"bitrate", "400"}, {"pass", "qual"}}}, {"filesink", {{"buffer-size", "4096"}}}}},
                    // The text's own separators, a line break and the flags' "+" inside values.
                    TKeptCase{"SeparatorsInValues", {{"avenc_mpeg4", {{"flags", "qscale+gray"}, {"comment", "a:b;c&d=e%f\r\ng h"}}}}},
                    TKeptCase{"EmptyAndNonLatinText", {{"textoverlay", {{"text", ""}, {"font-desc", QStringLiteral("Grüße 12")}}}}}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST(LegacySettingsKeptText, IsReadableAndOldOrDamagedTextLosesOnlyWhatDoesNotParse) {
  EXPECT_EQ(DSElementSettingsText({{"x264enc", {{"bitrate", "400"}, {"pass", "qual"}}}, {"avimux", {}}}),
            QStringLiteral("x264enc:bitrate=400&pass=qual"));
  // A settings file from before the pages has no text: nothing set.
  EXPECT_TRUE(DSElementSettingsFromText(QString()).empty());
  lvtest::TLogCapture log;
  const TDSElementSettings read = DSElementSettingsFromText(QStringLiteral("nocolon;:bitrate=1;x264enc:bitrate=400&novalue&=5;filesink:append=true"));
  EXPECT_EQ(read, (TDSElementSettings{{"x264enc", {{"bitrate", "400"}}}, {"filesink", {{"append", "true"}}}}));
  EXPECT_EQ(log.Count(QStringLiteral("skipped")), 4) << log.All().toStdString();
}

// What the page set reaches the element of the run, made with it; a setting that no longer fits
// the element is skipped with one log line and the others still apply.
struct TAppliedCase {
  const char* Name;
  TDSExportTechnique Technique;
  const char* Element;  // the factory given the settings
  const char* Role;     // "video", "audio", "muxer", "sink"
  TElementSettings Settings;
  const char* Property;
  const char* Expected;
  int Skipped;
  friend void PrintTo(const TAppliedCase& c, std::ostream* os) { *os << c.Name; }
};

class LegacySettingsApplied : public testing::TestWithParam<TAppliedCase> {
 protected:
  QTemporaryDir FDir;
};

QString PropertyText(GstElement* E, const char* Name) {
  for (const TElementProperty& p : ListElementSettingsProperties(E))
    if (p.Name == QLatin1String(Name)) return ElementPropertyText(E, p);
  return QStringLiteral("(no such property)");
}

TEST_P(LegacySettingsApplied, ReachTheRunsElement) {
  const TAppliedCase& c = GetParam();
  const QString role = QLatin1String(c.Role);
  for (const char* f : {c.Element, "x264enc", "filesink"})
    if (!Have(f)) GTEST_SKIP() << f << " missing: run scripts/install-deps.sh";
  TDSExportChoices ch = Choices(c.Technique, FDir.filePath(QStringLiteral("out.mpg")));
  ch.IncludeAudio = role == QLatin1String("audio");
  ch.VideoEncoder = ch.VideoEncoderName = role == QLatin1String("video") ? QLatin1String(c.Element) : QStringLiteral("x264enc");
  if (role == QLatin1String("audio")) ch.AudioEncoder = ch.AudioEncoderName = QLatin1String(c.Element);
  ch.Muxer = role == QLatin1String("muxer") ? QLatin1String(c.Element) : QStringLiteral("mpegpsmux");
  ch.FileSink = role == QLatin1String("sink") ? QLatin1String(c.Element) : QStringLiteral("filesink");
  (role == QLatin1String("video")   ? ch.VideoEncoderSettings
   : role == QLatin1String("audio") ? ch.AudioEncoderSettings
   : role == QLatin1String("muxer") ? ch.MuxerSettings
                                    : ch.FileSinkSettings) = c.Settings;
  lvtest::TLogCapture log;
  TQMT_DS_ExportGraph g;
  g.Build(ch);  // the elements are made whether or not the whole chain links
  const auto named = [&g](const char* Name) {
    return gstown::TElement(gstown::Adopt, gst_bin_get_by_name(GST_BIN(g.Pipeline()), Name));
  };
  const gstown::TElement muxer = named("Multiplexer"), sink = named("File sink");
  GstElement* e = role == QLatin1String("video")   ? g.VideoEncoderElement()
                  : role == QLatin1String("audio") ? g.AudioEncoderElement()
                  : role == QLatin1String("muxer") ? muxer.get()
                                                   : sink.get();
  ASSERT_TRUE(e) << "no " << c.Role << " in the chain";
  EXPECT_EQ(PropertyText(e, c.Property), QLatin1String(c.Expected));
  EXPECT_EQ(log.Count(QStringLiteral("skipped")), c.Skipped) << log.All().toStdString();
}

// The ASF writer's page (its "WMV" double click) reaches the writer's muxer of the run.
TEST(LegacySettingsAppliedAsf, TheWritersPageReachesItsMuxer) {
  for (const char* f : {"avmux_asf", "avenc_wmav2", "avenc_wmv2", "filesink"})
    if (!Have(f)) GTEST_SKIP() << f << " missing: run scripts/install-deps.sh";
  QTemporaryDir dir;
  TDSExportChoices ch = Choices(TDSExportTechnique::WMV, dir.filePath(QStringLiteral("out.wmv")));
  ch.MuxerSettings = {{"preload", "123"}};
  TQMT_DS_ExportGraph g;
  ASSERT_EQ(g.Build(ch), S_OK);
  GstElement* mux = g.AsfWriterMuxer(ch);
  ASSERT_TRUE(mux);
  EXPECT_EQ(PropertyText(mux, "preload"), QStringLiteral("123"));
}

INSTANTIATE_TEST_SUITE_P(
    Roles, LegacySettingsApplied,
    testing::Values(
        TAppliedCase{"AviVideoEncoder", TDSExportTechnique::AVI20, "x264enc", "video", {{"bitrate", "400"}}, "bitrate", "400", 0},
        TAppliedCase{"AviAudioEncoder", TDSExportTechnique::AVI20, "lamemp3enc", "audio", {{"bitrate", "192"}}, "bitrate", "192", 0},
        TAppliedCase{"MpgMuxer", TDSExportTechnique::MPG, "mpegpsmux", "muxer", {{"aggregate-gops", "true"}}, "aggregate-gops", "true", 0},
        TAppliedCase{"MpgFileSink", TDSExportTechnique::MPG, "filesink", "sink", {{"buffer-size", "4096"}}, "buffer-size", "4096", 0},
        // A property the installed element no longer has, and a value outside its range.
        TAppliedCase{"StaleSettingsSkipped", TDSExportTechnique::AVI20, "x264enc", "video",
                     {{"bitrate", "400"}, {"gone-property", "1"}, {"key-int-max", "-5"}}, "bitrate", "400", 2}),
    [](const auto& I) { return std::string(I.param.Name); });

// The dialog's graph keeps the encoder it linked; other settings (Defaults among them) make it
// anew, so a setting taken away gives the element's own value back; the export's own property
// wins over the page's.
TEST(LegacySettingsRemade, ChangedSettingsMakeTheEncoderAnewAndTheExportsOwnPropertiesWin) {
  if (!Have("x264enc")) GTEST_SKIP() << "x264enc missing: run scripts/install-deps.sh";
  QTemporaryDir dir;
  TDSExportChoices ch = Choices(TDSExportTechnique::AVI20, dir.filePath(QStringLiteral("out.avi")));
  ch.IncludeAudio = false;
  ch.VideoEncoder = ch.VideoEncoderName = QStringLiteral("x264enc");
  ch.VideoEncoderSettings = {{"bitrate", "400"}};
  TQMT_DS_ExportGraph g;
  ASSERT_EQ(g.ConnectSourceToEncoder(ch, true), S_OK);
  EXPECT_EQ(PropertyText(g.VideoEncoderElement(), "bitrate"), QStringLiteral("400"));
  ch.VideoEncoderSettings = {};
  EXPECT_EQ(g.Build(ch), S_OK);
  EXPECT_EQ(PropertyText(g.VideoEncoderElement(), "bitrate"), QStringLiteral("2048"));
  if (!Have("mpeg2enc")) return;
  ch.Technique = TDSExportTechnique::MPG;
  ch.Muxer = QStringLiteral("mpegpsmux");
  ch.FileSink = QStringLiteral("filesink");
  ch.VideoEncoder = ch.VideoEncoderName = QStringLiteral("mpeg2enc");
  ch.VideoEncoderSettings = {{"format", "0"}};
  g.Build(ch);
  ASSERT_TRUE(g.VideoEncoderElement());
  int format = -1;
  g_object_get(g.VideoEncoderElement(), "format", &format, nullptr);
  EXPECT_EQ(format, 3) << "the page's MPEG-1 took the place of the export's MPEG-2";
}

}  // namespace
