// TMehrSpurProjekt: life cycle, length rules, modified flag, password, saving, renaming, the
// close query and the new-project set-up.

#include "project/MehrSpurProjekt.h"
#include "core/Global_StartupManager_State.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "core/Versions_Manager.h"
#include "platform/Win32_Types.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/MehrSpurProjekt_Manager.h"
#include "project/Undo_Manager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>

#include <unistd.h>

namespace {

// The previous file kept under a second name. A hard link costs no copy: the save replaces the
// project's name by a rename, so the linked file keeps the old bytes. A copy where the file
// system has no links.
bool KeepPreviousFile(const QString& Name, const QString& Previous) {
  // Neither the link nor the copy replaces an existing Previous, which is why WriteProjectFile
  // removes a leftover first.
  if (::link(QFile::encodeName(Name).constData(), QFile::encodeName(Previous).constData()) == 0) return true;
  return QFile::copy(Name, Previous);
}

std::atomic<void (*)(int32_t)> gSaveStepObserver{nullptr};

// Numbers the file-system steps of one save for the observer.
class TSaveSteps {
 public:
  void operator()() {
    // The pointer is loaded once into a local, so an observer taken away in between can't turn the
    // call into one through null. The first step is reported as 1.
    if (auto* observer = gSaveStepObserver.load()) observer(++FStep);
  }

 private:
  int32_t FStep = 0;
};

// Positions count 10,000 units to the millisecond, so one minute is 600,000,000.
constexpr int64_t PosPerMS = 10'000;
constexpr int32_t QuestionTimeOutMs = 20'000;
constexpr uint32_t PlaybackLockTimeOutMs = 10'000;

const QString kProjectSection = QStringLiteral("ORV Caldrix 2 Multitrack Project");
const QString kGlobalSettings = QStringLiteral("Global_Settings");

// Process-wide: the length setter reached again from inside a change stores without checks.
std::atomic<bool> gProjektLengthSetterBusy{false};
// Project numbers of documents whose owner is not the list of open projects.
std::atomic<int32_t> gNextProjectIDFallback{0};

struct TSoftwareTypeRow {
  TSoftwareType Type;
  const char* EditionName;
};
// The order matters. Several types share one edition name, and the way back from text to type
// takes the first match: a project written by the dual-head type reads back as
// stlumaVISO_dedovodedada.
constexpr TSoftwareTypeRow kSoftwareTypes[] = {
    {stKestrova, "Kestrova"},
    {stlumaVISO_duzev, "lumaVISO light"},
    {stlumaVISO_basic, "lumaVISO basic"},
    {stlumaVISO_dododize, "lumaVISO standard"},
    {stlumaVISO_dedovodedada, "lumaVISO professional"},
    {stlumaVISO_proSingleHead, "lumaVISO professional"},
    {stlumaVISO_proDualHead, "lumaVISO professional"},
    {stlumaVISO_proQuadHead, "lumaVISO professional"},
    {stlumaVISO_proSixHead, "lumaVISO professional"},
    {stlumaVISO_proUnlimited, "lumaVISO professional"},
    {stlumaVISO_server, "lumaVISO server"},
    {stlumaVISO_capture_server, "lumaVISO server"},
    {stQuorl, "QUORL"},
    {stQuorl_server, "QUORL server"},
};

int32_t AskUser(const QString& Text, const QString& Caption, int32_t Flags) {
  return StoreServicesHook().MessageBox(Text, Caption, Flags, QuestionTimeOutMs);
}

// Restores the cursor and the services on every way out of a scope.
struct THourglass {
  THourglass() { ProjektServicesHook().PushHourglass(); }
  ~THourglass() { ProjektServicesHook().PopHourglass(); }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;
};

}  // namespace

void SetProjectSaveStepObserver(void (*Observer)(int32_t Step)) { gSaveStepObserver.store(Observer); }

const QString EnableEditPasswordLockMarker = QStringLiteral("#ORV#LockWithoutPassword#ORV#");

QString SoftwareTypeEditionName(TSoftwareType Type) {
  for (const TSoftwareTypeRow& r : kSoftwareTypes)
    if (r.Type == Type) return QString::fromLatin1(r.EditionName);
  // A type without a row falls back to the name of the running edition.
  return EditionName();
}

QString SoftwareTypeFileTypeText(TSoftwareType Type) {
  // The blank at the end belongs to the stored text. SoftwareTypeFromFileTypeText compares with
  // the same ending, so both must change together.
  return SoftwareTypeEditionName(Type) + QStringLiteral("-Project ");
}

