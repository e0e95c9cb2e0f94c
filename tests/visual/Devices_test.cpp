// The device base (guard, master rule, selection, persistence, registry) and the light and fog
// devices reading doubles of their command classes.

#include "DeviceTestSupport.h"
#include "InteractivityTestSupport.h"

#include "common/TestEnv.h"
#include "core/Datei_SectionItem.h"
#include "visual/LumaVISO_DuzevDevice.h"
#include "visual/LumaVISO_FogDevice.h"
#include "visual/LumaVISO_GlobalDevice.h"
#include "visual/LumaVISO_MaskCoordsDevice.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureInput.h"
#include "visual/LumaVISO_ModifierDevice.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/objects/QMT_ModifierImage.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "visual/LumaVISO_SceneDevice.h"
#include "visual/LumaVISO_DeviceTransportLinks.h"
#include "playback/GlobalMedia_Manager.h"

#include <QFile>
#include <QImage>

#include <barrier>
#include <cmath>
#include <cstring>
#include <thread>

using namespace devtest;

namespace {

// The least a concrete device needs. Its class name also gives the section name in a saved
// project: the leading T goes and the address is added, as in "DMXDevice_12".
class TDMXDevice : public TCustom_Device {
 public:
  using TCustom_Device::TCustom_Device;
  const char* ClassName() const override { return "TDMXDevice"; }
  void SetEnabled(bool Value) override {
    TCustom_Device::SetEnabled(Value);
    // Shows that loading a project goes through this override and does not write the record's
    // field behind the device's back.
    ++EnabledCalls;
  }
  int EnabledCalls = 0;
};
// Adds nothing and even keeps the parent's ClassName, so a search that finds it as a TDMXDevice
// has to go by its C++ type.
class TDerivedDMXDevice : public TDMXDevice {
 public:
  using TDMXDevice::TDMXDevice;
};

// ---- guard ----

TEST(DeviceGuard, FirstCallAfterAResetUpdatesAndLaterCallsSkip) {
  TDevice_CustomSettings rec;
  TDeviceFrameCounter counter{0};
  TDMXDevice d(1, &rec, &counter, nullptr);
  // The call asks and marks in one step. False tells the caller to do the update and notes that it
  // was asked, so the next call in the same frame answers true.
  EXPECT_FALSE(d.UpdateDeviceCalledForThisFrame());
  EXPECT_TRUE(d.UpdateDeviceCalledForThisFrame());
  EXPECT_TRUE(d.UpdateDeviceCalledForThisFrame());
  // The reset reports whether the device was already in the reset state. That is false while
  // update calls lie in between, and true only for two resets in a row.
  EXPECT_FALSE(d.Reset_StatusCalledForThisFrame());  // updates were attempted
  EXPECT_FALSE(d.UpdateDeviceCalledForThisFrame());
  EXPECT_FALSE(d.Reset_StatusCalledForThisFrame());
  EXPECT_TRUE(d.Reset_StatusCalledForThisFrame());  // nothing since the last reset
}

// Asking and marking must be one indivisible step. If they were two, several threads could each
// read "not yet updated" and all run the update. Fifty frames give such an overlap many chances to
// show.
TEST(DeviceGuard, EightThreadsAtOnceRunExactlyOneUpdate) {
  TDevice_CustomSettings rec;
  TDeviceFrameCounter counter{0};
  TDMXDevice d(1, &rec, &counter, nullptr);
  for (int frame = 0; frame < 50; ++frame) {
    // Opens the next frame; without it all eight threads would be told to skip from the second
    // round on.
    d.Reset_StatusCalledForThisFrame();
    std::atomic<int> updates{0};
    std::barrier start(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&] {
        // Holds the threads until all eight have arrived, so that they reach the guard as close
        // together as possible.
        start.arrive_and_wait();
        if (!d.UpdateDeviceCalledForThisFrame()) ++updates;
      });
    for (std::thread& t : threads) t.join();
    ASSERT_EQ(updates.load(), 1) << "frame " << frame;
  }
}

// With no counter there is nowhere to remember a call. Each one answers "update", so the owner of
// such a device must itself see to calling it once per frame.
TEST(DeviceGuard, ADeviceWithoutCounterUpdatesOnEveryCall) {
  TDevice_CustomSettings rec;
  TDMXDevice d(1, &rec, nullptr, nullptr);
  EXPECT_FALSE(d.UpdateDeviceCalledForThisFrame());
  EXPECT_FALSE(d.UpdateDeviceCalledForThisFrame());
  EXPECT_FALSE(d.Reset_StatusCalledForThisFrame());
}

// ---- master rule, selection, registry ----

TEST(DeviceBase, TheFirstDeviceOnAnUnnamedRecordIsItsRegisteredMaster) {
  TDevice_CustomSettings rec;
  TGlobalDevice_Manager& reg = GlobalDevice_Manager();
  // The registry is shared by the whole program and may hold devices from elsewhere, so the test
  // compares differences and not absolute counts.
  const int32_t before = reg.GetDeviceCount();
  const int32_t built = reg.NumDevicesCreated.load();
  auto scene = std::make_unique<TDMXDevice>(5, &rec, nullptr, nullptr);
  auto object = std::make_unique<TDMXDevice>(5, &rec, nullptr, nullptr);  // record still unnamed
  // Naming the record is what shuts out later devices: the light built after this line is not a
  // master.
  object->SetDevName(QStringLiteral("lumaVISO: Object-device 5"));
  TLumaVISO_DuzevDevice light(5, &rec, nullptr);
  EXPECT_TRUE(scene->IsCustomSettingsMaster());
  EXPECT_TRUE(object->IsCustomSettingsMaster());
  EXPECT_FALSE(light.IsCustomSettingsMaster());
  // Two more registered, three more created: the light counts as created but does not enter the
  // registry, because it is not the record's master.
  EXPECT_EQ(reg.GetDeviceCount(), before + 2);
  EXPECT_EQ(reg.NumDevicesCreated.load(), built + 3);
  EXPECT_EQ(reg.GetDevice(-1), nullptr);
  EXPECT_EQ(reg.GetDevice(reg.GetDeviceCount()), nullptr);
  // Held by pointers so that they can go before the test ends. Each master leaves the registry as
  // it is destroyed, while the light is still alive and makes no difference.
  scene.reset();
  object.reset();
  EXPECT_EQ(reg.GetDeviceCount(), before);
}

