// The preset editors write what the user types into the preset: a half-typed number ("-") must
// not be taken, a double-click restores defaults, the head list follows the head count, and the
// heads-to-show dialog carries its rows into the manager.

#include "MultiheadTestSupport.h"

#include "multihead/QMT_MultiheadPresentationPreset_HeadConfigurator_Editor_Frame.h"
#include "multihead/QMT_MultiheadPresentationPreset_MainConfigurator_Editor_Frame.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "multihead/QMT_MultiheadPresentationPreset_MultiHeadConfigurator_Editor_Frame.h"
#include "multihead/QMT_Multihead_Editor_Frame.h"
#include "multihead/QMT_RenderMultihead_HeadsToShow_Dialog.h"
#include "ui/QMT_Components.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace mhtest;

namespace {

using TManager = TQMT_MultiAdapterPresentationConfiguration_Preset_Manager;

// Handlers act only on a focused control, as the user's own edits are.
void Focus(QWidget* W) {
  // A widget takes the focus only inside a visible, active window; on a hidden or inactive one,
  // setFocus merely records the wish. So the top-level window is shown and activated before the
  // widget is asked.
  QWidget* top = W->window();
  top->show();
  QApplication::setActiveWindow(top);
  W->setFocus(Qt::OtherFocusReason);
  // The pending show, activation and focus events are delivered here, so the caller can type or
  // click right after the call.
  QApplication::processEvents();
}

// Binds an editor to head 0 of a three-head preset in direct mode. Members are destroyed in
// reverse order, so Editor goes before P and does not outlive the preset its Head pointer came
// from. Tests that write straight into Head or P bind again afterwards to refresh the controls.
class HeadEditor : public PresetTest {
 protected:
  void SetUp() override {
    // The base must run first: it fills the default colour status and sets the private folder
    // before the preset is built.
    PresetTest::SetUp();
    P = std::make_unique<TPreset>(nullptr);
    P->SetAdaptersCount(3);
    P->SetMode(pmDirect);
    Head = P->GetAdapterConfig(0);
    Editor.SetAssigned_SingleAdapterPresentationConfiguration(Head);
    // Hooked up after the binding, so whatever the assignment itself reports is not counted in
    // Changes.
    Editor.OnChanged = [this](QObject*) { ++Changes; };
  }
  std::unique_ptr<TPreset> P;
  TQMT_SingleAdapterPresentationConfiguration* Head = nullptr;
  TFrame_Multihead_HeadPreset_Editor Editor;
  int Changes = 0;
};

// The fixture sets no names, so those found here were made by the binding in SetUp. The number in
// "Warp H0" and "Mask H0_Left" is the head's index, and the mask names add the side.
TEST_F(HeadEditor, FillsEmptyWarpAndMaskWarpNamesIntoTheHead) {
  EXPECT_EQ(Head->WarpName, QStringLiteral("Warp H0"));
  EXPECT_EQ(Editor.ComboBox_Warp_Name->currentText(), QStringLiteral("Warp H0"));
  EXPECT_EQ(Head->SoftedgeMaskWarpName[vsaLeft], QStringLiteral("Mask H0_Left"));
  EXPECT_EQ(Head->SoftedgeMaskWarpName[vsaBottom], QStringLiteral("Mask H0_Bottom"));
}

TEST_F(HeadEditor, TypedOffsetIsReformattedWithTheCaretKeptAndHalfNumbersAreNotTaken) {
  TMouseUpDownEdit* e = Editor.MouseUpDownEdit_Offset_ViewPlanePosition[0];
  Focus(e);
  Changes = 0;  // passing the description edit on the way marks its display
  // Selecting everything makes the typed character replace the shown number; without it the "-"
  // would land inside the old text and could still leave a readable value.
  e->selectAll();
  QTest::keyClicks(e, QStringLiteral("-"));
  EXPECT_EQ(Changes, 0);  // "-" is no number yet: nothing stored, nothing marked
  EXPECT_EQ(Head->Offset_ViewPlanePosition.x, 0.0f);
  e->selectAll();
  e->insert(QStringLiteral("1.5"));  // as pasted: each keystroke would be reformatted on its own
  EXPECT_FLOAT_EQ(Head->Offset_ViewPlanePosition.x, 1.5f);
  // The display has three digits before the point and five after it. The caret stood behind the
  // third character of "1.5" and has to stand behind the ninth of "001.50000", so it keeps its
  // place at the end of the number rather than its old index.
  EXPECT_EQ(e->text(), QStringLiteral("001.50000"));
  EXPECT_EQ(e->cursorPosition(), e->text().size());
  EXPECT_GT(Changes, 0);
}

// The edit shows the sum of the calculated overlap and the head's manual offset, while only the
// offset is stored. Typing therefore goes the other way: the overlap is subtracted from the typed
// number.
TEST_F(HeadEditor, ManualCorrectionShowsOverlapPlusOffsetAndStoresTheDifference) {
  P->FAutomatic_SoftedgeMaskCalculation = false;
  P->SetResulting_SoftedgeOverlapping({0.15f, 0.0f});
  Head->Resulting_SoftedgeArea[vsaLeft] = true;
  // The overlap and the area flag were written past the editor, so it is bound again to show them.
  Editor.SetAssigned_SingleAdapterPresentationConfiguration(Head);
  TMouseUpDownEdit* e = Editor.MouseUpDownEdit_SoftedgeManualCorrection[vsaLeft];
  // Read back from the preset instead of repeating 0.15, so that the expectations below follow the
  // value the editor works with.
  const float overlap = P->FResulting_SoftedgeOverlapping.x;
  EXPECT_EQ(e->text(), HeadEditorNumberText(overlap, 5));
  Focus(e);
  e->selectAll();
  e->insert(QStringLiteral("0.2"));
  // With an overlap of 0.15, typing 0.2 stores an offset of 0.05. The tolerance allows for float
  // rounding in the subtraction.
  EXPECT_NEAR(Head->SoftedgeManualOffset[vsaLeft], 0.2f - overlap, 1e-6);
  // Restoring the default means an offset of zero, so the edit then shows the bare overlap, not
  // zero.
  QTest::mouseDClick(e, Qt::LeftButton);
  EXPECT_EQ(Head->SoftedgeManualOffset[vsaLeft], 0.0f);
  EXPECT_EQ(e->text(), HeadEditorNumberText(P->FResulting_SoftedgeOverlapping.x, 5));
}

// One colour value to reset. The same index picks the float in the colour record and the edit in
// the editor's array, so both must keep the same order.
struct ColourCase {
  int Index;  // the colour record's float index
  float Want;
};
class HeadEditorColour : public HeadEditor, public testing::WithParamInterface<ColourCase> {};

TEST_P(HeadEditorColour, DoubleClickRestoresTheDefault) {
  const ColourCase c = GetParam();
  // 7 differs from every default wanted below, so a double-click that did nothing would be
  // noticed. The 0.5 for the master knee and the ones for gamma, brightness and contrast are the
  // values FillDefaultColorStatus sets.
  Head->ColorManagement.Floats()[c.Index] = 7.0f;
  Editor.SetAssigned_SingleAdapterPresentationConfiguration(Head);
  QTest::mouseDClick(Editor.MouseUpDownEdit_ColorManagement[size_t(c.Index)], Qt::LeftButton);
  EXPECT_FLOAT_EQ(Head->ColorManagement.Floats()[c.Index], c.Want);
  EXPECT_EQ(Editor.MouseUpDownEdit_ColorManagement[size_t(c.Index)]->text(), HeadEditorNumberText(c.Want, 7));
}

INSTANTIATE_TEST_SUITE_P(Defaults, HeadEditorColour,
                         testing::Values(ColourCase{8, 0.5f},   // master knee
                                         ColourCase{9, 0.0f},   // red knee
                                         ColourCase{16, 1.0f},  // master gamma
                                         ColourCase{1, 1.0f},   // red brightness
                                         ColourCase{7, 1.0f}));  // blue contrast

// The first right click makes this head the only black one. The second finds it in that state and
// swaps the roles: this head is lit and the other two go black.
TEST_F(HeadEditor, RightClickBlacksThisHeadAndLightsTheOthersThenInverts) {
  // One other head starts black, so the first click has to light it and not merely leave the
  // others alone.
  P->GetAdapterConfig(1)->BlackHead = true;
  Editor.SetAssigned_SingleAdapterPresentationConfiguration(Head);
  QPushButton* b = Editor.SpeedButton_BlackHead;
  Focus(b);
  QTest::mouseClick(b, Qt::RightButton);
  EXPECT_TRUE(Head->BlackHead);
  EXPECT_FALSE(P->GetAdapterConfig(1)->BlackHead);
  EXPECT_FALSE(P->GetAdapterConfig(2)->BlackHead);
  EXPECT_TRUE(b->isChecked());
  QTest::mouseClick(b, Qt::RightButton);
  EXPECT_FALSE(Head->BlackHead);
  EXPECT_TRUE(P->GetAdapterConfig(1)->BlackHead);
  EXPECT_TRUE(P->GetAdapterConfig(2)->BlackHead);
}

// The new description is compared with the stored one without regard to case, and on a match the
// stored spelling stays. Return is what commits the text, since setText alone does not count as
// the user finishing the edit.
TEST_F(HeadEditor, CaseOnlyDescriptionChangeIsIgnoredEnterTakesARealOne) {
  Head->HeadDescription = QStringLiteral("Left wall");
  Editor.SetAssigned_SingleAdapterPresentationConfiguration(Head);
  QLineEdit* e = Editor.Edit_HeadNameDescription;
  Focus(e);
  e->setText(QStringLiteral("LEFT WALL"));
  QTest::keyClick(e, Qt::Key_Return);
  EXPECT_EQ(Head->HeadDescription, QStringLiteral("Left wall"));
  e->setText(QStringLiteral("Right wall"));
  QTest::keyClick(e, Qt::Key_Return);
  EXPECT_EQ(Head->HeadDescription, QStringLiteral("Right wall"));
}

TEST_F(HeadEditor, CentreSpinIsDisabledWhileTheWarpIsOn) {
  // Manual mask calculation and an active centre area are set up so that the warp flag is the only
  // thing that differs between the two halves of the test.
  P->FAutomatic_SoftedgeMaskCalculation = false;
  Head->Resulting_SoftedgeArea[vsaCenter] = true;
  Head->WarpEnabled = true;
  Editor.SetAssigned_SingleAdapterPresentationConfiguration(Head);
  Editor.UpdateComponentsEnabledState();
  EXPECT_FALSE(Editor.SpinEdit_Softedge_CorrectionCenter->isEnabled());
  Head->WarpEnabled = false;
  Editor.SetAssigned_SingleAdapterPresentationConfiguration(Head);
  Editor.UpdateComponentsEnabledState();
  EXPECT_TRUE(Editor.SpinEdit_Softedge_CorrectionCenter->isEnabled());
}

// The click handler has to check the side's flag itself, whatever state the button is in. A
// counting implementation of the editor interface shows whether a mask warp editor would have been
// opened.
TEST_F(HeadEditor, MaskWarpEditDoesNothingForADisabledSide) {
  struct TCounting : IHeadEditorWarpAndMaskEditors {
    int Opened = 0;
    bool EditWarp(QString&, TQMT_SingleAdapterPresentationConfiguration*) override { return false; }
    bool EditMask(QString&, TQMT_SingleAdapterPresentationConfiguration*, TQMT_ViewportSoftedgeArea) override { return false; }
    bool EditMaskWarp(QString&, TQMT_SingleAdapterPresentationConfiguration*, TQMT_ViewportSoftedgeArea) override {
      return ++Opened, true;
    }
  } editors;
  // The hook is global and points at a local object, so it has to be cleared before the test
  // returns; otherwise later tests would call into a dead object.
  SetHeadEditorWarpAndMaskEditorsHook(&editors);
  const int& opened = editors.Opened;
  QPushButton* b = Editor.Button_SoftedgeMaskWarping_Edit[vsaLeft];
  // A disabled button swallows the click before the handler sees it. Forcing it on makes sure that
  // the count of 0 comes from the handler's own check.
  b->setEnabled(true);
  Focus(b);
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(opened, 0);
  // The flag is written straight into the head with no new binding, so the handler must read it at
  // the moment of the click.
  Head->SoftedgeMaskWarpEnabled[vsaLeft] = true;
  Focus(b);
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(opened, 1);
  SetHeadEditorWarpAndMaskEditorsHook(nullptr);
}

class HeadList : public PresetTest {};

// Going from three heads to two has to delete the third editor and leave the first two in place,
// still bound to the preset's own head records.
TEST_F(HeadList, ShrinkingFreesTheSurplusEditorAndRecaptions) {
  TPreset p(nullptr);
  p.SetAdaptersCount(3);
  // The list is given the address of a preset pointer, not the preset, so both the pointer and the
  // preset must outlive it. Declaring them before the list ensures that.
  TPreset* ref = &p;
  TFrame_Multihead_HeadList_Editor list;
  list.SetAssigned_SingleAdapterPresentationConfiguration(&ref);
  ASSERT_EQ(list.HeadsCount(), 3);
  // A QPointer turns null when its object is deleted, which lets the test see that the surplus
  // editor was freed and not just hidden.
  QPointer<TFrame_Multihead_HeadPreset_Editor> third = list.Head(2);
  const QPoint second = list.Head(1)->pos();
  p.SetAdaptersCount(2);
  list.SetAssigned_SingleAdapterPresentationConfiguration(&ref);
  EXPECT_EQ(list.HeadsCount(), 2);
  EXPECT_TRUE(third.isNull());
  EXPECT_EQ(list.Head(0)->GroupBox_Preset->title(), QStringLiteral("Head [0]"));
  EXPECT_EQ(list.Head(1)->GroupBox_Preset->title(), QStringLiteral("Head [1]"));
  EXPECT_EQ(list.Head(1)->pos(), second);
  EXPECT_EQ(list.Head(1)->Assigned_SingleAdapterPresentationConfiguration(), p.GetAdapterConfig(1));
}

// Narrower than a head editor the list scrolls, once its idle step has laid it out; a rebind
// with the same count keeps the editors where they are.
TEST_F(HeadList, ANarrowListScrollsAfterItsIdleStepAndARebindMovesNothing) {
  TPreset p(nullptr);
  p.SetAdaptersCount(2);
  TPreset* ref = &p;
  TFrame_Multihead_HeadList_Editor list;
  list.resize(500, 300);
  list.show();
  list.SetAssigned_SingleAdapterPresentationConfiguration(&ref);
  QApplication::processEvents();
  QScrollBar* across = list.ScrollBox_Contents->horizontalScrollBar();
  // The idle step does the layout, and the event round after it delivers the resulting layout and
  // resize events. Before both have run, the scroll range is not yet meaningful.
  list.IdleAction(0);
  QApplication::processEvents();
  EXPECT_GT(across->maximum(), 0) << "no scroll bar below the editors' width";
  QPointer<TFrame_Multihead_HeadPreset_Editor> first = list.Head(0);
  const QPoint second = list.Head(1)->pos();
  list.SetAssigned_SingleAdapterPresentationConfiguration(&ref);
  list.IdleAction(0);
  // Had the rebind deleted and rebuilt the first editor, the QPointer would be null here and the
  // comparison would fail.
  EXPECT_EQ(list.Head(0), first.data());
  EXPECT_EQ(list.Head(1)->pos(), second);
}

// The head list scrolls sideways only below a head editor's 613 px: on any wider list every editor
// takes the list's width with all its controls inside, side by side where they fit.
struct HeadListWidthCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold only
  // letters, digits or underscores.
  const char* Name;
  int Width;
  bool WantScroll, WantSideBySide;
};
class HeadListWidth : public PresetTest, public testing::WithParamInterface<HeadListWidthCase> {};

