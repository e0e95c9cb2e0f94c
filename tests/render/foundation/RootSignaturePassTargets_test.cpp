// Guards the root-signature record (offsets read past the end, the shader manager told to drop a
// root signature only when asked and only when one is held) and the pass-target collections,
// whose comparison decides whether pipeline states must be rebuilt: a changed format must make
// them unequal.

#include "render/foundation/QMT_D3D_Renderer_RootSignature.h"

#include <gtest/gtest.h>

namespace {

// A counting callback takes the shader manager's place: the fixture hooks it in before a test and
// unhooks it afterwards, so g_Removed tells how often a root signature was reported as dropped.
// The pass-target tests do without the hook. They take their collections from Passes and compare
// them, once through a table of pairs and once by changing a copy step by step.
int g_Removed = 0;
void CountRemove(TQMT_Renderer_D3D12_RootSignature*) { ++g_Removed; }

class RootSignatureRecord : public testing::Test {
 protected:
  void SetUp() override {
    // The counter outlives a test, so without this the counts of one test would carry into the
    // next.
    g_Removed = 0;
    SetRootSignatureRemoveHook(&CountRemove);
  }
  void TearDown() override { SetRootSignatureRemoveHook(nullptr); }
  // The null handles mean there is no device behind it. The record it is stored in takes over the
  // reference.
  static ID3D12RootSignature* Fake() { return new ID3D12RootSignature(VK_NULL_HANDLE, VK_NULL_HANDLE, {}); }
};

TEST_F(RootSignatureRecord, OffsetsReadPastTheEndGiveZero) {
  TQMT_Renderer_D3D12_RootSignature rs;
  // The last field is the offset: the second range starts at 8 because the first one holds 8
  // descriptors.
  rs.Offsets = {{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 8, 0, 0, 0}, {D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 2, 0, 0, 8}};
  EXPECT_EQ(rs.GetOffset(1), 8);
  EXPECT_EQ(rs.GetOffset(2), 0);
  EXPECT_EQ(rs.GetOffset(UINT32_MAX), 0);
}

TEST_F(RootSignatureRecord, ShaderManagerIsToldOnlyWhenAsked) {
  TQMT_Renderer_D3D12_RootSignature rs;
  rs.SetToNil(true);  // nothing held: nothing at all
  EXPECT_EQ(g_Removed, 0);
  rs.RootSignature = Fake();
  rs.DebugName = QStringLiteral("Main");
  rs.Offsets.resize(2);
  // False drops the signature and the offsets silently; the debug name survives.
  rs.SetToNil(false);
  EXPECT_EQ(g_Removed, 0);
  EXPECT_TRUE(rs.IsNil());
  EXPECT_TRUE(rs.Offsets.empty());
  EXPECT_EQ(rs.DebugName, QStringLiteral("Main"));
  rs.RootSignature = Fake();
  // Release does tell the shader manager, so the count goes from 0 to 1.
  rs.Release();
  EXPECT_EQ(g_Removed, 1);
  {
    TQMT_Renderer_D3D12_RootSignature held;
    held.RootSignature = Fake();
  }  // finalisation releases and tells the shader manager
  EXPECT_EQ(g_Removed, 2);
}

TQMT_D3D_ShaderPasses_RTs_DB_Array Passes(int Count, DXGI_FORMAT FirstFormat = DXGI_FORMAT_R8G8B8A8_UNORM) {
  TQMT_D3D_ShaderPasses_RTs_DB_Array a;
  a.Passes.resize(size_t(Count));
  for (auto& p : a.Passes) {
    p.NumRTs = 1;
    p.Formats.RendertargetFormat[0] = FirstFormat;
  }
  // NumPasses is a separate field and does not follow the vector's size, so both are set here.
  a.NumPasses = Count;
  return a;
}

struct EqualityCase {
  const char* Name;
  TQMT_D3D_ShaderPasses_RTs_DB_Array A, B;
  bool Equal;
};
class PassTargets : public testing::TestWithParam<EqualityCase> {};
TEST_P(PassTargets, CompareEntryByEntry) {
  EXPECT_EQ(GetParam().A == GetParam().B, GetParam().Equal);
  EXPECT_EQ(GetParam().A != GetParam().B, !GetParam().Equal);
}
INSTANTIATE_TEST_SUITE_P(Collections, PassTargets,
                         testing::Values(EqualityCase{"BothEmpty", Passes(0), Passes(0), true},
                                         EqualityCase{"SameOnePass", Passes(1), Passes(1), true},
                                         EqualityCase{"FirstFormatDiffers", Passes(1),
                                                      Passes(1, DXGI_FORMAT_R16G16B16A16_FLOAT), false},
                                         EqualityCase{"TwoAgainstThree", Passes(2), Passes(3), false}),
                         [](const testing::TestParamInfo<EqualityCase>& i) {
                           return std::string(i.param.Name);
                         });

TEST(PassTargetRecords, SizeCopyAndReset) {
  EXPECT_EQ(Passes(3).GetActualSize(), 560u);
  TQMT_D3D_ShaderPasses_RTs_DB_Array a = Passes(2);
  a.NumErrors = 1;
  TQMT_D3D_ShaderPasses_RTs_DB_Array b;
  b = a;
  EXPECT_TRUE(b == a);
  // An invented address that may be compared but never dereferenced. A difference in the last pass
  // alone must already break equality.
  b.Passes[1].Depthbuffer = reinterpret_cast<TQMT_Renderer_DepthStencilSurface*>(uintptr_t(8));
  EXPECT_FALSE(b == a);
  b.Passes[1].Clear();
  EXPECT_EQ(b.Passes[1].NumRTs, 0);
  b.Reset();
  EXPECT_EQ(b.NumPasses, 0);
  EXPECT_TRUE(b.Passes.empty());
}

}  // namespace
