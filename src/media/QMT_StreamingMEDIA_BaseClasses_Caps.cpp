/*
 * Translates between GStreamer caps and the plain numbers and texts a filter configuration works
 * with. On the reading side one caps structure passes through IntRange and FrameIntervals into a
 * video or audio capability block, from which AddPinStreamCapsToStrings builds its list texts. On
 * the writing side ClampPreferredVideoOutFormatToCaps fits the preferred format into such a block
 * and ApplyPreferredVideoOutFormat puts it into writable caps; the latter checks no ranges, so the
 * clamp has to run first where a capability must be kept. The remaining functions find a
 * configured filter in the catalogue, link two elements and route a capture input. No state is
 * kept between calls.
 */
#include "media/QMT_StreamingMEDIA_BaseClasses_Caps.h"

#include "media_types/QMT_StreamingMEDIA_BaseClasses_FilterConfiguration.h"

#include <QHash>

#include <algorithm>
#include <climits>

namespace {

// The cast makes the value negative, so a caller can tell failure by the sign alone; 0 and 1 both
// count as not failed.
constexpr int32_t kE_FAIL = int32_t(0x80004005u);

// Lowest, highest and step of an integer field (a value, a range or a list).
bool IntRange(const GstStructure* S, const char* Field, int32_t& Min, int32_t& Max, int32_t& Step) {
  const GValue* v = gst_structure_get_value(S, Field);
  // A missing field leaves the outputs untouched, so the zeros of a fresh capability block stay in
  // place.
  if (!v) return false;
  if (G_VALUE_HOLDS_INT(v)) {
    Min = Max = g_value_get_int(v);
    // Step 0 means "no granularity": Fit then skips its rounding.
    Step = 0;
    return true;
  }
  if (GST_VALUE_HOLDS_INT_RANGE(v)) {
    Min = gst_value_get_int_range_min(v);
    Max = gst_value_get_int_range_max(v);
    Step = gst_value_get_int_range_step(v);
    return true;
  }
  if (GST_VALUE_HOLDS_LIST(v) && gst_value_list_get_size(v) > 0) {
    // The inverted start values let the first integer set both bounds. A list without integers
    // leaves them inverted, which the final comparison reports as false.
    Min = INT32_MAX;
    Max = INT32_MIN;
    for (guint i = 0; i < gst_value_list_get_size(v); ++i) {
      const GValue* e = gst_value_list_get_value(v, i);
      if (!G_VALUE_HOLDS_INT(e)) continue;
      Min = std::min(Min, g_value_get_int(e));
      Max = std::max(Max, g_value_get_int(e));
    }
    Step = 0;
    return Min <= Max;
  }
  return false;
}

// A frame rate to a frame interval in 100 ns (0 for a rate of 0).
int64_t Interval(int32_t Num, int32_t Den) { return Num > 0 ? int64_t(Den) * 10'000'000 / Num : 0; }

// A missing field, or one that is neither a fraction nor a fraction range, leaves both intervals
// at 0. The 64-bit product in Interval matters: 30000/1001 gives 1001 * 10'000'000 / 30000 =
// 333666, and that product does not fit 32 bits.
void FrameIntervals(const GstStructure* S, int64_t& Shortest, int64_t& Longest) {
  const GValue* v = gst_structure_get_value(S, "framerate");
  Shortest = Longest = 0;
  if (!v) return;
  if (GST_VALUE_HOLDS_FRACTION(v)) {
    Shortest = Longest = Interval(gst_value_get_fraction_numerator(v), gst_value_get_fraction_denominator(v));
  } else if (GST_VALUE_HOLDS_FRACTION_RANGE(v)) {
    const GValue* lo = gst_value_get_fraction_range_min(v);
    const GValue* hi = gst_value_get_fraction_range_max(v);
    // The highest rate gives the shortest interval.
    Shortest = Interval(gst_value_get_fraction_numerator(hi), gst_value_get_fraction_denominator(hi));
    Longest = Interval(gst_value_get_fraction_numerator(lo), gst_value_get_fraction_denominator(lo));
    // A range that starts at 0 fps has no finite longest interval. INT32_MAX (about 214 s) keeps
    // Longest above Shortest and still fits the 32-bit frame time of the configuration: 0/1 to
    // 30/1 becomes 333333..2147483647.
    if (Longest == 0) Longest = INT32_MAX;
  }
}

// The step rule of the capability: cut down to the granularity, then into [Min, Max].
int32_t Fit(int32_t Value, int32_t Granularity, int32_t Min, int32_t Max) {
  // Rounding counts from 0, not from Min. With granularity 16 and 160..1920, 1001 becomes 992,
  // while 100 becomes 96 and is then raised to 160.
  if (Granularity > 0) Value -= Value % Granularity;
  // Zero or less counts as "no preference" and takes the largest size. This has to follow the
  // rounding, which can itself bring a small value down to 0. With Min and Max both 0 the result
  // is 0, which ApplyPreferredVideoOutFormat does not write.
  if (Value <= 0 || Value > Max) Value = Max;
  if (Value < Min) Value = Min;
  return Value;
}

}  // namespace

