#pragma once
// TDMXSpurControl: the timeline track of one DMX device (the track's address). Its one row
// holds the device's fade-value commands; the header shows the device's name, enabled state
// and the value it takes now ("Value: "); SBM_InsertDMXCommands_Single inserts grouped commands
// with the mouse. The timeline never adds such a track itself (older projects bring them).
//
// GUI thread only.

#include "timeline/CustomSubTracks_SpurControl.h"

class QMouseEvent;
class TDMXDevice;

class TDMXSpurControl : public TCustomSubTracksSpurControl {
  Q_OBJECT
 public:
  static const TSpurControlClassInfo* StaticClass();
  TDMXSpurControl(TMehrSpurControl* AMSControl, const TSpurControlClassInfo* AClass);

  std::vector<TCustomCommandClass> UsedCommandClasses() const override;
  void ArrangeHeaderSymbols() override;
  void SetTrackSelected(bool Value) override;
  TMehrSpurmodus MehrSpurModusVerarbeitung_Idle() override;
  void DisplaySettings() override;
  void DisplayStatus() override;
  void Enable_Track(bool Value) override;
  bool GetTrackEnabled() const override;
  void SpurBearbeitungsModusChanged() override;
  void PaintHeaderPanel(QPainter* Graphics) override;

  TDMXDevice* Device() const;
  // "Value: " and the device's value now.
  QString HeaderValueText() const;
  // One new command of the class on Address at Position, under the store's exclusive lock;
  // nullptr when the lock or the store is missing.
  TCustomCommand* CreateFadeValueCommandAt(TCustomCommandClass AClass, int32_t Address, int64_t Position);

  QString EnabledGlyph;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;

 private:
  QString FLastTrackName;
};
