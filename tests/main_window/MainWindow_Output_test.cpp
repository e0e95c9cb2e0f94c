// The main window's screen keys and the system's sleep and wake-up: what reaches the output,
// and logind's PrepareForSleep heard on a private bus started by the test.

#include "MainWindowFixture.h"
#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Global_StartupManager_State.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MainWindow_Hooks.h"
#include "main_window/MainWindow_PowerEvents.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/ORV_VisualStyles.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <optional>

namespace {

using namespace std::chrono_literals;

struct TFakeOutput : IMainWindowOutput {
  bool Enabled = false;
  bool Info = false;
  int BlendOuts = 0;
  QStringList ReInitReasons;
  bool OutputEnabled() override { return Enabled; }
  void ToggleBlendOutScreen() override { ++BlendOuts; }
  bool InfoMode() override { return Info; }
  void SetInfoMode(bool Value) override { Info = Value; }
  void ForceReInitialize(const QString& Reason) override { ReInitReasons << Reason; }
};

class MainWindowScreen : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(lvtest::StartProgram()); }
  static void TearDownTestSuite() { lvtest::EndProgram(); }
  void SetUp() override {
    ProgramClosing = false;
    SetMainWindowOutputHook(&Output);
    Window = new TFormMehrspurEditor(nullptr, false);
    ASSERT_TRUE(lvtest::ShowWiredWindow(Window));
  }
  void TearDown() override {
    if (HasFailure()) ADD_FAILURE() << Log.All().toStdString();
    delete Window;
    SetMainWindowOutputHook(nullptr);
  }
  lvtest::TLogCapture Log;
  TFakeOutput Output;
  TFormMehrspurEditor* Window = nullptr;
};

