// Barriers go from the state each resource tracks (callers only name where it must go); an
// impossible transition is logged and refused, never a crash. Root signatures record where each
// range sits in its table; render states refuse descriptions the device must not see.

#include "RendererFixture.h"
#include "Techniques.h"

#include <algorithm>
#include <array>

using namespace lvtest;

namespace {

// Drives a live renderer and checks what can be observed from outside: return codes, tracked
// resource states, log text and read-back pixels. The barrier tests share one texture and the copy
// manager's command list, both prepared in SetUp. For the drawing tests FlatColour fills a
// pipeline description, D3D12_CreateRenderState turns it into a pipeline, and BeginDrawInto or the
// test itself opens a recording and binds target, pipeline and root signature. Constants or
// buffers and the draw follow, and D3D12_CommandManager_EndExecuteAndLeave must submit the
// recording before ReadBack fetches the pixels. The parameterised suites run one test body over a
// table of cases.
class RendererBarriers : public RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    // The unordered-access flag is needed because the tests move this texture into
    // D3D12_RESOURCE_STATE_UNORDERED_ACCESS, which Direct3D 12 allows only for resources created
    // with it.
    D3D12_RESOURCE_DESC desc = TextureDesc(16, 16, 28, 1, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
    D3D12_SHADER_RESOURCE_VIEW_DESC srv;
    ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(
                  QStringLiteral("B"), Tex, desc, srv, D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
                  D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr, nullptr, 0, 0),
              S_OK);
    // W and List are borrowed: the resource belongs to Tex and the list to the copy manager, so
    // neither is released here and W must not be used once Tex is released.
    W = Tex.Resource();
    List = &R->FD3D12_CommandManager_Copy->Renderer_CommandList();
  }
  void TearDown() override {
    // Reverse order of SetUp: the texture goes while the fixture that made its renderer is still
    // up.
    Tex.Release();
    RendererFixture::TearDown();
  }
  TQMT_Renderer_Texture Tex;
  TQMT_Renderer_D3D12_Resource* W = nullptr;
  TQMT_D3D12_Renderer_CommandList* List = nullptr;
};

