// The model's GPU side: one index and two vertex buffers (the compute pass writes the pose into
// one while the other keeps the last frame's for the motion vectors), the per-vertex component
// buffers and the pose array the pass reads, the per-frame pose upload, and the draws: the
// whole model at once, or one run of one material at a time.

#include "render/objects/QMT_Renderer_3DModel.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_DXErrors.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/objects/QMT_TexImage.h"

#include <assimp/scene.h>

#include <climits>
#include <cstring>
#include <exception>

namespace {

// PrepareGPU reserves this many descriptors once per model and hands the range to every buffer it
// creates, so the range has to exist before the first buffer and be released after the last.
constexpr int32_t kVertexDataDescriptors = 100;
// Vertices covered by one compute group. DispatchPosePass rounds its group count up with this
// value, so it has to match the group size that the pose shaders declare.
constexpr uint32_t kPosePassGroupSize = 64;

// One 16-byte element per vertex: the node-pose slot in x.
struct TNodePoseIndex {
  // The padding brings the element to 16 bytes, the stride PrepareGPU passes for this buffer.
  // Without it the upload would read past the end of the vector and the shader would step over
  // wrong elements.
  int32_t Index = 0, Pad[3] = {0, 0, 0};
};

}  // namespace

// The model's own renderer wins over the global one. Both can be null, so the callers test the
// result before using it.
TQMT_D3D_Renderer* TQMT_Renderer_3DModel::Renderer() const { return FRenderer ? FRenderer : GlobalRenderer.load(); }

// Lists the inputs of the pose pass for skinned and rigid models alike. ReleaseGPU empties them
// and DispatchPosePass moves them into a readable state, so a new input buffer belongs in this
// list. The two vertex buffers are handled separately because they are written and drawn.
std::vector<TQMT_Renderer_VertexBuffer*> TQMT_Renderer_3DModel::ComponentBuffers() {
  return {&FVB_Positions, &FVB_Normals,  &FVB_Tangents, &FVB_BiTangents,
          &FVB_Weights,   &FVB_BonesIndexes, &FVB_BonePoses, &FVB_VertexNodePoseIndexes, &FVB_NodePoses};
}

// Builds all GPU data under the lock and turns each kind of failure into a code: E_FAIL when not
// loaded, E_POINTER without a device, E_UNEXPECTED after an exception. Whatever goes wrong,
// ReleaseGPU runs at the end, so no half-built model stays behind.
int32_t TQMT_Renderer_3DModel::PrepareD3DRenderData() {
  std::scoped_lock Lock(FAccessCS);
  HRESULT Result = E_FAIL;
  try {
    TQMT_D3D_Renderer* R = Renderer();
    if (!FLoaded) {
      Log(QStringLiteral(".PrepareD3DRenderData error: not loaded"));
    } else if (!R || !R->D3D_DeviceIfAny() || !R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master) {
      Log(QStringLiteral(".PrepareD3DRenderData error: no renderer device"));
      Result = E_POINTER;
    } else {
      Result = PrepareGPU(*R);
    }
  } catch (const std::exception& e) {
    Result = E_UNEXPECTED;
    Log(QStringLiteral(".PrepareD3DRenderData error:") + QString::fromUtf8(e.what()));
  }
  // The other methods test this flag under the same lock before they touch a buffer, so it is set
  // only once the outcome of the whole build is known.
  FLoadedAndPrepared = !FAILED(Result);
  if (!FLoadedAndPrepared) ReleaseGPU();
  return Result;
}

