// DLSS exports of the renderer tools library over the NGX SDK calls. The library takes no lock:
// the main program's DLSS manager serialises every call.

#include "libs/renderer_tools/NGX_SDK_Standin.h"
#include "libs/renderer_tools/ORV_Renderer_Tools_Exports.h"

#include <string>

namespace {

constexpr const char* kProjectId = "5B0E3A71-94C2-4D6E-8F13-2A7C9D4E6B08";
constexpr const char* kEngineVersion = "ORV lumaVISO D3D12-Renderer 1.0";

// Says whether the SDK is up for g_NGX_Device. The device pointer is only compared, never used or
// reference-counted here, and it means something only while this flag is true.
bool g_NGX_Initialized = false;
ID3D12Device* g_NGX_Device = nullptr;

// Indexed by the low part of the result code, so the order must follow the SDK's numbering: entry
// 5 belongs to 0xBAD00005.
const char* const kResultNames[] = {
    "NVSDK_NGX_Result_Fail",
    "NVSDK_NGX_Result_FAIL_FeatureNotSupported",
    "NVSDK_NGX_Result_FAIL_PlatformError",
    "NVSDK_NGX_Result_FAIL_FeatureAlreadyExists",
    "NVSDK_NGX_Result_FAIL_FeatureNotFound",
    "NVSDK_NGX_Result_FAIL_InvalidParameter",
    "NVSDK_NGX_Result_FAIL_ScratchBufferTooSmall",
    "NVSDK_NGX_Result_FAIL_NotInitialized",
    "NVSDK_NGX_Result_FAIL_UnsupportedInputFormat",
    "NVSDK_NGX_Result_FAIL_RWFlagMissing",
    "NVSDK_NGX_Result_FAIL_MissingInput",
    "NVSDK_NGX_Result_FAIL_UnableToInitializeFeature",
    "NVSDK_NGX_Result_FAIL_OutOfDate",
    "NVSDK_NGX_Result_FAIL_OutOfGPUMemory",
    "NVSDK_NGX_Result_FAIL_UnsupportedFormat",
    "NVSDK_NGX_Result_FAIL_UnableToWriteToAppDataPath",
    "NVSDK_NGX_Result_FAIL_UnsupportedParameter",
};

std::string ResultName(NVSDK_NGX_Result r) {
  if (r == NVSDK_NGX_Result_Success) return "NVSDK_NGX_Result_Success";
  const uint32_t u = uint32_t(r);
  // The upper bound is the index of the last of the 17 names. A name added to the table needs this
  // bound raised as well, or its code falls through to the unknown text.
  if (u >= 0xBAD00000u && u <= 0xBAD00010u) return kResultNames[u - 0xBAD00000u];
  return "unknown NVSDK_NGX_Result value";
}

// The SDK's DLSS evaluation helper: the record's fields into the block, then the evaluation.
NVSDK_NGX_Result EvaluateDLSS(ID3D12GraphicsCommandList* CommandList, NVSDK_NGX_Handle* Feature,
                              NVSDK_NGX_Parameter* Params, ID3D12Resource* InputColor,
                              ID3D12Resource* OutputColor, ID3D12Resource* MotionVectors,
                              ID3D12Resource* Depth, ID3D12Resource* Exposure, uint32_t RenderWidth,
                              uint32_t RenderHeight, bool Reset, float Sharpness, float JitterX,
                              float JitterY, float MVScaleX, float MVScaleY) {
  // The block outlives the call and may be used again for the next frame. Each key is therefore
  // written every time, nulls and zeros included, so that nothing from an earlier evaluation
  // lingers.
  const TNGX_SDK& sdk = NGX_SDK();
  sdk.Parameter_SetD3d12Resource(Params, "Color", InputColor);
  sdk.Parameter_SetD3d12Resource(Params, "Output", OutputColor);
  sdk.Parameter_SetD3d12Resource(Params, "Depth", Depth);
  sdk.Parameter_SetD3d12Resource(Params, "MotionVectors", MotionVectors);
  sdk.Parameter_SetF(Params, "Jitter.Offset.X", JitterX);
  sdk.Parameter_SetF(Params, "Jitter.Offset.Y", JitterY);
  sdk.Parameter_SetF(Params, "Sharpness", Sharpness);
  // A set flag makes DLSS drop its accumulated history, as is needed after a camera cut, where old
  // frames no longer match the new one.
  sdk.Parameter_SetI(Params, "Reset", Reset ? 1 : 0);
  sdk.Parameter_SetF(Params, "MV.Scale.X", MVScaleX);
  sdk.Parameter_SetF(Params, "MV.Scale.Y", MVScaleY);
  sdk.Parameter_SetD3d12Resource(Params, "TransparencyMask", nullptr);
  sdk.Parameter_SetD3d12Resource(Params, "ExposureTexture", Exposure);
  sdk.Parameter_SetD3d12Resource(Params, "DLSS.Input.Bias.Current.Color.Mask", nullptr);
  // All subrects start at the top left corner. With the dimensions set below, a 1280 x 720 render
  // uses columns 0 to 1279 and rows 0 to 719 of the inputs, even if the textures are larger.
  sdk.Parameter_SetUI(Params, "DLSS.Input.Color.Subrect.Base.X", 0);
  sdk.Parameter_SetUI(Params, "DLSS.Input.Color.Subrect.Base.Y", 0);
  sdk.Parameter_SetUI(Params, "DLSS.Input.Depth.Subrect.Base.X", 0);
  sdk.Parameter_SetUI(Params, "DLSS.Input.Depth.Subrect.Base.Y", 0);
  sdk.Parameter_SetUI(Params, "DLSS.Input.MV.Subrect.Base.X", 0);
  sdk.Parameter_SetUI(Params, "DLSS.Input.MV.Subrect.Base.Y", 0);
  sdk.Parameter_SetUI(Params, "DLSS.Output.Subrect.Base.X", 0);
  sdk.Parameter_SetUI(Params, "DLSS.Output.Subrect.Base.Y", 0);
  sdk.Parameter_SetUI(Params, "DLSS.Render.Subrect.Dimensions.Width", RenderWidth);
  sdk.Parameter_SetUI(Params, "DLSS.Render.Subrect.Dimensions.Height", RenderHeight);
  sdk.Parameter_SetF(Params, "DLSS.Pre.Exposure", 0.0f);
  sdk.Parameter_SetF(Params, "DLSS.Exposure.Scale", 0.0f);
  sdk.Parameter_SetI(Params, "DLSS.Indicator.Invert.X.Axis", 0);
  sdk.Parameter_SetI(Params, "DLSS.Indicator.Invert.Y.Axis", 0);
  // Records the work into CommandList rather than running it; the resources must stay alive until
  // the GPU has executed the list. The last argument is the optional progress callback.
  return sdk.D3D12_EvaluateFeature_C(CommandList, Feature, Params, nullptr);
}

}  // namespace

