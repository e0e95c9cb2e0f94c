#pragma once
// Services of higher subsystems that the command store and the track editing of commands need
// beyond the common hooks of CommandList_Manager_Hooks.h: the owning project document, the
// timeline's tracks and mouse state, the main window's switches and keys, the timed message box
// and class tests of higher subsystems. Each is a small interface with a neutral default; the
// owning subsystem installs its own at start-up, tests install fakes; Set...(nullptr) restores
// the default. The getters never return nullptr.

#include <QDateTime>
#include <QPoint>
#include <QString>

#include <cstdint>

#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Types.h"

class TCustomCommand;
class TCommandList;
class TCommandListmanager;
class QImage;

// ---- the owning project document (TMehrSpurProjekt) -------------------------------------
struct ICommandListManagerOwner {
  virtual ~ICommandListManagerOwner() = default;
  virtual QString ProjektDateiName() const { return QString(); }
  // The project is loading commands (FIsLoadingCommands).
  virtual bool IsLoadingCommands() const { return false; }
  // The project's EvFileDirtyChanged event, called with the store as sender.
  virtual void FileDirtyChanged(TCommandListmanager* /*Sender*/) {}
  // TUndo_Manager.Merken of the project.
  virtual void Undo_Merken(const QString& /*Description*/, bool /*IsBeforeAction*/, bool /*SetDirty*/,
                           bool /*SaveAsDeleted*/) {}
  // TUndo_Manager.DropPendingBefore of the project: the edit after the before snapshot did nothing.
  virtual void Undo_DropPending() {}
  virtual void CheckProjectLength(bool /*Forced*/) {}
};

// ---- the timeline's tracks, as the store and the commands' mouse editing use them --------

// Edit modes of the timeline; the first is the locked mode.
enum TSBMModus : int32_t { SBM_Locked, SBM_Normal, SBM_MarkArea };

// Mouse-editing state of one track, kept by the track and read and written by the commands.
struct TSpurControlMouseState {
  QPoint MausPos;
  QPoint MausPosOld;
  int32_t MausKeys = 0;  // bit 1 left button, bit 2 right button
  bool MausMoved = false;
  int64_t MausToCommandXOffset = 0;  // 100 ns
  int64_t DeltaX = 0;                // 100 ns
  int32_t DeltaY = 0;                // address steps
  int64_t oldStartZeit = 0;
  int64_t oldDauer = 0;
};

