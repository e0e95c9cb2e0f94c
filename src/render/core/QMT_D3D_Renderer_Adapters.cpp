// Adapter, output and display-mode enumeration, the full-screen mode list and the check that
// keeps the renderer's adapter, output, format and mode selection valid.
#include "render/core/QMT_D3D_Renderer.h"

#include "core/ScopeExit.h"

#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cstring>

// ---------------------------------------------------------------- small records

TQMT_AdapterVendorFlags AdapterVendorFlags(uint32_t VendorId) {
  // An id that matches none of the three vendors is not an error; all three flags are then false.
  TQMT_AdapterVendorFlags f;
  f.IsMatrox = VendorId == QMT_VendorID_Matrox;
  f.IsNVidia = VendorId == QMT_VendorID_NVidia;
  f.IsATI = VendorId == QMT_VendorID_ATI;
  return f;
}

namespace {

// Returns at most seven significant digits without trailing zeros, so 60/1 gives "60" and
// 60000/1001 gives "59.94006". A zero denominator gives "0" instead of dividing.
QString RefreshRateText(const DXGI_RATIONAL& R) {
  if (R.Denominator == 0) return QStringLiteral("0");
  return QString::number(double(R.Numerator) / double(R.Denominator), 'g', 7);
}

// Gives the size only and drops the position: left 1920, top 0, right 3840, bottom 1080 becomes
// "[1920x1080]".
QString RectText(const D3D12_RECT& R) {
  return QStringLiteral("[%1x%2]").arg(R.right - R.left).arg(R.bottom - R.top);
}

// D3D12_RECT has exclusive right and bottom edges, while QRect::right() is left + width - 1.
// Adding the width keeps the size exact: a 1920 wide screen at 0 gets right = 1920, where right()
// would give 1919.
D3D12_RECT ToRect(const QRect& R) { return D3D12_RECT{R.left(), R.top(), R.left() + R.width(), R.top() + R.height()}; }

// Common lookup behind the monitor queries. The cast yields null both without an application
// object and with a console-only QCoreApplication, so the screen list is read only when a GUI
// application exists. Numbers outside the list also give null, including the -1 that
// RenderWindowMonitorNr returns for "unknown".
QScreen* ScreenNr(int32_t Nr) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  const QList<QScreen*> screens = QGuiApplication::screens();
  return Nr >= 0 && Nr < screens.size() ? screens[Nr] : nullptr;
}

}  // namespace

// Builds text such as "3: 1920x1080 60Hz  Centered". Only the listed scaling and scanline values
// add a suffix, so a progressive mode without special scaling ends after "Hz".
QString TQMT_DXGIAdapterOutputModeListForFormat::ModeDescription(int32_t Index) const {
  QString s = QString::number(Index) + QStringLiteral(": ");
  // An index outside the list yields just the number prefix, for example "7: ", so callers still
  // get printable text.
  if (Index < 0 || size_t(Index) >= ModeList.size()) return s;
  const DXGI_MODE_DESC1& m = ModeList[size_t(Index)];
  s += QStringLiteral("%1x%2 ").arg(m.Width).arg(m.Height) + RefreshRateText(m.RefreshRate) +
       QStringLiteral("Hz");
  if (m.Scaling == DXGI_MODE_SCALING_CENTERED) s += QStringLiteral("  Centered");
  if (m.Scaling == DXGI_MODE_SCALING_STRETCHED) s += QStringLiteral("  Stretched");
  if (m.ScanlineOrdering == DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED) s += QStringLiteral("  ScanlineOrder[unspecified]");
  if (m.ScanlineOrdering == DXGI_MODE_SCANLINE_ORDER_UPPER_FIELD_FIRST) s += QStringLiteral("  ScanlineOrder[↓]");
  if (m.ScanlineOrdering == DXGI_MODE_SCANLINE_ORDER_LOWER_FIELD_FIRST) s += QStringLiteral("  ScanlineOrder[↑]");
  if (m.Stereo) s += QStringLiteral("  3D");
  return s;
}

// HasOutput decides, not the name: after Reset the old DeviceName is still stored but no longer
// shown.
QString TQMT_DXGIAdapterOutputInfos::OutputName() const {
  return HasOutput ? DeviceName.left(32) : QStringLiteral("no output");
}

