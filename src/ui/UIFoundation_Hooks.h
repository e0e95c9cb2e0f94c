#pragma once
// What the UI foundation needs of higher subsystems (transport, main window, renderer), and
// the installation of the UI foundation's own services into the core's hooks.

#include <QList>
#include <QRect>

class QScreen;
class QWidget;

// Installed by the higher subsystems at start-up; every answer has a neutral default.
struct IUIFoundationHost {
  virtual ~IUIFoundationHost() = default;
  // Owner of message boxes and the progress window; nullptr: the active window.
  virtual QWidget* MainWindow() const { return nullptr; }
  // A forced exit is pending: message boxes count down in 1 ms.
  virtual bool ForcedExitPending() const { return false; }
  // The session-end flag: the system shuts down.
  virtual bool SessionEnding() const { return false; }
  // The transport's dialog opacity, 0..255 (255 opaque).
  virtual int DialogTransparency() const { return 255; }
  virtual bool RendererExists() const { return false; }
  // The window is the render window of an enabled full-screen output.
  virtual bool IsFullScreenRenderWindow(const QWidget* /*Form*/) const { return false; }
  // Monitors that show rendered output; dialogs and the progress window keep off them.
  virtual QList<QScreen*> OutputMonitors() const { return {}; }
  // A window's bounds changed since its last idle step (the window manager's state 0 -> 1).
  virtual void WindowBoundsChanged(QWidget* /*Form*/) {}
};

// nullptr restores the neutral host.
void SetUIFoundationHost(IUIFoundationHost* Host);
IUIFoundationHost& UIFoundationHost();

// Installs the message box, progress window, visual styles and shadow services into the
// core's hooks; the program calls it once at start, on the GUI thread.
void InstallUIFoundationHooks();
void RemoveUIFoundationHooks();