// Used by the reader: the first row whose "Filetype" text matches, else the own edition.
TSoftwareType SoftwareTypeFromFileTypeText(const QString& Text) {
  for (const TSoftwareTypeRow& r : kSoftwareTypes)
    if (SameTextCI(Text, QString::fromLatin1(r.EditionName) + QStringLiteral("-Project "))) return r.Type;
  return OwnSoftwareType();
}

// ---- life cycle ---------------------------------------------------------------------------

TMehrSpurProjekt::TMehrSpurProjekt(TDataFileList* AOwner) : TDataFile(AOwner) {
  // The scope object lives until the constructor returns, so a lock that was obtained covers the
  // whole building of the document. Without it the building goes on after a log entry.
  const TPlaybackLockScope playback(ProjectTransportHook(), PlaybackLockTimeOutMs);
  if (!playback)
    CommandListManagerLog(
        QStringLiteral("TMehrSpurProjekt.Create: playback lock not obtained within 10000 ms, "
                       "document built without it"));
  // The number comes from the list of open projects when that is the owner. Otherwise the shared
  // counter is raised first, so its first number is 1.
  if (auto* list = dynamic_cast<TGlobalMehrspurProjektDateiManager*>(AOwner))
    FProjectID = list->DrawNextProjectID();
  else
    FProjectID = ++gNextProjectIDFallback;
  FProjektType = OwnSoftwareType();
  {
    std::scoped_lock lock(CS_ProjektDateiAccess);
    FProjektDatei = new TSectionItemDatei();
    // The callback holds a bare this, which fits because the document frees FProjektDatei itself.
    // InitNewProjekt does nothing until a timeline control is known.
    FProjektDatei->SetOnIsNewFile([this](TSectionItemDatei*) { InitNewProjekt(); });
    FCommandListManager = new TCommandListmanager(this, this);
    FUndoManager = new TUndo_Manager();
    // The handlers receive the command list and the undo manager as pointers, so both must have
    // been created before this line.
    FUndoHandlers = std::make_unique<TBinaryFileUndoHandlers>(FCommandListManager, this, FUndoManager);
    FUndoHandlers->Bind();
    FUndoManager->OnAction = [this](TUndo_Manager*) { Undo_Action(); };
    FVersionsManager = new TVersions_Manager(true);
  }
}

TMehrSpurProjekt::~TMehrSpurProjekt() {
  // The transport hears of the closing before this thread starts to wait, up to 10 seconds, for
  // the playback lock.
  ProjectTransportHook().ProjectClosing(this);
  const TPlaybackLockScope playback(ProjectTransportHook(), PlaybackLockTimeOutMs);
  if (!playback)
    CommandListManagerLog(
        QStringLiteral("TMehrSpurProjekt.Destroy: playback lock not obtained within 10000 ms"));
  {
    THourglass cursor;
    // A drag still under way would record its step into this document after it is gone.
    MehrSpurControlHook().DropMouseEdits(FMehrSpurControl);
    // The control and the outward callbacks are cleared before anything is freed, so a change
    // raised during the teardown reaches no listener.
    FMehrSpurControl = nullptr;
    EvProjectSaved = nullptr;
    OnFileDirtyChanged = nullptr;
    OnProjektLengthChanged = nullptr;
    ProjectTransportHook().Reset_Actuals(false);
    // Leaves the list before anything is freed, so no search finds a half-destroyed document.
    if (TDataFileList* list = ParentFileList()) list->RemoveDataFile(this);
    FreeAndNilLogged(FCommandListManager);
    // The undo handlers go before FUndoManager, which they were built with and bound to.
    FUndoHandlers.reset();
    FreeAndNilLogged(FVersionsManager);
    FreeAndNilLogged(FUndoManager);
    FreeAndNilLogged(FProjektDatei);
  }
}

void TMehrSpurProjekt::ForgetOwnerList() {
  std::scoped_lock lock(Access_CS);
  // Only the document's side of the link is cut. The list is not told and keeps whatever entry it
  // has.
  Owner = nullptr;
}

bool TMehrSpurProjekt::WithinUndoRestore() const {
  // Also answers false while the handlers don't exist, early in the constructor and late in the
  // destructor.
  return FUndoHandlers && FUndoHandlers->WithinUndoRestore();
}

