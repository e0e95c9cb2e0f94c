// Programs started in a window state on an X server of the test's own (Xvfb, no window manager):
// the started program's window is found by its process id once it maps, and what the window
// manager is asked for is read on the root window as a window manager would get it: the
// _NET_WM_STATE message for maximized, WM_CHANGE_STATE for minimized; a hidden one is unmapped.
// Without an X display the program still starts and the log says once why its state is not set.

#include "common/ChildProcesses.h"
#include "common/TestEnv.h"
#include "platform/StartedWindowState.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>

#include <xcb/xcb.h>

#include <poll.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

std::mutex g_LogMutex;
QStringList g_Log;
void Record(const QString& Text) {
  std::lock_guard lock(g_LogMutex);
  g_Log << Text;
}
QStringList Logged() {
  std::lock_guard lock(g_LogMutex);
  return g_Log;
}

xcb_atom_t Atom(xcb_connection_t* C, const char* Name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, uint16_t(std::strlen(Name)), Name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

struct TCase {
  TStartWindowState State;
  const char* Logged;  // the state's log line; none for a normal start
};

class StartedWindowState : public testing::TestWithParam<TCase> {
 protected:
  // An X server of each test's own: what a test starts ends with it.
  void StartServer() {
    Server = std::make_unique<QProcess>();
    lvtest::EndsWithTest(*Server);
    Server->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("640x480x24")});
    if (!Server->waitForStarted(10000)) return;
    QByteArray out;
    for (QDeadlineTimer d(30000); !out.contains('\n') && !d.hasExpired();)
      if (Server->waitForReadyRead(500)) out += Server->readAllStandardOutput();
    if (out.contains('\n')) Display = ":" + out.trimmed();
  }
  void SetUp() override {
    StartServer();
    if (Display.isEmpty()) GTEST_SKIP() << "no Xvfb (Debian package xvfb)";
    Old = qgetenv("DISPLAY");
    qputenv("DISPLAY", Display);
    C = xcb_connect(Display.constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(C));
    Root = xcb_setup_roots_iterator(xcb_get_setup(C)).data->root;
    // As a window manager listens (without redirecting: the server maps what is asked).
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(C, Root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr));
    std::lock_guard lock(g_LogMutex);
    g_Log.clear();
  }
  void TearDown() override {
    StopStartedWindowWatcher();
    if (Pid > 0) ::kill(pid_t(Pid), SIGTERM);
    if (C) xcb_disconnect(C);
    if (!Display.isEmpty()) qputenv("DISPLAY", Old);
    if (Server) {
      Server->terminate();
      Server->waitForFinished(10000);
    }
  }
  // A window of the test's own holding the keyboard, as the program's main window would.
  xcb_window_t OwnWindowWithTheKeyboard() {
    const xcb_window_t w = xcb_generate_id(C);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(C)).data;
    // Told when the keyboard leaves it: a hidden start may be withdrawn before it could take it.
    const uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_create_window(C, XCB_COPY_FROM_PARENT, w, Root, 300, 300, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    xcb_map_window(C, w);
    xcb_set_input_focus(C, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr));
    return w;
  }
  xcb_window_t Focus() {
    xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr);
    const xcb_window_t w = f ? f->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(f);
    return w;
  }
  bool LoggedWithin(const QString& Line) {
    for (QDeadlineTimer d(30000); !d.hasExpired(); ::poll(nullptr, 0, 20))
      if (Logged().contains(Line)) return true;
    return false;
  }

  // The started window's id, once the program wrote it.
  xcb_window_t StartedWindow(const QString& File) {
    for (QDeadlineTimer d(30000); !d.hasExpired(); ::poll(nullptr, 0, 50))
      if (QFile::exists(File)) return xcb_window_t(lvtest::ReadFile(File).trimmed().toUInt());
    return XCB_WINDOW_NONE;
  }

  std::unique_ptr<QProcess> Server;
  QByteArray Display;
  QByteArray Old;
  xcb_connection_t* C = nullptr;
  xcb_window_t Root = XCB_WINDOW_NONE;
  int64_t Pid = 0;
};

