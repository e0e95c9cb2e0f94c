// Frames on the renderer's own threads: the render loop with its hooks, pacing and stepping,
// the deferred release list, the object loader and the loading state.
#include "RendererFixture.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "render/core/QMT_D3D_Renderer_Threads.h"

#include <QElapsedTimer>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace lvtest;

namespace {

std::atomic<int64_t> g_Clock{1000};
int64_t TestClock() { return g_Clock.load(); }

void SleepMs(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

bool WaitUntil(const std::function<bool()>& Done, int TimeOutMs) {
  QElapsedTimer t;
  t.start();
  while (!Done()) {
    if (t.elapsed() > TimeOutMs) return false;
    SleepMs(2);
  }
  return true;
}

// A registered renderable object; it leaves the registry before it is freed.
struct TTestObject : TQMT_D3D_Object {
  TTestObject(TQMT_D3D_Renderer* Renderer, int32_t Address, int64_t Position) : R(Renderer) {
    FAddress = Address;
    LoadTimeStamp = Position;
    FHas_AssignedData = true;
    R->AddObjectReference(this);
  }
  ~TTestObject() override { R->RemoveObjectReference(this); }
  QString ReferenceIDString() const override { return QStringLiteral("Obj%1.%2").arg(FAddress).arg(LoadTimeStamp); }
  bool NeedsToLoadObject() override { return Wanted && !Loaded; }
  bool LoadObject() override {
    if (OnLoad) OnLoad(this);
    if (Fail) return false;
    Loaded = true;
    FObjectLoaded = true;
    return true;
  }
  void UnloadObject(bool) override {
    if (OnUnload) OnUnload();
    Loaded = false;
    FObjectLoaded = false;
    ++Unloads;
  }
  TQMT_D3D_Renderer* R;
  std::atomic<bool> Wanted{true}, Fail{false}, Loaded{false};
  std::atomic<int32_t> Unloads{0};
  std::function<void(TTestObject*)> OnLoad;
  std::function<void()> OnUnload;
};

// One initialised renderer rendering into its offscreen ring, beside a transport on a clock the
// test sets (stopped since 0 ms: below 5000 the stopped-mode pacing is off).
class RendererFrames : public InitRendererFixture {
 protected:
  void SetUp() override {
    InitRendererFixture::SetUp();
    g_Clock = 1000;
    SetGlobalMediaManagerClock(&TestClock);
    T = std::make_unique<TGlobalMediaManager>(true, false);
    GlobalMediaManager = T.get();
    Log = std::make_unique<TLogCapture>();
    R->FD3D12_EnableDebugLayer = true;
  }
  void Start() {
    R->Renderer_Initialize();
    ASSERT_TRUE(R->FRenderer_Initialized.load()) << Log->All().toStdString();
    ASSERT_TRUE(R->GetRenderer_TimerEnabled());
  }
  // Started, with the clock past the loader's pause after the initialisation (still stopped
  // less than 5 s).
  void StartLoading() {
    Start();
    g_Clock = 3000;
  }
  // Loading started with O failing every try, counted in Tries, until its first try.
  void StartFailing(TTestObject& O, std::atomic<int32_t>& Tries) {
    O.Fail = true;
    O.OnLoad = [&Tries](TTestObject*) { ++Tries; };
    StartLoading();
    ASSERT_TRUE(WaitUntil([&] { return Tries.load() >= 1; }, 5000));
  }
  void TearDown() override {
    R.reset();  // stops a rendering renderer
    GlobalMediaManager = nullptr;
    T.reset();
    SetGlobalMediaManagerClock(nullptr);
    Log.reset();
    InitRendererFixture::TearDown();
  }
  bool FramesPass(uint64_t N, int TimeOutMs = 10000) {
    const uint64_t to = R->RenderFrameNr.load() + N;
    return WaitUntil([&] { return R->RenderFrameNr.load() >= to; }, TimeOutMs);
  }
  std::vector<uint8_t> ReadImage(TQMT_Renderer_Surface& S) { return ReadSurface(*R, S); }
  std::unique_ptr<TGlobalMediaManager> T;
  std::unique_ptr<TLogCapture> Log;
};

// Hooks record what ran on which thread, in order.
struct THookTrace {
  std::mutex Lock;
  std::vector<std::pair<char, uint32_t>> Calls;
  std::vector<int64_t> FrameBegins;
  std::vector<std::pair<int32_t, int32_t>> Heads;  // (viewport, swap chain) per scene pass
};
THookTrace* g_Trace = nullptr;

void PrepareHook(void*) {
  std::scoped_lock l(g_Trace->Lock);
  g_Trace->Calls.push_back({'P', GetCurrentThreadId()});
  g_Trace->FrameBegins.push_back(GlobalRenderer.load()->RenderTime_FrameBegin);
}
void RenderHook(void* Sender) {
  auto* r = static_cast<TQMT_D3D_Renderer*>(Sender);
  std::scoped_lock l(g_Trace->Lock);
  g_Trace->Calls.push_back({'R', GetCurrentThreadId()});
  g_Trace->Heads.push_back({r->FCurrentViewportNr, r->FCurrentSwapChainNr});
}
void FinishedHook(void*) {
  std::scoped_lock l(g_Trace->Lock);
  g_Trace->Calls.push_back({'F', GetCurrentThreadId()});
}

class RendererFramesHooked : public RendererFrames {
 protected:
  void SetUp() override {
    RendererFrames::SetUp();
    g_Trace = &Trace;
    R->EvPrepareScene = &PrepareHook;
    R->EvRenderScene = &RenderHook;
    R->EvFinishedRendering = &FinishedHook;
  }
  void TearDown() override {
    R->SetRenderer_TimerEnabled(false);
    RendererFrames::TearDown();
    g_Trace = nullptr;
  }
  THookTrace Trace;
};

TEST_F(RendererFramesHooked, FramesComeWithTheHooksInOrderOnTheRenderThreadAndClearToTheBackground) {
  R->FColorBackground = {0.2f, 0.4f, 0.6f, 1.0f};
  Start();
  // Straight onto the ring images (the composition has no techniques here); the initialisation
  // switched the head textures on.
  R->FBackbuffer_RenderTargetTexture_Enabled = false;
  ASSERT_TRUE(FramesPass(6)) << Log->All().toStdString();
  R->SetRenderer_TimerEnabled(false);
  const uint32_t renderThread = R->FRenderThread->ThreadID();
  EXPECT_EQ(GetRegisteredThreadName(renderThread), QStringLiteral("ORV Renderer: Renderer"));
  {
    std::scoped_lock l(Trace.Lock);
    ASSERT_GE(Trace.Calls.size(), 18u);
    for (size_t i = 0; i + 2 < Trace.Calls.size(); i += 3) {
      EXPECT_EQ(Trace.Calls[i].first, 'P') << i;
      EXPECT_EQ(Trace.Calls[i + 1].first, 'R') << i;
      EXPECT_EQ(Trace.Calls[i + 2].first, 'F') << i;
    }
    for (const auto& c : Trace.Calls) EXPECT_EQ(c.second, renderThread);
  }
  // Every image of the ring was a back buffer by now and holds the background exactly.
  ASSERT_EQ(R->FDXGI_SwapChain, nullptr);
  ASSERT_EQ(R->FD3D12_SwapChainRenderTargets.size(), 3u);
  for (TQMT_Renderer_Surface& s : R->FD3D12_SwapChainRenderTargets) {
    const std::vector<uint8_t> px = ReadImage(s);
    ASSERT_FALSE(px.empty());
    bool all = true;
    for (size_t i = 0; i < px.size(); i += 4)
      all = all && px[i] == 51 && px[i + 1] == 102 && px[i + 2] == 153 && px[i + 3] == 255;
    EXPECT_TRUE(all) << int(px[0]) << " " << int(px[1]) << " " << int(px[2]) << " " << int(px[3]);
  }
  EXPECT_GT(R->RenderAverageFPS, 0.0);
  EXPECT_GE(R->RenderTime_DrawingScene, 1);
}

// Guards against an offscreen renderer (as an export runs it) that stops or trips the
// validation layers once its back buffer has a size of its own, larger or smaller than the ring.
TEST_F(RendererFrames, AnIndependentBackBufferRendersIntoTheOffscreenRing) {
  Start();
  const int32_t messagesBefore = TQMT_D3D12_VkDevice::ValidationMessagesOfProcess();
  const QSize client(R->FRenderWindowClientWidth, R->FRenderWindowClientHeight);
  for (const QSize size : {client * 2, QSize(160, 90)}) {
    R->SetIndependantBackbufferWidth(client.width());
    R->SetIndependantBackbufferHeight(client.height());
    R->SetUseIndependantBackbufferSize(true);
    R->Renderer_Initialize();
    R->SetIndependantBackbufferWidth(size.width());
    R->SetIndependantBackbufferHeight(size.height());
    if (R->FNeedsTo_Initialize.load()) R->Renderer_Initialize();
    ASSERT_TRUE(R->FRenderer_Initialized.load()) << Log->All().toStdString();
    ASSERT_TRUE(FramesPass(5)) << Log->All().toStdString();
    EXPECT_EQ(R->GetCurrent_BackbufferSize(), size);
    R->SetUseIndependantBackbufferSize(false);
    R->Renderer_Initialize();
    ASSERT_TRUE(FramesPass(3));
  }
  EXPECT_EQ(TQMT_D3D12_VkDevice::ValidationMessagesOfProcess(), messagesBefore) << Log->All().toStdString();
}

TEST_F(RendererFramesHooked, AFrameRateLimitKeepsFrameBeginsApart) {
  R->SetRenderFPS_Limit(30);
  R->FRenderFPSLimitEnabled = true;
  Start();
  ASSERT_TRUE(FramesPass(6));
  R->SetRenderer_TimerEnabled(false);
  std::scoped_lock l(Trace.Lock);
  ASSERT_GE(Trace.FrameBegins.size(), 6u);
  for (size_t i = 1; i < Trace.FrameBegins.size(); ++i)
    EXPECT_GE(Trace.FrameBegins[i] - Trace.FrameBegins[i - 1], 33 * 1000 - 1) << i;
}

TEST_F(RendererFramesHooked, AForceRunWithRenderingOffRendersNothing) {
  Start();
  R->SetRenderer_TimerEnabled(false);
  const uint64_t before = R->RenderFrameNr.load();
  R->FRenderThread->FRenderTimerIsInactive_Event.ResetEvent();
  R->FRenderThread->FRenderTimerForceARun_Event.SetEvent();
  EXPECT_TRUE(R->FRenderThread->FRenderTimerIsInactive_Event.WaitFor(2000));
  SleepMs(50);
  EXPECT_EQ(R->RenderFrameNr.load(), before);
}

TEST_F(RendererFramesHooked, StoppedOverFiveSecondsWithAStillPictureGivesOneFrameASecond) {
  Start();
  ASSERT_TRUE(FramesPass(2));
  g_Clock = 10000;  // the transport stopped 10 s ago
  ASSERT_TRUE(FramesPass(2, 4000));  // the first paced frame may still come at once
  const uint64_t from = R->RenderFrameNr.load();
  SleepMs(2500);
  const uint64_t paced = R->RenderFrameNr.load() - from;
  EXPECT_GE(paced, 1u);
  EXPECT_LE(paced, 4u);
  EXPECT_EQ(R->FRenderThread->Priority(), tpLower);  // paced frames run lower
  // A break renders at once.
  const uint64_t before = R->RenderFrameNr.load();
  QElapsedTimer t;
  t.start();
  R->SlowSpeedRendering_Break();
  ASSERT_TRUE(WaitUntil([&] { return R->RenderFrameNr.load() > before; }, 3000));
  EXPECT_LT(t.elapsed(), 700);
  g_Clock = 1000;
}

TEST_F(RendererFramesHooked, TheNextFrameWaitSeesPresentsOnly) {
  EXPECT_FALSE(R->WaitForNextFrameEvent(1000));  // no device: at once
  Start();
  EXPECT_TRUE(R->WaitForNextFrameEvent(2000));
  R->FFreezeScreenTimeOutMS = 500;
  R->FFreezeScreenRequested = true;
  EXPECT_TRUE(R->FFreezeScreenInitiatedEvent->WaitFor(2000));
  EXPECT_FALSE(R->FFreezeScreenRequested.load());
  R->SetRenderer_TimerEnabled(false);
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(R->WaitForNextFrameEvent(300));
  EXPECT_GE(t.elapsed(), 250);
}

TEST_F(RendererFramesHooked, TheCompleteLockStopsBothThreads) {
  Start();
  ASSERT_TRUE(FramesPass(2));
  R->EnterCriticalSection_Complete();
  EXPECT_TRUE(R->FObjectLoaderThread->InActive_Because_CriticalSection_Complete_Event.WaitFor(0));
  const uint64_t held = R->RenderFrameNr.load();
  SleepMs(200);
  EXPECT_EQ(R->RenderFrameNr.load(), held);
  R->LeaveCriticalSection_Complete();
  EXPECT_TRUE(FramesPass(2));
}

TEST_F(RendererFramesHooked, AThrowInsideTheCompleteScopeLetsBothThreadsGoOn) {
  // A full-screen switch that threw between a hand-written enter and leave stopped the output
  // for good.
  Start();
  ASSERT_TRUE(FramesPass(2));
  EXPECT_THROW(
      {
        const TRendererCompleteScope complete(*R);
        EXPECT_TRUE(R->FObjectLoaderThread->InActive_Because_CriticalSection_Complete_Event.WaitFor(0));
        throw std::runtime_error("the window could not change");
      },
      std::runtime_error);
  EXPECT_TRUE(FramesPass(2));
}

// A priority the system refuses (an ordinary user may not raise it) is reported once, not at
// every switch between the paced and the normal priority. Runs in a child without privileges.
int g_RefusedLines = 0;
void CountRefused(const QString& Text, bool, const QString&, bool) {
  if (Text.contains(QStringLiteral("refused by the system"))) ++g_RefusedLines;
}

TEST(ThreadPriority, ARefusedPriorityIsLoggedOnce) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // From nice 0 (a niced test run would refuse the normal priority too), then unprivileged.
    if (geteuid() == 0) setpriority(PRIO_PROCESS, 0, 0);
    if (getpriority(PRIO_PROCESS, 0) != 0) _exit(101);
    if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(100);
    SetLogCallback(&CountRefused);
    TQMT_ThreadPriority p;
    p.Apply("test");
    for (int i = 0; i < 5; ++i) {
      p.Set(tpHighest, "test");
      p.Set(tpLower, "test");
    }
    _exit(std::min(g_RefusedLines, 99));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "no unprivileged user to run as";
  if (WEXITSTATUS(status) == 101) GTEST_SKIP() << "runs niced without the right to undo it";
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

// ---------------------------------------------------------------- export stepping

TEST_F(RendererFrames, SteppingHandsOverOneFrameAndWaitsForTheReader) {
  StartLoading();
  ASSERT_TRUE(WaitUntil([&] { return R->FDontLoadObjectsTime.load() == 0; }, 3000));
  R->SetWaitFor_UpdatedAndWaiting_Event(true);
  ASSERT_TRUE(R->WaitForRendererUpdated(1000, false));
  EXPECT_TRUE(R->FrameWillBeComplete.load());
  // The thread waits for the reader: no frame comes.
  const uint64_t stepped = R->RenderFrameNr.load();
  SleepMs(300);
  EXPECT_EQ(R->RenderFrameNr.load(), stepped);
  // One release, one more frame, begun at the lower priority of stepping (the first stepped
  // frame may have begun before the request).
  R->RendererUpdated();
  ASSERT_TRUE(WaitUntil([&] { return R->RenderFrameNr.load() > stepped; }, 2000));
  EXPECT_EQ(R->FRenderThread->Priority(), tpLower);
  SleepMs(300);
  EXPECT_EQ(R->RenderFrameNr.load(), stepped + 1);

  // A loading object holds the frame back, unless incomplete frames are allowed.
  TTestObject loading(R.get(), 1, 0);
  loading.Fail = true;
  R->FObjectLoaderThread->FEnabled_Event.SetEvent();  // as the object's update does
  ASSERT_TRUE(WaitUntil([&] { return !R->FObjectLoaderThread->NoObjectToLoad_Event.WaitFor(0); }, 3000));
  R->RendererUpdated();
  ASSERT_TRUE(FramesPass(2));  // frames go on, none handed over
  EXPECT_FALSE(R->WaitForRendererUpdated(1200, false));
  R->FWaitFor_UpdatedAndWaiting_Event_AllowInclompleteFrame = true;
  EXPECT_TRUE(R->WaitForRendererUpdated(2000, false));
  EXPECT_FALSE(R->FrameWillBeComplete.load());
  R->FWaitFor_UpdatedAndWaiting_Event_AllowInclompleteFrame = false;
  loading.Wanted = false;
  R->SetWaitFor_UpdatedAndWaiting_Event(false);  // the last release frees the waiting thread
  EXPECT_TRUE(FramesPass(2));
}

// An object whose shader pipelines are still being made is left undrawn: the stepped frame is
// drawn again instead of being handed over without it, and pipelines that never come hold the
// position only for the renderer's limit, which the log names.
std::atomic<bool> g_PipelinesPending{false};
void PendingPipelinesHook(void* Sender) {
  if (g_PipelinesPending.load()) static_cast<TQMT_D3D_Renderer*>(Sender)->IncObjectsWaitingForShaderStates();
}

TEST_F(RendererFrames, ASteppedFrameWaitsForPipelinesStillBeingMadeButNotForEver) {
  StartLoading();
  ASSERT_TRUE(WaitUntil([&] { return R->FDontLoadObjectsTime.load() == 0; }, 3000));
  g_PipelinesPending = true;
  R->EvRenderScene = &PendingPipelinesHook;
  R->FStepPipelineWaitLimitMS = 600000;
  R->SetWaitFor_UpdatedAndWaiting_Event(true);
  ASSERT_TRUE(FramesPass(3));  // frames go on, none handed over
  EXPECT_FALSE(R->WaitForRendererUpdated(500, false));
  g_PipelinesPending = false;  // made
  ASSERT_TRUE(R->WaitForRendererUpdated(2000, false));
  EXPECT_TRUE(R->FrameWillBeComplete.load());

  R->FStepPipelineWaitLimitMS = 300;
  g_PipelinesPending = true;  // and never made
  R->WaitForRendererUpdated_Reset();
  R->RendererUpdated();
  ASSERT_TRUE(R->WaitForRendererUpdated(5000, false));
  EXPECT_TRUE(R->FrameWillBeComplete.load());
  EXPECT_TRUE(Log->Contains(QStringLiteral("object(s) whose shader pipelines were not ready in 0.3 s")))
      << Log->All().right(2000).toStdString();
  g_PipelinesPending = false;
  R->SetWaitFor_UpdatedAndWaiting_Event(false);
  EXPECT_TRUE(FramesPass(2));
}

TEST_F(RendererFrames, AnUnmatchedSteppingReleaseDoesNotDriveTheCountNegative) {
  R->SetWaitFor_UpdatedAndWaiting_Event(false);
  EXPECT_TRUE(Log->Contains(QStringLiteral("SetWaitFor_UpdatedAndWaiting_Event(false) without a matching request")));
  EXPECT_EQ(R->FWaitFor_UpdatedAndWaiting_Event.load(), 0);
  // Requests nest: two on and one off leave stepping on.
  R->SetWaitFor_UpdatedAndWaiting_Event(true);
  R->SetWaitFor_UpdatedAndWaiting_Event(true);
  R->SetWaitFor_UpdatedAndWaiting_Event(false);
  EXPECT_TRUE(R->GetWaitFor_UpdatedAndWaiting_Event());
  R->SetWaitFor_UpdatedAndWaiting_Event(false);
  EXPECT_FALSE(R->GetWaitFor_UpdatedAndWaiting_Event());
}

// ---------------------------------------------------------------- heads per frame

struct THeadCase {
  int32_t SwapChains, HeadsY, Adapters;
  std::vector<std::pair<int32_t, int32_t>> Heads;  // (viewport, swap chain) of one frame
  int32_t SwappingsPerFrame;
};

class RendererFrameHeads : public RendererFramesHooked, public testing::WithParamInterface<THeadCase> {};

TEST_P(RendererFrameHeads, EveryFrameRendersItsHeadsInOrder) {
  const THeadCase& c = GetParam();
  Start();
  R->SetRenderer_TimerEnabled(false);
  R->FUseMultiheadMode = R->FWindowedMultihead = true;
  R->FUsed_SwapChains = c.SwapChains;
  R->FUsed_HeadsY = c.HeadsY;
  R->FRenderedPreset_AdaptersCount = c.Adapters;
  {
    std::scoped_lock l(Trace.Lock);
    Trace.Heads.clear();
  }
  const int32_t swappings = R->FNumSwapChainSwappings;
  R->SetRenderer_TimerEnabled(true);
  ASSERT_TRUE(FramesPass(2));
  R->SetRenderer_TimerEnabled(false);
  const uint64_t frames = R->RenderFrameNr.load();
  std::scoped_lock l(Trace.Lock);
  ASSERT_GE(Trace.Heads.size(), c.Heads.size() * 2);
  for (size_t i = 0; i < Trace.Heads.size(); ++i) {
    EXPECT_EQ(Trace.Heads[i].first, c.Heads[i % c.Heads.size()].first) << i;
    EXPECT_EQ(Trace.Heads[i].second, c.Heads[i % c.Heads.size()].second) << i;
  }
  const uint64_t rendered = Trace.Heads.size() / c.Heads.size();
  EXPECT_LE(rendered, frames);
  EXPECT_EQ(R->FNumSwapChainSwappings - swappings, int32_t(rendered) * c.SwappingsPerFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Presets, RendererFrameHeads,
    testing::Values(THeadCase{1, 1, 6, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0},
                    THeadCase{2, 1, 4, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}, 2},
                    // Counts of 0 (not set) count as 1.
                    THeadCase{2, 0, 4, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}, 2},
                    THeadCase{0, 1, 4, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0},
                    THeadCase{3, 1, 6, {{0, 0}, {1, 1}, {2, 2}, {3, 0}}, 4}));

// ---------------------------------------------------------------- deferred release

struct TCountedObject : TQMT_D3D12_VkObject {
  explicit TCountedObject(std::atomic<int32_t>& Freed) : F(Freed) {}
  ~TCountedObject() override { ++F; }
  std::atomic<int32_t>& F;
};

TEST_F(RendererFrames, AQueuedInterfaceGoesOnceTheGpuHasPassedItsFrames) {
  std::atomic<int32_t> freed{0};
  TQMT_D3D_Renderer_InterfacesToReleaseList& list = *R->FInterfacesToReleaseList;
  R->FDXGI_BackbufferCount = 3;
  R->RenderFrameNr = 100;
  TQMT_D3D12_VkObject* o = new TCountedObject(freed);
  R->ReleaseAndNil_Interface(o);
  EXPECT_EQ(o, nullptr);
  R->ReleaseAndNil_Interface(o);  // nil stays nil and queues nothing
  EXPECT_EQ(list.Count(), 1);
  for (uint64_t frame = 100; frame <= 104; ++frame) {
    R->RenderFrameNr = frame;
    list.ReleaseToCurrentFrameNr();
    EXPECT_EQ(freed.load(), 0) << frame;
  }
  R->RenderFrameNr = 105;
  list.ReleaseToCurrentFrameNr();
  EXPECT_EQ(freed.load(), 1);
  EXPECT_TRUE(Log->Has(QStringLiteral("TQMT_D3D_Renderer_InterfacesToReleaseList: 1 resources released, 0 left")));
  EXPECT_TRUE(list.WaitForEmpty(0));

  // With frames stopped the list does not empty; the renderer's end releases each entry once.
  for (int i = 0; i < 3; ++i) R->FInterfacesToReleaseList->AddInterfaceToRelease(new TCountedObject(freed));
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(list.WaitForEmpty(1000));
  EXPECT_GE(t.elapsed(), 900);
  R.reset();
  EXPECT_EQ(freed.load(), 4);
}

// ---------------------------------------------------------------- the object loader

TEST(ObjectLoaderOrder, EarliestLoadPositionFirstThenAddress) {
  struct TCase {
    int64_t PosA;
    int32_t AddrA;
    int64_t PosB;
    int32_t AddrB;
    bool ABeforeB;
  };
  const int64_t fourMinutes = 4LL * 60 * 10000000;
  const TCase cases[] = {
      {100000000, 2, 100000000, 5, true},  // same position: lower address
      {300000000, 2, 100000000, 7, false},
      // More than four minutes apart: only the full 64 bits order them.
      {1000000000, 1, 1000000000 + fourMinutes, 0, true},
      {-fourMinutes, 9, 0, 1, true},
  };
  using TCandidate = TQMT_D3D_ObjectLoaderThread::TCandidate;
  for (const TCase& c : cases) {
    const TCandidate a{nullptr, c.PosA, c.AddrA}, b{nullptr, c.PosB, c.AddrB};
    EXPECT_EQ(TQMT_D3D_ObjectLoaderThread::LoadsBefore(a, b), c.ABeforeB) << c.PosA << " " << c.PosB;
    EXPECT_EQ(TQMT_D3D_ObjectLoaderThread::LoadsBefore(b, a), !c.ABeforeB) << c.PosA << " " << c.PosB;
  }
}

TEST_F(RendererFrames, TheLoaderLoadsOnePerPassEarliestFirstAndUnloadsOnRequest) {
  std::mutex lock;
  std::vector<std::pair<int32_t, int32_t>> order;  // (address, candidates of that pass)
  TTestObject a(R.get(), 5, 100000000), b(R.get(), 2, 100000000), c(R.get(), 7, 300000000);
  for (TTestObject* o : {&a, &b, &c})
    o->OnLoad = [&](TTestObject* Self) {
      std::scoped_lock l(lock);
      order.push_back({Self->FAddress, R->FObjectLoaderThread->FNumObjectsToLoad.load()});
    };
  StartLoading();
  ASSERT_TRUE(WaitUntil([&] { return a.Loaded && b.Loaded && c.Loaded; }, 5000));
  EXPECT_TRUE(R->FObjectLoaderThread->NoObjectToLoad_Event.WaitFor(2000));
  EXPECT_EQ(GetRegisteredThreadName(R->FObjectLoaderThread->ThreadID()), QStringLiteral("ORV Renderer: Object-loader"));
  {
    std::scoped_lock l(lock);
    const std::vector<std::pair<int32_t, int32_t>> want = {{2, 3}, {5, 2}, {7, 1}};
    EXPECT_EQ(order, want);
  }
  EXPECT_TRUE(R->WaitForObjectLoader_Idle(false, 2000));
  // An object that keeps failing keeps the loader busy: a short wait answers within its time.
  TTestObject failing(R.get(), 9, 0);
  failing.Fail = true;
  R->FObjectLoaderThread->FEnabled_Event.SetEvent();
  ASSERT_TRUE(WaitUntil([&] { return !R->FObjectLoaderThread->ObjectLoaderIsIdle_Event.WaitFor(0); }, 2000));
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(R->WaitForObjectLoader_Idle(false, 10));
  EXPECT_LT(t.elapsed(), 200);
  failing.Wanted = false;
  EXPECT_TRUE(R->WaitForObjectLoader_Idle(true, 2000));

  // A one-time unload empties it and comes back to normal.
  for (TTestObject* o : {&a, &b, &c}) o->Wanted = false;
  R->FObjectLoaderThread->NoObjectsLoaded_Event.ResetEvent();
  R->UnloadObjects();
  EXPECT_TRUE(R->FObjectLoaderThread->NoObjectsLoaded_Event.WaitFor(3000));
  ASSERT_TRUE(WaitUntil([&] { return R->FObjectLoaderUnloadObjects.load() == 0; }, 2000));
  for (TTestObject* o : {&a, &b, &c}) EXPECT_FALSE(o->Loaded) << o->FAddress;
}

// A load that keeps failing is tried again about once a second, not on every pass (each try
// writes its log lines); a new load position tries it at once, and it loads once it can.
TEST_F(RendererFrames, AFailingLoadIsRetriedOnceASecondAndANewLoadPositionAtOnce) {
  std::atomic<int32_t> tries{0};
  TTestObject failing(R.get(), 4, 1000);
  StartFailing(failing, tries);
  if (HasFatalFailure()) return;
  SleepMs(1500);
  EXPECT_GE(tries.load(), 1);
  EXPECT_LE(tries.load(), 4);  // thousands without the pause
  const int32_t before = tries.load();
  // The registry keys objects by a name holding the load position: register it again.
  R->RemoveObjectReference(&failing);
  failing.LoadTimeStamp = 2000;
  R->AddObjectReference(&failing);
  R->FObjectLoaderThread->FEnabled_Event.SetEvent();
  EXPECT_TRUE(WaitUntil([&] { return tries.load() > before; }, 3000));
  failing.Fail = false;
  EXPECT_TRUE(WaitUntil([&] { return failing.Loaded.load(); }, 5000));
}

// While the program closes nothing is loaded: an object with data that keeps failing to load is
// released once (which stops its players), then left alone until its retry time. A loader that
// released it on every pass wrote its unload lines thousands of times a second.
TEST_F(RendererFrames, WhileClosingAnUnloadedObjectIsReleasedOnceNotOnEveryPass) {
  std::atomic<int32_t> tries{0};
  TTestObject failing(R.get(), 8, 1000);
  StartFailing(failing, tries);
  if (HasFatalFailure()) return;
  struct TClosing {
    TClosing() { ProgramClosing = true; }
    ~TClosing() { ProgramClosing = false; }
  } closing;
  const int32_t triesBefore = tries.load();
  R->FObjectLoaderThread->FEnabled_Event.SetEvent();
  ASSERT_TRUE(WaitUntil([&] { return failing.Unloads.load() >= 1; }, 5000));
  const int32_t released = failing.Unloads.load();
  SleepMs(500);  // nothing more may happen over this span but at most one look after its retry time
  EXPECT_LE(failing.Unloads.load() - released, 1);
  EXPECT_LE(tries.load() - triesBefore, 1);  // a load already under way may end; no new one starts
  failing.Wanted = false;
}

TEST_F(RendererFrames, AnObjectWithoutDataThatWantsLoadingIsUnloadedInstead) {
  TTestObject o(R.get(), 3, 0);
  o.FHas_AssignedData = false;
  StartLoading();
  ASSERT_TRUE(WaitUntil([&] { return o.Unloads.load() > 0; }, 5000));
  EXPECT_FALSE(o.Loaded);
  o.Wanted = false;
}

TEST_F(RendererFrames, ObjectsDestroyedDuringScansAreNeverCalledAfterwards) {
  StartLoading();
  std::atomic<bool> stop{false};
  // Objects that never finish loading keep the loader scanning while they come and go.
  std::thread churn([&] {
    int32_t address = 100;
    while (!stop) {
      std::vector<std::unique_ptr<TTestObject>> objects;
      for (int i = 0; i < 8; ++i) {
        objects.push_back(std::make_unique<TTestObject>(R.get(), address++, i));
        objects.back()->Fail = true;
      }
      SleepMs(1);
      objects.clear();
    }
  });
  SleepMs(600);
  stop = true;
  churn.join();
  EXPECT_EQ(R->GetObjectReferenceCount(), 0);
}

// ---------------------------------------------------------------- loading state and unload-all

struct TBusyCase {
  const char* Name;
  std::function<void(TQMT_D3D_Renderer&)> Arrange;
  bool Any;
  bool Result;
  int32_t MinBusy, MinUnready;
};

class LoadingState : public RendererFrames, public testing::WithParamInterface<TBusyCase> {};

TEST_P(LoadingState, AnyObjectLoadingOrBusyAnswersForItsQuestion) {
  const TBusyCase& c = GetParam();
  R->FDontLoadObjectsTime = 0;
  c.Arrange(*R);
  int32_t busy = -1, unready = -1;
  EXPECT_EQ(R->AnyObjectLoadingOrBusy(0, c.Any, &busy, &unready), c.Result);
  EXPECT_GE(busy, c.MinBusy);
  EXPECT_GE(unready, c.MinUnready);
  EXPECT_EQ(R->AnyObjectLoadingOrBusy(0, c.Any, nullptr, nullptr), c.Result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadingState,
    testing::Values(
        TBusyCase{"Nothing", [](TQMT_D3D_Renderer&) {}, true, false, 0, 0},
        TBusyCase{"QueuedObjectCountsAtLeastOne",
                  [](TQMT_D3D_Renderer& R) { R.FObjectLoaderThread->NoObjectToLoad_Event.ResetEvent(); }, true, true,
                  1, 0},
        TBusyCase{"NotYetLoadedObjectMakesTheFrameIncomplete",
                  [](TQMT_D3D_Renderer& R) { R.IncObjectsToDrawWhichAreNotLoadedYet(); }, false, true, 0, 1},
        TBusyCase{"NotYetLoadedObjectIsNoLoading",
                  [](TQMT_D3D_Renderer& R) { R.IncObjectsToDrawWhichAreNotLoadedYet(); }, true, false, 0, 1},
        TBusyCase{"PauseAfterInitialisation", [](TQMT_D3D_Renderer& R) { R.FDontLoadObjectsTime = 1000000; }, true,
                  true, 0, 0},
        TBusyCase{"ProjectLoading",
                  [](TQMT_D3D_Renderer&) { GlobalMediaManager.load()->SetIsProjectLoading(true); }, false, true, 0,
                  0}),
    [](const testing::TestParamInfo<TBusyCase>& Info) { return std::string(Info.param.Name); });

TEST_F(RendererFrames, UnloadAllCountsItsRequests) {
  R->SetUnloadAll(true);
  R->SetUnloadAll(true);
  R->SetUnloadAll(false);
  EXPECT_TRUE(R->GetUnloadAll());
  R->SetUnloadAll(false);
  EXPECT_FALSE(R->GetUnloadAll());
  R->SetUnloadAll(false);  // unmatched: nothing
  EXPECT_FALSE(R->GetUnloadAll());
  EXPECT_EQ(R->FUnloadAllSetCounter.load(), 0);
  ProgramClosing = true;
  R->SetUnloadAll(false);  // during exit it switches on
  ProgramClosing = false;
  EXPECT_TRUE(R->GetUnloadAll());
  R->SetUnloadAll(false);
}

TEST_F(RendererFrames, UnloadAllGivesUpWaitingForALoaderThatNeverConfirms) {
  std::atomic<bool> release{false};
  TTestObject stuck(R.get(), 1, 0);
  stuck.Loaded = true;
  stuck.FObjectLoaded = true;
  stuck.Wanted = false;
  stuck.OnUnload = [&] {
    while (!release) SleepMs(5);
  };
  R->FUnloadAllWaitLimitMS = 400;
  R->FObjectLoaderThread->NoObjectsLoaded_Event.ResetEvent();
  QElapsedTimer t;
  t.start();
  R->SetUnloadAll(true);
  EXPECT_GE(t.elapsed(), 350);
  EXPECT_LT(t.elapsed(), 3000);
  EXPECT_TRUE(Log->Contains(QStringLiteral("did not unload all objects within 400 ms")));
  EXPECT_TRUE(R->GetUnloadAll());  // the request stays counted
  release = true;
  EXPECT_TRUE(R->FObjectLoaderThread->NoObjectsLoaded_Event.WaitFor(3000));
  R->SetUnloadAll(false);
  EXPECT_FALSE(R->GetUnloadAll());
}

TEST(MultibufferPresets, NineRowsAndUnknownIndexesChangeNothing) {
  QStringList names;
  TQMT_D3D_Renderer::Multibuffer_PresetListToStrings(names);
  ASSERT_EQ(names.size(), 9);
  EXPECT_EQ(names.first(), QStringLiteral("100ms (Vorwards only)"));
  EXPECT_EQ(names.last(), QStringLiteral("60s (full+ backwards)"));
  const int64_t want[9][2] = {{100, 40},   {300, 100},   {600, 200},     {1000, 333},  {4000, 1500},
                              {9000, 3000}, {12000, 4000}, {20000, 10000}, {60000, 20000}};
  for (int32_t i = 0; i < 9; ++i) {
    int64_t total = -1, offset = -1;
    TQMT_D3D_Renderer::Multibuffer_PresetIndexToValues(i, total, offset);
    EXPECT_EQ(total, want[i][0]) << i;
    EXPECT_EQ(offset, want[i][1]) << i;
  }
  for (int32_t i : {-1, 9}) {
    int64_t total = 7, offset = 8;
    TQMT_D3D_Renderer::Multibuffer_PresetIndexToValues(i, total, offset);
    EXPECT_EQ(total, 7);
    EXPECT_EQ(offset, 8);
  }
}

TEST_F(RendererFrames, TheTransportSeesTheRendererThroughItsHook) {
  IGMM_Renderer* hook = GMMRenderer();
  ASSERT_NE(hook, nullptr);
  R->FDontLoadObjectsTime = 0;
  int32_t busy = -1, unready = -1;
  EXPECT_FALSE(hook->AnyObjectLoadingOrBusy(0, true, busy, unready));
  R->SetWaitFor_UpdatedAndWaiting_Event(true);
  EXPECT_TRUE(hook->GetWaitFor_UpdatedAndWaiting_Event());
  R->SetWaitFor_UpdatedAndWaiting_Event(false);
  R.reset();
  EXPECT_FALSE(hook->GetWaitFor_UpdatedAndWaiting_Event());  // no renderer: neutral
  hook->SlowSpeedRendering_Break();
}

}  // namespace
