// libFuzzer target of the OSCQuery server's request reader: any bytes as a peer's request,
// answered against the whole command table (namespace, nodes, attributes, host info). Nothing
// may crash or hang, and an answer is a status the server knows with JSON only for 200.

#include "FuzzSupport.h"
#include "remote/OSCQueryServer.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<TQMT_RemoteCommands_Manager> g_Manager;
std::unique_ptr<TOSCQueryServer> g_Server;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::UseRamHome("OSCQueryRequest_fuzz");
  g_Manager = std::make_unique<TQMT_RemoteCommands_Manager>();
  g_Server = std::make_unique<TOSCQueryServer>();
  g_Server->SetManager(g_Manager.get());
  g_Server->SetHostInfo(QStringLiteral("fuzz"), 8000, 8000);
  g_Server->OnLogLine = [](const QString&) {};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray request(reinterpret_cast<const char*>(Data), qsizetype(Size));
  QByteArray body;
  bool headOnly = false;
  const int status = g_Server->AnswerRequest(request, body, headOnly);
  if (status != 0 && status != 200 && status != 400 && status != 404 && status != 405 && status != 431) std::abort();
  if (status == 200 && QJsonDocument::fromJson(body).isNull()) std::abort();
  if (status != 200 && !body.isEmpty()) std::abort();
  return 0;
}
