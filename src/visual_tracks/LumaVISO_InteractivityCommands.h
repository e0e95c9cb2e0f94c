#pragma once
// The visual commands that carry something other than plain fade values: the capture-input
// rules of the global track, the interactivity settings of an object (nine datasets of fade
// times, speed and limits that the object device turns into its live-input settings and
// publishes to the web remote) and the audio volume of an object's output channels.

#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual/QMT_InteractivityManagementClasses_Dataset.h"
#include "visual_tracks/LumaVISO_CustomFadeValuesCommand.h"

#include <array>
#include <memory>

class TQMT_CaptureInputCommandsManager;

class TLumaVISOGlobalSetCaptureCommandsCommand : public TLumaVISOCustomSetParametersCommand,
                                                 public ILumaVISOGlobalSetCaptureCommands {
 public:
  static TCustomCommandClass StaticClass();
  // The manager the lists of new commands come from (nullptr: the program's).
  static void SetCaptureInputCommandsManager(TQMT_CaptureInputCommandsManager* Manager);
  // Gives the list back; a list still current leaves the manager without one.
  ~TLumaVISOGlobalSetCaptureCommandsCommand() override;

  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  void BinaryReadData(TQMTFileStream& Datei) override;
  void LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) override;
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;
  void UpdateConnections() override { TCustomCommand::UpdateConnections(); }
  void CheckConnections(int32_t AddressDiff) override { TCustomCommand::CheckConnections(AddressDiff); }
  float MaxValue(int32_t) const override { return 0.0f; }

  TQMT_CaptureInputCommandList* CaptureInputCommandList() const override { return FCaptureInputCommandList; }
  // The manager whose command-list lock guards the list.
  TQMT_CaptureInputCommandsManager* CaptureInputCommandsManager() const { return FManager; }

 protected:
  TLumaVISOGlobalSetCaptureCommandsCommand();
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;

 private:
  TQMT_CaptureInputCommandsManager* FManager;
  TQMT_CaptureInputCommandList* FCaptureInputCommandList = nullptr;  // owned, through FManager
};

class TLumaVISOInteractivitySettingsCommand : public TLumaVISOCustomFadeValuesCommand {
 public:
  static TCustomCommandClass StaticClass();
  static constexpr int32_t DataSetCount = 9;

  // Dataset 0..8 in field order (RGB, A, position, scaling, rotation, mask position, mask
  // scaling, mask rotation, shader); nullptr outside.
  TQMT_InteractivityCommandSettingsDataset* GetDataSet(int32_t Nr) const;
  int32_t GetDataSetCount() const { return DataSetCount; }
  // The dataset of a kind number (TQMT_InteractivityValueClassType); nullptr outside 0..8.
  TQMT_InteractivityCommandSettingsDataset* DataSetOfKind(int32_t Kind) const;

  // The values of the dataset of the kind the calling thread evaluates now (see
  // TInteractivityKindScope); 0 without one. Setting values changes nothing.
  float GetValue(int32_t Index) const override;
  void SetValue(int32_t, float) override {}
  float DefaultValue(int32_t) const override { return 0.0f; }
  // The datasets' values (times, limits) pass the fade calculation unclamped.
  float MinValue(int32_t) const override { return -LumaVISOValueLimit; }
  float MaxValue(int32_t) const override { return LumaVISOValueLimit; }
  TAnfasserMode AnfasserMode() const override { return amNone; }
  bool AllValuesAreDefault() const;

  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  void BinaryReadData(TQMTFileStream& Datei) override;
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override;

  // The object device of Address turns the commands at APosition into the settings of its
  // (and its mask-coordinates device's) live-input values and, when the command in force, its
  // load-object command or whether the position lies within it changed, publishes the limits
  // under "D[Address]" to the web commands. The four references are the device's memory of the
  // last publishing. Any thread, under the store's shared access.
  static void CalcInteractivityLimits(int32_t Address, int64_t APosition, const TCustomCommand* Actual_LoadObjectCommand,
                                      const TCustomCommand*& Actual_InteractivityLimitsLoadObjectCommand,
                                      const TCustomCommand*& Actual_InteractivityLimitsCommand,
                                      bool& Actual_InteractivityLimitsCommand_LocatorWithin,
                                      int32_t& Actual_WebCommandsLastChangedTag, bool* ObjectDeviceChanged = nullptr,
                                      bool* MaskDeviceChanged = nullptr);
  // The markup of one dataset ("" when all its limits are locked); attribute values escaped.
  static QString DatasetMarkup(const TQMT_InteractivityCommandSettingsDataset& D);

 protected:
  TLumaVISOInteractivitySettingsCommand();
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;

 private:
  std::array<std::unique_ptr<TQMT_InteractivityCommandSettingsDataset>, DataSetCount> FDataSets;
};

// The kind whose dataset interactivity commands answer on this thread while the scope lives;
// the previous selection comes back afterwards. Each evaluation has its own selection, so a
// paint or editor read elsewhere never sees another kind's values.
class TInteractivityKindScope {
 public:
  explicit TInteractivityKindScope(int32_t Kind);
  ~TInteractivityKindScope();
  TInteractivityKindScope(const TInteractivityKindScope&) = delete;
  TInteractivityKindScope& operator=(const TInteractivityKindScope&) = delete;
  static int32_t Current();

 private:
  int32_t FPrevious;
};

class TLumaVISOAudioVolumeCommand : public TLumaVISOCustomFadeValuesCommand {
 public:
  static TCustomCommandClass StaticClass();
  static constexpr int32_t Channels = 20;

  int32_t Num_Values() const override { return Channels; }
  // The mixer's output channels.
  int32_t Used_Num_Values() const override;
  QString Value_Names(int32_t Index) const override { return TCustomSubTrackFadeValuesCommand::Value_Names(Index); }
  float DefaultValue(int32_t) const override { return 1.0f; }
  float MinValue(int32_t) const override { return 0.0f; }
  float MaxValue(int32_t) const override { return 100.0f; }
  TAnfasserMode AnfasserMode() const override { return amUpDown; }
  float Add_Value(float Value, int32_t Steps, int32_t Index) override {
    return TCustomSubTrackFadeValuesCommand::Add_Value(Value, Steps, Index);
  }
  QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) override {
    return TCustomSubTrackFadeValuesCommand::GetModeDescription(AMode, Level);
  }
  // With its sub-track shown: a band from start to end 3 pixels inside the row.
  void Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* SpurGraph) override;

 protected:
  TLumaVISOAudioVolumeCommand() = default;
  template <class, class>
  friend class TFadeValuesCommandClassInfoOf;
};