TEST_F(RendererBarriers, FollowTheTrackedState) {
  // The starting point of the test: creation must leave the texture tracked in the state it was
  // asked for, or the steps below would prove nothing.
  ASSERT_EQ(W->GPUResource_State, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
  Begin();
  // The state-before argument is documentation only: the tracked state decides.
  EXPECT_EQ(R->D3D12_ResourceBarrier(List, W, D3D12_RESOURCE_STATE_COPY_DEST,
                                     D3D12_RESOURCE_STATE_UNORDERED_ACCESS),
            S_OK);
  // The call named COPY_DEST as the old state while the texture was tracked as
  // PIXEL_SHADER_RESOURCE; it still succeeds and the record moves to the requested state.
  EXPECT_EQ(W->GPUResource_State, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
  // The record also names the list the barrier was recorded on.
  EXPECT_EQ(W->GPUResource_State_Commandlist, List);
  // The texture is already in the requested state, so there is nothing to record: S_FALSE is a
  // success code that tells this apart from a recorded barrier.
  EXPECT_EQ(R->D3D12_ResourceBarrier(List, W, 0, D3D12_RESOURCE_STATE_UNORDERED_ACCESS), S_FALSE);
  // The same request with the last argument true is carried out even though the state does not
  // change. Such a barrier has a use between two unordered-access passes, where the second must
  // see the writes of the first.
  EXPECT_EQ(R->D3D12_ResourceBarrier(List, W, 0, D3D12_RESOURCE_STATE_UNORDERED_ACCESS, true), S_OK);
  EXPECT_EQ(R->D3D12_ResourceBarrier(List, W, 0, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE), S_OK);
  EXPECT_EQ(End(), S_OK);
}

TEST_F(RendererBarriers, WrongTransitionIsLoggedNotACrash) {
  Begin();
  // Two write states at once cannot be one Vulkan layout.
  EXPECT_EQ(R->D3D12_ResourceBarrier(List, W, 0,
                                     D3D12_RESOURCE_STATE_RENDER_TARGET | D3D12_RESOURCE_STATE_COPY_DEST),
            E_UNEXPECTED);
  // A refused request must leave the record alone: the next barrier takes its old state from here,
  // and a state the texture never reached would make that barrier wrong.
  EXPECT_EQ(W->GPUResource_State, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
  EXPECT_TRUE(LogHas(QStringLiteral("not a valid state")));
  // A missing list and a missing resource are answered with an error code of their own,
  // E_NOINTERFACE, which differs from the E_UNEXPECTED of an impossible state.
  EXPECT_EQ(R->D3D12_ResourceBarrier(nullptr, W, 0, D3D12_RESOURCE_STATE_COMMON), E_NOINTERFACE);
  EXPECT_EQ(R->D3D12_ResourceBarrier(List, nullptr, 0, D3D12_RESOURCE_STATE_COMMON), E_NOINTERFACE);
  // The refusals above must not spoil the recording, which still closes and submits.
  EXPECT_EQ(End(), S_OK);
}

TEST_F(RendererBarriers, SeveralAtOnceSkipThoseAlreadyThere) {
  TQMT_Renderer_Texture other;
  D3D12_RESOURCE_DESC desc = TextureDesc(8, 8, 28);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(
                QStringLiteral("O"), other, desc, srv, D3D12_HEAP_TYPE_DEFAULT, nullptr, nullptr,
                D3D12_RESOURCE_STATE_UNORDERED_ACCESS, nullptr, nullptr, 0, 0),
            S_OK);
  // Three entries for three different paths: W needs a transition, the null entry is passed over
  // without failing the call, and the other texture is already in the target state.
  TQMT_Renderer_D3D12_Resource* both[] = {W, nullptr, other.Resource()};
  Begin();
  // The old state given here is true for W but not for the other texture, which was created in
  // UNORDERED_ACCESS; the call succeeds for both.
  EXPECT_EQ(R->D3D12_ResourceBarrier(List, 3, both, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
                                     D3D12_RESOURCE_STATE_UNORDERED_ACCESS),
            S_OK);
  EXPECT_EQ(End(), S_OK);
  // Read after the submission: the tracked state outlives the recording that changed it.
  EXPECT_EQ(W->GPUResource_State, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
  EXPECT_EQ(other.Resource()->GPUResource_State_Commandlist, nullptr);  // was there already
  // A count of zero is refused even though the array itself is valid.
  EXPECT_EQ(R->D3D12_ResourceBarrier(List, 0, both, 0, 0), E_NOINTERFACE);
}

using RendererRootSignatures = RendererFixture;

// Sets just the type, count and first register; the remaining fields stay as the type
// default-constructs them, including the offset from the table start, so the position in the table
// is left for the root signature code to work out.
D3D12_DESCRIPTOR_RANGE1 Range(D3D12_DESCRIPTOR_RANGE_TYPE t, uint32_t n, uint32_t reg) {
  D3D12_DESCRIPTOR_RANGE1 r;
  r.RangeType = t;
  r.NumDescriptors = n;
  r.BaseShaderRegister = reg;
  return r;
}

// The ranges arrive as one flat list and the parameters take from it in order: t1 takes the first
// three, c takes none because it holds constants, and t2 takes the fourth. Offsets then gets an
// entry per range that has descriptors, with its position inside its own table.
TEST_F(RendererRootSignatures, OffsetsCountWithinEachTable) {
  D3D12_ROOT_PARAMETER1 t1, c, t2;
  // The parameter type is not set, so this relies on the default being a descriptor table; the
  // same goes for t2.
  t1.DescriptorTable.NumDescriptorRanges = 3;
  c.ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
  c.Constants.Num32BitValues = 4;
  t2.DescriptorTable.NumDescriptorRanges = 1;
  // The order matters, since a table is given just a number of ranges and no index. The
  // constant-buffer range is deliberately empty, with zero descriptors.
  const std::vector<D3D12_DESCRIPTOR_RANGE1> ranges = {
      Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 8, 0), Range(D3D12_DESCRIPTOR_RANGE_TYPE_CBV, 0, 0),
      Range(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 2, 0), Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 8)};
  D3D12_STATIC_SAMPLER_DESC sampler;
  sampler.Filter = 0x15;
  TQMT_Renderer_D3D12_RootSignature rs;
  ASSERT_EQ(R->D3D12_Create_RootSignature(QStringLiteral("RS"), rs, ranges, {t1, c, t2}, {sampler}, 0), S_OK);
  ASSERT_NE(rs.RootSignature, nullptr);
  // Four ranges go in and three entries come out: the empty one is left out, so an index into
  // Offsets is not an index into ranges.
  ASSERT_EQ(rs.Offsets.size(), 3u);
  EXPECT_EQ(rs.Offsets[0].RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_SRV);
  EXPECT_EQ(rs.Offsets[0].Offset, 0);
  EXPECT_EQ(rs.Offsets[1].RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_UAV);
  // The eight shader-resource descriptors come first and the empty range adds nothing: 0 + 8 + 0 =
  // 8.
  EXPECT_EQ(rs.Offsets[1].Offset, 8);
  EXPECT_EQ(rs.Offsets[2].Offset, 0);  // the next table starts again
  // The register is kept as declared and has nothing to do with the offset: this range starts at
  // register 8 but at position 0 of its table.
  EXPECT_EQ(rs.Offsets[2].BaseShaderRegister, 8u);
  EXPECT_EQ(rs.RootSignatureDesc.Desc_1_1.NumParameters, 3u);
  EXPECT_EQ(rs.RootSignatureDesc.Desc_1_1.NumStaticSamplers, 1u);
  // A second creation on the same record keeps it and appends nothing.
  ID3D12RootSignature* first = rs.RootSignature;
  // The sampler list is empty this time, which makes no difference because the existing root
  // signature is kept.
  EXPECT_EQ(R->D3D12_Create_RootSignature(QStringLiteral("RS"), rs, ranges, {t1, c, t2}, {}, 0), S_OK);
  EXPECT_EQ(rs.RootSignature, first);
  EXPECT_EQ(rs.Offsets.size(), 3u);
}

using RendererPipelines = RendererFixture;

// R32G32 positions drawn in the pushed cColor into one RGBA8 target.
struct FlatColour {
  // Compiled when the object is constructed. A failed compilation is expected to show as an empty
  // vector, which is why tests check for that before building a pipeline.
  std::vector<uint8_t> VS = CompileGLSL(R"(#version 450
layout(location = 0) in vec2 Pos;
void main() { gl_Position = vec4(Pos, 0, 1); })",
                                        ShaderStage::Vertex);
  // The four integers fill bytes 0 to 15 of the push constants, so cColor starts at byte 16 and
  // takes 32-bit values 4 to 7. This has to agree with where TQMT_Renderer_ConstantBuffer_Basics
  // keeps its cColor, as the tests push that struct as it lies in memory.
  std::vector<uint8_t> PS = CompileGLSL(R"(#version 450
layout(location = 0) out vec4 Color;
layout(push_constant) uniform B { int i[4]; vec4 cColor; } CB;
void main() { Color = CB.cColor; })",
                                        ShaderStage::Fragment);
  // Returns a reference into State, so a caller can adjust the description before it creates the
  // pipeline. The shader entries point into this object's vectors: it must stay alive until
  // D3D12_CreateRenderState has run.
  D3D12_GRAPHICS_PIPELINE_STATE_DESC& Describe(TQMT_Renderer_D3D12_RenderState& State) const {
    State.StateDesc.Desc_Type = st_Graphics;
    D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = State.StateDesc.Graphics;
    g.VS = {VS.data(), VS.size()};
    g.PS = {PS.data(), PS.size()};
    g.InputLayout = {{0, 16, 0, 0}};  // R32G32_FLOAT position
    // Two 4-byte floats per vertex; the draws pass the same stride of 8.
    g.VertexStride = 8;
    g.RTVFormats[0] = 28;
    return g;
  }
};

