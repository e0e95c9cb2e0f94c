// The interactivity-limits editor writes only what the operator touched. Faults it guards
// against: a transfer that writes every dataset from its texts (so one typed time would
// overwrite 200 shader limits), and a Min or Max text that is no number ending the pass
// half-way, so some selected commands changed and others did not.

#include "CommandEditorsTestSupport.h"

#include "editors/InteractivityLimitsCommandEditor.h"
#include "ui/QMT_Components.h"
#include "visual/QMT_InteractivityManagementClasses_Dataset.h"
#include "visual_tracks/LumaVISO_InteractivityCommands.h"
#include "visual_tracks/LumaVISO_WebCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

using namespace edtest;
using TDataset = TQMT_InteractivityCommandSettingsDataset;
using TLimitFrame = TFrame_InteractivityLimitsSingleLimitOfSingleDatasetEditor;

// Stands in for the web commands and counts the updates asked for, so a test can tell how often a
// transfer called it.
struct TFakeWebCommands final : IVisualTracksWebCommands {
  int32_t ForceUpdates = 0;
  void ForceUpdate() override { ++ForceUpdates; }
};

class InteractivityLimitsEditor : public EditorStore {
 protected:
  void SetUp() override {
    EditorStore::SetUp();
    SetVisualTracksWebCommands(&Web);
  }
  // The store is torn down while the fake is still installed. The pointer must then be cleared,
  // because Web is a member and ends with the fixture.
  void TearDown() override {
    EditorStore::TearDown();
    SetVisualTracksWebCommands(nullptr);
  }
  // Makes a command whose nine datasets, kinds 0 to 8, start alike: limits from -1 to 1 and a
  // fade-in of 1 s. Any other number found later must have come from a transfer.
  TLumaVISOInteractivitySettingsCommand* Limits(int64_t Start) {
    auto* c = Make<TLumaVISOInteractivitySettingsCommand>(1, Start, Sec);
    Edit([&] {
      for (int32_t k = 0; k < 9; ++k) {
        TDataset* d = c->DataSetOfKind(k);
        for (int32_t i = 0; i < d->LimitsCount(); ++i) {
          d->SetLimit_Min(i, -1.0f);
          d->SetLimit_Max(i, 1.0f);
        }
        d->SetTime_FadeIn(1.0f);
      }
    });
    return c;
  }
  // Returns a reference into the command, so a change made through it is a change to the command
  // itself.
  static TDataset& Set(TLumaVISOInteractivitySettingsCommand* C, int32_t Kind) { return *C->DataSetOfKind(Kind); }
  TInteractivityLimitsCommandEditor* Editor() { return InteractivityLimitsCommandEditor(); }
  TForm_InteractivityLimitsCommandEditor* Form() { return Editor()->Form(); }
  TFrame_InteractivityLimitsSingleDatasetEditor* Frame(int32_t Row) { return Form()->DatasetFrame(Row); }
  void Open(TCustomCommand* C) {
    ASSERT_EQ(CommandEditorFor(C), Editor());
    ASSERT_TRUE(Editor()->Execute(C));
  }
  // What the operator types in has the focus: its pages are brought to the front first.
  static void GiveFocus(QWidget* W) {
    // QTabWidget keeps its pages in an inner QStackedWidget, so a page is a widget whose parent is
    // a stack and whose grandparent is the tab widget. Going up to the window brings the page
    // forward at each level of nested tabs; a widget on a hidden page could not take the focus.
    for (QWidget* w = W; w != nullptr; w = w->parentWidget())
      if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(w);
    // hasFocus is true only in the active window, so the activation has to be waited for before
    // the focus is set and checked.
    W->window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(W->window()));
    W->setFocus();
    ASSERT_TRUE(W->hasFocus()) << W->objectName().toStdString();
  }
  // The focus is what makes the text an operator's edit; SetText without it leaves no mark. It is
  // given up at the end, so that a later SetText from code is not taken for typing.
  static void Type(TMouseUpDownEdit* E, const QString& Text) {
    GiveFocus(E);
    E->SetText(Text);
    E->clearFocus();
  }
  TFakeWebCommands Web;
};

