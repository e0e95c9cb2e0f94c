// The operator's export in the real program under Xvfb: a project with a picture track and its
// two seconds marked, the Project menu's export entry, GO in the dialog, and the written file reads back
// with the project's two seconds at 25 frames a second, the picture in the shape the Screen window shows.

#include "ExportShowSupport.h"
#include "../audio/AudioFixture.h"
#include "export/Export_SinkWriter.h"
#include "export/Export_toAudioVideoFile_Formats.h"
#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "export/ExportMedia.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <cctype>
#include <functional>
#include <optional>
#include <span>
#include <tuple>

namespace {

// X keysyms.
constexpr unsigned long kTab = 0xff09, kSpace = 0x20;

using apptest::PictureBox;

double Aspect(const QRect& Box) { return Box.isEmpty() ? 0.0 : double(Box.width()) / Box.height(); }

class ExportRuns : public apptest::TXvfbProgram {
 protected:
  QString WriteShow(double Scale = 1.0) { return apptest::WriteRedBlueShow(Home, Scale); }
  // The program on Show, its project open and its Screen up.
  void StartShow(const QString& Show) {
    ASSERT_NO_FATAL_FAILURE(StartProgram({Show}));
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + Show + QStringLiteral("...OK")));
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Initializing Screen OK")));
  }
  // The picture's place on the Screen window once two shots agree; empty when it never settles.
  QRect SettledPictureOnScreen(const QRect& Screen) { return apptest::SettledPicture([this] { return Shot(); }, Screen); }
  // The program on the turning show (with Tone on its wave track) on a laptop's screen; Shown:
  // what its Screen window shows at the area's first and last frame.
  void StartTurningShow(std::optional<apptest::TXvfbInput>& Input, apptest::TShownEnds& Shown, const QString& Tone = {}) {
    Display = QSize(1280, 800);
    ASSERT_NO_FATAL_FAILURE(StartShow(apptest::WriteRedBlueShow(Home, 1.0, Tone, 2, true)));
    Input.emplace(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(*Input) << "no XTest connection to the program's X server";
    ASSERT_NO_FATAL_FAILURE(apptest::ReadShownEnds(*Input, [this] { return Shot(); }, Shown));
  }
  // GO's run to its end, then the program closed.
  void ExportAndClose(apptest::TXvfbInput& Input) {
    ASSERT_NO_FATAL_FAILURE(ExportThroughTheMenu(Input));
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("FINISHED OK"), 120000));
    Input.Disconnect();
    Terminate();
  }
  // The Project menu's audio/video export, then GO in its dialog; BeforeGo runs once it is ready.
  void ExportThroughTheMenu(apptest::TXvfbInput& input, const std::function<void()>& BeforeGo = {}) {
    ASSERT_TRUE(apptest::OpenProjectMenuEntryFromEnd(input, 3, QStringLiteral("Audio / Video export...")))
        << "the export dialog did not open";
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Initializing elements..."), 30000))
        << "the export dialog did not open";
    // The dialog's focus starts on the opacity slider; GO comes next.
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Ready..."), 30000));
    // The whole dialog, GO and EXIT included, lies on the display.
    const QRect window = input.MappedWindowRect(QStringLiteral("Audio / Video export..."));
    EXPECT_TRUE(QRect(QPoint(0, 0), Display).contains(window))
        << window.x() << "," << window.y() << " " << window.width() << "x" << window.height();
    if (BeforeGo) BeforeGo();
    ASSERT_NO_FATAL_FAILURE(FocusDialog(input));
    input.Press(kTab);
    input.Press(kSpace);
  }
  // GO on Show, and once the log shows Phase the main window closed by its close box, the
  // question answered by its count-down: the program ends as it always does (exit code 0, its
  // last log line) and GO with a break. Log: the program's log at its end.
  void CloseDuringGo(const QString& Show, const QString& Phase, QString& Log) {
    ASSERT_NO_FATAL_FAILURE(StartShow(Show));
    {
      apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
      ASSERT_TRUE(input) << "no XTest connection to the program's X server";
      ASSERT_NO_FATAL_FAILURE(ExportThroughTheMenu(input));
      ASSERT_TRUE(apptest::WaitForText(LogFile(), Phase, 60000)) << "GO never came to \"" << Phase.toStdString() << '"';
      QString main;
      for (const QString& t : input.MappedTitles())
        if (t.contains(QStringLiteral("Active: ["))) main = t;
      ASSERT_TRUE(input.AskToClose(main)) << "no main window";
      ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral(" -> OK"), 60000)) << "the close was not asked";
      input.Disconnect();
    }
    ASSERT_TRUE(P.waitForFinished(30000)) << "the program did not end; the log ends: "
                                          << apptest::ReadUtf16(LogFile()).right(800).toStdString();
    EXPECT_EQ(P.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(P.exitCode(), 0);
    Log = apptest::ReadUtf16(LogFile());
    EXPECT_TRUE(Log.contains(QStringLiteral(" break!"))) << "GO did not end with a break";
    EXPECT_TRUE(Log.trimmed().endsWith(QStringLiteral("Last entry - EXIT!!! ;-)"))) << Log.right(800).toStdString();
  }
  // The X server gives the dialog the keyboard; the keys sent from then on reach its widgets.
  void FocusDialog(apptest::TXvfbInput& Input) {
    const QString dialog = QStringLiteral("Audio / Video export...");
    ASSERT_TRUE(Input.FocusWindow(dialog));
    ASSERT_TRUE(apptest::WaitUntil([&] { return Input.FocusedTitle().startsWith(dialog); }, 20000))
        << "the dialog never had the keyboard; it went to \"" << Input.FocusedTitle().toStdString() << "\"";
  }
};

