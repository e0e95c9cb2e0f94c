#pragma once
// Status records of the visual devices, declared with the renderer types because the renderer
// reads them every frame; the devices (visual engine) own and write them.

#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"
#include "render/foundation/QMT_Renderer_Types_Value4.h"

#include <atomic>
#include <cstdint>

constexpr int32_t kNoDeviceConnection = -999999;

enum TModifierImageTarget : int32_t {
  mitPosX, mitPosY, mitPosZ, mitPosXY, mitPosXZ, mitPosYZ, mitPosXYZ, mitTex0U, mitTex0V, mitTex0UV,
  mitTex1U, mitTex1V, mitTex1UV, mitTex2U, mitTex2V, mitTex2UV,
};
enum TModifierImageSource : int32_t {
  misVertexPos, misTriangleCenterPos, misQuaderCenterPos, misXYZImageXYZ, misXYZImageYZ, misXYZImageZ,
  misXZBallXZ, misXZBallZ, misXYZBallXYZ, misXYZBallYZ, misXYZBallZ, misXYZHalfBallXYZ,
  misXYZHalfBallYZ, misXYZHalfBallZ, misXZPipeXZ, misXZPipeZ, misXYZQuaderXYZ, misXYZQuaderYZ,
  misXYZQuaderZ, misXZQuadPipeXZ, misXZQuadPipeZ, misXYZExplodeVertexes, misXYZExplodeTriangles,
  misXYZExplodeQuaders,
};
enum TModifierType : int32_t { mtModification, mtTransformation, mtManipulation };
enum TObjectTarget : int32_t { otPosX, otPosY, otPosZ, otTex0U, otTex0V, otTex1U, otTex1V, otTex2U, otTex2V };
enum TQMTTexCalcOp : int32_t { tcoNone, tcoXY, tcoXZ, tcoYZ };
enum TRotationOrder : int32_t { roZYX, roZXY, roYXZ, roYZX, roXZY, roXYZ };
enum TDrawMethod : int32_t { dmQuick, dmSorted };
enum TDrawFillMode : int32_t { dfmSolid, dfmWireframeSmooth, dfmWireframe, dfmPoint };
enum TQMT_ImageAddressing : int32_t { iaClamp, iaWrap, iaMirror };
enum TQMT_D3D_DuzevType : int32_t { ltPoint, ltSpot, ltDirectional };
enum TQMT_D3D_FogType : int32_t { ftNone, ftEXP, ftEXP2, ftLINEAR };
enum TQMT_MultiheadVisibility : int32_t {
  mvBothEyes, mvLeftEye, mvRightEye, mvDirectBothEyes, mvDirectLeftEye, mvDirectRightEye,
};
enum TQMT_ViewportSoftedgeArea : int32_t { vsaCenter, vsaLeft, vsaRight, vsaTop, vsaBottom };
enum TQMT_ColormanagementShaderStatus_CalculationMode : int32_t {
  cmssOFF, cmssGlobalOnly, cmssLocalOnly, cmssMixed,
};

// ---- global and scene devices ----
struct TLumaVISO_GlobalDeviceStatus {
  bool StatusChanged_GlobalDevice = false;
  TD3DColorValue Background_Color;
  float DrawBackBufferTextureToBackBuffer_BlurFactor = 0;
  int32_t VideoDeviceToShow = 0;
};
struct TLumaVISO_CompleteGlobalDeviceStatus {
  TLumaVISO_GlobalDeviceStatus S;
};

struct TCameraStatus {
  TD3DXVector3 Pos;
  TD3DXVector3 Rotation;
};
struct TCameraCompleteStatus {
  bool StatusChanged_CameraStatus = false;
  TCameraStatus Camera;
  TD3DXMatrix Camera_InputRotationMatrix;
  TD3DXMatrix Camera_Matrix;
  TD3DXVector3 Camera_UpVector, Camera_TargetVector, Camera_PositionVector, Camera_DirectionVector;
  float Camera_crX = 0, Camera_crY = 0, Camera_crZ = 0;
  TD3DXQuaternion Camera_QrX, Camera_QrY, Camera_QrZ;
};
struct TLumaVISO_SceneFadeParametersStatus {
  float ViewingAngle = 0;  // degrees
  float NearPlane = 0;
  float FarPlane = 0;
};
struct TLumaVISO_SceneDeviceStatus {
  std::atomic<int32_t>* ParamsPrepared = nullptr;
  bool StatusChanged_SceneDevice = false;
  TCameraCompleteStatus Camera;
  TD3DColorValue SceneAmbientDuzev;
  TLumaVISO_SceneFadeParametersStatus FadeParametersStatus;
};
struct TLumaVISO_CompleteSceneDeviceStatus {
  bool StatusChanged_CompleteSceneDevice = false;
  TLumaVISO_SceneDeviceStatus S;
  TLumaVISO_SceneDeviceStatus* SPtr = nullptr;
};