// Runs with FAccessCS held by PrepareD3DRenderData. It starts from nothing, so calling it again
// for a prepared model replaces the old buffers. On an error it just returns and leaves the
// clean-up to its caller.
HRESULT TQMT_Renderer_3DModel::PrepareGPU(TQMT_D3D_Renderer& R) {
  ReleaseGPU();
  if (FVertices.empty()) {
    Log(QStringLiteral(".PrepareD3DRenderData error: no vertices"));
    return E_FAIL;
  }
  FVertexDataRange = std::make_unique<TQMT_Renderer_D3D12_DescriptorHeapSlave>(
      QStringLiteral("F3DModel_DescriptorHeap_CPU_SRV_UAV_VertexData.") + FDebugName,
      R.FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master);
  HRESULT hr = FVertexDataRange->Init(kVertexDataDescriptors, 0, nullptr);
  if (FAILED(hr)) {
    Log(QStringLiteral(".PrepareD3DRenderData error: vertex-data descriptor range not reserved"));
    return hr;
  }
  TQMT_Renderer_D3D12_DescriptorHeapSlave* Range = FVertexDataRange.get();
  const QString N = FDebugName;
  // The buffer operations take 32-bit sizes.
  const uint64_t VertexBytes64 = uint64_t(FVertices.size()) * sizeof(TQMT_3DMesh_Vertex_NTB);
  // The products are formed in 64 bits because a 32-bit one could wrap and pass the test. For
  // example, 536870912 indexes of 4 bytes make 2147483648 bytes, one more than INT32_MAX, and are
  // refused.
  if (VertexBytes64 > uint64_t(INT32_MAX) || uint64_t(FIndexDataCount_Total) * 4 > uint64_t(INT32_MAX)) {
    Log(QStringLiteral(".PrepareD3DRenderData error: model too large for one buffer (%1 vertex bytes)").arg(VertexBytes64));
    return E_OUTOFMEMORY;
  }
  const int32_t VertexBytes = int32_t(VertexBytes64);
  // A model without indexes gets no index buffer. Render then binds its vertices but issues no
  // draw, and RenderPart answers E_FAIL.
  if (FIndexDataCount_Total > 0) {
    hr = R.D3D12_CreateOrUpdate_IndexBuffer_WaitFor(N + QStringLiteral("[F3DModel_RenderData.IndexBuffer]"),
                                                    FRenderData.IndexBuffer, int32_t(FIndexDataCount_Total * 4),
                                                    FIndexes.data(), D3D12_RESOURCE_STATE_INDEX_BUFFER, nullptr, Range);
    if (FAILED(hr)) return hr;
  }
  // Both vertex buffers start with the bind pose, so either can be drawn before the first pass.
  TQMT_Renderer_VertexBuffer* VBs[2] = {&FRenderData.VertexBuffer, &FVB_MotionVectors};
  const char* VBNames[2] = {"[F3DModel_RenderData.Vertexbuffer]", "[F3DModel_VertexBuffer_MotionVectors]"};
  for (int i = 0; i < 2; ++i) {
    hr = R.D3D12_CreateOrUpdate_VertexBuffer_WaitFor(N + QLatin1String(VBNames[i]), *VBs[i], VertexBytes,
                                                     int32_t(sizeof(TQMT_3DMesh_Vertex_NTB)), FVertices.data(),
                                                     D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, nullptr, true,
                                                     Range, true);
    if (FAILED(hr)) return hr;
  }
  // Creates one shader-readable buffer of Count elements. The first failure stays in hr and turns
  // the later calls into no-ops, so the calls below need no checks of their own. Data has to hold
  // Count times Stride bytes.
  auto Structured = [&](const char* Name, TQMT_Renderer_VertexBuffer& B, const void* Data, size_t Count,
                        int32_t Stride) {
    if (FAILED(hr)) return;
    // For the per-vertex buffers this 32-bit product cannot overflow: a vertex holds at least 18
    // floats, 72 bytes, and the size check above already passed for that larger stride.
    hr = R.D3D12_CreateOrUpdate_VertexBuffer_WaitFor(N + QLatin1String(Name), B, int32_t(Count) * Stride, Stride, Data,
                                                     D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE, nullptr, false,
                                                     Range, true);
  };
  const size_t V = FVertices.size();
  Structured("[F3DModel_VB_Positions]", FVB_Positions, FPositions.data(), V, 16);
  Structured("[F3DModel_VB_Normals]", FVB_Normals, FNormals.data(), V, 16);
  Structured("[F3DModel_VB_Tangents]", FVB_Tangents, FTangents.data(), V, 16);
  Structured("[F3DModel_VB_BiTangents]", FVB_BiTangents, FBiTangents.data(), V, 16);
  if (F3DModel_HasBonesAndWeights) {
    // Bones without a pose so far get the identity, so the buffer has a matrix for each bone
    // before any animation has run. Poses already present are kept.
    if (FBonePoses.size() < FBoneInfos.size()) FBonePoses.resize(FBoneInfos.size(), Matrix_Identity());
    Structured("[F3DModel_VB_Weights]", FVB_Weights, FWeights.data(), V, 16);
    Structured("[F3DModel_VB_BonesIndexes]", FVB_BonesIndexes, FBonesIndexes.data(), V, 16);
    Structured("[F3DModel_VB_BonePoses]", FVB_BonePoses, FBonePoses.data(), FBonePoses.size(), 64);
  } else {
    // Every element starts at pose 0, so vertices beyond the end of FVertexNodePoseIndexes follow
    // the first node pose, and the buffer still has one element per vertex.
    std::vector<TNodePoseIndex> Indexes(V);
    for (size_t i = 0; i < V && i < FVertexNodePoseIndexes.size(); ++i) Indexes[i].Index = FVertexNodePoseIndexes[i];
    // A model without a node holding meshes still gets one (identity) pose to read.
    if (FNodePoses.empty()) FNodePoses.assign(1, Matrix_Identity());
    Structured("[F3DModel_VB_VertexNodePoseIndexes]", FVB_VertexNodePoseIndexes, Indexes.data(), V, 16);
    Structured("[F3DModel_VB_NodePoses]", FVB_NodePoses, FNodePoses.data(), FNodePoses.size(), 64);
  }
  // Textures come last and do not touch hr: a model whose pictures fail to load still counts as
  // prepared.
  if (!FAILED(hr)) PrepareTextures();
  return hr;
}

