// The lights of an object: light devices become light records, shadow matrices and the entries
// of the lights constant buffer.

#include "render/objects/QMT_D3D_Image.h"

#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_Object_Drawer.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Converts the lights assigned to an object into records the shaders can use. PrepareLights reads
// each light's device status, resolves its position, direction and view matrices, stores them in
// FDuzev and has WriteLightsEntry copy them into the constant buffer. UpdateShaderDuzevMatrixes
// later replaces the shadow matrices in that buffer for a given world matrix, relying on the
// records made before. Light statuses are shared between objects, so they are handled under a lock
// per light number.
constexpr double kDegToRad = 0.017453292519943295;
constexpr float kPiSingle = 3.1415927f;
constexpr double kMaxRange = 1.8439088915e18;

// The index is the face number k used for the up vectors, the matrix slots and the buffer offsets
// alike, so the order must agree everywhere.
const TD3DXVector3 kFaceDirection[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
const TD3DXVector3 kFaceUp[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};

// Objects lit by one light write the same values into its status: one writer at a time.
std::mutex g_LightStatusLock[300];

// A x B: A acts first.
TD3DXMatrix Mul(const TD3DXMatrix& A, const TD3DXMatrix& B) {
  TD3DXMatrix out;
  Matrix_Multiply(out, B, A);
  return out;
}

// The look-at target is Pos + Dir, so Dir must not be zero.
TD3DXMatrix LightView(const TD3DXVector3& Pos, const TD3DXVector3& Dir, const TD3DXVector3& Up) {
  return Matrix_LookAt(Pos, Vec3_Add(Pos, Dir), Up, 0);
}

// Copies sizeof(T) raw bytes, so the argument's type fixes the width written; flags are therefore
// cast to int32_t by the callers. Buf must already reach Offset + sizeof(T).
template <typename T> void Put(std::vector<uint8_t>& Buf, size_t Offset, const T& Value) {
  std::memcpy(Buf.data() + Offset, &Value, sizeof(T));
}

}  // namespace

