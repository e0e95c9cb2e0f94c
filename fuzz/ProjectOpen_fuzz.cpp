// libFuzzer target of the project file opener: any bytes become a project file that a new
// document opens, through whichever older-version conversions the file's version asks for.
// A file that opens is saved and opened again, and must come back with as many commands.
// Nothing may crash, hang or leak.

#include "ProjectFuzzSupport.h"
#include "project/CommandList_Manager_Store.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Manager.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

const char kName[] = "ProjectOpen_fuzz";

// Opens the file in a fresh document; -1 when it does not open, else its command count.
// Saved: whether it was saved again (a file with commands of unknown classes is not: saving
// would drop them, and the user is asked first).
int32_t Open(TGlobalMehrspurProjektDateiManager& List, const QString& Path, bool* Saved) {
  fuzzsupport::Timeline().Tracks = 0;
  auto doc = std::make_unique<TMehrSpurProjekt>(&List);
  doc->SetProjektDateiName(Path);
  if (!doc->OpenProjekt(fuzzsupport::Timeline().Handle())) return -1;
  const int32_t n = doc->CommandListManager()->CommandsCount();
  if (Saved && !doc->ContainsUnknownCommands()) {
    if (!doc->SaveProjekt(fuzzsupport::Timeline().Handle())) std::abort();
    *Saved = true;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::SetupProject(kName);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString path =
      fuzzsupport::InputFile(kName, QStringLiteral("fuzz.ORV_Project_lumaVISO_dedovodedada"), Data, Size);
  if (path.isEmpty()) return 0;
  TGlobalMehrspurProjektDateiManager list;
  bool saved = false;
  const int32_t opened = Open(list, path, &saved);
  if (saved && Open(list, path, nullptr) != opened) std::abort();
  return 0;
}