// The position is in desktop coordinates, so an output to the right of a 1920 wide one may read
// "Size: 2560x1440 Pos: 1920, 0".
QString TQMT_DXGIAdapterOutputInfos::Description() const {
  if (!HasOutput) return QStringLiteral("no output");
  const D3D12_RECT& r = DesktopCoordinates;
  return OutputName() + QStringLiteral(" Size: %1x%2 Pos: %3, %4")
                            .arg(r.right - r.left)
                            .arg(r.bottom - r.top)
                            .arg(r.left)
                            .arg(r.top);
}

// Clears the flag and the per-format mode lists. DeviceName and DesktopCoordinates keep their old
// values, so test HasOutput before reading them.
void TQMT_DXGIAdapterOutputInfos::Reset() {
  HasOutput = false;
  for (auto& f : FormatModeList) f.Reset();
  FormatModeList.clear();
}

// Returns a pointer into the adapter's own output list, or null when the index is out of range.
// The adapter keeps ownership, and the pointer must not be kept across a change to that list.
TQMT_DXGIAdapterOutputInfos* TQMT_DXGIAdapterInfos::GetOutput(int32_t Index) {
  return Index >= 0 && Index < GetOutputCount() ? &FDXGI_AdapterOutputs[size_t(Index)] : nullptr;
}

// Unlike OutputName, which says "no output" for an empty record, a bad index here gives a null
// string.
QString TQMT_DXGIAdapterInfos::GetOutputName(int32_t Index) const {
  return Index >= 0 && Index < GetOutputCount() ? FDXGI_AdapterOutputs[size_t(Index)].OutputName() : QString();
}

QString TQMT_DXGIAdapterInfos::GetOutputDescription(int32_t Index) const {
  return Index >= 0 && Index < GetOutputCount() ? FDXGI_AdapterOutputs[size_t(Index)].Description()
                                                : QString();
}

// With no outputs the text is just "Outputs: 0"; otherwise one bracketed description follows per
// output.
QString TQMT_DXGIAdapterInfos::GetOutputsDescription() const {
  QString s = QStringLiteral("Outputs: ") + QString::number(GetOutputCount());
  for (const auto& o : FDXGI_AdapterOutputs) s += QStringLiteral(" [") + o.Description() + QLatin1Char(']');
  return s;
}

// ---------------------------------------------------------------- factory

TQMT_DXGIFactory::~TQMT_DXGIFactory() { QMT_DestroyVkInstance(Instance, FMessenger); }

HRESULT TQMT_DXGIFactory::Create(bool DebugLayer, QString& ErrorText) {
  // A second call keeps the existing instance and reports S_FALSE, which is a success code but
  // differs from S_OK.
  if (Instance) return S_FALSE;
  return QMT_CreateVkInstance(DebugLayer, true, Instance, FMessenger, ValidationEnabled, SurfaceExtensions,
                              ErrorText);
}

// Uses Vulkan's two-call pattern: the first call fetches the count, the second fills an array of
// that size. Without an instance the list is empty.
std::vector<VkPhysicalDevice> TQMT_DXGIFactory::EnumAdapters() const {
  std::vector<VkPhysicalDevice> out;
  if (!Instance) return out;
  uint32_t n = 0;
  if (vkEnumeratePhysicalDevices(Instance, &n, nullptr) != VK_SUCCESS) return out;
  out.resize(n);
  // VK_INCOMPLETE is a positive code and passes this test. It means more devices exist than the
  // array could hold; n is then the number actually written.
  if (vkEnumeratePhysicalDevices(Instance, &n, out.data()) < VK_SUCCESS) out.clear();
  out.resize(n);
  return out;
}

// ---------------------------------------------------------------- screens

int32_t TQMT_ScreenRects::MonitorCount() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
  return int32_t(QGuiApplication::screens().size());
}

// An unknown monitor number gives an all-zero rectangle rather than an error, so callers should
// treat zero size as "no such monitor".
D3D12_RECT TQMT_ScreenRects::MonitorBounds(int32_t Nr) {
  QScreen* s = ScreenNr(Nr);
  return s ? ToRect(s->geometry()) : D3D12_RECT{0, 0, 0, 0};
}

