#pragma once
// Shared by the warp and soft-edge drawing tests: the warp output's techniques made valid on
// the renderer, the log lines worth printing when a drawing test failed, and whether the
// Rendering lock is free.

#include "../render/core/RendererFixture.h"
#include "../render/core/Techniques.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <thread>

namespace mhtest {

using lvtest::BaseShaderTechniques;

// Whether another thread gets the Rendering lock at once (it is not held by anyone).
inline bool RenderingLockFree(TQMT_D3D_Renderer& R) {
  bool got = false;
  std::thread t([&] { got = TRenderingLock(&R, 0).Held(); });
  t.join();
  return got;
}

// The composition, the warp's techniques and the untextured quad, valid (asserted).
inline std::unique_ptr<BaseShaderTechniques> WarpOutputTechniques(TQMT_D3D_Renderer& R) {
  auto base = std::make_unique<BaseShaderTechniques>(R, R.FD3D12_Device.get());
  for (auto h : {&TQMT_D3D_Renderer::FD3D12_ShaderTechnique_BackbufferRendertarget,
                 &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_SoftedgeWarp_WarpVertex,
                 &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_SoftedgeWarp_SimpleVertex,
                 &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_SoftedgeWarp_WarpMap,
                 &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_SoftedgeWarp_WarpMapRead,
                 &TQMT_D3D_Renderer::FD3D12_ShaderTechnique_Quad_UnTextured})
    for (const TQMT_D3D_Renderer::TGlobalTechnique& t : TQMT_D3D_Renderer::GlobalTechniques())
      if (t.Handle == h) {
        EXPECT_TRUE(BaseShaderTechniques::BecomesValid(t, R)) << t.Technique;
      }
  return base;
}

// Errors, failures and lines naming Topic.
inline void PrintFailureLog(const QString& Topic) {
  for (const QString& l : lvtest::CapturedLines())
    if (l.contains(QStringLiteral("rror")) || l.contains(QStringLiteral("FAILED")) || l.contains(Topic))
      std::printf("LOG %s\n", qPrintable(l));
}

}  // namespace mhtest
