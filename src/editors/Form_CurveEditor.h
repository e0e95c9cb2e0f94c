#pragma once
// The curve editor: a tool window with one tab per open curve file. Each tab shows the curve
// as a column graph with locator and marked area; the operator draws it with the mouse or
// reshapes the marked area (linear, cosine, smoothed, mirrored). Every change goes straight
// into the curve file, then the timeline tracks that paint curves are repainted. Main thread
// only.

#include "editors/CurveEditor_Component.h"
#include "ui/Form_Editor.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QLabel;
class QMimeData;
class QWidget;
class TCurve;
class TGlobalCurveManager;
class TORVPopupMenu;
class TQMTOpenDialog;
class TQMTSpeedButton;
class ICurveManagerHooks;
class QAction;
class QToolButton;

// Services of the main window and the timeline. The defaults: tool windows not locked, no
// timeline to repaint, no importer, and a missing curve file is not looked for (cancelled).
class ICurveEditorHooks {
 public:
  virtual ~ICurveEditorHooks() = default;
  virtual bool ToolWindowsLocked() { return false; }
  // Repaints the timeline tracks that paint curves (the PCOM and the object tracks).
  virtual void UpdateCurveTracks() {}
  // The importer of the older product generation's curves.
  virtual void ImportCX1Curves() {}
  // The missing-file dialog: the name to use (an existing file, or one to create); empty
  // when the user cancelled.
  virtual QString AskMissingFile(const QString& FileName, TQMTOpenDialog* OpenDialog, bool SearchTheFile) {
    return (void)FileName, (void)OpenDialog, (void)SearchTheFile, QString();
  }
};
// nullptr restores the defaults. The hooks object must outlive its use.
void SetCurveEditorHooks(ICurveEditorHooks* Hooks);

// The MIME type of a curve dragged from the editor; the data is the curve's name (UTF-8).
inline constexpr const char* CurveDragMimeType = "application/x-lumaviso-curve";

class TFormCurveEditor : public TForm_Editor {
  Q_OBJECT
 public:
  // The curves come from ACurveManager, which must outlive the window.
  explicit TFormCurveEditor(TGlobalCurveManager* ACurveManager, QWidget* AOwner = nullptr);
  ~TFormCurveEditor() override;

  // What the curve manager asks of the editor (message box, sheets, missing files); install
  // with SetCurveManagerHooks while this window lives.
  ICurveManagerHooks* CurveManagerHooks() const;

  void FormCreate(QObject* Sender) override;
  void FormClose(QObject* Sender, TCloseAction& Action) override;
  void FormDeactivate(QObject* Sender) override;
  // IdleTime in program-clock ms.
  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  // Only when every file is a ".CRV" file: each is opened through the curve manager.
  void ProcessDroppedFiles(const QStringList& FileNames, const QPoint& DropPoint) override;

  // The tab of DName for ACurve: a new one (returned), or the open one (selected, nullptr).
  TDateiSheet* Sheet_Open(const QString& DName, TCurve* ACurve);
  // The loaded curve of that name, if any.
  TDateiSheet* Sheet_Open(const QString& DName) override;
  // Refused (false) while the program runs and the active tab's curve is still in use.
  bool Close_ActiveSheet() override;
  bool AssignedCurveEditor(TCurveEditorComponent*& Component);
  // The curve of the active tab; nullptr when none.
  TCurve* ActiveCurve();

  // ---- handlers ----
  void ShowMenu();
  void Enable_EM_Normal();
  void Enable_EM_MouseDrawing();
  void Area_Create();
  void SpeedButton_LinearAreaClick();
  void SpeedButton_SinusAreaClick();
  void SpeedButton_SmoothAreaClick();
  void SpeedButton_MirrorClick();
  void Zoom_In();
  void Zoom_Out();
  void Zoom_All();
  void Zoom_Area();
  void Area_Unmark();
  void Area_All();
  void Area_ToStart();
  void Area_ToEnd();
  void AreaStart_ToLocator();
  void AreaStop_ToLocator();
  void PanelDisableGray_BeginCurveDraggingClick();
  void MI_CurveEditor_OpenCurveClick();
  void MI_CurveEditor_CloseClick();
  void MI_CurveEditor_CloseallClick();
  void Savecopyas1Click();
  void PopupMenu_CurveEditorPopup();
  void ImportCX1Curves();

