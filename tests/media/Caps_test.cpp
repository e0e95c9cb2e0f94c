// Filter lists and stream capabilities: names that repeat are told apart, a capability is one
// caps structure, and a preferred capture format is fitted into it.

#include "common/TestEnv.h"
#include "media/FakeFactories.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Caps.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_FilterConfiguration.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace lvtest {
namespace {

// The same decoder name has to occur three times in the category for this to hold, which the
// registered fakes provide; the first keeps its plain name and the count starts at the second.
TEST(CatalogueLists, RepeatedFilterNamesAreCountedAsDuplicates) {
  RegisterFakeFactories();
  const TSysDevEnum e(MediaCategories::CLSID_LegacyAmFilterCategory);
  TIndexedStrings l;
  AddDevEnumFiltersToStrings(e, l);
  QStringList dups;
  // Cutting at the first dot drops the leading index, so "7.  Video Decoder" is compared as ".
  // Video Decoder" and the expectation does not depend on where the filters stand in the
  // enumeration.
  for (const auto& [text, index] : l)
    if (text.endsWith(QLatin1String(".  Video Decoder")) || text.contains(QLatin1String(".  Video Decoder (Dup ")))
      dups << text.mid(text.indexOf(QLatin1Char('.')));
  EXPECT_EQ(dups, (QStringList{".  Video Decoder", ".  Video Decoder (Dup 1)", ".  Video Decoder (Dup 2)"}));
  // One entry for each filter: a repeated name is suffixed, not dropped.
  ASSERT_EQ(l.size(), size_t(e.CountFilters()));
  EXPECT_TRUE(l[5].first.startsWith(QStringLiteral("5.  "))) << "the enumeration index leads";
}

TEST(CatalogueLists, AMovedConfigurationFindsItsFilterByNameAndStoresTheNewIndex) {
  RegisterFakeFactories();
  const TSysDevEnum e(MediaCategories::CLSID_LegacyAmFilterCategory);
  TQMT_DShowFilterConfiguration c;
  c.SetFilterName(QStringLiteral("Fake Video Decoder"));
  c.SetFilterCLSID(FactoryCLSID(QStringLiteral("lvfakevideodec")));
  c.SetFilterIndex(0);
  const int32_t at = FindFilterConfigurationIndex(e, c);
  // A negative index would name no filter, so the test stops before the lookup below uses it.
  ASSERT_GE(at, 0);
  EXPECT_EQ(e.FilterFriendlyName(at), QStringLiteral("Fake Video Decoder"));
  EXPECT_EQ(c.FilterIndex(), at);
}

TEST(CatalogueCaps, APreferredSourceSizeAndFrameTimeAreFittedIntoTheCapability) {
  EnsureGStreamer();
  const gstown::TCaps caps(gstown::Adopt, gst_caps_from_string("video/x-raw,width=(int)[320,1920,8],height=(int)[240,1080,8],"
                                                               "framerate=(fraction)[1/1,30/1]"));
  ASSERT_TRUE(caps);
  const TVideoStreamConfigCaps v = VideoCapsOfStructure(gst_caps_get_structure(caps.get(), 0));
  EXPECT_EQ(v.CropGranularityX, 8);
  // Intervals count units of 100 ns, so the highest rate gives the shortest one: 10,000,000 / 30 =
  // 333,333 with the fraction cut off, and 1/1 gives 10,000,000.
  EXPECT_EQ(v.MinFrameInterval, 333333) << "30 frames a second";
  EXPECT_EQ(v.MaxFrameInterval, 10'000'000);
  TQMT_DShowFilterConfiguration c;
  c.SetMediaFormatPreferredVideoOut_SourceX(1285);
  c.SetMediaFormatPreferredVideoOut_SourceY(0);
  c.SetMediaFormatPreferredVideoOut_DestX(100);
  c.SetMediaFormatPreferredVideoOut_DestY(5000);
  c.SetMediaFormatPreferredVideoOut_Frametime(0);
  ClampPreferredVideoOutFormatToCaps(c, v);
  // 1285 lies in the range but off its step of 8 from 320: (1285 - 320) / 8 is 120 whole steps,
  // and 320 + 120 * 8 = 1280. It is rounded down, although 1288 would be nearer.
  EXPECT_EQ(c.MediaFormatPreferredVideoOut_SourceX(), 1280);
  // A source size of 0 becomes the largest size, not the lower bound of 240; the output width of
  // 100 below does rise to its minimum.
  EXPECT_EQ(c.MediaFormatPreferredVideoOut_SourceY(), 1080);
  EXPECT_EQ(c.MediaFormatPreferredVideoOut_DestX(), 320);
  EXPECT_EQ(c.MediaFormatPreferredVideoOut_DestY(), 1080);
  EXPECT_EQ(c.MediaFormatPreferredVideoOut_Frametime(), 333333) << "0 becomes the shortest interval";

  // The fitted format goes into the caps filter at the end of the capture chain.
  gstown::TCaps out(gstown::Adopt, gst_caps_from_string("video/x-raw"));
  ASSERT_TRUE(ApplyPreferredVideoOutFormat(c, out.get()));
  gint w = 0, n = 0, d = 0;
  // The structure belongs to the caps in out and must not be freed or used after them.
  const GstStructure* s = gst_caps_get_structure(out.get(), 0);
  EXPECT_TRUE(gst_structure_get_int(s, "width", &w));
  // The width comes from the output size (320), not from the source size (1280).
  EXPECT_EQ(w, 320);
  EXPECT_TRUE(gst_structure_get_fraction(s, "framerate", &n, &d));
  // Integer division accepts 30/1 as well as a fraction built from the interval, since 10,000,000
  // / 333,333 is also 30 when cut off.
  EXPECT_EQ(n / d, 30);
}

TEST(CatalogueCaps, AnAudioRateRangeIsListedWithItsBoundsASingleRateWithout) {
  RegisterFakeFactories();
  gstown::TElement sink = gstown::MakeElement("lvfakeaudiosink");
  ASSERT_TRUE(sink);
  TIndexedStrings l;
  ASSERT_TRUE(AddPinStreamCapsToStrings(sink.get(), l, GST_PAD_SINK, true));
  // The entries below are read by position, so a wrong count has to end the test here.
  ASSERT_EQ(l.size(), 3u);
  // The "None" entry comes first and carries -1, so the capabilities start at position 1.
  EXPECT_EQ(l[0], (std::pair<QString, int32_t>(QStringLiteral("None"), -1)));
  EXPECT_EQ(l[1].first, QStringLiteral("audio/x-raw, I: 8000..48000Hz"));
  EXPECT_EQ(l[2].first, QStringLiteral("audio/x-raw"));
}

}  // namespace
}  // namespace lvtest
