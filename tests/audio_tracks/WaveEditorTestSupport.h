#pragma once
// Wave files the wave-editor tests write: square waves per channel, and the view controls with a
// count of the columns they read from the file.

#include "audio/AudioFixture.h"
#include "audio_tracks/WaveEditControl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QString>

namespace wavetest {

// Frames of a square wave: +Amp for HalfPeriod frames, then -Amp (per channel, in full scale).
inline QString SquareWav(const QString& Path, int32_t Frames, int32_t Channels, double AmpL, double AmpR = 0,
                         int32_t HalfPeriod = 10, int32_t Rate = 44100) {
  lvtest::TSignal s;
  s.Rate = Rate;
  s.Channels = Channels;
  s.Samples.reserve(size_t(Frames) * Channels);
  for (int32_t f = 0; f < Frames; ++f) {
    const double sign = (f / HalfPeriod) % 2 == 0 ? 1.0 : -1.0;
    s.Samples.push_back(sign * AmpL);
    if (Channels == 2) s.Samples.push_back(sign * AmpR);
  }
  return lvtest::WriteWav(Path, s, lvtest::wk16);
}

// Counts the columns every read asks the file for.
template <class TView>
class TCounting : public TView {
 public:
  using TView::TView;
  int Columns = 0;
  int Reads = 0;

 protected:
  void ReadColumns(int32_t Left, int32_t Right, int64_t StartPos, int64_t StopPos) override {
    Columns += Right - Left;
    ++Reads;
    TView::ReadColumns(Left, Right, StartPos, StopPos);
  }
};

// A mouse message at column X with the buttons held after it.
inline void Mouse(QWidget* W, QEvent::Type Type, int X, Qt::MouseButton Button, Qt::MouseButtons Buttons,
                  Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  const QPointF p(X, W->height() / 2);
  QMouseEvent e(Type, p, W->mapToGlobal(p), Button, Buttons, Mods);
  QApplication::sendEvent(W, &e);
}

}  // namespace wavetest
