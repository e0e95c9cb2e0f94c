/*
 * Turns peak values of two audio channels into a level meter with falling bars, peak-hold marks
 * and absolute maxima. A feed enters through Ausschlag, which ages the stored values by the
 * elapsed clock time under FLock and asks PostRefresh for a repaint if something visible moved.
 * PostRefresh carries the request to the widget's own thread, where paintEvent draws from a copy
 * of the levels. FLock is not recursive, and refreshing takes it again to build the tooltip, so
 * the lock must be released before PostRefresh is called.
 */
#include "audio_tracks/WaveAussteuerungControl.h"

#include "core/Globale_Definitionen_Clock.h"
#include "ui/UI_TextRoutines.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>

TWaveAussteuerungControl::TWaveAussteuerungControl(QWidget* AOwner) : QWidget(AOwner) {
  setObjectName(QStringLiteral("WaveAussteuerungControl"));
  // With this attribute Qt does not clear the background, so paintEvent has to fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  Clock = [] { return GetGlobalMSecClock(); };
  setToolTip(MaxInfoLocked());
}

// The order of the tests matters, since MaxValue also lies above HighArea. With the default limits
// 4999 is low, 5000 and 30000 are normal, 30001 is high and 32767 gets ColorMaxValue.
QColor TWaveAussteuerungControl::ZoneColor(int32_t V) const {
  if (V >= MaxValue) return ColorMaxValue;
  if (V > HighArea) return ColorHighArea;
  if (V < LowArea) return ColorLowArea;
  return ColorNormalArea;
}

// The level falls first and is then lifted to New if that is higher, so a rise shows at once. An
// expired peak sinks by 100, but not below the bar: with Max 20000 and Level 19950 it drops to
// 19900, is raised to 19950 and starts a new hold time. The result tells only about the maxima;
// the caller detects a moving bar itself.
bool TWaveAussteuerungControl::FeedChannelLocked(int32_t New, int32_t& Level, int32_t& Max, int64_t& AlterMax,
                                                  int32_t& AbsMax, QColor& ColorMax, QColor& ColorAbsMax, int64_t Now,
                                                  int64_t Fall) {
  bool changed = false;
  Level = int32_t(std::max<int64_t>(int64_t(Level) - Fall, 0));
  if (Level < New) Level = New;
  if (AlterMax < Now && Max > 0) {
    Max = std::max(Max - 100, 0);
    changed = true;
  }
  if (Max < Level) {
    Max = Level;
    ColorMax = ZoneColor(Level);
    AlterMax = Now + MaxValueLebensdauer;
    if (AbsMax < Level) {
      AbsMax = Level;
      ColorAbsMax = ColorMax;
    }
    changed = true;
  }
  return changed;
}

void TWaveAussteuerungControl::Ausschlag(int32_t NewL, int32_t NewR) {
  const int64_t now = Clock ? Clock() : GetGlobalMSecClock();
  bool changed = false, repaint = false;
  {
    std::scoped_lock lock(FLock);
    // A clock that steps back counts as no time passed, since a negative fall would raise the
    // bars.
    const int64_t elapsed = std::max<int64_t>(now - alteZeit, 0);
    alteZeit = now;
    // A bar falls by the whole range in FIndolence ms; the remainder carries to the next feed.
    const int64_t units = elapsed * Bereich + FFallRest;
    // With the defaults, 10 ms give 327680 units, thus a fall of 327 and a remainder of 680; the
    // next 10 ms make 328.
    const int64_t fall = units / FIndolence;
    FFallRest = units % FIndolence;
    changed |= FeedChannelLocked(std::max(NewL, 0), FL, FMaxL, AlterMaxL, FAbsMaxL, ColorMaxL, ColorAbsMaxL, now, fall);
    changed |= FeedChannelLocked(std::max(NewR, 0), FR, FMaxR, AlterMaxR, FAbsMaxR, ColorMaxR, ColorAbsMaxR, now, fall);
    repaint = changed || FL != FLalt || FR != FRalt;
    // A bar at rest needs no remainder: the next peak starts a fresh fall.
    if (FL == 0 && FR == 0) FFallRest = 0;
    FLalt = FL;
    FRalt = FR;
  }
  if (repaint) PostRefresh(changed);
}

// FHintPending collects hint requests that arrive while a repaint is already queued, so none is
// lost when calls are merged.
void TWaveAussteuerungControl::PostRefresh(bool HintChanged) {
  if (HintChanged) FHintPending = true;
  if (QThread::currentThread() == thread()) {
    Refresh(FHintPending.exchange(false));
    return;
  }
  // At most one queued repaint is pending.
  if (FRefreshPosted.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the refresh, so a feed that arrives during it can post a new one.
        FRefreshPosted = false;
        Refresh(FHintPending.exchange(false));
      },
      Qt::QueuedConnection);
}