TEST_F(ExportRuns, TheMenuEntryOpensTheDialogAndGoWritesTheProjectsTwoSeconds) {
  const QString out = Home + QStringLiteral("/Exported.mp4");
  apptest::WriteExportSettings(Home, out);
  const QString show = WriteShow();
  Display = QSize(1280, 800);  // a laptop's screen
  ASSERT_NO_FATAL_FAILURE(StartShow(show));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";

  ASSERT_NO_FATAL_FAILURE(ExportThroughTheMenu(input));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("FINISHED OK"), 120000));

  const exporttest::TReadBack r = exporttest::ReadBack(out);
  EXPECT_EQ(r.VideoWidth, 320);
  EXPECT_EQ(r.VideoHeight, 240);
  EXPECT_EQ(r.Frames, 51);
  EXPECT_NEAR(r.Seconds, 2.04, 0.05);
  exporttest::ExpectRedAboveBlue(r);
  input.Disconnect();
  Terminate();
}

// A 16:9 file from a Screen window of another shape: the renderer draws at the file's size and the
// frame holds the picture where the Screen shows it, so the picture keeps the shape the window shows
// (black beside it, not stretched to the frame); after the dialog closes the window shows the
// picture as before.
TEST_F(ExportRuns, AFileOfAnotherAspectRatioKeepsThePicturesShapeAndTheScreenShowsItAsBeforeAfterwards) {
  const QString out = Home + QStringLiteral("/Wide.mp4");
  apptest::WriteExportSettings(Home, out, QString(), QString(), QStringLiteral("512 x 288"));
  // Half its size: the picture's shape shows, and black around it.
  const QString show = WriteShow(0.5);
  ASSERT_NO_FATAL_FAILURE(StartShow(show));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";

  const QRect screen = input.MappedWindowRect(QStringLiteral("Screen"));
  ASSERT_FALSE(screen.isEmpty()) << "no Screen window";
  ASSERT_GT(std::abs(Aspect(screen) - 16.0 / 9.0), 0.2) << "the Screen window is 16:9 already";
  const QRect before = SettledPictureOnScreen(screen);
  ASSERT_FALSE(before.isEmpty()) << "the picture is not on the Screen window";

  // While the dialog is open, before and after GO, the Screen window shows the picture as the
  // export frames it (the dialog moved aside, off the Screen window).
  QRect opened;
  ASSERT_NO_FATAL_FAILURE(ExportThroughTheMenu(input, [&] {
    EXPECT_TRUE(input.MoveWindow(QStringLiteral("Audio / Video export..."), Display.width() - 4, 0));
    opened = SettledPictureOnScreen(screen);
  }));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("FINISHED OK"), 120000));
  const QRect during = SettledPictureOnScreen(screen);

  const exporttest::TReadBack r = exporttest::ReadBack(out);
  ASSERT_EQ(r.VideoWidth, 512);
  ASSERT_EQ(r.VideoHeight, 288);
  ASSERT_EQ(r.FirstRGB.size(), size_t(512 * 288 * 3));
  const QImage frame(r.FirstRGB.data(), 512, 288, 512 * 3, QImage::Format_RGB888);
  const QRect inFile = PictureBox(frame, frame.rect());
  ASSERT_FALSE(inFile.isEmpty()) << "no picture in the file's first frame";
  EXPECT_NEAR(Aspect(inFile), Aspect(before), 0.06)
      << "picture " << inFile.width() << "x" << inFile.height() << " in the file, " << before.width() << "x"
      << before.height() << " on the Screen window";
  // Centred, with black on both sides.
  EXPECT_NEAR(inFile.center().x(), 256, 4);
  EXPECT_NEAR(inFile.center().y(), 144, 4);
  EXPECT_GT(inFile.left(), 40);
  EXPECT_LT(inFile.right(), 512 - 40);
  const QRgb top = frame.pixel(inFile.center().x(), inFile.top() + inFile.height() / 4);
  const QRgb bottom = frame.pixel(inFile.center().x(), inFile.top() + inFile.height() * 3 / 4);
  EXPECT_TRUE(qRed(top) > 180 && qBlue(top) < 80) << "the picture's top is not red";
  EXPECT_TRUE(qBlue(bottom) > 180 && qRed(bottom) < 80) << "the picture's bottom is not blue";
  for (const QRect& shown : {opened, during}) {
    ASSERT_FALSE(shown.isEmpty()) << "the Screen window shows no picture while the dialog is open";
    EXPECT_NEAR(Aspect(shown), Aspect(inFile), 0.06)
        << "picture " << shown.width() << "x" << shown.height() << " on the Screen window while the dialog is open";
  }

  // GO is disabled during the run, which hands the focus on to CANCEL: the dialog closes and gives
  // the screen back.
  ASSERT_NO_FATAL_FAILURE(FocusDialog(input));
  input.Press(kSpace);
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Changed Independant backbuffer size mode: OFF"), 30000))
      << "the dialog did not close";
  QRect after;
  for (int i = 0; i < 50 && (after = SettledPictureOnScreen(screen)) != before; ++i) QThread::msleep(200);
  EXPECT_EQ(after, before) << "the Screen window shows the picture at " << after.x() << "," << after.y() << " "
                           << after.width() << "x" << after.height();
  input.Disconnect();
  Terminate();
}