// Rebuilds up to eight light records. LeaveEmpty switches the slots off and leaves the constant
// buffer alone; an object without a status is treated as having an empty light list.
void TQMT_D3D_Image::PrepareLights(bool LeaveEmpty) {
  if (FAddress < 0) return;
  TLumaVISO_CompleteObjectDeviceStatus* status = ObjectStatus();
  const TQMT_LightsArray empty;
  const TQMT_LightsArray& used = status ? status->S.SetParametersStatus.UsedLights : empty;
  IQMT_ImageObjectEngine& engine = ImageObjectEngine();
  FLights_Count = 0;
  const int32_t n = std::min(used.LightsCount, 8);
  for (int32_t i = 0; i < n; ++i) {
    TQMT_D3D_Duzev& L = FDuzev[i];
    // Set before the checks, so a skipped light leaves its slot switched off rather than holding
    // old data.
    L.DuzevDataD3D._Type = dkNone;
    const int32_t nr = used.Lights[i].Nr;
    if (LeaveEmpty || nr < 0 || nr > 299) continue;
    TLumaVISO_CompleteDuzevDeviceStatus* dev = engine.LightDeviceStatus(nr);
    if (!dev) continue;
    TLumaVISO_CompleteObjectDeviceStatus* D = engine.ObjectDeviceStatus(nr);
    const float scaling = D ? D->Actual_UserWorldScaling : 1.0f;
    ++FLights_Count;
    std::lock_guard lock(g_LightStatusLock[nr]);
    TLumaVISO_DuzevDeviceStatus& S = dev->S;
    TQMT_D3D_DuzevData& d = L.DuzevDataD3D;
    d._Type = S.DuzevType == ltSpot ? dkSpot : S.DuzevType == ltDirectional ? dkDirectional : dkPoint;
    d.Diffuse = S.DiffuseColor, d.Specular = S.SpecularColor, d.Ambient = S.AmbientColor;
    // The range is scaled with the light's own object and compared as double, before narrowing to
    // float.
    const double range = double(S.Range) * scaling;
    d.Range = range > kMaxRange ? 1.8439089e18f : float(range);
    d.Falloff = S.Falloff;
    // Without a positive factor, a divisor built from the three could be zero. The replacement is
    // stored in the shared status and therefore stays in force for other objects too.
    if (S.Attenuation0 <= 0 && S.Attenuation1 <= 0 && S.Attenuation2 <= 0) S.Attenuation0 = 0.00001f;
    d.Attenuation0 = S.Attenuation0, d.Attenuation1 = S.Attenuation1, d.Attenuation2 = S.Attenuation2;
    const double phi = double(S.Phi) * kDegToRad;
    // Phi is capped at pi and Theta at Phi, so the inner cone never exceeds the outer. With 200
    // and 90 degrees, Phi becomes 3.1415927 and Theta about 1.5708.
    d.Phi = phi > double(kPiSingle) ? kPiSingle : float(phi);
    d.Theta = std::min(float(double(S.Theta) * kDegToRad), d.Phi);
    L.DuzevCastsShadows = S.CastsShadows != 0;
    L.ObjectCastsShadows = used.Lights[i].CS;
    L.ObjectReceivesShadows = used.Lights[i].RS;
    std::memcpy(L.ShaderDuzevVariable, S.ShaderlightVar, sizeof(L.ShaderDuzevVariable));

    dev->Actual_DuzevWorlMatrix = Matrix_Identity();
    L.DuzevWorldViewProjectionMatrix[0] = Matrix_Identity();
    for (int32_t k = 0; k < 6; ++k) L.DuzevWorldUpVector[k] = kFaceUp[k];
    d.Position = S.Position;
    d.Direction = {0, 0, 1};
    // S.Direction holds rotation angles in degrees, not a vector. They turn the default (0, 0, 1)
    // about x, then y, then z; with all angles zero the default stays.
    if (S.Direction.x != 0 || S.Direction.y != 0 || S.Direction.z != 0) {
      const TD3DXMatrix rot = Mul(Mul(Matrix_RotationX(float(-S.Direction.x * kDegToRad)),
                                      Matrix_RotationY(float(-S.Direction.y * kDegToRad))),
                                  Matrix_RotationZ(float(S.Direction.z * kDegToRad)));
      d.Direction = Vec3_Normalize(Vec3_TransformCoord({0, 0, 1}, rot));
    }
    const int32_t linked = S.ConnectedToObject_Nr;
    TLumaVISO_CompleteObjectDeviceStatus* W = linked >= 0 && linked <= 299 ? engine.ObjectDeviceStatus(linked) : nullptr;
    // A light without a linked object follows the scaling of the lit object; a linked one follows
    // the linked object's world matrix. If the linked object has no status, position and direction
    // stay as set.
    if (linked < 0 || linked > 299) {
      const float own = status ? status->Actual_UserWorldScaling : 1.0f;
      d.Position = Vec3_Scale(d.Position, own);
    } else if (W) {
      const TD3DXMatrix& w = W->Actual_WorldMatrix;
      const TD3DXVector3 old = d.Position;
      d.Position = Vec3_TransformCoord(old, w);
      // Transforming the tip and subtracting the moved origin removes the translation. Moving by
      // (5, 0, 0) turns position (1, 0, 0) into (6, 0, 0), while direction (0, 0, 1) is unchanged.
      d.Direction = Vec3_Subtract(Vec3_TransformCoord(Vec3_Add(old, d.Direction), w), d.Position);
      dev->Actual_DuzevWorlMatrix = w;
      L.DuzevWorldViewProjectionMatrix[0] = w;
      for (TD3DXVector3& up : L.DuzevWorldUpVector) up = Vec3_TransformCoord(up, w);
    }
    for (TD3DXVector3& up : L.DuzevWorldUpVector) up = Vec3_Normalize(up);
    dev->Actual_DuzevPosition = d.Position;
    dev->Actual_DuzevDirection = d.Direction;

    TD3DXMatrix* M = L.DuzevWorldViewProjectionMatrix;
    if (d._Type == dkPoint) {
      // Six square views of 90 degrees cover all directions around the light. The depth range
      // starts at a tenth of the range: 100 gives 10 to 100.
      const TD3DXMatrix proj = Matrix_PerspectiveFov(d.Range * 0.1f, d.Range, kPiSingle / 2, 1);
      // The start matrix is copied to the other faces first, because the next loop overwrites
      // M[0].
      for (int32_t k = 1; k < 6; ++k) M[k] = M[0];
      for (int32_t k = 0; k < 6; ++k) M[k] = Mul(Mul(M[k], LightView(d.Position, kFaceDirection[k], L.DuzevWorldUpVector[k])), proj);
    } else if (d._Type == dkSpot) {
      M[0] = Mul(Mul(M[0], LightView(d.Position, d.Direction, L.DuzevWorldUpVector[0])),
                 Matrix_PerspectiveFov(d.Range * 0.1f, d.Range, d.Phi, 1));
    } else {
      // Directional lights get a view matrix without a projection.
      M[0] = Mul(M[0], LightView(d.Position, d.Direction, L.DuzevWorldUpVector[0]));
    }
  }
  // Switches off the slots beyond the list; the max covers a negative count.
  for (int32_t i = std::max(n, 0); i < 8; ++i) FDuzev[i].DuzevDataD3D._Type = dkNone;
  // The total belongs to the renderer, which several objects may update at once, hence the atomic
  // addition.
  if (FAssigned_Renderer) std::atomic_ref<int32_t>(FAssigned_Renderer->TotalLights) += FLights_Count;
  if (LeaveEmpty || !FHasActiveTechnique) return;
  if (FEnhanced_iNumLights != FLights_Count) FEnhanced_iNumLights = FLights_Count;
  FLightsBufferModified = FEnhancedBufferModified = true;
  for (int32_t i = 0; i < FLights_Count; ++i) WriteLightsEntry(i);
}

