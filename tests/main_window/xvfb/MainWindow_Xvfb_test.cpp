// The main window on a real X server (xvfb-run, xcb): what the operator sees is read back from
// the screen at chosen pixels.

#include "OnScreenSuite.h"
#include "app/Wiring.h"
#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Threads.h"
#include "main_window/Form_HintText.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/Global_StartupManager.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/MehrSpurProjekt.h"
#include "timeline/Control_Manager.h"
#include "timeline/Control_SpurControl.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/Form_ORVDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <algorithm>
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

// Picks File in the next modal file dialog once it shows.
void AcceptFileDialogWhenShown(const QString& File) {
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (!dialog) return QTimer::singleShot(10, [File] { AcceptFileDialogWhenShown(File); });
  dialog->selectFile(File);
  // The dialog's folder model may still be loading and take the selection back: try again.
  if (dialog->selectedFiles().value(0) != File)
    return QTimer::singleShot(10, [File] { AcceptFileDialogWhenShown(File); });
  QMetaObject::invokeMethod(dialog, "accept");
}

// The mean colour of a picture, and the distance of two colours (sum of the channels' differences).
QColor MeanColour(const QImage& Picture) {
  int64_t r = 0, g = 0, b = 0;
  const int64_t n = std::max<int64_t>(1, int64_t(Picture.width()) * Picture.height());
  for (int y = 0; y < Picture.height(); ++y)
    for (int x = 0; x < Picture.width(); ++x) {
      const QColor c = Picture.pixelColor(x, y);
      r += c.red();
      g += c.green();
      b += c.blue();
    }
  return QColor(int(r / n), int(g / n), int(b / n));
}
int ColourDistance(const QColor& A, const QColor& B) {
  return std::abs(A.red() - B.red()) + std::abs(A.green() - B.green()) + std::abs(A.blue() - B.blue());
}

// The column of the locator's red line in the ruler's screen pixels, -1 when none shows.
int LocatorColumn(const QImage& Ruler) {
  const int y = Ruler.height() / 2;
  for (int x = 0; x < Ruler.width(); ++x) {
    const QColor c = Ruler.pixelColor(x, y);
    if (c.red() > 200 && c.green() < 80 && c.blue() < 80) return x;
  }
  return -1;
}

