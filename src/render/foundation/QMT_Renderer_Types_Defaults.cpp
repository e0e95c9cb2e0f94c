#include "render/foundation/QMT_Renderer_Types_Defaults.h"

#include "core/Global_StartupManager_State.h"
#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/foundation/QMT_Renderer_Hooks.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <cmath>
#include <numbers>

TD3DXMatrix Default_ViewMatrix;
TLumaVISO_CompleteGlobalDeviceStatus Default_GlobalDeviceStatus;
TLumaVISO_CompleteSceneDeviceStatus Default_SceneDeviceStatus;
TLumaVISO_DuzevDeviceStatus Default_DuzevDeviceStatus;
TLumaVISO_FogDeviceStatus Default_FogDeviceStatus;
TLumaVISO_ObjectDeviceStatus Default_ObjectDeviceStatus;
TLumaVISO_ModifierDeviceStatus Default_ModifierDeviceStatus;
TLumaVISO_MaskCoordsDeviceStatus Default_MaskCoordsDeviceStatus;
TQMT_ColormanagementShaderStatus Default_ColormanagementShaderStatus;

TD3DXVector3 D3DXVector3_Zero, D3DXVector3_Ones, D3DXVector3_AxisX, D3DXVector3_AxisY, D3DXVector3_AxisZ,
    D3DXVector3_AxisXNeg, D3DXVector3_AxisYNeg, D3DXVector3_AxisZNeg, D3DXVector3_00_2;
TD3DXVector3 D3DXVector3_AxisPairX[2], D3DXVector3_AxisPairY[2], D3DXVector3_AxisPairZ[2];

const TModifierImageSourceData ModifierImageSourceData[24] = {
    {0, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0, 0}, mtModification, "Modification: Vertex-positions"},
    {3, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0, 0}, mtModification, "Modification: Triangle-center"},
    {4, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0, 0}, mtModification, "Modification: Quader-center"},
    {0, {0, 1, 2}, {0, 3, 6}, 66, {66, 67, 68, 0}, mtTransformation, "Transformation: XYZ-Image"},
    {0, {0, 1, 2}, {0, 3, 6}, 67, {67, 68, 66, 0}, mtTransformation, "Transformation: XYZ-Image (YZX)"},
    {0, {0, 1, 2}, {0, 3, 6}, 68, {68, 66, 67, 0}, mtTransformation, "Transformation: XYZ-Image (ZXY)"},
    {0, {0, 2, -1}, {0, 2, 4}, 21, {21, 22, 21, 0}, mtTransformation, "Transformation: XZ-Ball"},
    {0, {0, 2, -1}, {0, 2, 4}, 22, {22, 21, 22, 0}, mtTransformation, "Transformation: XZ-Ball (ZX)"},
    {0, {0, 1, 2}, {0, 3, 6}, 33, {33, 34, 35, 0}, mtTransformation, "Transformation: XYZ-Ball"},
    {0, {0, 1, 2}, {0, 3, 6}, 34, {34, 35, 33, 0}, mtTransformation, "Transformation: XYZ-Ball (YZX)"},
    {0, {0, 1, 2}, {0, 3, 6}, 35, {35, 33, 34, 0}, mtTransformation, "Transformation: XYZ-Ball (ZXY)"},
    {0, {0, 1, 2}, {0, 3, 6}, 42, {42, 43, 44, 0}, mtTransformation, "Transformation: XYZ-Halfball"},
    {0, {0, 1, 2}, {0, 3, 6}, 43, {43, 44, 42, 0}, mtTransformation, "Transformation: XYZ-Halfball (YZX)"},
    {0, {0, 1, 2}, {0, 3, 6}, 44, {44, 42, 43, 0}, mtTransformation, "Transformation: XYZ-Halfball (ZXY)"},
    {0, {0, 2, -1}, {0, 2, 4}, 27, {27, 28, 27, 0}, mtTransformation, "Transformation: XZ-Pipe"},
    {0, {0, 2, -1}, {0, 2, 4}, 28, {28, 27, 28, 0}, mtTransformation, "Transformation: XZ-Pipe (ZX)"},
    {0, {0, 1, 2}, {0, 3, 6}, 51, {51, 52, 53, 0}, mtTransformation, "Transformation: XYZ-Quader"},
    {0, {0, 1, 2}, {0, 3, 6}, 52, {52, 53, 51, 0}, mtTransformation, "Transformation: XYZ-Quader (YZX)"},
    {0, {0, 1, 2}, {0, 3, 6}, 53, {53, 51, 52, 0}, mtTransformation, "Transformation: XYZ-Quader (ZXY)"},
    {0, {0, 2, -1}, {0, 2, 4}, 60, {60, 61, 60, 0}, mtTransformation, "Transformation: XZ-QuadPipe"},
    {0, {0, 2, -1}, {0, 2, 4}, 61, {61, 60, 61, 0}, mtTransformation, "Transformation: XZ-QuadPipe (ZX)"},
    {0, {0, 1, 2}, {0, 2, 4}, 0, {0, 0, 0, 0}, mtManipulation, "Manipulation: XYZ-Vertex-Explosion"},
    {3, {0, 1, 2}, {0, 2, 4}, 0, {0, 0, 0, 0}, mtManipulation, "Manipulation: XYZ-Triangle-Explosion"},
    {4, {0, 1, 2}, {0, 2, 4}, 0, {0, 0, 0, 0}, mtManipulation, "Manipulation: XYZ-Quader-Explosion"},
};

