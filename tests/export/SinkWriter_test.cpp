// The sink writer must leave files any player reads: right duration and frame count, the picture
// upright (frames come bottom-up, as the renderer's flipped read-back delivers them), the audio
// as long as its frames, and a clear failure where this machine has no encoder.

#include "ExportMedia.h"

#include "export/Export_SinkWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace exporttest;

// Fifty frames at 25 a second make exactly two seconds, the length the read-back checks compare
// with. Changing one of the two numbers means changing the 2.0 expected there as well.
constexpr int kFps = 25, kFrames = 50;
// Times go to the writer in units of 100 ns, ten million to the second, so one frame lasts
// 10'000'000 / 25 = 400'000. There is no remainder at 25; a rate such as 30 would be cut to
// 333'333 and the stamps would slowly fall behind.
constexpr int64_t kFrameDuration = 10'000'000 / kFps;

// One row of the container matrix. Video and Audio are the subtype names handed to the writer, and
// the ending of File says which container is meant.
struct TWriteCase {
  const char* Name;
  const char* File;
  const char* Video;  // nullptr: audio only
  const char* Audio;
  // Layout of the delivered picture. MakeFrame gets it in the audio-only row too, although that
  // frame is then not delivered.
  int32_t Source;
  // GoogleTest finds this function through the argument's type and prints the row's name with it;
  // without it a failure would show the struct as raw bytes.
  friend void PrintTo(const TWriteCase& c, std::ostream* os) { *os << c.Name; }
};

class SinkWriterFile : public testing::TestWithParam<TWriteCase> {
 protected:
  // GoogleTest builds a new fixture for each row, so every row writes into a folder of its own,
  // and the folder goes with the fixture.
  QTemporaryDir FDir;
};

// Goes through the writer's whole call order (streams added, BeginWriting, samples, Finalize) and
// then judges the file by reading it back, not by what the writer says of itself.
TEST_P(SinkWriterFile, WritesAPlayableUprightFile) {
  const TWriteCase& c = GetParam();
  // The null test has to come before the name is wrapped, so the audio-only row asks just for its
  // audio encoder. GTEST_SKIP returns from the test at once.
  if ((c.Video && !ExportHasVideoEncoder(QLatin1String(c.Video))) || !ExportHasAudioEncoder(QLatin1String(c.Audio)))
    GTEST_SKIP() << "encoder missing: run scripts/install-deps.sh";
  const QString file = FDir.filePath(QLatin1String(c.File));
  {
    // The writer lives in an inner block so that it is destroyed before ReadBack opens the file.
    TExport_SinkWriter w(file);
    if (c.Video) {
      TExportVideoStream v;
      v.Subtype = QLatin1String(c.Video);
      v.Width = kW;
      v.Height = kH;
      v.FpsNumerator = kFps;
      v.SourceFormat = c.Source;
      v.Bitrate = 2'000'000;
      // ASSERT and not EXPECT: without its stream the later calls would fail for a reason that has
      // nothing to do with them, so the test stops here with the writer's own text.
      ASSERT_EQ(w.AddStream_Video(v), S_OK) << w.LastErrorText().toStdString();
    }
    // Just the subtype is set. The stream's defaults therefore have to agree with what MakeTone
    // delivers, kRate and two channels, and the read-back below checks both.
    TExportAudioStream a;
    a.Subtype = QLatin1String(c.Audio);
    ASSERT_EQ(w.AddStream_Audio(a), S_OK) << w.LastErrorText().toStdString();
    ASSERT_EQ(w.BeginWriting(), S_OK) << w.LastErrorText().toStdString();
    const std::vector<uint8_t> frame = MakeFrame(c.Source);
    // Audio samples that last as long as one video frame; at 48000 Hz, for instance, 1920. The
    // rate must divide by 25 without a remainder, or the sound would come out shorter than the
    // picture.
    constexpr int kBlock = kRate / kFps;
    for (int i = 0; i < kFrames; ++i) {
      // The second argument is the sample the block starts at, so the tone of block 3 begins at 3
      // * kBlock and runs on from block 2 without a break.
      const std::vector<uint8_t> tone = MakeTone(kBlock, int64_t(i) * kBlock);
      // Sound and picture of one turn carry the same time stamp, so neither stream runs more than
      // one frame ahead of the other while the muxer interleaves them.
      ASSERT_EQ(w.DeliverAudioSample(tone.data(), tone.size(), i * kFrameDuration), S_OK);
      if (c.Video) {
        ASSERT_EQ(w.DeliverVideoSample(frame.data(), frame.size(), i * kFrameDuration, kFrameDuration), S_OK)
            << w.LastErrorText().toStdString();
      }
    }
    // Has to succeed before the file is read: containers such as MP4 and AVI get their index at
    // the end, and without it a reader finds no complete file.
    ASSERT_EQ(w.Finalize(30000), S_OK) << w.LastErrorText().toStdString();
  }
  const TReadBack r = ReadBack(file);
  // The 60 ms leave room for the block size of the coded formats: one AAC block of 1024 samples
  // already lasts 21 ms at 48 kHz.
  EXPECT_NEAR(r.Seconds, 2.0, 0.06);
  EXPECT_EQ(r.AudioRate, kRate);
  EXPECT_EQ(r.AudioChannels, 2);
  // The audio-only row ends here, since the checks below are about a picture its file does not
  // have.
  if (!c.Video) return;
  EXPECT_EQ(r.VideoWidth, kW);
  EXPECT_EQ(r.VideoHeight, kH);
  // Compared exactly, unlike the duration, so that a frame dropped, repeated or left in the
  // encoder at the end shows up.
  EXPECT_EQ(r.Frames, kFrames);
  // Catches a missing flip: a picture stored in the order its rows arrive would come back with
  // blue on top.
  ExpectRedAboveBlue(r);
}

