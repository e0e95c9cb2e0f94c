// Device control next to its floors in the same run: a PJLink query and its reply through a
// client frame and a fake projector on loopback, against a bare QTcpSocket echo of the same
// bytes; 4 KiB out and back through the serial port manager on a pseudo-terminal, against raw
// write and read on the same pseudo-terminal; a projector's lamp worked out at 1,000 positions
// over 10,000 fade commands, against finding the command at each position in the same list (under
// one hold of the store's access, and each inside its own access as a single lookup must); the
// transports of a projector worked out anew over 10,000 commands, against one pass setting each
// duration through its setter and refreshing it.

#include "BenchFloor.h"
#include "BenchRunner.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_Settings.h"
#include "devices/Frame_ORV_PJLink_Client.h"
#include "devices/DMX_Commands.h"
#include "devices/PCOM_Commands.h"
#include "devices/PCOM_SpurControl.h"
#include "timeline/MehrSpur_Component.h"
#include "devices/PCom_Manager.h"
#include "devices/RS232_Manager.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace {

// Runs the event loop until Done, for at most 10 s; false when the time ran out (a reply that
// never comes would spin for ever).
bool SpinUntil(const std::function<bool()>& Done) {
  return WaitUntil(Done, [] { QCoreApplication::processEvents(QEventLoop::AllEvents); }, std::chrono::seconds(10));
}

const QByteArray kQuery = "%1POWR ?\r";
const QByteArray kReply = "%1POWR=1\r";

