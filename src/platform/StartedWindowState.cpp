#include "platform/StartedWindowState.h"

#include "platform/PlatformThreads.h"

#include <QFile>
#include <QProcess>

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

struct TRequest {
  int64_t Pid = 0;
  QString Program;
  TStartWindowState State = TStartWindowState::Normal;
  TStartedWindowLog Log = nullptr;
  TClock::time_point Deadline;
  bool Scanned = false;
  // The window that had the keyboard before the start, given it back when the started one takes
  // it (every state but maximized); none when nothing had it.
  uint32_t GiveBackTo = 0;
  bool ActiveWindowHint = false;  // a window manager keeps _NET_ACTIVE_WINDOW: asked through it
  // Once mapped: the started window, watched until GiveBackUntil for taking the keyboard.
  uint32_t Window = 0;
  TClock::time_point GiveBackUntil;
};

// How long after its window mapped a started program is watched for taking the keyboard.
constexpr std::chrono::milliseconds kGiveBackWatch{2000};

// The parent of a process, 0 when unknown.
int64_t ParentOf(int64_t Pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(Pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray stat = f.readAll();
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0) return 0;
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

// Pid is Started or a process it started (a launcher script's child).
bool StartedBy(int64_t Pid, int64_t Started) {
  for (int i = 0; i < 64 && Pid > 1; ++i, Pid = ParentOf(Pid))
    if (Pid == Started) return true;
  return false;
}

class TWatcher {
 public:
  ~TWatcher() { Stop(); }

  // Opens the X connection and the watcher thread when needed; false without an X display.
  bool Ready() {
    if (FConnection && !xcb_connection_has_error(FConnection)) return true;
    Stop();
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (!c || xcb_connection_has_error(c)) {
      if (c) xcb_disconnect(c);
      return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
      xcb_disconnect(c);
      return false;
    }
    FConnection = c;
    FRoot = it.data->root;
    // Before the program starts: no map of its window can come unseen; a window manager's change
    // of the active window tells when a started program takes the keyboard.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, FRoot, XCB_CW_EVENT_MASK, &mask);
    FPidAtom = Atom("_NET_WM_PID");
    FStateAtom = Atom("_NET_WM_STATE");
    FMaxVert = Atom("_NET_WM_STATE_MAXIMIZED_VERT");
    FMaxHorz = Atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    FChangeState = Atom("WM_CHANGE_STATE");
    FActiveAtom = Atom("_NET_ACTIVE_WINDOW");
    FWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    FStop = false;
    FThread = std::thread([this] { Run(); });
    return true;
  }

  // The window that has the keyboard now: the window manager's active window when it keeps one,
  // else the X input focus; 0 when none (the root, or focus following the pointer).
  uint32_t KeyboardWindow(bool& ActiveWindowHint) {
    ActiveWindowHint = false;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        FConnection, xcb_get_property(FConnection, 0, FRoot, FActiveAtom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    uint32_t w = 0;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4) {
      ActiveWindowHint = true;
      w = *static_cast<const uint32_t*>(xcb_get_property_value(r));
    }
    std::free(r);
    if (ActiveWindowHint) return w;
    xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr);
    if (f && f->focus != XCB_WINDOW_NONE && f->focus != FRoot && f->focus != XCB_INPUT_FOCUS_POINTER_ROOT) w = f->focus;
    std::free(f);
    return w;
  }

  void Add(TRequest R) {
    {
      std::lock_guard lock(FMutex);
      FNew.push_back(std::move(R));
    }
    Wake();
  }

  void Stop() {
    if (FThread.joinable()) {
      FStop = true;
      Wake();
      FThread.join();
    }
    if (FConnection) xcb_disconnect(FConnection);
    FConnection = nullptr;
    if (FWake >= 0) ::close(FWake);
    FWake = -1;
    FPending.clear();
    std::lock_guard lock(FMutex);
    FNew.clear();
  }

 private:
  void Wake() {
    const uint64_t one = 1;
    if (FWake >= 0 && ::write(FWake, &one, sizeof one) < 0) {
      // The counter is full: the thread is awake anyway.
    }
  }

  xcb_atom_t Atom(const char* Name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(FConnection, xcb_intern_atom(FConnection, 0, uint16_t(std::strlen(Name)), Name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
  }

  // The process id a window carries, 0 when none.
  int64_t PidOf(xcb_window_t W) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        FConnection, xcb_get_property(FConnection, 0, W, FPidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    int64_t pid = 0;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
      pid = *static_cast<const uint32_t*>(xcb_get_property_value(r));
    std::free(r);
    return pid;
  }

  // The client window of a top-level (itself, or inside a window manager's frame) and its
  // process id.
  xcb_window_t ClientOf(xcb_window_t W, int64_t& Pid, int Depth = 0) {
    if ((Pid = PidOf(W)) != 0) return W;
    if (Depth >= 2) return XCB_WINDOW_NONE;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, W), nullptr);
    xcb_window_t found = XCB_WINDOW_NONE;
    if (tree) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i)
        found = ClientOf(children[i], Pid, Depth + 1);
      std::free(tree);
    }
    return found;
  }

  // The server takes 32 bytes whatever the event's own size.
  template <class TEvent>
  void SendToRoot(const TEvent& Event) {
    static_assert(sizeof(TEvent) <= 32);
    char buffer[32] = {};
    std::memcpy(buffer, &Event, sizeof Event);
    xcb_send_event(FConnection, 0, FRoot, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   buffer);
  }

  void ClientMessage(xcb_window_t W, xcb_atom_t Type, std::initializer_list<uint32_t> Data) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = W;
    e.type = Type;
    int i = 0;
    for (uint32_t d : Data) e.data.data32[i++] = d;
    SendToRoot(e);
  }

  void Apply(const TRequest& R, xcb_window_t W) {
    const QString who = QStringLiteral("Window of [") + R.Program + QStringLiteral("] (process ") +
                        QString::number(R.Pid) + QStringLiteral("): ");
    switch (R.State) {
      case TStartWindowState::Maximized:
        // _NET_WM_STATE_ADD, both directions, from an application.
        ClientMessage(W, FStateAtom, {1, FMaxVert, FMaxHorz, 1});
        if (R.Log) R.Log(who + QStringLiteral("maximized"));
        break;
      case TStartWindowState::Minimized:
        ClientMessage(W, FChangeState, {3 /* IconicState */});
        if (R.Log) R.Log(who + QStringLiteral("minimized"));
        break;
      case TStartWindowState::Hidden: {
        // Withdrawn as a client withdraws itself: unmapped, and the window manager told.
        xcb_unmap_window(FConnection, W);
        xcb_unmap_notify_event_t e{};
        e.response_type = XCB_UNMAP_NOTIFY;
        e.event = FRoot;
        e.window = W;
        SendToRoot(e);
        if (R.Log) R.Log(who + QStringLiteral("hidden"));
        break;
      }
      case TStartWindowState::Normal:
        break;
    }
    xcb_flush(FConnection);
  }

  // True when W is Started or lies inside it (the focus may go to a child window).
  bool Inside(uint32_t W, uint32_t Started) {
    for (int i = 0; i < 8 && W != XCB_WINDOW_NONE && W != FRoot; ++i) {
      if (W == Started) return true;
      xcb_query_tree_reply_t* t = xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, W), nullptr);
      W = t ? t->parent : uint32_t(XCB_WINDOW_NONE);
      std::free(t);
    }
    return false;
  }

  // The started window took the keyboard: back to the window that had it.
  void GiveBack(TRequest& R) {
    bool given = true;
    if (R.ActiveWindowHint) {
      // As a pager asks (source 2): window managers follow it.
      ClientMessage(R.GiveBackTo, FActiveAtom, {2, XCB_CURRENT_TIME, 0});
      xcb_flush(FConnection);
    } else {
      // Waited for: once logged, the keyboard is there for everyone who asks the server.
      xcb_generic_error_t* error = xcb_request_check(
          FConnection, xcb_set_input_focus_checked(FConnection, XCB_INPUT_FOCUS_PARENT, R.GiveBackTo, XCB_CURRENT_TIME));
      given = error == nullptr;
      std::free(error);
    }
    if (R.Log)
      R.Log(QStringLiteral("Window of [") + R.Program + QStringLiteral("] (process ") + QString::number(R.Pid) +
            (given ? QStringLiteral("): keyboard given back")
                   : QStringLiteral("): the keyboard could not be given back, the window that had it is gone")));
    R.GiveBackTo = 0;  // once: an operator's own click on the program later is theirs
  }

  // After a focus or active-window change: a watched started window that took the keyboard.
  void CheckKeyboard() {
    if (FWatched.empty()) return;
    bool hint = false;
    const uint32_t now = KeyboardWindow(hint);
    for (TRequest& r : FWatched)
      // A withdrawn window drops the keyboard to nowhere: that counts as taken too.
      if (r.GiveBackTo != 0 && now != r.GiveBackTo &&
          ((now == 0 && r.State == TStartWindowState::Hidden) || (now != 0 && Inside(now, r.Window))))
        GiveBack(r);
    const TClock::time_point t = TClock::now();
    FWatched.erase(std::remove_if(FWatched.begin(), FWatched.end(),
                                  [&](const TRequest& R) { return R.GiveBackTo == 0 || R.GiveBackUntil <= t; }),
                   FWatched.end());
  }

  // A top-level window that is mapped: the request whose program it belongs to is served.
  void Mapped(xcb_window_t TopLevel) {
    if (FPending.empty()) return;
    int64_t pid = 0;
    const xcb_window_t client = ClientOf(TopLevel, pid);
    if (client == XCB_WINDOW_NONE) return;
    for (auto it = FPending.begin(); it != FPending.end(); ++it)
      if (StartedBy(pid, it->Pid)) {
        Apply(*it, client);
        if (it->GiveBackTo != 0 && it->State != TStartWindowState::Maximized) {
          it->Window = client;
          it->GiveBackUntil = TClock::now() + kGiveBackWatch;
          // Without a window manager the focus moving into it is told to it alone.
          const uint32_t focus = XCB_EVENT_MASK_FOCUS_CHANGE;
          xcb_change_window_attributes(FConnection, client, XCB_CW_EVENT_MASK, &focus);
          xcb_flush(FConnection);
          FWatched.push_back(*it);
          CheckKeyboard();  // it may have taken the keyboard already
        }
        FPending.erase(it);
        return;
      }
  }

  // The top-levels mapped before the request came to this thread.
  void ScanMapped() {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, FRoot), nullptr);
    if (!tree) return;
    std::vector<xcb_window_t> windows(xcb_query_tree_children(tree),
                                      xcb_query_tree_children(tree) + xcb_query_tree_children_length(tree));
    std::free(tree);
    for (xcb_window_t w : windows) {
      xcb_get_window_attributes_reply_t* a =
          xcb_get_window_attributes_reply(FConnection, xcb_get_window_attributes(FConnection, w), nullptr);
      const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect;
      std::free(a);
      if (shown) Mapped(w);
    }
  }

  void Run() {
    SetThreadNameForDebugger("ORV WindowStates");
    for (;;) {
      {
        std::lock_guard lock(FMutex);
        for (TRequest& r : FNew) FPending.push_back(std::move(r));
        FNew.clear();
      }
      if (FStop) return;
      if (std::any_of(FPending.begin(), FPending.end(), [](const TRequest& R) { return !R.Scanned; })) {
        for (TRequest& r : FPending) r.Scanned = true;
        ScanMapped();
      }
      bool keyboard = false;
      while (xcb_generic_event_t* e = xcb_poll_for_event(FConnection)) {
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
          const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
          if (m->event == FRoot && !m->override_redirect) Mapped(m->window);
        } else if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
          keyboard = true;
        } else if (type == XCB_PROPERTY_NOTIFY) {
          keyboard = keyboard || reinterpret_cast<const xcb_property_notify_event_t*>(e)->atom == FActiveAtom;
        }
        std::free(e);
      }
      if (keyboard) CheckKeyboard();
      if (xcb_connection_has_error(FConnection)) {
        for (const TRequest& r : FPending)
          if (r.Log) r.Log(QStringLiteral("The X connection broke: the window of [") + r.Program +
                           QStringLiteral("] keeps the state it chose"));
        FPending.clear();
        // Waits for the stop only.
        pollfd wake{FWake, POLLIN, 0};
        while (!FStop) ::poll(&wake, 1, -1);
        return;
      }
      const TClock::time_point now = TClock::now();
      for (auto it = FPending.begin(); it != FPending.end();) {
        if (it->Deadline > now) {
          ++it;
          continue;
        }
        // A normal start of a program without a window (a script, a tool) is nothing to report.
        if (it->Log && it->State != TStartWindowState::Normal)
          it->Log(QStringLiteral("No window of [") + it->Program + QStringLiteral("] (process ") +
                  QString::number(it->Pid) + QStringLiteral(") was mapped in time: its window state was not set"));
        it = FPending.erase(it);
      }
      FWatched.erase(std::remove_if(FWatched.begin(), FWatched.end(),
                                    [&](const TRequest& R) { return R.GiveBackUntil <= now; }),
                     FWatched.end());
      int timeout = -1;
      for (const TRequest& r : FWatched)
        timeout = std::max<int>(
            1, std::min<int64_t>(timeout < 0 ? INT32_MAX : timeout,
                                 std::chrono::duration_cast<std::chrono::milliseconds>(r.GiveBackUntil - now).count() + 1));
      for (const TRequest& r : FPending)
        timeout = std::max<int>(
            1, std::min<int64_t>(timeout < 0 ? INT32_MAX : timeout,
                                 std::chrono::duration_cast<std::chrono::milliseconds>(r.Deadline - now).count() + 1));
      pollfd fds[2] = {{xcb_get_file_descriptor(FConnection), POLLIN, 0}, {FWake, POLLIN, 0}};
      ::poll(fds, 2, timeout);
      if (fds[1].revents & POLLIN) {
        uint64_t n = 0;
        [[maybe_unused]] auto got = ::read(FWake, &n, sizeof n);
      }
    }
  }

  xcb_connection_t* FConnection = nullptr;
  xcb_window_t FRoot = XCB_WINDOW_NONE;
  xcb_atom_t FPidAtom = XCB_ATOM_NONE, FStateAtom = XCB_ATOM_NONE, FMaxVert = XCB_ATOM_NONE,
             FMaxHorz = XCB_ATOM_NONE, FChangeState = XCB_ATOM_NONE, FActiveAtom = XCB_ATOM_NONE;
  int FWake = -1;
  std::atomic<bool> FStop{false};
  std::mutex FMutex;
  std::vector<TRequest> FNew;      // handed over, under FMutex
  std::vector<TRequest> FPending;  // the thread's own: waiting for their window
  std::vector<TRequest> FWatched;  // the thread's own: mapped, watched for taking the keyboard
  std::thread FThread;
};

