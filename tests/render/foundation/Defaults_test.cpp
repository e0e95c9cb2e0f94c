// Guards the renderer types' start-up: without the renderer tools library the program must show
// the fatal message and end; with it, the modifier IDs of project files must map both ways and
// the default records must hold the documented values.

#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/foundation/QMT_Renderer_Hooks.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"

#include "core/Globale_Definitionen_Log.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>

#ifndef LV_PROGRAM_LIBS_DIR
#error "LV_PROGRAM_LIBS_DIR must name the folder of the built libraries"
#endif

namespace {

// The hooks are plain function pointers, so what they receive is kept in globals. SetUp clears the
// text and the halt counter only; the caption and the timeout keep their last values until a box
// is shown again.
QString g_BoxText, g_BoxCaption;
int32_t g_BoxTimeOut = 0;
int g_Halts = 0;
// Answers 1 at once without opening a window, so a test run does not wait for somebody to close
// the message.
int32_t RecordBox(const QString& Text, const QString& Caption, int32_t, int32_t TimeOut) {
  g_BoxText = Text;
  g_BoxCaption = Caption;
  g_BoxTimeOut = TimeOut;
  return 1;
}
// Only counts. Control therefore returns to the start-up code after a halt, which must then still
// leave with false.
void RecordHalt(int32_t) { ++g_Halts; }
void Quiet(const QString&, bool, const QString&, bool) {}

// Replaces the log, the message box and the halt before each test, because the start-up may use
// all three when it fails.
class RendererTypesStartup : public testing::Test {
 protected:
  void SetUp() override {
    g_BoxText.clear();
    g_Halts = 0;
    SetLogCallback(&Quiet);
    SetRendererMessageBoxHook(&RecordBox);
    SetRendererHaltHook(&RecordHalt);
  }
  void TearDown() override {
    // The shutdown comes first, while the hooks are still installed; only then are the library
    // folder and the hooks set back for the next test.
    QMT_Renderer_Types_Shutdown();
    SetRendererToolsLibraryFolder(QString());
    SetRendererMessageBoxHook(nullptr);
    SetRendererHaltHook(nullptr);
    SetLogCallback(nullptr);
  }
};

}  // namespace

// Declared first, so it runs before any start-up in this program: the managers made before the
// start-up (the transport makes them) copy these records.
TEST(RendererTypeDefaults, HoldBeforeTheStartUp) {
  // These records must hold their values without QMT_Renderer_Types_Startup having run, so the
  // test uses no fixture and loads no library.
  EXPECT_EQ(Default_ColormanagementShaderStatus.CalculationMode, cmssMixed);
  EXPECT_FLOAT_EQ(Default_ColormanagementShaderStatus.Brightness_Master, 1.0f);
  EXPECT_FLOAT_EQ(Default_ColormanagementShaderStatus.ContrastKnee_Master, 0.5f);
  EXPECT_FLOAT_EQ(Default_ObjectDeviceStatus.FadeParametersStatus.DiffuseColor.r, 1.0f);
  EXPECT_FLOAT_EQ(Default_FogDeviceStatus.EndPos, 10.0f);
  EXPECT_FLOAT_EQ(Default_ViewMatrix._(4, 3), 2.0f);
}

TEST_F(RendererTypesStartup, MissingLibraryShowsTheFatalMessageAndEnds) {
  // A new temporary folder contains no library, so loading fails whatever is installed elsewhere.
  SetRendererToolsLibraryFolder(lvtest::NewTempDir(QStringLiteral("nolib")));
  EXPECT_FALSE(QMT_Renderer_Types_Startup());
  EXPECT_EQ(g_Halts, 1);
  EXPECT_EQ(g_BoxCaption, QStringLiteral("Error: Missing or wrong file: ORV_Renderer_Tools.dll"));
  // Only the beginning and the end of the text are compared, because the loader's own error text
  // stands between them and differs by system.
  EXPECT_TRUE(g_BoxText.startsWith(QStringLiteral("Loading ORV_Renderer_Tools.dll FAILED: LoadLibrary(ORV_Renderer_Tools.dll) failed: ")));
  EXPECT_TRUE(g_BoxText.endsWith(QStringLiteral("\r\nPlease reinstall lumaVISO")));
  EXPECT_EQ(g_BoxTimeOut, 20000);
}