TEST_F(RendererPipelines, GraphicsRenderStateBuildsAPipelineForItsTargets) {
  const FlatColour shaders;
  ASSERT_FALSE(shaders.VS.empty() || shaders.PS.empty());
  TQMT_Renderer_D3D12_RenderState state;
  D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = shaders.Describe(state);
  g.BlendMode = bmPremultipliedAlpha;
  ASSERT_EQ(
      R->D3D12_CreateRenderState(state, &R->FD3D12_RootSignature_Compute_RGB_to_YUV, QStringLiteral("Quad")),
      S_OK);
  ASSERT_NE(state.PipelineState, nullptr);
  EXPECT_EQ(state.PipelineState->BindPoint, VK_PIPELINE_BIND_POINT_GRAPHICS);
  EXPECT_EQ(state.PipelineState->Name, QStringLiteral("Quad"));
  // The root signature given as an argument is written into the description. That is what lets the
  // second creation below pass nullptr and still succeed.
  EXPECT_EQ(g.pRootSignature, R->FD3D12_RootSignature_Compute_RGB_to_YUV.RootSignature);
  // A second creation replaces the pipeline; the old one waits for its frame.
  const int32_t queued = R->FInterfacesToReleaseList->Count();
  // Without the root signature remembered from the first call this would be refused, as the case
  // GraphicsWithoutRootSignature shows.
  ASSERT_EQ(R->D3D12_CreateRenderState(state, nullptr, QStringLiteral("Quad")), S_OK);
  // Exactly one more entry: the replaced pipeline is queued rather than destroyed, because
  // submitted work may still use it.
  EXPECT_EQ(R->FInterfacesToReleaseList->Count(), queued + 1);
}

struct RenderStateCase {
  const char* Name;
  TQMT_D3D12_Shader_TypeSet Type;
  bool WithRootSignature;
  DXGI_FORMAT RTV0;
  HRESULT Want;
  // A fragment that must appear in the captured log. It tells which check refused the description,
  // since several cases share the same return code.
  const char* Log;
};
class RenderStates : public RendererFixture, public testing::WithParamInterface<RenderStateCase> {};