// The work area leaves out space reserved by the desktop, such as task bars, so it can be smaller
// than MonitorBounds for the same number.
D3D12_RECT TQMT_ScreenRects::MonitorWorkArea(int32_t Nr) {
  QScreen* s = ScreenNr(Nr);
  return s ? ToRect(s->availableGeometry()) : D3D12_RECT{0, 0, 0, 0};
}

QString TQMT_ScreenRects::MonitorName(int32_t Nr) {
  QScreen* s = ScreenNr(Nr);
  return s ? s->name() : QString();
}

D3D12_RECT TQMT_ScreenRects::FullDesktop() {
  QRect u;
  // The union starts from a null QRect, which united() ignores, so the origin is not pulled in by
  // itself. Two 1920x1080 screens side by side give 0, 0, 3840, 1080; a screen left of the primary
  // one makes left negative.
  for (int32_t i = 0, n = MonitorCount(); i < n; ++i) u = u.united(ScreenNr(i)->geometry());
  return u.isNull() ? D3D12_RECT{0, 0, 0, 0} : ToRect(u);
}

// Returns an index into the same screen list that ScreenNr uses. Before a render window exists the
// primary screen stands in for it; -1 means there is no GUI application or no screen.
int32_t TQMT_D3D_Renderer::RenderWindowMonitorNr() const {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return -1;
  QScreen* s = FRenderWindow ? FRenderWindow->screen() : QGuiApplication::primaryScreen();
  return s ? int32_t(QGuiApplication::screens().indexOf(s)) : -1;
}

// ---------------------------------------------------------------- full-screen items

TQMT_D3D_Renderer_FullscreenModeListItem::TQMT_D3D_Renderer_FullscreenModeListItem(
    int32_t& Index, TQMT_D3D_Renderer_FullscreenTec Tec, const QString& Description,
    const QString& ShortDescription, const QString& Hint) {
  // Index is the caller's running counter: the item takes the current value and the last line
  // advances it. Items must therefore be created in list order, or the stored index and the "n: "
  // prefix in the texts no longer match the position in the list.
  FIndex_FullscrenList = Index;
  const QString prefix = QString::number(Index) + QStringLiteral(": ");
  FDescription = prefix + Description;
  // An empty short text or hint falls back to the full description, still with the number prefix.
  FShortDescription = prefix + (ShortDescription.isEmpty() ? Description : ShortDescription);
  FHint = prefix + (Hint.isEmpty() ? Description : Hint);
  FFullscreenTec = Tec;
  ++Index;
}

// Borderless rectangles are read from the screens at the time of the call, not from the stored
// FBorderlessFullscreen_Rect, so a moved window or a changed desktop is taken into account.
D3D12_RECT TQMT_D3D_Renderer_FullscreenModeListItem::GetRect(TQMT_D3D_Renderer& Renderer) const {
  const int32_t current = Renderer.RenderWindowMonitorNr();
  switch (FFullscreenTec) {
    case ftBorderlessCurrentDisplay:
      return TQMT_ScreenRects::MonitorBounds(current);
    case ftBorderlessCurrentDisplayWorkArea:
      return TQMT_ScreenRects::MonitorWorkArea(current);
    case ftBorderlessDisplayNr:
      // If the monitor stored in the item no longer exists, the window's current monitor is used.
      // With two monitors left, an item for number 2 ends up on the current one.
      return TQMT_ScreenRects::MonitorBounds(
          FBorderlessFullscreen_MonitorNr >= 0 && FBorderlessFullscreen_MonitorNr < TQMT_ScreenRects::MonitorCount()
              ? FBorderlessFullscreen_MonitorNr
              : current);
    case ftBorderlessFullDesktop:
      return TQMT_ScreenRects::FullDesktop();
    case ftExclusiveDXGI: {
      DXGI_MODE_DESC1 m;
      // An exclusive mode has a size but no desktop position, so the rectangle starts at 0, 0. Any
      // stale index makes the lookup fail and gives an empty rectangle.
      if (Renderer.DXGI_AdapterOutputFullscreenModeDesc(FDXGIFullscreen_Index_Adapter,
                                                        FDXGIFullscreen_Index_AdapterOutput,
                                                        FDXGIFullscreen_Index_AdapterOutputMode, m))
        return D3D12_RECT{0, 0, int32_t(m.Width), int32_t(m.Height)};
      return D3D12_RECT{0, 0, 0, 0};
    }
  }
  return D3D12_RECT{0, 0, 0, 0};
}