// GO with each format pair this machine has an encoder for, a 440 Hz tone on the wave track: the
// file reads back with those streams, the area's length, its first and last frames as the Screen
// window showed them and the sound sample-exact where it is PCM.
struct TEncoderCase {
  const char* Name;
  const char* Ending;
  const char* Video;  // the formats' names
  const char* Audio;
  const char* VideoCaps;
  const char* AudioCaps;
  bool Pcm;
  friend void PrintTo(const TEncoderCase& c, std::ostream* os) { *os << c.Name; }
};

QString FormatDescription(std::span<const TMFSubMTFormatsArrayElement> Formats, const char* Name) {
  for (const TMFSubMTFormatsArrayElement& f : Formats)
    if (qstrcmp(f.Name, Name) == 0) return QLatin1String(f.Description);
  return {};
}

// The main window closed during a long run: the close is confirmed, the run stops at its next
// check, and the program ends as it always does.
TEST_F(ExportRuns, ClosingTheProgramDuringARunStopsTheRunAndTheProgramEnds) {
  const QString out = Home + QStringLiteral("/Long.avi");
  apptest::WriteExportSettings(Home, out, FormatDescription(ExportVideoFormats(), "YUY2"));
  QString log;
  ASSERT_NO_FATAL_FAILURE(
      CloseDuringGo(apptest::WriteRedBlueShow(Home, 1.0, QString(), 60), QStringLiteral("Press ESC to break..."), log));
}

