// Global settings file and its INI class: values must survive a write and a read whatever the
// locale, bad file contents must give defaults instead of crashes or lost keys, and the
// GlobalSettings_ routines must stay consistent when many threads use them.

#include "common/LogCapture.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"

#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const QString kGS = QStringLiteral("Global Settings");

// ---- a locale with ',' as decimal separator, for one scope ----

class GermanLocaleScope {
 public:
  GermanLocaleScope() : fOldQt(QLocale()) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    fOldC = old ? old : "C";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    fCLocaleSet =
        std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr || std::setlocale(LC_ALL, "de_DE") != nullptr;
  }
  ~GermanLocaleScope() {
    std::setlocale(LC_ALL, fOldC.c_str());
    QLocale::setDefault(fOldQt);
  }
  bool CLocaleSet() const { return fCLocaleSet; }

 private:
  QLocale fOldQt;
  std::string fOldC;
  bool fCLocaleSet = false;
};

QString ReadText(const QString& Path) { return QString::fromUtf8(lvtest::ReadFile(Path)); }

// =========================================================================================
// TQMTIniFile

class IniFile : public testing::Test {
 protected:
  void SetUp() override { fDir = lvtest::NewTempDir(QStringLiteral("ini")); }
  QString PathOf(const QString& Name) const { return fDir + QLatin1Char('/') + Name; }
  QString fDir;
};

// A writer that reordered keys, used the locale's separators or matched names by case would
// change a hand-edited or older file on every save.
TEST_F(IniFile, WritesFileOrderAndFixedFormsAndMatchesNamesCaseInsensitively) {
  const QString path = PathOf(QStringLiteral("a.ini"));
  {
    GermanLocaleScope german;
    TQMTIniFile ini(path);
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("Zeta"), QStringLiteral("C:/Müller/ä €"));
    ini.WriteBool(QStringLiteral("Main"), QStringLiteral("Alpha"), true);
    ini.WriteBool(QStringLiteral("Main"), QStringLiteral("Beta"), false);
    ini.WriteFloat(QStringLiteral("Main"), QStringLiteral("Rate"), 1.5);
    ini.WriteInteger(QStringLiteral("Main"), QStringLiteral("Big"), 1234567);
    ini.WriteString(QStringLiteral("Other"), QStringLiteral("X"), QStringLiteral("1"));
    ini.WriteInteger(QStringLiteral("MAIN"), QStringLiteral("zeta"), 7);  // replaces in place
  }
  EXPECT_EQ(ReadText(path),
            QStringLiteral("[Main]\nZeta=7\nAlpha=1\nBeta=0\nRate=1.5\nBig=1234567\n\n[Other]\nX=1\n\n"));

  TQMTIniFile again(path);
  EXPECT_EQ(again.ReadInteger(QStringLiteral("main"), QStringLiteral("ZETA"), 0), 7);
  EXPECT_DOUBLE_EQ(again.ReadFloat(QStringLiteral("Main"), QStringLiteral("rate"), 0), 1.5);
  EXPECT_EQ(again.ReadSection(QStringLiteral("Main")), (QStringList{"Zeta", "Alpha", "Beta", "Rate", "Big"}));
  EXPECT_EQ(again.ReadSections(), (QStringList{"Main", "Other"}));
}

// Each of these values, stored unchecked, would inject keys or lose the value at the next read.
TEST_F(IniFile, RefusesTextsTheFileFormCannotHoldAndLogs) {
  lvtest::TLogCapture log;
  const QString path = PathOf(QStringLiteral("b.ini"));
  {
    TQMTIniFile ini(path);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("Name"), QStringLiteral("a\nInjected=1"));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("Key=Inner"), QStringLiteral("v"));
    ini.WriteString(QStringLiteral("S\r\n[Evil]"), QStringLiteral("K"), QStringLiteral("v"));
    ini.WriteString(QStringLiteral("S"), QString(), QStringLiteral("v"));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("Kept"), QStringLiteral("ok"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("S"), QStringLiteral("Name")));
  }
  EXPECT_TRUE(
      log.Contains(QStringLiteral("TQMTIniFile.WriteString exception: value holds a line break [S->Name = a")));
  TQMTIniFile again(path);
  EXPECT_EQ(again.ReadSections(), QStringList{QStringLiteral("S")});
  EXPECT_EQ(again.ReadSection(QStringLiteral("S")), QStringList{QStringLiteral("Kept")});
}

