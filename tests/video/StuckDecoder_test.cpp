// A source that stops answering when its graph is taken down (a hung decoder or driver): the
// renderer's reset and the program's end give the player up after their give-up time instead of
// hanging, keep what its still-running thread uses, and free it once its thread has ended.

#include "video/QMT_VideoOnTexture_Object_Manager.h"

#include "VideoClip.h"
#include "common/LogCapture.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_FilterConfiguration.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"

#include <gst/base/gstpushsrc.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace {

// While set, the source's change from paused to ready waits (the graph's stop never returns).
std::mutex g_StuckLock;
std::condition_variable g_StuckChanged;
bool g_Stuck = false;

void SetStuck(bool Value) {
  {
    std::scoped_lock l(g_StuckLock);
    g_Stuck = Value;
  }
  g_StuckChanged.notify_all();
}

}  // namespace

// A file source (push mode, no seeking) whose stop can be made to hang.
struct TStuckSrc {
  GstPushSrc Parent;
  FILE* File;
  gstown::TText Path;  // made in the instance init, destroyed in finalize
};
struct TStuckSrcClass {
  GstPushSrcClass ParentClass;
};

static void StuckUriInit(gpointer Iface, gpointer) {
  auto* i = static_cast<GstURIHandlerInterface*>(Iface);
  i->get_type = [](GType) { return GST_URI_SRC; };
  i->get_protocols = [](GType) -> const gchar* const* {
    static const gchar* const kProtocols[] = {"file", nullptr};
    return kProtocols;
  };
  i->get_uri = [](GstURIHandler* H) -> gchar* {
    auto* s = reinterpret_cast<TStuckSrc*>(H);
    return s->Path ? g_filename_to_uri(s->Path.get(), nullptr, nullptr) : nullptr;
  };
  i->set_uri = [](GstURIHandler* H, const gchar* Uri, GError**) -> gboolean {
    auto* s = reinterpret_cast<TStuckSrc*>(H);
    s->Path = gstown::TText(gstown::Adopt, g_filename_from_uri(Uri, nullptr, nullptr));
    return static_cast<bool>(s->Path);
  };
}

G_DEFINE_TYPE_WITH_CODE(TStuckSrc, lv_stuck_src, GST_TYPE_PUSH_SRC,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_URI_HANDLER, StuckUriInit))

static void lv_stuck_src_class_init(TStuckSrcClass* Klass) {
  static GstStaticPadTemplate src = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
  GstElementClass* e = GST_ELEMENT_CLASS(Klass);
  gst_element_class_add_static_pad_template(e, &src);
  gst_element_class_set_static_metadata(e, "LV Stuck Source", "Source/File", "A file source whose stop can hang",
                                        "lumaVISO tests");
  e->change_state = [](GstElement* E, GstStateChange T) {
    if (T == GST_STATE_CHANGE_PAUSED_TO_READY) {
      std::unique_lock l(g_StuckLock);
      g_StuckChanged.wait(l, [] { return !g_Stuck; });
    }
    return GST_ELEMENT_CLASS(lv_stuck_src_parent_class)->change_state(E, T);
  };
  G_OBJECT_CLASS(Klass)->finalize = [](GObject* O) {
    std::destroy_at(&reinterpret_cast<TStuckSrc*>(O)->Path);
    G_OBJECT_CLASS(lv_stuck_src_parent_class)->finalize(O);
  };
  GstBaseSrcClass* b = GST_BASE_SRC_CLASS(Klass);
  b->start = [](GstBaseSrc* B) -> gboolean {
    auto* s = reinterpret_cast<TStuckSrc*>(B);
    s->File = s->Path ? std::fopen(s->Path.get(), "rb") : nullptr;
    return s->File != nullptr;
  };
  b->stop = [](GstBaseSrc* B) -> gboolean {
    auto* s = reinterpret_cast<TStuckSrc*>(B);
    if (s->File) std::fclose(s->File);
    s->File = nullptr;
    return TRUE;
  };
  GST_PUSH_SRC_CLASS(Klass)->create = [](GstPushSrc* P, GstBuffer** Out) -> GstFlowReturn {
    auto* s = reinterpret_cast<TStuckSrc*>(P);
    gstown::TBuffer b(gstown::Adopt, gst_buffer_new_allocate(nullptr, 65536, nullptr));
    size_t n = 0;
    if (gstown::TBufferMap m(b.get(), GST_MAP_WRITE); m) n = std::fread(m.data(), 1, m.size(), s->File);
    if (n == 0) return GST_FLOW_EOS;
    gst_buffer_set_size(b.get(), gssize(n));
    *Out = b.release();
    return GST_FLOW_OK;
  };
}
static void lv_stuck_src_init(TStuckSrc* S) {
  S->File = nullptr;
  new (&S->Path) gstown::TText;
  gst_base_src_set_format(GST_BASE_SRC(S), GST_FORMAT_BYTES);
}

namespace {

constexpr int64_t kSec = 10'000'000;

class StuckDecoder : public lvtest::TNumberedClipSuite {
 protected:
  void SetUp() override {
    gst_init(nullptr, nullptr);
    gst_element_register(nullptr, "lvstucksrc", GST_RANK_NONE, lv_stuck_src_get_type());
    Media.SetSourceType(smstFileNameURL);
    Media.SetStreamVideo(true);
    Media.SetSourceName(ClipFile());
    Media.SetEndPos(3 * kSec);
    Media.MediaInformator()->Preferred_Source()->SetFilterName(QStringLiteral("LV Stuck Source"));
    M = std::make_unique<TGlobal_VideoObjectsManager>(nullptr);
    M->SetGiveUpTimes(300, 300);
  }
  void TearDown() override {
    SetStuck(false);
    M.reset();
    // The given-up players end once their source answers again, and are freed then.
    int32_t left = QMT_FreeEndedVideoPlayers();
    for (int i = 0; i < 60'000 && left > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      left = QMT_FreeEndedVideoPlayers();
    }
    EXPECT_EQ(left, 0);
  }
  lvtest::TLogCapture Log;
  TQMT_StreamingMediaDataObject Media;
  std::unique_ptr<TGlobal_VideoObjectsManager> M;
};

TEST_F(StuckDecoder, AResetKeepsTheDeviceObjectsAndTheEndKeepsThePlayer) {
  auto* p = static_cast<TQMT_VideoOnTexture_Player*>(M->StartVideoOnTexturePlayer(&Media, nullptr, 0, nullptr, false));
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->PlayerLoaded()) << Log.All().toStdString();
  SetStuck(true);
  // The reset gives the graph up after the give-up time.
  M->CheckVideoGraphs(false, true);
  EXPECT_TRUE(Log.Contains(QStringLiteral("Videoplayer[0, GID: 0] did not release: its device objects are kept")));
  // The end gives the player up: kept, not freed, while its thread still hangs in the stop.
  M.reset();
  EXPECT_TRUE(Log.Contains(QStringLiteral("Videoplayer[0, GID: 0] is kept until its thread ends")));
  EXPECT_EQ(QMT_FreeEndedVideoPlayers(), 1);
}

}  // namespace
