// Media files made here are inspected into stream infos; bad ones fail once, logged, and are
// not probed again until they change; URLs are never probed where they need not be.

#include "MediaTypesFixture.h"

#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Datei_SectionItem.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <gtest/gtest.h>

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>

using namespace lvtest;

namespace {

// One description stored under "Cmd" in a project file, and read back as an open does.
bool WriteDescription(const QString& Project, TQMT_StreamingMediaDataObject& D) {
  // f lives only for this call, so every write and read in these tests goes through a file object
  // of its own, and nothing carries over except what is on disk.
  TSectionItemDatei f;
  f.SetDateiName(Project);
  // False means only that the file could not be opened for writing. What WriteData stored is
  // judged by the tests, which read the description back.
  if (!f.PrepareWriting()) return false;
  D.WriteData(f, QStringLiteral("Cmd"));
  f.ResetMode();
  return true;
}
// Fills D in place under whatever hooks are installed at that moment, so callers install their
// host and reset Probes before calling it. As with the writer, the result reports only whether the
// file opened.
bool ReadDescription(const QString& Project, TQMT_StreamingMediaDataObject& D) {
  TSectionItemDatei f;
  f.SetDateiName(Project);
  if (!f.PrepareReading()) return false;
  D.LoadData(f, QStringLiteral("Cmd"), true);
  f.ResetMode();
  return true;
}

// A null codec skips that side's checks in the test, so the -1 byte rate of the video rows is
// never compared.
struct TMediaCase {
  const char* Name;
  const char* File;
  int64_t Duration;   // 100 ns
  int64_t Tolerance;  // 100 ns
  int32_t AudioBytesPerSecond;
  const char* AudioCodec;
  const char* VideoCodec;
  const char* AudioLine;
  const char* VideoLine;
};

// The numbers follow from what Make produces. 72000 frames at 48000 Hz last 1.5 s, which is
// 15000000 units, and 48000 * 2 channels * 2 bytes give 192000 bytes/s. 22050 frames at 44100 Hz
// last 0.5 s, and 44100 * 6 * 4 give 1058400. The video rows hold 50 frames at 25 fps, so 2 s,
// with one frame's time, 400000, as tolerance.
const TMediaCase kMedia[] = {
    {"Wav48k16Stereo", "a.wav", 15000000, 0, 192000, "PCM", nullptr,
     "1. Audio 1500ms  PCM  48.00kHz  2channels[Stereo]  int16  @192000bytes/s", nullptr},
    {"Wav44kFloat6", "b.wav", 5000000, 0, 1058400, "IEEE_FLOAT", nullptr,
     "1. Audio 500ms  IEEE_FLOAT  44.10kHz  6channels[5.1 Surround]  float32  @1058400bytes/s", nullptr},
    {"WebmVp8Vorbis", "c.webm", 20000000, 400000, -1, nullptr, "(MF)VP80", nullptr,
     "1. Video 2000ms  25.00fps  (320x240, 24bit)  (MF)VP80"},
    {"OggTheora", "d.ogg", 20000000, 400000, -1, nullptr, "(MF)Theora", nullptr,
     "1. Video 2000ms  25.00fps  (320x240, 24bit)  (MF)Theora"},
};

class Inspection : public MediaTypesTest, public ::testing::WithParamInterface<TMediaCase> {
 protected:
  // Chooses the recipe by Name, not by the extension in File. A name that matches none of the
  // first three gets the Theora pipeline, so a new row in kMedia needs a branch of its own here.
  QString Make(const TMediaCase& C) {
    const QString path = Dir + QLatin1Char('/') + QLatin1String(C.File);
    const QString loc = QStringLiteral(" ! filesink location=\"%1\"").arg(path);
    const QString video = QStringLiteral(
        "videotestsrc num-buffers=50 ! video/x-raw,width=320,height=240,framerate=25/1 ! ");
    const QString name = QLatin1String(C.Name);
    bool made = false;
    if (name == QLatin1String("Wav48k16Stereo")) {
      made = WriteFile(path, MakeWav(48000, 2, 16, 1, 72000));
    } else if (name == QLatin1String("Wav44kFloat6")) {
      // The Tag argument has no effect in this call: in the extensible form MakeWav writes 0xFFFE
      // in its place, and the last argument, 3, names the float format.
      made = WriteFile(path, MakeWav(44100, 6, 32, 3, 22050, true, 3));
    } else if (name == QLatin1String("WebmVp8Vorbis")) {
      // The muxer is named m so that the audio branch, written after the file sink, can end in
      // "m." and feed the same muxer. 86 buffers of audiotestsrc's default 1024 samples make 88064
      // samples, about 2 s at 44100 Hz, close to the video's length.
      made = RunPipeline(video + QStringLiteral("vp8enc deadline=1 ! webmmux name=m") + loc +
                         QStringLiteral(" audiotestsrc num-buffers=86 ! audio/x-raw,rate=44100,channels=2 ! "
                                        "audioconvert ! vorbisenc ! m."));
    } else {
      made = RunPipeline(video + QStringLiteral("theoraenc ! oggmux") + loc);
    }
    // EXPECT, because gtest's ASSERT macros need a function that returns void. The test then ends
    // at its own ASSERT if the file cannot be inspected.
    EXPECT_TRUE(made);
    return path;
  }
};

TEST_P(Inspection, DescribesTheStreamsAsASplitterWould) {
  const TMediaCase& c = GetParam();
  TQMT_StreamingMediaDataObject d;
  d.SetSourceName(Make(c));
  d.SetAudioSourceIndex(0);
  d.SetVideoSourceIndex(0);
  // This call runs the inspection; the counts, infos and text lines below are read from what it
  // leaves in d, so it has to come first.
  ASSERT_TRUE(d.CheckForUpdate());
  TQMT_MediaInformator* inf = d.MediaInformator();
  QStringList audio, video;
  d.PopulateStringsWithAudioStreamInfos(audio);
  d.PopulateStringsWithVideoStreamInfos(video);
  if (c.AudioCodec) {
    ASSERT_EQ(inf->AudioStreamCount(), 1);
    TQMT_MediaStreamInfos* a = inf->AudioStreamInfos(0);
    EXPECT_EQ(a->Duration(), c.Duration);
    EXPECT_EQ(a->AudioBytesPerSecond(), c.AudioBytesPerSecond);
    EXPECT_EQ(MediaSubtypeToName(a->StreamSubType(), false), QLatin1String(c.AudioCodec));
    // value(0) yields an empty string for an empty list, so a missing line shows up as a text
    // mismatch and not as an index out of range.
    EXPECT_EQ(audio.value(0).toStdString(), c.AudioLine);
  }
  if (c.VideoCodec) {
    ASSERT_EQ(inf->VideoStreamCount(), 1);
    TQMT_MediaStreamInfos* v = inf->VideoStreamInfos(0);
    EXPECT_NEAR(double(v->Duration()), double(c.Duration), double(c.Tolerance));
    EXPECT_EQ(v->VideoRect(), (TRect{0, 0, 320, 240}));
    EXPECT_DOUBLE_EQ(v->FramerateFPS(), 25.0);
    // Frame time in 100 ns units: 10000000 / 25 = 400000.
    EXPECT_EQ(v->AvgTimePerFrame(), 400000);
    EXPECT_NEAR(v->AspectRatio(), 4.0 / 3.0, 1e-9);
    // No ratio was set on d, so the one it reports has to come from the file: 320 / 240.
    EXPECT_NEAR(d.VideoAspectRatio(), 4.0 / 3.0, 1e-9);
    EXPECT_EQ(MediaSubtypeToName(v->StreamSubType(), false), QLatin1String(c.VideoCodec));
    EXPECT_EQ(video.value(0).toStdString(), c.VideoLine);
    EXPECT_EQ(v->MediaType().AMMediaType()->cbFormat, 88u);
  }
  // This row has no AudioCodec, which skips the audio block above, so the second track of the file
  // is checked here.
  if (QLatin1String(c.Name) == QLatin1String("WebmVp8Vorbis")) {
    ASSERT_EQ(inf->AudioStreamCount(), 1);
    EXPECT_EQ(inf->AudioStreamInfos(0)->AudioChannelCount(), 2);
    EXPECT_EQ(inf->AudioStreamInfos(0)->AudioSampleRate(), 44100);
  }
  // Unchanged: no second run.
  EXPECT_FALSE(d.CheckForUpdate());
  EXPECT_EQ(Probes.load(), 1);
}
// Name becomes the last part of the test's name, and gtest accepts only unique names of letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Files, Inspection, ::testing::ValuesIn(kMedia),
                         [](const auto& I) { return std::string(I.param.Name); });

