// The 3D model on the GPU (CPU Vulkan driver, validation layers): its buffers hold what the load
// made, the vertex pass of the base compute effect file poses the vertices as the CPU would,
// drawing needs a prepared model, Unload gives every buffer and descriptor back, and the model
// drawn alone into a 64x64 target (a flat-colour test pipeline over its 76-byte vertices) covers
// the pixels its posed vertices say.

#include "render/objects/QMT_Renderer_3DModel.h"

#include "RendererFixture.h"
#include "Techniques.h"
#include "core/Globale_Definitionen_Setup.h"
#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/shaders/QMT_D3D12_Shader_Manager.h"
#include "render/shaders/QMT_D3D12_Shader_UserObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

using namespace lvtest;

namespace {

QString Fixture(const char* Name) { return QStringLiteral(LV_FIXTURES_DIR "/models/") + QLatin1String(Name); }

// Turns a vector into its raw bytes so that it can be compared with a buffer read back from the
// GPU in one step. An empty vector skips the copy, because its data pointer may be null.
template <class T>
std::vector<uint8_t> BytesOf(const std::vector<T>& V) {
  std::vector<uint8_t> out(V.size() * sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), V.data(), out.size());
  return out;
}

// Adds up the sizes of the ranges in use rather than counting the ranges, and stops at the first
// null item. Comparing the sum before and after a load shows whether descriptors were kept.
uint32_t DescriptorsInUse(TQMT_Renderer_D3D12_DescriptorHeapMaster* M) {
  uint32_t n = 0;
  for (int32_t i = 0; PQMT_HeapSlavesListItem item = M->FHeapSlavesList_InUse->GetItem(i); ++i) n += item->NumDescriptors;
  return n;
}

