#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "common/LogCapture.h"
#include "common/TestEnv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>

#include <clocale>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Installs a capturing log callback for one test and puts the previous one back.
class TextLogFixture : public testing::Test {
 protected:
  void SetUp() override {
    Log.emplace();
  }
  void TearDown() override { Log.reset(); }
  std::optional<lvtest::TLogCapture> Log;
};

// ---- comparison ----

struct CompareCase {
  const char16_t* A;
  const char16_t* B;
  int Sign;  // of CompareTextCI
};

class TextCompareCI : public testing::TestWithParam<CompareCase> {};

// Fault: folding beyond ASCII (locale rules) or folding to lower case changes the order and
// equality that stored lists and name look-ups depend on.
TEST_P(TextCompareCI, FoldsOnlyAsciiLettersToUpperCase) {
  const CompareCase& c = GetParam();
  const QString a = QString::fromUtf16(c.A), b = QString::fromUtf16(c.B);
  const int r = CompareTextCI(a, b);
  EXPECT_EQ((r > 0) - (r < 0), c.Sign) << a.toStdString() << " vs " << b.toStdString();
  EXPECT_EQ(SameTextCI(a, b), c.Sign == 0);
  const int back = CompareTextCI(b, a);
  EXPECT_EQ((back > 0) - (back < 0), -c.Sign);
}

INSTANTIATE_TEST_SUITE_P(Text, TextCompareCI, testing::Values(
    CompareCase{u"Show.ORV", u"SHOW.orv", 0},
    CompareCase{u"", u"", 0},
    CompareCase{u"\u00e9", u"\u00c9", 1},    // é is not folded to É
    CompareCase{u"a", u"B", -1},             // folded: 'A' < 'B' (by code 'a' > 'B')
    CompareCase{u"_", u"a", 1},              // '_' (95) after 'A' (65), before 'a' (97)
    CompareCase{u"abc", u"ABCD", -1},
    CompareCase{u"stra\u00dfe", u"STRASSE", 1}));

TEST(TextCompareCI, MagnitudeIsTheCodeDistanceOrTheLengthDistance) {
  // Fault: the used-files search measures nearness by the size of the result.
  EXPECT_EQ(CompareTextCI(QStringLiteral("/a/x1"), QStringLiteral("/A/X4")), -3);
  EXPECT_EQ(CompareTextCI(QStringLiteral("abc"), QStringLiteral("ABCDE")), -2);
}

// ---- plain text operations ----

TEST(TextLineBreaks, EncodeDecodeRoundTripsOnlyCrLfPairs) {
  // Fault: a multi-line text stored in one settings line comes back changed.
  const QString text = QStringLiteral("one\r\ntwo\rthree\nfour\r\n");
  const QString encoded = EncodeLineBreaks(text);
  EXPECT_FALSE(encoded.contains(QStringLiteral("\r\n")));
  EXPECT_EQ(encoded, QStringLiteral("one\f\vtwo\rthree\nfour\f\v"));
  EXPECT_EQ(DecodeLineBreaks(encoded), text);
  EXPECT_EQ(DecodeLineBreaks(QStringLiteral("a\fb\vc")), QStringLiteral("a\fb\vc"));
}

TEST(TextLineBreaks, SpacesRemovalAndHtmlCells) {
  // Fault: line breaks leak into one-line displays or the web remote's table cells.
  const QString text = QStringLiteral("a\r\nb\rc\nd");
  EXPECT_EQ(LineBreaksToSpaces(text), QStringLiteral("a  b\rc\nd"));
  EXPECT_EQ(RemoveLineBreaks(text, true), QStringLiteral("abcd"));
  EXPECT_EQ(RemoveLineBreaks(text, false), QStringLiteral("a  b c d"));
  EXPECT_EQ(TextToHtmlCell(QStringLiteral("C:\\x\r\n\"go\"")), QStringLiteral("C:x<br>'go'"));
}