// ---- properties ---------------------------------------------------------------------------

void TMehrSpurProjekt::SetProjektDateiName(const QString& Value) {
  // The comparison is exact, so a name that differs only in upper and lower case still goes
  // through.
  if (Value == GetDataFileName()) return;
  SetDataFileName(Value);
  FUndoManager->SetFileNameFirst(TUndo_Manager::ChangeToUndoPath(Value));
  // Both base levels are read after SetFileNameFirst, so they describe the undo state under the
  // new name.
  FNETEdit_BaseLevelEndungsIndex = FUndoManager->EndungsIndex();
  FNETEdit_BaseLevelUndoCount = FUndoManager->UndoCount();
  FProjektDatei->SetDateiName(Value);
}

void TMehrSpurProjekt::SetFileDirty(bool Value) {
  // The exchange stores the flag and tells whether it changed in one step, so setting the same
  // state twice notifies nobody.
  if (FFileDirty.exchange(Value) == Value) return;
  if (ProgramClosing.load()) return;
  if (ProjektServicesHook().IsMainThread()) {
    if (OnFileDirtyChanged) OnFileDirtyChanged(this);
  } else if (FCommandListManager) {
    // OnFileDirtyChanged is not run outside the main thread. Only this mark is left on the command
    // list, so the display can catch up later.
    FCommandListManager->NeedsDisplayTitel = true;
  }
}

void TMehrSpurProjekt::FileDirtyChanged(TCommandListmanager* /*Sender*/) {
  // Passes the event on without touching the flag, unlike SetFileDirty.
  if (OnFileDirtyChanged) OnFileDirtyChanged(this);
}

void TMehrSpurProjekt::Undo_Merken(const QString& Description, bool IsBeforeAction, bool SetDirty,
                                   bool SaveAsDeleted) {
  if (FUndoManager) FUndoManager->Merken(Description, IsBeforeAction, SetDirty, SaveAsDeleted);
}

void TMehrSpurProjekt::Undo_DropPending() {
  if (FUndoManager) FUndoManager->DropPendingBefore();
}

void TMehrSpurProjekt::SetProjektLength(int64_t Value) {
  auto store = [this](int64_t V) {
    // The field is set before the control and the event, so a listener that asks for ProjektLength
    // already gets the new value.
    FProjektLength = V;
    if (MehrSpurControlHook().IsMehrSpurControl(FMehrSpurControl))
      MehrSpurControlHook().SetSettingsProjectLength(FMehrSpurControl, V);
    if (OnProjektLengthChanged) OnProjektLengthChanged(this);
  };
  // CheckProjectLength calls back into this setter to correct the length. The inner call finds the
  // flag raised, stores its value and returns, which ends the recursion after one round.
  if (gProjektLengthSetterBusy.exchange(true)) {
    store(Value);
    return;
  }
  // Clears the flag on each way out from here, including the early return for an unchanged length.
  // Left raised, it would switch off the limits for later calls.
  struct TReset {
    ~TReset() { gProjektLengthSetterBusy.store(false); }
  } reset;
  Value = std::clamp<int64_t>(Value, 1, ProjektLengthMAX);
  if (Value == FProjektLength) return;
  store(Value);
  CheckProjectLength(false);
}

