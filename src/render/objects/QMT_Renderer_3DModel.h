#pragma once
// One 3D model of one renderable object: the renderer-tools library imports the file into an
// Assimp scene; every mesh is copied into one interleaved vertex array (76 bytes a vertex) and
// one 32-bit index array so the model draws with one call per material. Bones and weights (four a
// vertex), the node hierarchy, the animations, embedded textures and the materials come along;
// Animate evaluates the hierarchy into one pose per bone (skinned) or per node with meshes.
// All of it runs under the model's own lock; the drawing object calls it on the render thread.

#include "render/objects/QMT_D3D_Image_Engine.h"
#include "render/foundation/QMT_D3D_Renderer_Buffers.h"
#include "render/objects/QMT_TexImage.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"
#include "render/foundation/QMT_Renderer_Types_Vertex.h"
#include "platform/Win32_Types.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TQMT_D3D_Renderer;
struct aiScene;
struct aiNode;
struct aiNodeAnim;


struct TQMT_Render_3DModel_VertexComponent {
  float x = 0, y = 0, z = 0, w = 0;
};
struct TQMT_Render_3DModel_VertexWeights {
  float Weight[4] = {0, 0, 0, 0};
};
struct TQMT_Render_3DModel_VertexBonesIndexes {
  int32_t BonesArrayIndex[4] = {0, 0, 0, 0};
};


struct TQMT_Render_3DModel_MaterialDatSet {
  QString DataSetName;
  int32_t TextureListIndex = -1;
  QString TextureFilename;
  TD3DColorValue Color;
  float Factor = 0;
};
struct TQMT_Render_3DModel_Material {
  QString MaterialName;
  TQMT_Render_3DModel_MaterialDatSet MaterialData[17];  // Ambient .. PBR_AmbientOcclusion
  float Material_TRANSPARENCYFACTOR = 0, Material_DISPLAYCEMENTSCALING = 0;
  int32_t Material_UVWSRC = 0;
  TD3DColorValue Material_PBR_METALLICROUGHNESS_BASE_COLOR_FACTOR;
  float Material_PBR_METALLICROUGHNESS_METALLIC_FACTOR = 0, Material_PBR_METALLICROUGHNESS_ROUGHNESS_FACTOR = 0;
  TQMT_Render_3DModel_MaterialDatSet Material_PBR_METALLICROUGHNESS_BASE_COLOR_TEXTURE,
      Material_PBR_METALLICROUGHNESS_METALLICROUGHNESS_TEXTURE;
  int32_t Material_GLTF_ALPHAMODE = 0;
  float Material_GLTF_ALPHACUTOFF = 0;
  TD3DColorValue Material_GLTF_PBRSPECULARGLOSSINESS;
  float Material_GLTF_PBRSPECULARGLOSSINESS_GLOSSINESS_FACTOR = 0;
  int32_t Material_GLTF_UNLIT = 0, Material_TWOSIDED = 0, Material_ENABLE_WIREFRAME = 0, Material_SHADING_MODEL = 0,
          Material_BLEND_FUNC = 0;
  float Material_OPACITY = 0, Material_BUMPSCALING = 0, Material_SHININESS = 0, Material_REFLECTIVITY = 0,
        Material_SHININESS_STRENGTH = 0, Material_REFRACTI = 0;
  int32_t Material_GLTF_TEXTURE_TEXCOORD_BASE = 0, Material_GLTF_MAPPINGNAME_BASE = 0,
          Material_GLTF_MAPPINGID_BASE = 0, Material_GLTF_MAPPINGFILTER_MAG_BASE = 0,
          Material_GLTF_MAPPINGFILTER_MIN_BASE = 0;
  float Material_GLTF_SCALE_BASE = 0, Material_GLTF_STRENGTH_BASE = 0;
};
// Data-set order of the material record, its element and the log ("Ambient" .. "PBR_AmbientOcclusion").
extern const char* const kQMT_3DModel_DataSetNames[17];

// Fills the shaders' element of a material; TexSlots maps a texture-list index to its shader slot.
void QMT_3DModel_FillMaterialElement(TQMT_Renderer_ConstantBuffer_Material& Out, const TQMT_Render_3DModel_Material& M,
                                     const std::vector<int32_t>& TexSlots);