// Only forgets the state and does not call the SDK's shutdown. The next Init therefore starts from
// scratch, whichever device it is given.
void NGX_ResetLibraryState() {
  g_NGX_Initialized = false;
  g_NGX_Device = nullptr;
}

ORV_RT_EXPORT int32_t ORV_Renderer_Tools_nvSDK_NGX_Result_ToMessage(NVSDK_NGX_Result Result,
                                                                    char16_t** Buffer) {
  // Builds the name followed by the number in square brackets, so a code outside the table can
  // still be identified by its number.
  const std::string text = ResultName(Result) + "[" + std::to_string(Result) + "]";
  if (Buffer && *Buffer) {
    // Works on a copy of the pointer, so the caller's still points at the start of the text. The
    // names are plain ASCII, so one byte becomes one UTF-16 unit.
    char16_t* out = *Buffer;
    for (char c : text) *out++ = char16_t(uint8_t(c));
  }
  return 1;
}

ORV_RT_EXPORT NVSDK_NGX_Result ORV_Renderer_Tools_nvSDK_NGX_Init(ID3D12Device* Device,
                                                                 const char16_t* ApplicationDataPath) {
  const TNGX_SDK& sdk = NGX_SDK();
  // A repeated call with the same device is a cheap success, so callers may call Init freely. A
  // different device shuts the SDK down first, and features made on the old one must not be used
  // afterwards.
  if (g_NGX_Initialized && g_NGX_Device == Device) return NVSDK_NGX_Result_Success;
  if (g_NGX_Initialized) {
    sdk.D3D12_Shutdown();
    // Cleared before the new attempt: if that fails, the library counts as uninitialised and the
    // DLSS create and evaluate calls refuse to run.
    g_NGX_Initialized = false;
  }
  const NVSDK_NGX_Result r =
      sdk.D3D12_Init_with_ProjectID(kProjectId, NVSDK_NGX_ENGINE_TYPE_CUSTOM, kEngineVersion,
                                    ApplicationDataPath, Device, nullptr, NVSDK_NGX_Version_API);
  if (r == NVSDK_NGX_Result_Success) {
    g_NGX_Device = Device;
    g_NGX_Initialized = true;
  }
  return r;
}

