#pragma once
// The main thread's regular work: the main-loop step that the transport's timer queues (and
// the application's idle timer runs), the main window's idle step, its message handling (keys
// that leave full screen, media keys, the end of the session) and the hand-over queue of a
// second instance. The main window owns one TMehrspurEditor_MainLoop and forwards to it; the
// user-interface work itself goes through IMehrspurEditorHost.
//
// Main thread only, except IdleLoopNr (read by the system-information thread) and
// AddImageToUpdateInMainThread (any thread).

#include "playback/MehrspurEditor_Interfaces.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class QObject;
class TSys_Infos_Thread;

// Incremented at the end of every full pass of the main window's idle step; document editors
// take right-clicks only once it is above 0.
extern std::atomic<uint64_t> MehrspurEditorIdleActionCount;

// Sets a guard flag for a scope and clears it on every way out.
class TFlagScope {
 public:
  explicit TFlagScope(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
};

// Window messages as the main window hands them over.
enum class TMainWindowMessage { KeyDown, SysKeyDown, AppCommand };
// Key codes of the messages.
inline constexpr int32_t VK_RETURN_KEY = 13;
inline constexpr int32_t VK_ESCAPE_KEY = 27;
inline constexpr int32_t VK_SPACE_KEY = 32;
inline constexpr int32_t VK_MENU_KEY = 18;
// Application commands (bits 16..23 of the second parameter) and key states (low 16 bits).
inline constexpr int32_t APPCOMMAND_VOLUME_MUTE = 8;
inline constexpr int32_t APPCOMMAND_VOLUME_DOWN = 9;
inline constexpr int32_t APPCOMMAND_VOLUME_UP = 10;
inline constexpr int32_t APPCOMMAND_MEDIA_NEXTTRACK = 11;
inline constexpr int32_t APPCOMMAND_MEDIA_PREVIOUSTRACK = 12;
inline constexpr int32_t APPCOMMAND_MEDIA_STOP = 13;
inline constexpr int32_t APPCOMMAND_MEDIA_PLAY_PAUSE = 14;
inline constexpr int32_t APPCOMMAND_MEDIA_PLAY = 46;
inline constexpr int32_t APPCOMMAND_MEDIA_PAUSE = 47;
inline constexpr int32_t MK_SHIFT_STATE = 4;
inline constexpr int32_t MK_CONTROL_STATE = 8;
inline constexpr int64_t MakeAppCommandParam(int32_t Command, int32_t KeyState) {
  return (int64_t(Command & 0xFF) << 16) | (KeyState & 0xFFFF);
}

class TMehrspurEditor_MainLoop {
 public:
  // StartSysInfosThread false keeps the system-information thread from being made (tests).
  explicit TMehrspurEditor_MainLoop(bool StartSysInfosThread = true);
  ~TMehrspurEditor_MainLoop();
  TMehrspurEditor_MainLoop(const TMehrspurEditor_MainLoop&) = delete;
  TMehrspurEditor_MainLoop& operator=(const TMehrspurEditor_MainLoop&) = delete;

  // ---- message handling ----
  // True when the message is marked handled (the inherited handling is then skipped).
  bool WndProc(TMainWindowMessage Message, int32_t WParam, int64_t LParam);
  int QueryEndSession();
  // Returns 0; Close is called to close the main window when the session ends.
  int EndSession(const std::function<void()>& Close);

  // ---- the main-loop step ----
  void DoIdleActionSynchronized();
  void ApplicationEventsIdle(QObject* Sender, bool& Done);
  void Application_UpdateMainProcessing(QObject* Sender, bool& Done);
  // The main window's idle step (its full pass at most every 200 ms).
  void IdleAction(QObject* Sender, int64_t Time);
  // The registry hand-over queue: OnlyCheck tells whether the open-files event is set;
  // otherwise the next entry goes to the remote-command executor (true), or, with none left,
  // the event is reset (false).
  bool CheckRegistryForApplicationCommands(bool OnlyCheck);

  // Appends "[AA]", "[" + the mixer's output format + "]", "[ReadOnly]" and "[Modified]" as
  // they apply; nothing without an active timeline whose project has a file.
  void GetProjectStateTags(QString& Text);
  // The project-changed notification needs nothing here.
  void ProjektChanged_Action(QObject* /*Sender*/) {}

  // Any thread: a picture to reload on the main thread, one per 200 ms block.
  void AddImageToUpdateInMainThread(const QString& Key);
  int32_t ImagesToUpdateCount();

  // The idle frequency text, written under its lock.
  QString Str_IdleFrequency();

  // Set while DoIdleActionSynchronized runs.
  bool InDoIdleActionSynchronized = false;

  // ---- fields of the main window the step uses ----
  int64_t ActualPlayPosition = 0;
  int64_t oldPlayposition = 0;
  int64_t NextIdleTime = 0;
  std::atomic<int32_t> IdleLoopNr{0};
  int32_t IdleFreqCounter = 0;
  int64_t NextTimeToDisplayIdleFreq = 0;
  int64_t NextLogInfoStillAliveTime = 0;
  std::function<void()> Periodically_Timed_Event;
  int64_t Next_Periodically_Timed_Event = 0;
  int64_t NextIdleTime_Update_WavePeakDisplays = 0;
  int64_t NextIdleActionTime = 0;
  int64_t NextIdleTimeOtherForms = 0;
  bool Needs_AfterApplicationActivateProcessing = false;
  bool StartPlaying = false;
  int32_t FPlaymode = 0;    // 0 normal, 1 loop area, 2 exclude area
  int32_t FScrollMode = 0;  // 0 none, 1 page, 2 soft
  bool FNeedsRefreshLocatorWindow = false;
  // A requested visual style (the main window sets both).
  bool FStyleChangeRequested = false;
  QString FStyleChangeName;
  bool FStyleChangeInProgress = false;
  std::unique_ptr<TSys_Infos_Thread> CPU_Infos_Thread;

  // ---- fields of the idle step ----
  int64_t NextIdleAction = 0;
  int32_t TrayIconStage = 0;  // TrayIcon1's Tag
  int32_t FUndoManagerChangedTag = -1;
  int32_t FCanUndoRedoTag = 0;
  bool FCanUndo = false;
  bool FCanRedo = false;
  bool FProjectLoadedAndUnlocked = false;
  int32_t FInsertValuesMode = 0;               // 0 default, 1 actual, 2 previous command
  int32_t FInsertValuesInterpolationMode = 0;  // 0..5
  int32_t ClientStateTag = -1;                 // the edit-mode indicator's cached client state
  bool MultiheadEnabledTag = false;
  bool MultiheadEnabledTagSet = false;
  TMehrspurEditorActionStates ActionStates;

  // Meter panels prepared (their Tag).
  bool InfoMetersPrepared[3] = {false, false, false};

 private:
  void StyleChange();
  void PlaybackThroughUserInterface();
  void ApplyAreasAndProjectEnd(int64_t P, int64_t& C);
  void IdleStepsOfOtherSubsystems(QObject* Sender);
  void Block200ms();
  void PrepareInfoMeters();
  void FullIdlePass();
  bool IsIdentifiedLANClient() const;

  bool FStartSysInfosThread = true;
  std::mutex CS_Str_IdleFrequency;
  QString FStr_IdleFrequency;
  std::mutex FImagesToUpdateCS;
  std::map<QString, int> FImagesToUpdate;  // sorted by key
};