std::mutex g_Mutex;
std::unique_ptr<TWatcher> g_Watcher;
std::atomic<bool> g_NoDisplayLogged{false};

}  // namespace

bool StartProgramInWindowState(const QString& Program, const QStringList& Arguments, TStartWindowState State,
                               int64_t& Pid, TStartedWindowLog Log, int WaitMs) {
  Pid = 0;
  TWatcher* watcher = nullptr;
  std::unique_lock lock(g_Mutex);
  if (!g_Watcher) g_Watcher = std::make_unique<TWatcher>();
  if (g_Watcher->Ready()) {
    watcher = g_Watcher.get();
  } else if (!g_NoDisplayLogged.exchange(true) && Log) {
    Log(QStringLiteral("No X11 display: started programs keep the window state they choose"));
  }
  TRequest r;
  r.Program = Program;
  r.State = State;
  r.Log = Log;
  // A start other than maximized leaves the keyboard where it was.
  if (watcher && State != TStartWindowState::Maximized) r.GiveBackTo = watcher->KeyboardWindow(r.ActiveWindowHint);
  qint64 pid = 0;
  if (!QProcess::startDetached(Program, Arguments, QString(), &pid)) return false;
  Pid = pid;
  r.Pid = pid;
  r.Deadline = TClock::now() + std::chrono::milliseconds(WaitMs);
  // A normal start with nothing to give back needs no watching.
  if (watcher && (State != TStartWindowState::Normal || r.GiveBackTo != 0)) watcher->Add(std::move(r));
  return true;
}

void StopStartedWindowWatcher() {
  std::lock_guard lock(g_Mutex);
  g_Watcher.reset();
  g_NoDisplayLogged = false;
}
