// Capture devices through a test provider: their stream configurations (one per caps
// structure), their links, the DirectShow-style list, applying a stored configuration, and the
// in-use list that gives a device to one user at a time.

#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Setup.h"
#include "media/FakeFactories.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Caps.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_RenderGraph.h"
#include "common/LogCapture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <chrono>
#include <thread>

namespace lvtest {
namespace {

// Puts the capture side of the objects manager to work on two fake cameras that share a name; the
// first has a path and three formats, the second has no path and one format. The tests read
// configurations and links, write a stored configuration into a caps filter, reserve device names
// and build whole graphs. The reservation list is keyed by name and shared between threads. The
// graph test swaps the provider after the catalogue was made, so it has to update the device list
// before it builds.
class Capture : public testing::Test {
 protected:
  TFakeCaptureCatalogue M{[] {
    std::vector<gstown::TGstObject<GstDevice>> d;
    d.push_back(FakeCamera("Studio Camera",
                           "video/x-raw,format=NV12,width=640,height=480,framerate=30/1;"
                           "video/x-raw,format=YUY2,width=1280,height=720,framerate=25/1;"
                           "image/jpeg,width=1920,height=1080,framerate=30000/1001",
                           "/dev/video-test0"));
    d.push_back(FakeCamera("Studio Camera", "video/x-raw,format=YUY2,width=320,height=240,framerate=15/1", nullptr));
    return d;
  }};
};

TEST_F(Capture, ADeviceListsTheDefaultAndOneConfigurationPerCapsStructure) {
  std::vector<TMediaFoundationStreamConfigurationStored> c;
  // The result is 0 when the index and the link name the same device, and 1 when just the default
  // entry could be given.
  EXPECT_EQ(M->MediaFoundation_GetAvailableVideoCaptureDeviceConfigs(0, QStringLiteral("/dev/video-test0"), c), 0);
  QStringList texts;
  for (const auto& e : c) texts << e.Description;
  // The default takes position 0, so the structure at position n of the caps stands at n + 1. The
  // last rate is 30000 / 1001 = 29.97003.
  EXPECT_EQ(texts, (QStringList{"Default configuration", "#1 Stream[1/1] MT[1/3]: NV12 (12bit)  640x480  30fps",
                                "#2 Stream[1/1] MT[2/3]: YUY2 (16bit)  1280x720  25fps",
                                "#3 Stream[1/1] MT[3/3]: MJPG (24bit)  1920x1080  29.97003fps"}));
  // MediaTypeIndex counts the caps structures from 0 and ArrayIndex counts the list with its
  // default entry: the YUY2 structure is 1 in the caps and 2 in the list, and its text says
  // MT[2/3].
  EXPECT_EQ(c[2].MediaTypeIndex, 1);
  EXPECT_EQ(c[2].ArrayIndex, 2);

  // Another device's link, or no such device: the default alone.
  EXPECT_EQ(M->MediaFoundation_GetAvailableVideoCaptureDeviceConfigs(1, QStringLiteral("/dev/video-test0"), c), 1);
  // The vector still held four entries from the first call, so the call has to replace them rather
  // than append.
  EXPECT_EQ(c.size(), 1u);
  EXPECT_EQ(M->MediaFoundation_GetAvailableVideoCaptureDeviceConfigs(7, QString(), c), 1);
  TMediaFoundationStreamConfigurationStored one;
  // Takes the position in the list, default included: 3 is the JPEG entry, whose MediaTypeIndex is
  // 2.
  EXPECT_EQ(M->MediaFoundation_GetAvailableVideoCaptureDeviceConfig(0, 3, one), 0);
  EXPECT_EQ(one.MediaTypeIndex, 2);
  EXPECT_LT(M->MediaFoundation_GetAvailableVideoCaptureDeviceConfig(0, -1, one), 0);
}

TEST_F(Capture, DevicesAreFoundByTheirLinkAndListedWithDuplicateNamesCounted) {
  EXPECT_EQ(M->MediaFoundation_SymbolicLink(0), QStringLiteral("/dev/video-test0"));
  EXPECT_EQ(M->MediaFoundation_SymbolicLink(1), QStringLiteral("device:Studio Camera")) << "no path: provider and name";
  // Links are compared without regard to case.
  EXPECT_EQ(M->MediaFoundation_IndexOfVideoCaptureDevice(QString(), QStringLiteral("/DEV/VIDEO-TEST0"), 0), 0);
  // An empty link matches no device, not even the one without a path.
  EXPECT_EQ(M->MediaFoundation_IndexOfVideoCaptureDevice(QString(), QString(), 0), -1);
  TIndexedStrings l;
  AddDevEnumFiltersToStrings(M->DevEnum_CaptureDevices(), l);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].first, QStringLiteral("0.  Studio Camera"));
  // The first device of a name carries no count, so the second one is Dup 1.
  EXPECT_EQ(l[1].first, QStringLiteral("1.  Studio Camera (Dup 1)"));
  gstown::TElement source;
  TGUID clsid{};
  int32_t index = -1;
  ASSERT_TRUE(M->FindFilterGUIDAndIndexByName_CaptureFilters(QStringLiteral("Studio Camera"), source, clsid, index));
  EXPECT_TRUE(source);
}

