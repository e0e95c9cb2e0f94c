#pragma once
// The control track's commands and their manager. A control command marks a point of the
// show: it may carry an ID ("12.5"), a remote command run when the play position passes it,
// an action (pause, stop, or jump to the control command with another ID) and a remote command
// run when playback jumps to it. TControlManager runs the commands the play position passed
// between two idle steps, once each, and answers the navigation searches of the main window
// and the remote control. TORVWebControlStateCommand is the web remote's control state.
//
// Main thread. The transport lives above this folder and is reached through
// IControlManagerTransport, which it implements (tests install a fake).

#include "project/CommandList_Manager_Command.h"
#include "timeline/Control_Manager_Types.h"
#include "timeline/CustomSubTrack_Commands.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

class TCommandList;
class TCommandListmanager;
class TSectionItemDatei;

// ---- control command ------------------------------------------------------------------------
enum TControlCommandAction : int32_t {
  ccaNone = 0,   // a marker: only its remote command runs
  ccaPause = 1,  // pauses playback at the command
  ccaStop = 2,   // stops playback
  ccaGoto = 3,   // jumps to the control command whose ID is FGotoID
};
constexpr int32_t ccaCount = 4;
// "None", "Pause", "Stop", "Goto"; "" outside.
QString ControlCommandActionName(TControlCommandAction Action);

class TControlCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass();
  // The control command's class reference (also how older control lists are recognised).
  static TCustomCommandClass CommandClass() { return StaticClass(); }

  void SetControlAction(TControlCommandAction Value);
  void SetID(const QString& Value);
  void SetGotoID(const QString& Value);
  void SetRemoteCommand(const QString& Value);
  void SetOnJumpHereExecuteCommand(const QString& Value);
  // The ID read as a number (for the next / previous ID searches); false when it is none.
  bool IDAsNumber(double& Value) const;

  QString CommandDescription(bool ShortForm) override;
  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  void BinaryReadData(TQMTFileStream& Datei) override;

  TControlCommandAction FControlAction = ccaNone;
  QString FID;
  QString FGotoID;
  QString FRemoteCommand;
  QString FOnJumpHereExecuteCommand;
  // Handed to the transport when playback jumps here.
  bool FContinue_WaitForReady = false;
  bool FContinue_SyncToVideoEnd = false;
  bool FGoto_SyncToVideoEnd = false;
  int32_t FPlayerAddress1 = -1;
  int32_t FPlayerAddress2 = -1;

 protected:
  TControlCommand() = default;
  template <class, class>
  friend class TCommandClassInfoOf;

 private:
  // A changed value marks the command's list as changed.
  template <class T>
  void ChangeField(T& Field, const T& Value) {
    if (Value == Field) return;
    Field = Value;
    IncListChangedTag();
  }
};

// ---- web control-state command --------------------------------------------------------------
// The colour value meaning "no colour".
constexpr uint32_t ControlStateColor_None = 0x1FFFFFFF;

class TORVWebControlStateCommand : public TCustomSubTrackCommand {
 public:
  static TCustomCommandClass StaticClass();

  // Each stores a differing value (letter case counts) and raises the list's change tag.
  void SetControlStateID(const QString& Value);
  void SetControlStateCommand(const QString& Value);
  void SetControlStateColor(uint32_t Value);

  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section) override;
  void BinaryWriteData(TQMTFileStream& Datei) override;
  void BinaryReadData(TQMTFileStream& Datei) override;

  QString FControlStateID;
  uint32_t FControlStateColor = ControlStateColor_None;
  QString FControlStateColorHEXStr = QStringLiteral("1FFFFFFF");
  QString FControlStateCommand;

 protected:
  TORVWebControlStateCommand() = default;
  template <class, class>
  friend class TCommandClassInfoOf;
};

// Puts both classes into their registry slots (IDs 9 and 95). Main thread, at start-up.
void RegisterControlCommandClasses();