QString TQMT_D3D_Renderer_FullscreenModeListItem::OuputDescription(TQMT_D3D_Renderer& Renderer) const {
  if (FFullscreenTec != ftExclusiveDXGI) return QStringLiteral("todo");
  const auto& list = Renderer.FDXGI_AdapterInfos;
  if (FDXGIFullscreen_Index_Adapter >= 0 && size_t(FDXGIFullscreen_Index_Adapter) < list.size()) {
    const TQMT_DXGIAdapterInfos& a = *list[size_t(FDXGIFullscreen_Index_Adapter)];
    if (FDXGIFullscreen_Index_AdapterOutput >= 0 && FDXGIFullscreen_Index_AdapterOutput < a.GetOutputCount())
      return a.GetOutputDescription(FDXGIFullscreen_Index_AdapterOutput);
  }
  return QStringLiteral("Wrong index for DXGI-ouput");
}

// Resolves adapter, output and mode step by step and checks each index before use. Desc is written
// only on success. Mode counts within the list of the currently selected swapchain format, so the
// same number can mean another mode after a format change.
bool TQMT_D3D_Renderer::DXGI_AdapterOutputFullscreenModeDesc(int32_t Adapter, int32_t Output, int32_t Mode,
                                                              DXGI_MODE_DESC1& Desc) {
  if (Adapter < 0 || size_t(Adapter) >= FDXGI_AdapterInfos.size()) return false;
  TQMT_DXGIAdapterOutputInfos* o = FDXGI_AdapterInfos[size_t(Adapter)]->GetOutput(Output);
  if (!o || FDXGI_SwapchainFormatUsed_Index < 0 || size_t(FDXGI_SwapchainFormatUsed_Index) >= o->FormatModeList.size())
    return false;
  const auto& modes = o->FormatModeList[size_t(FDXGI_SwapchainFormatUsed_Index)].ModeList;
  if (Mode < 0 || size_t(Mode) >= modes.size()) return false;
  Desc = modes[size_t(Mode)];
  return true;
}

// ---------------------------------------------------------------- the Rendering lock

bool TQMT_D3D_Renderer::EnterCriticalSection_Rendering(uint32_t TimeOut) {
  // False means the lock was not obtained within TimeOut; LeaveCriticalSection_Rendering may only
  // be called after a true result.
  return Renderer_Rendering_Mutex.WaitFor(TimeOut);
}

void TQMT_D3D_Renderer::LeaveCriticalSection_Rendering() { Renderer_Rendering_Mutex.Release(); }

// ---------------------------------------------------------------- selection check

