#pragma once
// Input presets: named lists that map incoming plain texts to command texts, one file each in
// the input-presets folder.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TQMT_RemoteCommands_Manager;

inline constexpr char InputPresetExtension[] = ".ORV_CommandInputPreset";

class TQMT_RemoteCommand_Input {
 public:
  const QString& OutputCommandName() const { return FOutputCommandName; }
  const QString& InputString() const { return FInputString; }
  const QString& OutputCommand() const { return FOutputCommand; }
  void SetOutputCommandName(const QString& V) { FOutputCommandName = V; }
  void SetInputString(const QString& V) { FInputString = V; }
  void SetOutputCommand(const QString& V) { FOutputCommand = V; }

 private:
  QString FOutputCommandName;
  QString FInputString;
  QString FOutputCommand;
};

// The preset's file for a name: folder parts and characters a file name cannot hold are
// dropped, so a name never reaches outside the input-presets folder.
QString InputPresetFileName(const QString& Name);

class TQMT_RemoteCommand_InputsPreset {
 public:
  TQMT_RemoteCommand_InputsPreset(TQMT_RemoteCommands_Manager* AssignedManager, const QString& aPresetName);

  TQMT_RemoteCommands_Manager* AssignedManager() const { return FAssignedManager; }
  const QString& PresetName() const { return FPresetName; }
  void SetPresetName(const QString& Value);
  int32_t LastChangeTAG() const { return FLastChangeTAG; }
  int32_t IncLastChangeTAG() { return ++FLastChangeTAG; }

  TQMT_RemoteCommand_Input* Inputs(int32_t Index) const;
  int32_t InputsCount() const { return int32_t(FInputs.size()); }
  void SetInputsCount(int32_t Value);
  TQMT_RemoteCommand_Input* AddInput();
  bool DeleteInput(TQMT_RemoteCommand_Input*& Input);
  bool DeleteInput(int32_t Nr);

  void LoadFromPreset(const TQMT_RemoteCommand_InputsPreset* aPreset);
  void LoadFromFile(const QString& FileName = QString());
  void SaveToFile(const QString& FileName = QString());

  // Gathers Data into CurrentInputString and runs the command of the input it then equals.
  bool ProcessInputData(QString& LastProcessedInputString, QString& CurrentInputString, QString& Data,
                        bool RemoveCRFL);

 private:
  TQMT_RemoteCommands_Manager* FAssignedManager;
  QString FPresetName;
  int32_t FLastChangeTAG = 0;
  std::vector<std::unique_ptr<TQMT_RemoteCommand_Input>> FInputs;
};
