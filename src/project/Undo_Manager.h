#pragma once
// Undo on snapshots kept in numbered step files: each edit records a before and an after
// snapshot in two consecutive slots of a ring in the temporary folder.

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class TQMTFileStream;
class TUndo_Manager;

// Services of higher subsystems; the defaults keep no setting, see no store change, show no
// cursor and send no LAN-group notice (the professional edition).
class IUndoManagerHooks {
 public:
  virtual ~IUndoManagerHooks() = default;
  // The program setting MaxUndo; a negative answer keeps the manager's value.
  virtual int32_t GetMaxUndoSetting() { return -1; }
  virtual void SetMaxUndoSetting(int32_t Value) { (void)Value; }
  // Change tag of the transport's current command store.
  virtual int32_t ActiveCommandStoreChangedTag() { return 0; }
  // Around a before snapshot: the main window remembers the mouse position, and afterwards,
  // while the primary button is held, puts the cursor back and drops pending mouse moves, so a
  // drag does not jump by the time the snapshot took.
  virtual void RememberMousePos() {}
  virtual void RestoreMousePosIfDragging() {}
  virtual void PushWaitCursor() {}
  virtual void PopWaitCursor() {}
  virtual bool IsServerEdition() { return false; }
  virtual void Undo_Execute(int32_t NewUndoCount, int32_t NewEndungsIndex, int32_t NrEditings,
                            bool ForceClientToDownloadLastFile) {
    (void)NewUndoCount, (void)NewEndungsIndex, (void)NrEditings, (void)ForceClientToDownloadLastFile;
  }
  // LAN-group client: fetches FileName from the server, which then names the local copy; false
  // when it did not arrive.
  virtual bool ReceiveFileFromServer(QString& FileName, int32_t TimeOutMSec) {
    return (void)FileName, (void)TimeOutMSec, false;
  }
  // The file along the media search paths; empty when not found.
  virtual QString SearchFile(const QString& FileName);
};
// nullptr restores the defaults. The hooks object must outlive its use.
void SetUndoManagerHooks(IUndoManagerHooks* Hooks);

// Writes every log line of the undo manager.
void UndoManagerLog(const QString& Text);

constexpr int32_t MaxUndoLimit = 1073741821;

class TUndo_Manager {
 public:
  using TNotifyEvent = std::function<void(TUndo_Manager* Sender)>;
  using TSaveEvent = std::function<void(TUndo_Manager* Sender, TQMTFileStream* Datei, bool SetDirty,
                                        bool SaveAsDeleted, const QString& InfoStr)>;
  using TRestoreEvent = std::function<void(TUndo_Manager* Sender, TQMTFileStream* Datei, const QString& InfoStr)>;

  TUndo_Manager();
  virtual ~TUndo_Manager();
  TUndo_Manager(const TUndo_Manager&) = delete;
  TUndo_Manager& operator=(const TUndo_Manager&) = delete;

  void LoadValues();
  void SaveValues();

  void Merken(const QString& Infos, bool IsBeforeAction, bool SetDirty, bool SaveAsDeleted);
  // The last snapshot was a before one whose edit did nothing: it is deleted and no step is
  // recorded, so the next before snapshot is taken afresh.
  void DropPendingBefore();
  // A before snapshot waits for its after snapshot.
  bool BeforePending() const { return IsBeforeActionOld; }
  bool Undo(int32_t Steps, bool DoUndo = true);
  bool Redo(int32_t Steps);
  bool CanUndo(bool ForEditDialog) const;
  bool CanRedo(bool ForEditDialog) const;
  void PopupMenus_BaseStepRestrictor_Restrict(TNotifyEvent aUndoRedoNotifyEvent);
  void PopupMenus_BaseStepRestrictor_Reset();
  bool Undo_ToBaseStepRestrictor();
  void Reset();
  static QString ChangeToUndoPath(const QString& FileName);
  // LAN-group client: replays the server's step files up to its position.
  void NETEdit_Execute(int32_t DestIndex, int32_t DestEndungsIndex, bool IsReset);

  // The drop-down step lists: caption and the number of slots to go (Undo(Tag) / Redo(Tag)).
  struct TStepMenuItem {
    QString Caption;
    int32_t Tag = 0;
  };
  std::vector<TStepMenuItem> UndoMenuItems();
  std::vector<TStepMenuItem> RedoMenuItems();

  // Step-file names of this history.
  QString StepFileName(int32_t Slot) const;
  QString CurrentFileName() const { return FCurrentMerkenBeforeFileName; }
  // The number of ring slots: two per edit, so before snapshots stay in even slots.
  int32_t SlotCount() const;

