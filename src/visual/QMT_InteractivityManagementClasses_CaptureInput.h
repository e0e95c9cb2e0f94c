#pragma once
// Capture-input rules: a motion-capture object seen inside a rule's start window is assigned to
// the rule, which then drives object parameters, integer variables, command texts and players.
// A rule list belongs to one capture-commands command; the manager holds the one current list.
// Every list operation takes the manager's re-entrant lock. Evaluating motion data is not here.

#include "visual/QMT_InteractivityManagementClasses.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TSectionItemDatei;
class TQMTFileStream;
class TQMT_CaptureInputCommandList;
class TQMT_CaptureInputCommandsManager;

enum TQMT_CaptureMotionInputCommandType : int32_t {
  cmictNothing = 0, cmictPositionXY, cmictPositionYX, cmictPositionX, cmictPositionY, cmictSizeXY, cmictSizeYX,
  cmictSizeX, cmictSizeY, cmictNumberOfPixels, cmictPositionMinXY, cmictPositionMinYX, cmictPositionMinX,
  cmictPositionMinY, cmictPositionMaxXY, cmictPositionMaxYX, cmictPositionMaxX, cmictPositionMaxY,
};
enum TQMT_CaptureMotionOutputCommandType : int32_t {
  cmoctNothing = 0, cmoctObject_PositionXYZ, cmoctObject_PositionXY, cmoctObject_PositionXZ, cmoctObject_PositionYZ,
  cmoctObject_PositionX, cmoctObject_PositionY, cmoctObject_PositionZ, cmoctObject_ScalingXYZ, cmoctObject_ScalingXY,
  cmoctObject_ScalingXZ, cmoctObject_ScalingYZ, cmoctObject_ScalingX, cmoctObject_ScalingY, cmoctObject_ScalingZ,
  cmoctObject_RotationXYZ, cmoctObject_RotationXY, cmoctObject_RotationXZ, cmoctObject_RotationYZ,
  cmoctObject_RotationX, cmoctObject_RotationY, cmoctObject_RotationZ, cmoctObject_RGB, cmoctObject_RG,
  cmoctObject_GB, cmoctObject_RB, cmoctObject_R, cmoctObject_G, cmoctObject_B, cmoctObject_A,
};
enum TQMT_IntVarOperationType : int32_t { ivotNone = 0, ivotInc, ivotDec, ivotShuffle };

// Display names for the editors; empty outside the enumeration.
QString CaptureMotionInputCommandTypeName(int32_t Type);
QString CaptureMotionOutputCommandTypeName(int32_t Type);
QString IntVarOperationTypeName(int32_t Type);

struct TQMT_Point2f {
  float x = 0;
  float y = 0;
  bool operator==(const TQMT_Point2f&) const = default;
};

class TQMT_CaptureInputCommand {
 public:
  explicit TQMT_CaptureInputCommand(TQMT_CaptureInputCommandList* aParentList);

  int32_t GetUsedCommandAddress() const;
  void SetUsedCommandAddress(int32_t Value);
  // Replaces the first {..} token of the text by an integer (address, input or result variable
  // plus the token's offset); nothing else of the text is touched, so a command text never
  // receives outside text.
  QString ConvertAddressVarTokenString(const QString& CommandString) const;
  TQMT_CaptureInputCommandList* ParentList() const { return FParentList; }

  // Stored settings.
  int32_t FInput_ID = -1;
  float FInput_MinPixels = 0;
  float FInput_MaxPixels = 0;
  TQMT_Point2f FInput_StartPosition_Min{-0.05f, -0.05f};
  TQMT_Point2f FInput_StartPosition_Max{0.05f, 0.05f};
  TQMT_Point2f FInput_MinSize{0, 0};
  TQMT_Point2f FInput_MaxSize{1, 1};
  int32_t FInput_LifetimeMS = 1000;
  TQMT_Point2f FInput_AreaMin{-0.5f, -0.5f};
  TQMT_Point2f FInput_AreaMax{0.5f, 0.5f};
  bool FInput_ReAssignableBeforeDeath = true;
  QString FExecuteString;
  QString FExecuteAtLifeEndString;
  int32_t FCommandAddress = 0;
  int32_t FCommandInputVarNr = -1;
  TQMT_IntVarOperationType FCommandInputVarOperation = ivotNone;
  int32_t FCommandInputVarMax = -1;
  int32_t FCommandResultVarNr = -1;
  int32_t FCommandResultVarNrToAdd = -1;
  bool FTrigger = false;
  int32_t FTriggerCommandReTriggerDelayMS = 1000;
  int32_t FTriggerCommandOffsetMS = 100;
  bool FStopTrigger = false;
  int32_t FStopTriggerDelayMS = 0;
  int32_t FStopTriggerFadeOutMS = 1000;
  TQMT_CaptureMotionInputCommandType FMotionInputCommandType = cmictNothing;
  TQMT_CaptureMotionOutputCommandType FMotionOutputCommandType = cmoctNothing;
  TQMT_InteractivityValueCalcType FMotionCommandInteractivityCalcType = ivctAbs;
  int32_t FMotionCommandOffsetMS = 100;
  bool FMotionCommandIgnore_InputLifetime = true;
  float FMotionOffsetX = 0;
  float FMotionOffsetY = 0;
  float FMotionFactorOffsetX = 0;
  float FMotionFactorOffsetY = 0;
  float FMotionFactorX = 0;
  float FMotionFactorY = 0;

