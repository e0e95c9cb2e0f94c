// Guards the four-float texts and the shader-variable records: reading floats from effect-file
// text (separators, the short run, extra values, what stays in the text), writing them back in
// the named and plain forms, the bracketed variable IDs and the resets.

#include "render/foundation/QMT_Renderer_Types_Value4.h"

#include <gtest/gtest.h>

// Text goes in and comes out of a four-float value here, and shader-variable records are named,
// looked up and reset. The parser works on the caller's string and consumes what it reads, so the
// tests look at the remaining text as well as at the value and the error text. The variable tests
// send a name through ShaderVariableName and back through ParseBracketIndex, and check what a
// reset leaves standing.
TEST(Value4Parse, ReadsUpToFourFloatsAndLeavesTheRest) {
  TQMT_Value4 v(9, 9, 9, 9);
  QString errors;
  QString text = QStringLiteral("1.0, 2.5; 3");
  ASSERT_TRUE(StringToFoatTQMT_Value4(text, v, errors, QStringLiteral(" in x")));
  EXPECT_FLOAT_EQ(v.x, 1.0f);
  EXPECT_FLOAT_EQ(v.y, 2.5f);
  EXPECT_FLOAT_EQ(v.z, 3.0f);
  EXPECT_FLOAT_EQ(v.w, 9.0f);  // not given: unchanged
  EXPECT_TRUE(errors.isEmpty());

  QString five = QStringLiteral("1 2 3 4 5");
  // A fifth value is no error; reading ends after four.
  ASSERT_TRUE(StringToFoatTQMT_Value4(five, v, errors, QString()));
  EXPECT_FLOAT_EQ(v.w, 4.0f);

  QString word = QStringLiteral("0.5 word");
  // One number is enough when other text follows it; the number is consumed and the word stays for
  // the caller.
  ASSERT_TRUE(StringToFoatTQMT_Value4(word, v, errors, QString()));
  EXPECT_FLOAT_EQ(v.x, 0.5f);
  EXPECT_EQ(word, QStringLiteral("word"));

  QString single = QStringLiteral("7");
  // A lone number with nothing after it is refused and left in the text.
  EXPECT_FALSE(StringToFoatTQMT_Value4(single, v, errors, QString()));
  EXPECT_EQ(single, QStringLiteral("7"));
  QString empty;
  EXPECT_FALSE(StringToFoatTQMT_Value4(empty, v, errors, QString()));
}

TEST(Value4Parse, ANonNumberIsReportedWithItsPosition) {
  TQMT_Value4 v;
  QString errors;
  QString text = QStringLiteral("1.0 -.- 2");
  EXPECT_FALSE(StringToFoatTQMT_Value4(text, v, errors, QStringLiteral(" (line 3)")));
  // Positions count from 0, so the second value is Value[1]. The caller's last argument is
  // appended as it stands.
  EXPECT_EQ(errors, QStringLiteral("Error: Value[1] is not a number:  Value[-.-] (line 3)\r\n"));
  // Values read before the error are already stored, so a failed call can leave the record partly
  // changed.
  EXPECT_FLOAT_EQ(v.x, 1.0f);
}

TEST(Value4Text, NamedPlainAndSkippedForms) {
  const TQMT_Value4 v(0, 1.5f, 0, 0);
  // Zero components are left out, which leaves Y alone.
  EXPECT_EQ(Value4ToString(v, true, true, true, svtVector, false, svctAdd), QStringLiteral("Y:1.5"));
  // With nothing but zeros the text is empty, and the operator sign is dropped as well.
  EXPECT_EQ(Value4ToString(TQMT_Value4(), true, true, true, svtVector, true, svctAdd), QString());
  // The colour type names the components R, G, B, A instead of X, Y, Z, W.
  EXPECT_EQ(Value4ToString(TQMT_Value4(1, 2, 3, 4), false, true, true, svtColor, true, svctMultiplicate),
            QStringLiteral("R:1.0 G:2.0 B:3.0 A:4.0 (*)"));
  // The plain form writes zeros too, since without names a value is known by its position alone.
  EXPECT_EQ(Value4ToString(TQMT_Value4(0.25f, 0, 0, 1), false, false, false, svtVector, false, svctAdd),
            QStringLiteral("0.2500000, 0.0000000, 0.0000000, 1.0000000"));
  EXPECT_EQ(Value4ToString(v, true, true, true, svtVector, true, svctAdd), QStringLiteral("Y:1.5 (+)"));
}