TEST(TextFileNameChars, ReplacesEveryInvalidCharacterButTheDriveColon) {
  // Fault: a name built from user text is not a valid file name, or a drive colon is lost.
  EXPECT_EQ(ReplaceInvalidFileNameChars(QStringLiteral("C:\\a:b?.txt"), u'_'),
            QStringLiteral("C:\\a_b_.txt"));
  EXPECT_EQ(ReplaceInvalidFileNameChars(QStringLiteral("\"*/:<>?|x\\"), u'-'),
            QStringLiteral("--------x\\"));
  EXPECT_EQ(ReplaceInvalidFileNameChars(QStringLiteral("a:"), u'_'), QStringLiteral("a:"));
}

struct SplitFirstCase {
  const char* Source;
  const char* Delimiter;
  bool ClearIfMissing;
  const char* Result;
  const char* SourceAfter;
};

class TextSplitOffFirst : public testing::TestWithParam<SplitFirstCase> {};

// Fault: the tag-list and XML-tag parsers lose or duplicate parts of their input.
TEST_P(TextSplitOffFirst, ReturnsHeadAndCutsSource) {
  const SplitFirstCase& c = GetParam();
  QString source = QString::fromUtf8(c.Source);
  EXPECT_EQ(SplitOffFirst(source, QString::fromUtf8(c.Delimiter), c.ClearIfMissing),
            QString::fromUtf8(c.Result));
  EXPECT_EQ(source, QString::fromUtf8(c.SourceAfter));
}

INSTANTIATE_TEST_SUITE_P(Text, TextSplitOffFirst, testing::Values(
    SplitFirstCase{"a;b", ";", false, "a", "b"},
    SplitFirstCase{"a;b;c", ";", true, "a", "b;c"},
    SplitFirstCase{"abc", ";", true, "abc", ""},
    SplitFirstCase{"abc", ";", false, "abc", "abc"},
    SplitFirstCase{";b", ";", false, ";b", "b"},       // delimiter first: whole text
    SplitFirstCase{"a::b", "::", false, "a", "b"},     // the whole delimiter goes
    SplitFirstCase{"", ";", true, "", ""}));

TEST(TextSplitOffLast, CutsAtTheLastOfSeveralDelimiters) {
  // Fault: a time text's fraction or field is split at the wrong place.
  QString s = QStringLiteral("1:02.5");
  QString tail = QStringLiteral("keep");
  EXPECT_TRUE(SplitOffLast(s, tail, QStringLiteral(".:")));
  EXPECT_EQ(s, QStringLiteral("1:02"));
  EXPECT_EQ(tail, QStringLiteral("5"));
  QString none = QStringLiteral("abc");
  tail = QStringLiteral("keep");
  EXPECT_FALSE(SplitOffLast(none, tail, QStringLiteral(":")));
  EXPECT_EQ(none, QStringLiteral("abc"));
  EXPECT_EQ(tail, QStringLiteral("keep"));
  EXPECT_EQ(LastDelimiterPos(QStringLiteral("/."), QStringLiteral("/a/b.c")), 5);
  EXPECT_EQ(LastDelimiterPos(QStringLiteral("/"), QStringLiteral("abc")), 0);
}

struct KeywordCase {
  const char16_t* Keyword;
  const char16_t* Text;
  bool WholeWord;
  bool Want;
};

class TextStartsWithKeyword : public testing::TestWithParam<KeywordCase> {};

// Fault: a command-line or remote keyword matches a longer word, or misses its argument forms.
TEST_P(TextStartsWithKeyword, MatchesWholeWordsAndArguments) {
  const KeywordCase& c = GetParam();
  EXPECT_EQ(StartsWithKeyword(QString::fromUtf16(c.Keyword), QString::fromUtf16(c.Text),
                              c.WholeWord),
            c.Want);
}

