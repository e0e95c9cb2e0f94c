// The preset's head count, its resets, names and file names, the lookups that fill empty names,
// and the copy that must leave read-only presets alone.

#include "MultiheadTestSupport.h"

using namespace mhtest;

namespace {

// Stored serves twice in the test: it is the count the preset must report, and the first head
// index that must no longer exist.
struct CountCase {
  int Written, Stored;
};
class HeadCount : public testing::TestWithParam<CountCase> {
 protected:
  void SetUp() override { FillDefaultColorStatus(); }
};

// Beyond the count itself, the heads must be numbered without gaps from 0, and asking for the head
// one past the last must give null instead of reading beyond the list.
TEST_P(HeadCount, IsClampedToOneToHundred) {
  TPreset p(nullptr);
  p.SetAdaptersCount(GetParam().Written);
  EXPECT_EQ(p.GetAdaptersCount(), GetParam().Stored);
  EXPECT_EQ(p.FNumHeads, GetParam().Stored);
  for (int i = 0; i < GetParam().Stored; ++i) EXPECT_EQ(p.GetAdapterConfig(i)->HeadID, i);
  EXPECT_EQ(p.GetAdapterConfig(GetParam().Stored), nullptr);
}

// 0 and -5 are raised to 1, so a preset keeps at least one head; 3 passes unchanged; 250 is cut to
// 100.
INSTANTIATE_TEST_SUITE_P(Counts, HeadCount,
                         testing::Values(CountCase{0, 1}, CountCase{-5, 1}, CountCase{3, 3}, CountCase{250, 100}));

// A new count resets part of the heads that stay. Description, colour management, zoom and mask
// names go back to their defaults, while view plane position, warp name, eye type and the
// resulting soft-edge area survive.
TEST(HeadCountChange, ResetsKeptHeadsButKeepsTheirLayoutFields) {
  FillDefaultColorStatus();
  TPreset p(nullptr);
  p.SetAdaptersCount(2);
  TQMT_SingleAdapterPresentationConfiguration* h = p.GetAdapterConfig(0);
  // The values for the fields that are reset differ from their defaults (brightness 0.25 against
  // 1, zoom 3 against 1), so a reset cannot be mistaken for a kept value.
  h->HeadDescription = QStringLiteral("Left wall");
  h->ColorManagement.Brightness_R = 0.25f;
  h->ColorManagement.CalculationMode = cmssOFF;
  h->Offset_ViewZoom = {3, 3};
  h->Offset_ViewPlanePosition = {0.5f, 0.25f};
  h->SoftedgeMaskName[vsaLeft] = QStringLiteral("Mine");
  h->WarpName = QStringLiteral("W0");
  h->EyeType = etStereo3DLeftEye;
  h->Resulting_SoftedgeArea[vsaRight] = true;

  p.SetAdaptersCount(3);
  // The pointer is fetched again because the count change works on the head list, and a pointer
  // taken before it need not still point at head 0.
  h = p.GetAdapterConfig(0);
  EXPECT_TRUE(h->HeadDescription.isEmpty());
  EXPECT_EQ(h->ColorManagement.CalculationMode, cmssMixed);
  EXPECT_FLOAT_EQ(h->ColorManagement.Brightness_R, 1.0f);
  EXPECT_FLOAT_EQ(h->Offset_ViewZoom.x, 1.0f);
  EXPECT_EQ(h->SoftedgeMaskName[vsaLeft], QStringLiteral("Default"));
  EXPECT_FLOAT_EQ(h->Offset_ViewPlanePosition.x, 0.5f);
  EXPECT_EQ(h->WarpName, QStringLiteral("W0"));
  EXPECT_EQ(h->EyeType, etStereo3DLeftEye);
  EXPECT_TRUE(h->Resulting_SoftedgeArea[vsaRight]);
  // Head 2 is new. It must point back to its preset and start with the defaults: the bottom edge
  // gets the mask name Default, the centre gets none.
  const TQMT_SingleAdapterPresentationConfiguration* h2 = p.GetAdapterConfig(2);
  EXPECT_EQ(h2->AssignedConfiguration, &p);
  EXPECT_FLOAT_EQ(h2->Offset_ViewZoom.y, 1.0f);
  EXPECT_EQ(h2->SoftedgeMaskName[vsaBottom], QStringLiteral("Default"));
  EXPECT_TRUE(h2->SoftedgeMaskName[vsaCenter].isEmpty());
  EXPECT_TRUE(h2->WarpName.isEmpty());
}

// Writing the count already held must do nothing. A layout run in left-to-right mode could put
// head 1 back at its computed place, so the 5 set by hand shows whether one ran.
TEST(HeadCountChange, WritingTheSameCountRunsNoLayout) {
  FillDefaultColorStatus();
  TPreset p(nullptr);
  p.SetAdaptersCount(2);
  p.SetMode(pmLeftToRight);
  p.GetAdapterConfig(1)->Offset_ViewPlanePosition.x = 5.0f;
  p.SetAdaptersCount(2);
  EXPECT_FLOAT_EQ(p.GetAdapterConfig(1)->Offset_ViewPlanePosition.x, 5.0f);
}

TEST(HeadRows, NumHeadsXDividesByTheRowsAndRowsStayPositive) {
  FillDefaultColorStatus();
  TPreset p(nullptr);
  p.SetAdaptersCount(6);
  const std::pair<int, int> cases[] = {{0, 6}, {1, 6}, {2, 3}, {4, 1}};
  for (auto [rows, columns] : cases) {
    // The field is written directly, so the getter itself has to cope with 0 rows: it counts them
    // as one and gives 6. The division drops the remainder, so 6 heads in 4 rows give 1 column.
    p.FNumHeads_Y = rows;
    EXPECT_EQ(p.GetNumHeads_X(), columns) << rows;
  }
  p.SetNumHeads_Y(-3);
  EXPECT_EQ(p.GetNumHeads_Y(), 1);
}

// PresetTest supplies Folder, the preset folder the expected file names start with.
class PresetName : public PresetTest {};

TEST_F(PresetName, LosesTheProgramPrefixUnlessReadOnly) {
  TPreset user(nullptr);
  user.SetName(QStringLiteral("ORV 4 heads"));
  EXPECT_EQ(user.GetName(), QStringLiteral("4 heads"));
  TPreset builtIn(nullptr);
  // Read-only has to be set before the name, because SetName decides at that moment whether the
  // prefix is cut.
  builtIn.SetReadOnly(true);
  builtIn.SetName(QStringLiteral("ORV 2-heads: Clone"));
  EXPECT_EQ(builtIn.GetName(), QStringLiteral("ORV 2-heads: Clone"));
  // The colon is replaced by an underscore in the file name alone; GetName still returns it.
  EXPECT_EQ(builtIn.GetFilename(), Folder + QStringLiteral("ORV 2-heads_ Clone.ORV_MultiHeadPreset"));
  EXPECT_EQ(user.GetFilename(), Folder + QStringLiteral("4 heads.ORV_MultiHeadPreset"));
}

// A head without a description gives an empty string, not an empty pair of brackets, and head 9 of
// a two-head preset gives an empty description instead of failing.
TEST(HeadDescription, IsBracketedOnlyWhenThere) {
  FillDefaultColorStatus();
  TPreset p(nullptr);
  p.SetAdaptersCount(2);
  p.SetHeadDescription(0, QStringLiteral("Left wall"));
  EXPECT_EQ(p.GetHeadDescriptionInfoStringWithBrackets(0), QStringLiteral("[Left wall]"));
  EXPECT_TRUE(p.GetHeadDescriptionInfoStringWithBrackets(1).isEmpty());
  EXPECT_TRUE(p.GetHeadDescription(9).isEmpty());
}

// Both lookups fill in an empty name even when they end up returning null. They differ for a head
// that is too high: the mask lookup takes 7 down to the last head, 2, while the warp lookup leaves
// the heads alone.
TEST(MaskLookup, FillsEmptyNamesAndLowersTheHeadOnlyForMasks) {
  FillDefaultColorStatus();
  TPreset p(nullptr);
  p.SetAdaptersCount(3);
  p.GetAdapterConfig(2)->SoftedgeMaskName[vsaLeft].clear();
  EXPECT_EQ(p.GetSoftedgeMaskConfiguration(7, vsaLeft), nullptr);  // no mask manager yet
  EXPECT_EQ(p.GetAdapterConfig(2)->SoftedgeMaskName[vsaLeft], QStringLiteral("Default"));

  p.GetAdapterConfig(0)->SoftedgeMaskWarpEnabled[vsaLeft] = true;
  EXPECT_EQ(p.GetSoftedgeMaskWarpConfiguration(0, vsaLeft), nullptr);
  // The warp name is made from the head index and the side, so head 0 with vsaLeft gives "Mask
  // H0_Left".
  EXPECT_EQ(p.GetAdapterConfig(0)->SoftedgeMaskWarpName[vsaLeft], QStringLiteral("Mask H0_Left"));
  // Warping is enabled on head 2 first; otherwise its name could stay empty just because the warp
  // is off, and the check below would prove nothing about head 7.
  p.GetAdapterConfig(2)->SoftedgeMaskWarpEnabled[vsaLeft] = true;
  EXPECT_EQ(p.GetSoftedgeMaskWarpConfiguration(7, vsaLeft), nullptr);
  EXPECT_TRUE(p.GetAdapterConfig(2)->SoftedgeMaskWarpName[vsaLeft].isEmpty());
}

TEST(SoftedgeTextures, BindNothingWhileMasksAreNotDrawn) {
  FillDefaultColorStatus();
  TPreset p(nullptr);
  // The 7s are markers: they show whether the call wrote to the array. With masks off it must
  // leave them; with masks on it writes -1. The 5 passed in comes back both times, since nothing
  // was bound.
  int32_t levels[4] = {7, 7, 7, 7};
  EXPECT_EQ(p.SetSoftedgeTextures(nullptr, nullptr, levels, 5, 0), 5);
  EXPECT_EQ(levels[0], 7);
  p.SetDrawSoftedgeMasks(true);
  EXPECT_EQ(p.SetSoftedgeTextures(nullptr, nullptr, levels, 5, 0), 5);
  EXPECT_EQ(levels[1], -1);  // no mask textures without the mask manager
}

TEST(PresetCopy, CopiesEverythingStoredAndLeavesReadOnlyPresetsAlone) {
  FillDefaultColorStatus();
  auto source = MakeLayout(pmLeftToRight, 3, 1.5f, 4.0f, true, true);
  source->SetName(QStringLiteral("Wall"));
  source->GetAdapterConfig(1)->WarpName = QStringLiteral("W1");
  TPreset copy(nullptr);
  copy.CopyDataFrom(source.get(), true, true);
  EXPECT_TRUE(copy.SameDataAs(source.get()));
  // The back pointer is not copied with the head data: it must name the copy, or the head would
  // refer to a preset that may be gone.
  EXPECT_EQ(copy.GetAdapterConfig(1)->AssignedConfiguration, &copy);

  TPreset builtIn(nullptr);
  builtIn.SetReadOnly(true);
  builtIn.SetName(QStringLiteral("ORV Fixed"));
  // The tag is read after the name is set, so a change by SetName cannot be counted against the
  // copies. Another preset, null and the preset itself are then tried as sources, and none may
  // change the name, count or tag.
  const int tag = builtIn.LastChangeTAG();
  builtIn.CopyDataFrom(source.get(), true, true);
  builtIn.CopyDataFrom(nullptr, true, true);
  builtIn.CopyDataFrom(&builtIn, true, true);
  EXPECT_EQ(builtIn.GetName(), QStringLiteral("ORV Fixed"));
  EXPECT_EQ(builtIn.GetAdaptersCount(), 1);
  EXPECT_EQ(builtIn.LastChangeTAG(), tag);
}

// The arguments are source preset, source head and target head. The source has heads 0 and 1 and
// the new target has head 0 alone, so 2 as source and 1 as target both fail, as does a null
// source.
TEST(PresetCopy, OneHeadFailsOutsideEitherPreset) {
  FillDefaultColorStatus();
  TPreset a(nullptr), b(nullptr);
  a.SetAdaptersCount(2);
  EXPECT_FALSE(b.CopyHeadFrom(&a, 2, 0));
  EXPECT_FALSE(b.CopyHeadFrom(&a, 0, 1));
  EXPECT_FALSE(b.CopyHeadFrom(nullptr, 0, 0));
  a.GetAdapterConfig(1)->WarpName = QStringLiteral("W");
  EXPECT_TRUE(b.CopyHeadFrom(&a, 1, 0));
  EXPECT_EQ(b.GetAdapterConfig(0)->WarpName, QStringLiteral("W"));
  // HeadID travels with the copied data, so head 0 of the target now carries 1, while the owner
  // pointer is set to the target.
  EXPECT_EQ(b.GetAdapterConfig(0)->HeadID, 1);
  EXPECT_EQ(b.GetAdapterConfig(0)->AssignedConfiguration, &b);
}

// Choosing a mode turns both automatic calculations back on. The tag rises by one for a changed
// soft-edge offset, and stays for an equal offset and for the aspect ratio correction.
TEST(PresetSetters, ModeSwitchesTheAutomaticCalculationsOnAndTagsRiseWhereOthersMustNotice) {
  FillDefaultColorStatus();
  TPreset p(nullptr);
  p.SetWithinUpdate(true);
  p.FAutomatic_ViewPlanePosition = false;
  p.FAutomatic_SoftedgeMaskCalculation = false;
  p.SetMode(pmRightToLeft);
  EXPECT_TRUE(p.FAutomatic_ViewPlanePosition);
  EXPECT_TRUE(p.FAutomatic_SoftedgeMaskCalculation);
  int tag = p.LastChangeTAG();
  p.SetSoftedgeCorrectionOffset(0.01f);
  EXPECT_EQ(p.LastChangeTAG(), tag + 1);
  p.SetSoftedgeCorrectionOffset(0.01f);  // equal: nothing
  EXPECT_EQ(p.LastChangeTAG(), tag + 1);
  p.SetAspectratio_CorrectionFactor(3.0f);
  EXPECT_EQ(p.LastChangeTAG(), tag + 1);
  p.SetWithinUpdate(false);
}

}  // namespace
