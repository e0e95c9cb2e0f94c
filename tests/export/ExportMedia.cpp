/*
 * Makes raw pictures and tones in memory for the export tests, and measures a written file by
 * opening it again with GStreamer. ReadBack first asks the discoverer for the stream properties; a
 * video width above zero starts a full picture decode, and an audio rate above zero starts a sound
 * decode if the caller asked for it. Both decodes pull samples from a short-lived pipeline until
 * it yields no more. What could not be read stays at zero or empty in the result, so callers have
 * to check the fields they rely on.
 */
#include "ExportMedia.h"

#include "media_types/QMT_GStreamer_Owners.h"

#include <gst/app/gstappsink.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace exporttest {

// Format 103 gets a full luma plane followed by interleaved chroma at half width and height, 320 x
// 240 * 3 / 2 = 115200 bytes. Any other format gets four bytes per pixel, 307200 bytes. Width and
// height must be even for the first layout.
std::vector<uint8_t> MakeFrame(int32_t SourceFormat, int W, int H) {
  std::vector<uint8_t> f;
  if (SourceFormat == 103) {
    f.resize(size_t(W) * H * 3 / 2);
    for (int y = 0; y < H; ++y) std::fill_n(f.begin() + y * W, W, uint8_t(y < H / 2 ? 41 : 81));
    uint8_t* uv = f.data() + W * H;
    for (int y = 0; y < H / 2; ++y)
      for (int x = 0; x < W / 2; ++x) {
        // One chroma row covers two luma rows, so the colour changes at H / 4 here to meet the
        // luma edge at H / 2: chroma row 60 lies on picture row 120. A height that is a multiple
        // of 4 keeps the two edges together.
        const bool blue = y < H / 4;
        uv[y * W + 2 * x] = blue ? 240 : 90;
        uv[y * W + 2 * x + 1] = blue ? 110 : 240;
      }
    return f;
  }
  f.resize(size_t(W) * H * 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = &f[(size_t(y) * W + x) * 4];
      const bool blue = y < H / 2;
      p[0] = blue ? 255 : 0;  // B
      p[1] = 0;
      p[2] = blue ? 0 : 255;  // R
      p[3] = 255;
    }
  return f;
}

std::vector<uint8_t> MakeTone(int Frames, int64_t FirstFrame, int Channels, bool Float, int Rate) {
  const size_t bytes = Float ? 4 : 2;
  std::vector<uint8_t> out(size_t(Frames) * size_t(Channels) * bytes);
  for (int i = 0; i < Frames; ++i) {
    // The phase comes from the absolute frame number, so blocks made one after another join
    // without a jump if FirstFrame continues the count: 480 frames from 0, then the next block
    // from 480. The peak is half of full scale.
    const double v = 0.5 * std::sin(2.0 * M_PI * 440.0 * double(FirstFrame + i) / Rate);
    for (int c = 0; c < Channels; ++c) {
      uint8_t* at = out.data() + (size_t(i) * size_t(Channels) + size_t(c)) * bytes;
      if (Float) {
        const float f = float(v);
        // The buffer is made of bytes, so the sample is copied in and not written through a cast
        // pointer.
        memcpy(at, &f, 4);
      } else {
        const int16_t s = int16_t(v * 32767);
        memcpy(at, &s, 2);
      }
    }
  }
  return out;
}

namespace {

// A playing pipeline with its appsink "out", stopped at the end of the scope.
struct TLaunched {
  explicit TLaunched(const QString& Description) {
    gstown::TError err;
    // A parsed pipeline arrives with a floating reference, which has to be sunk, whereas the
    // lookup by name below returns a full reference to adopt.
    Pipe = gstown::TElement(gstown::Sink, gst_parse_launch(Description.toUtf8().constData(), err.out()));
    // The parser can report an error and still return a pipeline, so the error and the pointer are
    // checked separately.
    if (err) ADD_FAILURE() << err.get()->message;
    if (!Pipe) return;
    Out = gstown::TElement(gstown::Adopt, gst_bin_get_by_name(GST_BIN(Pipe.get()), "out"));
    gst_element_set_state(Pipe.get(), GST_STATE_PLAYING);
  }
  ~TLaunched() {
    // An element must be back in the NULL state before its last reference goes; the members are
    // released only after this body has run.
    if (Pipe) gst_element_set_state(Pipe.get(), GST_STATE_NULL);
  }
  // A copy would stop the shared pipeline when it went out of scope.
  TLaunched(const TLaunched&) = delete;
  TLaunched& operator=(const TLaunched&) = delete;
  gstown::TSample Pull() const {
    // Gives an empty sample at the end of the stream, on an error or after 20 seconds without
    // data, which ends the callers' loops in each case.
    return gstown::TSample(gstown::Adopt, Out ? gst_app_sink_try_pull_sample(GST_APP_SINK(Out.get()), 20 * GST_SECOND) : nullptr);
  }
  gstown::TElement Pipe, Out;
};

QString MediaType(GstDiscovererStreamInfo* Info) {
  const gstown::TCaps caps(gstown::Adopt, gst_discoverer_stream_info_get_caps(Info));
  QString out;
  if (caps && gst_caps_get_size(caps.get()) > 0)
    out = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps.get(), 0)));
  return out;
}

}  // namespace

