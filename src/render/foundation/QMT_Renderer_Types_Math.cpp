#include "render/foundation/QMT_Renderer_Types_Math.h"

#include "render/foundation/QMT_Renderer_Hooks.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_Types_Vertex.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTiny = 1e-6;

double Length(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

// The extension library's rotation about Z (m12 = sin), unlike Matrix_RotationZ.
TD3DXMatrix D3DXRotationZ(float Angle) {
  TD3DXMatrix r = Matrix_Identity();
  const double c = std::cos(double(Angle)), s = std::sin(double(Angle));
  r._(1, 1) = float(c);
  r._(1, 2) = float(s);
  r._(2, 1) = float(-s);
  r._(2, 2) = float(c);
  return r;
}

double RadicalInverse(uint32_t i, uint32_t base) {
  double result = 0.0, f = 1.0 / base;
  while (i > 0) {
    result += f * (i % base);
    i /= base;
    f /= base;
  }
  return result;
}

}  // namespace

TD3DXMatrix Matrix_Identity() {
  TD3DXMatrix r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

bool Matrix_Equal(const TD3DXMatrix& A, const TD3DXMatrix& B) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (A.m[r][c] != B.m[r][c]) return false;
  return true;
}

TD3DXVector3 Vec3_Set(float x, float y, float z) { return {x, y, z}; }
TD3DXVector3 Vec3_Add(const TD3DXVector3& a, const TD3DXVector3& b) {
  return {float(double(a.x) + b.x), float(double(a.y) + b.y), float(double(a.z) + b.z)};
}
TD3DXVector3 Vec3_Subtract(const TD3DXVector3& a, const TD3DXVector3& b) {
  return {float(double(a.x) - b.x), float(double(a.y) - b.y), float(double(a.z) - b.z)};
}
TD3DXVector3 Vec3_Scale(const TD3DXVector3& v, float s) {
  return {float(double(v.x) * s), float(double(v.y) * s), float(double(v.z) * s)};
}
TD3DXVector3 Vec3_Divide(const TD3DXVector3& v, float s) {
  return {float(double(v.x) / s), float(double(v.y) / s), float(double(v.z) / s)};
}
float Vec3_Length(const TD3DXVector3& v) { return float(Length(v.x, v.y, v.z)); }
TD3DXVector3 Vec3_Normalize(const TD3DXVector3& v) {
  const double l = Length(v.x, v.y, v.z);
  if (l == 0.0) return v;
  return {float(v.x / l), float(v.y / l), float(v.z / l)};
}
float Vec3_Dot(const TD3DXVector3& a, const TD3DXVector3& b) {
  return float(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}
TD3DXVector3 Vec3_Cross(const TD3DXVector3& a, const TD3DXVector3& b) {
  return {float(double(a.y) * b.z - double(a.z) * b.y), float(double(a.z) * b.x - double(a.x) * b.z),
          float(double(a.x) * b.y - double(a.y) * b.x)};
}
TD3DXVector3 Vec3_TransformCoord(const TD3DXVector3& p, const TD3DXMatrix& m) {
  TD3DXVector3 r;
  float* out[3] = {&r.x, &r.y, &r.z};
  for (int c = 0; c < 3; ++c)
    *out[c] = float(double(p.x) * m.m[0][c] + double(p.y) * m.m[1][c] + double(p.z) * m.m[2][c] + m.m[3][c]);
  return r;
}

TD3DXMatrix& Matrix_Multiply(TD3DXMatrix& Out, const TD3DXMatrix& A, const TD3DXMatrix& B) {
  TD3DXMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += double(B.m[i][k]) * A.m[k][j];
      r.m[i][j] = float(s);
    }
  Out = r;
  return Out;
}

TD3DXMatrix Matrix_Scaling(float sx, float sy, float sz) {
  TD3DXMatrix r = Matrix_Identity();
  r._(1, 1) = sx;
  r._(2, 2) = sy;
  r._(3, 3) = sz;
  return r;
}

TD3DXMatrix Matrix_Translation(float tx, float ty, float tz) {
  TD3DXMatrix r = Matrix_Identity();
  r._(4, 1) = tx;
  r._(4, 2) = ty;
  r._(4, 3) = tz;
  return r;
}

TD3DXMatrix Matrix_RotationX(float Angle) {
  TD3DXMatrix r = Matrix_Identity();
  const double c = std::cos(double(Angle)), s = std::sin(double(Angle));
  r._(2, 2) = r._(3, 3) = float(c);
  r._(2, 3) = float(-s);
  r._(3, 2) = float(s);
  return r;
}

TD3DXMatrix Matrix_RotationY(float Angle) {
  TD3DXMatrix r = Matrix_Identity();
  const double c = std::cos(double(Angle)), s = std::sin(double(Angle));
  r._(1, 1) = r._(3, 3) = float(c);
  r._(1, 3) = float(s);
  r._(3, 1) = float(-s);
  return r;
}