TEST_F(RendererTypesStartup, FillsTablesAndDefaults) {
  SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
  ASSERT_TRUE(QMT_Renderer_Types_Startup());
  EXPECT_EQ(g_Halts, 0);
  EXPECT_TRUE(IsRendererToolsLoaded());
  EXPECT_EQ(QMT_Renderer_AntialiasingModes.size(), 28u);

  EXPECT_EQ(IDToModifierImageSource(3), misXZBallXZ);
  EXPECT_EQ(ModifierImageSourceToID(misXYZImageXYZ), 18);
  // Going from ID to value and back must give the same ID for all 24 sources and, below, all 16
  // targets. Two IDs sharing one value would break this, and project files would then load a
  // different modifier than they saved.
  for (int id = 0; id < 24; ++id) EXPECT_EQ(ModifierImageSourceToID(IDToModifierImageSource(id)), id);
  for (int id = 0; id < 16; ++id) EXPECT_EQ(ModifierImageTargetToID(IDToModifierImageTarget(id)), id);
  EXPECT_EQ(IDToModifierImageSource(99), misVertexPos);  // a damaged file
  // Negative IDs fall back to the first axis as well, so a lookup must check both ends of its
  // range.
  EXPECT_EQ(IDToModifierImageTarget(-3), mitPosX);

  const TLumaVISO_CompleteSceneDeviceStatus& scene = Default_SceneDeviceStatus;
  EXPECT_NEAR(scene.S.Camera.Camera.Pos.z, -2.0054f, 1e-4f);
  // The pointer has to refer to this record's own S. Copying a whole record member by member would
  // leave it pointing into the source record.
  EXPECT_EQ(scene.SPtr, &scene.S);
  EXPECT_FLOAT_EQ(scene.S.FadeParametersStatus.ViewingAngle, 28.0f);
  EXPECT_FLOAT_EQ(scene.S.Camera.Camera_QrY.y, 1.0f);
  EXPECT_FLOAT_EQ(Default_ViewMatrix._(4, 3), 2.0f);
  EXPECT_EQ(Default_GlobalDeviceStatus.S.VideoDeviceToShow, -999999);
  EXPECT_EQ(Default_DuzevDeviceStatus.DuzevType, ltDirectional);
  EXPECT_FLOAT_EQ(Default_DuzevDeviceStatus.Range, 1000000.0f);
  EXPECT_FLOAT_EQ(Default_FogDeviceStatus.EndPos, 10.0f);
  EXPECT_EQ(Default_ModifierDeviceStatus.Target, mitPosZ);
  EXPECT_EQ(Default_ModifierDeviceStatus.ImageAddressing[2], iaWrap);
  EXPECT_FLOAT_EQ(Default_MaskCoordsDeviceStatus.Scale.y, 1.0f);

  const TLumaVISO_ObjectDeviceStatus& o = Default_ObjectDeviceStatus;
  EXPECT_TRUE(o.SetParametersStatus.SetParametersStatusChanged);
  // Entry 1 is preset to 0 while entry 0 holds -999999, so the array cannot be filled with a
  // single value.
  EXPECT_EQ(o.SetParametersStatus.UsedMaskCoords[1], 0);
  EXPECT_EQ(o.SetParametersStatus.UsedMaskCoords[0], -999999);
  EXPECT_EQ(o.SetParametersStatus.ConnectedToObject, -999999);
  EXPECT_EQ(o.SetParametersStatus.TexFilter[9], 8);
  EXPECT_EQ(o.SetParametersStatus.BS_RT_BlendDestFunc_Alpha, 5);
  // Entry 19 maps to variable 19: the assignment starts out as the identity.
  EXPECT_EQ(o.ShaderSetParameterStatus.ShaderTrackAssignedToShaderVar[19].DestVarID, 19);
  EXPECT_FLOAT_EQ(o.FadeParametersStatus.EmissiveColor.a, 1.0f);
  EXPECT_FLOAT_EQ(o.FadeParametersStatus.MaskConfig[9].Scaling.x, 1.0f);
  EXPECT_FLOAT_EQ(o.Scale.z, 1.0f);

  EXPECT_EQ(Default_ColormanagementShaderStatus.CalculationMode, cmssMixed);
  EXPECT_FLOAT_EQ(Default_ColormanagementShaderStatus.ContrastKnee_Master, 0.5f);
  EXPECT_FLOAT_EQ(Default_ColormanagementShaderStatus.ContrastKnee_R, 0.0f);
  EXPECT_FLOAT_EQ(D3DXVector3_AxisPairZ[1].z, -1.0f);
}

TEST(RendererTypeNames, TablesKeepTheirTexts) {
  EXPECT_STREQ(RendererInterfaceNames[2], "Direct3D12 ( NO! )");
  EXPECT_STREQ(MSAASampleCountNames[0], "MSAA: OFF");
  // The table is indexed by the sample count itself, so 16x stands at index 16 and not at the
  // position of a power of two.
  EXPECT_STREQ(MSAASampleCountNames[16], "MSAA: 16x");
  EXPECT_STREQ(AspectRatioPresets[0].Description, "1     (1:1 Quadratic)");
  EXPECT_DOUBLE_EQ(AspectRatioPresets[5].AspectRatio, 16.0 / 9.0);
  EXPECT_STREQ(ModifierImageSourceData[misXYZExplodeQuaders].Descr, "Manipulation: XYZ-Quader-Explosion");
  // Table rows are addressed by the enum value, so inserting a source in the enum without a row at
  // the same place would shift the texts and the indexes checked here.
  EXPECT_EQ(ModifierImageSourceData[misXZBallZ].DataIndexes2[1], 21);
  EXPECT_EQ(ModifierImageSourceData[misXZPipeXZ].AssignedXYZCoord[2], -1);
  EXPECT_STREQ(FogTypeNames[1], "Exponetial-fog");
  EXPECT_STREQ(ShaderVarTypeNames[svtVector], "");
  EXPECT_STREQ(ColormanagementCalculationModeNames[3], "Mixed (def.)");
}
