/*
 * Declares the binary contract between the tools library and the program that binds it at run
 * time: result codes, opaque handles, the blob interface, the exported functions and a pointer
 * type for nearly every export. C linkage leaves parameter types out of the symbol names, so
 * neither linker nor lookup notices a signature that differs between the two sides. A change to an
 * export therefore has to be made in its pointer type too, and both binaries rebuilt.
 */
#pragma once
// The plain C exports of libORV_Renderer_Tools.so and the records they pass. The main program
// includes this header for the function types it binds; the library defines the functions.
// Direct3D 12 objects cross the boundary as opaque pointers (nothing here dereferences them).

#include "platform/Win32_Types.h"

#include <cstddef>
#include <cstdint>

#if defined(ORV_RENDERER_TOOLS_BUILD)
// Default visibility keeps the symbol exported even when the library is compiled with hidden
// visibility, and C linkage keeps its name unmangled so that it can be looked up by plain name.
#define ORV_RT_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define ORV_RT_EXPORT extern "C"
#endif

using NVSDK_NGX_Result = int32_t;

// Success is 1, not 0, so a test against zero or an HRESULT habit misreads it. The failure codes
// have the top bit set and are negative as int32_t, which is why NVSDK_NGX_FAILED casts to
// unsigned before masking: 0xBAD00005 masks to 0xBAD00000 and counts as failed, while 1 masks to 0
// and does not. A result of 0 is thus neither Success nor a failure.
constexpr NVSDK_NGX_Result NVSDK_NGX_Result_Success = 1;
constexpr NVSDK_NGX_Result NVSDK_NGX_Result_Fail = int32_t(0xBAD00000);
constexpr NVSDK_NGX_Result NVSDK_NGX_Result_FAIL_FeatureNotSupported = int32_t(0xBAD00001);
constexpr NVSDK_NGX_Result NVSDK_NGX_Result_FAIL_InvalidParameter = int32_t(0xBAD00005);
constexpr NVSDK_NGX_Result NVSDK_NGX_Result_FAIL_NotInitialized = int32_t(0xBAD00007);
constexpr NVSDK_NGX_Result NVSDK_NGX_Result_FAIL_OutOfDate = int32_t(0xBAD0000C);
// An NGX failure carries 0xBAD in its upper twelve bits.
constexpr bool NVSDK_NGX_FAILED(NVSDK_NGX_Result r) { return (uint32_t(r) & 0xFFF00000u) == 0xBAD00000u; }

// Opaque handles of the graphics device and of NGX.
struct ID3D12Device;
struct ID3D12GraphicsCommandList;
struct ID3D12Resource;
struct ID3D12CommandQueue;
struct NVSDK_NGX_Parameter;
struct NVSDK_NGX_Handle;
// The scene type of the Assimp library; code that reads its members needs Assimp's own header,
// since here it is only declared.
struct aiScene;

// A reference-counted byte buffer handed out by the compiler; the receiver calls Release.
class IDxcBlob {
 public:
  // Calls from the other binary go through the virtual table, so the order of these functions is
  // part of the contract: inserting or moving one makes an older caller land in the wrong
  // function.
  virtual void* GetBufferPointer() = 0;
  // Nothing in the interface promises a terminating zero, so read the buffer by this size.
  virtual size_t GetBufferSize() = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  // Protected, so deleting through an interface pointer does not compile and a holder has to give
  // its reference back with Release.
  virtual ~IDxcBlob() = default;
};
// The compiler's message text (8-bit, code page 65001).
class IDxcBlobEncoding : public IDxcBlob {};

// ---- exports ----
ORV_RT_EXPORT int32_t ORV_Renderer_Tools_Init();
ORV_RT_EXPORT int32_t ORV_Renderer_Tools_Unload();
ORV_RT_EXPORT uint32_t ORV_Renderer_Tools_DXGIFormatToBytesPerPixel(uint32_t Format);
// The one export without a pointer type below. It has no output parameter, so the caller learns
// only the status. The path is 16-bit text, whereas the model loader takes an 8-bit one.
ORV_RT_EXPORT HRESULT ORV_Renderer_Tools_LoadTexture_FromFile(void* Reserved, const char16_t* FileName);
ORV_RT_EXPORT HRESULT ORV_Renderer_Tools_3DModel_LoadFromFile(const char* FileName, aiScene** Scene);
// Takes the address of the scene pointer, as the loader does, not the pointer itself.
ORV_RT_EXPORT HRESULT ORV_Renderer_Tools_3DModel_Release(aiScene** Scene);
// The source is passed with an explicit 32-bit size rather than as a terminated string. Names are
// char16_t because wchar_t is 32 bits wide on Linux. Result and Errors are separate blobs, and
// each one received needs its own Release.
ORV_RT_EXPORT HRESULT ORV_Renderer_Tools_DXCompile(const void* SourceText, uint32_t SourceSize,
                                                   const char16_t* SourceFileName,
                                                   const char16_t* EntryPoint,
                                                   const char16_t* TargetProfile, int32_t Reserved1,
                                                   int32_t Reserved2, IDxcBlob** Result,
                                                   IDxcBlobEncoding** Errors);
ORV_RT_EXPORT int32_t ORV_Renderer_Tools_nvSDK_NGX_Result_ToMessage(NVSDK_NGX_Result Result,
                                                                    char16_t** Buffer);
ORV_RT_EXPORT NVSDK_NGX_Result ORV_Renderer_Tools_nvSDK_NGX_Init(ID3D12Device* Device,
                                                                 const char16_t* ApplicationDataPath);