TD3DXMatrix Matrix_RotationZ(float Angle) {
  TD3DXMatrix r = Matrix_Identity();
  const double c = std::cos(double(Angle)), s = std::sin(double(Angle));
  r._(1, 1) = r._(2, 2) = float(c);
  r._(1, 2) = float(-s);
  r._(2, 1) = float(s);
  return r;
}

TD3DXMatrix Matrix_LookAt(const TD3DXVector3& Eye, const TD3DXVector3& Target, const TD3DXVector3& Up,
                          float Roll) {
  double z[3] = {double(Target.x) - Eye.x, double(Target.y) - Eye.y, double(Target.z) - Eye.z};
  double len = Length(z[0], z[1], z[2]);
  if (len < kTiny) return Default_ViewMatrix;
  for (double& v : z) v /= len;
  auto perpendicular = [&](double ux, double uy, double uz, double out[3]) {
    const double d = ux * z[0] + uy * z[1] + uz * z[2];
    out[0] = ux - z[0] * d;
    out[1] = uy - z[1] * d;
    out[2] = uz - z[2] * d;
    return Length(out[0], out[1], out[2]);
  };
  double y[3];
  len = perpendicular(Up.x, Up.y, Up.z, y);
  if (len < kTiny) len = perpendicular(0, 1, 0, y);
  if (len < kTiny) len = perpendicular(0, 0, 1, y);
  if (len < kTiny) return Matrix_Identity();
  for (double& v : y) v /= len;
  const double x[3] = {y[1] * z[2] - y[2] * z[1], y[2] * z[0] - y[0] * z[2], y[0] * z[1] - y[1] * z[0]};
  TD3DXMatrix r;
  for (int i = 0; i < 3; ++i) {
    r.m[i][0] = float(x[i]);
    r.m[i][1] = float(y[i]);
    r.m[i][2] = float(z[i]);
    r.m[i][3] = 0.0f;
  }
  r.m[3][0] = float(-(Eye.x * x[0] + Eye.y * x[1] + Eye.z * x[2]));
  r.m[3][1] = float(-(Eye.x * y[0] + Eye.y * y[1] + Eye.z * y[2]));
  r.m[3][2] = float(-(Eye.x * z[0] + Eye.y * z[1] + Eye.z * z[2]));
  r.m[3][3] = 1.0f;
  if (Roll != 0.0f) Matrix_Multiply(r, D3DXRotationZ(-Roll), TD3DXMatrix(r));
  return r;
}

TD3DXMatrix Matrix_PerspectiveFov(float NearPlane, float FarPlane, float FieldOfView, float Aspect) {
  TD3DXMatrix r;
  const double cot = 1.0 / std::tan(double(FieldOfView) / 2.0);
  r._(1, 1) = float(cot / Aspect);
  r._(2, 2) = float(cot);
  const double depth = double(FarPlane) - NearPlane;
  r._(3, 3) = depth == 0.0 ? 1.0f : float(FarPlane / depth);
  r._(4, 3) = float(-double(r._(3, 3)) * NearPlane);
  r._(3, 4) = 1.0f;
  return r;
}

TD3DXMatrix Matrix_PerspectiveFovOffset(float NearPlane, float FarPlane, float FieldOfView, float Aspect,
                                        float ScaleX, float ScaleY, float ShiftX, float ShiftY) {
  TD3DXMatrix r = Matrix_PerspectiveFov(NearPlane, FarPlane, FieldOfView, Aspect);
  r._(1, 1) = float(double(r._(1, 1)) * ScaleX);
  r._(2, 2) = float(double(r._(2, 2)) * ScaleY);
  r._(3, 1) = float(-2.0 * ShiftX);
  r._(3, 2) = float(2.0 * ShiftY);
  return r;
}

