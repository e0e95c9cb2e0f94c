#pragma once
// Filters, pads and stream capabilities of the catalogue's filters. One capability is one caps
// structure: its width and height ranges (with their steps) give the sizes and granularity,
// its frame-rate range the frame intervals, its rate range the sample rates.

#include "media/QMT_StreamingMEDIA_BaseClasses_DevEnum.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class TQMT_DShowFilterConfiguration;

// A text with the index it stands for (-1 for a "none" entry).
using TIndexedStrings = std::vector<std::pair<QString, int32_t>>;

// The video capability block: sizes in pixels, intervals in 100 ns.
struct TVideoStreamConfigCaps {
  int32_t MinCroppingSizeX = 0, MinCroppingSizeY = 0, MaxCroppingSizeX = 0, MaxCroppingSizeY = 0;
  int32_t CropGranularityX = 0, CropGranularityY = 0;
  int32_t MinOutputSizeX = 0, MinOutputSizeY = 0, MaxOutputSizeX = 0, MaxOutputSizeY = 0;
  int32_t OutputGranularityX = 0, OutputGranularityY = 0;
  int64_t MinFrameInterval = 0, MaxFrameInterval = 0;
};
// The audio capability block: sample rates in Hz.
struct TAudioStreamConfigCaps {
  int32_t MinimumSampleFrequency = 0, MaximumSampleFrequency = 0;
  int32_t MinimumChannels = 0, MaximumChannels = 0;
};

TVideoStreamConfigCaps VideoCapsOfStructure(const GstStructure* S);
TAudioStreamConfigCaps AudioCapsOfStructure(const GstStructure* S);

// "i.  name" per filter; a name seen before gets " (Dup n)".
void AddDevEnumFiltersToStrings(const TSysDevEnum& DevEnum, TIndexedStrings& Strings);
// The configuration's filter index when that filter still has its class ID and name, else the
// index of the first filter of its name (stored in the configuration); -1 when none.
int32_t FindFilterConfigurationIndex(const TSysDevEnum& DevEnum, TQMT_DShowFilterConfiguration& Config);
// One entry per caps structure of the element's first pad template of that direction: the
// structure's name, and ", I: a..bHz" (audio) or ", I: a..bms" (video) where the range is not
// one value. False when nothing was added.
bool AddPinStreamCapsToStrings(GstElement* Filter, TIndexedStrings& Strings, GstPadDirection PinDir, bool IsAudio);
// Fits the configuration's preferred sizes and frame time into the capability.
void ClampPreferredVideoOutFormatToCaps(TQMT_DShowFilterConfiguration& Config, const TVideoStreamConfigCaps& Caps);
// Writes the preferred output size and frame time into the caps of a caps filter (the last
// step of a capture graph). False when nothing was written or the caps are not video.
bool ApplyPreferredVideoOutFormat(const TQMT_DShowFilterConfiguration& Config, GstCaps* Caps);
// Links the two by caps (GStreamer's pad matching). 0 (S_OK), 1 (S_FALSE) for a missing
// element, E_FAIL without a match.
int32_t ConnectFiltersByMediaTypes(GstElement* Upstream, GstElement* Downstream);

// A capture device's choice of input (a crossbar's routing). The stored pin indexes count over
// all its pins, outputs first; the larger one is brought into its own direction.
struct IQMT_CaptureInputRouter {
  virtual ~IQMT_CaptureInputRouter() = default;
  // False: the device has no inputs to choose from.
  virtual bool PinCounts(int32_t& OutputCount, int32_t& InputCount) = 0;
  virtual int32_t Route(int32_t OutputIndex, int32_t InputIndex) = 0;
};
void QMT_CaptureRouteIndexes(int32_t PreferredIn, int32_t PreferredOut, int32_t OutputCount, int32_t InputCount,
                             int32_t& OutputIndex, int32_t& InputIndex);
// Routes the stored choice (the splitter configuration of a capture source) on the device; true
// when it routed. A configuration without a complete choice, or a device without inputs, is
// skipped; a failed route never fails the build.
bool QMT_RouteCaptureInput(IQMT_CaptureInputRouter* Router, const TQMT_DShowFilterConfiguration& Choice);
