#pragma once
// Vector, matrix and colour helpers in the conventions of the Direct3D extension library:
// 4x4 float matrices stored row by row, points as row vectors multiplied from the left,
// translation in the fourth row, angles in radians. Arithmetic runs in double precision and is
// stored as single.

#include <QString>

#include <cstdint>

struct TD3DXVector2 {
  float x = 0, y = 0;
};
struct TD3DXVector3 {
  float x = 0, y = 0, z = 0;
};
struct TD3DXVector4 {
  float x = 0, y = 0, z = 0, w = 0;
};
struct TD3DXQuaternion {
  float x = 0, y = 0, z = 0, w = 0;
};
struct TD3DColorValue {
  float r = 0, g = 0, b = 0, a = 0;
};
using TD3DXColor = TD3DColorValue;

struct TD3DXMatrix {
  float m[4][4] = {};  // m[0][0] is m11, m[3][2] is m43
  float& _(int row, int col) { return m[row - 1][col - 1]; }  // 1-based like m11 .. m44
  float _(int row, int col) const { return m[row - 1][col - 1]; }
};

TD3DXMatrix Matrix_Identity();
bool Matrix_Equal(const TD3DXMatrix& A, const TD3DXMatrix& B);

TD3DXVector3 Vec3_Set(float x, float y, float z);
TD3DXVector3 Vec3_Add(const TD3DXVector3& a, const TD3DXVector3& b);
TD3DXVector3 Vec3_Subtract(const TD3DXVector3& a, const TD3DXVector3& b);
TD3DXVector3 Vec3_Scale(const TD3DXVector3& v, float s);
TD3DXVector3 Vec3_Divide(const TD3DXVector3& v, float s);
float Vec3_Length(const TD3DXVector3& v);
TD3DXVector3 Vec3_Normalize(const TD3DXVector3& v);  // a zero vector stays zero
float Vec3_Dot(const TD3DXVector3& a, const TD3DXVector3& b);
TD3DXVector3 Vec3_Cross(const TD3DXVector3& a, const TD3DXVector3& b);
// Point x matrix without the division by w.
TD3DXVector3 Vec3_TransformCoord(const TD3DXVector3& p, const TD3DXMatrix& m);

// Out = B x A (row i of B times column j of A): A applied after B.
TD3DXMatrix& Matrix_Multiply(TD3DXMatrix& Out, const TD3DXMatrix& A, const TD3DXMatrix& B);
TD3DXMatrix Matrix_Scaling(float sx, float sy, float sz);
TD3DXMatrix Matrix_Translation(float tx, float ty, float tz);
TD3DXMatrix Matrix_RotationX(float Angle);
TD3DXMatrix Matrix_RotationY(float Angle);
TD3DXMatrix Matrix_RotationZ(float Angle);
// Left-handed view matrix; Roll rotates the view about its viewing axis.
TD3DXMatrix Matrix_LookAt(const TD3DXVector3& Eye, const TD3DXVector3& Target, const TD3DXVector3& Up,
                          float Roll);
// FieldOfView vertical, in radians.
TD3DXMatrix Matrix_PerspectiveFov(float NearPlane, float FarPlane, float FieldOfView, float Aspect);
TD3DXMatrix Matrix_PerspectiveFovOffset(float NearPlane, float FarPlane, float FieldOfView, float Aspect,
                                        float ScaleX, float ScaleY, float ShiftX, float ShiftY);
// Angles X, Y, Z of a rotation matrix, each kept within 2 pi of the angle passed in; false
// (angles unchanged) when no decomposition fits.
bool Matrix_ToEulerAngles(float& AngleX, float& AngleY, float& AngleZ, const TD3DXMatrix& M);
TD3DXMatrix TextureTransformMatrix(float Sin, float Cos, float OffsetU, float OffsetV, float ScaleU,
                                   float ScaleV);
// Pixel shift (-0.5 .. 0.5) of the frame from the Halton (2, 3) sequence.
TD3DXVector2 TAA_JitterOffset(int64_t FrameNr);

struct TQMT_TangentFrame {
  TD3DXVector3 Normal, Tangent, BiTangent;
};
struct TQMT_3DMesh_Vertex_N;
// Normal, tangent and bitangent of a triangle from positions and the first texture set.
TQMT_TangentFrame TriangleTangentFrame(const TQMT_3DMesh_Vertex_N& V0, const TQMT_3DMesh_Vertex_N& V1,
                                       const TQMT_3DMesh_Vertex_N& V2);

// Wanted count: 0 or above 16 becomes 16, then at most the chain length; returns the chain length.
uint16_t MipLevelCount(uint16_t& Levels, uint32_t Width, uint32_t Height);
float FloatClamp(float Value, float Min, float Max);
int64_t RoundUpToMultiple32(int32_t Value, uint32_t Alignment);
int64_t RoundUpToMultiple(int64_t Value, uint32_t Alignment);
uint32_t AlignUp32(uint32_t Value, uint32_t Alignment);
uint64_t AlignUp(uint64_t Value, uint32_t Alignment);

// Packed UI colour: red bits 0-7, green 8-15, blue 16-23, alpha 24-31.
uint32_t ColorValueToColor(const TD3DColorValue& C);
TD3DColorValue ColorToColorValue(uint32_t Color);
// Packed Direct3D colour: alpha 24-31, red 16-23, green 8-15, blue 0-7.
TD3DColorValue D3DColorToColorValue(uint32_t Color);

// The audio channel mixing matrix (first index the row).
struct TQMT_AudioChannelMixerFactors {
  float Factor[11][11] = {};
  QString AsString() const;
  bool FromString(const QString& Text);
};

// General floating text with up to 15 significant digits and '.' ("0.100000001490116").
QString FloatToStrGeneral15(double Value);