bool Matrix_ToEulerAngles(float& AngleX, float& AngleY, float& AngleZ, const TD3DXMatrix& M) {
  const double m11 = M._(1, 1), m12 = M._(1, 2), m13 = M._(1, 3);
  const double m21 = M._(2, 1), m22 = M._(2, 2), m23 = M._(2, 3);
  const double m31 = M._(3, 1), m32 = M._(3, 2), m33 = M._(3, 3);
  const double y1 = std::asin(std::clamp(m13, -1.0, 1.0));
  // At Y = +-90 degrees only X +- Z is defined: no answer rather than an arbitrary split.
  if (std::fabs(std::cos(y1)) <= 1e-5) return false;
  const double pi = std::numbers::pi;
  double best = 0.1, bx = 0, by = 0, bz = 0;
  bool found = false;
  for (const double y : {y1, pi - y1}) {
    const double c = std::cos(y);
    const double x1 = -std::asin(std::clamp(m23 / c, -1.0, 1.0));
    const double z1 = -std::asin(std::clamp(m12 / c, -1.0, 1.0));
    for (const double x : {x1, pi - x1})
      for (const double z : {z1, pi - z1}) {
        const double cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y);
        const double cz = std::cos(z), sz = std::sin(z);
        const double error = std::fabs(m11 - cy * cz) + std::fabs(m21 - (cx * sz + sx * sy * cz)) +
                             std::fabs(m31 - (sx * sz - cx * sy * cz)) +
                             std::fabs(m22 - (cx * cz - sx * sy * sz)) +
                             std::fabs(m32 - (sx * cz + cx * sy * sz)) + std::fabs(m33 - cx * cy);
        if (error < best) {
          best = error;
          bx = x;
          by = y;
          bz = z;
          found = true;
        }
      }
  }
  if (!found) return false;
  auto near = [pi](double angle, double previous) {
    while (angle - previous > 2 * pi) angle -= 2 * pi;
    while (previous - angle > 2 * pi) angle += 2 * pi;
    return float(angle);
  };
  AngleX = near(bx, AngleX);
  AngleY = near(by, AngleY);
  AngleZ = near(bz, AngleZ);
  return true;
}

TD3DXMatrix TextureTransformMatrix(float Sin, float Cos, float OffsetU, float OffsetV, float ScaleU,
                                   float ScaleV) {
  TD3DXMatrix r = Matrix_Identity();
  r._(1, 1) = Cos;
  r._(1, 2) = Sin;
  r._(2, 1) = -Sin;
  r._(2, 2) = Cos;
  const double a = double(OffsetU) + 0.5, b = 0.5 - double(OffsetV);
  r._(3, 1) = float(-a * Cos + b * Sin);
  r._(3, 2) = float(-a * Sin - b * Cos);
  if (ScaleU != 1.0f) {
    r._(1, 1) = float(r._(1, 1) / double(ScaleU));
    r._(2, 1) = float(r._(2, 1) / double(ScaleU));
    r._(3, 1) = float(r._(3, 1) / double(ScaleU));
  }
  if (ScaleV != 1.0f) {
    r._(1, 2) = float(r._(1, 2) / double(ScaleV));
    r._(2, 2) = float(r._(2, 2) / double(ScaleV));
    r._(3, 2) = float(r._(3, 2) / double(ScaleV));
  }
  r._(3, 1) = float(r._(3, 1) + 0.5);
  r._(3, 2) = float(r._(3, 2) + 0.5);
  return r;
}

TD3DXVector2 TAA_JitterOffset(int64_t FrameNr) {
  int64_t m = (FrameNr + 1) % 128;
  if (m < 0) m += 128;
  const uint32_t i = uint32_t(m) + 1;
  return {float(RadicalInverse(i, 2) - 0.5), float(RadicalInverse(i, 3) - 0.5)};
}

TQMT_TangentFrame TriangleTangentFrame(const TQMT_3DMesh_Vertex_N& V0, const TQMT_3DMesh_Vertex_N& V1,
                                       const TQMT_3DMesh_Vertex_N& V2) {
  const TD3DXVector3 p0{V0.x, V0.y, V0.z}, p1{V1.x, V1.y, V1.z}, p2{V2.x, V2.y, V2.z};
  const TD3DXVector3 e1 = Vec3_Subtract(p1, p0), e2 = Vec3_Subtract(p2, p0);
  TQMT_TangentFrame f;
  f.Normal = Vec3_Normalize(Vec3_Cross(e1, e2));
  f.Tangent = Vec3_Normalize(Vec3_Subtract(Vec3_Scale(e1, V2.tv - V0.tv), Vec3_Scale(e2, V0.tv - V1.tv)));
  f.BiTangent = Vec3_Normalize(Vec3_Subtract(Vec3_Scale(e1, V2.tu - V0.tu), Vec3_Scale(e2, V0.tu - V1.tu)));
  // A mirrored texture mapping: turn the bitangent so tangent x bitangent follows the normal.
  const TD3DXVector3 check = Vec3_Normalize(Vec3_Cross(f.Tangent, f.BiTangent));
  if (Vec3_Dot(check, f.Normal) < 0.0f) f.BiTangent = Vec3_Scale(f.BiTangent, -1.0f);
  return f;
}

uint16_t MipLevelCount(uint16_t& Levels, uint32_t Width, uint32_t Height) {
  if (Levels == 0 || Levels > 16) Levels = 16;
  uint32_t size = std::max(Width, Height);
  uint16_t chain = 1;
  while (size > 1) {
    size /= 2;
    ++chain;
  }
  if (chain < Levels) Levels = chain;
  return chain;
}

