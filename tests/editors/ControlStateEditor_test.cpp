// The control-state editor. A change of only the letter case of the command text was dropped
// silently; the undo text cuts long commands; the channel box must reach only control-state
// commands of a mixed selection, and a command opened and closed without edits stays as it was.

#include "CommandEditorsTestSupport.h"

#include "editors/ControlStateCommandsCommandEditor_DLG.h"
#include "timeline/Control_Manager.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace {

using namespace edtest;

class ControlStateEditor : public EditorStore {
 protected:
  // Fills the command directly inside a store edit, so the editor finds finished values when it
  // opens and a transfer has only the test's own changes to find.
  TORVWebControlStateCommand* State(int64_t Start, const QString& Id, const QString& Text, int32_t Channel = 0) {
    auto* c = Make<TORVWebControlStateCommand>(0, Start, 0, Channel);
    Edit([&] {
      c->SetControlStateID(Id);
      c->SetControlStateCommand(Text);
    });
    return c;
  }
  TLumaVISOGlobalWebCommandsCommandEditor* Editor() { return ControlStateCommandEditor(); }
  TForm_ControlStateCommandsCommandEditor_DLG* Form() { return Editor()->Form(); }
  // Checks first that the command is assigned to this very editor, since Form() reads the form of
  // that one. A failed assertion here leaves only this helper; the calling test goes on.
  void Open(TCustomCommand* C) {
    ASSERT_EQ(CommandEditorFor(C), Editor());
    ASSERT_TRUE(Editor()->Execute(C));
  }
};

// Old and new texts differ in nothing but case, so a comparison that ignores case would see no
// change and TransferToCommands would return false.
TEST_F(ControlStateEditor, ALetterCaseChangeOfTextOrIdIsTransferred) {
  auto* c = State(Sec, QStringLiteral("cue"), QStringLiteral("play"));
  Open(c);
  Form()->Memo_ControlState_Command->setPlainText(QStringLiteral("PLAY"));
  Form()->Edit_ControlState_ID->setText(QStringLiteral("Cue"));
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_EQ(c->FControlStateCommand, QStringLiteral("PLAY"));
  EXPECT_EQ(c->FControlStateID, QStringLiteral("Cue"));
}

// Ten characters still fit. Eleven are cut to the first seven plus "...", which makes ten again:
// "0123456789A" becomes "0123456...".
TEST_F(ControlStateEditor, TheUndoTextHoldsTenCharactersAndCutsEleven) {
  struct Case {
    const char* Text;
    const char* Want;
  };
  for (const Case k : {Case{"0123456789", "Control-state Command[0123456789]"},
                       Case{"0123456789A", "Control-state Command[0123456...]"}}) {
    // Emptied for each round, so that the single entry expected in After() belongs to this text.
    UndoOwner.Steps.clear();
    auto* c = State(Sec, QStringLiteral("cue"), QStringLiteral("x"));
    Open(c);
    Form()->Memo_ControlState_Command->setPlainText(QString::fromLatin1(k.Text));
    EXPECT_TRUE(Editor()->TransferToCommands());
    ASSERT_EQ(After().size(), 1);
    EXPECT_TRUE(After()[0].endsWith(QString::fromLatin1(k.Want))) << After()[0].toStdString();
    // Ends the session, so the next round opens its command afresh.
    QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
  }
}

TEST_F(ControlStateEditor, TheChannelBoxReachesOnlyControlStateCommands) {
  auto* c = State(Sec, QStringLiteral("a"), QStringLiteral("x"), 1);
  auto* other = State(3 * Sec, QStringLiteral("b"), QStringLiteral("y"), 2);
  // A command of another class in the same selection; it has none of the fields this editor
  // writes.
  auto* colour = Make<vttest::TObjectColor>(1, Sec, Sec);
  Select({c, other, colour});
  Open(c);
  // The transfer to the other selected commands depends on this tick; the new number follows after
  // it.
  Tick(Form()->CheckBox_Selected_ControlState_Channel, true);
  Form()->SpinEdit_ChannelNr->setValue(7);
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_EQ(c->ChannelNr(), 7);
  EXPECT_EQ(other->ChannelNr(), 7);
  // The form shows the ID "a" of the opened command, so a transfer of all fields would have
  // overwritten this "b".
  EXPECT_EQ(other->FControlStateID, QStringLiteral("b")) << "only the channel";
  EXPECT_EQ(Form()->SpinEdit_ChannelNr->maximum(), 100);
}

TEST_F(ControlStateEditor, AColourChangeWritesIdAndColourAndNoEditChangesNothing) {
  auto* fresh = Make<TORVWebControlStateCommand>(0, 5 * Sec, 0);
  Open(fresh);
  // Opening alone must not count as a change, not even for a command whose fields were never set.
  // The colour check below shows that no default of the form was written either.
  EXPECT_FALSE(Editor()->TransferToCommands()) << "a new command without edits";
  EXPECT_EQ(fresh->FControlStateColor, ControlStateColor_None);
  QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);

  auto* c = State(Sec, QStringLiteral("cue"), QStringLiteral("x"));
  Open(c);
  // Red sits in the lowest byte of these colour values, which is why the undo text below names
  // 0x0000FF as Red.
  Form()->Frame_ORV_ColorBox_ControlState_Color->SetSelectedColor(0x0000FF);
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_EQ(c->FControlStateColor, 0x0000FFu);
  EXPECT_EQ(c->FControlStateID, QStringLiteral("cue"));
  // last() needs a list that is not empty, so the test stops here if no step was noted.
  ASSERT_FALSE(After().isEmpty());
  EXPECT_TRUE(After().last().endsWith(QStringLiteral("Control-state ID, Color[cue, Red]"))) << After().last().toStdString();
  // A colour without a name is written as "$" and eight hex digits, padded with zeros in front.
  EXPECT_EQ(ControlStateColorText(0x123456), QStringLiteral("$00123456"));
}

}  // namespace
