// The older export's video encoder configured on its settings page in the real program under
// Xvfb: the operator picks x264enc from the list, opens its page (by the "C" beside it, or by a
// double click on the list), types a bit rate into the page and takes it with OK, then GO; the file ffprobe reads back has the video bit rate typed
// there (as the encoder's rate control keeps to it), far from the encoder's own default. The
// picture is a field of noise turning round, which needs more than either rate.

#include "ExportShowSupport.h"
#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "export/Export_TrackbounceToAVI_DLG.h"
#include "export/Export_TrackbounceToAVI_Lists.h"
#include "media/QMT_ElementSettings_Dialog.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// X keysyms.
constexpr unsigned long kTab = 0xff09, kSpace = 0x20, kReturn = 0xff0d, kDown = 0xff54, kLetterA = 0x61;

constexpr int kSetKbit = 150;         // typed on the page
constexpr int kDefaultKbit = 2048;    // x264enc's own
constexpr int64_t Sec = 10'000'000;
constexpr int kSeconds = 2, kFps = 25;

// kSeconds of a 320 x 240 noise picture turning round and round, all marked.
QString WriteTurningNoiseShow(const QString& Home) {
  QImage noise(320, 240, QImage::Format_RGB32);
  QRandomGenerator random(122);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random.generate() | 0xff000000u);
  const QString png = Home + QStringLiteral("/noise.png");
  EXPECT_TRUE(noise.save(png));
  constexpr int32_t kAddress = 3;
  apptest::TShowText show(1, kSeconds * Sec);
  show.Track(0, kAddress, QStringLiteral("noise"));
  show.Command(devclass::ObjectLoadObject, kAddress, 0, (kSeconds + 1) * Sec, QStringLiteral("ImageFile=") + png);
  show.Command(devclass::ObjectFadeColorRGB, kAddress, 0, 0, QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0"));
  show.Command(devclass::ObjectFadeColorA, kAddress, 0, 0, QStringLiteral("Alpha=1.0"));
  // A track's first fade has nothing to fade from and holds its value: the turn starts from 0
  // just after 0 s.
  show.Command(devclass::ObjectFadeRotation, kAddress, 0, 0, QStringLiteral("X=0.0\r\nY=0.0\r\nZ=0.0"));
  show.Command(devclass::ObjectFadeRotation, kAddress, 1, (kSeconds + 1) * Sec, QStringLiteral("X=0.0\r\nY=0.0\r\nZ=%1").arg(kSeconds * 1800));
  const QString text = show.Text().replace(QStringLiteral("[Global_Settings]\r\n"),
                                           QStringLiteral("[Global_Settings]\r\nArea_Start=0\r\nArea_Stop=%1\r\n").arg(kSeconds * Sec));
  const QString file = Home + QStringLiteral("/Noise.ORV_Project_lumaVISO_dedovodedada");
  EXPECT_TRUE(lvtest::WriteFile(file, text.toUtf8()));
  return file;
}

// The video stream's bit rate in kbit/s from the sizes of its packets at 25 frames a second,
// and the packet count; -1 when ffprobe read none.
std::pair<double, int> VideoKbit(const QString& File) {
  QProcess p;
  p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                      QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("packet=size"),
                                      QStringLiteral("-of"), QStringLiteral("csv=p=0"), File});
  if (!p.waitForFinished(60000)) return {-1, 0};
  qint64 bytes = 0;
  int packets = 0;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
    if (!line.trimmed().isEmpty()) bytes += line.trimmed().toLongLong(), ++packets;
  if (packets == 0) return {-1, 0};
  return {double(bytes) * 8.0 / 1000.0 / (double(packets) / kFps), packets};
}

// The keyboard given to the mapped window titled Title, as a window manager would.
void GiveKeyboardTo(apptest::TXvfbInput& Input, const QString& Title) {
  ASSERT_TRUE(apptest::WaitUntil([&] { return Input.MappedWindowRect(Title).isValid(); }, 30000))
      << "[" << Title.toStdString() << "] is not mapped; mapped: " << Input.MappedTitles().join(QStringLiteral(" | ")).toStdString();
  ASSERT_TRUE(apptest::FocusGoesTo(Input, Title));
}

