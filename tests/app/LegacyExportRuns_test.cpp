// The older export in the real program under Xvfb: the Project menu's last entry opens
// "Audio / Video export...", and GO writes the marked two seconds of a picture and a 440 Hz tone
// through the technique and encoders chosen there (stored as the dialog keeps them); the file
// reads back with those streams, the area's length and its first and last frames as the Screen
// window showed them.

#include "ExportShowSupport.h"
#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "../audio/AudioFixture.h"
#include "export/ExportMedia.h"
#include "export/Export_DSGraph.h"
#include "export/Export_TrackbounceToAVI_DLG.h"
#include "export/Export_TrackbounceToAVI_Lists.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QDeadlineTimer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <memory>
#include <utility>

namespace {

// X keysyms.
constexpr unsigned long kTab = 0xff09, kSpace = 0x20, kReturn = 0xff0d;

struct TLegacyCase {
  const char* Name;
  int Technique;        // as "Teqnique" stores it
  const char* Ending;
  const char* Video;    // factory; empty: the list's first item
  const char* Audio;
  const char* Writer;   // the element that writes the file (MPG: the muxer chosen), "" for the wave writer
  const char* VideoCaps;  // what the file reads back as; empty: no video
  const char* AudioCaps;
  bool Pcm;             // sample-exact: the tone's pitch and no gap
  // The technique chosen by its button in the dialog as a first use opens it (none stored), GO
  // clicked; the file is read back by ffprobe too.
  bool ByButton = false;
  const char* VideoSize = "320x240";  // as the dialog's size list names it
  friend void PrintTo(const TLegacyCase& c, std::ostream* os) { *os << c.Name; }
};

bool Have(const char* Factory) { return !*Factory || gstown::HasFactory(Factory); }

// The technique's video and audio lists as the dialog shows them from this machine's registry
// (MPG's for the muxer Writer, the Windows Media ones for the mixer's 2 channels at 48 kHz).
std::pair<TDSFilterList, TDSFilterList> ListsOf(TDSExportLists& Lists, int Technique, const char* Writer) {
  switch (TDSExportTechnique(Technique)) {
    case TDSExportTechnique::MPG:
      return {DSListForMuxer(Lists, Lists.DSVideoMPG, QLatin1String(Writer), true),
              DSListForMuxer(Lists, Lists.DSAudioMPG, QLatin1String(Writer), false)};
    case TDSExportTechnique::WMV:
    case TDSExportTechnique::WMA:
      ListWMCodecFormats(true, 2, 48000, Lists.WMVideo);
      ListWMCodecFormats(false, 2, 48000, Lists.WMAudio);
      return {Lists.WMVideo, Lists.WMAudio};
    case TDSExportTechnique::MP3: return {Lists.DSVideo, Lists.DSAudioMP3};
    case TDSExportTechnique::WAV: return {Lists.DSVideo, Lists.DSAudioWAV};
    default: return {Lists.DSVideo, Lists.DSAudio};
  }
}

// Where the factory stands in the list the dialog builds from this machine's registry.
int IndexIn(const TDSFilterList& List, const char* Factory) {
  for (int i = 0; i < List.Count(); ++i)
    if (List.FactoryAt(i) == QLatin1String(Factory)) return i;
  return -1;
}

// The keyboard given to the mapped window titled Title, as a window manager would; keys sent once
// the X server reports it focused reach it (the program takes the server's events in order).
void GiveKeyboardTo(apptest::TXvfbInput& Input, const QString& Title) {
  ASSERT_TRUE(apptest::WaitUntil([&] { return Input.MappedWindowRect(Title).isValid(); }, 30000))
      << "[" << Title.toStdString() << "] is not mapped; mapped: " << Input.MappedTitles().join(QStringLiteral(" | ")).toStdString();
  ASSERT_TRUE(Input.FocusWindow(Title));
  ASSERT_TRUE(apptest::WaitUntil([&] { return Input.FocusedTitle().startsWith(Title); }, 30000))
      << "the keyboard went to [" << Input.FocusedTitle().toStdString() << "], not [" << Title.toStdString() << "]";
}

// In the dialog at Dialog, opened as a first use opens it (AVI (2.0)): a click on Technique's
// button where it is drawn, then, once the dialog shows the muxer row that technique brings, GO. The places come from the same form laid out in this process at the program's window size.
void ClickTechniqueThenGo(apptest::TXvfbInput& Input, const QRect& Dialog, TDSExportTechnique Technique,
                          const std::function<QImage()>& Shot, const QString& Log) {
  using TForm = TForm_TrackbounceToAVI_DLG;
  const auto place = [&](TDSExportTechnique Pressed, const std::function<QWidget*(TForm&)>& Pick) {
    return apptest::DialogWidgetRect<TForm>(
               Dialog.size(), [] { return std::make_unique<TForm>(nullptr); }, Pick,
               [Pressed](TForm& F) { F.Button_Teqnique_Click(Pressed); })
        .translated(Dialog.topLeft());
  };
  const QRect target = place(TDSExportTechnique::AVI20, [Technique](TForm& F) -> QWidget* { return F.Button_Teqnique[int(Technique)]; });
  const QRect muxer = place(Technique, [](TForm& F) -> QWidget* { return F.GroupBox_MPG_FileSinkFilter; });
  const QRect name = place(Technique, [](TForm& F) -> QWidget* { return F.Edit_AVI_Filename; });
  // Drawn: the button's caption shows across its middle.
  const auto drawn = [&] {
    const QImage s = Shot();
    for (int x = target.left() + 1; x < target.right(); ++x)
      if (s.pixel(x, target.center().y()) != s.pixel(target.left() + 1, target.center().y())) return true;
    return false;
  };
  ASSERT_TRUE(apptest::WaitUntil(drawn, 30000)) << "the technique's button was never drawn at " << target.x() << ","
                                                << target.y() << "; the log ends: " << apptest::ReadUtf16(Log).right(600).toStdString();
  const QImage before = Shot().copy(muxer);
  Input.Click(target.center().x(), target.center().y());
  ASSERT_TRUE(apptest::WaitUntil([&] { return Shot().copy(muxer) != before; }, 30000))
      << "a click at " << target.center().x() << "," << target.center().y()
      << " brought no muxer row; the log ends: " << apptest::ReadUtf16(Log).right(600).toStdString();
  // From the file name's edit Return goes to the dialog's default button, GO (the technique's
  // button, focused by its click, would take it).
  Input.Click(name.center().x(), name.center().y());
  Input.Press(kReturn);
}

// One line of ffprobe's answer on File's first stream of Kind ("v", "a"): Entries, comma-separated.
QString Probe(const QString& File, const char* Kind, const char* Entries, bool CountFrames = false) {
  QProcess p;
  QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QLatin1String(Kind) + QStringLiteral(":0")};
  if (CountFrames) args << QStringLiteral("-count_frames");
  args << QStringLiteral("-show_entries") << QStringLiteral("stream=") + QLatin1String(Entries) << QStringLiteral("-of")
       << QStringLiteral("csv=p=0") << File;
  p.start(QStringLiteral("ffprobe"), args);
  if (!p.waitForFinished(60000)) return QStringLiteral("(ffprobe did not answer)");
  // csv ends a line of several entries with a comma.
  QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  if (out.endsWith(QLatin1Char(','))) out.chop(1);
  return out + QString::fromUtf8(p.readAllStandardError()).trimmed();
}

