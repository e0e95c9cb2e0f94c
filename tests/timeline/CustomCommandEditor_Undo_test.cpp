// The editor's undo steps on a real undo history: Cancel takes back every edit made since the
// dialog opened, and the dialog follows the command through an undo of its own steps.

#include "MehrSpurTestSupport.h"

#include "timeline/CustomCommand_Editor.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace mstest;

// Runs the command editor against the project's own TUndo_Manager, so that Cancel and the dialog's
// undo button really move the store back. The fixture hands that manager to the dialog through a
// global hook; the tests then type into the time edits, press a button and look at the store. Undo
// reads commands back from snapshots, so after it the tests fetch the command from the store again
// instead of using the pointer they created.
struct ProjectUndoHook : ICommandEditorHook {
  TUndo_Manager* Undo = nullptr;
  TUndo_Manager* UndoManager(TCommandListmanager*) override { return Undo; }
};

class EditorUndo : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    // Project is created by the base SetUp, so its undo manager can be taken only after that call.
    Hook.Undo = &Project->Undo;
    SetCommandEditorHook(&Hook);
    Editor = std::make_unique<TCustomCommandEditor>();
  }
  void TearDown() override {
    // The editor goes first, while the hook and the project it works on still exist.
    Editor.reset();
    SetCommandEditorHook(nullptr);
    TimelineTest::TearDown();
  }
  static void Type(QLineEdit* Edit, const QString& Text) {
    Edit->setText(Text);
    emit Edit->textEdited(Text);
  }
  TCustomCommand* Current() { return Project->Store.ActualCommand(); }
  ProjectUndoHook Hook;
  std::unique_ptr<TCustomCommandEditor> Editor;
};

TEST_F(EditorUndo, CancelRestoresTheCommandAsItWasBeforeTheDialog) {
  TTLCommand* c = Make(0, 2 * Sec, Sec);
  ASSERT_TRUE(Editor->Execute(c));
  Type(Editor->EditorForm->Edit_StartZeit, QStringLiteral("0:00:05"));
  // Ends the running undo step. The duration edit below then opens a second one, which gives the
  // two "before:" entries.
  Editor->EditorForm->UndoRedo_DoneAction();
  Type(Editor->EditorForm->Edit_Dauer, QStringLiteral("0:00:03"));
  ASSERT_EQ(Current()->StartZeit(), 5 * Sec);
  ASSERT_EQ(Current()->Dauer(), 3 * Sec);
  EXPECT_EQ(Project->Steps.filter(QStringLiteral("before:")).size(), 2)
      << Project->Steps.join(QLatin1Char('|')).toStdString();

  QTest::mouseClick(Editor->EditorForm->scButton_Cancel, Qt::LeftButton);
  EXPECT_FALSE(CustomCommandEditor_IsExecuting());
  // Looks the command up by class and address, since c may not outlive the rollback.
  TCommandList* list = Project->Store.GetCommandList(TTLCommand::StaticClass(), 0, false);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->CommandCount(), 1);
  EXPECT_EQ(list->GetCommand(0)->StartZeit(), 2 * Sec);
  EXPECT_EQ(list->GetCommand(0)->Dauer(), Sec);
  EXPECT_EQ(Project->Undo.PopupMenu_BaseStepRestrictor_Undo(), 0) << "the undo menus are free again";
}

TEST_F(EditorUndo, AnUndoInsideTheDialogKeepsEditingTheRestoredCommand) {
  TTLCommand* c = Make(0, 2 * Sec, Sec);
  ASSERT_TRUE(Editor->Execute(c));
  Type(Editor->EditorForm->Edit_StartZeit, QStringLiteral("0:00:05"));
  QTest::mouseClick(Editor->EditorForm->scButton_Edit_Undo, Qt::LeftButton);
  ASSERT_TRUE(CustomCommandEditor_IsExecuting());
  TCustomCommand* now = Editor->EditorForm->FCommand;
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now, Current());
  EXPECT_EQ(now->StartZeit(), 2 * Sec);
  // The edit shows the restored start in full form with milliseconds, not in the short form typed
  // above.
  EXPECT_EQ(Editor->EditorForm->Edit_StartZeit->text(), QStringLiteral("0:00:02.000"));
  // OK keeps what is there now.
  QTest::mouseClick(Editor->EditorForm->scButton_OK, Qt::LeftButton);
  EXPECT_EQ(Current()->StartZeit(), 2 * Sec);
}

}  // namespace
