// The compute passes, both the GLSL ones and the base effect file's: a mip chain and an RGB to
// NV12 conversion must match a CPU reference within one unit per channel, a multisampled depth
// resolves to its nearest sample; a technique that is not ready must give VFW_E_TIMEOUT, and a
// wait "without limit" for one that never gets ready must end (it used to hang its thread).

#include "RendererFixture.h"
#include "Techniques.h"

#include <cmath>
#include <cstring>

using namespace lvtest;

namespace {

// Records compute passes on the fixture's renderer, runs them and compares the textures read back
// with values worked out on the CPU. RendererCompute keeps a technique factory around the
// renderer's whole life; ComputeSources runs its tests twice, the second time with the techniques
// of the base effect file bound. A pass is recorded between entering and leaving the graphics
// command manager, and its result is readable only after the leaving call has executed the list.
// The refusal tests check that a pass gives the right code when it cannot run.
class RendererCompute : public RendererFixture {
 protected:
  // The factory is made before the fixture's own set-up and released after its tear-down, so the
  // renderer is never without it.
  void SetUp() override {
    Factory = std::make_unique<TechniqueFactory>();
    RendererFixture::SetUp();
  }
  void TearDown() override {
    RendererFixture::TearDown();
    Factory.reset();
  }
  // Creates a texture that compute passes can write and fills it from Data. Null data with size 0
  // leaves it unfilled, and Mips 0 asks for the full chain down to 1x1.
  HRESULT Upload(TQMT_Renderer_Texture& T, uint32_t W, uint32_t H, DXGI_FORMAT F, uint16_t Mips,
                 const uint8_t* Data, uint32_t Size, uint32_t Pitch) {
    D3D12_RESOURCE_DESC desc = TextureDesc(W, H, F, Mips, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
    D3D12_SHADER_RESOURCE_VIEW_DESC srv;
    srv.ViewDimension = 4;
    return R->D3D12_CreateOrUpdate_Texture_WaitFor(
        QStringLiteral("T"), T, desc, srv, D3D12_HEAP_TYPE_DEFAULT, R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV,
        nullptr, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, Data, Size, Pitch);
  }
  std::unique_ptr<TechniqueFactory> Factory;
};

// The same passes from the GLSL stand-ins (false) and from the base effect file (true).
class ComputeSources : public RendererCompute, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    RendererCompute::SetUp();
    // A fatal failure in the base set-up only returns from that function, so it must be looked at
    // before R is used. The GLSL run ends here and keeps the factory's techniques.
    if (HasFatalFailure() || !GetParam()) return;
    Base = std::make_unique<BaseShaderTechniques>(*R, Dev);
    for (const TQMT_D3D_Renderer::TGlobalTechnique& t : TQMT_D3D_Renderer::GlobalTechniques())
      if (t.File == TQMT_D3D_Renderer::gtfCompute) {
        // The tests call the passes with a wait of 0, so every compute technique has to be valid
        // before the test body starts.
        ASSERT_TRUE(BaseShaderTechniques::BecomesValid(t, *R)) << t.Technique;
      }
  }
  void TearDown() override {
    if (HasFailure())
      for (const QString& l : CapturedLines()) printf("LOG %s\n", qPrintable(l));
    // Base was built on the renderer and has to go before the tear-down below ends it.
    Base.reset();
    RendererCompute::TearDown();
  }
  std::unique_ptr<BaseShaderTechniques> Base;
};
// Readable suffixes replace the parameter's 0 and 1 in the test names.
INSTANTIATE_TEST_SUITE_P(Sources, ComputeSources, testing::Bool(), [](const testing::TestParamInfo<bool>& i) {
  return std::string(i.param ? "BaseEffectFile" : "GLSL");
});

