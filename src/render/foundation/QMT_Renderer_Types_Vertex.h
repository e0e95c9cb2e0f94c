#pragma once
// Interleaved vertex layouts of imported 3D models and the accessor classes that walk a
// caller-owned vertex array with a cursor (the classes own no memory).

#include "render/foundation/QMT_Renderer_Types_Math.h"

#include <cstddef>
#include <cstdint>

struct aiMesh;

// 52 bytes: position, normal, three texture-coordinate pairs, material index.
struct TQMT_3DMesh_Vertex_N {
  float x, y, z;
  float nx, ny, nz;
  float tu, tv, tu1, tv1, tu2, tv2;
  int32_t MaterialIndex;
};
static_assert(sizeof(TQMT_3DMesh_Vertex_N) == 52);

// 76 bytes: adds tangent and bitangent after the normal.
struct TQMT_3DMesh_Vertex_NTB {
  float x, y, z;
  float nx, ny, nz;
  float tx, ty, tz;
  float bix, biy, biz;
  float tu, tv, tu1, tv1, tu2, tv2;
  int32_t MaterialIndex;
};
static_assert(sizeof(TQMT_3DMesh_Vertex_NTB) == 76);

class TQMT_VertexDataClass_3DMesh_Vertex_N {
 public:
  TQMT_VertexDataClass_3DMesh_Vertex_N() = default;
  virtual ~TQMT_VertexDataClass_3DMesh_Vertex_N() = default;

  virtual void* GetDataPointer() const;
  virtual void SetDataPointer(void* Value);
  // Moves the cursor by whole vertices.
  virtual void IncDataPointer(int32_t Incrementor);
  // Copies the given fields into the current vertex; absent (null) fields stay.
  virtual void ReadFromVertexSet(const TD3DXVector3* _Pos, const TD3DXVector3* _Normal,
                                 const TD3DXVector3* _Tangent, const TD3DXVector3* _BiTangent,
                                 const TD3DXVector2* _Tex0, const TD3DXVector2* _Tex1,
                                 const TD3DXVector2* _Tex2);
  // Fills Number vertices from the cursor with the mesh's vertices from Index_Start; the
  // cursor is back where it was afterwards. Attributes the mesh lacks stay as prepared.
  virtual void ReadFromAssimpMesh(const aiMesh* Mesh, int32_t Index_Start, int32_t Number);
  // Addresses of the fields of the current vertex; nullptr for a field the layout lacks.
  virtual TD3DXVector3* Pos() const;
  virtual int32_t* MaterialIndex() const;
  virtual TD3DXVector3* Normal() const;
  virtual TD3DXVector3* Tangent() const;
  virtual TD3DXVector3* BiTangent() const;
  virtual TD3DXVector2* Tex(int32_t Index) const;

  TQMT_3DMesh_Vertex_N* D3D_Vertex_N() const { return FDataPointer_QMT_3DMesh_Vertex_N; }

 protected:
  virtual size_t VertexSize() const { return sizeof(TQMT_3DMesh_Vertex_N); }
  TQMT_3DMesh_Vertex_N* FDataPointer_QMT_3DMesh_Vertex_N = nullptr;
};

class TQMT_VertexDataClass_D3D_3DMeshVertex_NTB : public TQMT_VertexDataClass_3DMesh_Vertex_N {
 public:
  void SetDataPointer(void* Value) override;
  void IncDataPointer(int32_t Incrementor) override;
  void ReadFromVertexSet(const TD3DXVector3* _Pos, const TD3DXVector3* _Normal,
                         const TD3DXVector3* _Tangent, const TD3DXVector3* _BiTangent,
                         const TD3DXVector2* _Tex0, const TD3DXVector2* _Tex1,
                         const TD3DXVector2* _Tex2) override;
  TD3DXVector3* Pos() const override;
  int32_t* MaterialIndex() const override;
  TD3DXVector3* Normal() const override;
  TD3DXVector3* Tangent() const override;
  TD3DXVector3* BiTangent() const override;
  TD3DXVector2* Tex(int32_t Index) const override;

  TQMT_3DMesh_Vertex_NTB* D3D_Vertex_NTB() const { return FDataPointer_QMT_3DMesh_Vertex_NTB; }

 protected:
  size_t VertexSize() const override { return sizeof(TQMT_3DMesh_Vertex_NTB); }
  // Always equal to the inherited cursor.
  TQMT_3DMesh_Vertex_NTB* FDataPointer_QMT_3DMesh_Vertex_NTB = nullptr;
};
