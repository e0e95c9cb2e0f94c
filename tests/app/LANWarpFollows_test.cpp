// A warp edited on the LAN server reaches the client's screen: two programs, each in a home and
// under an X server of its own, both in windowed multi-head mode with a one-head preset whose
// head is warped by "Wall". The server's client record shows that head on the client at
// 127.0.0.2. The operator opens the server's preset editor (Screen, "Manage presets..."), head
// 0's warp "Edit", and drags the warp's top-left handle to the preview's centre: the server
// saves the warp and sends it to the client, which loads it into the head it shows, and the
// top-left corner of the white picture on the client's screen gives way to the background.
// Fault guarded: a pushed warp was written to the client's disk and logged, but never reached
// the head drawing it.

#include "PresetEditorSupport.h"
#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "multihead/QMT_WarpConfiguration.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// A second program under an X server of its own, started, read and ended as the fixture's.
class TXvfbPeer final : public apptest::TXvfbProgram {
 public:
  void TestBody() override {}
  using TXvfbProgram::Home;
  using TXvfbProgram::LogFile;
  using TXvfbProgram::ProgramVariable;
  using TXvfbProgram::SetUp;
  using TXvfbProgram::Shot;
  using TXvfbProgram::StartProgram;
  using TXvfbProgram::TearDown;
  using TXvfbProgram::Terminate;
};

// The picture's white (a tool tip's pale yellow is not).
bool White(QRgb C) { return qRed(C) > 240 && qGreen(C) > 240 && qBlue(C) > 240; }

QString EditionFolder(const QString& Home) { return Home + QStringLiteral("/Documents/lumaVISO/lumaVISO server/"); }

// The settings dialog tall enough to show a head's warp row without scrolling.
const QSize kDialog(1270, 1000);

// The one-head preset whose head is warped by "Wall" in the multi-head presets folder Folder, as
// the renderer's own preset ("Current") and as the LAN server's ("LAN_Server_Current").
bool WritePresets(const QString& Folder) {
  TQMT_MultiAdapterPresentationConfiguration_Preset preset(nullptr);
  preset.SetName(QStringLiteral("Wall show"));
  preset.SetAdaptersCount(1);
  TQMT_SingleAdapterPresentationConfiguration* head = preset.GetAdapterConfig(0);
  if (!head) return false;
  head->WarpEnabled = true;
  head->WarpName = QStringLiteral("Wall");
  return QDir().mkpath(Folder) &&
         preset.Save(Folder + QStringLiteral("Current") + MultiheadPresetFileExtension, true) &&
         preset.Save(Folder + QStringLiteral("LAN_Server_Current") + MultiheadPresetFileExtension, true);
}

// Windowed multi-head mode, the settings dialog at the size the preset editor's places are
// learnt for, and Lan's settings.
template <class TLan>
void WriteSettings(const QString& Home, TLan&& Lan) {
  apptest::WriteProgramSettings(Home, [&] {
    GlobalSettings_WriteInteger(QStringLiteral("Global Settings"), QStringLiteral("Software-Version"), SoftwareVersion);
    GlobalSettings_WriteBool(QStringLiteral("LumaVISO_Manager"), QStringLiteral("UseMultihead"), true);
    GlobalSettings_WriteBool(QStringLiteral("LumaVISO_Manager"), QStringLiteral("WindowedMultihead"), true);
    apptest::WritePresetDialogSize(kDialog);
    Lan();
  });
}

// PositionX of the warp file's [Point_0] (its top-left corner), when it has one.
std::optional<float> Point0X(const QString& WarpFile) {
  static const QRegularExpression key(QStringLiteral("\\[Point_0\\][^\\[]*?PositionX=([-+0-9.eE]+)"));
  const QRegularExpressionMatch m = key.match(QString::fromUtf8(lvtest::ReadFile(WarpFile)));
  bool ok = false;
  const float x = m.hasMatch() ? m.captured(1).toFloat(&ok) : 0.0f;
  return ok ? std::optional<float>(x) : std::nullopt;
}

// Head 0's warp "Edit" on the screen: the last button of the column the mask-warp "Edit" buttons
// share, which ends the head's rows (the places learnt in this process drift by a pixel a row
// from the program's fonts). Its centre, or null when no button stands in the column.
QPoint WarpEditOnScreen(const QImage& Shot, QRect Dialog, QPoint Learnt) {
  const auto orange = [](QRgb C) { return qRed(C) > 180 && qGreen(C) > 90 && qGreen(C) < 200 && qBlue(C) < 100; };
  // Left of the caption, inside the button.
  const int x = Dialog.left() + Learnt.x() - 100;
  std::vector<int> borders;
  for (int y = Dialog.top() + Learnt.y() - 200; y < std::min(Dialog.bottom(), Dialog.top() + Learnt.y() + 200); ++y)
    if (orange(Shot.pixel(x, y)) && (borders.empty() || borders.back() != y - 1)) borders.push_back(y);
  if (borders.size() < 2) return {};
  return QPoint(x + 100, (borders[borders.size() - 2] + borders.back()) / 2);
}

