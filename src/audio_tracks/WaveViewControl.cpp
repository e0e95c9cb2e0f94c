/*
 * Shows a stretch of a wave file as one vertical stroke per pixel column, with scrolling, zoom and
 * a marked range. FSampleBereich is the number of samples across the width; the left edge is kept
 * in whole samples and, in FScroll_SamplePos_links, in 1/10000 sample, so that scrolling by pixels
 * keeps its fraction. Setters mark the column cache stale where its content depends on the new
 * value and ask for a repaint. paintEvent then lets FillCache read the missing columns and
 * DrawColumns draw them. An attached scroll bar receives the range and position, and can also
 * supply them.
 */
#include "audio_tracks/WaveViewControl.h"

#include "core/Globale_Definitionen_Log.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const QColor kSilver(192, 192, 192);

}  // namespace

TWaveViewControl::TWaveViewControl(QWidget* AOwner) : QWidget(AOwner) {
  setObjectName(QStringLiteral("WaveViewControl"));
  // Every pixel is painted, so a scroll repaints only the exposed strip.
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetVerticalZoomMode(vzmFit_to_Track);
}

TWaveViewControl::~TWaveViewControl() { ReleaseWaveDatei(); }

void TWaveViewControl::ReleaseWaveDatei() {
  if (!FWaveDatei) return;
  TWaveDatei* d = FWaveDatei;
  // Cleared before Release, so nothing reached from that call finds the old document through this
  // view.
  FWaveDatei = nullptr;
  d->Release(this);
}

int32_t TWaveViewControl::FileLength() const { return FWaveDatei ? FWaveDatei->WaveDateiSamples() : 0; }

// Shares the document if the list already has it open, otherwise opens a new one and deletes it
// again if that fails. FDateiName stays empty when no document could be shown. The range is set to
// the whole file before the position, because the position is clamped against the range.
void TWaveViewControl::SetDateiName(const QString& Name) {
  ReleaseWaveDatei();
  FDateiName.clear();
  TGlobalWaveDateiManager* list = GlobalWaveDateiManager();
  if (!list) {
    LogEntry(QStringLiteral("No wave-file list to show [") + Name + QLatin1Char(']'), true, false,
             QStringLiteral("ORV Wave-Editor"));
  } else if (auto* open = dynamic_cast<TWaveDatei*>(list->FindDataFile(Name))) {
    FWaveDatei = open;
    FWaveDatei->AddReference(this);
  } else {
    auto* d = new TWaveDatei(list);
    d->SetWaveDateiName(Name);
    if (d->IsOpen()) {
      FWaveDatei = d;
      FWaveDatei->AddReference(this);
    } else {
      delete d;
    }
  }
  if (FWaveDatei) FDateiName = FWaveDatei->WaveDateiName();
  FSampleBereich = -1;  // the setter below always applies
  SetSampleBereich(FileLength());
  SetSamplePos_links(0);
  MarkStale();
  update();
}

void TWaveViewControl::SetSamplePos_links(int32_t Value) {
  int32_t v = std::max(Value, 0);
  v = std::min(v, FileLength() - FSampleBereich);
  // The fine position is compared too: after a pixel scroll to 132.3 samples, a call with 132
  // still has to snap the view to the whole sample.
  if (v == FSamplePos_links && FScroll_SamplePos_links == int64_t(v) * 10000) return;
  FSamplePos_links = v;
  FScroll_SamplePos_links = int64_t(v) * 10000;
  MarkStale();
  update();
  UpdateScrollZoomBar();
  if (OnPos_linksChange) OnPos_linksChange(this);
}

void TWaveViewControl::SetSampleBereich(int32_t Value) {
  int32_t v = std::min(Value, FileLength());
  v = std::max(v, 10);
  // Pulls the left edge back so that the range ends within the file, before the test for an
  // unchanged range. With 1000 samples, left edge 800 and a new range of 500, the left edge
  // becomes 500.
  if (int64_t(FSamplePos_links) + v > FileLength()) {
    FSamplePos_links = FileLength() - v;
    FScroll_SamplePos_links = int64_t(FSamplePos_links) * 10000;
  }
  if (v == FSampleBereich) return;
  FSampleBereich = v;
  MarkStale();
  update();
  UpdateScrollZoomBar();
  if (OnBereichChange) OnBereichChange(this);
}

