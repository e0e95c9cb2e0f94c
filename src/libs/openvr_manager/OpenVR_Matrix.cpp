/*
 * Builds, multiplies and inverts the 4x4 matrices that carry OpenVR poses and projections to the
 * caller. Matrices come in through the two FromHmd functions, which negate the third row, are
 * multiplied or inverted in that form, and leave through VRMatrix_HandOut, which negates it again.
 * Products, determinants and inverses are worked out in double and rounded to float on storing.
 */
#include "libs/openvr_manager/OpenVR_Matrix.h"

#include <cmath>

namespace {
constexpr double kSingular = 0.00001;
}

TORV_VRMatrix VRMatrix_Identity() {
  TORV_VRMatrix r{};
  for (int i = 0; i < 4; ++i) r.at(i, i) = 1.0f;
  return r;
}

TORV_VRMatrix VRMatrix_FromHmd34(const vr::HmdMatrix34_t& M) {
  TORV_VRMatrix r{};
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 4; ++c) r.at(row, c) = row == 2 ? -M.m[row][c] : M.m[row][c];
  r.at(3, 3) = 1.0f;
  return r;
}

TORV_VRMatrix VRMatrix_FromHmd44(const vr::HmdMatrix44_t& M) {
  TORV_VRMatrix r{};
  for (int row = 0; row < 4; ++row)
    for (int c = 0; c < 4; ++c) r.at(row, c) = row == 2 ? -M.m[row][c] : M.m[row][c];
  return r;
}

TORV_VRMatrix VRMatrix_Multiply(const TORV_VRMatrix& A, const TORV_VRMatrix& B) {
  TORV_VRMatrix r{};
  for (int row = 0; row < 4; ++row)
    for (int c = 0; c < 4; ++c) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += double(A.at(row, k)) * double(B.at(k, c));
      r.at(row, c) = float(s);
    }
  return r;
}

void VRMatrix_InvertAffine(TORV_VRMatrix& M) {
  // M is overwritten in place further down, so its nine rotation terms are copied first.
  const double a = M.at(0, 0), b = M.at(0, 1), c = M.at(0, 2);
  const double d = M.at(1, 0), e = M.at(1, 1), f = M.at(1, 2);
  const double g = M.at(2, 0), h = M.at(2, 1), i = M.at(2, 2);
  const double c00 = e * i - f * h, c01 = -(d * i - f * g), c02 = d * h - e * g;
  const double det = a * c00 + b * c01 + c * c02;
  double inv[3][3];
  if (std::fabs(det) <= kSingular) {
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) inv[r][k] = r == k ? 1.0 : 0.0;
  } else {
    // adjugate (transposed cofactors) divided by the determinant
    inv[0][0] = c00 / det;
    inv[0][1] = -(b * i - c * h) / det;
    inv[0][2] = (b * f - c * e) / det;
    inv[1][0] = c01 / det;
    inv[1][1] = (a * i - c * g) / det;
    inv[1][2] = -(a * f - c * d) / det;
    inv[2][0] = c02 / det;
    inv[2][1] = -(a * h - b * g) / det;
    inv[2][2] = (a * e - b * d) / det;
  }
  // Taken before the loop writes column 3. With an identity 3x3 part and a translation of (1, 2,
  // 3) the new column becomes (-1, -2, -3).
  const double t[3] = {M.at(0, 3), M.at(1, 3), M.at(2, 3)};
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) M.at(r, k) = float(inv[r][k]);
    M.at(r, 3) = float(-(inv[r][0] * t[0] + inv[r][1] * t[1] + inv[r][2] * t[2]));
  }
}

void VRMatrix_InvertGeneral(TORV_VRMatrix& M) {
  double a[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) a[r][c] = M.at(r, c);
  auto minor3 = [&](int skipRow, int skipCol) {
    double s[3][3];
    for (int r = 0, rr = 0; r < 4; ++r) {
      if (r == skipRow) continue;
      for (int c = 0, cc = 0; c < 4; ++c) {
        if (c == skipCol) continue;
        // cc and rr advance only for kept columns and rows, which packs the rest into 3x3.
        s[rr][cc++] = a[r][c];
      }
      ++rr;
    }
    return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) -
           s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
           s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
  };
  double cof[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) cof[r][c] = ((r + c) % 2 ? -1.0 : 1.0) * minor3(r, c);
  double det = 0.0;
  for (int c = 0; c < 4; ++c) det += a[0][c] * cof[0][c];
  if (std::fabs(det) <= kSingular) {
    M = VRMatrix_Identity();
    return;
  }
  // Row and column of cof are swapped here: the inverse uses the transposed cofactors.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) M.at(r, c) = float(cof[c][r] / det);
}

void VRMatrix_Invert(TORV_VRMatrix& M) {
  // These four are the last row. A perspective projection, whose last row is not 0, 0, 0, 1, takes
  // the general path.
  if (M.m[3] == 0.0f && M.m[7] == 0.0f && M.m[11] == 0.0f && M.m[15] == 1.0f) VRMatrix_InvertAffine(M);
  else VRMatrix_InvertGeneral(M);
}

void VRMatrix_HandOut(const TORV_VRMatrix& M, float* Out) {
  for (int i = 0; i < 16; ++i) Out[i] = M.m[i];
  // Indexes of the third row: the identity is handed out with -1 at index 10.
  Out[2] = -Out[2];
  Out[6] = -Out[6];
  Out[10] = -Out[10];
  Out[14] = -Out[14];
}
