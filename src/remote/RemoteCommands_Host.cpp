#include "remote/RemoteCommands_Host.h"

#include "core/Global_StartupManager_State.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_TimelineAdapter.h"

bool TRemoteCommandsHost::StartupOrShutdownActive() { return ProgramNotRunning.load(); }

IRemoteControlTrack* TRemoteCommandsHost::ControlTrack() {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  auto* control = t ? dynamic_cast<TGMMControlManager*>(t->ControlManager()) : nullptr;
  if (!control) return nullptr;
  // The transport may have been made anew since the last call.
  if (FFor != &control->Manager()) {
    FFor = &control->Manager();
    FTrack.emplace(FFor);
  }
  return &*FTrack;
}

void TRemoteCommandsHost::CheckForFreezeScreen() {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  if (IGMM_LumaVISOManager* engine = t ? t->LumaVISOManager() : nullptr) engine->BeginGlobalFreezeScreenIfEnabled();
}

void TRemoteCommandsHost::GlobalPosition_Next() {
  if (TFormMehrspurEditor* main = FormMehrspurEditor())
    main->GlobalPosition_Next();
  else
    IRemoteCommandsHost::GlobalPosition_Next();
}

void TRemoteCommandsHost::GlobalPosition_Prev() {
  if (TFormMehrspurEditor* main = FormMehrspurEditor())
    main->GlobalPosition_Prev();
  else
    IRemoteCommandsHost::GlobalPosition_Prev();
}

void TRemoteCommandsHost::SetLoopMode(bool Loop) {
  constexpr int32_t pmNormal = 0, pmLoopBereich = 1;
  if (TFormMehrspurEditor* main = FormMehrspurEditor()) main->SetPlayMode(Loop ? pmLoopBereich : pmNormal);
}

bool TRemoteCommandsHost::OpenFile(const QString& FileName) {
  TFormMehrspurEditor* main = FormMehrspurEditor();
  return main && main->Projekte().OpenRemoteFile(FileName);
}

bool TRemoteCommandsHost::Close_ActiveSheet() {
  TFormMehrspurEditor* main = FormMehrspurEditor();
  return main && main->Close_ActiveSheet();
}

bool TRemoteCommandsHost::Close_AllSheets() {
  TFormMehrspurEditor* main = FormMehrspurEditor();
  return main && main->Close_AllSheets();
}

void TRemoteCommandsHost::SetUpdateFilesRequested() {
  // Queued: the scan runs in the main window's own step, not inside the command.
  if (TFormMehrspurEditor* main = FormMehrspurEditor(); main && main->Action_Project_UpdateFiles)
    QMetaObject::invokeMethod(main->Action_Project_UpdateFiles, &QAction::trigger, Qt::QueuedConnection);
}

int32_t TRemoteCommandsHost::PlaybackVolume() {
  TFormMehrspurEditor* main = FormMehrspurEditor();
  return main ? main->PlaybackVolume() : IRemoteCommandsHost::PlaybackVolume();
}

void TRemoteCommandsHost::ChangePlaybackVolume(int32_t Percent) {
  if (TFormMehrspurEditor* main = FormMehrspurEditor()) main->ChangePlaybackVolume(Percent);
}

void TRemoteCommandsHost::Volume_Up() {
  if (TFormMehrspurEditor* main = FormMehrspurEditor()) main->Volume_Up();
}

void TRemoteCommandsHost::Volume_Down() {
  if (TFormMehrspurEditor* main = FormMehrspurEditor()) main->Volume_Down();
}

void TRemoteCommandsHost::ChangeApplicationVolume(int32_t Percent) {
  if (TFormMehrspurEditor* main = FormMehrspurEditor()) main->ChangeApplicationVolume(Percent, true);
}

void TRemoteCommandsHost::MasterVolume_Up() {
  if (TFormMehrspurEditor* main = FormMehrspurEditor()) main->MasterVolume_Up();
}

void TRemoteCommandsHost::MasterVolume_Down() {
  if (TFormMehrspurEditor* main = FormMehrspurEditor()) main->MasterVolume_Down();
}

void TRemoteCommandsHost::ApplicationVolumeMute(int32_t Mode) {
  if (TFormMehrspurEditor* main = FormMehrspurEditor()) main->ApplicationVolumeMute(Mode);
}

void TRemoteCommandsHost::Action_ScreenOnlyUpdate() {
  if (TFormMehrspurEditor* main = FormMehrspurEditor(); main && main->Action_ScreenOnly) main->Action_ScreenOnlyUpdate();
}

void TRemoteCommandsHost::ActivateApplication() {
  TFormMehrspurEditor* main = FormMehrspurEditor();
  if (!main) return;
  if (main->isMinimized()) main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
  main->show();
  main->raise();
  main->activateWindow();
}