// No shaders are supplied in these cases, so the refusal has to come from the named check. A
// refused description must also leave the state without a pipeline, so a caller can test the
// pointer.
TEST_P(RenderStates, RefuseIncompleteDescriptions) {
  const RenderStateCase c = GetParam();
  TQMT_Renderer_D3D12_RenderState state;
  state.StateDesc.Desc_Type = c.Type;
  state.StateDesc.Graphics.RTVFormats[0] = c.RTV0;
  // Passing a root signature gets a case beyond the root signature check, so that the target
  // format or the description type is what fails.
  TQMT_Renderer_D3D12_RootSignature* rs =
      c.WithRootSignature ? &R->FD3D12_RootSignature_Compute_MipmapGenerator : nullptr;
  EXPECT_EQ(R->D3D12_CreateRenderState(state, rs, QStringLiteral("State")), c.Want);
  EXPECT_EQ(state.PipelineState, nullptr);
  EXPECT_TRUE(LogHas(QLatin1String(c.Log))) << c.Log;
}
// The first and third rows lack the root signature, for graphics and for compute. The second has
// one but leaves the first target format at 0. The last has both root signature and format, but
// its type set holds two kinds where one is expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderStates,
    testing::Values(
        RenderStateCase{"GraphicsWithoutRootSignature", st_Graphics, false, 28, E_NOINTERFACE,
                        ".CreateGraphicsPipelineState error: StateDesc.Graphics.pRootSignature = nil"},
        RenderStateCase{"GraphicsWithoutTarget", st_Graphics, true, 0, E_UNEXPECTED,
                        "error: StateDesc.Graphics.RTVFormats[0] = UNKNOWN"},
        RenderStateCase{"ComputeWithoutRootSignature", st_Compute, false, 0, E_NOINTERFACE,
                        ".CreateComputePipelineState error: StateDesc.Compute.pRootSignature = nil"},
        RenderStateCase{"TwoKinds", st_Graphics | st_Compute, true, 28, E_NOINTERFACE,
                        ") error: DestRenderState.StateDesc.Desc_Type is wrong"}),
    [](const testing::TestParamInfo<RenderStateCase>& i) { return std::string(i.param.Name); });

}  // namespace

namespace {

// Vertices straight from memory: uploaded through the array's buffer of the call slot and drawn
// into the bound target.
using RendererDrawing = RendererFixture;

TEST_F(RendererDrawing, VerticesFromMemoryFillTheTarget) {
  static const D3D12_VIEWPORT Viewport{0, 0, 32, 16, 0, 1};
  const FlatColour shaders;
  TQMT_Renderer_D3D12_RenderState state;
  shaders.Describe(state);
  TQMT_Renderer_D3D12_RootSignature& rs = R->FD3D12_RootSignature_Compute_RGB_to_YUV;
  ASSERT_EQ(R->D3D12_CreateRenderState(state, &rs, QStringLiteral("Quad")), S_OK);

  TQMT_Renderer_Texture target;
  D3D12_RESOURCE_DESC desc = TextureDesc(32, 16, 28, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("RT"), target, desc, srv,
                                                    D3D12_HEAP_TYPE_READBACK, nullptr, nullptr,
                                                    D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0, 0),
            S_OK);
  // The target's view handle must lead to a descriptor with a real image view before anything is
  // drawn; otherwise a failure would show up later as wrong pixels.
  const TQMT_D3D12_Descriptor* rtv = DescriptorFromHandle(target.RTVDescriptorHandle12);
  ASSERT_TRUE(rtv && rtv->ImageView);

