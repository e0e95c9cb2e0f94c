/*
 * Runs the preview, the painting and the autosave clock for an editor, while the derived class
 * supplies the drawing, the saving and the reaction to changed values. CreatePreview has to come
 * before AttachSwapChain, which uses the preview window. Edits then call RequestPaint and
 * MarkUnsaved, and the timer's ticks let the derived class ask SaveDue whether to save.
 */
#include "multihead/QMT_EditorFrame.h"

#include "multihead/QMT_ExtraWindowedSwapChain.h"

#include "core/Globale_Definitionen_Clock.h"
#include "playback/MainWindowLog.h"

#include <QComboBox>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <exception>

namespace {
constexpr uint32_t kSaveDelayMS = 100;
}

TQMT_EditorFrame::TQMT_EditorFrame(QWidget* AOwner) : QWidget(AOwner) {
  Timer_Autosave = new QTimer(this);
  Timer_Autosave->setInterval(10);
  // AutosaveStep is pure virtual here. The timeout comes from the event loop and not from within
  // this constructor, so the call finds the derived class's version.
  connect(Timer_Autosave, &QTimer::timeout, this, [this] { AutosaveStep(GetGlobalMSecClock()); });
  Timer_Autosave->start();
}

TQMT_EditorFrame::~TQMT_EditorFrame() { FExtraWindowedSwapChain.reset(); }

QWidget* TQMT_EditorFrame::CreatePreview(QWidget* Parent) {
  FPreview = new TQMT_EditorPreviewWindow(this);
  // The container takes ownership of the window, so FPreview is not deleted by this class.
  return QWidget::createWindowContainer(FPreview, Parent);
}

void TQMT_EditorFrame::AttachSwapChain(TQMT_D3D_Renderer* R) {
  // The old swap chain is released before another is made for the same window.
  FExtraWindowedSwapChain.reset();
  if (!R) return;
  FExtraWindowedSwapChain = std::make_unique<TQMT_ExtraWindowedSwapChain>(R, FPreview);
  // The panel gets its surface before it is shown, so the first paint need not remake it.
  if (!FPreview->isVisible()) FExtraWindowedSwapChain->EnsureWindowSurface();
}

void TQMT_EditorFrame::DetachSwapChain() { FExtraWindowedSwapChain.reset(); }

void TQMT_EditorFrame::RequestPaint() {
  if (FPreview && FPreview->isExposed() && isVisible()) FPreview->requestUpdate();
}

bool TQMT_EditorFrame::PaintWith(const std::function<HRESULT(TQMT_D3D12_Renderer_CommandManager*)>& Draw,
                                 const QString& LogTag) {
  // A closed editor paints nothing, whatever a burst of edits left asked for.
  if (!FExtraWindowedSwapChain || !FPreview->isExposed() || !isVisible()) return false;
  TQMT_ExtraWindowedSwapChain& sc = *FExtraWindowedSwapChain;
  if (FAILED(sc.Prepare(true))) return false;
  // Stays a failure if Draw throws. Present still runs then, so each successful Prepare is
  // followed by one.
  HRESULT hr = E_FAIL;
  try {
    hr = Draw(sc.CommandManager());
  } catch (const std::exception& e) {
    MainWindowLog(QStringLiteral("Editor paint: ") + QString::fromUtf8(e.what()), true, LogTag, false);
  }
  sc.Present();
  // S_FALSE counts as success, so the result is still true. Passing this as context cancels the
  // delayed call if the frame is destroyed first.
  if (hr == S_FALSE) QTimer::singleShot(50, this, [this] { RequestPaint(); });
  return SUCCEEDED(hr);
}

void TQMT_EditorFrame::SelectNameIn(QComboBox* Box, const QString& Name) {
  // Changing the index can run the list's handler, which may call back into this method; the flag
  // ends that loop.
  if (FSelectName_Rekursion) return;
  TFlagScope scope(FSelectName_Rekursion);
  int found = -1;
  for (int i = 0; i < Box->count() && found < 0; ++i)
    if (Box->itemText(i).compare(Name, Qt::CaseInsensitive) == 0) found = i;
  Box->setCurrentIndex(found);
}

void TQMT_EditorFrame::StopAutosaveTimer() { Timer_Autosave->stop(); }

void TQMT_EditorFrame::WheelFromForm(QWheelEvent* Event) {
  QWheelEvent mapped(FPreview->mapFromGlobal(Event->globalPosition()), Event->globalPosition(), Event->pixelDelta(),
                     Event->angleDelta(), Event->buttons(), Event->modifiers(), Event->phase(), Event->inverted());
  PreviewWheel(&mapped);
  Event->accept();
}

void TQMT_EditorFrame::MarkUnsaved() {
  // 0 means nothing is pending, so a clock value of 0 is stored as 1. Later edits do not move the
  // time, so a long drag cannot put off saving.
  if (NeedsSavingTimer == 0) NeedsSavingTimer = std::max<uint32_t>(1, uint32_t(GetGlobalMSecClock()));
}

bool TQMT_EditorFrame::SaveDue(int64_t NowMS) const {
  // Unsigned subtraction stays right when the 32-bit clock wraps: from 4294967290 to 94 is 100 ms,
  // which is due.
  return NeedsSavingTimer != 0 && uint32_t(NowMS) - NeedsSavingTimer >= kSaveDelayMS;
}

TMouseUpDownEdit* TQMT_EditorFrame::NewEdit(QWidget* Parent, const char* Name) {
  auto* e = new TMouseUpDownEdit(Parent);
  e->setObjectName(QLatin1String(Name));
  e->StepsPixel = 10;
  e->OnChange = [this, e](QObject*) { ValueChanged(e); };
  return e;
}

QCheckBox* TQMT_EditorFrame::NewCheck(QWidget* Parent) {
  auto* c = new QCheckBox(Parent);
  // Uses clicked, which setChecked does not emit, so refreshing the box from the program is not
  // taken for an edit.
  connect(c, &QCheckBox::clicked, this, [this, c] { ValueChanged(c); });
  return c;
}

QWidget* TQMT_EditorFrame::NewColumn(QHBoxLayout* Root, QVBoxLayout*& Col) {
  auto* column = new QWidget(this);
  column->setObjectName(QStringLiteral("QMT_TransparentPanel_Left"));
  column->setFixedWidth(345);
  Col = new QVBoxLayout(column);
  Root->addWidget(column);
  return column;
}

void TQMT_EditorFrame::CloseWindow() {
  // A frame that is its own top-level window is left visible; otherwise the surrounding dialog is
  // hidden, which ends its modal loop.
  if (QWidget* w = window(); w && w != this) w->hide();
}
