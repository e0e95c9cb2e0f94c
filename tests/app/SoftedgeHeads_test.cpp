// Two projectors blending their overlap, as the operator sets it up: the real program under
// Xvfb with multihead switched on in its settings, which on a fresh presets folder draws the
// two-head soft-edge preset in one window, head beside head. A yellow picture across the seam
// must fade to dark where the heads meet (each head's overlap side runs through its mask). With
// one head the same picture keeps its full yellow: the check's floor. Fault guarded: the render
// thread drew only the first head of a preset (its head count was never taken from the preset).

#include "ProgramTestSupport.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QThread>

#include <cstdlib>
#include <string>
#include <optional>

namespace {

using apptest::ReadUtf16;
using apptest::WaitForText;


// The yellow picture on the screen: its pixels at full brightness, the dimmed ones (between a
// sixth and nine tenths of full), and whether some row runs full, dimmed, (dark,) dimmed, full:
// two heads side by side whose facing sides fade out. No other window shows yellow.
struct TYellow {
  int Full = 0, Dimmed = 0;
  bool Seam = false;
};
TYellow YellowOf(const QImage& Shot) {
  TYellow y;
  for (int row = 0; row < Shot.height(); ++row) {
    const auto* line = reinterpret_cast<const QRgb*>(Shot.constScanLine(row));
    std::string runs;  // F, D or O per run long enough to count
    char kind = 'O';
    int length = 0;
    auto close = [&] {
      // A few odd pixels (a border line, the edge of a text) do not break a run.
      if (kind == 'O' && length < 8) return;
      const char k = (kind == 'F' && length >= 20) || (kind == 'D' && length >= 10) ? kind : 'O';
      if (runs.empty() || runs.back() != k) runs += k;
    };
    for (int x = 0; x < Shot.width(); ++x) {
      const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
      char k = 'O';
      if (std::abs(r - g) <= 24 && b * 3 <= r) k = r > 230 ? 'F' : r > 42 ? 'D' : 'O';
      y.Full += k == 'F';
      y.Dimmed += k == 'D';
      if (k != kind) {
        close();
        kind = k;
        length = 0;
      }
      ++length;
    }
    close();
    y.Seam = y.Seam || runs.find("FDF") != std::string::npos || runs.find("FDODF") != std::string::npos;
  }
  return y;
}

class SoftedgeHeads : public apptest::TXvfbProgram, public testing::WithParamInterface<bool> {
 protected:
  void WriteSettings(bool Multihead) {
    apptest::WriteProgramSettings(Home, [&] {
      GlobalSettings_WriteInteger(QStringLiteral("Global Settings"), QStringLiteral("Software-Version"), SoftwareVersion);
      GlobalSettings_WriteBool(QStringLiteral("LumaVISO_Manager"), QStringLiteral("UseMultihead"), Multihead);
      GlobalSettings_WriteBool(QStringLiteral("LumaVISO_Manager"), QStringLiteral("WindowedMultihead"), true);
    });
  }
  // One object track: a yellow picture from 0 s on.
  QString WriteShow() {
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(qRgb(255, 255, 0));
    const QString png = Home + QStringLiteral("/yellow.png");
    EXPECT_TRUE(picture.save(png));
    // A show twice as wide as high: two 4:3 heads side by side overlap in x.
    const QString show = apptest::WritePictureShow(
        Home + QStringLiteral("/Yellow.ORV_Project_lumaVISO_dedovodedada"), png,
        QStringLiteral("[LumaVISO_GlobalDevice_0]\r\nAspectRatio_Screen=2\r\nAspectRatio_Project=2\r\n\r\n"));
    EXPECT_FALSE(show.isEmpty());
    return show;
  }
};

TEST_P(SoftedgeHeads, TheSeamBetweenTwoHeadsFadesThroughTheirMasks) {
  const bool multihead = GetParam();
  WriteSettings(multihead);
  const QString show = WriteShow();
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  // Loose bound for a busy host: the masks are loaded at an idle step after the first frame
  // asks for them, so shots are taken until the seam shows (or, with one head, for a while).
  TYellow yellow;
  int shots = 0;
  for (int i = 0; i < 300; ++i) {
    QThread::msleep(100);
    if (std::optional<QImage> shot = apptest::ReadXwd(Screen + QStringLiteral("/Xvfb_screen0"))) {
      yellow = YellowOf(*shot);
      if (yellow.Full < 5000) continue;
      ++shots;
      if (multihead ? yellow.Seam : shots >= 20) break;
    }
  }
  ASSERT_GE(yellow.Full, 5000) << "the picture never came on the screen";
  if (multihead) {
    EXPECT_GE(yellow.Dimmed, 2000) << "the overlap is drawn at full brightness: the masks were not used";
    EXPECT_TRUE(yellow.Seam) << "no two heads fading toward each other side by side";
  } else {
    EXPECT_LT(yellow.Dimmed, 300) << "one head shows a fade";
    EXPECT_FALSE(yellow.Seam);
  }
  EXPECT_FALSE(ReadUtf16(LogFile()).contains(QStringLiteral("TQMT_SoftedgeMaskConfiguration.Load exception")));
  Terminate();
}

INSTANTIATE_TEST_SUITE_P(Heads, SoftedgeHeads, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& I) { return std::string(I.param ? "Two" : "One"); });

}  // namespace
