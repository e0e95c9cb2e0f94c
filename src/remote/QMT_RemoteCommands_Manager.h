#pragma once
// The dot-command language: a table of named commands sorted by caption and the executor that
// splits any text into single commands and offers each to the table until one row takes it.
// Commands run only on the main thread and never re-entrantly: calls from other threads and
// calls made while a command runs wait in an in-process queue, drained by the idle step.

#include <QString>
#include <QVarLengthArray>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class IRemoteControlTrack;
class QMenu;
class TGlobalMediaManager;
class TQMT_RemoteCommand_CustomCommand;
class TQMT_RemoteCommand_InputsPreset;
class TQMT_RemoteCommands_Manager;

// Where a text came from; named in the execution log line.
enum class TRemoteCommandChannel { Local, Web, TcpUdp, ClientFrame, Adapter, LAN, OSC };
QString RemoteCommandChannelName(TRemoteCommandChannel Channel);

using TCommandExecuteEvent =
    std::function<bool(TQMT_RemoteCommand_CustomCommand* RemoteCommandObject, const QString& CommandStr)>;

// Own: the handler decides alone which texts it takes. DotString: the handler takes only texts
// that begin with the row's dot-string (case ignored), so the executor passes it over for others.
enum class TRemoteCommandMatch { Own, DotString };

// The first eight characters of a text, case-folded as Qt's case-blind compare folds them,
// four to a word; missing characters are zero.
struct TRemoteCommandLead {
  uint64_t Lo = 0;
  uint64_t Hi = 0;
};

class TQMT_RemoteCommand_CustomCommand {
 public:
  TQMT_RemoteCommand_CustomCommand(const QString& aCommandName, const QString& aCommandDescr,
                                   const QString& aCommandBaseString, TCommandExecuteEvent aCommandExecuteEvent,
                                   bool aIsRepeatable, TRemoteCommandMatch aMatch = TRemoteCommandMatch::Own);
  bool Execute(const QString& CommandStr);
  static TRemoteCommandLead LeadOf(const QString& Text);
  // False when the row certainly does not take a text of this lead: a DotString row takes only
  // texts whose lead begins with its dot-string's.
  bool MayTake(const TRemoteCommandLead& TextLead) const {
    return !FHasLead || ((TextLead.Lo & FLeadMask.Lo) == FLead.Lo && (TextLead.Hi & FLeadMask.Hi) == FLead.Hi);
  }
  // With the OK prefix: "Executed OK: <dot-string> (<caption>)  <Text>"; else "Executed: ...<Text>".
  void LogExecution(const QString& Text, bool WithOKPrefix);

  const QString& CommandName() const { return FCommandName; }
  const QString& CommandDescr() const { return FCommandDescr; }
  const QString& CommandBaseString() const { return FCommandBaseString; }
  int32_t CommandNr() const { return FCommandNr; }
  bool IsRepeatable() const { return FIsRepeatable; }

  int32_t FCommandNr = -1;

 private:
  QString FCommandName;
  QString FCommandDescr;
  QString FCommandBaseString;
  TCommandExecuteEvent FCommandExecuteEvent;
  bool FIsRepeatable = false;
  bool FHasLead = false;
  TRemoteCommandLead FLead;
  TRemoteCommandLead FLeadMask;
};

// The table, kept sorted by caption without regard to case; owns its commands.
class TQMT_RemoteCommandList {
 public:
  TQMT_RemoteCommand_CustomCommand* NewItem(const QString& aCommandName, const QString& aCommandDescr,
                                            const QString& aCommandBaseString,
                                            TCommandExecuteEvent aCommandExecuteEvent, bool aIsRepeatable,
                                            TRemoteCommandMatch aMatch = TRemoteCommandMatch::Own);
  void FinishedNewItems();
  TQMT_RemoteCommand_CustomCommand* Items(int32_t Index) const {
    return Index >= 0 && Index < ItemCount() ? FItems[size_t(Index)].get() : nullptr;
  }
  int32_t ItemCount() const { return int32_t(FItems.size()); }
  void FreeAllItems() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TQMT_RemoteCommand_CustomCommand>> FItems;
};

// The main-window actions some rows call, and the process state they read. The defaults act on
// the transport and the control manager, which is what the main window does today.
class IRemoteCommandsHost {
 public:
  virtual ~IRemoteCommandsHost() = default;
  // From program load until the main window has started, and again once it starts closing.
  virtual bool StartupOrShutdownActive() { return false; }
  virtual IRemoteControlTrack* ControlTrack() { return nullptr; }
  virtual void CheckForFreezeScreen() {}
  // Step the position by one second (and keep playing).
  virtual void GlobalPosition_Next();
  virtual void GlobalPosition_Prev();
  // true: loop the project or marked area.
  virtual void SetLoopMode(bool /*Loop*/) {}
  virtual void SetContinuePlayback(bool Value);
  // Jumps to the control command whose ID is the parameter string and clears it; false on error.
  virtual bool GotoInputID(TQMT_RemoteCommands_Manager& Manager);

