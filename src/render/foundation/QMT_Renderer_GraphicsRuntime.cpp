/*
 * Tries to create a Vulkan instance, then looks through the physical devices for a queue family
 * with graphics support. The verdict and its reason stay in static variables, and later calls only
 * hand them out again.
 */
#include "render/foundation/QMT_Renderer_GraphicsRuntime.h"

#include <vulkan/vulkan.h>

#include <vector>

bool QMT_GraphicsRuntimeUsable(QString& Detail) {
  static QString detail;
  // The initialiser of a local static runs once, even if several threads arrive together, so the
  // verdict is final for the process.
  static const bool usable = [] {
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "lumaVISO system check";
    app.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    static VkInstance instance = VK_NULL_HANDLE;
    const VkResult created = vkCreateInstance(&info, nullptr, &instance);
    if (created != VK_SUCCESS) {
      detail = QStringLiteral("vkCreateInstance failed (") + QString::number(int(created)) + QLatin1Char(')');
      return false;
    }
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    if (count > 0) vkEnumeratePhysicalDevices(instance, &count, devices.data());
    bool graphics = false;
    // Stops at the first device that has a graphics queue.
    for (uint32_t d = 0; d < count && !graphics; ++d) {
      uint32_t families = 0;
      vkGetPhysicalDeviceQueueFamilyProperties(devices[d], &families, nullptr);
      std::vector<VkQueueFamilyProperties> props(families);
      vkGetPhysicalDeviceQueueFamilyProperties(devices[d], &families, props.data());
      for (const VkQueueFamilyProperties& f : props) graphics |= (f.queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0;
    }
    // Without any device the loop is skipped, and the text starts with "0 Vulkan device(s)".
    if (!graphics) detail = QString::number(count) + QStringLiteral(" Vulkan device(s), none with a graphics queue");
    return graphics;
  }();
  // On success this empties the caller's string.
  Detail = detail;
  return usable;
}
