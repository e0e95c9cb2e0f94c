#include "media/QMT_StreamingMEDIA_BaseClasses_DevEnum.h"

#include <QUuid>

#include <algorithm>
#include <mutex>

namespace {

std::mutex gProviderLock;
TCaptureDeviceProvider gProvider;

std::vector<gstown::TGstObject<GstDevice>> MonitorVideoSources() {
  std::vector<gstown::TGstObject<GstDevice>> out;
  const gstown::TGstObject<GstDeviceMonitor> monitor(gstown::Sink, gst_device_monitor_new());
  if (!monitor) return out;
  gst_device_monitor_add_filter(monitor.get(), "Video/Source", nullptr);
  if (!gst_device_monitor_start(monitor.get())) return out;
  GList* list = gst_device_monitor_get_devices(monitor.get());
  for (GList* it = list; it; it = it->next) out.emplace_back(gstown::Adopt, GST_DEVICE(it->data));
  g_list_free(list);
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

TSysDevEnumEntry FactoryEntry(GstElementFactory* F) {
  TSysDevEnumEntry e;
  e.FactoryName = QString::fromUtf8(GST_OBJECT_NAME(F));
  const gchar* longName = gst_element_factory_get_metadata(F, GST_ELEMENT_METADATA_LONGNAME);
  e.FriendlyName = longName ? QString::fromUtf8(longName) : QString();
  const gchar* klass = gst_element_factory_get_metadata(F, GST_ELEMENT_METADATA_KLASS);
  e.Klass = klass ? QString::fromUtf8(klass) : QString();
  e.UriSource = gst_element_factory_get_uri_type(F) == GST_URI_SRC;
  e.CLSID = FactoryCLSID(e.FactoryName);
  return e;
}

}  // namespace

TGUID FactoryCLSID(const QString& FactoryName) {
  static const QUuid kSpace(QStringLiteral("{5b8e3c1a-4f2d-5e6b-9a7c-1d0e2f3a4b5c}"));
  const QUuid u = QUuid::createUuidV5(kSpace, FactoryName);
  TGUID g{};
  g.D1 = u.data1;
  g.D2 = u.data2;
  g.D3 = u.data3;
  std::copy(std::begin(u.data4), std::end(u.data4), g.D4);
  return g;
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
  using namespace MediaCategories;
  if (Category == CLSID_VideoInputDeviceCategory) {
    TCaptureDeviceProvider provider;
    {
      std::scoped_lock l(gProviderLock);
      provider = gProvider;
    }
    for (auto& d : provider ? provider() : MonitorVideoSources()) {
      TSysDevEnumEntry e;
      gstown::TText name(gstown::Adopt, gst_device_get_display_name(d.get()));
      e.FriendlyName = name ? QString::fromUtf8(name.get()) : QString();
      gstown::TText klass(gstown::Adopt, gst_device_get_device_class(d.get()));
      e.Klass = klass ? QString::fromUtf8(klass.get()) : QString();
      e.CLSID = FactoryCLSID(QStringLiteral("device:") + e.FriendlyName);
      e.Device = std::move(d);
      FEntries.push_back(std::move(e));
    }
    return;
  }
  if (Category == CLSID_VideoCompressorCategory || Category == CLSID_AudioCompressorCategory) {
    const TSysDevEnum all(CLSID_LegacyAmFilterCategory);
    SelectCompressorsFrom(all, Category);
    return;
  }
  if (Category != CLSID_LegacyAmFilterCategory) return;  // crossbars and BDA: nothing of the kind here
  const gstown::TFeatureList list(gstown::Adopt, gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY));
  for (GList* it = list.get(); it; it = it->next) FEntries.push_back(FactoryEntry(GST_ELEMENT_FACTORY(it->data)));
  std::sort(FEntries.begin(), FEntries.end(),
            [](const TSysDevEnumEntry& A, const TSysDevEnumEntry& B) { return A.FactoryName < B.FactoryName; });
}

void TSysDevEnum::SelectCompressorsFrom(const TSysDevEnum& Filters, const TGUID& Category) {
  FCategory = Category;
  FEntries.clear();
  const QLatin1String kind(Category == MediaCategories::CLSID_VideoCompressorCategory ? "Video" : "Audio");
  for (const TSysDevEnumEntry& f : Filters.FEntries) {
    if (!f.Klass.contains(QLatin1String("Encoder")) || !f.Klass.contains(kind)) continue;
    TSysDevEnumEntry e;
    e.FriendlyName = f.FriendlyName;
    e.CLSID = f.CLSID;
    e.FactoryName = f.FactoryName;
    e.Klass = f.Klass;
    e.UriSource = f.UriSource;
    FEntries.push_back(std::move(e));
  }
}

QString TSysDevEnum::FilterFriendlyName(int32_t Index) const {
  const TSysDevEnumEntry* e = Entry(Index);
  return e ? e->FriendlyName : QString();
}

TGUID TSysDevEnum::FilterCLSID(int32_t Index) const {
  const TSysDevEnumEntry* e = Entry(Index);
  return e ? e->CLSID : TGUID{};
}

gstown::TElement TSysDevEnum::GetBaseFilter(int32_t Index) const {
  const TSysDevEnumEntry* e = Entry(Index);
  if (!e) return {};
  if (e->Device) return gstown::TElement(gstown::Sink, gst_device_create_element(e->Device.get(), nullptr));
  const gstown::TGstObject<GstElementFactory> f(gstown::Adopt,
                                                gst_element_factory_find(e->FactoryName.toUtf8().constData()));
  if (!f) return {};
  return gstown::TElement(gstown::Sink, gst_element_factory_create(f.get(), nullptr));
}