// The video list opened by a click at List, the entry Index taken by the keys from the first entry
// on; waits until the dialog linked it (its Text in the information list, which the log keeps).
// Shown gets the list's own windows (a tooltip of the resting pointer is a popup window too).
void ChooseVideoEncoder(apptest::TXvfbInput& Input, const QRect& List, int Index, const QString& Text, const QString& Log,
                        std::vector<QRect>* Shown = nullptr) {
  Input.Click(List.left() + 20, List.center().y());
  ASSERT_TRUE(apptest::WaitUntil([&] { return !Input.MappedPopupRects().empty(); }, 30000)) << "the video list did not open";
  if (Shown) *Shown = Input.MappedPopupRects();
  for (int i = 0; i < Index; ++i) Input.Press(kDown);
  Input.Press(kReturn);
  ASSERT_TRUE(apptest::WaitForText(Log, QStringLiteral("Connect video codec[") + Text + QStringLiteral("]:"), 60000))
      << Text.toStdString() << " (entry " << Index << ") was not chosen; the log ends: "
      << apptest::ReadUtf16(Log).right(1500).toStdString();
}

// Where the AVI (2.0) video list offers the factory here, and its text; -1 when it does not.
std::pair<int, QString> AviVideoEntry(const char* Factory) {
  TDSExportLists lists;
  BuildDSExportLists(DSExportRegistryFactories(), lists);
  for (int i = 0; i < lists.DSVideo.Count(); ++i)
    if (lists.DSVideo.FactoryAt(i) == QLatin1String(Factory)) return {i, lists.DSVideo.Items()[size_t(i)].Text.trimmed()};
  return {-1, QString()};
}

// The older export's settings for the AVI (2.0) technique into File, video only, 320 x 240.
void WriteVideoOnlyAviSettings(const QString& Home, const QString& File) {
  apptest::WriteProgramSettings(Home, [&] {
    const QString s = QStringLiteral("AVI_Trackbouncing");
    GlobalSettings_WriteString(s, QStringLiteral("FileName"), File);
    GlobalSettings_WriteInteger(s, QStringLiteral("Teqnique"), 1);
    GlobalSettings_WriteString(s, QStringLiteral("VideoSize"), QStringLiteral("320x240"));
    GlobalSettings_WriteString(s, QStringLiteral("FPS"), QString::number(kFps));
    GlobalSettings_WriteBool(s, QStringLiteral("Audio_Included"), false);
  });
}

const QString kDialog = QStringLiteral("Audio / Video export...");

// The program on the turning noise with the older export opened for the AVI (2.0) technique into
// Out, the keyboard given to it; x264enc's entry of the video list found here (skipped without).
class LegacyExportX264 : public apptest::TXvfbProgram {
 protected:
  void OpenTheDialog(const QString& Out) {
    for (const char* f : {"x264enc", "avimux"})
      if (!gstown::HasFactory(f)) GTEST_SKIP() << f << " is not on this machine: run scripts/install-deps.sh";
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) GTEST_SKIP() << "no ffprobe: run scripts/install-deps.sh";
    std::tie(X264, X264Text) = AviVideoEntry("x264enc");
    if (X264 < 0) GTEST_SKIP() << "the AVI (2.0) video list does not offer x264enc here";
    WriteVideoOnlyAviSettings(Home, Out);
    const QString show = WriteTurningNoiseShow(Home);
    Display = QSize(1280, 800);
    ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Initializing Screen OK")));
    Input = std::make_unique<apptest::TXvfbInput>(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(*Input) << "no XTest connection to the program's X server";
    ASSERT_TRUE(apptest::OpenProjectMenuEntryFromEnd(*Input, 1, kDialog)) << "the older export dialog did not open";
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Ready..."), 60000));
    ASSERT_NO_FATAL_FAILURE(GiveKeyboardTo(*Input, kDialog));
    Window = Input->MappedWindowRect(kDialog);
  }
  std::unique_ptr<apptest::TXvfbInput> Input;
  QRect Window;
  int X264 = -1;
  QString X264Text;
};

enum class TOpened { ByItsButton, ByADoubleClickOnTheList };

class LegacyExportSettingsPage : public LegacyExportX264, public testing::WithParamInterface<TOpened> {};

