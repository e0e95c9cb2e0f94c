// The dialog's shared rules: a file ending that fits the format (once a case-sensitive substring
// search let ".mp" pass and replaced ".MP4"), video size and alignment, frame-rate bounds, the
// information list that folds repeats, and preset names that may hold dots.

#include "export/Export_toAudioVideoFile_Formats.h"

#include <gtest/gtest.h>

namespace {

// One row: the path as typed, the format's name, and the whole path expected back, not just its
// ending.
struct TEndingCase {
  const char* File;
  const char* Format;
  const char* Want;
};
class FileEnding : public testing::TestWithParam<TEndingCase> {};

TEST_P(FileEnding, FitsTheFormat) {
  const TEndingCase& c = GetParam();
  // As a std::string the result is compared with Want by content and by case, so a ".MP4" turned
  // into ".mp4" fails the row.
  EXPECT_EQ(CheckFileNameExtensionForMFFormatSubtype(QLatin1String(c.File), QLatin1String(c.Format)).toStdString(),
            c.Want);
}

// An ending that fits stays as typed, and one that doesn't is replaced whole: ".mp" becomes
// ".mp4", not ".mp.mp4". YUY2 keeps ".wmv" but turns ".mkv" into ".avi". The dot in "/x.y/a"
// belongs to the directory, so that path has no ending to replace and gains none.
INSTANTIATE_TEST_SUITE_P(Endings, FileEnding,
                         testing::Values(TEndingCase{"/x/a.MP4", "H264", "/x/a.MP4"},
                                         TEndingCase{"/x/a.mp", "H264", "/x/a.mp4"},
                                         TEndingCase{"/x/a.mkv", "YUY2", "/x/a.avi"},
                                         TEndingCase{"/x/a.mkv", "H265", "/x/a.mp4"},
                                         TEndingCase{"/x/a.mkv", "AAC", "/x/a.mkv"},
                                         TEndingCase{"/x/a.wmv", "YUY2", "/x/a.wmv"},
                                         TEndingCase{"/x.y/a", "H264", "/x.y/a"},
                                         TEndingCase{"", "H264", ""}));

TEST(ExportFormats, TextToItemFromTheEndWithoutCase) {
  const QStringList items{QStringLiteral("PCM Pulse Code Modulated"), QStringLiteral("AAC")};
  EXPECT_EQ(FormatTextToItemIndex(items, QStringLiteral("pcm pulse code modulated"), -2), 0);
  // With no match the last argument decides the result: -2 gives -1, while 0 gives entry 0.
  EXPECT_EQ(FormatTextToItemIndex(items, QStringLiteral("Vorbis"), -2), -1);
  EXPECT_EQ(FormatTextToItemIndex(items, QStringLiteral("Vorbis"), 0), 0);
}

TEST(ExportFormats, VideoSizeParsesAndAlignsUpwards) {
  const QSize fallback(640, 360);
  // 1366 / 16 = 85.4, rounded up to 86 * 16 = 1376; 768 is 48 * 16 already and stays.
  EXPECT_EQ(AlignVideoSize(ParseVideoSize(QStringLiteral("1366 x 768"), fallback), 16), QSize(1376, 768));
  EXPECT_EQ(AlignVideoSize(ParseVideoSize(QStringLiteral("1366 x 768"), fallback), 2), QSize(1366, 768));
  EXPECT_EQ(ParseVideoSize(QStringLiteral("1920 x 1080 (1080p)"), fallback), QSize(1920, 1080));
  EXPECT_EQ(ParseVideoSize(QStringLiteral("big"), fallback), fallback);
  // A missing or overflowing number drops the whole text: the result is 640 x 360, never 1920 x
  // 360.
  EXPECT_EQ(ParseVideoSize(QStringLiteral("1920"), fallback), fallback);
  EXPECT_EQ(ParseVideoSize(QStringLiteral("99999999999 x 2"), fallback), fallback);
}

TEST(ExportFormats, FrameRateBounds) {
  // "0" is a number, so it is raised to the lower bound; only text that is no number, as "abc"
  // below, takes the 25.
  EXPECT_DOUBLE_EQ(FpsFromEditText(QStringLiteral("0"), 25), 0.1);
  EXPECT_DOUBLE_EQ(FpsFromEditText(QStringLiteral("5000"), 25), 1000);
  EXPECT_DOUBLE_EQ(FpsFromEditText(QStringLiteral("23.976"), 25), 23.976);
  EXPECT_DOUBLE_EQ(FpsFromEditText(QStringLiteral("abc"), 25), 25);
  // The stored rate has a lower floor than the typed one: 0.01 against 0.1.
  EXPECT_DOUBLE_EQ(ClampStoredFps(0), 0.01);
  EXPECT_EQ(FpsText(25), QStringLiteral("25.00"));
}

TEST(ExportFormats, RepeatedInformationGrowsDotsAndLogsOnce) {
  QStringList logged;
  TExportInformations infos([&](const QString& t) { logged << t; });
  // The first call makes the entry, and each of the four repeats adds a dot to it: 3 + 4 = 7.
  for (int i = 0; i < 5; ++i) infos.SetInformations(QStringLiteral("Screen: loading objects..."));
  ASSERT_EQ(infos.Entries().size(), 1);
  EXPECT_EQ(infos.Entries().first(), QStringLiteral("\r\nScreen: loading objects.......") );
  EXPECT_EQ(logged.size(), 1);
  infos.AddToInformations(QStringLiteral(" FINISHED OK"), false);
  EXPECT_TRUE(infos.Entries().first().endsWith(QStringLiteral(" FINISHED OK")));
  // Neighbouring numbers differ, so none folds; the newest goes to the front and the count stops
  // at kMaxEntries.
  for (int i = 0; i < 150; ++i) infos.SetInformations(QString::number(i));
  EXPECT_EQ(infos.Entries().size(), TExportInformations::kMaxEntries);
  EXPECT_EQ(infos.Entries().first(), QStringLiteral("\r\n149"));
}

TEST(ExportFormats, PresetNamesKeepTheirDots) {
  EXPECT_EQ(Preset_CalcFileName(QStringLiteral("/p/"), QStringLiteral("Show 1.5")),
            QStringLiteral("/p/Show 1.5.ORV_AVExport_Preset"));
  // Only the preset ending is cut; cutting at the first dot would leave "Show 1".
  EXPECT_EQ(Preset_CalcBaseName(QStringLiteral("/p/sub/Show 1.5.ORV_AVExport_Preset")), QStringLiteral("Show 1.5"));
  // Only the last part of the name is used, so "../" cannot lead out of "/p/".
  EXPECT_EQ(Preset_CalcFileName(QStringLiteral("/p/"), QStringLiteral("../../etc/x")),
            QStringLiteral("/p/x.ORV_AVExport_Preset"));
  // An empty name gets no ending: the result is the bare directory, not a file.
  EXPECT_EQ(Preset_CalcFileName(QStringLiteral("/p/"), QString()), QStringLiteral("/p/"));
}

}  // namespace
