/*
 * Declares the OpenVR types and calls the manager needs and routes the loader calls through a
 * replaceable table of functions. VR_Init and VRCompositor ask the table that Runtime returns for
 * an interface by version string and cast the untyped result; the manager then works through the
 * virtual methods of IVRSystem and IVRCompositor. VR_Init has to succeed before those interfaces
 * are used, and VR_ShutdownInternal ends their life.
 */
#pragma once
// The part of the OpenVR API the manager library uses, as plain records and two interfaces.
// OpenVR does not exist on this platform: the installed runtime reports that no head-mounted
// display is present. Tests install a fake runtime.

#include <cstdint>

struct ID3D12Resource;
struct ID3D12CommandQueue;

namespace vr {

enum EVRInitError : int32_t {
  VRInitError_None = 0,
  VRInitError_Unknown = 1,
  VRInitError_Init_InstallationNotFound = 100,
  VRInitError_Init_InterfaceNotFound = 105,
  VRInitError_Driver_HmdDisplayNotFound = 208,
};

enum EVRApplicationType : int32_t { VRApplication_Other = 0, VRApplication_Scene = 1 };
enum EVREye : int32_t { Eye_Left = 0, Eye_Right = 1 };
enum ETrackingUniverseOrigin : int32_t { TrackingUniverseSeated = 0, TrackingUniverseStanding = 1 };
enum ETextureType : int32_t { TextureType_DirectX12 = 4 };
enum EColorSpace : int32_t { ColorSpace_Auto = 0, ColorSpace_Gamma = 1 };
enum EVRSubmitFlags : int32_t { Submit_Default = 0 };
using EVRCompositorError = int32_t;
constexpr EVRCompositorError VRCompositorError_None = 0;

// Length of the pose array the manager passes to WaitGetPoses.
constexpr uint32_t k_unMaxTrackedDeviceCount = 64;
constexpr uint32_t VREvent_Quit = 700;
constexpr uint32_t VREvent_DriverRequestedQuit = 704;

constexpr const char* IVRSystem_Version = "IVRSystem_021";
constexpr const char* IVRCompositor_Version = "IVRCompositor_024";

// Three rows of four: rotation in columns 0 to 2, translation in column 3.
struct HmdMatrix34_t {
  float m[3][4];
};
struct HmdMatrix44_t {
  float m[4][4];
};
struct HmdVector3_t {
  float v[3];
};

struct TrackedDevicePose_t {
  HmdMatrix34_t mDeviceToAbsoluteTracking;
  HmdVector3_t vVelocity;
  HmdVector3_t vAngularVelocity;
  int32_t eTrackingResult;
  // The manager takes the headset's transform over only when this is true.
  bool bPoseIsValid;
  bool bDeviceIsConnected;
};

// 64 bytes, as the runtime hands it over.
struct VREvent_t {
  uint32_t eventType;
  uint32_t trackedDeviceIndex;
  float eventAgeSeconds;
  // Payload that depends on the event type: 4 + 4 + 4 + 52 bytes make 64.
  uint8_t data[52];
};
// The manager passes sizeof event to PollNextEvent, so a changed field would change what the
// runtime is told.
static_assert(sizeof(VREvent_t) == 64);

struct D3D12TextureData_t {
  ID3D12Resource* m_pResource;
  ID3D12CommandQueue* m_pCommandQueue;
  uint32_t m_nNodeMask;
};

struct Texture_t {
  // Untyped; for TextureType_DirectX12 it points to a D3D12TextureData_t.
  void* handle;
  ETextureType eType;
  EColorSpace eColorSpace;
};

struct VRTextureBounds_t {
  float uMin, vMin, uMax, vMax;
};

class IVRSystem {
 public:
  virtual void GetRecommendedRenderTargetSize(uint32_t* Width, uint32_t* Height) = 0;
  virtual HmdMatrix44_t GetProjectionMatrix(EVREye Eye, float Near, float Far) = 0;
  virtual HmdMatrix34_t GetEyeToHeadTransform(EVREye Eye) = 0;
  virtual void ResetSeatedZeroPose() = 0;
  virtual bool PollNextEvent(VREvent_t* Event, uint32_t EventSize) = 0;
  virtual void AcknowledgeQuit_Exiting() = 0;

 protected:
  // Protected, so no caller can delete the object through this interface: its life is the
  // runtime's business.
  virtual ~IVRSystem() = default;
};

class IVRCompositor {
 public:
  virtual void SetTrackingSpace(ETrackingUniverseOrigin Origin) = 0;
  virtual EVRCompositorError WaitGetPoses(TrackedDevicePose_t* RenderPoses, uint32_t RenderCount,
                                          TrackedDevicePose_t* GamePoses, uint32_t GameCount) = 0;
  virtual EVRCompositorError Submit(EVREye Eye, const Texture_t* Texture,
                                    const VRTextureBounds_t* Bounds, EVRSubmitFlags Flags) = 0;
  virtual void PostPresentHandoff() = 0;

 protected:
  virtual ~IVRCompositor() = default;
};

// The loader functions of the runtime.
struct TOpenVRRuntime {
  bool (*VR_IsHmdPresent)();
  uint32_t (*VR_InitInternal2)(EVRInitError* Error, EVRApplicationType Type, const char* StartupInfo);
  bool (*VR_IsInterfaceVersionValid)(const char* Version);
  // Returns an untyped pointer that is cast to IVRSystem or IVRCompositor, so a fake has to hand
  // out a pointer to exactly that base class.
  void* (*VR_GetGenericInterface)(const char* Version, EVRInitError* Error);
  void (*VR_ShutdownInternal)();
};

const TOpenVRRuntime& Runtime();
// nullptr restores the machine's runtime (none). Not thread-safe: tests only.
void InstallRuntime(const TOpenVRRuntime* Runtime);

inline bool VR_IsHmdPresent() { return Runtime().VR_IsHmdPresent(); }
inline void VR_ShutdownInternal() { Runtime().VR_ShutdownInternal(); }

// As the OpenVR header's inline initialisation.
inline IVRSystem* VR_Init(EVRInitError* Error, EVRApplicationType Type, const char* StartupInfo = nullptr) {
  IVRSystem* system = nullptr;
  EVRInitError error = VRInitError_None;
  // The token it returns is dropped; success is judged by error alone.
  Runtime().VR_InitInternal2(&error, Type, StartupInfo);
  if (error == VRInitError_None) {
    if (Runtime().VR_IsInterfaceVersionValid(IVRSystem_Version)) {
      system = static_cast<IVRSystem*>(Runtime().VR_GetGenericInterface(IVRSystem_Version, &error));
    } else {
      // Initialisation had succeeded by now, so it is undone before the failure is reported.
      Runtime().VR_ShutdownInternal();
      error = VRInitError_Init_InterfaceNotFound;
    }
  }
  if (Error) *Error = error;
  return system;
}

inline IVRCompositor* VRCompositor() {
  EVRInitError error = VRInitError_None;
  // The error is discarded; a null result is the sole sign of failure.
  return static_cast<IVRCompositor*>(Runtime().VR_GetGenericInterface(IVRCompositor_Version, &error));
}

}  // namespace vr