class Model3DGPU : public RendererFixture {
 protected:
  static void SetUpTestSuite() {
    SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
    QString Why;
    ASSERT_TRUE(ORV_Renderer_Tools_Dll_Load(Why)) << Why.toStdString();
  }
  void SetUp() override {
    RendererFixture::SetUp();
    // A failed ASSERT leaves only the function it stands in, so the base SetUp can return without
    // a usable renderer. The check keeps this one from going on with it.
    if (HasFatalFailure()) return;
    Model.SetRenderer(R.get());
  }
  void TearDown() override {
    if (HasFailure())
      for (const QString& l : CapturedLines()) printf("LOG %s\n", qPrintable(l));
    // The model, the pass, its descriptor range and the manager are released while the device
    // still exists. The pass goes before the manager it was built with, and the base class tears
    // down last.
    Model.Unload();
    Pass.reset();
    Range.reset();
    Manager.reset();
    ProgramFolder = FProgramFolder;
    RendererFixture::TearDown();
  }
  // The model's vertex pass of the base compute effect file, compiled and ready.
  void BindPosePass() {
    // ProgramFolder is global, so this redirection would reach later tests; TearDown puts back the
    // value saved when the fixture was built.
    ProgramFolder = QStringLiteral(LV_RESOURCES_DIR "/");
    Manager = std::make_unique<TQMT_D3D12_Shader_Manager>(R.get());
    Manager->Shaders_Init(Dev);
    Pass = std::make_unique<TQMT_D3D12_ShaderTechnique_UserObject>(Manager.get(), Model.PosePassTechniqueName());
    TQMT_D3D12_Shader_StateDesc* d = Pass->BaseStateDesc();
    ASSERT_NE(d, nullptr);
    // The description and the root signature have to be set before Init, which builds the
    // technique from them.
    d->Desc_Type = st_Compute;
    d->Compute.Flags = 0;
    TQMT_Renderer_D3D12_RootSignature* rs = &R->FD3D12_RootSignature_Objects_Compute_ModelAnimation;
    Pass->SetBaseRootSignature_Compute(rs);
    ASSERT_TRUE(Pass->Init(QStringLiteral(LV_RESOURCES_DIR "/ORV Shaders/lumaVISO_BaseComputeShaders.orvfx"),
                           Model.PosePassTechniqueName(), nullptr, 0xFFFFFFFF));
    // The technique becomes valid some time after Init, so this asks up to 6000 times with pauses
    // of 10 ms, about a minute in all. A successful BeginUsage_IfValid is paired with EndUsage at
    // once, since this is only a test of readiness.
    bool ready = false;
    for (int i = 0; i < 6000 && !ready; ++i) {
      ready = Pass->BeginUsage_IfValid(rs, 0, true);
      if (ready) Pass->EndUsage();
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(ready) << "technique " << Model.PosePassTechniqueName().toStdString() << " never became valid";
    Range = std::make_unique<TQMT_Renderer_D3D12_DescriptorHeapSlave>(QStringLiteral("ModelPass"),
                                                                      R->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master);
    ASSERT_EQ(Range->Init(9, 0, &R->FD3D12_NULL_SRVDescriptorHandle12_Buffer), S_OK);
    // The drawing object's way: the views written once after preparing, slot 0 refreshed per pass.
    Model.SetComputeDescriptors(Range.get());
  }
  HRESULT RunPosePass() {
    Begin();
    // End runs even when the dispatch failed, so the recording that Begin opened is closed either
    // way. The dispatch error is returned first, because it is the cause.
    const HRESULT hr = Model.DispatchPosePass(R->FD3D12_CommandManager_Copy, Range.get(), Pass.get());
    const HRESULT end = End();
    return FAILED(hr) ? hr : end;
  }
  // One frame of the model: posed at T on the CPU, the poses uploaded, the vertex pass run.
  void PoseOnGPU(double T) {
    // The order matters: the poses are computed, the next vertex buffer is made current, the poses
    // are uploaded, and then the pass reads them and writes that buffer.
    ASSERT_TRUE(Model.Animate(T, 0, true));
    Model.PrepareForNextFrame();
    ASSERT_EQ(Model.UpdateD3DPosesData(nullptr), S_OK);
    ASSERT_EQ(RunPosePass(), S_OK);
  }
  // The current vertex buffer's vertices as the GPU holds them.
  std::vector<TQMT_3DMesh_Vertex_NTB> GPUVertices() {
    const size_t n = Model.Vertices().size();
    const std::vector<uint8_t> b = ReadBuffer(*R, Model.GPUVertexBuffer(Model.CurrentVertexBuffer()).Resource(),
                                              n * sizeof(TQMT_3DMesh_Vertex_NTB));
    // The count comes from the bytes that were really read, so a failed read gives a short vector
    // that the callers' size check catches.
    std::vector<TQMT_3DMesh_Vertex_NTB> v(b.size() / sizeof(TQMT_3DMesh_Vertex_NTB));
    if (!v.empty()) std::memcpy(v.data(), b.data(), v.size() * sizeof(TQMT_3DMesh_Vertex_NTB));
    return v;
  }

  TQMT_Renderer_3DModel Model{QStringLiteral("Obj")};
  std::unique_ptr<TQMT_D3D12_Shader_Manager> Manager;
  std::unique_ptr<TQMT_D3D12_ShaderTechnique_UserObject> Pass;
  std::unique_ptr<TQMT_Renderer_D3D12_DescriptorHeapSlave> Range;
  // Initialised when the fixture is built, so it holds the folder from before BindPosePass changes
  // it.
  QString FProgramFolder = ProgramFolder;
};

// Row vector times matrix.
void Transform(const float In[3], float W, const TD3DXMatrix& M, float Out[3]) {
  // W decides whether the translation in the fourth row counts: positions pass 1, while normals
  // pass 0 and are turned but not moved.
  for (int j = 0; j < 3; ++j) Out[j] = In[0] * M.m[0][j] + In[1] * M.m[1][j] + In[2] * M.m[2][j] + W * M.m[3][j];
}

// Vertex V of a skinned model as its weighted bone poses place it.
void CPUSkinned(const TQMT_Renderer_3DModel& M, size_t V, float Out[3]) {
  const TQMT_3DMesh_Vertex_NTB& in = M.Vertices()[V];
  const float p[3] = {in.x, in.y, in.z};
  Out[0] = Out[1] = Out[2] = 0;
  for (int k = 0; k < 4; ++k) {
    const float w = M.Weights()[V].Weight[k];
    // Influences without weight are skipped before their bone index is used, so an unused slot
    // need not hold a meaningful index.
    if (w == 0) continue;
    float q[3];
    Transform(p, 1, M.BonePoses()[M.BonesIndexes()[V].BonesArrayIndex[k]], q);
    // The results are blended, not the matrices. If two bones with weights 0.75 and 0.25 place x
    // at 1 and 3, the vertex ends at 0.75 + 0.75 = 1.5.
    for (int j = 0; j < 3; ++j) Out[j] += w * q[j];
  }
}

TEST_F(Model3DGPU, BuffersHoldTheLoadAndUnloadGivesEverythingBack) {
  TQMT_Renderer_D3D12_DescriptorHeapMaster* cpu = R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master;
  const uint32_t before = DescriptorsInUse(cpu);
  // The same model object takes a skinned file and then a rigid one, so the second round also
  // shows that nothing of the first is left behind after Unload.
  for (const char* file : {"skinned.gltf", "quad.obj"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(Model.Load(Fixture(file)), S_OK);
    ASSERT_EQ(Model.PrepareD3DRenderData(), S_OK);
    EXPECT_TRUE(Model.LoadedAndPrepared());
    // Preparing takes 100 descriptors whatever the model holds; both files must give the same
    // number.
    EXPECT_EQ(DescriptorsInUse(cpu), before + 100);
    const std::vector<uint8_t> vertices = BytesOf(Model.Vertices());
    // Both vertex buffers start with the loaded vertices, so whichever is current can be drawn
    // before a pass has written to it.
    for (int32_t nr : {0, 1})
      EXPECT_EQ(ReadBuffer(*R, Model.GPUVertexBuffer(nr).Resource(), vertices.size()), vertices) << nr;
    // An index takes four bytes.
    EXPECT_EQ(ReadBuffer(*R, Model.GPUIndexBuffer().Resource(), Model.Indexes().size() * 4), BytesOf(Model.Indexes()));
    // A skinned model uploads its bone poses and a rigid one its node poses. One matrix is 16
    // floats of 4 bytes, hence the 64 below.
    const std::vector<TD3DXMatrix>& poses = Model.HasBonesAndWeights() ? Model.BonePoses() : Model.NodePoses();
    EXPECT_EQ(ReadBuffer(*R, Model.GPUPoses().Resource(), poses.size() * 64), BytesOf(poses));
    Model.Unload();
    EXPECT_FALSE(Model.LoadedAndPrepared());
    EXPECT_TRUE(Model.GPUVertexBuffer(0).IsNil());
    EXPECT_TRUE(Model.GPUIndexBuffer().IsNil());
    EXPECT_EQ(DescriptorsInUse(cpu), before);
  }
  // The Vulkan validation layers report misuse that still gives the right bytes, so the count of
  // messages is checked besides the contents.
  EXPECT_EQ(Dev->ValidationMessages.load(), 0);
}

TEST_F(Model3DGPU, UnpreparedModelsNeitherDrawNorPose) {
  EXPECT_EQ(Model.PrepareD3DRenderData(), E_FAIL);  // nothing loaded
  EXPECT_FALSE(Model.LoadedAndPrepared());
  EXPECT_EQ(Model.Render(R->FD3D12_CommandManager_Graphics), E_FAIL);
  EXPECT_EQ(Model.UpdateD3DPosesData(nullptr), E_FAIL);
  ASSERT_EQ(Model.Load(Fixture("quad.obj")), S_OK);
  EXPECT_EQ(Model.Render(R->FD3D12_CommandManager_Graphics), E_FAIL);  // loaded, not prepared
  TQMT_Renderer_3DModel NoDevice{QStringLiteral("Other")};
  NoDevice.SetRenderer(nullptr);
  // Loading works without a renderer because it only fills the CPU side; it is preparing that
  // needs a device.
  ASSERT_EQ(NoDevice.Load(Fixture("quad.obj")), S_OK);
  // The failure is expected only when there is no global renderer either, so the check is left out
  // if one happens to be set.
  if (!GlobalRenderer.load()) {
    EXPECT_EQ(NoDevice.PrepareD3DRenderData(), E_POINTER);
    EXPECT_TRUE(LogHas(QStringLiteral(".PrepareD3DRenderData error: no renderer device")));
  }
}

TEST_F(Model3DGPU, CurrentVertexBufferMapsForWritingAndItsUploadReachesTheGPU) {
  // Starts as a non-null value so that the null found afterwards proves the failed call cleared
  // it.
  void* data = reinterpret_cast<void*>(1);
  EXPECT_LT(Model.MapCurrentVertexBuffer(data), 0);  // nothing prepared
  EXPECT_EQ(data, nullptr);
  ASSERT_EQ(Model.Load(Fixture("quad.obj")), S_OK);
  ASSERT_EQ(Model.PrepareD3DRenderData(), S_OK);
  // Both buffers in turn: the rotation makes the motion-vector buffer current.
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    if (frame == 1) {
      // Two poses at different times followed by PrepareForNextFrame bring the other buffer into
      // use for the second round.
      Model.Animate(0, 0, true);
      Model.Animate(0.1, 0, true);
      ASSERT_TRUE(Model.PrepareForNextFrame());
    }
    // The bind pose is copied afresh each round, so the change made to the first buffer is not
    // carried into the second.
    std::vector<TQMT_3DMesh_Vertex_NTB> v = Model.Vertices();
    ASSERT_EQ(Model.MapCurrentVertexBuffer(data), S_OK);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, v.data(), v.size() * sizeof(v[0])), 0);  // holds the bind pose
    // One texture coordinate becomes 0.25 in the first round and 1.25 in the second. Distinct
    // values keep the contents of one buffer from passing for those of the other.
    v[0].tu = 0.25f + float(frame);
    std::memcpy(data, v.data(), v.size() * sizeof(v[0]));
    // Writing ends here, before the upload below copies the mapped data to the GPU.
    Model.UnmapCurrentVertexBuffer();
    TQMT_Renderer_VertexBuffer& current = Model.GPUVertexBuffer(Model.CurrentVertexBuffer());
    ASSERT_EQ(R->D3D12_Update_VertexBuffer(current, int32_t(v.size() * sizeof(v[0])), int32_t(sizeof(v[0])), nullptr,
                                           D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, nullptr),
              S_OK);
    EXPECT_EQ(ReadBuffer(*R, current.Resource(), v.size() * sizeof(v[0])), BytesOf(v));
  }
  EXPECT_EQ(Dev->ValidationMessages.load(), 0);
}

