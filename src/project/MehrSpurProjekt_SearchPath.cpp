// The search paths' view of the open projects: loading state, open project names, used files
// and LAN-group replays.

#include "core/SearchPath_Manager.h"
#include "core/Globale_Definitionen_Log.h"
#include "project/CommandList_Manager_Store.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "project/MehrSpurProjekt_Manager.h"
#include "project/Undo_Manager.h"

namespace {

std::vector<TMehrSpurProjekt*> OpenProjekte() {
  TGlobalMehrspurProjektDateiManager* list = GlobalMehrspurProjektDateiManager();
  return list ? list->OpenProjekte() : std::vector<TMehrSpurProjekt*>{};
}

TMehrSpurProjekt* CurrentProjekt() {
  const std::vector<TMehrSpurProjekt*> open = OpenProjekte();
  return !open.empty() && ProjectTransportHook().IsCurrentProject(open.front()) ? open.front() : nullptr;
}

class TProjectSearchPathHook final : public ISearchPathProjectHook {
 public:
  bool IsProjectLoading() const override { return ProjectTransportHook().IsProjectLoading(); }
  // The opening reads the flag when it ends and marks the document modified.
  void SetModifiedWhileLoading() override { ProjectTransportHook().SetIsModifiedWhileLoading(true); }
  bool GetFullProjectFileNameIfOpened(QString& AFileName) override {
    TGlobalMehrspurProjektDateiManager* list = GlobalMehrspurProjektDateiManager();
    return list && list->IsProjectNameOpened(AFileName);
  }
  // The current project's used files first, then those of the other open projects. A name
  // found elsewhere marks the current project modified, so its new paths are saved.
  bool SearchFileNameInUsedFiles(QString& aCompleteFileName) override {
    const std::vector<TMehrSpurProjekt*> open = OpenProjekte();
    const QString requested = aCompleteFileName;
    for (TMehrSpurProjekt* p : open) {
      TCommandListmanager* store = p->CommandListManager();
      if (!store || !store->SearchFileNameInUsedFiles(aCompleteFileName)) continue;
      if (aCompleteFileName != requested && ProjectTransportHook().IsCurrentProject(open.front())) {
        open.front()->SetFileDirty(true);
        LogEntry(QStringLiteral("Project [") + open.front()->GetProjektDateiName() + QStringLiteral("]: [") + requested +
                     QStringLiteral("] found as [") + aCompleteFileName + QStringLiteral("], project modified"),
                 true, false, QStringLiteral("Projekt"));
      }
      return true;
    }
    return false;
  }
  bool IsExecutingNETEdit() const override {
    TMehrSpurProjekt* current = CurrentProjekt();
    return current && current->UndoManager() && current->UndoManager()->NETEdit_Executing();
  }
};

TProjectSearchPathHook g_SearchPathHook;

}  // namespace

void InstallProjectHooks() { SetSearchPathProjectHook(&g_SearchPathHook); }
void RemoveProjectHooks() { SetSearchPathProjectHook(nullptr); }
