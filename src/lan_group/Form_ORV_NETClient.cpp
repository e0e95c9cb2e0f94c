/*
 * Binds the LAN client to the running program: requests from the client become calls on the
 * transport, project list, renderer and command executor, and other code can ask for the client's
 * state. The window's timer runs the frame on the window's own thread, and the frame works through
 * the services object it gets at creation. Functions open to other threads use the engine pointer
 * under one lock; the destructor clears that pointer before it shuts the frame down. Search paths
 * reach the frame through a hook, on the window's thread only. Program objects such as the
 * renderer are looked up at the time of the call, and a missing one gives a neutral answer.
 */
#include "lan_group/Form_ORV_NETClient.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/SearchPath_Manager.h"
#include "lan_group/Form_ORV_NETServer.h"
#include "lan_group/Frame_ORVLANClient.h"
#include "lan_group/Frame_ORVLANServer.h"
#include "lan_group/LANServingRule.h"
#include "lan_group/LANTransportLiveClocks.h"
#include "lan_group/ORV_LANConnectionManager.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/MehrSpurProjekt.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"
#include "multihead/QMT_WarpConfiguration_Manager.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "timeline/MehrSpur_Component.h"
#include "timeline/MehrSpur_Component_SpurControl.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Text.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QThread>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QVBoxLayout>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <cstring>
#include <ctime>

