#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/GlobalRegistry_Manager.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "platform/InstanceLock.h"
#include "platform/ORVRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <atomic>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace {

const QString kQueueKey = QStringLiteral("\\Software\\ORV Team Halder\\Caldrix2_FilesToOpen");

QString Pid() { return QString::number(QCoreApplication::applicationPid()); }

QStringList QueueNames() {
  TORVRegistry reg;
  if (!reg.OpenKeyReadOnly(kQueueKey)) return {};
  return reg.GetValueNames();
}

// ---- helper process ----

// Runs only as the second instance the tests below start; the test main gave it folders of
// its own, so the parent's configuration and runtime folders are put back first.
TEST(GlobalRegistryHelper, Run) {
  const QByteArray role = qgetenv("LV_GLOBALREGISTRY_HELPER");
  if (role.isEmpty()) GTEST_SKIP() << "only run as a helper process";
  qputenv("XDG_CONFIG_HOME", qgetenv("LV_HELPER_CONFIG_HOME"));
  qputenv("XDG_RUNTIME_DIR", qgetenv("LV_HELPER_RUNTIME_DIR"));
  if (role == "queue") {
    TGlobalRegistryManager manager;
    for (const QString& entry : qEnvironmentVariable("LV_HELPER_ENTRIES").split(QLatin1Char('|'))) {
      ASSERT_TRUE(manager.AddCommandToExecute(entry));
    }
  } else if (role == "hold") {
    const QString name = qEnvironmentVariable("LV_HELPER_NAME");
    TNamedMutex mutex(QString::fromLatin1(GlobalRegistryManagerMutexName));
    ASSERT_TRUE(mutex.TryLock(30000));
    ASSERT_TRUE(TNamedEvent(name + QStringLiteral("_Locked")).Set());
    ASSERT_TRUE(TNamedEvent(name + QStringLiteral("_Release")).Wait(30000));
    ASSERT_TRUE(mutex.Unlock());
  }
}

std::unique_ptr<QProcess> StartHelper(const char* role, const QString& entries, const QString& name = QString()) {
  auto p = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LV_GLOBALREGISTRY_HELPER"), QString::fromLatin1(role));
  env.insert(QStringLiteral("LV_HELPER_CONFIG_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"));
  env.insert(QStringLiteral("LV_HELPER_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
  env.insert(QStringLiteral("LV_HELPER_ENTRIES"), entries);
  env.insert(QStringLiteral("LV_HELPER_NAME"), name);
  p->setProcessEnvironment(env);
  p->setProcessChannelMode(QProcess::MergedChannels);
  p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=GlobalRegistryHelper.Run")});
  return p;
}

void ExpectHelperPassed(QProcess& p) {
  ASSERT_TRUE(p.waitForFinished(60000));
  const QByteArray out = p.readAll();
  EXPECT_EQ(p.exitCode(), 0) << out.constData();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}

// ---- fixture: private folders, the log, one manager ----

class GlobalRegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"}) FOldEnv.append(qgetenv(var));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(lvtest::NewTempDir(QStringLiteral("grcfg"))));
    const QString runtime = lvtest::NewTempDir(QStringLiteral("grrun"));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("XDG_DATA_HOME", QFile::encodeName(lvtest::NewTempDir(QStringLiteral("grdata"))));
    FMachine = lvtest::NewTempDir(QStringLiteral("grmachine"));
    SetMachineRegistryFolder(FMachine);
    Log.emplace();
    FOldPrefix = FileTypeClassPrefix;
    FileTypeClassPrefix = QStringLiteral("ORV.lumaVISO server");
    Manager = std::make_unique<TGlobalRegistryManager>();
    OpenFilesEvent = std::make_unique<TNamedEvent>(QString::fromLatin1(ApplicationOpenFilesEventName));
  }
  void TearDown() override {
    OpenFilesEvent.reset();
    Manager.reset();
    FileTypeClassPrefix = FOldPrefix;
    Log.reset();
    SetRegistryLogHook(nullptr);
    SetInstanceLockLogHook(nullptr);
    SetMachineRegistryFolder(QString());
    int i = 0;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"}) qputenv(var, FOldEnv.at(i++));
  }
  bool LogHas(const QString& part) const {
    for (const lvtest::TLogLine& line : Log->Lines()) {
      if ((line.Tag + QStringLiteral(": ") + line.Text).contains(part)) return true;
    }
    return false;
  }
  QStringList Drain() {
    QStringList taken;
    QString text;
    while (Manager->GetNextCommandToExecute(text, false)) taken.append(text);
    return taken;
  }

  std::unique_ptr<TGlobalRegistryManager> Manager;
  std::unique_ptr<TNamedEvent> OpenFilesEvent;
  QString FMachine;

 private:
  QList<QByteArray> FOldEnv;
  std::optional<lvtest::TLogCapture> Log;
  QString FOldPrefix;
};

