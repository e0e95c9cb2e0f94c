// The image object's picture mesh and its per-frame CPU work: modifiers, mask coordinates,
// normals and lights.

#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_D3D_Image.h"

#include "ImageObjectFakes.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// The level is clamped to 0..255, so a formula may run past either end. The three colour channels
// are equal, which makes their sum three times the level; that is why the expected values below
// divide by 765, or 3 * 255.
QImage Gray(int w, int h, const std::function<int(int x, int y)>& level) {
  QImage im(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int g = std::clamp(level(x, y), 0, 255);
      im.setPixel(x, y, qRgba(g, g, g, 255));
    }
  return im;
}

// One tile of W x H pixels cut into QX x QY sub-quads, one world unit per pixel.
class Mesh : public testing::Test {
 protected:
  // SetupTriangleGrid has to come first because it prepares the lists that the sub-quads are
  // written to, and the neighbour search last because it needs the finished grid. W and H should
  // be multiples of QX and QY, since the sub-quad size is an integer division.
  void Build(int32_t W, int32_t H, int32_t QX, int32_t QY, bool ColumnsFirst = false) {
    Image.SetupTriangleGrid(W, H, QX, QY);
    C.SubQuadWidth = W / QX;
    C.SubQuadHeight = H / QY;
    C.HalfWidth = W / 2.0f;
    C.HalfHeight = H / 2.0f;
    C.WorldPerPixelX = C.WorldPerPixelY = 1;
    C.SubQuadTexStepX = 1.0f / QX;
    C.SubQuadTexStepY = 1.0f / QY;
    // BuildSubQuadTriangles is given no triangle number of its own and takes it from this context,
    // so a second Build on the same fixture has to start at 0 again.
    C.TriangleIndex = 0;
    // The loop order decides the triangle numbers. With columns first in a grid two rows high,
    // quad (1, 0) is the third one built and holds triangles 4 and 5; with rows first it is the
    // second and holds 2 and 3.
    if (ColumnsFirst) {
      for (int32_t a = 0; a < QX; ++a)
        for (int32_t b = 0; b < QY; ++b) Image.BuildSubQuadTriangles(C, a, b);
    } else {
      for (int32_t b = 0; b < QY; ++b)
        for (int32_t a = 0; a < QX; ++a) Image.BuildSubQuadTriangles(C, a, b);
    }
    Image.FindNeighbouringTriangles();
  }
  const TQMT_Image_VertexTriangle_AdditionalInfos& Info(int32_t t) { return Image.FObjectTriangleList_AdditionalInfos[t]; }
  // Returns a reference into the CPU list, so a later calculation shows through it at once.
  TQMT_3DMesh_Vertex_NTB& Vx(int32_t t, int32_t v) { return Image.FObjectTriangleList_CPU[t].V[v]; }

  // Declared before Image, so it is constructed earlier and destroyed later, and the image never
  // outlives the engine it asks.
  lvtest::TFakeImageEngine Engine;
  TQMT_D3D_Renderer R{nullptr};
  TQMT_D3D_Image Image{nullptr, nullptr, 4};
  TLumaVISO_CompleteObjectDeviceStatus Status;
  TQMT_ImageLoadContext C;
};

// The edge is rounded down to a power of two, never up: 300 becomes 256. Requests of zero or less
// become 1, and one above the maximum becomes the maximum. A maximum of 0 does not give an empty
// texture: the edge is then 64.
struct TEdgeCase {
  int32_t Requested, Max, Expected;
};
class SquareTexture : public Mesh, public testing::WithParamInterface<TEdgeCase> {};

TEST_P(SquareTexture, EdgeIsAPowerOfTwoWithinTheMaximum) {
  TQMT_D3D_Image onRenderer(nullptr, &R, 1);
  R.FMaxTextureSize = GetParam().Max;
  D3D12_RESOURCE_DESC d;
  // The edge goes in as the wish and comes back as the size chosen, so the variable must not be
  // taken for the request after the call.
  int32_t edge = GetParam().Requested;
  EXPECT_TRUE(onRenderer.PrepareSquareTextureDesc(d, edge, 1, 1, 28, false));
  EXPECT_EQ(edge, GetParam().Expected);
  EXPECT_EQ(d.Width, uint64_t(edge));
  EXPECT_EQ(d.Height, uint32_t(edge));
  EXPECT_EQ(d.Flags, uint32_t(D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS));
  // The same texture again needs no new one; another format or a render target does.
  int32_t again = GetParam().Requested;
  // The result tells whether the description changed. From here on again holds the adjusted edge,
  // which is already a power of two within the maximum and maps to itself.
  EXPECT_FALSE(onRenderer.PrepareSquareTextureDesc(d, again, 1, 1, 28, false));
  // The order of these calls matters, since each one leaves its values in d. Format 87 is stored
  // here, so the next call differs by the render target flag alone, and the last one by the first
  // of the two counts.
  EXPECT_TRUE(onRenderer.PrepareSquareTextureDesc(d, again, 1, 1, 87, false));
  EXPECT_TRUE(onRenderer.PrepareSquareTextureDesc(d, again, 1, 1, 87, true));
  EXPECT_NE(d.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, 0u);
  EXPECT_TRUE(onRenderer.PrepareSquareTextureDesc(d, again, 2, 1, 87, true));
}
INSTANTIATE_TEST_SUITE_P(Edges, SquareTexture,
                         testing::Values(TEdgeCase{300, 16384, 256}, TEdgeCase{0, 16384, 1}, TEdgeCase{-5, 16384, 1},
                                         TEdgeCase{1024, 16384, 1024}, TEdgeCase{40000, 16384, 16384},
                                         TEdgeCase{5000, 2048, 2048}, TEdgeCase{300, 0, 64}));

