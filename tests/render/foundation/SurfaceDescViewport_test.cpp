// Guards the two halves of a surface description against drifting apart (format, usage, sample
// count, type) and the viewport's three forms against wrong truncation and rounding: a right
// edge that does not follow the left one, a depth range cut to whole numbers in the wrong half,
// halves not rounded to even, a read from a list without viewport that changes the record.

#include "render/foundation/QMT_D3D_Renderer_SurfaceDesc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr D3DFORMAT cD3DFMT_A8R8G8B8 = 21;

TEST(SurfaceDesc, SettersKeepBothHalvesInStep) {
  TQMT_Renderer_SurfaceDesc d;
  d.SetWidth(1920);
  d.SetHeight(1080);
  EXPECT_EQ(d.Desc9.Width, 1920u);
  EXPECT_EQ(d.Desc12.Width, 1920u);
  EXPECT_EQ(d.GetHeight(), 1080u);

  d.SetFormat12(DXGI_FORMAT_B8G8R8A8_UNORM);
  EXPECT_EQ(d.Desc9.Format, cD3DFMT_A8R8G8B8);
  d.Reset();
  d.SetFormat9(cD3DFMT_A8R8G8B8);
  EXPECT_EQ(d.GetFormat12(), DXGI_FORMAT_B8G8R8A8_UNORM);
  d.Desc9.Format = 0;  // only the DXGI half known
  EXPECT_EQ(d.GetFormat9(), cD3DFMT_A8R8G8B8);

  d.SetUsage(3);
  EXPECT_EQ(d.Desc12.Flags,
            uint32_t(D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET | D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL));
  d.SetUsage(0);
  EXPECT_EQ(d.Desc12.Flags, 0u);

  const D3D12_RESOURCE_DESC before = d.Desc12;
  d.SetPool(2);
  EXPECT_EQ(d.Desc9.Pool, 2u);
  EXPECT_EQ(std::memcmp(&before, &d.Desc12, sizeof before), 0);

  d.SetMultiSampleQuality(3);
  EXPECT_EQ(d.Desc12.SampleDesc.Quality, 3u);
  d.SetType(1);
  EXPECT_EQ(d.Desc12.Dimension, uint32_t(D3D12_RESOURCE_DIMENSION_TEXTURE2D));
}

struct SampleCase {
  uint32_t Type;
  uint32_t WantCount;
};
class SurfaceDescSamples : public testing::TestWithParam<SampleCase> {};
TEST_P(SurfaceDescSamples, TypeGivesCount) {
  TQMT_Renderer_SurfaceDesc d;
  d.Desc12.SampleDesc.Count = 7;  // left alone by values outside the table
  d.SetMultiSampleType(GetParam().Type);
  EXPECT_EQ(d.Desc12.SampleDesc.Count, GetParam().WantCount);
  EXPECT_EQ(d.Desc9.MultiSampleType, GetParam().Type);
}
INSTANTIATE_TEST_SUITE_P(Types, SurfaceDescSamples,
                         testing::Values(SampleCase{0, 1}, SampleCase{1, 1}, SampleCase{2, 2},
                                         SampleCase{4, 4}, SampleCase{16, 16}, SampleCase{17, 7}));

TEST(Viewport, InitTruncatesTheRectangleAndKeepsTheFractions) {
  TQMT_Renderer_Viewport v;
  v.Init(10.7f, 20.2f, 100.9f, 50.5f, 0, 1);
  EXPECT_EQ(v.FRect.left, 10);
  EXPECT_EQ(v.FRect.top, 20);
  EXPECT_EQ(v.FRect.right, 110);
  EXPECT_EQ(v.FRect.bottom, 70);
  EXPECT_EQ(v.Viewport9.X, 10u);
  EXPECT_EQ(v.Viewport9.Y, 20u);
  EXPECT_EQ(v.Viewport9.Width, 100u);
  EXPECT_EQ(v.Viewport9.Height, 50u);
  EXPECT_EQ(v.Viewport9.MaxZ, 1.0f);
  EXPECT_FLOAT_EQ(v.Viewport12.TopLeftX, 10.7f);
  EXPECT_FLOAT_EQ(v.Viewport12.Width, 100.9f);
  EXPECT_EQ(v.GetWidth(), 100);
  // Moving the left edge moves the right one with it.
  v.SetX(30);
  EXPECT_EQ(v.FRect.right, 130);
  EXPECT_EQ(&v.GetRect(), &v.FRect);
}

TEST(Viewport, DepthRangeTruncatesOnlyTheOldMaximum) {
  TQMT_Renderer_Viewport v;
  v.SetMaxZ(0.5f);
  EXPECT_EQ(v.Viewport9.MaxZ, 0.0f);
  EXPECT_EQ(v.Viewport12.MaxDepth, 0.5f);
  v.SetMinZ(0.5f);
  EXPECT_EQ(v.Viewport9.MinZ, 0.5f);
  EXPECT_EQ(v.Viewport12.MinDepth, 0.5f);
}

struct RoundCase {
  float Width;
  uint32_t Want;
};
class ViewportRounding : public testing::TestWithParam<RoundCase> {};
TEST_P(ViewportRounding, HalvesGoToEven) {
  TQMT_Renderer_Viewport v;
  v.Init(0, 0, GetParam().Width, 10, 0, 1);
  EXPECT_EQ(v.GetViewport10().Width, GetParam().Want);
}
INSTANTIATE_TEST_SUITE_P(Widths, ViewportRounding,
                         testing::Values(RoundCase{100.5f, 100}, RoundCase{101.5f, 102},
                                         RoundCase{100.4f, 100}, RoundCase{100.6f, 101}));

TEST(Viewport, ReadFromAListWithoutViewportFails) {
  TQMT_D3D12_Renderer_CommandList list;
  TQMT_Renderer_Viewport v;
  v.Init(1, 2, 3, 4, 0, 1);
  EXPECT_EQ(v.GetViewport12(list), E_FAIL);
  EXPECT_EQ(v.FRect.right, 4);

  // A list record without a list interface takes no viewport either.
  v.SetViewport12(list);
  EXPECT_EQ(list.ActiveViewport12, nullptr);

  // With a viewport set (as the list would after SetViewport12) the record takes it over.
  const D3D12_VIEWPORT set{5.5f, 6, 70, 80, 0.25f, 0.75f};
  list.ActiveViewport12 = &set;
  list.LastSetViewport12 = set;
  EXPECT_EQ(v.GetViewport12(list), S_OK);
  EXPECT_EQ(v.FRect.left, 5);
  EXPECT_EQ(v.FRect.right, 75);
  EXPECT_EQ(v.Viewport9.MinZ, 0.25f);
  EXPECT_EQ(v.Viewport9.MaxZ, 0.75f);  // taken unchanged here
}

}  // namespace
