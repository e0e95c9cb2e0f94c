// Head-mounted display output through OpenVR. The library takes no lock: the main program calls
// it only under its OpenVR manager's lock (render thread: poses, matrices, submissions; main
// thread: initialisation, events, unloading).

#include "libs/openvr_manager/ORV_OpenVR_Manager_Exports.h"
#include "libs/openvr_manager/OpenVR_Matrix.h"
#include "libs/openvr_manager/OpenVR_Standin.h"

#include <memory>

extern "C" {
// ORV_OpenVR_Init hands out the address of this variable, so a caller may go on reading it after
// the call. Together with g_System it decides whether a repeated Init returns early.
__attribute__((visibility("default"))) int32_t VRSystem_Error_Initialization = vr::VRInitError_Unknown;
__attribute__((visibility("default"))) int32_t VRSystem_D3D9AdapterIndex = -1;
}

namespace {

// Created by ORV_OpenVR_Init before it looks for a headset and destroyed by ORV_OpenVR_Unload.
// After an Init that found no headset it therefore still exists, and the matrix getters answer
// true from identity matrices.
struct TORV_OpenVR_State {
  vr::TrackedDevicePose_t Poses[vr::k_unMaxTrackedDeviceCount] = {};
  TORV_VRMatrix HeadsetView = VRMatrix_Identity();
  // Stored already inverted: SetUpCameras turns the runtime's eye-to-head transform round.
  TORV_VRMatrix HeadToEye[2] = {VRMatrix_Identity(), VRMatrix_Identity()};
  TORV_VRMatrix Projection[2] = {VRMatrix_Identity(), VRMatrix_Identity()};
  TORV_VRMatrix EyeProjection[2] = {VRMatrix_Identity(), VRMatrix_Identity()};
  float NearClip = 0.01f;
  float FarClip = 100.0f;
};

vr::IVRSystem* g_System = nullptr;
vr::IVRCompositor* g_Compositor = nullptr;
std::unique_ptr<TORV_OpenVR_State> g_State;

// Rebuilds both eyes from the stored clip distances. g_State is used unchecked, so it must exist;
// both callers see to that.
void SetUpCameras() {
  for (int eye = 0; eye < 2; ++eye) {
    const auto e = vr::EVREye(eye);
    if (g_System) {
      g_State->Projection[eye] =
          VRMatrix_FromHmd44(g_System->GetProjectionMatrix(e, g_State->NearClip, g_State->FarClip));
      g_State->HeadToEye[eye] = VRMatrix_FromHmd34(g_System->GetEyeToHeadTransform(e));
      VRMatrix_InvertAffine(g_State->HeadToEye[eye]);
    } else {
      g_State->Projection[eye] = VRMatrix_Identity();
      g_State->HeadToEye[eye] = VRMatrix_Identity();
    }
    // The matrices act on column vectors, so a point in head space passes HeadToEye first and
    // Projection second; swapping the factors would break this.
    g_State->EyeProjection[eye] = VRMatrix_Multiply(g_State->Projection[eye], g_State->HeadToEye[eye]);
  }
}

uint32_t SubmitEye(vr::IVRCompositor* compositor, vr::EVREye eye, ID3D12Resource* texture,
                   ID3D12CommandQueue* queue) {
  // The record points to data and both live on the stack, so they last just until Submit returns.
  // The null bounds stand for the whole texture.
  vr::D3D12TextureData_t data{texture, queue, 0};
  const vr::Texture_t record{&data, vr::TextureType_DirectX12, vr::ColorSpace_Gamma};
  return uint32_t(compositor->Submit(eye, &record, nullptr, vr::Submit_Default));
}

bool TakeEvent(uint32_t* type) {
  if (!g_System) return false;
  vr::VREvent_t event{};
  if (!g_System->PollNextEvent(&event, sizeof event)) return false;
  if (event.eventType == vr::VREvent_Quit || event.eventType == vr::VREvent_DriverRequestedQuit)
    g_System->AcknowledgeQuit_Exiting();
  if (type) *type = event.eventType;
  return true;
}

}  // namespace

ORV_VR_EXPORT bool ORV_OpenVR_Init(int32_t** ErrorVariable, uint32_t* RecommendedWidth,
                                   uint32_t* RecommendedHeight) {
  if (ErrorVariable) *ErrorVariable = &VRSystem_Error_Initialization;
  if (!g_State) g_State = std::make_unique<TORV_OpenVR_State>();
  // A second call after success ends here and leaves the two sizes unwritten;
  // ORV_OpenVR_UpdateWantedSize supplies them.
  if (g_System && VRSystem_Error_Initialization == vr::VRInitError_None) return true;
  if (!vr::VR_IsHmdPresent()) {
    VRSystem_Error_Initialization = vr::VRInitError_Driver_HmdDisplayNotFound;
    return false;
  }
  vr::EVRInitError error = vr::VRInitError_None;
  g_System = vr::VR_Init(&error, vr::VRApplication_Scene);
  VRSystem_Error_Initialization = error;
  if (!g_System) return false;
  g_Compositor = vr::VRCompositor();
  if (!g_Compositor) {
    // Unload shuts the runtime down, drops g_State and sets the error back to VRInitError_Unknown,
    // so callers then read 1 and not the 0 that VR_Init reported.
    ORV_OpenVR_Unload();
    return false;
  }
  uint32_t w = 0, h = 0;
  g_System->GetRecommendedRenderTargetSize(&w, &h);
  if (RecommendedWidth) *RecommendedWidth = w;
  if (RecommendedHeight) *RecommendedHeight = h;
  // ORV_OpenVR_ResetEyeMatrixes resets the seated zero pose, which matters in this tracking space.
  g_Compositor->SetTrackingSpace(vr::TrackingUniverseSeated);
  g_Compositor->WaitGetPoses(g_State->Poses, vr::k_unMaxTrackedDeviceCount, nullptr, 0);
  SetUpCameras();
  return true;
}

