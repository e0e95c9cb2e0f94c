// The web remote window on loopback with a real transport: commands from WebSocket clients
// (ours and Python's), the answers it gives itself (the log as text), channels on a driven
// clock, file serving with its confinement, and the peer gate (allowed peers, origin of a
// browser page, password, size, log access).

#include "WebRemoteClient.h"
#include "common/TestEnv.h"
#include "core/Form_Info_LogFile.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "playback/GlobalMedia_Fakes.h"
#include "remote/Form_ORV_HTTP_Server.h"
#include "remote/RemoteStatePublisher.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>

#include <functional>
#include <memory>

using namespace gmmtest;
using namespace webtest;

namespace {

// Runs the web remote window against real HTTP and WebSocket clients on loopback. Tests write
// their settings first, then call Start, whose two idle steps load them and start the server on a
// port chosen by the system. After that nothing moves by itself: Step pumps the client, Qt's
// events, the window on the driven clock Now, and the manager that executes commands. Until
// repeats Step while a condition is open, so a client whose answers matter has to be passed along.
// Take removes the published texts from a client, so a test can tell new ones from old.
const QString kSection = QStringLiteral("HTTP Server");

// Creates missing parent folders. The ASSERT needs a void function and leaves just this helper, so
// the test itself goes on, marked as failed.
void WriteFile(const QString& Path, const QByteArray& Data) {
  QDir().mkpath(QFileInfo(Path).absolutePath());
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Data);
}

// The channel and message of a published text, or empty.
std::pair<QString, QString> Published(const std::string& Text) {
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(Text)).object();
  // Other messages, such as answers to a call or broadcasts, give an empty pair and so match no
  // channel name.
  if (o.value(QStringLiteral("method")).toString() != QStringLiteral("sgc@publish")) return {};
  const QJsonObject p = o.value(QStringLiteral("params")).toObject();
  return {p.value(QStringLiteral("channel")).toString(), p.value(QStringLiteral("message")).toString()};
}