// The lambda at the end turns Name into the test's name. GoogleTest accepts letters, digits and
// underscores there and refuses duplicates, so a new row needs a unique name of that kind.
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
    // One second followed by half a second. The second tone starts at sample kRate, where the
    // first one ends.
    const std::vector<uint8_t> full = MakeTone(kRate, 0), half = MakeTone(kRate / 2, kRate);
    ASSERT_EQ(w.DeliverAudioSample(full.data(), full.size(), 0), S_OK);
    // The stamp is one second in units of 100 ns, the end of the first block, so the blocks meet
    // without gap or overlap.
    ASSERT_EQ(w.DeliverAudioSample(half.data(), half.size(), 10'000'000), S_OK);
    ASSERT_EQ(w.Finalize(30000), S_OK);
  }
  // A plain WAV header takes 44 bytes and a 16-bit stereo sample 4, so one and a half seconds at
  // 48000 Hz, for example, give 44 + 288'000 bytes. The exact size shows padding that a tolerance
  // in seconds could hide.
  EXPECT_EQ(QFile(file).size(), 44 + int64_t(kRate) * 3 / 2 * 4);
  EXPECT_NEAR(ReadBack(file).Seconds, 1.5, 0.001);
}

// The refusal has to come from AddStream, before anything is written, and LastStepText has to name
// the step that refused. A new writer for each row keeps an earlier failure out of the next.
TEST(SinkWriter, RefusesWhatHasNoEncoderAtAddStream) {
  QTemporaryDir dir;
  struct TRow {
    const char* File;
    const char* Video;
    int32_t Source;
    // Compared word for word, so a change of the writer's step texts has to be made here too.
    const char* WantStep;
  };
  // NV12 and H264 are written into MP4 by the matrix above and are refused here because of the
  // container, .wmv and .wav. The last row has a subtype and an ending that go together and fails
  // on its source format 20, hence its different step text.
  const TRow rows[] = {
      {"a.wmv", "WMV3", kExportSource_BGRA, "sinkWriter.AddStream(mediaTypeOut_V, streamIndex_V)"},
      {"a.mp4", "H264_HDCP", kExportSource_BGRA, "sinkWriter.AddStream(mediaTypeOut_V, streamIndex_V)"},
      {"a.mp4", "RGB8", kExportSource_BGRA, "sinkWriter.AddStream(mediaTypeOut_V, streamIndex_V)"},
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
    // A negative HRESULT is a failure. Which one is left open; the step text below is what tells
    // the cases apart.
    EXPECT_LT(w.AddStream_Video(v), 0) << r.File << " " << r.Video;
    EXPECT_EQ(w.LastStepText().toStdString(), r.WantStep);
  }
  TExport_SinkWriter w(dir.filePath(QStringLiteral("a.mp4")));
  TExportAudioStream a;
  a.Subtype = QStringLiteral("WMAudio_Lossless");
  // For sound the code itself is fixed: a name without an encoder gives this value, where the rows
  // above accept any failure.
  EXPECT_EQ(w.AddStream_Audio(a), MF_E_INVALIDMEDIATYPE);
}

