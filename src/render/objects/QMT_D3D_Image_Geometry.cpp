// Picture textures' sizes and the triangle grid of a picture: sub-quads, their alternative
// coordinate sets and the neighbours of every corner.

#include "render/objects/QMT_D3D_Image.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_D3D_Renderer_Device.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Splits a picture into a grid of triangles that can take on other shapes, and picks the size of
// square textures. SetupTriangleGrid sizes the lists and has to run first. BuildSubQuadTriangles
// then fills two triangles per call at the index kept in the load context, and
// FindNeighbouringTriangles must follow, because it sorts by the centres written there. Each
// corner stores its coordinates for several shapes side by side, and the appearance table selects
// the set that becomes its reference position and so its vertex.
constexpr double kPi = std::numbers::pi;

// clang-format off
const TQMT_ImageAppearance kAppearance[] = {
  {"Modification: Vertex-positions", 0, mtModification, 66, 3, {0, 1, 2}, {0, 0, 0}, {0, 0, 0}},
  {"Modification: Triangle-center", 3, mtModification, 66, 3, {0, 1, 2}, {0, 0, 0}, {0, 0, 0}},
  {"Modification: Quader-center", 4, mtModification, 66, 3, {0, 1, 2}, {0, 0, 0}, {0, 0, 0}},
  {"Transformation: XYZ-Image", 0, mtTransformation, 66, 3, {0, 1, 2}, {0, 3, 6}, {66, 67, 68}},
  {"Transformation: XYZ-Image (YZX)", 0, mtTransformation, 66, 3, {1, 2, 0}, {0, 3, 6}, {67, 68, 66}},
  {"Transformation: XYZ-Image (ZXY)", 0, mtTransformation, 66, 3, {2, 0, 1}, {0, 3, 6}, {68, 66, 67}},
  {"Transformation: XZ-Ball", 0, mtTransformation, 21, 2, {0, -1, 1}, {0, 2, 4}, {21, 22, 21}},
  {"Transformation: XZ-Ball (ZX)", 0, mtTransformation, 21, 2, {1, -1, 0}, {0, 2, 4}, {22, 21, 22}},
  {"Transformation: XYZ-Ball", 0, mtTransformation, 33, 3, {0, 1, 2}, {0, 3, 6}, {33, 34, 35}},
  {"Transformation: XYZ-Ball (YZX)", 0, mtTransformation, 33, 3, {1, 2, 0}, {0, 3, 6}, {34, 35, 33}},
  {"Transformation: XYZ-Ball (ZXY)", 0, mtTransformation, 33, 3, {2, 0, 1}, {0, 3, 6}, {35, 33, 34}},
  {"Transformation: XYZ-Halfball", 0, mtTransformation, 42, 3, {0, 1, 2}, {0, 3, 6}, {42, 43, 44}},
  {"Transformation: XYZ-Halfball (YZX)", 0, mtTransformation, 42, 3, {1, 2, 0}, {0, 3, 6}, {43, 44, 42}},
  {"Transformation: XYZ-Halfball (ZXY)", 0, mtTransformation, 42, 3, {2, 0, 1}, {0, 3, 6}, {44, 42, 43}},
  {"Transformation: XZ-Pipe", 0, mtTransformation, 27, 2, {0, -1, 1}, {0, 2, 4}, {27, 28, 27}},
  {"Transformation: XZ-Pipe (ZX)", 0, mtTransformation, 27, 2, {1, -1, 0}, {0, 2, 4}, {28, 27, 28}},
  {"Transformation: XYZ-Quader", 0, mtTransformation, 51, 3, {0, 1, 2}, {0, 3, 6}, {51, 52, 53}},
  {"Transformation: XYZ-Quader (YZX)", 0, mtTransformation, 51, 3, {1, 2, 0}, {0, 3, 6}, {52, 53, 51}},
  {"Transformation: XYZ-Quader (ZXY)", 0, mtTransformation, 51, 3, {2, 0, 1}, {0, 3, 6}, {53, 51, 52}},
  {"Transformation: XZ-QuadPipe", 0, mtTransformation, 60, 2, {0, -1, 1}, {0, 2, 4}, {60, 61, 60}},
  {"Transformation: XZ-QuadPipe (ZX)", 0, mtTransformation, 60, 2, {1, -1, 0}, {0, 2, 4}, {61, 60, 61}},
  // The explosions start from ReferencePos entries 0, 2 and 4, which still hold 0.
  {"Manipulation: XYZ-Vertex-Explosion", 0, mtManipulation, 0, 0, {0, 2, 4}, {0, 0, 0}, {0, 0, 0}},
  {"Manipulation: XYZ-Triangle-Explosion", 3, mtManipulation, 0, 0, {0, 2, 4}, {0, 0, 0}, {0, 0, 0}},
  {"Manipulation: XYZ-Quader-Explosion", 4, mtManipulation, 0, 0, {0, 2, 4}, {0, 0, 0}, {0, 0, 0}},
};
// clang-format on
static_assert(std::size(kAppearance) == misXYZExplodeQuaders + 1);

