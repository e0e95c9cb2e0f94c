// The "Tools" window and the "Log" window: pages sorted by caption with the active page kept,
// a hidden active page giving way, and a log view refreshed only when it can be read.

#include "MainWindowFixture.h"
#include "core/Form_Info_LogFile.h"
#include "core/Globale_Definitionen_Settings.h"
#include "main_window/Form_Infos.h"
#include "main_window/Form_ORVToolsContainer.h"
#include "playback/GlobalMedia_Manager.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ToolsContainer : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(lvtest::StartProgram());
    GlobalMediaManager.load()->Finished_Initialization();
  }
  static void TearDownTestSuite() { lvtest::EndProgram(); }
  void SetUp() override { Tools.show(); }

  TFormORVToolsWindow* Tool(const QString& Caption) {
    auto* w = new TFormORVToolsWindow();
    w->setObjectName(Caption);
    w->setWindowTitle(Caption);
    Owned.push_back(std::unique_ptr<QWidget>(w));
    return w;
  }
  QStringList Tabs() const {
    QStringList t;
    for (int i = 0; i < Tools.PageControl_ToolsWindow->count(); ++i) t << Tools.PageControl_ToolsWindow->tabText(i);
    return t;
  }

  TFormORVToolsContainer Tools;
  // Declared last, so the docked windows go before their pages.
  std::vector<std::unique_ptr<QWidget>> Owned;
};

// Guards against pages in docking order, and against a dock that steals the active page.
TEST_F(ToolsContainer, ADockedWindowTakesItsSortedPlaceAndTheActivePageStays) {
  TFormORVToolsWindow* log = Tool(QStringLiteral("Log"));
  Tools.RegisterToolWindow(Tool(QStringLiteral("Wave")));
  Tools.RegisterToolWindow(log);
  Tools.PageControl_ToolsWindow->setCurrentIndex(Tools.PageControl_ToolsWindow->indexOf(log->parentWidget()));
  Tools.RegisterToolWindow(Tool(QStringLiteral("Commander")));
  Tools.SortPages();
  EXPECT_EQ(Tabs(), (QStringList{QStringLiteral("Commander"), QStringLiteral("Log"), QStringLiteral("Wave")}));
  EXPECT_EQ(Tools.PageControl_ToolsWindow->currentWidget(), log->parentWidget());
  EXPECT_FALSE(log->isWindow());
  // Floated again, it is a window of its own at the given bounds and its page is gone.
  Tools.UndockWindow(log, QRect(50, 60, 300, 200));
  EXPECT_TRUE(log->isWindow());
  EXPECT_EQ(log->geometry(), QRect(50, 60, 300, 200));
  EXPECT_EQ(Tabs(), (QStringList{QStringLiteral("Commander"), QStringLiteral("Wave")}));
}

// Guards against an active page whose window the window manager hid staying in front.
TEST_F(ToolsContainer, AHiddenActivePageGivesWayAtTheNextIdleStep) {
  TFormORVToolsWindow* a = Tool(QStringLiteral("Alpha"));
  TFormORVToolsWindow* b = Tool(QStringLiteral("Beta"));
  Tools.RegisterToolWindow(a);
  Tools.RegisterToolWindow(b);
  Tools.PageControl_ToolsWindow->setCurrentIndex(1);
  b->FIsHiddenByWindowManager = true;
  b->hide();
  Tools.IdleAction(&Tools, 0);
  EXPECT_EQ(Tools.PageControl_ToolsWindow->currentIndex(), 0);
  EXPECT_FALSE(Tools.PageControl_ToolsWindow->isTabVisible(1));
}

class LogWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(lvtest::StartProgram()); }
  static void TearDownTestSuite() { lvtest::EndProgram(); }
  void SetUp() override {
    ClearMemoryLog();
    Log = std::make_unique<TFormInfos>(nullptr, [this] { return Now; });
    Log->setGeometry(QRect(2000, 2000, 400, 300));  // away from the pointer
    Log->show();
    CopyMemoryLog();  // nothing pending from the set-up
  }
  void TearDown() override {
    Log.reset();
    SetMemoryLogLineLimit(0);
  }
  void AddLines(int Count, const QString& Prefix = QStringLiteral("line ")) {
    for (int i = 0; i < Count; ++i) AppendToMemoryLog(Prefix + QString::number(i) + QLatin1Char('\n'));
  }

  int64_t Now = 10'000;
  std::unique_ptr<TFormInfos> Log;
};

// Guards against a refresh per line (a burst would redraw hundreds of times).
TEST_F(LogWindow, ABurstOfLinesGivesOneRefreshPerHalfSecond) {
  int refreshes = 0;
  for (int i = 0; i < 300; ++i) {
    AddLines(1);
    Now += 1;
    refreshes += Log->UpdateLogView() ? 1 : 0;
  }
  EXPECT_EQ(refreshes, 1);
  Now += 500;
  EXPECT_TRUE(Log->UpdateLogView());
  EXPECT_TRUE(Log->RichEdit_Log->toPlainText().contains(QStringLiteral("line 0")));
}

// Guards against a view that changes while nobody can read it.
TEST_F(LogWindow, NoRefreshWhileLiveUpdateIsOffOrTheWindowIsMinimised) {
  Log->CheckBox_LiveUpdate->setChecked(false);
  AddLines(3);
  Now += 1000;
  EXPECT_FALSE(Log->UpdateLogView());
  Log->CheckBox_LiveUpdate->setChecked(true);
  Log->showMinimized();
  EXPECT_FALSE(Log->UpdateLogView());
  EXPECT_EQ(Log->Panel_UpdateInfo->text(), QStringLiteral("[0]"));
  Log->showNormal();
  EXPECT_TRUE(Log->UpdateLogView());
  EXPECT_EQ(Log->Panel_UpdateInfo->text(), QStringLiteral("[3]"));
}

// Guards against "Clear messages" blanking the view at once, and against old lines coming back.
TEST_F(LogWindow, AfterClearingTheOldTextStaysUntilTheNextLine) {
  AddLines(2, QStringLiteral("old "));
  ASSERT_TRUE(Log->UpdateLogView());
  Log->ClearMessages();
  Now += 1000;
  Log->UpdateLogView();
  EXPECT_TRUE(Log->RichEdit_Log->toPlainText().contains(QStringLiteral("old 1")));
  AddLines(1, QStringLiteral("new "));
  ASSERT_TRUE(Log->UpdateLogView());
  EXPECT_EQ(Log->RichEdit_Log->toPlainText(), QStringLiteral("new 0\n"));
}

// Guards against a smaller limit keeping the oldest lines, and against settings not kept.
TEST_F(LogWindow, TheLimitKeepsTheNewestLinesAndTheSettingsComeBack) {
  Log->SetMaxEntries(10000);
  AddLines(10000);
  Log->SetMaxEntries(100);
  AddLines(1, QStringLiteral("last "));
  EXPECT_EQ(MemoryLogLineCount(), 100);
  EXPECT_TRUE(CopyMemoryLog().endsWith(QStringLiteral("line 9999\nlast 0\n")));
  Log->CheckBox_LiveUpdate->setChecked(false);
  Log->SetMaxEntries(300);
  Log->FormWillBeClosed();
  TFormInfos again(nullptr, [] { return int64_t(0); });
  EXPECT_FALSE(again.CheckBox_LiveUpdate->isChecked());
  EXPECT_EQ(again.SpinEdit_MaxEntries->value(), 300);
  GlobalSettings_WriteBool(QStringLiteral("Log"), QStringLiteral("LiveUpdate"), true);
  GlobalSettings_WriteInteger(QStringLiteral("Log"), QStringLiteral("NumMaxEntries"), 100);
}

}  // namespace
