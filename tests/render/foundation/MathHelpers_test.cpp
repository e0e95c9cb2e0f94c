// Guards the D3DX-style maths against convention slips (row vectors, left-handed, B x A order)
// and against the stated formulas: products, rotations, LookAt with its fall-backs,
// projections, Euler-angle round trips, jitter, mip counts, round-ups and colour packing.

#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"
#include "render/foundation/QMT_Renderer_Types_Vertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// The expected matrices are written out by hand, so a transposed result or a swapped operand order
// shows up as a wrong element. Points are row vectors, which puts translation in the fourth row
// and the view axes in the columns. Elements are reached in two ways: the array m counts from 0,
// the accessor _ from 1, and failure messages use the second form. The later tests leave matrices
// behind and check jitter, rounding, colours, a tangent frame and the text form of the audio
// mixer.
void ExpectNear(const TD3DXMatrix& m, const float want[4][4], float tol = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], want[r][c], tol) << "m" << r + 1 << c + 1;
}

// Builds X * Y * Z from column-vector style rotation matrices, with the same signs that the
// single-axis rotations are tested for. It is written independently of the library, so the angle
// extraction is not checked against the code it belongs to.
TD3DXMatrix EulerMatrix(double x, double y, double z) {
  TD3DXMatrix m = Matrix_Identity();
  const double cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y), cz = std::cos(z), sz = std::sin(z);
  m._(1, 1) = float(cy * cz);
  m._(1, 2) = float(-cy * sz);
  m._(1, 3) = float(sy);
  m._(2, 1) = float(cx * sz + sx * sy * cz);
  m._(2, 2) = float(cx * cz - sx * sy * sz);
  m._(2, 3) = float(-sx * cy);
  m._(3, 1) = float(sx * sz - cx * sy * cz);
  m._(3, 2) = float(sx * cz + cx * sy * sz);
  m._(3, 3) = float(cx * cy);
  return m;
}

}  // namespace

TEST(MatrixMath, MultiplyAppliesAAfterB) {
  TD3DXMatrix out;
  // Translate after scaling: point (1, 1, 1) -> scale 2 -> (2, 2, 2) -> +(10, 0, 0).
  Matrix_Multiply(out, Matrix_Translation(10, 0, 0), Matrix_Scaling(2, 2, 2));
  const TD3DXVector3 p = Vec3_TransformCoord({1, 1, 1}, out);
  EXPECT_FLOAT_EQ(p.x, 12.0f);
  EXPECT_FLOAT_EQ(p.y, 2.0f);
  const float want[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {10, 0, 0, 1}};
  ExpectNear(out, want);
  // The output may alias an input.
  TD3DXMatrix a = Matrix_Scaling(2, 2, 2);
  // An implementation that wrote elements straight into the output would read already changed
  // values of its own input here.
  Matrix_Multiply(a, Matrix_Translation(10, 0, 0), a);
  ExpectNear(a, want);
}

TEST(MatrixMath, RotationsFollowTheStatedSigns) {
  const TD3DXMatrix z = Matrix_RotationZ(float(std::numbers::pi / 2));
  EXPECT_NEAR(z._(1, 2), -1.0f, 1e-6f);
  EXPECT_NEAR(z._(2, 1), 1.0f, 1e-6f);
  // The row vector (1, 0, 0) picks out the first row, (0, -1, 0); a column-vector product would
  // give y = +1.
  const TD3DXVector3 p = Vec3_TransformCoord({1, 0, 0}, z);  // row vector times matrix
  EXPECT_NEAR(p.y, -1.0f, 1e-6f);
  EXPECT_NEAR(Matrix_RotationX(float(std::numbers::pi / 2))._(2, 3), -1.0f, 1e-6f);
  EXPECT_NEAR(Matrix_RotationY(float(std::numbers::pi / 2))._(1, 3), 1.0f, 1e-6f);
}

