// Samplers made into descriptor slots and root signatures with more than one descriptor table:
// the second table (samplers) is bound beside the pushed first one (textures) and reaches the
// shader; the shared samplers are quantised and bounded; the sets of later tables come from the
// recording allocator's pools, which stay the same size over many recordings.

#include "RendererFixture.h"
#include "Techniques.h"

#include <array>
#include <cfloat>
#include <optional>
#include <set>

using namespace lvtest;

namespace {

// Sets the address mode for U and V only. The other fields keep what the struct starts with, so
// two calls with the same mode describe the same sampler.
D3D12_SAMPLER_DESC Point(uint32_t Address) {
  D3D12_SAMPLER_DESC d;
  d.AddressU = d.AddressV = Address;
  return d;
}

// Direct3D's numbers for the address modes. The values 2 (mirror) and 5 (mirror once) appear as
// bare numbers in the table of cases at the end.
constexpr uint32_t kWrap = 1, kClamp = 3, kBorder = 4;

// Gives each test a root signature with two parameters: table 0 holds one texture view, table 1
// holds two samplers. MakePipeline builds a pipeline on it, and the tests then bind their own
// descriptor slots to both tables.
class RendererSamplerTables : public RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function. Without this check the code
    // below would go on with a renderer that was not set up.
    if (HasFatalFailure()) return;
    D3D12_DESCRIPTOR_RANGE1 textures, samplers;
    textures.RangeType = D3D12_DESCRIPTOR_RANGE_TYPE_SRV;
    textures.NumDescriptors = 1;
    samplers.RangeType = D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER;
    samplers.NumDescriptors = 2;
    D3D12_ROOT_PARAMETER1 table;
    // The same table object is passed twice, each use taking one range. The ranges come as one
    // flat list, so their order decides the layout: textures go to parameter 0 and samplers to
    // parameter 1.
    table.DescriptorTable.NumDescriptorRanges = 1;
    ASSERT_EQ(R->D3D12_Create_RootSignature(QStringLiteral("TwoTables"), RS, {textures, samplers}, {table, table}, {},
                                            1),
              S_OK);
  }
  void TearDown() override {
    // RS is a member and would otherwise outlive the renderer, which the base TearDown takes down,
    // so it is let go first.
    RS.SetToNil(false);
    RendererFixture::TearDown();
  }
  // The pools of every allocator of the graphics manager.
  size_t Pools() {
    // The sum runs over the whole set of allocators, so growth shows whichever of them a recording
    // used. Entries without an allocator are passed over.
    size_t n = 0;
    for (TQMT_D3D12_Renderer_CommandAllocator& a : R->FD3D12_CommandManager_Graphics->FRenderer_CommandAllocator)
      if (a.CommandAllocator) n += a.CommandAllocator->DescriptorPools.size();
    return n;
  }

  // A pipeline of this root signature: full-target positions and the pixel shader PixelHLSL.
  void MakePipeline(TQMT_Renderer_D3D12_RenderState& State, const char* PixelHLSL) {
    VS = CompileGLSL(R"(#version 450
layout(location = 0) in vec2 Pos;
void main() { gl_Position = vec4(Pos, 0, 1); })",
                     ShaderStage::Vertex);
    PS = CompileHLSL(PixelHLSL, ShaderStage::Fragment);
    // An ASSERT only leaves this helper, which is why the tests call it inside
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_FALSE(VS.empty() || PS.empty());
    State.StateDesc.Desc_Type = st_Graphics;
    D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = State.StateDesc.Graphics;
    // The description points into the VS and PS members and copies nothing at this point. A second
    // MakePipeline call in the same test would replace the bytes under the first state's
    // description.
    g.VS = {VS.data(), VS.size()};
    g.PS = {PS.data(), PS.size()};
    g.InputLayout = {{0, 16, 0, 0}};
    // Two floats of four bytes for each position. The same 8 is passed as the stride in the draw
    // calls, and the two must agree.
    g.VertexStride = 8;
    g.RTVFormats[0] = 28;
    ASSERT_EQ(R->D3D12_CreateRenderState(State, &RS, QStringLiteral("TwoTables")), S_OK)
        << CapturedLines().join(QLatin1Char('\n')).toStdString();
  }

  TQMT_Renderer_D3D12_RootSignature RS;
  std::vector<uint8_t> VS, PS;
};