TEST(DeviceBaseDeathTest, ADeviceWithoutASettingsRecordEndsTheProgram) {
  // The constructor runs in a child process, so ending with EXIT_FAILURE stops that child and the
  // other tests go on.
  EXPECT_EXIT(TDMXDevice(1, nullptr, nullptr, nullptr), testing::ExitedWithCode(EXIT_FAILURE), "");
}

TEST(DeviceBase, ARecordMovedToAnotherAddressLosesItsSelection) {
  TDevice_CustomSettings rec;
  rec.FAddress = 3;
  rec.FSelected = true;
  { TDMXDevice same(3, &rec, nullptr, nullptr); }
  // Address 3 is the one stored in the record, so neither building nor destroying that device
  // touched the selection. The next one is built for address 4, and the mismatch clears it.
  EXPECT_TRUE(rec.FSelected);
  TDMXDevice moved(4, &rec, nullptr, nullptr);
  EXPECT_FALSE(rec.FSelected);
  EXPECT_EQ(moved.GetAddress(), 4);
}

TEST(DeviceBase, SelectionCallsBackOnChangeOnlyAndTheRegistryFindsDerivedClasses) {
  TDevice_CustomSettings a, b;
  int calls = 0;
  TCustom_Device* reported = nullptr;
  TDMXDevice plain(1, &a, nullptr, nullptr);
  TDerivedDMXDevice derived(2, &b, nullptr, [&](TCustom_Device* d) {
    ++calls;
    reported = d;
  });
  TGlobalDevice_Manager& reg = GlobalDevice_Manager();
  // The plain device is registered and has the right type, but it is not selected, so the search
  // passes it by.
  EXPECT_EQ(reg.FindFirstSelectedDeviceOfType<TDMXDevice>(), nullptr);
  // Clears flags that construction may have raised; otherwise the check after the unchanged
  // selection would prove nothing.
  derived.Reset_NeedsDisplayStates();
  derived.SetSelected(false);  // unchanged
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(derived.GetNeedsDisplayDevState());
  derived.SetSelected(true);
  // The callback receives the device itself, and both display flags are up, so a view can redraw
  // state and settings.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(reported, &derived);
  EXPECT_TRUE(derived.GetNeedsDisplayDevState() && derived.GetNeedsDisplayDevSettings());
  EXPECT_EQ(reg.ActualSelectedDevice(), &derived);
  EXPECT_EQ(reg.FindFirstSelectedDeviceOfType<TDMXDevice>(), &derived);
  // The selected device is of another type: the search filters by type and does not just return
  // the current selection.
  EXPECT_EQ(reg.FindFirstSelectedDeviceOfType<TLumaVISO_FogDevice>(), nullptr);
  // Taking the selection away is a change like setting it, so the callback count goes to 2.
  derived.SetSelected(false);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(reg.ActualSelectedDevice(), nullptr);
}

TEST(DeviceBase, ARecordlessQueryAnswersNeutrally) {
  TDevice_CustomSettings rec;
  TDMXDevice d(1, &rec, nullptr, nullptr);
  // The section name comes from class and address and does not depend on the record's name, so
  // renaming a device cannot lose its saved section.
  EXPECT_EQ(d.GetSectionName(), QStringLiteral("DMXDevice_1"));
  rec.DevName = QStringLiteral("Desk");
  EXPECT_EQ(d.GetDevName(), QStringLiteral("Desk"));
}

// ---- persistence ----

class DevicePersistence : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so each one gets its own folder and file.
  QString Path = lvtest::NewTempDir(QStringLiteral("dev")) + QStringLiteral("/p.lvp");
  void Write(const std::function<void(TSectionItemDatei&)>& W) {
    TSectionItemDatei f;
    f.SetDateiName(Path);
    f.SetMode(pdmWriting);
    W(f);
    // Back to idle before the object goes. The tests read the file as soon as Write has returned,
    // so the writing has to be complete here.
    f.SetMode(pdmIdle);
  }
  void Read(const std::function<void(TSectionItemDatei&)>& R) {
    TSectionItemDatei f;
    f.SetDateiName(Path);
    f.SetMode(pdmReading);
    R(f);
    f.SetMode(pdmIdle);
  }
};

TEST_F(DevicePersistence, OnlyMastersWriteAndReadNameAndEnabled) {
  TDevice_CustomSettings rec;
  TDMXDevice master(12, &rec, nullptr, nullptr);
  // Named before the fog device is built on the same record, which makes that one a follower. It
  // is saved too, and the file must show no section for it.
  master.SetDevName(QStringLiteral("Stage left"));
  master.SetEnabled(true);
  TLumaVISO_FogDevice follower(12, &rec, nullptr);
  Write([&](TSectionItemDatei& f) {
    master.SaveValues(&f);
    follower.SaveValues(&f);
  });
  const QString text = vistest::DocumentText(Path);
  EXPECT_TRUE(text.contains(QStringLiteral("[DMXDevice_12]")));
  EXPECT_TRUE(text.contains(QStringLiteral("Name=Stage left")));
  EXPECT_FALSE(text.contains(QStringLiteral("LumaVISO_FogDevice_12")));

  TDevice_CustomSettings fresh;
  TDMXDevice loaded(12, &fresh, nullptr, nullptr);
  TLumaVISO_FogDevice notMaster(12, &fresh, nullptr);
  // Clears the flags so that the one checked after reading can only come from the load.
  loaded.Reset_NeedsDisplayStates();
  Read([&](TSectionItemDatei& f) {
    // The file has no section for this device, and its load must leave the shared record unnamed.
    // The check sits between the two loads because the second one fills the name.
    notMaster.LoadValues(&f);
    EXPECT_TRUE(fresh.DevName.isEmpty());
    loaded.LoadValues(&f);
  });
  EXPECT_EQ(fresh.DevName, QStringLiteral("Stage left"));
  EXPECT_TRUE(fresh.Enabled);
  EXPECT_EQ(loaded.EnabledCalls, 1);  // through the kind's own SetEnabled
  EXPECT_TRUE(loaded.GetNeedsDisplayDevSettings());
}

