#include "app/Wiring.h"

#include "audio/Audio_Hooks.h"
#include "audio/QMT_AudioStreamReaderManager.h"
#include "audio_tracks/AudioTracks_Hooks.h"
#include "audio_tracks/Form_MediaPlayer.h"
#include "audio_tracks/Form_WaveEditor.h"
#include "audio_tracks/TrackbounceToWave_DLG.h"
#include "audio/Waveplayer.h"
#include "core/Form_Info_LogFile.h"
#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_Log.h"
#include "platform/HookSlot.h"
#include "devices/DeviceTrack_Menus.h"
#include "devices/Devices_Install.h"
#include "devices/PCOM_CommandEditors.h"
#include "devices/RS232_Manager.h"
#include "explorer/Explorer_Hooks.h"
#include "explorer/FileNotFound_DLG.h"
#include "explorer/Form_Explorer.h"
#include "export/Export_Hooks.h"
#include "lan_group/Form_CaptureServer.h"
#include "lan_group/Form_ORV_NETClient.h"
#include "lan_group/Form_ORV_NETServer.h"
#include "lan_group/LANServerEngine.h"
#include "lan_group/ORV_LANConnectionManager.h"
#include "editors/CommandEditors_Hooks.h"
#include "editors/Form_CurveEditor.h"
#include "main_window/AboutCaldrix2_DLG.h"
#include "main_window/CX1_CurveImport.h"
#include "devices/CX1_DiaSchauImport_PCOM.h"
#include "main_window/ActionManager_Main.h"
#include "main_window/Form_Infos.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/Form_ORVToolsContainer.h"
#include "main_window/GlobalSettingsDLG.h"
#include "main_window/MainWindow_Hooks.h"
#include "main_window/MainWindow_OpenDialogs.h"
#include "main_window/MainWindow_OutputWindow.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "media/Media_Hooks.h"
#include "media/QMT_DirectShowFilterConfigurator_Dialog.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Hooks.h"
#include "multihead/Multihead_Hooks.h"
#include "platform/Win32_Types.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/Global_StartupManager.h"
#include "playback/Sys_Infos_Thread.h"
#include "project/Curve_Manager.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "remote/Form_ORVTCPIPServer.h"
#include "remote/Form_ORV_HTTP_Server.h"
#include "remote/Form_ORV_OSC_Server.h"
#include "remote/Form_ORV_TCPIP_Client.h"
#include "remote/Form_QMT_LAN_Adapter.h"
#include "remote/QMT_LAN_Adapter_Manager.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/RemoteCommands_SystemServices.h"
#include "remote/WebRemoteCommandsStore.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_GraphicsRuntime.h"
#include "render/foundation/QMT_Renderer_Hooks.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/objects/QMT_SurfaceFont.h"
#include "render/objects/QMT_TexImage.h"
#include "render/shaders/QMT_Shaders_Hooks.h"
#include "timeline/Control_SpurControl.h"
#include "timeline/Form_Comments.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "timeline/MehrSpur_Component.h"
#include "timeline/CustomCommand_Editor.h"
#include "timeline/Timeline_Hooks.h"
#include "ui/ORV_MenuItemPainter.h"
#include "ui/ORVDialogMessage.h"
#include "ui/UIFoundation_Hooks.h"
#include "visual/LumaVISO_PictureFiles.h"
#include "visual/Visual_CaptureFeed.h"
#include "visual/Visual_EngineLinks.h"
#include "visual/Visual_Hooks.h"
#include "visual/Visual_RendererEnvironment.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"
#include "visual_tracks/VisualTracks_Hooks.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "video/QMT_AV_LoopAndPlaylist_Player.h"
#include "video/QMT_DSVideoRenderer.h"
#include "video/QMT_VideoOnTexture_Object_Manager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

const QString kLogTag = QStringLiteral("Global");

// The main window's application-volume keys on the system mixer (ALSA "Master").
struct TAlsaMasterVolume final : ISystemMasterVolume {
  uint32_t Volume() override { return GetMasterVolume(); }
  bool Mute() override { return GetMasterMute(); }
  void SetVolume(uint32_t Value) override { SetMasterVolume(Value); }
  void SetMute(bool Value) override { SetMasterMute(Value); }
};
TAlsaMasterVolume g_MasterVolume;

