/*
 * Gives the LAN group's server role its tool window and connects other subsystems to it.
 * InstallLANServerTransportHook registers the static hook objects with those subsystems. Their
 * sends copy the arguments into a lambda, and OnServerEngine runs it on the main thread with the
 * engine it finds at that moment. Questions about the enabled state are answered at once in the
 * calling thread. The window drives its frame from a timer, and ShutDown stops the timer before
 * the frame is de-initialised. CreateLANServerToolWindow sets the shared window pointer, which
 * empties itself when the window is destroyed.
 */
#include "lan_group/Form_ORV_NETServer.h"

#include "core/Globale_Definitionen_Clock.h"
#include "lan_group/Form_ORV_NETClient.h"
#include "lan_group/Frame_ORVLANClient.h"
#include "lan_group/Frame_ORVLANServer.h"
#include "lan_group/LANTransportLiveClocks.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"
#include "project/CommandList_Manager_Hooks.h"
#include "remote/RemoteCommands_SystemServices.h"
#include "render/core/QMT_D3D_Renderer_Hooks.h"
#include "visual/QMT_InteractivityManagementClasses.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPointer>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QVBoxLayout>

namespace {

// A QPointer turns null when its window is destroyed, so the functions here need just a null test
// and no notice from the destructor. CreateLANServerToolWindow is the one place that sets it.
QPointer<TForm_ORV_NETServer> g_Server;

// Runs Fn with the server frame on the main thread: at once there, queued from other threads.
template <typename F>
void OnServerFrame(F&& Fn) {
  TForm_ORV_NETServer* w = g_Server.data();
  // Without a window the call is dropped, not kept for a window made later.
  if (!w) return;
  if (QThread::currentThread() == w->thread()) {
    Fn(*w->Frame());
    return;
  }
  // The queued call runs later from the window's event loop, so the lambda owns Fn and tests the
  // guard again before it touches the frame.
  QPointer<TForm_ORV_NETServer> guard(w);
  QMetaObject::invokeMethod(w, [guard, fn = std::forward<F>(Fn)]() mutable {
    if (guard) fn(*guard->Frame());
  }, Qt::QueuedConnection);
}

// The engine the hooks talk to: the program's, else the server window's own.
TLANServerEngine* ServerEngine() {
  // The program's engine wins even while a window exists. The window's own engine counts only when
  // there is no program engine.
  if (TLANServerEngine* e = ProgramLANServerEngine()) return e;
  TForm_ORV_NETServer* w = g_Server.data();
  return w ? &w->Frame()->Engine() : nullptr;
}

// Runs Fn with the server engine on the main thread: at once there, queued from other threads.
template <typename F>
void OnServerEngine(F&& Fn) {
  QObject* app = QCoreApplication::instance();
  // Without an application object there is no event loop to queue to, so Fn runs directly in the
  // calling thread.
  if (!app || QThread::currentThread() == app->thread()) {
    if (TLANServerEngine* e = ServerEngine()) Fn(*e);
    return;
  }
  // The engine is looked up when the call runs, not when it is posted. A call whose engine has
  // gone by then does nothing, and no engine pointer is held across the wait.
  QMetaObject::invokeMethod(app, [fn = std::forward<F>(Fn)]() mutable {
    if (TLANServerEngine* e = ServerEngine()) fn(*e);
  }, Qt::QueuedConnection);
}

// Position of live clock stream 0. Each link from the media manager to the stream may be missing,
// and the result is then 0, the same as a stream standing at its start.
int64_t LiveClockPosition() {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  TLiveClockStreamManager* m = t ? t->LiveClockStreamManager() : nullptr;
  TLiveClockStream* s = m ? m->GetLiveClockStream(0) : nullptr;
  return s ? s->GetPosition() : 0;
}

// Hands out the client frame on its window's own thread alone; other threads get nullptr, as they
// do when there is no client window.
TFrame_ORVLANClient* ClientFrame() {
  TForm_ORV_NETClient* w = FORV_NETClient();
  return w && QThread::currentThread() == w->thread() ? w->Frame() : nullptr;
}

// The program's server window's "Enabled" box, for every thread; off once the window goes.
std::atomic<bool> g_ServerEnabled{false};

// Asks the program's engine first. Without one it reads the atomic copy of the check box, because
// a widget must not be read from another thread.
bool ServerEnabledAnyThread() {
  if (const TLANServerEngine* e = ProgramLANServerEngine()) return e->Enabled();
  return g_ServerEnabled.load();
}

// The transport's door into the group: the client window's state, the server window's sends.
struct TLANGroupTransport final : IGMM_LANGroup {
  bool Client_GetIsEnabled() override { return LANClient_IsEnabled(); }
  bool Client_GetIsIdentified() override { return LANClient_IsIdentified(); }
  bool Client_GetIsConnectedAndInSlaveMode() override { return LANClient_IsConnectedAndInSlaveMode(); }
  bool Server_GetIsEnabled() override { return ServerEnabledAnyThread(); }
  void Send_CommandStrToClients(const QString& Text) override {
    OnServerEngine([Text](TLANServerEngine& f) { f.Send_CommandStrToClients(Text); });
  }
  void Send_NewPlaybackStatus(TMediaStatus Status, bool) override {
    // The position is read here, in the calling thread, so that the clients get the position at
    // the status change and not the one reached when the main thread runs the queued send. The
    // bool parameter is not used.
    const int64_t position = LiveClockPosition();
    OnServerEngine([Status, position](TLANServerEngine& f) { f.Send_NewPlaybackStatus(int(Status), position); });
  }
  void Send_PlaybackRate(float Rate) override {
    OnServerEngine([Rate](TLANServerEngine& f) { f.Send_PlaybackRate(Rate); });
  }
  void Send_PlayPosition(int64_t Position) override {
    OnServerEngine([Position](TLANServerEngine& f) { f.Send_PlayPosition(Position); });
  }
  void Client_SendCommandString(const QString& Text) override {
    QObject* app = QCoreApplication::instance();
    if (!app) return;
    // Queued even when called on the main thread, unlike the server sends. Whether the client is
    // identified is tested when the call runs, so text for a client not identified by then is
    // dropped.
    QMetaObject::invokeMethod(app, [Text] {
      if (TFrame_ORVLANClient* c = ClientFrame(); c && c->Identified()) c->SendCommandString(Text);
    }, Qt::QueuedConnection);
  }
};

TLANGroupTransport g_Transport;

// The interactivity input's road to the clients, and the client's state for the value sets and
// the text objects (a connection to this computer's own server is refused at identification).
struct TLANGroupInteractivity final : IInteractivityLANGroup {
  bool Server_GetIsEnabled() override { return g_Transport.Server_GetIsEnabled(); }
  bool Client_GetIsConnectedToLocalServer() override { return false; }
  bool Client_GetIsConnectedAndInSlaveMode() override { return LANClient_IsConnectedAndInSlaveMode(); }
  int64_t Client_GetClientDelay() override { return LANClient_ClientDelay(); }
  bool Client_GetIsEnabled() override { return LANClient_IsEnabled(); }
  void Client_Request_SurfaceFont_TextData(int32_t Address) override { LANClient_Request_SurfaceFont_TextData(Address); }
  void Send_SurfaceFont_TextData(int32_t Address, const QString& Text) override {
    OnServerEngine([Address, Text](TLANServerEngine& f) {
      // The enabled test sits inside the lambda, so it is made on the main thread just before the
      // send and not when the text was handed over.
      if (f.Enabled()) f.Send_SurfaceFont_TextData(Address, Text);
    });
  }
  void ForceUpdateGlobalColorManagementStatus() override {
    OnServerEngine([](TLANServerEngine& f) { f.ForceUpdateGlobalColorManagementStatus(); });
  }
  int32_t Server_StartSyncOffsetTime() override { return 0; }
  void Send_Interactivity_InputData(int32_t Destination, int32_t Address, const TQMT_InteractivityInput& Request) override {
    OnServerEngine([Destination, Address, Request](TLANServerEngine& f) {
      f.Send_Interactivity_InputData(Destination, Address, Request);
    });
  }
  void Send_Interactivity_InputLiveCorrectionData(int32_t Destination, int32_t Address, int64_t StartTime,
                                                  int64_t Offset,
                                                  const std::vector<TQMT_InteractivityValueData>& Values) override {
    // Capturing by value copies the whole Values vector. The caller's reference may be gone by the
    // time a queued call runs.
    OnServerEngine([=](TLANServerEngine& f) {
      f.Send_Interactivity_InputLiveCorrectionData(Destination, Address, StartTime, Offset, Values);
    });
  }
};

TLANGroupInteractivity g_Interactivity;

// Changed files of the command store, and saved warps and masks, to the clients.
struct TLANGroupFiles final : ILANGroupHook, IMultiheadLANGroupHook {
  bool ClientIsEnabled() override { return LANClient_IsEnabled(); }
  void ForceUpdateDevicesONOFFStatus() override {
    // Tested before queueing, so that with the server off nothing is posted to the main thread.
    if (!ServerEnabledAnyThread()) return;
    OnServerEngine([](TLANServerEngine& f) { f.ForceUpdateDevicesONOFFStatus(); });
  }
  void Send_CloseProject(const QString& FileName) override {
    OnServerEngine([FileName](TLANServerEngine& f) { f.Send_CloseProject(FileName); });
  }
  void Request_DevicesONOFFStatus() override { LANClient_Request_DevicesONOFFStatus(); }
  void ForceUpdateFileToClients(const QString& FileName) override {
    OnServerEngine([FileName](TLANServerEngine& f) { f.ForceUpdateFileToClients(FileName); });
  }
  void Undo_Execute(int32_t NewUndoCount, int32_t NewEndingIndex, int32_t NrEditings, bool ForceDownload) override {
    OnServerEngine([=](TLANServerEngine& f) { f.Undo_Execute(NewUndoCount, NewEndingIndex, NrEditings, ForceDownload); });
  }
  bool ReceiveFileFromServer(QString& FileName, int32_t TimeOutMSec) override {
    // Not queued like the sends: the caller waits for the result and for FileName, which is passed
    // by reference and may come back changed.
    return LANClientReceiveFileFromServer(FileName, TimeOutMSec);
  }
  void ForceUpdateWarpFileToClientsUsingIt(const QString& FileName) override {
    OnServerEngine([FileName](TLANServerEngine& f) { f.ForceUpdateWarpFileToClientsUsingIt(FileName); });
  }
  void ForceUpdateSoftedgeMaskFileToClientsUsingIt(const QString& FileName) override {
    OnServerEngine([FileName](TLANServerEngine& f) { f.ForceUpdateSoftedgeMaskFileToClientsUsingIt(FileName); });
  }
};

TLANGroupFiles g_Files;

// The renderer's black and freeze screen to the clients, and the per-frame capture input.
struct TLANGroupRenderer final : IQMT_RendererLANGroup {
  void Send_BlackScreenMode(bool On, int64_t FadeTimeMS) override {
    OnServerEngine([On, FadeTimeMS](TLANServerEngine& f) { f.Send_BlackScreenMode(On, FadeTimeMS); });
  }
  void BeginFreezeScreen(int32_t TimeOutMS, int32_t FadeDurationMS) override {
    OnServerEngine([=](TLANServerEngine& f) { f.BeginFreezeScreen(TimeOutMS, FadeDurationMS); });
  }
  void EndFreezeScreen(int32_t FadeDurationMS) override {
    OnServerEngine([=](TLANServerEngine& f) { f.EndFreezeScreen(FadeDurationMS); });
  }
  bool LocalScreen_PreviewMode() override { return TFrame_ORVLANServer::LocalScreenPreviewModeActive(); }
  bool AnyClientScreenBusy() override {
    TForm_ORV_NETServer* w = g_Server.data();
    // Reads the frame on its own thread alone. Calls from other threads get false, so false can
    // also mean that the question could not be answered there.
    return w && QThread::currentThread() == w->thread() && w->Frame()->AnyClientScreenBusy();
  }
  void ReceiveAndProcessDataFromMotionCaptureSocket(int64_t FrameNr) override {
    // Runs directly in the calling thread, since this is a per-frame input step and queueing would
    // move it out of its frame.
    TFrame_ORVLANServer::ReceiveAndProcessDataFromMotionCaptureSocket(FrameNr);
  }
};

TLANGroupRenderer g_Renderer;

// The remote commands' door: exit and power-off of the clients, and the window's enabled box.
struct TLANServerRemote final : IRemoteLANServer {
  bool WindowEnabled() override { return ServerEnabledAnyThread(); }
  TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView* AssignedAdapterConfigurator() override {
    TForm_ORV_NETServer* w = g_Server.data();
    return w ? w->Frame()->AdapterConfigurator() : nullptr;
  }
  void ForceUpdateMultiheadPreset() override {
    // Goes to the frame and not to the engine, because the frame holds the flags that its next
    // idle step works off. Without a window the request is dropped.
    OnServerFrame([](TFrame_ORVLANServer& f) { f.ForceUpdateMultiheadPreset(); });
  }
  void Send_ExitProgram() override {
    OnServerEngine([](TLANServerEngine& f) { f.Send_ExitProgram(); });
  }
  void Send_SystemPowerOFF() override {
    OnServerEngine([](TLANServerEngine& f) { f.Send_SystemPowerOFF(); });
  }
};

TLANServerRemote g_Remote;

}  // namespace