TEST_P(StartedWindowState, TheStartedWindowIsAskedItsState) {
  const TCase& c = GetParam();
  const xcb_atom_t netState = Atom(C, "_NET_WM_STATE"), vert = Atom(C, "_NET_WM_STATE_MAXIMIZED_VERT"),
                   horz = Atom(C, "_NET_WM_STATE_MAXIMIZED_HORZ"), change = Atom(C, "WM_CHANGE_STATE");
  // The argument goes to the program as it is: no shell sees the blank or the $(...).
  const QString file = lvtest::NewTempDir(QStringLiteral("window")) + QStringLiteral("/id $(x).txt");
  const xcb_window_t own = OwnWindowWithTheKeyboard();
  ASSERT_TRUE(StartProgramInWindowState(QStringLiteral(LV_WINDOW_PROGRAM), {file}, c.State, Pid, &Record));
  ASSERT_GT(Pid, 0);
  const xcb_window_t started = StartedWindow(file);
  ASSERT_NE(started, XCB_WINDOW_NONE) << "the program mapped no window";

  // What the root window got for the started window, until what is wanted came.
  bool asked = c.State == TStartWindowState::Normal, unmapped = false, taken = false;
  for (QDeadlineTimer d(30000); !(asked || unmapped) && !d.hasExpired();) {
    pollfd fd{xcb_get_file_descriptor(C), POLLIN, 0};
    ::poll(&fd, 1, 100);
    while (xcb_generic_event_t* e = xcb_poll_for_event(C)) {
      const uint8_t type = e->response_type & 0x7f;
      if (type == XCB_CLIENT_MESSAGE) {
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
        const uint32_t* d32 = m->data.data32;
        if (m->window == started && c.State == TStartWindowState::Maximized && m->type == netState)
          asked = d32[0] == 1 && d32[1] == vert && d32[2] == horz && d32[3] == 1;
        if (m->window == started && c.State == TStartWindowState::Minimized && m->type == change)
          asked = d32[0] == 3;
      }
      if (type == XCB_UNMAP_NOTIFY && reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window == started)
        unmapped = true;
      // The server tells this connection in its own order: a focus taken before the withdrawal
      // comes before its unmap.
      if (type == XCB_FOCUS_OUT) {
        const auto* f = reinterpret_cast<const xcb_focus_out_event_t*>(e);
        taken = taken || (f->event == own && f->mode == XCB_NOTIFY_MODE_NORMAL);
      }
      std::free(e);
    }
  }
  xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(C, xcb_get_window_attributes(C, started), nullptr);
  ASSERT_NE(a, nullptr);
  const bool viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(a);
  if (c.State == TStartWindowState::Hidden) {
    EXPECT_TRUE(unmapped);
    EXPECT_FALSE(viewable);
  } else {
    EXPECT_TRUE(asked) << "no such request reached the root window";
    EXPECT_FALSE(unmapped);
    EXPECT_TRUE(viewable);
  }
  const QString who = QStringLiteral("Window of [" LV_WINDOW_PROGRAM "] (process %1): ").arg(Pid);
  if (*c.Logged) {
    EXPECT_TRUE(Logged().contains(who + QString::fromLatin1(c.Logged))) << Logged().join(QLatin1Char('\n')).toStdString();
  }
  // The started program took the keyboard once shown; only a maximized start keeps it. A hidden
  // window withdrawn before its own request came never had it: nothing to give back.
  if (c.State == TStartWindowState::Hidden && !taken) {
    EXPECT_FALSE(Logged().contains(who + QStringLiteral("keyboard given back")));
    EXPECT_EQ(Focus(), own);
  } else if (c.State == TStartWindowState::Maximized) {
    EXPECT_FALSE(Logged().contains(who + QStringLiteral("keyboard given back")));
  } else {
    EXPECT_TRUE(LoggedWithin(who + QStringLiteral("keyboard given back"))) << Logged().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Focus(), own);
  }
}

INSTANTIATE_TEST_SUITE_P(States, StartedWindowState,
                         testing::Values(TCase{TStartWindowState::Normal, ""},
                                         TCase{TStartWindowState::Maximized, "maximized"},
                                         TCase{TStartWindowState::Minimized, "minimized"},
                                         TCase{TStartWindowState::Hidden, "hidden"}),
                         [](const testing::TestParamInfo<TCase>& I) {
                           return *I.param.Logged ? std::string(I.param.Logged) : std::string("normal");
                         });

// A program that never maps a window: the log says so when the wait is over, and nothing else
// of the desktop is touched.
TEST_F(StartedWindowState, AProgramWithoutAWindowIsReportedOnce) {
  ASSERT_TRUE(StartProgramInWindowState(QStringLiteral("/bin/sleep"), {QStringLiteral("5")},
                                        TStartWindowState::Maximized, Pid, &Record, 300));
  ASSERT_TRUE([] {
    for (QDeadlineTimer d(30000); !d.hasExpired(); ::poll(nullptr, 0, 50))
      if (!Logged().isEmpty()) return true;
    return false;
  }());
  EXPECT_EQ(Logged(), QStringList{QStringLiteral("No window of [/bin/sleep] (process %1) was mapped in time: its window "
                                                 "state was not set")
                                      .arg(Pid)});
}

// Without an X display the program starts all the same; the log says once that its state stays
// its own.
TEST(StartedWindowStateWithoutDisplay, TheProgramStartsAndTheLogSaysWhyOnce) {
  const QByteArray old = qgetenv("DISPLAY");
  qputenv("DISPLAY", ":65000");
  StopStartedWindowWatcher();
  g_Log.clear();
  int64_t first = 0, second = 0;
  EXPECT_TRUE(StartProgramInWindowState(QStringLiteral("/bin/true"), {}, TStartWindowState::Hidden, first, &Record));
  EXPECT_TRUE(StartProgramInWindowState(QStringLiteral("/bin/true"), {}, TStartWindowState::Minimized, second, &Record));
  EXPECT_GT(first, 0);
  EXPECT_GT(second, 0);
  EXPECT_EQ(Logged(), QStringList{QStringLiteral("No X11 display: started programs keep the window state they choose")});
  int64_t none = 0;
  EXPECT_FALSE(StartProgramInWindowState(QStringLiteral("/nonexistent/program"), {}, TStartWindowState::Normal, none,
                                         &Record));
  StopStartedWindowWatcher();
  qputenv("DISPLAY", old);
}

}  // namespace
