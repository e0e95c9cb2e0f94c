#pragma once
// DLSS upscaling behind one manager: whether NGX is available for the renderer's device, and a
// list of named instances, each holding one NGX DLSS feature with its sizes and quality mode.
// Every step takes the manager's (recursive) lock, logs its outcome under "ORV DLSS Manager" and
// answers an HRESULT; while NGX is unavailable the steps answer E_NOINTERFACE silently.

#include "libs/renderer_tools/ORV_Renderer_Tools_Exports.h"
#include "render/foundation/QMT_D3D_Renderer_Textures.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <mutex>

// Quality values handed to NGX (0 to 4).
enum TNVSDK_NGX_PerfQuality_Value : int32_t {
  NVSDK_NGX_PerfQuality_Value_MaxPerf = 0,
  NVSDK_NGX_PerfQuality_Value_Balanced = 1,
  NVSDK_NGX_PerfQuality_Value_MaxQuality = 2,
  NVSDK_NGX_PerfQuality_Value_UltraPerformance = 3,
  NVSDK_NGX_PerfQuality_Value_UltraQuality = 4,
};
// "Max Performance", "Balanced", ... ; "?" outside 0 to 4.
QString PerfQualityValueName(int32_t Value);

struct TORV_Renderer_DLSS_PerfQualitySettings {
  uint32_t RenderOptimalWidth = 0, RenderOptimalHeight = 0;
  uint32_t RenderMaxWidth = 0, RenderMaxHeight = 0;
  uint32_t RenderMinWidth = 0, RenderMinHeight = 0;
  float Sharpness = 0;
  bool Allowed = false;
  bool Allowed_Dynamic = false;
};

class TORV_Renderer_DLSS_Manager;

class TORV_Renderer_DLSS_Instance {
 public:
  explicit TORV_Renderer_DLSS_Instance(TORV_Renderer_DLSS_Manager* Manager);
  ~TORV_Renderer_DLSS_Instance();
  TORV_Renderer_DLSS_Instance(const TORV_Renderer_DLSS_Instance&) = delete;
  TORV_Renderer_DLSS_Instance& operator=(const TORV_Renderer_DLSS_Instance&) = delete;

  // Zeroes the output size and the five records; releases what is asked for.
  void Reset(bool DoReleaseParams, bool DoReleaseFeature);
  HRESULT DLSS_QueryOptimalSettings(uint32_t OutputWidth, uint32_t OutputHeight);
  HRESULT DLSS_CreateFeature(ID3D12GraphicsCommandList* CommandList, int32_t PerfQualityValue, float InputScaling,
                             int32_t ContentIsHDR, bool DepthInverted, float DepthScale, bool EnableSharpening,
                             bool EnableAutoExposure);
  HRESULT DLSS_EvaluateFeature(ID3D12GraphicsCommandList* CommandList, ID3D12Resource* OutputColorResource,
                               ID3D12Resource* InputColorResource, ID3D12Resource* motionVectorsResource,
                               ID3D12Resource* depthResource, ID3D12Resource* exposureResource, uint32_t inWidth,
                               uint32_t inHeight, bool bResetAccumulation, float flSharpness,
                               float jitterOffset_X, float jitterOffset_Y, float mVScale_X, float mVScale_Y);

  // No bounds check: 0 to 4.
  const TORV_Renderer_DLSS_PerfQualitySettings& GetPerfQualitySettings(int32_t Index) const {
    return FPerfQualitySettings[Index];
  }
  const TORV_Renderer_DLSS_PerfQualitySettings& GetPerfQualitySettingsCurrent() const {
    return FPerfQualitySettings[FPerfQualityValue];
  }
  const QString& InstanceID() const { return FInstanceID; }
  const QString& InstanceName() const { return FInstanceName; }
  TORV_Renderer_DLSS_Manager* Manager() const { return FAssigned_DLSS_Manager; }
  uint32_t OutputWidth() const { return FOutputWidth; }
  uint32_t OutputHeight() const { return FOutputHeight; }
  int32_t PerfQualityValue() const { return FPerfQualityValue; }
  uint32_t InputWidth() const { return FInputWidth; }
  uint32_t InputHeight() const { return FInputHeight; }
  float InputScaling() const { return FInputScaling; }
  int32_t ContentIsHDR() const { return FContentIsHDR; }
  bool DepthInverted() const { return FDepthInverted; }
  float DepthScale() const { return FDepthScale; }
  bool EnableSharpening() const { return FEnableSharpening; }
  bool EnableAutoExposure() const { return FEnableAutoExposure; }

 private:
  friend class TORV_Renderer_DLSS_Manager;
  void Log(const QString& Text);