TEST_F(RendererSamplerTables, TheSecondTableReachesTheShaderBesideTheFirst) {
  // A 2 x 1 picture, red then green, read at u = 1.25: wrapped that is the red texel, clamped
  // the green one. The first sampler's reading goes to red and green, the second's to blue and alpha.
  TQMT_Renderer_D3D12_RenderState state;
  ASSERT_NO_FATAL_FAILURE(MakePipeline(state, R"(
Texture2D Picture : register(t0);
SamplerState Samplers[2] : register(s0);
float4 main() : SV_Target {
  const float4 a = Picture.SampleLevel(Samplers[0], float2(1.25, 0.5), 0);
  const float4 b = Picture.SampleLevel(Samplers[1], float2(1.25, 0.5), 0);
  return float4(a.rg, b.rg);
})"));

  // Two texels of four bytes in a single row, so the total size and the row pitch passed below are
  // both 8.
  const uint8_t texels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
  TQMT_Renderer_Texture picture;
  D3D12_RESOURCE_DESC desc = TextureDesc(2, 1, 28);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.ViewDimension = 4;
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("Picture"), picture, desc, srv,
                                                    D3D12_HEAP_TYPE_DEFAULT, R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV,
                                                    nullptr, D3D12_RESOURCE_STATE_COMMON, nullptr, texels,
                                                    sizeof(texels), 8),
            S_OK);
  // The shader-visible tables: slots of this test's own.
  TQMT_D3D12_Descriptor textureTable[1] = {*DescriptorFromHandle(picture.SRVData.SRVDescriptorHandle12)};
  // The two tables hold the same samplers in opposite order: wrap then clamp, and clamp then wrap.
  // A descriptor handle is simply the address of a slot, so these local arrays must stay alive
  // while the handles are in use.
  TQMT_D3D12_Descriptor samplerTables[2][2];
  ASSERT_TRUE(R->D3D12_CreateSampler(Point(kWrap), {size_t(&samplerTables[0][0])}));
  ASSERT_TRUE(R->D3D12_CreateSampler(Point(kClamp), {size_t(&samplerTables[0][1])}));
  ASSERT_TRUE(R->D3D12_CreateSampler(Point(kClamp), {size_t(&samplerTables[1][0])}));
  ASSERT_TRUE(R->D3D12_CreateSampler(Point(kWrap), {size_t(&samplerTables[1][1])}));
  EXPECT_EQ(samplerTables[0][0].Sampler, samplerTables[1][1].Sampler);  // one sampler per description

  TQMT_Renderer_Texture targets[2];
  TQMT_Renderer_Surface surfaces[2];
  for (int i = 0; i < 2; ++i) MakeReadbackTarget(*R, targets[i], surfaces[i], 4, 4, {0, 0, 0, 0});
  // Four corners in strip order, covering the whole target with two triangles.
  const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  TQMT_Renderer_VertexBufferArrayArray quads(3, QStringLiteral("Tables"));
  quads.Next_Frame();
  TQMT_D3D12_Renderer_CommandManager* m = R->FD3D12_CommandManager_Graphics;
  ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(m, false), S_OK);
  // The picture was created in the common state and has to be readable by the pixel shader before
  // the first draw. The barrier is recorded before a render target is set, so it stays outside the
  // rendering.
  R->D3D12_ResourceBarrier(&m->Renderer_CommandList(), picture.Resource(), D3D12_RESOURCE_STATE_COMMON,
                           D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
  // Both draws go into one recording and execute only after it ends. If the second bind overwrote
  // the descriptors of the first instead of using new ones, target 0 would show the result of
  // table 1.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(R->SetRendertargetAndDepthStencilBuffer(&surfaces[i], nullptr, QString(), m, true, 0), S_OK);
    // The pipeline is bound directly through Vulkan, so the test also sets the root signature,
    // viewport and scissor itself.
    vkCmdBindPipeline(m->CommandList()->Buffer(), VK_PIPELINE_BIND_POINT_GRAPHICS, state.PipelineState->Pipeline);
    // This precedes the table binds, because the indices 0 and 1 given there are parameters of
    // this root signature.
    m->CommandList()->SetGraphicsRootSignature(RS.RootSignature);
    m->Renderer_CommandList().SetViewport12(D3D12_VIEWPORT{0, 0, 4, 4, 0, 1});
    m->CommandList()->RSSetScissorRect({0, 0, 4, 4});
    R->D3D12_SetGraphicsRootDescriptorTable(m, 0, {uint64_t(size_t(textureTable))});
    R->D3D12_SetGraphicsRootDescriptorTable(m, 1, {uint64_t(size_t(samplerTables[i]))});
    EXPECT_TRUE(SUCCEEDED(R->D3D12_DrawInstancedUP(m, quads, 5, 4, 8, quad, m, nullptr,
                                                   D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, false)));
  }
  ASSERT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(m), S_OK);
  EXPECT_FALSE(LogHas(QStringLiteral("D3D12_SetRootDescriptorTable(")))
      << CapturedLines().join(QLatin1Char('\n')).toStdString();

  // Target 0: the wrapped sampler turns u = 1.25 into 0.25 and reads red (255, 0), the clamped one
  // reads green (0, 255), together 255, 0, 0, 255. Target 1 has the samplers swapped, which gives
  // 0, 255, 255, 0.
  const uint8_t expected[2][4] = {{255, 0, 0, 255}, {0, 255, 255, 0}};
  for (int i = 0; i < 2; ++i) {
    const std::vector<uint8_t> px = ReadBack(*R, targets[i]);
    ASSERT_EQ(px.size(), size_t(4) * 4 * 4);
    // Only the first pixel is compared. The shader's result does not depend on the position, so
    // one pixel stands for the target.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(px[size_t(k)], expected[i][k]) << "target " << i << " channel " << k;
    targets[i].Release();
  }
  picture.Release();
}

