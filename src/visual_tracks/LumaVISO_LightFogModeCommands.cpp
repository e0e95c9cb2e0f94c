/*
 * Registers the two mode commands, one for lights and one for fog, and carries their fields
 * through keyed storage, binary streams, copying and descriptive text. Each of these methods runs
 * the set-parameters base first and then handles its own fields in a fixed order, on which the
 * binary reader and writer must agree. The light command also keeps a link to another object as an
 * address offset: UpdateConnections notes the command behind the link, and a later
 * CheckConnections computes the offset anew from it.
 */
#include "visual_tracks/LumaVISO_LightFogModeCommands.h"

#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "visual/Custom_Device.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

namespace {

// Adds to the set-parameters class info the two values in which the light and the fog class
// differ, the sub-track theme and the device's class name.
class TModeClassInfo : public TLumaVISOCustomSetParametersCommandClassInfo {
 public:
  TModeClassInfo(QString AName, TCustomCommandClass AParent, int32_t AID, QString ACommandName, int32_t ATheme,
                 const char* ADevice)
      : TLumaVISOCustomSetParametersCommandClassInfo(std::move(AName), AParent, AID, std::move(ACommandName)),
        FTheme(ATheme),
        FDevice(ADevice) {}
  // These classes name themselves, not the set-parameters base.
  TCustomCommandClass CompatibleParamsCommandClass() const override { return this; }
  // Just group mode 1 sorts by theme; 0 stands for no theme in the other modes.
  int32_t BelongsToSubtrackTheme_ID(int32_t GroupMode) const override { return GroupMode == 1 ? FTheme : 0; }
  TDeviceControlClass DeviceControlClass() const override { return NamedClassIdentity(QString::fromLatin1(FDevice)); }

 private:
  int32_t FTheme;
  // The pointer is kept without copying the text, so the text must live as long as the info, as
  // the string literals passed below do.
  const char* FDevice;
};

// The command constructors are protected and befriend TFadeValuesCommandClassInfoOf, so creation
// has to go through that template; this layer passes its constructors on.
template <class TCmd>
class TModeClassInfoOf : public TFadeValuesCommandClassInfoOf<TCmd, TModeClassInfo> {
 public:
  using TFadeValuesCommandClassInfoOf<TCmd, TModeClassInfo>::TFadeValuesCommandClassInfoOf;
};

// The inherited parts of a mode description with the class's own lines in the middle.
QString ModeDescription(const QString& First, const QString& Middle, const QString& Own, const QString& Last,
                        TGetModeDescriptionLevels Level) {
  // Each part is added when its level is asked for, so the class's own lines appear with the
  // middle part and not in a description of first or last alone.
  QString s;
  if (GmdlIn(Level, gmdlFirst)) s += First;
  if (GmdlIn(Level, gmdlMiddle)) s += Middle + Own;
  if (GmdlIn(Level, gmdlLast)) s += Last;
  return s;
}

}  // namespace

// ---- light mode -----------------------------------------------------------------------------

TCustomCommandClass TLumaVISODuzevSetParametersCommand::StaticClass() {
  // A function-local static is built once, at the first call, and its address is the identity of
  // the class. 55 is the class ID, 5 the sub-track theme.
  static const TModeClassInfoOf<TLumaVISODuzevSetParametersCommand> info(
      QStringLiteral("TLumaVISODuzevSetParametersCommand"), TLumaVISOCustomSetParametersCommand::StaticClass(), 55,
      QStringLiteral("Duzev: Mode"), 5, "TLumaVISO_DuzevDevice");
  return &info;
}

float TLumaVISODuzevSetParametersCommand::DefaultValue(int32_t Index) const {
  switch (Index) {
    case 0: return 2.0f;
    // -999999 lies well inside the whole numbers a float holds exactly (up to 16777216), so the
    // marker survives the conversion.
    case 2: return float(NoConnection);
    default: return 0.0f;
  }
}

bool TLumaVISODuzevSetParametersCommand::AllValuesAreDefault() const {
  // True for a command with its member initialisers untouched. An offset of 0 already counts as a
  // changed value.
  return FDuzevType == ltDirectional && !FCastsShadows && FConnectedToObject == NoConnection;
}

void TLumaVISODuzevSetParametersCommand::WriteData(TSectionItemDatei& F, const QString& S) {
  TLumaVISOCustomSetParametersCommand::WriteData(F, S);
  F.WriteInteger(S, QStringLiteral("DuzevType"), FDuzevType);
  F.WriteBoolean(S, QStringLiteral("CastsShadows"), FCastsShadows);
  F.WriteInteger(S, QStringLiteral("ConnectedToObject"), FConnectedToObject);
}