bool TQMT_D3D_Renderer::DXGI_Check_UsedAdapterIndexes(bool CheckForOutputAvailable,
                                                       bool CheckForIFullscreenResolutions) {
  // Besides checking, this method repairs the selection: the index members may be changed even
  // when it returns false. The two flags only add conditions to the result, and the second one
  // also loads the indexes from the selected full-screen item.
  if (!FDXGI_Factory) return false;
  if (!EnterCriticalSection_Rendering(INFINITE)) return false;
  // Releases the lock on every return below, so an added early return needs no release of its own.
  TScopeExit leave([this] { LeaveCriticalSection_Rendering(); });

  TQMT_D3D_Renderer_FullscreenModeListItem* item = nullptr;
  if (CheckForIFullscreenResolutions) {
    // An invalid mode selection goes back to entry 0, the default borderless item. The index is
    // set even if the list is empty, which is why the next test checks the size again before
    // reading.
    if (FFullscreenMode_Index < 0 || size_t(FFullscreenMode_Index) >= FFullscreenModeList.size())
      FFullscreenMode_Index = 0;
    if (size_t(FFullscreenMode_Index) < FFullscreenModeList.size())
      item = FFullscreenModeList[size_t(FFullscreenMode_Index)].get();
    // Only an exclusive item carries DXGI indexes worth copying. They are taken over before the
    // range checks below, so stale values from the item are corrected as well.
    if (item && item->IsExclusiveFullscreen()) {
      FDXGI_AdapterIndex_Output = item->FDXGIFullscreen_Index_Adapter;
      FDXGI_AdapterOutputUsed_Index = item->FDXGIFullscreen_Index_AdapterOutput;
      FDXGI_AdapterOutputFullscreenModeUsed_Index = item->FDXGIFullscreen_Index_AdapterOutputMode;
    }
  }
  // Value lists fall back to their last entry.
  auto toLast = [](int32_t& Index, int32_t Count) {
    // An empty list gives Count - 1 = -1, the mark for "nothing to select" that the final tests
    // look for. With four entries, both -1 and 9 become 3, while 2 stays.
    if (Index < 0 || Index >= Count) Index = Count - 1;
  };
  toLast(FDXGI_AdapterOutputFullscreenRefreshRateUsed_Index, FDXGI_AdapterOutputFullscreenRefreshRateList.Count());
  toLast(FDXGI_AdapterOutputFullscreenScalingModeUsed_Index, FDXGI_AdapterOutputFullscreenScalingModeList.Count());
  toLast(FDXGI_AdapterOutputFullscreenScanlineOrderingModeUsed_Index,
         FDXGI_AdapterOutputFullscreenScanlineOrderingModeList.Count());
  // Adapter, output and format selections fall back to their first entry.
  auto toFirst = [](int32_t& Index, int32_t Count) {
    // With three entries, 5 becomes 0; with none, the result is -1. The explicit test for an empty
    // list keeps 0 from looking like a valid selection.
    if (Index < 0 || Index >= Count) Index = Count > 0 ? 0 : -1;
  };
  const int32_t adapters = int32_t(FDXGI_AdapterInfos.size());
  toFirst(FDXGI_AdapterIndex_Output, adapters);
  toFirst(FDXGI_AdapterIndex_Device, adapters);
  // From here on the output adapter equals the device adapter, whatever was selected above, so
  // outputs and modes are looked up on the adapter that the device uses.
  FDXGI_AdapterIndex_Output = FDXGI_AdapterIndex_Device;
  if (FDXGI_AdapterIndex_Output >= 0) {
    TQMT_DXGIAdapterInfos& a = *FDXGI_AdapterInfos[size_t(FDXGI_AdapterIndex_Output)];
    // The order matters: each list belongs to the entry chosen one step earlier, so output, format
    // and mode are corrected from the outside in. An adapter without outputs gets -1 here, and
    // GetOutput then returns null.
    toFirst(FDXGI_AdapterOutputUsed_Index, a.GetOutputCount());
    if (TQMT_DXGIAdapterOutputInfos* o = a.GetOutput(FDXGI_AdapterOutputUsed_Index)) {
      toFirst(FDXGI_SwapchainFormatUsed_Index, int32_t(o->FormatModeList.size()));
      if (FDXGI_SwapchainFormatUsed_Index >= 0)
        toLast(FDXGI_AdapterOutputFullscreenModeUsed_Index,
               int32_t(o->FormatModeList[size_t(FDXGI_SwapchainFormatUsed_Index)].ModeList.size()));
      else
        FDXGI_AdapterOutputFullscreenModeUsed_Index = -1;
    } else {
      // Without an output there are no modes either. The swapchain format index is left as it was.
      FDXGI_AdapterOutputFullscreenModeUsed_Index = -1;
    }
  } else {
    FDXGI_AdapterOutputUsed_Index = -1;
    FDXGI_AdapterOutputFullscreenModeUsed_Index = -1;
  }

  // A device adapter is the minimum for success; it is enough when both flags are false.
  if (FDXGI_AdapterIndex_Device < 0) return false;
  if (CheckForOutputAvailable && (FDXGI_AdapterIndex_Output < 0 || FDXGI_AdapterOutputUsed_Index < 0))
    return false;
  // With this flag a borderless selection also gives false: the caller asks whether an exclusive
  // mode can be set, which needs an exclusive item plus a valid format, mode, refresh rate,
  // scaling and scanline order.
  if (CheckForIFullscreenResolutions &&
      (!item || !item->IsExclusiveFullscreen() || FFullscreenMode_Index < 0 ||
       FDXGI_SwapchainFormatUsed_Index < 0 || FDXGI_AdapterOutputFullscreenModeUsed_Index < 0 ||
       FDXGI_AdapterOutputFullscreenRefreshRateUsed_Index < 0 ||
       FDXGI_AdapterOutputFullscreenScalingModeUsed_Index < 0 ||
       FDXGI_AdapterOutputFullscreenScanlineOrderingModeUsed_Index < 0))
    return false;
  return true;
}