TEST(MatrixMath, LookAtBuildsTheViewMatrixByHand) {
  // Eye at (0, 0, -2) looking at the origin: axes unchanged, z translation +2.
  const TD3DXMatrix v = Matrix_LookAt({0, 0, -2}, {0, 0, 0}, {0, 1, 0}, 0);
  const float want[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 2, 1}};
  ExpectNear(v, want);
  // Looking along +x from (1, 2, 3): x axis = y x z = (0, 0, -1).
  const TD3DXMatrix side = Matrix_LookAt({1, 2, 3}, {5, 2, 3}, {0, 1, 0}, 0);
  // The axes stand in the columns, and the last row holds minus the dot product of each axis with
  // the eye: x = -(0, 0, -1) . (1, 2, 3) = 3, y = -2, z = -1.
  const float wantSide[4][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {3, -2, -1, 1}};
  ExpectNear(side, wantSide);
  // A roll of 90 degrees turns the view about its axis: x' = -y.
  const TD3DXMatrix rolled = Matrix_LookAt({0, 0, -2}, {0, 0, 0}, {0, 1, 0}, float(std::numbers::pi / 2));
  const TD3DXVector3 p = Vec3_TransformCoord({1, 0, 0}, rolled);
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(p.y), 1.0f, 1e-6f);
}

TEST(MatrixMath, LookAtFallsBackForDegenerateInput) {
  // With eye and target equal there is no viewing direction to normalise, so the default view is
  // returned.
  EXPECT_TRUE(Matrix_Equal(Matrix_LookAt({1, 1, 1}, {1, 1, 1}, {0, 1, 0}, 0), Default_ViewMatrix));
  // Up parallel to the view: falls back to (0, 1, 0).
  const TD3DXMatrix a = Matrix_LookAt({0, 0, -2}, {0, 0, 0}, {0, 0, 5}, 0);
  EXPECT_NEAR(a._(2, 2), 1.0f, 1e-6f);
  // Looking straight down y with up along y: (0, 1, 0) fails too, (0, 0, 1) serves.
  const TD3DXMatrix b = Matrix_LookAt({0, 5, 0}, {0, 0, 0}, {0, 1, 0}, 0);
  EXPECT_NEAR(b._(3, 2), 1.0f, 1e-6f);  // y axis = (0, 0, 1)
  EXPECT_NEAR(b._(2, 3), -1.0f, 1e-6f);  // z axis = (0, -1, 0)
}

