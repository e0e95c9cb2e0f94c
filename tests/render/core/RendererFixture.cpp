/*
 * Gives each test a renderer and checks on the way out that nothing was left behind. SetUp clears
 * the shared log, installs Capture and notes the process-wide count of validation messages before
 * the renderer exists; TearDown destroys the renderer first and compares afterwards.
 * InitRendererFixture stops short of creating a device, and IdleRendererFixture builds on it with
 * a stopped media clock. The free functions copy GPU content into byte vectors, render a frame by
 * hand, or run a test of this program again inside a virtual X display.
 */
#include "RendererFixture.h"

#include "core/Global_SyncThreadAccessManager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "render/core/QMT_D3D_Renderer_RenderingLock.h"
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"

#include "common/TestEnv.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <mutex>

namespace lvtest {

namespace {
QStringList g_lines;

// Installed for the whole test program, as the program's wiring does at start.
class TRenderHooks : public testing::Environment {
 public:
  void SetUp() override { InstallRenderHooks(); }
  void TearDown() override { RemoveRenderHooks(); }
};
// googletest takes ownership of the environment and runs its SetUp before the first test. The
// variable exists so that the registration happens during static initialisation.
[[maybe_unused]] testing::Environment* const g_RenderHooks = testing::AddGlobalTestEnvironment(new TRenderHooks);

// The renderer's threads log too.
std::mutex g_linesLock;
void Capture(const QString& Text, bool, const QString&, bool) {
  std::scoped_lock lock(g_linesLock);
  g_lines << Text;
}
}  // namespace

QStringList CapturedLines() {
  std::scoped_lock lock(g_linesLock);
  return g_lines;
}
void ClearCapturedLines() {
  std::scoped_lock lock(g_linesLock);
  g_lines.clear();
}
void AddCapturedLine(const QString& Text) {
  std::scoped_lock lock(g_linesLock);
  g_lines << Text;
}
bool LogHas(const QString& Part) {
  std::scoped_lock lock(g_linesLock);
  for (const QString& l : g_lines)
    if (l.contains(Part)) return true;
  return false;
}

void RendererFixture::SetUp() {
  ClearCapturedLines();
  // Set before the renderer is made, so that the lines of a failed device creation are there for
  // the assertion message below.
  SetLogCallback(&Capture);
  FMessagesBefore = TQMT_D3D12_VkDevice::ValidationMessagesOfProcess();
  R = std::make_unique<TQMT_D3D_Renderer>(nullptr);
  TQMT_D3D12_VkDeviceOptions options;
  // Without the validation layer the message count could stay the same whatever a test does, and
  // TearDown's comparison would mean little.
  options.EnableValidation = true;
  ASSERT_EQ(R->D3D12_Device_Create(options), S_OK) << CapturedLines().join(QLatin1Char('\n')).toStdString();
  ASSERT_TRUE(R->D3D12_DeviceIfAny(Dev));
}

void RendererFixture::TearDown() {
  // Objects left alive are reported while the device goes, so count after the renderer is gone.
  R.reset();
  EXPECT_EQ(TQMT_D3D12_VkDevice::ValidationMessagesOfProcess(), FMessagesBefore)
      << CapturedLines().join(QLatin1Char('\n')).toStdString();
  // The locals of a test body are destroyed before TearDown, but members of the fixture are not: a
  // member holding a counted resource must drop it before this check.
  EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), 0);
  SetLogCallback(nullptr);
}

void InitRendererFixture::SetUp() {
  ClearCapturedLines();
  SetLogCallback(&Capture);
  FNotRunningBefore = ProgramNotRunning.exchange(false);
  // Made by the first test that needs it and kept for the following ones; nothing here destroys
  // it.
  if (!GlobalSyncThreadAccessManager()) CreateGlobalSyncThreadAccessManager();
  if (QMT_Renderer_AntialiasingModes.empty()) BuildAntialiasingModes();
  FMessagesBefore = TQMT_D3D12_VkDevice::ValidationMessagesOfProcess();
  R = std::make_unique<TQMT_D3D_Renderer>(nullptr);
}

void InitRendererFixture::TearDown() {
  R.reset();
  EXPECT_EQ(TQMT_D3D12_VkDevice::ValidationMessagesOfProcess(), FMessagesBefore)
      << CapturedLines().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(QMT_Renderer_D3D12_Resource_COUNTER.load(), 0);
  ProgramNotRunning = FNotRunningBefore;
  SetLogCallback(nullptr);
}

