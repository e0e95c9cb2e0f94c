// A stored camera is found again by its class and description: two devices of one name are told
// apart only by the " (Dup n)" count, so a miscount opens the wrong camera.

#include "media/FakeFactories.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"

#include <gtest/gtest.h>

namespace lvtest {
namespace {

const char kThreeFormats[] =
    "video/x-raw,format=YUY2,width=640,height=480,framerate=25/1;"
    "video/x-raw,format=YUY2,width=1280,height=720,framerate=25/1;"
    "video/x-raw,format=NV12,width=320,height=240,framerate=30/1";

struct SelectCase {
  const char* Name;
  const char* Descr;
  bool KnownClass;
  int32_t WantIndex;  // -1: none by class
};
class CaptureSelect : public testing::TestWithParam<SelectCase> {
 protected:
  TFakeCaptureCatalogue M{[] {
    std::vector<gstown::TGstObject<GstDevice>> d;
    for (const char* name : {"Cam", "Cam", "Desk"}) d.push_back(FakeCamera(name, kThreeFormats, nullptr));
    return d;
  }};
};

TEST_P(CaptureSelect, TheDescriptionFindsItsDevice) {
  const SelectCase& c = GetParam();
  const TSysDevEnum& devices = M->DevEnum_CaptureDevices();
  ASSERT_EQ(devices.CountFilters(), 3);
  TGUID clsid = devices.FilterCLSID(0);
  if (!c.KnownClass) clsid.D1 ^= 0x5a5a5a5au;
  EXPECT_EQ(QMT_CaptureDeviceIndexByClass(devices, QString::fromUtf8(c.Descr), clsid), c.WantIndex);
  QString name;
  int32_t dup = -1;
  ASSERT_EQ(M->CaptureDeviceByClass(QString::fromUtf8(c.Descr), clsid, name, dup), c.WantIndex >= 0);
  if (c.WantIndex < 0) return;
  EXPECT_EQ(name, devices.FilterFriendlyName(c.WantIndex));
  int32_t index = -1;
  EXPECT_TRUE(M->CreateCaptureDevice(name, dup, index));
  EXPECT_EQ(index, c.WantIndex) << "name and count open the same device again";
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, CaptureSelect,
    testing::Values(SelectCase{"DupOneIsTheSecond", "Cam (Dup 1)", true, 1},
                    SelectCase{"ListNumberIsDropped", "1. Cam", true, 0},
                    SelectCase{"AnotherNameGoesByName", "2.  Desk", true, -1},
                    SelectCase{"DupBeyondTheDevices", "Cam (Dup 2)", true, -1},
                    SelectCase{"UnknownClassGoesByName", "Cam", false, -1},
                    SelectCase{"UnknownName", "Mic", true, -1}),
    [](const testing::TestParamInfo<SelectCase>& i) { return std::string(i.param.Name); });

}  // namespace
}  // namespace lvtest