// An INI class whose store fails, as a full or broken medium would.
class FailingIniFile : public TQMTIniFile {
 public:
  using TQMTIniFile::TQMTIniFile;
  bool FailWriteString = false;
  void WriteString(const QString& S, const QString& I, const QString& V) override {
    if (FailWriteString) throw EIniFileException("medium broken");
    TQMTIniFile::WriteString(S, I, V);
  }

 protected:
  void StoreString(const QString&, const QString&, const QString&) override {
    throw EIniFileException("disk full");
  }
};

// A failing write must be logged with its key and let the program go on; the value is lost.
TEST_F(IniFile, FailedWritesAreLoggedAndTheProgramGoesOn) {
  lvtest::TLogCapture log;
  FailingIniFile ini(QString{});
  ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
  ini.WriteInteger(QStringLiteral("S"), QStringLiteral("N"), 5);
  EXPECT_TRUE(log.Contains(QStringLiteral("TQMTIniFile.WriteString exception: disk full [S->K = v]")));
  EXPECT_TRUE(log.Contains(QStringLiteral("TQMTIniFile.WriteString exception: disk full [S->N = 5]")));
  ini.FailWriteString = true;
  ini.WriteBool(QStringLiteral("S"), QStringLiteral("B"), true);
  EXPECT_TRUE(log.Contains(QStringLiteral("TQMTIniFile.WriteBool exception: medium broken [S->B = ?]")));
  EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("def")),
            QStringLiteral("def"));
}

// Stored texts and what they must read as; a reader that guessed would hand wrong values on.
enum class Kind { Bool, Int, Float };
struct ReadCase {
  const char* stored;  // nullptr: key missing
  Kind kind;
  double def;
  double want;
};

class IniFileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniFileRead, ParsesOrGivesTheDefault) {
  const ReadCase c = GetParam();
  const QString path = lvtest::NewTempDir(QStringLiteral("read")) + QStringLiteral("/r.ini");
  QByteArray text = "[S]\n";
  if (c.stored) text += QByteArray("K=") + c.stored + "\n";
  ASSERT_TRUE(lvtest::WriteFile(path, text));
  GermanLocaleScope german;
  TQMTIniFile ini(path);
  const QString s = QStringLiteral("S"), k = QStringLiteral("K");
  switch (c.kind) {
    case Kind::Bool:
      EXPECT_EQ(ini.ReadBool(s, k, c.def != 0), c.want != 0) << c.stored;
      break;
    case Kind::Int:
      EXPECT_EQ(ini.ReadInteger(s, k, int(c.def)), int(c.want)) << c.stored;
      break;
    case Kind::Float:
      EXPECT_DOUBLE_EQ(ini.ReadFloat(s, k, c.def), c.want) << c.stored;
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    IniFileCases, IniFileRead,
    testing::Values(ReadCase{"1", Kind::Bool, 0, 1}, ReadCase{"-1", Kind::Bool, 0, 1},
                    ReadCase{"7", Kind::Bool, 0, 1}, ReadCase{"0", Kind::Bool, 1, 0},
                    ReadCase{"yes", Kind::Bool, 0, 0}, ReadCase{"yes", Kind::Bool, 1, 1},
                    ReadCase{nullptr, Kind::Bool, 1, 1}, ReadCase{"42", Kind::Int, 0, 42},
                    ReadCase{" -17 ", Kind::Int, 0, -17}, ReadCase{"1.5", Kind::Int, 3, 3},
                    ReadCase{"99999999999", Kind::Int, 3, 3}, ReadCase{"", Kind::Int, 3, 3},
                    ReadCase{"12abc", Kind::Int, 3, 3}, ReadCase{"1.5", Kind::Float, 9, 1.5},
                    ReadCase{"1,5", Kind::Float, 9, 9}, ReadCase{"1E-5", Kind::Float, 9, 1e-5},
                    ReadCase{"-2.25", Kind::Float, 9, -2.25}, ReadCase{"1.5.0", Kind::Float, 9, 9},
                    ReadCase{"1e999", Kind::Float, 9, 9}, ReadCase{nullptr, Kind::Float, 9, 9}));

// The general float form: '.', 15 significant digits, exponent form outside 1E-5 .. 1E15.
struct FloatCase {
  double value;
  const char* text;
};

class IniFileFloatText : public testing::TestWithParam<FloatCase> {};

TEST_P(IniFileFloatText, WritesTheGeneralFormAndReadsItBack) {
  const FloatCase c = GetParam();
  GermanLocaleScope german;
  EXPECT_EQ(FloatToStrFixedSettings(c.value), QString::fromLatin1(c.text));
  double back = 0;
  ASSERT_TRUE(StrToFloatFixedSettings(QString::fromLatin1(c.text), back));
  EXPECT_NEAR(back, c.value, std::fabs(c.value) * 1e-14);
}

INSTANTIATE_TEST_SUITE_P(IniFileCases, IniFileFloatText,
                         testing::Values(FloatCase{1.0, "1"}, FloatCase{1.5, "1.5"}, FloatCase{-2.5, "-2.5"},
                                         FloatCase{0.0, "0"}, FloatCase{double(0.1f), "0.100000001490116"},
                                         FloatCase{double(1.02f), "1.01999998092651"},
                                         FloatCase{double(4.0f / 3.0f), "1.33333337306976"},
                                         FloatCase{123456789012345.0, "123456789012345"},
                                         FloatCase{1e15, "1E15"}, FloatCase{2.5e20, "2.5E20"},
                                         FloatCase{0.00001, "0.00001"}, FloatCase{0.0000012, "1.2E-6"},
                                         FloatCase{1234.5678, "1234.5678"}));

// Dates and times in the fixed German forms, whatever the locale; bad texts give the default.
TEST_F(IniFile, DatesAndTimesUseTheFixedGermanForms) {
  GermanLocaleScope german;
  TQMTIniFile ini(QString{});
  const QString s = QStringLiteral("D");
  const double day = 45284;  // 24.12.2023
  const double evening = day + (18 * 3600 + 30 * 60 + 5) / 86400.0;
  ini.WriteDateTime(s, QStringLiteral("DT"), evening);
  ini.WriteDateTime(s, QStringLiteral("Midnight"), day);
  ini.WriteDate(s, QStringLiteral("Date"), evening);
  ini.WriteTime(s, QStringLiteral("Time"), evening);
  EXPECT_EQ(ini.ReadString(s, QStringLiteral("DT"), {}), QStringLiteral("24.12.2023 18:30:05"));
  EXPECT_EQ(ini.ReadString(s, QStringLiteral("Midnight"), {}), QStringLiteral("24.12.2023"));
  EXPECT_EQ(ini.ReadString(s, QStringLiteral("Date"), {}), QStringLiteral("24.12.2023"));
  EXPECT_EQ(ini.ReadString(s, QStringLiteral("Time"), {}), QStringLiteral("18:30:05"));
  EXPECT_NEAR(ini.ReadDateTime(s, QStringLiteral("DT"), 0), evening, 1e-9);
  EXPECT_DOUBLE_EQ(ini.ReadDate(s, QStringLiteral("Date"), 0), day);
  EXPECT_NEAR(ini.ReadTime(s, QStringLiteral("Time"), 0), evening - day, 1e-9);

  ini.WriteString(s, QStringLiteral("Bad1"), QStringLiteral("31.02.2023"));
  ini.WriteString(s, QStringLiteral("Bad2"), QStringLiteral("2023-12-24"));
  ini.WriteString(s, QStringLiteral("Bad3"), QStringLiteral("25:00:00"));
  EXPECT_EQ(ini.ReadDate(s, QStringLiteral("Bad1"), -1), -1);
  EXPECT_EQ(ini.ReadDateTime(s, QStringLiteral("Bad2"), -1), -1);
  EXPECT_EQ(ini.ReadTime(s, QStringLiteral("Bad3"), -1), -1);
  EXPECT_EQ(ini.ReadDate(s, QStringLiteral("Missing"), -1), -1);
}

// Files written by hand or by older releases: BOM, CR LF, comments, repeats, 8-bit text and
// binary garbage must read what is valid and never crash.
TEST_F(IniFile, ReadsOddFilesWithoutLosingTheValidKeys) {
  lvtest::TLogCapture log;
  const QString a = PathOf(QStringLiteral("odd.ini"));
  ASSERT_TRUE(lvtest::WriteFile(
      a,
      "\xEF\xBB\xBFloose=1\r\n; comment\r\n[One]\r\n Key = v1 \r\nkey=second\r\nnoequals\r\n[two]\r\nX=2\r\n"
      "[ONE]\r\nLate=3\r\n"));
  TQMTIniFile odd(a);
  EXPECT_EQ(odd.ReadString(QStringLiteral("One"), QStringLiteral("Key"), {}), QStringLiteral(" v1 "));
  EXPECT_EQ(odd.ReadString(QStringLiteral("one"), QStringLiteral("Late"), {}), QStringLiteral("3"));
  EXPECT_EQ(odd.ReadSections(), (QStringList{"One", "two"}));
  EXPECT_EQ(odd.ReadSection(QStringLiteral("One")), (QStringList{"Key", "Late"}));

  const QString latin = PathOf(QStringLiteral("latin.ini"));
  ASSERT_TRUE(lvtest::WriteFile(latin, "[P]\nPath=C:\\M\xFCller\n"));
  TQMTIniFile old(latin);
  EXPECT_EQ(old.ReadString(QStringLiteral("P"), QStringLiteral("Path"), {}), QStringLiteral("C:\\Müller"));
  EXPECT_TRUE(log.Contains(QStringLiteral("is not UTF-8 text, read as Latin-1")));

  QByteArray garbage(4096, '\0');
  for (int i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 73 + 11) % 256);
  const QString bin = PathOf(QStringLiteral("garbage.ini"));
  ASSERT_TRUE(lvtest::WriteFile(bin, garbage));
  TQMTIniFile junk(bin);
  EXPECT_EQ(junk.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 5), 5);
}

