// The Sound page binds players to devices and edits their channel matrices in the mixer at
// once; these cases guard the binding rules, the matrix pages following the mode, and that all
// 11 x 11 factors are shown and reach the mixer without OK.

#include "MainWindowFixture.h"

#include "audio/WaveMixer.h"
#include "core/Global_StartupManager_State.h"
#include "main_window/GlobalSettingsDLG.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

class GlobalSettingsSound : public lvtest::TWiredMainWindowTest {
 protected:
  void SetUp() override {
    lvtest::TWiredMainWindowTest::SetUp();
    FWasNotRunning = ProgramNotRunning.exchange(false);
    Mixer = dynamic_cast<TWaveMixer*>(GlobalMediaManager.load()->WaveMixer());
    ASSERT_NE(Mixer, nullptr);
    for (int p = 0; p < 4; ++p) {
      FModes[p] = Mixer->AudioChannelModeForWavePlayerNr(p);
      FMatrix[p] = Mixer->GetAudioChannelMixerFactors_UserForWavePlayerNr(p);
      FDevices[p] = Mixer->DevNAMEForWavePlayerNr(p);
    }
    GlobalSettingsDLG()->Execute(QStringLiteral("Sound"), false, Window);
    F = GlobalSettingsDLG()->Form_GlobalSettingsDLG;
    ASSERT_NE(F, nullptr);
  }
  void TearDown() override {
    FreeGlobalSettingsDLG();
    if (Mixer)
      for (int p = 0; p < 4; ++p) {
        Mixer->SetAudioChannelModeForWavePlayerNr(p, FModes[p]);
        Mixer->SetAudioChannelMixerFactors_UserForWavePlayerNr(p, FMatrix[p]);
        Mixer->SetDevNAMEForWavePlayerNr(p, FDevices[p]);
      }
    ProgramNotRunning = FWasNotRunning;
    lvtest::TWiredMainWindowTest::TearDown();
  }
  void ChooseMode(int Player, int Mode) {
    F->ComboBox_WaveDevices_Mode[Player]->setCurrentIndex(Mode);
    Q_EMIT F->ComboBox_WaveDevices_Mode[Player]->activated(Mode);
  }
  void ChooseDevice(int Player, const QString& Name) {
    F->ComboBox_WaveDevices[Player]->setCurrentText(Name);
    Q_EMIT F->ComboBox_WaveDevices[Player]->activated(F->ComboBox_WaveDevices[Player]->currentIndex());
  }
  TWaveMixer* Mixer = nullptr;
  TForm_GlobalSettingsDLG* F = nullptr;
  int FModes[4] = {};
  TQMT_AudioChannelMixerFactors FMatrix[4];
  QString FDevices[4];
  bool FWasNotRunning = false;
};

TEST_F(GlobalSettingsSound, TheUserMatrixModeShowsItsPageAndOtherModesHideIt) {
  EXPECT_EQ(F->PageControl->currentWidget(), F->TabSheet_Sound);
  ChooseMode(0, acmmUserMatrix);
  EXPECT_EQ(Mixer->AudioChannelModeForWavePlayerNr(0), acmmUserMatrix);
  EXPECT_TRUE(F->PageControl_Sound->isTabVisible(1));
  EXPECT_EQ(F->PageControl_Sound->tabText(1), QStringLiteral("Matrix[A]"));
  for (int mode : {int(acmmOneToOne), int(acmmDownmixStereo)}) {
    ChooseMode(0, mode);
    EXPECT_FALSE(F->PageControl_Sound->isTabVisible(1)) << mode;
  }
}

TEST_F(GlobalSettingsSound, EveryFactorIsShownAndACellEditReachesTheMixerAtOnce) {
  ChooseMode(1, acmmUserMatrix);
  TQMT_AudioChannelMixerFactors m{};
  m.Factor[10][10] = 0.25f;
  Mixer->SetAudioChannelMixerFactors_UserForWavePlayerNr(1, m);
  F->PageControl_Sound->setCurrentIndex(2);  // Matrix[B]
  QTableWidget* grid = F->StringGrid_AudioChannelMixer;
  ASSERT_EQ(grid->rowCount(), 12);
  ASSERT_EQ(grid->columnCount(), 12);
  EXPECT_EQ(grid->item(11, 11)->text(), QStringLiteral("0.25"));
  grid->item(3, 1)->setText(QStringLiteral("0.8"));
  grid->item(3, 2)->setText(QStringLiteral("loud"));
  const TQMT_AudioChannelMixerFactors now = Mixer->GetAudioChannelMixerFactors_UserForWavePlayerNr(1);
  EXPECT_FLOAT_EQ(now.Factor[2][0], 0.8f);
  EXPECT_FLOAT_EQ(now.Factor[2][1], 0.0f);
  F->Button_Matrix_OneToOne->click();
  const TQMT_AudioChannelMixerFactors one = Mixer->GetAudioChannelMixerFactors_UserForWavePlayerNr(1);
  for (int i = 0; i < 11; ++i) {
    EXPECT_FLOAT_EQ(one.Factor[i][i], 1.0f) << i;
    EXPECT_EQ(grid->item(i + 1, i + 1)->text(), QStringLiteral("1.0")) << i;
  }
  EXPECT_FLOAT_EQ(one.Factor[2][0], 0.0f);
}

TEST_F(GlobalSettingsSound, TheDeviceAListShowsChangesNothingAndBTakingAsDeviceLeavesBNone) {
  const QString a = Mixer->DevNAMEForWavePlayerNr(0);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(F->ComboBox_WaveDevices[p]->currentText(), Mixer->DevNAMEForWavePlayerNr(p));
  ChooseDevice(0, a);
  EXPECT_FALSE(Log.All().contains(QStringLiteral("Update of available audio-devices")));
  ASSERT_GT(F->ComboBox_WaveDevices[0]->count(), 0);
  const QString device = F->ComboBox_WaveDevices[0]->itemText(0);
  ChooseDevice(0, device);
  EXPECT_EQ(Mixer->DevNAMEForWavePlayerNr(0), device);
  ChooseDevice(1, device);
  EXPECT_TRUE(Log.All().contains(QStringLiteral("Update of available audio-devices (forced by selecting sound-device)...DONE")));
  EXPECT_EQ(Mixer->DevNAMEForWavePlayerNr(0), device);
  EXPECT_TRUE(Mixer->DevNAMEForWavePlayerNr(1).isEmpty());
  EXPECT_TRUE(Log.All().contains(QStringLiteral("Device[") + device + QStringLiteral("] is already used by")));
}

}  // namespace
