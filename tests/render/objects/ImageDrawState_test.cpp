// What a draw takes from the object status: the pipeline tables, samplers, material, shader
// mask scale, the fog rule and the per-head motion-vector matrices.
#include "render/objects/QMT_D3D_Image.h"
#include "render/objects/QMT_Object_Drawer.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

// One row of the pipeline table: S goes through ObjectPipelineState and the result is compared
// with Expected. Status and State below build the two halves from defaults, so a row names just
// the fields that differ. Name becomes the test's suffix, so it must be unique and made of
// characters GoogleTest accepts there.
struct TStateCase {
  const char* Name;
  TQMT_SetParametersStatus S;
  TQMT_ObjectPipelineState Expected;
};

// Takes a plain function pointer, so the lambdas in the rows must not capture anything.
TQMT_SetParametersStatus Status(void (*Change)(TQMT_SetParametersStatus&)) {
  TQMT_SetParametersStatus s;
  Change(s);
  return s;
}
// The baseline is what a default status maps to, not a zeroed state: blend option 0 becomes 1 and
// write-mask option 0 becomes 15, all four channels. Change runs last, so a row can override these
// values too.
TQMT_ObjectPipelineState State(void (*Change)(TQMT_ObjectPipelineState&)) {
  TQMT_ObjectPipelineState p;
  p.SrcBlend = p.DestBlend = p.SrcBlendAlpha = p.DestBlendAlpha = 1;  // option 0 is ZERO
  p.RenderTargetWriteMask = 15;
  Change(p);
  return p;
}

class PipelineTables : public testing::TestWithParam<TStateCase> {};

TEST_P(PipelineTables, MapTheOptionNumbersToDirect3DValues) {
  const TStateCase& c = GetParam();
  const TQMT_ObjectPipelineState p = ObjectPipelineState(c.S, true);
  const TQMT_ObjectPipelineState& e = c.Expected;
  // The fields are compared one by one, so a new field of the state needs its own line here to be
  // covered.
  EXPECT_EQ(p.BlendEnable, e.BlendEnable);
  EXPECT_EQ(p.LogicOpEnable, e.LogicOpEnable);
  EXPECT_EQ(p.RenderTargetWriteMask, e.RenderTargetWriteMask);
  EXPECT_EQ(p.SrcBlend, e.SrcBlend);
  EXPECT_EQ(p.DestBlend, e.DestBlend);
  EXPECT_EQ(p.SrcBlendAlpha, e.SrcBlendAlpha);
  EXPECT_EQ(p.DestBlendAlpha, e.DestBlendAlpha);
  EXPECT_EQ(p.BlendOp, e.BlendOp);
  EXPECT_EQ(p.FillMode, e.FillMode);
  EXPECT_EQ(p.PrimitiveTopologyType, e.PrimitiveTopologyType);
  EXPECT_EQ(p.MultisampleEnable, e.MultisampleEnable);
  EXPECT_EQ(p.AntialiasedLineEnable, e.AntialiasedLineEnable);
  EXPECT_EQ(p.DepthEnable, e.DepthEnable);
  EXPECT_EQ(p.DepthWriteMask, e.DepthWriteMask);
  EXPECT_EQ(p.DepthFunc, e.DepthFunc);
}

