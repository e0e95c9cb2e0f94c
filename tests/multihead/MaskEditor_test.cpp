// The soft-edge mask editor's settings column, offscreen and without a device: typed values obey
// the strip's rules (ends keep their x, factors stay in 0..1), the autosave writes the file the
// heads use even for a dotted mask name (it once went to the name with its last part cut off),
// "Reset" leaves no hard-edged type behind, the channel buttons switch the edited curve, and the
// side captions keep to their corners.
#include "MultiheadTestSupport.h"

#include "multihead/QMT_SoftedgeMask_Editor_Frame.h"
#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Setup.h"
#include "multihead/Multihead_Hooks.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"
#include "ui/QMT_Components.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using namespace mhtest;

namespace {

// A widget gets the keyboard focus only in an active window, so the window is shown and activated
// before setFocus, and the events are run to let both take effect.
void Focus(QWidget* W) {
  QWidget* top = W->window();
  top->show();
  QApplication::processEvents();  // the preview's native windows are shown first
  QApplication::setActiveWindow(top);
  W->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
}

// Replaces the whole text in one change instead of key by key. No Return is sent and the focus
// stays, so what a test sees afterwards comes from the text change alone.
void Type(TMouseUpDownEdit* E, const QString& Text) {
  Focus(E);
  E->selectAll();
  E->insert(Text);
}

// The editor frame works on a mask fetched from a manager without a renderer, with the preset
// folder turned to a temporary one for the length of the test.
class MaskEditor : public testing::Test {
 protected:
  void SetUp() override {
    FOld = SoftedgeMaskPresetsFolder;
    SoftedgeMaskPresetsFolder = lvtest::NewTempDir(QStringLiteral("maskeditor")) + QLatin1Char('/');
    Manager = std::make_unique<TQMT_SoftedgeMaskConfiguration_Manager>(nullptr);
    // Asked for by full path in an empty folder, and still a mask comes back. The pointer is not
    // owned here: it is good until the manager goes.
    Mask = Manager->GetSoftedgeMaskByName(SoftedgeMaskPresetsFolder + QStringLiteral("Left.mask.ORV_Softedge_mask"));
    ASSERT_NE(Mask, nullptr);
    Frame = std::make_unique<TFrame_QMT_SoftedgeMaskEditor>();
    // With the timer off, a save happens only when a test calls AutosaveStep with a time of its
    // own, so SavePending can be checked without a race.
    Frame->StopAutosaveTimer();
    Frame->SetAssignedSoftedgeMaskConfiguration(Mask);
  }
  void TearDown() override {
    // The frame still points to the mask, so it goes before the manager the mask came from.
    Frame.reset();
    Manager.reset();
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    SoftedgeMaskPresetsFolder = FOld;
  }
  // An in-line point halfway along the curve, selected.
  TQMT_SoftedgeMaskBezierPoint* SelectInLinePoint() {
    // The point goes into the curve of the current channel. Refresh comes last, as the fields for
    // a selected point show the new selection only after it.
    TQMT_SoftedgeMaskBezierPoint* p = Mask->CurrentBezierScreen().InsertLinePointAfter(Mask->StartPoint(), mptPointInLine);
    p->SourceFactor = 0.5f;
    p->DestPosition = Mask->BezierLinePositionAt(0.5f, Mask->StartPoint());
    Mask->SetSelected_SoftedgeMaskPoint(p);
    Frame->Refresh();
    return p;
  }
  std::unique_ptr<TQMT_SoftedgeMaskConfiguration_Manager> Manager;
  TQMT_SoftedgeMaskConfiguration* Mask = nullptr;
  std::unique_ptr<TFrame_QMT_SoftedgeMaskEditor> Frame;

