/*
 * Builds the indexed lists of GStreamer filters and capture devices behind each enumerator
 * category. Selecting a category empties the entries and refills them from the registry, from a
 * device provider or monitor, or from another enumerator's filter list. Filter entries hold bare
 * factory pointers, so the feature list they came from is kept beside them and shared with
 * compressor lists. Texts, class IDs and elements are derived from an entry on request. The sort
 * by factory name is what lets the lookup by name use a binary search.
 */
#include "media/QMT_StreamingMEDIA_BaseClasses_DevEnum.h"

#include <QUuid>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Guards gProvider while it is replaced or copied; the provider itself runs outside this lock.
std::mutex gProviderLock;
TCaptureDeviceProvider gProvider;

std::vector<gstown::TGstObject<GstDevice>> MonitorVideoSources() {
  std::vector<gstown::TGstObject<GstDevice>> out;
  const gstown::TGstObject<GstDeviceMonitor> monitor(gstown::Sink, gst_device_monitor_new());
  if (!monitor) return out;
  gst_device_monitor_add_filter(monitor.get(), "Video/Source", nullptr);
  if (!gst_device_monitor_start(monitor.get())) return out;
  const gstown::TList list(gstown::Adopt, gst_device_monitor_get_devices(monitor.get()));
  // The list call hands over one reference per device. Each moves into an entry of the result, so
  // the devices outlive the list and the monitor.
  for (GList* it = list.get(); it; it = it->next) out.emplace_back(gstown::Adopt, GST_DEVICE(it->data));
  gst_device_monitor_stop(monitor.get());
  return out;
}

struct TCategory {
  TGUID Guid;
  const char* Name;
};
constexpr TCategory kCategories[] = {
    {MediaCategories::CLSID_LegacyAmFilterCategory, "DirectShow Filters"},
    {MediaCategories::CLSID_VideoInputDeviceCategory, "Video Capture Sources"},
    {MediaCategories::AM_KSCATEGORY_CROSSBAR, "WDM Streaming Crossbar Devices"},
    {MediaCategories::CLSID_VideoCompressorCategory, "Video Compressors"},
    {MediaCategories::CLSID_AudioCompressorCategory, "Audio Compressors"},
    {MediaCategories::KSCATEGORY_BDA_NETWORK_PROVIDER, "BDA Network Providers"},
    {MediaCategories::KSCATEGORY_BDA_NETWORK_TUNER, "BDA Source Filters"},
    {MediaCategories::KSCATEGORY_BDA_RECEIVER_COMPONENT, "BDA Receiver Components"},
    {MediaCategories::KSCATEGORY_BDA_TRANSPORT_INFORMATION, "BDA Transport Information Renderers"},
};

// A null factory or a missing key gives "", so callers may search the text without a null check.
// The pointer belongs to the factory.
const char* Metadata(GstElementFactory* F, const char* Key) {
  const gchar* v = F ? gst_element_factory_get_metadata(F, Key) : nullptr;
  return v ? v : "";
}

}  // namespace

TGUID FactoryCLSID(const QString& FactoryName) {
  // Every class ID hangs on this name space: another value would change them all, and stored IDs
  // would no longer match.
  static const QUuid kSpace(QStringLiteral("{5b8e3c1a-4f2d-5e6b-9a7c-1d0e2f3a4b5c}"));
  const QUuid u = QUuid::createUuidV5(kSpace, FactoryName);
  TGUID g{};
  g.D1 = u.data1;
  g.D2 = u.data2;
  g.D3 = u.data3;
  std::copy(std::begin(u.data4), std::end(u.data4), g.D4);
  return g;
}

const char* TSysDevEnumEntry::RawFriendlyName() const { return Metadata(Factory, GST_ELEMENT_METADATA_LONGNAME); }
const char* TSysDevEnumEntry::RawKlass() const { return Metadata(Factory, GST_ELEMENT_METADATA_KLASS); }

QString TSysDevEnumEntry::FriendlyName() const { return Factory ? QString::fromUtf8(RawFriendlyName()) : DeviceName; }
QString TSysDevEnumEntry::Klass() const { return Factory ? QString::fromUtf8(RawKlass()) : DeviceKlass; }
QString TSysDevEnumEntry::FactoryName() const {
  return Factory ? QString::fromUtf8(GST_OBJECT_NAME(Factory)) : QString();
}
bool TSysDevEnumEntry::UriSource() const { return Factory && gst_element_factory_get_uri_type(Factory) == GST_URI_SRC; }
TGUID TSysDevEnumEntry::CLSID() const {
  // The prefix keeps a device from sharing the ID of a factory with the same name. Two devices of
  // one name do share an ID.
  return FactoryCLSID(Factory ? FactoryName() : QStringLiteral("device:") + DeviceName);
}

void SetCaptureDeviceProvider(TCaptureDeviceProvider Provider) {
  std::scoped_lock l(gProviderLock);
  gProvider = std::move(Provider);
}

TSysDevEnum::TSysDevEnum(const TGUID& Category, bool SelectNow) : FCategory(Category) {
  if (SelectNow) SelectGUIDCategory(Category);
}

int32_t TSysDevEnum::CountCategories() { return int32_t(std::size(kCategories)); }

TGUID TSysDevEnum::CategoryGUID(int32_t Index) {
  return Index >= 0 && Index < CountCategories() ? kCategories[Index].Guid : TGUID{};
}

QString TSysDevEnum::CategoryName(int32_t Index) {
  return Index >= 0 && Index < CountCategories() ? QString::fromLatin1(kCategories[Index].Name) : QString();
}

