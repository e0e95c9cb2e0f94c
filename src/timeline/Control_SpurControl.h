#pragma once
// TControlSpurControl: the control track. It shows the control commands and the web remote's
// control states of address 0 as markers with their ID and action.
//
// GUI thread only.

#include "timeline/MehrSpur_Component_SpurControl.h"

class TControlCommand;
class TORVWebControlStateCommand;

class TControlSpurControl : public TCustomSpurControl {
 public:
  static const TSpurControlClassInfo* StaticClass();
  TControlSpurControl(TMehrSpurControl* AMSControl, const TSpurControlClassInfo* AClass);

  std::vector<TCustomCommandClass> UsedCommandClasses() const override;
  void PaintCommand(TCustomCommand* ACommand, QPainter* SpurGraph) override;
  // Two unselected markers on one pixel column, the first without a text or without room for it:
  // the second's line and flag are the first's pixels.
  bool PaintedOverBy(TCommandList* List, TCustomCommand* ACommand, TCustomCommand* Next) override;
  // A point in time is hit on its marker line and flag, not on a 2-pixel span.
  QRect CommandRect(TCustomCommand* ACommand) override;

 private:
  // The start of the first command of this track's address after ACommand's; the largest
  // position when none follows. The caller holds shared access to the store.
  int64_t NextCommandStart(TCustomCommand* ACommand);
  // The text beside a marker of either class (ID or state, action, comment), and whether it has
  // one: what the painting draws and what the painted-over check asks, from the same parts.
  static bool HasMarkerText(const TControlCommand* Control, const TORVWebControlStateCommand* State,
                            const QString& Comment);
  static QString MarkerText(const TControlCommand* Control, const TORVWebControlStateCommand* State,
                            const QString& Comment);
  // How wide the text of a marker at pixel X may be: it stops short of the next command's line.
  int32_t MarkerTextWidth(TCustomCommand* ACommand, int32_t X);
};

// Registers the control track class and the control command classes (main thread, at start-up,
// before a project is read).
void RegisterControlTrackClasses();