// An unreadable file must not be replaced by an empty one when the object goes away.
TEST_F(IniFile, UnreadableFileIsNeverOverwritten) {
  lvtest::TLogCapture log;
  const QString folder = PathOf(QStringLiteral("folder.ini"));
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
  {
    TQMTIniFile ini(folder);
    EXPECT_TRUE(ini.LoadFailed());
    ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    EXPECT_FALSE(ini.UpdateFile());
  }
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inside")).isDir());
  EXPECT_TRUE(log.Contains(QStringLiteral("TQMTIniFile: cannot read [")));
}

// Writing goes through a side file renamed over the old one: no side file may be left, and an
// object over a missing file still writes it when it goes away.
TEST_F(IniFile, WriteBackLeavesOneWholeFile) {
  const QString path = PathOf(QStringLiteral("c.ini"));
  ASSERT_TRUE(lvtest::WriteFile(path, "[S]\nOld=1\n"));
  {
    TQMTIniFile ini(path);
    ini.WriteString(QStringLiteral("S"), QStringLiteral("New"), QStringLiteral("2"));
    EXPECT_TRUE(ini.UpdateFile());
  }
  EXPECT_EQ(ReadText(path), QStringLiteral("[S]\nOld=1\nNew=2\n\n"));
  EXPECT_EQ(QDir(fDir).entryList(QDir::Files), QStringList{QStringLiteral("c.ini")});

  const QString fresh = PathOf(QStringLiteral("fresh.ini"));
  { TQMTIniFile reader(fresh); }
  EXPECT_TRUE(QFile::exists(fresh));
}

// A reader that changed nothing leaves the file to the writer that saved while it was open
// (the warp editor saves while other readers of the same file come and go).
TEST_F(IniFile, AReaderThatChangedNothingKeepsAnotherWritersSave) {
  const QString path = PathOf(QStringLiteral("shared.ini"));
  ASSERT_TRUE(lvtest::WriteFile(path, "[S]\nK=1\n"));
  {
    TQMTIniFile reader(path);
    EXPECT_EQ(reader.ReadString(QStringLiteral("S"), QStringLiteral("K"), {}), QStringLiteral("1"));
    {
      TQMTIniFile writer(path);
      writer.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("2"));
    }
    EXPECT_EQ(ReadText(path), QStringLiteral("[S]\nK=2\n\n"));
  }
  EXPECT_EQ(ReadText(path), QStringLiteral("[S]\nK=2\n\n"));

  // A changed object still writes its contents when it goes away.
  {
    TQMTIniFile changer(path);
    changer.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("3"));
  }
  EXPECT_EQ(ReadText(path), QStringLiteral("[S]\nK=3\n\n"));
}

// =========================================================================================
// The GlobalSettings_ routines

