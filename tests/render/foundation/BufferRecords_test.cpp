// Guards the buffer records: the constant-buffer ring must round its buffers to 256 bytes, write
// each update into the next buffer (so the GPU never reads a buffer being rewritten), skip
// unchanged data, refuse data larger than a buffer instead of writing past it, and keep its
// descriptor slots; the vertex-buffer pool must hand out the same record for the same frame and
// call of every round and only ever grow; locks map the upload heap from its start.

#include "common/LogCapture.h"
#include "render/foundation/QMT_D3D_Renderer_Buffers.h"

#include "VulkanTest.h"
#include "core/Globale_Definitionen_Log.h"

#include <QStringList>

#include <cstring>
#include <optional>

namespace {

// The capture of the running test; its fixture or body starts it.
std::optional<lvtest::TLogCapture> g_Log;

class ConstantBufferRing : public TVulkanTest {
 protected:
  void SetUp() override {
    TVulkanTest::SetUp();
    if (IsSkipped()) return;
    g_Log.emplace();
    ASSERT_EQ(Master.Init(Device()->Device, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 16, 0, 0), S_OK);
    ASSERT_EQ(Slave.Init(8, 0), S_OK);
  }
  void TearDown() override { g_Log.reset(); }
  static uint32_t FirstWord(TQMT_Renderer_ConstantBuffer& cb) {
    void* p = nullptr;
    EXPECT_EQ(cb.Resource()->GPUResource->Map(0, &p), VK_SUCCESS);
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    cb.Resource()->GPUResource->Unmap(0);
    return v;
  }
  TQMT_Renderer_D3D12_DescriptorHeapMaster Master{QStringLiteral("CBV")};
  TQMT_Renderer_D3D12_DescriptorHeapSlave Slave{QStringLiteral("Object"), &Master};
};

TEST_F(ConstantBufferRing, BuffersAreRoundedTo256AndTakeSlots) {
  TQMT_Renderer_ConstantBuffer_GPU ring;
  EXPECT_EQ(ring.Init(QStringLiteral("Mat"), nullptr, 3, 100, &Slave, true), E_INVALIDARG);
  ASSERT_EQ(ring.Init(QStringLiteral("Mat"), Device(), 3, 100, &Slave, true), S_OK);
  EXPECT_EQ(ring.NumBuffers(), 3);
  EXPECT_EQ(ring.Index, 2);
  for (int i = 0; i < 3; ++i) {
    TQMT_Renderer_ConstantBuffer& cb = ring.CBuffers[size_t(i)];
    EXPECT_EQ(cb.Resource()->GPUResource->GetDesc().Width, 256u);
    EXPECT_EQ(cb.CBView12_Desc.SizeInBytes, 256u);
    EXPECT_EQ(cb.Resource()->DebugName_CPU, QStringLiteral("Mat.CB_UploadHeap[%1]").arg(i));
    EXPECT_EQ(cb.CBVDescriptorHeapIndex, i);
    const TQMT_D3D12_Descriptor* d = DescriptorFromHandle(cb.CBVDescriptorHandle12);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Type, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER);
    EXPECT_EQ(d->Buffer, cb.Resource()->GPUResource->Buffer);
    EXPECT_EQ(d->Range, 256u);
    EXPECT_NE(cb.CBView12_Desc.BufferLocation, 0u);
  }
  // Same count, other size: kept as it is.
  ID3D12Resource* first = ring.CBuffers[0].Resource()->GPUResource;
  EXPECT_EQ(ring.Init(QStringLiteral("Mat"), Device(), 3, 1000, &Slave, true), S_FALSE);
  EXPECT_EQ(ring.CBuffers[0].Resource()->GPUResource, first);
  // Re-created on the same heap: the entries keep their slots.
  ring.SetToNil();
  EXPECT_TRUE(ring.IsNil(false));
  ASSERT_EQ(ring.Init(QStringLiteral("Mat"), Device(), 3, 100, &Slave, true), S_OK);
  EXPECT_EQ(ring.CBuffers[2].CBVDescriptorHeapIndex, 2);
  ring.Release();
  EXPECT_EQ(ring.NumBuffers(), 0);
  EXPECT_EQ(ring.Index, -1);
  EXPECT_TRUE(ring.IsNil(false));
}

TEST_F(ConstantBufferRing, UpdatesGoToTheNextBufferAndWrap) {
  TQMT_Renderer_ConstantBuffer_GPU ring;
  ASSERT_EQ(ring.Init(QStringLiteral("Mat"), Device(), 3, 100, nullptr, false), S_OK);
  EXPECT_EQ(ring.CBuffers[0].CBVDescriptorHandle12.ptr, 0u);  // no slave: no view
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ring.UpdateData(&i, 4, false), S_OK);
    EXPECT_EQ(ring.Index, int32_t(i));
    EXPECT_EQ(ring.BufferLocation_GPU(), ring.CBuffers[i].CBView12_Desc.BufferLocation);
  }
  const uint32_t four = 4;
  EXPECT_EQ(ring.UpdateData(&four, 4, false), S_FALSE);  // nothing changed since
  EXPECT_EQ(ring.Index, 0);
  EXPECT_EQ(FirstWord(ring.CBuffers[0]), 0u);
  ring.NeedsUpdate();
  EXPECT_EQ(ring.UpdateData(&four, 4, false), S_OK);
  EXPECT_EQ(ring.Index, 1);
  EXPECT_EQ(FirstWord(ring.CBuffers[1]), 4u);
  EXPECT_EQ(FirstWord(ring.CBuffers[2]), 2u);
  EXPECT_EQ(ring.UpdateData(&four, 4, true), S_OK);
  EXPECT_EQ(FirstWord(ring.CBuffers[2]), 4u);
  EXPECT_EQ(ring.UpdateData(nullptr, 4, true), E_INVALIDARG);
  EXPECT_EQ(ring.UpdateData(&four, 0, true), E_INVALIDARG);
}

