// The parts of a draw's enhanced record that come from other devices: fog, the texture stages
// with their mask-coordinate devices and shader-mask fit, and the curvilinear projection rule.
#include "render/objects/QMT_D3D_Image.h"

#include "ImageObjectFakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace lvtest;

// Turns the degrees in which the mask rotations are given into the radians that std::sin and
// std::cos need.
constexpr double kDegToRad = 0.017453292519943295;

void ExpectMatrix(const TD3DXMatrix& A, const TD3DXMatrix& B) {
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(A.m[i][k], B.m[i][k], 1e-5f) << i << "," << k;
}

// Returns a status that adds nothing of its own: every mask scales by 1, and every level's device
// number is -1, so none is looked up. A test then changes just the level it is about, and any
// other number in its result must come from that change.
TLumaVISO_ObjectDeviceStatus NeutralStatus() {
  TLumaVISO_ObjectDeviceStatus s;
  for (TLumaVISO_MaskConfiguration& m : s.FadeParametersStatus.MaskConfig) m.Scaling = {1, 1};
  for (int32_t& nr : s.SetParametersStatus.UsedMaskCoords_Nr) nr = -1;
  return s;
}

struct TFogCase {
  const char* Name;
  int32_t Nr;
  bool DeviceThere;
  int32_t FogType;  // expected
};

class Fog : public ::testing::TestWithParam<TFogCase> {};

TEST_P(Fog, ComesFromTheNamedFogDeviceOrIsOff) {
  const TFogCase& c = GetParam();
  // FillObjectFog gets no engine argument, so the fake has to exist before the call for its
  // devices to be found.
  TFakeImageEngine engine;
  if (c.DeviceThere) {
    TLumaVISO_FogDeviceStatus& f = engine.Fogs[c.Nr];
    f.FogType = ftEXP2;
    f.Color = {0.25f, 0.5f, 0.75f, 1};
    f.StartPos = 2, f.EndPos = 40, f.Density = 0.3f;
    f.RangeFog = true;
  }
  TQMT_SetParametersStatus s;
  s.UsedFogDevice_Nr = c.Nr;
  TQMT_Renderer_ConstantBuffer_Object_Enhanced e;
  // Starts from a type that is not zero: for the cases that expect 0, the call has to write the 0
  // itself. Without this line a call that left the record alone could pass.
  e.iFogType = ftLINEAR;  // what the last draw left
  FillObjectFog(e, s);
  EXPECT_EQ(e.iFogType, c.FogType);
  // With fog off only the type is checked; nothing is promised here about the colour or the
  // distances.
  if (c.FogType == 0) return;
  EXPECT_FLOAT_EQ(e.cFogColor.g, 0.5f);
  EXPECT_FLOAT_EQ(e.fFogStart, 2.0f);
  EXPECT_FLOAT_EQ(e.fFogEnd, 40.0f);
  EXPECT_FLOAT_EQ(e.fFogDensity, 0.3f);
  // A true flag is stored as -1, all bits set, not as 1.
  EXPECT_EQ(e.bFogRange.Bool0, -1);
}