// The zoom is a divisor applied to the amplitudes while drawing, so the cached columns stay valid
// and a repaint is enough. Larger values give a lower picture.
void TWaveViewControl::SetVerticalZoom(int32_t Value) {
  const int32_t v = std::clamp(Value, 1, 32767);
  if (v == FVerticalZoom) return;
  FVerticalZoom = v;
  update();
  if (OnVerticalZoomChange) OnVerticalZoomChange(this);
}

void TWaveViewControl::SetVerticalZoomMode(TVerticalZoomMode Value) {
  FVerticalZoomMode = Value;
  if (Value == vzmFit_to_Track) SetVerticalZoom(Calculate_MaxFitZoomFaktor());
}

// The drawing style lives in the document, not in the view; with no document the answer is Balken
// and the setter does nothing.
TWaveDarstellung TWaveViewControl::WaveDarstellung() const { return FWaveDatei ? FWaveDatei->WaveDarstellung() : Balken; }

void TWaveViewControl::SetWaveDarstellung(TWaveDarstellung Value) {
  if (!FWaveDatei) return;
  FWaveDatei->SetWaveDarstellung(Value);
  MarkStale();
  update();
}

void TWaveViewControl::Darstellungsmethode_Umschalten() {
  SetWaveDarstellung(WaveDarstellung() == Balken ? Linie : Balken);
}

void TWaveViewControl::SetColorSample(const QColor& Value) {
  FColorSample = Value;
  update();
}

void TWaveViewControl::SetColorMarkedSample(const QColor& Value) {
  FColorMarkedSample = Value;
  update();
}

void TWaveViewControl::SetColor(const QColor& Value) {
  FColor = Value;
  update();
}

// Does nothing for the bar already attached, whereas SetupScrollZoomBar fits the bar again each
// time and gives it a maximum of at least 1.
void TWaveViewControl::SetScrollZoomBar(TScrollZoomBar* Bar) {
  if (Bar == FScrollZoomBar) return;
  FScrollZoomBar = Bar;
  if (Bar) FitBarToView(Bar, false);
}

void TWaveViewControl::FitBarToView(TScrollZoomBar* Bar, bool MaxAtLeastOne) {
  Bar->SetMin(0);
  Bar->SetMax(MaxAtLeastOne ? std::max(FileLength(), 1) : FileLength());
  Bar->SetBereich(FSampleBereich);
  Bar->SetPosition(FSamplePos_links);
}

// With width 1000, range 10000 and left edge 5000, sample 7500 gives 0.25 and so pixel 250.
// Anything left of the view gives -1, and the upper limit is 32767, so callers can compare the
// result with columns without overflow.
int TWaveViewControl::Sample_to_Pixel(int64_t Sample) const {
  if (FSampleBereich <= 0) return 0;
  double x = (double(Sample) * 10000.0 - double(FScroll_SamplePos_links)) / double(FSampleBereich) / 10000.0;
  x = std::clamp(x, -32767.0, 32767.0);
  const double px = std::round(double(width()) * x);
  return int(std::clamp(px, -1.0, 32767.0));
}

int64_t TWaveViewControl::Pixel_to_Sample(int Pixel) const {
  const double w = std::max(width(), 1);
  return std::llround((double(FScroll_SamplePos_links) + double(FSampleBereich) * (Pixel / w) * 10000.0) / 10000.0);
}

// The divisor that fits a full-scale amplitude into the space from a centre line to its edge: a
// quarter of the height in stereo, half in mono. At height 200 in stereo it is 32767 / 50 = 655.
// The minimum height of 4 keeps the inner division from giving zero.
int32_t TWaveViewControl::Calculate_MaxFitZoomFaktor() const {
  const int32_t h = std::max(height(), 4);
  return IsStereo() ? 32767 / (h / 4) : 32767 / (h / 2);
}

