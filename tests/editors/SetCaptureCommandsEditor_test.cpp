// The capture-commands editor edits the edited command's rule list in place. Faults it guards
// against: an element written without the capture manager's list lock while the render thread
// reads it, a variable count that is no integer raising, unreadable texts overwriting stored
// values, and edits reaching the lists of other selected commands.

#include "CommandEditorsTestSupport.h"

#include "editors/LumaVISOSetCaptureCommandsCommandEditor.h"
#include "timeline/MehrSpur_Component_Types.h"
#include "ui/QMT_Components.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureInput.h"
#include "visual_tracks/LumaVISO_InteractivityCommands.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace edtest;
using TElementFrame = TFrame_LumaVISOSetCaptureCommands_ElementEditor;

// Answers the command selector without a dialog. A filled Chosen plays a confirmed choice, an
// empty one a cancelled dialog. Both out parameters are written either way, so the caller has to
// go by the return value.
struct TFakeSelector final : ITimelineServicesHook {
  QString Chosen;
  bool ShowCommandSelector(QString& DotString, QString& Description) override {
    DotString = Chosen;
    Description = QStringLiteral("chosen");
    return !Chosen.isEmpty();
  }
};

class SetCaptureCommandsEditor : public EditorStore {
 protected:
  void SetUp() override {
    EditorStore::SetUp();
    // The command class and the timeline keep plain pointers to these two fixture members, so both
    // registrations last only from here to TearDown.
    TLumaVISOGlobalSetCaptureCommandsCommand::SetCaptureInputCommandsManager(&Manager);
    SetTimelineServicesHook(&Selector);
  }
  void TearDown() override {
    // The base class is torn down while the hook and the manager are still registered. Both
    // pointers are cleared afterwards, before the fixture object and its members are destroyed, so
    // no later test meets a dangling pointer.
    EditorStore::TearDown();
    SetTimelineServicesHook(nullptr);
    TLumaVISOGlobalSetCaptureCommandsCommand::SetCaptureInputCommandsManager(nullptr);
  }
  // Numbers the inputs 10, 11, 12 and so on, so that a test can tell which element survived a
  // deletion and which list was touched.
  TLumaVISOGlobalSetCaptureCommandsCommand* Captures(int64_t Start, int32_t Elements) {
    auto* c = Make<TLumaVISOGlobalSetCaptureCommandsCommand>(0, Start, Sec);
    for (int32_t i = 0; i < Elements; ++i) c->CaptureInputCommandList()->Add()->FInput_ID = 10 + i;
    return c;
  }
  TLumaVISOSetCaptureCommandsCommandEditor* Editor() { return SetCaptureCommandsCommandEditor(); }
  TForm_LumaVISOSetCaptureCommandsCommandEditor* Form() { return Editor()->Form(); }
  TElementFrame* Frame(int32_t I) { return Form()->CaptureInputCommandsFrames.at(size_t(I)); }
  void Open(TCustomCommand* C) {
    ASSERT_EQ(CommandEditorFor(C), Editor());
    ASSERT_TRUE(Editor()->Execute(C));
  }
  // Typed and left, as the operator does.
  static void Enter(QLineEdit* E, const QString& Text) {
    // QLineEdit does not emit editingFinished on setText, so the signal is sent by hand; without
    // it the frame would not hear that the entry is complete.
    E->setText(Text);
    emit E->editingFinished();
  }

  TQMT_CaptureInputCommandsManager Manager;
  TFakeSelector Selector;
};

