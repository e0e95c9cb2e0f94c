/*
 * Keeps the installed editor hook and opens a wave file through it; only with no hook installed
 * does the global wave-file manager open the file, so an editor's failure is final and gives
 * false.
 */
#include "audio/WaveEditor_Hook.h"

#include "audio/WaveDatei.h"
#include "platform/HookSlot.h"

namespace {
THookSlot<IWaveEditorHook> gWaveEditor{"WaveEditorHook"};
}  // namespace

void SetWaveEditorHook(IWaveEditorHook* Hook) { gWaveEditor.Set(Hook); }
IWaveEditorHook* WaveEditorHook() { return gWaveEditor.Installed(); }

bool ShowWaveFileInEditor(const QString& Name) {
  if (IWaveEditorHook* editor = gWaveEditor.Installed()) return editor->ShowWaveDatei(Name) != nullptr;
  TGlobalWaveDateiManager* waves = GlobalWaveDateiManager();
  if (!waves) {
    WaveFileManagerLog(QStringLiteral("No wave-file list to open [") + Name + QStringLiteral("]"));
    return false;
  }
  QString name = Name;
  return waves->Get_WaveDatei(name, 0, 0, true) != nullptr;
}