namespace {

// Turns null by itself when the window is destroyed, so FORV_NETClient() and
// ShutDownLANClientWindow() need nobody to clear it.
QPointer<TForm_ORV_NETClient> g_Client;
// The frame as other threads reach it; cleared under the lock before the window goes.
// The client window's engine, for the hooks on any thread.
std::mutex g_EngineLock;
// Points into the window's frame and owns nothing. The functions for other threads hold the lock
// for the whole call, not just while they read the pointer, so the window's destructor waits until
// a running call has left the engine.
TLANClientEngine* g_Engine = nullptr;
// The client's server is this program's own listening server, for other threads; kept by the
// window's idle step.
std::atomic<bool> g_ToOwnServer{false};

// The manager pointer is loaded once, so the test and the use see the same value. Null is an
// ordinary answer that callers have to handle.
TQMT_D3D_Renderer* Renderer() {
  TLumaVISOManager* e = GlobalLumaVISOManager.load();
  return e ? e->Renderer() : nullptr;
}

// Null also when the renderer's configurator is of another type, not just when there is no
// renderer.
TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* Presets(TQMT_D3D_Renderer* R) {
  return R ? dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(R->AdapterConfigurator())
           : nullptr;
}

// The renderer's multi-head set-up as a server's head configuration drives it.
struct TRendererMultihead final : ILANMultiheadTarget {
  // Refuses before anything is changed when there is no preset manager or no current preset. After
  // that the client mark moves from the outgoing preset to the incoming one.
  bool ApplyPreset(TQMT_MultiAdapterPresentationConfiguration_Preset& Preset) override {
    TQMT_D3D_Renderer* r = Renderer();
    TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* presets = Presets(r);
    if (!presets || !presets->GetCurrentPreset()) return false;
    presets->GetCurrentPreset()->FORVLANClientMode = false;
    // Takes a copy, the client mark included, so the manager never saves it over the own file.
    presets->SetCurrentPreset(&Preset);
    // The current preset is asked for again, since it need not be the same object after the
    // change. RestoreOwnMultiheadPreset looks for this mark to know that a server's preset is in
    // use.
    presets->GetCurrentPreset()->FORVLANClientMode = true;
    if (!r->GetUseMultiheadMode()) r->SetUseMultiheadMode(true);
    r->SetWindowedMultihead(true);
    return true;
  }
  bool MultiheadOff() override {
    TQMT_D3D_Renderer* r = Renderer();
    if (!r) return false;
    r->SetUseMultiheadMode(false);
    return true;
  }
};

// Without a commands manager the command is dropped and the caller hears nothing of it.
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
  // A media file that came after the open gets its inspection now; the other commands find
  // theirs unchanged and answer at once.
  void FileReceived(const QString& FileName) override {
    TMehrspurEditorProjekte* p = TMehrspurEditorProjekte::Current();
    TMehrSpurProjekt* doc = p ? p->ActiveProjekt() : nullptr;
    TCommandListmanager* store = doc ? doc->CommandListManager() : nullptr;
    if (!store || FileName.isEmpty()) return;
    // Without access to the store nothing is inspected. The access object lives to the end of the
    // function and so spans the whole walk.
    const TStoreAccess access(store, false);
    if (!access) return;
    TCustomCommand* head = store->BaseUniqueCommand();
    // The commands may form a ring: the walk ends on coming back to head, or at a null link. With
    // A, B and C it visits the three and stops when C leads to A. Deleted commands are passed over
    // but still lead on to the next one.
    for (TCustomCommand* c = head; c;) {
      if (!c->CommandDeleted()) c->StreamingMediaData_Force_CheckForUpdate();
      c = c->NextUniqueCommandPtr();
      if (c == head) break;
    }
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
  bool SyncToPCClockNoAudio() override {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    return t && t->SyncToPCClockNoAudio_NETClient();
  }
  void SetSyncToPCClockNoAudio(bool Value) override {
    if (TGlobalMediaManager* t = GlobalMediaManager.load()) t->SetSyncToPCClockNoAudio_NETClient(Value);
  }
  void SetSyncMode(int Mode) override {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    // The setter runs only for a real change, so a mode that is sent repeatedly does not set the
    // transport anew each time.
    if (t && t->SyncMode_NETClient() != Mode) t->SetSyncMode_NETClient(Mode);
  }
  bool ProjectLoading() override {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    return t && t->IsProjectLoading();
  }
  void CloseAllProjects() override {
    TMehrspurEditorProjekte* p = TMehrspurEditorProjekte::Current();
    // Each close makes the next tab active; bounded in case one refuses to go.
    for (int i = 0; p && i < 1000 && !p->ActiveFileName().isEmpty(); ++i) p->CloseSheetOfFile(p->ActiveFileName());
  }
  void SetBlackScreen(bool On, int FadeMS) override {
    if (TQMT_D3D_Renderer* r = Renderer()) {
      // The fade time goes first because SetBlendOutScreen takes none of its own; in the other
      // order the fade could start with the previous duration.
      r->SetBlendOutDurationActual(FadeMS);
      r->SetBlendOutScreen(On);
    }
  }
  void BeginFreezeScreen(int TimeOutMS, int FadeMS) override {
    if (TQMT_D3D_Renderer* r = Renderer()) r->BeginFreezeScreen(TimeOutMS, FadeMS, frmFreezeUntilManualOFF);
  }
  void EndFreezeScreen(int FadeMS) override {
    if (TQMT_D3D_Renderer* r = Renderer()) r->EndFreezeScreen(FadeMS, rfmImmediate);
  }
  void SetFullScreen(bool On) override {
    TLumaVISOManager* e = GlobalLumaVISOManager.load();
    if (e && e->FullScreen() != On) e->SetFullScreen(On);
  }
  // Without a renderer the list is empty and Current is -1, so Current must be checked before it
  // serves as an index.
  QStringList FullscreenModes(int& Current) override {
    QStringList modes;
    TQMT_D3D_Renderer* r = Renderer();
    Current = r ? r->FFullscreenMode_Index : -1;
    for (int i = 0; r && i < r->GetFullscreenModesCount(); ++i) modes << r->GetFullscreenModesDescriptionShort(i);
    return modes;
  }
  int FullscreenRefreshRate() override {
    TQMT_D3D_Renderer* r = Renderer();
    // Rounded to whole hertz: 59.94 gives 60 and 23.976 gives 24. Without a renderer the answer is
    // 0.
    return r ? int(std::lround(r->DXGI_AdapterOutputFullscreen_RefreshRateHz())) : 0;
  }
  void ApplyFullscreenMode(int Index) override {
    if (TQMT_D3D_Renderer* r = Renderer()) r->Apply_FullscreenMode_FromIndex(Index, QStringLiteral("by ORV-NET Client"));
  }
  void ApplyDevicesStatus(const QString& Text) override {
    // The present flags are read first and changed in place by the evaluation, so a flag it leaves
    // alone keeps its value. The result is then applied in one call.
    auto flags = ReadProgramDevicesStatus();
    TORV_LANConnectionManager::EvaluateDevicesONOFFStatusText(Text, flags);
    ApplyProgramDevicesStatus(flags);
    // The devices changed under the tracks: their header switches show the device again (no
    // change on the device, so nothing is sent back).
    TMehrspurEditorProjekte* p = TMehrspurEditorProjekte::Current();
    if (TMehrSpurControl* timeline = p ? p->AssignedMehrSpurControl() : nullptr)
      for (int32_t i = 0; i < timeline->GetTrackCount(); ++i)
        if (TCustomSpurControl* t = timeline->GetTrack(i)) t->Enable_Track(t->GetTrackEnabled());
  }
  // False also when there is no renderer or its warp manager is of another type; the soft-edge
  // method below does the same with its own manager.
  bool UpdateWarpIfUsed(const QString& FileName) override {
    TQMT_D3D_Renderer* r = Renderer();
    auto* warps = r ? dynamic_cast<TQMT_WarpConfiguration_Manager*>(r->FWarpManager) : nullptr;
    return warps && warps->UpdateWarpIfUsed(FileName);
  }
  bool UpdateSoftedgeMaskIfUsed(const QString& FileName) override {
    TQMT_D3D_Renderer* r = Renderer();
    auto* masks = r ? dynamic_cast<TQMT_SoftedgeMaskConfiguration_Manager*>(r->FSoftedgeMaskManager) : nullptr;
    return masks && masks->UpdateSoftedgeMaskIfUsed(FileName);
  }
  void ReloadObjects() override {
    if (TLumaVISOManager* e = GlobalLumaVISOManager.load()) e->ForceReloadObjects(false);
  }
  void SetSurfaceFontTextData(int32_t Address, const QString& Text) override {
    TLumaVISOManager* e = GlobalLumaVISOManager.load();
    if (TLumaVISO_ObjectDevice* d = e ? e->ObjectDevice(Address) : nullptr) d->SetSurfaceFont_TextData(Text);
  }
  void ApplyGlobalColorManagementStatus(const QString& Text) override {
    TLumaVISOManager* e = GlobalLumaVISOManager.load();
    if (!e) return;
    try {
      // The text is turned into a local value first; the status in use is replaced only by the
      // assignment at the end.
      const TQMT_ColormanagementShaderStatus status = StringToColormanagementShaderStatus(Text);
      // A mode outside cmssOFF to cmssMixed leaves by the throw, before the assignment, so the
      // status in use stays as it was.
      if (status.CalculationMode < cmssOFF || status.CalculationMode > cmssMixed)
        throw EConvertError("unknown calculation mode " + std::to_string(int(status.CalculationMode)));
      e->FColormanagementShaderStatus = status;
    } catch (const std::exception& x) {
      LogEntry(QStringLiteral("Received global color-management status ignored: ") + QString::fromUtf8(x.what()), true,
               false, QStringLiteral("ORV-NET Client"));
    }
  }
  bool ScreenBusy() override {
    TQMT_D3D_Renderer* r = Renderer();
    return r && r->AnyObjectLoadingOrBusy(0, true, nullptr, nullptr);
  }
  void SetInfoMode(bool On) override {
    if (TQMT_D3D_Renderer* r = Renderer()) r->InfoMode = On;
  }
  QStringList ProjectUsedFiles() override { return ProgramLANServedFiles().UsedFiles(); }
  void CloseProject(const QString& FileName) override {
    if (TMehrspurEditorProjekte* p = TMehrspurEditorProjekte::Current()) p->CloseProjectOfFile(FileName);
  }
  // FileName and Identity are written only when a manager is returned; on null they keep what the
  // caller put there. Identity is the project's last save time, so the same file name with another
  // saved state gives a different value.
  TUndo_Manager* ActiveUndoManager(QString& FileName, int64_t& Identity) override {
    TMehrspurEditorProjekte* p = TMehrspurEditorProjekte::Current();
    TMehrSpurProjekt* project = p ? p->ActiveProjekt() : nullptr;
    if (!project || !project->UndoManager()) return nullptr;
    FileName = project->GetProjektDateiName();
    Identity = project->ProjectLastSaveDateTime();
    return project->UndoManager();
  }
  bool ApplyMultiheadConfiguration(const QString& Text) override {
    // The target has no fields and finds the renderer at each call, so one made for this call is
    // enough.
    TRendererMultihead target;
    return Get_ORV_LANConnectionManager()->EvaluateMultiheadConfigurationString(Text, true, target);
  }
  int32_t MultiheadChangeTag() override {
    TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* presets = Presets(Renderer());
    return presets ? presets->LastChangeTAG() : 0;
  }
  void RestoreOwnMultiheadPreset() override {
    TQMT_MultiAdapterPresentationConfiguration_Preset_Manager* presets = Presets(Renderer());
    TQMT_MultiAdapterPresentationConfiguration_Preset* current = presets ? presets->GetCurrentPreset() : nullptr;
    // Without the mark set by ApplyPreset the current preset is the program's own, and loading it
    // from file again would drop changes not yet saved. The mark is taken off before the load.
    if (!current || !current->FORVLANClientMode) return;
    current->FORVLANClientMode = false;
    presets->LoadCurrentPreset(presets->CurrentFileName());
  }
  ILANLiveClocks* LiveClocks() override { return &TransportLiveClocks(); }
  bool ProcessLiveClockSlaveStatus(const QString& Message) override {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    TLiveClockStreamManager* m = t ? t->LiveClockStreamManager() : nullptr;
    return m && m->DUDEVO_SyncLiveClockSlaves_Process(Message);
  }
  // Needs CAP_SYS_TIME; without it the kernel refuses and the clock stays.
  TLANClockResult SetComputerClock(const QDateTime& Time, QString& Reason) override {
    // Milliseconds are split into whole seconds and a rest in nanoseconds: 1700000000123 gives
    // tv_sec 1700000000 and tv_nsec 123000000.
    const qint64 ms = Time.toMSecsSinceEpoch();
    timespec ts{};
    ts.tv_sec = time_t(ms / 1000);
    ts.tv_nsec = long(ms % 1000) * 1000000L;
    if (clock_settime(CLOCK_REALTIME, &ts) == 0) return TLANClockResult::Set;
    // Kept at once, because the calls that build the text may change errno before it is compared
    // below.
    const int error = errno;
    Reason = QString::fromLocal8Bit(std::strerror(error));
    // EPERM means that the process lacks the right to set the clock; other errors, such as a time
    // the kernel does not take, count as a plain failure.
    return error == EPERM ? TLANClockResult::PrivilegeFailed : TLANClockResult::SetFailed;
  }
};

// The frame is given a pointer to this object, so it lasts as long as the program and not just as
// long as a window.
TProgramClientServices g_Services;

// The search paths' road to the server: names mapped both ways, missing files fetched.
struct TSearchPathLANGroup final : ISearchPathLANGroupHook {
  // The frame is a widget and belongs to the window's thread. A search on another thread gets null
  // here, and so the same treatment as one made without a window.
  static TFrame_ORVLANClient* Client() {
    TForm_ORV_NETClient* w = g_Client.data();
    return w && QThread::currentThread() == w->thread() ? w->Frame() : nullptr;
  }
  bool ClientIsEnabled() const override { return LANClient_IsEnabled(); }
  bool ClientIsConnectedToLocalServer() const override { return false; }  // refused at identification
  bool ServerIsEnabled() const override { return LANServer_IsEnabled(); }
  QString AdjustFileNameFromDUDEVOPath(const QString& aFileName) override {
    return TORV_LANConnectionManager::AdjustFileNameFromDUDEVOPath(aFileName);
  }
  QString AdjustFileNameToDUDEVOPath(const QString& aFileName, bool AdjustAnyway, bool CreateFolderIfNotExist) override {
    return Get_ORV_LANConnectionManager()->AdjustFileNameToDUDEVOPath(aFileName, AdjustAnyway, CreateFolderIfNotExist);
  }
  // With no frame to ask, FileName stays unchanged and the caller's DefaultResult is the answer,
  // so the caller decides what a missing client means.
  bool ReceiveFileFromServer(QString& FileName, int32_t TimeOut, bool ForceDownload, bool DefaultResult) override {
    TFrame_ORVLANClient* c = Client();
    return c ? c->ReceiveFileFromServer(FileName, TimeOut, ForceDownload, DefaultResult) : DefaultResult;
  }
};

TSearchPathLANGroup g_SearchPath;

}  // namespace