// Entry 0 is the mix, or the nearest the encoder takes; the rest is one fixed list per encoder
// whatever the mix, so a stored index still names its configuration.
TEST(SinkWriter, AudioConfigurationsStartWithTheMixAndKeepTheirOrder) {
  // Mix is the format the mixer delivers, Want0 the entry that must then stand first. The values
  // run channels, samples a second, bits, float or not, bytes a second.
  struct TRow {
    const char* Audio;
    TExportAudioConfiguration Mix, Want0;
  };
  // For raw sound the last number is rate x channels x bytes a sample, as in 48000 x 6 x 3 =
  // 864000. For the lossy kinds it is the coded rate: 16000 bytes a second are 128 kbit/s for
  // stereo AAC, and 48000 are 384 kbit/s for six channels.
  const TRow rows[] = {
      {"PCM", {2, 44100, 16, false}, {2, 44100, 16, false, 176400}},
      {"PCM", {6, 48000, 32, true}, {6, 48000, 24, false, 864000}},   // a float mix: the deepest integer
      {"LPCM", {2, 96000, 24, false}, {2, 96000, 24, false, 576000}},
      {"Float", {8, 44100, 16, false}, {8, 44100, 32, true, 1411200}},
      {"Float_SpatialObjects", {2, 48000, 32, true}, {2, 48000, 32, true, 384000}},
      {"AAC", {2, 44100, 32, true}, {2, 44100, 16, false, 16000}},
      {"AAC", {6, 48000, 32, true}, {6, 48000, 16, false, 48000}},
      {"MP3", {6, 44100, 32, true}, {2, 44100, 16, false, 16000}},     // stereo for a 5.1 mix
      {"Opus", {2, 44100, 16, false}, {2, 48000, 16, false, 8000}},    // Opus runs at 48 kHz and its fractions
      {"Dolby_AC3", {6, 96000, 16, false}, {6, 48000, 16, false, 56000}},
      {"Dolby_AC3_SPDIF", {2, 44100, 16, false}, {2, 44100, 16, false, 176400}},
      {"FLAC", {2, 44100, 24, false}, {2, 44100, 24, false, 264600}},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Audio);
    const QString name = QLatin1String(r.Audio);
    // A missing encoder counts as a failure here, not as a skip, and the loop goes on so that the
    // other rows are still checked.
    if (!ExportHasAudioEncoder(name)) {
      ADD_FAILURE() << "no encoder: run scripts/install-deps.sh";
      continue;
    }
    const std::vector<TExportAudioConfiguration> v = ExportAudioConfigurations(name, r.Mix);
    // The lines below read v[0] and start at v.begin() + 1, which an empty list does not have.
    ASSERT_GT(v.size(), 1u);
    EXPECT_EQ(v[0], r.Want0) << v[0].Channels << " c " << v[0].SamplesPerSec << " hz " << v[0].BitsPerSample << " bit "
                             << v[0].AvgBytesPerSec << " b/s";
    // A mix unlike those in the table, mono at 22050 Hz, shows that the entries from 1 on do not
    // depend on the mix. The sizes are compared first because std::equal reads as many entries
    // from the second list as the first one has.
    const std::vector<TExportAudioConfiguration> other = ExportAudioConfigurations(name, {1, 22050, 16, false});
    ASSERT_EQ(other.size(), v.size());
    EXPECT_TRUE(std::equal(v.begin() + 1, v.end(), other.begin() + 1));
  }
  // The raw kinds take every channel count, rate and depth of theirs.
  const auto pcm = ExportAudioConfigurations(QStringLiteral("PCM"), {2, 48000, 16, false});
  // Entry 0 for the mix, then 4 channel counts x 6 rates x 2 depths, 49 in all.
  EXPECT_EQ(pcm.size(), 1u + 4 * 6 * 2);
  // Starts at entry 1 because entry 0 follows the mix and could answer in place of the fixed list.
  // The list must therefore hold at least one entry.
  auto has = [](const std::vector<TExportAudioConfiguration>& v, int Channels, int Rate) {
    return std::any_of(v.begin() + 1, v.end(), [&](const TExportAudioConfiguration& c) {
      return c.Channels == Channels && c.SamplesPerSec == Rate;
    });
  };
  EXPECT_TRUE(has(pcm, 8, 96000));
  EXPECT_FALSE(has(ExportAudioConfigurations(QStringLiteral("MP3"), {2, 48000, 16, false}), 6, 48000));
  EXPECT_FALSE(has(ExportAudioConfigurations(QStringLiteral("Opus"), {2, 48000, 16, false}), 2, 44100));
  EXPECT_TRUE(has(ExportAudioConfigurations(QStringLiteral("AAC"), {2, 48000, 16, false}), 6, 96000));
  // A name without an encoder gives an empty list, not one with the bare mix in it.
  EXPECT_TRUE(ExportAudioConfigurations(QStringLiteral("WMAudio_Lossless"), {2, 48000, 16, false}).empty());
}

