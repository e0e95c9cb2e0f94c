// Modifier pictures move the picture mesh's positions and texture coordinates on the CPU.

#include "render/objects/QMT_D3D_Image.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/objects/QMT_Object_Drawer.h"

#include <algorithm>
#include <cmath>

namespace {

// Displaces the picture mesh's positions and texture coordinates by the brightness of modifier
// images. PrepareModifierData drives it: for used slots whose target is marked for update it
// fetches the image and lets CalcXYZPositions fill the slot's data set, then runs DoCalcModifiers
// slot by slot on the pool. Slots aimed at the same component build on each other through
// FUpdated_Target. A last pass restores or flags for recalculation the components that are no
// longer manipulated.
constexpr double kDegToRad = 0.017453292519943295;
constexpr int32_t kMaxModifierSlots = 10;
// Far beyond any picture, still well inside the integer range.
constexpr double kMaxPixelCoord = 1.0e9;

// Vertex holds float offsets counted from a vertex's x, Ref holds offsets into the triangle's
// source floats, and Q_Offset is the step from corner to corner there. For the target otTex0V,
// corner 2 reads source float 2 * 2 + 10 = 14.
struct TTargetSetup {
  int32_t Count;
  int32_t Vertex[3];
  int32_t Ref[3];
  TObjectTarget Component[3];
  int32_t Q_Offset;
};

// clang-format off
const TTargetSetup kTargets[] = {
  {1, {0}, {0}, {otPosX}, 3},
  {1, {1}, {1}, {otPosY}, 3},
  {1, {2}, {2}, {otPosZ}, 3},
  {2, {0, 1}, {0, 1}, {otPosX, otPosY}, 3},
  {2, {0, 2}, {0, 2}, {otPosX, otPosZ}, 3},
  {2, {1, 2}, {1, 2}, {otPosY, otPosZ}, 3},
  {3, {0, 1, 2}, {0, 1, 2}, {otPosX, otPosY, otPosZ}, 3},
  {1, {12}, {9}, {otTex0U}, 2},
  {1, {13}, {10}, {otTex0V}, 2},
  {2, {12, 13}, {9, 10}, {otTex0U, otTex0V}, 2},
  {1, {14}, {15}, {otTex1U}, 2},
  {1, {15}, {16}, {otTex1V}, 2},
  {2, {14, 15}, {15, 16}, {otTex1U, otTex1V}, 2},
  // Level 2 reads level 1's reference coordinates: the triangle data hold two sets only.
  {1, {16}, {15}, {otTex2U}, 2},
  {1, {17}, {16}, {otTex2V}, 2},
  {2, {16, 17}, {15, 16}, {otTex2U, otTex2V}, 2},
};
// clang-format on
static_assert(std::size(kTargets) == mitTex2UV + 1);

// The target's value is the row index, so the table must keep the enum's order; the static_assert
// compares just the number of rows. Callers treat nullptr as a target without coordinates.
const TTargetSetup* TargetSetup(TModifierImageTarget T) {
  return T >= 0 && T <= mitTex2UV ? &kTargets[T] : nullptr;
}

// Treats the vertex as a run of floats from x on, which holds only while its members stay
// contiguous: positions at 0 to 2, texture coordinates at 12 to 17.
float* VertexValues(TQMT_3DMesh_Vertex_NTB& V) { return &V.x; }

// Maps any pixel index into 0 to Size - 1; Size must be at least 1, which Sample checks first.
// With Size 4, wrapping turns -1 into 3, while mirroring turns 4 into 3, 5 into 2 and -1 into 0.
int32_t Address(int32_t i, int32_t Size, TQMT_ImageAddressing Mode) {
  switch (Mode) {
    case iaWrap: {
      const int32_t m = i % Size;
      return m < 0 ? m + Size : m;
    }
    case iaMirror: {
      int32_t m = i % (2 * Size);
      if (m < 0) m += 2 * Size;
      return m > Size - 1 ? 2 * Size - 1 - m : m;
    }
    default:
      return std::clamp(i, 0, Size - 1);
  }
}

// Own index, neighbour index and the neighbour's weight along one axis.
void AxisTaps(double p, int32_t& Own, int32_t& Next, double& w) {
  // NaN has to go first because the clamp would let it through, and the clamp keeps the conversion
  // to an integer defined.
  if (std::isnan(p)) p = 0;
  p = std::clamp(p, -kMaxPixelCoord, kMaxPixelCoord);
  double f;
  if (p >= 0) {
    Own = int32_t(p);
    f = p - Own;
  } else {
    // Truncation rounds negatives up, hence the step down by one. For -0.3 this gives Own -1 and f
    // 0.7. A whole -2 gives Own -3 and f 1, which still blends pixels -3 and -2 equally, as
    // rounding down would.
    const int32_t t = int32_t(p);  // truncated towards zero
    Own = t - 1;
    f = (p - t) + 1;
  }
  // Pixel centres lie at one half, so the neighbour is on the side the point leans to. For p 2.7,
  // Own is 2, Next is 3 and the weight 0.2; at exactly 2.5 the weight is 0.
  if (f >= 0.5) {
    Next = Own + 1;
    w = f - 0.5;
  } else {
    Next = Own - 1;
    w = 0.5 - f;
  }
}

// The bilinear brightness sample of a data set; Rows, when given, are the picture's 32-bit rows.
inline double Sample(const TQMT_DoCalcModifiers_DataSet& m, const uint32_t* Rows, int32_t Stride, double x, double y) {
  // A picture of 4 pixels or less has no used area.
  if (m.UsedWidth < 1 || m.UsedHeight < 1) return 0;
  // The order is shift, rotate, scale; the position and angle were already given their signs by
  // CalcXYZPositions.
  x += m.ImageXPos, y += m.ImageYPos;
  if (m.bImageRotation) {
    const double rx = x * m.ImageRot_Cos - y * m.ImageRot_Sin;
    y = x * m.ImageRot_Sin + y * m.ImageRot_Cos;
    x = rx;
  }
  // Both axes are multiplied by the shorter side, so the image keeps its proportions. In a used
  // area of 200 by 100 at scale 1, x 0.5 falls on 0.5 * 100 + 100 = 150.
  const double px = x * m.UsedWidthHeightFactor * m.ImageXScale + m.UsedWidthCenter;
  const double py = y * m.UsedWidthHeightFactor * m.ImageYScale + m.UsedHeightCenter;
  int32_t ix, nx, iy, ny;
  double wx, wy;
  AxisTaps(px, ix, nx, wx);
  AxisTaps(py, iy, ny, wy);
  ix = Address(ix, m.UsedWidth, m.ModifierImageAddressing[0]);
  nx = Address(nx, m.UsedWidth, m.ModifierImageAddressing[0]);
  iy = Address(iy, m.UsedHeight, m.ModifierImageAddressing[1]);
  ny = Address(ny, m.UsedHeight, m.ModifierImageAddressing[1]);
  auto bright = [&](int32_t X, int32_t Y) {
    // The used area begins one pixel inside the bitmap, so column X is read from X + 1. Without
    // direct row access each pixel is fetched through PixelAt.
    const uint32_t c = Rows ? Rows[size_t(Y + 1) * size_t(Stride) + size_t(X + 1)] : m.SourceBitmap.PixelAt(X + 1, Y + 1);
    return double((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF));
  };
  // The four weights add up to 1, and 765 is three channels of 255, so white gives 1 and black 0.
  const double v = ((1 - wx) * (1 - wy) * bright(ix, iy) + wx * (1 - wy) * bright(nx, iy) +
                    (1 - wx) * wy * bright(ix, ny) + wx * wy * bright(nx, ny)) /
                   765.0;
  // Offset 0.5 with factor 2 spreads brightness over -1 to 1. An infinite or NaN result counts as
  // no displacement.
  const double r = (v - m.ImageEffectOffset) * m.ImageEffectFactor;
  return std::isfinite(r) ? double(float(r)) : 0.0;
}

}  // namespace

