#pragma once
// Test media made with GStreamer: runs a gst-launch description to its end.

#include "media_types/QMT_GStreamer_Owners.h"

#include <QString>

namespace lvtest {

// False (and a test failure for a description that does not parse) on an error.
bool RunPipeline(const QString& Description);

// A description kept playing (a stream sender) until the object goes; Ok() false when it did
// not parse or start.
class TRunningPipeline {
 public:
  explicit TRunningPipeline(const QString& Description);
  ~TRunningPipeline();
  TRunningPipeline(const TRunningPipeline&) = delete;
  TRunningPipeline& operator=(const TRunningPipeline&) = delete;
  bool Ok() const { return static_cast<bool>(FPipeline); }

 private:
  gstown::TElement FPipeline;
};

}  // namespace lvtest
