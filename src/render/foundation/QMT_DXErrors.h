#pragma once
// Fixed readable texts of DirectX-family result codes ("NAME, "description"") and, beside
// them, of Vulkan results, which the renderer's result check reports in the same form.

#include <QString>

#include <cstdint>

// The row's text for the exact code, or an empty text when the code has none.
QString DXResultText(int32_t Code);
// The same for a VkResult value ("VK_ERROR_DEVICE_LOST, "..."").
QString VkResultText(int32_t Code);
// Only the symbolic name of a VkResult ("VK_NOT_READY"); empty when unknown.
QString VkResultName(int32_t Code);
