// The 3D model on the GPU (CPU Vulkan driver, validation layers): its buffers hold what the load
// made, the vertex pass of the base compute effect file poses the vertices as the CPU would,
// drawing needs a prepared model, and Unload gives every buffer and descriptor back.

#include "render/objects/QMT_Renderer_3DModel.h"

#include "RendererFixture.h"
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

template <class T>
std::vector<uint8_t> BytesOf(const std::vector<T>& V) {
  std::vector<uint8_t> out(V.size() * sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), V.data(), out.size());
  return out;
}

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
    if (HasFatalFailure()) return;
    Model.SetRenderer(R.get());
  }
  void TearDown() override {
    if (HasFailure())
      for (const QString& l : CapturedLines()) printf("LOG %s\n", qPrintable(l));
    Model.Unload();
    Pass.reset();
    Range.reset();
    Manager.reset();
    ProgramFolder = FProgramFolder;
    RendererFixture::TearDown();
  }
  // The model's vertex pass of the base compute effect file, compiled and ready.
  void BindPosePass() {
    ProgramFolder = QStringLiteral(LV_RESOURCES_DIR "/");
    Manager = std::make_unique<TQMT_D3D12_Shader_Manager>(R.get());
    Manager->Shaders_Init(Dev);
    Pass = std::make_unique<TQMT_D3D12_ShaderTechnique_UserObject>(Manager.get(), Model.PosePassTechniqueName());
    TQMT_D3D12_Shader_StateDesc* d = Pass->BaseStateDesc();
    ASSERT_NE(d, nullptr);
    d->Desc_Type = st_Compute;
    d->Compute.Flags = 0;
    TQMT_Renderer_D3D12_RootSignature* rs = &R->FD3D12_RootSignature_Objects_Compute_ModelAnimation;
    Pass->SetBaseRootSignature_Compute(rs);
    ASSERT_TRUE(Pass->Init(QStringLiteral(LV_RESOURCES_DIR "/ORV Shaders/lumaVISO_BaseComputeShaders.orvfx"),
                           Model.PosePassTechniqueName(), nullptr, 0xFFFFFFFF));
    bool ready = false;
    for (int i = 0; i < 6000 && !ready; ++i) {
      ready = Pass->BeginUsage_IfValid(rs, 0, true);
      if (ready) Pass->EndUsage();
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(ready) << "technique " << Model.PosePassTechniqueName().toStdString() << " never became valid";
    Range = std::make_unique<TQMT_Renderer_D3D12_DescriptorHeapSlave>(QStringLiteral("ModelPass"),
                                                                      R->FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Master);
    ASSERT_EQ(Range->Init(16, 0, &R->FD3D12_NULL_SRVDescriptorHandle12_Buffer), S_OK);
  }
  HRESULT RunPosePass() {
    Begin();
    const HRESULT hr = Model.DispatchPosePass(R->FD3D12_CommandManager_Copy, Range.get(), Pass.get());
    const HRESULT end = End();
    return FAILED(hr) ? hr : end;
  }
  // The current vertex buffer's vertices as the GPU holds them.
  std::vector<TQMT_3DMesh_Vertex_NTB> GPUVertices() {
    const size_t n = Model.Vertices().size();
    const std::vector<uint8_t> b = ReadBuffer(*R, Model.GPUVertexBuffer(Model.CurrentVertexBuffer()).Resource(),
                                              n * sizeof(TQMT_3DMesh_Vertex_NTB));
    std::vector<TQMT_3DMesh_Vertex_NTB> v(b.size() / sizeof(TQMT_3DMesh_Vertex_NTB));
    if (!v.empty()) std::memcpy(v.data(), b.data(), v.size() * sizeof(TQMT_3DMesh_Vertex_NTB));
    return v;
  }

  TQMT_Renderer_3DModel Model{QStringLiteral("Obj")};
  std::unique_ptr<TQMT_D3D12_Shader_Manager> Manager;
  std::unique_ptr<TQMT_D3D12_ShaderTechnique_UserObject> Pass;
  std::unique_ptr<TQMT_Renderer_D3D12_DescriptorHeapSlave> Range;
  QString FProgramFolder = ProgramFolder;
};

// Row vector times matrix.
void Transform(const float In[3], float W, const TD3DXMatrix& M, float Out[3]) {
  for (int j = 0; j < 3; ++j) Out[j] = In[0] * M.m[0][j] + In[1] * M.m[1][j] + In[2] * M.m[2][j] + W * M.m[3][j];
}