// ---- light and fog ----

class LightAndFog : public DeviceFixture {
 protected:
  TDevice_CustomSettings Rec;
  // One counter for each device, although both share the record. With a common counter the light's
  // update would count as the fog's, and the fog would be skipped in that frame.
  TDeviceFrameCounter LightCounter{0}, FogCounter{0};
  // Each call is a new frame: without the reset the guard would skip the update. The result tells
  // whether the light's status changed.
  bool Light(int64_t At) {
    LightDevice.Reset_Status();
    return LightDevice.Update_Device(At);
  }
  bool Fog(int64_t At) {
    FogDevice.Reset_Status();
    return FogDevice.Update_Device(At);
  }
  // Declared after the record and the counters they point to, so these are built before the
  // devices and destroyed after them.
  TLumaVISO_DuzevDevice LightDevice{10, &Rec, &LightCounter};
  TLumaVISO_FogDevice FogDevice{10, &Rec, &FogCounter};
};

struct LinkCase {
  int32_t relative, resolved;
};
class LightLink : public LightAndFog, public testing::WithParamInterface<LinkCase> {};

TEST_P(LightLink, ResolvesTheRelativeLinkFromItsOwnAddress) {
  // Address, start and length: the command runs from 0 to one second, and the update at half a
  // second falls inside it.
  Make<TDuzevSetDouble>(10, 0, Sec)->Link = GetParam().relative;
  EXPECT_TRUE(Light(Sec / 2));
  EXPECT_EQ(LightDevice.Status.S.ConnectedToObject, GetParam().relative);
  EXPECT_EQ(LightDevice.Status.S.ConnectedToObject_Nr, GetParam().resolved);
  EXPECT_EQ(LightDevice.Status.S.DuzevType, ltSpot);
  EXPECT_EQ(LightDevice.Status.S.CastsShadows, 1);
}
// From address 10, -3 leads to 7 and 0 to 10 itself. -11 would give -1 and 290 would give 300,
// both outside 0 to 299, and both become -1. -999999 is passed on unresolved and not added to the
// address.
INSTANTIATE_TEST_SUITE_P(Links, LightLink,
                         testing::Values(LinkCase{-3, 7}, LinkCase{-11, -1}, LinkCase{290, -1},
                                         LinkCase{-999999, -999999}, LinkCase{0, 10}));

TEST_F(LightAndFog, ALightColourGivesDiffuseAndSpecularAndNoAmbient) {
  Make<TDuzevColor>(10, 0, 0)->Set({1, 0.5f, 0});
  // Eight of the 27 values. Index 0 is the range, index 6 Phi, and index 7 the first shader
  // variable; the second shader variable has no value here and must stay 0.
  Make<TDuzevParameters>(10, 0, 0)->Set({50, 2, 0.5f, 0.25f, 0.125f, 30, 60, 7});
  // Alpha and the ambient colour get values the command does not carry. Alpha must survive, since
  // the colour command has three values, while the white ambient colour must be cleared.
  LightDevice.Status.S.DiffuseColor.a = 0.75f;
  LightDevice.Status.S.AmbientColor = {1, 1, 1, 1};
  EXPECT_TRUE(Light(Sec));
  const TLumaVISO_DuzevDeviceStatus& s = LightDevice.Status.S;
  EXPECT_EQ(s.DiffuseColor.r, 1.0f);
  EXPECT_EQ(s.DiffuseColor.g, 0.5f);
  EXPECT_EQ(s.DiffuseColor.b, 0.0f);
  EXPECT_EQ(s.DiffuseColor.a, 0.75f);
  // Compares all bytes, so the preset alpha of 0.75 has to reach the specular colour too.
  EXPECT_EQ(std::memcmp(&s.SpecularColor, &s.DiffuseColor, sizeof s.DiffuseColor), 0);
  EXPECT_EQ(s.AmbientColor.r + s.AmbientColor.g + s.AmbientColor.b + s.AmbientColor.a, 0.0f);
  EXPECT_EQ(s.Range, 50);
  EXPECT_EQ(s.Phi, 60);
  EXPECT_EQ(s.ShaderlightVar[0], 7);
  EXPECT_EQ(s.ShaderlightVar[1], 0);
  // No set command, none before: the defaults stand.
  EXPECT_EQ(s.DuzevType, ltDirectional);
}

TEST_F(LightAndFog, TheSameSetCommandTwiceChangesNothingUnlessForced) {
  // Ten seconds long, so the updates at one to five seconds all meet the same command.
  Make<TDuzevSetDouble>(10, 0, 10 * Sec);
  EXPECT_TRUE(Light(Sec));
  EXPECT_FALSE(Light(2 * Sec));
  // Setting the enabled state forces the next update to apply the command again. The force is used
  // up by that one update, as the check after it shows.
  LightDevice.SetEnabled(true);
  EXPECT_TRUE(Light(3 * Sec));
  EXPECT_FALSE(Light(4 * Sec));
  // A second call in one frame is skipped.
  LightDevice.Status.S.StatusChanged_DuzevDevice = false;
  Make<TDuzevPosition>(10, 0, 0)->Set({1, 2, 3});
  LightDevice.Reset_Status();
  EXPECT_TRUE(LightDevice.Update_Device(5 * Sec));
  // Wipes the position between two updates of one frame. If the second ran, the fade command would
  // write x = 1 again; it stays 0 because the guard stops it.
  LightDevice.Status.S.Position = {};
  LightDevice.Update_Device(5 * Sec);
  EXPECT_EQ(LightDevice.Status.S.Position.x, 0);
}

