// The screen warp edited with the mouse as the operator does it: the real program under Xvfb,
// its settings naming a screen warp that is switched on, a project whose white picture fills the
// Screen window. The Screen menu's "Edit..." opens the warp editor on that warp; the top-left
// handle dragged to the preview's centre bends the output at once (its top-left corner shows the
// background), and the warp file holds the new corner shortly after. Fault guarded: the editor
// could not be reached, and edits reached neither the output nor the file.

#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "main_window/Form_MehrspurEditor.h"
#include "playback/GlobalMedia_Manager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QThread>

#include <optional>

namespace {

using apptest::ScreenMenuLine;

bool White(QRgb C) { return qRed(C) > 200 && qGreen(C) > 200 && qBlue(C) > 200; }

// The bounding box of the white pixels of Shot within Area.
QRect WhiteBox(const QImage& Shot, QRect Area) {
  QRect box;
  Area = Area.intersected(Shot.rect());
  for (int y = Area.top(); y <= Area.bottom(); y += 2)
    for (int x = Area.left(); x <= Area.right(); x += 2)
      if (White(Shot.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

class WarpEditorDrags : public apptest::TXvfbProgram {
 protected:
  QString Edition() const { return Home + QStringLiteral("/Documents/lumaVISO/lumaVISO server/"); }
  QString WarpFile() const { return Edition() + QStringLiteral("Presets/Warp/Screen.ORV_Warp"); }
  void WriteSettings() {
    const QString config = Edition() + QStringLiteral("Configuration/");
    QDir().mkpath(config);
    CloseGlobalSettings();  // whatever another test of this process left open
    SetGlobalSettingsFolder(config, QStringLiteral("lumaVISO_server"));
    GlobalSettings_WriteInteger(QStringLiteral("Global Settings"), QStringLiteral("Software-Version"), SoftwareVersion);
    GlobalSettings_WriteBool(QStringLiteral("LumaVISO_Manager"), QStringLiteral("GlobalWarp_Enabled"), true);
    GlobalSettings_WriteString(QStringLiteral("LumaVISO_Manager"), QStringLiteral("GlobalWarp_Name"), QStringLiteral("Screen"));
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
  }
  QString WriteShow() {
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(qRgb(255, 255, 255));
    const QString png = Home + QStringLiteral("/white.png");
    EXPECT_TRUE(picture.save(png));
    return apptest::WritePictureShow(Home + QStringLiteral("/White.ORV_Project_lumaVISO_dedovodedada"), png);
  }
  // PositionX of [Point_0] in the warp file, when it has one.
  std::optional<float> Point0X() {
    const QString text = QString::fromUtf8(lvtest::ReadFile(WarpFile()));
    const qsizetype at = text.indexOf(QStringLiteral("[Point_0]"));
    const qsizetype px = at < 0 ? -1 : text.indexOf(QStringLiteral("PositionX="), at);
    if (px < 0) return std::nullopt;
    bool ok = false;
    const float v = text.mid(px + 10, text.indexOf(QLatin1Char('\n'), px) - px - 10).trimmed().toFloat(&ok);
    return ok ? std::optional<float>(v) : std::nullopt;
  }
};

TEST_F(WarpEditorDrags, ATopLeftHandleDraggedToTheCentreBendsTheOutputAndIsSaved) {
  int entries = 0, titleX = -1;
  const int line = ScreenMenuLine(QStringLiteral("Action_Screen_GlobalWarp_Edit"), entries, titleX);
  ASSERT_GE(line, 0) << "the Screen menu has no Edit... entry";
  ASSERT_NO_FATAL_FAILURE(WriteSettings());
  const QString show = WriteShow();
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  apptest::MoveLANWindowsBelowMenuBar(input);
  // The Screen window goes below the menu bar it would cover; the picture's top-left corner in
  // it, once it shows there.
  QRect out, white;
  for (QDeadlineTimer d(60000); !d.hasExpired() && white.width() < 40; QThread::msleep(100)) {
    input.MoveWindow(QStringLiteral("Screen"), 0, 380);
    out = input.MappedWindowRect(QStringLiteral("Screen"));
    white = WhiteBox(Shot(), out);
  }
  ASSERT_GE(white.width(), 40) << "the picture never showed in the Screen window " << out.width() << "x" << out.height();
  const QPoint corner = white.topLeft() + QPoint(4, 4);

  // The Screen menu opens by a click on its title; "Edit..." is its entry at Line.
  bool menuRead = false;
  QRect editor = apptest::OpenFromScreenMenu(input, [this] { return Shot(); }, titleX, line, entries,
                                             QStringLiteral("Warp editor"), menuRead);
  ASSERT_TRUE(menuRead) << "the Screen menu could not be read from the screen";
  ASSERT_FALSE(editor.isEmpty()) << "Edit... did not open the warp editor";
  // Out of the Screen window's way; the preview fills the editor left of its 345-pixel column.
  input.MoveWindow(QStringLiteral("Warp editor"), 1280 - editor.width(), 0);
  QThread::msleep(500);
  editor = input.MappedWindowRect(QStringLiteral("Warp editor"));
  const int pw = editor.width() - 345, ph = editor.height();
  // The default editor view puts the top-left corner at 5 % of the preview from its edges.
  const QPoint handle = editor.topLeft() + QPoint(int(pw * 0.05f + 0.5f), int(ph * 0.05f + 0.5f));
  const QPoint centre = editor.topLeft() + QPoint(pw / 2, ph / 2);
  input.MoveTo(handle.x(), handle.y());
  QThread::msleep(200);
  input.MoveTo(handle.x() + 1, handle.y());
  QThread::msleep(200);
  input.MoveTo(handle.x(), handle.y());
  QThread::msleep(200);
  input.LeftButton(true);
  QThread::msleep(200);
  for (int i = 1; i <= 10; ++i) {
    input.MoveTo(handle.x() + (centre.x() - handle.x()) * i / 10, handle.y() + (centre.y() - handle.y()) * i / 10);
    QThread::msleep(50);
  }
  input.LeftButton(false);

  // The output bends at once: its top-left corner shows the background, no longer the picture.
  bool bent = false;
  for (QDeadlineTimer d(20000); !d.hasExpired() && !bent; QThread::msleep(100)) bent = !White(Shot().pixel(corner));
  EXPECT_TRUE(bent) << "the Screen window's top-left corner still shows the picture";
  // The file follows about 100 ms later.
  std::optional<float> x;
  for (QDeadlineTimer d(10000); !d.hasExpired(); QThread::msleep(100))
    if ((x = Point0X()) && std::abs(*x) < 0.1f) break;
  ASSERT_TRUE(x.has_value()) << "no warp file";
  EXPECT_NEAR(*x, 0.0f, 0.1f) << "the warp file kept the old top-left corner";
  input.Disconnect();
  Terminate();
}

}  // namespace