TEST_F(InteractivityLimitsEditor, ATypedFadeInWritesOnlyThatSettingsGroup) {
  auto* c = Limits(Sec);
  Open(c);
  // Texts changed from code are no edits, whatever they say.
  Frame(0)->GetLimits_Frame(0)->MouseUpDownEdit_Max->SetText(QStringLiteral("9"));
  // Like the texts set in frames 0 and 8, this one must not reach the command; the checks below
  // find those fields at their starting values.
  Frame(1)->MouseUpDownEdit_Time_FadeIn->SetText(QStringLiteral("0:00:07.000"));
  Frame(8)->GetLimits_Frame(199)->MouseUpDownEdit_Min->SetText(QStringLiteral("-9"));
  // Lets the transfer ask for the web update that is counted below.
  Form()->CheckBox_AutoUpdate->setChecked(true);
  Type(Frame(0)->MouseUpDownEdit_Time_FadeIn, QStringLiteral("0:00:03.000"));
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_EQ(Set(c, ivct_Object_RGB).Time_FadeIn(), 3.0f);
  // Same dataset as the typed time, but the limits are a group of their own, so the 9 set from
  // code stays out.
  EXPECT_EQ(Set(c, ivct_Object_RGB).Limit_Max(0), 1.0f);
  EXPECT_EQ(Set(c, ivct_Object_A).Time_FadeIn(), 1.0f);
  EXPECT_EQ(Set(c, ivct_Shader).Limit_Min(199), -1.0f);
  EXPECT_EQ(Web.ForceUpdates, 1);
  // With no marks left, the second transfer has nothing to write: it returns false and asks for no
  // further update.
  EXPECT_FALSE(Editor()->TransferToCommands()) << "the marks end with the pass";
  EXPECT_EQ(Web.ForceUpdates, 1);
}

TEST_F(InteractivityLimitsEditor, TheSettingsBoxWritesTheWholeGroupInEverySelectedCommandAsOneStep) {
  auto* a = Limits(Sec);
  auto* b = Limits(3 * Sec);
  auto* other = Limits(5 * Sec);
  Select({a, b, other});
  Open(a);
  TFrame_InteractivityLimitsSingleDatasetEditor* f = Frame(1);  // "A"
  // The tick alone marks the group, so the texts set from code below are written too, and to the
  // selected commands as well as the open one.
  Tick(f->Checkbox_Selected_BasicSettings, true);
  f->MouseUpDownEdit_Time_FadeIn->SetText(QStringLiteral("0:00:00.250"));
  f->MouseUpDownEdit_Time_Exists->SetText(QStringLiteral("0:00:04.000"));
  f->MouseUpDownEdit_Time_FadeOut->SetText(QStringLiteral("0:00:02.000"));
  f->scMemo_DatasetDescription->setPlainText(QStringLiteral("alpha"));
  // The fading is chosen by keyboard, as an operator would do it; the assertion makes sure that
  // one key press down has landed on the expected entry.
  GiveFocus(f->ComboBox_Fading);
  QTest::keyClick(f->ComboBox_Fading, Qt::Key_Down);
  ASSERT_EQ(f->ComboBox_Fading->currentText(), QStringLiteral("Linear"));
  // Drops the steps recorded while the commands were made and opened, so the count below belongs
  // to the transfer alone.
  UndoOwner.Steps.clear();
  EXPECT_TRUE(Editor()->TransferToCommands());
  for (auto* c : {a, b, other}) {
    const TDataset& d = Set(c, ivct_Object_A);
    EXPECT_EQ(d.CalculationType(), ivcalcType_Linear);
    EXPECT_EQ(d.Time_FadeIn(), 0.25f);
    EXPECT_EQ(d.Time_StayOn(), 4.0f);
    EXPECT_EQ(d.Time_FadeOut(), 2.0f);
    EXPECT_EQ(d.DatasetDescription(), QStringLiteral("alpha"));
    EXPECT_EQ(Set(c, ivct_Object_RGB).Time_FadeIn(), 1.0f);
  }
  ASSERT_EQ(After().size(), 1) << UndoOwner.Steps.join('|').toStdString();
  // The number counts the commands besides the open one: three are selected, so the text says +2.
  EXPECT_TRUE(After()[0].endsWith(QStringLiteral(":  [+2 selected]"))) << After()[0].toStdString();
  EXPECT_EQ(Web.ForceUpdates, 3) << "once per changed command";
}

