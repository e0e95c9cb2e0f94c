/*
 * Turns an Assimp scene into flat vertex, index, bone and material arrays and poses them over
 * time. Load reads a file through the tools library and LoadFromScene borrows a scene in memory;
 * both go through FinishLoad to LoadScene, which counts, allocates and fills, then reads materials
 * and builds the node tree. Animate evaluates the channels and multiplies the results down the
 * tree into bone and node poses, and PrepareForNextFrame switches between two vertex buffers. The
 * scene has to live until Unload, because the nodes keep pointers to its animation channels. The
 * public entry points share one lock, which is entered again by nested calls.
 */
#include "render/objects/QMT_Renderer_3DModel.h"

#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/objects/QMT_Renderer_3DModel_FileCheck.h"

#include <assimp/scene.h>

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <exception>

// The position in this list is the data-set number used throughout: MaterialData,
// kSetOfTextureType and the three member tables in QMT_3DModel_FillMaterialElement follow the same
// order and must change together.
const char* const kQMT_3DModel_DataSetNames[17] = {
    "Ambient", "Diffuse",      "Specular",      "Emissive",         "Shininess",     "Opacity",
    "Displacement", "Lightmap", "Reflection", "Height", "Normals", "PBR_BaseColor", "PBR_NormalCamera",
    "PBR_EmissionColor", "PBR_Metalness", "PBR_DiffuseRoughness", "PBR_AmbientOcclusion"};

namespace {

// Assimp texture type 1..17 -> data-set position, and its log label.
constexpr int kSetOfTextureType[18] = {-1, 1, 2, 0, 3, 9, 10, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16};
// Indexed by Assimp's texture type and not by data set: type 3 is ambient here, while its values
// go to data set 0.
const char* const kTypeLabel[18] = {"",           "[DIFFUSE]",       "[SPECULAR]",     "[AMBIENT]",
                                    "[EMISSIVE]", "[HEIGHT]",        "[NORMALS]",      "[SHININESS]",
                                    "[OPACITY]",  "[DISPLACEMENT]",  "[LIGHTMAP]",     "[REFLECTION]",
                                    "[BASE_COLOR]", "[NORMAL_CAMERA]", "[EMISSION_COLOR]", "[METALNESS]",
                                    "[DIFFUSE_ROUGHNESS]", "[AMBIENT_OCCLUSION]"};

// Row-vector product: a point goes through A, then B.
TD3DXMatrix Mul(const TD3DXMatrix& A, const TD3DXMatrix& B) { return QMT_3DModel_Multiply(A, B); }

// Assimp's column-vector matrix into the row-vector convention.
TD3DXMatrix Transposed(const aiMatrix4x4& M) {
  TD3DXMatrix R;
  // Reads the matrix as 16 floats in a row, starting at a1. The x translation, a4, is found at i =
  // 0, j = 3 and lands in m[3][0], the last row.
  const float* Src = &M.a1;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) R.m[j][i] = Src[4 * i + j];
  return R;
}

QString Text(const aiString& S) { return QString::fromUtf8(S.C_Str(), int(S.length)); }

// Needs keys in ascending time. With keys at 0, 10 and 20, Ticks 10 gives 1 + 1 = 2, Ticks 25
// gives 3 (Count), and a time before the first key gives 0.
template <class TKey>
size_t KeyAfter(const TKey* Keys, unsigned Count, double Ticks) {
  size_t j = 0;
  while (j < Count && Keys[j].mTime <= Ticks) ++j;
  return j;  // first key later than Ticks
}

// Times outside the keys hold the first or last value; nothing is extrapolated or wrapped.
aiVector3D Interpolate(const aiVectorKey* Keys, unsigned Count, double Ticks, aiVector3D Default) {
  if (Count == 0) return Default;
  if (Count == 1) return Keys[0].mValue;
  const size_t n = KeyAfter(Keys, Count, Ticks);
  if (n == 0) return Keys[0].mValue;
  if (n >= Count) return Keys[Count - 1].mValue;
  const auto& a = Keys[n - 1];
  const auto& b = Keys[n];
  // KeyAfter guarantees a.mTime <= Ticks < b.mTime, so the divisor is positive. Keys at 10 and 20
  // with Ticks 15 give f = 0.5.
  const float f = float((Ticks - a.mTime) / (b.mTime - a.mTime));
  return a.mValue + (b.mValue - a.mValue) * f;
}

// Spherical interpolation between the cached pair's keys, normalised.
aiQuaternion Interpolate(const aiQuatKey* Keys, unsigned Count, double Ticks, TQMT_3DModel_ChannelCache& C) {
  if (Count == 0) return aiQuaternion();
  if (Count == 1) return Keys[0].mValue;
  // The pair holding Ticks: the cached one when it still does, else found again.
  unsigned n = C.After;
  // C.After is the index of the later key, and 0 means that no pair is cached. While playback
  // stays between the same two keys, the search, the arc cosine and the divisions below are
  // skipped.
  if (n == 0 || n >= Count || Keys[n - 1].mTime > Ticks || Keys[n].mTime <= Ticks) {
    n = unsigned(KeyAfter(Keys, Count, Ticks));
    if (n == 0) return Keys[0].mValue;
    if (n >= Count) return Keys[Count - 1].mValue;
    const aiQuaternion& a = Keys[n - 1].mValue;
    aiQuaternion b = Keys[n].mValue;
    float cosom = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negative are the same rotation. Flipping b on a negative dot product
    // takes the shorter way round; the flipped values go into the cache, so later calls must use C
    // and not the key itself.
    if (cosom < 0) cosom = -cosom, b.x = -b.x, b.y = -b.y, b.z = -b.z, b.w = -b.w;
    C.After = n;
    C.X = b.x, C.Y = b.y, C.Z = b.z, C.W = b.w;
    // Nearly equal keys are blended linearly, because the sine of their angle is close to zero and
    // its reciprocal would blow up. A dot product rounded to slightly above 1 also ends here and
    // never reaches acos.
    C.Linear = (1 - cosom) <= 0.0001f;
    C.InvSpan = 1 / (Keys[n].mTime - Keys[n - 1].mTime);
    if (!C.Linear) {
      C.Omega = std::acos(cosom);
      C.SinOmega = std::sin(C.Omega);
      C.CosOmega = cosom;
      C.InvSinOmega = 1 / C.SinOmega;
    }
  }
  const aiQuatKey& a = Keys[n - 1];
  const float f = float((Ticks - a.mTime) * C.InvSpan);
  float sclp = 1 - f, sclq = f;
  if (!C.Linear) {
    // sin((1 - f) w) = sin w cos fw - cos w sin fw: one angle a frame.
    const float s = std::sin(f * C.Omega), c = std::cos(f * C.Omega);
    // At f = 0 this gives 1 and 0, at f = 1 it gives 0 and 1, so both keys are met exactly apart
    // from rounding.
    sclp = (C.SinOmega * c - C.CosOmega * s) * C.InvSinOmega;
    sclq = s * C.InvSinOmega;
  }
  aiQuaternion q(sclp * a.mValue.w + sclq * C.W, sclp * a.mValue.x + sclq * C.X, sclp * a.mValue.y + sclq * C.Y,
                 sclp * a.mValue.z + sclq * C.Z);
  // Normalised; a slerp of unit keys is off by rounding only, where one Newton step from 1 gives
  // 1 / sqrt(d) to within 1e-8 without the square root.
  const float d = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  const float inv = std::fabs(d - 1) < 1e-4f ? 1.5f - 0.5f * d : (d > 0 ? 1 / std::sqrt(d) : 0.0f);
  // A zero quaternion has no direction to normalise and is returned as it is.
  if (inv == 0) return q;
  q.x *= inv, q.y *= inv, q.z *= inv, q.w *= inv;
  return q;
}

}  // namespace

