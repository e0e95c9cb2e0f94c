// The warp's render records (one per view: mesh buffers, matrices, root constants, descriptor
// ranges) and its drawing onto a command manager: a head's picture through the mesh on the
// output, the editing view in the editor.
#include "multihead/QMT_WarpConfiguration.h"

#include "multihead/QMT_EditorRecord.h"
#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "multihead/QMT_SoftedgeMaskConfiguration.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Unit.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr float kDegToRad = float(M_PI / 180.0);
// At this eye distance the unit square fills the 28-degree view at scale 1.
constexpr float kEyeDistance = -2.0056801f;
constexpr float kFieldOfView = 0.488692f;

// A then B (row vectors): v * A * B.
TD3DXMatrix Mul(const TD3DXMatrix& A, const TD3DXMatrix& B) {
  TD3DXMatrix out;
  return Matrix_Multiply(out, B, A);
}

TD3DXMatrix Projection(float sx, float sy, float qx, float qy) {
  return Matrix_PerspectiveFovOffset(0.1f, 100.0f, kFieldOfView, 1.0f, sx, sy, qx, qy);
}

std::array<float, 15> Values(const TQMT_D3D_Warp_Vertex& V) {
  return {V.x, V.y, V.z, V.tu, V.tv, V.tu1, V.tv1, V.tu2, V.tv2, V.tu3, V.tv3, V.tu4, V.tv4, V.tu5, V.tv5};
}

// For every vertex whether it is, to float rounding, its grid place's affine blend of three
// corners: the mesh's plane there carries picture and ramps linearly, so any triangle of such
// vertices draws the same pixels as the cells it covers. (The software rasterizer sets up each
// of the mesh's thousands of triangles and shades the blocks along their edges once for each
// side.)
// A millionth of the picture's width is a five-hundredth of a texel at 1920 pixels.
constexpr float kPlaneTolerance = 1e-6f;

struct TPlaneTest {
  const std::vector<TQMT_D3D_Warp_Vertex>& V;
  int32_t GX, GY;
  std::array<float, 15> o, ex, ey;
  TPlaneTest(const std::vector<TQMT_D3D_Warp_Vertex>& Verts, int32_t X, int32_t Y)
      : V(Verts), GX(X), GY(Y), o(Values(V[0])), ex(Values(V[size_t(X)])), ey(Values(V[size_t(Y) * (size_t(X) + 1)])) {}
  // The plane's values at grid row I, column J (either between grid lines).
  std::array<float, 15> At(double I, double J) const {
    const double u = J / GX, v = I / GY;
    std::array<float, 15> out;
    for (size_t c = 0; c < out.size(); ++c)
      out[c] = float(o[c] + (double(ex[c]) - o[c]) * u + (double(ey[c]) - o[c]) * v);
    return out;
  }
  bool operator()(int32_t I, int32_t J) const {
    const float u = float(J) / float(GX), v = float(I) / float(GY);
    const std::array<float, 15> p = Values(V[size_t(I) * (size_t(GX) + 1) + size_t(J)]);
    for (size_t c = 0; c < p.size(); ++c) {
      const float want = o[c] + (ex[c] - o[c]) * u + (ey[c] - o[c]) * v;
      if (!(std::abs(p[c] - want) <= kPlaneTolerance * (1 + std::abs(want)))) return false;
    }
    return true;
  }
};

TQMT_D3D_Warp_Vertex Vertex(const std::array<float, 15>& A) {
  TQMT_D3D_Warp_Vertex v{};
  float* to[15] = {&v.x,   &v.y,   &v.z,   &v.tu,  &v.tv,  &v.tu1, &v.tv1, &v.tu2,
                   &v.tv2, &v.tu3, &v.tv3, &v.tu4, &v.tv4, &v.tu5, &v.tv5};
  for (size_t c = 0; c < A.size(); ++c) *to[c] = A[c];
  return v;
}

bool HasGrid(const std::vector<TQMT_D3D_Warp_Vertex>& V, int32_t GX, int32_t GY) {
  return GX > 0 && GY > 0 && V.size() >= (size_t(GX) + 1) * (size_t(GY) + 1);
}

std::vector<bool> VerticesOnPlane(const std::vector<TQMT_D3D_Warp_Vertex>& V, int32_t GX, int32_t GY) {
  if (!HasGrid(V, GX, GY)) return {};
  const TPlaneTest plane(V, GX, GY);
  std::vector<bool> on((size_t(GX) + 1) * (size_t(GY) + 1));
  for (int32_t i = 0; i <= GY; ++i)
    for (int32_t j = 0; j <= GX; ++j) on[size_t(i) * (size_t(GX) + 1) + size_t(j)] = plane(i, j);
  return on;
}

// Whether the mesh's edge lies in its corners' plane: its outline quad is then the mesh's edge,
// and the mesh, however bent inside, covers every pixel within it.
bool BorderOnPlane(const std::vector<TQMT_D3D_Warp_Vertex>& V, int32_t GX, int32_t GY) {
  if (!HasGrid(V, GX, GY)) return false;
  const TPlaneTest plane(V, GX, GY);
  for (int32_t j = 0; j <= GX; ++j)
    if (!plane(0, j) || !plane(GY, j)) return false;
  for (int32_t i = 1; i < GY; ++i)
    if (!plane(i, 0) || !plane(i, GX)) return false;
  return true;
}

// The affine function of the picture coordinate that gives every vertex's four soft-edge ramps
// (fitted at three corners, checked at every vertex) as the rows of Out; false when a ramp
// strays from it (a side's own mask warp bends it) or the picture coordinate folds. Picture and
// ramps are interpolated alike, so it then holds at every pixel too.
constexpr float kRampTolerance = 1e-5f;
bool FitRampsToPicture(const std::vector<TQMT_D3D_Warp_Vertex>& V, int32_t GX, int32_t GY, TD3DXMatrix& Out) {
  if (!HasGrid(V, GX, GY)) return false;
  const TQMT_D3D_Warp_Vertex &o = V[0], &ex = V[size_t(GX)], &ey = V[size_t(GY) * (size_t(GX) + 1)];
  const double au = double(ex.tu) - o.tu, av = double(ex.tv) - o.tv, bu = double(ey.tu) - o.tu,
               bv = double(ey.tv) - o.tv;
  const double det = au * bv - bu * av;
  if (!(std::abs(det) > 1e-12)) return false;
  auto ramps = [](const TQMT_D3D_Warp_Vertex& P) { return std::array<double, 4>{P.tu1, P.tu2, P.tu3, P.tu4}; };
  const std::array<double, 4> ro = ramps(o), rx = ramps(ex), ry = ramps(ey);
  TD3DXMatrix m;
  for (size_t k = 0; k < 4; ++k) {
    const double ds = rx[k] - ro[k], dt = ry[k] - ro[k];
    const double cu = (ds * bv - dt * av) / det, cv = (dt * au - ds * bu) / det;
    m.m[0][k] = float(cu);
    m.m[1][k] = float(cv);
    m.m[2][k] = float(ro[k] - cu * o.tu - cv * o.tv);
  }
  const size_t n = (size_t(GX) + 1) * (size_t(GY) + 1);
  for (size_t i = 0; i < n; ++i) {
    const std::array<double, 4> r = ramps(V[i]);
    for (size_t k = 0; k < 4; ++k) {
      const double want = double(m.m[0][k]) * V[i].tu + double(m.m[1][k]) * V[i].tv + m.m[2][k];
      if (!(std::abs(want - r[k]) <= kRampTolerance * (1 + std::abs(r[k])))) return false;
    }
  }
  Out = m;
  return true;
}

// The triangles to draw for a mesh only partly in its corners' plane: the cells of the smallest
// block of rows and columns holding every bent cell, and the plane around it as long strips a
// cell wide that meet the block cell by cell. Neighbours share all the vertices of a common edge
// (no T-junction, no crack). Empty when the mesh is all bent or all plane. Then, for reading
// the block through its maps, the plane around it as the eight rectangles the block's rows and
// columns cut it into (edges only with each other and the block's rectangle), and the block's
// rectangle: two triangles each. Last a band inside the rectangle's edge, its four inner corners
// the vertices after the grid's (Band, grid rows and columns): drawn under the cells, it gives
// the rectangle's value to any pixel on its edge that the cells' border, collinear but of other
// vertices, leaves; the cells cover everything within it (their border is the rectangle's).
// Then the mesh's outline less the band's inner rectangle as eight triangles: the plane around
// the block and the band in one, for a block whose cells stay within its rectangle.
struct TReducedMesh {
  std::vector<int32_t> Indices;  // the cells, the strips around them, the rectangles, band, frame
  size_t BlockCount = 0, AroundCount = 0, AroundPlaneCount = 0;
  std::array<std::pair<double, double>, 4> Band{};
  int32_t I0 = 0, I1 = 0, J0 = 0, J1 = 0;  // the block's first and last rows and columns of cells
};
constexpr uint32_t kBandIndexes = 24, kFrameIndexes = 24;
TReducedMesh ReducedMeshIndices(const std::vector<bool>& On, int32_t GX, int32_t GY) {
  const int32_t row = GX + 1;
  auto at = [&](int32_t i, int32_t j) { return i * row + j; };
  int32_t i0 = GY, i1 = -1, j0 = GX, j1 = -1;
  for (int32_t i = 0; i < GY; ++i)
    for (int32_t j = 0; j < GX; ++j)
      if (!(On[size_t(at(i, j))] && On[size_t(at(i, j + 1))] && On[size_t(at(i + 1, j))] &&
            On[size_t(at(i + 1, j + 1))])) {
        i0 = std::min(i0, i);
        i1 = std::max(i1, i);
        j0 = std::min(j0, j);
        j1 = std::max(j1, j);
      }
  if (i1 < 0) return {};
  // Worth it only when the plane around the block is a good part of the mesh.
  if (int64_t(i1 - i0 + 1) * (j1 - j0 + 1) * 10 > int64_t(GX) * GY * 8) return {};
  TReducedMesh r;
  r.I0 = i0, r.I1 = i1, r.J0 = j0, r.J1 = j1;
  std::vector<int32_t>& out = r.Indices;
  out.reserve(size_t(6 * (i1 - i0 + 1) * (j1 - j0 + 1) + 6 * (GX + GY) + 12 + 54));
  // Each triangle in the cells' turning sense (grid space: column right, row down).
  struct TCorner {
    int32_t Index;
    double I, J;
  };
  auto corner = [&](std::pair<int32_t, int32_t> P) {
    return TCorner{at(P.first, P.second), double(P.first), double(P.second)};
  };
  auto triAt = [&](TCorner A, TCorner B, TCorner C) {
    const double cross = (B.J - A.J) * (C.I - A.I) - (B.I - A.I) * (C.J - A.J);
    if (cross == 0) return;
    if (cross < 0) std::swap(B, C);
    for (const TCorner& c : {A, B, C}) out.push_back(c.Index);
  };
  auto tri = [&](std::pair<int32_t, int32_t> A, std::pair<int32_t, int32_t> B,
                 std::pair<int32_t, int32_t> C) { triAt(corner(A), corner(B), corner(C)); };
  for (int32_t i = i0; i <= i1; ++i)
    for (int32_t j = j0; j <= j1; ++j) {
      tri({i + 1, j}, {i, j}, {i, j + 1});
      tri({i + 1, j}, {i, j + 1}, {i + 1, j + 1});
    }
  r.BlockCount = out.size();
  // The plane's rectangle of grid rows R0..R1 and columns C0..C1 as two triangles.
  auto quad = [&](int32_t R0, int32_t C0, int32_t R1, int32_t C1) {
    if (R1 <= R0 || C1 <= C0) return;
    tri({R1, C0}, {R0, C0}, {R0, C1});
    tri({R1, C0}, {R0, C1}, {R1, C1});
  };
  // Above and below the block: a rectangle each side of it and one column-wide strip on each of
  // its columns; left and right of it: one row-wide strip on each of its rows.
  for (const auto& [r0, r1] : {std::pair{0, i0}, std::pair{i1 + 1, GY}}) {
    quad(r0, 0, r1, j0);
    for (int32_t j = j0; j <= j1; ++j) quad(r0, j, r1, j + 1);
    quad(r0, j1 + 1, r1, GX);
  }
  for (int32_t i = i0; i <= i1; ++i) {
    quad(i, 0, i + 1, j0);
    quad(i, j1 + 1, i + 1, GX);
  }
  r.AroundCount = out.size() - r.BlockCount;
  const int32_t rows[4] = {0, i0, i1 + 1, GY}, cols[4] = {0, j0, j1 + 1, GX};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      if (a != 1 || b != 1) quad(rows[a], cols[b], rows[a + 1], cols[b + 1]);
  r.AroundPlaneCount = out.size() - r.BlockCount - r.AroundCount;
  quad(i0, j0, i1 + 1, j1 + 1);
  // The band a cell wide, narrower on a block of fewer than three cells a side.
  const double dr = std::min(1.0, (i1 - i0 + 1) / 3.0), dc = std::min(1.0, (j1 - j0 + 1) / 3.0);
  const int32_t base = row * (GY + 1);
  const TCorner outer[4] = {corner({i0, j0}), corner({i0, j1 + 1}), corner({i1 + 1, j1 + 1}),
                            corner({i1 + 1, j0})};
  TCorner inner[4] = {{base, i0 + dr, j0 + dc},
                      {base + 1, i0 + dr, j1 + 1 - dc},
                      {base + 2, i1 + 1 - dr, j1 + 1 - dc},
                      {base + 3, i1 + 1 - dr, j0 + dc}};
  for (int k = 0; k < 4; ++k) {
    r.Band[size_t(k)] = {inner[k].I, inner[k].J};
    const int n = (k + 1) % 4;
    triAt(outer[k], outer[n], inner[n]);
    triAt(outer[k], inner[n], inner[k]);
  }
  const TCorner head[4] = {corner({0, 0}), corner({0, GX}), corner({GY, GX}), corner({GY, 0})};
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4;
    triAt(head[k], head[n], inner[n]);
    triAt(head[k], inner[n], inner[k]);
  }
  return r;
}

