// The default object status the renderer starts from, and the display text of relative links.

#include "DeviceTestSupport.h"

#include "visual/Custom_Device.h"

namespace {

// Built on DeviceFixture, so the renderer types' startup has run by the time the default record is
// read.
class DefaultObjectStatus : public devtest::DeviceFixture {};

TEST_F(DefaultObjectStatus, HoldsTheStartingDrawState) {
  // Fault: a fresh object skipped its first draw-state preparation, or a level other than 1
  // followed a mask device.
  const TLumaVISO_ObjectDeviceStatus& o = Default_ObjectDeviceStatus;
  const TQMT_SetParametersStatus& p = o.SetParametersStatus;
  EXPECT_FALSE(o.StatusChanged_ObjectDevice);
  // Set although the object's own change flag above is clear: the first draw has to prepare its
  // state even when no command has changed anything.
  EXPECT_TRUE(p.SetParametersStatusChanged);
  EXPECT_EQ(p.DrawMethod, dmQuick);
  EXPECT_EQ(p.DrawFillMode, dfmSolid);
  EXPECT_TRUE(p.DepthTestEnabled && p.ClearRendertargetEnabled && p.BS_RT_BlendEnable);
  EXPECT_FALSE(p.FrontCounterClockwise || p.ZBufferReadOnly || p.ZBufferClearbefore || p.BS_AlphaToCoverage);
  EXPECT_EQ(p.ZBufferClearValue, 1.0f);
  EXPECT_EQ(p.DepthFunc, 1);
  EXPECT_EQ(p.ConnectedShaderUsesScene, 0);
  // The relative link is 0 while its number is still -1. A default record belongs to no address,
  // so there is nothing yet to resolve the link from.
  EXPECT_EQ(p.ConnectedShaderUsesScene_Nr, -1);
  EXPECT_EQ(p.ConnectedToScene_Nr, -1);
  EXPECT_EQ(p.ConnectedToObject, kNoDeviceConnection);
  EXPECT_EQ(p.ConnectedToObject_Nr, -1);
  EXPECT_EQ(p.RotationOrder, roZYX);
  EXPECT_EQ(p.BS_RT_BlendSourceFunc_RGB, 1);
  EXPECT_EQ(p.BS_RT_BlendDestFunc_RGB, 5);
  EXPECT_EQ(p.BS_RT_BlendOp_RGB, 0);
  EXPECT_EQ(p.BS_RT_BlendSourceFunc_Alpha, 1);
  EXPECT_EQ(p.BS_RT_BlendDestFunc_Alpha, 5);
  for (int level = 0; level < 10; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(p.TexComparisonFunc[level], 1);
    EXPECT_EQ(p.TexFilter[level], 8);
    EXPECT_EQ(p.MaxAnisotropy[level], 16);
    EXPECT_EQ(p.TexAddressU[level], 2);
    EXPECT_EQ(p.TexAddressV[level], 2);
    EXPECT_EQ(p.TexCoordOp[level], 0);
    // Level 1 starts with the relative link 0, its own address; the other nine start without a
    // mask device.
    EXPECT_EQ(p.UsedMaskCoords[level], level == 1 ? 0 : kNoDeviceConnection);
    // Here the number holds kNoDeviceConnection, unlike the -1 of the other numbers in this
    // record, so code that tests for "none" must not mix the two.
    EXPECT_EQ(p.UsedMaskCoords_Nr[level], kNoDeviceConnection);
    EXPECT_EQ(o.FadeParametersStatus.MaskConfig[level].Scaling.x, 1);
  }
  EXPECT_EQ(p.UsedModifiers.ModifiersCount, 0);
  for (const TQMT_DeviceLink& m : p.UsedModifiers.Modifiers) EXPECT_EQ(m.Nr, -1);
  EXPECT_EQ(p.UsedLights.LightsCount, 0);
  EXPECT_EQ(p.UsedFogDevice, kNoDeviceConnection);
  EXPECT_EQ(p.UsedFogDevice_Nr, -1);
  EXPECT_EQ(p.Rendertarget_RelativeDevice, 0);
  EXPECT_EQ(p.Rendertarget_RelativeDevice_Nr, -1);
  EXPECT_EQ(o.FadeParametersStatus.DiffuseColor.a, 1);
  EXPECT_EQ(o.FadeParametersStatus.EmissiveColor.a, 1);
  EXPECT_EQ(o.FadeParametersStatus.EmissiveColor.r, 0);
  EXPECT_EQ(o.Scale.x * o.Scale.y * o.Scale.z, 1);
  // One entry stands for the table: the track at index 7 writes to variable 7 and adds to it.
  EXPECT_EQ(o.ShaderSetParameterStatus.ShaderTrackAssignedToShaderVar[7].DestVarID, 7);
  EXPECT_EQ(o.ShaderSetParameterStatus.ShaderTrackAssignedToShaderVar[7].DestVarCalcType, svctAdd);
}

// The device's own address, the link relative to it, the display style, and the text expected.
struct LinkTextCase {
  int32_t address, relative, style;
  const char* want;
};
class LinkText : public testing::TestWithParam<LinkTextCase> {};

TEST_P(LinkText, NamesTheLinkedAddress) {
  const LinkTextCase& k = GetParam();
  EXPECT_EQ(RelativeDeviceLinkText(k.address, k.relative, k.style), QString::fromUtf8(k.want));
}
// Address 10 with -3 gives 7, written in each of the five styles. -11 leads to -1 and 290 to 300;
// both lie outside 0 to 299 and get an exclamation mark. A link of 0 reads "Self" in the styles
// tried, even from address -5, and the value for no connection has its own text without any
// address.
INSTANTIATE_TEST_SUITE_P(
    Styles, LinkText,
    testing::Values(LinkTextCase{10, -3, 0, "device[7] (relative: -3)"}, LinkTextCase{10, -3, 1, "[7] (relative: -3)"},
                    LinkTextCase{10, -3, 2, "-3= device[7]"}, LinkTextCase{10, -3, 3, "= device[7]"},
                    LinkTextCase{10, -3, 4, "[7]"}, LinkTextCase{10, -11, 4, "[-1] !"},
                    LinkTextCase{10, 290, 0, "device[300] (relative: 290) !"}, LinkTextCase{10, 0, 0, "Self"},
                    LinkTextCase{-5, 0, 3, "Self"}, LinkTextCase{10, kNoDeviceConnection, 2, "No connection"}));

}  // namespace
