// The two shader commands: keys, older files, the variable lookup and the tree texts.

#include "VisualTracksTestSupport.h"

#include "project/CommandList_Manager_Store.h"
#include "visual_tracks/LumaVISO_ShaderCommands.h"

namespace {

using vttest::Sec;

class ShaderCommands : public vttest::VisualStore {
 protected:
  static QString Effect() { return QStringLiteral(LV_VT_FIXTURES_DIR "/glow.orvfx"); }
  TLumaVISOObjectLoadObjectCommand* GlowObject(int32_t Address) {
    auto* o = Object(Address, 0, 10 * Sec);
    Edit([&] {
      o->SetShaderFile(Effect());
      o->SetShaderTechniqueToUse(QStringLiteral("Glow"));
      o->SetShaderTrackAssignment(3, {7, svctMultiplicate});
    });
    return o;
  }
};

TEST_F(ShaderCommands, FadeAllValuesKeysAndOlderFiles) {
  auto* c = Make<TLumaVISOShaderFadeAllValuesCommand>(1, 0, Sec);
  EXPECT_EQ(c->Num_Values(), 200);
  EXPECT_TRUE(c->AllValuesAreDefault());
  const QString path = Write([&](TSectionItemDatei& d) { c->WriteData(d, QStringLiteral("C")); });
  Read(path, 5.80, [&](TSectionItemDatei& d) {
    for (int i : {0, 5, 199})
      EXPECT_NE(d.ReadString(QStringLiteral("C"), QStringLiteral("SV[%1]").arg(i), QStringLiteral("none")),
                QStringLiteral("none"))
          << i;
    EXPECT_EQ(d.ReadString(QStringLiteral("C"), QStringLiteral("SV[200]"), QStringLiteral("none")),
              QStringLiteral("none"));
  });
  const QString old = Write(
      [&](TSectionItemDatei& d) { d.WriteFloat(QStringLiteral("C"), QStringLiteral("fShaderVarB[0]"), 0.5); },
      QStringLiteral("old.txt"));
  auto* o = Make<TLumaVISOShaderFadeAllValuesCommand>(1, 2 * Sec, Sec);
  Read(old, 5.0, [&](TSectionItemDatei& d) { o->LoadData(d, QStringLiteral("C")); });
  EXPECT_FLOAT_EQ(o->GetValue(10), 0.5f);
  EXPECT_FLOAT_EQ(o->GetShaderVariable(2).f[2], 0.5f);
  EXPECT_FALSE(o->AllValuesAreDefault());
}

TEST_F(ShaderCommands, AChannelAssignedByMultiplicationDescribesItsVariable) {
  GlowObject(2);
  auto* v = Make<TLumaVISOShaderFadeValueCommand>(2, 1 * Sec, Sec, 3);
  ASSERT_TRUE(v->FindShaderTechniqueDescriptionData());
  EXPECT_EQ(v->Assigner().DestVarID, 7);
  const QString d = v->GetModeDescription(static_cast<TMehrSpurmodus>(1), GmdlSet(gmdlFirst));
  EXPECT_TRUE(d.startsWith(QStringLiteral("SV[7]"))) << d.toStdString();
  EXPECT_TRUE(d.contains(QStringLiteral(" Glow colour *\r\n"))) << d.toStdString();
  EXPECT_EQ(v->Used_Value_Names(0), QStringLiteral("R Glow colour"));
  EXPECT_TRUE(v->Simulated());

  auto* lone = Make<TLumaVISOShaderFadeValueCommand>(9, 1 * Sec, Sec);
  EXPECT_FALSE(lone->FindShaderTechniqueDescriptionData());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lone->Used_Value_Names(i), QStringLiteral("Parameter[%1]").arg(i));
}

TEST_F(ShaderCommands, SetValueReachesOnlyTheFourValuesAndClamps) {
  auto* v = Make<TLumaVISOShaderFadeValueCommand>(1, 0, Sec);
  v->SetValue(5, 7.0f);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v->GetValue(i), 0.0f);
  v->SetValue(2, 3.402e38f);
  EXPECT_FLOAT_EQ(v->GetValue(2), 3.4e38f);
}

TEST_F(ShaderCommands, TheTreeMarksAVariableThatIsNotDefault) {
  GlowObject(4);
  auto* c = Make<TLumaVISOShaderFadeAllValuesCommand>(4, 1 * Sec, Sec);
  QStringList presets;
  LoadShaderVarDescriptionsOfReferencedObject(c, &presets);
  EXPECT_EQ(presets, QStringList({QStringLiteral("Warm"), QStringLiteral("Cold")}));
  EXPECT_EQ(LumaVISOShaderVarDescriptions().SVDescr(7).Description, QStringLiteral("Glow colour"));
  EXPECT_FALSE(c->VariableNodeText(7).startsWith(QStringLiteral("! ")));
  c->SetShaderVariable(7, TQMT_Value4(1, 0, 0, 1));
  EXPECT_TRUE(c->VariableNodeText(7).startsWith(QStringLiteral("! [7]")));
  EXPECT_TRUE(c->VariableNodeText(7).contains(QStringLiteral("Glow colour")));
  // Colour variables get the values and a swatch as children, vectors the values only.
  TCustomCommandClass cls = c->ClassType();
  TVirtualTreeNodeData_Command_InTreeEditor n;
  EXPECT_EQ(cls->InTreeEditor_NodeCount(0, nullptr), 50);
  cls->InTreeEditor_SetNodeDataParameters_ForNodeAtLevel(0, 7, n, nullptr);
  EXPECT_EQ(cls->InTreeEditor_NodeCount(1, nullptr), 2);
  cls->InTreeEditor_SetNodeDataParameters_ForNodeAtLevel(0, 2, n, nullptr);
  EXPECT_EQ(cls->InTreeEditor_NodeCount(1, nullptr), 1);
  cls->InTreeEditor_SetNodeDataParameters_ForNodeAtLevel(0, 9, n, nullptr);
  EXPECT_EQ(cls->InTreeEditor_NodeCount(1, nullptr), 0);
}

}  // namespace