TEST_F(Mesh, TileCornersCarryEverySetAndSharedCornersAgree) {
  // Four sub-quads of 4 x 2 pixels with two triangles each, so the corners lie at x = 0, 4, 8 and
  // y = 0, 2, 4.
  Build(8, 4, 2, 2);
  ASSERT_EQ(Image.Fimage_TriangleListCount, 8);
  const double W = 8, H = 4;
  for (int32_t t = 0; t < 8; ++t) {
    const TQMT_Image_VertexTriangleData& d = Info(t).Data;
    EXPECT_EQ(Info(t).TriangleIndex, t);
    for (int32_t v = 0; v < 3; ++v) {
      // Pixel of the corner from the flat position.
      const double x = d.ImageCoordsXYZ[3 * v] + 4, y = 2 - d.ImageCoordsXYZ[3 * v + 1];
      // The angle runs once around over the picture's width and starts at the back. The middle
      // column, u = 0.5, has s = 0 and c = 1 and so lands at z = -0.5 on the pipe, while both side
      // edges meet at z = 0.5.
      const double u = x / W, vv = y / H, cu = u - 0.5, s = std::sin(2 * kPi * cu), c = std::cos(2 * kPi * cu);
      // Radius of the ball at a height that falls evenly with the row: 0 in the top and bottom
      // rows, 0.5 in the middle.
      const double r = std::sqrt(1 - (2 * vv - 1) * (2 * vv - 1)) / 2;
      EXPECT_NEAR(d.BallCoordsXZ[2 * v], s * r, 1e-6);
      EXPECT_NEAR(d.BallCoordsXZ[2 * v + 1], -c * r, 1e-6);
      EXPECT_NEAR(d.PipeCoordsXZ[2 * v], s / 2, 1e-6);
      // Here the rows are spaced evenly by angle and not by height. The root equals the sine of
      // that angle, so vv = 0 gives y = 0.5 and radius 0, and vv = 0.5 gives y = 0 and radius 0.5.
      const double q = std::sqrt(1 - std::cos(kPi * vv) * std::cos(kPi * vv)) / 2;
      EXPECT_NEAR(d.BallCoordsXYZ[3 * v + 1], std::cos(kPi * vv) / 2, 1e-6);
      EXPECT_NEAR(d.BallCoordsXYZ[3 * v + 2], -c * q, 1e-6);
      // The half ball covers only a quarter turn from top to bottom, so the radius grows from 0 to
      // 0.5. Its height is shifted to stay centred: 0.25 in the top row, -0.25 in the bottom row.
      const double p = std::sqrt(1 - std::cos(kPi * vv / 2) * std::cos(kPi * vv / 2)) / 2;
      EXPECT_NEAR(d.HalfBallCoordsXYZ[3 * v], s * p, 1e-6);
      EXPECT_NEAR(d.HalfBallCoordsXYZ[3 * v + 1], (std::cos(kPi * vv / 2) - 0.5) / 2, 1e-6);
      // The box is the ball doubled and cut off at half a unit: 0.1 becomes 0.2, while 0.4 becomes
      // 0.5.
      for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(d.QuaderCoordsXYZ[3 * v + i], std::clamp(2.0 * d.BallCoordsXYZ[3 * v + i], -0.5, 0.5), 1e-6);
      // Quad pipe: e = 1, k = 2.
      const double qx = x < 2 ? (x - 1) * 2 : x < 4 ? 2 : x < 6 ? (6 - x - 1) * 2 : -2;
      const double qz = x < 2 ? 2 : x < 4 ? -(x - 2 - 1) * 2 : x < 6 ? -2 : -(8 - x - 1) * 2;
      EXPECT_NEAR(d.QuadPipeCoordsXZ[2 * v], qx, 1e-6) << "x " << x;
      EXPECT_NEAR(d.QuadPipeCoordsXZ[2 * v + 1], qz, 1e-6) << "x " << x;
      // The reference pair is centred on 0, while the texture coordinates run from 0 to 1.
      EXPECT_NEAR(Info(t).RefData.RefCoords[2 * v], u - 0.5, 1e-6);
      EXPECT_NEAR(d.Tex1Coords[2 * v + 1], vv, 1e-6);
      EXPECT_FLOAT_EQ(Vx(t, v).z, 0);
      EXPECT_EQ(Vx(t, v).nz, -1);
      EXPECT_EQ(Vx(t, v).tx, -1);
      EXPECT_EQ(Vx(t, v).biy, -1);
    }
  }
  // Triangle 2q+1's corners 1 and 2 are triangle 2q's corners 2 and 1, in every set.
  for (int32_t q = 0; q < 4; ++q) {
    const float* a = Info(2 * q).Data.Sources();
    const float* b = Info(2 * q + 1).Data.Sources();
    // Each pair is the offset of a set within the run of floats and the number of floats per
    // corner. Three corners follow one another, so {0, 3} covers floats 0 to 8 and the next set
    // starts at 9. The offsets have to move along if a set is added or resized.
    const int32_t sets[][2] = {{0, 3}, {9, 2}, {15, 2}, {21, 2}, {27, 2}, {33, 3}, {42, 3}, {51, 3}, {60, 2}, {66, 3}};
    for (const auto& s : sets)
      for (int32_t k = 0; k < s[1]; ++k) {
        // Compared exactly and not nearly: corners that differ in the last bit could open a gap
        // between the two triangles.
        EXPECT_EQ(b[s[0] + s[1] * 1 + k], a[s[0] + s[1] * 2 + k]) << "set " << s[0];
        EXPECT_EQ(b[s[0] + s[1] * 2 + k], a[s[0] + s[1] * 1 + k]) << "set " << s[0];
      }
    // The eight bytes are two floats: both triangles of a quad share one centre and therefore move
    // together when a modifier reads by quad.
    EXPECT_EQ(0, std::memcmp(Info(2 * q).RefData.QuaderReferencePosCenter, Info(2 * q + 1).RefData.QuaderReferencePosCenter, 8));
  }
}

