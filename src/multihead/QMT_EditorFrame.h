#pragma once
// What the warp and mask editors' frames share: the preview window and the frame's own swap
// chain on the renderer's device, one paint (Prepare, draw, Present), the 10 ms autosave tick
// and its save window, and the guarded selection of a name in the name list.

#include "multihead/QMT_EditorPreviewWindow.h"

#include "platform/Win32_Types.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <algorithm>
#include <functional>
#include <memory>

class QComboBox;
class QWheelEvent;
class QTimer;
class TQMT_D3D_Renderer;
class TQMT_D3D12_Renderer_CommandManager;
class TQMT_ExtraWindowedSwapChain;

class TQMT_EditorFrame : public QWidget, public IQMT_EditorPreviewOwner {
 public:
  explicit TQMT_EditorFrame(QWidget* AOwner);
  ~TQMT_EditorFrame() override;

  TQMT_ExtraWindowedSwapChain* ExtraWindowedSwapChain() const { return FExtraWindowedSwapChain.get(); }
  TQMT_EditorPreviewWindow* PreviewWindow() const { return FPreview; }
  // One paint at the preview's next update, however many edits ask for it meanwhile: a drag
  // burst paints its latest state once instead of once per move.
  void RequestPaint() override;
  bool SavePending() const { return NeedsSavingTimer != 0; }
  // The program-clock time (low 32 bits) of the first unsaved change; 0 when none.
  uint32_t FirstUnsavedChange() const { return NeedsSavingTimer; }
  // Tests drive the autosave by hand.
  void StopAutosaveTimer();
  // The dialog's own wheel: a step about the pointer as the preview sees it.
  void WheelFromForm(QWheelEvent* Event);
  // One autosave tick at the program clock's NowMS (ms).
  virtual void AutosaveStep(int64_t NowMS) = 0;
  // The controls from the edited object's values (a focused edit keeps its text).
  virtual void Refresh() = 0;

  TMouseUpDownEdit *MouseUpDownEdit_View_Zoom = nullptr, *MouseUpDownEdit_View_XPos = nullptr,
                   *MouseUpDownEdit_View_YPos = nullptr;
  QCheckBox* CheckBox_Preview_EditorView = nullptr;
  QSlider *TrackBar_GridBrightness = nullptr, *TrackBar_ContentBrightness = nullptr;
  QPushButton *Button_CaptureContent = nullptr, *Button_EditorViewDefault = nullptr;

 protected:
  // The preview window inside its widget container, a child of Parent.
  QWidget* CreatePreview(QWidget* Parent);
  // A swap chain of R's device for the preview; none without a renderer.
  void AttachSwapChain(TQMT_D3D_Renderer* R);
  void DetachSwapChain();
  // Prepare, Draw on the swap chain's command manager, Present. A Draw answering S_FALSE (a step
  // not ready yet) asks for another paint. True when Draw succeeded.
  bool PaintWith(const std::function<HRESULT(TQMT_D3D12_Renderer_CommandManager*)>& Draw, const QString& LogTag);
  // Selects the entry equal to Name (case ignored), or none; the list's handler sees
  // FSelectName_Rekursion set meanwhile.
  void SelectNameIn(QComboBox* Box, const QString& Name);
  // Opens the save window at the first unsaved change.
  void MarkUnsaved();
  // 100 ms have passed since the first unsaved change.
  bool SaveDue(int64_t NowMS) const;
  // The dialog's modal loop ends with nothing left to edit.
  void CloseWindow();
  // Every value edge of the column: a change of an edit (StepsPixel 10) or a check box's click.
  virtual void ValueChanged(QObject* Sender) = 0;
  TMouseUpDownEdit* NewEdit(QWidget* Parent, const char* Name);
  QCheckBox* NewCheck(QWidget* Parent);
  // The 345-pixel settings column right of the preview; Col stacks its groups.
  QWidget* NewColumn(QHBoxLayout* Root, QVBoxLayout*& Col);

