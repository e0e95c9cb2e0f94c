/*
 * Brings the renderer unit up and down with the program and supplies its shared default values.
 * Initialization and finalization are counted, so only the outermost pair does the work. The first
 * initialization builds the image defaults, asks the startup manager's hook whether to go on, and
 * compares the best Vulkan version of the graphics devices with the required one. If that
 * suffices, the legacy vertex format is published; otherwise the user is told and the program is
 * halted. The default tables are built on first use and shared by reference from then on.
 */
#include "render/core/QMT_D3D_Renderer_Unit.h"

#include "core/Global_StartupManager_State.h"
#include "render/foundation/QMT_Renderer_Hooks.h"
#include "platform/Win32_Types.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <vulkan/vulkan.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {
std::atomic<int> g_Nesting{0};
std::atomic<uint32_t> g_LegacyVertexFormat{0};
bool g_FirstInstance = false;
const QString kUnitName = QStringLiteral("ORV_D3D_Renderer");
}  // namespace

// Returns the highest version a device with a graphics queue offers, or 0 when there is no usable
// instance or no such device. The instance exists only for this query.
uint32_t RendererUnit_QueryVulkanVersion() {
  uint32_t instanceVersion = VK_API_VERSION_1_0;
  if (vkEnumerateInstanceVersion(&instanceVersion) != VK_SUCCESS) return 0;
  VkApplicationInfo app{};
  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  // A Vulkan 1.0 loader may refuse an instance that asks for a higher version, so the request
  // never exceeds what the loader reports.
  app.apiVersion = std::min(instanceVersion, kRendererUnit_RequiredVulkanVersion);
  VkInstanceCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  info.pApplicationInfo = &app;
  VkInstance instance = VK_NULL_HANDLE;
  if (vkCreateInstance(&info, nullptr, &instance) != VK_SUCCESS) return 0;
  uint32_t count = 0;
  vkEnumeratePhysicalDevices(instance, &count, nullptr);
  std::vector<VkPhysicalDevice> devices(count);
  if (count > 0) vkEnumeratePhysicalDevices(instance, &count, devices.data());
  uint32_t best = 0;
  for (VkPhysicalDevice d : devices) {
    uint32_t families = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(d, &families, nullptr);
    std::vector<VkQueueFamilyProperties> props(families);
    vkGetPhysicalDeviceQueueFamilyProperties(d, &families, props.data());
    const bool graphics = std::any_of(props.begin(), props.end(), [](const VkQueueFamilyProperties& f) {
      return (f.queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0;
    });
    VkPhysicalDeviceProperties p{};
    vkGetPhysicalDeviceProperties(d, &p);
    // A device is usable only up to the loader's own version: a 1.4 device under a 1.3 loader
    // counts as 1.3.
    if (graphics) best = std::max(best, std::min(p.apiVersion, instanceVersion));
  }
  vkDestroyInstance(instance, nullptr);
  return best;
}

QString RendererUnit_VulkanVersionText(uint32_t Version) {
  // 0 stands for nothing found and gives an empty text. Otherwise the patch level is dropped, so
  // 1.3.250 reads "1.3".
  if (Version == 0) return QString();
  return QString::number(VK_API_VERSION_MAJOR(Version)) + QLatin1Char('.') +
         QString::number(VK_API_VERSION_MINOR(Version));
}

QString RendererUnit_MissingVulkanMessage(const QString& VersionText) {
  return QStringLiteral("Please install a Vulkan 1.3 driver (or newer...)\r\n(Detected Vulkan Version: ") +
         VersionText + QLatin1Char(')');
}

QString RendererUnit_MissingVulkanCaption() { return QStringLiteral("Error: Missing or wrong Vulkan-version!"); }

TQMT_D3D_ImageValues MakeDefaultImageValues() {
  TQMT_D3D_ImageValues v;
  v.LayoutType = lvltImage;
  v.ThreeDeeModelLoadOwnTextures = v.ThreeDeeModelAutoScale = true;
  v.ThreeDeeModelTexCalcOp.fill(tcoNone);
  v.ThreeDeeModelAutoCorrectTexCoords = {true, false, false};
  v.Mesh_PostProcessingData = {false, 0, -1.01f, -0.01f, -1.01f, 1.0f, 0.0f, 0};
  v.SurfaceFontType = sft3DMesh;
  v.SurfaceFontScalingType = 10;
  v.SurfaceFontTextAlignment_X = sfaxCentered;
  v.SurfaceFontTextAlignment_Y = sfayCentered;
  v.SurfaceFontDeviation = 0.001f;
  v.SurfaceFont3DDepth = 0.1f;
  v.SurfaceFontCharactersOnly = true;
  v.SurfaceFontName = QStringLiteral("Arial");
  v.SurfaceFontHeight = 12;
  v.SurfaceFontPitch = fpDefault;
  v.SurfaceFontStyle = 0;
  v.SurfaceFont_LineSpacing = v.SurfaceFont_CharacterSpacing = v.SurfaceFont_BlankSpacing = 1.0f;
  v.Appearance = misXYZImageXYZ;
  v.NumSubQuadersPerTextureX = v.NumSubQuadersPerTextureY = 1;
  v.MultiheadVisibility = mvBothEyes;
  v.ImageMipmapCount.fill(1);
  v.ImageTextureSize_Square.fill(1);  // the first size entry: the picture's own size
  v.TextureFormat.fill(DXGI_FORMAT(87));  // B8G8R8A8_UNORM
  v.ShaderRendertargetData = {rttstOfBackBuffer, 0, 0, 1.0f, 0};
  v.ShaderDuzevShadowMap_Data = {rttstOfBackBuffer, 0, 0, 0.0f, DXGI_FORMAT(40)};  // D32_FLOAT
  return v;
}

const TQMT_D3D_ImageValues& DefaultImageValues() {
  // Built once, on the first call, and thread-safe as a function-local static. Initialization
  // calls this early, so later callers normally find it ready.
  static const TQMT_D3D_ImageValues values = MakeDefaultImageValues();
  return values;
}

const TQMT_WarpBezierTexCorners& DefaultWarpBezierTexCorners() {
  static const TQMT_WarpBezierTexCorners corners = [] {
    struct TRow {
      float x, y, prevX, prevY, nextX, nextY;
    };
    // The corners of the unit square, row by row. At (0,0) and (1,1) the previous control vector
    // runs along y and the next along x; at the other two it is the other way round. Source and
    // destination positions are equal, so the defaults move no corner.
    static constexpr TRow kRows[4] = {
        {0, 0, 0, 1, 1, 0}, {1, 0, 1, 0, 0, 1}, {0, 1, 1, 0, 0, 1}, {1, 1, 0, 1, 1, 0}};
    TQMT_WarpBezierTexCorners c;
    for (size_t i = 0; i < c.size(); ++i) {
      const TRow& r = kRows[i];
      c[i].SourcePosition = c[i].DestPosition = Vec3_Set(r.x, r.y, 0);
      c[i].ControlVectorPrev = Vec3_Set(r.prevX, r.prevY, 0);
      c[i].ControlVectorNext = Vec3_Set(r.nextX, r.nextY, 0);
      c[i].ControlVectorPrevLengthLinear = c[i].ControlVectorNextLengthLinear = true;
    }
    return c;
  }();
  return corners;
}

// Reads 0 until the version check has passed, and again after the last finalization.
uint32_t RendererUnit_LegacyVertexFormat() { return g_LegacyVertexFormat.load(); }

bool QMT_D3D_Renderer_Unit_Initialization() {
  // The count rises before the outcome is known, so a call that returns false has been counted
  // too. Nested calls return true without repeating the check.
  if (g_Nesting.fetch_add(1) > 0) return true;
  (void)DefaultImageValues();
  const TStartupManagerStepHook enter = StartupManagerEnterHook();
  g_FirstInstance = enter && enter(kUnitName);
  // Without a hook, or when it declines, the version check is skipped and the legacy vertex format
  // stays 0.
  if (!g_FirstInstance) return true;
  // Masking the version to major.minor: a 1.3 driver of any patch level passes.
  const uint32_t found = RendererUnit_QueryVulkanVersion();
  if ((found & ~0xFFFu) >= kRendererUnit_RequiredVulkanVersion) {
    g_LegacyVertexFormat = kRendererUnit_LegacyVertexFormat;
    (void)DefaultWarpBezierTexCorners();
    return true;
  }
  const QString text = RendererUnit_MissingVulkanMessage(RendererUnit_VulkanVersionText(found));
  RendererLog(RendererUnit_MissingVulkanCaption() + QStringLiteral(" ") + text);
  // The message box is optional, so the text has already gone to the log by now.
  if (const TRendererMessageBoxHook box = RendererMessageBoxHook())
    box(text, RendererUnit_MissingVulkanCaption(), MB_OK, 20000);
  RendererHalt(1);
  return false;
}

void QMT_D3D_Renderer_Unit_Finalization() {
  // fetch_sub returns the count before the decrement: from 2 it returns 2 and leaves, from 1 it
  // goes on to the teardown. A call without a matching initialization finds 0 and does not push
  // the count below it.
  if (g_Nesting.load() <= 0 || g_Nesting.fetch_sub(1) > 1) return;
  if (const TStartupManagerStepHook leave = StartupManagerLeaveHook()) leave(kUnitName);
  g_FirstInstance = false;
  g_LegacyVertexFormat = 0;
}
