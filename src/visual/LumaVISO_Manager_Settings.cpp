// The visual engine's standard settings and its section "LumaVISO_Manager" of the global
// settings file. One key table drives reading and writing; each key goes to its target (a
// manager field or the renderer, which clamps what it stores) right after it is read.
#include "visual/LumaVISO_Manager.h"

#include "core/Globale_Definitionen_Settings.h"
#include "render/core/QMT_D3D_Renderer_MultiheadViews.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"

#include <algorithm>

#include <functional>

namespace {

const QString kSection = QStringLiteral("LumaVISO_Manager");

enum TKeyKind { kBool, kInt, kFloat };

// One setting of the table. Get and Set carry bool, int and float values alike as double: a bool
// becomes 1 or 0, and a double holds each 32-bit integer exactly, so nothing is lost on the way.
struct TKey {
  QString Name;
  TKeyKind Kind;
  int32_t Group;   // 1: always read; 2: from version 440
  bool Standard;   // set back by the standard settings below version 513
  bool HasDefault;  // else the current value is the default
  double Default;
  std::function<double()> Get;
  std::function<void(double)> Set;
};

// The order has to match the float sequence that Floats() exposes, since the table pairs names and
// values by position alone. A name inserted in the middle would move the settings behind it to the
// wrong colour values.
const char* const kColourMembers[23] = {
    "Brightness_Master",   "Brightness_R",         "Brightness_G",         "Brightness_B",
    "Contrast_Master",     "Contrast_R",           "Contrast_G",           "Contrast_B",
    "ContrastKnee_Master", "ContrastKnee_R",       "ContrastKnee_G",       "ContrastKnee_B",
    "Invertion_Master",    "Invertion_R",          "Invertion_G",          "Invertion_B",
    "GammaCorrectionFactor_Master", "GammaCorrectionFactor_R", "GammaCorrectionFactor_G",
    "GammaCorrectionFactor_B", "SoftedgeColorCorrection_GB_EffectFactor",
    "SoftedgeColorCorrection_GR_EffectFactor", "SoftedgeColorCorrection_RB_EffectFactor"};

// Builds the table anew for each reading or writing. The accessors refer to the manager and its
// renderer directly, so the table must not outlive them. Order matters as well: ReadKey calls the
// setters in the order in which the keys stand here.
std::vector<TKey> Keys(TLumaVISOManager& M) {
  TQMT_D3D_Renderer& R = *M.Renderer();
  std::vector<TKey> k;
  // The three helpers' common rule is that an empty Def marks a key without a fixed default. The
  // typed accessors are captured by value in the wrappers, because the parameters are gone once
  // the helper returns.
  auto b = [&](const char* Name, int32_t Group, bool S, std::optional<bool> Def, std::function<bool()> Get,
               std::function<void(bool)> Set) {
    k.push_back({QLatin1String(Name), kBool, Group, S, Def.has_value(), Def.value_or(false) ? 1.0 : 0.0,
                 [Get] { return Get() ? 1.0 : 0.0; }, [Set](double v) { Set(v != 0); }});
  };
  auto i = [&](const char* Name, int32_t Group, bool S, std::optional<int32_t> Def, std::function<int32_t()> Get,
               std::function<void(int32_t)> Set) {
    k.push_back({QLatin1String(Name), kInt, Group, S, Def.has_value(), double(Def.value_or(0)),
                 [Get] { return double(Get()); }, [Set](double v) { Set(int32_t(v)); }});
  };
  // Stands for "no fixed default": if the key is missing from the settings, ReadKey offers the
  // target's present value, which is then passed through the setter once more.
  const std::nullopt_t cur = std::nullopt;
  i("DXGI_AdapterIndex_Device", 1, false, cur, [&] { return R.FDXGI_AdapterIndex_Device; },
    [&](int32_t v) { R.SetDXGI_AdapterIndex_Device(v); });
  b("UseMultithreading", 1, true, true, [&] { return M.UseMultithreading(); }, [&](bool v) { M.SetUseMultithreading(v); });
  // The manager's setter limits the number to 0 up to the core count and passes the result on to
  // the worker pool if there is one.
  i("UseMultithreading_nCoresNOTtoUse", 1, true, 1, [&] { return M.UseMultithreading_nCoresNOTtoUse(); },
    [&](int32_t v) { M.SetUseMultithreading_nCoresNOTtoUse(v); });
  b("HideMouseInFullscreen", 1, true, cur, [&] { return M.FHideMouseInFullscreen; }, [&](bool v) { M.FHideMouseInFullscreen = v; });
  // The field is unsigned while the settings hold a signed integer, hence the casts in both
  // directions.
  i("MouseHidingDelay", 1, true, cur, [&] { return int32_t(M.FMouseHidingDelay); },
    [&](int32_t v) { M.FMouseHidingDelay = uint32_t(v); });
  // The value lives in two places. The renderer is switched and the manager's copy follows; the
  // copy is the one that gets written back.
  b("VSync", 1, true, cur, [&] { return M.FVSync; }, [&](bool v) {
    R.SetVSync(v);
    M.FVSync = v;
  });
  b("SyncToRasterStatus", 1, true, cur, [&] { return R.FSyncToRasterStatus; }, [&](bool v) { R.SetSyncToRasterStatus(v); });
  i("SyncToRasterStatusOffset", 1, true, cur, [&] { return R.FSyncToRasterStatusOffset.load(); },
    [&](int32_t v) { R.FSyncToRasterStatusOffset = v; });
  b("Display_PlayStatus", 1, true, cur, [&] { return M.Display_PlayStatus(); }, [&](bool v) { M.SetDisplay_PlayStatus(v); });
  // At least 1 is stored: a setting of 0 or -5 becomes 1, and a missing key gives 8160.
  i("MaxImageWidth", 1, false, 8160, [&] { return M.MaxPictureWidth; }, [&](int32_t v) { M.MaxPictureWidth = std::max(v, 1); });
  i("MaxImageHeight", 1, false, 8160, [&] { return M.MaxPictureHeight; }, [&](int32_t v) { M.MaxPictureHeight = std::max(v, 1); });
  b("NewImageCOMPRESSED", 1, true, false, [&] { return M.FNewImageCOMPRESSED; }, [&](bool v) { M.FNewImageCOMPRESSED = v; });
  i("DEF_ImageTextureSize", 1, true, 0, [&] { return M.FDEF_ImageTextureSize_Index; },
    [&](int32_t v) { M.FDEF_ImageTextureSize_Index = v; });
  b("DEF_RendertargetSize_OfBackbuffer", 1, true, true, [&] { return M.FDEF_RendertargetSize_OfBackbuffer; },
    [&](bool v) { M.FDEF_RendertargetSize_OfBackbuffer = v; });
  i("DEF_RendertargetSize_Width", 1, true, 1920, [&] { return M.FDEF_RendertargetSize_Width; },
    [&](int32_t v) { M.FDEF_RendertargetSize_Width = v; });
  i("DEF_RendertargetSize_Height", 1, true, 1080, [&] { return M.FDEF_RendertargetSize_Height; },
    [&](int32_t v) { M.FDEF_RendertargetSize_Height = v; });
  i("FullscreenBrightness", 1, false, 255, [&] { return R.FBrightness_FullScreen; },
    [&](int32_t v) { R.SetBrightness_FullScreen(v); });
  b("KeepAspectRatioInWindowMode", 1, true, true, [&] { return M.FKeepAspectRatioInWindowMode; },
    [&](bool v) { M.FKeepAspectRatioInWindowMode = v; });
  // The manager keeps the choice and the renderer applies it, so both have to be set together, as
  // SetDododizeSettings also does.
  b("StretchOutputToScreen", 1, true, false, [&] { return M.FStretchOutputToScreen; }, [&](bool v) {
    M.FStretchOutputToScreen = v;
    R.SetStretchOutput(v);
  });
  // Reading goes through the renderer's getter but writing sets the field directly, so no setter
  // runs when this key is loaded.
  b("WindowedMultihead", 1, false, true, [&] { return R.GetWindowedMultihead(); }, [&](bool v) { R.FWindowedMultihead = v; });
  i("SoftedgeCorrectionOffsetCenterBrightness", 1, false, 0, [&] { return R.GetSoftedgeCorrectionOffsetCenterBrightness(); },
    [&](int32_t v) { R.SetSoftedgeCorrectionOffsetCenterBrightness(v); });
  b("NoBordersIfMaximized", 1, false, true, [&] { return R.FNoMultiheadBordersIfMaximized; },
    [&](bool v) { R.FNoMultiheadBordersIfMaximized = v; });
  b("NoBordersIfWindowed", 1, false, false, [&] { return M.FNoBordersIfWindowed; }, [&](bool v) { M.FNoBordersIfWindowed = v; });
  b("DoDrawBackBufferRect_UntilTime", 1, false, true, [&] { return M.FDoDrawBackBufferRect_UntilTime; },
    [&](bool v) { M.FDoDrawBackBufferRect_UntilTime = v; });
  b("ShowMultiheadBordersInWindowedMode", 1, false, cur, [&] { return R.FShowMultiheadBordersInWindowedMode; },
    [&](bool v) { R.FShowMultiheadBordersInWindowedMode = v; });
  i("BlendOutDurationDefault", 1, false, cur, [&] { return R.FBlendOutDurationDefault; },
    [&](int32_t v) { R.SetBlendOutDurationDefault(v); });
  b("TripleBuffering", 1, true, cur, [&] { return R.FTriplebuffering; }, [&](bool v) { R.SetTriplebuffering(v); });
  i("StoppedModeFPS", 1, true, 1, [&] { return R.FStoppedModeFPS.load(); }, [&](int32_t v) { R.SetStoppedModeFPS(v); });
  b("GlobalFreezeScreenEnabled", 1, false, true, [&] { return M.FGlobalFreezeScreenEnabled; },
    [&](bool v) { M.FGlobalFreezeScreenEnabled = v; });
  b("GlobalFreezeScreenEnabledForMouseMove", 1, false, false, [&] { return M.FGlobalFreezeScreenEnabledForMouseMove; },
    [&](bool v) { M.FGlobalFreezeScreenEnabledForMouseMove = v; });
  i("GlobalFreezeScreenMode", 1, false, rfmWaitUntilLoaded, [&] { return int32_t(M.FGlobalFreezeScreenMode); },
    [&](int32_t v) {
      // Only 0, 1 and 2 are taken over as a mode. A stored 7 or -1 falls back to waiting until
      // loaded, so no invalid enum value reaches the freeze code.
      M.FGlobalFreezeScreenMode = v >= 0 && v <= 2 ? TQMT_RendererFreezeScreenMode(v) : rfmWaitUntilLoaded;
    });
  i("GlobalFreezeScreenTimeOutMS", 1, false, 1000, [&] { return M.FGlobalFreezeScreenTimeOutMS; },
    [&](int32_t v) { M.FGlobalFreezeScreenTimeOutMS = v; });
  i("GlobalFreezeScreenFadeDurationMS", 1, false, 1000, [&] { return M.FGlobalFreezeScreenFadeDurationMS; },
    [&](int32_t v) { M.FGlobalFreezeScreenFadeDurationMS = v; });
  i("ColormanagementShaderStatus_CalculationMode", 1, true, cur,
    [&] { return int32_t(M.FColormanagementShaderStatus.CalculationMode); },
    [&](int32_t v) { M.FColormanagementShaderStatus.CalculationMode = TQMT_ColormanagementShaderStatus_CalculationMode(v); });
  // Here m is captured by value, since each accessor needs its own index after the loop has ended.
  // Example: m = 4 joins the key "ColormanagementShaderStatus_Contrast_Master" with the fifth
  // float. These keys have no fixed default, so a missing one keeps the current colour value.
  for (int32_t m = 0; m < 23; ++m)
    k.push_back({QStringLiteral("ColormanagementShaderStatus_") + QLatin1String(kColourMembers[m]), kFloat, 1, true,
                 false, 0, [&M, m] { return double(M.FColormanagementShaderStatus.Floats()[m]); },
                 [&M, m](double v) { M.FColormanagementShaderStatus.Floats()[m] = float(v); }});

  // The number is limited to the range from tpIdle to tpTimeCritical before the cast, so a stray
  // setting ends at the nearest priority and not at a value outside the enum. The loader priority
  // below follows the same rule.
  i("RenderPriority", 2, true, cur, [&] { return int32_t(R.GetRenderPriority()); },
    [&](int32_t v) { R.SetRenderPriority(TThreadPriority(std::clamp(v, int32_t(tpIdle), int32_t(tpTimeCritical)))); });
  i("ObjectLoaderPriority", 2, true, cur, [&] { return int32_t(R.GetObjectLoaderPriority()); },
    [&](int32_t v) { R.SetObjectLoaderPriority(TThreadPriority(std::clamp(v, int32_t(tpIdle), int32_t(tpTimeCritical)))); });
  i("RenderSleepTime_MaxWFG", 2, true, -1, [&] { return R.FRenderSleepTime_MaxWFG; },
    [&](int32_t v) { R.SetRenderSleepTime_MaxWFG(v); });
  b("WFG_WaitForGPU", 2, true, true, [&] { return R.WFG_WaitForGPU(); }, [&](bool v) { R.SetWFG_WaitForGPU(v); });
  b("RenderSleepTime_Always_ON", 2, true, true, [&] { return R.FRenderSleepTime_Always_ON.load(); },
    [&](bool v) { R.FRenderSleepTime_Always_ON = v; });
  i("RenderSleepTime_Always", 2, true, -1, [&] { return R.FRenderSleepTime_Always.load(); },
    [&](int32_t v) { R.FRenderSleepTime_Always = v; });
  i("TransferTexture_BlockSize", 2, true, 1024, [&] { return R.FTransferTexture_BlockSize; },
    [&](int32_t v) { R.SetTransferTexture_BlockSize(v); });
  b("TransferTexture_EnterCriticalSection_Rendering", 2, true, true,
    [&] { return R.FTransferTexture_EnterCriticalSection_Rendering.load(); },
    [&](bool v) { R.FTransferTexture_EnterCriticalSection_Rendering = v; });
  i("TransferTexture_WaitForIdleTime", 2, true, 2, [&] { return R.FTransferTexture_WaitForIdleTime.load(); },
    [&](int32_t v) { R.FTransferTexture_WaitForIdleTime = v; });
  i("TransferTexture_SleepAfterTransferTime", 2, true, 1, [&] { return R.FTransferTexture_SleepAfterTransferTime.load(); },
    [&](int32_t v) { R.FTransferTexture_SleepAfterTransferTime = v; });
  b("UseMultihead", 2, false, cur, [&] { return R.GetUseMultiheadMode(); }, [&](bool v) { R.SetUseMultiheadMode(v); });
  b("RenderFPS_LimitEnabled", 2, false, false, [&] { return R.FRenderFPSLimitEnabled; },
    [&](bool v) { R.SetRenderFPS_LimitEnabled(v); });
  i("RenderFPS_Limit", 2, false, 30, [&] { return R.FRenderFPS_Limit; }, [&](int32_t v) { R.SetRenderFPS_Limit(v); });
  b("UseQueryEvent", 2, false, true, [&] { return R.FUseQueryEvent; }, [&](bool v) { R.FUseQueryEvent = v; });
  // The screen warp through the renderer's warp view (its name is read and written below).
  if (auto* warps = dynamic_cast<IQMT_RendererWarpManager*>(R.FWarpManager))
    b("GlobalWarp_Enabled", 2, false, false, [warps] { return warps->GlobalWarpEnabled(); },
      [warps](bool v) { warps->SetGlobalWarpEnabled(v); });
  // The warp switch is in the table only when the renderer's warp manager offers the expected
  // interface; otherwise the key is neither read nor written.
  return k;
}

void ReadKey(const TKey& K) {
  // Example: a missing "MaxImageWidth" yields its fixed 8160, while a missing "VSync" yields
  // whatever the manager holds at this moment.
  const double def = K.HasDefault ? K.Default : K.Get();
  switch (K.Kind) {
    // The setter runs whether or not the key exists, so its side effects and limits apply to
    // defaults too.
    case kBool: K.Set(GlobalSettings_ReadBool(kSection, K.Name, def != 0) ? 1 : 0); break;
    case kInt: K.Set(GlobalSettings_ReadInteger(kSection, K.Name, int32_t(def))); break;
    case kFloat: K.Set(GlobalSettings_ReadFloat(kSection, K.Name, def)); break;
  }
}

void WriteKey(const TKey& K) {
  // What is written is the value the target holds now. A setting that was limited while being read
  // is therefore stored in its limited form.
  const double v = K.Get();
  switch (K.Kind) {
    case kBool: GlobalSettings_WriteBool(kSection, K.Name, v != 0); break;
    case kInt: GlobalSettings_WriteInteger(kSection, K.Name, int32_t(v)); break;
    case kFloat: GlobalSettings_WriteFloat(kSection, K.Name, v); break;
  }
}

}  // namespace

