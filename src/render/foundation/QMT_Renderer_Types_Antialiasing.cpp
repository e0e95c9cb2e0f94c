/*
 * Builds the global list of antialiasing modes and holds small helpers for the renderer's setting
 * records. BuildAntialiasingModes empties the list and refills it through AddAntialiasingMode,
 * which wraps each name, sample count and DLSS level in a full mode record. The material defaults
 * and the render-target comparison work on raw bytes, so they depend on the memory layout of their
 * structs.
 */
#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"

#include <cstring>

// Starts empty. A rebuild replaces every entry, so pointers or references to entries must not be
// kept across it.
TQMT_Renderer_AntialiasingModeArray QMT_Renderer_AntialiasingModes;

void TQMT_Renderer_DLSS_Settings::Create(TQMT_Renderer_DLSS_Type APerfQualityValue, float AInputScaling,
                                         int32_t AContentIsHDR, bool ADepthInverted, float ADepthScale,
                                         float ASharpness, bool AEnableSharpening, bool AEnableAutoExposure,
                                         float AJitterFactorX, float AJitterFactorY) {
  PerfQualityValue = APerfQualityValue;
  InputScaling = AInputScaling;
  ContentIsHDR = AContentIsHDR;
  DepthInverted = ADepthInverted;
  DepthScale = ADepthScale;
  Sharpness = ASharpness;
  EnableSharpening = AEnableSharpening;
  EnableAutoExposure = AEnableAutoExposure;
  JitterFactorX = AJitterFactorX;
  JitterFactorY = AJitterFactorY;
}

void TQMT_Renderer_AntialiasingMode::Create(const QString& AName, const QString& ADescription,
                                            TQMT_Renderer_AntialiasingSettingType AType, bool AAvailable,
                                            bool AVisible, const DXGI_SAMPLE_DESC& ASampleDesc,
                                            const TQMT_Renderer_DLSS_Settings& ADLSS_Settings) {
  Name = AName;
  Description = ADescription;
  _Type = AType;
  Available = AAvailable;
  Visible = AVisible;
  MSAA_SampleDesc = ASampleDesc;
  DLSS_Settings = ADLSS_Settings;
}

// Appends one mode, marked available and visible; no check is made here whether the device
// supports it.
void AddAntialiasingMode(const QString& Name, const QString& Description,
                         TQMT_Renderer_AntialiasingSettingType Type, uint32_t SampleCount,
                         TQMT_Renderer_DLSS_Type DLSSLevel, bool PopuMenuPlaceLineBelow) {
  TQMT_Renderer_DLSS_Settings dlss;
  // Every mode gets the same DLSS values, and only the level differs. Modes without DLSS carry a
  // level too, so the mode's type tells whether DLSS applies, not the level.
  dlss.Create(DLSSLevel, 1.0f, 1, false, 1.0f, 2.0f, true, false, 1.0f, 1.0f);
  TQMT_Renderer_AntialiasingMode mode;
  // The sample quality is 0 throughout; a count of 1 means no multisampling.
  mode.Create(Name, Description, Type, true, true, DXGI_SAMPLE_DESC{SampleCount, 0}, dlss);
  mode.PopuMenuPlaceLineBelow = PopuMenuPlaceLineBelow;
  QMT_Renderer_AntialiasingModes.push_back(mode);
}

// The order is fixed: off at index 0, MSAA at 1 to 3, DLSS at 4 to 9, then the 18 combinations at
// 10 to 27, which makes 28 entries. For example, "MSAA:4x DLSS:B" lands at 10 + 6 + 3 = 19.
void BuildAntialiasingModes() {
  QMT_Renderer_AntialiasingModes.clear();
  AddAntialiasingMode(QStringLiteral("AA:OFF"), QStringLiteral("No antialiasing"), ast_None, 1, DLSSt_MaxPerf, true);
  for (uint32_t samples : {2u, 4u, 8u})
    AddAntialiasingMode(QStringLiteral("MSAA:%1x").arg(samples),
                        QStringLiteral("%1x Multisampled Anti Aliasing").arg(samples), ast_MSAA, samples,
                        DLSSt_MaxPerf, samples == 8);
  struct Level {
    const char* Short;
    const char* Long;
    TQMT_Renderer_DLSS_Type Type;
  };
  // Shared by the plain DLSS modes and the combinations. The loops set the dividing line at
  // DLSSt_UltraQuality, so that row has to stay last for the line to close its group.
  static const Level kLevels[] = {
      {"A", "Auto", DLSSt_Auto},
      {"UP", "Ultra Performance", DLSSt_UltraPerformance},
      {"P", "Performance", DLSSt_MaxPerf},
      {"B", "Balanced", DLSSt_Balanced},
      {"Q", "Quality", DLSSt_MaxQuality},
      {"UQ", "Ultra Quality", DLSSt_UltraQuality},
  };
  for (const Level& l : kLevels)
    AddAntialiasingMode(QStringLiteral("DLSS:") + QLatin1String(l.Short),
                        QStringLiteral("DLSS ") + QLatin1String(l.Long), ast_DLSS, 1, l.Type,
                        l.Type == DLSSt_UltraQuality);
  // Six levels per sample count, with a line below each group except 8x, which ends the list.
  for (uint32_t samples : {2u, 4u, 8u})
    for (const Level& l : kLevels)
      AddAntialiasingMode(QStringLiteral("MSAA:%1x DLSS:").arg(samples) + QLatin1String(l.Short),
                          QStringLiteral("%1x Multisampled Anti Aliasing + DLSS ").arg(samples) +
                              QLatin1String(l.Long),
                          ast_MSAA_DLSS, samples, l.Type, l.Type == DLSSt_UltraQuality && samples != 8);
}

// Zeroes the whole struct, then marks its texture indices as unset. The memset is only valid while
// the struct has no virtual functions or members that own memory.
void TQMT_Renderer_ConstantBuffer_Material::SetToDefault() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  // Zero could be read as a real index, hence the -1. A texture index added to the struct needs an
  // entry here too, or it will default to 0.
  int32_t* textures[] = {&iMaterial_TexIndex_Ambient, &iMaterial_TexIndex_Diffuse, &iMaterial_TexIndex_Specular,
                         &iMaterial_TexIndex_Emissive, &iMaterial_TexIndex_Shininess, &iMaterial_TexIndex_Opacity,
                         &iMaterial_TexIndex_Displacement, &iMaterial_TexIndex_Lightmap,
                         &iMaterial_TexIndex_Reflection, &iMaterial_TexIndex_Height, &iMaterial_TexIndex_Normals,
                         &iMaterial_PBR_TexIndex_BaseColor, &iMaterial_PBR_TexIndex_NormalCamera,
                         &iMaterial_PBR_TexIndex_EmissionColor, &iMaterial_PBR_TexIndex_Metalness,
                         &iMaterial_PBR_TexIndex_DiffuseRoughness, &iMaterial_PBR_TexIndex_AmbientOcclusion,
                         &iMaterial_PBR_METALLICROUGHNESS_BASE_COLOR_TEXTURE,
                         &iMaterial_PBR_METALLICROUGHNESS_METALLICROUGHNESS_TEXTURE};
  for (int32_t* t : textures) *t = -1;
}

bool TQMT_RendertargettextureData::Compare(const TQMT_RendertargettextureData& D1,
                                           const TQMT_RendertargettextureData& D2) {
  // Compares bytes, not fields: any padding counts, pointers match by address only, and floats 0.0
  // and -0.0 would differ.
  return std::memcmp(&D1, &D2, sizeof D1) == 0;
}