struct IStoreTimelineHook {
  virtual ~IStoreTimelineHook() = default;
  // The store's project is shown in a TMehrSpurControl.
  virtual bool HasMehrSpurControl(TCommandListmanager* /*Store*/) { return false; }
  virtual TSBMModus SpurBearbeitungsModus(TCommandListmanager* /*Store*/) { return SBM_Normal; }
  virtual QString Actual_DragDropFileName(TCommandListmanager* /*Store*/) { return QString(); }
  virtual TCustomSpurControl* ActualSpurControl(TCommandListmanager* /*Store*/) { return nullptr; }
  virtual TCustomSpurControl* TrackOfClassAndAddress(TCommandListmanager* /*Store*/,
                                                     TSpurControlClass /*SpurClass*/,
                                                     int32_t /*Address*/, bool /*CreateIfNotExist*/) {
    return nullptr;
  }
  // Nr -1: after the last track of the class; nullptr when the timeline adds none.
  virtual TCustomSpurControl* AddTrack(TCommandListmanager* /*Store*/, int32_t /*Nr*/,
                                       TSpurControlClass /*SpurClass*/, bool /*ScrollIn*/,
                                       bool /*EnableTrack*/) {
    return nullptr;
  }
  virtual void Enable_Track(TCustomSpurControl* /*Track*/, bool /*Value*/) {}
  // The tracks shown directly above and below a track, nullptr at the ends.
  virtual TCustomSpurControl* TrackAbove(TCustomSpurControl* /*Track*/) { return nullptr; }
  virtual TCustomSpurControl* TrackBelow(TCustomSpurControl* /*Track*/) { return nullptr; }
  virtual bool IsTimelineVisible(TCommandListmanager* /*Store*/) { return false; }
  virtual void SetTimelineVisible(TCommandListmanager* /*Store*/, bool /*Value*/) {}
  // Lays the track panel out again (the panel's resize handler).
  virtual void TrackPanelResize(TCommandListmanager* /*Store*/) {}
  // Class query MaxAddress of a track class (0 for the base track).
  virtual int32_t TrackClassMaxAddress(TSpurControlClass /*SpurClass*/) { return 0; }
  virtual TSpurControlClass TrackClass(TCustomSpurControl* /*Track*/) { return nullptr; }
  // The command lists a track shows for an address.
  virtual int32_t UsedCommandListCount(TCustomSpurControl* /*Track*/, int32_t /*Address*/) { return 0; }
  virtual TCommandList* UsedCommandList(TCustomSpurControl* /*Track*/, int32_t /*Index*/,
                                        int32_t /*Address*/) {
    return nullptr;
  }
  // The track's mouse-editing state; nullptr when Track is not a track control.
  virtual TSpurControlMouseState* MouseState(TCustomSpurControl* /*Track*/) { return nullptr; }
  virtual TMehrSpurmodus GetMehrSpurModus(TCustomSpurControl* /*Track*/) { return msmIdle; }
  virtual void SetMehrSpurModus(TCustomSpurControl* /*Track*/, TMehrSpurmodus /*Value*/) {}
  virtual void SetDefaultCursor(TCustomSpurControl* /*Track*/, int32_t /*Cursor*/) {}
  virtual void SetMausPosXToBasePos(TCustomSpurControl* /*Track*/, int64_t /*BasePos*/,
                                    bool /*MoveMouse*/) {}
  // The horizontal move since the last mouse position as a delta for the anchor BasePos,
  // snapped; true when the delta is not 0.
  virtual bool CalcDeltaX(TCustomSpurControl* /*Track*/, TCustomCommand* /*ACommand*/,
                          int64_t /*BasePos*/, int64_t& DeltaX, int64_t /*NewBasePos*/,
                          bool /*SnapExcludeSelected*/, bool /*SnapExcludeCommandsInProgress*/) {
    DeltaX = 0;
    return false;
  }
  // The timeline's image for a drag action, nullptr when it has none.
  virtual const QImage* DragActionImage(TCommandsInProgressAction /*Action*/) { return nullptr; }
};
void SetStoreTimelineHook(IStoreTimelineHook* Hook);
IStoreTimelineHook& StoreTimelineHook();

// ---- main window: modifier keys -----------------------------------------------------------
struct IStoreMainWindowHook {
  virtual ~IStoreMainWindowHook() = default;
  // Modifier keys held down now; the default reads the keyboard state.
  virtual bool ShiftDown();
  virtual bool CtrlDown();
  virtual bool AltDown();
};
void SetStoreMainWindowHook(IStoreMainWindowHook* Hook);
IStoreMainWindowHook& StoreMainWindowHook();

// ---- the rest: message box, class tests, media search -------------------------------------
struct IStoreServicesHook {
  virtual ~IStoreServicesHook() = default;
  // TORVDialogWithTimeOut.MessageBox; flags as the system's message box; 1 OK, 2 Cancel.
  // The default gives the default button's answer (the second with 0x100, else the first).
  virtual int32_t MessageBox(const QString& Text, const QString& Caption, int32_t Flags,
                             int32_t TimeOutMs);
  virtual bool IsLoadObjectCommand(const TCustomCommand* /*ACommand*/) { return false; }
  virtual bool IsPCOMCommand(const TCustomCommand* /*ACommand*/) { return false; }
  // The file cache's verdict on a used file (GetFileInfos, Update, FLastUpdate): changed on
  // disk, or updated after LastScan. The default compares the last write time with LastScan.
  virtual bool FileChangedSince(const QString& FileName, const QDateTime& LastScan);
  // Drive type of a folder's root, as the system names it: "UNKNOWN", "NOT EXISTING",
  // "REMOVABLE", "FIXED", "REMOTE", "CDROM", "RAM Disk". Only removable and fixed drives are
  // watched. The default asks the file system the folder lives on.
  virtual QString DriveTypeOfFolder(const QString& Folder);
};
void SetStoreServicesHook(IStoreServicesHook* Hook);
IStoreServicesHook& StoreServicesHook();
