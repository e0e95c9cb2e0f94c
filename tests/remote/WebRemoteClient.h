/*
 * Gives the tests a plain HTTP request and a WebSocket client built on Boost.Beast. HttpRequest
 * opens a connection, sends one request, reads the reply and closes. TWsClient keeps its
 * connection: Connect starts a read that renews itself after each message, and the replies gather
 * in Received. Its handlers run inside Pump, which Send and SendAll call for themselves, so a test
 * waiting for replies has to keep pumping.
 */
#pragma once
// A WebSocket and HTTP client of our own for the web remote's tests and benchmark: blocking
// connect and send, replies read by pumping its own io_context between the program's steps.

#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace webtest {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

struct THttpReply {
  int Status = 0;  // 0: the connection closed without an answer
  std::string ContentType;
  std::string Body;
};

// Blocks the calling thread without running Qt's event loop, so the server has to answer from
// another thread.
inline THttpReply HttpRequest(uint16_t Port, http::verb Verb, const std::string& Target,
                              std::vector<std::pair<std::string, std::string>> Headers = {},
                              const std::string& From = "127.0.0.1") {
  THttpReply r;
  net::io_context ioc;
  beast::tcp_stream s(ioc);
  beast::error_code ec;
  s.socket().open(tcp::v4(), ec);
  // Binding to From with port 0 fixes the address the server sees and leaves the port to the
  // system.
  s.socket().bind(tcp::endpoint(net::ip::make_address(From), 0), ec);
  s.socket().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), Port), ec);
  if (ec) return r;
  http::request<http::string_body> req(Verb, Target, 11);
  req.set(http::field::host, "127.0.0.1");
  for (const auto& [k, v] : Headers) req.set(k, v);
  http::write(s, req, ec);
  if (ec) return r;
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> res;
  // Above Beast's default limit for replies, so large files can be read.
  res.body_limit(64 * 1024 * 1024);
  // A reply to HEAD may state a length but has no body; without this the read would wait for one.
  res.skip(Verb == http::verb::head);
  res.get().body().reserve(2 * 1024 * 1024);
  http::read(s, buffer, res, ec);
  if (ec) return r;
  // Set after the whole reply was read, so an earlier return leaves Status at 0.
  r.Status = int(res.get().result_int());
  r.ContentType = std::string(res.get()[http::field::content_type]);
  r.Body = res.get().body();
  return r;
}

class TWsClient {
 public:
  // The upgrade's answer: empty when it worked, else the error text.
  // Origin: sent when not empty; Host: the request's Host header.
  std::string Connect(uint16_t Port, const std::string& Target = "/", const std::string& Authorization = {},
                      const std::string& From = "127.0.0.1", const std::string& Origin = {},
                      const std::string& Host = "127.0.0.1") {
    beast::error_code ec;
    auto& sock = beast::get_lowest_layer(Ws).socket();
    sock.open(tcp::v4(), ec);
    sock.bind(tcp::endpoint(net::ip::make_address(From), 0), ec);
    sock.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), Port), ec);
    if (ec) return ec.message();
    // The strings are captured by value because the stream keeps the decorator; it must be set
    // before the handshake that uses it.
    Ws.set_option(websocket::stream_base::decorator([Authorization, Origin](websocket::request_type& req) {
      if (!Authorization.empty()) req.set(http::field::authorization, Authorization);
      if (!Origin.empty()) req.set(http::field::origin, Origin);
    }));
    Ws.handshake(Host, Target, ec);
    if (ec) return ec.message();
    Read();
    return {};
  }
  bool Send(const std::string& Text) {
    bool done = false, ok = false;
    Ws.async_write(net::buffer(Text), [&](beast::error_code ec, size_t) { done = true, ok = !ec; });
    // Waits at most 500 times 10 ms, about 5 s; a write still unfinished then counts as failed.
    for (int i = 0; i < 500 && !done; ++i) Pump(10);
    return ok;
  }
  // Back to back, as fast as the socket takes them.
  bool SendAll(std::vector<std::string> Texts) {
    size_t next = 0;
    bool failed = false;
    // A WebSocket stream allows one write at a time, so each completion starts the next. The texts
    // were taken by value, which keeps the buffers valid throughout.
    std::function<void()> write = [&] {
      if (next == Texts.size()) return;
      Ws.async_write(net::buffer(Texts[next]), [&](beast::error_code ec, size_t) {
        ++next;
        if (ec) failed = true; else write();
      });
    };
    write();
    for (int i = 0; i < 500 && next < Texts.size() && !failed; ++i) Pump(10);
    return !failed && next == Texts.size();
  }
  // Runs the client's handlers for up to Ms.
  void Pump(int Ms) {
    // Once a context has run out of work, it returns at once until it is restarted.
    Ioc.restart();
    Ioc.run_for(std::chrono::milliseconds(Ms));
  }
  std::deque<std::string> Received;
  bool Closed = false;
  int CloseCode = 0;

 private:
  void Read() {
    Ws.async_read(Buffer, [this](beast::error_code ec, size_t) {
      if (ec) {
        Closed = true;
        CloseCode = Ws.reason().code;
        return;
      }
      Received.push_back(beast::buffers_to_string(Buffer.data()));
      // Without this the next message would be appended to the last one.
      Buffer.consume(Buffer.size());
      Read();
    });
  }
  // Declared before Ws, which is built on it and so must be destroyed first.
  net::io_context Ioc;
  websocket::stream<beast::tcp_stream> Ws{Ioc};
  beast::flat_buffer Buffer;
};

}  // namespace webtest
