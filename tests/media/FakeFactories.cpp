/*
 * Registers one GStreamer element type per row of a table and hands tests that same mutable row,
 * so class setup, instance creation and lookup share one entry. A row reaches ClassInit as
 * class_data and InstanceInit as quark-keyed data on the GType. Creating a fake raises its counter
 * and moves a clock that the filter scan reads once registration has run. The rest wraps
 * videotestsrc in fake capture devices and swaps process-wide settings for the lifetime of a
 * scoped catalogue.
 */
#include "media/FakeFactories.h"

#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Setup.h"

#include <gst/gst.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <mutex>
#include <unistd.h>

namespace lvtest {
namespace {

// Not const, because Created changes; static storage keeps the row addresses valid for the GTypes
// that hold them. The two slow rows differ by one millisecond, and the three "lvdup" rows share a
// long name, so only the factory name tells them apart.
TFakeFactory gFakes[] = {
    {"lvfakevideodec", "Fake Video Decoder", "Codec/Decoder/Video"},
    {"lvfakeurldemux", "Fake URL Demuxer", "Codec/Demuxer", true},
    {"lvfakeparser", "Fake Stream Parser", "Codec/Parser/Audio"},
    {"lvfakeslow", "Fake Slow Decoder", "Codec/Decoder/Audio", false, 20000},
    {"lvfakealmostslow", "Fake Almost Slow Decoder", "Codec/Decoder/Audio", false, 19999},
    {"lvfakeexiting", "Fake Exiting Decoder", "Codec/Decoder/Video", false, 0, true},
    {"lvdupa", "Video Decoder", "Codec/Decoder/Video"},
    {"lvdupb", "Video Decoder", "Codec/Decoder/Video"},
    {"lvdupc", "Video Decoder", "Codec/Decoder/Video"},
    {"lvfakeaudiosink", "Fake Audio Renderer", "Sink/Audio", false, 0, false, "audio/x-raw,rate=[8000,48000];audio/x-raw,rate=44100"},
};
std::atomic<bool> gArmed{false};
// In milliseconds: creating "lvfakeslow" once moves it from 1000 to 21000.
int64_t gClock = 1000;
GQuark Quark() { return g_quark_from_static_string("lv-fake-factory"); }

void ClassInit(gpointer Class, gpointer Data) {
  auto* f = static_cast<TFakeFactory*>(Data);
  gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(Class), f->LongName, f->Klass, "test", "lumaVISO tests");
  if (f->SinkCaps) {
    const gstown::TCaps caps(gstown::Adopt, gst_caps_from_string(f->SinkCaps));  // the template adds its own
    gst_element_class_add_pad_template(GST_ELEMENT_CLASS(Class),
                                       gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps.get()));
  }
}

void InstanceInit(GTypeInstance*, gpointer Class) {
  // Class is the class of the type being created, so one function serves all the fakes; a type
  // without a row is left uncounted.
  auto* f = static_cast<TFakeFactory*>(g_type_get_qdata(G_TYPE_FROM_CLASS(Class), Quark()));
  if (!f) return;
  ++f->Created;
  gClock += f->CreateCostMs;
  // Leaves without running exit handlers or static destructors; a parent process sees status 3.
  if (f->ExitsWhenArmed && gArmed.load()) _exit(3);
}

GstURIType UriType(GType) { return GST_URI_SRC; }
const gchar* const* Protocols(GType) {
  static const gchar* p[] = {"fakeproto", nullptr};
  return p;
}
gchar* GetUri(GstURIHandler*) { return g_strdup("fakeproto://x"); }
gboolean SetUri(GstURIHandler*, const gchar*, GError**) { return TRUE; }
void UriInit(gpointer Iface, gpointer) {
  auto* i = static_cast<GstURIHandlerInterface*>(Iface);
  i->get_type = UriType;
  i->get_protocols = Protocols;
  i->get_uri = GetUri;
  i->set_uri = SetUri;
}

}  // namespace

