// The object track's value classes against their own table: identity, names (the keys),
// defaults, limits, handles, theme; written and read back; clamps.

#include "VisualTracksTestSupport.h"

#include "visual_tracks/LumaVISO_ObjectValueCommands.h"

#include <vector>

using namespace vttest;

namespace {

// One row holds what a class must answer. Keys and Defaults run in parallel, one entry per value,
// and the number of keys is also the expected number of values.
struct TWant {
  int32_t ID;
  const char* Name;
  const char* Kind;
  int32_t Theme;
  std::vector<const char*> Keys;
  std::vector<float> Defaults;
  // These limits are checked for value 0 only. Classes whose values have different limits get
  // extra checks in ClampsAndSpecialAnswers.
  float Min, Max;
  // True expects the handle mode amUpDown, false any other mode.
  bool Handles;
  // A global class belongs to the global track and has 0 as its highest address; the others belong
  // to the object track and go up to 299.
  bool Global = false;
  const char* Device = "TLumaVISO_ObjectDevice";
};

// Rows are found by ID, so their order is free. Only the global and the Duzev rows name a device
// class; scene, fog, mask, modifier, video and render target rows keep the object device.
const TWant kWant[] = {
    {73, "Global: Clear-color RGB", "TLumaVISOCustomFadeColorValueCommand", 0, {"Red", "Green", "Blue"}, {0, 0, 0}, 0, 1,
     true, true, "TLumaVISO_GlobalDevice"},
    {91, "Global: Clear-color Alpha", "TLumaVISOCustomFadeColorValueCommand", 0, {"Clear-color Alpha"}, {0}, 0, 1, true,
     true, "TLumaVISO_GlobalDevice"},
    {92, "BT: Motion-blur factor", "TLumaVISOCustomFadeColorValueCommand", 0, {"Motion-blur factor"}, {0}, 0, 1, true,
     true, "TLumaVISO_GlobalDevice"},
    {86, "Scene: Fade-parameters", "TLumaVISOCustomFadeValuesCommand", 7, {"ViewingAngle", "NearPlane", "FarPlane"},
     {28, 0.1f, 100}, 0, 180, false},
    {45, "Scene: Cam. Position", "TLumaVISOCustomFadePositionCommand", 7, {"X", "Y", "Z"}, {0, 0, -2.0053904f},
     -3.4e38f, 3.4e38f, true},
    {48, "Scene: Cam. Direction", "TLumaVISOCustomFadeRotationCommand", 7, {"X", "Y", "Z"}, {0, 0, 0}, -36000, 36000,
     true},
    {56, "Duzev: Color", "TLumaVISOCustomFadeColorValueCommand", 5, {"Red", "Green", "Blue"}, {0, 0, 0}, -100, 100, true,
     false, "TLumaVISO_DuzevDevice"},
    {59, "Duzev: Position", "TLumaVISOCustomFadePositionCommand", 5, {"X", "Y", "Z"}, {0, 0, 0}, -3.4e38f, 3.4e38f,
     true, false, "TLumaVISO_DuzevDevice"},
    {62, "Duzev: Direction", "TLumaVISOCustomFadeRotationCommand", 5, {"X", "Y", "Z"}, {0, 0, 0}, -36000, 36000, true,
     false, "TLumaVISO_DuzevDevice"},
    {65, "Duzev: Fade-parameters", "TLumaVISOCustomFadeScaleCommand", 5,
     {"Range", "Falloff", "Attenuation0", "Attenuation1", "Attenuation2", "Theta", "Phi", "fShaderlightVar[0]",
      "fShaderlightVar[1]", "fShaderlightVar[2]", "fShaderlightVar[3]", "fShaderlightVar[4]", "fShaderlightVar[5]",
      "fShaderlightVar[6]", "fShaderlightVar[7]", "fShaderlightVar[8]", "fShaderlightVar[9]", "fShaderlightVar[10]",
      "fShaderlightVar[11]", "fShaderlightVar[12]", "fShaderlightVar[13]", "fShaderlightVar[14]",
      "fShaderlightVar[15]", "fShaderlightVar[16]", "fShaderlightVar[17]", "fShaderlightVar[18]",
      "fShaderlightVar[19]"},
     {1000000, 1, 0, 1, 0, 45, 90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 1.8439089e18f,
     false, false, "TLumaVISO_DuzevDevice"},
    {77, "Fog: Color", "TLumaVISOCustomFadeColorValueCommand", 6, {"Red", "Green", "Blue"}, {0, 0, 0}, 0, 1, true},
    {82, "Fog: Fade-parameters", "TLumaVISOCustomFadePositionCommand", 6, {"Density", "StartPos", "EndPos"}, {1, 1, 10},
     -3.4e38f, 3.4e38f, false},
    {14, "Object: Color", "TLumaVISOCustomFadeColorValueCommand", 2, {"Red", "Green", "Blue"}, {0, 0, 0}, 0, 1, true},
    {17, "Object: Alpha", "TLumaVISOObjectFadeColorRGBCommand", 2, {"Alpha"}, {0}, 0, 1, true},
    {72, "Object: Fade-parameters", "TLumaVISOCustomFadeScaleCommand", 2,
     {"DiffuseColor.r", "DiffuseColor.g", "DiffuseColor.b", "DiffuseColor.a", "EmissiveColor.r", "EmissiveColor.g",
      "EmissiveColor.b", "EmissiveColor.a", "SpecularColor.r", "SpecularColor.g", "SpecularColor.b",
      "SpecularColor.a", "SpecularPower", "AlphaRefValue", "Centerpoint.x", "Centerpoint.y", "Centerpoint.z",
      "Autoscroller_Speed", "Autoscroller_Offset", "Autoscroller_Repeats", "Autoscroller_Limit_Lo",
      "Autoscroller_Limit_Hi"},
     {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -3.4e38f, 3.4e38f, false},
    {18, "Object: Position", "TLumaVISOCustomFadePositionCommand", 2, {"X", "Y", "Z"}, {0, 0, 0}, -3.4e38f, 3.4e38f, true},
    {21, "Object: Rotation", "TLumaVISOCustomFadeRotationCommand", 2, {"X", "Y", "Z"}, {0, 0, 0}, -36000, 36000, true},
    {24, "Object: Scaling", "TLumaVISOCustomFadeScaleCommand", 2, {"X", "Y", "Z"}, {1, 1, 1}, -3.4e38f, 3.4e38f, true},
    {31, "Mask: Position", "TLumaVISOCustomFadePositionCommand", 3, {"X", "Y"}, {0, 0}, -3.4e38f, 3.4e38f, true},
    {33, "Mask: Scaling", "TLumaVISOCustomFadeScaleCommand", 3, {"X", "Y"}, {1, 1}, -3.4e38f, 3.4e38f, true},
    {35, "Mask: Rotation", "TLumaVISOCustomFadeRotationCommand", 3, {"X"}, {0}, -36000, 36000, true},
    {38, "Modifier: Image-Position", "TLumaVISOCustomFadePositionCommand", 4, {"X", "Y"}, {0, 0}, -3.4e38f, 3.4e38f, true},
    {41, "Modifier: Image-scaling", "TLumaVISOCustomFadeScaleCommand", 4, {"X", "Y"}, {1, 1}, -3.4e38f, 3.4e38f, true},
    {44, "Modifier: Image-rotation", "TLumaVISOCustomFadeRotationCommand", 4, {"X"}, {0}, -36000, 36000, true},
    {43, "Modifier: Effect-factor", "TLumaVISOCustomFadeScaleCommand", 4, {"EffectFactor"}, {0}, -3.4e38f, 3.4e38f, true},
    {40, "Modifier: Effect-offset", "TLumaVISOCustomFadePositionCommand", 4, {"EffectOffset"}, {0}, -3.4e38f, 3.4e38f, true},
    {100, "streamingMEDIA: Video-offset", "TLumaVISOCustomFadeValuesCommand", 8, {"Video offset time"}, {0}, -36000000,
     36000000, true},
    {180, "Rendertarget: Clear-color RGB", "TLumaVISOCustomFadeColorValueCommand", 9, {"Red", "Green", "Blue"},
     {0, 0, 0}, 0, 1, true},
    {181, "Rendertarget: Clear-color Alpha", "TLumaVISOCustomFadeColorValueCommand", 9, {"Clear-color Alpha"}, {0}, 0,
     1, true},
    {182, "Rendertarget: Motion-blur factor", "TLumaVISOCustomFadeColorValueCommand", 9, {"Motion-blur factor"}, {0},
     0, 1, true},
};

class ObjectValueCommands : public VisualStore {
 protected:
  // Searches the registered classes in order and gives nullptr for an unknown ID.
  // EveryClassAnswersItsRow asserts on that result, while the other tests use it directly and so
  // depend on their IDs being registered.
  TCustomCommandClass ClassOf(int32_t ID) {
    for (TCustomCommandClass c : LumaVISOObjectValueClasses())
      if (c->CommandClass_GUID() == ID) return c;
    return nullptr;
  }
};

TEST_F(ObjectValueCommands, EveryClassAnswersItsRow) {
  // The one class beyond the table is ID 78. Registering another value class without adding a row
  // makes this count fail.
  ASSERT_EQ(LumaVISOObjectValueClasses().size(), std::size(kWant) + 1) << "the mask configurations have their own test";
  for (const TWant& w : kWant) {
    SCOPED_TRACE(w.Name);
    TCustomCommandClass cls = ClassOf(w.ID);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->CommandName(), QString::fromLatin1(w.Name));
    EXPECT_TRUE(cls->InheritsFromName(QString::fromLatin1(w.Kind)));
    // Each class must name itself here, both as its command class and as the class whose
    // parameters it is compatible with.
    EXPECT_EQ(cls->CommandClass(), cls);
    EXPECT_EQ(cls->CompatibleParamsCommandClass(), cls);
    EXPECT_EQ(cls->SpurControlClass(), NamedClassIdentity(w.Global ? QStringLiteral("TLumaVISOGlobalSpurControl")
                                                                   : QStringLiteral("TLumaVISOObjectSpurControl")));
    EXPECT_EQ(cls->DeviceControlClass(), NamedClassIdentity(QString::fromLatin1(w.Device)));
    EXPECT_EQ(cls->MAXAddress(), w.Global ? 0 : 299);
    EXPECT_EQ(SubtrackThemeOf(cls, 1), w.Theme);
    // With 0 as the second argument every class gives theme 0, whatever its row says.
    EXPECT_EQ(SubtrackThemeOf(cls, 0), 0);
    // The cast is not checked at run time, so it relies on each registered class deriving from
    // TLumaVISOCustomFadeValuesCommand.
    auto* c = static_cast<TLumaVISOCustomFadeValuesCommand*>(cls->Create(Store.get()));
    ASSERT_NE(c, nullptr);
    c->SetAddress(0);
    // A wrong count ends the test at once, because the loop below uses the table's size to index
    // the command's values.
    ASSERT_EQ(c->Num_Values(), int32_t(w.Keys.size()));
    for (size_t i = 0; i < w.Keys.size(); ++i) {
      EXPECT_EQ(c->Value_Names(int32_t(i)), QString::fromLatin1(w.Keys[i]));
      // Defaults are compared with a small tolerance for float rounding, while the limits below
      // have to match exactly.
      EXPECT_FLOAT_EQ(c->GetValue(int32_t(i)), w.Defaults[i]) << i;
    }
    EXPECT_EQ(c->MinValue(0), w.Min);
    EXPECT_EQ(c->MaxValue(0), w.Max);
    EXPECT_EQ(c->AnfasserMode() == amUpDown, w.Handles);

    // Written with other values, read back into a new command.
    for (int32_t i = 0; i < c->Num_Values(); ++i) c->SetValue(i, 0.5f);
    const QString path = Write([&](TSectionItemDatei& d) { c->WriteData(d, QStringLiteral("V")); });
    // A second command starts out with the defaults, so its values can only come from the file. It
    // reads under the same name, "V", that the first one wrote.
    auto* b = static_cast<TLumaVISOCustomFadeValuesCommand*>(cls->Create(Store.get()));
    b->SetAddress(0);
    Read(path, 5.8, [&](TSectionItemDatei& d) { b->LoadData(d, QStringLiteral("V")); });
    for (int32_t i = 0; i < b->Num_Values(); ++i) EXPECT_EQ(b->GetValue(i), 0.5f) << i;
  }
}

TEST_F(ObjectValueCommands, MaskConfigurationsHoldTenTimesTwelveValues) {
  auto* m = static_cast<TLumaVISOCustomFadeValuesCommand*>(ClassOf(78)->Create(Store.get()));
  // Ten configurations of twelve values lie one after another, so an index is 12 * configuration +
  // field. Index 12 * 3 + 2 = 38 is Scaling.x of configuration 3, and the last one, 119 = 12 * 9 +
  // 11, is BorderColor.a of configuration 9.
  ASSERT_EQ(m->Num_Values(), 120);
  EXPECT_EQ(m->Value_Names(0), QStringLiteral("Position.x.0"));
  EXPECT_EQ(m->Value_Names(12 * 3 + 2), QStringLiteral("Scaling.x.3"));
  EXPECT_EQ(m->Value_Names(119), QStringLiteral("BorderColor.a.9"));
  // Checked in the last configuration, since defaults filled in for the first one alone would pass
  // at index 3.
  EXPECT_EQ(m->GetValue(12 * 9 + 3), 1.0f) << "scaling defaults to 1 in every configuration";
  EXPECT_EQ(m->GetValue(12 * 9 + 11), 0.0f);
  EXPECT_EQ(m->AnfasserMode(), amNone);
  // The call is accepted without effect: the interpolation still reads 0.
  m->SetInterpolation(2);
  EXPECT_EQ(m->Interpolation(), 0);
  EXPECT_EQ(SubtrackThemeOf(m->ClassType(), 1), 3);
  EXPECT_EQ(m->ClassType()->CommandName(), QStringLiteral("Mask: Fade-parameters"));
}

TEST_F(ObjectValueCommands, ClampsAndSpecialAnswers) {
  auto* offset = static_cast<TLumaVISOCustomFadeValuesCommand*>(ClassOf(100)->Create(Store.get()));
  // Both ends are clamped to the limits of the table row: 40,000,000 becomes 36,000,000, and the
  // negative value likewise.
  offset->SetValue(0, 4e7f);
  EXPECT_EQ(offset->GetValue(0), 3.6e7f);
  offset->SetValue(0, -4e7f);
  EXPECT_EQ(offset->GetValue(0), -3.6e7f);
  auto* color = static_cast<TLumaVISOCustomFadeValuesCommand*>(ClassOf(14)->Create(Store.get()));
  // Value 1, the green part, is used here because the table checks only the limits of value 0.
  color->SetValue(1, 2.0f);
  EXPECT_EQ(color->GetValue(1), 1.0f);
  auto* params = static_cast<TLumaVISOCustomFadeValuesCommand*>(ClassOf(72)->Create(Store.get()));
  params->SetInterpolation(3);
  EXPECT_EQ(params->Interpolation(), 0) << "the fade parameters always fade linearly";
  // The class has 22 named values, 0 to 21. Index 22 is the first one past them and gets a name
  // made from its number.
  EXPECT_EQ(params->Value_Names(22), QStringLiteral("Value_22"));
  auto* rtAlpha = static_cast<TLumaVISOCustomFadeValuesCommand*>(ClassOf(181)->Create(Store.get()));
  // This class has one value, named "Clear-color Alpha" at index 0, yet index 3 still answers with
  // a name of its own.
  EXPECT_EQ(rtAlpha->Value_Names(3), QStringLiteral("Alpha"));
  auto* scene = static_cast<TLumaVISOCustomFadeValuesCommand*>(ClassOf(86)->Create(Store.get()));
  scene->SetValue(0, 200.0f);
  EXPECT_EQ(scene->GetValue(0), 180.0f) << "viewing angle";
  // The upper limit depends on the value: the viewing angle stops at 180, the far plane at
  // 1,000,000. The table's maximum of 180 is that of value 0 alone.
  scene->SetValue(2, 2e6f);
  EXPECT_EQ(scene->GetValue(2), 1e6f) << "far plane";
  auto* light = static_cast<TLumaVISOCustomFadeValuesCommand*>(ClassOf(56)->Create(Store.get()));
  light->SetValue(0, 150.0f);
  light->SetValue(1, -150.0f);
  EXPECT_EQ(light->GetValue(0), 100.0f);
  EXPECT_EQ(light->GetValue(1), -100.0f) << "light colour within ±100";
  auto* lp = static_cast<TLumaVISOCustomFadeValuesCommand*>(ClassOf(65)->Create(Store.get()));
  lp->SetValue(0, -1.0f);
  // Value 7 is fShaderlightVar[0], after the seven entries from Range to Phi. The lower limit of 0
  // holds for the range but not for the shader variables, so -5 is kept where -1 became 0 above.
  lp->SetValue(7, -5.0f);
  EXPECT_EQ(lp->GetValue(0), 0.0f) << "light range";
  EXPECT_EQ(lp->GetValue(7), -5.0f) << "a shader light variable stays negative";
}

}  // namespace