// Judges by the columns already in GraphicSamples and reads none itself. The result is 0 for
// silence or an empty cache; SetVerticalZoom raises that to 1.
int32_t TWaveViewControl::Calculate_DisplayFitZoomFaktor() const {
  const int32_t h = std::max(height(), 4);
  const int last = std::min(int(GraphicSamples.size()) - 1, width());
  int32_t a = 0;
  const bool stereo = IsStereo();
  for (int i = 0; i <= last; ++i) {
    const TWaveGraphicSample& g = GraphicSamples[size_t(i)];
    a = std::max({a, std::abs(int32_t(g.lp)), std::abs(int32_t(g.lm))});
    if (stereo) a = std::max({a, std::abs(int32_t(g.rp)), std::abs(int32_t(g.rm))});
  }
  return stereo ? a / (h / 4) : a / (h / 2);
}

// Start and End are samples, cut to the visible stretch. The whole cache is dropped, but only the
// columns touched are repainted, with one more on the left.
void TWaveViewControl::Neuzeichnen(int64_t Start, int64_t End) {
  std::scoped_lock lock(csZeichne);
  MarkStale();
  const int left = Sample_to_Pixel(std::max<int64_t>(Start, FSamplePos_links)) - 1;
  const int right = Sample_to_Pixel(std::min<int64_t>(End, int64_t(FSamplePos_links) + FSampleBereich));
  if (right > 0 && left < width()) update(QRect(left, 0, right - left + 1, height()));
}

void TWaveViewControl::MarkStale() {
  FValidLeft = FValidRight = 0;
}

// The position of column X in 1/10000 sample, the unit the document's ReadGraphicSamples is called
// with here.
int64_t TWaveViewControl::ColumnPosition(int32_t X) const {
  const double w = std::max(width(), 1);
  return std::llround(double(FScroll_SamplePos_links) + double(FSampleBereich) * (X / w) * 10000.0);
}

// Moves the view by whole pixels and returns how many it really moved, which is fewer at either
// end of the file. With 44100 samples over 1000 pixels a step is 441000 positions, so 3 pixels
// from the start lead to 132.3 samples. OnPos_linksChange is not called on this path.
int32_t TWaveViewControl::Scrolle(int32_t Pixels) {
  std::scoped_lock lock(csZeichne);
  const int w = width();
  if (w <= 0 || Pixels == 0) return 0;
  // Positions per pixel, ties to even.
  const int64_t d = std::max<int64_t>(int64_t(std::nearbyint(double(FSampleBereich) / w * 10000.0)), 1);
  int64_t v = FScroll_SamplePos_links + int64_t(Pixels) * d;
  v = std::max<int64_t>(v, 0);
  v = std::min<int64_t>(v, (int64_t(FileLength()) - FSampleBereich) * 10000);
  const int32_t moved = int32_t(std::llround(double(v - FScroll_SamplePos_links) / double(d)));
  if (moved == 0) return 0;
  FScroll_SamplePos_links = v;
  FSamplePos_links = int32_t(std::llround(double(v) / 10000.0));
  if (FScrollZoomBar) FScrollZoomBar->update();
  UpdateScrollZoomBar();
  // The cached columns move with the picture.
  const int size = int(GraphicSamples.size());
  if (size >= w + 1 && FValidRight > FValidLeft && std::abs(moved) < w) {
    if (moved > 0 && moved < size) std::copy(GraphicSamples.begin() + moved, GraphicSamples.end(), GraphicSamples.begin());
    else if (moved < 0 && -moved < size)
      std::copy_backward(GraphicSamples.begin(), GraphicSamples.end() + moved, GraphicSamples.end());
    // The valid stretch shifts with the columns: at width 800, a full cache moved by 3 becomes
    // 0..797, and the next paint reads just the last 3 columns.
    FValidLeft = std::clamp(FValidLeft - moved, 0, w);
    FValidRight = std::clamp(FValidRight - moved, 0, w);
    // Without this FillCache would see a changed position and throw the shifted columns away.
    FCachePos = FScroll_SamplePos_links;
  } else {
    MarkStale();
  }
  // Qt moves the pixels already on screen and sends a paint event for the uncovered strip; a
  // positive move shifts the picture to the left.
  scroll(-moved, 0);
  return moved;
}

