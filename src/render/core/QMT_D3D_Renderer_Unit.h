#pragma once
// The renderer unit's own start-up and shutdown, once per process before the main window
// exists: without a Vulkan 1.3 device the operator is told why and the program ends.

#include "render/core/QMT_D3D_Renderer_WarpData.h"
#include "render/foundation/QMT_Renderer_Types_ImageValues.h"

#include <QString>

#include <cstdint>

// Vulkan versions packed as the driver gives them (VK_MAKE_API_VERSION).
constexpr uint32_t kRendererUnit_RequiredVulkanVersion = (1u << 22) | (3u << 12);

// The highest version a device with a graphics queue offers, bounded by the instance's; 0 when
// no instance or no such device exists.
uint32_t RendererUnit_QueryVulkanVersion();
// "major.minor"; empty for 0 (nothing found).
QString RendererUnit_VulkanVersionText(uint32_t Version);
QString RendererUnit_MissingVulkanMessage(const QString& VersionText);
QString RendererUnit_MissingVulkanCaption();

// The values a new load-object command and the editors start from.
TQMT_D3D_ImageValues MakeDefaultImageValues();
// The unit's copy (made at the first use; the start-up makes it at once).
const TQMT_D3D_ImageValues& DefaultImageValues();

// The texture corners a new warp bezier screen starts from (screen-relative, links unset), in the
// order top left, top right, bottom left, bottom right.
const TQMT_WarpBezierTexCorners& DefaultWarpBezierTexCorners();

// The vertex format image objects pass through the Direct3D 9 style calls (position, normal and
// three texture sets, 786); 0 until the unit has started.
constexpr uint32_t kRendererUnit_LegacyVertexFormat = 0x002 | 0x010 | 0x300;
uint32_t RendererUnit_LegacyVertexFormat();

// First nested start-up only (second instances hand over their files and skip the check).
// False after the message: the process has been ended through the renderer's halt hook.
bool QMT_D3D_Renderer_Unit_Initialization();
void QMT_D3D_Renderer_Unit_Finalization();