// The fixture's program is the client, whose screen is read; Server is the other.
class LANWarpFollows : public apptest::TXvfbProgram {
 protected:
  void SetUp() override {
    TXvfbProgram::SetUp();
    if (IsSkipped()) return;
    Server.SetUp();
  }
  void TearDown() override {
    Server.TearDown();
    TXvfbProgram::TearDown();
  }
  // The white picture's top-left corner in the Screen window of the program Input drives, the
  // window moved to the screen's left once it maps, once the picture shows there; null when
  // either did not within a minute.
  template <class TShot>
  static QPoint PictureCorner(apptest::TXvfbInput& Input, TShot&& Shot) {
    const QString screen = QStringLiteral("Screen");
    const QPoint place(0, 380);
    if (!apptest::WaitUntil([&] { return !Input.MappedWindowRect(screen).isEmpty(); }, 60000)) return {};
    Input.MoveWindow(screen, place.x(), place.y());
    if (!apptest::WaitUntil([&] { return Input.MappedWindowRect(screen).topLeft() == place; }, 30000)) return {};
    for (QDeadlineTimer d(60000); !d.hasExpired(); QThread::msleep(100)) {
      const QImage shot = Shot();
      const QRect out = Input.MappedWindowRect(QStringLiteral("Screen")).intersected(shot.rect());
      QRect white;
      for (int y = out.top(); y <= out.bottom(); y += 2)
        for (int x = out.left(); x <= out.right(); x += 2)
          if (White(shot.pixel(x, y))) white |= QRect(x, y, 1, 1);
      if (white.width() >= 100 && white.height() >= 100) return white.topLeft() + QPoint(4, 4);
    }
    return {};
  }

  TXvfbPeer Server;
};

