#pragma once
// TDMXFadeValueCommand ("DMX command", ID 88): one channel value that fades from the previous
// command's over its duration; the DMX device at the command's address takes it at the play
// position. SetValue holds a value in the range of the device's byte size. Main thread, as every command edit.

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
  // The device's byte-size limit: a drag covers the whole range the device takes, so it never
  // cuts a stored value past 255 down.
  float MaxValue(int32_t Index) const override;
  TAnfasserMode AnfasserMode() const override { return amUpDown; }
  void SetValue(int32_t Index, float Value) override;
  // Steps of 10 (1 in the fine mode) scaled by the byte size; with one command selected a value
  // within one step of the default snaps to it.
  float Add_Value(float Value, int32_t Steps, int32_t Index) override;
  // The byte size of the device at the command's address (1 without a manager).
  int32_t DeviceValueByteSize() const;

 protected:
  TDMXFadeValueCommand() = default;
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};

// Puts the class into the command registry (its slot is declared there).
void InstallDMXCommandClasses();
