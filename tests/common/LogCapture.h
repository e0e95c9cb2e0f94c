#pragma once
// Captures every log line while it lives (for test programs that link the core).

#include "core/Globale_Definitionen_Log.h"

#include <QStringList>

#include <mutex>

namespace lvtest {

class TLogCapture {
 public:
  TLogCapture() {
    std::scoped_lock l(Lock());
    Lines().clear();
    FPrevious = GetLogCallback();
    SetLogCallback(&Capture);
  }
  ~TLogCapture() { SetLogCallback(FPrevious); }
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;
  bool Contains(const QString& Part) const {
    std::scoped_lock l(Lock());
    for (const QString& s : Lines())
      if (s.contains(Part)) return true;
    return false;
  }
  QString All() const {
    std::scoped_lock l(Lock());
    return Lines().join(QLatin1Char('\n'));
  }

 private:
  static std::mutex& Lock() {
    static std::mutex m;
    return m;
  }
  static QStringList& Lines() {
    static QStringList l;
    return l;
  }
  static void Capture(const QString& Text, bool, const QString&, bool) {
    std::scoped_lock l(Lock());
    Lines() << Text;
  }
  TLogCallback FPrevious = nullptr;
};

}  // namespace lvtest
