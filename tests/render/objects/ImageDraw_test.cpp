// A loaded picture object prepared and drawn in the head pass on lavapipe (validation on): its
// colours at their places, moved and scaled, blended by alpha and colour, and not drawn at
// colour 0. Frames are run by the test with the render thread idle.
#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/objects/QMT_D3D_Image.h"
#include "render/objects/QMT_Object_Drawer.h"

#include "DrawnObjectFixture.h"
#include "ImageObjectFakes.h"
#include "PictureFixtures.h"
#include "RendererFixture.h"
#include "TablePreset.h"
#include "Techniques.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

using namespace lvtest;

struct TRGBA {
  int r, g, b;
};
// The four quadrants of the picture: top left, top right, bottom left, bottom right.
constexpr TRGBA kQuadrant[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

class ImageDraw : public DrawnObjectFixture {
 protected:
  void SetUp() override {
    StartObjectRenderer(Factory);
    if (HasFatalFailure()) return;
    Object.S.SetParametersStatus.DepthTestEnabled = true;
    MakeDrawnObject();
  }
  void TearDown() override {
    UnmakeDrawnObject();
    if (Bitmap) QFile::remove(Bitmap->TempBufferFileName()), QFile::remove(Bitmap->TempBufferFileNameThumbnail());
    Bitmap.reset();
    IdleRendererFixture::TearDown();
  }
  // A 64 x 64 picture of four colours, loaded as one tile.
  void LoadFourColours() {
    QImage im(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const TRGBA& c = kQuadrant[(y >= 32 ? 2 : 0) + (x >= 32 ? 1 : 0)];
        im.setPixel(x, y, qRgba(c.r, c.g, c.b, 255));
      }
    LoadPicture(im);
  }
  // A 64 x 64 picture loaded as one tile.
  void LoadPicture(const QImage& im) {
    Bitmap = CachedPicture(im, Dir.filePath(QStringLiteral("picture.png")), R.get());
    ASSERT_TRUE(Bitmap && Bitmap->Ready());
    Image->SetNext_Values(PictureValues(Bitmap.get(), 64));
    ASSERT_TRUE(WaitFor([&] { return Loaded(Image); }))
        << CapturedLines().join(QLatin1Char('\n')).toStdString();
  }
  TRGBA At(const std::vector<uint8_t>& Px, int X, int Y) {
    const size_t i = (size_t(Y) * 64 + size_t(X)) * 4;
    if (i + 3 >= Px.size()) return {-1, -1, -1};
    return {Px[i], Px[i + 1], Px[i + 2]};
  }
  void Expect(const std::vector<uint8_t>& Px, int X, int Y, TRGBA C, int Tol = 2) {
    const TRGBA p = At(Px, X, Y);
    EXPECT_NEAR(p.r, C.r, Tol) << X << "," << Y;
    EXPECT_NEAR(p.g, C.g, Tol) << X << "," << Y;
    EXPECT_NEAR(p.b, C.b, Tol) << X << "," << Y;
  }

  TManagerFactory Factory;
  TFakeImageEngine Engine;
  QTemporaryDir Dir;
  std::unique_ptr<TQMT_Bitmap> Bitmap;
};

TEST_F(ImageDraw, EachQuadrantShowsItsColourAtItsCentre) {
  LoadFourColours();
  const std::vector<uint8_t> px = DrawnFrame();
  ASSERT_FALSE(px.empty());
  Expect(px, 16, 16, kQuadrant[0]);
  Expect(px, 48, 16, kQuadrant[1]);
  Expect(px, 16, 48, kQuadrant[2]);
  Expect(px, 48, 48, kQuadrant[3]);
  EXPECT_TRUE(Drawer->FDrawnSomethingThisCall);
  EXPECT_EQ(Image->FDrawCallsLastDraw, 1);
  EXPECT_TRUE(LogHas(QStringLiteral(": First draw (in ")));
}

TEST_F(ImageDraw, HalfScaleAndAQuarterToTheRightMoveTheQuadrants) {
  LoadFourColours();
  // World units: the picture is one unit high and the view shows one unit: 64 px a unit.
  TD3DXMatrix m;
  Matrix_Multiply(m, Matrix_Translation(0.25f, 0, 0), Matrix_Scaling(0.5f, 0.5f, 1));
  Object.Actual_WorldMatrix = m;
  const std::vector<uint8_t> px = DrawnFrame();
  // The picture covers x 32..64 and y 16..48: quadrant centres at 40 / 56 and 24 / 40.
  Expect(px, 40, 24, kQuadrant[0]);
  Expect(px, 56, 24, kQuadrant[1]);
  Expect(px, 40, 40, kQuadrant[2]);
  Expect(px, 56, 40, kQuadrant[3]);
  Expect(px, 16, 32, {0, 0, 0});  // left of it only the background
}

TEST_F(ImageDraw, HalfAlphaBlendsOverTheBackgroundAndHalfColourHalvesIt) {
  R->FColorBackground = {0, 0, 1, 1};
  LoadFourColours();
  Object.S.ObjectColor = {1, 1, 1, 0.5f};
  std::vector<uint8_t> px = DrawnFrame();
  Expect(px, 16, 16, {128, 0, 128}, 1);  // red over blue, half each
  Object.S.ObjectColor = {0.5f, 0.5f, 0.5f, 1};
  px = Frame();
  Expect(px, 48, 16, {0, 128, 0}, 1);
}

TEST_F(ImageDraw, ColourZeroDrawsNothingButLogsTheFirstDraw) {
  R->FColorBackground = {0, 0, 1, 1};
  LoadFourColours();
  Object.S.ObjectColor = {0, 0, 0, 0};
  const std::vector<uint8_t> px = Frame();
  Expect(px, 16, 16, {0, 0, 255});
  EXPECT_FALSE(Drawer->FDrawnSomethingThisCall);
  EXPECT_FALSE(Image->FIsFirstTimeDrawing);
  EXPECT_TRUE(LogHas(QStringLiteral(": First draw (in ")));
  EXPECT_EQ(Drawer->ObjectDrawnAtFrameNr, int64_t(R->RenderFrameNr.load()));
}

TEST_F(ImageDraw, AnUnchangedPictureUploadsNothingAndKeepsItsSamplers) {
  LoadFourColours();
  DrawnFrame();
  const int32_t uploads = Image->FVertexBufferUploads, samplers = Image->FSamplersMade;
  EXPECT_EQ(samplers, 10);  // all ten stages on the first draw
  Frame();
  Frame();
  EXPECT_EQ(Image->FVertexBufferUploads, uploads);
  EXPECT_EQ(Image->FSamplersMade, samplers);  // unchanged descriptions are kept
  // Each stage's sampler stands in its slot of the CPU range and of the shader-visible one.
  auto slot = [&](const std::unique_ptr<TQMT_Renderer_D3D12_DescriptorHeapSlave>& Range, int32_t Stage) {
    const TQMT_D3D12_Descriptor* d = DescriptorFromHandle(Range->DescriptorHandle(Stage));
    return d ? d->Sampler : VkSampler(VK_NULL_HANDLE);
  };
  const VkSampler first = slot(Image->FD3D12Obj_DescriptorHeap_GPU_SAMPLER, 2);
  EXPECT_NE(first, VkSampler(VK_NULL_HANDLE));
  Object.S.SetParametersStatus.TexFilter[2] = 7;
  Frame();
  EXPECT_EQ(Image->FSamplersMade, samplers + 1);
  EXPECT_EQ(Image->FD3D12Obj_SamplerDesc_Active[2].Filter, 0x15u);
  const VkSampler linear = slot(Image->FD3D12Obj_DescriptorHeap_GPU_SAMPLER, 2);
  EXPECT_NE(linear, first);
  EXPECT_EQ(linear, slot(Image->FD3D12Obj_DescriptorHeap_CPU_SAMPLER, 2));
  EXPECT_EQ(slot(Image->FD3D12Obj_DescriptorHeap_GPU_SAMPLER, 1), first);  // the other stages keep theirs
}

// Texture stage 0's sampler reads the picture. Columns alternate white and black, magnified
// twice, so pixel centres lie between texel centres: point filtering shows the near texel,
// linear filtering a mix of the two, and a filter changed between frames shows in the next one.
TEST_F(ImageDraw, PointShowsOneTexelLinearTheMixAndAChangeShowsInTheNextFrame) {
  QImage im(64, 64, QImage::Format_ARGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) im.setPixel(x, y, x % 2 ? qRgba(0, 0, 0, 255) : qRgba(255, 255, 255, 255));
  Object.S.FadeParametersStatus.MaskConfig[0].Scaling = {2, 1};
  LoadPicture(im);
  std::vector<uint8_t> px = DrawnFrame();
  Expect(px, 40, 32, {255, 255, 255});  // texel 20.25
  Expect(px, 42, 32, {0, 0, 0});        // texel 21.25
  Object.S.SetParametersStatus.TexFilter[0] = 7;  // min, mag and mip linear
  px = Frame();
  for (int x : {40, 42}) {
    const TRGBA p = At(px, x, 32);
    EXPECT_GT(p.r, 40) << x;  // neither texel alone
    EXPECT_LT(p.r, 215) << x;
    EXPECT_EQ(p.g, p.r);
  }
  EXPECT_GT(At(px, 40, 32).r, At(px, 42, 32).r);  // each nearer its own texel
  Object.S.SetParametersStatus.TexFilter[0] = 0;
  px = Frame();
  Expect(px, 40, 32, {255, 255, 255});
}

// Halved stage-0 scaling reads the picture at coordinates 0 .. 2: the address mode decides
// what lies beyond 1, inside it the picture stays.
struct AddressCase {
  const char* Name;
  int32_t Mode;  // status value: 0 wrap, 1 mirror, 2 clamp, 3 border, 4 mirror once
  TRGBA At40, At56;
  std::array<float, 4> Border{1, 1, 1, 1};
};
class ImageDrawAddress : public ImageDraw, public testing::WithParamInterface<AddressCase> {};

TEST_P(ImageDrawAddress, DecidesWhatLiesBeyondThePicture) {
  const AddressCase& c = GetParam();
  TLumaVISO_MaskConfiguration& mask = Object.S.FadeParametersStatus.MaskConfig[0];
  mask.Scaling = {0.5f, 0.5f};
  mask.BorderColor = TQMT_Value4(c.Border[0], c.Border[1], c.Border[2], c.Border[3]);
  Object.S.SetParametersStatus.TexAddressU[0] = Object.S.SetParametersStatus.TexAddressV[0] = c.Mode;
  LoadFourColours();
  const std::vector<uint8_t> px = DrawnFrame();
  Expect(px, 8, 8, kQuadrant[0]);  // u = v = 0.27
  Expect(px, 24, 8, kQuadrant[1]);  // u = 0.77
  Expect(px, 40, 40, c.At40);       // u = v = 1.27
  Expect(px, 56, 56, c.At56);       // u = v = 1.77
}

INSTANTIATE_TEST_SUITE_P(Modes, ImageDrawAddress,
                         testing::Values(AddressCase{"Wrap", 0, kQuadrant[0], kQuadrant[3]},
                                         AddressCase{"Mirror", 1, kQuadrant[3], kQuadrant[0]},
                                         AddressCase{"Clamp", 2, kQuadrant[3], kQuadrant[3]},
                                         AddressCase{"Border", 3, {255, 255, 255}, {255, 255, 255}},
                                         // Any colour, not only the three fixed ones.
                                         AddressCase{"ExactBorder", 3, {64, 128, 191}, {64, 128, 191}, {0.25f, 0.5f, 0.75f, 1}},
                                         // Mirrored about 0 only: beyond 1 the edge stays.
                                         AddressCase{"MirrorOnce", 4, kQuadrant[3], kQuadrant[3]}),
                         [](const testing::TestParamInfo<AddressCase>& i) { return std::string(i.param.Name); });

// The fill mode reaches the pipeline: solid fills the picture, wireframe draws only the edges
// of its triangles, points only their corners.
struct FillCase {
  const char* Name;
  TDrawFillMode Mode;
  bool CentreDrawn;
  int Painted[2];  // pixels other than the black background, min and max
};
class ImageDrawFill : public ImageDraw, public testing::WithParamInterface<FillCase> {};

TEST_P(ImageDrawFill, DrawsWhatTheModeSays) {
  const FillCase& c = GetParam();
  // Half size in the middle, so every edge and corner lies inside the frame.
  Object.Actual_WorldMatrix = Matrix_Scaling(0.5f, 0.5f, 1);
  Object.S.SetParametersStatus.DrawFillMode = c.Mode;
  LoadFourColours();
  const std::vector<uint8_t> px = DrawnFrame();
  ASSERT_EQ(px.size(), size_t(64) * 64 * 4);
  Expect(px, 20, 26, c.CentreDrawn ? kQuadrant[0] : TRGBA{0, 0, 0});  // off both diagonals
  int painted = 0;
  for (size_t i = 0; i < px.size(); i += 4) painted += px[i] > 8 || px[i + 1] > 8 || px[i + 2] > 8;
  EXPECT_GE(painted, c.Painted[0]);
  EXPECT_LE(painted, c.Painted[1]);
}

INSTANTIATE_TEST_SUITE_P(Modes, ImageDrawFill,
                         testing::Values(FillCase{"Solid", dfmSolid, true, {32 * 32 - 64, 32 * 32 + 64}},
                                         FillCase{"Wireframe", dfmWireframe, false, {3 * 28, 6 * 34}},
                                         FillCase{"Points", dfmPoint, false, {1, 16}}),
                         [](const testing::TestParamInfo<FillCase>& i) { return std::string(i.param.Name); });

// What the GPU reads: the current entry of a ring, copied out of its host-visible buffer.
template <typename T>
T RingEntry(TQMT_Renderer_ConstantBuffer_GPU& Ring) {
  T out{};
  TQMT_Renderer_ConstantBuffer* cb = Ring.Current();
  if (!cb || !cb->Resource() || !cb->Resource()->GPUResource) return out;
  void* p = nullptr;
  if (cb->Resource()->GPUResource->Map(0, &p) != VK_SUCCESS || !p) return out;
  std::memcpy(&out, p, sizeof(T));
  cb->Resource()->GPUResource->Unmap(0);
  return out;
}

TEST_F(ImageDraw, EachDrawUploadsItsRecordsIntoTheNextRingEntries) {
  LoadFourColours();
  Object.S.FadeParametersStatus.DiffuseColor = {0.25f, 0.5f, 0.75f, 1};
  Object.S.FadeParametersStatus.SpecularPower = -3;
  Object.S.ShaderFadeParameterStatus.ShaderVariable[7] = TQMT_Value4(1, 2, 3, 4);
  Object.Actual_WorldMatrix = Matrix_Translation(0.25f, 0, 0);
  DrawnFrame();
  const auto mx = RingEntry<TQMT_Renderer_ConstantBuffer_Object_Matrixes>(Image->FD3D12Obj_ConstantBuffer_Matrixes_GPU);
  const TD3DXMatrix wvp =
      CalcWorldViewProj_Matrix(Object.Actual_WorldMatrix, Object.Actual_ViewMatrix, Object.Actual_ProjectionMatrix);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(mx.mWorldViewProj.m[i][k], wvp.m[i][k]) << i << "," << k;
  EXPECT_FLOAT_EQ(mx.mWorld.m[3][0], 0.25f);
  EXPECT_FLOAT_EQ(mx.mVREyeToHead.m[2][2], 1.0f);
  EXPECT_FLOAT_EQ(mx.fMotionVectorData[0], -64.0f);  // minus the viewport width
  EXPECT_FLOAT_EQ(mx.fMotionVectorData[1], 64.0f);

  const auto en = RingEntry<TQMT_Renderer_ConstantBuffer_Object_Enhanced>(Image->FD3D12Obj_ConstantBuffer_Enhanced_GPU);
  EXPECT_FLOAT_EQ(en.cDiffuseColor.b, 0.75f);
  EXPECT_FLOAT_EQ(en.cAmbientColor.r, 1.0f);  // the object colour
  EXPECT_FLOAT_EQ(en.fSpecularPower.x, 0.0f);
  EXPECT_EQ(en.bSpecular.Bool0, 0);
  EXPECT_FLOAT_EQ(en.SV[7].z, 3.0f);
  EXPECT_FLOAT_EQ(en.sMatrixes_Additional.mWorldViewProj.m[3][0], wvp.m[3][0]);
  EXPECT_FLOAT_EQ(en.fViewport_Width, 64.0f);
  EXPECT_FLOAT_EQ(en.sCameraData.f2WorldCameraPlanes.x, 0.1f);  // the scene's near and far planes
  EXPECT_FLOAT_EQ(en.sCameraData_Additional.f2WorldCameraPlanes.y, 100.0f);

  const auto rs = RingEntry<TQMT_Renderer_ConstantBuffer_Object_RootSig>(Image->FD3D12Obj_ConstantBuffer_inRootSig_GPU);
  EXPECT_EQ(rs.iTexIndex_Image, Image->FD3D12Obj_ConstantBuffer_inRootSig.iTexIndex_Image);
  EXPECT_GE(rs.iTexIndex_Image, 0);
  EXPECT_EQ(rs.iTexIndex_RenderTargetDepth_Slot3, -1);
  EXPECT_FLOAT_EQ(rs.sViewport.Height, 64.0f);

  // The next draw writes the next entry: the one the GPU may still read stays as it was.
  const int32_t index = Image->FD3D12Obj_ConstantBuffer_Matrixes_GPU.Index;
  Object.Actual_WorldMatrix = Matrix_Translation(-0.25f, 0, 0);
  Frame();
  EXPECT_EQ(Image->FD3D12Obj_ConstantBuffer_Matrixes_GPU.Index,
            (index + 1) % Image->FD3D12Obj_ConstantBuffer_Matrixes_GPU.NumBuffers());
  const auto next = RingEntry<TQMT_Renderer_ConstantBuffer_Object_Matrixes>(Image->FD3D12Obj_ConstantBuffer_Matrixes_GPU);
  EXPECT_FLOAT_EQ(next.mWorld.m[3][0], -0.25f);
}

// The object named as using this scene lends its matrices and camera; fog, a mask-coordinate
// device and the global curvilinear setting reach the record of the same draw.
TEST_F(ImageDraw, TheEnhancedRecordTakesWhatTheNamedDevicesHold) {
  LoadFourColours();
  TLumaVISO_CompleteObjectDeviceStatus& other = Engine.Objects[7];
  other.Actual_WorldMatrix = Matrix_Translation(0.5f, 0, 0);
  other.Actual_ViewMatrix = other.Actual_ProjectionMatrix = Matrix_Identity();
  TLumaVISO_CompleteSceneDeviceStatus& otherScene = Engine.ObjectScenes[7];
  otherScene.S.FadeParametersStatus.NearPlane = 2, otherScene.S.FadeParametersStatus.FarPlane = 50;
  Engine.Fogs[4].FogType = ftLINEAR;
  Engine.Fogs[4].EndPos = 30;
  Engine.MaskCoords[9].Pos = {0.25f, 0};
  Engine.MaskCoords[9].Rotation = 10;
  Engine.Curvilinear = true;
  TQMT_SetParametersStatus& sp = Object.S.SetParametersStatus;
  sp.ConnectedShaderUsesScene_Nr = 7;
  sp.UsedFogDevice_Nr = 4;
  sp.UsedMaskCoords_Nr[5] = 9;
  DrawnFrame();
  const auto en = RingEntry<TQMT_Renderer_ConstantBuffer_Object_Enhanced>(Image->FD3D12Obj_ConstantBuffer_Enhanced_GPU);
  EXPECT_FLOAT_EQ(en.sMatrixes_Additional.mWorld.m[3][0], 0.5f);
  EXPECT_FLOAT_EQ(en.sMatrixes_Additional.mWorldViewProj.m[3][0], 0.5f);
  EXPECT_FLOAT_EQ(en.sCameraData_Additional.f2WorldCameraPlanes.y, 50.0f);
  EXPECT_FLOAT_EQ(en.sCameraData.f2WorldCameraPlanes.y, 100.0f);  // the drawer's own scene
  EXPECT_EQ(en.iFogType, int32_t(ftLINEAR));
  EXPECT_FLOAT_EQ(en.fFogEnd, 30.0f);
  EXPECT_FLOAT_EQ(en.sTexCfg[5].Position[0], 0.25f);
  EXPECT_FLOAT_EQ(en.sTexCfg[5].Rotation, 10.0f);
  EXPECT_EQ(en.sTexCfg[0].iTexIndex, Image->FD3D12Obj_ConstantBuffer_inRootSig.iTexIndex_Image);
  EXPECT_EQ(en.sTexCfg[3].iTexIndex, -1);  // no shader mask loaded
  EXPECT_EQ(en.bCurvilinearProjection.Bool0, -1);

  // Without the devices the draw falls back to its own matrices and camera and draws without fog.
  Engine.Objects.clear();
  Engine.ObjectScenes.clear();
  Engine.Fogs.clear();
  Frame();
  const auto own = RingEntry<TQMT_Renderer_ConstantBuffer_Object_Enhanced>(Image->FD3D12Obj_ConstantBuffer_Enhanced_GPU);
  EXPECT_FLOAT_EQ(own.sMatrixes_Additional.mWorld.m[3][0], Object.Actual_WorldMatrix.m[3][0]);
  EXPECT_FLOAT_EQ(own.sCameraData_Additional.f2WorldCameraPlanes.y, 100.0f);
  EXPECT_EQ(own.iFogType, 0);
}

TEST_F(ImageDraw, TheSavedScreenshotHoldsTheDrawnFrame) {
  LoadFourColours();
  const std::vector<uint8_t> px = DrawnFrame();
  Expect(px, 16, 16, kQuadrant[0]);
  const QString file = Dir.filePath(QStringLiteral("shot.png"));
  ASSERT_TRUE(SaveFrameAsPicture(*R, 64, 64, file)) << CapturedLines().join(QLatin1Char('\n')).toStdString();
  const QImage shot(file);
  ASSERT_EQ(shot.size(), QSize(64, 64));
  const int at[4][2] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};
  for (int q = 0; q < 4; ++q) {
    const QRgb c = shot.pixel(at[q][0], at[q][1]);
    EXPECT_NEAR(qRed(c), kQuadrant[q].r, 2) << q;
    EXPECT_NEAR(qGreen(c), kQuadrant[q].g, 2) << q;
    EXPECT_NEAR(qBlue(c), kQuadrant[q].b, 2) << q;
  }
}

