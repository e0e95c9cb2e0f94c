// The curve editor: drawing and reshaping go straight into the curve file and come back the
// same after a reopen; the marked area bounds every edit; bad curve files open as empty,
// read-only tabs with a log line; tabs of curves in use stay open while the program runs.

#include "EditorsTestSupport.h"
#include "common/TestEnv.h"
#include "editors/Form_CurveEditor.h"
#include "project/Curve_Manager.h"
#include "ui/ORVDialogMessage.h"
#include "ui/QMT_Components.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

class CountingHooks : public ICurveEditorHooks {
 public:
  bool ToolWindowsLocked() override { return Locked; }
  void UpdateCurveTracks() override { ++TimelineUpdates; }
  bool Locked = false;
  int TimelineUpdates = 0;
};

std::vector<int32_t> Ramp(int32_t N, int32_t Step) {
  std::vector<int32_t> v(static_cast<size_t>(N));
  for (int32_t i = 0; i < N; ++i) v[size_t(i)] = i * Step;
  return v;
}

class CurveEditorTest : public testing::Test {
 protected:
  void SetUp() override {
    FDir = lvtest::NewTempDir(QStringLiteral("curves"));
    SetCurveEditorHooks(&FHooks);
    OpenEditor();
  }
  void TearDown() override {
    CloseEditor();
    SetCurveEditorHooks(nullptr);
    TORVDialogWithTimeOut::SetShownHook(nullptr);
  }
  void OpenEditor() {
    FManager = std::make_unique<TGlobalCurveManager>();
    FForm = std::make_unique<TFormCurveEditor>(FManager.get());
    SetCurveManagerHooks(FForm->CurveManagerHooks());
    FForm->FormCreate(FForm.get());
    FForm->resize(520, 300);
    FForm->show();
  }
  // The editor first (its panels leave their curves), then the manager, which closes the files.
  void CloseEditor() {
    FForm.reset();
    SetCurveManagerHooks(nullptr);
    FManager.reset();
  }
  QString Path(const QString& Name) const { return FDir + QLatin1Char('/') + Name; }
  TCurve* Open(const QString& Name, const std::vector<int32_t>& Values) {
    EXPECT_TRUE(lvtest::WriteFile(Path(Name), edtest::CurveFileBytes(Values)));
    return FManager->Get_Curve(Path(Name));
  }
  TCurveEditorPanel* Panel() {
    TCurveEditorComponent* cec = nullptr;
    return FForm->AssignedCurveEditor(cec) ? cec->CurveEditorPanel() : nullptr;
  }
  static std::vector<int32_t> Values(TCurve* Curve) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < Curve->NumValues(); ++i) v.push_back(Curve->GetValueAtPosition(i));
    return v;
  }
  // The first pixel column that shows value index I.
  int X(int64_t I) {
    TCurveEditorPanel* p = Panel();
    for (int x = 0; x < p->width(); ++x)
      if (p->XPixelToPosition(x) == I) return x;
    ADD_FAILURE() << "index " << I << " not visible";
    return 0;
  }
  // A move without a button; QTest turns such a move into a cursor jump that the offscreen
  // platform does not report.
  static void Hover(QWidget* W, QPoint Pos) {
    QMouseEvent move(QEvent::MouseMove, Pos, W->mapToGlobal(Pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &move);
  }
  // One stroke from index A to index B at pixel row Y, as the operator draws it.
  void Stroke(int64_t A, int64_t B, int Y) {
    TCurveEditorPanel* p = Panel();
    QTest::mousePress(p, Qt::LeftButton, {}, QPoint(X(A), Y));
    QTest::mouseMove(p, QPoint(X(B), Y));
    QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(X(B), Y));
  }

  QString FDir;
  CountingHooks FHooks;
  edtest::FakeHost FHost;
  std::unique_ptr<TGlobalCurveManager> FManager;
  std::unique_ptr<TFormCurveEditor> FForm;
};