void TQMT_D3D_Image::RunPool(const std::function<void()>& Worker, int32_t Items) {
  IQMT_ImageObjectEngine& engine = ImageObjectEngine();
  const bool rendererMT = !FAssigned_Renderer || FAssigned_Renderer->FUseMultithreading;
  // Going parallel takes the object's consent, the renderer's if one is assigned, and more items
  // than the pool has threads in use.
  const bool parallel = FActuallyAllowMultithreading && rendererMT && Items > engine.PoolThreadsInUse();
  engine.RunOnPool(
      [this] {
        // Workers advance a counter before using it, so -1 makes the first index 0.
        FRenderHelperCurrentIndex = -1;
        FRenderHelperCurrentIndexX1 = -1;
        FRenderHelperCurrentIndexY1 = -1;
        FRenderHelperCurrentIndexY2 = -1;
      },
      Worker, parallel);
}

// Samples with the settings CalcXYZPositions last stored for the slot; an unknown slot or one
// without a bitmap gives 0.
float TQMT_D3D_Image::SampleModifierImage(int32_t Slot, float x, float y) const {
  if (Slot < 0 || size_t(Slot) >= FDoCalcModifiers_DataSet.size()) return 0;
  const TQMT_DoCalcModifiers_DataSet& m = FDoCalcModifiers_DataSet[size_t(Slot)];
  if (!m.SourceBitmap.Assigned()) return 0;
  int32_t stride = 0;
  const uint32_t* rows = m.SourceBitmap.Rows(stride);
  return float(Sample(m, rows, stride, x, y));
}

