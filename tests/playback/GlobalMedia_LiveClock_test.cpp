// Live clock streams: a free-running clock that jumps on a speed change, slaves freed while a
// user still holds them (or never freed), and a LAN state message that the clients cannot read
// back into the same state.

#include "playback/GlobalMedia_Fakes.h"

namespace gmmtest {
namespace {

class GlobalMediaLiveClock : public GlobalMediaTest {
 protected:
  TLiveClockStream& Master() { return *T->LiveClockStream_Master(); }
  const QChar kSep{0xFFFD};
};

TEST_F(GlobalMediaLiveClock, TheStreamRunsFreeAndKeepsItsPositionAcrossASpeedChange) {
  // Content on a live clock keeps moving while the show is stopped.
  Master().SetPosition(1'000'000);
  Advance(100);
  EXPECT_EQ(Master().GetPosition(), 2'000'000);
  Master().SetSpeedRate(0.5);
  EXPECT_EQ(Master().GetPosition(), 2'000'000);
  Advance(100);
  EXPECT_EQ(Master().GetPosition(), 2'500'000);
  EXPECT_EQ(T->Status(), msStopped);
}

TEST_F(GlobalMediaLiveClock, StreamsExistForAddressesZeroAndOneOnly) {
  // An address outside the streams must give nothing, not memory beyond them.
  TLiveClockStreamManager* manager = T->LiveClockStreamManager();
  EXPECT_EQ(manager->GetLiveClockStreamCount(), 2);
  EXPECT_EQ(manager->GetLiveClockStream(0), T->LiveClockStream_Master());
  EXPECT_NE(manager->GetLiveClockStream(1), nullptr);
  EXPECT_EQ(manager->GetLiveClockStream(2), nullptr);
  EXPECT_EQ(manager->GetLiveClockStream(-1), nullptr);
}

TEST_F(GlobalMediaLiveClock, ASlaveLivesUntilItsLastUserReleasesIt) {
  // A slave freed while another user holds it is read after free by that user.
  TLiveClockStream_Slave* first = nullptr;
  TLiveClockStream_Slave* second = nullptr;
  ASSERT_TRUE(Master().SlaveClockStream_Add(QStringLiteral("AS5"), first));
  ASSERT_TRUE(Master().SlaveClockStream_Add(QStringLiteral("AS5"), second));
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->RefCount(), 2);
  EXPECT_EQ(Master().SlaveCount(), 1);
  EXPECT_FALSE(Master().SlaveClockStream_Release(first));
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second->RefCount(), 1);
  TLiveClockStream_Slave* looked = nullptr;
  EXPECT_FALSE(Master().SlaveClockStream_Get(QStringLiteral("AS6"), looked));
  EXPECT_EQ(looked, nullptr);
  TLiveClockStream_Slave::ReleaseRef(second);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(Master().SlaveCount(), 0);
}

TEST_F(GlobalMediaLiveClock, DestroyingAStreamFreesTheSlavesItStillHolds) {
  // Run under the leak checker: three slaves held by users that never released them.
  auto stream = std::make_unique<TLiveClockStream>(T->LiveClockStreamManager(), 1);
  TLiveClockStream_Slave* s = nullptr;
  for (const char* id : {"AS1", "AS2", "AS3"}) stream->SlaveClockStream_Add(QString::fromLatin1(id), s);
  EXPECT_EQ(stream->SlaveCount(), 3);
  stream.reset();
}

TEST_F(GlobalMediaLiveClock, AStateChangeSendsTheExactMessageToTheClients) {
  // A message the clients cannot parse leaves their scrolling texts out of step.
  TLiveClockStream_Slave* slave = nullptr;
  Master().SlaveClockStream_Add(QStringLiteral("AS5"), slave);
  Master().SetPosition(7'000'000);
  slave->SetSpeedRate(1.5);
  ASSERT_EQ(LAN.Sent.size(), 1);
  EXPECT_EQ(LAN.Sent[0], QStringLiteral("^SendLiveClockSlaveStatus") + kSep + QStringLiteral("0;AS5;1;1.5;0;7000000") + kSep +
                             QStringLiteral("||") + kSep);
  Advance(10);
  slave->SetStatus(msPlaying);
  ASSERT_EQ(LAN.Sent.size(), 2);
  EXPECT_EQ(LAN.Sent[1], QStringLiteral("^SendLiveClockSlaveStatus") + kSep + QStringLiteral("0;AS5;3;1.5;0;7100000") + kSep +
                             QStringLiteral("||") + kSep);
  slave->SetSpeedRate(1.5);  // unchanged: nothing sent
  slave->SetStatus(msPlaying);
  EXPECT_EQ(LAN.Sent.size(), 2);
  EXPECT_FALSE(slave->DUDEVO_Sync_SendStatus());  // the send never reports success
  EXPECT_EQ(LAN.Sent.size(), 3);
  TLiveClockStream_Slave::ReleaseRef(slave);
}

