// The XML tag parser: dotted paths below the document element, the first match per parent,
// CDATA selection, internet dates in local time, and malformed or missing documents.

#include "core/QMT_XML_Parser.h"

#include "core/Globale_Definitionen_Formats.h"
#include "core/Globale_Definitionen_Log.h"

#include "common/LogCapture.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QRegularExpression>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

namespace {

const char kFeed[] =
    "<?xml version=\"1.0\"?>\n"
    "<rss><channel><title>News</title>\n"
    "<item><title>First</title><title>Second title</title>"
    "<pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate></item>\n"
    "<item><title><![CDATA[Cdata <b>title</b>]]></title>"
    "<pubDate>Tue, 10 Jun 2003 04:00:00 XYZ</pubDate></item>\n"
    "<item><title>Tue, 10 Jun 2003 04:00:00 GMT</title></item>\n"
    "</channel></rss>\n";

class XmlTagText : public testing::Test {
 protected:
  void SetUp() override {
    Log.emplace();
    File = lvtest::NewTempDir(QStringLiteral("xml")) + QStringLiteral("/feed.xml");
    ASSERT_TRUE(lvtest::WriteFile(File, kFeed));
  }
  void TearDown() override { Log.reset(); }
  QString File;
  std::optional<lvtest::TLogCapture> Log;
};

QString Local(const char* utc) {
  return DateTimeToStrProgram(QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate).toLocalTime());
}

struct TagCase {
  const char* tags;
  QString want;
};
class XmlTagPaths : public XmlTagText, public testing::WithParamInterface<TagCase> {};

// Fault: the document element taken into paths, every matching child listed instead of the
// first, CDATA titles mixed with plain ones, dates in the wrong elements converted.
TEST_P(XmlTagPaths, SelectsTheFirstMatchPerParentInDocumentOrder) {
  EXPECT_EQ(GetXMLTagText(File, QString::fromLatin1(GetParam().tags)), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(
    Feed, XmlTagPaths,
    testing::Values(
        TagCase{"channel.item.title",
                "<channel.item.title>First</channel.item.title>\r\n"
                "<channel.item.title>Tue, 10 Jun 2003 04:00:00 GMT</channel.item.title>\r\n"},
        TagCase{"rss.channel.item.title", ""},
        TagCase{"item.title@CDATA", "<item.title>Cdata <b>title</b></item.title>\r\n"},
        TagCase{"[Default]\n\nchannel.title\nitem.pubDate",
                "<channel.title>News</channel.title>\r\n<item.pubDate>" + Local("2003-06-10T04:00:00Z") +
                    "</item.pubDate>\r\n<item.pubDate>Tue, 10 Jun 2003 04:00:00 XYZ</item.pubDate>\r\n"},
        TagCase{"nothing.here", ""}));

// Fault: an empty tag list (or only its "[Default]" line) gives nothing instead of the document.
TEST_F(XmlTagText, EmptyTagListGivesTheWholeDocumentWithCrLf) {
  QDomDocument doc;
  ASSERT_TRUE(doc.setContent(QByteArray(kFeed)));
  const QString printed = doc.toString();
  for (const char* tags : {"", "[Default]"}) {
    const QString text = GetXMLTagText(File, QString::fromLatin1(tags));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    EXPECT_EQ(QString(text).remove(QLatin1Char('\r')), printed.endsWith(u'\n') ? printed : printed + u'\n');
  }
}

// Fault: broken input crashes or throws instead of giving the neutral empty text with a reason.
TEST_F(XmlTagText, MalformedOrMissingDocumentsGiveEmptyText) {
  const QByteArray deep = QByteArray("<a>").repeated(5000) + QByteArray("x") + QByteArray("</a>").repeated(5000);
  const std::vector<QByteArray> broken = {QByteArray(kFeed).left(120), "<rss><item></rss>", "garbage <<>>", deep};
  for (const QByteArray& bytes : broken) {
    Log->Clear();
    ASSERT_TRUE(lvtest::WriteFile(File, bytes));
    EXPECT_EQ(GetXMLTagText(File, QStringLiteral("item.title")), QString());
    ASSERT_EQ(Log->Lines().size(), 1);
    EXPECT_EQ(Log->Lines()[0].Tag, QStringLiteral("ORV XML-parser"));
  }
  EXPECT_EQ(GetXMLTagText(File + QStringLiteral(".missing"), QStringLiteral("item.title")), QString());
}

struct DateCase {
  const char* text;
  const char* utc;  // nullptr: not readable
};
class InternetDate : public testing::TestWithParam<DateCase> {};

// Fault: zones, numeric offsets and two-digit years misplaced by the fixed positions, or
// values out of range accepted.
TEST_P(InternetDate, ReadsRfc822Dates) {
  QDateTime when;
  const bool ok = ParseRFC822Date(QString::fromLatin1(GetParam().text), when);
  if (!GetParam().utc) {
    EXPECT_FALSE(ok);
    return;
  }
  ASSERT_TRUE(ok);
  EXPECT_EQ(when.toUTC(), QDateTime::fromString(QString::fromLatin1(GetParam().utc), Qt::ISODate));
}
INSTANTIATE_TEST_SUITE_P(
    Forms, InternetDate,
    testing::Values(DateCase{"Tue, 10 Jun 2003 04:00:00 GMT", "2003-06-10T04:00:00Z"},
                    DateCase{"Mon, 02 Jan 2006 15:04:05 +0100", "2006-01-02T14:04:05Z"},
                    DateCase{"Mon, 02 Jan 2006 15:04:05 -0500", "2006-01-02T20:04:05Z"},
                    DateCase{"Mon, 02 Jan 2006 15:04:05 EST", "2006-01-02T20:04:05Z"},
                    DateCase{"Mon, 02 Jan 2006 15:04 Z", "2006-01-02T15:04:00Z"},
                    DateCase{"Sun, 31 Dec 99 23:59:59 UT", "0099-12-31T23:59:59Z"},
                    DateCase{"Tue 10 Jun 2003 04:00:00 GMT", nullptr},
                    DateCase{"Xyz, 10 Jun 2003 04:00:00 GMT", nullptr},
                    DateCase{"Tue, 10 Jun 2003 04:00:00 XYZ", nullptr},
                    DateCase{"Tue, 31 Jun 2003 04:00:00 GMT", nullptr},
                    DateCase{"Tue, 10 Jun 2003 24:00:00 GMT", nullptr},
                    DateCase{"Tue, 10 Jux 2003 04:00:00 GMT", nullptr},
                    DateCase{"Tue, 10 Jun 2003 04:00:00 +01", nullptr}));

// Fault: every date shown with today's daylight-saving offset, so a summer date read in
// winter is an hour off.
TEST(InternetDateLocal, UsesTheOffsetOfThatMoment) {
  const QByteArray previous = qgetenv("TZ");
  qputenv("TZ", "Europe/Berlin");
  tzset();
  QDateTime summer, winter;
  ASSERT_TRUE(ParseRFC822Date(QStringLiteral("Tue, 10 Jun 2003 04:00:00 GMT"), summer));
  ASSERT_TRUE(ParseRFC822Date(QStringLiteral("Fri, 10 Jan 2003 04:00:00 GMT"), winter));
  const QTime summerTime = summer.toLocalTime().time();
  const QTime winterTime = winter.toLocalTime().time();
  if (previous.isNull()) qunsetenv("TZ");
  else qputenv("TZ", previous);
  tzset();
  EXPECT_EQ(summerTime, QTime(6, 0));
  EXPECT_EQ(winterTime, QTime(5, 0));
}

}  // namespace
