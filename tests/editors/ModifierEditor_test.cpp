// The modifier load-object editor: target, source and addressing reach the selected commands by
// their boxes, a missing picture name never replaces the old one, and after a change the
// modifier device lets its picture go under the rendering lock; a lock not obtained still
// leaves the command written and says in the log why the device was not refreshed.

#include "CommandEditorsTestSupport.h"

#include "editors/LumaVISO_ModifierLoadObjectCommandEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace edtest;

// Holds two modifier commands, both selected: Edited at address 4 is open in the form, Other at 6
// shows what the boxes let through.
class ModifierEditor : public EditorStore {
 protected:
  void Open() {
    Edited = Make<TLumaVISOModifierLoadObjectCommand>(4, Sec, Sec);
    Other = Make<TLumaVISOModifierLoadObjectCommand>(6, Sec, Sec);
    // Other starts with an X addressing that differs from Edited's clamp. If a transfer copied
    // both axes where one was changed, the lost wrap would show it.
    Other->SetImageAddressing(0, iaWrap);
    Select({Edited, Other});
    ASSERT_TRUE(Editor()->Execute(Edited));
  }
  TLumaVISOModifierLoadObjectCommandEditor* Editor() { return ModifierLoadObjectCommandEditor(); }
  TForm_LumaVISOModifierLoadObjectCommandEditor* Form() { return Editor()->Form(); }
  TLumaVISOModifierLoadObjectCommand* Edited = nullptr;
  TLumaVISOModifierLoadObjectCommand* Other = nullptr;
};

TEST_F(ModifierEditor, CombosListEveryTargetSourceAndAddressing) {
  Open();
  EXPECT_EQ(Form()->ComboBox_ModifierImage_Target->count(), 16);
  // The enum value is used directly as the row, so the order of the list has to follow the enum.
  // An entry inserted in only one of them shifts the texts.
  EXPECT_EQ(Form()->ComboBox_ModifierImage_Target->itemText(mitTex2UV), QStringLiteral("Mask 2 texture XY"));
  EXPECT_EQ(Form()->ComboBox_ModifierImage_SourceData->count(), 24);
  EXPECT_EQ(Form()->ComboBox_ModifierImage_SourceData->itemText(misXYZExplodeQuaders),
            QStringLiteral("Manipulation: XYZ-Quader-Explosion"));
  for (QComboBox* c : {Form()->ComboBox_ModifierImageAddressingX, Form()->ComboBox_ModifierImageAddressingY}) {
    ASSERT_EQ(c->count(), 3);
    EXPECT_EQ(c->itemText(0), QStringLiteral("CLAMP"));
    EXPECT_EQ(c->itemText(1), QStringLiteral("WRAP"));
    EXPECT_EQ(c->itemText(2), QStringLiteral("MIRROR"));
  }
}

TEST_F(ModifierEditor, OnlyTheChangedAxisAndTheSharedTargetBoxReachTheSelection) {
  Open();
  Form()->CheckBox_Selected_Addressing->setChecked(true);
  Form()->CheckBox_Selected_Target->setChecked(true);
  // Only Y is changed. The ticked addressing box covers both axes, yet X must be left out because
  // the edited command's X did not change.
  Form()->ComboBox_ModifierImageAddressingY->setCurrentIndex(iaMirror);
  Form()->ComboBox_ModifierImage_SourceData->setCurrentIndex(misXZPipeZ);
  Editor()->TransferToCommands();
  EXPECT_EQ(Other->GetImageAddressing(1), iaMirror);
  EXPECT_EQ(Other->GetImageAddressing(0), iaWrap) << "X keeps its own value";
  EXPECT_EQ(Edited->GetImageAddressing(0), iaClamp);
  EXPECT_EQ(Other->ModifierSource(), misXZPipeZ) << "source shares the target's box";
  EXPECT_EQ(Other->ModifierTarget(), mitPosX);
}

TEST_F(ModifierEditor, AMissingPictureNameRestoresTheOldOne) {
  Open();
  Form()->Edit_ModifierImagefile->setText(Dir + QStringLiteral("/missing.png"));
  // setText emits no editingFinished, so the signal is sent by hand. The old name was empty, and
  // both the edit and the form's field must return to it, leaving the transfer nothing to write
  // and the device untouched.
  emit Form()->Edit_ModifierImagefile->editingFinished();
  EXPECT_EQ(Form()->Edit_ModifierImagefile->text(), QString());
  EXPECT_EQ(Form()->FileNameModifierImage, QString());
  EXPECT_FALSE(Editor()->TransferToCommands());
  EXPECT_TRUE(Devices.Modifier.isEmpty());
}

TEST_F(ModifierEditor, ADeviceRefreshLetsThePictureGoAndGivesTheEnabledStateBack) {
  for (const bool enabled : {true, false}) {
    Devices.Modifier.clear();
    Devices.Enabled = enabled;
    Open();
    Form()->ComboBox_ModifierImage_Target->setCurrentIndex(mitPosZ);
    Editor()->TransferToCommands();
    EXPECT_EQ(Edited->ModifierTarget(), mitPosZ);
    const QString back = enabled ? QStringLiteral("enable") : QStringLiteral("disable");
    // The order matters: the lock comes first, the device is disabled before its picture is
    // emptied, and the earlier enabled state returns before the flags and the unlock. For a device
    // that was off, the fourth entry is a second "disable", not an "enable".
    EXPECT_EQ(Devices.Modifier, (QStringList{QStringLiteral("lock 10000"), QStringLiteral("disable"),
                                             QStringLiteral("empty 4"), back, QStringLiteral("flags 4"),
                                             QStringLiteral("unlock")}))
        << Devices.Modifier.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(Devices.Enabled, enabled);
    QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
  }
}

TEST_F(ModifierEditor, ALockHeldElsewhereStillWritesTheCommandAndSaysWhy) {
  // The refusal is set before the editor opens and holds for the whole test.
  Devices.Lock = false;
  Open();
  lvtest::TLogCapture log;
  Form()->ComboBox_ModifierImageAddressingX->setCurrentIndex(iaWrap);
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_EQ(Edited->GetImageAddressing(0), iaWrap);
  // The failed attempt must be the only entry. Without the lock there may be no disable or empty,
  // and no unlock of something never obtained. The 10000 are milliseconds, the 10 s named in the
  // log.
  EXPECT_EQ(Devices.Modifier, QStringList{QStringLiteral("lock 10000")});
  EXPECT_TRUE(log.Contains(QStringLiteral("the rendering lock was not obtained within 10 s; the modifier device of address 4 is not refreshed")))
      << log.All().toStdString();
}

}  // namespace
