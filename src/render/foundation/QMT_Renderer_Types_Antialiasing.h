#pragma once
// The fixed list of antialiasing modes (off, multisampling, DLSS and both combined) and small
// records of renderer settings with their initial values.

#include "render/foundation/QMT_Renderer_Types_Formats.h"
#include "render/foundation/QMT_Renderer_Types_Value4.h"

#include <QString>

#include <cstdint>
#include <vector>

enum TQMT_Renderer_AntialiasingSettingType : int32_t { ast_None = 0, ast_MSAA = 1, ast_DLSS = 2, ast_MSAA_DLSS = 3 };

enum TQMT_Renderer_DLSS_Type : int32_t {
  DLSSt_Auto = 0,
  DLSSt_MaxPerf = 1,
  DLSSt_Balanced = 2,
  DLSSt_MaxQuality = 3,
  DLSSt_UltraPerformance = 4,
  DLSSt_UltraQuality = 5,
};

struct TQMT_Renderer_DLSS_Settings {
  TQMT_Renderer_DLSS_Type PerfQualityValue = DLSSt_Auto;
  float InputScaling = 1.0f;
  int32_t ContentIsHDR = 0;
  bool DepthInverted = false;
  float DepthScale = 1.0f;
  float Sharpness = 0.0f;
  bool EnableSharpening = false;
  bool EnableAutoExposure = false;
  float JitterFactorX = 1.0f;
  float JitterFactorY = 1.0f;
  void Create(TQMT_Renderer_DLSS_Type APerfQualityValue, float AInputScaling, int32_t AContentIsHDR,
              bool ADepthInverted, float ADepthScale, float ASharpness, bool AEnableSharpening,
              bool AEnableAutoExposure, float AJitterFactorX, float AJitterFactorY);
};

struct TQMT_Renderer_AntialiasingMode {
  QString Name;
  QString Description;
  TQMT_Renderer_AntialiasingSettingType _Type = ast_None;
  bool Available = false;
  bool Visible = false;
  DXGI_SAMPLE_DESC MSAA_SampleDesc;
  TQMT_Renderer_DLSS_Settings DLSS_Settings;
  bool PopuMenuPlaceLineBelow = false;
  // Stores the first seven fields; the separator flag stays.
  void Create(const QString& AName, const QString& ADescription, TQMT_Renderer_AntialiasingSettingType AType,
              bool AAvailable, bool AVisible, const DXGI_SAMPLE_DESC& ASampleDesc,
              const TQMT_Renderer_DLSS_Settings& ADLSS_Settings);
  bool TypeIsDLSS() const { return _Type == ast_DLSS || _Type == ast_MSAA_DLSS; }
  bool TypeIsMSAA() const { return _Type == ast_MSAA || _Type == ast_MSAA_DLSS; }
};
using TQMT_Renderer_AntialiasingModeArray = std::vector<TQMT_Renderer_AntialiasingMode>;

// The process-wide mode list (built at the renderer types' start-up).
extern TQMT_Renderer_AntialiasingModeArray QMT_Renderer_AntialiasingModes;
void AddAntialiasingMode(const QString& Name, const QString& Description,
                         TQMT_Renderer_AntialiasingSettingType Type, uint32_t SampleCount,
                         TQMT_Renderer_DLSS_Type DLSSLevel, bool PopuMenuPlaceLineBelow);
// Fills the list with the 28 modes (empties it first).
void BuildAntialiasingModes();

struct TQMT_Renderer_DXGI_Format_Config {
  uint32_t Wanted = 0;
  uint32_t Used = 0;
  void Init(uint32_t Format) { Wanted = Used = Format; }
  uint32_t WantedToUsed() {
    Used = Wanted;
    return Used;
  }
};