TEST_F(SetCaptureCommandsEditor, AnAddedElementShowsTheDefaults) {
  auto* c = Captures(Sec, 0);
  Open(c);
  QTest::mouseClick(Form()->Button_Add_Element, Qt::LeftButton);
  // The click only records a request. The list grows in TransferToCommands, and the frames follow
  // it there.
  EXPECT_EQ(c->CaptureInputCommandList()->Count(), 0) << "added by the next pass";
  EXPECT_TRUE(Editor()->TransferToCommands());
  ASSERT_EQ(c->CaptureInputCommandList()->Count(), 1);
  ASSERT_EQ(Form()->CaptureInputCommandsFrames.size(), 1u);
  TElementFrame* f = Frame(0);
  // Comparing texts rather than numbers pins the format as well: positions and sizes show five
  // decimals, times are whole milliseconds and the unset ID shows as -1.
  const std::pair<QLineEdit*, const char*> texts[] = {
      {f->MouseUpDownEdit_ID, "-1"},
      {f->MouseUpDownEdit_Position_X, "-0.05000"},
      {f->MouseUpDownEdit_Position_Radius_Y, "0.05000"},
      {f->MouseUpDownEdit_MinSize_X, "0.00000"},
      {f->MouseUpDownEdit_MaxSize_Y, "1.00000"},
      {f->MouseUpDownEdit_Lifetime, "1000"},
      {f->MouseUpDownEdit_Input_AreaMin_x, "-0.50000"},
      {f->MouseUpDownEdit_Input_AreaMax_y, "0.50000"},
      {f->MouseUpDownEdit_Trigger_Offset, "100"},
      {f->MouseUpDownEdit_Trigger_ReTriggerDelay, "1000"},
      {f->MouseUpDownEdit_StopTrigger_Delay, "0"},
      {f->MouseUpDownEdit_StopTrigger_FadeOut, "1000"},
      {f->MouseUpDownEdit_MotionCommandOffsetMS, "100"},
  };
  for (const auto& [edit, want] : texts) EXPECT_EQ(edit->text(), QString::fromLatin1(want)) << edit->objectName().toStdString();
  EXPECT_TRUE(f->CheckBox_Reassignable->isChecked());
  EXPECT_TRUE(f->CheckBox_IgnoreInputAge->isChecked());
  for (QComboBox* b : {f->ComboBox_MotionInputCommandType, f->ComboBox_MotionOutputCommandType,
                       f->ComboBox_InteractivityValueCalcType, f->ComboBox_Command_InputVarOp})
    EXPECT_EQ(b->currentIndex(), 0) << b->objectName().toStdString();
  EXPECT_EQ(f->ComboBox_MotionOutputCommandType->count(), 30);
  EXPECT_EQ(f->ComboBox_MotionInputCommandType->itemText(17), QStringLiteral("Max Y"));
  EXPECT_EQ(f->GroupBox_ElementContent->title(), QStringLiteral("Command[0]"));
  // The first transfer used up the request. If it stayed pending, each further pass would add
  // another element.
  EXPECT_FALSE(Editor()->TransferToCommands()) << "one request, one element";
}

TEST_F(SetCaptureCommandsEditor, DeletingAndEditingReachOnlyTheEditedList) {
  // The edited list starts with IDs 10, 11, 12 and the other one with 10. Deleting the middle
  // element, typing 7 into the first and adding one gives 7, 12 and a new element: 3 - 1 + 1 = 3.
  auto* a = Captures(Sec, 3);
  auto* b = Captures(3 * Sec, 1);
  Select({a, b});
  Open(a);
  // Taken before the deletion, so the later comparison by pointer shows that the third element
  // moves up as the same object and is not rebuilt.
  TQMT_CaptureInputCommand* third = a->CaptureInputCommandList()->Commands(2);
  // The deletion, the typed ID and the added element all come before one transfer, so the pass has
  // to handle them together without mixing up the indices.
  Frame(1)->MI_Deletethiselement->trigger();
  Enter(Frame(0)->MouseUpDownEdit_ID, QStringLiteral("7"));
  QTest::mouseClick(Form()->Button_Add_Element, Qt::LeftButton);
  EXPECT_TRUE(Editor()->TransferToCommands());
  TQMT_CaptureInputCommandList* list = a->CaptureInputCommandList();
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Commands(0)->FInput_ID, 7);
  EXPECT_EQ(list->Commands(1), third);
  ASSERT_EQ(Form()->CaptureInputCommandsFrames.size(), 3u);
  // Titles are numbered by the present position, so the frame that now shows the former third
  // element must read Command[1].
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(Frame(i)->GroupBox_ElementContent->title(), QStringLiteral("Command[%1]").arg(i));
  EXPECT_EQ(Frame(1)->Assigned_Element, third);
  EXPECT_FALSE(Frame(0)->CheckBox_Selected_Element->isEnabled());
  ASSERT_EQ(b->CaptureInputCommandList()->Count(), 1);
  // The second command is selected too, but its list keeps its one element and that element's ID.
  EXPECT_EQ(b->CaptureInputCommandList()->Commands(0)->FInput_ID, 10);
}

