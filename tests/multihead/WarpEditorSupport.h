#pragma once
// Where a point of a warp or mask shows in its editor preview: the editor record's matrices, as
// the editor view draws them.

#include "multihead/QMT_WarpConfiguration.h"

#include <QPoint>

#include <cmath>

namespace mhtest {

// A point of the editor plane in a Width x Height preview drawn through record d, pixels from
// the top left.
inline QPoint EditorPixelOf(const TQMT_MeshDataForCommandManager& d, const TD3DXVector3& P, int Width, int Height) {
  TD3DXMatrix wv, wvp;
  Matrix_Multiply(wv, d.matView, d.matWorld);  // world, then view
  Matrix_Multiply(wvp, d.matProj, wv);
  const TD3DXVector3 q = Vec3_Set(P.x + d.PanX, P.y - d.PanY, P.z);
  const TD3DXVector3 c = Vec3_TransformCoord(q, wvp);
  const float w = q.x * wvp.m[0][3] + q.y * wvp.m[1][3] + q.z * wvp.m[2][3] + wvp.m[3][3];
  const TD3DXVector3 n = Vec3_Scale(c, 1 / w);
  return {int(std::lround((n.x + 1) * 0.5f * Width - Width * d.PanX_zoomed)),
          int(std::lround((1 - n.y) * 0.5f * Height - Height * d.PanY_zoomed))};
}

// Destination-space point P of a warp in its editor preview.
inline QPoint EditorPixelOf(const TQMT_WarpConfiguration& W, const TD3DXVector3& P, int Width, int Height) {
  return EditorPixelOf(*W.Edited_WarpMeshData(), P, Width, Height);
}

}  // namespace mhtest
