/*
 * Gathers triangle geometries or instances into descriptor arrays, asks the device how much memory
 * a structure over them needs, and fills in the build description. Both generators expect the same
 * order: add entries, then ComputeASBufferSizes, then Generate, because the size call also stores
 * the flags and sizes that Generate reads. Both Generate methods end in
 * QMT_BuildRaytracingAccelerationStructure, which logs a line and returns false, so callers must
 * be ready for false. The buffer record at the end resets its resource pointer, sizes and view
 * records together.
 */
#include "render/foundation/QMT_D3D_Renderer_DXR.h"

#include "core/Globale_Definitionen_Log.h"

#include <algorithm>
#include <cstring>

namespace {

uint64_t Address(ID3D12Resource* r) { return r ? r->GetGPUVirtualAddress() : 0; }

// Bytes a buffer resource holds (0 for nil).
uint64_t BufferBytes(ID3D12Resource* r) { return r ? r->GetDesc().Width : 0; }

}  // namespace

bool QMT_BuildRaytracingAccelerationStructure(ID3D12GraphicsCommandList* CommandList,
                                              const D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_DESC&,
                                              ID3D12Resource*, const QString& DebugName) {
  // Builds need the acceleration-structure extensions, which this backend does not drive yet
  // (and lavapipe does not offer): the renderer takes its "no ray-tracing tier" path.
  const bool supported = CommandList && CommandList->Device && CommandList->Device->RayTracing;
  RendererLog(DebugName + (supported ? QStringLiteral(" error: acceleration-structure builds not implemented")
                                     : QStringLiteral(" error: ray tracing not supported by the device")));
  return false;
}

// ---------------------------------------------------------------- bottom level

void TQMT_Renderer_DXR_BLAS_Generator::Reset() {
  // m_flags is left as it was: the zeroed sizes make Generate refuse until ComputeASBufferSizes
  // has run, and that call sets the flags anew.
  m_vertexBuffers.clear();
  m_scratchSizeInBytes = 0;
  m_resultSizeInBytes = 0;
}

// Appends one triangle geometry and returns its index, 0 for the first after a Reset. Only GPU
// addresses are stored and no reference is taken, so the caller keeps the vertex, index and
// transform buffers alive until the build that reads them is done.
int32_t TQMT_Renderer_DXR_BLAS_Generator::AddVertexBuffer(
    ID3D12Resource* vertexBuffer, uint64_t vertexOffsetInBytes, uint32_t vertexCount,
    uint32_t vertexSizeInBytes, ID3D12Resource* indexBuffer, uint64_t indexOffsetInBytes, uint32_t indexCount,
    ID3D12Resource* transformBuffer, uint64_t transformOffsetInBytes, bool isOpaque) {
  D3D12_RAYTRACING_GEOMETRY_DESC g;
  g.Type = D3D12_RAYTRACING_GEOMETRY_TYPE_TRIANGLES;
  g.Flags = isOpaque ? D3D12_RAYTRACING_GEOMETRY_FLAG_OPAQUE : D3D12_RAYTRACING_GEOMETRY_FLAG_NONE;
  g.Triangles.VertexBuffer.StartAddress = Address(vertexBuffer) + vertexOffsetInBytes;
  // The stride may exceed the 12 bytes of the position format: with an offset of 64 and a stride
  // of 32, the position of vertex 2 is read at byte 64 + 2 * 32 = 128 of the buffer.
  g.Triangles.VertexBuffer.StrideInBytes = vertexSizeInBytes;
  g.Triangles.VertexCount = vertexCount;
  g.Triangles.VertexFormat = DXGI_FORMAT_R32G32B32_FLOAT;
  // Without an index buffer the offset is dropped too, since a bare offset would look like a real
  // address; address 0 with an unknown format describes non-indexed triangles.
  g.Triangles.IndexBuffer = indexBuffer ? Address(indexBuffer) + indexOffsetInBytes : 0;
  g.Triangles.IndexFormat = indexBuffer ? DXGI_FORMAT_R32_UINT : DXGI_FORMAT_UNKNOWN;
  g.Triangles.IndexCount = indexCount;
  g.Triangles.Transform3x4 = transformBuffer ? Address(transformBuffer) + transformOffsetInBytes : 0;
  m_vertexBuffers.push_back(g);
  return int32_t(m_vertexBuffers.size()) - 1;
}

