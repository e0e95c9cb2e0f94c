// The connection manager's shared texts, the live-clock sync and the mapping of a server's
// names into the client's folder, which must never lead a received file outside it.

#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Shell.h"
#include "lan_group/LANProtocol.h"
#include "lan_group/ORV_LANConnectionManager.h"
#include "multihead/QMT_MultiheadPresentationPreset.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "SwitchOnlyTransport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <memory>
#include <vector>

using namespace lan;

namespace {

// Shared by the clock cases and only ever moved forward; the tests read time from here instead of
// waiting.
int64_t g_Now = 100000;
int64_t FakeNow() { return g_Now; }

TEST(CompleteStatus, FieldsInOrder) {
  // The booleans travel as "0" and "-1". The date and time are those of the call, so the pattern
  // checks just their digits and separators.
  const QString s = TORV_LANConnectionManager::CompleteStatusString({3, 50000000, 1.0}, 0, false, true, 0);
  const QRegularExpression want(QStringLiteral(
      R"(^CS3;50000000;0;1\.0000000;\d\d\.\d\d\.\d\d\d\d \d\d:\d\d:\d\d;0;-1;0;$)"));
  EXPECT_TRUE(want.match(s).hasMatch()) << s.toStdString();
}

TEST(Names, AddressesAndDescriptions) {
  TORV_LANConnectionManager m;
  EXPECT_EQ(m.IPToHostName(QStringLiteral("255.255.255.255"), false), "broadcast");
  EXPECT_EQ(m.IPToHostName(QStringLiteral("showpc"), false), "showpc");  // a name stays as it is
  EXPECT_EQ(m.HostNameToHostIP(QStringLiteral("10.0.0.5"), false), "10.0.0.5");  // no look-up
  // A name in brackets wins over the description before it, a domain is cut off at the first dot,
  // and the result is in capitals. An IP address has dots as well but must come back whole.
  EXPECT_EQ(TORV_LANConnectionManager::RemoveComputerDescription(QStringLiteral("Stage left (showpc1)")), "SHOWPC1");
  EXPECT_EQ(TORV_LANConnectionManager::RemoveComputerDescription(QStringLiteral("showpc.example.org")), "SHOWPC");
  EXPECT_EQ(TORV_LANConnectionManager::RemoveComputerDescription(QStringLiteral("10.0.0.5")), "10.0.0.5");
  const QString name = m.ComputerName();
  // The own name has the same form as RemoveComputerDescription gives: no domain, capitals.
  EXPECT_FALSE(name.contains(u'.'));
  EXPECT_EQ(name, name.toUpper());
}

// One live clock the sync moves.
struct TFakeClocks final : ILANLiveClocks {
  int64_t Pos = 0;
  double Rate = 1.0, ServerRate = 0;
  // Starts at -1 so that a time-out set to 0 can be told from one that was never set.
  int64_t Resync = -1;
  int Count() const override { return 1; }
  int64_t Position(int) const override { return Pos; }
  double SpeedRate(int) const override { return Rate; }
  void SetPosition(int, int64_t P) override { Pos = P; }
  void SetSpeedRate(int, double R) override { Rate = R; }
  void SetServerSpeedRate(int, double R) override { ServerRate = R; }
  void SetResyncTimeOut(int, int64_t T) override { Resync = T; }
};

struct ClockCase {
  const char* what;
  int64_t offMS;  // own position minus the server's
  int64_t rttMS;
  // A negative value means that the position must stay where the case put it.
  int64_t wantPos;  // 100 ns
  double wantRate;
  int64_t wantResync;  // relative to the answer's time; -1 untouched
};

class LiveClockSync : public testing::TestWithParam<ClockCase> {};

// Plays one request and its answer on the fake clock: the request notes the time, the clock moves
// on by the round trip, then the answer is evaluated against a local clock that is offMS away from
// the server's.
TEST_P(LiveClockSync, Evaluates) {
  const ClockCase& c = GetParam();
  TORV_LANConnectionManager m;
  m.SetClockForTest(&FakeNow);
  g_Now += 5000;
  // The request has to come before the answer, because the round trip is measured from it;
  // LiveClocksSync_Ping must later report exactly rttMS.
  const QString req = m.LiveClockStreams_CheckRequestSync(true);
  ASSERT_TRUE(req.startsWith("^Request_LiveClockStreamTimes=1")) << req.toStdString();
  g_Now += c.rttMS;
  TFakeClocks clocks;
  const int64_t server = 1'000'000'000;
  // One millisecond is 10000 units of 100 ns. For -1999 ms the clock starts at 1,000,000,000 -
  // 19,990,000 = 980,010,000.
  clocks.Pos = server + c.offMS * 10000;
  clocks.Rate = 0.9;  // so "left unchanged" shows
  // The third field is the server's position and the fourth its rate, here 1.
  m.LiveClockStreams_EvaluateSyncString(QStringLiteral("1;1;") + QString::number(server) + QStringLiteral(";1;"),
                                        clocks);
  EXPECT_EQ(clocks.Pos, c.wantPos < 0 ? server + c.offMS * 10000 : c.wantPos) << c.what;
  EXPECT_DOUBLE_EQ(clocks.Rate, c.wantRate) << c.what;
  // Three outcomes: -1 means not touched, 0 means set to exactly 0, and any other value counts
  // from the answer's time, so 2000 expects g_Now + 2000.
  EXPECT_EQ(clocks.Resync, c.wantResync < 0 ? -1 : (c.wantResync == 0 ? 0 : g_Now + c.wantResync)) << c.what;
  EXPECT_EQ(m.LiveClocksSync_Ping(), c.rttMS);
}

// The jump lands exactly on the server's position, with nothing added for the 3 ms round trip. In
// the last row a difference of 1500 ms, which would otherwise call for a correction, is ignored
// because the answer took 1000 ms.
INSTANTIATE_TEST_SUITE_P(
    Table, LiveClockSync,
    testing::Values(ClockCase{"2001 ms off jumps", 2001, 3, 1'000'000'000, 0.9, -1},
                    // behind by 1999 at rate 0.9 reads as E = -2221: twice the server rate
                    ClockCase{"1999 ms behind runs twice as fast", -1999, 3, -1, 2.0, 2000},
                    ClockCase{"15 ms off takes the server rate", 15, 10, -1, 1.0, 0},
                    ClockCase{"25 ms off with 20 ms round trip is left", 25, 20, -1, 0.9, -1},
                    ClockCase{"a 1000 ms round trip changes nothing", 1500, 1000, -1, 0.9, -1}));

// Three heads, the last two described.
void MakeWall(TQMT_MultiAdapterPresentationConfiguration_Preset& Preset) {
  Preset.SetName(QStringLiteral("Wall"));
  Preset.SetAdaptersCount(3);
  // Heads count from 0, so these are the second and third; head 0 keeps the description it was
  // created with.
  Preset.SetHeadDescription(1, QStringLiteral("middle"));
  Preset.SetHeadDescription(2, QStringLiteral("right"));
}

class PathMapping : public testing::Test {
 protected:
  // The warp and mask folders lie beside the client folder, not in it, so a test can see which of
  // the three a name was mapped into.
  void SetUp() override {
    FRoot = lvtest::NewTempDir(QStringLiteral("lanpaths"));
    FClient = FRoot + QStringLiteral("/client");
    QDir().mkpath(FClient);
    QDir().mkpath(FRoot + QStringLiteral("/warp"));
    QDir().mkpath(FRoot + QStringLiteral("/mask"));
    M.SetClientFolders(FClient, FRoot + QStringLiteral("/warp"), FRoot + QStringLiteral("/mask"));
  }
  QString FRoot, FClient;
  TORV_LANConnectionManager M;
};

TEST_F(PathMapping, DrivelessAndDrivePathsMapBothWays) {
  struct Case { const char* server; const char* local; };
  for (const Case& c : {Case{"/srv/a.wav", "/[__]/srv/a.wav"}, Case{"D:\\x\\y.wav", "/[_D_]/x/y.wav"}}) {
    const QString server = QString::fromLatin1(c.server);
    const QString local = M.AdjustFileNameToDUDEVOPath(server, true, false);
    // A drive letter becomes a folder of its own, "D:\x\y.wav" giving "[_D_]/x/y.wav", and a path
    // without a drive goes below "[__]". Names from different drives therefore cannot collide.
    EXPECT_EQ(local, FClient + QString::fromLatin1(c.local)) << c.server;
    // The way back is static and is given only the local path, so the bracketed folder alone must
    // tell where the server's name begins and whether it had a drive and backslashes.
    EXPECT_EQ(TORV_LANConnectionManager::AdjustFileNameFromDUDEVOPath(local), server) << c.server;
  }
}

// A received head configuration: the client shows the server's chosen heads with their warps
// mapped into its own warp folder, zero heads switch multi-head off, a cut text changes nothing.
struct TMultiheadTarget final : ILANMultiheadTarget {
  int Applied = 0, Offs = 0;
  QStringList Descriptions, Warps;
  bool ClientMode = false;
  // Copies the texts out during the call, so the test does not hold on to the preset it is handed.
  bool ApplyPreset(TQMT_MultiAdapterPresentationConfiguration_Preset& Preset) override {
    ++Applied;
    ClientMode = Preset.FORVLANClientMode;
    for (int i = 0; i < Preset.GetAdaptersCount(); ++i) {
      Descriptions << Preset.GetHeadDescription(i);
      Warps << Preset.GetAdapterConfig(i)->WarpName;
    }
    return true;
  }
  bool MultiheadOff() override { return ++Offs, true; }
};

// Sends a preset through the builder and the evaluator, so the two must agree on the text format.
// The target's counters are kept across all steps, which makes the last checks cover the bad texts
// too.
TEST_F(PathMapping, AHeadConfigurationBecomesTheClientsScreenSetUp) {
  TQMT_MultiAdapterPresentationConfiguration_Preset preset(nullptr);
  MakeWall(preset);
  preset.GetAdapterConfig(2)->WarpEnabled = true;
  // A server path with a foreign folder and ending: only "WARP1" may survive, placed in the
  // client's warp folder with the warp file type's ending.
  preset.GetAdapterConfig(2)->WarpName = QStringLiteral("D:\\show\\WARP1.bak");
  // Strips the command name and the END tag, leaving the parameters as the command reader hands
  // them on.
  auto params = [](const QString& Message) {
    QString p = Message.mid(QStringLiteral("^SendHeadConfig=").size());
    return p.left(p.size() - lan::EndTag().size());
  };
  TMultiheadTarget target;
  // The heads are asked for as 2, 1, so the target must see "right" before "middle", and the warp
  // set on head 2 comes first.
  const QString two = params(TORV_LANConnectionManager::BuildMultiheadConfigurationString(preset, {2, 1}, "2, 1"));
  ASSERT_TRUE(M.EvaluateMultiheadConfigurationString(two, true, target));
  EXPECT_EQ(target.Descriptions, (QStringList{"right", "middle"}));
  ASSERT_EQ(target.Warps.size(), 2);
  EXPECT_EQ(target.Warps[0], QDir::cleanPath(FRoot + QStringLiteral("/warp")) + QStringLiteral("/WARP1") +
                                 FileType_ORV_Warp.Ending);
  EXPECT_TRUE(target.ClientMode);

  // No heads gives NumHeads:0, which must end in MultiheadOff and not in a preset with nothing in
  // it. It still counts as a well-formed text.
  const QString none = params(TORV_LANConnectionManager::BuildMultiheadConfigurationString(preset, {}, "def."));
  EXPECT_TRUE(M.EvaluateMultiheadConfigurationString(none, true, target));
  EXPECT_EQ(target.Offs, 1);
  // A text cut in half, a head count that is no number and a text without brackets. The "x" must
  // not be read as 0, since that would switch multi-head off.
  for (const QString& bad : {two.left(two.size() / 2), QStringLiteral("[#Name:(x)#NumHeads:x#]"), QStringLiteral("no bracket")})
    EXPECT_FALSE(M.EvaluateMultiheadConfigurationString(bad, true, target)) << bad.toStdString();
  // Still one call each from the good texts: a refused text must not reach the target at all.
  EXPECT_EQ(target.Applied, 1);
  EXPECT_EQ(target.Offs, 1);
}

TEST_F(PathMapping, NamesLeavingTheClientFolderAreRefused) {
  // With this link "[_E_]/etc/passwd" looks as if it stayed in the client folder but really leads
  // to /etc/passwd, so comparing the path's text is not enough.
  QFile::link(QStringLiteral("/"), FClient + QStringLiteral("/[_E_]"));  // a planted link
  for (const char* name : {"C:\\..\\..\\x", "[_D_]\\..\\x", "/srv/../../etc/passwd", "[_E_]/etc/passwd",
                           "\\\\host\\share\\..\\x", ":..", "D:.."}) {
    // A new capture for each name, so each refusal has to write its own log line.
    lvtest::TLogCapture log;
    EXPECT_TRUE(M.AdjustFileNameToDUDEVOPath(QString::fromLatin1(name), true, true).isEmpty()) << name;
    EXPECT_TRUE(log.Contains(QStringLiteral("Refused LAN file name outside the client folder ["))) << name;
  }
  // A relative name with folders is not mapped where it would stand as given.
  EXPECT_TRUE(M.AdjustFileNameToDUDEVOPath(QStringLiteral("sub/dir.wav"), false, false).isEmpty());
  // With the first flag set the same relative name is treated like a path without a drive and goes
  // below "[__]".
  EXPECT_EQ(M.AdjustFileNameToDUDEVOPath(QStringLiteral("sub/dir.wav"), true, false), FClient + "/[__]/sub/dir.wav");
}

// Without a warp or mask folder a pushed screen file has nowhere to go: refused, not put into "/".
TEST_F(PathMapping, ScreenFilesWithoutTheirFolderAreRefused) {
  // These are program-wide settings, so they are kept here and put back at the end. The checks in
  // between are EXPECTs, which do not leave the test before that happens.
  const QString savedWarps = WarpPresetsFolder, savedMasks = SoftedgeMaskPresetsFolder;
  WarpPresetsFolder.clear(), SoftedgeMaskPresetsFolder.clear();
  // The folders are empty both here and in the program-wide settings, so no folder for screen
  // files is left from either place.
  M.SetClientFolders(FClient, QString(), QString());
  // The ending decides which folder is needed, one name for each kind; the first also brings a
  // server path, the second none.
  for (const char* name : {"D:\\show\\wall.ORV_Warp", "left.ORV_Softedge_mask"}) {
    lvtest::TLogCapture log;
    EXPECT_TRUE(M.AdjustFileNameToDUDEVOPath(QString::fromLatin1(name), true, true).isEmpty()) << name;
    EXPECT_TRUE(log.Contains(QStringLiteral("Refused LAN file name outside the client folder ["))) << name;
  }
  WarpPresetsFolder = savedWarps, SoftedgeMaskPresetsFolder = savedMasks;
}

}  // namespace

namespace {

// Field loops must end at their count or at a last field without ";", never spin.
TEST(FieldLoops, DevicesStatusStopsAtItsCountAndKeepsBadFields) {
  std::array<bool, TORV_LANConnectionManager::kDevicesStatusCount> flags{};
  flags[2] = true;
  QString text = TORV_LANConnectionManager::DevicesONOFFStatusText(flags);
  EXPECT_EQ(text.count(u';'), 310);
  std::array<bool, TORV_LANConnectionManager::kDevicesStatusCount> got{};
  // Filled with true so that a field that is kept (true) differs from one that was read as "0"
  // (false).
  got.fill(true);
  // Two fields plus three times 310 are 932, far more than the array holds; reading must stop at
  // the array's end and not write past it.
  TORV_LANConnectionManager::EvaluateDevicesONOFFStatusText(QStringLiteral("0;x;") + text.repeated(3), got);
  EXPECT_FALSE(got[0]);
  EXPECT_TRUE(got[1]);  // "x" keeps the current value
  // A single field without ";" must still be taken, and the loop must end after it. Flag 0 was set
  // to false above, so the change shows.
  TORV_LANConnectionManager::EvaluateDevicesONOFFStatusText(QStringLiteral("-1"), got);  // no ";" at the end
  EXPECT_TRUE(got[0]);
}

// The devices status' second field is the control track's switch: read from the transport,
// carried through the text and applied on the other side.
TEST(DevicesStatus, TheControlTracksSwitchTravelsAsTheSecondField) {
  // ReadProgramDevicesStatus and ApplyProgramDevicesStatus take no transport as a parameter, so
  // this object has to live as long as they are called.
  TSwitchOnlyTransport transport;
  ASSERT_NE(transport.Factory.Control, nullptr);

  transport.Control().S.Enabled = false;
  const QString text = TORV_LANConnectionManager::DevicesONOFFStatusText(ReadProgramDevicesStatus());
  EXPECT_TRUE(text.startsWith(QStringLiteral("-1;0;"))) << text.left(20).toStdString();

  // Starts from the current status, so applying it writes the other switches back as they were;
  // the short texts below replace only the first two fields.
  std::array<bool, TORV_LANConnectionManager::kDevicesStatusCount> flags = ReadProgramDevicesStatus();
  TORV_LANConnectionManager::EvaluateDevicesONOFFStatusText(QStringLiteral("-1;-1;"), flags);
  ApplyProgramDevicesStatus(flags);
  EXPECT_TRUE(transport.Control().S.Enabled);
  // Switched off again after being switched on, so an apply that ignored the field could not pass
  // both checks.
  TORV_LANConnectionManager::EvaluateDevicesONOFFStatusText(QStringLiteral("-1;0;"), flags);
  ApplyProgramDevicesStatus(flags);
  EXPECT_FALSE(transport.Control().S.Enabled);
}

TEST(FieldLoops, FullscreenModesEndAtALastFieldWithoutSeparator) {
  int index = -1;
  QStringList modes;
  // The first field is the selected index and the rest are the modes. The last mode has no ";"
  // after it and must neither get lost nor keep the loop running.
  ASSERT_TRUE(TORV_LANConnectionManager::EvaluateFullscreenResolutionText(QStringLiteral("1;0: 1920x1080;1: 1280x720"),
                                                                         index, modes));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(modes, (QStringList{"0: 1920x1080", "1: 1280x720"}));
  // An index that is no number refuses the whole text. The two modes from the call before must be
  // gone, even though this text has a mode after the bad index.
  EXPECT_FALSE(TORV_LANConnectionManager::EvaluateFullscreenResolutionText(QStringLiteral("x;0: a;"), index, modes));
  EXPECT_TRUE(modes.isEmpty());
}

TEST(HeadConfigurationText, CarriesTheChosenHeadsOfThePresetAndNoMoreThanItHas) {
  TQMT_MultiAdapterPresentationConfiguration_Preset preset(nullptr);
  MakeWall(preset);
  const QString main = preset.PresetMainConfigToString();
  // The expected texts are put together from the preset's own parts, so the test fixes their order
  // and number and not their inner format.
  const QString h1 = preset.AdapterConfigToString(1), h2 = preset.AdapterConfigToString(2);
  // If the two heads had the same text, a wrongly chosen head would go unnoticed below.
  ASSERT_NE(h1, h2);
  // Head 5 lies beyond the preset: its last head stands in.
  EXPECT_EQ(TORV_LANConnectionManager::BuildMultiheadConfigurationString(preset, {2, 5}, QStringLiteral("2, 5")),
            lan::Message(u"^SendHeadConfig=", "[#Name:(2, 5) of Wall#NumHeads:2#" + main + h2 + h2 + "]"));
  // Four heads are asked for but the preset has three: the first three are sent in the order
  // given, 1, 0, 2, and NumHeads says 3, matching what follows.
  EXPECT_EQ(TORV_LANConnectionManager::BuildMultiheadConfigurationString(preset, {1, 0, 2, 1}, QStringLiteral("x")),
            lan::Message(u"^SendHeadConfig=", "[#Name:(x) of Wall#NumHeads:3#" + main + h1 +
                                                  preset.AdapterConfigToString(0) + h2 + "]"));
  // Without heads the main configuration is still sent; this is the form that switches the
  // client's multi-head off.
  EXPECT_EQ(TORV_LANConnectionManager::BuildMultiheadConfigurationString(preset, {}, QStringLiteral("def.")),
            lan::Message(u"^SendHeadConfig=", "[#Name:(def.) of Wall#NumHeads:0#" + main + "]"));
}

}  // namespace

namespace {

// The neighbourhood lists the complete entries of this computer's neighbour table beside the
// network mounts' hosts; with neither it says it is not available.
struct TNeighbourCase {
  const char* What;
  QByteArray Table;
  // Expected both as names and as addresses, in the order the manager lists them.
  QStringList Hosts;
};

class Neighbourhood : public testing::TestWithParam<TNeighbourCase> {
 protected:
  // The mount table holds only a local proc entry, so no host can come from a network mount and
  // the result depends on the neighbour table alone.
  void SetUp() override {
    Dir = lvtest::NewTempDir(QStringLiteral("neighbours"));
    ASSERT_TRUE(lvtest::WriteFile(Dir + QStringLiteral("/mounts"), QByteArray("proc /proc proc rw 0 0\n")));
    SetNetworkMountTableForTest(Dir + QStringLiteral("/mounts"));
  }
  // The table paths are set outside the fixture and would outlast it; an empty name ends the use
  // of this test's files.
  void TearDown() override {
    SetNeighbourTableForTest(QString());
    SetNetworkMountTableForTest(QString());
  }
  QString Dir;
};

// Column titles as Linux writes them in its ARP table; this line must not be taken for a host.
const QByteArray kArpHeader = "IP address       HW type     Flags       HW address            Mask     Device\n";

TEST_P(Neighbourhood, ListsTheCompleteEntriesOfTheNeighbourTable) {
  const TNeighbourCase& c = GetParam();
  ASSERT_TRUE(lvtest::WriteFile(Dir + QStringLiteral("/arp"), c.Table));
  SetNeighbourTableForTest(Dir + QStringLiteral("/arp"));
  lvtest::TLogCapture log;
  TORV_LANConnectionManager m;
  // Both tables must be set before this call, which reads them and fills the two lists.
  m.UpdateStatus(true);
  EXPECT_EQ(m.GetAvailableComputers(), c.Hosts) << c.What;
  EXPECT_EQ(m.GetAvailableComputerIPs(), c.Hosts) << c.What;
  const bool found = !c.Hosts.isEmpty();
  // Exactly one of the two messages may appear: the first when hosts were found, the second when
  // there were none.
  EXPECT_EQ(log.Contains(QStringLiteral("Getting network-neighborhood IP addresses OK")), found) << c.What;
  EXPECT_EQ(log.Contains(QStringLiteral("Network-neighborhood not available")), !found) << c.What;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, Neighbourhood,
    testing::Values(
        TNeighbourCase{"two hosts, sorted",
                       kArpHeader + "127.0.0.9        0x1         0x2         52:54:00:12:34:56     *        lo\n"
                                    "127.0.0.12       0x1         0x6         52:54:00:12:34:57     *        lo\n",
                       {"127.0.0.12", "127.0.0.9"}},
        TNeighbourCase{"incomplete, empty and garbled entries",
                       kArpHeader + "127.0.0.9        0x1         0x0         00:00:00:00:00:00     *        lo\n"
                                    "127.0.0.10       0x1         0x2         00:00:00:00:00:00     *        lo\n"
                                    "not-an-address   0x1         0x2         52:54:00:12:34:56     *        lo\n"
                                    "127.0.0.11       0x1         zz\n",
                       {}},
        TNeighbourCase{"no table at all", QByteArray(), {}}));

}  // namespace