TEST_F(Mesh, BallAppearanceKeepsTheFlatHeight) {
  TQMT_D3D_ImageValues v;
  v.Appearance = misXZBallXZ;
  // Assigned before Build, because the vertices take their positions from the chosen appearance
  // while the grid is built.
  Image.SetAssigned_Values(v);
  Build(8, 4, 2, 2);
  for (int32_t t = 0; t < 8; ++t)
    for (int32_t k = 0; k < 3; ++k) {
      const TQMT_Image_VertexTriangleData& d = Info(t).Data;
      EXPECT_EQ(Vx(t, k).x, d.BallCoordsXZ[2 * k]);
      EXPECT_EQ(Vx(t, k).y, d.ImageCoordsXYZ[3 * k + 1]);
      EXPECT_EQ(Vx(t, k).z, d.BallCoordsXZ[2 * k + 1]);
    }
}

TEST_F(Mesh, NeighboursOfAThreeByTwoGridAreClampedAtTheEdges) {
  // Quad (1, 1) has index 2 * 1 + 1 = 3 and therefore holds triangles 6 and 7, the pair checked
  // below.
  Build(6, 2, 3, 2, /*ColumnsFirst=*/true);  // quad (a, b) holds triangles 2 (2a + b) and 2 (2a + b) + 1
  auto groups = [&](int32_t t) {
    const int32_t* n = Info(t).NeighboringTrinagleIndexes;
    // Three groups of six, one group for each corner of the triangle.
    return std::vector<int32_t>(n, n + 18);
  };
  // Triangle 0 lies in a corner of the grid, where most of the places around it are outside. Those
  // places repeat numbers from inside the grid, so a reader can follow all eighteen without a
  // test, but it must expect the same triangle more than once.
  EXPECT_EQ(groups(0), (std::vector<int32_t>{0, 0, 0, 1, 0, 0, 1, 4, 1, 4, 5, 0, 0, 1, 2, 2, 2, 0}));
  EXPECT_EQ(groups(6), (std::vector<int32_t>{3, 2, 4, 5, 1, 6, 7, 10, 5, 8, 9, 6, 3, 7, 6, 3, 2, 6}));
  // The second and third groups are the third and second of triangle 6, number for number and in
  // the same order. Sums taken over them come out identical on the two shared corners, rounding
  // included.
  EXPECT_EQ(groups(7), (std::vector<int32_t>{10, 11, 7, 6, 10, 7, 3, 7, 6, 3, 2, 6, 7, 10, 5, 8, 9, 6}));
}

TEST_F(Mesh, DepthPictureRaisesZByItsLowestByte) {
  // The picture is two pixels larger than the tile each way, and corner x reads column x + 1. The
  // corner at x = 4 reads level 100 and gets z = 100 / 255, about 0.392.
  const QImage depth = Gray(10, 6, [](int x, int) { return 20 * x; });
  C.ZImage = TQMT_ImagePixels::Of(&depth);
  Build(8, 4, 2, 2);
  for (int32_t t = 0; t < 8; ++t)
    for (int32_t v = 0; v < 3; ++v) {
      const float x = Info(t).Data.ImageCoordsXYZ[3 * v] + 4;
      EXPECT_NEAR(Vx(t, v).z, 20.0 * (x + 1) / 255.0, 1e-6);
      // The depth is stored in the reference position too, so that it survives when modifiers are
      // applied and taken away again.
      EXPECT_EQ(Vx(t, v).z, Info(t).Data.ReferencePos[3 * v + 2]);
    }
}

// ---- modifiers

class Modifiers : public Mesh {
 protected:
  void SetUp() override {
    Image.FObjectStatus = &Status;
    // Set before Build, which works the factors into the reference pairs; a later change would not
    // reach them.
    Image.FMask1To1FaktorX = Image.FMask1To1FaktorY = 0.5f;  // reference pairs within -0.25 .. 0.25
    Build(16, 16, 8, 8);
  }
  // Fills both ends of the link: the device under Nr in the engine, and the slot by which the
  // object names it. Factor and scales are 1, so a test sees the bare sample.
  void Attach(int32_t Slot, int32_t Nr, TModifierImageTarget Target, const QImage& Picture,
              TModifierImageSource Source = misVertexPos) {
    TLumaVISO_CompleteModifierDeviceStatus& d = Engine.Modifiers[Nr];
    d.S.Target = Target;
    d.S.Source = Source;
    d.S.EffectFactor = 1;
    d.S.Scale = {1, 1};
    Engine.ModifierImages[Nr] = Picture;
    Status.S.SetParametersStatus.UsedModifiers.Modifiers[Slot].Nr = Nr;
    // The count only ever grows here. Attaching to a used slot replaces its device and leaves the
    // count alone.
    Status.S.SetParametersStatus.UsedModifiers.ModifiersCount = std::max(Status.S.SetParametersStatus.UsedModifiers.ModifiersCount, Slot + 1);
  }
  // What the preparation marks at the start of each frame.
  void NewFrame(bool ZDriven) {
    // The first loop wipes all nine targets, then height alone is marked, so anything left from
    // the frame before cannot drive another target.
    for (int32_t t = 0; t < 9; ++t) Image.FUpdated_Target[t] = Image.FIsModificatedTarget[t] = Image.FNeedsToUpdateTarget[t] = false;
    Image.FNeedsToUpdateTarget[otPosZ] = Image.FIsModificatedTarget[otPosZ] = ZDriven;
  }
};

