// Adapter count and settings, preset files, names and deletion. Faults guarded: a preset name
// with a folder part wrote outside the adapter folder or into a subfolder the loader never
// lists; a preset file that could not be written was skipped without a word.

#include "LANAdapterFixture.h"

#include "core/Datei_SectionItem.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

using namespace adaptertest;
using gmmtest::LogContains;

namespace {

class LANAdapterPresets : public LANAdapterTest {
 protected:
  void TearDown() override {
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    LANAdapterTest::TearDown();
  }
  QString PresetFile(const QString& Base) const {
    return LANAdapterPresetsFolder + Base + QString::fromLatin1(LANAdapterInputPresetExtension);
  }
  // Every timed box is answered with Result; its caption and texts are kept.
  void AnswerBoxes(int32_t Result) {
    TORVDialogWithTimeOut::SetShownHook([this, Result](TORVDialogWithTimeOut* Box) {
      QString texts;
      for (const QLabel* l : Box->findChildren<QLabel*>()) texts += l->text() + QLatin1Char('|');
      Boxes << Box->windowTitle() + QStringLiteral(": ") + texts;
      Box->Press(Box->Buttons().size() > 1 ? Result : IDOK);
    });
  }
  QStringList Boxes;
};

class AdapterCount : public LANAdapterPresets, public testing::WithParamInterface<int> {};

TEST_P(AdapterCount, ZeroOrMissingGivesOneAdapter) {
  if (GetParam() >= 0)
    GlobalSettings_WriteInteger(QString::fromLatin1(LANAdapterSettingsSection), QStringLiteral("AdapterCount"), GetParam());
  Make();
  EXPECT_EQ(Manager->AdaptersCount(), GetParam() > 0 ? GetParam() : 1);
  EXPECT_EQ(Device(Manager->AdaptersCount() - 1).AdapterName(),
            QStringLiteral("Adapter[%1]").arg(Manager->AdaptersCount() - 1));
}

INSTANTIATE_TEST_SUITE_P(Counts, AdapterCount, testing::Values(-1, 0, 1, 3));

TEST_F(LANAdapterPresets, SettingsRoundTripAndLoadingNeitherClampsNorExcludes) {
  GlobalSettings_WriteBool(Section(), QStringLiteral("EnableTimecodeReading"), true);
  GlobalSettings_WriteBool(Section(), QStringLiteral("EnableTimecodeSending"), true);
  GlobalSettings_WriteInteger(Section(), QStringLiteral("TimeCodeTolerancyTime"), 9000);
  GlobalSettings_WriteInteger(Section(), QStringLiteral("FreeTimeCodePreOffset"), -5);
  GlobalSettings_WriteString(Section(), QStringLiteral("AllowedPeers"), QStringLiteral("10.0.0.0/8"));
  Make();
  EXPECT_TRUE(Device().EnableTimeCodeReading());
  EXPECT_TRUE(Device().EnableTimeCodeSending());
  EXPECT_EQ(Device().TimeCodeTolerancyTime(), 9000);
  EXPECT_EQ(Device().FreeTimeCodePreOffset(), -5);
  Device().SetFreeTimeCodeMultiplicator(0.25f);
  Device().SetAdapterHostIP(QStringLiteral("10.1.2.3"));
  Manager.reset();  // saves
  Make();
  EXPECT_EQ(Device().AdapterHostIP(), QStringLiteral("10.1.2.3"));
  EXPECT_EQ(Device().AllowedPeers(), QStringLiteral("10.0.0.0/8"));
  EXPECT_FLOAT_EQ(Device().FreeTimeCodeMultiplicator(), 0.25f);
  EXPECT_EQ(GlobalSettings_ReadString(Section(), QStringLiteral("AdapterName"), QString()), QStringLiteral("Adapter[0]"));
}

TEST_F(LANAdapterPresets, DottedNameIsStoredWithoutItsExtensionAndComesBackFromTheFolder) {
  Make();
  Device().SetInputPresetName(QStringLiteral("a.b"));
  TQMT_LAN_Adapter_InputsPreset* p = Device().Assigned_InputsPreset();
  p->SetInputsCount(2);
  p->GetInputs(1)->SetInputString(QStringLiteral("Digital_Input_Port1=1\nDigital_Input_Port2=1\n"));
  EXPECT_EQ(p->AddInput()->OutputCommand(), QStringLiteral("unassigned (3)"));
  ASSERT_TRUE(p->SaveToFile());
  ASSERT_TRUE(QFileInfo::exists(PresetFile(QStringLiteral("a"))));
  TSectionItemDatei d;
  d.SetDateiName(PresetFile(QStringLiteral("a")));
  ASSERT_TRUE(d.PrepareReading());
  EXPECT_EQ(d.ReadInteger(QStringLiteral("Globals"), QStringLiteral("InputsCount"), 0), 3);
  d.ResetMode();

  TQMT_LAN_Adapter_Manager other(Commands.get());
  TQMT_LAN_Adapter_InputsPreset* back = other.FindOrAddInputPreset(QStringLiteral("a"), nullptr);
  EXPECT_EQ(back->PresetName(), QStringLiteral("a"));
  ASSERT_EQ(back->InputsCount(), 3);
  EXPECT_EQ(back->GetInputs(1)->InputString(), QStringLiteral("Digital_Input_Port1=1\nDigital_Input_Port2=1\n"));
  // A second miss finds what the first one loaded.
  const int32_t loaded = other.GetInputPresetsCount();
  other.FindOrAddInputPreset(QStringLiteral("a"), nullptr);
  EXPECT_EQ(other.GetInputPresetsCount(), loaded);
}

class FolderPart : public LANAdapterPresets, public testing::WithParamInterface<const char*> {};

TEST_P(FolderPart, SavingKeepsOnlyTheFileNamePart) {
  Make();
  TQMT_LAN_Adapter_InputsPreset* p = Manager->AddInputPreset();
  ASSERT_TRUE(p->SaveToFile(QString::fromLatin1(GetParam())));
  EXPECT_TRUE(QFileInfo::exists(PresetFile(QStringLiteral("b"))));
  EXPECT_FALSE(QFileInfo::exists(Root + QStringLiteral("/Presets/b") + QString::fromLatin1(LANAdapterInputPresetExtension)));
  EXPECT_FALSE(QDir(LANAdapterPresetsFolder + QStringLiteral("a")).exists());
}

INSTANTIATE_TEST_SUITE_P(Names, FolderPart, testing::Values("../b", "a/b", "a\\b"));

TEST_F(LANAdapterPresets, UnwritablePresetIsLogged) {
  Make();
  QDir().mkpath(Root + QStringLiteral("/Presets"));
  ASSERT_TRUE(lvtest::WriteFile(Root + QStringLiteral("/Presets/ORV-NET Adapter"), "a file where the folder belongs"));
  EXPECT_FALSE(Manager->AddInputPreset()->SaveToFile(QStringLiteral("x")));
  EXPECT_TRUE(LogContains(QStringLiteral("Input-Preset [x] could not be written")));
}

TEST_F(LANAdapterPresets, DeletingAPresetOfOneAdapterMovesItToUnnamed) {
  Make();
  Device().SetInputPresetName(QStringLiteral("show"));
  ASSERT_TRUE(Device().Assigned_InputsPreset()->SaveToFile());
  ASSERT_TRUE(QFileInfo::exists(PresetFile(QStringLiteral("show"))));
  AnswerBoxes(IDNO);
  EXPECT_FALSE(Manager->DeleteInputPreset(QStringLiteral("show")));
  ASSERT_EQ(Boxes.size(), 1);
  EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("Confirm delete: "))) << Boxes[0].toStdString();
  EXPECT_TRUE(Boxes[0].contains(QStringLiteral("Really delete Input-Preset [show]?"))) << Boxes[0].toStdString();
  AnswerBoxes(IDYES);
  EXPECT_TRUE(Manager->DeleteInputPreset(QStringLiteral("show")));
  EXPECT_FALSE(QFileInfo::exists(PresetFile(QStringLiteral("show"))));
  EXPECT_EQ(Device().InputPresetName(), QStringLiteral("unnamed preset"));
  ASSERT_TRUE(Device().Assigned_InputsPreset());
  for (int32_t i = 0; i < Manager->GetInputPresetsCount(); ++i)
    EXPECT_NE(Manager->GetInputPreset(i)->PresetName(), QStringLiteral("show"));
}