// A null structure gives a block of zeros. The granularity is taken only when its own field was
// read, since step is shared by both calls and would otherwise carry the width's step over to the
// height.
TVideoStreamConfigCaps VideoCapsOfStructure(const GstStructure* S) {
  TVideoStreamConfigCaps c;
  if (!S) return c;
  int32_t step = 0;
  if (IntRange(S, "width", c.MinCroppingSizeX, c.MaxCroppingSizeX, step)) c.CropGranularityX = step;
  if (IntRange(S, "height", c.MinCroppingSizeY, c.MaxCroppingSizeY, step)) c.CropGranularityY = step;
  // Capture devices scale nothing themselves: the output is the cropped size.
  c.MinOutputSizeX = c.MinCroppingSizeX;
  c.MinOutputSizeY = c.MinCroppingSizeY;
  c.MaxOutputSizeX = c.MaxCroppingSizeX;
  c.MaxOutputSizeY = c.MaxCroppingSizeY;
  c.OutputGranularityX = c.CropGranularityX;
  c.OutputGranularityY = c.CropGranularityY;
  FrameIntervals(S, c.MinFrameInterval, c.MaxFrameInterval);
  return c;
}

// Fields that are absent stay 0..0, so the list text shows no sample-rate range for them. The step
// is read only because IntRange demands it.
TAudioStreamConfigCaps AudioCapsOfStructure(const GstStructure* S) {
  TAudioStreamConfigCaps c;
  if (!S) return c;
  int32_t step = 0;
  IntRange(S, "rate", c.MinimumSampleFrequency, c.MaximumSampleFrequency, step);
  IntRange(S, "channels", c.MinimumChannels, c.MaximumChannels, step);
  return c;
}

// Appends to Strings without clearing it. Names are counted without regard to case, so "Cam" and
// "cam" at 0 and 1 become "0.  Cam" and "1.  cam (Dup 1)".
void AddDevEnumFiltersToStrings(const TSysDevEnum& DevEnum, TIndexedStrings& Strings) {
  QHash<QString, int> seen;
  for (int32_t i = 0; i < DevEnum.CountFilters(); ++i) {
    const QString name = DevEnum.FilterFriendlyName(i);
    const int n = seen[name.toLower()]++;
    Strings.emplace_back(QString::number(i) + QStringLiteral(".  ") + name +
                             (n > 0 ? QStringLiteral(" (Dup %1)").arg(n) : QString()),
                         i);
  }
}