TEST_F(Model3DGPU, SkinningPassPosesTheVerticesAsTheCPUWould) {
  ASSERT_EQ(Model.Load(Fixture("skinned.gltf")), S_OK);
  ASSERT_TRUE(Model.HasBonesAndWeights());
  ASSERT_EQ(Model.PrepareD3DRenderData(), S_OK);
  BindPosePass();
  if (HasFatalFailure()) return;
  // Two times in a row also test the rotation, as each PoseOnGPU writes the vertex buffer that has
  // just become current.
  for (double t : {0.25, 0.5}) {
    SCOPED_TRACE(t);
    PoseOnGPU(t);
    if (HasFatalFailure()) return;
    const std::vector<TQMT_3DMesh_Vertex_NTB> gpu = GPUVertices();
    ASSERT_EQ(gpu.size(), Model.Vertices().size());
    // Without this flag a file whose animation did nothing would pass, because the bind pose would
    // match on both sides. The threshold of 1e-3 is ten times the tolerance of the comparison.
    bool moved = false;
    for (size_t v = 0; v < gpu.size(); ++v) {
      const TQMT_3DMesh_Vertex_NTB& in = Model.Vertices()[v];
      float want[3];
      // Uses the bone poses that the Animate call in PoseOnGPU left in the model, so CPU and GPU
      // work from the same matrices.
      CPUSkinned(Model, v, want);
      EXPECT_NEAR(gpu[v].x, want[0], 1e-4) << v;
      EXPECT_NEAR(gpu[v].y, want[1], 1e-4) << v;
      EXPECT_NEAR(gpu[v].z, want[2], 1e-4) << v;
      // The pass has to write whole vertices; the texture coordinates and the material index must
      // come through unchanged.
      EXPECT_EQ(gpu[v].tu, in.tu);
      EXPECT_EQ(gpu[v].MaterialIndex, in.MaterialIndex);
      moved = moved || std::fabs(gpu[v].x - in.x) + std::fabs(gpu[v].y - in.y) + std::fabs(gpu[v].z - in.z) > 1e-3;
    }
    EXPECT_TRUE(moved) << "the animation moved no vertex";
  }
  EXPECT_EQ(Dev->ValidationMessages.load(), 0);
}