TEST_F(LANAdapterPresets, PresetOfTwoAdaptersIsNotDeleted) {
  GlobalSettings_WriteInteger(QString::fromLatin1(LANAdapterSettingsSection), QStringLiteral("AdapterCount"), 2);
  Make();
  Device(0).SetInputPresetName(QStringLiteral("shared"));
  Device(1).SetInputPresetName(QStringLiteral("shared"));
  AnswerBoxes(IDYES);
  EXPECT_FALSE(Manager->DeleteInputPreset(QStringLiteral("shared")));
  ASSERT_EQ(Boxes.size(), 2);
  EXPECT_TRUE(Boxes[1].startsWith(QStringLiteral("Information: "))) << Boxes[1].toStdString();
  EXPECT_TRUE(Boxes[1].contains(QStringLiteral(
      "Input-Preset [shared] could not be deleted because it´s in use by other adapter(s)...")));
  EXPECT_EQ(Device(1).Assigned_InputsPreset()->PresetName(), QStringLiteral("shared"));
}

TEST_F(LANAdapterPresets, NewNameStartsAsACopyAndRenamingFollowsToTheDevice) {
  Make();
  Device().Assigned_InputsPreset()->AddInput()->SetInputString(QStringLiteral("MIDI:note=1\n"));
  int changed = 0;
  Device().OnInputPresetNameChanged = [&](TQMT_LAN_Adapter_Device*) { ++changed; };
  Device().SetInputPresetName(QStringLiteral("copy"));
  EXPECT_EQ(changed, 1);
  ASSERT_EQ(Device().Assigned_InputsPreset()->InputsCount(), 1);
  EXPECT_EQ(Device().Assigned_InputsPreset()->GetInputs(0)->InputString(), QStringLiteral("MIDI:note=1\n"));
  Device().Assigned_InputsPreset()->SetPresetName(QStringLiteral("renamed"));
  EXPECT_EQ(Device().InputPresetName(), QStringLiteral("renamed"));
  EXPECT_EQ(changed, 1);
}

}  // namespace
