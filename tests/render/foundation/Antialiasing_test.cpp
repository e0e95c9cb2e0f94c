// Guards the antialiasing mode list and the small setting records: 28 modes in the documented
// order with their separators and types, Create keeping the separator flag, the material
// buffer's defaults and the render-target record comparison.

#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"

#include <gtest/gtest.h>

// The mode list is a shared global, so it is built before anything reads it; the other two tests
// use only local records and need no order. The size check is an ASSERT because the fixed indices
// below, up to 27, would be out of range in a shorter list.
TEST(AntialiasingModes, ListHoldsTwentyEightModesWithTheirSeparators) {
  BuildAntialiasingModes();
  const auto& list = QMT_Renderer_AntialiasingModes;
  ASSERT_EQ(list.size(), 28u);
  for (size_t i = 0; i < list.size(); ++i) {
    // A flagged entry closes its menu group: 0, 1-3, 4-9, 10-15, 16-21, and 22-27, which ends the
    // list without a line.
    const bool separator = i == 0 || i == 3 || i == 9 || i == 15 || i == 21;
    EXPECT_EQ(list[i].PopuMenuPlaceLineBelow, separator) << i;
    EXPECT_TRUE(list[i].Available);
    EXPECT_TRUE(list[i].Visible);
    EXPECT_EQ(list[i].MSAA_SampleDesc.Quality, 0u);
    EXPECT_FLOAT_EQ(list[i].DLSS_Settings.Sharpness, 2.0f);
    EXPECT_EQ(list[i].DLSS_Settings.ContentIsHDR, 1);
  }
  EXPECT_EQ(list[0].Name, QStringLiteral("AA:OFF"));
  EXPECT_EQ(list[3].Description, QStringLiteral("8x Multisampled Anti Aliasing"));
  EXPECT_EQ(list[5].Name, QStringLiteral("DLSS:UP"));
  EXPECT_EQ(list[5].DLSS_Settings.PerfQualityValue, DLSSt_UltraPerformance);
  EXPECT_EQ(list[13].Name, QStringLiteral("MSAA:2x DLSS:B"));
  EXPECT_EQ(list[27].Description, QStringLiteral("8x Multisampled Anti Aliasing + DLSS Ultra Quality"));
  EXPECT_EQ(list[27].MSAA_SampleDesc.Count, 8u);
  // The two type checks are independent: entry 0 answers neither, entry 4 only DLSS, entry 10
  // both.
  EXPECT_FALSE(list[0].TypeIsMSAA());
  EXPECT_FALSE(list[0].TypeIsDLSS());
  EXPECT_TRUE(list[4].TypeIsDLSS());
  EXPECT_FALSE(list[4].TypeIsMSAA());
  EXPECT_TRUE(list[10].TypeIsDLSS());
  EXPECT_TRUE(list[10].TypeIsMSAA());
}

TEST(AntialiasingModes, CreateKeepsTheSeparatorFlag) {
  TQMT_Renderer_AntialiasingMode mode;
  // Set before Create, so a Create that reset the whole record would fail here.
  mode.PopuMenuPlaceLineBelow = true;
  mode.Create(QStringLiteral("n"), QStringLiteral("d"), ast_MSAA, true, false, {4, 0}, {});
  EXPECT_TRUE(mode.PopuMenuPlaceLineBelow);
  EXPECT_EQ(mode.MSAA_SampleDesc.Count, 4u);
  EXPECT_FALSE(mode.Visible);
}

TEST(RendererSettingRecords, DefaultsAndComparison) {
  TQMT_Renderer_ConstantBuffer_Material m;
  // Dirtied first, so the 0 expected below must come from SetToDefault and not from construction.
  m.fMaterial_OPACITY = 5;
  m.SetToDefault();
  EXPECT_EQ(m.fMaterial_OPACITY, 0.0f);
  EXPECT_EQ(m.iMaterial_TexIndex_Ambient, -1);
  EXPECT_EQ(m.iMaterial_PBR_TexIndex_AmbientOcclusion, -1);
  EXPECT_EQ(m.iMaterial_PBR_METALLICROUGHNESS_METALLICROUGHNESS_TEXTURE, -1);
  EXPECT_EQ(m.iMaterial_GLTF_ALPHAMODE, 0);

  TQMT_RendertargettextureData a, b;
  EXPECT_TRUE(TQMT_RendertargettextureData::Compare(a, b));
  EXPECT_EQ(a.SizeType, rttstOfBackBuffer);
  // Only Scale differs now, so Compare must look at it even though both size types still match.
  b.Scale = 0.5f;
  EXPECT_FALSE(TQMT_RendertargettextureData::Compare(a, b));

  TQMT_Renderer_DXGI_Format_Config f;
  f.Init(28);
  // Writing Wanted alone leaves Used at 28; WantedToUsed then returns 87.
  f.Wanted = 87;
  EXPECT_EQ(f.Used, 28u);
  EXPECT_EQ(f.WantedToUsed(), 87u);
  EXPECT_EQ(TLumaVISO_MaskConfiguration::Numm_D3DValues(), 12);
}
