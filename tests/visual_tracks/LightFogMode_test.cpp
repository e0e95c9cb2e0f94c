// The light and fog mode commands: stored keys and defaults, snapshot, descriptions, the
// light's link to an object across address changes.

#include "VisualTracksTestSupport.h"

#include "visual_tracks/LumaVISO_LightFogModeCommands.h"

using namespace vttest;

namespace {

class TFogDevices final : public IVisualTracksObjectDevices {
 public:
  void FogModeChanged(int32_t Address) override { Fog.push_back(Address); }
  std::vector<int32_t> Fog;
};

class LightFogMode : public VisualStore {
 protected:
  void TearDown() override {
    // The devices object a test installs lives in the test body and is already gone when TearDown
    // runs, so the global pointer to it is cleared first, before the store and its commands are
    // torn down.
    SetVisualTracksObjectDevices(nullptr);
    VisualStore::TearDown();
  }
};

TEST_F(LightFogMode, DefaultsAreStoredAndReadBack) {
  auto* light = Make<TLumaVISODuzevSetParametersCommand>(3, 0, 0);
  EXPECT_TRUE(light->AllValuesAreDefault());
  const QString path = Write([&](TSectionItemDatei& d) { light->WriteData(d, QStringLiteral("L")); });
  Read(path, 5.8, [&](TSectionItemDatei& d) {
    // Each read passes a fallback that differs from the expected value, here -1 against 2, so a
    // key that was never written fails the test instead of passing as a default.
    EXPECT_EQ(d.ReadInteger(QStringLiteral("L"), QStringLiteral("DuzevType"), -1), 2);
    EXPECT_EQ(d.ReadString(QStringLiteral("L"), QStringLiteral("CastsShadows"), QString()), QStringLiteral("0"));
    EXPECT_EQ(d.ReadInteger(QStringLiteral("L"), QStringLiteral("ConnectedToObject"), 0), -999999);
  });
  // Section L exists here but holds only an unrelated key, so the load below finds none of the
  // light's own keys.
  const QString empty = Write([&](TSectionItemDatei& d) { d.WriteString(QStringLiteral("L"), QStringLiteral("x"), "1"); },
                              QStringLiteral("empty.txt"));
  auto* b = Make<TLumaVISODuzevSetParametersCommand>(4, 0, 0);
  // Every field starts away from its default. The checks after the load therefore prove that a
  // missing key resets the field, not that the field was left alone.
  b->FDuzevType = ltPoint;
  b->FCastsShadows = true;
  b->FConnectedToObject = 1;
  Read(empty, 5.8, [&](TSectionItemDatei& d) { b->LoadData(d, QStringLiteral("L")); });
  EXPECT_EQ(b->DuzevType(), ltDirectional);
  EXPECT_FALSE(b->CastsShadows());
  EXPECT_EQ(b->ConnectedToObject(), -999999);
  EXPECT_EQ(b->ClassType()->DeviceControlClass(), NamedClassIdentity(QStringLiteral("TLumaVISO_DuzevDevice")));
  EXPECT_EQ(b->ClassType()->CompatibleParamsCommandClass(), b->ClassType());
}

TEST_F(LightFogMode, SnapshotAndDescriptions) {
  auto* light = Make<TLumaVISODuzevSetParametersCommand>(3, 0, 0);
  light->FDuzevType = ltSpot;
  light->FCastsShadows = true;
  // The connection is an offset from the light's own address, so 0 means the light itself and the
  // text says "Self". "No connection" needs a separate value, NoConnection, and then the line is
  // left out altogether.
  light->FConnectedToObject = 0;
  const QString text = light->GetModeDescription(msmMoveCommand, GmdlSet(gmdlMiddle));
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nDuzev-type: Spot-light (casts shadows)"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nConnected to Self")));
  light->FConnectedToObject = TLumaVISODuzevSetParametersCommand::NoConnection;
  EXPECT_FALSE(light->GetModeDescription(msmMoveCommand, GmdlSet(gmdlMiddle)).contains(QStringLiteral("Connected")));
  EXPECT_EQ(light->GetModeDescription(msmIdle, GmdlSet(gmdlMiddle)), QString());

  TFogDevices devices;
  SetVisualTracksObjectDevices(&devices);
  auto* fog = Make<TLumaVISOFogSetParametersCommand>(6, 0, 0);
  fog->FFogType = ftEXP2;
  fog->FRangeFog = true;
  const QString path = Dir + QStringLiteral("/fog.bin");
  {
    // The inner block closes the stream before the file is opened again for reading.
    TQMTFileStream f(path, fmCreate);
    fog->BinaryWriteData(f);
  }
  auto* back = Make<TLumaVISOFogSetParametersCommand>(7, 5 * Sec, 0);
  {
    TQMTFileStream f(path, fmOpenRead);
    back->BinaryReadData(f);
  }
  EXPECT_EQ(back->FogType(), ftEXP2);
  EXPECT_TRUE(back->RangeFog());
  EXPECT_FALSE(back->AllValuesAreDefault());
  // The list must hold exactly one address, the reader's. Creating the two commands, setting
  // fields directly and writing the file report nothing; only BinaryReadData does.
  EXPECT_EQ(devices.Fog, std::vector<int32_t>{back->Address()}) << "the fog device re-reads its mode";
  const QString fogText = back->GetModeDescription(msmMoveCommand, GmdlSet(gmdlMiddle));
  EXPECT_TRUE(fogText.contains(QStringLiteral("\r\nFog-type: Exponetial2-fog\r\n - using range-based-fog")));
}

TEST_F(LightFogMode, LightStaysOnItsObjectWhenBothMove) {
  auto* lo = Object(13, 10 * Sec, 10 * Sec);
  auto* light = Make<TLumaVISODuzevSetParametersCommand>(10, 12 * Sec, 0);
  // Offset 3 from address 10 leads to the object at 13, and UpdateConnections keeps a pointer to
  // that object.
  light->FConnectedToObject = 3;
  light->UpdateConnections();
  EXPECT_EQ(light->ConnectionCommandMerker_Duzev, lo);
  Edit([&] {
    lo->SetAddress(15);
    light->SetAddress(11);
  });
  // The remembered pointer, not the old offset, finds the object after both have moved: 15 - 11
  // gives the new offset 4. The check also drops the pointer, so a later move needs
  // UpdateConnections again beforehand.
  light->CheckConnections(1);
  EXPECT_EQ(light->ConnectedToObject(), 4);
  EXPECT_EQ(light->ConnectionCommandMerker_Duzev, nullptr);
}

}  // namespace