  TQMT_Renderer_VertexBufferArrayArray quads(3, QStringLiteral("Warp"));
  quads.Next_Frame();
  // Corners in strip order: bottom left, bottom right, top left, top right. They span clip space
  // from -1 to 1, so the two triangles cover the whole target.
  const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  TQMT_D3D12_Renderer_CommandManager* m = R->FD3D12_CommandManager_Graphics;
  // From here the manager is held for recording; D3D12_CommandManager_EndExecuteAndLeave below is
  // the matching call that submits and leaves.
  ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(m, false), S_OK);
  TQMT_Renderer_Surface surface;
  ASSERT_EQ(target.GetSurfaceLevel(0, surface), S_OK);
  ASSERT_EQ(R->SetRendertargetAndDepthStencilBuffer(&surface, nullptr, QString(), m, false, 0), S_OK);
  const VkCommandBuffer cb = m->CommandList()->Buffer();
  // The pipeline is bound with a direct Vulkan call on the underlying command buffer, while the
  // rest of the state goes through the command list wrapper.
  vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, state.PipelineState->Pipeline);
  m->CommandList()->SetGraphicsRootSignature(rs.RootSignature);
  m->Renderer_CommandList().SetViewport12(Viewport);
  // Direct3D 12 applies the scissor test to all drawing, so the rectangle has to cover the whole
  // target or pixels outside it would stay unpainted.
  m->CommandList()->RSSetScissorRect({0, 0, 32, 16});
  const float blend[4] = {1, 1, 1, 1};
  m->CommandList()->OMSetBlendFactor(blend);
  TQMT_Renderer_ConstantBuffer_Basics basics;
  // An 8-bit target stores 0.2 x 255 = 51, 0.4 x 255 = 102 and 0.6 x 255 = 153, the values the
  // pixel loop expects.
  basics.cColor[0] = 0.2f;
  basics.cColor[1] = 0.4f;
  basics.cColor[2] = 0.6f;
  basics.cColor[3] = 1.0f;
  // Pushed to root parameter 0, after the root signature is set because the parameter index has a
  // meaning only within it. The 14 values reach past cColor, which ends with the eighth.
  R->D3D12_SetGraphicsRoot32BitConstants(m, 0, 14, &basics);
  // Uploaded on the drawing manager itself: the copy breaks the rendering, the draw resumes it.
  EXPECT_TRUE(SUCCEEDED(R->D3D12_DrawInstancedUP(m, quads, 5, 4, 8, quad, m, nullptr,
                                                 D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, false)));
  // Vulkan does not allow a buffer copy inside a rendering scope, so the upload has to end it;
  // this shows that it was opened again for the draw.
  EXPECT_TRUE(m->CommandList()->InsideRendering());
  ASSERT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(m), S_OK);
  // The buffer name carries the array's own name, which shows that the vertices went through this
  // array.
  EXPECT_EQ(quads.VB()->DebugName, QStringLiteral("VB[ALL].Warp.0.0"));

  const std::vector<uint8_t> px = ReadBack(*R, target);
  ASSERT_EQ(px.size(), size_t(32) * 16 * 4);
  // Steps over all 32 x 16 = 512 pixels, four bytes each. Colours may be off by one through
  // rounding; alpha was exactly 1 and must be exactly 255.
  for (size_t i = 0; i < px.size(); i += 4) {
    ASSERT_NEAR(px[i], 51, 1);
    ASSERT_NEAR(px[i + 1], 102, 1);
    ASSERT_NEAR(px[i + 2], 153, 1);
    ASSERT_EQ(px[i + 3], 255);
  }
}

// Recording begun on the graphics list into a new W x H RGBA8 read-back target (cleared when
// asked), with the pipeline, its root signature and a viewport over the whole target; nullptr
// (with a test failure) when the target cannot be made.
TQMT_D3D12_Renderer_CommandManager* BeginDrawInto(TQMT_D3D_Renderer& R, TQMT_Renderer_Texture& Target,
                                                  TQMT_Renderer_Surface& Surface, uint32_t W, uint32_t H,
                                                  const TQMT_Renderer_D3D12_RenderState& State,
                                                  TQMT_Renderer_D3D12_RootSignature& RS, bool Clear) {
  D3D12_RESOURCE_DESC desc = TextureDesc(W, H, 28, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  TQMT_D3D12_Renderer_CommandManager* m = R.FD3D12_CommandManager_Graphics;
  // The order of the conditions matters: the recording is opened last, so when the texture or the
  // pipeline is missing there is no open recording to close on the way out.
  if (R.D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("RT"), Target, desc, srv, D3D12_HEAP_TYPE_READBACK, nullptr,
                                             nullptr, D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0, 0) != S_OK ||
      !State.PipelineState || R.D3D12_CommandManager_EnterBeginRecording(m, false) != S_OK) {
    ADD_FAILURE() << "no target to draw into";
    return nullptr;
  }
  Target.GetSurfaceLevel(0, Surface);
  if (Clear) R.D3D12_ClearRendertargetRect(&Surface, TD3DColorValue{0, 0, 0, 0}, nullptr, m, true);
  EXPECT_EQ(R.SetRendertargetAndDepthStencilBuffer(&Surface, nullptr, QString(), m, true, 0), S_OK);
  vkCmdBindPipeline(m->CommandList()->Buffer(), VK_PIPELINE_BIND_POINT_GRAPHICS, State.PipelineState->Pipeline);
  m->CommandList()->SetGraphicsRootSignature(RS.RootSignature);
  m->Renderer_CommandList().SetViewport12(D3D12_VIEWPORT{0, 0, float(W), float(H), 0, 1});
  m->CommandList()->RSSetScissorRect({0, 0, int32_t(W), int32_t(H)});
  // The recording is still open here. The caller adds its constants or buffers and the draw, then
  // must call D3D12_CommandManager_EndExecuteAndLeave before it reads the target back.
  return m;
}