TEST_F(Model3DGPU, NodePassMirrorsTheRigidModelThroughItsRoot) {
  ASSERT_EQ(Model.Load(Fixture("quad.obj")), S_OK);
  ASSERT_FALSE(Model.HasBonesAndWeights());
  ASSERT_EQ(Model.PrepareD3DRenderData(), S_OK);
  BindPosePass();
  if (HasFatalFailure()) return;
  // PrepareForNextFrame is not called here, so the pass writes the vertex buffer that was current
  // after preparing, and GPUVertices reads that same one.
  ASSERT_TRUE(Model.Animate(0, 0, true));
  ASSERT_EQ(Model.UpdateD3DPosesData(nullptr), S_OK);
  ASSERT_EQ(RunPosePass(), S_OK);
  const std::vector<TQMT_3DMesh_Vertex_NTB> gpu = GPUVertices();
  ASSERT_EQ(gpu.size(), Model.Vertices().size());
  for (size_t v = 0; v < gpu.size(); ++v) {
    const TQMT_3DMesh_Vertex_NTB& in = Model.Vertices()[v];
    const float p[3] = {in.x, in.y, in.z}, n[3] = {in.nx, in.ny, in.nz};
    float want[3], wantN[3];
    // A rigid vertex follows exactly one node, found through its own index, with no blending.
    const TD3DXMatrix& M = Model.NodePoses()[Model.VertexNodePoseIndexes()[v]];
    Transform(p, 1, M, want);
    Transform(n, 0, M, wantN);
    // Reads x, y and z as an array of three, which relies on them lying next to one another in the
    // vertex; the normal below is read the same way.
    for (int j = 0; j < 3; ++j) EXPECT_NEAR((&gpu[v].x)[j], want[j], 1e-5) << v;
    for (int j = 0; j < 3; ++j) EXPECT_NEAR((&gpu[v].nx)[j], wantN[j], 1e-5) << v;
    // The root mirrors z.
    EXPECT_NEAR(gpu[v].z, -in.z, 1e-5);
  }
  EXPECT_EQ(Dev->ValidationMessages.load(), 0);
}

