// The three texture levels' coordinates: on the CPU for the software operation, otherwise as
// the level's texture matrix.

#include "render/objects/QMT_D3D_Image.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_Object_Drawer.h"

#include <cmath>
#include <limits>

namespace {

// Turns mask position, scale and rotation into coordinates for the three texture levels.
// CalcMaskCoords builds one parameter set per level and, unless the level uses the software
// operation, moves the transform into the texture matrix. For picture layouts it then runs
// DoCalcMaskCoords on the pool for the levels flagged in FNeedsToCalcTextureCoords, one level at a
// time, and finally copies the CPU triangle list to the GPU list.
constexpr double kDegToRad = 0.017453292519943295;
constexpr int32_t kSoftwareTexCoordOp = 0;

// One entry of the texture matrix: a scale of 0 gives the largest finite float.
float Divided(double Value, double By) {
  const double r = Value / By;
  if (!std::isfinite(r) || std::fabs(r) > std::numeric_limits<float>::max()) return std::numeric_limits<float>::max();
  return float(r);
}

}  // namespace

TD3DXMatrix& TQMT_D3D_Image::TexMatrix(int32_t Level) {
  if (FAssigned_ObjectDrawer) return *FAssigned_ObjectDrawer->TextureTransformMatrix(Level);
  return FTexMatrix_NoDrawer[Level];
}

void TQMT_D3D_Image::DoCalcMaskCoords(int32_t Level) {
  if (Level < 0 || Level > 2 || !FNeedsToCalcTextureCoords[Level]) return;
  const TQMT_DoCalcMaskCoords_PerStage_DataSet& d = FDoCalcMaskCoords_PerStage_DataSet[Level];
  TLumaVISO_CompleteObjectDeviceStatus* status = ObjectStatus();
  const bool software = !status || status->S.SetParametersStatus.TexCoordOp[Level] == kSoftwareTexCoordOp;
  const bool rotated = d.RotSin != 0;
  // Quads are pairs of triangles, and the smaller of the count and the list size keeps the index
  // inside the list.
  const int32_t quads = std::min<int32_t>(Fimage_TriangleListCount, int32_t(FObjectTriangleList_CPU.size())) / 2;
  auto compute = [&](double su, double sv, float& u, float& v) {
    if (!software) {
      u = float(su + d.PlainOffset), v = float(sv + d.PlainOffset);
    } else if (!rotated) {
      u = float((su - d.PosX) / d.ScaleX + d.PlainOffset);
      // Position y enters with the opposite sign to x. Source u 0.5 with PosX 0, ScaleX 2 and
      // PlainOffset 0.5 becomes 0.75.
      v = float((sv + d.PosY) / d.ScaleY + d.PlainOffset);
    } else {
      const double a = su - d.PivotOffset - d.PosX, b = sv - d.PivotOffset + d.PosY;
      u = float((a * d.RotCos - b * d.RotSin) / d.ScaleX + d.Center);
      v = float((a * d.RotSin + b * d.RotCos) / d.ScaleY + d.Center);
    }
  };
  for (;;) {
    // RunPool's reset sets the shared counter to -1, so the first quad taken is 0.
    const int32_t q = ++FRenderHelperCurrentIndex;
    if (q >= quads) break;
    const int32_t a = 2 * q, b = a + 1;
    auto source = [&](int32_t tri, int32_t v) {
      const TQMT_Image_VertexTriangle_AdditionalInfos& info = FObjectTriangleList_AdditionalInfos[size_t(tri)];
      return Level == 0 ? info.Data.Tex0Coords + 2 * v : info.RefData.RefCoords + 2 * v;
    };
    // Relies on the three coordinate pairs lying one after another in the vertex, starting at tu.
    auto uv = [&](TQMT_3DMesh_Vertex_NTB& V) -> float* { return &V.tu + 2 * Level; };
    TQMT_Image_Triangle &ta = FObjectTriangleList_CPU[size_t(a)], &tb = FObjectTriangleList_CPU[size_t(b)];
    for (int32_t v = 0; v < 3; ++v) {
      const float* s = source(a, v);
      compute(s[0], s[1], uv(ta.V[v])[0], uv(ta.V[v])[1]);
    }
    const float* s = source(b, 0);
    compute(s[0], s[1], uv(tb.V[0])[0], uv(tb.V[0])[1]);
    // Corners 1 and 2 of the second triangle are corners 2 and 1 of the first; copying them keeps
    // the shared edge identical.
    uv(tb.V[1])[0] = uv(ta.V[2])[0], uv(tb.V[1])[1] = uv(ta.V[2])[1];
    uv(tb.V[2])[0] = uv(ta.V[1])[0], uv(tb.V[2])[1] = uv(ta.V[1])[1];
  }
}

