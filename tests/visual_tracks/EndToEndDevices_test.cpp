// A project's visual commands on the real object device: address 3 holds a load-object command
// with colour, position, set-parameters, light and mask commands; the device shows exact values.

#include "OneAddressDevices.h"
#include "VisualTracksTestSupport.h"

#include "visual/Custom_Device.h"
#include "visual/LumaVISO_MaskCoordsDevice.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "visual_tracks/LumaVISO_LightFogModeCommands.h"
#include "visual_tracks/LumaVISO_ObjectSetParametersCommand.h"
#include "visual_tracks/LumaVISO_ObjectValueCommands.h"
#include "project/CommandList_Manager_StoreAccess.h"

using namespace vttest;

namespace {

// Places commands in a store, lets one address's object and mask devices work out their status at
// chosen positions, and compares it with exact numbers. The devices reach the store through
// TheStore, a free function that reads this pointer, so SetUp sets it once the store exists and
// TearDown unhooks it before the store goes. Value and Make fill the store, then Frame updates the
// devices under a store access and hands back the resulting status.
TCommandListmanager* gStore = nullptr;
TCommandListmanager* TheStore() { return gStore; }

class EndToEndDevices : public VisualStore {
 protected:
  void SetUp() override {
    VisualStore::SetUp();
    // The real classes in their slots (the suite puts kind doubles into some of them).
    InstallVisualTracksHooks();
    gStore = Store.get();
    SetVisualDevicesCommandStore(&TheStore);
  }
  void TearDown() override {
    SetVisualDevicesCommandStore(nullptr);
    gStore = nullptr;
    // Puts the kind doubles back, since SetUp replaced them with the real classes and other tests
    // of the suite expect them.
    InstallKindStandIns();
    VisualStore::TearDown();
  }
  // Finds the class by its ID among the object value classes. The cast to T is unchecked, so T
  // must fit the class that ID names.
  template <class T = TCustomSubTrackFadeValuesCommand>
  T* Value(int32_t ID, int32_t Address, int64_t Start, int64_t Dauer, std::initializer_list<float> V) {
    TCustomCommandClass cls = nullptr;
    for (TCustomCommandClass c : LumaVISOObjectValueClasses())
      if (c->CommandClass_GUID() == ID) cls = c;
    EXPECT_NE(cls, nullptr) << ID;
    T* c = nullptr;
    Edit([&] {
      c = static_cast<T*>(cls->Create(Store.get()));
      c->SetAddress(Address);
      c->SetStartZeit(Start);
      c->SetDauer(Dauer);
      c->SetInterpolation(0);
      int32_t i = 0;
      // Values fill the indexes from 0 up; an empty list leaves the command as it was created, as
      // for the masks command below.
      for (float v : V) c->SetValue(i++, v);
    });
    return c;
  }
  // One frame of the address at Position.
  const TLumaVISO_ObjectDeviceStatus& Frame(TOneAddress& D, int64_t Position) {
    // Asks for a complete update, so the result doesn't depend on which position was shown before.
    D.Object.NeedsUpdate_CompleteStatus = true;
    {
      TStoreAccess read(Store.get(), false);
      EXPECT_TRUE(read.Held());
      D.Object.Update_Object(Position);
      D.MasksPrepared = 0;
      D.Masks.NeedsUpdate_Device = true;
      D.Masks.Update_Device(Position);
    }
    // Runs after the block above has ended and given up the store access.
    D.Object.Reset_Status(false);
    // The reference points into the device, so the next Frame on the same device overwrites it.
    // Check one result before asking for another.
    return D.Object.Status.S;
  }
};

TEST_F(EndToEndDevices, TheObjectDeviceHoldsTheExactValuesOfItsCommands) {
  Object(3, 0, 20 * Sec);
  Value(devclass::ObjectFadeColorRGB, 3, 2 * Sec, 0, {0.2f, 0.4f, 0.6f});
  Value(devclass::ObjectFadeColorRGB, 3, 4 * Sec, 2 * Sec, {0.6f, 0.8f, 1.0f});
  Value(devclass::ObjectFadePosition, 3, 2 * Sec, 0, {1.5f, -2.0f, 0.25f});
  auto* masks = Value(devclass::ObjectFadeMasks, 3, 2 * Sec, 0, {});
  // Index 16 lands in MaskConfig[1].Rotation; the scaling of that mask isn't set and must still
  // read 1.
  Edit([&] { masks->SetValue(12 + 4, 30.0f); });  // mask 1 rotation
  auto* sp = Make<TLumaVISOObjectSetParametersCommand>(3, Sec, 0);
  sp->FSetParametersStatus.DrawOrder = 6;
  sp->FSetParametersStatus.UsedLights.LightsCount = 1;
  // The light is given relative to the object's address: 3 + 1 = 4, where the light command below
  // is placed.
  sp->FSetParametersStatus.UsedLights.Lights[0].Relative = 1;
  auto* light = Make<TLumaVISODuzevSetParametersCommand>(4, Sec, 0);
  light->FConnectedToObject = -1;

  TOneAddress devices(3);
  const TLumaVISO_ObjectDeviceStatus& before = Frame(devices, Sec / 2);
  const TLumaVISO_ObjectDeviceStatus& d = Default_ObjectDeviceStatus;
  EXPECT_EQ(before.ObjectColor.r, d.ObjectColor.r) << "before the first colour command: the defaults";
  EXPECT_EQ(before.ObjectColor.g, d.ObjectColor.g);
  EXPECT_EQ(before.ObjectColor.b, d.ObjectColor.b);

  const TLumaVISO_ObjectDeviceStatus& mid = Frame(devices, 5 * Sec);
  // The fade runs from 4 to 6 s, so 5 s is halfway: red goes from 0.2 to 0.6 and gives 0.4. The
  // tolerance covers float rounding.
  EXPECT_NEAR(mid.ObjectColor.r, 0.4f, 1e-6f) << "the exact midpoint of the linear fade";
  EXPECT_NEAR(mid.ObjectColor.g, 0.6f, 1e-6f);
  EXPECT_NEAR(mid.ObjectColor.b, 0.8f, 1e-6f);
  // The command starts at 1 s with no duration, and its settings still hold at 5 s.
  EXPECT_EQ(mid.SetParametersStatus.DrawOrder, 6);
  EXPECT_EQ(mid.SetParametersStatus.UsedLights.LightsCount, 1);
  EXPECT_EQ(mid.SetParametersStatus.UsedLights.Lights[0].Nr, 4) << "the light at 3 + 1";
  EXPECT_EQ(mid.Pos.x, 1.5f);
  EXPECT_EQ(mid.Pos.y, -2.0f);
  EXPECT_EQ(mid.Pos.z, 0.25f);
  EXPECT_EQ(mid.FadeParametersStatus.MaskConfig[1].Rotation, 30.0f);
  EXPECT_EQ(mid.FadeParametersStatus.MaskConfig[1].Scaling.x, 1.0f);
  const TLumaVISO_ObjectDeviceStatus& after = Frame(devices, 7 * Sec);
  // One second after the fade has ended its last value stays.
  EXPECT_EQ(after.ObjectColor.b, 1.0f);
}

}  // namespace