// Each channel follows its own formula, so swapped channels, swapped axes or a wrong row length
// change the picture. The pixel at x=2, y=1 is 17, 0, 251, 3.
std::vector<uint8_t> Picture(uint32_t W, uint32_t H) {
  std::vector<uint8_t> p(size_t(W) * H * 4);
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      uint8_t* t = &p[(size_t(y) * W + x) * 4];
      t[0] = uint8_t((x * 7 + y * 3) & 0xFF);
      t[1] = uint8_t((x * y) >> 3);
      t[2] = uint8_t(255 - ((x + 2 * y) & 0xFF));
      t[3] = uint8_t((x ^ y) & 0xFF);
    }
  return p;
}

int MaxDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Two bytes differ by 255 at most, so 1000 fails any tolerance and stands out as a size
  // mismatch.
  if (a.size() != b.size()) return 1000;
  int m = 0;
  for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(int(a[i]) - int(b[i])));
  return m;
}

TEST_P(ComputeSources, MipChainOf256MatchesBoxFilterReference) {
  const std::vector<uint8_t> level0 = Picture(256, 256);
  TQMT_Renderer_Texture tex;
  ASSERT_EQ(Upload(tex, 256, 256, 28, 0, level0.data(), uint32_t(level0.size()), 256 * 4), S_OK);
  // 256 halves eight times to reach 1, which makes nine levels with the first.
  ASSERT_EQ(tex.Resource()->GPUResource_Desc.MipLevels, 9);
  ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(R->FD3D12_CommandManager_Graphics, false), S_OK);
  const HRESULT hr = R->D3D12_Mipmaps_Generate(tex, nullptr, nullptr, true, QStringLiteral("test"), 0);
  // The recording is closed before hr is checked: an ASSERT in between would leave the command
  // manager entered.
  ASSERT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(R->FD3D12_CommandManager_Graphics), S_OK);
  ASSERT_EQ(hr, S_OK);
  // The pass leaves the whole texture in the state it writes in, so a later user has to change the
  // state from there.
  EXPECT_EQ(tex.Resource()->GPUResource_State, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);

  // CPU reference: each level the rounded 2x2 average of the GPU's level above.
  std::vector<uint8_t> expect = level0, prev = level0;
  // The last round has size 1; halving it gives 0 and ends the loop.
  for (uint32_t size = 128; size >= 1; size /= 2) {
    std::vector<uint8_t> next(size_t(size) * size * 4);
    for (uint32_t y = 0; y < size; ++y)
      for (uint32_t x = 0; x < size; ++x)
        for (int c = 0; c < 4; ++c) {
          // The level above is twice as wide, hence the row length of size * 2.
          auto at = [&](uint32_t xx, uint32_t yy) {
            return float(prev[(size_t(yy) * size * 2 + xx) * 4 + c]);
          };
          const float avg =
              (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) / 4;
          // lround takes halves upwards: a sum of 10 gives 2.5 and becomes 3. The tolerance of one
          // covers a GPU that rounds such a case the other way.
          next[(size_t(y) * size + x) * 4 + c] = uint8_t(std::lround(avg));
        }
    // The levels are joined from large to small without padding, the layout the read-back is
    // compared in.
    expect.insert(expect.end(), next.begin(), next.end());
    // The next level is averaged from this rounded reference and not from the GPU's own result.
    prev = next;
  }
  EXPECT_LE(MaxDiff(ReadBack(*R, tex), expect), 1);
}

