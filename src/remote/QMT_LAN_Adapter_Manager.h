#pragma once
// Network I/O adapters: small boxes on the local network that report their inputs (digital
// ports, infrared, serial, MIDI with time code, DMX scans, scheduler events) as 8-bit text lines
// over one TCP connection and take command lines back. One device per adapter keeps its
// connection alive and turns lines into remote commands (through its input preset) or into
// time code for the transport's chase, and sends the play position back as MIDI time code.
// Main thread only: the socket raises its events on the main thread, the idle chain calls
// IdleAction there.

#include "playback/GlobalMedia_Manager_Types.h"
#include "remote/AllowedPeers.h"
#include "remote/SimpleTCP.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TFindFile;
class TQMT_LAN_Adapter_Device;
class TQMT_LAN_Adapter_InputsPreset;
class TQMT_LAN_Adapter_Manager;
class TQMT_RemoteCommands_Manager;

inline constexpr char LANAdapterInputPresetExtension[] = ".ORV_LANAdapterInputPreset";
inline constexpr char LANAdapterSettingsSection[] = "ORV_LAN_Adapter_Settings";
// What an adapter sends first on every connection.
inline constexpr char LANAdapterGreeting[] = "8Pin-Input-Server to Caldrix-Client\n";
inline constexpr int32_t LANAdapterGreetingLength = 36;
// A fixed private address; "AllowedPeers" ("local") still decides whether it is tried.
inline constexpr char LANAdapterDefaultHost[] = "192.168.0.250";
inline constexpr int32_t LANAdapterDefaultPort = 5000;
inline constexpr char LANAdapterLogTag[] = "ORV-NET Adapter";

// Frames received bytes into lines: a line ends at CR, LF or CR LF; a partial line waits for its
// end at most PartialLineWaitMS, then counts as complete. Lines longer than MaxLineLength are
// dropped whole. Every line handed out ends with one LF; empty lines are dropped.
class TQMT_LAN_Adapter_LineReader {
 public:
  static constexpr int32_t MaxLineLength = 4096;
  static constexpr int64_t PartialLineWaitMS = 200;

  void Feed(const char* Data, int32_t Size, int64_t NowMS, QList<QByteArray>& Lines);
  // The waiting partial line once it waited long enough (with its LF appended).
  bool TakeStale(int64_t NowMS, QByteArray& Line);
  void Clear();
  bool HasPartial() const { return !FPartial.isEmpty(); }
  // Overlong lines dropped since the reader was made.
  int32_t DroppedLines() const { return FDroppedLines; }

 private:
  void EndLine(QList<QByteArray>& Lines);
  QByteArray FPartial;
  int64_t FPartialSince = 0;
  bool FSkippingOverlong = false;
  int32_t FDroppedLines = 0;
};

class TQMT_LAN_Adapter_Input {
 public:
  const QString& OutputCommandName() const { return FOutputCommandName; }
  const QString& InputString() const { return FInputString; }
  const QString& OutputCommand() const { return FOutputCommand; }
  void SetOutputCommandName(const QString& V) { FOutputCommandName = V; }
  void SetInputString(const QString& V) { FInputString = V; }
  void SetOutputCommand(const QString& V) { FOutputCommand = V; }
  void LoadFromSectionFile(class TSectionItemDatei& File, const QString& Section);
  void SaveToSectionFile(class TSectionItemDatei& File, const QString& Section) const;

 private:
  QString FOutputCommandName;
  QString FInputString;
  QString FOutputCommand;
};

// The preset's file for a name: the file-name part only (a name never reaches outside the
// adapter preset folder), its extension replaced.
QString LANAdapterInputPresetFileName(const QString& Name);

class TQMT_LAN_Adapter_InputsPreset {
 public:
  TQMT_LAN_Adapter_InputsPreset(TQMT_LAN_Adapter_Manager* Manager, const QString& aPresetName);
  ~TQMT_LAN_Adapter_InputsPreset();
  TQMT_LAN_Adapter_InputsPreset(const TQMT_LAN_Adapter_InputsPreset&) = delete;
  TQMT_LAN_Adapter_InputsPreset& operator=(const TQMT_LAN_Adapter_InputsPreset&) = delete;

  const QString& PresetName() const { return FPresetName; }
  void SetPresetName(const QString& Value);
  int32_t InputsCount() const { return int32_t(FInputs.size()); }
  void SetInputsCount(int32_t Value);
  TQMT_LAN_Adapter_Input* AddInput();
  bool DeleteInput(int32_t Nr);
  bool DeleteInput(TQMT_LAN_Adapter_Input*& Input);
  TQMT_LAN_Adapter_Input* GetInputs(int32_t Index) const;

