// The command editor dialog (offscreen): position, duration and comment of one command or of
// all selected ones, one undo step per edit, OK, Cancel and the open-editor guard.

#include "TimelineCommands_TestSupport.h"

#include "project/CommandList_Manager_StoreAccess.h"
#include "project/CommandList_Manager_StoreHooks.h"
#include "timeline/CustomCommand_Editor.h"
#include "ui/QMT_Components.h"

#include "common/TestEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tltest;

namespace {

// Drives the command editor through its edits, buttons and methods, then checks the commands, the
// dialog's texts and the undo calls. The fixture gives the store an owner that only notes undo
// descriptions, so the tests here judge how steps are grouped and named, not how they are
// restored. Two small command classes serve as subjects, one with a free duration and one with a
// fixed one. Only one editor can be open at a time, so each test gets its own and drops it before
// the store goes. Two tables at the end cover stepping a digit in a time edit and reading time
// texts.
class TEditCommand;
class TEditCommandClassInfo : public TCommandClassInfoOf<TEditCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 920; }
  int32_t MAXAddress() const override { return 9; }
  // This name appears in the window title and in the undo descriptions, which the tests compare as
  // text.
  QString CommandName() const override { return QStringLiteral("EditCommand"); }
  TCustomCommandClass CommandClass() const override { return this; }
};
class TEditCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    // Built once on the first call, so each later call returns the same address and the pointer
    // can stand for the class.
    static const TEditCommandClassInfo info(QStringLiteral("TEditCommand"), TCustomCommand::StaticClass());
    return &info;
  }
  TEditCommand() = default;
};

class TPointCommand;
class TPointCommandClassInfo : public TCommandClassInfoOf<TPointCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 921; }
  int32_t MAXAddress() const override { return 9; }
  // Makes a duration edit for all selected commands pass over this class.
  bool Dauer_IsFixed() const override { return true; }
  TCustomCommandClass CommandClass() const override { return this; }
};
class TPointCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TPointCommandClassInfo info(QStringLiteral("TPointCommand"), TCustomCommand::StaticClass());
    return &info;
  }
  TPointCommand() = default;
};

// Keeps the descriptions of undo calls, split into before and after states. Nothing is saved or
// restored, so a test can count steps simply by the size of Before.
struct UndoRecorder : ICommandListManagerOwner {
  QStringList Before, After;
  void Undo_Merken(const QString& D, bool IsBefore, bool, bool) override { (IsBefore ? Before : After) << D; }
};

class CommandEditor : public StoreFixture {
 protected:
  ICommandListManagerOwner* Owner() override { return &Undo; }
  void SetUp() override {
    StoreFixture::SetUp();
    Editor = std::make_unique<TCustomCommandEditor>();
  }
  void TearDown() override {
    // The dialog holds a pointer to a command of the store, so it is destroyed before the base
    // class takes the store down.
    Editor.reset();
    StoreFixture::TearDown();
  }
  TForm_CustomCommandEditor* Form() { return Editor->EditorForm; }
  // Types into a time edit as the operator would.
  static void Type(QLineEdit* Edit, const QString& Text) {
    Edit->setText(Text);
    // QLineEdit emits textEdited only for user input, not for setText, so the signal is sent by
    // hand to make the dialog react.
    emit Edit->textEdited(Text);
  }
  UndoRecorder Undo;
  std::unique_ptr<TCustomCommandEditor> Editor;
};

TEST_F(CommandEditor, OpensForTheCommandAndShowsItsFields) {
  auto* a = Make<TEditCommand>(2, 3 * Sec, 2 * Sec);
  a->SetComment(QStringLiteral("cue"));
  ASSERT_TRUE(Editor->Execute(a));
  EXPECT_TRUE(CustomCommandEditor_IsExecuting());
  EXPECT_TRUE(Form()->isVisible());
  // The number after # counts from 0 within the command's address: the first command at address 2
  // is #0.
  EXPECT_EQ(Form()->windowTitle(), QStringLiteral("Edit [EditCommand #0 at address 2]"));
  EXPECT_EQ(Form()->Edit_StartZeit->text(), QStringLiteral("0:00:03.000"));
  EXPECT_EQ(Form()->Edit_Dauer->text(), QStringLiteral("0:00:02.000"));
  EXPECT_EQ(Form()->Edit_CommandInfos->text(), QStringLiteral("GUID=") + QString::number(a->CommandGUID()));
  EXPECT_EQ(Form()->Edit_Comment->toPlainText(), QStringLiteral("cue"));
  EXPECT_TRUE(Form()->CheckBox_AutoUpdate->isChecked());
  EXPECT_EQ(Store->ActualCommand(), a);

  auto* b = Make<TEditCommand>(2, 9 * Sec, Sec);
  // While a is being edited, Execute refuses both a second command and null. CloseActive returns
  // whether there was an editor to close, hence true once and then false.
  EXPECT_FALSE(Editor->Execute(b)) << "one editor at a time";
  EXPECT_FALSE(Editor->Execute(nullptr));
  EXPECT_TRUE(CustomCommandEditor_CloseActive());
  EXPECT_FALSE(CustomCommandEditor_IsExecuting());
  EXPECT_FALSE(CustomCommandEditor_CloseActive());
}

