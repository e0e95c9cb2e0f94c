// The Screen page's performance, view and multihead sub-pages and the two boxes above them.
// These values are written by the apply; only the boxes marked pending ask for one.

#include "main_window/GlobalSettingsDLG.h"

#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "multihead/QMT_Multihead_Editor_Frame.h"
#include "main_window/SettingsDialog_Controls.h"

#include "core/Globale_Definitionen_Settings.h"
#include "visual/LumaVISO_Manager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using settingsdialog::Spin;

namespace {

// The video objects manager reads these at each use.
const QString kVideoSection = QStringLiteral("Global Settings");
// Both keys are used twice: the fill reads them with a fallback of 100, and the apply writes them.
// A changed key text would leave stored values behind and bring the fallback back.
const QString kVideoPreloadSleep = QStringLiteral("SleepTime_forVideoThread_PerFrame_InPreloadArea");
const QString kVideoSerializerSleep = QStringLiteral("SleepTime_VideoLoaderSerializer");

// The result can be null. Callers keep it in a local variable, so the null test and the later use
// see the same pointer even if the global one changes in between.
TLumaVISOManager* Visual() { return GlobalLumaVISOManager.load(); }

// The order is a contract: the fill selects the entry by the integer value of TThreadPriority, and
// the apply casts the index back. "Normal" is index 3 and is written as TThreadPriority(3), so
// inserting or sorting entries would shift the stored priorities.
QStringList PriorityNames() {
  return {QStringLiteral("Idle"),   QStringLiteral("Lowest"),  QStringLiteral("Lower"),       QStringLiteral("Normal"),
          QStringLiteral("Higher"), QStringLiteral("Highest"), QStringLiteral("TimeCritical")};
}

// The parent widget owns the box and the layout only places it, so the returned pointer must not
// be deleted by the caller. Without a hint the box gets no tooltip.
QCheckBox* Check(QWidget* Parent, QBoxLayout* Into, const char* Caption, const char* Hint = nullptr) {
  auto* c = new QCheckBox(QString::fromUtf8(Caption), Parent);
  if (Hint) c->setToolTip(QString::fromUtf8(Hint));
  Into->addWidget(c);
  return c;
}

// The field stands left of its caption, which is why the captions start with the unit, as in "ms
// fade time". The label carries the same tooltip as the field.
QSpinBox* SpinRow(QWidget* Parent, QBoxLayout* Into, const char* Caption, int Lo, int Hi, int Step = 1,
                  const char* Hint = nullptr) {
  auto* row = new QFormLayout;
  QSpinBox* s = Spin(Parent, Lo, Hi, Step);
  if (Hint) s->setToolTip(QString::fromUtf8(Hint));
  auto* label = new QLabel(QString::fromUtf8(Caption), Parent);
  label->setToolTip(s->toolTip());  // the offset labels take their fields' hints
  row->addRow(s, label);
  Into->addLayout(row);
  return s;
}

// Creates the button only. Each caller connects its own handler, since every group has its own
// defaults.
QPushButton* DefButton(QWidget* Parent, QBoxLayout* Into) {
  auto* b = new QPushButton(QStringLiteral("Def."), Parent);
  Into->addWidget(b);
  return b;
}

}  // namespace