TEST_F(Capture, AStoredConfigurationGoesIntoTheCapsFilterOrLeavesTheDeviceDefault) {
  gstown::TElement src = gstown::MakeElement("videotestsrc");
  gstown::TElement filter = gstown::MakeElement("capsfilter");
  TMediaFoundationStreamConfigurationStored c;
  // A stream index of -1 asks for the device's default; the result is then 1 instead of 0.
  c.StreamIndex = -1;
  EXPECT_EQ(TGlobal_streamingMEDIAObjectsManager::MediaFoundation_SetVideoCaptureDeviceConfig(src.get(), filter.get(), c), 1);
  {
    // The device's own formats, all of them: what the source itself offers, nothing it cannot.
    GstCaps* kept = nullptr;
    // g_object_get hands over a reference of its own, which the adopting wrapper releases. The pad
    // and the queried caps below are owned in the same way.
    g_object_get(filter.get(), "caps", &kept, nullptr);
    const gstown::TCaps owned(gstown::Adopt, kept);
    const gstown::TPad pad(gstown::Adopt, gst_element_get_static_pad(src.get(), "src"));
    const gstown::TCaps offered(gstown::Adopt, gst_pad_query_caps(pad.get(), nullptr));
    ASSERT_TRUE(owned);
    EXPECT_TRUE(gst_caps_is_equal(owned.get(), offered.get()));
  }
  c.StreamIndex = 0;
  // 1 << 20 is 1,048,576, far past the last structure the source offers. The result is
  // E_UNEXPECTED, negative as an int32_t.
  c.MediaTypeIndex = 1 << 20;
  EXPECT_EQ(TGlobal_streamingMEDIAObjectsManager::MediaFoundation_SetVideoCaptureDeviceConfig(src.get(), filter.get(), c),
            int32_t(0x8000FFFFu));
  c.MediaTypeIndex = 0;
  EXPECT_EQ(TGlobal_streamingMEDIAObjectsManager::MediaFoundation_SetVideoCaptureDeviceConfig(src.get(), filter.get(), c), 0);
  GstCaps* set = nullptr;
  g_object_get(filter.get(), "caps", &set, nullptr);
  const gstown::TCaps owned(gstown::Adopt, set);
  ASSERT_TRUE(owned);
  // The source offers ranges of sizes and rates, so the chosen structure has to be narrowed to
  // single values before it goes into the filter.
  EXPECT_TRUE(gst_caps_is_fixed(owned.get()));
  // Without a source the call reports E_NOINTERFACE.
  EXPECT_EQ(TGlobal_streamingMEDIAObjectsManager::MediaFoundation_SetVideoCaptureDeviceConfig(nullptr, filter.get(), c),
            int32_t(0x80004002u));
}

TEST_F(Capture, ADeviceInUseMakesTheNextUserWaitTimeOutOrTakeItAtItsNextLook) {
  ASSERT_TRUE(M->CurrentlyUsedCaptureDevList_WaitForAndAdd(QStringLiteral("Studio Camera"), 0));
  EXPECT_FALSE(M->CurrentlyUsedCaptureDevList_WaitForAndAdd(QStringLiteral("Studio Camera"), 100)) << "times out";
  // Another name is free at once: the list holds back users of the same device, not capture as a
  // whole.
  EXPECT_TRUE(M->CurrentlyUsedCaptureDevList_WaitForAndAdd(QStringLiteral("Other Camera"), 0));
  // Gives the device back while the main thread is already waiting for it. The sleep makes it
  // likely that the wait has begun.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    M->CurrentlyUsedCaptureDevList_Remove(QStringLiteral("Studio Camera"));
  });
  // The largest 32-bit value waits without a limit, as INFINITE does on Windows, so a Remove that
  // goes unnoticed would hang here.
  EXPECT_TRUE(M->CurrentlyUsedCaptureDevList_WaitForAndAdd(QStringLiteral("Studio Camera"), 0xFFFFFFFFu));
  // A std::thread that is still joinable when it is destroyed ends the process.
  release.join();
}

