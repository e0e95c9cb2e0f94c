// The OSC server: a message's arguments as a row's value text, the stream framings, the packet
// reader's refusals, and the server on loopback (replies, refused patterns, bundles due later
// and their queue's limits, subscriptions that expire).

#include "RemoteFixture.h"

#include "common/OSCMessage.h"
#include "remote/OSC_Arguments.h"
#include "remote/OSC_Framing.h"
#include "remote/OSC_Packet.h"
#include "remote/OSC_Server.h"
#include "playback/GlobalMedia_Manager_Types.h"
#include "remote/RemoteStatePublisher.h"

#include <QLocale>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>

#include <lo/lo.h>

#include <clocale>
#include <functional>
#include <string>

namespace {

using remotetest::Until;

// Takes the OSC code layer by layer: liblo messages built in memory become value text, go through
// the stream framings, are parsed back as packets and at last reach a running server over loopback
// sockets. TMessage owns one lo_message and serialises it, and Packet and Bundle build on that to
// give the later tests raw bytes. The server fixture supplies both of the server's clocks from its
// own fields, so a test moves time by assigning to a field and then calling Step or sending more.
// Replies come back through the Peer socket and are decoded with the same packet reader that has
// its own tests here.
struct TMessage {
  lo_message M = lo_message_new();
  ~TMessage() { lo_message_free(M); }
  QByteArray Bytes(const char* Address) const { return lvtest::OSCBytes(M, Address); }
};

// One argument list per case, built by Add.
struct TValueCase {
  const char* Name;
  // The row's dot-string. Its last character decides whether the row takes a value, and the whole
  // string decides which field, if any, is written as a time.
  const char* Dot;
  std::function<void(lo_message)> Add;
  TOSCValueKind Kind;
  // Compared only when Kind is Run; the refused and release cases leave it empty.
  const char* Text;
};

class OSCArguments : public testing::TestWithParam<TValueCase> {};

TEST_P(OSCArguments, BecomeTheRowsValueText) {
  const TValueCase& c = GetParam();
  TMessage m;
  c.Add(m.M);
  const QString dot = QString::fromLatin1(c.Dot);
  // A trailing '=' or ':' makes the arguments a value, so ".REC=" turns float 1 into text while
  // plain ".REC" reads it as a button press. The last argument names the field that holds a time:
  // for the PlayPos row the int 2 stays "2" and only the second field, 0.25 s, becomes
  // "0:00:00.250".
  const TOSCValue v = OSCArgumentsToValue(m.M, dot.endsWith(u'=') || dot.endsWith(u':'), OSCTimeFieldOfRow(dot));
  EXPECT_EQ(v.Kind, c.Kind) << v.Error.toStdString();
  if (c.Kind == TOSCValueKind::Run) EXPECT_EQ(v.Text.toStdString(), c.Text);
  if (c.Kind == TOSCValueKind::Refused) EXPECT_FALSE(v.Error.isEmpty());
}

const unsigned char kBlob[] = {1, 2, 3};
const uint8_t kMidi[4] = {0x90, 60, 100, 0};

// Value rows join their fields with ';', while rows without '=' or ':' are buttons: nothing, 1 or
// true presses, 0 or false releases, and a string or a second argument is refused. The Name of a
// case becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, OSCArguments,
    testing::Values(
        TValueCase{"Int32", ".REC=", [](lo_message m) { lo_message_add_int32(m, -42); }, TOSCValueKind::Run,
                   "-42"},
        TValueCase{"Int64", ".REC=", [](lo_message m) { lo_message_add_int64(m, 1LL << 40); },
                   TOSCValueKind::Run, "1099511627776"},
        TValueCase{"FloatShortest", ".REC=", [](lo_message m) { lo_message_add_float(m, 0.1f); },
                   TOSCValueKind::Run, "0.1"},
        TValueCase{"DoubleShortest", ".REC=", [](lo_message m) { lo_message_add_double(m, 2.5e-7); },
                   TOSCValueKind::Run, "2.5e-07"},
        TValueCase{"StringAndSymbol", ".REC=",
                   [](lo_message m) { lo_message_add_string(m, "a b"), lo_message_add_symbol(m, "sym"); },
                   TOSCValueKind::Run, "a b;sym"},
        TValueCase{"TrueFalseNilInfinitum", ".REC=",
                   [](lo_message m) {
                     // Nil and Infinitum add no field, not even an empty one: true, nil, false,
                     // infinitum gives "1;0" and not "1;;0;".
                     lo_message_add_true(m), lo_message_add_nil(m), lo_message_add_false(m),
                         lo_message_add_infinitum(m);
                   },
                   TOSCValueKind::Run, "1;0"},
        TValueCase{"SeveralInOrder", ".REC:",
                   [](lo_message m) {
                     // The comma operator runs its operands from left to right, so the arguments
                     // are added in the order written.
                     lo_message_add_int32(m, 3), lo_message_add_float(m, 1.5f), lo_message_add_string(m, "x");
                   },
                   TOSCValueKind::Run, "3;1.5;x"},
        TValueCase{"SecondsOfATimeRow", ".GOTO_TIME=", [](lo_message m) { lo_message_add_float(m, 12.5f); },
                   TOSCValueKind::Run, "0:00:12.500"},
        TValueCase{"IntSecondsOfATimeRow", ".GOTO_TIME=", [](lo_message m) { lo_message_add_int32(m, 3725); },
                   TOSCValueKind::Run, "1:02:05.000"},
        TValueCase{"TimeTextTakenAsSent", ".GOTO_TIME=",
                   [](lo_message m) { lo_message_add_string(m, "1:00"); }, TOSCValueKind::Run, "1:00"},
        TValueCase{"TimeIsTheSecondFieldOfAPosition", ".IA_LivePlayer_PlayPos=",
                   [](lo_message m) { lo_message_add_int32(m, 2), lo_message_add_double(m, 0.25); },
                   TOSCValueKind::Run, "2;0:00:00.250"},
        TValueCase{"LineBreakRefused", ".REC=", [](lo_message m) { lo_message_add_string(m, "a\r\n.QUIT"); },
                   TOSCValueKind::Refused, ""},
        TValueCase{"BlobRefused", ".REC=",
                   [](lo_message m) {
                     lo_blob b = lo_blob_new(sizeof kBlob, kBlob);
                     lo_message_add_blob(m, b);
                     // The message holds its own copy of the data by now, so the blob is still the
                     // lambda's to free.
                     lo_blob_free(b);
                   },
                   TOSCValueKind::Refused, ""},
        TValueCase{"MidiRefused",
                   ".REC=", [](lo_message m) { lo_message_add_midi(m, const_cast<uint8_t*>(kMidi)); },
                   TOSCValueKind::Refused, ""},
        TValueCase{"CharRefused", ".REC=", [](lo_message m) { lo_message_add_char(m, 'x'); },
                   TOSCValueKind::Refused, ""},
        TValueCase{"NaNRefused", ".REC=", [](lo_message m) { lo_message_add_float(m, NAN); },
                   TOSCValueKind::Refused, ""},
        TValueCase{"ButtonWithoutArgument", ".REC", [](lo_message) {}, TOSCValueKind::Run, ""},
        TValueCase{"ButtonPressOne", ".REC", [](lo_message m) { lo_message_add_float(m, 1.0f); },
                   TOSCValueKind::Run, ""},
        TValueCase{"ButtonPressTrue", ".REC", [](lo_message m) { lo_message_add_true(m); },
                   TOSCValueKind::Run, ""},
        TValueCase{"ButtonReleaseZero", ".REC", [](lo_message m) { lo_message_add_int32(m, 0); },
                   TOSCValueKind::Release, ""},
        TValueCase{"ButtonReleaseFalse", ".REC", [](lo_message m) { lo_message_add_false(m); },
                   TOSCValueKind::Release, ""},
        TValueCase{"ButtonStringRefused", ".REC", [](lo_message m) { lo_message_add_string(m, "1"); },
                   TOSCValueKind::Refused, ""},
        TValueCase{"ButtonTwoArgumentsRefused", ".REC",
                   [](lo_message m) { lo_message_add_int32(m, 1), lo_message_add_int32(m, 1); },
                   TOSCValueKind::Refused, ""}),
    [](const testing::TestParamInfo<TValueCase>& i) { return std::string(i.param.Name); });

