// The operator's export in the real program under Xvfb: a project with a picture track and its
// two seconds marked, the Project menu's export entry, GO in the dialog, and the written file reads back
// with the project's two seconds at 25 frames a second.

#include "ProgramTestSupport.h"
#include "export/ExportMedia.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>

namespace {

constexpr int64_t Sec = 10'000'000;
constexpr int32_t kAddress = 3;
// X keysyms.
constexpr unsigned long kUp = 0xff52, kLeft = 0xff51, kReturn = 0xff0d, kTab = 0xff09, kSpace = 0x20;

class ExportRuns : public apptest::TXvfbProgram {
 protected:
  // The export's last choices: 320 x 240 at 25 fps into Out, video only.
  void WriteSettings(const QString& Out) {
    apptest::WriteProgramSettings(Home, [&] {
      const QString s = QStringLiteral("Export_AudioVideoFile");
      GlobalSettings_WriteString(s, QStringLiteral("FileName"), Out);
      GlobalSettings_WriteString(s, QStringLiteral("VideoSize"), QStringLiteral("320 x 240"));
      GlobalSettings_WriteFloat(s, QStringLiteral("FPS"), 25.0);
      GlobalSettings_WriteBool(s, QStringLiteral("Audio_Included"), false);
    });
  }
  // Two seconds marked: a picture, red above blue, on one object track from 0 s.
  QString WriteShow() {
    QImage picture(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) picture.setPixel(x, y, y < 120 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    const QString png = Home + QStringLiteral("/redblue.png");
    EXPECT_TRUE(picture.save(png));
    QString text = QStringLiteral(
                       "[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
                       "[Global_Settings]\r\nLength=%1\r\nArea_Start=0\r\nArea_Stop=%1\r\nTrackCount=1\r\n\r\n"
                       "[TrackInfos_0]\r\nType=TLumaVISOObjectSpurControl\r\nAddress=%2\r\nEnabled=1\r\nName=picture\r\n\r\n"
                       "[Project_Globals]\r\nCommandCount=3\r\n\r\n")
                       .arg(2 * Sec)
                       .arg(kAddress);
    // The picture, white and opaque from 0 s.
    const struct {
      int32_t Type;
      QString Keys;
    } commands[] = {{devclass::ObjectLoadObject, QStringLiteral("ImageFile=") + png},
                    {devclass::ObjectFadeColorRGB, QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0")},
                    {devclass::ObjectFadeColorA, QStringLiteral("Alpha=1.0")}};
    for (int n = 0; n < 3; ++n)
      text += QStringLiteral("[Command_%1]\r\nType=%2\r\nCommandGUID=%3\r\nAddress=%4\r\nStartTime=0\r\nDuration=%5\r\n"
                             "Interpolation=0\r\n%6\r\n\r\n")
                  .arg(n)
                  .arg(commands[n].Type)
                  .arg(n + 1)
                  .arg(kAddress)
                  .arg(n == 0 ? 2 * Sec : 0)
                  .arg(commands[n].Keys);
    const QString show = Home + QStringLiteral("/RedBlue.ORV_Project_lumaVISO_dedovodedada");
    EXPECT_TRUE(lvtest::WriteFile(show, text.toUtf8()));
    return show;
  }
};

TEST_F(ExportRuns, TheMenuEntryOpensTheDialogAndGoWritesTheProjectsTwoSeconds) {
  const QString out = Home + QStringLiteral("/Exported.mp4");
  WriteSettings(out);
  const QString show = WriteShow();
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Initializing Screen OK")));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";

  // Without a window manager the tool windows cover the menu bar's left part: the menu bar is
  // entered at "Style" and walked left to "Project", whose last three enabled entries are the
  // audio/video export, the wave export and the older export.
  QThread::msleep(1000);
  // The LAN-group client window, the widest of them, is moved off the menu bar first.
  input.MoveWindow(QStringLiteral("ORV-NET Client"), 0, 600);
  QThread::msleep(300);
  input.Click(472, 8);
  QThread::msleep(300);
  // One key at a time, each given time to open its menu: a key that comes before the menu is up
  // is lost on a busy host.
  for (int i = 0; i < 8; ++i) {
    input.Press(kLeft);
    QThread::msleep(150);
  }
  QThread::msleep(1000);
  for (int i = 0; i < 3; ++i) {
    input.Press(kUp);
    QThread::msleep(200);
  }
  input.Press(kReturn);
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Initializing elements..."), 30000))
      << "the export dialog did not open";
  // The dialog's focus starts on the opacity slider; GO comes next.
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Ready..."), 30000));
  QThread::msleep(500);
  ASSERT_TRUE(input.FocusWindow(QStringLiteral("Audio / Video export...")));
  QThread::msleep(300);
  input.Press(kTab);
  input.Press(kSpace);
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

}  // namespace
