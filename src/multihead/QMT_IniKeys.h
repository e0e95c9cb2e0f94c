#pragma once
// Reads or writes one point's keys of a warp or mask file through the same table, so both
// sides stay in step. Vectors are the keys Key + "X", "Y" (and "Z").

#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/Win32_Types.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"
#include "ui/ORVDialogMessage.h"

#include <QByteArray>
#include <QString>

#include <cmath>

namespace mhini {

struct TReader {
  const TQMTIniFile& Ini;
  QString S;
  void operator()(const char* Key, float& V) const {
    const double d = Ini.ReadFloat(S, QLatin1String(Key), V);
    // A non-finite or absurd value would poison every point computed from it.
    if (std::isfinite(d) && std::fabs(d) < 1e6) V = float(d);
  }
  void operator()(const char* Key, bool& V) const { V = Ini.ReadBool(S, QLatin1String(Key), V); }
  void operator()(const char* Key, TD3DXVector3& V, bool WithZ = true) const {
    (*this)((QByteArray(Key) + "X").constData(), V.x);
    (*this)((QByteArray(Key) + "Y").constData(), V.y);
    if (WithZ) (*this)((QByteArray(Key) + "Z").constData(), V.z);
  }
};

struct TWriter {
  TQMTIniFile& Ini;
  QString S;
  void operator()(const char* Key, float& V) const { Ini.WriteFloat(S, QLatin1String(Key), double(V)); }
  void operator()(const char* Key, bool& V) const { Ini.WriteBool(S, QLatin1String(Key), V); }
  void operator()(const char* Key, TD3DXVector3& V, bool WithZ = true) const {
    (*this)((QByteArray(Key) + "X").constData(), V.x);
    (*this)((QByteArray(Key) + "Y").constData(), V.y);
    if (WithZ) (*this)((QByteArray(Key) + "Z").constData(), V.z);
  }
};

// How long a point's two control vectors are, for border and texture points alike.
template <class TPoint, class T>
void ControlLengthKeys(TPoint& P, const T& K) {
  K("CVPrevLengthFixed", P.ControlVectorPrevLengthFixed);
  K("CVNextLengthFixed", P.ControlVectorNextLengthFixed);
  K("CVPrevLengthLinear", P.ControlVectorPrevLengthLinear);
  K("CVNextLengthLinear", P.ControlVectorNextLengthLinear);
  K("CVPrevLength", P.ControlVectorPrevLength);
  K("CVNextLength", P.ControlVectorNextLength);
}

// The keys of a border point (a warp's ring, a mask's line), after "Type", which the caller
// handles. Warp and mask points share these members.
template <class TPoint, class T>
void BorderPointKeys(TPoint& P, const T& K) {
  K("SourceFactor", P.SourceFactor);
  K("SourcePosition", P.SourcePosition);
  K("Position", P.DestPosition);
  K("CVPrev", P.ControlVectorPrev);
  K("CVNext", P.ControlVectorNext);
  K("CVsRelative", P.ControlVectorsRelative);
  K("CVsSameLength", P.ControlVectorsSameLength);
  ControlLengthKeys(P, K);
}

// An inner point's positions, then (after "CalcType", which the caller handles) its anchors.
template <class TPoint, class T>
void InnerPointKeys(TPoint& P, const T& K) {
  K("SourcePosition", P.SourcePosition);
  K("Position", P.DestPosition);
}
template <class TPoint, class T>
void InnerAnchorKeys(TPoint& P, const T& K) {
  K("TopAncor", P.TopAncor);
  K("BottomAncor", P.BottomAncor);
  K("LeftAncor", P.LeftAncor);
  K("RightAncor", P.RightAncor);
}

// Asked before the Rendering mutex is taken: the output must not freeze while the box waits.
inline bool OverwriteAllowed(const QString& Name, bool NoOverwriteWarning) {
  if (NoOverwriteWarning || !FileExistsEx(Name)) return true;
  return TORVDialogWithTimeOut::MessageBox(QStringLiteral("Overwrite ") + Name + QStringLiteral("?"),
                                           QStringLiteral("File already exists"), MB_YESNO | MB_DEFBUTTON2,
                                           20000) == IDYES;
}

}  // namespace mhini