TEST_F(LightAndFog, ADisabledLightFollowsItsCommandsAndADisabledFogKeepsItsStatus) {
  Make<TDuzevPosition>(10, 0, 0)->Set({1, 2, 3});
  Make<TFogSetDouble>(10, 0, 10 * Sec);
  Make<TFogParameters>(10, 0, 0)->Set({0.5f, 2, 20});
  // The record starts disabled, and that means different things: the light still takes its
  // position, while the fog answers "unchanged" and keeps its default type and its end distance of
  // 10.
  ASSERT_FALSE(Rec.Enabled);
  Light(Sec);
  EXPECT_EQ(LightDevice.Status.S.Position.z, 3);
  EXPECT_FALSE(Fog(Sec));
  EXPECT_EQ(FogDevice.Status.S.FogType, ftNone);
  EXPECT_EQ(FogDevice.Status.S.EndPos, 10);
  FogDevice.SetEnabled(true);
  EXPECT_TRUE(Fog(Sec));
  EXPECT_EQ(FogDevice.Status.S.FogType, ftLINEAR);
  EXPECT_TRUE(FogDevice.Status.S.RangeFog);
  EXPECT_EQ(FogDevice.Status.S.Density, 0.5f);
  EXPECT_EQ(FogDevice.Status.S.EndPos, 20);
  // Throws away what the commands set, although the device is enabled and the commands are still
  // in the store; the next update would read them again.
  FogDevice.Reset_Actuals(false);
  EXPECT_EQ(FogDevice.Status.S.FogType, ftNone);
}

TEST_F(LightAndFog, WithoutFogCommandsTheFogIsOffWithItsDefaults) {
  Rec.Enabled = true;
  // With no set command there is nothing new to apply, so without the force this update would
  // report no change. The flag lasts for one update, and the second frame returns false.
  FogDevice.NeedsUpdate_Device = true;
  EXPECT_TRUE(Fog(Sec));  // the forced set step
  const TLumaVISO_FogDeviceStatus& s = FogDevice.Status.S;
  EXPECT_EQ(s.FogType, ftNone);
  EXPECT_FALSE(s.RangeFog);
  EXPECT_EQ(s.Density, 1);
  EXPECT_EQ(s.StartPos, 1);
  EXPECT_EQ(s.EndPos, 10);
  EXPECT_FALSE(Fog(2 * Sec));
}

// A device keeps its lists between frames: a list made, emptied or freed since, or another
// project, shows at the next frame, and a freed list is never read (the sanitizer build sees it).
TEST_F(LightAndFog, ALightFollowsListsMadeEmptiedOrFreedAfterItsFirstUpdate) {
  const TLumaVISO_DuzevDeviceStatus& def = Default_DuzevDeviceStatus;
  // A reference to the device's status and not a copy, so the checks below see what the latest
  // update wrote.
  const TLumaVISO_DuzevDeviceStatus& s = LightDevice.Status.S;
  Make<TDuzevPosition>(10, 0, 0)->Set({1, 2, 3});
  Light(Sec);
  ASSERT_EQ(s.Position.z, 3);
  // The colour is still the default because its list does not exist yet. That makes the next step
  // a check of whether a list missing at the first update is found later.
  ASSERT_EQ(s.DiffuseColor.b, def.DiffuseColor.b);

  Make<TDuzevColor>(10, 0, 0)->Set({0.25f, 0.5f, 0.75f});
  EXPECT_TRUE(Light(2 * Sec)) << "a list made after the first update";
  EXPECT_EQ(s.DiffuseColor.b, 0.75f);

  {
    // Editing needs the store's access, taken for this block only and given back before the next
    // update reads the store.
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    ListOf(TDuzevColor::StaticClass(), 10)->GetCommand(0)->DeleteCommand();
  }
  Light(3 * Sec);
  // The list is still there but empty, so the colour returns to its default and does not keep the
  // last value. The position has its own list and is not affected.
  EXPECT_EQ(s.DiffuseColor.b, def.DiffuseColor.b) << "its last command deleted";
  EXPECT_EQ(s.Position.z, 3);

  // Lists freed: the emptied one stays gone, the store rebuilds the other from its command.
  auto freeList = [&](TCustomCommandClass Class) {
    // An ASSERT in this lambda leaves only the lambda and not the test, so the test checks the
    // effect itself afterwards.
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    delete ListOf(Class, 10);
  };
  freeList(TDuzevColor::StaticClass());
  ASSERT_EQ(ListOf(TDuzevColor::StaticClass(), 10), nullptr);
  Light(4 * Sec);
  EXPECT_EQ(s.DiffuseColor.b, def.DiffuseColor.b);
  EXPECT_EQ(s.Position.z, 3);
  freeList(TDuzevPosition::StaticClass());
  // The new command starts at two seconds and brings the freed list back. At five seconds it is
  // the one in force, so z goes from 3 to 9.
  Make<TDuzevPosition>(10, 2 * Sec, 0)->Set({7, 8, 9});
  Light(5 * Sec);
  EXPECT_EQ(s.Position.z, 9) << "the rebuilt list";

  // Another project, its store perhaps where the freed one was.
  Store.reset();
  // The old store is gone before this one is made, so the new one can land at the same address. A
  // device that told projects apart by the pointer alone would go on using lists of the freed
  // store.
  Store = std::make_unique<TCommandListmanager>(nullptr, Owner());
  // Between the reset and this line the pointer still names the freed store, so no update may run
  // there.
  CurrentStore() = Store.get();
  Make<TDuzevPosition>(10, 0, 0)->Set({4, 5, 6});
  Light(6 * Sec);
  EXPECT_EQ(s.Position.z, 6) << "the next project's commands";
}

TEST_F(LightAndFog, WithoutAProjectNothingChanges) {
  // Takes away the access and not the store: the command below exists, but the light cannot see it
  // and keeps its position of 0.
  SetVisualDevicesCommandStore(nullptr);
  Make<TDuzevPosition>(10, 0, 0)->Set({1, 2, 3});
  EXPECT_FALSE(Light(Sec));
  EXPECT_EQ(LightDevice.Status.S.Position.z, 0);
}

}  // namespace

// ---- mask coordinates ----

