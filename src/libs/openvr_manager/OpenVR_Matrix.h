#pragma once
// The 4x4 matrices of the OpenVR manager: 16 floats, element (r, c) at index 4c + r. OpenVR's
// row-major matrices enter with their third row negated (the change of handedness), and every
// matrix handed out has its third row negated once more.

#include "libs/openvr_manager/OpenVR_Standin.h"

struct TORV_VRMatrix {
  float m[16];
  float& at(int r, int c) { return m[4 * c + r]; }
  float at(int r, int c) const { return m[4 * c + r]; }
};

TORV_VRMatrix VRMatrix_Identity();
// T(M): element (r, c) = M[r][c], the third row negated; a 3x4 transform gains the row 0, 0, 0, 1.
TORV_VRMatrix VRMatrix_FromHmd34(const vr::HmdMatrix34_t& M);
TORV_VRMatrix VRMatrix_FromHmd44(const vr::HmdMatrix44_t& M);
// (A x B)(r, c) = sum over k of A(r, k) * B(k, c).
TORV_VRMatrix VRMatrix_Multiply(const TORV_VRMatrix& A, const TORV_VRMatrix& B);
// Inverts the 3x3 part by cofactors (identity when |det| <= 1e-5) and sets the translation
// column to -(R^-1 x t); the last row stays.
void VRMatrix_InvertAffine(TORV_VRMatrix& M);
// Full 4x4 inverse by cofactors; the identity when |det| <= 1e-5.
void VRMatrix_InvertGeneral(TORV_VRMatrix& M);
// Affine when elements 3, 7, 11 are 0 and element 15 is 1, else general.
void VRMatrix_Invert(TORV_VRMatrix& M);
// The stored matrix with indexes 2, 6, 10 and 14 negated, written to Out (16 floats).
void VRMatrix_HandOut(const TORV_VRMatrix& M, float* Out);
