#pragma once
// The object set-parameters command: from its position on, how the object of its address is
// drawn (order, fill, culling, depth, blending, ten texture stages) and which devices it is
// linked to (mask coordinates, modifiers, lights, fog, object, scenes, render target). Links
// are relative to the command's address and follow their load-object commands when commands
// change address.

#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual_tracks/LumaVISO_CustomFadeValuesCommand.h"

#include <vector>

// The state tables: the text editors and descriptions show for a stored index, and the
// Direct3D 12 value it stands for (the renderer maps these onto Vulkan).
struct TLumaVISOStateRow {
  const char* Text;
  int32_t D3D12Value;
};
struct TLumaVISOStateTable {
  const TLumaVISOStateRow* Rows;
  int32_t Count;
  // The row's text; empty outside the table.
  QString TextOf(int32_t Index) const;
};
extern const TLumaVISOStateTable LumaVISOComparisonFuncs, LumaVISOBlendOps, LumaVISOTextureAddressings,
    LumaVISOColorOps, LumaVISOBlendFuncs, LumaVISOWriteMasks, LumaVISOFilters, LumaVISOTexCoordCalcs;
// Texture-coordinate calculations: the kind (0 program, 2 pipeline) and generation code.
struct TLumaVISOTexCoordCalc {
  int32_t Kind, Generation;
};
extern const TLumaVISOTexCoordCalc LumaVISOTexCoordCalcValues[6];

class TLumaVISOObjectSetParametersCommand : public TLumaVISOCustomSetParametersCommand,
                                            public ILumaVISOObjectSetParameters {
 public:
  static TCustomCommandClass StaticClass();
  static constexpr int32_t NoConnection = kNoDeviceConnection;
  static constexpr int32_t MaxModifiers = 10, MaxLights = 8, Stages = 10;
  ~TLumaVISOObjectSetParametersCommand() override { ClearConnectionCommandMerker(); }

  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  // Counts beyond the record's room are cut, their entries read into nothing; the object
  // device re-copies the record afterwards.
  void BinaryReadData(TQMTFileStream& Datei) override;
  void LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) override;
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;
  bool AllValuesAreDefault() const override;
  float MaxValue(int32_t) const override { return 0.0f; }
  void UpdateConnections() override;
  void CheckConnections(int32_t AddressDiff) override;

  TQMT_SetParametersStatus SetParametersStatus() const override { return FSetParametersStatus; }

  void ClearConnectionCommandMerker();
  // Fits the own load-object command's world aspect ratio to the render target drawn into.
  bool TryAdjustLOCsImageWorldAspectRatioToReferencedRendertarget();

  TQMT_SetParametersStatus FSetParametersStatus;
  // Which load-object command each link pointed at at the last UpdateConnections (not owned).
  TCustomCommand *ConnectionCommandMerker_ConnectedShaderUsesScene = nullptr,
                 *ConnectionCommandMerker_ConnectedToRendertarget = nullptr,
                 *ConnectionCommandMerker_ConnectedToScene = nullptr,
                 *ConnectionCommandMerker_ConnectedToObject = nullptr,
                 *ConnectionCommandMerker_UsedFogDevice = nullptr;
  std::vector<TCustomCommand*> ConnectionCommandMerker_UsedMaskDevice, ConnectionCommandMerker_UsedModifiers,
      ConnectionCommandMerker_UsedLights;

 protected:
  TLumaVISOObjectSetParametersCommand();
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};