namespace {

class MaskCoords : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    vistest::Now() = 0;
    // The interaction code reads the test's clock, set back to 0 for each test. TearDown takes it
    // out again so that later tests do not run on stopped time.
    SetInteractivityClock(&vistest::FakeClock);
    Rec.Enabled = true;
    // All ten levels start with the default of level 0, so a change seen later comes from a
    // command and not from unset memory.
    for (TLumaVISO_MaskConfiguration& m : Masks) m = Default_ObjectDeviceStatus.FadeParametersStatus.MaskConfig[0];
    // The device writes its mask values into this array, which belongs to the test and is declared
    // ahead of the device so that it outlives it.
    Mask.SetObjectMaskConfigs(Masks);
  }
  void TearDown() override {
    SetInteractivityClock(nullptr);
    DeviceFixture::TearDown();
  }
  bool Frame(int64_t At) {
    Mask.Reset_Status();
    return Mask.Update_Device(At);
  }
  TDevice_CustomSettings Rec;
  TDeviceFrameCounter Counter{0};
  TLumaVISO_MaskConfiguration Masks[10];
  TLumaVISO_MaskCoordsDevice Mask{4, &Rec, &Counter};
};

// The 120 values are ten levels of twelve, so level n begins at 12 * n and index 36 is the first
// of level 3. Within a level the offsets 2 and 3 are the scaling.
TEST_F(MaskCoords, OnlyTheFirstThreeMaskConfigurationsMarkAChange) {
  // Fault: the upper levels made every object re-prepare its masks, or were not faded at all.
  TObjectMasks* upper = Make<TObjectMasks>(4, 0, 0);
  // Levels 0..2 at their defaults (scaling 1, the rest 0), the others at 0.5.
  for (int32_t i = 0; i < 120; ++i) upper->SetValue(i, i >= 36 ? 0.5f : (i % 12 == 2 || i % 12 == 3) ? 1.0f : 0.0f);
  // Levels 3 to 9 do change, from their defaults to 0.5, and are written; yet the frame reports no
  // change because levels 0 to 2 kept their values.
  EXPECT_FALSE(Frame(Sec));
  EXPECT_EQ(Masks[3].Position.x, 0.5f);
  EXPECT_EQ(Masks[9].BorderColor.w, 0.5f);
  Make<TObjectMasks>(4, 2 * Sec, 0)->SetValue(12, 0.25f);  // level 1's position
  EXPECT_TRUE(Frame(3 * Sec));
  EXPECT_EQ(Masks[1].Position.x, 0.25f);
}

TEST_F(MaskCoords, AnActiveInteractionMovesThePositionAndMarksTheChange) {
  Make<TMaskPosition>(4, 0, 0)->Set({0.5f, 0.5f});
  EXPECT_TRUE(Frame(Sec));
  // The first frame moved the position from its default to 0.5; the second finds the same values,
  // which gives a clean start for the interaction.
  EXPECT_FALSE(Frame(2 * Sec));  // the same command again
  TQMT_InteractivityValueClass& ia = Mask.InteractivityValue_Position();
  // Each value has a pair of entries: 4 and 5 for the first, 6 and 7 for the second.
  for (int32_t i = 0; i < ia.NumValues(); ++i) {
    ia.AValue0()[4 + 2 * i] = 1;  // limits off
    ia.AValue0()[5 + 2 * i] = 0;
  }
  vistest::Now() = 1000;
  // Adds 0.25 to the commanded x, so 0.5 becomes 0.75, while y stays as commanded. The frame
  // reports a change although no command has changed.
  ia.UpdateInput(vistest::Request(1000, 0.25f, ivctAdd, 0, 0, -1, 0, ia.NumValues()));
  EXPECT_TRUE(Frame(3 * Sec));
  EXPECT_FLOAT_EQ(Mask.Status.Pos.x, 0.75f);
  EXPECT_FLOAT_EQ(Mask.Status.Pos.y, 0.5f);
}

}  // namespace

// ---- modifier ----

namespace {

class Modifier : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    // The transport stands behind a global pointer that does not own it. It has to be there before
    // the device is reset, and TearDown clears the pointer before the object goes.
    Transport = std::make_unique<TGlobalMediaManager>(true, false);
    GlobalMediaManager = Transport.get();
    Rec.Enabled = true;
    Device.Reset_Actuals(false);
  }
  void TearDown() override {
    GlobalMediaManager = nullptr;
    Transport.reset();
    DeviceFixture::TearDown();
  }
  bool Frame(int64_t At) {
    Device.Reset_Status();
    return Device.Update_Device(At);
  }
  // Any non-null picture: the device only passes it on.
  TQMT_Bitmap* Picture() { return reinterpret_cast<TQMT_Bitmap*>(&PictureStandIn); }
  // Only its address is used, as a value that is not null. It is no bitmap, so nothing in these
  // tests may look inside it.
  int PictureStandIn = 0;
  std::unique_ptr<TGlobalMediaManager> Transport;
  TDevice_CustomSettings Rec;
  TDeviceFrameCounter Counter{0};
  std::atomic<bool> Changed{false};
  TLumaVISO_ModifierDevice Device{nullptr, 6, &Rec, &Counter, &Changed};
};

// The load command runs from 10 to 20 seconds and counts five more: at exactly 25 seconds the
// picture is still there, one position unit later it is gone. The command itself is not moved or
// deleted.
TEST_F(Modifier, ALoadCommandCountsUntilFiveSecondsAfterItsEnd) {
  Make<TModifierLoadDouble>(6, 10 * Sec, 10 * Sec)->Picture = Picture();
  Make<TModifierFactor>(6, 0, 0)->SetValue(0, 0.5f);
  struct {
    int64_t at;
    bool picture;
  } const steps[] = {{9 * Sec, false}, {10 * Sec, true}, {24 * Sec, true}, {25 * Sec, true}, {25 * Sec + 1, false}};
  for (const auto& k : steps) {
    SCOPED_TRACE(k.at);
    Frame(k.at);
    EXPECT_EQ(Device.ActualModifierImage() != nullptr, k.picture);
    // The factor command stands at 0.5 from the beginning, but without a picture the device
    // reports 0, so the effect cannot outlive its image.
    EXPECT_EQ(Device.Status.S.EffectFactor, k.picture ? 0.5f : 0.0f);
    EXPECT_EQ(Device.Status.S.Target, k.picture ? mitTex1UV : mitPosZ);
    EXPECT_EQ(Device.Status.S.ImageAddressing[0], k.picture ? iaMirror : iaWrap);
    // Stays at iaWrap even with a picture, although the double answers iaClamp for index 2: only
    // the answer for index 0 is seen to arrive.
    EXPECT_EQ(Device.Status.S.ImageAddressing[2], iaWrap);
  }
}

