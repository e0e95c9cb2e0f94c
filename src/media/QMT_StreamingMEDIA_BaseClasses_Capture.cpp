// The catalogue's capture devices: the live-device list and its stream configurations (one
// per caps structure of the device), and the list of devices in use.

#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"

#include "core/Globale_Definitionen_Clock.h"

#include <QHash>

namespace {

// Not negative, so MediaFoundation_SetVideoCaptureDeviceConfig still applies the format that comes
// with it; the error codes below are negative.
constexpr int32_t kS_FALSE = 1;
constexpr int32_t kE_NOINTERFACE = int32_t(0x80004002u), kE_UNEXPECTED = int32_t(0x8000FFFFu),
                  kE_FAIL = int32_t(0x80004005u);

// The subtype name a media type of this structure would carry.
QString Subtype(const GstStructure* S) {
  // JPEG is tested first because it goes by its media name. A "format" that is a list is no
  // string, so such a structure falls back to its media name, for example "video/x-raw".
  const QString name = QString::fromUtf8(gst_structure_get_name(S));
  if (name == QLatin1String("image/jpeg")) return QStringLiteral("MJPG");
  if (const gchar* f = gst_structure_get_string(S, "format")) return QString::fromUtf8(f);
  return name;
}

// Planar 4:2:0 formats average 8 bits of luma and 4 of chroma per pixel, hence 12. The lookup is
// case-sensitive, and an unlisted subtype gives 0, shown as "(0bit)".
int32_t BitsPerPixel(const QString& Subtype) {
  static const QHash<QString, int32_t> bits{{QStringLiteral("NV12"), 12}, {QStringLiteral("I420"), 12},
                                            {QStringLiteral("YV12"), 12}, {QStringLiteral("YUY2"), 16},
                                            {QStringLiteral("UYVY"), 16}, {QStringLiteral("RGB"), 24},
                                            {QStringLiteral("BGR"), 24},  {QStringLiteral("MJPG"), 24},
                                            {QStringLiteral("BGRx"), 32}, {QStringLiteral("BGRA"), 32},
                                            {QStringLiteral("RGBx"), 32}, {QStringLiteral("RGBA"), 32}};
  return bits.value(Subtype, 0);
}

// Fixed-point without trailing zeros ("30", "29.97").
QString Rate(double V) {
  // The dot is tested on each pass so that only decimals are stripped: "30.0000000" shrinks to
  // "30." and then "30", where the loop stops before it could eat the last zero. 30000/1001 gives
  // "29.97003".
  QString t = QString::number(V, 'f', 7);
  while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.')))) t.chop(1);
  return t;
}

QString ConfigText(const GstStructure* S) {
  const QString sub = Subtype(S);
  QString t = sub;
  gint w = 0, h = 0, n = 0, d = 1;
  // Only fixed integers are read, so a structure with size ranges shows its subtype alone. A full
  // text reads "YUY2 (16bit)  640x480  30fps".
  if (gst_structure_get_int(S, "width", &w) && gst_structure_get_int(S, "height", &h)) {
    t += QStringLiteral(" (%1bit)  %2x%3").arg(BitsPerPixel(sub)).arg(w).arg(h);
    if (gst_structure_get_fraction(S, "framerate", &n, &d) && d > 0) t += QStringLiteral("  ") + Rate(double(n) / d) + QStringLiteral("fps");
  }
  return t;
}

}  // namespace

int32_t TGlobal_streamingMEDIAObjectsManager::MediaFoundation_AddAvailableVideoCaptureDevicesToStrings(TIndexedNames& Strings) {
  const TSysDevEnum& e = DevEnum_CaptureDevices();
  std::scoped_lock l(FDSAccessCS);
  Strings.clear();
  for (int32_t i = 0; i < e.CountFilters(); ++i) Strings.emplace_back(e.FilterFriendlyName(i), i);
  return 0;
}

