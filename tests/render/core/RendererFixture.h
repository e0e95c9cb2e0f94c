#pragma once
// A renderer with its own Vulkan device on the CPU driver, validation layers on when installed.
// Every test checks on the way out that no validation message was raised and that every GPU
// object the test made is gone once the renderer is.

#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Hooks.h"

#include "playback/GlobalMedia_Manager.h"

#include "common/LogCapture.h"
#include "core/Globale_Definitionen_Log.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstring>
#include <memory>
#include <vector>

namespace lvtest {

// The log lines of the running test, taken under the lock the renderer's threads append with.
QStringList CapturedLines();
void ClearCapturedLines();
void AddCapturedLine(const QString& Text);
bool LogHas(const QString& Part);

class RendererFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Begin and end of one recording on the copy manager, waited for.
  void Begin() { ASSERT_EQ(R->D3D12_CommandManager_EnterBeginRecording(nullptr, false), S_OK); }
  HRESULT End() { return R->D3D12_CommandManager_EndExecuteAndLeave(nullptr); }

  std::unique_ptr<TQMT_D3D_Renderer> R;
  TQMT_D3D12_VkDevice* Dev = nullptr;
  int32_t FMessagesBefore = 0;
};

// A renderer without a device yet, with what its own initialisation needs: the program marked
// running, the cross-thread access manager and the antialiasing mode list. On the way out no
// validation message may have been raised and no GPU object may be left.
class InitRendererFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<TQMT_D3D_Renderer> R;
  bool FNotRunningBefore = true;
  int32_t FMessagesBefore = 0;
};

// An initialised offscreen renderer whose frames the test runs itself (render thread idle),
// beside a stopped transport on a still clock.
class IdleRendererFixture : public InitRendererFixture {
 protected:
  // Width x Height back buffer; asserts the initialisation.
  void StartIdle(int32_t Width, int32_t Height);
  void TearDown() override;
  std::unique_ptr<TGlobalMediaManager> Transport;
};

D3D12_RESOURCE_DESC TextureDesc(uint32_t Width, uint32_t Height, DXGI_FORMAT Format, uint16_t Mips = 1,
                                uint32_t Flags = 0);
// A single-sampled RGBA8 render target whose pixels ReadBack can copy, with its level-0 surface;
// a clear paints it ClearWith.
void MakeReadbackTarget(TQMT_D3D_Renderer& R, TQMT_Renderer_Texture& T, TQMT_Renderer_Surface& S, uint32_t Width,
                        uint32_t Height, const TD3DColorValue& ClearWith);

// Runs this test program again inside an X display of its own (xvfb-run, xcb platform) with
// InnerVar set and the given test filter. Empty SkipReason and Passed tell how it went; Output
// holds what the inner run printed.
struct TInnerRun {
  QString SkipReason;
  bool Passed = false;
  QByteArray Output;
};
TInnerRun RunUnderXvfb(const char* InnerVar, const QString& Filter, const QString& ExtraVar = QString(),
                       const QString& ExtraValue = QString());

// Bytes of a texture's sub-resources as the GPU holds them, copied through its CPU heap
// (rows tight, planes one after another).
std::vector<uint8_t> ReadBack(TQMT_D3D_Renderer& R, TQMT_Renderer_Texture& T);
// The first Size bytes of a buffer as the GPU holds them, copied into a fresh readback buffer;
// the buffer keeps its state. Empty when the copy fails.
std::vector<uint8_t> ReadBuffer(TQMT_D3D_Renderer& R, TQMT_Renderer_D3D12_Resource* W, size_t Size);
// The pixels of a surface of four bytes per pixel (a ring image, a head target), copied into a
// readback buffer; the surface keeps its state.
std::vector<uint8_t> ReadSurface(TQMT_D3D_Renderer& R, TQMT_Renderer_Surface& S);
// A headset runtime that answers every call neutrally (not active, nothing to size or send);
// fakes override what they watch.
struct TQuietHeadset : IQMT_RendererOpenVRManager {
  bool Active() override { return false; }
  int32_t Release_VR(bool) override { return 0; }
  bool ProcessMessage(uint32_t&) override { return false; }
  bool UpdateWantedSize(uint32_t, uint32_t) override { return false; }
  uint32_t WantedWidth() const override { return 0; }
  uint32_t WantedHeight() const override { return 0; }
};

// One frame as the render thread runs it (every head, the freeze capture's hand-over), started
// at NowMS on the test's thread with the render thread idle; the back buffer's pixels.
std::vector<uint8_t> RunFrame(TQMT_D3D_Renderer& R, int64_t NowMS);

}  // namespace lvtest
