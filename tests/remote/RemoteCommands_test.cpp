// The executor on a real transport (hand-stepped clock): splitting, the transport rows, the
// parameter string, queueing from other threads and from handlers, blocking and channels.

#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Fakes.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteCommands_ControlTrack.h"

#include <QAction>
#include <QMenu>

#include <functional>
#include <thread>

using namespace gmmtest;

namespace {

// Tests the command executor on a real transport whose clock the tests step by hand. Text goes in
// through Run, is split into commands and offered to the manager's rows, and the tests check the
// answer, the transport and what the fake control track was asked. Calls made on the main thread
// act at once; those from a worker thread or from inside a handler wait in a queue until
// IdleAction. Later tests add rows of their own to see how text is split and which rows are asked.
// Positions count ten million units to the second.
constexpr int64_t Sec = 10'000'000;

// Each search answers a position derived from its argument and records what it was asked.
struct FakeControlTrack : IRemoteControlTrack {
  QStringList Asked;
  // A search still returns a position when this is false, so a test can tell whether the executor
  // asks LastPositionFound before it moves.
  bool Found = true;
  int JumpHere = 0;
  bool Ignore = false;
  int64_t GetNextPosition(int64_t From, int32_t Ch) override { return Ask(QStringLiteral("next %1 %2").arg(From).arg(Ch), 40); }
  int64_t GetPrevPosition(int64_t From, int32_t Ch) override { return Ask(QStringLiteral("prev %1 %2").arg(From).arg(Ch), 2); }
  int64_t PositionOfCommandNo(int32_t N) override { return Ask(QStringLiteral("no %1").arg(N), 30); }
  int64_t PositionOfCommandWithID(const QString& ID) override { return Ask(QStringLiteral("id ") + ID, 20); }
  int64_t GetNextPositionByID(int64_t From) override { return Ask(QStringLiteral("nextid %1").arg(From), 50); }
  int64_t GetPrevPositionByID(int64_t From) override { return Ask(QStringLiteral("previd %1").arg(From), 1); }
  bool LastPositionFound() override { return Found; }
  void ExecuteOnJumpHere() override { ++JumpHere; }
  void SetIgnoreActionNextRun(bool V) override { Ignore = V; }
  // The six searches answer 40, 2, 30, 20, 50 and 1 seconds. No two are equal, so the resulting
  // play position alone tells which search was used.
  int64_t Ask(const QString& What, int64_t Seconds) {
    Asked << What;
    return Seconds * Sec;
  }
};

struct FakeHost : IRemoteCommandsHost {
  bool Starting = false;
  FakeControlTrack Track;
  bool StartupOrShutdownActive() override { return Starting; }
  IRemoteControlTrack* ControlTrack() override { return &Track; }
};

// Play is made public because the lambdas of the case table call it from outside the class.
class Remote : public GlobalMediaTest {
 public:
  using GlobalMediaTest::Play;