TEST_P(LegacyExportSettingsPage, TheBitRateSetOnTheVideoEncodersPageIsWhatTheFileHas) {
  const QString out = Home + QStringLiteral("/Configured.avi");
  ASSERT_NO_FATAL_FAILURE(OpenTheDialog(out));
  if (IsSkipped()) return;
  apptest::TXvfbInput& input = *Input;
  const QString& dialog = kDialog;
  const QRect window = Window;
  const int x264 = X264;
  const QString x264Text = X264Text;

  // Where the dialog lays out the video list and the file name, from the same form in this
  // process at the window's size (their left ends do not depend on the lists' contents).
  using TForm = TForm_TrackbounceToAVI_DLG;
  const auto place = [&](const std::function<QWidget*(TForm&)>& Pick) {
    return apptest::DialogWidgetRect<TForm>(window.size(), [] { return std::make_unique<TForm>(nullptr); }, Pick).translated(window.topLeft());
  };
  const QRect videoList = place([](TForm& F) -> QWidget* { return F.ComboBox_DS_VideoCodec; });
  const QRect fileName = place([](TForm& F) -> QWidget* { return F.Edit_AVI_Filename; });

  std::vector<QRect> list;
  ASSERT_NO_FATAL_FAILURE(ChooseVideoEncoder(input, videoList, x264, x264Text, LogFile(), &list));
  const auto listShown = [&] {
    for (const QRect& r : input.MappedPopupRects())
      if (std::find(list.begin(), list.end(), r) != list.end()) return true;
    return false;
  };

  if (GetParam() == TOpened::ByItsButton) {
    // Its "C" follows the list and its configurations: Tab twice, Space.
    input.Press(kTab);
    input.Press(kTab);
    input.Press(kSpace);
  } else {
    ASSERT_TRUE(apptest::WaitUntil([&] { return !listShown(); }, 30000)) << "the video list stayed open";
    input.DoubleClick(videoList.left() + 20, videoList.center().y());
  }
  const QString page = QStringLiteral("Video Encoder");
  ASSERT_NO_FATAL_FAILURE(GiveKeyboardTo(input, page));
  const QRect pageWindow = input.MappedWindowRect(page);
  QRect bitrate;
  {
    const gstown::TElement e = gstown::MakeElement("x264enc");
    ASSERT_TRUE(e);
    const auto placeOnPage = [&](const std::function<QWidget*(TForm_ElementSettingsPage&)>& Pick) {
      return apptest::DialogWidgetRect<TForm_ElementSettingsPage>(
                 pageWindow.size(),
                 [&] { return std::make_unique<TForm_ElementSettingsPage>(e.get(), page, TElementSettings{}); }, Pick)
          .translated(pageWindow.topLeft());
    };
    bitrate = placeOnPage([](TForm_ElementSettingsPage& P) -> QWidget* { return P.Row(QStringLiteral("bitrate"))->Editor; });
    const QRect view = placeOnPage([](TForm_ElementSettingsPage& P) -> QWidget* { return P.ScrollBox->viewport(); });
    ASSERT_TRUE(view.contains(bitrate)) << "the bit rate's row lies outside the page's view";
  }
  // The number typed over the whole text of its box; Return takes the page's default button, OK.
  input.Click(bitrate.left() + 10, bitrate.center().y());
  input.Key(kLetterA, true);
  for (const QChar c : QString::number(kSetKbit)) input.Press(c.unicode());
  input.Press(kReturn);
  ASSERT_TRUE(apptest::WaitForText(LogFile(),
                                   QStringLiteral("Settings of video encoder[") + x264Text + QStringLiteral("]: bitrate=%1").arg(kSetKbit),
                                   30000))
      << "the page did not keep the bit rate";
  ASSERT_TRUE(apptest::WaitUntil([&] { return !input.MappedWindowRect(page).isValid(); }, 30000)) << "the page stayed open";

  // GO from the file name's edit: Return goes to the dialog's default button.
  ASSERT_NO_FATAL_FAILURE(GiveKeyboardTo(input, dialog));
  input.Click(fileName.center().x(), fileName.center().y());
  input.Press(kReturn);
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("FINISHED OK"), 120000));
  input.Disconnect();
  Terminate();

  const auto [kbit, packets] = VideoKbit(out);
  ASSERT_GT(packets, kSeconds * kFps - 2) << "ffprobe read not the whole area from " << out.toStdString();
  std::printf("[   NOTE   ] %d kbit/s set, %.0f kbit/s read back\n", kSetKbit, kbit);
  // A picture that turns at every frame needs more than the rate set: the encoder's rate control
  // keeps to it.
  EXPECT_GE(kbit, kSetKbit * 0.8) << packets << " packets";
  EXPECT_LE(kbit, kSetKbit * 1.2) << packets << " packets";
  // The default's file, by the same measure, would have at least 0.8 x 2048 kbit/s.
  EXPECT_LT(kbit, kDefaultKbit / 3.0) << "the file has the encoder's default rate";
}

// The key frames of the file's video stream as ffprobe reads them (frame numbers), and the
// number of frames.
std::pair<std::vector<int>, int> KeyFrames(const QString& File) {
  QProcess p;
  p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                      QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("frame=key_frame"),
                                      QStringLiteral("-of"), QStringLiteral("csv=p=0"), File});
  if (!p.waitForFinished(60000)) return {};
  std::vector<int> keys;
  int frames = 0;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    const QByteArray flag = line.trimmed().left(1);
    if (flag != "0" && flag != "1") continue;
    if (flag == "1") keys.push_back(frames);
    ++frames;
  }
  return {keys, frames};
}

