// The older export's quality and key-frame interval on each encoder family, read from what the
// encoder writes: a quality once reached the quantizer the wrong way round or in a mode that
// ignores it, an interval of 0 left the encoder's own placement, and the list said "OK" anyway.

#include "export/Export_EncoderOptions.h"
#include "media_types/QMT_GStreamer_Owners.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

struct TEncoded {
  qint64 Bytes = 0;
  int Frames = 0;
  std::vector<int> KeyFrames;  // frame numbers
  QByteArray Stream;
  bool Ended = false;
  // The largest distance from one key frame to the next, or to the end.
  int LongestGroup() const {
    int longest = 0;
    for (size_t i = 0; i < KeyFrames.size(); ++i)
      longest = std::max(longest, (i + 1 < KeyFrames.size() ? KeyFrames[i + 1] : Frames) - KeyFrames[i]);
    return longest;
  }
};

// Frames of a test pattern through Factory, Set applied to the encoder before it starts.
TEncoded Encode(const char* Factory, const char* Pattern, int Frames, const std::function<void(GstElement*)>& Set) {
  TEncoded out;
  const QString description =
      QStringLiteral("videotestsrc num-buffers=%1 pattern=%2 ! video/x-raw,width=320,height=240,framerate=25/1 ! videoconvert ! "
                     "%3 name=enc ! fakesink name=out")
          .arg(Frames)
          .arg(QLatin1String(Pattern), QLatin1String(Factory));
  gstown::TElement pipe(gstown::Sink, gst_parse_launch(description.toUtf8().constData(), nullptr));
  if (!pipe) return out;
  const gstown::TElement enc(gstown::Adopt, gst_bin_get_by_name(GST_BIN(pipe.get()), "enc"));
  const gstown::TElement sink(gstown::Adopt, gst_bin_get_by_name(GST_BIN(pipe.get()), "out"));
  if (Set) Set(enc.get());
  const gstown::TPad pad{gstown::Adopt, gst_element_get_static_pad(sink.get(), "sink")};
  gst_pad_add_probe(
      pad.get(), GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo* Info, gpointer Data) {
        auto* o = static_cast<TEncoded*>(Data);
        GstBuffer* b = GST_PAD_PROBE_INFO_BUFFER(Info);
        o->Bytes += qint64(gst_buffer_get_size(b));
        if (GST_BUFFER_FLAG_IS_SET(b, GST_BUFFER_FLAG_HEADER)) return GST_PAD_PROBE_OK;  // theora's stream headers
        if (!GST_BUFFER_FLAG_IS_SET(b, GST_BUFFER_FLAG_DELTA_UNIT)) o->KeyFrames.push_back(o->Frames);
        ++o->Frames;
        GstMapInfo map;
        if (o->Stream.size() < (1 << 24) && gst_buffer_map(b, &map, GST_MAP_READ)) {
          o->Stream.append(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
          gst_buffer_unmap(b, &map);
        }
        return GST_PAD_PROBE_OK;
      },
      &out, nullptr);
  gst_element_set_state(pipe.get(), GST_STATE_PLAYING);
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(pipe.get()));
  const gstown::TMessage m(gstown::Adopt, gst_bus_timed_pop_filtered(bus.get(), 60 * GST_SECOND,
                                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  out.Ended = m && GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_EOS;
  gst_element_set_state(pipe.get(), GST_STATE_NULL);
  return out;
}

struct TQualityCase {
  const char* Factory;
  const char* Pattern;  // heavy enough that a bit rate would cap the scale
  double Higher, Lower;
  friend void PrintTo(const TQualityCase& c, std::ostream* os) { *os << c.Factory; }
};

class EncoderQuality : public testing::TestWithParam<TQualityCase> {};

// A higher percentage gives the larger stream: the scale runs the right way, in a mode that uses it.
TEST_P(EncoderQuality, AHigherPercentageWritesMoreBytes) {
  const TQualityCase& c = GetParam();
  if (!gstown::HasFactory(c.Factory)) GTEST_SKIP() << c.Factory << " missing: run scripts/install-deps.sh";
  const auto at = [&](double Percent) {
    return Encode(c.Factory, c.Pattern, 20, [&](GstElement* E) {
      const TDSEncoderOptionResult r = DSSetVideoQuality(E, Percent);
      EXPECT_TRUE(r.Applied) << r.Text.toStdString();
      EXPECT_TRUE(r.Text.startsWith(QStringLiteral("OK"))) << r.Text.toStdString();
    });
  };
  const TEncoded high = at(c.Higher), low = at(c.Lower);
  ASSERT_TRUE(high.Ended && low.Ended);
  EXPECT_GT(double(high.Bytes), 1.2 * double(low.Bytes)) << c.Higher << "%: " << high.Bytes << " bytes, " << c.Lower << "%: " << low.Bytes;
}

INSTANTIATE_TEST_SUITE_P(Families, EncoderQuality,
                         testing::Values(
                             // Noise: at its default bit rate x264 would cap the rate control's top.
                             TQualityCase{"x264enc", "snow", 100, 60}, TQualityCase{"x265enc", "ball", 100, 0},
                             TQualityCase{"avenc_mpeg4", "ball", 100, 0}, TQualityCase{"avenc_mjpeg", "ball", 100, 0},
                             TQualityCase{"mpeg2enc", "ball", 100, 0}, TQualityCase{"vp8enc", "ball", 100, 0},
                             TQualityCase{"theoraenc", "ball", 100, 0}, TQualityCase{"jpegenc", "ball", 100, 0}),
                         [](const auto& I) { return std::string(I.param.Factory); });

// Where the quality would change nothing, the list says so; the stream is the encoder's own.
TEST(EncoderQualityRefused, ALosslessOrScalelessEncoderIsToldSo) {
  for (const char* f : {"avenc_ffv1", "pngenc"}) {
    SCOPED_TRACE(f);
    if (!gstown::HasFactory(f)) continue;
    const gstown::TElement e = gstown::MakeElement(f);
    const TDSEncoderOptionResult r = DSSetVideoQuality(e.get(), 50);
    EXPECT_FALSE(r.Applied);
    EXPECT_TRUE(r.Text.startsWith(QStringLiteral("not applied: "))) << r.Text.toStdString();
  }
}

struct TKeyCase {
  const char* Factory;
  int Interval;
  int KeyFrames;  // in 40 frames; -1: refused, the list says why
  friend void PrintTo(const TKeyCase& c, std::ostream* os) { *os << c.Factory << " " << c.Interval; }
};

class EncoderKeyframes : public testing::TestWithParam<TKeyCase> {};

TEST_P(EncoderKeyframes, TheIntervalPlacesTheKeyFrames) {
  const TKeyCase& c = GetParam();
  if (!gstown::HasFactory(c.Factory)) GTEST_SKIP() << c.Factory << " missing: run scripts/install-deps.sh";
  TDSEncoderOptionResult r;
  const TEncoded e = Encode(c.Factory, "snow", 40, [&](GstElement* E) { r = DSSetKeyframeInterval(E, c.Interval); });
  ASSERT_TRUE(e.Ended);
  if (c.KeyFrames < 0) {
    EXPECT_FALSE(r.Applied);
    EXPECT_TRUE(r.Text.startsWith(QStringLiteral("not applied: "))) << r.Text.toStdString();
    return;
  }
  EXPECT_TRUE(r.Applied) << r.Text.toStdString();
  std::vector<int> keys = e.KeyFrames;
  if (QLatin1String(c.Factory) == QLatin1String("mpeg2enc")) {
    // Its stream does not mark key frames: a group of pictures begins with one.
    keys.clear();
    for (qsizetype at = e.Stream.indexOf("\x00\x00\x01\xB8"); at >= 0; at = e.Stream.indexOf("\x00\x00\x01\xB8", at + 4))
      keys.push_back(int(keys.size()) * c.Interval);
  }
  TEncoded placed = e;
  placed.KeyFrames = keys;
  if (c.Interval == 0) {
    EXPECT_EQ(keys, std::vector<int>{0}) << e.Frames << " frames";
  } else {
    // A cut the encoder sees may bring one more; none is further apart than asked.
    EXPECT_GE(int(keys.size()), c.KeyFrames) << e.Frames << " frames";
    EXPECT_LE(placed.LongestGroup(), c.Interval) << e.Frames << " frames";
  }
}

INSTANTIATE_TEST_SUITE_P(Families, EncoderKeyframes,
                         testing::Values(TKeyCase{"x264enc", 0, 1}, TKeyCase{"x264enc", 10, 4}, TKeyCase{"avenc_mpeg4", 0, 1},
                                         TKeyCase{"avenc_mpeg4", 10, 4}, TKeyCase{"vp8enc", 0, 1}, TKeyCase{"vp8enc", 10, 4},
                                         TKeyCase{"mpeg2enc", 5, 8}, TKeyCase{"mpeg2enc", 0, -1}, TKeyCase{"theoraenc", 10, 4},
                                         TKeyCase{"theoraenc", 0, -1}),
                         [](const auto& I) { return std::string(I.param.Factory) + "_" + std::to_string(I.param.Interval); });

TEST(EncoderOptionLines, ReadAsTheListShowsThem) {
  EXPECT_EQ(DSQualityLine(75, {true, QStringLiteral("OK")}), QStringLiteral("Set video encoding quality to 75.0%: OK"));
  EXPECT_EQ(DSQualityLine(12.3456, {true, QStringLiteral("OK")}), QStringLiteral("Set video encoding quality to 12.346%: OK"));
  EXPECT_EQ(DSKeyframeLine(10, {false, QStringLiteral("not applied: x")}), QStringLiteral("Set keyframe rate to 10: not applied: x"));
}

}  // namespace