// Gives 0 for an invalid selection or a zero denominator, so test for 0 before dividing by the
// result.
float TQMT_D3D_Renderer::DXGI_AdapterOutputFullscreen_RefreshRateHz() {
  const int32_t i = FDXGI_AdapterOutputFullscreenRefreshRateUsed_Index;
  if (i < 0 || i >= FDXGI_AdapterOutputFullscreenRefreshRateList.Count()) return 0.0f;
  const DXGI_RATIONAL& r = FDXGI_AdapterOutputFullscreenRefreshRateList.Value(i);
  return r.Denominator ? float(r.Numerator) / float(r.Denominator) : 0.0f;
}

// ---------------------------------------------------------------- enumeration stage

void TQMT_D3D_Renderer::DXGI_ReleaseAdapterLists() {
  // Full-screen items refer to adapters, outputs and modes by index. Both lists are dropped
  // together so that no item points into an adapter list that has been replaced.
  FDXGI_AdapterInfos.clear();
  FDXGI_AdapterOutputFullscreenRefreshRateList.Clear();
  FDXGI_AdapterOutputFullscreenScalingModeList.Clear();
  FDXGI_AdapterOutputFullscreenScanlineOrderingModeList.Clear();
  FFullscreenModeList.clear();
}

void TQMT_D3D_Renderer::Renderer_EnumerationStage() {
  try {
    // Part A: factory and adapters.
    const bool needed = EnumerationMode || !FDXGI_Factory || !FDXGI_Factory->IsCurrent() || FDXGI_AdapterInfos.empty();
    // Adapters are read again only when required, while the full-screen list below is rebuilt on
    // every call, because screens and the window's monitor can change while the adapters stay the
    // same.
    if (needed) {
      if (!FDXGI_Factory) {
        auto factory = std::make_unique<TQMT_DXGIFactory>();
        QString error;
        DXCheckResult(factory->Create(FD3D12_EnableDebugLayer, error), false, true,
                      QStringLiteral("CreateDXGIFactory2(IID_IDXGIFactory7)"));
        // The member is set only after the result check. If that check throws, FDXGI_Factory stays
        // null and the next run creates the factory again.
        FDXGI_Factory = std::move(factory);
        if (FD3D12_EnableDebugLayer) RendererLog(QStringLiteral("D3D12_Debug: DXGI_DebugInterface Enabled"));
      }
      DXGI_ReleaseAdapterLists();
      const std::vector<VkPhysicalDevice> adapters = FDXGI_Factory->EnumAdapters();
      for (size_t j = 0; j < adapters.size(); ++j) {
        auto info = std::make_unique<TQMT_DXGIAdapterInfos>();
        info->FDXGI_Adapter = adapters[j];
        VkPhysicalDeviceProperties p{};
        vkGetPhysicalDeviceProperties(adapters[j], &p);
        VkPhysicalDeviceMemoryProperties mem{};
        vkGetPhysicalDeviceMemoryProperties(adapters[j], &mem);
        TQMT_DXGI_AdapterDesc& d = info->FDXGI_AdapterDescription;
        // strnlen keeps the read inside the fixed-size array, and the name is then cut to 128
        // characters.
        d.Description = QString::fromUtf8(p.deviceName, int(strnlen(p.deviceName, sizeof(p.deviceName)))).left(128);
        d.VendorId = p.vendorID;
        d.DeviceId = p.deviceID;
        // Revision carries the driver version here, not the board revision that DXGI reports in
        // the field of that name.
        d.Revision = p.driverVersion;
        // Each heap is added to exactly one of two sums. Device-local heaps of 8 GiB and 256 MiB
        // with one other heap of 16 GiB give 8.25 GiB dedicated and 16 GiB shared.
        for (uint32_t h = 0; h < mem.memoryHeapCount; ++h)
          (mem.memoryHeaps[h].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT ? d.DedicatedVideoMemory
                                                                      : d.SharedSystemMemory) +=
              mem.memoryHeaps[h].size;
        // A Vulkan device lists no outputs: exclusive full screen has no counterpart.
        FDXGI_AdapterInfos.push_back(std::move(info));
      }
    }

    // Part B: the full-screen mode list.
    FFullscreenModeList.clear();
    // Shared counter that add passes by reference to each item, so numbering continues without
    // gaps across the borderless and exclusive entries.
    int32_t index = 0;
    auto add = [&](TQMT_D3D_Renderer_FullscreenTec Tec, const QString& Description, const QString& Short,
                   const D3D12_RECT& Rect, const QString& Hint = QString()) {
      auto item = std::make_unique<TQMT_D3D_Renderer_FullscreenModeListItem>(index, Tec, Description, Short, Hint);
      item->FBorderlessFullscreen_Rect = Rect;
      FFullscreenModeList.push_back(std::move(item));
      // The list owns the item. The raw pointer stays valid while the vector grows, because only
      // the unique_ptr moves, not the object; it ends with the next clear of the list.
      return FFullscreenModeList.back().get();
    };
    const int32_t current = RenderWindowMonitorNr();
    const D3D12_RECT bounds = TQMT_ScreenRects::MonitorBounds(current);
    // This entry has to stay first: index 0 is the fallback for an invalid selection in both the
    // selection check and FullscreenModeItem.
    add(ftBorderlessCurrentDisplay, QStringLiteral("Borderless: Screen Display (default)"),
        QStringLiteral("BL") + RectText(bounds), bounds);
    const D3D12_RECT work = TQMT_ScreenRects::MonitorWorkArea(current);
    add(ftBorderlessCurrentDisplayWorkArea, QStringLiteral("Borderless: Screen Workarea"),
        QStringLiteral("BL@WA") + RectText(work), work);
    for (int32_t n = 0, count = TQMT_ScreenRects::MonitorCount(); n < count; ++n) {
      const QString name = TQMT_ScreenRects::MonitorName(n);
      const D3D12_RECT r = TQMT_ScreenRects::MonitorBounds(n);
      // The short text uses the last character of the screen name, so a 1920x1080 screen named
      // "HDMI-2" gives "BL@D2[1920x1080]", and "?" stands in for an empty name. The monitor number
      // is set afterwards because GetRect needs it for this kind of item.
      add(ftBorderlessDisplayNr, QStringLiteral("Borderless: ") + name,
          QStringLiteral("BL@D") + (name.isEmpty() ? QStringLiteral("?") : name.right(1)) + RectText(r), r)
          ->FBorderlessFullscreen_MonitorNr = n;
    }
    const D3D12_RECT desktop = TQMT_ScreenRects::FullDesktop();
    add(ftBorderlessFullDesktop, QStringLiteral("Borderless: Full desktop"), QStringLiteral("BL@FD") + RectText(desktop),
        desktop);
    // Exclusive modes of the output adapter's outputs (none are listed on this backend).
    if (DXGI_Check_UsedAdapterIndexes(true, false)) {
      // The check above has just put the adapter index in range, so the list can be read directly.
      TQMT_DXGIAdapterInfos& a = *FDXGI_AdapterInfos[size_t(FDXGI_AdapterIndex_Output)];
      const DXGI_FORMAT format = FDXGI_SwapchainFormatList.empty() ? 0 : FDXGI_SwapchainFormatList[size_t(FDXGI_SwapchainFormatUsed_Index)];
      for (int32_t m = 0; m < a.GetOutputCount(); ++m) {
        TQMT_DXGIAdapterOutputInfos& o = a.FDXGI_AdapterOutputs[size_t(m)];
        // Outputs may have format lists of different length. A negative index turns into a huge
        // unsigned value in the cast and is skipped by the same test.
        if (size_t(FDXGI_SwapchainFormatUsed_Index) >= o.FormatModeList.size()) continue;
        const auto& modes = o.FormatModeList[size_t(FDXGI_SwapchainFormatUsed_Index)].ModeList;
        const QString n = o.OutputName();
        for (size_t k = 0; k < modes.size(); ++k) {
          const DXGI_MODE_DESC1& md = modes[k];
          // Interlaced and unspecified scanline orders are left out, as are modes of another
          // format.
          if (md.ScanlineOrdering != DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE || md.Format != format) continue;
          const QString size = QStringLiteral("%1x%2 ").arg(md.Width).arg(md.Height) + RefreshRateText(md.RefreshRate) +
                               QStringLiteral("Hz");
          const QString os = QStringLiteral(" O%1 S%2").arg(md.ScanlineOrdering).arg(md.Scaling);
          const QString stereo = md.Stereo ? QStringLiteral(" 3D") : QString();
          const QString crlf = QStringLiteral("\r\n");
          QString hint = n + QStringLiteral(" [") + n + QStringLiteral(")") + crlf + size + crlf +
                         QStringLiteral("ScanlineOrdering: ") + QString::number(md.ScanlineOrdering) + crlf +
                         QStringLiteral("Scaling: ") + QString::number(md.Scaling);
          if (md.Stereo) hint += crlf + QStringLiteral("3D-Stereo");
          auto* item = add(ftExclusiveDXGI, n + QLatin1Char(' ') + size + os + stereo,
                           QStringLiteral("D") + (n.size() < 2 ? n : n.right(1)) + QLatin1Char(' ') + size + os + stereo,
                           D3D12_RECT{0, 0, 0, 0}, hint);
          item->FDXGIFullscreen_Index_Adapter = FDXGI_AdapterIndex_Device;
          item->FDXGIFullscreen_Index_AdapterOutput = m;
          // Stores the position in the complete mode list, not among the accepted modes. If mode 0
          // is skipped and mode 1 accepted, the first item holds 1, which is what
          // DXGI_AdapterOutputFullscreenModeDesc expects.
          item->FDXGIFullscreen_Index_AdapterOutputMode = int32_t(k);
        }
      }
    }
  } catch (const std::exception& e) {
    const QString text = QStringLiteral("Renderer_Initialize: Exception setting up DXGI: ") + QString::fromUtf8(e.what());
    RendererLog(text);
    // Standard exceptions end here: the failure is logged and handed on as a request to initialize
    // again, so the caller does not see it as an exception.
    ForceReInitialize(text, true, false, false, 2000);
  }
}

