/*
 * Holds one set of fade times, speed, easing and value limits, and moves it to and from a
 * sectioned text file or a binary stream. All numbers share one float array: fade-in, stay-on,
 * fade-out and speed at 0 to 3, then a lower and an upper limit per value, then one trailing
 * entry. The accessors check the index, so a wrong one reads 0 or an empty text and writes
 * nothing. The default value set fixes the array's size at construction and is asked again when
 * the dataset is compared with its defaults.
 */
#include "visual/QMT_InteractivityManagementClasses_Dataset.h"

#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Text.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"

namespace {

// Any stored number other than ivcalcType_Linear gives Hermite, so an unknown entry in a file
// still ends in a usable type.
TQMT_InteractivityValueCalculationType CalculationTypeFrom(int64_t V) {
  return V == ivcalcType_Linear ? ivcalcType_Linear : ivcalcType_Hermite;
}

}  // namespace

TQMT_InteractivityCommandSettingsDataset::TQMT_InteractivityCommandSettingsDataset(
    TQMT_InteractivityValueClassType ProcessingDestination, TQMT_InteractivityValueClass* DefaultInteractivityValue)
    : FProcessingDestination(ProcessingDestination),
      FID(QStringLiteral("InteractivityDataset[") + InteractivityValueClassTypeName(ProcessingDestination) +
          QStringLiteral("]")),
      FCommandDesc(QStringLiteral("IA_") + InteractivityValueClassTypeName(ProcessingDestination)),
      FDefaultInteractivityValue(DefaultInteractivityValue) {
  const int32_t n = DefaultInteractivityValue != nullptr ? DefaultInteractivityValue->NumValues() : 0;
  // With 3 values the array gets 2 * 3 + 5 = 11 entries, and (11 - 4) / 2 rounds down to 3 limit
  // pairs, which leaves entry 10 as the trailing one. Without a default set there are 5 entries
  // and no limits.
  FValues.assign(size_t(2 * n + 5), 0.0f);
  FLimitsCount = (int32_t(FValues.size()) - 4) / 2;
  FLimitDescriptions.resize(size_t(FLimitsCount));
}

float TQMT_InteractivityCommandSettingsDataset::Value(int32_t Index) const {
  return Index >= 0 && size_t(Index) < FValues.size() ? FValues[size_t(Index)] : 0.0f;
}

void TQMT_InteractivityCommandSettingsDataset::SetValue(int32_t Index, float V) {
  if (Index >= 0 && size_t(Index) < FValues.size()) FValues[size_t(Index)] = V;
}

// The sign test has to come before the index is computed: limit -1 would become entry 4 - 2 = 2,
// the fade-out time, and for the upper limit entry 3, the speed.
float TQMT_InteractivityCommandSettingsDataset::Limit_Min(int32_t Index) const {
  return Index >= 0 ? Value(4 + 2 * Index) : 0.0f;
}
void TQMT_InteractivityCommandSettingsDataset::SetLimit_Min(int32_t Index, float V) {
  if (Index >= 0) SetValue(4 + 2 * Index, V);
}
float TQMT_InteractivityCommandSettingsDataset::Limit_Max(int32_t Index) const {
  return Index >= 0 ? Value(5 + 2 * Index) : 0.0f;
}
void TQMT_InteractivityCommandSettingsDataset::SetLimit_Max(int32_t Index, float V) {
  if (Index >= 0) SetValue(5 + 2 * Index, V);
}

QString TQMT_InteractivityCommandSettingsDataset::Limit_Description(int32_t Index) const {
  return Index >= 0 && Index < FLimitsCount ? FLimitDescriptions[size_t(Index)] : QString();
}
void TQMT_InteractivityCommandSettingsDataset::SetLimit_Description(int32_t Index, const QString& V) {
  if (Index >= 0 && Index < FLimitsCount) FLimitDescriptions[size_t(Index)] = V;
}

// A pair counts as open when its upper limit is strictly above the lower one, so equal limits,
// such as the initial 0 and 0, are locked. An index past the last pair reports locked.
bool TQMT_InteractivityCommandSettingsDataset::Limits_Unlocked(int32_t Index) const {
  if (Index < 0) {
    for (int32_t i = 0; i < FLimitsCount; ++i)
      if (Limit_Max(i) > Limit_Min(i)) return true;
    return false;
  }
  if (Index >= FLimitsCount) return false;
  return Limit_Max(Index) > Limit_Min(Index);
}

bool TQMT_InteractivityCommandSettingsDataset::AllValuesAreDefault() const {
  for (size_t i = 0; i < FValues.size(); ++i) {
    // The default set has one entry less than this array, and AValue gives 0 outside its range, so
    // the trailing entry has to be 0 to count as default. The comparison is exact, without a
    // tolerance.
    const float def = FDefaultInteractivityValue != nullptr ? FDefaultInteractivityValue->AValue(int32_t(i)) : 0.0f;
    if (FValues[i] != def) return false;
  }
  return true;
}

