/*
 * Fills interleaved vertices field by field, either from single vectors or from a run of Assimp
 * mesh vertices. The bulk reader exists once, in the base class, and reaches the fields through
 * virtual accessors, so the layout with tangents reuses it by overriding those accessors and the
 * cursor movement. The accessors give addresses inside the vertex under the cursor, so they must
 * be called again after each move. Set the cursor to a large enough array before reading.
 */
#include "render/foundation/QMT_Renderer_Types_Vertex.h"

#include <assimp/mesh.h>

namespace {

// Views three neighbouring floats, starting at the given member, as one vector; the x, y, z order
// within the vertex structs must therefore stay. A null vertex gives null.
template <typename V>
TD3DXVector3* At(V* v, float V::*field) {
  return v ? reinterpret_cast<TD3DXVector3*>(&(v->*field)) : nullptr;
}

// A null on either side skips the copy, which covers both a source that was not given and a field
// the layout lacks.
void Copy3(TD3DXVector3* dst, const TD3DXVector3* src) {
  if (dst && src) *dst = *src;
}
void Copy2(TD3DXVector2* dst, const TD3DXVector2* src) {
  if (dst && src) *dst = *src;
}

}  // namespace

void* TQMT_VertexDataClass_3DMesh_Vertex_N::GetDataPointer() const { return FDataPointer_QMT_3DMesh_Vertex_N; }

void TQMT_VertexDataClass_3DMesh_Vertex_N::SetDataPointer(void* Value) {
  FDataPointer_QMT_3DMesh_Vertex_N = static_cast<TQMT_3DMesh_Vertex_N*>(Value);
}

void TQMT_VertexDataClass_3DMesh_Vertex_N::IncDataPointer(int32_t Incrementor) {
  auto* bytes = reinterpret_cast<uint8_t*>(GetDataPointer());
  // Both factors are signed, so that -1 steps back 52 bytes here; size_t would turn the negative
  // count into a huge unsigned one. VertexSize is virtual and supplies the stride.
  SetDataPointer(bytes + ptrdiff_t(Incrementor) * ptrdiff_t(VertexSize()));
}

// The two unnamed parameters are the tangent and bitangent, for which this layout has no room.
// Neither the cursor nor MaterialIndex changes.
void TQMT_VertexDataClass_3DMesh_Vertex_N::ReadFromVertexSet(const TD3DXVector3* _Pos,
                                                             const TD3DXVector3* _Normal,
                                                             const TD3DXVector3*, const TD3DXVector3*,
                                                             const TD3DXVector2* _Tex0,
                                                             const TD3DXVector2* _Tex1,
                                                             const TD3DXVector2* _Tex2) {
  Copy3(Pos(), _Pos);
  Copy3(Normal(), _Normal);
  Copy2(Tex(0), _Tex0);
  Copy2(Tex(1), _Tex1);
  Copy2(Tex(2), _Tex2);
}

void TQMT_VertexDataClass_3DMesh_Vertex_N::ReadFromAssimpMesh(const aiMesh* Mesh, int32_t Index_Start,
                                                              int32_t Number) {
  if (!Mesh || Number <= 0 || Index_Start < 0) return;
  // A range past the mesh's end is refused whole, not shortened: start 90 with 20 vertices of 100
  // writes nothing. The 64-bit sum cannot overflow.
  if (int64_t(Index_Start) + Number > int64_t(Mesh->mNumVertices)) return;
  void* const start = GetDataPointer();
  // Each attribute walks the vertices again from the starting place.
  auto pass = [&](auto&& copyOne) {
    SetDataPointer(start);
    for (int32_t i = 0; i < Number; ++i) {
      copyOne(uint32_t(Index_Start + i));
      IncDataPointer(1);
    }
  };
  auto vec = [](const aiVector3D& v) { return TD3DXVector3{v.x, v.y, v.z}; };
  try {
    if (Pos() && Mesh->mVertices) pass([&](uint32_t i) { *Pos() = vec(Mesh->mVertices[i]); });
    // A mesh has a single material, so each vertex gets the same index.
    pass([&](uint32_t) { *MaterialIndex() = int32_t(Mesh->mMaterialIndex); });
    if (Mesh->mNormals) pass([&](uint32_t i) { *Normal() = vec(Mesh->mNormals[i]); });
    // At this test the cursor still stands behind the last vertex of the previous pass. Only null
    // or not null matters, as the pass rewinds before writing.
    if (Tangent() && Mesh->mTangents) pass([&](uint32_t i) { *Tangent() = vec(Mesh->mTangents[i]); });
    if (BiTangent() && Mesh->mBitangents)
      pass([&](uint32_t i) { *BiTangent() = vec(Mesh->mBitangents[i]); });
    for (int32_t channel = 0; channel < 3; ++channel) {
      const aiVector3D* coords = Mesh->mTextureCoords[channel];
      // A gap does not end the loop: without channel 1, channel 2 still goes to tu2 and tv2.
      if (!coords) continue;
      // Assimp coordinates have three components; the third is dropped.
      pass([&](uint32_t i) { *Tex(channel) = TD3DXVector2{coords[i].x, coords[i].y}; });
    }
  } catch (...) {
    // The caller gets its cursor back on an exception too, though vertices already written keep
    // their new contents.
    SetDataPointer(start);
    throw;
  }
  SetDataPointer(start);
}

