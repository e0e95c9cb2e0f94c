#pragma once
// TWaveViewControl: one 16-bit PCM wave file as one min/max stroke per pixel column, in a window
// of visible frames with a vertical zoom, linked to a scroll/zoom bar. The strokes come from the
// file's peak data through a column cache: a scroll moves the picture (QWidget::scroll) and the
// cache with it, so only the exposed columns are read; a paint whose columns are cached reads
// nothing. Positions in 1/10000 frame keep pixel scrolling sub-frame exact.
//
// GUI thread only.

#include "audio/WaveDatei.h"
#include "ui/ScrollZoomBar.h"

#include <QColor>
#include <QLine>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

enum TVerticalZoomMode { vzmNone, vzmFit_to_Track };

class TWaveViewControl : public QWidget, public TWaveViewBaseControl {
  Q_OBJECT
 public:
  explicit TWaveViewControl(QWidget* AOwner = nullptr);
  ~TWaveViewControl() override;

  // Opens the file as a document of the wave-file list (an open document of that name is
  // shared). DateiName() is then the name the document reports, empty when it could not be
  // opened: callers compare it with the name they asked for.
  void SetDateiName(const QString& Name);
  QString DateiName() const { return FDateiName; }
  TWaveDatei* WaveDatei() const { return FWaveDatei; }
  // Frames of the file; 0 without one.
  int32_t FileLength() const;
  bool IsStereo() const { return FWaveDatei && FWaveDatei->IsStereo(); }

  int32_t SamplePos_links() const { return FSamplePos_links; }
  // Clamped to 0, then to file length - visible (which wins for a file shorter than the view).
  void SetSamplePos_links(int32_t Value);
  int32_t SampleBereich() const { return FSampleBereich; }
  // At most the file length, at least 10 frames.
  void SetSampleBereich(int32_t Value);
  int64_t Scroll_SamplePos_links() const { return FScroll_SamplePos_links; }

  // Sample value per pixel, 1..32767.
  int32_t VerticalZoom() const { return FVerticalZoom; }
  void SetVerticalZoom(int32_t Value);
  TVerticalZoomMode VerticalZoomMode() const { return FVerticalZoomMode; }
  // Fit_to_Track re-fits the zoom on every resize.
  void SetVerticalZoomMode(TVerticalZoomMode Value);

  TWaveDarstellung WaveDarstellung() const;
  void SetWaveDarstellung(TWaveDarstellung Value);
  void Darstellungsmethode_Umschalten();

  QColor ColorSample() const { return FColorSample; }
  void SetColorSample(const QColor& Value);
  QColor ColorMarkedSample() const { return FColorMarkedSample; }
  void SetColorMarkedSample(const QColor& Value);
  // The background the edit control fills in (the plain view paints no background).
  QColor Color() const { return FColor; }
  void SetColor(const QColor& Value);

  TScrollZoomBar* ScrollZoomBar() const { return FScrollZoomBar; }
  void SetScrollZoomBar(TScrollZoomBar* Bar);
  // While true, position and range changes are pushed to the bar.
  bool Aktualisiere_ScrollZoom = true;

  // -1 for every frame left of the view, 32767 far right.
  int Sample_to_Pixel(int64_t Sample) const;
  int64_t Pixel_to_Sample(int Pixel) const;
  // The zoom at which full scale fills a channel's half height.
  int32_t Calculate_MaxFitZoomFaktor() const;
  // The zoom at which the largest cached stroke fills a channel's half height.
  int32_t Calculate_DisplayFitZoomFaktor() const;
  // Frames Start..End are read again on the next paint.
  void Neuzeichnen(int64_t Start, int64_t End);
  // Scrolls by Pixels (negative: left); the pixels really scrolled.
  virtual int32_t Scrolle(int32_t Pixels);
  virtual void UpdateScrollZoomBar();

  std::function<void(QObject* Sender)> OnVerticalZoomChange, OnPos_linksChange, OnBereichChange;

  // ---- TWaveViewBaseControl ----
  void SetupScrollZoomBar(TScrollZoomBar* Bar) override;
  void TakePositionFromScrollZoomBar(TScrollZoomBar* Bar) override;
  void ScrollFromOverview(TScrollZoomBar* Bar, int64_t NewPosition) override;
  void ScrollFromBereich(TScrollZoomBar* Bar, int64_t NewPosition) override;
  int64_t ScrollPosition10000() const override { return FScroll_SamplePos_links; }

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  // Fills columns Left..Right-1 of the cache from the file for positions StartPos..StopPos
  // (1/10000 frame, of the first and of the last column). Tests count the columns here.
  virtual void ReadColumns(int32_t Left, int32_t Right, int64_t StartPos, int64_t StopPos);
  // Makes sure columns Left..Right-1 are cached for the current position.
  void FillCache(int32_t Left, int32_t Right);
  // The strokes of columns Left..Right-1.
  void DrawColumns(class QPainter& P, int32_t Left, int32_t Right);
  // Position of column X in 1/10000 frame.
  int64_t ColumnPosition(int32_t X) const;
  void MarkStale();

  int32_t FMarkedSampleStart = 0;
  int32_t FMarkedSampleStop = 0;

 private:
  void ReleaseWaveDatei();
  void FitBarToView(TScrollZoomBar* Bar, bool MaxAtLeastOne);

  int32_t FSamplePos_links = 0;
  int32_t FSampleBereich = 1;
  int64_t FScroll_SamplePos_links = 0;
  QString FDateiName;
  QColor FColorSample = QColor(255, 255, 0);
  QColor FColorMarkedSample = QColor(0, 255, 255);
  QColor FColor = QColor(0, 0, 0);
  int32_t FVerticalZoom = 32767;
  TVerticalZoomMode FVerticalZoomMode = vzmNone;
  QPointer<TScrollZoomBar> FScrollZoomBar;
  TWaveDatei* FWaveDatei = nullptr;
  // Column cache; columns FValidLeft..FValidRight-1 hold the strokes of position FCachePos.
  TWaveGraphicSampleArray GraphicSamples;
  int32_t FValidLeft = 0;
  int32_t FValidRight = 0;
  int64_t FCachePos = -1;
  int32_t FCacheBereich = -1;
  int FCacheWidth = -1;
  // The strokes of a paint, kept so painting does not allocate.
  std::vector<QLine> FLines, FMarkedLines;
  // Keeps a scroll and a redraw request of another caller on this thread from interleaving.
  std::recursive_mutex csZeichne;
};
