#include "app/Wiring.h"

#include "audio/Audio_Hooks.h"
#include "audio_tracks/AudioTracks_Hooks.h"
#include "audio/Waveplayer.h"
#include "core/Form_Info_LogFile.h"
#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/HookSlot.h"
#include "explorer/Explorer_Hooks.h"
#include "editors/Form_CurveEditor.h"
#include "main_window/AboutCaldrix2_DLG.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MainWindow_Hooks.h"
#include "main_window/MainWindow_OutputWindow.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Hooks.h"
#include "multihead/Multihead_Hooks.h"
#include "platform/Win32_Types.h"
#include "playback/Global_StartupManager.h"
#include "playback/Sys_Infos_Thread.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "remote/Form_ORVTCPIPServer.h"
#include "remote/Form_ORV_HTTP_Server.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/WebRemoteCommandsStore.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_Renderer_Hooks.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/objects/QMT_SurfaceFont.h"
#include "render/objects/QMT_TexImage.h"
#include "render/shaders/QMT_Shaders_Hooks.h"
#include "timeline/Control_SpurControl.h"
#include "timeline/MehrSpur_Component.h"
#include "timeline/Timeline_Hooks.h"
#include "ui/ORVDialogMessage.h"
#include "ui/UIFoundation_Hooks.h"
#include "visual/LumaVISO_PictureFiles.h"
#include "visual/Visual_EngineLinks.h"
#include "visual/Visual_Hooks.h"
#include "visual/Visual_RendererEnvironment.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"
#include "visual_tracks/VisualTracks_Hooks.h"

#include <QGuiApplication>

#include <cstdlib>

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

}  // namespace

void InstallProgramHooks() {
  InstallCoreHooks();
  InstallMainWindowSplashHooks();  // the core set-up shows the splash
  InstallProjectHooks();  // SetSearchPathProjectHook
  InstallUIFoundationHooks();
  InstallTimelineHooks();
  RegisterControlTrackClasses();
  InstallPlaybackHooks();
  InstallRenderHooks();
  SetRendererMessageBoxHook(&RendererMessageBox);
  SetRendererHaltHook(&RendererHaltWithLastLogLine);
  SetSysInfosRendererStatsHook(&g_RendererStats);
  InstallMediaTypesHooks(&ProgramMediaTypesHost());  // the graph builder stays at its default
  InstallShadersHooks();
  InstallAudioHooks();
  InstallAudioTracksHooks();
  InstallMultiheadHooks();
  InstallRenderObjectsHooks();
  InstallSurfaceFontHooks();
  InstallVisualHooks();
  // Output on, pause during an initialisation, recovery state, project loading, stop. Its
  // LAN-group slave state and presentation lock stay at the renderer's defaults until the LAN
  // group and the timeline answer them.
  SetRendererEnvironment(&VisualRendererEnvironment());
  InstallVisualTracksHooks();
  SetVisualTracksObjectDevices(&VisualEngineObjectDevices());  // the commands build on the engine
  CreateGlobalImageDateiManager();
  SetVisualTracksPictureFiles(&VisualEnginePictureFiles());
  SetLoadObjectBaseTechnique(&VisualEngineGraphicsBaseTechnique);
  InstallExplorerHooks();
  InstallMainWindowProjectHooks();
  InstallMainWindowOutputHooks();
  SetRendererShaderFileMissingHook(&AskForMissingBaseEffectFile);
  SetSystemMasterVolumeHook(&g_MasterVolume);
  InstallRemoteHooks();
  SetVisualTracksWebCommands(&WebRemoteCommandsStore());  // interactivity limits reach the web remote
}

// InstallMainWindowHooks also sets the theme's main-window hook (SetThemeMainWindowHook).
void WireMainWindow(TFormMehrspurEditor* Main) {
  InstallMainWindowHooks(Main);
  InstallMainWindowEditingHooks(Main);  // SetMainWindowHook, SetUndoManagerHooks, SetRotationStepMultiplier
}

QList<QWidget*> CreateProgramToolWindows(TFormMehrspurEditor* Main) {
  auto* server = new TFormORVTCPIPServer(static_cast<QWidget*>(Main));
  LogEntry(QStringLiteral("Created ") + server->windowTitle(), true, false, QString());
  auto* web = new TFormORV_HTTP_Server(static_cast<QWidget*>(Main));
  LogEntry(QStringLiteral("Created ") + web->windowTitle(), true, false, QString());
  SetRemoteToolWindows({server, web});
  return {server, web};
}