// Whether every vertex of the block lies within its rectangle (to float rounding, in the mesh's
// plane): its cells then cover nothing beyond it, and the plane around it may go under them.
bool BlockWithinRectangle(const std::vector<TQMT_D3D_Warp_Vertex>& V, int32_t GX, const TReducedMesh& B) {
  const auto at = [&](int32_t I, int32_t J) -> const TQMT_D3D_Warp_Vertex& {
    return V[size_t(I) * (size_t(GX) + 1) + size_t(J)];
  };
  const TQMT_D3D_Warp_Vertex* c[4] = {&at(B.I0, B.J0), &at(B.I0, B.J1 + 1), &at(B.I1 + 1, B.J1 + 1),
                                      &at(B.I1 + 1, B.J0)};
  double turn = 0;
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4, nn = (k + 2) % 4;
    turn += (double(c[n]->x) - c[k]->x) * (double(c[nn]->y) - c[n]->y) -
            (double(c[n]->y) - c[k]->y) * (double(c[nn]->x) - c[n]->x);
  }
  if (turn == 0) return false;
  const double sign = turn > 0 ? 1 : -1;
  for (int32_t i = B.I0; i <= B.I1 + 1; ++i)
    for (int32_t j = B.J0; j <= B.J1 + 1; ++j) {
      const TQMT_D3D_Warp_Vertex& p = at(i, j);
      for (int k = 0; k < 4; ++k) {
        const TQMT_D3D_Warp_Vertex &a = *c[k], &b = *c[(k + 1) % 4];
        const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
        const double cross = ex * (double(p.y) - a.y) - ey * (double(p.x) - a.x);
        if (sign * cross < -kPlaneTolerance * (std::abs(ex) + std::abs(ey))) return false;
      }
    }
  return true;
}

// N of the record's vertices in target pixels; false when one is no vertex or the matrix clips
// it (the drawn shape is then another).
template <size_t N>
bool VerticesInPixels(const TQMT_MeshDataForCommandManager& D, const D3D12_VIEWPORT& Vp,
                      const std::array<int32_t, N>& Which, double (&Px)[N], double (&Py)[N]) {
  const std::vector<TQMT_D3D_Warp_Vertex>& verts = D.VertexBufferFromMeshTriangleList_Warp;
  const TD3DXMatrix& m = D.ConstantbufferRootSig.mWorldViewProj;
  for (size_t k = 0; k < N; ++k) {
    if (Which[k] < 0 || size_t(Which[k]) >= verts.size()) return false;
    const TQMT_D3D_Warp_Vertex& v = verts[size_t(Which[k])];
    const double cx = double(v.x) * m.m[0][0] + double(v.y) * m.m[1][0] + double(v.z) * m.m[2][0] + m.m[3][0];
    const double cy = double(v.x) * m.m[0][1] + double(v.y) * m.m[1][1] + double(v.z) * m.m[2][1] + m.m[3][1];
    const double cz = double(v.x) * m.m[0][2] + double(v.y) * m.m[1][2] + double(v.z) * m.m[2][2] + m.m[3][2];
    const double cw = double(v.x) * m.m[0][3] + double(v.y) * m.m[1][3] + double(v.z) * m.m[2][3] + m.m[3][3];
    if (!(cw > 1e-6) || cz < 0 || cz > cw) return false;
    Px[k] = Vp.TopLeftX + (cx / cw + 1) * Vp.Width / 2;
    Py[k] = Vp.TopLeftY + (1 - cy / cw) * Vp.Height / 2;
  }
  return true;
}

D3D12_RECT ViewportArea(const D3D12_VIEWPORT& Vp) {
  return D3D12_RECT{int32_t(Vp.TopLeftX), int32_t(Vp.TopLeftY), int32_t(Vp.TopLeftX + Vp.Width),
                    int32_t(Vp.TopLeftY + Vp.Height)};
}

// The pixels of the head around its bent block's rectangle, a pixel beyond it; the whole head
// when the rectangle is not all on the target.
D3D12_RECT BlockBox(const TQMT_MeshDataForCommandManager& D, const D3D12_VIEWPORT& Vp) {
  const D3D12_RECT area = ViewportArea(Vp);
  const std::vector<int32_t>& idx = D.IndexBufferFromMeshList;
  const size_t r = size_t(D.MeshFromBezierScreenNumIndexex) + 6 + D.MeshBlockNumIndexes + D.MeshAroundNumIndexes +
                   D.MeshAroundPlaneNumIndexes;
  double px[6], py[6];
  if (idx.size() < r + 6 ||
      !VerticesInPixels<6>(D, Vp, {idx[r], idx[r + 1], idx[r + 2], idx[r + 3], idx[r + 4], idx[r + 5]}, px, py))
    return area;
  const auto [x0, x1] = std::minmax_element(px, px + 6);
  const auto [y0, y1] = std::minmax_element(py, py + 6);
  D3D12_RECT box{int32_t(std::floor(*x0)) - 1, int32_t(std::floor(*y0)) - 1, int32_t(std::ceil(*x1)) + 1,
                 int32_t(std::ceil(*y1)) + 1};
  box.left = std::clamp(box.left, area.left, area.right);
  box.right = std::clamp(box.right, area.left, area.right);
  box.top = std::clamp(box.top, area.top, area.bottom);
  box.bottom = std::clamp(box.bottom, area.top, area.bottom);
  return box;
}

// The head's area (whole pixels of the viewport) less an axis-aligned rectangle whose pixels
// the record's mesh covers by a pixel or more: up to four strips. A mesh bent only inside its
// edge covers all its outline does (every pixel within a closed mesh's edge is drawn at least
// once). The whole area when the mesh's edge leaves its plane, the outline leaves the depth
// range or folds, or no such rectangle is found.
std::vector<D3D12_RECT> UncoveredStrips(const TQMT_MeshDataForCommandManager& D, const D3D12_VIEWPORT& Vp, int32_t GX,
                                        int32_t GY) {
  const D3D12_RECT area = ViewportArea(Vp);
  const std::vector<D3D12_RECT> whole{area};
  const std::vector<TQMT_D3D_Warp_Vertex>& verts = D.VertexBufferFromMeshTriangleList_Warp;
  const std::vector<int32_t>& idx = D.IndexBufferFromMeshList;
  const size_t q = D.MeshFromBezierScreenNumIndexex;
  if (idx.size() < q + 6 || q != size_t(6) * size_t(std::max(GX, 0)) * size_t(std::max(GY, 0))) return whole;
  if (!D.MeshFromBezierScreenIsPlane && !BorderOnPlane(verts, GX, GY)) return whole;
  // The outline quad's corners in target pixels, in order around it.
  double px[4], py[4];
  if (!VerticesInPixels<4>(D, Vp, {idx[q + 1], idx[q + 2], idx[q + 5], idx[q]}, px, py)) return whole;
  double turn[4];
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4, nn = (k + 2) % 4;
    turn[k] = (px[n] - px[k]) * (py[nn] - py[n]) - (py[n] - py[k]) * (px[nn] - px[n]);
  }
  const double sign = turn[0] > 0 ? 1 : -1;
  for (double t : turn)
    if (!(t * sign > 0)) return whole;  // not convex
  auto inside = [&](double X, double Y) {
    for (int k = 0; k < 4; ++k) {
      const int n = (k + 1) % 4;
      const double ex = px[n] - px[k], ey = py[n] - py[k], len = std::hypot(ex, ey);
      if (!(len > 0) || sign * (ex * (Y - py[k]) - ey * (X - px[k])) / len < 1.0) return false;
    }
    return true;
  };
  double xs[4] = {px[0], px[1], px[2], px[3]}, ys[4] = {py[0], py[1], py[2], py[3]};
  std::sort(xs, xs + 4);
  std::sort(ys, ys + 4);
  // The second-outermost corners bound the rectangle of a quad near to one; shrunk toward its
  // middle until its outer pixel centres lie inside.
  double x0 = std::max<double>(xs[1], area.left), x1 = std::min<double>(xs[2], area.right);
  double y0 = std::max<double>(ys[1], area.top), y1 = std::min<double>(ys[2], area.bottom);
  for (int attempt = 0; attempt < 8; ++attempt) {
    D3D12_RECT in{};
    in.left = int32_t(std::ceil(x0));
    in.top = int32_t(std::ceil(y0));
    in.right = int32_t(std::floor(x1));
    in.bottom = int32_t(std::floor(y1));
    if (in.right <= in.left || in.bottom <= in.top) return whole;
    const double l = in.left + 0.5, r = in.right - 0.5, t = in.top + 0.5, b = in.bottom - 0.5;
    if (inside(l, t) && inside(r, t) && inside(r, b) && inside(l, b)) {
      std::vector<D3D12_RECT> strips;
      auto add = [&](int32_t L, int32_t T, int32_t R, int32_t B) {
        if (R > L && B > T) strips.push_back(D3D12_RECT{L, T, R, B});
      };
      add(area.left, area.top, area.right, in.top);
      add(area.left, in.bottom, area.right, area.bottom);
      add(area.left, in.top, in.left, in.bottom);
      add(in.right, in.top, area.right, in.bottom);
      return strips;
    }
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, w = (x1 - x0) * 0.45, h = (y1 - y0) * 0.45;
    x0 = cx - w;
    x1 = cx + w;
    y0 = cy - h;
    y1 = cy + h;
  }
  return whole;
}

