// The web remote's texts: the envelope, the files a request may reach, the speed format, the
// origins an upgrade may come from, the log as text, and the composed control-state and
// web-command texts with project values escaped once.

#include "common/TestEnv.h"
#include "core/Global_StartupManager_State.h"
#include "remote/WebRemoteServer.h"
#include "remote/WebRemoteTexts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <optional>

namespace {

// Text that is no JSON-RPC call, whether plain, broken or other JSON, comes back whole as a Text
// message. For the rest the method picks the kind, and a method without a special meaning, such as
// "go", gives Rpc with its params as the message.
TEST(WebRemoteTexts, EnvelopeIsReadByItsMethod) {
  const struct {
    const char* Received;
    TWebMessageKind Kind;
    const char* Channel;
    const char* Message;
  } cases[] = {
      {".START", TWebMessageKind::Text, "", ".START"},
      {R"({"jsonrpc":"2.0","method":"sgc@message","params":{"message":".STOP"}})", TWebMessageKind::Text, "", ".STOP"},
      {R"({"jsonrpc":"2.0","method":"sgc@subscribe","params":{"channel":"cpu"}})", TWebMessageKind::Subscribe, "cpu", ""},
      {R"({"jsonrpc":"2.0","method":"sgc@unsubscribe","params":{"channel":"fps"}})", TWebMessageKind::Unsubscribe, "fps", ""},
      {R"({"jsonrpc":"2.0","method":"sgc@publish","params":{"channel":"x","message":"m"}})", TWebMessageKind::Publish, "x", "m"},
      {R"({"jsonrpc":"2.0","method":"sgc@broadcast","params":{"message":"all"}})", TWebMessageKind::Broadcast, "", "all"},
      {R"({"jsonrpc":"2.0","method":"go","params":".REC","id":3})", TWebMessageKind::Rpc, "", ".REC"},
      {R"({"not":"rpc"})", TWebMessageKind::Text, "", R"({"not":"rpc"})"},
      {R"({"jsonrpc":"2.0", "method":"sgc@message", "params":{"message":".START"}})", TWebMessageKind::Text, "", ".START"},
      {"{broken", TWebMessageKind::Text, "", "{broken"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Received);
    const TWebMessage m = ParseWebMessage(QString::fromUtf8(k.Received));
    EXPECT_EQ(m.Kind, k.Kind);
    EXPECT_EQ(m.Channel, QString::fromUtf8(k.Channel));
    EXPECT_EQ(m.Message, QString::fromUtf8(k.Message));
  }
  // The id of a call travels beside the message, so a reply can be matched to it.
  EXPECT_EQ(ParseWebMessage(QStringLiteral(R"({"jsonrpc":"2.0","method":"go","params":".REC","id":3})")).Id.toInt(), 3);
  // The wrapped text as an old page sends it, closing quote and braces behind the command.
  EXPECT_EQ(UnwrapMessagePrefix(QStringLiteral(R"({"jsonrpc":"2.0", "method":"sgc@message", "params":{"message":".START"}})")),
            QStringLiteral(".START"));
  // Text without the wrapper passes through unchanged.
  EXPECT_EQ(UnwrapMessagePrefix(QStringLiteral(".START")), QStringLiteral(".START"));
}

TEST(WebRemoteTexts, RequestPathsStayInsideThePageFolder) {
  const QString root = lvtest::NewTempDir(QStringLiteral("webfiles"));
  // The page folder lies one level below the root, so out.txt is a real file that "/../out.txt"
  // would reach if the path were followed.
  const QString pages = root + QStringLiteral("/pages");
  QDir().mkpath(pages + QStringLiteral("/sub"));
  // The files stay empty, since only their existence matters to the lookup.
  for (const QString& f : {pages + QStringLiteral("/a.js"), pages + QStringLiteral("/sub/b.png"), root + QStringLiteral("/out.txt")}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // By its path the link lies inside the page folder, but its target lies outside, so a check of
  // the path text alone would let it through.
  QFile::link(root + QStringLiteral("/out.txt"), pages + QStringLiteral("/link.txt"));
  // The same for a folder: "/up/out.txt" has no ".." in it and still leads out of the page folder.
  QFile::link(root, pages + QStringLiteral("/up"));
  // Percent codes are decoded and backslashes count as slashes, so "/sub%2fb.png" finds sub/b.png
  // and "/..%5cout.txt" is refused like "/../out.txt". A folder, the bare "/", a path with a NUL
  // and a missing file all give an empty result.
  const struct {
    const char* Path;
    bool Found;
  } cases[] = {{"/a.js", true},          {"/sub/b.png", true},        {"/sub%2fb.png", true},   {"\\sub\\b.png", true},
               {"/../out.txt", false},   {"/%2e%2e/out.txt", false},  {"/%252e%252e/out.txt", false},
               {"/..%5cout.txt", false}, {"/link.txt", false},        {"/up/out.txt", false},   {"/sub", false},
               {"/", false},             {"/a.js%00.png", false},     {"/missing", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Path);
    EXPECT_EQ(!ResolveWebFile(pages, QString::fromUtf8(k.Path)).isEmpty(), k.Found);
  }
  // Without a page folder nothing is found, rather than a path being taken from the file system's
  // root.
  EXPECT_TRUE(ResolveWebFile(QString(), QStringLiteral("/a.js")).isEmpty());
}

TEST(WebRemoteTexts, ContentTypesAndNumbers) {
  EXPECT_EQ(WebContentTypeOf(QStringLiteral("x/a.css")), QStringLiteral("text/css"));
  EXPECT_EQ(WebContentTypeOf(QStringLiteral("x/a.wav")), QStringLiteral("audio/wave"));
  // The extension is compared with case, so "HTML" has no type here.
  EXPECT_EQ(WebContentTypeOf(QStringLiteral("x/Index.HTML")), QString());
  // The dot belongs to the folder name, so the file counts as having no extension.
  EXPECT_EQ(WebContentTypeOf(QStringLiteral("x.d/noext")), QString());
  const struct {
    // The text is the sign, two zeros and the number with four decimals. It is not padded to a
    // fixed width: 1 gives "001.0000", but 12.25 gives "0012.2500", one character longer.
    double Rate;
    const char* Text;
  } rates[] = {{1, "001.0000"}, {0.5, "000.5000"}, {-0.5, "-000.5000"}, {4, "004.0000"}, {0.1, "000.1000"}, {12.25, "0012.2500"}};
  for (const auto& r : rates) EXPECT_EQ(WebRateText(r.Rate), QString::fromLatin1(r.Text)) << r.Rate;
}

TEST(WebRemoteTexts, PasswordIsTakenFromBasicOrQuery) {
  // The password starts behind the first colon and may hold more of them: "u:p:w" gives "p:w".
  const QString basic = QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("u:p:w").toBase64());
  EXPECT_EQ(WebGivenPassword(basic, QStringLiteral("/")), QStringLiteral("p:w"));
  // The query value is percent-decoded, so %20 becomes a space.
  EXPECT_EQ(WebGivenPassword(QString(), QStringLiteral("/x?password=a%20b")), QStringLiteral("a b"));
  EXPECT_EQ(WebGivenPassword(QStringLiteral("Bearer x"), QStringLiteral("/")), QString());
}

TEST(WebRemoteTexts, ControlStatesAreEscapedComparedWithoutCaseAndNamed) {
  // This flag is global and other tests change it, so it is set here to keep the result
  // independent of their order.
  ProgramNotRunning = false;
  TORVWebControlStates_Manager m;
  // Evaluate tells whether the text changed. The first call reports a change even for an empty
  // list, because the bare outer element replaces the initial text; the same list again does not.
  EXPECT_TRUE(m.Evaluate({}));
  EXPECT_EQ(m.ORVWebControlStates(), QStringLiteral("<ORVWebStateCommands_Dynamic></ORVWebStateCommands_Dynamic>"));
  EXPECT_FALSE(m.Evaluate({}));

  // Present, but with no ID, command or comment and with HasColor false, so it is left out of the
  // text although it has a colour string.
  TWebControlState empty{true, 1, {}, QStringLiteral("1FFFFFFF"), {}, {}, false};
  TWebControlState s{true, 2, QStringLiteral("Id1"), QStringLiteral("FF0000"), QStringLiteral(".START"),
                     QStringLiteral("say \"hi\"\r\n<script>x</script>"), true};
  EXPECT_TRUE(m.Evaluate({TWebControlState{}, empty, s}));
  // The object number counts written states only: the third entry is the first one written and
  // gets 0, while its Channel stays 2. The line break becomes one <br> that is itself not escaped,
  // unlike the markup in the comment.
  EXPECT_EQ(m.ORVWebControlStates(),
            QStringLiteral("<ORVWebStateCommands_Dynamic><ORVWebStateObject='0'><Channel='2'><ID='Id1'><Color='FF0000'>"
                           "<Command>.START</Command><Comment>say &quot;hi&quot;<br>&lt;script&gt;x&lt;/script&gt;"
                           "</Comment></ORVWebStateObject></ORVWebStateCommands_Dynamic>"));
  // The count covers all entries passed in, including the two that were not written.
  EXPECT_EQ(m.ORVWebControlStateCount(), 3);
  // Names are looked up by place in the list, not by the number in the text. An entry without text
  // and an index past the end, such as 7, both give an empty string.
  EXPECT_EQ(m.GetORVWebControlStateName(1), QString());
  EXPECT_TRUE(m.GetORVWebControlStateName(2).startsWith(QStringLiteral("<Channel='2'><ID='Id1'>")));
  EXPECT_EQ(m.GetORVWebControlStateName(7), QString());
  // Only the case of the ID differs now, which does not count as a change.
  s.ID = QStringLiteral("ID1");
  EXPECT_FALSE(m.Evaluate({TWebControlState{}, empty, s}));
}

TEST(WebRemoteTexts, WebCommandsTriggerNumberingAndEscaping) {
  ProgramNotRunning = false;
  // The manager works on this counter through a pointer, so it is declared first and outlives the
  // manager.
  std::atomic<int32_t> tag{0};
  TORVWebCommands_Manager m(&tag);
  // "[Triggered]" in the media type puts a TriggerStart command in front of the object's own "go".
  m.AddOrUpdateObjectByID(QStringLiteral("D[2]"), QStringLiteral("Video [Triggered]"), QStringLiteral("go"), QStringLiteral("o"));
  m.AddOrUpdateObjectByID(QStringLiteral("D[1]"), QStringLiteral("Image"), QString(), QStringLiteral("none"));
  // The markup arrives as its builder made it, escaped attributes included, never escaped again.
  m.AddOrUpdateCommandsForObjectByID(QStringLiteral("D[3]"),
                                     QStringLiteral("<Command Type='IA_Object_A'><Description='a&#39;b &amp; c'></Command>"),
                                     QStringLiteral("<i>"));
  // An object needs an ID; this one does not appear in the text.
  m.AddOrUpdateObjectByID(QString(), QStringLiteral("x"), QStringLiteral("y"), QString());
  // Four calls were made, but the counter stands at 3.
  EXPECT_EQ(tag.load(), 3);
  // D[1] has no commands and is missing, and the numbers close up behind it, so D[3] gets 1. D[3]
  // was created by its commands alone and has an empty MediaType. Its comment is escaped here,
  // while its command markup is passed on as it came.
  EXPECT_EQ(m.WebCommands(),
            QStringLiteral("<ORVWebCommands_Dynamic>"
                           "<ORVWebObject Nr='0'><ID='D[2]'><MediaType='Video [Triggered]'>"
                           "<Command Type='IA_Object_TriggerStart'></Command>go<Comment_Object='o'><Comment_IA=''></ORVWebObject>"
                           "<ORVWebObject Nr='1'><ID='D[3]'><MediaType=''>"
                           "<Command Type='IA_Object_A'><Description='a&#39;b &amp; c'></Command>"
                           "<Comment_Object=''><Comment_IA='&lt;i&gt;'></ORVWebObject>"
                           "</ORVWebCommands_Dynamic>"));
  EXPECT_TRUE(m.RemoveCommandByID(QStringLiteral("D[2]")));
  // The result tells whether the ID was found.
  EXPECT_FALSE(m.RemoveCommandByID(QStringLiteral("D[9]")));
  // While this flag is set, an added object is dropped and not kept for later. The flag is cleared
  // before the text is read, so D[5] is missing because of the add and not because of the read.
  ProgramNotRunning = true;
  m.AddOrUpdateObjectByID(QStringLiteral("D[5]"), QStringLiteral("x"), QStringLiteral("y"), QString());
  ProgramNotRunning = false;
  EXPECT_FALSE(m.WebCommands().contains(QStringLiteral("D[5]")));
}

TEST(WebRemoteTexts, OwnOriginsAreHttpOnTheServersPortForEachNameOfThisComputer) {
  // The list starts with localhost and the computer name in lower case, then follows the order of
  // the addresses. An IPv6 address loses its scope "%eth0" and gets brackets, and an IPv4 address
  // mapped into IPv6 is written as plain IPv4.
  const QStringList own = WebOwnOrigins({QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("10.1.2.3")),
                                         QHostAddress(QStringLiteral("fe80::1%eth0")), QHostAddress(QStringLiteral("::ffff:192.168.0.9"))},
                                        QStringLiteral("ShowPC"), 8080);
  EXPECT_EQ(own, QStringList({QStringLiteral("http://localhost:8080"), QStringLiteral("http://showpc:8080"),
                              QStringLiteral("http://127.0.0.1:8080"), QStringLiteral("http://10.1.2.3:8080"),
                              QStringLiteral("http://[fe80::1]:8080"), QStringLiteral("http://192.168.0.9:8080")}));
  // An empty computer name adds no entry.
  EXPECT_EQ(WebOwnOrigins({}, QString(), 80), QStringList{QStringLiteral("http://localhost")}) << "port 80 is not written";
}