// ---- light, fog, modifier and mask-coordinates devices ----
struct TLumaVISO_DuzevDeviceStatus {
  bool StatusChanged_DuzevDevice = false;
  int32_t ConnectedToObject = 0;  // relative to the light's own address
  TQMT_D3D_DuzevType DuzevType = ltPoint;
  int32_t CastsShadows = 0;  // Boolean in a 32-bit slot
  TD3DColorValue DiffuseColor, SpecularColor, AmbientColor;
  TD3DXVector3 Position, Direction;
  float Range = 0, Falloff = 0, Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0, Theta = 0, Phi = 0;
  float ShaderlightVar[20] = {};
  int32_t ConnectedToObject_Nr = 0;  // absolute address, -1 outside 0..299, -999999 no link
};
struct TLumaVISO_CompleteDuzevDeviceStatus {
  std::atomic<int32_t>* ParamsPrepared = nullptr;
  TD3DXVector3 Actual_DuzevPosition, Actual_DuzevDirection;  // written by the drawing side
  TD3DXMatrix Actual_DuzevWorlMatrix;
  TLumaVISO_DuzevDeviceStatus S;
};
struct TLumaVISO_FogDeviceStatus {
  bool StatusChanged_FogDevice = false;
  bool RangeFog = false;
  TQMT_D3D_FogType FogType = ftNone;
  TD3DColorValue Color;
  float Density = 0, StartPos = 0, EndPos = 0;
};
struct TLumaVISO_CompleteFogDeviceStatus {
  std::atomic<int32_t>* ParamsPrepared = nullptr;
  TLumaVISO_FogDeviceStatus S;
};
struct TLumaVISO_ModifierDeviceStatus {
  float EffectFactor = 0;
  float EffectOffset = 0;
  TD3DXVector2 Pos;
  TD3DXVector2 Scale;
  float Rotation = 0;
  TModifierImageTarget Target = mitPosX;
  TModifierImageSource Source = misVertexPos;
  TQMT_ImageAddressing ImageAddressing[3] = {iaClamp, iaClamp, iaClamp};
};
// The changed flag lives in the visual engine manager's table of all 300 modifier devices.
struct TLumaVISO_CompleteModifierDeviceStatus {
  std::atomic<int32_t>* ParamsPrepared = nullptr;
  std::atomic<bool>* StatusChanged_ModifierDevice = nullptr;
  int32_t CanResetStatus = 0;
  TLumaVISO_ModifierDeviceStatus S;
};
struct TLumaVISO_MaskCoordsDeviceStatus {
  bool StatusChanged_MaskCoordsDevice = false;
  TD3DXVector2 Pos;
  TD3DXVector2 Scale;
  float Rotation = 0;
};