TEST_F(Modifiers, GradientMovesZByTheBilinearSample) {
  // Columns of level 10 x: the sample at pixel coordinate p is 30 (p + 0.5) / 765.
  Attach(0, 10, mitPosZ, Gray(20, 20, [](int x, int) { return 10 * x; }));
  NewFrame(true);
  Image.PrepareModifierData();
  EXPECT_TRUE(Image.FVertexData_Modified);
  for (int32_t t = 0; t < Image.Fimage_TriangleListCount; ++t)
    for (int32_t v = 0; v < 3; ++v) {
      // A 20-pixel picture has a used width of 16, so a reference of -0.25 falls on p = 4 and 0.25
      // on p = 12. At p = 4 the height is 30 * 4.5 / 765, about 0.176.
      const double p = Info(t).RefData.RefCoords[2 * v] * 16.0 + 8;
      EXPECT_NEAR(Vx(t, v).z, 30 * (p + 0.5) / 765, 1e-5) << t << "/" << v;
    }
}

TEST_F(Modifiers, TwoModifiersAddAndRemovingThemRestoresTheReference) {
  const QImage flat = Gray(20, 20, [](int, int) { return 51; });  // 153 / 765 = 0.2
  Attach(0, 10, mitPosZ, flat);
  Attach(1, 11, mitPosZ, flat);
  NewFrame(true);
  Image.PrepareModifierData();
  EXPECT_TRUE(Image.FIsActuallyManipulatedTarget[otPosZ]);
  for (int32_t t = 0; t < Image.Fimage_TriangleListCount; ++t)
    for (int32_t v = 0; v < 3; ++v) EXPECT_NEAR(Vx(t, v).z, 0.4, 1e-6);
  // The two slots stay filled; the count alone decides which of them take part.
  Status.S.SetParametersStatus.UsedModifiers.ModifiersCount = 0;
  // This frame no longer marks height as needing an update. The restore has to come from the
  // memory that the last frame did change it, which is what FIsActuallyManipulatedTarget tells;
  // without that the old offset would stay.
  NewFrame(false);
  Image.PrepareModifierData();
  EXPECT_FALSE(Image.FIsActuallyManipulatedTarget[otPosZ]);
  for (int32_t t = 0; t < Image.Fimage_TriangleListCount; ++t)
    for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(Vx(t, v).z, Info(t).Data.ReferencePos[3 * v + 2]);
}

TEST_F(Modifiers, AnEleventhIsCountedNotComputed) {
  const QImage flat = Gray(20, 20, [](int, int) { return 51; });
  for (int32_t m = 0; m < 10; ++m) Attach(m, 20 + m, mitPosZ, flat);
  // Ten modifiers of 0.2 each give 2.0. The count says eleven, and the loop has to stop at ten
  // instead of following it.
  Status.S.SetParametersStatus.UsedModifiers.ModifiersCount = 11;
  NewFrame(true);
  Image.PrepareModifierData();
  EXPECT_NEAR(Vx(5, 1).z, 2.0, 1e-5);
}

struct TAddressCase {
  TQMT_ImageAddressing Mode;
  // At a pixel centre the bilinear sample takes a single column, so the result names exactly one
  // index.
  float PixelX;  // the sampled pixel coordinate, at a pixel centre
  int32_t Expected;
};
class Addressing : public Modifiers, public testing::WithParamInterface<TAddressCase> {};

TEST_P(Addressing, IndexesOutsideThePictureFold) {
  // Used width 4, one used row; used column k has brightness k / 5.
  const QImage picture = Gray(8, 5, [](int x, int) { return 51 * (x - 1); });
  // The data set is filled by hand instead of by PrepareModifierData, so one sample can be checked
  // without a mesh.
  TQMT_DoCalcModifiers_DataSet& d = Image.FDoCalcModifiers_DataSet[0];
  d.SourceBitmap = TQMT_ImagePixels::Of(&picture);
  d.UsedWidth = 4, d.UsedHeight = 1;
  d.UsedWidthHeightFactor = 1, d.ImageXScale = d.ImageYScale = 1, d.ImageEffectFactor = 1;
  d.ModifierImageAddressing[0] = GetParam().Mode;
  EXPECT_NEAR(Image.SampleModifierImage(0, GetParam().PixelX, 0.5f), GetParam().Expected / 5.0, 1e-6);
}
// With four columns, -2.5 is index -3: mirrored, -1, -2 and -3 become 0, 1 and 2. Wrapped, index 9
// becomes 9 - 2 * 4 = 1, and -1 becomes 3.
INSTANTIATE_TEST_SUITE_P(Modes, Addressing,
                         testing::Values(TAddressCase{iaMirror, -0.5f, 0}, TAddressCase{iaMirror, 4.5f, 3},
                                         TAddressCase{iaMirror, -2.5f, 2}, TAddressCase{iaWrap, -0.5f, 3},
                                         TAddressCase{iaWrap, 4.5f, 0}, TAddressCase{iaWrap, 9.5f, 1},
                                         TAddressCase{iaClamp, -0.5f, 0}, TAddressCase{iaClamp, 4.5f, 3},
                                         TAddressCase{iaClamp, 2.5f, 2}));