// The older export's settings for a run of the AVI (2.0) technique into File at 320x240, 25 fps.
void WriteAviSettings(const QString& Home, const QString& File) {
  apptest::WriteProgramSettings(Home, [&] {
    const QString s = QStringLiteral("AVI_Trackbouncing");
    GlobalSettings_WriteString(s, QStringLiteral("FileName"), File);
    GlobalSettings_WriteInteger(s, QStringLiteral("Teqnique"), 1);
    GlobalSettings_WriteString(s, QStringLiteral("VideoSize"), QStringLiteral("320x240"));
    GlobalSettings_WriteString(s, QStringLiteral("FPS"), QStringLiteral("25"));
  });
}

class LegacyExportRuns : public apptest::TXvfbProgram, public testing::WithParamInterface<TLegacyCase> {};

TEST_P(LegacyExportRuns, GoWritesTheAreaWithTheChosenEncoders) {
  const TLegacyCase& c = GetParam();
  for (const char* f : {c.Video, c.Audio, c.Writer})
    if (!Have(f)) GTEST_SKIP() << f << " is not on this machine: run scripts/install-deps.sh";
  if (c.ByButton && QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
    GTEST_SKIP() << "no ffprobe on this machine: run scripts/install-deps.sh";
  const bool video = *c.VideoCaps != 0;
  const QString out = Home + QStringLiteral("/Exported") + QLatin1String(c.Ending);
  TDSExportLists lists;
  BuildDSExportLists(DSExportRegistryFactories(), lists);
  const auto [videoList, audioList] = ListsOf(lists, c.Technique, c.Writer);
  const int videoIndex = *c.Video ? IndexIn(videoList, c.Video) : 0;
  const int audioIndex = *c.Audio ? IndexIn(audioList, c.Audio) : 0;
  const bool mpg = TDSExportTechnique(c.Technique) == TDSExportTechnique::MPG;
  const int muxerIndex = mpg ? IndexIn(lists.Muxers, c.Writer) : -1;
  ASSERT_TRUE(!mpg || muxerIndex > 0) << c.Writer << " is not offered";
  ASSERT_GE(videoIndex, 0) << c.Video << " is not offered";
  ASSERT_GE(audioIndex, 0) << c.Audio << " is not offered";
  apptest::WriteProgramSettings(Home, [&] {
    const QString s = QStringLiteral("AVI_Trackbouncing");
    // Chosen by its button, the technique gives the name its ending.
    GlobalSettings_WriteString(s, QStringLiteral("FileName"), c.ByButton ? Home + QStringLiteral("/Exported.avi") : out);
    if (!c.ByButton) GlobalSettings_WriteInteger(s, QStringLiteral("Teqnique"), c.Technique);
    GlobalSettings_WriteString(s, QStringLiteral("VideoSize"), QLatin1String(c.VideoSize));
    // The size as given: Line 21's 486 lines are no multiple of 16.
    GlobalSettings_WriteBool(s, QStringLiteral("VideoAlignSize"), false);
    GlobalSettings_WriteString(s, QStringLiteral("FPS"), QStringLiteral("25"));
    // The choices of an earlier opening; a first use has none.
    if (mpg && *c.Video) GlobalSettings_WriteInteger(s, QStringLiteral("MuxerIndex"), muxerIndex);
    if (*c.Video) {
      for (const char* key : {"Video_Used_DS_Codec", "Video_Used_AVI_Codec", "Video_Used_MPG_Codec", "Video_Used_ASF_Codec"})
        GlobalSettings_WriteInteger(s, QLatin1String(key), videoIndex);
    }
    if (*c.Audio) {
      for (const char* key : {"Audio_Used_DS_Codec", "Audio_Used_AVI_Codec", "Audio_Used_MP3_Codec", "Audio_Used_WAV_Codec",
                              "Audio_Used_MPG_Codec", "Audio_Used_ASF_Codec"})
        GlobalSettings_WriteInteger(s, QLatin1String(key), audioIndex);
    }
  });
  const QString tone = lvtest::WriteWav(Home + QStringLiteral("/tone.wav"), lvtest::Sine(48000, 2, 3.0, 440.0, 0.4), lvtest::wk16);
  const QString show = apptest::WriteRedBlueShow(Home, 1.0, tone, 2, true);
  Display = QSize(1280, 800);  // a laptop's screen
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Initializing Screen OK")));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  apptest::TShownEnds shown;
  if (video) {
    ASSERT_NO_FATAL_FAILURE(apptest::ReadShownEnds(input, [this] { return Shot(); }, shown));
  }

  // The Project menu's last enabled entry is the older export.
  const QString dialog = QStringLiteral("Audio / Video export...");
  ASSERT_TRUE(apptest::OpenProjectMenuEntryFromEnd(input, 1, dialog)) << "the older export dialog did not open";
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Ready..."), 60000));
  // The whole dialog, its buttons included, lies on the 1280 x 800 display.
  const QRect window = input.MappedWindowRect(dialog);
  EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(window)) << window.x() << "," << window.y() << " " << window.width() << "x"
                                                       << window.height();
  ASSERT_NO_FATAL_FAILURE(GiveKeyboardTo(input, dialog));
  if (c.ByButton) {
    ASSERT_NO_FATAL_FAILURE(ClickTechniqueThenGo(input, window, TDSExportTechnique(c.Technique), [this] { return Shot(); }, LogFile()));
  } else {
    input.Press(kTab);
    input.Press(kSpace);
  }
  if (TDSExportTechnique(c.Technique) == TDSExportTechnique::AVI10) {
    // The AVI (1.0) writer asks for its compressor and sound format; Return takes the first
    // offered, full frames and the mixed format.
    for (const char* question : {"Video compression", "Sound Selection"}) {
      ASSERT_NO_FATAL_FAILURE(GiveKeyboardTo(input, QLatin1String(question)));
      input.Press(kReturn);
      ASSERT_TRUE(apptest::WaitUntil([&] { return !input.MappedWindowRect(QLatin1String(question)).isValid(); }, 30000))
          << question << " stayed open";
    }
  }
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("FINISHED OK"), 120000));
  input.Disconnect();
  Terminate();

  const exporttest::TReadBack r = exporttest::ReadBack(out, true);
  EXPECT_EQ(r.AudioCaps, QLatin1String(c.AudioCaps));
  EXPECT_NEAR(r.AudioSeconds, 2.0, 0.05);
  EXPECT_NEAR(r.ToneHz, 440.0, c.Pcm ? 0.1 : 1.0);
  if (c.Pcm) EXPECT_EQ(r.ToneJumps, 0) << "gaps in the sound";
  if (video) {
    EXPECT_EQ(r.VideoCaps, QLatin1String(c.VideoCaps));
    const QStringList size = QString::fromLatin1(c.VideoSize).split(QLatin1Char('x'));
    EXPECT_EQ(r.VideoWidth, size.value(0).toInt());
    EXPECT_EQ(r.VideoHeight, size.value(1).toInt());
    // Within a frame of the area (the last frame at 2 s shows too).
    EXPECT_NEAR(r.VideoSeconds, 2.0, 0.041);
    apptest::ExpectFramesAsShown(r, shown);
  }
  if (c.ByButton) {
    // MPEG video with every frame of the area (2 s at 25 fps, the last at 2 s too), MPEG-1 layer
    // II sound.
    const QString v = Probe(out, "v", "codec_name,nb_read_frames", true);
    EXPECT_TRUE(v == QStringLiteral("mpeg1video,51") || v == QStringLiteral("mpeg2video,51")) << v.toStdString();
    EXPECT_EQ(Probe(out, "a", "codec_name"), QStringLiteral("mp2"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, LegacyExportRuns,
    testing::Values(TLegacyCase{"AviFirstUse", 1, ".avi", "", "", "avimux", "video/x-raw", "audio/x-raw", true},
                    // The program's own AVI (1.0) writer: full frames and the mixed PCM.
                    TLegacyCase{"Avi10FullFrames", 0, ".avi", "", "", "", "video/x-raw", "audio/x-raw", true},
                    TLegacyCase{"AviX264Mp3", 1, ".avi", "x264enc", "lamemp3enc", "avimux", "video/x-h264", "audio/mpeg", false},
                    TLegacyCase{"AviMpeg4Mp2", 1, ".avi", "avenc_mpeg4", "avenc_mp2", "avimux", "video/x-divx", "audio/mpeg", false},
                    // The Line 21 caption encoder at the one NTSC size it takes, as interleaved fields.
                    TLegacyCase{"AviLine21", 1, ".avi", "line21encoder", "", "avimux", "video/x-raw", "audio/x-raw", true, false,
                                "720x486"},
                    // The DVD muxer (the dialog's first choice) and the MPEG-1 system stream muxer.
                    TLegacyCase{"MpgDvd", 4, ".mpg", "mpeg2enc", "twolamemp2enc", "avmux_dvd", "video/mpeg", "audio/mpeg", false},
                    // A first use's lists, MPG chosen by its button: MPEG video and MPEG audio into
                    // the DVD muxer.
                    TLegacyCase{"MpgByItsButton", 4, ".mpg", "", "", "avmux_dvd", "video/mpeg", "audio/mpeg", false, true},
                    TLegacyCase{"MpgSystemStream", 4, ".mpg", "mpeg2enc", "avenc_mp2", "avmux_mpeg", "video/mpeg", "audio/mpeg", false},
                    // The ASF writer's own encoders (the lists' blank first items) and those chosen there.
                    TLegacyCase{"WmvFirstUse", 2, ".wmv", "", "", "avmux_asf", "video/x-wmv", "audio/x-wma", false},
                    TLegacyCase{"WmvWmv1Wmav1", 2, ".wmv", "avenc_wmv1", "avenc_wmav1", "avmux_asf", "video/x-wmv", "audio/x-wma", false},
                    TLegacyCase{"WmaFirstUse", 3, ".wma", "", "", "avmux_asf", "", "audio/x-wma", false},
                    TLegacyCase{"Mp3", 5, ".mp3", "", "lamemp3enc", "", "", "audio/mpeg", false},
                    // The discoverer names a WAV's PCM stream by its container.
                    TLegacyCase{"WavFirstUse", 6, ".wav", "", "", "", "", "audio/x-wav", true}),
    [](const auto& I) { return std::string(I.param.Name); });

// A show whose picture brightens all through the area, exported by GO with the AVI (2.0)
// technique's first choices (full frames): every frame of the file shows the show at its own
// time, each brighter than the one before, however the host's load paces the renderer.
class LegacyExportProgram : public apptest::TXvfbProgram {
 protected:
  // The program on Show, the older export opened from the Project menu and GO pressed; X holds
  // the program's X connection.
  void StartAndGo(const QString& Show, std::unique_ptr<apptest::TXvfbInput>& X) {
    ASSERT_NO_FATAL_FAILURE(StartProgram({Show}));
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + Show + QStringLiteral("...OK")));
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Initializing Screen OK")));
    X = std::make_unique<apptest::TXvfbInput>(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    apptest::TXvfbInput& Input = *X;
    ASSERT_TRUE(Input) << "no XTest connection to the program's X server";
    const QString dialog = QStringLiteral("Audio / Video export...");
    ASSERT_TRUE(apptest::OpenProjectMenuEntryFromEnd(Input, 1, dialog)) << "the older export dialog did not open";
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Ready..."), 60000));
    ASSERT_NO_FATAL_FAILURE(GiveKeyboardTo(Input, dialog));
    Input.Press(kTab);
    Input.Press(kSpace);
  }
};

class LegacyExportFrames : public LegacyExportProgram {};

// Begun right after the program opened (while the picture's pipelines may still be in the
// making), every frame of the file shows the show at its own time: the first two frames once
// came without the picture.
TEST_F(LegacyExportFrames, EveryFrameShowsItsOwnTime) {
  if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
    GTEST_SKIP() << "no ffmpeg on this machine: run scripts/install-deps.sh";
  const QString out = Home + QStringLiteral("/Brightening.avi");
  WriteAviSettings(Home, out);
  std::unique_ptr<apptest::TXvfbInput> x;
  ASSERT_NO_FATAL_FAILURE(StartAndGo(apptest::WriteBrighteningShow(Home), x));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("FINISHED OK"), 120000));
  x->Disconnect();
  Terminate();
  // 0 s to 2 s at 25 frames a second, the last frame at 2 s too.
  apptest::ExpectEveryFrameItsOwn(out, 51);
}