TEST_F(LANWarpFollows, AWarpPointMovedOnTheServerMovesThePictureOnTheClientsScreen) {
  const uint16_t port = FreePortTriple();
  ASSERT_NE(port, 0);
  const apptest::TPresetEditorPlaces places =
      apptest::PresetEditorPlaces(kDialog, [](const QString& Folder) { EXPECT_TRUE(WritePresets(Folder)); });
  ASSERT_FALSE(places.WarpEdit.isNull()) << "the preset editor built here shows no head";

  WriteSettings(Server.Home, [&] {
    apptest::WriteLANServerKeys(port);
    GlobalSettings_WriteInteger(QStringLiteral("ORV_LAN_SERVER_Settings"), QStringLiteral("NumDefinedClients"), 1);
    const QString record = QStringLiteral("ORV_LAN_SERVER_DefinedClient0");
    GlobalSettings_WriteString(record, QStringLiteral("Host"), QStringLiteral("127.0.0.2"));
    GlobalSettings_WriteInteger(record, QStringLiteral("NumHeads"), 1);
    GlobalSettings_WriteInteger(record, QStringLiteral("Head0_Assignment"), 0);
  });
  WriteSettings(Home, [&] { apptest::WriteLANClientKeys(port); });
  for (const QString& home : {Server.Home, Home})
    ASSERT_TRUE(WritePresets(EditionFolder(home) + QStringLiteral("Presets/Multihead/")));
  const QString warp = EditionFolder(Server.Home) + QStringLiteral("Presets/Warp/Wall.ORV_Warp");
  {
    TQMT_WarpConfiguration fixture(nullptr, QString(), wtWarp);
    ASSERT_TRUE(fixture.Save(warp, true));
  }
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(Qt::white);
  const QString png = Server.Home + QStringLiteral("/shows/white.png");
  ASSERT_TRUE(QDir().mkpath(Server.Home + QStringLiteral("/shows")) && picture.save(png));
  const QString show =
      apptest::WritePictureShow(Server.Home + QStringLiteral("/shows/Wall.ORV_Project_lumaVISO_dedovodedada"), png);
  ASSERT_FALSE(show.isEmpty());

  ASSERT_NO_FATAL_FAILURE(Server.StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(Server.LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  ASSERT_NO_FATAL_FAILURE(StartProgram({}));
  // The client opens its copy of the show and draws the head the server gave it.
  const QRegularExpression copy(QStringLiteral("OpenProject: [^\\r\\n]*Wall\\.ORV_Project_lumaVISO_dedovodedada\\.\\.\\.OK"));
  ASSERT_TRUE(apptest::WaitUntil([&] { return copy.match(apptest::ReadUtf16(LogFile())).hasMatch(); }, 90000))
      << apptest::ReadUtf16(Server.LogFile()).right(6000).toStdString();
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Updating Multihead configuration OK")));

  apptest::TXvfbInput client(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(client) << "no XTest connection to the client's X server";
  apptest::MoveLANWindowsBelowMenuBar(client);
  const QPoint corner = PictureCorner(client, [this] { return Shot(); });
  ASSERT_FALSE(corner.isNull()) << "the picture never showed on the client's Screen window";

  // On the server: Screen, "Manage presets...", "Heads", head 0's warp "Edit".
  apptest::TXvfbInput input(Server.ProgramVariable("DISPLAY"), Server.ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the server's X server";
  const std::function<QImage()> shot = [this] { return Server.Shot(); };
  bool menuRead = false;
  const QRect dialog = apptest::OpenPresetEditor(input, shot, menuRead);
  ASSERT_TRUE(menuRead) << "the server's Screen menu could not be read from the screen";
  ASSERT_FALSE(dialog.isEmpty()) << "Manage presets... opened no settings dialog";
  ASSERT_EQ(dialog.size(), kDialog);
  apptest::StillShot(shot, dialog);
  input.Click(dialog.left() + places.HeadsTab.x(), dialog.top() + places.HeadsTab.y());
  apptest::StillShot(shot, dialog);
  const QString title = QStringLiteral("Warp editor");
  // The button is drawn and the page has come to rest before the one click.
  QPoint edit;
  ASSERT_TRUE(apptest::WaitUntil([&] {
    return !(edit = WarpEditOnScreen(apptest::StillShot(shot, dialog), dialog, places.WarpEdit)).isNull();
  }, 20000)) << "no warp Edit button on the server's screen";
  input.Click(edit.x(), edit.y());
  QRect editor = apptest::WaitForWindow(input, title, 20000);
  ASSERT_FALSE(editor.isEmpty()) << "the head's warp Edit at " << edit.x() << "," << edit.y()
                                 << " opened no warp editor; shown: "
                                 << input.MappedTitles().join(QStringLiteral(" | ")).toStdString() << "\n"
                                 << apptest::ReadUtf16(Server.LogFile()).right(3000).toStdString();
  // The settings dialog stays on top: to the right edge, over the editor's column only.
  editor = apptest::MoveWindowAndWait(input, title, 1280 - editor.width(), 0);
  ASSERT_EQ(apptest::MoveWindowAndWait(input, QStringLiteral("Global settings"), 1200, 0).topLeft(), QPoint(1200, 0));
  apptest::StillShot(shot, editor);

  // The preview fills the editor left of its 345-pixel column; the default view puts the warp
  // plane's unit square at 90 % of it. The top-left handle goes to the centre.
  const int pw = editor.width() - 345, ph = editor.height();
  const QPoint handle = editor.topLeft() + QPoint(int(std::lround(pw * (0.5 - 0.45))), int(std::lround(ph * (0.5 - 0.45))));
  const QPoint centre = editor.topLeft() + QPoint(pw / 2, ph / 2);
  const QString updated = QStringLiteral("Updated Warp[Wall.ORV_Warp]");
  const qsizetype updatesBefore = apptest::ReadUtf16(LogFile()).count(updated);
  input.Drag(handle, centre);

  // The server's save, then the client's reload of the warp, then its screen: the corner shows
  // the background. Waited for in that order, on what each program tells, so a slow host cannot
  // fail it and a client that never reloads still does.
  std::optional<float> x;
  for (QDeadlineTimer d(20000); !d.hasExpired(); QThread::msleep(20))
    if ((x = Point0X(warp)) && std::abs(*x) < 0.1f) break;
  ASSERT_TRUE(x && std::abs(*x) < 0.1f) << "the server's warp file kept its top-left corner";
  QElapsedTimer since;
  since.start();
  ASSERT_TRUE(apptest::WaitUntil([&] { return apptest::ReadUtf16(LogFile()).count(updated) > updatesBefore; }, 60000))
      << "the client did not reload the warp the server saved";
  // The reload is the floor: the next frames draw the new warp, so the screen follows it
  // within 2 s; the wait itself is bounded more loosely to tell a late picture from none.
  const qint64 reloaded = since.elapsed();
  const bool moved = apptest::WaitUntil([&] { return !White(Shot().pixel(corner)); }, 20000);
  const qint64 shown = since.elapsed() - reloaded;
  EXPECT_TRUE(moved) << "the client's picture kept its top-left corner " << shown << " ms after its reload ("
                     << reloaded << " ms after the save)";
  EXPECT_LE(shown, 2000) << "the client's screen showed the warp " << shown << " ms after its reload";
  input.Disconnect();
  client.Disconnect();
  Terminate();
  Server.Terminate();
}

}  // namespace
