#pragma once
// What the devices read of the set commands of their kinds, and the persistent class IDs they
// look their command classes up with. The visual command classes implement these interfaces.

#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"

#include "render/foundation/QMT_Renderer_Types_ImageValues.h"
#include "render/foundation/QMT_Renderer_Types_Value4.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace devclass {
constexpr int32_t DuzevSetParameters = 55;
constexpr int32_t DuzevFadeColor = 56;
constexpr int32_t DuzevFadePosition = 59;
constexpr int32_t DuzevFadeRotation = 62;
constexpr int32_t DuzevFadeParameters = 65;  // 27 values
constexpr int32_t FogSetParameters = 76;
constexpr int32_t FogFadeColor = 77;
constexpr int32_t FogFadeParameters = 82;
constexpr int32_t ObjectFadeMasks = 78;  // 10 mask configurations of 12 values
constexpr int32_t MaskCoordsFadePosition = 31;
constexpr int32_t MaskCoordsFadeScale = 33;
constexpr int32_t MaskCoordsFadeRotation = 35;
constexpr int32_t ModifierLoadObject = 37;
constexpr int32_t ModifierFadePosition = 38;
constexpr int32_t ModifierFadeEffectOffset = 40;
constexpr int32_t ModifierFadeScale = 41;
constexpr int32_t ModifierFadeEffectFactor = 43;
constexpr int32_t ModifierFadeRotation = 44;
constexpr int32_t SceneCameraFadePosition = 45;
constexpr int32_t SceneCameraFadeRotation = 48;
constexpr int32_t SceneFadeParameters = 86;
constexpr int32_t GlobalFadeBackgroundColor = 73;
constexpr int32_t GlobalFadeBackgroundAlpha = 91;
constexpr int32_t GlobalFadeBackbufferBlurFactor = 92;
constexpr int32_t GlobalSetCaptureCommands = 93;
constexpr int32_t ObjectLoadObject = 13;
constexpr int32_t ObjectFadeColorRGB = 14;
constexpr int32_t ObjectFadeColorA = 17;
constexpr int32_t ObjectFadePosition = 18;
constexpr int32_t ObjectFadeRotation = 21;
constexpr int32_t ObjectFadeScale = 24;
constexpr int32_t ObjectSetParameters = 27;
constexpr int32_t ObjectFadeParameters = 72;  // 22 values
constexpr int32_t StreamingMediaVideoOffset = 100;
constexpr int32_t ShaderFadeAllValues = 121;  // 4 values per shader variable
constexpr int32_t ShaderFadeValue = 130;      // 4 values, one channel per shader track
constexpr int32_t RenderTargetClearColorRGB = 180;
constexpr int32_t RenderTargetClearColorA = 181;
constexpr int32_t RenderTargetMotionBlurFactor = 182;
}  // namespace devclass

class TQMT_Bitmap;
class TQMT_StreamingMediaDataObject;
class TQMT_CaptureInputCommandList;

struct ILumaVISOGlobalSetCaptureCommands {
  virtual ~ILumaVISOGlobalSetCaptureCommands() = default;
  virtual TQMT_CaptureInputCommandList* CaptureInputCommandList() const = 0;
};

struct ILumaVISOModifierLoadObject {
  virtual ~ILumaVISOModifierLoadObject() = default;
  virtual TModifierImageTarget ModifierTarget() const = 0;
  virtual TModifierImageSource ModifierSource() const = 0;
  virtual TQMT_ImageAddressing GetImageAddressing(int32_t Index) const = 0;
  // The picture of the command's picture-cache entry; nullptr when it is missing.
  virtual TQMT_Bitmap* ModifierImage() const = 0;
};

struct ILumaVISODuzevSetParameters {
  virtual ~ILumaVISODuzevSetParameters() = default;
  virtual TQMT_D3D_DuzevType DuzevType() const = 0;
  virtual bool CastsShadows() const = 0;
  virtual int32_t ConnectedToObject() const = 0;  // relative; -999999: no link
};

struct ILumaVISOFogSetParameters {
  virtual ~ILumaVISOFogSetParameters() = default;
  virtual TQMT_D3D_FogType FogType() const = 0;
  virtual bool RangeFog() const = 0;
};