TEST_F(Model3DGPU, BuffersHoldTheLoadAndUnloadGivesEverythingBack) {
  TQMT_Renderer_D3D12_DescriptorHeapMaster* cpu = R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master;
  const uint32_t before = DescriptorsInUse(cpu);
  for (const char* file : {"skinned.gltf", "quad.obj"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(Model.Load(Fixture(file)), S_OK);
    ASSERT_EQ(Model.PrepareD3DRenderData(), S_OK);
    EXPECT_TRUE(Model.LoadedAndPrepared());
    EXPECT_EQ(DescriptorsInUse(cpu), before + 100);
    const std::vector<uint8_t> vertices = BytesOf(Model.Vertices());
    for (int32_t nr : {0, 1})
      EXPECT_EQ(ReadBuffer(*R, Model.GPUVertexBuffer(nr).Resource(), vertices.size()), vertices) << nr;
    EXPECT_EQ(ReadBuffer(*R, Model.GPUIndexBuffer().Resource(), Model.Indexes().size() * 4), BytesOf(Model.Indexes()));
    const std::vector<TD3DXMatrix>& poses = Model.HasBonesAndWeights() ? Model.BonePoses() : Model.NodePoses();
    EXPECT_EQ(ReadBuffer(*R, Model.GPUPoses().Resource(), poses.size() * 64), BytesOf(poses));
    Model.Unload();
    EXPECT_FALSE(Model.LoadedAndPrepared());
    EXPECT_TRUE(Model.GPUVertexBuffer(0).IsNil());
    EXPECT_TRUE(Model.GPUIndexBuffer().IsNil());
    EXPECT_EQ(DescriptorsInUse(cpu), before);
  }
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
  ASSERT_EQ(NoDevice.Load(Fixture("quad.obj")), S_OK);
  if (!GlobalRenderer.load()) {
    EXPECT_EQ(NoDevice.PrepareD3DRenderData(), E_POINTER);
    EXPECT_TRUE(LogHas(QStringLiteral(".PrepareD3DRenderData error: no renderer device")));
  }
}

TEST_F(Model3DGPU, SkinningPassPosesTheVerticesAsTheCPUWould) {
  ASSERT_EQ(Model.Load(Fixture("skinned.gltf")), S_OK);
  ASSERT_TRUE(Model.HasBonesAndWeights());
  ASSERT_EQ(Model.PrepareD3DRenderData(), S_OK);
  BindPosePass();
  if (HasFatalFailure()) return;
  for (double t : {0.25, 0.5}) {
    SCOPED_TRACE(t);
    ASSERT_TRUE(Model.Animate(t, 0, false));
    Model.PrepareForNextFrame();
    ASSERT_EQ(Model.UpdateD3DPosesData(nullptr), S_OK);
    ASSERT_EQ(RunPosePass(), S_OK);
    const std::vector<TQMT_3DMesh_Vertex_NTB> gpu = GPUVertices();
    ASSERT_EQ(gpu.size(), Model.Vertices().size());
    bool moved = false;
    for (size_t v = 0; v < gpu.size(); ++v) {
      const TQMT_3DMesh_Vertex_NTB& in = Model.Vertices()[v];
      const float p[3] = {in.x, in.y, in.z};
      float want[3] = {0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        const float w = Model.Weights()[v].Weight[k];
        if (w == 0) continue;
        float q[3];
        Transform(p, 1, Model.BonePoses()[Model.BonesIndexes()[v].BonesArrayIndex[k]], q);
        for (int j = 0; j < 3; ++j) want[j] += w * q[j];
      }
      EXPECT_NEAR(gpu[v].x, want[0], 1e-4) << v;
      EXPECT_NEAR(gpu[v].y, want[1], 1e-4) << v;
      EXPECT_NEAR(gpu[v].z, want[2], 1e-4) << v;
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
  ASSERT_TRUE(Model.Animate(0, 0, true));
  ASSERT_EQ(Model.UpdateD3DPosesData(nullptr), S_OK);
  ASSERT_EQ(RunPosePass(), S_OK);
  const std::vector<TQMT_3DMesh_Vertex_NTB> gpu = GPUVertices();
  ASSERT_EQ(gpu.size(), Model.Vertices().size());
  for (size_t v = 0; v < gpu.size(); ++v) {
    const TQMT_3DMesh_Vertex_NTB& in = Model.Vertices()[v];
    const float p[3] = {in.x, in.y, in.z}, n[3] = {in.nx, in.ny, in.nz};
    float want[3], wantN[3];
    const TD3DXMatrix& M = Model.NodePoses()[Model.VertexNodePoseIndexes()[v]];
    Transform(p, 1, M, want);
    Transform(n, 0, M, wantN);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR((&gpu[v].x)[j], want[j], 1e-5) << v;
    for (int j = 0; j < 3; ++j) EXPECT_NEAR((&gpu[v].nx)[j], wantN[j], 1e-5) << v;
    // The root mirrors z.
    EXPECT_NEAR(gpu[v].z, -in.z, 1e-5);
  }
  EXPECT_EQ(Dev->ValidationMessages.load(), 0);
}

}  // namespace