TEST_F(ImageDraw, ARenderTargetLevelOutsideZeroToTwoDrawsToTheScreen) {
  LoadFourColours();
  for (int32_t level : {3, -1}) {
    Object.S.SetParametersStatus.Rendertarget_RelativeDevice = 1;
    Object.S.SetParametersStatus.Rendertarget_RelativeDevice_Nr = 4;
    Object.S.SetParametersStatus.Rendertarget_TextureLevel = level;
    const std::vector<uint8_t> px = DrawnFrame();
    EXPECT_FALSE(Image->FUsed_IsRenderingContentDataSet_CameraAndView.mIsRenderingContentToRenderTarget) << level;
    Expect(px, 16, 16, kQuadrant[0]);
  }
}

TEST_F(ImageDraw, HundredFramesWhileTheObjectLoadsAndUnloadsStayClean) {
  LoadFourColours();
  DrawnFrame();
  const TQMT_D3D_ImageValues loaded = Image->Assigned_Values();
  int32_t drawn = 0;
  for (int32_t frame = 0; frame < 100; ++frame) {
    // Every 25 frames the values go and come back; the loader works while frames run.
    if (frame % 25 == 5) Image->Assign_Nil();
    if (frame % 25 == 15) Image->SetNext_Values(loaded);
    Drawer->PreparePerFrameData();
    Drawer->DrawObject = true;
    Drawer->PrepareDrawing();
    const std::vector<uint8_t> px = RunFrame(*R, Now += 40);
    ASSERT_FALSE(px.empty());
    if (Drawer->FDrawnSomethingThisCall) ++drawn;
  }
  EXPECT_GT(drawn, 0);
  ASSERT_TRUE(WaitFor([&] { return Loaded(Image); }));
  Expect(DrawnFrame(), 48, 48, kQuadrant[3]);
}