void TQMT_Renderer_DXR_BLAS_Generator::ComputeASBufferSizes(ID3D12Device* device, bool allowUpdate,
                                                            uint64_t& scratchSizeInBytes,
                                                            uint64_t& resultSizeInBytes) {
  m_flags = allowUpdate ? D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_ALLOW_UPDATE
                        : D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_NONE;
  D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS inputs;
  inputs.Type = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL;
  inputs.DescsLayout = D3D12_ELEMENTS_LAYOUT_ARRAY;
  inputs.NumDescs = uint32_t(m_vertexBuffers.size());
  inputs.pGeometryDescs = m_vertexBuffers.data();
  inputs.Flags = m_flags;
  // Starts with zero sizes, so a null device leaves them at 0 and Generate then refuses to build.
  D3D12_RAYTRACING_ACCELERATION_STRUCTURE_PREBUILD_INFO info;
  if (device) device->GetRaytracingAccelerationStructurePrebuildInfo(&inputs, &info);
  // Rounding works in steps of 256: 1000 becomes 1024, 1024 stays, and 0 stays 0, so the test for
  // missing sizes in Generate still holds.
  m_scratchSizeInBytes = QMT_AlignAS(info.ScratchDataSizeInBytes);
  m_resultSizeInBytes = QMT_AlignAS(info.ResultDataMaxSizeInBytes);
  scratchSizeInBytes = m_scratchSizeInBytes;
  resultSizeInBytes = m_resultSizeInBytes;
}

// Checks flags, sizes, buffers and geometries before it takes any address; each failed check logs
// its own line and returns false. For an update, previousResult is the earlier structure, and the
// sizes must come from a call with allowUpdate set.
bool TQMT_Renderer_DXR_BLAS_Generator::Generate(ID3D12GraphicsCommandList* commandList,
                                                ID3D12Resource* scratchBuffer, ID3D12Resource* resultBuffer,
                                                bool updateOnly, ID3D12Resource* previousResult) {
  const bool updatable = m_flags == D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_ALLOW_UPDATE;
  if (updateOnly && !updatable) {
    RendererLog(DebugName +
                QStringLiteral(" error: Cannot update a bottom-level AS not originally built for updates"));
    return false;
  }
  // Zero means either that ComputeASBufferSizes has not run since Reset or that the device
  // reported no sizes, as one without ray tracing does.
  if (m_scratchSizeInBytes == 0 || m_resultSizeInBytes == 0) {
    RendererLog(DebugName +
                QStringLiteral(" error: Invalid scratch and result buffer sizes - ComputeASBufferSizes "
                               "needs to be called before Build"));
    return false;
  }
  if (updateOnly && !previousResult) {
    RendererLog(DebugName +
                QStringLiteral(" error: Bottom-level hierarchy update requires the previous hierarchy"));
    return false;
  }
  if (!scratchBuffer || !resultBuffer) {
    RendererLog(DebugName + (!scratchBuffer ? QStringLiteral(" error: scratchBuffer = nil")
                                            : QStringLiteral(" error: resultBuffer = nil")));
    return false;
  }
  if (m_vertexBuffers.empty()) {
    RendererLog(DebugName + QStringLiteral(" error: No vertexBuffers assigned"));
    return false;
  }
  D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_DESC desc;
  desc.Inputs.Type = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL;
  desc.Inputs.DescsLayout = D3D12_ELEMENTS_LAYOUT_ARRAY;
  desc.Inputs.NumDescs = uint32_t(m_vertexBuffers.size());
  desc.Inputs.pGeometryDescs = m_vertexBuffers.data();
  desc.Inputs.Flags =
      (updateOnly && updatable) ? D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_PERFORM_UPDATE : m_flags;
  desc.DestAccelerationStructureData = Address(resultBuffer);
  desc.ScratchAccelerationStructureData = Address(scratchBuffer);
  desc.SourceAccelerationStructureData = previousResult ? Address(previousResult) : 0;
  return QMT_BuildRaytracingAccelerationStructure(commandList, desc, resultBuffer, DebugName);
}

// ---------------------------------------------------------------- top level