TEST_F(Modifier, AZeroEffectFactorStopsTheOtherFades) {
  Make<TModifierLoadDouble>(6, 0, 100 * Sec)->Picture = Picture();
  Make<TModifierFactor>(6, 0, 0)->SetValue(0, 1);
  // From ten seconds on the factor is 0. The position command at the same time would move x to
  // 0.75, but with no effect to show the device does not take it.
  Make<TModifierFactor>(6, 10 * Sec, 0)->SetValue(0, 0);
  Make<TModifierPosition>(6, 0, 0)->Set({0.25f, 0.5f});
  Make<TModifierPosition>(6, 10 * Sec, 0)->Set({0.75f, 1});
  Make<TModifierOffset>(6, 0, 0)->SetValue(0, 3);
  EXPECT_TRUE(Frame(Sec));
  EXPECT_EQ(Device.Status.S.Pos.x, 0.25f);
  EXPECT_EQ(Device.Status.S.EffectOffset, 3);
  Frame(11 * Sec);
  EXPECT_EQ(Device.Status.S.EffectFactor, 0);
  EXPECT_EQ(Device.Status.S.Pos.x, 0.25f);  // kept
}

// Fault: an address that left the show (its commands gone, or its project closed) was never
// updated again, and its modifier image kept the picture it had entered, after the picture's
// owner may have freed it. The renderer has no device; the test takes the loader's steps.
class ModifierLeaving : public Modifier, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    Modifier::SetUp();
    // Tells the image code that the renderer is ready although it has no graphics device, so that
    // LoadObject can go through its steps. TearDown clears the flag again before the renderer is
    // destroyed.
    R.FRenderer_Initialized = true;
    R.FNeedsTo_Initialize = false;
    QImage im(8, 8, QImage::Format_ARGB32);
    im.fill(0xFF336699);
    const QString f = lvtest::NewTempDir(QStringLiteral("modifier")) + QStringLiteral("/m.png");
    ASSERT_TRUE(im.save(f));
    TQMT_BitmapProperties p;
    p.RGBFileName = f;
    Bitmap.AssignImage(p);
    ASSERT_TRUE(Bitmap.Ready());
  }
  void TearDown() override {
    // The device goes first, while the renderer and the bitmap its image may still use are alive.
    // After that the bitmap's two buffer files are removed from disk.
    Leaving.reset();
    R.FRenderer_Initialized = false;
    QFile::remove(Bitmap.TempBufferFileName());
    QFile::remove(Bitmap.TempBufferFileNameThumbnail());
    Modifier::TearDown();
  }
  TQMT_D3D_Renderer R{nullptr};
  TQMT_Bitmap Bitmap;
  // A second device on address 6 with the same record and counter, this one with a renderer and so
  // with a modifier image. The base's device has none and is not updated in this test.
  std::unique_ptr<TLumaVISO_ModifierDevice> Leaving =
      std::make_unique<TLumaVISO_ModifierDevice>(&R, 6, &Rec, &Counter, &Changed);
};

TEST_P(ModifierLeaving, ItsModifierImageLetsThePictureGoOnlyOnceTheAddressLeft) {
  const bool projectClosed = GetParam();
  TModifierLoadDouble* load = Make<TModifierLoadDouble>(6, 0, 100 * Sec);
  load->Picture = &Bitmap;
  Make<TModifierFactor>(6, 0, 0)->SetValue(0, 1);
  // The counter is shared between the two devices, so it is reset to make sure this update is not
  // skipped.
  Leaving->Reset_Status();
  Leaving->Update_Device(Sec);
  TQMT_D3D_ImageServer_ModifierImage* image = Leaving->GetScreenModifierImage();
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(image->LoadObject());
  // The image has entered the bitmap, and the count of 1 says that its owner must not free it yet.
  ASSERT_EQ(Bitmap.ThreadsInside(), 1);
  // Still in the show: a reset keeps the picture for the next update.
  Leaving->Reset_Actuals(false);
  // A reset alone is no sign of leaving: the load command is still in the store, so the picture
  // stays planned.
  EXPECT_EQ(image->FNext_ModifierImage, &Bitmap);
  if (projectClosed) {
    SetVisualDevicesCommandStore(nullptr);
  } else {
    TCommandList* loads = DeviceCommandList(TheStore(), devclass::ModifierLoadObject, 6);
    ASSERT_NE(loads, nullptr);
    // Takes the only load command of this address away. The device is not updated afterwards, so
    // the next reset has to notice by itself that nothing is left.
    loads->Remove(load);
  }
  Leaving->Reset_Actuals(false);
  // The reset only plans the release by clearing the next picture and asking for a load. The
  // bitmap is left in LoadObject, and the count is back at 0 only after that call.
  EXPECT_EQ(image->FNext_ModifierImage, nullptr);
  EXPECT_TRUE(image->NeedsToLoadObject());
  image->LoadObject();  // what the loader does next
  EXPECT_EQ(Bitmap.ThreadsInside(), 0);
  EXPECT_EQ(image->Assigned_ModifierImage, nullptr);
}
INSTANTIATE_TEST_SUITE_P(Ways, ModifierLeaving, testing::Values(false, true), [](const auto& Info) {
  return Info.param ? std::string("ProjectClosed") : std::string("CommandsGone");
});

