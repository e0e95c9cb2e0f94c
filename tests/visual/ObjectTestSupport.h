/*
 * Lets object-device tests run on scripted commands and on plain device instances. A test sets the
 * public fields of a double, and code that asks through the command interface gets those values
 * back. Each double has one static class object, which the fixture puts into the command registry
 * before a suite's first test. The device set builds its devices address by address over storage
 * it owns itself, and it is also the lookup handed to the object devices, so it must outlive them.
 */
#pragma once
// Doubles of the object command classes (set parameters, load object, the fades) in their
// registry slots, and the six devices of every address without a renderer.

#include "DeviceTestSupport.h"

#include "render/objects/QMT_Bitmap.h"
#include "visual/LumaVISO_DuzevDevice.h"
#include "visual/LumaVISO_FogDevice.h"
#include "visual/LumaVISO_MaskCoordsDevice.h"
#include "visual/LumaVISO_ModifierDevice.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "visual/LumaVISO_SceneDevice.h"

#include <array>
#include <functional>
#include <memory>

namespace devtest {

// The object track's classes: their commands make an address used.
template <class TCmd, int ID>
class TObjectTrackInfo : public TSetDoubleInfo<TCmd, ID> {
 public:
  using TSetDoubleInfo<TCmd, ID>::TSetDoubleInfo;
  // The track control is identified by name alone, so no control type has to be included here.
  TSpurControlClass SpurControlClass() const override {
    return NamedClassIdentity(QStringLiteral("TLumaVISOObjectSpurControl"));
  }
};

class TObjectSetDouble : public TCustomCommand, public ILumaVISOObjectSetParameters {
 public:
  static TCustomCommandClass StaticClass() {
    // A function-local static is built on the first call and then keeps its address until the
    // program ends. Every call therefore returns the same class pointer, which is what the
    // registry is given.
    static const TObjectTrackInfo<TObjectSetDouble, devclass::ObjectSetParameters> info(
        SlotName(devclass::ObjectSetParameters), TCustomCommand::StaticClass());
    return &info;
  }
  TQMT_SetParametersStatus SetParametersStatus() const override {
    // The hook runs before SP is copied for the return value. A hook that changes SP thus affects
    // this very read, and one that throws leaves the caller without a result.
    if (OnRead) OnRead();
    return SP;
  }
  // Written into SP, so the next SetParametersStatus call reports the new order.
  void SetDrawOrder(int32_t DrawOrder) override { SP.DrawOrder = DrawOrder; }
  TQMT_SetParametersStatus SP;
  std::function<void()> OnRead;  // a test's look into the device's read (it may throw)
};

class TObjectLoadDouble : public TCustomCommand, public ILumaVISOObjectLoadObject {
 public:
  static TCustomCommandClass StaticClass() {
    static const TObjectTrackInfo<TObjectLoadDouble, devclass::ObjectLoadObject> info(
        SlotName(devclass::ObjectLoadObject), TCustomCommand::StaticClass());
    return &info;
  }
  int64_t PreloadTime() const override { return Preload; }
  // Returns the member itself, not a copy: the reference is good only while this double lives, and
  // later changes to Heads show through it.
  const std::vector<int32_t>& LoadOnHeadsList() const override { return Heads; }
  TQMT_MultiheadVisibility MultiheadVisibility() const override { return Eye; }
  TLumaVISOObjectLayoutType LayoutType() const override { return Layout; }
  QString ThreeDeeModelFile() const override { return Model; }
  QString SurfaceFont_Text() const override { return Text; }
  QString SurfaceFont_TextSourceFileNameURL() const override { return QString(); }
  // Only the font name and height are written; every other field of V keeps what the caller put
  // there.
  void GetTextAndModelValues(TQMT_D3D_ImageValues& V) const override {
    V.SurfaceFontName = FontName;
    V.SurfaceFontHeight = FontHeight;
  }
  void GetPictureValues(TQMT_D3D_ImageValues&) const override {}
  TLoadObjectStatistics* LoadStatistics() const override { return nullptr; }
  bool HasVideoStream() const override { return Video; }
  bool HasAudioStream() const override { return Audio; }
  // Only slot 0 can carry a picture; other slots give null. This class does not delete Picture, so
  // the test must keep the bitmap alive as long as it may be asked for.
  TQMT_Bitmap* GetImage(int32_t Slot) const override { return Slot == 0 ? Picture : nullptr; }
  bool GetVideoPlayback(int32_t) const override { return false; }
  // Slot must be 0, 1 or 2, because it indexes the three-element array directly.
  bool GetRenderTarget(int32_t Slot) const override { return RenderTargets[size_t(Slot)]; }
  int32_t GetRenderTarget_AntialiasingType(int32_t) const override { return 0; }
  int32_t GetTextureFromAnotherObject_Address(int32_t) const override { return 0; }
  int32_t GetImageTextureSize_Index(int32_t Slot) const override { return Slot == 0 ? 10 : 0; }
  int32_t GetImageAspectRatioType(int32_t Slot) const override { return Slot == 0 ? 3 : 1; }
  // The image ratio 1.5, the world ratio 1.25 and the settable video ratio differ by default, so a
  // result shows which of them was used.
  float GetImageAspectRatio(int32_t) const override { return 1.5f; }
  float ImageWorldAspectRatio() const override { return 1.25f; }
  float VideoAspectRatio() const override { return VideoRatio; }
  QString ShaderFile() const override { return Effect; }
  QString ShaderTechniqueToUse() const override { return EffectTechnique; }
  TQMT_ShaderSetParametersStatus ShaderSetParametersStatus() const override { return Shader; }
  std::vector<TLumaVISOShaderMaskSource> ShaderMasks() const override { return Masks; }
  float VideoRatio = 0;
  QString Effect = QStringLiteral("fx.hlsl"), EffectTechnique = QStringLiteral("Main");

