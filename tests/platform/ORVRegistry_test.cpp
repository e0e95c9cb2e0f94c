#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "platform/ORVRegistry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList g_Reported;
void CollectReport(const QString& text) { g_Reported.append(text); }

mode_t ModeOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// Each test gets its own user and machine roots, so no state carries over.
class RegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    FOldConfig = qgetenv("XDG_CONFIG_HOME");
    FConfig = lvtest::NewTempDir(QStringLiteral("regcfg"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FConfig));
    FMachine = lvtest::NewTempDir(QStringLiteral("regmachine")) + QStringLiteral("/registry");
    SetMachineRegistryFolder(FMachine);
    g_Reported.clear();
    SetRegistryLogHook(&CollectReport);
  }
  void TearDown() override {
    SetRegistryLogHook(nullptr);
    SetMachineRegistryFolder(QString());
    qputenv("XDG_CONFIG_HOME", FOldConfig);
  }
  QString UserFile() const { return FConfig + QStringLiteral("/lumaVISO/registry/HKEY_CURRENT_USER.ini"); }

  QByteArray FOldConfig;
  QString FConfig;
  QString FMachine;
};

// ---- texts ----

struct TextCase {
  const char* what;
  QString text;
};

class RegistryText : public RegistryTest, public testing::WithParamInterface<TextCase> {};

TEST_P(RegistryText, SurvivesTheFile) {
  // Fault: an escaping slip turns a queued file name or command into another text (or cuts
  // the file there), so the running instance opens the wrong thing.
  {
    TORVRegistry w;
    ASSERT_TRUE(w.OpenKey(QStringLiteral("\\Software\\ORV Team Halder\\Texts"), true));
    w.WriteString(QStringLiteral("value"), GetParam().text);
    w.WriteString(QStringLiteral("after"), QStringLiteral("still here"));
  }
  TORVRegistry r;
  ASSERT_TRUE(r.OpenKeyReadOnly(QStringLiteral("\\Software\\ORV Team Halder\\Texts")));
  EXPECT_EQ(r.ReadString(QStringLiteral("value")), GetParam().text);
  EXPECT_EQ(r.ReadString(QStringLiteral("after")), QStringLiteral("still here"));
  EXPECT_TRUE(g_Reported.isEmpty()) << g_Reported.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    RegistryTexts, RegistryText,
    testing::Values(TextCase{"empty", QString()}, TextCase{"path", QStringLiteral("/home/a b/Show 1.ORV_Macro")},
                    TextCase{"quotes", QStringLiteral("say \"hi\" \\ \\\\n end\\")},
                    TextCase{"breaks", QStringLiteral("line1\nline2\r\nline3\r")},
                    TextCase{"controls", QString::fromUtf16(u"tab\tbell\u0007del\u007f")},
                    TextCase{"brackets", QStringLiteral("[Section]\n\"x\"=\"y\"\n@=z")},
                    TextCase{"blanks", QStringLiteral("  leading and trailing  ")},
                    TextCase{"unicode", QString::fromUtf16(u"Bühne € 舞台 \U0001F3AD")}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.what); });

// ---- order, keys and access ----

TEST_F(RegistryTest, ValuesAreListedInCreationOrder) {
  // Fault: a sorted listing hands "4711_10" out before "4711_2", and a re-used name before
  // older entries, so files handed over open in the wrong order.
  TORVRegistry reg;
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Q"), true));
  for (const char* name : {"4711_2", "4711_10", "4711_0", "100_1"}) reg.WriteString(QString::fromLatin1(name), QStringLiteral("x"));
  EXPECT_EQ(reg.GetValueNames(), (QStringList{"4711_2", "4711_10", "4711_0", "100_1"}));

  ASSERT_TRUE(reg.DeleteValue(QStringLiteral("4711_2")));
  reg.WriteString(QStringLiteral("4711_2"), QStringLiteral("again"));      // re-created: last
  reg.WriteString(QStringLiteral("4711_10"), QStringLiteral("changed"));  // overwritten: keeps its place
  EXPECT_EQ(reg.GetValueNames(), (QStringList{"4711_10", "4711_0", "100_1", "4711_2"}));
  EXPECT_EQ(reg.ReadString(QStringLiteral("4711_10")), QStringLiteral("changed"));
  EXPECT_FALSE(reg.DeleteValue(QStringLiteral("missing")));
}