// The target pixels outside which no ramp of a side in Used is below its mask's last texel
// centre (from there on the filtered read gives that texel alone, 1): the box of every cell with
// a corner whose ramp is not clearly past that centre, two pixels beyond (a 2x2 block of pixels
// takes its sample's gradients from its neighbours). Empty when no such corner is found, the
// whole head when one such cell leaves the depth range. A cell whose corners sit at 1 is outside.
constexpr float kWholeRamp = 1 - 0.25f / float(TQMT_SoftedgeMaskConfiguration::kTextureWidth);
D3D12_RECT FadedBox(const TQMT_MeshDataForCommandManager& D, const D3D12_VIEWPORT& Vp, int32_t GX, int32_t GY,
                    const std::array<bool, 4>& Used) {
  const D3D12_RECT area = ViewportArea(Vp);
  const std::vector<TQMT_D3D_Warp_Vertex>& V = D.VertexBufferFromMeshTriangleList_Warp;
  if (!HasGrid(V, GX, GY)) return area;
  const size_t row = size_t(GX) + 1;
  std::vector<bool> low(row * (size_t(GY) + 1));
  bool any = false;
  for (size_t n = 0; n < low.size(); ++n) {
    const std::array<float, 4> ramps{V[n].tu1, V[n].tu2, V[n].tu3, V[n].tu4};
    for (size_t k = 0; k < 4; ++k)
      if (Used[k] && !(ramps[k] >= kWholeRamp)) low[n] = true;
    any = any || low[n];
  }
  if (!any) return D3D12_RECT{area.left, area.top, area.left, area.top};
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  // A corner of a cell with a low corner is one of a low corner's eight neighbours.
  for (int32_t i = 0; i <= GY; ++i)
    for (int32_t j = 0; j <= GX; ++j) {
      bool near = false;
      for (int32_t a = std::max(i - 1, 0); a <= std::min(i + 1, GY) && !near; ++a)
        for (int32_t b = std::max(j - 1, 0); b <= std::min(j + 1, GX) && !near; ++b)
          near = low[size_t(a) * row + size_t(b)];
      if (!near) continue;
      double px[1], py[1];
      if (!VerticesInPixels<1>(D, Vp, {int32_t(size_t(i) * row + size_t(j))}, px, py)) return area;
      x0 = std::min(x0, px[0]);
      x1 = std::max(x1, px[0]);
      y0 = std::min(y0, py[0]);
      y1 = std::max(y1, py[0]);
    }
  auto clamp = [](double X, int32_t Lo, int32_t Hi) {
    return int32_t(std::clamp(X, double(Lo), double(Hi)));
  };
  return D3D12_RECT{clamp(std::floor(x0) - 2, area.left, area.right), clamp(std::floor(y0) - 2, area.top, area.bottom),
                    clamp(std::ceil(x1) + 2, area.left, area.right), clamp(std::ceil(y1) + 2, area.top, area.bottom)};
}

}  // namespace

QString TQMT_WarpConfiguration::MeshKey(const TQMT_D3D12_Renderer_CommandManager* CmdManager, int32_t HeadID,
                                        bool FullStateRender) {
  return QString::number(quintptr(CmdManager)) + QLatin1Char('@') + QString::number(HeadID) +
         QString::number(FullStateRender ? -1 : 0);
}

PQMT_MeshDataForCommandManager TQMT_WarpConfiguration::FindMeshData(const QString& Key) {
  std::scoped_lock lock(FWarpRenderMeshes_CS);
  auto it = FWarpRenderMeshes.find(Key.toLower());
  return it == FWarpRenderMeshes.end() ? nullptr : it->second.get();
}

int32_t TQMT_WarpConfiguration::MeshDataCount() {
  std::scoped_lock lock(FWarpRenderMeshes_CS);
  return int32_t(FWarpRenderMeshes.size());
}

void TQMT_WarpConfiguration::ReleaseRecord(TQMT_MeshDataForCommandManager* D) {
  if (D == FEdited_WarpMeshData) {
    FEdited_WarpMeshData = nullptr;
    FEdited_WarpPoint = FSelected_WarpPoint = nullptr;
  }
  D->Finalize();
}

void TQMT_WarpConfiguration::ResetDelete(TQMT_D3D12_Renderer_CommandManager* CmdManager, int32_t HeadID,
                                         bool FullStateRender) {
  std::scoped_lock lock(FWarpRenderMeshes_CS);
  FLastMesh = {};
  if (CmdManager) {
    auto it = FWarpRenderMeshes.find(MeshKey(CmdManager, std::max(HeadID, 0), FullStateRender).toLower());
    if (it == FWarpRenderMeshes.end()) return;
    ReleaseRecord(it->second.get());
    FWarpRenderMeshes.erase(it);
    return;
  }
  for (auto& [key, d] : FWarpRenderMeshes) ReleaseRecord(d.get());
  FWarpRenderMeshes.clear();
  FEdited_WarpMeshData = nullptr;
  FSelected_WarpPoint = FEdited_WarpPoint = nullptr;
}

void TQMT_WarpConfiguration::ComputeMatrices(TQMT_MeshDataForCommandManager& D, bool FullStateRender) {
  auto keystone = [&] {
    TD3DXMatrix w = Matrix_Identity();
    const float kx = FWarpView_KeyStoneX * kDegToRad, ky = FWarpView_KeyStoneY * kDegToRad,
                kz = FWarpView_KeyStoneZ * kDegToRad;
    const float py = FWarpView_KeyStoneX < 0 ? 0.5f : FWarpView_KeyStoneX > 0 ? -0.5f : 0.0f;
    const float px = FWarpView_KeyStoneY < 0 ? -0.5f : FWarpView_KeyStoneY > 0 ? 0.5f : 0.0f;
    if (kz != 0) w = Mul(w, Matrix_RotationZ(-kz));
    if (px != 0 || py != 0) w = Mul(w, Matrix_Translation(-px, -py, 0));
    if (kx != 0) w = Mul(w, Matrix_RotationX(kx));
    if (ky != 0) w = Mul(w, Matrix_RotationY(ky));
    if (px != 0 || py != 0) w = Mul(w, Matrix_Translation(px, py, 0));
    return w;
  };
  const float Zw = FWarpView_Zoom, S = FWarpView_Stretch;
  D.matView = Matrix_LookAt(Vec3_Set(0, 0, kEyeDistance), Vec3_Set(0, 0, 0), Vec3_Set(0, 1, 0), 0);
  if (!FullStateRender) {
    const float zx = S < 0 ? Zw : Zw + S, zy = S < 0 ? Zw - S : Zw;
    D.matWorld = keystone();
    D.matProj = Projection(zx, zy, FWarpView_PanX * zx, FWarpView_PanY * zy);
    D.ConstantbufferRootSig.cColor = {1, 1, 1, 1};
  } else {
    D.matWorld = FPreview_WarpView ? keystone() : Matrix_Identity();
    auto awayFromZero = [](float& Z, float Limit) {
      if (Z >= 0 && Z < Limit) Z = Limit;
      else if (Z < 0 && Z > -Limit) Z = -Limit;
    };
    if (FPreview_WarpView) awayFromZero(FWarpView_Zoom, 0.1f);
    if (FPreview_EditorView) awayFromZero(FEditorView_Zoom, 0.0001f);
    const float zw = FWarpView_Zoom;
    const float zx = S < 0 ? zw : zw + S, zy = S < 0 ? zw - S : zw;
    const float E = FEditorView_Zoom * 0.9f;
    D.matProjEditorOnly = FPreview_EditorView ? Projection(E, E, FEditorView_PanX * E, FEditorView_PanY * E)
                                              : Projection(0.9f, 0.9f, 0, 0);
    const float Ze = FEditorView_Zoom, ex = FEditorView_PanX, ey = FEditorView_PanY, wx = FWarpView_PanX,
                wy = FWarpView_PanY;
    float sx = 0.9f, sy = 0.9f;
    if (FPreview_WarpView && FPreview_EditorView) {
      sx = 0.9f * zx * Ze;
      sy = 0.9f * zy * Ze;
      D.PanX_zoomed = 0.9f * (wx * zx * Ze + ex * Ze);
      D.PanY_zoomed = 0.9f * (wy * zy * Ze + ey * Ze);
      D.PanX = ex / zx + wx;
      D.PanY = ey / zy + wy;
    } else if (FPreview_WarpView) {
      sx = 0.9f * zx;
      sy = 0.9f * zy;
      D.PanX_zoomed = wx * sx;
      D.PanY_zoomed = wy * sy;
      D.PanX = wx;
      D.PanY = wy;
    } else if (FPreview_EditorView) {
      sx = sy = 0.9f * Ze;
      D.PanX_zoomed = ex * sx;
      D.PanY_zoomed = ey * sy;
      D.PanX = ex;
      D.PanY = ey;
    } else {
      D.PanX_zoomed = D.PanY_zoomed = D.PanX = D.PanY = 0;
    }
    D.matProj = Projection(sx, sy, D.PanX_zoomed, D.PanY_zoomed);
    D.ConstantbufferRootSig.cColor = {0.75f, 0.75f, 0.75f, 0.5f};
  }
  D.ConstantbufferRootSig.mWorldViewProj = Mul(Mul(D.matWorld, D.matView), D.matProj);
}