TEST_F(InteractivityLimitsEditor, ALimitBoxWritesThatLimitOnlyAndANonNumberKeepsItsValueInEveryCommand) {
  auto* a = Limits(Sec);
  auto* b = Limits(3 * Sec);
  Select({a, b});
  Open(a);
  TFrame_InteractivityLimitsSingleDatasetEditor* pos = Frame(2);  // object "Position"
  ASSERT_EQ(pos->GetLimits_FrameCount(), 3);
  // The neighbours of limit 1 get texts without a tick or the focus. They must keep their -1,
  // which shows that the marks belong to single limits and not to the dataset.
  for (int32_t i : {0, 2}) pos->GetLimits_Frame(i)->MouseUpDownEdit_Min->SetText(QStringLiteral("5"));
  TLimitFrame* one = pos->GetLimits_Frame(1);
  Tick(one->CheckBox_Selected_Limits, true);
  one->MouseUpDownEdit_Min->SetText(QStringLiteral("-0.25"));
  one->scMemo_Description->setPlainText(QStringLiteral("depth"));
  Type(one->MouseUpDownEdit_Max, QStringLiteral("0.75"));
  EXPECT_TRUE(Editor()->TransferToCommands());
  for (auto* c : {a, b}) {
    const TDataset& d = Set(c, ivct_Object_Position);
    EXPECT_EQ(d.Limit_Min(1), -0.25f);
    EXPECT_EQ(d.Limit_Max(1), 0.75f);
    EXPECT_EQ(d.Limit_Description(1), QStringLiteral("depth"));
    EXPECT_EQ(d.Limit_Min(0), -1.0f);
    EXPECT_EQ(d.Limit_Min(2), -1.0f);
  }

  // The capture starts after the first pass, so the message found below comes from the second one.
  lvtest::TLogCapture log;
  one->MouseUpDownEdit_Min->SetText(QStringLiteral("0.1"));
  // The box is still ticked, so Min and Max are due in both commands. Max cannot be read: it keeps
  // 0.75 and is logged, while Min still takes 0.1 and the pass goes on to the second command.
  Type(one->MouseUpDownEdit_Max, QStringLiteral("x"));
  EXPECT_TRUE(Editor()->TransferToCommands());
  for (auto* c : {a, b}) {
    EXPECT_EQ(Set(c, ivct_Object_Position).Limit_Min(1), 0.1f) << "the pass reached every command";
    EXPECT_EQ(Set(c, ivct_Object_Position).Limit_Max(1), 0.75f);
  }
  EXPECT_TRUE(log.Contains(QStringLiteral("Limits[1] Max \"x\" is no number"))) << log.All().toStdString();
}

TEST_F(InteractivityLimitsEditor, TimesRoundTripUnchanged) {
  auto* c = Limits(Sec);
  Edit([&] {
    TDataset& d = Set(c, ivct_Mask_Scaling);
    // Three different times, so that values swapped between the edits would show. 0.5 s has to
    // appear as 0:00:00.500 and be read back as 0.5 exactly.
    d.SetTime_FadeIn(0.5f);
    d.SetTime_StayOn(2.0f);
    d.SetTime_FadeOut(1.0f);
  });
  Open(c);
  TFrame_InteractivityLimitsSingleDatasetEditor* f = Frame(7);
  EXPECT_EQ(f->MouseUpDownEdit_Time_FadeIn->text(), QStringLiteral("0:00:00.500"));
  EXPECT_EQ(f->MouseUpDownEdit_Time_Exists->text(), QStringLiteral("0:00:02.000"));
  EXPECT_EQ(f->MouseUpDownEdit_Time_FadeOut->text(), QStringLiteral("0:00:01.000"));
  // Marked, the same texts again.
  const QString in = f->MouseUpDownEdit_Time_FadeIn->text();
  // The detour over 0 makes the second typing a real change of text. The typed edit marks the
  // settings group, whose three times must then come back as they were.
  Type(f->MouseUpDownEdit_Time_FadeIn, QStringLiteral("0"));
  Type(f->MouseUpDownEdit_Time_FadeIn, in);
  EXPECT_TRUE(Editor()->TransferToCommands());
  const TDataset& d = Set(c, ivct_Mask_Scaling);
  EXPECT_EQ(d.Time_FadeIn(), 0.5f);
  EXPECT_EQ(d.Time_StayOn(), 2.0f);
  EXPECT_EQ(d.Time_FadeOut(), 1.0f);
}