void TWaveAussteuerungControl::Refresh(bool HintChanged) {
  if (HintChanged) setToolTip(GetMaxInfo());
  update();
}

QString TWaveAussteuerungControl::MaxInfoLocked() const {
  const auto db = [](int32_t v) { return VolumeToDBStr2(v); };
  if (FIsStereo)
    return QStringLiteral("[Max %1 %2]\r\n[%3 %4]").arg(db(FAbsMaxL), db(FAbsMaxR), db(FMaxL), db(FMaxR));
  return QStringLiteral("[Max %1]\r\n[%2]").arg(db(FAbsMaxL), db(FMaxL));
}

QString TWaveAussteuerungControl::GetMaxInfo() const {
  std::scoped_lock lock(FLock);
  return MaxInfoLocked();
}

void TWaveAussteuerungControl::ResetAbsMaxLR() {
  {
    std::scoped_lock lock(FLock);
    FAbsMaxL = FAbsMaxR = 0;
  }
  PostRefresh(true);
}

void TWaveAussteuerungControl::ResetMaxLR() {
  {
    std::scoped_lock lock(FLock);
    FMaxL = FMaxR = 0;
  }
  PostRefresh(false);
}

bool TWaveAussteuerungControl::IsStereo() const {
  std::scoped_lock lock(FLock);
  return FIsStereo;
}

void TWaveAussteuerungControl::SetIsStereo(bool Value) {
  {
    std::scoped_lock lock(FLock);
    if (Value == FIsStereo) return;
    FIsStereo = Value;
  }
  PostRefresh(true);
}

bool TWaveAussteuerungControl::Horizontal() const {
  std::scoped_lock lock(FLock);
  return FHorizontal;
}

void TWaveAussteuerungControl::SetHorizontal(bool Value) {
  {
    std::scoped_lock lock(FLock);
    FHorizontal = Value;
  }
  PostRefresh(false);
}

int32_t TWaveAussteuerungControl::Indolence() const {
  std::scoped_lock lock(FLock);
  return FIndolence;
}

void TWaveAussteuerungControl::SetIndolence(int32_t Value) {
  std::scoped_lock lock(FLock);
  // FIndolence is the divisor in Ausschlag, and the lower bound keeps it above zero. The remainder
  // was counted against the old divisor and is dropped.
  FIndolence = std::clamp(Value, 50, 10000);
  FFallRest = 0;
}

int32_t TWaveAussteuerungControl::TimerRes() const {
  std::scoped_lock lock(FLock);
  return FTimerRes;
}

void TWaveAussteuerungControl::SetTimerRes(int32_t Value) {
  std::scoped_lock lock(FLock);
  FTimerRes = std::clamp(Value, 50, 1000);
}

void TWaveAussteuerungControl::SetL(int32_t Value) {
  bool hint = false;
  {
    std::scoped_lock lock(FLock);
    const int32_t v = std::clamp(Value, 0, Bereich);
    if (v == FL) return;
    FL = v;
    if (v > FMaxL) {
      FMaxL = v;
      ColorMaxL = ZoneColor(v);
      if (v > FAbsMaxL) {
        FAbsMaxL = v;
        ColorAbsMaxL = ColorMaxL;
        hint = true;
      }
    }
  }
  PostRefresh(hint);
}

void TWaveAussteuerungControl::SetR(int32_t Value) {
  bool hint = false;
  {
    std::scoped_lock lock(FLock);
    const int32_t v = std::clamp(Value, 0, Bereich);
    if (v == FR) return;
    FR = v;
    if (v > FMaxR) {
      FMaxR = v;
      ColorMaxR = ZoneColor(v);
      if (v > FAbsMaxR) {
        FAbsMaxR = v;
        ColorAbsMaxR = ColorMaxR;
        hint = true;
      }
    }
  }
  PostRefresh(hint);
}

void TWaveAussteuerungControl::TimerEvent() {
  Ausschlag(0, 0);
  if (Active_SelfRefresh && RefreshProc) RefreshProc(this);
}

// All values are copied under one lock, so a painter never mixes two feeds.
TWaveAussteuerungControl::TLevels TWaveAussteuerungControl::Levels() const {
  std::scoped_lock lock(FLock);
  return {FL, FR, FMaxL, FMaxR, FAbsMaxL, FAbsMaxR, ColorMaxL, ColorMaxR, ColorAbsMaxL, ColorAbsMaxR};
}