const char* const RendererInterfaceNames[3] = {"Direct3D9EX (default)", "Direct3D9", "Direct3D12 ( NO! )"};
const char* const RendererInterfaceShortNames[3] = {"D3D9EX", "D3D9", "D3D12"};
const char* const StereoEyeNames[3] = {"Mono", "Left eye", "Right eye"};
const char* const VRInterfaceNames[1] = {"OpenVR"};
const char* const AntialiasingMainTypeNames[3] = {"None", "MSAA", "DLSS"};
const char* const AudioChannelMixingNames[3] = {"1:1", "User matrix", "Stereo downmix"};
const char* const RendertargettextureSizeTypeNames[5] = {"Manual", "Size of BackBuffer", "Size of Image",
                                                         "Size of Mask0", "Size of Mask1"};
const char* const MSAASampleCountNames[17] = {
    "MSAA: OFF", "MSAA: 1x",  "MSAA: 2x",  "MSAA: 3x",  "MSAA: 4x",  "MSAA: 5x",
    "MSAA: 6x",  "MSAA: 7x",  "MSAA: 8x",  "MSAA: 9x",  "MSAA: 10x", "MSAA: 11x",
    "MSAA: 12x", "MSAA: 13x", "MSAA: 14x", "MSAA: 15x", "MSAA: 16x"};
const TQMT_AspectRatioPreset AspectRatioPresets[9] = {
    {1.0, "1     (1:1 Quadratic)"}, {1.25, "1.25  (5:4)"},  {4.0 / 3.0, "1.333 (4:3)"},
    {1.5, "1.5   (3:2)"},           {1.6, "1.6   (16:10)"}, {16.0 / 9.0, "1.777 (16:9)"},
    {2.0, "2     (2:1)"},           {7.0 / 3.0, "2.333 (21:9)"}, {3.0, "3     (3:1)"}};
const char* const TexCalcOpNames[4] = {"none", "XY", "XZ", "YZ"};
const char* const RotationOrderNames[6] = {"Z Y X", "Z X Y", "Y X Z", "Y Z X", "X Z Y", "X Y Z"};
const char* const DrawMethodNames[2] = {
    "Quick-draw: Fastest, but many drawing-errors at non-flat objects",
    "Sorted-draw (Behind to front): Slow, but nearly no drawing-errors for any objects"};
const char* const DrawFillModeNames[4] = {"Solid (Dododize)", "Wireframe smooth", "Wireframe aliased", "Points"};
const char* const ImageAddressingNames[3] = {"CLAMP", "WRAP", "MIRROR"};
const char* const ModifierImageTargetNames[16] = {
    "Position X",       "Position Y",       "Position Z",        "Position XY",      "Position XZ",
    "Position YZ",      "Position XYZ",     "Image texture X",   "Image texture Y",  "Image texture XY",
    "Mask 1 texture X", "Mask 1 texture Y", "Mask 1 texture XY", "Mask 2 texture X", "Mask 2 texture Y",
    "Mask 2 texture XY"};
