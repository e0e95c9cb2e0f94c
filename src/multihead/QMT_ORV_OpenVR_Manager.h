#pragma once
// TORV_OpenVR_Manager: the program's side of head-mounted display output. It loads our headset
// library (libORV_OpenVR_Manager.so) by absolute path from the program's folder on the first
// Init_VR, binds its 12 exports in order, keeps the eye matrices and the wanted eye size, and
// passes events and eye textures through. Every method holds FAccessCS; the render thread (view
// matrices, submit), object preparation (projection) and the main thread (events, size, init,
// release) all enter it. The binding itself is process-wide, written only under an instance's lock.

#include "render/core/QMT_D3D_Renderer_Hooks.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"

#include <QString>

#include <cstdint>
#include <mutex>

struct ID3D12Resource;
struct ID3D12CommandQueue;

class TORV_OpenVR_Manager final : public IQMT_RendererOpenVRManager {
 public:
  // LibraryFile: the library's absolute path; empty: the program's folder and the usual name.
  explicit TORV_OpenVR_Manager(const QString& LibraryFile = QString());
  ~TORV_OpenVR_Manager() override;
  TORV_OpenVR_Manager(const TORV_OpenVR_Manager&) = delete;
  TORV_OpenVR_Manager& operator=(const TORV_OpenVR_Manager&) = delete;

  bool Active() override;
  uint32_t GetORV_OpenVR_InitError() override;
  bool Init_VR() override;
  int32_t Release_VR(bool SetQuited) override;
  bool OpenVRQuited() override;
  void SetOpenVRQuited(bool Value) override;
  bool ProcessMessage(uint32_t& EventType) override;
  bool ProcessMessages();
  bool UpdateWantedSize(uint32_t CompareToWidth, uint32_t CompareToHeight) override;
  uint32_t WantedWidth() const override { return ORV_OpenVR_WantedWidth; }
  uint32_t WantedHeight() const override { return ORV_OpenVR_WantedHeight; }
  bool UpdateEyeProjectionMatrixes(float NearPlane, float FarPlane);
  // Render thread: (true, nullptr) opens a frame, the first (false, ...) of a frame fetches.
  bool UpdateEyeViewMatrixes(bool Reset_UpdateEyeViewMatrixes_CalledForThisFrame,
                             const float* fPredictedSecondsToPhotonsFromNow) override;
  bool ResetEyeViewMatrixes();
  uint32_t SubmitEyes(ID3D12Resource* pLeftEyeTexture, ID3D12Resource* pRightEyeTexture,
                      ID3D12CommandQueue* pCommandQueue) override;
  QString LastHintStr();

  // Read by the renderer's camera set-up.
  TD3DXMatrix ORV_OpenVR_EyeToHeadMatrix_LeftEye, ORV_OpenVR_EyeToHeadMatrix_RightEye;
  TD3DXMatrix ORV_OpenVR_ProjectionMatrix_LeftEye, ORV_OpenVR_ProjectionMatrix_RightEye;
  TD3DXMatrix ORV_OpenVR_ViewMatrix_LeftEye, ORV_OpenVR_ViewMatrix_RightEye;

 private:
  bool ActiveLocked();
  bool UpdateEyeProjectionMatrixesLocked(float NearPlane, float FarPlane);
  void Hint(const QString& Text);

  std::recursive_mutex FAccessCS;
  QString FLibraryFile;
  int32_t* FORV_OpenVR_InitError = nullptr;
  bool FOpenVRQuited = false;
  QString FLastHintStr;
  bool FUpdateEyeViewMatrixes_CalledForThisFrame = false;
  float FSeconds_FromUpdateEyeMatrixes_ToSubmit = 0;
  int64_t FMikroSeconds_UpdateEyeMatrixes_Reset = 0, FMikroSeconds_UpdateEyeMatrixes = 0, FMikroSeconds_Submit = 0;
  uint32_t ORV_OpenVR_WantedWidth = 0, ORV_OpenVR_WantedHeight = 0;
  int32_t ORV_OpenVR_Windowed_Top = 0, ORV_OpenVR_Windowed_Left = 0;
  uint32_t ORV_OpenVR_Windowed_Width = 0, ORV_OpenVR_Windowed_Height = 0;
};

// The library's file name beside the program.
extern const char* const kOpenVRManagerLibraryFile;  // "libORV_OpenVR_Manager.so"
