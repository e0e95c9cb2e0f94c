#include "render/core/QMT_FormLumaVISOOutput.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/HookSlot.h"
#include "playback/GlobalMedia_Manager.h"
#include "render/core/QMT_D3D_Renderer.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

THookSlot<IQMT_OutputWindowHost> g_Host{"OutputWindowHost"};
std::atomic<bool> g_IdleRunning{false};  // one idle step of this window at a time, process-wide
const QString kLogTag = QStringLiteral("Screen");

}  // namespace

std::atomic<TFormLumaVISOOutput*> FormLumaVISOOutput{nullptr};

void IQMT_OutputWindowHost::PlayPause() {
  if (TGlobalMediaManager* t = GlobalMediaManager.load()) t->SetStatus(t->Status() == msPlaying ? msPaused : msPlaying);
}

void SetOutputWindowHost(IQMT_OutputWindowHost* Host) { g_Host.Set(Host); }
IQMT_OutputWindowHost* OutputWindowHost() { return &g_Host.Get(); }

TFormLumaVISOOutput::TFormLumaVISOOutput(TQMT_D3D_Renderer* Renderer, QWidget* AOwner)
    : TFormORV(AOwner, Qt::Window), FRenderer(Renderer) {
  setWindowTitle(QStringLiteral("Screen"));
  FIsRenderedWindow = true;
  if (FRenderer && FRenderer->FRenderWindow) {
    FContainer = QWidget::createWindowContainer(FRenderer->FRenderWindow, this);
    FContainer->setMouseTracking(true);
  }
  setMouseTracking(true);
  // The caption button bar: hidden until the cursor comes to the top-right corner.
  CaptionButtons = new QWidget(this);
  auto* row = new QHBoxLayout(CaptionButtons);
  row->setContentsMargins(2, 2, 2, 2);
  QMTSpeedButton_ToggleInfos = new QToolButton(CaptionButtons);
  QMTSpeedButton_ToggleInfos->setText(QStringLiteral("Infos"));
  QMTSpeedButton_ToggleInfos->setCheckable(true);
  connect(QMTSpeedButton_ToggleInfos, &QToolButton::clicked, this, [this](bool On) {
    if (FRenderer) FRenderer->InfoMode = On;
  });
  row->addWidget(QMTSpeedButton_ToggleInfos);
  CaptionButtons->adjustSize();
  CaptionButtons->hide();
  WindowActivationTime = GetGlobalMSecClock();
  TFormLumaVISOOutput* none = nullptr;
  FormLumaVISOOutput.compare_exchange_strong(none, this);
}

TFormLumaVISOOutput::~TFormLumaVISOOutput() {
  TFormLumaVISOOutput* self = this;
  FormLumaVISOOutput.compare_exchange_strong(self, nullptr);
  // The render window belongs to the renderer: it leaves the container before the container goes.
  if (FContainer && FRenderer && FRenderer->FRenderWindow) FRenderer->FRenderWindow->setParent(nullptr);
}

double TFormLumaVISOOutput::KeptAspectRatio() const {
  IQMT_OutputWindowHost* h = OutputWindowHost();
  if (!FRenderer || !h->KeepAspectRatioInWindowMode() || !h->ProjectOpen() || FRenderer->FUseIndependantBackbufferSize ||
      FRenderer->ActuallyUsingMultiheadMode() || FRenderer->FAutoCalcAspectRatio || FRenderer->FFullscreen)
    return 0;
  return FRenderer->FAspectRatio_Screen;
}