// The system-information thread's view of the renderer's frame statistics (single values the
// render thread writes; read without a lock, as the thread expects).
struct TRendererSysInfosStats final : ISysInfosRendererStats {
  static TQMT_D3D_Renderer* R() { return GlobalRenderer.load(); }
  bool DeviceReady() const override { return R() != nullptr && R()->D3D_DeviceIfReady(); }
  double DisplayRefreshIntervalMS() const override { return R() ? R()->Actual_RefreshIntervall_Display() : 0.0; }
  double RenderMinFPS() const override { return R() ? R()->RenderMinFPS : 0.0; }
  double RenderMaxFPS() const override { return R() ? R()->RenderMaxFPS : 0.0; }
  double RenderAverageFPS() const override { return R() ? R()->RenderAverageFPS : 0.0; }
  int32_t CollectorMaxNumObjectsBusy() const override { return R() ? R()->FCollectorMaxNumObjectsBusy.load() : 0; }
  int32_t CollectorMaxNumObjectsOutOfSync() const override {
    return R() ? R()->FCollectorMaxNumObjectsOutOfSync.load() : 0;
  }
  void CollectorMaxNumObjectsReset() override {
    if (TQMT_D3D_Renderer* r = R()) r->CollectorMaxNumObjectsReset();
  }
};
TRendererSysInfosStats g_RendererStats;