bool TQMT_WarpConfiguration::RebuildMesh(TQMT_MeshDataForCommandManager& D, int32_t HeadID, bool FullStateRender,
                                         bool& Unchanged) {
  TQMT_D3D_Renderer* r = Renderer();
  Unchanged = false;
  D.RenderTargetStateBlock.reset();
  D.MeshFromBezierScreen.reset();
  PrepareRecordResources(r, D, Name());
  CalculateWarpPoints();
  const int32_t GX = FGridResolutionX, GY = FGridResolutionY;
  const uint32_t count = uint32_t((GX + 1) * (GY + 1));
  std::vector<TQMT_D3D_Warp_Vertex> fresh(count);
  CalcWarpVerticesForGrid(GX, GY, FullStateRender, fresh);
  TQMT_MultiAdapterPresentationConfiguration_Preset* preset = FAssigned_Manager ? FAssigned_Manager->RenderedPreset() : nullptr;
  if (preset && HeadID >= 0 && HeadID < preset->GetAdaptersCount()) CalcSoftedgeCoordsForGrid(HeadID, GX, GY, fresh);
  std::vector<TQMT_D3D_Warp_Vertex>& verts = D.VertexBufferFromMeshTriangleList_Warp;
  // A layout run (the masks switched on or off, say) asks every warp for its meshes again; one
  // that comes out the same keeps its buffers and its map.
  const bool uploaded = D.VertexBufferFromMesh.Resource() && D.IndexBufferFromMesh.Resource() &&
                        (!FullStateRender || D.IndexBufferFromMesh_Lines.Resource());
  if (uploaded && count == D.MeshFromBezierScreenNumVertexes && verts.size() >= count &&
      D.MeshFromBezierScreenNumIndexex == uint32_t(6 * GX * GY) && !D.IndexBufferFromMeshList.empty() &&
      std::memcmp(fresh.data(), verts.data(), count * sizeof(TQMT_D3D_Warp_Vertex)) == 0) {
    Unchanged = true;
    return true;
  }
  D.MeshFromBezierScreenNumVertexes = count;
  D.MeshFromBezierScreenNumIndexex = uint32_t(6 * GX * GY);
  verts.resize(count);
  std::copy(fresh.begin(), fresh.end(), verts.begin());
  std::vector<int32_t>& idx = D.IndexBufferFromMeshList;
  idx.resize(D.MeshFromBezierScreenNumIndexex + 6);
  size_t k = 0;
  for (int32_t i = 0; i < GY; ++i)
    for (int32_t j = 0; j < GX; ++j) {
      const int32_t v = i * (GX + 1) + j;
      for (int32_t n : {v + GX + 1, v, v + 1, v + GX + 1, v + 1, v + GX + 2}) idx[k++] = n;
    }
  // After the mesh: its outline quad, in the cells' winding.
  const int32_t bottom = GY * (GX + 1);
  for (int32_t n : {bottom, 0, GX, bottom, GX, bottom + GX}) idx[k++] = n;
  // After the outline quad: the bent part's cells and the plane around them in strips,
  // when that pays (the draw takes them from there; see DrawMesh).
  const std::vector<bool> on = VerticesOnPlane(verts, GX, GY);
  D.MeshFromBezierScreenIsPlane = !on.empty() && std::all_of(on.begin(), on.end(), [](bool B) { return B; });
  D.MeshBlockNumIndexes = D.MeshAroundNumIndexes = D.MeshAroundPlaneNumIndexes = 0;
  D.MeshBlockWithinRectangle = false;
  D.RampsFromPicture = !D.MeshFromBezierScreenIsPlane && FitRampsToPicture(verts, GX, GY, D.PictureToRamps);
  if (!on.empty() && !D.MeshFromBezierScreenIsPlane) {
    const TReducedMesh reduced = ReducedMeshIndices(on, GX, GY);
    idx.insert(idx.end(), reduced.Indices.begin(), reduced.Indices.end());
    D.MeshBlockNumIndexes = uint32_t(reduced.BlockCount);
    D.MeshAroundNumIndexes = uint32_t(reduced.AroundCount);
    D.MeshAroundPlaneNumIndexes = uint32_t(reduced.AroundPlaneCount);
    if (!reduced.Indices.empty()) {
      const TPlaneTest plane(verts, GX, GY);
      for (const auto& [i, j] : reduced.Band) verts.push_back(Vertex(plane.At(i, j)));
      D.MeshBlockWithinRectangle = BlockWithinRectangle(verts, GX, reduced);
    }
  }
  D.MeshFromBezierScreenVertexbufferSize = uint32_t(verts.size() * sizeof(TQMT_D3D_Warp_Vertex));
  D.MeshFromBezierScreenIndexbufferSize = uint32_t(idx.size() * 4);
  if (!r || !r->FD3D12_Device) return true;  // CPU only: no device to upload to
  const HRESULT vb = r->D3D12_CreateOrUpdate_VertexBuffer_WaitFor(
      Name() + QStringLiteral(".VertexBufferFromMesh"), D.VertexBufferFromMesh,
      int32_t(D.MeshFromBezierScreenVertexbufferSize), int32_t(sizeof(TQMT_D3D_Warp_Vertex)), verts.data(),
      D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, nullptr, false, nullptr, false);
  DXCheckResult(vb, false, false, Name() + QStringLiteral(".VertexBufferFromMesh"));
  const HRESULT ib = r->D3D12_CreateOrUpdate_IndexBuffer_WaitFor(
      Name() + QStringLiteral(".IndexBufferFromMesh"), D.IndexBufferFromMesh, int32_t(D.MeshFromBezierScreenIndexbufferSize),
      idx.data(), D3D12_RESOURCE_STATE_INDEX_BUFFER, nullptr, nullptr);
  DXCheckResult(ib, false, false, Name() + QStringLiteral(".IndexBufferFromMesh"));
  if (!FullStateRender) return SUCCEEDED(vb) && SUCCEEDED(ib);
  // The grid as lines: the rasterizer's wireframe mode splits every triangle on the CPU, one
  // thread, which cost the editor's preview most of its paint. Same edges, same pixels.
  std::vector<int32_t> lines;
  lines.reserve(size_t(D.MeshFromBezierScreenNumIndexex) * 2);
  for (size_t t = 0; t + 2 < size_t(D.MeshFromBezierScreenNumIndexex); t += 3)
    for (int32_t n : {idx[t], idx[t + 1], idx[t + 1], idx[t + 2], idx[t + 2], idx[t]}) lines.push_back(n);
  D.MeshFromBezierScreenNumLineIndexes = uint32_t(lines.size());
  const HRESULT lb = r->D3D12_CreateOrUpdate_IndexBuffer_WaitFor(
      Name() + QStringLiteral(".IndexBufferFromMesh_Lines"), D.IndexBufferFromMesh_Lines, int32_t(lines.size() * 4),
      lines.data(), D3D12_RESOURCE_STATE_INDEX_BUFFER, nullptr, nullptr);
  DXCheckResult(lb, false, false, Name() + QStringLiteral(".IndexBufferFromMesh_Lines"));
  return SUCCEEDED(vb) && SUCCEEDED(ib) && SUCCEEDED(lb);
}

PQMT_MeshDataForCommandManager TQMT_WarpConfiguration::Prepare_Rendering(TQMT_D3D12_Renderer_CommandManager* CmdManager,
                                                                         int32_t HeadID, bool FullStateRender) {
  if (!CmdManager) return nullptr;
  TRenderingLock rendering = LockRendering();
  if (!rendering) return nullptr;
  std::scoped_lock lock(FWarpRenderMeshes_CS);
  if (!FLastMesh.Data || FLastMesh.CmdManager != CmdManager || FLastMesh.HeadID != HeadID ||
      FLastMesh.FullStateRender != FullStateRender) {
    std::unique_ptr<TQMT_MeshDataForCommandManager>& slot =
        FWarpRenderMeshes[MeshKey(CmdManager, HeadID, FullStateRender).toLower()];
    if (!slot) {
      slot = std::make_unique<TQMT_MeshDataForCommandManager>();
      ClearBezierScreenRenderData(*slot);
      slot->NeedsPrepare = true;
    }
    FLastMesh = {CmdManager, HeadID, FullStateRender, slot.get()};
  }
  TQMT_MeshDataForCommandManager& D = *FLastMesh.Data;
  bool rebuild = D.NeedsPrepare;
  D.NeedsPrepare = false;
  if (FullStateRender) FEdited_WarpMeshData = &D;
  D3D12_VIEWPORT vp{};
  if (CmdManager->CommandList()) CmdManager->Renderer_CommandList().GetViewport12(vp);
  if (std::memcmp(&vp, &D.ViewPort, sizeof vp) != 0) {
    // The editor target follows the new size at the next editor paint, in its slot.
    D.ViewPort = vp;
    rebuild = true;
  }
  TQMT_D3D_Renderer* r = Renderer();
  const bool needsBuffer = r && r->FD3D12_Device && !D.VertexBufferFromMesh.Resource();
  bool unchanged = false;
  if (rebuild || needsBuffer || D.IndexBufferFromMeshList.empty()) {
    try {
      if (!RebuildMesh(D, HeadID, FullStateRender, unchanged)) throw std::runtime_error("mesh buffers not created");
    } catch (const std::exception& e) {
      RendererLog(QStringLiteral("TQMT_WarpConfiguration.Prepare exception: ") + QString::fromUtf8(e.what()));
      D.Finalize();
      D.Initialize();
      D.NeedsPrepare = true;
      return nullptr;
    }
    rebuild = true;
  }
  if (rebuild || D.NeedsUpdateState || FullStateRender != D.mFullStateRender) {
    D.mFullStateRender = FullStateRender;
    D.RenderTargetStateBlock.reset();
    D.NeedsUpdateState = false;
    const TD3DXMatrix drawn = D.ConstantbufferRootSig.mWorldViewProj;
    ComputeMatrices(D, FullStateRender);
    // The map holds the mesh through its matrix at the head's size (which its drawing checks).
    D.WarpMapCurrent = D.WarpMapCurrent && unchanged &&
                       std::memcmp(&drawn, &D.ConstantbufferRootSig.mWorldViewProj, sizeof drawn) == 0;
  }
  return &D;
}

// ---------------------------------------------------------------- drawing