// Escape held during a run, the question answered Yes: the run ends, the program goes on, and the
// file holds what was written (or is gone, and the list says so). The fault: the program ended
// with SIGABRT, the break logged after its shutdown.
class LegacyExportBreaks : public LegacyExportProgram {
 protected:
  // A minute's show (long enough that what the test does comes in the middle), the older export
  // opened from the Project menu and GO pressed; X holds the program's X connection.
  void StartAMinutesRun(std::unique_ptr<apptest::TXvfbInput>& X) {
    const QString tone = lvtest::WriteWav(Home + QStringLiteral("/tone.wav"), lvtest::Sine(48000, 2, 60.0, 440.0, 0.4), lvtest::wk16);
    ASSERT_NO_FATAL_FAILURE(StartAndGo(apptest::WriteRedBlueShow(Home, 1.0, tone, 60), X));
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Press ESC to break..."), 60000));
  }
};

TEST_F(LegacyExportBreaks, EscapeEndsTheRunNotTheProgram) {
  constexpr unsigned long kEscape = 0xff1b;
  const QString out = Home + QStringLiteral("/Broken.avi");
  WriteAviSettings(Home, out);
  std::unique_ptr<apptest::TXvfbInput> x;
  ASSERT_NO_FATAL_FAILURE(StartAMinutesRun(x));
  apptest::TXvfbInput& input = *x;

  // Held until the run asks; Return takes the question's first button, Yes.
  const QString question = QStringLiteral("ESC pressed");
  input.Hold(kEscape, true);
  QRect asked;
  for (QDeadlineTimer d(30000); asked.isEmpty() && !d.hasExpired(); QThread::msleep(100)) asked = input.MappedWindowRect(question);
  input.Hold(kEscape, false);
  ASSERT_FALSE(asked.isEmpty()) << "the run did not ask";
  ASSERT_NO_FATAL_FAILURE(GiveKeyboardTo(input, question));
  input.Press(kReturn);
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("User-break!"), 60000));

  EXPECT_EQ(P.state(), QProcess::Running) << "the break ended the program";
  EXPECT_FALSE(apptest::ReadUtf16(LogFile()).contains(QStringLiteral("Shutting down...")));
  if (QFile::exists(out)) {
    const exporttest::TReadBack r = exporttest::ReadBack(out);
    EXPECT_GT(r.Frames, 0);
    EXPECT_LT(r.Frames, 60 * 25);
  } else {
    EXPECT_TRUE(apptest::ReadUtf16(LogFile()).contains(QStringLiteral("Incomplete file removed: ") + out));
  }
  input.Disconnect();
  Terminate();
}

