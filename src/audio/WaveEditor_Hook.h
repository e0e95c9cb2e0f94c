#pragma once
// The wave editor window sits above the audio engine; the wave-file manager and the windows
// that hand it wave files reach it through this hook. The editor installs it while it exists.
// Main thread only.

#include <QString>

#include <cstdint>

class TWaveDatei;

struct IWaveEditorHook {
  virtual ~IWaveEditorHook() = default;
  // Opens Name as a sheet of the editor, or activates its sheet (the window itself comes
  // forward by the operator's keys and menus); the sheet's document, nullptr when the file
  // could not be opened.
  virtual TWaveDatei* ShowWaveDatei(const QString& Name) = 0;
  // Marks frames StartFrame..StopFrame of the active sheet when it shows Name.
  virtual void MarkArea(const QString& Name, int64_t StartFrame, int64_t StopFrame) = 0;
};

void SetWaveEditorHook(IWaveEditorHook* Hook);
IWaveEditorHook* WaveEditorHook();

// A wave file handed to the program (a drop, a second start, a menu): shown in the editor
// when it exists, else only opened as a document of the wave-file list. False when it could
// not be opened.
bool ShowWaveFileInEditor(const QString& Name);
