// The width the operator gives the time fields by dragging the splitter right of them comes back
// at the next start: the real program under Xvfb with a one-minute show, started three times.
// The first end writes the designed width, the second the dragged one, the third the width the
// start restored (the floor: the drag changed the width written).

#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"

#include "core/Globale_Definitionen_Settings.h"
#include "main_window/Form_MehrspurEditor.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <cstdlib>
#include <optional>

namespace {

constexpr int kDrag = 150;
// With a project open the main window is titled by it.
const QString kMain = QStringLiteral("Active: [");
const QString kSection = QStringLiteral("FormMehrspurEditor");
const QString kKey = QStringLiteral("Panel_LocatorAndAreaInfo_Width");

// The rows of the area fields' times (drawn in fuchsia) inside Window.
std::optional<std::pair<int, int>> AreaTextRows(const QImage& S, const QRect& Window) {
  int top = -1, bottom = -1;
  const QRect r = Window & S.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = S.pixel(x, y);
      if (qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) > 180) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
  if (top < 0) return std::nullopt;
  return std::pair{top, bottom};
}

class LocatorPanelWidth : public apptest::TXvfbProgram {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TXvfbProgram::SetUp());
    if (IsSkipped()) return;
    Settings = apptest::WriteProgramSettings(Home, [] {});
    Show = apptest::WriteMinuteShow(Home);
    ASSERT_FALSE(Show.isEmpty());
  }
  void Start() {
    // Each start writes its log anew: the last one's lines must not count for this one.
    QFile::remove(LogFile());
    // And each X server its own frame-buffer file: the last server, still ending, removed the
    // file of the next one when they shared it.
    Screen = Home + QStringLiteral("/fb%1").arg(++Starts);
    QDir().mkpath(Screen);
    ASSERT_NO_FATAL_FAILURE(StartProgram({Show}));
    ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + Show + QStringLiteral("...OK")));
  }
  // The width the last end wrote (-1: none).
  int WrittenWidth() {
    SetGlobalSettingsFolder(QFileInfo(Settings).absolutePath() + QLatin1Char('/'), QStringLiteral("lumaVISO_server"));
    const int width = GlobalSettings_ReadInteger(kSection, kKey, -1);
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
    return width;
  }
  QString Settings, Show;
  int Starts = 0;
};

TEST_F(LocatorPanelWidth, TheDraggedWidthComesBackAtTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Terminate());
  const int designed = WrittenWidth();
  ASSERT_GT(designed, 0) << "the end wrote no width of the time fields";

  ASSERT_NO_FATAL_FAILURE(Start());
  {
    apptest::TXvfbInput x(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(x) << "no XTest connection to the program's X server";
    QRect main;
    ASSERT_TRUE(apptest::WaitUntil([&] { return (main = x.MappedWindowRect(kMain)).isValid(); }, 30000))
        << x.MappedTitles().join(QStringLiteral(" | ")).toStdString();
    std::optional<std::pair<int, int>> rows;
    ASSERT_TRUE(apptest::WaitUntil([&] { return (rows = AreaTextRows(Shot(), main)).has_value(); }, 30000))
        << "no area times on the screen";
    // The handle stands right of the panel (the window's client starts at its left edge).
    const int y = (rows->first + rows->second) / 2;
    const int handle = main.left() + designed + TFormMehrspurEditor::kBottomSplitterHandleWidth / 2;
    const QImage before = Shot();
    const QRect bar(main.left(), rows->first - 4, main.width(), rows->second - rows->first + 8);
    x.MoveTo(handle, y);
    x.LeftButton(true);
    for (int dx = 10; dx <= kDrag; dx += 10) x.MoveTo(handle + dx, y);
    x.LeftButton(false);
    // The fields widen: the bar's pixels change, then hold still.
    QImage last = before;
    bool settled = false;
    for (QDeadlineTimer d(20000); !d.hasExpired() && !settled; QThread::msleep(200)) {
      const QImage now = Shot();
      settled = !apptest::Changed(before, now, bar).isEmpty() && apptest::Changed(last, now, bar).isEmpty();
      last = now;
    }
    EXPECT_TRUE(settled) << "the bar did not change after the drag";
    x.Disconnect();
  }
  ASSERT_NO_FATAL_FAILURE(Terminate());
  const int dragged = WrittenWidth();
  EXPECT_NEAR(dragged, designed + kDrag, 2) << "designed " << designed;

  ASSERT_NO_FATAL_FAILURE(Start());
  {
    apptest::TXvfbInput x(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    QRect main;
    ASSERT_TRUE(apptest::WaitUntil([&] { return (main = x.MappedWindowRect(kMain)).isValid(); }, 30000));
    ASSERT_TRUE(apptest::WaitUntil([&] { return AreaTextRows(Shot(), main).has_value(); }, 30000));
    x.Disconnect();
  }
  ASSERT_NO_FATAL_FAILURE(Terminate());
  EXPECT_EQ(WrittenWidth(), dragged);
}

}  // namespace