TEST(MatrixMath, PerspectiveProjectionsByHand) {
  const TD3DXMatrix p = Matrix_PerspectiveFov(1.0f, 101.0f, float(std::numbers::pi / 2), 2.0f);
  // Near 1, far 101: the height scale is cot(45 degrees) = 1 and the width scale 1 / 2 for the
  // aspect. Depth uses 101 / (101 - 1) = 1.01, and the translation is minus near times that.
  const float want[4][4] = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.01f, 1}, {0, 0, -1.01f, 0}};
  ExpectNear(p, want);
  // Equal near and far planes would make the depth divisor zero; the expected result is a depth
  // scale of 1 with minus near as the offset.
  const TD3DXMatrix same = Matrix_PerspectiveFov(3.0f, 3.0f, float(std::numbers::pi / 2), 1.0f);
  EXPECT_FLOAT_EQ(same._(3, 3), 1.0f);
  EXPECT_FLOAT_EQ(same._(4, 3), -3.0f);
  const TD3DXMatrix o =
      Matrix_PerspectiveFovOffset(1.0f, 101.0f, float(std::numbers::pi / 2), 2.0f, 2.0f, 3.0f, 0.25f, 0.5f);
  // The scales multiply the diagonal: 0.5 * 2 = 1 and 1 * 3 = 3. The offsets are doubled and do
  // not take the scales, since 0.5 * 3 would give 1.5 rather than 1; x is negated, y is not.
  EXPECT_FLOAT_EQ(o._(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(o._(2, 2), 3.0f);
  EXPECT_FLOAT_EQ(o._(3, 1), -0.5f);
  EXPECT_FLOAT_EQ(o._(3, 2), 1.0f);
}

TEST(MatrixMath, EulerAnglesRoundTripAndStayNearThePreviousAngles) {
  const TD3DXMatrix m = EulerMatrix(0.3, 0.2, -0.5);
  float x = 0, y = 0, z = 0;
  ASSERT_TRUE(Matrix_ToEulerAngles(x, y, z, m));
  EXPECT_NEAR(x, 0.3f, 1e-5f);
  EXPECT_NEAR(y, 0.2f, 1e-5f);
  EXPECT_NEAR(z, -0.5f, 1e-5f);
  const float fourPi = float(4 * std::numbers::pi);
  // The angles are inputs as well as outputs: they carry the previous result. For x one full turn
  // gives 6.58, which is 5.98 from 4 pi and close enough. For z one turn gives 5.78, still 6.78
  // away, so a second turn is added.
  x = y = z = fourPi;
  ASSERT_TRUE(Matrix_ToEulerAngles(x, y, z, m));
  const float twoPi = float(2 * std::numbers::pi);
  EXPECT_NEAR(x, 0.3f + twoPi, 1e-4f);  // shifted until within 2 pi of 4 pi
  EXPECT_NEAR(y, 0.2f + twoPi, 1e-4f);
  EXPECT_NEAR(z, -0.5f + fourPi, 1e-4f);
  TD3DXMatrix notRotation = Matrix_Scaling(3, 3, 3);
  x = y = z = 7;
  EXPECT_FALSE(Matrix_ToEulerAngles(x, y, z, notRotation));
  // A refused matrix leaves the previous angle in place, so callers can go on using it.
  EXPECT_EQ(x, 7.0f);
}

TEST(MatrixMath, TextureTransformRotatesAboutTheCentre) {
  // No rotation, no offset, scale 2: u' = u / 2 + 0.25.
  const TD3DXMatrix t = TextureTransformMatrix(0, 1, 0, 0, 2, 1);
  // The 0.25 keeps the centre fixed: u = 0.5 maps to 0.25 + 0.25 = 0.5. The v scale is 1, so its
  // offset stays 0.
  EXPECT_FLOAT_EQ(t._(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(t._(3, 1), 0.25f);
  EXPECT_FLOAT_EQ(t._(3, 2), 0.0f);
}

TEST(MathHelpers, JitterFollowsTheHaltonSequence) {
  const TD3DXVector2 f0 = TAA_JitterOffset(0);
  // These are the second Halton elements of bases 2 and 3, 1/4 and 2/3, each shifted by -0.5.
  EXPECT_FLOAT_EQ(f0.x, -0.25f);
  EXPECT_FLOAT_EQ(f0.y, float(2.0 / 3.0 - 0.5));
  const TD3DXVector2 a = TAA_JitterOffset(127), b = TAA_JitterOffset(255);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  // Frame 127 gives the first base-2 element, 0.5 - 0.5 = 0, and frame 255 repeats it.
  EXPECT_FLOAT_EQ(a.x, 0.0f);
}

TEST(MathHelpers, MipLevelCountAndRoundUps) {
  uint16_t wanted = 0;
  // A request of 0 means the full chain and is written back: 1920 halves ten times down to 1, so
  // there are 11 levels. Smaller requests are kept and larger ones cut to the full count, while
  // the return value stays the full count.
  EXPECT_EQ(MipLevelCount(wanted, 1920, 1080), 11);
  EXPECT_EQ(wanted, 11);
  wanted = 4;
  EXPECT_EQ(MipLevelCount(wanted, 1920, 1080), 11);
  EXPECT_EQ(wanted, 4);
  wanted = 40;
  MipLevelCount(wanted, 1, 1);
  EXPECT_EQ(wanted, 1);
  EXPECT_EQ(AlignUp32(257, 256), 512u);
  EXPECT_EQ(AlignUp(256, 256), 256u);
  EXPECT_EQ(RoundUpToMultiple32(-5, 4), 0);
  EXPECT_EQ(RoundUpToMultiple(5, 4), 8);
  EXPECT_FLOAT_EQ(FloatClamp(5, 0, 1), 1.0f);
  EXPECT_FLOAT_EQ(FloatClamp(-5, 0, 1), 0.0f);
}

TEST(MathHelpers, ColourPackingUsesEachLayout) {
  // Red sits in the lowest byte and alpha in the highest. 0.5 * 255 = 127.5 is cut to 127, not
  // rounded.
  EXPECT_EQ(ColorValueToColor({1.0f, 0.5f, 0.0f, 1.0f}), 0xFF007FFFu);
  EXPECT_EQ(ColorValueToColor({1.5f, 0, 0, 0}), 0x7Eu);  // no clamping: 382 keeps its low bits
  // The same number is read in two layouts: here the FF byte is blue, in the D3DColor form below
  // it is red.
  const TD3DColorValue c = ColorToColorValue(0x80FF0000u);
  EXPECT_FLOAT_EQ(c.b, 1.0f);
  EXPECT_NEAR(c.a, 128.0f / 255.0f, 1e-6f);
  const TD3DColorValue d = D3DColorToColorValue(0x80FF0000u);
  EXPECT_FLOAT_EQ(d.r, 1.0f);
  EXPECT_FLOAT_EQ(d.b, 0.0f);
}

TEST(MathHelpers, TangentFrameOfAFlatTriangle) {
  TQMT_3DMesh_Vertex_N v0{}, v1{}, v2{};
  v1.x = 1;
  v1.tu = 1;
  v2.y = 1;
  v2.tv = 1;
  const TQMT_TangentFrame f = TriangleTangentFrame(v0, v1, v2);
  EXPECT_NEAR(f.Normal.z, 1.0f, 1e-6f);
  // The triple product is +1 only if the three axes are unit length, perpendicular and
  // right-handed, so one number covers all of it.
  EXPECT_NEAR(Vec3_Dot(Vec3_Cross(f.Tangent, f.BiTangent), f.Normal), 1.0f, 1e-5f);
}

TEST(AudioChannelMixer, TextRoundTripAndRefusals) {
  TQMT_AudioChannelMixerFactors zero;
  // The text opens with the highest row and column index, not the counts: 10;10; announces 11 * 11
  // = 121 factors.
  QString want = QStringLiteral("10;10;");
  for (int i = 0; i < 121; ++i) want += QStringLiteral("0;");
  EXPECT_EQ(zero.AsString(), want);
  TQMT_AudioChannelMixerFactors f;
  f.Factor[0][0] = 0.1f;
  f.Factor[10][10] = -2.5f;
  // A value this small would be lost with a fixed number of decimals.
  f.Factor[3][4] = 1e-20f;
  const QString text = f.AsString();
  EXPECT_TRUE(text.startsWith(QStringLiteral("10;10;0.100000001490116;")));
  TQMT_AudioChannelMixerFactors back;
  ASSERT_TRUE(back.FromString(text));
  for (int r = 0; r < 11; ++r)
    for (int c = 0; c < 11; ++c) EXPECT_EQ(back.Factor[r][c], f.Factor[r][c]) << r << "," << c;
  EXPECT_TRUE(zero.FromString(want));
  EXPECT_FALSE(back.FromString(QStringLiteral("0;10;1;")));
  EXPECT_FALSE(back.FromString(QStringLiteral("1;1;")));
  EXPECT_EQ(back.Factor[0][0], 0.1f);  // unchanged by the refusals
  // A last field without ';' is read again for every further factor.
  ASSERT_TRUE(back.FromString(QStringLiteral("1;1;0.5")));
  EXPECT_EQ(back.Factor[1][1], 0.5f);
  EXPECT_EQ(back.Factor[2][2], 0.0f);  // outside the given range: kept (it was 0)
}