// A table handed to a draw may hold the view of the very target the draw renders into (the
// object tables hold every texture): the shader indexing it must see no view in the target's
// attachment layout, so the draw reads nothing there and the validation layer stays silent.
TEST_F(RendererSamplerTables, ADrawsOwnTargetInItsTableReadsAsEmpty) {
  TQMT_Renderer_D3D12_RenderState state;
  ASSERT_NO_FATAL_FAILURE(MakePipeline(state, R"(
Texture2D Picture : register(t0);
SamplerState Samplers[2] : register(s0);
float4 main() : SV_Target {
  return float4(0.2, 0.4, 0.6, 1) + Picture.SampleLevel(Samplers[0], float2(0.5, 0.5), 0);
})"));

  TQMT_Renderer_Texture target;
  D3D12_RESOURCE_DESC desc = TextureDesc(4, 4, 28, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  srv.ViewDimension = 4;
  // The one texture serves as render target through its flag and as shader input through srv, and
  // it is read back at the end.
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("OwnTarget"), target, desc, srv,
                                                    D3D12_HEAP_TYPE_READBACK, R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV,
                                                    nullptr, D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0, 0),
            S_OK);
  TQMT_Renderer_Surface surface;
  ASSERT_EQ(target.GetSurfaceLevel(0, surface), S_OK);
  TQMT_D3D12_Descriptor textureTable[1] = {*DescriptorFromHandle(target.SRVData.SRVDescriptorHandle12)};
  // The slot must really hold a view here. With an empty slot the draw would read nothing anyway,
  // and the test would prove nothing.
  ASSERT_TRUE(textureTable[0].ImageView);
  TQMT_D3D12_Descriptor samplers[2];
  ASSERT_TRUE(R->D3D12_CreateSampler(Point(kClamp), {size_t(&samplers[0])}));
  ASSERT_TRUE(R->D3D12_CreateSampler(Point(kClamp), {size_t(&samplers[1])}));

  const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  TQMT_Renderer_VertexBufferArrayArray quads(3, QStringLiteral("OwnTarget"));
  quads.Next_Frame();
  TQMT_D3D12_Renderer_CommandManager* m = R->FD3D12_CommandManager_Graphics;
  ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(m, false), S_OK);
  // White makes a wrong read visible: added to the shader's colour it would push each channel past
  // 1, so the result would be 255 throughout.
  R->D3D12_ClearRendertargetRect(&surface, TD3DColorValue{1, 1, 1, 1}, nullptr, m, true);
  ASSERT_EQ(R->SetRendertargetAndDepthStencilBuffer(&surface, nullptr, QString(), m, false, 0), S_OK);
  vkCmdBindPipeline(m->CommandList()->Buffer(), VK_PIPELINE_BIND_POINT_GRAPHICS, state.PipelineState->Pipeline);
  m->CommandList()->SetGraphicsRootSignature(RS.RootSignature);
  m->Renderer_CommandList().SetViewport12(D3D12_VIEWPORT{0, 0, 4, 4, 0, 1});
  m->CommandList()->RSSetScissorRect({0, 0, 4, 4});
  R->D3D12_SetGraphicsRootDescriptorTable(m, 0, {uint64_t(size_t(textureTable))});
  R->D3D12_SetGraphicsRootDescriptorTable(m, 1, {uint64_t(size_t(samplers))});
  // The draw must go ahead with the target's view hidden from the shader; refusing the draw would
  // not do.
  EXPECT_TRUE(SUCCEEDED(R->D3D12_DrawInstancedUP(m, quads, 5, 4, 8, quad, m, nullptr,
                                                 D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, false)));
  ASSERT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(m), S_OK);

  const std::vector<uint8_t> px = ReadBack(*R, target);
  ASSERT_EQ(px.size(), size_t(4) * 4 * 4);
  // The shader's constant alone: 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153. The comparison
  // allows a difference of 1 for rounding.
  const uint8_t expected[4] = {51, 102, 153, 255};  // the white target is not read
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(px[size_t(k)], expected[k], 1) << "channel " << k;
  EXPECT_EQ(R->FD3D12_Device->ValidationMessages.load(), 0);
  target.Release();
}

