#pragma once
// The output window "Screen": a tool window whose client area is the renderer's render window.
// It keeps the output's aspect ratio while sized, hides the cursor over the picture after a
// delay, shows its caption button bar from the hot corner for 2 s, and turns a right click with
// the left button held into play/pause. What it asks of the visual engine and the main window
// goes through IQMT_OutputWindowHost (neutral until they install theirs).

#include "ui/Form_ORV.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <atomic>
#include <cstdint>

class QAction;
class QLabel;
class QMenu;
class QWidget;
class QToolButton;
class QWindow;
class TQMT_D3D_Renderer;

struct IQMT_OutputWindowHost {
  virtual ~IQMT_OutputWindowHost() = default;
  // The visual engine: aspect kept in window mode, a project open, output enabled, the mouse
  // hiding delay (ms).
  virtual bool KeepAspectRatioInWindowMode() { return false; }
  virtual bool ProjectOpen() { return false; }
  virtual bool VisualOutputEnabled() { return true; }
  virtual int32_t MouseHidingDelayMS() { return 3000; }
  // The main window: starting up or closing; its screen-only update when the bar comes up.
  virtual bool MainWindowStartingOrClosing() { return false; }
  virtual void ScreenOnlyUpdate() {}
  // The visual engine: a window in the normal state has no border; the full-screen setting and
  // its switch; the output switched on or off.
  virtual bool NoBordersIfWindowed() { return false; }
  virtual bool FullScreenSetting() { return false; }
  virtual void SetFullScreen(bool /*Value*/) {}
  virtual void SetOutputEnabled(bool /*Value*/) {}
  // The main window: its "Screen" menu, copied into the window's context menu; its
  // "show only the screen" switch.
  virtual QList<QAction*> ScreenMenuActions() { return {}; }
  virtual void ScreenOnly() {}
  virtual bool ScreenOnlyChecked() { return false; }
  // The main window takes files dropped on the output (GlobalPos on the screen) as its own.
  virtual void ProcessDroppedFiles(const QStringList& /*FileNames*/, const QPoint& /*GlobalPos*/) {}
  // The transport: playing becomes paused, anything else playing.
  virtual void PlayPause();
  // The visual engine's operator tools: objects reloaded (not forced), every camera back to the
  // show, the active camera to its initial or its show position, a screenshot of the output
  // (default name, no size limit, no waiting), the antialiasing modes as items of Menu.
  virtual void ReloadObjects() {}
  virtual void EnableAllCameras() {}
  virtual void CameraToInitialPosition() {}
  virtual void CameraToShowPosition() {}
  virtual void MakeAScreenShot() {}
  virtual void BuildAntiAliasingModesMenu(QMenu* /*Menu*/) {}
  // The main window's menu of full-screen resolutions (nullptr: none).
  virtual QMenu* FullscreenResolutionsMenu() { return nullptr; }
  // The screen warps to choose from as items of Menu, then the screen warp's "Edit...".
  virtual void BuildAvailableWarpsMenu(QMenu* /*Menu*/) {}
  // The multi-head presets as items of Menu (one chosen becomes current, is saved and turns
  // multi-head on), then the windowed simulation and the preset manager.
  virtual void BuildMultiheadPresetsMenu(QMenu* /*Menu*/) {}
  // The current multi-head preset's name and description.
  virtual void CurrentMultiheadPreset(QString& /*Name*/, QString& /*Description*/) {}
  // The settings dialog on its colour management page.
  virtual void OpenColourManagement() {}
};
// nullptr restores the defaults. The object must outlive its use.
void SetOutputWindowHost(IQMT_OutputWindowHost* Host);
IQMT_OutputWindowHost* OutputWindowHost();

class TFormLumaVISOOutput;
// The program's output window while one exists (main thread).
extern std::atomic<TFormLumaVISOOutput*> FormLumaVISOOutput;

class TFormLumaVISOOutput : public TFormORV {
  Q_OBJECT
 public:
  explicit TFormLumaVISOOutput(TQMT_D3D_Renderer* Renderer, QWidget* AOwner = nullptr);
  ~TFormLumaVISOOutput() override;

  // Runs at most every 250 ms when called periodically (Sender given); at once without Sender.
  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  // The export's client size: the right edge stays, the renderer re-initialises.
  void SetClientWindowSize(int32_t aWidth, int32_t aHeight);
  // A controller's outer size: the window stays inside it, with the output's ratio where it is
  // kept (the side that would stand out follows the other).
  void SetOuterSizeWithin(int32_t aWidth, int32_t aHeight);
  // The output's aspect ratio for sizing (0: not kept).
  double KeptAspectRatio() const;
  // The dragged window rectangle corrected to the ratio; Horizontal when a left/right edge or
  // a corner is dragged; the side that moves is the one on the cursor's side of the centre.
  static QRect AspectKeptRect(QRect Rect, bool Horizontal, QPoint Cursor, double Ratio, int32_t BorderWidth,
                              int32_t BorderHeight, const QRect& Area);
  void CheckCursorVisibility(bool ForceVisible);
  // Topmost without taking the focus. On xcb a changed stays-on-top flag makes Qt build the
  // top-level anew at its next show, which leaves the embedded render window behind, so the
  // state goes to the window manager directly and the flags stay as they are.
  void StayOnTopWithoutActivation();
  // Back to the normal stacking, the same way.
  void EndStayOnTop();
  bool StaysOnTop() const { return FStayOnTop; }

  bool WndProc(QEvent* Message) override;
  void ProcessDroppedFiles(const QStringList& FileNames, const QPoint& DropPoint) override;