TForm_ORV_NETServer::TForm_ORV_NETServer(QWidget* AOwner) : TFormORVToolsWindow(AOwner) {
  setObjectName(QStringLiteral("Form_ORV_NETServer"));
  setWindowTitle(QStringLiteral("ORV-NET Server"));
  auto* layout = new QVBoxLayout(this);
  Frame_ORVLANServer1 = new TFrame_ORVLANServer(this);
  layout->addWidget(Frame_ORVLANServer1);
  FIdleTimer = new QTimer(this);
  FIdleTimer->setInterval(kIdleIntervalMS);
  // Both the frame and the timer are children of the window, so Qt deletes them with it. The timer
  // starts after the frame exists, since each tick calls into the frame.
  connect(FIdleTimer, &QTimer::timeout, this, [this] { IdleAction(this, GetGlobalMSecClock()); });
  FIdleTimer->start();
}

// The body runs before the base class deletes the child widgets, so the timer and the frame are
// still there for ShutDown. A second run after FormWillBeClosed is harmless, because the frame
// returns early once its engine is de-initialised.
TForm_ORV_NETServer::~TForm_ORV_NETServer() { ShutDown(); }

void TForm_ORV_NETServer::IdleAction(QObject* Sender, int64_t IdleTime) {
  TFormORVToolsWindow::IdleAction(Sender, IdleTime);
  Frame_ORVLANServer1->IdleAction(Sender, IdleTime);
  // The caption is rebuilt when its time has come or at once when the frame asks for it. After an
  // update at 10000 ms the next regular one is due at 12000 ms, and the 20 ms steps between them
  // return here unless CaptionChanged is set.
  if (IdleTime < NextCaptionUpdateTime && !Frame_ORVLANServer1->CaptionChanged) return;
  Frame_ORVLANServer1->CaptionChanged = false;
  NextCaptionUpdateTime = IdleTime + kCaptionIntervalMS;
  QString caption = QStringLiteral("ORV-NET Server");
  if (Frame_ORVLANServer1->ServerEnabled())
    caption += QStringLiteral(" (ON ") + QString::number(Frame_ORVLANServer1->ConnectionsCount()) + u')';
  // With three connections the caption reads "ORV-NET Server (ON 3)". The title is set just when
  // the text differs, so the regular refresh does not touch an unchanged window.
  if (windowTitle() != caption) setWindowTitle(caption);
}