void TQMT_D3D_Image::CalcMaskCoords() {
  TLumaVISO_CompleteObjectDeviceStatus* status = ObjectStatus();
  if (!status) return;
  const TQMT_SetParametersStatus& sp = status->S.SetParametersStatus;
  for (int32_t L = 0; L < 3; ++L) {
    TQMT_DoCalcMaskCoords_PerStage_DataSet& d = FDoCalcMaskCoords_PerStage_DataSet[L];
    // Starts from a fresh set, because the scales are multiplied in below and would otherwise pile
    // up from call to call.
    d = TQMT_DoCalcMaskCoords_PerStage_DataSet();
    if (FLayoutType == lvltImage && L > 0) {
      d.PlainOffset = 0.5f, d.Center = 0.5f, d.PivotOffset = 0;
      const float r = FUsed_AspectRatio[L];
      if (r <= 1)
        d.ScaleX = 1, d.ScaleY = r != 0 ? 1 / r : 1;
      else
        d.ScaleX = r, d.ScaleY = 1;
      // Each cap shrinks both scales by the same ratio, so the other scale must be derived before
      // this one is overwritten. Scales 2 and 1 with an X factor of 1 become 1 and 0.5.
      if (FMask1To1FaktorX < d.ScaleX) {
        d.ScaleY = d.ScaleY * FMask1To1FaktorX / d.ScaleX;
        d.ScaleX = FMask1To1FaktorX;
      }
      if (FMask1To1FaktorY < d.ScaleY) {
        d.ScaleX = d.ScaleX * FMask1To1FaktorY / d.ScaleY;
        d.ScaleY = FMask1To1FaktorY;
      }
    }
    const TLumaVISO_MaskConfiguration& mc = status->S.FadeParametersStatus.MaskConfig[L];
    float rotation;
    // A negative number means the mask configuration stands alone; otherwise scales multiply while
    // positions and rotations add up.
    if (sp.UsedMaskCoords_Nr[L] < 0) {
      d.ScaleX *= mc.Scaling.x, d.ScaleY *= mc.Scaling.y;
      d.PosX = mc.Position.x, d.PosY = mc.Position.y;
      rotation = mc.Rotation;
    } else {
      const TLumaVISO_MaskCoordsDeviceStatus& dev = status->Actual_MaskCoordsDeviceStatus[L];
      d.ScaleX *= dev.Scale.x * mc.Scaling.x, d.ScaleY *= dev.Scale.y * mc.Scaling.y;
      d.PosX = dev.Pos.x + mc.Position.x, d.PosY = dev.Pos.y + mc.Position.y;
      rotation = dev.Rotation + mc.Rotation;
    }
    const double a = -(double(rotation) * kDegToRad);
    d.RotSin = a == 0 ? 0.0f : float(std::sin(a));
    d.RotCos = a == 0 ? 1.0f : float(std::cos(a));
    TD3DXMatrix& m = TexMatrix(L);
    m = Matrix_Identity();
    if (sp.TexCoordOp[L] != kSoftwareTexCoordOp) {
      // Moves the pivot to the origin, rotates, scales, then shifts to Center. Unrotated with
      // Center 0.5, PosX 0.1 and ScaleX 2, the factor is 0.5 and the shift -0.3 + 0.5 = 0.2, so u
      // 0.6 lands on 0.5.
      const double px = double(d.Center) + d.PosX, py = double(d.Center) - d.PosY, c = d.RotCos, s = d.RotSin;
      double m11 = c, m12 = s, m21 = -s, m22 = c, m31 = -px * c + py * s, m32 = -px * s - py * c;
      float f11 = float(m11), f12 = float(m12), f21 = float(m21), f22 = float(m22), f31 = float(m31), f32 = float(m32);
      if (d.ScaleX != 1) f11 = Divided(m11, d.ScaleX), f21 = Divided(m21, d.ScaleX), f31 = Divided(m31, d.ScaleX);
      if (d.ScaleY != 1) f12 = Divided(m12, d.ScaleY), f22 = Divided(m22, d.ScaleY), f32 = Divided(m32, d.ScaleY);
      m._(1, 1) = f11, m._(1, 2) = f12, m._(2, 1) = f21, m._(2, 2) = f22;
      m._(3, 1) = f31 + d.Center, m._(3, 2) = f32 + d.Center;
      // The matrix now holds the whole transform, so the set returns to neutral; the CPU pass adds
      // just PlainOffset for such a level.
      d.ScaleX = d.ScaleY = 1, d.PosX = d.PosY = 0, d.RotSin = 0, d.RotCos = 1;
    }
  }
  // Models' software coordinates come with the model class; pictures are done here.
  if (FLayoutType != lvltImage) return;
  static constexpr TObjectTarget kU[3] = {otTex0U, otTex1U, otTex2U};
  bool any = false;
  for (int32_t L = 0; L < 3; ++L) {
    if (!FNeedsToCalcTextureCoords[L]) continue;
    FVertexData_Modified = true;
    if (FAssigned_Renderer)
      std::atomic_ref<int32_t>(FAssigned_Renderer->TotalMaskCalculationsCount) += FImage_VertexListCount;
    FUpdated_Target[kU[L]] = FUpdated_Target[kU[L] + 1] = true;
  }
  for (int32_t L = 0; L < 3; ++L) {
    if (!FNeedsToCalcTextureCoords[L]) continue;
    any = true;
    RunPool([this, L] { DoCalcMaskCoords(L); }, Fimage_TriangleListCount);
    // Cleared after the pool run, since DoCalcMaskCoords returns at once when the flag is off.
    FNeedsToCalcTextureCoords[L] = false;
  }
  if (any && !FObjectTriangleList_CPU.empty()) FObjectTriangleList_GPU = FObjectTriangleList_CPU;
}
