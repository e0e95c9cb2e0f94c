// The sectioned document file: its exact file form, typed values read back, the forward reader
// with its section cache, old 8-bit files, bad input, and saves that break off.

#include "core/Datei_SectionItem.h"
#include "core/Datei_SectionItem_Internal.h"
#include "common/RunState.h"
#include "core/Globale_Definitionen_Log.h"

#include "common/LogCapture.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// helpers

QByteArray Utf16(const QString& S) {
  QByteArray b;
  for (const QChar c : S) {
    b.append(char(c.unicode() & 0xFF));
    b.append(char(c.unicode() >> 8));
  }
  return b;
}

QString FileText(const QString& Path) {
  const QByteArray b = lvtest::ReadFile(Path);
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2);
}

// The value text of the first line "Key=..." of the file.
QString StoredValue(const QString& Path, const QString& Key) {
  for (const QString& line : FileText(Path).split(QStringLiteral("\r\n")))
    if (line.startsWith(Key + QLatin1Char('='))) return line.mid(Key.size() + 1);
  return QStringLiteral("<missing>");
}

struct FakeMainWindow : ISectionItemMainWindowHook {
  int Cleared = 0;
  void ClearCanceledAll() override { ++Cleared; }
};

struct FakeUI : ISectionItemUIHook {
  QStringList Calls;
  int Boxes = 0;
  QString BoxText, BoxCaption;
  void ProgressSetTitel(const QString& T) override { Calls << QStringLiteral("Titel ") + T; }
  void ProgressSetText1(const QString& T) override { Calls << QStringLiteral("Text1 ") + T; }
  void ProgressSetText2(const QString& T) override { Calls << QStringLiteral("Text2 ") + T; }
  void ProgressSetMaxProgress(int64_t V) override { Calls << QStringLiteral("Max %1").arg(V); }
  void ProgressSetProgress(int64_t) override {}
  void ProgressShow() override { Calls << QStringLiteral("Show"); }
  void ProgressHide(bool) override { Calls << QStringLiteral("Hide"); }
  int32_t MessageBox(const QString& Text, const QString& Caption, int32_t, int32_t) override {
    ++Boxes;
    BoxText = Text;
    BoxCaption = Caption;
    return 1;
  }
};

class SectionItemTest : public testing::Test {
 protected:
  void SetUp() override {
    Log.emplace();
    Dir = lvtest::NewTempDir(QStringLiteral("sectionitem"));
  }
  void TearDown() override {
    Log.reset();
    SetSectionItemMainWindowHook(nullptr);
    SetSectionItemUIHook(nullptr);
  }
  bool Logged(const QString& Part) const { return Log->Contains(Part); }
  QString PathOf(const QString& Name) const { return Dir + QLatin1Char('/') + Name; }

  QString WriteDoc(const std::function<void(TSectionItemDatei&)>& Fill, const QString& Name = QStringLiteral("doc.orv")) {
    const QString path = PathOf(Name);
    TSectionItemDatei d;
    d.SetDateiName(path);
    EXPECT_TRUE(d.PrepareWriting());
    Fill(d);
    d.ResetMode();
    return path;
  }
  std::unique_ptr<TSectionItemDatei> OpenDoc(const QString& Path) {
    auto d = std::make_unique<TSectionItemDatei>();
    d->SetDateiName(Path);
    EXPECT_TRUE(d->PrepareReading());
    return d;
  }
  QString WriteRawUtf16(const QString& Text, const QString& Name = QStringLiteral("raw.orv")) {
    const QString path = PathOf(Name);
    EXPECT_TRUE(lvtest::WriteFile(path, Utf16(Text)));
    return path;
  }

  QString Dir;
  std::optional<lvtest::TLogCapture> Log;
};

const QString kHead = QStringLiteral("[ORV-FileSettings]\r\nIs-WideStringFile=1\r\n");

// ---------------------------------------------------------------------------------------------
// file form

using SectionItemFileForm = SectionItemTest;

TEST_F(SectionItemFileForm, OneIntegerGivesFourUtf16LinesWithoutBom) {
  // Fault: a byte-order mark, LF-only line ends, a missing file-settings section or a wrong
  // order of lines makes the document unreadable for other readers.
  const QString path = WriteDoc([](TSectionItemDatei& d) { d.WriteInteger(QStringLiteral("Global"), QStringLiteral("Count"), 3); });
  const QByteArray want = Utf16(kHead + QStringLiteral("[Global]\r\nCount=3\r\n"));
  EXPECT_EQ(want.size(), 120);
  EXPECT_EQ(lvtest::ReadFile(path), want);
  EXPECT_EQ(lvtest::ReadFile(path + QStringLiteral("_Backup_Actual")), want);
}

TEST_F(SectionItemFileForm, SectionWrittenAgainGetsANewHeaderAndBothBlocksAreRead) {
  // Fault: a later block of a section name was merged into or hidden behind the first one.
  const QString path = WriteDoc([](TSectionItemDatei& d) {
    d.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("first"));
    d.WriteString(QStringLiteral("B"), QStringLiteral("k"), QStringLiteral("b"));
    d.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("second"));
  });
  EXPECT_EQ(FileText(path), kHead + QStringLiteral("[A]\r\nk=first\r\n[B]\r\nk=b\r\n[A]\r\nk=second\r\n"));
  auto d = OpenDoc(path);
  EXPECT_EQ(d->ReadString(QStringLiteral("A"), QStringLiteral("k"), {}), QStringLiteral("first"));
  EXPECT_EQ(d->ReadString(QStringLiteral("B"), QStringLiteral("k"), {}), QStringLiteral("b"));
  EXPECT_EQ(d->ReadString(QStringLiteral("A"), QStringLiteral("k"), {}), QStringLiteral("second"));
}

// ---------------------------------------------------------------------------------------------
// typed values read back

using SectionItemRoundTrip = SectionItemTest;