void TForm_ORV_NETServer::ShutDown() {
  // The timer stops first, so that no idle step reaches a frame that is already de-initialised.
  FIdleTimer->stop();
  Frame_ORVLANServer1->DeInitialize();
}

void TForm_ORV_NETServer::FormWillBeClosed() {
  TFormORVToolsWindow::FormWillBeClosed();
  ShutDown();
}

void TForm_ORV_NETServer::wheelEvent(QWheelEvent* Event) {
  // Reaches the window only when no control under the pointer took the turn.
  Event->setAccepted(Frame_ORVLANServer1->FrameMouseWheel(Event));
}

void TForm_ORV_NETServer::ForceSocketReset() { Frame_ORVLANServer1->ForceSocketReset(); }

void TForm_ORV_NETServer::closeEvent(QCloseEvent* Event) {
  // A tool window only hides; the server keeps leading the group.
  Event->accept();
}

TForm_ORV_NETServer* FORV_NETServer() { return g_Server.data(); }

QWidget* CreateLANServerToolWindow(QWidget* Owner) {
  auto* w = new TForm_ORV_NETServer(Owner);
  w->Frame()->SetLiveClocks(&TransportLiveClocks());
  g_Server = w;
  QCheckBox* enabled = w->Frame()->CheckBox_ServerEnabled;
  // The toggled signal reports changes alone, so the copy must be given its starting value here.
  // From then on it follows clicks as well as changes the frame makes when it shows the engine's
  // settings.
  g_ServerEnabled = w->Frame()->ServerEnabled();
  QObject::connect(enabled, &QCheckBox::toggled, w, [](bool On) { g_ServerEnabled = On; });
  // Uses no context object, because the lambda touches nothing but the atomic flag. Without it,
  // LANServer_IsEnabled could go on returning true after the window is destroyed.
  QObject::connect(w, &QObject::destroyed, [] { g_ServerEnabled = false; });
  return w;
}

