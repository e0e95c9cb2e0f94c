// The remote servers' windows were made hidden and nothing showed them, so the servers could be
// switched on only in the settings file. The Windows menu shows them; a port typed there and
// "Enabled" checked start the server at once; ".LOOPMODE_ON" / "_OFF" reach the main window.

#include "MainWindowFixture.h"
#include "common/FreePorts.h"
#include "core/Globale_Definitionen_Clock.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MehrspurEditor_MainMenus.h"
#include "remote/Form_ORVTCPIPServer.h"
#include "remote/Form_ORV_HTTP_Server.h"
#include "remote/Form_ORV_OSC_Server.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>

namespace {

// What the operator does in a field: type the text and finish with Enter. The offscreen platform
// activates no tool window, so the Enter would go to the main window's keys: the field gets the
// signal its Enter gives.
void Type(QLineEdit* Edit, const QString& Text) {
  Edit->selectAll();
  QTest::keyClicks(Edit, Text);
  emit Edit->editingFinished();
}

// The wired window of the fixture, with the program's own tool windows in its window list.
class RemoteWindows : public lvtest::TWiredMainWindowTest {
 protected:
  void SetUp() override {
    ProgramClosing = false;
    Window = new TFormMehrspurEditor(nullptr, false);
    WireMainWindow(Window);
    const QList<QWidget*> tools = CreateProgramToolWindows(Window);
    for (QWidget* w : tools) {
      if (auto* t = qobject_cast<TFormORVTCPIPServer*>(w)) Tcp = t;
      if (auto* h = qobject_cast<TFormORV_HTTP_Server*>(w)) Web = h;
      if (auto* o = qobject_cast<TFormORV_OSC_Server*>(w)) Osc = o;
    }
    InitializeAfterFormsCreated(QList<QWidget*>{Window} + tools);
    Window->show();
    ASSERT_TRUE(Tcp && Web && Osc);
    // The first idle step of each loads its settings.
    Idle();
  }
  void Idle() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Now = std::max(Now + 100, GetGlobalMSecClock());
    Tcp->IdleAction(nullptr, Now);
    Web->IdleAction(nullptr, Now);
    if (TQMT_RemoteCommands_Manager* m = RemoteCommandsManager()) m->IdleAction(Now);
  }
  bool Until(const std::function<bool()>& Done) {
    QDeadlineTimer deadline(10000);
    while (!Done()) {
      if (deadline.hasExpired()) return false;
      Idle();
    }
    return true;
  }
  // The Windows menu's item Caption in the submenu Submenu.
  QAction* WindowsItem(const QString& Submenu, const QString& Caption) const {
    auto* windows = Window->MainMenu->findChild<QMenu*>(QStringLiteral("MI_Windows"));
    if (!windows) return nullptr;
    for (QAction* s : windows->actions()) {
      if (s->text() != Submenu || !s->menu()) continue;
      for (QAction* a : s->menu()->actions())
        if (a->text() == Caption) return a;
    }
    return nullptr;
  }

  TFormORVTCPIPServer* Tcp = nullptr;
  TFormORV_HTTP_Server* Web = nullptr;
  TFormORV_OSC_Server* Osc = nullptr;
  int64_t Now = 0;
};

TEST_F(RemoteWindows, WindowsMenuShowsAndHidesEachServerWindow) {
  const std::pair<QString, QWidget*> cases[] = {{QStringLiteral("TCP/IP Server"), Tcp},
                                                {QStringLiteral("ORV-Web Server"), Web},
                                                {QStringLiteral("OSC Server"), Osc}};
  for (const auto& [caption, w] : cases) {
    SCOPED_TRACE(caption.toStdString());
    QAction* show = WindowsItem(QStringLiteral(" - Tool: ") + caption, QStringLiteral("Activate / Show [") + caption + ']');
    QAction* hide = WindowsItem(QStringLiteral(" - Tool: ") + caption, QStringLiteral("Hide [") + caption + ']');
    ASSERT_TRUE(show && hide);
    ASSERT_FALSE(w->isVisible());
    show->trigger();
    EXPECT_TRUE(w->isVisible());  // docked into "Tools" by the standard arrangement, or floating
    hide->trigger();
    EXPECT_FALSE(w->isVisible());
  }
  // Built anew, the menu keeps one submenu per tool window.
  RebuildWindowsMenu(Window->MainMenu);
  auto* windows = Window->MainMenu->findChild<QMenu*>(QStringLiteral("MI_Windows"));
  int submenus = 0;
  for (QAction* a : windows->actions()) submenus += a->text().startsWith(QStringLiteral(" - Tool: ")) ? 1 : 0;
  // The three servers, the TCP/IP client, the PJLink and adapter windows, the wave editor, the media
  // player, the log, the LAN group's server and client windows and the explorer.
  EXPECT_EQ(submenus, 12);
}

