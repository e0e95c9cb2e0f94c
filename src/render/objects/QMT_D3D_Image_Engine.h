#pragma once
// What an image object asks of the visual engine above it: the devices of other addresses, the
// manager's settings and play position, the LAN client state and the render-prepare worker pool.
// The engine installs its implementation; until then the neutral default answers (no devices,
// nothing shutting down, every pool run serial on the calling thread).

#include "platform/Win32_Types.h"
#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"
#include "render/foundation/QMT_Renderer_Types_ImageValues.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TQMT_Bitmap;
struct IQMT_D3D12_ShaderTechnique_UserObject;
class TQMT_Renderer_D3D12_DescriptorHeapSlave;
class TQMT_Renderer_Texture;
class TQMT_D3D12_Renderer_CommandManager;
class TQMT_StreamingMediaDataObject;
struct TLumaVISO_CompleteObjectDeviceStatus;

// A picture read pixel by pixel: the modifier and depth pictures. Either a picture source of the
// cache or a picture in memory; Identity tells two readers of the same picture apart from others.
struct TQMT_ImagePixels {
  TQMT_Bitmap* Bitmap = nullptr;
  const QImage* Image = nullptr;
  const void* Identity() const {
    return Bitmap ? static_cast<const void*>(Bitmap) : static_cast<const void*>(Image);
  }
  bool Assigned() const { return Identity() != nullptr; }
  int32_t TotalWidth() const;
  int32_t TotalHeight() const;
  // B, G, R, A bytes as one little-endian value; 0 outside the picture.
  uint32_t PixelAt(int32_t X, int32_t Y) const;
  // The 32-bit rows of a picture in memory (Stride in pixels); nullptr: read through PixelAt.
  const uint32_t* Rows(int32_t& Stride) const;
  static TQMT_ImagePixels Of(TQMT_Bitmap* B) { return {B, nullptr}; }
  static TQMT_ImagePixels Of(const QImage* I) { return {nullptr, I}; }
};

// The loop/playlist player attached to an object's video.
class IQMT_AV_LoopAndPlaylist_Player {
 public:
  virtual ~IQMT_AV_LoopAndPlaylist_Player() = default;
  virtual void ForcePlayerDataUpdate(TQMT_StreamingMediaDataObject* Media) = 0;
};

class IQMT_ImageObjectEngine {
 public:
  virtual ~IQMT_ImageObjectEngine() = default;

  virtual bool ProgramIsShuttingDown() { return false; }
  // The play position a load is stamped with.
  virtual int64_t PlayPosition() { return 0; }
  // The global device's "default render-target size is the back buffer's" setting.
  virtual bool DefaultRendertargetSizeOfBackbuffer() { return false; }
  // The project's default render-target size (when it is not the back buffer's).
  virtual QSize DefaultRendertargetSize() { return QSize(1920, 1080); }
  virtual bool IsLANClient() { return false; }
  // A LAN client asks the server for the text data of the text object at Address.
  virtual void RequestSurfaceFontTextData(int32_t /*Address*/) {}
  // A LAN server sends a loaded text object's text data to its clients.
  virtual void Send_SurfaceFont_TextData(int32_t /*Address*/, const QString& /*Text*/) {}
  // The object device at Address must send its full status again.
  virtual void SetObjectDeviceNeedsUpdate(int32_t /*Address*/) {}

  // Devices of other addresses (0..299); nullptr when there is none.
  virtual TLumaVISO_CompleteObjectDeviceStatus* ObjectDeviceStatus(int32_t /*Address*/) { return nullptr; }
  virtual TLumaVISO_CompleteModifierDeviceStatus* ModifierDeviceStatus(int32_t /*Nr*/) { return nullptr; }
  // The modifier device's picture when its image object is loaded; unassigned otherwise.
  virtual TQMT_ImagePixels ModifierImage(int32_t /*Nr*/) { return {}; }
  virtual TLumaVISO_CompleteDuzevDeviceStatus* LightDeviceStatus(int32_t /*Nr*/) { return nullptr; }
  virtual bool LightDeviceEnabled(int32_t /*Nr*/) { return false; }
  virtual const TLumaVISO_FogDeviceStatus* FogDeviceStatus(int32_t /*Nr*/) { return nullptr; }
  virtual const TLumaVISO_MaskCoordsDeviceStatus* MaskCoordsDeviceStatus(int32_t /*Nr*/) { return nullptr; }
  // The scene status the object device at Address keeps for its shader.
  virtual const TLumaVISO_CompleteSceneDeviceStatus* ObjectDeviceSceneStatus(int32_t /*Address*/) { return nullptr; }
  // The global device's curvilinear-projection setting.
  virtual bool CurvilinearProjection() { return false; }