// The chosen configuration is what the file holds, the delivered blocks converted to its
// channels, rate and depth; a coded entry at the byte rate it shows.
TEST(SinkWriter, TheChosenConfigurationIsWritten) {
  // InChannels and InFloat describe the blocks delivered at kRate, Out the configuration asked
  // for, and Caps the type the reader must find in the file.
  struct TRow {
    const char* File;
    const char* Audio;
    int32_t InChannels;
    bool InFloat;
    TExportAudioConfiguration Out;
    const char* Caps;
  };
  const TRow rows[] = {
      {"mono.wav", "PCM", 2, false, {1, 44100, 16}, "audio/x-wav"},
      {"float16.wav", "PCM", 2, true, {2, 48000, 16}, "audio/x-wav"},  // a 16-bit entry from a float mix
      {"deep.wav", "PCM", 2, false, {2, 48000, 24}, "audio/x-wav"},
      {"spatial.wav", "Float_SpatialObjects", 2, false, {2, 48000, 32, true}, "audio/x-wav"},
      {"six.mp4", "AAC", 6, true, {6, 48000, 16}, "audio/mpeg"},
      {"mono.mp4", "AAC", 2, false, {1, 44100, 16}, "audio/mpeg"},
      {"deep.flac", "FLAC", 2, false, {2, 48000, 24}, "audio/x-flac"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.File);
    if (!ExportHasAudioEncoder(QLatin1String(row.Audio))) {
      ADD_FAILURE() << "no encoder: run scripts/install-deps.sh";
      continue;
    }
    // A coded entry is asked for at the byte rate its list shows for that layout.
    const bool coded = ExportAudioCodedAtEntryRate(QLatin1String(row.Audio));
    // Stays 0 for the kinds that are not coded at an entry's rate, and Bitrate below is then 0
    // too.
    int32_t entryRate = 0;
    if (coded) {
      const TExportAudioConfiguration mix{row.InChannels, kRate, row.InFloat ? 32 : 16, row.InFloat};
      // Takes the first entry of the wanted layout: once entryRate is set, later entries with the
      // same channels and rate no longer replace it.
      for (const TExportAudioConfiguration& e : ExportAudioConfigurations(QLatin1String(row.Audio), mix))
        if (e.Channels == row.Out.Channels && e.SamplesPerSec == row.Out.SamplesPerSec && !entryRate)
          entryRate = e.AvgBytesPerSec;
      ASSERT_GT(entryRate, 0) << "no entry of " << row.Out.Channels << " channels at " << row.Out.SamplesPerSec << " Hz";
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QLatin1String(row.File));
    {
      TExport_SinkWriter w(file);
      TExportAudioStream a;
      a.Subtype = QLatin1String(row.Audio);
      // The entry counts bytes a second and the stream wants bits, so 16000 becomes 128'000.
      a.Bitrate = entryRate * 8;
      a.Channels = row.InChannels;
      a.FloatSamples = row.InFloat;
      a.BitsPerSample = row.InFloat ? 32 : 16;
      a.OutChannels = row.Out.Channels;
      a.OutSamplesPerSec = row.Out.SamplesPerSec;
      a.OutBitsPerSample = row.Out.BitsPerSample;
      ASSERT_EQ(w.AddStream_Audio(a), S_OK) << w.LastErrorText().toStdString();
      ASSERT_EQ(w.BeginWriting(), S_OK) << w.LastErrorText().toStdString();
      for (int i = 0; i < 20; ++i) {
        // Twenty blocks of a tenth of a second make the two seconds checked below, and the stamps
        // advance by 1'000'000, which is 0.1 s. The tone is made in the row's input layout, so the
        // writer has to convert it.
        const std::vector<uint8_t> tone = MakeTone(kRate / 10, int64_t(i) * (kRate / 10), row.InChannels, row.InFloat);
        ASSERT_EQ(w.DeliverAudioSample(tone.data(), tone.size(), i * 1'000'000), S_OK);
      }
      ASSERT_EQ(w.Finalize(30000), S_OK) << w.LastErrorText().toStdString();
    }
    // The tests that look at AudioSeconds, ToneHz or ToneJumps pass true here.
    const TReadBack r = ReadBack(file, true);
    EXPECT_EQ(r.AudioCaps, QLatin1String(row.Caps));
    EXPECT_EQ(r.AudioChannels, row.Out.Channels);
    EXPECT_EQ(r.AudioRate, row.Out.SamplesPerSec);
    // MPEG audio has no sample depth of its own, so the depth is compared for the WAV and FLAC
    // rows alone.
    if (QLatin1String(row.Caps) != QLatin1String("audio/mpeg")) {
      EXPECT_EQ(r.AudioDepth, row.Out.BitsPerSample);
    }
    EXPECT_NEAR(r.AudioSeconds, 2.0, 0.06);
    // The pitch proves a real rate conversion: samples taken at 48000 Hz and merely labelled 44100
    // would sound at about 404 Hz.
    EXPECT_NEAR(r.ToneHz, 440.0, 1.0);
    EXPECT_EQ(r.ToneJumps, 0);
    // The file is the coded stream and a small header: its bytes a second are the entry's rate.
    if (coded && r.AudioSeconds > 0) {
      // The fifth allowed either way takes in the header and an encoder that does not hit its rate
      // exactly: an entry of 16000 may come out between 12800 and 19200.
      EXPECT_NEAR(double(QFileInfo(file).size()) / r.AudioSeconds, entryRate, entryRate * 0.2);
    }
  }
}

