#pragma once
// The NGX SDK calls the library makes. NGX does not exist on this platform, so the installed
// SDK answers as an adapter without DLSS: initialisation fails with "feature not supported"
// and every other call with "not initialised". Tests install a fake SDK.

#include "libs/renderer_tools/ORV_Renderer_Tools_Exports.h"

constexpr int32_t NVSDK_NGX_ENGINE_TYPE_CUSTOM = 0;
constexpr uint32_t NVSDK_NGX_Version_API = 0x14;
constexpr int32_t NVSDK_NGX_Feature_SuperSampling = 1;

// Bits of NVSDK_NGX_DLSS_Feature_Flags.
constexpr int32_t NVSDK_NGX_DLSS_Feature_Flags_IsHDR = 1 << 0;
constexpr int32_t NVSDK_NGX_DLSS_Feature_Flags_MVLowRes = 1 << 1;
constexpr int32_t NVSDK_NGX_DLSS_Feature_Flags_MVJittered = 1 << 2;
constexpr int32_t NVSDK_NGX_DLSS_Feature_Flags_DepthInverted = 1 << 3;
constexpr int32_t NVSDK_NGX_DLSS_Feature_Flags_DoSharpening = 1 << 5;
constexpr int32_t NVSDK_NGX_DLSS_Feature_Flags_AutoExposure = 1 << 6;

// The optimal-settings callback NGX keeps in a parameter block.
using PFN_NVSDK_NGX_DLSS_GetOptimalSettingsCallback = NVSDK_NGX_Result (*)(NVSDK_NGX_Parameter*);

struct TNGX_SDK {
  NVSDK_NGX_Result (*D3D12_Init_with_ProjectID)(const char* ProjectId, int32_t EngineType,
                                                const char* EngineVersion,
                                                const char16_t* ApplicationDataPath,
                                                ID3D12Device* Device, const void* FeatureInfo,
                                                uint32_t SDKVersion);
  NVSDK_NGX_Result (*D3D12_Shutdown)();
  NVSDK_NGX_Result (*D3D12_GetCapabilityParameters)(NVSDK_NGX_Parameter** Params);
  NVSDK_NGX_Result (*D3D12_DestroyParameters)(NVSDK_NGX_Parameter* Params);
  NVSDK_NGX_Result (*D3D12_ReleaseFeature)(NVSDK_NGX_Handle* Feature);
  NVSDK_NGX_Result (*D3D12_CreateFeature)(ID3D12GraphicsCommandList* CommandList, int32_t Feature,
                                          NVSDK_NGX_Parameter* Params, NVSDK_NGX_Handle** Handle);
  NVSDK_NGX_Result (*D3D12_EvaluateFeature_C)(ID3D12GraphicsCommandList* CommandList,
                                              const NVSDK_NGX_Handle* Feature,
                                              const NVSDK_NGX_Parameter* Params, void* Progress);
  void (*Parameter_SetUI)(NVSDK_NGX_Parameter* Params, const char* Name, uint32_t Value);
  void (*Parameter_SetI)(NVSDK_NGX_Parameter* Params, const char* Name, int32_t Value);
  void (*Parameter_SetF)(NVSDK_NGX_Parameter* Params, const char* Name, float Value);
  void (*Parameter_SetD3d12Resource)(NVSDK_NGX_Parameter* Params, const char* Name,
                                     ID3D12Resource* Value);
  NVSDK_NGX_Result (*Parameter_GetUI)(NVSDK_NGX_Parameter* Params, const char* Name, uint32_t* Value);
  NVSDK_NGX_Result (*Parameter_GetF)(NVSDK_NGX_Parameter* Params, const char* Name, float* Value);
  NVSDK_NGX_Result (*Parameter_GetVoidPointer)(NVSDK_NGX_Parameter* Params, const char* Name,
                                               void** Value);
};

// The SDK in use; the machine's stand-in unless a test installed another.
const TNGX_SDK& NGX_SDK();
// nullptr restores the stand-in. Not thread-safe: tests only.
void NGX_SDK_Install(const TNGX_SDK* Sdk);
// Forgets whether NGX was initialised (tests only).
void NGX_ResetLibraryState();