// Where a material image's picture comes from.
struct TQMT_3DModel_ImageSource {
  enum TKind { Embedded, External, Missing } Kind = External;
  int32_t EmbeddedIndex = -1;
};
// "*N" names embedded texture N (missing unless 0 <= N < count); a name an embedded texture
// carries names that texture; any other name is a file in the model's folder.
TQMT_3DModel_ImageSource QMT_3DModel_ResolveImage(const QString& Name, const QStringList& EmbeddedFileNames);

// The rotation key pair a channel was last evaluated between, with its slerp constants, so a
// frame costs one sine and cosine per channel instead of an arc cosine and two sines.
struct TQMT_3DModel_ChannelCache {
  const aiNodeAnim* Channel = nullptr;
  unsigned After = 0;  // index of the key after the pair's start; 0: nothing cached
  float X = 0, Y = 0, Z = 0, W = 1;  // the pair's end, turned the short way
  float Omega = 0, SinOmega = 0, CosOmega = 1, InvSinOmega = 0;
  double InvSpan = 0;  // 1 / (time after - time before)
  bool Linear = true;  // nearly equal keys interpolate linearly
};

// Row-vector product A x B (a point goes through A, then B), the one every pose is built with.
// Row by row, each a sum of B's rows: the compiler keeps a row in one vector register.
inline TD3DXMatrix QMT_3DModel_Multiply(const TD3DXMatrix& A, const TD3DXMatrix& B) {
  TD3DXMatrix R;
  for (int i = 0; i < 4; ++i) {
    const float a0 = A.m[i][0], a1 = A.m[i][1], a2 = A.m[i][2], a3 = A.m[i][3];
    for (int j = 0; j < 4; ++j) R.m[i][j] = a0 * B.m[0][j] + a1 * B.m[1][j] + a2 * B.m[2][j] + a3 * B.m[3][j];
  }
  return R;
}

struct TQMT_Render_3DModel_Node {
  QString NodeName;
  TQMT_Render_3DModel_Node* Parent = nullptr;
  std::vector<std::unique_ptr<TQMT_Render_3DModel_Node>> Children;
  std::vector<uint32_t> MeshDataIndexes;
  int32_t NodePoseArrayIndex = -1;
  int32_t BonesArrayIndex = -1;
  std::vector<const aiNodeAnim*> NodeAnimations;  // per animation, nil without a channel
  TD3DXMatrix Transformation_TPose;
  TD3DXMatrix Transformation_Current;
  TQMT_3DModel_ChannelCache ChannelCache;
};
struct TQMT_Render_3DModel_Mesh {
  QString MeshName;
  uint32_t MaterialIndex = 0;
  uint32_t IndexBuffer_NumIndexes = 0, IndexBuffer_BaseIndex = 0;
  uint32_t NumBones = 0;
};
// A run of the index list drawn in one material (neighbouring meshes of one material join).
struct TQMT_Render_3DModel_Part {
  uint32_t BaseIndex = 0, NumIndexes = 0, MaterialIndex = 0;
};
struct TQMT_Render_3DModel_Animation {
  QString AnimationName;
  double Duration = 0, TicksPerSecond = 0;
  uint32_t NumChannels = 0;
};
struct TQMT_Render_3DModel_BoneInfo {
  QString Name;
  uint32_t BonesArrayIndex = 0;
  TD3DXMatrix BoneOffsetMatrix;
};
struct TQMT_Render_3DModel_EmbeddedTexture {
  uint32_t Width = 0, Height = 0;
  QString achFormatHint, Filename;
};

class TQMT_Renderer_3DModel;

// One texture picture of a model: embedded in the model's file or a file next to it.
class TQMT_Render_3DModel_MaterialImage {
 public:
  // Null when the picture has no source (an embedded texture that does not exist or is empty).
  static std::unique_ptr<TQMT_Render_3DModel_MaterialImage> Create(TQMT_Renderer_3DModel& Assigned3DModel,
                                                                   int32_t MaterialIndex, const QString& FileName);
  bool Load();  // true when the picture decoder read it
  void Unload();
  bool Loaded() const { return FImage && FImage->Loaded(); }
  TQMT_TexImage& Image() const { return *FImage; }
  int32_t MaterialIndex() const { return FMaterialIndex; }
  const QString& FileName() const { return FFileName; }
  TQMT_Renderer_3DModel& Assigned3DModel() const { return *FAssigned3DModel; }

