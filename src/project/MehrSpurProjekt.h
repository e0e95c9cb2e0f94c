#pragma once
// TMehrSpurProjekt: the document of one open multi-track project. It owns the command store,
// the undo manager with its snapshot handlers, the numbered backups and the sectioned project
// file, and keeps length, modified flag, last save time and the edit-lock password.
//
// Files of this class: MehrSpurProjekt.cpp (life cycle, length, saving, renaming, new project),
// MehrSpurProjekt_Open.cpp (reading and the conversions of older files), MehrSpurProjekt_Macro.cpp
// (macros). Main thread only, except FileDirty, which any thread may set.
//
// Lock order: the transport's playback lock, CS_ProjektDateiAccess, the store's lock.

#include "core/DataFile.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "project/CommandList_Manager_BinaryFile.h"
#include "project/CommandList_Manager_StoreHooks.h"
#include "project/MehrSpurProjekt_Hooks.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class TCommandListmanager;
class TUndo_Manager;
class TVersions_Manager;
class TSectionItemDatei;
class TQMTFileStream;

// "Filetype" of a project file: the edition name followed by "-Project ".
QString SoftwareTypeEditionName(TSoftwareType Type);
QString SoftwareTypeFileTypeText(TSoftwareType Type);
// The first of the 14 kinds whose text matches (ignoring case), else the own edition.
TSoftwareType SoftwareTypeFromFileTypeText(const QString& Text);

// Shared with the timeline's lock switch: lock without asking for a password. Never the stored
// form of a password.
extern const QString EnableEditPasswordLockMarker;

// Test seam: runs before each file-system step of a project save, with the step's number
// counted from 1 in that save; nullptr (the default) runs nothing.
void SetProjectSaveStepObserver(void (*Observer)(int32_t Step));

// Positions (100 ns) of the document's length rules.
inline constexpr int64_t ProjektLengthAtCreation = 600'000LL * 10'000;  // 10 min
inline constexpr int64_t ProjektLengthMAX = 9223372036854775LL;

class TMehrSpurProjekt : public TDataFile, public ICommandListManagerOwner, public IBinaryFileProject {
 public:
  using TNotifyEvent = std::function<void(TMehrSpurProjekt* Sender)>;
  using TProjectSavedEvent = std::function<void(void* Data, const QString& FileName)>;

  explicit TMehrSpurProjekt(TDataFileList* AOwner);
  ~TMehrSpurProjekt() override;

  // ---- properties ----
  int32_t ProjectID() const { return FProjectID; }
  QString ProjectIDString() const { return QString::number(FProjectID); }
  TCommandListmanager* CommandListManager() const { return FCommandListManager; }
  TUndo_Manager* UndoManager() const { return FUndoManager; }
  TVersions_Manager* VersionsManager() const { return FVersionsManager; }
  TSectionItemDatei* ProjektDatei() const { return FProjektDatei; }
  TSoftwareType ProjektType() const { return FProjektType; }
  bool ORV_NET_Client_Mode() const { return FORV_NET_Client_Mode; }
  int32_t NETEdit_BaseLevelUndoCount() const { return FNETEdit_BaseLevelUndoCount; }
  void SetNETEdit_BaseLevelUndoCount(int32_t Value) { FNETEdit_BaseLevelUndoCount = Value; }
  int32_t NETEdit_BaseLevelEndungsIndex() const { return FNETEdit_BaseLevelEndungsIndex; }
  void SetNETEdit_BaseLevelEndungsIndex(int32_t Value) { FNETEdit_BaseLevelEndungsIndex = Value; }
  QString GetProjektDateiName() const { return GetDataFileName(); }
  void SetProjektDateiName(const QString& Value);
  bool FileDirty() const { return FFileDirty.load(); }
  void SetFileDirty(bool Value) override;
  bool IsLoadingCommands() const override { return FIsLoadingCommands; }
  void SetIsLoadingCommands(bool Value) override { FIsLoadingCommands = Value; }
  bool ContainsUnknownCommands() const { return FContainsUnknownCommands; }
  int64_t ProjektLength() override { return FProjektLength; }
  void SetProjektLength(int64_t Value) override;
  int64_t ProjectLastSaveDateTime() override { return FProjectLastSaveDateTime; }
  TBaseCustomMehrSpurControl* MehrSpurControl() const { return FMehrSpurControl; }
  bool WithinUndoRestore() const;
  // The list goes away before the document: the document will not leave it when destroyed.
  void ForgetOwnerList();