  void LoadFromPreset(const TQMT_LAN_Adapter_InputsPreset* aPreset);
  void LoadFromFile(const QString& FileName = QString());
  // false (and a log line) when the file could not be written.
  bool SaveToFile(const QString& FileName = QString());

  // One received input line of Device: time code, or the input it completes runs its command.
  bool ProcessInputData(TQMT_LAN_Adapter_Device* Device, const QString& Data);
  bool ProcessTimeCodeInput(TQMT_LAN_Adapter_Device* Device, QString& InputText);

 private:
  TQMT_LAN_Adapter_Manager* FManager;
  QString FPresetName;
  std::vector<std::unique_ptr<TQMT_LAN_Adapter_Input>> FInputs;
};

using TQMT_LAN_Adapter_NotifyEvent = std::function<void(TQMT_LAN_Adapter_Device* Sender)>;
using TQMT_LAN_Adapter_ReadStringEvent = std::function<void(TQMT_LAN_Adapter_Device* Sender, const QByteArray& Data)>;
using TQMT_LAN_Adapter_SendStringEvent = std::function<void(TQMT_LAN_Adapter_Device* Sender, const QByteArray& Data)>;
using TQMT_LAN_Adapter_ErrorEvent = std::function<void(TQMT_LAN_Adapter_Device* Sender, TSocketHandle Socket,
                                                        int32_t ErrorCode, const QString& ErrorMsg)>;
using TQMT_LAN_Adapter_HintOutputEvent = std::function<void(TQMT_LAN_Adapter_Device* Sender, const QString& Hint)>;

// The transport's chase reads and writes the time-code fields of the base under their names.
class TQMT_LAN_Adapter_Device : public TQMT_LAN_Adapter_Device_TimeCodeFields {
 public:
  static constexpr int64_t PingIntervalMS = 10000;
  static constexpr int64_t PingAnswerMS = 5000;
  static constexpr int64_t ErrorRetryMS = 10000;
  static constexpr int64_t GreetingWaitMS = 100;
  // A connect that never completes counts as failed after this.
  static constexpr int64_t ConnectWaitMS = 5000;
  static constexpr int64_t RepeatIgnoreMS = 500;
  // Lines for the executor (no input prefix) a second; input lines are never dropped.
  static constexpr int32_t MaxCommandLinesPerSecond = 2000;
  static constexpr int64_t RefusedHostLogMS = 60000;

  TQMT_LAN_Adapter_Device(int32_t Address, TQMT_LAN_Adapter_Manager* LAN_Adapter_Manager);
  ~TQMT_LAN_Adapter_Device();
  TQMT_LAN_Adapter_Device(const TQMT_LAN_Adapter_Device&) = delete;
  TQMT_LAN_Adapter_Device& operator=(const TQMT_LAN_Adapter_Device&) = delete;

  bool Initialize();
  void Reset();
  void IdleAction(QObject* Sender, int64_t IdleTime);
  int32_t Send(const char* Buffer, int32_t BufLength);
  bool SendStr(const QByteArray& Data);
  static bool IsSystemInput(const QByteArray& Data);
  void HintOutput(const QString& HintMsg);
  void LoadINISettings();
  void SaveINISettings();
  bool ProcessAdapterLine(const QString& Line);

  TQMT_LAN_Adapter_Manager* Assigned_LAN_Adapter_Manager() const { return FAssigned_LAN_Adapter_Manager; }
  int32_t Address() const { return FAddress; }
  bool DisconnectedCausedByTimeout() const { return FDisconnectedCausedByTimeout; }
  void SetDisconnectedCausedByTimeout(bool V) { FDisconnectedCausedByTimeout = V; }
  int32_t LastSocketErrorCode() const { return FAdapter_Client->LastSocketErrorCode(); }
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  bool Connected() const { return FAdapter_Client->Connected(); }
  void SetConnected(bool Value);
  // Connected and the greeting checked.
  bool Greeted() const { return Connected() && !FGreetingPending; }
  bool Editing() const { return FEditing; }
  void SetEditing(bool V) { FEditing = V; }
  bool IdleActionAllowed() const { return FIdleActionAllowed; }
  void SetIdleActionAllowed(bool V) { FIdleActionAllowed = V; }
  int64_t ConnectionCheckedTime() const { return FConnectionCheckedTime; }
  void SetConnectionCheckedTime(int64_t V) { FConnectionCheckedTime = V; }