TEST_F(CurveEditorTest, DrawnStrokeIsInTheFileAndReopensEqual) {
  // Guards against edits that stay in the view (or a cache) and never reach the curve file.
  TCurve* curve = Open(QStringLiteral("draw.CRV"), Ramp(101, 1000));
  ASSERT_NE(curve, nullptr);
  ASSERT_EQ(FForm->SheetCount(), 1);
  EXPECT_TRUE(FForm->DropDownButton_EditFunctions->isEnabled());

  FForm->SpeedButton_EM_MouseDrawing->click();
  ASSERT_EQ(Panel()->EditorMode(), cemMausDraw);
  Stroke(20, 40, 0);  // the top row is the factor 1.0

  const std::vector<int32_t> drawn = Values(curve);
  for (int i = 20; i <= 40; ++i) EXPECT_EQ(drawn[size_t(i)], CurveValueOne) << i;
  EXPECT_EQ(drawn[19], 19000);
  EXPECT_EQ(drawn[41], 41000);
  EXPECT_EQ(FHooks.TimelineUpdates, 1);  // once, when the stroke ends

  CloseEditor();
  EXPECT_EQ(QFileInfo(Path(QStringLiteral("draw.CRV"))).size(), 54 + 4 * 101);
  OpenEditor();
  TCurve* again = FManager->Get_Curve(Path(QStringLiteral("draw.CRV")));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Values(again), drawn);
}

TEST_F(CurveEditorTest, PressStartsTheStrokeUnderThePointer) {
  // Guards against a stroke joined to a stale pointer position: a press that arrives without
  // a move before it (touch, or the pointer re-entering elsewhere) wrote a ramp from there.
  TCurve* curve = Open(QStringLiteral("press.CRV"), Ramp(101, 1000));
  ASSERT_NE(curve, nullptr);
  FForm->Enable_EM_MouseDrawing();
  Hover(Panel(), QPoint(X(5), 10));
  FForm->Enable_EM_MouseDrawing();  // hovering may have changed the mode
  QTest::mouseClick(Panel(), Qt::LeftButton, {}, QPoint(X(60), 0));
  const std::vector<int32_t> v = Values(curve);
  EXPECT_EQ(v[60], CurveValueOne);
  for (int i = 0; i < 101; ++i)
    if (i != 60) {
      EXPECT_EQ(v[size_t(i)], i * 1000) << i;
    }
}

TEST_F(CurveEditorTest, DrawingStaysInsideTheMarkedAreaAndAboveZero) {
  TCurve* curve = Open(QStringLiteral("area.CRV"), Ramp(101, 1000));
  ASSERT_NE(curve, nullptr);
  Panel()->SetAreaStart(30);
  Panel()->SetAreaStop(40);
  FForm->Enable_EM_MouseDrawing();
  Stroke(10, 70, Panel()->height() + 40);  // below the panel: a negative factor
  const std::vector<int32_t> v = Values(curve);
  for (int i = 0; i < 101; ++i) {
    const int32_t want = (i >= 30 && i <= 40) ? 0 : i * 1000;
    EXPECT_EQ(v[size_t(i)], want) << i;
  }
}

TEST_F(CurveEditorTest, LinearRampEndsOneBeforeTheAreaStop) {
  TCurve* curve = Open(QStringLiteral("linear.CRV"), Ramp(101, 1000));
  ASSERT_NE(curve, nullptr);
  curve->SetValueAtPosititon(20, 50000);
  Panel()->SetAreaStart(10);
  Panel()->SetAreaStop(20);
  FForm->SpeedButton_LinearArea->click();
  const std::vector<int32_t> v = Values(curve);
  for (int i = 10; i <= 19; ++i) EXPECT_EQ(v[size_t(i)], std::lround(10000 + (i - 10) / 9.0 * 40000)) << i;
  EXPECT_EQ(v[19], 50000);
  EXPECT_EQ(v[20], 50000);  // left as it was
  EXPECT_EQ(v[21], 21000);
  EXPECT_EQ(FHooks.TimelineUpdates, 1);
}

