#pragma once
// The renderer's view of the graphics adapters: the factory (its own Vulkan instance), one
// entry per adapter (a Vulkan physical device) with its outputs and their display modes, and
// the full-screen choices the dialogs offer. A Vulkan device has no outputs of its own, so the
// exclusive full-screen items never appear here; borderless items take their monitors from Qt.

#include "render/foundation/QMT_D3D_Renderer_CommandManager.h"

#include <QString>

#include <vulkan/vulkan_core.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct DXGI_RATIONAL {
  uint32_t Numerator = 0;
  uint32_t Denominator = 0;
};
enum : uint32_t {
  DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED = 0,
  DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE = 1,
  DXGI_MODE_SCANLINE_ORDER_UPPER_FIELD_FIRST = 2,
  DXGI_MODE_SCANLINE_ORDER_LOWER_FIELD_FIRST = 3,
  DXGI_MODE_SCALING_UNSPECIFIED = 0,
  DXGI_MODE_SCALING_CENTERED = 1,
  DXGI_MODE_SCALING_STRETCHED = 2,
};
struct DXGI_MODE_DESC1 {
  uint32_t Width = 0;
  uint32_t Height = 0;
  DXGI_RATIONAL RefreshRate;
  DXGI_FORMAT Format = 0;
  uint32_t ScanlineOrdering = 0;
  uint32_t Scaling = 0;
  bool Stereo = false;
};

// The adapter description the renderer keeps (the fields of DXGI_ADAPTER_DESC3 it reads).
struct TQMT_DXGI_AdapterDesc {
  QString Description;  // at most 128 characters
  uint32_t VendorId = 0, DeviceId = 0, SubSysId = 0, Revision = 0;
  uint64_t DedicatedVideoMemory = 0, SharedSystemMemory = 0;
};

// PCI vendor IDs of the vendors the renderer tells apart.
constexpr uint32_t QMT_VendorID_NVidia = 0x10DE, QMT_VendorID_ATI = 0x1002, QMT_VendorID_Matrox = 0x102B;
struct TQMT_AdapterVendorFlags {
  bool IsMatrox = false, IsNVidia = false, IsATI = false;
};
TQMT_AdapterVendorFlags AdapterVendorFlags(uint32_t VendorId);

struct TQMT_DXGIAdapterOutputModeListForFormat {
  DXGI_FORMAT Format = 0;
  uint32_t ModeCount = 0;
  std::vector<DXGI_MODE_DESC1> ModeList;
  // Index + ": " and, inside the list, size, refresh rate, scaling, scan-line order and stereo.
  QString ModeDescription(int32_t Index) const;
  void Reset() { ModeList.clear(); }
};

// One output of an adapter (none are found on this backend; the record keeps the shape the
// selection check and the dialogs read).
struct TQMT_DXGIAdapterOutputInfos {
  bool HasOutput = false;
  QString DeviceName;       // up to 32 characters
  D3D12_RECT DesktopCoordinates{0, 0, 0, 0};
  uint32_t FormatModeCount = 0;
  std::vector<TQMT_DXGIAdapterOutputModeListForFormat> FormatModeList;
  QString Description() const;
  QString OutputName() const;
  void Reset();
};

class TQMT_DXGIAdapterInfos {
 public:
  TQMT_DXGIAdapterInfos() = default;
  VkPhysicalDevice FDXGI_Adapter = VK_NULL_HANDLE;  // belongs to the factory's instance
  TQMT_DXGI_AdapterDesc FDXGI_AdapterDescription;
  std::vector<TQMT_DXGIAdapterOutputInfos> FDXGI_AdapterOutputs;

  TQMT_DXGIAdapterOutputInfos* GetOutput(int32_t Index);
  int32_t GetOutputCount() const { return int32_t(FDXGI_AdapterOutputs.size()); }
  QString GetOutputName(int32_t Index) const;
  QString GetOutputDescription(int32_t Index) const;
  QString GetDescription() const { return FDXGI_AdapterDescription.Description.left(128); }
  QString GetOutputsDescription() const;
};