// ---- object device ----
struct TLumaVISO_FadeParametersStatus {
  TD3DColorValue DiffuseColor, EmissiveColor, SpecularColor;
  float SpecularPower = 0, AlphaRefValue = 0;
  TD3DXVector3 Centerpoint;
  float Autoscroller_Speed = 0, Autoscroller_Offset = 0, Autoscroller_Repeats = 0,
        Autoscroller_Limit_Lo = 0, Autoscroller_Limit_Hi = 0;
  TLumaVISO_MaskConfiguration MaskConfig[10];
};
struct TQMT_DeviceLink {
  int32_t Relative = 0;
  int32_t Nr = -1;
};
struct TQMT_ModifiersArray {
  int32_t ModifiersCount = 0;
  TQMT_DeviceLink Modifiers[10];
};
struct TQMT_LightLink {
  int32_t Relative = 0;
  int32_t Nr = 0;
  bool CS = false;
  bool RS = false;
};
struct TQMT_LightsArray {
  bool FlatLights = false;
  bool InvertNormalVectors = false;
  int32_t LightsCount = 0;
  TQMT_LightLink Lights[8];
};
struct TQMT_SetParametersStatus {
  bool SetParametersStatusChanged = false;
  TDrawMethod DrawMethod = dmQuick;
  TDrawFillMode DrawFillMode = dfmSolid;
  bool FrontCounterClockwise = false, DepthTestEnabled = false, ClearRendertargetEnabled = false,
       ZBufferReadOnly = false, ZBufferClearbefore = false;
  float ZBufferClearValue = 0;
  int32_t DepthFunc = 0, DrawOrder = 0;
  int32_t ConnectedShaderUsesScene = 0, ConnectedShaderUsesScene_Nr = 0;
  int32_t ConnectedToScene = 0, ConnectedToScene_Nr = 0;
  int32_t ConnectedToObject = 0, ConnectedToObject_Nr = 0;
  TRotationOrder RotationOrder = roZYX;
  bool BS_AlphaToCoverage = false, BS_IndependantBlend = false, BS_RT_BlendEnable = false,
       BS_RT_LogicOpEnable = false;
  int32_t BS_RT_WriteMask = 0;
  int32_t BS_RT_BlendSourceFunc_RGB = 0, BS_RT_BlendDestFunc_RGB = 0, BS_RT_BlendOp_RGB = 0;
  int32_t BS_RT_BlendSourceFunc_Alpha = 0, BS_RT_BlendDestFunc_Alpha = 0, BS_RT_BlendOp_Alpha = 0;
  int32_t TexComparisonFunc[10] = {}, TexFilter[10] = {}, MaxAnisotropy[10] = {}, TexAddressU[10] = {},
          TexAddressV[10] = {}, TexCoordOp[10] = {}, TexColorOp[10] = {};
  int32_t UsedMaskCoords[10] = {}, UsedMaskCoords_Nr[10] = {};
  TQMT_ModifiersArray UsedModifiers;
  TQMT_LightsArray UsedLights;
  int32_t UsedFogDevice = 0, UsedFogDevice_Nr = 0;
  int32_t Rendertarget_RelativeDevice = 0, Rendertarget_RelativeDevice_Nr = 0;
  int32_t Rendertarget_TextureLevel = 0;
};
struct TLumaVISO_ObjectDeviceStatus {
  bool StatusChanged_ObjectDevice = false;
  TD3DColorValue ObjectColor;
  TLumaVISO_FadeParametersStatus FadeParametersStatus;
  TQMT_SetParametersStatus SetParametersStatus;
  TQMT_ShaderFadeParametersStatus ShaderFadeParameterStatus;
  TQMT_ShaderSetParametersStatus ShaderSetParameterStatus;
  TD3DColorValue DrawRenderTarget_Color;
  float DrawRenderTarget_BlurFactor = 0;
  TD3DXVector3 Pos, Scale, Rotation;
  int32_t ZBias = 0;
  TD3DXVector3 Center;
  double Alpha = 0;
  float streamingMEDIA_VideoOffset = 0;
};

// ---- colour management ----
struct TQMT_ColormanagementShaderStatus {
  TQMT_ColormanagementShaderStatus_CalculationMode CalculationMode = cmssOFF;
  float Brightness_Master = 0, Brightness_R = 0, Brightness_G = 0, Brightness_B = 0;
  float Contrast_Master = 0, Contrast_R = 0, Contrast_G = 0, Contrast_B = 0;
  float ContrastKnee_Master = 0, ContrastKnee_R = 0, ContrastKnee_G = 0, ContrastKnee_B = 0;
  float Invertion_Master = 0, Invertion_R = 0, Invertion_G = 0, Invertion_B = 0;
  float GammaCorrectionFactor_Master = 0, GammaCorrectionFactor_R = 0, GammaCorrectionFactor_G = 0,
        GammaCorrectionFactor_B = 0;
  float SoftedgeColorCorrection_GB_EffectFactor = 0, SoftedgeColorCorrection_GR_EffectFactor = 0,
        SoftedgeColorCorrection_RB_EffectFactor = 0;
  float* Floats() { return &Brightness_Master; }
  const float* Floats() const { return &Brightness_Master; }
};
static_assert(sizeof(TQMT_ColormanagementShaderStatus) == 4 * 24);

struct TModifierImageSourceData {
  int32_t RefDataIndex;
  int32_t AssignedXYZCoord[3];
  int32_t Q_Offset2[3];
  int32_t DataIndex2;
  int32_t DataIndexes2[4];
  TModifierType ModType;
  const char* Descr;
};

struct TQMT_AspectRatioPreset {
  double AspectRatio;
  const char* Description;
};
