// The shader manager's job rules on its thread (queueing, blocking, pending and raising jobs),
// the effect-file list, the render-state records and the key of a base description.

#include "render/shaders/QMT_D3D12_Shader_UserObject.h"

#include "common/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A job that answers what it is told; Hold keeps it running until released.
class TestItem : public TQMT_D3D12_Shader_Manager_ProcessItem {
 public:
  // Runs goes up before the Hold loop, so a test that sees Runs leave zero knows the manager
  // thread is inside this job and stays there until Hold is cleared.
  HRESULT ExecuteItem() override {
    ++Runs;
    while (Hold) std::this_thread::sleep_for(1ms);
    if (Raise) throw std::runtime_error("job broke");
    // The old value is compared and then lowered: with Pending at 2 the runs see 2, 1 and 0,
    // giving E_PENDING twice and S_OK on the third.
    return Pending-- > 0 ? E_PENDING : S_OK;
  }
  void ExecuteGaveUp(const QString&) override { GaveUp = true; }
  // The locks are granted at once, so the order and number of runs depend on the manager's queue
  // alone.
  bool Enter_Read(uint32_t) override { return true; }
  bool Enter_Write(uint32_t) override { return true; }
  void Leave_Read() override {}
  void Leave_Write() override {}
  // Atomic because the test thread sets and reads these while the manager thread is running the
  // job.
  std::atomic<int> Runs{0}, Pending{0};
  std::atomic<bool> Hold{false}, Raise{false}, GaveUp{false};
};

class ShaderJobs : public testing::Test {
 protected:
  TQMT_D3D12_Shader_Manager M{nullptr};
  TQMT_Ref<TestItem> A{new TestItem}, B{new TestItem}, C{new TestItem};
  TSyncEvent DoneA{true, false}, DoneB{true, false}, DoneC{true, false};
};

TEST_F(ShaderJobs, QueueingRules) {
  EXPECT_FALSE(M.AddItemToProcess(A.get()));  // blocked until the first initialisation
  // A null device is enough to open the queue here, as the test jobs create nothing on it.
  M.Shaders_Init(nullptr);
  EXPECT_FALSE(M.AddItemToProcess(nullptr));
  // (A second request while it is queued or running is the next test's case: asked while it
  // runs, it runs once more, so here the job is left alone until it is done.)
  ASSERT_TRUE(M.AddItemToProcess(A.get(), &DoneA));
  ASSERT_TRUE(DoneA.WaitFor(5000));
  EXPECT_EQ(A->Runs, 1);
  // Read straight after the wait, so the manager has to clear this flag before it signals the
  // event.
  EXPECT_FALSE(A->FIsAddedToItemsToProcess);
  // The event may still be signalled from the first run; without the reset the next wait could
  // return early and Runs would be checked before the second run.
  DoneA.ResetEvent();
  EXPECT_TRUE(M.AddItemToProcess(A.get(), &DoneA));
  ASSERT_TRUE(DoneA.WaitFor(5000));
  EXPECT_EQ(A->Runs, 2);
}

// A technique asked for new render states while its run is past them must run once more, or
// its pipelines are never made.
TEST_F(ShaderJobs, ARequestWhileTheJobRunsRunsItOnceMore) {
  M.Shaders_Init(nullptr);
  A->Hold = true;
  ASSERT_TRUE(M.AddItemToProcess(A.get(), &DoneA));
  while (A->Runs == 0) std::this_thread::sleep_for(1ms);
  // False means that no second entry was queued, yet the request is not lost: it is what brings
  // Runs to 2 below.
  EXPECT_FALSE(M.AddItemToProcess(A.get()));
  EXPECT_FALSE(M.AddItemToProcess(A.get()));  // asked twice: still one more run
  A->Hold = false;
  ASSERT_TRUE(DoneA.WaitFor(5000));
  // Waiting for idle makes the count final, whichever of the two runs set DoneA.
  M.WaitUntilIdle();
  EXPECT_EQ(A->Runs, 2);
  EXPECT_FALSE(A->FIsAddedToItemsToProcess);
}

