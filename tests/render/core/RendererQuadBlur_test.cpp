// The screen quads of the base effect file (the motion blur's and the fade's), drawn on the CPU
// driver into single-sampled targets and read back: the blur must draw into every target of its
// format, and a still picture blended frame after frame must settle at its own brightness.
#include "RendererFixture.h"
#include "Techniques.h"

#include <chrono>
#include <cmath>
#include <thread>

using namespace lvtest;

namespace {

constexpr uint32_t kSize = 16;

// The still picture's byte I: one colour whose green grows from the top row down, so a picture
// turned upside down shows.
uint8_t PictureByte(size_t I) {
  static const uint8_t kColour[4] = {200, 0, 40, 255};
  return I % 4 == 1 ? uint8_t(60 + 8 * (I / 4 / kSize)) : kColour[I % 4];
}

class RendererQuadBlur : public RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    if (HasFatalFailure()) return;
    R->FDXGI_SampleDesc_MSAA = {RendererSamples(), 0};  // the techniques' base description takes it
    Base = std::make_unique<BaseShaderTechniques>(*R, Dev);
    G = R->FD3D12_CommandManager_Graphics;
  }
  void TearDown() override {
    if (HasFailure())
      for (const QString& l : CapturedLines()) printf("LOG %s\n", qPrintable(l));
    Picture.reset();
    Base.reset();
    RendererFixture::TearDown();
  }
  struct Target {
    TQMT_Renderer_Texture Tex;
    TQMT_Renderer_Surface Surface;
  };
  // A single-sampled RGBA8 render target that can be read back.
  void MakeTarget(Target& T, const TD3DColorValue& ClearWith = {0, 0, 0, 1}) {
    MakeReadbackTarget(*R, T.Tex, T.Surface, kSize, kSize, ClearWith);
  }
  // The still picture, with a shader view.
  void MakePicture() {
    std::vector<uint8_t> p(size_t(kSize) * kSize * 4);
    for (size_t i = 0; i < p.size(); ++i) p[i] = PictureByte(i);
    D3D12_RESOURCE_DESC desc = TextureDesc(kSize, kSize, 28);
    D3D12_SHADER_RESOURCE_VIEW_DESC srv;
    srv.ViewDimension = 4;
    ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(
                  QStringLiteral("Picture"), *Picture, desc, srv, D3D12_HEAP_TYPE_DEFAULT,
                  R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
                  nullptr, p.data(), uint32_t(p.size()), kSize * 4),
              S_OK);
  }
  HRESULT Blur(Target& T, float Factor, bool ClearFirst) {
    EXPECT_EQ(R->D3D12_CommandManager_EnterBeginRecording(G, false), S_OK);
    const HRESULT hr = R->DrawQuadBlurPass(&T.Surface, Factor, *Picture, ClearFirst, QStringLiteral("MotionBlur"));
    EXPECT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(G), S_OK);
    return hr;
  }
  // The manager thread compiles the states after the first ask; until then a pass draws nothing.
  bool BlurOnceReady(Target& T) {
    for (int i = 0; i < 6000; ++i) {
      if (Blur(T, 0.0f, true) == S_OK) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Every pixel's colour channels within Tolerance of the picture's scaled by Share.
  void ExpectPicture(Target& T, double Share, double Tolerance, const char* When) {
    const std::vector<uint8_t> px = ReadBack(*R, T.Tex);
    ASSERT_EQ(px.size(), size_t(kSize) * kSize * 4) << When;
    for (size_t i = 0; i < px.size(); ++i) {
      if (i % 4 == 3) continue;
      ASSERT_NEAR(px[i], PictureByte(i) * Share, Tolerance) << When << ", byte " << i;
    }
  }

  virtual uint32_t RendererSamples() const { return 1; }

  std::unique_ptr<BaseShaderTechniques> Base;
  TQMT_D3D12_Renderer_CommandManager* G = nullptr;
  std::unique_ptr<TQMT_Renderer_Texture> Picture = std::make_unique<TQMT_Renderer_Texture>();
};

// Once its states exist the technique draws at once, into any target of that format and sample
// count, without dropping them on each use; also where the renderer draws its scenes multisampled
// and the blur target is single-sampled.
class QuadBlurTargets : public RendererQuadBlur, public testing::WithParamInterface<uint32_t> {
 protected:
  uint32_t RendererSamples() const override { return GetParam(); }
};

TEST_P(QuadBlurTargets, DrawsIntoEverySingleSampledTargetOfItsFormat) {
  Target first, second;
  MakeTarget(first);
  MakeTarget(second);
  MakePicture();
  ASSERT_TRUE(BlurOnceReady(first));
  ExpectPicture(first, 1.0, 1.0, "factor 0 copies the picture");
  ClearCapturedLines();
  for (Target* t : {&first, &second, &first}) EXPECT_EQ(Blur(*t, 0.0f, true), S_OK);
  ExpectPicture(second, 1.0, 1.0, "second target");
  EXPECT_FALSE(LogHas(QStringLiteral("RenderStates mismatch")));
  EXPECT_FALSE(LogHas(QStringLiteral("FAILED")));
  EXPECT_FALSE(LogHas(QStringLiteral("BaseData changed")));
}

INSTANTIATE_TEST_SUITE_P(RendererSampling, QuadBlurTargets, testing::Values(1u, 4u),
                         [](const testing::TestParamInfo<uint32_t>& i) {
                           return i.param == 1 ? std::string("SingleSampled") : std::string("Multisampled");
                         });

struct SettleCase {
  const char* Name;
  float Factor;  // the share of the earlier frames kept
  int Passes;
};
class QuadBlurSettles : public RendererQuadBlur, public testing::WithParamInterface<SettleCase> {};

// From black, each pass keeps Factor of the target and adds (1 - Factor) of the picture: after n
// passes the picture's share is 1 - Factor^n, so it reaches full brightness, never less.
TEST_P(QuadBlurSettles, AStillPictureReachesItsFullBrightness) {
  const SettleCase c = GetParam();
  Target warm, t;
  MakeTarget(warm);
  MakeTarget(t);
  MakePicture();
  ASSERT_TRUE(BlurOnceReady(warm));
  ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(G, false), S_OK);
  R->D3D12_ClearRendertargetAndDepthBuffer(&t.Surface, G, nullptr, nullptr, 1.0f, nullptr);
  ASSERT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(G), S_OK);
  ExpectPicture(t, 0.0, 0.0, "cleared");
  for (int n = 1; n <= c.Passes; ++n) {
    ASSERT_EQ(Blur(t, c.Factor, false), S_OK) << "pass " << n;
    // 8-bit rounding at each pass adds up to about half a step per pass.
    if (n <= 2) ExpectPicture(t, 1.0 - std::pow(c.Factor, n), 1.5, "early pass");
  }
  ExpectPicture(t, 1.0, 3.0, "settled");
}