// A name such as "*2" means embedded texture 2; a number that is out of range or cannot be read
// makes it Missing, with no search by name. Other names are compared exactly with the embedded
// file names, and without a match the result keeps its initial kind.
TQMT_3DModel_ImageSource QMT_3DModel_ResolveImage(const QString& Name, const QStringList& EmbeddedFileNames) {
  TQMT_3DModel_ImageSource R;
  if (Name.startsWith(QLatin1Char('*'))) {
    bool ok = false;
    const int N = Name.mid(1).toInt(&ok);
    if (ok && N >= 0 && N < EmbeddedFileNames.size()) {
      R.Kind = TQMT_3DModel_ImageSource::Embedded;
      R.EmbeddedIndex = N;
    } else {
      R.Kind = TQMT_3DModel_ImageSource::Missing;
    }
    return R;
  }
  // Embedded files without a name are passed over, since they can be reached by number only.
  for (qsizetype i = 0; i < EmbeddedFileNames.size(); ++i)
    if (!EmbeddedFileNames[i].isEmpty() && EmbeddedFileNames[i] == Name) {
      R.Kind = TQMT_3DModel_ImageSource::Embedded;
      R.EmbeddedIndex = int32_t(i);
      return R;
    }
  return R;
}

// Copies one material into the layout of the constant buffer. Texture references change their
// meaning on the way, from a position in the image-name list to the slot that TexSlots gives for
// that position.
void QMT_3DModel_FillMaterialElement(TQMT_Renderer_ConstantBuffer_Material& Out, const TQMT_Render_3DModel_Material& M,
                                     const std::vector<int32_t>& TexSlots) {
  // With TexSlots {5, 9}, list index 1 gives 9; index 2 or a negative one gives -1 for no texture.
  auto Slot = [&](int32_t ListIndex) {
    return ListIndex >= 0 && size_t(ListIndex) < TexSlots.size() ? TexSlots[ListIndex] : -1;
  };
  // Any non-zero value becomes -1, which sets all 32 bits.
  auto LongBool = [](int32_t v) { return v != 0 ? -1 : 0; };
  using E = TQMT_Renderer_ConstantBuffer_Material;
  // Pointers to members let one loop serve all data sets. Entry i of each table has to name the
  // field for data set i; a swapped row would compile and put values into the wrong field.
  static constexpr TD3DColorValue E::*kColor[17] = {
      &E::cMaterial_Color_Ambient, &E::cMaterial_Color_Diffuse, &E::cMaterial_Color_Specular,
      &E::cMaterial_Color_Emissive, &E::cMaterial_Color_Shininess, &E::cMaterial_Color_Opacity,
      &E::cMaterial_Color_Displacement, &E::cMaterial_Color_Lightmap, &E::cMaterial_Color_Reflection,
      &E::cMaterial_Color_Height, &E::cMaterial_Color_Normals, &E::cMaterial_PBR_Color_BaseColor,
      &E::cMaterial_PBR_Color_NormalCamera, &E::cMaterial_PBR_Color_EmissionColor, &E::cMaterial_PBR_Color_Metalness,
      &E::cMaterial_PBR_Color_DiffuseRoughness, &E::cMaterial_PBR_Color_AmbientOcclusion};
  static constexpr int32_t E::*kTex[17] = {
      &E::iMaterial_TexIndex_Ambient, &E::iMaterial_TexIndex_Diffuse, &E::iMaterial_TexIndex_Specular,
      &E::iMaterial_TexIndex_Emissive, &E::iMaterial_TexIndex_Shininess, &E::iMaterial_TexIndex_Opacity,
      &E::iMaterial_TexIndex_Displacement, &E::iMaterial_TexIndex_Lightmap, &E::iMaterial_TexIndex_Reflection,
      &E::iMaterial_TexIndex_Height, &E::iMaterial_TexIndex_Normals, &E::iMaterial_PBR_TexIndex_BaseColor,
      &E::iMaterial_PBR_TexIndex_NormalCamera, &E::iMaterial_PBR_TexIndex_EmissionColor,
      &E::iMaterial_PBR_TexIndex_Metalness, &E::iMaterial_PBR_TexIndex_DiffuseRoughness,
      &E::iMaterial_PBR_TexIndex_AmbientOcclusion};
  static constexpr float E::*kFactor[17] = {
      &E::fMaterial_Offset_Ambient, &E::fMaterial_Offset_Diffuse, &E::fMaterial_Offset_Specular,
      &E::fMaterial_Offset_Emissive, &E::fMaterial_Offset_Shininess, &E::fMaterial_Offset_Opacity,
      &E::fMaterial_Offset_Displacement, &E::fMaterial_Offset_Lightmap, &E::fMaterial_Offset_Reflection,
      &E::fMaterial_Offset_Height, &E::fMaterial_Offset_Normals, &E::fMaterial_PBR_Offset_BaseColor,
      &E::fMaterial_PBR_Offset_NormalCamera, &E::fMaterial_PBR_Offset_EmissionColor, &E::fMaterial_PBR_Offset_Metalness,
      &E::fMaterial_PBR_Offset_DiffuseRoughness, &E::fMaterial_PBR_Offset_AmbientOcclusion};
  for (int i = 0; i < 17; ++i) {
    Out.*kColor[i] = M.MaterialData[i].Color;
    Out.*kTex[i] = Slot(M.MaterialData[i].TextureListIndex);
    // The buffer fields named Offset take the Factor of the data set.
    Out.*kFactor[i] = M.MaterialData[i].Factor;
  }
  Out.cMaterial_GLTF_PBRSPECULARGLOSSINESS = M.Material_GLTF_PBRSPECULARGLOSSINESS;
  Out.cMaterial_PBR_METALLICROUGHNESS_BASE_COLOR_FACTOR = M.Material_PBR_METALLICROUGHNESS_BASE_COLOR_FACTOR;
  Out.fMaterial_PBR_METALLICROUGHNESS_METALLIC_FACTOR = M.Material_PBR_METALLICROUGHNESS_METALLIC_FACTOR;
  Out.fMaterial_PBR_METALLICROUGHNESS_ROUGHNESS_FACTOR = M.Material_PBR_METALLICROUGHNESS_ROUGHNESS_FACTOR;
  Out.iMaterial_PBR_METALLICROUGHNESS_BASE_COLOR_TEXTURE =
      Slot(M.Material_PBR_METALLICROUGHNESS_BASE_COLOR_TEXTURE.TextureListIndex);
  Out.iMaterial_PBR_METALLICROUGHNESS_METALLICROUGHNESS_TEXTURE =
      Slot(M.Material_PBR_METALLICROUGHNESS_METALLICROUGHNESS_TEXTURE.TextureListIndex);
  Out.fMaterial_GLTF_PBRSPECULARGLOSSINESS_GLOSSINESS_FACTOR = M.Material_GLTF_PBRSPECULARGLOSSINESS_GLOSSINESS_FACTOR;
  Out.iMaterial_GLTF_ALPHAMODE = M.Material_GLTF_ALPHAMODE;
  Out.fMaterial_GLTF_ALPHACUTOFF = M.Material_GLTF_ALPHACUTOFF;
  Out.iMaterial_GLTF_TEXTURE_TEXCOORD_BASE = M.Material_GLTF_TEXTURE_TEXCOORD_BASE;
  Out.iMaterial_GLTF_MAPPINGNAME_BASE = M.Material_GLTF_MAPPINGNAME_BASE;
  Out.iMaterial_GLTF_MAPPINGID_BASE = M.Material_GLTF_MAPPINGID_BASE;
  Out.iMaterial_GLTF_MAPPINGFILTER_MAG_BASE = M.Material_GLTF_MAPPINGFILTER_MAG_BASE;
  Out.iMaterial_GLTF_MAPPINGFILTER_MIN_BASE = M.Material_GLTF_MAPPINGFILTER_MIN_BASE;
  Out.fMaterial_GLTF_SCALE_BASE = M.Material_GLTF_SCALE_BASE;
  Out.fMaterial_GLTF_STRENGTH_BASE = M.Material_GLTF_STRENGTH_BASE;
  Out.bMaterial_GLTF_UNLIT = LongBool(M.Material_GLTF_UNLIT);
  Out.bMaterial_TWOSIDED = LongBool(M.Material_TWOSIDED);
  Out.bMaterial_ENABLE_WIREFRAME = LongBool(M.Material_ENABLE_WIREFRAME);
  Out.iMaterial_SHADING_MODEL = M.Material_SHADING_MODEL;
  Out.iMaterial_BLEND_FUNC = M.Material_BLEND_FUNC;
  Out.fMaterial_OPACITY = M.Material_OPACITY;
  Out.fMaterial_BUMPSCALING = M.Material_BUMPSCALING;
  Out.fMaterial_SHININESS = M.Material_SHININESS;
  Out.fMaterial_REFLECTIVITY = M.Material_REFLECTIVITY;
  Out.fMaterial_SHININESS_STRENGTH = M.Material_SHININESS_STRENGTH;
  Out.fMaterial_REFRACTI = M.Material_REFRACTI;
}