// Also works with nothing initialised: it then drops the state and still returns true. The
// interface pointers are cleared because they are void once the runtime has shut down.
ORV_VR_EXPORT bool ORV_OpenVR_Unload() {
  g_State.reset();
  if (g_System) {
    vr::VR_ShutdownInternal();
    g_System = nullptr;
    g_Compositor = nullptr;
    VRSystem_Error_Initialization = vr::VRInitError_Unknown;
  }
  return true;
}

// Asks the runtime for the compositor anew and does not use g_Compositor. The first failure is
// returned at once: if the left eye fails, the right one is not submitted.
ORV_VR_EXPORT uint32_t ORV_OpenVR_CompositorSubmitEyes(ID3D12Resource* LeftEye, ID3D12Resource* RightEye,
                                                       ID3D12CommandQueue* Queue) {
  vr::IVRCompositor* compositor = vr::VRCompositor();
  if (!compositor) return ORV_OpenVR_NoCompositor;
  const uint32_t left = SubmitEye(compositor, vr::Eye_Left, LeftEye, Queue);
  if (left != 0) return left;
  const uint32_t right = SubmitEye(compositor, vr::Eye_Right, RightEye, Queue);
  if (right != 0) return right;
  // Reached when both eyes were accepted. The single-eye exports leave this hand-off out.
  compositor->PostPresentHandoff();
  return 0;
}

ORV_VR_EXPORT uint32_t ORV_OpenVR_CompositorSubmitEye_Left(ID3D12Resource* Texture,
                                                           ID3D12CommandQueue* Queue) {
  if (!g_Compositor) return ORV_OpenVR_NoCompositor;
  return SubmitEye(g_Compositor, vr::Eye_Left, Texture, Queue);
}

ORV_VR_EXPORT uint32_t ORV_OpenVR_CompositorSubmitEye_Right(ID3D12Resource* Texture,
                                                            ID3D12CommandQueue* Queue) {
  if (!g_Compositor) return ORV_OpenVR_NoCompositor;
  return SubmitEye(g_Compositor, vr::Eye_Right, Texture, Queue);
}

ORV_VR_EXPORT bool ORV_OpenVR_ProcessMessages() {
  bool any = false;
  while (TakeEvent(nullptr)) any = true;
  return any;
}

ORV_VR_EXPORT bool ORV_OpenVR_ProcessMessage(uint32_t* EventType) {
  // Zeroed first, so a caller reads 0 when no event was waiting.
  if (EventType) *EventType = 0;
  return TakeEvent(EventType);
}

ORV_VR_EXPORT bool ORV_OpenVR_UpdateWantedSize(uint32_t* RecommendedWidth, uint32_t* RecommendedHeight) {
  if (!g_System) return false;
  uint32_t w = 0, h = 0;
  g_System->GetRecommendedRenderTargetSize(&w, &h);
  if (RecommendedWidth) *RecommendedWidth = w;
  if (RecommendedHeight) *RecommendedHeight = h;
  return true;
}

// Both outputs receive the same headset view; the offset of each eye is part of EyeProjection
// instead. WaitGetPoses blocks until the compositor wants the next frame, so a call paces the
// render thread.
ORV_VR_EXPORT bool ORV_OpenVR_GetEyeViewMatrixes(float* Left, float* Right, float /*PredictedSeconds*/) {
  if (!g_State) return false;
  if (g_System && g_Compositor) {
    g_Compositor->WaitGetPoses(g_State->Poses, vr::k_unMaxTrackedDeviceCount, nullptr, 0);
    // OpenVR reserves device index 0 for the headset.
    const vr::TrackedDevicePose_t& headset = g_State->Poses[0];
    // While the pose is invalid the last valid view stays in place, so the picture does not jump.
    if (headset.bPoseIsValid) {
      TORV_VRMatrix view = VRMatrix_FromHmd34(headset.mDeviceToAbsoluteTracking);
      VRMatrix_Invert(view);
      g_State->HeadsetView = view;
    }
  }
  if (Left) VRMatrix_HandOut(g_State->HeadsetView, Left);
  if (Right) VRMatrix_HandOut(g_State->HeadsetView, Right);
  return true;
}

ORV_VR_EXPORT bool ORV_OpenVR_GetEyeProjectionMatrixes(float* Left, float* Right, float NearClip,
                                                       float FarClip) {
  if (!g_State) return false;
  g_State->NearClip = NearClip;
  g_State->FarClip = FarClip;
  SetUpCameras();
  if (Left) VRMatrix_HandOut(g_State->EyeProjection[0], Left);
  if (Right) VRMatrix_HandOut(g_State->EyeProjection[1], Right);
  return true;
}

ORV_VR_EXPORT bool ORV_OpenVR_GetEyeToHeadMatrixes(float* Left, float* Right) {
  if (!g_State) return false;
  if (Left) VRMatrix_HandOut(g_State->HeadToEye[0], Left);
  if (Right) VRMatrix_HandOut(g_State->HeadToEye[1], Right);
  return true;
}

// Changes no stored matrix: the new zero shows in the poses of a later WaitGetPoses.
ORV_VR_EXPORT bool ORV_OpenVR_ResetEyeMatrixes() {
  if (!g_State) return false;
  if (g_System) g_System->ResetSeatedZeroPose();
  return true;
}
