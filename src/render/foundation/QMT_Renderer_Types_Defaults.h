#pragma once
// Start-up of the renderer types: binds the renderer tools library (the program cannot run
// without it), builds the antialiasing list, sets up the modifier ID tables and fills the
// default status records, the default view matrix and the constant vectors. Also the constant
// name tables the editors show.

#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"

#include <cstdint>

// Registers with the start-up manager as "ORV_Renderer_Types" and, in the first instance only,
// runs QMT_Renderer_Types_Startup. Call once from the program's start (main thread).
void QMT_Renderer_Types_Initialization();
// Unbinds the library (first instance) and leaves the start-up manager.
void QMT_Renderer_Types_Finalization();
// The first instance's start-up steps; a failed library binding shows the fatal message and
// ends the process (through the halt hook). True when the library was bound.
bool QMT_Renderer_Types_Startup();
void QMT_Renderer_Types_Shutdown();

// ---- default records (filled at start-up; read, never written) ----
extern TD3DXMatrix Default_ViewMatrix;
extern TLumaVISO_CompleteGlobalDeviceStatus Default_GlobalDeviceStatus;
extern TLumaVISO_CompleteSceneDeviceStatus Default_SceneDeviceStatus;
extern TLumaVISO_DuzevDeviceStatus Default_DuzevDeviceStatus;
extern TLumaVISO_FogDeviceStatus Default_FogDeviceStatus;
extern TLumaVISO_ObjectDeviceStatus Default_ObjectDeviceStatus;
extern TLumaVISO_ModifierDeviceStatus Default_ModifierDeviceStatus;
extern TLumaVISO_MaskCoordsDeviceStatus Default_MaskCoordsDeviceStatus;
extern TQMT_ColormanagementShaderStatus Default_ColormanagementShaderStatus;

// Constant vectors.
extern TD3DXVector3 D3DXVector3_Zero, D3DXVector3_Ones, D3DXVector3_AxisX, D3DXVector3_AxisY,
    D3DXVector3_AxisZ, D3DXVector3_AxisXNeg, D3DXVector3_AxisYNeg, D3DXVector3_AxisZNeg, D3DXVector3_00_2;
extern TD3DXVector3 D3DXVector3_AxisPairX[2], D3DXVector3_AxisPairY[2], D3DXVector3_AxisPairZ[2];

// ---- modifier-image IDs of project files ("ModifierTarget", "FModifierSource") ----
int32_t ModifierImageTargetToID(TModifierImageTarget Target);
int32_t ModifierImageSourceToID(TModifierImageSource Source);
// An ID no table knows (a damaged file) gives the first enumeration value.
TModifierImageTarget IDToModifierImageTarget(int32_t ID);
TModifierImageSource IDToModifierImageSource(int32_t ID);

extern const TModifierImageSourceData ModifierImageSourceData[24];

// ---- name tables (enumeration order) ----
extern const char* const RendererInterfaceNames[3];
extern const char* const RendererInterfaceShortNames[3];
extern const char* const StereoEyeNames[3];
extern const char* const VRInterfaceNames[1];
extern const char* const AntialiasingMainTypeNames[3];
extern const char* const AudioChannelMixingNames[3];
extern const char* const RendertargettextureSizeTypeNames[5];
extern const char* const MSAASampleCountNames[17];
extern const TQMT_AspectRatioPreset AspectRatioPresets[9];
extern const char* const TexCalcOpNames[4];
extern const char* const RotationOrderNames[6];
extern const char* const DrawMethodNames[2];
extern const char* const DrawFillModeNames[4];
extern const char* const ImageAddressingNames[3];
extern const char* const ModifierImageTargetNames[16];
extern const char* const DuzevTypeNames[3];
extern const char* const FogTypeNames[4];
extern const char* const MultiheadVisibilityNames[6];
extern const char* const MaskConfigurationValueNames[12];
extern const char* const ShaderVarCalcTypeNames[2];
extern const char* const ShaderVarTypeNames[2];
extern const char* const ViewportSoftedgeAreaNames[5];
extern const char* const ColormanagementCalculationModeNames[4];