// ---- the hand-over queue ----

TEST_F(GlobalRegistryTest, QueueNamesTakeTheLowestFreeNumber) {
  // Fault: value names that collide overwrite a queued entry; names that are never re-used
  // grow without end; a re-used name must still come out after the older entries.
  ASSERT_TRUE(Manager->AddCommandToExecute(QStringLiteral("a")));
  ASSERT_TRUE(Manager->AddCommandToExecute(QStringLiteral("b")));
  EXPECT_EQ(QueueNames(), (QStringList{Pid() + "_0", Pid() + "_1"}));
  QString text;
  ASSERT_TRUE(Manager->GetNextCommandToExecute(text, false));
  EXPECT_EQ(text, QStringLiteral("a"));
  ASSERT_TRUE(Manager->AddCommandToExecute(QStringLiteral("c")));
  EXPECT_EQ(QueueNames(), (QStringList{Pid() + "_1", Pid() + "_0"}));
  EXPECT_EQ(Drain(), (QStringList{"b", "c"}));
  EXPECT_FALSE(Manager->GetNextCommandToExecute(text, false));
  EXPECT_TRUE(text.isEmpty());
}

TEST_F(GlobalRegistryTest, QueueingSetsTheOpenFilesEventButNotForEmptyText) {
  // Fault: an entry queued without the event stays unseen until something else wakes the
  // running instance; an empty text is queued and run as an empty command.
  EXPECT_FALSE(Manager->AddCommandToExecute(QString()));
  EXPECT_FALSE(OpenFilesEvent->IsSet());
  EXPECT_TRUE(QueueNames().isEmpty());
  ASSERT_TRUE(Manager->AddCommandToExecute(QStringLiteral(".SCREEN_ONLY")));
  EXPECT_TRUE(OpenFilesEvent->IsSet());
}

TEST_F(GlobalRegistryTest, OnlyCheckLeavesTheEntry) {
  // Fault: checking for work takes the entry away, so it is never run.
  ASSERT_TRUE(Manager->AddCommandToExecute(QStringLiteral("/shows/Opening Night.ORV_Project_lumaVISO_dedovodedada")));
  ASSERT_TRUE(Manager->AddCommandToExecute(QStringLiteral("second")));
  for (int i = 0; i < 3; ++i) {
    QString text;
    ASSERT_TRUE(Manager->GetNextCommandToExecute(text, true));
    EXPECT_EQ(text, QStringLiteral("/shows/Opening Night.ORV_Project_lumaVISO_dedovodedada"));
  }
  EXPECT_EQ(Drain().size(), 2);
}

TEST_F(GlobalRegistryTest, DamagedEntryDoesNotHoldBackTheQueue) {
  // Fault: an entry that cannot be read as text is listed first on every call, so the entries
  // behind it are never run.
  ASSERT_TRUE(lvtest::WriteFile(RegistryRootFile(TRegRootKey::HKEY_CURRENT_USER),
                                "[Software\\ORV Team Halder\\Caldrix2_FilesToOpen]\n\"1_0\"=hex:00,01\n"));
  ASSERT_TRUE(Manager->AddCommandToExecute(QStringLiteral("good")));
  EXPECT_EQ(Drain(), QStringList{QStringLiteral("good")});
  EXPECT_EQ(QueueNames(), QStringList{QStringLiteral("1_0")});  // stays, as the system leaves it
  EXPECT_TRUE(LogHas(QStringLiteral("entry [1_0] is not a text")));
}

