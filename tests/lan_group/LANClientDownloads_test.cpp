// The client engine's downloads against a real server engine on loopback, through a relay that
// passes the command port as it is (keeping what the client says) and the stream port at a set
// rate, and can stop the stream: a fetch that keeps receiving outlasts its time-out while the
// status still goes out, a stopped transfer is resumed and then given up, local copies are asked
// about, shaders bring their includes, a newer project replaces the open tab, and closes wait
// for a load to end.

#include "common/EventLoop.h"
#include "common/FreePorts.h"
#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "lan_group/LANClientEngine.h"
#include "lan_group/LANFilePusher.h"
#include "lan_group/LANProtocol.h"
#include "lan_group/LANServerEngine.h"
#include "lan_group/LANServingRule.h"
#include "lan_group/ORVLANServerClientsList.h"
#include "lan_group/ORVLANServerClientsListItem.h"
#include "lan_group/ORV_LANConnectionManager.h"

#include "ServedShow.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <list>
#include <memory>

namespace {

using lvtest::Until;

// Both ports of a server, relayed: the client connects to the relay's pair.
class TRelay {
 public:
  TRelay(uint16_t ServerPort, qint64 StreamBytesPerSecond) : FServerPort(ServerPort), FRate(StreamBytesPerSecond) {
    Port = FreePortTriple();
    Listening = Port != 0 && FCommand.listen(QHostAddress::LocalHost, Port) &&
                FStream.listen(QHostAddress::LocalHost, uint16_t(Port + 1));
    QObject::connect(&FCommand, &QTcpServer::newConnection, [this] { Pair(FCommand, FServerPort, false); });
    QObject::connect(&FStream, &QTcpServer::newConnection, [this] { Pair(FStream, uint16_t(FServerPort + 1), true); });
    // The stream's budget, every 10 ms.
    QObject::connect(&FTick, &QTimer::timeout, [this] { Meter(); });
    FTick.start(10);
  }
  ~TRelay() {
    // The links' handlers must not run while the sockets go.
    for (TLink& l : FLinks) {
      QObject::disconnect(l.Client, nullptr, nullptr, nullptr);
      QObject::disconnect(l.Server.get(), nullptr, nullptr, nullptr);
    }
  }
  uint16_t Port = 0;
  bool Listening = false;
  // Stream bytes from the server are dropped while stopped.
  bool Stopped = false;
  // When not negative, the stream bytes still let through (the rate holds as well).
  qint64 Allowance = -1;
  // What the client sent on the command port, decoded.
  QString ClientText;