void TQMT_D3D_Image::CalcXYZPositions(int32_t Slot, const TLumaVISO_ModifierDeviceStatus& S,
                                      const TQMT_ImagePixels& Pixels) {
  TQMT_DoCalcModifiers_DataSet& m = FDoCalcModifiers_DataSet[size_t(Slot)];
  // PrepareModifierData puts the new picture in the slot beforehand. Without one the set keeps its
  // older settings, and DoCalcModifiers skips the slot on the same test.
  if (!m.SourceBitmap.Assigned()) return;
  if (FAssigned_Renderer) std::atomic_ref<int32_t>(FAssigned_Renderer->TotalModificationsCount) += FImage_VertexListCount;
  m.ModifierTarget = S.Target;
  m.ModifierSourcePos = S.Source;
  for (int32_t i = 0; i < 3; ++i) m.ModifierImageAddressing[i] = S.ImageAddressing[i];
  m.ColorIndex = 2;
  m.SourceBitmap = Pixels;
  m.ImageEffectFactor = S.EffectFactor;
  m.ImageEffectOffset = S.EffectOffset;
  // These values move the sample point, not the image, so they are the inverse of what is seen: a
  // scale of 2 becomes 0.5 and reads half the range, showing the image twice as large.
  m.ImageXPos = -S.Pos.x;
  m.ImageYPos = S.Pos.y;
  m.ImageRotation = -S.Rotation;
  auto reciprocal = [](float Scale, const QString& Hint) {
    // Zero scale has no reciprocal, so a large finite factor stands in for it. A scale of 1e-40
    // also ends at this value, since 1e40 does not fit a float.
    if (Scale == 0) return 1000000.0f;
    const double r = 1.0 / double(Scale);
    if (!std::isfinite(r) || std::fabs(r) > 3.4028234663852886e38) {
      RendererLog(Hint + QStringLiteral("overflow"));
      return 1000000.0f;
    }
    return float(r);
  };
  m.ImageXScale =
      reciprocal(S.Scale.x, QStringLiteral("Hint: TQMT_D3D_Image.PrepareModifierData.CalcXYZPositions(ImageXScale) error: "));
  m.ImageYScale =
      reciprocal(S.Scale.y, QStringLiteral("Hint: TQMT_D3D_Image.PrepareModifierData.CalcXYZPositions(ImageYScale) error: "));
  m.UsedWidth = Pixels.TotalWidth() - 4;
  m.UsedHeight = Pixels.TotalHeight() - 4;
  m.UsedWidthP1 = m.UsedWidth + 1;
  m.UsedHeightP1 = m.UsedHeight + 1;
  m.UsedWidthM1 = m.UsedWidth - 1;
  m.UsedHeightM1 = m.UsedHeight - 1;
  m.UsedWidthCenter = float(m.UsedWidth) / 2;
  m.UsedHeightCenter = float(m.UsedHeight) / 2;
  m.UsedWidthHeightFactor = float(std::min(m.UsedWidth, m.UsedHeight));
  m.bImageRotation = m.ImageRotation != 0;
  m.ImageRot_Cos = m.bImageRotation ? float(std::cos(m.ImageRotation * kDegToRad)) : 1.0f;
  m.ImageRot_Sin = m.bImageRotation ? float(std::sin(m.ImageRotation * kDegToRad)) : 0.0f;
  // Holds the number of components minus one; -1 marks a slot that DoCalcModifiers skips, and
  // stays in place for an unknown target.
  m.CoordCount = -1;
  for (bool& b : m.ManipulatedCoord) b = false;
  const TTargetSetup* t = TargetSetup(S.Target);
  if (!t) return;  // inert: no coordinates, no flags
  m.CoordCount = t->Count - 1;
  m.Q_Offset = t->Q_Offset;
  m.TriangleListIndex = t->Vertex[0];
  m.DataIndex = t->Ref[0];
  for (int32_t c = 0; c < t->Count; ++c) {
    m.TriangleListIndexes[c] = t->Vertex[c];
    m.DataIndexes[c] = t->Ref[c];
    // Taken before the flags are raised below: the first slot on a component sees false and starts
    // from the reference data, a later one sees true and continues from the vertices.
    m.ManipulatedCoord[c] = FUpdated_Target[t->Component[c]];
  }
  for (int32_t c = 0; c < t->Count; ++c) FUpdated_Target[t->Component[c]] = true;
}