// Options are table positions, not Direct3D values: depth option 2 gives 2 but 5 gives 7
// (GREATER_EQUAL). Direct3D 12 does not allow blending and a logic operation together on a target,
// so blending wins when both are set. Options outside a table end at its nearest entry: write mask
// 99 gives 8, as option 14 does, and blend operation -3 gives 1 (ADD).
INSTANTIATE_TEST_SUITE_P(
    Table, PipelineTables,
    testing::Values(
        TStateCase{"Defaults", Status([](TQMT_SetParametersStatus&) {}), State([](TQMT_ObjectPipelineState&) {})},
        TStateCase{"PremultipliedBlend",
                   Status([](TQMT_SetParametersStatus& s) {
                     // Direct3D's blend values have a gap at 12 and 13, so the offset changes:
                     // options 1 and 5 become 2 and 6, while 11 and 16 become 14 and 19. Colour
                     // and alpha factors differ here so that a mix-up of the two would show.
                     s.BS_RT_BlendEnable = true, s.BS_RT_BlendSourceFunc_RGB = 1, s.BS_RT_BlendDestFunc_RGB = 5;
                     s.BS_RT_BlendSourceFunc_Alpha = 16, s.BS_RT_BlendDestFunc_Alpha = 11, s.BS_RT_BlendOp_RGB = 4;
                     s.BS_RT_WriteMask = 14;
                   }),
                   State([](TQMT_ObjectPipelineState& p) {
                     p.BlendEnable = true, p.SrcBlend = 2, p.DestBlend = 6, p.SrcBlendAlpha = 19, p.DestBlendAlpha = 14;
                     p.BlendOp = 5, p.RenderTargetWriteMask = 8;
                   })},
        TStateCase{"NoLogicOpWithBlending",
                   Status([](TQMT_SetParametersStatus& s) { s.BS_RT_BlendEnable = s.BS_RT_LogicOpEnable = true; }),
                   State([](TQMT_ObjectPipelineState& p) { p.BlendEnable = true; })},
        TStateCase{"LogicOpAlone", Status([](TQMT_SetParametersStatus& s) { s.BS_RT_LogicOpEnable = true; }),
                   State([](TQMT_ObjectPipelineState& p) { p.LogicOpEnable = true; })},
        TStateCase{"SmoothWireframe", Status([](TQMT_SetParametersStatus& s) { s.DrawFillMode = dfmWireframeSmooth; }),
                   State([](TQMT_ObjectPipelineState& p) {
                     // A smooth wireframe is fill mode 2 (WIREFRAME) plus both line flags; the
                     // fill mode alone would not tell it from the plain one.
                     p.FillMode = 2, p.MultisampleEnable = p.AntialiasedLineEnable = true;
                   })},
        TStateCase{"Points", Status([](TQMT_SetParametersStatus& s) { s.DrawFillMode = dfmPoint; }),
                   State([](TQMT_ObjectPipelineState& p) { p.FillMode = 2, p.PrimitiveTopologyType = 1; })},
        TStateCase{"DepthGreaterEqual", Status([](TQMT_SetParametersStatus& s) { s.DepthTestEnabled = true, s.DepthFunc = 5; }),
                   State([](TQMT_ObjectPipelineState& p) { p.DepthEnable = true, p.DepthWriteMask = 1, p.DepthFunc = 7; })},
        TStateCase{"DepthReadOnly",
                   Status([](TQMT_SetParametersStatus& s) { s.DepthTestEnabled = s.ZBufferReadOnly = true, s.DepthFunc = 2; }),
                   State([](TQMT_ObjectPipelineState& p) { p.DepthEnable = true, p.DepthWriteMask = 0, p.DepthFunc = 2; })},
        TStateCase{"OutOfRangeOptionsStayInTheTables",
                   Status([](TQMT_SetParametersStatus& s) { s.BS_RT_WriteMask = 99, s.BS_RT_BlendOp_RGB = -3; }),
                   State([](TQMT_ObjectPipelineState& p) { p.RenderTargetWriteMask = 8, p.BlendOp = 1; })}),
    [](const testing::TestParamInfo<TStateCase>& I) { return std::string(I.param.Name); });

TEST(ObjectSamplers, BiasAndLevelsOfDetailAreBounded) {
  TQMT_SetParametersStatus s;
  // Only stage 3 is set up, so that the stage 0 check at the end can show that the index is
  // respected.
  s.TexFilter[3] = 8;  // anisotropic
  s.TexAddressU[3] = 3;
  s.TexAddressV[3] = 4;
  s.TexComparisonFunc[3] = 4;
  s.MaxAnisotropy[3] = 16;
  TLumaVISO_MaskConfiguration m;
  // Below Direct3D's lowest bias of -16, so it is raised to that.
  m.MipLODBias = -20;
  // Each border channel is limited to 0..1 on its own: 2 becomes 1, -1 becomes 0 and 0.5 stays.
  m.BorderColor.r = 2, m.BorderColor.g = -1, m.BorderColor.b = 0.5f, m.BorderColor.a = 1;
  TQMT_ObjectSamplerDesc d = ObjectSamplerDesc(s, m, 3);
  EXPECT_EQ(d.Filter, 0x55u);
  EXPECT_EQ(d.AddressU, 4u);
  EXPECT_EQ(d.AddressV, 5u);
  EXPECT_EQ(d.AddressW, 3u);
  EXPECT_EQ(d.ComparisonFunc, 4u);
  EXPECT_EQ(d.MaxAnisotropy, 16u);
  EXPECT_FLOAT_EQ(d.MipLODBias, -16);
  EXPECT_FLOAT_EQ(d.BorderColor[0], 1);
  EXPECT_FLOAT_EQ(d.BorderColor[1], 0);
  EXPECT_FLOAT_EQ(d.BorderColor[2], 0.5f);
  // Minimum and maximum 0: the whole chain.
  EXPECT_FLOAT_EQ(d.MinLOD, 0);
  EXPECT_EQ(d.MaxLOD, FLT_MAX);
  // The upper limit is 15.99, not 16, as Direct3D defines it.
  m.MipLODBias = 20;
  m.MinLOD = 3, m.MaxLOD = 1;
  d = ObjectSamplerDesc(s, m, 3);
  EXPECT_FLOAT_EQ(d.MipLODBias, 15.99f);
  EXPECT_FLOAT_EQ(d.MinLOD, 3);
  EXPECT_FLOAT_EQ(d.MaxLOD, 3);  // never below the minimum
  // A negative minimum is raised to 0, while the maximum of 4 is already above it and stays.
  m.MinLOD = -2, m.MaxLOD = 4;
  d = ObjectSamplerDesc(s, m, 3);
  EXPECT_FLOAT_EQ(d.MinLOD, 0);
  EXPECT_FLOAT_EQ(d.MaxLOD, 4);
  EXPECT_EQ(ObjectSamplerDesc(s, m, 0).Filter, 0u);  // the other stages keep their own
}