// The renderer's fatal start-up texts: a timed box where a screen shows it (the renderer has
// logged the text already).
int32_t RendererMessageBox(const QString& Text, const QString& Caption, int32_t Flags, int32_t TimeOutMS) {
  const QString platform = QGuiApplication::instance() ? QGuiApplication::platformName() : QString();
  if (platform.isEmpty() || platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal"))
    return IDOK;
  return TORVDialogWithTimeOut::MessageBox(Text, Caption, Flags, TimeOutMS);
}

// A fatal start-up failure ends the process, but the log keeps its last line.
void RendererHaltWithLastLogLine(int32_t ExitCode) {
  CloseLog();
  std::_Exit(ExitCode);
}

// The program's start-up, one row per step in start-up order. RemoveProgramHooks undoes the rows
// last first, so a step's remove always runs with every step before it still installed.
void SetRemoteCommandsLogging(bool On) {
  if (TQMT_RemoteCommands_Manager* m = RemoteCommandsManager()) {
    m->Log_CommandExecution = On;
    m->Log_UnknownCommands = On;
  }
}

// "Show ID input string on screen" of the global settings dialog.
class TSettingsRemoteCommands final : public ISettingsRemoteCommands {
 public:
  bool HideIDString() const override {
    const TQMT_RemoteCommands_Manager* m = RemoteCommandsManager();
    return m ? m->HideIDString() : true;
  }
  void SetHideIDString(bool Value) override {
    if (TQMT_RemoteCommands_Manager* m = RemoteCommandsManager()) m->SetHideIDString(Value);
  }
};
TSettingsRemoteCommands g_SettingsRemoteCommands;

// The remote commands' live-player rows reach the live players of the video objects manager.
class TRemoteLivePlayersAdapter final : public IRemoteLivePlayers {
 public:
  bool TriggerStartForPlayerAtAddress(int32_t Address, int64_t At, int32_t FadeInMS) override {
    TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager();
    return m && m->LivePlayers().TriggerStartForPlayerAtAddress(Address, At, FadeInMS, false);
  }
  bool TriggerPauseForPlayerAtAddress(int32_t Address, int64_t At, int32_t FadeOutMS) override {
    TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager();
    return m && m->LivePlayers().TriggerPauseForPlayerAtAddress(Address, At, FadeOutMS, false);
  }
  bool TriggerStopForPlayerAtAddress(int32_t Address, int64_t At, int32_t FadeOutMS) override {
    TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager();
    return m && m->LivePlayers().TriggerStopForPlayerAtAddress(Address, At, FadeOutMS);
  }
  bool TriggerPlayPositionForPlayerAtAddress(int32_t Address, int64_t Position) override {
    TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager();
    return m && m->LivePlayers().TriggerPlayPositionForPlayerAtAddress(Address, Position);
  }
  bool TriggerPlayPositionRelativeForPlayerAtAddress(int32_t Address, int64_t Delta) override {
    TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager();
    return m && m->LivePlayers().TriggerPlayPositionRelativeForPlayerAtAddress(Address, Delta);
  }
  bool TriggerStartChecked(int32_t Address, int64_t At, int32_t FadeInMS, bool CheckOnly, bool& Exists,
                           bool& Triggered, int32_t ListID, int32_t ListIndex) override {
    Exists = Triggered = false;
    TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager();
    return m && m->LivePlayers().TriggerStartForPlayerAtAddress(Address, At, FadeInMS, CheckOnly, &Exists, &Triggered,
                                                                ListID, ListIndex);
  }
  bool WebChannelText(QString& Text) override {
    TGlobal_VideoObjectsManager* m = QMT_CurrentVideoObjectsManager();
    return m && m->LivePlayers().ORVWeb_ChannelData_LivePlayers(Text);
  }
};
TRemoteLivePlayersAdapter g_RemoteLivePlayers;

// A live player's slot sounds through the mixer: a manual-control reader of its own copy of the
// description (the command's may go first), which the block fill finds in the reader manager.
class TLiveSlotAudio final : public IQMT_AV_LoopSlotAudio {
 public:
  TLiveSlotAudio(TQMT_AudioStreamReaderManager* Manager, TQMT_StreamingMediaDataObject& Media, int32_t Address,
                 bool Slot)
      : FManager(Manager), FMedia(CopyOf(Media)), FReader(Manager, attObject, Address, Slot ? -2 : -1, FMedia.get(), true) {
    FManager->AddManualStream(&FReader);
  }
  ~TLiveSlotAudio() override {
    if (GlobalAudioStreamReaderManager() == FManager) FManager->RemoveManualStream(&FReader);
  }
  void ManualControl_GotoStartPosition(int64_t Position) override { FReader.ManualControl_GotoStartPosition(Position); }
  void ManualControl_Volume(float Value) override { FReader.SetManualControl_Volume(Value); }
  void ManualControl_StartAndSyncToClockTime(int64_t Position) override {
    FReader.ManualControl_StartAndSyncToClockTime(Position);
  }
  void ManualControl_Pause(int64_t Position) override { FReader.ManualControl_Pause(Position); }
  void ManualControl_StartIn(int64_t Position, int64_t Delay, float Volume) override {
    FReader.ManualControl_StartIn(Position, Delay, Volume);
  }
  void ManualControl_EndAt(int64_t Position, int64_t Delay) override { FReader.ManualControl_EndAt(Position, Delay); }

 private:
  static std::unique_ptr<TQMT_StreamingMediaDataObject> CopyOf(TQMT_StreamingMediaDataObject& Media) {
    auto copy = std::make_unique<TQMT_StreamingMediaDataObject>();
    copy->CopyDataFrom(&Media, true, false, false);
    return copy;
  }
  TQMT_AudioStreamReaderManager* const FManager;
  std::unique_ptr<TQMT_StreamingMediaDataObject> FMedia;
  TQMT_AudioStreamReader FReader;
};

class TLiveSlotAudioFactory final : public IQMT_LiveSlotAudioFactory {
 public:
  std::unique_ptr<IQMT_AV_LoopSlotAudio> CreateSlotAudio(TQMT_StreamingMediaDataObject& Media, int32_t Address,
                                                         bool Slot) override {
    TQMT_AudioStreamReaderManager* m = GlobalAudioStreamReaderManager();
    if (!m) return nullptr;  // no mixer: the slot stays silent
    return std::make_unique<TLiveSlotAudio>(m, Media, Address, Slot);
  }
};
TLiveSlotAudioFactory g_LiveSlotAudio;

// The curve editor's importer and missing-file question. Tool-window lock and curve-track
// repaint stay at their defaults until the main window answers them.
class TCurveEditorProgramHooks final : public ICurveEditorHooks {
 public:
  void ImportCX1Curves() override {
    // New curves land beside the open project while no destination was chosen.
    const QString project = Main ? Main->Projekte().ActiveFileName() : QString();
    TImportCX1Curves::Import(SubTrackCurveManager(), CX1_CurveImport_DLG(), project);
  }
  QString AskMissingFile(const QString& FileName, TQMTOpenDialog* OpenDialog, bool SearchTheFile) override {
    TFileNotFoundDLG* dialog = FileNotFoundDLG();
    if (!dialog) return {};
    QString name = FileName;
    // The operator is asked on the main thread only; a curve looked up while a project loads on
    // another thread is searched and created without the window.
    const bool ask = QThread::currentThread() == QCoreApplication::instance()->thread();
    return dialog->ExecuteWithOpenDialog(name, OpenDialog, true, SearchTheFile, ask, ask, ask) ? name : QString();
  }
  TFormMehrspurEditor* Main = nullptr;
};
TCurveEditorProgramHooks g_CurveEditorHooks;
TCX1SlideShowPCOMCommands g_CX1SlideShowCommands;

const TWiringStep kProgramSteps[] = {
    {"core", &InstallCoreHooks, &RemoveCoreHooks},
    // The core set-up shows the splash.
    {"main-window splash", &InstallMainWindowSplashHooks, &RemoveMainWindowSplashHooks},
    {"project", &InstallProjectHooks, &RemoveProjectHooks},  // SetSearchPathProjectHook
    {"UI foundation", &InstallUIFoundationHooks, &RemoveUIFoundationHooks},
    {"timeline", &InstallTimelineHooks, &RemoveTimelineHooks},
    // No undo: the class descriptions are static, and registering one again replaces it by its
    // own name, so a later start finds the same classes.
    {"control-track classes", &RegisterControlTrackClasses, nullptr},
    {"playback", &InstallPlaybackHooks, &RemovePlaybackHooks},
    {"render", &InstallRenderHooks, &RemoveRenderHooks},
    {"graphics runtime check", [] { SetGMMGraphicsRuntimeCheck(&QMT_GraphicsRuntimeUsable); },
     [] { SetGMMGraphicsRuntimeCheck(nullptr); }},
    {"renderer message box", [] { SetRendererMessageBoxHook(&RendererMessageBox); },
     [] { SetRendererMessageBoxHook(nullptr); }},
    {"renderer halt", [] { SetRendererHaltHook(&RendererHaltWithLastLogLine); },
     [] { SetRendererHaltHook(nullptr); }},
    {"system-information renderer statistics", [] { SetSysInfosRendererStatsHook(&g_RendererStats); },
     [] { SetSysInfosRendererStatsHook(nullptr); }},
    // The graph builder stays at its default.
    {"media types", [] { InstallMediaTypesHooks(&ProgramMediaTypesHost()); }, &RemoveMediaTypesHooks},
    // The catalogue's registry and category index over that host; GMM_MediaObjects.
    {"media", &InstallMediaHooks, &RemoveMediaHooks},
    {"shaders", &InstallShadersHooks, &RemoveShadersHooks},  // the bottom of the renderer's factory chain
    {"audio", &InstallAudioHooks, &RemoveAudioHooks},
    {"audio tracks", &InstallAudioTracksHooks, &RemoveAudioTracksHooks},
    {"wave export", [] { SetExportWavetracksHook(&ExportWavetracksAsWaveFile); },
     [] { SetExportWavetracksHook(nullptr); }},
    {"devices", &InstallDevicesHooks, &RemoveDevicesHooks},
    {"multihead", &InstallMultiheadHooks, &RemoveMultiheadHooks},
    // Nothing to set up: the texture cache is made on its first use.
    {"texture cache", nullptr, &QMT_Bitmap_Finalization},
    {"render objects", &InstallRenderObjectsHooks, &RemoveRenderObjectsHooks},
    {"surface font", &InstallSurfaceFontHooks, &RemoveSurfaceFontHooks},
    {"visual", &InstallVisualHooks, &RemoveVisualHooks},
    // The renderer makes the video objects manager; the image objects, the engine and the
    // transport reach its players through these slots.
    {"video objects", &InstallVideoHooks, &RemoveVideoHooks},
    // Output on, pause during an initialisation, recovery state, project loading, stop, and the
    // LAN-group client's state (no status line, no freeze ended here, the full-screen watchdog
    // while identified) through the transport's LAN-group slot.
    {"renderer environment", [] { SetRendererEnvironment(&VisualRendererEnvironment()); },
     [] { SetRendererEnvironment(nullptr); }},
    {"visual tracks", &InstallVisualTracksHooks, &RemoveVisualTracksHooks},
    {"visual-track object devices", [] { SetVisualTracksObjectDevices(&VisualEngineObjectDevices()); },
     [] { SetVisualTracksObjectDevices(nullptr); }},  // the commands build on the engine
    {"image file manager", &CreateGlobalImageDateiManager, &FreeGlobalImageDateiManager},
    {"visual-track picture files", [] { SetVisualTracksPictureFiles(&VisualEnginePictureFiles()); },
     [] { SetVisualTracksPictureFiles(nullptr); }},
    {"load-object base technique", [] { SetLoadObjectBaseTechnique(&VisualEngineGraphicsBaseTechnique); },
     [] { SetLoadObjectBaseTechnique(nullptr); }},
    {"load-object new-object settings", [] { SetLumaVISONewObjectSettingsSource(&ProgramNewObjectSettings); },
     [] { SetLumaVISONewObjectSettingsSource(nullptr); }},
    {"explorer", &InstallExplorerHooks, &RemoveExplorerHooks},
    {"missing-file media filters", [] { SetMediaFileDialogFiltersHook(&CatalogueMediaFileDialogFilters); },
     [] { SetMediaFileDialogFiltersHook(nullptr); }},
    {"settings dialogs", &InstallSettingsDialogsHooks, &RemoveSettingsDialogsHooks},  // SetEditSearchPathHook, SetGMMDriveInfoHook
    {"settings remote commands", [] { SetSettingsRemoteCommandsHook(&g_SettingsRemoteCommands); },
     [] { SetSettingsRemoteCommandsHook(nullptr); }},
    {"main-window project", &InstallMainWindowProjectHooks, &RemoveMainWindowProjectHooks},
    {"main-window output", &InstallMainWindowOutputHooks, &RemoveMainWindowOutputHooks},
    // Pictures whose cache file is gone are rebuilt one per main-loop pass.
    {"picture rebuild", [] { SetPictureRebuildHook(&AddImageToUpdateInMainThread); },
     [] { SetPictureRebuildHook(nullptr); }},
    {"export", &InstallExportHooks, &RemoveExportHooks},  // SetExportAudioVideoFileHook, SetExportProjectAsAVIHook, SetExportCopyProjectHook
    {"renderer missing shader file", [] { SetRendererShaderFileMissingHook(&AskForMissingBaseEffectFile); },
     [] { SetRendererShaderFileMissingHook(nullptr); }},
    {"system master volume", [] { SetSystemMasterVolumeHook(&g_MasterVolume); },
     [] { SetSystemMasterVolumeHook(nullptr); }},
    {"remote", &InstallRemoteHooks, &RemoveRemoteHooks},
    {"remote live players", [] { SetRemoteLivePlayers(&g_RemoteLivePlayers); }, [] { SetRemoteLivePlayers(nullptr); }},
    {"live players' sound", [] { SetLiveSlotAudioFactory(&g_LiveSlotAudio); }, [] { SetLiveSlotAudioFactory(nullptr); }},
    // The devices the command editors tell of changes; the editors come with the main window.
    {"command editors", &InstallEditorsHooks, &RemoveEditorsHooks},
    {"remote system services (logind power-off, desktop opener, PJLink sends)",
     [] { InstallRemoteSystemHooks(&PJLinkClient_SendData); }, &RemoveRemoteSystemHooks},
    // The adapters' manager runs in the idle chain after the executor.
    {"network I/O adapters", &InstallLANAdapterHooks, &RemoveLANAdapterHooks},
    // "Log data in- / output" of the log window switches the executor's logging.
    {"log window input/output", [] { TFormInfos::SetLogInputOutputHook(&SetRemoteCommandsLogging); },
     [] { TFormInfos::SetLogInputOutputHook(nullptr); }},
    // The main window's shutdown frees the adapters in their step, before the remote manager.
    {"adapter manager release", [] { SetLANAdapterManagerReleaseHook(&FreeGlobalLANAdapterManager); },
     [] { SetLANAdapterManagerReleaseHook(nullptr); }},
    {"remote commands manager release", [] { SetRemoteCommandsManagerReleaseHook(&FreeRemoteCommandsManager); },
     [] { SetRemoteCommandsManagerReleaseHook(nullptr); }},
    // The shutdown stops the group's server in its step; a failed shutdown resets its sockets.
    {"LAN server shutdown", [] { SetLANServerShutdownHooks(&ShutDownLANServerWindow, &ForceLANServerSocketReset); },
     [] { SetLANServerShutdownHooks(nullptr, nullptr); }},
    {"LAN client shutdown", [] { SetLANClientShutdownHook(&ShutDownLANClientWindow); },
     [] { SetLANClientShutdownHook(nullptr); }},
    // A computer following a LAN server shows no serial-port message boxes: nobody is at it.
    {"RS232 LAN client", [] { SetRS232LANClientIdentifiedHook(&LANClientIdentified); },
     [] { SetRS232LANClientIdentifiedHook(nullptr); }},
    // The LAN group's server and client engines, made before the tool windows that show them and
    // freed after them.
    {"LAN engines", &MakeProgramLANEngines, &FreeProgramLANEngines},
    // The first instance makes the LAN connection manager; the transport reaches the server window.
    // The row also installs the client's search-path hook (SetSearchPathLANGroupHook, lan_group).
    {"LAN group", &InstallLANGroupHooks, &RemoveLANGroupHooks},
    // After each frame the render thread hands the capture window its object's picture.
    {"capture picture feed", [] { SetVisualCaptureFeed(&CaptureServerPictureFeed()); },
     [] { SetVisualCaptureFeed(nullptr); }},
    // Inspections end their video in the program's own renderer, as the players will.
    {"inspection video renderer", [] { SetInspectionVideoRendererFactory(&QMT_CreateInspectionVideoRenderer); },
     [] { SetInspectionVideoRendererFactory(nullptr); }},
    {"visual-track web commands", [] { SetVisualTracksWebCommands(&WebRemoteCommandsStore()); },
     [] { SetVisualTracksWebCommands(nullptr); }},  // interactivity limits reach the web remote
    // Popup menus, the main menu's included, draw their items through the active style.
    {"menu item painter", &InstallMenuItemPainterHook, &RemoveMenuItemPainterHook},  // SetMenuItemPainterHook
    {"slide-show import projector commands", [] { SetCX1SlideShowCommands(&g_CX1SlideShowCommands); },
     [] { SetCX1SlideShowCommands(nullptr); }},
    {"curve editor", [] { SetCurveEditorHooks(&g_CurveEditorHooks); }, [] { SetCurveEditorHooks(nullptr); }},
};

// How many rows of kProgramSteps are installed now, and whether the main window is wired.
size_t g_InstalledSteps = 0;
bool g_MainWindowWired = false;

// The editors' 3D-model, shader and media dialogs are the main window's (made with it).
struct TEditorsOpenDialogs final : ICommandEditorsOpenDialogs {
  QPointer<TMainWindowOpenDialogs> Dialogs;
  bool Open3DModelFile(QString& Name) override { return Dialogs && Dialogs->Open3DModelFile(Name); }
  bool OpenShaderFile(QString& Name) override { return Dialogs && Dialogs->OpenShaderFile(Name); }
  bool OpenStreamingMediaFile(QString& Name) override { return Dialogs && Dialogs->OpenStreamingMediaFile(Name); }
};
TEditorsOpenDialogs g_EditorsOpenDialogs;

}  // namespace

