#pragma once
// The libav encoders stamp from 1000 h on, and the asf and qt muxers then write that as duration:
// a probe on the encoder's src pad shifts its segment and stamps back to 0.

#include <gst/gst.h>

namespace lvexport {

void AddEncoderRebaseProbe(GstElement* Encoder);

}  // namespace lvexport
