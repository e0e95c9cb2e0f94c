// The warp editor's column offscreen, without a device: the selected point's groups follow the
// selection, a corner's typed position and check boxes reach the warp and open the save window,
// a length is typed only while fixed, and an inner point's "Smooth:" sets its calculation.
#include "MultiheadTestSupport.h"

#include "multihead/QMT_Warp_Editor_Frame.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"

#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Setup.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>
#include <QFileInfo>
#include <QPushButton>

namespace {

class WarpEditorColumn : public testing::Test {
 protected:
  void SetUp() override {
    FOld = WarpPresetsFolder;
    WarpPresetsFolder = lvtest::NewTempDir(QStringLiteral("warpcolumn")) + QLatin1Char('/');
    Manager = std::make_unique<TQMT_WarpConfiguration_Manager>(nullptr);
    Warp = Manager->GetWarpByName(QStringLiteral("Screen"));
    ASSERT_NE(Warp, nullptr);
    Frame = std::make_unique<TFrame_QMT_WarpEditor>();
    Frame->StopAutosaveTimer();
    Frame->SetAssignedWarpConfiguration(Warp);
    Frame->show();
    QApplication::processEvents();  // the preview's native window is shown first
    QApplication::setActiveWindow(Frame.get());
  }
  void TearDown() override {
    Frame.reset();
    Manager.reset();
    WarpPresetsFolder = FOld;
  }
  void Select(TQMT_WarpBezierPoint* P) {
    Warp->SetSelected_WarpPoint(P);
    Frame->Refresh();
  }
  std::unique_ptr<TQMT_WarpConfiguration_Manager> Manager;
  TQMT_WarpConfiguration* Warp = nullptr;
  std::unique_ptr<TFrame_QMT_WarpEditor> Frame;

