/*
 * Shows one editor per head of a preset, stacked in a column inside a scroll area. Assigning a
 * preset matches the number of editors to its heads and hands each editor its head's
 * configuration; the change flags are then gathered from or passed on to the editors. Exact sizes
 * are not set there: FCheckConstraints requests a layout, and the next IdleAction call carries it
 * out. All of this works on widgets and belongs on the UI thread.
 */
#include "multihead/QMT_MultiheadPresentationPreset_MultiHeadConfigurator_Editor_Frame.h"

#include "core/Globale_Definitionen_System.h"
#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "multihead/QMT_MultiheadPresentationPreset_HeadConfigurator_Editor_Frame.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <QGroupBox>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <exception>

namespace {
// Smallest size of one editor. In a narrower view the column keeps this width and is scrolled
// sideways.
constexpr int kHeadMinWidth = 613;
constexpr int kHeadMinHeight = 95;
}  // namespace

TFrame_Multihead_HeadList_Editor::TFrame_Multihead_HeadList_Editor(QWidget* AOwner) : QFrame(AOwner) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  ScrollBox_Contents = new QScrollArea(this);
  ScrollBox_Contents->setFrameShape(QFrame::NoFrame);
  // The panel's size is set by hand in IdleAction, so the scroll area must not resize it.
  ScrollBox_Contents->setWidgetResizable(false);
  Panel_Heads = new QWidget;
  Panel_Heads->setObjectName(QStringLiteral("Panel_Heads"));
  // Created without a parent because setWidget hands its ownership to the scroll area.
  ScrollBox_Contents->setWidget(Panel_Heads);
  v->addWidget(ScrollBox_Contents);
}

TFrame_Multihead_HeadList_Editor::~TFrame_Multihead_HeadList_Editor() = default;  // the panel owns the editors

void TFrame_Multihead_HeadList_Editor::SetAssigned_SingleAdapterPresentationConfiguration(
    TQMT_MultiAdapterPresentationConfiguration_Preset** Value) {
  // Ignores a nested call made while the editors are being filled.
  if (FRekursion) return;
  // The destructor runs on every way out, including the early return without a preset, so the
  // panel cannot stay hidden or the guard flag set.
  struct TGuard {
    TFrame_Multihead_HeadList_Editor& F;
    ~TGuard() {
      F.Panel_Heads->setVisible(true);
      F.FRekursion = false;
    }
  } guard{*this};
  FRekursion = true;
  FAssigned = Value;
  TQMT_MultiAdapterPresentationConfiguration_Preset* p = FAssigned ? *FAssigned : nullptr;
  if (!p) return;
  // A negative count is raised to 0 first; converted to size_t it would become a huge number.
  const size_t n = size_t(std::max(p->GetAdaptersCount(), 0));
  // A rebuild that changes the number of heads happens hidden.
  if (FHeadsList.size() != n) Panel_Heads->setVisible(false);
  while (FHeadsList.size() > n) {
    // Deleting a child widget also removes it from its parent, so the panel will not delete it
    // again.
    delete FHeadsList.back();
    FHeadsList.pop_back();
  }
  const bool countChanged = FHeadsList.size() != n;
  while (FHeadsList.size() < n) {
    auto* e = new TFrame_Multihead_HeadPreset_Editor(Panel_Heads);
    e->setObjectName(QStringLiteral("Frame_Multihead_HeadPreset_Editor") + QString::number(FHeadsList.size()));
    // The callback is copied when an editor is created, so OnChanged has to be set before the
    // first preset is assigned.
    if (OnChanged) e->OnChanged = OnChanged;
    FHeadsList.push_back(e);
  }
  for (size_t i = 0; i < n; ++i) {
    TFrame_Multihead_HeadPreset_Editor* e = FHeadsList[i];
    e->SetAssigned_SingleAdapterPresentationConfiguration(p->GetAdapterConfig(int32_t(i)));
    if (countChanged) {
      e->adjustSize();
      // One pixel is left between editors: at a height of 95 they start at 0, 96 and 192.
      e->move(0, int(i) * (e->height() + 1));
      e->GroupBox_Preset->setTitle(QStringLiteral("Head [") + QString::number(i) + QLatin1Char(']'));
    }
    e->UpdateComponentsEnabledState();
  }
  // New editors come at their side-by-side size; the next layout step fits them to the list.
  if (countChanged) FCheckConstraints = true;
  if (countChanged && n > 0) {
    const TFrame_Multihead_HeadPreset_Editor* last = FHeadsList.back();
    Panel_Heads->resize(last->width(), int(n) * (last->height() + 1));
  }
}