// The main window closed while GO still waits for the Screen: the show's model never loads (its
// file is no model; the loader tries again every second), so the wait would last its minute. The
// wait and GO end at once, before the file is made, and the program ends as it always does.
TEST_F(ExportRuns, ClosingTheProgramWhileGoWaitsForTheScreenEndsGoBeforeTheFile) {
  const QString out = Home + QStringLiteral("/Waited.avi");
  apptest::WriteExportSettings(Home, out, FormatDescription(ExportVideoFormats(), "YUY2"));
  const QString show = WriteShow();
  const QString model = Home + QStringLiteral("/broken.obj");
  ASSERT_TRUE(lvtest::WriteFile(model, "no model in here\n"));
  // The picture's load-object command loads the model instead.
  QString text = QString::fromUtf8(lvtest::ReadFile(show));
  ASSERT_GT(text.indexOf(QStringLiteral("ImageFile=")), 0);
  text.replace(QRegularExpression(QStringLiteral("ImageFile=[^\r]*")), QStringLiteral("LayoutType=1\r\nThreeDeeModelFile=") + model);
  ASSERT_TRUE(lvtest::WriteFile(show, text.toUtf8()));
  QString log;
  ASSERT_NO_FATAL_FAILURE(CloseDuringGo(show, QStringLiteral("Waiting for the Screen (load)..."), log));
  EXPECT_FALSE(log.contains(QStringLiteral("Screen not ready after 60 s"))) << "the wait ran its minute";
  EXPECT_FALSE(log.contains(QStringLiteral("Press ESC to break..."))) << "the run started after the close";
  EXPECT_FALSE(QFile::exists(out)) << "a file was made";
}

// YUY2 at an odd size typed with "Align" off: the frames the program converts from the renderer's
// BGRA keep to their buffer, and the file has that width and every frame of the area.
TEST_F(ExportRuns, Yuy2AtAnOddWidthWritesThatWidthAndEveryFrame) {
  const QString out = Home + QStringLiteral("/Odd.avi");
  apptest::WriteExportSettings(Home, out, FormatDescription(ExportVideoFormats(), "YUY2"), QString(), QStringLiteral("321 x 241"),
                               QStringLiteral("YUY2"), false);
  ASSERT_NO_FATAL_FAILURE(StartShow(WriteShow()));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  ASSERT_NO_FATAL_FAILURE(ExportThroughTheMenu(input));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("FINISHED OK"), 120000))
      << apptest::ReadUtf16(LogFile()).right(800).toStdString();
  const exporttest::TReadBack r = exporttest::ReadBack(out);
  EXPECT_EQ(r.VideoCaps, QStringLiteral("video/x-raw"));
  EXPECT_EQ(r.VideoWidth, 321);
  EXPECT_EQ(r.VideoHeight, 241);
  EXPECT_EQ(r.Frames, 51);
  EXPECT_NEAR(r.VideoSeconds, 2.04, 0.041);
  input.Disconnect();
  Terminate();
}

// A show whose picture brightens all through the area, exported to full YUY2 frames: every frame
// of the file shows the show at its own time, each brighter than the one before.
TEST_F(ExportRuns, EveryFrameShowsItsOwnTime) {
  if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
    GTEST_SKIP() << "no ffmpeg on this machine: run scripts/install-deps.sh";
  const QString out = Home + QStringLiteral("/Brightening.avi");
  apptest::WriteExportSettings(Home, out, FormatDescription(ExportVideoFormats(), "YUY2"));
  ASSERT_NO_FATAL_FAILURE(StartShow(apptest::WriteBrighteningShow(Home)));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  ASSERT_NO_FATAL_FAILURE(ExportAndClose(input));
  apptest::ExpectEveryFrameItsOwn(out, 51);
}