 private:
  struct TLink {
    QTcpSocket* Client = nullptr;
    std::unique_ptr<QTcpSocket> Server = std::make_unique<QTcpSocket>();
    QByteArray ToServer;  // before the server side is connected
    bool Stream = false;
  };
  void Pair(QTcpServer& From, uint16_t To, bool Stream) {
    while (QTcpSocket* c = From.nextPendingConnection()) {
      FLinks.emplace_back();
      TLink& l = FLinks.back();
      l.Client = c;
      l.Stream = Stream;
      // The server sees the client's own address on both ports.
      l.Server->bind(QHostAddress(QStringLiteral("127.0.0.2")));
      // The rate holds the server back.
      if (Stream) l.Server->setReadBufferSize(std::max<qint64>(64 * 1024, FRate / 50));
      QTcpSocket* server = l.Server.get();
      QObject::connect(server, &QTcpSocket::connected, [&l] { l.Server->write(std::exchange(l.ToServer, {})); });
      QObject::connect(c, &QTcpSocket::readyRead, [this, &l] {
        const QByteArray bytes = l.Client->readAll();
        if (!l.Stream) ClientText += FDecoder.Decode(bytes);
        if (l.Server->state() == QAbstractSocket::ConnectedState) l.Server->write(bytes);
        else l.ToServer += bytes;
      });
      QObject::connect(server, &QTcpSocket::readyRead, [&l] {
        if (!l.Stream) l.Client->write(l.Server->readAll());
      });
      QObject::connect(c, &QTcpSocket::disconnected, [&l] { l.Server->disconnectFromHost(); });
      QObject::connect(server, &QTcpSocket::disconnected, [&l] { l.Client->disconnectFromHost(); });
      server->connectToHost(QHostAddress::LocalHost, To);
    }
  }
  void Meter() {
    for (TLink& l : FLinks) {
      if (!l.Stream || l.Client->state() != QAbstractSocket::ConnectedState) continue;
      if (Stopped) {
        l.Server->readAll();
        continue;
      }
      const qint64 take = Allowance < 0 ? FRate / 100 : std::min(FRate / 100, Allowance);
      if (take <= 0) continue;
      const QByteArray bytes = l.Server->read(take);
      if (Allowance >= 0) Allowance -= bytes.size();
      if (!bytes.isEmpty()) l.Client->write(bytes);
    }
  }
  uint16_t FServerPort;
  qint64 FRate;
  QTcpServer FCommand, FStream;
  QTimer FTick;
  lan::TLANWireDecoder FDecoder;
  std::list<TLink> FLinks;
};

// What the client changes here, in order: "open " / "close " + the local name (a close also
// keeps the file's bytes as they were at that moment).
struct TServices final : ILANClientServices {
  QStringList Events;
  QByteArray BytesAtClose;
  bool Loading = false;
  void SetTransportStatus(int) override {}
  void SetPlayPosition(int64_t) override {}
  void SetPlaybackRate(double) override {}
  bool OpenProject(const QString& FileName) override {
    Events << QStringLiteral("open ") + FileName;
    return true;
  }
  void CloseProject(const QString& FileName) override {
    Events << QStringLiteral("close ") + FileName;
    BytesAtClose = lvtest::ReadFile(FileName);
  }
  bool ProjectLoading() override { return Loading; }
  bool ScreenBusy() override { return Busy; }
  bool Busy = false;
  void ExitProgram() override {}
  void PowerOff() override {}
};

QByteArray Pattern(qsizetype Size, int Seed) {
  QByteArray bytes(Size, Qt::Uninitialized);
  for (qsizetype i = 0; i < Size; ++i) bytes[i] = char(i * 7 + Seed + (i >> 11));
  return bytes;
}

// A server engine at 127.0.0.1 and a client engine at 127.0.0.2 that reaches it through a relay;
// the server steps on a timer, the client in the test's waits (and in its own fetches). Both
// clocks run with the computer's and can be moved on, each by itself.
class LANClientDownloads : public ::testing::Test {
 protected:
  void SetUp() override { Make(8 * 1024 * 1024); }
  void Make(qint64 StreamRate) {
    if (ShaderFileTypes.empty()) BuildAllFileTypes();
    Root = lvtest::NewTempDir(QStringLiteral("landownloads"));
    SetGlobalSettingsFolder(Root + QStringLiteral("/Configuration/"), QStringLiteral("lumaVISO_test"));
    const uint16_t port = FreePortTriple();
    ASSERT_NE(port, 0);
    const QString server = QStringLiteral("ORV_LAN_SERVER_Settings"), client = QStringLiteral("ORV_LAN_CLIENT_Settings");
    GlobalSettings_WriteString(server, QStringLiteral("Port"), QString::number(port));
    GlobalSettings_WriteString(server, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteBool(server, QStringLiteral("Enabled"), true);
    Relay = std::make_unique<TRelay>(port, StreamRate);
    ASSERT_TRUE(Relay->Listening);
    GlobalSettings_WriteString(client, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteString(client, QStringLiteral("Port"), QString::number(Relay->Port));
    GlobalSettings_WriteString(client, QStringLiteral("LocalAddress"), QStringLiteral("127.0.0.2"));
    GlobalSettings_WriteBool(client, QStringLiteral("Enabled"), true);
    Served.Folder = Root + QStringLiteral("/show");
    ASSERT_TRUE(lvtest::WriteFile(Served.ProjectFileName(), "[project]\n"));
    SetLANServedFiles(&Served);
    ClientProjectsFolder = Root + QStringLiteral("/client");
    ASSERT_TRUE(QDir().mkpath(ClientProjectsFolder));

    Server = std::make_unique<TLANServerEngine>();
    Server->SetClock([this] { return GetGlobalMSecClock() + ServerSkew; });
    Server->Initialize();
    QObject::connect(&ServerTick, &QTimer::timeout, [this] {
      Server->ListenAndStatusStep(GetGlobalMSecClock() + ServerSkew);
      Server->RecordsStep(GetGlobalMSecClock() + ServerSkew, false);
    });
    ServerTick.start(5);
    Client = std::make_unique<TLANClientEngine>();
    Client->SetClock([this] { return GetGlobalMSecClock() + Skew; });
    Client->SetServices(&Services);
    Client->SetInstanceID(0x5EC7);
    ASSERT_TRUE(Steps([&] { return Client->Identified() && !Services.Events.isEmpty(); }))
        << Client->StatusText().toStdString() << " " << Client->DownloadText().toStdString();
    ASSERT_TRUE(Steps([&] {
      return Server->DefinedClients()->ClientsCount() == 1 &&
             Server->DefinedClients()->GetORVLANServerClientsListItem(0)->AssignedStreamingTCPClient();
    }));
    Services.Events.clear();
  }
  void TearDown() override {
    ServerTick.stop();
    Client.reset();
    Server.reset();
    Relay.reset();
    SetLANServedFiles(nullptr);
    ClientProjectsFolder.clear();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
  }
  bool Steps(const std::function<bool()>& Done, int TimeOutMS = 20000) {
    return Until([&] {
      Client->IdleAction(GetGlobalMSecClock() + Skew);
      return Done();
    }, TimeOutMS);
  }
  QString Local(const QString& ServerName) {
    return Get_ORV_LANConnectionManager()->AdjustFileNameToDUDEVOPath(ServerName, true, false);
  }
  QString ServedFile(const QString& Name, const QByteArray& Bytes) {
    const QString file = Served.Folder + u'/' + Name;
    EXPECT_TRUE(lvtest::WriteFile(file, Bytes));
    return file;
  }

  QString Root;
  int64_t Skew = 0, ServerSkew = 0;
  TServedShow Served;
  TServices Services;
  std::unique_ptr<TRelay> Relay;
  std::unique_ptr<TLANServerEngine> Server;
  std::unique_ptr<TLANClientEngine> Client;
  QTimer ServerTick;
};

// A stream of 1 MiB a second: a 3 MiB file takes three times its caller's time-out of a second.
class LANClientSlowMedia : public LANClientDownloads {
 protected:
  void SetUp() override { Make(1024 * 1024); }
};

// A stream as fast as the computer's loopback: files of tens of MiB in a second.
class LANClientFastMedia : public LANClientDownloads {
 protected:
  void SetUp() override { Make(1024 * 1024 * 1024); }
  TORVLANServerClientsListItem& Record() { return *Server->DefinedClients()->GetORVLANServerClientsListItem(0); }
};

// The file arrives whole though its fetch waited longer than asked, and meanwhile the client
// went on asking for the complete status and telling its screen's readiness.
TEST_F(LANClientSlowMedia, AFetchThatKeepsReceivingOutlastsItsTimeOutAndTheStatusGoesOn) {
  const QByteArray bytes = Pattern(3 * 1024 * 1024, 1);
  QString name = ServedFile(QStringLiteral("clips/slow.wav"), bytes);
  const QString waiting = ServedFile(QStringLiteral("clips/waiting.wav"), Pattern(1000, 5));
  Client->ProcessNewData(lan::Message(u"^AddFileToSyncList=", waiting));
  Relay->ClientText.clear();
  ASSERT_TRUE(Client->ReceiveFileFromServer(name, 1000, true, false)) << Client->DownloadText().toStdString();
  EXPECT_EQ(name, Local(Served.Folder + QStringLiteral("/clips/slow.wav")));
  EXPECT_TRUE(lvtest::ReadFile(name) == bytes);
  EXPECT_TRUE(Relay->ClientText.contains(lan::MessageNoParams(u"^RequestCompleteStatus")))
      << Relay->ClientText.left(600).toStdString();
  EXPECT_TRUE(Relay->ClientText.contains(QStringLiteral("^SendScreenReady="))) << Relay->ClientText.left(600).toStdString();
  // The file sync waits for the fetch's end, then asks about the file on its list.
  EXPECT_FALSE(Relay->ClientText.contains(QStringLiteral("^RequestFileInfos=")));
  EXPECT_TRUE(Steps([&] { return Relay->ClientText.contains(lan::Message(u"^RequestFileInfos=", waiting)); }));
}

// The stream stops after some bytes: 10 s later the client asks to go on from there, 10 s after
// that it gives the file up, and the next file on its list arrives whole.
TEST_F(LANClientSlowMedia, AStoppedTransferIsResumedThenGivenUpAndTheNextFileComes) {
  lvtest::TLogCapture log;
  const QString stalled = ServedFile(QStringLiteral("clips/stalled.wav"), Pattern(4 * 1024 * 1024, 2));
  const QByteArray nextBytes = Pattern(20000, 3);
  const QString next = ServedFile(QStringLiteral("clips/next.wav"), nextBytes);
  Client->ProcessNewData(lan::Message(u"^ForceFileUpload=", stalled) + lan::Message(u"^ForceFileUpload=", next));
  ASSERT_TRUE(Steps([&] { return Client->DownloadReceived() > 0; }));
  Relay->Stopped = true;
  const QString resume = QStringLiteral("Re-requesting file (from ");
  const QString givenUp = QStringLiteral("Download timed out: ") + stalled;
  Skew += TLANClientEngine::kTransferTimeOutMS - 1000;
  for (int i = 0; i < 5; ++i) Client->IdleAction(GetGlobalMSecClock() + Skew);
  EXPECT_FALSE(log.Contains(resume));  // not yet: 9 s without a byte
  Skew += 1001;
  ASSERT_TRUE(Steps([&] { return log.Contains(resume); })) << Client->DownloadText().toStdString();
  // The resume is answered; its bytes never come.
  ASSERT_TRUE(Steps([&] { return Relay->ClientText.contains(QStringLiteral("^RequestFileFrom=")); }));
  lvtest::Pump();
  Skew += TLANClientEngine::kTransferTimeOutMS + 1;
  ASSERT_TRUE(Steps([&] { return log.Contains(givenUp); })) << Client->DownloadText().toStdString();
  EXPECT_EQ(log.Count(resume), 1);
  EXPECT_FALSE(QFileInfo::exists(Local(stalled)));
  Relay->Stopped = false;
  ASSERT_TRUE(Steps([&] { return lvtest::ReadFile(Local(next)) == nextBytes; }))
      << Client->DownloadText().toStdString() << "\n" << log.All().right(3000).toStdString();
}

// Without force the server is asked about the file first: a local copy of another size and an
// older date is fetched anew, a current one (same size, not older) is kept as it is.
struct TCopyCase {
  const char* Name;
  qsizetype LocalSize;
  int AgeSeconds;  // of the local copy against the server's file
  bool Fetched;
};

class LocalCopies : public LANClientDownloads, public ::testing::WithParamInterface<TCopyCase> {};

TEST_P(LocalCopies, OnlyACurrentCopyServesWithoutADownload) {
  const TCopyCase& c = GetParam();
  const QByteArray served = Pattern(30000, 4);
  const QString file = ServedFile(QStringLiteral("clips/") + QLatin1String(c.Name) + QStringLiteral(".wav"), served);
  const QDateTime serverTime = QDateTime::currentDateTime().addSecs(-3600);
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(serverTime, QFileDevice::FileModificationTime));
  }
  const QString local = Local(file);
  const QByteArray copy(c.LocalSize, 'L');
  ASSERT_TRUE(lvtest::WriteFile(local, copy));
  {
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) &&
                f.setFileTime(serverTime.addSecs(-c.AgeSeconds), QFileDevice::FileModificationTime));
  }
  Relay->ClientText.clear();
  QString name = file;
  ASSERT_TRUE(Client->ReceiveFileFromServer(name, 10000, false, false));
  EXPECT_EQ(name, local);
  EXPECT_TRUE(Relay->ClientText.contains(lan::Message(u"^RequestFileInfos=", file))) << Relay->ClientText.toStdString();
  EXPECT_EQ(Relay->ClientText.contains(QStringLiteral("^RequestFile=")), c.Fetched) << Relay->ClientText.toStdString();
  EXPECT_TRUE(lvtest::ReadFile(local) == (c.Fetched ? served : copy));
}