TEST_F(RegistryTest, KeysOpenCreateAndDelete) {
  // Fault: keys that compare by case, relative paths taken from the root, or a delete that
  // leaves sub-keys behind make the manager read or remove the wrong key.
  TORVRegistry reg;
  EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Software\\ORV Team Halder\\Cache"), false));
  EXPECT_FALSE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\ORV Team Halder")));
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\ORV Team Halder\\Cache"), true));
  EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\ORV Team Halder\\Cache"));
  reg.WriteString(QStringLiteral("Cache_Location"), QStringLiteral("/data/cache/"));
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("Sub/Deeper"), true));  // relative, '/' accepted
  EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\ORV Team Halder\\Cache\\Sub\\Deeper"));
  reg.CloseKey();

  EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\SOFTWARE\\orv team halder\\cache")));
  ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("software\\ORV TEAM HALDER\\CACHE")));
  EXPECT_EQ(reg.ReadString(QStringLiteral("cache_location")), QStringLiteral("/data/cache/"));
  EXPECT_EQ(reg.ReadString(QStringLiteral("absent")), QString());
  EXPECT_EQ(reg.GetKeyNames(), QStringList{QStringLiteral("Sub")});
  EXPECT_THROW(reg.WriteString(QStringLiteral("x"), QStringLiteral("y")), ERegistryException);  // read-only

  reg.CloseKey();
  ASSERT_TRUE(reg.DeleteKey(QStringLiteral("\\Software\\ORV Team Halder\\Cache")));
  EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\Software\\ORV Team Halder\\Cache\\Sub\\Deeper")));
  EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\Software\\ORV Team Halder")));
  EXPECT_FALSE(reg.DeleteKey(QStringLiteral("\\Software\\ORV Team Halder\\Cache")));

  TORVRegistry reader(KEY_READ);
  EXPECT_FALSE(reader.OpenKey(QStringLiteral("\\Software\\New"), true));  // no right to create
}

TEST_F(RegistryTest, ClassesRootIsTheUsersSoftwareClasses) {
  // Fault: the classes root written to a file of its own would not be seen under the user's
  // "Software\Classes", where per-user classes belong.
  TORVRegistry classes;
  classes.SetRootKey(TRegRootKey::HKEY_CLASSES_ROOT);
  ASSERT_TRUE(classes.OpenKey(QStringLiteral("\\.ORV_Macro"), true));
  classes.WriteString(QString(), QStringLiteral("ORV.lumaVISO server\\.ORV_Macro"));
  TORVRegistry user;
  ASSERT_TRUE(user.OpenKeyReadOnly(QStringLiteral("\\Software\\Classes\\.ORV_Macro")));
  EXPECT_EQ(user.ReadString(QString()), QStringLiteral("ORV.lumaVISO server\\.ORV_Macro"));
}

// ---- privacy of the user's root ----

TEST_F(RegistryTest, UserRootIsOwnerOnly) {
  // Fault: the hand-over queue's entries run as commands; a root folder or file others can
  // read or write lets them see or plant commands.
  const QString folder = FConfig + QStringLiteral("/lumaVISO/registry");
  ASSERT_TRUE(QDir().mkpath(folder));
  ::chmod(QFile::encodeName(folder).constData(), 0775);  // as an older run with umask 002 left it
  const mode_t oldMask = ::umask(0);
  {
    TORVRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\ORV Team Halder\\Caldrix2_FilesToOpen"), true));
    reg.WriteString(QStringLiteral("1_0"), QStringLiteral("/show.ORV_Macro"));
  }
  ::umask(oldMask);
  EXPECT_EQ(ModeOf(folder), mode_t(0700));
  EXPECT_EQ(ModeOf(UserFile()), mode_t(0600));
  EXPECT_EQ(RegistryRootFile(TRegRootKey::HKEY_CURRENT_USER), UserFile());
}

TEST_F(RegistryTest, UserRootOfAnotherOwnerIsRefused) {
  // Fault: a registry folder that belongs to someone else is trusted, so their values would
  // be handed to the program as queued commands.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
  const QString folder = FConfig + QStringLiteral("/lumaVISO/registry");
  ASSERT_TRUE(lvtest::WriteFile(folder + QStringLiteral("/HKEY_CURRENT_USER.ini"),
                                "[Software\\ORV Team Halder\\Caldrix2_FilesToOpen]\n\"1_0\"=\".evil\"\n"));
  ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
  TORVRegistry reg;
  EXPECT_FALSE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\ORV Team Halder\\Caldrix2_FilesToOpen")));
  EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Software\\ORV Team Halder\\Caldrix2_FilesToOpen"), true));
  EXPECT_FALSE(g_Reported.isEmpty());
  ::chown(QFile::encodeName(folder).constData(), 0, 0);
}

// ---- machine root ----