  // ---- the main window's files, volumes and windows; the defaults reach nothing ----
  // A project, wave or curve file named by the text; false for any other text.
  virtual bool OpenFile(const QString& /*FileName*/) { return false; }
  virtual bool Close_ActiveSheet() { return false; }
  virtual bool Close_AllSheets() { return false; }
  // The main window's periodic step scans the project's files.
  virtual void SetUpdateFilesRequested() {}
  // Percent of the audio engine's output volume (the transport's; 100 without one).
  virtual int32_t PlaybackVolume();
  virtual void ChangePlaybackVolume(int32_t /*Percent*/) {}
  virtual void Volume_Up() {}
  virtual void Volume_Down() {}
  // The system's application volume, in percent of its range.
  virtual void ChangeApplicationVolume(int32_t /*Percent*/) {}
  virtual void MasterVolume_Up() {}
  virtual void MasterVolume_Down() {}
  // 1 on, 0 off, -1 toggled.
  virtual void ApplicationVolumeMute(int32_t /*Mode*/) {}
  // The main window's "Screen only" action follows the windows' visibility again.
  virtual void Action_ScreenOnlyUpdate() {}
  // Brings the main window to the front.
  virtual void ActivateApplication() {}
};
// The live (loop and playlist) players of object addresses. The default has no player: every
// trigger reaches nothing and answers false.
class IRemoteLivePlayers {
 public:
  virtual ~IRemoteLivePlayers() = default;
  // At is in position units of the live clock (100 ns); fades in ms, -1: the player's own.
  virtual bool TriggerStartForPlayerAtAddress(int32_t /*Address*/, int64_t /*At*/, int32_t /*FadeInMS*/) { return false; }
  virtual bool TriggerPauseForPlayerAtAddress(int32_t /*Address*/, int64_t /*At*/, int32_t /*FadeOutMS*/) { return false; }
  virtual bool TriggerStopForPlayerAtAddress(int32_t /*Address*/, int64_t /*At*/, int32_t /*FadeOutMS*/) { return false; }
  virtual bool TriggerPlayPositionForPlayerAtAddress(int32_t /*Address*/, int64_t /*Position*/) { return false; }
  virtual bool TriggerPlayPositionRelativeForPlayerAtAddress(int32_t /*Address*/, int64_t /*Delta*/) { return false; }
  // The capture inputs' start: CheckOnly only asks; Exists tells whether a player is at the
  // address, Triggered whether it really started.
  virtual bool TriggerStartChecked(int32_t /*Address*/, int64_t /*At*/, int32_t /*FadeInMS*/, bool /*CheckOnly*/,
                                   bool& Exists, bool& Triggered, int32_t /*ListID*/, int32_t /*ListIndex*/) {
    Exists = Triggered = false;
    return false;
  }
  // The web remote's live-player text; true when it changed (Text becomes the current one).
  virtual bool WebChannelText(QString& /*Text*/) { return false; }
};
// nullptr: no player.
void SetRemoteLivePlayers(IRemoteLivePlayers* Players);
IRemoteLivePlayers& RemoteLivePlayers();

// nullptr: the defaults above.
void SetRemoteCommandsHost(IRemoteCommandsHost* Host);
IRemoteCommandsHost& RemoteCommandsHost();

struct TRemoteCommandCall {
  QString Text;
  bool OnlyOneCommand = false;
  bool CanBeBlocked = false;
  TRemoteCommandChannel Channel = TRemoteCommandChannel::Local;
};

class TQMT_RemoteCommands_Manager final {
 public:
  static constexpr int32_t MaxCommandLength = 65536;
  static constexpr size_t MaxQueuedCalls = 4096;

  TQMT_RemoteCommands_Manager();
  ~TQMT_RemoteCommands_Manager();
  TQMT_RemoteCommands_Manager(const TQMT_RemoteCommands_Manager&) = delete;
  TQMT_RemoteCommands_Manager& operator=(const TQMT_RemoteCommands_Manager&) = delete;

  bool ExecuteCommand(const QString& CommandStr, bool* IsRepeatableCommand, bool IsOnlyOneCommand,
                      bool IsRemoteCommandAndCanBeBlocked,
                      TRemoteCommandChannel Channel = TRemoteCommandChannel::Local);
  // The registry queue's entries: text handed over by another instance, run as local.
  void ExecuteCommand(const QString& Command);
  // Drains the in-process queue and clears a timed-out parameter string.
  void IdleAction(int64_t IdleTime);

  TQMT_RemoteCommand_CustomCommand* AddCommand(const QString& aCommandName, const QString& aCommandDescr,
                                               const QString& aCommandBaseString,
                                               TCommandExecuteEvent aCommandExecuteEvent, bool aIsRepeatable,
                                               TRemoteCommandMatch aMatch = TRemoteCommandMatch::Own);
  TQMT_RemoteCommand_CustomCommand* Command(int32_t Index) const { return FCommands.Items(Index); }
  int32_t CommandsCount() const { return FCommands.ItemCount(); }
  TQMT_RemoteCommand_CustomCommand* CommandByCommandStr(const QString& CommandStr) const;