// Gives a text by which a device can be found again when its index has changed. The first path
// property present wins, in the order of the keys; otherwise the text is made from the provider's
// name and the friendly name. An entry without a device gives an empty text.
QString TGlobal_streamingMEDIAObjectsManager::MediaFoundation_SymbolicLink(int32_t DeviceIndex) {
  const TSysDevEnum& e = DevEnum_CaptureDevices();
  std::scoped_lock l(FDSAccessCS);
  const TSysDevEnumEntry* d = e.Entry(DeviceIndex);
  if (!d || !d->Device) return QString();
  // The property structure is owned here and freed at the end of the if, so the value is copied
  // into a QString before that.
  if (const gstown::TStructure p{gstown::Adopt, gst_device_get_properties(d->Device.get())})
    for (const char* key : {"device.path", "api.v4l2.path", "object.path"})
      if (const gchar* v = gst_structure_get_string(p.get(), key)) return QString::fromUtf8(v);
  // A provider's devices have it as their parent.
  const gstown::TGstObject<GstObject> provider(gstown::Adopt, gst_object_get_parent(GST_OBJECT(d->Device.get())));
  return (provider ? QString::fromUtf8(GST_OBJECT_NAME(provider.get())) : QStringLiteral("device")) +
         QLatin1Char(':') + d->FriendlyName();
}