QString g_BoxText, g_BoxCaption;
int g_BoxFlags = -1, g_BoxTimeOut = -1, g_ExitCode = -1;

int RecordBox(const QString& Text, const QString& Caption, int Flags, int TimeOut) {
  g_BoxText = Text;
  g_BoxCaption = Caption;
  g_BoxFlags = Flags;
  g_BoxTimeOut = TimeOut;
  return 1;
}
void RecordExit(int Code) { g_ExitCode = Code; }

class SettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    CloseGlobalSettings();
    g_BoxText.clear();
    g_ExitCode = -1;
    SetGlobalSettingsMessageBoxHook(&RecordBox);
    SetGlobalSettingsExitHook(&RecordExit);
    fDir = lvtest::NewTempDir(QStringLiteral("settings"));
    SetGlobalSettingsFolder(fDir + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
    fPath = fDir + QStringLiteral("/lumaVISO_test.INI");
  }
  void TearDown() override {
    SetRealtimeClockSpeedRate(1.0);
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
    SetGlobalSettingsMessageBoxHook(nullptr);
    SetGlobalSettingsExitHook(nullptr);
  }
  QString fDir, fPath;
};

TEST_F(SettingsFile, OpeningRecordsTheOldVersionAndStoresTheCurrentOne) {
  // The previous version is what conversions of old settings depend on.
  ASSERT_TRUE(lvtest::WriteFile(fPath, "[Global Settings]\nSoftware-Version=480\n"));
  EXPECT_EQ(GlobalSettings_ReadInteger(kGS, QStringLiteral("Software-Version"), 0), 580);
  EXPECT_EQ(PreviousSoftwareVersion(), 480);
  EXPECT_FALSE(GlobalSettingsFirstStart());
  CloseGlobalSettings();
  EXPECT_TRUE(ReadText(fPath).contains(QStringLiteral("Software-Version=580\n")));
}

TEST_F(SettingsFile, FirstStartIsSeenWithoutCreatingTheFile) {
  // The set-up's look-only call must not create the file it asks about.
  OpenGlobalSettings(false);
  EXPECT_TRUE(GlobalSettingsFirstStart());
  EXPECT_FALSE(QFile::exists(fPath));
  EXPECT_EQ(GlobalSettingsFileName(), fPath);
  GlobalSettings_WriteInteger(kGS, QStringLiteral("TimeFormat"), 2);
  EXPECT_EQ(PreviousSoftwareVersion(), 0);
}

