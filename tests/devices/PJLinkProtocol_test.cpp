// The PJLink wire without a socket: replies decoded to their message and status line, received
// bytes cut at CR (two replies in one read are two; one split over two reads is one; an endless
// line is dropped, not kept), and the ".PJLINK_" remote texts mapped with their targets.

#include "devices/PJLink_Protocol.h"

#include <gtest/gtest.h>

namespace {

// One reply and what it must decode to. A statusLine of 0 is a real row, the one for the projector
// name, so replies without a row use -1 instead.
struct DecodeCase {
  const char* line;
  const char* message;
  int statusLine;
};

class PJLinkDecode : public testing::TestWithParam<DecodeCase> {};

// Recognised() must hold even for an unknown command: "%1XYZ=1" still gives a message, with -1 as
// its row. It tells reply from other text, not known command from unknown.
TEST_P(PJLinkDecode, GivesTheMessageAndItsStatusLine) {
  const DecodeCase& c = GetParam();
  const TPJLinkDecoded d = DecodePJLinkReply(QString::fromLatin1(c.line), QString());
  EXPECT_TRUE(d.Recognised());
  EXPECT_EQ(d.Message.toStdString(), c.message);
  EXPECT_EQ(d.StatusLine, c.statusLine);
}

// The ERST digits are read by position: in "021000" the first is the fan (0, OK), the second the
// lamp (2, ERROR), the third the temperature (1, Warning). "0x" does not fit that form, so the
// whole line is reported as unknown. INPT=23 splits into kind 2, VIDEO, and number 3. An ERR code
// is looked up per command: POWR has a text for ERR3 but none for ERR1.
INSTANTIATE_TEST_SUITE_P(
    Replies, PJLinkDecode,
    testing::Values(DecodeCase{"%1POWR=1", "Power status: On (lamp-on)", 6},
                    DecodeCase{"%1POWR=0", "Power status: Off (standby)", 6},
                    DecodeCase{"%1POWR=ERR3", "Power on/off/query command execution error: Unavailable time", 6},
                    DecodeCase{"%1ERST=021000",
                               "Error status query: Fan[OK] Lamp[ERROR] Temp[Warning] Cover[OK] Filter[OK] Other[OK]", 9},
                    DecodeCase{"%1ERST=0x", "Unknown command (%1ERST=0x)", -1},
                    DecodeCase{"%1INPT=23", "Input: VIDEO[3]", 7},
                    DecodeCase{"%1INPT=51", "Input: NETWORK[1]", 7},
                    DecodeCase{"%1INPT=ERR2", "Switch input command: Nonexistent input source", 7},
                    DecodeCase{"%1AVMT=31", "Video and audio mute ON", 8},
                    DecodeCase{"%1LAMP=1234 1", "Lamp status query: 1234 1", 10},
                    DecodeCase{"%1NAME=Stage left", "Projector name query: Stage left", 0},
                    DecodeCase{"%1INF1=ERR4",
                               "Manufacture name information query: Projector failure with no error status returned", 1},
                    DecodeCase{"%1CLSS=1", "Class information query: 1", 4},
                    DecodeCase{"%1XYZ=1", "Unknown command (%1XYZ=1)", -1},
                    DecodeCase{"%1POWR=ERR1", "Unknown command (%1POWR=ERR1)", -1},
                    DecodeCase{"PJLINK 0", "Connecting to projector without authentication", -1},
                    DecodeCase{"PJLINK ERRA",
                               "Connection denied, authentication failed, invalid password (PJLINK ERRA)", -1}));

TEST(PJLinkDecodeEffects, NameAndButtonsFollowTheReply) {
  const TPJLinkDecoded name = DecodePJLinkReply(QStringLiteral("%1NAME=Stage left"), QString());
  EXPECT_TRUE(name.SetsName);
  EXPECT_EQ(name.Name, QStringLiteral("Stage left"));
  // A bold value of 0 is an answer too: POWR=1 gives 1, while POWR=2 gives 0.
  EXPECT_EQ(DecodePJLinkReply(QStringLiteral("%1POWR=1"), QString()).PowerBold, 1);
  EXPECT_EQ(DecodePJLinkReply(QStringLiteral("%1POWR=2"), QString()).PowerBold, 0);
  EXPECT_EQ(DecodePJLinkReply(QStringLiteral("%1AVMT=11"), QString()).MuteBold, 2);
  // Other text is not a reply; with the prefix "00" its answers are.
  EXPECT_FALSE(DecodePJLinkReply(QStringLiteral("hello"), QString()).Recognised());
  EXPECT_FALSE(DecodePJLinkReply(QStringLiteral("00POWR=1"), QString()).Recognised());
  // The row is 6, as for "%1POWR=1": the prefix decides which lines count as replies, not how the
  // command after it is decoded.
  EXPECT_EQ(DecodePJLinkReply(QStringLiteral("00POWR=1"), QStringLiteral("00")).StatusLine, 6);
}

// Both greetings carry the random text as their third word; NTControl tells the two forms apart.
TEST(PJLinkGreeting, TakesTheRandomTextOfBothForms) {
  const TPJLinkDecoded a = DecodePJLinkReply(QStringLiteral("PJLINK 1 498e4a67"), QString());
  EXPECT_EQ(a.Kind, TPJLinkReplyKind::Authenticate);
  EXPECT_EQ(a.Random, QByteArray("498e4a67"));
  EXPECT_FALSE(a.NTControl);
  const TPJLinkDecoded b = DecodePJLinkReply(QStringLiteral("NTCONTROL 1 0123abcd"), QString());
  EXPECT_TRUE(b.NTControl);
  EXPECT_EQ(b.Random, QByteArray("0123abcd"));
  // RFC 1321 MD5 of the random text followed by the password.
  EXPECT_EQ(PJLinkDigest("498e4a67", "JBMIAProjectorLink"), QByteArray("5d8409bc1c3fa39749434aa3a5c38682"));
}

// One splitter serves all the calls, because the unfinished tail of one read has to be there for
// the next.
TEST(PJLinkSplitter, CutsAtCarriageReturnAcrossReads) {
  TPJLinkLineSplitter s;
  EXPECT_EQ(s.Take("%1POWR=1\r%1AVMT=30\r"), (QList<QByteArray>{"%1POWR=1", "%1AVMT=30"}));
  EXPECT_TRUE(s.Take("%1INPT").isEmpty());
  // The held "%1INPT" is completed by "=23". The LF after the CR belongs to the following line and
  // must not show up in front of it.
  EXPECT_EQ(s.Take("=23\r\n"), QList<QByteArray>{"%1INPT=23"});
  // A lone LF is not an end; it is dropped from the line.
  EXPECT_EQ(s.Take("a\nb\r\r"), QList<QByteArray>{"ab"});
  // The second CR above ended an empty line. That line is neither returned nor counted as dropped.
  EXPECT_EQ(s.TakeDroppedCount(), 0);
}

TEST(PJLinkSplitter, DropsALineThatNeverEnds) {
  TPJLinkLineSplitter s;
  EXPECT_TRUE(s.Take(QByteArray(3000, 'x')).isEmpty());
  // What is kept stays below the limit even after 3000 bytes without a CR, so a peer that never
  // ends its line cannot make the buffer grow.
  EXPECT_LT(s.PendingSize(), TPJLinkLineSplitter::MaxLineLength);
  EXPECT_EQ(s.TakeDroppedCount(), 1);
  // The rest of that line goes too; the next line is whole.
  EXPECT_EQ(s.Take("yyy\r%1POWR=0\r"), QList<QByteArray>{"%1POWR=0"});
}

// One remote text, the wire line it becomes and the client numbers it is for. A single -1 stands
// for no particular client.
struct RouteCase {
  const char* text;
  const char* line;
  std::vector<int32_t> targets;
};

class PJLinkRoute : public testing::TestWithParam<RouteCase> {};

TEST_P(PJLinkRoute, MapsTheTextAndItsTargets) {
  const TPJLinkRouted r = RoutePJLinkRemoteText(QString::fromLatin1(GetParam().text));
  // The line includes its closing CR, so it can be sent as it is.
  EXPECT_EQ(r.Line.toStdString(), GetParam().line);
  EXPECT_EQ(r.Targets, GetParam().targets);
}

// An input text joins its kind and number: VIDEO is 2, so "=3" gives 23. A list that is empty or
// not numeric counts as no list and gives -1, while [0] is a real client. A text with no input
// number is passed on unchanged plus a CR, and a text that already ends in CR does not get a
// second one.
INSTANTIATE_TEST_SUITE_P(
    Texts, PJLinkRoute,
    testing::Values(RouteCase{".PJLINK_POWER_ON[1,3]", "%1POWR 1\r", {1, 3}},
                    RouteCase{".PJLINK_POWER_OFF", "%1POWR 0\r", {-1}},
                    RouteCase{".PJLINK_POWER_ON[]", "%1POWR 1\r", {-1}},
                    RouteCase{".PJLINK_POWER_ON[x]", "%1POWR 1\r", {-1}},
                    RouteCase{".PJLINK_INPUT_VIDEO=3", "%1INPT 23\r", {-1}},
                    RouteCase{".PJLINK_INPUT_VIDEO=3[2]", "%1INPT 23\r", {2}},
                    RouteCase{".PJLINK_INPUT_VIDEO=", ".PJLINK_INPUT_VIDEO=\r", {-1}},
                    RouteCase{".PJLINK_MUTE_AV", "%1AVMT 31\r", {-1}},
                    RouteCase{".PJLINK_MUTE_A", "%1AVMT 21\r", {-1}},
                    RouteCase{".PJLINK_UNMUTE_V", "%1AVMT 10\r", {-1}},
                    RouteCase{"%1AVMT 30[0]", "%1AVMT 30\r", {0}},
                    RouteCase{"%1POWR ?\r", "%1POWR ?\r", {-1}}));

}  // namespace