namespace {

// Parts of the record's triangle list: the whole mesh as drawn (the outline of a plane; a bent
// block's cells and the strips around them), the block's cells, the plane around the block in
// eight rectangles, the block's rectangle, the band inside its edge.
enum TMeshPart { mpMesh, mpBlock, mpAroundPlane, mpBlockRectangle, mpBlockBand, mpFrame };

// A part of the mesh's triangles, or with Lines the line list of their edges.
void DrawMesh(TQMT_D3D12_Renderer_CommandManager* M, TQMT_MeshDataForCommandManager& D, bool Lines = false,
              TMeshPart Part = mpMesh) {
  TQMT_Renderer_D3D12_Resource* vb = D.VertexBufferFromMesh.Resource();
  TQMT_Renderer_D3D12_Resource* ib = (Lines ? D.IndexBufferFromMesh_Lines : D.IndexBufferFromMesh).Resource();
  if (!vb || !vb->GPUResource || !ib || !ib->GPUResource) return;
  const uint32_t after = D.MeshFromBezierScreenNumIndexex + 6;
  const uint32_t block = D.MeshBlockNumIndexes, around = D.MeshAroundNumIndexes;
  uint32_t first = 0, count = D.MeshFromBezierScreenNumIndexex;
  if (Lines) {
    count = D.MeshFromBezierScreenNumLineIndexes;
  } else if (D.MeshFromBezierScreenIsPlane) {
    first = after - 6, count = 6;
  } else if (block > 0) {
    const uint32_t plane = after + block + around;
    switch (Part) {
      case mpMesh: first = after, count = block + around; break;
      case mpBlock: first = after, count = block; break;
      case mpAroundPlane: first = plane, count = D.MeshAroundPlaneNumIndexes; break;
      case mpBlockRectangle: first = plane + D.MeshAroundPlaneNumIndexes, count = 6; break;
      case mpBlockBand:
        first = plane + D.MeshAroundPlaneNumIndexes + 6, count = kBandIndexes;
        break;
      case mpFrame:
        first = plane + D.MeshAroundPlaneNumIndexes + 6 + kBandIndexes, count = kFrameIndexes;
        break;
    }
  }
  ID3D12GraphicsCommandList* list = M->CommandList();
  list->IASetPrimitiveTopology(Lines ? 2 : 4);
  list->IASetVertexBuffer(vb->GPUResource->Buffer);
  const VkCommandBuffer cb = list->DrawBuffer();
  vkCmdBindIndexBuffer(cb, ib->GPUResource->Buffer, 0, VK_INDEX_TYPE_UINT32);
  vkCmdDrawIndexed(cb, count, 1, first, 0, 0);
}

// Whether the head's area is all of the target: a clear of it is then the load of the head's
// rendering, which costs the software rasterizer no step of its own.
bool FillsTarget(const TQMT_Renderer_Surface* Target, const D3D12_RECT& Area) {
  const TQMT_Renderer_D3D12_Resource* res = Target ? Target->Resource() : nullptr;
  return res && res->GPUResource && Area.left == 0 && Area.top == 0 &&
         uint64_t(Area.right) == res->GPUResource_Desc.Width &&
         uint32_t(Area.bottom) == res->GPUResource_Desc.Height;
}

// The strips around a plane mesh as the clear would leave them, drawn as triangles in target
// pixels: a clear of part of a target makes the software rasterizer finish the frame's queued
// work first and fill on one thread. The head's whole area (under a bent mesh) is cleared, which
// costs less than shading it, and so are the strips while the untextured technique is not ready.
// A bent mesh's head that is all of its target is cleared whole in place of its strips: the
// clear is the load of the head's rendering, and the strips' long thin triangles drawn ahead of
// the bent block's cells cost the software rasterizer more than the clear of every pixel.
void BlackStrips(TQMT_D3D_Renderer* R, TQMT_D3D12_Renderer_CommandManager* M, TQMT_MeshDataForCommandManager& D,
                 const D3D12_VIEWPORT& Vp, std::vector<D3D12_RECT> Strips) {
  if (Strips.empty()) return;
  const D3D12_RECT area = ViewportArea(Vp);
  TQMT_Renderer_Surface* target = M->Renderer_CommandList().ActiveRenderTargets[0];
  if (!D.MeshFromBezierScreenIsPlane && FillsTarget(target, area)) Strips = {area};
  const D3D12_RECT& first = Strips.front();
  const bool whole = Strips.size() == 1 && first.left == area.left && first.top == area.top &&
                     first.right == area.right && first.bottom == area.bottom;
  TQMT_Renderer_ConstantBuffer_SoftedgeWarp& cb = D.ConstantbufferRootSig;
  IQMT_D3D12_ShaderTechnique_UserObject* t = R->FD3D12_ShaderTechnique_SoftedgeWarp_SimpleVertex;
  const TQMT_Renderer_ConstantBuffer_SoftedgeWarp kept = cb;
  cb.bMode2D = -1;
  cb.iTexLevel_BaseTexture = -1;
  const TD3DColorValue& zero = R->FColorZero;
  cb.cColor = {zero.r, zero.g, zero.b, zero.a};
  bool drawn = false;
  if (!whole && D.VertexBuffer_Array && t) {
    TStepStates states;
    states.Set(t, {3, 3, false, kOne});
    if (BeginStep(R, M, t, D, Vp)) {
      std::vector<TSimpleVertex> v;
      v.reserve(Strips.size() * 6);
      for (const D3D12_RECT& s : Strips) {
        const float l = float(s.left), r = float(s.right), tp = float(s.top), b = float(s.bottom);
        for (const auto& [x, y] : {std::pair{l, tp}, {r, tp}, {l, b}, {l, b}, {r, tp}, {r, b}})
          v.push_back({x, y, 0, 1, 1, 1, 1, 0, 0, {}});
      }
      drawn = SUCCEEDED(R->D3D12_DrawInstancedUP(M, *D.VertexBuffer_Array, 4, uint32_t(v.size()), sizeof(TSimpleVertex),
                                                 v.data(), M, nullptr, D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER,
                                                 false));
      t->EndUsage();
    }
  }
  cb = kept;
  if (drawn) return;
  for (const D3D12_RECT& strip : Strips) R->D3D12_ClearRendertargetRect(target, R->FColorZero, &strip, M, true);
}


// A render target texture of W x H pixels in Format (a DXGI number) and its surface, its view
// in the record's CPU range; false (both nil) when it cannot be had.
bool MakeTarget(TQMT_D3D_Renderer* R, TQMT_MeshDataForCommandManager& D, TQMT_Renderer_Texture& T,
                TQMT_Renderer_Surface& S, uint32_t W, uint32_t H, DXGI_FORMAT Format, const QString& Name) {
  S.SetToNil();
  T.SetToNil(true);
  TQMT_Renderer_SurfaceDesc d;
  d.SetWidth(W);
  d.SetHeight(H);
  d.SetType(3);  // texture
  d.SetUsage(D3DUSAGE_RENDERTARGET);
  d.HeapType12 = D3D12_HEAP_TYPE_DEFAULT;
  d.Desc12.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
  d.SetFormat12(Format);
  d.Desc12.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
  if (SUCCEEDED(R->CreateNewTexture(Name, T, d, 1, nullptr, nullptr, D.DescriptorHeap_CPU_SRV.get(), nullptr, 0, false,
                                    D3D12_HEAP_FLAGS(0))) &&
      SUCCEEDED(DXCheckResult(T.GetSurfaceLevel(0, S), false, false, Name + QStringLiteral(".GetSurfaceLevel"))) &&
      ReadyTexture(&T))
    return true;
  S.SetToNil();
  T.SetToNil(true);
  return false;
}

bool TargetFits(const TQMT_Renderer_Texture& T, const TQMT_Renderer_Surface& S, uint32_t W, uint32_t H) {
  const TQMT_Renderer_D3D12_Resource* res = T.Resource();
  return ReadyTexture(&T) && res->GPUResource_Desc.Width == W && res->GPUResource_Desc.Height == H &&
         S.RTVDescriptorHandle12.ptr;
}

// The editor's own target, the size of the view, made (again) when missing or of another size;
// its descriptor slot is taken once and kept across sizes. False when it cannot be had.
bool PrepareEditorTarget(TQMT_D3D_Renderer* R, TQMT_MeshDataForCommandManager& D, const QString& Name) {
  TQMT_Renderer_Texture& t = D.Editor_RenderTarget_Texture;
  const uint32_t w = uint32_t(std::max(D.ViewPort.Width, 0.0f)), h = uint32_t(std::max(D.ViewPort.Height, 0.0f));
  if (w == 0 || h == 0 || !D.DescriptorHeap_CPU_SRV || !D.DescriptorHeap_GPU_SRV) return false;
  if (TargetFits(t, D.Editor_RenderTarget_Surface, w, h) && t.SRVData.SRVTexIndexCB >= 0) {
    // A range made anew counts from the handles on: the target's slot stays its own.
    D.DescriptorHeap_GPU_SRV_Index = std::max(D.DescriptorHeap_GPU_SRV_Index, t.SRVData.SRVTexIndexCB + 1);
    return true;
  }
  const int32_t slot = t.IsNil() ? -1 : t.SRVData.SRVTexIndexCB;
  if (!MakeTarget(R, D, t, D.Editor_RenderTarget_Surface, w, h, 28 /* R8G8B8A8_UNORM */,
                  Name + QStringLiteral(".Editor_RT_Texture")))
    return false;
  if (slot >= 0) {
    t.SRVData.SRVTexIndexCB = slot;
  } else if (D.DescriptorHeap_GPU_SRV_Index < 32) {
    t.SRVData.SRVTexIndexCB = D.DescriptorHeap_GPU_SRV_Index++;
  } else {
    t.SRVData.SRVTexIndexCB = -1;
  }
  return t.SRVData.SRVTexIndexCB >= 0;
}

// A bent mesh is drawn once into a float map of the head's pixels; each frame an unmasked head
// then reads it instead of shading the mesh's many small cells again (the software rasterizer's
// cost grows with them). The map is RG32F, drawn by a technique of its own whose pipelines are
// made when it is bound: while it is not ready the head goes through its mesh. It holds the
// picture coordinate; the mesh technique's unmasked output passes 5 to 8 read through it are the
// read technique's 0 to 3, the masked 1 to 4 its 4 to 7. A masked head reads it only when its
// ramps are an affine function of the picture coordinate, which the shader then applies (maps
// of the ramps and the reads from them cost lavapipe more than the cells).
constexpr int32_t kWarpMapSlot = 7;
constexpr DXGI_FORMAT kWarpMapFormat = 16;  // R32G32_FLOAT
// The map's clear value: the mesh leaves the pixel (the shader's kWarpMapNone).
constexpr float kWarpMapNone = 3.0e38f;

// The record's map at the head's size, drawn from its mesh unless current; false while it cannot
// be had or the map technique is not ready.
bool PrepareWarpMap(TQMT_D3D_Renderer* R, TQMT_D3D12_Renderer_CommandManager* M, TQMT_MeshDataForCommandManager& D,
                    const D3D12_VIEWPORT& Vp, const QString& Name) {
  IQMT_D3D12_ShaderTechnique_UserObject* T = R->FD3D12_ShaderTechnique_SoftedgeWarp_WarpMap;
  const uint32_t w = uint32_t(std::max(Vp.Width, 0.0f)), h = uint32_t(std::max(Vp.Height, 0.0f));
  TQMT_D3D12_Renderer_CommandList& list = M->Renderer_CommandList();
  TQMT_Renderer_Surface* const backTarget = list.ActiveRenderTargets[0];
  TQMT_Renderer_DepthStencilSurface* const backDepth = list.ActiveDepthStencilSurface;
  if (!T || w == 0 || h == 0 || !D.DescriptorHeap_CPU_SRV || !backTarget) return false;
  TQMT_Renderer_Surface& m = D.WarpMap_Surface;
  if (!TargetFits(D.WarpMap_Texture, m, w, h)) {
    D.WarpMapCurrent = false;
    if (!MakeTarget(R, D, D.WarpMap_Texture, m, w, h, kWarpMapFormat, Name + QStringLiteral(".WarpMap"))) return false;
  }
  if (D.WarpMapCurrent) return true;
  D3D12_VIEWPORT flat = Vp;
  flat.TopLeftX = flat.TopLeftY = 0;
  R->SetRendertargetAndDepthStencilBuffer(&m, nullptr, Name + QStringLiteral(".WarpMap"), M, true, 0);
  R->D3D12_ClearRendertargetRect(&m, TD3DColorValue{kWarpMapNone, kWarpMapNone, 0, 0}, nullptr, M, true);
  const bool drawn = BeginStep(R, M, T, D, flat, 0);
  if (drawn) {
    // Only the block's rectangle is read through the map when there is one: the band inside its
    // edge first, so that no pixel of it lacks a value where the cells' border meets its edge.
    if (D.MeshBlockNumIndexes > 0) DrawMesh(M, D, false, mpBlockBand);
    DrawMesh(M, D, false, D.MeshBlockNumIndexes > 0 ? mpBlock : mpMesh);
    T->EndUsage();
  }
  R->SetRendertargetAndDepthStencilBuffer(backTarget, backDepth, QString(), M, true, 0);
  D.WarpMapCurrent = drawn;
  return drawn;
}

// The record's map ready and in its slot, false when not.
bool PutWarpMap(TQMT_D3D_Renderer* R, TQMT_D3D12_Renderer_CommandManager* M, TQMT_MeshDataForCommandManager& D,
                const D3D12_VIEWPORT& Vp, const QString& Name) {
  return PrepareWarpMap(R, M, D, Vp, Name) && PutTexture(R, M, D, &D.WarpMap_Texture, kWarpMapSlot) >= 0;
}

// The read technique's pass for the mesh technique's output pass Pass: the unmasked 5 to 8 are
// its 0 to 3, the masked 1 to 4 its 4 to 7.
int32_t MapReadPass(int32_t Pass) { return Pass >= 5 ? Pass - 5 : Pass + 3; }

// The read technique's step for the mesh technique's output pass Pass; false when it cannot
// begin yet.
bool BeginMapRead(TQMT_D3D_Renderer* R, TQMT_D3D12_Renderer_CommandManager* M, TQMT_MeshDataForCommandManager& D,
                  const D3D12_VIEWPORT& Vp, int32_t Pass) {
  return BeginStep(R, M, R->FD3D12_ShaderTechnique_SoftedgeWarp_WarpMapRead, D, Vp, MapReadPass(Pass));
}

// The parts a head is drawn in: target pixels (the scissor) and the mesh technique's output pass
// of each, the unmasked ones first.
using THeadParts = std::vector<std::pair<D3D12_RECT, int32_t>>;

// In a step begun with the first part's pass: Draw for every part, in its scissor with its pass
// (the read technique's with MapRead); false when a pass cannot be bound. One step for all the
// parts: beginning one costs the software rasterizer more than a switch of passes.
template <class TDraw>
bool EachPart(TQMT_D3D12_Renderer_CommandManager* M, IQMT_D3D12_ShaderTechnique_UserObject* T,
              const THeadParts& Parts, bool MapRead, TDraw&& Draw) {
  for (size_t k = 0; k < Parts.size(); ++k) {
    const int32_t pass = Parts[k].second;
    if (k > 0 && pass != Parts[k - 1].second && !T->Activate_Pass(M, MapRead ? MapReadPass(pass) : pass, 0))
      return false;
    M->CommandList()->RSSetScissorRect(Parts[k].first);
    if (!Draw()) return false;
  }
  return true;
}

bool AnyMaskedPart(const THeadParts& Parts) {
  return std::any_of(Parts.begin(), Parts.end(), [](const auto& P) { return P.second < 5; });
}

// The parts whose pixels meet Box.
THeadParts PartsMeeting(const THeadParts& Parts, const D3D12_RECT& Box) {
  THeadParts meeting;
  for (const auto& p : Parts)
    if (std::max(p.first.left, Box.left) < std::min(p.first.right, Box.right) &&
        std::max(p.first.top, Box.top) < std::min(p.first.bottom, Box.bottom))
      meeting.push_back(p);
  return meeting;
}

// The head's parts through its map in target pixels: all of the head as one triangle over it,
// clipped to its viewport (no seam shaded twice), or the pixels of Box. The positions being
// pixels, a masked pass takes the matrix's place for its ramps. False when the read cannot begin
// yet (nothing drawn) or a part's pass cannot be bound.
bool DrawHeadThroughWarpMaps(TQMT_D3D_Renderer* R, TQMT_D3D12_Renderer_CommandManager* M,
                             TQMT_MeshDataForCommandManager& D, const D3D12_VIEWPORT& Vp, const THeadParts& Parts,
                             const D3D12_RECT* Box = nullptr) {
  if (!D.VertexBuffer_Array || Parts.empty()) return false;
  if (Box) {
    // Only the parts that meet the box.
    const THeadParts meeting = PartsMeeting(Parts, *Box);
    if (meeting.empty()) return true;
    if (meeting.size() < Parts.size()) return DrawHeadThroughWarpMaps(R, M, D, Vp, meeting, Box);
  }
  TQMT_Renderer_ConstantBuffer_SoftedgeWarp& cb = D.ConstantbufferRootSig;
  const TD3DXMatrix kept = cb.mWorldViewProj;
  cb.bMode2D = -1;
  if (AnyMaskedPart(Parts)) cb.mWorldViewProj = D.PictureToRamps;
  const bool begun = BeginMapRead(R, M, D, Vp, Parts.front().second);
  cb.bMode2D = 0;
  cb.mWorldViewProj = kept;
  if (!begun) return false;
  std::vector<TQMT_D3D_Warp_Vertex> v(Box ? 6 : 3);
  if (Box) {
    const float l = float(Box->left), r = float(Box->right), t = float(Box->top), b = float(Box->bottom);
    size_t k = 0;
    for (const auto& [x, y] : {std::pair{l, t}, {r, t}, {l, b}, {l, b}, {r, t}, {r, b}}) {
      v[k].x = x;
      v[k++].y = y;
    }
  } else {
    v[0].x = v[2].x = Vp.TopLeftX;
    v[0].y = v[1].y = Vp.TopLeftY;
    v[1].x = Vp.TopLeftX + 2 * Vp.Width;
    v[2].y = Vp.TopLeftY + 2 * Vp.Height;
  }
  IQMT_D3D12_ShaderTechnique_UserObject* T = R->FD3D12_ShaderTechnique_SoftedgeWarp_WarpMapRead;
  const bool drawn = EachPart(M, T, Parts, true, [&] {
    return SUCCEEDED(R->D3D12_DrawInstancedUP(M, *D.VertexBuffer_Array, 4, uint32_t(v.size()),
                                              sizeof(TQMT_D3D_Warp_Vertex), v.data(), M, nullptr,
                                              D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, false));
  });
  T->EndUsage();
  return drawn;
}

// One line of the anchor layer in editor-target pixels: a strip or pairs of points.
struct TEditorAnchorLine {
  bool Strip;
  TD3DColorValue Color;
  std::vector<std::pair<float, float>> Points;
};

// The frame, then for every inner point its anchor rectangle and the eight lines from its
// source to the rectangle's corners and to the sides straight across.
std::vector<TEditorAnchorLine> EditorAnchorLayer(const TQMT_WarpBezierPoint* Points, const TQMT_WarpBezierPoint* Selected,
                                                 float Width, float Height) {
  std::vector<TEditorAnchorLine> out;
  const float W = Width, H = Height;
  TEditorAnchorLine frame{true, {1, 1, 1, 1}, {}};
  frame.Points = {{0.5f, 0.5f}, {W - 0.5f, 0.5f}, {W - 0.5f, H - 0.5f}, {0.5f, H - 0.5f}, {0.5f, 0.5f}};
  out.push_back(std::move(frame));
  for (const TQMT_WarpBezierPoint* a = Points; a; a = a->NextPoint) {
    const TD3DColorValue c = a == Selected ? TD3DColorValue{0.5f, 0.5f, 0.5f, 1} : TD3DColorValue{0.5f, 0.25f, 0.25f, 0.5f};
    auto px = [&](float F) { return F * (W - 2) + 1; };
    auto py = [&](float F) { return F * (H - 2) + 1; };
    const float l = px(a->LeftAncor), r = px(a->RightAncor), t = py(a->TopAncor), b = py(a->BottomAncor);
    const float sx = px(a->SourcePosition.x), sy = py(a->SourcePosition.y);
    TEditorAnchorLine rect{true, c, {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}}};
    out.push_back(std::move(rect));
    TEditorAnchorLine spokes{false, c, {}};
    for (const auto& [x, y] : {std::pair{l, t}, {r, t}, {r, b}, {l, b}, {sx, t}, {sx, b}, {l, sy}, {r, sy}}) {
      spokes.Points.push_back({sx, sy});
      spokes.Points.push_back({x, y});
    }
    out.push_back(std::move(spokes));
  }
  return out;
}

}  // namespace