// Builds a page folder in a temporary directory, with a file beside it that must not be served.
// The window points to the manager, so it is created after it and destroyed before it.
class WebRemote : public GlobalMediaTest {
 protected:
  void SetUp() override {
    GlobalMediaTest::SetUp();
    Root = lvtest::NewTempDir(QStringLiteral("web"));
    SavedConfig = ConfigurationFolder;
    ConfigurationFolder = Root + QStringLiteral("/Configuration/");
    SetGlobalSettingsFolder(ConfigurationFolder, QStringLiteral("lumaVISO_test"));
    Pages = Root + QStringLiteral("/pages");
    WriteFile(Pages + QStringLiteral("/index.html"), "<html>remote</html>");
    WriteFile(Pages + QStringLiteral("/style.css"), "body{}");
    // Differs from index.html in case alone, so both can exist only where file names are
    // case-sensitive.
    WriteFile(Pages + QStringLiteral("/Index.HTML"), "<html>upper</html>");
    WriteFile(Root + QStringLiteral("/secret.txt"), "secret");
    // A link inside the page folder to the file outside it: a path check by name alone would let
    // it through.
    QFile::link(Root + QStringLiteral("/secret.txt"), Pages + QStringLiteral("/link.txt"));
    GlobalSettings_WriteBool(kSection, QStringLiteral("Enabled"), true);
    GlobalSettings_WriteString(kSection, QStringLiteral("Port"), QStringLiteral("0"));
    GlobalSettings_WriteString(kSection, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteString(kSection, QStringLiteral("Page"), Pages + QStringLiteral("/index.html"));
    M = std::make_unique<TQMT_RemoteCommands_Manager>();
  }
  void TearDown() override {
    W.reset();
    M.reset();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
    ConfigurationFolder = SavedConfig;
    GlobalMediaTest::TearDown();
  }
  // The window after two idle steps: settings loaded, server started.
  TFormORV_HTTP_Server& Start() {
    W = std::make_unique<TFormORV_HTTP_Server>();
    W->SetManager(M.get());
    // Starts just after the real clock and is then moved by hand, so intervals do not depend on
    // the speed of the machine.
    Now = GetGlobalMSecClock() + 10;
    W->IdleAction(nullptr, Now);
    W->IdleAction(nullptr, Now += 10);
    EXPECT_TRUE(W->ServerActive());
    Port = W->BoundPort();
    return *W;
  }
  // One turn of the program: client handlers, the window on the driven clock, the executor.
  void Step(TWsClient* C = nullptr, int AdvanceMs = 60) {
    // The client goes first, so what it has written can be taken up by the window and the manager
    // in the same turn. The default 60 ms is longer than the 50 ms publishing cycle, so each
    // default step can publish again.
    if (C) C->Pump(5);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    W->IdleAction(nullptr, Now += AdvanceMs);
    M->IdleAction(Now);
  }
  bool Until(const std::function<bool()>& Done, TWsClient* C = nullptr, int AdvanceMs = 60) {
    // The limit is 10 s of real time, while the driven clock moves by AdvanceMs a turn and may run
    // far ahead of it.
    QDeadlineTimer deadline(10000);
    while (!Done()) {
      if (deadline.hasExpired()) return false;
      Step(C, AdvanceMs);
    }
    return true;
  }
  // The messages published on Channel so far, taken off the client.
  QStringList Take(TWsClient& C, const QString& Channel) {
    QStringList out;
    // Messages of other channels stay in place for a later call. erase returns the next position,
    // so the iterator moves on by hand in the other case alone.
    for (auto it = C.Received.begin(); it != C.Received.end();) {
      const auto [ch, msg] = Published(*it);
      if (ch == Channel) {
        out << msg;
        it = C.Received.erase(it);
      } else {
        ++it;
      }
    }
    return out;
  }
  // Leaves the messages where they are, so the same text is found again on a second call.
  bool ReceivedContaining(TWsClient& C, const std::string& Fragment) {
    for (const std::string& s : C.Received)
      if (s.find(Fragment) != std::string::npos) return true;
    return false;
  }

  QString Root, SavedConfig, Pages;
  std::unique_ptr<TQMT_RemoteCommands_Manager> M;
  std::unique_ptr<TFormORV_HTTP_Server> W;
  int64_t Now = 0;
  uint16_t Port = 0;
};

TEST_F(WebRemote, StartByWebSocketPlaysOnceAndLogsTheWebChannel) {
  Start();
  // The bare command and the same command in a JSON-RPC envelope must have the same effect.
  for (const std::string& text : {std::string(".START"),
                                 std::string(R"({"jsonrpc":"2.0","method":"sgc@message","params":{"message":".START"}})")}) {
    SCOPED_TRACE(text);
    // Stopped again for the second text, which would otherwise find the show playing from the
    // first.
    T->SetStatus(msStopped);
    TWsClient c;
    ASSERT_EQ(c.Connect(Port), "");
    // A fresh log for each text, so that the count of one below is not spoiled by the other.
    g_Log.emplace();
    ASSERT_TRUE(c.Send(text));
    ASSERT_TRUE(Until([&] { return T->Status() == msPlaying; }, &c));
    // The count catches a command that was run twice, which the status alone would not show.
    EXPECT_EQ(g_Log->Texts().filter(QStringLiteral("Command execution[.START (Handled=True)]: ")).size(), 1);
  }
}

TEST_F(WebRemote, HelpAndRpcAnswerOnlyTheAsker) {
  Start();
  TWsClient asker, other;
  ASSERT_EQ(asker.Connect(Port), "");
  ASSERT_EQ(other.Connect(Port), "");
  ASSERT_TRUE(asker.Send("?"));
  ASSERT_TRUE(Until([&] { return ReceivedContaining(asker, "ORV-Web server commands:"); }, &asker));
  ASSERT_TRUE(asker.Send(R"({"jsonrpc":"2.0","method":"run","params":".STOP","id":7})"));
  ASSERT_TRUE(Until([&] { return ReceivedContaining(asker, R"("id":7)"); }, &asker));
  EXPECT_TRUE(ReceivedContaining(asker, R"("result":true)"));
  // Ten turns for the second client give a wrongly addressed answer time to arrive before its
  // empty list is checked.
  for (int i = 0; i < 10; ++i) Step(&other);
  EXPECT_TRUE(other.Received.empty());
}

TEST_F(WebRemote, PythonClientStartsTheShow) {
  // Debian's interpreter, where python3-websockets lives.
  const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
  // Tries the import first, so a machine without the module skips the test instead of failing it.
  if (QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import websockets")}) != 0)
    GTEST_SKIP() << "python3-websockets missing";
  Start();
  QProcess py;
  py.start(python,
           {QStringLiteral("-c"),
            QStringLiteral("import asyncio, websockets\n"
                           "async def main():\n"
                           "    async with websockets.connect('ws://127.0.0.1:%1/') as ws:\n"
                           "        await ws.send('.START')\n"
                           "        await asyncio.sleep(0.5)\n"
                           "asyncio.run(main())\n")
                .arg(Port)});
  // No client is passed: the script runs in its own process and needs no pumping from here.
  ASSERT_TRUE(Until([&] { return T->Status() == msPlaying; }));
  py.waitForFinished(10000);
  EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
}

TEST_F(WebRemote, PlaypositionArrivesAtOnceThenOnChangeAtMostEvery50ms) {
  Start();
  TWsClient c;
  ASSERT_EQ(c.Connect(Port), "");
  Step(&c);
  // Subscribing alone brings the current position, before anything has changed.
  ASSERT_TRUE(c.Send(R"({"jsonrpc":"2.0","method":"sgc@subscribe","params":{"channel":"Playposition"}})"));
  ASSERT_TRUE(Until([&] { return !Take(c, QStringLiteral("Playposition")).isEmpty(); }, &c));
  // Nothing changes: nothing more comes.
  for (int i = 0; i < 10; ++i) Step(&c);
  EXPECT_TRUE(Take(c, QStringLiteral("Playposition")).isEmpty());
  // A move is sent once; steps 10 ms apart publish at most once per 50 ms.
  T->SetPlayPosition(50'000'000);
  int sent = 0;
  // Four steps of 10 ms make 40 ms, less than one cycle, so whether the change has been sent by
  // now depends on when the last cycle fell; the wait below adds whatever comes later.
  for (int i = 0; i < 4; ++i) {
    Step(&c, 10);
    sent += Take(c, QStringLiteral("Playposition")).size();
  }
  ASSERT_TRUE(Until([&] { return (sent += Take(c, QStringLiteral("Playposition")).size()) > 0; }, &c, 10));
  for (int i = 0; i < 10; ++i) Step(&c);
  // What was counted during the short steps, during the wait and after it must add up to a single
  // message for the single move.
  EXPECT_EQ(sent + Take(c, QStringLiteral("Playposition")).size(), 1);
}

TEST_F(WebRemote, ChannelsVetoTextsAndStatus) {
  Start();
  TWsClient c;
  ASSERT_EQ(c.Connect(Port), "");
  Step(&c);
  auto subscribe = [&](const char* Channel) {
    return c.Send(std::string(R"({"jsonrpc":"2.0","method":"sgc@subscribe","params":{"channel":")") + Channel +
                  R"("},"id":1})");
  };
  ASSERT_TRUE(subscribe("NoSuchChannel"));
  ASSERT_TRUE(Until([&] { return ReceivedContaining(c, "subscription denied: NoSuchChannel"); }, &c));
  // An adapter channel is denied until data has been added for it; the same request succeeds after
  // the first text.
  ASSERT_TRUE(subscribe("DUDEVOAdapter3"));
  ASSERT_TRUE(Until([&] { return ReceivedContaining(c, "subscription denied: DUDEVOAdapter3"); }, &c));
  W->AddDataToChannel_ORV_NET_Adapter(3, QStringLiteral("first"));  // announced, nobody hears it
  ASSERT_TRUE(subscribe("DUDEVOAdapter3"));
  // The second text is added after the subscription is in force, so that there is someone to
  // receive it.
  ASSERT_TRUE(Until([&] { return W->ChannelsInUse().contains(QStringLiteral("DUDEVOAdapter3")); }, &c));
  W->AddDataToChannel_ORV_NET_Adapter(3, QStringLiteral("second"));
  ASSERT_TRUE(Until([&] { return !Take(c, QStringLiteral("DUDEVOAdapter3")).isEmpty(); }, &c));