TEST_P(HeadListWidth, ScrollsSidewaysOnlyBelowTheEditorsMinimum) {
  const HeadListWidthCase c = GetParam();
  TPreset p(nullptr);
  p.SetAdaptersCount(4);
  TPreset* ref = &p;
  TFrame_Multihead_HeadList_Editor list;
  list.resize(c.Width, 300);
  list.show();
  list.SetAssigned_SingleAdapterPresentationConfiguration(&ref);
  QApplication::processEvents();
  list.IdleAction(0);
  QApplication::processEvents();
  // A maximum above 0 means that the contents are wider than the view. At 500 px the 613 px
  // editors stick out; at 700 they fit, though their parts are still stacked and not side by side.
  EXPECT_EQ(list.ScrollBox_Contents->horizontalScrollBar()->maximum() > 0, c.WantScroll);
  // Running y position expected for the next editor. They are stacked with a gap of one pixel, so
  // an editor of height h at the top puts the next one at h + 1.
  int top = 0;
  for (int i = 0; i < list.HeadsCount(); ++i) {
    TFrame_Multihead_HeadPreset_Editor* e = list.Head(i);
    EXPECT_GE(e->width(), 613);
    EXPECT_LE(e->minimumSizeHint().width(), e->width()) << "controls cut off in head " << i;
    EXPECT_GE(e->height(), e->minimumSizeHint().height());
    EXPECT_EQ(e->y(), top) << "head " << i << " overlaps the one above";
    top += e->height() + 1;
    EXPECT_EQ(e->Layout_Parts->direction() == QBoxLayout::LeftToRight, c.WantSideBySide);
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, HeadListWidth,
                         testing::Values(HeadListWidthCase{"Narrow", 500, true, false},
                                         HeadListWidthCase{"Laptop", 700, false, false},
                                         HeadListWidthCase{"Wide", 3000, false, true}),
                         [](const testing::TestParamInfo<HeadListWidthCase>& I) { return std::string(I.param.Name); });

class HeadsToShow : public PresetTest {};

// Starts from the list 3, 1. Growing it to four rows keeps those two and gives each new row its
// own index, so the rows read 3, 1, 2, 3. The manager is written only by ApplyToManager, and a
// head may appear twice, as 3 does here.
TEST_F(HeadsToShow, RowsFollowTheManagerAndOKWritesThemBack) {
  TManager m(nullptr, false);
  m.SetCurrentHeadsToShowCount(2);
  m.SetCurrentHeadToShow(0, 3);
  m.SetCurrentHeadToShow(1, 1);
  TForm_RenderMultihead_HeadsToShow f;
  f.SetPresetManager(&m);
  ASSERT_EQ(f.RowsCount(), 2);
  EXPECT_EQ(f.Row(0)->GroupBox_Head->title(), QStringLiteral("Client-head [0]"));
  EXPECT_EQ(f.Row(1)->GroupBox_Head->title(), QStringLiteral("Client-head [1]"));
  EXPECT_EQ(f.Row(0)->HeadIndex(), 3);
  EXPECT_EQ(f.Row(1)->HeadIndex(), 1);
  f.SpinEdit_NumHeads->setValue(4);
  ASSERT_EQ(f.RowsCount(), 4);
  EXPECT_EQ(f.Row(2)->HeadIndex(), 2);
  EXPECT_EQ(f.Row(3)->HeadIndex(), 3);
  f.ApplyToManager();
  EXPECT_EQ(m.CurrentHeadsToShowCount(), 4);
  EXPECT_EQ(m.GetCurrentHeadToShow(0), 3);
  EXPECT_EQ(m.GetCurrentHeadToShow(3), 3);
  f.SpinEdit_NumHeads->setValue(0);
  f.ApplyToManager();
  EXPECT_EQ(m.CurrentHeadsToShowCount(), 0);  // all heads
}

// The dialog as the manager opens it: closing its window keeps the list, OK takes the rows.
TEST_F(HeadsToShow, ClosingTheWindowChangesNothingOKTakesTheRows) {
  TManager m(nullptr, false);
  m.SetCurrentHeadsToShowCount(2);
  m.SetCurrentHeadToShow(0, 3);
  m.SetCurrentHeadToShow(1, 1);
  auto answer = [](bool Ok) {
    // The dialog call blocks until the dialog is closed, so the answer has to be queued
    // beforehand; the timer then fires inside the dialog's own event loop.
    QTimer::singleShot(0, [Ok] {
      auto* f = dynamic_cast<TForm_RenderMultihead_HeadsToShow*>(QApplication::activeModalWidget());
      if (!f) return;
      // The count is changed in both cases, so closing the window really has an edit to throw
      // away.
      f->SpinEdit_NumHeads->setValue(1);
      if (Ok)
        f->accept();
      else
        f->close();
    });
  };
  answer(false);
  EXPECT_FALSE(m.ExecuteHeadsToShowDialog());
  EXPECT_EQ(m.CurrentHeadsToShowCount(), 2);
  EXPECT_EQ(m.GetCurrentHeadToShow(1), 1);
  answer(true);
  EXPECT_TRUE(m.ExecuteHeadsToShowDialog());
  EXPECT_EQ(m.CurrentHeadsToShowCount(), 1);
  // OK cut the list from two rows to one, and the remaining row kept its head 3.
  EXPECT_EQ(m.GetCurrentHeadToShow(0), 3);
}

class EditorFrame : public PresetTest {};

// The edit travels in two steps: the controls change the frame's private copy, and IdleAction
// passes that copy on to the manager, but only while publishing is switched on.
TEST_F(EditorFrame, AnotherManagerIsEditedThroughAPrivateCopyAndPublishingOffOnlyMarks) {
  TManager m(nullptr, false);
  TFrame_MultiheadEditor frame;
  frame.SetAssignedAdapterConfigurator(&m);
  EXPECT_TRUE(frame.IsOwnPreset());
  ASSERT_NE(frame.EditorMultiAdapterPresentationConfiguration_Preset(), m.GetCurrentPreset());
  const int32_t before = m.GetCurrentPreset()->GetAdaptersCount();
  // Clears any mark left by the assignment, so the one checked below stems from the spin edit.
  frame.SetChanged(false);
  frame.Frame_Multihead_MainConfigurator_Editor1->SpinEdit_NumberOfHeads->setValue(before + 1);
  frame.IdleAction(0);
  // With publishing off, the idle step leaves the edit marked and the manager at its old count.
  // The mark is what lets the later idle step publish it.
  EXPECT_TRUE(frame.Frame_Multihead_MainConfigurator_Editor1->Changed());
  EXPECT_EQ(m.GetCurrentPreset()->GetAdaptersCount(), before);
  // No further edit is made: switching publishing on and running one idle step is enough to carry
  // the waiting count over and to rebuild the head list.
  frame.SetUpdateToCurrentPresetOfAssignedConfigurator(true);
  frame.IdleAction(0);
  EXPECT_EQ(m.GetCurrentPreset()->GetAdaptersCount(), before + 1);
  EXPECT_EQ(frame.Frame_Multihead_HeadList_Editor1->HeadsCount(), before + 1);
  EXPECT_TRUE(frame.ChangedDynamic());
  frame.SetAssignedAdapterConfigurator(nullptr);  // frees the copy (the leak check sees it)
  EXPECT_EQ(frame.EditorMultiAdapterPresentationConfiguration_Preset(), nullptr);
}

TEST_F(EditorFrame, StereoDoubleClickSetsTheDefaultNotTheText) {
  TManager m(nullptr, false);
  TFrame_MultiheadEditor frame;
  frame.SetAssignedAdapterConfigurator(&m);
  TPreset* p = frame.EditorMultiAdapterPresentationConfiguration_Preset();
  // Set on the preset behind the frame's back, to a value far from the default of 0.035. The text
  // is read only afterwards, so it is the display just before the double-click.
  p->SetStereo3D_EyeSeparation(0.5f);
  const QString text = frame.MouseUpDownEdit_Stereo3D_Eye_Separation->text();
  QTest::mouseDClick(frame.MouseUpDownEdit_Stereo3D_Eye_Separation, Qt::LeftButton);
  EXPECT_FLOAT_EQ(p->FStereo3D_EyeSeparation, 0.035f);
  EXPECT_EQ(frame.MouseUpDownEdit_Stereo3D_Eye_Separation->text(), text);
}

// "Save as..." names a preset after the chosen file but keeps it in the presets folder; edited
// and applied, it is saved before another preset is chosen.
TEST_F(EditorFrame, SaveAsWritesIntoThePresetsFolderAndAnAppliedEditIsSavedBeforeAnotherPreset) {
  TManager m(nullptr, false);
  TFrame_MultiheadEditor frame;
  frame.SetAssignedAdapterConfigurator(&m);
  frame.SetUpdateToCurrentPresetOfAssignedConfigurator(true);
  const QString elsewhere = lvtest::NewTempDir(QStringLiteral("elsewhere")) + QLatin1Char('/');
  // Only the file name is taken from the chosen path; its folder is dropped. The preset name is
  // that file name without the extension.
  frame.SaveAs(elsewhere + QStringLiteral("Wall.ORV_MultiHeadPreset"));
  const QString wall = Folder + QStringLiteral("Wall.ORV_MultiHeadPreset");
  ASSERT_TRUE(QFileInfo::exists(wall));
  EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("Wall.ORV_MultiHeadPreset")));
  EXPECT_EQ(frame.ComboBox_Multihead_PresetSelector->currentText(), QStringLiteral("Wall"));
  EXPECT_EQ(m.GetCurrentPreset()->GetName(), QStringLiteral("Wall"));

  const int32_t heads = frame.EditorMultiAdapterPresentationConfiguration_Preset()->GetAdaptersCount();
  frame.Frame_Multihead_MainConfigurator_Editor1->SpinEdit_NumberOfHeads->setValue(heads + 1);
  // Applies the new head count to the manager's current preset. That is the state which must reach
  // the disk before the switch.
  frame.IdleAction(0);
  ASSERT_EQ(m.GetCurrentPreset()->GetAdaptersCount(), heads + 1);
  QComboBox* list = frame.ComboBox_Multihead_PresetSelector;
  // Picks an entry other than the current one: index 1 if the current one is first, otherwise
  // index 0. The list needs at least two entries for this.
  const int other = list->currentIndex() == 0 ? 1 : 0;
  list->setCurrentIndex(other);
  // QComboBox emits activated only for a choice by the user, not for setCurrentIndex, so the
  // signal is sent by hand.
  emit list->activated(other);
  EXPECT_NE(m.GetCurrentPreset()->GetName(), QStringLiteral("Wall"));
  // A fresh preset loaded from the file shows what was written to disk, independent of anything
  // the manager or the frame still holds in memory.
  TPreset stored(nullptr);
  stored.Load(wall, true);
  EXPECT_EQ(stored.GetAdaptersCount(), heads + 1) << "the edited preset was not saved before the switch";
}

}  // namespace