TEST_F(InteractivityLimitsEditor, PagesFramesAndBoxesAcrossOpenings) {
  auto* a = Limits(Sec);
  auto* b = Limits(3 * Sec);
  Open(a);
  EXPECT_EQ(Form()->PageControl_Editor->currentWidget(), Form()->TabSheet_Limits_Mask);
  EXPECT_EQ(Form()->PageControl_Limits_Object->tabText(Form()->PageControl_Limits_Object->currentIndex()),
            QStringLiteral("Rotation"));
  EXPECT_EQ(Form()->PageControl_Limits_Mask->tabText(Form()->PageControl_Limits_Mask->currentIndex()),
            QStringLiteral("Position"));
  TFrame_InteractivityLimitsSingleDatasetEditor* shader = Frame(8);
  ASSERT_EQ(shader->GetLimits_FrameCount(), 200);
  // The shader limits are titled in groups of four: index 199 is 49 * 4 + 3 and so reads 49.3. The
  // object's limits carry their plain index.
  EXPECT_EQ(shader->GetLimits_Frame(0)->GroupBox_Limits->title(), QStringLiteral("Limits[0.0]"));
  EXPECT_EQ(shader->GetLimits_Frame(199)->GroupBox_Limits->title(), QStringLiteral("Limits[49.3]"));
  EXPECT_EQ(Frame(0)->GetLimits_Frame(2)->GroupBox_Limits->title(), QStringLiteral("Limits[2]"));
  // 200 is one past the last frame, and the lookup answers null.
  EXPECT_EQ(shader->GetLimits_Frame(200), nullptr);
  TLimitFrame* first = shader->GetLimits_Frame(0);

  Tick(shader->Checkbox_Selected_BasicSettings, true);
  Tick(shader->GetLimits_Frame(17)->CheckBox_Selected_Limits, true);
  Tick(Frame(3)->GetLimits_Frame(0)->CheckBox_Selected_Limits, true);
  // Going to the next command must clear the ticks, or choices made for the first command would
  // steer the next transfer. The three boxes cover a settings group and limits in two datasets.
  QTest::mouseClick(Form()->scButton_Goto_Next, Qt::LeftButton);
  ASSERT_EQ(Form()->FCommand, b);
  EXPECT_FALSE(shader->Checkbox_Selected_BasicSettings->isChecked());
  EXPECT_FALSE(shader->GetLimits_Frame(17)->CheckBox_Selected_Limits->isChecked());
  EXPECT_FALSE(Frame(3)->GetLimits_Frame(0)->CheckBox_Selected_Limits->isChecked());
  EXPECT_EQ(shader->GetLimits_Frame(0), first) << "the frames are built once";

  // The page chosen by the operator comes back at the next opening.
  Form()->PageControl_Editor->setCurrentWidget(Form()->TabSheet_Limits_Shader);
  // The ticks are gone and choosing a page is no edit, so there is nothing to write.
  EXPECT_FALSE(Editor()->TransferToCommands());
  QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
  Open(a);
  EXPECT_EQ(Form()->PageControl_Editor->currentWidget(), Form()->TabSheet_Limits_Shader);
}

}  // namespace
