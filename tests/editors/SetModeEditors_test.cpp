// The light, fog and shader set-parameters editors. The light's attachment is relative to its own address, so an
// absolute transfer must keep every selected light on the edited light's target, and the
// no-link value must stay itself instead of being shifted into a wrong link. The devices must
// be told to update only when their command changed.

#include "CommandEditorsTestSupport.h"

#include "editors/LumaVISO_SetModeCommandEditors.h"
#include "editors/LumaVISO_ShaderSetParametersCommandEditor.h"
#include "visual_tracks/LumaVISO_ShaderSetParametersCommand.h"
#include "visual_tracks/LumaVISO_LightFogModeCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

namespace {

using namespace edtest;
// A reserved value, not an offset: it must be passed on unchanged and never take part in address
// arithmetic.
constexpr int32_t NoLink = TLumaVISODuzevSetParametersCommand::NoConnection;

class LightEditor : public EditorStore {
 protected:
  TLumaVISODuzevSetModeCommandEditor* Editor() { return DuzevSetModeCommandEditor(); }
  TForm_LumaVISODuzevSetModeCommandEditor* Form() { return Editor()->Form(); }
  // A light on 10 attached at offset 3 (target 13), a second selected light on 12.
  void Open(int32_t Link = 3, int32_t OtherLink = NoLink) {
    Edited = Make<TLumaVISODuzevSetParametersCommand>(10, Sec, 0);
    Other = Make<TLumaVISODuzevSetParametersCommand>(12, Sec, 0);
    // The links are written straight into the commands before Execute, so the form loads them as
    // the stored state.
    Edited->FConnectedToObject = Link;
    Other->FConnectedToObject = OtherLink;
    Select({Edited, Other});
    ASSERT_TRUE(Editor()->Execute(Edited));
  }
  TLumaVISODuzevSetParametersCommand* Edited = nullptr;
  TLumaVISODuzevSetParametersCommand* Other = nullptr;
};

TEST_F(LightEditor, AbsoluteKeepsTheTargetRelativeKeepsTheOffset) {
  struct Case {
    bool Absolute;
    int32_t Want;
  };
  // The edited light on 10 with offset 3 points at 13. Absolute gives the light on 12 the offset
  // 13 - 12 = 1, hence the same target; relative copies the 3, so that light points at 15. The
  // edited light keeps 3 in both cases.
  for (const Case c : {Case{true, 1}, Case{false, 3}}) {
    Open();
    Tick(c.Absolute ? Form()->CheckBox_Selected_ConnectedToObject_Absolute
                    : Form()->CheckBox_Selected_ConnectedToObject_Relative,
         true);
    Editor()->TransferToCommands();
    EXPECT_EQ(Other->FConnectedToObject, c.Want) << (c.Absolute ? "absolute" : "relative");
    EXPECT_EQ(Edited->FConnectedToObject, 3);
    // Closes the dialog before the next pass makes a fresh pair of lights, so nothing ticked in
    // the first case carries on in an open form.
    QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
  }
}

TEST_F(LightEditor, DetachingWithAbsoluteDetachesEverySelectedLight) {
  // Both lights start linked, to 13 and 17, so the transfer has to change both records to detach
  // them.
  Open(3, 5);
  Tick(Form()->CheckBox_Selected_ConnectedToObject_Absolute, true);
  Tick(Form()->CheckBox_DuzevConnected, false);
  EXPECT_EQ(Form()->ConnectedToObject, NoLink);
  Editor()->TransferToCommands();
  EXPECT_EQ(Edited->FConnectedToObject, NoLink);
  // Treated as an offset, the value would become -999999 + 10 - 12 = -1000001, which no longer
  // equals NoLink and would count as a link.
  EXPECT_EQ(Other->FConnectedToObject, NoLink) << "not -999999 shifted by the address difference";
  // The label and the enabled state are brought up to date by the display pass, so it runs before
  // they are read.
  Form()->Alles_Anzeigen(Form());
  EXPECT_EQ(Form()->Label_DuzevConnectionInfo->text(), QStringLiteral(" not connected"));
  EXPECT_FALSE(Form()->SpinEdit_ConnectedToObject->isEnabled());
}

TEST_F(LightEditor, TwoUnlinkedLightsStayUnlinkedWithoutAStep) {
  Open(NoLink, NoLink);
  Tick(Form()->CheckBox_Selected_ConnectedToObject_Absolute, true);
  // Both lights already hold NoLink, so the absolute transfer finds nothing to write: it returns
  // false and leaves no undo entry.
  EXPECT_FALSE(Editor()->TransferToCommands());
  EXPECT_EQ(Other->FConnectedToObject, NoLink);
  EXPECT_TRUE(After().isEmpty());
  ASSERT_EQ(Devices.Duzev.size(), 2u);
  // Each pair is a device address and whether its command changed. Both devices are still told,
  // but with false, so neither is asked to update.
  EXPECT_EQ(Devices.Duzev[0], std::make_pair(10, false));
  EXPECT_EQ(Devices.Duzev[1], std::make_pair(12, false));
}

TEST_F(LightEditor, BoxesUntickEachOtherAndTheSpinStopsAtTheAddressRange) {
  Open();
  Tick(Form()->CheckBox_Selected_ConnectedToObject_Absolute, true);
  // Ticks the boxes in both orders, because each one has to clear the other; with both set the
  // transfer would have two rules for one link.
  Tick(Form()->CheckBox_Selected_ConnectedToObject_Relative, true);
  EXPECT_FALSE(Form()->CheckBox_Selected_ConnectedToObject_Absolute->isChecked());
  Tick(Form()->CheckBox_Selected_ConnectedToObject_Absolute, true);
  EXPECT_FALSE(Form()->CheckBox_Selected_ConnectedToObject_Relative->isChecked());
  Form()->SpinEdit_ConnectedToObject->setValue(400);
  // Offsets stop at 299 on either side of zero, the widest distance between two addresses from 0
  // to 299.
  EXPECT_EQ(Form()->SpinEdit_ConnectedToObject->value(), 299);
  Form()->SpinEdit_ConnectedToObject->setValue(-400);
  EXPECT_EQ(Form()->SpinEdit_ConnectedToObject->value(), -299);
  Form()->SpinEdit_ConnectedToObject->setValue(3);
  Form()->Alles_Anzeigen(Form());
  // The label shows the target, not the offset: 10 + 3 = 13.
  EXPECT_EQ(Form()->Label_DuzevConnectionInfo->text(), QStringLiteral("= device[13]"));
}

TEST_F(LightEditor, TheDeviceUpdatesOnlyWhenItsCommandChanged) {
  Open();
  // The enum value doubles as the row number, so the list's order has to match the enum.
  Form()->ListBox_DuzevType->setCurrentRow(ltSpot);
  Editor()->TransferToCommands();
  EXPECT_EQ(Edited->FDuzevType, ltSpot);
  EXPECT_EQ(Other->FDuzevType, ltDirectional) << "its box is not ticked";
  ASSERT_EQ(Devices.Duzev.size(), 2u);
  // Only the edited light changed, so only address 10 gets true. The other light is selected, but
  // without a ticked box it receives nothing.
  EXPECT_EQ(Devices.Duzev[0], std::make_pair(10, true));
  EXPECT_EQ(Devices.Duzev[1], std::make_pair(12, false));
  ASSERT_EQ(After().size(), 1);
  EXPECT_TRUE(After().first().endsWith(QStringLiteral("at address 10]: "))) << After().first().toStdString();
}

class FogEditor : public EditorStore {};

TEST_F(FogEditor, TypesAndRangeFogReachTheSelectedFogs) {
  auto* fog = Make<TLumaVISOFogSetParametersCommand>(2, Sec, 0);
  auto* other = Make<TLumaVISOFogSetParametersCommand>(3, Sec, 0);
  // Both fogs are selected, but only the type has its box ticked below. The type must therefore
  // reach both, while the range setting stays with the edited fog.
  Select({fog, other});
  TLumaVISOFogSetModeCommandEditor* e = FogSetModeCommandEditor();
  ASSERT_TRUE(e->Execute(fog));
  QStringList items;
  for (int i = 0; i < e->Form()->ListBox_FogType->count(); ++i) items << e->Form()->ListBox_FogType->item(i)->text();
  // Pins the texts and their order; the row is set by enum value below, so Linear-fog has to stay
  // at the place of ftLINEAR.
  EXPECT_EQ(items, (QStringList{QStringLiteral("No-fog"), QStringLiteral("Exponetial-fog"),
                                QStringLiteral("Exponetial2-fog"), QStringLiteral("Linear-fog")}));
  e->Form()->ListBox_FogType->setCurrentRow(ftLINEAR);
  e->Form()->CheckBox_Selected_FogType->setChecked(true);
  e->Form()->CheckBox_RangeFog->setChecked(true);
  e->TransferToCommands();
  EXPECT_EQ(fog->FFogType, ftLINEAR);
  EXPECT_EQ(other->FFogType, ftLINEAR);
  EXPECT_TRUE(fog->FRangeFog);
  EXPECT_FALSE(other->FRangeFog) << "its box is not ticked";
  ASSERT_EQ(Devices.Fog.size(), 2u);
  EXPECT_EQ(Devices.Fog[0], std::make_pair(2, true));
  // The second fog counts as changed because of its type alone, even though its range setting
  // stayed.
  EXPECT_EQ(Devices.Fog[1], std::make_pair(3, true));
}

}  // namespace