 private:
  QString FOld;
};

TEST_F(WarpEditorColumn, ACornersFieldsReachTheWarpAndALengthIsTypedOnlyWhileFixed) {
  auto& g = Frame->PointGroups();
  EXPECT_FALSE(g.LineGroup->isVisibleTo(Frame.get()));
  TQMT_WarpBezierPoint* corner = Warp->TopLine();
  Select(corner);
  ASSERT_TRUE(g.LineGroup->isVisibleTo(Frame.get()));
  EXPECT_FALSE(g.InnerGroup->isVisibleTo(Frame.get()));
  EXPECT_EQ(g.PrevLength->isEnabled(), corner->ControlVectorPrevLengthFixed);

  g.PositionX->setFocus(Qt::OtherFocusReason);
  g.PositionX->selectAll();
  g.PositionX->insert(QStringLiteral("0.25"));
  EXPECT_FLOAT_EQ(corner->DestPosition.x, 0.25f);
  EXPECT_TRUE(Frame->SavePending());

  const bool fixed = corner->ControlVectorPrevLengthFixed;
  g.PrevFixed->click();
  EXPECT_EQ(corner->ControlVectorPrevLengthFixed, !fixed);
  EXPECT_EQ(g.PrevLength->isEnabled(), !fixed);
}

TEST_F(WarpEditorColumn, AnInnerPointShowsItsOwnGroupAndSmoothSetsItsCalculation) {
  TQMT_WarpBezierPoint* inner = Warp->AddAdditionalPoint(Vec3_Set(0.1f, 0.1f, 0));
  ASSERT_NE(inner, nullptr);
  inner->CalcType = wapctLinear;
  Select(inner);
  auto& g = Frame->PointGroups();
  EXPECT_TRUE(g.InnerGroup->isVisibleTo(Frame.get()));
  EXPECT_FALSE(g.LineGroup->isVisibleTo(Frame.get()));
  EXPECT_FALSE(g.InnerSmooth->isChecked());
  g.InnerSmooth->click();
  EXPECT_EQ(inner->CalcType, wapctSmooth);
  EXPECT_TRUE(Warp->IsDirty());
  Select(nullptr);
  EXPECT_FALSE(g.InnerGroup->isVisibleTo(Frame.get()));
}

// The wheel zooms about the pointer: at the centre the pans stay, at a corner the corner's
// point of the plane stays where it was.
struct TWheelCase {
  const char* Name;
  double FX, FY;  // the pointer as a fraction of the preview
};
class WarpEditorWheel : public WarpEditorColumn, public testing::WithParamInterface<TWheelCase> {};

TEST_P(WarpEditorWheel, ZoomsAboutThePointer) {
  QWindow* pw = Frame->PreviewWindow();
  ASSERT_GT(pw->width(), 100);
  const QPointF at(pw->width() * GetParam().FX, pw->height() * GetParam().FY);
  const float a = float(at.x() - pw->width() / 2.0) / float(pw->width());
  // The plane's x under the pointer, in pan units: pan + a / zoom.
  const float before = Warp->EditorView_PanX() + a / Warp->EditorView_Zoom();
  QWheelEvent e(at, pw->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(pw, &e);
  EXPECT_NEAR(Warp->EditorView_Zoom(), 1.1f, 1e-5f);
  EXPECT_NEAR(Warp->EditorView_PanX() + a / Warp->EditorView_Zoom(), before, 1e-5f);
  if (GetParam().FX == 0.5) {
    EXPECT_NEAR(Warp->EditorView_PanX(), 0, 1e-5f);
    EXPECT_NEAR(Warp->EditorView_PanY(), 0, 1e-5f);
  } else {
    EXPECT_GT(std::abs(Warp->EditorView_PanX()), 0.01f);
  }
}

INSTANTIATE_TEST_SUITE_P(Pointer, WarpEditorWheel,
                         testing::Values(TWheelCase{"AtTheCentre", 0.5, 0.5}, TWheelCase{"AtACorner", 0.0, 0.0}),
                         [](const testing::TestParamInfo<TWheelCase>& I) { return std::string(I.param.Name); });

struct TResetCase {
  const char* Name;
  int32_t Answer;
  bool Resets;
};
class WarpEditorCornerReset : public WarpEditorColumn, public testing::WithParamInterface<TResetCase> {};

TEST_P(WarpEditorCornerReset, AsksAndPutsTheCornerBackOnlyOnYes) {
  TQMT_WarpBezierPoint* corner = Warp->TopLine();
  const TD3DXVector3 home = corner->DestPosition;
  corner->DestPosition.x += 0.2f;
  Select(corner);
  EXPECT_TRUE(Frame->GroupBox_TextureWarp->isVisibleTo(Frame.get()));  // a corner has a texture point
  QString asked;
  const int32_t answer = GetParam().Answer;
  TORVDialogWithTimeOut::SetShownHook([&asked, answer](TORVDialogWithTimeOut* Box) {
    asked = Box->windowTitle();
    for (QPushButton* b : Box->Buttons())
      if (Box->ButtonResult(b) == answer) b->click();
  });
  Frame->Button_EdgePoint_Reset->click();
  TORVDialogWithTimeOut::SetShownHook(nullptr);
  EXPECT_EQ(asked, QStringLiteral("Confirm reset"));
  if (GetParam().Resets) {
    EXPECT_FLOAT_EQ(corner->DestPosition.x, home.x);
    EXPECT_TRUE(Frame->SavePending());
  } else {
    EXPECT_FLOAT_EQ(corner->DestPosition.x, home.x + 0.2f);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, WarpEditorCornerReset,
                         testing::Values(TResetCase{"Yes", IDYES, true}, TResetCase{"No", IDNO, false}),
                         [](const testing::TestParamInfo<TResetCase>& I) { return std::string(I.param.Name); });

struct TSaveAsCase {
  const char* Name;
  bool IntoWarpFolder;
};
class WarpEditorSaveAs : public WarpEditorColumn, public testing::WithParamInterface<TSaveAsCase> {};

TEST_P(WarpEditorSaveAs, SwitchesOnlyToACopyInTheWarpFolder) {
  const QString folder = GetParam().IntoWarpFolder ? WarpPresetsFolder : lvtest::NewTempDir(QStringLiteral("elsewhere")) + QLatin1Char('/');
  const QString copy = folder + QStringLiteral("Copy.ORV_Warp");
  QString nameOut;
  Frame->SetWarpNameOUT(&nameOut);
  mhtest::AnswerFileDialog(copy);
  Frame->Button_SaveAs->click();
  EXPECT_TRUE(QFileInfo::exists(copy));
  if (GetParam().IntoWarpFolder) {
    ASSERT_NE(Frame->AssignedWarpConfiguration(), Warp);
    EXPECT_EQ(Frame->AssignedWarpConfiguration()->Name(), QStringLiteral("Copy"));
    EXPECT_EQ(nameOut, QStringLiteral("Copy"));
  } else {
    EXPECT_EQ(Frame->AssignedWarpConfiguration(), Warp);
    EXPECT_TRUE(nameOut.isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, WarpEditorSaveAs,
                         testing::Values(TSaveAsCase{"IntoTheWarpFolder", true}, TSaveAsCase{"Elsewhere", false}),
                         [](const testing::TestParamInfo<TSaveAsCase>& I) { return std::string(I.param.Name); });

}  // namespace