TEST_F(GlobalMediaLiveClock, ASlaveGoesOnFromWhereItStandsAcrossRateChangesAndPauses) {
  // A scrolling text must not jump back to its start when its speed changes or it pauses.
  TLiveClockStream_Slave* slave = nullptr;
  Master().SlaveClockStream_Add(QStringLiteral("AS7"), slave);
  auto at = [&] {
    // What a reader (the text object, a LAN client) makes of the state the slave sends.
    int64_t p = slave->BasePosition();
    if (slave->Status() == msPlaying) p += int64_t(double(Master().GetPosition() - slave->Offset()) * slave->SpeedRate());
    return p;
  };
  slave->SetSpeedRate(1.0);
  slave->SetStatus(msPlaying);
  Advance(100);
  EXPECT_EQ(at(), 1'000'000);
  slave->SetSpeedRate(2.0);
  EXPECT_EQ(at(), 1'000'000);
  EXPECT_EQ(slave->Position(), 1'000'000);
  Advance(100);
  EXPECT_EQ(at(), 3'000'000);
  slave->SetStatus(msPaused);
  Advance(500);
  EXPECT_EQ(at(), 3'000'000);
  slave->SetStatus(msPlaying);
  Advance(50);
  EXPECT_EQ(at(), 4'000'000);
  TLiveClockStream_Slave::ReleaseRef(slave);
}

TEST_F(GlobalMediaLiveClock, NothingIsSentWithoutAnEnabledServerOrInTheProfessionalEdition) {
  // Sending without a server role floods a network that has no clients.
  TLiveClockStream_Slave* slave = nullptr;
  Master().SlaveClockStream_Add(QStringLiteral("AS1"), slave);
  LAN.ServerEnabled = false;
  slave->SetSpeedRate(2);
  LAN.ServerEnabled = true;
  SetEdition(TEdition::Professional);
  slave->SetSpeedRate(3);
  EXPECT_TRUE(LAN.Sent.isEmpty());
  TLiveClockStream_Slave::ReleaseRef(slave);
}

TEST_F(GlobalMediaLiveClock, PeriodicSendsAreAtLeastASecondApart) {
  // Periodic sends on every pass would flood the LAN group.
  TLiveClockStream_Slave* slave = nullptr;
  Master().SlaveClockStream_Add(QStringLiteral("AS1"), slave);
  slave->DUDEVO_Sync_SendStatus_Periodically();
  EXPECT_EQ(LAN.Sent.size(), 1);
  Advance(600);
  EXPECT_FALSE(slave->DUDEVO_Sync_SendStatus_Periodically());
  EXPECT_EQ(LAN.Sent.size(), 1);
  Advance(401);
  slave->DUDEVO_Sync_SendStatus_Periodically();
  EXPECT_EQ(LAN.Sent.size(), 2);
  TLiveClockStream_Slave::ReleaseRef(slave);
}

TEST_F(GlobalMediaLiveClock, AClientTakesOverTheStateOfItsSlaveOfTheSameID) {
  // A state that does not read back as sent runs the client's text at another speed.
  TLiveClockStream_Slave* server = nullptr;
  Master().SlaveClockStream_Add(QStringLiteral("AS5"), server);
  Master().SetPosition(3'000'000);
  server->SetSpeedRate(0.25);
  server->SetStatus(msPlaying);
  const QString message = LAN.Sent.last();

  TLiveClockStream_Slave::ReleaseRef(server);
  TearDownTransport();
  Build(true);  // the client
  TLiveClockStream_Slave* client = nullptr;
  TLiveClockStream* stream = T->LiveClockStream_Master();
  stream->SlaveClockStream_Add(QStringLiteral("AS5"), client);
  EXPECT_TRUE(T->LiveClockStreamManager()->DUDEVO_SyncLiveClockSlaves_Process(QStringLiteral("noise") + message));
  EXPECT_EQ(client->Status(), msPlaying);
  EXPECT_DOUBLE_EQ(client->SpeedRate(), 0.25);
  EXPECT_EQ(client->BasePosition(), 0);
  EXPECT_EQ(client->Offset(), 3'000'000);
  TLiveClockStream_Slave::ReleaseRef(client);
}

TEST_F(GlobalMediaLiveClock, ReceivingForAnUnknownSlaveOrWithoutTheCommand) {
  // Bad or foreign input must change nothing rather than a wrong slave.
  TLiveClockStream_Slave* slave = nullptr;
  Master().SlaveClockStream_Add(QStringLiteral("AS1"), slave);
  TLiveClockStreamManager* manager = T->LiveClockStreamManager();
  EXPECT_TRUE(manager->DUDEVO_SyncLiveClockSlaves_Process(QStringLiteral("^SendLiveClockSlaveStatus") + kSep +
                                                          QStringLiteral("0;AS9;3;2;1;1") + kSep));
  EXPECT_EQ(slave->Status(), msStopped);
  EXPECT_TRUE(manager->DUDEVO_SyncLiveClockSlaves_Process(QStringLiteral("^SendLiveClockSlaveStatus") + kSep +
                                                          QStringLiteral("x;AS1;3;2;1;1") + kSep));
  EXPECT_EQ(slave->Status(), msStopped);
  EXPECT_FALSE(manager->DUDEVO_SyncLiveClockSlaves_Process(QStringLiteral("^SendPlayPosition") + kSep));
  // Unreadable fields keep their values; readable ones are taken.
  EXPECT_TRUE(manager->DUDEVO_SyncLiveClockSlaves_Process(QStringLiteral("^SendLiveClockSlaveStatus") + kSep +
                                                          QStringLiteral("0;AS1;?;0.5;x;42") + kSep));
  EXPECT_EQ(slave->Status(), msStopped);
  EXPECT_DOUBLE_EQ(slave->SpeedRate(), 0.5);
  EXPECT_EQ(slave->BasePosition(), 0);
  EXPECT_EQ(slave->Offset(), 42);
  TLiveClockStream_Slave::ReleaseRef(slave);
}

}  // namespace
}  // namespace gmmtest