struct ILumaVISOObjectSetParameters {
  virtual ~ILumaVISOObjectSetParameters() = default;
  // Links relative to the object's address; the _Nr fields are not read.
  virtual TQMT_SetParametersStatus SetParametersStatus() const = 0;
  // The operator's draw-order adjustment writes the command's draw order.
  virtual void SetDrawOrder(int32_t DrawOrder) = 0;
};

// One shader mask of a load-object command as the command keeps it.
struct TLumaVISOShaderMaskSource {
  TQMT_Bitmap* Image = nullptr;  // the mask's cached picture, nullptr without
  int32_t AspectRatioType = 0;   // martOriginal 0 .. martUserDefined 4
  float AspectRatio = 1;         // user defined
  int32_t TextureSize_Index = 0;
  int32_t SizeX = 0, SizeY = 0, MipmapCount = 0;
  bool VideoPlayback = false, RenderTarget = false, Cubemap = false;
  DXGI_FORMAT Format = 0;
};

// What the object device reads of a load-object command, per picture slot 0..2 where a slot
// is given.
struct ILumaVISOObjectLoadObject {
  virtual ~ILumaVISOObjectLoadObject() = default;
  virtual int64_t PreloadTime() const = 0;  // positions after the end the command stays current
  virtual const std::vector<int32_t>& LoadOnHeadsList() const = 0;  // empty: every head
  virtual TQMT_MultiheadVisibility MultiheadVisibility() const = 0;
  virtual TLumaVISOObjectLayoutType LayoutType() const = 0;
  virtual QString ThreeDeeModelFile() const = 0;
  virtual QString SurfaceFont_Text() const = 0;
  virtual QString SurfaceFont_TextSourceFileNameURL() const = 0;
  // The command's font, text layout and 3D-model settings into V (the text and source fields
  // above excepted): without a font name and height the image object loads no text.
  virtual void GetTextAndModelValues(TQMT_D3D_ImageValues& V) const = 0;
  // The command's picture settings into V: touch from outside, borders, per slot the texture
  // sizes, another object's texture level, motion-blur and depth formats and eye swapping,
  // the render-target size rules, the masks' "Image-size", the shader render-target and
  // shadow-map data.
  virtual void GetPictureValues(TQMT_D3D_ImageValues& V) const = 0;
  // The record the image object reports its load times into (the command's own); written
  // only under the drawer's statistics lock.
  virtual TLoadObjectStatistics* LoadStatistics() const = 0;
  virtual bool HasVideoStream() const = 0;
  virtual bool HasAudioStream() const = 0;
  virtual TQMT_Bitmap* GetImage(int32_t Slot) const = 0;
  virtual bool GetVideoPlayback(int32_t Slot) const = 0;
  virtual bool GetRenderTarget(int32_t Slot) const = 0;
  virtual int32_t GetRenderTarget_AntialiasingType(int32_t Slot) const = 0;
  virtual int32_t GetTextureFromAnotherObject_Address(int32_t Slot) const = 0;
  virtual int32_t GetImageTextureSize_Index(int32_t Slot) const = 0;
  // Slot 0: iartOriginal 0, iartOfWorldBase 1, iartQuadratic 2, iartUserDefined 3; masks:
  // martOriginal 0, martOfImage 1, martOfWorldBase 2, martQuadratic 3, martUserDefined 4.
  virtual int32_t GetImageAspectRatioType(int32_t Slot) const = 0;
  virtual float GetImageAspectRatio(int32_t Slot) const = 0;
  virtual float ImageWorldAspectRatio() const = 0;
  virtual float VideoAspectRatio() const = 0;
  // The video or sound source a player opens (owned by the command); nullptr: none.
  virtual TQMT_StreamingMediaDataObject* StreamingMediaDataObject() const { return nullptr; }
  virtual QString ShaderFile() const = 0;
  virtual QString ShaderTechniqueToUse() const = 0;
  virtual TQMT_ShaderSetParametersStatus ShaderSetParametersStatus() const = 0;
  virtual std::vector<TLumaVISOShaderMaskSource> ShaderMasks() const { return {}; }
};