// Number formatting can follow either the C locale or Qt's default locale, so both are switched. A
// German one would turn 1.25 into "1,25", which no longer reads as the same number in a command.
TEST(OSCArgumentsLocale, NumbersKeepThePointUnderACommaLocale) {
  // Kept as a string because a later setlocale call may overwrite the buffer that this one
  // returns.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const QLocale qtBefore;
  QLocale::setDefault(QLocale(QLocale::German));
  // Null when the system lacks this locale. The C locale then stays as it was, and the test checks
  // the Qt half before it reports itself as skipped.
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  TMessage m;
  lo_message_add_float(m.M, 1.25f);
  lo_message_add_double(m.M, -0.5);
  // A field index of -1 means that no field is a time.
  const TOSCValue v = OSCArgumentsToValue(m.M, true, -1);
  // Both locales belong to the whole process, so they are put back before anything is checked;
  // otherwise later tests would run under the German ones.
  std::setlocale(LC_ALL, before.c_str());
  QLocale::setDefault(qtBefore);
  EXPECT_EQ(v.Text, QStringLiteral("1.25;-0.5"));
  if (!german) GTEST_SKIP() << "no de_DE.UTF-8 C locale here; the Qt locale part ran";
}

// ---- framing ----

QByteArray Packet(const char* Address, const char* Text) {
  TMessage m;
  lo_message_add_string(m.M, Text);
  return m.Bytes(Address);
}

