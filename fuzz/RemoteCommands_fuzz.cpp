// libFuzzer target of the command executor: any bytes, as UTF-8 text from a network channel,
// are split into commands and offered to every row (no transport exists, so no row acts), and
// given to an input preset as received data. Nothing may crash, hang or leak.

#include "FuzzSupport.h"
#include "remote/QMT_RemoteCommand_InputsPreset.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<TQMT_RemoteCommands_Manager> g_Manager;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::UseRamHome("RemoteCommands_fuzz");
  g_Manager = std::make_unique<TQMT_RemoteCommands_Manager>();
  TQMT_RemoteCommand_InputsPreset* preset = g_Manager->AddInputPreset();
  preset->SetInputsCount(2);
  preset->Inputs(0)->SetInputString(QStringLiteral("play"));
  preset->Inputs(0)->SetOutputCommand(QStringLiteral(".START"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
  bool repeatable = false;
  (void)g_Manager->ExecuteCommand(text, &repeatable, false, true, TRemoteCommandChannel::TcpUdp);
  (void)g_Manager->ExecuteCommand(text, nullptr, true, false, TRemoteCommandChannel::Web);
  QString last, current;
  (void)g_Manager->InputPreset(0)->ProcessInputData(last, current, text, true);
  g_Manager->SetParameterString(QString());
  return 0;
}