// Each bind of the sampler table needs a descriptor set of its own. The pools may grow at first,
// but later recordings must reuse them.
TEST_F(RendererSamplerTables, ManyBindsOverManyRecordingsKeepThePoolsTheyGrewTo) {
  TQMT_D3D12_Descriptor samplers[2];
  ASSERT_TRUE(R->D3D12_CreateSampler(Point(kWrap), {size_t(&samplers[0])}));
  ASSERT_TRUE(R->D3D12_CreateSampler(Point(kClamp), {size_t(&samplers[1])}));
  TQMT_D3D12_Renderer_CommandManager* m = R->FD3D12_CommandManager_Graphics;
  auto recording = [&] {
    ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(m, false), S_OK);
    m->CommandList()->SetGraphicsRootSignature(RS.RootSignature);
    // More sets than the first pools hold: the allocator grows by a pool.
    for (int i = 0; i < 300; ++i) R->D3D12_SetGraphicsRootDescriptorTable(m, 1, {uint64_t(size_t(samplers))});
    ASSERT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(m), S_OK);
  };
  // Two recordings let the pools reach their size before they are counted. The twelve that follow
  // bind 3600 more sets, so sets that were not given back would show up as further pools.
  recording();
  recording();
  const size_t grown = Pools();
  EXPECT_GT(grown, size_t(1));
  for (int i = 0; i < 12; ++i) recording();
  EXPECT_EQ(Pools(), grown);
  EXPECT_FALSE(LogHas(QStringLiteral("error")));
}