// Each framing carries a good packet, one that is too large and another good one. The second good
// packet shows that the reader finds the next frame after skipping.
TEST(OSCFraming, BothFramingsReadBackAcrossChunksAndAnOversizedFrameIsSkipped) {
  // 0xC0 and 0xDB inside the packet exercise SLIP's escapes.
  const QByteArray a = Packet("/lumaviso/REC", "\xC0\xDB");
  const QByteArray b = Packet("/lumaviso/REC", "second");
  for (const TOSCFraming framing : {TOSCFraming::Slip, TOSCFraming::LengthPrefix}) {
    QByteArray oversized = OSCFramed(framing, QByteArray(MaxOSCPacketBytes + 8, '/'));
    const QByteArray stream = OSCFramed(framing, a) + oversized + OSCFramed(framing, b);
    TOSCStreamReader reader;
    std::vector<QByteArray> packets;
    QStringList dropped;
    // A chunk of 7 bytes is shorter than each of the three frames, so the reader has to keep a
    // partly read frame between calls. At the end of the stream mid() returns whatever is left.
    for (qsizetype at = 0; at < stream.size(); at += 7) reader.Feed(stream.mid(at, 7), packets, dropped);
    EXPECT_EQ(reader.Framing(), framing);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0], a);
    EXPECT_EQ(packets[1], b);
    // The oversized frame arrives over many chunks but must be reported once.
    EXPECT_EQ(dropped.size(), 1);
  }
}

TEST(OSCFraming, TheFirstByteChoosesTheFraming) {
  // '/' opens a message and '#' a bundle, so either one means SLIP without a leading END byte, and
  // 0xC0 is that END byte. A zero is the high byte of a big-endian length below 2^24.
  for (const auto& [first, framing] :
       {std::pair{'/', TOSCFraming::Slip}, std::pair{'#', TOSCFraming::Slip},
        std::pair{char(0xC0), TOSCFraming::Slip}, std::pair{'\0', TOSCFraming::LengthPrefix}}) {
    TOSCStreamReader reader;
    std::vector<QByteArray> packets;
    QStringList dropped;
    reader.Feed(QByteArray(1, first), packets, dropped);
    EXPECT_EQ(reader.Framing(), framing) << int(first);
  }
}