// ---- what the control manager needs of the transport ----------------------------------------
struct IControlManagerTransport {
  virtual ~IControlManagerTransport() = default;
  // The command store of the project being played; nullptr without one.
  virtual TCommandListmanager* CommandListManager() = 0;
  virtual int64_t GetPlayPosition() = 0;  // 100 ns
  virtual bool IsStopped() = 0;
  // The delayed status change of the transport targets "stopped".
  virtual bool NextStartIsStopped() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  // Moves the play position (100 ns); playback goes on from there.
  virtual void JumpTo(int64_t Position) = 0;
  virtual bool Goto_SyncToVideoEnd() = 0;
  virtual void SetJumpHereFlags(bool Continue_WaitForReady, bool Continue_SyncToVideoEnd,
                                bool Goto_SyncToVideoEnd, int32_t PlayerAddress1, int32_t PlayerAddress2) = 0;
  // Runs a remote-command text (the remote-command manager's ExecuteCommand).
  virtual void ExecuteRemoteCommand(const QString& Command) = 0;
  // Positions as time text for lists shown to the operator.
  virtual QString PositionToTimeStr(int64_t Position) { return QString::number(Position); }
  // The main window's resume-when-loaded request: playback starts again once loading is done.
  virtual void RequestStartPlaying() {}
};

class TControlManager {
 public:
  // ATransport must outlive the manager.
  explicit TControlManager(IControlManagerTransport* ATransport);
  TControlManager(const TControlManager&) = delete;
  TControlManager& operator=(const TControlManager&) = delete;

  // Runs the control commands whose start lies after OldLocator and at or before NewLocator
  // (play direction only), in position order: their remote commands, then their actions;
  // stops at the first one that acted (paused, stopped, jumped) and answers true for it.
  bool ExecControlEventAtPos(int64_t OldLocator, int64_t NewLocator);

  // Searches; each sets FLastPositionFound and the last command found. Channel -1: all.
  int64_t GetNextPosition(int64_t FromPosition, int32_t Channel = -1);  // FromPosition when none
  int64_t GetPrevPosition(int64_t FromPosition, int32_t Channel = -1);
  // The play position when none.
  int64_t PositionOfCommandNo(int32_t Number);
  // The command with that ID nearest to the play position (the first on equal distance).
  int64_t PositionOfCommandWithID(const QString& ID);
  // The command with the next / previous ID number after the one in force at FromPosition.
  int64_t GetNextPositionByID(int64_t FromPosition);
  int64_t GetPrevPositionByID(int64_t FromPosition);
  // Applies the last found command's jump flags to the transport and, unless the transport is
  // stopped and stays so, runs its on-jump-here command; true when it ran one.
  bool LastCommandFound_Execute_OnJumpHereExecuteCommand();
  TControlCommand* LastCommandFound();
  bool FLastPositionFound = false;

  // "<ControlCommandsList>", one table row per control command (with a comment only, when
  // CommentsOnly), "</ControlCommandsList>". Texts are HTML-escaped.
  QString GetControlCommandsStringList(bool CommentsOnly);
  int32_t GetLastChangedTag();

  // Project file: section "ControlSettings", key "Enabled" (default true).
  void SaveValues(TSectionItemDatei& Datei);
  void LoadValues(TSectionItemDatei& Datei);

  const TControlManagerSettings& Settings() const { return FSettings; }
  void SetSettings(const TControlManagerSettings& Value) { FSettings = Value; }
  bool Enabled() const { return FSettings.Enabled; }
  void SetEnabled(bool Value) { FSettings.Enabled = Value; }
  // The glyph of an action (16x16, transparent where nothing is drawn); an action outside the
  // known ones gives the glyph of ccaNone.
  static QImage ActionImage(TControlCommandAction Action);
  // Rebuilds ImageList from ActionImage, one entry per action in action order.
  void UpdateImagelist();
  const std::vector<QImage>& ImageList() const { return FImageList; }

  // "Continue playback": the next control action is skipped, then the flag clears.
  bool IgnoreActionNextRun() const { return FIgnoreActionNextRun; }
  void SetIgnoreActionNextRun(bool Value) { FIgnoreActionNextRun = Value; }

  TControlManagerSettings FSettings;
  bool FIgnoreActionNextRun = false;

 private:
  TCommandList* ControlList();
  void SetLastFound(TControlCommand* Command);
  // Runs the action of C; true when it acted.
  bool ExecAction(TControlCommand* C);
  TControlCommand* CommandWithIDNearest(const QString& ID, int64_t Position);

  IControlManagerTransport* FTransport;
  std::vector<QImage> FImageList;
  // Kept by GUID: the command may be deleted between the search and its use.
  int32_t FLastCommandFoundGUID = -1;
  bool FExecuting = false;
};