bool LANServer_IsEnabled() { return ServerEnabledAnyThread(); }

bool LANServer_ListensAt(const QString& Host, uint16_t Port) {
  TForm_ORV_NETServer* w = g_Server.data();
  return w && w->Frame()->ListensAt(Host, Port);
}

void InstallLANServerTransportHook() {
  // The subsystems receive plain pointers to objects with static lifetime. g_Files is registered
  // twice, once for each of the two interfaces it implements.
  SetGMMLANGroupHook(&g_Transport);
  SetRemoteLANServer(&g_Remote);
  SetInteractivityLANGroup(&g_Interactivity);
  SetLANGroupHook(&g_Files);
  SetMultiheadLANGroupHook(&g_Files);
  SetRendererLANGroup(&g_Renderer);
}

void RemoveLANServerTransportHook() {
  // Takes the hooks out in the reverse order of installing them. Calls already queued may still
  // run afterwards; they do not use the hook objects and look up the engine themselves.
  SetRendererLANGroup(nullptr);
  SetMultiheadLANGroupHook(nullptr);
  SetLANGroupHook(nullptr);
  SetInteractivityLANGroup(nullptr);
  SetRemoteLANServer(nullptr);
  SetGMMLANGroupHook(nullptr);
}

void ShutDownLANServerWindow() {
  if (TForm_ORV_NETServer* w = g_Server.data()) w->ShutDown();
}

void ForceLANServerSocketReset() {
  if (TForm_ORV_NETServer* w = g_Server.data()) w->ForceSocketReset();
}