// Puts a fixed set of values in place without touching the settings file. Freeze screen, full
// screen brightness, multihead and frame limit settings are not part of it and keep their values.
void TLumaVISOManager::SetDododizeSettings() {
  TQMT_D3D_Renderer& R = *FRenderer;
  FHideMouseInFullscreen = true;
  FMouseHidingDelay = 2000;
  // The renderer and the manager's copy are set as a pair, because the copy is what
  // WriteGlobalSettings stores.
  R.SetVSync(true);
  FVSync = true;
  FDisplay_PlayStatus = true;
  R.SetRenderPriority(tpHighest);
  R.SetObjectLoaderPriority(tpHigher);
  R.SetSyncToRasterStatus(false);
  R.FSyncToRasterStatusOffset = 0;
  R.SetWFG_WaitForGPU(true);
  R.SetRenderSleepTime_MaxWFG(-1);
  R.FRenderSleepTime_Always_ON = true;
  R.FRenderSleepTime_Always = -1;
  // With a single core multithreading is turned off, as no second core could take the work.
  SetUseMultithreading(NumCores() > 1);
  // One core is left free: with 8 cores the pool is asked to use 7 workers, or fewer if it has
  // fewer threads.
  SetUseMultithreading_nCoresNOTtoUse(1);
  // Replaces the whole colour state at once, the calculation mode and the 23 floats alike.
  FColormanagementShaderStatus = Default_ColormanagementShaderStatus;
  R.SetTransferTexture_BlockSize(1024);
  R.FTransferTexture_EnterCriticalSection_Rendering = true;
  R.FTransferTexture_WaitForIdleTime = 2;
  R.FTransferTexture_SleepAfterTransferTime = 1;
  R.SetStoppedModeFPS(1);
  const float monitor = R.GetAspectRatio_Monitor();
  // A monitor ratio of 0 or less counts as unknown and is replaced by 16:9. The world ratio is
  // then read back from the renderer's field, so it follows what the renderer really stored for
  // the screen.
  R.SetAspectRatio_Screen(monitor > 0 ? monitor : 1.7777778f);
  R.SetAspectRatio_World(float(R.FAspectRatio_Screen));
  R.SetAutoCalcAspectRatio(false);
  R.SetTriplebuffering(true);
  FNewImageCOMPRESSED = false;
  FDEF_ImageTextureSize_Index = 0;
  FDEF_RendertargetSize_Width = 1920;
  FDEF_RendertargetSize_Height = 1080;
  FDEF_RendertargetSize_OfBackbuffer = true;
  FKeepAspectRatioInWindowMode = true;
  FStretchOutputToScreen = false;
  R.SetStretchOutput(false);
}