// Writes record i at its fixed place in the lights buffer. Vectors start on 16-byte boundaries, as
// HLSL constant buffers require. For an unused light just the type is written, and the rest of the
// entry keeps its old bytes.
void TQMT_D3D_Image::WriteLightsEntry(int32_t i) {
  TQMT_D3D_Duzev& L = FDuzev[i];
  const TQMT_D3D_DuzevData& d = L.DuzevDataD3D;
  const size_t e = size_t(i) * kLightsEntrySize;
  Put(FD3D12Obj_ConstantBuffer_Lights, e, d._Type);
  if (d._Type == dkNone) return;
  // Reset before it is written at offset 176, so the entry starts without a shadow map level.
  L.ShadowMapTexLevel = -1;
  ++FUsed_DrawnTexStages;
  Put(FD3D12Obj_ConstantBuffer_Lights, e + 16, int32_t(L.DuzevCastsShadows ? -1 : 0));
  Put(FD3D12Obj_ConstantBuffer_Lights, e + 32, int32_t(L.ObjectReceivesShadows ? -1 : 0));
  Put(FD3D12Obj_ConstantBuffer_Lights, e + 48, d.Position);
  Put(FD3D12Obj_ConstantBuffer_Lights, e + 64, d.Direction);
  Put(FD3D12Obj_ConstantBuffer_Lights, e + 80, d.Ambient);
  Put(FD3D12Obj_ConstantBuffer_Lights, e + 96, d.Diffuse);
  Put(FD3D12Obj_ConstantBuffer_Lights, e + 112, d.Specular);
  Put(FD3D12Obj_ConstantBuffer_Lights, e + 128, d.Range);
  Put(FD3D12Obj_ConstantBuffer_Lights, e + 144, d.Attenuation0);
  Put(FD3D12Obj_ConstantBuffer_Lights, e + 148, d.Attenuation1);
  Put(FD3D12Obj_ConstantBuffer_Lights, e + 152, d.Attenuation2);
  // The angles describe full cones, so the cosine is taken of half: a Phi of 90 degrees stores cos
  // 45, about 0.7071.
  Put(FD3D12Obj_ConstantBuffer_Lights, e + 160, float(std::cos(double(d.Theta) / 2)));
  Put(FD3D12Obj_ConstantBuffer_Lights, e + 164, float(std::cos(double(d.Phi) / 2)));
  Put(FD3D12Obj_ConstantBuffer_Lights, e + 168, d.Falloff);
  Put(FD3D12Obj_ConstantBuffer_Lights, e + 176, L.ShadowMapTexLevel);
  Put(FD3D12Obj_ConstantBuffer_Lights, e + 224, L.DuzevWorldViewProjectionMatrix[0]);
  if (d._Type == dkPoint)
    for (int32_t k = 0; k < 6; ++k) Put(FD3D12Obj_ConstantBuffer_Lights, e + 288 + 64 * size_t(k), L.DuzevWorldViewProjectionMatrix[k]);
  // The six face matrices end at 288 + 6 * 64 = 672, exactly where these 20 variables begin, one
  // per 16 bytes.
  for (int32_t k = 0; k < 20; ++k) Put(FD3D12Obj_ConstantBuffer_Lights, e + 672 + 16 * size_t(k), L.ShaderDuzevVariable[k]);
}

// Puts World in front of each shadow-casting light's view, changing the buffer but not the stored
// records. PrepareLights must have filled position, direction, range and up vectors. Returns 1
// even when there is no active technique and nothing is done.
int32_t TQMT_D3D_Image::UpdateShaderDuzevMatrixes(const TD3DXMatrix& World) {
  if (!FHasActiveTechnique) return 1;
  for (int32_t i = 0; i < FLights_Count; ++i) {
    const TQMT_D3D_Duzev& L = FDuzev[i];
    const TQMT_D3D_DuzevData& d = L.DuzevDataD3D;
    // Lights without a shadow map keep the matrices written by WriteLightsEntry.
    if (d._Type == dkNone || !L.HasShadowMap) continue;
    const size_t e = size_t(i) * kLightsEntrySize;
    if (d._Type == dkPoint) {
      const TD3DXMatrix proj = Matrix_PerspectiveFov(d.Range * 0.1f, d.Range, kPiSingle / 2, 1);
      for (int32_t k = 0; k < 6; ++k)
        Put(FD3D12Obj_ConstantBuffer_Lights, e + 288 + 64 * size_t(k),
            Mul(Mul(World, LightView(d.Position, kFaceDirection[k], L.DuzevWorldUpVector[k])), proj));
    } else if (d._Type == dkSpot) {
      Put(FD3D12Obj_ConstantBuffer_Lights, e + 224,
          Mul(Mul(World, LightView(d.Position, d.Direction, L.DuzevWorldUpVector[0])),
              Matrix_PerspectiveFov(d.Range * 0.1f, d.Range, d.Phi, 1)));
    } else {
      Put(FD3D12Obj_ConstantBuffer_Lights, e + 224, Mul(World, LightView(d.Position, d.Direction, {0, 0, -1})));
    }
  }
  FLightsBufferModified = true;
  return 1;
}
