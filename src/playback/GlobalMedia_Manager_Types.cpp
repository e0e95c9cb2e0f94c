/*
 * Implements the transport's plain settings types: status names, a clamp to 32 bits, the
 * comparison of mixer settings, and copying, comparing and storing the visual engine's global
 * device settings. SaveValues and LoadValues work on one section of a settings file and depend on
 * identical key names. A new field of the device settings is copied without further work, but must
 * be added by hand to SameDataAs, SaveValues and LoadValues. The three do not cover the same
 * fields, so the exceptions noted at each method matter.
 */
#include "playback/GlobalMedia_Manager_Types.h"

#include "core/Datei_SectionItem.h"

#include <algorithm>

#include <cmath>
#include <limits>

std::atomic<int32_t> NumberOfPCOMDeviceAddresses{1};

QString MediaStatusName(TMediaStatus Status) {
  switch (Status) {
    case msClosed: return QStringLiteral("Closed");
    case msStopped: return QStringLiteral("Stopped");
    case msPaused: return QStringLiteral("Paused");
    case msPlaying: return QStringLiteral("Playing");
    case msRecording: return QStringLiteral("Recording");
  }
  // Reached only by a value outside the enumeration, for example one cast from a number: 7 gives
  // "7".
  return QString::number(int32_t(Status));
}


