// Guards the acceleration-structure generators: sizes rounded to 256 bytes, geometry records with
// the right index format, builds refused (with their line) when used out of order or updated
// without being built for updates, instance descriptors that carry the transposed transforms and
// never run past their buffer, and the "not supported" answer of a device without ray tracing.

#include "common/LogCapture.h"
#include "render/foundation/QMT_D3D_Renderer_DXR.h"

#include "VulkanTest.h"
#include "core/Globale_Definitionen_Log.h"
#include "render/foundation/QMT_D3D_Renderer_CommandManager.h"

#include <QStringList>

#include <cstring>
#include <optional>

namespace {

// The capture of the running test; its fixture or body starts it.
std::optional<lvtest::TLogCapture> g_Log;

// A device that reports fixed prebuild sizes, as one with ray tracing would.
struct SizingDevice : ID3D12Device {
  // 1000 and 3000 are no multiples of 256, so missing rounding would show. The update scratch size
  // is tiny on purpose: if it were used in place of the build size, the scratch result would be
  // 256 and not 1024.
  void GetRaytracingAccelerationStructurePrebuildInfo(
      const D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS* in,
      D3D12_RAYTRACING_ACCELERATION_STRUCTURE_PREBUILD_INFO* out) override {
    LastInputs = *in;
    out->ScratchDataSizeInBytes = 1000;
    out->ResultDataMaxSizeInBytes = 3000;
    out->UpdateScratchDataSizeInBytes = 5;
  }
  // A copy of the last request, so a test can check what the generator asked for.
  D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS LastInputs;
};

// Only the address and the description mean anything; the buffer handle is a made-up number and
// the device is null, so it must not reach a real Vulkan call. The caller has to adopt the
// returned object.
ID3D12Resource* FakeBuffer(uint64_t Address) {
  auto* r = new ID3D12Resource(VK_NULL_HANDLE, reinterpret_cast<VkBuffer>(uintptr_t(0x88)), VK_NULL_HANDLE,
                               VK_NULL_HANDLE, false);
  r->GPUVirtualAddress = Address;
  r->Desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
  r->Desc.Width = 4096;
  return r;
}

class AccelerationStructures : public testing::Test {
 protected:
  void SetUp() override {
    g_Log.emplace();
    Blas.Init(QStringLiteral("Model"));
    Tlas.Init(QStringLiteral("Frame"));
  }
  void TearDown() override { g_Log.reset(); }
  SizingDevice Device;
  TQMT_Renderer_DXR_BLAS_Generator Blas;
  TQMT_Renderer_DXR_TLAS_Generator Tlas;
  // The two base addresses lie far apart, so an expected sum shows which buffer it was built from.
  TQMT_ComPtr<ID3D12Resource> Vertices = TQMT_ComPtr<ID3D12Resource>::Adopt(FakeBuffer(0x10000));
  TQMT_ComPtr<ID3D12Resource> Indices = TQMT_ComPtr<ID3D12Resource>::Adopt(FakeBuffer(0x20000));
};

// Each address is the buffer's base plus the byte offset passed in: 0x10000 + 16 = 0x10010 for the
// vertices, 0x20000 + 8 = 0x20008 for the indices, 0x10000 + 64 = 0x10040 for the transform.
// AddVertexBuffer returns the position of the new geometry.
TEST_F(AccelerationStructures, GeometriesCarryAddressesAndIndexFormat) {
  EXPECT_EQ(Blas.DebugName, QStringLiteral("Model.BLAS_Generator"));
  EXPECT_EQ(Blas.AddVertexBuffer(Vertices.get(), 16, 3, 12, nullptr, 0, 3, nullptr, 0, true), 0);
  EXPECT_EQ(Blas.AddVertexBuffer(Vertices.get(), 0, 4, 32, Indices.get(), 8, 6, Vertices.get(), 64, false),
            1);
  const auto& plain = Blas.m_vertexBuffers[0];
  EXPECT_EQ(plain.Flags, D3D12_RAYTRACING_GEOMETRY_FLAG_OPAQUE);
  EXPECT_EQ(plain.Triangles.VertexBuffer.StartAddress, 0x10010u);
  // Without an index buffer the format is UNKNOWN and the address 0, while the index count is
  // still carried over as passed.
  EXPECT_EQ(plain.Triangles.IndexFormat, DXGI_FORMAT_UNKNOWN);
  EXPECT_EQ(plain.Triangles.IndexBuffer, 0u);
  EXPECT_EQ(plain.Triangles.IndexCount, 3u);
  EXPECT_EQ(plain.Triangles.Transform3x4, 0u);
  const auto& indexed = Blas.m_vertexBuffers[1];
  EXPECT_EQ(indexed.Flags, D3D12_RAYTRACING_GEOMETRY_FLAG_NONE);
  EXPECT_EQ(indexed.Triangles.IndexFormat, DXGI_FORMAT_R32_UINT);
  EXPECT_EQ(indexed.Triangles.IndexBuffer, 0x20008u);
  EXPECT_EQ(indexed.Triangles.VertexFormat, DXGI_FORMAT_R32G32B32_FLOAT);
  EXPECT_EQ(indexed.Triangles.VertexBuffer.StrideInBytes, 32u);
  EXPECT_EQ(indexed.Triangles.Transform3x4, 0x10040u);
}

TEST_F(AccelerationStructures, SizesAreRoundedTo256) {
  Blas.AddVertexBuffer(Vertices.get(), 0, 3, 12, nullptr, 0, 0, nullptr, 0, true);
  uint64_t scratch = 0, result = 0;
  Blas.ComputeASBufferSizes(&Device, true, scratch, result);
  // 1000 rounds up to 4 * 256 = 1024 and 3000 to 12 * 256 = 3072.
  EXPECT_EQ(scratch, 1024u);
  EXPECT_EQ(result, 3072u);
  EXPECT_EQ(Blas.m_flags, D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_ALLOW_UPDATE);
  EXPECT_EQ(Device.LastInputs.Type, D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL);
  EXPECT_EQ(Device.LastInputs.NumDescs, 1u);

  struct Case {
    int Instances;
    uint64_t Descs;
  };
  // A descriptor takes 64 bytes: 3 need 192 and round up to 256, 5 need 320 and round up to 512,
  // and 4 need exactly 256, which must not grow by another step.
  for (const Case c : {Case{3, 256}, Case{5, 512}, Case{4, 256}}) {
    // Without the reset the instances would add up, and the last case would ask for 12 * 64 = 768
    // bytes.
    Tlas.Reset();
    for (int i = 0; i < c.Instances; ++i) Tlas.AddInstance(Vertices.get(), Matrix_Identity(), 0, 0);
    uint64_t descs = 0;
    Tlas.ComputeASBufferSizes(&Device, false, scratch, result, descs);
    EXPECT_EQ(descs, c.Descs) << c.Instances;
    EXPECT_EQ(result, 3072u);
  }
}

TEST_F(AccelerationStructures, TopLevelWithoutInstancesGivesZeroSizes) {
  // Starting at 1 proves that the zeros are written and not just left over.
  uint64_t scratch = 1, result = 1, descs = 1;
  Tlas.ComputeASBufferSizes(&Device, false, scratch, result, descs);
  EXPECT_EQ(scratch + result + descs, 0u);
  EXPECT_EQ(g_Log->Texts(), QStringList{QStringLiteral("Frame.TLAS_Generator.ComputeASBufferSizes() error: "
                                                "Length(m_instances) = 0")});
}

// One row of the misuse table: the flags choose which preparations the test makes, and Line is the
// message expected after the generator's name. Each row breaks a single rule and meets the others,
// so the message can only come from that rule.
struct MisuseCase {
  const char* Name;
  bool ComputeSizes, AllowUpdate, UpdateOnly, WithPrevious, WithBuffers, WithGeometry;
  const char* Line;
};
class BottomLevelMisuse : public AccelerationStructures, public testing::WithParamInterface<MisuseCase> {};
TEST_P(BottomLevelMisuse, IsRefusedWithItsLine) {
  const MisuseCase& c = GetParam();
  if (c.WithGeometry) Blas.AddVertexBuffer(Vertices.get(), 0, 3, 12, nullptr, 0, 0, nullptr, 0, true);
  uint64_t scratch = 0, result = 0;
  if (c.ComputeSizes) Blas.ComputeASBufferSizes(&Device, c.AllowUpdate, scratch, result);
  if (!c.WithGeometry && c.ComputeSizes) {
    // Set by hand so that the size check cannot answer first and the call gets as far as the
    // missing geometry.
    Blas.m_scratchSizeInBytes = Blas.m_resultSizeInBytes = 256;  // sizes from an earlier geometry
  }
  ID3D12Resource* buf = c.WithBuffers ? Vertices.get() : nullptr;
  // The command list is null, so each refusal has to come before the list is used.
  EXPECT_FALSE(Blas.Generate(nullptr, buf, buf, c.UpdateOnly, c.WithPrevious ? Indices.get() : nullptr));
  // Exactly one line: the generator must stop at the first broken rule. The assert also protects
  // the index below.
  ASSERT_EQ(g_Log->Texts().size(), 1);
  EXPECT_EQ(g_Log->Texts()[0], QStringLiteral("Model.BLAS_Generator error: ") + QLatin1String(c.Line));
}
INSTANTIATE_TEST_SUITE_P(
    Cases, BottomLevelMisuse,
    testing::Values(
        MisuseCase{"UpdateNotAllowed", true, false, true, true, true, true,
                   "Cannot update a bottom-level AS not originally built for updates"},
        MisuseCase{
            "NoSizes", false, false, false, false, true, true,
            "Invalid scratch and result buffer sizes - ComputeASBufferSizes needs to be called before Build"},
        MisuseCase{"UpdateWithoutPrevious", true, true, true, false, true, true,
                   "Bottom-level hierarchy update requires the previous hierarchy"},
        MisuseCase{"NoBuffers", true, false, false, false, false, true, "scratchBuffer = nil"},
        MisuseCase{"NoGeometry", true, false, false, false, true, false, "No vertexBuffers assigned"}),
    [](const testing::TestParamInfo<MisuseCase>& i) { return std::string(i.param.Name); });

// Instances are appended in call order, so the one from objectA keeps position 0. The position
// matters because the descriptors take their ID from it.
TEST_F(AccelerationStructures, InstancesCopyInOrder) {
  TQMT_Renderer_DXR_TLAS_Generator objectA, objectB;
  TD3DXMatrix m = Matrix_Identity();
  objectA.AddInstance(Vertices.get(), m, 7, 1);
  m._(4, 1) = 5;
  objectB.AddInstance(Indices.get(), m, 8, 2);
  Tlas.AddInstancesFrom(objectA);
  Tlas.AddInstancesFrom(objectB);
  // Appending a list to itself would otherwise give four entries, or disturb the list while it is
  // being read.
  Tlas.AddInstancesFrom(Tlas);  // itself: no effect
  ASSERT_EQ(Tlas.m_instances.size(), 2u);
  EXPECT_EQ(Tlas.m_instances[0].instanceID, 7u);
  EXPECT_EQ(Tlas.m_instances[1].bottomLevelAS.get(), Indices.get());
  EXPECT_EQ(Tlas.m_instances[1].transform._(4, 1), 5.0f);
  Tlas.Reset();
  EXPECT_TRUE(Tlas.m_instances.empty());
}

// Descriptors go into a real upload buffer; the build itself takes the "not supported" path.
class InstanceDescriptors : public TVulkanTest {
 protected:
  void SetUp() override {
    TVulkanTest::SetUp();
    // A skip in the base SetUp only leaves that function, so it has to be asked for here. g_Log
    // then stays empty, and resetting it in TearDown does nothing.
    if (IsSkipped()) return;
    g_Log.emplace();
  }
  void TearDown() override { g_Log.reset(); }
};

// The matrices keep the translation in the fourth row, while a descriptor holds three rows of four
// with the translation in the last column. So 10, 20 and 30 must appear at [0][3], [1][3] and
// [2][3].
TEST_F(InstanceDescriptors, CarryTheTransposedTransformsAndIndices) {
  TQMT_ComPtr<ID3D12Resource> blas = TQMT_ComPtr<ID3D12Resource>::Adopt(FakeBuffer(0xABC00));
  TQMT_ComPtr<ID3D12Resource> descs =
      TQMT_ComPtr<ID3D12Resource>::Adopt(TestBuffer(Device(), D3D12_HEAP_TYPE_UPLOAD, 256));
  TQMT_Renderer_DXR_TLAS_Generator tlas;
  tlas.Init(QStringLiteral("Frame"));
  TD3DXMatrix m = Matrix_Identity();
  m._(4, 1) = 10;  // translation in the fourth row
  m._(4, 2) = 20;
  m._(4, 3) = 30;
  // The stored IDs 99 and 98 and the hit group indices 7 and 6 differ from the positions 0 and 1,
  // so the checks below can tell which of them was written.
  tlas.AddInstance(blas.get(), Matrix_Identity(), 99, 7);
  tlas.AddInstance(blas.get(), m, 98, 6);
  SizingDevice sizing;
  uint64_t s = 0, r = 0, d = 0;
  tlas.ComputeASBufferSizes(&sizing, false, s, r, d);

  TQMT_D3D12_Renderer_CommandManager cm;
  ASSERT_EQ(cm.Init(QStringLiteral("RT"), Device(), 1, D3D12_COMMAND_LIST_TYPE_DIRECT, nullptr, 0, 0, 0),
            S_OK);
  // Drops whatever the setup logged, so that only lines from Generate are counted.
  g_Log->Clear();
  // The second round shows that Generate leaves the stored instances alone: a transform transposed
  // in place would be turned back and lose its translation from the last column.
  for (int round = 0; round < 2; ++round) {
    // The build fails for lack of ray tracing, but the descriptors are written before that point
    // and can be read back.
    EXPECT_FALSE(tlas.Generate(cm.CommandList(), blas.get(), blas.get(), descs.get()));
    void* p = nullptr;
    ASSERT_EQ(descs->Map(0, &p), VK_SUCCESS);
    D3D12_RAYTRACING_INSTANCE_DESC out[2];
    // Copied out first, because the mapped pointer must not be used after Unmap.
    std::memcpy(out, p, sizeof out);
    descs->Unmap(0);
    EXPECT_EQ(out[0].InstanceID, 0u);  // the position, not the stored ID
    EXPECT_EQ(out[1].InstanceID, 1u);
    // Again the position, not the 6 passed to AddInstance.
    EXPECT_EQ(out[1].InstanceContributionToHitGroupIndex, 1u);
    EXPECT_EQ(out[1].InstanceMask, 0xFFu);
    EXPECT_EQ(out[1].Flags, D3D12_RAYTRACING_INSTANCE_FLAG_TRIANGLE_CULL_DISABLE);
    EXPECT_EQ(out[1].AccelerationStructure, 0xABC00u);
    EXPECT_EQ(out[1].Transform[0][3], 10.0f);
    EXPECT_EQ(out[1].Transform[1][3], 20.0f);
    EXPECT_EQ(out[1].Transform[2][3], 30.0f);
    EXPECT_EQ(out[1].Transform[0][0], 1.0f);
  }
  EXPECT_EQ(tlas.m_instances[0].instanceID, 99u);
  // One refusal for each round.
  EXPECT_EQ(
      g_Log->Texts().count(QStringLiteral("Frame.TLAS_Generator error: ray tracing not supported by the device")),
      2);

  // An update of a structure not built for updates is refused after the descriptors.
  g_Log->Clear();
  // A previous structure is passed, so the only broken rule is the sizing call above, made with
  // updates not allowed.
  EXPECT_FALSE(tlas.Generate(cm.CommandList(), blas.get(), blas.get(), descs.get(), true, blas.get()));
  EXPECT_EQ(g_Log->Texts(),
            QStringList{QStringLiteral("Frame.TLAS_Generator error: Cannot update a top-level AS not "
                                       "originally built for updates")});
}

TEST_F(InstanceDescriptors, NeverWritePastTheirBuffer) {
  TQMT_ComPtr<ID3D12Resource> blas = TQMT_ComPtr<ID3D12Resource>::Adopt(FakeBuffer(0x100));
  TQMT_ComPtr<ID3D12Resource> small =
      TQMT_ComPtr<ID3D12Resource>::Adopt(TestBuffer(Device(), D3D12_HEAP_TYPE_UPLOAD, 64));
  TQMT_Renderer_DXR_TLAS_Generator tlas;
  tlas.Init(QStringLiteral("Frame"));
  for (int i = 0; i < 3; ++i) tlas.AddInstance(blas.get(), Matrix_Identity(), 0, 0);
  // Sizes never computed: three descriptors need 192 bytes.
  EXPECT_FALSE(tlas.Generate(nullptr, blas.get(), blas.get(), small.get()));
  EXPECT_EQ(g_Log->Texts(),
            QStringList{QStringLiteral("Frame.TLAS_Generator error: instance descriptor buffer too small "
                                       "(64 < 192 bytes)")});
  // A buffer that cannot be mapped.
  g_Log->Clear();
  // FakeBuffer reports 4096 bytes, enough for the 192 needed, so the size check passes and the
  // failed mapping is what gets reported.
  TQMT_ComPtr<ID3D12Resource> gpuOnly = TQMT_ComPtr<ID3D12Resource>::Adopt(FakeBuffer(0x200));
  EXPECT_FALSE(tlas.Generate(nullptr, blas.get(), blas.get(), gpuOnly.get()));
  EXPECT_EQ(g_Log->Texts(),
            QStringList{QStringLiteral("Frame.TLAS_Generator error: Cannot map the instance descriptor "
                                       "buffer - is it in the upload heap?")});
}

TEST(AccelerationStructureDevice, WithoutRayTracingSizesAreZero) {
  ID3D12Device plain;
  D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS in;
  D3D12_RAYTRACING_ACCELERATION_STRUCTURE_PREBUILD_INFO info;
  // A nonzero start shows that a plain device overwrites the field with 0 instead of leaving it
  // untouched.
  info.ScratchDataSizeInBytes = 7;
  plain.GetRaytracingAccelerationStructurePrebuildInfo(&in, &info);
  EXPECT_EQ(info.ScratchDataSizeInBytes + info.ResultDataMaxSizeInBytes, 0u);
  TQMT_Renderer_RASBuffer b;
  b.DebugName = QStringLiteral("RASB");
  EXPECT_TRUE(b.IsNil());
  CheckInit_D3D12_Resource(b.RASBuffer12);
  EXPECT_TRUE(b.IsNil());  // a wrapper without a resource
  b.SizeInBytes = 256;
  // Clears the size along with the resource but keeps the name, so the buffer can be filled again
  // under the same name.
  b.SetToNil();
  EXPECT_EQ(b.SizeInBytes, 0u);
  EXPECT_EQ(b.DebugName, QStringLiteral("RASB"));
}

}  // namespace
