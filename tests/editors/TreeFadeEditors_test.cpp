// The fade editors built on the command parameter tree. The tree must follow the edited command
// (Prev, Next, undo); a preset must change only the variables it names, as one undo step under
// its own name, and leave the list free to choose the same preset again.

#include "CommandEditorsTestSupport.h"

#include "common/TestEnv.h"
#include "editors/Frame_ORV_CommandViewerEditor.h"
#include "editors/LumaVISO_TreeFadeCommandEditors.h"
#include "project/CommandList_Manager_Registry.h"
#include "visual_tracks/LumaVISO_ShaderCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace edtest;

class TreeFadeEditors : public EditorStore {
 protected:
  // Name must equal the ClassName() of a registered class that derives from
  // TCustomSubTrackFadeValuesCommand, since the created command is cast without a check.
  TCustomSubTrackFadeValuesCommand* MakeByName(const char* Name, int32_t Address, int64_t Start, int64_t Dauer) {
    TCustomCommandClass cls = nullptr;
    for (TCustomCommandClass c : RegisteredCommandClasses())
      if (c->ClassName() == QLatin1String(Name)) cls = c;
    EXPECT_NE(cls, nullptr) << Name;
    TCustomSubTrackFadeValuesCommand* c = nullptr;
    Edit([&] {
      c = static_cast<TCustomSubTrackFadeValuesCommand*>(cls->Create(Store.get()));
      c->SetAddress(Address);
      c->SetStartZeit(Start);
      c->SetDauer(Dauer);
    });
    return c;
  }
  // Returns nullptr for an empty tree, so a comparison with the expected command fails cleanly
  // instead of crashing the test.
  static TCustomCommand* RootCommand(TFrame_ORV_CommandViewerEditor* Tree) {
    auto* root = static_cast<TVirtualNode*>(Tree->VirtualStringTree1->topLevelItem(0));
    return root != nullptr ? root->Data.Command : nullptr;
  }
  // An effect with one colour variable and two presets, one of them naming a variable the
  // technique does not have; an object on Address uses it.
  void GlowObject(int32_t Address) {
    // Variable 7 is declared with 0.5 as its second component and Warm sets that to 0.8, so a test
    // reading f[1] can tell the preset from the declared value. Elsewhere names only variable 60,
    // which is not declared.
    const QString fx = Dir + QStringLiteral("/glow.orvfx");
    // A failed ASSERT leaves only this helper, not the calling test, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(lvtest::WriteFile(fx, QByteArrayLiteral("technique Glow\n"
                                                        "#define SV[7]c 1.0 0.5 0.25 1.0 Glow colour\n"
                                                        "#define SV_Preset: Warm\n"
                                                        "#define SV[7] 1.0 0.8 0.6 1.0\n"
                                                        "#define SV_Preset: Elsewhere\n"
                                                        "#define SV[60] 0.5 0.5 0.5 0.5\n"
                                                        " pass P0\nend\n")));
    auto* o = Object(Address, 0, 20 * Sec);
    Edit([&] {
      o->SetShaderFile(fx);
      o->SetShaderTechniqueToUse(QStringLiteral("Glow"));
    });
  }
};

TEST_F(TreeFadeEditors, TheMaskTreeFollowsTheEditedCommandAndASelectedMoveKeepsMaskValues) {
  auto* a = MakeByName("TLumaVISOObjectFadeMasksCommand", 1, 1 * Sec, Sec);
  auto* b = MakeByName("TLumaVISOObjectFadeMasksCommand", 1, 4 * Sec, Sec);
  // A marker value on the second fade: moving the selection later must change its start and leave
  // this alone.
  Edit([&] { b->SetValue(1, 0.75f); });
  Select({a, b});
  TLumaVISOObjectFadeMasksCommandEditor* editor = FadeMasksCommandEditor();
  // Confirms that the editor driven below is the one the lookup by command yields.
  ASSERT_EQ(CommandEditorFor(a), editor);
  ASSERT_TRUE(editor->Execute(a));
  TFrame_ORV_CommandViewerEditor* tree = editor->Form()->Frame_ORV_CommandViewerEditor_Masks;
  EXPECT_EQ(RootCommand(tree), a);
  QTest::mouseClick(editor->Form()->scButton_Goto_Next, Qt::LeftButton);
  // Compared with the form's own command first and with b next, so a failure tells a tree that
  // lags behind from a Next that went to the wrong command.
  EXPECT_EQ(RootCommand(tree), editor->Form()->FCommand);
  EXPECT_EQ(editor->Form()->FCommand, b) << "Next follows to the second mask fade";

  QTest::mouseClick(editor->Form()->scButton_Goto_Prev, Qt::LeftButton);
  // The typed time is meant for a, so the test stops here if Prev did not lead back to it.
  ASSERT_EQ(editor->Form()->FCommand, a);
  Tick(editor->Form()->CheckBox_Selected_StartZeit, true);
  editor->Form()->Edit_StartZeit->setText(QStringLiteral("0:00:02"));
  // QLineEdit::setText does not emit textEdited, so the signal is sent by hand to act like typing.
  emit editor->Form()->Edit_StartZeit->textEdited(editor->Form()->Edit_StartZeit->text());
  EXPECT_EQ(a->StartZeit(), 2 * Sec);
  // Only the fact that b left 4 * Sec is checked, not where it lands. The value 0.75 is exact in
  // binary, so the next comparison needs no tolerance.
  EXPECT_NE(b->StartZeit(), 4 * Sec) << "the selected mask fade moves too";
  EXPECT_EQ(b->GetValue(1), 0.75f);
}