float FloatClamp(float Value, float Min, float Max) {
  if (Min > Value) return Min;
  if (Value > Max) return Max;
  return Value;
}

int64_t RoundUpToMultiple32(int32_t Value, uint32_t Alignment) {
  if (Alignment == 0) return Value;
  const int64_t a = Alignment;
  return a * ((int64_t(Value) + a - 1) / a);
}

int64_t RoundUpToMultiple(int64_t Value, uint32_t Alignment) {
  if (Alignment == 0) return Value;
  const int64_t a = Alignment;
  return a * ((Value + a - 1) / a);
}

uint32_t AlignUp32(uint32_t Value, uint32_t Alignment) {
  if (Alignment == 0) return Value;
  return Alignment * ((Value + Alignment - 1) / Alignment);
}

uint64_t AlignUp(uint64_t Value, uint32_t Alignment) {
  if (Alignment == 0) return Value;
  const uint64_t a = Alignment;
  return a * ((Value + a - 1) / a);
}

uint32_t ColorValueToColor(const TD3DColorValue& C) {
  auto channel = [](float v) { return uint32_t(int64_t(std::trunc(double(v) * 255.0))) & 0xFFu; };
  return channel(C.r) | channel(C.g) << 8 | channel(C.b) << 16 | channel(C.a) << 24;
}

TD3DColorValue ColorToColorValue(uint32_t Color) {
  const uint32_t c = ColorToRGBValue(Color);
  return {float((c & 0xFF) / 255.0), float(((c >> 8) & 0xFF) / 255.0), float(((c >> 16) & 0xFF) / 255.0),
          float(((c >> 24) & 0xFF) / 255.0)};
}

TD3DColorValue D3DColorToColorValue(uint32_t Color) {
  constexpr float k = 1.0f / 255.0f;
  return {float((Color >> 16) & 0xFF) * k, float((Color >> 8) & 0xFF) * k, float(Color & 0xFF) * k,
          float((Color >> 24) & 0xFF) * k};
}

QString FloatToStrGeneral15(double Value) {
  if (Value == 0.0) return QStringLiteral("0");
  if (std::isnan(Value)) return QStringLiteral("NAN");
  if (std::isinf(Value)) return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  const int exponent = int(std::floor(std::log10(std::fabs(Value))));
  if (exponent >= -5 && exponent < 15) {
    // Fixed form with 15 significant digits, trailing zeros and point dropped.
    QString s = QString::number(Value, 'f', std::clamp(14 - exponent, 0, 20));
    if (s.contains(QLatin1Char('.'))) {
      while (s.endsWith(QLatin1Char('0'))) s.chop(1);
      if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    return s;
  }
  QString s = QString::number(Value, 'e', 14);  // d.dddddddddddddde+XX
  const qsizetype e = s.indexOf(QLatin1Char('e'));
  QString mantissa = s.left(e), exp = s.mid(e + 1);
  if (mantissa.contains(QLatin1Char('.'))) {
    while (mantissa.endsWith(QLatin1Char('0'))) mantissa.chop(1);
    if (mantissa.endsWith(QLatin1Char('.'))) mantissa.chop(1);
  }
  const bool negative = exp.startsWith(QLatin1Char('-'));
  exp.remove(0, 1);
  while (exp.size() > 1 && exp.startsWith(QLatin1Char('0'))) exp.remove(0, 1);
  return mantissa + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exp;
}

QString TQMT_AudioChannelMixerFactors::AsString() const {
  QString s = QStringLiteral("10;10;");
  for (const auto& row : Factor)
    for (float f : row) s += FloatToStrGeneral15(double(f)) + QLatin1Char(';');
  return s;
}

bool TQMT_AudioChannelMixerFactors::FromString(const QString& Text) {
  QString rest = Text;
  // A field ends at the next ';'; without one the rest is the field and stays.
  auto nextField = [&rest]() {
    const qsizetype p = rest.indexOf(QLatin1Char(';'));
    if (p < 0) return rest;
    const QString field = rest.left(p);
    rest.remove(0, p + 1);
    return field;
  };
  bool ok = false;
  int lastRow = nextField().trimmed().toInt(&ok);
  if (!ok) lastRow = 0;
  int lastCol = nextField().trimmed().toInt(&ok);
  if (!ok) lastCol = 0;
  lastRow = std::min(lastRow, 10);
  lastCol = std::min(lastCol, 10);
  if (lastRow <= 0 || lastCol <= 0 || rest.isEmpty()) return false;
  for (int r = 0; r <= lastRow; ++r)
    for (int c = 0; c <= lastCol; ++c) {
      const double v = nextField().trimmed().toDouble(&ok);  // QString::toDouble always reads '.'
      Factor[r][c] = ok ? float(v) : 0.0f;
    }
  return true;
}