class InspectionFaults : public MediaTypesTest {};

TEST_F(InspectionFaults, ARewrittenFileIsInspectedAgainAndAMissingOneIsMarked) {
  const QString path = Dir + QStringLiteral("/r.wav");
  ASSERT_TRUE(WriteFile(path, MakeWav(48000, 2, 16, 1, 4800)));
  TQMT_StreamingMediaDataObject d;
  d.SetSourceName(path);
  ASSERT_TRUE(d.CheckForUpdate());
  const QString first = d.SourceNameIdentStr();
  // Twice the frames as before, so the new file differs in size as well as in content.
  ASSERT_TRUE(WriteFile(path, MakeWav(48000, 2, 16, 1, 9600)));
  // Asking whether the file changed does not use the change up: the CheckForUpdate after it still
  // has to find it and inspect again.
  EXPECT_TRUE(d.CheckForChangedSourceIDString());
  ASSERT_TRUE(d.CheckForUpdate());
  EXPECT_NE(d.SourceNameIdentStr(), first);
  // 9600 frames at 48000 Hz are 0.2 s, or 2000000 units; the first version of the file would give
  // 1000000.
  EXPECT_EQ(d.MediaInformator()->AudioStreamInfos(0)->Duration(), 2000000);
  EXPECT_EQ(Probes.load(), 2);
  QFile::remove(path);
  // The string is computed for the path as it is on disk now, so removing the file is enough to
  // change it, without another inspection.
  EXPECT_EQ(d.MediaInformator()->CalcSourceIDString(path), path + QStringLiteral("[NOT EXISTS]"));
}