INSTANTIATE_TEST_SUITE_P(Blending, QuadBlurSettles,
                         testing::Values(SettleCase{"NoBlur", 0.0f, 1}, SettleCase{"Half", 0.5f, 12},
                                         SettleCase{"LongTrail", 0.75f, 30}),
                         [](const testing::TestParamInfo<SettleCase>& i) { return std::string(i.param.Name); });

// The fade quad of the same file shares the blending by the list's factor: a quarter of the way
// to black leaves three quarters of a white target.
TEST_F(RendererQuadBlur, TheFadeQuadDarkensByItsFactor) {
  Target t;
  MakeTarget(t, {1, 1, 1, 1});
  HRESULT hr = E_FAIL;
  for (int i = 0; i < 6000 && hr != S_OK; ++i) {
    ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(G, false), S_OK);
    R->D3D12_ClearRendertargetAndDepthBuffer(&t.Surface, G, nullptr, nullptr, 1.0f, nullptr);
    // Its result is the binding's: drawn or not, the count of undrawn objects tells.
    const int32_t undrawn = R->FObjectsToDrawWhichAreNotLoadedYet;
    R->D3D12_DrawQuadOnSurface(&t.Surface, 0.25f, false, false, QStringLiteral("Fade"));
    hr = R->FObjectsToDrawWhichAreNotLoadedYet == undrawn ? S_OK : E_PENDING;
    ASSERT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(G), S_OK);
    if (hr != S_OK) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(hr, S_OK);
  const std::vector<uint8_t> px = ReadBack(*R, t.Tex);
  ASSERT_EQ(px.size(), size_t(kSize) * kSize * 4);
  for (size_t i = 0; i < px.size(); ++i)
    if (i % 4 != 3) ASSERT_NEAR(px[i], 191, 1) << "byte " << i;
}

}  // namespace