bool TFrame_Multihead_HeadList_Editor::Changed() const {
  for (const auto* e : FHeadsList)
    if (e->Changed()) return true;
  return false;
}

void TFrame_Multihead_HeadList_Editor::SetChanged(bool Value) {
  for (auto* e : FHeadsList) e->SetChanged(Value);
}

bool TFrame_Multihead_HeadList_Editor::ChangedDynamic() const {
  for (const auto* e : FHeadsList)
    if (e->ChangedDynamic()) return true;
  return false;
}

void TFrame_Multihead_HeadList_Editor::SetChangedDynamic(bool) {
  for (auto* e : FHeadsList) e->SetChangedDynamic(false);
}

void TFrame_Multihead_HeadList_Editor::IdleAction(uint32_t) {
  if (!FCheckConstraints) return;
  // Cleared before the work, so a layout that throws is logged once and not repeated on every idle
  // call.
  FCheckConstraints = false;
  try {
    // Every editor takes the visible width (never less than its minimum), its parts stacked where
    // they do not fit side by side, and the column is stacked again at the heights that gives.
    const QSize client = ScrollBox_Contents->viewport()->size();
    int width = 0, top = 0, available = 0;
    auto stack = [&](int Available) {
      available = Available;
      // A view 500 wide still gives 613; a view 800 wide gives 800.
      width = std::max(Available, FHeadsList.empty() ? 0 : kHeadMinWidth);
      top = 0;
      for (auto* e : FHeadsList) {
        e->setMinimumSize(kHeadMinWidth, kHeadMinHeight);
        const int h = std::max(e->FitWidth(width), kHeadMinHeight);
        e->setGeometry(0, top, width, h);
        // Heights of 95 and 140 put the editors at 0 and 96 and leave top at 237, the height of
        // the whole column.
        top += h + 1;
      }
    };
    stack(client.width());
    // A column taller than the view brings the vertical bar, which takes its width from the view.
    QScrollBar* down = ScrollBox_Contents->verticalScrollBar();
    // Laid out again because narrower editors can become taller. With a view 800 wide and a bar of
    // 17, the second pass uses 783.
    if (top > client.height() && !down->isVisible()) stack(client.width() - down->sizeHint().width());
    Panel_Heads->setMinimumSize(FHeadsList.empty() ? 0 : width, top);
    // At least as large as the view, so a short column still fills it.
    Panel_Heads->resize(std::max(available, width), std::max(client.height(), top));
    ScrollBox_Contents->updateGeometry();
  } catch (const std::exception& E) {
    RendererLog(QStringLiteral("TFrame_Multihead_HeadList_Editor.IdleAction exception: ") + QString::fromUtf8(E.what()));
  }
}

void TFrame_Multihead_HeadList_Editor::resizeEvent(QResizeEvent* Event) {
  QFrame::resizeEvent(Event);
  FrameResize();
}

bool TFrame_Multihead_HeadList_Editor::FrameMouseWheel(QWheelEvent* Event) {
  if (IsListControlFocused()) return false;
  // A usual wheel notch is 120, so turning up gives -20 and moves the bar back by 20. Deltas below
  // 6 are cut to 0.
  const int step = -Event->angleDelta().y() / 6;
  QScrollBar* bar = nullptr;
  if (Event->modifiers() == Qt::NoModifier) bar = ScrollBox_Contents->verticalScrollBar();
  else if (Event->modifiers() == Qt::ShiftModifier) bar = ScrollBox_Contents->horizontalScrollBar();
  // Other modifiers leave bar null. Returning false without accepting the event lets the caller
  // pass it on.
  if (!bar || !bar->isVisible()) return false;
  bar->setValue(bar->value() + step);
  Event->accept();
  return true;
}

void TFrame_Multihead_HeadList_Editor::wheelEvent(QWheelEvent* Event) {
  // The base class ignores the event, so Qt offers it to the parent widget.
  if (!FrameMouseWheel(Event)) QFrame::wheelEvent(Event);
}
