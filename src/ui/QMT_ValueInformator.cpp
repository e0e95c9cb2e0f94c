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
  FWidth.store(std::max(width(), 1));
}

void TQMTSingleValueInformator::RequestRepaint() {
  if (QThread::currentThread() == thread()) update();
  else QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

void TQMTSingleValueInformator::SetValue(double Value) {
  {
    std::scoped_lock lock(FLock);
    FSamples.push_back({Value, 0, 0});
    const size_t keep = size_t(FWidth.load());
    if (FSamples.size() > keep) FSamples.erase(FSamples.begin(), FSamples.end() - qsizetype(keep));
    if (Value > FMaxValue) {
      FMaxValue = Value;
      FMaxText = QStringLiteral("Max: ") + FloatToStrFixed(float(Value), true, 2, true) + FValueSuffix;
    }
  }
  RequestRepaint();
}

void TQMTSingleValueInformator::SetValue2(double Value) {
  std::scoped_lock lock(FLock);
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

void TQMTSingleValueInformator::paintEvent(QPaintEvent*) {
  std::vector<TSample> samples;
  QString caption, value, max;
  double maxValue, maxValue2;
  {
    std::scoped_lock lock(FLock);
    samples = FSamples;
    caption = FCaption;
    value = FValueStr;
    max = FMaxText;
    maxValue = FMaxValue;
    maxValue2 = FMaxValue2;
  }
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  const int h = height();
  const int x0 = width() - int(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    const int x = x0 + int(i);
    const int y1 = h - int(std::clamp(samples[i].V1 / maxValue, 0.0, 1.0) * h);
    p.setPen(palette().color(QPalette::Highlight));
    p.drawLine(x, h, x, y1);
    if (samples[i].V2 > 0) {
      p.setPen(palette().color(QPalette::WindowText));
      p.drawPoint(x, h - int(std::clamp(samples[i].V2 / maxValue2, 0.0, 1.0) * h));
    }
  }
  p.setPen(palette().color(QPalette::Text));
  p.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignTop, caption + QLatin1Char(' ') + value);
  p.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignTop, max);
}

// ---------------------------------------------------------------------------------------

TQMTMultiValueInformator::TQMTMultiValueInformator(QWidget* AOwner) : QWidget(AOwner) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
}

int TQMTMultiValueInformator::GetNumValues() const {
  std::scoped_lock lock(FLock);
  return int(FMeters.size());
}

void TQMTMultiValueInformator::SetNumValues(int N) {
  std::scoped_lock lock(FLock);
  const size_t n = size_t(std::max(N, 0));
  while (FMeters.size() > n) {
    delete FMeters.back();
    FMeters.pop_back();
  }
  while (FMeters.size() < n) {
    auto* meter = new TQMTSingleValueInformator(this);
    layout()->addWidget(meter);
    FMeters.push_back(meter);
  }
  FNeedsRedraw = true;
}

TQMTSingleValueInformator* TQMTMultiValueInformator::GetValueInformator(int Index) const {
  std::scoped_lock lock(FLock);
  return Index >= 0 && size_t(Index) < FMeters.size() ? FMeters[size_t(Index)] : nullptr;
}

void TQMTMultiValueInformator::SetNeedsRedraw(bool Value) {
  std::scoped_lock lock(FLock);
  FNeedsRedraw = Value;
  if (Value) update();
}