// The edge flags pick the texture step directly, because the pixel position also contains the tile
// offset and would not tell which side of the sub-quad is meant.
struct TCorner {
  float x, y;      // pixel
  bool x1, y1;     // the sub-quad's right or lower edge
};

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Results outside the int32_t range
// are pinned to its ends first, since converting them directly would be undefined.
int32_t RoundHalfEven(double v) {
  const double r = std::nearbyint(v);  // the default rounding mode: halves to even
  return r > 2147483647.0 ? INT32_MAX : r < -2147483648.0 ? INT32_MIN : int32_t(r);
}

}  // namespace

// The enum value is the row index, so the table rows must stay in enum order; the static_assert
// checks just their number. Values outside the table are clamped to its first or last row.
const TQMT_ImageAppearance& ImageAppearance(TModifierImageSource Source) {
  const int32_t i = std::clamp(int32_t(Source), 0, int32_t(misXYZExplodeQuaders));
  return kAppearance[i];
}

// Rounds Edge in place, rebuilds Desc for a square texture and returns true when the old texture
// no longer fits. Desc must still describe the existing texture on entry, because the comparison
// reads it before it is overwritten.
bool TQMT_D3D_Image::PrepareSquareTextureDesc(D3D12_RESOURCE_DESC& Desc, int32_t& Edge, int32_t MipCountWanted,
                                              int32_t MipCountUsed, DXGI_FORMAT Format, bool IsRenderTarget) const {
  int32_t maxSize = FAssigned_Renderer ? FAssigned_Renderer->FMaxTextureSize : 16384;
  if (maxSize <= 0) maxSize = 64;
  // Finds the largest power of two not above Edge: 1000 gives 512, 1024 stays 1024, and zero or a
  // negative edge gives 1. Comparing with Edge / 2 keeps e from overflowing.
  int32_t e = 1;
  while (e <= Edge / 2) e *= 2;
  Edge = std::min(e, maxSize);
  const bool oldRT = (Desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) != 0;
  // Comparing Height alone is enough for the size, as Width is set to the same edge below. Mip
  // counts come from the parameters because Desc.MipLevels is left at 0 here.
  const bool recreate = !(uint32_t(Edge) == Desc.Height && MipCountWanted == MipCountUsed && Format == Desc.Format &&
                          IsRenderTarget == oldRT);
  // Starting from a zeroed description drops stale fields; MipLevels 0 asks D3D12 for the full mip
  // chain.
  Desc = D3D12_RESOURCE_DESC();
  Desc.Format = Format;
  Desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
  Desc.Flags = IsRenderTarget ? D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET | D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS
                              : D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
  Desc.SampleDesc = {1, 0};
  Desc.DepthOrArraySize = 1;
  Desc.Width = uint64_t(Edge);
  Desc.Height = uint32_t(Edge);
  return recreate;
}