void TWaveAussteuerungControl::mouseReleaseEvent(QMouseEvent* Event) {
  QWidget::mouseReleaseEvent(Event);
  if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint())) ResetAbsMaxLR();
}

// Values are scaled by Bereich and measured from the left or, when vertical, from the bottom. With
// Bereich 32768 and Length 100, 30000 gives 92 horizontally and y 8 vertically; 0 gives y 100,
// just below the widget.
int TWaveAussteuerungControl::ValueToPixel(int32_t V, int Length, bool Horizontal) const {
  const double x = double(std::min(V, Bereich)) / double(std::max(Bereich, 1));
  const int px = int(std::lround(x * Length));
  return std::max(0, Horizontal ? std::min(px, Length) : std::min(Length - px, Length));
}

void TWaveAussteuerungControl::paintEvent(QPaintEvent*) {
  TLevels v = Levels();
  bool stereo, horizontal;
  {
    std::scoped_lock lock(FLock);
    stereo = FIsStereo;
    horizontal = FHorizontal;
  }
  QPainter p(this);
  const int w = width(), h = height();
  p.fillRect(rect(), Color);
  const int length = horizontal ? w : h;
  // One channel's bar with its peak-hold and absolute marks inside the band [b0, b1).
  const auto channel = [&](int32_t level, int32_t max, int32_t absMax, const QColor& cMax, const QColor& cAbs, int b0,
                           int b1) {
    const int pl = ValueToPixel(level, length, horizontal);
    const int pm = ValueToPixel(max, length, horizontal);
    const int pa = ValueToPixel(absMax, length, horizontal);
    const QColor zone = ZoneColor(level);
    if (horizontal) {
      if (pl > 0) p.fillRect(QRect(0, b0, pl, b1 - b0), zone);
      if (pm > 1) p.fillRect(QRect(pm - 1, b0, 1, b1 - b0), cMax);
      if (pa > 2) p.fillRect(QRect(pa - 2, b0, 2, b1 - b0), cAbs);
    } else {
      if (absMax > 0) p.fillRect(QRect(b0, pa, b1 - b0, 2), cAbs);
      // y grows downwards, so pm < pl means the peak lies above the bar. The bar is painted last
      // and covers whatever reaches into it.
      if (max > 0 && pm < pl) p.fillRect(QRect(b0, pm, b1 - b0, 1), cMax);
      if (pl < h) p.fillRect(QRect(b0, pl, b1 - b0, h - pl), zone);
    }
  };
  // The scale line of the zones.
  const auto scale = [&](int at) {
    const int low = ValueToPixel(LowArea, length, horizontal), high = ValueToPixel(HighArea, length, horizontal);
    if (horizontal) {
      p.fillRect(QRect(0, at, low, 1), ColorLowArea);
      p.fillRect(QRect(low, at, high - low, 1), ColorNormalArea);
      p.fillRect(QRect(high, at, w - high, 1), ColorHighArea);
    } else {
      // For a height of 100 and the default limits low is y 85 and high is y 8, which gives 15
      // low, 77 normal and 8 high pixels.
      p.fillRect(QRect(at, low, 1, h - low), ColorLowArea);
      p.fillRect(QRect(at, high, 1, low - high), ColorNormalArea);
      p.fillRect(QRect(at, 0, 1, high), ColorHighArea);
    }
  };
  if (!stereo) {
    channel(v.L, v.MaxL, v.AbsMaxL, v.ColorMaxL, v.ColorAbsMaxL, 0, horizontal ? h : w);
    return;
  }
  if (horizontal) {
    const int s = h / 2;
    channel(v.L, v.MaxL, v.AbsMaxL, v.ColorMaxL, v.ColorAbsMaxL, 1, s);
    scale(s);
    channel(v.R, v.MaxR, v.AbsMaxR, v.ColorMaxR, v.ColorAbsMaxR, s + 2, h - 1);
  } else {
    // With a width of 20, s is 8: left fills columns 0 to 8, the scale sits in column 9, column 10
    // stays empty and right fills 11 to 19.
    const int s = w / 2 - 2;
    channel(v.L, v.MaxL, v.AbsMaxL, v.ColorMaxL, v.ColorAbsMaxL, 0, s + 1);
    scale(s + 1);
    channel(v.R, v.MaxR, v.AbsMaxR, v.ColorMaxR, v.ColorAbsMaxR, s + 3, w);
  }
}