ORV_RT_EXPORT NVSDK_NGX_Result ORV_Renderer_Tools_nvSDK_NGX_Release();
// This spelling is the exported symbol and recurs in the pointer type, so a rename has to reach
// every place that looks it up.
ORV_RT_EXPORT NVSDK_NGX_Result ORV_Renderer_Tools_nvSDK_NGX_Release_Paramter(NVSDK_NGX_Parameter** Params);
ORV_RT_EXPORT NVSDK_NGX_Result ORV_Renderer_Tools_nvSDK_NGX_Release_Feature(NVSDK_NGX_Handle** Feature);
// The six size outputs share one type and run optimal, maximum, minimum, with width before height;
// swapping two of them compiles silently.
ORV_RT_EXPORT NVSDK_NGX_Result ORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings(
    NVSDK_NGX_Parameter** Params, uint32_t OutputWidth, uint32_t OutputHeight, int32_t PerfQualityValue,
    uint32_t* OptimalRenderWidth, uint32_t* OptimalRenderHeight, uint32_t* MaxRenderWidth,
    uint32_t* MaxRenderHeight, uint32_t* MinRenderWidth, uint32_t* MinRenderHeight, float* Sharpness);
// The render size comes before the output size, all four as uint32_t. ContentIsHDR is an int32_t
// while the other switches are bool, and DepthScale stands between two of those, so keep types and
// order identical in the pointer type.
ORV_RT_EXPORT NVSDK_NGX_Result ORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature(
    ID3D12GraphicsCommandList* CommandList, NVSDK_NGX_Handle** Feature, NVSDK_NGX_Parameter** Params,
    uint32_t RenderWidth, uint32_t RenderHeight, uint32_t OutputWidth, uint32_t OutputHeight,
    int32_t ContentIsHDR, bool DepthInverted, float DepthScale, bool EnableSharpening,
    bool EnableAutoExposure, int32_t PerfQualityValue);
// Five resources of one type are followed later by five floats in a row, so an argument in the
// wrong place goes unnoticed by the compiler. Feature and Params are again passed by the address
// of the caller's handles.
ORV_RT_EXPORT NVSDK_NGX_Result ORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate(
    ID3D12GraphicsCommandList* CommandList, NVSDK_NGX_Handle** Feature, NVSDK_NGX_Parameter** Params,
    ID3D12Resource* InputColor, ID3D12Resource* OutputColor, ID3D12Resource* MotionVectors,
    ID3D12Resource* Depth, ID3D12Resource* Exposure, uint32_t RenderWidth, uint32_t RenderHeight,
    bool ResetAccumulation, float Sharpness, float JitterOffsetX, float JitterOffsetY, float MVScaleX,
    float MVScaleY);

// ---- entry-point types for the binding ----
using TORV_Renderer_Tools_Init = int32_t (*)();
using TORV_Renderer_Tools_Unload = int32_t (*)();
using TORV_Renderer_Tools_DXGIFormatToBytesPerPixel = uint32_t (*)(uint32_t);
using TORV_Renderer_Tools_3DModel_LoadFromFile = HRESULT (*)(const char*, aiScene**);
using TORV_Renderer_Tools_3DModel_Release = HRESULT (*)(aiScene**);
using TORV_Renderer_Tools_DXCompile = HRESULT (*)(const void*, uint32_t, const char16_t*,
                                                  const char16_t*, const char16_t*, int32_t, int32_t,
                                                  IDxcBlob**, IDxcBlobEncoding**);
using TORV_Renderer_Tools_nvSDK_NGX_Result_ToMessage = int32_t (*)(NVSDK_NGX_Result, char16_t**);
using TORV_Renderer_Tools_nvSDK_NGX_Init = NVSDK_NGX_Result (*)(ID3D12Device*, const char16_t*);
using TORV_Renderer_Tools_nvSDK_NGX_Release = NVSDK_NGX_Result (*)();
using TORV_Renderer_Tools_nvSDK_NGX_Release_Paramter = NVSDK_NGX_Result (*)(NVSDK_NGX_Parameter**);
using TORV_Renderer_Tools_nvSDK_NGX_Release_Feature = NVSDK_NGX_Result (*)(NVSDK_NGX_Handle**);
using TORV_Renderer_Tools_nvSDK_NGX_DLSS_QueryOptimalSettings =
    NVSDK_NGX_Result (*)(NVSDK_NGX_Parameter**, uint32_t, uint32_t, int32_t, uint32_t*, uint32_t*,
                         uint32_t*, uint32_t*, uint32_t*, uint32_t*, float*);
using TORV_Renderer_Tools_nvSDK_NGX_DLSS_InitializeDLSSFeature =
    NVSDK_NGX_Result (*)(ID3D12GraphicsCommandList*, NVSDK_NGX_Handle**, NVSDK_NGX_Parameter**, uint32_t,
                         uint32_t, uint32_t, uint32_t, int32_t, bool, float, bool, bool, int32_t);
using TORV_Renderer_Tools_nvSDK_NGX_DLSS_Evaluate =
    NVSDK_NGX_Result (*)(ID3D12GraphicsCommandList*, NVSDK_NGX_Handle**, NVSDK_NGX_Parameter**,
                         ID3D12Resource*, ID3D12Resource*, ID3D12Resource*, ID3D12Resource*,
                         ID3D12Resource*, uint32_t, uint32_t, bool, float, float, float, float, float);
