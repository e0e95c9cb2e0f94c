// The web remote against bare Beast in the same run: ".START"-like text from a WebSocket client
// to its execution on the main thread, against the same message read by a plain Beast WebSocket
// server on its own thread (one way against one way); and a
// GET of 1 MiB from the page folder, against 1 MiB sent over a fresh loopback TCP connection.

#include "../tests/remote/WebRemoteClient.h"
#include "BenchFloor.h"
#include "BenchRunner.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "remote/Form_ORV_HTTP_Server.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace {

using namespace webtest;

struct TWebReceiver {
  TQMT_RemoteCommands_Manager Manager;
  TFormORV_HTTP_Server Window;
  int Executed = 0;
  int64_t Now = GetGlobalMSecClock() + 10;
  explicit TWebReceiver(const QString& Page) {
    Manager.AddCommand(QStringLiteral("Bench: Start"), QString(), QStringLiteral(".BENCH"),
                       [this](TQMT_RemoteCommand_CustomCommand*, const QString& S) {
                         if (!S.startsWith(QLatin1String(".BENCH"))) return false;
                         ++Executed;
                         return true;
                       },
                       false);
    Window.SetManager(&Manager);
    Window.Edit_Port->setText(QStringLiteral("0"));
    Window.Edit_Page->setText(Page);
    Window.CheckBox_Enabled->setChecked(true);
    Window.IdleAction(nullptr, Now);
    Window.IdleAction(nullptr, Now += 6000);
  }
};

// A plain Beast WebSocket server on its own thread that counts the messages it read. When its
// connection ends it counts once more, so a floor waiting for a message that can no longer come
// goes on (and finds Ended).
struct TEchoServer {
  net::io_context Ioc;
  tcp::acceptor Acceptor{Ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)};
  std::atomic<int64_t> Read{0};
  std::atomic<bool> Ended{false};
  std::thread Thread;
  TEchoServer() {
    Thread = std::thread([this] {
      tcp::socket s = Acceptor.accept();
      websocket::stream<tcp::socket> ws(std::move(s));
      ws.accept();
      beast::flat_buffer b;
      beast::error_code ec;
      for (;;) {
        ws.read(b, ec);
        if (ec) {
          Ended = true;
          Read.fetch_add(1, std::memory_order_release);
          Read.notify_one();
          return;
        }
        b.consume(b.size());
        Read.fetch_add(1, std::memory_order_release);
        Read.notify_one();
      }
    });
  }
  ~TEchoServer() { Thread.join(); }
};

void BM_WebSocketCommandToExecution(benchmark::State& State) {
  TWebReceiver r{QString()};
  net::io_context ioc;
  websocket::stream<tcp::socket> client(ioc);
  client.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), r.Window.BoundPort()));
  client.next_layer().set_option(tcp::no_delay(true));
  client.handshake("127.0.0.1", "/");
  auto echo = std::make_unique<TEchoServer>();
  websocket::stream<tcp::socket> floorClient(ioc);
  floorClient.next_layer().connect(echo->Acceptor.local_endpoint());
  floorClient.next_layer().set_option(tcp::no_delay(true));
  floorClient.handshake("127.0.0.1", "/");
  const std::string text = ".BENCH";
  RunAgainstFloor(
      State,
      [&] {
        const int before = r.Executed;
        client.write(net::buffer(text));
        const int64_t deadline = GetGlobalMSecClock() + 5000;
        while (r.Executed == before) {
          QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
          if (GetGlobalMSecClock() > deadline) return State.SkipWithError("not executed");
        }
      },
      [&] {
        const int64_t before = echo->Read.load(std::memory_order_acquire);
        floorClient.write(net::buffer(text));
        echo->Read.wait(before, std::memory_order_acquire);
      },
      // The server may take only 100 messages a second from one client.
      [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
  State.counters["executed"] = double(r.Executed);
  State.counters["floor_read"] = double(echo->Read.load());
  if (r.Executed == 0 || echo->Read.load() == 0) State.SkipWithError("nothing arrived");
  CheckWork(State, !echo->Ended, "the floor's connection ended before its messages came");
  floorClient.close(websocket::close_code::normal);
  echo.reset();
}
BENCHMARK(BM_WebSocketCommandToExecution)->UseManualTime()->Iterations(300);

// A GET as a browser reads it: the header through Beast's parser, the body straight into one
// buffer of the announced length (Beast's string body would copy it twice, which alone costs
// three times the floor against any server). Returns the body's length read, 0 on a failure.
size_t GetInto(uint16_t Port, const char* Target, std::string& Body) {
  net::io_context ioc;
  tcp::socket s(ioc);
  beast::error_code ec;
  s.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), Port), ec);
  if (ec) return 0;
  http::request<http::empty_body> req(http::verb::get, Target, 11);
  req.set(http::field::host, "127.0.0.1");
  http::write(s, req, ec);
  beast::flat_buffer buffer;
  http::response_parser<http::buffer_body> res;
  http::read_header(s, buffer, res, ec);
  if (ec || res.get().result() != http::status::ok || !res.content_length()) return 0;
  const size_t n = size_t(*res.content_length());
  Body.resize(n);
  size_t have = net::buffer_copy(net::buffer(Body.data(), n), buffer.data());
  have += net::read(s, net::buffer(Body.data() + have, n - have), ec);
  return have;
}

void BM_Get1MiB(benchmark::State& State) {
  QTemporaryDir dir;
  const QByteArray data(1024 * 1024, 'x');
  QFile f(dir.filePath(QStringLiteral("big.bin")));
  f.open(QIODevice::WriteOnly);
  f.write(data);
  f.close();
  TWebReceiver r(dir.filePath(QStringLiteral("index.html")));
  const uint16_t port = r.Window.BoundPort();
  // The floor: a fresh loopback connection that carries the same megabyte.
  net::io_context ioc;
  tcp::acceptor acceptor(ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    while (!stop) {
      beast::error_code ec;
      tcp::socket s = acceptor.accept(ec);
      if (ec || stop) return;
      net::write(s, net::buffer(data.constData(), size_t(data.size())), ec);
    }
  });
  RunAgainstFloor(
      State,
      [&] {
        std::string body;
        if (GetInto(port, "/big.bin", body) != size_t(data.size())) State.SkipWithError("short body");
      },
      [&] {
        net::io_context c;
        tcp::socket s(c);
        s.connect(acceptor.local_endpoint());
        // Read the way the subject's client reads its body: into one buffer of the known length.
        std::string got(size_t(data.size()), '\0');
        beast::error_code ec;
        if (net::read(s, net::buffer(got.data(), got.size()), ec) != got.size()) State.SkipWithError("short floor");
      });
  stop = true;
  {
    net::io_context c;
    tcp::socket s(c);
    s.connect(acceptor.local_endpoint());
  }
  sender.join();
}
BENCHMARK(BM_Get1MiB)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ProgramNotRunning = false;
  return RunBenchmarks(argc, argv);
}
