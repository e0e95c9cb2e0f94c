// libFuzzer target of the stored forms of the load-object, modifier load-object, object
// set-parameters and interactivity-settings commands: the first byte picks the form (0
// load-object section, 1 load-object snapshot record, 2 modifier section, 3 modifier snapshot
// record, 4 and 5 set-parameters, 6 and 7 interactivity settings), the rest is the file. Counts read from the
// file must stay within their limits, and what was read must write and read back. Nothing may
// crash, hang or leak. The files lie in RAM.

#include "FuzzSupport.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Log.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"
#include "visual_tracks/LumaVISO_InteractivityCommands.h"
#include "visual_tracks/LumaVISO_ModifierLoadObjectCommand.h"
#include "visual_tracks/LumaVISO_ObjectSetParametersCommand.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

const char kName[] = "VisualCommands_fuzz";

// Damaged input is expected here, so log lines are dropped; unlike a callback that sets a flag,
// this one does not influence the run.
void Quiet(const QString&, bool, const QString&, bool) {}

// The command is created without a store, so the returned pointer is its owner and frees it at the
// end of Run.
template <class TCmd>
std::unique_ptr<TCmd> New() {
  return std::unique_ptr<TCmd>(TCustomCommand::CreateCommand<TCmd>(nullptr));
}

template <class TCmd>
void ReadSection(TCmd& C, const QString& Path) {
  TSectionItemDatei d;
  d.SetDateiName(Path);
  // When reading cannot start, the command keeps the values it was created with, and Run still
  // checks and writes those.
  if (!d.PrepareReading()) return;
  // The section name must be the same as in WriteSection, or the second read would look for a
  // section that was not written.
  C.LoadData(d, QStringLiteral("C"));
  d.ResetMode();
}

template <class TCmd>
void WriteSection(TCmd& C, const QString& Path) {
  TSectionItemDatei d;
  d.SetDateiName(Path);
  if (!d.PrepareWriting()) std::abort();
  C.WriteData(d, QStringLiteral("C"));
  d.ResetMode();
}

template <class TCmd>
void ReadRecord(TCmd& C, const QString& Path) {
  TQMTFileStream f(Path, fmOpenRead);
  if (f.IsOpen()) C.BinaryReadData(f);
}

template <class TCmd>
void WriteRecord(TCmd& C, const QString& Path) {
  // The stream is local, so it is gone before Run opens the same path for reading.
  TQMTFileStream f(Path, fmCreate);
  C.BinaryWriteData(f);
}

// Run picks the overload by command type; a further type needs its own CheckLimits, declared above
// Run.
void CheckLimits(TLumaVISOObjectLoadObjectCommand& C) {
  if (C.GetShaderMaskCount() > TLumaVISOObjectLoadObjectCommand::ShaderMaskMAX ||
      C.GetThreeDeeModelFile_Blend_Count() > TLumaVISOObjectLoadObjectCommand::BlendFileMAX ||
      C.ImageForm() > 23 || C.GetImageTextureSize_Index(0) > 14 || C.GetImageAlphaCalcMethod(0) > 10)
    std::abort();
}
void CheckLimits(TLumaVISOModifierLoadObjectCommand& C) {
  if (C.ModifierTarget() < 0 || C.ModifierTarget() > mitTex2UV || C.ModifierSource() < 0 || C.ModifierSource() > 23)
    std::abort();
}

// Both ends of each range are allowed: 10 modifiers pass, 11 abort.
void CheckLimits(TLumaVISOObjectSetParametersCommand& C) {
  const TQMT_SetParametersStatus p = C.SetParametersStatus();
  if (p.UsedModifiers.ModifiersCount < 0 || p.UsedModifiers.ModifiersCount > 10 || p.UsedLights.LightsCount < 0 ||
      p.UsedLights.LightsCount > 8 || p.DrawMethod < 0 || p.DrawMethod > 1 || p.DrawFillMode < 0 ||
      p.DrawFillMode > 3 || p.RotationOrder < 0 || p.RotationOrder > 5)
    std::abort();
}
void CheckLimits(TLumaVISOInteractivitySettingsCommand& C) {
  for (int32_t i = 0; i < C.GetDataSetCount(); ++i)
    if (TLumaVISOInteractivitySettingsCommand::DatasetMarkup(*C.GetDataSet(i)).contains(QLatin1Char('"')))
      std::abort();  // every attribute value is escaped
}

// Command a takes the fuzzed file, b takes what a wrote. Checking a before the write tells a bad
// value let in by the first read from one that arises in the round trip. The two commands are not
// compared with each other, only held to the same limits.
template <class TCmd>
void Run(const QString& In, bool Binary) {
  auto a = New<TCmd>();
  Binary ? ReadRecord(*a, In) : ReadSection(*a, In);
  CheckLimits(*a);
  const QString again = fuzzsupport::RamPath(kName, QStringLiteral("again"));
  Binary ? WriteRecord(*a, again) : WriteSection(*a, again);
  auto b = New<TCmd>();
  Binary ? ReadRecord(*b, again) : ReadSection(*b, again);
  CheckLimits(*b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::UseRamHome(kName);
  SetLogCallback(&Quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The form byte is required; a single byte is enough and gives an empty file.
  if (Size < 1) return 0;
  const QString in = fuzzsupport::InputFile(kName, QStringLiteral("input"), Data + 1, Size - 1);
  if (in.isEmpty()) return 0;
  // The lowest bit chooses section (0) or snapshot record (1), the next two bits the command. For
  // example, 13 & 7 is 5: set-parameters as a record. Only 7 reaches the default.
  switch (Data[0] & 7) {
    case 0: Run<TLumaVISOObjectLoadObjectCommand>(in, false); break;
    case 1: Run<TLumaVISOObjectLoadObjectCommand>(in, true); break;
    case 2: Run<TLumaVISOModifierLoadObjectCommand>(in, false); break;
    case 3: Run<TLumaVISOModifierLoadObjectCommand>(in, true); break;
    case 4: Run<TLumaVISOObjectSetParametersCommand>(in, false); break;
    case 5: Run<TLumaVISOObjectSetParametersCommand>(in, true); break;
    case 6: Run<TLumaVISOInteractivitySettingsCommand>(in, false); break;
    default: Run<TLumaVISOInteractivitySettingsCommand>(in, true); break;
  }
  return 0;
}