using RendererSamplers = RendererFixture;

TEST_F(RendererSamplers, AnAnimatedBiasMakesABoundedNumberOfSamplers) {
  TQMT_D3D12_SamplerCache* cache = R->SamplerCache();
  ASSERT_TRUE(cache);
  // The cache may already hold samplers, so only the growth from here on is compared.
  const size_t before = cache->Count();
  TQMT_D3D12_Descriptor slot;
  std::set<VkSampler> made;
  D3D12_SAMPLER_DESC d = Point(kWrap);
  for (int frame = 0; frame < 4000; ++frame) {
    d.MipLODBias = -16.0f + float(frame) * 0.008f;  // -16 .. 16 over the frames
    ASSERT_TRUE(R->D3D12_CreateSampler(d, {size_t(&slot)}));
    made.insert(slot.Sampler);
  }
  // Each new cache entry matches one distinct handle seen in the slot, so nothing was added to the
  // cache without being handed out.
  EXPECT_EQ(cache->Count() - before, made.size());
  EXPECT_LE(made.size(), size_t(32 * 16 + 1));  // one per 1/16 of the range
  // The lower bound keeps the rounding from becoming too coarse: 256 is what steps of 1/8 would
  // give over a range of 32.
  EXPECT_GT(made.size(), size_t(32 * 8));
  // Close biases share their sampler; a full step apart they do not.
  TQMT_D3D12_Descriptor a, b, c;
  d.MipLODBias = 0.5f;
  R->D3D12_CreateSampler(d, {size_t(&a)});
  // In sixteenths, 0.5 is 8 and 0.501 is 8.016, which rounds to 8 as well. 0.5625 is exactly 9,
  // the next step.
  d.MipLODBias = 0.501f;
  R->D3D12_CreateSampler(d, {size_t(&b)});
  d.MipLODBias = 0.5625f;
  R->D3D12_CreateSampler(d, {size_t(&c)});
  EXPECT_EQ(a.Sampler, b.Sampler);
  EXPECT_NE(a.Sampler, c.Sampler);
}

TEST_F(RendererSamplers, AFullCacheLogsOnceAndTheSlotKeepsItsSampler) {
  TQMT_D3D12_Descriptor slot;
  ASSERT_TRUE(R->D3D12_CreateSampler(Point(kWrap), {size_t(&slot)}));
  const VkSampler kept = slot.Sampler;
  // Distinct descriptions (bias steps and address modes) until there is no room.
  D3D12_SAMPLER_DESC d;
  TQMT_D3D12_Descriptor scratch;
  bool full = false;
  // One address mode gives 513 bias steps, so four modes make 2052 descriptions, already more than
  // the 2048 places. The loops stop at the first refusal.
  for (uint32_t address = 1; address <= 5 && !full; ++address)
    for (int step = -256; step <= 256 && !full; ++step) {
      d.AddressU = address;
      // Whole sixteenths fall exactly on the steps to which the cache rounds, so neighbouring
      // steps do not merge into one sampler.
      d.MipLODBias = float(step) / 16;
      full = !R->D3D12_CreateSampler(d, {size_t(&scratch)});
    }
  ASSERT_TRUE(full);
  EXPECT_EQ(R->SamplerCache()->Count(), TQMT_D3D12_SamplerCache::kCapacity);
  // The loop ended with one refusal, and this description causes a second. That is what lets the
  // single log line at the end prove that the message is not repeated.
  d.MinLOD = 3;  // new again
  EXPECT_FALSE(R->D3D12_CreateSampler(d, {size_t(&slot)}));
  // A refused request must leave the slot as it was, so a draw using it still finds a valid
  // sampler.
  EXPECT_EQ(slot.Sampler, kept);
  // Known descriptions have to be looked up before the capacity is checked; otherwise a full cache
  // would refuse samplers it already holds.
  ASSERT_TRUE(R->D3D12_CreateSampler(Point(kWrap), {size_t(&slot)}));  // a known one is still given
  EXPECT_EQ(slot.Sampler, kept);
  const QStringList lines = CapturedLines().filter(QStringLiteral("CreateSampler error: all 2048 samplers in use"));
  EXPECT_EQ(lines.size(), 1) << CapturedLines().join(QLatin1Char('\n')).toStdString();
}

