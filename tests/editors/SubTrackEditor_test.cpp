// The "Stretch" box shared by the sub-track editors: a command of fixed duration must never
// get its stretch flag changed (not even through the "all selected" box), the duration edits
// follow the box at once, and one toggle over a selection is one named undo step that Cancel
// takes back.

#include "CommandEditorsTestSupport.h"

#include "editors/CustomSubTrack_CommandEditor.h"
#include "editors/LumaVISO_ObjectSetParametersCommandEditor.h"
#include "timeline/Control_Manager.h"
#include "ui/QMT_Components.h"
#include "visual_tracks/LumaVISO_ObjectSetParametersCommand.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace edtest;
using vttest::TObjectPosition;

class SubTrackEditor : public EditorStore {
 protected:
  TCustomSubTrackCommandEditor* Editor() { return SubTrackCommandEditor(); }
  TForm_CustomSubTrackCommandEditor* Form() {
    // The cast is unchecked, so it relies on EditorForm of this editor being a
    // TForm_CustomSubTrackCommandEditor. The pointer is fetched again on each call and not kept.
    return static_cast<TForm_CustomSubTrackCommandEditor*>(Editor()->EditorForm);
  }
};

TEST_F(SubTrackEditor, CaptionNamesClassNumberAndAddress) {
  auto* c = Make<TLumaVISOObjectSetParametersCommand>(5, Sec, 0);
  ASSERT_TRUE(ObjectSetParametersCommandEditor()->Execute(c));
  EXPECT_EQ(ObjectSetParametersCommandEditor()->EditorForm->windowTitle(),
            QStringLiteral("Edit [Object: Set-parameters #0 at address 5]"));
}

TEST_F(SubTrackEditor, AFixedDurationNeverStretches) {
  auto* c = Make<TLumaVISOObjectSetParametersCommand>(5, Sec, 0);
  auto* other = Make<TLumaVISOObjectSetParametersCommand>(6, Sec, 0);
  Select({c, other});
  ASSERT_TRUE(Editor()->Execute(c));
  EXPECT_FALSE(Form()->CheckBox_StretchToNext->isEnabled());
  EXPECT_FALSE(Form()->Edit_Dauer->isEnabled());
  EXPECT_FALSE(Form()->MouseUpDownEdit_Endposition->isEnabled());
  // Disabling a widget only blocks user input, so setChecked still works on the locked boxes. The
  // test forces both on and transfers by hand, which shows that the command itself refuses the
  // flag and not just the greyed box.
  Form()->CheckBox_Selected_Duration->setChecked(true);
  Form()->CheckBox_StretchToNext->setChecked(true);
  Editor()->TransferToCommands();
  EXPECT_FALSE(c->StretchToNext());
  EXPECT_FALSE(other->StretchToNext());
  // A refused change must leave no undo step either. On failure the recorded steps are printed,
  // joined by '|'.
  EXPECT_TRUE(After().isEmpty()) << UndoOwner.Steps.join(QLatin1Char('|')).toStdString();
}

TEST_F(SubTrackEditor, UncheckingStretchEnablesTheDurationAtOnce) {
  auto* c = Make<TObjectPosition>(5, Sec, Sec);
  // The flag is set before Execute so that the form opens with the box ticked and the duration
  // locked. The click below then goes from on to off.
  Edit([&] { c->SetStretchToNext(true); });
  ASSERT_TRUE(Editor()->Execute(c));
  EXPECT_TRUE(Form()->CheckBox_StretchToNext->isChecked());
  EXPECT_FALSE(Form()->Edit_Dauer->isEnabled());
  // A mouse click also emits clicked, which setChecked would not. TransferToCommands is not called
  // here, so the click alone has to change the command and unlock the edits.
  QTest::mouseClick(Form()->CheckBox_StretchToNext, Qt::LeftButton);
  EXPECT_FALSE(c->StretchToNext());
  EXPECT_TRUE(Form()->Edit_Dauer->isEnabled());
  EXPECT_TRUE(Form()->MouseUpDownEdit_Endposition->isEnabled());
}

TEST_F(SubTrackEditor, OneToggleOverTheSelectionIsOneNamedStepAndCancelRestoresIt) {
  auto* c = Make<TObjectPosition>(5, Sec, Sec);
  auto* b = Make<TObjectPosition>(6, Sec, Sec);
  // This one is selected too, but the toggle has to pass over it.
  auto* control = Make<TControlCommand>(0, Sec, Sec);
  Select({c, b, control});
  ASSERT_TRUE(Editor()->Execute(c));
  // Taken before the clicks because the expected step name is built from it.
  const QString caption = Form()->windowTitle();
  QTest::mouseClick(Form()->CheckBox_Selected_Duration, Qt::LeftButton);
  QTest::mouseClick(Form()->CheckBox_StretchToNext, Qt::LeftButton);
  EXPECT_TRUE(c->StretchToNext());
  EXPECT_TRUE(b->StretchToNext());
  EXPECT_FALSE(control->StretchToNext()) << "not a sub-track command";
  const QStringList before = UndoOwner.Steps.filter(QStringLiteral("before:"));
  // Two commands change but only one "before:" entry may exist, so ticking the "selected" box adds
  // none of its own. The assertion also protects first() from an empty list.
  ASSERT_EQ(before.size(), 1) << UndoOwner.Steps.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(before.first(), QStringLiteral("before:") + caption + QStringLiteral(": StretchToNext[ON] [+selected]"));

  QTest::mouseClick(Form()->scButton_Cancel, Qt::LeftButton);
  EXPECT_FALSE(CustomCommandEditor_IsExecuting());
  for (int32_t a : {5, 6}) {
    // The commands are looked up again by address, so the check after Cancel does not depend on c
    // and b still being the live objects.
    TCommandList* list = ListOf(TObjectPosition::StaticClass(), a);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->CommandCount(), 1);
    EXPECT_FALSE(list->GetCommand(0)->StretchToNext()) << a;
  }
}

}  // namespace