namespace {
// Media time stands still, however long a test takes between two frames.
int64_t StillClock() { return 0; }
}  // namespace

// A failed ASSERT here ends this function and not the test, so a caller has to look at
// HasFatalFailure before it goes on.
void IdleRendererFixture::StartIdle(int32_t Width, int32_t Height) {
  SetGlobalMediaManagerClock(&StillClock);
  Transport = std::make_unique<TGlobalMediaManager>(true, false);
  GlobalMediaManager = Transport.get();
  R->FD3D12_EnableDebugLayer = true;
  R->FCurrent_DisplayMode_Width = Width;
  R->FCurrent_DisplayMode_Height = Height;
  R->FAutoCalcAspectRatio = false;
  R->Renderer_Initialize();
  ASSERT_TRUE(R->FRenderer_Initialized.load());
  R->SetRenderer_TimerEnabled(false);
}

// The order matters: the renderer goes while the media manager still exists, then the global
// pointer is cleared before Transport frees what it points to. The base TearDown comes last with
// its checks, and its own reset of the empty R does nothing.
void IdleRendererFixture::TearDown() {
  R.reset();
  GlobalMediaManager = nullptr;
  Transport.reset();
  SetGlobalMediaManagerClock(nullptr);
  InitRendererFixture::TearDown();
}

D3D12_RESOURCE_DESC TextureDesc(uint32_t Width, uint32_t Height, DXGI_FORMAT Format, uint16_t Mips,
                                uint32_t Flags) {
  return D3D12_Texture2DResourceDesc(Width, Height, Format, Mips, Flags);
}

// The readback heap type gives the texture both its GPU image and the mappable heap that ReadBack
// reads. ClearWith is stored in the resource for a later clear; nothing is cleared here.
void MakeReadbackTarget(TQMT_D3D_Renderer& R, TQMT_Renderer_Texture& T, TQMT_Renderer_Surface& S, uint32_t Width,
                        uint32_t Height, const TD3DColorValue& ClearWith) {
  D3D12_RESOURCE_DESC desc = TextureDesc(Width, Height, 28, 1, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET);
  D3D12_SHADER_RESOURCE_VIEW_DESC srv;
  ASSERT_EQ(R.D3D12_CreateOrUpdate_Texture_WaitFor(QStringLiteral("RT"), T, desc, srv, D3D12_HEAP_TYPE_READBACK,
                                                   nullptr, nullptr, D3D12_RESOURCE_STATE_COMMON, nullptr, nullptr,
                                                   0, 0),
            S_OK);
  ASSERT_EQ(T.GetSurfaceLevel(0, S), S_OK);
  T.Resource()->ColorValue_ToClearWith = ClearWith;
}

std::vector<uint8_t> ReadBack(TQMT_D3D_Renderer& R, TQMT_Renderer_Texture& T) {
  std::vector<uint8_t> out;
  TQMT_Renderer_D3D12_Resource* w = T.Resource();
  if (!w || !w->UploadHeap) return out;
  void* p = nullptr;
  // Clear the heap first, so what comes back can only be the GPU's copy.
  if (w->UploadHeap->Map(0, &p) != VK_SUCCESS) return out;
  std::memset(p, 0xEE, size_t(w->UploadHeap->Desc.Width));
  w->UploadHeap->Unmap(0);
  if (R.D3D12_CommandManager_EnterBeginRecording(nullptr, false) != S_OK) return out;
  // The copy's result is kept and judged after EndExecuteAndLeave, because returning straight away
  // would leave the command manager entered.
  const HRESULT copy = R.D3D12_CopyTextureToReadbackHeap(T, nullptr);
  const HRESULT end = R.D3D12_CommandManager_EndExecuteAndLeave(nullptr);
  if (FAILED(copy) || FAILED(end)) return out;
  if (w->UploadHeap->Map(0, &p) != VK_SUCCESS) return out;
  std::vector<D3D12_PLACED_SUBRESOURCE_FOOTPRINT> layouts(size_t(w->GPUResource_NumSubresources));
  std::vector<uint32_t> rows(layouts.size());
  std::vector<uint64_t> rowSizes(layouts.size());
  const D3D12_RESOURCE_DESC desc = w->GPUResource->Desc;
  R.FD3D12_Device->D3D12.GetCopyableFootprints(&desc, 0, uint32_t(layouts.size()), 0, layouts.data(),
                                               rows.data(), rowSizes.data(), nullptr);
  for (size_t k = 0; k < layouts.size(); ++k)
    for (uint32_t y = 0; y < rows[k]; ++y) {
      // RowPitch steps over the padding, and rowSizes gives the bytes that count. For 100 texels
      // of 4 bytes the pitch is 512 and the size 400: row 2 starts 1024 bytes after Offset, and
      // 400 bytes of it are appended.
      const auto* row =
          static_cast<const uint8_t*>(p) + layouts[k].Offset + uint64_t(y) * layouts[k].Footprint.RowPitch;
      out.insert(out.end(), row, row + rowSizes[k]);
    }
  w->UploadHeap->Unmap(0);
  return out;
}