TEST_F(ShaderJobs, JobsQueuedWhileBlockedFinishUnrun) {
  M.Shaders_Init(nullptr);
  A->Hold = true;
  ASSERT_TRUE(M.AddItemToProcess(A.get(), &DoneA));
  while (A->Runs == 0) std::this_thread::sleep_for(1ms);
  // A occupies the manager thread, so B and C are accepted but cannot start.
  ASSERT_TRUE(M.AddItemToProcess(B.get(), &DoneB));
  ASSERT_TRUE(M.AddItemToProcess(C.get(), &DoneC));
  // The clear gets its own thread because A is released from this one; a clear that waited for A
  // here would never return.
  std::thread clearing([&] { M.Shaders_Clear(); });
  // The clear has blocked the queue once a new job is refused; a job taken before that waits
  // with B and C.
  std::vector<TQMT_Ref<TestItem>> probes;
  for (;;) {
    probes.emplace_back(new TestItem);
    if (!M.AddItemToProcess(probes.back().get())) break;
    std::this_thread::sleep_for(1ms);
  }
  // Released only after a probe was refused. Earlier, the manager thread could have gone on to B
  // and C before the queue was blocked, and their run counts would not stay at zero.
  A->Hold = false;
  clearing.join();
  // A timeout of 0 does not wait: the events of dropped jobs must already be set when
  // Shaders_Clear returns, or a caller waiting on one would hang.
  EXPECT_TRUE(DoneB.WaitFor(0));
  EXPECT_TRUE(DoneC.WaitFor(0));
  EXPECT_EQ(B->Runs + C->Runs, 0);
  // The last probe is the refused one, so this covers both jobs dropped from the queue and a job
  // that never entered it.
  for (const TQMT_Ref<TestItem>& p : probes) {
    EXPECT_EQ(p->Runs, 0);
    EXPECT_FALSE(p->FIsAddedToItemsToProcess);
  }
  EXPECT_FALSE(B->FIsAddedToItemsToProcess);
  DoneB.ResetEvent();
  EXPECT_TRUE(M.AddItemToProcess(B.get(), &DoneB));  // unblocked again: queued and run
  ASSERT_TRUE(DoneB.WaitFor(5000));
  EXPECT_EQ(B->Runs, 1);
}

TEST_F(ShaderJobs, PendingJobsRunAgainAndRaisingJobsAreGivenUp) {
  lvtest::TLogCapture log;
  M.Shaders_Init(nullptr);
  A->Pending = 2;
  B->Raise = true;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(M.AddItemToProcess(A.get(), &DoneA));
  ASSERT_TRUE(M.AddItemToProcess(B.get(), &DoneB));
  ASSERT_TRUE(DoneA.WaitFor(10000));
  // A job that is given up still signals its event, so its waiter is released although no run
  // succeeded.
  ASSERT_TRUE(DoneB.WaitFor(10000));
  EXPECT_EQ(A->Runs, 3);
  EXPECT_EQ(B->Runs, 3);
  EXPECT_TRUE(B->GaveUp);
  // Three runs leave two pauses for each job, four in all, so 350 ms asks for a little under 90 ms
  // per pause on average.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 350ms);  // a pause after each but the last run
  EXPECT_EQ(log.Count(QStringLiteral("TQMT_D3D12_Shader_Manager.Execute Exception: job broke")), 3);
}