INSTANTIATE_TEST_SUITE_P(Text, TextStartsWithKeyword, testing::Values(
    KeywordCase{u".START", u".START", true, true},
    KeywordCase{u".START", u".START 3", true, true},
    KeywordCase{u".START", u".START=3", true, true},
    KeywordCase{u".START", u".START3", true, true},
    KeywordCase{u".START", u".START\u00b0", true, true},
    KeywordCase{u".START", u".STARTX", true, false},
    KeywordCase{u".START", u".STARTX", false, true},
    KeywordCase{u".START", u".start", false, false},   // case-sensitive
    KeywordCase{u"VOL=", u"VOL=X", true, true},         // keyword ends in a separator
    KeywordCase{u"", u"abc", false, false},
    KeywordCase{u".STARTER", u".START", false, false}));

TEST(TextExtractNumber, TakesTheFirstNumberRun) {
  // Fault: typed values with a label or unit are not read.
  EXPECT_EQ(ExtractNumberText(QStringLiteral("Pos: 1:23.5 s")), QStringLiteral("1:23.5"));
  EXPECT_EQ(ExtractNumberText(QStringLiteral("x-5y")), QStringLiteral("-5"));
  EXPECT_EQ(ExtractNumberText(QStringLiteral(":5")), QStringLiteral("5"));
  EXPECT_EQ(ExtractNumberText(QStringLiteral("abc")), QString());
}

TEST(TextFontDescription, NamesTheStyleBitsInOrder) {
  // Fault: the font text in settings dialogs lists styles wrongly or not at all.
  EXPECT_EQ(FontStyleText(0), QStringLiteral("[]"));
  EXPECT_EQ(FontStyleText(0b0101), QStringLiteral("[Bold, Underline]"));
  EXPECT_EQ(FontStyleText(0b1111), QStringLiteral("[Bold, Italic, Underline, Strikeout]"));
  EXPECT_EQ(FontStyleText(0b10000), QStringLiteral("[]"));
  EXPECT_EQ(FontDescription(QStringLiteral("Tahoma"), 8, 0b10),
            QStringLiteral("Tahoma 8 [Italic]"));
  EXPECT_EQ(FlagSet4ToInt(IntToFlagSet4(0x1F)), 0x0F);  // higher bits ignored
  EXPECT_EQ(SizeToText(1920, 1080), QStringLiteral("1920x1080"));
}

// ---- file names ----

struct FileNameCase {
  const char* Text;
  const char* Name;
  const char* Ext;
};

class TextFileNameParts : public testing::TestWithParam<FileNameCase> {};

// Fault: a stream address is cut like a path, or a dotted folder gives a false extension.
TEST_P(TextFileNameParts, SplitsPathsAndKeepsUrlsWhole) {
  const FileNameCase& c = GetParam();
  EXPECT_EQ(ExtractFileNameEx(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Name));
  EXPECT_EQ(ExtractFileExtEx(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Ext));
}

INSTANTIATE_TEST_SUITE_P(Text, TextFileNameParts, testing::Values(
    FileNameCase{"/shows/a/clip.MP4", "clip.MP4", ".MP4"},
    FileNameCase{"/shows/a.b/clip", "clip", ""},
    FileNameCase{"/shows/clip.tar.gz", "clip.tar.gz", ".gz"},
    FileNameCase{"clip.wav", "clip.wav", ".wav"},
    FileNameCase{"", "", ""},
    // URLs: the name is the whole text and the extension never starts with '.'.
    FileNameCase{"http://host/video.mp4", "http://host/video.mp4", "mp"},
    FileNameCase{"rtsp://host/live", "rtsp://host/live", ""}));

struct CollapseCase {
  const char* Path;
  const char* Want;
};

class TextCollapseParentFolder : public testing::TestWithParam<CollapseCase> {};

// Fault: a machine-wide folder override with ".." names a folder that does not exist.
TEST_P(TextCollapseParentFolder, RemovesTheFirstParentStep) {
  EXPECT_EQ(CollapseParentFolder(QString::fromUtf8(GetParam().Path)),
            QString::fromUtf8(GetParam().Want));
}

