#pragma once
// What an image object shows: the value record an object device hands to its image object and
// the load-object command and the editors start from. Declared with the renderer types because
// devices, commands, the renderer's defaults and the object itself all pass it by value.

#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"
#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class TQMT_Bitmap;
class TQMT_StreamingMediaDataObject;

// Where a load reports its times; owned by whoever asked for the report.
struct TLoadObjectStatistics {
  bool Updated = false;
  uint32_t Time_LastLoading_Complete = 0;
  uint32_t Time_LastLoading_LoadingOnly = 0;
  uint32_t Time_LastLoading_HD_to_RAM = 0;
};

enum TLumaVISOObjectLayoutType : int32_t { lvltImage = 0, lvlt3DModel = 1, lvltText = 2 };

enum TQMT_SurfaceFontType : int32_t { sft2DTexture, sft3DMesh };
enum TQMT_SurfaceFontAlignment_X : int32_t { sfaxLeftAligned, sfaxCentered, sfaxRightAligned };
enum TQMT_SurfaceFontAlignment_Y : int32_t {
  sfayTopAligned, sfayCentered, sfayBottomAligned, sfayCenteredComplete, sfayBottomAlignedComplete,
};

enum TFontPitch : int32_t { fpDefault, fpVariable, fpFixed };
// A set of font styles, one bit each.
using TFontStyles = uint8_t;
constexpr TFontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

struct TMesh_PostProcessing_Options {
  bool Enable_Tangents_BiTangents = false;
  uint32_t Mesh_PostProcessing_Compute = 0;
  float Mesh_PostProcessing_PartialEdgeThreshold = 0;
  float Mesh_PostProcessing_SingularPointThreshold = 0;
  float Mesh_PostProcessing_NormalEdgeThreshold = 0;
  float Mesh_PostProcessing_LengthFactor = 0;
  float Mesh_PostProcessing_AdjacencyEpsilon = 0;
  uint32_t Mesh_PostProcessing_Optimize = 0;
};

struct TQMT_ShaderMaskData {
  TQMT_Bitmap* Image = nullptr;
  float ImageAspectRatio = 0;
  int32_t ImageTextureSize_Square = 0;
  int32_t ImageTextureSizeX = 0;
  int32_t ImageTextureSizeY = 0;
  int32_t ImageMipmapCount = 0;
  bool VideoPlayback = false;
  bool RenderTarget = false;
  bool Cubemap = false;
  DXGI_FORMAT Format = 0;
};

// Per texture level: 0 = picture, 1 = mask 1, 2 = mask 2.
constexpr int kImageTexLevels = 3;
template <typename T> using TTexLevelArray = std::array<T, kImageTexLevels>;

// A plain record copied by value. Pictures, bitmaps and media descriptions are references to
// objects owned elsewhere. Every field starts at zero, empty or nil, so a default-made record
// equals the nil values.
struct TQMT_D3D_ImageValues {
  TLoadObjectStatistics* Statistics_Pointer = nullptr;
  TLumaVISOObjectLayoutType LayoutType = lvltImage;

  QString ThreeDeeModelFile;
  bool ThreeDeeModelLoadOwnTextures = false;
  bool ThreeDeeModelAutoScale = false;
  TTexLevelArray<TQMTTexCalcOp> ThreeDeeModelTexCalcOp{};
  TTexLevelArray<bool> ThreeDeeModelAutoCorrectTexCoords{};
  TMesh_PostProcessing_Options Mesh_PostProcessingData;

  TQMT_SurfaceFontType SurfaceFontType = sft2DTexture;
  int32_t SurfaceFontScalingType = 0;
  TQMT_SurfaceFontAlignment_X SurfaceFontTextAlignment_X = sfaxLeftAligned;
  TQMT_SurfaceFontAlignment_Y SurfaceFontTextAlignment_Y = sfayTopAligned;
  float SurfaceFontDeviation = 0;
  float SurfaceFont3DDepth = 0;
  bool SurfaceFontCharactersOnly = false;
  QString SurfaceFontName;
  int32_t SurfaceFontHeight = 0;
  TFontPitch SurfaceFontPitch = fpDefault;
  TFontStyles SurfaceFontStyle = 0;
  QString SurfaceFont_Text;
  QString SurfaceFont_TextSourceFileNameURL;
  bool SurfaceFont_ParserEnabled = false;
  bool SurfaceFont_XMLParserEnabled = false;
  QString SurfaceFont_XMLTagList;
  float SurfaceFont_MaxLineWidth = 0;
  float SurfaceFont_LineSpacing = 0;
  float SurfaceFont_CharacterSpacing = 0;
  float SurfaceFont_BlankSpacing = 0;

  bool LoadThumbnail = false;
  TModifierImageSource Appearance = misVertexPos;
  int32_t NumSubQuadersPerTextureX = 0;
  int32_t NumSubQuadersPerTextureY = 0;
  TQMT_MultiheadVisibility MultiheadVisibility = mvBothEyes;
  TQMT_Bitmap* ZImage = nullptr;

  TTexLevelArray<int32_t> TextureFromAnotherObject_Address{};
  TTexLevelArray<int32_t> TextureFromAnotherObject_TextureLevel{};
  TTexLevelArray<DXGI_FORMAT> TextureFormat{};
  TTexLevelArray<TQMT_Bitmap*> Image{};
  TTexLevelArray<float> ImageAspectRatio{};
  TTexLevelArray<int32_t> ImageTextureSize_Square{};
  TTexLevelArray<int32_t> ImageTextureSizeX{};
  TTexLevelArray<int32_t> ImageTextureSizeY{};
  TTexLevelArray<int32_t> ImageMipmapCount{};
  bool ImageBordered = false;
  float ImageWorldAspectRatio = 0;
  bool ImageTouchFromOutside = false;
  int32_t ImageRendertargetNonSquare_Width = 0;
  int32_t ImageRendertargetNonSquare_Height = 0;
  bool ImageRenderTarget_DefaultSize = false;
  bool ImageRenderTarget_BackbufferSize = false;
  std::array<bool, 2> MaskRenderTargetHasImageTexSize{};  // levels 1..2
  TTexLevelArray<bool> VideoPlayback{};
  TTexLevelArray<bool> RenderTarget{};
  TTexLevelArray<int32_t> RenderTarget_AntiAliasingType{};  // 0 none, 1 MSAA, 2 DLSS
  TTexLevelArray<DXGI_FORMAT> RenderTarget_MotionBlurTextureFormat{};
  TTexLevelArray<DXGI_FORMAT> RenderTarget_DepthBufferFormat{};
  TQMT_StreamingMediaDataObject* StreamingMediaDataObject_PTR = nullptr;
  uint8_t CurvilinearProjection = 0;  // 1 on, 2 off, 0 = the global device's setting

  QString ShaderFile;
  QString ShaderTechniqueToUse;
  TQMT_RendertargettextureData ShaderRendertargetData{rttstManual, 0, 0, 0.0f, 0};
  std::vector<TQMT_ShaderMaskData> ShaderMasks;
  bool ShaderDuzevShadowMap_Load2DMap = false;
  bool ShaderDuzevShadowMap_LoadCubeMap = false;
  TQMT_RendertargettextureData ShaderDuzevShadowMap_Data{rttstManual, 0, 0, 0.0f, 0};
  TTexLevelArray<bool> Stereo3DSwappedEyes{};
};

// The all-zero record of an object with nothing assigned.
inline const TQMT_D3D_ImageValues& Image_Nil_Values() {
  static const TQMT_D3D_ImageValues kNil;
  return kNil;
}
