// The heads this PC shows, as a LAN client's operator sets them: the real program under Xvfb in
// multi-head mode on a fresh presets folder (the two-head soft-edge preset), its settings naming
// one head to show, head 1. The output must lay out that one head only, and the list must still
// be there after the program ended. With no list both heads are laid out: the check's floor.
// Fault guarded: the heads-to-show list was neither read at start nor written at the end.

#include "ProgramTestSupport.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QThread>

#include <string>

namespace {

using apptest::ReadUtf16;
using apptest::WaitForText;

const QString kSection = QStringLiteral("LumaVISO_Manager");

class HeadsToShow : public apptest::TXvfbProgram, public testing::WithParamInterface<bool> {};

TEST_P(HeadsToShow, TheListChoosesTheHeadsLaidOutAndSurvivesTheEnd) {
  const bool oneHead = GetParam();
  const QString settings = apptest::WriteProgramSettings(Home, [&] {
    GlobalSettings_WriteInteger(QStringLiteral("Global Settings"), QStringLiteral("Software-Version"), SoftwareVersion);
    GlobalSettings_WriteBool(kSection, QStringLiteral("UseMultihead"), true);
    GlobalSettings_WriteBool(kSection, QStringLiteral("WindowedMultihead"), true);
    GlobalSettings_WriteInteger(kSection, QStringLiteral("HeadsToShowCount"), oneHead ? 1 : 0);
    if (oneHead) GlobalSettings_WriteInteger(kSection, QStringLiteral("HeadToShow_0"), 1);
  });
  ASSERT_NO_FATAL_FAILURE(StartProgram({}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("AdjustGlobalViewPort.ViewportSize(s) Head[0]")));
  const QString secondHead = QStringLiteral("AdjustGlobalViewPort.ViewportSize(s) Head[1]");
  if (oneHead) {
    // A span in which no second head may follow: the layout logs every head of one pass together.
    QThread::msleep(1000);
    EXPECT_FALSE(ReadUtf16(LogFile()).contains(secondHead)) << "head 2 was laid out though only head 1 is to show";
  } else {
    EXPECT_TRUE(WaitForText(LogFile(), secondHead, 30000)) << "head 2 was never laid out";
  }
  Terminate();

  SetGlobalSettingsFolder(QFileInfo(settings).absolutePath() + QLatin1Char('/'), QStringLiteral("lumaVISO_server"));
  EXPECT_EQ(GlobalSettings_ReadInteger(kSection, QStringLiteral("HeadsToShowCount"), -1), oneHead ? 1 : 0);
  if (oneHead) EXPECT_EQ(GlobalSettings_ReadInteger(kSection, QStringLiteral("HeadToShow_0"), -1), 1);
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
}

INSTANTIATE_TEST_SUITE_P(List, HeadsToShow, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& I) { return std::string(I.param ? "HeadOne" : "All"); });

}  // namespace
