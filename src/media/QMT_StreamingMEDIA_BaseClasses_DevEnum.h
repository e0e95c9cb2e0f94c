#pragma once
// The system device enumerator over GStreamer. The DirectShow filter category lists every
// element factory of the registry, sorted by factory name (the position is the enumeration
// index everywhere); a filter's friendly name is the factory's long name, its class ID a
// name-based GUID of the factory name (the same on every run). The compressor categories list
// the encoders, the video input category the "Video/Source" devices of an injectable provider;
// the crossbar and BDA categories stay empty.

#include "media_types/QMT_GStreamer_Owners.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_FilterConfiguration.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace MediaCategories {
inline constexpr TGUID CLSID_LegacyAmFilterCategory = MediaGUIDs::CLSID_LegacyAmFilterCategory;
inline constexpr TGUID CLSID_VideoCompressorCategory = {0x33D9A760, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
inline constexpr TGUID CLSID_AudioCompressorCategory = {0x33D9A761, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
inline constexpr TGUID CLSID_VideoInputDeviceCategory = {0x860BB310, 0x5D01, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
inline constexpr TGUID AM_KSCATEGORY_CROSSBAR = {0xA799A801, 0xA46D, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0x24, 0x01, 0xDC, 0xD4}};
inline constexpr TGUID KSCATEGORY_BDA_NETWORK_PROVIDER = {0x71985F4B, 0x1CA1, 0x11D3, {0x9C, 0xC8, 0x00, 0xC0, 0x4F, 0x79, 0x71, 0xE0}};
inline constexpr TGUID KSCATEGORY_BDA_NETWORK_TUNER = {0x71985F48, 0x1CA1, 0x11D3, {0x9C, 0xC8, 0x00, 0xC0, 0x4F, 0x79, 0x71, 0xE0}};
inline constexpr TGUID KSCATEGORY_BDA_RECEIVER_COMPONENT = {0xFD0A5AF4, 0xB41D, 0x11D2, {0x9C, 0x95, 0x00, 0xC0, 0x4F, 0x79, 0x71, 0xE0}};
inline constexpr TGUID KSCATEGORY_BDA_TRANSPORT_INFORMATION = {0xA2E3074F, 0x6C3D, 0x11D3, {0xB6, 0x53, 0x00, 0xC0, 0x4F, 0x79, 0x49, 0x8E}};
}  // namespace MediaCategories

// The class ID of a factory name: a version-5 GUID in our own name space.
TGUID FactoryCLSID(const QString& FactoryName);

// One filter or device. A filter's texts and class ID are read from its factory when asked for:
// a start from the cache compares the long names and needs nothing else.
struct TSysDevEnumEntry {
  GstElementFactory* Factory = nullptr;  // a filter; the enumerator's registry list keeps it
  gstown::TGstObject<GstDevice> Device;  // video input only
  QString DeviceName, DeviceKlass;       // a device's texts

  QString FriendlyName() const;
  QString Klass() const;
  QString FactoryName() const;  // empty for a device
  bool UriSource() const;
  TGUID CLSID() const;
  // The long name and class as the registry holds them (UTF-8; never null) for a filter.
  const char* RawFriendlyName() const;
  const char* RawKlass() const;
};

// The video capture devices ("Video/Source"). Default: a GstDeviceMonitor run; tests install a
// provider of their own. nullptr restores the default.
using TCaptureDeviceProvider = std::function<std::vector<gstown::TGstObject<GstDevice>>()>;
void SetCaptureDeviceProvider(TCaptureDeviceProvider Provider);

class TSysDevEnum {
 public:
  // Reads the category's list at once unless SelectNow is false (then at the first select).
  explicit TSysDevEnum(const TGUID& Category, bool SelectNow = true);
  TSysDevEnum(const TSysDevEnum&) = delete;
  TSysDevEnum& operator=(const TSysDevEnum&) = delete;

  // Selects the category and reads its list from the system again.
  void SelectGUIDCategory(const TGUID& Category);
  // Selects a compressor category from a filter category already read (no second registry walk).
  void SelectCompressorsFrom(const TSysDevEnum& Filters, const TGUID& Category);
  // The categories the DirectShow filter enumerator lists, in a fixed order.
  static int32_t CountCategories();
  static TGUID CategoryGUID(int32_t Index);
  static QString CategoryName(int32_t Index);

  int32_t CountFilters() const { return int32_t(FEntries.size()); }
  bool ValidIndex(int32_t Index) const { return Index >= 0 && Index < CountFilters(); }
  // Empty text and the null GUID for an index out of range.
  QString FilterFriendlyName(int32_t Index) const;
  TGUID FilterCLSID(int32_t Index) const;
  const TSysDevEnumEntry* Entry(int32_t Index) const { return ValidIndex(Index) ? &FEntries[size_t(Index)] : nullptr; }
  // Index of the filter made by the factory of that name, -1 when none (the list is in factory
  // name order, so this is the lookup by class ID).
  int32_t IndexOfFactory(const char* FactoryName) const;
  // A new element of the filter at Index; empty when out of range or when creation fails.
  gstown::TElement GetBaseFilter(int32_t Index) const;

 private:
  TGUID FCategory{};
  // The registry's factories the filter entries point into, shared with compressor lists.
  std::shared_ptr<gstown::TFeatureList> FFactories;
  std::vector<TSysDevEnumEntry> FEntries;
};
