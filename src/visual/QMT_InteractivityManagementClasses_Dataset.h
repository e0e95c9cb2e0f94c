#pragma once
// The interactivity-settings dataset of one destination: fade times, speed, easing and the
// limits of every value with their descriptions, in the layout of a value set's settings array
// plus one trailing entry. The interactivity-settings command keeps nine of them and fades
// their values into the device's set. Plain data; the owner serialises access.

#include "visual/QMT_InteractivityManagementClasses.h"

#include <QString>

#include <cstdint>
#include <vector>

class TSectionItemDatei;
class TQMTFileStream;

class TQMT_InteractivityCommandSettingsDataset {
 public:
  // DefaultInteractivityValue (not owned) gives N and the default values.
  TQMT_InteractivityCommandSettingsDataset(TQMT_InteractivityValueClassType ProcessingDestination,
                                           TQMT_InteractivityValueClass* DefaultInteractivityValue);

  float Value(int32_t Index) const;  // 0 outside 0..2N+4
  // Writes into the trailing entry too; ignored outside 0..2N+4.
  void SetValue(int32_t Index, float Value);
  float Time_FadeIn() const { return FValues[0]; }
  void SetTime_FadeIn(float V) { FValues[0] = V; }
  float Time_StayOn() const { return FValues[1]; }
  void SetTime_StayOn(float V) { FValues[1] = V; }
  float Time_FadeOut() const { return FValues[2]; }
  void SetTime_FadeOut(float V) { FValues[2] = V; }
  float Speed() const { return FValues[3]; }
  void SetSpeed(float V) { FValues[3] = V; }
  float Limit_Min(int32_t Index) const;
  void SetLimit_Min(int32_t Index, float V);
  float Limit_Max(int32_t Index) const;
  void SetLimit_Max(int32_t Index, float V);
  QString Limit_Description(int32_t Index) const;
  void SetLimit_Description(int32_t Index, const QString& V);
  const QString& DatasetDescription() const { return FDatasetDescription; }
  void SetDatasetDescription(const QString& V) { FDatasetDescription = V; }
  TQMT_InteractivityValueCalculationType CalculationType() const { return FCalculationType; }
  void SetCalculationType(TQMT_InteractivityValueCalculationType V) { FCalculationType = V; }

  TQMT_InteractivityValueClassType ProcessingDestination() const { return FProcessingDestination; }
  const QString& ID() const { return FID; }
  const QString& CommandDesc() const { return FCommandDesc; }
  int32_t ValuesCount() const { return int32_t(FValues.size()); }
  int32_t LimitsCount() const { return FLimitsCount; }

  // Index < 0: any limit open (upper above lower).
  bool Limits_Unlocked(int32_t Index) const;
  bool AllValuesAreDefault() const;

  // Keys in section Section + ID(); a missing key leaves its value.
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section);
  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) const;
  // No counts are stored: reader and writer must have the same destination.
  void BinaryReadData(TQMTFileStream& Datei);
  void BinaryWriteData(TQMTFileStream& Datei) const;

 private:
  TQMT_InteractivityValueClassType FProcessingDestination;
  QString FID;
  QString FCommandDesc;
  TQMT_InteractivityValueClass* FDefaultInteractivityValue;
  std::vector<float> FValues;
  int32_t FLimitsCount;
  std::vector<QString> FLimitDescriptions;
  QString FDatasetDescription;
  TQMT_InteractivityValueCalculationType FCalculationType = ivcalcType_Hermite;
};
