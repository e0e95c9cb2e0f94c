// The live players' LAN messages and services. A received state overwrites a player's clock base,
// positions and triggers, so a malformed one must change nothing; the broadcast of a stream must
// stay with the connection that owns it, not with whoever names itself first.

#include "video/QMT_AV_LoopAndPlaylist_Manager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Positions and live clock values count 10,000 to the millisecond, so kSec is 10,000,000. The
// ClockMS values and the fade times in triggers are plain milliseconds; mixing the two is wrong by
// a factor of 10,000.
constexpr int64_t kMS = 10'000;
constexpr int64_t kSec = 1000 * kMS;
// Every expected message text closes with this mark, two U+FFFD characters around two bars. The
// malformed texts get it too, so a missing end cannot be what rejects them.
const QString kEnd = QString(QChar(0xFFFD)) + QStringLiteral("||") + QChar(0xFFFD);

// Keeps sent texts in two lists, one per direction, so a test can tell who was addressed and that
// nothing was sent at all. Clock moves only when a test adds to it, which makes the timeouts
// exact.
struct FakeLink : IQMT_LivePlayersLink {
  bool Server = false, ClientSlave = false;
  int64_t Clock = 1'000'000;
  std::vector<QString> ToClients, ToServer;
  bool ServerEnabled() override { return Server; }
  void Send_CommandStrToClients(const QString& t) override { ToClients.push_back(t); }
  bool ClientConnectedInSlaveModeToOtherServer() override { return ClientSlave; }
  void SendCommandString(const QString& t) override { ToServer.push_back(t); }
  int64_t ClockMS() override { return Clock; }
  QString TimeText(int64_t p) override { return QString::number(p / kMS); }
};

// The live clock stands still at 100 s, apart from Link.Clock: advancing one does not move the
// other. The visual position of 5 s lies before the media's EndPos of 3600 s.
struct FakeEnv : IQMT_AV_LoopPlayerEnvironment {
  int64_t Now = 100 * kSec;
  int64_t LiveClockNow() override { return Now; }
  int64_t VisualPlayPosition() override { return 5 * kSec; }
  int64_t ClockMS() override { return 0; }
};

// The punctuation is part of the format: pause and stop have no semicolon before the end mark,
// start and base time do. The expected texts are written out by hand because a round trip alone
// would miss a change made to writer and reader alike.
TEST(LiveStreamMessages, TextsAsTheOtherComputersReadThem) {
  EXPECT_EQ(QMT_LiveStreamTriggerPauseMessage({5, 123456789, 500}),
            QStringLiteral("^SendLiveStreamTriggerPause=5;123456789;500") + kEnd);
  EXPECT_EQ(QMT_LiveStreamTriggerStopMessage({7, 1, -1}), QStringLiteral("^SendLiveStreamTriggerStop=7;1;-1") + kEnd);
  EXPECT_EQ(QMT_LiveStreamTriggerStartMessage({5, 123456789, 500, 3, 4}),
            QStringLiteral("^SendLiveStreamTriggerStart=5;123456789;500;3;4;") + kEnd);
  TQMT_LiveStreamBaseTime s;
  s.Address = 5;
  s.LiveClockPosition = 1;
  s.StreamBaseTime = 2;
  s.PlayPositionBaseTime[0] = 3;
  // The smallest 64-bit value must survive as text and be read back exactly in a slot's base,
  // although the stream base just next to it is refused below at -9223372036854775807.
  s.PlayPositionBaseTime[1] = INT64_MIN;
  s.PlayPositionCacheTime[0] = 5;
  s.PlayPositionCacheTime[1] = 6;
  s.Loop_NumLoopsDone = 7;
  s.ActivePlayerIndex = 1;
  s.PauseMode = 0;
  s.IsPlaying = 1;
  s.Time_Start = 11;
  s.Time_Resume = 12;
  s.Time_Pause = 13;
  s.Time_Stop = 14;
  s.TriggerReadyToTrigger = 1;
  const QString text = QMT_LiveStreamBaseTimeMessage(s);
  EXPECT_EQ(text, QStringLiteral("^SendLiveStreamBaseTime=5;1;2;3;-9223372036854775808;5;6;7;1;0;1;11;12;13;14;1;") + kEnd);
  const auto back = QMT_ReadLiveStreamMessage(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->BaseTime.PlayPositionBaseTime[1], INT64_MIN);
  EXPECT_EQ(back->BaseTime.Time_Stop, 14);
  EXPECT_EQ(back->BaseTime.TriggerReadyToTrigger, 1);
}