  TORV_Renderer_DLSS_Manager* FAssigned_DLSS_Manager = nullptr;
  QString FInstanceID;
  QString FInstanceName;
  NVSDK_NGX_Parameter* FpNGX_Params = nullptr;
  NVSDK_NGX_Handle* FpNGX_Feature = nullptr;
  TORV_Renderer_DLSS_PerfQualitySettings FPerfQualitySettings[5];
  uint32_t FInputWidth = 0, FInputHeight = 0;
  int32_t FPerfQualityValue = 0;
  float FInputScaling = 0;
  int32_t FContentIsHDR = 0;
  bool FDepthInverted = false;
  float FDepthScale = 0;
  bool FEnableSharpening = false;
  bool FEnableAutoExposure = false;
  uint32_t FOutputWidth = 0, FOutputHeight = 0;
};

class TORV_Renderer_DLSS_Manager {
 public:
  TORV_Renderer_DLSS_Manager() = default;
  // Frees every instance; NGX itself is released by DLSS_Release before.
  ~TORV_Renderer_DLSS_Manager();
  TORV_Renderer_DLSS_Manager(const TORV_Renderer_DLSS_Manager&) = delete;
  TORV_Renderer_DLSS_Manager& operator=(const TORV_Renderer_DLSS_Manager&) = delete;

  void Enter() { FAccessCS.lock(); }
  void Leave() { FAccessCS.unlock(); }

  bool DLSS_Init(ID3D12Device* InDevice, const QString& InApplicationDataPath);
  // No lock of its own: runs inside DLSS_Init or from the renderer's device reset.
  void DLSS_Release();
  // No lock; the library's text while NGX is available, else "DLSS not available (...)".
  QString NVSDK_NGX_ErrorMessage(NVSDK_NGX_Result Result);

  bool Instance_Create(TORV_Renderer_DLSS_Instance*& DLSS_Instance, const QString& InstanceName);
  bool Instance_FreeAndNil(TORV_Renderer_DLSS_Instance*& DLSS_Instance);
  bool GetInstanceByID(TORV_Renderer_DLSS_Instance*& DLSS_Instance, const QString& InstanceID);
  bool GetInstanceByIndx(TORV_Renderer_DLSS_Instance*& DLSS_Instance, int32_t Index);

  bool Nv_DLSS_Available() const { return FnvSDK_NGX_Available; }
  bool DLSS_Active() const { return FDLSS_Active; }
  const QString& LastHint() const { return FLastHintStr; }
  int32_t InstanceCount();
  // The instance IDs in list order.
  QStringList InstanceIDs();

 private:
  friend class TORV_Renderer_DLSS_Instance;
  void SetLastHint(const QString& Text);
  void FreeAllInstances();

  std::recursive_mutex FAccessCS;
  QString FLastHintStr;
  bool FnvSDK_NGX_Available = false;
  ID3D12Device* FnvSDK_NGX_mDevice = nullptr;
  bool FDLSS_Active = false;
  uint32_t FActualInstanceID = 0;
  // Sorted by ID text (case-sensitive), so "10" comes before "2".
  std::map<QString, TORV_Renderer_DLSS_Instance*> FInstances;
};

// The DLSS data of one texture level of an image object.
class TQMT_DLSS_TexLevelData {
 public:
  TQMT_DLSS_TexLevelData() = default;
  ~TQMT_DLSS_TexLevelData();
  TQMT_DLSS_TexLevelData(const TQMT_DLSS_TexLevelData&) = delete;
  TQMT_DLSS_TexLevelData& operator=(const TQMT_DLSS_TexLevelData&) = delete;

  bool FDLSS_Enabled = false;
  TORV_Renderer_DLSS_Instance* FDLSS_Instance = nullptr;  // owned through its manager
  TQMT_Renderer_Texture FDLSS_InputTexture;
  TQMT_Renderer_Surface FDLSS_InputSurface;
  TQMT_Renderer_Texture FDLSS_MotionVectorsTexture;
  TQMT_Renderer_Surface FDLSS_MotionVectorsSurface;
  TQMT_Renderer_Texture FDLSS_ExposureTexture;
  TQMT_Renderer_Surface FDLSS_ExposureSurface;
  TQMT_Renderer_Surface* FDLSS_pOutputSurface = nullptr;            // not owned
  ID3D12Resource* FDLSS_OutputTexture_Resource = nullptr;           // not owned
  TQMT_Renderer_DepthStencilSurface* FDLSS_pDepthbuffer = nullptr;  // not owned
  int32_t FDLSS_PerfQualityValue = 0;
  int64_t FDLSS_RenderFrameNr_Last_EvaluateFeature = 0;
};