  Control.Project.Name = QStringLiteral("Show.orv");
  // Rate, lowest and highest rate appear in this order, each with three digits before the point
  // and four after: 1.0 becomes 001.0000.
  T->SetPlaybackRate(1.0);
  T->SetPlaybackrate_Min(0.1);
  T->SetPlaybackrate_Max(4.0);
  const struct {
    const char* Channel;
    QString Text;
  } cases[] = {{"PlaybackSpeed", QStringLiteral("001.0000 000.1000 004.0000")},
               {"ProjectName", QStringLiteral("Show.orv")},
               {"PlaybackStatus", QStringLiteral("Stopped")},
               {"ORVWebControlStates", QStringLiteral("<ORVWebStateCommands_Dynamic></ORVWebStateCommands_Dynamic>")}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Channel);
    ASSERT_TRUE(subscribe(k.Channel));
    QStringList got;
    ASSERT_TRUE(Until([&] { return !(got = Take(c, QString::fromLatin1(k.Channel))).isEmpty(); }, &c));
    // Several texts may have come by then; the latest one must show the state set above.
    EXPECT_EQ(got.last(), k.Text);
  }
  T->SetStatus(msPlaying);
  QStringList status;
  // The texts are gathered over the turns, since "Playing" may come in a later one than the first.
  ASSERT_TRUE(Until([&] { return (status << Take(c, QStringLiteral("PlaybackStatus"))).contains(QStringLiteral("Playing")); }, &c));

  W->CheckBox_Enabled->setChecked(false);
  g_Log.emplace();
  // Unticking the box does not stop the server by itself; the idle steps do, here 1000 ms apart.
  ASSERT_TRUE(Until([&] { return !W->ServerActive(); }, &c, 1000));
  const QStringList log = g_Log->Texts();
  for (const char* line : {"Server.CloseAll", "Server.Stopping...", "Server.Stopping...OK"})
    EXPECT_FALSE(log.filter(QString::fromLatin1(line)).isEmpty()) << line;
  EXPECT_TRUE(W->ConnectionsInUse().isEmpty());
  EXPECT_TRUE(W->ChannelsInUse().isEmpty());
}