// AC3 in IEC 61937 frames: a 16-bit stereo WAV whose data starts with the burst's sync words.
TEST(SinkWriter, Ac3ForSpdifIsWrittenAsIec61937FramesInAWav) {
  if (!ExportHasAudioEncoder(QStringLiteral("Dolby_AC3_SPDIF"))) GTEST_FAIL() << "no AC3 for S/PDIF: run scripts/install-deps.sh";
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("spdif.wav"));
  {
    TExport_SinkWriter w(file);
    TExportAudioStream a;
    a.Subtype = QStringLiteral("Dolby_AC3_SPDIF");
    a.Bitrate = 192000;
    ASSERT_EQ(w.AddStream_Audio(a), S_OK) << w.LastErrorText().toStdString();
    ASSERT_EQ(w.BeginWriting(), S_OK) << w.LastErrorText().toStdString();
    for (int i = 0; i < 20; ++i) {
      const std::vector<uint8_t> tone = MakeTone(kRate / 10, int64_t(i) * (kRate / 10));
      ASSERT_EQ(w.DeliverAudioSample(tone.data(), tone.size(), i * 1'000'000), S_OK);
    }
    ASSERT_EQ(w.Finalize(30000), S_OK) << w.LastErrorText().toStdString();
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_GT(bytes.size(), 44);
  EXPECT_EQ(bytes.left(4), QByteArray("RIFF"));
  // Reads a little-endian 16-bit number. The cast to uint8_t is needed because char may be signed,
  // and a byte such as 0xF8 would then spread its sign over the upper bits.
  const auto u16 = [&](int At) { return int(uint8_t(bytes[At])) | int(uint8_t(bytes[At + 1])) << 8; };
  EXPECT_EQ(u16(20), 1);   // PCM
  EXPECT_EQ(u16(22), 2);   // stereo
  EXPECT_EQ(u16(34), 16);  // bits
  // The chunk is searched for, as other chunks may stand before it; its content starts 8 bytes on,
  // after the name and the size. If it is missing, indexOf gives -1 and data becomes 7, which the
  // next line rejects.
  const int data = int(bytes.indexOf("data")) + 8;
  ASSERT_GT(data, 8);
  EXPECT_EQ(u16(data), 0xF872);      // Pa
  EXPECT_EQ(u16(data + 2), 0x4E1F);  // Pb
  // The low five bits hold the kind of burst; the bits above carry other information and are
  // masked out.
  EXPECT_EQ(u16(data + 4) & 0x1F, 1);  // AC3 burst
  // 6144 bytes per AC3 frame of 1536 samples: the two seconds, less at most the encoder's last frame.
  EXPECT_NEAR(double(bytes.size() - data) / (kRate * 4), 2.0, 1536.0 / kRate + 0.01);
}