INSTANTIATE_TEST_SUITE_P(Text, TextCollapseParentFolder, testing::Values(
    CollapseCase{"/opt/a/b/../c", "/opt/a/c"},
    CollapseCase{"/a/../b/../c", "/b/../c"},  // only the first step
    CollapseCase{"/a/b/..", "/a/"},
    CollapseCase{"/a/b", "/a/b"},
    CollapseCase{"/a/..b/c", "/a/..b/c"},     // a folder named "..b" is no parent step
    CollapseCase{"/../c", "/c"}));

TEST(TextFileExistsEx, FollowsLinksAndRefusesFolders) {
  // Fault: a dangling link or a folder is taken for an existing media file.
  const QString dir = lvtest::NewTempDir(QStringLiteral("exists"));
  const QString file = dir + QStringLiteral("/clip.wav");
  ASSERT_TRUE(lvtest::WriteFile(file, "RIFF"));
  ASSERT_TRUE(QFile::link(file, dir + QStringLiteral("/link.wav")));
  ASSERT_TRUE(QFile::link(dir + QStringLiteral("/gone.wav"), dir + QStringLiteral("/dead.wav")));
  EXPECT_TRUE(FileExistsEx(file));
  EXPECT_TRUE(FileExistsEx(dir + QStringLiteral("/link.wav")));
  EXPECT_FALSE(FileExistsEx(dir + QStringLiteral("/dead.wav")));
  EXPECT_FALSE(FileExistsEx(dir));
  EXPECT_FALSE(FileExistsEx(dir + QStringLiteral("/missing.wav")));
  EXPECT_FALSE(FileExistsEx(QString()));
}

TEST(TextIsNetworkPath, UncFormsAreNetworkLocalFoldersAreNot) {
  // Fault: a local show folder is treated as a network share (or a share as local).
  EXPECT_FALSE(IsNetworkPath(QString()));
  EXPECT_FALSE(IsNetworkPath(QStringLiteral("/")));
  EXPECT_TRUE(IsNetworkPath(QStringLiteral("//host/share/file.mp4")));
  const QString dir = lvtest::NewTempDir(QStringLiteral("net"));
  EXPECT_FALSE(IsNetworkPath(dir));
  EXPECT_FALSE(IsNetworkPath(dir + QStringLiteral("/not/yet/created.mp4")));
}

// ---- numbers ----

struct ThousandsCase {
  int64_t Value;
  int32_t MinLength;  // < 0: IntToStrDotThousands
  const char* Want;
};

class TextThousands : public testing::TestWithParam<ThousandsCase> {};

// Fault: the sign was counted as a digit of the first group ("-.123").
TEST_P(TextThousands, GroupsDigitsOnly) {
  const ThousandsCase& c = GetParam();
  const QString got = c.MinLength < 0 ? IntToStrDotThousands(c.Value)
                                      : IntToStrThousandsPadded(c.Value, c.MinLength);
  EXPECT_EQ(got, QString::fromUtf8(c.Want));
}

INSTANTIATE_TEST_SUITE_P(Text, TextThousands, testing::Values(
    ThousandsCase{0, -1, "0"},
    ThousandsCase{123, -1, "123"},
    ThousandsCase{1234567, -1, "1.234.567"},
    ThousandsCase{-123, -1, "-123"},
    ThousandsCase{-1234, -1, "-1.234"},
    ThousandsCase{-123456, -1, "-123.456"},
    ThousandsCase{std::numeric_limits<int64_t>::min(), -1, "-9.223.372.036.854.775.808"},
    ThousandsCase{42, 6, "000.042"},
    ThousandsCase{-42, 6, "-000.042"},
    ThousandsCase{-123, 0, "-123"},
    ThousandsCase{1234567, 2, "1.234.567"}));

