// libFuzzer target of the older generation's slide shows: any sectioned text imported into an
// empty project (no timeline). Every command stays inside its class's addresses and the undo
// manager is switched on again. Nothing may crash or leak.

#include "ProjectFuzzSupport.h"
#include "devices/CX1_DiaSchauImport_PCOM.h"
#include "project/CommandList_Manager_Store.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Manager.h"
#include "project/Undo_Manager.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

const char kName[] = "CX1SlideShow_fuzz";
TCX1SlideShowPCOMCommands g_Commands;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::SetupProject(kName);
  SetCX1SlideShowCommands(&g_Commands);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString path = fuzzsupport::InputFile(kName, QStringLiteral("fuzz.DS"), Data, Size);
  if (path.isEmpty()) return 0;
  TGlobalMehrspurProjektDateiManager list;
  auto doc = std::make_unique<TMehrSpurProjekt>(&list);
  doc->SetProjektDateiName(fuzzsupport::RamPath(kName, QStringLiteral("empty.ORV_Project_lumaVISO_dedovodedada")));
  TImportCX1DiaSchau importer;
  importer.Import(doc.get(), path);
  if (doc->UndoManager() && !doc->UndoManager()->Enabled()) std::abort();
  TCommandListmanager* store = doc->CommandListManager();
  TCustomCommand* last = nullptr;
  for (int32_t i = 0; i < store->CommandsCount(); ++i)
    if (TCustomCommand* c = store->Commands(i, last); c && (c->Address() < 0 || c->Address() > c->ClassType()->MAXAddress()))
      std::abort();
  return 0;
}
