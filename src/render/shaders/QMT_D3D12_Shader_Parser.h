#pragma once
// The ".orvfx" effect text: techniques, passes, their shader functions and annotations, the
// defines of the included HLSL files, the numbered shader variables and the presets. Every
// routine here reads lines it is given and fills records; none touches a device or a file
// except the include walk, which reads the files it follows.

#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"
#include "render/foundation/QMT_Renderer_Types_Value4.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

using DXGI_FORMAT_T = uint32_t;

enum TQMT_Renderer_AntialiasingMainType : int32_t { amt_None, amt_MSAA, amt_DLSS };

struct TQMT_D3D12_Shader_TechniqueDescription {
  QString Name;
  QString Description;
  int32_t LineNrTechnique_Begin = 0;
  int32_t LineNrTechnique_End = 0;
};
struct TQMT_D3D12_Shader_TechniqueDescription_Array {
  std::vector<TQMT_D3D12_Shader_TechniqueDescription> Items;
};

enum TQMT_D3D12_ShaderPass_Type : int32_t { spt_NULL, spt_Graphics, spt_Compute, spt_DXR };
enum TQMT_D3D12_ShaderFunctionType : int32_t {
  sft_NULL,
  sft_VertexShader,
  sft_PixelShader,
  sft_DomainShader,
  sft_HullShader,
  sft_GeometryShader,
  sft_ComputeShader,
  sft_DXR_RayGenShader,
  sft_DXR_MissShader,
  sft_DXR_HitAnyShader,
  sft_DXR_HitClosestShader,
  sft_DXR_HitIntersectionShader,
};
// The keyword that declares a kind in a pass ("" for sft_NULL) and the pass type it implies.
QString ShaderFunctionTypeKeyword(TQMT_D3D12_ShaderFunctionType Kind);
TQMT_D3D12_ShaderPass_Type ShaderFunctionPassType(TQMT_D3D12_ShaderFunctionType Kind);
QString ShaderPassTypeName(TQMT_D3D12_ShaderPass_Type Type);

struct TQMT_D3D12_Shader_Technique_Pass_ShaderFunctionSettings {
  QString ShaderFunctionTarget;
  QString ShaderFunctionName;
  TQMT_D3D12_ShaderFunctionType ShaderFunctionType = sft_NULL;
};
struct TQMT_D3D12_Shader_Technique_Pass_Data {
  QString PassName;
  int32_t PassNr = 0;
  int32_t LineNrPass_Begin = 0;
  int32_t LineNrPass_End = 0;
  TQMT_D3D12_ShaderPass_Type ShaderPassType = spt_NULL;
  std::vector<TQMT_D3D12_Shader_Technique_Pass_ShaderFunctionSettings> ShaderPassFunctions;
};
struct TQMT_D3D12_Shader_Technique_Pass_Data_Array {
  std::vector<TQMT_D3D12_Shader_Technique_Pass_Data> Items;
};

// Slot numbers: 0..33 the technique's targets, 34 and 35 the automatic ones, negative the
// renderer's own.
constexpr int32_t SRT_SlotIndex_FinalRT = -1;
constexpr int32_t SRT_SlotIndex_MotionVectors = -2;
constexpr int32_t SRT_SlotIndex_ImageRT = -3;
constexpr int32_t SRT_SlotIndex_Mask1RT = -4;
constexpr int32_t SRT_SlotIndex_Mask2RT = -5;
constexpr int32_t SRT_SlotIndex_None = -6;
constexpr int32_t kSRT_ConfigSlots = 34;
constexpr int32_t kSRT_Slots = 36;

struct TQMT_D3D12_Shader_CullMode {
  bool IsSet = false;
  int32_t Mode = 0;  // 1 none, 2 front, 3 back
  bool operator==(const TQMT_D3D12_Shader_CullMode&) const = default;
};

struct TQMT_D3D12_Shader_Technique_Pass_Settings {
  TQMT_D3D12_Shader_Technique_Pass_Settings();
  bool Render3D = false;
  bool RenderToFinalTarget = false;
  bool IsShadowMapPass = false;
  bool IsShadowMapPostprocessingPass = false;
  bool IsMotionVectorsPass = false;
  bool IsRasterizerPass = false;
  bool IsRaytracingPass = false;
  bool MultisamplingOFF = false;
  bool DepthBufferOFF = false;
  bool DepthBufferClearingOFF = false;
  bool DepthBufferClearingON = false;
  int32_t KeepRendertargetTexAtSlot = -1;
  int32_t KeepDepthBufferTexAtSlot = -1;
  uint32_t DXR_MaxPayLoadSizeInBytes = 32;
  uint32_t DXR_MaxAttributeSizeInBytes = 8;
  uint32_t DXR_MaxRecursionDepth = 10;
  TQMT_D3D12_Shader_CullMode CullMode;
  int32_t NumUAVs = 0;
  int32_t NumRTs = 0;
  int32_t NumRTsUAVs = 0;
  int32_t NumRTsUAVsToSetToSRVAfterThisPass = 0;
  int32_t RT[8];
  int32_t UAV[34];
  int32_t RTsUAVs[kSRT_Slots];
  int32_t RTsUAVsToSetToSRVAfterThisPass[kSRT_Slots];
  bool operator==(const TQMT_D3D12_Shader_Technique_Pass_Settings&) const = default;
};

struct TQMT_D3D12_Shader_SRT_SlotConfig {
  bool IsSet = false;
  DXGI_FORMAT_T Format = 0;
  float Scale = 0;
  int32_t Width = 0, Height = 0;
  bool operator==(const TQMT_D3D12_Shader_SRT_SlotConfig&) const = default;
};

