// A message box and the progress window on a real (virtual) X display: they must render.

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>

namespace {

int DistinctColours(const QImage& Image, const QRect& R) {
  QSet<QRgb> colours;
  const QRect inside = R.intersected(Image.rect());
  for (int y = inside.top(); y <= inside.bottom(); y += 2)
    for (int x = inside.left(); x <= inside.right(); x += 2) colours.insert(Image.pixel(x, y));
  return int(colours.size());
}

TEST(Screenshot, MessageBoxAndProgressWindowRender) {
  // Guards against windows that show up empty (nothing painted) on a real display.
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
  if (xvfb.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed (Debian packages xvfb xauth)";
  const QString dir = lvtest::NewTempDir(QStringLiteral("screenshot"));
  // Xlib's D-Bus use leaks a little memory under the sanitizers; not ours.
  ASSERT_TRUE(lvtest::WriteFile(dir + QStringLiteral("/lsan.supp"), "leak:libdbus-1.so\n"));
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + dir + QStringLiteral("/lsan.supp"));
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                       QStringLiteral(LV_UI_SCREENSHOT_DEMO), dir});
  ASSERT_TRUE(process.waitForFinished(180000)) << "demo did not finish";
  ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
  const QImage shot(dir + QStringLiteral("/screen.png"));
  ASSERT_FALSE(shot.isNull());
  const QList<QByteArray> lines = lvtest::ReadFile(dir + QStringLiteral("/rects.txt")).split('\n');
  ASSERT_GE(lines.size(), 2);
  for (int i = 0; i < 2; ++i) {
    const QList<QByteArray> v = lines[i].split(' ');
    ASSERT_EQ(v.size(), 4);
    const QRect r(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
    ASSERT_GT(r.width(), 50);
    // Text, buttons and bar give many colours; an unpainted window gives one or two.
    EXPECT_GT(DistinctColours(shot, r), 8) << "window " << i << " looks empty";
  }
  // Outside the windows the root window stays plain.
  EXPECT_LE(DistinctColours(shot, QRect(1000, 50, 200, 100)), 2);
  std::printf("screenshot: %s/screen.png\n", dir.toLocal8Bit().constData());
}

}  // namespace