  // The drag data of a curve (CurveDragMimeType and the name as text); nullptr without one.
  static QMimeData* CurveDragMimeData(const TCurve* Curve);

  int64_t NextIdleAction = 0;
  TCurveEditorComponent* CEC = nullptr;

  // ---- controls ----
  QWidget* ToolBar_Top = nullptr;
  TQMTSpeedButton* SpeedButton_Menu = nullptr;
  QToolButton* DropDownButton_ZoomFunctions = nullptr;
  QToolButton* DropDownButton_ScrollFunctions = nullptr;
  QToolButton* DropDownButton_AreaFunctions = nullptr;
  QToolButton* DropDownButton_EditFunctions = nullptr;
  TQMTSpeedButton* SpeedButton_EM_NormalMain = nullptr;
  QLabel* Label_ActualEditMode = nullptr;
  QWidget* PanelDisableGray_BeginCurveDragging = nullptr;

  QWidget* ToolBar_ZoomFunktionen = nullptr;
  QWidget* ToolBar_ScrollFunktionen = nullptr;
  QWidget* ToolBar_AreaFunktionen = nullptr;
  QWidget* ToolBar_EditFunktionen = nullptr;

  TQMTSpeedButton* SpeedButton_Bereich_unmarkieren = nullptr;
  TQMTSpeedButton* SpeedButton_Bereich_alles = nullptr;
  TQMTSpeedButton* SpeedButton_EM_MarkArea = nullptr;
  TQMTSpeedButton* SpeedButton_Bereich_Anfang = nullptr;
  TQMTSpeedButton* SpeedButton_Bereich_Ende = nullptr;
  TQMTSpeedButton* SpeedButton_BereichAnfang_Locator = nullptr;
  TQMTSpeedButton* SpeedButton_BereichEnde_Locator = nullptr;
  TQMTSpeedButton* SpeedButton_EM_Normal = nullptr;
  TQMTSpeedButton* SpeedButton_EM_MouseDrawing = nullptr;
  TQMTSpeedButton* SpeedButton_LinearArea = nullptr;
  TQMTSpeedButton* SpeedButton_SinusArea = nullptr;
  TQMTSpeedButton* SpeedButton_SmoothArea = nullptr;
  TQMTSpeedButton* SpeedButton_Mirror = nullptr;
  TQMTSpeedButton* SpeedButton_Locator = nullptr;
  TQMTSpeedButton* SpeedButton_AreaStart = nullptr;
  TQMTSpeedButton* SpeedButton_AreaSampleStop = nullptr;
  TQMTSpeedButton* SpeedButton_Anfang = nullptr;
  TQMTSpeedButton* SpeedButton_Ende = nullptr;
  TQMTSpeedButton* RepeatButton1 = nullptr;
  TQMTSpeedButton* RepeatButton2 = nullptr;
  TQMTSpeedButton* SpeedButton_Zoom_Bereich = nullptr;
  TQMTSpeedButton* SpeedButton_Zoom_alles = nullptr;

  TQMTOpenDialog* OpenDialog_CRV_Files = nullptr;
  TORVPopupMenu* PopupMenu_CurveEditor = nullptr;
  QAction* MI_CurveEditor_OpenCurve = nullptr;
  QAction* MI_CurveEditor_Close = nullptr;
  QAction* MI_CurveEditor_Closeall = nullptr;
  QAction* Savecopyas1 = nullptr;
  QAction* MI_ImportCX1Curves = nullptr;
  QAction* MI_Help = nullptr;
  QAction* MI_ZoomIn = nullptr;
  QAction* MI_ZoomOut = nullptr;

 protected:
  void changeEvent(QEvent* Event) override;

 private:
  class TCurveManagerLink;
  void CreateControls();
  void CreatePopupMenu();
  void UpdateToolbar();
  void UpdateTimeline();
  void ShowDropDownToolBar(QToolButton* Button, QWidget* ToolBar);
  // Zooms to W values around the locator, the area or the middle of the view.
  void ZoomTo(int64_t W);
  // The marked area within the curve's values, in order; false without an area or curve.
  bool AreaInCurve(TCurveEditorPanel* Panel, int32_t& From, int32_t& To);

  TGlobalCurveManager* FCurveManager = nullptr;
  std::unique_ptr<TCurveManagerLink> FCurveManagerHooks;
};