// Discards the old grid and allocates a zeroed one. Negative sub-quad counts become 0 and give
// empty lists. For example, 4 x 3 sub-quads give 8 triangles per row, 3 rows, 24 triangles and 72
// list vertices.
void TQMT_D3D_Image::SetupTriangleGrid(int32_t ImageWidth, int32_t ImageHeight, int32_t SubQuadsX, int32_t SubQuadsY) {
  FImage_Width = ImageWidth;
  FImage_Height = ImageHeight;
  // The X count is in triangles and therefore even, which lets the neighbour search treat columns
  // f and f + 1 as one sub-quad.
  FImage_NumTrianglesX = 2 * std::max(0, SubQuadsX);
  FImage_NumTrianglesY = std::max(0, SubQuadsY);
  const int64_t count = int64_t(FImage_NumTrianglesX) * FImage_NumTrianglesY;
  Fimage_TriangleListCount = int32_t(count);
  FImage_VertexListCount = int32_t(count * 3);
  FObjectTriangleList_CPU.assign(size_t(count), TQMT_Image_Triangle{});
  FObjectTriangleList_GPU.assign(size_t(count), TQMT_Image_Triangle{});
  FObjectTriangleList_AdditionalInfos.assign(size_t(count), TQMT_Image_VertexTriangle_AdditionalInfos{});
  FObjectTriangleList_YXSortedIndexes.clear();
  FObjectTriangleList_SortedDrawingIndexes.clear();
  // Both lists hold pointers into FObjectTriangleList_AdditionalInfos, so they are filled after
  // its assign; resizing that vector later without refilling them would leave the pointers
  // dangling.
  for (TQMT_Image_VertexTriangle_AdditionalInfos& a : FObjectTriangleList_AdditionalInfos) {
    FObjectTriangleList_YXSortedIndexes.push_back(&a);
    FObjectTriangleList_SortedDrawingIndexes.push_back(&a);
  }
}