ORV_RT_EXPORT NVSDK_NGX_Result ORV_Renderer_Tools_nvSDK_NGX_Release() {
  // A second Release in a row ends here and does not reach the SDK's shutdown again.
  if (!g_NGX_Initialized) return NVSDK_NGX_Result_FAIL_NotInitialized;
  const NVSDK_NGX_Result r = NGX_SDK().D3D12_Shutdown();
  // Cleared whatever the shutdown returned. The device pointer may stay, since Init looks at it
  // only while the flag is true; a new Init with the same device does a full start.
  g_NGX_Initialized = false;
  return r;
}

ORV_RT_EXPORT NVSDK_NGX_Result ORV_Renderer_Tools_nvSDK_NGX_Release_Paramter(NVSDK_NGX_Parameter** Params) {
  // Nothing to destroy counts as success. As the caller's pointer is set to null below, a repeated
  // call ends here too.
  if (!Params || !*Params) return NVSDK_NGX_Result_Success;
  const NVSDK_NGX_Result r = NGX_SDK().D3D12_DestroyParameters(*Params);
  *Params = nullptr;
  return r;
}

ORV_RT_EXPORT NVSDK_NGX_Result ORV_Renderer_Tools_nvSDK_NGX_Release_Feature(NVSDK_NGX_Handle** Feature) {
  // A feature that was never created is no error, so tear-down code need not check first.
  if (!Feature || !*Feature) return NVSDK_NGX_Result_Success;
  return NGX_SDK().D3D12_ReleaseFeature(*Feature);
}

ORV_RT_EXPORT NVSDK_NGX_Result ORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings(
    NVSDK_NGX_Parameter** Params, uint32_t OutputWidth, uint32_t OutputHeight, int32_t PerfQualityValue,
    uint32_t* OptimalRenderWidth, uint32_t* OptimalRenderHeight, uint32_t* MaxRenderWidth,
    uint32_t* MaxRenderHeight, uint32_t* MinRenderWidth, uint32_t* MinRenderHeight, float* Sharpness) {
  const TNGX_SDK& sdk = NGX_SDK();
  if (!Params) return NVSDK_NGX_Result_FAIL_InvalidParameter;
  // The first query lets the SDK allocate the block into the caller's variable, and later queries
  // reuse it. The caller owns it and gives it back through
  // ORV_Renderer_Tools_nvSDK_NGX_Release_Paramter.
  if (!*Params) {
    const NVSDK_NGX_Result r = sdk.D3D12_GetCapabilityParameters(Params);
    if (NVSDK_NGX_FAILED(r)) return r;
  }
  // Stands as the result when the block offers no callback, and so leads to the fallback at the
  // end.
  NVSDK_NGX_Result result = NVSDK_NGX_Result_FAIL_OutOfDate;
  void* callback = nullptr;
  sdk.Parameter_GetVoidPointer(*Params, "DLSSOptimalSettingsCallback", &callback);
  if (callback) {
    // The callback takes its input from the block and writes its answers there too. Width and
    // Height mean the output size here, unlike at feature creation.
    sdk.Parameter_SetUI(*Params, "Width", OutputWidth);
    sdk.Parameter_SetUI(*Params, "Height", OutputHeight);
    sdk.Parameter_SetI(*Params, "PerfQualityValue", PerfQualityValue);
    sdk.Parameter_SetI(*Params, "RTXValue", 0);
    result = reinterpret_cast<PFN_NVSDK_NGX_DLSS_GetOptimalSettingsCallback>(callback)(*Params);
    if (!NVSDK_NGX_FAILED(result)) {
      // The optimal size is also copied to the minimum and maximum before the dynamic range is
      // read, so both already hold a usable size should those reads leave them untouched.
      sdk.Parameter_GetUI(*Params, "OutWidth", OptimalRenderWidth);
      sdk.Parameter_GetUI(*Params, "OutHeight", OptimalRenderHeight);
      *MaxRenderWidth = *MinRenderWidth = *OptimalRenderWidth;
      *MaxRenderHeight = *MinRenderHeight = *OptimalRenderHeight;
      sdk.Parameter_GetUI(*Params, "DLSS.Get.Dynamic.Max.Render.Width", MaxRenderWidth);
      sdk.Parameter_GetUI(*Params, "DLSS.Get.Dynamic.Max.Render.Height", MaxRenderHeight);
      sdk.Parameter_GetUI(*Params, "DLSS.Get.Dynamic.Min.Render.Width", MinRenderWidth);
      sdk.Parameter_GetUI(*Params, "DLSS.Get.Dynamic.Min.Render.Height", MinRenderHeight);
      sdk.Parameter_GetF(*Params, "Sharpness", Sharpness);
    }
  }
  if (*Sharpness < -1.0f) *Sharpness = -1.0f;
  if (*Sharpness > 1.0f) *Sharpness = 1.0f;
  // Without DLSS settings the caller gets native resolution: for a 3840 x 2160 output the optimal,
  // minimum and maximum sizes all become 3840 x 2160, with no sharpening. The failure code is
  // still returned, so the caller can tell this from a real answer.
  if (NVSDK_NGX_FAILED(result)) {
    *OptimalRenderWidth = *MaxRenderWidth = *MinRenderWidth = OutputWidth;
    *OptimalRenderHeight = *MaxRenderHeight = *MinRenderHeight = OutputHeight;
    *Sharpness = 0.0f;
  }
  return result;
}