TEST_F(GlobalRegistryTest, SecondInstanceHandsOverInOrder) {
  // Fault: entries a second instance queues are lost, mixed up with this instance's, or come
  // out in another order than they were queued.
  ASSERT_TRUE(Manager->AddCommandToExecute(QStringLiteral("mine")));
  ASSERT_TRUE(OpenFilesEvent->Reset());
  auto helper = StartHelper("queue", QStringLiteral("/a b/first.ORV_Macro|.SCREEN_ONLY|third"));
  EXPECT_TRUE(OpenFilesEvent->Wait(30000));
  ExpectHelperPassed(*helper);
  const QStringList names = QueueNames();
  ASSERT_EQ(names.size(), 4);
  EXPECT_EQ(names.first(), Pid() + QStringLiteral("_0"));
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(names.at(i).endsWith(QLatin1Char('_') + QString::number(i - 1))) << names.at(i).toStdString();
  EXPECT_FALSE(names.at(1).startsWith(Pid() + QLatin1Char('_')));
  EXPECT_EQ(Drain(), (QStringList{"mine", "/a b/first.ORV_Macro", ".SCREEN_ONLY", "third"}));
}

TEST_F(GlobalRegistryTest, MutexHeldElsewhereTimesOut) {
  // Fault: an operation goes ahead without the mutex (two instances interleave their
  // registry steps) or waits for ever; it must give false after its wait.
  const QString name = QStringLiteral("LV_Test_GR_") + Pid();
  TNamedEvent locked(name + QStringLiteral("_Locked"));
  TNamedEvent release(name + QStringLiteral("_Release"));
  auto helper = StartHelper("hold", QString(), name);
  ASSERT_TRUE(locked.Wait(30000));
  Manager->SyncMutexTimeoutMSec = 30;
  QString text;
  TFileTypeDescr macro = FileType_ORV_Macro;
  macro.LinkedToApplication = true;
  EXPECT_FALSE(Manager->AddCommandToExecute(QStringLiteral("x")));
  EXPECT_FALSE(Manager->GetNextCommandToExecute(text, true));
  EXPECT_FALSE(Manager->WriteValueToCaldrix2Key(QStringLiteral("Sub"), QStringLiteral("V"), QStringLiteral("1")));
  EXPECT_FALSE(Manager->ReadValueFromCaldrix2Key(QStringLiteral("Sub"), QStringLiteral("V"), text));
  EXPECT_FALSE(Manager->LinkToApplication(macro));
  EXPECT_FALSE(OpenFilesEvent->IsSet());
  EXPECT_TRUE(LogHas(QStringLiteral("ORV_GlobalRegistryManager_Mutex")));
  ASSERT_TRUE(release.Set());
  Manager->SyncMutexTimeoutMSec = 30000;
  EXPECT_TRUE(Manager->AddCommandToExecute(QStringLiteral("x")));
  ExpectHelperPassed(*helper);
}

// ---- per-caller values ----

