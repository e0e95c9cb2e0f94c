// libFuzzer target of the two interactivity LAN messages: any text goes to both parsers, over
// and over, against a table of value sets (every destination at addresses 0 and 1). A parser
// must take a message off the front or leave the text as it was, apply only what fits the set,
// and the sets must calculate afterwards. Nothing may crash, hang or allocate from a count.

#include "core/Globale_Definitionen_Log.h"
#include "visual/QMT_InteractivityManagementClasses.h"
#include "visual/QMT_InteractivityManagementClasses_LAN.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"

#include <QString>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void Quiet(const QString&, bool, const QString&, bool) {}

struct TSets final : IInteractivityValueLookup {
  std::array<std::array<std::unique_ptr<TQMT_InteractivityValueClass>, 2>, InteractivityValueClassTypeCount> Sets;
  TSets() {
    for (int32_t d = 0; d < InteractivityValueClassTypeCount; ++d)
      for (int32_t a = 0; a < 2; ++a)
        Sets[size_t(d)][size_t(a)] = std::make_unique<TQMT_InteractivityValueClass>(
            InteractivityValueClassTypeNumValues(d), a, TQMT_InteractivityValueClassType(d));
  }
  TQMT_InteractivityValueClass* FindInteractivityValue(TQMT_InteractivityValueClassType D, int32_t A) override {
    return A >= 0 && A < 2 ? Sets[size_t(D)][size_t(A)].get() : nullptr;
  }
};

int64_t g_Now = 0;
int64_t Clock() { return g_Now; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSets* sets = [] {
    SetLogCallback(&Quiet);
    SetInteractivityClock(&Clock);
    auto* s = new TSets();
    SetInteractivityValueLookup(s);
    return s;
  }();
  QString input = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
  // Each accepted or refused message shortens the text, so the loop ends by itself.
  for (;;) {
    const qsizetype before = input.size();
    const bool a = Eval_InteractivityInputDataString(input);
    const bool b = Eval_InteractivityInputLiveCorrectionDataString(input);
    if ((a || b) && input.size() >= before) std::abort();
    if (input.size() == before) break;
  }
  std::vector<float> values(200, 1.0f);
  for (auto& row : sets->Sets)
    for (auto& set : row) {
      const int64_t at = 5'000'000;
      set->Calculate(values.data(), int32_t(values.size()), &at, true);
      set->ResetInput(0);
    }
  return 0;
}