class ExportRunsEncoders : public ExportRuns, public testing::WithParamInterface<TEncoderCase> {};

TEST_P(ExportRunsEncoders, GoWritesTheChosenStreams) {
  const TEncoderCase& c = GetParam();
  if (!ExportHasVideoEncoder(QLatin1String(c.Video)) || !ExportHasAudioEncoder(QLatin1String(c.Audio)))
    GTEST_SKIP() << c.Video << " or " << c.Audio << " has no encoder on this machine: run scripts/install-deps.sh";
  const QString out = Home + QStringLiteral("/Exported") + QLatin1String(c.Ending);
  apptest::WriteExportSettings(Home, out, FormatDescription(ExportVideoFormats(), c.Video),
                               FormatDescription(ExportAudioFormats(), c.Audio));
  const QString tone = lvtest::WriteWav(Home + QStringLiteral("/tone.wav"), lvtest::Sine(48000, 2, 3.0, 440.0, 0.4), lvtest::wk16);
  std::optional<apptest::TXvfbInput> input;
  apptest::TShownEnds shown;
  ASSERT_NO_FATAL_FAILURE(StartTurningShow(input, shown, tone));
  ASSERT_NO_FATAL_FAILURE(ExportAndClose(*input));

  const exporttest::TReadBack r = exporttest::ReadBack(out, true);
  EXPECT_EQ(r.VideoCaps, QLatin1String(c.VideoCaps));
  EXPECT_EQ(r.AudioCaps, QLatin1String(c.AudioCaps));
  EXPECT_EQ(r.VideoWidth, 320);
  // 51 frames of 40 ms: the area's two seconds and its last frame at 2 s.
  EXPECT_NEAR(r.VideoSeconds, 2.04, 0.041);
  EXPECT_NEAR(r.AudioSeconds, 2.0, 0.06);
  EXPECT_NEAR(r.ToneHz, 440.0, c.Pcm ? 0.1 : 1.0);
  if (c.Pcm) {
    EXPECT_EQ(r.ToneJumps, 0) << "gaps in the sound";
  }
  apptest::ExpectFramesAsShown(r, shown);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ExportRunsEncoders,
    testing::Values(TEncoderCase{"H264Aac", ".mp4", "H264", "AAC", "video/x-h264", "audio/mpeg", false},
                    TEncoderCase{"H265Aac", ".mp4", "H265", "AAC", "video/x-h265", "audio/mpeg", false},
                    TEncoderCase{"Yuy2Pcm", ".avi", "YUY2", "PCM", "video/x-raw", "audio/x-raw", true}),
    [](const auto& I) { return std::string(I.param.Name); });

// GO for each read-back pixel format the dialog offers, through the renderer on lavapipe: the
// file's first and last frames have the colours the Screen window showed at their times (top and
// bottom of the picture).
class ExportRunsSources : public ExportRuns, public testing::WithParamInterface<size_t> {};

TEST_P(ExportRunsSources, TheWrittenFrameHasTheScreensColours) {
  const TExportSourceFormat& source = ExportSourceFormats()[GetParam()];
  const QString out = Home + QStringLiteral("/Source.avi");
  apptest::WriteExportSettings(Home, out, FormatDescription(ExportVideoFormats(), "YUY2"), QString(),
                               QStringLiteral("320 x 240"), QLatin1String(source.ItemText));
  std::optional<apptest::TXvfbInput> input;
  apptest::TShownEnds shown;
  ASSERT_NO_FATAL_FAILURE(StartTurningShow(input, shown));
  ASSERT_NO_FATAL_FAILURE(ExportAndClose(*input));

  const exporttest::TReadBack r = exporttest::ReadBack(out);
  ASSERT_EQ(r.VideoWidth, 320);
  apptest::ExpectFramesAsShown(r, shown);
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportRunsSources, testing::Range<size_t>(0, ExportSourceFormats().size()),
                         [](const auto& I) {
                           std::string name;
                           for (const char* c = ExportSourceFormats()[I.param].ItemText; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