// Result is the signed 32-bit result code that the inspection must leave in LastResult; the same
// value is turned into text for the expected log line.
struct TBadCase {
  const char* Name;
  const char* File;
  int32_t Result;
};

class BadInput : public MediaTypesTest, public ::testing::WithParamInterface<TBadCase> {};

// Each branch below prepares the file for one Name. "Missing" matches none of them, so its path
// stays without a file.
TEST_P(BadInput, FailsOnceLoggedWithoutInfosAndWaitsForAChange) {
  const TBadCase& c = GetParam();
  const QString path = Dir + QLatin1Char('/') + QLatin1String(c.File);
  const QString name = QLatin1String(c.Name);
  if (name == QLatin1String("TruncatedWebm")) {
    const QString full = Dir + QStringLiteral("/full.webm");
    ASSERT_TRUE(RunPipeline(QStringLiteral("videotestsrc num-buffers=10 ! video/x-raw,width=64,height=48 ! vp8enc ! "
                                           "webmmux ! filesink location=\"%1\"")
                                .arg(full)));
    // The pipeline must finish first, since the bad file is the first 40 bytes of a complete one.
    ASSERT_TRUE(WriteFile(path, ReadFile(full).left(40)));
  }
  if (name == QLatin1String("Garbage")) {
    QByteArray g;
    // A fixed formula in place of random data keeps the bytes the same in every run. For i = 1,
    // 7919 >> 3 is 989, and its low byte, 0xDD, is stored.
    for (int i = 0; i < 4096; ++i) g.append(char((i * 7919) >> 3));
    ASSERT_TRUE(WriteFile(path, g));
  }
  if (name == QLatin1String("Empty")) {
    ASSERT_TRUE(WriteFile(path, QByteArray()));
  }
  if (name == QLatin1String("TextNamedWav")) {
    ASSERT_TRUE(WriteFile(path, "just some words, no sound\n"));
  }
  if (name == QLatin1String("UnknownWaveTag")) {
    ASSERT_TRUE(WriteFile(path, MakeWav(8000, 1, 8, 0x1234, 800)));
  }
  if (name == QLatin1String("AviUnknownCodec")) {
    // A well-formed AVI whose video stream names a codec tag no decoder knows, whatever codecs
    // the machine has installed.
    const QString mjpg = Dir + QStringLiteral("/j.avi");
    ASSERT_TRUE(RunPipeline(QStringLiteral("videotestsrc num-buffers=5 ! video/x-raw,width=64,height=48,framerate=25/1 ! "
                                           "jpegenc ! avimux ! filesink location=\"%1\"")
                                .arg(mjpg)));
    // The new tag has four bytes like the old one, so the sizes and offsets stored in the AVI
    // still fit. replace() changes every occurrence in the file.
    ASSERT_TRUE(WriteFile(path, ReadFile(mjpg).replace("MJPG", "QZX9")));
  }
  // The capture has to exist before CheckForUpdate runs, as the failure is logged during that
  // call.
  TLogCapture log;
  TQMT_StreamingMediaDataObject d;
  d.SetSourceName(path);
  d.SetAudioSourceIndex(0);
  d.SetVideoSourceIndex(0);
  EXPECT_FALSE(d.CheckForUpdate());
  EXPECT_TRUE(log.Contains(QStringLiteral("QMT_MediaInformator.CheckUpdateData(") + path + QStringLiteral(") failed: ") +
                           HResultToText(c.Result)))
      << log.All().toStdString();
  EXPECT_EQ(d.MediaInformator()->MediaStreamCount(), 0);
  EXPECT_EQ(d.MediaInformator()->LastResult(), c.Result);
  // Copies with a graph update and a second check ask nothing until the file changes.
  TQMT_StreamingMediaDataObject copy(&d);
  // The copy is made after the failure, so it takes over a description that has already been tried
  // once.
  copy.CopyDataFrom(&d, true, true, true);
  EXPECT_FALSE(d.CheckForUpdate());
  // The one probe is the failed run itself, as the builder counts before it inspects. That holds
  // for the missing file too.
  EXPECT_EQ(Probes.load(), 1);
}