// Creates the controls and keeps them in members, but loads no values. It has to run before
// FillScreenPages, which uses the boxes without testing them, and PageControl_LumaVISO must exist
// by then. The "Def." buttons change only the controls; the renderer and the manager see nothing
// until the values are written.
void TForm_GlobalSettingsDLG::BuildScreenPerformanceAndViewPages() {
  // ---- Performance
  auto* perf = new QWidget;
  perf->setObjectName(QStringLiteral("TabSheet_lumaVISO_Performance"));
  auto* pv = new QVBoxLayout(perf);
  auto* renderer = new QGroupBox(QStringLiteral("Renderer"), perf);
  auto* rv = new QVBoxLayout(renderer);
  CheckBox_RenderSleepTime_Always_ON = Check(renderer, rv, "Synchronize to refreshrate",
                                             "Sync rendering to refreshrate\r\n (will result in smoother playback on most machines)");
  // Only zero or negative offsets can be entered here, while the two offsets further down accept
  // both signs.
  SpinEdit_RenderSleepTime_Always = SpinRow(renderer, rv, "µs  offset", -900000, 0);
  CheckBox_WFG_WaitForGPU = Check(renderer, rv, "WFG Wait For GPU", "Wait for GPU finishing the frame");
  SpinEdit_RenderSleepTime_MaxWFG = SpinRow(renderer, rv, "µs   offset", -500000, 500000);
  CheckBox_SyncToRasterStatus = Check(renderer, rv, "Synchronize to vertical retrace", "Wait for Vertical Retrace\r\n (= manual VSYNC)");
  SpinEdit_SyncToRasterStatusOffset = SpinRow(renderer, rv, "lines   offset", -10000, 10000);
  // Asked once, so the caption of the multithreading box and the default set by the button rest on
  // the same number. The call is static and works without a manager.
  const int cores = TLumaVISOManager::NumCores();
  // The caption stays empty here because it depends on the core count: 1 gives the "Singlecore"
  // text, 8 gives "Multithreading  (8 cores found)".
  CheckBox_UseMultithreading = Check(renderer, rv, "");
  CheckBox_UseMultithreading->setText(cores <= 1 ? QStringLiteral("Multithreading  (Singlecore CPU found)")
                                                 : QStringLiteral("Multithreading  (%1 cores found)").arg(cores));
  SpinEdit_nCoresNOTtoUse = SpinRow(renderer, rv, "number of cores NOT to use", 0, 100);
  // The core count is captured by value, because the local variable is gone by the time the button
  // is clicked.
  connect(DefButton(renderer, rv), &QPushButton::clicked, this, [this, cores] {
    // Unlike the other defaults this one is no constant: the box goes back to what the renderer
    // holds at the moment. Without a manager it stays as it is.
    if (TLumaVISOManager* m = Visual()) CheckBox_RenderSleepTime_Always_ON->setChecked(m->Renderer()->FRenderSleepTime_Always_ON);
    SpinEdit_RenderSleepTime_Always->setValue(-1);
    CheckBox_WFG_WaitForGPU->setChecked(true);
    SpinEdit_RenderSleepTime_MaxWFG->setValue(-1);
    CheckBox_SyncToRasterStatus->setChecked(false);
    SpinEdit_SyncToRasterStatusOffset->setValue(0);
    // setChecked does not emit clicked, so the handler that enables this field does not run here
    // and the field has to be disabled by hand.
    SpinEdit_SyncToRasterStatusOffset->setEnabled(false);
    // A single core turns multithreading off by default, two or more turn it on.
    CheckBox_UseMultithreading->setChecked(cores > 1);
    SpinEdit_nCoresNOTtoUse->setValue(1);
  });
  pv->addWidget(renderer);

  auto* prio = new QGroupBox(QStringLiteral("Priorities"), perf);
  auto* prv = new QVBoxLayout(prio);
  auto* prf = new QFormLayout;
  ComboBox_RenderPriority = new QComboBox(prio);
  ComboBox_ObjectLoaderPriority = new QComboBox(prio);
  // Both lists get the same entries in the same order, so an index means the same priority in
  // either of them.
  for (QComboBox* c : {ComboBox_RenderPriority, ComboBox_ObjectLoaderPriority}) c->addItems(PriorityNames());
  prf->addRow(QStringLiteral("Renderer"), ComboBox_RenderPriority);
  prf->addRow(QStringLiteral("Object-loader"), ComboBox_ObjectLoaderPriority);
  prv->addLayout(prf);
  connect(DefButton(prio, prv), &QPushButton::clicked, this, [this] {
    // The enum value serves directly as the list index, which works only while PriorityNames
    // follows the order of the enum.
    ComboBox_RenderPriority->setCurrentIndex(tpHighest);
    ComboBox_ObjectLoaderPriority->setCurrentIndex(tpHigher);
  });
  pv->addWidget(prio);

  auto* stopped = new QGroupBox(QStringLiteral("FPS in Stopped -mode"), perf);
  auto* sv = new QVBoxLayout(stopped);
  SpinEdit_StoppedModeFPS = SpinRow(stopped, sv, "fps", -1, 20);
  connect(DefButton(stopped, sv), &QPushButton::clicked, this, [this] { SpinEdit_StoppedModeFPS->setValue(1); });
  pv->addWidget(stopped);

  auto* tex = new QGroupBox(QStringLiteral("Texture loader"), perf);
  auto* tv = new QVBoxLayout(tex);
  CheckBox_TransferTexture_EnterCS = Check(tex, tv, "Synchronize to renderer", "Take rendering critical section while transfering");
  SpinEdit_TransferTexture_BlockSize = SpinRow(tex, tv, "pixels block size", 16, 65535);
  // The lower limit of -1 is a value of its own, meaning that the transfer does not wait at all. 0
  // can be entered too, so the two must not be merged.
  SpinEdit_TransferTexture_WaitForIdleTime = SpinRow(tex, tv, "ms   waiting time for renderer-idle", -1, 10000, 1,
                                                     "Wait for renderer idle before starting transfer (-1 = don´t wait)");
  SpinEdit_TransferTexture_SleepAfterTransferTime = SpinRow(tex, tv, "ms   additional waiting time per block", -1, 100, 1,
                                                            "Sleeps after each single transfer (-1 = don´t sleep)");
  connect(DefButton(tex, tv), &QPushButton::clicked, this, [this] {
    CheckBox_TransferTexture_EnterCS->setChecked(true);
    SpinEdit_TransferTexture_BlockSize->setValue(1024);
    SpinEdit_TransferTexture_WaitForIdleTime->setValue(2);
    SpinEdit_TransferTexture_SleepAfterTransferTime->setValue(1);
  });
  pv->addWidget(tex);

  auto* video = new QGroupBox(QStringLiteral("Video loader"), perf);
  auto* vv = new QVBoxLayout(video);
  // The limits -1 and 1000 are repeated as clamps in FillScreenPages for both video fields. Change
  // them in both places, or stored values will be cut to the old range.
  SpinEdit_VideoSleepInPreloadArea = SpinRow(video, vv, "ms   sleep time per frame while in preload-area (video-thread)", -1, 1000);
  SpinEdit_VideoLoaderSerializerSleep = SpinRow(video, vv, "ms   sleep time after loading (=gap for serialized loading)", -1, 1000);
  connect(DefButton(video, vv), &QPushButton::clicked, this, [this] {
    // The same 100 is the fallback in FillScreenPages, so the button gives what a user without
    // stored values sees.
    SpinEdit_VideoSleepInPreloadArea->setValue(100);
    SpinEdit_VideoLoaderSerializerSleep->setValue(100);
  });
  pv->addWidget(video);
  pv->addStretch(1);
  // One handler serves three boxes, but it looks only at the retrace box: the offset field can be
  // edited only while that box is ticked. It listens to clicked, which setChecked does not emit,
  // so code that ticks the box must set the enabled state itself.
  for (QCheckBox* c : {CheckBox_WFG_WaitForGPU, CheckBox_SyncToRasterStatus, CheckBox_TransferTexture_EnterCS})
    connect(c, &QCheckBox::clicked, this,
            [this] { SpinEdit_SyncToRasterStatusOffset->setEnabled(CheckBox_SyncToRasterStatus->isChecked()); });
  // The tooltip belongs to the tab and not to the page, so the index returned by addTab is needed
  // for it.
  const int perfIndex = PageControl_LumaVISO->addTab(perf, QStringLiteral("Performance"));
  PageControl_LumaVISO->setTabToolTip(perfIndex, QStringLiteral("Adjust render-settings to optimize drawing-speed"));

  // ---- View
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("TabSheet_lumaVISO_View"));
  auto* wv = new QVBoxLayout(view);
  auto* misc = new QGroupBox(QStringLiteral("Miscellaneous settings"), view);
  auto* mv = new QVBoxLayout(misc);
  CheckBox_HideMouseInFullscreen = Check(misc, mv, "Hide mouse in fullscreen");
  CheckBox_Display_PlayStatus = Check(misc, mv, "Show state infos (PAUSED, STOPPED, volume...)");
  CheckBox_ShowMultiheadBorders = Check(misc, mv, "Show multihead border rectangles in windowed mode");
  CheckBox_ShowIDString = Check(misc, mv, "Show ID input string on screen", "Show 'ID: 0815' on the screen during input");
  CheckBox_DrawBackBufferRect = Check(misc, mv, "Show backbuffer rectangle for 3s after initialize");
  // Only a click by the user asks for an apply here. The signal clicked is not emitted by
  // setChecked, so filling the page does not mark the dialog as pending.
  for (QCheckBox* c : {CheckBox_ShowMultiheadBorders, CheckBox_ShowIDString})
    connect(c, &QCheckBox::clicked, this, [this] { Assigned_GlobalSettingsDLG->ForceNeedsSetData(); });
  // This button reaches beyond its own group: it also ticks CheckBox_VSync, which is not created
  // in this method and must exist before the button can be clicked.
  connect(DefButton(misc, mv), &QPushButton::clicked, this, [this] {
    for (QCheckBox* c : {CheckBox_HideMouseInFullscreen, CheckBox_Display_PlayStatus, CheckBox_ShowMultiheadBorders,
                         CheckBox_DrawBackBufferRect, CheckBox_VSync})
      c->setChecked(true);
    // The ID string is the one box in this group whose default is off, so it stays out of the
    // loop.
    CheckBox_ShowIDString->setChecked(false);
  });
  wv->addWidget(misc);
  auto* screen = new QGroupBox(QStringLiteral("Screen"), view);
  auto* scv = new QVBoxLayout(screen);
  CheckBox_StretchOutputToScreen = Check(screen, scv, "Stretch output to screen, ignoring aspectratio (No black borders)");
  CheckBox_KeepAspectRatio = Check(screen, scv, "Fit Screen to project aspectratio");
  connect(DefButton(screen, scv), &QPushButton::clicked, this, [this] {
    CheckBox_StretchOutputToScreen->setChecked(false);
    CheckBox_KeepAspectRatio->setChecked(true);
  });
  wv->addWidget(screen);
  auto* black = new QGroupBox(QStringLiteral("Black screen fade time (CTRL-B)"), view);
  auto* bv = new QVBoxLayout(black);
  SpinEdit_BlendOutDuration = SpinRow(black, bv, "ms (1..60000)", 1, 60000, 500);
  connect(DefButton(black, bv), &QPushButton::clicked, this, [this] { SpinEdit_BlendOutDuration->setValue(1000); });
  wv->addWidget(black);
  auto* freeze = new QGroupBox(QStringLiteral("Freeze screen settings (CTRL-F = manually toggle ON/OFF)"), view);
  auto* fv = new QVBoxLayout(freeze);
  SpinEdit_FreezeTimeOut = SpinRow(freeze, fv, "ms stand time", 0, 60000, 500);
  SpinEdit_FreezeFadeDuration = SpinRow(freeze, fv, "ms fade time", 0, 60000, 500);
  auto* modeRow = new QFormLayout;
  ComboBox_FreezeMode = new QComboBox(freeze);
  // The position in this list is the mode itself: FillScreenPages selects the entry by the integer
  // value of the manager's freeze mode. "Immediate" has to stay at index 1, and a new mode needs
  // the upper clamp of 2 raised there.
  ComboBox_FreezeMode->addItems({QStringLiteral("Wait while busy"), QStringLiteral("Immediate"), QStringLiteral("Manually")});
  modeRow->addRow(QStringLiteral("Mode"), ComboBox_FreezeMode);
  fv->addLayout(modeRow);
  CheckBox_FreezeEnabled = Check(freeze, fv, "Freeze on position-change commands");
  CheckBox_FreezeForMouseMove = Check(freeze, fv, "Freeze on mouse-moving locator in editor");
  connect(DefButton(freeze, fv), &QPushButton::clicked, this, [this] {
    SpinEdit_FreezeTimeOut->setValue(1000);
    SpinEdit_FreezeFadeDuration->setValue(1000);
    ComboBox_FreezeMode->setCurrentIndex(0);
    CheckBox_FreezeEnabled->setChecked(true);
    CheckBox_FreezeForMouseMove->setChecked(false);
  });
  wv->addWidget(freeze);
  wv->addStretch(1);
  PageControl_LumaVISO->addTab(view, QStringLiteral("View"));
}

