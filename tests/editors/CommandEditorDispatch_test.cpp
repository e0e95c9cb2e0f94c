// Which editor a double click opens: the first row of the class table that the command's class
// is or inherits from. A subclass must not fall through to the generic rows, a wave volume point
// (a fade-values command) must not open the generic fade-values editor, and an editor that
// throws while opening must leave a log line, not an error box.

#include "CommandEditorsTestSupport.h"

#include "audio_tracks/WaveCommand_Editors.h"
#include "audio_tracks/WaveTrack_Commands.h"
#include "editors/CustomSubTrack_CommandEditor.h"
#include "editors/CustomSubtrackFadeValuesCommandEditor.h"
#include "editors/InteractivityLimitsCommandEditor.h"
#include "editors/LumaVISO_LoadObjectCommandEditor.h"
#include "editors/LumaVISO_TreeFadeCommandEditors.h"
#include "project/CommandList_Manager_Registry.h"
#include "visual_tracks/LumaVISO_ShaderCommands.h"
#include "editors/LumaVISO_ModifierLoadObjectCommandEditor.h"
#include "editors/LumaVISO_ObjectSetParametersCommandEditor.h"
#include "editors/LumaVISO_SetModeCommandEditors.h"
#include "timeline/Control_Manager.h"
#include "visual_tracks/LumaVISO_InteractivityCommands.h"
#include "visual_tracks/LumaVISO_LightFogModeCommands.h"
#include "visual_tracks/LumaVISO_ObjectSetParametersCommand.h"

#include <stdexcept>

namespace {

using namespace edtest;

// A class derived from the set-parameters command that no row names.
class TDerivedSetParameters : public TLumaVISOObjectSetParametersCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TLumaVISOClassInfoOf<TDerivedSetParameters, TLumaVISOCustomSetParametersCommandClassInfo> info(
        QStringLiteral("TDerivedSetParameters"), TLumaVISOObjectSetParametersCommand::StaticClass(), 900);
    return &info;
  }
};

// Opening its form throws.
class TThrowingEditor : public TCustomCommandEditor {
 public:
  TForm_CustomCommandEditor* EditorFormClass(QWidget*) override { throw std::runtime_error("no form today"); }
};

class EditorDispatch : public EditorStore {};

TEST_F(EditorDispatch, EachClassOpensTheEditorOfItsFirstRow) {
  struct Case {
    TCustomCommandClass Class;
    TCustomCommandEditor* Want;
  };
  const Case cases[] = {
      {TWaveReferenceCommand::StaticClass(), WaveReferenceCommandEditor()},
      {TWaveVolumeCommand::StaticClass(), VolumeCommandEditor()},
      {TLumaVISOObjectSetParametersCommand::StaticClass(), ObjectSetParametersCommandEditor()},
      {TDerivedSetParameters::StaticClass(), ObjectSetParametersCommandEditor()},
      {TLumaVISOModifierLoadObjectCommand::StaticClass(), ModifierLoadObjectCommandEditor()},
      {TLumaVISOObjectLoadObjectCommand::StaticClass(), ObjectLoadObjectCommandEditor()},
      {TLumaVISODuzevSetParametersCommand::StaticClass(), DuzevSetModeCommandEditor()},
      {TLumaVISOFogSetParametersCommand::StaticClass(), FogSetModeCommandEditor()},
      // Any fade-values class without an editor of its own: the fade-values editor.
      {vttest::TObjectPosition::StaticClass(), FadeValuesCommandEditor()},
      {vttest::TObjectColor::StaticClass(), FadeValuesCommandEditor()},
      {TLumaVISOShaderFadeAllValuesCommand::StaticClass(), ShaderFadeAllParametersCommandEditor()},
      // A fade-values class with its own editor is not taken by the generic fade-values row.
      {TLumaVISOInteractivitySettingsCommand::StaticClass(), InteractivityLimitsCommandEditor()},
      // ... the base editor for the control command, which has none, and for any other class.
      {TControlCommand::StaticClass(), BaseCommandEditor()},
      {TCustomCommand::StaticClass(), BaseCommandEditor()},
  };
  ASSERT_NE(WaveReferenceCommandEditor(), nullptr);
  for (const Case& c : cases)
    EXPECT_EQ(CommandEditorForClass(c.Class), c.Want) << c.Class->ClassName().toStdString();
  // Rows named by a class the registry makes: the scene's fade-parameters command is a fade-values
  // class, and the generic fade-values row must not take it.
  TCustomCommandClass scene = nullptr;
  for (TCustomCommandClass c : RegisteredCommandClasses())
    if (c->ClassName() == QLatin1String("TLumaVISOSceneFadeParametersCommand")) scene = c;
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(CommandEditorForClass(scene), static_cast<TCustomCommandEditor*>(SceneFadeParametersCommandEditor()));
}

TEST_F(EditorDispatch, AWaitingRowLogsItsClassOnce) {
  SetCommandEditorForClass(TDerivedSetParameters::StaticClass(), BaseCommandEditor(), true);
  lvtest::TLogCapture log;
  EXPECT_EQ(CommandEditorForClass(TDerivedSetParameters::StaticClass()), BaseCommandEditor());
  CommandEditorForClass(TDerivedSetParameters::StaticClass());
  EXPECT_EQ(log.Count(QStringLiteral("No editor of its own yet for ")), 1) << log.All().toStdString();
  SetCommandEditorForClass(TDerivedSetParameters::StaticClass(), nullptr);
}

TEST_F(EditorDispatch, AnEditorAddedByClassIDTakesItsRowAndItsSubclasses) {
  // The light command's ID names its row; the registry's class keeps its place in the order.
  TCustomCommandEditor own;
  const int32_t id = CommandClassID_Of(TLumaVISOObjectSetParametersCommand::StaticClass());
  ASSERT_TRUE(SetCommandEditorForClassID(id, &own));
  EXPECT_EQ(CommandEditorForClass(TDerivedSetParameters::StaticClass()), &own);
  EXPECT_EQ(CommandEditorForClass(TLumaVISOFogSetParametersCommand::StaticClass()), FogSetModeCommandEditor());
  EXPECT_FALSE(SetCommandEditorForClassID(-12345, &own));
  SetCommandEditorForClass(TLumaVISOObjectSetParametersCommand::StaticClass(), ObjectSetParametersCommandEditor());
}

TEST_F(EditorDispatch, AnExceptionWhileOpeningIsLoggedAndNothingOpens) {
  TThrowingEditor throwing;
  SetCommandEditorForClass(TLumaVISOFogSetParametersCommand::StaticClass(), &throwing);
  auto* fog = Make<TLumaVISOFogSetParametersCommand>(4, 0, 0);
  lvtest::TLogCapture log;
  EXPECT_FALSE(OpenCommandEditor(fog));
  EXPECT_TRUE(log.Contains(QStringLiteral("EditActualCommand exception: no form today"))) << log.All().toStdString();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(CustomCommandEditor_IsExecuting()) << "a failed opening leaves no editor counted as open";
  SetCommandEditorForClass(TLumaVISOFogSetParametersCommand::StaticClass(), FogSetModeCommandEditor());
  EXPECT_TRUE(OpenCommandEditor(fog));
  EXPECT_EQ(CustomCommandEditor_ActiveForm(), FogSetModeCommandEditor()->EditorForm);
}

}  // namespace
