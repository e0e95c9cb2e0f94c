#pragma once
// Shared helpers of the editor tests: a log recorder, a UI host whose program state a test
// sets, and curve files written byte by byte.

#include "core/Globale_Definitionen_Log.h"
#include "common/RunState.h"
#include "ui/UIFoundation_Hooks.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace edtest {

// Records every log entry while it exists.
class LogRecorder {
 public:
  LogRecorder();
  ~LogRecorder();
  QStringList Texts() const;
  bool Contains(const QString& Part) const;

 private:
  TLogCallback FOld;
};

class FakeHost : public IUIFoundationHost {
 public:
  FakeHost() { SetUIFoundationHost(this); }
  ~FakeHost() override { SetUIFoundationHost(nullptr); }
  lvtest::TRunStateScope RunState;
};

// A curve file: the header, version 0 and the values, little-endian.
QByteArray CurveFileBytes(const std::vector<int32_t>& Values);

}  // namespace edtest