 private:
  QString FOld;
};

// One text typed into one field of one point, and the values the point must end with.
struct TTypedCase {
  const char* Name;
  TQMT_SoftedgeMaskPointType Point;
  bool LineFactorField;  // else "Position X:"
  const char* Text;
  // WantFactor counts for in-line points only; for the two ends the 0 is a filler.
  float WantX, WantFactor;  // WantX < -1: x is not checked
};

class MaskEditorTypedValue : public MaskEditor, public testing::WithParamInterface<TTypedCase> {};

TEST_P(MaskEditorTypedValue, KeepsTheStripsRules) {
  const TTypedCase& c = GetParam();
  TQMT_SoftedgeMaskBezierPoint* p = c.Point == mptStart ? Mask->StartPoint()
                                    : c.Point == mptEnd ? Mask->EndPoint()
                                                        : SelectInLinePoint();
  Mask->SetSelected_SoftedgeMaskPoint(p);
  // A depth other than 0 is planted so that the check below means something: typing a position for
  // an end must set z back to 0. For an in-line point z is not checked.
  p->DestPosition.z = 0.3f;
  Frame->Refresh();
  ASSERT_TRUE(Frame->GroupBox_SelectedLinePoint->isVisibleTo(Frame.get()));
  Type(c.LineFactorField ? Frame->MouseUpDownEdit_SelectedPoint_LineFactor : Frame->MouseUpDownEdit_SelectedPoint_PositionX,
       QLatin1String(c.Text));
  // The factor cases carry -2 here, below any x the other cases expect, and so skip this check.
  if (c.WantX >= -1) {
    EXPECT_FLOAT_EQ(p->DestPosition.x, c.WantX);
  }
  if (c.Point != mptPointInLine) {
    EXPECT_EQ(p->DestPosition.z, 0.0f);
  } else {
    EXPECT_FLOAT_EQ(p->SourceFactor, c.WantFactor);
  }
  // Holds for the ends too: a typed x that is refused still marks the mask changed and leaves a
  // save pending.
  EXPECT_TRUE(Mask->IsDirty());
  EXPECT_TRUE(Frame->SavePending());
}

// Typing x 0.1 gives the factor 0.1 + 0.5 = 0.6. Typing 0.7 gives 1.2, held at 1, while x itself
// stays 0.7. A typed factor is held in the same way: 1.5 becomes 1 and -0.2 becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Fields, MaskEditorTypedValue,
    testing::Values(TTypedCase{"StartKeepsItsX", mptStart, false, "0.3", -0.5f, 0},
                    TTypedCase{"EndKeepsItsX", mptEnd, false, "-0.2", 0.5f, 0},
                    TTypedCase{"InLineFactorFollowsX", mptPointInLine, false, "0.1", 0.1f, 0.6f},
                    TTypedCase{"InLineFactorStopsAtOne", mptPointInLine, false, "0.7", 0.7f, 1.0f},
                    TTypedCase{"FactorAboveOneIsOne", mptPointInLine, true, "1.5", -2, 1.0f},
                    TTypedCase{"FactorBelowZeroIsZero", mptPointInLine, true, "-0.2", -2, 0.0f}),
    [](const testing::TestParamInfo<TTypedCase>& I) { return std::string(I.param.Name); });

// A lone minus is what the field holds while a negative number is being typed. It must not be read
// as 0, so x stays exactly equal and no save is started.
TEST_F(MaskEditor, TextThatIsNoNumberChangesNothing) {
  TQMT_SoftedgeMaskBezierPoint* p = SelectInLinePoint();
  const float x = p->DestPosition.x;
  Type(Frame->MouseUpDownEdit_SelectedPoint_PositionX, QStringLiteral("-"));
  EXPECT_EQ(p->DestPosition.x, x);
  EXPECT_FALSE(Frame->SavePending());
}