void RegisterFakeFactories() {
  static std::once_flag once;
  std::call_once(once, [] {
    EnsureGStreamer();
    for (TFakeFactory& f : gFakes) {
      GTypeInfo info{};
      info.class_size = sizeof(GstElementClass);
      info.class_init = ClassInit;
      info.class_data = &f;
      info.instance_size = sizeof(GstElement);
      info.instance_init = InstanceInit;
      const GType t = g_type_register_static(GST_TYPE_ELEMENT, (std::string("LvFake_") + f.Factory).c_str(), &info,
                                             GTypeFlags(0));
      g_type_set_qdata(t, Quark(), &f);
      // The interface has to be on the type before gst_element_register, which reads the URI type
      // and protocols from it into the factory.
      if (f.UriSource) {
        const GInterfaceInfo uri{UriInit, nullptr, nullptr};
        g_type_add_interface_static(t, GST_TYPE_URI_HANDLER, &uri);
      }
      gst_element_register(nullptr, f.Factory, GST_RANK_NONE, t);
    }
    SetFilterScanClock([] { return gClock; });
  });
}

// Returns the live table row. An unknown name aborts, so a misspelt one cannot pass as a fake with
// zero creations.
TFakeFactory& Fake(const char* Factory) {
  for (TFakeFactory& f : gFakes)
    if (std::strcmp(f.Factory, Factory) == 0) return f;
  std::abort();
}

void ArmExitingFactories() { gArmed = true; }
int64_t& FakeScanClock() { return gClock; }

namespace {

// A device named "Live ..." is a live source, as a real camera is.
GstElement* MakeSource(GstDevice* D, const gchar* Name) {
  GstElement* e = gst_element_factory_make("videotestsrc", Name);
  gstown::TText display(gstown::Adopt, gst_device_get_display_name(D));
  if (e && display && g_str_has_prefix(display.get(), "Live")) g_object_set(e, "is-live", TRUE, nullptr);
  return e;
}
void DeviceClassInit(gpointer Class, gpointer) { GST_DEVICE_CLASS(Class)->create_element = MakeSource; }

GType FakeDeviceType() {
  static const GType t = [] {
    GTypeInfo info{};
    info.class_size = sizeof(GstDeviceClass);
    info.class_init = DeviceClassInit;
    info.instance_size = sizeof(GstDevice);
    return g_type_register_static(GST_TYPE_DEVICE, "LvFakeCamera", &info, GTypeFlags(0));
  }();
  return t;
}

}  // namespace

gstown::TGstObject<GstDevice> FakeCamera(const char* Name, const char* Caps, const char* Path) {
  const gstown::TCaps caps(gstown::Adopt, gst_caps_from_string(Caps));
  // A null Path gives a null structure, and the device then has no properties at all.
  const gstown::TStructure props(
      gstown::Adopt, Path ? gst_structure_new("props", "device.path", G_TYPE_STRING, Path, nullptr) : nullptr);
  GstDevice* d = GST_DEVICE(g_object_new(FakeDeviceType(), "display-name", Name, "device-class", "Video/Source", "caps",
                                         caps.get(), "properties", props.get(), nullptr));
  // A new GstDevice starts with a floating reference; sinking makes this owner its holder.
  return gstown::TGstObject<GstDevice>(gstown::Sink, d);
}


// The old folder is saved in the initialiser list, before the body overwrites it. The manager
// comes last, so it is built with the fakes, folder and provider in place.
TFakeCaptureCatalogue::TFakeCaptureCatalogue(TCaptureDeviceProvider Devices) : FOldConfig(ConfigurationFolder) {
  RegisterFakeFactories();
  ConfigurationFolder = NewTempDir(QStringLiteral("capture"));
  SetCaptureDeviceProvider(std::move(Devices));
  FManager = std::make_unique<TGlobal_streamingMEDIAObjectsManager>();
}

TFakeCaptureCatalogue::~TFakeCaptureCatalogue() {
  // The manager goes first, while the test's folder and provider are still set.
  FManager.reset();
  SetCaptureDeviceProvider(nullptr);
  ConfigurationFolder = FOldConfig;
}

}  // namespace lvtest
