#pragma once
// The plain C exports of libORV_OpenVR_Manager.so. Matrices are 16 floats, element (r, c) at
// index 4c + r. Results of type bool are one byte.

#include <cstdint>

struct ID3D12Resource;
struct ID3D12CommandQueue;

#if defined(ORV_OPENVR_MANAGER_BUILD)
#define ORV_VR_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define ORV_VR_EXPORT extern "C"
#endif

// The result of the last initialisation (vr::EVRInitError): 1 at load and after an unload,
// 0 after success, 208 without a headset.
ORV_VR_EXPORT int32_t VRSystem_Error_Initialization;
// -1; never changed.
ORV_VR_EXPORT int32_t VRSystem_D3D9AdapterIndex;

ORV_VR_EXPORT bool ORV_OpenVR_Init(int32_t** ErrorVariable, uint32_t* RecommendedWidth,
                                   uint32_t* RecommendedHeight);
ORV_VR_EXPORT bool ORV_OpenVR_Unload();
ORV_VR_EXPORT uint32_t ORV_OpenVR_CompositorSubmitEyes(ID3D12Resource* LeftEye, ID3D12Resource* RightEye,
                                                       ID3D12CommandQueue* Queue);
ORV_VR_EXPORT uint32_t ORV_OpenVR_CompositorSubmitEye_Left(ID3D12Resource* Texture,
                                                           ID3D12CommandQueue* Queue);
ORV_VR_EXPORT uint32_t ORV_OpenVR_CompositorSubmitEye_Right(ID3D12Resource* Texture,
                                                            ID3D12CommandQueue* Queue);
ORV_VR_EXPORT bool ORV_OpenVR_ProcessMessages();
ORV_VR_EXPORT bool ORV_OpenVR_ProcessMessage(uint32_t* EventType);
ORV_VR_EXPORT bool ORV_OpenVR_UpdateWantedSize(uint32_t* RecommendedWidth, uint32_t* RecommendedHeight);
// The third argument (predicted seconds to photons) is not read.
ORV_VR_EXPORT bool ORV_OpenVR_GetEyeViewMatrixes(float* Left, float* Right, float PredictedSeconds);
ORV_VR_EXPORT bool ORV_OpenVR_GetEyeProjectionMatrixes(float* Left, float* Right, float NearClip,
                                                       float FarClip);
ORV_VR_EXPORT bool ORV_OpenVR_GetEyeToHeadMatrixes(float* Left, float* Right);
ORV_VR_EXPORT bool ORV_OpenVR_ResetEyeMatrixes();

constexpr uint32_t ORV_OpenVR_NoCompositor = 0xFFFFFFFFu;