// Size must not exceed the source buffer, as vkCmdCopyBuffer requires the region to lie within it.
// An empty result stands for a failed step.
std::vector<uint8_t> ReadBuffer(TQMT_D3D_Renderer& R, TQMT_Renderer_D3D12_Resource* W, size_t Size) {
  std::vector<uint8_t> out;
  ID3D12Resource* rb = nullptr;
  if (!W || !W->GPUResource ||
      FAILED(R.FD3D12_Device->CreateCommittedResource(D3D12_HeapProperties(D3D12_HEAP_TYPE_READBACK), 0,
                                                      D3D12_BufferResourceDesc(Size), D3D12_RESOURCE_STATE_COPY_DEST,
                                                      nullptr, &rb)))
    return out;
  if (R.D3D12_CommandManager_EnterBeginRecording(nullptr, false) == S_OK) {
    TQMT_D3D12_Renderer_CommandManager* m = R.FD3D12_CommandManager_Copy;
    // The state is put back after the copy, so a test can read a buffer between two steps without
    // changing what the next step finds.
    const D3D12_RESOURCE_STATES before = W->GPUResource_State;
    R.D3D12_ResourceBarrier(&m->Renderer_CommandList(), W, before, D3D12_RESOURCE_STATE_COPY_SOURCE);
    VkBufferCopy c{0, 0, Size};
    vkCmdCopyBuffer(m->CommandList()->Buffer(), W->GPUResource->Buffer, rb->Buffer, 1, &c);
    R.D3D12_ResourceBarrier(&m->Renderer_CommandList(), W, D3D12_RESOURCE_STATE_COPY_SOURCE, before);
    if (R.D3D12_CommandManager_EndExecuteAndLeave(nullptr) == S_OK) {
      void* p = nullptr;
      if (rb->Map(0, &p) == VK_SUCCESS) {
        out.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + Size);
        rb->Unmap(0);
      }
    }
  }
  rb->Release();
  return out;
}

// Made for surfaces of 4 bytes per texel: 64 by 32 gives 8192 bytes. Unlike ReadBuffer it does not
// check for a missing resource, so the surface must have one.
std::vector<uint8_t> ReadSurface(TQMT_D3D_Renderer& R, TQMT_Renderer_Surface& S) {
  std::vector<uint8_t> out;
  TQMT_Renderer_D3D12_Resource* w = S.Resource();
  const uint32_t width = uint32_t(w->GPUResource->Desc.Width), height = w->GPUResource->Desc.Height;
  const uint32_t size = width * height * 4;
  ID3D12Resource* rb = nullptr;
  if (FAILED(R.FD3D12_Device->CreateCommittedResource(D3D12_HeapProperties(D3D12_HEAP_TYPE_READBACK), 0,
                                                       D3D12_BufferResourceDesc(size),
                                                       D3D12_RESOURCE_STATE_COPY_DEST, nullptr, &rb)))
    return out;
  if (R.D3D12_CommandManager_EnterBeginRecording(nullptr, false) == S_OK) {
    TQMT_D3D12_Renderer_CommandManager* m = R.FD3D12_CommandManager_Copy;
    const D3D12_RESOURCE_STATES before = w->GPUResource_State;
    R.D3D12_ResourceBarrier(&m->Renderer_CommandList(), w, before, D3D12_RESOURCE_STATE_COPY_SOURCE);
    // A bufferRowLength of 0 means tightly packed rows in Vulkan, so the result has no padding to
    // strip as in ReadBack.
    VkBufferImageCopy c{};
    c.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    c.imageExtent = {width, height, 1};
    vkCmdCopyImageToBuffer(m->CommandList()->TransferBuffer(), w->GPUResource->Image,
                           VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, rb->Buffer, 1, &c);
    R.D3D12_ResourceBarrier(&m->Renderer_CommandList(), w, D3D12_RESOURCE_STATE_COPY_SOURCE, before);
    void* p = nullptr;
    if (R.D3D12_CommandManager_EndExecuteAndLeave(nullptr) == S_OK && rb->Map(0, &p) == VK_SUCCESS) {
      out.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + size);
      rb->Unmap(0);
    }
  }
  rb->Release();
  return out;
}