void TLumaVISODuzevSetParametersCommand::LoadData(TSectionItemDatei& F, const QString& S) {
  TLumaVISOCustomSetParametersCommand::LoadData(F, S);
  // The fallbacks equal the member initialisers, so a section without these keys loads like a new
  // command.
  FDuzevType = static_cast<TQMT_D3D_DuzevType>(F.ReadInteger(S, QStringLiteral("DuzevType"), ltDirectional));
  FCastsShadows = F.ReadBoolean(S, QStringLiteral("CastsShadows"), false);
  FConnectedToObject = static_cast<int32_t>(F.ReadInteger(S, QStringLiteral("ConnectedToObject"), NoConnection));
}

void TLumaVISODuzevSetParametersCommand::BinaryWriteData(TQMTFileStream& D) {
  TLumaVISOCustomSetParametersCommand::BinaryWriteData(D);
  // The stream has no keys: type, shadow flag and link are known by their order alone, which
  // BinaryReadData must repeat.
  D.WriteInteger(FDuzevType);
  D.WriteBoolean(FCastsShadows);
  D.WriteInteger(FConnectedToObject);
}

void TLumaVISODuzevSetParametersCommand::BinaryReadData(TQMTFileStream& D) {
  TLumaVISOCustomSetParametersCommand::BinaryReadData(D);
  FDuzevType = static_cast<TQMT_D3D_DuzevType>(D.ReadInteger());
  FCastsShadows = D.ReadBoolean();
  FConnectedToObject = D.ReadInteger();
}

void TLumaVISODuzevSetParametersCommand::LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) {
  TLumaVISOCustomSetParametersCommand::LoadReferenceDataFromCommand(ACommand, Also_Dauer);
  // A command of another class passes its common data through the base call and leaves these
  // fields as they are. The link is copied as an offset: +3 means object 13 for a command at
  // address 10, but object 23 for a copy at 20.
  if (auto* o = dynamic_cast<TLumaVISODuzevSetParametersCommand*>(ACommand); o != nullptr && o != this) {
    FDuzevType = o->FDuzevType;
    FCastsShadows = o->FCastsShadows;
    FConnectedToObject = o->FConnectedToObject;
  }
}

QString TLumaVISODuzevSetParametersCommand::GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) {
  if (AMode == 0) return QString();
  // Fetches the base text one part at a time, so that ModeDescription can put the own lines
  // between them.
  const auto base = [&](TGetModeDescriptionLevel L) {
    return TLumaVISOCustomSetParametersCommand::GetModeDescription(AMode, GmdlSet(L));
  };
  QString own = QStringLiteral("\r\nDuzev-type: ");
  // Loading casts the stored number as it is, so the name table is read only for a type inside the
  // known range.
  if (FDuzevType >= ltPoint && FDuzevType <= ltDirectional) own += QString::fromLatin1(DuzevTypeNames[FDuzevType]);
  if (FCastsShadows) own += QStringLiteral(" (casts shadows)");
  if (FConnectedToObject != NoConnection)
    own += QStringLiteral("\r\nConnected to ") + RelativeDeviceLinkText(Address(), FConnectedToObject, 0);
  return ModeDescription(base(gmdlFirst), base(gmdlMiddle), own, base(gmdlLast), Level);
}

void TLumaVISODuzevSetParametersCommand::UpdateConnections() {
  TLumaVISOCustomSetParametersCommand::UpdateConnections();
  // Cleared first, so that no command from an earlier call remains when the link is unset or its
  // target is not found.
  ConnectionCommandMerker_Duzev = nullptr;
  if (FConnectedToObject == 0 || FConnectedToObject == NoConnection) return;
  TLumaVISOObjectLoadObjectCommand* lo = nullptr;
  // The link is relative: address 12 with offset -2 means object 10. A sum outside the object
  // addresses is not looked up.
  const int32_t target = Address() + FConnectedToObject;
  if (target >= 0 && target <= LumaVISOObjectAddressMAX && FindReferenceLoadObjectCommand(lo, target, false, false, 0, 0))
    ConnectionCommandMerker_Duzev = lo;
}