 protected:
  void SetUp() override {
    GlobalMediaTest::SetUp();
    // The host is set before the manager is made and cleared only after the manager is gone, so
    // the manager has a host for its whole life.
    SetRemoteCommandsHost(&Host);
    M = std::make_unique<TQMT_RemoteCommands_Manager>();
  }
  void TearDown() override {
    M.reset();
    SetRemoteCommandsHost(nullptr);
    GlobalMediaTest::TearDown();
  }
  // Blocking is off unless a test asks for it, so a refusal elsewhere has another cause.
  bool Run(const QString& Text, bool CanBeBlocked = false,
           TRemoteCommandChannel Channel = TRemoteCommandChannel::Local) {
    return M->ExecuteCommand(Text, nullptr, false, CanBeBlocked, Channel);
  }
  FakeHost Host;
  std::unique_ptr<TQMT_RemoteCommands_Manager> M;
};

struct TCase {
  const char* Name;
  const char* Text;
  // The answer expected from ExecuteCommand. It may be true although nothing moves, as when an ID
  // is not found.
  bool Taken;
  std::function<void(Remote&, TQMT_RemoteCommands_Manager&, TGlobalMediaManager&, FakeHost&)> Before;
  std::function<void(TQMT_RemoteCommands_Manager&, TGlobalMediaManager&, FakeHost&)> Check;
};

// For cases that need no preparation. An empty std::function would throw when called.
void Nothing(Remote&, TQMT_RemoteCommands_Manager&, TGlobalMediaManager&, FakeHost&) {}

// Several blanks may part two commands, but ".START.STOP" has none and is one unknown text, so
// neither half runs. A blank behind the last command also makes it unknown. Case matters by kind
// of row: ".start" is taken, ".goto_0" is not. During startup .STOP and the toggle are taken and
// .START is refused.
const TCase kCases[] = {
    {"TwoCommandsInOrder", ".STOP   .START", true, Nothing,
     [](auto&, TGlobalMediaManager& T, auto&) { EXPECT_EQ(T.Status(), msPlaying); }},
    {"NoBlankBetween", ".START.STOP", false, Nothing,
     [](auto&, TGlobalMediaManager& T, auto&) { EXPECT_EQ(T.Status(), msStopped); }},
    {"IDFromParameterString", ".GOTO_CONTROLCOMMAND_ID=", true,
     [](auto&, TQMT_RemoteCommands_Manager& M, auto&, auto&) { M.SetParameterString(QStringLiteral("12")); },
     [](TQMT_RemoteCommands_Manager& M, TGlobalMediaManager& T, FakeHost& H) {
       EXPECT_EQ(H.Track.Asked, QStringList{QStringLiteral("id 12")});
       // Using the parameter string empties it, so the next command without a value does not
       // repeat the ID.
       EXPECT_EQ(M.ParameterString(), QString());
       EXPECT_EQ(T.GetPlayPosition(), 20 * Sec);
       // After the move the track is told once to run what lies at the new position.
       EXPECT_EQ(H.Track.JumpHere, 1);
     }},
    {"IDGivenLeavesParameterString", ".GOTO_CONTROLCOMMAND_ID=7", true,
     [](auto&, TQMT_RemoteCommands_Manager& M, auto&, auto&) { M.SetParameterString(QStringLiteral("12")); },
     [](TQMT_RemoteCommands_Manager& M, auto&, FakeHost& H) {
       EXPECT_EQ(H.Track.Asked, QStringList{QStringLiteral("id 7")});
       // A value in the text wins, and the stored string stays for a later command.
       EXPECT_EQ(M.ParameterString(), QStringLiteral("12"));
     }},
    {"IDNotFoundMovesNothing", ".GOTO_CONTROLCOMMAND_ID=9", true,
     [](auto&, auto&, auto&, FakeHost& H) { H.Track.Found = false; },
     [](auto&, TGlobalMediaManager& T, FakeHost& H) {
       // The search did return 20 s, but LastPositionFound said no, so the transport stays at 0
       // and no jump is reported to the track.
       EXPECT_EQ(T.GetPlayPosition(), 0);
       EXPECT_EQ(H.Track.JumpHere, 0);
     }},
    {"WholeTextIgnoresCase", ".start", true, Nothing,
     [](auto&, TGlobalMediaManager& T, auto&) { EXPECT_EQ(T.Status(), msPlaying); }},
    {"PrefixKeepsCase", ".goto_0", false, Nothing, [](auto&, auto&, auto&) {}},
    {"TrailingBlankLastCommand", ".START ", false, Nothing,
     [](auto&, TGlobalMediaManager& T, auto&) { EXPECT_EQ(T.Status(), msStopped); }},
    {"StartingTakesStop", ".STOP", true, [](auto&, auto&, auto&, FakeHost& H) { H.Starting = true; },
     [](auto&, auto&, auto&) {}},
    {"StartingTakesToggle", ".TOGGLE_START_PAUSE", true, [](auto&, auto&, auto&, FakeHost& H) { H.Starting = true; },
     [](auto&, TGlobalMediaManager& T, auto&) { EXPECT_EQ(T.Status(), msPlaying); }},
    {"StartingRefusesStart", ".START", false, [](auto&, auto&, auto&, FakeHost& H) { H.Starting = true; },
     [](auto&, TGlobalMediaManager& T, auto&) { EXPECT_EQ(T.Status(), msStopped); }},
    {"NegativeNumberRefused", ".GOTO_CONTROLCOMMAND=-1", false, Nothing,
     [](auto&, auto&, FakeHost& H) { EXPECT_TRUE(H.Track.Asked.isEmpty()); }},
    {"NumberReadsFiveCharacters", ".GOTO_CONTROLCOMMAND=123456", true, Nothing,
     [](auto&, TGlobalMediaManager& T, FakeHost& H) {
       // Five characters of the value are read: "123456" becomes 12345, and the sixth is ignored
       // rather than refused.
       EXPECT_EQ(H.Track.Asked, QStringList{QStringLiteral("no 12345")});
       EXPECT_EQ(T.GetPlayPosition(), 30 * Sec);
     }},
    {"NextSearchesFromBase", ".GOTO_CONTROLCOMMAND_NEXT", true,
     [](auto&, TQMT_RemoteCommands_Manager& M, auto&, auto&) {
       // The search starts from this base instead of the current play position, which is 0 here,
       // so the track is asked for 50000000 on channel 3.
       M.SetBasePlayPositionForNextExecute(5 * Sec);
       M.SetBaseChannelNr(3);
     },
     [](auto&, TGlobalMediaManager& T, FakeHost& H) {
       EXPECT_EQ(H.Track.Asked, QStringList{QStringLiteral("next %1 3").arg(5 * Sec)});
       EXPECT_EQ(T.GetPlayPosition(), 40 * Sec);
     }},
    {"SpeedAddZeroRefused", ".SPEED_ADD=0", false, Nothing,
     [](auto&, TGlobalMediaManager& T, auto&) { EXPECT_EQ(T.GetPlaybackRate(), 1.0); }},
    {"SpeedSetFloorRefused", ".SPEED_SET=-100", false, Nothing,
     [](auto&, TGlobalMediaManager& T, auto&) { EXPECT_EQ(T.GetPlaybackRate(), 1.0); }},
    {"SpeedSetNegative", ".SPEED_SET=-1", true, Nothing,
     [](auto&, TGlobalMediaManager& T, auto&) { EXPECT_EQ(T.GetPlaybackRate(), -1.0); }},
    {"SpeedMulReversesInPlace", ".SPEED_MUL=-1", true,
     [](Remote& R, auto&, TGlobalMediaManager& T, auto&) {
       T.SetPlayPosition(7 * Sec);
       R.Play();
     },
     [](auto&, TGlobalMediaManager& T, auto&) {
       // The factor -1 turns rate 1.0 into -1.0. Playback goes on from the same spot, and the
       // hand-stepped clock has not moved, so the position is still exactly 7 s.
       EXPECT_EQ(T.GetPlaybackRate(), -1.0);
       EXPECT_EQ(T.Status(), msPlaying);
       EXPECT_EQ(T.GetPlayPosition(), 7 * Sec);
     }},
    {"SpeedFadeTarget", ".SPEED_FADE=2", true, Nothing,
     [](auto&, TGlobalMediaManager& T, auto&) {
       EXPECT_TRUE(T.PlaybackRate_FadeInProgress());
       EXPECT_EQ(T.PlaybackRate_FadeDest(), 2.0);
     }},
};

class RemoteTable : public Remote, public testing::WithParamInterface<TCase> {};

TEST_P(RemoteTable, TextActsOnTransport) {
  const TCase& c = GetParam();
  c.Before(*this, *M, *T, Host);
  EXPECT_EQ(Run(QString::fromLatin1(c.Text)), c.Taken);
  c.Check(*M, *T, Host);
}

INSTANTIATE_TEST_SUITE_P(Texts, RemoteTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCase>& i) { return std::string(i.param.Name); });