void BM_PJLinkQueryAndReply(benchmark::State& State) {
  QTcpServer projector;
  projector.listen(QHostAddress::LocalHost, 0);
  const QString section = QStringLiteral("Frame_ORV_PJLinkClient_Settings");
  GlobalSettings_WriteString(section, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
  GlobalSettings_WriteInteger(section, QStringLiteral("Port"), projector.serverPort());
  GlobalSettings_WriteBool(section, QStringLiteral("Enabled"), true);
  int64_t clock = 0;  // the status cycle never comes due: only the benchmark's lines go out
  TFrame_ORV_PJLinkClient client;
  client.SetClock([&clock] { return clock; });
  client.IdleAction(nullptr, 0);
  if (!SpinUntil([&] { return projector.hasPendingConnections(); }))
    return State.SkipWithError("the client did not connect to the projector");
  QTcpSocket* side = projector.nextPendingConnection();
  QByteArray got;
  int64_t answered = 0;
  QObject::connect(side, &QTcpSocket::readyRead, side, [&] {
    got += side->readAll();
    for (qsizetype at = got.indexOf('\r'); at >= 0; at = got.indexOf('\r')) {
      got.remove(0, at + 1);
      side->write(kReply);
      ++answered;
    }
  });
  bool ready = SpinUntil([&] { return client.Active(); });
  side->write("PJLINK 0\r");
  ready = ready && SpinUntil([&] { return client.PJLink_Connected(); });
  client.IdleAction(nullptr, 1);  // the first status query
  ready = ready && SpinUntil([&] { return !client.WaitingForAnswer(); });
  if (!ready) return State.SkipWithError("the client did not greet the projector");
  clock = -20000;

  QTcpServer echo;
  echo.listen(QHostAddress::LocalHost, 0);
  QTcpSocket floorPeer;
  floorPeer.connectToHost(QHostAddress::LocalHost, echo.serverPort());
  floorPeer.waitForConnected(5000);
  if (!SpinUntil([&] { return echo.hasPendingConnections(); })) return State.SkipWithError("the floor's peer did not connect");
  QTcpSocket* echoSide = echo.nextPendingConnection();
  QObject::connect(echoSide, &QTcpSocket::readyRead, echoSide, [echoSide] {
    echoSide->readAll();
    echoSide->write(kReply);
  });
  int64_t lines = 0;
  RunAgainstFloor(
      State,
      [&] {
        // Round trip against round trip: done once the fake answered and the client took it.
        const int64_t before = answered;
        client.SendData(QStringLiteral("%1POWR ?"));
        if (!SpinUntil([&] { return answered > before && !client.WaitingForAnswer(); }))
          State.SkipWithError("a query went unanswered for 10 s");
        ++lines;
      },
      [&] {
        floorPeer.write(kQuery);
        if (!SpinUntil([&] { return floorPeer.bytesAvailable() >= kReply.size(); }))
          State.SkipWithError("the floor's reply did not come in 10 s");
        floorPeer.readAll();
      });
  State.counters["replies"] = benchmark::Counter(double(lines));
  State.counters["answered"] = benchmark::Counter(double(answered));
  if (lines == 0 || answered < lines) State.SkipWithError("a query went unanswered");
  State.SetBytesProcessed(int64_t(State.iterations()) * (kQuery.size() + kReply.size()));
}
BENCHMARK(BM_PJLinkQueryAndReply)->UseManualTime();

bool ReadAll(int Fd, char* Buffer, size_t Count) {
  size_t got = 0;
  while (got < Count) {
    pollfd p{Fd, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) return false;
    const ssize_t n = ::read(Fd, Buffer + got, Count - got);
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

void BM_Serial4KiBOutAndBack(benchmark::State& State) {
  constexpr int kSize = 4096;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  grantpt(master);
  unlockpt(master);
  const QString slave = QString::fromLocal8Bit(ptsname(master));
  GlobalSettings_WriteString(QStringLiteral("RS232_Ports"), QStringLiteral("COM3"), slave);
  TRS232Manager manager;
  manager.DisplayMessages = false;
  manager.SetComNr(3);
  manager.SetEnabled(true);
  if (!manager.Enabled()) {
    State.SkipWithError("the pseudo-terminal did not open");
    ::close(master);
    return;
  }
  // The floor's own descriptor of the same slave, raw like the manager's.
  const int raw = ::open(ptsname(master), O_RDWR | O_NOCTTY);
  termios t{};
  tcgetattr(raw, &t);
  cfmakeraw(&t);
  tcsetattr(raw, TCSANOW, &t);
  QByteArray out(kSize, 'x'), back(kSize, 0), peer(kSize, 0);
  for (int i = 0; i < kSize; ++i) out[i] = char(i * 7);
  bool ok = true;
  RunAgainstFloor(
      State,
      [&] {
        ok = ok && manager.Write(out.constData(), kSize, true) == kSize;
        ok = ok && ReadAll(master, peer.data(), kSize);
        ok = ok && ::write(master, peer.constData(), kSize) == kSize;
        int got = 0;
        while (ok && got < kSize) {
          const int n = manager.Read(back.data() + got, kSize - got, true);
          ok = n > 0;
          got += n;
        }
      },
      [&] {
        ok = ok && ::write(raw, out.constData(), kSize) == kSize;
        ok = ok && ReadAll(master, peer.data(), kSize);
        ok = ok && ::write(master, peer.constData(), kSize) == kSize;
        ok = ok && ReadAll(raw, back.data(), kSize);
      });
  if (!ok || back != out) State.SkipWithError("bytes lost on the pseudo-terminal");
  State.SetBytesProcessed(int64_t(State.iterations()) * 2 * kSize);
  manager.SetEnabled(false);
  ::close(raw);
  ::close(master);
}
BENCHMARK(BM_Serial4KiBOutAndBack)->UseManualTime();

// The transport's current project is the benchmark's store; one projector reads it.
struct TBenchProject final : ITransportHook {
  TBenchProject() {
    CreateGlobalSyncThreadAccessManager();
    SetTransportHook(this);
    SetPCOMCommandsManager(&Manager);
  }
  ~TBenchProject() override {
    SetPCOMCommandsManager(nullptr);
    SetTransportHook(nullptr);
  }
  TCommandListmanager* CommandListManager() override { return &Store; }
  TCommandListmanager Store{nullptr};
  TPComManager Manager{[] { return int64_t(0); }};
  TPCOMDevice* Device = Manager.GetPCOMDevive(0);
};

constexpr int64_t kSec = 10'000'000;
constexpr int32_t kCommands = 10000;

template <class T>
std::vector<T*> FillStore(TCommandListmanager& Store, const std::function<void(T*, int32_t)>& Set) {
  std::vector<T*> out;
  // Updates suspended: each list is sorted once at the end, not on every new start.
  Store.SetUpdateCommands_Mode(false);
  {
    const TStoreAccess access(&Store, true);
    for (int32_t i = 0; i < kCommands; ++i) {
      T* c = TCustomCommand::CreateCommand<T>(&Store);
      c->SetAddress(0);
      c->SetStartZeit(int64_t(i) * 2 * kSec);
      c->SetDauer(kSec);
      Set(c, i);
      out.push_back(c);
    }
  }
  Store.SetUpdateCommands_Mode(true);
  Store.UpdateLists(false, true);
  return out;
}

// 10,000 fades on device 0 and 1,000 positions spread over them; false (and the run marked)
// when the fades did not reach their list.
bool PrepareLamps(benchmark::State& State, TBenchProject& Project, TCommandList*& List,
                  std::vector<int64_t>& Positions) {
  TCommandListmanager& store = Project.Store;
  Project.Device->SetEnabled(true);
  FillStore<TPCOMLampCommand>(store, [](TPCOMLampCommand* C, int32_t I) { C->SetEndHelligkeit(I % 101); });
  {
    const TStoreAccess access(&store, false);
    List = store.GetCommandList(TPCOMLampCommand::StaticClass(), 0, false);
  }
  if (List == nullptr || List->CommandCount() != kCommands) {
    State.SkipWithError("the fades are not in their list");
    return false;
  }
  for (int32_t i = 1; i < kCommands; ++i)
    if (List->GetCommand(i - 1)->StartZeit() >= List->GetCommand(i)->StartZeit()) {
      State.SkipWithError("the fades are not in start order");
      return false;
    }
  for (int32_t i = 0; i < 1000; ++i) Positions.push_back(int64_t(i) * 2 * kCommands * kSec / 1000 + kSec / 3);
  return true;
}

// The floor of both: the list's position search under one hold of the lock.
int64_t SearchAll(TCommandListmanager& Store, TCommandList* List, const std::vector<int64_t>& Positions) {
  int64_t sum = 0;
  {
    const TStoreAccess access(&Store, false);
    for (int64_t p : Positions) sum += List->IndexOfLastCommandInPosition(p);
  }
  return sum;
}

// Whether the lamp at each position lies within the fade that the list's search finds there
// (between the previous command's brightness and the found one's), and Block, when given, holds
// the same answers.
bool LampFollowsItsFades(TBenchProject& Project, TCommandList* List, const std::vector<int64_t>& Positions,
                         const std::vector<int32_t>* Block = nullptr) {
  for (size_t k = 0; k < Positions.size(); ++k) {
    int32_t from = 0, to = 0;
    {
      const TStoreAccess access(&Project.Store, false);
      const int32_t i = List->IndexOfLastCommandInPosition(Positions[k]);
      if (i < 0) return false;
      from = i > 0 ? static_cast<TPCOMLampCommand*>(List->GetCommand(i - 1))->EndHelligkeit() : 0;
      to = static_cast<TPCOMLampCommand*>(List->GetCommand(i))->EndHelligkeit();
    }
    const int32_t at = Project.Device->CalcBrightnessAtPos(Positions[k]);
    // Brightness in tenths of a percent.
    if (at < 10 * std::min(from, to) || at > 10 * std::max(from, to)) return false;
    if (Block && (*Block)[k] != at) return false;
  }
  return !Positions.empty();
}

// The lamp at each position, a lookup each, against Search over the same list and positions.
template <class Search>
void RunLampLookups(benchmark::State& State, Search&& SearchPositions) {
  TBenchProject project;
  TCommandList* list = nullptr;
  std::vector<int64_t> positions;
  if (!PrepareLamps(State, project, list, positions)) return;
  int64_t sum = 0;
  RunAgainstFloor(
      State, [&] {
        for (int64_t p : positions) sum += project.Device->CalcBrightnessAtPos(p);
      },
      [&] { sum += SearchPositions(project.Store, list, positions); });
  benchmark::DoNotOptimize(sum);
  CheckWork(State, LampFollowsItsFades(project, list, positions), "the lamp is not within its fades");
  State.counters["positions"] = double(positions.size());
  State.counters["commands"] = kCommands;
}

void BM_LampAt1000PositionsOver10000Fades(benchmark::State& State) { RunLampLookups(State, SearchAll); }
BENCHMARK(BM_LampAt1000PositionsOver10000Fades)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same lookups against a floor that calls the search as a single-position caller must: the
// list may only be searched inside the store's access, so each position enters the store
// (shared, no time-out, as the lamp lookup does) and leaves it again.
int64_t SearchEachInItsOwnAccess(TCommandListmanager& Store, TCommandList* List, const std::vector<int64_t>& Positions) {
  int64_t sum = 0;
  for (int64_t p : Positions) {
    const TStoreAccess access(&Store, false);
    if (access) sum += List->IndexOfLastCommandInPosition(p);
  }
  return sum;
}

void BM_LampAt1000PositionsAgainstSearchesEachInItsAccess(benchmark::State& State) {
  RunLampLookups(State, SearchEachInItsOwnAccess);
}
BENCHMARK(BM_LampAt1000PositionsAgainstSearchesEachInItsAccess)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same positions as one block of output steps: one hold of the store's lock for all.
void BM_LampBlockOf1000PositionsOver10000Fades(benchmark::State& State) {
  TBenchProject project;
  TCommandList* list = nullptr;
  std::vector<int64_t> positions;
  if (!PrepareLamps(State, project, list, positions)) return;
  std::vector<int32_t> values(positions.size());
  int64_t sum = 0;
  RunAgainstFloor(
      State, [&] {
        project.Device->CalcBrightnessAtPositions(positions.data(), int32_t(positions.size()), values.data());
        sum += values.back();
      },
      [&] { sum += SearchAll(project.Store, list, positions); });
  benchmark::DoNotOptimize(sum);
  CheckWork(State, LampFollowsItsFades(project, list, positions, &values),
            "the block's lamp values are not the single lookups' within their fades");
  State.counters["positions"] = double(positions.size());
  State.counters["commands"] = kCommands;
}
BENCHMARK(BM_LampBlockOf1000PositionsOver10000Fades)->UseManualTime()->Unit(benchmark::kMillisecond);

// The store as a timeline's document.
struct TBenchTimelineProject final : ITimelineProject {
  explicit TBenchTimelineProject(TCommandListmanager* S) : Store(S) {}
  TCommandListmanager* CommandListManager() override { return Store; }
  int64_t ProjektLength() override { return 2 * kCommands * kSec; }
  TCommandListmanager* Store;
};

// A shown timeline with one track of Class over Doc, 2,000 s in view (1,000 commands of 1 s
// with 1 s after each); nullptr (and the run marked) when the track is not made.
TCustomSpurControl* ShowTrack(benchmark::State& State, TMehrSpurControl& Timeline, TBenchTimelineProject& Doc,
                              const QString& Class) {
  Timeline.resize(2400, 200);
  Timeline.SetProject(&Doc);
  TCustomSpurControl* track = Timeline.CreateAndAddTrack(-1, Class, QString(), nullptr, false, true);
  if (track == nullptr) {
    State.SkipWithError("the track is not made");
    return nullptr;
  }
  Timeline.show();
  QApplication::processEvents();
  Timeline.SetPositionBereich(0, 2000 * kSec);
  QApplication::processEvents();
  return track;
}

// The track rendered against Floor drawing the same on a cleared picture of its size.
void PaintAgainstFloor(benchmark::State& State, TCustomSpurControl* Track, const std::function<void(QPainter&)>& Floor) {
  QImage image(Track->size(), QImage::Format_ARGB32_Premultiplied);
  int32_t painted = 0;
  RunAgainstFloor(
      State,
      [&] {
        QPainter p(&image);
        Track->RenderTrack(&p, Track->rect());
        painted = Track->LastPaint_CommandsPainted;
      },
      [&] {
        QPainter p(&image);
        p.fillRect(image.rect(), QColor(0x30, 0x30, 0x30));
        Floor(p);
      });
  State.counters["painted"] = painted;
  State.counters["commands"] = kCommands;
  CheckWork(State, painted >= 1000, "the track did not paint the commands in view");
}

// A D-AVE track of 10,000 fades with 1,000 of them in view, against the same columns and held
// parts drawn straight with QPainter.
void BM_PaintPCOMTrack10000Fades1000Visible(benchmark::State& State) {
  TBenchProject project;
  InstallPCOMCommandClasses();
  RegisterDeviceTrackClasses();
  FillStore<TPCOMLampCommand>(project.Store, [](TPCOMLampCommand* C, int32_t I) { C->SetEndHelligkeit(I % 2 == 0 ? 80 : 20); });
  TBenchTimelineProject doc(&project.Store);
  auto timeline = std::make_unique<TMehrSpurControl>();
  TCustomSpurControl* track = ShowTrack(State, *timeline, doc, QStringLiteral("TPCOMSpurControl"));
  if (track == nullptr) return;
  const int h = track->height(), t = h - 2, a = h - 3;
  PaintAgainstFloor(State, track, [&](QPainter& p) {
    p.setPen(Qt::yellow);
    for (int32_t i = 0; i < 1000; ++i) {
      const int x1 = track->PositionToPixel(int64_t(i) * 2 * kSec);
      const int x2 = track->PositionToPixel(int64_t(i) * 2 * kSec + kSec);
      const int x3 = track->PositionToPixel(int64_t(i + 1) * 2 * kSec);
      const int b = i % 2 == 0 ? 80 : 20;
      for (int x = x1; x <= x2; ++x) p.drawLine(x, t - a * b / 100, x, t);
      if (x3 > x2 + 1) p.fillRect(QRect(QPoint(x2 + 1, t - a * b / 100), QPoint(x3, t)), Qt::yellow);
      p.drawRect(QRect(QPoint(x1 - 1, 0), QPoint(x2, t)));
    }
  });
  timeline.reset();
}
BENCHMARK(BM_PaintPCOMTrack10000Fades1000Visible)->UseManualTime()->Unit(benchmark::kMillisecond);

// A DMX track of 10,000 fade values with 1,000 in view, against the same value lines drawn
// straight with QPainter.
void BM_PaintDMXTrack10000Values1000Visible(benchmark::State& State) {
  TBenchProject project;
  InstallDMXCommandClasses();
  RegisterDeviceTrackClasses();
  FillStore<TDMXFadeValueCommand>(project.Store, [](TDMXFadeValueCommand* C, int32_t I) { C->SetValue(0, float((I * 37) % 256)); });
  TBenchTimelineProject doc(&project.Store);
  auto timeline = std::make_unique<TMehrSpurControl>();
  TCustomSpurControl* track = ShowTrack(State, *timeline, doc, QStringLiteral("TDMXSpurControl"));
  if (track == nullptr) return;
  const int h = track->height();
  // Per command: its frame and the value line from the previous value over its span.
  PaintAgainstFloor(State, track, [&](QPainter& p) {
    int prevY = h - 2;
    for (int32_t i = 0; i < 1000; ++i) {
      const int x1 = track->PositionToPixel(int64_t(i) * 2 * kSec);
      const int x2 = track->PositionToPixel(int64_t(i) * 2 * kSec + kSec);
      const int y = (h - 2) - (h - 4) * ((i * 37) % 256) / 255;
      p.setPen(QColor(0x80, 0x80, 0x80));
      p.drawRect(QRect(QPoint(x1, 0), QPoint(x2, h - 1)));
      p.setPen(Qt::green);
      p.drawLine(x1, prevY, x2, y);
      prevY = y;
    }
  });
  timeline.reset();
}
BENCHMARK(BM_PaintDMXTrack10000Values1000Visible)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RecalcOf10000Transports(benchmark::State& State) {
  TBenchProject project;
  TCommandListmanager& store = project.Store;
  TPCOMDevice* device = project.Device;
  std::vector<TPCOMTransportCommand*> commands = FillStore<TPCOMTransportCommand>(
      store, [](TPCOMTransportCommand* C, int32_t I) { C->SetDirectReadWrite_SlideNr((I * 7) % 81); });
  int64_t flip = 0;
  RunAgainstFloor(
      State, [&] { device->ReCalc_SlideTransportCommands(); },
      [&] {
        const TStoreAccess access(&store, false);
        ++flip;
        for (TPCOMTransportCommand* c : commands) {
          c->SetDauer(kSec / 2 + (flip & 1));
          c->Refresh();
        }
      });
  // A recalc as timed, once more: it gives every transport its duration.
  constexpr int64_t kUnset = 12345;
  {
    const TStoreAccess access(&store, false);
    for (TPCOMTransportCommand* c : commands) c->SetDauer(kUnset);
  }
  device->ReCalc_SlideTransportCommands();
  bool timed = commands.size() == size_t(kCommands);
  for (const TPCOMTransportCommand* c : commands) timed = timed && c->Dauer() != kUnset;
  CheckWork(State, timed, "the recalc left transports without their duration");
  State.counters["commands"] = double(commands.size());
}
BENCHMARK(BM_RecalcOf10000Transports)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