// A second object B with a 64 x 64 render target on level 0, drawn after the picture object A.
class ImageIntoTarget : public ImageDraw {
 protected:
  void SetUp() override {
    ImageDraw::SetUp();
    if (HasFatalFailure()) return;
    Dest = Object;
    Dest.S.DrawRenderTarget_Color = {0, 0, 1, 1};
    Dest.S.SetParametersStatus.ClearRendertargetEnabled = true;
    MakeDestination();
    DestImage->SetNext_Values(TargetValues());
    ASSERT_TRUE(WaitFor([&] { return Loaded(DestImage); }))
        << CapturedLines().join(QLatin1Char('\n')).toStdString();
    DrawnSecond() = DestDrawer.get();
  }
  void TearDown() override {
    UnmakeDestination();
    ImageDraw::TearDown();
  }
  // A frame once both pipelines exist (the target's formats may need their own).
  std::vector<uint8_t> BothDrawnFrame() {
    std::vector<uint8_t> px = BothFrame();
    for (int i = 0; i < 500 && (Image->FDrawCallsLastDraw == 0 || DestImage->FDrawCallsLastDraw == 0); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      px = BothFrame();
    }
    EXPECT_GT(Image->FDrawCallsLastDraw, 0);
    EXPECT_GT(DestImage->FDrawCallsLastDraw, 0);
    return BothFrame();
  }
};

TEST_F(ImageIntoTarget, TheDestinationShowsWhatWasDrawnIntoItInTheSameFrame) {
  LoadFourColours();
  Object.S.SetParametersStatus.Rendertarget_RelativeDevice = 1;
  Object.S.SetParametersStatus.Rendertarget_RelativeDevice_Nr = 4;
  Object.S.SetParametersStatus.Rendertarget_TextureLevel = 0;
  std::vector<uint8_t> px = BothDrawnFrame();
  // A is only in B's target; B shows it on the screen in the same frame.
  Expect(px, 16, 16, kQuadrant[0]);
  Expect(px, 48, 16, kQuadrant[1]);
  Expect(px, 16, 48, kQuadrant[2]);
  Expect(px, 48, 48, kQuadrant[3]);
  // A frame in which A draws nothing: B is cleared to its colour again.
  Object.S.ObjectColor = {0, 0, 0, 0};
  px = BothFrame();
  Expect(px, 16, 16, {0, 0, 255});
  Expect(px, 48, 48, {0, 0, 255});
}

}  // namespace
