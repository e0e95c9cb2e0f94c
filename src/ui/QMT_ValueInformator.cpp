/*
 * Feeds measured values into small history graphs and stacks several such graphs in a panel. A
 * setter stores its value under the meter's mutex; painting copies the samples and maxima under
 * the same mutex and draws from the copy, so a feeding thread waits only briefly. SetValue appends
 * a sample and requests a repaint, while SetValue2 and SetValue3 fill in the newest sample and
 * therefore belong after it. The panel owns its meters and guards their list with a recursive lock
 * of its own.
 */
#include "ui/QMT_ValueInformator.h"

#include "core/Globale_Definitionen_Text.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

TQMTSingleValueInformator::TQMTSingleValueInformator(QWidget* AOwner) : QWidget(AOwner) { setMinimumHeight(24); }

void TQMTSingleValueInformator::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // Cached in an atomic so that SetValue can read the width from another thread; at least 1, so
  // the newest sample is kept even at zero width.
  FWidth.store(std::max(width(), 1));
}

void TQMTSingleValueInformator::RequestRepaint() {
  // Off the GUI thread the update is queued to the widget's thread. With the meter as context
  // object, Qt drops the queued call if the meter is destroyed first.
  if (QThread::currentThread() == thread()) update();
  else QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

void TQMTSingleValueInformator::SetValue(double Value) {
  {
    std::scoped_lock lock(FLock);
    FSamples.push_back({Value, 0, 0});
    const size_t keep = size_t(FWidth.load());
    // Trims from the oldest end. After a resize from 100 to 60 columns, the next value makes 101
    // samples and 41 are erased here.
    if (FSamples.size() > keep) FSamples.erase(FSamples.begin(), FSamples.end() - qsizetype(keep));
    // The maximum starts at 1, so its text stays empty until a value exceeds that or whatever
    // SetMaxValue has set.
    if (Value > FMaxValue) {
      FMaxValue = Value;
      FMaxText = QStringLiteral("Max: ") + FloatToStrFixed(float(Value), true, 2, true) + FValueSuffix;
    }
  }
  RequestRepaint();
}

void TQMTSingleValueInformator::SetValue2(double Value) {
  std::scoped_lock lock(FLock);
  // Without a sample, back() would be undefined; a zero sample is created to hold the value.
  if (FSamples.empty()) FSamples.push_back({});
  FSamples.back().V2 = Value;
  FMaxValue2 = std::max(FMaxValue2, Value);
}

void TQMTSingleValueInformator::SetValue3(double Value) {
  std::scoped_lock lock(FLock);
  if (FSamples.empty()) FSamples.push_back({});
  FSamples.back().V3 = Value;
}

void TQMTSingleValueInformator::SetMaxValue(double Value) {
  std::scoped_lock lock(FLock);
  // The floor of 1 keeps the division in paintEvent away from zero. The maximum text is left as it
  // was.
  FMaxValue = std::max(Value, 1.0);
}

void TQMTSingleValueInformator::SetMaxValue2(double Value) {
  std::scoped_lock lock(FLock);
  FMaxValue2 = std::max(Value, 1.0);
}

void TQMTSingleValueInformator::SetValueStr(const QString& Text) {
  std::scoped_lock lock(FLock);
  FValueStr = Text;
}

void TQMTSingleValueInformator::SetCaption(const QString& Text) {
  {
    std::scoped_lock lock(FLock);
    FCaption = Text;
  }
  RequestRepaint();
}

QString TQMTSingleValueInformator::MaxText() const { std::scoped_lock lock(FLock); return FMaxText; }
QString TQMTSingleValueInformator::ValueStr() const { std::scoped_lock lock(FLock); return FValueStr; }
QString TQMTSingleValueInformator::Caption() const { std::scoped_lock lock(FLock); return FCaption; }
double TQMTSingleValueInformator::MaxValue() const { std::scoped_lock lock(FLock); return FMaxValue; }
double TQMTSingleValueInformator::MaxValue2() const { std::scoped_lock lock(FLock); return FMaxValue2; }
int TQMTSingleValueInformator::SampleCount() const { std::scoped_lock lock(FLock); return int(FSamples.size()); }

// Copies the texts under the lock, then measures them without it. The maximum goes beside the
// caption if both fit in full, else on a second line, else shortened into the remaining room.
TQMTSingleValueInformator::TLabelPlaces TQMTSingleValueInformator::LabelPlaces() const {
  QString left, right;
  {
    std::scoped_lock lock(FLock);
    left = FCaption + QLatin1Char(' ') + FValueStr;
    right = FMaxText;
  }
  TLabelPlaces out;
  const QFontMetrics fm(font());
  const QRect area = rect().adjusted(2, 0, -2, 0);
  const int line = fm.height();
  const int gap = fm.horizontalAdvance(QLatin1Char(' ')) * 2;
  // Elides the text to the given width and returns the width it really takes; a negative width
  // counts as 0.
  const auto place = [&](const QString& Text, int Width, QString& Shown) {
    Shown = fm.elidedText(Text, Qt::ElideRight, std::max(Width, 0));
    return std::min(fm.horizontalAdvance(Shown), std::max(Width, 0));
  };
  const int lw = place(left, area.width(), out.CaptionText);
  out.Caption = QRect(area.left(), area.top(), lw, line);
  if (right.isEmpty() || area.width() <= 0) return out;
  const int rw = fm.horizontalAdvance(right);
  if (lw + gap + rw <= area.width()) {
    out.MaxText = right;
    // QRect::right() is the last column inside, hence the + 1. A 200 pixel meter has an area of
    // columns 2 to 197, so a 60 pixel text starts at 138 and ends at 197.
    out.Max = QRect(area.right() + 1 - rw, area.top(), rw, line);
  } else if (area.height() >= 2 * line) {
    const int w = place(right, area.width(), out.MaxText);
    out.Max = QRect(area.right() + 1 - w, area.top() + line, w, line);
  } else {
    // Beside the caption, shortened; a lone ellipsis says nothing and is left out.
    const int room = area.width() - lw - gap;
    const int w = place(right, room, out.MaxText);
    if (out.MaxText.isEmpty() || out.MaxText == QStringLiteral("\u2026") || w <= 0) {
      // The empty text tells paintEvent to draw no maximum.
      out.MaxText.clear();
      return out;
    }
    out.Max = QRect(area.right() + 1 - w, area.top(), w, line);
  }
  return out;
}

void TQMTSingleValueInformator::paintEvent(QPaintEvent*) {
  std::vector<TSample> samples;
  double maxValue, maxValue2;
  {
    std::scoped_lock lock(FLock);
    samples = FSamples;
    maxValue = FMaxValue;
    maxValue2 = FMaxValue2;
  }
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  const int h = height();
  // Right-aligns the history: 30 samples in 100 columns start at 70 and the newest is at 99. With
  // more samples than columns x0 is negative and the oldest fall outside.
  const int x0 = width() - int(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    const int x = x0 + int(i);
    // Bars grow from the bottom: 2.5 of a maximum of 10 at height 40 gives y1 = 30.
    const int y1 = h - int(std::clamp(samples[i].V1 / maxValue, 0.0, 1.0) * h);
    p.setPen(palette().color(QPalette::Highlight));
    p.drawLine(x, h, x, y1);
    if (samples[i].V2 > 0) {
      p.setPen(palette().color(QPalette::WindowText));
      p.drawPoint(x, h - int(std::clamp(samples[i].V2 / maxValue2, 0.0, 1.0) * h));
    }
  }
  p.setPen(palette().color(QPalette::Text));
  // LabelPlaces locks FLock itself and the mutex is not recursive, so this must stay outside the
  // locked block above.
  const TLabelPlaces labels = LabelPlaces();
  // The labels keep their places clear of the bars.
  p.fillRect(labels.Caption, palette().color(QPalette::Base));
  p.drawText(labels.Caption, Qt::AlignLeft | Qt::AlignTop, labels.CaptionText);
  if (!labels.MaxText.isEmpty()) {
    p.fillRect(labels.Max, palette().color(QPalette::Base));
    p.drawText(labels.Max, Qt::AlignLeft | Qt::AlignTop, labels.MaxText);
  }
}

// ---------------------------------------------------------------------------------------

TQMTMultiValueInformator::TQMTMultiValueInformator(QWidget* AOwner) : QWidget(AOwner) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
}