std::span<const TWiringStep> ProgramWiringSteps() { return kProgramSteps; }

size_t InstallWiringSteps(std::span<const TWiringStep> Steps) {
  size_t done = 0;
  try {
    for (; done < Steps.size(); ++done)
      if (Steps[done].Install) Steps[done].Install();
  } catch (...) {
    RemoveWiringSteps(Steps, done);
    throw;
  }
  return done;
}

void RemoveWiringSteps(std::span<const TWiringStep> Steps, size_t Count) {
  for (size_t i = std::min(Count, Steps.size()); i-- > 0;)
    if (Steps[i].Remove) Steps[i].Remove();
}

void InstallProgramHooks() { g_InstalledSteps = InstallWiringSteps(kProgramSteps); }

// InstallMainWindowHooks also sets the theme's main-window hook (SetThemeMainWindowHook).
void WireMainWindow(TFormMehrspurEditor* Main) {
  InstallMainWindowHooks(Main);
  InstallMainWindowEditingHooks(Main);  // SetMainWindowHook, SetUndoManagerHooks, SetRotationStepMultiplier
  // Only the first instance makes a main window: one editor object per command class, and a
  // double click on any track's command opens the editor its class's row names.
  if (IsFirstApplicationInstance()) {
    MakeCommandEditors();
    RegisterDeviceCommandEditors();
  }
  Main->SetEditorDispatch(&CommandEditorFor);
  g_EditorsOpenDialogs.Dialogs = new TMainWindowOpenDialogs(Main);
  SetCommandEditorsOpenDialogs(&g_EditorsOpenDialogs);
  // The one filter dialog the load-object editor adds filters with.
  TForm_DododizeDLG_DSFilterConfigurator::CreateShared(static_cast<QWidget*>(Main));
  g_CurveEditorHooks.Main = Main;
  // The device tracks' menus wrap the main window's track menus; F9 to F12 reach them.
  InstallDeviceTrackMenus(
      Main, [Main](const QString& Name) { return Main->Action(Name); },
      [Main] { return Main->Projekte().AssignedMehrSpurControl(); });
  if (TDeviceTrackMenus* m = DeviceTrackMenus()) {
    // The standby keys stop the transport while they switch and put its status back.
    m->StopTransport = [] {
      TGlobalMediaManager* t = GlobalMediaManager.load();
      const TMediaStatus status = t != nullptr ? t->Status() : msStopped;
      if (status != msStopped) t->SetStatus(msStopped);
      return int32_t(status);
    };
    m->RestoreTransport = [](int32_t Status) {
      TGlobalMediaManager* t = GlobalMediaManager.load();
      if (t != nullptr && Status != int32_t(msStopped)) t->SetStatus(static_cast<TMediaStatus>(Status));
    };
  }
  TActionManager_Main& actions = Main->ActionManager_Main();
  const std::pair<const char*, std::function<void()>> deviceActions[] = {
      {"Action_Modes_PCOM_StandBy", [] { if (TDeviceTrackMenus* m = DeviceTrackMenus()) m->PCOM_ToggleStandby(false); }},
      {"Action_Modes_PCOM_StandbyZero", [] { if (TDeviceTrackMenus* m = DeviceTrackMenus()) m->PCOM_ToggleStandby(true); }},
      {"Action_Modes_PCOM_ScanAllDevs", [] { if (TDeviceTrackMenus* m = DeviceTrackMenus()) m->ScanDevices(-1); }},
      {"Action_Modes_PCOM_PCOMDevSettings", [] { if (TDeviceTrackMenus* m = DeviceTrackMenus()) m->CallDeviceSettings(-1); }},
  };
  for (const auto& [name, handler] : deviceActions)
    if (QAction* a = actions.Find(QString::fromLatin1(name))) {
      actions.SetHandler(a, handler);
      a->setEnabled(true);
    }
  g_MainWindowWired = true;
}