TEST_F(SettingsFile, TheFileChangesOnlyAtClosingAndComesBackWhenDeleted) {
  // Deleting the file while the program runs must not lose the settings at exit.
  GlobalSettings_WriteString(kGS, QStringLiteral("TempPath"), QStringLiteral("/tmp/x"));
  EXPECT_FALSE(QFile::exists(fPath));
  CloseGlobalSettings();
  EXPECT_TRUE(ReadText(fPath).contains(QStringLiteral("TempPath=/tmp/x\n")));
  EXPECT_EQ(GlobalSettings_ReadString(kGS, QStringLiteral("tempPATH"), {}), QStringLiteral("/tmp/x"));
  ASSERT_TRUE(QFile::remove(fPath));
  GlobalSettings_WriteBool(kGS, QStringLiteral("Lock_ToolsWindows"), true);
  CloseGlobalSettings();
  const QString text = ReadText(fPath);
  EXPECT_TRUE(text.contains(QStringLiteral("TempPath=/tmp/x\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("Lock_ToolsWindows=1\n")));
}

TEST_F(SettingsFile, UnreadableFileShowsTheBoxAndEndsTheProcess) {
  // A settings file that cannot be read must stop the program instead of being replaced.
  ASSERT_TRUE(QDir().mkpath(fPath));
  EXPECT_EQ(GlobalSettings_ReadInteger(kGS, QStringLiteral("TimeFormat"), 1), 1);
  EXPECT_EQ(g_BoxText, QStringLiteral("Inifile creation failed"));
  EXPECT_EQ(g_BoxCaption, QStringLiteral("Init-error"));
  EXPECT_EQ(g_BoxFlags, 0);
  EXPECT_EQ(g_BoxTimeOut, 20000);
  EXPECT_EQ(g_ExitCode, 1);
  EXPECT_EQ(GetGlobalSettingsFile(), nullptr);
  CloseGlobalSettings();
  EXPECT_TRUE(QFileInfo(fPath).isDir());
}

struct RateCase {
  const char* stored;
  double want;
};

class SettingsClockRate : public SettingsFile, public testing::WithParamInterface<RateCase> {};

// The stored clock rate sets the program clock; a comma form or a rate that would stop the
// clock must leave it at its current rate.
TEST_P(SettingsClockRate, OpeningAppliesOnlyAUsableRate) {
  SetRealtimeClockSpeedRate(1.0);
  ASSERT_TRUE(lvtest::WriteFile(
      fPath, QByteArray("[Global Settings]\nRealtimeClockSpeedRate=") + GetParam().stored + "\n"));
  GermanLocaleScope german;
  OpenGlobalSettings(true);
  EXPECT_DOUBLE_EQ(GetRealtimeClockSpeedRate(), GetParam().want) << GetParam().stored;
}

INSTANTIATE_TEST_SUITE_P(SettingsCases, SettingsClockRate,
                         testing::Values(RateCase{"1.5", 1.5}, RateCase{"1,5", 1.0}, RateCase{"0", 1.0},
                                         RateCase{"-2", 1.0}, RateCase{"nan", 1.0}, RateCase{"fast", 1.0}));

TEST_F(SettingsFile, NumbersAndBooleansKeepTheirFormUnderACommaLocale) {
  // A locale-dependent writer would store "1,5", which the reader then turns into the default.
  GermanLocaleScope german;
  if (!german.CLocaleSet()) std::printf("de_DE C locale not installed; only QLocale is German\n");
  GlobalSettings_WriteFloat(QStringLiteral("Sec"), QStringLiteral("F"), 1.5);
  GlobalSettings_WriteFloat(QStringLiteral("Sec"), QStringLiteral("G"), 1234567.25);
  GlobalSettings_WriteBool(QStringLiteral("Sec"), QStringLiteral("On"), true);
  GlobalSettings_WriteBool(QStringLiteral("Sec"), QStringLiteral("Off"), false);
  CloseGlobalSettings();
  const QString text = ReadText(fPath);
  EXPECT_TRUE(text.contains(QStringLiteral("\nF=1.5\nG=1234567.25\nOn=1\nOff=0\n"))) << text.toStdString();
  EXPECT_DOUBLE_EQ(GlobalSettings_ReadFloat(QStringLiteral("Sec"), QStringLiteral("F"), 0), 1.5);
  EXPECT_TRUE(GlobalSettings_ReadBool(QStringLiteral("Sec"), QStringLiteral("On"), false));
  EXPECT_FALSE(GlobalSettings_ReadBool(QStringLiteral("Sec"), QStringLiteral("Off"), true));
}

TEST_F(SettingsFile, RectanglesKeepTheSystemsEdgesAndTakeMissingFieldsFromTheRectangle) {
  // Right and bottom lie one past the rectangle, as in files of the system.
  GlobalSettings_WriteRect(QStringLiteral("Win"), QStringLiteral("Main"), QRect(10, 20, 300, 200));
  TQMTIniFile* f = GetGlobalSettingsFile();
  {
    std::scoped_lock lock(GlobalSettingsLock());
    EXPECT_EQ(f->ReadSection(QStringLiteral("Win")),
              (QStringList{"Main_Left", "Main_Top", "Main_Right", "Main_Bottom"}));
    EXPECT_EQ(f->ReadInteger(QStringLiteral("Win"), QStringLiteral("Main_Right"), 0), 310);
    EXPECT_EQ(f->ReadInteger(QStringLiteral("Win"), QStringLiteral("Main_Bottom"), 0), 220);
  }
  QRect r;
  GlobalSettings_ReadRect(QStringLiteral("Win"), QStringLiteral("Main"), r);
  EXPECT_EQ(r, QRect(10, 20, 300, 200));

  GlobalSettings_WriteInteger(QStringLiteral("Win"), QStringLiteral("Half_Left"), 5);
  QRect half(1, 2, 30, 40);
  GlobalSettings_ReadRect(QStringLiteral("Win"), QStringLiteral("Half"), half);
  EXPECT_EQ(half, QRect(QPoint(5, 2), QPoint(30, 41)));
}

TEST_F(SettingsFile, FontsRoundTripAndMissingOrBadKeysLeaveTheFont) {
  TORVFont font;
  font.Name = QStringLiteral("DejaVu Sans");
  font.CharSet = 238;
  font.Color = 0x00FF8040;
  font.Height = -16;
  font.Pitch = 2;
  font.Size = 12;
  font.Bold = true;
  font.StrikeOut = true;
  GlobalSettings_WriteFont(QStringLiteral("Fonts"), QStringLiteral("Track"), font);
  TORVFont back;
  GlobalSettings_ReadFont(QStringLiteral("Fonts"), QStringLiteral("Track"), back);
  EXPECT_EQ(back, font);

  TORVFont untouched;
  untouched.Italic = true;
  const TORVFont before = untouched;
  GlobalSettings_ReadFont(QStringLiteral("Fonts"), QStringLiteral("Missing"), untouched);
  EXPECT_EQ(untouched, before);

  GlobalSettings_WriteInteger(QStringLiteral("Fonts"), QStringLiteral("BadFontPitch"), 9);
  GlobalSettings_WriteInteger(QStringLiteral("Fonts"), QStringLiteral("BadFontCharSet"), 300);
  GlobalSettings_WriteBool(QStringLiteral("Fonts"), QStringLiteral("BadFontStyleUnderline"), true);
  GlobalSettings_ReadFont(QStringLiteral("Fonts"), QStringLiteral("Bad"), untouched);
  EXPECT_EQ(untouched.Pitch, before.Pitch);
  EXPECT_EQ(untouched.CharSet, before.CharSet);
  EXPECT_TRUE(untouched.Underline);
  EXPECT_TRUE(untouched.Italic);  // each style key sets only its own style
}

TEST_F(SettingsFile, ManyThreadsNeverSeeHalfARectangleOrLoseAValue) {
  // Without one lock over the whole file and over all four keys, threads would corrupt the
  // key lists or read a rectangle half old, half new.
  GlobalSettings_WriteRect(QStringLiteral("T"), QStringLiteral("R"), QRect(0, 0, 0, 0));
  constexpr int kThreads = 8;
  constexpr int kRounds = 300;
  std::atomic<int> torn{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &torn] {
      const QString key = QStringLiteral("Key") + QString::number(t);
      for (int n = 0; n < kRounds; ++n) {
        GlobalSettings_WriteInteger(QStringLiteral("T"), key, n);
        if (GlobalSettings_ReadInteger(QStringLiteral("T"), key, -1) != n) ++torn;
        if (t % 2 == 0) {
          GlobalSettings_WriteRect(QStringLiteral("T"), QStringLiteral("R"), QRect(n, n, n, n));
        } else {
          QRect r;
          GlobalSettings_ReadRect(QStringLiteral("T"), QStringLiteral("R"), r);
          if (r.x() != r.y() || r.width() != r.x() || r.height() != r.x()) ++torn;
        }
        GlobalSettings_WriteString(QStringLiteral("Shared"), QStringLiteral("Last"), key);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(torn.load(), 0);
  CloseGlobalSettings();
  const QString text = ReadText(fPath);
  for (int t = 0; t < kThreads; ++t)
    EXPECT_TRUE(text.contains(QStringLiteral("Key%1=%2\n").arg(t).arg(kRounds - 1))) << t;
}

TEST_F(SettingsFile, WithoutAFolderTheSettingsStayInMemory) {
  // Code that reads a setting before the set-up chose the folder must not write a stray file
  // into the working folder.
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
  GlobalSettings_WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
  EXPECT_EQ(GlobalSettings_ReadString(QStringLiteral("S"), QStringLiteral("K"), {}), QStringLiteral("v"));
  CloseGlobalSettings();
  EXPECT_FALSE(QFile::exists(QStringLiteral(".INI")));
  EXPECT_EQ(g_ExitCode, -1);
}

// =========================================================================================
// Lock password verifier

TEST(SettingsLockPassword, VerifierIsSaltedAndComparesWithoutAsciiCase) {
  // A plain or unsalted hash would let anyone with the settings file read or look up the password.
  const QString v1 = LockPassword_MakeVerifier(QStringLiteral("Geheim42"));
  const QString v2 = LockPassword_MakeVerifier(QStringLiteral("Geheim42"));
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^sha256\\$[0-9a-f]{32}\\$[0-9a-f]{64}$")).match(v1).hasMatch())
      << v1.toStdString();
  EXPECT_NE(v1, v2);
  EXPECT_FALSE(v1.contains(QStringLiteral("Geheim"), Qt::CaseInsensitive));
  EXPECT_TRUE(LockPassword_IsVerifier(v1));
  EXPECT_TRUE(LockPassword_Verify(QStringLiteral("GEHEIM42"), v1));
  EXPECT_TRUE(LockPassword_Verify(QStringLiteral("geheim42"), v2));
  EXPECT_FALSE(LockPassword_Verify(QStringLiteral("geheim43"), v1));
  EXPECT_FALSE(LockPassword_Verify(QString(), v1));
  EXPECT_EQ(LockPassword_MakeVerifier(QString()), QString());
  EXPECT_TRUE(LockPassword_Verify(QString(), QString()));
  EXPECT_FALSE(LockPassword_Verify(QStringLiteral("x"), QString()));
}

TEST(SettingsEditPassword, VerifierIsSaltedAndRespectsCase) {
  // The edit lock of a project compares exactly; a lock-password verifier is not taken for one.
  const QString v = EditPassword_MakeVerifier(QStringLiteral("Geheim42"));
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^sha256cs\\$[0-9a-f]{32}\\$[0-9a-f]{64}$")).match(v).hasMatch())
      << v.toStdString();
  EXPECT_TRUE(EditPassword_IsVerifier(v));
  EXPECT_FALSE(LockPassword_IsVerifier(v));
  EXPECT_FALSE(EditPassword_IsVerifier(LockPassword_MakeVerifier(QStringLiteral("Geheim42"))));
  EXPECT_TRUE(EditPassword_Verify(QStringLiteral("Geheim42"), v));
  EXPECT_FALSE(EditPassword_Verify(QStringLiteral("geheim42"), v));
  EXPECT_FALSE(EditPassword_Verify(QStringLiteral("GEHEIM42"), v));
  EXPECT_TRUE(EditPassword_Verify(QStringLiteral("Old"), QStringLiteral("Old")));  // older clear text
  EXPECT_FALSE(EditPassword_Verify(QStringLiteral("old"), QStringLiteral("Old")));
  EXPECT_TRUE(EditPassword_IsVerifier(EditPassword_VerifierToStore(QStringLiteral("Old"))));
  EXPECT_EQ(EditPassword_VerifierToStore(v), v);
}

TEST(SettingsLockPassword, OldClearTextIsAcceptedOnceAndHashedAtTheNextSave) {
  // A clear-text password of an older release must keep unlocking and must leave the file.
  EXPECT_FALSE(LockPassword_IsVerifier(QStringLiteral("Secret")));
  EXPECT_TRUE(LockPassword_Verify(QStringLiteral("sECRET"), QStringLiteral("Secret")));
  EXPECT_FALSE(LockPassword_Verify(QStringLiteral("Secret1"), QStringLiteral("Secret")));
  const QString stored = LockPassword_VerifierToStore(QStringLiteral("Secret"));
  EXPECT_TRUE(LockPassword_IsVerifier(stored));
  EXPECT_TRUE(LockPassword_Verify(QStringLiteral("secret"), stored));
  EXPECT_EQ(LockPassword_VerifierToStore(stored), stored);
  EXPECT_EQ(LockPassword_VerifierToStore(QString()), QString());
}

TEST_F(SettingsFile, ThePasswordKeyNeverReachesTheFileInTheClear) {
  ASSERT_TRUE(lvtest::WriteFile(fPath, "[Global Settings]\nLock_ToolsWindows_Password=Secret\n"));
  const QString old = GlobalSettings_ReadString(kGS, QStringLiteral("Lock_ToolsWindows_Password"), {});
  EXPECT_TRUE(LockPassword_Verify(QStringLiteral("SECRET"), old));
  GlobalSettings_WriteString(kGS, QStringLiteral("lock_toolswindows_password"),
                             old);  // the set-up's exit step
  CloseGlobalSettings();
  const QString text = ReadText(fPath);
  EXPECT_FALSE(text.contains(QStringLiteral("Secret")));
  const QString now = GlobalSettings_ReadString(kGS, QStringLiteral("Lock_ToolsWindows_Password"), {});
  EXPECT_TRUE(LockPassword_IsVerifier(now));
  EXPECT_TRUE(LockPassword_Verify(QStringLiteral("secret"), now));
}

}  // namespace
