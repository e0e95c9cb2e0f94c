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
  ~TDMXSpurControl() override;
  // DMX tracks that exist now: a project that holds one uses its DMX port.
  static int LiveTrackCount();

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
  // Where that text stands in the header: below the symbol row where the header has room for
  // a line, else at the row's right end (the name field ends before it).
  QRect HeaderValueRect() const;
  static QFont HeaderValueFont();
  // One new command of the class on Address at Position, under the store's exclusive lock;
  // nullptr when the lock or the store is missing.
  TCustomCommand* CreateFadeValueCommandAt(TCustomCommandClass AClass, int32_t Address, int64_t Position);

  QString EnabledGlyph;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;

 private:
  void FitNameFieldBesideTheValue();
  QString FLastTrackName;
};