// "Quality (%)" and "Keyframe interval" typed into the dialog, GO twice: 100 % and a key frame
// at the start only, then 10 % and one every 10 frames. The fault: the quality went to x264's
// quantizer in a mode that ignores it (both files alike), and 0 left x264's own placement.
class LegacyExportCompression : public LegacyExportX264 {};

TEST_F(LegacyExportCompression, TheQualityAndKeyframeIntervalTypedInTheDialogReachTheFile) {
  const QString out = Home + QStringLiteral("/Compressed.avi"), high = Home + QStringLiteral("/High.avi");
  ASSERT_NO_FATAL_FAILURE(OpenTheDialog(out));
  if (IsSkipped()) return;
  apptest::TXvfbInput& input = *Input;
  const QRect window = Window;
  using TForm = TForm_TrackbounceToAVI_DLG;
  // The compression row shows once an encoder that has it is chosen.
  const auto place = [&](const std::function<QWidget*(TForm&)>& Pick) {
    return apptest::DialogWidgetRect<TForm>(
               window.size(), [] { return std::make_unique<TForm>(nullptr); }, Pick,
               [](TForm& F) { F.Panel_AMVideoCompression->show(); })
        .translated(window.topLeft());
  };
  const QRect videoList = place([](TForm& F) -> QWidget* { return F.ComboBox_DS_VideoCodec; });
  const QRect fileName = place([](TForm& F) -> QWidget* { return F.Edit_AVI_Filename; });
  const QRect quality = place([](TForm& F) -> QWidget* { return F.MouseUpDownEdit_AMVideoCompression_Quality; });
  const QRect interval = place([](TForm& F) -> QWidget* { return F.MouseUpDownEdit_AMVideoCompression_KeyframeInterval; });
  ASSERT_NO_FATAL_FAILURE(ChooseVideoEncoder(input, videoList, X264, X264Text, LogFile()));

  const auto typeOver = [&](const QRect& Edit, const QString& Text) {
    input.Click(Edit.left() + 10, Edit.center().y());
    input.Key(kLetterA, true);
    for (const QChar c : Text) input.Press(c.unicode());
  };
  const auto finished = [&](int Runs) {
    return apptest::WaitUntil([&] { return apptest::ReadUtf16(LogFile()).count(QStringLiteral("FINISHED OK")) >= Runs; }, 120000);
  };
  // GO from the file name's edit: Return goes to the dialog's default button.
  const auto go = [&] {
    input.Click(fileName.center().x(), fileName.center().y());
    input.Press(kReturn);
  };
  typeOver(quality, QStringLiteral("100"));
  typeOver(interval, QStringLiteral("0"));
  go();
  ASSERT_TRUE(finished(1)) << apptest::ReadUtf16(LogFile()).right(1500).toStdString();
  ASSERT_TRUE(QFile::rename(out, high));
  typeOver(quality, QStringLiteral("10"));
  typeOver(interval, QStringLiteral("10"));
  go();
  ASSERT_TRUE(finished(2)) << apptest::ReadUtf16(LogFile()).right(1500).toStdString();
  input.Disconnect();
  Terminate();

  const QString log = apptest::ReadUtf16(LogFile());
  for (const char* line : {"Set video encoding quality to 100.0%: OK", "Set keyframe rate to 0: OK", "Set video encoding quality to 10.0%: OK",
                           "Set keyframe rate to 10: OK"})
    EXPECT_TRUE(log.contains(QLatin1String(line))) << line;
  const auto [highKbit, highPackets] = VideoKbit(high);
  const auto [lowKbit, lowPackets] = VideoKbit(out);
  ASSERT_GT(highPackets, kSeconds * kFps - 2);
  ASSERT_GT(lowPackets, kSeconds * kFps - 2);
  std::printf("[   NOTE   ] 100 %%: %.0f kbit/s, 10 %%: %.0f kbit/s\n", highKbit, lowKbit);
  EXPECT_GT(highKbit, 3 * lowKbit) << "the quality changed nothing";
  EXPECT_EQ(KeyFrames(high).first, std::vector<int>{0});
  // One at least every 10 frames (a cut the encoder sees may add one).
  const auto [keys, frames] = KeyFrames(out);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), 0);
  int longest = 0;
  for (size_t i = 0; i < keys.size(); ++i) longest = std::max(longest, (i + 1 < keys.size() ? keys[i + 1] : frames) - keys[i]);
  EXPECT_LE(longest, 10) << keys.size() << " key frames in " << frames;
}

INSTANTIATE_TEST_SUITE_P(Pages, LegacyExportSettingsPage, testing::Values(TOpened::ByItsButton, TOpened::ByADoubleClickOnTheList),
                         [](const testing::TestParamInfo<TOpened>& I) {
                           return std::string(I.param == TOpened::ByItsButton ? "ByItsButton" : "ByADoubleClickOnTheList");
                         });

}  // namespace
