// The input-preset editor frame offscreen: adding, editing, removing and saving, running an
// input with editing off, the name box's reports, and deleting only with the owner's consent.

#include "RemoteFixture.h"
#include "remote/Frame_QMT_CommandsInputsPreset.h"
#include "remote/QMT_RemoteCommand_InputsPreset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace remotetest;

namespace {

// Works the preset editor through its click, edit and idle handlers and reads the outcome from the
// preset itself, the list widget or the reported names. Each test starts from a preset "Show" with
// two inputs, assigned to the frame with editing not yet switched on. The frame works on objects
// that the manager holds, so it is made after them and destroyed before the base fixture tears
// down.
class PresetFrame : public RemoteFixture {
 protected:
  void SetUp() override {
    RemoteFixture::SetUp();
    P = M->FindOrAddInputPreset(QStringLiteral("Show"), true, nullptr);
    P->SetInputsCount(2);
    P->Inputs(0)->SetInputString(QStringLiteral("one"));
    P->Inputs(0)->SetOutputCommand(QStringLiteral(".REC1"));
    P->Inputs(1)->SetInputString(QStringLiteral("two"));
    P->Inputs(1)->SetOutputCommand(QStringLiteral(".REC2 .REC3"));
    F = std::make_unique<TFrame_QMT_CommandsInputsPreset>();
    F->SetManager(M.get());
    // Answers in place of the command menu, so each choice in these tests is the ".REC" row.
    F->CommandSelector = [this] { return M->CommandByCommandStr(QStringLiteral(".REC")); };
    F->OnPresetNameChanged = [this](QObject*, const QString& name) { Reported << name; };
    F->SetAssigned_CommandsInputsPreset(P);
  }
  void TearDown() override {
    F.reset();
    RemoteFixture::TearDown();
  }
  void SetEditing(bool On) {
    // setChecked does not emit clicked(), so the handler is called by hand.
    F->CheckBox_EditInputs->setChecked(On);
    F->CheckBox_EditInputsClick();
  }
  QTreeWidget* List() const { return F->VirtualStringTree_InputsPreset; }
  TQMT_RemoteCommand_InputsPreset* P = nullptr;
  std::unique_ptr<TFrame_QMT_CommandsInputsPreset> F;
  QStringList Reported;
};

TEST_F(PresetFrame, ListsNewestInputFirstAndRunsItWithEditingOff) {
  ASSERT_EQ(List()->topLevelItemCount(), 2);
  EXPECT_EQ(List()->topLevelItem(0)->text(1), QStringLiteral("two"));
  EXPECT_EQ(List()->topLevelItem(0)->text(0), QStringLiteral(".REC2 .REC3"));
  F->VirtualStringTree_InputsPresetDblClick(0, 1);
  // One input may hold several commands parted by a blank, and they run in order.
  EXPECT_EQ(Ran, (QStringList{QStringLiteral(".REC2"), QStringLiteral(".REC3")}));
}

TEST_F(PresetFrame, AddedInputTakesTheChosenCommandAndEditsMarkModified) {
  SetEditing(true);
  EXPECT_TRUE(F->BitBtn_Add->isEnabled());
  F->AddInput();
  EXPECT_TRUE(F->ChangedData());
  ASSERT_EQ(P->InputsCount(), 3);
  ASSERT_EQ(List()->topLevelItemCount(), 3);
  // The new input was unassigned: the menu's command replaced that text; the others keep theirs.
  EXPECT_EQ(P->Inputs(2)->OutputCommand(), QStringLiteral(".REC"));
  EXPECT_EQ(P->Inputs(1)->OutputCommand(), QStringLiteral(".REC2 .REC3"));
  EXPECT_EQ(P->Inputs(2)->OutputCommandName(), QStringLiteral("Records"));
  // One with a command gets the chosen one appended after a blank.
  F->VirtualStringTree_InputsPresetDblClick(2, 0);
  EXPECT_EQ(P->Inputs(0)->OutputCommand(), QStringLiteral(".REC1 .REC"));
  // With three inputs the middle line is Inputs(1) whichever way the list is read.
  List()->topLevelItem(1)->setText(1, QStringLiteral("deux"));
  EXPECT_EQ(P->Inputs(1)->InputString(), QStringLiteral("deux"));
}

TEST_F(PresetFrame, RemovingTwoSelectedLinesDeletesBoth) {
  SetEditing(true);
  List()->topLevelItem(0)->setSelected(true);
  List()->topLevelItem(1)->setSelected(true);
  // Removing one input can shift the index of the other, so both lines have to be gone, not one
  // line and its neighbour.
  F->DeleteInput();
  EXPECT_EQ(P->InputsCount(), 0);
  EXPECT_TRUE(F->ChangedData());
  // The preset is already empty; the list is counted after an idle pass.
  F->IdleAction(nullptr, 0);
  EXPECT_EQ(List()->topLevelItemCount(), 0);
}

TEST_F(PresetFrame, SaveWritesUnderTheTypedName) {
  SetEditing(true);
  F->ComboBox_PresetName->setEditText(QStringLiteral("Renamed"));
  F->SavePreset();
  // The typed name reaches the preset when it is saved, and the file is written under the new
  // name.
  EXPECT_EQ(P->PresetName(), QStringLiteral("Renamed"));
  EXPECT_TRUE(QFile::exists(InputPresetFileName(QStringLiteral("Renamed"))));
  EXPECT_FALSE(F->ChangedData());
}

TEST_F(PresetFrame, EnterReportsEvenTheSameNameLeavingDoesNot) {
  F->ComboBox_PresetName->setEditText(QStringLiteral("Show"));
  // Leaving the box reports a name only when it differs from the preset's.
  F->ComboBox_PresetNameExit();
  EXPECT_TRUE(Reported.isEmpty());
  // A real Enter in the box's edit reports once (the edit ignores it, so the box sees it too).
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(F->ComboBox_PresetName->lineEdit(), &enter);
  EXPECT_EQ(Reported, QStringList{QStringLiteral("Show")});
  F->ComboBox_PresetName->setEditText(QStringLiteral("Other"));
  F->ComboBox_PresetNameExit();
  EXPECT_EQ(Reported.last(), QStringLiteral("Other"));
}

TEST_F(PresetFrame, DeleteNeedsTheOwnersConsent) {
  // With no OnAllowDeletion set the answer counts as no, so the preset stays assigned and in the
  // manager.
  F->MI_DeleteThisPresetClick();
  EXPECT_EQ(F->Assigned_CommandsInputsPreset(), P);
  EXPECT_EQ(M->InputPresetsCount(), 1);
  F->OnAllowDeletion = [](const QString&) { return true; };
  F->MI_DeleteThisPresetClick();
  EXPECT_EQ(F->Assigned_CommandsInputsPreset(), nullptr);
  EXPECT_EQ(M->InputPresetsCount(), 0);
  // Deleting leaves the frame without a preset, which it reports once as "unnamed"; the refused
  // attempt reported nothing.
  EXPECT_EQ(Reported, QStringList{QStringLiteral("unnamed")});
}

}  // namespace