// The text form names every entry by a key, except the trailing one, which is not stored here.
// Line breaks in the descriptions are encoded because each description has to fit one key.
void TQMT_InteractivityCommandSettingsDataset::WriteData(TSectionItemDatei& ZielDatei, const QString& Section) const {
  const QString s = Section + FID;
  ZielDatei.WriteInteger(s, QStringLiteral("Fading"), int64_t(FCalculationType));
  ZielDatei.WriteFloat(s, QStringLiteral("Time_FadeOut"), FValues[2]);
  ZielDatei.WriteFloat(s, QStringLiteral("Time_FadeIn"), FValues[0]);
  ZielDatei.WriteFloat(s, QStringLiteral("Time_Exists"), FValues[1]);
  ZielDatei.WriteFloat(s, QStringLiteral("Speed"), FValues[3]);
  for (int32_t i = 0; i < FLimitsCount; ++i) {
    ZielDatei.WriteFloat(s, NumberedText(u"Limit_Min", i), Limit_Min(i));
    ZielDatei.WriteFloat(s, NumberedText(u"Limit_Max", i), Limit_Max(i));
  }
  for (int32_t i = 0; i < FLimitsCount; ++i)
    ZielDatei.WriteString(s, NumberedText(u"Limit_Descr", i), EncodeLineBreaks(FLimitDescriptions[size_t(i)]));
  ZielDatei.WriteString(s, QStringLiteral("Dataset_Descr"), EncodeLineBreaks(FDatasetDescription));
}

void TQMT_InteractivityCommandSettingsDataset::LoadData(TSectionItemDatei& ZielDatei, const QString& Section) {
  const QString s = Section + FID;
  // Each read passes the present value as the fallback, which is how a missing key leaves it
  // unchanged.
  FCalculationType = CalculationTypeFrom(ZielDatei.ReadInteger(s, QStringLiteral("Fading"), FCalculationType));
  FValues[2] = InteractivityFloat(ZielDatei.ReadFloat(s, QStringLiteral("Time_FadeOut"), FValues[2]));
  FValues[0] = InteractivityFloat(ZielDatei.ReadFloat(s, QStringLiteral("Time_FadeIn"), FValues[0]));
  FValues[1] = InteractivityFloat(ZielDatei.ReadFloat(s, QStringLiteral("Time_Exists"), FValues[1]));
  FValues[3] = InteractivityFloat(ZielDatei.ReadFloat(s, QStringLiteral("Speed"), FValues[3]));
  for (int32_t i = 0; i < FLimitsCount; ++i) {
    SetLimit_Min(i, InteractivityFloat(ZielDatei.ReadFloat(s, NumberedText(u"Limit_Min", i), Limit_Min(i))));
    SetLimit_Max(i, InteractivityFloat(ZielDatei.ReadFloat(s, NumberedText(u"Limit_Max", i), Limit_Max(i))));
  }
  for (int32_t i = 0; i < FLimitsCount; ++i) {
    QString& d = FLimitDescriptions[size_t(i)];
    // The fallback is encoded as well, because the result is decoded whether it came from the file
    // or not.
    d = DecodeLineBreaks(ZielDatei.ReadString(s, NumberedText(u"Limit_Descr", i), EncodeLineBreaks(d)));
  }
  FDatasetDescription = DecodeLineBreaks(
      ZielDatei.ReadString(s, QStringLiteral("Dataset_Descr"), EncodeLineBreaks(FDatasetDescription)));
}

// The order is easing, the whole float array with its trailing entry, the limit descriptions, then
// the dataset description. BinaryReadData has to follow it exactly, as nothing in the stream marks
// a field. Descriptions go in unencoded here.
void TQMT_InteractivityCommandSettingsDataset::BinaryWriteData(TQMTFileStream& Datei) const {
  Datei.WriteInteger(int32_t(FCalculationType));
  for (float v : FValues) Datei.WriteFloat(v);
  for (const QString& d : FLimitDescriptions) Datei.WriteString(d);
  Datei.WriteString(FDatasetDescription);
}

void TQMT_InteractivityCommandSettingsDataset::BinaryReadData(TQMTFileStream& Datei) {
  FCalculationType = CalculationTypeFrom(Datei.ReadInteger());
  for (float& v : FValues) v = InteractivityFloat(Datei.ReadFloat());
  for (QString& d : FLimitDescriptions) d = Datei.ReadString();
  FDatasetDescription = Datei.ReadString();
}