void TQMT_D3D_Image::DoCalcModifiers(int32_t Slot) {
  if (Slot < 0 || size_t(Slot) >= FDoCalcModifiers_DataSet.size()) return;
  const TQMT_DoCalcModifiers_DataSet& m = FDoCalcModifiers_DataSet[size_t(Slot)];
  if (!m.SourceBitmap.Assigned() || m.CoordCount < 0) return;
  const TModifierImageSource src = m.ModifierSourcePos;
  const TQMT_ImageAppearance& app = ImageAppearance(src);
  const bool single = m.CoordCount == 0;
  const int32_t coords = m.CoordCount + 1;
  const int32_t triangles = std::min<int32_t>(Fimage_TriangleListCount, int32_t(FObjectTriangleList_CPU.size()));
  const bool perTriangle = src == misTriangleCenterPos || src == misXYZExplodeVertexes || src == misXYZExplodeTriangles;
  // An item is one triangle for the per-triangle sources and a quad of two triangles for the rest.
  const int32_t items = perTriangle ? triangles : triangles / 2;
  const bool transform = app.Group == mtTransformation;

  auto vIndex = [&](int32_t c) { return single ? m.TriangleListIndex : m.TriangleListIndexes[c]; };
  auto dIndex = [&](int32_t c) { return single ? m.DataIndex : m.DataIndexes[c]; };
  // Starting from the reference unless the component was already updated keeps repeated calls from
  // adding displacement upon displacement.
  auto base = [&](int32_t tri, int32_t v, int32_t c) -> double {
    if (m.ManipulatedCoord[c]) return VertexValues(FObjectTriangleList_CPU[size_t(tri)].V[v])[vIndex(c)];
    return FObjectTriangleList_AdditionalInfos[size_t(tri)].Data.Sources()[v * m.Q_Offset + dIndex(c)];
  };
  auto set = [&](int32_t tri, int32_t v, int32_t c, double value) {
    VertexValues(FObjectTriangleList_CPU[size_t(tri)].V[v])[vIndex(c)] = float(value);
  };
  auto pair = [&](int32_t tri, int32_t p) { return FObjectTriangleList_AdditionalInfos[size_t(tri)].RefData.Pair(p); };
  int32_t stride = 0;
  const uint32_t* rows = m.SourceBitmap.Rows(stride);
  auto sample = [&](int32_t tri, int32_t p) {
    const float* xy = pair(tri, p);
    return Sample(m, rows, stride, xy[0], xy[1]);
  };
  // The goal of a transformation, read from the same triangle's source floats at the offsets the
  // image source prescribes.
  auto target = [&](int32_t tri, int32_t v, int32_t c) -> double {
    return FObjectTriangleList_AdditionalInfos[size_t(tri)].Data.Sources()[app.ModOffsets[v] + app.ModIndex[single ? 0 : c]];
  };
  auto blend = [&](int32_t tri, int32_t v, int32_t c, double s) {
    // A transformation interpolates: base 2, goal 6 and sample 0.25 give 1.5 + 1.5 = 3. Other
    // sources add the sample, giving 2.25.
    const double b = base(tri, v, c);
    return transform ? b * (1 - s) + target(tri, v, c) * s : b + s;
  };

  // Items are taken in runs of kItemsPerTake: one shared counter step per run, not per quad,
  // keeps the workers from queueing on the counter.
  constexpr int32_t kItemsPerTake = 64;
  for (int32_t q = 0, end = 0;; ++q) {
    if (q >= end) {
      // The addition yields the new value, so from -1 the first run starts at 63 - 64 + 1 = 0 and
      // the next at 64. A start at or past the item count ends the worker.
      q = (FRenderHelperCurrentIndex += kItemsPerTake) - kItemsPerTake + 1;
      end = std::min(q + kItemsPerTake, items);
    }
    if (q >= items) break;
    if (src == misVertexPos || transform) {
      const int32_t a = 2 * q, b = a + 1;
      const double s[3] = {sample(a, 0), sample(a, 1), sample(a, 2)};
      // Only corner 0 of the second triangle needs its own sample; its other two lie on the
      // diagonal and reuse the first triangle's.
      const double sb0 = sample(b, 0);
      for (int32_t c = 0; c < coords; ++c) {
        for (int32_t v = 0; v < 3; ++v) set(a, v, c, blend(a, v, c, s[v]));
        set(b, 0, c, blend(b, 0, c, sb0));
        // With several components the second triangle keeps its own base values and takes over
        // just the samples, crosswise: corner 1 uses s[2] and corner 2 uses s[1].
        if (single) {
          // The shared diagonal: the same corners as triangle a's.
          set(b, 1, c, VertexValues(FObjectTriangleList_CPU[size_t(a)].V[2])[vIndex(c)]);
          set(b, 2, c, VertexValues(FObjectTriangleList_CPU[size_t(a)].V[1])[vIndex(c)]);
        } else {
          set(b, 1, c, blend(b, 1, c, s[2]));
          set(b, 2, c, blend(b, 2, c, s[1]));
        }
      }
    } else if (src == misTriangleCenterPos) {
      // One sample for all three corners shifts the triangle without changing its shape.
      const double s = sample(q, 3);
      for (int32_t c = 0; c < coords; ++c)
        for (int32_t v = 0; v < 3; ++v) set(q, v, c, base(q, v, c) + s);
    } else if (src == misQuaderCenterPos) {
      const int32_t a = 2 * q, b = a + 1;
      // Both triangles use the first one's sample, so the quad moves as one piece.
      const double s = sample(a, 4);
      for (int32_t c = 0; c < coords; ++c)
        for (int32_t v = 0; v < 3; ++v) {
          set(a, v, c, base(a, v, c) + s);
          set(b, v, c, base(b, v, c) + s);
        }
    } else if (src == misXYZExplodeVertexes) {
      // Each corner is scaled away from the origin by its own sample: 0 leaves it in place, 0.5
      // makes it 1.5 times the base.
      const double s[3] = {sample(q, 0), sample(q, 1), sample(q, 2)};
      for (int32_t c = 0; c < coords; ++c)
        for (int32_t v = 0; v < 3; ++v) set(q, v, c, base(q, v, c) * (s[v] + 1));
    } else if (src == misXYZExplodeTriangles) {
      const double s = sample(q, 3);
      for (int32_t c = 0; c < coords; ++c) {
        // All three bases are read before the first write, as base may read the very vertices that
        // set changes. Bases 1, 2 and 3 with sample 0.5 give a shift of 6 * 0.5 / 3 = 1 for each
        // corner.
        const double b0 = base(q, 0, c), b1 = base(q, 1, c), b2 = base(q, 2, c);
        const double d = (b0 + b1 + b2) * s / 3;
        set(q, 0, c, b0 + d);
        set(q, 1, c, b1 + d);
        set(q, 2, c, b2 + d);
      }
    } else {  // misXYZExplodeQuaders
      const int32_t a = 2 * q, b = a + 1;
      const double s = sample(a, 4);
      for (int32_t c = 0; c < coords; ++c) {
        // Bases of both triangles are gathered first, so that no written corner feeds into the
        // shift.
        double ba[3], bb[3];
        for (int32_t v = 0; v < 3; ++v) ba[v] = base(a, v, c), bb[v] = base(b, v, c);
        const double d = (ba[0] + ba[1] + ba[2] + bb[2]) * s / 3;  // four corners, divided by 3
        for (int32_t v = 0; v < 3; ++v) {
          set(a, v, c, ba[v] + d);
          set(b, v, c, bb[v] + d);
        }
      }
    }
  }
}