// The channels go on with the web server off: a listener of the program's publisher hears a
// change once, and no sooner than a cycle after the last.
TEST_F(WebRemote, ListenerHearsChangesWithTheServerOff) {
  // Start() is not used in this test, as it expects a running server.
  GlobalSettings_WriteBool(kSection, QStringLiteral("Enabled"), false);
  W = std::make_unique<TFormORV_HTTP_Server>();
  W->SetManager(M.get());
  Now = GetGlobalMSecClock() + 10;
  W->IdleAction(nullptr, Now);
  QStringList heard;
  TRemoteStatePublisher& publisher = RemoteStatePublisher();
  // Removes the listener on every way out, also when an ASSERT returns early; it refers to the
  // local list heard, which must not be used after the test.
  struct TListening {
    int Id;
    ~TListening() { RemoteStatePublisher().RemoveListener(Id); }
  } listening{publisher.AddListener([&](const QString& Channel, const QString& Text) {
    if (Channel == QStringLiteral("PlaybackStatus")) heard << Text;
  })};
  // Lets the first values go out, so that the list cleared next holds nothing but the change made
  // below.
  for (int i = 0; i < 3; ++i) Step();
  heard.clear();
  T->SetStatus(msPlaying);
  // One millisecond after the last step no new cycle is due, so the change has to wait.
  Step(nullptr, 1);  // within the cycle of the step before
  EXPECT_TRUE(heard.isEmpty());
  ASSERT_TRUE(Until([&] { return !heard.isEmpty(); }));
  for (int i = 0; i < 5; ++i) Step();
  // Exactly one entry, although several more cycles have passed since.
  EXPECT_EQ(heard, QStringList{QStringLiteral("Playing")});
  EXPECT_FALSE(W->ServerActive());
  QString text;
  // The publisher also gives the present text on request, with no change needed.
  ASSERT_TRUE(publisher.CurrentText(QStringLiteral("PlaybackStatus"), text));
  EXPECT_EQ(text, QStringLiteral("Playing"));
}

TEST_F(WebRemote, NothingIsPublishedWithoutSubscribers) {
  Start();
  TWsClient c;
  ASSERT_EQ(c.Connect(Port), "");
  for (int i = 0; i < 5; ++i) Step(&c);
  // Both values change while a client is connected but subscribed to nothing, so it must receive
  // nothing.
  T->SetPlayPosition(10'000'000);
  T->SetStatus(msPlaying);
  for (int i = 0; i < 10; ++i) Step(&c);
  EXPECT_TRUE(c.Received.empty());
}

