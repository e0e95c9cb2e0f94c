// The object fade parameters of older files: the alpha reference stored as an integer's bit
// pattern, and the interpolation that always stays linear.

#include "VisualTracksTestSupport.h"

#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual_tracks/LumaVISO_ObjectValueCommands.h"

#include <bit>

using namespace vttest;

namespace {

class ObjectFadeParameters : public VisualStore {
 protected:
  // The command class is looked up by its GUID among the object value classes and created through
  // its class record. The file deliberately stores an interpolation of 3, so the last check can
  // show that loading ignores it.
  TCustomSubTrackFadeValuesCommand* Loaded(double Version, float AlphaRef) {
    const QString path = Write([&](TSectionItemDatei& d) {
      d.WriteInteger(QStringLiteral("F"), QStringLiteral("Address"), 2);
      d.WriteInteger(QStringLiteral("F"), QStringLiteral("Interpolation"), 3);
      d.WriteFloat(QStringLiteral("F"), QStringLiteral("AlphaRefValue"), AlphaRef);
    }, QStringLiteral("fp") + QString::number(++FFiles) + QStringLiteral(".txt"));
    TCustomCommandClass cls = nullptr;
    for (TCustomCommandClass c : LumaVISOObjectValueClasses())
      if (c->CommandClass_GUID() == devclass::ObjectFadeParameters) cls = c;
    auto* c = static_cast<TCustomSubTrackFadeValuesCommand*>(cls->Create(Store.get()));
    Read(path, Version, [&](TSectionItemDatei& d) { c->LoadData(d, QStringLiteral("F")); });
    return c;
  }
  int FFiles = 0;
};

TEST_F(ObjectFadeParameters, OlderAlphaReferencesAreIntegerBitPatterns) {
  // Read as a float, the integer 128 is a tiny number near 1.8e-43. Up to version 4.97 it is
  // turned back into 128, while an ordinary 0.5 is kept.
  const float pattern128 = std::bit_cast<float>(int32_t(128));
  EXPECT_EQ(Loaded(4.97, pattern128)->GetValue(13), 128.0f);
  EXPECT_EQ(Loaded(4.97, 0.5f)->GetValue(13), 0.5f);
  EXPECT_EQ(Loaded(4.98, pattern128)->GetValue(13), pattern128) << "newer files store the value itself";
  // 256 is beyond the accepted integers, so its pattern stays as it was stored.
  EXPECT_EQ(Loaded(4.97, std::bit_cast<float>(int32_t(256)))->GetValue(13), std::bit_cast<float>(int32_t(256)));
  EXPECT_EQ(Loaded(5.8, 0.5f)->Interpolation(), 0) << "the fade parameters always fade linearly";
}

}  // namespace
