/*
 * Provides what the interactivity value sets share across the process: name tables, installable
 * hooks to the clock, LAN group and value lookup, and one default set per destination. With no
 * hook installed, the clock reads 0 and a lookup finds nothing. The default sets are built at
 * start-up or on first request, under one mutex, and live until Finalization.
 */
#include "visual/QMT_InteractivityManagementClasses.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/HookSlot.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

THookSlot<TInteractivityClockFunc> g_Clock{"InteractivityClock"};
// Of the three slots only this one names a fallback type, so its accessor can return a reference;
// users of the other two test for nullptr.
THookSlot<IInteractivityLANGroup, TNoInteractivityLANGroup> g_LANGroup{"InteractivityLANGroup"};
THookSlot<IInteractivityValueLookup> g_Lookup{"InteractivityValueLookup"};

struct TTypeInfo {
  const char* Name;
  int32_t NumValues;
};
// Indexed by class type, so the rows must keep the enum's order. A missing row would still compile
// and leave a null name with 0 values.
constexpr std::array<TTypeInfo, InteractivityValueClassTypeCount> kTypes = {{
    {"Object_RGB", 3},
    {"Object_A", 1},
    {"Object_Position", 3},
    {"Object_Rotation", 3},
    {"Object_Scaling", 3},
    {"Mask_Position", 2},
    {"Mask_Rotation", 1},
    {"Mask_Scaling", 2},
    {"Shader", 200},
}};

std::mutex g_DefaultsLock;
std::array<std::unique_ptr<TQMT_InteractivityValueClass>, InteractivityValueClassTypeCount> g_Defaults;
bool g_EnteredStartup = false;

// The caller holds g_DefaultsLock, which is not recursive, so nothing called here may ask for a
// default set. Only empty slots are filled, which keeps pointers handed out earlier valid.
void CreateDefaultsLocked() {
  for (int32_t t = 0; t < InteractivityValueClassTypeCount; ++t)
    if (!g_Defaults[size_t(t)])
      g_Defaults[size_t(t)] = std::make_unique<TQMT_InteractivityValueClass>(
          kTypes[size_t(t)].NumValues, 0, TQMT_InteractivityValueClassType(t));
}

}  // namespace

QString InteractivityValueClassTypeName(int32_t Type) {
  return Type >= 0 && Type < InteractivityValueClassTypeCount ? QString::fromLatin1(kTypes[size_t(Type)].Name)
                                                              : QString();
}

QString InteractivityValueCalcTypeName(int32_t Type) {
  static const char* const names[] = {"Abs", "Add", "Mul"};
  return Type >= 0 && Type < 3 ? QString::fromLatin1(names[Type]) : QString();
}

QString InteractivityValueCalculationTypeName(int32_t Type) {
  static const char* const names[] = {"Hermite", "Linear"};
  return Type >= 0 && Type < 2 ? QString::fromLatin1(names[Type]) : QString();
}

int32_t InteractivityValueClassTypeNumValues(int32_t Type) {
  return Type >= 0 && Type < InteractivityValueClassTypeCount ? kTypes[size_t(Type)].NumValues : 0;
}

QString InteractivityLogTag() { return QStringLiteral("Interactivity manager"); }

void InteractivityLog(const QString& Text) { CallLogCallback(Text, true, InteractivityLogTag(), false); }

void SetInteractivityClock(TInteractivityClockFunc Clock) { g_Clock.Set(Clock); }

int64_t InteractivityNow() {
  // Read once, so the test and the call use the same pointer even if the hook is replaced in
  // between.
  const TInteractivityClockFunc clock = g_Clock.Installed();
  return clock != nullptr ? clock() : 0;
}

// Formatted here rather than by the transport: its formatter takes the transport's lock, which
// must not be taken under a value set's lock.
QString InteractivityPositionText(int64_t Position) {
  // Integer division drops the part below a millisecond: 12,345,678 units become 1234 ms.
  return MSecToTimeStr(Position / InteractivityUnitsPerMS, 0);
}

void SetInteractivityLANGroup(IInteractivityLANGroup* Hook) { g_LANGroup.Set(Hook); }
IInteractivityLANGroup& InteractivityLANGroup() { return g_LANGroup.Get(); }

void SetInteractivityValueLookup(IInteractivityValueLookup* Hook) { g_Lookup.Set(Hook); }

TQMT_InteractivityValueClass* FindInteractivityValue(int32_t Destination, int32_t Address) {
  // Checked before the hook is asked, so an implementation sees only types 0 to 8 and addresses 0
  // to 299.
  if (Destination < 0 || Destination >= InteractivityValueClassTypeCount) return nullptr;
  if (Address < 0 || Address >= InteractivityAddressCount) return nullptr;
  IInteractivityValueLookup* lookup = g_Lookup.Installed();
  return lookup != nullptr ? lookup->FindInteractivityValue(TQMT_InteractivityValueClassType(Destination), Address)
                           : nullptr;
}

TQMT_InteractivityValueClass* DefaultInteractivityValue(int32_t Type) {
  if (Type < 0 || Type >= InteractivityValueClassTypeCount) return nullptr;
  std::scoped_lock lock(g_DefaultsLock);
  CreateDefaultsLocked();
  return g_Defaults[size_t(Type)].get();
}

void QMT_InteractivityManagementClasses_Initialization() {
  const TStartupManagerStepHook enter = StartupManagerEnterHook();
  if (!enter) return;
  // Set before the call, so the leave hook is called later even if enter returns false and no sets
  // are built here.
  g_EnteredStartup = true;
  if (enter(QStringLiteral("InteractivityManagementClasses"))) {
    std::scoped_lock lock(g_DefaultsLock);
    CreateDefaultsLocked();
  }
}

void QMT_InteractivityManagementClasses_Finalization() {
  {
    std::scoped_lock lock(g_DefaultsLock);
    // Ends the life of the sets, and with it that of each pointer DefaultInteractivityValue
    // returned. A later request would build new ones.
    for (auto& set : g_Defaults) set.reset();
  }
  if (g_EnteredStartup) {
    // Lowered first, so a second Finalization does not leave twice.
    g_EnteredStartup = false;
    if (const TStartupManagerStepHook leave = StartupManagerLeaveHook())
      leave(QStringLiteral("InteractivityManagementClasses"));
  }
}