TReadBack ReadBack(const QString& File, bool DecodeAudio) {
  TReadBack r;
  EnsureGStreamer();
  gstown::TError err;
  const gstown::TGObject<GstDiscoverer> d(gstown::Adopt, gst_discoverer_new(20 * GST_SECOND, err.out()));
  if (!d) return r;
  // File has to be an absolute path, because it is put straight behind the scheme.
  const QString uri = QStringLiteral("file://") + File;
  const gstown::TGObject<GstDiscovererInfo> info(gstown::Adopt,
                                                 gst_discoverer_discover_uri(d.get(), uri.toUtf8().constData(), err.out()));
  if (err) ADD_FAILURE() << err.get()->message;
  if (info) {
    r.Seconds = double(gst_discoverer_info_get_duration(info.get())) / GST_SECOND;
    GList* v = gst_discoverer_info_get_video_streams(info.get());
    if (v) {
      // Only the first video stream in the list is described, and likewise the first audio stream
      // below.
      auto* vi = GST_DISCOVERER_VIDEO_INFO(v->data);
      r.VideoWidth = int(gst_discoverer_video_info_get_width(vi));
      r.VideoHeight = int(gst_discoverer_video_info_get_height(vi));
      r.FpsNum = int(gst_discoverer_video_info_get_framerate_num(vi));
      r.FpsDen = int(gst_discoverer_video_info_get_framerate_denom(vi));
      r.VideoCaps = MediaType(GST_DISCOVERER_STREAM_INFO(vi));
    }
    gst_discoverer_stream_info_list_free(v);
    GList* a = gst_discoverer_info_get_audio_streams(info.get());
    if (a) {
      r.AudioRate = int(gst_discoverer_audio_info_get_sample_rate(GST_DISCOVERER_AUDIO_INFO(a->data)));
      r.AudioChannels = int(gst_discoverer_audio_info_get_channels(GST_DISCOVERER_AUDIO_INFO(a->data)));
      r.AudioDepth = int(gst_discoverer_audio_info_get_depth(GST_DISCOVERER_AUDIO_INFO(a->data)));
      r.AudioCaps = MediaType(GST_DISCOVERER_STREAM_INFO(a->data));
    }
    gst_discoverer_stream_info_list_free(a);
  }

  if (r.VideoWidth > 0) {
    const TLaunched run(QStringLiteral("filesrc location=\"%1\" ! decodebin ! videoconvert ! video/x-raw,format=RGB ! "
                                       "appsink name=out sync=false")
                            .arg(File));
    // The length runs from the first picture's time to the end of the last one: 30 pictures at 30
    // per second span 29/30 s between their times, and the last duration makes it 1 s.
    GstClockTime first = GST_CLOCK_TIME_NONE, last = 0, lastDuration = 0;
    while (const gstown::TSample s = run.Pull()) {
      GstBuffer* b = gst_sample_get_buffer(s.get());
      last = GST_BUFFER_PTS(b);
      if (first == GST_CLOCK_TIME_NONE) first = last;
      lastDuration = GST_BUFFER_DURATION_IS_VALID(b) ? GST_BUFFER_DURATION(b) : 0;
      GstVideoInfo vi;
      gst_video_info_from_caps(&vi, gst_sample_get_caps(s.get()));
      const gstown::TBufferMap m(b, GST_MAP_READ);
      // The count is raised after the comparison, so the first picture goes to FirstRGB and each
      // later one overwrites LastRGB.
      std::vector<uint8_t>& rgb = r.Frames++ == 0 ? r.FirstRGB : r.LastRGB;
      rgb.assign(size_t(r.VideoWidth) * r.VideoHeight * 3, 0);
      // Rows are copied one by one since GStreamer pads them: at a width of 322 a row has 966
      // bytes of pixels but a stride of 968. If mapping failed, the picture stays black.
      for (int y = 0; m && y < r.VideoHeight; ++y)
        memcpy(&rgb[size_t(y) * r.VideoWidth * 3], m.data() + size_t(y) * GST_VIDEO_INFO_PLANE_STRIDE(&vi, 0),
               size_t(r.VideoWidth) * 3);
    }
    if (r.Frames == 1) r.LastRGB = r.FirstRGB;
    // From the first picture shown: an encoder's reorder delay moves every time alike.
    r.VideoSeconds = r.Frames ? double(last + lastDuration - first) / GST_SECOND : 0;
  }
  if (DecodeAudio && r.AudioRate > 0) {
    const TLaunched run(QStringLiteral("filesrc location=\"%1\" ! decodebin ! audioconvert ! "
                                       "audio/x-raw,format=S16LE,layout=interleaved ! appsink name=out sync=false")
                            .arg(File));
    int64_t frames = 0;
    GstClockTime first = GST_CLOCK_TIME_NONE, end = 0;
    std::vector<int16_t> left;
    // At least one channel is assumed, to keep the divisions below from dividing by zero.
    const int channels = std::max(1, r.AudioChannels);
    while (const gstown::TSample s = run.Pull()) {
      GstBuffer* b = gst_sample_get_buffer(s.get());
      if (first == GST_CLOCK_TIME_NONE) first = GST_BUFFER_PTS(b);
      end = GST_BUFFER_PTS(b) + GST_BUFFER_DURATION(b);
      const gstown::TBufferMap m(b, GST_MAP_READ);
      const auto* v = reinterpret_cast<const int16_t*>(m.data());
      // Two bytes per sample and one sample per channel: 4096 bytes of stereo are 1024 frames.
      const size_t n = m ? m.size() / 2 / size_t(channels) : 0;
      for (size_t i = 0; i < n; ++i) left.push_back(v[i * size_t(channels)]);
      frames += int64_t(n);
    }
    // By timestamps: the decoder may hand out an encoder's priming samples before time 0.
    r.AudioSeconds = frames > 0 ? double(end - std::min(end, std::max<GstClockTime>(first, 0))) / GST_SECOND : 0;
    // Rising zero crossings, placed between their two samples: the period count over the time
    // they span, exact to far below a cycle.
    // A crossing counts only after the wave went well below zero: a lossy codec's noise near
    // silence crosses zero at random.
    int peak = 0;
    // Widening to int first keeps the lowest 16-bit value, -32768, from overflowing when its sign
    // is dropped.
    for (const int16_t v : left) peak = std::max(peak, std::abs(int(v)));
    double firstCrossing = -1, lastCrossing = -1;
    int64_t crossings = 0;
    bool armed = false;
    for (size_t i = 1; i < left.size(); ++i) {
      if (left[i] < -peak / 4) armed = true;
      if (armed && left[i - 1] < 0 && left[i] >= 0) {
        armed = false;
        // The crossing is placed on a straight line between the two samples: -300 at position 10
        // and 100 at 11 give 10 + 300 / 400 = 10.75. The divisor is above zero, as the left sample
        // is negative and the right one is not.
        const double at = double(i - 1) + double(-left[i - 1]) / double(int(left[i]) - int(left[i - 1]));
        if (firstCrossing < 0) firstCrossing = at;
        lastCrossing = at;
        ++crossings;
      }
    }
    // Crossings enclose one period fewer than their number: 441 of them spread over 48000 samples
    // at 48000 Hz make 440 Hz. With fewer than two there is no span, and the tone stays 0.
    if (crossings > 1 && lastCrossing > firstCrossing)
      r.ToneHz = double(crossings - 1) * r.AudioRate / (lastCrossing - firstCrossing);
    // A sine's largest step between samples is 2 pi f / rate of its peak; twice that is a jump.
    if (r.ToneHz > 0 && peak > 0) {
      // For 440 Hz at 48000 Hz and a peak of 16383 the limit is about 1889. The added 2 leaves
      // room for rounding to whole sample values.
      const double most = 2.0 * 2.0 * M_PI * r.ToneHz / r.AudioRate * peak + 2.0;
      for (size_t i = 1; i < left.size(); ++i)
        if (std::abs(double(left[i]) - double(left[i - 1])) > most) ++r.ToneJumps;
    }
  }
  return r;
}

// A failed ASSERT leaves only this function; the calling test goes on.
void ExpectRedAboveBlue(const TReadBack& R) {
  ASSERT_EQ(R.FirstRGB.size(), size_t(R.VideoWidth) * R.VideoHeight * 3);
  // An empty result passes the size check above as 0 == 0, so this line is what stops the indexing
  // below.
  ASSERT_GT(R.VideoWidth, 0);
  const int w = R.VideoWidth, h = R.VideoHeight;
  // The two pixels lie in the middle column at a quarter and three quarters of the height, (160,
  // 60) and (160, 180) at 320 x 240, far from the colour edge where compression blurs.
  const uint8_t* top = &R.FirstRGB[(size_t(h / 4) * w + w / 2) * 3];
  const uint8_t* bottom = &R.FirstRGB[(size_t(h * 3 / 4) * w + w / 2) * 3];
  // The limits are wide because lossy codecs and colour conversion shift the values; a swapped or
  // upside-down picture still misses them.
  EXPECT_GT(top[0], 180);
  EXPECT_LT(top[2], 80);
  EXPECT_LT(bottom[0], 80);
  EXPECT_GT(bottom[2], 180);
}

}  // namespace exporttest
