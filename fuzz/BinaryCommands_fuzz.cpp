// libFuzzer target of the binary saved-commands file (the body of every undo step): any bytes
// become a snapshot that is restored into a store holding one command. A refused snapshot
// must leave the store as it was; one that loads is saved and restored again and must give
// as many commands. Nothing may crash, hang or leak.

#include "ProjectFuzzSupport.h"
#include "core/Datei_Stream.h"
#include "project/CommandList_Manager_BinaryFile.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

const char kName[] = "BinaryCommands_fuzz";

bool Load(TCommandListmanager& Store, IBinaryFileProject& Project, const QString& Path) {
  TQMTFileStream f(Path, fmOpenRead);
  return f.IsOpen() && LoadProjectFromBinaryFile(&Store, &Project, f, QStringLiteral("fuzz"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::SetupProject(kName);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString path = fuzzsupport::InputFile(kName, QStringLiteral("snapshot.bin"), Data, Size);
  if (path.isEmpty()) return 0;
  IBinaryFileProject project;
  TCommandListmanager store(nullptr, nullptr);
  TControlCommand* before = nullptr;
  {
    const TStoreAccess access(&store, true);
    if (!access) std::abort();
    before = TCustomCommand::CreateCommand<TControlCommand>(&store);
    before->SetStartZeit(10'000'000);
  }

  if (!Load(store, project, path)) {
    if (store.CommandsCount() != 1 || store.FindCommandByGUID(before->CommandGUID()) != before) std::abort();
    return 0;
  }
  const int32_t n = store.CommandsCount();
  const QString again = fuzzsupport::RamPath(kName, QStringLiteral("again.bin"));
  {
    TQMTFileStream f(again, fmCreate);
    if (!SaveProjectToBinaryFile(&store, &project, f, false, bsmAll, QStringLiteral("fuzz"))) std::abort();
  }
  TCommandListmanager restored(nullptr, nullptr);
  if (!Load(restored, project, again) || restored.CommandsCount() != n) std::abort();
  return 0;
}