TEST_F(TextLogFixture, StrThousandToIntReadsSeparatedNumbersAndLogsFailures) {
  // Fault: a number with separators is misread, or a failed read changes the value silently.
  int64_t v = 7;
  EXPECT_TRUE(StrThousand_to_Int(v, QStringLiteral("-1.234.567")));
  EXPECT_EQ(v, -1234567);
  EXPECT_TRUE(StrThousand_to_Int(v, QStringLiteral("1,500 samples")));
  EXPECT_EQ(v, 1500);
  v = 7;
  EXPECT_FALSE(StrThousand_to_Int(v, QStringLiteral("abc")));
  EXPECT_FALSE(StrThousand_to_Int(v, QString()));
  EXPECT_TRUE(Log->Lines().empty());
  EXPECT_FALSE(StrThousand_to_Int(v, QStringLiteral("99999999999999999999")));
  EXPECT_EQ(v, 7);
  ASSERT_EQ(Log->Lines().size(), 1);
  EXPECT_TRUE(Log->Lines()[0].Text.startsWith(
      QStringLiteral("Exception in StrThousand_to_Int(99999999999999999999): ")));
  EXPECT_TRUE(Log->Lines()[0].ToFile);
  EXPECT_TRUE(Log->Lines()[0].Tag.isEmpty());
}

TEST(TextNumberTextToInt64, ConvertsPlainIntegersOnly) {
  // Fault: a fraction or a bare sign converts to a number instead of failing.
  EXPECT_EQ(NumberTextToInt64(QStringLiteral("Track 42")), 42);
  EXPECT_EQ(NumberTextToInt64(QStringLiteral("-9223372036854775808")),
            std::numeric_limits<int64_t>::min());
  EXPECT_THROW(NumberTextToInt64(QStringLiteral("1.5")), EConvertError);
  EXPECT_THROW(NumberTextToInt64(QStringLiteral("-")), EConvertError);
  EXPECT_THROW(NumberTextToInt64(QStringLiteral("9223372036854775808")), EConvertError);
}

struct TimeCase {
  const char* Text;
  bool ColonBeforeMSec;
  bool Ok;
  int64_t Want;
};

class TextTimeTextToMSec : public testing::TestWithParam<TimeCase> {};

// Fault: a typed time lands at the wrong position, or bad text moves the value.
TEST_P(TextTimeTextToMSec, ReadsTypedTimes) {
  const TimeCase& c = GetParam();
  int64_t v = -1;
  EXPECT_EQ(TimeTextToMSec(v, QString::fromUtf8(c.Text), c.ColonBeforeMSec), c.Ok);
  EXPECT_EQ(v, c.Ok ? c.Want : -1);
}