TEST_F(SectionItemRoundTrip, IntegersBooleansAndStrings) {
  // Fault: a typed value comes back different (sign, range, empty text, Unicode, '=' or '['
  // inside a value).
  // The powers of ten and their neighbours: each adds a digit.
  const int64_t ints[] = {0,    1,   -1,   9,    10,   -10, 99, 100, 1234567890123, 999999999999999999,
                          1000000000000000000, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
  const QString texts[] = {QString(), QStringLiteral("plain"), QStringLiteral("Gr\u00FC\u00DFe \u20AC \U0001F600"),
                           QStringLiteral("[Evil]"), QStringLiteral("a=b=c"), QStringLiteral("  spaced  ")};
  const QString path = WriteDoc([&](TSectionItemDatei& d) {
    for (size_t i = 0; i < std::size(ints); ++i) d.WriteInteger(QStringLiteral("I"), QStringLiteral("i%1").arg(i), ints[i]);
    d.WriteBoolean(QStringLiteral("B"), QStringLiteral("t"), true);
    d.WriteBoolean(QStringLiteral("B"), QStringLiteral("f"), false);
    for (size_t i = 0; i < std::size(texts); ++i) d.WriteString(QStringLiteral("S"), QStringLiteral("s%1").arg(i), texts[i]);
  });
  auto d = OpenDoc(path);
  for (size_t i = 0; i < std::size(ints); ++i)
    EXPECT_EQ(d->ReadInteger(QStringLiteral("I"), QStringLiteral("i%1").arg(i), 77), ints[i]) << i;
  EXPECT_TRUE(d->ReadBoolean(QStringLiteral("B"), QStringLiteral("t"), false));
  EXPECT_FALSE(d->ReadBoolean(QStringLiteral("B"), QStringLiteral("f"), true));
  for (size_t i = 0; i < std::size(texts); ++i)
    EXPECT_EQ(d->ReadString(QStringLiteral("S"), QStringLiteral("s%1").arg(i), QStringLiteral("default")), texts[i]) << i;
}

TEST_F(SectionItemRoundTrip, ArraysRectanglesFileTimesAndFonts) {
  // Fault: arrays, rectangles, file-time halves at or above 2^31, or one of the ten font keys
  // do not come back as written.
  const std::vector<std::vector<int32_t>> arrays = {
      {7}, {-1, 0, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}, std::vector<int32_t>(1500, -42)};
  const TRect rect{-5, 2, 1920, 1080};
  const TFileTime time = 0x80000001FFFFFFFFull;  // both halves at or above 2^31
  TORVFont font;
  font.Name = QStringLiteral("DejaVu Sans");
  font.CharSet = 238;
  font.Color = 0x00FF8000;
  font.Height = -17;
  font.Pitch = 2;
  font.Size = 13;
  font.Bold = font.StrikeOut = true;
  const QString path = WriteDoc([&](TSectionItemDatei& d) {
    for (size_t i = 0; i < arrays.size(); ++i) d.WriteIntegerArray(QStringLiteral("A"), QStringLiteral("a%1").arg(i), arrays[i]);
    d.WriteTRect(QStringLiteral("R"), QStringLiteral("rect"), rect);
    d.WriteTFileTime(QStringLiteral("R"), QStringLiteral("time"), time);
    d.WriteFont(QStringLiteral("F"), font);
  });
  EXPECT_EQ(StoredValue(path, QStringLiteral("rect")), QStringLiteral("-5;2;1920;1080;"));
  EXPECT_EQ(StoredValue(path, QStringLiteral("timeL")), QStringLiteral("-1"));
  auto d = OpenDoc(path);
  for (size_t i = 0; i < arrays.size(); ++i) {
    std::vector<int32_t> got{99};
    d->ReadIntegerArray(QStringLiteral("A"), QStringLiteral("a%1").arg(i), got);
    EXPECT_EQ(got, arrays[i]) << i;
  }
  EXPECT_EQ(d->ReadTRect(QStringLiteral("R"), QStringLiteral("rect"), {}), rect);
  EXPECT_EQ(d->ReadTFileTime(QStringLiteral("R"), QStringLiteral("time"), 0), time);
  EXPECT_EQ(d->ReadTFileTime(QStringLiteral("R"), QStringLiteral("none"), 0x0000000700000009ull), 0x0000000700000009ull);
  TORVFont got;
  d->ReadFont(QStringLiteral("F"), got);
  EXPECT_EQ(got, font);
}

TEST_F(SectionItemRoundTrip, ByteArraysAndBuffersOfEverySize) {
  // Fault (mended): counts were read as exactly three digits, so a buffer or array of 1000 or
  // more bytes could not be read back; below 1000 the three-digit form must stay.
  const int sizes[] = {1, 3, 999, 1000, 1001, 12345};
  auto bytesOf = [](int n) {
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) b[i] = char((i * 37 + 11) & 0xFF);
    return b;
  };
  const QString path = WriteDoc([&](TSectionItemDatei& d) {
    for (const int n : sizes) {
      const QByteArray b = bytesOf(n);
      d.WriteByteArray(QStringLiteral("Bytes"), QStringLiteral("a%1").arg(n), b);
      d.WriteBuffer(QStringLiteral("Bytes"), QStringLiteral("b%1").arg(n), b.constData(), n);
    }
  });
  EXPECT_TRUE(StoredValue(path, QStringLiteral("b999")).startsWith(QStringLiteral("999")));
  EXPECT_TRUE(StoredValue(path, QStringLiteral("a3")).startsWith(QStringLiteral("002")));
  EXPECT_TRUE(StoredValue(path, QStringLiteral("b12345")).startsWith(QStringLiteral("12345")));
  auto d = OpenDoc(path);
  for (const int n : sizes) {
    QByteArray array("old");
    EXPECT_TRUE(d->ReadByteArray(QStringLiteral("Bytes"), QStringLiteral("a%1").arg(n), array)) << n;
    EXPECT_EQ(array, bytesOf(n)) << n;
    QByteArray buffer(n, '\0');
    d->ReadBuffer(QStringLiteral("Bytes"), QStringLiteral("b%1").arg(n), buffer.data(), n);
    EXPECT_EQ(buffer, bytesOf(n)) << n;
  }
}