// Loads the controls from the running manager and renderer. Without a renderer nothing is touched
// and the controls keep what they had. Every value goes in through setChecked, setValue or
// setCurrentIndex, so the handlers connected to clicked stay quiet and no apply is requested by
// opening the dialog.
void TForm_GlobalSettingsDLG::FillScreenPages() {
  TLumaVISOManager* m = Visual();
  TQMT_D3D_Renderer* r = m ? m->Renderer() : nullptr;
  if (!r) return;
  settingsdialog::TFlagScope guard(FFillingScreen);
  TGlobalSettingsDLG* h = Assigned_GlobalSettingsDLG;
  // The texture formats go to the dialog object and not into a control of these pages.
  // TextureFormatsKept is set after all five are copied, so it does not announce a partial set.
  h->TextureFormat_ARGB = r->FTextureFormat_ARGB;
  h->TextureFormat_RGB = r->FTextureFormat_RGB;
  h->TextureFormat_ARGB_Compressed = r->FTextureFormat_ARGB_Compressed;
  h->TextureFormat_RGB_Compressed = r->FTextureFormat_RGB_Compressed;
  h->TextureFormat_RenderTarget = r->FD3D12_TextureFormat_RenderTargetTexture.Wanted;
  h->TextureFormatsKept = true;
  CheckBox_lumaVISO_Enabled->setChecked(m->Enabled());
  CheckBox_lumaVISO_DebugMode->setChecked(r->FD3D12_EnableDebugLayer);
  // The argument is the inverse of the enabled state: a disabled manager passes true.
  DisplayLumaVISODevices(!m->Enabled());
  CheckBox_VSync->setChecked(m->FVSync);
  CheckBox_Triplebuffering->setChecked(r->FTriplebuffering);
  // Performance
  CheckBox_RenderSleepTime_Always_ON->setChecked(r->FRenderSleepTime_Always_ON);
  SpinEdit_RenderSleepTime_Always->setValue(r->FRenderSleepTime_Always);
  CheckBox_WFG_WaitForGPU->setChecked(r->WFG_WaitForGPU());
  // The clamp matches the limits of the field. A renderer value of 600000 is shown as 500000, and
  // the next apply then writes 500000 back.
  SpinEdit_RenderSleepTime_MaxWFG->setValue(std::clamp(r->FRenderSleepTime_MaxWFG, -500000, 500000));
  CheckBox_SyncToRasterStatus->setChecked(r->FSyncToRasterStatus);
  SpinEdit_SyncToRasterStatusOffset->setValue(r->FSyncToRasterStatusOffset);
  // Set here because setChecked above does not trigger the click handler. Otherwise the field
  // would keep the state of the previous fill.
  SpinEdit_SyncToRasterStatusOffset->setEnabled(r->FSyncToRasterStatus);
  CheckBox_UseMultithreading->setChecked(m->UseMultithreading());
  SpinEdit_nCoresNOTtoUse->setValue(m->UseMultithreading_nCoresNOTtoUse());
  // A priority outside the seven names selects no entry. The index is then -1, which the apply
  // recognises and skips.
  ComboBox_RenderPriority->setCurrentIndex(int(r->GetRenderPriority()));
  ComboBox_ObjectLoaderPriority->setCurrentIndex(int(r->GetObjectLoaderPriority()));
  SpinEdit_StoppedModeFPS->setValue(r->FStoppedModeFPS);
  CheckBox_TransferTexture_EnterCS->setChecked(r->FTransferTexture_EnterCriticalSection_Rendering);
  SpinEdit_TransferTexture_BlockSize->setValue(r->FTransferTexture_BlockSize);
  SpinEdit_TransferTexture_WaitForIdleTime->setValue(r->FTransferTexture_WaitForIdleTime);
  SpinEdit_TransferTexture_SleepAfterTransferTime->setValue(r->FTransferTexture_SleepAfterTransferTime);
  // A missing key gives 100. A stored value outside the range is pulled to the nearest limit, so
  // 5000 is shown as 1000 and -7 as -1.
  SpinEdit_VideoSleepInPreloadArea->setValue(
      std::clamp(GlobalSettings_ReadInteger(kVideoSection, kVideoPreloadSleep, 100), -1, 1000));
  SpinEdit_VideoLoaderSerializerSleep->setValue(
      std::clamp(GlobalSettings_ReadInteger(kVideoSection, kVideoSerializerSleep, 100), -1, 1000));
  // View
  CheckBox_HideMouseInFullscreen->setChecked(m->FHideMouseInFullscreen);
  CheckBox_Display_PlayStatus->setChecked(m->Display_PlayStatus());
  CheckBox_ShowMultiheadBorders->setChecked(r->FShowMultiheadBordersInWindowedMode);
  // The remote commands may be absent, and the box is then unticked. Otherwise the meaning is
  // inverted, because the setting says "hide" and the box says "show".
  ISettingsRemoteCommands* remote = SettingsRemoteCommands();
  CheckBox_ShowIDString->setChecked(remote && !remote->HideIDString());
  CheckBox_DrawBackBufferRect->setChecked(m->FDoDrawBackBufferRect_UntilTime);
  CheckBox_StretchOutputToScreen->setChecked(m->FStretchOutputToScreen);
  CheckBox_KeepAspectRatio->setChecked(m->FKeepAspectRatioInWindowMode);
  SpinEdit_BlendOutDuration->setValue(r->FBlendOutDurationDefault);
  SpinEdit_FreezeTimeOut->setValue(m->FGlobalFreezeScreenTimeOutMS);
  SpinEdit_FreezeFadeDuration->setValue(m->FGlobalFreezeScreenFadeDurationMS);
  // Keeps the index on one of the three entries: a mode value of 5 selects index 2, "Manually",
  // instead of leaving the list without a selection.
  ComboBox_FreezeMode->setCurrentIndex(std::clamp(int(m->FGlobalFreezeScreenMode), 0, 2));
  CheckBox_FreezeEnabled->setChecked(m->FGlobalFreezeScreenEnabled);
  CheckBox_FreezeForMouseMove->setChecked(m->FGlobalFreezeScreenEnabledForMouseMove);
  // Multihead: not while a LAN-group server drives the rendered preset.
  CheckBox_EnableMultihead->setChecked(r->GetUseMultiheadMode());
  // Each step may yield null. Without a preset manager or a rendered preset the server flag is
  // false and the page stays usable.
  TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView* presets = r->AdapterConfigurator();
  TQMT_MultiAdapterPresentationConfiguration_PresetView* rendered = presets ? presets->CurrentPreset_Rendered() : nullptr;
  const bool byServer = rendered && rendered->FORVLANServerMode;
  // Disabling the page locks every control on it at once, the editor included if it sits there.
  // The tab title set below tells the user why.
  TabSheet_lumaVISO_Multihead->setEnabled(!byServer);
  // The editor follows the renderer's own manager; opening is no edit.
  Frame_MultiheadEditor1->SetAssignedAdapterConfigurator(
      dynamic_cast<TQMT_MultiAdapterPresentationConfiguration_Preset_Manager*>(presets));
  Frame_MultiheadEditor1->SetUpdateToCurrentPresetOfAssignedConfigurator(true);
  // Has to stay behind the two calls above, so that a change flag raised while the editor is being
  // connected is cleared as well.
  Frame_MultiheadEditor1->SetChanged(false);
  // The page is looked up because its position is not fixed here. Both cases set the text, so the
  // notice disappears with the next fill once no server drives the preset.
  PageControl_LumaVISO->setTabText(PageControl_LumaVISO->indexOf(TabSheet_lumaVISO_Multihead),
                                   byServer ? QStringLiteral("Multihead (disabled by ORV-NET Server!)") : QStringLiteral("Multihead"));
}