// Picks the picture's source by its material index: a file beside the model, or a texture embedded
// in the imported scene. Null means there is no usable source. PrepareTextures calls Load
// afterwards as a separate step.
std::unique_ptr<TQMT_Render_3DModel_MaterialImage> TQMT_Render_3DModel_MaterialImage::Create(
    TQMT_Renderer_3DModel& M, int32_t MaterialIndex, const QString& FileName) {
  // The cast turns a negative index into a huge one, so the single comparison below rejects both
  // ends of the range.
  const size_t I = size_t(MaterialIndex);
  if (I >= M.FImageSources.size()) return nullptr;
  const TQMT_3DModel_ImageSource& Src = M.FImageSources[I];
  std::unique_ptr<TQMT_TexImage> Img;
  if (Src.Kind == TQMT_3DModel_ImageSource::External) {
    Img = std::make_unique<TQMT_TexImage>(M.FFilePath, FileName);
  } else if (Src.Kind == TQMT_3DModel_ImageSource::Embedded && M.FScene && Src.EmbeddedIndex >= 0 &&
             unsigned(Src.EmbeddedIndex) < M.FScene->mNumTextures) {
    const aiTexture& T = *M.FScene->mTextures[Src.EmbeddedIndex];
    if (!T.pcData || T.mWidth == 0) return nullptr;
    // Assimp tells the two embedded forms apart by the height: with a height, pcData holds mWidth
    // times mHeight texels; with zero, it is a picture file kept in memory.
    if (T.mHeight != 0) {
      M.Log(QStringLiteral(".MaterialImage[%1]: Loading from embedded pixels-memory: %2").arg(I).arg(FileName));
      // The format hint is a fixed character array, so strnlen bounds the read even if no
      // terminator is found.
      Img.reset(TQMT_TexImage::CreateFromAssimpMemoryPtr(
          T.pcData, T.mWidth, T.mHeight, QString::fromLatin1(T.achFormatHint, int(strnlen(T.achFormatHint, 9))),
          FileName));
    } else {
      // A compressed file of mWidth bytes.
      Img.reset(TQMT_TexImage::CreateFromMemoryStream(T.pcData, T.mWidth, FileName));
    }
  }
  if (!Img) return nullptr;
  return std::unique_ptr<TQMT_Render_3DModel_MaterialImage>(
      new TQMT_Render_3DModel_MaterialImage(M, MaterialIndex, FileName, std::move(Img)));
}

// Succeeds only when the read reports no error and the image also says that it holds data.
bool TQMT_Render_3DModel_MaterialImage::Load() { return !FAILED(FImage->Load()) && FImage->Loaded(); }

void TQMT_Render_3DModel_MaterialImage::Unload() { FImage->Unload(); }