TEST_F(Modifier, DisablingAModifierForcesAnUpdateThatDropsItsPicture) {
  Make<TModifierLoadDouble>(6, 0, 100 * Sec)->Picture = Picture();
  Make<TModifierFactor>(6, 0, 0)->SetValue(0, 1);
  Frame(Sec);
  ASSERT_NE(Device.ActualModifierImage(), nullptr);
  // Disabling also asks for one forced update. Without it the disabled device would do nothing in
  // the next frame and keep both the picture and its factor.
  Device.SetEnabled(false);
  EXPECT_TRUE(Frame(2 * Sec));
  EXPECT_EQ(Device.ActualModifierImage(), nullptr);
  EXPECT_EQ(Device.Status.S.EffectFactor, 0);
}

}  // namespace

// ---- global device ----

namespace {

class GlobalDevice : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    Device.SetEnabled(true);
  }
  TDevice_CustomSettings Rec;
  TQMT_CaptureInputCommandsManager Captures;
  // Takes neither an address nor a counter: its section ends in 0, its commands are made on
  // address 0, and the tests update it repeatedly without a reset in between.
  TLumaVISO_GlobalDevice Device{&Rec, &Captures};
};

TEST_F(GlobalDevice, FollowsTheBackgroundAndReturnsToBlackWhenDisabled) {
  EXPECT_EQ(Device.GetSectionName(), QStringLiteral("LumaVISO_GlobalDevice_0"));
  EXPECT_TRUE(Device.IsCustomSettingsMaster());
  // No background command exists yet, so the status shows the values the device falls back to.
  Device.Update_Device(Sec);
  EXPECT_EQ(Device.Status.S.Background_Color.a, 0);
  EXPECT_EQ(Device.Status.S.DrawBackBufferTextureToBackBuffer_BlurFactor, 0);
  Make<TBackgroundColor>(0, 0, 0)->Set({0.25f, 0.5f, 1});
  Make<TBackgroundAlpha>(0, 0, 0)->SetValue(0, 0.75f);
  Device.Update_Device(Sec);
  EXPECT_EQ(Device.Status.S.Background_Color.g, 0.5f);
  EXPECT_EQ(Device.Status.S.Background_Color.a, 0.75f);
  // The colour has just changed, yet the flag reads false after the update, so it cannot be used
  // to detect a new background.
  EXPECT_FALSE(Device.Status.S.StatusChanged_GlobalDevice);
  Device.SetEnabled(false);
  // Both commands still hold at two seconds, but a disabled device goes back to black with alpha 0
  // and does not freeze the last colour.
  Device.Update_Device(2 * Sec);
  EXPECT_EQ(Device.Status.S.Background_Color.g, 0);
  EXPECT_EQ(Device.Status.S.Background_Color.a, 0);
  EXPECT_EQ(Device.Status.S.VideoDeviceToShow, kNoDeviceConnection);
}

TEST_F(GlobalDevice, ASecondCaptureCommandSwitchesTheCurrentListExactlyOnce) {
  TQMT_CaptureInputCommandList* first = Captures.CommandList_Create();
  TQMT_CaptureInputCommandList* second = Captures.CommandList_Create();
  Make<TCaptureCommandsDouble>(0, 0, 10 * Sec)->List = first;
  // Starts at the very position where the first ends. At exactly ten seconds the second list is
  // already current, so the start belongs to a command.
  Make<TCaptureCommandsDouble>(0, 10 * Sec, 10 * Sec)->List = second;
  Device.Update_Device(Sec);
  EXPECT_EQ(Captures.CurrentCommandList(), first);
  Device.Update_Device(10 * Sec);
  ASSERT_EQ(Captures.CurrentCommandList(), second);
  // Kept to show that later frames do not set the same list again. The capture tests refuse client
  // reports that name another ID, so an ID that moved within one command could cut running reports
  // off.
  const int32_t activation = second->CurrentID();
  Device.Update_Device(15 * Sec);
  EXPECT_EQ(Captures.CurrentCommandList(), second);
  EXPECT_EQ(second->CurrentID(), activation);
  // As in the capture tests, the manager lets go of the current list before the lists are deleted.
  Captures.SetCurrentCommandList(nullptr);
  Captures.CommandList_Delete(first);
  Captures.CommandList_Delete(second);
}

}  // namespace

// ---- scene ----

namespace {

// Stands in for the owner the scene reports to and counts what arrives. FreeCameras is a balance,
// one up for entering free mode and one down for leaving it; Active is the scene the owner names
// as the active one.
struct TSceneOwner final : ISceneDeviceOwner {
  TLumaVISO_SceneDevice* Active = nullptr;
  int FreeCameras = 0, Tags = 0;
  bool ObjectPending = false;
  TLumaVISO_SceneDevice* ActiveSceneDevice() override { return Active; }
  void Invalidate_EditorTracks() override {}
  void CamerasInFreeModeAddOrRemove(bool Add) override { FreeCameras += Add ? 1 : -1; }
  void IncCameraModeChangedTag() override { ++Tags; }
  bool ObjectNeedsUpdate_CompleteStatus(int32_t) override { return ObjectPending; }
};

class SceneDevice : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    Rec.Enabled = true;
    // The scene is the active one unless a test says otherwise; free mode depends on that.
    Owner.Active = &Scene;
    Make<TScenePosition>(5, 0, 0)->Set({1, 2, -3});
    // The quarter turn about y is what later shows whether movement follows the camera or the
    // world axes.
    Make<TSceneRotation>(5, 0, 0)->Set({0, 90, 0});
    Make<TSceneParameters>(5, 0, 0)->Set({40, 0.5f, 50});
  }
  // Initial is the status drawn last. A test passes it in the frame after free mode was switched
  // on, so that the camera can start from there.
  bool Frame(int64_t At, const TLumaVISO_SceneDeviceStatus* Initial = nullptr) {
    Scene.Reset_Status();
    return Scene.Update_Device(At, Initial);
  }
  TDevice_CustomSettings Rec;
  TDeviceFrameCounter Counter{0};
  TSceneOwner Owner;
  TLumaVISO_SceneDevice Scene{5, &Rec, &Counter, &Owner, nullptr};
};