// Data larger than the rounded buffer would be copied past its end.
TEST_F(ConstantBufferRing, OversizedDataIsRefused) {
  TQMT_Renderer_ConstantBuffer_GPU ring;
  ASSERT_EQ(ring.Init(QStringLiteral("Mat"), Device(), 2, 100, nullptr, false), S_OK);
  std::vector<uint8_t> big(257, 0xAB);
  EXPECT_EQ(ring.UpdateData(big.data(), int32_t(big.size()), true), E_INVALIDARG);
  ASSERT_EQ(g_Log->Texts().size(), 1);
  EXPECT_TRUE(g_Log->Texts()[0].contains(QStringLiteral("257 bytes do not fit into 256")));
  EXPECT_EQ(ring.UpdateData(big.data(), 256, true), S_OK);
}

TEST(ConstantBufferRingRecords, EmptyRingAndPrepare) {
  TQMT_Renderer_ConstantBuffer_GPU ring;
  EXPECT_TRUE(ring.IsNil(false));
  EXPECT_EQ(ring.SwitchIndexToNextBuffer(), -1);
  EXPECT_EQ(ring.CBVDescriptorHandlePtr(), nullptr);
  ring.Prepare(2);
  EXPECT_EQ(ring.Index, 1);
  EXPECT_TRUE(bool(ring.CBuffers[0].CBuffer));
  EXPECT_TRUE(ring.IsNil(true));  // wrappers without buffers
  uint32_t x = 1;
  EXPECT_EQ(ring.UpdateData(&x, 4, true), E_INVALIDARG);
}

struct PoolStep {
  bool NewFrame;  // Next_Frame before the call
  uint32_t Frame, Call;
};
TEST(VertexBufferPool, FramesCycleAndRecordsAreReused) {
  TQMT_Renderer_VertexBufferArrayArray pool(3, QStringLiteral("Mesh"));
  EXPECT_EQ(pool.VB(), nullptr);
  const PoolStep steps[] = {{true, 0, 0}, {false, 0, 1}, {true, 1, 0},  {false, 1, 1}, {false, 1, 2},
                            {true, 2, 0}, {true, 0, 0},  {false, 0, 1}, {true, 1, 0},  {false, 1, 1}};
  TQMT_Renderer_VertexBuffer* frame0call1 = nullptr;
  for (const PoolStep& s : steps) {
    if (s.NewFrame) pool.Next_Frame();
    pool.Next_Call();
    EXPECT_EQ(pool.Index_Frame(), s.Frame);
    EXPECT_EQ(pool.Index_CallNrInFrame(), s.Call);
    ASSERT_NE(pool.VB(), nullptr);
    if (s.Frame == 1 && s.Call == 2) {
      EXPECT_EQ(pool.DebugName_VB(), QStringLiteral("Mesh.1.2"));
    }
    if (s.Frame == 0 && s.Call == 1) {
      if (!frame0call1) {
        pool.VB()->Prepare();
        pool.VB()->nElements = 77;  // what the drawing code filled in
        frame0call1 = pool.VB();
      } else {
        EXPECT_EQ(pool.VB(), frame0call1);
        EXPECT_EQ(pool.VB()->nElements, 77);  // the record kept its buffer
      }
    }
  }
  pool.SetToNil();
  EXPECT_EQ(frame0call1->nElements, 0);
}

TEST(BufferRecords, LocksMapTheUploadHeapFromItsStart) {
  lvtest::TLogCapture log;
  TQMT_Renderer_VertexBuffer vb;
  vb.DebugName = QStringLiteral("VB");
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(vb.Lock(64, 16, &p, 0), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(vb.Unlock(), S_OK);
  D3DVERTEXBUFFER_DESC desc;
  EXPECT_EQ(vb.GetDesc(&desc), S_FALSE);
  vb.Prepare();
  vb.Prepare();
  EXPECT_EQ(log.Texts(), QStringList{QStringLiteral("TQMT_Renderer_VertexBuffer(VB).Prepare DUPLICATE call")});

  TQMT_Renderer_IndexBuffer ib;
  ib.Prepare();
  EXPECT_EQ(ib.Unlock(), S_FALSE);
  EXPECT_TRUE(ib.IsNil());
  ib.nElements = 6;
  ib.SetToNil();
  EXPECT_EQ(ib.nElements, 0);
  TQMT_Renderer_VertexIndexRenderData both;
  both.Prepare();
  both.Prepare();
  EXPECT_EQ(log.Texts().last(), QStringLiteral("TQMT_Renderer_VertexIndexRenderData().Prepare DUPLICATE call"));
}

class BufferLocks : public TVulkanTest {};
TEST_F(BufferLocks, LockIgnoresTheOffset) {
  TQMT_Renderer_VertexBuffer vb;
  vb.Prepare();
  TQMT_Renderer_D3D12_Resource* r = vb.Resource();
  r->UploadHeap = TestBuffer(Device(), D3D12_HEAP_TYPE_UPLOAD, 256);
  ASSERT_NE(r->UploadHeap, nullptr);
  void* start = nullptr;
  void* at64 = nullptr;
  ASSERT_EQ(vb.Lock(0, 0, &start, 0), S_OK);
  ASSERT_EQ(vb.Unlock(), S_OK);
  ASSERT_EQ(vb.Lock(64, 16, &at64, 0), S_OK);
  EXPECT_EQ(at64, start);
  EXPECT_EQ(vb.Unlock(), S_OK);
}

}  // namespace
