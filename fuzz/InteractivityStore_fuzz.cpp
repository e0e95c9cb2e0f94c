// libFuzzer target of the stored forms of capture-input rule lists and interactivity settings
// datasets: any bytes are read as the binary form of a rule list followed by the nine datasets,
// as the capture and settings commands store them. A damaged count must give a log line and an
// empty list, never a huge allocation; what was read must write and read back. The file lies
// in RAM.

#include "FuzzSupport.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Log.h"
#include "visual/QMT_InteractivityManagementClasses.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureInput.h"
#include "visual/QMT_InteractivityManagementClasses_Dataset.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void Quiet(const QString&, bool, const QString&, bool) {}

const QString& File(const char* Name) {
  static const QString in = fuzzsupport::RamPath("InteractivityStore_fuzz", QStringLiteral("input.bin"));
  static const QString out = fuzzsupport::RamPath("InteractivityStore_fuzz", QStringLiteral("again.bin"));
  return Name[0] == 'i' ? in : out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  SetLogCallback(&Quiet);
  if (!fuzzsupport::WriteFile(File("in"), Data, Size)) return 0;
  TQMT_CaptureInputCommandsManager manager;
  TQMT_CaptureInputCommandList list(&manager);
  {
    TQMTFileStream f(File("in"), fmOpenRead);
    if (!f.IsOpen()) return 0;
    list.BinaryReadData(f);
    for (int32_t d = 0; d < InteractivityValueClassTypeCount; ++d) {
      TQMT_InteractivityCommandSettingsDataset ds(TQMT_InteractivityValueClassType(d), DefaultInteractivityValue(d));
      ds.BinaryReadData(f);
    }
  }
  if (list.Count() > TQMT_CaptureInputCommandList::MaxStoredCount) std::abort();
  {
    TQMTFileStream f(File("out"), fmCreate);
    list.BinaryWriteData(f);
  }
  TQMT_CaptureInputCommandList again(&manager);
  TQMTFileStream f(File("out"), fmOpenRead);
  again.BinaryReadData(f);
  if (again.Count() != list.Count() || again.VariablesCount() != list.VariablesCount()) std::abort();
  for (int32_t i = 0; i < list.Count(); ++i)
    if (again.Commands(i)->FExecuteString != list.Commands(i)->FExecuteString) std::abort();
  return 0;
}