INSTANTIATE_TEST_SUITE_P(Ages, LocalCopies,
                         ::testing::Values(TCopyCase{"stale", 1000, 600, true}, TCopyCase{"current", 30000, -60, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A shader that arrives brings the file its text includes (beside it, as the server finds it);
// one found current does too when its include is missing here.
TEST_F(LANClientDownloads, AShaderBringsTheFilesItIncludes) {
  lvtest::TLogCapture log;
  const QByteArray includeBytes("float4 Tone() { return 1; }\n");
  const QString include = ServedFile(QStringLiteral("fx/common/tone.hlsli"), includeBytes);
  const QString shader =
      ServedFile(QStringLiteral("fx/wall.hlsl"), "#include \"common/tone.hlsli\"\nfloat4 main() { return Tone(); }\n");
  Client->ProcessNewData(lan::Message(u"^AddFileToSyncList=", shader));
  ASSERT_TRUE(Steps([&] { return lvtest::ReadFile(Local(include)) == includeBytes; }))
      << Client->DownloadText().toStdString() << "\n" << log.All().right(3000).toStdString();
  EXPECT_TRUE(log.Contains(QStringLiteral("Received OK ") + Local(shader)));

  ASSERT_TRUE(QFile::remove(Local(include)));
  Client->ProcessNewData(lan::Message(u"^AddFileToSyncList=", shader));
  ASSERT_TRUE(Steps([&] { return lvtest::ReadFile(Local(include)) == includeBytes; }))
      << Client->DownloadText().toStdString();
  EXPECT_EQ(log.Count(QStringLiteral("Received OK ") + Local(shader)), 1);  // the shader itself was current
}

// The server saved a newer version of the open project: the client closes the tab while the
// old file is still there, moves the new one in and opens it again.
TEST_F(LANClientDownloads, ANewerProjectClosesTheOpenTabAndOpensTheNewFile) {
  const QString local = Client->ProjectFileName();
  ASSERT_FALSE(local.isEmpty());
  const QByteArray old = lvtest::ReadFile(local);
  const QByteArray newer("[project]\nSaved=again\n");
  ASSERT_TRUE(lvtest::WriteFile(Served.ProjectFileName(), newer));
  {
    QFile f(Served.ProjectFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) &&
                f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
  }
  // The server answers a complete-status request with its project every 5 s.
  ASSERT_TRUE(Steps([&] { return Services.Events.size() >= 2; }, 20000)) << Client->DownloadText().toStdString();
  EXPECT_EQ(Services.Events, (QStringList{QStringLiteral("close ") + local, QStringLiteral("open ") + local}));
  EXPECT_EQ(Services.BytesAtClose, old);
  EXPECT_EQ(lvtest::ReadFile(local), newer);
}

// 30 s without a byte from the server count as a dead connection: the client drops it, connects
// again and is identified anew.
TEST_F(LANClientDownloads, ThirtySecondsOfSilenceResetTheConnectionAndItComesBack) {
  lvtest::TLogCapture log;
  const QString reset = QStringLiteral("Resetting client for reconnection...");
  Skew += TLANClientEngine::kDeadConnectionMS + 1;
  Client->IdleAction(GetGlobalMSecClock() + Skew);
  EXPECT_TRUE(log.Contains(reset));
  EXPECT_FALSE(Client->Connected());
  ASSERT_TRUE(Steps([&] { return Client->Identified(); }))
      << Client->StatusText().toStdString() << "\n" << log.All().right(3000).toStdString();
  EXPECT_EQ(log.Count(reset), 1);
}

// A download that brings one chunk a second for 40 s on both clocks: the server goes on asking
// the client who it is and telling its status while it pushes, so the client stays identified
// all along, nothing is resumed, and the file arrives whole.
TEST_F(LANClientDownloads, AChunkASecondForFortySecondsKeepsTheClientIdentified) {
  lvtest::TLogCapture log;
  constexpr qint64 kChunk = 256 * 1024;
  constexpr int kSeconds = 40;
  const QByteArray bytes = Pattern(kChunk * kSeconds, 6);
  const QString file = ServedFile(QStringLiteral("clips/trickle.wav"), bytes);
  Relay->Allowance = 0;
  Client->ProcessNewData(lan::Message(u"^ForceFileUpload=", file));
  ASSERT_TRUE(Steps([&] { return Client->DownloadText().contains(QStringLiteral("trickle.wav")); }))
      << Client->DownloadText().toStdString();
  for (int second = 1; second <= kSeconds; ++second) {
    Skew += 1000;
    ServerSkew += 1000;
    Relay->Allowance += kChunk;
    const bool arrived = Steps([&] { return Relay->Allowance == 0 && (Client->DownloadReceived() >= second * kChunk ||
                                                                        lvtest::ReadFile(Local(file)).size() == bytes.size()); });
    ASSERT_TRUE(arrived) << "second " << second << ": " << Client->DownloadText().toStdString() << "\n"
                         << log.All().right(2000).toStdString();
    ASSERT_TRUE(Client->Identified()) << "second " << second << ": " << Client->StatusText().toStdString();
  }
  Relay->Allowance = -1;
  ASSERT_TRUE(Steps([&] { return lvtest::ReadFile(Local(file)) == bytes; })) << Client->DownloadText().toStdString();
  EXPECT_TRUE(Client->Identified());
  EXPECT_TRUE(Server->DefinedClients()->GetORVLANServerClientsListItem(0)->Identified());
  for (const char* never : {"Resetting client for reconnection...", "Re-requesting file (from ", "Download timed out: ",
                            "Upload stalled, abandoned: "})
    EXPECT_FALSE(log.Contains(QLatin1String(never))) << never;
}

// Undo and wave files below the copy limit go out from a copy taken at their announcement, so
// the file on the disk is free at once and a later write to it does not reach the client; from
// the limit on, and for other kinds of file, the push reads the disk as it sends. The files are
// sparse, and the write lands at their end, which no chunk has read while the stream is held.
struct TCopyLimitCase {
  const char* Title;
  const char* Name;  // below the show's folder
  qint64 Size;
  bool Copied;
};

class CopyLimit : public LANClientFastMedia, public ::testing::WithParamInterface<TCopyLimitCase> {};

TEST_P(CopyLimit, OnlyAnUndoOrWaveFileBelowTheLimitIsSentFromACopy) {
  const TCopyLimitCase& c = GetParam();
  const QString file = Served.Folder + u'/' + QLatin1String(c.Name);
  {
    QFile f(file);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()) && f.open(QIODevice::WriteOnly) && f.resize(c.Size));
  }
  Relay->Allowance = 0;
  Client->ProcessNewData(lan::Message(u"^ForceFileUpload=", file));
  ASSERT_TRUE(Steps([&] { return Record().Push().Size == c.Size && Record().Push().Name == file; }));
  const QByteArray mark("written after the announcement");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(c.Size - mark.size()) && f.write(mark) == mark.size());
  }
  Relay->Allowance = -1;
  const QString local = Local(file);
  lvtest::TLogCapture log;
  ASSERT_TRUE(Steps([&] { return log.Contains(QStringLiteral("Received OK ") + local); }))
      << Client->DownloadText().toStdString();
  QFile got(local);
  ASSERT_TRUE(got.open(QIODevice::ReadOnly));
  EXPECT_EQ(got.size(), c.Size);
  ASSERT_TRUE(got.seek(c.Size - mark.size()));
  EXPECT_EQ(got.read(mark.size()), c.Copied ? QByteArray(mark.size(), '\0') : mark);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CopyLimit,
    ::testing::Values(TCopyLimitCase{"WaveJustBelow", "clips/below.wav", TLANFilePusher::kCopyLimit - 1, true},
                      TCopyLimitCase{"WaveAt", "clips/at.wav", TLANFilePusher::kCopyLimit, false},
                      TCopyLimitCase{"WaveAbove", "clips/above.wav", TLANFilePusher::kCopyLimit + 1, false},
                      // The undo manager's step, named after the show.
                      TCopyLimitCase{"UndoStep", "undo/Show_ORV_Project_lumaVISO_dododize.u01", 100000, true},
                      TCopyLimitCase{"OtherKind", "clips/small.mp4", 100000, false}),
    [](const auto& Info) { return std::string(Info.param.Title); });