// The main window closed by its close box while a minute's export runs, the question answered by
// its count-down: the run ends first, then the shutdown, and the program exits 0 with the log's
// last line. The fault: the shutdown freed the renderer under the run (SIGABRT, exit 134).
TEST_F(LegacyExportBreaks, ClosingTheMainWindowEndsTheRunThenTheProgram) {
  const QString out = Home + QStringLiteral("/Closed.avi");
  WriteAviSettings(Home, out);
  std::unique_ptr<apptest::TXvfbInput> x;
  ASSERT_NO_FATAL_FAILURE(StartAMinutesRun(x));
  apptest::TXvfbInput& input = *x;

  // Its title names the open project once one is open.
  ASSERT_TRUE(input.AskToClose(QStringLiteral("Active: [")) || input.AskToClose(QStringLiteral("lumaVISO"))) << "no main window";
  input.Disconnect();
  // The question's count-down (10 s) answers OK; the run ends, then the program.
  ASSERT_TRUE(P.waitForFinished(30000)) << "the program did not end; log: "
                                        << apptest::ReadUtf16(LogFile()).right(3000).toStdString();
  const QString log = apptest::ReadUtf16(LogFile());
  EXPECT_EQ(P.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(P.exitCode(), 0) << log.right(3000).toStdString();
  const qsizetype broke = log.indexOf(QStringLiteral("User-break!")), down = log.indexOf(QStringLiteral("Shutting down... good bye"));
  EXPECT_GE(broke, 0) << "the run did not end with a break";
  EXPECT_LT(broke, down) << "the shutdown came before the run's end";
  EXPECT_TRUE(log.trimmed().endsWith(QStringLiteral("Last entry - EXIT!!! ;-)"))) << log.right(2000).toStdString();
}

}  // namespace
