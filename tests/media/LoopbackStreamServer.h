/*
 * Runs an accept loop on one background thread, which also reads the request and sends the answer.
 * The constructor binds and learns the port before it starts that thread, so Port and URL hold
 * good as soon as it returns. The waits on sockets are bounded and followed by a look at FStop,
 * which is how the destructor's join comes to an end. Refuse writes a plain string that the thread
 * reads, so call it before the first client connects.
 */
#pragma once
// A loopback HTTP server that sends one body to every GET, paced over a chosen time (0: as
// fast as the socket takes it), one connection at a time, then closes. Answers 404 for paths
// it was told to refuse. Counts connections the client closed before the end.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace lvtest {

class TLoopbackStreamServer {
 public:
  TLoopbackStreamServer(std::string Body, int SendOverMS) : FBody(std::move(Body)), FSendOverMS(SendOverMS) {
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Port 0 in the zeroed address lets the system choose one, and getsockname reads it back. On
    // failure FPort stays 0 and no thread starts, hence the joinable test in the destructor.
    if (::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FListen, 8) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    FPort = ntohs(a.sin_port);
    FThread = std::thread([this] { Serve(); });
  }
  ~TLoopbackStreamServer() {
    FStop = true;
    // Joined before the listening socket is closed, because the thread still polls it.
    if (FThread.joinable()) FThread.join();
    if (FListen >= 0) ::close(FListen);
  }
  TLoopbackStreamServer(const TLoopbackStreamServer&) = delete;
  TLoopbackStreamServer& operator=(const TLoopbackStreamServer&) = delete;

  uint16_t Port() const { return FPort; }
  std::string URL(const std::string& Path) const { return "http://127.0.0.1:" + std::to_string(FPort) + Path; }
  void Refuse(const std::string& Path) { FRefused = Path; }
  int Connections() const { return FConnections.load(); }
  int ClosedByClient() const { return FClosedByClient.load(); }

 private:
  void Serve() {
    while (!FStop) {
      pollfd p{FListen, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(FListen, nullptr, nullptr);
      if (c < 0) continue;
      ++FConnections;
      Answer(c);
      ::close(c);
    }
  }
  void Answer(int C) {
    std::string request;
    char buf[2048];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      pollfd p{C, POLLIN, 0};
      if (FStop || ::poll(&p, 1, 2000) <= 0) return;
      const ssize_t n = ::recv(C, buf, sizeof buf, 0);
      if (n <= 0) return;
      request.append(buf, size_t(n));
    }
    // For "GET /clip.webm HTTP/1.1" the spaces are at 3 and 14, which gives the 10 characters from
    // position 4.
    const size_t sp = request.find(' '), sp2 = request.find(' ', sp + 1);
    const std::string path = sp == std::string::npos ? std::string() : request.substr(sp + 1, sp2 - sp - 1);
    if (!FRefused.empty() && path == FRefused) {
      const std::string r = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      ::send(C, r.data(), r.size(), MSG_NOSIGNAL);
      return;
    }
    // Without a Content-Length, the closing of the connection marks the end of the body.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: video/webm\r\nConnection: close\r\n\r\n";
    if (::send(C, head.data(), head.size(), MSG_NOSIGNAL) < 0) return;
    constexpr size_t kChunk = 4096;
    // Rounded up, and at least 1 for an empty body. 10000 bytes make 3 chunks; over 300 ms they
    // leave no earlier than 0, 100 and 200 ms.
    const size_t chunks = std::max<size_t>(1, (FBody.size() + kChunk - 1) / kChunk);
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < chunks && !FStop; ++i) {
      // Paced by the clock: chunk i leaves no earlier than its share of the send time.
      if (FSendOverMS > 0)
        std::this_thread::sleep_until(start + std::chrono::milliseconds(int64_t(FSendOverMS) * int64_t(i) /
                                                                        int64_t(chunks)));
      const size_t at = i * kChunk, n = std::min(kChunk, FBody.size() - at);
      if (!SendAll(C, FBody.data() + at, n)) {
        ++FClosedByClient;
        return;
      }
    }
  }
  // Returns false when the socket fails, and true when FStop cuts it short, so a shutdown is not
  // counted as a client's close. MSG_NOSIGNAL turns a closed peer into an error instead of a
  // SIGPIPE.
  bool SendAll(int C, const char* P, size_t N) {
    while (N > 0 && !FStop) {
      pollfd p{C, POLLOUT, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = ::send(C, P, N, MSG_NOSIGNAL);
      if (n <= 0) return false;
      P += n;
      N -= size_t(n);
    }
    return true;
  }

  std::string FBody;
  int FSendOverMS = 0;
  int FListen = -1;
  uint16_t FPort = 0;
  std::string FRefused;
  std::atomic<bool> FStop{false};
  std::atomic<int> FConnections{0}, FClosedByClient{0};
  std::thread FThread;
};

}  // namespace lvtest