// An announcement the client cannot take is refused with a break and leaves no file: more
// bytes than the client folder's disk has free, none, or a size that is no number.
struct TRefusalCase {
  const char* Name;
  const char* Size;
};

class Refusals : public LANClientDownloads, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(Refusals, AnAnnouncementTheClientCannotTakeIsRefused) {
  lvtest::TLogCapture log;
  const QString file = Served.Folder + QStringLiteral("/clips/refused.wav");
  Relay->ClientText.clear();
  Client->ProcessNewData(lan::Message(u"^SendFile=", QLatin1String(GetParam().Size) + u';' + file));
  EXPECT_TRUE(log.Contains(QStringLiteral("Download refused [") + file + u']')) << log.All().right(1000).toStdString();
  EXPECT_TRUE(Steps([&] { return Relay->ClientText.contains(lan::MessageNoParams(u"^SendFileBREAK")); }));
  EXPECT_FALSE(Relay->ClientText.contains(QStringLiteral("^SendFileSTART")));
  EXPECT_FALSE(QFileInfo::exists(Local(file)));
  EXPECT_EQ(Client->DownloadReceived(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Refusals,
                         ::testing::Values(TRefusalCase{"BeyondTheFreeSpace", "4611686018427387904"},
                                           TRefusalCase{"Empty", "0"}, TRefusalCase{"NoNumber", "big"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A close the server sends while a project loads waits for the load's end; meanwhile the
// screen's readiness, the queued messages and the status requests still go out.
TEST_F(LANClientDownloads, AProjectClosedDuringALoadClosesAfterIt) {
  const QString project = Served.Folder + QStringLiteral("/Other.ORV_Project_lumaVISO_dededada");
  Services.Loading = true;
  Client->ProcessNewData(lan::Message(u"^CloseProjectName=", project));
  Relay->ClientText.clear();
  Services.Busy = true;
  const QString queued = lan::Message(u"^ClientTriggered_End=", QStringLiteral("7;3"));
  Client->Send_ClientTrigger_End(7, 3);
  Skew += 2001;  // the next complete-status request is due
  EXPECT_TRUE(Steps([&] {
    return Relay->ClientText.contains(queued) && Relay->ClientText.contains(lan::Message(u"^SendScreenReady=", lan::BoolText(false))) &&
           Relay->ClientText.contains(lan::MessageNoParams(u"^RequestCompleteStatus"));
  }, 5000)) << Relay->ClientText.toStdString();
  EXPECT_TRUE(Services.Events.isEmpty());
  Services.Loading = false;
  ASSERT_TRUE(Steps([&] { return !Services.Events.isEmpty(); }));
  EXPECT_EQ(Services.Events, QStringList{QStringLiteral("close ") + Local(project)});
}

// Any project file that arrives (another project of the server's, a backup) closes its open
// tab first while no project loads, with its old bytes still in place; a load keeps it open.
struct TArrivingProjectCase {
  const char* Title;
  const char* Name;
  bool Loading;
  bool Closed;
};

class ArrivingProjects : public LANClientDownloads, public ::testing::WithParamInterface<TArrivingProjectCase> {};

TEST_P(ArrivingProjects, AnArrivingProjectFileClosesItsTabFirst) {
  const TArrivingProjectCase& c = GetParam();
  const QString file = ServedFile(QLatin1String(c.Name), "[project]\nSaved=server\n");
  const QString local = Local(file);
  ASSERT_TRUE(lvtest::WriteFile(local, "[project]\nSaved=here\n"));
  Services.Loading = c.Loading;
  lvtest::TLogCapture log;
  Client->ProcessNewData(lan::Message(u"^ForceFileUpload=", file));
  ASSERT_TRUE(Steps([&] { return log.Contains(QStringLiteral("Received OK ") + local); }))
      << Client->DownloadText().toStdString();
  EXPECT_EQ(Services.Events.contains(QStringLiteral("close ") + local), c.Closed) << Services.Events.join(u',').toStdString();
  if (c.Closed) EXPECT_EQ(Services.BytesAtClose, QByteArray("[project]\nSaved=here\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ArrivingProjects,
    ::testing::Values(TArrivingProjectCase{"AnotherProject", "Other.ORV_Project_lumaVISO_dododize", false, true},
                      TArrivingProjectCase{"ABackup", "Show.ORV_Project_lumaVISO_dododize_Backup_Actual", false, true},
                      TArrivingProjectCase{"DuringALoad", "Other.ORV_Project_lumaVISO_dododize", true, false},
                      TArrivingProjectCase{"NoProject", "clips/plain.wav", false, false}),
    [](const auto& Info) { return std::string(Info.param.Title); });

}  // namespace
