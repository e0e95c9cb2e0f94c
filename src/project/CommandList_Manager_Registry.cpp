/*
 * Keeps the table that turns a stored command class ID into a class, and fills it in two stages.
 * First each row becomes a declared class that only describes itself; then
 * CommandClassRegistry_InstallClass replaces single slots with classes that can create commands.
 * Every access goes through BuiltRegistry, which fills the slots on first use, so installing may
 * come before the start-up. A later rebuild would undo the installations, which is why the unit
 * start only asks for the registry. The loaders find their classes through
 * ClassFromCommandClassID, and the command list log and the project file manager's start and end
 * are handled here too.
 */
#include "project/CommandList_Manager_Registry.h"
#include "core/Global_StartupManager_State.h"
#include "project/MehrSpurProjekt_Manager.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"

#include <QHash>

#include <memory>
#include <mutex>

namespace {

const QString LogTag = QStringLiteral("ORV Commandlist manager");

// Plain character pointers let the table be a compile-time constant; Build turns them into QString
// once. The ID is stored in documents and snapshots, so a row must keep its number.
struct TClassRow {
  const char* ClassName;
  int32_t ID;
  const char* Name;
  const char* SpurTypInfo;
  const char* SpurControl;
};

// Registration order matters: the ID lookup returns the first match and the older project
// layout walks the classes in this order.
constexpr TClassRow RegisteredRows[] = {
    {"TWaveReferenceCommand", 2, "Wave-reference", "Wave-track", "TWaveSpurControl"},
    {"TWaveVolumeCommand", 3, "Volume-point", "Wave-track", "TWaveSpurControl"},
    {"TControlCommand", 9, "Control-command", "Control-track", "TControlSpurControl"},
    {"TORVWebControlStateCommand", 95, "ControlState-command", "Control-track", "TControlSpurControl"},
    {"TLumaVISOSceneCameraFadePositionCommand", 45, "Scene: Cam. Position", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOSceneCameraFadeRotationCommand", 48, "Scene: Cam. Direction", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOSceneFadeParametersCommand", 86, "Scene: Fade-parameters", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOGlobalFadeBackgroundColorCommand", 73, "Global: Clear-color RGB", "lumaVISO-track", "TLumaVISOGlobalSpurControl"},
    {"TLumaVISOGlobalFadeBackgroundAlphaCommand", 91, "Global: Clear-color Alpha", "lumaVISO-track", "TLumaVISOGlobalSpurControl"},
    {"TLumaVISOGlobalFadeDrawBackbufferTextureToBackbufferMotionBlurFactorCommand", 92, "BT: Motion-blur factor", "lumaVISO-track", "TLumaVISOGlobalSpurControl"},
    {"TLumaVISOGlobalSetCaptureCommandsCommand", 93, "Global: Capture-input commands", "lumaVISO-track", "TLumaVISOGlobalSpurControl"},
    {"TLumaVISOObjectSetParametersCommand", 27, "Object: Set-parameters", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOObjectLoadObjectCommand", 13, "Object: Load-object", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOObjectFadeColorRGBCommand", 14, "Object: Color", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOObjectFadeColorACommand", 17, "Object: Alpha", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOObjectFadeParametersCommand", 72, "Object: Fade-parameters", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOObjectFadePositionCommand", 18, "Object: Position", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOObjectFadeRotationCommand", 21, "Object: Rotation", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOObjectFadeScaleCommand", 24, "Object: Scaling", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOObjectFadeMasksCommand", 78, "Mask: Fade-parameters", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOMaskCoordsFadePositionCommand", 31, "Mask: Position", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOMaskCoordsFadeScaleCommand", 33, "Mask: Scaling", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOMaskCoordsFadeRotationCommand", 35, "Mask: Rotation", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOModifierLoadObjectCommand", 37, "Modifier: Load-modifier-image", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOModifierFadePositionCommand", 38, "Modifier: Image-Position", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOModifierFadeEffectOffsetCommand", 40, "Modifier: Effect-offset", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOModifierFadeScaleCommand", 41, "Modifier: Image-scaling", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOModifierFadeEffectFactorCommand", 43, "Modifier: Effect-factor", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOModifierFadeRotationCommand", 44, "Modifier: Image-rotation", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISODuzevSetParametersCommand", 55, "Duzev: Mode", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISODuzevFadeColorCommand", 56, "Duzev: Color", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISODuzevFadePositionCommand", 59, "Duzev: Position", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISODuzevFadeRotationCommand", 62, "Duzev: Direction", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISODuzevFadeParametersCommand", 65, "Duzev: Fade-parameters", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOFogSetParametersCommand", 76, "Fog: Mode", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOFogFadeColorCommand", 77, "Fog: Color", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOFogFadeParametersCommand", 82, "Fog: Fade-parameters", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOstreamingMEDIAVideoOffsetCommand", 100, "streamingMEDIA: Video-offset", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOShaderFadeAllValuesCommand", 121, "Shader: Fade parameters", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOShaderFadeValueCommand", 130, "Shader: Fade value", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOObjectRenderTargetClearColorRGBCommand", 180, "Rendertarget: Clear-color RGB", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOObjectRenderTargetClearColorACommand", 181, "Rendertarget: Clear-color Alpha", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOObjectRenderTargetMotionBlurFactorCommand", 182, "Rendertarget: Motion-blur factor", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOInteractivitySettingsCommand", 190, "Interactivity: settings", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    {"TLumaVISOAudioVolumeCommand", 200, "Audio: volume", "lumaVISO-track", "TLumaVISOObjectSpurControl"},
    // The device commands: projects keep them since their classes exist.
    {"TPCOMLampCommand", 5, "Fade", "PCOM-track", "TPCOMSpurControl"},
    {"TPCOMFlashCommand", 6, "Flash", "PCOM-track", "TPCOMSpurControl"},
    {"TPCOMTransportCommand", 7, "Slide-transport", "PCOM-track", "TPCOMSpurControl"},
    {"TPCOMShutterCommand", 8, "Close-shutter", "PCOM-track", "TPCOMSpurControl"},
    {"TPCOMRelaisCommand", 10, "Switch Relays", "PCOM-track", "TPCOMSpurControl"},
    {"TPCOMStandbyCommand", 36, "Standby-mode", "PCOM-track", "TPCOMSpurControl"},
    {"TPCOMRS232Command", 51, "RS232/MIDI command", "PCOM-track", "TPCOMSpurControl"},
    {"TPCOMIRCommand", 83, "IR command", "PCOM-track", "TPCOMSpurControl"},
    {"TDMXFadeValueCommand", 88, "DMX command", "DMX-track", "TDMXSpurControl"},
};

struct TRegistry {
  // The declared classes stay alive for the whole run: installed classes may still be
  // compared with them, and commands never point at them (they create none).
  std::vector<std::unique_ptr<TDeclaredCommandClassInfo>> Declared;
  // These slots own nothing. They point into Declared until an installed class takes their place,
  // and the position of a slot stays the same through that.
  std::vector<TCustomCommandClass> Registered;
  std::vector<TCustomCommandClass> Incompatible;
  bool Built = false;
};

// Created on first call, so code that runs during static initialisation of another unit can
// already use it.
TRegistry& Registry() {
  static TRegistry R;
  return R;
}

// Puts the declared classes back into all slots and so discards what was installed. The declared
// objects are made only once; a rebuild reuses them, and pointers taken earlier remain valid.
void Build(TRegistry& R) {
  R.Registered.clear();
  R.Incompatible.clear();
  if (R.Declared.empty()) {
    for (const auto& row : RegisteredRows)
      R.Declared.push_back(std::make_unique<TDeclaredCommandClassInfo>(
          QString::fromLatin1(row.ClassName), row.ID, QString::fromLatin1(row.Name),
          QString::fromLatin1(row.SpurTypInfo), QString::fromLatin1(row.SpurControl)));
  }
  const size_t nReg = std::size(RegisteredRows);
  // Slots follow the order of the table, which the first-match lookup depends on.
  for (size_t i = 0; i < R.Declared.size(); ++i)
    (i < nReg ? R.Registered : R.Incompatible).push_back(R.Declared[i].get());
  R.Built = true;
}

// The way in for every reader and for installing. After CommandClassRegistry_Done the next call
// builds the slots anew, with declared classes only.
TRegistry& BuiltRegistry() {
  TRegistry& R = Registry();
  if (!R.Built) Build(R);
  return R;
}

}  // namespace

// The control name is turned into an identity that can be compared. SpurControlClassTypeName
// builds its identities from names in the same way, so both sides must spell the name alike.
TDeclaredCommandClassInfo::TDeclaredCommandClassInfo(QString AClassName, int32_t AID, QString ACommandName,
                                                     QString ASpurTypInfo, QString ASpurControlClassName)
    : TCommandClassInfo(std::move(AClassName), TCustomCommand::StaticClass()),
      FID(AID),
      FCommandName(std::move(ACommandName)),
      FSpurTypInfo(std::move(ASpurTypInfo)),
      FSpurControlClass(NamedClassIdentity(ASpurControlClassName)) {}

// Rebuilds even when the registry already stands, so classes must be installed after this call,
// not before it.
void CommandClassRegistry_Init() { Build(Registry()); }

// Empties the slots but keeps Declared, so pointers to declared classes stay usable after the end.
void CommandClassRegistry_Done() {
  TRegistry& R = Registry();
  R.Registered.clear();
  R.Incompatible.clear();
  R.Built = false;
}

// A class takes a slot only when both ID and class name agree: ID 88 with the name
// TDMXFadeValueCommand fits, ID 88 under another name is refused and logged. An installed class
// still matches its own slot, so installing it again is harmless.
bool CommandClassRegistry_InstallClass(TCustomCommandClass AClass) {
  if (AClass == nullptr) return false;
  TRegistry& R = BuiltRegistry();
  const int32_t id = AClass->CommandClass_GUID();
  for (auto* list : {&R.Registered, &R.Incompatible}) {
    for (auto& slot : *list) {
      if (slot->CommandClass_GUID() == id && slot->ClassName() == AClass->ClassName()) {
        // The slot is a reference into the list, so the class is exchanged in place and the
        // registration order is kept.
        slot = AClass;
        return true;
      }
    }
  }
  CommandListManagerLog(QStringLiteral("CommandClassRegistry: no slot for class ") + AClass->ClassName() +
                            QStringLiteral(" (") + QString::number(id) + QStringLiteral(")"),
                        true, false);
  return false;
}

// Both hand out the living list, not a copy: a later installation shows through the reference, and
// CommandClassRegistry_Done empties it.
const std::vector<TCustomCommandClass>& RegisteredCommandClasses() { return BuiltRegistry().Registered; }
const std::vector<TCustomCommandClass>& IncompatibleCommandClasses() { return BuiltRegistry().Incompatible; }

// Walks the slots from the front, so ID 45 is found in the fifth. The result may be a class that
// is only declared; a caller that wants to create a command has to ask CanCreate first.
TCustomCommandClass ClassFromCommandClassID(int32_t ID, TCustomCommandClass Default) {
  for (TCustomCommandClass c : BuiltRegistry().Registered)
    if (c->CommandClass_GUID() == ID) return c;
  return Default;
}

// The counterpart for writing: no class gives -1, which ClassFromCommandClassID answers with its
// default.
int32_t CommandClassID_Of(TCustomCommandClass AClass) {
  return AClass != nullptr ? AClass->CommandClass_GUID() : -1;
}

void CommandListManagerLog(const QString& Text, bool WriteToFile, bool PumpMessages) {
  // While the program is closing the third argument is true whatever the caller asked for.
  LogEntry(Text, WriteToFile, PumpMessages || ProgramClosing.load(), LogTag);
}

// Only two control classes have a name here; all others, such as TDMXSpurControl, give the
// question mark.
QString SpurControlClassTypeName(TSpurControlClass ASpurControlClass) {
  if (ASpurControlClass == NamedClassIdentity(QStringLiteral("TLumaVISOObjectSpurControl")))
    return QStringLiteral("Screen");
  if (ASpurControlClass == NamedClassIdentity(QStringLiteral("TWaveSpurControl")))
    return QStringLiteral("Wave");
  return QStringLiteral("?");
}

QString ClipboardMacroFileName() { return ClipboardMacroFile; }

// The registry is made ready before the project file manager, so the classes can be looked up from
// the moment the manager exists.
void CommandListManagerUnit_Init() {
  // The wiring installs the command classes before the start-up: a rebuild here would put the
  // declared classes back in their slots, and no command of those classes would be read again.
  (void)BuiltRegistry();
  CreateGlobalMehrspurProjektDateiManager();
}

// The reverse of the start: the manager goes first, while the class slots are still filled.
void CommandListManagerUnit_Done() {
  FreeGlobalMehrspurProjektDateiManager();
  CommandClassRegistry_Done();
}