QRect TFormLumaVISOOutput::AspectKeptRect(QRect Rect, bool Horizontal, QPoint Cursor, double Ratio, int32_t BorderWidth,
                                          int32_t BorderHeight, const QRect& Area) {
  if (Ratio <= 0) return Rect;
  Rect = Rect.intersected(Area);
  int32_t w = Rect.width(), h = Rect.height();
  if (Horizontal) {
    h = int32_t(std::lround(double(w - BorderWidth) / Ratio)) + BorderHeight;
    if (h > Area.height()) {
      h = Area.height();
      w = int32_t(std::lround(double(h - BorderHeight) * Ratio)) + BorderWidth;
    }
  } else {
    w = int32_t(std::lround(double(h - BorderHeight) * Ratio)) + BorderWidth;
    if (w > Area.width()) {
      w = Area.width();
      h = int32_t(std::lround(double(w - BorderWidth) / Ratio)) + BorderHeight;
    }
  }
  // The new size goes to the edge on the cursor's side of the centre.
  const QPoint c = Rect.center();
  if (Cursor.y() >= c.y())
    Rect.setBottom(Rect.top() + h - 1);
  else
    Rect.setTop(Rect.bottom() - h + 1);
  if (Cursor.x() >= c.x())
    Rect.setRight(Rect.left() + w - 1);
  else
    Rect.setLeft(Rect.right() - w + 1);
  // Back into the area.
  if (Rect.bottom() > Area.bottom()) Rect.moveBottom(Area.bottom());
  if (Rect.top() < Area.top()) Rect.moveTop(Area.top());
  if (Rect.right() > Area.right()) Rect.moveRight(Area.right());
  if (Rect.left() < Area.left()) Rect.moveLeft(Area.left());
  return Rect;
}

void TFormLumaVISOOutput::IdleAction(QObject* Sender, int64_t IdleTime) {
  TFormORV::IdleAction(Sender, IdleTime);
  if (OutputWindowHost()->MainWindowStartingOrClosing() || g_IdleRunning.exchange(true)) return;
  struct TClear {
    ~TClear() { g_IdleRunning = false; }
  } clear;
  if (Sender && IdleTime < NextIdleTime) return;
  if (!GlobalMediaManager.load()) return;
  NextIdleTime = IdleTime + 250;
  ++FIdleStepsRun;
  try {
    // The caption bar from the hot zone: the bar's place, 30 px higher, 50 px further left, to
    // the right edge and half the client height.
    const bool fullscreen = FRenderer && FRenderer->FFullscreen_Actually;
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    const QRect bar(width() - CaptionButtons->width(), 0, CaptionButtons->width(), CaptionButtons->height());
    const QRect hot(bar.left() - 50, -30, width() - (bar.left() - 50), height() / 2 + 30);
    if (fullscreen || CursorHidden) {
      CaptionButtons->hide();
    } else if (hot.contains(cursor)) {
      if (!CaptionButtons->isVisible()) {
        OutputWindowHost()->ScreenOnlyUpdate();
        CaptionButtons->move(bar.topLeft());
        CaptionButtons->show();
        CaptionButtons->raise();
      }
      Next_CaptionButtonsHideTime = IdleTime + 2000;
    } else if (CaptionButtons->isVisible() && IdleTime >= Next_CaptionButtonsHideTime) {
      CaptionButtons->hide();
    }
    if (FRenderer) QMTSpeedButton_ToggleInfos->setChecked(FRenderer->InfoMode);
    if (fullscreen) {
      const QString caption = QStringLiteral("lumaVISO fullscreen ") + FRenderer->GetFullscreenModesDescription(-1);
      if (windowTitle() != caption) setWindowTitle(caption);
    } else if (windowTitle() != QStringLiteral("Screen")) {
      setWindowTitle(QStringLiteral("Screen"));
    }
    CheckCursorVisibility(false);
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("TFormLumaVISOOutput.IdleAction exception: ") + QString::fromUtf8(e.what()), true, false,
             kLogTag);
  }
}

void TFormLumaVISOOutput::SetClientWindowSize(int32_t aWidth, int32_t aHeight) {
  if (width() == aWidth && height() == aHeight) return;
  const QRect frame = frameGeometry();
  // The right edge stays where it is; the border keeps its size.
  move(frame.left() + width() - aWidth, frame.top());
  resize(aWidth, aHeight);
  if (FRenderer && OutputWindowHost()->VisualOutputEnabled())
    FRenderer->ForceReInitialize(QStringLiteral("Screen clientsize changed"), false, false, false, 0);
}

