// A model file the test writes, loaded by an image object and drawn in the head pass on lavapipe
// (validation on): the object poses it each frame on the GPU at the frame's clock, draws each
// part in its own material's colour or texture, and gives the model's resources back on unloading.
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/objects/QMT_D3D_Image.h"
#include "render/objects/QMT_Object_Drawer.h"
#include "render/objects/QMT_Renderer_3DModel.h"
#include "render/shaders/QMT_D3D12_Shader_Manager.h"
#include "render/shaders/QMT_D3D12_Shader_UserObject.h"

#include "DrawnObjectFixture.h"
#include "ImageObjectFakes.h"
#include "RendererFixture.h"
#include "TablePreset.h"
#include "Techniques.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

using namespace lvtest;

struct TRGBA {
  int r, g, b;
};
constexpr TRGBA kBackground = {0, 0, 0};
// The four quadrants of the texture: top left, top right, bottom left, bottom right.
constexpr TRGBA kQuadrant[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

// The adapter table of the renderer's start, the test's own textures, and the objects' model
// passes as real techniques of a shader manager on the test's device.
struct TModelFactory final : IQMT_RendererSubsystemFactory {
  TManagerFactory Table;
  TechniqueFactory Textures;
  TQMT_D3D12_Shader_Manager* Manager = nullptr;
  TQMT_Renderer_OwnedObject* CreateOwned(TQMT_D3D_Renderer* R, TQMT_RendererOwnedKind Kind) override {
    return Table.CreateOwned(R, Kind);
  }
  IQMT_D3D12_Shader_Manager* CreateShaderManager(TQMT_D3D_Renderer*) override { return nullptr; }
  IQMT_D3D12_ShaderTechnique_UserObject* CreateTechnique(TQMT_D3D_Renderer* R, IQMT_D3D12_Shader_Manager* M,
                                                         const QString& Name) override {
    if (IQMT_D3D12_ShaderTechnique_UserObject* t = Textures.CreateTechnique(R, M, Name)) return t;
    return Manager ? new TQMT_D3D12_ShaderTechnique_UserObject(Manager, Name) : nullptr;
  }
};

class Model3DImage : public DrawnObjectFixture {
 protected:
  static void SetUpTestSuite() {
    SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
    QString Why;
    ASSERT_TRUE(ORV_Renderer_Tools_Dll_Load(Why)) << Why.toStdString();
  }
  void SetUp() override {
    StartRenderer(Factory,
                  {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget,
                   &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_ObjectDraw_Default,
                   &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_Quad_Blur},
                  true);
    if (HasFatalFailure()) return;
    FSavedRenderer = GlobalRenderer.exchange(R.get());
    Manager = std::make_unique<TQMT_D3D12_Shader_Manager>(R.get());
    Manager->Shaders_Init(R->FD3D12_Device.get());
    Factory.Manager = Manager.get();
    MakeDrawnObject();
  }
  void TearDown() override {
    if (HasFailure())
      for (const QString& l : CapturedLines()) printf("LOG %s\n", qPrintable(l));
    UnmakeDrawnObject();
    Factory.Manager = nullptr;
    Manager.reset();
    if (R) GlobalRenderer = FSavedRenderer;
    IdleRendererFixture::TearDown();
    SetRendererSubsystemFactory(nullptr);
  }
  // Name.obj (which names Name.mtl) and Name.mtl in the test's folder.
  QString WriteModel(const QString& Name, const QByteArray& Obj, const QByteArray& Mtl) {
    const QString obj = Dir.filePath(Name + QStringLiteral(".obj"));
    QFile o(obj), m(Dir.filePath(Name + QStringLiteral(".mtl")));
    EXPECT_TRUE(o.open(QIODevice::WriteOnly) && m.open(QIODevice::WriteOnly));
    o.write("mtllib " + Name.toUtf8() + ".mtl\n" + Obj);
    m.write(Mtl);
    return obj;
  }
  // A quad of half the view's width around the centre, in one material.
  QString WriteQuad(const QString& Material) {
    return WriteModel(QStringLiteral("quad"),
                      "usemtl Look\n"
                      "v -0.25 -0.25 0\nv 0.25 -0.25 0\nv 0.25 0.25 0\nv -0.25 0.25 0\n"
                      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
                      "f 1/1/1 2/2/1 3/3/1 4/4/1\n",
                      ("newmtl Look\n" + Material + "\n").toUtf8());
  }
  void Load(const QString& File) {
    TQMT_D3D_ImageValues v;
    v.LayoutType = lvlt3DModel;
    v.ThreeDeeModelFile = File;
    v.ImageWorldAspectRatio = 1;
    Image->SetNext_Values(v);
    ASSERT_TRUE(WaitFor([&] { return Loaded(Image); }))
        << CapturedLines().join(QLatin1Char('\n')).toStdString();
    ASSERT_NE(Image->Model_3D(), nullptr);
    ASSERT_TRUE(Image->Model_3D()->LoadedAndPrepared());
  }
  // Every frame of these tests runs at a clock, 0 unless given.
  std::vector<uint8_t> DrawnFrame(double ClockS = 0) { return DrawnObjectFixture::DrawnFrame(ClockS); }
  static TRGBA At(const std::vector<uint8_t>& Px, int X, int Y) {
    const size_t i = (size_t(Y) * 64 + size_t(X)) * 4;
    if (i + 3 >= Px.size()) return {-1, -1, -1};
    return {Px[i], Px[i + 1], Px[i + 2]};
  }
  static bool Near(TRGBA A, TRGBA B) {
    return std::abs(A.r - B.r) <= 2 && std::abs(A.g - B.g) <= 2 && std::abs(A.b - B.b) <= 2;
  }
  void Expect(const std::vector<uint8_t>& Px, int X, int Y, TRGBA C) {
    const TRGBA p = At(Px, X, Y);
    EXPECT_TRUE(Near(p, C)) << X << "," << Y << ": " << p.r << " " << p.g << " " << p.b << " wanted " << C.r << " "
                            << C.g << " " << C.b;
  }
  void ExpectCornersClear(const std::vector<uint8_t>& Px) {
    for (const auto& [x, y] : {std::pair{1, 1}, {62, 1}, {1, 62}, {62, 62}}) Expect(Px, x, y, kBackground);
  }

  TModelFactory Factory;
  std::unique_ptr<TQMT_D3D12_Shader_Manager> Manager;
  TFakeImageEngine Engine;
  QTemporaryDir Dir;
  TQMT_D3D_Renderer* FSavedRenderer = nullptr;
};

TEST_F(Model3DImage, QuadShowsItsDiffuseColourInsideAndTheBackgroundAround) {
  Load(WriteQuad(QStringLiteral("Kd 0.0 1.0 0.0")));
  if (HasFatalFailure()) return;
  const int32_t trianglesBefore = R->TotalTrianglesCount;
  const std::vector<uint8_t> px = DrawnFrame();
  ASSERT_EQ(px.size(), size_t(64 * 64 * 4));
  Expect(px, 32, 32, {0, 255, 0});
  ExpectCornersClear(px);
  EXPECT_EQ(Image->FDrawCallsLastDraw, 1);  // the whole model in one draw
  EXPECT_GE(R->TotalTrianglesCount - trianglesBefore, 2);
  EXPECT_EQ(R->FD3D12_Device->ValidationMessages.load(), 0);
}

TEST_F(Model3DImage, EachPartShowsItsOwnMaterial) {
  // Fault: the whole model was drawn in its first material. Left half red, right half a
  // texture of blue, the two materials' meshes drawn one after the other.
  QImage tex(1, 1, QImage::Format_ARGB32);
  tex.fill(qRgba(0, 0, 255, 255));
  ASSERT_TRUE(tex.save(Dir.filePath(QStringLiteral("blue.png"))));
  const QString obj = WriteModel(QStringLiteral("two"),
                                 "v -0.25 -0.25 0\nv 0 -0.25 0\nv 0 0.25 0\nv -0.25 0.25 0\n"
                                 "v 0 -0.25 0\nv 0.25 -0.25 0\nv 0.25 0.25 0\nv 0 0.25 0\n"
                                 "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
                                 "usemtl Red\nf 1/1/1 2/2/1 3/3/1 4/4/1\n"
                                 "usemtl Textured\nf 5/1/1 6/2/1 7/3/1 8/4/1\n",
                                 "newmtl Red\nKd 1 0 0\nnewmtl Textured\nKd 1 1 1\nmap_Kd blue.png\n");
  Load(obj);
  if (HasFatalFailure()) return;
  const std::vector<uint8_t> px = DrawnFrame();
  ASSERT_EQ(px.size(), size_t(64 * 64 * 4));
  Expect(px, 28, 32, {255, 0, 0});
  Expect(px, 36, 32, {0, 0, 255});
  ExpectCornersClear(px);
  EXPECT_EQ(Image->FDrawCallsLastDraw, 2);
  EXPECT_EQ(R->FD3D12_Device->ValidationMessages.load(), 0);
}

TEST_F(Model3DImage, TexturedQuadShowsEachTexelAtItsQuadrant) {
  QImage tex(2, 2, QImage::Format_ARGB32);
  for (int i = 0; i < 4; ++i) tex.setPixel(i % 2, i / 2, qRgba(kQuadrant[i].r, kQuadrant[i].g, kQuadrant[i].b, 255));
  ASSERT_TRUE(tex.save(Dir.filePath(QStringLiteral("four.png"))));
  Load(WriteQuad(QStringLiteral("Kd 1.0 1.0 1.0\nmap_Kd four.png")));
  if (HasFatalFailure()) return;
  const std::vector<uint8_t> px = DrawnFrame();
  ASSERT_EQ(px.size(), size_t(64 * 64 * 4));
  Expect(px, 28, 28, kQuadrant[0]);
  Expect(px, 36, 28, kQuadrant[1]);
  Expect(px, 28, 36, kQuadrant[2]);
  Expect(px, 36, 36, kQuadrant[3]);
  ExpectCornersClear(px);
  EXPECT_EQ(R->FD3D12_Device->ValidationMessages.load(), 0);
}

TEST_F(Model3DImage, SkinnedModelFollowsTheFrameClockThroughTheObjectsPosePass) {
  // One triangle whose second bone rises by 1 in 1 s: the edge from its first to its second
  // vertex tilts up, uncovering pixels just above the bottom edge.
  Load(QStringLiteral(LV_FIXTURES_DIR "/models/skinned.gltf"));
  if (HasFatalFailure()) return;
  auto covered = [](const std::vector<uint8_t>& Px, int X, int Y) { return !Near(At(Px, X, Y), kBackground); };
  const std::vector<uint8_t> start = DrawnFrame(0.0);
  ASSERT_EQ(start.size(), size_t(64 * 64 * 4));
  Frame(0.5);  // the change is written into both vertex buffers, one a frame
  const std::vector<uint8_t> half = Frame(0.5);
  int px = -1, py = -1, shown = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      shown += covered(start, x, y);
      if (px < 0 && covered(start, x, y) && !covered(half, x, y)) px = x, py = y;
    }
  EXPECT_GT(shown, 0) << "the model is not on screen";
  ASSERT_GE(px, 0) << "no pixel changed between 0 s and 0.5 s";
  // Back at 0 s the pixel is covered again, whichever vertex buffer is drawn.
  for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(covered(Frame(0.0), px, py)) << px << "," << py << " frame " << frame;
  EXPECT_EQ(R->FD3D12_Device->ValidationMessages.load(), 0);
}