TEST(Value4Text, EqualityAndCommentStripping) {
  EXPECT_TRUE(Value4_Equal(TQMT_Value4(1, 2, 3, 4), TQMT_Value4(1, 2, 3, 4)));
  // NaN equals nothing, itself included, so such a value always counts as changed.
  EXPECT_FALSE(Value4_Equal(TQMT_Value4(NAN, 2, 3, 4), TQMT_Value4(NAN, 2, 3, 4)));
  QString s = QStringLiteral("1;2 // comment");
  // Semicolons, commas and tabs turn into blanks and the ends are trimmed; true also cuts the text
  // from the slashes on.
  StripCommentAndBlanks(s, true);
  EXPECT_EQ(s, QStringLiteral("1 2"));
  QString t = QStringLiteral("\t1,2 // kept");
  StripCommentAndBlanks(t, false);
  EXPECT_EQ(t, QStringLiteral("1 2 // kept"));
}

TEST(ShaderVariables, BracketIndexReadsBackTheVariableName) {
  TQMT_ShaderVarID id = 0;
  EXPECT_EQ(ShaderVariableName(49), QStringLiteral("SV[49]"));
  EXPECT_TRUE(ParseBracketIndex(ShaderVariableName(49), id));
  EXPECT_EQ(id, 49);
  // Valid IDs end at 49. A rejected text sets the ID to -1 and does not keep the earlier 49.
  for (const char* bad : {"SV[50]", "SV[-1]", "SV[x]"}) {
    EXPECT_FALSE(ParseBracketIndex(QString::fromLatin1(bad), id)) << bad;
    EXPECT_EQ(id, -1);
  }
  // A bare number without brackets is accepted too.
  EXPECT_TRUE(ParseBracketIndex(QStringLiteral("7"), id));
  EXPECT_EQ(id, 7);
}

TEST(ShaderVariables, ResetsKeepWhatTheyMust) {
  TQMT_ShaderVarDescriptions d;
  d.ShaderFile = QStringLiteral("f");
  // Index -1 is a valid entry of its own, which Reset leaves untouched.
  d.SVDescr(-1).Name = QStringLiteral("none");
  d.SVDescr(3).Name = QStringLiteral("Glow");
  d.SVDescr(3).NameWithDefine = QStringLiteral("#define GLOW");
  d.SVDescr(3).BaseValueSet = true;
  d.Reset();
  EXPECT_TRUE(d.ShaderFile.isEmpty());
  EXPECT_EQ(d.SVDescr(-1).Name, QStringLiteral("none"));
  EXPECT_TRUE(d.SVDescr(3).Name.isEmpty());
  // The define text outlives the reset, while the name and the base-value flag next to it are
  // cleared.
  EXPECT_EQ(d.SVDescr(3).NameWithDefine, QStringLiteral("#define GLOW"));
  EXPECT_FALSE(d.SVDescr(3).BaseValueSet);

  TQMT_ShaderVarDescriptionsOfTechnique t;
  // Without errors there is no heading either, so the result can be appended unchecked.
  EXPECT_EQ(t.GetItemsErrors(), QString());
  t.ItemsErrors = QStringLiteral("bad");
  EXPECT_EQ(t.GetItemsErrors(), QStringLiteral("\r\nShader variables parsing errors:\r\nbad\r\n"));
}
