// The normalize and fade settings dialogs: preset captions without a presets file, a stored
// preset, the value that applies, and the quick buttons; the wave-player choice.

#include "audio_tracks/WaveEdit_Dialogs.h"
#include "audio_tracks/WaveEditor_PropertiesDialog.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {

// Operates the settings dialogs and the wave-player list as a user would and checks captions,
// stored presets and answers. Forms are either built directly and clicked, or run through Execute,
// where a static ShownHook gets the form and makes the input that ends the dialog. The preset
// tests point ConfigurationFolder at a new temporary folder, so no presets file exists until a
// test stores one. Folder and hooks outlive a test and are therefore put back in the tear-down.
class WaveEditDialogs : public testing::Test {
 protected:
  void SetUp() override {
    Saved = ConfigurationFolder;
    ConfigurationFolder = lvtest::NewTempDir(QStringLiteral("presets")) + QLatin1Char('/');
  }
  void TearDown() override {
    TNormalizeSettingsDialog::ShownHook = nullptr;
    TFadeSettingsDialog::ShownHook = nullptr;
    ConfigurationFolder = Saved;
  }
  QString Saved;
};

TEST_F(WaveEditDialogs, WithoutAPresetsFileTheButtonsShowTheDefaults) {
  TForm_NormalizeSettingsDialog n;
  for (auto* b : n.SpeedButton_User) EXPECT_EQ(b->text(), QStringLiteral("1000 permille"));
  TForm_FadeSettingsDialog f;
  for (auto* b : f.SpeedButton_User) EXPECT_EQ(b->text(), QStringLiteral("1000 -> 1000"));
}

TEST_F(WaveEditDialogs, ARightClickStoresTheAbsolutePresetAndALeftClickLoadsIt) {
  {
    // This form is gone at the end of the block, so the second one below can get the preset only
    // from the file.
    TForm_NormalizeSettingsDialog n;
    n.SpinEdit_MaxValue->setValue(30000);
    // Changing a value also selects its radio button; nothing else in the test does so.
    ASSERT_TRUE(n.RadioButton_MaxValue->isChecked());
    QTest::mouseClick(n.SpeedButton_User[2], Qt::RightButton);
    EXPECT_EQ(n.SpeedButton_User[2]->text(), QStringLiteral("30000 maximum"));
  }
  TQMTIniFile ini(WaveEditPresetsFileName());
  // The buttons count from 0 and the keys from 1, so button 2 is stored as User_3.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("User_Normalize-Settings"), QStringLiteral("User_3_Value"), 0), 30000);
  EXPECT_EQ(ini.ReadString(QStringLiteral("User_Normalize-Settings"), QStringLiteral("User_3_Absolute"), {}),
            QStringLiteral("1"));
  TForm_NormalizeSettingsDialog again;
  // This puts the second form into the other mode, so the left click has to change the mode as
  // well as the value.
  again.SpinEdit_Permille->setValue(700);
  ASSERT_TRUE(again.RadioButton_Permille->isChecked());
  QTest::mouseClick(again.SpeedButton_User[2], Qt::LeftButton);
  EXPECT_TRUE(again.RadioButton_MaxValue->isChecked());
  EXPECT_FALSE(again.RadioButton_Permille->isChecked());
  EXPECT_EQ(again.SpinEdit_MaxValue->value(), 30000);
}

TEST_F(WaveEditDialogs, OkInPermilleModeSelectsThePermilleValue) {
  TNormalizeSettingsDialog d;
  // The value edited last decides the mode. Permille is set second, so 1500 is the selected value,
  // while MaxValue still brings back 20000.
  TNormalizeSettingsDialog::ShownHook = [](TForm_NormalizeSettingsDialog* F) {
    F->SpinEdit_MaxValue->setValue(20000);
    F->SpinEdit_Permille->setValue(1500);
    F->findChild<QPushButton*>(QStringLiteral("OK"))->click();
  };
  ASSERT_TRUE(d.Execute());
  EXPECT_FALSE(d.MaxValueSelected);
  EXPECT_EQ(d.SelectedValue, 1500);
  EXPECT_EQ(d.MaxValue, 20000);
}

TEST_F(WaveEditDialogs, FadeQuickButtonsAndSwap) {
  TForm_FadeSettingsDialog f;
  f.findChild<QPushButton*>(QStringLiteral("Fade down to 50%"))->click();
  EXPECT_EQ(f.SpinEdit_FromPromille->value(), 1000);
  EXPECT_EQ(f.SpinEdit_ToPromille->value(), 500);
  f.findChild<QPushButton*>(QStringLiteral("Swap"))->click();
  EXPECT_EQ(f.SpinEdit_FromPromille->value(), 500);
  EXPECT_EQ(f.SpinEdit_ToPromille->value(), 1000);
  // A preset takes the values as they stand, here those after the swap.
  QTest::mouseClick(f.SpeedButton_User[5], Qt::RightButton);
  EXPECT_EQ(f.SpeedButton_User[5]->text(), QStringLiteral("500 -> 1000"));
}

// The wave-player choice: a click on a line answers line - 1; closing without one keeps the
// player asked with.
struct TPlayerChoiceCase {
  const char* Name;
  // -1 stands for all players and 0 to 3 for A to D, so the matching line is always one higher.
  int32_t Asked;
  int Click;  // line clicked, -1 none (the window is closed)
  int32_t Want;
};

class SelectWaveplayer : public testing::TestWithParam<TPlayerChoiceCase> {
 protected:
  void TearDown() override { TSelectWaveplayerDLG::ShownHook = nullptr; }
};

TEST_P(SelectWaveplayer, AnswersTheClickedLineOrThePlayerAskedWith) {
  const TPlayerChoiceCase k = GetParam();
  // currentRow answers -1 when no line is selected, so -2 can only mean that the hook did not run.
  int selected = -2;
  QStringList lines;
  TSelectWaveplayerDLG::ShownHook = [&](TForm_SelectWaveplayerDLG* F) {
    QListWidget* l = F->ListBox_AvailableWavePlayers;
    selected = l->currentRow();
    for (int i = 0; i < l->count(); ++i) lines << l->item(i)->text();
    if (k.Click < 0) {
      F->close();
      return;
    }
    // Item views take mouse input on their viewport, and visualItemRect is given in viewport
    // coordinates.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(k.Click)).center());
  };
  EXPECT_EQ(SelectWaveplayerDLG().Execute(k.Asked), k.Want);
  EXPECT_EQ(selected, k.Asked + 1);
  // The lines below are read by index, so a wrong count has to end the test here.
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0], QStringLiteral("ALL waveplayers (A...D)"));
  EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Waveplayer D: "))) << lines[4].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lines, SelectWaveplayer,
                         testing::Values(TPlayerChoiceCase{"all", 2, 0, -1}, TPlayerChoiceCase{"player_b", -1, 2, 1},
                                         TPlayerChoiceCase{"player_d", 0, 4, 3},
                                         TPlayerChoiceCase{"closed", 1, -1, 1}),
                         [](const testing::TestParamInfo<TPlayerChoiceCase>& I) { return std::string(I.param.Name); });

}  // namespace