  TNotifyEvent OnFileDirtyChanged;
  TNotifyEvent OnProjektLengthChanged;
  TProjectSavedEvent EvProjectSaved;
  void* EvProjectSavedData = nullptr;

  // ---- edit-lock password (EnableEditPassword holds a verifier, the marker or nothing) ----
  QString EnableEditPassword;
  // Stores the verifier of Password (a new salt each time); empty clears it.
  void SetEditPassword(const QString& Password);
  // True when no password is set or Entered matches it.
  bool CheckEditPassword(const QString& Entered) const;
  bool HasEditPassword() const;

  // ---- operations ----
  void CheckProjectLength(bool UpdateAnyway) override;
  bool ConnectToMehrSpurControl(TBaseCustomMehrSpurControl* Control);
  void CloseQuery(bool& CanClose);
  bool OpenProjekt(TBaseCustomMehrSpurControl* Control);
  // A save stopped by an older release can leave the project only under a backup name: it is
  // moved back (logged). True when a file was restored.
  static bool RestoreInterruptedSave(const QString& FileName);
  bool SaveProjekt(TBaseCustomMehrSpurControl* Control);
  bool RenameProjekt(const QString& NewProjektDateiName);
  bool ImportCX1DiaSchau(const QString& SourceFileName);
  void InitNewProjekt();
  void SaveThumbnail(const QString& FileName);
  static QString ThumbnailFileName(const QString& FileName);
  void Undo_Action();

  bool SaveMacro(const QString& AFileName);
  bool LoadMacro(const QString& AFileName, int64_t DestPosition, int32_t DestAddress,
                 TCustomSpurControl* BaseTrack, bool AutoAdjustDrawOrderOfSelectedCommands,
                 bool CheckConnectionsOfSelectedCommands);

  // Binary snapshots of the store (the undo step files).
  bool SaveProjectToBinaryFile(TQMTFileStream& Datei, bool SetDirty, int32_t SaveMode,
                               const QString& InfoStr);
  bool LoadProjectFromBinaryFile(TQMTFileStream& Datei, const QString& InfoStr);

  // ---- ICommandListManagerOwner ----
  QString ProjektDateiName() const override { return GetDataFileName(); }
  void FileDirtyChanged(TCommandListmanager* Sender) override;
  void Undo_Merken(const QString& Description, bool IsBeforeAction, bool SetDirty,
                   bool SaveAsDeleted) override;
  void Undo_DropPending() override;

  // ---- IBinaryFileProject ----
  void BeginRestoreServices() override;
  void EndRestoreServices() override;
  void Zoom_Selected() override;

  // True while any document of the process is being opened.
  static bool IsOpeningAnyProject();

 private:
  struct TOpenState;
  // Reading (MehrSpurProjekt_Open.cpp).
  bool CheckProjectFileReadable(QString& Reason);
  bool ReadProjectContent(TBaseCustomMehrSpurControl* Control, int64_t StartClock);
  bool ReadCommands_CurrentFormat(int64_t StartClock);
  bool ReadCommands_PerClass();
  void Convert_LoadObjectCommands();
  int32_t Convert_SetParametersCommands(bool OnlySelected, double Version);
  bool AskAbortOnEsc();
  bool DoRenameProjekt(const QString& NewName);
  // Saving.
  bool WriteProjectFile(TBaseCustomMehrSpurControl* Control);
  void WriteProjectSections(TBaseCustomMehrSpurControl* Control);

  int32_t FProjectID = 0;
  TUndo_Manager* FUndoManager = nullptr;
  TVersions_Manager* FVersionsManager = nullptr;
  TCommandListmanager* FCommandListManager = nullptr;
  TSectionItemDatei* FProjektDatei = nullptr;
  std::unique_ptr<TBinaryFileUndoHandlers> FUndoHandlers;
  TSoftwareType FProjektType = stlumaVISO_server;
  int64_t FProjectLastSaveDateTime = 0;
  int64_t FProjektLength = ProjektLengthAtCreation;
  std::atomic<bool> FFileDirty{false};
  std::recursive_mutex CS_ProjektDateiAccess;
  bool FContainsUnknownCommands = false;
  bool FIsLoadingCommands = false;
  bool FORV_NET_Client_Mode = false;
  int32_t FNETEdit_BaseLevelUndoCount = 0;
  int32_t FNETEdit_BaseLevelEndungsIndex = 0;
  TBaseCustomMehrSpurControl* FMehrSpurControl = nullptr;
  // Values read by the current opening, applied after the commands.
  int64_t FReadLength = 0;
  int64_t FReadAreaStart = 0;
  int64_t FReadAreaStop = 0;
};