std::unique_ptr<IQMT_Renderer_3DModel> QMT_Create3DModel(const QString& DebugName) {
  return std::make_unique<TQMT_Renderer_3DModel>(DebugName);
}

TQMT_Renderer_3DModel::TQMT_Renderer_3DModel(const QString& DebugName)
    : FDebugName(DebugName), FHintOutName(DebugName + QStringLiteral(".3DModel(unassigned)")) {}

TQMT_Renderer_3DModel::~TQMT_Renderer_3DModel() { Unload(); }

void TQMT_Renderer_3DModel::Log(const QString& Text) const { RendererLog(FHintOutName + Text); }

// Replaces whatever was loaded before, even if the new file then fails. The file's structure is
// checked before the library parses it, and the library itself is loaded on first need. The lock
// must be recursive, as Unload takes it again.
HRESULT TQMT_Renderer_3DModel::Load(const QString& FileName, bool) {
  std::scoped_lock Lock(FAccessCS);
  // A second load must not leak the first scene and its arrays.
  Unload();
  FFileName = FileName;
  if (FileName.isEmpty()) return E_FAIL;
  FHintOutName = FDebugName + QStringLiteral(".3DModel(") + FileName + QStringLiteral(") -> ");
  Log(QStringLiteral(".Loading"));
  FFilePath = QFileInfo(FileName).absolutePath() + QLatin1Char('/');

  QString Why;
  // Stops a damaged file here, before the tools library gets to read it.
  if (!ModelFileStructureIsSound(FileName, Why)) {
    Log(QStringLiteral(".Load error: ") + Why);
    Log(QStringLiteral(".Loading done: FAILED"));
    return HRESULT(0x80070570);  // ERROR_FILE_CORRUPT
  }
  // Remains the result if the library or its entry point cannot be had.
  HRESULT Result = E_POINTER;
  if (!ORV_Renderer_Tools_Entry::ORV_Renderer_Tools_3DModel_LoadFromFile) {
    if (!ORV_Renderer_Tools_Dll_Load(Why)) Log(QStringLiteral(".Load error: ") + Why);
  }
  if (ORV_Renderer_Tools_Entry::ORV_Renderer_Tools_3DModel_LoadFromFile)
    // The library takes the path's local 8-bit form, which is UTF-8 on this system.
    Result = ORV_Renderer_Tools_Entry::ORV_Renderer_Tools_3DModel_LoadFromFile(QFile::encodeName(FileName).constData(), &FScene);
  // A success code without a scene counts as a failure too and is returned as E_POINTER.
  if (FAILED(Result) || !FScene) {
    Log(QStringLiteral(".Load.ORV_Renderer_Tools_3DModel_LoadFromFile(): FAILED: ") + HResultToText(Result));
    FScene = nullptr;
    FLoaded = false;
    Log(QStringLiteral(".Loading done: FAILED"));
    return FAILED(Result) ? Result : E_POINTER;
  }
  return FinishLoad(Result);
}

// Common end of both load paths. Exceptions such as a failed allocation become an error code, and
// a failure at any point ends in Unload, so no half-filled model is left behind.
HRESULT TQMT_Renderer_3DModel::FinishLoad(HRESULT Result) {
  try {
    Result = LoadScene();
  } catch (const std::exception& e) {
    Log(QStringLiteral(".Load exception:") + QString::fromUtf8(e.what()));
    // Result still holds the value passed in, because the assignment from LoadScene did not
    // happen. A success code has to be replaced, or the failed load would count as loaded.
    if (!FAILED(Result)) Result = E_UNEXPECTED;
  }
  FLoaded = !FAILED(Result);
  Log(FLoaded ? QStringLiteral(".Loading done: OK") : QStringLiteral(".Loading done: FAILED"));
  if (!FLoaded) Unload();
  return Result;
}

// The scene stays the caller's property and must outlive the model's use of it: the nodes point to
// its animation channels and each Animate reads them.
HRESULT TQMT_Renderer_3DModel::LoadFromScene(const aiScene& Scene, const QString& Name) {
  std::scoped_lock Lock(FAccessCS);
  Unload();
  FFileName = Name;
  FHintOutName = FDebugName + QStringLiteral(".3DModel(") + Name + QStringLiteral(") -> ");
  Log(QStringLiteral(".Loading"));
  FScene = const_cast<aiScene*>(&Scene);
  // Set after Unload, which resets it. With the flag, the next Unload drops the pointer and does
  // not pass the scene to the library's release.
  FSceneBorrowed = true;
  return FinishLoad(S_OK);
}

// Meshes that name the same bone share one index, and the offset matrix of the first mention is
// kept. The index is the position in FBoneInfos and also in FBonePoses.
uint32_t TQMT_Renderer_3DModel::BoneIndex(const QString& Name, const TD3DXMatrix& Offset) {
  auto It = FBoneNames.find(Name);
  if (It != FBoneNames.end()) return It->second;
  const uint32_t b = uint32_t(FBoneInfos.size());
  FBoneInfos.push_back({Name, b, Offset});
  FBoneNames.emplace(Name, b);
  return b;
}

