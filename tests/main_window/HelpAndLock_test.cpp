// The Help entries and the tool-window lock, with the desktop's opener and the password box
// replaced: where help goes, and what a lock and an unlock ask and keep.

#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "main_window/MainWindow_HelpAndLock.h"
#include "explorer/Form_Explorer.h"
#include "remote/Form_ORV_HTTP_Server.h"
#include "core/Global_StartupManager_State.h"
#include "platform/ORVRegistry.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QGroupBox>

#include <deque>

namespace {

class HelpAndLock : public testing::Test {
 protected:
  void SetUp() override {
    Root = lvtest::NewTempDir(QStringLiteral("helplock"));
    SetGlobalSettingsFolder(Root + QStringLiteral("/Configuration/"), QStringLiteral("lumaVISO_test"));
    SetMachineRegistryFolder(Root + QStringLiteral("/machine"));
    MainWindowDesktop().OpenUrl = [this](const QUrl& Url) {
      Opened << Url.toString();
      return true;
    };
    MainWindowDesktop().InputPassword = [this](const QString& Title, const QString&, QString& Text) {
      Asked << Title;
      if (Entries.empty()) return false;  // cancelled
      Text = Entries.front();
      Entries.pop_front();
      return true;
    };
    TORVDialogWithTimeOut::SetShownHook([this](TORVDialogWithTimeOut* Box) {
      Boxes << Box->windowTitle();
      if (Answers.empty())
        Box->AdvanceCountDown(Box->RemainingMS());
      else {
        Box->Press(Answers.front());
        Answers.pop_front();
      }
    });
    Lock_ToolsWindows = false;
    Lock_ToolsWindows_Password.clear();
  }
  void TearDown() override {
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    MainWindowDesktop() = {};
    Lock_ToolsWindows = false;
    Lock_ToolsWindows_Password.clear();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
    SetMachineRegistryFolder(QString());
  }
  // The machine's documentation key naming Location.
  bool SetDocumentation(const QString& Location) {
    return lvtest::WriteFile(Root + QStringLiteral("/machine/HKEY_LOCAL_MACHINE.ini"),
                             "[Software\\ORV Team Halder\\ORV Documentation]\n\"Location\"=\"" + Location.toUtf8() + "\"\n");
  }
  QString Root;
  QStringList Opened, Asked, Boxes;
  std::deque<QString> Entries;
  std::deque<int32_t> Answers;
};

TEST_F(HelpAndLock, HelpOpensTheLocalFileElseTheOnlineAddressElseNothing) {
  lvtest::TLogCapture log;
  // No documentation key and no address: logged, nothing opens.
  MainWindow_CallHelp();
  EXPECT_TRUE(Opened.isEmpty());
  EXPECT_TRUE(log.All().contains(QStringLiteral("no address set"))) << log.All().toStdString();
  GlobalSettings_WriteString(QStringLiteral("Global Settings"), QStringLiteral("Help_DocumentationOnlineURL"),
                             QStringLiteral("https://docs.example.invalid/manual"));
  MainWindow_CallHelp();
  EXPECT_EQ(Opened, QStringList{QStringLiteral("https://docs.example.invalid/manual")});
  // A setting that names a program is not run.
  Opened.clear();
  GlobalSettings_WriteString(QStringLiteral("Global Settings"), QStringLiteral("Help_DocumentationOnlineURL"),
                             QStringLiteral("file:///bin/sh"));
  MainWindow_VisitDocumentationOnline();
  EXPECT_TRUE(Opened.isEmpty());

  ASSERT_TRUE(SetDocumentation(Root + QStringLiteral("/missing.pdf")));
  MainWindow_CallHelp();
  EXPECT_TRUE(Opened.isEmpty()) << "a missing file opens nothing";
  QFile doc(Root + QStringLiteral("/manual.pdf"));
  ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
  doc.close();
  ASSERT_TRUE(SetDocumentation(doc.fileName()));
  MainWindow_CallHelp();
  EXPECT_EQ(Opened, QStringList{QUrl::fromLocalFile(doc.fileName()).toString()});
}

TEST_F(HelpAndLock, AnEmptyPasswordAsksOnlyForAConfirmationThatTimesOutToCancel) {
  Entries = {QString()};
  ASSERT_TRUE(MainWindow_LockToolsWindows());
  EXPECT_TRUE(Lock_ToolsWindows);
  EXPECT_TRUE(Lock_ToolsWindows_Password.isEmpty());
  EXPECT_FALSE(MainWindow_UnlockToolsWindows()) << "the count-down answers Cancel";
  EXPECT_TRUE(Lock_ToolsWindows);
  EXPECT_EQ(Boxes, QStringList{QStringLiteral("Unlock tools windows")});
  EXPECT_EQ(Asked, QStringList{QStringLiteral("Enter a password")});
  Answers = {IDOK};
  EXPECT_TRUE(MainWindow_UnlockToolsWindows());
  EXPECT_FALSE(Lock_ToolsWindows);
}

TEST_F(HelpAndLock, APasswordUnlocksInAnyCaseAndIsNeverKeptInClear) {
  Entries = {QStringLiteral("Stage7")};
  ASSERT_TRUE(MainWindow_LockToolsWindows());
  EXPECT_FALSE(Lock_ToolsWindows_Password.contains(QStringLiteral("Stage7"), Qt::CaseInsensitive));
  // A wrong entry, retry cancelled: still locked.
  Entries = {QStringLiteral("stage8")};
  Answers = {IDCANCEL};
  EXPECT_FALSE(MainWindow_UnlockToolsWindows());
  EXPECT_TRUE(Lock_ToolsWindows);
  EXPECT_EQ(Boxes, QStringList{QStringLiteral("Unlocking tools windows failed")});
  for (const char* entered : {"STAGE7", "stage7"}) {
    Lock_ToolsWindows = true;
    Entries = {QString::fromLatin1(entered)};
    EXPECT_TRUE(MainWindow_UnlockToolsWindows()) << entered;
    EXPECT_FALSE(Lock_ToolsWindows);
  }
  // Cancelling the lock's own question changes nothing.
  Entries.clear();
  EXPECT_FALSE(MainWindow_LockToolsWindows());
  EXPECT_FALSE(Lock_ToolsWindows);
}

}  // namespace

namespace {

// The tool windows read the lock at their idle steps: content disabled, a "°" in the caption.
TEST_F(HelpAndLock, LockedToolWindowsShowTheirContentDisabledAndMarkTheirCaption) {
  ProgramNotRunning = false;
  TFormExplorer explorer;
  TFormORV_HTTP_Server web;
  const auto content = [&](QWidget* w) {
    return w == &explorer ? explorer.findChild<QWidget*>(QStringLiteral("Panel_Content"))
                          : static_cast<QWidget*>(web.findChild<QGroupBox*>());
  };
  for (const bool locked : {true, false}) {
    Lock_ToolsWindows = locked;
    for (TFormORV* w : std::initializer_list<TFormORV*>{&explorer, &web}) {
      w->IdleAction(w, 1000);
      w->IdleAction(w, 2000);
      ASSERT_NE(content(w), nullptr) << w->objectName().toStdString();
      EXPECT_EQ(content(w)->isEnabled(), !locked) << w->objectName().toStdString();
      EXPECT_EQ(w->windowTitle().endsWith(QStringLiteral("°")), locked) << w->windowTitle().toStdString();
    }
  }
  ProgramNotRunning = true;
}

}  // namespace