// Makes one texture record per image name, in the same order, because materials refer to textures
// by that index. A failed picture therefore keeps its place with an empty record instead of
// shifting the ones after it.
void TQMT_Renderer_3DModel::PrepareTextures() {
  TQMT_D3D_Renderer* R = Renderer();
  const size_t N = size_t(FImageNames.size());
  if (!R || N == 0) return;
  FTexturesRange = std::make_unique<TQMT_Renderer_D3D12_DescriptorHeapSlave>(
      QStringLiteral("F3DModel_D3DTexturesArrayDescriptorHeap_CPU_SRV_UAV.") + FDebugName,
      R->FD3D12_DescriptorHeap_CPU_CBV_SRV_UAV_Master);
  // Sixteen descriptors are reserved per image, so 5 images take 80. If that fails the method
  // returns with no texture records, and PartLook then reports no texture for any part.
  if (FAILED(FTexturesRange->Init(uint32_t(16 * N), 0, nullptr))) {
    Log(QStringLiteral(".PrepareD3DRenderData error: texture descriptor range not reserved"));
    FTexturesRange.reset();
    return;
  }
  FMaterialImages.resize(N);
  FTextures.clear();
  for (size_t i = 0; i < N; ++i) {
    FTextures.push_back(std::make_unique<TQMT_Renderer_Texture>());
    const QString& Name = FImageNames[qsizetype(i)];
    // Each image has its own try block, so a picture that throws while loading is logged and the
    // loop goes on with the next one.
    try {
      if (!FMaterialImages[i]) FMaterialImages[i] = TQMT_Render_3DModel_MaterialImage::Create(*this, int32_t(i), Name);
      if (FMaterialImages[i] && !FMaterialImages[i]->Loaded()) FMaterialImages[i]->Load();
    } catch (const std::exception& e) {
      Log(QStringLiteral(".MaterialRAMTexture_Load(") + Name + QStringLiteral(") error:") + QString::fromUtf8(e.what()));
    }
    // A picture that cannot be read leaves its record empty; the model still draws.
    if (FMaterialImages[i] && FMaterialImages[i]->Loaded() &&
        FAILED(FMaterialImages[i]->Image().ReadToD3DTexture(*FTextures[i], FTexturesRange.get())))
      FTextures[i]->SetToNil(true);
  }
}

// Fills Textures in step with FTextures, with null where a record has no GPU resource or its
// descriptor could not be set. A loaded but unprepared model gives S_OK and an empty list. The
// model keeps ownership, and the pointers end with ReleaseGPU.
int32_t TQMT_Renderer_3DModel::PrepareD3DTextureArray(std::vector<TQMT_Renderer_Texture*>& Textures,
                                                      TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_GPU_SRV,
                                                      int32_t* TexturesCountPtr) {
  std::scoped_lock Lock(FAccessCS);
  if (!FLoaded) return E_FAIL;
  const size_t N = FLoadedAndPrepared ? FTextures.size() : 0;
  if (TexturesCountPtr) *TexturesCountPtr = int32_t(N);
  Textures.assign(N, nullptr);
  for (size_t j = 0; j < N; ++j) {
    TQMT_Renderer_Texture& T = *FTextures[j];
    if (!T.Resource() || !T.Resource()->GPUResource) continue;
    if (UsedDescriptorHeap_GPU_SRV && !UsedDescriptorHeap_GPU_SRV->SetDescriptorHandle_SRV(T.SRVData)) continue;
    Textures[j] = &T;
  }
  return S_OK;
}

// Copies the CPU poses to the GPU buffer that the pose pass reads, so for a frame's animation to
// show it has to come before that frame's DispatchPosePass. S_FALSE means there are no poses to
// send, which is not a failure.
int32_t TQMT_Renderer_3DModel::UpdateD3DPosesData(TQMT_D3D12_Renderer_CommandManager* CommandManager_Copy) {
  std::scoped_lock Lock(FAccessCS);
  try {
    TQMT_D3D_Renderer* R = Renderer();
    if (!FLoadedAndPrepared || !R) return E_FAIL;
    const std::vector<TD3DXMatrix>& Poses = F3DModel_HasBonesAndWeights ? FBonePoses : FNodePoses;
    if (Poses.empty()) return S_FALSE;
    return R->D3D12_Update_VertexBuffer(GPUPoses(), int32_t(Poses.size() * 64), 64, Poses.data(),
                                        D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE, CommandManager_Copy);
  } catch (const std::exception& e) {
    Log(QStringLiteral(".UpdateD3DPosesData error:") + QString::fromUtf8(e.what()));
    return E_FAIL;
  }
}

