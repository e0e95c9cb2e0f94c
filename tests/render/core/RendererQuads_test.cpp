// Render-target binding and the 2D quads on the CPU driver: what the binding checks, keeps and
// clears, and what the quads leave in their targets, read back pixel by pixel.

#include "RendererFixture.h"
#include "Techniques.h"

#include "common/FakeRendererState.h"

#include <array>

using namespace lvtest;

namespace {

// Records bindings and quads through the renderer's graphics command manager, then checks the
// returned HRESULT, the command list's record of bound targets and the texels left behind. A test
// creates its targets first, puts its draws between BeginGraphics and EndGraphics, and reads
// texels back after EndGraphics has executed the list. The technique factory is shared state:
// tests read its counters or switch a technique's Ready off to see how a draw behaves without it.
// Expected colours come from the clear colour given to MakeTarget, scaled by the factor of the
// quad.
class RendererQuads : public RendererFixture {
 protected:
  void SetUp() override {
    // The factory is created before the base fixture sets up the renderer and released after the
    // base TearDown, so it outlives the techniques' use by the renderer.
    Factory = std::make_unique<TechniqueFactory>();
    RendererFixture::SetUp();
    G = R->FD3D12_CommandManager_Graphics;
  }
  void TearDown() override {
    RendererFixture::TearDown();
    Factory.reset();
  }
  // An RGBA8 render target that can be read back, with its level-0 surface.
  struct Target {
    TQMT_Renderer_Texture Tex;
    TQMT_Renderer_Surface Surface;
  };
  // ClearWith is the colour the target is cleared to when a clear names none, so the white default
  // is the 255 that the fade tests start from.
  void MakeTarget(Target& T, uint32_t W, uint32_t H, const TD3DColorValue& ClearWith = {1, 1, 1, 1}) {
    MakeReadbackTarget(*R, T.Tex, T.Surface, W, H, ClearWith);
  }
  void MakeDepth(TQMT_Renderer_DepthStencilSurface& D, uint32_t W, uint32_t H) {
    TQMT_Renderer_SurfaceDesc sd;
    sd.Desc12 = TextureDesc(W, H, 40, 1, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
    ASSERT_EQ(R->D3D12_CreateSurface_WaitFor(QStringLiteral("Depth"), D.DepthSurface, sd), S_OK);
    // The descriptor handle has to be assigned first, because CreateDepthStencilView writes the
    // view into that handle.
    ASSERT_TRUE(D.CheckSetDescriptorHandle_DSV(R->FD3D12_DescriptorHeap_CPU_DSV, true));
    Dev->CreateDepthStencilView(D.DepthSurface.Resource()->GPUResource, D.DSVDescriptorHandle12);
  }
  // A W x H picture whose every texel differs, uploaded with a shader view.
  std::vector<uint8_t> MakeSource(TQMT_Renderer_Texture& T, uint32_t W, uint32_t H) {
    std::vector<uint8_t> p(size_t(W) * H * 4);
    // The step 37 is odd, so the byte values repeat only after 256 bytes: the first texel is 11,
    // 48, 85. A copy shifted by a row or a column therefore shows up. Alpha is then overwritten
    // with 255.
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 37 + 11);
    for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
    D3D12_RESOURCE_DESC desc = TextureDesc(W, H, 28);
    D3D12_SHADER_RESOURCE_VIEW_DESC srv;
    srv.ViewDimension = 4;
    // This is EXPECT because the function returns a value, and a fatal ASSERT compiles only in
    // functions returning void.
    EXPECT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(
                  QStringLiteral("Source"), T, desc, srv, D3D12_HEAP_TYPE_DEFAULT,
                  R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
                  D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, p.data(), uint32_t(p.size()), W * 4),
              S_OK);
    return p;
  }
  // A failed ASSERT in this helper or in EndGraphics returns from the helper alone; the test body
  // carries on.
  void BeginGraphics() { ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(G, false), S_OK); }
  void EndGraphics() { ASSERT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(G), S_OK); }
  TQMT_D3D12_Renderer_CommandList& List() { return G->Renderer_CommandList(); }
  // Counts the bindings that reached the command list itself, while List() gives the renderer's
  // own record of them. Tests compare differences, since earlier work may have bound targets too.
  uint32_t Bindings() { return G->CommandList()->RenderTargetBindings(); }

  std::unique_ptr<TechniqueFactory> Factory;
  TQMT_D3D12_Renderer_CommandManager* G = nullptr;
};

