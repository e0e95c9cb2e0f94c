/*
 * Mirrors a QWindow's size and state into atomics so that other threads can read them without
 * touching the window. Assignment connects the window's change signals to Refresh, which fills the
 * atomics; the size and state getters call Refresh first when they run on the window's thread and
 * otherwise return the last copy.
 */
#include "render/core/QMT_RenderWindowRef.h"

#include <QScreen>
#include <QThread>

#include <algorithm>

TQMT_RenderWindowRef::~TQMT_RenderWindowRef() = default;

TQMT_RenderWindowRef& TQMT_RenderWindowRef::operator=(QWindow* Window) {
  if (Window == FWindow.data() && (Window != nullptr) == FPresent.load()) {
    Refresh();
    return *this;
  }
  // Destroying the watcher cuts the old window's connections, since Qt drops a connection with its
  // context object; otherwise the old window would keep triggering Refresh.
  FWatcher.reset();
  FWindow = Window;
  FWindowThread = Window ? Window->thread() : nullptr;
  if (Window) {
    FWatcher = std::make_unique<QObject>();
    QObject* w = FWatcher.get();
    auto refresh = [this] { Refresh(); };
    QObject::connect(Window, &QWindow::widthChanged, w, refresh);
    QObject::connect(Window, &QWindow::heightChanged, w, refresh);
    QObject::connect(Window, &QWindow::visibleChanged, w, refresh);
    QObject::connect(Window, &QWindow::windowStateChanged, w, refresh);
    QObject::connect(Window, &QWindow::screenChanged, w, refresh);
    // destroyed is emitted from the QObject destructor, when the QWindow part is already gone, so
    // only the flag changes and no size is read.
    QObject::connect(Window, &QObject::destroyed, w, [this] { FPresent = false; });
  }
  Refresh();
  return *this;
}

bool TQMT_RenderWindowRef::OnWindowThread() const {
  // Never touches the window: off its thread it may be half destroyed.
  return FWindowThread != nullptr && FWindowThread == QThread::currentThread() && !FWindow.isNull();
}

void TQMT_RenderWindowRef::Refresh() const {
  const QWindow* w = FWindow.data();
  if (!w) {
    FPresent = false;
    FVisible = FMinimized = FMaximized = false;
    FPixelWidth = FPixelHeight = 0;
    return;
  }
  const qreal dpr = w->devicePixelRatio();
  // The cast drops the fraction: a width of 101 at a ratio of 1.5 gives 151.
  FPixelWidth = int32_t(w->width() * dpr);
  FPixelHeight = int32_t(w->height() * dpr);
  const Qt::WindowStates s = w->windowStates();
  FVisible = w->isVisible();
  FMinimized = (s & Qt::WindowMinimized) != 0;
  FMaximized = (s & Qt::WindowMaximized) != 0;
  FPresent = true;
}

bool TQMT_RenderWindowRef::Present() const {
  if (OnWindowThread()) return true;
  return FPresent.load();
}

int32_t TQMT_RenderWindowRef::PixelWidth() const {
  if (OnWindowThread()) Refresh();
  return FPixelWidth.load();
}

int32_t TQMT_RenderWindowRef::PixelHeight() const {
  if (OnWindowThread()) Refresh();
  return FPixelHeight.load();
}

bool TQMT_RenderWindowRef::IsVisible() const {
  if (OnWindowThread()) Refresh();
  return FVisible.load();
}

bool TQMT_RenderWindowRef::IsMinimized() const {
  if (OnWindowThread()) Refresh();
  return FMinimized.load();
}

bool TQMT_RenderWindowRef::IsMaximized() const {
  if (OnWindowThread()) Refresh();
  return FMaximized.load();
}
