// A loaded picture object's preparation carries a position modifier into its GPU vertex buffer
// in the same call, with the normals recomputed for the moved mesh; which modifiers are computed
// again, and which move the faces so that their normals change.
#include "ImageLoadFixture.h"

#include <cmath>
#include <cstring>

namespace {

using lvtest::ImageLoad;

constexpr int32_t kModifier = 10;

class PrepareUpload : public ImageLoad {
 protected:
  void TearDown() override {
    if (Image && Image->FObjectLoaded) {
      Image->Assign_Nil();
      WaitFor([&] { return !Image->FObjectLoaded; });
    }
    ImageLoad::TearDown();
  }
  // A 64 x 64 picture as one tile of 4 x 4 sub-quads.
  void Load() {
    Object.S.Scale = {1, 1, 1};  // a flat z scale would keep the normals flat
    ASSERT_NO_FATAL_FAILURE(Picture(64, 64));
    TQMT_D3D_ImageValues v;
    v.Image[0] = Bitmap.get();
    v.ImageTextureSize_Square[0] = 64;
    v.TextureFormat[0] = 87;
    v.ImageMipmapCount[0] = 1;
    v.NumSubQuadersPerTextureX = v.NumSubQuadersPerTextureY = 4;
    v.ImageWorldAspectRatio = 1;
    Image->SetNext_Values(v);
    ASSERT_TRUE(WaitFor([&] { return Image->FObjectLoaded && Logged(QStringLiteral("OK (DONE in ")); }))
        << lvtest::CapturedLines().join(QLatin1Char('\n')).toStdString();
  }
  // Modifier Nr in Slot, marked as changed.
  void Attach(int32_t Slot, int32_t Nr, TModifierImageTarget Target, TModifierImageSource Source,
              const QImage& Picture, float Scale = 1) {
    TLumaVISO_CompleteModifierDeviceStatus& d = Engine.Modifiers[Nr];
    d.S.Target = Target;
    d.S.Source = Source;
    d.S.EffectFactor = 1;
    d.S.Scale = {Scale, Scale};
    Engine.ModifierImages[Nr] = Picture;
    TQMT_ModifiersArray& used = Object.S.SetParametersStatus.UsedModifiers;
    used.Modifiers[Slot].Nr = Nr;
    used.ModifiersCount = std::max(used.ModifiersCount, Slot + 1);
    Object.Actual_ModifiersStatusChanged[Slot] = true;
  }
  static QImage Grey(const std::function<int(int x)>& Level) {
    QImage im(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) im.setPixel(x, y, qRgba(Level(x), Level(x), Level(x), 255));
    return im;
  }
  // A horizontal grey ramp on z. At scale 2 the picture's middle half covers the object, so
  // no sample reaches an edge and the moved mesh stays one tilted plane.
  void AttachRampOnZ() {
    Attach(0, kModifier, mitPosZ, misVertexPos, Grey([](int x) { return 2 * x + 40; }), 2);
  }
  // Displacement of z (Coordinate 2) or y (1) of every vertex from its reference, when they all agree.
  double Moved(int Coordinate) {
    double d = NAN;
    for (size_t t = 0; t < Image->FObjectTriangleList_CPU.size(); ++t)
      for (int v = 0; v < 3; ++v) {
        const double m = double((&Image->FObjectTriangleList_CPU[t].V[v].x)[Coordinate]) -
                         Image->FObjectTriangleList_AdditionalInfos[t].Data.ReferencePos[3 * v + Coordinate];
        if (std::isnan(d)) d = m;
        if (std::fabs(m - d) > 1e-5) return NAN;
      }
    return d;
  }
  std::vector<TQMT_Image_Triangle> GPUTriangles() {
    const size_t n = size_t(Image->Fimage_TriangleListCount);
    const std::vector<uint8_t> bytes = lvtest::ReadBuffer(
        *R, Image->FObjectTriangleListVertexBuffer.VertexBuffer.Resource(), n * sizeof(TQMT_Image_Triangle));
    std::vector<TQMT_Image_Triangle> out(n);
    if (bytes.size() != n * sizeof(TQMT_Image_Triangle)) return {};
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
  }
};

double Dot(double ax, double ay, double az, double bx, double by, double bz) {
  return ax * bx + ay * by + az * bz;
}

TEST_F(PrepareUpload, APositionModifierReachesTheVertexBufferWithItsNormalsInOnePreparation) {
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_GT(Image->Fimage_TriangleListCount, 0);
  const int32_t uploads = Image->FVertexBufferUploads;
  // Unchanged, nothing goes up.
  ASSERT_TRUE(Image->PrepareDrawing(false, false));
  EXPECT_EQ(Image->FVertexBufferUploads, uploads);

  AttachRampOnZ();
  ASSERT_TRUE(Image->PrepareDrawing(false, false));
  EXPECT_EQ(Image->FVertexBufferUploads, uploads + 1);
  const std::vector<TQMT_Image_Triangle> gpu = GPUTriangles();
  ASSERT_EQ(gpu.size(), size_t(Image->Fimage_TriangleListCount));

  // z moved by the ramp: a linear function of x that is not zero, x and y where they were.
  auto moved = [&](size_t t, int v) {
    return double(gpu[t].V[v].z) - Image->FObjectTriangleList_AdditionalInfos[t].Data.ReferencePos[3 * v + 2];
  };
  size_t far = 0;
  for (size_t t = 0; t < gpu.size(); ++t)
    if (gpu[t].V[0].x > gpu[far].V[0].x) far = t;
  ASSERT_GT(gpu[far].V[0].x, gpu[0].V[0].x);
  const double slope = (moved(far, 0) - moved(0, 0)) / (gpu[far].V[0].x - gpu[0].V[0].x);
  const double offset = moved(0, 0) - slope * gpu[0].V[0].x;
  EXPECT_GT(std::fabs(slope), 0.1);
  for (size_t t = 0; t < gpu.size(); ++t) {
    const float* ref = Image->FObjectTriangleList_AdditionalInfos[t].Data.ReferencePos;
    for (int v = 0; v < 3; ++v) {
      const TQMT_3DMesh_Vertex_NTB& p = gpu[t].V[v];
      EXPECT_FLOAT_EQ(p.x, ref[3 * v]) << t << "/" << v;
      EXPECT_FLOAT_EQ(p.y, ref[3 * v + 1]) << t << "/" << v;
      EXPECT_NEAR(p.z - ref[3 * v + 2], slope * p.x + offset, 1e-4) << t << "/" << v;
    }
    // Every normal is the tilted plane's: of unit length and across both edges of its face.
    const TQMT_3DMesh_Vertex_NTB* q = gpu[t].V;
    const double e1[3] = {q[1].x - q[0].x, q[1].y - q[0].y, q[1].z - q[0].z};
    const double e2[3] = {q[2].x - q[0].x, q[2].y - q[0].y, q[2].z - q[0].z};
    for (int v = 0; v < 3; ++v) {
      const TQMT_3DMesh_Vertex_NTB& n = q[v];
      EXPECT_NEAR(Dot(n.nx, n.ny, n.nz, n.nx, n.ny, n.nz), 1.0, 1e-4) << t << "/" << v;
      EXPECT_NEAR(Dot(n.nx, n.ny, n.nz, e1[0], e1[1], e1[2]), 0.0, 1e-4) << t << "/" << v;
      EXPECT_NEAR(Dot(n.nx, n.ny, n.nz, e2[0], e2[1], e2[2]), 0.0, 1e-4) << t << "/" << v;
    }
  }
}

// Flat pictures: 51 / 255 = 0.2 on z from the triangle centres, then 102 / 255 = 0.4 on y and z
// from the corners. Only the first changes later: the second, on a component the first moves,
// is computed again on top of it, and as it moves corners the normals are made again too.
TEST_F(PrepareUpload, AChangedModifierRecomputesTheLaterOnesOnItsComponents) {
  ASSERT_NO_FATAL_FAILURE(Load());
  Attach(0, 10, mitPosZ, misTriangleCenterPos, Grey([](int) { return 51; }));
  Attach(1, 11, mitPosYZ, misVertexPos, Grey([](int) { return 102; }));
  ASSERT_TRUE(Image->PrepareDrawing(false, false));
  EXPECT_NEAR(Moved(2), 0.6, 1e-5);
  EXPECT_NEAR(Moved(1), 0.4, 1e-5);
  for (bool& changed : Object.Actual_ModifiersStatusChanged) changed = false;
  ASSERT_TRUE(Image->PrepareDrawing(false, false));
  const int32_t uploads = Image->FVertexBufferUploads, normals = R->TotalNormalCalculationsCount;
  Object.Actual_ModifiersStatusChanged[0] = true;
  ASSERT_TRUE(Image->PrepareDrawing(false, false));
  EXPECT_EQ(Image->FVertexBufferUploads, uploads + 1);
  EXPECT_NEAR(Moved(2), 0.6, 1e-5);  // 0.2 alone when the second stayed out
  EXPECT_NEAR(Moved(1), 0.4, 1e-5);
  EXPECT_GT(R->TotalNormalCalculationsCount, normals);
}

struct TNormalCase {
  const char* Name;
  TModifierImageTarget Target;
  TModifierImageSource Source;
  bool Normals;
};
class ModifiedNormals : public PrepareUpload, public testing::WithParamInterface<TNormalCase> {};

// Moved corners tilt the faces; a centre source moves whole faces, a texture target no position.
TEST_P(ModifiedNormals, AreRecomputedOnlyWhenTheCornersMove) {
  ASSERT_NO_FATAL_FAILURE(Load());
  const int32_t normals = R->TotalNormalCalculationsCount, uploads = Image->FVertexBufferUploads;
  Attach(0, kModifier, GetParam().Target, GetParam().Source, Grey([](int x) { return 2 * x + 40; }), 2);
  ASSERT_TRUE(Image->PrepareDrawing(false, false));
  EXPECT_EQ(Image->FVertexBufferUploads, uploads + 1);
  EXPECT_EQ(R->TotalNormalCalculationsCount > normals, GetParam().Normals);
}
INSTANTIATE_TEST_SUITE_P(Sources, ModifiedNormals,
                         testing::Values(TNormalCase{"CornersOnZ", mitPosZ, misVertexPos, true},
                                         TNormalCase{"TriangleCentres", mitPosZ, misTriangleCenterPos, false},
                                         TNormalCase{"QuadCentres", mitPosXYZ, misQuaderCenterPos, false},
                                         TNormalCase{"TextureU", mitTex0U, misVertexPos, false}),
                         [](const testing::TestParamInfo<TNormalCase>& i) {
                           return std::string(i.param.Name);
                         });

}  // namespace