  // The popup: "- CANCEL / EXIT -" first, then one item per row under its caption's group.
  void BuildCommandSelector(QMenu& Menu);
  // The row the user picks from the popup at the mouse position, or nullptr.
  TQMT_RemoteCommand_CustomCommand* ShowCommandSelector();

  static QString ExtractToNextSpacer(QString& InputStr, const QString& Spacer);
  void CheckForFreezeScreen();

  QString ParameterString() const { return FParameterString; }
  void SetParameterString(const QString& Value);
  void AddToParameterString(const QString& Parameters) { SetParameterString(FParameterString + Parameters); }
  int32_t ParameterStringMaxLength() const { return FParameterStringMaxLength; }
  int32_t ParameterString_DeleteTimeOut() const { return FParameterString_DeleteTimeOut; }
  void SetParameterString_DeleteTimeOut(int32_t Value) { FParameterString_DeleteTimeOut = Value; }

  bool BlockRemoteCommandsIfPlaying() const { return FBlockRemoteCommandsIfPlaying; }
  void SetBlockRemoteCommandsIfPlaying(bool Value) { FBlockRemoteCommandsIfPlaying = Value; }
  bool HideIDString() const { return FHideIDString; }
  void SetHideIDString(bool Value) { FHideIDString = Value; }
  bool Log_CommandExecution = false;
  bool Log_UnknownCommands = false;

  int64_t BasePlayPositionForNextExecute() const { return FBasePlayPositionForNextExecute; }
  void SetBasePlayPositionForNextExecute(int64_t Value) { FBasePlayPositionForNextExecute = Value; }
  int32_t BaseChannelNr() const { return FBaseChannelNr; }
  void SetBaseChannelNr(int32_t Value) { FBaseChannelNr = Value; }

  // Input presets, in the order they were added.
  TQMT_RemoteCommand_InputsPreset* AddInputPreset();
  bool DeleteInputPreset(const QString& PresetName);
  TQMT_RemoteCommand_InputsPreset* FindOrAddInputPreset(const QString& PresetName, bool CanCreate,
                                                        const TQMT_RemoteCommand_InputsPreset* OnNewPresetLoadFromThisPreset);
  TQMT_RemoteCommand_InputsPreset* InputPreset(int32_t Index) const;
  int32_t InputPresetsCount() const { return int32_t(FInputPresets.size()); }

  void LoadINISettings();
  void SaveINISettings();

  // Text a handler leaves for the execution log line.
  QString FResultLastExecuteDescription;
  size_t QueuedCallsCount();
  // The channel of the text being executed (main thread, while a row runs).
  TRemoteCommandChannel ExecutingChannel() const { return FExecutingChannel; }

 private:
  bool Enqueue(TRemoteCommandCall&& Call);
  // Most texts hold one command: kept inline, no list on the heap.
  using TCommandTexts = QVarLengthArray<QString, 4>;
  TCommandTexts SplitIntoCommands(const QString& CommandStr, bool IsOnlyOneCommand);
  void AddTransportCommands();
  void AddLivePlayerCommands();
  void AddInteractivityValueCommands();
  void AddScreenCommands();
  void AddSystemCommands();

  TRemoteCommandChannel FExecutingChannel = TRemoteCommandChannel::Local;
  bool FBlockRemoteCommandsIfPlaying = false;
  bool FHideIDString = false;
  std::atomic<int32_t> ExecuteCommand_RekursionsLevel{0};
  int64_t FBasePlayPositionForNextExecute = -1;
  int32_t FBaseChannelNr = 0;
  QString FParameterString;
  int32_t FParameterStringMaxLength = 40;
  int32_t FParameterString_DeleteTimeOut = 10000;
  int64_t FParameterString_DeleteTimeBase = 0;
  TQMT_RemoteCommandList FCommands;
  std::vector<std::unique_ptr<TQMT_RemoteCommand_InputsPreset>> FInputPresets;

  std::mutex FQueueLock;
  std::deque<TRemoteCommandCall> FQueue;
};

// The program's manager (first instance only); nullptr until created and after it was freed.
TQMT_RemoteCommands_Manager* RemoteCommandsManager();
// The main window's shutdown step "Releasing remote commands manager".
void FreeRemoteCommandsManager();

// Installs the executor; the manager itself is created on its first use in the first instance.
void InstallRemoteHooks();
// The remote-control tool windows whose idle step runs with the executor's.
void SetRemoteToolWindows(const QList<class TFormORVBaseClass*>& Windows);
// Those still alive.
QList<class TFormORVBaseClass*> RemoteToolWindows();
void RemoveRemoteHooks();