// ---------------------------------------------------------------- binding

TEST_F(RendererQuads, BindingChecksCountsAndShapes) {
  Target a, b, small;
  MakeTarget(a, 64, 32);
  MakeTarget(b, 64, 32);
  MakeTarget(small, 32, 32);
  BeginGraphics();
  // D3D12 binds at most eight render targets at once, so a count of nine is refused, whatever the
  // array holds.
  const std::array<TQMT_Renderer_Surface*, 1> one{&a.Surface};
  EXPECT_EQ(R->SetRendertargetAndDepthStencilBuffer(9, one, nullptr, QString(), nullptr, false, 0),
            E_UNEXPECTED);

  // The heights agree and the widths, 64 and 32, do not; the log line names index 1, the target
  // that differs from the first.
  const std::array<TQMT_Renderer_Surface*, 2> mismatch{&a.Surface, &small.Surface};
  EXPECT_EQ(R->SetRendertargetAndDepthStencilBuffer(2, mismatch, nullptr, QString(), nullptr, false, 0),
            E_INVALIDARG);
  EXPECT_TRUE(LogHas(QStringLiteral("SetRendertargetAndDepthStencilBuffer(RT[1]")));
  EXPECT_TRUE(LogHas(QStringLiteral(") error: Multi-RT Size/Dimension/SampleCount mismatch")));
  EXPECT_EQ(List().RendertargetsBound, 2);  // the record follows the refused request

  // A null at the end is trimmed, so a count of 2 is recorded as 1.
  const std::array<TQMT_Renderer_Surface*, 2> trailingNil{&a.Surface, nullptr};
  EXPECT_EQ(R->SetRendertargetAndDepthStencilBuffer(2, trailingNil, nullptr, QString(), nullptr, false, 0),
            S_OK);
  EXPECT_EQ(List().RendertargetsBound, 1);
  // A null in the middle must keep its slot, or the third target would move to index 1 and receive
  // another shader output; the count stays 3.
  const std::array<TQMT_Renderer_Surface*, 3> middleNil{&a.Surface, nullptr, &b.Surface};
  EXPECT_EQ(R->SetRendertargetAndDepthStencilBuffer(3, middleNil, nullptr, QString(), nullptr, false, 0),
            S_OK);
  EXPECT_EQ(List().RendertargetsBound, 3);
  EXPECT_EQ(List().ActiveRenderTargets[1], nullptr);

  EXPECT_EQ(R->SetRendertargetAndDepthStencilBuffer(0, {}, nullptr, QString(), nullptr, false, 0), S_OK);
  EXPECT_EQ(List().RendertargetsBound, 0);
  EndGraphics();
}

TEST_F(RendererQuads, BindingInPlaceIsKeptUnlessForced) {
  Target a;
  MakeTarget(a, 16, 16);
  BeginGraphics();
  const uint32_t before = Bindings();
  EXPECT_EQ(R->SetRendertargetAndDepthStencilBuffer(&a.Surface, nullptr, QString(), nullptr, false, 0), S_OK);
  EXPECT_EQ(R->SetRendertargetAndDepthStencilBuffer(&a.Surface, nullptr, QString(), nullptr, false, 0), S_OK);
  EXPECT_EQ(Bindings(), before + 1);
  // The second, identical request above added no binding. Passing true for the fifth argument
  // binds again although nothing changed, which takes the count from before + 1 to before + 2.
  EXPECT_EQ(R->SetRendertargetAndDepthStencilBuffer(&a.Surface, nullptr, QString(), nullptr, true, 0), S_OK);
  EXPECT_EQ(Bindings(), before + 2);
  EXPECT_EQ(a.Tex.Resource()->GPUResource_State, D3D12_RESOURCE_STATE_RENDER_TARGET);
  EndGraphics();
}