void TMehrSpurProjekt::CheckProjectLength(bool UpdateAnyway) {
  if (!FCommandListManager) return;
  // Keeps the length between one minute past the last command and twice that, with an upper limit
  // of at least ten minutes. If the commands end at 20 minutes, e is 21 and u is 42: a length of
  // 15 grows to 21, one of 60 shrinks to 42 and one of 30 stays. With no commands at 0, anything
  // from 1 to 10 minutes stays.
  const int64_t e = FCommandListManager->MaxPositionInProjekt(UpdateAnyway) + 60'000 * PosPerMS;
  if (FProjektLength < e) {
    SetProjektLength(e);
    return;
  }
  const int64_t u = std::max<int64_t>(2 * e, 600'000 * PosPerMS);
  if (FProjektLength > u) SetProjektLength(u);
}

// ---- edit-lock password -------------------------------------------------------------------

void TMehrSpurProjekt::SetEditPassword(const QString& Password) {
  // The clear text is not stored, only the verifier made from it. An empty password clears the
  // entry, and the marker with it.
  EnableEditPassword = Password.isEmpty() ? QString() : EditPassword_MakeVerifier(Password);
}

bool TMehrSpurProjekt::HasEditPassword() const {
  // The lock marker sits in the same field but counts as no password, so CheckEditPassword accepts
  // any entry while it is set.
  return !EnableEditPassword.isEmpty() && EnableEditPassword != EnableEditPasswordLockMarker;
}

bool TMehrSpurProjekt::CheckEditPassword(const QString& Entered) const {
  if (!HasEditPassword()) return true;
  // Only verifiers are ever kept, so the clear-text fallback of the verifier never applies.
  return EditPassword_IsVerifier(EnableEditPassword) && EditPassword_Verify(Entered, EnableEditPassword);
}

// ---- timeline ----------------------------------------------------------------------------

bool TMehrSpurProjekt::ConnectToMehrSpurControl(TBaseCustomMehrSpurControl* Control) {
  IMehrSpurControlHook& hook = MehrSpurControlHook();
  // A control the hook doesn't recognise changes nothing, and earlier callbacks stay as they were.
  if (!hook.IsMehrSpurControl(Control)) return false;
  FMehrSpurControl = Control;
  // This callback and the next capture the bare control pointer, so the control must stay valid
  // until they are replaced or dropped. The destructor clears this one itself and frees the other
  // along with the command list.
  OnProjektLengthChanged = [Control](TMehrSpurProjekt* Sender) {
    MehrSpurControlHook().AdjustScrollBar(Control, Sender->ProjektLength());
  };
  FCommandListManager->OnRePaintAreaInTracks = [Control](int64_t Pos1, int64_t Pos2,
                                                         TSpurControlClass SpurClass, int32_t Address,
                                                         TCustomCommandClass) {
    MehrSpurControlHook().InvalidateArea_TracksOfClassAndAddress(
        Control, Pos1, Pos2, SpurClass ? SpurClass->ClassName() : QString(), Address);
  };
  return true;
}

void TMehrSpurProjekt::Undo_Action() {
  // Without a timeline neither the transport nor the scroll bars are told.
  if (!FMehrSpurControl) return;
  ProjectTransportHook().ProjectChanged(this);
  MehrSpurControlHook().UpdateBothScrollBars(FMehrSpurControl);
}

bool TMehrSpurProjekt::ImportCX1DiaSchau(const QString& SourceFileName) {
  // An import changes the command list, so it is refused while the transport reports loading or
  // saving.
  if (ProjectTransportHook().IsBusyLoadingOrSaving()) return false;
  return ProjektServicesHook().ImportCX1DiaSchau(this, SourceFileName);
}

// ---- close query ---------------------------------------------------------------------------

void TMehrSpurProjekt::CloseQuery(bool& CanClose) {
  // A clean document, a running program exit or a veto already given ends the query here, with
  // CanClose left as it came in.
  if (!CanClose || !FileDirty() || ProgramClosing.load()) return;
  IProjektServicesHook& services = ProjektServicesHook();
  const bool forced = services.ForcedExitPending();
  // The default is to save without asking, which applies when the main window is hidden. With the
  // window visible the answer starts as No, and the question is put only when this is not a LAN
  // client, so a client closes without saving.
  int32_t answer = IDYES;
  if (services.IsMainWindowVisible() && !forced) {
    answer = IDNO;
    if (!LANGroupHook().ClientIsEnabled())
      answer =
          AskUser(QStringLiteral("Do you want to save changes before closing?"),
                  QStringLiteral("[") + ExtractFileNameEx(GetDataFileName()) + QStringLiteral("] modified"),
                  MB_YESNOCANCEL);
  }
  // A forced exit also lands here and closes without saving. Among the answers only Cancel stops
  // the closing, while No lets the edits go.
  if (answer != IDYES || forced) {
    if (answer == IDCANCEL) CanClose = false;
    return;
  }
  // A failed save keeps the tab: closing it would lose the edits.
  CanClose = MehrSpurControlHook().IsMehrSpurControl(FMehrSpurControl) && SaveProjekt(FMehrSpurControl);
}

// ---- renaming ------------------------------------------------------------------------------

bool TMehrSpurProjekt::RenameProjekt(const QString& NewProjektDateiName) {
  IProjectTransportHook& transport = ProjectTransportHook();
  // Loading a project or macro, or saving, blocks a rename from outside. SaveProjekt raises the
  // saving flag itself and therefore calls DoRenameProjekt directly.
  if (transport.IsProjectLoading() || transport.IsMacroLoading() || transport.IsSaving()) return false;
  return DoRenameProjekt(NewProjektDateiName);
}

// The rename without the transport test: the saving of a backup-named project renames itself
// while its own saving flag is raised.
bool TMehrSpurProjekt::DoRenameProjekt(const QString& NewName) {
  // On a LAN client no name changes and no question is asked, but the caller still gets true.
  if (LANGroupHook().ClientIsEnabled()) {
    FContainsUnknownCommands = false;
    return true;
  }
  // The default button is No, and any answer but Yes ends the rename before anything has changed.
  if (FileExistsEx(NewName) && AskUser(QStringLiteral("Overwrite file: ") + NewName + QStringLiteral(" ?"),
                                       QStringLiteral("Project already exists!"), MB_YESNO | MB_DEFBUTTON2) != IDYES)
    return false;
  const QString oldName = GetDataFileName();
  // The sheet is left alone when the names differ only in case. It is renamed before the document,
  // so a refusal here leaves the old name in force everywhere.
  if (!SameTextCI(NewName, oldName) && !ProjektServicesHook().Rename_Sheet(this, NewName)) {
    AskUser(QStringLiteral("Could not rename [") + oldName + QStringLiteral("] to [") + NewName +
                QStringLiteral("]"),
            QStringLiteral("Error renaming the project"), MB_OK);
    return false;
  }
  if (GetEdition() == TEdition::Server) ProjektServicesHook().Send_CloseProject(oldName);
  FCommandListManager->UnSelectAll();
  // The reset has to come before SetProjektDateiName, which takes its base levels from the undo
  // manager: they then start from the emptied history.
  FUndoManager->Reset();
  SetProjektDateiName(NewName);
  FContainsUnknownCommands = false;
  return true;
}

// ---- saving --------------------------------------------------------------------------------

QString TMehrSpurProjekt::ThumbnailFileName(const QString& FileName) {
  const QFileInfo info(FileName);
  // The full file name stays in front of the new ending, so projects that differ only in extension
  // get separate pictures: /p/show.abc gives /p/ORV thumbnails/show.abc.jpg.
  return info.absolutePath() + QStringLiteral("/ORV thumbnails/") + info.fileName() + QStringLiteral(".jpg");
}

void TMehrSpurProjekt::SaveThumbnail(const QString& FileName) {
  const QString picture = ThumbnailFileName(FileName);
  // A folder that can't be made costs only the picture. The method reports nothing back, so the
  // save goes on.
  if (!QDir().mkpath(QFileInfo(picture).absolutePath())) {
    CommandListManagerLog(QStringLiteral("SaveThumbnail: folder for [") + picture +
                          QStringLiteral("] not created"));
    return;
  }
  ProjektServicesHook().MakeAScreenShot(picture);
}

bool TMehrSpurProjekt::SaveProjekt(TBaseCustomMehrSpurControl* Control) {
  // The store is taken first and held until the method returns, so the commands are not changed by
  // others during the save. If it isn't obtained, nothing has been touched yet.
  TStoreAccess access(FCommandListManager, false);
  if (!access.Held()) return false;
  IProjectTransportHook& transport = ProjectTransportHook();
  SetSystemBusy(true);
  transport.SetIsProjectSaving(true);
  // Ends the saving state before the store's lock is left (the guard above outlives it).
  struct TSavingDone {
    ~TSavingDone() {
      ProjectTransportHook().SetIsProjectSaving(false);
      SetSystemBusy(false);
    }
  } savingDone;

  if (FContainsUnknownCommands) {
    // Nobody can be asked during program exit, so the save is refused and the incompatible
    // commands stay in the file.
    if (ProgramClosing.load()) return false;
    if (AskUser(QStringLiteral(
                    "Saving to this file will remove/delete all incompatible commands from this file!!\r\n"
                    "(Kestrova (KV) commands in most cases...)\r\n\r\nDo you want to continue?"),
                QStringLiteral("Incompatible commands within projectfile detected"),
                MB_YESNO | MB_DEFBUTTON2) == IDNO)
      return false;
  }
  const int64_t start = GetGlobalMSecClock();
  // A backup or read-only project is saved under its own base name with the edition's normal
  // ending. A sheet that already shows the target file is closed first, since the save is about to
  // replace that file.
  if (IsProjectBackupFile(GetDataFileName()) || IsReadOnlyProjectFile(GetDataFileName())) {
    const QString current = GetDataFileName();
    const QString newName =
        current.left(current.size() - ExtractFileExtEx(current).size()) + EditionProjectFileType.Ending;
    ProjektServicesHook().CloseSheetOfFile(newName);
    if (!DoRenameProjekt(newName)) return false;
  }
  // Read only now, because the rename above may have changed it. The log, the thumbnail and the
  // event all use this name.
  const QString name = GetDataFileName();
  CommandListManagerLog(QStringLiteral("Saving project: ") + name + QStringLiteral("..."));
  FContainsUnknownCommands = false;
  if (transport.IsCurrentProject(this)) SaveThumbnail(name);

  bool result = false;
  {
    // The file lock ends with this block, so the saved event and the error box below run without
    // it. An unknown control leaves result false and no file is written.
    std::scoped_lock fileLock(CS_ProjektDateiAccess);
    THourglass cursor;
    if (MehrSpurControlHook().IsMehrSpurControl(Control)) result = WriteProjectFile(Control);
  }
  // Called after a failed save as well, so a listener can't take the call as proof of success.
  if (EvProjectSaved) EvProjectSaved(EvProjectSavedData, name);
  if (result)
    CommandListManagerLog(QStringLiteral("Saving project: ") + name + QStringLiteral("...OK (in ") +
                          transport.MSToTimeStr(GetGlobalMSecClock() - start) + QStringLiteral(")"));
  else if (!ProgramClosing.load())
    AskUser(QStringLiteral("Saving project [") + name + QStringLiteral("] FAILED!\r\nThe project stays open and modified."),
            QStringLiteral("Error saving the project"), MB_OK | MB_ICONERROR);
  return result;
}

void TMehrSpurProjekt::WriteProjectSections(TBaseCustomMehrSpurControl* Control) {
  IMehrSpurControlHook& hook = MehrSpurControlHook();
  TSectionItemDatei& f = *FProjektDatei;
  f.ShowProgressBar_Mode = true;
  f.WriteString(kProjectSection, QStringLiteral("Filetype"), SoftwareTypeFileTypeText(OwnSoftwareType()));
  f.WriteString(kProjectSection, QStringLiteral("Version"), QStringLiteral("5.80"));
  hook.Settings_SaveValues(Control, f);

  // Kept in the field as well as written, because WriteProjectFile compares the field with what it
  // reads back from the finished file.
  FProjectLastSaveDateTime = static_cast<int64_t>(DateTimeToFileTime(QDateTime::currentDateTimeUtc()));
  f.WriteInteger(kGlobalSettings, QStringLiteral("Length"), hook.ScrollBarMax(Control, FProjektLength));
  f.WriteInteger(kGlobalSettings, QStringLiteral("ProjectLastSaveDateTime"), FProjectLastSaveDateTime);
  // The marker of a lock without password is replaced by an empty entry, so it does not get into
  // the file.
  f.WriteString(kGlobalSettings, QStringLiteral("EnableEditPassword"),
                EnableEditPassword == EnableEditPasswordLockMarker ? QString() : EnableEditPassword);
  f.WriteInteger(kGlobalSettings, QStringLiteral("Area_Start"), hook.AreaStart(Control));
  f.WriteInteger(kGlobalSettings, QStringLiteral("Area_Stop"), hook.AreaStop(Control));
  const int32_t tracks = hook.TrackCount(Control);
  f.WriteInteger(kGlobalSettings, QStringLiteral("TrackCount"), tracks);
  f.WriteInteger(kGlobalSettings, QStringLiteral("TrackHeaderPanelWidth"),
                 hook.TrackHeaderPanelWidth(Control));
  for (int32_t i = 0; i < tracks; ++i) {
    const QString section = QStringLiteral("TrackInfos_") + QString::number(i);
    f.WriteString(section, QStringLiteral("Type"), hook.TrackClassName(Control, i));
    hook.WriteTrackData(Control, i, f, section);
  }

  const TCommandsAccess access(FCommandListManager, false);
  if (!access) return;
  const int32_t count = FCommandListManager->CommandsCount();
  IProjektServicesHook& services = ProjektServicesHook();
  // The loop reports k, whose last value is count - 1.
  services.ProgressSetMaxProgress(count - 1);
  f.WriteInteger(QStringLiteral("Project_Globals"), QStringLiteral("CommandCount"), count);
  TCustomCommand* c = FCommandListManager->BaseUniqueCommand();
  TSectionNames names(u"Command_");
  for (int32_t k = 0; k < count; ++k) {
    // The name moves on for deleted commands too, so sections stay in step with the position in
    // the list. Of five commands with the third deleted, four sections are written while
    // CommandCount says 5, so a reader has to expect gaps.
    const QString& section = names.Next();
    if (c == nullptr || c->CommandDeleted()) {
      CommandListManagerLog(QStringLiteral("Commands(") + QString::number(k) +
                            QStringLiteral("): Deleted..."));
    } else {
      c->WriteData(f, section);
    }
    // Once the chain has ended c stays null, and the remaining rounds are logged like deleted
    // commands.
    if (c) c = c->NextUniqueCommandPtr();
    services.ProgressSetProgress(k);
    // True for k = 0, 1024, 2048 and so on, which keeps the window answering in long projects
    // without slowing each command.
    if ((k & 1023) == 0) ProcessMessagesThrottled();
  }
}

// Writes through the section file's side file, which replaces the project only when complete,
// so the project's name always holds the previous file or the complete new one. The previous
// file is kept by a copy, which turns into the numbered backups only after the new file is in
// place: a save that fails (full disk, read-only folder) leaves every backup as it was.
bool TMehrSpurProjekt::WriteProjectFile(TBaseCustomMehrSpurControl* Control) {
  IMehrSpurControlHook& hook = MehrSpurControlHook();
  // The control passed in becomes the document's timeline, even if another one was connected
  // before.
  FMehrSpurControl = Control;
  if (!hook.IsTransportTimeline(Control)) hook.Settings_Activate(Control, false);

  const QString name = GetDataFileName();
  auto failed = [&](const QString& Why) {
    CommandListManagerLog(QStringLiteral("Saving project: ") + name + QStringLiteral("...FAILED: ") + Why);
    return false;
  };
  // Noted before writing, because afterwards the name exists in either case. A first save has no
  // previous file and skips the backup part.
  const bool existed = QFileInfo::exists(name);
  const QString previous = name + QStringLiteral("_Backup_Previous");
  // A complete save over an existing file reports steps 1 to 7, and a first save reports 1 to 3,
  // as four of the steps belong to the backup.
  TSaveSteps step;
  if (existed) {
    step();
    // A leftover from an interrupted save would make both the link and the copy fail.
    QFile::remove(previous);
    step();
    if (!KeepPreviousFile(name, previous))
      return failed(QStringLiteral(
          "the existing file could not be kept as a backup (folder not writable or disk full)"));
  }
  step();
  if (!FProjektDatei->PrepareWriting()) {
    // Brings the section file out of its half-started state, so a later save can begin afresh. The
    // project file still stands under its own name, and only the extra name is removed.
    FProjektDatei->SetMode(pdmIdle);
    QFile::remove(previous);
    return failed(QStringLiteral("the file could not be opened for writing [") +
                  FProjektDatei->SideFileName() + QStringLiteral("]"));
  }
  WriteProjectSections(Control);
  step();
  // Leaving the write mode completes the side file and puts it in the project's place, so the
  // check below must come after it.
  FProjektDatei->SetMode(pdmIdle);
  step();

  // The file now holds this save when its save time reads back.
  bool written = false;
  {
    // A separate object reads the file by name, so the answer comes from the disk and not from
    // what FProjektDatei still holds. If the old file is still there, its earlier save time
    // doesn't match, and a missing entry gives -1.
    TSectionItemDatei check;
    check.SetDateiName(name);
    if (check.PrepareReading())
      written = check.ReadInteger(kGlobalSettings, QStringLiteral("ProjectLastSaveDateTime"), -1) ==
                FProjectLastSaveDateTime;
    check.ResetMode();
  }
  if (!written) {
    // The kept file is a second name or a copy, so removing it leaves the project's own file
    // alone. The numbered backups have not been touched at this point.
    QFile::remove(previous);
    return failed(
        QStringLiteral("the new file could not be written completely, the previous file is unchanged"));
  }
  if (existed) {
    // The copy of the previous file becomes backup 0; the project's own name is not touched.
    step();
    // A backup that can't be made is only logged, since the new project file is already in place
    // and checked.
    if (!FVersionsManager->Save(name, previous))
      CommandListManagerLog(QStringLiteral("Saving project: ") + name + QStringLiteral(": backup not made"));
    step();
    QFile::remove(previous);
  }
  // Reached only after the read-back succeeded, so a failed save leaves the document modified. The
  // undo levels taken next mark the saved state as the new base.
  SetFileDirty(false);
  FNETEdit_BaseLevelUndoCount = FUndoManager->UndoCount();
  FNETEdit_BaseLevelEndungsIndex = FUndoManager->EndungsIndex();
  return true;
}

// ---- new project ---------------------------------------------------------------------------

void TMehrSpurProjekt::InitNewProjekt() {
  IMehrSpurControlHook& hook = MehrSpurControlHook();
  TBaseCustomMehrSpurControl* control = FMehrSpurControl;
  if (!hook.IsMehrSpurControl(control)) return;
  TNewMPSettings s;
  // Cancelling this dialog leaves the control as it was, with no tracks added and the document not
  // marked as modified.
  if (!hook.NewProjectDialog(control, s)) return;
  // Hidden while tracks and settings are put in, and shown again near the end. There is no return
  // in between that would leave it hidden.
  hook.SetVisible(control, false);
  // Addresses start at 0 for each kind of track, so three control tracks get 0, 1 and 2.
  for (int32_t a = 0; a < s.AnzNewControlTracks; ++a)
    hook.AddNewTrack(control, QStringLiteral("TControlSpurControl"), a);
  for (int32_t a = 0; a < s.AnzNewWaveTracks; ++a) {
    hook.AddNewTrack(control, QStringLiteral("TWaveSpurControl"), a);
    ProjektServicesHook().SetMutedForAddress(a, false);
  }
  // However many object tracks are wanted, there is one global track for them, added ahead of them
  // at address 0.
  if (s.AnzNewLumaVISOObjectTracks > 0)
    hook.AddNewTrack(control, QStringLiteral("TLumaVISOGlobalSpurControl"), 0);
  for (int32_t a = 0; a < s.AnzNewLumaVISOObjectTracks; ++a)
    hook.AddNewTrack(control, QStringLiteral("TLumaVISOObjectSpurControl"), a);
  IProjectTransportHook& transport = ProjectTransportHook();
  // The earlier setting is kept and put back after loading, so a caller that had already silenced
  // the message boxes still has them silenced.
  const bool quiet = transport.NoErrorMessageBoxes();
  transport.SetNoErrorMessageBoxes(true);
  hook.Settings_LoadValues(control, *FProjektDatei);
  transport.SetNoErrorMessageBoxes(quiet);
  // One minute, or 600,000,000 positions. It is also the shortest length CheckProjectLength
  // accepts for a project whose commands end at 0, so it stays as set.
  SetProjektLength(60'000 * PosPerMS);
  // Cancelling here only skips taking over the settings. The tracks stay and the new project is
  // finished all the same.
  if (hook.ProjectSettingsDialog(control)) {
    hook.Settings_Activate(control, false);
    hook.CopyFromGMM(control);
  }
  hook.ResetView(control, FProjektLength);
  hook.SetVisible(control, true);
  hook.Relayout(control);
  // Marks the new project as modified, so CloseQuery doesn't let it go as a clean one.
  SetFileDirty(true);
}

// ---- binary snapshots and undo services ----------------------------------------------------

bool TMehrSpurProjekt::SaveProjectToBinaryFile(TQMTFileStream& Datei, bool SetDirty, int32_t SaveMode,
                                               const QString& InfoStr) {
  // The leading colons pick the free function, which the member of the same name would otherwise
  // hide.
  return ::SaveProjectToBinaryFile(FCommandListManager, this, Datei, SetDirty, SaveMode, InfoStr);
}

bool TMehrSpurProjekt::LoadProjectFromBinaryFile(TQMTFileStream& Datei, const QString& InfoStr) {
  return ::LoadProjectFromBinaryFile(FCommandListManager, this, Datei, InfoStr);
}

void TMehrSpurProjekt::BeginRestoreServices() {
  // Each call needs a matching EndRestoreServices, which undoes the two steps in reverse order.
  // Without it the busy state and the hourglass remain.
  SetSystemBusy(true);
  ProjektServicesHook().PushHourglass();
}

void TMehrSpurProjekt::EndRestoreServices() {
  ProjektServicesHook().PopHourglass();
  SetSystemBusy(false);
}

// The operator sees what an undo or redo brought back.
void TMehrSpurProjekt::Zoom_Selected() { MainWindowHook().Zoom_SelectedAfterRestore(FCommandListManager); }