namespace {
// One curve list for the program's run: fade, lamp and flash commands take their curves from it.
std::unique_ptr<TGlobalCurveManager> g_CurveManager;

TFormCurveEditor* CreateCurveEditorWindow(TFormMehrspurEditor* Main) {
  if (!g_CurveManager) g_CurveManager = std::make_unique<TGlobalCurveManager>();
  SetSubTrackCurveManager(g_CurveManager.get());
  auto* form = new TFormCurveEditor(g_CurveManager.get(), static_cast<QWidget*>(Main));
  form->setWindowFlag(Qt::Window);
  form->FormCreate(form);
  // The curve list asks the window for sheets and questions while the window exists.
  SetCurveManagerHooks(form->CurveManagerHooks());
  QObject::connect(form, &QObject::destroyed, [] { SetCurveManagerHooks(nullptr); });
  LogEntry(QStringLiteral("Created ") + form->windowTitle(), true, false, QString());
  return form;
}
}  // namespace

void FreeProgramCurveManager() {
  SetCurveManagerHooks(nullptr);
  SetSubTrackCurveManager(nullptr);
  g_CurveManager.reset();
}

QList<QWidget*> CreateProgramToolWindows(TFormMehrspurEditor* Main) {
  auto* server = new TFormORVTCPIPServer(static_cast<QWidget*>(Main));
  LogEntry(QStringLiteral("Created ") + server->windowTitle(), true, false, QString());
  auto* web = new TFormORV_HTTP_Server(static_cast<QWidget*>(Main));
  LogEntry(QStringLiteral("Created ") + web->windowTitle(), true, false, QString());
  auto* osc = new TFormORV_OSC_Server(static_cast<QWidget*>(Main));
  LogEntry(QStringLiteral("Created ") + osc->windowTitle(), true, false, QString());
  auto* client = new TFormORVTCPIPClient(static_cast<QWidget*>(Main));
  LogEntry(QStringLiteral("Created ") + client->windowTitle(), true, false, QString());
  auto* pjlink = CreateDevicesToolWindows(static_cast<QWidget*>(Main));
  auto* adapters = new TFormORV_LAN_Adapter_Manager(static_cast<QWidget*>(Main));
  LogEntry(QStringLiteral("Created ") + adapters->windowTitle(), true, false, QString());
  SetRemoteToolWindows({server, client, web, osc, pjlink, adapters});
  auto* tools = new TFormORVToolsContainer(static_cast<QWidget*>(Main));
  auto* log = new TFormInfos(static_cast<QWidget*>(Main));
  tools->RegisterToolWindow(log);
  TFormWaveEditor* waveEditor = CreateWaveEditorWindow(Main);
  TFormCurveEditor* curveEditor = CreateCurveEditorWindow(Main);
  // After the curve editor; it installs itself as the wave editor's "Sync." partner.
  auto* mediaPlayer = CreateMediaPlayerWindow(static_cast<QWidget*>(Main));
  tools->RegisterToolWindow(mediaPlayer);
  Main->JoinIdleChain(tools);
  Main->JoinIdleChain(log);
  Main->JoinIdleChain(mediaPlayer);
  // The motion-capture window stays hidden: it is in no arrangement and runs its own idle timer.
  CreateCaptureServerToolWindow(static_cast<QWidget*>(Main))->hide();
  Main->JoinIdleChain(curveEditor);
  // The explorer and the control-track commander, made with the main window, join the arrangements.
  return {tools, server, client, web, osc, pjlink, adapters, waveEditor, curveEditor, log, mediaPlayer,
          CreateLANServerToolWindow(static_cast<QWidget*>(Main)), CreateLANClientToolWindow(static_cast<QWidget*>(Main)),
          Main->FormExplorer(), Main->FormComments()};
}