// ---- the packet reader ----

QByteArray Bundle(uint32_t Sec, uint32_t Frac, const QList<QByteArray>& Elements) {
  // The length of 8 takes in the literal's terminating null, which pads "#bundle" to the multiple
  // of four that OSC asks for.
  QByteArray out("#bundle", 8);
  // OSC numbers are big-endian, and char() keeps the low eight bits of each shift, so 5 is written
  // as 00 00 00 05.
  for (const uint32_t v : {Sec, Frac}) out += char(v >> 24), out += char(v >> 16), out += char(v >> 8), out += char(v);
  for (const QByteArray& e : Elements) {
    // Each element is preceded by its size in bytes. Nothing is padded here, so elements must
    // already be whole packets with a size divisible by four.
    const auto n = uint32_t(e.size());
    out += char(n >> 24), out += char(n >> 16), out += char(n >> 8), out += char(n);
    out += e;
  }
  return out;
}

TEST(OSCPacket, MalformedPacketsReadNothing) {
  const QByteArray good = Packet("/lumaviso/REC", "abc");
  QByteArray unfilled = good;
  unfilled.chop(4);  // the type tag names a string the data no longer holds
  // The explicit length keeps the embedded nulls; without it the array would end after "/a".
  QByteArray unpadded("/a\0\0,s\0\0abcd", 12);  // "abcd" without its terminating padding
  QByteArray longElement = Bundle(0, 1, {good});
  // Index 19 is the low byte of the element's size: bytes 0 to 7 are "#bundle", 8 to 15 the time
  // tag and 16 to 19 the size. The packet has 24 bytes, so the size now claims 32.
  longElement[19] = char(longElement[19] + 8);  // the element claims more than the packet has
  QByteArray deep = good;
  // Counting from 0 up to and including MaxOSCBundleDepth + 1 wraps the message MaxOSCBundleDepth
  // + 2 times.
  for (int i = 0; i <= MaxOSCBundleDepth + 1; ++i) deep = Bundle(0, 1, {deep});
  // The first case breaks off inside the address, "xyz" has no leading '/', and the last case ends
  // a bundle in the middle of its time tag.
  const QByteArray cases[] = {good.left(6), unfilled, unpadded, longElement, deep, QByteArray("xyz\0", 4),
                              Bundle(0, 1, {}).left(12)};
  for (const QByteArray& c : cases) {
    std::vector<TOSCTimedMessage> out;
    QString error;
    EXPECT_FALSE(ReadOSCPacket(c.constData(), size_t(c.size()), out, error)) << c.toHex().toStdString();
    // A refused packet must leave no message behind, or a caller could run the part that was
    // readable before the error.
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(error.isEmpty());
  }
}

TEST(OSCPacket, NestedBundlesKeepOrderAndTheirOwnTimeTags) {
  const QByteArray inner = Bundle(7, 0, {Packet("/b", "2")});
  // The reader flattens elements in the order they are written, not by time: /b comes out before
  // /c although its tag, 7, is later than the 5 that /c takes from the outer bundle.
  const QByteArray outer = Bundle(5, 0, {Packet("/a", "1"), inner, Bundle(0, 1, {Packet("/c", "3")})});
  std::vector<TOSCTimedMessage> out;
  QString error;
  ASSERT_TRUE(ReadOSCPacket(outer.constData(), size_t(outer.size()), out, error)) << error.toStdString();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].Address, "/a");
  EXPECT_EQ(out[0].Due.sec, 5u);
  EXPECT_EQ(out[1].Address, "/b");
  EXPECT_EQ(out[1].Due.sec, 7u);
  EXPECT_EQ(out[2].Due.sec, 5u);  // "immediately" inside a bundle: with the bundle
}

