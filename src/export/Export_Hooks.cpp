/*
 * Connects three export dialogs to the main window's hooks. InstallExportHooks only registers
 * functions; a dialog is built when its hook first gets past the instance check, and the same
 * object is then reused until RemoveExportHooks destroys it.
 */
#include "export/Export_Hooks.h"

#include "export/Export_CopyProject_DLG.h"
#include "export/Export_TrackbounceToAVI_DLG.h"
#include "export/Export_toAudioVideoFile_DLG.h"
#include "main_window/MainWindow_Hooks.h"
#include "playback/Global_StartupManager.h"

#include <memory>

namespace {
std::unique_ptr<TExport_toAudioVideoFile_Dialog> g_Dialog;
std::unique_ptr<TTrackbounceToAVIDialog> g_LegacyDialog;
std::unique_ptr<TExport_CopyProjectDialog> g_CopyProjectDialog;

// Made at its first use: whether this is the first instance is known only once the start-up
// procedure ran, after the wiring.
bool OpenExportDialog() {
  if (!g_Dialog) {
    // Asked only while no dialog exists; in a later instance nothing is built and the caller gets
    // false.
    if (!IsFirstApplicationInstance()) return false;
    g_Dialog = std::make_unique<TExport_toAudioVideoFile_Dialog>();
  }
  return g_Dialog->Execute();
}

bool OpenLegacyExportDialog() {
  if (!g_LegacyDialog) {
    if (!IsFirstApplicationInstance()) return false;
    g_LegacyDialog = std::make_unique<TTrackbounceToAVIDialog>();
  }
  return g_LegacyDialog->Execute();
}

bool OpenCopyProjectDialog(TMehrSpurProjekt* Projekt) {
  if (!g_CopyProjectDialog) {
    if (!IsFirstApplicationInstance()) return false;
    g_CopyProjectDialog = std::make_unique<TExport_CopyProjectDialog>();
  }
  return g_CopyProjectDialog->Execute(Projekt);
}
}  // namespace

// The pointer is only lent: g_Dialog keeps the ownership, and RemoveExportHooks leaves earlier
// results dangling.
TExport_toAudioVideoFile_Dialog* Export_toAudioVideoFile_Dialog() { return g_Dialog.get(); }

TTrackbounceToAVIDialog* TrackbounceToAVIDialog() { return g_LegacyDialog.get(); }

void InstallExportHooks() {
  SetExportAudioVideoFileHook(&OpenExportDialog);
  SetExportProjectAsAVIHook(&OpenLegacyExportDialog);
  SetExportCopyProjectHook(&OpenCopyProjectDialog);
}

void RemoveExportHooks() {
  // The hooks go before the dialogs, since a call arriving after the reset would build a new one.
  SetExportAudioVideoFileHook(nullptr);
  SetExportProjectAsAVIHook(nullptr);
  SetExportCopyProjectHook(nullptr);
  g_CopyProjectDialog.reset();
  g_Dialog.reset();
  g_LegacyDialog.reset();
}