TEST_P(ComputeSources, RGBToNV12MatchesReference) {
  const uint32_t W = 64, H = 32;
  const std::vector<uint8_t> rgba = Picture(W, H);
  TQMT_Renderer_Texture src, dst;
  ASSERT_EQ(Upload(src, W, H, 28, 1, rgba.data(), uint32_t(rgba.size()), W * 4), S_OK);
  ASSERT_EQ(Upload(dst, W, H, 103, 1, nullptr, 0, 0), S_OK);
  // The conversion writes through this view, so without it the pass could not be tested at all.
  ASSERT_TRUE(dst.UAVData.IsSet);
  // A readback heap for the result.
  D3D12_RESOURCE_DESC desc = TextureDesc(W, H, 103, 1, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  ASSERT_EQ(
      R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("T"), dst, desc, srv, D3D12_HEAP_TYPE_READBACK,
                                              R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
                                              D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0, 0),
      S_FALSE);  // same texture kept, readback heap added
  ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(R->FD3D12_CommandManager_Graphics, false), S_OK);
  // The counter is read before the pass because only its advance matters: one conversion takes
  // four descriptors from this heap.
  const int32_t slotBefore =
      R->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_RGB_to_YUV->NumDescriptorsInHeapBy_DescriptorHandle_Next;
  const HRESULT hr =
      R->D3D12_DrawTexturedQuadOnTexture(dst, 1.0f, src, false, QStringLiteral("test"), 0, false);
  ASSERT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(R->FD3D12_CommandManager_Graphics), S_OK);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(R->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_RGB_to_YUV->NumDescriptorsInHeapBy_DescriptorHandle_Next,
            slotBefore + 4);

  // NV12 holds a full luma plane and a chroma plane of half that size: 64 * 32 = 2048 plus 1024
  // bytes.
  std::vector<uint8_t> expect(size_t(W) * H + size_t(W) * H / 2);
  auto px = [&](uint32_t x, uint32_t y, int c) { return float(rgba[(size_t(y) * W + x) * 4 + c]) / 255.0f; };
  // The weights add up to 1, so white reaches 16 + 219 = 235 and black stays at 16.
  auto y709 = [](float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; };
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x)
      expect[size_t(y) * W + x] =
          uint8_t(std::lround(16 + 219 * y709(px(x, y, 0), px(x, y, 1), px(x, y, 2))));
  for (uint32_t y = 0; y < H / 2; ++y)
    for (uint32_t x = 0; x < W / 2; ++x) {
      // The colour is averaged over each 2x2 block first and converted afterwards, as one chroma
      // pair serves four pixels.
      float c[3] = {0, 0, 0};
      for (int k = 0; k < 3; ++k)
        c[k] = (px(2 * x, 2 * y, k) + px(2 * x + 1, 2 * y, k) + px(2 * x, 2 * y + 1, k) +
                px(2 * x + 1, 2 * y + 1, k)) /
               4;
      // The factors of u and of v each add up to 0, so any grey gives 128 for both.
      const float u = -0.1146f * c[0] - 0.3854f * c[1] + 0.5f * c[2];
      const float v = 0.5f * c[0] - 0.4542f * c[1] - 0.0458f * c[2];
      // U and V alternate, so the W / 2 pairs of a chroma row fill W bytes, the same row length as
      // luma.
      expect[size_t(W) * H + size_t(y) * W + 2 * x] = uint8_t(std::lround(128 + 224 * u));
      expect[size_t(W) * H + size_t(y) * W + 2 * x + 1] = uint8_t(std::lround(128 + 224 * v));
    }
  EXPECT_LE(MaxDiff(ReadBack(*R, dst), expect), 1);
}

