// The LAN text forms: one message of a main string and head strings parses completely, a
// value that fails leaves the preset as it was, and received names cannot leave their folder.

#include "MultiheadTestSupport.h"

#include "common/LogCapture.h"

using namespace mhtest;

namespace {

// Turns a server preset into LAN text and parses that text into a client preset. The parsers take
// the message by reference and cut off what they have read, so the main string has to be parsed
// first and the head strings after it, in the order they were sent. On failure both the message
// and the client must stay as they were, which the tests check by comparing the client's own text
// form before and after. Server supplies the sending side, and SameHead compares single heads.
class PresetLan : public testing::Test {
 protected:
  void SetUp() override { FillDefaultColorStatus(); }
  // A three-head server layout with distinct head values.
  std::unique_ptr<TPreset> Server() {
    // Three heads of 1.25 side by side span 3.75, more than the picture's 3.2, so neighbours
    // overlap. The outer heads then use one soft-edge side and the middle head two, which gives
    // the heads different flags to transmit.
    auto p = MakeLayout(pmLeftToRight, 3, 1.25f, 3.2f, true, true);
    p->SetEnable_UserWorldScaling(true);
    p->SetStereo3D_Convergence(0.5f);
    for (int i = 0; i < 3; ++i) {
      TQMT_SingleAdapterPresentationConfiguration* h = p->GetAdapterConfig(i);
      h->HeadDescription = QStringLiteral("Head %1").arg(i);
      h->WarpEnabled = i == 1;
      h->WarpName = QStringLiteral("Warp H%1").arg(i);
      h->SoftedgeMaskWarpEnabled[vsaRight] = true;
      h->SoftedgeMaskWarpName[vsaRight] = QStringLiteral("Mask H%1_Right").arg(i);
      // 0.5, 1.5 and 2.5 are exact in binary, so their text form brings back the same float and
      // SameHead can compare with ==.
      h->ColorManagement.Brightness_G = 0.5f + float(i);
      h->EyeType = etStereo3DLeftEye;
    }
    return p;
  }
};

// Floats are compared with ==, so the text has to carry enough digits to restore the same value.
// Names are compared with their case, unlike in SameDataAs.
bool SameHead(const TQMT_SingleAdapterPresentationConfiguration& a, const TQMT_SingleAdapterPresentationConfiguration& b) {
  return a.HeadID == b.HeadID && a.HeadDescription == b.HeadDescription && a.EyeType == b.EyeType &&
         a.Offset_ViewPlanePosition.x == b.Offset_ViewPlanePosition.x && a.Offset_ViewZoom.y == b.Offset_ViewZoom.y &&
         a.ActuallyUsingSoftedgeArea == b.ActuallyUsingSoftedgeArea && a.WarpEnabled == b.WarpEnabled &&
         a.WarpName == b.WarpName && a.SoftedgeMaskName == b.SoftedgeMaskName &&
         a.SoftedgeMaskWarpEnabled[vsaRight] == b.SoftedgeMaskWarpEnabled[vsaRight] &&
         a.SoftedgeMaskWarpName[vsaRight] == b.SoftedgeMaskWarpName[vsaRight] &&
         a.ColorManagement.Brightness_G == b.ColorManagement.Brightness_G &&
         a.ColorManagement.CalculationMode == b.ColorManagement.CalculationMode;
}

TEST_F(PresetLan, OneMessageOfAMainStringAndTwoHeadStringsParsesCompletely) {
  auto server = Server();
  // The message starts with blanks, has a line break between the head strings and sends head 2
  // before head 1. The parsers have to cope with all three.
  QString message = QStringLiteral("  ") + server->PresetMainConfigToString() + server->AdapterConfigToString(2) +
                    QStringLiteral("\r\n") + server->AdapterConfigToString(1);
  TPreset client(nullptr);
  client.FORVLANClientMode = true;
  client.SetAdaptersCount(2);
  ASSERT_TRUE(client.StringToPresetMainConfig(message));
  // The main string and the blanks before it are gone, and the message now starts at the first
  // head tag. Without this the next call would not find its head string.
  EXPECT_TRUE(message.startsWith(QStringLiteral("<ORV_LAN_HeadConfig_4.91>")));
  // The caller picks the target head; the index in the text does not. Client head 0 receives
  // server head 2 here and client head 1 receives server head 1.
  ASSERT_TRUE(client.StringToAdapterConfig(0, message));
  ASSERT_TRUE(client.StringToAdapterConfig(1, message));
  EXPECT_FALSE(client.StringToAdapterConfig(1, message));  // no third head tag

  EXPECT_EQ(client.FMode, pmLeftToRight);
  EXPECT_FLOAT_EQ(client.FAspectratio_Preset, server->FAspectratio_Preset);
  EXPECT_FLOAT_EQ(client.FAspectratio_Resulting, server->FAspectratio_Resulting);
  EXPECT_TRUE(client.FEnable_UserWorldScaling);
  EXPECT_FLOAT_EQ(client.FStereo3D_Convergence, 0.5f);
  EXPECT_TRUE(SameHead(*client.GetAdapterConfig(0), *server->GetAdapterConfig(2)));
  EXPECT_TRUE(SameHead(*client.GetAdapterConfig(1), *server->GetAdapterConfig(1)));
  // The HeadID travels with the data, so the client's first head still says which server head it
  // shows.
  EXPECT_EQ(client.GetAdapterConfig(0)->HeadID, 2);
  // The back pointer has to name the client preset that owns the head, whatever the text brought
  // in.
  EXPECT_EQ(client.GetAdapterConfig(0)->AssignedConfiguration, &client);
  EXPECT_FALSE(client.GetAdapterConfig(0)->Resulting_SoftedgeArea[vsaLeft]);
}

TEST_F(PresetLan, BooleansGoOutAsMinusOneAndClientsShowOneRow) {
  TPreset p(nullptr);
  p.SetAdaptersCount(6);
  p.FDrawSoftedgeMasks = true;
  // Set directly on the field and not through SetNumHeads_Y, so the text form is tested with a row
  // count of exactly 3, and below with 0.
  p.FNumHeads_Y = 3;
  QString text = p.PresetMainConfigToString();
  EXPECT_TRUE(text.startsWith(QStringLiteral("<ORV_NET_PresetConfig_1.007>0;-1;0;0;0;0;")));
  // Three rows go out as 1, while zero rows further down go out as 0.
  EXPECT_TRUE(text.endsWith(QStringLiteral(";0;1;")));  // VR type 0, then the row count
  p.FNumHeads_Y = 0;
  EXPECT_TRUE(p.PresetMainConfigToString().endsWith(QStringLiteral(";0;0;")));

  // Cuts the final "0;" so that a row count of 5 can take its place. The client must bring it down
  // to 1 by itself, even if a sender did not.
  text.chop(2);
  text += QStringLiteral("5;");
  TPreset client(nullptr);
  ASSERT_TRUE(client.StringToPresetMainConfig(text));
  EXPECT_EQ(client.GetNumHeads_Y(), 1);
  EXPECT_TRUE(client.FDrawSoftedgeMasks);
}

TEST_F(PresetLan, AMainStringThatFailsChangesNothing) {
  auto server = Server();
  TPreset client(nullptr);
  const QString before = client.PresetMainConfigToString();
  // Value 8 (the picture's aspect ratio) made of letters only, or no finite number.
  for (const char* bad : {"abc", "-inf"}) {
    SCOPED_TRACE(bad);
    QStringList parts = server->PresetMainConfigToString().split(QLatin1Char(';'));
    // No semicolon follows the tag, so the tag shares part 0 with the first value, and index 7 is
    // value 8.
    parts[7] = QLatin1String(bad);
    const QString text = parts.join(QLatin1Char(';'));
    lvtest::TLogCapture log;
    QString input = text;
    EXPECT_FALSE(client.StringToPresetMainConfig(input));
    EXPECT_EQ(input, text);
    // Seven good values come before the bad one. The unchanged text shows that they were not
    // applied on the way: everything has to be parsed before the preset is touched.
    EXPECT_EQ(client.PresetMainConfigToString(), before);
    EXPECT_TRUE(log.Contains(QStringLiteral("StringToPresetMainConfig exception: ")));
  }
  QString noTag = QStringLiteral("1;2;3;");
  // Values without the leading tag are refused, however well they are separated.
  EXPECT_FALSE(client.StringToPresetMainConfig(noTag));
}

TEST_F(PresetLan, AHeadStringCutShortChangesNothing) {
  auto server = Server();
  const QString full = server->AdapterConfigToString(1);
  TPreset client(nullptr);
  client.SetAdaptersCount(2);
  const QString before = client.AdapterConfigToString(1);
  // Cut inside the colour values, inside the names and inside the offsets.
  for (int keep : {int(full.size()) - 3, int(full.size()) / 2, 40}) {
    SCOPED_TRACE(keep);
    lvtest::TLogCapture log;
    QString input = full.left(keep);
    const QString sent = input;
    // A cut near the end leaves most of the values readable, yet none of them may reach the head.
    // The input also stays whole, so the caller still has what was received.
    EXPECT_FALSE(client.StringToAdapterConfig(1, input));
    EXPECT_EQ(input, sent);
    EXPECT_EQ(client.AdapterConfigToString(1), before);
    EXPECT_TRUE(log.Contains(QStringLiteral("StringToAdapterConfig exception: ")));
  }
  QString good = full;
  // The text is complete, but the client has two heads. An index out of range is refused when
  // parsing, whereas AdapterConfigToString clamps it.
  EXPECT_FALSE(client.StringToAdapterConfig(5, good));  // outside the heads
  EXPECT_EQ(good, full);
}

TEST_F(PresetLan, HeadIndexIsClampedAndSemicolonsNeverShiftValues) {
  TPreset p(nullptr);
  p.SetAdaptersCount(3);
  p.GetAdapterConfig(0)->HeadDescription = QStringLiteral("Left; upper");
  // HeadID is set by hand so that the text tells which head a clamped index reached: -2 ends at
  // head 0, and 7 at head 2.
  p.GetAdapterConfig(2)->HeadID = 2;
  EXPECT_TRUE(p.AdapterConfigToString(-2).startsWith(QStringLiteral("<ORV_LAN_HeadConfig_4.91>0;Left upper;0;")));
  EXPECT_TRUE(p.AdapterConfigToString(7).startsWith(QStringLiteral("<ORV_LAN_HeadConfig_4.91>2;")));

  // The semicolon separates the values, so one left inside a name would move everything behind it
  // by a place. Descriptions drop it ("Left; upper" becomes "Left upper"), while names get an
  // underscore ("a;b" becomes "a_b").
  p.GetAdapterConfig(1)->WarpName = QStringLiteral("a;b");
  p.GetAdapterConfig(1)->SoftedgeMaskName[vsaLeft] = QStringLiteral("m;1");
  p.GetAdapterConfig(1)->BlackHead = true;
  QString text = p.AdapterConfigToString(1);
  TPreset client(nullptr);
  ASSERT_TRUE(client.StringToAdapterConfig(0, text));
  EXPECT_EQ(client.GetAdapterConfig(0)->WarpName, QStringLiteral("a_b"));
  EXPECT_EQ(client.GetAdapterConfig(0)->SoftedgeMaskName[vsaLeft], QStringLiteral("m_1"));
  EXPECT_TRUE(client.GetAdapterConfig(0)->BlackHead);
  EXPECT_EQ(client.GetAdapterConfig(0)->ColorManagement.CalculationMode, cmssMixed);
}

// What remains of a name is the part after its last slash or backslash, so a drive path in Windows
// form is cut the same way on other platforms: "C:\Windows\mask" ends as "mask".
TEST_F(PresetLan, ReceivedNamesKeepOnlyAPlainFileName) {
  TPreset p(nullptr);
  TQMT_SingleAdapterPresentationConfiguration* h = p.GetAdapterConfig(0);
  h->WarpName = QStringLiteral("../../etc/evil");
  h->SoftedgeMaskName[vsaLeft] = QStringLiteral("C:\\Windows\\mask");
  h->SoftedgeMaskName[vsaTop] = QStringLiteral("..");
  h->SoftedgeMaskWarpName[vsaBottom] = QStringLiteral("/abs/warp");
  QString text = p.AdapterConfigToString(0);
  TPreset client(nullptr);
  ASSERT_TRUE(client.StringToAdapterConfig(0, text));
  const TQMT_SingleAdapterPresentationConfiguration* r = client.GetAdapterConfig(0);
  EXPECT_EQ(r->WarpName, QStringLiteral("evil"));
  EXPECT_EQ(r->SoftedgeMaskName[vsaLeft], QStringLiteral("mask"));
  // ".." has no separator to cut at, so it needs a rule of its own and becomes an empty name.
  EXPECT_TRUE(r->SoftedgeMaskName[vsaTop].isEmpty());
  EXPECT_EQ(r->SoftedgeMaskWarpName[vsaBottom], QStringLiteral("warp"));
}

}  // namespace