void TWaveViewControl::UpdateScrollZoomBar() {
  if (!Aktualisiere_ScrollZoom || !FScrollZoomBar) return;
  FScrollZoomBar->Aktualisiere_WaveView = false;
  FitBarToView(FScrollZoomBar, false);
  FScrollZoomBar->Aktualisiere_WaveView = true;
}

void TWaveViewControl::SetupScrollZoomBar(TScrollZoomBar* Bar) {
  FScrollZoomBar = Bar;
  if (Bar) FitBarToView(Bar, true);
}

void TWaveViewControl::TakePositionFromScrollZoomBar(TScrollZoomBar* Bar) {
  if (!Bar) return;
  // Holds UpdateScrollZoomBar off. Otherwise setting the range would write the view's old position
  // into the attached bar before that bar's new position is read below.
  Aktualisiere_ScrollZoom = false;
  Bar->SetMin(0);
  Bar->SetMax(std::max(FileLength(), 1));
  // The range first: the position then clamps against the new length.
  SetSampleBereich(int32_t(std::clamp<int64_t>(Bar->Bereich(), 0, INT32_MAX)));
  SetSamplePos_links(int32_t(std::clamp<int64_t>(Bar->Position(), 0, INT32_MAX)));
  Aktualisiere_ScrollZoom = true;
}

// Turns the target sample into a pixel distance, so the cache and the picture can be shifted
// instead of rebuilt. At 441000 positions per pixel, a target of 1000 samples from the start is
// 22.68 pixels, rounded to 23. The bar is then set to the place actually reached, which can differ
// from the one asked for.
void TWaveViewControl::ScrollFromOverview(TScrollZoomBar* Bar, int64_t NewPosition) {
  const int w = std::max(width(), 1);
  const double perPixel = double(FSampleBereich) / w * 10000.0;
  const double pixels = (double(NewPosition) * 10000.0 - double(FScroll_SamplePos_links)) / std::max(perPixel, 1.0);
  Scrolle(int32_t(std::clamp(std::round(pixels), -1e9, 1e9)));
  if (Bar) {
    Bar->Aktualisiere_WaveView = false;
    FitBarToView(Bar, false);
    Bar->Aktualisiere_WaveView = true;
  }
}

void TWaveViewControl::ScrollFromBereich(TScrollZoomBar* Bar, int64_t NewPosition) { ScrollFromOverview(Bar, NewPosition); }

void TWaveViewControl::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  MarkStale();
  if (FVerticalZoomMode == vzmFit_to_Track) SetVerticalZoom(Calculate_MaxFitZoomFaktor());
}

void TWaveViewControl::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  // Drops the cache when the window becomes active, so the next paint reads the document again; it
  // does not ask for a paint itself.
  if (Event->type() == QEvent::ActivationChange && isActiveWindow()) MarkStale();
}

void TWaveViewControl::ReadColumns(int32_t Left, int32_t Right, int64_t StartPos, int64_t StopPos) {
  if (!FWaveDatei || Right <= Left) return;
  // Right is exclusive here, while ReadGraphicSamples takes the last column itself, hence Right -
  // 1.
  if (Right - Left >= 2) {
    FWaveDatei->ReadGraphicSamples(GraphicSamples, Left, Right - 1, StartPos, StopPos);
    return;
  }
  // One column: its stroke spans up to the next column's position.
  TWaveGraphicSampleArray one;
  // A single column would have equal start and stop positions, so two are read into a temporary
  // array and only the first is kept.
  FWaveDatei->ReadGraphicSamples(one, 0, 1, StartPos, ColumnPosition(Left + 1));
  if (!one.empty()) GraphicSamples[size_t(Left)] = one[0];
}