TEST_F(MaskEditor, AutosaveWritesTheFileOfADottedNameOnceAfterTheDelay) {
  const QString file = Mask->FileName();
  ASSERT_EQ(QFileInfo(file).fileName(), QStringLiteral("Left.mask.ORV_Softedge_mask"));
  Mask->SetSelected_SoftedgeMaskPoint(Mask->StartPoint());
  Frame->Refresh();
  Type(Frame->MouseUpDownEdit_SelectedPoint_PositionY, QStringLiteral("0.25"));
  const uint32_t first = Frame->FirstUnsavedChange();
  ASSERT_NE(first, 0u);
  // The delay counts from the first unsaved change: 50 later is too early, 150 later is enough.
  // The sum is made in 64 bits, so a 32-bit time near its upper limit does not wrap to a small
  // one.
  Frame->AutosaveStep(int64_t(first) + 50);
  EXPECT_TRUE(Frame->SavePending());
  Frame->AutosaveStep(int64_t(first) + 150);
  EXPECT_FALSE(Frame->SavePending());
  EXPECT_FALSE(Mask->IsDirty());
  // The name with its last part cut off must not appear as a second file.
  EXPECT_FALSE(QFileInfo::exists(SoftedgeMaskPresetsFolder + QStringLiteral("Left.ORV_Softedge_mask")));
  // A second object read from the file itself, so the 0.25 comes from the disk and not from the
  // mask still in memory.
  TQMT_SoftedgeMaskConfiguration reread(Manager.get(), file);
  EXPECT_FLOAT_EQ(reread.StartPoint()->DestPosition.y, 0.25f);
}

TEST_F(MaskEditor, ResetLeavesNoHardTypeAndClearsEveryChannel) {
  Mask->SetSoftedgeMaskType(mctConstantWeighted);
  // Only R and B get an extra point while A and G stay as they were, so a reset that reached just
  // the current curve would leave the counts unequal. The mode is switched before the insert,
  // because the current curve follows it.
  for (TQMT_SoftedgeMaskEditorMode c : {smemR, smemB}) {
    Mask->SetSoftedgeMaskEditorMode(c);
    Mask->CurrentBezierScreen().InsertLinePointAfter(Mask->StartPoint(), mptPointInLine)->SourceFactor = 0.5f;
  }
  Mask->SetSoftedgeMaskEditorMode(smemRGBA);
  Frame->Refresh();
  // Has to be in place before the click, as the reset asks its question while the click is
  // handled.
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) {
    for (QPushButton* b : Box->Buttons())
      if (Box->ButtonResult(b) == IDYES) b->click();
  });
  Frame->Button_ResetPoints->click();
  EXPECT_EQ(Mask->SoftedgeMaskType(), mctHalfConstantWeighted);
  EXPECT_EQ(Frame->ComboBox_SoftedgeMaskType->currentText(), QStringLiteral("Constant soft (Default)"));
  for (TQMT_SoftedgeMaskEditorMode c : {smemA, smemR, smemG, smemB})
    EXPECT_EQ(Mask->BezierScreen(c).LinePointCount(), Mask->BezierScreen(smemA).LinePointCount()) << int(c);
  // Equal counts alone would also fit curves that each kept a point; the start leading straight to
  // the end shows that none is left.
  EXPECT_EQ(Mask->BezierScreen(smemR).StartPoint.NextPoint, &Mask->BezierScreen(smemR).EndPoint);
  EXPECT_TRUE(Frame->SavePending());
}

TEST_F(MaskEditor, ChannelButtonsSwitchTheCurveAndClearTheSelection) {
  Mask->SetSelected_SoftedgeMaskPoint(Mask->StartPoint());
  Frame->Refresh();
  Frame->SpeedButton_Mode_R->click();
  EXPECT_EQ(Mask->SoftedgeMaskEditorMode(), smemR);
  EXPECT_EQ(&Mask->CurrentBezierScreen(), &Mask->BezierScreen(smemR));
  // The selected point belongs to the curve just left, so the selection goes, and the group with
  // its fields is hidden along with it.
  EXPECT_EQ(Mask->Selected_SoftedgeMaskPoint(), nullptr);
  EXPECT_FALSE(Frame->GroupBox_SelectedLinePoint->isVisibleTo(Frame.get()));
  EXPECT_TRUE(Frame->SpeedButton_Mode_R->GetDown());
  EXPECT_FALSE(Frame->SpeedButton_Mode_RGBALinked->GetDown());
  Frame->SpeedButton_Mode_RGBALinked->click();
  EXPECT_EQ(Mask->SoftedgeMaskEditorMode(), smemRGBA);
  Frame->SpeedButton_Mode_RGBALinked->click();  // already down: stays grey
  EXPECT_EQ(Mask->SoftedgeMaskEditorMode(), smemRGBA);
  EXPECT_TRUE(Frame->SpeedButton_Mode_RGBALinked->GetDown());
}

