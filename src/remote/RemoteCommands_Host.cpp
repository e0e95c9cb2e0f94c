#include "remote/RemoteCommands_Host.h"

#include "core/Global_StartupManager_State.h"
#include "main_window/Form_MehrspurEditor.h"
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