// The material constant buffer of 3D models (552 bytes, no gaps).
struct TQMT_Renderer_ConstantBuffer_Material {
  TD3DColorValue cMaterial_Color_Ambient, cMaterial_Color_Diffuse, cMaterial_Color_Specular,
      cMaterial_Color_Emissive, cMaterial_Color_Shininess, cMaterial_Color_Opacity,
      cMaterial_Color_Displacement, cMaterial_Color_Lightmap, cMaterial_Color_Reflection,
      cMaterial_Color_Height, cMaterial_Color_Normals, cMaterial_PBR_Color_BaseColor,
      cMaterial_PBR_Color_NormalCamera, cMaterial_PBR_Color_EmissionColor, cMaterial_PBR_Color_Metalness,
      cMaterial_PBR_Color_DiffuseRoughness, cMaterial_PBR_Color_AmbientOcclusion,
      cMaterial_GLTF_PBRSPECULARGLOSSINESS, cMaterial_PBR_METALLICROUGHNESS_BASE_COLOR_FACTOR;
  int32_t iMaterial_TexIndex_Ambient, iMaterial_TexIndex_Diffuse, iMaterial_TexIndex_Specular,
      iMaterial_TexIndex_Emissive, iMaterial_TexIndex_Shininess, iMaterial_TexIndex_Opacity,
      iMaterial_TexIndex_Displacement, iMaterial_TexIndex_Lightmap, iMaterial_TexIndex_Reflection,
      iMaterial_TexIndex_Height, iMaterial_TexIndex_Normals, iMaterial_PBR_TexIndex_BaseColor,
      iMaterial_PBR_TexIndex_NormalCamera, iMaterial_PBR_TexIndex_EmissionColor,
      iMaterial_PBR_TexIndex_Metalness, iMaterial_PBR_TexIndex_DiffuseRoughness,
      iMaterial_PBR_TexIndex_AmbientOcclusion;
  float fMaterial_Offset_Ambient, fMaterial_Offset_Diffuse, fMaterial_Offset_Specular,
      fMaterial_Offset_Emissive, fMaterial_Offset_Shininess, fMaterial_Offset_Opacity,
      fMaterial_Offset_Displacement, fMaterial_Offset_Lightmap, fMaterial_Offset_Reflection,
      fMaterial_Offset_Height, fMaterial_Offset_Normals, fMaterial_PBR_Offset_BaseColor,
      fMaterial_PBR_Offset_NormalCamera, fMaterial_PBR_Offset_EmissionColor, fMaterial_PBR_Offset_Metalness,
      fMaterial_PBR_Offset_DiffuseRoughness, fMaterial_PBR_Offset_AmbientOcclusion;
  float fMaterial_PBR_METALLICROUGHNESS_METALLIC_FACTOR, fMaterial_PBR_METALLICROUGHNESS_ROUGHNESS_FACTOR;
  int32_t iMaterial_PBR_METALLICROUGHNESS_BASE_COLOR_TEXTURE,
      iMaterial_PBR_METALLICROUGHNESS_METALLICROUGHNESS_TEXTURE;
  float fMaterial_GLTF_PBRSPECULARGLOSSINESS_GLOSSINESS_FACTOR;
  int32_t iMaterial_GLTF_ALPHAMODE;
  float fMaterial_GLTF_ALPHACUTOFF;
  int32_t iMaterial_GLTF_TEXTURE_TEXCOORD_BASE, iMaterial_GLTF_MAPPINGNAME_BASE, iMaterial_GLTF_MAPPINGID_BASE,
      iMaterial_GLTF_MAPPINGFILTER_MAG_BASE, iMaterial_GLTF_MAPPINGFILTER_MIN_BASE;
  float fMaterial_GLTF_SCALE_BASE, fMaterial_GLTF_STRENGTH_BASE;
  int32_t bMaterial_GLTF_UNLIT, bMaterial_TWOSIDED, bMaterial_ENABLE_WIREFRAME;
  int32_t iMaterial_SHADING_MODEL, iMaterial_BLEND_FUNC;
  float fMaterial_OPACITY, fMaterial_BUMPSCALING, fMaterial_SHININESS, fMaterial_REFLECTIVITY,
      fMaterial_SHININESS_STRENGTH, fMaterial_REFRACTI;
  int32_t Dummy1, Dummy2, Dummy3;
  // All zero, then every texture index -1 (no texture).
  void SetToDefault();
};
static_assert(sizeof(TQMT_Renderer_ConstantBuffer_Material) == 552);

enum TQMT_RendertargettextureSizeType : int32_t {
  rttstManual,
  rttstOfBackBuffer,
  rttstOfImage,
  rttstOfMask0,
  rttstOfMask1,
};

struct TQMT_RendertargettextureData {
  TQMT_RendertargettextureSizeType SizeType = rttstOfBackBuffer;
  int32_t SizeX = 0;
  int32_t SizeY = 0;
  float Scale = 1.0f;
  uint32_t Format = 0;
  static bool Compare(const TQMT_RendertargettextureData& D1, const TQMT_RendertargettextureData& D2);
};
static_assert(sizeof(TQMT_RendertargettextureData) == 20);

// A block the renderer fills and reads; the device reset calls Reset for each entry.
struct TQMT_ViewportVertexLineStripRect {
  uint8_t V[260] = {};
  void Reset() {}
};

struct TLumaVISO_MaskConfiguration {
  TD3DXVector2 Position;
  TD3DXVector2 Scaling;
  float Rotation = 0;
  float MipLODBias = 0;
  float MinLOD = 0;
  float MaxLOD = 0;
  TQMT_Value4 BorderColor;
  // The values the mask commands fade.
  static int32_t Numm_D3DValues() { return 12; }
};