// The order matters: the meshes register the bones, BuildNodes looks them up by name, and
// BuildNodePoses needs the final index list together with the node count from BuildNodes.
HRESULT TQMT_Renderer_3DModel::LoadScene() {
  const aiScene& S = *FScene;
  // The inverse is taken of the root as stored, without the z mirror.
  aiMatrix4x4 RootInverse = S.mRootNode ? S.mRootNode->mTransformation : aiMatrix4x4();
  RootInverse.Inverse();
  F3DModel_GlobalInverseTransformMatrix = Transposed(RootInverse);
  // True when everything off the diagonal is zero, translation included. EvaluateNodes can then
  // scale the columns of each bone pose and skip a full matrix product.
  FGlobalInverseIsScale = true;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (i != j && F3DModel_GlobalInverseTransformMatrix.m[i][j] != 0) FGlobalInverseIsScale = false;
  for (int i = 0; i < 4; ++i) FGlobalInverseScale[i] = F3DModel_GlobalInverseTransformMatrix.m[i][i];
  F3DModel_AnimatedCounter = 0;
  // NaN equals nothing, so the first Animate after a load goes through even at tick 0 without
  // Forced.
  F3DModel_AnimationTime_Set = std::nan("");
  FCurrentVB = FPreviousVB = 0;

  // Counts first, so that the arrays are allocated once. IndexCount covers all faces, including
  // those dropped later, and is an upper bound for k.
  uint64_t VertexCount = 0, IndexCount = 0, BoneCount = 0;
  for (unsigned i = 0; i < S.mNumMeshes; ++i) {
    const aiMesh& M = *S.mMeshes[i];
    VertexCount += M.mNumVertices;
    for (unsigned f = 0; f < M.mNumFaces; ++f) IndexCount += M.mFaces[f].mNumIndices;
    if (M.mNumBones) {
      F3DModel_HasBones = true;
      BoneCount += M.mNumBones;
      for (unsigned b = 0; b < M.mNumBones; ++b)
        if (M.mBones[b]->mNumWeights) F3DModel_HasBonesAndWeights = true;
    }
  }
  // 64-bit sizes: a model above the device's buffer limit is refused, not wrapped around.
  const uint64_t VertexBytes = VertexCount * sizeof(TQMT_3DMesh_Vertex_NTB), IndexBytes = IndexCount * 4;
  // In 32 bits, 2^30 indexes of 4 bytes would wrap to 0 and pass this test.
  if (VertexBytes > FMaxBufferSizeInBytes || IndexBytes > FMaxBufferSizeInBytes) {
    Log(QStringLiteral(".Load error: model too large (%1 vertex bytes, %2 index bytes, buffer limit %3)")
            .arg(VertexBytes)
            .arg(IndexBytes)
            .arg(FMaxBufferSizeInBytes));
    return E_OUTOFMEMORY;
  }
  // Filled with defaults, so a mesh without normals, tangents or texture coordinates leaves
  // defined values behind.
  FVertices.assign(VertexCount, TQMT_3DMesh_Vertex_NTB{});
  FIndexes.assign(IndexCount, 0);
  FIndexDataCount_Total = uint32_t(IndexCount);
  FPositions.assign(VertexCount, {});
  FNormals.assign(VertexCount, {});
  FTangents.assign(VertexCount, {});
  FBiTangents.assign(VertexCount, {});
  FMaterialIndexes.assign(VertexCount, 0);
  // Without bones these stay empty.
  if (F3DModel_HasBones) {
    FWeights.assign(VertexCount, {});
    FBonesIndexes.assign(VertexCount, {});
  }

  // Base is the first vertex of the current mesh in the joint vertex list, k the next free place
  // in the joint index list. Base moves on for ignored meshes as well, since their vertices are
  // kept.
  uint64_t v = 0, k = 0, Base = 0;
  bool WarnedFull = false;
  for (unsigned i = 0; i < S.mNumMeshes; ++i) {
    const aiMesh& M = *S.mMeshes[i];
    TQMT_Render_3DModel_Mesh Rec;
    Rec.MeshName = Text(M.mName);
    Rec.MaterialIndex = M.mMaterialIndex;
    for (unsigned n = 0; n < M.mNumVertices; ++n) {
      TQMT_3DMesh_Vertex_NTB& V = FVertices[Base + n];
      if (M.mVertices) V.x = M.mVertices[n].x, V.y = M.mVertices[n].y, V.z = M.mVertices[n].z;
      if (M.mNormals) V.nx = M.mNormals[n].x, V.ny = M.mNormals[n].y, V.nz = M.mNormals[n].z;
      if (M.mTangents) V.tx = M.mTangents[n].x, V.ty = M.mTangents[n].y, V.tz = M.mTangents[n].z;
      if (M.mBitangents) V.bix = M.mBitangents[n].x, V.biy = M.mBitangents[n].y, V.biz = M.mBitangents[n].z;
      // Targets of up to three texture coordinate sets; a set the mesh lacks keeps its defaults.
      float* uv[3][2] = {{&V.tu, &V.tv}, {&V.tu1, &V.tv1}, {&V.tu2, &V.tv2}};
      for (int c = 0; c < 3; ++c)
        if (M.mTextureCoords[c]) *uv[c][0] = M.mTextureCoords[c][n].x, *uv[c][1] = M.mTextureCoords[c][n].y;
      V.MaterialIndex = int32_t(M.mMaterialIndex);
    }
    if (M.mVertices) {
      const QString Head = QStringLiteral(".Load.LoadMesh[%1] warning: NO ").arg(i);
      if (!M.mNormals) Log(Head + QStringLiteral("Normals"));
      if (!M.mTangents) Log(Head + QStringLiteral("Tangents"));
      if (!M.mBitangents) Log(Head + QStringLiteral("BiTangents"));
      for (unsigned n = 0; n < M.mNumVertices; ++n, ++v) {
        FPositions[v] = {M.mVertices[n].x, M.mVertices[n].y, M.mVertices[n].z, 0};
        if (M.mNormals) FNormals[v] = {M.mNormals[n].x, M.mNormals[n].y, M.mNormals[n].z, 0};
        if (M.mTangents) FTangents[v] = {M.mTangents[n].x, M.mTangents[n].y, M.mTangents[n].z, 0};
        if (M.mBitangents) FBiTangents[v] = {M.mBitangents[n].x, M.mBitangents[n].y, M.mBitangents[n].z, 0};
        FMaterialIndexes[v] = int32_t(M.mMaterialIndex);
      }
    } else {
      Log(QStringLiteral(".Load.LoadMesh[%1] error: Vertices NOT assigned").arg(i));
    }
    Rec.IndexBuffer_BaseIndex = uint32_t(k);
    // Triangulated polygons also carry Assimp's n-gon encoding bit, which is no primitive type.
    if ((M.mPrimitiveTypes & 0xF) == aiPrimitiveType_TRIANGLE) {
      for (unsigned f = 0; f < M.mNumFaces; ++f) {
        const aiFace& F = M.mFaces[f];
        // Rounds down to whole triangles: 5 indexes give 3, 6 stay 6, and 2 give 0.
        const unsigned m = F.mNumIndices / 3 * 3;
        if (m != F.mNumIndices)
          Log(QStringLiteral(".Load.FillIndexbuffer(Mesh: %1, Face:%2, IndexbufferIndex: %3) warning: Number of Indexes "
                             "(%4) for this mesh is not usable for triangle drawing -> Reducing to: %5...")
                  .arg(i).arg(f).arg(k).arg(F.mNumIndices).arg(m));
        // The importer validates its scenes; one built in memory may name a vertex it lacks, and
        // the whole face goes so the triangles stay aligned.
        const unsigned* Bad = std::find_if(F.mIndices, F.mIndices + m, [&](unsigned x) { return x >= M.mNumVertices; });
        if (Bad != F.mIndices + m) {
          Log(QStringLiteral(".Load.FillIndexbuffer(Mesh: %1, Face:%2) error: Index %3 >= vertex count %4")
                  .arg(i).arg(f).arg(*Bad).arg(M.mNumVertices));
          continue;
        }
        // Adding Base makes the index address the joint list: vertex 2 of a mesh that starts at
        // 100 becomes 102. Drawing then needs no vertex offset per mesh.
        for (unsigned n = 0; n < m; ++n) FIndexes[k++] = uint32_t(Base + F.mIndices[n]);
      }
      Rec.IndexBuffer_NumIndexes = uint32_t(k - Rec.IndexBuffer_BaseIndex);
      Rec.NumBones = M.mNumBones;
      for (unsigned b = 0; b < M.mNumBones; ++b) {
        const aiBone& Bone = *M.mBones[b];
        // Registered before the weight check, so a bone without weights still gets an index and a
        // pose.
        const uint32_t bi = BoneIndex(Text(Bone.mName), Transposed(Bone.mOffsetMatrix));
        if (!F3DModel_HasBonesAndWeights) continue;
        for (unsigned w = 0; w < Bone.mNumWeights; ++w) {
          const aiVertexWeight& W = Bone.mWeights[w];
          // A weight of 0 marks a free slot below, so such an entry must not be stored.
          if (W.mWeight <= 0) continue;
          const uint64_t vx = Base + W.mVertexId;
          if (vx >= VertexCount) {
            Log(QStringLiteral(".Load error: WeightsBuffer-Index: %1 > WeightsBufferCount(%2)").arg(vx).arg(VertexCount));
            continue;
          }
          // Each vertex has room for four influences, taken in bone order. A fifth is dropped
          // whatever its size, and the four stored weights are not rescaled.
          auto& Slots = FWeights[vx].Weight;
          int s = 0;
          while (s < 4 && Slots[s] != 0) ++s;
          if (s == 4) {
            // One line per load: a dense skin would otherwise log per influence.
            if (!WarnedFull)
              Log(QStringLiteral(".Load warning: WeightsBuffer[%1] Buffer already FULL for mesh[%2].Bone[%3].Weight[%4]")
                      .arg(vx).arg(i).arg(b).arg(w));
            WarnedFull = true;
            continue;
          }
          Slots[s] = W.mWeight;
          // Weight and bone index share slot s; the pair has to stay together.
          FBonesIndexes[vx].BonesArrayIndex[s] = int32_t(bi);
        }
      }
    } else {
      QString Types;
      const char* Names[4] = {" POINT", " LINE", " TRIANGLE", " POLYGON"};
      for (int t = 0; t < 4; ++t)
        if (M.mPrimitiveTypes & (1u << t)) Types += QLatin1String(Names[t]);
      Log(QStringLiteral(".Load.FillIndexbuffer(Mesh: %1) Primitivetype(s):%2 -> Mesh with %3 vertices ignored")
              .arg(i).arg(Types).arg(M.mNumVertices));
    }
    // Ignored meshes get a record as well, with no indexes. The nodes refer to meshes by their
    // number in the scene, and leaving one out would shift the numbers after it.
    FMeshes.push_back(Rec);
    Base += M.mNumVertices;
  }
  // Cuts off the places reserved for faces that were dropped or ignored.
  FIndexes.resize(k);
  // Only what the index list holds is uploaded and drawn.
  FIndexDataCount_Total = uint32_t(k);
  BuildParts();
  FBonePoses.resize(FBoneInfos.size());
  // Starting values until the first Animate computes real poses.
  for (size_t b = 0; b < FBoneInfos.size(); ++b) FBonePoses[b] = FBoneInfos[b].BoneOffsetMatrix;
  Log(QStringLiteral(": Total vertice-indexes: %1").arg(IndexCount));
  if (IndexCount != k) Log(QStringLiteral(": Ignored %1 Vertice-Indexes with wrong PrimitiveType(s)").arg(IndexCount - k));

  for (unsigned i = 0; i < S.mNumAnimations; ++i) {
    const aiAnimation& A = *S.mAnimations[i];
    TQMT_Render_3DModel_Animation Rec{Text(A.mName), A.mDuration, A.mTicksPerSecond, A.mNumChannels};
    if (Rec.TicksPerSecond == 0) {
      // Without a rate, Animate would multiply the time by 0 and stand still.
      Rec.TicksPerSecond = 30;
      Log(QStringLiteral(".Read_aiAnimation[%1].TicksPerSecond not defined -> setting to 30").arg(i));
    }
    FAnimations.push_back(Rec);
  }
  QStringList EmbeddedNames;
  for (unsigned i = 0; i < S.mNumTextures; ++i) {
    const aiTexture& T = *S.mTextures[i];
    // The length is bounded to nine characters, so a hint that fills its array without a
    // terminator is not read past its end.
    FEmbeddedTextures.push_back({T.mWidth, T.mHeight, QString::fromLatin1(T.achFormatHint, strnlen(T.achFormatHint, 9)),
                                 Text(T.mFilename)});
    EmbeddedNames << FEmbeddedTextures.back().Filename;
  }
  ReadMaterials();
  for (const QString& Name : FImageNames) {
    TQMT_3DModel_ImageSource Src = QMT_3DModel_ResolveImage(Name, EmbeddedNames);
    // An embedded texture with width 0 has no picture to offer and is treated like a reference
    // that does not resolve.
    if (Src.Kind == TQMT_3DModel_ImageSource::Embedded && FEmbeddedTextures[Src.EmbeddedIndex].Width == 0)
      Src.Kind = TQMT_3DModel_ImageSource::Missing;
    // Sources are appended in the order of the names, so i is the position of both name and
    // source.
    const qsizetype i = FImageSources.size();
    switch (Src.Kind) {
      case TQMT_3DModel_ImageSource::Embedded:
        Log(QStringLiteral(".MaterialImage[%1]: Loading from embedded file-stream: %2").arg(i).arg(Name));
        break;
      case TQMT_3DModel_ImageSource::External:
        Log(QStringLiteral(".MaterialImage[%1]: Loading from external file: %2").arg(i).arg(Name));
        break;
      case TQMT_3DModel_ImageSource::Missing:
        Log(QStringLiteral(".MaterialImage[%1] error: embedded texture %2 does not exist").arg(i).arg(Name));
        break;
    }
    FImageSources.push_back(Src);
  }
  if (S.mRootNode) {
    FRoot = std::make_unique<TQMT_Render_3DModel_Node>();
    BuildNodes(*FRoot, *S.mRootNode, nullptr);
    BuildNodeOrder();
    // Poses per node serve models without weighted bones; a skinned model moves through its bone
    // poses.
    if (!F3DModel_HasBonesAndWeights) BuildNodePoses();
  }
  Log(QStringLiteral("Materials: %1").arg(FMaterials.size()));
  QStringList Set;
  for (const auto& [Lower, Entry] : FMaterialsSetList) Set << Entry.first;
  Log(QStringLiteral(" Material-properties set: %1").arg(Set.size()));
  int32_t n = 0;
  for (const auto& [Lower, Entry] : FMaterialsSetList)
    Log(QStringLiteral("  %1. Material[%2]: %3").arg(++n).arg(Entry.first).arg(Entry.second));
  return S_OK;
}

