// The timeline on a real (virtual) X display: tracks, header panels and commands must show up
// in the window, not an empty or black area. The test runs this program again under xvfb-run
// with only the demo case, which shows a timeline and grabs the screen.

#include "MehrSpurTestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>

#include <cstdlib>

namespace {

using namespace mstest;

// The variable does two jobs. Being set marks the inner run, and its value is the directory in
// which that run leaves screen.png and rects.txt for the outer test to read.
const char* const kDirVar = "LV_TIMELINE_SCREENSHOT_DIR";

// Looks at every second pixel in both directions and drops the alpha byte, so the result is a
// lower bound: a line one pixel wide can fall between the samples. A rectangle wholly outside the
// image gives 0.
int DistinctColours(const QImage& Image, const QRect& R) {
  QSet<QRgb> colours;
  const QRect inside = R.intersected(Image.rect());
  for (int y = inside.top(); y <= inside.bottom(); y += 2)
    for (int x = inside.left(); x <= inside.right(); x += 2) colours.insert(Image.pixel(x, y) & 0xFFFFFF);
  return int(colours.size());
}

// Registered only inside the X display the outer test starts.
class ScreenshotDemo : public TimelineTest {
 public:
  void TestBody() override;
};

// Runs during static initialization, because a test has to be registered before the test run
// starts. Without the variable, the demo does not appear in the test list at all.
[[maybe_unused]] const bool g_DemoRegistered = [] {
  if (std::getenv(kDirVar))
    testing::RegisterTest("TimelineScreenshotDemo", "Render", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> TimelineTest* { return new ScreenshotDemo; });
  return true;
}();

void ScreenshotDemo::TestBody() {
  const char* dir = std::getenv(kDirVar);
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  TCustomSpurControl* t2 = Timeline->AddTrack(-1, TTestSpurControl::StaticClass(), false, true);
  ASSERT_NE(t2, nullptr);
  t2->FSpurPanel->Setze_Height(80);
  TTLCommand* a = Make(0, 1 * Sec, 2 * Sec);
  a->SetComment("Intro");
  Make(1, 3 * Sec, 3 * Sec)->SetComment("Main screen");
  TTLCommand* c = Make(2, 6 * Sec, 1 * Sec);
  Project->Store.Select(c);
  Timeline->SetLocator(4 * Sec);
  Timeline->SetAreaStart(5 * Sec);
  Timeline->SetAreaStop(8 * Sec);
  Timeline->setWindowTitle("Timeline");
  Timeline->move(40, 40);
  Timeline->resize(1000, 300);
  // The grab reads the screen, so the window has to be mapped first. The range is set after the
  // resize, since X() below depends on both.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Timeline.get()));
  Timeline->SetPositionBereich(0, 10 * Sec);
  Timeline->Invalidate_Tracks();
  // Waiting here keeps the event loop running, so the pending repaints are delivered before the
  // grab.
  QTest::qWait(300);
  // Window id 0 grabs the whole screen, so global coordinates serve directly as pixel positions in
  // the saved picture.
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
  ASSERT_TRUE(shot.save(QString::fromLocal8Bit(dir) + "/screen.png"));
  const QRect r(Timeline->mapToGlobal(QPoint(0, 0)), Timeline->size());
  // 2 s is the middle of the first command (1 s to 3 s), clear of the locator at 4 s and the area
  // from 5 s to 8 s.
  const QPoint cmd = Track0->mapToGlobal(QPoint(X(2 * Sec), MidY(Track0)));
  const QPoint header = Track0->HeaderPanel->mapToGlobal(QPoint(5, 5));
  // One line each for the window rectangle, the command point and the header point. The outer test
  // splits them by position, so both sides must keep this order.
  ASSERT_TRUE(lvtest::WriteFile(QString::fromLocal8Bit(dir) + "/rects.txt",
                                QStringLiteral("%1 %2 %3 %4\n%5 %6\n%7 %8\n")
                                    .arg(r.x())
                                    .arg(r.y())
                                    .arg(r.width())
                                    .arg(r.height())
                                    .arg(cmd.x())
                                    .arg(cmd.y())
                                    .arg(header.x())
                                    .arg(header.y())
                                    .toUtf8()));
}

TEST(TimelineScreenshot, TracksAndCommandsRender) {
  if (std::getenv(kDirVar)) GTEST_SKIP() << "inner run";
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
  if (xvfb.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed (Debian packages xvfb xauth)";
  const QString dir = lvtest::NewTempDir(QStringLiteral("tlshot"));
  // Xlib's D-Bus use leaks a little memory under the sanitizers; not ours.
  ASSERT_TRUE(lvtest::WriteFile(dir + QStringLiteral("/lsan.supp"), "leak:libdbus-1.so\n"));
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Replaces an inherited platform setting such as offscreen, with which the demo's xcb check
  // would fail.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QString::fromLatin1(kDirVar), dir);
  env.insert(QStringLiteral("LSAN_OPTIONS"),
             QStringLiteral("suppressions=") + dir + QStringLiteral("/lsan.supp"));
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  // -a picks a free display number. The screen must hold the window, which spans 40..1040 by
  // 40..340, and also the plain patch checked at the end, which reaches to 1250 by 750.
  process.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                       QCoreApplication::applicationFilePath(),
                       QStringLiteral("--gtest_filter=TimelineScreenshotDemo.*")});
  ASSERT_TRUE(process.waitForFinished(180000)) << "demo did not finish";
  const QByteArray out = process.readAll();
  ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(process.exitCode(), 0) << out.toStdString();
  // An exit code of 0 can also come from a run in which no test matched or the demo was skipped,
  // so the summary line has to show that one test passed.
  ASSERT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
  const QImage shot(dir + QStringLiteral("/screen.png"));
  ASSERT_FALSE(shot.isNull());
  const QList<QByteArray> lines = lvtest::ReadFile(dir + QStringLiteral("/rects.txt")).split('\n');
  ASSERT_GE(lines.size(), 3);
  const QList<QByteArray> v = lines[0].split(' ');
  ASSERT_EQ(v.size(), 4);
  const QRect r(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
  // Ruler text, headers, tracks, commands, locator and area give many colours.
  EXPECT_GT(DistinctColours(shot, r), 12);
  const QList<QByteArray> c = lines[1].split(' ');
  const QColor cmd = shot.pixelColor(c[0].toInt(), c[1].toInt());
  // Needs a clear lead of blue, not just a non-black pixel: with red at 40, blue must be at least
  // 101.
  EXPECT_GT(cmd.blue(), cmd.red() + 60) << "command body not painted";
  const QList<QByteArray> h = lines[2].split(' ');
  EXPECT_NE(shot.pixel(h[0].toInt(), h[1].toInt()) & 0xFFFFFF,
            shot.pixel(c[0].toInt(), c[1].toInt()) & 0xFFFFFF);
  // Outside the window the root stays plain.
  EXPECT_LE(DistinctColours(shot, QRect(1100, 600, 150, 150)), 2);
  std::printf("screenshot: %s/screen.png\n", dir.toLocal8Bit().constData());
}

}  // namespace
