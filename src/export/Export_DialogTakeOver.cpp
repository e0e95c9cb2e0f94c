/*
 * Borrows the engine's picture and mixer settings for as long as an export dialog is open. Take
 * reads a setting before it overrides it, GiveBack writes the saved values back, and FTakenOver
 * turns a repeated or unpaired call of either into a no-op, so the saved values cannot be replaced
 * by the dialog's own.
 */
#include "export/Export_DialogTakeOver.h"

#include "core/Global_StartupManager_State.h"
#include "export/Export_RunEngine.h"
#include "export/Export_toAudioVideoFile_Formats.h"

void TExportDialogTakeOver::Take(IExportRunEngine& Engine, QSize OutputClient) {
  if (FTakenOver) return;
  FTakenOver = true;
  Merker_AudioChannelMixingMode = Engine.ChannelModeOfPlayer0();
  mStretchOutput = Engine.StretchOutput();
  Engine.SetIndependentBackbuffer(true, OutputClient.width(), OutputClient.height());
  mKeepWindowAspectRatio = Engine.KeepAspectRatio();
  Engine.SetKeepAspectRatio(false);
  mScreenEnabled = Engine.VisualEnabled();
  Engine.SetVisualEnabled(true);
  Merker_WaitFor_UpdatedAndWaiting_Event_SET = false;
}

void TExportDialogTakeOver::GiveBack(IExportRunEngine& Engine, bool StopTransport) {
  if (!FTakenOver) return;
  FTakenOver = false;
  Engine.SetIndependentBackbuffer(false, 0, 0);
  Engine.SetStretchOutput(mStretchOutput);
  Engine.SetKeepAspectRatio(mKeepWindowAspectRatio);
  Engine.SetVisualEnabled(mScreenEnabled);
  if (StopTransport) Engine.SetTransportStatus(msStopped);
  // While the program closes, renderer and mixer may already be going.
  if (ProgramNotRunning.load()) return;
  if (Merker_WaitFor_UpdatedAndWaiting_Event_SET) {
    Merker_WaitFor_UpdatedAndWaiting_Event_SET = false;
    Engine.SetFrameStepping(false);
  }
  Engine.RestoreMixer(Merker_AudioChannelMixingMode);
}

QSize ExportVideoSizeChoice(const QString& Text, QSize Fallback, bool Align, int AlignItem) {
  const QSize size = ParseVideoSize(Text, Fallback);
  // A negative item, such as a combo without a selection gives, aligns to 1; passed on to the
  // shift, -2 would make a negative shift count, which is undefined.
  return Align ? AlignVideoSize(size, AlignItem < 0 ? 1 : 1 << (AlignItem + 1)) : size;
}
