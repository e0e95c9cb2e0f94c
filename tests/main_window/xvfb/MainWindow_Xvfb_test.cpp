// The main window on a real X server (xvfb-run, xcb): what the operator sees is read back from
// the screen at chosen pixels.

#include "../MainWindowFixture.h"
#include "app/Wiring.h"
#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/Global_StartupManager.h"
#include "project/CommandList_Manager_Store.h"
#include "project/MehrSpurProjekt.h"
#include "timeline/Control_Manager.h"
#include "timeline/Control_SpurControl.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/Form_ORVDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The pixels the X server shows for W.
QImage OnScreen(QWidget* W) {
  QScreen* screen = W->screen();
  const QPoint at = W->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft();
  return screen->grabWindow(0, at.x(), at.y(), W->width(), W->height()).toImage();
}

int DifferentPixels(const QImage& A, const QImage& B) {
  if (A.size() != B.size()) return -1;
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) n += A.pixel(x, y) != B.pixel(x, y);
  return n;
}

// Runs the event loop until Done or 10 s.
bool WaitFor(const std::function<bool()>& Done) {
  QDeadlineTimer deadline(10000);
  while (!Done() && !deadline.hasExpired()) QTest::qWait(10);
  return Done();
}

class MainWindowOnScreen : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(lvtest::StartProgram()); }
  static void TearDownTestSuite() { lvtest::EndProgram(); }
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    Folder = lvtest::NewTempDir(QStringLiteral("screen"));
    Window = new TFormMehrspurEditor(nullptr, false);
    WireMainWindow(Window);
    InitializeAfterFormsCreated({Window});
    Window->resize(1200, 700);
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
  }
  void TearDown() override {
    if (HasFailure()) ADD_FAILURE() << Log.All().toStdString();
    delete Window;
  }
  // A saved show: a control track with a cue every half second.
  QString GeneratedShow() {
    const QString file = Folder + QStringLiteral("/Show") + EditionProjectFileType.Ending;
    // A new project asks for its track counts: the operator confirms the offered ones.
    QTimer confirm;
    QObject::connect(&confirm, &QTimer::timeout, [] {
      if (auto* dialog = qobject_cast<TFormORVDialog*>(QApplication::activeModalWidget()))
        dialog->SetModalResult(mrOk);
    });
    confirm.start(10);
    EXPECT_TRUE(Window->Projekte().OpenProjectFile(file));
    confirm.stop();
    EXPECT_TRUE(lvtest::AddControlCues(Window->Projekte(), 40));
    Window->Project_Save();
    EXPECT_FALSE(Window->Projekte().ActiveProjektModified());
    EXPECT_TRUE(Window->Close_ActiveSheet());
    return file;
  }
  TControlSpurControl* ControlTrack() const {
    TMehrSpurControl* timeline = Window->Projekte().AssignedMehrSpurControl();
    for (int32_t i = 0; timeline && i < timeline->GetTrackCount(); ++i)
      if (auto* t = dynamic_cast<TControlSpurControl*>(timeline->GetTrack(i))) return t;
    return nullptr;
  }
  lvtest::TLogCapture Log;
  TFormMehrspurEditor* Window = nullptr;
  QString Folder;
};

// Guards against an empty start screen: the placeholder tab shows the version text.
TEST_F(MainWindowOnScreen, BeforeAnyProjectTheVersionLabelIsShown) {
  ASSERT_EQ(Window->PageControl_Dateien->currentWidget(), Window->TabSheet_NoProjectLoaded);
  EXPECT_EQ(Window->PageControl_Dateien->tabText(0), QStringLiteral("No project loaded..."));
  QLabel* label = Window->Label_VersionInfo;
  ASSERT_TRUE(WaitFor([&] { return label->isVisible(); }));
  QTest::qWait(50);
  const QImage shown = OnScreen(label);
  // Text was drawn: the label is not one colour.
  const QRgb first = shown.pixel(0, 0);
  bool text = false;
  for (int y = 0; y < shown.height() && !text; ++y)
    for (int x = 0; x < shown.width() && !text; ++x) text = shown.pixel(x, y) != first;
  EXPECT_TRUE(text);
}

// Guards against a tab whose timeline stays empty on screen: F3 opens the show and its cues are
// drawn where an empty control track shows background.
TEST_F(MainWindowOnScreen, F3OpensAShowWhoseCommandsAreOnScreen) {
  const QString file = GeneratedShow();
  QTimer::singleShot(0, [file] {
    auto fill = std::make_shared<std::function<void()>>();
    *fill = [file, fill] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return QTimer::singleShot(10, *fill);
      dialog->selectFile(file);
      QMetaObject::invokeMethod(dialog, "accept");
    };
    (*fill)();
  });
  QTest::keyClick(Window, Qt::Key_F3);
  ASSERT_NE(Window->Projekte().ActiveProjekt(), nullptr);
  EXPECT_EQ(Window->Projekte().ActiveProjekt()->GetProjektDateiName(), file);
  TControlSpurControl* track = ControlTrack();
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(WaitFor([&] { return track->LastPaint_CommandsPainted > 0; }));
  QTest::qWait(50);
  const QImage withCues = OnScreen(track);

  TCommandListmanager* store = Window->Projekte().ActiveProjekt()->CommandListManager();
  store->Enter_CS_CommandListManager(true);
  store->DeleteAllCommands(true);
  store->Leave_CS_CommandListManager(true);
  track->update();
  ASSERT_TRUE(WaitFor([&] { return track->LastPaint_CommandsPainted == 0; }));
  QTest::qWait(50);
  EXPECT_GT(DifferentPixels(withCues, OnScreen(track)), 0);
}

}  // namespace