// Works in two steps for each property: the raw bytes are first read as one kind of value (colour,
// factor, integer or text), then the key and texture type decide where it goes. Image names are
// gathered across all materials into one list without duplicates, and materials store positions in
// it.
void TQMT_Renderer_3DModel::ReadMaterials() {
  const aiScene& S = *FScene;
  // The values set, by name, counted: the summary after the load.
  auto Count = [this](const QString& Name) {
    // Counted under the lower-case name, so spellings that differ in case share one entry; the
    // last spelling is the one shown.
    auto& Entry = FMaterialsSetList[Name.toLower()];
    Entry.first = Name;
    ++Entry.second;
  };
  for (unsigned i = 0; i < S.mNumMaterials; ++i) {
    const aiMaterial& A = *S.mMaterials[i];
    TQMT_Render_3DModel_Material M;
    for (int d = 0; d < 17; ++d) M.MaterialData[d].DataSetName = QLatin1String(kQMT_3DModel_DataSetNames[d]);
    // Marks both as having no texture; 0 would point to the first image.
    M.Material_PBR_METALLICROUGHNESS_BASE_COLOR_TEXTURE.TextureListIndex = -1;
    M.Material_PBR_METALLICROUGHNESS_METALLICROUGHNESS_TEXTURE.TextureListIndex = -1;
    for (unsigned p = 0; p < A.mNumProperties; ++p) {
      const aiMaterialProperty& P = *A.mProperties[p];
      const QString Key = Text(P.mKey);
      const QString Head = QStringLiteral(".Read_Material[%1].Property[%2]").arg(i).arg(Key);
      auto SizeWarning = [&](const char* Kind) {
        Log(Head + QStringLiteral(" warning: Property[%1] with size(%2) unknown").arg(QLatin1String(Kind)).arg(P.mDataLength));
      };
      bool HasColor = false, HasFactor = false, HasInt = false, HasText = false;
      TD3DColorValue Color;
      float Factor = 0;
      int32_t Int = 0;
      QString Str;
      switch (P.mType) {
        case aiPTI_Float:
          // The length tells the kind: 4 bytes are one factor, 12 a colour with three parts, 16
          // one with four. With 12 bytes the fourth part keeps its default.
          if (P.mDataLength == 4) {
            std::memcpy(&Factor, P.mData, 4);
            HasFactor = true;
          } else if (P.mDataLength == 12 || P.mDataLength == 16) {
            std::memcpy(&Color, P.mData, P.mDataLength);
            HasColor = true;
          } else {
            SizeWarning("float");
          }
          break;
        case aiPTI_Double:
          if (P.mDataLength == 8) {
            double d;
            std::memcpy(&d, P.mData, 8);
            Factor = float(d);
            HasFactor = true;
          } else if (P.mDataLength == 4) {  // a 4-byte value cannot hold a double: read as it is stored
            std::memcpy(&Factor, P.mData, 4);
            HasFactor = true;
          } else {
            SizeWarning("double");
          }
          break;
        case aiPTI_String:
          // Assimp stores text as a 4-byte length followed by the characters.
          if (P.mDataLength > 4) {
            uint32_t Length = 0;
            std::memcpy(&Length, P.mData, 4);
            // The stated length is limited to the bytes present: a length of 100 in a property of
            // 20 bytes reads 16.
            Str = QString::fromUtf8(P.mData + 4, int(std::min<uint32_t>(Length, P.mDataLength - 4)));
            HasText = true;
          }
          break;
        case aiPTI_Integer:
          if (P.mDataLength == 4) {
            std::memcpy(&Int, P.mData, 4);
            HasInt = true;
          } else {
            SizeWarning("integer");
          }
          break;
        case aiPTI_Buffer:
          SizeWarning("buffer");
          if (P.mDataLength == 4) {
            std::memcpy(&Int, P.mData, 4);
            HasInt = true;
          } else if (P.mDataLength == 1) {
            // Read as unsigned, so a byte of 255 gives 255 and not -1.
            Int = *reinterpret_cast<const uint8_t*>(P.mData);
            HasInt = true;
          }
          break;
        default: break;
      }
      if (!HasColor && !HasFactor && !HasInt && !HasText) {
        Log(Head + QStringLiteral(" warning(error): DataType unknown"));
        continue;
      }
      const unsigned Type = P.mSemantic;
      const QString Label = Type >= 1 && Type <= 17 ? QLatin1String(kTypeLabel[Type]) : QString();
      const QString ValueName = HasColor ? QStringLiteral(" Color") : HasFactor ? QStringLiteral(" Factor") : QStringLiteral(" Integer");
      if (HasText) {
        if (Str.isEmpty()) continue;
        if (Key.contains(QLatin1String("?mat.name"))) {
          M.MaterialName = Str;
        } else if (Key.contains(QLatin1String("$tex.file"))) {
          qsizetype idx = -1;
          // Compared without regard to case, so "Wood.png" and "wood.PNG" share one entry and the
          // image is listed once.
          for (qsizetype n = 0; n < FImageNames.size(); ++n)
            if (FImageNames[n].compare(Str, Qt::CaseInsensitive) == 0) idx = n;
          if (idx < 0) {
            idx = FImageNames.size();
            FImageNames << Str;
          }
          // For other texture types the image still enters the list above, but no data set refers
          // to it.
          if (Type >= 1 && Type <= 17) {
            auto& Set = M.MaterialData[kSetOfTextureType[Type]];
            Set.TextureFilename = Str;
            Set.TextureListIndex = int32_t(idx);
            Count(Key + QStringLiteral(".Texture") + Label);
          }
        } else {
          SizeWarning("string");
        }
        continue;
      }
      // Values that belong to a texture type go to that type's data set. Keys beginning with
      // "$mat." are left out because they have fields of their own further down.
      if ((HasColor || HasFactor) && Type >= 1 && Type <= 17 && !Key.startsWith(QLatin1String("$mat."))) {
        auto& Set = M.MaterialData[kSetOfTextureType[Type]];
        if (HasColor) Set.Color = Color;
        else Set.Factor = Factor;
        Count(Key + ValueName + Label);
        continue;
      }
      // These colours name their target in the key and not through a texture type, so a small
      // table maps them: "$clr.ambient" goes to data set 0. A single number is stored as the set's
      // factor.
      if (Key.startsWith(QLatin1String("$clr."))) {
        static const std::pair<const char*, int> kClr[] = {{"$clr.diffuse", 1},    {"$clr.specular", 2},
                                                           {"$clr.ambient", 0},    {"$clr.emissive", 3},
                                                           {"$clr.transparent", 5}, {"$clr.reflective", 8}};
        bool Matched = false;
        for (const auto& [Name, Set] : kClr)
          if (Key.contains(QLatin1String(Name))) {
            Matched = true;
            if (HasColor) M.MaterialData[Set].Color = Color;
            else if (HasFactor) M.MaterialData[Set].Factor = Factor;
            else {
              Log(Head + QStringLiteral(".CheckSetValue error: failed"));
              continue;
            }
            Count(Key + ValueName + Label);
          }
        if (!Matched)
          Log(Head + QStringLiteral(" warning(error): SetMaterial(%1)-Type unknown/ignored").arg(ValueName.mid(1)));
        continue;
      }
      using TM = TQMT_Render_3DModel_Material;
      // Three tables, one for each kind of value, tie a key to the field it fills. A new property
      // needs one row in the table of its kind.
      static const std::pair<const char*, TD3DColorValue TM::*> kColors[] = {
          {"$mat.gltf.pbrMetallicRoughness.baseColorFactor", &TM::Material_PBR_METALLICROUGHNESS_BASE_COLOR_FACTOR},
          {"$mat.gltf.pbrSpecularGlossiness", &TM::Material_GLTF_PBRSPECULARGLOSSINESS}};
      static const std::pair<const char*, float TM::*> kFactors[] = {
          {"$mat.gltf.pbrMetallicRoughness.metallicFactor", &TM::Material_PBR_METALLICROUGHNESS_METALLIC_FACTOR},
          {"$mat.gltf.pbrMetallicRoughness.roughnessFactor", &TM::Material_PBR_METALLICROUGHNESS_ROUGHNESS_FACTOR},
          {"$mat.gltf.pbrMetallicRoughness.glossinessFactor", &TM::Material_GLTF_PBRSPECULARGLOSSINESS_GLOSSINESS_FACTOR},
          {"$mat.gltf.alphaCutoff", &TM::Material_GLTF_ALPHACUTOFF},
          {"$mat.opacity", &TM::Material_OPACITY},
          {"$mat.bumpscaling", &TM::Material_BUMPSCALING},
          {"$mat.shininess", &TM::Material_SHININESS},
          {"$mat.reflectivity", &TM::Material_REFLECTIVITY},
          {"$mat.shinpercent", &TM::Material_SHININESS_STRENGTH},
          {"$mat.refracti", &TM::Material_REFRACTI},
          {"$mat.transparencyfactor", &TM::Material_TRANSPARENCYFACTOR},
          {"$mat.displacementscaling", &TM::Material_DISPLAYCEMENTSCALING}};
      static const std::pair<const char*, int32_t TM::*> kInts[] = {
          {"$mat.twosided", &TM::Material_TWOSIDED},    {"$mat.shadingm", &TM::Material_SHADING_MODEL},
          {"$mat.wireframe", &TM::Material_ENABLE_WIREFRAME}, {"$mat.blend", &TM::Material_BLEND_FUNC},
          {"$tex.uvwsrc", &TM::Material_UVWSRC},        {"$mat.gltf.alphaMode", &TM::Material_GLTF_ALPHAMODE},
          {"$mat.gltf.unlit", &TM::Material_GLTF_UNLIT}};
      // Key matched, value taken (or the key's destination wants another kind of value).
      bool KeyMatched = false, Set = false;
      // The first matching row wins and ends the search across all three tables. A key can match
      // while its value is of the wrong kind: "$mat.opacity" given as an integer sets KeyMatched
      // but not Set, and is logged as failed and not as unknown.
      for (const auto& [Name, Field] : kColors)
        if (!KeyMatched && Key.contains(QLatin1String(Name))) {
          KeyMatched = true;
          if (HasColor) M.*Field = Color, Set = true;
        }
      for (const auto& [Name, Field] : kFactors)
        if (!KeyMatched && Key.contains(QLatin1String(Name))) {
          KeyMatched = true;
          if (HasFactor) M.*Field = Factor, Set = true;
        }
      for (const auto& [Name, Field] : kInts)
        if (!KeyMatched && Key.contains(QLatin1String(Name))) {
          KeyMatched = true;
          if (HasInt) M.*Field = Int, Set = true;
        }
      if (Set) Count(Key + ValueName + Label);
      else if (KeyMatched) Log(Head + QStringLiteral(".CheckSetValue error: failed"));
      else Log(Head + QStringLiteral(" warning(error): SetMaterial(%1)-Type unknown/ignored").arg(ValueName.mid(1)));
    }
    // One entry per scene material, even if no property was usable, so the material indexes stored
    // in meshes and vertices stay right.
    FMaterials.push_back(std::move(M));
  }
}