TEST_F(Remote, RowsSortedByCaption) {
  // Adding or removing a built-in row changes this count, and may change the numbers in the
  // selector test at the end as well.
  ASSERT_EQ(M->CommandsCount(), 123);  // transport, live-player, interactivity, screen and system rows
  for (int i = 1; i < M->CommandsCount(); ++i) {
    // Strictly less, so two captions that differ only in case fail here too.
    EXPECT_LT(QString::compare(M->Command(i - 1)->CommandName(), M->Command(i)->CommandName(), Qt::CaseInsensitive), 0);
    EXPECT_EQ(M->Command(i)->CommandNr(), i);
  }
  // An index one past the end answers null and does not fail.
  EXPECT_EQ(M->Command(M->CommandsCount()), nullptr);
  EXPECT_EQ(M->CommandByCommandStr(QStringLiteral(".stop"))->CommandName(), QStringLiteral("Playback: Stop"));
}

// How a controller's text splits into commands: a '.' after a blank starts the next command, a
// '.' inside a value ends it at the next blank, and "<" ">" keep a value whole. A program path
// holding a '.' (a folder made by mktemp) loses its arguments unless sent inside "<" ">".
struct TSplitCase {
  const char* Name;
  const char* Text;
  // Holds the dot-string together with the value, as the row's handler receives it.
  QStringList Echoed;  // what the echo row took, in order
  bool Started;        // a ".START" after the value still ran
};