// Three vertices (x, y pairs) drawn with the pipeline in Colour over a 16 x 16 target cleared
// to Clear; its pixels (empty, with a test failure, when it cannot be drawn).
std::vector<uint8_t> DrawThree(TQMT_D3D_Renderer& R, const TQMT_Renderer_D3D12_RenderState& State, uint32_t Topology,
                               const float (&Vertices)[6], const std::array<float, 4>& Colour,
                               const TD3DColorValue& Clear) {
  // Callers must have created State with this same root signature, as it is the one bound for the
  // draw.
  TQMT_Renderer_D3D12_RootSignature& rs = R.FD3D12_RootSignature_Compute_RGB_to_YUV;
  TQMT_Renderer_VertexBufferArrayArray vertices(3, QStringLiteral("Three"));
  vertices.Next_Frame();
  TQMT_Renderer_Texture target;
  TQMT_Renderer_Surface surface;
  // Clearing is switched off because BeginDrawInto can clear just to zero; the colour asked for is
  // applied right below, before the draw.
  TQMT_D3D12_Renderer_CommandManager* m = BeginDrawInto(R, target, surface, 16, 16, State, rs, false);
  // Callers check the size of the result before they index it, so the empty vector stops the test
  // there.
  if (!m) return {};
  R.D3D12_ClearRendertargetRect(&surface, Clear, nullptr, m, true);
  TQMT_Renderer_ConstantBuffer_Basics basics;
  std::copy(Colour.begin(), Colour.end(), basics.cColor);
  R.D3D12_SetGraphicsRoot32BitConstants(m, 0, 14, &basics);
  // Three vertices of two floats, hence the stride of 8; Vertices is an array of exactly six
  // floats by its type.
  EXPECT_TRUE(SUCCEEDED(R.D3D12_DrawInstancedUP(m, vertices, Topology, 3, 8, Vertices, m, nullptr,
                                                D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, false)));
  EXPECT_EQ(R.D3D12_CommandManager_EndExecuteAndLeave(m), S_OK);
  std::vector<uint8_t> px = ReadBack(R, target);
  EXPECT_EQ(px.size(), size_t(16) * 16 * 4);
  target.Release();
  return px;
}

// Front faces as Direct3D sees them: the winding a triangle has on the screen decides, so a
// triangle that is clockwise on the screen is a front face by default and survives back-face
// culling; counter-clockwise fronts turn the rule around.
struct WindingCase {
  const char* Name;
  bool FrontCounterClockwise;
  uint32_t CullMode;  // 1 none, 2 front, 3 back
  bool ScreenClockwise;
  bool Drawn;
};
class RendererWinding : public RendererFixture, public testing::WithParamInterface<WindingCase> {};

// A triangle is a front face when its screen winding is clockwise, or counter-clockwise if
// FrontCounterClockwise is set. It must then vanish under front culling and stay under back
// culling; back faces are the ones back culling removes.
TEST_P(RendererWinding, TheScreenWindingDecidesWhatIsCulled) {
  const WindingCase c = GetParam();
  const FlatColour shaders;
  ASSERT_FALSE(shaders.VS.empty() || shaders.PS.empty());
  TQMT_Renderer_D3D12_RenderState state;
  D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = shaders.Describe(state);
  g.RasterizerState.CullMode = c.CullMode;
  g.RasterizerState.FrontCounterClockwise = c.FrontCounterClockwise;
  TQMT_Renderer_D3D12_RootSignature& rs = R->FD3D12_RootSignature_Compute_RGB_to_YUV;
  ASSERT_EQ(R->D3D12_CreateRenderState(state, &rs, QStringLiteral("Winding")), S_OK);

  // The upper left half of the target: top left, top right, bottom left on the screen is
  // clockwise (Direct3D's y points up in clip space, down on the screen).
  const float clockwise[6] = {-1, 1, 1, 1, -1, -1};
  // The same triangle with its last two vertices swapped. Both windings cover the same pixels, so
  // a difference in the result can come from culling alone.
  const float counter[6] = {-1, 1, -1, -1, 1, 1};
  const std::vector<uint8_t> px =
      DrawThree(*R, state, 4, c.ScreenClockwise ? clockwise : counter, {1, 1, 1, 1}, TD3DColorValue{0, 0, 0, 0});
  ASSERT_EQ(px.size(), size_t(16) * 16 * 4);
  // Pixel (2, 2) lies inside the triangle, (13, 13) outside it.
  EXPECT_EQ(px[(2 * 16 + 2) * 4], c.Drawn ? 255 : 0);
  // Zero in all cases: it shows that a triangle was drawn and not the whole target.
  EXPECT_EQ(px[(13 * 16 + 13) * 4], 0);
}

// Second row as an example: clockwise fronts, cull mode 3 and a counter-clockwise triangle make it
// a back face, so it is removed. The fourth row turns the front rule around, the same triangle
// becomes a front face and is drawn.
INSTANTIATE_TEST_SUITE_P(
    Cases, RendererWinding,
    testing::Values(WindingCase{"ClockwiseFrontSurvivesBackCulling", false, 3, true, true},
                    WindingCase{"CounterClockwiseBackIsCulled", false, 3, false, false},
                    WindingCase{"ClockwiseFrontIsCulledByFrontCulling", false, 2, true, false},
                    WindingCase{"CounterClockwiseFrontSurvivesBackCulling", true, 3, false, true},
                    WindingCase{"ClockwiseBackOfCounterClockwiseFrontsIsCulled", true, 3, true, false},
                    WindingCase{"WithoutCullingBothWindingsDraw", false, 1, false, true}),
    [](const testing::TestParamInfo<WindingCase>& i) { return std::string(i.param.Name); });