TEST_F(WebRemote, FilesAreServedInsideThePageFolderOnly) {
  Start();
  const std::string notFound = "ORV-Web Server error: FILE NOT FOUND: [";
  // Paths leading out of the folder, written plainly, percent-encoded once or twice or with a
  // backslash, get the same answer as a missing file, and so does the link. HEAD gives the type of
  // the file with an empty body.
  const struct {
    http::verb Verb;
    const char* Target;
    int Status;
    const char* Type;
    const char* Body;
  } cases[] = {
      {http::verb::get, "/", 200, "text/html", "<html>remote</html>"},
      {http::verb::get, "/style.css", 200, "text/css", "body{}"},
      {http::verb::get, "/Index.HTML", 200, "text/html", "<html>upper</html>"},
      {http::verb::head, "/style.css", 200, "text/css", ""},
      {http::verb::get, "/missing.css", 404, "text/plain", "Not found"},
      {http::verb::get, "/../secret.txt", 404, "text/plain", "Not found"},
      {http::verb::get, "/%2e%2e/secret.txt", 404, "text/plain", "Not found"},
      {http::verb::get, "/%252e%252e/secret.txt", 404, "text/plain", "Not found"},
      {http::verb::get, "/..%5csecret.txt", 404, "text/plain", "Not found"},
      {http::verb::get, "/link.txt", 404, "text/plain", "Not found"},
      {http::verb::post, "/", 405, "text/plain", "Method not allowed"},
  };
  // The client script is answered though no such file was put into the page folder.
  const THttpReply script = HttpRequest(Port, http::verb::get, WebClientScriptPath);
  EXPECT_EQ(script.Status, 200);
  EXPECT_EQ(script.ContentType, "text/javascript");
  EXPECT_NE(script.Body.find("function lumaVISORemote"), std::string::npos);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Target);
    const THttpReply r = HttpRequest(Port, k.Verb, k.Target);
    EXPECT_EQ(r.Status, k.Status);
    EXPECT_EQ(r.ContentType, k.Type);
    EXPECT_EQ(r.Body, k.Body);
  }
  GlobalSettings_WriteString(kSection, QStringLiteral("Page"), Root + QStringLiteral("/gone.html"));
  W->Edit_Page->setText(Root + QStringLiteral("/gone.html"));
  // setText does not emit this signal, so it is sent by hand to make the window take the new page.
  emit W->Edit_Page->editingFinished();
  const THttpReply r = HttpRequest(Port, http::verb::get, "/");
  EXPECT_EQ(r.Status, 404);
  // A missing start page names its full path in the answer, unlike the short "Not found" for other
  // files.
  EXPECT_EQ(r.Body, notFound + (Root + QStringLiteral("/gone.html")).toStdString() + "]");
  // Oversized headers are refused whole.
  EXPECT_EQ(HttpRequest(Port, http::verb::get, "/style.css", {{"X-Pad", std::string(9000, 'a')}}).Status, 431);
}

TEST_F(WebRemote, PeerOutsideAllowedPeersIsRefusedBeforeTheUpgrade) {
  // Listens on every address, so that the refusal below comes from the list of allowed peers and
  // not from the binding.
  GlobalSettings_WriteString(kSection, QStringLiteral("BindAddress"), QStringLiteral("0.0.0.0"));
  GlobalSettings_WriteString(kSection, QStringLiteral("AllowedPeers"), QStringLiteral("127.0.0.1"));
  Start();
  TWsClient refused, allowed;
  EXPECT_NE(refused.Connect(Port, "/", {}, "127.0.0.2"), "");
  // Status 0 means that the connection was closed without any HTTP answer.
  EXPECT_EQ(HttpRequest(Port, http::verb::get, "/", {}, "127.0.0.2").Status, 0);
  EXPECT_EQ(allowed.Connect(Port, "/", {}, "127.0.0.1"), "");
}

TEST_F(WebRemote, PasswordGuardsPagesAndUpgradeAndIsNotLogged) {
  GlobalSettings_WriteString(kSection, QStringLiteral("Password"), QStringLiteral("s3cret"));
  Start();
  // The window has replaced the plain text in the settings on loading it.
  EXPECT_NE(GlobalSettings_ReadString(kSection, QStringLiteral("Password"), QString()), QStringLiteral("s3cret"));
  EXPECT_EQ(HttpRequest(Port, http::verb::get, "/").Status, 401);
  EXPECT_EQ(HttpRequest(Port, http::verb::get, "/?password=wrong").Status, 401);
  // The password may come in the query or in a Basic header; pages accept both.
  EXPECT_EQ(HttpRequest(Port, http::verb::get, "/?password=s3cret").Status, 200);
  const std::string basic = "Basic " + QByteArray("op:s3cret").toBase64().toStdString();
  EXPECT_EQ(HttpRequest(Port, http::verb::get, "/", {{"Authorization", basic}}).Status, 200);
  TWsClient without, ownPage, with;
  EXPECT_NE(without.Connect(Port), "");
  // This computer's own page is not exempt either.
  EXPECT_NE(ownPage.Connect(Port, "/", {}, "127.0.0.1", "http://127.0.0.1:" + std::to_string(Port)), "");
  ASSERT_EQ(with.Connect(Port, "/", basic), "");
  ASSERT_TRUE(with.Send(".START"));
  ASSERT_TRUE(Until([&] { return T->Status() == msPlaying; }, &with));
  for (const QString& line : g_Log->Texts()) {
    EXPECT_FALSE(line.contains(QStringLiteral("s3cret"))) << line.toStdString();
    // Dropping the six characters of "Basic " leaves the encoded form, which must not appear in
    // the log either.
    EXPECT_FALSE(line.contains(QString::fromStdString(basic.substr(6)))) << line.toStdString();
  }
}