class RemoteSplit : public Remote, public testing::WithParamInterface<TSplitCase> {};

TEST_P(RemoteSplit, EchoRowTakesTheValue) {
  QStringList got;
  M->AddCommand(QStringLiteral("Test: Echo"), QString(), QStringLiteral(".ECHO="),
                [&](TQMT_RemoteCommand_CustomCommand* R, const QString& S) {
                  // Answering false lets the executor go on to other rows, so the handler must
                  // refuse each text that is not its own.
                  if (!S.startsWith(R->CommandBaseString())) return false;
                  got << S;
                  return true;
                },
                false);
  // The answer is left unchecked; a case is judged by what the row took and by whether .START ran.
  Run(QString::fromUtf8(GetParam().Text));
  EXPECT_EQ(got, GetParam().Echoed);
  EXPECT_EQ(T->Status(), GetParam().Started ? msPlaying : msStopped);
}

// The "<" and ">" do not reach the row: "<Hello. World>" arrives as "Hello. World", with its dot
// and blank whole. In "0:01.500" the dot has no blank before it and stays in the value.
INSTANTIATE_TEST_SUITE_P(
    Texts, RemoteSplit,
    testing::Values(
        TSplitCase{"BracketsKeepDotAndBlank", ".ECHO=<Hello. World> .START", {QStringLiteral(".ECHO=Hello. World")}, true},
        TSplitCase{"TimeDotStaysInValue", ".ECHO=0:01.500 .START", {QStringLiteral(".ECHO=0:01.500")}, true},
        TSplitCase{"PathDotEndsAtItsBlank", ".ECHO=\"/tmp/tmp.nB9/prog\" /tmp/tmp.nB9/file",
                   {QStringLiteral(".ECHO=\"/tmp/tmp.nB9/prog\"")}, false},
        TSplitCase{"BracketsKeepPathAndArgument", ".ECHO=<\"/tmp/tmp.nB9/prog\" /tmp/tmp.nB9/file>",
                   {QStringLiteral(".ECHO=\"/tmp/tmp.nB9/prog\" /tmp/tmp.nB9/file")}, false},
        TSplitCase{"BracketsKeepBlankDotPathThenNext", ".ECHO=<\"/tmp/a b.c/prog\" /tmp/a b.c/file> .START",
                   {QStringLiteral(".ECHO=\"/tmp/a b.c/prog\" /tmp/a b.c/file")}, true}),
    [](const testing::TestParamInfo<TSplitCase>& i) { return std::string(i.param.Name); });

TEST_F(Remote, SpeedFadeDuration) {
  // After 700 ms a fade without a given duration is still running, while one of 500 ms is over.
  const std::pair<const char*, bool> cases[] = {{".SPEED_FADE=2", true}, {".SPEED_FADE=2;500", false}};
  for (const auto& [text, stillFading] : cases) {
    // Both cases share one transport, so the fade and the rate left by the first are cleared
    // before the second.
    T->PlaybackRate_FadeRESET();
    T->SetPlaybackRate(1);
    ASSERT_TRUE(Run(QString::fromLatin1(text)));
    Advance(700);
    Idle();
    EXPECT_EQ(T->PlaybackRate_FadeInProgress(), stillFading) << text;
  }
}

