#pragma once
// Doubles of the visual command classes in their registry slots, a store the devices read,
// and settings records for one test.

#include "common/StoreFixture.h"
#include "project/CommandList_Manager_Registry.h"
#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "visual/Custom_Device.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <gtest/gtest.h>

namespace devtest {

// One second in timeline positions of 100 ns each. Starts, lengths and update times in the device
// tests are multiples of it.
constexpr int64_t Sec = 10'000'000;

// Class name of a registry slot by persistent ID.
inline QString SlotName(int32_t ID) {
  // A linear search, and an empty name when no class holds the ID. The doubles call this once,
  // while their static class info is built, so the slot must be filled before a double's
  // StaticClass is first used; a name missed then stays empty.
  for (TCustomCommandClass c : RegisteredCommandClasses())
    if (c->CommandClass_GUID() == ID) return c->ClassName();
  return QString();
}

// Declared ahead because the class info below names the double, while the double's StaticClass
// needs the complete class info.
template <int ID, int N>
class TFadeDouble;
template <int ID, int N>
class TFadeDoubleInfo
    : public TFadeValuesCommandClassInfoOf<TFadeDouble<ID, N>, TCustomSubTrackFadeValuesCommandClassInfo> {
 public:
  using TFadeValuesCommandClassInfoOf<TFadeDouble<ID, N>,
                                      TCustomSubTrackFadeValuesCommandClassInfo>::TFadeValuesCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return ID; }
  // Addresses run from 0 to 299. The link tests rely on it: 10 + 290 = 300 is the first address
  // outside.
  int32_t MAXAddress() const override { return 299; }
  // The info object is its own class handle, so the pointer from StaticClass and this one are the
  // same.
  TCustomCommandClass CommandClass() const override { return this; }
};
// A fade class of N values taking the slot with ID.
template <int ID, int N>
class TFadeDouble : public TCustomSubTrackFadeValuesCommand {
 public:
  // Built at the first call and kept until the program ends, once for each pair of ID and N. The
  // pointer therefore stays valid when a later suite installs the same double again.
  static TCustomCommandClass StaticClass() {
    static const TFadeDoubleInfo<ID, N> info(SlotName(ID), TCustomSubTrackFadeValuesCommand::StaticClass());
    return &info;
  }
  int32_t Num_Values() const override { return N; }
  // The limits lie far beyond the values the tests use, so none of them falls out of range.
  float MinValue(int32_t) const override { return -1e7f; }
  float MaxValue(int32_t) const override { return 1e7f; }
  // Writes from index 0 on and leaves the values after the list as they were: eight numbers for a
  // command of 27 set 0 to 7. The count is not checked against Num_Values, so the caller keeps
  // within it.
  void Set(std::initializer_list<float> Values) {
    int32_t i = 0;
    for (float v : Values) SetValue(i++, v);
  }
};

// The counterpart for commands that carry settings and not fade values. It has no value count, so
// one template serves the four set doubles below.
template <class TCmd, int ID>
class TSetDoubleInfo : public TCommandClassInfoOf<TCmd, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf<TCmd, TCommandClassInfo>::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return ID; }
  int32_t MAXAddress() const override { return 299; }
  TCustomCommandClass CommandClass() const override { return this; }
};

// Both a command the store can hold and the interface a device asks for its settings. The answers
// come from public fields, so a test can change them on the command Make returned.
class TDuzevSetDouble : public TCustomCommand, public ILumaVISODuzevSetParameters {
 public:
  static TCustomCommandClass StaticClass() {
    static const TSetDoubleInfo<TDuzevSetDouble, devclass::DuzevSetParameters> info(
        SlotName(devclass::DuzevSetParameters), TCustomCommand::StaticClass());
    return &info;
  }
  TQMT_D3D_DuzevType DuzevType() const override { return Type; }
  bool CastsShadows() const override { return Shadows; }
  int32_t ConnectedToObject() const override { return Link; }
  // A spot light differs from the directional one a light starts with, so a test can see that the
  // command was read. Link 0 refers to the light's own address.
  TQMT_D3D_DuzevType Type = ltSpot;
  bool Shadows = true;
  int32_t Link = 0;
};

class TFogSetDouble : public TCustomCommand, public ILumaVISOFogSetParameters {
 public:
  static TCustomCommandClass StaticClass() {
    static const TSetDoubleInfo<TFogSetDouble, devclass::FogSetParameters> info(SlotName(devclass::FogSetParameters),
                                                                               TCustomCommand::StaticClass());
    return &info;
  }
  TQMT_D3D_FogType FogType() const override { return Type; }
  bool RangeFog() const override { return Range; }
  // Both values differ from the fog's defaults, which are no fog type and no range fog.
  TQMT_D3D_FogType Type = ftLINEAR;
  bool Range = true;
};

class TModifierLoadDouble : public TCustomCommand, public ILumaVISOModifierLoadObject {
 public:
  static TCustomCommandClass StaticClass() {
    static const TSetDoubleInfo<TModifierLoadDouble, devclass::ModifierLoadObject> info(
        SlotName(devclass::ModifierLoadObject), TCustomCommand::StaticClass());
    return &info;
  }
  // Target and addressing differ from what a modifier shows without a picture, mitPosZ and iaWrap,
  // so each tells whether the load command was taken.
  TModifierImageTarget ModifierTarget() const override { return mitTex1UV; }
  TModifierImageSource ModifierSource() const override { return misXZBallZ; }
  TQMT_ImageAddressing GetImageAddressing(int32_t Index) const override { return Index == 0 ? iaMirror : iaClamp; }
  TQMT_Bitmap* ModifierImage() const override { return Picture; }
  // Not owned. It starts as null, so a test that wants a picture has to set one and keep it alive
  // for as long as a device may use it.
  TQMT_Bitmap* Picture = nullptr;
};