  int64_t Preload = 0;
  std::vector<TLumaVISOShaderMaskSource> Masks;
  std::vector<int32_t> Heads;
  TQMT_MultiheadVisibility Eye = mvBothEyes;
  TLumaVISOObjectLayoutType Layout = lvltImage;
  QString Model, Text;
  QString FontName = QStringLiteral("Arial");
  int32_t FontHeight = 12;
  bool Video = false, Audio = false;
  TQMT_Bitmap* Picture = nullptr;
  std::array<bool, 3> RenderTargets{};
  TQMT_ShaderSetParametersStatus Shader;
};

// The shader fade value class keeps one channel per shader track.
template <class TCmd>
class TChannelFadeInfo
    : public TFadeValuesCommandClassInfoOf<TCmd, TCustomSubTrackFadeValuesCommandClassInfo> {
 public:
  using TFadeValuesCommandClassInfoOf<TCmd, TCustomSubTrackFadeValuesCommandClassInfo>::TFadeValuesCommandClassInfoOf;
  // The slot is fixed here instead of coming from a template argument, and must match the one
  // whose name TShaderValueDouble::StaticClass passes in.
  int32_t CommandClass_GUID() const override { return devclass::ShaderFadeValue; }
  int32_t MAXAddress() const override { return 299; }
  bool UsesChannels() const override { return true; }
  int32_t Num_Channels_MAX() const override { return 20; }
  TCustomCommandClass CommandClass() const override { return this; }
};
class TShaderValueDouble : public TCustomSubTrackFadeValuesCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TChannelFadeInfo<TShaderValueDouble> info(SlotName(devclass::ShaderFadeValue),
                                                           TCustomSubTrackFadeValuesCommand::StaticClass());
    return &info;
  }
  int32_t Num_Values() const override { return 4; }
  float MinValue(int32_t) const override { return -1e7f; }
  float MaxValue(int32_t) const override { return 1e7f; }
  // Fills values from index 0 upwards: {0.5, 2} sets values 0 and 1 and leaves 2 and 3 as they
  // were. Pass at most four, the number Num_Values reports.
  void Set(std::initializer_list<float> Values) {
    int32_t i = 0;
    for (float v : Values) SetValue(i++, v);
  }
};

using TObjectColor = TFadeDouble<devclass::ObjectFadeColorRGB, 3>;
using TObjectAlpha = TFadeDouble<devclass::ObjectFadeColorA, 1>;
using TObjectPosition = TFadeDouble<devclass::ObjectFadePosition, 3>;
using TObjectScale = TFadeDouble<devclass::ObjectFadeScale, 3>;
using TShaderAll = TFadeDouble<devclass::ShaderFadeAllValues, 200>;
using TObjectFadeParameters = TFadeDouble<devclass::ObjectFadeParameters, 22>;