// The factory: the renderer's own Vulkan instance, with the window-surface extensions when the
// loader offers them and the validation layer when asked and installed.
class TQMT_DXGIFactory {
 public:
  TQMT_DXGIFactory() = default;
  ~TQMT_DXGIFactory();
  TQMT_DXGIFactory(const TQMT_DXGIFactory&) = delete;
  TQMT_DXGIFactory& operator=(const TQMT_DXGIFactory&) = delete;
  HRESULT Create(bool DebugLayer, QString& ErrorText);
  // Adapters do not come and go while the program runs on this backend.
  bool IsCurrent() const { return Instance != VK_NULL_HANDLE; }
  std::vector<VkPhysicalDevice> EnumAdapters() const;
  VkInstance Instance = VK_NULL_HANDLE;
  bool ValidationEnabled = false;
  bool SurfaceExtensions = false;  // VK_KHR_surface with the xcb surface

 private:
  VkDebugUtilsMessengerEXT FMessenger = VK_NULL_HANDLE;
};

enum TQMT_D3D_Renderer_FullscreenTec : int32_t {
  ftBorderlessCurrentDisplay,
  ftBorderlessCurrentDisplayWorkArea,
  ftBorderlessDisplayNr,
  ftBorderlessFullDesktop,
  ftExclusiveDXGI
};

class TQMT_D3D_Renderer;

class TQMT_D3D_Renderer_FullscreenModeListItem {
 public:
  // The three texts get the index and ": " in front; an empty short description or hint takes
  // the description. Increments Index.
  TQMT_D3D_Renderer_FullscreenModeListItem(int32_t& Index, TQMT_D3D_Renderer_FullscreenTec Tec,
                                           const QString& Description, const QString& ShortDescription,
                                           const QString& Hint);
  bool IsExclusiveFullscreen() const { return FFullscreenTec == ftExclusiveDXGI; }
  // Screen rectangle the item covers (the render window's monitor where a monitor is missing).
  D3D12_RECT GetRect(TQMT_D3D_Renderer& Renderer) const;
  QString OuputDescription(TQMT_D3D_Renderer& Renderer) const;

  int32_t FIndex_FullscrenList = 0;
  QString FDescription, FShortDescription, FHint;
  TQMT_D3D_Renderer_FullscreenTec FFullscreenTec = ftBorderlessCurrentDisplay;
  int32_t FBorderlessFullscreen_MonitorNr = 0;
  D3D12_RECT FBorderlessFullscreen_Rect{0, 0, 0, 0};
  int32_t FDXGIFullscreen_Index_Adapter = -1, FDXGIFullscreen_Index_AdapterOutput = -1,
          FDXGIFullscreen_Index_AdapterOutputMode = -1;
};

// A sorted, case-insensitive list of texts that ignores duplicates, each with its value.
template <class T>
class TQMT_SortedValueList {
 public:
  void AddIfNew(const QString& Text, const T& Value) {
    auto less = [](const std::pair<QString, T>& a, const QString& b) {
      return QString::compare(a.first, b, Qt::CaseInsensitive) < 0;
    };
    auto it = std::lower_bound(FItems.begin(), FItems.end(), Text, less);
    if (it != FItems.end() && QString::compare(it->first, Text, Qt::CaseInsensitive) == 0) return;
    FItems.insert(it, {Text, Value});
  }
  int32_t Count() const { return int32_t(FItems.size()); }
  const QString& Text(int32_t i) const { return FItems[size_t(i)].first; }
  const T& Value(int32_t i) const { return FItems[size_t(i)].second; }
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::pair<QString, T>> FItems;
};

// Screen rectangles from Qt's screens: the monitor of a point, its work area, all monitors.
struct TQMT_ScreenRects {
  static int32_t MonitorCount();
  static D3D12_RECT MonitorBounds(int32_t Nr);
  static D3D12_RECT MonitorWorkArea(int32_t Nr);
  static QString MonitorName(int32_t Nr);
  static D3D12_RECT FullDesktop();
};