void RemoveProgramHooks() {
  // The main window is wired last, so it goes first.
  if (g_MainWindowWired) {
    g_CurveEditorHooks.Main = nullptr;
    SetCommandEditorsOpenDialogs(nullptr);
    g_EditorsOpenDialogs.Dialogs = nullptr;
    RemoveDeviceTrackMenus();
    RemoveMainWindowEditingHooks();
    RemoveMainWindowHooks();
  }
  g_MainWindowWired = false;
  RemoveWiringSteps(kProgramSteps, g_InstalledSteps);
  g_InstalledSteps = 0;
}

// Not hook slots and left empty in the program: TORVDialogWithTimeOut::SetShownHook (tests watch
// the message boxes they answer; the program shows them to the operator).
const QList<TSlotAtDefault>& SlotsLeftAtDefault() {
  // Each later subsystem takes its entries off as it installs them; the comment names the setter
  // it will call.
  static const QList<TSlotAtDefault> list = {
      {"ApplicationActiveHook", "main window"},  // SetApplicationActiveHook
      {"ColorToRGBValueHook", "renderer"},  // SetColorToRGBValueHook
      {"GMMClockFunc", "none: the program clock is the default"},
      {"GMM_ProcessPriority", "system queries"},  // SetGMMProcessPriorityHook
      {"GlobalSettingsExitHook", "main window"},  // SetGlobalSettingsExitHook
      {"MainLoopTransport", "transport"},  // SetMainLoopTransportHook
      {"NullSRVDescriptorHook", "renderer"},  // SetNullSRVDescriptorHook
      {"PlaceholderHandlerHook", "visual styles"},  // SetPlaceholderHandlerHook
      {"PrePumpHook", "main window (status-bar hint, installed while one is shown)"},
  };
  return list;
}

