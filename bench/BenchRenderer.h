#pragma once
// An offscreen renderer whose frames the bench's thread drives, and the renderer's global
// technique handles bound to the shipped base effect files for one run.

#include "BenchRunner.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"

#include "core/Globale_Definitionen_Setup.h"
#include "core/Global_StartupManager_State.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"
#include "render/shaders/QMT_D3D12_Shader_Manager.h"
#include "render/shaders/QMT_D3D12_Shader_UserObject.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

// An initialised offscreen renderer whose frames this thread drives (render thread idle).
inline void StartIdle(TQMT_D3D_Renderer& Renderer) {
  ProgramNotRunning = false;
  if (!GlobalSyncThreadAccessManager()) CreateGlobalSyncThreadAccessManager();
  if (QMT_Renderer_AntialiasingModes.empty()) BuildAntialiasingModes();
  Renderer.Renderer_Initialize();
  Renderer.SetRenderer_TimerEnabled(false);
}

// One frame as the render thread draws it: Body runs between the frame's begin and end, under
// the Rendering lock.
template <class TBody>
void DriveFrame(TQMT_D3D_Renderer& Renderer, benchmark::State& State, TBody&& Body) {
  const TRenderingLock rendering(&Renderer, INFINITE);
  ++Renderer.RenderFrameNr;
  Renderer.FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index = 0;
  bool presented = false;
  if (FAILED(Renderer.D3D12_RenderFrame_Begin())) State.SkipWithError("frame failed");
  Body();
  Renderer.D3D12_RenderFrame_End();
  Renderer.Internal_Present(presented);
  Renderer.FInterfacesToReleaseList->ReleaseToCurrentFrameNr();
}

// The scene of every used head, as one frame draws them.
inline void RenderEveryHead(TQMT_D3D_Renderer& Renderer) {
  for (int32_t i = 0; i < std::max<int32_t>(1, Renderer.FUsed_Viewports); ++i) {
    Renderer.FCurrentViewportNr = i;
    Renderer.RenderScene();
  }
}

// The renderer's global handles bound to the shipped base effect files for one run.
class TBaseTechniques {
 public:
  using THandle = IQMT_D3D12_ShaderTechnique_UserObject* TQMT_D3D_Renderer::*;
  using TRootSignature = TQMT_Renderer_D3D12_RootSignature TQMT_D3D_Renderer::*;
  // Ready once each of WaitFor gives its render states (the manager thread compiles them).
  TBaseTechniques(TQMT_D3D_Renderer& R, std::initializer_list<std::pair<THandle, TRootSignature>> WaitFor)
      : FRenderer(R), FProgramFolder(ProgramFolder) {
    SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
    QString text;
    if (!ORV_Renderer_Tools_Dll_Load(text)) return;
    ProgramFolder = QStringLiteral(LV_RESOURCES_DIR "/");
    FManager = std::make_unique<TQMT_D3D12_Shader_Manager>(&R);
    FManager->Shaders_Init(R.FD3D12_Device.get());
    for (const TQMT_D3D_Renderer::TGlobalTechnique& t : TQMT_D3D_Renderer::GlobalTechniques()) {
      FHandles.push_back(std::make_unique<TQMT_D3D12_ShaderTechnique_UserObject>(FManager.get(), QLatin1String(t.Technique)));
      FSaved.push_back(R.*t.Handle);
      R.*t.Handle = FHandles.back().get();
    }
    R.GlobalShaderTechniques_Init();
    for (const TQMT_D3D_Renderer::TGlobalTechnique& t : TQMT_D3D_Renderer::GlobalTechniques())
      if (t.Handle == &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget) R.BindGlobalTechnique(t);
    FReady = true;
    for (const auto& [handle, rs] : WaitFor) FReady = FReady && Wait(handle, rs);
  }
  ~TBaseTechniques() {
    size_t i = 0;
    if (!FSaved.empty())
      for (const TQMT_D3D_Renderer::TGlobalTechnique& t : TQMT_D3D_Renderer::GlobalTechniques()) FRenderer.*t.Handle = FSaved[i++];
    FHandles.clear();
    FManager.reset();
    ProgramFolder = FProgramFolder;
  }
  explicit operator bool() const { return FReady; }

 private:
  bool Wait(IQMT_D3D12_ShaderTechnique_UserObject* TQMT_D3D_Renderer::*H, TQMT_Renderer_D3D12_RootSignature TQMT_D3D_Renderer::*RS) {
    for (int i = 0; i < 6000; ++i) {
      if ((FRenderer.*H)->BeginUsage_IfValid(nullptr, nullptr, &(FRenderer.*RS), 0, true)) {
        (FRenderer.*H)->EndUsage();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  TQMT_D3D_Renderer& FRenderer;
  QString FProgramFolder;
  std::unique_ptr<TQMT_D3D12_Shader_Manager> FManager;
  std::vector<std::unique_ptr<TQMT_D3D12_ShaderTechnique_UserObject>> FHandles;
  std::vector<IQMT_D3D12_ShaderTechnique_UserObject*> FSaved;
  bool FReady = false;
};


// The benchmarks of the renderer run inside a Qt application (picture loading, shader thread).
inline int RunRendererBenchmarks(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
