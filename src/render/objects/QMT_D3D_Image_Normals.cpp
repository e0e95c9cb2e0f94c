// Normals, tangents and bitangents of the picture mesh after the modifiers moved it.

#include "render/objects/QMT_D3D_Image.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/objects/QMT_Object_Drawer.h"

#include <algorithm>
#include <exception>

namespace {

TQMT_3DMesh_Vertex_N AsN(const TQMT_3DMesh_Vertex_NTB& V) {
  TQMT_3DMesh_Vertex_N n{};
  n.x = V.x, n.y = V.y, n.z = V.z;
  n.tu = V.tu, n.tv = V.tv;
  return n;
}

void SetFrame(TQMT_3DMesh_Vertex_NTB& V, const TD3DXVector3& N, const TD3DXVector3& T, const TD3DXVector3& B) {
  V.nx = N.x, V.ny = N.y, V.nz = N.z;
  V.tx = T.x, V.ty = T.y, V.tz = T.z;
  V.bix = B.x, V.biy = B.y, V.biz = B.z;
}

}  // namespace

// Averages the face vectors around one corner and writes the normalised frame into Out. Each
// corner owns six consecutive entries of the neighbour list, so corner 2 reads entries 12 to 17.
// The method reads face vectors only and no other vertex, which lets workers smooth different
// triangles at the same time once the faces are done.
void TQMT_D3D_Image::SmoothCorner(const TQMT_Image_VertexTriangle_AdditionalInfos& Info, int32_t Corner,
                                  TQMT_3DMesh_Vertex_NTB& Out) const {
  // The same six triangles meet at a corner shared by several triangles: summing them in index
  // order gives every copy of the corner the same bits.
  int32_t idx[6];
  std::copy_n(Info.NeighboringTrinagleIndexes + 6 * Corner, 6, idx);
  std::sort(idx, idx + 6);
  TD3DXVector3 n, t, b;
  const int32_t count = int32_t(FObjectTriangleList_AdditionalInfos.size());
  for (int32_t i : idx) {
    // An entry outside the list adds nothing. The corner then averages over the neighbours that
    // remain, and the sum needs no division because it is normalised afterwards.
    if (i < 0 || i >= count) continue;
    const TQMT_Image_VertexTriangle_AdditionalInfos& o = FObjectTriangleList_AdditionalInfos[size_t(i)];
    n = Vec3_Add(n, o.FaceNormalVector);
    t = Vec3_Add(t, o.FaceTangentVector);
    b = Vec3_Add(b, o.FaceBiTangentVector);
  }
  SetFrame(Out, Vec3_Normalize(n), Vec3_Normalize(t), Vec3_Normalize(b));
}

void TQMT_D3D_Image::DoCalcNormalVectors(float s, bool Flat, bool FlatLights) {
  const int32_t count = std::min<int32_t>(Fimage_TriangleListCount, int32_t(FObjectTriangleList_CPU.size()));
  for (;;) {
    // Every worker of the pool runs this same loop and takes its next triangle from the shared
    // counter. The counter has to stand at -1 when the pool starts, because the increment comes
    // first and must yield 0 for the first triangle.
    const int32_t i = ++FRenderHelperCurrentIndex;
    if (i >= count) break;
    try {
      TQMT_Image_Triangle& tri = FObjectTriangleList_CPU[size_t(i)];
      TQMT_Image_VertexTriangle_AdditionalInfos& info = FObjectTriangleList_AdditionalInfos[size_t(i)];
      if (Flat) {
        // With a z scale of 0 the picture is one plane, so the frame is fixed and only the sign s
        // turns normal and tangent round. The face tangents are not written here, as
        // CalcNormalVectors skips the smoothing that would read them.
        info.FaceNormalVector = {0, 0, s};
        for (TQMT_3DMesh_Vertex_NTB& v : tri.V) SetFrame(v, {0, 0, s}, {s, 0, 0}, {0, s, 0});
        continue;
      }
      // Swapping the second and third corner reverses the winding, which turns the face normal to
      // the other side.
      const TQMT_TangentFrame f = FInvertNormals ? TriangleTangentFrame(AsN(tri.V[0]), AsN(tri.V[2]), AsN(tri.V[1]))
                                                 : TriangleTangentFrame(AsN(tri.V[0]), AsN(tri.V[1]), AsN(tri.V[2]));
      info.FaceNormalVector = f.Normal;
      info.FaceTangentVector = f.Tangent;
      info.FaceBiTangentVector = f.BiTangent;
      if (FlatLights)
        for (TQMT_3DMesh_Vertex_NTB& v : tri.V) SetFrame(v, f.Normal, f.Tangent, f.BiTangent);
    } catch (const std::exception& e) {
      RendererLog(QStringLiteral("TQMT_D3D_Image.DoCalcNormalVectors() error: ") + QString::fromUtf8(e.what()));
    }
  }
}

void TQMT_D3D_Image::CalcNormalVectors() {
  TLumaVISO_CompleteObjectDeviceStatus* status = ObjectStatus();
  const TQMT_LightsArray* lights = status ? &status->S.SetParametersStatus.UsedLights : nullptr;
  FInvertNormals = lights && lights->InvertNormalVectors;
  const float zScale = status ? status->S.Scale.z : 1.0f;
  // Mirroring in z turns the faces round, so a negative scale toggles the inversion the lights ask
  // for: both together cancel out.
  if (zScale < 0) FInvertNormals = !FInvertNormals;
  if (FLayoutType != lvltImage || Fimage_TriangleListCount <= 0 || FImage_NumTrianglesX <= 0) return;
  if (FAssigned_Renderer)
    std::atomic_ref<int32_t>(FAssigned_Renderer->TotalNormalCalculationsCount) += FImage_VertexListCount;
  const float s = FInvertNormals ? -1.0f : 1.0f;
  const bool flat = zScale == 0, flatLights = lights && lights->FlatLights;
  RunPool([this, s, flat, flatLights] { DoCalcNormalVectors(s, flat, flatLights); }, Fimage_TriangleListCount);
  if (flat || flatLights) return;
  // Every face vector is known; each triangle's corners now average the faces around them.
  const int32_t count = std::min<int32_t>(Fimage_TriangleListCount, int32_t(FObjectTriangleList_CPU.size()));
  // Smoothing needs a run of its own, since a corner reads faces that other workers compute; in a
  // single loop it could meet vectors from an earlier calculation.
  RunPool(
      [this, count] {
        for (;;) {
          const int32_t i = ++FRenderHelperCurrentIndex;
          if (i >= count) break;
          const TQMT_Image_VertexTriangle_AdditionalInfos& info = FObjectTriangleList_AdditionalInfos[size_t(i)];
          for (int32_t c = 0; c < 3; ++c) SmoothCorner(info, c, FObjectTriangleList_CPU[size_t(i)].V[c]);
        }
      },
      count);
}