// The model's vertices seen from the front: position (0) and material index (72) of the
// 76-byte layout; xy moved and scaled into the target, each material's colour from the push
// constants.
const char* const kFlatVS = R"(#version 450
layout(location = 0) in vec3 Pos;
layout(location = 1) in int Material;
layout(location = 0) flat out int MaterialOut;
layout(push_constant) uniform P { vec2 Offset; vec2 Scale; vec4 Colors[4]; } PC;
void main() { gl_Position = vec4((Pos.xy + PC.Offset) * PC.Scale, 0.5, 1); MaterialOut = Material; })";
// Both stages must declare the push-constant block alike, since one set of constants feeds them.
// The clamp keeps a material index beyond the four colours from reading past the array.
const char* const kFlatPS = R"(#version 450
layout(location = 0) flat in int Material;
layout(location = 0) out vec4 Color;
layout(push_constant) uniform P { vec2 Offset; vec2 Scale; vec4 Colors[4]; } PC;
void main() { Color = PC.Colors[clamp(Material, 0, 3)]; })";

// Mirrors the push-constant block of the two shaders byte for byte: 2 + 2 + 4 * 4 = 20 floats, or
// 80 bytes. A change on one side must be made on the other.
struct TFlatConstants {
  float Offset[2], Scale[2];
  TD3DColorValue Colors[4];
};