  // The caption-bar and menu handlers.
  void MI_SwapFullscreenClick();
  void MI_InformationsClick();
  // Pressed while the screen warp is on; usable only outside multi-head mode.
  void UpdateGlobalWarpButton();
  // Captioned with the heads this PC shows ("All" or their numbers), pressed while some are chosen.
  void UpdateHeadsToShowButton();
  void QMTSpeedButton_HeadNrOfMultiheadToSimClick();
  void MI_EnablelumaVISOClick();
  void MI_MaximizedClick();
  void QMTSpeedButton_ScreenOnlyClick();
  void MI_RefreshClick();
  void CameraToInitialPosition();
  void CameraToShowPosition();
  void MI_EnableAllCamerasClick();
  void MakeAScreenShot();
  // The popups at the cursor; the menu shown (nullptr: none).
  QMenu* QMTSpeedButton_Select_AntiAliasingModeClick();
  QMenu* QMTSpeedButton_GlobalWarp_SelectClick();
  QMenu* QMTSpeedButton_SelectFullscreenResolutionClick();
  QMenu* QMTSpeedButton_RefreshRateClick();
  // Multi-head on or off, not for a preset the LAN-group server drives nor while the output is off.
  void Toggle_MultiheadMode();
  QMenu* QMTSpeedButton_Select_MultiheadModeClick();
  void QMTSpeedButton_SimulateMultiheadInWindowedModeClick();
  void QMTSpeedButton_ScreenSettingsDialogClick();
  // The multi-head buttons and the refresh rate's caption, as the idle step keeps them.
  void UpdateMultiheadButtons();
  void UpdateRefreshRateButton();
  // Edge sizing of the window in the normal state (screen coordinates of the cursor).
  void FormMouseMove(QPoint Cursor, Qt::MouseButtons Held);
  // The rectangle an edge drag gives: the active edges follow the cursor's movement, the
  // output's ratio (0: free) fixes the other side, and the result stays inside Area.
  static QRect EdgeSizedRect(QRect Rect, QPoint Delta, bool Left, bool Right, bool Top, bool Bottom, double Ratio,
                             QPoint Cursor, const QRect& Area);
  QMenu* PopupContextMenu(QPoint At);
  // Mouse-look while camera control is on and the left button is held: the camera turns with the
  // cursor, which stays hidden at its place. True when the move was taken.
  bool MouseLook(QPoint Cursor, Qt::MouseButtons Held);
  // The move button's mouse: press, move and release (screen coordinates of the cursor).
  void MoveWindowButtonMouse(QEvent::Type Type, Qt::MouseButton Button, QPoint Cursor);

  int32_t FIdleStepsRun = 0;  // steps that passed the 250 ms gate
  int64_t NextIdleTime = 0, Next_CaptionButtonsHideTime = 0, WindowActivationTime = 0, NextMouseHidingtime = 0;
  bool LeftMouseButtonDown = false, RightMouseButtonDown = false, CursorHidden = false, mCursorHidden = false;
  bool SizingWindow = false, CanSize_Left = false, CanSize_Width = false, CanSize_Top = false, CanSize_Height = false;
  bool MovingWindow = false;
  QPoint CP, OldMausPos, Oldmp, mp;
  QRect FWindowed_BoundsRect;
  QWidget* CaptionButtons = nullptr;
  QToolButton* QMTSpeedButton_ToggleInfos = nullptr;
  QToolButton* QMTSpeedButton_ScreenOnly = nullptr;
  QToolButton* QMTSpeedButton_MoveWindow = nullptr;
  QToolButton* QMTSpeedButton_Fullscreen = nullptr;
  QToolButton* QMTSpeedButton_SelectFullscreenResolution = nullptr;
  QToolButton* QMTSpeedButton_AntiAliasing_Enabled = nullptr;
  QToolButton* QMTSpeedButton_HeadNrOfMultiheadToSim = nullptr;  // the heads this PC shows
  QToolButton* QMTSpeedButton_GlobalWarp_Enable = nullptr;  // the screen warp on or off
  QToolButton* QMTSpeedButton_GlobalWarp_Select = nullptr;  // which screen warp, and its editor
  QToolButton* QMTSpeedButton_RefreshRate = nullptr;  // the full-screen mode's refresh rate
  QToolButton* QMTSpeedButton_ScreenSettingsDialog = nullptr;
  QToolButton* QMTSpeedButton_EnableMultiheadMode = nullptr;
  QToolButton* QMTSpeedButton_Select_MultiheadMode = nullptr;
  QToolButton* QMTSpeedButton_SimulateMultiheadInWindowedMode = nullptr;
  QMenu* PopupMenu_lumaVISO_MultiheadPresets = nullptr;
  QMenu* PopupMenu_FullscreenRefreshrates = nullptr;
  QMenu* PopupMenu_lumaVISO_AvailableWarps = nullptr;
  QMenu* PopupMenu_lumaVISO_AntiAliasingModes = nullptr;
  QLabel* Panel_EnableScreen = nullptr;
  QPointer<QMenu> VTHeaderPopupMenu_Screen_FromMainForm;

 protected:
  void changeEvent(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TQMT_D3D_Renderer* FRenderer;
  QWidget* FContainer = nullptr;
  QPointer<QWindow> FEmbeddedWindow;
  QPointer<QObject> FRendererLife;
  bool FOwnsRenderWindow = false;  // made here because the renderer had none
  bool FSizingGuard = false;
  bool FStayOnTop = false;  // asked of the window manager; Qt's flag is left alone
  QSize FLastSize;
};
