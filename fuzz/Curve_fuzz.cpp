// libFuzzer target of the ".CRV" curve reader: any bytes become a curve file that the curve
// manager opens; every lookup must stay inside the values the file holds and every factor in
// 0..1 (spline) or -1..1 (plain). Then a value is written and must read back. Nothing may
// crash, hang or leak.

#include "FuzzSupport.h"
#include "core/Datei_Stream.h"
#include "project/Curve_Manager.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString path = fuzzsupport::InputFile("Curve_fuzz", QStringLiteral("fuzz.CRV"), Data, Size);
  if (path.isEmpty()) return 0;

  TGlobalCurveManager manager;
  manager.InitializeNewCurves = false;
  TCurve* curve = manager.Get_Curve(path);
  if (!curve) std::abort();  // the file exists: the curve is made, readable or not
  const int32_t n = curve->NumValues();
  if (curve->DataStream) {
    if (n < 0 || int64_t(n) * 4 + curve->DataOffset > curve->DataStream->Size()) std::abort();
  } else if (n > 0) {
    std::abort();
  }
  for (int32_t pos : {-1, 0, 1, n / 2, n - 1, n, n + 1, INT32_MAX, INT32_MIN}) {
    const double f = curve->GetFaktorAtPosition(pos);
    if (!(f >= -1.0000001 && f <= 1.0000001)) std::abort();
  }
  for (double at : {-0.5, 0.0, 0.25, 0.5, 0.999, 1.0, 1.5, 1e300}) {
    const double s = curve->GetSplineFaktorAtFaktorPos(at);
    if (!(s >= 0.0 && s <= 1.0)) std::abort();
    const double f = curve->GetFaktorAtFaktorPos(at);
    if (!(f >= -1.0000001 && f <= 1.0000001)) std::abort();
  }
  if (n > 0 && !curve->IsReadOnly()) {
    curve->SetValueAtPosititon(n - 1, 12345);
    if (curve->GetValueAtPosition(n - 1) != 12345) std::abort();
    curve->BuildLinear(0, n, 0, CurveValueOne);
    curve->BuildMirror(0, n);
  }
  return 0;
}