// Copies the tree recursively. Children live in their own allocations, so the Parent pointers stay
// good while the vector of children grows.
void TQMT_Renderer_3DModel::BuildNodes(TQMT_Render_3DModel_Node& R, const aiNode& N, TQMT_Render_3DModel_Node* Parent) {
  R.Parent = Parent;
  R.NodeName = Text(N.mName);
  R.Transformation_TPose = Transposed(N.mTransformation);
  // Assimp is right-handed, the renderer left-handed: the root mirrors z.
  if (!Parent) R.Transformation_TPose = Mul(R.Transformation_TPose, Matrix_Scaling(1, 1, -1));
  // The current transform starts as the bind pose, which for the root already has the mirrored z:
  // with no other transform, (1, 2, 3) becomes (1, 2, -3).
  R.Transformation_Current = R.Transformation_TPose;
  ++FNodesTotal;
  R.MeshDataIndexes.assign(N.mMeshes, N.mMeshes + N.mNumMeshes);
  if (N.mNumMeshes) ++FNodesWithMeshes;
  auto It = FBoneNames.find(R.NodeName);
  // Links a node to a bone by name; -1 means that it drives none.
  R.BonesArrayIndex = It == FBoneNames.end() ? -1 : int32_t(It->second);
  for (unsigned a = 0; a < FScene->mNumAnimations; ++a) {
    const aiAnimation& A = *FScene->mAnimations[a];
    const aiNodeAnim* Found = nullptr;
    for (unsigned c = 0; c < A.mNumChannels && !Found; ++c)
      if (Text(A.mChannels[c]->mNodeName) == R.NodeName) Found = A.mChannels[c];
    // One entry per animation, nullptr where no channel names this node, so the list can be
    // indexed by animation number. The first channel with the name is taken.
    R.NodeAnimations.push_back(Found);
  }
  for (unsigned c = 0; c < N.mNumChildren; ++c) {
    R.Children.push_back(std::make_unique<TQMT_Render_3DModel_Node>());
    BuildNodes(*R.Children.back(), *N.mChildren[c], &R);
  }
}

