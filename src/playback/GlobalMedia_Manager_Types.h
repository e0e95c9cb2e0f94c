#pragma once
// Plain types of the transport: play status, clock source, edit mode, the project's transport
// settings record, the program-wide transport settings and the settings records the transport
// carries for the audio mixer, the projector and DMX managers, the control track and the visual
// engine. Positions are int64_t counts of 100 ns.

#include "timeline/Control_Manager_Types.h"
#include "timeline/MehrSpur_Component_Types.h"
#include "ui/UI_TextRoutines.h"

#include <QRect>
#include <QString>

#include <any>
#include <array>
#include <atomic>
#include <cstdint>

enum TMediaStatus : int32_t { msClosed = 0, msStopped = 1, msPaused = 2, msPlaying = 3, msRecording = 4 };
// "Closed", "Stopped", "Paused", "Playing", "Recording"; the number for any other value.
QString MediaStatusName(TMediaStatus Status);

enum TSyncMode : int32_t { SyncTo_SoundCard = 0, SyncTo_PCClock = 1 };

enum TEditParametersMode : int32_t {
  epm5_XYZW_RGBA = 0,
  epm1_X_Red = 1,
  epm2_Y_Green = 2,
  epm3_Z_Blue = 3,
  epm4_W_Alpha = 4,
};

// A project's transport settings; copied and compared as a whole.
struct TProjectSettings {
  TSyncMode SyncMode = SyncTo_SoundCard;
  double Playbackrate_Min = -1.0;
  double Playbackrate_Max = 2.0;
  double Playbackrate_Backwards_Default = -0.5;
  double Playbackrate_Vorwards_Slowmotion_Default = 0.25;
  double Grid_Length = 10'000'000;  // positions
  int32_t Grid_Offset = 0;          // positions
  double XFine_Length = 1'000'000;  // positions
  double YFine_Multiplikator = 0.1;
  TEditParametersMode EditParametersMode = epm5_XYZW_RGBA;
  int32_t AFD_Volume = DBToVolume(-12);
  int32_t AFD_FDStart = -1000;
  int32_t AFD_FDEnd = 0;
  int32_t AFD_FUStart = 0;
  int32_t AFD_FUEnd = 1000;
  int32_t ACC_ImageFadeTime = 2000;  // ms
  int32_t ACC_ImageShowTime = 2000;  // ms
  bool ACC_FitCommandLengthToVideo = true;
  int64_t ACC_FitCommandLengthToVideo_MaxLength = 36'000'000;  // ms
  bool operator==(const TProjectSettings&) const = default;
};

// The program-wide transport settings ("GlobalMediamanager_Settings").
struct TGlobalMediaManagerSettings {
  int32_t MaxUndo = 1'073'741'821;
  int32_t MaxVersions = 2;
  uint8_t Transparency_Dialogs = 255;
  uint8_t Transparency_HintWindow = 255;
  int32_t AFD_Volume = DBToVolume(-12);
  int32_t AFD_FDStart = -1000;
  int32_t AFD_FDEnd = 0;
  int32_t AFD_FUStart = 0;
  int32_t AFD_FUEnd = 1000;
  int32_t ACC_ImageFadeTime = 2000;
  int32_t ACC_ImageShowTime = 2000;
  bool ACC_FitCommandLengthToVideo = true;
  int64_t ACC_FitCommandLengthToVideo_MaxLength = 36'000'000;
};

// A 64-bit length stored in a 32-bit key: clamped, so a large value does not wrap.
int32_t ClampToInt32(int64_t Value);

// Output sample formats of the audio mixer, stored as these integers.
enum TQMT_AudioBitsPerSampleFormat : int32_t { abps32bitFloat, abps32bitInt, abps24bitInt, abps16bitInt };

// One wave-track mixer address.
struct TWaveTrackRec {
  QString TrackName = QStringLiteral("Wave-track");
  int32_t WavePlayerNr = 0;  // -1..3
  int32_t Volume = 1024;     // 0..2048, 1024 = unity
  int32_t Balance = 0;       // -100..100
  bool Muted = false;
  bool operator==(const TWaveTrackRec&) const = default;
};

// The audio mixer's settings (owned by the audio engine; the transport carries copies).
struct TWaveMixerSettings {
  int32_t MainVolume = 1024;  // 0..3072, 1024 = unity
  int32_t SampleRate = 44100;  // samples per second
  int32_t Channels = 2;
  int32_t BitsPerSampleFormat = abps16bitInt;  // TQMT_AudioBitsPerSampleFormat; not part of comparisons
  int32_t BlockAnzahl = 3;
  int32_t BlockSize = 44100;  // bytes
  int32_t BlockSizeMS = 500;  // 0: BlockSize is given in bytes
  std::array<TWaveTrackRec, 8> TrackData{};
  std::array<double, 4> VolumeFactorForWavePlayerNr{1.0, 1.0, 1.0, 1.0};
  bool EncodeToLastBitEnabled = false;
};
// Every field but the output sample format.
bool SameWaveMixerSettings(const TWaveMixerSettings& A, const TWaveMixerSettings& B);

// Interpreted only by the projector and DMX managers; the transport hands them through.
struct TPCOMManagerSettings {
  std::any Data;
};
struct TDMXManagerSettings {
  std::any Data;
};

// A Boolean written on one thread and read on another; relaxed order is enough (a missed
// repaint is made good by the next change). Copies take the value.
class TRelaxedFlag {
 public:
  TRelaxedFlag(bool Value = false) : FValue(Value) {}
  TRelaxedFlag(const TRelaxedFlag& Other) : FValue(Other.load()) {}
  TRelaxedFlag& operator=(const TRelaxedFlag& Other) {
    store(Other.load());
    return *this;
  }
  TRelaxedFlag& operator=(bool Value) {
    store(Value);
    return *this;
  }
  operator bool() const { return load(); }
  bool load() const { return FValue.load(std::memory_order_relaxed); }
  void store(bool Value) { FValue.store(Value, std::memory_order_relaxed); }