class Model3DDraw : public Model3DGPU {
 protected:
  static constexpr uint32_t kSize = 64;
  // The pipeline, the root signature and the target are released before the base class takes the
  // device away, and the surface goes before the texture it was taken from.
  void TearDown() override {
    State.reset();
    RootSignature.SetToNil(true);
    Surface.Release();
    Target.Release();
    Model3DGPU::TearDown();
  }
  void MakePipeline() {
    D3D12_ROOT_PARAMETER1 constants;
    constants.ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
    // Counted in 32-bit values, so 80 bytes give 20. Draw passes the same number when it sets
    // them.
    constants.Constants.Num32BitValues = sizeof(TFlatConstants) / 4;
    ASSERT_EQ(R->D3D12_Create_RootSignature(QStringLiteral("Flat"), RootSignature, {}, {constants}, {}, 1), S_OK);
    // The shader code is kept in members because the pipeline description below stores only
    // pointers and sizes, so the bytes have to stay in place while the pipeline is created.
    VS = CompileGLSL(kFlatVS, ShaderStage::Vertex);
    PS = CompileGLSL(kFlatPS, ShaderStage::Fragment);
    State = std::make_unique<TQMT_Renderer_D3D12_RenderState>();
    State->StateDesc.Desc_Type = st_Graphics;
    D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = State->StateDesc.Graphics;
    g.VS = {VS.data(), VS.size()};
    g.PS = {PS.data(), PS.size()};
    g.InputLayout = {{0, 6, 0, 0}, {1, 43, 0, 72}};  // RGB32F position, R32 signed material index
    g.VertexStride = sizeof(TQMT_3DMesh_Vertex_NTB);
    // Must be the format the target texture is created with further down, or the pipeline would
    // not fit the target.
    g.RTVFormats[0] = 28;
    g.BlendMode = bmOpaque;
    ASSERT_EQ(R->D3D12_CreateRenderState(*State, &RootSignature, QStringLiteral("Flat")), S_OK);
    D3D12_RESOURCE_DESC desc = TextureDesc(kSize, kSize, 28, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
    D3D12_SHADER_RESOURCE_VIEW_DESC srv;
    ASSERT_EQ(R->D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("RT"), Target, desc, srv, D3D12_HEAP_TYPE_READBACK,
                                                      nullptr, nullptr, D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr, 0,
                                                      0),
              S_OK);
    ASSERT_EQ(Target.GetSurfaceLevel(0, Surface), S_OK);
    // Draw gives no colour when it clears, so the one meant for the background is stored with the
    // target here.
    Target.Resource()->ColorValue_ToClearWith = kClear;
  }
  // The model drawn alone, cleared first; the target's pixels.
  std::vector<uint8_t> Draw(const TFlatConstants& C) {
    TQMT_D3D12_Renderer_CommandManager* G = R->FD3D12_CommandManager_Graphics;
    EXPECT_EQ(R->D3D12_CommandManager_EnterBeginRecording(G, false), S_OK);
    // The target is set and cleared before anything is drawn, so the pixels read back hold this
    // one draw over the clear colour, even when a test draws several times.
    EXPECT_EQ(R->SetRendertargetAndDepthStencilBuffer(&Surface, nullptr, QString(), nullptr, true, 0), S_OK);
    R->D3D12_ClearRendertargetAndDepthBuffer(&Surface, G, nullptr, nullptr, 1.0f, nullptr);
    G->Renderer_CommandList().SetViewport12(D3D12_VIEWPORT{0, 0, float(kSize), float(kSize), 0, 1});
    ID3D12GraphicsCommandList* list = G->CommandList();
    // Viewport and scissor are dynamic state of the command list, and both must cover the 64x64
    // target or parts of the picture would be cut off.
    list->RSSetScissorRect(D3D12_RECT{0, 0, int32_t(kSize), int32_t(kSize)});
    // The root signature comes before the constants, which are written into its parameter 0.
    list->SetGraphicsRootSignature(RootSignature.RootSignature);
    list->BindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, State->PipelineState->Pipeline);
    R->D3D12_SetGraphicsRoot32BitConstants(G, 0, sizeof(C) / 4, &C);
    EXPECT_EQ(Model.Render(G), S_OK);
    // Executes what was recorded; the read-back after it would otherwise find the target without
    // the drawing.
    EXPECT_EQ(R->D3D12_CommandManager_EndExecuteAndLeave(G), S_OK);
    return ReadBack(*R, Target);
  }
  static uint32_t Pixel(const std::vector<uint8_t>& Px, uint32_t X, uint32_t Y) {
    uint32_t v = 0;
    // Rows are packed without gaps at four bytes a pixel, so pixel (32, 32) starts at byte (32 *
    // 64 + 32) * 4 = 8320.
    std::memcpy(&v, &Px[(size_t(Y) * kSize + X) * 4], 4);
    return v;
  }
  static uint32_t RGBA8(const TD3DColorValue& C) {
    auto b = [](float f) { return uint32_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
    // Red goes into the lowest byte, which matches the first byte in memory as Pixel copies it on
    // a little-endian machine. Opaque green gives 0xFF00FF00.
    return b(C.r) | b(C.g) << 8 | b(C.b) << 16 | b(C.a) << 24;
  }
  // The colour of each material as the shaders get it: the element's diffuse colour, opaque.
  void MaterialColors(TFlatConstants& C) {
    std::vector<TQMT_Renderer_ConstantBuffer_Material> e(1);
    int32_t n = 0;
    ASSERT_EQ(Model.PrepareD3DMaterialsConstantbufferData(n, e), S_OK);
    for (int32_t i = 0; i < 4; ++i) {
      // Slots without a material become magenta, which differs from the clear colour, so a wrong
      // material index shows in the picture.
      C.Colors[i] = i < n ? e[i].cMaterial_Color_Diffuse : TD3DColorValue{1, 0, 1, 1};
      // Alpha is forced to 1 because the pixels are compared as whole 32-bit values, alpha
      // included.
      C.Colors[i].a = 1;
    }
  }

  static constexpr TD3DColorValue kClear{0.0f, 0.0f, 1.0f, 1.0f};
  TQMT_Renderer_D3D12_RootSignature RootSignature;
  std::unique_ptr<TQMT_Renderer_D3D12_RenderState> State;
  std::vector<uint8_t> VS, PS;
  TQMT_Renderer_Texture Target;
  TQMT_Renderer_Surface Surface;
};

TEST_F(Model3DDraw, QuadShowsItsDiffuseColourInsideAndTheClearColourAround) {
  ASSERT_EQ(Model.Load(Fixture("quad.obj")), S_OK);
  ASSERT_EQ(Model.PrepareD3DRenderData(), S_OK);
  MakePipeline();
  if (HasFatalFailure()) return;
  // Without an offset and at half scale a vertex at x = 1 lands at 0.5 in clip space, which is
  // pixel column (0.5 + 1) / 2 * 64 = 48. This leaves room for the clear colour around the model.
  TFlatConstants c{{0, 0}, {0.5f, 0.5f}, {}};
  MaterialColors(c);
  EXPECT_EQ(RGBA8(c.Colors[0]), 0xFF00FF00u);  // the .mtl's green
  // The counter adds up over draws, so it is zeroed to make the 2 below the triangles of this draw
  // alone.
  R->TotalTrianglesCount = 0;
  const std::vector<uint8_t> px = Draw(c);
  ASSERT_EQ(px.size(), size_t(kSize * kSize * 4));
  EXPECT_EQ(R->TotalTrianglesCount, 2);
  EXPECT_EQ(Pixel(px, 32, 32), RGBA8(c.Colors[0]));
  EXPECT_EQ(Pixel(px, 20, 44), RGBA8(c.Colors[0]));
  for (uint32_t x : {0u, kSize - 1})
    for (uint32_t y : {0u, kSize - 1}) EXPECT_EQ(Pixel(px, x, y), RGBA8(kClear)) << x << "," << y;
  EXPECT_EQ(Dev->ValidationMessages.load(), 0);
}

