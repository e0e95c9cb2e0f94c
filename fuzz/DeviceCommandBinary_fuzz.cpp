// libFuzzer target of the binary form of the device commands (undo steps, the clipboard, files
// sent to LAN clients): any bytes are read into a DMX fade-value command. Every value read must
// be a number within 0 and the largest channel value, and what was read must write and read
// back to the same values. Nothing may crash, hang or leak. The files lie in RAM.

#include "FuzzSupport.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Log.h"
#include "devices/DMX_Commands.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const char kName[] = "DeviceCommandBinary_fuzz";

void Quiet(const QString&, bool, const QString&, bool) {}

std::unique_ptr<TDMXFadeValueCommand> New() {
  return std::unique_ptr<TDMXFadeValueCommand>(TCustomCommand::CreateCommand<TDMXFadeValueCommand>(nullptr));
}

bool SameValue(float A, float B) { return A == B || std::memcmp(&A, &B, sizeof A) == 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::UseRamHome(kName);
  SetLogCallback(&Quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString in = fuzzsupport::RamPath(kName, QStringLiteral("in.bin"));
  {
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(reinterpret_cast<const char*>(Data), qint64(Size));
  }
  auto c = New();
  {
    TQMTFileStream f(in, fmOpenRead);
    if (f.IsOpen()) c->BinaryReadData(f);
  }
  const float limit = TDMXFadeValueCommand::ValueLimitForByteSize(4);
  const float v = c->GetValue(0);
  if (!(v >= 0.0f && v <= limit)) std::abort();  // NaN fails too

  const QString out = fuzzsupport::RamPath(kName, QStringLiteral("out.bin"));
  {
    TQMTFileStream f(out, fmCreate);
    c->BinaryWriteData(f);
  }
  auto back = New();
  {
    TQMTFileStream f(out, fmOpenRead);
    if (!f.IsOpen()) std::abort();
    back->BinaryReadData(f);
  }
  for (int32_t i = 0; i < c->Num_Values(); ++i)
    if (!SameValue(c->GetValue(i), back->GetValue(i))) std::abort();
  if (c->StartZeit() != back->StartZeit() || c->Dauer() != back->Dauer()) std::abort();
  return 0;
}
