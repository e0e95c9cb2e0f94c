// libFuzzer target of the capture receiver: any datagram goes through the record cutter and
// the report reader into a rule list with rules of every kind, on a clock that moves per run.
// Nothing may crash or hang; the queue stays bounded and a frame takes at most its share.

#include "core/Globale_Definitionen_Log.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureMotion.h"

#include <QHostAddress>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void Quiet(const QString&, bool, const QString&, bool) {}

struct TServices final : ICaptureMotionServices {
  int64_t ClockMS() override { return Now; }
  int64_t LiveClockPosition() override { return Now * 10'000; }
  bool TriggerStartForPlayerAtAddress(int32_t, int64_t, int32_t, bool, bool& Exists, bool& Local, int32_t,
                                      int32_t) override {
    Exists = Local = true;
    return (Now & 1) == 0;
  }
  TQMT_InteractivityValueClass* ObjectValueSet(int32_t, int32_t) override { return nullptr; }
  int64_t Now = 1000;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TServices* services = [] {
    SetLogCallback(&Quiet);
    auto* s = new TServices();
    SetCaptureMotionServices(s);
    return s;
  }();
  static TQMT_CaptureInputCommandsManager manager;
  static TQMT_CaptureInputCommandList* list = [] {
    TQMT_CaptureInputCommandList* l = manager.CommandList_Create();
    l->SetVariablesCount(3);
    const TQMT_IntVarOperationType ops[4] = {ivotNone, ivotInc, ivotDec, ivotShuffle};
    for (int i = 0; i < 8; ++i) {
      TQMT_CaptureInputCommand* r = l->Add();
      r->FCommandAddress = 290 + i;  // some rules step past the last address
      r->FCommandInputVarNr = i % 4 - 1;
      r->FCommandInputVarOperation = ops[i % 4];
      r->FCommandInputVarMax = i;
      r->FTrigger = (i & 1) != 0;
      r->FStopTrigger = (i & 2) != 0;
      r->FTriggerCommandReTriggerDelayMS = (i & 4) != 0 ? 50 : 0;
      r->FMotionInputCommandType = TQMT_CaptureMotionInputCommandType(i * 2);
      r->FMotionOutputCommandType = TQMT_CaptureMotionOutputCommandType(i * 4);
      r->FExecuteString = QStringLiteral("{A}");
      r->FExecuteAtLifeEndString = QStringLiteral("{I1}");
    }
    manager.SetCurrentCommandList(l);
    return l;
  }();
  (void)list;
  TCaptureMotionReceiver receiver;
  receiver.TakeDatagram(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)), QHostAddress::LocalHost);
  if (receiver.Queued() > TCaptureMotionReceiver::MaxQueuedRecords) std::abort();
  for (int frame = 0; frame < 3; ++frame) {
    const int32_t before = receiver.Queued();
    receiver.Poll(manager, frame);
    if (before - receiver.Queued() > TCaptureMotionReceiver::MaxRecordsPerFrame) std::abort();
    services->Now += 700;
  }
  return 0;
}