namespace {

// The main configurator's overlap edits: with "Auto" positioning the one the screen ratio leaves
// free is editable; a tie within 0.000001 counts as a wider screen.
struct OverlapCase {
  const char* Name;
  int Lines;
  float Screen, Head;
  bool Auto, WantX, WantY;
};
class MainConfiguratorOverlap : public PresetTest, public testing::WithParamInterface<OverlapCase> {};

// With automatic positioning, one line of heads locks both edits. With two lines, a screen ratio
// of 2 against a head ratio of 1 frees X, and 1 against 2 frees Y. Without automatic positioning
// both are free, whatever the ratios.
TEST_P(MainConfiguratorOverlap, EnablesTheEditTheRatiosLeaveFree) {
  const OverlapCase c = GetParam();
  TPreset p(nullptr);
  p.SetAdaptersCount(4);
  p.SetMode(pmLeftToRight);
  p.SetNumHeads_Y(c.Lines);
  p.SetAspectratio_Preset(c.Screen);
  p.SetAspectratio_Head(c.Head);
  p.SetAutomatic_ViewPlanePosition(c.Auto);
  TPreset* ref = &p;
  TFrame_Multihead_MainConfigurator_Editor f;
  f.SetAssigned_PresentationConfiguration(&ref);
  EXPECT_EQ(f.MouseUpDownEdit_OverlappingFactorX->isEnabled(), c.WantX);
  EXPECT_EQ(f.MouseUpDownEdit_OverlappingFactorY->isEnabled(), c.WantY);
  EXPECT_FALSE(f.Changed());  // a refresh is no edit
}

INSTANTIATE_TEST_SUITE_P(Rules, MainConfiguratorOverlap,
                         testing::Values(OverlapCase{"AutoOneLine", 1, 2.0f, 1.0f, true, false, false},
                                         OverlapCase{"AutoWideScreen", 2, 2.0f, 1.0f, true, true, false},
                                         OverlapCase{"AutoTie", 2, 1.5f, 1.5f, true, true, false},
                                         OverlapCase{"AutoTallScreen", 2, 1.0f, 2.0f, true, false, true},
                                         OverlapCase{"Manual", 1, 1.0f, 2.0f, false, true, true}),
                         [](const testing::TestParamInfo<OverlapCase>& I) { return std::string(I.param.Name); });

// As a TEST_F on a parameterised fixture this runs once and has no parameter, so GetParam must not
// be called here or in the tests below.
TEST_F(MainConfiguratorOverlap, LinearZoomCopiesXIntoYAndNoPresetIsSaid) {
  TPreset p(nullptr);
  p.SetAdaptersCount(2);
  p.SetEnable_UserViewportZoomFactor(true);
  // The factors start out equal, and the linear box has to be checked once the preset is bound;
  // only then does a new X value carry Y along.
  p.SetUserViewportZoomFactor({1.0f, 1.0f});
  TPreset* ref = &p;
  TFrame_Multihead_MainConfigurator_Editor f;
  f.SetAssigned_PresentationConfiguration(&ref);
  ASSERT_TRUE(f.CheckBox_UserZoomYsameAsX->isChecked());
  f.MouseUpDownEdit_UserZoomFactorX->setText(QStringLiteral("2.5"));
  EXPECT_FLOAT_EQ(p.FUserViewportZoomFactor.x, 2.5f);
  EXPECT_FLOAT_EQ(p.FUserViewportZoomFactor.y, 2.5f);
  EXPECT_TRUE(f.Changed());
  // The address passed on is valid but the preset behind it is null. The editor must accept that
  // and say so in the description box.
  TPreset* none = nullptr;
  f.SetAssigned_PresentationConfiguration(&none);
  EXPECT_EQ(f.Memo_PresetDescription->toPlainText(), QStringLiteral("no assigned Configuration"));
}

// A screen ratio chosen from the list applies at once, a typed one once the edit is left; the
// "= current project" boxes give the project's ratio with 7 decimals.
TEST_F(MainConfiguratorOverlap, AChosenScreenRatioAppliesAtOnceATypedOneOnLeaving) {
  TPreset p(nullptr);
  p.SetAdaptersCount(2);
  p.SetAspectratio_Preset(1.0f);
  TPreset* ref = &p;
  TFrame_Multihead_MainConfigurator_Editor f;
  f.SetAssigned_PresentationConfiguration(&ref);
  f.show();
  // Leaving an edit is noticed through focus changes, which need an active window.
  QApplication::setActiveWindow(&f);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^= current project \\(\\d+\\.\\d{7}\\)$"))
                  .match(f.CheckBox_AR_Screen_From_Project->text())
                  .hasMatch())
      << f.CheckBox_AR_Screen_From_Project->text().toStdString();
  const int wide = f.ComboBox_AR_Screen_Presets->findText(QStringLiteral("1.777 (16:9)"));
  ASSERT_GE(wide, 0);
  f.ComboBox_AR_Screen_Presets->setCurrentIndex(wide);
  // Selecting by code does not emit activated, so the user's choice is imitated by sending it.
  emit f.ComboBox_AR_Screen_Presets->activated(wide);
  // The full ratio 1.7777778 is wanted, not the 1.777 in the entry's text; that would be off by
  // about 0.0008, far beyond the tolerance.
  EXPECT_NEAR(p.FAspectratio_Preset, 16.0f / 9.0f, 1e-6f);
  EXPECT_TRUE(f.Changed());

