// libFuzzer target of the binary form of the device commands (undo steps, the clipboard, files
// sent to LAN clients): the first byte picks the class (DMX fade value or one of the eight PCOM
// command classes), the rest is read into a command of it. A DMX value must be a number
// within 0 and the largest channel value, a fade's brightness within 0..100, and what was read
// must write and read back the same. Nothing may crash, hang or leak. The files lie in RAM.

#include "FuzzSupport.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Log.h"
#include "devices/DMX_Commands.h"
#include "devices/PCOM_Commands.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const char kName[] = "DeviceCommandBinary_fuzz";

void Quiet(const QString&, bool, const QString&, bool) {}

template <class TCmd>
std::unique_ptr<TCustomCommand> New() {
  return std::unique_ptr<TCustomCommand>(TCustomCommand::CreateCommand<TCmd>(nullptr));
}

std::unique_ptr<TCustomCommand> NewOfKind(uint8_t Kind) {
  switch (Kind % 9) {
    case 0: return New<TDMXFadeValueCommand>();
    case 1: return New<TPCOMShutterCommand>();
    case 2: return New<TPCOMStandbyCommand>();
    case 3: return New<TPCOMLampCommand>();
    case 4: return New<TPCOMFlashCommand>();
    case 5: return New<TPCOMTransportCommand>();
    case 6: return New<TPCOMRelaisCommand>();
    case 7: return New<TPCOMRS232Command>();
    default: return New<TPCOMIRCommand>();
  }
}

bool SameValue(float A, float B) { return A == B || std::memcmp(&A, &B, sizeof A) == 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::UseRamHome(kName);
  SetLogCallback(&Quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  const uint8_t kind = Data[0];
  const QString in = fuzzsupport::RamPath(kName, QStringLiteral("in.bin"));
  {
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(reinterpret_cast<const char*>(Data + 1), qint64(Size - 1));
  }
  auto c = NewOfKind(kind);
  {
    TQMTFileStream f(in, fmOpenRead);
    if (f.IsOpen()) c->BinaryReadData(f);
  }
  auto* dmx = dynamic_cast<TDMXFadeValueCommand*>(c.get());
  if (dmx != nullptr) {
    const float v = dmx->GetValue(0);
    if (!(v >= 0.0f && v <= TDMXFadeValueCommand::ValueLimitForByteSize(4))) std::abort();  // NaN fails too
  }

  const QString out = fuzzsupport::RamPath(kName, QStringLiteral("out.bin"));
  {
    TQMTFileStream f(out, fmCreate);
    c->BinaryWriteData(f);
  }
  auto back = NewOfKind(kind);
  {
    TQMTFileStream f(out, fmOpenRead);
    if (!f.IsOpen()) return 0;  // nothing was written: nothing to compare
    back->BinaryReadData(f);
  }
  if (c->StartZeit() != back->StartZeit() || c->Dauer() != back->Dauer()) std::abort();
  if (auto* lamp = dynamic_cast<TPCOMLampCommand*>(c.get())) {
    const int32_t b = lamp->EndHelligkeit();
    if (b < 0 || b > 100 || b != static_cast<TPCOMLampCommand*>(back.get())->EndHelligkeit()) std::abort();
  }
  if (auto* rs = dynamic_cast<TPCOMRS232Command*>(c.get())) {
    if (rs->RS232Data != static_cast<TPCOMRS232Command*>(back.get())->RS232Data) std::abort();
  }
  if (auto* flash = dynamic_cast<TPCOMFlashCommand*>(c.get())) {
    auto* f2 = static_cast<TPCOMFlashCommand*>(back.get());
    // Read back, the period is in use as written or clamped again: never negative.
    if (flash->PossiblePeriod() < 0 || f2->PossiblePeriod() < 0) std::abort();
  }
  if (dmx != nullptr && !SameValue(dmx->GetValue(0), static_cast<TDMXFadeValueCommand*>(back.get())->GetValue(0)))
    std::abort();
  return 0;
}