// What the device is asked for (lavapipe offers exact border colours, min/max reduction and
// mirror-once): the Direct3D filter bits, address modes, a fixed border colour where it is one,
// else the exact colour, anisotropy and comparison only with their filters, and the whole chain
// for an open maximum level.
struct CreateInfoCase {
  const char* Name;
  D3D12_SAMPLER_DESC Desc;
  VkFilter Mag, Min;
  VkSamplerMipmapMode Mip;
  VkSamplerAddressMode U;
  VkBorderColor Border;
  VkBool32 Anisotropy, Compare;
  float MaxLod;
  // Left out in the rows that expect no reduction structure in the pNext chain.
  std::optional<VkSamplerReductionMode> Reduction = std::nullopt;
};
// RendererFixture already brings the test base class, so the parameter comes from
// WithParamInterface; TestWithParam would add that base a second time.
class SamplerCreateInfo : public RendererFixture, public testing::WithParamInterface<CreateInfoCase> {};

// The anisotropy limit and the comparison function are filled in for every row, whatever its
// filter. Rows that expect both switched off thereby show that the filter decides, not these
// fields.
D3D12_SAMPLER_DESC Desc(uint32_t Filter, uint32_t Address, std::array<float, 4> Border, float MaxLOD,
                        uint32_t MaxAnisotropy = 8) {
  D3D12_SAMPLER_DESC d;
  d.Filter = Filter;
  d.AddressU = d.AddressV = Address;
  for (int k = 0; k < 4; ++k) d.BorderColor[k] = Border[k];
  d.MaxLOD = MaxLOD;
  d.MaxAnisotropy = MaxAnisotropy;
  d.ComparisonFunc = 2;
  return d;
}

TEST_P(SamplerCreateInfo, FollowsTheDescription) {
  const CreateInfoCase& c = GetParam();
  TQMT_D3D12_SamplerCache* cache = R->SamplerCache();
  ASSERT_TRUE(cache);
  // The create info points into this object through pNext, so chain has to live as long as sci is
  // used.
  TQMT_D3D12_SamplerChain chain;
  const VkSamplerCreateInfo sci = cache->CreateInfo(c.Desc, chain);
  EXPECT_EQ(sci.magFilter, c.Mag);
  EXPECT_EQ(sci.minFilter, c.Min);
  EXPECT_EQ(sci.mipmapMode, c.Mip);
  EXPECT_EQ(sci.addressModeU, c.U);
  EXPECT_EQ(sci.borderColor, c.Border);
  if (c.Border == VK_BORDER_COLOR_FLOAT_CUSTOM_EXT) {
    ASSERT_EQ(sci.pNext, &chain.Border);
    // The small tolerance leaves room for the colour being rounded before it reaches the
    // structure.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(chain.Border.customBorderColor.float32[k], c.Desc.BorderColor[k], 1.0 / 1024);
  }
  if (c.Reduction) {
    // With an exact border colour the chain runs from the create info to Border and then to
    // Reduction; without one, Reduction comes first.
    const void* reduction = sci.pNext == &chain.Border ? chain.Border.pNext : sci.pNext;
    ASSERT_EQ(reduction, &chain.Reduction);
    EXPECT_EQ(chain.Reduction.reductionMode, *c.Reduction);
  } else {
    EXPECT_NE(sci.pNext, &chain.Reduction);
  }
  EXPECT_EQ(sci.anisotropyEnable, c.Anisotropy);
  EXPECT_EQ(sci.compareEnable, c.Compare);
  if (c.Compare) EXPECT_EQ(sci.compareOp, VK_COMPARE_OP_LESS);
  // An open maximum of FLT_MAX is expected as 1000, the value Vulkan uses for no upper clamp;
  // other maxima pass through unchanged.
  EXPECT_FLOAT_EQ(sci.maxLod, c.MaxLod);
  TQMT_D3D12_Descriptor slot;
  EXPECT_TRUE(R->D3D12_CreateSampler(c.Desc, {size_t(&slot)}));  // and the device takes it
}

