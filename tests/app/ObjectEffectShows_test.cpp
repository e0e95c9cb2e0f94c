// An object's own effect file as the operator sees it: the real program under Xvfb plays a show
// whose picture (red, green, blue and yellow quarters) names an effect file that paints the
// object green, and the Screen window shows a green object and none of the picture's red.
// Fault guarded: the load bound no technique of the object's own, so every object drew with the
// default technique and its effect file was never used.

#include "ProgramTestSupport.h"
#include "XvfbSupport.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>

#include <algorithm>

namespace {

using apptest::WaitForText;

constexpr int64_t Sec = 10'000'000;
constexpr int32_t kAddress = 3;
// Enough pixels for the picture's quarter, far more than a locator line.
constexpr int kPictureArea = 1500;

// Pixels of one pure primary (0 red, 1 green) that were not so before the show started.
int PrimaryArea(const QImage& Now, const QImage& Before, int Channel) {
  int n = 0;
  for (int y = 0; y < Now.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(Now.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(Before.constScanLine(y));
    for (int x = 0; x < Now.width(); ++x) {
      const int c[3] = {qRed(p[x]), qGreen(p[x]), qBlue(p[x])};
      const int o[2] = {c[Channel == 0 ? 1 : 0], c[2]};
      n += p[x] != b[x] && c[Channel] >= 200 && o[0] * 4 < c[Channel] && o[1] * 4 < c[Channel];
    }
  }
  return n;
}

class ObjectEffectShows : public apptest::TXvfbProgram {};

TEST_F(ObjectEffectShows, TheScreenShowsThePictureThroughItsEffectFile) {
  const uint16_t port = FreePort();
  ASSERT_NE(port, 0);
  apptest::WriteRemoteServerSettings(Home, port, false);
  // The effect: the base object shaders, and a pixel shader that paints everything green.
  const QString base = QStringLiteral(LV_PROGRAM_DIR "/ORV Shaders/lumaVISO__Default.v01.hlsl");
  ASSERT_TRUE(QFile::copy(base, Home + QStringLiteral("/lumaVISO__Default.v01.hlsl"))) << qPrintable(base);
  const auto write = [&](const QString& Name, const QByteArray& Text) {
    QFile f(Home + QLatin1Char('/') + Name);
    return f.open(QIODevice::WriteOnly) && f.write(Text) == Text.size();
  };
  ASSERT_TRUE(write(QStringLiteral("green.hlsl"),
                    "#include \"lumaVISO__Default.v01.hlsl\"\n\n"
                    "float4 PS_Green(TObjectOut I) : SV_Target { return float4(0, 1, 0, 1); }\n"));
  ASSERT_TRUE(write(QStringLiteral("green.orvfx"),
                    "#include \"green.hlsl\"\n\ntechnique Green\n{\n pass P0\n {\n  ORV_Pass_3D\n"
                    "  VertexShader = compile vs_6_0 VS_Object();\n  PixelShader = compile ps_6_0 PS_Green();\n"
                    " }\n}\n"));
  const QString png = apptest::WriteQuartersPicture(Home);
  ASSERT_FALSE(png.isEmpty());
  apptest::TShowText show(1);
  show.Track(0, kAddress, QStringLiteral("picture"));
  show.Command(devclass::ObjectLoadObject, kAddress, 1 * Sec, 60 * Sec,
               QStringLiteral("ImageFile=") + png + QStringLiteral("\r\nShaderFile=") + Home +
                   QStringLiteral("/green.orvfx\r\nShaderTechniqueToUse=Green\r\n"));
  show.Command(devclass::ObjectFadeColorRGB, kAddress, 1 * Sec, 0, QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0\r\n"));
  show.Command(devclass::ObjectFadeColorA, kAddress, 1 * Sec, 0, QStringLiteral("Alpha=1.0\r\n"));
  const QString file = show.Write(Home + QStringLiteral("/Green.ORV_Project_lumaVISO_dedovodedada"));
  ASSERT_FALSE(file.isEmpty());

  ASSERT_NO_FATAL_FAILURE(StartProgram({file}));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("OpenProject: ") + file + QStringLiteral("...OK")));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  const QImage before = Shot();
  ASSERT_TRUE(apptest::SendRemoteText(port, ".START"));
  // The object loads at 1 s, its technique bound inside the load; the first frames after it
  // build the effect's pipelines. Drawn without its effect, the picture's red quarter comes with
  // its green one.
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("ms): OK")));
  QElapsedTimer waited;
  waited.start();
  int green = 0, red = 0;
  while (waited.elapsed() < 30000 && green < kPictureArea) {
    const QImage now = Shot();
    green = PrimaryArea(now, before, 1);
    red = std::max(red, PrimaryArea(now, before, 0));
    QThread::msleep(100);
  }
  ASSERT_GE(green, kPictureArea) << "the object never came on the screen";
  for (int i = 0; i < 5; ++i) {
    QThread::msleep(200);
    red = std::max(red, PrimaryArea(Shot(), before, 0));
  }
  EXPECT_LT(red, kPictureArea) << "the picture was drawn without its effect";
  Terminate();
}

}  // namespace