bool LANClientReceiveFileFromServer(QString& FileName, int32_t TimeOutMS) {
  // The download is forced even if a local copy exists, and the default is false, so a missing
  // window or a call from another thread reads as "not received".
  return g_SearchPath.ReceiveFileFromServer(FileName, TimeOutMS, true, false);
}

TForm_ORV_NETClient::TForm_ORV_NETClient(QWidget* AOwner) : TFormORVToolsWindow(AOwner) {
  setObjectName(QStringLiteral("Form_ORV_NETClient"));
  setWindowTitle(QStringLiteral("ORV-NET Client"));
  auto* layout = new QVBoxLayout(this);
  Frame_ORVLANClient1 = new TFrame_ORVLANClient(this);
  layout->addWidget(Frame_ORVLANClient1);
  FIdleTimer = new QTimer(this);
  FIdleTimer->setInterval(kIdleIntervalMS);
  // The frame must exist before this timer starts, since IdleAction uses it without a check.
  // Timeouts come through the event loop, so no step runs inside the constructor, and
  // CreateLANClientToolWindow can still set the services after it.
  connect(FIdleTimer, &QTimer::timeout, this, [this] { IdleAction(this, GetGlobalMSecClock()); });
  FIdleTimer->start();
}

TForm_ORV_NETClient::~TForm_ORV_NETClient() {
  {
    // The pointer is cleared before the frame is taken down, so no other thread can enter the
    // engine from here on. The comparison keeps a window that is not the registered one from
    // clearing another's pointer. The block ends the lock before ShutDown, because the mutex is
    // not recursive and code run from there may call the functions that take it.
    std::scoped_lock lock(g_EngineLock);
    if (g_Engine == &Frame_ORVLANClient1->Engine()) g_Engine = nullptr;
  }
  ShutDown();
}