TEST_F(Modifiers, TinyPicturesAndZeroScaleSampleSafely) {
  // A 4 x 4 picture has no used area; scale 0 pushes the coordinates a million times out.
  Attach(0, 10, mitPosZ, Gray(4, 4, [](int, int) { return 200; }));
  // Wrapping folds an index by the used width. Here that width is 0, so the empty area has to be
  // caught before any division by it.
  Engine.Modifiers[10].S.ImageAddressing[0] = Engine.Modifiers[10].S.ImageAddressing[1] = iaWrap;
  Engine.Modifiers[10].S.Scale = {0, 0};
  NewFrame(true);
  Image.PrepareModifierData();
  // The reciprocal of scale 0 is replaced by a million, which keeps the coordinates finite.
  EXPECT_EQ(Image.FDoCalcModifiers_DataSet[0].ImageXScale, 1000000.0f);
  // With no used area the sample is 0, although every pixel of the picture has level 200.
  for (int32_t t = 0; t < Image.Fimage_TriangleListCount; ++t) EXPECT_EQ(Vx(t, 0).z, 0);

  // A real picture with scale 0 and clamping reads the edge pixel away from the centre.
  Attach(0, 11, mitPosZ, Gray(20, 20, [](int x, int) { return x <= 1 ? 0 : x >= 16 ? 255 : 100; }));
  Engine.Modifiers[11].S.Scale = {0, 0};
  NewFrame(true);
  Image.PrepareModifierData();
  for (int32_t t = 0; t < Image.Fimage_TriangleListCount; ++t)
    for (int32_t v = 0; v < 3; ++v) {
      // Times a million, any reference left of the centre lands beyond the first column and any
      // one right of it beyond the last. Exactly 0 stays in the middle and is left unchecked.
      const float u = Info(t).RefData.RefCoords[2 * v];
      if (u < 0) EXPECT_EQ(Vx(t, v).z, 0);
      if (u > 0) EXPECT_FLOAT_EQ(Vx(t, v).z, 1);
    }
  // Moved far out, the pixel coordinates pass the integer range before they are clamped.
  Engine.Modifiers[11].S.Pos = {-1000, 0};
  NewFrame(true);
  Image.PrepareModifierData();
  for (int32_t t = 0; t < Image.Fimage_TriangleListCount; ++t)
    for (int32_t v = 0; v < 3; ++v) EXPECT_FLOAT_EQ(Vx(t, v).z, 1);
}

struct TSourceCase {
  TModifierImageSource Source;
  TModifierImageTarget Target;
};
class FourWorkers : public Modifiers, public testing::WithParamInterface<TSourceCase> {};

TEST_P(FourWorkers, EqualTheSerialRunBitForBit) {
  Attach(0, 10, GetParam().Target, Gray(36, 36, [](int x, int y) { return (x * 7 + y * 13) % 256; }), GetParam().Source);
  Attach(1, 11, GetParam().Target, Gray(20, 20, [](int x, int y) { return x * y; }), GetParam().Source);
  // Rebuilds the grid first, so both runs start from the same vertices and the second does not
  // build on the first one's result.
  auto run = [&](int32_t Threads) {
    Engine.Threads = Threads;
    Image.SetupTriangleGrid(16, 16, 8, 8);
    Build(16, 16, 8, 8);
    for (int32_t t = 0; t < 9; ++t) Image.FUpdated_Target[t] = false;
    // All targets are marked, so each target a case names is calculated whatever it is.
    for (int32_t t = 0; t < 9; ++t) Image.FNeedsToUpdateTarget[t] = Image.FIsModificatedTarget[t] = true;
    Image.PrepareModifierData();
    Image.CalcNormalVectors();
    // Returns a copy of the vertices; the next run overwrites the list itself.
    return Image.FObjectTriangleList_CPU;
  };
  const auto serial = run(1);
  const int32_t parallelBefore = Engine.ParallelRuns;
  const auto parallel = run(4);
  // Proves that the second run did split its work. Otherwise two serial runs would be compared and
  // would agree trivially.
  EXPECT_GT(Engine.ParallelRuns, parallelBefore);
  ASSERT_EQ(serial.size(), parallel.size());
  // Compares bytes, so even a different order of additions in one vertex would show up.
  EXPECT_EQ(0, std::memcmp(serial.data(), parallel.data(), serial.size() * sizeof(serial[0])));
}
INSTANTIATE_TEST_SUITE_P(Sources, FourWorkers,
                         testing::Values(TSourceCase{misVertexPos, mitPosXYZ}, TSourceCase{misXYZBallXYZ, mitPosXYZ},
                                         TSourceCase{misXZPipeZ, mitPosZ}, TSourceCase{misTriangleCenterPos, mitPosXY},
                                         TSourceCase{misQuaderCenterPos, mitTex0UV},
                                         TSourceCase{misXYZExplodeTriangles, mitPosXYZ},
                                         TSourceCase{misXYZExplodeQuaders, mitPosZ},
                                         TSourceCase{misXYZExplodeVertexes, mitPosXZ}));

