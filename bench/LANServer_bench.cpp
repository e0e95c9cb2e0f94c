// The LAN server's play-position broadcast to eight identified loopback clients, each record
// flushed once, against writing the same bytes to eight raw loopback sockets; a server's
// question to an identified client frame and the client's answer, each read by the other's
// reader, against a raw loopback echo of the same bytes both ways; and a 64 MiB file
// pushed over P+1 into a client frame's temporary file and moved into place, against a raw
// loopback transfer of the same bytes.

#include "BenchFloor.h"
#include "BenchRunner.h"
#include "common/FreePorts.h"
#include "common/LANPeer.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "lan_group/Frame_ORVLANClient.h"
#include "lan_group/Frame_ORVLANServer.h"
#include "lan_group/LANClientEngine.h"
#include "lan_group/LANServerEngine.h"
#include "lan_group/LANServingRule.h"
#include "lan_group/ORV_LANConnectionManager.h"
#include "lan_group/LANIdentification.h"
#include "lan_group/LANProtocol.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// Sets up complete server and client pairs on loopback inside one process and one thread, with
// settings in a temporary folder. Nothing moves by itself: a wait loop has to process events and,
// during connecting and the file push, also call the idle steps of both ends. Each socket bench
// first waits until its clients are identified, then times one exchange against raw sockets
// carrying the same bytes. The last bench leaves the network out and feeds text straight to a
// client. Settings, folders and the served-files hook are global and are put back at the end of a
// bench.
constexpr int kClients = 8;

