/*
 * Draws per-channel level bars with a decaying hold mark and a lasting maximum mark, for up to
 * four viewers laid side by side. Feed drives it: for each slot it fetches peaks from the mixer
 * and passes them to Ausschlag, which updates the levels and requests a repaint, or it zeroes the
 * bars through Ausschlag_Null. paintEvent later turns the stored levels into pixels on the shared
 * scale FBereich, which only grows until Reset sets it back to 1.0. Visibility is settled after
 * the levels, so the layout is redone at most once per Feed.
 */
#include "audio_tracks/AudioSamplePeakDataViewer.h"

#include "audio/WaveMixer.h"
#include "audio/XAudio2_Manager.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Text.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

TFrame_AudioSamplePeakDataViewer::TFrame_AudioSamplePeakDataViewer(QWidget* AOwner, const QString& Caption)
    : QWidget(AOwner) {
  Label_Info = new QLabel(Caption, this);
  Label_Info->setGeometry(0, 0, 10, 10);
  // Lets double clicks on the caption reach the viewer, where they trigger Reset.
  Label_Info->setAttribute(Qt::WA_TransparentForMouseEvents);
  // paintEvent fills only the bars and marks, so Qt has to erase the background before each paint.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  Clock = [] { return GetGlobalMSecClock(); };
  // Default text for a position: 15000000 becomes "1.500".
  PositionToTimeStr = [](int64_t Position) { return QString::number(double(Position) / 1e7, 'f', 3); };
}

// The lower bound also keeps the divisor in Ausschlag away from zero.
void TFrame_AudioSamplePeakDataViewer::SetIndolence(int32_t Value) { FIndolence = std::clamp(Value, 50, 10000); }

QColor TFrame_AudioSamplePeakDataViewer::ColorFor(double X) const {
  if (X > FMaxArea) return FColorMaxArea;
  if (X > FHighArea) return FColorHighArea;
  if (X > FLowArea) return FColorNormalArea;
  return FColorLowArea;
}

// Bars rise at once but fall with time: a full-scale drop takes FIndolence clock units. With
// FIndolence 1000, FBereich 1.0 and 20 units elapsed, the fall is 0.02, so a bar at 0.5 drops to
// 0.48 unless the new peak is higher. If the clock steps back, the fall is held at zero.
void TFrame_AudioSamplePeakDataViewer::Ausschlag(const TSample64& PeakSample, int32_t nChannels,
                                                 int64_t ActualPosition) {
  const int64_t now = Clock ? Clock() : GetGlobalMSecClock();
  const int64_t elapsed = now - FAlteZeit;
  FAlteZeit = now;
  FChannels = std::clamp(nChannels, 0, 21);
  const double fall = std::max(0.0, double(elapsed) * FBereich / double(FIndolence));
  bool changed = false;
  for (int32_t i = 0; i < FChannels; ++i) {
    double v = std::max(FPeakSample.F[i] - fall, PeakSample.F[i]);
    if (v < 0) v = 0;
    FPeakSample.F[i] = v;
    // Once its hold time is over, the mark sinks by 0.005 per call, not per time unit, so its
    // speed depends on how often Ausschlag runs.
    if (now > FAlterMax[size_t(i)] && FPeakSampleMax.F[i] > 0) {
      FPeakSampleMax.F[i] = std::max(0.0, FPeakSampleMax.F[i] - 0.005);
      changed = true;
    }
    if (v > FPeakSampleMax.F[i]) {
      FPeakSampleMax.F[i] = v;
      FColorMax[size_t(i)] = ColorFor(v);
      FAlterMax[size_t(i)] = now + FMaxValueLebensdauer;
      // Nesting this test is enough: the all-time value is never below the hold mark, so a new
      // record always passes the outer test first.
      if (v > FPeakSampleMaxAlltime.F[i]) {
        FPeakSampleMaxAlltime.F[i] = v;
        FColorMaxAlltime[size_t(i)] = FColorMax[size_t(i)];
        FPositionMaxAlltime[size_t(i)] = ActualPosition;
      }
      changed = true;
    }
  }
  bool moved = false;
  // Compares all 21 entries, not just FChannels, because Ausschlag_Null clears the whole array.
  for (int32_t i = 0; i < 21 && !moved; ++i) moved = FPeakSample.F[i] != FPeakSampleAlt.F[i];
  if (changed || moved) update();
  if (changed) RebuildHint();
  FPeakSampleAlt = FPeakSample;
}

