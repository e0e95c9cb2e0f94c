/*
 * Keeps a row of PJLink client frames as tab pages and drives them together. The page order and
 * the AdapterFrames order are kept the same, because a client's index serves as its tab, its
 * address and its remote target. The idle step runs each frame and then, at a slower pace, sums up
 * their states in the tab texts and the window title. Remote texts are split into targets and a
 * line and passed to the connected frames. On closing, the frames save themselves before they are
 * deleted.
 */
#include "devices/Form_ORV_PJLink_Client.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "devices/Frame_ORV_PJLink_Client.h"
#include "devices/PJLink_Protocol.h"

#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString kSection = QStringLiteral("PJLinkClient_GlobalSettings");
const QString kTag = QStringLiteral("ORV-PJLink Client");
constexpr int64_t kCaptionIntervalMS = 500;

}  // namespace

TFormORVPJLinkClient::TFormORVPJLinkClient(QWidget* AOwner) : TFormORVToolsWindow(AOwner) {
  setObjectName(QStringLiteral("FormORVPJLinkClient"));
  setWindowTitle(QStringLiteral("PJLink Client"));
  auto* outer = new QVBoxLayout(this);
  PageControl_Adapters = new QTabWidget(this);
  outer->addWidget(PageControl_Adapters);
  auto* main = new TFrame_ORV_PJLinkClient;  // keeps the section "Frame_ORV_PJLinkClient_Settings"
  PageControl_Adapters->addTab(main, QStringLiteral("Main-client[0]"));
  // Appended together with the tab so that list index and page index agree from the start.
  AdapterFrames << main;
  PopupMenu_Adapters = new QMenu(this);
  PopupMenu_Adapters->addAction(QStringLiteral("Add adapter"), this, [this] { SetAdaptersCount(AdaptersCount() + 1); });
  PopupMenu_Adapters->addAction(QStringLiteral("Remove adapter"), this,
                                [this] { SetAdaptersCount(AdaptersCount() - 1); });
  PageControl_Adapters->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PageControl_Adapters, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu_Adapters->popup(PageControl_Adapters->mapToGlobal(p)); });
  // The main client already exists, so a stored count of 3 adds clients 1 and 2 here, and a count
  // of 0 or less still leaves the main client.
  SetAdaptersCount(GlobalSettings_ReadInteger(kSection, QStringLiteral("ClientsCount"), 1));
}

TFormORVPJLinkClient::~TFormORVPJLinkClient() = default;

void TFormORVPJLinkClient::Log(const QString& Text) const { LogEntry(Text, true, false, kTag); }

// Remembered as well as passed on, since SetAdaptersCount hands it to frames made later.
void TFormORVPJLinkClient::SetManager(TQMT_RemoteCommands_Manager* Manager) {
  FManager = Manager;
  for (TFrame_ORV_PJLinkClient* f : AdapterFrames) f->SetManager(Manager);
}

void TFormORVPJLinkClient::SetClock(std::function<int64_t()> Clock) {
  FClock = std::move(Clock);
  for (TFrame_ORV_PJLinkClient* f : AdapterFrames) f->SetClock(FClock);
}

void TFormORVPJLinkClient::SetAdaptersCount(int Value) {
  // At least one client remains, so "Remove adapter" does nothing when only the main client is
  // left.
  const int n = std::max(1, Value);
  // Freed without writing their settings: the count shrinks, their sections stay as last closed.
  while (PageControl_Adapters->count() > n) {
    const int last = PageControl_Adapters->count() - 1;
    QWidget* page = PageControl_Adapters->widget(last);
    // removeTab only takes the page out of the tab widget; it doesn't free it. The frame leaves
    // AdapterFrames before the delete so that no loop can meet a dangling pointer.
    PageControl_Adapters->removeTab(last);
    AdapterFrames.removeAll(static_cast<TFrame_ORV_PJLinkClient*>(page));
    delete page;
  }
  while (PageControl_Adapters->count() < n) {
    const int i = PageControl_Adapters->count();
    auto* f = new TFrame_ORV_PJLinkClient;
    // The name decides the settings section and must be set before the frame's first idle step
    // reads it. Client 2 becomes "Frame_ORV_PJLinkClient2", so adding it again after a removal
    // finds its old section.
    f->SetName(QStringLiteral("Frame_ORV_PJLinkClient") + QString::number(i));
    f->SetAddressStr(QString::number(i));
    if (FManager) f->SetManager(FManager);
    if (FClock) f->SetClock(FClock);
    PageControl_Adapters->addTab(f, QStringLiteral("Client[") + QString::number(i) + QLatin1Char(']'));
    AdapterFrames << f;
  }
}