 private:
  std::atomic<bool> FValue;
};

// A device's stored settings; all visual devices of one address share one record.
struct TDevice_CustomSettings {
  QString DevName;
  bool Enabled = false;
  bool FSelected = false;
  int32_t FAddress = 0;
  TRelaxedFlag FNeedsDisplayDevState;
  TRelaxedFlag FNeedsDisplayDevSettings;
  TRelaxedFlag FNeedsDisplayTrack;
};

// The visual engine's global-device settings (the project's screen settings), owned by the
// settings record that holds it. Activate applies them to the renderer (the visual engine's
// derived class; nothing here).
class TSectionItemDatei;
class TLumaVISO_GlobalDeviceSettings {
 public:
  TLumaVISO_GlobalDeviceSettings() = default;
  virtual ~TLumaVISO_GlobalDeviceSettings() = default;
  virtual void Activate() {}
  // Every field but FUseShaders and FAspectRatio_ObjectsDefault.
  virtual void CopyDataFrom(const TLumaVISO_GlobalDeviceSettings& Source);
  // Every field but FScreenRect (floats exactly).
  virtual bool SameDataAs(const TLumaVISO_GlobalDeviceSettings& Source) const;
  // The keys in Section after the device's "Name" and "Enabled". Reading: MonitorAspectRatio is
  // the default screen aspect ratio; an empty or inverted "ScreenRect" takes WindowBounds when
  // given; files before version 4.4 get 4:3 for both aspect ratios.
  void SaveValues(TSectionItemDatei& File, const QString& Section) const;
  void LoadValues(TSectionItemDatei& File, const QString& Section, float MonitorAspectRatio,
                  const QRect* WindowBounds);

  bool FExpandView = true;
  bool FAutoCalcAspectRatio = false;
  bool FUseShaders = false;
  bool FCurvilinearProjection = false;
  bool FAntialiasingProjectControlled = false;
  float FAspectRatio_Screen = 1.3333334f;
  float FAspectRatio_Project = 1.3333334f;
  float FAspectRatio_ObjectsDefault = 0;
  QRect FScreenRect;  // stored as left, top, right, bottom
  bool FDownloadOnlyFilesUsedInLocalHeads = false;
  int32_t FNewImageMAX_Width = 8160, FNewImageMAX_Height = 8160;
  bool FNewImageCOMPRESSED = false;
  bool FNewImageTouchFromOutside = false;
  int32_t FDEF_ImageTextureSize_Index = 0;
  int32_t FDEF_RendertargetSize_Height = 1080;
  bool FDEF_RendertargetSize_OfBackbuffer = true;
  int32_t FDEF_RendertargetSize_Width = 1920;
  bool FVideo_SyncToDisplayHz = false;
  int32_t FVideo_AutoSyncToVideo_RenderTime = 10, FVideo_AutoSyncToVideo_NumVideos = 1,
          FVideo_AutoSyncToVideo_CPUUsagePercent = 66;
  bool FVideo_FPSLimiter_Enabled = false;
  int32_t FVideo_FPSLimiter_FPS = 30;
  bool FVideo_Multibuffer_EnabledByDefault = true;
  int64_t FVideo_Multibuffer_TotalLength = 1'000'000;   // 100 ns units
  int64_t FVideo_Multibuffer_PositionOffset = 300'000;  // 100 ns units
  int32_t FVideo_FrameBlendingTechnique = 1;            // TQMT_FrameBlendingTechnique
  int32_t FVideo_Multibuffer_KeepRAMFreeMB = 500;
};

inline constexpr int32_t LumaVISO_NumAddresses = 300;

// The number of PCOM device addresses the PCOM track and manager offer; the start-up sets it
// to 1 whatever it held.
extern std::atomic<int32_t> NumberOfPCOMDeviceAddresses;

// The visual engine's settings. GlobalDeviceSettings is not owned here: a
// TProjektSettingsClass creates and frees its own.
struct TLumaVISOManagerSettings {
  bool Enabled = false;  // the leading field: the visual output is switched on
  TDevice_CustomSettings DeviceSettings;
  TLumaVISO_GlobalDeviceSettings* GlobalDeviceSettings = nullptr;
  std::array<TDevice_CustomSettings, LumaVISO_NumAddresses> ObjectDeviceSettings{};
  std::array<int32_t, LumaVISO_NumAddresses> ObjectAddressValues{};
};

// The time-code fields of one network I/O adapter connection; the adapter's device record
// derives from it, so the transport reads and writes them under their own names.
struct TQMT_LAN_Adapter_Device_TimeCodeFields {
  QString FTimeCodeInfoStr;
  int32_t FTimeCodePrerollTime = 0;    // ms
  int32_t FTimeCodeTolerancyTime = 0;  // ms
  int32_t FTimeCodeOffsetTime = 0;     // ms
  int64_t FFreeTimeCodePreOffset = 0;
  int64_t FFreeTimeCodeOffset = 0;  // position
  float FFreeTimeCodeMultiplicator = 0;
  QString FFreeTimeCodeInfoStr;
  int32_t FFreeTimeCodeAbsorbabilityValue = 0;
};

// A signed fixed-point decimal with four fractional digits (a count of ten-thousandths).
struct TCurrency {
  int64_t Value10000 = 0;
  bool operator==(const TCurrency&) const = default;
};