// Guards against screen keys that reach no output: Ctrl+B and the presenter's "." without a
// text blend the output out, and "Info-text" switches the renderer's overlay.
TEST_F(MainWindowScreen, ScreenKeysReachTheOutput) {
  QTest::keyClick(Window, Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(Output.BlendOuts, 1);
  Window->SetPresenterMode(true);
  QTest::keyClick(Window, Qt::Key_Period);
  Window->SetPresenterMode(false);
  EXPECT_EQ(Output.BlendOuts, 2);
  Window->Action_lumaVISO_Informations->trigger();
  EXPECT_TRUE(Output.Info);
  Window->Action_lumaVISO_Informations->trigger();
  EXPECT_FALSE(Output.Info);
  Window->FormWillBeClosed();
}

// Guards against a wake-up that leaves the output's renderer on the devices from before the
// sleep, and against a renderer started again where no output is enabled.
TEST_F(MainWindowScreen, SleepIsLoggedAndWakingReinitialisesAnEnabledOutput) {
  const QString resumed = QStringLiteral("wm_POWERBROADCAST(PBT_APMRESUMEAUTOMATIC)");
  Window->PowerBroadcast(true);
  EXPECT_TRUE(Log.Has(QStringLiteral("wm_POWERBROADCAST(PBT_APMSUSPEND)")));
  Window->PowerBroadcast(false);
  EXPECT_TRUE(Log.Has(resumed));
  EXPECT_TRUE(Output.ReInitReasons.isEmpty());
  Output.Enabled = true;
  Window->PowerBroadcast(false);
  EXPECT_EQ(Output.ReInitReasons, QStringList{resumed});
}

QStringList Captions(const QMenu* Menu) {
  QStringList out;
  for (const QAction* a : Menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

// Guards against a main menu without the window's actions, a style menu whose mark is not on
// the style in force, and a click on a style that the main processing step never applies.
TEST_F(MainWindowScreen, TheMainMenuHoldsTheActionsAndTheStyleMenuSwitchesTheStyle) {
  ASSERT_NE(Window->MainMenu, nullptr);
  QStringList tops;
  for (const QAction* a : Window->MainMenu->actions()) tops << a->text();
  EXPECT_EQ(tops, (QStringList{"Project", "Playback", "Edit", "Modes", "Tracks", "Screen", "Windows", "Theme", "Style", "Help"}));
  const QStringList playback = Captions(Window->MainMenu->actions()[1]->menu());
  for (const char* caption : {"Start", "Goto 0", "Goto next control-command"})
    EXPECT_TRUE(playback.contains(QString::fromLatin1(caption))) << caption;
  EXPECT_TRUE(Captions(Window->MainMenu->actions()[5]->menu()).contains(QStringLiteral("Black Screen")));
  const QStringList themes = Captions(Window->MI_Main_ApplicationTheme);
  ASSERT_FALSE(themes.isEmpty());
  EXPECT_EQ(themes.back(), QStringLiteral("Edit..."));

  const auto checked = [&] {
    QStringList out;
    for (const QAction* a : Window->MI_Main_ApplicationStyle->actions())
      if (a->isChecked()) out << a->toolTip();
    return out;
  };
  const QString before = ApplicationStyleName();
  ASSERT_FALSE(before.isEmpty());
  EXPECT_EQ(checked(), QStringList{before});
  QAction* current = nullptr;
  QAction* other = nullptr;
  for (QAction* a : Window->MI_Main_ApplicationStyle->actions())
    (a->toolTip().compare(before, Qt::CaseInsensitive) == 0 ? current : other) = a;
  ASSERT_NE(current, nullptr);
  ASSERT_NE(other, nullptr);
  current->trigger();
  EXPECT_FALSE(Window->MainLoop().FStyleChangeRequested);  // the style in force already
  EXPECT_EQ(checked(), QStringList{before});

  const QString next = other->toolTip();
  other->trigger();
  QDeadlineTimer deadline(10000);
  while (ApplicationStyleName() != next && !deadline.hasExpired()) QTest::qWait(10);
  EXPECT_EQ(ApplicationStyleName(), next);
  EXPECT_EQ(checked(), QStringList{next});
  current->trigger();
  while (ApplicationStyleName() != before && !deadline.hasExpired()) QTest::qWait(10);
  EXPECT_EQ(ApplicationStyleName(), before);
  Window->FormWillBeClosed();
}

// A private message bus of the test's own, ended with the test.
class TPrivateBus {
 public:
  TPrivateBus() {
    FDaemon.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!FDaemon.waitForStarted(5000)) return;
    QDeadlineTimer deadline(5000);
    while (!FDaemon.canReadLine() && !deadline.hasExpired()) FDaemon.waitForReadyRead(100);
    Address = QString::fromLocal8Bit(FDaemon.readLine()).trimmed();
  }
  ~TPrivateBus() {
    for (const QString& name : FNames) QDBusConnection::disconnectFromBus(name);
    FDaemon.terminate();
    FDaemon.waitForFinished(5000);
  }
  QDBusConnection Connect(const QString& Name) {
    FNames << Name;
    return QDBusConnection::connectToBus(Address, Name);
  }
  QString Address;

 private:
  QProcess FDaemon;
  QStringList FNames;
};

// Guards against sleep and wake-up signals that never reach the window, or a listener that
// takes a missing bus for a working one.
TEST(PowerEvents, PrepareForSleepReachesTheListenerAndAMissingBusIsLogged) {
  TPrivateBus bus;
  ASSERT_FALSE(bus.Address.isEmpty()) << "dbus-daemon did not start";
  QDBusConnection logind = bus.Connect(QStringLiteral("lvtest-logind"));
  ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
  QList<bool> heard;
  TPowerEventsListener listener(bus.Connect(QStringLiteral("lvtest-listener")), [&](bool Start) { heard << Start; });
  ASSERT_TRUE(listener.Listening());
  for (bool start : {true, false}) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << start;
    ASSERT_TRUE(logind.send(signal));
  }
  QDeadlineTimer deadline(5000);
  while (heard.size() < 2 && !deadline.hasExpired()) QTest::qWait(10);
  EXPECT_EQ(heard, (QList<bool>{true, false}));

  lvtest::TLogCapture log;
  TPowerEventsListener none(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                          QStringLiteral("lvtest-none")),
                            [](bool) {});
  EXPECT_FALSE(none.Listening());
  EXPECT_TRUE(log.Contains(QStringLiteral("Power events: no system bus")));
  QDBusConnection::disconnectFromBus(QStringLiteral("lvtest-none"));
}

}  // namespace