TEST_F(Remote, ParameterStringKeepsLastForty) {
  // 45 characters, five over the limit. The oldest go first, so "abcde" is lost and the forty x
  // remain.
  const QString s = QStringLiteral("abcde") + QString(40, QLatin1Char('x'));
  M->SetParameterString(s);
  EXPECT_EQ(M->ParameterString(), s.right(40));
}

TEST_F(Remote, WorkerThreadCallsRunLaterInOrder) {
  bool results[2] = {};
  uint32_t workerID = 0;
  std::thread worker([&] {
    workerID = GetCurrentThreadId();
    results[0] = Run(QStringLiteral(".START"));
    results[1] = Run(QStringLiteral(".STOP"));
  });
  // Joined before anything is checked, so both calls are in the queue by then.
  worker.join();
  // From another thread true means that the call was queued, not that it has run.
  EXPECT_TRUE(results[0] && results[1]);
  EXPECT_EQ(T->Status(), msStopped);
  EXPECT_EQ(M->QueuedCallsCount(), 2u);
  T->SetPlayPosition(3 * Sec);
  // The queue runs here, on the main thread. In the reverse order the transport would end up
  // playing.
  M->IdleAction(g_Now.load());
  EXPECT_EQ(T->Status(), msStopped);  // .START then .STOP
  EXPECT_EQ(M->QueuedCallsCount(), 0u);
  // Each queued call is logged whole, with the calling thread.
  for (const char* text : {".START", ".STOP"})
    EXPECT_TRUE(LogContains(QStringLiteral("Qeue remote command from non-mainthread(ID:") + QString::number(workerID) +
                            QStringLiteral("): [") + QString::fromLatin1(text) + QStringLiteral("]...")))
        << text;
}

TEST_F(Remote, HandlersOwnCallRunsAfterIt) {
  QStringList order;
  M->AddCommand(QStringLiteral("Test: Nested"), QString(), QStringLiteral(".NEST"),
                [&](TQMT_RemoteCommand_CustomCommand*, const QString& S) {
                  if (S != QStringLiteral(".NEST")) return false;
                  // True again means queued: a call from inside a handler waits, so the transport
                  // is not yet playing on the next line and "0" is recorded.
                  EXPECT_TRUE(Run(QStringLiteral(".START")));
                  order << QString::number(int(T->Status() == msPlaying));
                  return true;
                },
                false);
  EXPECT_TRUE(Run(QStringLiteral(".NEST")));
  EXPECT_EQ(order, QStringList{QStringLiteral("0")});
  EXPECT_EQ(T->Status(), msStopped);
  // The nested .START runs only now, after the handler that asked for it has returned.
  M->IdleAction(g_Now.load());
  EXPECT_EQ(T->Status(), msPlaying);
}

TEST_F(Remote, BlockingWhilePlaying) {
  M->SetBlockRemoteCommandsIfPlaying(true);
  // Queued before the show plays; by the time it runs, the show plays.
  std::thread([&] { EXPECT_TRUE(Run(QStringLiteral(".PAUSE"), true)); }).join();
  Play();
  // On the main thread the refusal comes at once, as the answer to the call.
  EXPECT_FALSE(Run(QStringLiteral(".STOP"), true));
  EXPECT_TRUE(LogContains(QStringLiteral("Blocked remote command while playing [.STOP]...")));
  EXPECT_EQ(T->Status(), msPlaying);
  // Blocking is judged again when a queued call runs. The .PAUSE was accepted while the show stood
  // still, and is dropped now because the show plays.
  M->IdleAction(g_Now.load());
  EXPECT_EQ(T->Status(), msPlaying);
  EXPECT_TRUE(LogContains(QStringLiteral("Blocked remote command while playing [.PAUSE]...")));
  // Web-style callers are never blocked.
  EXPECT_TRUE(Run(QStringLiteral(".STOP"), false, TRemoteCommandChannel::Web));
  EXPECT_EQ(T->Status(), msStopped);
}