TEST_F(WebRemote, UpgradeFromAPageOfAnotherSiteIsRefusedAndLogged) {
  // A page on the net, opened in a browser on the show PC, must not drive the show, also when
  // its name was rebound to this computer (Origin and Host then name the page's site).
  GlobalSettings_WriteString(kSection, QStringLiteral("AllowedOrigins"),
                             QStringLiteral("http://panel.example:9000 http://ops.example"));
  Start();
  const std::string port = std::to_string(Port);
  // Origin and Host agree in this case, so comparing the two with each other would accept it; it
  // has to be refused all the same.
  const std::string rebound = "evil.example:" + port;
  const struct {
    std::string Origin, Host;
    bool Taken;
  } cases[] = {
      {"", "127.0.0.1", true},  // no Origin: not a browser
      {"http://127.0.0.1:" + port, "127.0.0.1:" + port, true},
      {"http://evil.example", "127.0.0.1", false},
      {"http://" + rebound, rebound, false},
      {"http://panel.example:9000", "127.0.0.1", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Origin);
    T->SetStatus(msStopped);
    // Cleared for each case, so that a refusal logged earlier cannot satisfy the check of a later
    // one.
    g_Log.emplace();
    TWsClient c;
    const std::string error = c.Connect(Port, "/", {}, "127.0.0.1", k.Origin, k.Host);
    // An empty error text means that the upgrade worked.
    EXPECT_EQ(error.empty(), k.Taken) << error;
    if (k.Taken) {
      ASSERT_TRUE(c.Send(".START"));
      EXPECT_TRUE(Until([&] { return T->Status() == msPlaying; }, &c));
    } else {
      // Waited for, as the refusal can reach the client before its log line is written.
      EXPECT_TRUE(Until([&] {
        return LogContains(QStringLiteral("upgrade from origin [") + QString::fromStdString(k.Origin) +
                           QStringLiteral("] not allowed"));
      }));
    }
  }
}

TEST_F(WebRemote, GetLogAnswersTheLogsText) {
  // The log file is UTF-16LE; sent as bytes it arrived with a NUL after every character.
  const QString savedLogs = LogsFolder;
  // The program's log is global, so it is reset before it is opened in the test's folder and again
  // after it is closed.
  ResetLogForTest();
  LogsFolder = Root + QStringLiteral("/Logs");
  QDir().mkpath(LogsFolder);
  OpenLog();
  // Holds letters outside ASCII and a character that takes two UTF-16 units, so a wrong conversion
  // would show in the answer.
  WriteLogLine(QStringLiteral("Gr\u00FC\u00DFe aus der Show \U0001F3B5"), QStringLiteral("Test"));
  Start();
  TWsClient c;
  ASSERT_EQ(c.Connect(Port), "");
  ASSERT_TRUE(c.Send(".Get_Log"));
  QString answer;
  // The log comes as a broadcast message; other messages the client receives are passed over.
  ASSERT_TRUE(Until([&] {
    for (const std::string& r : c.Received) {
      const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r)).object();
      if (o.value(QStringLiteral("method")).toString() == QStringLiteral("sgc@broadcast"))
        answer = o.value(QStringLiteral("params")).toObject().value(QStringLiteral("message")).toString();
    }
    return !answer.isEmpty();
  }, &c));
  // Also keeps the queued line from reaching the next test's log.
  EXPECT_TRUE(Until([] { return LogContains(QStringLiteral("Command processed[.Get_Log]: Delivering log...")); }));
  const QByteArray file = lvtest::ReadFile(LogFileName());
  // Two bytes make one UTF-16 unit, hence half the file's size as the length.
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(file.constData()), file.size() / 2);
  // Log and folder are put back before the checks, which work on the copies taken above.
  CloseLog();
  ResetLogForTest();
  LogsFolder = savedLogs;
  // Lines logged after the answer was taken may follow in the file.
  EXPECT_TRUE(text.startsWith(answer)) << answer.left(200).toStdString();
  EXPECT_TRUE(answer.contains(QStringLiteral("[Test]: Gr\u00FC\u00DFe aus der Show \U0001F3B5\r\n")))
      << answer.toStdString();
  EXPECT_FALSE(answer.contains(QChar(0)));
}

