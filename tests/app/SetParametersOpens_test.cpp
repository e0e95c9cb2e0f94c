// The operator opens a set-parameters command's editor as a user does: the real program under Xvfb
// opens a show whose object track holds a load-object command and a set-parameters command at
// 0 s, the set-parameters row tall; after unlocking through the Modes menu a double click in the
// middle of the command's marker square opens that command's own editor (its form named in the
// log), not the base editor. Faults guarded: a set-parameters command opened the base editor; a
// click in its marker more than 2 pixels right of its start missed it.

#include "ProgramTestSupport.h"
#include "RulerSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual_tracks/LumaVISO_SpurControls.h"

#include <gtest/gtest.h>

#include <QThread>

#include <optional>

namespace {

constexpr int64_t Sec = 10'000'000;
constexpr int32_t kAddress = 3;
const QString kMain = QStringLiteral("Active: [");

// The command colour of an unselected command (the theme's default).
bool CommandColour(QRgb P) { return apptest::Is(P, 0, 128, 128); }

// A set-parameters command's marker as drawn from its start column X: a line down its row from
// the row's top + 1 to its bottom - 1, and a flag at the top reaching 3 pixels right (a bar of
// another command reaches further). Top and Bottom: the row's.
struct TMarker {
  int Top = -1, Bottom = -1;
};
std::optional<TMarker> FindMarker(const QImage& Shot, int X, int Below) {
  for (int y = Below + 1; y + 8 < Shot.height(); ++y) {
    if (!CommandColour(Shot.pixel(X + 3, y)) || CommandColour(Shot.pixel(X + 6, y)) ||
        CommandColour(Shot.pixel(X + 3, y - 1)))
      continue;
    TMarker m;
    m.Top = y - 1;
    int bottom = y;
    while (bottom + 1 < Shot.height() && CommandColour(Shot.pixel(X, bottom + 1))) ++bottom;
    m.Bottom = bottom + 1;
    return m;
  }
  return std::nullopt;
}

class SetParametersOpens : public apptest::TXvfbProgram {
 protected:
  // One object track 120 px high with the rows it always shows (a first row of 16 px, the
  // load-object row) and the set-parameters row, ten times as high as the load-object row: its
  // marker, a square as wide as the row is high, is large. The rows in the program's order.
  QString WriteShow() {
    QString track = QStringLiteral("[TrackInfos_0]\r\nType=TLumaVISOObjectSpurControl\r\nAddress=%1\r\nHeight=120\r\n"
                                   "Enabled=1\r\nName=picture\r\n")
                        .arg(kAddress);
    const std::vector<QString>& rows = ObjectTrackRowClassNames();
    for (size_t i = 0; i < rows.size(); ++i) {
      const bool shown = rows[i] == QLatin1String("TLumaVISOObjectSetParametersCommand");
      if (shown) SetParametersRow = int(i);
      track += QStringLiteral("SubTrack_%1_Visible=%2\r\n").arg(i).arg(shown ? 1 : 0);
      if (shown) track += QStringLiteral("SubTrack_%1_HeightFactor=30\r\n").arg(i);
    }
    apptest::TShowText show(1, 60 * Sec);
    show.Section(track + QStringLiteral("\r\n"));
    show.Command(devclass::ObjectLoadObject, kAddress, 0, 60 * Sec, QString());
    show.Command(devclass::ObjectSetParameters, kAddress, 0, 0, QString());
    return show.Write(Home + QStringLiteral("/Parameters.ORV_Project_lumaVISO_dedovodedada"));
  }
  // The screen once the timeline's corner (left of the log window, which scrolls on) stands
  // still, the pointer parked on the empty area below the track.
  QImage QuietShot(apptest::TXvfbInput& Input) {
    Input.MoveTo(20, 300);
    return apptest::StillShot([this] { return Shot(); }, QRect(0, 0, 760, 400));
  }
  int SetParametersRow = -1;
};

TEST_F(SetParametersOpens, ADoubleClickInTheMarkersMiddleOpensItsOwnEditor) {
  const int modesX = apptest::MenuTitleX(QStringLiteral("MI_Modes"));
  ASSERT_GT(modesX, 0) << "the main window has no Modes menu";
  const QString show = WriteShow();
  ASSERT_FALSE(show.isEmpty());
  ASSERT_GE(SetParametersRow, 0) << "the object track has no set-parameters row";
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Initializing Screen OK")));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  ASSERT_TRUE(apptest::WideMainWindow(input, kMain, Display)) << "the main window kept its width";
  ASSERT_TRUE(apptest::UnlockEditingThroughModes(input, modesX)) << "the Modes menu did not unlock editing";

  // The command starts at 0 s, where the view starts: on the locator's column, found on the ruler
  // as the program paints it.
  std::optional<apptest::TRuler> ruler;
  std::optional<TMarker> marker;
  QImage shot;
  const bool found = apptest::WaitUntil(
      [&] {
        ruler = apptest::FindRuler(shot = QuietShot(input));
        marker = ruler ? FindMarker(shot, ruler->LocatorX, ruler->Bottom) : std::nullopt;
        return marker.has_value();
      },
      60000);
  if (!found && qEnvironmentVariableIsSet("LV_TEST_SHOTS"))
    shot.save(qEnvironmentVariable("LV_TEST_SHOTS") + QStringLiteral("/setparameters.png"));
  ASSERT_TRUE(ruler.has_value()) << "no ruler on the screen";
  ASSERT_TRUE(marker.has_value()) << "no set-parameters marker at 0 s below the ruler (x " << ruler->LocatorX << ")";
  // Its middle lies well right of the start: the time span alone (2 pixels) does not reach it.
  const int side = marker->Bottom - marker->Top;
  ASSERT_GE(side, 40) << "the set-parameters row is " << side << " pixels high";
  const QPoint middle(ruler->LocatorX + side / 2, (marker->Top + marker->Bottom) / 2);
  input.MoveTo(middle.x(), middle.y());
  QThread::msleep(200);
  input.DoubleClick(middle.x(), middle.y());
  const QString title = QStringLiteral("Edit [Object: Set-parameters #");
  ASSERT_FALSE(apptest::WaitForWindow(input, title, 60000).isEmpty())
      << "a double click in the marker's middle opened no window titled " << title.toStdString()
      << "; shown: " << input.MappedTitles().join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("[Form_LumaVISOObjectSetParametersCommandEditor]"), 30000))
      << "the window is not the set-parameters editor's form";
  input.Disconnect();
  Terminate();
}

}  // namespace