// ---- the server on loopback ----

// The show as the channels read it, set by the test.
struct TFakeShow : IWebRemoteShowState {
  TWebShowValues V;
  TWebShowValues Values() override { return V; }
};

class OSCServer : public remotetest::RemoteFixture {
 protected:
  void SetUp() override {
    RemoteFixture::SetUp();
    Show.V.Status = msStopped;
    Publisher.SetShowState(&Show);
    S = std::make_unique<TOSCServer>();
    S->SetManager(M.get());
    S->SetPublisher(&Publisher);
    // The lambdas read the fields at the moment of the call, so assigning to Clock or Wall is
    // enough to move the server's time.
    S->SetClock([this] { return Clock; });
    S->SetWallClock([this] { return Wall; });
    S->OnLogLine = [this](const QString& l) { Log << l; };
    Settings.Enabled = true;
    // The system picks the ports, so test runs at the same time do not collide. The real numbers
    // come from UDPBoundPort and TCPBoundPort.
    Settings.UDPPort = Settings.TCPPort = OSCAnyFreePort;
    Settings.OSCQueryPort = 0;
    Settings.BindAddress = QStringLiteral("127.0.0.1");
    S->Apply(Settings);
    ASSERT_TRUE(S->UDPListening());
    ASSERT_TRUE(Peer.bind(QHostAddress::LocalHost, 0));
  }
  void TearDown() override {
    // The server holds raw pointers to the manager and the publisher, so it goes before the base
    // fixture takes its own parts down.
    S.reset();
    RemoteFixture::TearDown();
  }
  void SendUDP(const QByteArray& Bytes) { Peer.writeDatagram(Bytes, QHostAddress::LocalHost, S->UDPBoundPort()); }
  // The next datagram's address and string arguments.
  QStringList Receive() {
    // An empty list means that no datagram came in time.
    if (!Until([&] { return Peer.hasPendingDatagrams(); })) return {};
    QByteArray d(int(Peer.pendingDatagramSize()), Qt::Uninitialized);
    Peer.readDatagram(d.data(), d.size());
    std::vector<TOSCTimedMessage> out;
    QString error;
    // The "?" tells a datagram that is not exactly one readable message from a wait that ran out.
    if (!ReadOSCPacket(d.constData(), size_t(d.size()), out, error) || out.size() != 1) return {QStringLiteral("?")};
    QStringList r{QString::fromUtf8(out[0].Address)};
    const char* t = lo_message_get_types(out[0].Get());
    // The type string runs parallel to the argument array, so a tag's index is also its value's
    // index. Arguments of other types are left out of the result.
    for (int i = 0; t[i]; ++i)
      if (t[i] == 's') r << QString::fromUtf8(OSCArgText(lo_message_get_argv(out[0].Get())[i]));
    return r;
  }
  bool LogHas(const QString& Part) const {
    for (const QString& l : Log)
      if (l.contains(Part)) return true;
    return false;
  }
  lo_timetag At(double SecondsFromWall) const {
    lo_timetag t = Wall;
    // The fraction of a time tag counts units of 2^-32 s. It is turned into seconds so that the
    // offset can be added and whole seconds carried into sec: a fraction of one half plus 0.75
    // gives 1.25, which adds 1 to sec and leaves 0.25.
    const double frac = double(t.frac) / 4294967296.0 + SecondsFromWall;
    t.sec += uint32_t(std::floor(frac));
    t.frac = uint32_t((frac - std::floor(frac)) * 4294967296.0);
    return t;
  }

