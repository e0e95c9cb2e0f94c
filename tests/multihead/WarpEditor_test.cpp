// The warp editor's frame on a real window beside an offscreen renderer (lavapipe, validation
// on): its preview paints through its own swap chain, a corner dragged with the mouse moves in
// the warp at once, and the file is written once, about 100 ms after the first change (the
// program clock driven by hand). Runs this program again inside an X display of its own.
#include "../render/core/RendererFixture.h"
#include "WarpEditorSupport.h"
#include "WarpRenderSupport.h"

#include "multihead/QMT_Warp_Editor_Dialog.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"

#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Setup.h"
#include "ui/QMT_Components.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <cstdlib>

namespace {

using namespace lvtest;

constexpr const char* kInnerVar = "LV_WARP_EDITOR_INNER";

class WarpEditorInner : public IdleRendererFixture {
 protected:
  void SetUp() override {
    FOld = WarpPresetsFolder;
    WarpPresetsFolder = NewTempDir(QStringLiteral("warpeditor")) + QLatin1Char('/');
    IdleRendererFixture::SetUp();
    W = new TQMT_WarpConfiguration_Manager(R.get());
    R->FWarpManager = W;  // the renderer frees it
    StartIdle(64, 64);
    if (HasFatalFailure()) return;
    Base = mhtest::WarpOutputTechniques(*R);
  }
  void TearDown() override {
    if (HasFailure()) mhtest::PrintFailureLog(QStringLiteral("Warp"));
    Frame.reset();
    Base.reset();
    IdleRendererFixture::TearDown();
    WarpPresetsFolder = FOld;
  }
  bool ShowFrame() {
    Frame->resize(1064, 923);
    Frame->show();
    QElapsedTimer t;
    t.start();
    // Exposed at the size the frame's layout gives it (the window may first show smaller).
    while ((!Frame->PreviewWindow()->isExposed() || Frame->PreviewWindow()->width() < 600) && t.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return Frame->PreviewWindow()->isExposed();
  }
  void Mouse(QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held) {
    QWindow* w = Frame->PreviewWindow();
    QMouseEvent e(Type, QPointF(At), w->mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }
  std::unique_ptr<BaseShaderTechniques> Base;
  TQMT_WarpConfiguration_Manager* W = nullptr;
  std::unique_ptr<TFrame_QMT_WarpEditor> Frame;
  QString FOld;
};

class DragsACornerAndSavesItLater : public WarpEditorInner {
 public:
  void TestBody() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    TQMT_WarpConfiguration* warp = W->GetWarpByName(QStringLiteral("Screen"));
    ASSERT_NE(warp, nullptr);
    Frame = std::make_unique<TFrame_QMT_WarpEditor>();
    Frame->SetAssignedWarpConfiguration(warp);  // before it is shown, as the dialog does
    ASSERT_TRUE(ShowFrame());
    ASSERT_NE(Frame->ExtraWindowedSwapChain(), nullptr);
    EXPECT_TRUE(Frame->Paint());
    ASSERT_NE(warp->Edited_WarpMeshData(), nullptr);
    EXPECT_EQ(Frame->ComboBox_WarpName->currentText(), QStringLiteral("Screen"));
    // Without a selection there is nothing to step to or delete.
    EXPECT_FALSE(Frame->Button_PrevPoint->isEnabled());
    EXPECT_FALSE(Frame->Button_DeleteSelectedPoint->isEnabled());

    // The clock runs on while a busy host paints: the save is stepped by hand from the change.
    Frame->StopAutosaveTimer();
    QWindow* pw = Frame->PreviewWindow();
    const QPoint corner = mhtest::EditorPixelOf(*warp, warp->TopLine()->DestPosition, pw->width(), pw->height());
    const QPoint centre(pw->width() / 2, pw->height() / 2);
    Mouse(QEvent::MouseMove, corner, Qt::NoButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(warp->Selected_WarpPoint(), warp->TopLine());
    Mouse(QEvent::MouseMove, centre, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(warp->TopLine()->DestPosition.x, 0, 0.01f);
    EXPECT_NEAR(warp->TopLine()->DestPosition.y, 0, 0.01f);
    EXPECT_TRUE(Frame->SpeedButton_Select_TopLeft->GetDown());
    EXPECT_TRUE(Frame->Paint());

    // Saved once, 100 ms after the first change.
    ASSERT_TRUE(Frame->SavePending());
    const QString file = warp->FileName();
    const int64_t changed = int64_t(Frame->FirstUnsavedChange());
    Frame->AutosaveStep(changed + 50);
    EXPECT_TRUE(Frame->SavePending());
    Frame->AutosaveStep(changed + 150);
    EXPECT_FALSE(Frame->SavePending());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    const QString text = QString::fromUtf8(f.readAll());
    const qsizetype at = text.indexOf(QStringLiteral("[Point_0]"));
    ASSERT_GE(at, 0);
    const qsizetype px = text.indexOf(QStringLiteral("PositionX="), at);
    ASSERT_GT(px, at);
    EXPECT_NEAR(text.mid(px + 10, text.indexOf(QLatin1Char('\n'), px) - px - 10).trimmed().toFloat(), 0, 0.01f);
  }
};

[[maybe_unused]] const bool g_InnerRegistered = [] {
  if (std::getenv(kInnerVar))
    testing::RegisterTest("WarpEditorInner", "DragsACornerAndSavesItLater", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> WarpEditorInner* { return new DragsACornerAndSavesItLater; });
  return true;
}();

TEST(WarpEditor, DragsACornerOnItsPreviewAndSavesItLater) {
  if (std::getenv(kInnerVar)) GTEST_SKIP() << "inner run";
  const TInnerRun run = RunUnderXvfb(kInnerVar, QStringLiteral("WarpEditorInner.*"));
  if (!run.SkipReason.isEmpty()) GTEST_SKIP() << run.SkipReason.toStdString();
  EXPECT_TRUE(run.Passed) << run.Output.toStdString();
}

}  // namespace
