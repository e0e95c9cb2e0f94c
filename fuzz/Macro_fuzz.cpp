// libFuzzer target of macro files and the command clipboard (a macro file of its own): any
// bytes become the clipboard's macro file, which is inserted into an empty project at a
// position and address. Commands that load are saved as a macro again, and that macro must
// insert as many commands. Nothing may crash, hang or leak.

#include "ProjectFuzzSupport.h"
#include "project/CommandList_Manager_Store.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Manager.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

const char kName[] = "Macro_fuzz";
constexpr int64_t kSec = 10'000'000;

// The count of commands inserted; Saved tells whether they were saved as the macro SaveAs.
int32_t Insert(TGlobalMehrspurProjektDateiManager& List, const QString& Macro, const QString& SaveAs, bool& Saved) {
  auto doc = std::make_unique<TMehrSpurProjekt>(&List);
  doc->SetProjektDateiName(fuzzsupport::RamPath(kName, QStringLiteral("target.ORV_Project_lumaVISO_dedovodedada")));
  (void)doc->LoadMacro(Macro, 5 * kSec, 0, nullptr, false, false);
  TCommandListmanager* store = doc->CommandListManager();
  const int32_t n = store->CommandsCount();
  // The inserted commands stay selected, which is what a macro saves.
  Saved = n > 0 && !SaveAs.isEmpty() && store->SelectedCommandsCount() == n;
  if (Saved && !doc->SaveMacro(SaveAs)) std::abort();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::SetupProject(kName);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString clipboard = fuzzsupport::InputFile(kName, QStringLiteral("Clipboard.ORV_Macro"), Data, Size);
  if (clipboard.isEmpty()) return 0;
  const QString again = fuzzsupport::RamPath(kName, QStringLiteral("again.ORV_Macro"));
  TGlobalMehrspurProjektDateiManager list;
  bool saved = false;
  const int32_t n = Insert(list, clipboard, again, saved);
  if (saved && Insert(list, again, QString(), saved) != n) std::abort();
  return 0;
}