void RemoveProgramHooks() {
  // Nothing installs the curve editor's hooks yet; naming the setter links its slot into every
  // program, so the slot list is the same in every build.
  SetCurveEditorHooks(nullptr);
  SetVisualTracksWebCommands(nullptr);
  RemoveRemoteHooks();
  SetSystemMasterVolumeHook(nullptr);
  SetRendererShaderFileMissingHook(nullptr);
  RemoveMainWindowOutputHooks();
  RemoveMainWindowProjectHooks();
  RemoveExplorerHooks();
  RemoveMainWindowEditingHooks();
  RemoveMainWindowHooks();
  SetLoadObjectBaseTechnique(nullptr);
  SetVisualTracksPictureFiles(nullptr);
  FreeGlobalImageDateiManager();
  SetVisualTracksObjectDevices(nullptr);
  RemoveVisualTracksHooks();
  SetRendererEnvironment(nullptr);
  RemoveVisualHooks();
  RemoveRenderObjectsHooks();
  QMT_Bitmap_Finalization();
  RemoveMultiheadHooks();
  RemoveAudioTracksHooks();
  RemoveAudioHooks();
  RemoveShadersHooks();
  RemoveMediaTypesHooks();
  SetSysInfosRendererStatsHook(nullptr);
  SetRendererHaltHook(nullptr);
  SetRendererMessageBoxHook(nullptr);
  RemoveRenderHooks();
  RemovePlaybackHooks();
  RemoveTimelineHooks();
  RemoveUIFoundationHooks();
  RemoveProjectHooks();
  RemoveMainWindowSplashHooks();
  RemoveCoreHooks();
}

// Not hook slots and left empty in the program: TORVDialogWithTimeOut::SetShownHook (tests watch
// the message boxes they answer; the program shows them to the operator).
const QList<TSlotAtDefault>& SlotsLeftAtDefault() {
  // Each later subsystem takes its entries off as it installs them; the comment names the setter
  // it will call.
  static const QList<TSlotAtDefault> list = {
      {"ApplicationActiveHook", "main window"},  // SetApplicationActiveHook
      {"ColorToRGBValueHook", "renderer"},  // SetColorToRGBValueHook
      {"CurveEditorHooks", "main window (tool-window lock, curve-track repaint, missing-file dialog)"},  // SetCurveEditorHooks
      {"CurveManagerHooks", "curve editor (installed while its window is open)"},
      {"GMMClockFunc", "none: the program clock is the default"},
      {"GMM_DriveInfo", "system queries"},  // SetGMMDriveInfoHook
      {"GMM_LANGroup", "LAN group"},  // SetGMMLANGroupHook
      {"GMM_MediaObjects", "media"},  // SetGMMMediaObjectsHook
      {"GMM_ProcessPriority", "system queries"},  // SetGMMProcessPriorityHook
      {"GMM_VideoObjectsManager", "media"},  // SetGMMVideoObjectsManagerHook
      {"GlobalSettingsExitHook", "main window"},  // SetGlobalSettingsExitHook
      {"ImageObjectVideoPlayers", "video objects (players of the image objects' textures)"},  // SetImageObjectVideoPlayers
      {"InitNewSubTrackCommand", "control track"},  // SetInitNewSubTrackCommandHook
      {"InteractivityLANGroup", "LAN group"},  // SetInteractivityLANGroup
      {"LANGroupHook", "LAN group"},  // SetLANGroupHook
      {"MainLoopTransport", "transport"},  // SetMainLoopTransportHook
      {"MediaRenderGraphBuilder", "media commands"},  // InstallMediaTypesHooks
      {"MenuItemPainterHook", "visual styles"},  // SetMenuItemPainterHook
      {"NullSRVDescriptorHook", "renderer"},  // SetNullSRVDescriptorHook
      {"PictureRebuildHook", "main window (the main loop's picture queue)"},  // SetPictureRebuildHook
      {"PlaceholderHandlerHook", "visual styles"},  // SetPlaceholderHandlerHook
      {"PrePumpHook", "main window (status-bar hint, installed while one is shown)"},
      {"RemoteLivePlayers", "video objects (live players)"},
      {"SearchPathLANGroupHook", "LAN group"},  // SetSearchPathLANGroupHook
      {"ThemeTransportHook", "transport"},  // SetThemeTransportHook
      {"VisualVideoObjects", "video objects"},  // SetVisualVideoObjects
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