TEST_F(CommandEditor, EditsOfOneControlFormOneUndoStep) {
  auto* a = Make<TEditCommand>(0, 3 * Sec, 2 * Sec);
  ASSERT_TRUE(Editor->Execute(a));
  Type(Form()->Edit_StartZeit, QStringLiteral("0:00:05"));
  Type(Form()->Edit_StartZeit, QStringLiteral("0:00:06.500"));
  // Times count 10,000,000 units per second, so 6.5 s is 65,000,000.
  EXPECT_EQ(a->StartZeit(), 65'000'000);
  // The second text changes the same control before the step is ended, so it joins the first one's
  // step and adds no new before state.
  EXPECT_EQ(Undo.Before.size(), 1) << Undo.Before.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(
      Undo.Before.first().startsWith(QStringLiteral("Edit [EditCommand #0 at address 0]: Position[")));
  EXPECT_EQ(Undo.After.size(), 2) << "each pass updates the step's after state";

  // The end edit sets the duration from the command's start.
  Form()->UndoRedo_DoneAction();
  Type(Form()->MouseUpDownEdit_Endposition, QStringLiteral("0:00:10.000"));
  // The end typed is 10 s and the start is now 6.5 s, which leaves 3.5 s or 35,000,000 units.
  EXPECT_EQ(a->Dauer(), 35'000'000);
  EXPECT_EQ(Undo.Before.size(), 2);
  EXPECT_TRUE(Undo.Before.last().contains(QStringLiteral(": Duration[")));
}

// A text that can't be read must neither move the command nor open an undo step, or the history
// would hold a step without a change.
TEST_F(CommandEditor, UnreadableTimeTextChangesNothing) {
  auto* a = Make<TEditCommand>(0, 3 * Sec, 2 * Sec);
  ASSERT_TRUE(Editor->Execute(a));
  Type(Form()->Edit_StartZeit, QStringLiteral("soon"));
  EXPECT_EQ(a->StartZeit(), 3 * Sec);
  EXPECT_TRUE(Undo.Before.isEmpty());
}

TEST_F(CommandEditor, AllSelectedTakesTheDurationExceptFixedOnesInOneStep) {
  auto* a = Make<TEditCommand>(0, 1 * Sec, Sec);
  auto* b = Make<TEditCommand>(0, 10 * Sec, Sec);
  auto* fixed = Make<TPointCommand>(1, 20 * Sec, 0);
  auto* other = Make<TEditCommand>(1, 30 * Sec, Sec);
  // Switched on before the loop so that the three commands can be selected together.
  Store->MultiSelect = true;
  for (TCustomCommand* c : {static_cast<TCustomCommand*>(a), static_cast<TCustomCommand*>(b),
                            static_cast<TCustomCommand*>(fixed)})
    c->SetSelected(true);
  ASSERT_TRUE(Editor->Execute(a));
  Form()->CheckBox_Selected_Duration->setChecked(true);
  Type(Form()->Edit_Dauer, QStringLiteral("0:00:04"));
  EXPECT_EQ(a->Dauer(), 4 * Sec);
  EXPECT_EQ(b->Dauer(), 4 * Sec);
  EXPECT_EQ(fixed->Dauer(), 0);
  EXPECT_EQ(other->Dauer(), Sec) << "not selected";
  ASSERT_EQ(Undo.Before.size(), 1);
  EXPECT_TRUE(Undo.Before.first().endsWith(QStringLiteral(" [+selected]")));
  ASSERT_FALSE(Undo.After.isEmpty());
  // The count covers the other commands that took the value: b alone, since a is the edited one
  // and the fixed one is passed over. The before text above carries no count.
  EXPECT_TRUE(Undo.After.last().endsWith(QStringLiteral(" [+1 selected]")));
}

// Selection alone must not spread an edit. Both commands are selected, but the box for the
// duration stays unchecked, so b keeps its second.
TEST_F(CommandEditor, WithoutTheBoxOnlyTheEditedCommandChanges) {
  auto* a = Make<TEditCommand>(0, 1 * Sec, Sec);
  auto* b = Make<TEditCommand>(0, 10 * Sec, Sec);
  Store->MultiSelect = true;
  a->SetSelected(true);
  b->SetSelected(true);
  ASSERT_EQ(Store->SelectedCommandsCount(), 2);
  ASSERT_TRUE(Editor->Execute(a));
  Type(Form()->Edit_Dauer, QStringLiteral("3000ms"));
  EXPECT_EQ(a->Dauer(), 3 * Sec);
  EXPECT_EQ(b->Dauer(), Sec);
}