TEST(LiveStreamMessages, MalformedOrOutOfRangeFieldsAreDropped) {
  // Each text breaks one field and leaves the others plausible, so an accepted one points at the
  // check that failed. The base time texts vary 5;1;2;3;4;5;6;7;1;0;1;11;12;13;14;1, whose ninth
  // field is the active slot, tenth the pause mode and last the ready flag.
  const char* bad[] = {
      "^SendLiveStreamTriggerPause=300;1;0",                               // address beyond 299
      "^SendLiveStreamTriggerPause=-1;1;0",                                // negative address
      "^SendLiveStreamTriggerPause=5;1",                                   // field missing
      "^SendLiveStreamTriggerPause=5;x;0",                                 // not a number
      "^SendLiveStreamTriggerStart=5;1;99999999999;0;0;",                  // fade beyond 32 bits
      "^SendLiveStreamBaseTime=5;1;2;3;4;5;6;7;2;0;1;11;12;13;14;1;",      // slot 2
      "^SendLiveStreamBaseTime=5;1;2;3;4;5;6;7;1;2;1;11;12;13;14;1;",      // pause 2
      "^SendLiveStreamBaseTime=5;1;2;3;4;5;6;7;1;0;1;11;12;13;14;2;",      // ready 2
      "^SendLiveStreamBaseTime=5;1;2;3;4;5;6;-1;1;0;1;11;12;13;14;1;",     // negative loop count
      "^SendLiveStreamBaseTime=5;1;-9223372036854775807;3;4;5;6;7;1;0;1;11;12;13;14;1;",  // base beyond any clock
      "^SendLiveStreamTriggerStop=5;9223372036854775807;0",                // stop beyond any clock
  };
  for (const char* t : bad) EXPECT_FALSE(QMT_ReadLiveStreamMessage(QString::fromLatin1(t) + kEnd)) << t;
  EXPECT_FALSE(QMT_ReadLiveStreamMessage(QStringLiteral("^SendPing=1")));
  // 299 is the highest valid address; together with the refused 300 this pins the limit from both
  // sides.
  EXPECT_TRUE(QMT_ReadLiveStreamMessage(QStringLiteral("^SendLiveStreamTriggerPause=299;1;0") + kEnd));
}

class Services : public testing::Test {
 protected:
  // Returns a player that waits for its trigger: started and computed once, but not playing. The
  // tests use the pointer without deleting it. PlayerAdded is not called here, so a test about
  // held starts has to call it itself.
  TQMT_AV_LoopAndPlaylist_Player* AddPlayer(int32_t Address, bool Show = true) {
    auto* p = new TQMT_AV_LoopAndPlaylist_Player(&Env, Address, int32_t(Address));
    TQMT_AV_LoopMedia m;
    m.EndPos = 3600 * kSec;
    m.VideoDuration = 100 * kSec;
    m.Start_TriggeredByCommand = true;
    m.LiveStreamShowInDUDEVO = Show;
    p->SetMedia(m);
    p->Start();
    p->CalcPlayPosition();
    S.Players().AddPlayer(p);
    return p;
  }
  // Link and Env stand before S because members are destroyed in reverse order: S has Link's
  // address and the players have Env's, so both must outlive S.
  FakeLink Link;
  FakeEnv Env;
  TQMT_LivePlayerServices S{&Link};
};

TEST_F(Services, AStartOnTheServerStartsTheLocalPlayerAndIsSentToTheClients) {
  Link.Server = true;
  TQMT_AV_LoopAndPlaylist_Player* p = AddPlayer(5);
  bool exists = false, triggered = false;
  // The fourth argument true only asks: the call succeeds and reports that the player exists, but
  // triggers nothing. The same call with false then does the work, so the single message counted
  // below comes from it.
  EXPECT_TRUE(S.TriggerStartForPlayerAtAddress(5, Env.Now, 500, true, &exists, &triggered));
  EXPECT_TRUE(exists);
  EXPECT_FALSE(triggered);
  EXPECT_TRUE(Link.ToClients.empty()) << "asking only sends nothing";
  EXPECT_TRUE(S.TriggerStartForPlayerAtAddress(5, Env.Now, 500, false, &exists, &triggered));
  EXPECT_TRUE(triggered);
  EXPECT_TRUE(p->IsPlaying());
  ASSERT_EQ(Link.ToClients.size(), 1u);
  EXPECT_TRUE(Link.ToClients[0].startsWith(QStringLiteral("^SendLiveStreamTriggerStart=5;")));
  // Without a player here the start still reaches the clients.
  EXPECT_TRUE(S.TriggerStartForPlayerAtAddress(9, Env.Now, 500, false, &exists, &triggered));
  EXPECT_FALSE(exists);
}

