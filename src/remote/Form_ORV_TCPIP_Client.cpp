#include "remote/Form_ORV_TCPIP_Client.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "remote/Frame_ORV_TCPIPClient.h"
#include "remote/Frame_QMT_CommandsInputsPreset.h"
#include "ui/ORVDialogMessage.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString kSection = QStringLiteral("TCPIPClient_GlobalSettings");
const QString kLogTag = QStringLiteral("ORV-TCP/IP Client");
constexpr int64_t kCaptionRefreshMS = 500;
constexpr int32_t kPresetInUseTimeOutMS = 20000;

void Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

}  // namespace

TFormORVTCPIPClient::TFormORVTCPIPClient(QWidget* AOwner) : TFormORVToolsWindow(AOwner) {
  setObjectName(QStringLiteral("FormORVTCPIPClient"));
  setWindowTitle(QStringLiteral("TCP/IP Client"));
  auto* outer = new QVBoxLayout(this);
  Panel_BaseContent = new QWidget(this);
  outer->addWidget(Panel_BaseContent, 1);
  auto* inner = new QVBoxLayout(Panel_BaseContent);
  PageControl_Adapters = new QTabWidget(Panel_BaseContent);
  inner->addWidget(PageControl_Adapters);
  Frame_ORV_TCPIPClient_Main = new TFrame_ORV_TCPIPClient(PageControl_Adapters);
  Frame_ORV_TCPIPClient_Main->SetName(QStringLiteral("Frame_ORV_TCPIPClient_Main"));
  PageControl_Adapters->addTab(Frame_ORV_TCPIPClient_Main, QStringLiteral("Main-client"));

  PopupMenu_Adapters = new QMenu(this);
  PopupMenu_Adapters->addAction(QStringLiteral("Add adapter"), this, [this] { SetAdaptersCount(AdaptersCount() + 1); });
  PopupMenu_Adapters->addAction(QStringLiteral("Remove adapter"), this,
                                [this] { SetAdaptersCount(AdaptersCount() - 1); });
  PageControl_Adapters->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PageControl_Adapters, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PopupMenu_Adapters->popup(PageControl_Adapters->mapToGlobal(At)); });
  connect(PageControl_Adapters, &QTabWidget::currentChanged, this, [this](int Index) {
    if (TFrame_ORV_TCPIPClient* c = GetAdapter(Index)) c->UpdateInputs();
  });
}

TFormORVTCPIPClient::~TFormORVTCPIPClient() = default;

void TFormORVTCPIPClient::SetManager(TQMT_RemoteCommands_Manager* Manager) {
  FManager = Manager;
  Frame_ORV_TCPIPClient_Main->SetManager(Manager);
  for (TFrame_ORV_TCPIPClient* c : AdapterFrames) c->SetManager(Manager);
}

void TFormORVTCPIPClient::Connect(TFrame_ORV_TCPIPClient* Client) {
  Client->Frame_QMT_CommandsInputsPreset1->OnAllowDeletion = [this](const QString& Name) {
    return AllowPresetDeletion(Name);
  };
}

void TFormORVTCPIPClient::InitializeClients() {
  FInitialized = true;
  NextCaptionUpdateTime = 0;
  AdapterFrames = {Frame_ORV_TCPIPClient_Main};
  Connect(Frame_ORV_TCPIPClient_Main);
  SetAdaptersCount(GlobalSettings_ReadInteger(kSection, QStringLiteral("ClientsCount"), 1));
}

void TFormORVTCPIPClient::SetAdaptersCount(int32_t Value) {
  const int32_t n = std::max<int32_t>(1, Value);
  while (PageControl_Adapters->count() > n) {
    QWidget* page = PageControl_Adapters->widget(PageControl_Adapters->count() - 1);
    PageControl_Adapters->removeTab(PageControl_Adapters->count() - 1);
    delete page;
  }
  AdapterFrames.resize(size_t(n), nullptr);
  while (PageControl_Adapters->count() < n) {
    const int32_t index = PageControl_Adapters->count();
    const QString number = QString::number(index);
    auto* client = new TFrame_ORV_TCPIPClient(PageControl_Adapters);
    client->setObjectName(QStringLiteral("Tabsheet_Client_") + number);
    client->SetName(QStringLiteral("Frame_ORV_TCPIPClient") + number);
    client->SetAddressStr(number);
    client->SetManager(FManager);
    Connect(client);
    PageControl_Adapters->addTab(client, QStringLiteral("Client[") + number + QLatin1Char(']'));
    AdapterFrames[size_t(index)] = client;
  }
}