int TQMTMultiValueInformator::GetNumValues() const {
  // The lock is recursive, so this also works for a caller that already holds it through Lock or
  // LockScope.
  std::scoped_lock lock(FLock);
  return int(FMeters.size());
}

void TQMTMultiValueInformator::SetNumValues(int N) {
  std::scoped_lock lock(FLock);
  const size_t n = size_t(std::max(N, 0));
  // Meters go from the end, so lower indexes keep their meters, while pointers to the removed ones
  // become invalid.
  while (FMeters.size() > n) {
    delete FMeters.back();
    FMeters.pop_back();
  }
  while (FMeters.size() < n) {
    // The panel is the Qt parent and so owns the meter; FMeters only indexes it.
    auto* meter = new TQMTSingleValueInformator(this);
    layout()->addWidget(meter);
    FMeters.push_back(meter);
  }
  FNeedsRedraw = true;
}

// The lock ends on return. Another thread using the pointer should hold LockScope meanwhile, which
// makes SetNumValues wait before it deletes a meter.
TQMTSingleValueInformator* TQMTMultiValueInformator::GetValueInformator(int Index) const {
  std::scoped_lock lock(FLock);
  return Index >= 0 && size_t(Index) < FMeters.size() ? FMeters[size_t(Index)] : nullptr;
}

void TQMTMultiValueInformator::SetNeedsRedraw(bool Value) {
  std::scoped_lock lock(FLock);
  FNeedsRedraw = Value;
  if (Value) update();
}