TEST(ShaderManagerLife, SameDeviceKeepsTheFilesAndTheEndDoesNotWaitForAPendingJob) {
  QTemporaryDir dir;
  QFile f(dir.filePath(QStringLiteral("fx.orvfx")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("technique T\n pass A\n");
  // Closed before the manager reads the file, so that the buffered text is on disk.
  f.close();
  auto m = std::make_unique<TQMT_D3D12_Shader_Manager>(nullptr);
  m->Shaders_Init(nullptr);
  ASSERT_NE(m->GetShaderFile(dir.filePath(QStringLiteral("fx.orvfx")), false), nullptr);
  m->Shaders_Init(nullptr);  // the same device: nothing cleared
  EXPECT_EQ(m->ShaderFilesCount(), 1);
  TQMT_Ref<TestItem> waiting{new TestItem};
  waiting->Pending = 1 << 30;  // never possible
  ASSERT_TRUE(m->AddItemToProcess(waiting.get()));
  while (waiting->Runs == 0) std::this_thread::sleep_for(1ms);
  const auto start = std::chrono::steady_clock::now();
  // Destroys the manager while its job still answers E_PENDING. The test's own reference keeps the
  // job alive, so its flag can be read afterwards.
  m.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_FALSE(waiting->FIsAddedToItemsToProcess);
}

// ---------------------------------------------------------------- effect files

class ShaderEffectFiles : public testing::Test {
 protected:
  void Write(const QString& Name, const QByteArray& Text) {
    QFile f(Dir.filePath(Name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Text);
  }
  QString Path(const char* Name) { return Dir.filePath(QLatin1String(Name)); }
  // Declared before M and therefore destroyed after it: the folder is still there while the
  // manager shuts down.
  QTemporaryDir Dir;
  TQMT_D3D12_Shader_Manager M{nullptr};
};

TEST_F(ShaderEffectFiles, ConcurrentRequestsPrepareOneFile) {
  Write(QStringLiteral("fx.orvfx"), "technique T\n pass A\n");
  M.Shaders_Init(nullptr);
  std::atomic<TQMT_D3D12_Shader_File*> seen[8] = {};
  std::vector<std::thread> threads;
  // Capturing s by reference reaches the array element itself, so a thread that outlives its loop
  // step still writes to its own slot.
  for (auto& s : seen) threads.emplace_back([&] { s = M.GetShaderFile(Path("fx.orvfx"), false); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(M.ShaderFilesCount(), 1);
  for (auto& s : seen) EXPECT_EQ(s.load(), seen[0].load());
  // Needed besides the comparison above, which would also hold if all eight requests had returned
  // null.
  ASSERT_NE(seen[0].load(), nullptr);
  EXPECT_NE(M.GetShaderTechnique(Path("fx.orvfx"), QStringLiteral("T"), 0), nullptr);
}

TEST_F(ShaderEffectFiles, ChangedOrDeletedFilesAreDropped) {
  lvtest::TLogCapture log;
  Write(QStringLiteral("fx.orvfx"), "#include \"fx.hlsl\"\ntechnique T\n pass A\n");
  Write(QStringLiteral("fx.hlsl"), "// nothing\n");
  M.Shaders_Init(nullptr);
  TQMT_D3D12_Shader_File* first = M.GetShaderFile(Path("fx.orvfx"), false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->FShaderFileNameHLSL, Path("fx.hlsl"));
  EXPECT_EQ(M.GetShaderFile(Path("fx.orvfx"), true), first);  // nothing changed
  Write(QStringLiteral("fx.orvfx"), "#include \"fx.hlsl\"\ntechnique T\n pass A\n pass B\n}\n");
  // With true the file is checked for changes: the changed one is dropped and this call returns
  // null instead of parsing it again. The pointer in first is not used after this.
  EXPECT_EQ(M.GetShaderFile(Path("fx.orvfx"), true), nullptr);
  EXPECT_TRUE(log.Contains(QStringLiteral("FAILED: File not found")));
  // This request prepares the file again; two passes prove that the new text was read, as the old
  // one had a single pass.
  TQMT_D3D12_Shader_Technique* t = M.GetShaderTechnique(Path("fx.orvfx"), QStringLiteral("T"), 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetPassesCount(), 2);
  QFile::remove(Path("fx.orvfx"));
  EXPECT_EQ(M.CheckForShaderFileHasCompileError(Path("fx.orvfx"), QStringLiteral("T")), E_INVALIDARG);
  EXPECT_EQ(M.CheckForShaderFileHasCompileError(QString(), QStringLiteral("T")), E_NOINTERFACE);
}

TEST_F(ShaderEffectFiles, TechniquesKeepVariablesAndPassNames) {
  Write(QStringLiteral("fx.orvfx"),
        "#include \"fx.hlsl\"\ntechnique T\n#define SV[TINT]c 1.0 0.5 0.25 1.0 Tint\n pass A\n pass A\n}\n");
  Write(QStringLiteral("fx.hlsl"), "#define TINT 3\n");
  M.Shaders_Init(nullptr);
  TQMT_D3D12_Shader_Technique* t = M.GetShaderTechnique(Path("fx.orvfx"), QStringLiteral("T"), 0);
  ASSERT_NE(t, nullptr);
  // The index in SV[TINT] comes from the define in fx.hlsl: TINT is 3, so the four values land in
  // entry 3 and f[2] is the third, 0.25.
  EXPECT_FLOAT_EQ(t->GetSVBaseValue(3).f[2], 0.25f);
  EXPECT_FLOAT_EQ(t->GetSVBaseValue(50).f[0], 0.0f);
  ASSERT_EQ(t->GetPassesCount(), 2);
  // A repeated pass name does not drop the pass: it keeps its position and carries the warning in
  // its name.
  EXPECT_EQ(t->GetTechniquePassNr(1)->FPassName, QStringLiteral("A WARNING: Pass[1]DUPLICATE_PASSNAME_WITH_Pass[0]"));
  TQMT_ShaderVarDescriptionsOfTechnique vars;
  ASSERT_TRUE(ParseShaderVariables(Path("fx.orvfx"), QStringLiteral("T"), vars, false));  // through the manager
  EXPECT_EQ(vars.Items[0].Name, QStringLiteral("SV[3]"));
  // Parser errors of a technique not compiled yet report the pending state.
  Write(QStringLiteral("bad.orvfx"), "technique T\n ORV_Pass_SetRT: 1\n");
  // The file says T and the request says t, because technique names are matched without regard to
  // case.
  EXPECT_EQ(M.CheckForShaderFileHasCompileError(Path("bad.orvfx"), QStringLiteral("t")), E_PENDING);
}

// ---------------------------------------------------------------- records and key

TEST(ShaderRenderStates, StatesAndArrays) {
  IQMT_Renderer_D3D12_RenderState s = RenderStateOps::Create(QStringLiteral("S"));
  EXPECT_TRUE(RenderStateOps::IsPending(*s));
  EXPECT_FALSE(RenderStateOps::IsReady(*s));
  EXPECT_FALSE(RenderStateOps::IsValid(*s));
  EXPECT_TRUE(RenderStateOps::IsNil(*s));
  s->Result_CreateRenderState = E_INVALIDARG;
  IQMT_Renderer_D3D12_RenderState c = RenderStateOps::Clone(s.get());
  EXPECT_EQ(c->FDebugName, QStringLiteral("S.Clone"));
  EXPECT_EQ(c->Result_CreateRenderState, E_INVALIDARG);
  EXPECT_FALSE(RenderStateOps::IsValid(*c));
  RenderStateOps::Reset(*c, true);
  EXPECT_TRUE(RenderStateOps::IsPending(*c));
  // Pending and valid are separate: the new state above was pending but not valid, while this one,
  // reset with true, is both.
  EXPECT_TRUE(RenderStateOps::IsValid(*c));
  TQMT_Renderer_D3D12_RenderState_Array a;
  EXPECT_TRUE(a.AllNil());
  EXPECT_FALSE(a.AnyPending());
  a.Items = {s, c};
  EXPECT_TRUE(a.AnyPending());  // c is pending again
  // SetCount does not keep the old entries: s and c are gone and all three slots are null.
  a.SetCount(3);
  EXPECT_EQ(a.Items.size(), 3u);
  EXPECT_TRUE(std::all_of(a.Items.begin(), a.Items.end(), [](const auto& i) { return !i; }));
}

TEST(ShaderKey, FollowsEveryFormatButNotTheByteCode) {
  TQMT_D3D12_ShaderTechnique_UserObject_BaseData a, b;
  a.StateDesc.Desc_Type = b.StateDesc.Desc_Type = st_Graphics;
  a.Passes_RTs_DB_Array.Passes.resize(2);
  b.Passes_RTs_DB_Array.Passes.resize(2);
  EXPECT_EQ(a.Key(), b.Key());
  const uint32_t code = 0x07230203;
  // The byte code is held as a pointer and a length, so code has to outlive b's use of it.
  b.StateDesc.Graphics.PS = {&code, 4};
  EXPECT_EQ(a.Key(), b.Key());
  b.Passes_RTs_DB_Array.Passes[1].Formats.RendertargetFormat[3] = 28;
  EXPECT_NE(a.Key(), b.Key());
  // Starts again from equal data, so the next inequality can come only from the one field changed
  // after it.
  b = a;
  b.StateDesc.Graphics.RTVFormats[0] = 87;
  EXPECT_NE(a.Key(), b.Key());
  EXPECT_FALSE(a.SameAs(b));
  b = a;
  EXPECT_TRUE(a.SameAs(b));
  // lookup3's published values for the empty key and "Four score and seven years ago".
  EXPECT_EQ(hashlittle("", 0, 0), 0xdeadbeefu);
  EXPECT_EQ(hashlittle("Four score and seven years ago", 30, 0), 0x17770551u);
  // Same 30 characters, without the terminating zero, and another seed: the third argument must
  // change the hash.
  EXPECT_EQ(hashlittle("Four score and seven years ago", 30, 1), 0xcd628161u);
}

}  // namespace
