// The screen warp as the operator sets it up: the real program under Xvfb, its settings naming a
// screen warp that is switched on, the warp file in the edition's Presets/Warp/ folder (the
// texture corners swapped left for right), and a project whose four-colour picture stands at
// the locator. The Screen window must show the picture mirrored: its red quarter to the right
// of its green one. Fault guarded: every head took the plain composition, whatever its warp.

#include "ProgramTestSupport.h"
#include "PresetEditorSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "multihead/QMT_WarpConfiguration.h"
#include "render/core/QMT_FormLumaVISOOutput.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {

using apptest::ReadUtf16;
using apptest::WaitForText;


// Median x and count of the pixels of one pure colour (red or green), each channel by a margin.
struct TArea {
  int Count = 0, MedianX = -1;
};
TArea AreaOf(const QImage& Shot, bool Red) {
  std::vector<int> xs;
  for (int y = 0; y < Shot.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(Shot.constScanLine(y));
    for (int x = 0; x < Shot.width(); ++x) {
      const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
      const int want = Red ? r : g, other = Red ? g : r;
      if (want > 150 && other * 4 < want && b * 4 < want) xs.push_back(x);
    }
  }
  TArea a;
  a.Count = int(xs.size());
  if (a.Count == 0) return a;
  std::nth_element(xs.begin(), xs.begin() + xs.size() / 2, xs.end());
  a.MedianX = xs[xs.size() / 2];
  return a;
}

// A warp whose texture runs right to left: the picture mirrored about its vertical middle.
QByteArray MirrorWarp() {
  QByteArray t = "[ORV_WARP_Global]\nVersion=1.01999998092651\nWarptype=0\nGridResolutionX=8\nGridResolutionY=8\n"
                 "Meshtype=0\nUseDepthBuffer=0\nWarp_Zoom=1\n";
  const char* corners[4][3] = {{"-0.5", "0.5", "0"}, {"0.5", "0.5", "1"}, {"0.5", "-0.5", "2"}, {"-0.5", "-0.5", "3"}};
  for (int i = 0; i < 4; ++i)
    t += "[Point_" + QByteArray::number(i) + "]\nType=" + corners[i][2] + "\nPositionX=" + corners[i][0] +
         "\nPositionY=" + corners[i][1] + "\n";
  // Texture corners top left, top right, bottom right, bottom left, each taking its mirror's
  // place; the edge tangents run along -x where the texture now runs backwards.
  const char* tex[4][6] = {{"1", "0", "0", "1", "-1", "0"},
                           {"0", "0", "-1", "0", "0", "1"},
                           {"0", "1", "0", "1", "-1", "0"},
                           {"1", "1", "-1", "0", "0", "1"}};
  for (int i = 0; i < 4; ++i)
    t += "[TexPoint_" + QByteArray::number(i) + "]\nPositionX=" + tex[i][0] + "\nPositionY=" + tex[i][1] +
         "\nCVPrevX=" + tex[i][2] + "\nCVPrevY=" + tex[i][3] + "\nCVNextX=" + tex[i][4] + "\nCVNextY=" + tex[i][5] +
         "\n";
  return t;
}

class ScreenWarp : public apptest::TXvfbProgram {
 protected:
  QString Edition() const { return Home + QStringLiteral("/Documents/lumaVISO/lumaVISO server/"); }

