// The object set-parameters command: its keys, older files, counts, the snapshot, the
// description and its links across address changes.

#include "VisualTracksTestSupport.h"

#include "visual_tracks/LumaVISO_ObjectSetParametersCommand.h"

using namespace vttest;

namespace {

using TSP = TLumaVISOObjectSetParametersCommand;
// The name of the section that the text file tests write to and read from.
const QString S = QStringLiteral("SP");

class ObjectSetParameters : public VisualStore {
 protected:
  // A command at Address read from a section holding Keys.
  TSP* Loaded(int32_t Address, double Version, const std::vector<std::pair<const char*, QString>>& Keys) {
    const QString path = Write([&](TSectionItemDatei& d) {
      // The address is stored with the keys because some of them are checked against it: a
      // relative link is valid only if address plus offset is a real device.
      d.WriteInteger(S, QStringLiteral("Address"), Address);
      for (const auto& [k, v] : Keys) d.WriteString(S, QString::fromLatin1(k), v);
    }, QStringLiteral("sp") + QString::number(++FFiles) + QStringLiteral(".txt"));
    // The command is made at the same address that the section names. A new file name for each
    // call keeps several loads in one test apart.
    auto* c = Make<TSP>(Address, Sec, 0);
    Read(path, Version, [&](TSectionItemDatei& d) { c->LoadData(d, S); });
    return c;
  }
  int FFiles = 0;
};

// This pins the default record, which other tests rely on: keys missing from a file and links that
// are rejected fall back to these values.
TEST_F(ObjectSetParameters, ANewCommandIsTheDefaultRecordAndDescribesOnlyItsStages) {
  auto* c = Make<TSP>(3, Sec, 0);
  EXPECT_EQ(c->ClassType()->CommandClass_GUID(), 27);
  EXPECT_EQ(c->ClassType()->CommandName(), QStringLiteral("Object: Set-parameters"));
  EXPECT_EQ(SubtrackThemeOf(c->ClassType(), 1), 2);
  EXPECT_EQ(SubtrackThemeOf(c->ClassType(), 0), 0);
  EXPECT_EQ(c->Num_Values(), 0);
  EXPECT_TRUE(c->AllValuesAreDefault());
  const TQMT_SetParametersStatus p = c->SetParametersStatus();
  EXPECT_TRUE(p.DepthTestEnabled);
  EXPECT_EQ(p.ConnectedToObject, -999999);
  EXPECT_EQ(p.UsedMaskCoords[1], 0);
  // Only mask 1 starts with a link, to its own address (0); the higher masks start with -999999,
  // the value that unset links hold.
  EXPECT_EQ(p.UsedMaskCoords[2], -999999);
  EXPECT_EQ(p.TexFilter[9], 8);
  QString expected;
  // The stage headings appear even when nothing differs, so a default command still describes ten
  // stages. They follow directly after the text of the base class.
  expected += QStringLiteral("\r\nImage (stage 0) status:");
  for (int s = 1; s < 10; ++s) expected += QStringLiteral("\r\nMask ") + QString::number(s) + QStringLiteral(" status:");
  EXPECT_EQ(c->GetModeDescription(msmMoveCommand, GmdlSet(gmdlMiddle)),
            c->TLumaVISOCustomSetParametersCommand::GetModeDescription(msmMoveCommand, GmdlSet(gmdlMiddle)) + expected);
  EXPECT_EQ(c->GetModeDescription(msmIdle, GmdlSet(gmdlMiddle)), QString());
  // Only the resolved number of the last entry is changed; the count of used modifiers stays as it
  // was. The comparison therefore covers the whole record and not just the entries in use.
  c->FSetParametersStatus.UsedModifiers.Modifiers[9].Nr = 4;
  EXPECT_FALSE(c->AllValuesAreDefault()) << "resolved addresses count too";
}

TEST_F(ObjectSetParameters, KeysAreWrittenInStageAndBlendFormsAndReadBack) {
  auto* c = Make<TSP>(5, Sec, 0);
  // The reference points into the live record, so the assignments below take effect without a
  // setter and without any range check.
  TQMT_SetParametersStatus& p = c->FSetParametersStatus;
  p.TexFilter[3] = 12;
  p.BS_RT_BlendEnable = false;
  p.BS_RT_BlendOp_Alpha = 3;
  p.DrawFillMode = dfmWireframe;
  p.ZBufferClearValue = 0.25f;
  p.UsedModifiers.ModifiersCount = 2;
  p.UsedModifiers.Modifiers[1].Relative = -2;
  p.UsedLights.LightsCount = 1;
  p.UsedLights.Lights[0] = {4, 0, true, false};
  p.UsedLights.FlatLights = true;
  p.UsedFogDevice = 1;
  const QString path = Write([&](TSectionItemDatei& d) { c->WriteData(d, S); });
  Read(path, 5.8, [&](TSectionItemDatei& d) {
    EXPECT_EQ(d.ReadInteger(S, QStringLiteral("TexFilter_3"), -1), 12);
    // Booleans are stored as 0 and 1, so the text itself is compared.
    EXPECT_EQ(d.ReadString(S, QStringLiteral("BS_BlendEnable_0_0"), QString()), QStringLiteral("0"));
    EXPECT_EQ(d.ReadInteger(S, QStringLiteral("BS_BlendOp_Alpha_0_0"), -1), 3);
    EXPECT_EQ(d.ReadInteger(S, QStringLiteral("UsedModifier_1"), 0), -2);
    EXPECT_EQ(d.ReadString(S, QStringLiteral("UsedDuzevCS_0"), QString()), QStringLiteral("1"));
    // With two modifiers the keys end at UsedModifier_1. Entries past the count are not written,
    // and the fallback text proves that the key is absent.
    EXPECT_EQ(d.ReadString(S, QStringLiteral("UsedModifier_2"), QStringLiteral("none")), QStringLiteral("none"));
    // Blend settings are written for state 0 only, although loading also accepts higher states
    // from files that have them.
    EXPECT_EQ(d.ReadString(S, QStringLiteral("BS_BlendEnable_1_0"), QStringLiteral("none")), QStringLiteral("none"));
  });
  // The second command stands at another time, so both can exist at address 5.
  auto* back = Make<TSP>(5, 3 * Sec, 0);
  Read(path, 5.8, [&](TSectionItemDatei& d) { back->LoadData(d, S); });
  const TQMT_SetParametersStatus q = back->SetParametersStatus();
  EXPECT_EQ(q.TexFilter[3], 12);
  EXPECT_FALSE(q.BS_RT_BlendEnable);
  EXPECT_EQ(q.BS_RT_BlendOp_Alpha, 3);
  EXPECT_EQ(q.DrawFillMode, dfmWireframe);
  EXPECT_FLOAT_EQ(q.ZBufferClearValue, 0.25f);
  EXPECT_EQ(q.UsedModifiers.ModifiersCount, 2);
  EXPECT_EQ(q.UsedModifiers.Modifiers[1].Relative, -2);
  EXPECT_EQ(q.UsedLights.LightsCount, 1);
  EXPECT_EQ(q.UsedLights.Lights[0].Relative, 4);
  EXPECT_TRUE(q.UsedLights.Lights[0].CS);
  EXPECT_TRUE(q.UsedLights.FlatLights);
  EXPECT_EQ(q.UsedFogDevice, 1);
  EXPECT_FALSE(back->AllValuesAreDefault());
}

// One row describes a load: the keys to store, the version the file claims and the address that
// relative links start from. Check receives the record after loading.
struct TLoadCase {
  const char* Name;
  int32_t Address;
  double Version;
  std::vector<std::pair<const char*, QString>> Keys;
  std::function<void(const TQMT_SetParametersStatus&)> Check;
};

class ObjectSetParametersLoad : public ObjectSetParameters, public ::testing::WithParamInterface<TLoadCase> {};

TEST_P(ObjectSetParametersLoad, ReadsAsStored) {
  const TLoadCase& t = GetParam();
  // The record is handed over as a copy or temporary for the length of this call, so a Check must
  // not keep a reference to it.
  t.Check(Loaded(t.Address, t.Version, t.Keys)->SetParametersStatus());
}

// The meaning of DrawFillMethod changes between 5.4 and 5.5: 0 is points before and solid after, 2
// is solid before and wireframe after. The fog rows test the address range: 290 + 20 = 310 is
// beyond 299 and 5 - 6 = -1 is below 0, so both links are dropped, while 5 - 5 = 0 is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectSetParametersLoad,
    ::testing::Values(
        TLoadCase{"fill0_v54", 3, 5.4, {{"DrawFillMethod", "0"}},
                  [](auto& p) { EXPECT_EQ(p.DrawFillMode, dfmPoint); }},
        TLoadCase{"fill2_v54", 3, 5.4, {{"DrawFillMethod", "2"}},
                  [](auto& p) { EXPECT_EQ(p.DrawFillMode, dfmSolid); }},
        TLoadCase{"fill1_v54", 3, 5.4, {{"DrawFillMethod", "1"}},
                  [](auto& p) { EXPECT_EQ(p.DrawFillMode, dfmWireframeSmooth); }},
        TLoadCase{"fill0_v55", 3, 5.5, {{"DrawFillMethod", "0"}},
                  [](auto& p) { EXPECT_EQ(p.DrawFillMode, dfmSolid); }},
        TLoadCase{"fill2_v55", 3, 5.5, {{"DrawFillMethod", "2"}},
                  [](auto& p) { EXPECT_EQ(p.DrawFillMode, dfmWireframe); }},
        TLoadCase{"laterBlendStateWins", 3, 5.8, {{"BS_BlendEnable_0_0", "0"}, {"BS_BlendEnable_3_0", "1"}},
                  [](auto& p) { EXPECT_TRUE(p.BS_RT_BlendEnable); }},
        TLoadCase{"blendState0Alone", 3, 5.8, {{"BS_BlendEnable_0_0", "0"}},
                  [](auto& p) { EXPECT_FALSE(p.BS_RT_BlendEnable); }},
        TLoadCase{"modifiers15", 3, 5.8, {{"UsedModifiersCount", "15"}, {"UsedModifier_9", "7"}, {"UsedModifier_12", "1"}},
                  [](auto& p) {
                    // The stored count of 15 is cut to the ten entries the record has room for.
                    // Entry 9 is the last one kept, and the key for entry 12 must not be written
                    // anywhere.
                    EXPECT_EQ(p.UsedModifiers.ModifiersCount, 10);
                    EXPECT_EQ(p.UsedModifiers.Modifiers[9].Relative, 7);
                  }},
        TLoadCase{"lights12", 3, 5.8, {{"UsedLightsCount", "12"}, {"UsedDuzev_7", "2"}},
                  [](auto& p) {
                    // Lights have room for eight, so a count of 12 becomes 8 and entry 7 is the
                    // last that can be filled.
                    EXPECT_EQ(p.UsedLights.LightsCount, 8);
                    EXPECT_EQ(p.UsedLights.Lights[7].Relative, 2);
                  }},
        TLoadCase{"negativeCounts", 3, 5.8, {{"UsedLightsCount", "-3"}, {"UsedModifiersCount", "-1"}},
                  [](auto& p) {
                    // Negative counts become 0, so loops over the lists can rely on a count
                    // between 0 and the room available.
                    EXPECT_EQ(p.UsedLights.LightsCount, 0);
                    EXPECT_EQ(p.UsedModifiers.ModifiersCount, 0);
                  }},
        TLoadCase{"fogBeyond299", 290, 5.8, {{"UsedFogDevice", "20"}},
                  [](auto& p) { EXPECT_EQ(p.UsedFogDevice, -999999); }},
        TLoadCase{"fogToAddress0", 5, 5.8, {{"UsedFogDevice", "-5"}}, [](auto& p) { EXPECT_EQ(p.UsedFogDevice, -5); }},
        TLoadCase{"fogBelow0", 5, 5.8, {{"UsedFogDevice", "-6"}},
                  [](auto& p) { EXPECT_EQ(p.UsedFogDevice, -999999); }},
        TLoadCase{"missingKeysAreDefaults", 3, 5.8, {{"Other", "1"}},
                  [](auto& p) {
                    // The section holds only a foreign key, so every value checked here comes from
                    // the defaults used for absent keys.
                    EXPECT_EQ(p.UsedMaskCoords[1], 0);
                    EXPECT_EQ(p.TexAddressU[4], 2);
                    EXPECT_EQ(p.BS_RT_BlendDestFunc_RGB, 5);
                    EXPECT_FLOAT_EQ(p.ZBufferClearValue, 1.0f);
                  }}),
    [](const auto& i) { return std::string(i.param.Name); });