void TQMT_Renderer_DXR_TLAS_Generator::Reset() {
  // Clearing the list also lets go of the bottom-level buffers that its entries point to. With the
  // flags back at none, an updateOnly Generate is refused until ComputeASBufferSizes has run with
  // allowUpdate.
  m_instances.clear();
  m_flags = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_NONE;
  m_scratchSizeInBytes = 0;
  m_instanceDescsSizeInBytes = 0;
  m_resultSizeInBytes = 0;
}

void TQMT_Renderer_DXR_TLAS_Generator::AddInstance(ID3D12Resource* bottomLevelAS,
                                                   const TD3DXMatrix& transform, uint32_t instanceID,
                                                   uint32_t hitGroupIndex) {
  m_instances.emplace_back(bottomLevelAS, transform, instanceID, hitGroupIndex);
}

void TQMT_Renderer_DXR_TLAS_Generator::AddInstancesFrom(
    const TQMT_Renderer_DXR_TLAS_Generator& SourceGenerator) {
  // Inserting a vector's own range into itself is not allowed, because growth can invalidate the
  // source iterators; adding a generator to itself therefore changes nothing.
  if (&SourceGenerator == this) return;
  m_instances.insert(m_instances.end(), SourceGenerator.m_instances.begin(),
                     SourceGenerator.m_instances.end());
}

void TQMT_Renderer_DXR_TLAS_Generator::ComputeASBufferSizes(ID3D12Device* device, bool allowUpdate,
                                                            uint64_t& scratchSizeInBytes,
                                                            uint64_t& resultSizeInBytes,
                                                            uint64_t& descriptorsSizeInBytes) {
  if (m_instances.empty()) {
    RendererLog(DebugName + QStringLiteral(".ComputeASBufferSizes() error: Length(m_instances) = 0"));
    scratchSizeInBytes = resultSizeInBytes = descriptorsSizeInBytes = 0;
    return;
  }
  m_flags = allowUpdate ? D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_ALLOW_UPDATE
                        : D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_NONE;
  D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS inputs;
  inputs.Type = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL;
  inputs.DescsLayout = D3D12_ELEMENTS_LAYOUT_ARRAY;
  inputs.NumDescs = uint32_t(m_instances.size());
  inputs.Flags = m_flags;
  D3D12_RAYTRACING_ACCELERATION_STRUCTURE_PREBUILD_INFO info;
  if (device) device->GetRaytracingAccelerationStructurePrebuildInfo(&inputs, &info);
  m_scratchSizeInBytes = QMT_AlignAS(info.ScratchDataSizeInBytes);
  m_resultSizeInBytes = QMT_AlignAS(info.ResultDataMaxSizeInBytes);
  // Each descriptor takes 64 bytes: 5 instances need 320, rounded up to 512.
  m_instanceDescsSizeInBytes =
      QMT_AlignAS(uint64_t(m_instances.size()) * sizeof(D3D12_RAYTRACING_INSTANCE_DESC));
  scratchSizeInBytes = m_scratchSizeInBytes;
  resultSizeInBytes = m_resultSizeInBytes;
  descriptorsSizeInBytes = m_instanceDescsSizeInBytes;
}

