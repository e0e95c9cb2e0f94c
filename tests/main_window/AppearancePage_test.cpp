// The settings dialog's appearance page on the started program (offscreen): bars and colour
// labels reach their owners, a bar clears the theme while a label's default does not, and a
// loaded theme shows everywhere on the page and keeps its name.

#include "MainWindowFixture.h"
#include "core/ORV_ThemeManager.h"
#include "main_window/GlobalSettings_AppearancePage.h"
#include "playback/GlobalMedia_Manager.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/QMT_Components.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

class AppearancePage : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(lvtest::StartProgram()); }
  static void TearDownTestSuite() { lvtest::EndProgram(); }
  void SetUp() override {
    ASSERT_NE(ORV_ThemeManager, nullptr);
    ASSERT_NE(GlobalMediaManager.load(), nullptr);
    ASSERT_TRUE(lvtest::WriteFile(ORV_ThemeManager->ThemesFolder() + QStringLiteral("Stage.ini"),
                                  "[Global Settings]\nclLocator=65280\nGlobal_Shadow_Alpha=77\n"
                                  "Transparency_HintWindow=200\n"));
    SetORVColor(TThemeColor::CmdColor_Selected_Normal, 255);
  }
  static void DoubleClick(QWidget* W) {
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(W, &e);
  }
};

TEST_F(AppearancePage, ALoadedThemeShowsOnThePageAndABarClearsItButALabelDefaultDoesNot) {
  TGlobalSettingsAppearancePage page;
  const int stage = page.ComboBox_Themes->findText(QStringLiteral("Stage"));
  ASSERT_GE(stage, 0);
  page.ComboBox_Themes->setCurrentIndex(stage);
  emit page.ComboBox_Themes->activated(stage);
  EXPECT_EQ(ORV_ThemeManager->ActiveThemeName(), QStringLiteral("Stage"));
  EXPECT_EQ(page.ComboBox_Themes->currentText(), QStringLiteral("Stage"));
  EXPECT_EQ(page.TrackBar_FormShadow[0]->value(), 77);
  EXPECT_EQ(page.TrackBar_Transparency_HintWindow->value(), 200);
  EXPECT_EQ(page.ColorBox[13]->GetSelectedColor(), 65280);

  // A colour label's double-click gives the default and keeps the theme.
  SetORVColor(TThemeColor::CmdColor_Selected_Normal, 12345);
  page.DisplayAppearance();
  DoubleClick(page.Label_CmdColor[1]);
  EXPECT_EQ(GetORVColor(TThemeColor::CmdColor_Selected_Normal), 255);
  EXPECT_EQ(page.ColorBox[1]->GetSelectedColor(), 255);
  EXPECT_EQ(ORV_ThemeManager->ActiveThemeName(), QStringLiteral("Stage"));

  // A bar sets its owner and clears the theme.
  page.TrackBar_Transparency_HintWindow->setValue(128);
  EXPECT_EQ(GlobalMediaManager.load()->GlobalSettings.Transparency_HintWindow, 128);
  EXPECT_TRUE(ORV_ThemeManager->ActiveThemeName().isEmpty());
  EXPECT_EQ(page.ComboBox_Themes->currentIndex(), -1);
  EXPECT_TRUE(page.TrackBar_Transparency_HintWindow->toolTip().startsWith(QStringLiteral("Alphablend-value: ")));
  // A shadow label's double-click sets the bar's default, which its change applies.
  DoubleClick(page.Label_Shadow[0]);
  EXPECT_EQ(ShadowAlpha(), 100);
}

}  // namespace