// The last two number cases mark the ends of the range: 299 is still looked up, 300 is not. A
// device is put at 300 as well, so the expected 0 there comes from the number being out of range
// and not from an empty place.
INSTANTIATE_TEST_SUITE_P(Draw, Fog,
                         ::testing::Values(TFogCase{"Device", 12, true, ftEXP2}, TFogCase{"LastAddress", 299, true, ftEXP2},
                                           TFogCase{"NoDeviceThere", 12, false, 0},
                                           TFogCase{"NoDeviceNamed", -1, false, 0},
                                           TFogCase{"OutsideTheAddresses", 300, true, 0}),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST(TexStages, AMaskCoordinateDeviceAddsItsPositionScaleAndRotation) {
  TFakeImageEngine engine;
  TLumaVISO_MaskCoordsDeviceStatus& dev = engine.MaskCoords[5];
  dev.Pos = {0.25f, -0.5f}, dev.Scale = {2, 3}, dev.Rotation = 30;
  TLumaVISO_ObjectDeviceStatus s = NeutralStatus();
  TLumaVISO_MaskConfiguration& mc = s.FadeParametersStatus.MaskConfig[4];
  mc.Position = {0.1f, 0.2f}, mc.Scaling = {0.5f, 1}, mc.Rotation = 15;

  // The first row combines the device with the level's own settings: positions add (0.1 + 0.25 =
  // 0.35 and 0.2 - 0.5 = -0.3), scales multiply (0.5 * 2 = 1 and 1 * 3 = 3), rotations add (15 +
  // 30 = 45). The other two rows keep the level's own values, whether no device is named or number
  // 6 has none behind it.
  struct {
    const char* Name;
    int32_t Nr;
    float X, Y, ScaleX, ScaleY, Rotation;
  } const cases[] = {{"device", 5, 0.35f, -0.3f, 1, 3, 45},
                     {"no device named", -1, 0.1f, 0.2f, 0.5f, 1, 15},
                     {"named device missing", 6, 0.1f, 0.2f, 0.5f, 1, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    s.SetParametersStatus.UsedMaskCoords_Nr[4] = c.Nr;
    TQMT_Renderer_ConstantBuffer_TexCfg t;
    // The null last argument means that no ready matrix is passed, so the stage builds its own
    // from the settings. The fit of (1, 0.5) may show up in that matrix only.
    FillTexStage(t, s, 4, TD3DXVector2{1, 0.5f}, nullptr);
    EXPECT_FLOAT_EQ(t.Position[0], c.X);
    EXPECT_FLOAT_EQ(t.Position[1], c.Y);
    EXPECT_FLOAT_EQ(t.Scale[0], c.ScaleX);
    EXPECT_FLOAT_EQ(t.Scale[1], c.ScaleY);
    EXPECT_FLOAT_EQ(t.Rotation, c.Rotation);
    // The matrix turns the other way and takes the shader mask's fit besides.
    const double a = -c.Rotation * kDegToRad;
    // In the device case the matrix is built with a Y scale of 0.5 * 3 = 1.5 and an angle of -45
    // degrees, while the record's separate fields still hold 3 and 45. Putting the fit into both
    // places would apply it twice for a reader that uses both.
    ExpectMatrix(t.mTexture, TextureTransformMatrix(float(std::sin(a)), float(std::cos(a)), c.X, c.Y, c.ScaleX,
                                                    0.5f * c.ScaleY));
  }
}

TEST(TexStages, ALevelKeepsItsOwnMatrixAndTakesTheStageOptions) {
  TFakeImageEngine engine;
  TLumaVISO_ObjectDeviceStatus s = NeutralStatus();
  TQMT_SetParametersStatus& sp = s.SetParametersStatus;
  sp.TexColorOp[1] = 3, sp.TexAddressU[1] = 2, sp.TexAddressV[1] = 4;
  // A matrix passed in is expected back unchanged. The fit of (4, 4) given beside it below would
  // alter the diagonal if it were mixed in.
  const TD3DXMatrix level = Matrix_Translation(0.5f, 0.25f, 0);
  // Texture-coordinate options: software, Direct3D, camera-space normal, position, reflection, sphere map.
  const int32_t source[] = {0, 0, 1, 2, 3, 0};
  for (int32_t op = 0; op < 6; ++op) {
    // The option is the index into source: 0, 1 and 5 all give source 0, while 2, 3 and 4 give 1,
    // 2 and 3.
    sp.TexCoordOp[1] = op;
    TQMT_Renderer_ConstantBuffer_TexCfg t;
    FillTexStage(t, s, 1, TD3DXVector2{4, 4}, &level);
    EXPECT_EQ(t.iTexCoordSource, source[op]) << op;
    EXPECT_EQ(t.iColorOp, 3);
    EXPECT_EQ(t.iAddressU, 2);
    EXPECT_EQ(t.iAddressV, 4);
    ExpectMatrix(t.mTexture, level);
  }
}

// In each row used below X / Y equals Aspect, so the factors change the size of the fit but not
// its proportions: aspect 4 with factors 2 and 1 gives 2 and 0.5. With both factors 1 the longer
// side is 1.
struct TFitCase {
  float Aspect, FactorX, FactorY, X, Y;
};

class ShaderMaskFit : public ::testing::TestWithParam<TFitCase> {};

// The fitted scale reaches the stage's matrix: its diagonal is one over the scale.
TEST_P(ShaderMaskFit, ScalesTheStageMatrix) {
  const TFitCase& c = GetParam();
  TFakeImageEngine engine;
  const TD3DXVector2 fit = ShaderMaskScale(c.Aspect, c.FactorX, c.FactorY);
  EXPECT_FLOAT_EQ(fit.x, c.X);
  EXPECT_FLOAT_EQ(fit.y, c.Y);
  TQMT_Renderer_ConstantBuffer_TexCfg t;
  FillTexStage(t, NeutralStatus(), 3, fit, nullptr);
  // With no rotation the diagonal holds just the reciprocals: a fit of (2, 0.5) gives 0.5 and 2.
  EXPECT_FLOAT_EQ(t.mTexture.m[0][0], 1 / c.X);
  EXPECT_FLOAT_EQ(t.mTexture.m[1][1], 1 / c.Y);
  EXPECT_FLOAT_EQ(t.Scale[0], 1.0f);  // the mask's own scale stays beside the matrix
}

INSTANTIATE_TEST_SUITE_P(Draw, ShaderMaskFit,
                         ::testing::Values(TFitCase{2, 1, 1, 1, 0.5f}, TFitCase{0.5f, 1, 1, 0.5f, 1},
                                           TFitCase{2, 4, 4, 2, 1}, TFitCase{1, 1, 1, 1, 1},
                                           TFitCase{4, 2, 1, 2, 0.5f}, TFitCase{0.25f, 1, 2, 0.5f, 2}));

TEST(CurvilinearProjection, OneIsOnTwoIsOffZeroAsksTheGlobalSetting) {
  TFakeImageEngine engine;
  // Values 1 and 2 are each tried under both global settings to show that the setting has no say
  // there; only value 0 follows it.
  struct {
    uint8_t Value;
    bool Global, On;
  } const cases[] = {{0, false, false}, {0, true, true}, {1, false, true}, {1, true, true},
                     {2, true, false}, {2, false, false}};
  for (const auto& c : cases) {
    engine.Curvilinear = c.Global;
    EXPECT_EQ(CurvilinearProjectionOn(c.Value), c.On) << int(c.Value) << " global " << c.Global;
  }
}

}  // namespace
