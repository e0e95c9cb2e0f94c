#pragma once
// The renderer's shared type unit: log line and result check, formats, media types, maths,
// vertex data, antialiasing modes, four-float values, device status records and defaults.

#include "render/foundation/QMT_Renderer_Types_Antialiasing.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_Types_DeviceStatus.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "render/foundation/QMT_Renderer_Types_Math.h"
#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"
#include "render/foundation/QMT_Renderer_Types_Value4.h"
#include "render/foundation/QMT_Renderer_Types_Vertex.h"
