// The object set-parameters editor. Links are stored relative to each command's own address:
// an absolute transfer must keep every selected command on the edited command's target, and the
// no-link value must not turn into a wrong link. A relative draw order moves every selected
// command by the same step, and a transfer carries only the texture stage shown.

#include "CommandEditorsTestSupport.h"

#include "editors/LumaVISO_ObjectSetParametersCommandEditor.h"
#include "visual_tracks/LumaVISO_ObjectSetParametersCommand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QWheelEvent>

namespace {

using namespace edtest;
using TSP = TLumaVISOObjectSetParametersCommand;
// Marks a missing link and is not an offset, so transfers must hand it on unshifted.
constexpr int32_t NoLink = TSP::NoConnection;

class SetParametersEditor : public EditorStore {
 protected:
  TLumaVISOObjectSetParametersCommandEditor* Editor() { return ObjectSetParametersCommandEditor(); }
  TForm_LumaVISOObjectSetParametersCommandEditor* Form() { return Editor()->Form(); }
  // The edited command at address 5, selected ones at 9 (and more when asked).
  void Open(std::initializer_list<int32_t> Others = {9}) {
    Edited = Make<TSP>(5, Sec, 0);
    std::vector<TCustomCommand*> all{Edited};
    for (int32_t a : Others) {
      // Selected grows with every call, so a test that opens twice has to clear it first or index
      // 0 would still be the command of the first pass.
      Selected.push_back(Make<TSP>(a, Sec, 0));
      all.push_back(Selected.back());
    }
    Edit([&] {
      // Multi-selection is on only while the commands are selected, and is off again before the
      // editor opens.
      Store->MultiSelect = true;
      for (TCustomCommand* c : all) c->SetSelected(true);
      Store->MultiSelect = false;
    });
    ASSERT_TRUE(Editor()->Execute(Edited));
  }
  // Selects the edited command again by its GUID. Needed after a test writes into the record of an
  // open editor, because the form still holds the values it loaded earlier.
  void Reload() { Editor()->SelectCommandToEdit(-1, Edited->CommandGUID()); }
  TSP* Edited = nullptr;
  std::vector<TSP*> Selected;
};

TEST_F(SetParametersEditor, AbsoluteLinksKeepTheTargetRelativeOnesTheOffset) {
  struct Case {
    bool Absolute;
    int32_t Want;
  };
  // The edited command on 5 with offset 2 points at 7. Absolute gives the command on 9 the offset
  // 7 - 9 = -2; relative copies the 2, which makes its target 11.
  for (const Case c : {Case{true, -2}, Case{false, 2}}) {
    Selected.clear();
    Open();
    Form()->CheckBox_ConnectToObject_Used->click();
    Form()->SpinEdit_ConnectToObject->setValue(2);
    Tick(c.Absolute ? Form()->CheckBox_Selected_ConnectedToTrack_Absolute
                    : Form()->CheckBox_Selected_ConnectedToTrack_Relative,
         true);
    Editor()->TransferToCommands();
    EXPECT_EQ(Edited->FSetParametersStatus.ConnectedToObject, 2);
    EXPECT_EQ(Selected[0]->FSetParametersStatus.ConnectedToObject, c.Want) << c.Absolute;
    QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
  }
}

TEST_F(SetParametersEditor, TheNoLinkValueStaysItselfAndShowsNotConnected) {
  Open();
  // The second command starts linked while the edited one is not. The absolute transfer must
  // detach it by copying NoLink as it is, not shifted by 5 - 9 = -4.
  Selected[0]->FSetParametersStatus.ConnectedToObject = 4;
  Tick(Form()->CheckBox_Selected_ConnectedToTrack_Absolute, true);
  Editor()->TransferToCommands();
  EXPECT_EQ(Selected[0]->FSetParametersStatus.ConnectedToObject, NoLink);
  EXPECT_EQ(Edited->FSetParametersStatus.ConnectedToObject, NoLink);
  Form()->Alles_Anzeigen(Form());
  EXPECT_EQ(Form()->Label_ConnectToObjectInfo->text(), QStringLiteral("= not connected"));
}

TEST_F(SetParametersEditor, UnlinkedCommandsUnderAutoUpdateMakeNoStepAndNoDeviceFlag) {
  Open();
  // Both absolute boxes are ticked while neither command is linked. A shift of the no-link value
  // would make every automatic pass see a change and write a step.
  Tick(Form()->CheckBox_Selected_ConnectedToTrack_Absolute, true);
  Tick(Form()->CheckBox_Selected_Textures_CoordinateDeviceToUse_Absolute, true);
  ASSERT_TRUE(Form()->CheckBox_AutoUpdate->isChecked());
  // One second of idle steps, 200 ms apart: five transfer passes.
  for (int64_t t = 1000; t <= 2000; t += 200) Form()->IdleAction(Form(), t);
  EXPECT_EQ(Selected[0]->FSetParametersStatus.ConnectedToObject, NoLink);
  EXPECT_TRUE(UndoOwner.Steps.isEmpty()) << UndoOwner.Steps.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(Devices.SetParameters.empty());
  // A real change after the quiet passes. Without it the empty lists above could also mean that
  // the automatic transfer never ran.
  Form()->SpinEdit_DrawOrder->setValue(7);
  Form()->IdleAction(Form(), 2400);
  EXPECT_EQ(Edited->FSetParametersStatus.DrawOrder, 7) << "the auto update does run";
}

TEST_F(SetParametersEditor, ARelativeDrawOrderMovesEverySelectedCommandByTheStep) {
  Open({10, 20});
  // These orders are written after Open, so Reload has to bring the 3 into the form before the
  // spin box moves; the step is counted from the value shown.
  Edited->FSetParametersStatus.DrawOrder = 3;
  Selected[0]->FSetParametersStatus.DrawOrder = 10;
  Selected[1]->FSetParametersStatus.DrawOrder = 20;
  Reload();
  Tick(Form()->CheckBox_Selected_DrawOrder_Relative, true);
  // Two moves, 3 to 4 and 4 to 5, add up to a step of 2. The others then go from 10 to 12 and from
  // 20 to 22 and keep their distances.
  Form()->SpinEdit_DrawOrder->setValue(4);
  Form()->SpinEdit_DrawOrder->setValue(5);
  EXPECT_EQ(Form()->DrawOrderDelta, 2);
  Editor()->TransferToCommands();
  EXPECT_EQ(Edited->FSetParametersStatus.DrawOrder, 5);
  EXPECT_EQ(Selected[0]->FSetParametersStatus.DrawOrder, 12);
  EXPECT_EQ(Selected[1]->FSetParametersStatus.DrawOrder, 22);
  // The transfer uses up the step. If it stayed at 2, the next pass would move the other commands
  // again.
  EXPECT_EQ(Form()->DrawOrderDelta, 0);
  // Each changed command's device is told once, in no particular order.
  std::vector<int32_t> told = Devices.SetParameters;
  std::sort(told.begin(), told.end());
  EXPECT_EQ(told, (std::vector<int32_t>{5, 10, 20}));
  // A lone minus sign is no number yet.
  Form()->SpinEdit_DrawOrder->setFocus();
  Form()->SpinEdit_DrawOrder->selectAll();
  // The minus replaces the selected text and leaves an unfinished entry, so no step may be counted
  // and the transfer has nothing to write.
  QTest::keyClicks(Form()->SpinEdit_DrawOrder, QStringLiteral("-"));
  EXPECT_EQ(Form()->DrawOrderDelta, 0);
  EXPECT_FALSE(Editor()->TransferToCommands());
}

TEST_F(SetParametersEditor, ATransferCarriesOnlyTheStageShownAndAStageChangeUnticksItsBoxes) {
  Open();
  // The boxes are ticked for stage 3 and must be cleared on the way to stage 4. Left ticked, they
  // would send stage 4 settings to the other commands unasked.
  Form()->ComboBox_TexLevel->setCurrentIndex(3);
  Tick(Form()->CheckBox_Selected_Textures_Filter, true);
  Tick(Form()->CheckBox_Selected_Textures_Addressing, true);
  Form()->ComboBox_TexLevel->setCurrentIndex(4);
  EXPECT_FALSE(Form()->CheckBox_Selected_Textures_Filter->isChecked());
  EXPECT_FALSE(Form()->CheckBox_Selected_Textures_Addressing->isChecked());
  EXPECT_EQ(Form()->TexLevel, 4);
  Tick(Form()->CheckBox_Selected_Textures_Filter, true);
  Form()->ComboBox_Textures_Filter->setCurrentIndex(2);
  // Sends the signal a user's choice would send; setCurrentIndex alone does not emit activated.
  emit Form()->ComboBox_Textures_Filter->activated(2);
  EXPECT_EQ(Form()->NewSetParametersStatus.TexFilter[4], 2);
  Editor()->TransferToCommands();
  for (TSP* c : {Edited, Selected[0]}) {
    EXPECT_EQ(c->FSetParametersStatus.TexFilter[4], 2);
    // The stages not shown keep the default filter of 8, including stage 3, whose box was ticked
    // earlier.
    for (int32_t t : {0, 3, 5, 9}) EXPECT_EQ(c->FSetParametersStatus.TexFilter[t], 8) << t;
  }
  EXPECT_EQ(Editor()->mMaskTextureStage, 4) << "the stage shown survives the dialog";
}

TEST_F(SetParametersEditor, DefaultAllGivesEveryStageItsDefaults) {
  Edited = Make<TSP>(5, Sec, 0);
  for (int32_t t = 0; t < TSP::Stages; ++t) {
    // 1, 0 and 7 all differ from the defaults, so every stage has to be rewritten for the checks
    // below to hold.
    Edited->FSetParametersStatus.TexFilter[t] = 1;
    Edited->FSetParametersStatus.TexAddressU[t] = 0;
    Edited->FSetParametersStatus.UsedMaskCoords[t] = 7;
  }
  ASSERT_TRUE(Editor()->Execute(Edited));
  QTest::mouseClick(Form()->Button_Default_Textures_AllStages, Qt::LeftButton);
  for (int32_t t = 0; t < TSP::Stages; ++t) {
    // No transfer is called here: the click alone brings the defaults into the record.
    EXPECT_EQ(Edited->FSetParametersStatus.TexFilter[t], 8) << t;
    EXPECT_EQ(Edited->FSetParametersStatus.TexAddressU[t], 2) << t;
    // Stage 1 is the exception: its default is a link with offset 0, while the other stages
    // default to no link.
    EXPECT_EQ(Edited->FSetParametersStatus.UsedMaskCoords[t], t == 1 ? 0 : NoLink) << t;
  }
}

TEST_F(SetParametersEditor, TheUsedListsAreCutToTheirRoom) {
  Open();
  // Adds more rows than the record can hold: 12 modifiers are cut to 10 and 9 lights to 8. The
  // transfer has to cap the counts so that it does not write past the arrays.
  for (int i = 0; i < 12; ++i) QTest::mouseClick(Form()->Button_AddModifier, Qt::LeftButton);
  for (int i = 0; i < 9; ++i) QTest::mouseClick(Form()->Button_AddLight, Qt::LeftButton);
  // The CS button acts on the current row, so row 0 is chosen first; light 1 then shows that no
  // other row was marked.
  Form()->ListBox_UsedLights->setCurrentRow(0);
  QTest::mouseClick(Form()->Button_LightCS, Qt::LeftButton);
  Editor()->TransferToCommands();
  const TQMT_SetParametersStatus& s = Edited->FSetParametersStatus;
  ASSERT_EQ(s.UsedModifiers.ModifiersCount, 10);
  // The rows follow the selection from relative 0 on.
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(s.UsedModifiers.Modifiers[i].Relative, i);
  ASSERT_EQ(s.UsedLights.LightsCount, 8);
  EXPECT_TRUE(s.UsedLights.Lights[0].CS);
  EXPECT_FALSE(s.UsedLights.Lights[1].CS);
  EXPECT_EQ(Selected[0]->FSetParametersStatus.UsedModifiers.ModifiersCount, 0) << "its boxes are not ticked";
}

TEST_F(SetParametersEditor, LabelsLogicOpAndTheStageWheel) {
  Open();
  // 5 + 295 = 300 lies just past the highest address of 299, so the label has to name the fallback
  // instead of a plain device.
  Form()->SpinEdit_Rendertarget_Object->setValue(295);
  Form()->Alles_Anzeigen(Form());
  EXPECT_EQ(Form()->Label_ConnectToRendertargetInfo->text(), QStringLiteral("= device[300] Out of range -> Screen"));

  Tick(Form()->CheckBox_Blending_LogicOp, true);
  // Blending is on from the start, which is why the tick must not reach the status. The box itself
  // is cleared only by the display pass that follows.
  ASSERT_TRUE(Form()->CheckBox_Blending_BlendingEnabled->isChecked());
  EXPECT_FALSE(Form()->NewSetParametersStatus.BS_RT_LogicOpEnable) << "a logic operation excludes blending";
  Form()->Alles_Anzeigen(Form());
  EXPECT_FALSE(Form()->CheckBox_Blending_LogicOp->isChecked());

  // Brings the page with the stage combo to the front before wheel events are sent to it.
  Form()->PageControl_Editor->setCurrentWidget(Form()->TabSheet_MaskTextureSettings);
  auto wheel = [&](int Delta) {
    // A delta of 120 is one notch of a common mouse wheel. Negative turns go to the next stage,
    // positive ones to the previous.
    QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(Form()->ComboBox_TexLevel, &e);
  };
  // Stage 9 is the upper end, so a further turn must stay there instead of wrapping to 0; one turn
  // back gives 8. The same holds at stage 0, the one entry here labelled Image rather than Mask.
  Form()->ComboBox_TexLevel->setCurrentIndex(9);
  wheel(-120);
  EXPECT_EQ(Form()->ComboBox_TexLevel->currentText(), QStringLiteral("Mask[9]"));
  wheel(120);
  EXPECT_EQ(Form()->TexLevel, 8);
  Form()->ComboBox_TexLevel->setCurrentIndex(0);
  wheel(120);
  EXPECT_EQ(Form()->ComboBox_TexLevel->currentText(), QStringLiteral("Image[0]"));
}

}  // namespace