// H.264/H.265 as an elementary stream where the name asks for one, else in the named container.
TEST(SinkWriter, ElementaryStreamsAreWrittenWhereTheNameAsksForThem) {
  struct TRow {
    const char* File;
    const char* Video;
    const char* Caps;
  };
  // The first four endings ask for a bare stream, and a.h264 gets one although its subtype is
  // plain H264. The last two have an _ES subtype but a container's ending, and the ending wins.
  // VideoCaps names the coded video, so it reads the same in both cases.
  for (const TRow& row : {TRow{"a.264", "H264_ES", "video/x-h264"}, TRow{"a.h264", "H264", "video/x-h264"},
                          TRow{"a.hevc", "HEVC_ES", "video/x-h265"}, TRow{"a.265", "HEVC_ES", "video/x-h265"},
                          TRow{"a.mp4", "H264_ES", "video/x-h264"}, TRow{"a.mkv", "HEVC_ES", "video/x-h265"}}) {
    SCOPED_TRACE(row.File);
    QTemporaryDir dir;
    const QString file = dir.filePath(QLatin1String(row.File));
    {
      TExport_SinkWriter w(file);
      TExportVideoStream v;
      v.Subtype = QLatin1String(row.Video);
      v.Width = kW;
      v.Height = kH;
      v.FpsNumerator = kFps;
      v.Bitrate = 2'000'000;
      ASSERT_EQ(w.AddStream_Video(v), S_OK) << w.LastErrorText().toStdString();
      ASSERT_EQ(w.BeginWriting(), S_OK) << w.LastErrorText().toStdString();
      // SourceFormat is not set above, so these frames rely on BGRA being the stream's default.
      const std::vector<uint8_t> frame = MakeFrame(kExportSource_BGRA);
      for (int i = 0; i < kFrames; ++i)
        ASSERT_EQ(w.DeliverVideoSample(frame.data(), frame.size(), i * kFrameDuration, kFrameDuration), S_OK);
      ASSERT_EQ(w.Finalize(60000), S_OK) << w.LastErrorText().toStdString();
    }
    const TReadBack r = ReadBack(file);
    EXPECT_EQ(r.VideoCaps, QLatin1String(row.Caps));
    EXPECT_EQ(r.VideoWidth, kW);
    EXPECT_EQ(r.Frames, kFrames);
    ExpectRedAboveBlue(r);
  }
  // An elementary stream holds nothing else.
  QTemporaryDir dir;
  TExport_SinkWriter w(dir.filePath(QStringLiteral("b.264")));
  TExportVideoStream v;
  v.Subtype = QStringLiteral("YUY2");
  v.Width = kW;
  v.Height = kH;
  EXPECT_EQ(w.AddStream_Video(v), MF_E_INVALIDMEDIATYPE);
}

