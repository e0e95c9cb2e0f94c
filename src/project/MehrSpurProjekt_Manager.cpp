/*
 * Turns a file name into an open project document and moves selected commands between documents
 * through a macro file. Opening restores an interrupted save, looks through the open documents,
 * asks about a file that is not found, has the main window open it and then looks through the list
 * again to get the document. Access_CS guards the walks over FDataFiles, and a counter turns away
 * an opening that starts while another runs. Copy writes through SaveMacro and paste reads through
 * LoadMacro; whether something can be pasted depends on the macro file being there.
 */
#include "project/MehrSpurProjekt_Manager.h"
#include "core/Global_StartupManager_State.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "project/Undo_Step.h"

#include <QFile>

#include <algorithm>
#include <exception>

namespace {

// Null until the create function has run and again after the free function, so callers of the
// accessor have to expect nullptr at the start and end of the program.
TGlobalMehrspurProjektDateiManager* gInstance = nullptr;

TDataFile* CreateMehrSpurProjekt(TDataFileList* AOwner) { return new TMehrSpurProjekt(AOwner); }

// Counters raised for a scope and lowered on every way out.
struct TRaise {
  // The atomic fetch_add returns the value before the increment, so of several nested or parallel
  // callers just the one that found 0 gets WasZero.
  explicit TRaise(std::atomic<int32_t>& C) : Counter(C), WasZero(C.fetch_add(1) == 0) {}
  ~TRaise() { --Counter; }
  std::atomic<int32_t>& Counter;
  bool WasZero;
};

}  // namespace

TGlobalMehrspurProjektDateiManager* GlobalMehrspurProjektDateiManager() { return gInstance; }

void CreateGlobalMehrspurProjektDateiManager() {
  if (!gInstance) gInstance = new TGlobalMehrspurProjektDateiManager();
}

void FreeGlobalMehrspurProjektDateiManager() { FreeAndNilLogged(gInstance); }

TGlobalMehrspurProjektDateiManager::TGlobalMehrspurProjektDateiManager() {
  DataFileClass = CreateMehrSpurProjekt;
}

// Removes the clipboard file, so copied commands do not outlive the manager. The list is emptied
// here because the base class destructor runs next and would otherwise still see the documents.
TGlobalMehrspurProjektDateiManager::~TGlobalMehrspurProjektDateiManager() {
  ClearClipboard();
  std::scoped_lock lock(Access_CS);
  // The documents belong to their tabs; they must not reach back into a freed list.
  for (TDataFile* d : FDataFiles)
    if (auto* p = dynamic_cast<TMehrSpurProjekt*>(d)) p->ForgetOwnerList();
  FDataFiles.clear();
}

// A macro ending must match exactly, while a project ending may be just a part of the extension,
// case ignored in both. Empty endings in the table are skipped because every string contains the
// empty one, and any file would pass.
bool TGlobalMehrspurProjektDateiManager::IsMyFileType(const QString& FileName) const {
  const QString ext = ExtractFileExtEx(FileName);
  if (ext.isEmpty()) return false;
  if (SameTextCI(ext, FileType_ORV_Macro.Ending)) return true;
  const QString upper = ext.toUpper();
  for (const TFileTypeDescr& row : OpenableFileTypes)
    if (row.Attributes.Contains(ftaIsProject) && !row.Ending.isEmpty() &&
        upper.contains(row.Ending.toUpper()))
      return true;
  return false;
}

