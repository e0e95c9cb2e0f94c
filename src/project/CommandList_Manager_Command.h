#pragma once
// TCustomCommand: the abstract base of every timed command on the timeline, with its class
// object (the class operations that answer without an instance) and the neighbour-limit
// record. A command is passive data: start and duration (requested and effective), track
// address and channel, selection, groups, comment; it belongs to one command store and sits
// in the command list of its class and address.
//
// Positions and durations are int64_t counts of 100 ns, clamped to 0 .. CommandPositionMAX.
// Commands are written on the main thread only; readers on other threads take the store's
// shared access (see TCommandListmanager).

#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Types.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

class TCommandList;
class TCommandListmanager;
class TCommandsInProgressObject;
class TCommandScalerData;
class TSectionItemDatei;
class TQMTFileStream;
class TCustomCommand;
class TCommandClassInfo;
struct TRect;

// Largest start or duration: the largest signed 64-bit value divided by 1000. Also the room
// of a command that has no following neighbour.
constexpr int64_t CommandPositionMAX = 9223372036854775;
constexpr int64_t Int64MAX = std::numeric_limits<int64_t>::max();

// Class reference of a command class (the class operations, slots 1, 25..44, 62, 63, 83, 84).
using TCustomCommandClass = const TCommandClassInfo*;
// Class reference of a time-scaler record class: creates the record for a command.
using TCommandScalerDataClass = TCommandScalerData* (*)(TCustomCommand* AOwner);

// A command's neighbour limits (in its list, or in its channel for classes with channels).
struct TCommandCheckPositionData {
  int64_t PrevCommandMaxPos = 0;         // end of the previous command, 0 without one
  int64_t NextCommandMinPos = Int64MAX;  // start of the next command, Int64MAX without one
  TCustomCommand* PrevCommand = nullptr;
  TCustomCommand* NextCommand = nullptr;
};

// Parameter tree editor of the editors: opaque node, and the tree that adds nodes.
struct TVirtualNode;
struct ICommandTreeEditor {
  virtual ~ICommandTreeEditor() = default;
  // Adds a child under Parent (nullptr: the root) holding a copy of Data; returns the node.
  virtual TVirtualNode* AddChild(TVirtualNode* Parent, const TVirtualTreeNodeData_Command_InTreeEditor& Data) = 0;
};
// One cell text request of the tree editor.
struct TInTreeEditorCellText {
  TVirtualTreeNodeData_Command_InTreeEditor* NodeData = nullptr;
  int32_t Column = 0;
  QString CellText;
};
class TInTreeEditorEditLink;  // the in-place editor link of the tree (editors' subsystem)
class TMouseUpDownEdit;
class QColorDialog;

// A snap candidate within MinPos..MaxPos nearer to Source than BestDistance becomes Result.
void NearerSnapPosition(int64_t Candidate, int64_t Source, int64_t MinPos, int64_t MaxPos, int64_t& BestDistance,
                        int64_t& Result);

// ---- the class object -------------------------------------------------------------------
// One constant object per command class. Subclasses override the class operations; the
// registry, the readers and the track types call them without an instance.
class TCommandClassInfo {
 public:
  TCommandClassInfo(QString AClassName, TCustomCommandClass AParent)
      : FClassName(std::move(AClassName)), FClassParent(AParent) {}
  virtual ~TCommandClassInfo() = default;
  TCommandClassInfo(const TCommandClassInfo&) = delete;
  TCommandClassInfo& operator=(const TCommandClassInfo&) = delete;

  const QString& ClassName() const { return FClassName; }
  TCustomCommandClass ClassParent() const { return FClassParent; }
  // True for the class itself and every class derived from Other.
  bool InheritsFrom(TCustomCommandClass Other) const;
  bool InheritsFromName(const QString& AClassName) const;

  // Virtual constructor (slot 17): a new command of this class joined to AOwner (nullptr: a
  // free-standing command). nullptr for a class that cannot be created here (CanCreate false).
  TCustomCommand* Create(TCommandListmanager* AOwner) const;
  virtual bool CanCreate() const { return true; }