const char* const DuzevTypeNames[3] = {"Point-light", "Spot-light", "Directional-light"};
const char* const FogTypeNames[4] = {"No-fog", "Exponetial-fog", "Exponetial2-fog", "Linear-fog"};
const char* const MultiheadVisibilityNames[6] = {"Both eyes (All heads)", "Left eye", "Right eye",
                                                 "Direct: Both eyes", "Direct: Left eye", "Direct: Right eye"};
const char* const MaskConfigurationValueNames[12] = {
    "Position.x", "Position.y", "Scaling.x",     "Scaling.y",     "Rotation",      "MipLODBias",
    "MinLOD",     "MaxLOD",     "BorderColor.r", "BorderColor.g", "BorderColor.b", "BorderColor.a"};
const char* const ShaderVarCalcTypeNames[2] = {"+", "*"};
const char* const ShaderVarTypeNames[2] = {"", "Color"};
const char* const ViewportSoftedgeAreaNames[5] = {"Center", "Left", "Right", "Top", "Bottom"};
const char* const ColormanagementCalculationModeNames[4] = {"OFF", "Global only", "Local only", "Mixed (def.)"};

namespace {

// Stored IDs by enumeration value.
constexpr int32_t kTargetIDs[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr int32_t kSourceIDs[24] = {0, 1, 2, 18, 19, 20, 3, 4, 7, 8, 9, 10,
                                    11, 12, 5, 6, 13, 14, 15, 16, 17, 21, 22, 23};
int32_t g_TargetOfID[16];
int32_t g_SourceOfID[24];

bool g_FirstInstance = false;

// For each ID the forward table is searched from its start; false when an entry below 0 comes first.
template <size_t N>
bool BuildInverse(const int32_t (&forward)[N], int32_t (&inverse)[N]) {
  for (size_t id = 0; id < N; ++id) {
    inverse[id] = -1;
    for (size_t e = 0; e < N; ++e) {
      if (forward[e] < 0) return false;
      if (forward[e] == int32_t(id)) {
        inverse[id] = int32_t(e);
        break;
      }
    }
    if (inverse[id] < 0) return false;
  }
  return true;
}

void FillDefaults() {
  Default_ViewMatrix = Matrix_Identity();  // LookAt falls back to it while it is being made
  Default_ViewMatrix = Matrix_LookAt({0, 0, -2}, {0, 0, 0}, {0, 1, 0}, 0);

  Default_GlobalDeviceStatus = TLumaVISO_CompleteGlobalDeviceStatus{};
  Default_GlobalDeviceStatus.S.VideoDeviceToShow = kNoDeviceConnection;

  TLumaVISO_CompleteSceneDeviceStatus& scene = Default_SceneDeviceStatus;
  scene = TLumaVISO_CompleteSceneDeviceStatus{};
  scene.SPtr = &scene.S;
  scene.S.SceneAmbientDuzev = {1, 1, 1, 1};
  scene.S.FadeParametersStatus = {28.0f, 0.1f, 100.0f};
  TCameraCompleteStatus& camera = scene.S.Camera;
  camera.Camera.Pos = {0, 0, float(-0.5 / std::tan(14.0 * std::numbers::pi / 180.0))};
  camera.Camera.Rotation = {0, 0, 0};
  camera.Camera_InputRotationMatrix = Matrix_Identity();
  camera.Camera_Matrix = Matrix_Identity();
  // Copied before the constant vectors are filled, so they start as zero.
  camera.Camera_UpVector = D3DXVector3_Zero;
  camera.Camera_TargetVector = D3DXVector3_Zero;
  camera.Camera_PositionVector = D3DXVector3_Zero;
  camera.Camera_DirectionVector = D3DXVector3_Zero;
  camera.Camera_QrX = {1, 0, 0, 0};
  camera.Camera_QrY = {0, 1, 0, 0};
  camera.Camera_QrZ = {0, 0, 1, 0};

  TLumaVISO_DuzevDeviceStatus& light = Default_DuzevDeviceStatus;
  light = TLumaVISO_DuzevDeviceStatus{};
  light.ConnectedToObject = kNoDeviceConnection;
  light.DuzevType = ltDirectional;
  light.Range = 1000000;
  light.Falloff = 1;
  light.Attenuation1 = 1;
  light.Theta = 45;
  light.Phi = 90;

  Default_FogDeviceStatus = TLumaVISO_FogDeviceStatus{};
  Default_FogDeviceStatus.Density = 1;
  Default_FogDeviceStatus.StartPos = 1;
  Default_FogDeviceStatus.EndPos = 10;

  TLumaVISO_ObjectDeviceStatus& o = Default_ObjectDeviceStatus;
  o = TLumaVISO_ObjectDeviceStatus{};
  o.FadeParametersStatus.DiffuseColor = {1, 1, 1, 1};
  o.FadeParametersStatus.EmissiveColor = {0, 0, 0, 1};
  o.FadeParametersStatus.SpecularColor = {0, 0, 0, 1};
  for (TLumaVISO_MaskConfiguration& mask : o.FadeParametersStatus.MaskConfig) mask.Scaling = {1, 1};
  TQMT_SetParametersStatus& p = o.SetParametersStatus;
  p.SetParametersStatusChanged = true;
  p.DepthTestEnabled = true;
  p.ClearRendertargetEnabled = true;
  p.ZBufferClearValue = 1.0f;
  p.DepthFunc = 1;
  p.ConnectedShaderUsesScene_Nr = -1;
  p.ConnectedToScene_Nr = -1;
  p.ConnectedToObject = kNoDeviceConnection;
  p.ConnectedToObject_Nr = -1;
  p.BS_RT_BlendEnable = true;
  p.BS_RT_BlendSourceFunc_RGB = 1;
  p.BS_RT_BlendDestFunc_RGB = 5;
  p.BS_RT_BlendSourceFunc_Alpha = 1;
  p.BS_RT_BlendDestFunc_Alpha = 5;
  for (int level = 0; level < 10; ++level) {
    p.TexComparisonFunc[level] = 1;
    p.TexFilter[level] = 8;
    p.MaxAnisotropy[level] = 16;
    p.TexAddressU[level] = 2;
    p.TexAddressV[level] = 2;
    p.UsedMaskCoords[level] = level == 1 ? 0 : kNoDeviceConnection;
    p.UsedMaskCoords_Nr[level] = kNoDeviceConnection;
  }
  for (TQMT_DeviceLink& m : p.UsedModifiers.Modifiers) m = {0, -1};
  p.UsedFogDevice = kNoDeviceConnection;
  p.UsedFogDevice_Nr = -1;
  p.Rendertarget_RelativeDevice_Nr = -1;
  for (int i = 0; i < 20; ++i)
    o.ShaderSetParameterStatus.ShaderTrackAssignedToShaderVar[i] = {TQMT_ShaderVarID(i), svctAdd};
  o.Scale = {1, 1, 1};

  Default_ModifierDeviceStatus = TLumaVISO_ModifierDeviceStatus{};
  Default_ModifierDeviceStatus.Scale = {1, 1};
  Default_ModifierDeviceStatus.Target = mitPosZ;
  Default_ModifierDeviceStatus.Source = misVertexPos;
  for (TQMT_ImageAddressing& a : Default_ModifierDeviceStatus.ImageAddressing) a = iaWrap;

  Default_MaskCoordsDeviceStatus = TLumaVISO_MaskCoordsDeviceStatus{};
  Default_MaskCoordsDeviceStatus.Scale = {1, 1};

  TQMT_ColormanagementShaderStatus& cm = Default_ColormanagementShaderStatus;
  cm = TQMT_ColormanagementShaderStatus{};
  cm.CalculationMode = cmssMixed;
  cm.Brightness_Master = cm.Brightness_R = cm.Brightness_G = cm.Brightness_B = 1;
  cm.Contrast_Master = cm.Contrast_R = cm.Contrast_G = cm.Contrast_B = 1;
  cm.ContrastKnee_Master = 0.5f;
  cm.GammaCorrectionFactor_Master = cm.GammaCorrectionFactor_R = cm.GammaCorrectionFactor_G =
      cm.GammaCorrectionFactor_B = 1;

  D3DXVector3_Zero = {0, 0, 0};
  D3DXVector3_Ones = {1, 1, 1};
  D3DXVector3_AxisX = {1, 0, 0};
  D3DXVector3_AxisY = {0, 1, 0};
  D3DXVector3_AxisZ = {0, 0, 1};
  D3DXVector3_AxisXNeg = {-1, 0, 0};
  D3DXVector3_AxisYNeg = {0, -1, 0};
  D3DXVector3_AxisZNeg = {0, 0, -1};
  D3DXVector3_00_2 = {0, 0, 2};
  D3DXVector3_AxisPairX[0] = {1, 0, 0};
  D3DXVector3_AxisPairX[1] = {-1, 0, 0};
  D3DXVector3_AxisPairY[0] = {0, 1, 0};
  D3DXVector3_AxisPairY[1] = {0, -1, 0};
  D3DXVector3_AxisPairZ[0] = {0, 0, 1};
  D3DXVector3_AxisPairZ[1] = {0, 0, -1};
}

// The records hold their values from the start: the transport makes its managers, which copy
// them, before the renderer types start up.
[[maybe_unused]] const bool g_DefaultsFilled = (FillDefaults(), true);

void FatalStop(const QString& Text, const QString& Caption) {
  if (const TRendererMessageBoxHook box = RendererMessageBoxHook()) box(Text, Caption, MB_OK, 20000);
  else RendererLog(Caption + QStringLiteral(": ") + Text);
  RendererHalt(1);
}

}  // namespace

int32_t ModifierImageTargetToID(TModifierImageTarget Target) {
  return (Target >= 0 && Target < 16) ? kTargetIDs[Target] : 0;
}
int32_t ModifierImageSourceToID(TModifierImageSource Source) {
  return (Source >= 0 && Source < 24) ? kSourceIDs[Source] : 0;
}
TModifierImageTarget IDToModifierImageTarget(int32_t ID) {
  return (ID >= 0 && ID < 16 && g_TargetOfID[ID] >= 0) ? TModifierImageTarget(g_TargetOfID[ID]) : mitPosX;
}
TModifierImageSource IDToModifierImageSource(int32_t ID) {
  return (ID >= 0 && ID < 24 && g_SourceOfID[ID] >= 0) ? TModifierImageSource(g_SourceOfID[ID]) : misVertexPos;
}

bool QMT_Renderer_Types_Startup() {
  QString error;
  const bool bound = ORV_Renderer_Tools_Dll_Load(error) && IsRendererToolsLoaded();
  if (!bound) {
    FatalStop(QStringLiteral("Loading ORV_Renderer_Tools.dll FAILED: ") + error +
                  QStringLiteral("\r\nPlease reinstall lumaVISO"),
              QStringLiteral("Error: Missing or wrong file: ORV_Renderer_Tools.dll"));
    return false;
  }
  BuildAntialiasingModes();
  if (!BuildInverse(kTargetIDs, g_TargetOfID) || !BuildInverse(kSourceIDs, g_SourceOfID)) {
    FatalStop(QStringLiteral("Set-ModifierImageTargetID error!"), QStringLiteral("Fatal error"));
    return false;
  }
  FillDefaults();
  return true;
}

void QMT_Renderer_Types_Shutdown() {
  ORV_Renderer_Tools_Dll_Unload();
  QMT_Renderer_AntialiasingModes.clear();
}

void QMT_Renderer_Types_Initialization() {
  const TStartupManagerStepHook enter = StartupManagerEnterHook();
  g_FirstInstance = enter && enter(QStringLiteral("ORV_Renderer_Types"));
  if (g_FirstInstance) QMT_Renderer_Types_Startup();
}

void QMT_Renderer_Types_Finalization() {
  if (g_FirstInstance) QMT_Renderer_Types_Shutdown();
  if (const TStartupManagerStepHook leave = StartupManagerLeaveHook()) leave(QStringLiteral("ORV_Renderer_Types"));
}