void TSysDevEnum::SelectGUIDCategory(const TGUID& Category) {
  EnsureGStreamer();
  FCategory = Category;
  FEntries.clear();
  FFactories.reset();
  using namespace MediaCategories;
  if (Category == CLSID_VideoInputDeviceCategory) {
    TCaptureDeviceProvider provider;
    {
      std::scoped_lock l(gProviderLock);
      // Copied so that the call below runs unlocked; a provider that installs another one would
      // otherwise block on this mutex.
      provider = gProvider;
    }
    for (auto& d : provider ? provider() : MonitorVideoSources()) {
      TSysDevEnumEntry e;
      gstown::TText name(gstown::Adopt, gst_device_get_display_name(d.get()));
      e.DeviceName = name ? QString::fromUtf8(name.get()) : QString();
      gstown::TText klass(gstown::Adopt, gst_device_get_device_class(d.get()));
      e.DeviceKlass = klass ? QString::fromUtf8(klass.get()) : QString();
      // Moved last, because the name and class above are still read through d.
      e.Device = std::move(d);
      FEntries.push_back(std::move(e));
    }
    return;
  }
  if (Category == CLSID_VideoCompressorCategory || Category == CLSID_AudioCompressorCategory) {
    // This enumerator dies at the return, but the registry list is shared by then, so the copied
    // factory pointers stay valid.
    const TSysDevEnum all(CLSID_LegacyAmFilterCategory);
    SelectCompressorsFrom(all, Category);
    return;
  }
  if (Category != CLSID_LegacyAmFilterCategory) return;  // crossbars and BDA: nothing of the kind here
  FFactories = std::make_shared<gstown::TFeatureList>(
      gstown::Adopt, gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY));
  // Factory names are ASCII: byte order is the order of their texts. The first eight bytes as
  // one number settle most comparisons.
  struct TKeyed {
    uint64_t Key;
    GstElementFactory* Factory;
  };
  std::vector<TKeyed> sorted;
  for (GList* it = FFactories->get(); it; it = it->next) {
    GstElementFactory* f = GST_ELEMENT_FACTORY(it->data);
    const char* name = GST_OBJECT_NAME(f);
    uint64_t key = 0;
    for (int i = 0; i < 8; ++i) {
      // Packs the first byte highest and pads short names with zeros: "x264enc" gives
      // 0x78323634656E6300. Comparing the numbers thus orders names as comparing their bytes
      // would.
      const uint8_t c = name && *name ? uint8_t(*name++) : 0;
      key = key << 8 | c;
    }
    sorted.push_back({key, f});
  }
  std::sort(sorted.begin(), sorted.end(), [](const TKeyed& A, const TKeyed& B) {
    if (A.Key != B.Key) return A.Key < B.Key;
    // Equal keys mean the first eight bytes agree, as in "videoconvert" and "videoscale" they do
    // not, but in "videoconvert" and "videoconvertscale" they do.
    const char* a = GST_OBJECT_NAME(A.Factory);
    const char* b = GST_OBJECT_NAME(B.Factory);
    return std::strcmp(a ? a : "", b ? b : "") < 0;
  });
  FEntries.resize(sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) FEntries[i].Factory = sorted[i].Factory;
}

void TSysDevEnum::SelectCompressorsFrom(const TSysDevEnum& Filters, const TGUID& Category) {
  FCategory = Category;
  // Filters must be another object that has already read its list: this clear would empty the
  // source if both were the same.
  FEntries.clear();
  FFactories = Filters.FFactories;
  const char* kind = Category == MediaCategories::CLSID_VideoCompressorCategory ? "Video" : "Audio";
  for (const TSysDevEnumEntry& f : Filters.FEntries) {
    if (!f.Factory) continue;
    const char* klass = f.RawKlass();
    // Both words must occur: "Codec/Encoder/Video" is kept for video and dropped for audio. The
    // source order survives, so the result is still sorted by factory name.
    if (!std::strstr(klass, "Encoder") || !std::strstr(klass, kind)) continue;
    FEntries.emplace_back().Factory = f.Factory;
  }
}

QString TSysDevEnum::FilterFriendlyName(int32_t Index) const {
  const TSysDevEnumEntry* e = Entry(Index);
  return e ? e->FriendlyName() : QString();
}

TGUID TSysDevEnum::FilterCLSID(int32_t Index) const {
  const TSysDevEnumEntry* e = Entry(Index);
  return e ? e->CLSID() : TGUID{};
}

int32_t TSysDevEnum::IndexOfFactory(const char* FactoryName) const {
  if (!FactoryName) return -1;
  const auto name = [](const TSysDevEnumEntry& E) {
    const char* n = E.Factory ? GST_OBJECT_NAME(E.Factory) : nullptr;
    return n ? n : "";
  };
  // Relies on the strcmp order made by the registry sort. Device entries count as "" and are
  // refused by the factory test below.
  const auto it = std::lower_bound(FEntries.begin(), FEntries.end(), FactoryName, [&](const TSysDevEnumEntry& E, const char* N) {
    return std::strcmp(name(E), N) < 0;
  });
  return it != FEntries.end() && it->Factory && std::strcmp(name(*it), FactoryName) == 0 ? int32_t(it - FEntries.begin()) : -1;
}

gstown::TElement TSysDevEnum::GetBaseFilter(int32_t Index) const {
  const TSysDevEnumEntry* e = Entry(Index);
  if (!e) return {};
  // A device entry has no factory, so it is asked first. Each call makes a new element, whose
  // floating reference the owner takes.
  if (e->Device) return gstown::TElement(gstown::Sink, gst_device_create_element(e->Device.get(), nullptr));
  if (!e->Factory) return {};
  return gstown::TElement(gstown::Sink, gst_element_factory_create(e->Factory, nullptr));
}
