// The renderer's borrowed output window. The GUI thread owns the QWindow: it resizes, shows and
// destroys it while the render thread draws. The render thread therefore reads the window's size
// and state only from the copy kept here (updated on the window's own thread from its signals),
// never from the window itself; on the window's thread the window is read directly.
#pragma once

#include <QPointer>
#include <QWindow>

#include <atomic>
#include <cstdint>
#include <memory>

class QThread;

class TQMT_RenderWindowRef {
 public:
  TQMT_RenderWindowRef() = default;
  TQMT_RenderWindowRef(const TQMT_RenderWindowRef&) = delete;
  TQMT_RenderWindowRef& operator=(const TQMT_RenderWindowRef&) = delete;
  ~TQMT_RenderWindowRef();

  // On the window's thread (tests assign stack windows, the output form its own).
  TQMT_RenderWindowRef& operator=(QWindow* Window);

  QWindow* data() const { return FWindow.data(); }
  QWindow* operator->() const { return FWindow.data(); }
  operator QWindow*() const { return FWindow.data(); }
  explicit operator bool() const { return Present(); }
  bool operator!() const { return !Present(); }

  // Any thread: whether a window is assigned and not yet being destroyed.
  bool Present() const;
  // Any thread: the window's client size in device pixels, and its state.
  int32_t PixelWidth() const;
  int32_t PixelHeight() const;
  bool IsVisible() const;
  bool IsMinimized() const;
  bool IsMaximized() const;

 private:
  void Refresh() const;
  bool OnWindowThread() const;

  QPointer<QWindow> FWindow;
  QThread* FWindowThread = nullptr;
  std::unique_ptr<QObject> FWatcher;  // lives on the window's thread, carries the connections
  mutable std::atomic<bool> FPresent{false}, FVisible{false}, FMinimized{false}, FMaximized{false};
  mutable std::atomic<int32_t> FPixelWidth{0}, FPixelHeight{0};
};
