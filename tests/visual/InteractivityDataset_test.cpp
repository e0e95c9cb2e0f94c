// Interactivity settings datasets: names, the limit and default checks, and both stored forms.

#include "InteractivityTestSupport.h"

#include "common/TestEnv.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "visual/QMT_InteractivityManagementClasses_Dataset.h"

#include <QFileInfo>

namespace {

// Builds settings datasets from the default value set of a destination type and checks their
// shape, their default and limit queries, and their storage. The file tests fill a dataset with
// recognisable values, write it in keyed or binary form, load it into a second dataset that starts
// from the defaults, and compare the two. The keyed form goes through TSectionItemDatei under a
// prefixed section name, the binary form through a TQMTFileStream whose size is checked to the
// byte. The comparison must be told whether the last value entry was stored, because the keyed
// test does not expect it back.
TQMT_InteractivityCommandSettingsDataset NewDataset(TQMT_InteractivityValueClassType Type) {
  return TQMT_InteractivityCommandSettingsDataset(Type, DefaultInteractivityValue(Type));
}

struct SizeCase {
  TQMT_InteractivityValueClassType type;
  int32_t values;
  const char* id;
  const char* commandDesc;
};
class DatasetShape : public testing::TestWithParam<SizeCase> {};

TEST_P(DatasetShape, TakesItsSizeAndNamesFromTheDefaultSet) {
  const SizeCase& k = GetParam();
  const TQMT_InteractivityCommandSettingsDataset d = NewDataset(k.type);
  EXPECT_EQ(d.ValuesCount(), k.values);
  // Five entries are not limits and each limit takes two, a minimum and a maximum: 11 values give
  // 3 limits, 405 give 200.
  EXPECT_EQ(d.LimitsCount(), (k.values - 5) / 2);
  EXPECT_EQ(d.ID(), QString::fromLatin1(k.id));
  EXPECT_EQ(d.CommandDesc(), QString::fromLatin1(k.commandDesc));
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, DatasetShape,
    testing::Values(SizeCase{ivct_Object_RGB, 11, "InteractivityDataset[Object_RGB]", "IA_Object_RGB"},
                    SizeCase{ivct_Object_A, 7, "InteractivityDataset[Object_A]", "IA_Object_A"},
                    SizeCase{ivct_Mask_Position, 9, "InteractivityDataset[Mask_Position]", "IA_Mask_Position"},
                    SizeCase{ivct_Mask_Rotation, 7, "InteractivityDataset[Mask_Rotation]", "IA_Mask_Rotation"},
                    SizeCase{ivct_Mask_Scaling, 9, "InteractivityDataset[Mask_Scaling]", "IA_Mask_Scaling"},
                    SizeCase{ivct_Shader, 405, "InteractivityDataset[Shader]", "IA_Shader"}));

TEST(Dataset, LimitsUnlockedAndAllDefault) {
  TQMT_InteractivityCommandSettingsDataset d = NewDataset(ivct_Object_Position);
  // Index -1 asks about all limits together; an index from 0 up asks about one.
  EXPECT_FALSE(d.Limits_Unlocked(-1));
  EXPECT_TRUE(d.AllValuesAreDefault());
  // The default minimum and maximum are equal, which counts as locked. Raising one maximum opens
  // that limit alone, and setting it back to 0 restores the default state.
  d.SetLimit_Max(0, 1);
  EXPECT_TRUE(d.Limits_Unlocked(-1));
  EXPECT_TRUE(d.Limits_Unlocked(0));
  EXPECT_FALSE(d.Limits_Unlocked(1));
  EXPECT_FALSE(d.Limits_Unlocked(3)) << "past the last limit";
  d.SetLimit_Max(0, 0);
  EXPECT_TRUE(d.AllValuesAreDefault());
  d.SetValue(d.ValuesCount() - 1, 1);  // the trailing entry no property names
  EXPECT_FALSE(d.AllValuesAreDefault());
  // Indexes outside the limits neither read nor write anything.
  d.SetLimit_Min(-1, 5);
  d.SetLimit_Max(3, 5);
  EXPECT_EQ(d.Limit_Min(-1), 0.0f);
  // The trailing entry still holds the 1 set above, so the writes outside the limits did not spill
  // into it.
  EXPECT_EQ(d.Value(d.ValuesCount() - 1), 1.0f);
}

class DatasetFiles : public testing::Test {
 protected:
  // Makes a new directory on every call, so a test must keep the returned path to find its file
  // again.
  QString Path(const char* Name) { return lvtest::NewTempDir(QStringLiteral("ds")) + QLatin1Char('/') + Name; }
  // Gives each limit its own numbers and text, so swapped or shifted entries show up: limit 1 gets
  // -1.5 to 1.5. The fractions are exact in binary, which lets ExpectSame compare without a
  // tolerance. The line breaks in the texts test that the keyed form can carry them.
  static void Fill(TQMT_InteractivityCommandSettingsDataset& D) {
    D.SetCalculationType(ivcalcType_Linear);
    D.SetTime_FadeIn(0.25f);
    D.SetTime_StayOn(-1);
    D.SetTime_FadeOut(2.5f);
    D.SetSpeed(3);
    for (int32_t i = 0; i < D.LimitsCount(); ++i) {
      D.SetLimit_Min(i, -float(i) - 0.5f);
      D.SetLimit_Max(i, float(i) + 0.5f);
      D.SetLimit_Description(i, QStringLiteral("Limit %1\r\nsecond line").arg(i));
    }
    D.SetDatasetDescription(QStringLiteral("Two\r\nlines"));
  }
  // WithTrailing decides whether the last value entry is compared. Without it, an 11-value dataset
  // is compared over entries 0 to 9.
  static void ExpectSame(const TQMT_InteractivityCommandSettingsDataset& A,
                         const TQMT_InteractivityCommandSettingsDataset& B, bool WithTrailing) {
    EXPECT_EQ(A.CalculationType(), B.CalculationType());
    for (int32_t i = 0; i < A.ValuesCount() - (WithTrailing ? 0 : 1); ++i) EXPECT_EQ(A.Value(i), B.Value(i)) << i;
    for (int32_t i = 0; i < A.LimitsCount(); ++i) EXPECT_EQ(A.Limit_Description(i), B.Limit_Description(i)) << i;
    EXPECT_EQ(A.DatasetDescription(), B.DatasetDescription());
  }
};

TEST_F(DatasetFiles, KeyedRoundTripKeepsTwoLineDescriptions) {
  const QString path = Path("keyed.orv");
  TQMT_InteractivityCommandSettingsDataset written = NewDataset(ivct_Object_RGB);
  Fill(written);
  {
    TSectionItemDatei f;
    f.SetDateiName(path);
    f.SetMode(pdmWriting);
    written.WriteData(f, QStringLiteral("Cmd_"));
    f.SetMode(pdmIdle);
  }
  // The section name is the caller's prefix followed by the dataset's ID, whose own brackets stay
  // inside the section's.
  EXPECT_TRUE(vistest::DocumentText(path).contains(QStringLiteral("[Cmd_InteractivityDataset[Object_RGB]]")));
  TSectionItemDatei f;
  f.SetDateiName(path);
  f.SetMode(pdmReading);
  TQMT_InteractivityCommandSettingsDataset read = NewDataset(ivct_Object_RGB);
  read.LoadData(f, QStringLiteral("Cmd_"));
  ExpectSame(written, read, false);
  EXPECT_EQ(read.Limit_Description(1), QStringLiteral("Limit 1\r\nsecond line"));
}

TEST_F(DatasetFiles, BinaryFormOfTheShaderDatasetHolds405ValuesAnd201Strings) {
  const QString path = Path("shader.bin");
  TQMT_InteractivityCommandSettingsDataset written = NewDataset(ivct_Shader);
  Fill(written);
  // Index 404 is the trailing entry, which Fill leaves alone; the binary form has to keep it.
  written.SetValue(404, 7);
  {
    // The scope closes the stream before the file's size is taken and the file is opened again.
    TQMTFileStream f(path, fmCreate);
    written.BinaryWriteData(f);
  }
  int64_t strings = 0;
  // A string takes 4 bytes plus 2 for each UTF-16 unit: "Limit 0", the line break and "second
  // line" are 20 units, so 44 bytes.
  for (int32_t i = 0; i < 200; ++i) strings += 4 + 2 * written.Limit_Description(i).size();
  strings += 4 + 2 * written.DatasetDescription().size();
  EXPECT_EQ(QFileInfo(path).size(), 4 + 405 * 8 + strings);
  TQMTFileStream f(path, fmOpenRead);
  TQMT_InteractivityCommandSettingsDataset read = NewDataset(ivct_Shader);
  read.BinaryReadData(f);
  ExpectSame(written, read, true);
  // Ending exactly at the end of the file shows that the reader consumes all that the writer
  // produced.
  EXPECT_EQ(f.Position(), f.Size());
}

}  // namespace
