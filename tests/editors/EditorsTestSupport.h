#pragma once
// Shared helpers of the editor tests: a UI host whose program state a test sets, and curve
// files written byte by byte.

#include "common/LogCapture.h"
#include "common/RunState.h"
#include "ui/UIFoundation_Hooks.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace edtest {

class FakeHost : public IUIFoundationHost {
 public:
  FakeHost() { SetUIFoundationHost(this); }
  ~FakeHost() override { SetUIFoundationHost(nullptr); }
  lvtest::TRunStateScope RunState;
};

// A curve file: the header, version 0 and the values, little-endian.
QByteArray CurveFileBytes(const std::vector<int32_t>& Values);

}  // namespace edtest