TEST_F(CurveEditorTest, AreaButtonsNeedAnAreaAndNeverGrowTheFile) {
  // Guards against "Mark all" followed by a reshape: the area reaches index 2,147,483,647 and
  // every value written just behind the last one appended another, filling the disk.
  TCurve* curve = Open(QStringLiteral("grow.CRV"), Ramp(101, 1000));
  ASSERT_NE(curve, nullptr);
  const std::vector<int32_t> before = Values(curve);
  const QList<TQMTSpeedButton*> buttons = {FForm->SpeedButton_LinearArea, FForm->SpeedButton_SinusArea,
                                           FForm->SpeedButton_SmoothArea, FForm->SpeedButton_Mirror};
  for (TQMTSpeedButton* b : buttons) {
    FForm->Area_Unmark();
    b->click();
    EXPECT_EQ(Values(curve), before) << b->objectName().toStdString();
  }
  for (TQMTSpeedButton* b : buttons) {
    FForm->Area_All();
    b->click();
    EXPECT_EQ(curve->NumValues(), 101) << b->objectName().toStdString();
  }
  EXPECT_EQ(QFileInfo(Path(QStringLiteral("grow.CRV"))).size(), 54 + 4 * 101);
  EXPECT_NE(Values(curve), before);  // the reshapes did act on the curve's own values
}

TEST_F(CurveEditorTest, HoverAndDragOfTheAreaStart) {
  ASSERT_NE(Open(QStringLiteral("hover.CRV"), Ramp(101, 1000)), nullptr);
  TCurveEditorPanel* p = Panel();
  p->SetAreaStart(20);
  p->SetAreaStop(40);
  const int startX = p->XPositionToPixel(20);
  Hover(p, QPoint(startX + 2, 50));
  EXPECT_EQ(p->EditorMode(), cemMoveAreaStart);
  EXPECT_EQ(p->cursor().shape(), Qt::SplitHCursor);
  FForm->IdleAction(FForm.get(), 1000);
  EXPECT_EQ(FForm->Label_ActualEditMode->text(), QStringLiteral("move area-start"));

  // Dragged beyond the stop, the start takes the old stop and the drag goes on as a stop drag.
  QTest::mousePress(p, Qt::LeftButton, {}, QPoint(startX, 50));
  QTest::mouseMove(p, QPoint(X(60), 50));
  EXPECT_EQ(p->GetAreaStart(), 40);
  EXPECT_EQ(p->GetAreaStop(), 60);
  EXPECT_EQ(p->EditorMode(), cemMoveAreaStop);
  QTest::mouseMove(p, QPoint(X(70), 50));
  QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(X(70), 50));
  EXPECT_EQ(p->GetAreaStart(), 40);
  EXPECT_EQ(p->GetAreaStop(), 70);
}

TEST_F(CurveEditorTest, IdleStepRefreshesAtMostEvery500ms) {
  ASSERT_NE(Open(QStringLiteral("idle.CRV"), Ramp(101, 1000)), nullptr);
  FHooks.Locked = true;
  FForm->IdleAction(FForm.get(), 1000);
  EXPECT_EQ(FForm->windowTitle(), QStringLiteral("Curve-Editor°"));
  EXPECT_FALSE(FForm->PageControl_Dateien->isEnabled());
  EXPECT_TRUE(FForm->SpeedButton_EM_Normal->GetDown());

  FForm->Enable_EM_MouseDrawing();
  FForm->IdleAction(FForm.get(), 1200);
  EXPECT_EQ(FForm->Label_ActualEditMode->text(), QStringLiteral("Viewing"));
  FForm->IdleAction(FForm.get(), 1500);
  EXPECT_EQ(FForm->Label_ActualEditMode->text(), QStringLiteral("mouse-drawing"));
  EXPECT_TRUE(FForm->SpeedButton_EM_MouseDrawing->GetDown());
  EXPECT_FALSE(FForm->SpeedButton_EM_Normal->GetDown());
  FHooks.Locked = false;
  FForm->IdleAction(FForm.get(), 2000);
  EXPECT_TRUE(FForm->PageControl_Dateien->isEnabled());
  EXPECT_EQ(FForm->windowTitle(), QStringLiteral("Curve-Editor"));
}

