/*
 * Turns a cursor position in an editor preview into a ray for hit tests and a point on the editor
 * plane. TEditorPick combines the record's matrices, viewport and pan with the cursor once, in its
 * constructor; Hit then tests handles against the stored ray, while PlanePoint goes through the
 * full projection and back. Matrices act on row vectors, so a translation sits in the fourth row.
 * Inverse has to return true before its output is read.
 */
#pragma once
// Picking in the editors' previews: row-vector matrix maths, projection to viewport pixels and
// back, and the ray-sphere probe the handles are hit with.

#include "render/core/QMT_D3D_Renderer_WarpData.h"
#include "render/foundation/QMT_D3D_Renderer_CommandManager.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"

#include <QPoint>
#include <QSize>

#include <cmath>

namespace qmt_pick {

inline TD3DXVector3 operator-(const TD3DXVector3& A, const TD3DXVector3& B) { return Vec3_Subtract(A, B); }
inline TD3DXVector3 operator+(const TD3DXVector3& A, const TD3DXVector3& B) { return Vec3_Add(A, B); }

// A then B (row vectors); Matrix_Multiply takes them the other way round.
inline TD3DXMatrix Mul(const TD3DXMatrix& A, const TD3DXMatrix& B) {
  TD3DXMatrix r;
  Matrix_Multiply(r, B, A);
  return r;
}

// General 4 x 4 inverse by cofactors; false for a singular matrix.
inline bool Inverse(const TD3DXMatrix& M, TD3DXMatrix& Out) {
  const float* m = &M.m[0][0];
  // The cofactors go into a buffer of their own and Out is written last, so Out may be M itself
  // and stays unchanged on failure.
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // First row of M times first column of the cofactors, which are not yet divided by the
  // determinant.
  const double det = double(m[0]) * inv[0] + double(m[1]) * inv[4] + double(m[2]) * inv[8] + double(m[3]) * inv[12];
  // The finite test also catches input whose products overflowed or held a NaN.
  if (det == 0 || !std::isfinite(det)) return false;
  float* o = &Out.m[0][0];
  for (int i = 0; i < 16; ++i) o[i] = float(inv[i] / det);
  return true;
}

// P through M with the perspective divide.
inline TD3DXVector3 TransformCoord(const TD3DXVector3& P, const TD3DXMatrix& M) {
  const TD3DXVector3 r = Vec3_TransformCoord(P, M);
  // The fourth component of P times M. At 0 there is nothing to divide by, and the undivided
  // result is returned.
  const double w = double(P.x) * M.m[0][3] + double(P.y) * M.m[1][3] + double(P.z) * M.m[2][3] + M.m[3][3];
  if (w == 0) return r;
  return {float(r.x / w), float(r.y / w), float(r.z / w)};
}

// Object space to viewport pixels (x, y) and depth (z).
inline TD3DXVector3 Project(const TD3DXVector3& P, const D3D12_VIEWPORT& V, const TD3DXMatrix& WorldViewProj) {
  const TD3DXVector3 n = TransformCoord(P, WorldViewProj);
  // Maps -1..1 to the viewport with y flipped, as pixels count downwards: in an 800 x 600 viewport
  // at 0, 0 the point (0.5, 0.5) lands on pixel (600, 150).
  return {V.TopLeftX + (n.x + 1) * 0.5f * V.Width, V.TopLeftY + (1 - n.y) * 0.5f * V.Height,
          V.MinDepth + n.z * (V.MaxDepth - V.MinDepth)};
}

// Undoes Project, given the inverse of the same matrix: pixel (600, 150) of 800 x 600 becomes
// (0.5, 0.5) again. Width and height must not be 0; an empty depth range yields depth 0.
inline TD3DXVector3 Unproject(const TD3DXVector3& S, const D3D12_VIEWPORT& V, const TD3DXMatrix& InverseWorldViewProj) {
  const float dz = V.MaxDepth - V.MinDepth;
  const TD3DXVector3 n{(S.x - V.TopLeftX) / V.Width * 2 - 1, 1 - (S.y - V.TopLeftY) / V.Height * 2,
                       dz != 0 ? (S.z - V.MinDepth) / dz : 0};
  return TransformCoord(n, InverseWorldViewProj);
}

// Whether the ray (Origin + t Dir, any t) meets the sphere.
inline bool SphereProbe(const TD3DXVector3& Center, float Radius, const TD3DXVector3& Origin, const TD3DXVector3& Dir) {
  const TD3DXVector3 d = Center - Origin;
  // The hit is a quadratic in t, a t² - 2 b t + c = 0, and has a real root when b² - a c is not
  // negative. Dir need not have unit length: with Origin 0, Dir (0, 0, 2), Center (3, 0, 5) and
  // Radius 3, a = 4, b = 10, c = 25, which gives exactly 0, a touch that counts as a hit.
  const double a = Vec3_Dot(Dir, Dir), b = Vec3_Dot(Dir, d), c = double(Vec3_Dot(d, d)) - double(Radius) * Radius;
  return a > 0 && b * b - a * c >= 0;
}

// Keeps V at least Limit away from zero on its own side: with Limit 0.1, 0.02 becomes 0.1 and
// -0.02 becomes -0.1. Zero itself goes to +Limit.
inline float AwayFromZero(float V, float Limit) {
  if (V >= 0 && V < Limit) return Limit;
  if (V < 0 && V > -Limit) return -Limit;
  return V;
}

// The mouse in an editor preview drawn through a render record: the pick ray through the cursor
// and the cursor's point on the editor plane. Ray is false when the view cannot be inverted.
struct TEditorPick {
  bool Ray = false;
  TD3DXVector3 Origin, Dir;
  TD3DXMatrix WorldView, Proj;
  D3D12_VIEWPORT Viewport{};
  float X = 0, Y = 0, PanX = 0, PanY = 0;