TEST_F(TreeFadeEditors, WithoutAnObjectOnlyTheResetIsOfferedAndItZeroesAllFiftyInOneStep) {
  auto* c = Make<TLumaVISOShaderFadeAllValuesCommand>(1, 0, Sec);
  Edit([&] {
    // Indexes 0 and 49 are the two ends of the fifty variables, so a reset that stops short or
    // starts late shows up.
    c->SetShaderVariable(0, TQMT_Value4(1.0f, 2.0f, 3.0f, 4.0f));
    c->SetShaderVariable(49, TQMT_Value4(0.5f, 0.5f, 0.5f, 0.5f));
  });
  TLumaVISOShaderFadeAllParametersCommandEditor* editor = ShaderFadeAllParametersCommandEditor();
  ASSERT_EQ(CommandEditorFor(c), editor);
  ASSERT_TRUE(editor->Execute(c));
  QComboBox* presets = editor->Form()->ComboBox_ShaderValuePresets;
  // No object was made in this test, so there is no effect to offer presets and the list holds the
  // reset alone.
  ASSERT_EQ(presets->count(), 1);
  EXPECT_EQ(presets->itemText(0), QStringLiteral("Reset all to zero"));
  editor->ComboBox_ShaderValuePresetsSelect(0);
  for (int n : {0, 49}) EXPECT_EQ(c->GetShaderVariable(n).f[0], 0.0f) << n;
  EXPECT_TRUE(c->AllValuesAreDefault());
  // The whole list is compared, so fifty cleared variables must give exactly one entry.
  EXPECT_EQ(After(), QStringList{QStringLiteral("after:Reset all Shader variables to zero")});
  EXPECT_EQ(presets->currentIndex(), -1);
  EXPECT_EQ(RootCommand(editor->Form()->Frame_ORV_CommandViewerEditor_ShaderFadeAllParams), c);
}

TEST_F(TreeFadeEditors, APresetSetsTheVariablesItNamesAndCanBeChosenTwice) {
  ASSERT_NO_FATAL_FAILURE(GlowObject(1));
  // Uses the same address as the object, which is how the editor finds the presets of its effect.
  auto* c = Make<TLumaVISOShaderFadeAllValuesCommand>(1, 2 * Sec, Sec);
  TLumaVISOShaderFadeAllParametersCommandEditor* editor = ShaderFadeAllParametersCommandEditor();
  ASSERT_TRUE(editor->Execute(c));
  QComboBox* presets = editor->Form()->ComboBox_ShaderValuePresets;
  // The reset plus Warm and Elsewhere.
  ASSERT_EQ(presets->count(), 3);
  EXPECT_EQ(presets->itemText(0), QStringLiteral("Reset all to zero")) << "the reset stands first";
  EXPECT_EQ(presets->itemText(1), QStringLiteral("Warm"));
  editor->ComboBox_ShaderValuePresetsSelect(1);
  EXPECT_FLOAT_EQ(c->GetShaderVariable(7).f[1], 0.8f);
  EXPECT_EQ(presets->currentIndex(), -1);
  // Cleared between the two choices, because the 0.8 left by the first would otherwise let a
  // second choice that does nothing pass.
  Edit([&] { c->SetShaderVariable(7, TQMT_Value4(0.0f, 0.0f, 0.0f, 0.0f)); });
  editor->ComboBox_ShaderValuePresetsSelect(1);
  EXPECT_FLOAT_EQ(c->GetShaderVariable(7).f[1], 0.8f) << "the same preset a second time";

  // Cleared again so that the default check below can hold only if Elsewhere writes no value.
  Edit([&] { c->SetShaderVariable(7, TQMT_Value4(0.0f, 0.0f, 0.0f, 0.0f)); });
  editor->ComboBox_ShaderValuePresetsSelect(2);
  EXPECT_TRUE(c->AllValuesAreDefault()) << "a preset of unknown variables changes nothing";
  // The choice is recorded as a step even though no variable changed. Only the last entry is read
  // because the choices of Warm came before it.
  EXPECT_EQ(After().last(), QStringLiteral("after:Select Shader-preset: Elsewhere"));
}

}  // namespace