// ---- mask coordinates

TEST_F(Mesh, MaskScaleFollowsTheOneToOneFactors) {
  Image.FObjectStatus = &Status;
  Build(8, 4, 2, 2);
  for (TLumaVISO_MaskConfiguration& m : Status.S.FadeParametersStatus.MaskConfig) m.Scaling = {1, 1};
  for (int32_t& n : Status.S.SetParametersStatus.UsedMaskCoords_Nr) n = -1;
  Image.FUsed_AspectRatio[1] = 2;
  // Set after Build, so the reference pairs keep their full range of -0.5 to 0.5 and the factors
  // act through the stage's scale alone.
  Image.FMask1To1FaktorX = 1.5f;
  Image.FMask1To1FaktorY = 1;
  for (bool& f : Image.FNeedsToCalcTextureCoords) f = true;
  Image.CalcMaskCoords();
  // The two scales stand in the ratio of the aspect: 1.5 / 0.75 = 2.
  EXPECT_FLOAT_EQ(Image.FDoCalcMaskCoords_PerStage_DataSet[1].ScaleX, 1.5f);
  EXPECT_FLOAT_EQ(Image.FDoCalcMaskCoords_PerStage_DataSet[1].ScaleY, 0.75f);
  for (bool f : Image.FNeedsToCalcTextureCoords) EXPECT_FALSE(f);
  EXPECT_TRUE(Image.FUpdated_Target[otTex1V]);
  for (int32_t t = 0; t < 8; ++t)
    for (int32_t v = 0; v < 3; ++v) {
      // Level 0 at default settings keeps the picture's coordinates.
      EXPECT_EQ(Vx(t, v).tu, Info(t).Data.Tex0Coords[2 * v]);
      // The division is centred on 0.5: a reference of -0.5 gives -0.5 / 1.5 + 0.5, about 0.167,
      // across and -0.5 / 0.75 + 0.5, about -0.167, down. Values outside 0..1 are expected and are
      // not clamped.
      EXPECT_NEAR(Vx(t, v).tu1, Info(t).RefData.RefCoords[2 * v] / 1.5 + 0.5, 1e-6);
      EXPECT_NEAR(Vx(t, v).tv1, Info(t).RefData.RefCoords[2 * v + 1] / 0.75 + 0.5, 1e-6);
    }
  // The upload list has to follow the CPU list within the same call. There are 8 triangles of 228
  // bytes, or three vertices of 76 bytes each.
  EXPECT_EQ(0, std::memcmp(Image.FObjectTriangleList_GPU.data(), Image.FObjectTriangleList_CPU.data(), 8 * 228));
}

TEST_F(Mesh, PipelineOperationWritesOnlyTheTextureMatrix) {
  Image.FObjectStatus = &Status;
  Build(8, 4, 2, 2);
  for (TLumaVISO_MaskConfiguration& m : Status.S.FadeParametersStatus.MaskConfig) m.Scaling = {2, 1};
  for (int32_t& n : Status.S.SetParametersStatus.UsedMaskCoords_Nr) n = -1;
  // With this operation the coordinates come from the pipeline and not from the vertices, so the
  // level's settings can act only through its matrix.
  Status.S.SetParametersStatus.TexCoordOp[2] = 3;
  Status.S.FadeParametersStatus.MaskConfig[2].Rotation = 90;
  const auto before = Image.FObjectTriangleList_CPU;
  Image.CalcMaskCoords();
  EXPECT_EQ(0, std::memcmp(before.data(), Image.FObjectTriangleList_CPU.data(), before.size() * 228));
  const TD3DXMatrix& m = Image.FTexMatrix_NoDrawer[2];
  EXPECT_NEAR(m._(1, 1), 0, 1e-6);       // cos 90 / 2
  EXPECT_NEAR(m._(1, 2), -1, 1e-6);      // sin -90
  EXPECT_NEAR(m._(2, 1), 0.5, 1e-6);     // -sin / 2
  // Level 0 has the same scaling of (2, 1) but no such operation, and its matrix stays the
  // identity.
  EXPECT_TRUE(Matrix_Equal(Image.FTexMatrix_NoDrawer[0], Matrix_Identity()));
  // The software scale stays 1, because the 2 already stands in the matrix.
  EXPECT_EQ(Image.FDoCalcMaskCoords_PerStage_DataSet[2].ScaleX, 1);
}

// A level's mask-coordinate device adds its position and rotation to the level's own and
// multiplies its scale in: the same matrix as the summed settings without a device.
TEST_F(Mesh, AMaskCoordinateDeviceCombinesWithTheLevelsOwnSettings) {
  Image.FObjectStatus = &Status;
  Build(8, 4, 2, 2);
  for (int32_t& n : Status.S.SetParametersStatus.UsedMaskCoords_Nr) n = -1;
  Status.S.SetParametersStatus.TexCoordOp[1] = 3;
  TLumaVISO_MaskConfiguration& mc = Status.S.FadeParametersStatus.MaskConfig[1];
  mc.Position = {0.1f, 0.2f}, mc.Scaling = {2, 1}, mc.Rotation = 10;
  Status.S.SetParametersStatus.UsedMaskCoords_Nr[1] = 4;
  // CalcMaskCoords takes the device's values from the object's own status, so they are set there
  // and not in the engine.
  Status.Actual_MaskCoordsDeviceStatus[1].Pos = {0.15f, -0.1f};
  Status.Actual_MaskCoordsDeviceStatus[1].Scale = {1.5f, 3};
  Status.Actual_MaskCoordsDeviceStatus[1].Rotation = 20;
  Image.CalcMaskCoords();
  // Copied, since the second calculation writes to the same matrix.
  const TD3DXMatrix withDevice = Image.FTexMatrix_NoDrawer[1];
  Status.S.SetParametersStatus.UsedMaskCoords_Nr[1] = -1;
  // The sums written out: 0.1 + 0.15 and 0.2 - 0.1 for the position, 2 * 1.5 and 1 * 3 for the
  // scale, 10 + 20 for the rotation.
  mc.Position = {0.25f, 0.1f}, mc.Scaling = {3, 3}, mc.Rotation = 30;
  Image.CalcMaskCoords();
  for (int32_t r = 1; r <= 4; ++r)
    for (int32_t c = 1; c <= 4; ++c) EXPECT_NEAR(withDevice._(r, c), Image.FTexMatrix_NoDrawer[1]._(r, c), 1e-5) << r << c;
  // Rules out that the two matrices agree only because neither call wrote anything.
  EXPECT_FALSE(Matrix_Equal(withDevice, Matrix_Identity()));
}