TEST_F(Remote, FullQueueAnswersFalse) {
  // Filled from another thread, because on the main thread each call would run at once and nothing
  // would pile up.
  std::thread([&] {
    // ASSERT_TRUE leaves the enclosing function on failure, which works here because the lambda
    // returns nothing.
    for (size_t i = 0; i < TQMT_RemoteCommands_Manager::MaxQueuedCalls; ++i) ASSERT_TRUE(Run(QStringLiteral(".STOP")));
    EXPECT_FALSE(Run(QStringLiteral(".START")));
  }).join();
  EXPECT_TRUE(LogContains(QStringLiteral("Could not queue remote command (queue full): [.START]")));
}

TEST_F(Remote, OverlongInputRefused) {
  // ".START " has 7 characters, so the text is 7 over the limit. It begins with a valid command to
  // show that the whole text is refused before any of it runs.
  const QString text = QStringLiteral(".START ") + QString(TQMT_RemoteCommands_Manager::MaxCommandLength, QLatin1Char('x'));
  EXPECT_FALSE(Run(text));
  EXPECT_EQ(T->Status(), msStopped);
  EXPECT_EQ(g_Log->Count(QStringLiteral("Refused remote command of")), 1);
}

TEST_F(Remote, ExecutionLogNamesChannel) {
  M->Log_CommandExecution = true;
  const std::pair<TRemoteCommandChannel, const char*> channels[] = {
      {TRemoteCommandChannel::Local, "local"},         {TRemoteCommandChannel::Web, "web"},
      {TRemoteCommandChannel::TcpUdp, "TCP/UDP"},      {TRemoteCommandChannel::ClientFrame, "client frame"},
      {TRemoteCommandChannel::Adapter, "adapter"},     {TRemoteCommandChannel::LAN, "LAN"}};
  for (const auto& [channel, name] : channels) {
    EXPECT_TRUE(Run(QStringLiteral(".STOP"), false, channel));
    EXPECT_TRUE(g_Log->Has(QStringLiteral("Executing command [.STOP] from ") + QString::fromLatin1(name))) << name;
  }
  EXPECT_TRUE(g_Log->Has(QStringLiteral("Executed OK: .STOP (Playback: Stop)  ")));
}

// Records each call with its arguments. Every method answers true, so a false from Run comes from
// the executor and not from the players.
struct FakePlayers : IRemoteLivePlayers {
  QStringList Calls;
  bool TriggerStartForPlayerAtAddress(int32_t A, int64_t At, int32_t Fade) override {
    Calls << QStringLiteral("start %1 %2 %3").arg(A).arg(At).arg(Fade);
    return true;
  }
  bool TriggerStopForPlayerAtAddress(int32_t A, int64_t At, int32_t Fade) override {
    Calls << QStringLiteral("stop %1 %2 %3").arg(A).arg(At).arg(Fade);
    return true;
  }
  bool TriggerPlayPositionForPlayerAtAddress(int32_t A, int64_t P) override {
    Calls << QStringLiteral("pos %1 %2").arg(A).arg(P);
    return true;
  }
};