void TForm_ORV_NETClient::IdleAction(QObject* Sender, int64_t IdleTime) {
  try {
    TFormORVToolsWindow::IdleAction(Sender, IdleTime);
    Frame_ORVLANClient1->setEnabled(!Lock_ToolsWindows);
    Frame_ORVLANClient1->IdleAction(IdleTime);
    // Stored for the functions on other threads, which must not ask the frame themselves. It
    // stands before the early return below, so it is kept up while the window is hidden too.
    g_ToOwnServer = LANServer_ListensAt(Frame_ORVLANClient1->HostText(), Frame_ORVLANClient1->CommandPort());
    // A lock shows at once, not with the next update.
    if ((IdleTime < NextCaptionUpdateTime && FCaptionLocked == Lock_ToolsWindows) || !isVisible()) return;
    // An update at 10000 ms sets 12000, so the steps in between, 20 ms apart, leave the caption
    // alone unless the lock changes. A hidden window does not come this far, so after a longer
    // time hidden the first step brings the caption up to date.
    NextCaptionUpdateTime = IdleTime + 2000;
    FCaptionLocked = Lock_ToolsWindows;
    QString caption = QStringLiteral("ORV-NET Client");
    if (Lock_ToolsWindows) caption += QStringLiteral("°");
    if (Frame_ORVLANClient1->IsEnabledAnyThread()) {
      caption += Frame_ORVLANClient1->IsConnectedAndInSlaveMode() ? QStringLiteral(" (ON)") : QStringLiteral(" (Connecting...)");
      QString level;
      if (!GetProcessPrivilegeLevel(level)) caption += QStringLiteral(" [WARNING: ") + level + QStringLiteral(" privileges]");
    }
    if (windowTitle() != caption) setWindowTitle(caption);
  } catch (const std::exception& e) {
    // An exception must not leave a slot for Qt's event loop. It ends here with a log entry, and
    // the timer goes on with the next step.
    LogEntry(QStringLiteral("TForm_ORV_NETClient.IdleAction exception: ") + QString::fromUtf8(e.what()), true, false,
             QStringLiteral("ORV-NET Client"));
  }
}