TEST_F(RegistryTest, MachineRootFolderChoiceAndReading) {
  // Fault: the machine-wide folder overrides are looked for in the wrong place or the
  // setting does not win over the environment.
  const QString envFolder = lvtest::NewTempDir(QStringLiteral("regenv"));
  qputenv("LV_MACHINE_CONFIG_DIR", QFile::encodeName(envFolder));
  EXPECT_EQ(RegistryRootFolder(TRegRootKey::HKEY_LOCAL_MACHINE), FMachine);
  SetMachineRegistryFolder(QString());
  EXPECT_EQ(RegistryRootFolder(TRegRootKey::HKEY_LOCAL_MACHINE), envFolder);
  qunsetenv("LV_MACHINE_CONFIG_DIR");
  EXPECT_EQ(RegistryRootFolder(TRegRootKey::HKEY_LOCAL_MACHINE), QStringLiteral("/etc/xdg/lumaVISO/registry"));
  SetMachineRegistryFolder(FMachine);

  // As an administrator writes it by hand: comments, blanks, CR LF.
  ASSERT_TRUE(lvtest::WriteFile(FMachine + QStringLiteral("/HKEY_LOCAL_MACHINE.ini"),
                                "; machine-wide\r\n[SOFTWARE\\ORV Team Halder\\lumaVISO server]\r\n"
                                "  \"ORV Macros\"=\"/srv/shows/macros/../library\"\r\n"));
  TORVRegistry reg;
  reg.SetRootKey(TRegRootKey::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\SOFTWARE\\ORV Team Halder\\lumaVISO server")));
  EXPECT_EQ(reg.ReadString(QStringLiteral("ORV Macros")), QStringLiteral("/srv/shows/macros/../library"));
  EXPECT_TRUE(g_Reported.isEmpty());
}

TEST_F(RegistryTest, MachineRootThatCannotBeWrittenIsReadOnly) {
  // Fault: a write to a machine root the user may not change reports success, or breaks
  // reading it.
  const QString blocker = lvtest::NewTempDir(QStringLiteral("regblock")) + QStringLiteral("/file");
  ASSERT_TRUE(lvtest::WriteFile(blocker, "not a folder"));
  SetMachineRegistryFolder(blocker + QStringLiteral("/registry"));  // can never be made
  TORVRegistry reg;
  reg.SetRootKey(TRegRootKey::HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\ORV Team Halder"), true));
  EXPECT_FALSE(reg.OpenKeyReadOnly(QStringLiteral("\\SOFTWARE\\ORV Team Halder")));

  if (::geteuid() == 0) return;  // root may write to any folder
  ASSERT_TRUE(lvtest::WriteFile(FMachine + QStringLiteral("/HKEY_LOCAL_MACHINE.ini"), "[SOFTWARE\\A]\n\"v\"=\"1\"\n"));
  SetMachineRegistryFolder(FMachine);
  ::chmod(QFile::encodeName(FMachine).constData(), 0555);
  EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\A"), false));  // full access refused
  ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\SOFTWARE\\A")));
  EXPECT_EQ(reg.ReadString(QStringLiteral("v")), QStringLiteral("1"));
  ::chmod(QFile::encodeName(FMachine).constData(), 0755);
}

// ---- damaged files ----

TEST_F(RegistryTest, DamagedFileKeepsWhatCanBeRead) {
  // Fault: one garbled or cut line makes the whole root unreadable, crashes the reader, or is
  // silently dropped; a value of another kind is lost when the file is written again.
  ASSERT_TRUE(lvtest::WriteFile(UserFile(),
                                "garbage before any key\n"
                                "[Software\\Q]\n"
                                "\"good\"=\"kept\"\n"
                                "\"number\"=dword:00000001\n"
                                "no equals sign here\n"
                                "\"cut\"=\"half a val"));
  TORVRegistry reg;
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Q"), false));
  EXPECT_EQ(reg.GetValueNames(), (QStringList{"good", "number", "cut"}));
  EXPECT_EQ(reg.ReadString(QStringLiteral("good")), QStringLiteral("kept"));
  EXPECT_THROW(reg.ReadString(QStringLiteral("number")), ERegistryException);
  EXPECT_THROW(reg.ReadString(QStringLiteral("cut")), ERegistryException);
  ASSERT_EQ(g_Reported.size(), 1);  // once per state of the file, not per read
  EXPECT_TRUE(g_Reported.first().contains(QStringLiteral("line 1"))) << g_Reported.first().toStdString();
  EXPECT_TRUE(g_Reported.first().contains(QStringLiteral("line 5")));

  reg.WriteString(QStringLiteral("new"), QStringLiteral("v"));
  EXPECT_TRUE(lvtest::ReadFile(UserFile()).contains("\"number\"=dword:00000001"));
  EXPECT_EQ(reg.GetValueNames(), (QStringList{"good", "number", "cut", "new"}));
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  // Fault: two writers read the file, each adds its value and writes it back: one value is
  // lost unless every change is one locked read-modify-write.
  constexpr int kPerThread = 40;
  std::atomic<int> failures{0};
  auto writer = [&failures](int id) {
    TORVRegistry reg;
    if (!reg.OpenKey(QStringLiteral("\\Software\\Q"), true)) {
      ++failures;
      return;
    }
    for (int i = 0; i < kPerThread; ++i) {
      try {
        reg.WriteString(QString::number(id) + QLatin1Char('_') + QString::number(i), QStringLiteral("v"));
      } catch (const ERegistryException&) {
        ++failures;
      }
    }
  };
  std::thread a(writer, 1);
  std::thread b(writer, 2);
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0);
  TORVRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Q")));
  EXPECT_EQ(reg.GetValueNames().size(), 2 * kPerThread);
}

}  // namespace