ORV_RT_EXPORT NVSDK_NGX_Result ORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature(
    ID3D12GraphicsCommandList* CommandList, NVSDK_NGX_Handle** Feature, NVSDK_NGX_Parameter** Params,
    uint32_t RenderWidth, uint32_t RenderHeight, uint32_t OutputWidth, uint32_t OutputHeight,
    int32_t ContentIsHDR, bool DepthInverted, float /*DepthScale*/, bool EnableSharpening,
    bool EnableAutoExposure, int32_t PerfQualityValue) {
  if (!g_NGX_Initialized) return NVSDK_NGX_Result_FAIL_NotInitialized;
  // *Params must already hold a block, such as the one QueryOptimalSettings obtains; this method
  // does not create one.
  if (!Params || !Feature) return NVSDK_NGX_Result_FAIL_InvalidParameter;
  const TNGX_SDK& sdk = NGX_SDK();
  // Always set: motion vectors are expected at render resolution, not at output resolution. The
  // other flags follow the arguments and are fixed for the feature's life, so changing HDR or
  // depth direction needs a new feature.
  int32_t flags = NVSDK_NGX_DLSS_Feature_Flags_MVLowRes;
  if (ContentIsHDR != 0) flags |= NVSDK_NGX_DLSS_Feature_Flags_IsHDR;
  if (DepthInverted) flags |= NVSDK_NGX_DLSS_Feature_Flags_DepthInverted;
  if (EnableSharpening) flags |= NVSDK_NGX_DLSS_Feature_Flags_DoSharpening;
  if (EnableAutoExposure) flags |= NVSDK_NGX_DLSS_Feature_Flags_AutoExposure;
  // Bit 0 of the node masks selects the first GPU of the device.
  sdk.Parameter_SetUI(*Params, "CreationNodeMask", 1);
  sdk.Parameter_SetUI(*Params, "VisibilityNodeMask", 1);
  // The query left the output size under these keys, so they must be written again. For 1280 x 720
  // upscaled to 1920 x 1080, Width goes from 1920 to 1280 and OutWidth becomes 1920.
  sdk.Parameter_SetUI(*Params, "Width", RenderWidth);
  sdk.Parameter_SetUI(*Params, "Height", RenderHeight);
  sdk.Parameter_SetUI(*Params, "OutWidth", OutputWidth);
  sdk.Parameter_SetUI(*Params, "OutHeight", OutputHeight);
  sdk.Parameter_SetI(*Params, "PerfQualityValue", PerfQualityValue);
  sdk.Parameter_SetI(*Params, "DLSS.Feature.Create.Flags", flags);
  sdk.Parameter_SetI(*Params, "DLSS.Enable.Output.Subrects", 0);
  // Creation is recorded into CommandList, which must be open and has to execute before or
  // together with the first evaluation.
  return sdk.D3D12_CreateFeature(CommandList, NVSDK_NGX_Feature_SuperSampling, *Params, Feature);
}

ORV_RT_EXPORT NVSDK_NGX_Result ORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate(
    ID3D12GraphicsCommandList* CommandList, NVSDK_NGX_Handle** Feature, NVSDK_NGX_Parameter** Params,
    ID3D12Resource* InputColor, ID3D12Resource* OutputColor, ID3D12Resource* MotionVectors,
    ID3D12Resource* Depth, ID3D12Resource* Exposure, uint32_t RenderWidth, uint32_t RenderHeight,
    bool ResetAccumulation, float Sharpness, float JitterOffsetX, float JitterOffsetY, float MVScaleX,
    float MVScaleY) {
  // Feature and Params are checked only as pointers; they must refer to the handle and block of an
  // earlier successful InitializeDLSSFeature.
  if (!g_NGX_Initialized) return NVSDK_NGX_Result_FAIL_NotInitialized;
  if (!Params || !Feature) return NVSDK_NGX_Result_FAIL_InvalidParameter;
  return EvaluateDLSS(CommandList, *Feature, *Params, InputColor, OutputColor, MotionVectors, Depth,
                      Exposure, RenderWidth, RenderHeight, ResetAccumulation, Sharpness,
                      JitterOffsetX, JitterOffsetY, MVScaleX, MVScaleY);
}
