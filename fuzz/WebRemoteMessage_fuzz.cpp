// libFuzzer target of what web clients send: the bytes as an HTTP request (with the server's
// header limit), as a WebSocket text through the envelope reader and into the executor (no
// transport exists, so no row acts), as a request path inside a page folder, as credentials,
// as an upgrade's Origin header and as log file bytes for ".Get_Log".
// Nothing may crash, hang or leak, and no path may leave the folder.

#include "FuzzSupport.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/WebRemoteServer.h"
#include "remote/WebRemoteTexts.h"

#include <utility>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <QDir>
#include <QFile>

#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<TQMT_RemoteCommands_Manager> g_Manager;
QString g_Pages;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::UseRamHome("WebRemoteMessage_fuzz");
  g_Manager = std::make_unique<TQMT_RemoteCommands_Manager>();
  g_Pages = QDir::homePath() + QStringLiteral("/pages");
  QDir().mkpath(g_Pages + QStringLiteral("/sub"));
  QFile f(g_Pages + QStringLiteral("/sub/a.html"));
  (void)f.open(QIODevice::WriteOnly);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  namespace http = boost::beast::http;
  boost::beast::error_code ec;
  http::request_parser<http::empty_body> parser;
  parser.header_limit(WebMaxHeaderBytes);
  parser.body_limit(0);
  parser.eager(true);
  parser.put(boost::asio::buffer(Data, Size), ec);

  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
  const TWebMessage m = ParseWebMessage(text);
  if (m.Kind == TWebMessageKind::Text || m.Kind == TWebMessageKind::Rpc)
    (void)g_Manager->ExecuteCommand(UnwrapMessagePrefix(m.Message), nullptr, false, false, TRemoteCommandChannel::Web);
  (void)WebPublishText(m.Channel, m.Message);
  const QString file = ResolveWebFile(g_Pages, text);
  if (!file.isEmpty() && !file.startsWith(QFileInfo(g_Pages).canonicalFilePath() + QLatin1Char('/'))) __builtin_trap();
  (void)WebGivenPassword(text, text);
  (void)WebContentTypeOf(text);
  static const QStringList own = WebOwnOrigins({QHostAddress(QHostAddress::LocalHost)}, QStringLiteral("showpc"), 8080);
  // Letter case and trailing slashes aside, only the own origins pass.
  if (WebOriginAllowed(text, own, QString())) {
    QString key = text.trimmed().toLower();
    while (key.endsWith(QLatin1Char('/'))) key.chop(1);
    if (!own.contains(key)) __builtin_trap();
  }
  (void)WebLogText(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)), Size % 3 == 0);
  return 0;
}