  virtual bool SnapsToOwnPoints() const { return false; }                            // 1
  virtual TSpurControlClass SpurControlClass() const;                                // 25
  virtual bool CommandType_AlwaysStretchToNext() const { return false; }             // 26
  virtual bool CommandType_AlwaysFadeFromPrev() const { return false; }              // 27
  virtual TDeviceControlClass DeviceControlClass() const;                            // 28
  virtual bool UsesChannels() const { return false; }                                // 29
  virtual int32_t Num_Channels_MAX() const { return 0; }                             // 30
  virtual int32_t SubTrackNr() const { return -1; }                                  // 31
  virtual int32_t MINAddress() const { return 0; }                                   // 32
  virtual int32_t MAXAddress() const { return 0; }                                   // 33
  virtual bool Dauer_IsFixed() const { return false; }                               // 34
  virtual TCustomCommandClass CommandClass() const;                                  // 35
  virtual TCustomCommandClass PaintAfterPaintCommandClass() const;                   // 36
  virtual TCustomCommandClass MoveDauerAndStartZeitCommandClass() const { return CommandClass(); }  // 37
  virtual QString CommandName() const { return QStringLiteral("CustomCommand"); }    // 38
  virtual QString CommandSpurTypInfo() const { return QStringLiteral("Custom-track"); }  // 39
  virtual int32_t ZeichenEbenen() const { return 0; }                                // 40
  virtual int32_t ZeichenEbenenMin() const { return 0; }                             // 41
  virtual int32_t CommandClass_GUID() const { return -1; }                           // 42
  virtual TCustomCommandClass CompatibleParamsCommandClass() const { return nullptr; }  // 43
  virtual bool CanCrossfade() const { return false; }                                // 44
  virtual TCommandScalerDataClass CommandScalerDataClass() const;                    // 62
  virtual bool CommandScalesPartial() const { return true; }                         // 63
  // True when a command of this class reports as its MinPosition and MaxPosition the stored
  // fields, which every change re-keys in its list (a subclass writing them itself calls its
  // list's CommandPositionsChanged); false when it may compute them otherwise.
  virtual bool PositionsKeptInFields() const { return false; }
  virtual int32_t InTreeEditor_NodeCount(int32_t /*Level*/, TVirtualNode* /*BaseNode*/) const { return 0; }  // 83
  virtual bool InTreeEditor_SetNodeDataParameters_ForNodeAtLevel(                    // 84
      int32_t /*Level*/, int32_t /*NodeNr*/, TVirtualTreeNodeData_Command_InTreeEditor& /*NodeData*/,
      TVirtualNode* /*ParentNode*/) const {
    return false;
  }

 protected:
  // Allocates the instance; the class object then sets its class and joins it to the store.
  virtual TCustomCommand* NewInstance() const;

 private:
  QString FClassName;
  TCustomCommandClass FClassParent;
};

// The class object of a command class TCmd derived from the class object TBase:
//   class TMyCommandClassInfo : public TCommandClassInfoOf<TMyCommand, TCommandClassInfo> {...};
// TCmd needs a default constructor reachable from here (public, or this class a friend).
template <class TCmd, class TBase>
class TCommandClassInfoOf : public TBase {
 public:
  using TBase::TBase;
  // Known from the class itself: neither position getter overridden on the way to TCmd.
  bool PositionsKeptInFields() const override {
    using TGetter = int64_t (TCustomCommand::*)() const;
    return std::is_same_v<decltype(&TCmd::GetMinPosition), TGetter> &&
           std::is_same_v<decltype(&TCmd::GetMaxPosition), TGetter>;
  }

 protected:
  TCustomCommand* NewInstance() const override { return new TCmd(); }
};

// ---- the command ------------------------------------------------------------------------
class TCustomCommand {
 public:
  // A project's commands are made and freed by the hundred thousand: they come from slots of
  // their sizes kept per thread (CommandList_Manager_CommandPool.cpp), not from the heap each.
  static void* operator new(std::size_t Size);
  static void operator delete(void* P, std::size_t Size) noexcept;
  static void* operator new(std::size_t Size, std::align_val_t Alignment);
  static void operator delete(void* P, std::size_t Size, std::align_val_t Alignment) noexcept;
  // The class object of TCustomCommand itself.
  static TCustomCommandClass StaticClass();
  // Creates a command of T through its class object (the virtual constructor).
  template <class T>
  static T* CreateCommand(TCommandListmanager* AOwner) {
    return static_cast<T*>(T::StaticClass()->Create(AOwner));
  }