TD3DXVector3* TQMT_VertexDataClass_3DMesh_Vertex_N::Pos() const {
  return At(FDataPointer_QMT_3DMesh_Vertex_N, &TQMT_3DMesh_Vertex_N::x);
}
int32_t* TQMT_VertexDataClass_3DMesh_Vertex_N::MaterialIndex() const {
  return FDataPointer_QMT_3DMesh_Vertex_N ? &FDataPointer_QMT_3DMesh_Vertex_N->MaterialIndex : nullptr;
}
TD3DXVector3* TQMT_VertexDataClass_3DMesh_Vertex_N::Normal() const {
  return At(FDataPointer_QMT_3DMesh_Vertex_N, &TQMT_3DMesh_Vertex_N::nx);
}
// Null tells the mesh reader to leave out the tangent pass.
TD3DXVector3* TQMT_VertexDataClass_3DMesh_Vertex_N::Tangent() const { return nullptr; }
TD3DXVector3* TQMT_VertexDataClass_3DMesh_Vertex_N::BiTangent() const { return nullptr; }
TD3DXVector2* TQMT_VertexDataClass_3DMesh_Vertex_N::Tex(int32_t Index) const {
  if (!FDataPointer_QMT_3DMesh_Vertex_N || Index < 0 || Index > 2) return nullptr;
  // The pairs lie one after another from tu on, so Index 2 addresses tu2.
  return reinterpret_cast<TD3DXVector2*>(&FDataPointer_QMT_3DMesh_Vertex_N->tu) + Index;
}

// Both pointers must be set together: the inherited GetDataPointer returns the base one, which the
// mesh reader saves and restores, while the accessors below use the derived one.
void TQMT_VertexDataClass_D3D_3DMeshVertex_NTB::SetDataPointer(void* Value) {
  TQMT_VertexDataClass_3DMesh_Vertex_N::SetDataPointer(Value);
  FDataPointer_QMT_3DMesh_Vertex_NTB = static_cast<TQMT_3DMesh_Vertex_NTB*>(Value);
}

void TQMT_VertexDataClass_D3D_3DMeshVertex_NTB::IncDataPointer(int32_t Incrementor) {
  auto* bytes = reinterpret_cast<uint8_t*>(FDataPointer_QMT_3DMesh_Vertex_NTB);
  // Going through SetDataPointer moves both pointers; an Incrementor of 2 advances them by 152
  // bytes.
  SetDataPointer(bytes + ptrdiff_t(Incrementor) * ptrdiff_t(sizeof(TQMT_3DMesh_Vertex_NTB)));
}

void TQMT_VertexDataClass_D3D_3DMeshVertex_NTB::ReadFromVertexSet(
    const TD3DXVector3* _Pos, const TD3DXVector3* _Normal, const TD3DXVector3* _Tangent,
    const TD3DXVector3* _BiTangent, const TD3DXVector2* _Tex0, const TD3DXVector2* _Tex1,
    const TD3DXVector2* _Tex2) {
  Copy3(Pos(), _Pos);
  Copy3(Normal(), _Normal);
  Copy3(Tangent(), _Tangent);
  Copy3(BiTangent(), _BiTangent);
  Copy2(Tex(0), _Tex0);
  Copy2(Tex(1), _Tex1);
  Copy2(Tex(2), _Tex2);
}

TD3DXVector3* TQMT_VertexDataClass_D3D_3DMeshVertex_NTB::Pos() const {
  return At(FDataPointer_QMT_3DMesh_Vertex_NTB, &TQMT_3DMesh_Vertex_NTB::x);
}
// The override is essential: the base layout has its index at byte 48, where this one has tu; here
// the index is at byte 72.
int32_t* TQMT_VertexDataClass_D3D_3DMeshVertex_NTB::MaterialIndex() const {
  return FDataPointer_QMT_3DMesh_Vertex_NTB ? &FDataPointer_QMT_3DMesh_Vertex_NTB->MaterialIndex : nullptr;
}
TD3DXVector3* TQMT_VertexDataClass_D3D_3DMeshVertex_NTB::Normal() const {
  return At(FDataPointer_QMT_3DMesh_Vertex_NTB, &TQMT_3DMesh_Vertex_NTB::nx);
}
// Being non-null under a set cursor, this switches on the tangent pass of the inherited mesh
// reader.
TD3DXVector3* TQMT_VertexDataClass_D3D_3DMeshVertex_NTB::Tangent() const {
  return At(FDataPointer_QMT_3DMesh_Vertex_NTB, &TQMT_3DMesh_Vertex_NTB::tx);
}
TD3DXVector3* TQMT_VertexDataClass_D3D_3DMeshVertex_NTB::BiTangent() const {
  return At(FDataPointer_QMT_3DMesh_Vertex_NTB, &TQMT_3DMesh_Vertex_NTB::bix);
}
TD3DXVector2* TQMT_VertexDataClass_D3D_3DMeshVertex_NTB::Tex(int32_t Index) const {
  if (!FDataPointer_QMT_3DMesh_Vertex_NTB || Index < 0 || Index > 2) return nullptr;
  return reinterpret_cast<TD3DXVector2*>(&FDataPointer_QMT_3DMesh_Vertex_NTB->tu) + Index;
}