 private:
  TQMT_Render_3DModel_MaterialImage(TQMT_Renderer_3DModel& M, int32_t I, const QString& N,
                                    std::unique_ptr<TQMT_TexImage> Img)
      : FAssigned3DModel(&M), FMaterialIndex(I), FFileName(N), FImage(std::move(Img)) {}
  TQMT_Renderer_3DModel* FAssigned3DModel;
  int32_t FMaterialIndex;
  QString FFileName;
  std::unique_ptr<TQMT_TexImage> FImage;
};

class TQMT_Renderer_3DModel final : public IQMT_Renderer_3DModel {
 public:
  explicit TQMT_Renderer_3DModel(const QString& DebugName);
  ~TQMT_Renderer_3DModel() override;
  TQMT_Renderer_3DModel(const TQMT_Renderer_3DModel&) = delete;
  TQMT_Renderer_3DModel& operator=(const TQMT_Renderer_3DModel&) = delete;

  HRESULT Load(const QString& FileName, bool Enable_Tangents_BiTangents);
  HRESULT Load(const QString& FileName) { return Load(FileName, true); }
  int32_t Load(const QString& File, const TMesh_PostProcessing_Options& Options) override {
    return Load(File, Options.Enable_Tangents_BiTangents);
  }
  // The GPU copies (index, two vertex, component and pose buffers) on the renderer's device.
  int32_t PrepareD3DRenderData() override;
  int32_t UpdateD3DPosesData(TQMT_D3D12_Renderer_CommandManager* CommandManager_Copy) override;
  int32_t DispatchPosePass(TQMT_D3D12_Renderer_CommandManager* CommandManager,
                           TQMT_Renderer_D3D12_DescriptorHeapSlave* ComputeRange,
                           IQMT_D3D12_ShaderTechnique_UserObject* Technique, uint32_t TimeToWaitFor = 0) override;
  void SetComputeDescriptors(TQMT_Renderer_D3D12_DescriptorHeapSlave* Range) override;
  int32_t PartsCount() const override;
  bool PartLook(int32_t Part, TD3DColorValue& Diffuse, int32_t& TextureSlot) const override;
  int32_t RenderPart(TQMT_D3D12_Renderer_CommandManager* CommandManager_Graphics, int32_t Part) override;
  QString PosePassTechniqueName() const override;
  int32_t PrepareD3DTextureArray(std::vector<TQMT_Renderer_Texture*>& Textures,
                                 TQMT_Renderer_D3D12_DescriptorHeapSlave* UsedDescriptorHeap_GPU_SRV,
                                 int32_t* TexturesCountPtr) override;
  int32_t Render(TQMT_D3D12_Renderer_CommandManager* CommandManager_Graphics) override;
  // The renderer whose device holds the GPU copies; unset: the program's renderer.
  void SetRenderer(TQMT_D3D_Renderer* Renderer) { FRenderer = Renderer; }
  int32_t IndexDataCountUsed() const override { return int32_t(FIndexDataCount_Total); }
  // A scene built in memory (no importer, no post-processing): the caller keeps it alive until
  // Unload or the next load, since nodes point at its animation channels.
  HRESULT LoadFromScene(const aiScene& Scene, const QString& Name);
  void Unload() override;
  bool Animate(double TimeInSeconds, int32_t AnimationIndex, bool Forced) override;
  bool PrepareForNextFrame() override;
  HRESULT PrepareD3DMaterialsConstantbufferData(int32_t& NumMaterials,
                                                std::vector<TQMT_Renderer_ConstantBuffer_Material>& Elements,
                                                const std::vector<int32_t>& TexSlots = {});
  // Buffers above this many bytes are refused (the device's storage-buffer limit).
  void SetMaxBufferSizeInBytes(uint64_t Value) { FMaxBufferSizeInBytes = Value; }

  // ---- IQMT_Renderer_3DModel
  bool Loaded() const override { return FLoaded; }
  bool LoadedAndPrepared() const override { return FLoadedAndPrepared; }
  int32_t MaterialsCount() const override { return int32_t(FMaterials.size()); }
  int32_t TexturesCount() const override { return int32_t(FImageNames.size()); }
  bool HasBonesAndWeights() const override { return F3DModel_HasBonesAndWeights; }
  // Every load makes the tangent-frame vertex format.
  bool HasTangents() const override { return true; }
  int32_t VertexDataCount() const override { return int32_t(FVertices.size()); }
  int32_t VertexDataStride() const override { return int32_t(sizeof(TQMT_3DMesh_Vertex_NTB)); }
  const void* VertexDataInitial() const override { return FVertices.data(); }
  int32_t MapCurrentVertexBuffer(void*& Data) override;
  void UnmapCurrentVertexBuffer() override;