// Renders one frame at the time NowMS and returns the back buffer's bytes. The lock object lives
// until the return, so ReadSurface still runs under it.
std::vector<uint8_t> RunFrame(TQMT_D3D_Renderer& R, int64_t NowMS) {
  const TRenderingLock rendering(&R, 5000);
  EXPECT_TRUE(rendering.Held());
  R.RenderTime_FrameBegin_MS = NowMS;
  ++R.RenderFrameNr;
  R.FD3D12_DescriptorHeap_GPU_CBV_SRV_UAV_Index = 0;
  EXPECT_EQ(R.D3D12_RenderFrame_Begin(), S_OK);
  const int32_t heads = R.ActuallyUsingMultiheadMode() ? R.FUsed_Viewports : 1;
  for (int32_t i = 0; i < heads; ++i) {
    R.FCurrentViewportNr = i;
    EXPECT_TRUE(R.RenderScene());
  }
  R.D3D12_RenderFrame_End();
  // The exchange takes the request, so a later frame does not answer it again. The timeout is
  // stored before the event is set, so a thread woken by it finds the new value: NowMS 1000 with a
  // timeout of 500 gives 1500.
  if (R.FFreezeScreenRequested.exchange(false)) {
    R.FFreezeScreenTimeOut_Internal = uint32_t(NowMS) + uint32_t(R.FFreezeScreenTimeOutMS);
    R.FFreezeScreenInitiatedEvent->SetEvent();
  }
  return ReadSurface(R, *R.CurrentBackbuffer());
}

// InnerVar is set to 1 in the child, by which a test can tell that it is the inner run. A missing
// xvfb-run is reported through SkipReason; a failure after that comes back as Output without
// Passed.
TInnerRun RunUnderXvfb(const char* InnerVar, const QString& Filter, const QString& ExtraVar,
                       const QString& ExtraValue) {
  TInnerRun run;
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
  if (xvfb.isEmpty()) {
    run.SkipReason = QStringLiteral("xvfb-run is not installed (Debian packages xvfb xauth)");
    return run;
  }
  const QString dir = NewTempDir(QStringLiteral("xvfb"));
  // Xlib's D-Bus use leaks a little memory under the sanitizers; not ours. The suppressions of
  // the outer run stay.
  QByteArray supp = "leak:libdbus-1.so\n";
  const QString outer = qEnvironmentVariable("LSAN_OPTIONS");
  const qsizetype at = outer.indexOf(QStringLiteral("suppressions="));
  // The prefix is 13 characters long. From suppressions=/a/b.supp:verbosity=1 the path /a/b.supp
  // is taken, up to the colon that separates the options.
  if (at >= 0) supp += ReadFile(outer.mid(at + 13).section(QLatin1Char(':'), 0, 0));
  if (!WriteFile(dir + QStringLiteral("/lsan.supp"), supp)) {
    run.Output = "cannot write the suppressions";
    return run;
  }
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QString::fromLatin1(InnerVar), QStringLiteral("1"));
  if (!ExtraVar.isEmpty()) env.insert(ExtraVar, ExtraValue);
  env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + dir + QStringLiteral("/lsan.supp"));
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  // Another test may start its own display at the same moment: begin the search for a free
  // display number elsewhere than at xvfb-run's default.
  static std::atomic<int> g_Offset{0};
  // Starts between 200 and 699. With process id 1234 the first call gives 200 + 234 = 434 and the
  // second, 37 further on, 471; -a lets xvfb-run move on when a number is taken.
  const QString start = QString::number(200 + (QCoreApplication::applicationPid() + 37 * g_Offset++) % 500);
  process.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-n"), start, QStringLiteral("-s"),
                       QStringLiteral("-screen 0 1024x768x24"), QCoreApplication::applicationFilePath(),
                       QStringLiteral("--gtest_filter=") + Filter});
  if (!process.waitForFinished(180000)) {
    run.Output = "inner run did not finish";
    return run;
  }
  run.Output = process.readAll();
  // An exit code of 0 is not enough: a filter that matches nothing, or a test that skips itself,
  // can also exit with 0 but reports 0 tests passed.
  run.Passed = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
               run.Output.contains("[  PASSED  ] 1 test");
  return run;
}

}  // namespace lvtest