// Fill mode, topology and logic operation of a pipeline: one triangle over a cleared 16 x 16
// target (clear (51, 102, 153), drawn colour (255, 0, 255)). Solid fills it, wireframe only its
// edges, a point pipeline only its corners; a logic operation combines the colours as it says,
// but not beside blending.
struct RasterCase {
  const char* Name;
  uint32_t FillMode, TopologyType, DrawTopology;  // draw: 1 point list, 4 triangle list
  int32_t LogicOp;                               // -1 off
  bool Blend;
  std::array<uint8_t, 4> Inside;                 // pixel (6, 6)
  // A range rather than an exact number, because which pixels count on an edge depends on the
  // rasteriser.
  int Painted[2];                                // pixels other than the clear colour, min and max
};
class RendererRaster : public RendererFixture, public testing::WithParamInterface<RasterCase> {};

TEST_P(RendererRaster, DrawsWhatTheModeSays) {
  const RasterCase c = GetParam();
  const FlatColour shaders;
  ASSERT_FALSE(shaders.VS.empty() || shaders.PS.empty());
  TQMT_Renderer_D3D12_RenderState state;
  D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = shaders.Describe(state);
  g.RasterizerState.FillMode = c.FillMode;
  g.PrimitiveTopologyType = c.TopologyType;
  // The draws here use lists, of points or of triangles, and never a strip.
  g.TriangleStrip = false;
  D3D12_RENDER_TARGET_BLEND_DESC& b = g.BlendState.RenderTarget[0];
  b.LogicOpEnable = c.LogicOp >= 0;
  // The value -1 means off; it is raised to 0 before the cast, since -1 would otherwise become a
  // huge unsigned number in the description.
  b.LogicOp = uint32_t(std::max(c.LogicOp, 0));
  b.BlendEnable = c.Blend;  // one and zero: the drawn colour replaces
  TQMT_Renderer_D3D12_RootSignature& rs = R->FD3D12_RootSignature_Compute_RGB_to_YUV;
  ASSERT_EQ(R->D3D12_CreateRenderState(state, &rs, QStringLiteral("Raster")), S_OK);

  // Top left, top right, bottom left: corners at pixels (4.4, 4.4), (11.6, 4.4), (4.4, 11.6).
  const float triangle[6] = {-0.45f, 0.45f, 0.45f, 0.45f, -0.45f, -0.45f};
  const std::vector<uint8_t> px =
      DrawThree(*R, state, c.DrawTopology, triangle, {1, 0, 1, 1}, TD3DColorValue{0.2f, 0.4f, 0.6f, 1});
  ASSERT_EQ(px.size(), size_t(16) * 16 * 4);
  // Pixel (6, 6) has its centre at (6.5, 6.5), about two pixels from all three edges, so a filled
  // triangle covers it while edges or corners alone leave it at the clear colour.
  const uint8_t* inside = &px[(6 * 16 + 6) * 4];
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(inside[k], c.Inside[k], 1) << "component " << k;
  int painted = 0;
  // A pixel counts as painted when red, green or blue is more than 1 away from the clear colour;
  // alpha is not looked at.
  for (size_t i = 0; i < px.size(); i += 4)
    painted += std::abs(px[i] - 51) > 1 || std::abs(px[i + 1] - 102) > 1 || std::abs(px[i + 2] - 153) > 1;
  EXPECT_GE(painted, c.Painted[0]);
  EXPECT_LE(painted, c.Painted[1]);
  // Correct pixels are not enough: the device must also have raised no validation message for the
  // mode.
  EXPECT_EQ(R->FD3D12_Device->ValidationMessages.load(), 0);
}

constexpr std::array<uint8_t, 4> kClear{51, 102, 153, 255}, kDrawn{255, 0, 255, 255};
// Xor works on the stored bytes: 51 ^ 255 = 204, 102 ^ 0 = 102, 153 ^ 255 = 102, 255 ^ 255 = 0.
// Invert ignores the drawn colour: 255 - 51 = 204, 255 - 102 = 153, 255 - 153 = 102, 255 - 255 =
// 0. For the filled cases, 28 pixel centres lie strictly inside the triangle and 8 more on its
// slanted edge, so 28 to 36 fits the range 25 to 40. The last row asks for xor beside blending and
// gets the plain drawn colour.
INSTANTIATE_TEST_SUITE_P(
    Modes, RendererRaster,
    testing::Values(RasterCase{"SolidFills", 3, 3, 4, -1, false, kDrawn, {25, 40}},
                    RasterCase{"WireframeDrawsOnlyTheEdges", 2, 3, 4, -1, false, kClear, {12, 30}},
                    RasterCase{"PointPipelineDrawsTheCorners", 3, 1, 1, -1, false, kClear, {1, 3}},
                    RasterCase{"XorCombinesTheColours", 3, 3, 4, 10, false, {204, 102, 102, 0}, {25, 40}},
                    RasterCase{"InvertTurnsTheTargetOver", 3, 3, 4, 5, false, {204, 153, 102, 0}, {25, 40}},
                    RasterCase{"NoLogicOperationBesideBlending", 3, 3, 4, 10, true, kDrawn, {25, 40}}),
    [](const testing::TestParamInfo<RasterCase>& i) { return std::string(i.param.Name); });