// Only the link decides; the other two parameters are unnamed and ignored. An empty link is
// refused first, because it would otherwise match an entry without a device, whose link is empty
// too.
int32_t TGlobal_streamingMEDIAObjectsManager::MediaFoundation_IndexOfVideoCaptureDevice(const QString&,
                                                                                      const QString& SymbolicLink,
                                                                                      int32_t) {
  if (SymbolicLink.isEmpty()) return -1;
  const int32_t n = DevEnum_CaptureDevices().CountFilters();
  for (int32_t i = 0; i < n; ++i)
    if (MediaFoundation_SymbolicLink(i).compare(SymbolicLink, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

int32_t TGlobal_streamingMEDIAObjectsManager::MediaFoundation_GetAvailableVideoCaptureDeviceConfigs(
    int32_t DeviceIndex, const QString& SymbolicLink, std::vector<TMediaFoundationStreamConfigurationStored>& Array) {
  // Entry 0 is a reset configuration that stands for no chosen format. It is there on every
  // return, so a device with n structures yields n + 1 entries and a failure yields one.
  Array.assign(1, TMediaFoundationStreamConfigurationStored{});
  ResetStreamConfiguration(Array[0], true);
  const TSysDevEnum& e = DevEnum_CaptureDevices();
  const TSysDevEnumEntry* d = e.Entry(DeviceIndex);
  if (!d || !d->Device) return kS_FALSE;
  // Guards against an index that now means another device. An empty link skips the check.
  if (!SymbolicLink.isEmpty() && MediaFoundation_SymbolicLink(DeviceIndex).compare(SymbolicLink, Qt::CaseInsensitive) != 0)
    return kS_FALSE;
  const gstown::TCaps caps(gstown::Adopt, gst_device_get_caps(d->Device.get()));
  if (!caps) return kE_FAIL;
  const int32_t n = int32_t(gst_caps_get_size(caps.get()));
  for (int32_t k = 0; k < n; ++k) {
    TMediaFoundationStreamConfigurationStored c;
    // ArrayIndex is the position in Array, one above the structure's index because of entry 0. The
    // third of 12 structures has ArrayIndex 3, MediaTypeIndex 2 and a text starting "#3
    // Stream[1/1] MT[3/12]: ".
    c.ArrayIndex = k + 1;
    c.StreamIndex = 0;  // a device here has one stream
    c.MediaTypeIndex = k;
    c.Description = QStringLiteral("#%1 Stream[1/1] MT[%2/%3]: ").arg(k + 1).arg(k + 1).arg(n) +
                    ConfigText(gst_caps_get_structure(caps.get(), guint(k)));
    Array.push_back(std::move(c));
  }
  return 0;
}

// ConfigurationIndex is a position in the list made above, so 0 means the reset entry and succeeds
// even when the device is not found. Stored is written only for an index inside the list.
int32_t TGlobal_streamingMEDIAObjectsManager::MediaFoundation_GetAvailableVideoCaptureDeviceConfig(
    int32_t DeviceIndex, int32_t ConfigurationIndex, TMediaFoundationStreamConfigurationStored& Stored) {
  if (ConfigurationIndex < 0) return kE_FAIL;
  std::vector<TMediaFoundationStreamConfigurationStored> all;
  const int32_t r = MediaFoundation_GetAvailableVideoCaptureDeviceConfigs(DeviceIndex, QString(), all);
  if (ConfigurationIndex >= int32_t(all.size())) return r;
  Stored = all[size_t(ConfigurationIndex)];
  return 0;
}

int32_t TGlobal_streamingMEDIAObjectsManager::MediaFoundation_VideoCaptureConfigCaps(
    const GstCaps* DeviceCaps, const TMediaFoundationStreamConfigurationStored& Stored, gstown::TCaps& Format) {
  // The configurations were listed one per structure of the device's caps.
  Format.reset();
  if (Stored.StreamIndex < 0 || Stored.MediaTypeIndex < 0) {
    // Not whatever the device's element could make: one of its own formats.
    if (DeviceCaps) Format = gstown::TCaps(gstown::Adopt, gst_caps_copy(DeviceCaps));
    // Tells the caller that no single format was chosen; Format then holds all of the device's
    // formats, or nothing when there are no caps.
    return kS_FALSE;
  }
  if (Stored.StreamIndex >= 1 || !DeviceCaps || Stored.MediaTypeIndex >= int32_t(gst_caps_get_size(DeviceCaps)))
    return kE_UNEXPECTED;
  // gst_caps_copy_nth makes new caps with just that structure, and gst_caps_fixate consumes them
  // and narrows ranges and lists to single values. One reference comes out, which Format adopts.
  Format = gstown::TCaps(gstown::Adopt, gst_caps_fixate(gst_caps_copy_nth(DeviceCaps, guint(Stored.MediaTypeIndex))));
  return 0;
}

int32_t TGlobal_streamingMEDIAObjectsManager::MediaFoundation_SetVideoCaptureDeviceConfig(
    GstElement* MediaSource, GstElement* CapsFilter, const TMediaFoundationStreamConfigurationStored& Stored) {
  if (!MediaSource) return kE_NOINTERFACE;
  const gstown::TPad src(gstown::Adopt, gst_element_get_static_pad(MediaSource, "src"));
  const bool keepDefault = Stored.StreamIndex < 0 || Stored.MediaTypeIndex < 0;
  // Without a static "src" pad no caps can be asked for. That is an error only if a particular
  // format was chosen.
  if (!src) return keepDefault ? kS_FALSE : kE_NOINTERFACE;
  const gstown::TCaps caps(gstown::Adopt, gst_pad_query_caps(src.get(), nullptr));
  gstown::TCaps format;
  const int32_t r = MediaFoundation_VideoCaptureConfigCaps(caps.get(), Stored, format);
  // The property takes its own hold on the caps, so format may release its reference on return.
  // Format can be empty after a result of 1, hence the extra test.
  if (r >= 0 && CapsFilter && format) g_object_set(CapsFilter, "caps", format.get(), nullptr);
  return r;
}

// Claims DevDesc for one user at a time. Test and insertion happen under one lock, so two threads
// cannot both claim it. Names are compared exactly, including case. After true, the caller must
// pass the same text to CurrentlyUsedCaptureDevList_Remove, or later callers find it taken.
bool TGlobal_streamingMEDIAObjectsManager::CurrentlyUsedCaptureDevList_WaitForAndAdd(const QString& DevDesc,
                                                                                    uint32_t WaitTime) {
  const int64_t start = GetGlobalMSecClock();
  while (true) {
    {
      std::scoped_lock l(FCaptureDevicesCurrentlyInUse_CS);
      if (!FCaptureDevicesCurrentlyInUse.contains(DevDesc)) {
        FCaptureDevicesCurrentlyInUse << DevDesc;
        FCaptureDevicesCurrentlyInUse.sort();
        return true;
      }
    }
    // 0xFFFFFFFF waits without limit and 0 looks just once. The limit is tested only between
    // waits, so a call can run past WaitTime by part of a wait. The lock is already released here,
    // which lets a removal get in.
    if (WaitTime != 0xFFFFFFFFu && GetGlobalMSecClock() - start >= int64_t(WaitTime)) return false;
    // A release does not signal: a waiter sees it at its next look.
    FCaptureDevicesCurrentlyInUse_Event.WaitFor(500);
  }
}

// Removing a name that is not listed does nothing.
void TGlobal_streamingMEDIAObjectsManager::CurrentlyUsedCaptureDevList_Remove(const QString& DevDesc) {
  std::scoped_lock l(FCaptureDevicesCurrentlyInUse_CS);
  FCaptureDevicesCurrentlyInUse.removeAll(DevDesc);
}