// In the filter number 0x01 makes mip selection linear, 0x04 magnification and 0x10 minification,
// so 0x15 is linear throughout. 0x40 adds anisotropy. The two bits above it must be read together:
// 0x80 is comparison, 0x100 minimum and 0x180 maximum, which is why MaximumOfPoint expects no
// comparison although it contains 0x80. Border colours of transparent black, opaque black and
// opaque white use Vulkan's fixed values, even where the address mode never shows the border.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, SamplerCreateInfo,
    testing::Values(
        CreateInfoCase{"PointWrap", Desc(0x00, kWrap, {0, 0, 0, 0}, 0), VK_FILTER_NEAREST, VK_FILTER_NEAREST,
                       VK_SAMPLER_MIPMAP_MODE_NEAREST, VK_SAMPLER_ADDRESS_MODE_REPEAT,
                       VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK, VK_FALSE, VK_FALSE, 0},
        CreateInfoCase{"LinearMirrorOpenChain", Desc(0x15, 2, {0, 0, 0, 0}, FLT_MAX), VK_FILTER_LINEAR,
                       VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_LINEAR, VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT,
                       VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK, VK_FALSE, VK_FALSE, 1000},
        CreateInfoCase{"MagLinearOnlyExactBorder", Desc(0x04, kBorder, {0.25f, 0.5f, 0.75f, 1}, 4),
                       VK_FILTER_LINEAR, VK_FILTER_NEAREST, VK_SAMPLER_MIPMAP_MODE_NEAREST,
                       VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER, VK_BORDER_COLOR_FLOAT_CUSTOM_EXT, VK_FALSE, VK_FALSE,
                       4},
        CreateInfoCase{"ClampOpaqueBlackBorder", Desc(0x10, kClamp, {0, 0, 0, 1}, 2), VK_FILTER_NEAREST,
                       VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_NEAREST, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
                       VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK, VK_FALSE, VK_FALSE, 2},
        CreateInfoCase{"MinimumOfLinearMirrorOnce", Desc(0x115, 5, {0, 0, 0, 0}, 1), VK_FILTER_LINEAR,
                       VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_LINEAR, VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE,
                       VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK, VK_FALSE, VK_FALSE, 1, VK_SAMPLER_REDUCTION_MODE_MIN},
        CreateInfoCase{"MaximumOfPoint", Desc(0x180, kWrap, {0, 0, 0, 0}, 1), VK_FILTER_NEAREST, VK_FILTER_NEAREST,
                       VK_SAMPLER_MIPMAP_MODE_NEAREST, VK_SAMPLER_ADDRESS_MODE_REPEAT,
                       VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK, VK_FALSE, VK_FALSE, 1, VK_SAMPLER_REDUCTION_MODE_MAX},
        CreateInfoCase{"Anisotropic", Desc(0x55, 5, {0, 0, 0, 0}, FLT_MAX), VK_FILTER_LINEAR, VK_FILTER_LINEAR,
                       VK_SAMPLER_MIPMAP_MODE_LINEAR, VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE,
                       VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK, VK_TRUE, VK_FALSE, 1000},
        CreateInfoCase{"Comparison", Desc(0x95, kClamp, {1, 1, 1, 1}, 1), VK_FILTER_LINEAR, VK_FILTER_LINEAR,
                       VK_SAMPLER_MIPMAP_MODE_LINEAR, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
                       VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE, VK_FALSE, VK_TRUE, 1}),
    [](const testing::TestParamInfo<CreateInfoCase>& i) { return std::string(i.param.Name); });

}  // namespace