TEST_F(Model3DImage, AnUnloadedModelHoldsNoRenderStateOfTheDeviceAndLoadsAgain) {
  // Fault: the pose technique kept the render state it last bound (and the device's root
  // signature with it) until the object was destroyed; switching the output off releases the
  // device before that, and the late release aborted the program at exit.
  Load(WriteQuad(QStringLiteral("Kd 0.0 1.0 0.0")));
  if (HasFatalFailure()) return;
  DrawnFrame();
  auto* pose = dynamic_cast<TQMT_D3D12_ShaderTechnique_UserObject*>(Image->FD3D12Obj_ShaderTechnique_Compute.get());
  ASSERT_NE(pose, nullptr);
  ASSERT_NE(pose->Active_RenderState(), nullptr);  // not vacuous: the load's pose pass bound one
  Image->Assign_Nil();
  ASSERT_TRUE(WaitFor([&] {
    return !Image->FObjectLoaded && CapturedLines().join(QLatin1Char('\n')).contains(QStringLiteral("Unloading Dev[3] DONE in "));
  }));
  EXPECT_EQ(pose->Active_RenderState(), nullptr);
  EXPECT_EQ(pose->RenderState_Pass_Count(), 0);
  // The next load binds the technique again and poses and draws the model.
  Load(WriteQuad(QStringLiteral("Kd 0.0 1.0 0.0")));
  if (HasFatalFailure()) return;
  Expect(DrawnFrame(), 32, 32, {0, 255, 0});
  EXPECT_EQ(R->FD3D12_Device->ValidationMessages.load(), 0);
}

}  // namespace
