#pragma once
// The project tabs of the main window: each open project document is one TDateiSheet of the
// window's page control holding the document's timeline. The project list reaches the window
// through IProjektServicesHook; the wiring installs the forwarders of
// InstallMainWindowProjectHooks, which answer neutrally while no main window exists.
// Kept apart from the window's own header: the transport's headers and the timeline's do not
// go into one unit. Main thread only.

#include "project/MehrSpurProjekt_Hooks.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QWidget;
class TForm_Editor;
class TDateiSheet;
class TMehrSpurControl;
class TMehrSpurProjekt;

// What the tabs ask of the window they live in.
struct TMehrspurEditorProjekteHost {
  std::function<bool()> MainWindowVisible;
  std::function<bool()> ForcedExitPending;
  // The tab-opening flag of the main loop.
  std::function<void(bool)> SetProjectOpening;
  // The placeholder tab is taken away by the first opened project.
  std::function<void()> HideNoProjectTab;
  // The history list changed: its menus are rebuilt.
  std::function<void()> HistoryChanged;
  // The active timeline's locator or area moved (positions); the locator set with a right click
  // toggles playback.
  std::function<void(int64_t)> LocatorChanged;
  std::function<void(int64_t, int64_t)> AreaChanged;
  std::function<void()> LocatorRightClicked;
  // The locator moved by the mouse (position; true while the button still holds it).
  std::function<void(int64_t, bool)> LocatorMovedByMouse;
  // The active timeline's edit mode changed.
  std::function<void()> EditModeChanged;
  // A tab's current command changed (any tab: the Y-fine label reads the active one's).
  std::function<void()> ActualCommandChanged;
  // A project was opened or saved under this name: the open dialog starts there next time.
  std::function<void(const QString&)> ProjectFileUsed;
};

class TMehrspurEditorProjekte : public IProjektServicesHook {
 public:
  TMehrspurEditorProjekte(TForm_Editor& Window, TMehrspurEditorProjekteHost Host);
  ~TMehrspurEditorProjekte() override;

  // The tabs of the main window while it exists; nullptr before and after.
  static TMehrspurEditorProjekte* Current();

  // The timeline of the active tab, or nullptr; remembered in PMehrSpurControl.
  TMehrSpurControl* AssignedMehrSpurControl() const;
  TMehrSpurProjekt* ActiveProjekt() const;
  TMehrSpurProjekt* ProjektOfSheet(TDateiSheet* Sheet) const;
  TMehrSpurControl* TimelineOfSheet(TDateiSheet* Sheet) const;

  // An existing project, wave or curve file: what a drop or a handed-over text opens.
  static bool IsOpenableFile(const QString& aFileName);
  // A project file found (searched, not created) through the project list; a curve file into
  // the curve list; a wave file is logged. False for every other text.
  bool OpenRemoteFile(const QString& Text);
  // Get_MehrSpurProjektDatei without search, creating a missing file.
  bool OpenProjectFile(const QString& FileName);
  // A history entry: searched for, created when missing.
  bool OpenHistoryFile(const QString& FileName);
  // Dropped files (GlobalPos on the screen): projects, wave and curve files open; anything else
  // goes to the track under the drop point of an unlocked timeline.
  void DropFiles(const QStringList& FileNames, const QPoint& GlobalPos);
  // The active project under a new name (asks before overwriting); false leaves it as it was.
  bool RenameActiveProject(const QString& NewName);
  // Clears the active project's undo steps.
  void ResetActiveUndo();
  // The active project's file name, empty without one.
  QString ActiveFileName() const;
  // True when saved; the title follows the modified flag.
  bool SaveActiveProject();
  // The active timeline's share of the main loop.
  void Timeline_IdleAction(int64_t IdleTime);
  void Timeline_SetLocator(int64_t Position);
  bool ActiveProjektModified() const;
  // ESC with nothing else to do: the active timeline goes back to normal editing (a locked one
  // stays locked).
  void Timeline_ResetEditMode();
  // The project being left keeps the transport's latest settings.
  void CopyActiveFromGMM();
  // The wheel over the active timeline (global position): Distance already clamped; none
  // scrolls the tracks by Distance / 3, Shift moves the view, Ctrl zooms. False elsewhere.
  bool Timeline_MouseWheel(const QPoint& GlobalPos, int32_t Distance, Qt::KeyboardModifiers Modifiers);
  // Every tab freed without asking (the window goes).
  void FreeAllSheets();
  // The tab caption's suffix of the active document: "[Modified]" while it is dirty.
  QString TitleSuffix() const;

  // At most 10 names, oldest first; a name added again moves to the end.
  void AddToProjectHistory(const QString& FileName);
  const QStringList& ProjectHistoryList() const { return FProjectHistoryList; }
  void ReadProjectHistory();
  void WriteProjectHistory() const;

  // ---- IProjektServicesHook ----
  bool IsMainWindowVisible() override;
  bool ForcedExitPending() override;
  bool IsModalLoopActive() override;
  void CloseSheetOfFile(const QString& FileName) override;
  // The tab of FileName becomes the active one and closes as the operator closes it (logged);
  // false when no such tab is open or it stayed.
  bool CloseProjectOfFile(const QString& FileName);
  bool Rename_Sheet(TMehrSpurProjekt* Projekt, const QString& NewName) override;
  bool SelectDatei(const QString& FileName) override;
  void Sheet_Open(const QString& FileName) override;

 private:
  TForm_Editor& FWindow;
  TMehrspurEditorProjekteHost FHost;
  QStringList FProjectHistoryList;
  // The timeline last handed out; gone with its tab.
  mutable QPointer<TMehrSpurControl> PMehrSpurControl;
};

// Installed by the wiring: the project list's services and the store's message box (the timed
// box).
void InstallMainWindowProjectHooks();
void RemoveMainWindowProjectHooks();