// Every managed window has its entry, with the key of its activation beside it. Fault guarded:
// the menu listed the tool windows alone, without their keys.
TEST_F(RemoteWindows, WindowsMenuListsEveryManagedWindowWithItsKey) {
  RebuildWindowsMenu(Window->MainMenu);
  const struct {
    const char* Submenu;
    const char* Caption;
    QKeySequence Key;
  } cases[] = {{" - Tool: ORV-Explorer", "ORV-Explorer", QKeySequence(Qt::Key_F6)},
               {"Control-track commander", "Control-track commander", QKeySequence(Qt::CTRL | Qt::Key_F6)},
               {"Tools", "Tools", QKeySequence(Qt::Key_F8)},
               {"Multitrack Editor", "Multitrack Editor", QKeySequence(Qt::Key_F5)},
               {"Screen", "Screen", QKeySequence(Qt::Key_F4)},
               {"Curve-Editor", "Curve-Editor", QKeySequence(Qt::CTRL | Qt::Key_F7)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Submenu);
    QAction* show = WindowsItem(QString::fromLatin1(c.Submenu),
                                QStringLiteral("Activate / Show [") + QString::fromLatin1(c.Caption) + QLatin1Char(']'));
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->shortcut(), c.Key);
  }
}

TEST_F(RemoteWindows, PortTypedAndEnabledCheckedStartTheTcpServer) {
  WindowsItem(QStringLiteral(" - Tool: TCP/IP Server"), QStringLiteral("Activate / Show [TCP/IP Server]"))->trigger();
  Type(Tcp->Access.Edit_BindAddress, QStringLiteral("127.0.0.1"));
  const uint16_t port = FreePort();
  ASSERT_NE(port, 0);
  Type(Tcp->Edit_Port, QString::number(port));
  ASSERT_FALSE(Tcp->CheckBox_ServerEnabled->isChecked());
  QTest::mouseClick(Tcp->CheckBox_ServerEnabled, Qt::LeftButton);
  EXPECT_EQ(Tcp->SimpleTCPServer1->BindAddress(), QStringLiteral("127.0.0.1"));
  QTcpSocket peer;
  peer.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(Until([&] { return peer.state() == QAbstractSocket::ConnectedState; }));
  Window->SetPlayMode(0);
  peer.write(".LOOPMODE_ON\r\n");
  EXPECT_TRUE(Until([&] { return Window->PlayMode() == 1; }));
}

TEST_F(RemoteWindows, PortTypedAndEnabledCheckedStartTheWebServerAndAPortChangeMovesIt) {
  WindowsItem(QStringLiteral(" - Tool: ORV-Web Server"), QStringLiteral("Activate / Show [ORV-Web Server]"))->trigger();
  Type(Web->Access.Edit_BindAddress, QStringLiteral("127.0.0.1"));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    Type(Web->Edit_Port, QString::number(port));
    if (round == 0) QTest::mouseClick(Web->CheckBox_Enabled, Qt::LeftButton);
    ASSERT_TRUE(Until([&] { return Web->ServerActive() && Web->BoundPort() == port; }));
    EXPECT_TRUE(Log.Contains(QStringLiteral("Server.Start")));
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(Until([&] { return peer.state() == QAbstractSocket::ConnectedState; }));
  }
  QTest::mouseClick(Web->CheckBox_Enabled, Qt::LeftButton);
  EXPECT_TRUE(Until([&] { return !Web->ServerActive(); }));
}

TEST_F(RemoteWindows, LoopModeCommandsSwitchThePlayMode) {
  TQMT_RemoteCommands_Manager* m = RemoteCommandsManager();
  ASSERT_NE(m, nullptr);
  const struct {
    const char* Command;
    int32_t Mode;
  } cases[] = {{".LOOPMODE_ON", 1}, {".LOOPMODE_OFF", 0}, {".LOOPMODE_ON", 1}};
  Window->SetPlayMode(2);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Command);
    EXPECT_TRUE(m->ExecuteCommand(QString::fromLatin1(k.Command), nullptr, false, false));
    EXPECT_EQ(Window->PlayMode(), k.Mode);
  }
}

}  // namespace