// The export reads the finished frame as NV12 plane by plane: the chroma plane must come from
// its own offset in the readback memory (it used to be the luma rows again: all green).
TEST_P(ComputeSources, FrameReadBackAsNV12LocksEachPlaneAtItsOffset) {
  const uint32_t W = 16, H = 8;
  // The fixture has no back-buffer record here, so the test adds one and fills its texture as the
  // finished frame.
  R->FBackbuffer_RenderTargetData.push_back(std::make_unique<TQMT_D3D_Renderer::TBackbuffer_RenderTargetData>());
  std::vector<uint8_t> red(size_t(W) * H * 4, 0);
  for (size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
  D3D12_RESOURCE_DESC desc = TextureDesc(W, H, 28);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.ViewDimension = 4;
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(
                QStringLiteral("Frame"), R->FBackbuffer_RenderTargetData[0]->RenderTargetTexture, desc, srv,
                D3D12_HEAP_TYPE_DEFAULT, R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
                D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, red.data(), uint32_t(red.size()), W * 4),
            S_OK);
  // The renderer has to look initialised, with no initialisation pending, for the one call below.
  // exchange() keeps the old request so that it can be put back.
  const bool reinit = R->FNeedsTo_Initialize.exchange(false);
  R->FRenderer_Initialized = true;
  TQMT_Renderer_Texture shot;
  const bool ok = R->GetCurrentRenderTargetData(shot, int32_t(W), int32_t(H), 103, nullptr, nullptr, true, false);
  // Both flags are put back before ok is checked, so that a failure does not carry the pretended
  // state into the tear-down.
  R->FRenderer_Initialized = false;
  R->FNeedsTo_Initialize = reinit;
  ASSERT_TRUE(ok);
  // BT.709 studio range of pure red: Y 63, U 102, V 240.
  const int expect[2][2] = {{63, 63}, {102, 240}};
  for (int32_t plane = 0; plane < 2; ++plane) {
    _D3DLOCKED_RECT l;
    ASSERT_EQ(shot.LockRect(&l, plane), S_OK);
    ASSERT_NE(l.pBits, nullptr);
    // The last row of each plane is read, row 7 for luma and row 3 for chroma, so both the plane's
    // start and its pitch have to be right.
    const auto* row = static_cast<const uint8_t*>(l.pBits) + size_t(l.Pitch) * (plane == 0 ? H - 1 : H / 2 - 1);
    // Worked out for red = 1: 16 + 219 * 0.2126 = 62.6 for Y, 128 - 224 * 0.1146 = 102.3 for U and
    // 128 + 224 * 0.5 = 240 for V. Luma rows hold Y twice, chroma rows U and then V.
    EXPECT_NEAR(row[0], expect[plane][0], 1) << "plane " << plane;
    EXPECT_NEAR(row[1], expect[plane][1], 1) << "plane " << plane;
    shot.UnlockRect(plane);
  }
  shot.SetToNil(true);
  R->BackbufferRenderTargetData_Release(-1);
}

TEST_F(RendererCompute, TechniqueNotReadyGivesTimeoutAndRecordsNothing) {
  const std::vector<uint8_t> level0 = Picture(64, 64);
  TQMT_Renderer_Texture tex;
  ASSERT_EQ(Upload(tex, 64, 64, 28, 0, level0.data(), uint32_t(level0.size()), 64 * 4), S_OK);
  // From here on the technique never becomes ready, however often it is asked.
  Factory->Mipmap->Ready = false;
  ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(R->FD3D12_CommandManager_Graphics, false), S_OK);
  // A wait of 0 gives up at once instead of trying until a limit.
  EXPECT_EQ(R->D3D12_Mipmaps_Generate(tex, nullptr, nullptr, true, QStringLiteral("test"), 0), VFW_E_TIMEOUT);
  // Waiting "without limit" for a technique that never compiles ends after the renderer's limit.
  R->FTechniqueWaitLimitMS = 100;
  EXPECT_EQ(R->D3D12_Mipmaps_Generate(tex, nullptr, nullptr, true, QStringLiteral("test"), 0xFFFFFFFF),
            VFW_E_TIMEOUT);
  ASSERT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(R->FD3D12_CommandManager_Graphics), S_OK);
  // One attempt per call would make two; more than two shows that the long wait keeps trying until
  // its limit.
  EXPECT_GT(Factory->Mipmap->Attempts.load(), 2);
  EXPECT_TRUE(LogHas(QStringLiteral(") error: technique not ready within 100 ms (test)")));
  // A pass that had run would have left the unordered access state, as in the mip chain test.
  EXPECT_EQ(tex.Resource()->GPUResource_State, D3D12_RESOURCE_STATE_COMMON);  // untouched
}