  bool EnableTimeCodeReading() const { return FEnableTimecodeReading; }
  void SetEnableTimeCodeReading(bool Value);
  bool EnableTimeCodeSending() const { return FEnableTimecodeSending; }
  void SetEnableTimeCodeSending(bool Value);
  bool EnableTimecodeSendingFullMessage() const { return FEnableTimecodeSendingFullMessage; }
  void SetEnableTimecodeSendingFullMessage(bool V) { FEnableTimecodeSendingFullMessage = V; }
  const QString& TimeCodeInfoStr() const { return FTimeCodeInfoStr; }
  void SetTimeCodeInfoStr(const QString& V) { FTimeCodeInfoStr = V; }
  const QString& TimeCodeAccuracyInfoStr() const { return FTimeCodeAccuracyInfoStr; }
  void SetTimeCodeAccuracyInfoStr(const QString& V) { FTimeCodeAccuracyInfoStr = V; }
  int32_t TimeCodePrerollTime() const { return FTimeCodePrerollTime; }
  void SetTimeCodePrerollTime(int32_t Value);
  int32_t TimeCodeTolerancyTime() const { return FTimeCodeTolerancyTime; }
  void SetTimeCodeTolerancyTime(int32_t Value);
  int32_t TimeCodeOffsetTime() const { return FTimeCodeOffsetTime; }
  void SetTimeCodeOffsetTime(int32_t Value);
  int32_t TimeCodeSendOffsetTime() const { return FTimeCodeSendOffsetTime; }
  void SetTimeCodeSendOffsetTime(int32_t Value);
  bool EnableFreeTimeCodeReading() const { return FEnableFreeTimecodeReading; }
  void SetEnableFreeTimeCodeReading(bool V) { FEnableFreeTimecodeReading = V; }
  const QString& FreeTimeCodeBaseString() const { return FFreeTimeCodeBaseString; }
  void SetFreeTimeCodeBaseString(const QString& V) { FFreeTimeCodeBaseString = V; }
  const QString& FreeTimeCodeFormatString() const { return FFreeTimeCodeFormatString; }
  void SetFreeTimeCodeFormatString(const QString& V) { FFreeTimeCodeFormatString = V; }
  bool FreeTimecode_PreOffset_Hexadecimal() const { return FFreeTimecode_PreOffset_Hexadecimal; }
  void SetFreeTimecode_PreOffset_Hexadecimal(bool V) { FFreeTimecode_PreOffset_Hexadecimal = V; }
  int64_t FreeTimeCodePreOffset() const { return FFreeTimeCodePreOffset; }
  void SetFreeTimeCodePreOffset(int64_t V) { FFreeTimeCodePreOffset = V; }
  int64_t FreeTimeCodeOffset() const { return FFreeTimeCodeOffset; }
  void SetFreeTimeCodeOffset(int64_t V) { FFreeTimeCodeOffset = V; }
  float FreeTimeCodeMultiplicator() const { return FFreeTimeCodeMultiplicator; }
  void SetFreeTimeCodeMultiplicator(float V) { FFreeTimeCodeMultiplicator = V; }
  int32_t FreeTimeCodeAbsorbabilityValue() const { return FFreeTimeCodeAbsorbabilityValue; }
  void SetFreeTimeCodeAbsorbabilityValue(int32_t V) { FFreeTimeCodeAbsorbabilityValue = V; }
  const QString& FreeTimeCodeInfoStr() const { return FFreeTimeCodeInfoStr; }
  int64_t FreeTimeCodeIncomingTimePosition() const { return FFreeTimeCodeIncomingTimePosition; }
  void SetFreeTimeCodeIncomingTimePosition(int64_t V) { FFreeTimeCodeIncomingTimePosition = V; }

