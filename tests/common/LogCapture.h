#pragma once
// Captures every log line while it lives (for test programs that link the core). One capture
// at a time: a new one starts empty and the old callback comes back when it ends.

#include "core/Globale_Definitionen_Log.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

namespace lvtest {

struct TLogLine {
  QString Text;
  bool ToFile = false;
  QString Tag;
};

class TLogCapture {
 public:
  TLogCapture() {
    std::scoped_lock l(Lock());
    State().Lines.clear();
    FPrevious = GetLogCallback();
    SetLogCallback(&Capture);
  }
  ~TLogCapture() {
    SetLogCallback(FPrevious);
    std::scoped_lock l(Lock());
    State().OnLine = nullptr;
  }
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;

  QList<TLogLine> Lines() const {
    std::scoped_lock l(Lock());
    return State().Lines;
  }
  // The texts, of one tag when Tag is given.
  QStringList Texts(const QString& Tag = QString()) const {
    QStringList out;
    for (const TLogLine& line : Lines())
      if (Tag.isNull() || line.Tag == Tag) out << line.Text;
    return out;
  }
  bool Contains(const QString& Part) const { return Count(Part) > 0; }
  bool Has(const QString& Text) const { return Texts().contains(Text); }
  // Lines containing Part, of one tag when Tag is given.
  int Count(const QString& Part, const QString& Tag = QString()) const {
    int n = 0;
    for (const TLogLine& line : Lines())
      if (line.Text.contains(Part) && (Tag.isNull() || line.Tag == Tag)) ++n;
    return n;
  }
  QString All() const { return Texts().join(QLatin1Char('\n')); }
  // Waits until a line containing Part is captured; false after TimeOut.
  bool WaitFor(const QString& Part, std::chrono::milliseconds TimeOut) const {
    std::unique_lock l(Lock());
    return State().Changed.wait_for(l, TimeOut, [&] {
      for (const TLogLine& line : State().Lines)
        if (line.Text.contains(Part)) return true;
      return false;
    });
  }
  // OnLine sees each line after it is stored, on the logging thread; empty: none.
  void SetOnLine(std::function<void(const TLogLine&)> OnLine) {
    std::scoped_lock l(Lock());
    State().OnLine = std::move(OnLine);
  }
  void Clear() {
    std::scoped_lock l(Lock());
    State().Lines.clear();
  }

 private:
  struct TState {
    QList<TLogLine> Lines;
    std::function<void(const TLogLine&)> OnLine;
    std::condition_variable_any Changed;
  };
  static std::recursive_mutex& Lock() {
    static std::recursive_mutex m;
    return m;
  }
  static TState& State() {
    static TState s;
    return s;
  }
  static void Capture(const QString& Text, bool ToFile, const QString& Tag, bool) {
    // Recursive: an OnLine that logs again must not deadlock.
    std::scoped_lock l(Lock());
    State().Lines.append({Text, ToFile, Tag});
    State().Changed.notify_all();
    if (State().OnLine) State().OnLine(State().Lines.last());
  }
  TLogCallback FPrevious = nullptr;
};

}  // namespace lvtest