TEST_F(MaskEditor, SideCaptionsKeepToTheirCornersOnResizing) {
  Frame->show();
  // One large and one small size, so captions that were merely placed once would miss their
  // corners. QRect's right and bottom are the last pixel inside: on a panel 700 wide the last
  // column is 699, and a gap of one pixel puts the edge at 698, which is width - 2.
  for (QSize s : {QSize(994, 787), QSize(700, 400)}) {
    Frame->resize(s);
    QApplication::processEvents();
    const QWidget* panel = Frame->PreviewPanel();
    const QRect t = Frame->Panel_TransparentSide->geometry(), o = Frame->Panel_OpaqueSide->geometry();
    EXPECT_EQ(t.top(), 1);
    EXPECT_EQ(t.right(), panel->width() - 2);
    EXPECT_EQ(o.left(), 1);
    EXPECT_EQ(o.bottom(), panel->height() - 2);
    EXPECT_EQ(Frame->Panel_TransparentSide->text(), QStringLiteral("Transparent / Inner side"));
  }
}

TEST_F(MaskEditor, SaveAsIntoAnyFolderSwitchesAndRenamesTheHeadsSide) {
  TQMT_SingleAdapterPresentationConfiguration head;
  head.SoftedgeMaskName[vsaLeft] = Mask->Name();
  Frame->SetAssignedMultiheadHead(&head);
  Frame->SetAssignedSoftedgeArea(vsaLeft);
  // Changed in memory only and never saved under the old name, so finding 0.375 in the copy shows
  // that Save As writes the current state.
  Mask->StartPoint()->DestPosition.y = 0.375f;
  QString nameOut;
  Frame->SetSoftedgeMaskNameOUT(&nameOut);
  int events = 0;
  Frame->SoftedgeMaskNameChangeEvent = [&events](QObject*) { ++events; };
  const QString copy = lvtest::NewTempDir(QStringLiteral("elsewhere")) + QStringLiteral("/Wide.ORV_Softedge_mask");
  // Prepared before the click, which opens the dialog. The path lies outside the preset folder on
  // purpose.
  AnswerFileDialog(copy);
  Frame->Button_SaveAs->click();
  ASSERT_TRUE(QFileInfo::exists(copy));
  // The editor now works on another object; the mask it was given first is left as it is.
  ASSERT_NE(Frame->AssignedSoftedgeMaskConfiguration(), Mask);
  // The copy's curve, under the name the heads know it by.
  EXPECT_FLOAT_EQ(Frame->AssignedSoftedgeMaskConfiguration()->StartPoint()->DestPosition.y, 0.375f);
  // The bare name, without folder or extension, goes both to the caller's string and to the head's
  // left side, yet the event is raised just once.
  EXPECT_EQ(nameOut, QStringLiteral("Wide"));
  EXPECT_EQ(head.SoftedgeMaskName[vsaLeft], QStringLiteral("Wide"));
  EXPECT_EQ(events, 1);
}