TEST(ObjectMaterial, NegativeSpecularPowerIsZeroAndBlackSpecularIsOff) {
  TLumaVISO_ObjectDeviceStatus s;
  s.ObjectColor = {0.5f, 0.5f, 0.5f, 1};
  s.FadeParametersStatus.SpecularPower = -3;
  // Alpha 1 does not count: specular is decided by the colour channels.
  s.FadeParametersStatus.SpecularColor = {0, 0, 0, 1};
  TQMT_ObjectMaterial m = ObjectMaterial(s);
  EXPECT_EQ(m.Power, 0);
  EXPECT_FALSE(m.bSpecular);
  EXPECT_EQ(m.Ambient.r, 0.5f);
  // One channel above zero is enough to switch specular on.
  s.FadeParametersStatus.SpecularColor = {0, 0.1f, 0, 1};
  EXPECT_TRUE(ObjectMaterial(s).bSpecular);
}

TEST(ShaderMasks, AspectTwoWithOneToOneFactorsIsScaledOneByHalf) {
  // In all three cases x / y equals the aspect. With factors of 1 the longer side keeps scale 1
  // and the other shrinks: aspect 2 gives 1 by 0.5, aspect 0.5 gives 0.5 by 1.
  TD3DXVector2 s = ShaderMaskScale(2, 1, 1);
  EXPECT_FLOAT_EQ(s.x, 1);
  EXPECT_FLOAT_EQ(s.y, 0.5f);
  s = ShaderMaskScale(0.5f, 1, 1);
  EXPECT_FLOAT_EQ(s.x, 0.5f);
  EXPECT_FLOAT_EQ(s.y, 1);
  // Factors of 4 double the scale of the first case, from 1 by 0.5 to 2 by 1; they do not
  // quadruple it.
  s = ShaderMaskScale(2, 4, 4);
  EXPECT_FLOAT_EQ(s.x, 2);
  EXPECT_FLOAT_EQ(s.y, 1);
}

TEST(Fog, UsedWhenTheFogDeviceNumberIsAnAddress) {
  TQMT_SetParametersStatus s;
  // Both edges of the valid range 0..299, each with its first number outside.
  for (auto [nr, used] : {std::pair{-1, false}, {0, true}, {299, true}, {300, false}}) {
    s.UsedFogDevice_Nr = nr;
    EXPECT_EQ(ObjectUsesFog(s), used) << nr;
  }
}

// The head's data carries the last matrix and frame from call to call, so the order of the calls
// below matters.
TEST(MotionVectors, EqualInTheFirstFrameAdvancedOncePerFrameAndHead) {
  TQMT_ObjectDrawer_PerHeadDrawData a, b;
  for (TQMT_ObjectDrawer_PerHeadDrawData* h : {&a, &b}) {
    // With identity view and projection the product is the world matrix alone, so m[3][0] reads
    // back the x translation passed in.
    h->Actual_Camera_View_Matrix[0] = Matrix_Identity();
    h->Actual_Camera_Projection_Matrix_Original[0] = Matrix_Identity();
  }
  TD3DXMatrix cur, prev;
  // No earlier frame exists yet, so previous equals current and an object's first frame shows no
  // motion.
  UpdateMotionVectorMatrices(a, 1, Matrix_Translation(1, 0, 0), false, true, cur, prev);
  EXPECT_EQ(cur.m[3][0], 1);
  EXPECT_EQ(prev.m[3][0], 1);
  // The other eye in the same frame keeps what the first draw made.
  UpdateMotionVectorMatrices(a, 1, Matrix_Translation(5, 0, 0), false, false, cur, prev);
  EXPECT_EQ(cur.m[3][0], 1);
  // The next frame: the previous matrix is the last frame's.
  UpdateMotionVectorMatrices(a, 2, Matrix_Translation(2, 0, 0), false, false, cur, prev);
  EXPECT_EQ(cur.m[3][0], 2);
  // 1 and not 5: the second call of frame 1 left nothing behind.
  EXPECT_EQ(prev.m[3][0], 1);
  // Each head has its own.
  UpdateMotionVectorMatrices(b, 2, Matrix_Translation(7, 0, 0), false, true, cur, prev);
  EXPECT_EQ(cur.m[3][0], 7);
  EXPECT_EQ(prev.m[3][0], 7);
  // Still 2 after b's call with 7, so the heads share no state.
  EXPECT_EQ(a.MotionVectors_mWorldViewProj.m[3][0], 2);
}

}  // namespace
