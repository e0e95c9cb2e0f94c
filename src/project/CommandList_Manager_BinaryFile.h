#pragma once
// Binary saved-commands file: a snapshot of some or all commands of one project's store, the
// body of every undo step file. The caller owns and opens the stream.

#include <QString>

#include <cstdint>

class TCommandListmanager;
class TQMTFileStream;
class TSearchPathManager;
class TUndo_Manager;

extern const QString BinarySavedCommandsHeader;  // "[ORV Caldrix2 binary saved commands file 1.1]"

enum TBinarySaveMode : int32_t { bsmAll = 0, bsmSome = 1, bsmDelete = 2 };

// The project document's part of a snapshot; the document installs itself, tests a fake.
class IBinaryFileProject {
 public:
  virtual ~IBinaryFileProject() = default;
  virtual int64_t ProjektLength() { return 0; }
  // The document clamps the length and checks its bounds.
  virtual void SetProjektLength(int64_t Value) { (void)Value; }
  virtual int64_t ProjectLastSaveDateTime() { return 0; }
  virtual void SetFileDirty(bool Value) { (void)Value; }
  virtual void SetIsLoadingCommands(bool Value) { (void)Value; }
  // The timeline is idle in its normal edit mode / in its clipboard paste mode.
  virtual bool TimelineIdleInNormalMode() { return true; }
  virtual bool TimelinePasteMode() { return false; }
  // Around a restore: cancel-all state, busy counter, hourglass, media search paths.
  virtual void BeginRestoreServices() {}
  virtual void EndRestoreServices() {}
  virtual void Zoom_Selected() {}
};

// The SaveMode the file gets: 1 becomes 0 when there is nothing to choose from.
int32_t BinaryFileEffectiveSaveMode(TCommandListmanager* Store, int32_t SaveMode);

// False (nothing written) when the store's lock is not obtained.
bool SaveProjectToBinaryFile(TCommandListmanager* Store, IBinaryFileProject* Project, TQMTFileStream& Datei,
                             bool SetDirty, int32_t SaveMode, const QString& InfoStr);

// A snapshot with a wrong header, a record of an unregistered class or a cut-off body is
// refused whole before anything changes (logged); false then.
bool LoadProjectFromBinaryFile(TCommandListmanager* Store, IBinaryFileProject* Project, TQMTFileStream& Datei,
                               const QString& InfoStr);

// The undo manager's save and restore events for one project's store.
class TBinaryFileUndoHandlers {
 public:
  // Project may be nullptr (neutral answers); all three must outlive the handlers' use.
  TBinaryFileUndoHandlers(TCommandListmanager* Store, IBinaryFileProject* Project, TUndo_Manager* Undo);
  // Binds the undo manager's OnSaveIt, OnRestoreItBegin, OnRestoreIt and OnRestoreItEnd.
  void Bind();

  void UndoMerken(TUndo_Manager* Sender, TQMTFileStream* Datei, bool SetDirty, bool SaveAsDeleted,
                  const QString& InfoStr);
  void Undo_RestoreItBegin(TUndo_Manager* Sender);
  void Undo_RestoreIt(TUndo_Manager* Sender, TQMTFileStream* Datei, const QString& InfoStr);
  void Undo_RestoreItEnd(TUndo_Manager* Sender);

  bool WithinUndoRestore() const { return FWithinUndoRestore; }

 private:
  TCommandListmanager* FStore;
  IBinaryFileProject FNeutral;
  IBinaryFileProject* FProject;
  TUndo_Manager* FUndo;
  bool FWithinUndoRestore = false;
  bool FUndoRestoreCSAccessGranted = false;
  // The search-path manager switched off for the running restore.
  TSearchPathManager* FSearchDisabledOn = nullptr;
};