namespace {

// The shader set-parameters class is registered nowhere, so no project holds one: the test
// makes one by its class object.
class ShaderSetParametersEditor : public edtest::EditorStore {};

TEST_F(ShaderSetParametersEditor, ItsRowOpensItsEditorWhoseChannelRowsEditTheFormOnly) {
  auto* c = Make<TLumaVISOShaderSetParametersCommand>(8, edtest::Sec, 0);
  EXPECT_EQ(CommandEditorFor(c), ShaderSetParametersCommandEditor());
  ASSERT_TRUE(OpenCommandEditor(c));
  TForm_LumaVISOShaderSetParametersCommandEditor* f = ShaderSetParametersCommandEditor()->Form();
  ASSERT_EQ(f->ComboBox_ShaderSubtrack_Type[9]->count(), 50);
  EXPECT_EQ(f->ComboBox_ShaderSubtrack_Type[9]->itemText(49), QStringLiteral("SV[49]"));
  EXPECT_EQ(f->ComboBox_ShaderSubtrack_Type[3]->currentText(), QStringLiteral("SV[3]")) << "channel n drives SV[n]";
  EXPECT_EQ(f->ComboBox_ShaderSubtrack_CalcType[0]->itemText(1), QStringLiteral("*"));
  f->ComboBox_ShaderSubtrack_CalcType[2]->setCurrentIndex(1);
  // Qt emits activated only on a choice by the user, so a change made by setCurrentIndex has to be
  // followed by the signal.
  emit f->ComboBox_ShaderSubtrack_CalcType[2]->activated(1);
  EXPECT_EQ(f->ShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[2].DestVarCalcType, svctMultiplicate);
  // The choice sits in the form's status only, so the transfer finds nothing to write and no
  // device is told.
  EXPECT_FALSE(ShaderSetParametersCommandEditor()->TransferToCommands()) << "the record is the form's only";
  EXPECT_TRUE(Devices.SetParameters.empty());
  f->Edit_StartZeit->setText(QStringLiteral("0:00:03"));
  // setText does not emit textEdited either. The start time takes another path than the channel
  // rows: it reaches the command at once, with no transfer, and device 8 is told once.
  emit f->Edit_StartZeit->textEdited(f->Edit_StartZeit->text());
  EXPECT_EQ(c->StartZeit(), 3 * edtest::Sec);
  EXPECT_EQ(Devices.SetParameters, std::vector<int32_t>{8});
}

}  // namespace