struct TQMT_D3D12_Shader_Technique_Settings {
  TQMT_D3D12_Shader_Technique_Settings() { Init(); }
  // Everything zero or empty, cull mode none.
  void Init();
  QString GetParserErrorString() const { return Parser_ErrorString; }
  bool Compare(const TQMT_D3D12_Shader_Technique_Settings& Other) const { return *this == Other; }
  bool operator==(const TQMT_D3D12_Shader_Technique_Settings&) const = default;

  int32_t NumPasses = 0;
  std::vector<TQMT_D3D12_Shader_Technique_Pass_Settings> ShaderPassSettings;
  int32_t NumRTsUAVs = 0;
  int32_t SRT_SlotsIndex[kSRT_Slots];
  int32_t SRT_SlotsUsed[kSRT_Slots];
  TQMT_D3D12_Shader_SRT_SlotConfig SRT_SlotsConfig[kSRT_ConfigSlots];
  DXGI_FORMAT_T SRTs_Format = 0;
  float SRTs_Scale = 0;
  int32_t SRTs_Size[2] = {0, 0};
  bool ShaderHasMotionVectorPass = false;
  bool ShaderIsDXR_Exclusive = false;
  bool ShaderNeedsDepthTexture_Actual = false;
  bool ShaderNeedsDepthTexture_RT[3] = {false, false, false};
  TQMT_D3D12_Shader_CullMode CullMode;
  TQMT_Renderer_AntialiasingMainType AntiAliasingMode = amt_None;
  int32_t Parser_NumErrors = 0;
  QString Parser_ErrorString;
};
// Used wherever no technique is found: one 3D pass, targets B8G8R8A8_UNORM.
const TQMT_D3D12_Shader_Technique_Settings& DefaultTechniqueSettings();

// One #define of the include files.
struct TShaderDefineStringListObject {
  QString DefineName;
  QString DefineContent;
  QString DefineLine;
  QString DefineFile;
  int32_t DefineLineNr = 0;
};
// Kept in reading order; a look-up finds the definition read last (names without regard to case).
struct TShaderDefineList {
  std::vector<TShaderDefineStringListObject> Items;
  const TShaderDefineStringListObject* Find(const QString& Name) const;
  void Clear() { Items.clear(); }
};

struct TQMT_ShaderTechniqueParameterPresetItem {
  QString ParameterName;
  TQMT_Value4 ParameterValue;
  TQMT_ShaderVarID ShaderVarID = 0;
};
struct TQMT_ShaderTechniqueParameterPreset {
  QString PresetName;
  std::vector<TQMT_ShaderTechniqueParameterPresetItem> Items;
};
struct TQMT_ShaderTechniqueParameterPresetList {
  std::vector<TQMT_ShaderTechniqueParameterPreset> Items;
  QString ItemsErrors;
};

// ---- text

// The lines of a text file: a byte-order mark decides UTF-16 or UTF-8, else UTF-8.
QStringList ShaderTextToLines(const QByteArray& Bytes);
// Comment scanner: removes comments, normalises; false for lines that hold no code.
bool ShaderCodeLine(QString& Line, bool& InBlockComment);

// ---- parsers over a list of lines

bool ReadTechniqueDescriptions(const QStringList& Lines, TQMT_D3D12_Shader_TechniqueDescription_Array& Dest,
                               QString& HLSLFileName);
// Last = 0: to the end. The range's last line is not read.
bool ParseTechniqueSettings(const QStringList& Lines, const QString& EffectFileName, const QString& TechniqueName,
                            TQMT_D3D12_Shader_Technique_Settings& Dest, int32_t FirstLine, int32_t LastLine);
bool GetD3D12ShaderTechnique_Passes_Array(const QStringList& Lines, const QString& TechniqueName,
                                          TQMT_D3D12_Shader_Technique_Pass_Data_Array& Dest,
                                          const QString& DebugName, int32_t FirstLine, int32_t LastLine);
// A define chain is followed at most this many steps.
constexpr int kMaxDefineChain = 32;
bool ResolveShaderVariableName(const TShaderDefineList& Defines, QString& Name, QString& ErrorText);
// Names set from the file and technique, no variables, no errors.
void ResetShaderVarDescriptions(TQMT_ShaderVarDescriptionsOfTechnique& Dest, const QString& EffectFileName,
                                const QString& TechniqueName);
// The variables of one technique in an effect text, names resolved through Defines.
bool ParseShaderVariablesOfLines(const QStringList& Lines, const TShaderDefineList& Defines,
                                 const QString& EffectFileName, const QString& TechniqueName,
                                 TQMT_ShaderVarDescriptionsOfTechnique& Dest, bool TrueWithoutVariables);
bool FindShaderVariable(const QString& Name, const TQMT_ShaderVarDescriptionsOfTechnique& Descriptions,
                        TQMT_ShaderVarDescr& Dest);
bool ParseShaderTechniquePresetsOfLines(const QStringList& Lines, const TShaderDefineList& Defines,
                                        const QString& TechniqueName, TQMT_ShaderTechniqueParameterPresetList& Dest);
// The defines of one file's lines appended to Defines (warnings for names seen before).
void ReadShaderDefinesOfLines(const QStringList& Lines, const QString& FileName, TShaderDefineList& Defines,
                              QStringList& Errors);

// ---- file walks

// The lines of a file, read without the shader manager; false when missing or unreadable.
bool ReadShaderTextFile(const QString& FileName, QStringList& Lines);
bool GetD3D12ShaderIncludeFiles(const QString& FileName, QStringList& Dest);
bool ReadShaderDefines(const QString& EffectFileName, TShaderDefineList& Defines, QStringList& Errors);