// Version decides how much of the section counts. With 400 only the first group is read, and with
// 450 both groups; in both cases the standard values then replace part of it. From 513 on, the
// values read stay as they are. The settings lock is held throughout, so the section is read as
// one piece.
void TLumaVISOManager::ReadGlobalSettings(int32_t Version) {
  std::lock_guard lock(GlobalSettingsLock());
  const std::vector<TKey> keys = Keys(*this);
  for (const TKey& k : keys)
    if (k.Group == 1) ReadKey(k);
  if (TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView* presets = FRenderer->AdapterConfigurator()) {
    // The count is limited to 0 to 100, which also bounds the loop below when the stored number is
    // absurd.
    const int32_t count = std::clamp(GlobalSettings_ReadInteger(kSection, QStringLiteral("HeadsToShowCount"), 0), 0, 100);
    presets->SetCurrentHeadsToShowCount(count);
    // The loop asks for the count the configurator now holds instead of the one just read. A head
    // without a stored entry shows its own number: head 2 defaults to 2.
    for (int32_t n = 0; n < presets->CurrentHeadsToShowCount(); ++n)
      presets->SetCurrentHeadToShow(n, GlobalSettings_ReadInteger(kSection, QStringLiteral("HeadToShow_") + QString::number(n), n));
  }
  // A fixed value, not taken from the settings.
  FFullscreenPopupMenu_NumLinesToBreak = 35;
  if (Version >= 440)
    for (const TKey& k : keys)
      if (k.Group == 2) ReadKey(k);
  if (auto* warps = dynamic_cast<IQMT_RendererWarpManager*>(FRenderer->FWarpManager); warps && Version >= 440)
    warps->SetGlobalWarpName(
        GlobalSettings_ReadString(kSection, QStringLiteral("GlobalWarp_Name"), warps->GlobalWarpName()));
  // This has to come last. Run earlier, the standard values would be overwritten again by the old
  // settings read above.
  if (Version < 513) SetDododizeSettings();
}

