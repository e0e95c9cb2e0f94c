#pragma once
// Small routines of the renderer unit shared by the renderer and its neighbours: the log path
// choice, the debug-layer message callback, the ';'-separated colour-management text, head
// configuration names, texture-size stepping, tool-window placement off rendered monitors, the
// floating-point mask and a few value routines.

#include "core/Globale_Definitionen_Text.h"
#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"

#include <QRect>
#include <QString>

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <stdexcept>

// The colour-management reader raises the core's EConvertError for a missing or malformed value.

// ToLogFile: through RendererLog; else only to the main window's log (no file entry).
void RendererLogMessage(const QString& Text, bool ToLogFile, bool PumpMessages, const QString& Tag);

// The debug-layer message callback: writes the description under "D3D12 Debuglayer".
void D3D12DebugLayerMessageCallback(int32_t Category, int32_t Severity, int32_t ID, const char* Description,
                                    void* Context);
// The same for the Vulkan validation layers (VK_EXT_debug_utils).
VKAPI_ATTR VkBool32 VKAPI_CALL VulkanDebugLayerMessageCallback(
    VkDebugUtilsMessageSeverityFlagBitsEXT Severity, VkDebugUtilsMessageTypeFlagsEXT Types,
    const VkDebugUtilsMessengerCallbackDataEXT* Data, void* UserData);

// The next ';'-terminated value (skipping leading characters that cannot start a number).
QString NextSemicolonValue(QString& Source);
// The same without the skipping.
QString CutSemicolonValue(QString& Source);

QString ColormanagementShaderStatusToString(const TQMT_ColormanagementShaderStatus& Status);
// Raises EConvertError for a missing or malformed value.
TQMT_ColormanagementShaderStatus StringToColormanagementShaderStatus(const QString& Text);

QString WarpNameForHead(int32_t Head);
QString SoftedgeMaskNameForHead(int32_t Head, int32_t Side);
int32_t RenderSleepTime_AlwaysDefault();

struct TQMT_D3DParameter {
  int32_t Value;
  bool Enabled;
  const char* Name;
};
// 2^index for index 0 to 14.
extern const TQMT_D3DParameter TextureSizeTable[15];
// Moves Size to the next grid value of the table entry's step in the asked direction; Size
// always ends within 1 .. 65535.
void AlignTextureSizeToStep(int32_t SizeTableIndex, int32_t AlphaCalcMethod, bool Compressed, bool Upward,
                            int32_t Max, int32_t& Size);

// A tool window that would cover a monitor with full-screen output moves to a free monitor.
QRect KeepRectOffRenderedMonitors(const QRect& WindowRect);

// Masks all six floating-point exceptions of the calling thread; returns the previous mask in
// the system's bit form (1 invalid, 2 denormal, 4 zero divide, 8 overflow, 16 underflow,
// 32 precision; a set bit is masked).
uint32_t MaskFPUExceptions();

// Doublings of 1 needed to reach at least A (0 for A <= 1).
int32_t CeilLog2Steps(int32_t A);

struct TQMT_VertexPositionColor {
  float x, y, z;
  uint32_t Color;
};
TQMT_VertexPositionColor& InitVertexPositionColor(TQMT_VertexPositionColor& Vertex, float x, float y, float z,
                                                  uint32_t Color);
// 32-bit ARGB to four floats.
TD3DColorValue ColorToD3DColorValue(uint32_t Color);

// The abstract base of every renderable object.
class TQMT_D3D_BaseObject {
 public:
  virtual ~TQMT_D3D_BaseObject() = default;
  virtual bool Force_UpdateObject(int64_t aLoadTimeStamp, bool BruteForceUpdate, bool ForceObjectDeviceUpdate) = 0;
  virtual int32_t UpdateShaderDuzevMatrixes(const TD3DXMatrix& UsedWorldMatrix) = 0;
};