// ---- normals

TEST_F(Mesh, FlatInvertedPictureGetsOneFrame) {
  Image.FObjectStatus = &Status;
  Build(8, 4, 2, 2);
  // A Z scale of 0 marks the picture as flat, so every vertex can have the same frame, exact to
  // the bit.
  Status.S.Scale = {1, 1, 0};
  Status.S.SetParametersStatus.UsedLights.InvertNormalVectors = true;
  Image.CalcNormalVectors();
  for (const TQMT_Image_Triangle& t : Image.FObjectTriangleList_CPU)
    for (const TQMT_3DMesh_Vertex_NTB& v : t.V) {
      EXPECT_EQ(v.nx, 0); EXPECT_EQ(v.ny, 0); EXPECT_EQ(v.nz, -1);
      EXPECT_EQ(v.tx, -1); EXPECT_EQ(v.ty, 0); EXPECT_EQ(v.tz, 0);
      EXPECT_EQ(v.bix, 0); EXPECT_EQ(v.biy, -1); EXPECT_EQ(v.biz, 0);
    }
}

TEST_F(Mesh, SmoothNormalsAgreeOnSharedCornersAndFlatLightsPerFace) {
  Image.FObjectStatus = &Status;
  // The level grows with the square of x, so neighbouring faces tilt differently and smoothing has
  // something to even out.
  const QImage depth = Gray(12, 8, [](int x, int y) { return (x * x + 3 * y) * 3; });
  C.ZImage = TQMT_ImagePixels::Of(&depth);
  Build(8, 4, 4, 2);
  Status.S.Scale = {1, 1, 1};
  Image.CalcNormalVectors();
  for (int32_t q = 0; q < Image.Fimage_TriangleListCount / 2; ++q) {
    // Nine floats from nx on must match bit for bit; otherwise the light would show a seam along
    // the quad's diagonal.
    EXPECT_EQ(0, std::memcmp(&Vx(2 * q + 1, 1).nx, &Vx(2 * q, 2).nx, 9 * 4)) << q;
    EXPECT_EQ(0, std::memcmp(&Vx(2 * q + 1, 2).nx, &Vx(2 * q, 1).nx, 9 * 4)) << q;
  }
  // Averaged vectors are shorter than the ones they came from, so this also checks that they are
  // brought back to length 1.
  for (const TQMT_Image_Triangle& t : Image.FObjectTriangleList_CPU)
    for (const TQMT_3DMesh_Vertex_NTB& v : t.V) EXPECT_NEAR(std::hypot(v.nx, v.ny, v.nz), 1, 1e-5);
  Status.S.SetParametersStatus.UsedLights.FlatLights = true;
  Image.CalcNormalVectors();
  for (int32_t t = 0; t < Image.Fimage_TriangleListCount; ++t) {
    // With flat lights the corners of a triangle no longer share with their neighbours; all three
    // take the face's own vector.
    EXPECT_EQ(0, std::memcmp(&Vx(t, 0).nx, &Vx(t, 1).nx, 9 * 4));
    EXPECT_EQ(Vx(t, 2).nz, Info(t).FaceNormalVector.z);
  }
}

// ---- lights

class Lights : public Mesh {
 protected:
  void SetUp() override { Image.FObjectStatus = &Status; }
  // Names light Nr in the given slot and returns the engine's own record, so a test can go on
  // changing the light between two PrepareLights calls. Like Attach, it only ever raises the
  // count.
  TLumaVISO_DuzevDeviceStatus& Light(int32_t Slot, int32_t Nr) {
    Status.S.SetParametersStatus.UsedLights.Lights[Slot].Nr = Nr;
    Status.S.SetParametersStatus.UsedLights.LightsCount = std::max(Status.S.SetParametersStatus.UsedLights.LightsCount, Slot + 1);
    TLumaVISO_DuzevDeviceStatus& s = Engine.Lights[Nr].S;
    s.Range = 100;
    s.ConnectedToObject_Nr = -1;
    return s;
  }
};