// Writes both key groups whatever version was read. The additional entries after the loop lie
// outside the key table, and ReadGlobalSettings does not load the output state, full screen mode,
// depth format or antialiasing choice among them.
void TLumaVISOManager::WriteGlobalSettings() {
  std::lock_guard lock(GlobalSettingsLock());
  for (const TKey& k : Keys(*this)) WriteKey(k);
  GlobalSettings_WriteBool(kSection, QStringLiteral("Enabled"), FSettings.Enabled);
  GlobalSettings_WriteBool(kSection, QStringLiteral("Fullscreen"), FFullScreen);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("FullscreenMode_Index"), FRenderer->FFullscreenMode_Index);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("ZBuffer_Format"), int32_t(FRenderer->FZBufferFormat_Wanted));
  GlobalSettings_WriteInteger(kSection, QStringLiteral("AntialiasingMode_Wanted"), FRenderer->FAntialiasingMode_Wanted);
  if (TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView* presets = FRenderer->AdapterConfigurator()) {
    // The stored count and the number of head entries come from this one reading, so they agree.
    // Entries left over from a larger earlier count are not removed here, but reading stops at the
    // count.
    const int32_t count = presets->CurrentHeadsToShowCount();
    GlobalSettings_WriteInteger(kSection, QStringLiteral("HeadsToShowCount"), count);
    for (int32_t n = 0; n < count; ++n)
      GlobalSettings_WriteInteger(kSection, QStringLiteral("HeadToShow_") + QString::number(n), presets->GetCurrentHeadToShow(n));
  }
  if (auto* warps = dynamic_cast<IQMT_RendererWarpManager*>(FRenderer->FWarpManager))
    GlobalSettings_WriteString(kSection, QStringLiteral("GlobalWarp_Name"), warps->GlobalWarpName());
}

// The flag itself lives in the renderer, so there is no second copy to keep in step.
bool TLumaVISOManager::UseMultithreading() const { return FRenderer->FUseMultithreading; }
void TLumaVISOManager::SetUseMultithreading(bool Value) { FRenderer->FUseMultithreading = Value; }

// Example with 8 cores: 10 is limited to 8, which leaves 0 workers in use, and the pool then runs
// its work on the caller. With 0 the pool is asked for 8 and limits that to the threads it has.
void TLumaVISOManager::SetUseMultithreading_nCoresNOTtoUse(int32_t Value) {
  Value = std::clamp(Value, 0, NumCores());
  FUseMultithreading_nCoresNOTtoUse.exchange(Value);
  // Without a pool only the number is stored; nothing is caught up here when a pool is created
  // later.
  if (FRenderHelperThreadManager) FRenderHelperThreadManager->SetRenderPrepareHelperThreadCount_Used(NumCores() - Value);
}
