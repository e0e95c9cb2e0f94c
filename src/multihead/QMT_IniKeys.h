#pragma once
// Reads or writes one point's keys of a warp or mask file through the same table, so both
// sides stay in step. Vectors are the keys Key + "X", "Y" (and "Z").

#include "core/Globale_Definitionen_Settings.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"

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

}  // namespace mhini