int32_t FindFilterConfigurationIndex(const TSysDevEnum& DevEnum, TQMT_DShowFilterConfiguration& Config) {
  if (Config.FilterName().isEmpty()) return -1;
  const int32_t at = Config.FilterIndex();
  // The stored index is only a hint, as the list may have changed since it was saved; class ID and
  // name must both still agree. ValidIndex comes first so that the other two are asked only about
  // an existing entry.
  if (DevEnum.ValidIndex(at) && DevEnum.FilterCLSID(at) == Config.FilterCLSID() &&
      DevEnum.FilterFriendlyName(at).compare(Config.FilterName(), Qt::CaseInsensitive) == 0)
    return at;
  for (int32_t i = 0; i < DevEnum.CountFilters(); ++i)
    if (DevEnum.FilterFriendlyName(i).compare(Config.FilterName(), Qt::CaseInsensitive) == 0) {
      // The fallback goes by name alone, ignoring the class ID, and corrects the stored index.
      // When nothing matches, the configuration is left as it was.
      Config.SetFilterIndex(i);
      return i;
    }
  return -1;
}

bool AddPinStreamCapsToStrings(GstElement* Filter, TIndexedStrings& Strings, GstPadDirection PinDir, bool IsAudio) {
  if (!Filter) return false;
  // Added before any template is looked at, so the list can hold "None" even when the result is
  // false.
  if (Strings.empty()) Strings.emplace_back(QStringLiteral("None"), -1);
  const GList* templates = gst_element_class_get_pad_template_list(GST_ELEMENT_GET_CLASS(Filter));
  for (const GList* it = templates; it; it = it->next) {
    GstPadTemplate* t = GST_PAD_TEMPLATE(it->data);
    if (GST_PAD_TEMPLATE_DIRECTION(t) != PinDir) continue;
    // The getter hands over a reference of its own, hence Adopt. The template list belongs to the
    // element class and must not be freed.
    const gstown::TCaps caps(gstown::Adopt, gst_pad_template_get_caps(t));
    bool added = false;
    // ANY caps have no structures, so they add no entry and the result is false.
    for (guint j = 0; caps && j < gst_caps_get_size(caps.get()); ++j) {
      const GstStructure* s = gst_caps_get_structure(caps.get(), j);
      QString text = QString::fromUtf8(gst_structure_get_name(s));
      if (IsAudio) {
        const TAudioStreamConfigCaps a = AudioCapsOfStructure(s);
        if (a.MinimumSampleFrequency != a.MaximumSampleFrequency)
          text += QStringLiteral(", I: %1..%2Hz").arg(a.MinimumSampleFrequency).arg(a.MaximumSampleFrequency);
      } else {
        const TVideoStreamConfigCaps v = VideoCapsOfStructure(s);
        // Intervals are cut to whole milliseconds: a range of 0 to 30 fps reads "I: 33..214748ms".
        if (v.MinFrameInterval != v.MaxFrameInterval)
          text += QStringLiteral(", I: %1..%2ms").arg(v.MinFrameInterval / 10000).arg(v.MaxFrameInterval / 10000);
      }
      Strings.emplace_back(text, int32_t(j));
      added = true;
    }
    return added;  // the first template of that direction only
  }
  return false;
}

void ClampPreferredVideoOutFormatToCaps(TQMT_DShowFilterConfiguration& Config, const TVideoStreamConfigCaps& C) {
  Config.SetMediaFormatPreferredVideoOut_SourceX(
      Fit(Config.MediaFormatPreferredVideoOut_SourceX(), C.CropGranularityX, C.MinCroppingSizeX, C.MaxCroppingSizeX));
  Config.SetMediaFormatPreferredVideoOut_SourceY(
      Fit(Config.MediaFormatPreferredVideoOut_SourceY(), C.CropGranularityY, C.MinCroppingSizeY, C.MaxCroppingSizeY));
  Config.SetMediaFormatPreferredVideoOut_DestX(
      Fit(Config.MediaFormatPreferredVideoOut_DestX(), C.OutputGranularityX, C.MinOutputSizeX, C.MaxOutputSizeX));
  Config.SetMediaFormatPreferredVideoOut_DestY(
      Fit(Config.MediaFormatPreferredVideoOut_DestY(), C.OutputGranularityY, C.MinOutputSizeY, C.MaxOutputSizeY));
  int64_t t = Config.MediaFormatPreferredVideoOut_Frametime();
  if (t < C.MinFrameInterval) t = C.MinFrameInterval;
  if (t > C.MaxFrameInterval) t = C.MaxFrameInterval;
  // The clamp to 32 bits comes before the cast, because the capability's intervals are 64-bit and
  // a plain cast could change the value.
  Config.SetMediaFormatPreferredVideoOut_Frametime(int32_t(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX)));
}