HRESULT TQMT_WarpConfiguration::Render(TQMT_D3D12_Renderer_CommandManager* CmdManager, int32_t HeadID,
                                       bool FullStateRender, float FreezeScreenFactor, float BlackScreenFactor) {
  HeadID = std::max(HeadID, 0);
  if (!CmdManager || !Renderer()) return E_FAIL;
  PQMT_MeshDataForCommandManager D = Prepare_Rendering(CmdManager, HeadID, FullStateRender);
  if (!D) return E_FAIL;
  TQMT_Renderer_ConstantBuffer_SoftedgeWarp& cb = D->ConstantbufferRootSig;
  cb.iTexLevel_BaseTexture = cb.iTexLevel_Infos = cb.iTexLevel_FreezeScreen = -1;
  cb.iTexLevels_SE = TQMT_Renderer_ConstantBuffer_SoftedgeWarpTexIndexes{};
  cb.fFreezeScreenFactor = cb.fBlackScreenFactor = cb.fDummy3 = 0;
  if (D->VertexBuffer_Array) D->VertexBuffer_Array->Next_Frame();
  return FullStateRender ? RenderEditor(CmdManager, *D, HeadID)
                         : RenderOutput(CmdManager, *D, HeadID, FreezeScreenFactor, BlackScreenFactor);
}