// YUY2 at an odd width: the converted rows and the writer's agree (pixel pairs), nothing is
// written past the frame, and the file has the typed width and every frame.
TEST(SinkWriter, Yuy2AtAnOddWidthKeepsItsWidthAndEveryFrame) {
  constexpr int kOddW = 321, kOddH = 181;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("odd.avi"));
  const std::vector<uint8_t> bgra = MakeFrame(kExportSource_BGRA, kOddW, kOddH);
  // Exactly the frame's bytes: the sanitizer build sees a write past them.
  std::vector<uint8_t> yuy2(ExportYUY2FrameBytes(kOddW, kOddH));
  // YUY2 stores pixels in pairs of 4 bytes, so a row of 321 pixels needs 161 pairs, 644 bytes, and
  // not 321 x 2 = 642.
  ExportBGRAToYUY2(bgra.data(), kOddW, kOddH, yuy2.data());
  {
    TExport_SinkWriter w(file);
    TExportVideoStream v;
    v.Subtype = QStringLiteral("YUY2");
    v.Width = kOddW;
    v.Height = kOddH;
    v.FpsNumerator = kFps;
    v.SourceFormat = kExportSource_YUY2;
    ASSERT_EQ(w.AddStream_Video(v), S_OK) << w.LastErrorText().toStdString();
    // Converter and writer each work out the frame size; if they disagreed, the writer would
    // refuse the frame or take its rows from the wrong places.
    ASSERT_EQ(w.VideoFrameBytes(), yuy2.size());
    ASSERT_EQ(w.BeginWriting(), S_OK) << w.LastErrorText().toStdString();
    for (int i = 0; i < kFrames; ++i)
      ASSERT_EQ(w.DeliverVideoSample(yuy2.data(), yuy2.size(), i * kFrameDuration, kFrameDuration), S_OK)
          << w.LastErrorText().toStdString();
    ASSERT_EQ(w.Finalize(30000), S_OK) << w.LastErrorText().toStdString();
  }
  const TReadBack r = ReadBack(file);
  EXPECT_EQ(r.VideoWidth, kOddW);
  EXPECT_EQ(r.VideoHeight, kOddH);
  EXPECT_EQ(r.Frames, kFrames);
  ExpectRedAboveBlue(r);
  // The odd last column is the colour of its row, not a stray byte.
  ASSERT_EQ(r.FirstRGB.size(), size_t(kOddW) * kOddH * 3);
  // The last pixel of row 181 / 4 = 45, well inside the red upper half. FirstRGB is packed at
  // three bytes a pixel, so the index is (45 x 321 + 320) x 3 = 44295; the size check above keeps
  // it in range.
  const uint8_t* lastTop = &r.FirstRGB[(size_t(kOddH / 4) * kOddW + kOddW - 1) * 3];
  EXPECT_GT(lastTop[0], 180);
  EXPECT_LT(lastTop[2], 80);
}

// An empty text means the format can be written. The two refusals differ on purpose: for RGB8 it
// is the muxers that do not take it, for WMV3 the encoder is missing.
TEST(SinkWriter, GoRefusesOnlyWhatNothingHereWrites) {
  EXPECT_EQ(ExportVideoRefusal(QStringLiteral("RGB8")), QStringLiteral("no muxer here takes palettised frames"));
  EXPECT_EQ(ExportVideoRefusal(QStringLiteral("WMV3")), QStringLiteral("no encoder on this computer"));
  for (const char* v : {"H264_ES", "HEVC_ES", "H264", "YUY2"}) EXPECT_TRUE(ExportVideoRefusal(QLatin1String(v)).isEmpty()) << v;
  for (const char* a : {"Float_SpatialObjects", "Dolby_AC3_SPDIF", "PCM"}) EXPECT_TRUE(ExportAudioRefusal(QLatin1String(a)).isEmpty()) << a;
}

// The ending starts at the last dot, so the one in "1.5" must not count. "mp" must not pass for
// the beginning of "mp4", and a name without a dot gives an empty text.
TEST(SinkWriter, MuxerByWholeEndingIgnoringCase) {
  EXPECT_EQ(ExportMuxerForFileName(QStringLiteral("/x/Show 1.5.MP4")), QStringLiteral("qtmux"));
  EXPECT_EQ(ExportMuxerForFileName(QStringLiteral("a.mkv")), QStringLiteral("matroskamux"));
  EXPECT_EQ(ExportMuxerForFileName(QStringLiteral("a.mp")), QString());
  EXPECT_EQ(ExportMuxerForFileName(QStringLiteral("a")), QString());
}

}  // namespace