// The choice hangs on the same flag as the buffers in SetComputeDescriptors. The two have to
// agree, or the shader would read bone data where node data is bound.
QString TQMT_Renderer_3DModel::PosePassTechniqueName() const {
  return F3DModel_HasBonesAndWeights ? QStringLiteral("Basic_3DModel_Skinning_NTB")
                                     : QStringLiteral("Basic_3DModel_NodeMeshing_NTB");
}

// Fills the descriptor table once for a prepared model. Preparing the model again creates new
// buffers, so the table then has to be filled again before the next pose pass.
void TQMT_Renderer_3DModel::SetComputeDescriptors(TQMT_Renderer_D3D12_DescriptorHeapSlave* Range) {
  std::scoped_lock Lock(FAccessCS);
  if (!Range || !FLoadedAndPrepared) return;
  // Slot 0 the written vertices; 1-3 the pose inputs; 4-7 the bind-pose components. A rigid
  // model leaves slot 3 as the range's null view.
  const TQMT_Renderer_VertexBuffer* Slots[8] = {&GPUVertexBuffer(FCurrentVB)};
  if (F3DModel_HasBonesAndWeights) {
    Slots[1] = &FVB_BonePoses;
    Slots[2] = &FVB_BonesIndexes;
    Slots[3] = &FVB_Weights;
  } else {
    Slots[1] = &FVB_NodePoses;
    Slots[2] = &FVB_VertexNodePoseIndexes;
  }
  Slots[4] = &FVB_Positions;
  Slots[5] = &FVB_Normals;
  Slots[6] = &FVB_Tangents;
  Slots[7] = &FVB_BiTangents;
  Range->CopyDescriptorHandle(0, &Slots[0]->UAVData.UAVDescriptorHandle12, true);
  // Starts at 1 because slot 0 takes a writable view, while the inputs take read-only ones. The
  // null test skips slot 3 of a rigid model.
  for (uint32_t i = 1; i < 8; ++i)
    if (Slots[i]) Range->CopyDescriptorHandle(i, &Slots[i]->SRVData.SRVDescriptorHandle12, true);
}