  // Client must not be empty, because its width and height are divisors below.
  TEditorPick(const TQMT_MeshDataForCommandManager& D, QPoint Pos, QSize Client) {
    const float W = float(Client.width()), H = float(Client.height());
    // The zoomed pan is a fraction of the client size: x = 100 in a width of 800 with a pan of
    // 0.25 gives 300.
    X = float(Pos.x()) + W * D.PanX_zoomed;
    Y = float(Pos.y()) + H * D.PanY_zoomed;
    PanX = D.PanX;
    PanY = D.PanY;
    Proj = D.matProj;
    Viewport = D.ViewPort;
    if (Viewport.Width <= 0 || Viewport.Height <= 0) Viewport = {0, 0, W, H, 0, 1};
    WorldView = Mul(D.matWorld, D.matView);
    TD3DXMatrix inv;
    // All that PlanePoint needs is set by now, so only the ray is missing after this return.
    if (!Inverse(WorldView, inv)) return;
    // Cursor to view space at depth 1: X = 600 of 800 gives 0.5, and a projection scale of 2 makes
    // that 0.25. The inverse's first three rows then turn the direction into object space, and its
    // fourth row is the eye point.
    const float vx = (2 * X / W - 1) / D.matProj.m[0][0], vy = -(2 * Y / H - 1) / D.matProj.m[1][1];
    Dir = {vx * inv.m[0][0] + vy * inv.m[1][0] + inv.m[2][0], vx * inv.m[0][1] + vy * inv.m[1][1] + inv.m[2][1],
           vx * inv.m[0][2] + vy * inv.m[1][2] + inv.m[2][2]};
    Origin = {inv.m[3][0], inv.m[3][1], inv.m[3][2]};
    Ray = true;
  }
  bool Hit(const TD3DXVector3& Handle, float Radius) const { return Ray && SphereProbe(Handle, Radius, Origin, Dir); }
  TD3DXVector3 PlanePoint() const {
    const TD3DXMatrix wvp = Mul(WorldView, Proj);
    TD3DXMatrix wvpInv;
    if (!Inverse(wvp, wvpInv)) return {};
    // The depth of the object-space origin stands for the plane, so the cursor is unprojected at
    // that same depth.
    const float z = Project(TD3DXVector3{}, Viewport, wvp).z;
    TD3DXVector3 q = Unproject(TD3DXVector3{X, Y, z}, Viewport, wvpInv);
    // Takes the pan out again. The signs differ because the pan was added to both pixel
    // coordinates alike, while Unproject flips y.
    q.x -= PanX;
    q.y += PanY;
    return q;
  }
};

}  // namespace qmt_pick