  // ---- read by the drawing object and the tests
  bool HasBones() const { return F3DModel_HasBones; }
  const std::vector<TQMT_3DMesh_Vertex_NTB>& Vertices() const { return FVertices; }
  const std::vector<uint32_t>& Indexes() const { return FIndexes; }
  uint32_t IndexDataCount_Total() const { return FIndexDataCount_Total; }
  const std::vector<TQMT_Render_3DModel_Mesh>& Meshes() const { return FMeshes; }
  const std::vector<TQMT_Render_3DModel_Part>& Parts() const { return FParts; }
  const std::vector<TQMT_Render_3DModel_Material>& Materials() const { return FMaterials; }
  const std::vector<TQMT_Render_3DModel_Animation>& Animations() const { return FAnimations; }
  const std::vector<TQMT_Render_3DModel_BoneInfo>& Bones() const { return FBoneInfos; }
  const std::vector<TQMT_Render_3DModel_EmbeddedTexture>& EmbeddedTextures() const { return FEmbeddedTextures; }
  const QStringList& ImageNames() const { return FImageNames; }
  const std::vector<TQMT_3DModel_ImageSource>& ImageSources() const { return FImageSources; }
  const std::vector<TQMT_Render_3DModel_VertexWeights>& Weights() const { return FWeights; }
  const std::vector<TQMT_Render_3DModel_VertexBonesIndexes>& BonesIndexes() const { return FBonesIndexes; }
  const std::vector<TD3DXMatrix>& BonePoses() const { return FBonePoses; }
  const std::vector<TD3DXMatrix>& NodePoses() const { return FNodePoses; }
  const std::vector<int32_t>& VertexNodePoseIndexes() const { return FVertexNodePoseIndexes; }
  double AnimationTime_Set() const { return F3DModel_AnimationTime_Set; }
  // 0: the render-data vertex buffer, 1: the motion-vector buffer.
  int32_t CurrentVertexBuffer() const { return FCurrentVB; }
  int32_t PreviousVertexBuffer() const { return FPreviousVB; }
  const QString& FilePath() const { return FFilePath; }
  // GPU records: 0 the render-data vertex buffer, 1 the motion-vector buffer.
  TQMT_Renderer_VertexBuffer& GPUVertexBuffer(int32_t Nr) { return Nr == 0 ? FRenderData.VertexBuffer : FVB_MotionVectors; }
  TQMT_Renderer_IndexBuffer& GPUIndexBuffer() { return FRenderData.IndexBuffer; }
  TQMT_Renderer_VertexBuffer& GPUPoses() { return F3DModel_HasBonesAndWeights ? FVB_BonePoses : FVB_NodePoses; }
  // Texture record of material image I (empty when its picture could not be read).
  TQMT_Renderer_Texture* GPUTexture(size_t I) { return I < FTextures.size() ? FTextures[I].get() : nullptr; }

  // Local transform of a channel at Ticks: scaling x rotation x translation (row vectors).
  // Cache: the channel's last key pair (nil: evaluated afresh); any time may follow any other.
  static TD3DXMatrix EvaluateChannel(const aiNodeAnim& Channel, double Ticks, TQMT_3DModel_ChannelCache* Cache = nullptr);

 private:
  friend class TQMT_Render_3DModel_MaterialImage;
  HRESULT LoadScene();  // lock held; FScene set
  HRESULT FinishLoad(HRESULT Result);
  void ReadMaterials();
  void ReadImages();
  void BuildParts();
  void BuildNodes(TQMT_Render_3DModel_Node& Record, const aiNode& Node, TQMT_Render_3DModel_Node* Parent);
  void BuildNodePoses();
  void BuildNodeOrder();
  void EvaluateNodes(int32_t Animation, double Ticks);
  static void EvaluateChannelInto(const aiNodeAnim& Channel, double Ticks, TQMT_3DModel_ChannelCache& Cache,
                                  TD3DXMatrix& Out);
  uint32_t BoneIndex(const QString& Name, const TD3DXMatrix& Offset);
  HRESULT PrepareGPU(TQMT_D3D_Renderer& R);
  void ReleaseGPU();
  TQMT_D3D_Renderer* Renderer() const;
  std::vector<TQMT_Renderer_VertexBuffer*> ComponentBuffers();
  void PrepareTextures();
  void Log(const QString& Text) const;

