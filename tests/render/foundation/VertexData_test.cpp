// Guards the vertex accessors: field addresses per layout (none for the missing tangent frame),
// both cursors of the NTB class moving together, and the Assimp copy that fills only what the
// mesh has and returns the cursor to where it started.

#include "render/foundation/QMT_Renderer_Types_Vertex.h"

#include <gtest/gtest.h>

#include <assimp/mesh.h>

#include <cstring>
#include <vector>

TEST(VertexData, LayoutsOfferTheirFieldsOnly) {
  TQMT_3DMesh_Vertex_N n[2] = {};
  TQMT_VertexDataClass_3DMesh_Vertex_N a;
  a.SetDataPointer(n);
  EXPECT_EQ(a.Tangent(), nullptr);
  EXPECT_EQ(a.BiTangent(), nullptr);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(a.Tex(2)), reinterpret_cast<uint8_t*>(n) + 40);
  EXPECT_EQ(a.Tex(3), nullptr);
  const TD3DXVector3 pos{1, 2, 3}, tangent{4, 5, 6};
  const TD3DXVector2 uv{0.5f, 0.25f};
  a.ReadFromVertexSet(&pos, nullptr, &tangent, nullptr, &uv, nullptr, nullptr);
  EXPECT_EQ(n[0].z, 3.0f);
  EXPECT_EQ(n[0].tv, 0.25f);
  a.IncDataPointer(1);
  EXPECT_EQ(a.GetDataPointer(), &n[1]);

  TQMT_3DMesh_Vertex_NTB t[3] = {};
  TQMT_VertexDataClass_D3D_3DMeshVertex_NTB b;
  b.SetDataPointer(&t[2]);
  b.IncDataPointer(-1);
  EXPECT_EQ(b.D3D_Vertex_NTB(), &t[1]);
  EXPECT_EQ(b.GetDataPointer(), &t[1]);  // both cursors moved back 76 bytes
  b.ReadFromVertexSet(&pos, nullptr, &tangent, nullptr, nullptr, nullptr, &uv);
  EXPECT_EQ(t[1].ty, 5.0f);
  EXPECT_EQ(t[1].tu2, 0.5f);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(b.MaterialIndex()), reinterpret_cast<uint8_t*>(&t[1]) + 72);
}

TEST(VertexData, AssimpCopyFillsWhatTheMeshHasAndRestoresTheCursor) {
  aiMesh mesh;
  mesh.mNumVertices = 3;
  mesh.mVertices = new aiVector3D[3]{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  mesh.mTextureCoords[1] = new aiVector3D[3]{{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, {0.7f, 0.8f, 0.9f}};
  mesh.mNumUVComponents[1] = 2;
  mesh.mMaterialIndex = 4;

  std::vector<TQMT_3DMesh_Vertex_NTB> v(2);
  std::memset(v.data(), 0x7F, v.size() * sizeof v[0]);  // what the caller prepared
  const float prepared = v[0].nx;
  TQMT_VertexDataClass_D3D_3DMeshVertex_NTB c;
  c.SetDataPointer(v.data());
  c.ReadFromAssimpMesh(&mesh, 1, 2);
  EXPECT_EQ(c.GetDataPointer(), v.data());
  EXPECT_EQ(v[0].x, 4.0f);
  EXPECT_EQ(v[1].z, 9.0f);
  EXPECT_EQ(v[1].MaterialIndex, 4);
  EXPECT_FLOAT_EQ(v[0].tu1, 0.4f);
  EXPECT_FLOAT_EQ(v[1].tv1, 0.8f);
  EXPECT_EQ(v[0].nx, prepared);  // no normals in the mesh
  EXPECT_EQ(v[0].tx, prepared);
  EXPECT_EQ(v[0].tu, prepared);  // no channel 0

  const float before = v[0].x;
  c.ReadFromAssimpMesh(&mesh, 2, 2);  // runs past the mesh: nothing happens
  EXPECT_EQ(v[0].x, before);
  EXPECT_EQ(c.GetDataPointer(), v.data());
  c.ReadFromAssimpMesh(nullptr, 0, 1);
}