// Tests Done first and processes events between tests, for at most 20 s. Done may do work of its
// own, since it is called once per pass; several callers step the server or read sockets in it.
bool Until(const std::function<bool()>& Done) {
  QDeadlineTimer deadline(20000);
  while (!Done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// A client computer that identifies itself, then counts the bytes it gets.
struct TClient {
  // The readyRead handler keeps a pointer to this object, so a TClient must not move; the bench
  // holds each one by unique_ptr for that.
  QTcpSocket Socket;
  lan::TLANWireDecoder Decoder;
  QString Text;
  bool Identified = false;
  // Counts all bytes since connecting, the identification included, so users compare it with an
  // earlier reading.
  qint64 Received = 0;
  TClient(uint16_t Port, int Index) {
    Socket.bind(QHostAddress(QStringLiteral("127.0.0.") + QString::number(Index + 1)));
    Socket.connectToHost(QHostAddress::LocalHost, Port);
    QObject::connect(&Socket, &QTcpSocket::readyRead, [this] {
      const QByteArray bytes = Socket.readAll();
      Received += bytes.size();
      if (!Identified) Read(bytes);
    });
  }
  // The server's request may come in pieces, so the text is collected until an answer can be made
  // from it. Once the answer is sent, later bytes are counted but no longer decoded.
  void Read(const QByteArray& Bytes) {
    Text += Decoder.Decode(Bytes);
    const auto answer = IdentificationAnswerFor(Text, 9, QStringLiteral("cd"));
    if (!answer) return;
    Socket.write(lan::TextToWire(*answer));
    Identified = true;
  }
};

// Brings up one server frame with eight clients and times a position from Send_PlayPosition until
// the last client has its bytes. The floor sends the same bytes over eight raw pairs.
void BM_PlayPositionToEightClients(benchmark::State& State) {
  QTemporaryDir home;
  SetGlobalSettingsFolder(home.path() + QStringLiteral("/"), QStringLiteral("lumaVISO_bench"));
  const uint16_t port = FreePortTriple();
  GlobalSettings_WriteString(QStringLiteral("ORV_LAN_SERVER_Settings"), QStringLiteral("Port"), QString::number(port));
  GlobalSettings_WriteBool(QStringLiteral("ORV_LAN_SERVER_Settings"), QStringLiteral("Enabled"), true);
  // The clock stands still for the whole bench, so nothing that depends on elapsed clock time
  // falls due while it is measured.
  int64_t clock = 1'000'000;
  {
    TFrame_ORVLANServer frame;
    frame.SetClock([&] { return clock; });
    frame.IdleAction(nullptr, clock);
    std::vector<std::unique_ptr<TClient>> clients;
    for (int i = 0; i < kClients; ++i) clients.push_back(std::make_unique<TClient>(port, i));
    // Each pass runs the server's idle step and counts afresh, so a client that drops out again is
    // not counted.
    const bool ready = Until([&] {
      frame.IdleAction(nullptr, clock);
      int identified = 0;
      for (int i = 0; i < frame.DefinedClients()->ClientsCount(); ++i)
        identified += frame.DefinedClients()->GetORVLANServerClientsListItem(i)->Identified() ? 1 : 0;
      return identified == kClients;
    });
    // Raw pairs for the floor.
    QTcpServer raw;
    raw.listen(QHostAddress::LocalHost);
    std::vector<std::unique_ptr<QTcpSocket>> rawClients, rawAccepted;
    // One pair is finished before the next begins, so both vectors hold the two ends of the same
    // connection at the same index.
    for (int i = 0; i < kClients; ++i) {
      rawClients.push_back(std::make_unique<QTcpSocket>());
      rawClients.back()->connectToHost(QHostAddress::LocalHost, raw.serverPort());
      raw.waitForNewConnection(5000);
      rawAccepted.emplace_back(raw.nextPendingConnection());
      rawClients.back()->waitForConnected(5000);
    }
    // Tested only after the raw pairs are set up, but before anything is timed.
    if (!ready) {
      State.SkipWithError("clients not identified");
      SetGlobalSettingsFolder(QString(), QString());
      return;
    }
    frame.UpdateClientsStatus();
    const int64_t position = 123456789012;
    // The message as the broadcast should put it on the wire. It gives the floor its bytes and the
    // clients' wait its length.
    const QByteArray wire = lan::TextToWire(lan::Message(u"^SendPlayPosition=", QString::number(position)));
    int64_t sent = 0, lost = 0, floorLost = 0;
    RunAgainstFloor(
        State,
        [&] {
          std::vector<qint64> before;
          // Received keeps growing over the run, so each client's target is its reading now plus
          // one message.
          for (auto& c : clients) before.push_back(c->Received);
          frame.Send_PlayPosition(position);
          for (int i = 0; i < frame.DefinedClients()->ClientsCount(); ++i) {
            TORVLANServerClientsListItem* r = frame.DefinedClients()->GetORVLANServerClientsListItem(i);
            // The broadcast only leaves the text in each record's buffer here; the flush is what
            // puts it on that client's socket.
            r->SendCommandString_Flush(r->AssignedTCPClient());
          }
          // The slowest client decides, since the wait ends when all eight have a full message. A
          // timeout adds 1 to lost and the run goes on.
          lost += !Until([&] {
            for (size_t i = 0; i < clients.size(); ++i)
              if (clients[i]->Received < before[i] + wire.size()) return false;
            return true;
          });
          sent += kClients;
        },
        [&] {
          for (auto& s : rawAccepted) s->write(wire);
          // Lives outside the wait's test, so bytes read in one pass still count in the next. The
          // target is the sum over all eight sockets.
          qint64 got = 0;
          floorLost += !Until([&] {
            for (auto& c : rawClients) got += c->readAll().size();
            return got >= wire.size() * kClients;
          });
        });
    CheckWork(State, lost == 0, "a client did not get the position in 20 s");
    CheckWork(State, floorLost == 0, "a raw client did not get the bytes in 20 s");
    State.counters["messages"] = benchmark::Counter(double(sent), benchmark::Counter::kIsRate);
  }
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
}
BENCHMARK(BM_PlayPositionToEightClients)->UseManualTime();

// Serves one folder with a project file and no other lists. Folder must be set before the
// project's name is asked for, since the name is built from it.
struct TServedFolder final : ILANServedFiles {
  QString Folder;
  QString ProjectFileName() override { return Folder + QStringLiteral("/Show.ORV_Project_lumaVISO_dododize"); }
  QStringList UsedFiles() override { return {}; }
  QStringList PresetFiles() override { return {}; }
  QStringList MediaFolders() override { return {}; }
  QString UndoFolder() override { return QString(); }
};

// Stands in for the program around the client: it notes how many positions came and the last one,
// and reports an opened project as a success. Last starts at -1, which no position sent here
// equals.
struct TNoServices final : ILANClientServices {
  int64_t Positions = 0, Last = -1;
  void SetTransportStatus(int) override {}
  void SetPlayPosition(int64_t P) override {
    ++Positions;
    Last = P;
  }
  int64_t TransportPosition() override { return -1; }  // every read moves it
  void SetPlaybackRate(double) override {}
  bool OpenProject(const QString&) override { return true; }
  void ExitProgram() override {}
  void PowerOff() override {}
};

// Writes a project and a 64 MiB file on the server's side, waits until a client has the project,
// then times the push until the file has its full size in the client's folder. Both sides read
// from disk and write to disk, so the disk's share is in both times.
void BM_Push64MiBIntoAClientFolder(benchmark::State& State) {
  constexpr qint64 kBytes = 64 * 1024 * 1024;
  QTemporaryDir home;
  SetGlobalSettingsFolder(home.path() + QStringLiteral("/"), QStringLiteral("lumaVISO_bench"));
  const uint16_t port = FreePortTriple();
  const QString server = QStringLiteral("ORV_LAN_SERVER_Settings"), client = QStringLiteral("ORV_LAN_CLIENT_Settings");
  GlobalSettings_WriteString(server, QStringLiteral("Port"), QString::number(port));
  GlobalSettings_WriteString(server, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
  GlobalSettings_WriteBool(server, QStringLiteral("Enabled"), true);
  GlobalSettings_WriteString(client, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
  GlobalSettings_WriteString(client, QStringLiteral("Port"), QString::number(port));
  // Server and client get different loopback addresses, so they look like two computers although
  // they share one process.
  GlobalSettings_WriteString(client, QStringLiteral("LocalAddress"), QStringLiteral("127.0.0.2"));
  GlobalSettings_WriteBool(client, QStringLiteral("Enabled"), true);
  TServedFolder served;
  served.Folder = home.path() + QStringLiteral("/show");
  QDir().mkpath(served.Folder);
  {
    QFile project(served.ProjectFileName());
    project.open(QIODevice::WriteOnly);
    project.write("[show]\n");
  }
  const QString file = served.Folder + QStringLiteral("/big.mov");
  {
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    QByteArray block(1024 * 1024, 'x');
    // 64 blocks of 1 MiB make up the 67,108,864 bytes.
    for (qint64 i = 0; i < kBytes / block.size(); ++i) f.write(block);
  }
  // The hook keeps a pointer to the local object, which is why it is set back to null before the
  // function ends.
  SetLANServedFiles(&served);
  // The trailing slash is needed, because file names are appended to this text directly.
  ClientProjectsFolder = home.path() + QStringLiteral("/client/");
  QDir().mkpath(ClientProjectsFolder);
  int64_t clock = 1'000'000;
  {
    // Declared before the client that uses it, so it is destroyed after it.
    TNoServices services;
    TFrame_ORVLANServer frame;
    TFrame_ORVLANClient follower;
    frame.SetClock([&] { return clock; });
    follower.SetClock([&] { return clock; });
    follower.SetServices(&services);
    follower.SetInstanceID(77);
    // One round of server, client and event loop. All three run in this thread, so a wait that
    // left one out would stall the transfer.
    auto step = [&] {
      frame.IdleAction(nullptr, clock);
      follower.IdleAction(clock);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    };
    // The client is identified and has its project.
    const bool ready = Until([&] {
      step();
      return follower.Identified() && !follower.ProjectFileName().isEmpty();
    });
    QTcpServer raw;
    raw.listen(QHostAddress::LocalHost);
    QTcpSocket rawClient;
    rawClient.connectToHost(QHostAddress::LocalHost, raw.serverPort());
    raw.waitForNewConnection(5000);
    std::unique_ptr<QTcpSocket> rawAccepted(raw.nextPendingConnection());
    rawClient.waitForConnected(5000);
    QFile source(file);
    source.open(QIODevice::ReadOnly);
    if (!ready || !rawAccepted) {
      State.SkipWithError("client not ready");
    } else {
      frame.UpdateClientsStatus();
      // Where the pushed file ends up on the client's side; the timed part removes and watches
      // this path.
      const QString local = Get_ORV_LANConnectionManager()->AdjustFileNameToDUDEVOPath(file, true, false);
      int64_t bytes = 0;
      qint64 got = 0;
      bool pushed = true;
      RunAgainstFloor(
          State,
          [&] {
            // Without this the file of the previous round would meet the size test at once and the
            // push would look instant.
            QFile::remove(local);
            frame.ForceUpdateFileToClients(file);
            pushed = Until([&] {
              step();
              // A new QFileInfo each time, since one object may keep an old size. A file that does
              // not exist has size 0, so the wait goes on until the whole file is there.
              return QFileInfo(local).size() == kBytes;
            });
            bytes += kBytes;
          },
          [&] {
            // Read from disk, sent over loopback, written straight to disk.
            source.seek(0);
            QFile sink(ClientProjectsFolder + QStringLiteral("raw.bin"));
            sink.open(QIODevice::WriteOnly | QIODevice::Truncate);
            got = 0;
            const QDeadlineTimer deadline(20000);
            while (got < kBytes && !deadline.hasExpired()) {
              // Tops up the socket only while less than 4 MiB waits in it, so at most 4,194,303 +
              // 524,287 = 4,718,590 bytes are queued and the file is not held in memory as a
              // whole.
              if (!source.atEnd() && rawAccepted->bytesToWrite() < 4 * 1024 * 1024) rawAccepted->write(source.read(524287));
              QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
              const QByteArray in = rawClient.readAll();
              sink.write(in);
              // Counts what the socket delivered; an empty read writes nothing and adds 0.
              got += in.size();
            }
          },
          [&] {
            CheckWork(State, pushed, "the file did not reach the client's folder in 20 s");
            CheckWork(State, got == kBytes, "the raw copy did not arrive in 20 s");
          });
      State.counters["bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kIsRate);
    }
  }
  SetLANServedFiles(nullptr);
  ClientProjectsFolder.clear();
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
}
// Each round moves 64 MiB twice, so the number of rounds is fixed at 3 instead of being left to
// the library.
BENCHMARK(BM_Push64MiBIntoAClientFolder)->UseManualTime()->Iterations(3);

// The server engine asks an identified client engine for its name (no window on either side) and
// the client answers; each side's reader takes the other's message (a round trip ends when the
// server's record has the name),
// against a raw loopback pair where one side writes the question's bytes and the other, once
// they all came, writes back the answer's bytes.
void BM_QuestionAndAnswerRoundTrip(benchmark::State& State) {
  // Settings are written before the engines are made, as in the push bench. The client name set
  // below is what the last check looks for in the server's record.
  QTemporaryDir home;
  SetGlobalSettingsFolder(home.path() + QStringLiteral("/"), QStringLiteral("lumaVISO_bench"));
  const uint16_t port = FreePortTriple();
  const QString server = QStringLiteral("ORV_LAN_SERVER_Settings"), client = QStringLiteral("ORV_LAN_CLIENT_Settings");
  GlobalSettings_WriteString(server, QStringLiteral("Port"), QString::number(port));
  GlobalSettings_WriteString(server, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
  GlobalSettings_WriteBool(server, QStringLiteral("Enabled"), true);
  GlobalSettings_WriteString(client, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
  GlobalSettings_WriteString(client, QStringLiteral("Port"), QString::number(port));
  GlobalSettings_WriteString(client, QStringLiteral("LocalAddress"), QStringLiteral("127.0.0.2"));
  GlobalSettings_WriteString(client, QStringLiteral("ClientName"), QStringLiteral("STAGE"));
  GlobalSettings_WriteBool(client, QStringLiteral("Enabled"), true);
  int64_t clock = 1'000'000;
  {
    TNoServices services;
    TLANServerEngine engine;
    TLANClientEngine follower;
    engine.SetClock([&] { return clock; });
    follower.SetClock([&] { return clock; });
    follower.SetServices(&services);
    follower.SetInstanceID(78);
    // Owned by the engine and looked up again in each pass of the wait, because there is no record
    // at first. It may be used only once ready is true.
    TORVLANServerClientsListItem* record = nullptr;
    const bool ready = Until([&] {
      // Without a window no idle action calls these steps, so the bench calls them itself in every
      // pass.
      engine.ListenAndStatusStep(clock);
      engine.RecordsStep(clock, false);
      follower.IdleAction(clock);
      record = engine.DefinedClients()->ClientsCount() > 0 ? engine.DefinedClients()->GetORVLANServerClientsListItem(0)
                                                            : nullptr;
      return follower.Identified() && record && record->Identified();
    });
    TORV_LANConnectionManager* m = Get_ORV_LANConnectionManager();
    const QByteArray question = lan::TextToWire(lan::MessageNoParams(u"^RequestClientName"));
    // The answer as the client is expected to build it: its name, the computer's name and its
    // address, parted by semicolons. The floor needs it for the number of bytes on the way back.
    const QByteArray answer = lan::TextToWire(lan::Message(
        u"^SendClientName=", follower.ClientName() + u';' + m->ComputerName() + u';' + m->ComputerIP()));
    QTcpServer raw;
    raw.listen(QHostAddress::LocalHost);
    QTcpSocket asking;
    asking.connectToHost(QHostAddress::LocalHost, raw.serverPort());
    raw.waitForNewConnection(5000);
    std::unique_ptr<QTcpSocket> answering(raw.nextPendingConnection());
    asking.waitForConnected(5000);
    if (!ready || !answering) {
      State.SkipWithError("client not identified");
    } else {
      // What the identification left in flight is read before the first question.
      for (QDeadlineTimer settle(200); !settle.hasExpired();) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      // Uses up a name that already came during the identification; otherwise the first question
      // would seem answered before it was sent.
      record->TakeNameCheck();
      int64_t answered = 0, asked = 0, floorAnswered = 0;
      RunAgainstFloor(
          State,
          [&] {
            ++asked;
            record->SendCommandString(lan::MessageNoParams(u"^RequestClientName"));
            record->SendCommandString_Flush(record->AssignedTCPClient());
            // TakeNameCheck hands out a received name once, so a true here belongs to the question
            // just sent, and the next round starts with none.
            if (Until([&] { return record->TakeNameCheck(); })) ++answered;
          },
          [&] {
            asking.write(question);
            // Both counts live outside the wait's test, because question and answer may each
            // arrive in several pieces.
            qint64 in = 0, back = 0;
            bool replied = false;
            floorAnswered += Until([&] {
              // Once the reply is written the left part stops the test, so the answering side is
              // not read again and replies once per round.
              if (!replied && (in += answering->readAll().size()) >= question.size()) {
                answering->write(answer);
                replied = true;
              }
              back += asking.readAll().size();
              return back >= answer.size();
            });
          });
      State.counters["messages"] = benchmark::Counter(double(answered), benchmark::Counter::kIsRate);
      // Each question must have its answer; a single timeout makes the two counts differ.
      if (answered == 0 || answered != asked) State.SkipWithError("answers lost");
      // The floor is compared with the questions of the timed side, so this also needs both sides
      // to have run equally often.
      CheckWork(State, floorAnswered == asked, "a raw round trip did not come back in 20 s");
      if (record->ReceivedClientComputerName() != QStringLiteral("STAGE")) State.SkipWithError("wrong answer");
    }
  }
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
}
BENCHMARK(BM_QuestionAndAnswerRoundTrip)->UseManualTime();

// The client taking 10,000 play positions in one read from an identified server (the last one
// moves the transport), against a reader of the same messages only cutting them.
void BM_ClientTakesTenThousandPositions(benchmark::State& State) {
  // Feeds the messages to ProcessNewData as one text, with no socket between, so decoding and
  // network are not in the time. The client has to be identified before the run, which the message
  // fed to it beforehand does.
  constexpr int kPositions = 10000;
  QString text;
  for (int i = 0; i < kPositions; ++i) text += lan::Message(u"^SendPlayPosition=", QString::number(int64_t(i) * 10000));
  TNoServices services;
  TFrame_ORVLANClient client;
  client.SetServices(&services);
  client.SetInstanceID(1);
  client.ProcessNewData(QStringLiteral("^Authentification:505;") + lan::EndTag());  // no secret: identified
  int64_t cut = 0;
  RunAgainstFloor(
      State, [&] { client.ProcessNewData(text); },
      [&] {
        // The floor's reader knows the same command names as the client, so both cut by the same
        // table and the difference is what the client does with the messages.
        lan::TLANCommandReader reader(TFrame_ORVLANClient::CommandNames(), QStringLiteral("bench"));
        cut += reader.Append(text, [](int, const QString&) {});
      });
  State.counters["messages"] = benchmark::Counter(double(cut), benchmark::Counter::kIsRate);
  // One read may move the transport just once: 5 passes give 50,000 messages cut but 5 positions,
  // and the last is 9,999 * 10,000 = 99,990,000.
  if (cut != int64_t(State.iterations()) * kPositions || services.Positions != int64_t(State.iterations()) ||
      services.Last != int64_t(kPositions - 1) * 10000)
    State.SkipWithError("positions lost");
}
BENCHMARK(BM_ClientTakesTenThousandPositions)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, which picks its platform plugin when it is made. A
  // platform already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The server and client frames are widgets, so the core application would not be enough here.
  QApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