bool TForm_ORV_NETClient::IsConnectedAndInSlaveMode() const {
  const TFrame_ORVLANClient& f = *Frame_ORVLANClient1;
  // The server is asked directly here, so the answer does not wait for the idle step as
  // g_ToOwnServer does.
  return f.IsConnectedAndInSlaveMode() && !LANServer_ListensAt(f.HostText(), f.CommandPort());
}

bool TForm_ORV_NETClient::IsConnectedAndInSlaveModeAndNotDisabledByServer() const {
  const TFrame_ORVLANClient& f = *Frame_ORVLANClient1;
  return f.IsConnectedAndInSlaveModeAndNotDisabledByServer() && !LANServer_ListensAt(f.HostText(), f.CommandPort());
}

// Reached from the main window's shutdown step, from FormWillBeClosed and from the destructor, so
// DeInitialize has to bear being called again. The timer stops first, or an idle step could run on
// a frame already de-initialised; nothing in this class starts it again.
void TForm_ORV_NETClient::ShutDown() {
  FIdleTimer->stop();
  Frame_ORVLANClient1->DeInitialize();
}

void TForm_ORV_NETClient::FormWillBeClosed() {
  TFormORVToolsWindow::FormWillBeClosed();
  ShutDown();
}

void TForm_ORV_NETClient::wheelEvent(QWheelEvent* Event) {
  // Reaches the window only when no control under the pointer took the turn.
  Event->setAccepted(Frame_ORVLANClient1->FrameMouseWheel(Event));
}

