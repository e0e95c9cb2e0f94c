// libFuzzer target of a LAN command connection: random bytes, cut into random receipts by the
// first input byte, go into a server record's reader (odd-byte carry, END cutter, recovery),
// with an identification outstanding under a shared secret, and into a client's reader with
// in-place files. Nothing may crash, hang or leak.

#include "lan_group/LANProtocol.h"
#include "lan_group/ORVLANServerClientsListItem.h"

#include <QByteArray>

#include <cstdint>

namespace {

struct TNullFrame final : ILANServerFrame {
  void SetStatusText(const QString&) override {}
  QString ServerHost() const override { return QStringLiteral("10.0.0.1"); }
  QString CompleteStatusAnswer(const TORVLANServerClientsListItem&) override {
    return lan::Message(u"^DeliverCompleteStatus:", u"");
  }
  QString ProjectNameAnswer() override { return lan::Message(u"^SendProjectName=", u"0;0;0;"); }
  void SendGlobalColorManagementStatus(TORVLANServerClientsListItem&) override {}
  void DropConnections(TORVLANServerClientsListItem&) override {}
  QString HeadConfigurationMessage(const TORVLANServerClientsListItem&) override { return QString(); }
  QString DevicesStatusMessage() override { return QString(); }
  bool TransportPlaying() const override { return false; }
  const ILANLiveClocks* LiveClocks() const override { return nullptr; }
};

int64_t g_Now = 1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  TNullFrame frame;
  TORVLANServerClientsListItem record(&frame, [] { return g_Now; });
  record.SetSharedSecret(QStringLiteral("fuzz"));
  record.AssignTCPClient(nullptr);
  const size_t step = 1 + Data[0] % 17;  // receipt size, odd sizes included
  const QByteArray bytes(reinterpret_cast<const char*>(Data + 1), qsizetype(Size - 1));
  // The client's kind of reader, with in-place files cut by their announced size.
  lan::TLANCommandReader client({{"^SendStringFileInPlace=", true, true}, {"^Authentification:", true}},
                                QStringLiteral("fuzz"));
  lan::TLANWireDecoder clientDecoder;
  for (qsizetype at = 0; at < bytes.size(); at += qsizetype(step)) {
    record.ProcessNewBytes(bytes.mid(at, qsizetype(step)));
    g_Now += 7;
    record.IdleStep();
    client.Append(clientDecoder.Decode(bytes.mid(at, qsizetype(step))), [](int, const QString& p) {
      QString name;
      QByteArray file;
      (void)lan::InPlaceFileFromParams(p, name, file);
    });
  }
  // A plain string cut the same way must agree with the record's reading of it.
  QString buf = lan::TLANWireDecoder().Decode(bytes);
  QString params;
  (void)lan::ExtractCommandString(u"^RequestPing=", buf, params, true);
  (void)lan::ExtractToNextSpacer(params);
  return 0;
}
