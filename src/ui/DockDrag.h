#pragma once
// Dragging a window to dock or float it: the translucent drag window (TDragDockObjectEx_AlphaBlend)
// follows the pointer while the left button is held, and takes the dock site's rectangle while
// the pointer is over one. Released over a site (the "Tools" pages) the window docks there;
// released elsewhere a docked window floats where the drag window was and a floating one moves
// there. Escape cancels.

#include <QPoint>
#include <QRect>

class QWidget;
class TDragDockObjectEx_AlphaBlend;

// A place windows dock into: the tool container implements it and registers itself.
class IDockSite {
 public:
  // The area that takes drops (hit test against its rectangle on the screen).
  virtual QWidget* DockSiteWidget() const = 0;
  virtual bool HoldsDockedWindow(const QWidget* Window) const = 0;
  // Window was dropped onto the site.
  virtual void DockDrop(QWidget* Window) = 0;
  // A docked Window was dragged off the site: it floats at Bounds (screen coordinates).
  virtual void DockUndock(QWidget* Window, const QRect& Bounds) = 0;

 protected:
  ~IDockSite() = default;
};

void RegisterDockSite(IDockSite* Site);
void UnregisterDockSite(IDockSite* Site);
// The site holding Window; nullptr when it floats.
IDockSite* DockSiteHolding(const QWidget* Window);
// The visible site at the screen point; nullptr when none.
IDockSite* DockSiteAt(const QPoint& Global);

// Form takes part in dock drags: a left-button drag that reaches the form itself (its children
// left the press to it) starts one.
void EnableDockDrag(QWidget* Form);
// Starts the drag of Form (also from a tab dragged off its page control). An undocking drag is
// refused until the tool windows' earliest drag time has passed; every start moves it on.
// False when refused or while another drag runs.
bool BeginDockDrag(QWidget* Form);
// The drag in progress; nullptr when none.
TDragDockObjectEx_AlphaBlend* CurrentDockDrag();