// Makes the columns from Left up to, but not including, Right available. The cache knows one
// contiguous valid stretch, empty when both bounds are equal, and it holds only for the position,
// range and width it was read with.
void TWaveViewControl::FillCache(int32_t Left, int32_t Right) {
  const int w = width();
  Left = std::max(Left, 0);
  Right = std::min(Right, w);
  if (int(GraphicSamples.size()) < w + 1) {
    GraphicSamples.assign(size_t(w + 1), TWaveGraphicSample());
    MarkStale();
  }
  if (FCachePos != FScroll_SamplePos_links || FCacheBereich != FSampleBereich || FCacheWidth != w) {
    MarkStale();
    FCachePos = FScroll_SamplePos_links;
    FCacheBereich = FSampleBereich;
    FCacheWidth = w;
  }
  if (Right <= Left) return;
  const auto read = [this](int32_t a, int32_t b) {
    if (b > a) ReadColumns(a, b, ColumnPosition(a), ColumnPosition(b - 1));
  };
  // A request apart from the valid stretch replaces it, since a gap could not be recorded: with
  // 100..200 valid, asking for 300..400 forgets the former. Asking for 180..260 instead reads
  // 200..260 and leaves 100..260 valid.
  if (FValidRight <= FValidLeft || Right < FValidLeft || Left > FValidRight) {
    read(Left, Right);
    FValidLeft = Left;
    FValidRight = Right;
    return;
  }
  // Only the columns outside the cached stretch.
  if (Left < FValidLeft) read(Left, FValidLeft);
  if (Right > FValidRight) read(FValidRight, Right);
  FValidLeft = std::min(FValidLeft, Left);
  FValidRight = std::max(FValidRight, Right);
}

void TWaveViewControl::DrawColumns(QPainter& P, int32_t Left, int32_t Right) {
  if (!FWaveDatei) return;
  const int h = height(), w = width();
  const bool stereo = IsStereo();
  const bool area = FMarkedSampleStart != FMarkedSampleStop;
  // Equal marks mean no marked range. A range that begins left of the view starts at -1 and so
  // marks from column 0; one wholly to the right is cut to Right, which the loop never reaches.
  const int as = area ? std::min(Sample_to_Pixel(FMarkedSampleStart), Right) : -1;
  const int ae = area ? std::min(Sample_to_Pixel(FMarkedSampleStop), Right) : -1;
  const int y1 = stereo ? h / 4 : h / 2;
  const int y2 = h - h / 4;
  P.setPen(kSilver);
  P.drawLine(Left, y1, Right, y1);
  if (stereo) {
    P.drawLine(Left, h / 2, Right, h / 2);
    P.drawLine(Left, y2, Right, y2);
  }
  const int32_t zoom = FVerticalZoom;
  const int last = std::min(Right, int(GraphicSamples.size()) - 1);
  // One batch per colour: a call per stroke costs more than the strokes themselves.
  FLines.clear();
  FMarkedLines.clear();
  for (int i = std::max(Left, 0); i < last && i < w; ++i) {
    std::vector<QLine>& into = (area && i >= as && i <= ae) ? FMarkedLines : FLines;
    const TWaveGraphicSample& g = GraphicSamples[size_t(i)];
    // Amplitudes are divided by the zoom and measured from the centre line. At height 200 in
    // stereo with zoom 655, a peak of 32767 gives 50 pixels and reaches from y1 = 50 up to row 0.
    into.emplace_back(i, y1 - g.lp / zoom, i, y1 - g.lm / zoom);
    if (stereo) into.emplace_back(i, y2 - g.rp / zoom, i, y2 - g.rm / zoom);
  }
  P.setPen(FColorSample);
  if (!FLines.empty()) P.drawLines(FLines.data(), int(FLines.size()));
  P.setPen(FColorMarkedSample);
  if (!FMarkedLines.empty()) P.drawLines(FMarkedLines.data(), int(FMarkedLines.size()));
}

void TWaveViewControl::paintEvent(QPaintEvent* Event) {
  std::scoped_lock lock(csZeichne);
  const QRect clip = Event->rect();
  // QRect::right() is the last column inside the rectangle, so 1 is added for the exclusive bound
  // used by FillCache and DrawColumns.
  const int left = clip.left(), right = clip.right() + 1;
  FillCache(left, right);
  QPainter p(this);
  DrawColumns(p, left, right);
}