void TForm_ORV_NETClient::closeEvent(QCloseEvent* Event) {
  // A tool window only hides; the client keeps following its server.
  Event->accept();
}

TForm_ORV_NETClient* FORV_NETClient() { return g_Client.data(); }

QWidget* CreateLANClientToolWindow(QWidget* Owner) {
  auto* w = new TForm_ORV_NETClient(Owner);
  // The services are set before the engine pointer is published below, so no other thread can
  // reach an engine that still lacks them. A second call would make the new window the registered
  // one.
  w->Frame()->SetServices(&g_Services);
  g_Client = w;
  std::scoped_lock lock(g_EngineLock);
  g_Engine = &w->Frame()->Engine();
  return w;
}

// Can be installed before the window exists: until then a download gives the caller's default
// result.
void InstallLANClientHooks() { SetSearchPathLANGroupHook(&g_SearchPath); }
void RemoveLANClientHooks() { SetSearchPathLANGroupHook(nullptr); }

bool LANClientIdentified() { return LANClient_IsIdentified(); }

bool LANClient_IsIdentified() {
  std::scoped_lock lock(g_EngineLock);
  return g_Engine && g_Engine->IsIdentifiedAnyThread();
}

void LANClient_Request_DevicesONOFFStatus() {
  std::scoped_lock lock(g_EngineLock);
  if (g_Engine) g_Engine->Request_DevicesONOFFStatus();
}

bool LANClient_IsEnabled() {
  std::scoped_lock lock(g_EngineLock);
  return g_Engine && g_Engine->IsEnabledAnyThread();
}

bool LANClient_IsConnectedAndInSlaveMode() {
  std::scoped_lock lock(g_EngineLock);
  // Uses the value of the last idle step, so after a change of host or port the answer can lag
  // behind the window's own method by about one step.
  return g_Engine && g_Engine->IsConnectedAndInSlaveModeAnyThread() && !g_ToOwnServer.load();
}

bool LANClient_IsConnectedAndInSlaveModeAndNotDisabledByServer() {
  std::scoped_lock lock(g_EngineLock);
  return g_Engine && g_Engine->IsConnectedAndInSlaveModeAndNotDisabledByServerAnyThread() && !g_ToOwnServer.load();
}

int64_t LANClient_ClientDelay() {
  std::scoped_lock lock(g_EngineLock);
  // In units of 100 ns: 400000 stands for 40 ms. Without a window the answer is 0, that is, no
  // delay.
  return g_Engine ? g_Engine->ClientDelayAnyThread() : 0;
}

void LANClient_Request_SurfaceFont_TextData(int32_t Address) {
  std::scoped_lock lock(g_EngineLock);
  if (g_Engine) g_Engine->Request_SurfaceFont_TextData(Address);
}

void LANClient_Send_ClientTrigger_End(int32_t ListID, int32_t ListIndex) {
  std::scoped_lock lock(g_EngineLock);
  // The engine runs this with g_EngineLock held, so nothing it calls on the same thread may come
  // back to a function here that takes the lock; it would block for good.
  if (g_Engine) g_Engine->Send_ClientTrigger_End(ListID, ListIndex);
}

void ShutDownLANClientWindow() {
  // The window and the engine pointer stay after this; the destructor removes the pointer. Until
  // then the functions for other threads still reach the engine, now de-initialised.
  if (TForm_ORV_NETClient* w = g_Client.data()) w->ShutDown();
}