  // Destroy: deletes the command when not yet deleted, leaves the ring, its list and the GUID
  // index. Only the base part of DeleteCommand runs here (subclass parts are gone): the store
  // deletes commands before freeing them.
  virtual ~TCustomCommand();
  TCustomCommand(const TCustomCommand&) = delete;
  TCustomCommand& operator=(const TCustomCommand&) = delete;

  // The class the command was created as (TCustomCommand for one made without its class object).
  TCustomCommandClass ClassType() const { return FClassType != nullptr ? FClassType : StaticClass(); }

  // Track editing (slots 2, 47, 49, 53, 54, 55, 68, 69, 82) is defined with the editing unit.
  // ---- virtual operations in slot order (class operations live on TCommandClassInfo) ----
  virtual bool RecalcCalulatedPositions(bool ForcedUpdate, bool DoCheckDauer);            // 0
  // 1 SnapsToOwnPoints: class
  virtual int64_t SnapToCommandEdges(int64_t Source, int64_t Default, int64_t MinPos,     // 2
                                     int64_t MaxPos, int64_t& BestDistance);
  virtual int64_t CalcDauerToNextCommand();                                               // 3
  virtual void CheckStartZeitDelta(int64_t& Delta);                                       // 4
  virtual void CheckDauerDelta(int64_t& Delta);                                           // 5
  virtual QString GetComment() const { return FComment; }                                 // 6
  virtual void SetStartZeit(int64_t Value);                                               // 7
  virtual void SetDauer(int64_t Value);                                                   // 8
  virtual void SetAddress(int32_t Value);                                                 // 9
  virtual int64_t GetMaxPosition() const { return FMaxPosition; }                         // 10
  virtual int64_t GetMinPosition() const { return FPossibleStartZeit; }                   // 11
  virtual void BinaryReadData(TQMTFileStream& Datei);                                     // 12
  virtual void BinaryWriteData(TQMTFileStream& Datei);                                    // 13
  virtual void CommandScaler_ScaleExecute();                                              // 14
  virtual void CommandScalerData_Update();                                                // 15
  virtual void CommandGUIDAssigned() {}                                                   // 16
  // 17 Create: TCommandClassInfo::Create
  virtual void DeleteCommand();                                                           // 18
  virtual void IdleAction(int64_t /*IdleTime*/) {}                                        // 19
  virtual bool CanUseAddress(int32_t AAddress) const;                                     // 20
  virtual void WriteData(TSectionItemDatei& ZielDatei, const QString& Section);           // 21
  virtual void LoadData(TSectionItemDatei& ZielDatei, const QString& Section);            // 22
  virtual void LoadActualDataFromLocatorPos();                                            // 23
  virtual void LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer);   // 24
  // 25..44 class operations
  virtual int32_t SortCompareWith(TCustomCommand* /*ACommand*/) { return 0; }             // 45
  virtual void Paint(TCustomSpurControl* /*SpurControl*/, int32_t /*Ebene*/, QPainter* /*SpurGraph*/) {}  // 46
  virtual void PaintAfterPaint(TCustomSpurControl* SpurControl, const TRect& PaintRect,   // 47
                               QPainter* SpurGraph);
  virtual QString CommandDescription(bool ShortForm);                                     // 48
  virtual QString GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level);  // 49
  virtual int32_t GetSubtrack_Y(TCustomSpurControl* /*SpurControl*/) { return 0; }        // 50
  virtual int64_t RasterPosition(int64_t APosition);                                      // 51
  virtual int64_t RasterWert() { return 1; }                                              // 52
  virtual bool IsXInCommand(TCustomSpurControl* SpurControl, int32_t X, int32_t& MinPos,  // 53
                            int32_t& MaxPos);
  virtual bool IsPosInCommand(TCustomSpurControl* SpurControl, QPoint APos,               // 54
                              TRect* ExtendsRect, bool CheckWithTolerance);
  virtual bool CommandInY(TCustomSpurControl* SpurControl, int32_t Y1, int32_t Y2);     // 55
  virtual void CalcCheckPositionData(TCommandCheckPositionData& CheckPositionData);       // 56
  virtual bool CheckDauer(bool ForcedCheck);                                              // 57
  virtual int64_t CheckMoveStartZeitAndFitDauer(int64_t Delta);                           // 58
  virtual bool MoveStartZeit(int64_t Delta, bool DoCheckTimes);                           // 59
  virtual bool MoveDauer(int64_t Delta);                                                  // 60
  virtual void MoveStartZeitAndFitDauer(int64_t Delta);                                   // 61
  // 62, 63 class operations
  virtual void CommandScaler_Scale(bool DoRefresh);                                       // 64
  virtual bool UsedFileNamesToStringList(QStringList& /*AStringList*/) { return false; }  // 65
  virtual void UsedFilesWereUpdated() {}                                                  // 66
  virtual bool IsFileUsed(const QString& /*FileName*/) { return false; }                  // 67
  virtual TMehrSpurmodus CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl,        // 68
                                                  TScanCommandMode Mode);
  virtual bool CommandMehrSpurModusVerarbeitung(TCustomSpurControl* SpurControl);         // 69
  virtual TCustom_Device* Device() { return nullptr; }                                    // 70
  virtual void Refresh();                                                                 // 71
  virtual void InvalidateCommand() { Refresh(); }                                         // 72
  virtual bool Setze_StartZeit(int64_t nSZ);                                              // 73
  virtual bool Setze_Dauer(int64_t nD);                                                   // 74
  virtual void UpdateConnections() {}                                                     // 75
  virtual void CheckConnections(int32_t /*AddressDiff*/) {}                               // 76
  virtual void Setze_Address(int32_t nAddress);                                           // 77
  virtual TRect Rect_DropTarget(TCustomSpurControl* aSpurControl);                        // 78
  virtual void CheckMoveAddressDeltaY(int32_t& DeltaY, bool TrueCommandsInProgress_FalseSelected);  // 79
  virtual bool PositionInCommandArea(int64_t Position);                                   // 80
  virtual bool StreamingMediaData_Force_CheckForUpdate() { return false; }                // 81
  virtual bool InTreeEditor_AddToTree(ICommandTreeEditor* VirtualTree, TVirtualNode* BaseNode);  // 82
  // 83, 84 class operations
  virtual bool InTreeEditor_GetCellText(TInTreeEditorCellText& E);                        // 85
  // CellRect: the cell moved left by its own height. A command that draws the text itself
  // clears DefaultDraw, and the tree then draws no text there.
  virtual void InTreeEditor_PaintText(QPainter* /*Canvas*/, TVirtualNode* /*Node*/, int32_t /*Column*/,  // 86
                                      const QString& /*Text*/, const TRect& /*CellRect*/, bool& /*DefaultDraw*/) {}
  // The command may move ContentRect, where the tree then paints the cell's content (room for
  // a colour swatch, say).
  virtual void InTreeEditor_BeforeCellPaint(QPainter* /*Canvas*/, TVirtualNode* /*Node*/,  // 87
                                            int32_t /*Column*/, TRect& /*ContentRect*/) {}
  virtual void InTreeEditor_AfterCellPaint(QPainter* /*Canvas*/, TVirtualNode* /*Node*/,   // 88
                                           int32_t /*Column*/, const TRect& /*CellRect*/) {}
  virtual bool InTreeEditor_InitEditorLink(TInTreeEditorEditLink* /*EditorLink*/,         // 89
                                           TVirtualTreeNodeData_Command_InTreeEditor* /*NodeData*/,
                                           TMouseUpDownEdit*& /*Edit*/) {
    return false;
  }
  virtual void InTreeEditor_MouseUpDownEdit_OnChange(TMouseUpDownEdit* /*Edit*/,           // 90
                                                     TVirtualTreeNodeData_Command_InTreeEditor* /*NodeData*/) {}
  virtual void InTreeEditor_ColorDialog_OnChange(QColorDialog* /*ColorDialog*/,            // 91
                                                 TVirtualTreeNodeData_Command_InTreeEditor* /*NodeData*/) {}

  // ---- persistence (class operations and record writer) ----
  // A command of the class named by the section's "Type", joined to AOwner and read from the
  // section; nullptr for an unknown class, an address outside the class range or a section
  // that fails to read (that command is deleted again).
  static TCustomCommand* CreateLoadData(TCommandListmanager* AOwner, TSectionItemDatei& ZielDatei,
                                        const QString& Section);
  enum class TBinaryReadStatus { brsOK, brsDeleted, brsUnknownClass, brsTruncated };
  // One binary record. nullptr for a deleted record (brsDeleted) and for a record whose class
  // is not registered here (brsUnknownClass): its body cannot be skipped, so the stream is
  // unusable behind it and the reader must stop.
  static TCustomCommand* BinaryReadCommand(TCommandListmanager* AOwner, TQMTFileStream& Datei,
                                           bool SearchInListBeforeCreate,
                                           TBinaryReadStatus* Status = nullptr);
  // Dry run over Count records from the current position (the position is restored): false
  // with the reason when a record names an unregistered class or the stream ends early, so a
  // snapshot reader can refuse the whole snapshot before it changes anything.
  static bool BinaryCheckCommandRecords(TQMTFileStream& Datei, int32_t Count, QString& Reason);
  void BinaryWriteCommand(TQMTFileStream& Datei);

  // ---- neighbours and list membership ----
  TCustomCommand* CommandAtRelativePos(int32_t Pos, bool IgnoreChannelsMode = false);
  bool IsFirstCommandOfAddressAndChannel();
  bool IsLastCommandOfAddressAndChannel();
  TCommandList* GetParentCommandList();
  bool CommandInProgressContinue() const;

  // ---- timing upkeep ----
  bool CheckRecalcCalulatedPositions(bool ForcedUpdate, bool DoCheckDauer);
  void NeedsRecalcCalulatedPositions();
  // Its flags and its list's, without asking the store for a fit: a walk over many commands
  // asks once for all of them.
  void MarkForRecalcCalulatedPositions();
  bool TryUpdate_Command();
  bool CheckPrevDauer();
  bool CheckNextDauer();
  bool FitPositionsToPossiblePositions();
  void CommandScalerData_CheckInit(bool UpdateAnyway);
  void CommandScalerData_Release();
  // Setting another record frees the previous one.
  void SetCommandScalerData(TCommandScalerData* Value);

  // ---- groups, GUID, selection, channel, comment ----
  void AddGroupID(int32_t ID);
  void RemoveGroupID(int32_t ID);
  int32_t TopGroupID() const;
  int32_t GetGroupID(int32_t Index) const;
  void SetGroupID(int32_t Index, int32_t Wert);
  int32_t GroupIDCount() const { return static_cast<int32_t>(FGroupIDs.size()); }
  void SetCommandGUID(int32_t NewGUID, bool CheckUnique);
  void SetSelected(bool Value);
  void SetChannelNr(int32_t Value);
  void SetComment(const QString& Value);
  void SetStretchToNext(bool Value) { FStretchToNext = Value; }
  void Popup();
  void RefreshFromThread();

  // ---- properties ----
  TCustomCommand* NextUniqueCommandPtr() const { return FNextUniqueCommandPtr; }
  TCustomCommand* PrevUniqueCommandPtr() const { return FPrevUniqueCommandPtr; }
  int32_t CommandGUID() const { return FCommandGUID; }
  int32_t Address() const { return FAddress; }
  bool Selected() const { return FSelected; }
  int32_t CommandList_Index() const { return FCommandList_Index; }
  int32_t ChannelbasedCommandList_Index() const { return FChannelbasedCommandList_Index; }
  bool CommandDeleted() const { return FCommandDeleted; }
  TCommandsInProgressObject* CommandInProgressObject() const { return FCommandInProgressObject; }
  TCommandScalerData* CommandScalerData() const { return FCommandScalerData; }
  TCommandListmanager* ParentCommandListManager() const { return FParentCommandListManager; }
  TCommandList* ParentCommandList() { return GetParentCommandList(); }
  bool StretchToNext() const { return FStretchToNext; }
  int32_t ChannelNr() const { return FChannelNr; }
  QString Comment() const { return GetComment(); }
  int64_t StartZeit() const { return FPossibleStartZeit; }
  int64_t Dauer() const { return FPossibleDauer; }
  int64_t MinPosition() const { return GetMinPosition(); }
  int64_t MaxPosition() const { return GetMaxPosition(); }

  QMenu* PopupMenu = nullptr;  // context menu shown by Popup; not owned

 protected:
  // Fields are set by the class object's Create (class, channel, store) before the command
  // joins its store.
  TCustomCommand() = default;

  // Record readers check the bytes a field needs first: false (logged once per record, the
  // record counts as cut off) when fewer remain.
  static bool BinaryReadRemains(TQMTFileStream& Datei, int64_t Bytes);
  // Joins the store's ring under exclusive access (creation step 4).
  void JoinStore(TCommandListmanager* AOwner);
  // "TCustomCommand(Address[a])." + Operation + " exception: " + Message, to the log file.
  void LogException(const char* Operation, const QString& Message) const;
  bool DirectAccessAllowed() const;  // store's AllowCommandsAccess_Mode
  bool UpdatesRunning() const;       // store's UpdateCommands_Mode
  void IncListChangedTag();

  // The fields every walk over a store's commands reads (the ring, the filing into lists, the
  // fit) come first, on the object's first two cache lines: a large project's commands lie far
  // apart in memory, and each line a walk touches is a miss.
  TCustomCommand* FNextUniqueCommandPtr = nullptr;
  TCustomCommand* FPrevUniqueCommandPtr = nullptr;

 private:
  TCustomCommandClass FClassType = nullptr;

 protected:
  TCommandListmanager* FParentCommandListManager = nullptr;
  TCommandList* FParentCommandList = nullptr;
  int64_t FPossibleStartZeit = 0;
  int64_t FPossibleDauer = 0;
  int32_t FCommandGUID = -1;
  int32_t FAddress = -1;
  int32_t FCommandList_Index = -1;
  int32_t FChannelbasedCommandList_Index = -1;
  int32_t FChannelNr = -1;
  bool FCommandDeleted = false;
  bool FSelected = false;
  bool FNeedsCheckDauer = false;
  bool FNeedsRecalcCalulatedPositions = false;
  // In the store's list of commands the next list update looks at (see
  // TCommandListmanager::NoteCommandForListUpdate).
  bool FNotedForListUpdate = false;
  bool CheckRecalcCalulatedPositions_Rekursion = false;
  bool Update_Command_Rekursion = false;
  bool FStretchToNext = false;
  int64_t FStartZeit = 0;
  int64_t FDauer = 0;
  int64_t FMaxPosition = 0;
  TCommandScalerData* FCommandScalerData = nullptr;
  TCommandsInProgressObject* FCommandInProgressObject = nullptr;
  std::vector<int32_t> FGroupIDs;
  QString FComment;

 private:
  friend class TCommandClassInfo;
  friend class TCommandListmanager;
  friend class TCommandList;
  friend class TCommandListForAllChannels;
  friend class TCommandListForOneChannel;
  friend class TSingleStartTimeSortedCommandList;
  friend class TGUIDbasedCommandList;
  friend class TKeeperOfCommandListKeeper;
  friend class TCommandListKeeper;
  friend class TCommandScalerData;
  friend class TCommandsInProgressObject;
};

// Moves its start or duration together with the one being dragged (slot 37 answers itself).
class TCustomMoveDauerAndStartZeitWithOthersCommandClassInfo : public TCommandClassInfo {
 public:
  using TCommandClassInfo::TCommandClassInfo;
  TCustomCommandClass MoveDauerAndStartZeitCommandClass() const override;
};

class TCustomMoveDauerAndStartZeitWithOthersCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass();

 protected:
  TCustomMoveDauerAndStartZeitWithOthersCommand() = default;
  friend class TCommandClassInfoOf<TCustomMoveDauerAndStartZeitWithOthersCommand,
                                   TCustomMoveDauerAndStartZeitWithOthersCommandClassInfo>;
};