INSTANTIATE_TEST_SUITE_P(Text, TextTimeTextToMSec, testing::Values(
    TimeCase{"12.5", false, true, 12'500},
    TimeCase{"12.50", false, true, 12'500},
    TimeCase{"12.005", false, true, 12'005},
    TimeCase{"12,5 s", false, true, 12'500},
    TimeCase{"1:02", false, true, 62'000},
    TimeCase{"1:02.25", false, true, 62'250},
    TimeCase{"1:02:03", false, true, 3'723'000},
    TimeCase{"1:02:03:250", true, true, 3'723'250},
    TimeCase{"1:02", true, true, 1'002},
    TimeCase{"-0:30", false, true, -30'000},
    TimeCase{"-1:30", false, true, -90'000},
    TimeCase{"abc", false, false, 0},
    TimeCase{"1:2:3:4", false, false, 0},
    TimeCase{"12.", false, false, 0},
    TimeCase{"9999999999999999:00:00", false, false, 0}));  // beyond 64 bits

TEST_F(TextLogFixture, UnitsAtRateScalesTimesAndReadsPlainCounts) {
  // Fault: a time typed for a sample or frame position is scaled wrongly.
  int64_t v = -1;
  EXPECT_TRUE(StrToUnitsAtRate(v, 48000, QStringLiteral("0:01"), false));
  EXPECT_EQ(v, 48000);
  EXPECT_TRUE(StrToUnitsAtRate(v, 48000, QStringLiteral("500ms"), false));
  EXPECT_EQ(v, 24000);
  EXPECT_TRUE(StrToUnitsAtRate(v, 48000, QStringLiteral("1.500"), false));
  EXPECT_EQ(v, 1500);
  EXPECT_TRUE(StrToUnitsAtRate(v, 25, QStringLiteral("0:00:01.5"), false));
  EXPECT_EQ(v, 37);  // truncated
  v = -1;
  EXPECT_FALSE(StrToUnitsAtRate(v, 25, QStringLiteral("x:y"), false));
  EXPECT_EQ(v, -1);

  double f = -1;
  EXPECT_TRUE(StrToUnitsAtRateFloat(f, 25, QStringLiteral("0:00:01.5")));
  EXPECT_DOUBLE_EQ(f, 37.5);
  EXPECT_TRUE(StrToUnitsAtRateFloat(f, 25, QStringLiteral("1.500")));
  EXPECT_DOUBLE_EQ(f, 1500.0);
  EXPECT_FALSE(StrToUnitsAtRateFloat(f, 25, QStringLiteral("abc")));
  EXPECT_DOUBLE_EQ(f, 0.0);
}

TEST(TextTimeTexts, FormatsEveryNumberAndTheSign) {
  // Fault: a time shows the wrong field, loses its sign or its leading zeros.
  const int64_t t = 3'723'456;  // 1:02:03.456
  const char* const want[] = {"1:02:03.456", "1:02:03.45", "1:02:03", "02:03",
                              "02:03.456",   "02:03.45",   "3.45"};
  for (int f = 0; f < 7; ++f) EXPECT_EQ(MSecToTimeStr(t, f), QString::fromUtf8(want[f])) << f;
  EXPECT_EQ(MSecToTimeStr(t, 7), QStringLiteral("unknown format"));
  EXPECT_EQ(MSecToTimeStr(-t, 2), QStringLiteral("-1:02:03"));
  EXPECT_EQ(MSecToTimeText_HMS(100LL * 3'600'000), QStringLiteral("100:00:00"));
  EXPECT_EQ(MSecToTimeText_MS(t), QStringLiteral("02:03"));
  EXPECT_EQ(MSecToTimeText_SecHundredths(-1'230), QStringLiteral("-1.23"));
}

TEST(TextFloatToStrFixed, PadsOrTrims) {
  // Fault: the channel matrix cells or trimmed values read differently from the stored form.
  EXPECT_EQ(FloatToStrFixed(0.0f, false, 7, false), QStringLiteral("000.0000000"));
  EXPECT_EQ(FloatToStrFixed(-1.5f, false, 1, false), QStringLiteral("-001.5"));
  // Without the one-decimal minimum, trimming keeps every decimal.
  EXPECT_EQ(FloatToStrFixed(1.5f, true, 3, false), QStringLiteral("1.500"));
  EXPECT_EQ(FloatToStrFixed(2.0f, true, 2, false), QStringLiteral("2.00"));
  EXPECT_EQ(FloatToStrFixed(2.0f, true, 2, true), QStringLiteral("2.0"));
  EXPECT_EQ(FloatToStrFixed(75.0f, true, 3, true), QStringLiteral("75.0"));
  EXPECT_EQ(FloatToStrFixed(75.5f, true, 3, true), QStringLiteral("75.5"));
  EXPECT_EQ(FloatToStrFixed(3.0f, true, 0, true), QStringLiteral("3"));
}

// A locale with ',' as decimal separator for one test; the C locale comes back afterwards.
class TextGermanLocale : public testing::Test {
 protected:
  void SetUp() override {
    FOldLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char* old = std::setlocale(LC_ALL, nullptr);
    FOldCLocale = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // when the machine has it
  }
  void TearDown() override {
    std::setlocale(LC_ALL, FOldCLocale.c_str());
    QLocale::setDefault(FOldLocale);
  }
  QLocale FOldLocale;
  std::string FOldCLocale;
};

TEST_F(TextGermanLocale, TimeAndNumberTextsKeepTheirFixedForms) {
  // Fault: texts written to show files or compared by peers follow the user's locale.
  ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
  EXPECT_EQ(MSecToTimeText_SecHundredths(1'230), QStringLiteral("1.23"));
  EXPECT_EQ(MSecToTimeStr(3'723'456, 0), QStringLiteral("1:02:03.456"));
  EXPECT_EQ(FloatToStrFixed(1.25f, true, 2, false), QStringLiteral("1.25"));
  EXPECT_EQ(IntToStrDotThousands(1234567), QStringLiteral("1.234.567"));
  EXPECT_EQ(NumberedText(u"Command_", 1234567), QStringLiteral("Command_1234567"));
  EXPECT_EQ(NumberedText(u"", INT64_MIN), QStringLiteral("-9223372036854775808"));
  int64_t ms = 0;
  EXPECT_TRUE(TimeTextToMSec(ms, QStringLiteral("12.5"), false));
  EXPECT_EQ(ms, 12'500);
}

struct TargetCase {
  const char* Text;
  bool DigitsNotAllowed;
  std::vector<int32_t> Want;
  const char* TextAfter;
};

class TextParseTargetList : public testing::TestWithParam<TargetCase> {};

// Fault: a remote command reaches the wrong targets or loses its command word.
TEST_P(TextParseTargetList, ReadsBracketsAndLeadingNumbers) {
  const TargetCase& c = GetParam();
  QString text = QString::fromUtf8(c.Text);
  EXPECT_EQ(ParseTargetList(text, c.DigitsNotAllowed, 7), c.Want);
  EXPECT_EQ(text, QString::fromUtf8(c.TextAfter));
}

INSTANTIATE_TEST_SUITE_P(Text, TextParseTargetList, testing::Values(
    TargetCase{"", false, {7}, ""},
    TargetCase{"[1,3 5]PLAY", false, {1, 3, 5}, "PLAY"},
    TargetCase{"2,4PLAY", false, {2, 4}, "PLAY"},
    TargetCase{"2,4PLAY", true, {7}, "2,4PLAY"},
    TargetCase{"[]PLAY", false, {7}, "]PLAY"},
    TargetCase{"[PLAY", false, {7}, "PLAY"},
    TargetCase{"PLAY", false, {7}, "PLAY"},
    TargetCase{"[99999999999,2]X", false, {2}, "X"}));  // a run beyond 32 bits is no target

TEST(TextMD5, HexDigestOfTheBytes) {
  // Fault: the projector password answer does not match the projector's digest.
  EXPECT_EQ(MD5HexOfText(QByteArray()), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_EQ(MD5HexOfText("abc"), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
}

// ---- objects ----

struct TThrowingOnFree {
  static inline TThrowingOnFree** Watched = nullptr;
  static inline bool SawClearedVariable = false;
  bool Throw = true;
  ~TThrowingOnFree() noexcept(false) {
    SawClearedVariable = Watched && *Watched == nullptr;
    if (Throw) throw std::runtime_error("boom");
  }
};

TEST_F(TextLogFixture, FreeAndNilLoggedClearsFirstAndLogsAThrowingDestructor) {
  // Fault: a throwing destructor escapes into the caller, or the variable still points at
  // the dying object while it is freed.
  auto* obj = new TThrowingOnFree();
  TThrowingOnFree::Watched = &obj;
  EXPECT_NO_THROW(FreeAndNilLogged(obj));
  EXPECT_EQ(obj, nullptr);
  EXPECT_TRUE(TThrowingOnFree::SawClearedVariable);
  ASSERT_EQ(Log->Lines().size(), 1);
  EXPECT_EQ(Log->Lines()[0].Text, QStringLiteral("FreeAndNil() exception: boom"));
  EXPECT_EQ(Log->Lines()[0].Tag, QStringLiteral("Global"));
  EXPECT_TRUE(Log->Lines()[0].ToFile);

  obj = new TThrowingOnFree();
  obj->Throw = false;
  FreeAndNilLogged2(obj);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(Log->Lines().size(), 1);
  FreeAndNilLogged(obj);  // nullptr: nothing to free
  TThrowingOnFree::Watched = nullptr;
}

}  // namespace