  TFakeShow Show;
  TRemoteStatePublisher Publisher;
  TOSCServerSettings Settings;
  std::unique_ptr<TOSCServer> S;
  QUdpSocket Peer;
  QStringList Log;
  // In milliseconds. It drives the message rate and the life of subscriptions, while Wall alone
  // decides when a bundle is due.
  int64_t Clock = 1'000'000;
  lo_timetag Wall{4'000'000'000u, 0};
};

TEST_F(OSCServer, AMessageRunsItsRowAndTheSenderGetsTheReply) {
  SendUDP(Packet("/lumaviso/REC", "ignored"));  // a row without a value: a string is refused
  TMessage press;
  SendUDP(press.Bytes("/lumaviso/REC"));
  // The first datagram to come back belongs to the press, so the refused string before it got no
  // reply and shows only in the log.
  EXPECT_EQ(Receive(), (QStringList{"/lumaviso/reply", "/lumaviso/REC", "OK"}));
  EXPECT_EQ(Ran, QStringList{QStringLiteral(".REC")});
  SendUDP(press.Bytes("/lumaviso/NO_SUCH_ROW"));
  EXPECT_EQ(Receive(), (QStringList{"/lumaviso/reply", "/lumaviso/NO_SUCH_ROW", "unknown"}));
  EXPECT_TRUE(LogHas(QStringLiteral("Refused 127.0.0.1: /lumaviso/REC: argument of type 's'")));
}

TEST_F(OSCServer, OverTCPTheReplyComesFramedAsTheConnectionCame) {
  ASSERT_TRUE(S->TCPListening());
  TMessage press;
  // A new connection for each framing, because the server answers in the framing the connection
  // began with.
  for (const TOSCFraming framing : {TOSCFraming::LengthPrefix, TOSCFraming::Slip}) {
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, S->TCPBoundPort());
    ASSERT_TRUE(peer.waitForConnected(5000));
    peer.write(OSCFramed(framing, press.Bytes("/lumaviso/REC")));
    TOSCStreamReader reader;
    std::vector<QByteArray> replies;
    QStringList dropped;
    ASSERT_TRUE(Until([&] {
      // A reply may arrive in pieces, so each poll feeds whatever has come and the reader puts it
      // together.
      reader.Feed(peer.readAll(), replies, dropped);
      return !replies.empty();
    }));
    EXPECT_EQ(reader.Framing(), framing);
    EXPECT_EQ(replies[0], OSCMessageBytes("/lumaviso/reply", {"/lumaviso/REC", "OK"}));
  }
  EXPECT_EQ(Ran.size(), 2);
}

