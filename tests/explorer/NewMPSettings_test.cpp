// The new-project dialog: confirming gives the default counts, the close box gives false and
// leaves the last answer, and a count above the range is limited to it.

#include "explorer/NewMPSettings_DLG.h"

#include "ExplorerTestSupport.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>

namespace {

struct TAnswer {
  const char* Title;
  std::function<void(TForm_NewMPSettingsDLG&)> Operator;
  bool Want;
  int32_t Control, Wave, Objects;
};

class NewProjectDialog : public testing::TestWithParam<TAnswer> {};

TEST_P(NewProjectDialog, GivesTheCountsConfirmed) {
  lvtest::TExplorerEnv env;
  TNewMPSettingsDLG dlg;
  dlg.AnzNewWaveTracks = -1;  // a last answer that a refused run must keep
  dlg.ShowModal = [&](TForm_NewMPSettingsDLG& F) {
    EXPECT_FALSE(F.GroupBox_PCOM->isVisibleTo(&F));
    EXPECT_FALSE(F.GroupBox_DMX->isVisibleTo(&F));
    QTimer::singleShot(0, &F, [&F] { GetParam().Operator(F); });
    return F.ShowModal();
  };
  EXPECT_EQ(dlg.Execute(), GetParam().Want);
  EXPECT_EQ(dlg.AnzNewControlTracks, GetParam().Control);
  EXPECT_EQ(dlg.AnzNewWaveTracks, GetParam().Wave);
  EXPECT_EQ(dlg.AnzNewLumaVISOObjectTracks, GetParam().Objects);
  EXPECT_EQ(dlg.AnzNewPCOMTracks, 0);
  EXPECT_EQ(dlg.AnzNewDMXTracks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, NewProjectDialog,
    testing::Values(
        TAnswer{"Defaults", [](TForm_NewMPSettingsDLG& F) { F.Button_OK->click(); }, true, 1, 2, 10},
        TAnswer{"CloseBox", [](TForm_NewMPSettingsDLG& F) { F.close(); }, false, 0, -1, 0},
        TAnswer{"NineWaveTracksBecomeEight",
                [](TForm_NewMPSettingsDLG& F) {
                  F.SpinEdit_Wave->setValue(9);
                  F.SpinEdit_LumaVISOObjects->setValue(301);
                  F.Button_OK->click();
                },
                true, 1, 8, 300}),
    [](const testing::TestParamInfo<TAnswer>& I) { return std::string(I.param.Title); });

}  // namespace
