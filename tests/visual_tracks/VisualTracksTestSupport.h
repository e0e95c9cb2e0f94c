#pragma once
// A store with the visual command classes, value classes in the slots of the conversions, and
// section-file helpers.

#include "common/StoreFixture.h"
#include "common/TestEnv.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "render/foundation/ORV_Renderer_Tools.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual_tracks/LumaVISO_CustomFadeValuesCommand.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"
#include "visual_tracks/LumaVISO_ModifierLoadObjectCommand.h"
#include "visual_tracks/VisualTracks_Hooks.h"

#include <gtest/gtest.h>

#include <functional>

namespace vttest {

constexpr int64_t Sec = 10'000'000;
constexpr int64_t MS = 10'000;

// A value class of a kind base with a fixed ID and value count.
// Class name of a registry slot by persistent ID.
inline QString SlotName(int32_t ID) {
  for (TCustomCommandClass c : RegisteredCommandClasses())
    if (c->CommandClass_GUID() == ID) return c->ClassName();
  return QString();
}

// A value class of a kind base with a fixed ID and value count, in that ID's registry slot.
template <class TKind, int ID, int N>
class TKindCommand : public TKind {
 public:
  static TCustomCommandClass StaticClass() {
    static const TLumaVISOClassInfoOf<TKindCommand> info(SlotName(ID), TKind::StaticClass(), ID);
    return &info;
  }
  int32_t Num_Values() const override { return N; }
};
using TObjectPosition = TKindCommand<TLumaVISOCustomFadePositionCommand, 18, 3>;
using TObjectRotation = TKindCommand<TLumaVISOCustomFadeRotationCommand, 21, 3>;
using TModifierScale = TKindCommand<TLumaVISOCustomFadeScaleCommand, devclass::ModifierFadeScale, 2>;
using TModifierPosition = TKindCommand<TLumaVISOCustomFadePositionCommand, devclass::ModifierFadePosition, 2>;
using TModifierRotation = TKindCommand<TLumaVISOCustomFadeRotationCommand, devclass::ModifierFadeRotation, 1>;
using TMaskRotation = TKindCommand<TLumaVISOCustomFadeRotationCommand, devclass::MaskCoordsFadeRotation, 1>;
using TDuzevRotation = TKindCommand<TLumaVISOCustomFadeRotationCommand, devclass::DuzevFadeRotation, 3>;
using TCameraPosition = TKindCommand<TLumaVISOCustomFadePositionCommand, devclass::SceneCameraFadePosition, 3>;
using TObjectColor = TKindCommand<TLumaVISOCustomFadeColorValueCommand, 14, 3>;

class TSetCommand : public TLumaVISOCustomSetParametersCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TLumaVISOClassInfoOf<TSetCommand, TLumaVISOCustomSetParametersCommandClassInfo> info(
        QStringLiteral("TTestSetCommand"), TLumaVISOCustomSetParametersCommand::StaticClass(), 27);
    return &info;
  }
};

// The kind stand-ins above in their slots (over the real value classes of those IDs).
inline void InstallKindStandIns() {
  for (TCustomCommandClass c :
       {TObjectPosition::StaticClass(), TObjectRotation::StaticClass(), TModifierScale::StaticClass(),
        TModifierPosition::StaticClass(), TModifierRotation::StaticClass(), TMaskRotation::StaticClass(),
        TDuzevRotation::StaticClass(), TCameraPosition::StaticClass(), TObjectColor::StaticClass()})
    EXPECT_TRUE(CommandClassRegistry_InstallClass(c));
}

class VisualStore : public lvtest::StoreFixture {
 protected:
  static void SetUpTestSuite() {
    lvtest::StoreFixture::SetUpTestSuite();
    // The renderer's tables (modifier IDs, default records) as at program start.
    SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
    ASSERT_TRUE(QMT_Renderer_Types_Startup());
    InstallVisualTracksHooks();
    InstallKindStandIns();
  }
  void SetUp() override {
    lvtest::StoreFixture::SetUp();
    Dir = lvtest::NewTempDir(QStringLiteral("vt"));
  }
  // A load-object command whose times are settled (the store's update recalculates them).
  TLumaVISOObjectLoadObjectCommand* Object(int32_t Address, int64_t Start, int64_t Dauer, int64_t Preload = 3 * Sec) {
    auto* c = Make<TLumaVISOObjectLoadObjectCommand>(Address, Start, Dauer);
    Edit([&] { c->SetPreloadTime(Preload); });
    return c;
  }
  // Runs F inside one exclusive edit, so the store updates once it ends.
  void Edit(const std::function<void()>& F) {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    F();
  }
  QString Write(const std::function<void(TSectionItemDatei&)>& F, const QString& Name = QStringLiteral("p.txt")) {
    const QString path = Dir + QLatin1Char('/') + Name;
    TSectionItemDatei d;
    d.SetDateiName(path);
    EXPECT_TRUE(d.PrepareWriting());
    F(d);
    d.ResetMode();
    return path;
  }
  void Read(const QString& Path, double Version, const std::function<void(TSectionItemDatei&)>& F) {
    TSectionItemDatei d;
    d.SetDateiName(Path);
    ASSERT_TRUE(d.PrepareReading());
    d.Version_Merker = Version;
    F(d);
    d.ResetMode();
  }
  QString Dir;
};

}  // namespace vttest