TEST_F(GlobalRegistryTest, Caldrix2ValuesAndReadKey) {
  // Fault: a value is written where the reader does not look, a missing key reads as found,
  // or a value of another kind throws into a caller that cannot handle it.
  QString value = QStringLiteral("unchanged");
  EXPECT_FALSE(Manager->ReadValueFromCaldrix2Key(QStringLiteral("CachedFileInfos"), QStringLiteral("Cache_Location"), value));
  ASSERT_TRUE(Manager->WriteValueToCaldrix2Key(QStringLiteral("CachedFileInfos"), QStringLiteral("Cache_Location"),
                                               QStringLiteral("/data/Cache/")));
  ASSERT_TRUE(Manager->ReadValueFromCaldrix2Key(QStringLiteral("CachedFileInfos"), QStringLiteral("Cache_Location"), value));
  EXPECT_EQ(value, QStringLiteral("/data/Cache/"));

  ASSERT_TRUE(lvtest::WriteFile(RegistryRootFile(TRegRootKey::HKEY_CURRENT_USER),
                                "[Software\\ORV Team Halder\\Odd]\n\"Cache_Location\"=dword:00000010\n"));
  EXPECT_FALSE(Manager->ReadValueFromCaldrix2Key(QStringLiteral("Odd"), QStringLiteral("Cache_Location"), value));
  EXPECT_TRUE(value.isEmpty());
  EXPECT_TRUE(LogHas(QStringLiteral("ReadValueFromCaldrix2Key(Odd\\Cache_Location) exception")));

  ASSERT_TRUE(lvtest::WriteFile(FMachine + QStringLiteral("/HKEY_LOCAL_MACHINE.ini"),
                                "[Software\\ORV Team Halder\\ORV Documentation]\n\"Location\"=\"/usr/share/doc/lumaVISO\"\n"));
  const QString docs = QStringLiteral("Software\\ORV Team Halder\\ORV Documentation");
  ASSERT_TRUE(Manager->ReadKey(docs, QStringLiteral("Location"), value, TRegRootKey::HKEY_LOCAL_MACHINE));
  EXPECT_EQ(value, QStringLiteral("/usr/share/doc/lumaVISO"));
  EXPECT_FALSE(Manager->ReadKey(docs, QStringLiteral("Missing"), value, TRegRootKey::HKEY_LOCAL_MACHINE));
  EXPECT_FALSE(Manager->ReadKey(docs, QStringLiteral("Location"), value, TRegRootKey::HKEY_CURRENT_USER));
  // The queue still goes to the current user after a read elsewhere.
  ASSERT_TRUE(Manager->AddCommandToExecute(QStringLiteral("after")));
  EXPECT_EQ(QueueNames().size(), 1);
}

// ---- associations ----

TEST_F(GlobalRegistryTest, LinkAndUnlinkTheMacroType) {
  // Fault: the class name is built wrongly, the read-back does not see the link, or
  // unlinking removes an association that belongs to another program.
  TFileTypeDescr macro = FileType_ORV_Macro;
  macro.LinkedToApplication = true;
  ASSERT_TRUE(Manager->LinkToApplication(macro));
  ASSERT_TRUE(Manager->IsLinkedToApplication(macro));
  EXPECT_EQ(Manager->IsLinkedToApplication_ReadStringValue, QStringLiteral("ORV.lumaVISO server\\.ORV_Macro"));
  EXPECT_TRUE(Manager->IsLinkedToApplication_ReadStringValue_OutReaded.contains(QCoreApplication::applicationFilePath()))
      << Manager->IsLinkedToApplication_ReadStringValue_OutReaded.toStdString();

  macro.LinkedToApplication = false;
  EXPECT_FALSE(Manager->LinkToApplication(macro));  // unlinking writes no link
  EXPECT_FALSE(Manager->IsLinkedToApplication(macro));
  EXPECT_TRUE(Manager->IsLinkedToApplication_ReadStringValue_OutReaded.isEmpty());

  FileTypeClassPrefix = QStringLiteral("Another.Program");
  macro.LinkedToApplication = true;
  ASSERT_TRUE(Manager->LinkToApplication(macro));
  FileTypeClassPrefix = QStringLiteral("ORV.lumaVISO server");
  macro.LinkedToApplication = false;
  Manager->LinkToApplication(macro);
  EXPECT_FALSE(Manager->IsLinkedToApplication(macro));
  EXPECT_EQ(Manager->IsLinkedToApplication_ReadStringValue, QStringLiteral("Another.Program\\.ORV_Macro"));
}

TEST_F(GlobalRegistryTest, RowsThatCannotBeLinkedTouchNothing) {
  // Fault: a group row or a row the program must not claim is written as an association.
  TFileTypeDescr group;
  group.Descr = QStringLiteral("Video-files");
  group.Attributes = TFileTypeAttributes{ftaIsContainer};
  group.LinkedToApplication = true;
  TFileTypeDescr picture;
  picture.Ending = QStringLiteral(".png");
  picture.Attributes = TFileTypeAttributes{ftaIsImage};
  picture.LinkedToApplication = true;
  TFileTypeDescr linkableGroup = group;
  linkableGroup.Ending = QStringLiteral(".x");
  linkableGroup.Attributes = TFileTypeAttributes{ftaIsLinkable, ftaIsContainer};
  for (const TFileTypeDescr& row : {group, picture, linkableGroup}) {
    EXPECT_FALSE(Manager->IsLinkableFileType(row));
    EXPECT_FALSE(Manager->LinkToApplication(row));
    EXPECT_FALSE(Manager->IsLinkedToApplication(row));
  }
  EXPECT_FALSE(QFile::exists(FileTypeAssociationFolder()));
}