// The binary form has no keys, so each field is found only by its position. A list that is read
// too short or too long would shift everything stored behind it.
TEST_F(ObjectSetParameters, SnapshotRoundTripAndDamagedCountsStayAligned) {
  auto* c = Make<TSP>(4, Sec, 0);
  TQMT_SetParametersStatus& p = c->FSetParametersStatus;
  // The changed fields are spread from the start of the record to its end, with the last texture
  // stage and the last list entries among them, so a shift anywhere would show.
  p.DrawOrder = 7;
  p.TexCoordOp[9] = 5;
  p.UsedModifiers.ModifiersCount = 3;
  p.UsedModifiers.Modifiers[2].Relative = 9;
  p.UsedLights.LightsCount = 2;
  p.UsedLights.Lights[1] = {-1, 0, false, true};
  p.Rendertarget_TextureLevel = 2;
  const QString good = Dir + QStringLiteral("/sp.bin");
  {
    TQMTFileStream f(good, fmCreate);
    c->BinaryWriteData(f);
  }
  auto* back = Make<TSP>(4, 2 * Sec, 0);
  {
    TQMTFileStream f(good, fmOpenRead);
    back->BinaryReadData(f);
  }
  const TQMT_SetParametersStatus q = back->SetParametersStatus();
  EXPECT_EQ(q.DrawOrder, 7);
  EXPECT_EQ(q.TexCoordOp[9], 5);
  EXPECT_EQ(q.UsedModifiers.ModifiersCount, 3);
  EXPECT_EQ(q.UsedModifiers.Modifiers[2].Relative, 9);
  EXPECT_EQ(q.UsedLights.Lights[1].Relative, -1);
  EXPECT_TRUE(q.UsedLights.Lights[1].RS);
  EXPECT_EQ(q.Rendertarget_TextureLevel, 2);

  // A stream with 15 modifiers and 12 lights: the record keeps 10 and 8, and the fields behind
  // the lists still read right.
  TQMT_SetParametersStatus& w = c->FSetParametersStatus;
  w.UsedModifiers.ModifiersCount = 10;
  for (int i = 0; i < 10; ++i) w.UsedModifiers.Modifiers[i].Relative = i + 1;
  const QString damaged = Dir + QStringLiteral("/sp15.bin");
  {
    TQMTFileStream f(damaged, fmCreate);
    // Write the stream by hand up to the modifier count, with counts beyond the room.
    c->TLumaVISOCustomSetParametersCommand::BinaryWriteData(f);
    // The hand-written values must follow the reader's field order and types exactly. Here the
    // first integer is 7 and the fourth is the value of an unset link.
    for (int i = 0; i < 7; ++i) f.WriteInteger(i == 0 ? 7 : i == 3 ? -999999 : 0);
    for (int i = 0; i < 4; ++i) f.WriteBoolean(i < 2);
    f.WriteFloat(1.0);
    f.WriteInteger(1);
    for (int i = 0; i < 5; ++i) f.WriteBoolean(i == 3);
    for (int i = 0; i < 7; ++i) f.WriteInteger(0);
    for (int i = 0; i < 80; ++i) f.WriteInteger(1);
    f.WriteInteger(15);
    // Each entry carries its index, so a result tells which one was read: 100 to 114 are written
    // and entry 9 must be 109.
    for (int i = 0; i < 15; ++i) f.WriteInteger(100 + i);
    f.WriteBoolean(true);
    f.WriteBoolean(false);
    f.WriteInteger(12);
    for (int i = 0; i < 12; ++i) {
      // Each light is an integer followed by two booleans. The offset of 200 keeps lights
      // distinguishable from modifiers, so entry 7 must be 207.
      f.WriteInteger(200 + i);
      f.WriteBoolean(true);
      f.WriteBoolean(false);
    }
    // These last three numbers stand behind both lists. They come out right only if the reader
    // also consumes the five modifiers and four lights it has no room for.
    f.WriteInteger(-3);
    f.WriteInteger(6);
    f.WriteInteger(1);
  }
  auto* cut = Make<TSP>(4, 3 * Sec, 0);
  {
    TQMTFileStream f(damaged, fmOpenRead);
    cut->BinaryReadData(f);
  }
  const TQMT_SetParametersStatus r = cut->SetParametersStatus();
  EXPECT_EQ(r.UsedModifiers.ModifiersCount, 10);
  EXPECT_EQ(r.UsedModifiers.Modifiers[9].Relative, 109);
  // The flag directly behind the modifier list is the first sign of alignment: stopping after ten
  // entries would take it from the bytes of the eleventh.
  EXPECT_TRUE(r.UsedLights.InvertNormalVectors);
  EXPECT_EQ(r.UsedLights.LightsCount, 8);
  EXPECT_EQ(r.UsedLights.Lights[7].Relative, 207);
  EXPECT_EQ(r.UsedFogDevice, -3);
  EXPECT_EQ(r.Rendertarget_RelativeDevice, 6);
  EXPECT_EQ(r.Rendertarget_TextureLevel, 1);

  // A count far beyond the bytes left reads what is there and stops.
  const QString huge = Dir + QStringLiteral("/sphuge.bin");
  {
    TQMTFileStream f(huge, fmCreate);
    c->TLumaVISOCustomSetParametersCommand::BinaryWriteData(f);
    for (int i = 0; i < 7 + 1 + 7 + 80; ++i) f.WriteInteger(0);
    f.WriteInteger(0x7FFFFFFF);
  }
  auto* big = Make<TSP>(4, 4 * Sec, 0);
  {
    TQMTFileStream f(huge, fmOpenRead);
    big->BinaryReadData(f);
  }
  EXPECT_EQ(big->SetParametersStatus().UsedModifiers.ModifiersCount, 0);
}