TEST_F(RendererQuads, LargerDepthBufferFitsOneTargetButNotSeveral) {
  Target a;
  MakeTarget(a, 48, 24);
  TQMT_Renderer_DepthStencilSurface depth;
  MakeDepth(depth, 64, 64);
  BeginGraphics();
  EXPECT_EQ(R->SetRendertargetAndDepthStencilBuffer(&a.Surface, &depth, QString(), nullptr, false, 0), S_OK);
  EXPECT_EQ(depth.DepthSurface.Resource()->GPUResource_State, D3D12_RESOURCE_STATE_DEPTH_WRITE);
  // The deciding difference is the overload, not the number of targets: the single-surface call
  // accepts a 64x64 depth buffer for a 48x24 target, while the array call demands equal sizes even
  // for a count of 1.
  const std::array<TQMT_Renderer_Surface*, 1> one{&a.Surface};
  EXPECT_EQ(R->SetRendertargetAndDepthStencilBuffer(1, one, &depth, QString(), nullptr, true, 0),
            E_INVALIDARG);
  EXPECT_TRUE(LogHas(QStringLiteral("error: RT-DB Size/Dimension/SampleCount mismatch")));
  EndGraphics();
}

std::array<uint8_t, 3> FirstRGB(const std::vector<uint8_t>& Px) {
  // A failed read-back may yield no bytes; zeros are returned then instead of reading past the
  // end.
  return Px.size() < 3 ? std::array<uint8_t, 3>{} : std::array<uint8_t, 3>{Px[0], Px[1], Px[2]};
}

TEST_F(RendererQuads, MultiTargetBindingClearsOncePerFrame) {
  FakeRendererState clock(true);  // the frame number surfaces record their binding and clearing under
  // Surfaces compare this number with the frame of their last clear. While it stays 5, binding
  // again must keep what was drawn; moving it to 6 makes the next binding clear.
  clock.FrameNr = 5;
  Target a, b;
  MakeTarget(a, 8, 8, {1, 0, 0, 1});
  MakeTarget(b, 8, 8, {0, 0, 1, 1});
  b.Tex.Resource()->ClearingDisabled = true;
  // A new target's memory may hold an earlier target's blue: compare with what it holds now.
  const std::array<uint8_t, 3> untouched = FirstRGB(ReadBack(*R, b.Tex));
  TQMT_Renderer_DepthStencilSurface depth;
  MakeDepth(depth, 8, 8);
  TQMT_Renderer_D3D12_Resource* d = depth.DepthSurface.Resource();
  const std::array<TQMT_Renderer_Surface*, 2> both{&a.Surface, &b.Surface};
  const std::array<TQMT_Renderer_Surface*, 1> one{&a.Surface};
  BeginGraphics();
  ASSERT_EQ(R->SetRendertargetAndDepthStencilBuffer(2, both, &depth, QStringLiteral("V1"), nullptr, false, 0),
            S_OK);
  EXPECT_EQ(d->RenderFrameNr_Cleared, 5u);
  EXPECT_EQ(d->GPUResource_State, D3D12_RESOURCE_STATE_DEPTH_WRITE);
  ASSERT_EQ(R->D3D12_DrawQuadOnSurface(&a.Surface, 0.5f, false, false, QStringLiteral("Fade")), S_OK);
  // Another target set in the same frame: the faded target is not cleared again.
  ASSERT_EQ(R->SetRendertargetAndDepthStencilBuffer(1, one, &depth, QStringLiteral("Obj"), nullptr, false, 0),
            S_OK);
  EndGraphics();
  EXPECT_EQ(R->STR_Rendertargets_Set, QString::fromUtf8("V1\u00B0, Fade\u00B0, Obj\u00B0"));
  EXPECT_EQ(R->STR_DrawOrderList, QStringLiteral("Fade, Obj"));  // "V" bindings stay out of the draw order
  // Red 255 faded by 0.5 gives 127.5, hence 128 within 1. Had the later binding cleared the target
  // again, this would read 255.
  const std::array<uint8_t, 3> faded = FirstRGB(ReadBack(*R, a.Tex));
  EXPECT_NEAR(faded[0], 128, 1);
  EXPECT_EQ(faded[2], 0);
  EXPECT_EQ(FirstRGB(ReadBack(*R, b.Tex)), untouched);  // clearing disabled: never cleared blue

  clock.FrameNr = 6;  // the next frame clears both again
  BeginGraphics();
  ASSERT_EQ(R->SetRendertargetAndDepthStencilBuffer(1, one, &depth, QString(), nullptr, false, 0), S_OK);
  EndGraphics();
  EXPECT_EQ(d->RenderFrameNr_Cleared, 6u);
  EXPECT_EQ(FirstRGB(ReadBack(*R, a.Tex)), (std::array<uint8_t, 3>{255, 0, 0}));
}