// Signed area test: P inside the triangle by at least Margin (in the triangle's own units).
float Inside(const float A[2], const float B[2], const float C[2], const float P[2]) {
  // The cross product of the edge and the way to Q: its sign tells on which side of the edge the
  // point lies.
  auto edge = [](const float* U, const float* V, const float* Q) {
    return (V[0] - U[0]) * (Q[1] - U[1]) - (V[1] - U[1]) * (Q[0] - U[0]);
  };
  const float area = edge(A, B, C);
  // Flips the signs for a triangle of the opposite winding, so a point inside gives a positive
  // result for either order of the corners.
  const float s = area < 0 ? -1.0f : 1.0f;
  // The smallest of the three shares decides, and it is negative outside. For corners (0,0),
  // (4,0), (0,4) and the point (1,1) the edges give 4, 8 and 4 over an area value of 16, so the
  // result is 0.25; the point (-1,1) gives -0.25.
  return std::min({s * edge(A, B, P), s * edge(B, C, P), s * edge(C, A, P)}) / std::fabs(area);
}

TEST_F(Model3DDraw, SkinnedTriangleCoversAPixelOnlyOnceItsBoneMoved) {
  ASSERT_EQ(Model.Load(Fixture("skinned.gltf")), S_OK);
  ASSERT_EQ(Model.PrepareD3DRenderData(), S_OK);
  MakePipeline();
  BindPosePass();
  if (HasFatalFailure()) return;
  // The point (0.5, 0.75) of the model lands in the middle of the target, since the offset brings
  // it to 0 before scaling.
  TFlatConstants c{{-0.5f, -0.75f}, {1.2f, 1.2f}, {}};
  MaterialColors(c);
  // Where each vertex lands in the target at a time, posed on the CPU.
  auto screen = [&](double t, float Out[3][2]) {
    // This moves the model's own pose, which does no harm to the draws below because PoseOnGPU
    // poses it again for its time.
    Model.Animate(t, 0, true);
    for (size_t v = 0; v < 3; ++v) {
      float q[3];
      CPUSkinned(Model, v, q);
      // Direct3D's convention: y up in the clip space is up in the picture.
      Out[v][0] = ((q[0] + c.Offset[0]) * c.Scale[0] + 1) * 0.5f * kSize;
      // Pixel rows count downwards while y points up, hence the 1 minus. A vertex at y = 0.75
      // gives (1 - 0) * 0.5 * 64 = 32.
      Out[v][1] = (1 - (q[1] + c.Offset[1]) * c.Scale[1]) * 0.5f * kSize;
    }
  };
  float early[3][2], late[3][2];
  screen(0.0, early);
  screen(0.5, late);
  // A pixel clearly outside the triangle at the start and clearly inside half-way.
  int32_t px = -1, py = -1;
  // Both loops also test px, so the search ends with the first pixel that fits.
  for (uint32_t y = 0; y < kSize && px < 0; ++y)
    for (uint32_t x = 0; x < kSize && px < 0; ++x) {
      // Coverage is decided at the centre of a pixel, hence the half added to both coordinates.
      const float p[2] = {x + 0.5f, y + 0.5f};
      // The margin of 0.05 on either side keeps the pixel away from the edges, where small
      // differences in rounding could decide the colour.
      if (Inside(early[0], early[1], early[2], p) < -0.05f && Inside(late[0], late[1], late[2], p) > 0.05f)
        px = int32_t(x), py = int32_t(y);
    }
  // Guards the test itself: without such a pixel the comparisons below would have nothing to say
  // about movement.
  ASSERT_GE(px, 0) << "the animation moves the triangle over no pixel";

  for (double t : {0.0, 0.5}) {
    SCOPED_TRACE(t);
    PoseOnGPU(t);
    if (HasFatalFailure()) return;
    const std::vector<uint8_t> pixels = Draw(c);
    ASSERT_EQ(pixels.size(), size_t(kSize * kSize * 4));
    // The same pixel must show the background at the start and the material half-way, which fails
    // if the draw uses the unposed vertices or the wrong one of the two buffers.
    EXPECT_EQ(Pixel(pixels, uint32_t(px), uint32_t(py)), t == 0.0 ? RGBA8(kClear) : RGBA8(c.Colors[0]))
        << px << "," << py;
  }
  EXPECT_EQ(Dev->ValidationMessages.load(), 0);
}

}  // namespace

