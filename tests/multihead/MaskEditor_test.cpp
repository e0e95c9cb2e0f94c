// The soft-edge mask editor's settings column, offscreen and without a device: typed values obey
// the strip's rules (ends keep their x, factors stay in 0..1), the autosave writes the file the
// heads use even for a dotted mask name (it once went to the name with its last part cut off),
// "Reset" leaves no hard-edged type behind, the channel buttons switch the edited curve, and the
// side captions keep to their corners.
#include "MultiheadTestSupport.h"

#include "multihead/QMT_SoftedgeMask_Editor_Frame.h"
#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"

#include "core/Globale_Definitionen_Setup.h"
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

void Focus(QWidget* W) {
  QWidget* top = W->window();
  top->show();
  QApplication::processEvents();  // the preview's native windows are shown first
  QApplication::setActiveWindow(top);
  W->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
}

void Type(TMouseUpDownEdit* E, const QString& Text) {
  Focus(E);
  E->selectAll();
  E->insert(Text);
}

class MaskEditor : public testing::Test {
 protected:
  void SetUp() override {
    FOld = SoftedgeMaskPresetsFolder;
    SoftedgeMaskPresetsFolder = lvtest::NewTempDir(QStringLiteral("maskeditor")) + QLatin1Char('/');
    Manager = std::make_unique<TQMT_SoftedgeMaskConfiguration_Manager>(nullptr);
    Mask = Manager->GetSoftedgeMaskByName(SoftedgeMaskPresetsFolder + QStringLiteral("Left.mask.ORV_Softedge_mask"));
    ASSERT_NE(Mask, nullptr);
    Frame = std::make_unique<TFrame_QMT_SoftedgeMaskEditor>();
    Frame->StopAutosaveTimer();
    Frame->SetAssignedSoftedgeMaskConfiguration(Mask);
  }
  void TearDown() override {
    Frame.reset();
    Manager.reset();
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    SoftedgeMaskPresetsFolder = FOld;
  }
  // An in-line point halfway along the curve, selected.
  TQMT_SoftedgeMaskBezierPoint* SelectInLinePoint() {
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

struct TTypedCase {
  const char* Name;
  TQMT_SoftedgeMaskPointType Point;
  bool LineFactorField;  // else "Position X:"
  const char* Text;
  float WantX, WantFactor;  // WantX < -1: x is not checked
};

class MaskEditorTypedValue : public MaskEditor, public testing::WithParamInterface<TTypedCase> {};

TEST_P(MaskEditorTypedValue, KeepsTheStripsRules) {
  const TTypedCase& c = GetParam();
  TQMT_SoftedgeMaskBezierPoint* p = c.Point == mptStart ? Mask->StartPoint()
                                    : c.Point == mptEnd ? Mask->EndPoint()
                                                        : SelectInLinePoint();
  Mask->SetSelected_SoftedgeMaskPoint(p);
  p->DestPosition.z = 0.3f;
  Frame->Refresh();
  ASSERT_TRUE(Frame->GroupBox_SelectedLinePoint->isVisibleTo(Frame.get()));
  Type(c.LineFactorField ? Frame->MouseUpDownEdit_SelectedPoint_LineFactor : Frame->MouseUpDownEdit_SelectedPoint_PositionX,
       QLatin1String(c.Text));
  if (c.WantX >= -1) {
    EXPECT_FLOAT_EQ(p->DestPosition.x, c.WantX);
  }
  if (c.Point != mptPointInLine) {
    EXPECT_EQ(p->DestPosition.z, 0.0f);
  } else {
    EXPECT_FLOAT_EQ(p->SourceFactor, c.WantFactor);
  }
  EXPECT_TRUE(Mask->IsDirty());
  EXPECT_TRUE(Frame->SavePending());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MaskEditorTypedValue,
    testing::Values(TTypedCase{"StartKeepsItsX", mptStart, false, "0.3", -0.5f, 0},
                    TTypedCase{"EndKeepsItsX", mptEnd, false, "-0.2", 0.5f, 0},
                    TTypedCase{"InLineFactorFollowsX", mptPointInLine, false, "0.1", 0.1f, 0.6f},
                    TTypedCase{"InLineFactorStopsAtOne", mptPointInLine, false, "0.7", 0.7f, 1.0f},
                    TTypedCase{"FactorAboveOneIsOne", mptPointInLine, true, "1.5", -2, 1.0f},
                    TTypedCase{"FactorBelowZeroIsZero", mptPointInLine, true, "-0.2", -2, 0.0f}),
    [](const testing::TestParamInfo<TTypedCase>& I) { return std::string(I.param.Name); });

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
  Frame->AutosaveStep(int64_t(first) + 50);
  EXPECT_TRUE(Frame->SavePending());
  Frame->AutosaveStep(int64_t(first) + 150);
  EXPECT_FALSE(Frame->SavePending());
  EXPECT_FALSE(Mask->IsDirty());
  EXPECT_FALSE(QFileInfo::exists(SoftedgeMaskPresetsFolder + QStringLiteral("Left.ORV_Softedge_mask")));
  TQMT_SoftedgeMaskConfiguration reread(Manager.get(), file);
  EXPECT_FLOAT_EQ(reread.StartPoint()->DestPosition.y, 0.25f);
}

TEST_F(MaskEditor, ResetLeavesNoHardTypeAndClearsEveryChannel) {
  Mask->SetSoftedgeMaskType(mctConstantWeighted);
  for (TQMT_SoftedgeMaskEditorMode c : {smemR, smemB}) {
    Mask->SetSoftedgeMaskEditorMode(c);
    Mask->CurrentBezierScreen().InsertLinePointAfter(Mask->StartPoint(), mptPointInLine)->SourceFactor = 0.5f;
  }
  Mask->SetSoftedgeMaskEditorMode(smemRGBA);
  Frame->Refresh();
  TORVDialogWithTimeOut::SetShownHook([](TORVDialogWithTimeOut* Box) {
    for (QPushButton* b : Box->Buttons())
      if (Box->ButtonResult(b) == IDYES) b->click();
  });
  Frame->Button_ResetPoints->click();
  EXPECT_EQ(Mask->SoftedgeMaskType(), mctHalfConstantWeighted);
  EXPECT_EQ(Frame->ComboBox_SoftedgeMaskType->currentText(), QStringLiteral("Constant soft (Default)"));
  for (TQMT_SoftedgeMaskEditorMode c : {smemA, smemR, smemG, smemB})
    EXPECT_EQ(Mask->BezierScreen(c).LinePointCount(), Mask->BezierScreen(smemA).LinePointCount()) << int(c);
  EXPECT_EQ(Mask->BezierScreen(smemR).StartPoint.NextPoint, &Mask->BezierScreen(smemR).EndPoint);
  EXPECT_TRUE(Frame->SavePending());
}

TEST_F(MaskEditor, ChannelButtonsSwitchTheCurveAndClearTheSelection) {
  Mask->SetSelected_SoftedgeMaskPoint(Mask->StartPoint());
  Frame->Refresh();
  Frame->SpeedButton_Mode_R->click();
  EXPECT_EQ(Mask->SoftedgeMaskEditorMode(), smemR);
  EXPECT_EQ(&Mask->CurrentBezierScreen(), &Mask->BezierScreen(smemR));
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
  Mask->StartPoint()->DestPosition.y = 0.375f;
  QString nameOut;
  Frame->SetSoftedgeMaskNameOUT(&nameOut);
  int events = 0;
  Frame->SoftedgeMaskNameChangeEvent = [&events](QObject*) { ++events; };
  const QString copy = lvtest::NewTempDir(QStringLiteral("elsewhere")) + QStringLiteral("/Wide.ORV_Softedge_mask");
  AnswerFileDialog(copy);
  Frame->Button_SaveAs->click();
  ASSERT_TRUE(QFileInfo::exists(copy));
  ASSERT_NE(Frame->AssignedSoftedgeMaskConfiguration(), Mask);
  // The copy's curve, under the name the heads know it by.
  EXPECT_FLOAT_EQ(Frame->AssignedSoftedgeMaskConfiguration()->StartPoint()->DestPosition.y, 0.375f);
  EXPECT_EQ(nameOut, QStringLiteral("Wide"));
  EXPECT_EQ(head.SoftedgeMaskName[vsaLeft], QStringLiteral("Wide"));
  EXPECT_EQ(events, 1);
}

}  // namespace