TEST_F(RendererQuads, AddTextToInfoStringsJoinsAndFreeCamerasPutTheNewestFirst) {
  QString s;
  // Empty text adds neither an entry nor a separator, so the next entry does not begin with a
  // comma.
  R->AddTextToInfoString(s, QString());
  EXPECT_TRUE(s.isEmpty());
  R->AddTextToInfoString(s, QStringLiteral("A"));
  R->AddTextToInfoString(s, QStringLiteral("B"));
  EXPECT_EQ(s, QStringLiteral("A, B"));
  R->InfoStr_FreeCameras = QStringLiteral("1");
  R->AddTextToFreeCameraInfos(QStringLiteral("3"));
  R->AddTextToFreeCameraInfos(QStringLiteral("5"));
  EXPECT_EQ(R->InfoStr_FreeCameras, QStringLiteral("5 3 1"));
  // A null surface is answered with the no-device code even though this renderer has a device.
  EXPECT_EQ(R->SetRendertarget(nullptr), QMT_E_NO_DEVICE);
}

// ---------------------------------------------------------------- quads

TEST_F(RendererQuads, UntexturedQuadFadesTheWholeSurface) {
  Target t;
  MakeTarget(t, 16, 8);
  BeginGraphics();
  EXPECT_EQ(R->D3D12_DrawQuadOnSurface(&t.Surface, 0.25f, true, false, QStringLiteral("Black")), S_OK);
  EndGraphics();
  // Equal counts show that each Begin on the quad technique was paired with an End.
  EXPECT_EQ(Factory->Quad->Begins.load(), Factory->Quad->Ends.load());
  const std::vector<uint8_t> px = ReadBack(*R, t.Tex);
  ASSERT_EQ(px.size(), size_t(16 * 8 * 4));
  for (size_t i = 0; i < px.size(); i += 4) ASSERT_NEAR(px[i], 191, 1) << i;  // white * (1 - 0.25)
}

// The black and blend-out screens fade the active viewport only: its colour and alpha must
// reach the technique there too, and nothing outside the viewport changes.
TEST_F(RendererQuads, ActiveViewportQuadCarriesItsAlpha) {
  Target t;
  MakeTarget(t, 16, 8);
  BeginGraphics();
  static const D3D12_VIEWPORT leftHalf{0, 0, 8, 8, 0, 1};
  // Clears the whole target to its white before the viewport is narrowed, so the right half has a
  // known value to keep.
  R->D3D12_ClearRendertargetAndDepthBuffer(&t.Surface, G, nullptr, nullptr, 1.0f, nullptr);
  List().SetViewport12(leftHalf);
  EXPECT_EQ(R->D3D12_DrawQuadOnSurface(&t.Surface, 0.75f, false, true, QStringLiteral("BlendOut")), S_OK);
  EndGraphics();
  // The viewport set on the command list must also reach the constant buffer, whose width follows
  // it to 8 rather than the target's 16.
  EXPECT_FLOAT_EQ(R->FD3D12_ConstantBuffer_Basics.sViewport.Width, 8.0f);
  const std::vector<uint8_t> px = ReadBack(*R, t.Tex);
  ASSERT_EQ(px.size(), size_t(16 * 8 * 4));
  // Inside the viewport 255 * (1 - 0.75) is 63.75, hence 64; from x = 8 on the white stays 255.
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 16; ++x) ASSERT_NEAR(px[(y * 16 + x) * 4], x < 8 ? 64 : 255, 1) << x << "," << y;
}

struct TexturedCase {
  const char* Name;
  // Scales the source bytes, alpha included. The target's white adds nothing to the expected
  // result, so 0.5 means half the source and not a mix with the old contents.
  float BlendFactor;
  bool Flip;
  bool ThroughTexture;  // D3D12_DrawTexturedQuadOnTexture with an RGB destination
};
class TexturedQuads : public RendererQuads, public testing::WithParamInterface<TexturedCase> {};