namespace {

// Textures need the renderer the pictures are read with and its mip-chain technique.
class Model3DTextures : public Model3DGPU {
 protected:
  void SetUp() override {
    // The technique factory is created before the base SetUp and, in TearDown, released after the
    // renderer has gone.
    Factory = std::make_unique<TechniqueFactory>();
    Model3DGPU::SetUp();
    if (HasFatalFailure()) return;
    // Pictures are read with the global renderer, so this test's own is put in its place and the
    // former one kept for TearDown.
    FSavedRenderer = GlobalRenderer.exchange(R.get());
  }
  void TearDown() override {
    // The model gives its textures up while the global renderer is still this one. The base
    // TearDown calls Unload once more, so a second call has to be harmless.
    Model.Unload();
    GlobalRenderer = FSavedRenderer;
    Model3DGPU::TearDown();
    Factory.reset();
  }
  std::unique_ptr<TechniqueFactory> Factory;
  TQMT_D3D_Renderer* FSavedRenderer = nullptr;
};

TEST_F(Model3DTextures, EmbeddedPictureBecomesATextureInTheCallersRange) {
  TQMT_Renderer_D3D12_DescriptorHeapMaster* cpu = R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master;
  const uint32_t before = DescriptorsInUse(cpu);
  ASSERT_EQ(Model.Load(Fixture("textured.glb")), S_OK);
  // Three null entries and a count of -1 go in, so the empty list and the 0 found afterwards must
  // have been written by the call.
  std::vector<TQMT_Renderer_Texture*> textures{nullptr, nullptr, nullptr};
  int32_t count = -1;
  // Asking too early is not an error: the call succeeds and reports no textures.
  EXPECT_EQ(Model.PrepareD3DTextureArray(textures, nullptr, &count), S_OK);  // loaded, not prepared
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(textures.empty());
  ASSERT_EQ(Model.PrepareD3DRenderData(), S_OK);
  TQMT_Renderer_D3D12_DescriptorHeapSlave range(QStringLiteral("Textures"), R->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master);
  ASSERT_EQ(range.Init(16, 0, &R->FD3D12_NULL_SRVDescriptorHandle12_Tex2D), S_OK);
  ASSERT_EQ(Model.PrepareD3DTextureArray(textures, &range, &count), S_OK);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(textures.size(), 1u);
  ASSERT_NE(textures[0], nullptr);
  // The texture takes slot 0 of the range passed in, and the shaders find it by this index.
  EXPECT_EQ(textures[0]->SRVData.SRVTexIndexCB, 0);
  ASSERT_NE(textures[0]->Resource(), nullptr);
  EXPECT_EQ(textures[0]->Resource()->GPUResource_Desc.Width, 2u);
  EXPECT_EQ(textures[0]->Resource()->GPUResource_Desc.Height, 2u);
  const std::vector<uint8_t> texels = ReadBack(*R, *textures[0]);
  // The 2x2 picture needs 4 texels of 4 bytes; more may follow, so the size is only checked from
  // below.
  ASSERT_GE(texels.size(), 16u);
  // The file's red picture, in the texture's byte order (the decoder may keep B, G, R, A).
  const DXGI_FORMAT format = textures[0]->Resource()->GPUResource_Desc.Format;
  ASSERT_TRUE(format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_UNORM) << format;
  // Red sits in byte 2 of a B, G, R, A texel and in byte 0 otherwise. The expression 2 - red below
  // then gives the byte of blue, while green is byte 1 in both orders.
  const size_t red = format == DXGI_FORMAT_B8G8R8A8_UNORM ? 2 : 0;
  for (size_t i = 0; i < 16; i += 4) {
    EXPECT_EQ(texels[i + red], 255) << i;
    EXPECT_EQ(texels[i + 1], 0) << i;
    EXPECT_EQ(texels[i + 2 - red], 0) << i;
  }
  R->TotalTextureCount = 0;
  Model.Unload();
  // Unload must return the descriptors of the texture as well as those of the buffers, which
  // brings the count back to the one taken before loading.
  EXPECT_EQ(DescriptorsInUse(cpu), before);
  range.SetToNil();
  EXPECT_EQ(Dev->ValidationMessages.load(), 0);
}

}  // namespace
