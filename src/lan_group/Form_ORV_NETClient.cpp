#include "lan_group/Form_ORV_NETClient.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/SearchPath_Manager.h"
#include "lan_group/Form_ORV_NETServer.h"
#include "lan_group/Frame_ORVLANClient.h"
#include "lan_group/Frame_ORVLANServer.h"
#include "lan_group/ORV_LANConnectionManager.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "playback/GlobalMedia_Manager.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QThread>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPointer<TForm_ORV_NETClient> g_Client;

void RunCommand(const QString& Command) {
  if (TQMT_RemoteCommands_Manager* m = RemoteCommandsManager()) m->ExecuteCommand(Command, nullptr, true, false);
}

// The program's transport, project list and executor as the client drives them.
struct TProgramClientServices final : ILANClientServices {
  void SetTransportStatus(int Status) override {
    if (TGlobalMediaManager* t = GlobalMediaManager.load()) t->SetStatus(TMediaStatus(Status));
  }
  void SetPlayPosition(int64_t Position) override {
    if (TGlobalMediaManager* t = GlobalMediaManager.load()) t->SetPlayPosition(Position);
  }
  void SetPlaybackRate(double Rate) override {
    if (TGlobalMediaManager* t = GlobalMediaManager.load()) t->SetPlaybackRate(Rate);
  }
  bool OpenProject(const QString& FileName) override {
    TMehrspurEditorProjekte* p = TMehrspurEditorProjekte::Current();
    return p && p->OpenProjectFile(FileName);
  }
  // A client has nobody at it to answer a dialog.
  void ExitProgram() override { RunCommand(QStringLiteral(".FORCED_SHUTDOWN_PROGRAM")); }
  void PowerOff() override { RunCommand(QStringLiteral(".FORCED_SHUTDOWN_SYSTEM")); }
  int TransportStatus() override {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    return t ? int(t->Status()) : 1;
  }
  int64_t TransportPosition() override {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    return t ? t->GetPlayPosition() : 0;
  }
  double TransportRate() override {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    return t ? t->GetPlaybackRate() : 1.0;
  }
};

TProgramClientServices g_Services;

// The search paths' road to the server: names mapped both ways, missing files fetched.
struct TSearchPathLANGroup final : ISearchPathLANGroupHook {
  static TFrame_ORVLANClient* Client() {
    TForm_ORV_NETClient* w = g_Client.data();
    return w && QThread::currentThread() == w->thread() ? w->Frame() : nullptr;
  }
  bool ClientIsEnabled() const override {
    TFrame_ORVLANClient* c = Client();
    return c && c->CheckBox_ClientEnabled->isChecked();
  }
  bool ClientIsConnectedToLocalServer() const override { return false; }  // refused at identification
  bool ServerIsEnabled() const override {
    TForm_ORV_NETServer* w = FORV_NETServer();
    return w && QThread::currentThread() == w->thread() && w->Frame()->CheckBox_ServerEnabled->isChecked();
  }
  QString AdjustFileNameFromDUDEVOPath(const QString& aFileName) override {
    return TORV_LANConnectionManager::AdjustFileNameFromDUDEVOPath(aFileName);
  }
  QString AdjustFileNameToDUDEVOPath(const QString& aFileName, bool AdjustAnyway, bool CreateFolderIfNotExist) override {
    return Get_ORV_LANConnectionManager()->AdjustFileNameToDUDEVOPath(aFileName, AdjustAnyway, CreateFolderIfNotExist);
  }
  bool ReceiveFileFromServer(QString& FileName, int32_t TimeOut, bool ForceDownload, bool DefaultResult) override {
    TFrame_ORVLANClient* c = Client();
    return c ? c->ReceiveFileFromServer(FileName, TimeOut, ForceDownload, DefaultResult) : DefaultResult;
  }
};

TSearchPathLANGroup g_SearchPath;

}  // namespace

TForm_ORV_NETClient::TForm_ORV_NETClient(QWidget* AOwner) : QWidget(AOwner, Qt::Tool) {
  setObjectName(QStringLiteral("Form_ORV_NETClient"));
  setWindowTitle(QStringLiteral("ORV-NET Client"));
  auto* layout = new QVBoxLayout(this);
  Frame_ORVLANClient1 = new TFrame_ORVLANClient(this);
  layout->addWidget(Frame_ORVLANClient1);
  FIdleTimer = new QTimer(this);
  FIdleTimer->setInterval(kIdleIntervalMS);
  connect(FIdleTimer, &QTimer::timeout, this, [this] { IdleAction(GetGlobalMSecClock()); });
  FIdleTimer->start();
}

TForm_ORV_NETClient::~TForm_ORV_NETClient() { ShutDown(); }

void TForm_ORV_NETClient::IdleAction(int64_t IdleTime) { Frame_ORVLANClient1->IdleAction(IdleTime); }

void TForm_ORV_NETClient::ShutDown() {
  FIdleTimer->stop();
  Frame_ORVLANClient1->DeInitialize();
}

void TForm_ORV_NETClient::closeEvent(QCloseEvent* Event) {
  // A tool window only hides; the client keeps following its server.
  Event->accept();
}

TForm_ORV_NETClient* FORV_NETClient() { return g_Client.data(); }

QWidget* CreateLANClientToolWindow(QWidget* Owner) {
  auto* w = new TForm_ORV_NETClient(Owner);
  w->Frame()->SetServices(&g_Services);
  g_Client = w;
  return w;
}

void InstallLANClientHooks() { SetSearchPathLANGroupHook(&g_SearchPath); }
void RemoveLANClientHooks() { SetSearchPathLANGroupHook(nullptr); }

bool LANClientIdentified() {
  TFrame_ORVLANClient* c = TSearchPathLANGroup::Client();
  return c && c->CheckBox_ClientEnabled->isChecked() && c->Identified();
}

void ShutDownLANClientWindow() {
  if (TForm_ORV_NETClient* w = g_Client.data()) w->ShutDown();
}