QStringList UnexpectedDefaultSlots() {
  QStringList out;
  for (const THookSlotState& s : HookSlotStates()) {
    if (s.Installed) continue;
    bool listed = false;
    for (const TSlotAtDefault& d : SlotsLeftAtDefault()) listed = listed || s.Name == d.Slot;
    if (!listed) out << QString::fromStdString(s.Name);
  }
  return out;
}

QStringList StaleListEntries() {
  const std::vector<THookSlotState> states = HookSlotStates();
  QStringList out;
  for (const TSlotAtDefault& d : SlotsLeftAtDefault()) {
    bool atDefault = false;
    for (const THookSlotState& s : states) atDefault = atDefault || (s.Name == d.Slot && !s.Installed);
    if (!atDefault) out << QString::fromLatin1(d.Slot);
  }
  return out;
}

void LogHookSlotCheck() {
  QStringList listed;
  for (const TSlotAtDefault& d : SlotsLeftAtDefault())
    listed << QString::fromLatin1(d.Slot) + QStringLiteral(" (") + QString::fromLatin1(d.Subsystem) + QLatin1Char(')');
  LogEntry(QStringLiteral("Hook slots left at their default: ") + listed.join(QStringLiteral(", ")), true, false,
           kLogTag);
  for (const QString& name : UnexpectedDefaultSlots())
    LogEntry(QStringLiteral("Hook slot not installed: ") + name, true, false, kLogTag);
  for (const QString& name : StaleListEntries())
    LogEntry(QStringLiteral("Hook slot listed at its default but installed or gone: ") + name, true, false, kLogTag);
}