void TFormLumaVISOOutput::CheckCursorVisibility(bool ForceVisible) {
  if (isMinimized()) return;
  const int64_t now = GetGlobalMSecClock();
  const int32_t delay = OutputWindowHost()->MouseHidingDelayMS();
  if (ForceVisible) NextMouseHidingtime = now + delay;
  CursorHidden = false;
  if (FRenderer && FRenderer->D3D_DeviceIfReady() && now > NextMouseHidingtime) {
    const QPoint p = QCursor::pos();
    CursorHidden = rect().contains(mapFromGlobal(p));
    if (CursorHidden && (std::abs(p.x() - CP.x()) > 2 || std::abs(p.y() - CP.y()) > 2)) {
      CursorHidden = false;
      CP = p;
      NextMouseHidingtime = now + delay;
    }
  }
  const bool blank = cursor().shape() == Qt::BlankCursor;
  if (CursorHidden == mCursorHidden && blank == CursorHidden) return;
  mCursorHidden = CursorHidden;
  const QCursor c(CursorHidden ? Qt::BlankCursor : Qt::ArrowCursor);
  setCursor(c);
  if (FContainer) FContainer->setCursor(c);
}

bool TFormLumaVISOOutput::WndProc(QEvent* Message) {
  if (OutputWindowHost()->MainWindowStartingOrClosing() || (FRenderer && FRenderer->FRenderer_Initializing > 0))
    return TFormORV::WndProc(Message);
  const int64_t now = GetGlobalMSecClock();
  switch (Message->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(Message);
      if (m->button() == Qt::LeftButton && now - WindowActivationTime >= 200 && !LeftMouseButtonDown) {
        LeftMouseButtonDown = true;
        OldMausPos = m->globalPosition().toPoint();
      } else if (m->button() == Qt::RightButton && (m->buttons() & Qt::LeftButton)) {
        LeftMouseButtonDown = false;
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(Message);
      if (m->button() == Qt::RightButton && (m->buttons() & Qt::LeftButton) && now - WindowActivationTime >= 200) {
        // The play/pause gesture.
        OutputWindowHost()->PlayPause();
        return true;
      }
      if (m->button() == Qt::LeftButton) LeftMouseButtonDown = false;
      break;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(Message);
      const QPoint p = m->globalPosition().toPoint();
      if (std::abs(p.x() - CP.x()) > 2 || std::abs(p.y() - CP.y()) > 2) {
        CP = p;
        NextMouseHidingtime = now + OutputWindowHost()->MouseHidingDelayMS();
      }
      if (FRenderer && (std::abs(p.x() - OldMausPos.x()) > 1 || std::abs(p.y() - OldMausPos.y()) > 1))
        FRenderer->FPickActualAddress = -1;
      break;
    }
    default:
      break;
  }
  return TFormORV::WndProc(Message);
}

void TFormLumaVISOOutput::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::ActivationChange && isActiveWindow()) WindowActivationTime = GetGlobalMSecClock();
  TFormORV::changeEvent(Event);
}

void TFormLumaVISOOutput::resizeEvent(QResizeEvent* Event) {
  TFormORV::resizeEvent(Event);
  if (FContainer) FContainer->setGeometry(rect());
  const double ratio = KeptAspectRatio();
  if (ratio > 0 && !FSizingGuard && !isMaximized()) {
    // The output keeps its shape: the height follows the width (the width when only the
    // height changed).
    const bool horizontal = Event->oldSize().width() != Event->size().width() || Event->oldSize().height() == Event->size().height();
    const QRect area = QRect(QPoint(0, 0), QSize(1 << 15, 1 << 15));
    const QRect kept = AspectKeptRect(QRect(QPoint(0, 0), Event->size()), horizontal, QPoint(Event->size().width(), Event->size().height()),
                                      ratio, 0, 0, area);
    if (kept.size() != Event->size()) {
      FSizingGuard = true;
      resize(kept.size());
      FSizingGuard = false;
    }
  }
}
