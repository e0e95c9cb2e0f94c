#pragma once
// What the devices read of the set commands of their kinds, and the persistent class IDs they
// look their command classes up with. The visual command classes implement these interfaces.

#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"

#include <cstdint>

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
}  // namespace devclass

class TQMT_Bitmap;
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