// The editor on the left side of head 0 of the renderer's rendered preset: another name chosen
// in the list goes to that head at once, its cached mask dropped, so the output's next frame
// looks the new mask up.
class MaskEditorOnAHead : public PresetTest {
 protected:
  void SetUp() override {
    PresetTest::SetUp();
    FOld = SoftedgeMaskPresetsFolder;
    SoftedgeMaskPresetsFolder = lvtest::NewTempDir(QStringLiteral("maskhead")) + QLatin1Char('/');
    // Sets the flag to false and keeps the old value in one step; TearDown gives it back once the
    // renderer is gone.
    FNotRunningBefore = ProgramNotRunning.exchange(false);
    // The hooks are needed only while the renderer is built: it comes out with the preset and mask
    // managers that the casts below expect, and keeps them after the hooks are removed.
    InstallMultiheadHooks();
    R = std::make_unique<TQMT_D3D_Renderer>(nullptr);
    RemoveMultiheadHooks();
    auto* presets = dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(R->AdapterConfigurator());
    ASSERT_NE(presets, nullptr);
    // Brings the presets to the renderer's mode before the rendered preset is asked for.
    ASSERT_TRUE(presets->UpdateToRendererMode());
    Rendered = presets->GetCurrentPreset_Rendered();
    ASSERT_NE(Rendered, nullptr);
    Masks = dynamic_cast<TQMT_SoftedgeMaskConfiguration_Manager*>(R->FSoftedgeMaskManager);
    ASSERT_NE(Masks, nullptr);
  }
  void TearDown() override {
    // Rendered and Masks point to objects reached through the renderer and are not to be used
    // after this.
    R.reset();
    ProgramNotRunning = FNotRunningBefore;
    SoftedgeMaskPresetsFolder = FOld;
    PresetTest::TearDown();
  }
  std::unique_ptr<TQMT_D3D_Renderer> R;
  TQMT_MultiAdapterPresentationConfiguration_Preset* Rendered = nullptr;
  TQMT_SoftedgeMaskConfiguration_Manager* Masks = nullptr;

 private:
  QString FOld;
  bool FNotRunningBefore = true;
};

TEST_F(MaskEditorOnAHead, AnotherNameChosenGoesToTheRenderedHeadsSideAtOnce) {
  TQMT_SoftedgeMaskConfiguration* left = Masks->GetSoftedgeMaskByName(QStringLiteral("Left"));
  ASSERT_NE(left, nullptr);
  ASSERT_NE(Masks->GetSoftedgeMaskByName(QStringLiteral("Other")), nullptr);  // its file is written
  TQMT_SingleAdapterPresentationConfiguration* head = Rendered->GetAdapterConfig(0);
  ASSERT_NE(head, nullptr);
  // Puts the head in the state of an output already drawing with Left, name and cached mask both
  // set, so that the change of each can be seen.
  head->SoftedgeMaskName[vsaLeft] = QStringLiteral("Left");
  head->SoftedgeMaskActuallyAssignedConfiguration[vsaLeft] = left;
  // A local, so it is gone before TearDown frees the renderer and its masks.
  TFrame_QMT_SoftedgeMaskEditor frame;
  frame.StopAutosaveTimer();
  frame.SetAssignedHeadID(0);
  frame.SetAssignedSoftedgeArea(vsaLeft);
  frame.SetAssignedSoftedgeMaskConfiguration(left);
  const int other = frame.ComboBox_SoftedgeMaskName->findText(QStringLiteral("Other"), Qt::MatchFixedString);
  ASSERT_GE(other, 0);
  // Emitted by hand because QComboBox sends activated only for a user's choice; setCurrentIndex
  // would not raise it.
  emit frame.ComboBox_SoftedgeMaskName->activated(other);
  EXPECT_EQ(frame.AssignedSoftedgeMaskConfiguration()->Name(), QStringLiteral("Other"));
  // Compared without regard to case, as the entry was also found that way.
  EXPECT_EQ(head->SoftedgeMaskName[vsaLeft].compare(QStringLiteral("Other"), Qt::CaseInsensitive), 0);
  // Checked before the lookup by head, so that the empty cache is the work of the choice alone.
  // The lookup then has to go by the new name and arrive at the mask the editor shows.
  EXPECT_EQ(head->SoftedgeMaskActuallyAssignedConfiguration[vsaLeft], nullptr);
  EXPECT_EQ(Masks->GetSoftedgeMaskByHead(0, vsaLeft), frame.AssignedSoftedgeMaskConfiguration());
}

}  // namespace
