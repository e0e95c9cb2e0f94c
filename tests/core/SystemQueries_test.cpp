#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_System.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// Stands for the UI foundation's drag-to-change numeric edit, recognised by its class name.
class TMouseUpDownEdit : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;
};

namespace {

// ---- privileges ----

TEST(SystemPrivileges, RootIsFullAndHoldsPrivileges) {
  // Fault: an elevated process reports itself limited (or the other way round), so the
  // LAN-group client does not try to set the clock when it could.
  QString level;
  const bool elevated = geteuid() == 0;
  EXPECT_EQ(GetProcessPrivilegeLevel(level), elevated);
  EXPECT_EQ(level, elevated ? QStringLiteral("Full") : QStringLiteral("Limited"));
  QString error = QStringLiteral("stale");
  EXPECT_EQ(EnableProcessPrivilege(QStringLiteral("SeSystemtimePrivilege"), error), elevated);
  EXPECT_EQ(error.isEmpty(), elevated);
  EXPECT_FALSE(EnableProcessPrivilege(QStringLiteral("NoSuchThing"), error));
  EXPECT_EQ(error, QStringLiteral("Lookup privilege value FAILED"));
}

TEST(SystemPrivileges, UnprivilegedUserIsLimitedAndRefused) {
  // Fault: a process without the right reports success for a privilege it does not hold.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(10);
    QString level, error;
    if (GetProcessPrivilegeLevel(level) || level != QStringLiteral("Limited")) _exit(11);
    if (EnableProcessPrivilege(QStringLiteral("SeSystemtimePrivilege"), error)) _exit(12);
    if (error != QString::fromLocal8Bit(strerror(EPERM))) _exit(13);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- memory ----

TEST(SystemMemory, StatusNeedsTheRecordLengthAndGivesConsistentFigures) {
  // Fault: a wrong record length is filled anyway, or the figures contradict each other.
  TMemoryStatusEx status;
  ASSERT_TRUE(GlobalMemoryStatusExSafe(status));
  EXPECT_GT(status.ullTotalPhys, 0u);
  EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  EXPECT_GE(status.ullTotalPageFile, status.ullTotalPhys);
  EXPECT_LE(status.ullAvailVirtual, status.ullTotalVirtual);
  EXPECT_EQ(status.ullAvailExtendedVirtual, 0u);

  TMemoryStatusEx wrong;
  wrong.dwLength = 56;
  errno = 0;
  EXPECT_FALSE(GlobalMemoryStatusExSafe(wrong));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(wrong.ullTotalPhys, 0u);
}

TEST(SystemMemory, ProcessUsageFollowsTouchedMemory) {
  // Fault: "used" reports reserved address space (or nothing) instead of resident memory, so
  // the video playback's memory guard never sees it grow.
  uint64_t used0 = 0, avail0 = 0;
  ASSERT_TRUE(GetProcessMemoryUsage(used0, avail0));
  EXPECT_GT(used0, 0u);
  TMemoryStatusEx status;
  ASSERT_TRUE(GlobalMemoryStatusExSafe(status));
  EXPECT_LE(avail0, status.ullTotalPhys - used0);

  constexpr size_t kBytes = 64u << 20;
  std::vector<char> block(kBytes);
  for (size_t i = 0; i < kBytes; i += 4096) block[i] = char(i);
  uint64_t used1 = 0, avail1 = 0;
  ASSERT_TRUE(GetProcessMemoryUsage(used1, avail1));
  EXPECT_GE(used1, used0 + kBytes / 2);
  EXPECT_NE(block[4096], 1);  // keeps the block alive
}

// ---- application, keyboard ----

TEST(SystemApplicationTitle, NamesTheEdition) {
  // Fault: the professional edition shows the server edition's title.
  const TEdition old = GetEdition();
  SetEdition(TEdition::Professional);
  EXPECT_EQ(GetApplicationTitle(), QStringLiteral("lumaVISO professional"));
  SetEdition(TEdition::Server);
  EXPECT_EQ(GetApplicationTitle(), QStringLiteral("lumaVISO server"));
  SetEdition(old);
}

bool g_FakeActive = true;
bool FakeActive() { return g_FakeActive; }

class SystemKeyState : public testing::Test {
 protected:
  void SetUp() override {
    InstallAsyncKeyStateTracker();
    SetApplicationActiveHook(&FakeActive);
    g_FakeActive = true;
  }
  void TearDown() override {
    Key(QEvent::KeyRelease, Qt::Key_Escape);
    SetApplicationActiveHook(nullptr);
  }
  void Key(QEvent::Type type, int key) {
    QKeyEvent e(type, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&FTarget, &e);
  }
  QWidget FTarget;
};

TEST_F(SystemKeyState, EscapeIsDownBetweenPressAndReleaseOnlyWhileActive) {
  // Fault: a long folder operation cannot be stopped with ESC, or stops while the program is
  // in the background.
  EXPECT_EQ(GetAsyncKeyStateIfActive(VK_ESCAPE), 0);
  Key(QEvent::KeyPress, Qt::Key_Escape);
  EXPECT_LT(GetAsyncKeyStateIfActive(VK_ESCAPE), 0);
  EXPECT_EQ(GetAsyncKeyStateIfActive(0x41), 0);  // 'A' not pressed
  g_FakeActive = false;
  EXPECT_EQ(GetAsyncKeyStateIfActive(VK_ESCAPE), 0);
  g_FakeActive = true;
  Key(QEvent::KeyRelease, Qt::Key_Escape);
  EXPECT_EQ(GetAsyncKeyStateIfActive(VK_ESCAPE), 0);
  EXPECT_EQ(GetAsyncKeyStateIfActive(-5), 0);
  EXPECT_EQ(GetAsyncKeyStateIfActive(100000), 0);
}

// ---- foreground, cursors, monitors ----

void ShowAndActivate(QWidget& w) {
  w.show();
  w.activateWindow();
  QCoreApplication::processEvents();
}

TEST(SystemForegroundWindow, BringsAnotherWindowOfTheProgramToTheFront) {
  // Fault: with another program window active the call reported success but left the
  // output window behind.
  QWidget first, output;
  first.resize(100, 100);
  output.resize(100, 100);
  output.show();
  ShowAndActivate(first);
  ASSERT_TRUE(first.isActiveWindow());
  ASSERT_FALSE(output.isActiveWindow());
  EXPECT_TRUE(ForceForegroundWindow(&output, false, false));
  EXPECT_TRUE(output.isActiveWindow());
  EXPECT_TRUE(ForceForegroundWindow(&output, true, false));  // already in front
  EXPECT_FALSE(ForceForegroundWindow(nullptr, false, true));
}

TEST(SystemForegroundWindow, RestoresAMinimisedWindowUnlessToldToKeepIt) {
  // Fault: a minimised output window is "activated" but stays minimised.
  QWidget w;
  w.resize(100, 100);
  w.showMinimized();
  QCoreApplication::processEvents();
  ForceForegroundWindow(&w, true, true);
  EXPECT_TRUE(w.isMinimized());
  ForceForegroundWindow(&w, false, true);
  EXPECT_FALSE(w.isMinimized());
}

class SystemCursorStack : public testing::Test {
 protected:
  void SetUp() override { CreateScreenCursorStack(); }
  void TearDown() override {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    FreeScreenCursorStack();
  }
};

TEST_F(SystemCursorStack, PopsInReverseOrderAndEndsAtTheDefault) {
  // Fault: the hourglass stays after nested waits, or an inner wait restores the wrong cursor.
  PushScreenCursor(Qt::WaitCursor);
  PushScreenCursor(Qt::BusyCursor);
  PushScreenCursor(Qt::CrossCursor);
  EXPECT_EQ(CurrentScreenCursor(), Qt::CrossCursor);
  EXPECT_EQ(ScreenCursorStackCount(), 3);
  PopScreenCursor();
  EXPECT_EQ(CurrentScreenCursor(), Qt::BusyCursor);
  PopScreenCursor();
  EXPECT_EQ(CurrentScreenCursor(), Qt::WaitCursor);
  PopScreenCursor();
  EXPECT_EQ(CurrentScreenCursor(), Qt::ArrowCursor);
  EXPECT_EQ(ScreenCursorStackCount(), 0);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  PopScreenCursor();  // an empty stack stays at the default
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(SystemCursorStackMissing, PushDoesNothingBeforeTheSetUp) {
  // Fault: a cursor set before the stack exists can never be popped again.
  FreeScreenCursorStack();
  PushScreenCursor(Qt::WaitCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(ScreenCursorStackCount(), 0);
}

struct FitCase {
  QPoint Cursor;
  QRect Form;
  bool AtCursor;
  QRect Want;  // in a work area of the primary screen, given relative to its top-left
};

class SystemFitFormIntoWorkArea : public testing::TestWithParam<FitCase> {};

// Fault: a dialog opened at the mouse near a screen edge lies partly off the screen.
TEST_P(SystemFitFormIntoWorkArea, KeepsTheFormInsideTheWorkArea) {
  const FitCase& c = GetParam();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_GE(area.width(), 400);
  ASSERT_GE(area.height(), 400);
  // Cases are written for an 800 x 800 area; x and y beyond 400 count from the far edge.
  auto place = [&](QPoint p) {
    return QPoint(p.x() >= 400 ? area.right() - (799 - p.x()) : area.left() + p.x(),
                  p.y() >= 400 ? area.bottom() - (799 - p.y()) : area.top() + p.y());
  };
  QCursor::setPos(place(c.Cursor));
  QWidget form;
  form.setGeometry(QRect(place(c.Form.topLeft()), c.Form.size()));
  FitFormIntoWorkArea(&form, c.AtCursor);
  const QSize size(std::min(c.Want.width(), area.width()), std::min(c.Want.height(), area.height()));
  EXPECT_EQ(form.geometry(), QRect(place(c.Want.topLeft()), size));
}

INSTANTIATE_TEST_SUITE_P(System, SystemFitFormIntoWorkArea, testing::Values(
    // Near the right edge the right border lands on the work area's right border.
    FitCase{{790, 300}, {0, 0, 200, 100}, true, {600, 220, 200, 100}},
    // Centred below the cursor's x, bottom 20 px below the cursor.
    FitCase{{300, 300}, {0, 0, 200, 100}, true, {200, 220, 200, 100}},
    // Top-left corner: clamped to the work area's top and left.
    FitCase{{10, 10}, {0, 0, 200, 100}, true, {0, 0, 200, 100}},
    // Without the cursor the form only moves back inside.
    FitCase{{0, 0}, {700, 750, 200, 200}, false, {600, 600, 200, 200}},
    // Larger than the work area: shrunk to it.
    FitCase{{0, 0}, {10, 10, 5000, 100}, false, {0, 10, 800, 100}}));

TEST(SystemMonitorWorkArea, NearestMonitorForPointsOffEveryScreen) {
  // Fault: a point beside the desktop gives an empty work area.
  QRect r;
  EXPECT_FALSE(GetMonitorWorkArea(nullptr, r));
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(GetMonitorWorkArea(screen, r));
  EXPECT_EQ(r, screen->availableGeometry());
  QRect at;
  GetMonitorWorkAreaAtPoint(screen->geometry().bottomRight() + QPoint(5000, 5000), at);
  EXPECT_EQ(at, screen->availableGeometry());
}

TEST(SystemListControlFocus, ListsTreesGroupBoxesAndTheNumericEdit) {
  // Fault: arrow keys meant for a focused list move the timeline instead.
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* list = new QListWidget;
  auto* edit = new QLineEdit;
  auto* upDown = new TMouseUpDownEdit;
  auto* group = new QGroupBox(QStringLiteral("g"));
  group->setFocusPolicy(Qt::StrongFocus);
  for (QWidget* w : {static_cast<QWidget*>(list), static_cast<QWidget*>(edit),
                     static_cast<QWidget*>(upDown), static_cast<QWidget*>(group)})
    layout->addWidget(w);
  ShowAndActivate(window);
  ASSERT_TRUE(window.isActiveWindow());
  const std::pair<QWidget*, bool> cases[] = {{list, true}, {edit, false}, {upDown, true},
                                             {group, true}};
  for (const auto& [widget, want] : cases) {
    widget->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), widget);
    EXPECT_EQ(IsListControlFocused(), want) << widget->metaObject()->className();
  }
}

TEST(SystemChannelMappingGrid, NamesSixChannelsThenNumbers) {
  // Fault: the channel matrix shows wrong channel labels or unreadable cells.
  EXPECT_FALSE(InitChannelMappingGrid(nullptr));
  QTableWidget grid(9, 8);
  ASSERT_TRUE(InitChannelMappingGrid(&grid));
  EXPECT_EQ(grid.item(0, 0)->text(), QStringLiteral("In \\ Out"));
  const char* const names[] = {"1 Left", "2 Right", "3 Center", "4 LFE", "5 S/R-Left",
                               "6 S/R-Right", "7"};
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(grid.item(0, i)->text(), QString::fromUtf8(names[i - 1])) << i;
    EXPECT_EQ(grid.item(i, 0)->text(), QString::fromUtf8(names[i - 1])) << i;
  }
  EXPECT_EQ(grid.item(8, 0)->text(), QStringLiteral("8"));
  EXPECT_EQ(grid.item(8, 7)->text(), QStringLiteral("000.0000000"));
  EXPECT_EQ(grid.item(1, 1)->text(), QStringLiteral("000.0000000"));
}

}  // namespace

#include "SystemQueries_test.moc"