  QString AdapterHostIP() const { return FAdapter_Client->Host(); }
  void SetAdapterHostIP(const QString& Value);
  QString AdapterPort() const { return QString::number(FAdapter_Client->Port()); }
  void SetAdapterPort(const QString& Value);
  // The peers this adapter may be: "local" (default), "*", addresses or networks.
  QString AllowedPeers() const { return FAllowedPeers.Text(); }
  void SetAllowedPeers(const QString& Value);
  TAllowedPeers& AllowedPeersMatcher() { return FAllowedPeers; }
  int32_t AdapterAddress() const { return FAdapterAddress; }
  void SetAdapterAddress(int32_t Value);
  const QString& AdapterName() const { return FAdapterName; }
  const QString& InputPresetName() const { return FInputPresetName; }
  void SetInputPresetName(const QString& Value);
  // Writes the name without raising the event (the preset's rename).
  void SetInputPresetNameSilently(const QString& Value) { FInputPresetName = Value; }
  TQMT_LAN_Adapter_InputsPreset* Assigned_InputsPreset() const { return FAssigned_InputsPreset; }
  void SetAssigned_InputsPreset(TQMT_LAN_Adapter_InputsPreset* Value) {
    if (Value != FAssigned_InputsPreset) FAssigned_InputsPreset = Value;
  }

  // The matching state ProcessInputData keeps in the device.
  QString& CurrentInputString() { return FCurrentInputString; }
  QString& LastProcessedInputString() { return FLastProcessedInputString; }
  int64_t NextResetLastInputStringTime() const { return NextTime_ResetLastInputString; }

  // The program clock (ms) of the error path and the line framing; nullptr: the program's.
  void SetClock(std::function<int64_t()> Clock);
  int64_t Now() const;
  TSimpleTCPClient& Client() { return *FAdapter_Client; }

  TQMT_LAN_Adapter_NotifyEvent OnInputPresetNameChanged;
  TQMT_LAN_Adapter_NotifyEvent OnAdapter_ClientConnected;
  TQMT_LAN_Adapter_NotifyEvent OnAdapter_ClientDisconnected;
  TQMT_LAN_Adapter_ReadStringEvent OnAdapter_ClientRead;
  TQMT_LAN_Adapter_SendStringEvent OnAdapter_ClientSend;
  TQMT_LAN_Adapter_ErrorEvent OnAdapter_ClientError;
  TQMT_LAN_Adapter_HintOutputEvent OnAdapter_ClientHintOutput;

  // Received bytes as the socket's read event hands them on (tests and the fuzzer feed here).
  void ReceiveBytes(const QByteArray& Bytes);
  // Expires when the device goes: windows that show it hold this, not the device.
  std::weak_ptr<int> LifeToken() const { return FLife; }

 private:
  void Adapter_ClientConnected();
  void Adapter_ClientDisconnected();
  void Adapter_ClientRead(QBuffer& Stream);
  void Adapter_ClientError(TSocketHandle Socket, int32_t ErrorCode, const QString& ErrorMsg);
  // Connects when the host is an allowed peer; the greeting is awaited on every connection.
  void StartConnect();
  bool HostAllowed();
  void DropConnection(const QString& Hint, int64_t RetryAt);
  void HandleLines(const QList<QByteArray>& Lines);
  void HandleLine(const QByteArray& Line);
  void CheckInputReleased(const QString& Line);
  void InputStep(const QString& Line);
  void SendTimeCode(int64_t IdleTime);
  bool CommandLineAdmitted();

  int32_t FAddress;
  std::unique_ptr<TSimpleTCPClient> FAdapter_Client;
  TQMT_LAN_Adapter_Manager* FAssigned_LAN_Adapter_Manager;
  TQMT_LAN_Adapter_InputsPreset* FAssigned_InputsPreset = nullptr;
  bool FEditing = false;
  bool FIdleActionAllowed = true;
  bool FDisconnectedCausedByTimeout = false;
  int64_t FLastIdleTime = 0;
  int64_t NextCheckConnectionTime = 0;
  int64_t FConnectionCheckedTime = 0;
  int64_t NextTime_ResetLastInputString = 0;
  int32_t FAdapterAddress;
  QString FAdapterName;
  bool FActive = false;
  QString FLastProcessedInputString;
  QString FCurrentInputString;
  QString FInputPresetName;
  bool FEnableTimecodeReading = false;
  QString FTimeCodeAccuracyInfoStr;
  bool FTimeCodeSendedRequestTimecodeAction = false;
  bool FEnableTimecodeSendingFullMessage = true;
  bool FEnableTimecodeSending = false;
  int64_t FTimecodeSendingLastPlayposition = -1;
  int64_t NextSendTimeCodeTime = 0;
  int32_t FTimeCodeSendOffsetTime = 0;
  bool FEnableFreeTimecodeReading = false;
  QString FFreeTimeCodeBaseString;
  QString FFreeTimeCodeFormatString;
  int64_t FFreeTimeCodeIncomingTimePosition = 0;
  bool FFreeTimecode_PreOffset_Hexadecimal = false;

