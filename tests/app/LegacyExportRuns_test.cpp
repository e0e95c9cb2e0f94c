// The older export in the real program under Xvfb: the Project menu's last entry opens
// "Audio / Video export...", and GO with the WAV technique writes the marked two seconds.

#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "export/ExportMedia.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

namespace {

constexpr int64_t Sec = 10'000'000;
// X keysyms.
constexpr unsigned long kTab = 0xff09, kSpace = 0x20;

class LegacyExportRuns : public apptest::TXvfbProgram {};

TEST_F(LegacyExportRuns, TheLegacyEntryOpensTheDialogAndGoWritesTheAreaAsWave) {
  const QString out = Home + QStringLiteral("/Exported.wav");
  const QString config = Home + QStringLiteral("/Documents/lumaVISO/lumaVISO server/Configuration/");
  QDir().mkpath(config);
  CloseGlobalSettings();  // whatever another test of this process left open
  SetGlobalSettingsFolder(config, QStringLiteral("lumaVISO_server"));
  const QString s = QStringLiteral("AVI_Trackbouncing");
  GlobalSettings_WriteString(s, QStringLiteral("FileName"), out);
  GlobalSettings_WriteInteger(s, QStringLiteral("Teqnique"), 6);
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
  // An empty show with its first two seconds marked.
  const QString show = Home + QStringLiteral("/Silence.ORV_Project_lumaVISO_dedovodedada");
  ASSERT_TRUE(lvtest::WriteFile(
      show, QStringLiteral("[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
                           "[Global_Settings]\r\nLength=%1\r\nArea_Start=0\r\nArea_Stop=%2\r\nTrackCount=0\r\n\r\n"
                           "[Project_Globals]\r\nCommandCount=0\r\n\r\n")
                .arg(4 * Sec)
                .arg(2 * Sec)
                .toUtf8()));
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Initializing Screen OK")));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";

  // The Project menu's last enabled entry is the older export.
  ASSERT_TRUE(apptest::OpenProjectMenuEntryFromEnd(input, 1, QStringLiteral("Audio / Video export...")))
      << "the older export dialog did not open";
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Initializing elements..."), 30000))
      << "the older export dialog did not open";
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Ready..."), 60000));
  QThread::msleep(500);
  ASSERT_TRUE(input.FocusWindow(QStringLiteral("Audio / Video export...")));
  QThread::msleep(300);
  input.Press(kTab);
  input.Press(kSpace);
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("FINISHED OK"), 120000));

  const exporttest::TReadBack r = exporttest::ReadBack(out, true);
  EXPECT_NEAR(r.Seconds, 2.0, 0.05);
  EXPECT_GT(r.AudioChannels, 0);
  input.Disconnect();
  Terminate();
}

}  // namespace
