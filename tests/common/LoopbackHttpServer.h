/*
 * A listener thread accepts connections and gives each one a thread, which gathers bytes into
 * complete request heads and answers them one after another. The waiting loops poll in slices of
 * 50 ms and check the stop flag between them. One mutex guards the request log and the list of
 * threads; path, body and range setting are fixed at construction and read without it. The
 * destructor joins every thread before the members they use go away.
 */
#pragma once
// A loopback web server for one file: GET of its path answers the whole body with its length, or
// with byte ranges a "Range: bytes=a-b" request answers 206 with that part; any other path
// answers 404. Each connection is served on a thread of its own (a player opens a second one to
// seek while the first is still open); every request is noted.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lvtest {

class TLoopbackHttpServer {
 public:
  TLoopbackHttpServer(std::string Path, std::string Body, bool Ranges)
      : FPath(std::move(Path)), FBody(std::move(Body)), FRanges(Ranges) {
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The zeroed port lets the system pick a free one, which getsockname then reads back into the
    // same structure.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // On failure the object still exists, but with port 0 and no listener thread; the destructor
    // copes with both.
    if (::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FListen, 16) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    FPort = ntohs(a.sin_port);
    FAccept = std::thread([this] { Accept(); });
  }
  ~TLoopbackHttpServer() {
    FStop = true;
    // The listener goes first, so that no connection thread can be added once the list is taken
    // below.
    if (FAccept.joinable()) FAccept.join();
    std::vector<std::thread> served;
    {
      // The lock covers only the swap: a connection thread takes it to note its request, so
      // joining while holding it could deadlock.
      std::scoped_lock l(FLock);
      served.swap(FServed);
    }
    for (std::thread& t : served) t.join();
    if (FListen >= 0) ::close(FListen);
  }
  TLoopbackHttpServer(const TLoopbackHttpServer&) = delete;
  TLoopbackHttpServer& operator=(const TLoopbackHttpServer&) = delete;

  uint16_t Port() const { return FPort; }
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(FPort) + FPath; }
  // The request lines and Range headers seen, in order ("GET /clip.webm bytes=100-").
  std::vector<std::string> Requests() const {
    std::scoped_lock l(FLock);
    return FRequests;
  }

 private:
  void Accept() {
    while (!FStop) {
      pollfd p{FListen, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(FListen, nullptr, nullptr);
      if (c < 0) continue;
      std::scoped_lock l(FLock);
      // A finished connection's thread stays in the list until the destructor joins it.
      FServed.emplace_back([this, c] {
        Serve(c);
        ::close(c);
      });
    }
  }
  // Requests on one connection until the client closes it or the server stops.
  void Serve(int C) {
    std::string in;
    char buf[4096];
    for (;;) {
      size_t end;
      while ((end = in.find("\r\n\r\n")) == std::string::npos) {
        pollfd p{C, POLLIN, 0};
        // A head that grows past 65536 bytes without its blank line ends the connection
        // unanswered.
        if (FStop || in.size() > 65536) return;
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::recv(C, buf, sizeof buf, 0);
        if (n <= 0) return;
        in.append(buf, size_t(n));
      }
      const std::string head = in.substr(0, end);
      // Bytes after the blank line stay as the start of the next request, so requests sent back to
      // back are each answered.
      in.erase(0, end + 4);
      if (!Answer(C, head)) return;
    }
  }
  bool Answer(int C, const std::string& Head) {
    // In "GET /clip.webm HTTP/1.1" the spaces stand at 3 and 14, which gives the ten characters of
    // "/clip.webm".
    const size_t sp = Head.find(' '), sp2 = Head.find(' ', sp + 1);
    const std::string path = sp == std::string::npos ? std::string() : Head.substr(sp + 1, sp2 - sp - 1);
    std::string range;
    for (const char* key : {"\r\nRange: bytes=", "\r\nrange: bytes="})
      if (const size_t at = Head.find(key); at != std::string::npos) {
        const size_t from = at + std::char_traits<char>::length(key);
        range = Head.substr(from, Head.find("\r\n", from) - from);
      }
    {
      std::scoped_lock l(FLock);
      // Noted before the path is compared, so requests answered 404 appear too, and a range is
      // noted even when ranges are off.
      FRequests.push_back(Head.substr(0, sp2) + (range.empty() ? std::string() : " bytes=" + range));
    }
    if (path != FPath) return Send(C, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    size_t first = 0, last = FBody.size() - 1;
    const bool partial = FRanges && !range.empty();
    if (partial) {
      first = std::min<size_t>(std::strtoull(range.c_str(), nullptr, 10), FBody.size());
      // With a body of 1000 bytes, "200-299" sends 100 bytes, "100-" has nothing after the dash
      // and keeps last at 999, and "0-5000" is cut to 999.
      const size_t dash = range.find('-');
      if (dash != std::string::npos && dash + 1 < range.size())
        last = std::min<size_t>(std::strtoull(range.c_str() + dash + 1, nullptr, 10), FBody.size() - 1);
      // A start past the end was cut to the body size above, so 5000 of 1000 bytes arrives here as
      // 1000.
      if (first >= FBody.size())
        return Send(C, "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                           std::to_string(FBody.size()) + "\r\nContent-Length: 0\r\n\r\n");
    }
    std::string h = partial ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) + "-" +
                                  std::to_string(last) + "/" + std::to_string(FBody.size()) + "\r\n"
                            : std::string("HTTP/1.1 200 OK\r\n");
    if (FRanges) h += "Accept-Ranges: bytes\r\n";
    h += "Content-Type: video/webm\r\nContent-Length: " + std::to_string(last - first + 1) + "\r\n\r\n";
    return Send(C, h) && Send(C, FBody.substr(first, last - first + 1));
  }
  // False when the client went away (or the server stops).
  bool Send(int C, const std::string& Data) {
    const char* p = Data.data();
    size_t n = Data.size();
    while (n > 0) {
      pollfd w{C, POLLOUT, 0};
      if (FStop) return false;
      if (::poll(&w, 1, 50) <= 0) continue;
      // A client that hangs up in the middle of a body must give an error here, not a SIGPIPE that
      // ends the test program. The call may take only part of the data, so the loop goes on with
      // the rest.
      const ssize_t k = ::send(C, p, n, MSG_NOSIGNAL);
      if (k <= 0) return false;
      p += k;
      n -= size_t(k);
    }
    return true;
  }

  std::string FPath, FBody;
  bool FRanges;
  int FListen = -1;
  uint16_t FPort = 0;
  std::atomic<bool> FStop{false};
  mutable std::mutex FLock;
  std::vector<std::thread> FServed;
  std::vector<std::string> FRequests;
  std::thread FAccept;
};

}  // namespace lvtest
