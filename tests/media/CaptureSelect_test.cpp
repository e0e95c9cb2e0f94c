// A stored camera is found again by its class and description: two devices of one name are told
// apart only by the " (Dup n)" count, so a miscount opens the wrong camera.

#include "media/FakeFactories.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Caps.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_RenderGraph.h"

#include <gtest/gtest.h>

namespace lvtest {
namespace {

// Follows stored capture choices back to a device: a description and class ID become a list index,
// a name and duplicate count open that device again, a preferred size and frame time become the
// negotiated format, and stored pin indexes become a route. The devices come from fake catalogues;
// the graph builder reaches its one through a catalogue view that has to be removed before the
// catalogue goes. A fake router records the pins it is given, so a skipped step shows as untouched
// values.
const char kThreeFormats[] =
    "video/x-raw,format=YUY2,width=640,height=480,framerate=25/1;"
    "video/x-raw,format=YUY2,width=1280,height=720,framerate=25/1;"
    "video/x-raw,format=NV12,width=320,height=240,framerate=30/1";

struct SelectCase {
  const char* Name;
  const char* Descr;
  // False alters the class ID before the lookup, so that it no longer is the one of device 0.
  bool KnownClass;
  int32_t WantIndex;  // -1: none by class
};
class CaptureSelect : public testing::TestWithParam<SelectCase> {
 protected:
  TFakeCaptureCatalogue M{[] {
    std::vector<gstown::TGstObject<GstDevice>> d;
    // Positions matter: the two Cams are 0 and 1, Desk is 2. The formats are equal, so they cannot
    // tell the devices apart.
    for (const char* name : {"Cam", "Cam", "Desk"}) d.push_back(FakeCamera(name, kThreeFormats, nullptr));
    return d;
  }};
};

TEST_P(CaptureSelect, TheDescriptionFindsItsDevice) {
  const SelectCase& c = GetParam();
  const TSysDevEnum& devices = M->DevEnum_CaptureDevices();
  ASSERT_EQ(devices.CountFilters(), 3);
  TGUID clsid = devices.FilterCLSID(0);
  // XOR with a value other than zero gives a different D1 whatever the ID was.
  if (!c.KnownClass) clsid.D1 ^= 0x5a5a5a5au;
  EXPECT_EQ(QMT_CaptureDeviceIndexByClass(devices, QString::fromUtf8(c.Descr), clsid), c.WantIndex);
  QString name;
  int32_t dup = -1;
  ASSERT_EQ(M->CaptureDeviceByClass(QString::fromUtf8(c.Descr), clsid, name, dup), c.WantIndex >= 0);
  if (c.WantIndex < 0) return;
  EXPECT_EQ(name, devices.FilterFriendlyName(c.WantIndex));
  // Starts at -1 so that an index left unset cannot pass for device 0.
  int32_t index = -1;
  EXPECT_TRUE(M->CreateCaptureDevice(name, dup, index));
  // For "Cam (Dup 1)" the way is description to index 1, then name and count back to index 1.
  EXPECT_EQ(index, c.WantIndex) << "name and count open the same device again";
}

// Name and class ID must agree, and the ID is that of device 0, so "2.  Desk" gives -1 although
// Desk is in the list. "1. Cam" gives 0, not 1: the leading number is dropped, and a Cam without a
// count is the first one.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, CaptureSelect,
    testing::Values(SelectCase{"DupOneIsTheSecond", "Cam (Dup 1)", true, 1},
                    SelectCase{"ListNumberIsDropped", "1. Cam", true, 0},
                    SelectCase{"AnotherNameGoesByName", "2.  Desk", true, -1},
                    SelectCase{"DupBeyondTheDevices", "Cam (Dup 2)", true, -1},
                    SelectCase{"UnknownClassGoesByName", "Cam", false, -1},
                    SelectCase{"UnknownName", "Mic", true, -1}),
    [](const testing::TestParamInfo<SelectCase>& i) { return std::string(i.param.Name); });

// The stored format of a camera whose entry allows a range is what the graph negotiates: a
// capture built with the device's whole caps would run at whatever the element picks first.
TEST(CaptureFormat, ThePreferredSizeAndFrameTimeAreNegotiated) {
  TFakeCaptureCatalogue m([] {
    std::vector<gstown::TGstObject<GstDevice>> d;
    d.push_back(FakeCamera("Cam",
                           "video/x-raw,format=YUY2,width=[160,1920],height=[120,1080],framerate=[1/1,60/1];"
                           "video/x-raw,format=NV12,width=320,height=240,framerate=30/1",
                           nullptr));
    return d;
  });
  // The view holds m by reference, so it must not outlive it.
  SetRenderGraphCatalogueView([&m] {
    TRenderGraphCatalogueView v;
    v.CreateCaptureDevice = [&m](const QString& Name, int32_t Dup, gstown::TCaps& Caps) {
      int32_t index = -1;
      return m->CreateCaptureDevice(Name, Dup, index, &Caps);
    };
    return v;
  });
  // Declared after m and therefore destroyed before it, also when an ASSERT leaves the test early.
  struct TRestore {
    ~TRestore() { SetRenderGraphCatalogueView(nullptr); }
  } restore;
  TQMT_RenderGraphBuilder builder;
  TQMT_MediaInformator inf(nullptr, smstCaptureDevice, QStringLiteral("Cam"), -1);
  TQMT_DShowFilterConfiguration& pref = *inf.Preferred_Source();
  // Entry 0 is the one with ranges; 640x480 at 25 fps lies inside them, while entry 1 is fixed at
  // 320x240.
  pref.SetMediaFormatIndex_PreferredVideoOut(0);
  pref.SetMediaFormatPreferredVideoOut_DestX(640);
  pref.SetMediaFormatPreferredVideoOut_DestY(480);
  pref.SetMediaFormatPreferredVideoOut_Frametime(400'000);  // 40 ms
  ASSERT_GE(builder.BuildRenderGraph(inf), 0);
  ASSERT_EQ(inf.VideoStreamCount(), 1);
  const TRect r = inf.VideoStreamInfos(0)->VideoRect();
  EXPECT_EQ(r.Right - r.Left, 640);
  EXPECT_EQ(r.Bottom - r.Top, 480);
  // 400,000 units of 100 ns are 40 ms, and 1000 / 40 gives 25 frames a second.
  EXPECT_NEAR(inf.VideoStreamInfos(0)->FramerateFPS(), 25.0, 0.01);
}

// The stored pin indexes count over all of a device's pins: routing them unchanged picks an
// input that does not exist, or the wrong one.
TEST(CaptureInput, TheStoredChoiceRoutesTheOutputToItsInput) {
  struct TFakeRouter final : IQMT_CaptureInputRouter {
    bool HasInputs = true;
    // -1 shows that Route was not called.
    int32_t RoutedOut = -1, RoutedIn = -1;
    bool PinCounts(int32_t& Outputs, int32_t& Inputs) override {
      Outputs = 2;
      Inputs = 4;
      return HasInputs;
    }
    int32_t Route(int32_t Out, int32_t In) override {
      RoutedOut = Out;
      RoutedIn = In;
      return 0;
    }
  };
  TQMT_DShowFilterConfiguration choice;
  choice.SetFilterIndex(0);
  choice.SetFilterName(QStringLiteral("Crossbar"));
  choice.SetCategoryName(QStringLiteral("WDM Streaming Crossbar Devices"));
  choice.SetPinIndex_PreferredVideoIn(3);
  choice.SetPinIndex_PreferredVideoOut(0);
  TFakeRouter router;
  ASSERT_TRUE(QMT_RouteCaptureInput(&router, choice));
  EXPECT_EQ(router.RoutedOut, 0);
  // The stored index 3 counts the two outputs first, so the input is 3 - 2 = 1. Output 0 stays 0.
  EXPECT_EQ(router.RoutedIn, 1);

  TFakeRouter none;
  none.HasInputs = false;
  EXPECT_FALSE(QMT_RouteCaptureInput(&none, choice)) << "a device without inputs skips the step";
  EXPECT_EQ(none.RoutedIn, -1);
  // The same choice was routed above, so the empty category name alone makes it incomplete.
  choice.SetCategoryName(QString());
  TFakeRouter incomplete;
  EXPECT_FALSE(QMT_RouteCaptureInput(&incomplete, choice)) << "an incomplete choice is skipped";
}

}  // namespace
}  // namespace lvtest