class TCaptureCommandsDouble : public TCustomCommand, public ILumaVISOGlobalSetCaptureCommands {
 public:
  static TCustomCommandClass StaticClass() {
    static const TSetDoubleInfo<TCaptureCommandsDouble, devclass::GlobalSetCaptureCommands> info(
        SlotName(devclass::GlobalSetCaptureCommands), TCustomCommand::StaticClass());
    return &info;
  }
  TQMT_CaptureInputCommandList* CaptureInputCommandList() const override { return List; }
  // Not owned: the test makes the list with the manager, and deletes it there once it is no longer
  // current.
  TQMT_CaptureInputCommandList* List = nullptr;
};

using TDuzevColor = TFadeDouble<devclass::DuzevFadeColor, 3>;
using TDuzevPosition = TFadeDouble<devclass::DuzevFadePosition, 3>;
using TDuzevRotation = TFadeDouble<devclass::DuzevFadeRotation, 3>;
using TDuzevParameters = TFadeDouble<devclass::DuzevFadeParameters, 27>;
using TFogColor = TFadeDouble<devclass::FogFadeColor, 3>;
using TFogParameters = TFadeDouble<devclass::FogFadeParameters, 3>;
using TObjectMasks = TFadeDouble<devclass::ObjectFadeMasks, 120>;
using TMaskPosition = TFadeDouble<devclass::MaskCoordsFadePosition, 2>;
using TMaskScale = TFadeDouble<devclass::MaskCoordsFadeScale, 2>;
using TMaskRotation = TFadeDouble<devclass::MaskCoordsFadeRotation, 1>;
using TModifierFactor = TFadeDouble<devclass::ModifierFadeEffectFactor, 1>;
using TModifierOffset = TFadeDouble<devclass::ModifierFadeEffectOffset, 1>;
using TModifierPosition = TFadeDouble<devclass::ModifierFadePosition, 2>;
using TScenePosition = TFadeDouble<devclass::SceneCameraFadePosition, 3>;
using TSceneRotation = TFadeDouble<devclass::SceneCameraFadeRotation, 3>;
using TSceneParameters = TFadeDouble<devclass::SceneFadeParameters, 3>;
using TBackgroundColor = TFadeDouble<devclass::GlobalFadeBackgroundColor, 3>;
using TBackgroundAlpha = TFadeDouble<devclass::GlobalFadeBackgroundAlpha, 1>;

// Returns the static pointer by reference, so the fixture, or a test that swaps projects, can
// assign to it. As an inline function it gives one shared pointer even when several source files
// include this header.
inline TCommandListmanager*& CurrentStore() {
  static TCommandListmanager* store = nullptr;
  return store;
}
// The devices are given this function and not a store. It reads the pointer at each call, so a new
// value in CurrentStore takes effect without registering again.
inline TCommandListmanager* TheStore() { return CurrentStore(); }

// The doubles in their slots for the suite; the store installed as the open project's.
class DeviceFixture : public lvtest::StoreFixture {
 protected:
  static void SetUpTestSuite() {
    StoreFixture::SetUpTestSuite();
    SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
    ASSERT_TRUE(QMT_Renderer_Types_Startup());
    // The braced list is complete before the first install, so each double looks up its slot's
    // name in the registry as it was before any of them moved in. A class that cannot be installed
    // ends the suite's setup.
    for (TCustomCommandClass c :
         {TDuzevSetDouble::StaticClass(), TFogSetDouble::StaticClass(), TDuzevColor::StaticClass(),
          TDuzevPosition::StaticClass(), TDuzevRotation::StaticClass(), TDuzevParameters::StaticClass(),
          TFogColor::StaticClass(), TFogParameters::StaticClass(), TObjectMasks::StaticClass(),
          TMaskPosition::StaticClass(), TMaskScale::StaticClass(), TMaskRotation::StaticClass(),
          TModifierLoadDouble::StaticClass(), TModifierFactor::StaticClass(), TModifierOffset::StaticClass(),
          TModifierPosition::StaticClass(), TCaptureCommandsDouble::StaticClass(), TBackgroundColor::StaticClass(),
          TBackgroundAlpha::StaticClass(), TScenePosition::StaticClass(), TSceneRotation::StaticClass(),
          TSceneParameters::StaticClass()})
      ASSERT_TRUE(CommandClassRegistry_InstallClass(c));
  }
  // Initialises the registry again, so that the doubles do not stay in the slots for a suite that
  // follows.
  static void TearDownTestSuite() { CommandClassRegistry_Init(); }
  void SetUp() override {
    StoreFixture::SetUp();
    // The base has just made the store; taking the pointer any earlier would hand the devices an
    // empty one.
    CurrentStore() = Store.get();
    SetVisualDevicesCommandStore(&TheStore);
  }
  // The reverse of SetUp: the devices lose their access first, and only then does the base take
  // the store down.
  void TearDown() override {
    SetVisualDevicesCommandStore(nullptr);
    CurrentStore() = nullptr;
    StoreFixture::TearDown();
  }
};

}  // namespace devtest