TEST_F(Lights, ConesAttenuationsAndRangeAreBounded) {
  TLumaVISO_DuzevDeviceStatus& s = Light(0, 5);
  s.DuzevType = ltSpot;
  s.Phi = 200;
  s.Theta = 250;
  s.Range = 1e18f;
  // The scaling is found under the light's own number, 5, and multiplies the range: 1e18 * 10 is
  // over the limit and is cut to 1.8439089e18, while 50 later gives 500.
  Engine.Objects[5].Actual_UserWorldScaling = 10;
  Image.PrepareLights(false);
  const TQMT_D3D_DuzevData& d = Image.FDuzev[0].DuzevDataD3D;
  EXPECT_EQ(d._Type, dkSpot);
  // The outer cone stops at 180 degrees and the inner one at the outer, so 200 and 250 both end up
  // as pi.
  EXPECT_EQ(d.Phi, 3.1415927f);
  EXPECT_EQ(d.Theta, d.Phi);
  EXPECT_EQ(d.Range, 1.8439089e18f);
  EXPECT_EQ(s.Attenuation0, 0.00001f);  // written back into the light's status
  EXPECT_EQ(d.Attenuation0, 0.00001f);
  // Attenuation0 has to be set back to 0, because the first call wrote its small value into this
  // record. With Attenuation1 at 0.5 the sum is no longer zero, and the 0 is kept.
  s.Phi = 60, s.Theta = 30, s.Range = 50, s.Attenuation1 = 0.5f, s.Attenuation0 = 0;
  Image.PrepareLights(false);
  EXPECT_NEAR(d.Phi, kPi / 3, 1e-6);
  EXPECT_NEAR(d.Theta, kPi / 6, 1e-6);
  EXPECT_EQ(d.Range, 500);
  EXPECT_EQ(d.Attenuation0, 0);
}

TEST_F(Lights, EightAtMostAndBadNumbersLeaveEmptyEntries) {
  for (int32_t i = 0; i < 8; ++i) Light(i, 10 + i);
  Status.S.SetParametersStatus.UsedLights.LightsCount = 9;
  Image.PrepareLights(false);
  EXPECT_EQ(Image.FLights_Count, 8);
  // -1 names no light and 300 is out of range. Neither counts, which leaves six.
  Status.S.SetParametersStatus.UsedLights.Lights[1].Nr = -1;
  Status.S.SetParametersStatus.UsedLights.Lights[2].Nr = 300;
  Image.PrepareLights(false);
  EXPECT_EQ(Image.FLights_Count, 6);
  EXPECT_EQ(Image.FDuzev[1].DuzevDataD3D._Type, dkNone);
  EXPECT_EQ(Image.FDuzev[2].DuzevDataD3D._Type, dkNone);
  // The entries are not closed up: the light in slot 3 stays in entry 3. A count of six therefore
  // does not mean that the first six entries are the filled ones.
  EXPECT_EQ(Image.FDuzev[3].DuzevDataD3D._Type, dkPoint);
}

TEST_F(Lights, EntryBytesStandAtTheirOffsets) {
  TLumaVISO_DuzevDeviceStatus& s = Light(0, 7);
  s.DuzevType = ltSpot;
  s.CastsShadows = 1;
  s.Position = {1, 2, 3};
  s.Phi = 90, s.Theta = 60;
  s.Attenuation2 = 0.25f;
  s.DiffuseColor = {0.5f, 0.25f, 0.125f, 1};
  s.ShaderlightVar[0] = 7, s.ShaderlightVar[19] = 9;
  Image.FHasActiveTechnique = true;
  Image.PrepareLights(false);
  // Must stop the test on a wrong size, since the reads below go to fixed offsets in this memory.
  ASSERT_EQ(Image.FD3D12Obj_ConstantBuffer_Lights.size(), 11904u);
  const uint8_t* e = Image.FD3D12Obj_ConstantBuffer_Lights.data();
  // Copies the bytes out instead of casting the pointer, which would break the language's aliasing
  // rules.
  auto i32 = [&](size_t o) { int32_t v; std::memcpy(&v, e + o, 4); return v; };
  auto f32 = [&](size_t o) { float v; std::memcpy(&v, e + o, 4); return v; };
  EXPECT_EQ(i32(0), 2);
  EXPECT_EQ(i32(16), -1);
  EXPECT_EQ(i32(32), 0);
  EXPECT_EQ(f32(48), 1); EXPECT_EQ(f32(52), 2); EXPECT_EQ(f32(56), 3);
  EXPECT_EQ(f32(72), 1);  // direction (0, 0, 1)
  EXPECT_EQ(f32(96), 0.5f); EXPECT_EQ(f32(100), 0.25f);
  EXPECT_EQ(f32(128), 100);
  EXPECT_EQ(f32(152), 0.25f);
  // The cones are stored as cosines of half the angle: 60 degrees gives cos 30, about 0.866, and
  // 90 gives cos 45, about 0.707. The narrower cone has the larger number.
  EXPECT_NEAR(f32(160), std::cos(kPi / 6), 1e-6);
  EXPECT_NEAR(f32(164), std::cos(kPi / 4), 1e-6);
  EXPECT_EQ(i32(176), -1);
  TD3DXMatrix m;
  std::memcpy(&m, e + 224, 64);
  EXPECT_TRUE(Matrix_Equal(m, Image.FDuzev[0].DuzevWorldViewProjectionMatrix[0]));
  EXPECT_EQ(f32(672), 7);
  // Each variable takes 16 bytes although it is a single float, so the last one, 19, stands at 672
  // + 304 = 976. Packed tightly it would be at 748.
  EXPECT_EQ(f32(672 + 16 * 19), 9);
  EXPECT_EQ(Image.FEnhanced_iNumLights, 1);
  EXPECT_EQ(Image.FUsed_DrawnTexStages, 1);
}

}  // namespace