// The six devices of every address, as the visual engine manager builds them, without a
// renderer.
class TTestDeviceSet final : public ILumaVISODeviceSet {
 public:
  TTestDeviceSet() {
    for (int32_t a = 0; a < LumaVISO_NumAddresses; ++a) {
      // All six devices of an address get the same settings record, so what one writes there the
      // others see.
      TDevice_CustomSettings* rec = &Records[size_t(a)];
      Scenes[size_t(a)] = std::make_unique<TLumaVISO_SceneDevice>(a, rec, &Counters[0][size_t(a)], nullptr, nullptr);
      // The object device receives this set while it is still being filled. At that moment the
      // lookups for address a find the scene device, but return null for the mask, modifier, light
      // and fog devices built further down.
      Objects[size_t(a)] = std::make_unique<TLumaVISO_ObjectDevice>(
          nullptr, this, a, rec, &Counters[1][size_t(a)], &Counters[2][size_t(a)], nullptr);
      Masks[size_t(a)] = std::make_unique<TLumaVISO_MaskCoordsDevice>(a, rec, &Counters[3][size_t(a)]);
      Modifiers[size_t(a)] = std::make_unique<TLumaVISO_ModifierDevice>(nullptr, a, rec, &Counters[4][size_t(a)],
                                                                         &Changed[size_t(a)]);
      Lights[size_t(a)] = std::make_unique<TLumaVISO_DuzevDevice>(a, rec, &Counters[5][size_t(a)]);
      Fogs[size_t(a)] = std::make_unique<TLumaVISO_FogDevice>(a, rec, &Counters[6][size_t(a)]);
    }
  }
  // Guards the lookups below: -1 and LumaVISO_NumAddresses both give null, while 0 and
  // LumaVISO_NumAddresses - 1 are the outermost valid addresses. EndFrame indexes without this
  // check and needs a valid address.
  static bool In(int32_t A) { return A >= 0 && A < LumaVISO_NumAddresses; }
  TLumaVISO_ObjectDevice* ObjectDevice(int32_t A) override { return In(A) ? Objects[size_t(A)].get() : nullptr; }
  TLumaVISO_SceneDevice* SceneDevice(int32_t A) override { return In(A) ? Scenes[size_t(A)].get() : nullptr; }
  TLumaVISO_MaskCoordsDevice* MaskCoordsDevice(int32_t A) override { return In(A) ? Masks[size_t(A)].get() : nullptr; }
  TLumaVISO_ModifierDevice* ModifierDevice(int32_t A) override { return In(A) ? Modifiers[size_t(A)].get() : nullptr; }
  TLumaVISO_DuzevDevice* DuzevDevice(int32_t A) override { return In(A) ? Lights[size_t(A)].get() : nullptr; }
  TLumaVISO_FogDevice* FogDevice(int32_t A) override { return In(A) ? Fogs[size_t(A)].get() : nullptr; }

  // The end of a frame for one address.
  void EndFrame(int32_t A) { Objects[size_t(A)]->Reset_Status(false); }

  // Records, Counters and Changed must stay declared before the device arrays. Members are
  // destroyed in reverse order, so the devices go first, while the storage they were given
  // pointers to still exists.
  std::array<TDevice_CustomSettings, LumaVISO_NumAddresses> Records{};
  // One row per counter use, one column per address: row 0 scene, 1 and 2 object, 3 mask, 4
  // modifier, 5 light, 6 fog. The object device of address 5 gets Counters[1][5] and
  // Counters[2][5].
  std::array<std::array<TDeviceFrameCounter, LumaVISO_NumAddresses>, 7> Counters{};
  std::array<std::atomic<bool>, LumaVISO_NumAddresses> Changed{};
  std::array<std::unique_ptr<TLumaVISO_SceneDevice>, LumaVISO_NumAddresses> Scenes;
  std::array<std::unique_ptr<TLumaVISO_ObjectDevice>, LumaVISO_NumAddresses> Objects;
  std::array<std::unique_ptr<TLumaVISO_MaskCoordsDevice>, LumaVISO_NumAddresses> Masks;
  std::array<std::unique_ptr<TLumaVISO_ModifierDevice>, LumaVISO_NumAddresses> Modifiers;
  std::array<std::unique_ptr<TLumaVISO_DuzevDevice>, LumaVISO_NumAddresses> Lights;
  std::array<std::unique_ptr<TLumaVISO_FogDevice>, LumaVISO_NumAddresses> Fogs;
};

// The device fixture with the object doubles installed as well.
class ObjectFixture : public DeviceFixture {
 protected:
  static void SetUpTestSuite() {
    // This static function hides the base one, and GoogleTest calls only the hiding one, so the
    // base doubles are installed only through this call.
    DeviceFixture::SetUpTestSuite();
    // A failed install ends this function at once, leaving the classes later in the list
    // uninstalled.
    for (TCustomCommandClass c : {TObjectSetDouble::StaticClass(), TObjectLoadDouble::StaticClass(),
                                  TObjectColor::StaticClass(), TObjectAlpha::StaticClass(),
                                  TObjectPosition::StaticClass(), TObjectScale::StaticClass(),
                                  TShaderAll::StaticClass(), TShaderValueDouble::StaticClass(),
                                  TObjectFadeParameters::StaticClass()})
      ASSERT_TRUE(CommandClassRegistry_InstallClass(c));
  }
};

}  // namespace devtest