TEST_F(Services, AClientAppliesTheServersTriggersAndRefusesAClientsOnes) {
  TQMT_AV_LoopAndPlaylist_Player* p = AddPlayer(5);
  const QString start = QMT_LiveStreamTriggerStartMessage({5, Env.Now, 0, 0, 0});
  // The second argument says whether the message came from the server. The same text is refused
  // with false and applied with true, so the sender decides here, not the content.
  EXPECT_FALSE(S.ProcessReceivedMessage(start, false, QStringLiteral("client-1")));
  EXPECT_FALSE(p->IsPlaying());
  EXPECT_TRUE(S.ProcessReceivedMessage(start, true, {}));
  EXPECT_TRUE(p->IsPlaying());
  EXPECT_TRUE(Link.ToClients.empty() && Link.ToServer.empty()) << "a received trigger is not sent back";
}

// A client's object loads again on its timeline's jump: a start landing while it has no player
// reaches the next player at its address, unless it came too long ago or a stop followed.
TEST(ServicesHeldStart, TheServersStartBetweenTwoLoadsReachesTheNextPlayer) {
  struct Case {
    const char* Name;
    int64_t LaterMS;
    bool Stopped;
    bool Plays;
  };
  // The cases place the hold limit somewhere between 500 and 10,500 ms. The stop is stamped one
  // second after the start, so it is the later command.
  for (const Case c : {Case{"at once", 500, false, true}, Case{"too late", 10'500, false, false},
                       Case{"stopped", 500, true, false}}) {
    SCOPED_TRACE(c.Name);
    FakeLink link;
    FakeEnv env;
    TQMT_LivePlayerServices s{&link};
    EXPECT_TRUE(s.ProcessReceivedMessage(QMT_LiveStreamTriggerStartMessage({5, env.Now, 0, 0, 0}), true, {}));
    if (c.Stopped)
      s.ProcessReceivedMessage(QMT_LiveStreamTriggerStopMessage({5, env.Now + kSec, 0}), true, {});
    // Only the link's clock moves, while env.Now stays at the trigger time. The start's age must
    // therefore be taken from ClockMS for the second case to expire.
    link.Clock += c.LaterMS;
    auto* p = new TQMT_AV_LoopAndPlaylist_Player(&env, 5, 5);
    TQMT_AV_LoopMedia m;
    m.EndPos = 3600 * kSec;
    m.VideoDuration = 100 * kSec;
    m.Start_TriggeredByCommand = true;
    p->SetMedia(m);
    p->Start();
    p->CalcPlayPosition();
    s.Players().AddPlayer(p);
    // The player is listed first and then announced; the held start is expected to have reached it
    // once both calls are done.
    s.PlayerAdded(*p);
    EXPECT_EQ(p->IsPlaying(), c.Plays);
    // Held once: a later player there starts on its own trigger only.
    auto* q = new TQMT_AV_LoopAndPlaylist_Player(&env, 5, 6);
    q->SetMedia(m);
    q->Start();
    s.Players().AddPlayer(q);
    s.PlayerAdded(*q);
    EXPECT_FALSE(q->IsPlaying());
  }
}

TEST_F(Services, TheFirstBroadcasterKeepsItsTagUntilSixSecondsOfSilence) {
  const QString tag = QMT_LiveStreamDataTag(5);
  EXPECT_EQ(tag, QStringLiteral("DUDEVO_LiveStreamData_5"));
  EXPECT_TRUE(S.DUDEVO_CheckForBroadcastFirstActiveClient(tag, QStringLiteral("conn-A")));
  Link.Clock += 5000;
  EXPECT_FALSE(S.DUDEVO_CheckForBroadcastFirstActiveClient(tag, QStringLiteral("conn-B")));
  // The connection name is compared without regard to case, so this is still conn-A, while conn-B
  // was refused at the same moment.
  EXPECT_TRUE(S.DUDEVO_CheckForBroadcastFirstActiveClient(tag, QStringLiteral("CONN-a")));
  // 6001 ms pass after the owner's last call, just over the limit. conn-B then takes the tag, and
  // conn-A is refused at once, because a former owner has no claim left.
  Link.Clock += 6001;
  EXPECT_TRUE(S.DUDEVO_CheckForBroadcastFirstActiveClient(tag, QStringLiteral("conn-B")));
  EXPECT_FALSE(S.DUDEVO_CheckForBroadcastFirstActiveClient(tag, QStringLiteral("conn-A")));

  // A base time from a connection that does not own the tag is neither applied nor passed on.
  TQMT_LiveStreamBaseTime s;
  // Address 5 leads to the same tag as above, and the clock has not moved since conn-B took it. No
  // player exists here, so the result depends on the ownership alone.
  s.Address = 5;
  EXPECT_FALSE(S.ProcessReceivedMessage(QMT_LiveStreamBaseTimeMessage(s), false, QStringLiteral("conn-A")));
  EXPECT_TRUE(S.ProcessReceivedMessage(QMT_LiveStreamBaseTimeMessage(s), false, QStringLiteral("conn-B")));
}

TEST_F(Services, ABaseTimeReachesEveryPlayerOfItsAddressAndNoneOutsideTheRange) {
  TQMT_AV_LoopAndPlaylist_Player* a = AddPlayer(5);
  TQMT_AV_LoopAndPlaylist_Player* b = AddPlayer(5);
  TQMT_LiveStreamBaseTime s;
  s.Address = 5;
  // The stamp equals the live clock, so the state applies at once. The player's own tests show a
  // stamp 300 ms old being refused and one 400 ms ahead having to wait.
  s.LiveClockPosition = Env.Now;
  // With the clock at 100 s and the base at 80 s, both players must stand at 20 s. That is well
  // inside the 100 s video, so no pass end interferes.
  s.StreamBaseTime = Env.Now - 20 * kSec;
  s.PlayPositionBaseTime[1] = TQMT_AV_LoopAndPlaylist_Player::kNone;
  s.IsPlaying = 1;
  EXPECT_TRUE(S.SetStreamBaseTimeForPlayerAtAddress(s));
  EXPECT_EQ(a->CalcPlayPosition(), 20 * kSec);
  EXPECT_EQ(b->CalcPlayPosition(), 20 * kSec);
  s.Address = 300;
  EXPECT_FALSE(S.SetStreamBaseTimeForPlayerAtAddress(s));
}

TEST_F(Services, TheWebTextJoinsTheShownPlayersAndTellsOnlyAChange) {
  AddPlayer(5);
  AddPlayer(6, false);
  AddPlayer(7);
  QString text;
  EXPECT_TRUE(S.ORVWeb_ChannelData_LivePlayers(text));
  EXPECT_EQ(text, QStringLiteral("<ID='D[5]' playposition='0'><ID='D[7]' playposition='0'>"));
  // The clock and the players are unchanged since the first call, so the second has nothing new to
  // tell and returns false.
  EXPECT_FALSE(S.ORVWeb_ChannelData_LivePlayers(text));
}

TEST_F(Services, TheSpeedActionsMoveEveryPlayersRate) {
  // With no player the call returns the normal rate of 1.0 instead of failing. With players it
  // returns the new rate, here 1.0 raised by 0.1, and the second player must follow although the
  // name speaks of the first.
  EXPECT_EQ(S.ChangeSpeed_ForFirst_AV_LoopAndPlaylist_Player(0.1), 1.0) << "no player";
  TQMT_AV_LoopAndPlaylist_Player* a = AddPlayer(5);
  TQMT_AV_LoopAndPlaylist_Player* b = AddPlayer(6);
  EXPECT_DOUBLE_EQ(S.ChangeSpeed_ForFirst_AV_LoopAndPlaylist_Player(0.1), 1.1);
  EXPECT_DOUBLE_EQ(a->PlaybackRate(), 1.1);
  EXPECT_DOUBLE_EQ(b->PlaybackRate(), 1.1);
}

TEST_F(Services, OnlyTheBaseTimeGoesFromAClientToItsServer) {
  Link.ClientSlave = true;
  AddPlayer(5);
  TQMT_LiveStreamBaseTime s;
  s.Address = 5;
  // The base time does reach the server's list, yet the result is false: a caller must not read
  // false as nothing having gone out.
  EXPECT_FALSE(S.SendLiveStreamBaseTime(s)) << "a client's send does not count as sent";
  EXPECT_EQ(Link.ToServer.size(), 1u);
  // The pause has a player at its address but must add nothing to the server's list, so the count
  // stays at one.
  S.TriggerPauseForPlayerAtAddress(5, Env.Now, 0, false);
  EXPECT_EQ(Link.ToServer.size(), 1u);
}

}  // namespace
