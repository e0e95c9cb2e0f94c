// The warp editor's column offscreen, without a device: the selected point's groups and steps
// follow the selection, a corner's typed position and check boxes reach the warp and open the
// save window, a length is typed only while fixed, an inner point's "Smooth:" sets its
// calculation, the autosave waits for the name list, and the dialog keeps its place and names
// the soft-edge side it edits.
#include "MultiheadTestSupport.h"

#include "multihead/QMT_Warp_Editor_Dialog.h"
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
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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
  // Text typed over the whole of a focused edit.
  static void TypeOver(QLineEdit* Edit, const QString& Text) {
    Edit->setFocus(Qt::OtherFocusReason);
    Edit->selectAll();
    Edit->insert(Text);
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
  for (QPushButton* b : {Frame->Button_PrevPoint, Frame->Button_NextPoint, Frame->Button_DeleteSelectedPoint})
    EXPECT_FALSE(b->isEnabled()) << b->text().toStdString() << " without a selection";
  TQMT_WarpBezierPoint* corner = Warp->TopLine();
  Select(corner);
  ASSERT_TRUE(g.LineGroup->isVisibleTo(Frame.get()));
  EXPECT_TRUE(Frame->GroupBox_TextureWarp->isVisibleTo(Frame.get()));
  EXPECT_FALSE(g.InnerGroup->isVisibleTo(Frame.get()));
  EXPECT_TRUE(Frame->Button_DeleteSelectedPoint->isEnabled());
  EXPECT_EQ(g.PrevLength->isEnabled(), corner->ControlVectorPrevLengthFixed);

  TypeOver(g.PositionX, QStringLiteral("0.25"));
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

// Each keystroke of a focused edit reaches the warp; the refresh leaves the typed text alone,
// and text that is no number changes nothing.
TEST_F(WarpEditorColumn, AFocusedEditTakesEachKeystrokeAndKeepsItsText) {
  TQMT_WarpBezierPoint* corner = Warp->TopLine();
  Select(corner);
  auto& g = Frame->PointGroups();
  g.PositionX->setFocus(Qt::OtherFocusReason);
  g.PositionX->selectAll();
  QTest::keyClicks(g.PositionX, QStringLiteral("0.2"));
  EXPECT_FLOAT_EQ(corner->DestPosition.x, 0.2f);
  QTest::keyClick(g.PositionX, Qt::Key_5);
  EXPECT_FLOAT_EQ(corner->DestPosition.x, 0.25f);
  Frame->Refresh();
  EXPECT_EQ(g.PositionX->text(), QStringLiteral("0.25"));
  g.PositionX->selectAll();
  QTest::keyClicks(g.PositionX, QStringLiteral("x"));
  EXPECT_FLOAT_EQ(corner->DestPosition.x, 0.25f);
}

// Edits in a row save once, 100 ms after the first of them, and not while the operator is in the
// name list (a save there would rebuild the list under the open drop-down).
TEST_F(WarpEditorColumn, EditsInARowSaveOnceAfterTheFirstButNotWhileTheNameListHasTheFocus) {
  TQMT_WarpBezierPoint* corner = Warp->TopLine();
  Select(corner);
  auto& g = Frame->PointGroups();
  TypeOver(g.PositionX, QStringLiteral("0.25"));
  const uint32_t first = Frame->FirstUnsavedChange();
  ASSERT_NE(first, 0u);
  TypeOver(g.PositionX, QStringLiteral("0.3"));
  EXPECT_EQ(Frame->FirstUnsavedChange(), first);
  Frame->AutosaveStep(int64_t(first) + 99);
  EXPECT_TRUE(Frame->SavePending());
  Frame->ComboBox_WarpName->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(Frame->ComboBox_WarpName->hasFocus());
  Frame->AutosaveStep(int64_t(first) + 150);
  EXPECT_TRUE(Frame->SavePending());
  g.PositionX->setFocus(Qt::OtherFocusReason);
  Frame->AutosaveStep(int64_t(first) + 151);
  EXPECT_FALSE(Frame->SavePending());
  TQMT_WarpConfiguration back(Manager.get(), Warp->FileName(), wtWarp);
  EXPECT_FLOAT_EQ(back.TopLine()->DestPosition.x, 0.3f);
}

TEST_F(WarpEditorColumn, AnotherNameSavesTheDirtyWarpFirst) {
  ASSERT_NE(Manager->GetWarpByName(QStringLiteral("Other")), nullptr);
  Frame->ComboBox_WarpName->setProperty("Tag", 0);  // the list read again
  Frame->Refresh();
  const int other = Frame->ComboBox_WarpName->findText(QStringLiteral("Other"), Qt::MatchFixedString);
  ASSERT_GE(other, 0);
  Select(Warp->TopLine());
  auto& g = Frame->PointGroups();
  TypeOver(g.PositionX, QStringLiteral("0.25"));
  ASSERT_TRUE(Frame->SavePending());
  QString nameOut;
  Frame->SetWarpNameOUT(&nameOut);
  emit Frame->ComboBox_WarpName->activated(other);
  ASSERT_NE(Frame->AssignedWarpConfiguration(), Warp);
  EXPECT_EQ(nameOut, QStringLiteral("Other"));
  EXPECT_FALSE(Frame->SavePending());
  EXPECT_FALSE(Warp->IsDirty());
  TQMT_WarpConfiguration back(Manager.get(), Warp->FileName(), wtWarp);
  EXPECT_FLOAT_EQ(back.TopLine()->DestPosition.x, 0.25f);
}

// The dialog opens where the operator left it, captioned with the soft-edge side it edits.
TEST_F(WarpEditorColumn, TheDialogReopensWhereItWasLeftAndNamesTheSoftEdgeSide) {
  TQMT_WarpEditorDialog dialog;
  // Inside the offscreen platform's 800x800 screen: a restored place is kept on the screen.
  const QRect moved(0, 50, 700, 600);
  struct TSeen {
    QString Title;
    QRect Bounds, Left;  // as opened, as left (the dialog keeps its minimum size)
  };
  auto run = [&](TQMT_WarpEditorEditingMode Mode, const QRect& MoveTo) {
    TSeen seen;
    QTimer::singleShot(0, [&] {
      TForm_QMT_Warp_Editor* f = TQMT_WarpEditorDialog::OpenForm();
      if (!f) return;
      seen = {f->windowTitle(), f->geometry(), QRect()};
      if (!MoveTo.isEmpty()) f->setGeometry(MoveTo);
      seen.Left = f->geometry();
      f->SetModalResult(mrOk);
    });
    TQMT_WarpConfiguration* w = Warp;
    EXPECT_TRUE(dialog.Execute(w, nullptr, 0, Mode));
    EXPECT_EQ(w, Warp);
    return seen;
  };
  const TSeen first = run(weemSoftedgeWarp_Left, moved);
  EXPECT_EQ(first.Title, QStringLiteral("Softedge-warp editor (LEFT side)"));
  EXPECT_EQ(first.Left.topLeft(), moved.topLeft());
  const TSeen again = run(weemDododizeWarp, QRect());
  EXPECT_EQ(again.Title, QStringLiteral("Warp editor"));
  EXPECT_EQ(again.Bounds, first.Left);
}

// The mesh resolution is taken when its edit is left, both axes or neither: text that is no
// whole number in either box changes nothing.
struct TResolutionCase {
  const char* Name;
  const char *X, *Y;
  int WantX, WantY;
};
class WarpEditorResolution : public WarpEditorColumn, public testing::WithParamInterface<TResolutionCase> {};

TEST_P(WarpEditorResolution, IsTakenOnLeavingForBothAxesOrNeither) {
  ASSERT_EQ(Warp->GridResolutionX(), 50);
  Frame->MouseUpDownEdit_ResolutionY->setText(QLatin1String(GetParam().Y));
  TypeOver(Frame->MouseUpDownEdit_ResolutionX, QLatin1String(GetParam().X));
  EXPECT_EQ(Warp->GridResolutionX(), 50) << "taken while typing";
  Frame->MouseUpDownEdit_ResolutionY->setFocus(Qt::TabFocusReason);  // leaves X
  EXPECT_EQ(Warp->GridResolutionX(), GetParam().WantX);
  EXPECT_EQ(Warp->GridResolutionY(), GetParam().WantY);
}

INSTANTIATE_TEST_SUITE_P(Texts, WarpEditorResolution,
                         testing::Values(TResolutionCase{"Whole", "20", "30", 20, 30},
                                         TResolutionCase{"XNoNumber", "2.5", "30", 50, 50},
                                         TResolutionCase{"YNoNumber", "20", "abc", 50, 50}),
                         [](const testing::TestParamInfo<TResolutionCase>& I) { return std::string(I.param.Name); });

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

// "Reset" asks before it deletes every additional point; No keeps them, and so does a question
// left to run out (Answer 0): an unattended editor keeps a calibrated warp.
class WarpEditorReset : public WarpEditorColumn, public testing::WithParamInterface<TResetCase> {};

TEST_P(WarpEditorReset, AsksBeforeDeletingTheAdditionalPoints) {
  ASSERT_NE(Warp->AddAdditionalPoint(Vec3_Set(0.1f, 0.1f, 0)), nullptr);
  QString title, text;
  const int32_t answer = GetParam().Answer;
  TORVDialogWithTimeOut::SetShownHook([&title, &text, answer](TORVDialogWithTimeOut* Box) {
    title = Box->windowTitle();
    for (QLabel* l : Box->findChildren<QLabel*>())
      if (l->text().contains(QStringLiteral("reset"))) text = l->text();
    if (answer == 0)
      Box->AdvanceCountDown(20000);
    else
      Box->Press(answer);
  });
  Frame->Button_ResetPoints->click();
  TORVDialogWithTimeOut::SetShownHook(nullptr);
  EXPECT_EQ(title, QStringLiteral("Confirm reset"));
  EXPECT_EQ(text, QStringLiteral("Really reset warp?\r\nAll additional points will be deleted..."));
  EXPECT_EQ(Warp->FirstAdditionalPoint() == nullptr, GetParam().Resets);
  EXPECT_EQ(Frame->SavePending(), GetParam().Resets);
}

INSTANTIATE_TEST_SUITE_P(Answers, WarpEditorReset,
                         testing::Values(TResetCase{"Yes", IDYES, true}, TResetCase{"No", IDNO, false},
                                         TResetCase{"TimedOut", 0, false}),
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