TFrame_ORV_PJLinkClient* TFormORVPJLinkClient::GetAdapter(int Index) const {
  // A negative or too large index gives nullptr, which lets SendData skip targets that don't
  // exist.
  return Index >= 0 && Index < AdapterFrames.size() ? AdapterFrames.at(Index) : nullptr;
}

QString TFormORVPJLinkClient::PageCaption(int Index) const {
  return Index >= 0 && Index < PageControl_Adapters->count() ? PageControl_Adapters->tabText(Index) : QString();
}

void TFormORVPJLinkClient::IdleAction(QObject* Sender, int64_t IdleTime) {
  try {
    TFormORVToolsWindow::IdleAction(Sender, IdleTime);
    if (ProgramNotRunning.load()) return;
    // The frames run at each idle step because their connecting, sending and timeouts depend on
    // it; only the captions below wait for the interval.
    for (TFrame_ORV_PJLinkClient* f : AdapterFrames) f->IdleAction(this, IdleTime);
    if (IdleTime < NextCaptionUpdateTime) return;
    NextCaptionUpdateTime = IdleTime + kCaptionIntervalMS;
    bool anyConnecting = false, anyOn = false;
    for (int i = 0; i < AdapterFrames.size(); ++i) {
      const TFrame_ORV_PJLinkClient* f = AdapterFrames.at(i);
      QString caption = i == 0 ? QStringLiteral("Main-client[0]") : QStringLiteral("Client[") + QString::number(i) + QLatin1Char(']');
      // A known projector name replaces the standard caption but keeps the index: client 1 named
      // "Stage" shows "Stage[1] (ON)" while connected.
      if (f->PJlink() && !f->PJLinkName().isEmpty()) caption = f->PJLinkName() + QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
      if (f->ClientEnabled()) {
        caption += f->Active() ? QStringLiteral(" (ON)") : QStringLiteral(" (Connecting)");
        anyOn = anyOn || f->Active();
        anyConnecting = anyConnecting || !f->Active();
      }
      // Set only on a change, so unchanged tabs are not laid out again twice a second.
      if (PageControl_Adapters->tabText(i) != caption) PageControl_Adapters->setTabText(i, caption);
    }
    QString title = QStringLiteral("PJLink Client");
    if (Lock_ToolsWindows) title += QChar(0x00B0);
    // Connecting wins over ON: with one client connected and another still trying, the title says
    // "(Connecting)".
    if (anyConnecting) title += QStringLiteral(" (Connecting)");
    else if (anyOn) title += QStringLiteral(" (ON)");
    if (windowTitle() != title) setWindowTitle(title);
  } catch (const std::exception& e) {
    Log(QStringLiteral("TFormORVPJLinkClient.IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}

void TFormORVPJLinkClient::FormWillBeClosed() {
  TFormORVToolsWindow::FormWillBeClosed();
  // Must come before AdapterFrames is cleared, because the count is the size of that list.
  GlobalSettings_WriteInteger(kSection, QStringLiteral("ClientsCount"), AdaptersCount());
  for (TFrame_ORV_PJLinkClient* f : AdapterFrames) f->FormWillBeClosed();
  // Emptied before the pages are deleted; an idle step or remote text arriving afterwards then
  // finds no client instead of a freed one.
  AdapterFrames.clear();
  while (PageControl_Adapters->count() > 0) {
    QWidget* page = PageControl_Adapters->widget(PageControl_Adapters->count() - 1);
    PageControl_Adapters->removeTab(PageControl_Adapters->count() - 1);
    delete page;
  }
}

void TFormORVPJLinkClient::SendData(const QString& Text) {
  if (Text.isEmpty()) return;
  try {
    const TPJLinkRouted r = RoutePJLinkRemoteText(Text);
    // No target, or a single negative one, means every connected client. Otherwise the line goes
    // to the listed clients, and those that are absent or not connected are passed over.
    if (r.Targets.empty() || (r.Targets.size() == 1 && r.Targets.front() < 0)) {
      for (TFrame_ORV_PJLinkClient* f : AdapterFrames)
        if (f->Active()) f->SendData(r.Line);
      return;
    }
    for (const int32_t n : r.Targets)
      if (TFrame_ORV_PJLinkClient* f = GetAdapter(n); f && f->Active()) f->SendData(r.Line);
  } catch (const std::exception& e) {
    Log(QString::fromUtf8(e.what()));
  }
}