TEST_P(TexturedQuads, CopyTheSourceTexelForTexel) {
  const TexturedCase c = GetParam();
  Target t;
  MakeTarget(t, 8, 4);
  TQMT_Renderer_Texture source;
  const std::vector<uint8_t> src = MakeSource(source, 8, 4);
  BeginGraphics();
  const HRESULT hr = c.ThroughTexture
                         ? R->D3D12_DrawTexturedQuadOnTexture(t.Tex, c.BlendFactor, source, true,
                                                              QStringLiteral("Video"), 0, c.Flip)
                         : R->D3D12_DrawTexturedQuadOnSurface(&t.Surface, c.BlendFactor, source, true,
                                                              QStringLiteral("Video"), 0, c.Flip);
  EXPECT_EQ(hr, S_OK);
  // The texture variant is given no surface by the caller. A pointer left in the record to one
  // that ended with the call would dangle at the next comparison of bindings.
  for (TQMT_Renderer_Surface* s : List().ActiveRenderTargets)
    EXPECT_TRUE(s == nullptr || s == &t.Surface);  // no temporary surface left in the record
  EndGraphics();
  const std::vector<uint8_t> px = ReadBack(*R, t.Tex);
  ASSERT_EQ(px.size(), src.size());
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 8 * 4; ++x) {
      // A row is 8 texels of 4 bytes, so 32 bytes. Flipped, target row 0 is compared with source
      // row 3 and row 3 with row 0.
      const uint32_t sy = c.Flip ? 3 - y : y;
      // For the first byte, 11 at factor 0.5, this gives 5.5; the tolerance of 1 absorbs the
      // rounding to 8 bits.
      const float want = float(src[sy * 32 + x]) * c.BlendFactor;
      ASSERT_NEAR(px[y * 32 + x], want, 1.0f) << "row " << y << " byte " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Drawing, TexturedQuads,
                         testing::Values(TexturedCase{"Upright", 1.0f, false, false},
                                         TexturedCase{"Flipped", 1.0f, true, false},
                                         TexturedCase{"HalfBlend", 0.5f, false, false},
                                         TexturedCase{"RGBTexture", 1.0f, false, true}),
                         [](const testing::TestParamInfo<TexturedCase>& i) {
                           // The name becomes part of the test's name, so it must be unique and
                           // made of letters, digits or underscores.
                           return std::string(i.param.Name);
                         });

TEST_F(RendererQuads, TechniqueNotReadyDrawsNothing) {
  Target t;
  MakeTarget(t, 8, 8);
  TQMT_Renderer_Texture source;
  MakeSource(source, 8, 8);
  Factory->TexturedQuad->Ready = false;
  Factory->Quad->Ready = false;
  BeginGraphics();
  // White is laid down first so that a quad drawn by mistake would show: the source holds other
  // values, and a full fade would leave black.
  R->D3D12_ClearRendertargetAndDepthBuffer(&t.Surface, G, nullptr, nullptr, 1.0f, nullptr);
  EXPECT_EQ(R->D3D12_DrawTexturedQuadOnSurface(&t.Surface, 1.0f, source, false, QString(), 0, false),
            VFW_E_TIMEOUT);
  EXPECT_EQ(Factory->TexturedQuad->LastWait, 0u);
  // Unlike the textured quad, this one reports success although nothing was drawn, so a caller
  // cannot tell from the result that the technique was not ready.
  EXPECT_EQ(R->D3D12_DrawQuadOnSurface(&t.Surface, 1.0f, false, false, QString()),
            S_OK);  // the binding's result
  EndGraphics();
  const std::vector<uint8_t> px = ReadBack(*R, t.Tex);
  for (uint8_t v : px) ASSERT_EQ(v, 255);
}

TEST(RendererQuadsWithoutDevice, AnswerNoDevice) {
  TQMT_D3D_Renderer r(nullptr);
  TQMT_Renderer_Surface s;
  TQMT_Renderer_Texture a, b;
  // Without a device the plain quad answers E_FAIL and the textured ones QMT_E_NO_DEVICE, so code
  // that looks for one particular value misses the other.
  EXPECT_EQ(r.D3D12_DrawQuadOnSurface(&s, 1.0f, false, false, QString()), E_FAIL);
  EXPECT_EQ(r.D3D12_DrawTexturedQuadOnSurface(&s, 1.0f, a, false, QString(), 0, false), QMT_E_NO_DEVICE);
  EXPECT_EQ(r.D3D12_DrawTexturedQuadOnTexture(a, 1.0f, b, false, QString(), 0, false), QMT_E_NO_DEVICE);
}

}  // namespace