// Writes one descriptor per instance into the upload buffer, then describes the build. The update
// checks come after the writing, so a refused update has already replaced the descriptor contents.
bool TQMT_Renderer_DXR_TLAS_Generator::Generate(ID3D12GraphicsCommandList* commandList,
                                                ID3D12Resource* scratchBuffer, ID3D12Resource* resultBuffer,
                                                ID3D12Resource* descriptorsBuffer, bool updateOnly,
                                                ID3D12Resource* previousResult) {
  void* mapped = nullptr;
  if (descriptorsBuffer && descriptorsBuffer->HostVisible)
    DXCheckResult(descriptorsBuffer->Map(0, &mapped), false, false,
                  DebugName + QStringLiteral(".Generate.Map"));
  if (!mapped) {
    RendererLog(
        DebugName +
        QStringLiteral(" error: Cannot map the instance descriptor buffer - is it in the upload heap?"));
    return false;
  }
  // Descriptors written past a buffer that is too small would overwrite other memory.
  const uint64_t needed = std::max<uint64_t>(
      m_instanceDescsSizeInBytes, uint64_t(m_instances.size()) * sizeof(D3D12_RAYTRACING_INSTANCE_DESC));
  // The needed size covers both the clearing, which spans the stored rounded size, and the loop,
  // which follows the current list. Sized for 4 instances the stored size is 256; with a fifth
  // added since then, 320 bytes are needed.
  if (BufferBytes(descriptorsBuffer) < needed) {
    descriptorsBuffer->Unmap(0);
    RendererLog(DebugName + QStringLiteral(" error: instance descriptor buffer too small (%1 < %2 bytes)")
                                .arg(BufferBytes(descriptorsBuffer))
                                .arg(needed));
    return false;
  }
  auto* descs = static_cast<D3D12_RAYTRACING_INSTANCE_DESC*>(mapped);
  // A full build clears the whole rounded area, padding after the last descriptor included; an
  // update only overwrites the descriptors in use.
  if (!updateOnly) std::memset(mapped, 0, size_t(m_instanceDescsSizeInBytes));
  for (size_t i = 0; i < m_instances.size(); ++i) {
    const TInstance& in = m_instances[i];
    D3D12_RAYTRACING_INSTANCE_DESC& d = descs[i];
    d.InstanceID = uint32_t(i) & 0xFFFFFF;
    d.InstanceMask = 0xFF;
    d.InstanceContributionToHitGroupIndex = uint32_t(i) & 0xFFFFFF;
    // Both sides of a triangle can be hit, whatever face culling a ray asks for.
    d.Flags = D3D12_RAYTRACING_INSTANCE_FLAG_TRIANGLE_CULL_DISABLE;
    // TD3DXMatrix keeps the translation in its fourth row, the descriptor in its fourth column: a
    // shift of 5 along x moves from m[3][0] to Transform[0][3]. The matrix's fourth column has no
    // place in the 3x4 layout and is dropped.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) d.Transform[r][c] = in.transform.m[c][r];  // rows of the transpose
    d.AccelerationStructure = Address(in.bottomLevelAS.get());
  }
  descriptorsBuffer->Unmap(0);

  const bool updatable = m_flags == D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_ALLOW_UPDATE;
  if (updateOnly && !previousResult) {
    RendererLog(DebugName +
                QStringLiteral(" error: Top-level hierarchy update requires the previous hierarchy"));
    return false;
  }
  if (updateOnly && !updatable) {
    RendererLog(DebugName +
                QStringLiteral(" error: Cannot update a top-level AS not originally built for updates"));
    return false;
  }
  D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_DESC desc;
  desc.Inputs.Type = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL;
  desc.Inputs.DescsLayout = D3D12_ELEMENTS_LAYOUT_ARRAY;
  desc.Inputs.NumDescs = uint32_t(m_instances.size());
  desc.Inputs.InstanceDescs = Address(descriptorsBuffer);
  desc.Inputs.Flags =
      (updateOnly && updatable) ? D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_PERFORM_UPDATE : m_flags;
  desc.DestAccelerationStructureData = Address(resultBuffer);
  desc.ScratchAccelerationStructureData = Address(scratchBuffer);
  desc.SourceAccelerationStructureData = updateOnly && previousResult ? Address(previousResult) : 0;
  return QMT_BuildRaytracingAccelerationStructure(commandList, desc, resultBuffer, DebugName);
}

// ---------------------------------------------------------------- buffer record

void TQMT_Renderer_RASBuffer::Prepare() {
  // A record that still holds a buffer is left untouched, so a second Prepare does not lose its
  // resource; call SetToNil first to reuse it.
  if (RASBuffer12) {
    LogEntry(
        QStringLiteral("TQMT_Renderer_RASBuffer(") + DebugName + QStringLiteral(").Prepare DUPLICATE call"),
        true, false, QStringLiteral("Global"));
    return;
  }
  *this = TQMT_Renderer_RASBuffer();
  // The assignment above has put every field back to its default, DebugName included, so a name is
  // to be set after Prepare.
  SRVData.Init();
  UAVData.Init();
}

void TQMT_Renderer_RASBuffer::SetToNil() {
  RASBuffer12.reset();
  BufferLocationGPU = 0;
  SizeInBytes = 0;
  StrideInBytes = 0;
  SRVData.Reset(true);
  UAVData.Reset(true);
}

// A wrapper whose GPU resource is gone counts as nil too, so a non-null RASBuffer12 alone does not
// prove that there is a buffer.
bool TQMT_Renderer_RASBuffer::IsNil() const { return !RASBuffer12 || !RASBuffer12->AsObject()->GPUResource; }
