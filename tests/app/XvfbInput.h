#pragma once
// The X server's keyboard and mouse as a user drives them, through the XTest extension of the
// program's own X server. The client libraries are opened at run time (libX11.so.6,
// libXtst.so.6, present wherever Qt's xcb platform is), so the test needs no X headers.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace apptest {

// Xlib's XWindowAttributes, as far as the tests read it.
struct TXWindowAttributes {
  int x, y, width, height, border_width, depth;
  void* visual;
  unsigned long root;
  int c_class, bit_gravity, win_gravity, backing_store;
  unsigned long backing_planes, backing_pixel;
  int save_under;
  unsigned long colormap;
  int map_installed, map_state;
  long all_event_masks, your_event_mask, do_not_propagate_mask;
  int override_redirect;
  void* screen;
};

class TXvfbInput {
 public:
  // Display and Authority as the program's environment holds them.
  TXvfbInput(const QByteArray& Display, const QByteArray& Authority) {
    FX11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    FXtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!FX11 || !FXtst) return;
    Open = reinterpret_cast<void* (*)(const char*)>(dlsym(FX11, "XOpenDisplay"));
    Close = reinterpret_cast<int (*)(void*)>(dlsym(FX11, "XCloseDisplay"));
    Flush = reinterpret_cast<int (*)(void*, int)>(dlsym(FX11, "XSync"));
    KeysymToKeycode = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(FX11, "XKeysymToKeycode"));
    FakeKey = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(FXtst, "XTestFakeKeyEvent"));
    FakeButton = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(FXtst, "XTestFakeButtonEvent"));
    FakeMotion = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(dlsym(FXtst, "XTestFakeMotionEvent"));
    Root = reinterpret_cast<unsigned long (*)(void*)>(dlsym(FX11, "XDefaultRootWindow"));
    QueryTree = reinterpret_cast<int (*)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned*)>(
        dlsym(FX11, "XQueryTree"));
    FetchName = reinterpret_cast<int (*)(void*, unsigned long, char**)>(dlsym(FX11, "XFetchName"));
    Free = reinterpret_cast<int (*)(void*)>(dlsym(FX11, "XFree"));
    SetInputFocus = reinterpret_cast<int (*)(void*, unsigned long, int, unsigned long)>(dlsym(FX11, "XSetInputFocus"));
    SetErrorHandler = reinterpret_cast<TErrorHandler (*)(TErrorHandler)>(dlsym(FX11, "XSetErrorHandler"));
    GetAttributes = reinterpret_cast<int (*)(void*, unsigned long, TAttributes*)>(dlsym(FX11, "XGetWindowAttributes"));
    MoveWindowTo = reinterpret_cast<int (*)(void*, unsigned long, int, int)>(dlsym(FX11, "XMoveWindow"));
    GetInputFocus = reinterpret_cast<int (*)(void*, unsigned long*, int*)>(dlsym(FX11, "XGetInputFocus"));
    if (!Open || !Close || !Flush || !KeysymToKeycode || !FakeKey || !FakeButton || !FakeMotion || !Root || !QueryTree ||
        !FetchName || !Free || !SetInputFocus)
      return;
    if (!Authority.isEmpty()) setenv("XAUTHORITY", Authority.constData(), 1);
    FDisplay = Open(Display.constData());
    // A window can go between the tree query and the next request on it (BadWindow); Xlib's
    // own handler would end the test process and leave the program holding ctest's output.
    if (SetErrorHandler) SetErrorHandler([](void*, void*) { return 0; });
  }
  // The libraries stay loaded: unloading them under the sanitizers loses their symbols.
  ~TXvfbInput() { Disconnect(); }
  TXvfbInput(const TXvfbInput&) = delete;
  TXvfbInput& operator=(const TXvfbInput&) = delete;
  explicit operator bool() const { return FDisplay != nullptr; }
  // Before the X server goes: Xlib ends the process when its connection breaks.
  void Disconnect() {
    if (FDisplay) Close(FDisplay);
    FDisplay = nullptr;
  }

  // Keysyms: letters as their lower-case character; XK_Control_L is 0xffe3.
  void Key(unsigned long Keysym, bool Ctrl, bool Shift = false) {
    const unsigned ctrl = KeysymToKeycode(FDisplay, 0xffe3), shift = KeysymToKeycode(FDisplay, 0xffe1);
    const unsigned key = KeysymToKeycode(FDisplay, Keysym);
    if (Ctrl) FakeKey(FDisplay, ctrl, 1, 0);
    if (Shift) FakeKey(FDisplay, shift, 1, 0);
    FakeKey(FDisplay, key, 1, 0);
    FakeKey(FDisplay, key, 0, 0);
    if (Shift) FakeKey(FDisplay, shift, 0, 0);
    if (Ctrl) FakeKey(FDisplay, ctrl, 0, 0);
    Flush(FDisplay, 0);
  }
  // A key without modifiers.
  void Press(unsigned long Keysym) { Key(Keysym, false); }
  // A key held down (Down) or let go, for what polls the key's state.
  void Hold(unsigned long Keysym, bool Down) {
    FakeKey(FDisplay, KeysymToKeycode(FDisplay, Keysym), Down ? 1 : 0, 0);
    Flush(FDisplay, 0);
  }
  // Without a window manager nobody gives the keyboard to a window: it is offered to every
  // top-level window whose title contains Title (the mapped one takes it). False when none.
  bool FocusWindow(const QString& Title) {
    // A window that is not mapped refuses the focus (BadMatch): the next one is tried.
    unsigned long root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!QueryTree(FDisplay, Root(FDisplay), &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count; ++i) {
      char* name = nullptr;
      if (FetchName(FDisplay, children[i], &name) && name) {
        // The hint window's name carries the text it shows; it never takes the keyboard.
        const QString title = QString::fromUtf8(name);
        if (title.contains(Title, Qt::CaseInsensitive) && !title.startsWith(QStringLiteral("FormHintText"))) {
          SetInputFocus(FDisplay, children[i], 1 /* RevertToPointerRoot */, 0 /* CurrentTime */);
          Flush(FDisplay, 0);
          found = true;
        }
        Free(name);
      }
    }
    if (children) Free(children);
    Flush(FDisplay, 0);
    return found;
  }
  // Gives the keyboard to the window whose title begins with Title, as a window manager would,
  // and waits until the X server reports it there: the server hands the program its focus
  // change before any key sent afterwards, so a key sent after true reaches that window.
  // Offered again while the window is not mapped yet or another window of the program takes
  // the focus; false after TimeoutMs, with what had the focus and what was mapped in *Seen.
  bool AwaitFocus(const QString& Title, QString* Seen = nullptr, int TimeoutMs = 30000) {
    QDeadlineTimer deadline(TimeoutMs);
    for (;;) {
      if (FDisplay && FocusedTitle().startsWith(Title)) return true;
      if (deadline.hasExpired()) break;
      if (const unsigned long w = MappedWindow(Title, nullptr)) {
        SetInputFocus(FDisplay, w, 1 /* RevertToPointerRoot */, 0 /* CurrentTime */);
        Flush(FDisplay, 0);
      }
      QThread::msleep(50);
    }
    if (Seen)
      *Seen = QStringLiteral("the focus is on [%1]; mapped: %2")
                  .arg(FDisplay ? FocusedTitle() : QStringLiteral("no X connection"), MappedTitles().join(QStringLiteral(" | ")));
    return false;
  }
  // The mapped top-level window whose title begins with Title: its rectangle (without a window
  // manager the client area on the root window); empty when there is none.
  QRect MappedWindowRect(const QString& Title) {
    TAttributes a{};
    const unsigned long w = MappedWindow(Title, &a);
    return w ? QRect(a.x, a.y, a.width, a.height) : QRect();
  }
  // The mapped child windows of the mapped top-level window titled Title (its native widgets,
  // such as a bar shown over a render window): their rectangles on the root window.
  std::vector<QRect> MappedChildRects(const QString& Title) {
    std::vector<QRect> out;
    TAttributes top{};
    const unsigned long w = MappedWindow(Title, &top);
    unsigned long root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!w || !QueryTree(FDisplay, w, &root, &parent, &children, &count)) return out;
    for (unsigned i = 0; i < count; ++i) {
      TAttributes a{};
      if (GetAttributes(FDisplay, children[i], &a) && a.map_state == 2)
        out.push_back(QRect(top.x + a.x, top.y + a.y, a.width, a.height));
    }
    if (children) Free(children);
    return out;
  }
  // The mapped override-redirect top-level windows (open menus, tool tips): their rectangles.
  std::vector<QRect> MappedPopupRects() {
    std::vector<QRect> out;
    unsigned long root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!FDisplay || !QueryTree(FDisplay, Root(FDisplay), &root, &parent, &children, &count)) return out;
    for (unsigned i = 0; i < count; ++i) {
      TAttributes a{};
      if (!GetAttributes(FDisplay, children[i], &a) || a.map_state != 2 || !a.override_redirect) continue;
      // The program's hint window is one too (it stays a minute): it is no menu or list.
      char* name = nullptr;
      const bool hint = FetchName(FDisplay, children[i], &name) && name &&
                        QString::fromUtf8(name).startsWith(QStringLiteral("FormHintText"));
      if (name) Free(name);
      if (!hint) out.push_back(QRect(a.x, a.y, a.width, a.height));
    }
    if (children) Free(children);
    return out;
  }
  // What the screen shows in Area (the whole screen when empty), read from the X server's own
  // frame buffer; a null image when the server gave none.
  QImage Grab(QRect Area = QRect()) {
    if (!FDisplay) return QImage();
    if (!GetImage) GetImage = reinterpret_cast<TXImage* (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int)>(dlsym(FX11, "XGetImage"));
    if (!DestroyImage) DestroyImage = reinterpret_cast<int (*)(TXImage*)>(dlsym(FX11, "XDestroyImage"));
    TAttributes root{};
    if (!GetImage || !DestroyImage || !GetAttributes(FDisplay, Root(FDisplay), &root)) return QImage();
    Area = Area.isEmpty() ? QRect(0, 0, root.width, root.height) : Area.intersected(QRect(0, 0, root.width, root.height));
    if (Area.isEmpty()) return QImage();
    TXImage* x = GetImage(FDisplay, Root(FDisplay), Area.x(), Area.y(), unsigned(Area.width()), unsigned(Area.height()),
                          ~0UL /* AllPlanes */, 2 /* ZPixmap */);
    if (!x) return QImage();
    QImage out;
    if (x->bits_per_pixel == 32 && x->byte_order == 0 /* LSBFirst */)
      out = QImage(reinterpret_cast<const uchar*>(x->data), x->width, x->height, x->bytes_per_line, QImage::Format_RGB32).copy();
    DestroyImage(x);
    return out;
  }
  // The titles of the mapped top-level windows (for a failure's message).
  QStringList MappedTitles() {
    QStringList out;
    unsigned long root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!FDisplay || !QueryTree(FDisplay, Root(FDisplay), &root, &parent, &children, &count)) return out;
    for (unsigned i = 0; i < count; ++i) {
      char* name = nullptr;
      if (!FetchName(FDisplay, children[i], &name) || !name) continue;
      TAttributes a{};
      if (GetAttributes(FDisplay, children[i], &a) && a.map_state == 2) out << QString::fromUtf8(name);
      Free(name);
    }
    if (children) Free(children);
    return out;
  }
  bool MoveWindow(const QString& Title, int X, int Y) {
    const unsigned long w = MappedWindow(Title, nullptr);
    if (w) MoveWindowTo(FDisplay, w, X, Y);
    Flush(FDisplay, 0);
    return w != 0;
  }
  // Without a window manager the client's own size request is final.
  bool ResizeWindow(const QString& Title, int Width, int Height) {
    if (!ResizeWindowTo) ResizeWindowTo = reinterpret_cast<int (*)(void*, unsigned long, unsigned, unsigned)>(dlsym(FX11, "XResizeWindow"));
    const unsigned long w = ResizeWindowTo ? MappedWindow(Title, nullptr) : 0;
    if (w) ResizeWindowTo(FDisplay, w, unsigned(Width), unsigned(Height));
    Flush(FDisplay, 0);
    return w != 0;
  }
  // The title of the window that has the keyboard (empty when none has a title).
  QString FocusedTitle() {
    unsigned long w = 0;
    int revert = 0;
    GetInputFocus(FDisplay, &w, &revert);
    char* name = nullptr;
    QString title;
    if (w > 1 && FetchName(FDisplay, w, &name) && name) {
      title = QString::fromUtf8(name);
      Free(name);
    }
    return title;
  }
  void MoveTo(int X, int Y) {
    FakeMotion(FDisplay, -1, X, Y, 0);
    Flush(FDisplay, 0);
  }
  // The left button pressed or released where the pointer is.
  void LeftButton(bool Down) {
    FakeButton(FDisplay, 1, Down ? 1 : 0, 0);
    Flush(FDisplay, 0);
  }
  void Click(int X, int Y) {
    MoveTo(X, Y);
    FakeButton(FDisplay, 1, 1, 0);
    FakeButton(FDisplay, 1, 0, 0);
    Flush(FDisplay, 0);
  }
  // One notch of the wheel where the pointer is: Up away from the user (button 4), else toward
  // (button 5).
  void Wheel(bool Up) {
    FakeButton(FDisplay, Up ? 4 : 5, 1, 0);
    FakeButton(FDisplay, Up ? 4 : 5, 0, 0);
    Flush(FDisplay, 0);
  }
  // The right button pressed or released where the pointer is (a right-button drag: press, the
  // moves with MoveTo, release).
  void RightButton(bool Down) {
    FakeButton(FDisplay, 3, Down ? 1 : 0, 0);
    Flush(FDisplay, 0);
  }
  void RightClick(int X, int Y) {
    MoveTo(X, Y);
    FakeButton(FDisplay, 3, 1, 0);
    FakeButton(FDisplay, 3, 0, 0);
    Flush(FDisplay, 0);
  }
  // Both clicks go in one request batch: the server stamps them together, so a busy host cannot
  // stretch the pause between them past the double-click interval (two Clicks wait for a round
  // trip in between).
  void DoubleClick(int X, int Y) {
    MoveTo(X, Y);
    for (int i = 0; i < 2; ++i) {
      FakeButton(FDisplay, 1, 1, 0);
      FakeButton(FDisplay, 1, 0, 0);
    }
    Flush(FDisplay, 0);
  }
  // A press at From moved to To in ten steps and let go. The pointer hovers From first: the
  // editors pick what lies under the pointer on a move, not on the press.
  void Drag(QPoint From, QPoint To) {
    for (QPoint at : {From, From + QPoint(1, 0), From}) {
      MoveTo(at.x(), at.y());
      QThread::msleep(200);
    }
    LeftButton(true);
    QThread::msleep(200);
    for (int i = 1; i <= 10; ++i) {
      MoveTo(From.x() + (To.x() - From.x()) * i / 10, From.y() + (To.y() - From.y()) * i / 10);
      QThread::msleep(50);
    }
    LeftButton(false);
  }

  // Asks the mapped top-level window titled Title to close (WM_DELETE_WINDOW), as a close box
  // or the desktop at logout does; false when there is no such window.
  bool AskToClose(const QString& Title) {
    if (!FDisplay || !LoadDropFunctions()) return false;
    const unsigned long target = MappedWindow(Title, nullptr);
    if (!target) return false;
    TClientMessage m{};
    m.type = 33;  // ClientMessage
    m.window = target;
    m.message_type = InternAtom(FDisplay, "WM_PROTOCOLS", 0);
    m.format = 32;
    m.l[0] = long(InternAtom(FDisplay, "WM_DELETE_WINDOW", 0));
    TEvent e{};
    std::memcpy(&e, &m, sizeof m);
    SendEvent(FDisplay, target, 0, 0, &e);
    Flush(FDisplay, 0);
    return true;
  }

  // Files dragged from another application and dropped at (X, Y) of the root window onto the
  // mapped top-level window titled Title, as a file manager does it (XDND 5, "text/uri-list"):
  // false when the window did not take the drop within TimeoutMs.
  // Why: what went wrong, for the failure's message.
  bool DropFiles(const QString& Title, int X, int Y, const QStringList& Files, QString* Why = nullptr,
                 int TimeoutMs = 30000) {
    QString ignored;
    QString& why = Why ? *Why : ignored;
    if (!FDisplay || !LoadDropFunctions()) {
      why = QStringLiteral("no X connection or no Xlib drop functions");
      return false;
    }
    const unsigned long target = MappedWindow(Title, nullptr);
    if (!target) {
      why = QStringLiteral("no mapped window titled ") + Title;
      return false;
    }
    QByteArray uris;
    for (const QString& f : Files) uris += QUrl::fromLocalFile(f).toEncoded() + "\r\n";
    const auto atom = [this](const char* Name) { return InternAtom(FDisplay, Name, 0); };
    const unsigned long selection = atom("XdndSelection"), uriList = atom("text/uri-list"), copy = atom("XdndActionCopy");
    const unsigned long source = CreateSimpleWindow(FDisplay, Root(FDisplay), 0, 0, 1, 1, 0, 0, 0);
    SetSelectionOwner(FDisplay, selection, source, 0);
    const auto send = [&](const char* Message, long L1, long L2, long L3, long L4) {
      TClientMessage m{};
      m.type = 33;  // ClientMessage
      m.window = target;
      m.message_type = atom(Message);
      m.format = 32;
      m.l[0] = long(source);
      m.l[1] = L1;
      m.l[2] = L2;
      m.l[3] = L3;
      m.l[4] = L4;
      TEvent e{};
      std::memcpy(&e, &m, sizeof m);
      SendEvent(FDisplay, target, 0, 0, &e);
      Flush(FDisplay, 0);
    };
    // Serves the target's requests for the data meanwhile; true once Message came.
    const auto await = [&](const char* Message, long* Data) {
      const unsigned long wanted = atom(Message);
      QDeadlineTimer deadline(TimeoutMs);
      while (!deadline.hasExpired()) {
        if (!Pending(FDisplay)) {
          QThread::msleep(10);
          continue;
        }
        TEvent e{};
        NextEvent(FDisplay, &e);
        if (e.type == 30) {  // SelectionRequest
          TSelectionRequest r{};
          std::memcpy(&r, &e, sizeof r);
          TSelection n{};
          n.type = 31;  // SelectionNotify
          n.requestor = r.requestor;
          n.selection = r.selection;
          n.target = r.target;
          n.time = r.time;
          n.property = 0;
          if (r.target == uriList) {
            const unsigned long property = r.property ? r.property : r.target;
            ChangeProperty(FDisplay, r.requestor, property, uriList, 8, 0 /* PropModeReplace */,
                           reinterpret_cast<const unsigned char*>(uris.constData()), int(uris.size()));
            n.property = property;
          }
          TEvent reply{};
          std::memcpy(&reply, &n, sizeof n);
          SendEvent(FDisplay, r.requestor, 0, 0, &reply);
          Flush(FDisplay, 0);
        } else if (e.type == 33) {
          TClientMessage m{};
          std::memcpy(&m, &e, sizeof m);
          if (m.message_type == wanted) {
            if (Data) std::memcpy(Data, m.l, sizeof m.l);
            return true;
          }
        }
      }
      return false;
    };
    long status[5] = {};
    send("XdndEnter", 5L << 24, long(uriList), 0, 0);
    send("XdndPosition", 0, (long(X) << 16) | long(Y & 0xffff), 0, long(copy));
    bool done = await("XdndStatus", status);
    if (!done) why = QStringLiteral("the window never answered the drag's position");
    if (done && (status[1] & 1) == 0) {
      why = QStringLiteral("the window refused the drag at its position");
      done = false;
    }
    if (done) {
      send("XdndDrop", 0, 0, 0, 0);
      done = await("XdndFinished", nullptr);
      if (!done) why = QStringLiteral("the drop was never finished");
    } else {
      send("XdndLeave", 0, 0, 0, 0);
    }
    DestroyWindow(FDisplay, source);
    Flush(FDisplay, 0);
    return done;
  }

 private:
  // Xlib's events, as far as the drop reads and writes them (the LP64 layouts).
  struct TEvent {
    int type;
    long pad[23];
  };
  struct TClientMessage {
    int type;
    unsigned long serial;
    int send_event;
    void* display;
    unsigned long window, message_type;
    int format;
    long l[5];
  };
  struct TSelectionRequest {
    int type;
    unsigned long serial;
    int send_event;
    void* display;
    unsigned long owner, requestor, selection, target, property, time;
  };
  struct TSelection {
    int type;
    unsigned long serial;
    int send_event;
    void* display;
    unsigned long requestor, selection, target, property, time;
  };
  bool LoadDropFunctions() {
    const auto get = [this](auto& F, const char* Name) { F = reinterpret_cast<std::remove_reference_t<decltype(F)>>(dlsym(FX11, Name)); };
    get(InternAtom, "XInternAtom");
    get(CreateSimpleWindow, "XCreateSimpleWindow");
    get(DestroyWindow, "XDestroyWindow");
    get(SetSelectionOwner, "XSetSelectionOwner");
    get(SendEvent, "XSendEvent");
    get(Pending, "XPending");
    get(NextEvent, "XNextEvent");
    get(ChangeProperty, "XChangeProperty");
    return InternAtom && CreateSimpleWindow && DestroyWindow && SetSelectionOwner && SendEvent && Pending && NextEvent &&
           ChangeProperty;
  }
  unsigned long (*InternAtom)(void*, const char*, int) = nullptr;
  unsigned long (*CreateSimpleWindow)(void*, unsigned long, int, int, unsigned, unsigned, unsigned, unsigned long,
                                      unsigned long) = nullptr;
  int (*DestroyWindow)(void*, unsigned long) = nullptr;
  int (*SetSelectionOwner)(void*, unsigned long, unsigned long, unsigned long) = nullptr;
  int (*SendEvent)(void*, unsigned long, int, long, TEvent*) = nullptr;
  int (*Pending)(void*) = nullptr;
  int (*NextEvent)(void*, TEvent*) = nullptr;
  int (*ChangeProperty)(void*, unsigned long, unsigned long, unsigned long, int, int, const unsigned char*, int) = nullptr;

  using TAttributes = TXWindowAttributes;
  // The leading fields of Xlib's XImage, as far as Grab reads them.
  struct TXImage {
    int width, height, xoffset, format;
    char* data;
    int byte_order, bitmap_unit, bitmap_bit_order, bitmap_pad, depth, bytes_per_line, bits_per_pixel;
  };
  TXImage* (*GetImage)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
  int (*DestroyImage)(TXImage*) = nullptr;
  unsigned long MappedWindow(const QString& Title, TAttributes* Out) {
    if (!FDisplay) return 0;
    unsigned long root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!QueryTree(FDisplay, Root(FDisplay), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      if (!FetchName(FDisplay, children[i], &name) || !name) continue;
      TAttributes a{};
      if (QString::fromUtf8(name).startsWith(Title) && GetAttributes(FDisplay, children[i], &a) && a.map_state == 2) {
        found = children[i];
        if (Out) *Out = a;
      }
      Free(name);
    }
    if (children) Free(children);
    return found;
  }

  void* FX11 = nullptr;
  void* FXtst = nullptr;
  void* FDisplay = nullptr;
  void* (*Open)(const char*) = nullptr;
  int (*Close)(void*) = nullptr;
  int (*Flush)(void*, int) = nullptr;
  unsigned char (*KeysymToKeycode)(void*, unsigned long) = nullptr;
  int (*FakeKey)(void*, unsigned, int, unsigned long) = nullptr;
  int (*FakeButton)(void*, unsigned, int, unsigned long) = nullptr;
  int (*FakeMotion)(void*, int, int, int, unsigned long) = nullptr;
  unsigned long (*Root)(void*) = nullptr;
  int (*QueryTree)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned*) = nullptr;
  int (*FetchName)(void*, unsigned long, char**) = nullptr;
  int (*Free)(void*) = nullptr;
  int (*SetInputFocus)(void*, unsigned long, int, unsigned long) = nullptr;
  int (*GetAttributes)(void*, unsigned long, TAttributes*) = nullptr;
  int (*MoveWindowTo)(void*, unsigned long, int, int) = nullptr;
  int (*ResizeWindowTo)(void*, unsigned long, unsigned, unsigned) = nullptr;
  int (*GetInputFocus)(void*, unsigned long*, int*) = nullptr;
  using TErrorHandler = int (*)(void*, void*);
  TErrorHandler (*SetErrorHandler)(TErrorHandler) = nullptr;
};

// Xlib keeps a few allocations for the process's life; the leak check of the sanitizer build
// leaves what it allocates while the scope lasts alone (no-ops in other builds).
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));
struct TNoLeakCheck {
  TNoLeakCheck() {
    if (__lsan_disable) __lsan_disable();
  }
  ~TNoLeakCheck() {
    if (__lsan_enable) __lsan_enable();
  }
};

// One variable of a process's environment (empty when missing).
inline QByteArray EnvironmentOf(const QByteArray& Environ, const QByteArray& Name) {
  for (const QByteArray& entry : Environ.split('\0'))
    if (entry.startsWith(Name + '=')) return entry.mid(Name.size() + 1);
  return QByteArray();
}

}  // namespace apptest