TEST_F(SetCaptureCommandsEditor, UnreadableTextsKeepTheStoredValues) {
  auto* c = Captures(Sec, 1);
  TQMT_CaptureInputCommand* e = c->CaptureInputCommandList()->Commands(0);
  // The stored 0.4 differs from the default of 0.5, so the check on y tells a kept value from one
  // reset to its default.
  e->FInput_AreaMax = {0.5f, 0.4f};
  // Starts at 3 because -5 is a readable number: it is cut to 0 and written, whereas an unreadable
  // text would have left the 3.
  e->FCommandAddress = 3;
  Open(c);
  TElementFrame* f = Frame(0);
  Enter(f->MouseUpDownEdit_Position_X, QStringLiteral("abc"));
  Enter(f->MouseUpDownEdit_Command_Address, QStringLiteral("-5"));
  Enter(f->MouseUpDownEdit_Input_AreaMax_x, QStringLiteral("0.25"));
  // The two halves of the point are read separately: x takes 0.25 while the unreadable y keeps its
  // stored 0.4.
  Enter(f->MouseUpDownEdit_Input_AreaMax_y, QStringLiteral("x"));
  // A time may be typed as minutes and seconds; 0:02.5 is stored as 2500 ms.
  Enter(f->MouseUpDownEdit_Lifetime, QStringLiteral("0:02.5"));
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_EQ(e->FInput_StartPosition_Min.x, -0.05f);
  EXPECT_EQ(e->FCommandAddress, 0);
  EXPECT_EQ(e->FInput_AreaMax, (TQMT_Point2f{0.25f, 0.4f}));
  EXPECT_EQ(e->FInput_LifetimeMS, 2500);
}

TEST_F(SetCaptureCommandsEditor, TheSelectorAppendsOneBlankApart) {
  Selector.Chosen = QStringLiteral(".START");
  auto* c = Captures(Sec, 1);
  Open(c);
  QLineEdit* edit = Frame(0)->Edit_Trigger_ExecuteCommands;
  // The three starting texts cover a missing blank, a blank already there and an empty field. The
  // first two must both give "A .START", and the empty field gets no leading blank.
  for (const char* before : {"A", "A ", ""}) {
    edit->setText(QString::fromLatin1(before));
    QTest::mouseDClick(edit, Qt::LeftButton);
    EXPECT_EQ(edit->text(), *before ? QStringLiteral("A .START") : QStringLiteral(".START")) << before;
  }
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_EQ(c->CaptureInputCommandList()->Commands(0)->FExecuteString, QStringLiteral(".START"));
  // With nothing chosen the hook returns false, and the field has to stay as it was.
  Selector.Chosen.clear();
  QTest::mouseDClick(Frame(0)->Edit_Trigger_ExecuteCommandsAtLifeEnd, Qt::LeftButton);
  EXPECT_EQ(Frame(0)->Edit_Trigger_ExecuteCommandsAtLifeEnd->text(), QString()) << "nothing chosen";
}

