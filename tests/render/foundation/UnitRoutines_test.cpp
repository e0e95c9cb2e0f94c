// Guards the renderer unit routines: the colour-management text form and its reader (exact
// numbers, a missing value raising), the semicolon cutter, texture-size stepping onto the grid,
// the head configuration names, the log path choice and the small value routines.

#include "common/LogCapture.h"
#include "common/FakeRendererState.h"
#include "render/foundation/QMT_Renderer_Hooks.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include "core/Globale_Definitionen_Log.h"

#include <gtest/gtest.h>

#include <fenv.h>

#include <QStringList>

// The tests call free routines directly and check results worked out by hand. Three of them depend
// on shared state: texture-size stepping asks the hooked renderer for its formats, the log test
// reads back lines through a capture, and the exception test changes the floating-point mask of
// the running thread. The colour-management text is tested as a round trip, from record to text
// and back, and then with damaged input.
TEST(ColormanagementText, WritesFifteenDigitsAndReadsBack) {
  TQMT_ColormanagementShaderStatus s;
  s.CalculationMode = cmssGlobalOnly;
  for (int i = 0; i < 23; ++i) s.Floats()[i] = 1.0f;
  QString ones;
  // There are 24 fields: the calculation mode first, then the 23 floats, and the last one ends
  // with a semicolon too.
  for (int i = 0; i < 24; ++i) ones += QStringLiteral("1;");
  EXPECT_EQ(ColormanagementShaderStatusToString(s), ones);

  s.Brightness_Master = 0.1f;
  s.Contrast_R = 0.5f;
  s.SoftedgeColorCorrection_RB_EffectFactor = -2.25f;
  const QString text = ColormanagementShaderStatusToString(s);
  // The float nearest to 0.1 shows its error at fifteen digits, which is enough to read the same
  // float back. Contrast_R is the sixth float and so the seventh field.
  EXPECT_TRUE(text.startsWith(QStringLiteral("1;0.100000001490116;1;1;1;1;0.5;")));
  const TQMT_ColormanagementShaderStatus back = StringToColormanagementShaderStatus(text);
  EXPECT_EQ(back.CalculationMode, cmssGlobalOnly);
  for (int i = 0; i < 23; ++i) EXPECT_EQ(back.Floats()[i], s.Floats()[i]) << i;
}

TEST(ColormanagementText, MissingOrMalformedValueRaises) {
  QString text = ColormanagementShaderStatusToString(TQMT_ColormanagementShaderStatus{});
  text.chop(1);  // no final ';': the last value is lost
  EXPECT_THROW(StringToColormanagementShaderStatus(text), EConvertError);
  EXPECT_THROW(StringToColormanagementShaderStatus(QStringLiteral("x;")), EConvertError);
}

TEST(SemicolonValues, SkipStopsAtTheSemicolonAndAValueNeedsOne) {
  QString s = QStringLiteral(" x;-1.5;");
  // The first call skips the x as no part of a number, meets the semicolon, removes it and returns
  // an empty value. The second call then finds -1.5.
  EXPECT_EQ(NextSemicolonValue(s), QString());
  EXPECT_EQ(s, QStringLiteral("-1.5;"));
  EXPECT_EQ(NextSemicolonValue(s), QStringLiteral("-1.5"));
  EXPECT_TRUE(s.isEmpty());
  QString open = QStringLiteral("abc");
  // Without a semicolon nothing is cut and the text stays whole.
  EXPECT_EQ(CutSemicolonValue(open), QString());
  EXPECT_EQ(open, QStringLiteral("abc"));
}

