#pragma once
// SDL's disk audio driver for the recorder and transport tests: raw 16-bit files it records from
// and plays into, and a bounded wait that runs the main thread's queued calls.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace disktest {

// Interleaved frames: frame i holds i in channel 0 and -i in channel 1, wrapping at Wrap
// (0: at 16 bits).
inline std::vector<int16_t> Ramp(int32_t Frames, int32_t Channels, int32_t Wrap = 0) {
  std::vector<int16_t> s;
  s.reserve(size_t(Frames) * size_t(Channels));
  for (int32_t i = 0; i < Frames; ++i) {
    const int32_t v = Wrap > 0 ? i % Wrap : i;
    s.push_back(static_cast<int16_t>(v));
    if (Channels == 2) s.push_back(static_cast<int16_t>(-v));
  }
  return s;
}

inline QString WriteRaw(const QString& Path, const std::vector<int16_t>& S) {
  QFile f(Path);
  if (f.open(QIODevice::WriteOnly)) f.write(reinterpret_cast<const char*>(S.data()), qint64(S.size() * 2));
  return Path;
}

inline std::vector<int16_t> ReadRaw(const QString& Path) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  std::vector<int16_t> s(size_t(b.size()) / 2);
  if (!s.empty()) std::memcpy(s.data(), b.constData(), s.size() * 2);
  return s;
}

// The next device SDL opens plays into Out and records from In.
inline void UseDiskAudio(const QString& Out, const QString& In) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", Out.toUtf8().constData(), 1);
  setenv("SDL_DISKAUDIOFILEIN", In.toUtf8().constData(), 1);
}

// Runs queued calls until Done holds; false after TimeOutMs.
inline bool WaitFor(const std::function<bool()>& Done, int32_t TimeOutMs) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < TimeOutMs) {
    QApplication::processEvents();
    if (Done()) return true;
    QThread::msleep(5);
  }
  return Done();
}

}  // namespace disktest
