#pragma once
// The light and fog mode commands: set-parameters commands that say from their position on
// which kind of light (and whether it casts shadows and which object it follows) or which fog
// formula the devices of their address use.

#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual_tracks/LumaVISO_CustomFadeValuesCommand.h"

class TLumaVISODuzevSetParametersCommand : public TLumaVISOCustomSetParametersCommand,
                                           public ILumaVISODuzevSetParameters {
 public:
  static TCustomCommandClass StaticClass();
  static constexpr int32_t NoConnection = -999999;

  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  void BinaryReadData(TQMTFileStream& Datei) override;
  void LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) override;
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;
  bool AllValuesAreDefault() const override;
  float DefaultValue(int32_t Index) const override;
  float MaxValue(int32_t) const override { return 0.0f; }
  // Keep the link on the same object when commands change address.
  void UpdateConnections() override;
  void CheckConnections(int32_t AddressDiff) override;

  TQMT_D3D_DuzevType DuzevType() const override { return FDuzevType; }
  bool CastsShadows() const override { return FCastsShadows; }
  int32_t ConnectedToObject() const override { return FConnectedToObject; }

  TQMT_D3D_DuzevType FDuzevType = ltDirectional;
  bool FCastsShadows = false;
  int32_t FConnectedToObject = NoConnection;
  TCustomCommand* ConnectionCommandMerker_Duzev = nullptr;  // not owned

 protected:
  TLumaVISODuzevSetParametersCommand() = default;
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};

class TLumaVISOFogSetParametersCommand : public TLumaVISOCustomSetParametersCommand, public ILumaVISOFogSetParameters {
 public:
  static TCustomCommandClass StaticClass();

  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  // The fog device re-reads its mode afterwards.
  void BinaryReadData(TQMTFileStream& Datei) override;
  void LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) override;
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;
  bool AllValuesAreDefault() const override;
  float MaxValue(int32_t) const override { return 0.0f; }

  TQMT_D3D_FogType FogType() const override { return FFogType; }
  bool RangeFog() const override { return FRangeFog; }

  TQMT_D3D_FogType FFogType = ftNone;
  bool FRangeFog = false;

 protected:
  TLumaVISOFogSetParametersCommand() = default;
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};