struct StepCase {
  int32_t index;
  bool compressed, upward;
  int32_t max, size, want;
};
class TextureSizeStep : public testing::TestWithParam<StepCase> {
 protected:
  // The hooked renderer is local to the test body, so its address must not stay set for the next
  // case.
  void TearDown() override { SetRendererStateHook(nullptr); }
};
TEST_P(TextureSizeStep, MovesToTheNextGridValue) {
  lvtest::FakeRendererState renderer;
  renderer.Format = 28;
  renderer.CompressedFormat = 77;
  SetRendererStateHook(&renderer);
  const StepCase& c = GetParam();
  int32_t size = c.size;
  AlignTextureSizeToStep(c.index, 0, c.compressed, c.upward, c.max, size);
  EXPECT_EQ(size, c.want);
}
// The uncompressed grid step here is 1022, so 2000 goes up to 2 * 1022 = 2044, while 2044 is
// already on the grid and goes down a full step to 1022. With a maximum of 2000, going up from
// 1500 would reach 2044, so the result is 65535. Going down from 3000 with a maximum of 1500
// passes over 2044 and lands on 1022.
INSTANTIATE_TEST_SUITE_P(Steps, TextureSizeStep,
                         testing::Values(StepCase{10, false, true, 65535, 2000, 2044},
                                         StepCase{10, false, false, 65535, 2044, 1022},
                                         StepCase{10, true, true, 65535, 2000, 2032},  // step 1016
                                         StepCase{10, false, true, 2000, 1500, 65535},
                                         StepCase{10, false, false, 1500, 3000, 1022},
                                         StepCase{0, false, false, 65535, 3, 1},
                                         StepCase{14, false, true, 65535, 65535, 65535}));

TEST(UnitRoutines, NamesAndValueRoutines) {
  EXPECT_EQ(WarpNameForHead(0), QStringLiteral("Warp H0"));
  EXPECT_EQ(SoftedgeMaskNameForHead(2, 3), QStringLiteral("Mask H2_Top"));
  EXPECT_EQ(RenderSleepTime_AlwaysDefault(), -1);
  // The leading blank is part of the name.
  EXPECT_EQ(TextureSizeTable[0].Name, std::string(" Source"));
  EXPECT_EQ(TextureSizeTable[14].Value, 16384);
  EXPECT_EQ(CeilLog2Steps(1), 0);
  EXPECT_EQ(CeilLog2Steps(2), 1);
  // Rounds up to the next power of two: 5 lies above 4 and needs 8, which is 2 to the power 3.
  EXPECT_EQ(CeilLog2Steps(5), 3);
  EXPECT_EQ(CeilLog2Steps(1024), 10);
  EXPECT_EQ(CeilLog2Steps(1025), 11);
  // The bytes are alpha, red, green, blue: alpha 0x80 is 128, and 128 / 255 gives 0.50196.
  const TD3DColorValue c = ColorToD3DColorValue(0x80FF0000u);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 0.0f);
  EXPECT_NEAR(c.a, 0.50196f, 1e-5f);
  TQMT_VertexPositionColor v{};
  EXPECT_EQ(InitVertexPositionColor(v, 1, 2, 3, 0xFF).Color, 0xFFu);
}

TEST(UnitRoutines, FloatingPointMaskCoversAllSixExceptions) {
  // Enabled first, so that the returned mask has a cleared bit to show.
  feenableexcept(FE_DIVBYZERO);
  const uint32_t previous = MaskFPUExceptions();
  EXPECT_EQ(previous & 4, 0u);  // zero divide was enabled
  EXPECT_EQ(fegetexcept(), 0);
  // A set bit means masked: 1 + 2 + 4 + 8 + 16 + 32 = 63. The second call reports the state the
  // first one left.
  EXPECT_EQ(MaskFPUExceptions(), 63u);
}

TEST(UnitRoutines, LogPathAndDebugLayerTag) {
  lvtest::TLogCapture log;
  RendererLogMessage(QStringLiteral("to file"), true, false, QString());
  D3D12DebugLayerMessageCallback(0, 0, 0, "layer says", nullptr);
  // A null text logs nothing, so three calls leave two lines.
  D3D12DebugLayerMessageCallback(0, 0, 0, nullptr, nullptr);
  const QList<lvtest::TLogLine> lines = log.Lines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].Tag, QStringLiteral("ORV-Renderer"));
  EXPECT_TRUE(lines[0].ToFile);
  EXPECT_EQ(lines[1].Text, QStringLiteral("layer says"));
  EXPECT_EQ(lines[1].Tag, QStringLiteral("D3D12 Debuglayer"));
}

TEST(UnitRoutines, ToolWindowsStayWhereTheyAreWithoutFullScreenOutput) {
  const QRect r(10, 20, 300, 200);
  EXPECT_EQ(KeepRectOffRenderedMonitors(r), r);
}