  QString WarpFile(const QString& Name) const {
    return Edition() + QStringLiteral("Presets/Warp/") + Name + QStringLiteral(".ORV_Warp");
  }
  // The settings naming the screen warp Name, switched on or off.
  void WriteSettings(bool Enabled, const QString& Name) {
    const QString config = Edition() + QStringLiteral("Configuration/");
    QDir().mkpath(config);
    CloseGlobalSettings();  // whatever another test of this process left open
    SetGlobalSettingsFolder(config, QStringLiteral("lumaVISO_server"));
    GlobalSettings_WriteInteger(QStringLiteral("Global Settings"), QStringLiteral("Software-Version"), SoftwareVersion);
    GlobalSettings_WriteBool(QStringLiteral("LumaVISO_Manager"), QStringLiteral("GlobalWarp_Enabled"), Enabled);
    GlobalSettings_WriteString(QStringLiteral("LumaVISO_Manager"), QStringLiteral("GlobalWarp_Name"), Name);
    // The caption bar goes with the cursor, which hides a while after its last move.
    GlobalSettings_WriteInteger(QStringLiteral("LumaVISO_Manager"), QStringLiteral("MouseHidingDelay"), 600000);
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
    QDir().mkpath(Edition() + QStringLiteral("Presets/Warp"));
  }
  void WriteSettingsAndWarp(bool Enabled) {
    WriteSettings(Enabled, QStringLiteral("Mirror"));
    ASSERT_TRUE(lvtest::WriteFile(WarpFile(QStringLiteral("Mirror")), MirrorWarp()));
  }
  // One object track: red top left, green top right, blue and yellow below, from 0 s on.
  QString WriteShow() {
    QImage picture(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        picture.setPixel(x, y, y < 32 ? (x < 32 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                                      : (x < 32 ? qRgb(0, 0, 255) : qRgb(255, 255, 0)));
    const QString png = Home + QStringLiteral("/quarters.png");
    EXPECT_TRUE(picture.save(png));
    const QString show =
        apptest::WritePictureShow(Home + QStringLiteral("/Mirrored.ORV_Project_lumaVISO_dedovodedada"), png);
    EXPECT_FALSE(show.isEmpty());
    return show;
  }
};

// With the screen warp switched off the same files show the picture as it is: the check's floor.
class ScreenWarpSwitch : public ScreenWarp, public testing::WithParamInterface<bool> {};

TEST_P(ScreenWarpSwitch, TheScreenShowsThePictureThroughTheScreenWarpNamedInTheSettings) {
  const bool enabled = GetParam();
  ASSERT_NO_FATAL_FAILURE(WriteSettingsAndWarp(enabled));
  const QString show = WriteShow();
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  // Loose bound for a busy host: until the warp's technique is built the picture shows plain,
  // so the shots are taken until it shows mirrored.
  TArea red, green;
  QElapsedTimer shown;
  for (int i = 0; i < 300; ++i) {
    if (red.Count >= 500 && green.Count >= 500) {
      if (!shown.isValid()) shown.start();
      if (enabled ? red.MedianX > green.MedianX : shown.elapsed() > 3000) break;
    }
    QThread::msleep(100);
    if (std::optional<QImage> shot = apptest::ReadXwd(Screen + QStringLiteral("/Xvfb_screen0"))) {
      red = AreaOf(*shot, true);
      green = AreaOf(*shot, false);
    }
  }
  ASSERT_GE(red.Count, 500) << "the picture never came on the screen";
  ASSERT_GE(green.Count, 500);
  if (enabled)
    EXPECT_GT(red.MedianX, green.MedianX) << "the picture is not mirrored: the screen warp was not used";
  else
    EXPECT_LT(red.MedianX, green.MedianX) << "the picture is mirrored with the screen warp off";
  EXPECT_FALSE(ReadUtf16(LogFile()).contains(QStringLiteral("TQMT_WarpConfiguration.Load error")));
  // Closed as the user closes it.
  Terminate();
}

// A screen warp zoomed out and bent by an inner point, switched on with the Screen window's
// caption-bar button while the plain picture shows: the picture's left and right edges, which the
// mesh leaves, turn black. Fault guarded: they kept the picture the frames before drew there.
TEST_F(ScreenWarp, ABentWarpSwitchedOnShowsBlackWhereItsMeshLeavesTheScreen) {
  ASSERT_NO_FATAL_FAILURE(WriteSettings(false, QStringLiteral("Bent")));
  {
    TQMT_WarpConfiguration bent(nullptr, QString(), wtWarp);
    bent.SetWarpView_Zoom(0.7f);
    bent.AddAdditionalPoint()->DestPosition = Vec3_Set(0.55f, 0.45f, 0);
    ASSERT_TRUE(bent.Save(WarpFile(QStringLiteral("Bent")), true));
  }
  const QPoint button = [] {
    TFormLumaVISOOutput w(nullptr);
    w.QMTSpeedButton_HeadNrOfMultiheadToSim->setText(QStringLiteral("All"));  // as the program's shows
    w.CaptionButtons->adjustSize();
    const QPoint c = w.QMTSpeedButton_GlobalWarp_Enable->geometry().center();
    return QPoint(w.CaptionButtons->width() - c.x(), c.y());
  }();
  const QString show = WriteShow();
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  apptest::MoveLANWindowsBelowMenuBar(input);
  const QRect out = apptest::MoveWindowAndWait(input, QStringLiteral("Screen"), 0, 380);
  ASSERT_EQ(out.topLeft(), QPoint(0, 380)) << "the Screen window did not move below the menu bar";
  // The picture's pure colours (the info text over it is white).
  const auto coloured = [](QRgb C) {
    return std::max({qRed(C), qGreen(C), qBlue(C)}) > 150 && std::min({qRed(C), qGreen(C), qBlue(C)}) < 80;
  };
  const auto black = [](QRgb C) { return std::max({qRed(C), qGreen(C), qBlue(C)}) < 24; };
  QRect box;
  ASSERT_TRUE(apptest::WaitUntil(
      [&] {
        const std::optional<QImage> shot = apptest::ReadXwd(Screen + QStringLiteral("/Xvfb_screen0"));
        if (!shot) return false;
        box = QRect();
        for (int y = out.top(); y <= out.bottom(); y += 2)
          for (int x = out.left(); x <= out.right(); x += 2)
            if (coloured(shot->pixel(x, y))) box |= QRect(x, y, 1, 1);
        return box.width() > 100 && box.height() > 100;
      },
      30000))
      << "the plain picture never showed in the Screen window";
  // The middles of its left and right edges, which the zoomed-out mesh leaves (away from the
  // caption bar and the info text).
  const int middle = box.top() + box.height() / 2;
  const std::vector<QPoint> edges = {QPoint(box.left() + 4, middle), QPoint(box.right() - 4, middle)};
  const auto all = [&](const std::function<bool(QRgb)>& Colour) {
    const std::optional<QImage> shot = apptest::ReadXwd(Screen + QStringLiteral("/Xvfb_screen0"));
    return shot && std::all_of(edges.begin(), edges.end(), [&](QPoint P) { return Colour(shot->pixel(P)); });
  };
  ASSERT_TRUE(all(coloured)) << "the plain picture does not reach its box's edges";
  const QPoint click(out.left() + out.width() - button.x(), out.top() + button.y());
  ASSERT_TRUE(apptest::CaptionBarShown(input, click)) << "the pointer at the top-right corner showed no caption bar";
  input.Click(click.x(), click.y());
  EXPECT_TRUE(apptest::WaitUntil([&] { return all(black); }, 30000))
      << "the edges the bent mesh leaves still show the picture";
  input.Disconnect();
  Terminate();
}

INSTANTIATE_TEST_SUITE_P(ScreenWarp, ScreenWarpSwitch, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& I) { return std::string(I.param ? "On" : "Off"); });

}  // namespace
