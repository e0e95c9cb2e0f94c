// libFuzzer target of text received on the TCP/UDP remote ports: any bytes go through the
// 8-bit codec and the road into the input preset and the executor (no transport exists, so no
// row acts); the same bytes as an "AllowedPeers" text are parsed and asked about a peer.
// Nothing may crash, hang or leak.

#include "FuzzSupport.h"
#include "remote/AllowedPeers.h"
#include "remote/QMT_RemoteCommand_InputsPreset.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteTextChannel.h"

#include <QHostAddress>

#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<TQMT_RemoteCommands_Manager> g_Manager;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::UseRamHome("TCPIPReceive_fuzz");
  g_Manager = std::make_unique<TQMT_RemoteCommands_Manager>();
  TQMT_RemoteCommand_InputsPreset* preset = g_Manager->AddInputPreset();
  preset->SetInputsCount(1);
  preset->Inputs(0)->SetInputString(QStringLiteral("go"));
  preset->Inputs(0)->SetOutputCommand(QStringLiteral(".START"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  const QString text = RemoteAnsiToText(bytes);
  if (RemoteTextToAnsi(text) != bytes) __builtin_trap();  // the codec must round-trip every byte
  TRemoteTextInput input;
  (void)ProcessReceivedText(g_Manager.get(), g_Manager->InputPreset(0), input, text, TRemoteCommandChannel::TcpUdp);
  TAllowedPeers peers(text);
  peers.SetInterfaceNetworks([] { return QList<TInterfaceNetwork>{{QHostAddress(QStringLiteral("10.0.0.1")), 8}}; });
  (void)peers.Allows(QHostAddress(QStringLiteral("10.1.2.3")));
  g_Manager->SetParameterString(QString());
  return 0;
}