// All relative numbers are resolved against address 5 in the text, so the expected lines show both
// the device and the stored offset.
TEST_F(ObjectSetParameters, DescriptionListsWhatDiffers) {
  auto* c = Make<TSP>(5, Sec, 0);
  TQMT_SetParametersStatus& p = c->FSetParametersStatus;
  p.DrawOrder = 2;
  p.ConnectedToObject = 0;
  p.ZBufferClearbefore = true;
  p.ZBufferClearValue = 0.5f;
  // Only mask 2 gets a detail line. The expected text runs on to the heading of mask 3 to show
  // that nothing else is listed between them.
  p.TexFilter[2] = 12;
  p.BS_RT_BlendDestFunc_RGB = 16;
  p.BS_RT_BlendOp_RGB = 4;
  p.UsedModifiers.ModifiersCount = 2;
  p.UsedModifiers.Modifiers[0].Relative = 1;
  // 5 + 300 = 305 lies beyond the last address, 299. The entry is still listed, but with an
  // exclamation mark; the valid neighbour 5 + 1 = 6 has none.
  p.UsedModifiers.Modifiers[1].Relative = 300;
  // Entry 0 keeps its default offset of 0, which the text calls Self.
  p.UsedLights.LightsCount = 1;
  p.UsedLights.InvertNormalVectors = true;
  p.UsedFogDevice = -5;
  const QString t = c->GetModeDescription(msmMoveCommand, GmdlSet(gmdlMiddle));
  for (const char* line : {"\r\nDraw order: 2", "\r\nConnected to object-Self",
                           "\r\nZ-buffer is cleared before drawing with: 000.5000000",
                           "\r\nMask 2 status:\r\n - Filter:   MINIMUM_MIN_POINT_MAG_MIP_LINEAR\r\nMask 3 status:",
                           "\r\nBlendDestFunc:   INV_SRC1_ALPHA", "\r\nBlendOp:   MAX",
                           "\r\nModifiers: device[6] (relative: 1), device[305] (relative: 300) !",
                           "\r\nLights: Self\r\n  - Duzev backside of object", "\r\nFog: device[0] (relative: -5)"})
    EXPECT_TRUE(t.contains(QString::fromLatin1(line))) << line << "\n" << t.toStdString();
  // The depth test still has its default, so it must not be mentioned at all.
  EXPECT_FALSE(t.contains(QStringLiteral("DepthTest")));
}