// The codes have their top bit set and exceed the positive range of int32_t, hence the casts,
// without which the braces would reject the narrowing.
INSTANTIATE_TEST_SUITE_P(
    Files, BadInput,
    ::testing::Values(TBadCase{"TruncatedWebm", "t.webm", int32_t(0x80040240)},
                      TBadCase{"Garbage", "g.webm", int32_t(0x80040240)},
                      TBadCase{"Empty", "e.webm", int32_t(0x80040240)},
                      TBadCase{"TextNamedWav", "t.wav", int32_t(0x80040240)},
                      TBadCase{"UnknownWaveTag", "u.wav", int32_t(0x80040255)},
                      TBadCase{"AviUnknownCodec", "h.avi", int32_t(0x80040255)},
                      TBadCase{"Missing", "missing.webm", int32_t(0x80040216)}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(InspectionFaults, AUrlWithStoredInfosLoadsWithoutAConnection) {
  // A real listener stands in for the server, so that a connection attempt from any part of the
  // load can be seen, not only one that passes through the counting builder.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  // Once the socket listens, the kernel completes incoming connections and queues them without an
  // accept call, which is what the select below relies on.
  ASSERT_EQ(listen(s, 4), 0);
  socklen_t len = sizeof(a);
  // sin_port was zero at bind, so the system chose a free port. Only this call tells which one, in
  // network byte order, hence ntohs.
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  const QString url = QStringLiteral("http://127.0.0.1:%1/clip.webm").arg(ntohs(a.sin_port));
  const QString wav = Dir + QStringLiteral("/w.wav");
  ASSERT_TRUE(WriteFile(wav, MakeWav(48000, 2, 16, 1, 480)));
  TQMT_StreamingMediaDataObject source;
  source.SetSourceName(wav);
  ASSERT_TRUE(source.CheckForUpdate());
  // A stored URL source whose infos were found before.
  source.MediaInformator()->SetSourceNameDirect(url);
  // Name and ident string are replaced together and both hold the URL, while the stream infos
  // found in the WAV stay in place and go into the project.
  source.MediaInformator()->SetSourceNameIdentStrDirect(url);
  const QString project = Dir + QStringLiteral("/p.txt");
  ASSERT_TRUE(WriteDescription(project, source));
  // The inspection of the WAV has been counted already; from here on the count belongs to the load
  // alone.
  Probes = 0;
  TQMT_StreamingMediaDataObject d;
  ASSERT_TRUE(ReadDescription(project, d));
  EXPECT_EQ(d.SourceName(), url);
  EXPECT_EQ(d.MediaInformator()->AudioStreamCount(), 1);
  EXPECT_FALSE(d.CheckForUpdate());
  EXPECT_EQ(Probes.load(), 0);
  timeval tv{0, 200000};
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  // A waiting connection would make the listening socket readable. select returning 0 means that
  // the 200 ms passed without one.
  EXPECT_EQ(select(s + 1, &set, nullptr, nullptr, &tv), 0) << "something connected to the listener";
  close(s);
}

// A LAN client reads the server's description with the server's path, maps it to its own copy, and
// must end up with the stream infos the server has: the server's own when the project brings
// them, else its copy inspected, at once when the copy is there or once it arrives.
struct TClientOpenCase {
  const char* Name;
  bool ProjectHasInfos;
  bool CopyThereAtOpen;
};
class ClientOpen : public MediaTypesTest, public ::testing::WithParamInterface<TClientOpenCase> {};

// Maps only the directory part, so Dir/server/clip.wav becomes Dir/client/clip.wav. Both lie in
// the test's own directory, which lets one process play server and client.
struct TClientHost : TFakeHost {
  bool LANGroupClientEnabled() override { return true; }
  QString LANGroupPathMapping(const QString& N) override {
    QString m = N;
    return m.replace(QStringLiteral("/server/"), QStringLiteral("/client/"));
  }
};

TEST_P(ClientOpen, HoldsTheServersStreamData) {
  const TClientOpenCase& c = GetParam();
  const QString served = Dir + QStringLiteral("/server/clip.wav");
  const QString copy = Dir + QStringLiteral("/client/clip.wav");
  ASSERT_TRUE(WriteFile(served, MakeWav(48000, 2, 16, 1, 4800)));
  const QString project = Dir + QStringLiteral("/p.txt");
  {
    // The description is written while the fixture's Host, which is no LAN client, is still
    // installed, so the project holds the server's path.
    TQMT_StreamingMediaDataObject source;
    source.SetSourceName(served);
    if (c.ProjectHasInfos) ASSERT_TRUE(source.CheckForUpdate());
    source.SetAudioSourceIndex(0);
    ASSERT_TRUE(WriteDescription(project, source));
  }
  TClientHost client;
  client.Loading = true;
  // Replaces the host but passes the same Builder, so the client's inspections are counted in
  // Probes as well.
  InstallMediaTypesHooks(&client, &Builder);
  if (c.CopyThereAtOpen) ASSERT_TRUE(WriteFile(copy, MakeWav(48000, 2, 16, 1, 4800)));
  Probes = 0;
  TQMT_StreamingMediaDataObject d;
  ASSERT_TRUE(ReadDescription(project, d));
  client.Loading = false;
  EXPECT_EQ(d.SourceName(), copy);
  // With no infos in the project but the copy in place, neither branch runs: the checks after them
  // then prove that ReadDescription alone brought the infos.
  if (c.ProjectHasInfos) {
    EXPECT_EQ(Probes.load(), 0) << "the server's infos are taken as they are";
  } else if (!c.CopyThereAtOpen) {
    EXPECT_EQ(d.MediaInformator()->AudioStreamCount(), 0);
    EXPECT_FALSE(d.CheckForUpdate()) << "nothing to look at yet";
    ASSERT_TRUE(WriteFile(copy, MakeWav(48000, 2, 16, 1, 4800)));
    EXPECT_TRUE(d.CheckForUpdate());
  }
  ASSERT_EQ(d.MediaInformator()->AudioStreamCount(), 1);
  EXPECT_EQ(d.MediaInformator()->AudioStreamInfos(0)->AudioChannelCount(), 2);
  // 4800 frames at 48000 Hz are 0.1 s, or 1000000 units.
  EXPECT_EQ(d.MediaInformator()->AudioStreamInfos(0)->Duration(), 1000000);
  EXPECT_FALSE(d.CheckForUpdate()) << "looked at once, not again";
  // client is local to this test body, so the hooks are pointed back at the fixture's Host before
  // it goes.
  InstallMediaTypesHooks(&Host, &Builder);
}
INSTANTIATE_TEST_SUITE_P(Copies, ClientOpen,
                         ::testing::Values(TClientOpenCase{"ServersInfos", true, true},
                                           TClientOpenCase{"NoInfosCopyThere", false, true},
                                           TClientOpenCase{"NoInfosCopyArrivesLater", false, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