TEST_F(OSCServer, APeerOutsideAllowedPeersRunsNothingAndIsLoggedOnce) {
  Settings.AllowedPeers = QStringLiteral("10.1.2.3");
  S->Apply(Settings);
  TMessage press;
  SendUDP(press.Bytes("/lumaviso/REC"));
  SendUDP(press.Bytes("/lumaviso/REC"));
  ASSERT_TRUE(Until([&] { return LogHas(QStringLiteral("Refused 127.0.0.1: not an allowed peer")); }));
  QTcpSocket tcp;
  tcp.connectToHost(QHostAddress::LocalHost, S->TCPBoundPort());
  // The result is not checked: the server may close the connection at any moment, and the test
  // waits for that just below.
  tcp.waitForConnected(5000);
  tcp.write(OSCFramed(TOSCFraming::Slip, press.Bytes("/lumaviso/REC")));
  EXPECT_TRUE(Until([&] { return tcp.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_TRUE(Ran.isEmpty());
  // Three attempts, two by UDP and one by TCP, share a single log line.
  EXPECT_EQ(Log.filter(QStringLiteral("not an allowed peer")).size(), 1);
}

TEST_F(OSCServer, PatternsAndLineBreaksRunNothingAndOnlyTheCommandAddressSplits) {
  TMessage press;
  // As OSC patterns all four would match /lumaviso/REC, so a server that expanded patterns would
  // run the row.
  for (const char* a : {"/lumaviso/RE?", "/lumaviso/*", "/lumaviso/[R]EC", "/lumaviso/{REC}"}) SendUDP(press.Bytes(a));
  SendUDP(Packet("/lumaviso/command", ".REC1\r\n.REC2"));
  SendUDP(Packet("/lumaviso/command", ".REC3  .REC4"));  // two blanks part commands
  // This is the first reply to arrive, so neither the patterns nor the text with a line break was
  // answered.
  EXPECT_EQ(Receive(), (QStringList{"/lumaviso/reply", "/lumaviso/command", "OK"}));
  EXPECT_EQ(Ran, (QStringList{QStringLiteral(".REC3"), QStringLiteral(".REC4")}));
  EXPECT_TRUE(LogHas(QStringLiteral("address pattern [/lumaviso/RE?]")));
}

TEST_F(OSCServer, BundlesRunAtTheirTimeAndTheQueueKeepsItsLimits) {
  TMessage press;
  const QByteArray rec = press.Bytes("/lumaviso/REC");
  // HandlePacket is called directly with an empty peer, so no socket is involved and the result
  // can be checked at once.
  S->HandlePacket(Bundle(At(-5).sec, At(-5).frac, {rec}), {});  // past: at once
  EXPECT_EQ(Ran.size(), 1);
  S->HandlePacket(Bundle(At(2).sec, At(2).frac, {rec, rec}), {});
  S->Step();
  EXPECT_EQ(Ran.size(), 1);
  // At still counts from the old Wall here, so the clock lands exactly on the bundle's time tag;
  // equal already counts as due, and both messages run.
  Wall = At(2);
  S->Step();
  EXPECT_EQ(Ran.size(), 3);

  S->HandlePacket(Bundle(At(25 * 3600).sec, 0, {rec}), {});  // beyond 24 h
  EXPECT_EQ(S->WaitingBundles(), 0);
  for (int i = 0; i < MaxOSCWaitingBundles + 1; ++i) {
    Clock += 1000;  // keep under the message rate
    // The loop index serves as the fraction, which gives each bundle its own time within the same
    // second.
    S->HandlePacket(Bundle(At(60).sec, uint32_t(i), {rec}), {});
  }
  EXPECT_EQ(S->WaitingBundles(), MaxOSCWaitingBundles);
  EXPECT_TRUE(LogHas(QStringLiteral("more than 1000 bundles waiting")));
  Settings.Enabled = false;
  S->Apply(Settings);
  EXPECT_EQ(S->WaitingBundles(), 0);
  EXPECT_TRUE(LogHas(QStringLiteral("Dropped 1000 waiting bundle(s): OSC is turned off")));

  // A sender the peers rule stops allowing loses what it left waiting.
  Settings.Enabled = true;
  S->Apply(Settings);
  // The bundle must carry its sender's address, because the changed peers rule is matched against
  // it.
  TOSCServer::TPeer local;
  local.Address = QHostAddress::LocalHost;
  Clock += 1000;
  S->HandlePacket(Bundle(At(60).sec, 0, {rec}), local);
  EXPECT_EQ(S->WaitingBundles(), 1);
  Settings.AllowedPeers = QStringLiteral("10.1.2.3");
  S->Apply(Settings);
  EXPECT_EQ(S->WaitingBundles(), 0);
  EXPECT_TRUE(LogHas(QStringLiteral("Dropped 1 waiting bundle(s): their sender is no longer an allowed peer")));
  // This passes the time of the dropped bundles, which was 60 s ahead. The count staying at 3
  // shows that they are really gone and not just uncounted.
  Wall = At(120);
  S->Step();
  EXPECT_EQ(Ran.size(), 3);
}

TEST_F(OSCServer, ABundleOverTheRateRunsNoneOfItsMessages) {
  TMessage press;
  const QByteArray rec = press.Bytes("/lumaviso/REC");
  // One message below the limit, so there is room for exactly one more in this second.
  QList<QByteArray> many(MaxOSCPeerMessagesPerSecond - 1, rec);
  S->HandlePacket(Bundle(0, 1, many), {});
  // Counting message by message would let the first of the two run. The bundle is judged as a
  // whole instead, so neither does.
  S->HandlePacket(Bundle(0, 1, {rec, rec}), {});  // one over
  EXPECT_EQ(Ran.size(), MaxOSCPeerMessagesPerSecond - 1);
  // A full second later the rate allows messages again.
  Clock += 1000;
  S->HandlePacket(rec, {});
  EXPECT_EQ(Ran.size(), MaxOSCPeerMessagesPerSecond);
}

TEST_F(OSCServer, ASubscriberGetsEachChangeAtTheNamedPortUntilItUnsubscribes) {
  QUdpSocket listener;  // another socket of the controller, as a port named in the subscription
  ASSERT_TRUE(listener.bind(QHostAddress::LocalHost, 0));
  Publisher.Cycle();  // the values the channels start from
  TMessage sub;
  lo_message_add_string(sub.M, "PlaybackStatus");
  // The port sends the values to the listener, while the reply to the subscription itself still
  // goes to Peer, the socket that asked.
  lo_message_add_int32(sub.M, listener.localPort());
  SendUDP(sub.Bytes("/lumaviso/subscribe"));
  EXPECT_EQ(Receive(), (QStringList{"/lumaviso/reply", "/lumaviso/subscribe", "OK"}));
  // The current value comes right after the subscription, before anything has changed.
  ASSERT_TRUE(Until([&] { return listener.hasPendingDatagrams(); }));
  EXPECT_EQ(listener.receiveDatagram().data(), OSCMessageBytes("/lumaviso/PlaybackStatus", {"Stopped"}));
  Show.V.Status = msPlaying;
  Publisher.Cycle();
  ASSERT_TRUE(Until([&] { return listener.hasPendingDatagrams(); }));
  EXPECT_EQ(listener.receiveDatagram().data(), OSCMessageBytes("/lumaviso/PlaybackStatus", {"Playing"}));

  // The same arguments, port included, name the subscription that is to end.
  SendUDP(sub.Bytes("/lumaviso/unsubscribe"));
  EXPECT_EQ(Receive(), (QStringList{"/lumaviso/reply", "/lumaviso/unsubscribe", "OK"}));
  EXPECT_EQ(S->Subscriptions(), 0);
  Show.V.Status = msPaused;
  Publisher.Cycle();
  EXPECT_FALSE(listener.hasPendingDatagrams());  // a loopback datagram is in the queue once sent
}

TEST_F(OSCServer, ASubscriptionSendsAtOnceAndEndsUnlessRenewed) {
  SendUDP(Packet("/lumaviso/subscribe", "PlaybackStatus"));
  EXPECT_EQ(Receive(), (QStringList{"/lumaviso/reply", "/lumaviso/subscribe", "OK"}));
  // No port was named, so the value goes to the sending socket, behind the reply.
  const QStringList first = Receive();
  ASSERT_EQ(first.size(), 2);
  EXPECT_EQ(first[0], QStringLiteral("/lumaviso/PlaybackStatus"));
  EXPECT_EQ(S->Subscriptions(), 1);
  Clock += OSCSubscriptionLifeMS - 1000;
  SendUDP(Packet("/lumaviso/subscribe", "PlaybackStatus"));  // renewed
  // Clock must not move before the server has handled the renewal, or the new life would start
  // from the later time. The second log line shows that it has.
  ASSERT_TRUE(Until([&] { return Log.filter(QStringLiteral("subscribe PlaybackStatus (OK)")).size() == 2; }));
  Clock += 2000;
  // The clock now stands 1000 ms past the life of the first subscription, so only the renewal
  // keeps it.
  S->Step();
  EXPECT_EQ(S->Subscriptions(), 1);
  Clock += OSCSubscriptionLifeMS;
  S->Step();
  EXPECT_EQ(S->Subscriptions(), 0);
  SendUDP(Packet("/lumaviso/subscribe", "NoSuchChannel"));
  ASSERT_TRUE(Until([&] { return Log.filter(QStringLiteral("NoSuchChannel (unknown)")).size() == 1; }));
  EXPECT_EQ(S->Subscriptions(), 0);
}

}  // namespace