// Guards against a capture source skipping the graph builder (no build line, no used source)
// and against a live camera, which sends nothing while paused, timing the build out.
TEST_F(Capture, ACaptureDeviceBuildsThroughTheGraphBuilderAndADigitalTVSourceFailsCleanly) {
  // The builder has no link to the fixture's catalogue; it asks this view for the device and its
  // caps. The lambdas hold this, so the view has to go before the fixture does.
  SetRenderGraphCatalogueView([this] {
    TRenderGraphCatalogueView v;
    v.CreateCaptureDevice = [this](const QString& Name, int32_t Dup, gstown::TCaps& Caps) {
      int32_t index = -1;
      return M->CreateCaptureDevice(Name, Dup, index, &Caps);
    };
    return v;
  });
  SetRenderGraphBuildTimeoutMS(8000);
  // Undoes both process-wide settings on every way out, including a failed ASSERT.
  struct TRestore {
    ~TRestore() {
      SetRenderGraphCatalogueView(nullptr);
      SetRenderGraphBuildTimeoutMS(20000);
    }
  } restore;
  SetCaptureDeviceProvider([] {
    std::vector<gstown::TGstObject<GstDevice>> d;
    d.push_back(FakeCamera("Studio Camera", "video/x-raw,format=YUY2,width=640,height=360,framerate=15/1", nullptr));
    d.push_back(FakeCamera("Studio Camera", "video/x-raw,format=YUY2,width=320,height=240,framerate=15/1", nullptr));
    d.push_back(FakeCamera("Live Camera", "video/x-raw,format=I420,width=352,height=288,framerate=30/1", nullptr));
    return d;
  });
  // The catalogue listed the fixture's cameras when it was made; without this call it would not
  // know Live Camera.
  M->Update_DevEnum_CaptureDevices();
  TQMT_RenderGraphBuilder builder;
  struct TCamera {
    const char* Name;
    int32_t Width;
  };
  for (const TCamera& cam : {TCamera{"Studio Camera", 640}, TCamera{"Live Camera", 352}}) {
    const char* camera = cam.Name;
    SCOPED_TRACE(camera);
    // A new capture in each round, so the count of exactly one source line below does not include
    // the previous build.
    TLogCapture log;
    TQMT_MediaInformator inf(nullptr, smstCaptureDevice, QString::fromLatin1(camera), -1);
    EXPECT_GE(builder.BuildRenderGraph(inf), 0) << log.All().toStdString();
    ASSERT_EQ(inf.VideoStreamCount(), 1) << log.All().toStdString();
    // The device's own format, not the first one its element could make.
    const TRect r = inf.VideoStreamInfos(0)->VideoRect();
    // 640 is the width of the first Studio Camera; the second one of that name would give 320.
    EXPECT_EQ(r.Right - r.Left, cam.Width);
    EXPECT_EQ(inf.AudioStreamCount(), 0);
    EXPECT_EQ(log.Count(QStringLiteral("1. Adding Sourcefilter: OK"), QStringLiteral("BuildRenderGraph(AV)")), 1)
        << log.All().toStdString();
    EXPECT_TRUE(log.Contains(QStringLiteral("].Add-Source-by-Name: ")));
    ASSERT_GE(inf.UsedFiltersCount_Source(), 1);
  }
  // The second device of a name is the " (Dup 1)" one; there is no third.
  int32_t index = -1;
  // Name matching ignores case as well.
  EXPECT_TRUE(M->CreateCaptureDevice(QStringLiteral("studio camera"), 1, index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(M->CreateCaptureDevice(QStringLiteral("Studio Camera"), 2, index));
  // The failed call sets the index back; it was 1 from the call before.
  EXPECT_EQ(index, -1);

  struct TFailing {
    const char* Name;
    bool DigitalTV;
    const char* Logged;
  };
  for (const TFailing& c : {TFailing{"No Such Camera", false, "ERROR (80004002"},
                            TFailing{"Studio Camera", true, "Digital TV: no BDA network provider"}}) {
    SCOPED_TRACE(c.Name);
    TLogCapture log;
    TQMT_MediaInformator inf(nullptr, smstCaptureDevice, QString::fromLatin1(c.Name), -1);
    // Studio Camera was built successfully above, so this category is what makes the build fail.
    if (c.DigitalTV) inf.Preferred_Source()->SetCategoryCLSID(MediaCategories::KSCATEGORY_BDA_NETWORK_PROVIDER);
    EXPECT_EQ(builder.BuildRenderGraph(inf), RenderGraphResults::E_NOINTERFACE_);
    EXPECT_TRUE(log.Contains(QString::fromLatin1(c.Logged))) << log.All().toStdString();
    EXPECT_EQ(inf.MediaStreamCount(), 0);
  }
}

}  // namespace
}  // namespace lvtest