TEST_F(CurveEditorTest, ZoomKeepsTheVisibleLocatorInTheMiddle) {
  ASSERT_NE(Open(QStringLiteral("zoom.CRV"), Ramp(3000, 1)), nullptr);
  TCurveEditorPanel* p = Panel();
  EXPECT_EQ(p->GetBereich(), 3000);  // a new tab shows all values
  p->SetBereich(1000);
  p->SetPosition(500);
  p->SetLocator(1000);
  FForm->Zoom_In();
  EXPECT_EQ(p->GetBereich(), 800);
  EXPECT_EQ(p->GetPosition(), 600);
  FForm->Zoom_Out();
  EXPECT_EQ(p->GetBereich(), 960);
  EXPECT_EQ(p->GetPosition(), 520);
  TCurveEditorComponent* cec = nullptr;
  ASSERT_TRUE(FForm->AssignedCurveEditor(cec));
  EXPECT_EQ(cec->HScrollBar->Bereich(), 960);  // the scroll bar follows the view
  EXPECT_EQ(cec->HScrollBar->Position(), 520);

  p->SetAreaStart(100);
  p->SetAreaStop(400);
  FForm->Zoom_Area();
  EXPECT_EQ(p->GetPosition(), 100);
  EXPECT_EQ(p->GetBereich(), 300);
  FForm->Zoom_All();  // held to the curve's values by the scroll bar
  EXPECT_EQ(p->GetPosition(), 0);
  EXPECT_EQ(p->GetBereich(), 3000);
}

TEST_F(CurveEditorTest, LessAndGreaterKeysZoom) {
  ASSERT_NE(Open(QStringLiteral("keys.CRV"), Ramp(3000, 1)), nullptr);
  TCurveEditorPanel* p = Panel();
  p->SetBereich(1000);
  p->SetPosition(500);
  p->SetLocator(1000);
  FForm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
  p->setFocus();
  QTest::keyClick(p, Qt::Key_Less);
  EXPECT_EQ(p->GetBereich(), 800);
  QTest::keyClick(p, Qt::Key_Greater);
  EXPECT_EQ(p->GetBereich(), 960);
  QTest::keyClick(p, Qt::Key_Less, Qt::ShiftModifier);
  EXPECT_EQ(p->GetBereich(), 1152);
}

TEST_F(CurveEditorTest, TabOfACurveInUseStaysOpenWhileTheProgramRuns) {
  TCurve* curve = Open(QStringLiteral("used.CRV"), Ramp(101, 1000));
  ASSERT_NE(curve, nullptr);
  int user = 0;
  curve->AddReference(&user);
  FForm->PopupMenu_CurveEditorPopup();
  EXPECT_FALSE(FForm->MI_CurveEditor_Close->isEnabled());
  EXPECT_TRUE(FForm->MI_CurveEditor_Closeall->isEnabled());
  EXPECT_FALSE(FForm->Close_ActiveSheet());
  EXPECT_EQ(FForm->SheetCount(), 1);

  ProgramNotRunning = true;  // shutting down: the tab goes
  EXPECT_TRUE(FForm->Close_ActiveSheet());
  EXPECT_EQ(FForm->SheetCount(), 0);
  EXPECT_FALSE(FForm->DropDownButton_EditFunctions->isEnabled());
  EXPECT_TRUE(FForm->SpeedButton_Menu->isEnabled());
  curve->RemoveReference(&user);
}

TEST_F(CurveEditorTest, DroppedFilesOpenOnlyWhenAllAreCurves) {
  ASSERT_TRUE(lvtest::WriteFile(Path(QStringLiteral("a.CRV")), edtest::CurveFileBytes(Ramp(5, 1))));
  ASSERT_TRUE(lvtest::WriteFile(Path(QStringLiteral("b.CRV")), edtest::CurveFileBytes(Ramp(5, 2))));
  ASSERT_TRUE(lvtest::WriteFile(Path(QStringLiteral("c.txt")), QByteArray("text")));
  FForm->ProcessDroppedFiles({Path(QStringLiteral("a.CRV")), Path(QStringLiteral("c.txt"))}, QPoint());
  EXPECT_EQ(FForm->SheetCount(), 0);
  EXPECT_EQ(FManager->CurveCount(), 0);
  FForm->ProcessDroppedFiles({Path(QStringLiteral("a.CRV")), Path(QStringLiteral("b.CRV"))}, QPoint());
  EXPECT_EQ(FForm->SheetCount(), 2);
  FForm->ProcessDroppedFiles({Path(QStringLiteral("a.CRV"))}, QPoint());  // already open
  EXPECT_EQ(FForm->SheetCount(), 2);
  EXPECT_EQ(FManager->CurveCount(), 2);
}