class MainWindowOnScreen : public lvtest::TOnScreenSuite {
 protected:
  void SetUp() override {
    TOnScreenSuite::SetUp();
    if (HasFatalFailure()) return;
    Folder = lvtest::NewTempDir(QStringLiteral("screen"));
    Window = new TFormMehrspurEditor(nullptr, false);
    ASSERT_TRUE(lvtest::ShowWiredWindow(Window, QSize(1200, 700)));
  }
  void TearDown() override {
    if (HasFailure()) ADD_FAILURE() << Log.All().toStdString();
    delete Window;
  }
  // A saved show: a control track with a cue every half second.
  QString GeneratedShow() {
    const QString file = Folder + QStringLiteral("/Show") + EditionProjectFileType.Ending;
    // A new project asks for its track counts: the operator confirms the offered ones.
    lvtest::AnswerNextModal<TFormORVDialog>([](TFormORVDialog* dialog) { dialog->SetModalResult(mrOk); });
    EXPECT_TRUE(Window->Projekte().OpenProjectFile(file));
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
  // F3 with File picked in the open dialog.
  void OpenWithF3(const QString& File) {
    // F3 does nothing while the program is busy (the explorer's cache may still be loading).
    ASSERT_TRUE(WaitFor([] { return !IsSystemBusy(); }));
    // F3 is a shortcut of the main window: it must be the active one again after the dialogs.
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
    QTimer::singleShot(0, [File] { AcceptFileDialogWhenShown(File); });
    QTest::keyClick(Window, Qt::Key_F3);
    ASSERT_NE(Window->Projekte().ActiveProjekt(), nullptr);
    EXPECT_EQ(Window->Projekte().ActiveProjekt()->GetProjektDateiName(), File);
    // The keys that follow go to the main window again, not to the closing dialog.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
  }
  lvtest::TLogCapture Log;
  TFormMehrspurEditor* Window = nullptr;
  QString Folder;
};

// Guards against hints that never reach the operator: the mouse resting on the Start button
// brings up the program's hint window beside the cursor, and moving away hides it again.
TEST_F(MainWindowOnScreen, TheMouseRestingOnStartShowsItsHintBesideTheCursor) {
  QToolButton* start = nullptr;
  for (QToolButton* b : Window->findChildren<QToolButton*>())
    if (b->defaultAction() == Window->Action_Playback_Start) start = b;
  ASSERT_NE(start, nullptr);
  TFormHintText* hint = Window->HintWindow();
  ASSERT_NE(hint, nullptr);
  ASSERT_TRUE(WaitFor([&] { return start->isVisible() && !ProgramNotRunning.load(); }));
  const QPoint rest = start->mapToGlobal(start->rect().center());
  QScreen* screen = start->screen();
  const QRect beside(rest, QSize(240, 120));
  const QImage before = screen->grabWindow(0, beside.x(), beside.y(), beside.width(), beside.height()).toImage();

  QCursor::setPos(screen, rest);
  const QString text = Window->Action_Playback_Start->toolTip();
  ASSERT_TRUE(WaitFor([&] { return hint->WindowVisible() && hint->ActualHintText() == text; }))
      << "no hint window over the Start button: " << hint->ActualHintText().toStdString();
  const QRect shown = hint->frameGeometry();
  EXPECT_LT((shown.center() - rest).manhattanLength(), 400) << "the window stands beside the cursor";
  EXPECT_FALSE(shown.contains(rest)) << "it does not cover the cursor";
  EXPECT_TRUE(WaitFor([&] {
    const QImage after = screen->grabWindow(0, beside.x(), beside.y(), beside.width(), beside.height()).toImage();
    return DifferentPixels(before, after) > 0;
  })) << "nothing new on the screen beside the cursor";

  // The hint keeps its full text 2 s at rest before a move away may hide it: this wait outlasts
  // that rule. Then moving away hides the window at the next update.
  QTest::qWait(2500);
  QCursor::setPos(screen, Window->PageControl_Dateien->mapToGlobal(Window->PageControl_Dateien->rect().center()));
  EXPECT_TRUE(WaitFor([&] { return !hint->WindowVisible(); })) << "the hint stayed after the mouse left";
}

// Guards against an empty start screen: the placeholder tab shows the version text.
TEST_F(MainWindowOnScreen, BeforeAnyProjectTheVersionLabelIsShown) {
  ASSERT_EQ(Window->PageControl_Dateien->currentWidget(), Window->TabSheet_NoProjectLoaded);
  EXPECT_EQ(Window->PageControl_Dateien->tabText(0), QStringLiteral("No project loaded..."));
  QLabel* label = Window->Label_VersionInfo;
  // Text was drawn: the label on the screen is not one colour.
  const auto textShown = [&] {
    if (!label->isVisible()) return false;
    const QImage shown = OnScreen(label);
    const QRgb first = shown.pixel(0, 0);
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (shown.pixel(x, y) != first) return true;
    return false;
  };
  EXPECT_TRUE(WaitFor(textShown)) << "the version label shows no text";
}

// Guards against a tab whose timeline stays empty on screen: F3 opens the show and its cues are
// drawn where an empty control track shows background.
TEST_F(MainWindowOnScreen, F3OpensAShowWhoseCommandsAreOnScreen) {
  ASSERT_NO_FATAL_FAILURE(OpenWithF3(GeneratedShow()));
  TControlSpurControl* track = ControlTrack();
  ASSERT_NE(track, nullptr);
  // The paint and its flush to the X server run in one update, before the wait looks again.
  ASSERT_TRUE(WaitFor([&] { return track->LastPaint_CommandsPainted > 0; }));
  const QImage withCues = OnScreen(track);

  TCommandListmanager* store = Window->Projekte().ActiveProjekt()->CommandListManager();
  {
    TStoreAccess edit(store, true);
    ASSERT_TRUE(edit.Held());
    store->DeleteAllCommands(true);
  }
  track->update();
  ASSERT_TRUE(WaitFor([&] { return track->LastPaint_CommandsPainted == 0; }));
  EXPECT_TRUE(WaitFor([&] { return DifferentPixels(withCues, OnScreen(track)) > 0; })) << "the cues stayed on the screen";
}

// Guards against a play key that starts nothing the operator can see: Space checks Start, the
// locator line runs across the ruler by the played time and the time field counts; Space again
// pauses and the locator stays.
TEST_F(MainWindowOnScreen, SpacePlaysTheLocatorRunsAndTheTimeCounts) {
  constexpr int64_t Sec = 10'000'000;
  ASSERT_NO_FATAL_FAILURE(OpenWithF3(GeneratedShow()));
  TMehrSpurControl* timeline = Window->Projekte().AssignedMehrSpurControl();
  ASSERT_NE(timeline, nullptr);
  auto* ruler = timeline->findChild<QWidget*>(QStringLiteral("TimelineRuler"));
  ASSERT_NE(ruler, nullptr);
  ASSERT_TRUE(WaitFor([&] { return LocatorColumn(OnScreen(ruler)) >= 0; }));
  const int startColumn = LocatorColumn(OnScreen(ruler));
  EXPECT_EQ(startColumn, timeline->HeaderPanelWidth() + timeline->PositionToPixel(0));

  QToolButton* startButton = nullptr;
  for (QToolButton* b : Window->findChildren<QToolButton*>())
    if (b->defaultAction() == Window->Action_Playback_Start) startButton = b;
  ASSERT_NE(startButton, nullptr);
  const QImage startIdle = OnScreen(startButton);

  QTest::keyClick(Window, Qt::Key_Space);
  ASSERT_TRUE(WaitFor([&] { return Window->Action_Playback_Start->isChecked(); }));
  ASSERT_TRUE(WaitFor([&] { return timeline->Locator() > 0; })) << "the transport did not start";
  // The lit Start button shows that the show runs.
  int lit = 0;
  EXPECT_TRUE(WaitFor([&] { return (lit = ColourDistance(MeanColour(startIdle), MeanColour(OnScreen(startButton)))) > 80; }))
      << "the Start button's colour moved by " << lit;
  // The show plays on until the locator has run most of a second.
  ASSERT_TRUE(WaitFor([&] { return timeline->Locator() >= 3 * Sec / 4; })) << "the locator stopped at " << timeline->Locator();
  // LV_SCREENSHOT names a file for a picture of the playing window (to look at by eye).
  if (const char* shot = std::getenv("LV_SCREENSHOT")) OnScreen(Window).save(QString::fromLocal8Bit(shot));
  QTest::keyClick(Window, Qt::Key_Space);
  ASSERT_TRUE(WaitFor([&] { return Window->Action_Playback_Pause->isChecked(); }));
  EXPECT_FALSE(Window->Action_Playback_Start->isChecked());
  // Paused: the locator stays where the pause found it (spans in which nothing may move).
  QTest::qWait(100);
  const int64_t paused = timeline->Locator();
  QTest::qWait(300);
  EXPECT_EQ(timeline->Locator(), paused);
  // The position follows the sound device's clock, which a busy host slows: bounds are loose.
  EXPECT_GE(paused, Sec / 2);
  EXPECT_LE(paused, 4 * Sec);
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  ASSERT_TRUE(WaitFor([&] { return Window->MouseUpDownEdit_ZeitAnzeige->text() == gmm->PositionToTimeStr(paused, false); }))
      << Window->MouseUpDownEdit_ZeitAnzeige->text().toStdString();
  const int expected = timeline->HeaderPanelWidth() + timeline->PositionToPixel(paused);
  EXPECT_GT(expected, startColumn);
  ASSERT_TRUE(WaitFor([&] { return std::abs(LocatorColumn(OnScreen(ruler)) - expected) <= 2; }))
      << LocatorColumn(OnScreen(ruler)) << " vs " << expected;
}

// Guards against a loop area the play step cannot see: in loop mode the locator goes back to the
// area's start each time it passes the end, and playing goes on.
TEST_F(MainWindowOnScreen, InLoopModeTheLocatorStaysInTheMarkedArea) {
  constexpr int64_t Sec = 10'000'000;
  ASSERT_NO_FATAL_FAILURE(OpenWithF3(GeneratedShow()));
  TMehrSpurControl* timeline = Window->Projekte().AssignedMehrSpurControl();
  ASSERT_NE(timeline, nullptr);
  timeline->SetAreaStart(Sec / 5);
  timeline->SetAreaStop(3 * Sec / 5);
  Window->SetPlayMode(1);
  QTest::keyClick(Window, Qt::Key_Space);
  ASSERT_TRUE(WaitFor([&] { return Window->Action_Playback_Start->isChecked(); }));
  int64_t highest = 0;
  bool wentBack = false;
  QDeadlineTimer deadline(1500);
  while (!deadline.hasExpired()) {
    QTest::qWait(10);
    const int64_t at = timeline->Locator();
    wentBack |= at < highest && highest > Sec / 2;
    highest = std::max(highest, at);
  }
  EXPECT_TRUE(wentBack) << highest;
  // One play step's span past the end at most (a busy host makes the steps longer).
  EXPECT_LT(highest, Sec);
  // A jump stops the transport for a moment and starts it again.
  EXPECT_TRUE(WaitFor([&] { return Window->Action_Playback_Start->isChecked(); }));
  Window->SetPlayMode(0);
  QTest::keyClick(Window, Qt::Key_Space);
}

}  // namespace