// Records the pass that writes the posed vertices into the current vertex buffer. It needs
// descriptors set by SetComputeDescriptors and has to be recorded before the draws that read this
// buffer.
int32_t TQMT_Renderer_3DModel::DispatchPosePass(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                                                TQMT_Renderer_D3D12_DescriptorHeapSlave* ComputeRange,
                                                IQMT_D3D12_ShaderTechnique_UserObject* Technique,
                                                uint32_t TimeToWaitFor) {
  std::scoped_lock Lock(FAccessCS);
  TQMT_D3D_Renderer* R = Renderer();
  if (!FLoadedAndPrepared || !R || !CommandManager || !CommandManager->CommandList() || !ComputeRange || !Technique)
    return E_FAIL;
  TQMT_Renderer_D3D12_RootSignature* RS = &R->FD3D12_RootSignature_Objects_Compute_ModelAnimation;
  // This stands before the guard below is made, so a technique that did not become usable in time
  // is not given an EndUsage it has no BeginUsage for.
  if (!Technique->BeginUsage_IfValid(RS, TimeToWaitFor, true)) return VFW_E_TIMEOUT;
  // Ends the technique's use on each way out after a successful BeginUsage: the refused pass, an
  // exception and the normal return.
  struct TEnd {
    IQMT_D3D12_ShaderTechnique_UserObject* T;
    ~TEnd() { T->EndUsage(); }
  } End{Technique};
  HRESULT hr = E_FAIL;
  try {
    if (!Technique->Activate_Pass(CommandManager, 0, 0)) return QMT_E_ACCESSDENIED;
    // Of the eight slots only the written buffer changes between frames, as FCurrentVB switches
    // between the two vertex buffers. That is why slot 0 is copied again here.
    TQMT_Renderer_VertexBuffer& Out = GPUVertexBuffer(FCurrentVB);
    // The other slots hold what SetComputeDescriptors wrote at load.
    ComputeRange->CopyDescriptorHandle(0, &Out.UAVData.UAVDescriptorHandle12, true);

    TQMT_D3D12_Renderer_CommandList* List = &CommandManager->Renderer_CommandList();
    TQMT_Renderer_D3D12_Resource* W = Out.Resource();
    R->D3D12_ResourceBarrier(List, W, W->GPUResource_State, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    // Model kinds leave part of the list empty, a rigid model its weights for example, so buffers
    // without a resource are passed over.
    for (TQMT_Renderer_VertexBuffer* B : ComponentBuffers())
      if (TQMT_Renderer_D3D12_Resource* C = B->Resource(); C && C->GPUResource)
        R->D3D12_ResourceBarrier(List, C, C->GPUResource_State, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
    // The first constant is the vertex count. The group count below is rounded up, so the last
    // group can cover more slots than there are vertices.
    const uint32_t Constants[4] = {uint32_t(FVertices.size()), 2, 4, 6};
    R->D3D12_SetComputeRoot32BitConstants(CommandManager, RS, 0, 4, Constants);
    R->D3D12_SetComputeRootDescriptorTable(CommandManager, RS, 1, ComputeRange->DescriptorHandleGPU(0));
    // Rounds up to whole groups: 128 vertices give 191 / 64 = 2 groups, and 130 give 193 / 64 = 3,
    // where plain division would leave the last 2 vertices unposed.
    vkCmdDispatch(CommandManager->CommandList()->TransferBuffer(),
                  (uint32_t(FVertices.size()) + kPosePassGroupSize - 1) / kPosePassGroupSize, 1, 1);
    // Makes the draws wait for the compute writes and returns the buffer to the state in which it
    // is bound as a vertex buffer.
    R->D3D12_ResourceBarrier(List, W, D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
                             D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER);
    hr = S_OK;
  } catch (const std::exception& e) {
    Log(QStringLiteral(".DispatchPosePass error:") + QString::fromUtf8(e.what()));
    hr = E_FAIL;
  }
  return hr;
}

// Zero until the model is prepared, so a loop over the parts simply draws nothing.
int32_t TQMT_Renderer_3DModel::PartsCount() const {
  std::scoped_lock Lock(FAccessCS);
  return FLoadedAndPrepared ? int32_t(FParts.size()) : 0;
}

// Follows the part to its material and from there to the texture. On false, Diffuse is left as it
// was. On true, TextureSlot can still be -1, which means the part is drawn in its colour alone.
bool TQMT_Renderer_3DModel::PartLook(int32_t Part, TD3DColorValue& Diffuse, int32_t& TextureSlot) const {
  std::scoped_lock Lock(FAccessCS);
  TextureSlot = -1;
  if (Part < 0 || size_t(Part) >= FParts.size() || FParts[size_t(Part)].MaterialIndex >= FMaterials.size()) return false;
  const TQMT_Render_3DModel_MaterialDatSet& D = FMaterials[FParts[size_t(Part)].MaterialIndex].MaterialData[1];  // Diffuse
  Diffuse = D.Color;
  if (D.TextureListIndex >= 0 && size_t(D.TextureListIndex) < FTextures.size()) {
    const TQMT_Renderer_Texture& T = *FTextures[size_t(D.TextureListIndex)];
    if (T.SRVData.IsSet) TextureSlot = T.SRVData.SRVTexIndexCB;
  }
  return true;
}

// Gives the caller a pointer into the current vertex buffer. FAccessCS is released on return while
// the mapping stays, and UnmapCurrentVertexBuffer finds its buffer through FCurrentVB, so unmap
// before that index changes.
int32_t TQMT_Renderer_3DModel::MapCurrentVertexBuffer(void*& Data) {
  std::scoped_lock Lock(FAccessCS);
  Data = nullptr;
  if (!FLoadedAndPrepared) return E_FAIL;
  const HRESULT hr = GPUVertexBuffer(FCurrentVB).Lock(0, 0, &Data, 0);
  if (FAILED(hr)) Data = nullptr;
  return hr;
}

void TQMT_Renderer_3DModel::UnmapCurrentVertexBuffer() {
  std::scoped_lock Lock(FAccessCS);
  if (FLoadedAndPrepared) GPUVertexBuffer(FCurrentVB).Unlock();
}

// Draws the index run of one part. The caller binds the pipeline and the part's material first,
// for instance from PartLook. Unlike Render it fails when there is no index buffer.
int32_t TQMT_Renderer_3DModel::RenderPart(TQMT_D3D12_Renderer_CommandManager* CommandManager_Graphics, int32_t Part) {
  std::scoped_lock Lock(FAccessCS);
  TQMT_D3D_Renderer* R = Renderer();
  if (!FLoadedAndPrepared || !R || !CommandManager_Graphics || !CommandManager_Graphics->CommandList() || Part < 0 ||
      size_t(Part) >= FParts.size())
    return E_FAIL;
  ID3D12GraphicsCommandList* List = CommandManager_Graphics->CommandList();
  TQMT_Renderer_D3D12_Resource* VB = GPUVertexBuffer(FCurrentVB).Resource();
  TQMT_Renderer_D3D12_Resource* IB = FRenderData.IndexBuffer.Resource();
  if (!VB || !VB->GPUResource || !IB || !IB->GPUResource) return E_FAIL;
  const TQMT_Render_3DModel_Part& P = FParts[size_t(Part)];
  List->IASetPrimitiveTopology(4);  // the index list holds triangles only
  List->IASetVertexBuffer(VB->GPUResource->Buffer);
  const VkCommandBuffer Cb = List->DrawBuffer();
  vkCmdBindIndexBuffer(Cb, IB->GPUResource->Buffer, 0, VK_INDEX_TYPE_UINT32);
  // Indexes count from the start of the whole vertex buffer, so the vertex offset stays 0. A part
  // with BaseIndex 300 and NumIndexes 36 draws 12 triangles from index 300 on.
  vkCmdDrawIndexed(Cb, P.NumIndexes, 1, P.BaseIndex, 0, 0);
  R->TotalTrianglesCount += int32_t(P.NumIndexes / 3);
  // The model's textures count once a draw of the model.
  if (Part == 0) R->TotalTextureCount += int32_t(FTextures.size());
  return S_OK;
}

// Draws all parts in a single call with whatever material is bound. A model without indexes
// returns S_OK without a draw.
int32_t TQMT_Renderer_3DModel::Render(TQMT_D3D12_Renderer_CommandManager* CommandManager_Graphics) {
  std::scoped_lock Lock(FAccessCS);
  TQMT_D3D_Renderer* R = Renderer();
  if (!FLoadedAndPrepared || !R || !CommandManager_Graphics || !CommandManager_Graphics->CommandList()) return E_FAIL;
  ID3D12GraphicsCommandList* List = CommandManager_Graphics->CommandList();
  TQMT_Renderer_D3D12_Resource* VB = GPUVertexBuffer(FCurrentVB).Resource();
  if (!VB || !VB->GPUResource) return E_FAIL;
  List->IASetPrimitiveTopology(4);  // the index list holds triangles only
  List->IASetVertexBuffer(VB->GPUResource->Buffer);
  if (FIndexDataCount_Total > 0) {
    TQMT_Renderer_D3D12_Resource* IB = FRenderData.IndexBuffer.Resource();
    if (!IB || !IB->GPUResource) return E_FAIL;
    const VkCommandBuffer Cb = List->DrawBuffer();
    vkCmdBindIndexBuffer(Cb, IB->GPUResource->Buffer, 0, VK_INDEX_TYPE_UINT32);
    vkCmdDrawIndexed(Cb, FIndexDataCount_Total, 1, 0, 0, 0);
  }
  R->TotalTrianglesCount += int32_t(FIndexDataCount_Total / 3);
  R->TotalTextureCount += int32_t(FTextures.size());
  return S_OK;
}

// Releases buffers and textures before the descriptor ranges they were created with. It takes no
// lock and leaves FLoadedAndPrepared alone, so the caller has to hold FAccessCS and keep that flag
// right. Running it on an empty model does nothing.
void TQMT_Renderer_3DModel::ReleaseGPU() {
  FRenderData.SetToNil();
  FVB_MotionVectors.SetToNil();
  for (TQMT_Renderer_VertexBuffer* B : ComponentBuffers()) B->SetToNil();
  if (FVertexDataRange) FVertexDataRange->SetToNil();
  FVertexDataRange.reset();
  FTextures.clear();
  FMaterialImages.clear();
  if (FTexturesRange) FTexturesRange->SetToNil();
  FTexturesRange.reset();
}