// Root constant-buffer views: effect code reading b2 and b3 of the object root signature gets the
// buffers bound as root parameters 2 and 3 (pushed beside the descriptor table).
TEST_F(RendererDrawing, RootConstantBufferViewsReachTheShader) {
  const FlatColour flat;
  const std::vector<uint8_t> PS = CompileHLSL(R"(
cbuffer cbEnhanced : register(b2) { float4 vRed; };
cbuffer cbLights : register(b3) { float4 vGreen; };
float4 main() : SV_Target { return vRed + vGreen; })",
                                              ShaderStage::Fragment);
  ASSERT_FALSE(flat.VS.empty() || PS.empty());
  TQMT_Renderer_D3D12_RenderState state;
  D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = flat.Describe(state);
  // Replaces the pixel shader from Describe before the pipeline is created; the vertex shader
  // stays. The local PS vector has to live until then, as the description just points to its
  // bytes.
  g.PS = {PS.data(), PS.size()};
  TQMT_Renderer_D3D12_RootSignature& rs = R->FD3D12_RootSignature_Objects_Graphics;
  ASSERT_EQ(R->D3D12_CreateRenderState(state, &rs, QStringLiteral("RootCBVs")), S_OK)
      << CapturedLines().join(QLatin1Char('\n')).toStdString();

  TQMT_Renderer_ConstantBuffer_GPU red, green;
  ID3D12Device* dev = &R->FD3D12_Device->D3D12;
  ASSERT_EQ(red.Init(QStringLiteral("Red"), dev, 2, 256, nullptr, false), S_OK);
  ASSERT_EQ(green.Init(QStringLiteral("Green"), dev, 2, 256, nullptr, false), S_OK);
  // Chosen so that both buffers are needed: the sum is (0.2, 0.4, 0, 1). With one missing, a
  // colour would be 0 and alpha would be half instead of full.
  const float r[4] = {0.2f, 0, 0, 0.5f}, gr[4] = {0, 0.4f, 0, 0.5f};
  // The contents are written before the recording that reads them is submitted.
  ASSERT_EQ(red.UpdateData(r, sizeof(r), true), S_OK);
  ASSERT_EQ(green.UpdateData(gr, sizeof(gr), true), S_OK);

  const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  TQMT_Renderer_VertexBufferArrayArray quads(3, QStringLiteral("CBV"));
  quads.Next_Frame();
  TQMT_Renderer_Texture target;
  TQMT_Renderer_Surface surface;
  TQMT_D3D12_Renderer_CommandManager* m = BeginDrawInto(*R, target, surface, 8, 8, state, rs, false);
  ASSERT_TRUE(m);
  // Parameter 0 holds the root constants: it takes no buffer.
  EXPECT_FALSE(R->D3D12_SetGraphicsRootConstantBufferView(m, 0, red));
  // The parameter index equals the register the shader names, b2 and b3 here. The views are set
  // after BeginDrawInto has bound the root signature and before the draw that uses them.
  EXPECT_TRUE(R->D3D12_SetGraphicsRootConstantBufferView(m, 2, red));
  EXPECT_TRUE(R->D3D12_SetGraphicsRootConstantBufferView(m, 3, green));
  EXPECT_TRUE(SUCCEEDED(R->D3D12_DrawInstancedUP(m, quads, 5, 4, 8, quad, m, nullptr,
                                                 D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, false)));
  ASSERT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(m), S_OK);

  const std::vector<uint8_t> px = ReadBack(*R, target);
  ASSERT_EQ(px.size(), size_t(8) * 8 * 4);
  // The quad covers the whole 8 x 8 target in one colour, so the first pixel is enough: 0.2 x 255
  // = 51 from red, 0.4 x 255 = 102 from green, and full alpha from the two halves.
  EXPECT_NEAR(px[0], 51, 1);
  EXPECT_NEAR(px[1], 102, 1);
  EXPECT_EQ(px[2], 0);
  EXPECT_EQ(px[3], 255);
  target.Release();
  // Released after the read-back, when the draw that read these buffers has been submitted and its
  // result fetched.
  red.Release();
  green.Release();
}

}  // namespace