  // The worker pool: Initializer runs once, then Worker on every pool thread (Parallel) or once
  // on the caller. Returns only when every copy of Worker has finished.
  virtual int32_t PoolThreadsInUse() { return 1; }
  virtual void RunOnPool(const std::function<void()>& Initializer, const std::function<void()>& Worker,
                         bool /*Parallel*/) {
    Initializer();
    Worker();
  }
};

// The installed engine, or the neutral default.
IQMT_ImageObjectEngine& ImageObjectEngine();
void SetImageObjectEngine(IQMT_ImageObjectEngine* Engine);

// What the image object uses of a 3D model; the model class implements it.
class IQMT_Renderer_3DModel {
 public:
  virtual ~IQMT_Renderer_3DModel() = default;
  // Negative on failure, like the renderer's results.
  virtual int32_t Load(const QString& File, const TMesh_PostProcessing_Options& Options) = 0;
  virtual int32_t PrepareD3DRenderData() = 0;
  virtual int32_t IndexDataCountUsed() const = 0;
  virtual bool Loaded() const = 0;
  virtual bool LoadedAndPrepared() const = 0;
  virtual int32_t MaterialsCount() const = 0;
  virtual int32_t TexturesCount() const = 0;
  virtual bool HasBonesAndWeights() const = 0;
  // The vertex format carries tangents and bitangents.
  virtual bool HasTangents() const { return false; }
  // The views of slots 0 to 7 of the animation compute pass, written into the caller's range of
  // nine (current output vertices, poses, pose or weight indexes, weights, positions, normals,
  // tangents, bitangents).
  virtual void SetComputeDescriptors(TQMT_Renderer_D3D12_DescriptorHeapSlave* Range) { (void)Range; }
  virtual int32_t VertexDataCount() const = 0;
  virtual int32_t VertexDataStride() const = 0;
  virtual const void* VertexDataInitial() const = 0;
  // Maps the current vertex buffer for writing; negative on failure.
  virtual int32_t MapCurrentVertexBuffer(void*& Data) = 0;
  virtual void UnmapCurrentVertexBuffer() = 0;
  virtual bool Animate(double TimeS, int32_t AnimationIndex, bool Forced) = 0;
  virtual bool PrepareForNextFrame() = 0;
  virtual void Unload() = 0;
  // The GPU side, on the render thread: the pose upload through a copy manager, the vertex pass
  // (one thread group per 64 vertices into the current vertex buffer, descriptors from the
  // caller's shader-visible range, the technique PosePassTechniqueName names) and the one
  // indexed draw of the whole model. Negative on failure.
  virtual int32_t UpdateD3DPosesData(TQMT_D3D12_Renderer_CommandManager* /*CommandManager_Copy*/) { return E_NOTIMPL; }
  // The range must hold the views SetComputeDescriptors wrote; the pass refreshes slot 0 (the
  // current vertex buffer alternates). TimeToWaitFor: how long to wait for the technique (ms).
  virtual int32_t DispatchPosePass(TQMT_D3D12_Renderer_CommandManager* /*CommandManager*/,
                                   TQMT_Renderer_D3D12_DescriptorHeapSlave* /*ComputeRange*/,
                                   IQMT_D3D12_ShaderTechnique_UserObject* /*Technique*/,
                                   uint32_t /*TimeToWaitFor*/ = 0) {
    return E_NOTIMPL;
  }
  virtual QString PosePassTechniqueName() const { return QString(); }
  // The material textures (made while preparing): their views go into the caller's
  // shader-visible range, one pointer a texture (nil: the picture could not be read).
  virtual int32_t PrepareD3DTextureArray(std::vector<TQMT_Renderer_Texture*>& /*Textures*/,
                                         TQMT_Renderer_D3D12_DescriptorHeapSlave* /*UsedDescriptorHeap_GPU_SRV*/,
                                         int32_t* /*TexturesCountPtr*/) {
    return E_NOTIMPL;
  }
  virtual int32_t Render(TQMT_D3D12_Renderer_CommandManager* /*CommandManager_Graphics*/) { return E_NOTIMPL; }
  // The model as runs of its index list that share one material, drawn one after another so a
  // one-texture object technique shows every material (0 before the model is prepared).
  virtual int32_t PartsCount() const { return 0; }
  // What that technique shows of a part: its material's diffuse colour and the shader slot of
  // its diffuse texture (-1: none, or not placed by PrepareD3DTextureArray). False for a part
  // without a material record.
  virtual bool PartLook(int32_t /*Part*/, TD3DColorValue& /*Diffuse*/, int32_t& /*TextureSlot*/) const { return false; }
  virtual int32_t RenderPart(TQMT_D3D12_Renderer_CommandManager* /*CommandManager_Graphics*/, int32_t /*Part*/) {
    return E_NOTIMPL;
  }
};
// The program's model (TQMT_Renderer_3DModel), named DebugName in its log lines.
std::unique_ptr<IQMT_Renderer_3DModel> QMT_Create3DModel(const QString& DebugName);
