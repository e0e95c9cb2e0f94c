// What a renderer on a real window (the inner runs under xvfb-run) needs around it: the started
// program's state, a stopped transport on a still clock, the window shown and exposed, and a
// renderer with the debug layer on that window.
#pragma once

#include "RendererFixture.h"

#include "core/Global_SyncThreadAccessManager.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <memory>

namespace lvtest {

inline void Pump(int Ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class TWindowRendererEnv {
 public:
  TWindowRendererEnv() {
    ProgramNotRunning = false;
    if (!GlobalSyncThreadAccessManager()) CreateGlobalSyncThreadAccessManager();
    if (QMT_Renderer_AntialiasingModes.empty()) BuildAntialiasingModes();
    // The transport stopped just now: no stopped-mode pacing.
    SetGlobalMediaManagerClock(&StillClock);
    FTransport = std::make_unique<TGlobalMediaManager>(true, false);
    GlobalMediaManager = FTransport.get();
    MessagesBefore = TQMT_D3D12_VkDevice::ValidationMessagesOfProcess();
  }
  ~TWindowRendererEnv() {
    GlobalMediaManager = nullptr;
    FTransport.reset();
    SetGlobalMediaManagerClock(nullptr);
  }
  TWindowRendererEnv(const TWindowRendererEnv&) = delete;
  TWindowRendererEnv& operator=(const TWindowRendererEnv&) = delete;

  // Shows Window at 100,80 in 320x240 and waits up to 5 s for the X server to expose it.
  static bool ShowExposed(QWindow& Window) {
    Window.setGeometry(100, 80, 320, 240);
    Window.show();
    QElapsedTimer t;
    t.start();
    while (!Window.isExposed() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return Window.isExposed();
  }
  static std::unique_ptr<TQMT_D3D_Renderer> RendererOn(QWindow& Window) {
    auto r = std::make_unique<TQMT_D3D_Renderer>(nullptr);
    r->FD3D12_EnableDebugLayer = true;
    r->FRenderWindow = &Window;
    return r;
  }

  int32_t MessagesBefore = 0;

 private:
  static int64_t StillClock() { return 1000; }
  std::unique_ptr<TGlobalMediaManager> FTransport;
};

}  // namespace lvtest
