#pragma once
// TDMXFadeValueCommand ("DMX command", ID 88): one channel value that fades from the previous
// command's over its duration; the DMX device at the command's address takes it at the play
// position. Values 0..255 in the editor; SetValue holds a value in the range of the device's
// byte size. Main thread, as every command edit.

#include "timeline/CustomSubTrack_Commands.h"

class TDMXManager;

// The program's DMX manager, for the commands' byte-size clamp (nullptr: none, 1-byte limit).
void SetDMXCommandsManager(TDMXManager* Manager);
TDMXManager* DMXCommandsManager();

TSpurControlClass DMXTrackIdentity();

class TDMXCustomFadeValueCommand : public TCustomSubTrackFadeValuesCommand {
 public:
  static TCustomCommandClass StaticClass();
};

class TDMXFadeValueCommand : public TDMXCustomFadeValueCommand {
 public:
  static TCustomCommandClass StaticClass();

  // The upper limit a value may take for a device of ValueByteSize bytes.
  static float ValueLimitForByteSize(int32_t ValueByteSize);

  int32_t Num_Values() const override { return 1; }
  float MinValue(int32_t /*Index*/) const override { return 0.0f; }
  float MaxValue(int32_t /*Index*/) const override { return 255.0f; }
  TAnfasserMode AnfasserMode() const override { return amUpDown; }
  void SetValue(int32_t Index, float Value) override;

 protected:
  TDMXFadeValueCommand() = default;
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};

// Puts the class into the command registry (its slot is declared there).
void InstallDMXCommandClasses();