  // The "Editor view" group of an editor on objects of TConfig (warp or mask share the names):
  // zoom, pans and preview go through ValueChanged; brightness, capture and the default view
  // act here.
  template <class TConfig>
  void BuildEditorViewGroup(QWidget* Column, QVBoxLayout* Col, std::function<TConfig*()> Config, const char* GridCaption,
                            const char* ContentCaption, const char* DefaultCaption) {
    auto* view = new QGroupBox(QStringLiteral("Editor view"), Column);
    auto* vl = new QFormLayout(view);
    MouseUpDownEdit_View_Zoom = NewEdit(view, "MouseUpDownEdit_View_Zoom");
    MouseUpDownEdit_View_XPos = NewEdit(view, "MouseUpDownEdit_View_XPos");
    MouseUpDownEdit_View_YPos = NewEdit(view, "MouseUpDownEdit_View_YPos");
    vl->addRow(QStringLiteral("Zoom:"), MouseUpDownEdit_View_Zoom);
    vl->addRow(QStringLiteral("Panning X:"), MouseUpDownEdit_View_XPos);
    vl->addRow(QStringLiteral("Y:"), MouseUpDownEdit_View_YPos);
    CheckBox_Preview_EditorView = NewCheck(view);
    vl->addRow(QStringLiteral("Preview:"), CheckBox_Preview_EditorView);
    auto slider = [this, view, Config](bool Grid) {
      auto* s = new QSlider(Qt::Horizontal, view);
      s->setRange(0, 100);
      s->setPageStep(10);
      connect(s, &QSlider::valueChanged, this, [this, Config, Grid](int V) {
        TConfig* c = Config();
        if (!c || WithinAssignment) return;
        const float b = float(V) / 100;
        if (Grid)
          c->Editor_GridMaterial.Ambient = {b, b, b, 0};
        else
          c->Editor_ScreenMaterial.Ambient = c->Editor_ScreenMaterial.Diffuse = {b, b, b, 0};
        RequestPaint();
        Refresh();
      });
      return s;
    };
    TrackBar_GridBrightness = slider(true);
    TrackBar_ContentBrightness = slider(false);
    vl->addRow(QLatin1String(GridCaption), TrackBar_GridBrightness);
    vl->addRow(QLatin1String(ContentCaption), TrackBar_ContentBrightness);
    Button_CaptureContent = new QPushButton(QStringLiteral("C"), view);
    Button_CaptureContent->setToolTip(QStringLiteral("Capture actual frame from Screen/head"));
    connect(Button_CaptureContent, &QPushButton::clicked, this, [this, Config] {
      TConfig* c = Config();
      if (!c || WithinAssignment) return;
      c->Editor_ContentUpdateRequested = true;
      RequestPaint();
    });
    Button_EditorViewDefault = new QPushButton(QLatin1String(DefaultCaption), view);
    Button_EditorViewDefault->setToolTip(QStringLiteral("Reset to default editor-view"));
    connect(Button_EditorViewDefault, &QPushButton::clicked, this, [this, Config] {
      TConfig* c = Config();
      if (!c || WithinAssignment) return;
      c->SetEditorView_Zoom(1);
      c->SetEditorView_PanX(0);
      c->SetEditorView_PanY(0);
      RequestPaint();
      Refresh();
    });
    auto* vb = new QHBoxLayout;
    vb->addWidget(Button_CaptureContent);
    vb->addWidget(Button_EditorViewDefault);
    vl->addRow(vb);
    Col->addWidget(view);
  }
  // One wheel step zooms the editor view by 1.1 about the pointer: the point under it stays.
  template <class TConfig>
  void ZoomAboutPointer(TConfig& C, QPointF Pos, int Delta) {
    const float W = float(std::max(1, FPreview->width())), H = float(std::max(1, FPreview->height()));
    const float a = (float(Pos.x()) - W / 2) / W, b = (float(Pos.y()) - H / 2) / H;
    const float z = C.EditorView_Zoom();
    C.SetEditorView_PanX(C.EditorView_PanX() + a / z);
    C.SetEditorView_PanY(C.EditorView_PanY() + b / z);
    C.SetEditorView_Zoom(z * (Delta > 0 ? 1.1f : 1 / 1.1f));
    const float z2 = C.EditorView_Zoom();
    C.SetEditorView_PanX(C.EditorView_PanX() - a / z2);
    C.SetEditorView_PanY(C.EditorView_PanY() - b / z2);
    RequestPaint();
    Refresh();
  }
  // The group's values from TConfig's (unfocused edits only).
  template <class TConfig>
  void ShowEditorView(const TConfig& C) {
    for (const auto& [e, v] : {std::pair{MouseUpDownEdit_View_Zoom, C.EditorView_Zoom()},
                               std::pair{MouseUpDownEdit_View_XPos, C.EditorView_PanX()},
                               std::pair{MouseUpDownEdit_View_YPos, C.EditorView_PanY()}})
      if (!e->hasFocus()) e->SetText(QMT_EditorFixed(v));
    CheckBox_Preview_EditorView->setChecked(C.Preview_EditorView());
    TrackBar_GridBrightness->setValue(int(std::lround(C.Editor_GridMaterial.Ambient.r * 100)));
    TrackBar_ContentBrightness->setValue(int(std::lround(C.Editor_ScreenMaterial.Ambient.r * 100)));
  }

  // Sets a flag for a scope.
  struct TFlagScope {
    bool& Flag;
    explicit TFlagScope(bool& F) : Flag(F) { Flag = true; }
    ~TFlagScope() { Flag = false; }
  };

  bool FSelectName_Rekursion = false;
  bool WithinAssignment = false;
  uint32_t NeedsSavingTimer = 0;
  TQMT_EditorPreviewWindow* FPreview = nullptr;
  std::unique_ptr<TQMT_ExtraWindowedSwapChain> FExtraWindowedSwapChain;
  QTimer* Timer_Autosave = nullptr;
};