// Numbers the nodes that carry meshes, depth first, and writes that number to the vertices their
// meshes use.
void TQMT_Renderer_3DModel::BuildNodePoses() {
  FNodePoses.assign(FNodesWithMeshes, Matrix_Identity());
  FVertexNodePoseIndexes.assign(FVertices.size(), 0);
  int32_t Slot = 0;
  std::vector<TQMT_Render_3DModel_Node*> Stack{FRoot.get()};
  while (!Stack.empty()) {
    TQMT_Render_3DModel_Node* N = Stack.back();
    Stack.pop_back();
    if (N->MeshDataIndexes.empty()) {
      N->NodePoseArrayIndex = -1;
    } else {
      N->NodePoseArrayIndex = Slot;
      FNodePoses[Slot] = N->Transformation_TPose;
      for (uint32_t m : N->MeshDataIndexes) {
        // A scene built in memory may name a mesh that does not exist.
        if (m >= FMeshes.size()) continue;
        const auto& Mesh = FMeshes[m];
        // Goes through the indexes, since the mesh record holds an index range and no vertex
        // range. Vertices that no index names keep slot 0.
        for (uint32_t p = 0; p < Mesh.IndexBuffer_NumIndexes; ++p)
          FVertexNodePoseIndexes[FIndexes[Mesh.IndexBuffer_BaseIndex + p]] = Slot;
      }
      ++Slot;
    }
    // Pushed in reverse, so the first child is taken off the stack first and slots follow the
    // tree's order.
    for (auto It = N->Children.rbegin(); It != N->Children.rend(); ++It) Stack.push_back(It->get());
  }
  Log(QStringLiteral(".Build_NodePosesIndexArray: %1 nodes with meshes (%2 nodes total)").arg(Slot).arg(FNodesTotal));
}

// Without a cache the result is the same; the key pair is then searched for on each call.
TD3DXMatrix TQMT_Renderer_3DModel::EvaluateChannel(const aiNodeAnim& C, double Ticks, TQMT_3DModel_ChannelCache* Cache) {
  TQMT_3DModel_ChannelCache Fresh;
  TD3DXMatrix M;
  EvaluateChannelInto(C, Ticks, Cache ? *Cache : Fresh, M);
  return M;
}

void TQMT_Renderer_3DModel::EvaluateChannelInto(const aiNodeAnim& C, double Ticks, TQMT_3DModel_ChannelCache& Cache,
                                                TD3DXMatrix& M) {
  // A cached pair belongs to one channel. When another animation plays, its times and rotation
  // would be wrong, so the cache starts afresh.
  if (Cache.Channel != &C) Cache = TQMT_3DModel_ChannelCache{&C};
  // A channel without keys of one kind gets the neutral value: scale 1, no move, no turn.
  const aiVector3D Sc = Interpolate(C.mScalingKeys, C.mNumScalingKeys, Ticks, aiVector3D(1, 1, 1));
  const aiVector3D Tr = Interpolate(C.mPositionKeys, C.mNumPositionKeys, Ticks, aiVector3D(0, 0, 0));
  const aiQuaternion Q = Interpolate(C.mRotationKeys, C.mNumRotationKeys, Ticks, Cache);
  // Row-vector S x R x T written directly: rows are the rotation's axes scaled, then the move.
  const float x2 = Q.x + Q.x, y2 = Q.y + Q.y, z2 = Q.z + Q.z;
  const float xx = Q.x * x2, yy = Q.y * y2, zz = Q.z * z2, xy = Q.x * y2, xz = Q.x * z2, yz = Q.y * z2;
  const float wx = Q.w * x2, wy = Q.w * y2, wz = Q.w * z2;
  // With no turn, scale 2 and a move of (5, 0, 0), the point (1, 0, 0) becomes (7, 0, 0). A
  // quarter turn about z (z = w = 0.7071) makes the first row (0, 1, 0), so the x axis turns to y.
  M.m[0][0] = Sc.x * (1 - (yy + zz)), M.m[0][1] = Sc.x * (xy + wz), M.m[0][2] = Sc.x * (xz - wy), M.m[0][3] = 0;
  M.m[1][0] = Sc.y * (xy - wz), M.m[1][1] = Sc.y * (1 - (xx + zz)), M.m[1][2] = Sc.y * (yz + wx), M.m[1][3] = 0;
  M.m[2][0] = Sc.z * (xz + wy), M.m[2][1] = Sc.z * (yz - wx), M.m[2][2] = Sc.z * (1 - (xx + yy)), M.m[2][3] = 0;
  M.m[3][0] = Tr.x, M.m[3][1] = Tr.y, M.m[3][2] = Tr.z, M.m[3][3] = 1;
}

// For a root A with children B and C, and D below B, the order is A, B, D, C with parent slots -1,
// 0, 1, 0. Without a root the lists are emptied, which Unload relies on to drop pointers to freed
// nodes.
void TQMT_Renderer_3DModel::BuildNodeOrder() {
  FNodeOrder.clear();
  FNodeParentSlot.clear();
  if (!FRoot) return;
  // Depth first, parents before children: one pass over the list poses the whole tree.
  std::vector<std::pair<TQMT_Render_3DModel_Node*, int32_t>> Stack{{FRoot.get(), -1}};
  while (!Stack.empty()) {
    const auto [N, Parent] = Stack.back();
    Stack.pop_back();
    const int32_t Slot = int32_t(FNodeOrder.size());
    FNodeOrder.push_back(N);
    FNodeParentSlot.push_back(Parent);
    for (auto It = N->Children.rbegin(); It != N->Children.rend(); ++It) Stack.emplace_back(It->get(), Slot);
  }
  FNodeGlobals.assign(FNodeOrder.size(), Matrix_Identity());
}