  // Run-time state, not stored.
  int32_t NumberOfClientReferences = 0;
  bool TriggeredCommandReTriggerDelay_Done = true;
  int64_t NextTriggerTime = 0;  // program-clock ms; 0 = not assigned
  int32_t LocalTriggeredCommandAddress = -1;
  int32_t Used_Input_ID = -1;
  int32_t Used_Input_Age = 0;

 private:
  bool IsVariableIndex(int32_t Index) const;

  TQMT_CaptureInputCommandList* FParentList;
  int32_t FUsedCommandAddress = -1;
};

class TQMT_CaptureInputCommandList {
 public:
  // Counts a file gives for rules and variables beyond this are refused as damaged.
  static constexpr int64_t MaxStoredCount = 100'000;

  explicit TQMT_CaptureInputCommandList(TQMT_CaptureInputCommandsManager* aParentManager);
  ~TQMT_CaptureInputCommandList();
  TQMT_CaptureInputCommandList(const TQMT_CaptureInputCommandList&) = delete;
  TQMT_CaptureInputCommandList& operator=(const TQMT_CaptureInputCommandList&) = delete;

  int32_t Count();
  TQMT_CaptureInputCommand* Add();
  void Delete(TQMT_CaptureInputCommand* Rule);
  void Delete(int32_t Index);
  void Clear();
  TQMT_CaptureInputCommand* Commands(int32_t Index);  // nullptr outside 0..Count-1

  // Not locked: the motion processing reads them under the manager's lock.
  int32_t InputVars(int32_t Index) const;
  void SetInputVars(int32_t Index, int32_t Value);
  int32_t ResultVars(int32_t Index) const;
  void SetResultVars(int32_t Index, int32_t Value);
  int32_t VariablesCount() const { return int32_t(FInputVars.size()); }
  // New entries are 0, kept entries unchanged; negative counts give 0.
  void SetVariablesCount(int32_t Value);

  bool ZERO_VarsOnActivate() const { return FZERO_VarsOnActivate; }
  void SetZERO_VarsOnActivate(bool Value) { FZERO_VarsOnActivate = Value; }
  int32_t CurrentID() const { return FCurrentID; }
  void ZERO_VarsNow();
  void Activate();
  void ResetClientData();

  void LoadData(TSectionItemDatei& ZielDatei, const QString& Section);
  void WriteData(TSectionItemDatei& ZielDatei, const QString& Section);
  void BinaryReadData(TQMTFileStream& Datei);
  void BinaryWriteData(TQMTFileStream& Datei);

 private:
  friend class TQMT_CaptureInputCommandsManager;
  std::unique_lock<std::recursive_mutex> ManagerLock();

  TQMT_CaptureInputCommandsManager* FParentManager;
  std::vector<std::unique_ptr<TQMT_CaptureInputCommand>> FCommands;
  std::vector<int32_t> FInputVars;
  std::vector<int32_t> FResultVars;
  int32_t FCurrentID = 0;
  bool FZERO_VarsOnActivate = false;
};

class TQMT_CaptureInputCommandsManager {
 public:
  TQMT_CaptureInputCommandsManager() = default;
  ~TQMT_CaptureInputCommandsManager();
  TQMT_CaptureInputCommandsManager(const TQMT_CaptureInputCommandsManager&) = delete;
  TQMT_CaptureInputCommandsManager& operator=(const TQMT_CaptureInputCommandsManager&) = delete;

  void Enter_CurrentCommandList_CS() { FCurrentCommandList_CS.lock(); }
  void Leave_CurrentCommandList_CS() { FCurrentCommandList_CS.unlock(); }
  std::recursive_mutex& CurrentCommandList_CS() { return FCurrentCommandList_CS; }

  // The caller owns the list and frees it with CommandList_Delete.
  TQMT_CaptureInputCommandList* CommandList_Create();
  void CommandList_Delete(TQMT_CaptureInputCommandList*& aCommandList);
  TQMT_CaptureInputCommandList* CurrentCommandList();
  // Each activation gives the list a new CurrentID.
  void SetCurrentCommandList(TQMT_CaptureInputCommandList* Value);
  void Reset_ClientData();

  int64_t CurrentTime_ProcessCaptureMotionData = 0;
  int64_t CurrentLiveClockPosition = 0;

 private:
  TQMT_CaptureInputCommandList* FCurrentCommandList = nullptr;
  std::recursive_mutex FCurrentCommandList_CS;
  int32_t FNextListID = 1;
};