// "Logging" on names and creates the server's own file, which then gets the window's lines.
TEST_F(WebRemote, LoggingWritesTheServersOwnLogFile) {
  const QString savedLogs = LogsFolder;
  // The folder has to exist and be set before Start, because the window creates its file while
  // starting.
  LogsFolder = Root + QStringLiteral("/Logs");
  QDir().mkpath(LogsFolder);
  GlobalSettings_WriteBool(kSection, QStringLiteral("Logging"), true);
  Start();
  const QString file = LogsFolder + QLatin1Char('/') + ProgramName + QStringLiteral("_ORV-WebServerLog.txt");
  EXPECT_TRUE(QFile::exists(file));
  TWsClient c;
  ASSERT_EQ(c.Connect(Port), "");
  ASSERT_TRUE(c.Send(".Channels_Refresh"));
  EXPECT_TRUE(Until([&] { return lvtest::ReadFile(file).contains("Refreshing all channels"); }, &c));
  // Read while LogsFolder still names the test's folder; the global is put back before the last
  // check.
  const QByteArray text = lvtest::ReadFile(file);
  LogsFolder = savedLogs;
  EXPECT_TRUE(text.contains("Creating logfile OK: ")) << text.toStdString();
}

TEST_F(WebRemote, OversizedMessageClosesWith1009AndRunsNothing) {
  Start();
  TWsClient c;
  ASSERT_EQ(c.Connect(Port), "");
  // The text begins with a valid command, so running even its first part would start the show.
  ASSERT_TRUE(c.Send(".START " + std::string(70 * 1024, 'x')));
  ASSERT_TRUE(Until([&] { return c.Closed; }, &c));
  // 1009 is the WebSocket close code for a message that is too big.
  EXPECT_EQ(c.CloseCode, 1009);
  // Five more turns give a command that had slipped through the time to run before the status is
  // checked.
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_NE(T->Status(), msPlaying);
}

TEST_F(WebRemote, GetLogOnlyForThisComputerOrWithPassword) {
  GlobalSettings_WriteString(kSection, QStringLiteral("BindAddress"), QStringLiteral("0.0.0.0"));
  GlobalSettings_WriteString(kSection, QStringLiteral("AllowedPeers"), QStringLiteral("*"));
  Start();
  // Picks the first IPv4 address of this machine outside loopback. A client bound to it looks to
  // the server like one from the network, although it runs here.
  const std::string address = [] {
    for (const TInterfaceNetwork& n : TAllowedPeers::SystemInterfaceNetworks())
      if (n.first.protocol() == QAbstractSocket::IPv4Protocol && !n.first.isLoopback()) return n.first.toString().toStdString();
    return std::string();
  }();
  if (address.empty()) GTEST_SKIP() << "no network besides loopback";
  TWsClient far;
  ASSERT_EQ(far.Connect(Port, "/", {}, address), "");
  ASSERT_TRUE(far.Send(".Get_Log"));
  ASSERT_TRUE(Until([&] { return ReceivedContaining(far, "refused"); }, &far));
  EXPECT_TRUE(Until([] { return LogContains(QStringLiteral("Command refused[.Get_Log]")); }));
  // Refusing must also mean that the log was not delivered, so the line of a successful run has to
  // be absent.
  EXPECT_FALSE(LogContains(QStringLiteral("Command processed[.Get_Log]")));
}

TEST_F(WebRemote, FloodOfOneClientIsCutAtHundredMessagesASecond) {
  Start();
  int ran = 0;
  M->AddCommand(QStringLiteral("Test: Count"), QString(), QStringLiteral(".COUNT"),
                [&](TQMT_RemoteCommand_CustomCommand*, const QString& S) { return S.startsWith(QStringLiteral(".COUNT")) && ++ran; },
                false);
  TWsClient c;
  ASSERT_EQ(c.Connect(Port), "");
  // 150 messages without a pause exceed the 100 allowed in a second.
  ASSERT_TRUE(c.SendAll(std::vector<std::string>(150, ".COUNT")));
  for (int i = 0; i < 20; ++i) Step(&c);
  EXPECT_LE(ran, 100);
  // The lower bound shows that the messages within the limit still ran and the client was not shut
  // out altogether.
  EXPECT_GE(ran, 50);
}

