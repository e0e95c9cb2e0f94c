// libFuzzer target of the wave track's commands in a snapshot (the body of every undo step): any
// bytes are restored into a store holding one wave reference and one volume point. A refused
// snapshot leaves the store as it was; one that loads is saved and restored again and must give
// as many commands, each within its limits. Nothing may crash, hang or leak.

#include "ProjectFuzzSupport.h"
#include "audio_tracks/WaveTrack_Commands.h"
#include "core/Datei_Stream.h"
#include "project/CommandList_Manager_BinaryFile.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

const char kName[] = "WaveCommands_fuzz";

bool Load(TCommandListmanager& Store, IBinaryFileProject& Project, const QString& Path) {
  TQMTFileStream f(Path, fmOpenRead);
  return f.IsOpen() && LoadProjectFromBinaryFile(&Store, &Project, f, QStringLiteral("fuzz"));
}

// Every wave command read stays inside the values its setters allow.
void CheckLimits(TCommandListmanager& Store) {
  for (int32_t a = 0; a <= 7; ++a) {
    if (TCommandList* l = Store.GetCommandList(TWaveReferenceCommand::StaticClass(), a, false))
      for (int32_t i = 0; i < l->CommandCount(); ++i) {
        auto* w = static_cast<TWaveReferenceCommand*>(l->GetCommand(i));
        if (w->VolumeL() < 0 || w->VolumeL() > 1024 || w->VolumeR() < 0 || w->VolumeR() > 1024 || w->FadeIn() < 0 ||
            w->FadeOut() < 0 || w->FadeIn() > WaveFadeMAX || w->FadeOut() > WaveFadeMAX || w->PlayFromPosition() < 0)
          std::abort();
      }
    if (TCommandList* l = Store.GetCommandList(TWaveVolumeCommand::StaticClass(), a, false))
      for (int32_t i = 0; i < l->CommandCount(); ++i) {
        auto* p = static_cast<TWaveVolumeCommand*>(l->GetCommand(i));
        if (p->Dauer() != 0 || p->VolumeL() < 0 || p->VolumeL() > 1024 || p->VolumeR() < 0 || p->VolumeR() > 1024)
          std::abort();
      }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::SetupProject(kName);
  RegisterWaveCommandClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString path = fuzzsupport::InputFile(kName, QStringLiteral("snapshot.bin"), Data, Size);
  if (path.isEmpty()) return 0;
  IBinaryFileProject project;
  TCommandListmanager store(nullptr, nullptr);
  TWaveReferenceCommand* before = nullptr;
  {
    const TStoreAccess access(&store, true);
    if (!access) std::abort();
    before = TCustomCommand::CreateCommand<TWaveReferenceCommand>(&store);
    before->SetStartZeit(10'000'000);
    before->SetDauer(10'000'000);
  }

  if (!Load(store, project, path)) {
    if (store.CommandsCount() != 1 || store.FindCommandByGUID(before->CommandGUID()) != before) std::abort();
    return 0;
  }
  CheckLimits(store);
  const int32_t n = store.CommandsCount();
  const QString again = fuzzsupport::RamPath(kName, QStringLiteral("again.bin"));
  {
    TQMTFileStream f(again, fmCreate);
    if (!SaveProjectToBinaryFile(&store, &project, f, false, bsmAll, QStringLiteral("fuzz"))) std::abort();
  }
  TCommandListmanager restored(nullptr, nullptr);
  if (!Load(restored, project, again) || restored.CommandsCount() != n) std::abort();
  CheckLimits(restored);
  return 0;
}