TEST_F(Remote, LivePlayerRowsUseTheLiveClock) {
  FakePlayers players;
  SetRemoteLivePlayers(&players);
  // The clock is stepped by hand, so this position still holds when the commands below run.
  const int64_t now = T->LiveClockStreamManager()->GetLiveClockStream(0)->GetPosition();
  // The second field is a delay: 500 ms adds 5,000,000 units to the live clock. A fade that is not
  // given is passed on as -1.
  EXPECT_TRUE(Run(QStringLiteral(".IA_LivePlayer_TriggerStart=12;500")));
  EXPECT_TRUE(Run(QStringLiteral(".IA_LivePlayer_TriggerStop=3;0;250")));
  EXPECT_TRUE(Run(QStringLiteral(".IA_LivePlayer_PlayPos=4;1500")));
  EXPECT_FALSE(Run(QStringLiteral(".IA_LivePlayer_TriggerStart=-1")));
  EXPECT_FALSE(Run(QStringLiteral(".IA_LivePlayer_TriggerStart=x")));
  // The pointer leads to a local object, so it is withdrawn before the test ends.
  SetRemoteLivePlayers(nullptr);
  // Three entries for five calls: the address -1 and the text "x" were refused before they reached
  // the players.
  EXPECT_EQ(players.Calls, (QStringList{QStringLiteral("start 12 %1 -1").arg(now + 5'000'000),
                                        QStringLiteral("stop 3 %1 250").arg(now),
                                        QStringLiteral("pos 4 %1").arg(T->TimeStrToMS(QStringLiteral("1500")) * 10'000)}));
  Host.Starting = true;
  EXPECT_FALSE(Run(QStringLiteral(".IA_LivePlayer_TriggerStart=12")));
}

TEST(RemoteSpacer, ExtractToNextSpacer) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"5;7", "5", "7"}, {";5;7", ";5;7", ""}, {"5", "5", ""}, {"", "", ""}};
  for (const auto& [in, field, rest] : cases) {
    // The string is input and output at once: the field is cut off and returned, and the rest
    // stays behind. "5;7" returns "5" and leaves "7". A leading spacer does not make an empty
    // first field: ";5;7" is returned whole and leaves nothing.
    QString s = QString::fromLatin1(in);
    EXPECT_EQ(TQMT_RemoteCommands_Manager::ExtractToNextSpacer(s, QStringLiteral(";")), QString::fromLatin1(field));
    EXPECT_EQ(s, QString::fromLatin1(rest));
  }
}

}  // namespace