TEST(WebRemoteTexts, OriginDecidesTheUpgrade) {
  // A page elsewhere must not drive the show; the Host header of the request is no witness.
  const QStringList own = WebOwnOrigins({QHostAddress(QStringLiteral("127.0.0.1"))}, QStringLiteral("showpc"), 8080);
  // Allowed origins are separated by white space; extra spaces and a closing slash do not matter.
  const QString allowed = QStringLiteral("  http://panel.example:9000   https://ops.example/ ");
  // A request without an Origin header is taken, but an empty one is refused. Otherwise the whole
  // origin must match, apart from case and a closing slash: https differs from http, a missing
  // port means 80 and not 8080, and a longer host that merely begins like an own origin fails. Two
  // origins in one value are refused even if the first is allowed.
  const struct {
    std::optional<QString> Origin;
    bool Taken;
  } cases[] = {
      {std::nullopt, true},
      {QStringLiteral("http://127.0.0.1:8080"), true},
      {QStringLiteral("HTTP://LocalHost:8080/"), true},
      {QStringLiteral("http://showpc:8080"), true},
      {QStringLiteral("http://panel.example:9000"), true},
      {QStringLiteral("https://ops.example"), true},
      {QStringLiteral(""), false},
      {QStringLiteral("null"), false},
      {QStringLiteral("http://evil.example"), false},
      {QStringLiteral("http://evil.example:8080"), false},
      {QStringLiteral("https://127.0.0.1:8080"), false},
      {QStringLiteral("http://127.0.0.1"), false},
      {QStringLiteral("http://127.0.0.1:8080.evil.example"), false},
      {QStringLiteral("http://panel.example:9000 http://evil.example"), false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Origin ? k.Origin->toStdString() : "(none)");
    EXPECT_EQ(WebOriginAllowed(k.Origin, own, allowed), k.Taken);
  }
  EXPECT_FALSE(WebOriginAllowed(QStringLiteral("http://panel.example:9000"), own, QString())) << "none allowed by default";
}

TEST(WebRemoteTexts, LogIsDecodedFromUtf16) {
  // Holds letters outside ASCII and one character that takes two UTF-16 units.
  const QString text = QStringLiteral("12:00:00 #1: Gr\u00FC\u00DFe \U0001F3B5\r\n12:00:01 #2: second\r\n");
  // size() counts UTF-16 units, two bytes each, not characters.
  const QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  EXPECT_EQ(WebLogText(bytes, false), text);
  // Read as 8-bit text, each ASCII character would bring a zero byte along.
  EXPECT_FALSE(WebLogText(bytes, false).contains(QChar(0)));
  EXPECT_EQ(WebLogText(bytes + QByteArray(1, 'x'), false), text) << "a trailing odd byte is dropped";
  // The file's end from inside the first line: the text starts with the next whole line.
  EXPECT_EQ(WebLogText(bytes.mid(10), true), QStringLiteral("12:00:01 #2: second\r\n"));
  EXPECT_EQ(WebLogText(QByteArray(), false), QString());
}

}  // namespace