// Works in two passes over FNodeOrder. The first gives each node its local transform from its
// channel, or from the bind pose where there is none; the second multiplies by the parent's
// finished result, which is there because parents come first. An Animation of -1 poses the whole
// tree in the bind pose.
void TQMT_Renderer_3DModel::EvaluateNodes(int32_t Animation, double Ticks) {
  // The channels first (independent of each other), then the products down the tree.
  for (TQMT_Render_3DModel_Node* N : FNodeOrder) {
    TD3DXMatrix& Local = N->Transformation_Current;
    if (Animation >= 0 && size_t(Animation) < N->NodeAnimations.size() && N->NodeAnimations[Animation]) {
      EvaluateChannelInto(*N->NodeAnimations[Animation], Ticks, N->ChannelCache, Local);
      // The channel replaces the root's whole transform, so the z mirror has to be applied again.
      // Transformation_TPose already contains it.
      if (!N->Parent) Local = Mul(Local, Matrix_Scaling(1, 1, -1));
    } else {
      Local = N->Transformation_TPose;
    }
  }
  const float S0 = FGlobalInverseScale[0], S1 = FGlobalInverseScale[1], S2 = FGlobalInverseScale[2],
              S3 = FGlobalInverseScale[3];
  for (size_t i = 0; i < FNodeOrder.size(); ++i) {
    const TQMT_Render_3DModel_Node& N = *FNodeOrder[i];
    const int32_t P = FNodeParentSlot[i];
    TD3DXMatrix& Global = FNodeGlobals[i];
    // Row vectors: a point goes through the node's own transform first, then through that of its
    // ancestors.
    Global = P < 0 ? N.Transformation_Current : Mul(N.Transformation_Current, FNodeGlobals[size_t(P)]);
    if (N.BonesArrayIndex >= 0 && size_t(N.BonesArrayIndex) < FBonePoses.size()) {
      TD3DXMatrix& Pose = FBonePoses[N.BonesArrayIndex];
      // The offset matrix takes a vertex from mesh space to bone space, and Global carries it to
      // the bone's posed place. The inverse of the root transform follows last.
      const TD3DXMatrix T = Mul(FBoneInfos[N.BonesArrayIndex].BoneOffsetMatrix, Global);
      if (FGlobalInverseIsScale) {
        // Multiplying by a diagonal matrix from the right scales column by column, so this equals
        // the full product in the other branch.
        for (int r = 0; r < 4; ++r)
          Pose.m[r][0] = T.m[r][0] * S0, Pose.m[r][1] = T.m[r][1] * S1, Pose.m[r][2] = T.m[r][2] * S2,
          Pose.m[r][3] = T.m[r][3] * S3;
      } else {
        Pose = Mul(T, F3DModel_GlobalInverseTransformMatrix);
      }
    }
    if (N.NodePoseArrayIndex >= 0 && size_t(N.NodePoseArrayIndex) < FNodePoses.size())
      FNodePoses[N.NodePoseArrayIndex] = Global;
  }
}

// False means that nothing was recomputed, either without a node tree or because the tick is
// unchanged. The check compares ticks and not the animation, so changing AnimationIndex at an
// equal tick needs Forced. An index out of range gives the bind pose.
bool TQMT_Renderer_3DModel::Animate(double TimeInSeconds, int32_t AnimationIndex, bool Forced) {
  std::scoped_lock Lock(FAccessCS);
  if (!FRoot) return false;
  double Ticks = 0;
  const bool Valid = AnimationIndex >= 0 && size_t(AnimationIndex) < FAnimations.size();
  if (Valid) {
    const auto& A = FAnimations[AnimationIndex];
    const double x = TimeInSeconds * A.TicksPerSecond;
    // Wraps the time to the animation's length: 5 s at 30 ticks per second are 150, and with a
    // duration of 60 that leaves 150 - 2 * 60 = 30. Negative times stay negative, and a duration
    // of 0 gives tick 0.
    Ticks = A.Duration != 0 ? x - std::trunc(x / A.Duration) * A.Duration : 0;
  }
  if (!Forced && Ticks == F3DModel_AnimationTime_Set) return false;
  F3DModel_AnimationTime_Set = Ticks;
  EvaluateNodes(Valid ? AnimationIndex : -1, Ticks);
  ++F3DModel_AnimatedCounter;
  return true;
}

// Both buffer numbers start at 0. The first call that gets past the check makes current 1 and
// previous 0, and later calls swap them.
bool TQMT_Renderer_3DModel::PrepareForNextFrame() {
  std::scoped_lock Lock(FAccessCS);
  // Until two poses have been computed there is no earlier one to keep apart.
  if (F3DModel_AnimatedCounter < 2) return false;
  // The compute pass writes the new pose into one buffer while the other keeps the last frame's.
  if (FCurrentVB == FPreviousVB) FCurrentVB = 1;
  else std::swap(FCurrentVB, FPreviousVB);
  return true;
}

HRESULT TQMT_Renderer_3DModel::PrepareD3DMaterialsConstantbufferData(
    int32_t& NumMaterials, std::vector<TQMT_Renderer_ConstantBuffer_Material>& Elements,
    const std::vector<int32_t>& TexSlots) {
  std::scoped_lock Lock(FAccessCS);
  // Elements must come in with at least one entry, or the call fails and leaves NumMaterials
  // untouched. Its contents are then replaced by one element per material.
  if (Elements.empty()) return E_FAIL;
  NumMaterials = int32_t(FMaterials.size());
  Elements.assign(FMaterials.size(), TQMT_Renderer_ConstantBuffer_Material{});
  for (size_t i = 0; i < FMaterials.size(); ++i) QMT_3DModel_FillMaterialElement(Elements[i], FMaterials[i], TexSlots);
  return S_OK;
}

// Joins neighbouring meshes of one material into a single draw range. Index ranges (0, 300) and
// (300, 60) with material 1 and (360, 90) with material 2 give the parts (0, 360) and (360, 90).
// This works because the indexes already contain each mesh's first vertex. Only direct neighbours
// are joined, so the drawing order is kept.
void TQMT_Renderer_3DModel::BuildParts() {
  FParts.clear();
  for (const TQMT_Render_3DModel_Mesh& M : FMeshes) {
    // An ignored mesh has no indexes, and skipping it lets the meshes on either side of it still
    // be joined.
    if (M.IndexBuffer_NumIndexes == 0) continue;
    if (!FParts.empty() && FParts.back().MaterialIndex == M.MaterialIndex &&
        FParts.back().BaseIndex + FParts.back().NumIndexes == M.IndexBuffer_BaseIndex)
      FParts.back().NumIndexes += M.IndexBuffer_NumIndexes;
    else
      FParts.push_back({M.IndexBuffer_BaseIndex, M.IndexBuffer_NumIndexes, M.MaterialIndex});
  }
}

// Brings the object back to its empty state. It runs before each load, after a failed one and on
// destruction, and can be repeated, as a second call finds FScene null and the lists empty.
void TQMT_Renderer_3DModel::Unload() {
  std::scoped_lock Lock(FAccessCS);
  ReleaseGPU();
  // Only a scene that came from the library goes back to it; a borrowed one is merely forgotten.
  if (FScene && !FSceneBorrowed && ORV_Renderer_Tools_Entry::ORV_Renderer_Tools_3DModel_Release)
    ORV_Renderer_Tools_Entry::ORV_Renderer_Tools_3DModel_Release(&FScene);
  FScene = nullptr;
  FSceneBorrowed = false;
  FLoaded = FLoadedAndPrepared = F3DModel_HasBones = F3DModel_HasBonesAndWeights = false;
  FVertices.clear();
  FIndexes.clear();
  FIndexDataCount_Total = 0;
  FPositions.clear();
  FNormals.clear();
  FTangents.clear();
  FBiTangents.clear();
  FMaterialIndexes.clear();
  FWeights.clear();
  FBonesIndexes.clear();
  FMeshes.clear();
  FParts.clear();
  FBoneInfos.clear();
  FBoneNames.clear();
  FBonePoses.clear();
  FNodePoses.clear();
  FVertexNodePoseIndexes.clear();
  FAnimations.clear();
  FEmbeddedTextures.clear();
  FMaterials.clear();
  FMaterialsSetList.clear();
  FImageNames.clear();
  FImageSources.clear();
  FRoot.reset();
  // Has to follow the reset of FRoot: without a root it clears the node lists, which would
  // otherwise still point to the deleted nodes.
  BuildNodeOrder();
  F3DModel_AnimatedCounter = 0;
  FCurrentVB = FPreviousVB = 0;
  FNodesTotal = FNodesWithMeshes = 0;
}
