/*
 * Gives the preset's units scoped read and write holds on its access section, plus exact
 * comparison and area naming. A hold enters the section when it is constructed and leaves it when
 * its scope ends, early returns included. It also keeps whether the entry succeeded, so a caller
 * tests it before touching guarded data.
 */
#pragma once
// Helpers shared by the preset's units (not for other folders).

#include "core/Global_SyncThreadAccessManager.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"

#include <QString>

#include <cstdint>

namespace multihead_detail {

constexpr uint32_t kWaitForever = 0xFFFFFFFFu;
inline const QString kORVPrefix = QStringLiteral("ORV ");

// The exclusive side of a preset's section for one scope.
class TWriteSide {
 public:
  explicit TWriteSide(TQMTMultiReadSingleWriteAccessSection& CS) : FCS(CS), FHeld(CS.EnterForWriting(kWaitForever)) {}
  // Leaves only after a successful entry, so a failed hold does not release a side it does not
  // own.
  ~TWriteSide() {
    if (FHeld) FCS.LeaveFromWriting();
  }
  TWriteSide(const TWriteSide&) = delete;
  TWriteSide& operator=(const TWriteSide&) = delete;
  explicit operator bool() const { return FHeld; }

 private:
  TQMTMultiReadSingleWriteAccessSection& FCS;
  const bool FHeld;
};

// The shared side for one scope.
class TReadSide {
 public:
  explicit TReadSide(TQMTMultiReadSingleWriteAccessSection& CS) : FCS(CS), FHeld(CS.Enter(kWaitForever)) {}
  ~TReadSide() {
    if (FHeld) FCS.Leave();
  }
  TReadSide(const TReadSide&) = delete;
  TReadSide& operator=(const TReadSide&) = delete;
  explicit operator bool() const { return FHeld; }

 private:
  TQMTMultiReadSingleWriteAccessSection& FCS;
  const bool FHeld;
};

// Exact comparison without tolerance: the smallest rounding difference counts as a change.
template <class T>
bool SameValue(const T& A, const T& B) {
  return A == B;
}
inline bool SameValue(const TD3DXVector2& A, const TD3DXVector2& B) { return A.x == B.x && A.y == B.y; }
inline bool SameValue(const TD3DXVector3& A, const TD3DXVector3& B) {
  return A.x == B.x && A.y == B.y && A.z == B.z;
}

inline QString AreaName(int32_t Area) { return QLatin1String(ViewportSoftedgeAreaNames[Area]); }

}  // namespace multihead_detail
