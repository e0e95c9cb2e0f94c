#pragma once
// Interactivity: outside input (remote commands, capture rules, the LAN-group server) moving
// object and mask parameters on top of what the timeline commands compute. This header holds
// the unit's types, name tables and the hooks its classes reach the rest of the program by.
// Times are live-clock positions (int64_t, 100 ns); settings times are seconds.

#include <QString>

#include <cstdint>
#include <vector>

class TQMT_InteractivityValueClass;
struct TQMT_InteractivityValueData;

enum TQMT_InteractivityValueClassType : int32_t {
  ivct_Object_RGB = 0,
  ivct_Object_A = 1,
  ivct_Object_Position = 2,
  ivct_Object_Rotation = 3,
  ivct_Object_Scaling = 4,
  ivct_Mask_Position = 5,
  ivct_Mask_Rotation = 6,
  ivct_Mask_Scaling = 7,
  ivct_Shader = 8,
};
constexpr int32_t InteractivityValueClassTypeCount = 9;

enum TQMT_InteractivityValueCalcType : int32_t { ivctAbs = 0, ivctAdd = 1, ivctMul = 2 };
enum TQMT_InteractivityValueCalculationType : int32_t { ivcalcType_Hermite = 0, ivcalcType_Linear = 1 };

// Display names ("Object_RGB", "Abs", "Hermite"); empty outside the enumeration.
QString InteractivityValueClassTypeName(int32_t Type);
QString InteractivityValueCalcTypeName(int32_t Type);
QString InteractivityValueCalculationTypeName(int32_t Type);
// Values N of the default set of a destination (3 for colour, 200 for the shader); 0 outside.
int32_t InteractivityValueClassTypeNumValues(int32_t Type);

constexpr int64_t InteractivityUnitsPerMS = 10'000;
constexpr int32_t InteractivityAddressCount = 300;  // object addresses 0..299

// A stored or received double as a float: finite values beyond the float range saturate (the
// plain conversion is undefined there); infinities and NaN pass.
inline float InteractivityFloat(double Value) {
  constexpr double largest = 3.4028234663852886e38;
  if (Value > largest && Value <= 1.7976931348623157e308) return float(largest);
  if (Value < -largest && Value >= -1.7976931348623157e308) return -float(largest);
  return float(Value);
}

// The log source of the whole unit.
QString InteractivityLogTag();
void InteractivityLog(const QString& Text);

// One input request of a value set. The three times are positions, or the markers -1, -2, -1
// that take them from the set's settings array.
struct TQMT_InteractivityInput {
  int64_t StartTime = 0;
  int64_t OffsetTime = 0;
  std::vector<float> Values;
  std::vector<bool> ValuesInUse;  // one flag per value
  TQMT_InteractivityValueCalcType ValueCalcType = ivctAbs;
  float AddToValuesMultiplicator = 0;
  int64_t FadeInTime = -1;
  int64_t ExistsTime = -2;
  int64_t FadeOutTime = -1;
  bool CompleteOverride = false;
  bool operator==(const TQMT_InteractivityInput&) const = default;
};

// ---- hooks ----

// The live clock of the show; installed by InstallVisualHooks, tests install their own.
using TInteractivityClockFunc = int64_t (*)();
void SetInteractivityClock(TInteractivityClockFunc Clock);  // nullptr: position 0
int64_t InteractivityNow();
// A position as log text (h:mm:ss.zzz).
QString InteractivityPositionText(int64_t Position);

// What the value sets need of the LAN group. The default is "no LAN group": no role, no delay.
struct IInteractivityLANGroup {
  virtual ~IInteractivityLANGroup() = default;
  virtual bool Server_GetIsEnabled() = 0;
  virtual bool Client_GetIsConnectedToLocalServer() = 0;
  virtual bool Client_GetIsConnectedAndInSlaveMode() = 0;
  virtual int64_t Client_GetClientDelay() = 0;      // position units
  virtual int32_t Server_StartSyncOffsetTime() = 0;  // ms
  // Forward a request (times resolved, offset with the start-sync offset) to the clients.
  virtual void Send_Interactivity_InputData(int32_t Destination, int32_t Address,
                                            const TQMT_InteractivityInput& Request) = 0;
  virtual void Send_Interactivity_InputLiveCorrectionData(
      int32_t Destination, int32_t Address, int64_t StartTime, int64_t Offset,
      const std::vector<TQMT_InteractivityValueData>& Values) = 0;
  // The text objects' text data (any thread): this computer follows a server (its client is
  // enabled), asks it for an object's text, or leads and sends a loaded object's text.
  virtual bool Client_GetIsEnabled() { return false; }
  virtual void Client_Request_SurfaceFont_TextData(int32_t /*Address*/) {}
  virtual void Send_SurfaceFont_TextData(int32_t /*Address*/, const QString& /*Text*/) {}
  // The global colour management changed: the server sends it to its clients again.
  virtual void ForceUpdateGlobalColorManagementStatus() {}
};
struct TNoInteractivityLANGroup : IInteractivityLANGroup {
  bool Server_GetIsEnabled() override { return false; }
  bool Client_GetIsConnectedToLocalServer() override { return false; }
  bool Client_GetIsConnectedAndInSlaveMode() override { return false; }
  int64_t Client_GetClientDelay() override { return 0; }
  int32_t Server_StartSyncOffsetTime() override { return 0; }
  void Send_Interactivity_InputData(int32_t, int32_t, const TQMT_InteractivityInput&) override {}
  void Send_Interactivity_InputLiveCorrectionData(int32_t, int32_t, int64_t, int64_t,
                                                  const std::vector<TQMT_InteractivityValueData>&) override {}
};
// The LAN group installs it (subsystem 20); nullptr restores "no LAN group".
void SetInteractivityLANGroup(IInteractivityLANGroup* Hook);
IInteractivityLANGroup& InteractivityLANGroup();

// Finds the value set of a destination at an object address (the object or mask-coordinates
// device's set). The visual engine manager installs it; without it no message finds a set.
struct IInteractivityValueLookup {
  virtual ~IInteractivityValueLookup() = default;
  virtual TQMT_InteractivityValueClass* FindInteractivityValue(TQMT_InteractivityValueClassType Destination,
                                                               int32_t Address) = 0;
};
void SetInteractivityValueLookup(IInteractivityValueLookup* Hook);
TQMT_InteractivityValueClass* FindInteractivityValue(int32_t Destination, int32_t Address);

// ---- default sets ----

// The process-wide set of a destination (address 0, N of the table), created on first use;
// nullptr outside the enumeration. Freed by QMT_InteractivityManagementClasses_Finalization.
TQMT_InteractivityValueClass* DefaultInteractivityValue(int32_t Type);
// Unit start-up: creates the default sets when this process is the first running instance.
void QMT_InteractivityManagementClasses_Initialization();
void QMT_InteractivityManagementClasses_Finalization();