bool ApplyPreferredVideoOutFormat(const TQMT_DShowFilterConfiguration& Config, GstCaps* Caps) {
  // gst_structure_set may only be used on a structure of writable caps, so shared caps are turned
  // down here. Only the first structure is changed.
  if (!Caps || gst_caps_get_size(Caps) == 0 || !gst_caps_is_writable(Caps)) return false;
  GstStructure* s = gst_caps_get_structure(Caps, 0);
  if (!g_str_has_prefix(gst_structure_get_name(s), "video/") && !g_str_has_prefix(gst_structure_get_name(s), "image/"))
    return false;
  bool written = false;
  const int32_t w = Config.MediaFormatPreferredVideoOut_DestX(), h = Config.MediaFormatPreferredVideoOut_DestY();
  // Width and height go in together or not at all; setting them replaces whatever range or list
  // was there.
  if (w > 0 && h > 0) {
    gst_structure_set(s, "width", G_TYPE_INT, w, "height", G_TYPE_INT, h, nullptr);
    written = true;
  }
  if (const int32_t t = Config.MediaFormatPreferredVideoOut_Frametime(); t > 0) {
    gint num = 0, den = 1;
    // The frame time in 100 ns becomes a rate: 400000 gives 1e7 / 400000 = 25, so 25/1. The test
    // for t > 0 also keeps the division away from zero.
    gst_util_double_to_fraction(1e7 / double(t), &num, &den);
    gst_structure_set(s, "framerate", GST_TYPE_FRACTION, num, den, nullptr);
    written = true;
  }
  return written;
}

int32_t ConnectFiltersByMediaTypes(GstElement* Upstream, GstElement* Downstream) {
  if (!Upstream || !Downstream) return 1;
  return gst_element_link(Upstream, Downstream) ? 0 : kE_FAIL;
}

void QMT_CaptureRouteIndexes(int32_t PreferredIn, int32_t PreferredOut, int32_t OutputCount, int32_t InputCount,
                             int32_t& OutputIndex, int32_t& InputIndex) {
  // With 2 outputs and 4 inputs, a stored input of 4 and output of 1 give input 4 - 2 = 2 and
  // output 1. Equal indexes take the input branch. The result can be negative or too large, so the
  // caller has to check it against the counts.
  OutputIndex = PreferredOut;
  InputIndex = PreferredIn;
  if (PreferredIn >= PreferredOut)
    InputIndex -= OutputCount;
  else
    OutputIndex -= InputCount;
}

bool QMT_RouteCaptureInput(IQMT_CaptureInputRouter* Router, const TQMT_DShowFilterConfiguration& Choice) {
  if (!Router || Choice.FilterIndex() < 0 || Choice.PinIndex_PreferredVideoIn() < 0 ||
      Choice.PinIndex_PreferredVideoOut() < 0 || Choice.CategoryName().isEmpty() || Choice.FilterName().isEmpty())
    return false;
  int32_t outputs = 0, inputs = 0;
  if (!Router->PinCounts(outputs, inputs)) return false;
  int32_t out = 0, in = 0;
  QMT_CaptureRouteIndexes(Choice.PinIndex_PreferredVideoIn(), Choice.PinIndex_PreferredVideoOut(), outputs, inputs, out,
                          in);
  // The stored indexes may come from a device with other pin counts. For instance, input 1 and
  // output 1 with 2 outputs give input -1, which must not reach Route.
  if (out < 0 || out >= outputs || in < 0 || in >= inputs) return false;
  return Router->Route(out, in) >= 0;
}