TEST_F(ObjectSetParameters, LinksFollowTheirObjectsAcrossMoves) {
  // Both move by the same shift: the link stays.
  auto* lo = Object(13, 10 * Sec, 10 * Sec);
  // The object stands at address 13 and this command at 10, so an offset of 3 links the two. The
  // times overlap as well: 12 s lies within the object's 10 to 20 s.
  auto* sp = Make<TSP>(10, 12 * Sec, 0);
  sp->FSetParametersStatus.ConnectedToObject = 3;
  sp->FSetParametersStatus.UsedMaskCoords[4] = 3;
  sp->FSetParametersStatus.UsedModifiers.ModifiersCount = 2;
  sp->FSetParametersStatus.UsedModifiers.Modifiers[1].Relative = 3;
  // This remembers the linked commands themselves, not their addresses. It has to run before the
  // move, while the offsets still lead to the right commands.
  sp->UpdateConnections();
  EXPECT_EQ(sp->ConnectionCommandMerker_ConnectedToObject, lo);
  EXPECT_EQ(sp->ConnectionCommandMerker_UsedModifiers.size(), 2u);
  EXPECT_EQ(sp->ConnectionCommandMerker_UsedModifiers[0], nullptr) << "entry 0 links to itself: never searched";
  // Both addresses change in one edit, 13 to 15 and 10 to 12, so the distance remains 3.
  Edit([&] {
    lo->SetAddress(15);
    sp->SetAddress(12);
  });
  // The 2 matches the shift of this command's own address. The offsets are worked out again from
  // the remembered commands, and entry 0, which has none, must keep its 0.
  sp->CheckConnections(2);
  EXPECT_EQ(sp->SetParametersStatus().ConnectedToObject, 3);
  EXPECT_EQ(sp->SetParametersStatus().UsedMaskCoords[4], 3);
  EXPECT_EQ(sp->SetParametersStatus().UsedModifiers.Modifiers[1].Relative, 3);
  EXPECT_EQ(sp->SetParametersStatus().UsedModifiers.Modifiers[0].Relative, 0);

  // The set-parameters command moves alone by +2: 3 becomes 1.
  sp->UpdateConnections();
  // The object stays at 15 while this command goes from 12 to 14, so the offset that still reaches
  // it is 15 - 14 = 1.
  Edit([&] { sp->SetAddress(14); });
  sp->CheckConnections(2);
  EXPECT_EQ(sp->SetParametersStatus().ConnectedToObject, 1);
}

TEST_F(ObjectSetParameters, AFoundObjectsOwnLinkIsFollowedOneStep) {
  Object(13, 10 * Sec, 10 * Sec);
  auto* below = Make<TSP>(13, 10 * Sec, 0);
  // Only the scene link is set on the lower command. From address 13 it leads to 13 + 2 = 15.
  below->FSetParametersStatus.ConnectedToScene = 2;
  auto* sp = Make<TSP>(10, 12 * Sec, 0);
  sp->FSetParametersStatus.ConnectedToScene = 3;
  sp->FSetParametersStatus.ConnectedToObject = 3;
  // No memo (the commands arrive from the clipboard): the search finds the object at 13, not
  // selected, and follows the set-parameters command below it one step.
  sp->CheckConnections(0);
  // The object found at 13 passes the link on to address 15, and seen from address 10 that is an
  // offset of 5. Without the extra step it would have stayed at 3, as the object link does.
  EXPECT_EQ(sp->SetParametersStatus().ConnectedToScene, 5);
  EXPECT_EQ(sp->SetParametersStatus().ConnectedToObject, 3) << "below's object link is no connection";
}

}  // namespace
