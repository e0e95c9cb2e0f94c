// The client's rate correction: lags and leads map to their catch-up steps, a lag within twice
// the ping is left as "High ping", beyond 5 s the transport stops, and a paused server rate
// does not divide by zero.

#include "common/EventLoop.h"
#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "lan_group/Form_ORV_NETClient.h"
#include "lan_group/Frame_ORVLANClient.h"
#include "lan_group/LANClientSync.h"
#include "lan_group/LANProtocol.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <memory>

namespace {

struct TSyncCase {
  int64_t Diff, Ping;
  double ServerRate;
  bool Stop, ChangeRate, CatchUp;
  double Rate;
  const char* State;
};

class LANClientSync : public testing::TestWithParam<TSyncCase> {};

TEST_P(LANClientSync, DifferenceGivesItsCorrection) {
  const TSyncCase& c = GetParam();
  const lan::TLANSyncCorrection out = lan::LANClientSync_PlayingCorrection(c.Diff, c.Ping, c.ServerRate);
  EXPECT_EQ(out.Stop, c.Stop);
  EXPECT_EQ(out.ChangeRate, c.ChangeRate);
  EXPECT_EQ(out.CatchUp, c.CatchUp);
  if (c.ChangeRate) {
    EXPECT_DOUBLE_EQ(out.Rate, c.Rate);
  }
  EXPECT_EQ(out.State, QString::fromUtf8(c.State));
}

INSTANTIATE_TEST_SUITE_P(
    Differences, LANClientSync,
    testing::Values(TSyncCase{-300, 120, 1.0, false, true, true, 1.2, "Catching up with 20%"},
                    TSyncCase{-7, 1, 1.0, false, true, true, 1.005, "Catching up with 0.5%"},
                    TSyncCase{-3, 1, 1.0, false, true, true, 1.0025, "Catching up with 0.25%"},
                    TSyncCase{-1500, 10, 1.0, false, true, true, 2.0, "Catching up with 100%"},
                    TSyncCase{-200, 120, 1.0, false, false, false, 0, "High ping"},
                    TSyncCase{60, 5, 1.0, false, true, true, 1.0 / 1.1, "Slowing down with 10%"},
                    TSyncCase{10, 5, 2.0, false, true, false, 2.0, "In sync.(+-5ms) (Ping: 5ms)"},
                    TSyncCase{2, 0, 1.0, false, true, false, 1.0, "In sync. (Ping: 0ms)"},
                    TSyncCase{-6000, 10, 1.0, true, false, false, 0, "Stopped"},
                    // A paused server: the difference is taken at rate 0.0001.
                    TSyncCase{1, 5, 0.0, false, true, true, 0.0, "Slowing down with 100%"}));

TEST(LANClientSyncStart, StartsAheadByTheRoundTripLessTheDelay) {
  EXPECT_EQ(lan::LANClientSync_StartPosition(50'000'000, 40, 1.5, 100'000), 50'000'000 + 600'000 - 100'000);
}

}  // namespace

// The client frame applying complete statuses on a driven clock: a lag played off at ×1.2 and
// the server rate back 1000 ms later, a start at the extrapolated position, "No Sync" untouched.

namespace {

struct TTransport final : ILANClientServices {
  int Status = 1;
  int64_t Position = 0;
  double Rate = 1.0;
  QList<double> Rates;
  QList<int64_t> Positions;
  QList<int> Statuses;
  bool NoAudio = false;
  int Mode = -1;
  QDateTime Local = QDateTime(QDate(2026, 12, 28), QTime(10, 0, 0));
  QList<QDateTime> ClockSets;
  TLANClockResult ClockAnswer = TLANClockResult::Set;
  bool Loading = false;
  bool ProjectLoading() override { return Loading; }
  bool SyncToPCClockNoAudio() override { return NoAudio; }
  void SetSyncToPCClockNoAudio(bool V) override { NoAudio = V; }
  void SetSyncMode(int M) override { Mode = M; }
  QDateTime LocalTime() override { return Local; }
  TLANClockResult SetComputerClock(const QDateTime& T, QString& Reason) override {
    ClockSets << T;
    Reason = QStringLiteral("Operation not permitted");
    return ClockAnswer;
  }
  void SetTransportStatus(int S) override {
    Status = S;
    Statuses << S;
  }
  void SetPlayPosition(int64_t P) override {
    Position = P;
    Positions << P;
  }
  void SetPlaybackRate(double R) override {
    Rate = R;
    Rates << R;
  }
  bool OpenProject(const QString&) override { return true; }
  void ExitProgram() override {}
  void PowerOff() override {}
  int TransportStatus() override { return Status; }
  int64_t TransportPosition() override { return Position; }
  double TransportRate() override { return Rate; }
  QStringList Texts;  // "address:text"
  QStringList ColourStatus;
  void SetSurfaceFontTextData(int32_t Address, const QString& Text) override {
    Texts << QString::number(Address) + u':' + Text;
  }
  void ApplyGlobalColorManagementStatus(const QString& Text) override { ColourStatus << Text; }
};

class LANClientFollowsRate : public testing::Test {
 protected:
  void SetUp() override {
    Root = lvtest::NewTempDir(QStringLiteral("lanclientsync"));
    SetGlobalSettingsFolder(Root + QStringLiteral("/Configuration/"), QStringLiteral("lumaVISO_test"));
    const QString section = QStringLiteral("ORV_LAN_CLIENT_Settings");
    GlobalSettings_WriteString(section, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteBool(section, QStringLiteral("Enabled"), true);
    Client = std::make_unique<TFrame_ORVLANClient>();
    Client->SetClock([this] { return Clock; });
    Client->SetServices(&Transport);
  }
  void TearDown() override {
    Client.reset();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
  }
  QString Root;
  int64_t Clock = 100'000;
  TTransport Transport;
  std::unique_ptr<TFrame_ORVLANClient> Client;
};

TEST_F(LANClientFollowsRate, ALagIsPlayedOffAndTheServerRateComesBack) {
  Transport.Status = 3;
  Transport.Position = 100'000'000 - 3'000'000;  // 300 ms behind
  Client->UpdatePlaybackStatus(3, 100'000'000, 0, 1.0, Clock - 120, 0);
  EXPECT_EQ(Client->SyncStateText(), QStringLiteral("Catching up with 20%"));
  EXPECT_DOUBLE_EQ(Transport.Rate, 1.2);
  Clock += 999;
  Client->IdleAction(Clock);
  EXPECT_DOUBLE_EQ(Transport.Rate, 1.2);
  Clock += 1;
  Client->IdleAction(Clock);
  EXPECT_DOUBLE_EQ(Transport.Rate, 1.0);
}

TEST_F(LANClientFollowsRate, AStartTakesTheExtrapolatedPositionAndNoSyncChangesNothing) {
  Transport.Loading = true;  // a project still loading is not started
  Client->UpdatePlaybackStatus(3, 50'000'000, 0, 1.0, Clock - 40, 0);
  EXPECT_EQ(Transport.Status, 1);
  Transport.Loading = false;
  Client->UpdatePlaybackStatus(3, 50'000'000, 0, 1.0, Clock - 1500, 1);  // no sync
  Client->UpdatePlaybackStatus(3, 50'000'000, 0, 1.0, Clock - 40, 1);
  EXPECT_EQ(Transport.Status, 1);
  EXPECT_TRUE(Transport.Rates.isEmpty());
  Client->UpdatePlaybackStatus(3, 50'000'000, 0, 1.0, Clock - 40, 0);
  EXPECT_EQ(Transport.Status, 3);
  EXPECT_EQ(Transport.Position, 50'000'000 + 400'000);
  Transport.Position -= 60'000'000;  // 6 s behind: stop rather than race
  Client->UpdatePlaybackStatus(3, 50'000'000, 0, 1.0, Clock - 40, 0);
  EXPECT_EQ(Transport.Status, 1);
}

}  // namespace

// The complete status sets the computer clock only on a short ping and a real offset, and a
// changed clock source skips the play correction of that round rather than correcting against
// a base that just moved.

namespace {

QString CompleteStatus(int Status, int64_t Position, const QDateTime& ServerTime, const char* NoAudio, int Mode) {
  return QStringLiteral("CS%1;%2;0;1.0000000;").arg(Status).arg(Position) +
         ServerTime.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QStringLiteral(";0;") +
         QString::fromLatin1(NoAudio) + u';' + QString::number(Mode) + u';';
}

struct TClockCase {
  int64_t OffsetMS, Ping;
  TLANClockResult Answer;
  bool Called;
  const char* Ending;  // of the log line; empty when nothing is set
};

class LANClientClock : public LANClientFollowsRate, public testing::WithParamInterface<TClockCase> {};

TEST_P(LANClientClock, OffsetAndPingDecideTheClockSeam) {
  const TClockCase& c = GetParam();
  Transport.ClockAnswer = c.Answer;
  const QDateTime server = Transport.Local.addMSecs(c.OffsetMS);
  ASSERT_TRUE(Client->ProcessCompleteStatus(CompleteStatus(1, 0, server, "0", 0), Clock - c.Ping));
  ASSERT_EQ(Transport.ClockSets.size(), c.Called ? 1 : 0);
  if (c.Called) {
    EXPECT_EQ(Transport.ClockSets[0], server);
    EXPECT_TRUE(Client->ClockAdjustText().endsWith(QString::fromUtf8(c.Ending))) << Client->ClockAdjustText().toStdString();
    // No second try before the next check time.
    Client->ProcessCompleteStatus(CompleteStatus(1, 0, server, "0", 0), Clock - c.Ping);
    EXPECT_EQ(Transport.ClockSets.size(), 1);
  } else {
    EXPECT_TRUE(Client->ClockAdjustText().isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, LANClientClock,
    testing::Values(TClockCase{3000, 50, TLANClockResult::Set, true, "(Ping: 50ms): OK"},
                    TClockCase{-3000, 50, TLANClockResult::PrivilegeFailed, true,
                               "Adjusting privilege-level FAILED: Operation not permitted"},
                    TClockCase{3000, 50, TLANClockResult::SetFailed, true, ") FAILED"},
                    TClockCase{3000, 150, TLANClockResult::Set, false, ""},
                    TClockCase{1000, 5, TLANClockResult::Set, false, ""}));

TEST_F(LANClientFollowsRate, AChangedClockSourceSkipsThatRoundsCorrection) {
  Transport.Status = 3;
  Transport.Position = 100'000'000 - 3'000'000;  // 300 ms behind
  ASSERT_TRUE(Client->ProcessCompleteStatus(CompleteStatus(3, 100'000'000, Transport.Local, "-1", 0), Clock - 120));
  EXPECT_TRUE(Transport.NoAudio);
  EXPECT_EQ(Transport.Mode, 0);
  EXPECT_TRUE(Transport.Rates.isEmpty());
  ASSERT_TRUE(Client->ProcessCompleteStatus(CompleteStatus(3, 100'000'000, Transport.Local, "True", 0), Clock - 120));
  EXPECT_EQ(Transport.Rates, QList<double>{1.2});
  // Fields stop at the first one missing: without the server time nothing follows.
  EXPECT_FALSE(Client->ProcessCompleteStatus(QStringLiteral("CS3;100000000;0;1.0;"), Clock - 120));
  EXPECT_EQ(Transport.Rates.size(), 1);
}

}  // namespace

// Play state of one read waits for the read's end and follows the sync mode: a split message
// counts once whole, of two positions the later, "No Sync" changes nothing, "State only"
// starts the transport without moving it.

namespace {

struct TBatchCase {
  const char* Name;
  int Mode;
  std::vector<QString> Reads;
  QList<int64_t> Positions;  // after the last read
  QList<int> Statuses;
  QList<int64_t> PositionsAfterFirstRead;
};

QString Msg(const char16_t* Name, const char* Params) { return lan::Message(Name, QString::fromLatin1(Params)); }

// Compared as vectors: two empty Qt lists compare through a null pointer, which the sanitizer stops.
template <class T>
std::vector<T> Vec(const QList<T>& L) {
  return std::vector<T>(L.begin(), L.end());
}

class LANClientBatch : public LANClientFollowsRate, public testing::WithParamInterface<TBatchCase> {};

TEST_P(LANClientBatch, PlayStateFollowsTheReadAndTheSyncMode) {
  const TBatchCase& c = GetParam();
  Client->SetInstanceID(1);
  Client->ProcessNewData(QStringLiteral("^Authentification:505;") + lan::EndTag());  // no secret
  ASSERT_TRUE(Client->ProcessCompleteStatus(CompleteStatus(1, 0, Transport.Local, "0", c.Mode), Clock - 1));
  Transport.Positions.clear();
  Transport.Statuses.clear();
  for (size_t i = 0; i < c.Reads.size(); ++i) {
    Client->ProcessNewData(c.Reads[i]);
    if (i == 0) EXPECT_EQ(Vec(Transport.Positions), Vec(c.PositionsAfterFirstRead)) << c.Name;
  }
  EXPECT_EQ(Vec(Transport.Positions), Vec(c.Positions)) << c.Name;
  EXPECT_EQ(Vec(Transport.Statuses), Vec(c.Statuses)) << c.Name;
}

const QString kPosition = Msg(u"^SendPlayPosition=", "5000000");
const QString kPlaying = Msg(u"^SendStatus=", "3;0");

INSTANTIATE_TEST_SUITE_P(
    Reads, LANClientBatch,
    testing::Values(TBatchCase{"split over two reads", 0, {kPosition.left(9), kPosition.mid(9) + kPlaying},
                               {5000000}, {3}, {}},
                    TBatchCase{"two positions in one read", 0,
                               {Msg(u"^SendPlayPosition=", "100") + kPosition}, {5000000}, {}, {5000000}},
                    TBatchCase{"no sync", 1, {kPosition + kPlaying}, {}, {}, {}},
                    TBatchCase{"state only", 2, {kPosition + kPlaying}, {}, {3}, {}}));

}  // namespace

// The server's text for a text object and its colour management change this computer: taken
// only from an identified server, text data only for an address 0 to 299 and a non-empty text.

namespace {

TEST_F(LANClientFollowsRate, TextDataAndColourManagementComeOnlyFromAnIdentifiedServer) {
  const QString colour = QStringLiteral("^SendGlobalColorManagementStatus") + QChar(0xFFFD) + QStringLiteral("1;0.5;") +
                         lan::EndTag();
  const QString text = Msg(u"^Deliver_SurfaceFont_TextData=", "5;Line; with ;");
  Client->ProcessNewData(text + colour);
  EXPECT_TRUE(Transport.Texts.isEmpty());
  EXPECT_TRUE(Transport.ColourStatus.isEmpty());

  Client->SetInstanceID(1);
  Client->ProcessNewData(QStringLiteral("^Authentification:505;") + lan::EndTag());  // no secret
  Client->ProcessNewData(text + Msg(u"^Deliver_SurfaceFont_TextData=", "300;x") +
                         Msg(u"^Deliver_SurfaceFont_TextData=", "-1;x") + Msg(u"^Deliver_SurfaceFont_TextData=", "7;") +
                         Msg(u"^Deliver_SurfaceFont_TextData=", "299;y") + colour);
  EXPECT_EQ(Transport.Texts, (QStringList{QStringLiteral("5:Line; with ;"), QStringLiteral("299:y")}));
  EXPECT_EQ(Transport.ColourStatus, QStringList{QStringLiteral("1;0.5;")});
}

TEST_F(LANClientFollowsRate, AnEmptyNETEditingBaseLevelTurnsItOff) {
  lvtest::TLogCapture log;
  Client->SetInstanceID(1);
  Client->ProcessNewData(QStringLiteral("^Authentification:505;") + lan::EndTag());
  Client->ProcessNewData(QStringLiteral("^SendNETEditBaseLevelIndex=") + lan::EndTag());
  EXPECT_TRUE(log.Contains(QStringLiteral("Received NET-Editing baselevel-index: [] NET-Editing is OFF")));
  EXPECT_FALSE(log.Contains(QStringLiteral("Deleting unknown command")));
}

}  // namespace

// The client window's wheel scrolls its content by a sixth of the turn when it does not fit.

namespace {

TEST_F(LANClientFollowsRate, TheWindowsWheelScrollsItsContent) {
  TForm_ORV_NETClient window;
  window.resize(320, 90);
  window.show();
  QScrollBar* bar = window.Frame()->ScrollBox->verticalScrollBar();
  ASSERT_TRUE(lvtest::Until([&] { return bar->isVisible() && bar->maximum() > 40; })) << bar->maximum();
  // As the turn arrives once the controls under the pointer passed it on.
  QWheelEvent e(QPointF(2, 2), window.mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&window, &e);
  EXPECT_TRUE(e.isAccepted());
  EXPECT_EQ(bar->value(), 20);
  window.ShutDown();
}

}  // namespace