TEST_F(WebRemote, ConnectionsBeyondTheLimitGet503) {
  Start();
  net::io_context ioc;
  std::vector<std::unique_ptr<tcp::socket>> held;
  // These connections send no request at all; being open is enough to count towards the limit.
  for (int i = 0; i < WebMaxConnections; ++i) {
    held.push_back(std::make_unique<tcp::socket>(ioc));
    held.back()->connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), Port));
  }
  // The system may complete a connect before the server has counted it, so the full number is
  // awaited before the next request.
  ASSERT_TRUE(Until([&] { return W->ConnectionCount() == WebMaxConnections; }));
  EXPECT_EQ(HttpRequest(Port, http::verb::get, "/").Status, 503);
  // Closing the sockets must free their places again, which the request after the wait confirms.
  held.clear();
  ASSERT_TRUE(Until([&] { return W->ConnectionCount() == 0; }));
  EXPECT_EQ(HttpRequest(Port, http::verb::get, "/").Status, 200);
}

TEST_F(WebRemote, StartOnATakenPortIsRetriedEveryFiveSecondsAndToldOnceAMinute) {
  net::io_context ioc;
  // Holds the port for the length of the test, so the window's attempts to listen there fail.
  tcp::acceptor taken(ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
  GlobalSettings_WriteString(kSection, QStringLiteral("Port"), QString::number(taken.local_endpoint().port()));
  W = std::make_unique<TFormORV_HTTP_Server>();
  W->SetManager(M.get());
  Now = GetGlobalMSecClock() + 10;
  // This step loads the settings; the attempts to start follow in the loop.
  W->IdleAction(nullptr, Now);
  auto told = [] { return g_Log->Texts().filter(QStringLiteral(".IdleAction exception: ")).size(); };
  auto tried = [] { return g_Log->Texts().filter(QStringLiteral("Server.Start")).size(); };
  // Twelve steps of 5 s make twelve attempts. The first and the last lie 55 s apart, within one
  // minute, so the failure is told once.
  for (int i = 0; i < 12; ++i) {
    W->IdleAction(nullptr, Now += 5000);
    QCoreApplication::processEvents();
  }
  EXPECT_FALSE(W->ServerActive());
  EXPECT_EQ(tried(), 12);
  EXPECT_EQ(told(), 1);
  taken.close();
  // With the port free again, the next attempt succeeds without any change of settings.
  W->IdleAction(nullptr, Now += 5000);
  EXPECT_TRUE(W->ServerActive());
}

TEST_F(WebRemote, BrowserPageStartsTheShowAndSeesPlaying) {
  const QString chromium = QFile::exists(QStringLiteral("/usr/bin/chromium")) ? QStringLiteral("/usr/bin/chromium") : QString();
  if (chromium.isEmpty()) GTEST_SKIP() << "chromium missing";
  // The page starts the show and asks for /done once it hears "Playing", which tells the test that
  // the change came back to the browser.
  WriteFile(Pages + QStringLiteral("/test.html"),
            "<html><body><script src=\"/lumaVISO-remote.js\"></script><script>\n"
            "const r = lumaVISORemote();\n"
            "r.onOpen = () => { r.send('.START'); r.subscribe('PlaybackStatus', v => { if (v === 'Playing') fetch('/done'); }); };\n"
            "</script></body></html>");
  Start();
  QProcess browser;
  // A profile folder inside the test's directory keeps the run apart from any profile the user
  // has.
  browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                           QStringLiteral("--user-data-dir=") + Root + QStringLiteral("/chromium"),
                           QStringLiteral("http://127.0.0.1:%1/test.html").arg(Port)});
  ASSERT_TRUE(browser.waitForStarted(10000));
  // A browser may take long to start, so this loop has its own limit of 60 s instead of the 10 s
  // of Until.
  QDeadlineTimer deadline(60000);
  bool done = false;
  while (!done && !deadline.hasExpired()) {
    Step();
    // No such file exists; the logged request is the signal, whatever its answer.
    done = LogContains(QStringLiteral("OnCommandGet(/done)"));
  }
  browser.kill();
  browser.waitForFinished(5000);
  EXPECT_TRUE(done);
  EXPECT_EQ(T->Status(), msPlaying);
}

TEST_F(WebRemote, WithoutProjectTheNameSaysSo) {
  // The transport built by the base fixture is replaced by one without a project, and that before
  // Start.
  TearDownTransport();
  Build(false);
  Start();
  TWsClient c;
  ASSERT_EQ(c.Connect(Port), "");
  Step(&c);
  ASSERT_TRUE(c.Send(R"({"jsonrpc":"2.0","method":"sgc@subscribe","params":{"channel":"ProjectName"}})"));
  QStringList got;
  ASSERT_TRUE(Until([&] { return !(got = Take(c, QStringLiteral("ProjectName"))).isEmpty(); }, &c));
  // The channel sends a readable text instead of an empty name.
  EXPECT_EQ(got.last(), QStringLiteral("no project loaded..."));
}

}  // namespace