  TAllowedPeers FAllowedPeers;
  int64_t FRefusedHostLoggedAt = -RefusedHostLogMS;
  // The greeting is awaited on every connection before any line counts.
  bool FGreetingPending = false;
  bool FConnectionMade = false;
  int64_t FGreetingDeadline = 0;
  QByteArray FGreetingBytes;
  TQMT_LAN_Adapter_LineReader FLines;
  int32_t FDroppedOverlongLogged = 0;
  int32_t FConnectionSerial = 0;
  int64_t FCommandWindowStart = 0;
  int32_t FCommandLinesInWindow = 0;
  int32_t FCommandLinesDropped = 0;
  std::function<int64_t()> FClock;
  bool FLoadingSettings = false;
  std::shared_ptr<int> FLife = std::make_shared<int>(0);
};

class TQMT_LAN_Adapter_Manager {
 public:
  // Manager nullptr: the program's remote-command manager. Hint: every device's hint output
  // until a window sets its own (the program sends hints to the log).
  // Clock: every device's clock (tests drive it); none: the program clock.
  explicit TQMT_LAN_Adapter_Manager(TQMT_RemoteCommands_Manager* Commands = nullptr,
                                    TQMT_LAN_Adapter_HintOutputEvent Hint = {}, std::function<int64_t()> Clock = {});
  ~TQMT_LAN_Adapter_Manager();
  TQMT_LAN_Adapter_Manager(const TQMT_LAN_Adapter_Manager&) = delete;
  TQMT_LAN_Adapter_Manager& operator=(const TQMT_LAN_Adapter_Manager&) = delete;

  void LoadINISettings();
  void SaveINISettings();
  int32_t AdaptersCount() const { return int32_t(FAdapters.size()); }
  void SetAdaptersCount(int32_t Value);
  TQMT_LAN_Adapter_Device* AddAdapter();
  bool RemoveAdapter();
  TQMT_LAN_Adapter_InputsPreset* AddInputPreset();
  bool RemoveInputPreset();
  TQMT_LAN_Adapter_Device* GetAdapter(int32_t Index) const;
  TQMT_LAN_Adapter_InputsPreset* GetInputPreset(int32_t Index) const;
  int32_t GetInputPresetsCount() const { return int32_t(FInputPresets.size()); }
  TQMT_LAN_Adapter_InputsPreset* FindOrAddInputPreset(const QString& PresetName,
                                                      const TQMT_LAN_Adapter_InputsPreset* OnNewPresetLoadFromThisPreset);
  bool DeleteInputPreset(const QString& PresetName);
  bool GetTimeCodeAllowedForAddress(int32_t Index) const;
  void SetTimeCodeAllowedForAddress(int32_t Index, bool Value);
  void IdleAction(QObject* Sender, int64_t IdleTime);
  bool ExecuteInputsRecorderEditor(TQMT_LAN_Adapter_Device* Assigned_LAN_Adapter_Device,
                                   TQMT_LAN_Adapter_Input* AssignedInput);

  TQMT_RemoteCommands_Manager* Commands() const;
  const TQMT_LAN_Adapter_HintOutputEvent& DefaultHintOutput() const { return FHint; }
  const std::function<int64_t()>& Clock() const { return FClock; }

 private:
  std::vector<std::unique_ptr<TQMT_LAN_Adapter_Device>> FAdapters;
  std::vector<std::unique_ptr<TQMT_LAN_Adapter_InputsPreset>> FInputPresets;
  int32_t FTimecodeActiveAddress = -1;
  std::unique_ptr<TFindFile> FindFiles_InputPresets;
  TQMT_RemoteCommands_Manager* FCommands;
  TQMT_LAN_Adapter_HintOutputEvent FHint;
  std::function<int64_t()> FClock;
};

// The program's manager; nullptr when it was not made (a second instance, before start-up).
extern TQMT_LAN_Adapter_Manager* GlobalLANAdapterManager;

// The program's adapters: the manager is made at the first idle step of the first instance
// (settings open), runs after the remote-command manager in the idle chain and is freed before
// the settings file closes. Hints go to the log under "ORV-NET Adapter".
void InstallLANAdapterHooks();
void RemoveLANAdapterHooks();
void FreeGlobalLANAdapterManager();
// Main thread, first instance, once installed: makes the manager (once).
void CreateGlobalLANAdapterManager();
// The idle chain's adapter step (makes the manager on its first call once installed).
void LANAdapterManagerIdleAction(int64_t IdleTime);