// Copies the controls into the manager, the renderer and the global settings. Without a renderer
// it writes nothing, not even the two video sleep times. The freeze group, the black screen fade
// time and VSync are filled above but are not written by this method. Where a setter exists the
// value goes through it, so do not replace these calls by assignments.
void TForm_GlobalSettingsDLG::WriteScreenPages_AfterSystem() {
  TLumaVISOManager* m = Visual();
  TQMT_D3D_Renderer* r = m ? m->Renderer() : nullptr;
  if (!r) return;
  m->FDoDrawBackBufferRect_UntilTime = CheckBox_DrawBackBufferRect->isChecked();
  m->FStretchOutputToScreen = CheckBox_StretchOutputToScreen->isChecked();
  // Passes on the member assigned just before, so the manager and the renderer get the same value.
  // The order of the two lines matters.
  r->SetStretchOutput(m->FStretchOutputToScreen);
  m->FKeepAspectRatioInWindowMode = CheckBox_KeepAspectRatio->isChecked();
  r->FRenderSleepTime_Always_ON = CheckBox_RenderSleepTime_Always_ON->isChecked();
  r->FRenderSleepTime_Always = SpinEdit_RenderSleepTime_Always->value();
  r->SetWFG_WaitForGPU(CheckBox_WFG_WaitForGPU->isChecked());
  r->SetRenderSleepTime_MaxWFG(SpinEdit_RenderSleepTime_MaxWFG->value());
  // The frame-rate limit has no control here: a user's limit stays as it is.
  r->SetSyncToRasterStatus(CheckBox_SyncToRasterStatus->isChecked());
  // Written even while the retrace box is off. A disabled field still holds its value, so the
  // offset is kept for the next time the box is ticked.
  r->FSyncToRasterStatusOffset = SpinEdit_SyncToRasterStatusOffset->value();
  // With nothing selected the index is -1, and casting that would give no valid priority, so the
  // renderer keeps the one it has. Index 5, "Highest", becomes TThreadPriority(5).
  if (ComboBox_RenderPriority->currentIndex() >= 0) r->SetRenderPriority(TThreadPriority(ComboBox_RenderPriority->currentIndex()));
  if (ComboBox_ObjectLoaderPriority->currentIndex() >= 0)
    r->SetObjectLoaderPriority(TThreadPriority(ComboBox_ObjectLoaderPriority->currentIndex()));
  r->SetStoppedModeFPS(SpinEdit_StoppedModeFPS->value());
  m->SetUseMultithreading(CheckBox_UseMultithreading->isChecked());
  // The core number is written whether or not multithreading is on, so switching it off does not
  // lose the number.
  m->SetUseMultithreading_nCoresNOTtoUse(SpinEdit_nCoresNOTtoUse->value());
  r->FTransferTexture_EnterCriticalSection_Rendering = CheckBox_TransferTexture_EnterCS->isChecked();
  r->SetTransferTexture_BlockSize(SpinEdit_TransferTexture_BlockSize->value());
  r->FTransferTexture_WaitForIdleTime = SpinEdit_TransferTexture_WaitForIdleTime->value();
  r->FTransferTexture_SleepAfterTransferTime = SpinEdit_TransferTexture_SleepAfterTransferTime->value();
  GlobalSettings_WriteInteger(kVideoSection, kVideoSerializerSleep, SpinEdit_VideoLoaderSerializerSleep->value());
  GlobalSettings_WriteInteger(kVideoSection, kVideoPreloadSleep, SpinEdit_VideoSleepInPreloadArea->value());
  // Comes after the values above, so they are already in place when the manager is switched on or
  // off.
  m->SetEnabled(CheckBox_lumaVISO_Enabled->isChecked());
  r->SetD3D12_EnableDebugLayer(CheckBox_lumaVISO_DebugMode->isChecked());
}
