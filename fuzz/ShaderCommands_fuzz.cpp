// libFuzzer target of the stored forms of the two shader commands: the first byte picks the
// form (bits 0-1: 0 fade-all-values section, 1 its snapshot record, 2 fade-value section, 3 its
// snapshot record; bit 2: the section comes from a 5.0 file, with its older variable keys), the
// rest is the file. Every value read must lie within the command's limits, and what was read
// must write and read back to the same values. Nothing may crash, hang or leak. The files lie
// in RAM.

#include "FuzzSupport.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Log.h"
#include "visual_tracks/LumaVISO_ShaderCommands.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const char kName[] = "ShaderCommands_fuzz";

void Quiet(const QString&, bool, const QString&, bool) {}

template <class TCmd>
std::unique_ptr<TCmd> New() {
  return std::unique_ptr<TCmd>(TCustomCommand::CreateCommand<TCmd>(nullptr));
}

void Read(TCustomSubTrackFadeValuesCommand& C, const QString& Path, bool Binary, double Version) {
  if (Binary) {
    TQMTFileStream f(Path, fmOpenRead);
    if (f.IsOpen()) C.BinaryReadData(f);
    return;
  }
  TSectionItemDatei d;
  d.SetDateiName(Path);
  if (!d.PrepareReading()) return;
  d.Version_Merker = Version;
  C.LoadData(d, QStringLiteral("C"));
  d.ResetMode();
}

void Write(TCustomSubTrackFadeValuesCommand& C, const QString& Path, bool Binary) {
  if (Binary) {
    TQMTFileStream f(Path, fmCreate);
    C.BinaryWriteData(f);
    return;
  }
  TSectionItemDatei d;
  d.SetDateiName(Path);
  if (!d.PrepareWriting()) std::abort();
  C.WriteData(d, QStringLiteral("C"));
  d.ResetMode();
}

void CheckLimits(TCustomSubTrackFadeValuesCommand& C) {
  for (int32_t i = 0; i < C.Num_Values(); ++i) {
    const float v = C.GetValue(i);
    if (!(v >= C.MinValue(i) && v <= C.MaxValue(i))) std::abort();  // NaN fails too
  }
}

bool SameValue(float A, float B) { return A == B || std::memcmp(&A, &B, sizeof A) == 0; }

template <class TCmd>
void Run(const QString& In, bool Binary, double Version) {
  auto a = New<TCmd>();
  Read(*a, In, Binary, Version);
  CheckLimits(*a);
  const QString again = fuzzsupport::RamPath(kName, QStringLiteral("again"));
  Write(*a, again, Binary);
  auto b = New<TCmd>();
  Read(*b, again, Binary, 5.80);
  CheckLimits(*b);
  for (int32_t i = 0; i < a->Num_Values(); ++i)
    if (!SameValue(a->GetValue(i), b->GetValue(i))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::UseRamHome(kName);
  SetLogCallback(&Quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  const QString in = fuzzsupport::InputFile(kName, QStringLiteral("input"), Data + 1, Size - 1);
  if (in.isEmpty()) return 0;
  const double version = (Data[0] & 4) ? 5.0 : 5.80;
  switch (Data[0] & 3) {
    case 0: Run<TLumaVISOShaderFadeAllValuesCommand>(in, false, version); break;
    case 1: Run<TLumaVISOShaderFadeAllValuesCommand>(in, true, version); break;
    case 2: Run<TLumaVISOShaderFadeValueCommand>(in, false, version); break;
    default: Run<TLumaVISOShaderFadeValueCommand>(in, true, version); break;
  }
  return 0;
}