TFrame_ORV_TCPIPClient* TFormORVTCPIPClient::GetAdapter(int32_t Index) const {
  return Index >= 0 && Index < AdaptersCount() ? AdapterFrames[size_t(Index)] : nullptr;
}

bool TFormORVTCPIPClient::AllowPresetDeletion(const QString& PresetName) {
  int32_t users = 0;
  for (TFrame_ORV_TCPIPClient* c : AdapterFrames) {
    if (!c || QString::compare(c->InputPresetName(), PresetName, Qt::CaseInsensitive) != 0) continue;
    if (++users < 2) continue;
    TORVDialogWithTimeOut::MessageBox(QStringLiteral("Input-Preset [") + PresetName +
                                          QStringLiteral("] could not be deleted because it´s in use by other "
                                                         "client(s)..."),
                                      QStringLiteral("Information"), MB_OK, kPresetInUseTimeOutMS);
    return false;
  }
  return true;
}

void TFormORVTCPIPClient::SendData(const QString& Data) {
  try {
    QString text = Data;
    for (const int32_t n : ParseTargetList(text, true, 0))
      if (TFrame_ORV_TCPIPClient* c = GetAdapter(n); c && c->Active()) c->SendData(text);
  } catch (const std::exception& e) {
    Log(QString::fromUtf8(e.what()));
  }
}

void TFormORVTCPIPClient::UpdateCaptions() {
  bool anyConnecting = false, anyOn = false;
  for (int32_t i = 0; i < AdaptersCount(); ++i) {
    TFrame_ORV_TCPIPClient* c = AdapterFrames[size_t(i)];
    QString caption = i == 0 ? QStringLiteral("Main-client[0]") : QStringLiteral("Client[") + QString::number(i) + QLatin1Char(']');
    if (c->ClientEnabled()) {
      caption += c->Active() ? QStringLiteral(" (ON)") : QStringLiteral(" (Connecting)");
      (c->Active() ? anyOn : anyConnecting) = true;
    }
    PageControl_Adapters->setTabText(i, caption);
  }
  QString title = QStringLiteral("TCP/IP Client");
  if (Lock_ToolsWindows) title += QStringLiteral("°");
  if (anyConnecting)
    title += QStringLiteral(" (Connecting)");
  else if (anyOn)
    title += QStringLiteral(" (ON)");
  if (windowTitle() != title) setWindowTitle(title);
}

void TFormORVTCPIPClient::IdleAction(QObject* Sender, int64_t IdleTime) {
  TFormORVToolsWindow::IdleAction(Sender, IdleTime);
  if (ProgramNotRunning.load()) return;
  try {
    if (!FInitialized) InitializeClients();
    for (TFrame_ORV_TCPIPClient* c : AdapterFrames) c->IdleAction(this, IdleTime);
    if (IdleTime >= NextCaptionUpdateTime) {
      NextCaptionUpdateTime = IdleTime + kCaptionRefreshMS;
      UpdateCaptions();
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("TFormORVTCPIPClient.IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}

void TFormORVTCPIPClient::FormWillBeClosed() {
  TFormORVToolsWindow::FormWillBeClosed();
  // A window closed before its first idle step has nothing of its own to write.
  if (!FInitialized) return;
  GlobalSettings_WriteInteger(kSection, QStringLiteral("ClientsCount"), AdaptersCount());
  for (TFrame_ORV_TCPIPClient* c : AdapterFrames) c->FormWillBeClosed();
  AdapterFrames.clear();
  while (PageControl_Adapters->count() > 1) {
    QWidget* page = PageControl_Adapters->widget(PageControl_Adapters->count() - 1);
    PageControl_Adapters->removeTab(PageControl_Adapters->count() - 1);
    delete page;
  }
}