  TMouseUpDownEdit* e = f.MouseUpDownEdit_AR_Screen;
  e->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(e->hasFocus());
  e->selectAll();
  QTest::keyClicks(e, QStringLiteral("2.5"));
  EXPECT_NEAR(p.FAspectratio_Preset, 16.0f / 9.0f, 1e-6f) << "taken while typing";
  // Moving the focus to another control is what commits the typed text; until then the preset
  // keeps 16:9.
  f.CheckBox_AR_Screen_From_Project->setFocus(Qt::TabFocusReason);
  EXPECT_FLOAT_EQ(p.FAspectratio_Preset, 2.5f);
}

// Every "Extra overrides" field says what it is and what it does; the per-head zoom reads as the
// total zoom does.
TEST_F(MainConfiguratorOverlap, ExtraOverridesCarryTheirCaptionsAndHints) {
  using F = TFrame_Multihead_MainConfigurator_Editor;
  // No preset is assigned, so the captions and hints must already be in place after construction.
  F f;
  struct Field {
    QWidget* Widget;
    const char* Caption;  // nullptr: an edit without caption
    // A null hint stands for the shared text in linear, which is kept apart because it contains a
    // non-ASCII character.
    const char* Hint;
  };
  const QString linear = QStringLiteral("Same value for X and Y (Don\u00b4t stretch)");
  const Field fields[] = {
      {f.CheckBox_Enable_UserViewportZoomCorrectionFactor, "Zoom (T):", "Enable TOTAL zoom-factor override"},
      {f.MouseUpDownEdit_UserZoomFactorX, nullptr, "Adjust zoom-factor (X)"},
      {f.MouseUpDownEdit_UserZoomFactorY, nullptr, "Adjust zoom-factor (Y)"},
      {f.CheckBox_UserZoomYsameAsX, "Linear (X = Y)", nullptr},
      {f.CheckBox_Enable_UserPerHeadZoomCorrectionFactor, "Zoom (H):",
       "Enable per-HEAD zoom-factor override (for display borders...)"},
      {f.MouseUpDownEdit_UserPerHeadZoomCorrectionFactorX, nullptr, "Adjust zoom-factor (X)"},
      {f.MouseUpDownEdit_UserPerHeadZoomCorrectionFactorY, nullptr, "Adjust zoom-factor (Y)"},
      {f.CheckBox_UserPerHeadZoomCorrectionFactor_YSameAsX, "Linear (X = Y)", nullptr},
      {f.CheckBox_Enable_UserViewportPositionOffset, "Position:", "Enable position-override"},
      {f.MouseUpDownEdit_UserViewportPositionOffsetX, nullptr, "Adjust X-position"},
      {f.MouseUpDownEdit_UserViewportPositionOffsetY, nullptr, "Adjust Y-position"},
      {f.CheckBox_Enable_UserCameraViewingAngle, "Camera:", "Enable override default camera viewing angle "},
      {f.MouseUpDownEdit_UserCameraViewingAngle, nullptr, "Camera viewing angle multiplicator"},
      {f.CheckBox_Enable_UserWorldScaling, "World:", "Enable world scaling"},
      {f.MouseUpDownEdit_UserWorldScaling, nullptr, "User world scaling factor"},
  };
  for (const Field& c : fields) {
    QWidget* w = c.Widget;
    ASSERT_NE(w, nullptr);
    // Adds the control's hint to any failure message in this round of the loop, so the failing
    // field can be told from the others.
    SCOPED_TRACE(w->toolTip().toStdString());
    EXPECT_EQ(w->toolTip(), c.Hint ? QString::fromUtf8(c.Hint) : linear);
    if (!c.Caption) continue;
    // Checkboxes are reached through their common button base, which provides the caption; a
    // captioned field that is no button stops the test here.
    auto* b = qobject_cast<QAbstractButton*>(w);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), QString::fromUtf8(c.Caption));
  }
}

}  // namespace