// Drops the bars to zero without the gradual fall, while the hold marks keep ageing as usual.
// FPeakSampleAlt still has the previous levels, so the change is noticed and repainted. Position 0
// is never recorded, since a zero level cannot exceed a maximum.
void TFrame_AudioSamplePeakDataViewer::Ausschlag_Null() {
  FPeakSample = TSample64{};
  Ausschlag(FPeakSample, FChannels, 0);
}

void TFrame_AudioSamplePeakDataViewer::Reset() {
  FPeakSampleMaxAlltime = TSample64{};
  FPeakSampleMax = TSample64{};
  FPeakSample = TSample64{};
  FPositionMaxAlltime.fill(0);
  FBereich = 1.0;
  RebuildHint();
  update();
}

void TFrame_AudioSamplePeakDataViewer::RebuildHint() {
  QString hint = QString::number(FChannels) + QStringLiteral(" channels (Doubleclick: Reset)");
  for (int32_t i = 0; i < FChannels; ++i)
    hint += QStringLiteral("\r\n") + QString::number(i + 1) + QStringLiteral(": ") +
            FloatToStrFixed(float(FPeakSampleMax.F[i]), true, 3, true) + QStringLiteral("  Max: ") +
            FloatToStrFixed(float(FPeakSampleMaxAlltime.F[i]), true, 7, true) + QStringLiteral(" @") +
            (PositionToTimeStr ? PositionToTimeStr(FPositionMaxAlltime[size_t(i)]) : QString());
  setToolTip(hint);
}

// Raises the scale when X exceeds it, so the result stays within 0..W. With W 200 and FBereich
// 1.0, 0.5 gives 100; 1.25 widens the scale to 1.25 and gives 200, after which 0.5 gives 80.
int32_t TFrame_AudioSamplePeakDataViewer::PixelOf(double X, int32_t W) {
  FBereich = std::max(FBereich, X);
  return std::max(0, std::min(W, int32_t(std::trunc(X / FBereich * W))));
}

void TFrame_AudioSamplePeakDataViewer::paintEvent(QPaintEvent*) {
  // Zero channels must leave here, as the band height below divides by FChannels.
  if (FChannels < 1 || !FHorizontal) return;
  QPainter p(this);
  const int32_t w = width(), h = height();
  // The scale grows to the largest value first, so every bar uses the same one.
  for (int32_t i = 0; i < FChannels; ++i)
    FBereich = std::max({FBereich, FPeakSample.F[i], FPeakSampleMax.F[i], FPeakSampleMaxAlltime.F[i]});
  const auto ticks = [&](int32_t y) {
    p.fillRect(QRect(PixelOf(FMaxArea, w), y - 1, 1, 2), FColorMaxArea);
    p.fillRect(QRect(PixelOf(FHighArea, w), y - 1, 1, 2), FColorHighArea);
  };
  ticks(1);
  // At least one pixel per channel; with more channels than pixel rows, the last bands fall
  // outside the widget and are clipped.
  const int32_t b = std::max(1, h / FChannels);
  for (int32_t i = 0; i < FChannels; ++i) {
    const int32_t px = PixelOf(FPeakSample.F[i], w);
    const int32_t pm = PixelOf(FPeakSampleMax.F[i], w);
    const int32_t pa = PixelOf(FPeakSampleMaxAlltime.F[i], w);
    const QRect band(0, b * i, w, b);
    if (px > 0) p.fillRect(QRect(0, band.top(), px, b), ColorFor(FPeakSample.F[i]));
    // Marks are drawn after the bar to stay visible on top of it, and end at their pixel position,
    // so a full-scale value still lies inside the widget.
    if (pm > 1) p.fillRect(QRect(pm - 1, band.top(), 1, b), FColorMax[size_t(i)]);
    if (pa > 2) p.fillRect(QRect(pa - 2, band.top(), 2, b), FColorMaxAlltime[size_t(i)]);
  }
  ticks(h - 1);
}

