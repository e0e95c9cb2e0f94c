#pragma once
// Test media made with GStreamer: runs a gst-launch description to its end.

#include <QString>

namespace lvtest {

// False (and a test failure for a description that does not parse) on an error.
bool RunPipeline(const QString& Description);

}  // namespace lvtest
