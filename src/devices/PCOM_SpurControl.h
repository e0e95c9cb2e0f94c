#pragma once
// TPCOMSpurControl: the timeline track of one D-AVE device (the track's address is the PCOM
// manager's device number). The header shows the device's bus address, its enable state, name
// and type, and the controls of its class: maximum brightness, slide number and brightness
// slider for projectors, four relay buttons for relay adapters, an information line for the
// data adapters. The body paints the seven command lists of the address and creates grouped
// commands in the nine D-AVE insert modes. Header actions change the device through its
// manager, which sends nothing (no bus output is driven).
//
// The timeline never adds such a track itself (older projects bring them). GUI thread only.

#include "devices/PCOM_Device.h"
#include "timeline/MehrSpur_Component_SpurControl.h"

#include <array>
#include <cstdint>

class QLabel;
class QToolButton;
class QMouseEvent;
class TBrightnessRegler;
class TMouseUpDownEdit;
class TPComManager;

class QTimer;

class TPCOMSpurControl : public TCustomSpurControl {
  Q_OBJECT
 public:
  static const TSpurControlClassInfo* StaticClass();
  TPCOMSpurControl(TMehrSpurControl* AMSControl, const TSpurControlClassInfo* AClass);

  std::vector<TCustomCommandClass> UsedCommandClasses() const override;
  int32_t UsedCommandListCount(int32_t Address) override;
  TCommandList* UsedCommandList(int32_t Index, int32_t Address) override;
  void ArrangeHeaderSymbols() override;
  void SetAddress(int32_t Value) override;
  void SetTrackSelected(bool Value) override;
  bool GetTrackSelected() const override;
  void PaintCommandLists(QPainter* SpurGraph) override;
  TMehrSpurmodus MehrSpurModusVerarbeitung_Idle() override;
  bool ActualCommandMehrSpurModusVerarbeitung() override;
  void DisplaySettings() override;
  void DisplayStatus() override;
  void Enable_Track(bool Value) override;
  bool GetTrackEnabled() const override;
  void SpurBearbeitungsModusChanged() override;
  // A curve from the curve editor over a fade or flash is taken.
  bool DragOverEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y) override;
  bool DragDropEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y) override;
  // The curve Name onto C (and every selected lamp command when C is selected and the single
  // mode is off); a flash takes the curves the selection dialog names, asked once.
  void ApplyDroppedCurve(TCustomCommand* C, const QString& Name);

  // The track's device (nullptr without a manager).
  TPCOMDevice* Device() const;
  // Header actions reach AAddress: the track's own, or any selected one while this track's
  // device is selected.
  bool DoActionForDevice(int32_t AAddress) const;

  // ---- header actions (nothing while the transport plays) ----
  void BrightnessReglerValueChanged();
  void MaxBrightnessFieldMouseUpDown(bool MovedUp);
  void MaxBrightnessFieldExit();
  void SlideNrFieldMouseUpDown(bool MovedUp);
  void SlideNrFieldExit();
  void RelaisFieldClick();
  // The address button: Choose asks for the address text (the selection dialog in the program).
  void PCOMAddressFieldClick();

  // The header's controls ("or none": only while the device class needs them).
  QToolButton* PCOMAddressField = nullptr;
  QLabel* DevTypeField = nullptr;
  TMouseUpDownEdit* SlideNrField = nullptr;
  TMouseUpDownEdit* MaxBrightnessField = nullptr;
  TBrightnessRegler* BrightnessRegler = nullptr;
  QLabel* ControlFocusButton = nullptr;
  QLabel* InfoByteField = nullptr;
  std::array<QToolButton*, 4> RelaisField{};
  int32_t ActualPCOMDeviceClass = -1;
  int32_t ActualDevTyp = -1;
  // The enable glyph's name now shown ("BM_BUTTON_ENABLED", …).
  QString EnabledGlyph;
  // The track symbol's resource name now shown.
  QString TrackSymbolName;

  // The focus button held: one step of its 100 ms loop with the pointer at Pointer (screen
  // position): left of where it was pressed focuses forward, right of it backward, on it stops;
  // the pointer goes back there.
  void FocusStep(const QPoint& Pointer);
  // Where the focus button was pressed; null while it is not held.
  QPoint FocusOrigin() const { return FFocusOrigin; }

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FocusPressed(const QPoint& Pointer);
  void FocusReleased();
  QString FLastTrackName;
  QPoint FFocusOrigin;
  int32_t FFocusDirection = 0;
  QTimer* FFocusTimer = nullptr;
  void UpdateDeviceClassControls();
  // A Shift press on a selected relay command's marker; true when the relay took it.
  bool ShiftPressOnRelayMarker(QMouseEvent* Event);
  void PlaceProjectorControls();
  bool Playing() const;
  template <class F>
  void ForEachActionDevice(F&& Fn);
  // One insert mode's commands at the pointer; msmIdle when nothing was made.
  TMehrSpurmodus InsertCommandsAtMouse(TSBMModus Mode);
};

// Registers the D-AVE and DMX track classes with the timeline (the devices' install step).
void RegisterDeviceTrackClasses();

// The small pictures the D-AVE and DMX tracks show, by their resource names
// ("IC_TRACK_PCOMDEVICE_PROJEKTOR", "IC_TRACK_DMX", "BM_BUTTON_ENABLED", …), drawn once.
QPixmap DeviceTrackPicture(const QString& Name);