namespace {

// The executor passes a dot-string row over for texts of another lead: which row takes a text
// must be the same as when every row is asked, also for texts that only a case fold equates.
struct TLeadCase {
  // UTF-16, because two of the texts hold characters outside Latin-1.
  const char16_t* Text;
  const char* TakenBy;  // "" when no row takes it
  int AskedWithGate;    // rows asked in caption order: Kelvin, Send, Short, Thing
};

// Passing the gate is not the same as being taken. ".SENDX" gets as far as the Send row, which
// refuses it, and ".ia_Thing=5" passes because the gate ignores case, but the Thing row's prefix
// test does not. ".IA_Other=1" and ".SEN" stop at the gate, so none of the four rows is asked.
const TLeadCase kLeadCases[] = {
    {u".SEND", "send", 1},         {u".send", "send", 1},     {u".\u017FEND", "send", 1},  // long s folds to s
    {u".SEN", "", 0},              {u"SEND", "", 0},          {u".SENDX", "", 1},
    {u".IA_Thing=5", "thing", 1},  {u".ia_Thing=5", "", 1},   {u".IA_Other=1", "", 0},
    {u".AB", "short", 1},          {u".ab", "short", 1},      {u".\u212A", "kelvin", 1},  // Kelvin sign folds to k
};

class RemoteLead : public testing::TestWithParam<TLeadCase> {};

// Runs the text twice, first with each row judging for itself and then with the gate on. The first
// round is the reference that the second must match.
TEST_P(RemoteLead, GateKeepsWhichRowTakes) {
  auto whole = [](const char* Name, QString* Taken, int* Asked) {
    // Captures by copy, so the handler keeps the name and the two pointers after the outer lambda
    // has returned. It counts before it compares, so a row that refuses still counts as asked.
    return [=](TQMT_RemoteCommand_CustomCommand* R, const QString& S) {
      ++*Asked;
      if (QString::compare(R->CommandBaseString(), S, Qt::CaseInsensitive) != 0) return false;
      *Taken = QString::fromLatin1(Name);
      return true;
    };
  };
  auto prefix = [](const char* Name, QString* Taken, int* Asked) {
    return [=](TQMT_RemoteCommand_CustomCommand* R, const QString& S) {
      ++*Asked;
      // This comparison keeps case, unlike the one for whole texts.
      if (!S.startsWith(R->CommandBaseString())) return false;
      *Taken = QString::fromLatin1(Name);
      return true;
    };
  };
  const QString text = QString::fromUtf16(GetParam().Text);
  QString taken[2];
  int asked[2] = {};
  for (int gated = 0; gated < 2; ++gated) {
    const TRemoteCommandMatch m = gated ? TRemoteCommandMatch::DotString : TRemoteCommandMatch::Own;
    // A new manager for each round, so rows and handlers of the first do not answer in the second.
    TQMT_RemoteCommands_Manager manager;
    manager.AddCommand(QStringLiteral("T: Send"), {}, QStringLiteral(".SEND"), whole("send", &taken[gated], &asked[gated]), false, m);
    manager.AddCommand(QStringLiteral("T: Thing"), {}, QStringLiteral(".IA_Thing="), prefix("thing", &taken[gated], &asked[gated]), false, m);
    manager.AddCommand(QStringLiteral("T: Short"), {}, QStringLiteral(".AB"), whole("short", &taken[gated], &asked[gated]), false, m);
    // Its caption sorts before the other three, so it is the first of the four to be asked
    // although it is added last.
    manager.AddCommand(QStringLiteral("T: Kelvin"), {}, QStringLiteral(".k"), whole("kelvin", &taken[gated], &asked[gated]), false, m);
    EXPECT_EQ(manager.ExecuteCommand(text, nullptr, true, false), *GetParam().TakenBy != 0);
  }
  EXPECT_EQ(taken[0], QString::fromLatin1(GetParam().TakenBy));
  EXPECT_EQ(taken[1], taken[0]);
  // Rows whose lead differs are not asked at all.
  EXPECT_EQ(asked[1], GetParam().AskedWithGate);
}

INSTANTIATE_TEST_SUITE_P(Texts, RemoteLead, testing::ValuesIn(kLeadCases));

TEST(RemoteSelector, GroupsRowsUnderTheirCaptionGroup) {
  TQMT_RemoteCommands_Manager m;
  // The empty handler is enough, because the row is only listed here and not run.
  m.AddCommand(QStringLiteral("Loose row"), QString(), QStringLiteral(".LOOSE"), {}, false);
  QMenu menu;
  m.BuildCommandSelector(menu);
  const QList<QAction*> top = menu.actions();
  // Stops the test before the entries are read by index, should the menu be too short.
  ASSERT_GE(top.size(), 3);
  EXPECT_EQ(top[0]->text(), QStringLiteral("- CANCEL / EXIT -"));
  // Each entry carries its row's index as data, and -1 stands for no choice.
  EXPECT_EQ(top[0]->data().toInt(), -1);
  QStringList texts;
  for (const QAction* a : top) texts << a->text();
  // "Loose row" has no group and sorts among the groups by its caption.
  EXPECT_EQ(texts, (QStringList{"- CANCEL / EXIT -", "Inputs:", "Interactivity:",
                                "30. Loose row (.LOOSE)",  // numbered after the 14 input and 15 interactivity rows
                                "Media:", "Multihead:", "ORV-NET Adapter:", "ORV-NET Server:", "PJLink:", "Playback:",
                                "Screen:", "System:", "TCP/IP Client+Server:", "TCP/IP Client:", "TCP/IP Server:"}));
  // The cancel entry, 13 groups and the loose row; Playback is at index 9.
  ASSERT_EQ(top.size(), 15);
  ASSERT_NE(top[9]->menu(), nullptr);
  EXPECT_EQ(top[9]->text(), QStringLiteral("Playback:"));
  const QList<QAction*> rows = top[9]->menu()->actions();
  ASSERT_EQ(rows.size(), 30);  // 27 transport rows and the three playback volume rows
  // Takes the caption back out of the menu text: "30. Loose row (.LOOSE)" loses the part up to ".
  // " and then the part from " (", which leaves "Loose row". Comparing it with the row found by
  // the stored index shows that text and index belong together.
  EXPECT_EQ(m.Command(rows[0]->data().toInt())->CommandName(), rows[0]->text().section(QStringLiteral(". "), 1).section(QStringLiteral(" ("), 0, 0));
  EXPECT_EQ(rows[0]->toolTip(), m.Command(rows[0]->data().toInt())->CommandDescr());
}

}  // namespace