TEST_F(CurveEditorTest, CurveLookedUpOnAnotherThreadOpensItsTabOnTheGuiThread) {
  // Guards against tab widgets made off the GUI thread when a project loading on a worker
  // thread asks for its curves.
  ASSERT_TRUE(lvtest::WriteFile(Path(QStringLiteral("thread.CRV")), edtest::CurveFileBytes(Ramp(7, 3))));
  TCurve* found = nullptr;
  std::thread worker([&] { found = FManager->Get_Curve(Path(QStringLiteral("thread.CRV"))); });
  worker.join();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(FForm->SheetCount(), 0);  // not yet: queued to the GUI thread
  QCoreApplication::processEvents();
  ASSERT_EQ(FForm->SheetCount(), 1);
  EXPECT_EQ(FForm->ActiveCurve(), found);
  EXPECT_EQ(Panel()->NumValues(), 7);
}

struct BadFileCase {
  const char* Name;
  QByteArray Bytes;
};

class CurveEditorBadFile : public CurveEditorTest, public testing::WithParamInterface<BadFileCase> {};

TEST_P(CurveEditorBadFile, OpensAsAnEmptyReadOnlyTabAndIsLeftAlone) {
  const BadFileCase& c = GetParam();
  const QString name = Path(QString::fromLatin1(c.Name));
  ASSERT_TRUE(lvtest::WriteFile(name, c.Bytes));
  int boxes = 0;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    ++boxes;
    Box->Press(IDOK);
  });
  lvtest::TLogCapture log;
  TCurve* curve = FManager->Get_Curve(name);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(log.Contains(QStringLiteral("This file is not a curve-file")));
  ASSERT_EQ(FForm->SheetCount(), 1);
  EXPECT_TRUE(FForm->PageControl_Dateien->tabText(0).contains(QStringLiteral("ReadOnly!")));
  EXPECT_EQ(Panel()->NumValues(), 0);

  FForm->Enable_EM_MouseDrawing();
  Stroke(0, 0, 0);
  FForm->Area_All();
  FForm->SpeedButton_LinearAreaClick();
  FForm->SpeedButton_MirrorClick();
  FForm->Zoom_In();
  Panel()->repaint();
  EXPECT_EQ(curve->GetSplineFaktorAtFaktorPos(0.5), 0.0);
  CloseEditor();
  EXPECT_EQ(lvtest::ReadFile(name), c.Bytes);
  OpenEditor();
}

INSTANTIATE_TEST_SUITE_P(Files, CurveEditorBadFile,
                         testing::Values(BadFileCase{"other.CRV", QByteArray::fromHex("17000000") +
                                                                      QByteArray(46, 'A') +
                                                                      QByteArray(8, '\0')},
                                         BadFileCase{"truncated.CRV", edtest::CurveFileBytes({}).left(9)},
                                         BadFileCase{"empty.CRV", QByteArray()}),
                         [](const testing::TestParamInfo<BadFileCase>& I) {
                           std::string n = I.param.Name;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace

// The program ends with its curve list gone before the editor's panels: a panel that kept the
// freed curve touched it when it went (a crash at the program's end).
TEST(CurveEditorPanelAlone, ACurveFreedFirstLeavesThePanelWithoutIt) {
  const QString dir = lvtest::NewTempDir(QStringLiteral("freed"));
  const QString name = dir + QStringLiteral("/gone.CRV");
  ASSERT_TRUE(lvtest::WriteFile(name, edtest::CurveFileBytes({1, 2, 3})));
  auto manager = std::make_unique<TGlobalCurveManager>();
  TCurve* curve = manager->Get_Curve(name);
  ASSERT_NE(curve, nullptr);
  auto panel = std::make_unique<TCurveEditorPanel>(nullptr, curve);
  auto other = std::make_unique<TCurveEditorPanel>(nullptr, curve);  // took the curve's entries over
  other.reset();
  EXPECT_EQ(panel->Curve(), curve) << "a panel going leaves another panel's hold alone";
  manager.reset();
  EXPECT_EQ(panel->Curve(), nullptr);
  EXPECT_EQ(panel->NumValues(), 0);
  panel.reset();
}