HRESULT TQMT_WarpConfiguration::RenderOutput(TQMT_D3D12_Renderer_CommandManager* M, TQMT_MeshDataForCommandManager& D,
                                             int32_t HeadID, float FreezeScreenFactor, float BlackScreenFactor) {
  TQMT_D3D_Renderer* R = Renderer();
  TQMT_Renderer_ConstantBuffer_SoftedgeWarp& cb = D.ConstantbufferRootSig;
  int32_t next = 1;
  if (TQMT_MultiAdapterPresentationConfiguration_Preset* p = FAssigned_Manager->RenderedPreset();
      p && R->ActuallyUsingMultiheadMode()) {
    next = p->SetSoftedgeTextures(M, D.DescriptorHeap_GPU_SRV.get(), &cb.iTexLevels_SE.iTexLevel_SE_Left, next, HeadID);
    cb.fDummy3 = p->SoftedgeCenterLift(HeadID);  // the shader lifts the non-overlapped area by it
  }
  // The output passes read the info layer from slot 5 and the frozen picture from 6, after the
  // four mask slots (the shaders index them by constants).
  (void)next;
  if (R->FDraw_RenderTargetTextureLayer2)
    cb.iTexLevel_Infos = PutTexture(R, M, D, &R->FBackbuffer_RenderTargetTextureLayer2, 5);
  cb.fFreezeScreenFactor = FreezeScreenFactor;
  if (FreezeScreenFactor > 0 && size_t(HeadID) < R->FFreezeScreenTexture.size())
    cb.iTexLevel_FreezeScreen = PutTexture(R, M, D, &R->FFreezeScreenTexture[size_t(HeadID)], 6);
  if (size_t(HeadID) >= R->FBackbuffer_RenderTargetData.size()) return E_FAIL;
  TQMT_D3D_Renderer::TBackbuffer_RenderTargetData& rec = *R->FBackbuffer_RenderTargetData[size_t(HeadID)];
  TQMT_Renderer_Texture* picture = rec.UsedRenderTargetTexturePtr ? rec.UsedRenderTargetTexturePtr : &rec.RenderTargetTexture;
  cb.iTexLevel_BaseTexture = PutTexture(R, M, D, picture, 0);
  cb.bMode2D = 0;
  // The output passes' visibility (their only use of the colour).
  cb.cColor = {1, 1, 1, 1 - BlackScreenFactor};
  D3D12_VIEWPORT vp{};
  M->Renderer_CommandList().GetViewport12(vp);
  IQMT_D3D12_ShaderTechnique_UserObject* t = R->FD3D12_ShaderTechnique_SoftedgeWarp_WarpVertex;
  if (cb.iTexLevel_BaseTexture < 0) return E_FAIL;
  // Passes 1 to 4 sample only what this head shows; 5 to 8 also skip the mask work of a head
  // that fades no side (the same pixels: every factor would be 1).
  const TQMT_Renderer_ConstantBuffer_SoftedgeWarpTexIndexes& se = cb.iTexLevels_SE;
  const bool masked = se.iTexLevel_SE_Left >= 0 || se.iTexLevel_SE_Right >= 0 || se.iTexLevel_SE_Top >= 0 ||
                      se.iTexLevel_SE_Bottom >= 0 || cb.fDummy3 > 0;
  const int32_t pass = (masked ? 1 : 5) + (cb.iTexLevel_FreezeScreen >= 0 ? 1 : 0) + (cb.iTexLevel_Infos >= 0 ? 2 : 0);
  // A masked head draws without the mask work where no used ramp is below 1 (each mask 1 at
  // its ramp's end, no lift of the inner area): only the box around the fading cells is masked.
  const std::array<bool, 4> used{se.iTexLevel_SE_Left >= 0, se.iTexLevel_SE_Right >= 0, se.iTexLevel_SE_Top >= 0,
                                 se.iTexLevel_SE_Bottom >= 0};
  TQMT_MultiAdapterPresentationConfiguration_Preset* preset = FAssigned_Manager->RenderedPreset();
  bool split = masked && SplitFadedHeads && !(cb.fDummy3 > 0) && preset;
  for (size_t k = 0; k < 4 && split; ++k) {
    TQMT_SoftedgeMaskConfiguration* mask =
        used[k] ? preset->GetSoftedgeMaskConfiguration(HeadID, TQMT_ViewportSoftedgeArea(vsaLeft + int(k))) : nullptr;
    split = !used[k] || (mask && mask->WholeAtRampEnd());
  }
  // The parts of the head (target pixels, each its pass): the box masked, around it unmasked.
  THeadParts parts;
  if (split) {
    const D3D12_RECT area = ViewportArea(vp), f = FadedBox(D, vp, FGridResolutionX, FGridResolutionY, used);
    auto add = [&](int32_t L, int32_t T, int32_t Rt, int32_t B, int32_t Pass) {
      if (Rt > L && B > T) parts.push_back({D3D12_RECT{L, T, Rt, B}, Pass});
    };
    if (f.right > f.left && f.bottom > f.top) {
      add(area.left, area.top, area.right, f.top, pass + 4);
      add(area.left, f.bottom, area.right, area.bottom, pass + 4);
      add(area.left, f.top, f.left, f.bottom, pass + 4);
      add(f.right, f.top, area.right, f.bottom, pass + 4);
      add(f.left, f.top, f.right, f.bottom, pass);
    } else {
      add(area.left, area.top, area.right, area.bottom, pass + 4);
    }
  } else {
    parts.push_back({R->FD3D12_ScissorRect, pass});
  }
  const bool anyMasked = AnyMaskedPart(parts);
  // A bent mesh through its map (a masked one when its ramps follow the picture coordinate): all
  // of the head, or only its bent block amid the plane.
  const bool maps = (!anyMasked || D.RampsFromPicture) && !D.MeshFromBezierScreenIsPlane && DrawBentThroughMaps &&
                    PutWarpMap(R, M, D, vp, Name());
  const bool block = D.MeshBlockNumIndexes > 0;
  auto done = [&](HRESULT Hr) {
    if (split) M->CommandList()->RSSetScissorRect(R->FD3D12_ScissorRect);
    return Hr;
  };
  if (maps && !block && DrawHeadThroughWarpMaps(R, M, D, vp, parts)) return done(S_OK);
  // The head's area black where the mesh leaves it (all of it unless the mesh is one plane).
  BlackStrips(R, M, D, vp, UncoveredStrips(D, vp, FGridResolutionX, FGridResolutionY));
  auto mesh = [&](std::initializer_list<TMeshPart> Parts) {
    if (!BeginStep(R, M, t, D, vp, parts.front().second)) return E_FAIL;
    const bool drawn = EachPart(M, t, parts, false, [&] {
      for (TMeshPart p : Parts) DrawMesh(M, D, false, p);
      return true;
    });
    t->EndUsage();
    return drawn ? S_OK : E_FAIL;
  };
  // The parts that read the block's rectangle through its map unmasked: all of an unmasked head,
  // the parts of a masked one that meet the block when none of them is masked.
  THeadParts unmaskedRead = anyMasked ? THeadParts{} : parts;
  if (maps && block && anyMasked) {
    const D3D12_RECT box = BlockBox(D, vp);
    unmaskedRead = PartsMeeting(parts, box);
    // The masked read takes pixel positions: the box around the block's rectangle through the
    // map, then the plane around the block over the box's rim.
    if (AnyMaskedPart(unmaskedRead)) {
      unmaskedRead.clear();
      if (DrawHeadThroughWarpMaps(R, M, D, vp, parts, &box)) return done(mesh({mpAroundPlane}));
    } else if (unmaskedRead.empty()) {
      return done(mesh({mpAroundPlane}));
    }
  }
  if (maps && block && !unmaskedRead.empty()) {
    // The plane around the block as on a plane mesh; the block's rectangle through its map (which
    // costs the software rasterizer less than the box in pixels the masked read takes).
    if (const HRESULT hr = mesh({mpAroundPlane}); FAILED(hr)) return done(hr);
    IQMT_D3D12_ShaderTechnique_UserObject* read = R->FD3D12_ShaderTechnique_SoftedgeWarp_WarpMapRead;
    if (BeginMapRead(R, M, D, vp, unmaskedRead.front().second)) {
      const bool drawn = EachPart(M, read, unmaskedRead, true, [&] {
        DrawMesh(M, D, false, mpBlockRectangle);
        return true;
      });
      read->EndUsage();
      if (drawn) return done(S_OK);
    }
    // Not ready: the mesh's own drawing over what the plane left (its folds under the plane).
    return done(mesh({mpBlockBand, mpBlock, mpAroundPlane}));
  }
  // A bent block amid the plane: the band inside the block's rectangle as plane under its cells
  // (no pixel of the rectangle lacks a value where the cells' border meets its edge; the cells
  // cover the rest of it, which the software rasterizer then shades once), then the plane around
  // it in eight rectangles over the cells' folds beyond it, as the map path draws it. Large
  // triangles cost the software rasterizer less than the cell-wide strips that meet the cells.
  // Cells that stay within the rectangle have no folds beyond it: the plane around it and the
  // band go under them as eight triangles, fewer seams for the rasterizer to shade on both sides.
  if (block && D.MeshBlockWithinRectangle) return done(mesh({mpFrame, mpBlock}));
  if (block) return done(mesh({mpBlockBand, mpBlock, mpAroundPlane}));
  return done(mesh({mpMesh}));
}

void TQMT_WarpConfiguration::DrawHandleQuad(TQMT_D3D12_Renderer_CommandManager* CmdManager,
                                            TQMT_MeshDataForCommandManager& Data, float X, float Y,
                                            TQMT_Renderer_Texture& Texture, uint32_t Color, float Scale) {
  DrawEditorHandle(Renderer(), CmdManager, Data, X, Y, Texture, Color, Scale);
}

void TQMT_WarpConfiguration::DrawSourceRectangle(TQMT_D3D12_Renderer_CommandManager* CmdManager,
                                                 TQMT_MeshDataForCommandManager& Data) {
  TQMT_D3D_Renderer* R = Renderer();
  if (!CmdManager || !R) return;
  const bool made = Data.Vertexbuffer_SourceRect.Resource();
  TEditorPainter(R, CmdManager, Data).Outline(Name());
  if (!made || !Data.Vertexbuffer_SourceRect.Resource()->GPUResource) return;
  ID3D12GraphicsCommandList* list = CmdManager->CommandList();
  if (Editor_Mode != weemDododizeWarp) {
    Data.ConstantbufferRootSig.cColor = {0.1f, 0.1f, 1, 1};
    R->D3D12_SetGraphicsRoot32BitConstants(CmdManager, 0, 38, &Data.ConstantbufferRootSig);
    const uint32_t first = Editor_Mode == weemSoftedgeWarp_Left    ? 0
                           : Editor_Mode == weemSoftedgeWarp_Right ? 2
                           : Editor_Mode == weemSoftedgeWarp_Top   ? 3
                                                                   : 1;
    list->DrawInstanced(2, 1, first, 0);
  }
}

// ---------------------------------------------------------------- editor view


