#pragma once
// TWaveEditControl: the wave view of a wave-editor sheet. It adds the locator (a vertical line)
// and the marked area (a background band), moves both with the mouse, keeps its range bar in
// step with them and scrolls by itself while a drag sits in a margin.
//
// GUI thread only.

#include "audio_tracks/WaveViewControl.h"

class QMenu;

enum TWaveEditModus { wemIdle, Move_Locator, Move_MarkedSampleStart, Move_MarkedSampleStop };

class TWaveEditControl : public TWaveViewControl {
  Q_OBJECT
 public:
  explicit TWaveEditControl(QWidget* AOwner = nullptr);
  ~TWaveEditControl() override;

  int32_t Locator() const { return FLocator; }
  // Clamped to 0..file length.
  void SetLocator(int32_t Value);
  int32_t MarkedSampleStart() const { return FMarkedSampleStart; }
  int32_t MarkedSampleStop() const { return FMarkedSampleStop; }
  // Clamped to 0..file length; the other end moves along so that start <= stop.
  void SetMarkedSampleStart(int32_t Value);
  void SetMarkedSampleStop(int32_t Value);
  bool HasArea() const { return FMarkedSampleStart != FMarkedSampleStop; }
  bool IsSampleInArea(int64_t Sample) const;

  QColor ColorLocator() const { return FColorLocator; }
  void SetColorLocator(const QColor& Value);
  QColor ColorBereich() const { return FColorBereich; }
  void SetColorBereich(const QColor& Value);
  TWaveEditModus Modus() const { return FModus; }
  // Width of the auto-scroll margins in 1/10000 of the width, 100..4900.
  int64_t ScrollFaktor() const { return FScrollfaktor; }
  void SetScrollFaktor(int64_t Value);
  bool Hide_Locator() const { return FHide_Locator; }
  void SetHide_Locator(bool Value);

  int32_t Scrolle(int32_t Pixels) override;
  // Scrolls and sets the locator with the line hidden meanwhile (playback follows the position).
  int32_t ScrollSetLocator(int32_t Pixels, int32_t NewLocator);
  void UpdateScrollZoomBar() override;

  // The next left drag draws a new area ("Create a new area with the mouse").
  bool MarkNewArea = false;
  QMenu* PopupMenu = nullptr;
  // The column the locator line was last drawn at.
  int LocatorPixel = -1;

  std::function<void(QObject* Sender)> OnMouseMoveLocator, OnMouseMoveLocatorRightClick, OnMoveLocator,
      OnMouseMoveMarkedSampleStart, OnMouseMoveMarkedSampleStop, OnMoveMarkedSampleStart, OnMoveMarkedSampleStop;

  // ---- TWaveViewBaseControl ----
  bool HasLocator() const override { return true; }
  int64_t ViewLocator() const override { return FLocator; }
  int64_t ViewAreaStart() const override { return FMarkedSampleStart; }
  int64_t ViewAreaStop() const override { return FMarkedSampleStop; }
  void SetViewLocatorAndArea(int64_t Locator, int64_t Start, int64_t Stop) override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  // Every mouse message: picks a mode, drags, opens the menu, ends the drag.
  void MouseHandler(QMouseEvent* Event);
  void AutoScroll(int X);
  int32_t SampleAt(int X) const;
  void InvalidateStrip(int From, int To);

  int32_t FLocator = 0;
  QColor FColorLocator = QColor(0, 255, 0);
  QColor FColorBereich = QColor(128, 128, 128);
  TWaveEditModus FModus = wemIdle;
  int64_t FScrollfaktor = 1500;
  bool FHide_Locator = false;
};