TEST_P(ComputeSources, MultisampledDepthResolvesOnceIntoItsTexture) {
  TQMT_Renderer_DepthStencilSurface ds;
  TQMT_Renderer_SurfaceDesc sd;
  sd.Desc12 = TextureDesc(40, 24, 40, 1, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
  sd.Desc12.SampleDesc = {4, 0};
  ASSERT_EQ(R->D3D12_CreateSurface_WaitFor(QStringLiteral("Depth"), ds.DepthSurface, sd), S_OK);
  ID3D12Resource* depth = ds.DepthSurface.Resource()->GPUResource;
  // The surface needs two views: the clear writes through the depth view and the resolve reads the
  // samples through the shader view.
  ASSERT_TRUE(ds.CheckSetDescriptorHandle_DSV(R->FD3D12_DescriptorHeap_CPU_DSV, true));
  Dev->CreateDepthStencilView(depth, ds.DSVDescriptorHandle12);
  ASSERT_TRUE(ds.CheckSetDescriptorHandle_SRV(R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, true));
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.ViewDimension = 4;
  Dev->CreateShaderResourceView(depth, &srv, ds.SRVData.SRVDescriptorHandle12);
  // The surface takes over this texture; the test does not delete it.
  ds.DepthTexture = new TQMT_Renderer_Texture;
  D3D12_RESOURCE_DESC desc = TextureDesc(40, 24, 41, 1, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
  // The readback heap is asked for together with the texture, so that the result can be read after
  // the list has run.
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("Resolved"), *ds.DepthTexture, desc, srv,
                                                    D3D12_HEAP_TYPE_READBACK,
                                                    R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
                                                    D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0, 0),
            S_OK);
  TQMT_D3D12_Renderer_CommandManager* g = R->FD3D12_CommandManager_Graphics;
  ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(g, false), S_OK);
  // The surface gets its initial layout in the same list, ahead of the clear that first uses it.
  R->D3D12_InitialLayout(g, ds.DepthSurface.Resource());
  g->Renderer_CommandList().ClearDepthStencilSurface(&ds, 0.25f, nullptr);
  // The clear raises this request. The first resolve uses it up, and without a new write the
  // second has nothing to do.
  ASSERT_TRUE(ds.NeedsMSAAResolve);
  EXPECT_EQ(R->D3D12_ResolveMSAADepthSurface(g, ds), S_OK);
  EXPECT_EQ(R->D3D12_ResolveMSAADepthSurface(g, ds), S_FALSE);  // the request is used up
  ASSERT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(g), S_OK);
  EXPECT_FALSE(ds.IsFirstMSAAResolve);
  const std::vector<uint8_t> bytes = ReadBack(*R, *ds.DepthTexture);
  // 40 * 24 texels of 4 bytes make 3840. The size is checked before the bytes are copied into the
  // floats.
  ASSERT_EQ(bytes.size(), size_t(40) * 24 * 4);
  std::vector<float> values(bytes.size() / 4);
  std::memcpy(values.data(), bytes.data(), bytes.size());
  // The clear gave all samples 0.25, which a float holds exactly, so each texel must show that
  // value whichever sample it came from.
  for (float v : values) ASSERT_FLOAT_EQ(v, 0.25f);
}

// Name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct MipGuardCase {
  const char* Name;
  uint16_t Mips;
  uint32_t Flags;
  HRESULT Want;
};
class MipGuards : public RendererCompute, public testing::WithParamInterface<MipGuardCase> {};

TEST_P(MipGuards, RefuseTexturesNotMadeForMipGeneration) {
  const MipGuardCase c = GetParam();
  TQMT_Renderer_Texture tex;
  D3D12_RESOURCE_DESC desc = TextureDesc(64, 64, 28, c.Mips, c.Flags);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  ASSERT_EQ(
      R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("G"), tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT,
                                              R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV, nullptr,
                                              D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0, 0),
      S_OK);
  // No recording has been started, so the refusal must come before the pass needs a command list.
  EXPECT_EQ(R->D3D12_Mipmaps_Generate(tex, nullptr, nullptr, true, QString(), 0), c.Want);
}
// A single level leaves nothing to generate and gives S_FALSE, a success code. Four levels without
// the unordered access flag cannot be written by the pass, which is a real error.
INSTANTIATE_TEST_SUITE_P(
    Cases, MipGuards,
    testing::Values(MipGuardCase{"OneLevel", 1, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS, S_FALSE},
                    MipGuardCase{"NoPerLevelViews", 4, 0, QMT_E_ABORT}),
    [](const testing::TestParamInfo<MipGuardCase>& i) { return std::string(i.param.Name); });

}  // namespace