TMehrSpurProjekt* TGlobalMehrspurProjektDateiManager::Get_MehrSpurProjektDatei(const QString& DateiName,
                                                                               bool SearchTheFile,
                                                                               bool CreateTheFile,
                                                                               bool SearchDUDEVOMode,
                                                                               bool* WasOpenedWithThisCall) {
  const int64_t start = GetGlobalMSecClock();
  TMehrSpurProjekt* result = nullptr;
  // Raised before the check and lowered by the destructor, so the refusing return below also
  // leaves the counter balanced. A refused call does not touch WasOpenedWithThisCall.
  TRaise nesting(Get_MehrSpurProjektDatei_Rekursion);
  IProjektServicesHook& services = ProjektServicesHook();
  if (!nesting.WasZero || ProgramClosing.load() || services.IsModalLoopActive()) return nullptr;

  IProjectTransportHook& transport = ProjectTransportHook();
  QString name = DateiName;
  // The loading flag, the busy state and the search mode are counted or switched by hand and taken
  // back after the catch. That is why exceptions are logged there and not passed on.
  transport.RaiseIsProjectLoading(true);
  CommandListManagerLog(QStringLiteral("Opening project [") + DateiName + QStringLiteral("]..."));
  SetSystemBusy(true);
  if (WasOpenedWithThisCall) *WasOpenedWithThisCall = false;
  if (!SearchDUDEVOMode) services.SearchDUDEVOMode_Disable(true);
  try {
    bool failed = false;
    // Has to come before the search: it may rename a backup to this very name, and the file is
    // then found like any other.
    TMehrSpurProjekt::RestoreInterruptedSave(name);
    for (;;) {
      services.SetFirstSearchPath(name);
      services.ClearCanceledFilesList();
      if (SearchTheFile && !FileExistsEx(name)) {
        const QString found = services.SearchFile(name, SearchDUDEVOMode);
        if (!found.isEmpty()) name = found;
      }
      result = OpenedProjekt(name);
      // The loop ends here when the document is open, the file exists or no search was wanted. It
      // turns again when the dialog was accepted and the file exists by then, so that an already
      // open document is noticed.
      if (result || !SearchTheFile || FileExistsEx(name)) break;
      if (!services.IsMainWindowVisible() || !services.FileNotFoundDLG(name, CreateTheFile, SearchTheFile)) {
        failed = true;
        break;
      }
      // The dialog was accepted but there is still no file. This is not a failure: with
      // CreateTheFile set, the step below goes on to open the name as a new project.
      if (!FileExistsEx(name)) break;
    }
    if (!failed) {
      if (!ProgramClosing.load()) transport.SetStatusStopped();
      services.BeginGlobalFreezeScreenIfEnabled();
      // Waits up to 10 seconds for the playback lock. Without it nothing is opened, and the result
      // stays what the lookup in the loop gave.
      if (const TPlaybackLockScope playback(transport, 10'000); playback) {
        if (!services.SelectDatei(name) && (CreateTheFile || FileExistsEx(name))) {
          services.Sheet_Open(name);
          // Sheet_Open is called without using a result, so success is read from the list: the
          // opening worked if a document of that name is now in it.
          result = OpenedProjekt(name);
          if (result && WasOpenedWithThisCall) *WasOpenedWithThisCall = true;
        }
      }
      if (!ProgramClosing.load()) transport.SetStatusPaused();
    }
  } catch (const std::exception& e) {
    CommandListManagerLog(QStringLiteral("TGlobalMehrspurProjektDateiManager.Get_MehrSpurProjektDatei(") +
                          DateiName + QStringLiteral(") exception: ") + QString::fromUtf8(e.what()));
  }
  if (!SearchDUDEVOMode) services.SearchDUDEVOMode_Disable(false);
  SetSystemBusy(false);
  if (result)
    CommandListManagerLog(QStringLiteral("Opening project OK [") + name + QStringLiteral("] (in ") +
                          transport.MSToTimeStr(GetGlobalMSecClock() - start) + QStringLiteral(")"));
  else
    CommandListManagerLog(QStringLiteral("Opening project FAILED [") + name + QStringLiteral("]"));
  transport.RaiseIsProjectLoading(false);
  return result;
}

// The lock covers the search but not the use of the returned pointer. Nothing here keeps the
// document from being closed afterwards.
TMehrSpurProjekt* TGlobalMehrspurProjektDateiManager::OpenedProjekt(const QString& FullName) const {
  std::scoped_lock lock(Access_CS);
  for (TDataFile* d : FDataFiles) {
    auto* p = dynamic_cast<TMehrSpurProjekt*>(d);
    if (p && p->GetProjektDateiName().compare(FullName, Qt::CaseInsensitive) == 0) return p;
  }
  return nullptr;
}

std::vector<TMehrSpurProjekt*> TGlobalMehrspurProjektDateiManager::OpenProjekte() const {
  std::vector<TMehrSpurProjekt*> out;
  {
    std::scoped_lock lock(Access_CS);
    for (TDataFile* d : FDataFiles)
      if (auto* p = dynamic_cast<TMehrSpurProjekt*>(d)) out.push_back(p);
  }
  // Asked outside the list's lock: the transport takes its own.
  IProjectTransportHook& transport = ProjectTransportHook();
  const auto current = std::find_if(out.begin(), out.end(), [&](TMehrSpurProjekt* p) { return transport.IsCurrentProject(p); });
  // Moves the current project to the front and keeps the order of the others: A, B, C with C
  // current becomes C, A, B.
  if (current != out.end()) std::rotate(out.begin(), current, current + 1);
  return out;
}

// DateiName is input and output: it is replaced by the full name on a hit and left alone
// otherwise. With two open files of the same name in different folders, the first in the list
// wins.
bool TGlobalMehrspurProjektDateiManager::IsProjectNameOpened(QString& DateiName) const {
  QString key = ExtractFileNameEx(DateiName);
  if (key.isEmpty()) key = DateiName;
  if (key.isEmpty()) return false;
  std::scoped_lock lock(Access_CS);
  for (TDataFile* d : FDataFiles) {
    auto* p = dynamic_cast<TMehrSpurProjekt*>(d);
    if (!p) continue;
    const QString full = p->GetProjektDateiName();
    if (ExtractFileNameEx(full).compare(key, Qt::CaseInsensitive) == 0) {
      DateiName = full;
      return true;
    }
  }
  return false;
}

// ---- the command clipboard -----------------------------------------------------------------

bool TGlobalMehrspurProjektDateiManager::CanClear() const { return FileExistsEx(ClipboardMacroFileName()); }

void TGlobalMehrspurProjektDateiManager::ClearClipboard() {
  const QString file = ClipboardMacroFileName();
  if (!file.isEmpty() && FileExistsEx(file) && !QFile::remove(file))
    CommandListManagerLog(QStringLiteral("ClearClipboard: [") + file + QStringLiteral("] not deleted"));
}

bool TGlobalMehrspurProjektDateiManager::CanCopy(TMehrSpurProjekt* MehrSpurProjekt) const {
  return MehrSpurProjekt && MehrSpurProjekt->CommandListManager()->SelectedCommandsCount() > 0;
}

// Tests that the macro file exists, not what is in it. An unusable file shows up later as a false
// result from LoadMacro.
bool TGlobalMehrspurProjektDateiManager::CanPaste(TMehrSpurProjekt* MehrSpurProjekt) const {
  return MehrSpurProjekt && CanClear();
}

bool TGlobalMehrspurProjektDateiManager::CopySelectedCommandsToClipboard(TMehrSpurProjekt* MehrSpurProjekt) {
  if (!CanCopy(MehrSpurProjekt)) return false;
  CommandListManagerLog(QStringLiteral("copying selected commands to clipboard..."));
  const bool result = MehrSpurProjekt->SaveMacro(ClipboardMacroFileName());
  CommandListManagerLog(QStringLiteral("copying selected commands to clipboard...OK"));
  return result;
}

bool TGlobalMehrspurProjektDateiManager::CutSelectedCommandsToClipboard(TMehrSpurProjekt* MehrSpurProjekt) {
  const bool result = CopySelectedCommandsToClipboard(MehrSpurProjekt);
  // Deletes after the copy was read back successfully, since the macro file is then the place the
  // commands can be pasted from. A true result also implies a non-null project, because CanCopy
  // has tested it.
  if (result) MehrSpurProjekt->CommandListManager()->DeleteAllSelected(false, true);
  return result;
}

bool TGlobalMehrspurProjektDateiManager::PasteCommandsFromClipboard(TMehrSpurProjekt* MehrSpurProjekt,
                                                                    int64_t Dest_Position,
                                                                    int32_t Dest_Address,
                                                                    TCustomSpurControl* Dest_Track) {
  if (!CanPaste(MehrSpurProjekt)) return false;
  CommandListManagerLog(QStringLiteral("pasting selected commands from clipboard..."));
  // The undo step that follows is made whatever the result: a macro with some unusable commands
  // returns false, yet the others are already in the project.
  const bool result =
      MehrSpurProjekt->LoadMacro(ClipboardMacroFileName(), Dest_Position, Dest_Address, Dest_Track, false,
                                 ProjektServicesHook().Action_Modes_AbsoluteConnection());
  {
    // Both snapshots after the paste: the before one records the pasted (selected) commands as
    // not there.
    TUndoStep step(MehrSpurProjekt, QStringLiteral("Paste clipboard"), true);
  }
  return result;
}