TEST_F(SceneDevice, StartsFromTheDefaultCameraAndFollowsItsCommands) {
  EXPECT_TRUE(Scene.IsCustomSettingsMaster());
  EXPECT_EQ(Scene.GetSectionName(), QStringLiteral("LumaVISO_SceneDevice_5"));
  EXPECT_FLOAT_EQ(Scene.Status.Camera.Camera.Pos.z, -2.0053904f);
  EXPECT_EQ(Scene.Status.FadeParametersStatus.ViewingAngle, 28);
  EXPECT_FLOAT_EQ(Scene.Status.FadeParametersStatus.NearPlane, 0.1f);
  EXPECT_EQ(Scene.Status.FadeParametersStatus.FarPlane, 100);
  // True before the first frame although commands already exist, because commands reach the status
  // only in an update.
  EXPECT_TRUE(Scene.CameraHasInitialStatus());
  EXPECT_TRUE(Frame(Sec));
  EXPECT_EQ(Scene.Status.Camera.Camera.Pos.z, -3);
  EXPECT_EQ(Scene.Status.FadeParametersStatus.ViewingAngle, 40);
  EXPECT_FALSE(Scene.CameraHasInitialStatus());
}

TEST_F(SceneDevice, TakingOverFreeModeKeepsTheCommandedCameraAndTurnsMovementByIt) {
  // Fault: the camera jumped when the operator took over, or flew along the world axes.
  Frame(Sec);
  // A copy, because the next update writes into the scene's own status.
  const TLumaVISO_SceneDeviceStatus drawn = Scene.Status;
  Scene.SetFreeCameraMode(true);
  EXPECT_EQ(Owner.FreeCameras, 1);
  EXPECT_EQ(Owner.Tags, 1);
  Frame(2 * Sec, &drawn);
  // Compares bytes and not rounded values: taking over must not shift the camera even by a
  // rounding step.
  EXPECT_EQ(std::memcmp(&Scene.Status.Camera.Camera, &drawn.Camera.Camera, sizeof drawn.Camera.Camera), 0);
  // Commands no longer move it.
  Make<TScenePosition>(5, 3 * Sec, 0)->Set({9, 9, 9});
  Frame(4 * Sec);
  EXPECT_EQ(Scene.Status.Camera.Camera.Pos.x, 1);
  // Forward (z) with the camera turned 90 degrees about y moves along x.
  const float forward[3] = {0, 0, 1}, none[3] = {0, 0, 0};
  // One unit forward moves x by 1, in either direction, and leaves z at -3. The tolerance is
  // needed because the cosine of 90 degrees is not exactly 0 in floating point.
  EXPECT_TRUE(Scene.ApplyFreeCameraInput(forward, none));
  EXPECT_NEAR(std::fabs(Scene.Status.Camera.Camera.Pos.x - 1), 1, 1e-5);
  EXPECT_NEAR(Scene.Status.Camera.Camera.Pos.z, -3, 1e-5);
  // No input means no movement, and the call says so, which lets a caller skip the redraw.
  EXPECT_FALSE(Scene.ApplyFreeCameraInput(none, none));
}

TEST_F(SceneDevice, ResetInFreeModeKeepsTheCameraAndRestoresTheViewParameters) {
  Frame(Sec);
  Scene.SetFreeCameraMode(true);
  // The two halves of the status part ways: the operator's camera stays at z = -3, while angle and
  // planes go from 40, 0.5 and 50 back to 28, 0.1 and 100.
  Scene.Reset_Actuals(false);
  EXPECT_EQ(Scene.Status.Camera.Camera.Pos.z, -3);
  EXPECT_EQ(Scene.Status.FadeParametersStatus.ViewingAngle, 28);
  EXPECT_FLOAT_EQ(Scene.Status.FadeParametersStatus.NearPlane, 0.1f);
  EXPECT_EQ(Scene.Status.FadeParametersStatus.FarPlane, 100);
  // The camera needs this separate call; with it the whole status is the initial one again.
  Scene.CameraToInitialPosition();
  EXPECT_TRUE(Scene.CameraHasInitialStatus());
}

TEST_F(SceneDevice, AnInactiveFreeCameraAndADisabledSceneKeepTheirCamera) {
  Frame(Sec);
  // No scene is active now. The free camera must still ignore the command at two seconds, or the
  // view would have jumped by the time the scene is active again.
  Owner.Active = nullptr;
  Scene.SetFreeCameraMode(true);
  Make<TScenePosition>(5, 2 * Sec, 0)->Set({7, 7, 7});
  Frame(3 * Sec);
  EXPECT_EQ(Scene.Status.Camera.Camera.Pos.x, 1);
  Scene.SetFreeCameraMode(false);
  // Free mode is off, so the command at (7, 7, 7) would apply to an enabled scene; a disabled one
  // returns false and keeps x = 1.
  Rec.Enabled = false;
  EXPECT_FALSE(Frame(4 * Sec));
  EXPECT_EQ(Scene.Status.Camera.Camera.Pos.x, 1);
  Scene.NeedsUpdate_Device = true;  // a forced update of a disabled scene: the defaults
  Frame(5 * Sec);
  EXPECT_TRUE(Scene.CameraHasInitialStatus());
}

}  // namespace

// ---- the transport's forced update ----

namespace {

TEST_F(LightAndFog, TheForcedUpdateReachesADisabledFogThroughItsTransportFace) {
  Make<TFogSetDouble>(10, 0, 10 * Sec);
  // The transport knows devices only through this wrapper. Each step on it must reach the fog
  // itself, which is why the results are read from the device.
  TGMMDeviceLink<TLumaVISO_FogDevice> face(FogDevice);
  face.Reset_StatusCalledForThisFrame();
  face.Update_Device(Sec);
  EXPECT_EQ(FogDevice.Status.S.FogType, ftNone);  // disabled, not forced
  // Needed before the second update as well, since the first one has used up this frame's turn.
  face.Reset_StatusCalledForThisFrame();
  face.SetNeedsUpdate_Device(true);
  face.Update_Device(Sec);
  EXPECT_EQ(FogDevice.Status.S.FogType, ftLINEAR);
  // The update clears the force itself, so a disabled fog follows its commands for that one update
  // and then rests again.
  EXPECT_FALSE(FogDevice.NeedsUpdate_Device);
}

}  // namespace
