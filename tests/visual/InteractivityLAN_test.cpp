// The two interactivity LAN-group messages: field layout, builder-parser round trips and the
// refusal of malformed, truncated and oversized messages.

#include "InteractivityTestSupport.h"

#include <QStringList>

using namespace vistest;

namespace {

// Checks the text messages that carry interactivity requests and live corrections from a server to
// its clients. The builders' output is split into fields and compared, then fed to the parsers,
// which find the addressed value set through the fixture's table and apply the request or queue
// the correction. A complete message is taken off the front of the input whether it is accepted or
// refused, while an incomplete one or other text stays untouched. S is the start time used for
// most requests built here.
constexpr int64_t S = 1'000'000;

// Cuts off the name and the end mark and returns the fields between them. A semicolon closes each
// field instead of separating two, so the last one is dropped before the split; otherwise "2;17;"
// would give a third, empty field. The checks are EXPECT because ASSERT cannot be used in a
// function that returns a value.
QStringList FieldsOf(const QString& Message, const QString& Name) {
  EXPECT_TRUE(Message.startsWith(Name));
  EXPECT_TRUE(Message.endsWith(InteractivityMessageEnd()));
  QString body = Message.mid(Name.size(), Message.size() - Name.size() - InteractivityMessageEnd().size());
  EXPECT_TRUE(body.endsWith(QLatin1Char(';')));
  body.chop(1);
  return body.split(QLatin1Char(';'));
}

TEST(InteractivityMessages, TheInputDataMessageCarriesItsFieldsInOrder) {
  TQMT_InteractivityInput r;
  r.StartTime = 123456789;
  r.OffsetTime = 400000;
  r.Values = {1.5f, -2, 0.25f};
  r.ValuesInUse = {true, false, false};
  r.ValueCalcType = ivctAdd;
  r.AddToValuesMultiplicator = 1;
  r.FadeInTime = 0;
  r.ExistsTime = -1;
  r.FadeOutTime = 10000000;
  r.CompleteOverride = false;
  // The order is destination, address, start, offset, value count, the values, their in-use flags,
  // calculation type, multiplicator, the three times and the override flag. True is written as -1
  // and false as 0. N values make 11 + 2N fields, here 17.
  EXPECT_EQ(FieldsOf(Get_InteractivityInputDataString(2, 17, r), QStringLiteral("^IA_InputData=")),
            (QStringList{"2", "17", "123456789", "400000", "3", "1.5", "-2", "0.25", "-1", "0", "0", "1", "1", "0", "-1",
                         "10000000", "0"}));
}

TEST(InteractivityMessages, ALiveCorrectionOfNValuesHas5Plus4NFields) {
  // Gives 5, 9 and 805 fields. Zero covers a message that ends right after its count.
  for (size_t n : {size_t(0), size_t(1), size_t(200)}) {
    std::vector<TQMT_InteractivityValueData> values(n);
    if (n > 0) {
      values[0].FValue_Soll = 7;
      values[0].FSpeed_Begin = 0.5f;
      values[0].FValue_Begin = 1;
      values[0].FValue_Ist = 2;
    }
    const QStringList f = FieldsOf(Get_InteractivityInputLiveCorrectionDataString(8, 3, S, 5, values),
                                   QStringLiteral("^IA_InputLiveCorrectionData="));
    EXPECT_EQ(f.size(), qsizetype(5 + 4 * n));
    if (n > 0) {
      // Starts at the count field. Each value then sends its target, begin speed, begin value and
      // current value, in that order.
      EXPECT_EQ(f.mid(4, 5), (QStringList{QString::number(n), "7", "0.5", "1", "2"}));
    }
  }
}

class MessageRoundTrip : public InteractivityFixture {};

TEST_F(MessageRoundTrip, TheParserGivesASecondSetTheSameRequest) {
  // Fault: a client applied another request than the server forwarded (lost precision, flags,
  // or the stay-until-reset time).
  Lan.ServerEnabled = true;
  // The two sets differ only in their address, 0 here and 5 for the client, so the table can hold
  // both at once.
  auto server = NewSet(3, ivct_Object_Rotation, 0);
  TQMT_InteractivityInput r = Request(S, 0.1f, ivctMul, -1, 20000, -1, 30000, 3);
  // Values that come back changed if the text carries too few digits; the comparisons below are
  // exact.
  r.Values = {0.1f, 1e-7f, -123456.78f};
  r.ValuesInUse = {true, false, true};
  r.CompleteOverride = true;
  server->UpdateInput(r);
  ASSERT_EQ(Lan.Requests.size(), 1u);
  // The recorded request is built again with the client's address. The text behind it shows that
  // the parser removes its own message and no more.
  QString wire = Get_InteractivityInputDataString(ivct_Object_Rotation, 5, Lan.Requests[0].Request) +
                 QStringLiteral("^Next=1");
  // One recording LAN group serves both sides, so the server role is switched off before the
  // client applies the request; otherwise the client's set would forward it again.
  Lan.ServerEnabled = false;
  Lan.Requests.clear();
  auto client = NewSet(3, ivct_Object_Rotation, 5);
  ASSERT_TRUE(Eval_InteractivityInputDataString(wire));
  EXPECT_EQ(wire, QStringLiteral("^Next=1")) << "the message is taken off the front";
  // The client's set forwards nothing, so check what it applied.
  const TQMT_InteractivityValueData a = client->ValueData(0), b = server->ValueData(0);
  EXPECT_EQ(a.FValue_Soll, b.FValue_Soll);
  EXPECT_EQ(a.Time_Exists, -1);
  EXPECT_EQ(a.Time_FadeIn, 20000);
  EXPECT_EQ(a.FValueCalcType, ivctMul);
  EXPECT_FALSE(client->ValueData(1).FValuesInUse);
  EXPECT_EQ(client->ValueData(2).FValue_Soll, -123456.78f);

  // The correction the server sent right after applying the request reaches the client too.
  ASSERT_EQ(Lan.Corrections.size(), 1u);
  QString correction = Lan.Corrections[0];
  // Matching from the equals sign on confines the replacement to the destination and address at
  // the front; a plain "3;0;" could also occur among the values.
  correction.replace(QStringLiteral("=3;0;"), QStringLiteral("=3;5;"));  // the client's address
  ASSERT_TRUE(Eval_InteractivityInputLiveCorrectionDataString(correction));
  EXPECT_TRUE(correction.isEmpty());
  // The correction is only queued here, since no Calculate has run on the client's set.
  EXPECT_EQ(client->LiveCorrectionQueueCount(), 1);
}

struct BadCase {
  const char* name;
  bool correction;  // which parser
  QString body;     // between the name and the end mark
  // Also decides whether the test appends the end mark, so false stands for a message cut off in
  // transit.
  bool takenOff;    // the text leaves the input (a complete message of that name)
};
class RefusedMessages : public InteractivityFixture, public testing::WithParamInterface<BadCase> {};

TEST_P(RefusedMessages, ChangeNothingAndAreLogged) {
  // Fault (mended): the value count came from the wire unchecked, so a hostile or damaged
  // message sized arrays from it or read past the fields it had.
  const BadCase& k = GetParam();
  // Three values at address 4: the bodies start with "0;4;" to reach this set, apart from those
  // that test the destination or the address itself.
  auto set = NewSet(3, ivct_Object_RGB, 4);
  const QString name = k.correction ? QStringLiteral("^IA_InputLiveCorrectionData=") : QStringLiteral("^IA_InputData=");
  QString input = name + k.body + (k.takenOff ? InteractivityMessageEnd() : QString());
  const QString before = input;
  EXPECT_FALSE(k.correction ? Eval_InteractivityInputLiveCorrectionDataString(input)
                            : Eval_InteractivityInputDataString(input));
  EXPECT_FALSE(set->Active());
  EXPECT_EQ(set->LiveCorrectionQueueCount(), 0);
  if (k.takenOff) {
    EXPECT_TRUE(input.isEmpty());
    EXPECT_FALSE(Log.Texts(InteractivityLogTag()).isEmpty());
  } else {
    EXPECT_EQ(input, before) << "an incomplete message waits for the rest";
  }
}

// Most bodies vary a well-formed message, which for one value has 13 fields. CountAboveTheSet has
// all 19 fields that four values need, so only the set's size of three can refuse it.
// CountAboveFields claims three values, which need 17 fields, but brings 13. Infinite uses 1e39,
// above the float maximum of about 3.4e38. TimeMarker puts -1 in the fade-in field: a server sends
// its times already resolved, so there the marker is refused, while -1 as the exists time is valid
// and means until reset.
INSTANTIATE_TEST_SUITE_P(
    Bodies, RefusedMessages,
    testing::Values(
        BadCase{"NegativeCount", false, "0;4;1000000;0;-1;0;1;0;0;0;0;", true},
        BadCase{"CountAboveFields", false, "0;4;1000000;0;3;7;-1;0;1;0;0;0;0;", true},
        BadCase{"CountAboveTheSet", false, "0;4;1000000;0;4;1;1;1;1;-1;-1;-1;-1;0;0;0;-1;0;0;", true},
        BadCase{"HugeCount", false, "0;4;1000000;0;2000000000;", true},
        BadCase{"ExtraField", false, "0;4;1000000;0;1;7;-1;0;0;0;-1;0;0;9;", true},
        BadCase{"NotANumber", false, "0;4;1000000;0;1;nan;-1;0;0;0;-1;0;0;", true},
        BadCase{"Infinite", false, "0;4;1000000;0;1;1e39;-1;0;0;0;-1;0;0;", true},
        BadCase{"BadBoolean", false, "0;4;1000000;0;1;7;maybe;0;0;0;-1;0;0;", true},
        BadCase{"BadCalcType", false, "0;4;1000000;0;1;7;-1;5;0;0;-1;0;0;", true},
        BadCase{"TimeMarker", false, "0;4;1000000;0;1;7;-1;0;0;-1;-1;0;0;", true},
        // Fault (mended): times near the 64-bit limit overflowed the set's timing sums.
        BadCase{"OffsetBeyondACentury", false, "0;4;1000000;5555555555555555550;1;7;-1;0;0;0;-1;0;0;", true},
        BadCase{"StartBeyondACentury", false, "0;4;-9000000000000000000;0;1;7;-1;0;0;0;-1;0;0;", true},
        BadCase{"ExistsBeyondACentury", false, "0;4;1000000;0;1;7;-1;0;0;0;4611686018427387904;0;0;", true},
        BadCase{"CorrectionOffsetBeyondACentury", true, "0;4;1000000;9000000000000000000;1;7;0;1;1;", true},
        BadCase{"UnknownDestination", false, "9;4;1000000;0;1;7;-1;0;0;0;-1;0;0;", true},
        BadCase{"AddressWithoutSet", false, "0;300;1000000;0;1;7;-1;0;0;0;-1;0;0;", true},
        BadCase{"TextAfterLastField", false, "0;4;1000000;0;1;7;-1;0;0;0;-1;0;0;x", true},
        BadCase{"Truncated", false, "0;4;1000000;0;1;7;-1;0;", false},
        BadCase{"CorrectionWrongFieldCount", true, "0;4;1000000;0;1;7;0;1;", true},
        BadCase{"CorrectionCountAboveTheSet", true,
                "0;4;1000000;0;4;1;0;1;1;1;0;1;1;1;0;1;1;1;0;1;1;", true},
        BadCase{"CorrectionNaN", true, "0;4;1000000;0;1;7;0;nan;1;", true},
        BadCase{"CorrectionTruncated", true, "0;4;1000000;0;1;7;0;", false}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST_F(MessageRoundTrip, ACountOfZeroOnAnActiveSetWithZeroTimesIsAReset) {
  auto set = NewSet(3, ivct_Object_RGB, 4);
  // An exists time of -1 keeps the set active until a reset, so only the message below can end it.
  set->UpdateInput(Request(S, 7, ivctAbs, 0, 0, -1, 0, 3));
  ASSERT_TRUE(set->Active());
  // A count of zero leaves no values or flags, so the message has exactly 11 fields.
  QString reset = QStringLiteral("^IA_InputData=0;4;2000000;0;0;0;0;0;0;0;0;") + InteractivityMessageEnd();
  EXPECT_TRUE(Eval_InteractivityInputDataString(reset));
  // The reset takes effect while the message is parsed; no Calculate is needed.
  EXPECT_FALSE(set->Active());
}

TEST_F(MessageRoundTrip, OtherTextIsLeftAlone) {
  QString other = QStringLiteral("^SendLiveStreamTriggerStart=1;2;") + InteractivityMessageEnd();
  const QString before = other;
  EXPECT_FALSE(Eval_InteractivityInputDataString(other));
  EXPECT_FALSE(Eval_InteractivityInputLiveCorrectionDataString(other));
  EXPECT_EQ(other, before);
  // Empty input is refused like foreign text.
  QString empty;
  EXPECT_FALSE(Eval_InteractivityInputDataString(empty));
}

}  // namespace