TEST_F(SetCaptureCommandsEditor, TheVariableCountGrowsWithZerosShrinksAndKeepsItsMarkOnAWrongText) {
  auto* c = Captures(Sec, 1);
  TQMT_CaptureInputCommandList* list = c->CaptureInputCommandList();
  list->SetVariablesCount(4);
  // Fills the variables with 1, 2, 3, 4. InputVars(1) then serves as a witness: it must read 2
  // after each resize, as index 1 exists at every count used here.
  for (int32_t i = 0; i < 4; ++i) list->SetInputVars(i, i + 1);
  Open(c);
  TMouseUpDownEdit* count = Form()->MouseUpDownEdit_NumVariables;
  EXPECT_EQ(count->text(), QStringLiteral("4"));
  struct Case {
    const char* Text;
    int32_t Want;
  };
  // The cases build on each other. 4 grows to 6, the unreadable text leaves 6, and 2 shrinks the
  // list.
  for (const Case k : {Case{"6", 6}, Case{"x", 6}, Case{"2", 2}}) {
    count->setText(QString::fromLatin1(k.Text));
    // The Return key commits the entry, which setText alone does not do.
    QTest::keyClick(count, Qt::Key_Return);
    Editor()->TransferToCommands();
    ASSERT_EQ(list->VariablesCount(), k.Want) << k.Text;
    EXPECT_EQ(list->InputVars(1), 2);
    // Index 5 exists only while the count is 6. It must be zero there, as it was added by the
    // growth and never set.
    if (k.Want == 6) EXPECT_EQ(list->InputVars(5), 0);
  }
  // Zero and the client data act at once, with no undo step.
  list->Commands(0)->NumberOfClientReferences = 3;
  // Drops the steps made by the count changes, so that the check below speaks for the two buttons
  // alone.
  UndoOwner.Steps.clear();
  QTest::mouseClick(Form()->Button_Zero, Qt::LeftButton);
  QTest::mouseClick(Form()->Button_ResetDynamicData, Qt::LeftButton);
  EXPECT_EQ(list->InputVars(1), 0);
  EXPECT_EQ(list->Commands(0)->NumberOfClientReferences, 0);
  EXPECT_TRUE(UndoOwner.Steps.isEmpty());
  // Unlike the two buttons, this box waits for the transfer before it reaches the list.
  QTest::mouseClick(Form()->CheckBox_ZEROVarsOnActivation, Qt::LeftButton);
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_TRUE(list->ZERO_VarsOnActivate());
}

TEST_F(SetCaptureCommandsEditor, AnElementUpdateWaitsForTheCaptureListLock) {
  auto* c = Captures(Sec, 1);
  Open(c);
  TElementFrame* f = Frame(0);
  // The text is set without editingFinished, so the write is left to the direct Element_DoUpdate
  // call below.
  f->MouseUpDownEdit_ID->setText(QStringLiteral("42"));
  // The two flags order the threads. held is set once the reader owns the lock, and the main
  // thread waits for it, so the update cannot start too early. releasing is set as the last act
  // under the lock.
  std::atomic<bool> held{false}, releasing{false};
  std::thread reader([&] {
    std::scoped_lock lock(Manager.CurrentCommandList_CS());
    held = true;
    // The window in which an update without the lock would write.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Still 10 after the wait: the main thread has had 100 ms to call the update, and a write that
    // ignored the lock would show here as 42.
    EXPECT_EQ(c->CaptureInputCommandList()->Commands(0)->FInput_ID, 10);
    releasing = true;
  });
  while (!held) std::this_thread::yield();
  EXPECT_TRUE(f->Element_DoUpdate());
  // The lock is given up only when the lambda ends, after releasing was set. An update that waited
  // for the lock must therefore find it true. This is an EXPECT because an ASSERT would leave
  // before the join, and destroying a joinable std::thread ends the program.
  EXPECT_TRUE(releasing.load()) << "the update ran while the render side held the lock";
  reader.join();
  EXPECT_EQ(c->CaptureInputCommandList()->Commands(0)->FInput_ID, 42);
}

}  // namespace