void TQMT_D3D_Image::RestoreTargetComponent(TObjectTarget t) {
  const int32_t n = int32_t(FObjectTriangleList_CPU.size());
  auto count = [&] {
    if (FAssigned_Renderer) std::atomic_ref<int32_t>(FAssigned_Renderer->TotalModificationsCount) += FImage_VertexListCount;
  };
  // For positions the enum value itself serves as the offset into the vertex and the reference
  // position.
  if (t <= otPosZ) {
    for (int32_t i = 0; i < n; ++i)
      for (int32_t v = 0; v < 3; ++v)
        VertexValues(FObjectTriangleList_CPU[size_t(i)].V[v])[t] =
            FObjectTriangleList_AdditionalInfos[size_t(i)].Data.ReferencePos[3 * v + t];
    count();
  } else if (t == otTex0U || t == otTex0V) {
    const int32_t k = t - otTex0U;
    for (int32_t i = 0; i < n; ++i)
      for (int32_t v = 0; v < 3; ++v)
        VertexValues(FObjectTriangleList_CPU[size_t(i)].V[v])[12 + k] =
            FObjectTriangleList_AdditionalInfos[size_t(i)].Data.Tex0Coords[2 * v + k];
    // The copied coordinates are still without the mask transform, so level 0 is flagged for
    // CalcMaskCoords.
    FNeedsToCalcTextureCoords[0] = true;
    count();
  } else {
    // Levels 1 and 2 are not copied here; the flag has DoCalcMaskCoords rebuild them from the
    // reference coordinates.
    FNeedsToCalcTextureCoords[t <= otTex1V ? 1 : 2] = true;
  }
}