void TLumaVISODuzevSetParametersCommand::CheckConnections(int32_t AddressDiff) {
  TLumaVISOCustomSetParametersCommand::CheckConnections(AddressDiff);
  if (FConnectedToObject == 0 || FConnectedToObject == NoConnection) return;
  int32_t target = -1;
  // A command noted by UpdateConnections wins, because it has moved along with its address. If the
  // light goes from 5 to 8 while the object stays at 10, the offset changes from 5 to 2. Without a
  // noted command a search starts at the linked address, clamped to the object range.
  if (ConnectionCommandMerker_Duzev != nullptr) {
    target = ConnectionCommandMerker_Duzev->Address();
  } else {
    TLumaVISOObjectLoadObjectCommand* lo = nullptr;
    const int32_t from = std::clamp(Address() + FConnectedToObject, 0, LumaVISOObjectAddressMAX);
    if (FindReferenceLoadObjectCommand(lo, from, true, false, AddressDiff, FConnectedToObject)) target = lo->Address();
  }
  // The noted pointer serves one check and is then dropped, since the command behind it is not
  // owned. With no target found the offset stays as it was.
  ConnectionCommandMerker_Duzev = nullptr;
  if (target >= 0) FConnectedToObject = target - Address();
}

// ---- fog mode -------------------------------------------------------------------------------

TCustomCommandClass TLumaVISOFogSetParametersCommand::StaticClass() {
  // Class ID 76 and theme 6; the device named here is the object device.
  static const TModeClassInfoOf<TLumaVISOFogSetParametersCommand> info(
      QStringLiteral("TLumaVISOFogSetParametersCommand"), TLumaVISOCustomSetParametersCommand::StaticClass(), 76,
      QStringLiteral("Fog: Mode"), 6, "TLumaVISO_ObjectDevice");
  return &info;
}

bool TLumaVISOFogSetParametersCommand::AllValuesAreDefault() const { return FFogType == ftNone && !FRangeFog; }

void TLumaVISOFogSetParametersCommand::WriteData(TSectionItemDatei& F, const QString& S) {
  TLumaVISOCustomSetParametersCommand::WriteData(F, S);
  F.WriteInteger(S, QStringLiteral("FogType"), FFogType);
  F.WriteBoolean(S, QStringLiteral("RangeFog"), FRangeFog);
}

void TLumaVISOFogSetParametersCommand::LoadData(TSectionItemDatei& F, const QString& S) {
  TLumaVISOCustomSetParametersCommand::LoadData(F, S);
  FFogType = static_cast<TQMT_D3D_FogType>(F.ReadInteger(S, QStringLiteral("FogType"), ftNone));
  FRangeFog = F.ReadBoolean(S, QStringLiteral("RangeFog"), false);
}

void TLumaVISOFogSetParametersCommand::BinaryWriteData(TQMTFileStream& D) {
  TLumaVISOCustomSetParametersCommand::BinaryWriteData(D);
  D.WriteInteger(FFogType);
  D.WriteBoolean(FRangeFog);
}

void TLumaVISOFogSetParametersCommand::BinaryReadData(TQMTFileStream& D) {
  TLumaVISOCustomSetParametersCommand::BinaryReadData(D);
  FFogType = static_cast<TQMT_D3D_FogType>(D.ReadInteger());
  FRangeFog = D.ReadBoolean();
  // Comes after both fields are read, so whoever reacts to the call finds the new type and range
  // flag.
  VisualTracksObjectDevices().FogModeChanged(Address());
}

void TLumaVISOFogSetParametersCommand::LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) {
  TLumaVISOCustomSetParametersCommand::LoadReferenceDataFromCommand(ACommand, Also_Dauer);
  if (auto* o = dynamic_cast<TLumaVISOFogSetParametersCommand*>(ACommand); o != nullptr && o != this) {
    FFogType = o->FFogType;
    FRangeFog = o->FRangeFog;
  }
}

QString TLumaVISOFogSetParametersCommand::GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) {
  if (AMode == 0) return QString();
  const auto base = [&](TGetModeDescriptionLevel L) {
    return TLumaVISOCustomSetParametersCommand::GetModeDescription(AMode, GmdlSet(L));
  };
  QString own = QStringLiteral("\r\nFog-type: ");
  // As with the light type, the name table is indexed only within the known range.
  if (FFogType >= ftNone && FFogType <= ftLINEAR) own += QString::fromLatin1(FogTypeNames[FFogType]);
  if (FFogType == ftNone) own += QStringLiteral(" (default)");
  if (FRangeFog) own += QStringLiteral("\r\n - using range-based-fog");
  return ModeDescription(base(gmdlFirst), base(gmdlMiddle), own, base(gmdlLast), Level);
}