// 3'000'000'000 becomes 2'147'483'647, where a plain cast would wrap to -1'294'967'296. Values
// within the range pass unchanged.
int32_t ClampToInt32(int64_t Value) {
  if (Value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (Value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(Value);
}

// The arrays compare element by element, so one changed track name or volume makes the records
// differ; the doubles must match exactly. Records that differ only in BitsPerSampleFormat count as
// the same, so a caller that cares about the format has to test it separately.
bool SameWaveMixerSettings(const TWaveMixerSettings& A, const TWaveMixerSettings& B) {
  return A.MainVolume == B.MainVolume && A.SampleRate == B.SampleRate && A.Channels == B.Channels &&
         A.BlockAnzahl == B.BlockAnzahl && A.BlockSize == B.BlockSize && A.BlockSizeMS == B.BlockSizeMS &&
         A.EncodeToLastBitEnabled == B.EncodeToLastBitEnabled &&
         A.VolumeFactorForWavePlayerNr == B.VolumeFactorForWavePlayerNr && A.TrackData == B.TrackData;
}

// Assigns the whole record and then puts back the two fields that belong to the target. Fields
// added later are therefore copied unless they are saved and restored here too. SameDataAs does
// compare these two, so it can still report a difference right after a copy.
void TLumaVISO_GlobalDeviceSettings::CopyDataFrom(const TLumaVISO_GlobalDeviceSettings& Source) {
  const bool useShaders = FUseShaders;
  const float objectsDefault = FAspectRatio_ObjectsDefault;
  // Copies the fields only (the object's own type stays).
  TLumaVISO_GlobalDeviceSettings& self = *this;
  self.TLumaVISO_GlobalDeviceSettings::operator=(Source);
  FUseShaders = useShaders;
  FAspectRatio_ObjectsDefault = objectsDefault;
}

// FScreenRect is left out, so moving or resizing the screen rectangle alone does not count as a
// change, although CopyDataFrom does copy it. A field missing from this list can change without
// the caller noticing.
bool TLumaVISO_GlobalDeviceSettings::SameDataAs(const TLumaVISO_GlobalDeviceSettings& S) const {
  return FExpandView == S.FExpandView && FAutoCalcAspectRatio == S.FAutoCalcAspectRatio &&
         FUseShaders == S.FUseShaders && FCurvilinearProjection == S.FCurvilinearProjection &&
         FAntialiasingProjectControlled == S.FAntialiasingProjectControlled &&
         FAspectRatio_Screen == S.FAspectRatio_Screen && FAspectRatio_Project == S.FAspectRatio_Project &&
         FAspectRatio_ObjectsDefault == S.FAspectRatio_ObjectsDefault &&
         FDownloadOnlyFilesUsedInLocalHeads == S.FDownloadOnlyFilesUsedInLocalHeads &&
         FNewImageMAX_Width == S.FNewImageMAX_Width && FNewImageMAX_Height == S.FNewImageMAX_Height &&
         FNewImageCOMPRESSED == S.FNewImageCOMPRESSED && FNewImageTouchFromOutside == S.FNewImageTouchFromOutside &&
         FDEF_ImageTextureSize_Index == S.FDEF_ImageTextureSize_Index &&
         FDEF_RendertargetSize_Height == S.FDEF_RendertargetSize_Height &&
         FDEF_RendertargetSize_OfBackbuffer == S.FDEF_RendertargetSize_OfBackbuffer &&
         FDEF_RendertargetSize_Width == S.FDEF_RendertargetSize_Width &&
         FVideo_SyncToDisplayHz == S.FVideo_SyncToDisplayHz &&
         FVideo_AutoSyncToVideo_RenderTime == S.FVideo_AutoSyncToVideo_RenderTime &&
         FVideo_AutoSyncToVideo_NumVideos == S.FVideo_AutoSyncToVideo_NumVideos &&
         FVideo_AutoSyncToVideo_CPUUsagePercent == S.FVideo_AutoSyncToVideo_CPUUsagePercent &&
         FVideo_FPSLimiter_Enabled == S.FVideo_FPSLimiter_Enabled && FVideo_FPSLimiter_FPS == S.FVideo_FPSLimiter_FPS &&
         FVideo_Multibuffer_EnabledByDefault == S.FVideo_Multibuffer_EnabledByDefault &&
         FVideo_Multibuffer_TotalLength == S.FVideo_Multibuffer_TotalLength &&
         FVideo_Multibuffer_PositionOffset == S.FVideo_Multibuffer_PositionOffset &&
         FVideo_FrameBlendingTechnique == S.FVideo_FrameBlendingTechnique &&
         FVideo_Multibuffer_KeepRAMFreeMB == S.FVideo_Multibuffer_KeepRAMFreeMB;
}

// FUseShaders and FAspectRatio_ObjectsDefault have no key here, and LoadValues does not touch
// them: they keep their values across a save and load.
void TLumaVISO_GlobalDeviceSettings::SaveValues(TSectionItemDatei& F, const QString& S) const {
  F.WriteBoolean(S, QStringLiteral("ExpandView"), FExpandView);
  F.WriteBoolean(S, QStringLiteral("AutoCalcAspectRatio"), FAutoCalcAspectRatio);
  F.WriteBoolean(S, QStringLiteral("AntialiasingProjectControlled"), FAntialiasingProjectControlled);
  F.WriteBoolean(S, QStringLiteral("CurvilinearProjection"), FCurvilinearProjection);
  F.WriteFloat(S, QStringLiteral("AspectRatio_Screen"), FAspectRatio_Screen);
  F.WriteFloat(S, QStringLiteral("AspectRatio_Project"), FAspectRatio_Project);
  // Right and bottom are stored as exclusive edges, computed from the size because QRect::right()
  // is left + width - 1. A rectangle at left 100 and 1280 wide is stored with right 1380, not
  // 1379; LoadValues subtracts the edges to get 1280 back.
  F.WriteTRect(S, QStringLiteral("ScreenRect"),
               TRect{FScreenRect.left(), FScreenRect.top(), FScreenRect.left() + FScreenRect.width(),
                     FScreenRect.top() + FScreenRect.height()});
  F.WriteInteger(S, QStringLiteral("NewImageMAX_Width"), FNewImageMAX_Width);
  F.WriteInteger(S, QStringLiteral("NewImageMAX_Height"), FNewImageMAX_Height);
  F.WriteInteger(S, QStringLiteral("DEF_ImageTextureSize_Index"), FDEF_ImageTextureSize_Index);
  F.WriteBoolean(S, QStringLiteral("NewImageCOMPRESSED"), FNewImageCOMPRESSED);
  F.WriteBoolean(S, QStringLiteral("NewImageTouchFromOutside"), FNewImageTouchFromOutside);
  F.WriteBoolean(S, QStringLiteral("DownloadOnlyFilesUsedInLocalHeads"), FDownloadOnlyFilesUsedInLocalHeads);
  F.WriteBoolean(S, QStringLiteral("DEF_RendertargetSize_OfBackbuffer"), FDEF_RendertargetSize_OfBackbuffer);
  F.WriteInteger(S, QStringLiteral("DEF_RendertargetSize_Width"), FDEF_RendertargetSize_Width);
  F.WriteInteger(S, QStringLiteral("DEF_RendertargetSize_Height"), FDEF_RendertargetSize_Height);
  F.WriteInteger(S, QStringLiteral("Video_AutoSyncToVideo_RenderTime"), FVideo_AutoSyncToVideo_RenderTime);
  F.WriteInteger(S, QStringLiteral("Video_AutoSyncToVideo_NumVideos"), FVideo_AutoSyncToVideo_NumVideos);
  F.WriteInteger(S, QStringLiteral("Video_AutoSyncToVideo_CPUUsagePercent"), FVideo_AutoSyncToVideo_CPUUsagePercent);
  F.WriteBoolean(S, QStringLiteral("Video_FPSLimiter_Enabled"), FVideo_FPSLimiter_Enabled);
  F.WriteInteger(S, QStringLiteral("Video_FPSLimiter_FPS"), FVideo_FPSLimiter_FPS);
  F.WriteBoolean(S, QStringLiteral("Video_SyncToDisplayHz"), FVideo_SyncToDisplayHz);
  F.WriteInteger(S, QStringLiteral("Video_FrameBlendingTechnique"), FVideo_FrameBlendingTechnique);
  // The two lengths in full 64-bit decimal text: a 32-bit key cut them above about 214 s.
  F.WriteInteger(S, QStringLiteral("Video_Multibuffer_PositionOffset"), FVideo_Multibuffer_PositionOffset);
  F.WriteInteger(S, QStringLiteral("Video_Multibuffer_KeepRAMFreeMB"), FVideo_Multibuffer_KeepRAMFreeMB);
  F.WriteBoolean(S, QStringLiteral("Video_Multibuffer_EnabledByDefault"), FVideo_Multibuffer_EnabledByDefault);
  F.WriteInteger(S, QStringLiteral("Video_Multibuffer_TotalLength"), FVideo_Multibuffer_TotalLength);
}

// Replaces the stored fields one by one; a missing key takes the default given here, not the
// field's present value, except for the screen rectangle. Some of these defaults differ from those
// of a newly made record: FExpandView starts as true but loads as false, and
// FVideo_SyncToDisplayHz starts as false but loads as true.
void TLumaVISO_GlobalDeviceSettings::LoadValues(TSectionItemDatei& F, const QString& S, float MonitorAspectRatio,
                                                const QRect* WindowBounds) {
  // For the 32-bit fields: a stored number too large for the field ends at the limit instead of
  // wrapping.
  auto i32 = [&](const char* Key, int32_t Default) {
    return ClampToInt32(F.ReadInteger(S, QLatin1String(Key), Default));
  };
  FExpandView = F.ReadBoolean(S, QStringLiteral("ExpandView"), false);
  FAutoCalcAspectRatio = F.ReadBoolean(S, QStringLiteral("AutoCalcAspectRatio"), false);
  FAntialiasingProjectControlled = F.ReadBoolean(S, QStringLiteral("AntialiasingProjectControlled"), false);
  FCurvilinearProjection = F.ReadBoolean(S, QStringLiteral("CurvilinearProjection"), false);
  FAspectRatio_Screen = float(F.ReadFloat(S, QStringLiteral("AspectRatio_Screen"), MonitorAspectRatio));
  // The screen ratio just read is the default here, so it has to be read first.
  FAspectRatio_Project = float(F.ReadFloat(S, QStringLiteral("AspectRatio_Project"), FAspectRatio_Screen));
  // The present rectangle in the edge form SaveValues writes, used when the key is missing.
  const TRect current{FScreenRect.left(), FScreenRect.top(), FScreenRect.left() + FScreenRect.width(),
                      FScreenRect.top() + FScreenRect.height()};
  const TRect r = F.ReadTRect(S, QStringLiteral("ScreenRect"), current);
  FScreenRect = QRect(QPoint(r.Left, r.Top), QSize(r.Right - r.Left, r.Bottom - r.Top));
  // Equal edges count as empty too. A rectangle that was never set gives 0, 0, 0, 0, so with no
  // key in the file it takes the window bounds. Without WindowBounds the rectangle read stays,
  // even if empty.
  if ((r.Left >= r.Right || r.Top >= r.Bottom) && WindowBounds != nullptr) FScreenRect = *WindowBounds;
  FNewImageMAX_Width = i32("NewImageMAX_Width", 8160);
  FNewImageMAX_Height = i32("NewImageMAX_Height", 8160);
  FDEF_ImageTextureSize_Index = 0;  // written for information only
  FNewImageCOMPRESSED = F.ReadBoolean(S, QStringLiteral("NewImageCOMPRESSED"), false);
  FNewImageTouchFromOutside = F.ReadBoolean(S, QStringLiteral("NewImageTouchFromOutside"), false);
  FDownloadOnlyFilesUsedInLocalHeads = F.ReadBoolean(S, QStringLiteral("DownloadOnlyFilesUsedInLocalHeads"), false);
  FDEF_RendertargetSize_OfBackbuffer = F.ReadBoolean(S, QStringLiteral("DEF_RendertargetSize_OfBackbuffer"), true);
  FDEF_RendertargetSize_Width = i32("DEF_RendertargetSize_Width", 1920);
  FDEF_RendertargetSize_Height = i32("DEF_RendertargetSize_Height", 1080);
  FVideo_AutoSyncToVideo_RenderTime = i32("Video_AutoSyncToVideo_RenderTime", 10);
  FVideo_AutoSyncToVideo_NumVideos = i32("Video_AutoSyncToVideo_NumVideos", 1);
  FVideo_AutoSyncToVideo_CPUUsagePercent = i32("Video_AutoSyncToVideo_CPUUsagePercent", 66);
  FVideo_FPSLimiter_Enabled = F.ReadBoolean(S, QStringLiteral("Video_FPSLimiter_Enabled"), false);
  FVideo_FPSLimiter_FPS = i32("Video_FPSLimiter_FPS", 30);
  FVideo_SyncToDisplayHz = F.ReadBoolean(S, QStringLiteral("Video_SyncToDisplayHz"), true);
  // Kept within 0 to 6 whatever the file holds: 9 becomes 6 and -2 becomes 0.
  FVideo_FrameBlendingTechnique = std::clamp(i32("Video_FrameBlendingTechnique", 1), 0, 6);
  // Read without the 32-bit clamp, like the total length below, since both fields are 64 bits
  // wide. The defaults are 30 ms here and 100 ms for the total length.
  FVideo_Multibuffer_PositionOffset = F.ReadInteger(S, QStringLiteral("Video_Multibuffer_PositionOffset"), 300'000);
  FVideo_Multibuffer_KeepRAMFreeMB = i32("Video_Multibuffer_KeepRAMFreeMB", 500);
  FVideo_Multibuffer_EnabledByDefault = F.ReadBoolean(S, QStringLiteral("Video_Multibuffer_EnabledByDefault"), true);
  FVideo_Multibuffer_TotalLength = F.ReadInteger(S, QStringLiteral("Video_Multibuffer_TotalLength"), 1'000'000);
  // Has to come after the two ratios are read, because it overrides them even when an old file has
  // the keys. The file's version must already be set in F when LoadValues is called.
  if (F.Version_Merker < 4.4) FAspectRatio_Screen = FAspectRatio_Project = 1.3333334f;
}
