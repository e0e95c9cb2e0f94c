#include "export/Export_Hooks.h"

#include "export/Export_toAudioVideoFile_DLG.h"
#include "main_window/MainWindow_Hooks.h"
#include "playback/Global_StartupManager.h"

#include <memory>

namespace {
std::unique_ptr<TExport_toAudioVideoFile_Dialog> g_Dialog;

bool OpenExportDialog() { return g_Dialog && g_Dialog->Execute(); }
}  // namespace

TExport_toAudioVideoFile_Dialog* Export_toAudioVideoFile_Dialog() { return g_Dialog.get(); }

void InstallExportHooks() {
  if (!IsFirstApplicationInstance()) return;
  g_Dialog = std::make_unique<TExport_toAudioVideoFile_Dialog>();
  SetExportAudioVideoFileHook(&OpenExportDialog);
}

void RemoveExportHooks() {
  SetExportAudioVideoFileHook(nullptr);
  g_Dialog.reset();
}