// Fills the two triangles of sub-quad (a, b) of the current tile, a counting to the right and b
// downwards. Each corner is computed in every shape's coordinates, then one set is copied to
// ReferencePos, optionally raised by the depth picture, and written to the CPU vertices.
void TQMT_D3D_Image::BuildSubQuadTriangles(TQMT_ImageLoadContext& C, int32_t a, int32_t b) {
  const int32_t t = C.TriangleIndex;
  // Both triangles must fit. Otherwise nothing is written and C.TriangleIndex does not advance.
  if (t < 0 || size_t(t) + 2 > FObjectTriangleList_CPU.size()) return;
  const double W = FImage_Width > 0 ? FImage_Width : 1, H = FImage_Height > 0 ? FImage_Height : 1;
  const float x0 = float(C.TileX + a * C.SubQuadWidth), x1 = x0 + float(C.SubQuadWidth);
  const float y0 = float(C.TileY + b * C.SubQuadHeight), y1 = y0 + float(C.SubQuadHeight);
  const double tu0 = double(a) * C.SubQuadTexStepX, tv0 = double(b) * C.SubQuadTexStepY;
  // The first triangle is top left, top right, bottom left; the second is bottom right, bottom
  // left, top right. Both turn the same way, and the corner order is relied on by the centre
  // formulas and the neighbour tables.
  const TCorner corners[2][3] = {{{x0, y0, false, false}, {x1, y0, true, false}, {x0, y1, false, true}},
                                 {{x1, y1, true, true}, {x0, y1, false, true}, {x1, y0, true, false}}};
  const TQMT_ImageAppearance& app = ImageAppearance(FAssigned_Values.Appearance);
  // These cases take the flat picture coordinates directly instead of going through the table
  // offsets.
  const bool flat = FAssigned_Values.Appearance == misXYZImageXYZ || app.Group == mtModification;

  for (int32_t k = 0; k < 2; ++k) {
    TQMT_Image_VertexTriangle_AdditionalInfos& info = FObjectTriangleList_AdditionalInfos[size_t(t + k)];
    TQMT_Image_Triangle& tri = FObjectTriangleList_CPU[size_t(t + k)];
    // The zeroing matters beyond tidiness: the explosion rows read ReferencePos entries before
    // they are set, and the vertex fields not assigned below keep 0.
    std::memset(&info, 0, sizeof(info));
    std::memset(&tri, 0, sizeof(tri));
    info.TriangleIndex = t + k;
    info.Tex1Index = C.TextureIndex;
    TQMT_Image_VertexTriangleData& d = info.Data;
    for (int32_t v = 0; v < 3; ++v) {
      const TCorner& c = corners[k][v];
      // u and vv run from 0 to 1 over the whole picture, not the tile. cu is 0 in the middle
      // column, where the sine is 0 and the cosine 1, so the round shapes show the picture's
      // middle towards negative z.
      const double u = c.x / W, vv = c.y / H, cu = u - 0.5;
      const double s2 = std::sin(2 * kPi * cu), c2 = std::cos(2 * kPi * cu);
      d.ImageCoordsXYZ[3 * v] = float((c.x - C.HalfWidth) * double(C.WorldPerPixelX) + C.WorldOffsetX);
      // Pixel rows count downwards while world y grows upwards, hence the subtraction.
      d.ImageCoordsXYZ[3 * v + 1] = float(C.WorldOffsetY - (c.y - C.HalfHeight) * double(C.WorldPerPixelY));
      d.ImageCoordsXYZ[3 * v + 2] = 0;
      // Tex0 runs within the tile's own texture, inset by half a border texel; Tex1 below spans
      // the whole picture and is scaled about its centre by the mask factors.
      d.Tex0Coords[2 * v] = float(C.HalfBorderTexelX + tu0 + (c.x1 ? C.SubQuadTexStepX : 0.0));
      d.Tex0Coords[2 * v + 1] = float(C.HalfBorderTexelY + tv0 + (c.y1 ? C.SubQuadTexStepY : 0.0));
      info.RefData.RefCoords[2 * v] = float((u - 0.5) * FMask1To1FaktorX);
      info.RefData.RefCoords[2 * v + 1] = float((vv - 0.5) * FMask1To1FaktorY);
      d.Tex1Coords[2 * v] = info.RefData.RefCoords[2 * v] + 0.5f;
      d.Tex1Coords[2 * v + 1] = info.RefData.RefCoords[2 * v + 1] + 0.5f;
      // Radius of a ball of diameter 1 at this height: 0.5 in the middle row, 0 at the top and
      // bottom. The max keeps rounding errors from giving the root a negative argument.
      const double r = std::sqrt(std::max(0.0, 1 - (2 * vv - 1) * (2 * vv - 1))) / 2;
      d.BallCoordsXZ[2 * v] = float(s2 * r);
      d.BallCoordsXZ[2 * v + 1] = float(-c2 * r);
      d.PipeCoordsXZ[2 * v] = float(s2 / 2);
      d.PipeCoordsXZ[2 * v + 1] = float(-c2 / 2);
      // Here the rows are spaced by angle, not by height: vv = 0, 0.5 and 1 give y = 0.5, 0 and
      // -0.5. q is half the sine of that angle.
      const double cv = std::cos(kPi * vv), q = std::sqrt(std::max(0.0, 1 - cv * cv)) / 2;
      d.BallCoordsXYZ[3 * v] = float(s2 * q);
      d.BallCoordsXYZ[3 * v + 1] = float(cv / 2);
      d.BallCoordsXYZ[3 * v + 2] = float(-c2 * q);
      // Half the angle range covers the upper half alone. ch falls from 1 to 0, so y runs from
      // 0.25 to -0.25, centred on 0, while the radius grows from 0 to 0.5.
      const double ch = std::cos(kPi * vv / 2), p = std::sqrt(std::max(0.0, 1 - ch * ch)) / 2;
      d.HalfBallCoordsXYZ[3 * v] = float(s2 * p);
      d.HalfBallCoordsXYZ[3 * v + 1] = float((ch - 0.5) / 2);
      d.HalfBallCoordsXYZ[3 * v + 2] = float(-c2 * p);
      // Doubling the ball to radius 1 and cutting each axis at 0.5 presses its points onto a box.
      for (int32_t i = 0; i < 3; ++i)
        d.QuaderCoordsXYZ[3 * v + i] = std::clamp(2 * d.BallCoordsXYZ[3 * v + i], -0.5f, 0.5f);
      // Wraps the width around four sides of W / 4 each, centred on the origin. With W = 800, e is
      // 100 and x = 0, 200, 400, 600, 800 gives (-100, 100), (100, 100), (100, -100), (-100, -100)
      // and (-100, 100) times kk, so the ring closes.
      const double e = W / 8, kk = 2.0 * C.WorldPerPixelX, x = c.x;
      double px, pz;
      if (x < W / 4) {
        px = (x - e) * kk, pz = e * kk;
      } else if (x < W / 2) {
        px = (W / 4 - e) * kk, pz = -(x - W / 4 - e) * kk;
      } else if (x < 3 * W / 4) {
        px = (3 * W / 4 - x - e) * kk, pz = -(W / 4 - e) * kk;
      } else {
        px = -e * kk, pz = -(W - x - e) * kk;
      }
      d.QuadPipeCoordsXZ[2 * v] = float(px);
      d.QuadPipeCoordsXZ[2 * v + 1] = float(pz);
    }
    // Centres: of the triangle, and of its sub-quad (the same for both triangles).
    const float* rc = info.RefData.RefCoords;
    info.RefData.TriangleReferencePosCenter[0] = float((double(rc[0]) + rc[2] + rc[4]) / 3);
    info.RefData.TriangleReferencePosCenter[1] = float((double(rc[1]) + rc[3] + rc[5]) / 3);
    // x is averaged over corners 0 and 1, y over corners 1 and 2; in both triangles these pairs
    // lie on opposite edges, so both get exactly the same centre.
    info.RefData.QuaderReferencePosCenter[0] = float((double(rc[0]) + rc[2]) / 2);
    info.RefData.QuaderReferencePosCenter[1] = float((double(rc[3]) + rc[5]) / 2);

    // Table rows address the coordinate sets as one float array. For "XYZ-Ball (YZX)", corner 2,
    // axis 0 reads 33 + 3 * 2 + 1 = entry 40. Manipulation rows ignore the corner, and a negative
    // component takes y from the flat picture.
    float* src = d.Sources();
    for (int32_t v = 0; v < 3; ++v) {
      for (int32_t axis = 0; axis < 3; ++axis) {
        float value;
        if (flat)
          value = d.ImageCoordsXYZ[3 * v + axis];
        else if (app.Group == mtManipulation)
          value = src[app.PosComp[axis]];
        else if (app.PosComp[axis] < 0)
          value = d.ImageCoordsXYZ[3 * v + 1];
        else
          value = src[app.PosBase + app.PosStep * v + app.PosComp[axis]];
        d.ReferencePos[3 * v + axis] = value;
      }
    }
    // The depth picture raises each corner by its lowest byte / 255.
    if (C.ZImage.Assigned()) {
      // Clears old floating-point flags so that the test below sees just this triangle's
      // arithmetic.
      std::feclearexcept(FE_ALL_EXCEPT);
      // Collected separately, so a failed calculation leaves all three corners unraised instead of
      // tearing the triangle.
      float z[3];
      for (int32_t v = 0; v < 3; ++v) {
        const TCorner& c = corners[k][v];
        const uint32_t px = C.ZImage.PixelAt(RoundHalfEven(double(c.x) * C.ZImageScaleX) + 1,
                                             RoundHalfEven(double(c.y) * C.ZImageScaleY) + 1);
        z[v] = float(d.ReferencePos[3 * v + 2] + double(px & 0xFF) / 255.0);
      }
      if (!std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW))
        for (int32_t v = 0; v < 3; ++v) d.ReferencePos[3 * v + 2] = z[v];
    }
    for (int32_t v = 0; v < 3; ++v) {
      TQMT_3DMesh_Vertex_NTB& vx = tri.V[v];
      vx.x = d.ReferencePos[3 * v];
      vx.y = d.ReferencePos[3 * v + 1];
      vx.z = d.ReferencePos[3 * v + 2];
      vx.tu = d.Tex0Coords[2 * v];
      vx.tv = d.Tex0Coords[2 * v + 1];
      // Flat starting frame: the normal points to negative z, with tangent and binormal along
      // negative x and y.
      vx.nz = -1;
      vx.tx = -1;
      vx.biy = -1;
    }
  }
  // Moves on to the next pair, so consecutive calls fill the list without gaps.
  C.TriangleIndex += 2;
}