  int32_t MaxUndo() const { return FMaxUndo; }
  void SetMaxUndo(int32_t Value);
  QString FileNameFirst() const { return FFileNameFirst; }
  void SetFileNameFirst(const QString& Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  int32_t UndoCount() const { return FUndoCount; }
  int32_t RedoCount() const { return FRedoCount; }
  int32_t TotalUndoCount() const { return FUndoCount + FRedoCount; }
  int32_t EndungsIndex() const { return FEndungsIndex; }
  bool MaxUndoReached() const { return FMaxUndoReached; }
  bool UndoRedo_Rekursion() const { return FUndoRedo_Rekursion; }
  int32_t ChangedTag() const { return FChangedTag.load(); }
  QString StepInfos() const { return FStepInfos; }
  int32_t PopupMenu_BaseStepRestrictor_Undo() const { return FPopupMenu_BaseStepRestrictor_Undo; }
  int32_t PopupMenu_BaseStepRestrictor_Redo() const { return FPopupMenu_BaseStepRestrictor_Redo; }
  // A LAN-group edit is being replayed (NETEdit_Execute runs).
  bool NETEdit_Executing() const { return FNETEdit_Execute_Rekursion; }
  int32_t NETEdit_NrEditings() const { return FNETEdit_NrEditings; }
  int32_t NETEdit_CurrentEndingIndex() const { return FNETEdit_CurrentEndingIndex; }
  int32_t NETEdit_CurrentStepNr() const { return FNETEdit_CurrentStepNr; }
  void SetNETEdit_CurrentStepNr(int32_t Value) { FNETEdit_CurrentStepNr = Value; }
  int32_t NETEdit_CurrentIndexLocal() const { return FNETEdit_CurrentIndexLocal; }
  void SetNETEdit_NrEditings(int32_t Value) { FNETEdit_NrEditings = Value; }
  void SetNETEdit_CurrentIndexLocal(int32_t Value) { FNETEdit_CurrentIndexLocal = Value; }
  // The server's position a client is to reach, and the one it reached (both -1 until known).
  int32_t NETEditIndexToProcess() const { return FNetEditIndexToProcess; }
  int32_t NETEditEndingIndexToProcess() const { return FNETEditEndingIndexToProcess; }
  void SetNETEditToProcess(int32_t Index, int32_t EndingIndex) {
    FNetEditIndexToProcess = Index;
    FNETEditEndingIndexToProcess = EndingIndex;
  }
  int32_t NETEdit_CurrentIndex() const { return FNETEdit_CurrentIndex; }
  void SetNETEdit_Current(int32_t Index, int32_t EndingIndex) {
    FNETEdit_CurrentIndex = Index;
    FNETEdit_CurrentEndingIndex = EndingIndex;
  }
  bool NETEditDownloadLastFile() const { return FNETEditDownloadLastFile; }
  // Writing true sets the flag; writing false leaves it (one replay clears it).
  void SetNETEditDownloadLastFile(bool Value) { FNETEditDownloadLastFile = FNETEditDownloadLastFile || Value; }

  TSaveEvent OnSaveIt;
  TNotifyEvent OnRestoreItBegin;
  TRestoreEvent OnRestoreIt;
  TNotifyEvent OnRestoreItEnd;
  TNotifyEvent OnAction;

 private:
  int32_t NextSlot(int32_t I, int32_t K) const;
  int32_t PrevSlot(int32_t I, int32_t K) const;
  void RestoreStep(TQMTFileStream* Datei, const QString& Caption);
  // Opens a step file for reading and reads its first field; nullptr when it cannot be opened.
  TQMTFileStream* OpenStep(const QString& FileName, bool& IsBefore);
  QStringList HistoryFiles() const;

  bool FEnabled = true;
  QString AFileName;
  QString FCurrentMerkenBeforeFileName;
  QString FFileNameFirst;
  int32_t FMaxUndo = 20;
  int32_t FUndoCount = 0;
  int32_t FRedoCount = 0;
  int32_t FEndungsIndex = 0;
  bool FMaxUndoReached = false;
  QString FStepInfos;
  bool FNETEdit_Execute_Rekursion = false;
  bool FUndoRedo_Rekursion = false;
  bool IsBeforeActionOld = false;
  int32_t IsBeforeAction_CommandListManagerChangedTag = -1;
  QString FNETEdit_FileNameFirst;
  int32_t FNETEdit_NrEditings = 0;
  int32_t FNETEdit_CurrentStepNr = 0;
  int32_t FNETEdit_CurrentIndexLocal = 0;
  bool FNETEditDownloadLastFile = false;
  int32_t FNETEdit_CurrentEndingIndex = -1;
  int32_t FNETEdit_CurrentIndex = -1;
  int32_t FNetEditIndexToProcess = -1;
  int32_t FNETEditEndingIndexToProcess = -1;
  QString FLast_Infos;
  QString FLast_Descr;
  int32_t FPopupMenu_BaseStepRestrictor_Undo = 0;
  int32_t FPopupMenu_BaseStepRestrictor_Redo = 0;
  TNotifyEvent EvRestoreItEnd_ForEditDialog;
  std::atomic<int32_t> FChangedTag{0};
};
