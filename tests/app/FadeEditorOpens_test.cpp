// The operator edits a colour fade as a user does: the real program under Xvfb opens a show with a
// white picture coloured cyan by a fade; after unlocking through the Modes menu, a double click on
// the fade opens its value editor, red 0.5 typed there reaches the command (the Screen window's
// picture turns light cyan, red 128) and, after F2, the project file. Faults guarded: every fade
// command opened only the base editor, with no values to edit; and the open editor never got
// its idle step, so its auto-update transferred nothing.

#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QImage>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr int64_t Sec = 10'000'000;
constexpr int32_t kAddress = 3;
constexpr unsigned long kF2 = 0xffbf;

bool Cyanish(QRgb P) { return qGreen(P) > 200 && qBlue(P) > 200; }

// The commands' bars on the timeline are teal runs of one colour, all from 0 s: the load-object
// command's (60 s) and, on a row below it, the colour fade's (20 s), a third as long. The fade's
// middle once both bars show whole above Below; a shot with part of the tracks not yet redrawn
// (under a menu that just closed) cuts them, and no pair of runs matches.
std::optional<QPoint> FadeBar(const QImage& Shot, int Below) {
  const auto teal = [](QRgb P) {
    return qGreen(P) > qRed(P) + 40 && qBlue(P) > qRed(P) + 40 && std::abs(qGreen(P) - qBlue(P)) < 20 && qGreen(P) < 200;
  };
  struct TRun {
    int Start, Length, Y;
  };
  std::vector<TRun> runs;
  for (int y = 90; y < std::min(Below, Shot.height()); ++y) {
    int x = 0;
    while (x < Shot.width()) {
      if (!teal(Shot.pixel(x, y))) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < Shot.width() && Shot.pixel(x, y) == Shot.pixel(start, y)) ++x;
      if (x - start >= 40) runs.push_back({start, x - start, y});
    }
  }
  for (const TRun& load : runs)
    for (const TRun& fade : runs)
      if (fade.Y > load.Y + 4 && fade.Start == load.Start && std::abs(3 * fade.Length - load.Length) <= 9)
        return QPoint(fade.Start + fade.Length / 2, fade.Y + 2);
  return std::nullopt;
}

// The median red of the picture's pixels (green and blue full) inside Area; -1 without any.
int PictureRed(const QImage& Shot, QRect Area) {
  std::vector<int> reds;
  Area = Area.intersected(Shot.rect());
  for (int y = Area.top(); y <= Area.bottom(); ++y)
    for (int x = Area.left(); x <= Area.right(); ++x)
      if (Cyanish(Shot.pixel(x, y))) reds.push_back(qRed(Shot.pixel(x, y)));
  if (reds.size() < 100) return -1;
  std::nth_element(reds.begin(), reds.begin() + reds.size() / 2, reds.end());
  return reds[reds.size() / 2];
}

class FadeEditorOpens : public apptest::TXvfbProgram {
 protected:
  // A white picture from 0 s for 60 s, opaque, cyan through a colour fade from 0 s to 20 s.
  QString WriteShow() {
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QString png = Home + QStringLiteral("/white.png");
    EXPECT_TRUE(picture.save(png));
    QString text = QStringLiteral(
                       "[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
                       "[Global_Settings]\r\nLength=600000000\r\nTrackCount=1\r\n\r\n"
                       "[TrackInfos_0]\r\nType=TLumaVISOObjectSpurControl\r\nAddress=%1\r\nHeight=120\r\nEnabled=1\r\n"
                       "Name=picture\r\n\r\n"
                       "[Project_Globals]\r\nCommandCount=3\r\n\r\n")
                       .arg(kAddress);
    const struct {
      int32_t Type;
      int64_t Dauer;
      QString Keys;
    } commands[] = {{devclass::ObjectLoadObject, 60 * Sec, QStringLiteral("ImageFile=") + png},
                    {devclass::ObjectFadeColorRGB, 20 * Sec, QStringLiteral("Red=0.0\r\nGreen=1.0\r\nBlue=1.0")},
                    {devclass::ObjectFadeColorA, 0, QStringLiteral("Alpha=1.0")}};
    for (int n = 0; n < 3; ++n)
      text += QStringLiteral("[Command_%1]\r\nType=%2\r\nCommandGUID=%3\r\nAddress=%4\r\nStartTime=0\r\nDuration=%5\r\n"
                             "Interpolation=0\r\n%6\r\n\r\n")
                  .arg(n)
                  .arg(commands[n].Type)
                  .arg(n + 1)
                  .arg(kAddress)
                  .arg(commands[n].Dauer)
                  .arg(commands[n].Keys);
    const QString show = Home + QStringLiteral("/Cyan.ORV_Project_lumaVISO_dedovodedada");
    EXPECT_TRUE(lvtest::WriteFile(show, text.toUtf8()));
    return show;
  }
  // The red value of the colour fade as the project file on disk holds it (-1: none).
  static double StoredRed(const QString& Show) {
    const QByteArray bytes = lvtest::ReadFile(Show);
    QString text = QString::fromUtf8(bytes);
    if (!text.contains(QStringLiteral("Red="))) text = apptest::ReadUtf16(Show);
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
      line = line.trimmed();
      if (line.startsWith(QLatin1String("Red="))) return line.mid(4).toDouble();
    }
    return -1.0;
  }
};