TEST_F(GlobalRegistryTest, RefusedAssociationIsLogged) {
  // Fault: a link that could not be written is reported as written, and nobody learns why.
  ASSERT_TRUE(lvtest::WriteFile(FileTypeAssociationFolder(), "a file where the folder belongs"));
  TFileTypeDescr macro = FileType_ORV_Macro;
  macro.LinkedToApplication = true;
  EXPECT_FALSE(Manager->LinkToApplication(macro));
  EXPECT_TRUE(LogHas(QStringLiteral("Global: UpdateLinkToApplicationKey('ORV Macro') EXCEPTION (")));
  EXPECT_TRUE(LogHas(QStringLiteral("--> Needs ADMIN-rights???...")));
}

TEST_F(GlobalRegistryTest, CompatibleTypesLinkChosenOrUnlinkOthers) {
  // Fault: the bulk step links rows the user did not choose, or its unlink pass removes the
  // chosen ones.
  const TFileTypeDescrArray saved = OpenableFileTypes;
  TFileTypeDescr macro = FileType_ORV_Macro;
  macro.LinkedToApplication = true;
  TFileTypeDescr curve = FileType_CRV;
  curve.LinkedToApplication = true;
  ASSERT_TRUE(Manager->LinkToApplication(curve));  // linked by an earlier run
  curve.LinkedToApplication = false;                // and no longer wanted
  OpenableFileTypes = {macro, curve};

  Manager->LinkToApplication_Caldrix2_CompatibleFileTypes(false);
  EXPECT_TRUE(Manager->IsLinkedToApplication(macro));
  EXPECT_TRUE(Manager->IsLinkedToApplication(curve));  // the plain pass only links

  Manager->LinkToApplication_Caldrix2_CompatibleFileTypes(true);
  EXPECT_TRUE(Manager->IsLinkedToApplication(macro));
  EXPECT_FALSE(Manager->IsLinkedToApplication(curve));
  OpenableFileTypes = saved;
}

// ---- unit steps ----

std::atomic<int> g_Leaves{0};
bool EnterAsFirst(const QString&) { return true; }
bool EnterAsSecond(const QString&) { return false; }
bool CountLeave(const QString&) {
  ++g_Leaves;
  return true;
}

TEST_F(GlobalRegistryTest, UnitStepsCreateOnlyInTheFirstInstance) {
  // Fault: a second instance builds the process-wide manager at start-up, or the shutdown
  // step leaves it, the class prefix or the start-up manager's count behind.
  ASSERT_EQ(GlobalRegistryManager, nullptr);
  g_Leaves = 0;
  SetStartupManagerStepHooks(&EnterAsSecond, &CountLeave);
  GlobalRegistry_Manager_Initialization();
  EXPECT_EQ(GlobalRegistryManager, nullptr);
  GlobalRegistry_Manager_Finalization();
  EXPECT_EQ(g_Leaves.load(), 1);

  SetStartupManagerStepHooks(&EnterAsFirst, &CountLeave);
  GlobalRegistry_Manager_Initialization();
  EXPECT_NE(GlobalRegistryManager, nullptr);
  EXPECT_EQ(GetGlobalRegistryManager(), GlobalRegistryManager);
  GlobalRegistry_Manager_Finalization();
  EXPECT_EQ(GlobalRegistryManager, nullptr);
  EXPECT_TRUE(FileTypeClassPrefix.isEmpty());
  EXPECT_EQ(g_Leaves.load(), 2);
  SetStartupManagerStepHooks(nullptr, nullptr);
}

}  // namespace