// ---------------------------------------------------------------- full-screen queries

TQMT_D3D_Renderer_FullscreenModeListItem* TQMT_D3D_Renderer::FullscreenModeItem(int32_t Index) {
  if (FFullscreenModeList.empty()) return nullptr;
  const auto inside = [&](int32_t i) { return i >= 0 && size_t(i) < FFullscreenModeList.size(); };
  // An invalid request falls back to the current selection, then to entry 0. With five items and
  // selection 2, asking for 9 returns item 2; if the selection is 7, item 0 is returned.
  if (!inside(Index)) Index = inside(FFullscreenMode_Index) ? FFullscreenMode_Index : 0;
  return FFullscreenModeList[size_t(Index)].get();
}

// Strict counterpart to FullscreenModeItem: an invalid selection is not replaced by another entry.
// FM is always written and is null when the result is false.
bool TQMT_D3D_Renderer::GetFullscreenModes_Selected(TQMT_D3D_Renderer_FullscreenModeListItem*& FM) {
  FM = FFullscreenMode_Index >= 0 && size_t(FFullscreenMode_Index) < FFullscreenModeList.size()
           ? FFullscreenModeList[size_t(FFullscreenMode_Index)].get()
           : nullptr;
  return FM != nullptr;
}

QString TQMT_D3D_Renderer::GetFullscreenModesDescription(int32_t Index) {
  auto* item = FullscreenModeItem(Index);
  // The error text appears only when the list is empty, since any other bad index falls back to an
  // existing item. It names the index the caller asked for.
  return item ? item->FDescription : QStringLiteral("Invalid fullscreen mode index[%1]").arg(Index);
}

QString TQMT_D3D_Renderer::GetFullscreenModesDescriptionShort(int32_t Index) {
  auto* item = FullscreenModeItem(Index);
  return item ? item->FShortDescription : QStringLiteral("Invalid fullscreen mode index[%1]").arg(Index);
}

QString TQMT_D3D_Renderer::GetFullscreenModesHint(int32_t Index) {
  auto* item = FullscreenModeItem(Index);
  return item ? item->FHint : QStringLiteral("Invalid fullscreen mode index[%1]").arg(Index);
}

bool TQMT_D3D_Renderer::GetFullScreen_Exclusive() {
  TQMT_D3D_Renderer_FullscreenModeListItem* item = nullptr;
  // True only while full screen is active and the selected item is exclusive. An invalid selection
  // counts as not exclusive, and item is read only after the lookup has succeeded.
  return FFullscreen && GetFullscreenModes_Selected(item) && item->IsExclusiveFullscreen();
}