TEST_F(FadeEditorOpens, ADoubleClickOpensTheValueEditorAndTheTypedRedReachesScreenAndFile) {
  const int modesX = apptest::MenuTitleX(QStringLiteral("MI_Modes"));
  ASSERT_GT(modesX, 0) << "the main window has no Modes menu";
  const QString show = WriteShow();
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Initializing Screen OK")));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  // The tracks read off the screen as a wide screen shows them.
  ASSERT_TRUE(apptest::WideMainWindow(input, QStringLiteral("Active: ["), Display)) << "the main window kept its width";

  apptest::UnlockEditingThroughModes(input, modesX);

  const QRect screen = input.MappedWindowRect(QStringLiteral("Screen"));
  ASSERT_FALSE(screen.isEmpty()) << "no Screen window";
  std::optional<QPoint> fade;
  int before = -1;
  ASSERT_TRUE(apptest::WaitUntil(
      [&] {
        const QImage shot = Shot();
        fade = FadeBar(shot, screen.top());
        before = PictureRed(shot, screen);
        // The engine's first frames may show the picture before the fade is applied.
        return fade.has_value() && before >= 0 && before < 40;
      },
      30000))
      << "the colour fade is not on the timeline, or the picture not cyan on the Screen window (red " << before
      << ")";
  EXPECT_LT(before, 40) << "the picture starts cyan";

  input.DoubleClick(fade->x(), fade->y());
  // The fade's own editor, not the load-object command's under it.
  const QString editor = QStringLiteral("Edit [Object: Color #");
  ASSERT_TRUE(apptest::WaitUntil([&] { return !input.MappedWindowRect(editor).isEmpty(); }, 30000))
      << "the double click opened no colour fade editor; mapped: " << input.MappedTitles().join(QStringLiteral(" | ")).toStdString();
  // The value editor starts in its first value, red; the edit's text is replaced.
  ASSERT_TRUE(apptest::FocusGoesTo(input, editor));
  input.Key('a', true);
  for (unsigned long k : {0x30ul, 0x2eul, 0x35ul}) input.Press(k);  // "0.5"
  // Auto-update writes it within 200 ms; the engine renders its next frame with it.
  int after = -1;
  EXPECT_TRUE(apptest::WaitUntil(
      [&] {
        after = PictureRed(Shot(), screen);
        return after >= 120 && after <= 136;
      },
      30000))
      << "the picture's red is " << after;

  // F2 in the main window saves the project.
  input.Click(200, 800);
  ASSERT_TRUE(apptest::FocusGoesTo(input, QStringLiteral("Active: [")));
  input.Press(kF2);
  EXPECT_TRUE(apptest::WaitUntil([&] { return std::abs(StoredRed(show) - 0.5) < 1e-6; }, 30000))
      << "stored red " << StoredRed(show);
  input.Disconnect();
  Terminate();
}

}  // namespace
