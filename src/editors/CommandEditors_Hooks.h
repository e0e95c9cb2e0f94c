#pragma once
// The command editors of the tracks: one editor object per editor class for the whole run
// (first program instance only), the rows of the double-click dispatch, and the devices an
// editor tells about a change.
//
// Main thread only.

#include <cstdint>

class QString;
class TCustomCommandEditor;

// What the editors change on the visual engine's devices after a transfer wrote a command.
// The flags are read by the engine at its next frame preparation. The defaults do nothing
// (no engine: nothing to tell).
struct ICommandEditorsDevices {
  virtual ~ICommandEditorsDevices() = default;
  // The light / fog device of Address re-reads its mode at its next update when Value.
  virtual void SetDuzevNeedsUpdate(int32_t /*Address*/, bool /*Value*/) {}
  virtual void SetFogNeedsUpdate(int32_t /*Address*/, bool /*Value*/) {}
  // The object device of Address applies its set-parameters state again and recalculates
  // its vertex data; false when the address has no device.
  virtual bool SetParametersChanged(int32_t /*Address*/) { return false; }
  // The renderer's rendering lock; false when it was not obtained within TimeOutMs.
  virtual bool EnterRenderingLock(uint32_t /*TimeOutMs*/) { return true; }
  virtual void LeaveRenderingLock() {}
  // The modifier device of Address (all false / nothing without one). Called under the
  // rendering lock.
  virtual bool HasModifierDevice(int32_t /*Address*/) { return false; }
  virtual bool ModifierDeviceEnabled(int32_t /*Address*/) { return false; }
  virtual void SetModifierDeviceEnabled(int32_t /*Address*/, bool /*Value*/) {}
  virtual void EmptyModifierImage(int32_t /*Address*/) {}
  // NeedsUpdate_Object, NeedsUpdate_Device and the status flag of the modifier device; the
  // object device of the address recalculates its vertex data and its complete status.
  virtual void SetModifierDeviceChanged(int32_t /*Address*/) {}
};
void SetCommandEditorsDevices(ICommandEditorsDevices* Devices);
ICommandEditorsDevices& CommandEditorsDevices();

// The main window's open dialogs for 3D-model, shader and streaming-media files. Name presets
// the dialog and takes the choice; false on Cancel. Without a main window nothing is chosen.
struct ICommandEditorsOpenDialogs {
  virtual ~ICommandEditorsOpenDialogs() = default;
  virtual bool Open3DModelFile(QString& /*Name*/) { return false; }
  virtual bool OpenShaderFile(QString& /*Name*/) { return false; }
  virtual bool OpenStreamingMediaFile(QString& /*Name*/) { return false; }
};
void SetCommandEditorsOpenDialogs(ICommandEditorsOpenDialogs* Dialogs);
ICommandEditorsOpenDialogs& CommandEditorsOpenDialogs();

// The visual engine's devices behind the interface above (through GlobalLumaVISOManager and
// GlobalRenderer; neutral while they do not exist).
ICommandEditorsDevices& EngineCommandEditorsDevices();

// Installs the engine's devices for the editors and, once the start-up knows it is the first
// program instance, the editor objects with the dispatch rows (MakeCommandEditors; the
// program's start decides that after the wiring, so its main window makes them). Remove frees
// the editors with their forms and empties the rows.
void InstallEditorsHooks();
void RemoveEditorsHooks();
void MakeCommandEditors();

// The editors made by InstallEditorsHooks (nullptr before it or after Remove).
class TCustomSubTrackCommandEditor;
class TLumaVISOModifierLoadObjectCommandEditor;
class TLumaVISOObjectLoadObjectCommandEditor;
class TLumaVISOObjectSetParametersCommandEditor;
class TLumaVISODuzevSetModeCommandEditor;
class TLumaVISOFogSetModeCommandEditor;
class TLumaVISOShaderSetParametersCommandEditor;
class TCustomSubtrackFadeValuesCommandEditor;
class TLumaVISOSceneFadeParametersCommandEditor;
TCustomCommandEditor* BaseCommandEditor();
TCustomSubTrackCommandEditor* SubTrackCommandEditor();
TLumaVISOModifierLoadObjectCommandEditor* ModifierLoadObjectCommandEditor();
TLumaVISOObjectLoadObjectCommandEditor* ObjectLoadObjectCommandEditor();
TLumaVISOObjectSetParametersCommandEditor* ObjectSetParametersCommandEditor();
TLumaVISODuzevSetModeCommandEditor* DuzevSetModeCommandEditor();
TLumaVISOFogSetModeCommandEditor* FogSetModeCommandEditor();
TLumaVISOShaderSetParametersCommandEditor* ShaderSetParametersCommandEditor();
TCustomSubtrackFadeValuesCommandEditor* FadeValuesCommandEditor();
TLumaVISOSceneFadeParametersCommandEditor* SceneFadeParametersCommandEditor();
class TLumaVISOObjectFadeMasksCommandEditor;
class TLumaVISOShaderFadeAllParametersCommandEditor;
TLumaVISOObjectFadeMasksCommandEditor* FadeMasksCommandEditor();
TLumaVISOShaderFadeAllParametersCommandEditor* ShaderFadeAllParametersCommandEditor();
class TLumaVISOObjectFadeParametersCommandEditor;
TLumaVISOObjectFadeParametersCommandEditor* ObjectFadeParametersCommandEditor();
class TLumaVISOGlobalWebCommandsCommandEditor;
TLumaVISOGlobalWebCommandsCommandEditor* ControlStateCommandEditor();
class TInteractivityLimitsCommandEditor;
TInteractivityLimitsCommandEditor* InteractivityLimitsCommandEditor();
class TLumaVISOSetCaptureCommandsCommandEditor;
TLumaVISOSetCaptureCommandsCommandEditor* SetCaptureCommandsCommandEditor();