TEST_F(CommandEditor, CommentTravelsWithTheAutoUpdateAndOKTransfersTheRest) {
  auto* a = Make<TEditCommand>(0, 1 * Sec, Sec);
  ASSERT_TRUE(Editor->Execute(a));
  Form()->Edit_Comment->setPlainText(QStringLiteral("a long comment text"));
  // With auto update on, the idle pass carries the comment into the command. It is called
  // directly, so the test needn't wait for a timer.
  Form()->IdleAction(nullptr, 10'000);
  EXPECT_EQ(a->Comment(), QStringLiteral("a long comment text"));
  ASSERT_EQ(Undo.Before.size(), 1);
  // The description shortens the comment: its first seven characters, "a long " with the space,
  // and three dots.
  EXPECT_TRUE(Undo.Before.first().endsWith(QStringLiteral("Comment[a long ...]")));

  // Without the auto update the last change still arrives on OK.
  Form()->CheckBox_AutoUpdate->setChecked(false);
  Form()->Edit_Comment->setPlainText(QStringLiteral("short"));
  // The same idle pass with auto update off leaves the command as it was; the new text waits in
  // the dialog until OK.
  Form()->IdleAction(nullptr, 20'000);
  EXPECT_EQ(a->Comment(), QStringLiteral("a long comment text"));
  QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
  EXPECT_EQ(a->Comment(), QStringLiteral("short"));
  EXPECT_TRUE(Editor->EditorForm_ExitOK);
  EXPECT_FALSE(CustomCommandEditor_IsExecuting());
  EXPECT_FALSE(Form()->isVisible());
}

TEST_F(CommandEditor, CancelClosesAndTheNextButtonsWalkTheList) {
  // Needed only to put b in the middle of the list, so that the steps below run between #1 and #2.
  Make<TEditCommand>(0, 1 * Sec, Sec);
  auto* b = Make<TEditCommand>(0, 10 * Sec, Sec);
  auto* c = Make<TEditCommand>(0, 20 * Sec, Sec);
  ASSERT_TRUE(Editor->Execute(b));
  QTest::mouseClick(Form()->scButton_Goto_Next, Qt::LeftButton);
  EXPECT_EQ(Form()->FCommand, c);
  EXPECT_EQ(Form()->windowTitle(), QStringLiteral("Edit [EditCommand #2 at address 0]"));
  EXPECT_FALSE(Form()->scButton_Goto_Next->isEnabled()) << "the last of its address";
  QTest::mouseClick(Form()->scButton_Goto_Prev, Qt::LeftButton);
  EXPECT_EQ(Form()->FCommand, b);
  QTest::mouseClick(Form()->scButton_Cancel, Qt::LeftButton);
  EXPECT_FALSE(CustomCommandEditor_IsExecuting());
  EXPECT_FALSE(Editor->EditorForm_ExitOK);
  EXPECT_TRUE(Editor->Execute(c)) << "a closed editor opens again";
}

TEST_F(CommandEditor, ADeletedCommandClosesTheDialog) {
  auto* a = Make<TEditCommand>(0, 1 * Sec, Sec);
  ASSERT_TRUE(Editor->Execute(a));
  // Read before the deletion, because a can't be used afterwards and the GUID is then the only way
  // to name the command.
  const int32_t guid = a->CommandGUID();
  {
    // Commands are deleted under write access to the store. The inner block gives it back before
    // the editor is called.
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    delete a;
  }
  TLogCapture log;
  // The GUID no longer leads to a command, so the editor logs this and closes itself; the call
  // still returns true.
  EXPECT_TRUE(Editor->SelectCommandToEdit(-1, guid));
  EXPECT_TRUE(log.Contains(QStringLiteral("Edited command was deleted -> closing dialog[")));
  EXPECT_FALSE(CustomCommandEditor_IsExecuting());
}

// Records the file names the dialog asks to show, so no real file manager opens.
struct ExplorerHook : ICommandEditorHook {
  QStringList Shown;
  void ShowFileInExplorer(const QString& F) override { Shown << F; }
};

TEST_F(CommandEditor, FileEditsTakeDroppedFilesAndShowThemInTheExplorer) {
  auto* a = Make<TEditCommand>(0, 1 * Sec, Sec);
  ASSERT_TRUE(Editor->Execute(a));
  // The form's tab sheet is the parent and deletes the edit together with the dialog.
  auto* fileEdit = new QLineEdit(Form()->TabSheet_Basics);
  QStringList finished;
  QObject::connect(fileEdit, &QLineEdit::editingFinished, [&] { finished << fileEdit->text(); });
  const QString existing = QString::fromLatin1(LV_FIXTURES_DIR);
  QDir().mkpath(lvtest::HomeDir());
  const QString file = lvtest::NewTempDir(QStringLiteral("drop")) + QStringLiteral("/clip.wav");
  ASSERT_TRUE(lvtest::WriteFile(file, "RIFF"));

  EXPECT_TRUE(Form()->DragOverEvent_Files(fileEdit, {file}));
  EXPECT_FALSE(Form()->DragOverEvent_Files(Form()->Edit_Comment, {file})) << "not a plain edit";
  // A file that doesn't exist is refused and the edit stays empty.
  EXPECT_FALSE(Form()->DragDropEvent_Files(fileEdit, {file + QStringLiteral(".missing")}));
  EXPECT_TRUE(fileEdit->text().isEmpty());
  EXPECT_TRUE(Form()->DragDropEvent_Files(fileEdit, {file}));
  EXPECT_EQ(fileEdit->text(), file);
  // An accepted drop reports editingFinished like typed input. The single entry also shows that
  // the refused drop sent no signal.
  EXPECT_EQ(finished, QStringList{file});

  ExplorerHook hook;
  SetCommandEditorHook(&hook);
  Form()->ShowFileNameInExplorer(fileEdit);
  fileEdit->setText(existing);  // a folder is no file
  Form()->ShowFileNameInExplorer(fileEdit);
  // The hook is a local object, so it is taken out before the test returns.
  SetCommandEditorHook(nullptr);
  EXPECT_EQ(hook.Shown, QStringList{file});
}

// Stepping the digit at the caret of a time edit.
struct DigitStepCase {
  // Index of the character to the right of the caret, counted from 0. In "0:00:05.250" index 6 is
  // the seconds digit 5 and index 8 the tenths digit 2.
  int caret;
  bool up;
  const char* want;
};
// Builds on the dialog fixture, so each case starts with a fresh store and editor.
class DigitStep : public CommandEditor, public testing::WithParamInterface<DigitStepCase> {};
TEST_P(DigitStep, StepsTheDigitAtTheCaret) {
  auto* a = Make<TEditCommand>(0, 1 * Sec, Sec);
  ASSERT_TRUE(Editor->Execute(a));
  QLineEdit* e = Form()->Edit_StartZeit;
  e->setText(QStringLiteral("0:00:05.250"));
  e->setCursorPosition(GetParam().caret);
  Form()->GetPositionFromEdit(e, GetParam().up);
  EXPECT_EQ(e->text(), QString::fromLatin1(GetParam().want));
  // The caret stays in place although the text is rewritten, so repeated steps change the same
  // digit.
  EXPECT_EQ(e->cursorPosition(), GetParam().caret);
}
// The step is the value of the digit's place and carries over: up at 5 adds ten seconds, down at
// 10 takes one millisecond and turns .250 into .249. Down at 3 would take a minute from 5.25 s, so
// the result stops at zero.
INSTANTIATE_TEST_SUITE_P(
    Digits, DigitStep,
    testing::Values(DigitStepCase{6, true, "0:00:06.250"}, DigitStepCase{5, true, "0:00:15.250"},
                    DigitStepCase{3, true, "0:01:05.250"}, DigitStepCase{2, true, "0:10:05.250"},
                    DigitStepCase{0, true, "1:00:05.250"}, DigitStepCase{8, true, "0:00:05.350"},
                    DigitStepCase{10, false, "0:00:05.249"}, DigitStepCase{3, false, "0:00:00.000"}));

struct TimeTextCase {
  const char* text;
  bool ok;
  int64_t ms;
};
class TimeText : public testing::TestWithParam<TimeTextCase> {};
TEST_P(TimeText, ReadsMilliseconds) {
  // A start value that no case expects, so the check below shows that a failed read leaves the
  // variable untouched.
  int64_t v = -7;
  EXPECT_EQ(TextToMilliseconds(QString::fromLatin1(GetParam().text), v), GetParam().ok) << GetParam().text;
  EXPECT_EQ(v, GetParam().ok ? GetParam().ms : -7) << GetParam().text;
}
// 1:02:03.250 is 3,600,000 + 120,000 + 3,000 + 250 = 3,723,250 ms. Two parts are minutes and
// seconds, a bare number is milliseconds, and text after "ms" is ignored.
INSTANTIATE_TEST_SUITE_P(Forms, TimeText,
                         testing::Values(TimeTextCase{"1:02:03.250", true, 3723250},
                                         TimeTextCase{"02:03", true, 123000},
                                         TimeTextCase{"1500ms", true, 1500},
                                         TimeTextCase{"250 ms tail", true, 250}, TimeTextCase{"42", true, 42},
                                         TimeTextCase{"", false, 0}, TimeTextCase{"abc", false, 0}));

}  // namespace