TEST_F(SectionItemRoundTrip, ByteFormsOfTheOlderReaders) {
  // Fault: the stored digit form changed, so older readers (and this one) misread small values.
  const uint8_t sixteen[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255};
  const QString path = WriteDoc([&](TSectionItemDatei& d) {
    d.WriteByteArray(QStringLiteral("X"), QStringLiteral("three"), QByteArray("\x01\x02\xFF", 3));
    d.WriteByteArray(QStringLiteral("X"), QStringLiteral("empty"), QByteArray());
    d.WriteBuffer(QStringLiteral("X"), QStringLiteral("buf"), sixteen, 16);
  });
  EXPECT_EQ(StoredValue(path, QStringLiteral("three")), QStringLiteral("002001002255"));
  EXPECT_EQ(StoredValue(path, QStringLiteral("empty")), QStringLiteral("-01"));
  EXPECT_EQ(StoredValue(path, QStringLiteral("buf")).size(), 3 + 48);
  EXPECT_TRUE(StoredValue(path, QStringLiteral("buf")).startsWith(QStringLiteral("016000001")));
  auto d = OpenDoc(path);
  QByteArray kept("keep");
  EXPECT_FALSE(d->ReadByteArray(QStringLiteral("X"), QStringLiteral("empty"), kept));
  EXPECT_EQ(kept, QByteArray("keep"));
  uint8_t eight[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  d->ReadBuffer(QStringLiteral("X"), QStringLiteral("buf"), eight, 8);  // size differs: untouched
  EXPECT_EQ(eight[0], 9);
  EXPECT_EQ(eight[7], 9);
}

struct FloatCase {
  const char* name;
  double value;
  const char* text;  // nullptr: any text that reads back
};

class SectionItemFloatText : public SectionItemTest, public testing::WithParamInterface<FloatCase> {};

TEST_P(SectionItemFloatText, WrittenWithDotAndReadBackEqual) {
  // Fault: floats lost digits (0.1 + 0.2 came back as 0.3), used the locale's separator, or
  // NaN and infinities did not survive.
  const FloatCase& c = GetParam();
  const QString path = WriteDoc([&](TSectionItemDatei& d) { d.WriteFloat(QStringLiteral("F"), QStringLiteral("v"), c.value); });
  if (c.text) {
    EXPECT_EQ(StoredValue(path, QStringLiteral("v")), QString::fromLatin1(c.text));
  }
  const double got = OpenDoc(path)->ReadFloat(QStringLiteral("F"), QStringLiteral("v"), 12345.0);
  if (std::isnan(c.value)) {
    EXPECT_TRUE(std::isnan(got));
  } else {
    EXPECT_EQ(got, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    SectionItemFloats, SectionItemFloatText,
    testing::Values(FloatCase{"Plain", 1.5, "1.5"}, FloatCase{"Negative", -2.25, "-2.25"},
                    FloatCase{"Whole", 123456.0, "123456"}, FloatCase{"Small", 0.001, "0.001"},
                    FloatCase{"Tiny", 1.5e-7, "1.5E-7"}, FloatCase{"Huge", 1e20, "1E20"},
                    FloatCase{"SeventeenDigits", 0.1 + 0.2, nullptr},
                    FloatCase{"Denormal", 5e-324, nullptr},
                    FloatCase{"Largest", std::numeric_limits<double>::max(), nullptr},
                    FloatCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), "NAN"},
                    FloatCase{"MinusInfinity", -std::numeric_limits<double>::infinity(), "-INF"}),
    [](const testing::TestParamInfo<FloatCase>& info) { return std::string(info.param.name); });

TEST_F(SectionItemRoundTrip, FloatsUnderACommaLocale) {
  // Fault: under a German locale floats were written with ',' (unreadable by other programs).
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const std::string cBefore = std::setlocale(LC_ALL, nullptr);
  const bool cGerman = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  const QString path = WriteDoc([](TSectionItemDatei& d) {
    d.WriteFloat(QStringLiteral("F"), QStringLiteral("v"), 1.25);
    d.WriteFloat(QStringLiteral("F"), QStringLiteral("w"), 1.5e-9);
  });
  const double got = OpenDoc(path)->ReadFloat(QStringLiteral("F"), QStringLiteral("v"), 0);
  std::setlocale(LC_ALL, cBefore.c_str());
  QLocale::setDefault(before);
  EXPECT_EQ(StoredValue(path, QStringLiteral("v")), QStringLiteral("1.25"));
  EXPECT_EQ(StoredValue(path, QStringLiteral("w")), QStringLiteral("1.5E-9"));
  EXPECT_EQ(got, 1.25);
  if (!cGerman) GTEST_SKIP() << "no de_DE.UTF-8 C locale here; the Qt locale part ran";
}

// ---------------------------------------------------------------------------------------------
// line breaks inside values and refused keys (mended fault)

struct BreakCase {
  const char* name;
  const char16_t* value;
};

class SectionItemLineBreaks : public SectionItemTest, public testing::WithParamInterface<BreakCase> {};

TEST_P(SectionItemLineBreaks, StayInsideTheValueAndComeBackUnchanged) {
  // Fault (mended): a CR or LF in a string value ended its line, so a text from a peer could
  // forge a "[section]" or "key=value" line; lone LFs (adapter input lines) must come back too.
  const QString value = QString::fromUtf16(GetParam().value);
  const QString path = WriteDoc([&](TSectionItemDatei& d) {
    d.WriteString(QStringLiteral("S"), QStringLiteral("s"), value);
    d.WriteText(QStringLiteral("S"), QStringLiteral("t"), value);
    d.WriteInteger(QStringLiteral("S"), QStringLiteral("after"), 5);
  });
  EXPECT_EQ(FileText(path).count(QStringLiteral("\r\n")), 6);
  EXPECT_EQ(FileText(path).count(QLatin1Char('\n')), 6);
  EXPECT_EQ(FileText(path).count(QLatin1Char('\r')), 6);
  auto d = OpenDoc(path);
  EXPECT_EQ(d->ReadString(QStringLiteral("S"), QStringLiteral("s"), {}), value);
  EXPECT_EQ(d->ReadText(QStringLiteral("S"), QStringLiteral("t"), {}), value);
  EXPECT_EQ(d->ReadInteger(QStringLiteral("S"), QStringLiteral("after"), 0), 5);
  EXPECT_EQ(d->ReadString(QStringLiteral("Evil"), QStringLiteral("k"), QStringLiteral("none")), QStringLiteral("none"));
}

INSTANTIATE_TEST_SUITE_P(
    SectionItemBreaks, SectionItemLineBreaks,
    testing::Values(BreakCase{"CrLf", u"a\r\nb"}, BreakCase{"LoneLf", u"line1\nline2\n"},
                    BreakCase{"LoneCr", u"\rx\r"}, BreakCase{"Mixed", u"\n\r\n\r\r\n\n"},
                    BreakCase{"ForgedSection", u"x\r\n[Evil]\r\nk=v\r\n"},
                    BreakCase{"ForgedLfOnly", u"x\n[Evil]\nk=v"}),
    [](const testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

TEST_F(SectionItemLineBreaks, WriteTextStoresCrLfAsFormFeedVerticalTab) {
  // Fault: multi-line texts lost the stored form older readers decode.
  const QString path = WriteDoc([](TSectionItemDatei& d) { d.WriteText(QStringLiteral("S"), QStringLiteral("t"), QStringLiteral("a\r\nb")); });
  EXPECT_EQ(StoredValue(path, QStringLiteral("t")), QStringLiteral("a\f\vb"));
}

TEST_F(SectionItemLineBreaks, KeysThatWouldForgeLinesAreRefusedAndLogged) {
  // Fault (mended): a key holding '=' or a line break, or beginning with '[', was written and
  // read back as another key or a section header.
  const QString bad[] = {QStringLiteral("a=b"), QStringLiteral("[x"), QStringLiteral("a\r\nb"), QStringLiteral("a\nb")};
  const QString path = WriteDoc([&](TSectionItemDatei& d) {
    d.WriteInteger(QStringLiteral("S"), QStringLiteral("first"), 1);
    for (const QString& k : bad) d.WriteString(QStringLiteral("S"), k, QStringLiteral("v"));
    d.WriteString(QStringLiteral("Bad\r\n[S2]"), QStringLiteral("k"), QStringLiteral("v"));
    d.WriteInteger(QStringLiteral("S"), QStringLiteral("last"), 2);
  });
  EXPECT_EQ(FileText(path), kHead + QStringLiteral("[S]\r\nfirst=1\r\nlast=2\r\n"));
  EXPECT_TRUE(Logged(QStringLiteral("TSectionItemDatei.WriteItemLine(S, a=b) refused")));
  EXPECT_TRUE(Logged(QStringLiteral("TSectionItemDatei.WriteItemLine(S, a\\nb) refused")));
}

// ---------------------------------------------------------------------------------------------
// the forward reader and its section cache

struct OrderCase {
  const char* name;
  std::vector<const char*> asks;   // section names in reading order
  std::vector<const char*> wants;  // the values read, "-" for the default
};

class SectionItemReadOrder : public SectionItemTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(SectionItemReadOrder, EverySectionIsDeliveredOnce) {
  // Fault: sections passed over were lost, delivered twice, or a cached one was found with
  // another case of its name.
  const QString path = WriteDoc([](TSectionItemDatei& d) {
    for (const char* s : {"A", "B", "C"}) d.WriteString(QString::fromLatin1(s), QStringLiteral("k"), QString::fromLatin1(s).toLower());
  });
  auto d = OpenDoc(path);
  const OrderCase& c = GetParam();
  for (size_t i = 0; i < c.asks.size(); ++i)
    EXPECT_EQ(d->ReadString(QString::fromLatin1(c.asks[i]), QStringLiteral("k"), QStringLiteral("-")), QString::fromLatin1(c.wants[i]))
        << "read " << i << " of " << c.asks[i];
}

INSTANTIATE_TEST_SUITE_P(
    SectionItemOrders, SectionItemReadOrder,
    testing::Values(OrderCase{"InFileOrder", {"A", "B", "C"}, {"a", "b", "c"}},
                    OrderCase{"BackwardsFromTheCache", {"C", "B", "A"}, {"c", "b", "a"}},
                    OrderCase{"DeliveredSectionAgain", {"A", "B", "A"}, {"a", "b", "-"}},
                    OrderCase{"OtherCaseBySearch", {"a", "b"}, {"a", "b"}},
                    OrderCase{"CacheMatchesExactly", {"B", "a"}, {"b", "-"}},
                    OrderCase{"Missing", {"Z", "A"}, {"-", "a"}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

using SectionItemReader = SectionItemTest;

TEST_F(SectionItemReader, LineLimitEndsTheSearchForGood) {
  // Fault: a search stopped by its line limit was taken up again later, so the form test of a
  // big 8-bit file would read far more than ten lines.
  const QString path = WriteDoc([](TSectionItemDatei& d) {
    for (int i = 0; i < 20; ++i) d.WriteInteger(QStringLiteral("Long"), QStringLiteral("k%1").arg(i), i);
    d.WriteBoolean(QStringLiteral("Far"), QStringLiteral("b"), true);
    d.WriteBoolean(QStringLiteral("Later"), QStringLiteral("b"), true);
  });
  auto d = OpenDoc(path);
  EXPECT_FALSE(d->ReadBoolean(QStringLiteral("Far"), QStringLiteral("b"), false, 10, TSectionItemDatei::NoLimit));
  EXPECT_FALSE(d->ReadBoolean(QStringLiteral("Far"), QStringLiteral("b"), false));
  EXPECT_FALSE(d->ReadBoolean(QStringLiteral("Later"), QStringLiteral("b"), false));
  EXPECT_EQ(d->ReadInteger(QStringLiteral("Long"), QStringLiteral("k3"), -1), 3);  // passed over: cached
}

TEST_F(SectionItemReader, IntegerTextsOfHandEditedFiles) {
  // Fault: a hand-written integer reads differently from how it always read (blanks and '+'
  // taken, overflow and stray characters refused, leading zeros and "-0" plain numbers).
  const struct {
    const char* Stored;
    int64_t Read;  // -77: the default
  } cases[] = {
      {"5", 5},       {"-0", 0},      {"007", 7},     {"+5", 5},      {" 5", 5},
      {"5 ", 5},      {"-", -77},     {"12a", -77},   {"0x10", -77},  {"1.5", -77},
      {"999999999999999999", 999999999999999999},     {"-999999999999999999", -999999999999999999},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", -77},                   {"00000000000000000000001", 1},
  };
  QString text = kHead + QStringLiteral("[N]\r\n");
  for (size_t i = 0; i < std::size(cases); ++i)
    text += QStringLiteral("k%1=").arg(i) + QString::fromLatin1(cases[i].Stored) + QStringLiteral("\r\n");
  auto d = OpenDoc(WriteRawUtf16(text));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(d->ReadInteger(QStringLiteral("N"), QStringLiteral("k%1").arg(i), -77), cases[i].Read) << cases[i].Stored;
}

TEST_F(SectionItemReader, ValueTextsAndTheirDefaults) {
  // Fault: an empty, comma or invalid value gave the wrong type's answer, a line without '='
  // was dropped, or a repeated key took the later value.
  const QString path = WriteRawUtf16(kHead + QStringLiteral(
      "[V]\r\nempty=\r\ncomma=1,5\r\nletters=abc\r\nabc\r\ntwice=first\r\ntwice=second\r\n\r\n\r\nzero=0\r\n"
      "rect=1;2;x;4;\r\nshort=1;2;\r\nhuge=2000000000;1;2;\r\ncut=3;5;\r\n"));
  auto d = OpenDoc(path);
  const QString V = QStringLiteral("V");
  EXPECT_EQ(d->ReadString(V, QStringLiteral("empty"), QStringLiteral("dflt")), QString());
  EXPECT_EQ(d->ReadInteger(V, QStringLiteral("empty"), 7), 7);
  EXPECT_EQ(d->ReadFloat(V, QStringLiteral("empty"), 7.5), 7.5);
  EXPECT_TRUE(d->ReadBoolean(V, QStringLiteral("empty"), false));
  EXPECT_FALSE(d->ReadBoolean(V, QStringLiteral("zero"), true));
  EXPECT_EQ(d->ReadFloat(V, QStringLiteral("comma"), 0), 1.5);
  EXPECT_EQ(d->ReadFloat(V, QStringLiteral("letters"), 2.5), 2.5);
  EXPECT_EQ(d->ReadString(V, QStringLiteral("abc"), {}), QStringLiteral("abc"));
  EXPECT_EQ(d->ReadString(V, QStringLiteral("twice"), {}), QStringLiteral("first"));
  EXPECT_EQ(d->ReadString(V, QStringLiteral("Twice"), QStringLiteral("-")), QStringLiteral("-"));  // keys keep their case
  // Fault (mended): a damaged rectangle raised to the caller instead of giving the default.
  const TRect dflt{9, 8, 7, 6};
  EXPECT_EQ(d->ReadTRect(V, QStringLiteral("rect"), dflt), dflt);
  EXPECT_EQ(d->ReadTRect(V, QStringLiteral("short"), dflt), dflt);
  EXPECT_TRUE(Logged(QStringLiteral("TSectionItemDatei.ReadTRect(V, rect = 1;2;x;4;) exception")));
  // Fault (mended): a damaged count reserved gigabytes before the first element was read.
  std::vector<int32_t> arr{1, 2};
  d->ReadIntegerArray(V, QStringLiteral("huge"), arr);
  EXPECT_EQ(arr, (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(Logged(QStringLiteral("ReadIntegerArray(V, huge)")));
  d->ReadIntegerArray(V, QStringLiteral("cut"), arr);  // elements cut off are 0, as before
  EXPECT_EQ(arr, (std::vector<int32_t>{5, 0, 0, 0}));
}

TEST_F(SectionItemReader, LongSectionsAndLongLinesSpanTheReadBuffer) {
  // Fault: a line or a section across the reader's buffer boundary was cut or read twice.
  const QString longText(300000, QLatin1Char('x'));
  const QString path = WriteDoc([&](TSectionItemDatei& d) {
    for (int i = 0; i < 30000; ++i) d.WriteInteger(QStringLiteral("Many"), QStringLiteral("key%1").arg(i), i * 3);
    d.WriteString(QStringLiteral("Long"), QStringLiteral("text"), longText);
    d.WriteInteger(QStringLiteral("End"), QStringLiteral("n"), 1);
  });
  auto d = OpenDoc(path);
  EXPECT_EQ(d->ReadString(QStringLiteral("Long"), QStringLiteral("text"), {}), longText);
  EXPECT_EQ(d->ReadInteger(QStringLiteral("End"), QStringLiteral("n"), 0), 1);
  int64_t wrong = 0;
  for (int i = 0; i < 30000; ++i) wrong += d->ReadInteger(QStringLiteral("Many"), QStringLiteral("key%1").arg(i), -1) != i * 3;
  EXPECT_EQ(wrong, 0);
}

// ---------------------------------------------------------------------------------------------
// the older 8-bit form

using SectionItemLegacy = SectionItemTest;

TEST_F(SectionItemLegacy, EightBitFileIsReadAndSavedInTheWideForm) {
  // Fault: a document from an older version (no file-settings section, ANSI bytes) was taken
  // for UTF-16 and read as garbage, or saved back in its old form.
  const QString path = PathOf(QStringLiteral("legacy.orv"));
  ASSERT_TRUE(QFile::copy(lvtest::Fixture(QStringLiteral("sectionitem/legacy_8bit.orv")), path));
  {
    auto d = OpenDoc(path);
    EXPECT_FALSE(d->WideStringMode());
    EXPECT_EQ(d->ReadFloat(QStringLiteral("Projekt"), QStringLiteral("Version"), 0), 4.53);
    EXPECT_EQ(d->ReadString(QStringLiteral("Projekt"), QStringLiteral("Name"), {}), QStringLiteral("Caf\u00E9 \u20AC Show"));
    EXPECT_EQ(d->ReadFloat(QStringLiteral("Track_0"), QStringLiteral("Volume"), 0), 0.75);
    EXPECT_TRUE(d->ReadBoolean(QStringLiteral("Track_0"), QStringLiteral("Enabled"), false));
  }
  {
    TSectionItemDatei d;
    d.SetDateiName(path);
    ASSERT_TRUE(d.PrepareWriting());
    d.WriteString(QStringLiteral("Projekt"), QStringLiteral("Name"), QStringLiteral("Caf\u00E9 \u20AC Show"));
  }
  EXPECT_TRUE(FileText(path).startsWith(kHead + QStringLiteral("[Projekt]\r\nName=Caf\u00E9 \u20AC Show\r\n")));
  auto again = OpenDoc(path);
  EXPECT_TRUE(again->WideStringMode());
}

TEST_F(SectionItemLegacy, EightBitLinesAcrossTheReadBufferAndLargeSectionsWithRepeatedKeys) {
  // Fault: a reader that takes whole blocks of an old file must still end lines at CR, LF and
  // CR LF, decode the code page, keep the last line without a line end, and give the first of
  // two equal keys in a section too large for the plain search.
  QByteArray bytes = "[Big]\r";
  for (int k = 0; k < 40; ++k) bytes += "key" + QByteArray::number(k) + "=" + QByteArray::number(k) + (k % 2 ? "\n" : "\r\n");
  bytes += "key7=second\r\n";
  bytes += "[Pad]\r\n" + QByteArray(300000, 'x') + "=long\r\n";
  bytes += "[Tail]\nname=\x80uro \xE9\nlast=end";
  const QString path = PathOf(QStringLiteral("blocks.orv"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  auto d = OpenDoc(path);
  EXPECT_FALSE(d->WideStringMode());
  EXPECT_EQ(d->ReadString(QStringLiteral("Tail"), QStringLiteral("name"), {}), QStringLiteral("\u20ACuro \u00E9"));
  EXPECT_EQ(d->ReadString(QStringLiteral("Tail"), QStringLiteral("last"), {}), QStringLiteral("end"));
  EXPECT_EQ(d->ReadString(QStringLiteral("Pad"), QString(300000, QLatin1Char('x')), {}), QStringLiteral("long"));
  for (int k = 0; k < 40; ++k)
    EXPECT_EQ(d->ReadInteger(QStringLiteral("Big"), QStringLiteral("key%1").arg(k), -1), k) << k;
  EXPECT_EQ(d->ReadString(QStringLiteral("Big"), QStringLiteral("missing"), QStringLiteral("-")), QStringLiteral("-"));
}

TEST_F(SectionItemLegacy, LastLineWithoutALineEndLongerThanWhatComesBefore) {
  // Fault: at the end of the file the reader moved the last line to the front of its buffer and
  // still read it at its old place, which a line longer than the text before it had overwritten.
  for (const bool header : {true, false}) {
    SCOPED_TRACE(header);
    const QByteArray value(5000, 'v');
    const QByteArray bytes = QByteArray(header ? "[A]\r\nk=1\r\n" : "") + "[B]\r\nlast=" + value;
    const QString path = PathOf(QStringLiteral("lastline.orv"));
    ASSERT_TRUE(lvtest::WriteFile(path, bytes));
    auto d = OpenDoc(path);
    EXPECT_FALSE(d->WideStringMode());
    EXPECT_EQ(d->ReadString(QStringLiteral("B"), QStringLiteral("last"), {}), QString::fromLatin1(value));
    if (header) EXPECT_EQ(d->ReadInteger(QStringLiteral("A"), QStringLiteral("k"), 0), 1);
  }
}

// ---------------------------------------------------------------------------------------------
// bad input

struct BadCase {
  const char* name;
  const char* fixture;  // in tests/fixtures/sectionitem; nullptr: the bytes below
  QByteArray bytes;
  const char* logged;
};

class SectionItemBadInput : public SectionItemTest, public testing::WithParamInterface<BadCase> {};

TEST_P(SectionItemBadInput, GivesDefaultsAndALogLine) {
  // Fault: a corrupt, cut-off or binary file crashed the reader or gave values from nowhere.
  const BadCase& c = GetParam();
  const QString path = PathOf(QStringLiteral("bad.orv"));
  if (c.fixture)
    ASSERT_TRUE(QFile::copy(lvtest::Fixture(QStringLiteral("sectionitem/") + QString::fromLatin1(c.fixture)), path));
  else
    ASSERT_TRUE(lvtest::WriteFile(path, c.bytes));
  TSectionItemDatei d;
  d.SetDateiName(path);
  ASSERT_TRUE(d.PrepareReading());
  EXPECT_EQ(d.ReadInteger(QStringLiteral("Missing"), QStringLiteral("k"), 42), 42);
  EXPECT_EQ(d.ReadString(QStringLiteral("Tail"), QStringLiteral("Missing"), QStringLiteral("d")), QStringLiteral("d"));
  QByteArray a("keep");
  EXPECT_FALSE(d.ReadByteArray(QStringLiteral("Missing"), QStringLiteral("k"), a));
  EXPECT_EQ(a, QByteArray("keep"));
  EXPECT_TRUE(Logged(QString::fromLatin1(c.logged))) << Log->All().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    SectionItemFiles, SectionItemBadInput,
    testing::Values(BadCase{"TruncatedUtf16", "truncated_utf16.orv", {}, "odd byte at the end ignored"},
                    BadCase{"BinaryGarbage", "binary_garbage.bin", {}, "not a text document"},
                    BadCase{"CutInsideALine", nullptr, Utf16(kHead + QStringLiteral("[Tail]\r\nk=cut")), "the file ends inside a line"},
                    BadCase{"NulInside", nullptr, Utf16(kHead + QStringLiteral("[Tail]\r\nk=")) + QByteArray(6, '\0'), "not a text document"},
                    BadCase{"EmptyFile", nullptr, QByteArray(), "read as 8-bit text"},
                    BadCase{"LoneBracket", nullptr, QByteArray("["), "read as 8-bit text"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST_F(SectionItemBadInput, TruncatedFileKeepsTheValuesBeforeTheCut) {
  // Fault: the readable part of a cut-off document was thrown away with the broken line.
  const QString path = PathOf(QStringLiteral("cut.orv"));
  ASSERT_TRUE(QFile::copy(lvtest::Fixture(QStringLiteral("sectionitem/truncated_utf16.orv")), path));
  auto d = OpenDoc(path);
  EXPECT_TRUE(d->WideStringMode());
  EXPECT_EQ(d->ReadInteger(QStringLiteral("Global"), QStringLiteral("Count"), 0), 3);
  EXPECT_EQ(d->ReadString(QStringLiteral("Global"), QStringLiteral("Name"), {}), QStringLiteral("Opening night"));
  EXPECT_EQ(d->ReadString(QStringLiteral("Tail"), QStringLiteral("Comment"), {}), QStringLiteral("this line is cut off her"));
}

// ---------------------------------------------------------------------------------------------
// saving: the previous document survives every save that breaks off

class SectionItemSave : public SectionItemTest {
 protected:
  void SetUp() override {
    SectionItemTest::SetUp();
    Doc = WriteDoc([](TSectionItemDatei& d) { d.WriteString(QStringLiteral("Old"), QStringLiteral("k"), QStringLiteral("previous")); });
    Before = lvtest::ReadFile(Doc);
    ASSERT_FALSE(Before.isEmpty());
  }
  // Writes a new, larger document; Hook runs between the items and the end of writing.
  static void WriteBig(TSectionItemDatei& d, const std::function<void()>& BeforeEnd) {
    for (int i = 0; i < 40000; ++i) d.WriteString(QStringLiteral("New%1").arg(i / 10), QStringLiteral("item%1").arg(i), QStringLiteral("some value text"));
    BeforeEnd();
    d.ResetMode();
  }
  // Runs Body in a child process; its exit code or signal comes back.
  static int InChild(const std::function<int()>& Body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(Body());
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return WEXITSTATUS(status);
  }
  static void LimitFileSize(rlim_t Bytes) {
    rlimit l{};
    getrlimit(RLIMIT_FSIZE, &l);
    l.rlim_cur = Bytes;
    setrlimit(RLIMIT_FSIZE, &l);
  }
  QString Doc;
  QByteArray Before;
};

TEST_F(SectionItemSave, SideFileThatCannotBeCreatedLeavesTheDocument) {
  // Fault: with no side file the writer wrote into nothing and then replaced the document.
  ASSERT_TRUE(QFile::remove(Doc + QStringLiteral("_Backup_Actual")));
  ASSERT_TRUE(QDir().mkpath(Doc + QStringLiteral("_Backup_Actual")));
  TSectionItemDatei d;
  d.SetDateiName(Doc);
  EXPECT_FALSE(d.PrepareWriting());
  EXPECT_EQ(d.Mode(), pdmIdle);
  d.WriteString(QStringLiteral("New"), QStringLiteral("k"), QStringLiteral("v"));
  d.ResetMode();
  EXPECT_EQ(lvtest::ReadFile(Doc), Before);
}

TEST_F(SectionItemSave, ProcessKilledWhileWritingTheSideFile) {
  // Fault: the document itself was written, so a program killed mid-save lost it.
  const int result = InChild([&] {
    TSectionItemDatei d;
    d.SetDateiName(Doc);
    if (!d.PrepareWriting()) return 10;
    LimitFileSize(64 * 1024);  // the kernel kills the process inside a write
    WriteBig(d, [] {});
    return 11;
  });
  EXPECT_EQ(result, -SIGXFSZ);
  EXPECT_EQ(lvtest::ReadFile(Doc), Before);
}

TEST_F(SectionItemSave, ProcessKilledWhileTheLastLinesAreCommitted) {
  // Fault: the side file replaced the document before its last lines were on it, so a kill
  // during the commit left half a document under the document's name.
  const int result = InChild([&] {
    TSectionItemDatei d;
    d.SetDateiName(Doc);
    if (!d.PrepareWriting()) return 10;
    const QString side = d.SideFileName();
    WriteBig(d, [&] {
      // Write on until a block reached the side file, then forbid any byte beyond it: the
      // limit strikes in what the commit still has to write.
      for (int i = 0; QFileInfo(side).size() == 0; ++i)
        d.WriteString(QStringLiteral("More"), QStringLiteral("item%1").arg(i), QStringLiteral("some value text"));
      d.WriteString(QStringLiteral("Last"), QStringLiteral("k"), QStringLiteral("v"));
      LimitFileSize(rlim_t(QFileInfo(side).size()));
    });
    return 11;
  });
  EXPECT_EQ(result, -SIGXFSZ);
  EXPECT_EQ(lvtest::ReadFile(Doc), Before);
}

TEST_F(SectionItemSave, FailedWriteIsNotCommittedAndIsReported) {
  // Fault: a side file that missed lines (disk full) replaced the document as if saved.
  const int result = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);  // writes beyond the limit now fail with EFBIG
    FakeUI ui;
    SetSectionItemUIHook(&ui);
    TSectionItemDatei d;
    d.SetDateiName(Doc);
    if (!d.PrepareWriting()) return 10;
    LimitFileSize(64 * 1024);
    WriteBig(d, [] {});  // the limit holds to the end, as a full disk does
    SetSectionItemUIHook(nullptr);
    if (ui.Boxes != 1 || ui.BoxText != QStringLiteral("Program error")) return 12;
    return ui.BoxCaption == QStringLiteral("Saving failed for: \r\n") + Doc + QStringLiteral("_Backup_Actual") ? 0 : 13;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(lvtest::ReadFile(Doc), Before);
}

TEST_F(SectionItemSave, CommitKeepsTheDocumentsPermissions) {
  // Fault: replacing the document by a new file dropped its permission bits.
  ASSERT_TRUE(QFile::setPermissions(Doc, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
  WriteDoc([](TSectionItemDatei& d) { d.WriteInteger(QStringLiteral("N"), QStringLiteral("k"), 1); });
  EXPECT_EQ(QFileInfo(Doc).permissions(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup);
  EXPECT_EQ(OpenDoc(Doc)->ReadInteger(QStringLiteral("N"), QStringLiteral("k"), 0), 1);
}

TEST_F(SectionItemSave, DestroyingAWritingObjectCommits) {
  // Fault: a document whose object was freed while writing was never saved.
  {
    TSectionItemDatei d;
    d.SetDateiName(Doc);
    ASSERT_TRUE(d.PrepareWriting());
    d.WriteInteger(QStringLiteral("N"), QStringLiteral("k"), 8);
  }
  EXPECT_EQ(OpenDoc(Doc)->ReadInteger(QStringLiteral("N"), QStringLiteral("k"), 0), 8);
}

TEST_F(SectionItemSave, ReadingANewDocumentWhileWritingItCommitsFirst) {
  // Fault: switching from writing a new document to reading it dropped what was written.
  const QString path = PathOf(QStringLiteral("new.orv"));
  TSectionItemDatei d;
  d.SetDateiName(path);
  ASSERT_TRUE(d.PrepareWriting());
  d.WriteInteger(QStringLiteral("N"), QStringLiteral("k"), 9);
  ASSERT_TRUE(d.PrepareReading());
  EXPECT_EQ(d.ReadInteger(QStringLiteral("N"), QStringLiteral("k"), 0), 9);
}

// ---------------------------------------------------------------------------------------------
// modes, hooks and the object's properties

using SectionItemModes = SectionItemTest;

TEST_F(SectionItemModes, MissingFileCallsOnIsNewFileOnceAndReadsDefaults) {
  // Fault: a missing document left the object in reading mode or gave values from an old pass.
  TSectionItemDatei d;
  d.SetDateiName(PathOf(QStringLiteral("missing.orv")));
  int calls = 0;
  TSectionItemDatei* sender = nullptr;
  d.SetOnIsNewFile([&](TSectionItemDatei* s) {
    ++calls;
    sender = s;
  });
  EXPECT_FALSE(d.PrepareReading());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sender, &d);
  EXPECT_EQ(d.Mode(), pdmIdle);
  EXPECT_EQ(d.ReadInteger(QStringLiteral("A"), QStringLiteral("k"), 5), 5);
  EXPECT_FALSE(d.IsReadOnly());
}

TEST_F(SectionItemModes, NameChangesOnlyWhileIdleAndWritesOnlyWhileWriting) {
  // Fault: renaming while open sent the save to another file; writes in reading mode or reads
  // in writing mode changed something.
  const QString path = WriteDoc([](TSectionItemDatei& d) { d.WriteInteger(QStringLiteral("A"), QStringLiteral("k"), 1); });
  TSectionItemDatei d;
  d.SetDateiName(path);
  EXPECT_EQ(d.SideFileName(), path + QStringLiteral("_Backup_Actual"));
  ASSERT_TRUE(d.PrepareReading());
  d.SetDateiName(PathOf(QStringLiteral("other.orv")));
  EXPECT_EQ(d.DateiName(), path);
  d.WriteInteger(QStringLiteral("A"), QStringLiteral("k"), 2);
  d.SetMode(pdmWriting);
  EXPECT_EQ(d.ReadInteger(QStringLiteral("A"), QStringLiteral("k"), -1), -1);
  d.SetDateiName(PathOf(QStringLiteral("other.orv")));
  d.WriteInteger(QStringLiteral("A"), QStringLiteral("k"), 3);
  d.SetMode(pdmIdle);
  EXPECT_FALSE(QFileInfo::exists(PathOf(QStringLiteral("other.orv"))));
  EXPECT_EQ(OpenDoc(path)->ReadInteger(QStringLiteral("A"), QStringLiteral("k"), 0), 3);
  // Fault (mended): a name differing only in case was ignored, though it names another file.
  d.SetDateiName(path.toUpper());
  EXPECT_EQ(d.DateiName(), path.toUpper());
}

struct CompCase {
  const char* name;
  std::function<void(TSectionItemDatei&)> write;
  bool written;
};

class SectionItemCompValue : public SectionItemTest, public testing::WithParamInterface<CompCase> {};

TEST_P(SectionItemCompValue, WritesOnlyWhenTheValueDiffers) {
  // Fault: a value equal to its comparison value was written, or a different one skipped
  // (a text differing only in case, such as a file name, must be stored).
  const QString path = WriteDoc(GetParam().write);
  EXPECT_EQ(FileText(path).contains(QStringLiteral("\r\nv=")), GetParam().written);
}

const QString S = QStringLiteral("S"), V = QStringLiteral("v");
INSTANTIATE_TEST_SUITE_P(
    SectionItemCases, SectionItemCompValue,
    testing::Values(CompCase{"BoolSame", [](TSectionItemDatei& d) { d.WriteBoolean(S, V, true, true); }, false},
                    CompCase{"BoolDiffers", [](TSectionItemDatei& d) { d.WriteBoolean(S, V, true, false); }, true},
                    CompCase{"IntSame", [](TSectionItemDatei& d) { d.WriteInteger(S, V, 4, 4); }, false},
                    CompCase{"IntDiffers", [](TSectionItemDatei& d) { d.WriteInteger(S, V, 4, 5); }, true},
                    CompCase{"FloatSame", [](TSectionItemDatei& d) { d.WriteFloat(S, V, 0.5, 0.5); }, false},
                    CompCase{"FloatNaN", [](TSectionItemDatei& d) { d.WriteFloat(S, V, NAN, NAN); }, true},
                    CompCase{"TextSame", [](TSectionItemDatei& d) { d.WriteString(S, V, QStringLiteral("a"), QStringLiteral("a")); }, false},
                    CompCase{"TextCaseOnly", [](TSectionItemDatei& d) { d.WriteString(S, V, QStringLiteral("Clip.mp4"), QStringLiteral("clip.mp4")); }, true}),
    [](const testing::TestParamInfo<CompCase>& info) { return std::string(info.param.name); });

TEST_F(SectionItemModes, ModeChangesClearCancelAllAndProgressShowsOncePerPass) {
  // Fault: the missing-file dialog's "cancel all" outlived the document pass, or the progress
  // window was shown for every section and never hidden.
  FakeMainWindow mw;
  FakeUI ui;
  SetSectionItemMainWindowHook(&mw);
  SetSectionItemUIHook(&ui);
  TSectionItemDatei d;
  d.SetDateiName(PathOf(QStringLiteral("progress.orv")));
  d.SetMode(pdmWriting);
  EXPECT_GE(mw.Cleared, 1);
  d.ShowProgressBar_Mode = true;
  d.WriteInteger(QStringLiteral("A"), QStringLiteral("k"), 1);
  d.WriteInteger(QStringLiteral("B"), QStringLiteral("k"), 2);
  const int clearedBefore = mw.Cleared;
  d.SetMode(pdmIdle);
  EXPECT_GT(mw.Cleared, clearedBefore);
  EXPECT_FALSE(d.ShowProgressBar_Mode);
  EXPECT_EQ(ui.Calls, (QStringList{QStringLiteral("Titel Saving: progress.orv"), QStringLiteral("Text2 Press ESC to stop"),
                                   QStringLiteral("Show"), QStringLiteral("Text1 Writing Section[A]"),
                                   QStringLiteral("Text1 Writing Section[B]"), QStringLiteral("Hide")}));

  ui.Calls.clear();
  d.SetMode(pdmReading);
  d.ShowProgressBar_Mode = true;
  d.ReadInteger(QStringLiteral("B"), QStringLiteral("k"), 0);
  d.ReadInteger(QStringLiteral("A"), QStringLiteral("k"), 0);
  lvtest::TRunStateScope runState;
  ProgramNotRunning = true;  // nothing is shown while the program starts or closes
  d.ReadInteger(QStringLiteral("Z"), QStringLiteral("k"), 0);
  d.ResetMode();
  EXPECT_EQ(ui.Calls.count(QStringLiteral("Show")), 1);
  EXPECT_EQ(ui.Calls.count(QStringLiteral("Hide")), 1);
  EXPECT_TRUE(ui.Calls.contains(QStringLiteral("Titel Loading: progress.orv")));
  EXPECT_TRUE(ui.Calls.contains(QStringLiteral("Text1 Searching section[B]... (Adding[A] to cache)")));
  EXPECT_TRUE(ui.Calls.contains(QStringLiteral("Text1 Reading cached section[A]...")));
  EXPECT_FALSE(ui.Calls.join(QLatin1Char('|')).contains(QStringLiteral("[Z]")));
}

TEST_F(SectionItemModes, ManySmallSectionsNameTheProgressWindowByThousandthsOfTheFile) {
  // Fault: a show of many small sections spent its save or its open on a label update per
  // section, or a pass did not name its first section.
  FakeUI ui;
  SetSectionItemUIHook(&ui);
  constexpr int kSections = 5000;
  const QString path = PathOf(QStringLiteral("many.orv"));
  auto names = [&](const QString& Verb) {
    const QStringList shown = ui.Calls.filter(QStringLiteral("Text1 ") + Verb);
    ui.Calls.clear();
    return shown;
  };
  for (int pass = 0; pass < 2; ++pass) {  // the second save replaces the first
    TSectionItemDatei d;
    d.SetDateiName(path);
    ASSERT_TRUE(d.PrepareWriting());
    d.ShowProgressBar_Mode = true;
    for (int i = 0; i < kSections; ++i) d.WriteInteger(QStringLiteral("S%1").arg(i), QStringLiteral("k"), i);
    d.ResetMode();
    if (pass == 0) ui.Calls.clear();
  }
  const QStringList written = names(QStringLiteral("Writing Section["));
  ASSERT_FALSE(written.isEmpty());
  EXPECT_EQ(written.first(), QStringLiteral("Text1 Writing Section[S0]"));
  EXPECT_LE(written.size(), 1001);

  TSectionItemDatei d;
  d.SetDateiName(path);
  ASSERT_TRUE(d.PrepareReading());
  d.ShowProgressBar_Mode = true;
  int64_t sum = 0;
  for (int i = 0; i < kSections; ++i) sum += d.ReadInteger(QStringLiteral("S%1").arg(i), QStringLiteral("k"), -1);
  d.ResetMode();
  EXPECT_EQ(sum, int64_t(kSections) * (kSections - 1) / 2);
  const QStringList read = names(QStringLiteral("Reading section["));
  ASSERT_FALSE(read.isEmpty());
  EXPECT_EQ(read.first(), QStringLiteral("Text1 Reading section[S0]..."));
  EXPECT_LE(read.size(), 1001);
}

TEST_F(SectionItemModes, ReadOnlyDocumentIsReportedAndStillRead) {
  // Fault: a document without write rights was reported writable, or could not be read.
  const QString path = WriteDoc([](TSectionItemDatei& d) { d.WriteInteger(QStringLiteral("A"), QStringLiteral("k"), 4); });
  TSectionItemDatei writable;
  writable.SetDateiName(path);
  EXPECT_FALSE(writable.IsReadOnly());
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
  bool idleAnswer = false, openAnswer = false, dropped = false;
  int64_t value = 0;
  // root writes anyway; drop the override on one thread (capabilities are per thread)
  std::thread worker([&] {
    if (geteuid() == 0) {
      __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
      __user_cap_data_struct data[2]{};
      if (syscall(SYS_capget, &header, data) != 0) return;
      data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
      if (syscall(SYS_capset, &header, data) != 0) return;
    }
    dropped = true;
    TSectionItemDatei d;
    d.SetDateiName(path);
    idleAnswer = d.IsReadOnly();
    if (!d.PrepareReading()) return;
    openAnswer = d.IsReadOnly();
    value = d.ReadInteger(QStringLiteral("A"), QStringLiteral("k"), 0);
  });
  worker.join();
  if (!dropped) GTEST_SKIP() << "cannot drop the permission override of root here";
  EXPECT_TRUE(idleAnswer);
  EXPECT_TRUE(openAnswer);
  EXPECT_EQ(value, 4);
}


// ---------------------------------------------------------------------------------------------
// the read-ahead of large documents

// A document of Sections sections after the file settings, each with its own mix of keys.
QString GeneratedDoc(int Sections, int Seed) {
  std::mt19937 rng{uint32_t(Seed)};
  QString t = kHead;
  const QStringList ends{QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n\r\n")};
  for (int i = 0; i < Sections; ++i) {
    const QString end = ends[int(rng() % 4)];
    t += QStringLiteral("[Command_%1]").arg(i) + end;
    const int keys = int(rng() % 8) == 0 ? 40 + int(rng() % 10) : int(rng() % 9);
    for (int k = 0; k < keys; ++k) {
      switch (rng() % 6) {
        case 0: t += QStringLiteral("Key%1=%2").arg(k).arg(int64_t(rng()) - 0x7FFFFFFF); break;
        case 1: t += QStringLiteral("Key%1=a=b %2").arg(k).arg(i); break;
        case 2: t += QStringLiteral("Key%1").arg(k); break;  // no '=': key and value at once
        case 3: t += QStringLiteral("Key%1= +%2").arg(k % 3).arg(k); break;  // repeats a key
        case 4: t += QStringLiteral("Key%1=").arg(k); break;
        default: t += QStringLiteral("Key%1=%2").arg(k).arg(rng() % 1000000); break;
      }
      t += end;
    }
  }
  return t;
}

struct AheadCase {
  const char* name;
  std::function<QByteArray()> bytes;
  friend void PrintTo(const AheadCase& C, std::ostream* Out) { *Out << C.name; }
};

class SectionItemReadAhead : public SectionItemTest, public testing::WithParamInterface<AheadCase> {
 protected:
  void TearDown() override {
    sectionitem_detail::SetScanAheadFrom(int64_t(1) << 20, 16);
    SectionItemTest::TearDown();
  }
  // Every read of every order below, and the log lines they gave.
  QStringList ReadAll(const QString& Path, bool Ahead) {
    // From the third section on: the read-ahead starts at a header inside the document.
    sectionitem_detail::SetScanAheadFrom(Ahead ? 0 : std::numeric_limits<int64_t>::max(), 3);
    Log.emplace();
    // Each section's keys in file order (a repeated key read where its second entry stands), then
    // keys it may lack.
    QStringList sections;
    std::map<QString, QStringList> keys;
    for (const QString& line : QString(FileText(Path)).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n'))) {
      if (line.startsWith(QLatin1Char('['))) {
        sections << line.mid(1, line.size() - 2);
      } else if (!line.isEmpty() && !sections.isEmpty()) {
        keys[sections.back()] << line.left(line.indexOf(QLatin1Char('=')));
      }
    }
    sections << QStringLiteral("Missing");
    QStringList out;
    auto readIn = [&](const QStringList& Order) {
      auto d = OpenDoc(Path);
      for (const QString& s : Order) {
        QStringList asked = keys[s];
        for (int k = 0; k < 50; k += 1 + k / 8) asked << QStringLiteral("Key%1").arg(k);
        for (const QString& key : asked)
          out << d->ReadString(s, key, QStringLiteral("-")) + QString::number(d->ReadInteger(s, key, -7));
        out << d->ReadString(s.toLower(), QStringLiteral("Key0"), QStringLiteral("-"));
      }
    };
    readIn(sections);
    QStringList reversed(sections.rbegin(), sections.rend());
    readIn(reversed);
    QStringList shuffled = sections;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    readIn(shuffled);
    readIn(QStringList{QStringLiteral("Missing")} + sections);
    out << Log->Texts();
    return out;
  }
};

TEST_P(SectionItemReadAhead, GivesWhatTheReadersOwnWalkGives) {
  // Fault: a section taken from the read-ahead differed from the reader's own walk (a key lost
  // at a block's edge, a repeated key, a line end, a cached section), or odd input went unlogged.
  const QString path = PathOf(QStringLiteral("ahead.orv"));
  ASSERT_TRUE(lvtest::WriteFile(path, GetParam().bytes()));
  const QStringList walked = ReadAll(path, false);
  const QStringList ahead = ReadAll(path, true);
  ASSERT_EQ(walked.size(), ahead.size());
  for (qsizetype i = 0; i < walked.size(); ++i) ASSERT_EQ(walked[i], ahead[i]) << "read " << i;
}

INSTANTIATE_TEST_SUITE_P(
    SectionItemReadAheads, SectionItemReadAhead,
    testing::Values(
        AheadCase{"Small", [] { return Utf16(GeneratedDoc(60, 1)); }},
        // Some megabytes: sections across the read-ahead's blocks.
        AheadCase{"AcrossBlocks", [] { return Utf16(GeneratedDoc(8000, 2)); }},
        AheadCase{"ASectionLongerThanABlock",
                  [] {
                    return Utf16(GeneratedDoc(300, 11) + QStringLiteral("[Long]\r\nKey0=") + QString(400'000, QLatin1Char('x')) +
                                 QStringLiteral("\r\nKey1=5\r\n") + GeneratedDoc(300, 12).mid(kHead.size()));
                  }},
        AheadCase{"LinesBeforeTheFirstHeader",
                  [] { return Utf16(QStringLiteral("\r\nplain\r\nkey=1\r\n\r\n") + GeneratedDoc(30, 3)); }},
        AheadCase{"OddHeaders",
                  [] {
                    return Utf16(kHead + QStringLiteral("[]\r\nKey0=e\r\n[\r\nKey0=b\r\n[Half\r\nKey0=h\r\n[command_1]\r\nKey0=l\r\n") +
                           GeneratedDoc(20, 4).mid(kHead.size()) + QStringLiteral("[Command_3]\r\nKey0=again\r\n"));
                  }},
        AheadCase{"NulInALateSection",
                  [] {
                    return Utf16(GeneratedDoc(200, 5) + QStringLiteral("[Late]\r\nKey0=a") + QChar(0) +
                           QStringLiteral("b\r\n") + GeneratedDoc(20, 6).mid(kHead.size()));
                  }},
        AheadCase{"NulInAHeader",
                  [] { return Utf16(GeneratedDoc(50, 7) + QStringLiteral("[Bad") + QChar(0) + QStringLiteral("]\r\nKey0=1\r\n")); }},
        AheadCase{"LastLineWithoutItsEnd", [] { return Utf16(GeneratedDoc(50, 8) + QStringLiteral("[Cut]\r\nKey0=12")); }},
        AheadCase{"LastHeaderWithoutItsEnd", [] { return Utf16(GeneratedDoc(50, 9) + QStringLiteral("[Cut]")); }},
        AheadCase{"OddByteAtTheEnd", [] { return Utf16(GeneratedDoc(50, 10) + QStringLiteral("[End]\r\nKey0=9\r\n")) + 'A'; }}),
    [](const testing::TestParamInfo<AheadCase>& info) { return std::string(info.param.name); });

}  // namespace
