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
#include "multihead/QMT_WarpConfiguration.h"
#include "playback/GlobalMedia_Manager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <functional>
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
  QString WriteShow(QRgb Colour = qRgb(255, 255, 255)) {
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Colour);
    const QString png = Home + QStringLiteral("/white.png");
    EXPECT_TRUE(picture.save(png));
    return apptest::WritePictureShow(Home + QStringLiteral("/White.ORV_Project_lumaVISO_dedovodedada"), png);
  }
  // The Screen menu opens by a click on its title; "Edit..." is its entry at its line. The editor
  // goes to the screen's right edge, out of the Screen window's way; its rectangle, or an empty
  // one (with a failure) when it did not open.
  QRect OpenEditor(apptest::TXvfbInput& Input) {
    int entries = 0, titleX = -1;
    const int line = ScreenMenuLine(QStringLiteral("Action_Screen_GlobalWarp_Edit"), entries, titleX);
    EXPECT_GE(line, 0) << "the Screen menu has no Edit... entry";
    if (line < 0) return {};
    bool menuRead = false;
    QRect editor = apptest::OpenFromScreenMenu(Input, [this] { return Shot(); }, titleX, line, entries,
                                               QStringLiteral("Warp editor"), menuRead);
    EXPECT_TRUE(menuRead) << "the Screen menu could not be read from the screen";
    EXPECT_FALSE(editor.isEmpty()) << "Edit... did not open the warp editor";
    if (editor.isEmpty()) return {};
    const QPoint place(1280 - editor.width(), 0);
    Input.MoveWindow(QStringLiteral("Warp editor"), place.x(), place.y());
    QRect moved;
    EXPECT_TRUE(apptest::WaitUntil(
        [&] { return (moved = Input.MappedWindowRect(QStringLiteral("Warp editor"))).topLeft() == place; }, 30000))
        << "the warp editor stayed at " << moved.x() << "," << moved.y();
    return moved;
  }
  // A point of the warp plane in the preview, which fills the editor left of its 345-pixel
  // column; the default editor view puts the plane's unit square at 90 % of the preview.
  static QPoint PreviewPixel(QRect Editor, const TD3DXVector3& P) {
    const int pw = Editor.width() - 345, ph = Editor.height();
    return Editor.topLeft() + QPoint(int(std::lround(pw * (0.5f + 0.9f * P.x))), int(std::lround(ph * (0.5f - 0.9f * P.y))));
  }
  // The warp plane's outline in the preview as drawn (white), found along a row and a column
  // at a third of the preview; empty until it shows.
  QRect PlaneOnScreen(QRect Editor) {
    const int pw = Editor.width() - 345, ph = Editor.height();
    auto white = [](QRgb C) { return qRed(C) > 230 && qGreen(C) > 230 && qBlue(C) > 230; };
    for (QDeadlineTimer d(20000); !d.hasExpired(); QThread::msleep(100)) {
      const QImage shot = Shot();
      const int y = Editor.top() + ph / 3, x = Editor.left() + pw / 3;
      int l = -1, r = -1, t = -1, b = -1;
      for (int i = Editor.left(); i < Editor.left() + pw / 2 && l < 0; ++i) l = white(shot.pixel(i, y)) ? i : -1;
      for (int i = Editor.left() + pw - 1; i > Editor.left() + pw / 2 && r < 0; --i) r = white(shot.pixel(i, y)) ? i : -1;
      for (int i = Editor.top(); i < Editor.top() + ph / 2 && t < 0; ++i) t = white(shot.pixel(x, i)) ? i : -1;
      for (int i = Editor.bottom(); i > Editor.top() + ph / 2 && b < 0; --i) b = white(shot.pixel(x, i)) ? i : -1;
      if (l >= 0 && r >= 0 && t >= 0 && b >= 0) return QRect(QPoint(l, t), QPoint(r, b));
    }
    return {};
  }
  // A point of the warp plane on the screen, the plane's outline at Plane.
  static QPoint PlanePixel(QRect Plane, const TD3DXVector3& P) {
    return Plane.topLeft() + QPoint(int(std::lround((Plane.width() - 1) * (0.5f + P.x))),
                                    int(std::lround((Plane.height() - 1) * (0.5f - P.y))));
  }
  static void Drag(apptest::TXvfbInput& Input, QPoint At, QPoint To) { Input.Drag(At, To); }
  // The warp as the file holds it now, read from a copy: the settings reader writes back what
  // it read when it goes, which would undo a save the program made meanwhile.
  std::unique_ptr<TQMT_WarpConfiguration> SavedWarp() {
    const QString copy = Home + QStringLiteral("/Read.ORV_Warp");
    EXPECT_TRUE(lvtest::WriteFile(copy, lvtest::ReadFile(WarpFile())));
    return std::make_unique<TQMT_WarpConfiguration>(nullptr, copy, wtWarp);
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

  const QRect editor = OpenEditor(input);
  ASSERT_FALSE(editor.isEmpty());
  // The top-left corner handle to the preview's centre.
  Drag(input, PreviewPixel(editor, Vec3_Set(-0.5f, 0.5f, 0)), PreviewPixel(editor, Vec3_Set(0, 0, 0)));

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

// The anchor layer as the operator sees it, on a warp with one inner point at source (0.5, 0.5),
// anchors 0.25/0.75 and its destination right of the source: the anchor rectangle shows dim red;
// a click on the point turns it grey; its destination dragged up and right, the line from the
// point to the rectangle's top-right corner follows the mesh while the rectangle's sides stay.
// Fault guarded: the editor drew no anchor layer, or drew it flat instead of through the mesh.
TEST_F(WarpEditorDrags, AnInnerPointsAnchorLayerShowsWhereTheMeshMovesIt) {
  ASSERT_NO_FATAL_FAILURE(WriteSettings());
  {
    TQMT_WarpConfiguration fixture(nullptr, QString(), wtWarp);
    fixture.AddAdditionalPoint()->DestPosition = Vec3_Set(0.6f, 0.5f, 0);
    ASSERT_TRUE(fixture.Save(WarpFile(), true));
  }
  // A black picture: the layer is added to whatever the preview shows.
  const QString show = WriteShow(qRgb(0, 0, 0));
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  apptest::MoveLANWindowsBelowMenuBar(input);
  const QRect editor = OpenEditor(input);
  ASSERT_FALSE(editor.isEmpty());
  const QRect plane = PlaneOnScreen(editor);
  ASSERT_FALSE(plane.isEmpty()) << "the warp plane's outline did not show";

  // Where the warp in the file puts the picture's point (Fx, Fy) on the screen.
  auto meshPixel = [&](TQMT_WarpConfiguration& W, float Fx, float Fy) {
    TQMT_D3D_Warp_Vertex v;
    W.CalcWarpVertexFor(Fx, Fy, v, true, nullptr);
    return PlanePixel(plane, Vec3_Set(v.x, v.y, 0));
  };
  // The layer's grey (128) added to the grid beneath it. The grid draws each triangle's edges, so
  // a line two cells share adds 2 x 26: grid alone is 0, 52, 104, ..., the grey over it 128, 180
  // or 232, however crowded the lines where the mesh squeezes the picture.
  auto grey = [](QRgb C) {
    const int lo = std::min({qRed(C), qGreen(C), qBlue(C)}), hi = std::max({qRed(C), qGreen(C), qBlue(C)});
    if (hi - lo > 12) return false;
    for (int over = 128; over <= 232; over += 52)
      if (std::abs(hi - over) <= 6) return true;
    return false;
  };
  // Red above green and blue: the grid, lit in grey, cannot make it.
  auto dimRed = [](QRgb C) {
    return qRed(C) >= 45 && qRed(C) <= 180 && qRed(C) - qGreen(C) >= 18 && std::abs(qGreen(C) - qBlue(C)) <= 12;
  };
  // Whether a pixel within three pixels of P has the colour (a line sampled through the mesh
  // spreads over two).
  auto near = [](const QImage& Px, QPoint P, const std::function<bool(QRgb)>& Colour) {
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx)
        if (Colour(Px.pixel(P + QPoint(dx, dy)))) return true;
    return false;
  };
  auto greyNear = [&](const QImage& Px, QPoint P) { return near(Px, P, grey); };
  // Waits until at least Least of the points show the colour; the last count.
  auto shows = [&](const std::vector<QPoint>& Points, const std::function<bool(const QImage&, QPoint)>& Seen,
                   size_t Least) {
    size_t n = 0;
    for (QDeadlineTimer d(20000); !d.hasExpired(); QThread::msleep(100)) {
      const QImage shot = Shot();
      n = size_t(std::count_if(Points.begin(), Points.end(), [&](QPoint P) { return Seen(shot, P); }));
      if (n >= Least) break;
    }
    return n;
  };
  const std::unique_ptr<TQMT_WarpConfiguration> saved = SavedWarp();
  TQMT_WarpConfiguration& before = *saved;
  ASSERT_NE(before.FirstAdditionalPoint(), nullptr) << "the fixture has no inner point";
  before.CalculateWarpPoints();
  // The rectangle's four sides away from the lines and handles that meet them, and points of the
  // line from the source to its top-right corner.
  const std::vector<QPoint> sides = {meshPixel(before, 0.25f, 0.35f), meshPixel(before, 0.75f, 0.35f),
                                     meshPixel(before, 0.35f, 0.25f), meshPixel(before, 0.35f, 0.75f)};
  auto diagonal = [&](TQMT_WarpConfiguration& W) {
    std::vector<QPoint> out;
    for (int i = 0; i <= 6; ++i) {
      const float t = 0.2f + 0.1f * float(i);
      out.push_back(meshPixel(W, 0.5f + 0.25f * t, 0.5f - 0.25f * t));
    }
    return out;
  };
  const std::vector<QPoint> home = diagonal(before);
  EXPECT_EQ(shows(sides, [&](const QImage& Px, QPoint P) { return near(Px, P, dimRed); }, 4), 4u)
      << "the unselected point's rectangle is not dim red";

  // A click on the point's source handle selects it.
  const QPoint source = PlanePixel(plane, Vec3_Set(0, 0, 0));
  Drag(input, source, source);
  EXPECT_EQ(shows(sides, greyNear, 4), 4u) << "the selected point's rectangle is not grey";
  EXPECT_GE(shows(home, greyNear, 5), 5u) << "no line to the rectangle's corner";

  // Its destination handle dragged up and right. The editor saves while the drag goes on: the
  // check waits for the file to hold where the drag ended (the plane's pixels from source units).
  const QPoint dest = PlanePixel(plane, Vec3_Set(0.1f, 0, 0));
  const QPoint by(40, -30);
  Drag(input, dest, dest + by);
  const float pw = float(plane.width() - 1), ph = float(plane.height() - 1);
  const float endX = 0.6f + float(by.x()) / pw, endY = 0.5f + float(by.y()) / ph;
  auto atEnd = [&](const TQMT_WarpBezierPoint* P) {
    return P && std::abs(P->DestPosition.x - endX) * pw < 1.5f && std::abs(P->DestPosition.y - endY) * ph < 1.5f;
  };
  std::unique_ptr<TQMT_WarpConfiguration> after;
  for (QDeadlineTimer d(10000); !d.hasExpired(); QThread::msleep(100)) {
    after = SavedWarp();
    if (atEnd(after->FirstAdditionalPoint())) break;
  }
  const TQMT_WarpBezierPoint* moved = after ? after->FirstAdditionalPoint() : nullptr;
  ASSERT_NE(moved, nullptr);
  ASSERT_TRUE(atEnd(moved)) << "the file holds the destination at " << moved->DestPosition.x << ", "
                            << moved->DestPosition.y << ", not where the drag ended: " << endX << ", " << endY;
  after->CalculateWarpPoints();
  // The line's points the mesh moved by more than the line's spread.
  std::vector<QPoint> there;
  const std::vector<QPoint> now = diagonal(*after);
  for (size_t i = 0; i < now.size(); ++i)
    if ((now[i] - home[i]).manhattanLength() > 6) there.push_back(now[i]);
  ASSERT_GE(there.size(), 3u) << "the mesh hardly moved the line";
  // (The old places are not checked: the other lines, bent anew, may cross them.)
  EXPECT_GE(shows(there, greyNear, there.size() * 3 / 4), there.size() * 3 / 4)
      << "the line to the corner is not where the mesh put it";
  EXPECT_EQ(shows(sides, greyNear, 4), 4u) << "the rectangle's sides moved";
  input.Disconnect();
  Terminate();
}

}  // namespace
