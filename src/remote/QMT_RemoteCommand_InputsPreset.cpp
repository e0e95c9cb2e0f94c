#include "remote/QMT_RemoteCommand_InputsPreset.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kUnnamed = QStringLiteral("unnamed preset");
const QString kGlobals = QStringLiteral("Globals");
const QString kCount = QStringLiteral("InputsCount");

QString InputSection(int32_t I) { return QStringLiteral("Input_") + QString::number(I); }

}  // namespace

QString InputPresetFileName(const QString& Name) {
  QString base = Name;
  base.replace(QLatin1Char('\\'), QLatin1Char('/'));
  base = base.mid(base.lastIndexOf(QLatin1Char('/')) + 1);
  base = ReplaceInvalidFileNameChars(base, QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('_'));
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) base.truncate(dot);
  if (base.isEmpty() || base == QStringLiteral(".")) base = kUnnamed;
  return InputPresetsFolder + base + QString::fromLatin1(InputPresetExtension);
}

TQMT_RemoteCommand_InputsPreset::TQMT_RemoteCommand_InputsPreset(TQMT_RemoteCommands_Manager* AssignedManager,
                                                                 const QString& aPresetName)
    : FAssignedManager(AssignedManager) {
  SetPresetName(aPresetName);
}

void TQMT_RemoteCommand_InputsPreset::SetPresetName(const QString& Value) {
  FPresetName = Value.isEmpty() ? kUnnamed : Value;
  IncLastChangeTAG();
}

TQMT_RemoteCommand_Input* TQMT_RemoteCommand_InputsPreset::Inputs(int32_t Index) const {
  return Index >= 0 && Index < InputsCount() ? FInputs[size_t(Index)].get() : nullptr;
}

void TQMT_RemoteCommand_InputsPreset::SetInputsCount(int32_t Value) {
  if (Value < 0) return;
  while (InputsCount() > Value) DeleteInput(InputsCount() - 1);
  while (InputsCount() < Value) AddInput();
}

TQMT_RemoteCommand_Input* TQMT_RemoteCommand_InputsPreset::AddInput() {
  FInputs.push_back(std::make_unique<TQMT_RemoteCommand_Input>());
  TQMT_RemoteCommand_Input* in = FInputs.back().get();
  const QString text = QStringLiteral("unassigned (") + QString::number(InputsCount()) + QLatin1Char(')');
  in->SetOutputCommandName(text);
  in->SetInputString(text);
  in->SetOutputCommand(text);
  IncLastChangeTAG();
  return in;
}

bool TQMT_RemoteCommand_InputsPreset::DeleteInput(TQMT_RemoteCommand_Input*& Input) {
  for (int32_t i = 0; i < InputsCount(); ++i)
    if (FInputs[size_t(i)].get() == Input) {
      Input = nullptr;
      return DeleteInput(i);
    }
  return false;
}

bool TQMT_RemoteCommand_InputsPreset::DeleteInput(int32_t Nr) {
  if (Nr < 0 || Nr >= InputsCount()) return false;
  FInputs.erase(FInputs.begin() + Nr);
  IncLastChangeTAG();
  return true;
}

void TQMT_RemoteCommand_InputsPreset::LoadFromPreset(const TQMT_RemoteCommand_InputsPreset* aPreset) {
  if (!aPreset) return;
  SetInputsCount(aPreset->InputsCount());
  for (int32_t i = 0; i < InputsCount(); ++i) {
    const TQMT_RemoteCommand_Input* from = aPreset->Inputs(i);
    TQMT_RemoteCommand_Input* to = Inputs(i);
    to->SetOutputCommandName(from->OutputCommandName());
    to->SetInputString(from->InputString());
    to->SetOutputCommand(from->OutputCommand());
  }
}

void TQMT_RemoteCommand_InputsPreset::LoadFromFile(const QString& FileName) {
  TSectionItemDatei d;
  d.SetDateiName(InputPresetFileName(FileName.isEmpty() ? FPresetName : FileName));
  if (!QFileInfo::exists(d.DateiName()) || !d.PrepareReading()) return;
  const int64_t count = d.BoundSectionCount(d.ReadInteger(kGlobals, kCount, InputsCount()), kCount);
  SetInputsCount(int32_t(count));
  for (int32_t i = 0; i < InputsCount(); ++i) {
    TQMT_RemoteCommand_Input* in = Inputs(i);
    const QString s = InputSection(i);
    in->SetOutputCommandName(d.ReadString(s, QStringLiteral("OutputCommandName"), in->OutputCommandName()));
    in->SetInputString(d.ReadString(s, QStringLiteral("InputString"), in->InputString()));
    in->SetOutputCommand(d.ReadString(s, QStringLiteral("OutputCommand"), in->OutputCommand()));
  }
}

void TQMT_RemoteCommand_InputsPreset::SaveToFile(const QString& FileName) {
  if (!FileName.isEmpty()) SetPresetName(FileName);
  QDir().mkpath(InputPresetsFolder);
  TSectionItemDatei d;
  d.SetDateiName(InputPresetFileName(FPresetName));
  if (!d.PrepareWriting()) return;
  d.WriteInteger(kGlobals, kCount, InputsCount());
  for (int32_t i = 0; i < InputsCount(); ++i) {
    const TQMT_RemoteCommand_Input* in = Inputs(i);
    const QString s = InputSection(i);
    d.WriteString(s, QStringLiteral("OutputCommandName"), in->OutputCommandName());
    d.WriteString(s, QStringLiteral("InputString"), in->InputString());
    d.WriteString(s, QStringLiteral("OutputCommand"), in->OutputCommand());
  }
  d.ResetMode();
}

bool TQMT_RemoteCommand_InputsPreset::ProcessInputData(QString& LastProcessedInputString, QString& CurrentInputString,
                                                       QString& Data, bool RemoveCRFL) {
  if (!FAssignedManager) return false;
  if (Data.isEmpty()) {
    CurrentInputString.clear();
    return false;
  }
  const QString clean = RemoveLineBreaks(Data, true);
  if (RemoveCRFL) Data = clean;
  CurrentInputString += clean;
  qsizetype longest = 0;
  for (const auto& in : FInputs) {
    const QString wanted = RemoveLineBreaks(in->InputString(), true);
    longest = std::max(longest, wanted.size());
    if (wanted.isEmpty() || QString::compare(wanted, CurrentInputString, Qt::CaseInsensitive) != 0) continue;
    bool repeatable = false;
    FAssignedManager->ExecuteCommand(in->OutputCommand(), &repeatable, false, true);
    if (repeatable)
      LastProcessedInputString.clear();
    else
      LastProcessedInputString = CurrentInputString;
    CurrentInputString.clear();
    return true;
  }
  // Longer than every input string: it can never match, so it must not grow further.
  if (CurrentInputString.size() > longest) CurrentInputString.clear();
  return false;
}