void TQMT_D3D_Image::PrepareModifierData() {
  if (FAddress < 0) return;
  TLumaVISO_CompleteObjectDeviceStatus* status = ObjectStatus();
  if (!status) return;
  const TQMT_ModifiersArray& used = status->S.SetParametersStatus.UsedModifiers;
  IQMT_ImageObjectEngine& engine = ImageObjectEngine();
  const int32_t slotCount = std::min<int32_t>(used.ModifiersCount, int32_t(FDoCalcModifiers_DataSet.size()));
  for (int32_t m = 0; m < slotCount; ++m) {
    TQMT_DoCalcModifiers_DataSet& d = FDoCalcModifiers_DataSet[size_t(m)];
    // Cleared before the checks, so a slot left by one of the continues is not calculated in the
    // second loop.
    d.NeedsToCalculateThisTime = false;
    const int32_t nr = m < kMaxModifierSlots ? used.Modifiers[m].Nr : -1;
    if (nr < 0 || nr > 299) continue;
    TLumaVISO_CompleteModifierDeviceStatus* dev = engine.ModifierDeviceStatus(nr);
    if (!dev) continue;
    const TTargetSetup* t = TargetSetup(dev->S.Target);
    bool marked = false;
    // One marked component is enough to recalculate the slot for all of its components.
    if (t)
      for (int32_t c = 0; c < t->Count; ++c) marked = marked || FNeedsToUpdateTarget[t->Component[c]];
    if (FLayoutType == lvltImage && marked) {
      const TQMT_ImagePixels pixels = engine.ModifierImage(nr);
      d.ModifierObjectLoaded = pixels.Assigned();
      d.SourceBitmap = pixels;
      d.NeedsToCalculateThisTime = true;
      FVertexData_Modified = true;
      CalcXYZPositions(m, dev->S, pixels);
      // The same picture in the same loaded state as at the last calculation withdraws the change
      // mark, though the slot is still recalculated.
      if (d.SourceBitmap.Identity() == d.SourceBitmap_Last.Identity() && d.ModifierObjectLoaded == d.ModifierObjectLoaded_Last)
        status->Actual_ModifiersStatusChanged[m] = false;
    }
    if (!d.SourceBitmap.Assigned() && !d.SourceBitmap_Last.Assigned() && d.ModifierObjectLoaded == d.ModifierObjectLoaded_Last)
      status->Actual_ModifiersStatusChanged[m] = false;
  }
  // Slots run one after another, each complete before the next reads the vertices.
  const int32_t last = std::min<int32_t>(used.ModifiersCount, kMaxModifierSlots);
  // Runs after all sets are filled, so their snapshots of FUpdated_Target follow slot order and
  // match the order of calculation.
  for (int32_t m = 0; m < last && size_t(m) < FDoCalcModifiers_DataSet.size(); ++m) {
    TQMT_DoCalcModifiers_DataSet& d = FDoCalcModifiers_DataSet[size_t(m)];
    if (!d.NeedsToCalculateThisTime) continue;
    RunPool([this, m] { DoCalcModifiers(m); }, Fimage_TriangleListCount);
    d.SourceBitmap_Last = d.SourceBitmap;
    d.ModifierObjectLoaded_Last = d.ModifierObjectLoaded;
  }
  for (int32_t t = otPosX; t <= otTex2V; ++t) {
    // A component manipulated earlier that is now neither updated, modified nor waiting goes back
    // to its unmodified state. Clearing the flags makes this happen once instead of on every call.
    if (FIsActuallyManipulatedTarget[t] && !FUpdated_Target[t] && !FIsModificatedTarget[t] && !FNeedsToUpdateTarget[t]) {
      RestoreTargetComponent(TObjectTarget(t));
      FIsActuallyManipulatedTarget[t] = FUpdated_Target[t] = FIsModificatedTarget[t] = FNeedsToUpdateTarget[t] = false;
    } else if (FUpdated_Target[t] && FIsModificatedTarget[t]) {
      // Remembered so that a later call can restore the component once its modifiers are gone.
      FIsActuallyManipulatedTarget[t] = true;
    }
  }
}