HRESULT TQMT_WarpConfiguration::RenderEditor(TQMT_D3D12_Renderer_CommandManager* M, TQMT_MeshDataForCommandManager& D,
                                             int32_t HeadID) {
  TQMT_D3D_Renderer* R = Renderer();
  TQMT_Renderer_ConstantBuffer_SoftedgeWarp& cb = D.ConstantbufferRootSig;
  IQMT_D3D12_ShaderTechnique_UserObject* warpT = R->FD3D12_ShaderTechnique_SoftedgeWarp_WarpVertex;
  IQMT_D3D12_ShaderTechnique_UserObject* simpleT = R->FD3D12_ShaderTechnique_SoftedgeWarp_SimpleVertex;
  TEditorPainter P(R, M, D);
  auto begin = [&](IQMT_D3D12_ShaderTechnique_UserObject* T, const TStepState& S, const D3D12_VIEWPORT& Vp) {
    return P.Begin(T, S, Vp);
  };
  auto end = [&](IQMT_D3D12_ShaderTechnique_UserObject* T) { P.End(T); };
  auto vertex = [&](const TD3DXVector3& V, const TD3DColorValue& C) { P.Vertex(V, C); };
  auto drawVerts = [&](uint32_t Topology) { P.Draw(Topology); };

  // 1. The handle bitmaps, each into the next slot of the record's range.
  D.Editor_Anfasser_Center = Vec3_Set(8, 8, 0);
  LoadEditorHandles(R, M, D);
  // 2. The editor's own target: the anchor layer is drawn into it and shown through the mesh.
  const bool ownTarget = PrepareEditorTarget(R, D, Name());
  const D3D12_VIEWPORT vp = D.ViewPort;
  const TD3DXMatrix own = cb.mWorldViewProj;

  // 3. The source outline, through the warp view and again through the editor's own projection.
  cb.bMode2D = 0;
  cb.iTexLevel_BaseTexture = -1;
  cb.cColor = {1, 1, 1, 1};
  if (begin(simpleT, {2, 3, true, kInvSrcAlpha}, vp)) {
    DrawSourceRectangle(M, D);
    cb.mWorldViewProj = Mul(D.matView, D.matProjEditorOnly);
    cb.cColor = {0.5f, 0.5f, 0.5f, 1};
    R->D3D12_SetGraphicsRoot32BitConstants(M, 0, 38, &cb);
    DrawSourceRectangle(M, D);
    cb.mWorldViewProj = own;
    end(simpleT);
  }

  // 4. The head's current picture through the mesh.
  const bool warping = FAssigned_Manager && (FAssigned_Manager->GlobalWarpEnabled() || R->ActuallyUsingMultiheadMode());
  if (Editor_ScreenMaterial.Ambient.r > 0 && Editor_ContentUpdateRequested && warping &&
      size_t(HeadID) < R->FBackbuffer_RenderTargetData.size()) {
    TQMT_D3D_Renderer::TBackbuffer_RenderTargetData& rec = *R->FBackbuffer_RenderTargetData[size_t(HeadID)];
    TQMT_Renderer_Texture* pic = rec.UsedRenderTargetTexturePtr ? rec.UsedRenderTargetTexturePtr : &rec.RenderTargetTexture;
    cb.iTexLevel_BaseTexture = PutTexture(R, M, D, pic, 0);
    // The info layer over it as the output shows it; slot 1 (the handles hold 2 on).
    if (R->FDraw_RenderTargetTextureLayer2)
      cb.iTexLevel_Infos = PutTexture(R, M, D, &R->FBackbuffer_RenderTargetTextureLayer2, 1);
    if (cb.iTexLevel_BaseTexture >= 0) {
      const TD3DColorValue a = Editor_ScreenMaterial.Ambient;
      cb.cColor = {a.r, a.g, a.b, a.a};
      if (begin(warpT, {3, 3, false, kOne}, vp)) {
        DrawMesh(M, D);
        end(warpT);
      }
    }
    cb.iTexLevel_Infos = -1;
  }

  // 5. A point of the warp plane in the view's pixels.
  auto screen = [&](const TD3DXVector3& V) { return P.Screen(V); };

  // 6. The anchor layer: drawn flat into the editor target, then shown through the mesh, so the
  // operator sees where each anchor rectangle and its lines land.
  TQMT_WarpBezierScreen& s = *FWarpBezierScreen;
  if (ownTarget) {
    TQMT_D3D12_Renderer_CommandList& list = M->Renderer_CommandList();
    TQMT_Renderer_Surface* const backTarget = list.ActiveRenderTargets[0];
    TQMT_Renderer_DepthStencilSurface* const backDepth = list.ActiveDepthStencilSurface;
    TQMT_Renderer_Surface& own = D.Editor_RenderTarget_Surface;
    R->SetRendertargetAndDepthStencilBuffer(&own, nullptr, QStringLiteral("TQMT_WarpConfiguration.Render"), M, true, 0);
    R->D3D12_ClearRendertargetRect(&own, R->FColorZero, nullptr, M, true);
    D3D12_VIEWPORT flat = vp;
    flat.TopLeftX = flat.TopLeftY = 0;
    cb.bMode2D = -1;
    cb.iTexLevel_BaseTexture = -1;
    cb.cColor = {1, 1, 1, 1};
    if (begin(simpleT, {2, 3, true, kOne}, flat)) {
      // One line list for the whole layer: a strip's segments as pairs.
      auto put = [&](const std::pair<float, float>& Q, const TD3DColorValue& C) {
        vertex(Vec3_Set(Q.first + flat.TopLeftX, Q.second + flat.TopLeftY, 0), C);
      };
      for (const TEditorAnchorLine& l : EditorAnchorLayer(s.AdditionalPoints, FSelected_WarpPoint, vp.Width, vp.Height))
        for (size_t i = 0; i + 1 < l.Points.size(); i += l.Strip ? 1 : 2) {
          put(l.Points[i], l.Color);
          put(l.Points[i + 1], l.Color);
        }
      drawVerts(2);
      end(simpleT);
    }
    R->SetRendertargetAndDepthStencilBuffer(backTarget, backDepth, QString(), M, true, 0);
    cb.bMode2D = 0;
    cb.iTexLevel_BaseTexture =
        PutTexture(R, M, D, &D.Editor_RenderTarget_Texture, D.Editor_RenderTarget_Texture.SRVData.SRVTexIndexCB);
    cb.cColor = {1, 1, 1, 1};
    if (cb.iTexLevel_BaseTexture >= 0 && begin(warpT, {3, 3, true, kOne}, vp)) {
      DrawMesh(M, D);
      end(warpT);
    }
  }


  // 7. The grid: the mesh's triangles as lines.
  if (Editor_GridMaterial.Ambient.r > 0) {
    cb.bMode2D = 0;
    cb.iTexLevel_BaseTexture = -1;
    const TD3DColorValue a = Editor_GridMaterial.Ambient;
    cb.cColor = {a.r, a.g, a.b, a.a};
    if (begin(warpT, {2, 3, true, kOne}, vp)) {
      DrawMesh(M, D, true);
      end(warpT);
    }
  }

  const TQMT_WarpBezierTexCorners& defaults = DefaultWarpBezierTexCorners();
  auto untouched = [&](const TQMT_WarpBezierTexPoint& T, const TQMT_WarpBezierTexPoint& Def) {
    auto close = [](const TD3DXVector3& a, const TD3DXVector3& b) {
      return Vec3_Length(Vec3_Subtract(a, b)) < 0.000001f;
    };
    return T.DestPosition.x == Def.DestPosition.x && T.DestPosition.y == Def.DestPosition.y &&
           T.DestPosition.z == Def.DestPosition.z && close(T.ControlVectorPrev, Def.ControlVectorPrev) &&
           close(T.ControlVectorNext, Def.ControlVectorNext);
  };
  cb.bMode2D = -1;
  cb.iTexLevel_BaseTexture = -1;
  // 8. The texture frame, once any texture corner moved.
  if (!(untouched(s.TexTopLeft, defaults[wtcTopLeft]) && untouched(s.TexTopRight, defaults[wtcTopRight]) &&
        untouched(s.TexBottomRight, defaults[wtcBottomRight]) && untouched(s.TexBottomLeft, defaults[wtcBottomLeft]))) {
    cb.cColor = {1, 0.5f, 0, 1};
    if (begin(simpleT, {2, 3, true, kOne}, vp)) {
      const TD3DColorValue white{1, 1, 1, 1};
      for (const TQMT_WarpBezierTexPoint* t : {&s.TexTopLeft, &s.TexTopRight, &s.TexBottomRight, &s.TexBottomLeft, &s.TexTopLeft})
        vertex(screen(t->MouseControlVectorDest), white);
      drawVerts(3);
      end(simpleT);
    }
  }

  // 9./10. Control-vector lines and handle sprites.
  struct THandle {
    TD3DXVector3 Pos;
    TQMT_Renderer_Texture* Tex;
    const TQMT_WarpBezierPoint* Point;
    TQMT_WarpPointSelectionType Part;
    float Scale;
  };
  std::vector<THandle> handles;
  const TD3DColorValue white{1, 1, 1, 1};
  auto cornerTex = [&](TQMT_WarpPointType T) {
    return T == wptTopLeft       ? &D.Editor_Anfasser_Texture_TopLeft
           : T == wptTopRight    ? &D.Editor_Anfasser_Texture_TopRight
           : T == wptBottomRight ? &D.Editor_Anfasser_Texture_BottomRight
           : T == wptBottomLeft  ? &D.Editor_Anfasser_Texture_BottomLeft
                                 : &D.Editor_Anfasser_Texture_Rund;
  };
  if (!Editor_InTexMode) {
    cb.cColor = {0.5f, 0.5f, 1, 1};
    if (begin(simpleT, {2, 3, true, kOne}, vp)) {
      const TQMT_WarpBezierPoint* p = &s.TopLine;
      do {
        vertex(screen(p->MouseControlVectorPrev), white);
        vertex(screen(p->DestPosition), white);
        vertex(screen(p->DestPosition), white);
        vertex(screen(p->MouseControlVectorNext), white);
        handles.push_back({p->DestPosition, cornerTex(p->PointType), p, wptPosition, 1});
        handles.push_back({p->MouseControlVectorPrev, &D.Editor_Anfasser_Texture_Rund, p, wptCVPrev, 0.75f});
        handles.push_back({p->MouseControlVectorNext, &D.Editor_Anfasser_Texture_Rund, p, wptCVNext, 0.75f});
        p = p->NextPoint;
      } while (p && p != &s.TopLine);
      for (const TQMT_WarpBezierPoint* a = s.AdditionalPoints; a; a = a->NextPoint) {
        vertex(screen(a->MouseControlVectorSource), white);
        vertex(screen(a->MouseControlVectorDest), white);
        handles.push_back({a->MouseControlVectorSource, &D.Editor_Anfasser_Texture_Kreuz2, a, wptPosition, 1});
        handles.push_back({a->MouseControlVectorDest, &D.Editor_Anfasser_Texture_Kreuz1, a, wptDestPosition, 1});
        if (a != FSelected_WarpPoint) continue;
        for (const TD3DXVector3* v : {&a->MouseControlVectorTopAncor, &a->MouseControlVectorLeftAncor,
                                      &a->MouseControlVectorBottomAncor, &a->MouseControlVectorRightAncor}) {
          vertex(screen(a->MouseControlVectorSource), white);
          vertex(screen(*v), white);
        }
        handles.push_back({a->MouseControlVectorLeftAncor, &D.Editor_Anfasser_Texture_Ancor_Left, a, wptLeftAncor, 1});
        handles.push_back({a->MouseControlVectorRightAncor, &D.Editor_Anfasser_Texture_Ancor_Right, a, wptRightAncor, 1});
        handles.push_back({a->MouseControlVectorTopAncor, &D.Editor_Anfasser_Texture_Ancor_Top, a, wptTopAncor, 1});
        handles.push_back({a->MouseControlVectorBottomAncor, &D.Editor_Anfasser_Texture_Ancor_Bottom, a, wptBottomAncor, 1});
      }
      drawVerts(2);
      end(simpleT);
    }
  } else {
    cb.cColor = {0.5f, 1, 0.5f, 1};
    if (begin(simpleT, {2, 3, true, kOne}, vp)) {
      const TQMT_WarpBezierTexPoint* t = &s.TexTopLeft;
      do {
        vertex(screen(t->MouseControlVectorPrev), white);
        vertex(screen(t->PaintVectorSource), white);
        vertex(screen(t->PaintVectorSource), white);
        vertex(screen(t->MouseControlVectorNext), white);
        vertex(screen(t->MouseControlVectorDest), white);
        vertex(screen(t->PaintVectorSource), white);
        const TQMT_WarpBezierPoint* owner = t->AssignedWarpPoint;
        TQMT_Renderer_Texture* tex = owner ? cornerTex(owner->PointType) : &D.Editor_Anfasser_Texture_Rund;
        handles.push_back({t->PaintVectorSource, tex, owner, wptPosition, 1});
        handles.push_back({t->MouseControlVectorDest, tex, owner, wptDestPosition, 0.75f});
        handles.push_back({t->MouseControlVectorPrev, &D.Editor_Anfasser_Texture_Rund, owner, wptCVPrev, 0.75f});
        handles.push_back({t->MouseControlVectorNext, &D.Editor_Anfasser_Texture_Rund, owner, wptCVNext, 0.75f});
        t = t->NextPoint;
      } while (t && t != &s.TexTopLeft);
      drawVerts(2);
      end(simpleT);
    }
  }
  if (!handles.empty()) {
    cb.cColor = {1, 1, 1, 1};
    cb.iTexLevel_BaseTexture = 0;
    if (begin(simpleT, {3, 3, true, kOne}, vp)) {
      for (const THandle& h : handles) {
        const bool over = h.Point && h.Point->MouseOver[size_t(h.Part)];
        const bool chosen = h.Point && h.Point == FSelected_WarpPoint && FEdited_WarpPointType == h.Part;
        const uint32_t colour = over ? 0xff00ff00u : chosen ? 0xffff8080u : 0xffffffffu;
        const TD3DXVector3 at = screen(h.Pos);
        DrawHandleQuad(M, D, at.x, at.y, *h.Tex, colour, h.Scale);
      }
      end(simpleT);
    }
  }
  // A step that could not begin (its technique still building) asks the editor to paint again.
  return P.Result();
}