  mutable std::recursive_mutex FAccessCS;
  QString FDebugName, FHintOutName, FFileName, FFilePath;
  aiScene* FScene = nullptr;
  bool FSceneBorrowed = false;  // LoadFromScene: the caller owns the scene
  bool FLoaded = false, FLoadedAndPrepared = false, F3DModel_HasBones = false, F3DModel_HasBonesAndWeights = false;
  uint64_t FMaxBufferSizeInBytes = uint64_t(1) << 31;
  std::vector<TQMT_3DMesh_Vertex_NTB> FVertices;
  std::vector<uint32_t> FIndexes;
  uint32_t FIndexDataCount_Total = 0;
  std::vector<TQMT_Render_3DModel_VertexComponent> FPositions, FNormals, FTangents, FBiTangents;
  std::vector<int32_t> FMaterialIndexes;
  std::vector<TQMT_Render_3DModel_VertexWeights> FWeights;
  std::vector<TQMT_Render_3DModel_VertexBonesIndexes> FBonesIndexes;
  std::vector<TQMT_Render_3DModel_Mesh> FMeshes;
  std::vector<TQMT_Render_3DModel_Part> FParts;
  std::vector<TQMT_Render_3DModel_BoneInfo> FBoneInfos;
  std::map<QString, uint32_t> FBoneNames;  // case-sensitive
  std::vector<TD3DXMatrix> FBonePoses, FNodePoses;
  std::vector<int32_t> FVertexNodePoseIndexes;
  std::vector<TQMT_Render_3DModel_Animation> FAnimations;
  std::vector<TQMT_Render_3DModel_EmbeddedTexture> FEmbeddedTextures;
  std::vector<TQMT_Render_3DModel_Material> FMaterials;
  // The material values set, sorted without case: lower-case name -> (name, use count).
  std::map<QString, std::pair<QString, int32_t>> FMaterialsSetList;
  QStringList FImageNames;  // compared without case; order gives TextureListIndex
  std::vector<TQMT_3DModel_ImageSource> FImageSources;
  std::unique_ptr<TQMT_Render_3DModel_Node> FRoot;
  TD3DXMatrix F3DModel_GlobalInverseTransformMatrix;
  // The inverse is a pure scale (the usual case): poses scale their columns instead of a product.
  bool FGlobalInverseIsScale = false;
  // The tree in depth-first order, each node's parent slot (-1: the root) and global matrix.
  std::vector<TQMT_Render_3DModel_Node*> FNodeOrder;
  std::vector<int32_t> FNodeParentSlot;
  std::vector<TD3DXMatrix> FNodeGlobals;
  float FGlobalInverseScale[4] = {1, 1, 1, 1};
  double F3DModel_AnimationTime_Set = std::nan("");
  int32_t F3DModel_AnimatedCounter = 0;
  int32_t FCurrentVB = 0, FPreviousVB = 0;
  int32_t FNodesTotal = 0, FNodesWithMeshes = 0;

  TQMT_D3D_Renderer* FRenderer = nullptr;
  std::unique_ptr<TQMT_Renderer_D3D12_DescriptorHeapSlave> FVertexDataRange;
  TQMT_Renderer_VertexIndexRenderData FRenderData;
  TQMT_Renderer_VertexBuffer FVB_MotionVectors;
  TQMT_Renderer_VertexBuffer FVB_Positions, FVB_Normals, FVB_Tangents, FVB_BiTangents;
  TQMT_Renderer_VertexBuffer FVB_Weights, FVB_BonesIndexes, FVB_BonePoses;
  TQMT_Renderer_VertexBuffer FVB_VertexNodePoseIndexes, FVB_NodePoses;
  std::unique_ptr<TQMT_Renderer_D3D12_DescriptorHeapSlave> FTexturesRange;
  std::vector<std::unique_ptr<TQMT_Render_3DModel_MaterialImage>> FMaterialImages;  // by image-list index
  std::vector<std::unique_ptr<TQMT_Renderer_Texture>> FTextures;
};