// Orders by row, then from left to right. The row uses the sub-quad's centre because the two
// triangles' own centres differ in height; their x centres, at one and two thirds of the width,
// put the first triangle before the second when the mask factor is positive.
int32_t TQMT_D3D_Image::CompareTrianglesYX(const TQMT_Image_VertexTriangle_AdditionalInfos& A,
                                           const TQMT_Image_VertexTriangle_AdditionalInfos& B) {
  const float av = A.RefData.QuaderReferencePosCenter[1], bv = B.RefData.QuaderReferencePosCenter[1];
  if (av != bv) return av < bv ? -1 : 1;
  const float au = A.RefData.TriangleReferencePosCenter[0], bu = B.RefData.TriangleReferencePosCenter[0];
  if (au != bu) return au < bu ? -1 : 1;
  return 0;
}

// Lists six triangles around each of a triangle's three corners, 18 indexes in all. It needs
// completed centres, since sorting turns the pointer list into rows of NX entries; the triangles
// themselves do not move.
void TQMT_D3D_Image::FindNeighbouringTriangles() {
  auto& list = FObjectTriangleList_YXSortedIndexes;
  std::stable_sort(list.begin(), list.end(), [](const auto* A, const auto* B) { return CompareTrianglesYX(*A, *B) < 0; });
  const int32_t NX = FImage_NumTrianglesX, NY = FImage_NumTrianglesY;
  if (NX <= 0 || NY <= 0 || int64_t(NX) * NY > int64_t(list.size())) return;
  // Column and row are clamped, so at the picture's border an entry repeats an edge triangle or
  // the triangle itself instead of being invalid. The result is the index in the triangle list,
  // not the sorted place.
  auto T = [&](int32_t c, int32_t r) {
    c = std::clamp(c, 0, NX - 1);
    r = std::clamp(r, 0, NY - 1);
    return list[size_t(r) * size_t(NX) + size_t(c)]->TriangleIndex;
  };
  for (int32_t r = 0; r < NY; ++r) {
    for (int32_t f = 0; f + 1 < NX; f += 2) {
      int32_t* a = list[size_t(r) * NX + f]->NeighboringTrinagleIndexes;
      int32_t* b = list[size_t(r) * NX + f + 1]->NeighboringTrinagleIndexes;
      const int32_t self = T(f, r), other = T(f + 1, r);
      // One line per corner: top left, top right, bottom left, each ending with the triangle
      // itself. At the top left meet two triangles of the left sub-quad, two of the upper one and
      // one of the upper left.
      const int32_t first[18] = {T(f - 1, r), T(f - 2, r), T(f, r - 1), T(f + 1, r - 1), T(f - 1, r - 1), self,
                                 T(f + 1, r), T(f + 2, r), T(f + 1, r - 1), T(f + 2, r - 1), T(f + 3, r - 1), self,
                                 T(f - 1, r), T(f + 1, r), T(f, r + 1), T(f - 1, r + 1), T(f - 2, r + 1), self};
      std::memcpy(a, first, sizeof(first));
      const int32_t second0[6] = {T(f + 2, r), T(f + 3, r), T(f + 1, r + 1), T(f, r + 1), T(f + 2, r + 1), other};
      std::memcpy(b, second0, sizeof(second0));
      // The second triangle's corners 1 and 2 are the first one's corners 2 and 1, so the same
      // groups are reused in swapped order.
      std::memcpy(b + 6, first + 12, 6 * sizeof(int32_t));
      std::memcpy(b + 12, first + 6, 6 * sizeof(int32_t));
    }
  }
}