void TFrame_AudioSamplePeakDataViewer::mouseDoubleClickEvent(QMouseEvent* Event) {
  Reset();
  Event->accept();
}

TFrame_MultiAudioSamplePeakDataViewer::TFrame_MultiAudioSamplePeakDataViewer(QWidget* AOwner) : QWidget(AOwner) {
  const QString names[4] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
  for (int32_t i = 0; i < 4; ++i) FViewers[size_t(i)] = new TFrame_AudioSamplePeakDataViewer(this, names[i]);
}

TFrame_AudioSamplePeakDataViewer* TFrame_MultiAudioSamplePeakDataViewer::GetViewer(int32_t Index) const {
  return Index >= 0 && Index < 4 ? FViewers[size_t(Index)] : nullptr;
}

void TFrame_MultiAudioSamplePeakDataViewer::UpdateViewerVisibility(int32_t Index, bool IsVisible) {
  TFrame_AudioSamplePeakDataViewer* v = GetViewer(Index);
  // isVisibleTo ignores whether this container is itself hidden; isVisible would report false for
  // every viewer then.
  if (v == nullptr || v->isVisibleTo(this) == IsVisible) return;
  v->setVisible(IsVisible);
  v->VisibilityChanged = true;
}

// Collects the flags set by UpdateViewerVisibility into a single relayout, then shows the
// container only while at least one viewer is shown.
void TFrame_MultiAudioSamplePeakDataViewer::UpdateVisibility() {
  bool any = false, changed = false;
  for (TFrame_AudioSamplePeakDataViewer* v : FViewers) {
    any = any || v->isVisibleTo(this);
    changed = changed || v->VisibilityChanged;
  }
  if (changed) {
    for (TFrame_AudioSamplePeakDataViewer* v : FViewers) v->VisibilityChanged = false;
    FrameResize();
  }
  if (isVisibleTo(parentWidget()) != any || (parentWidget() == nullptr && isVisible() != any)) {
    setVisible(any);
    if (parentWidget() != nullptr) parentWidget()->update();
  }
}

// Splits the width evenly among the shown viewers, in slot order. Integer division can leave a few
// pixels free at the right: 400 wide with three viewers gives 133 each and 1 left over.
void TFrame_MultiAudioSamplePeakDataViewer::FrameResize() {
  int32_t n = 0;
  for (TFrame_AudioSamplePeakDataViewer* v : FViewers) n += v->isVisibleTo(this);
  if (n == 0) return;
  const int32_t each = width() / n;
  int32_t x = 0;
  for (TFrame_AudioSamplePeakDataViewer* v : FViewers)
    if (v->isVisibleTo(this)) {
      v->setGeometry(x, 0, each, height());
      x += each;
    }
}

void TFrame_MultiAudioSamplePeakDataViewer::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FrameResize();
}

void TFrame_MultiAudioSamplePeakDataViewer::Feed(TWaveMixer* Mixer, bool Playing,
                                                 const std::function<TWavePeakDataSet*(int32_t)>& SetOf,
                                                 int64_t Locator) {
  const int32_t channels = Mixer != nullptr ? Mixer->Settings().Channels : 0;
  for (int32_t n = 0; n < 4; ++n) {
    TFrame_AudioSamplePeakDataViewer* v = GetViewer(n);
    // Without a mixer SetOf is not called and every slot counts as unused, so all viewers are
    // zeroed and hidden.
    TWavePeakDataSet* set = Mixer != nullptr ? SetOf(n) : nullptr;
    const bool inUse = set != nullptr && set->IsInUse();
    if (Playing && inUse) {
      TSample64 peak;
      TXAudio2WavePlayer* player = Mixer->GetWavePlayer(n);
      Mixer->GetPeakValues(peak, n, set, player != nullptr ? player->PlayedSamples() : 0);
      v->Ausschlag(peak, channels, Locator);
    } else {
      // A slot that is in use but not playing also lands here: its bars go to zero, yet it stays
      // visible.
      v->Ausschlag_Null();
    }
    UpdateViewerVisibility(n, inUse);
  }
  UpdateVisibility();
}
