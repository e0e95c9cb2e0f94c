#pragma once
// The program's top-level windows as the X server stacks them, with or without a window manager
// (twm, started by the test on the program's display, frames each window in one of its own):
// each window by its exact title, its place in the stacking order, its client area on the
// screen and the window that has the keyboard. Opens its own connection (libX11 at run time,
// as XvfbInput.h does).

#include "ProgramTestSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <type_traits>
#include <vector>

namespace apptest {

class TXWindowStack {
 public:
  TXWindowStack(const QByteArray& Display, const QByteArray& Authority) {
    FX11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!FX11) return;
    const auto get = [this](auto& F, const char* Name) { F = reinterpret_cast<std::remove_reference_t<decltype(F)>>(dlsym(FX11, Name)); };
    get(Open, "XOpenDisplay");
    get(Close, "XCloseDisplay");
    get(Sync, "XSync");
    get(Root, "XDefaultRootWindow");
    get(QueryTree, "XQueryTree");
    get(FetchName, "XFetchName");
    get(Free, "XFree");
    get(GetAttributes, "XGetWindowAttributes");
    get(Translate, "XTranslateCoordinates");
    get(GetInputFocus, "XGetInputFocus");
    get(SetInputFocus, "XSetInputFocus");
    get(SetErrorHandler, "XSetErrorHandler");
    if (!Open || !Close || !Sync || !Root || !QueryTree || !FetchName || !Free || !GetAttributes || !Translate ||
        !GetInputFocus || !SetInputFocus || !SetErrorHandler)
      return;
    if (!Authority.isEmpty()) setenv("XAUTHORITY", Authority.constData(), 1);
    FDisplay = Open(Display.constData());
    // A window can go between a tree query and the next request on it (BadWindow).
    SetErrorHandler([](void*, void*) { return 0; });
  }
  ~TXWindowStack() { Disconnect(); }
  TXWindowStack(const TXWindowStack&) = delete;
  TXWindowStack& operator=(const TXWindowStack&) = delete;
  explicit operator bool() const { return FDisplay != nullptr; }
  // Before the X server goes: Xlib ends the process when its connection breaks.
  void Disconnect() {
    if (FDisplay) Close(FDisplay);
    FDisplay = nullptr;
  }

  struct TWindow {
    unsigned long Top = 0;     // the root's child: the window itself or the manager's frame
    unsigned long Client = 0;  // the window that carries the title
    QString Title;
    QRect Area;  // the client area on the screen
  };
  // The mapped top-level windows that carry a title, bottom first.
  std::vector<TWindow> Stack() {
    std::vector<TWindow> out;
    unsigned long root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!FDisplay || !QueryTree(FDisplay, Root(FDisplay), &root, &parent, &children, &count)) return out;
    for (unsigned i = 0; i < count; ++i) {
      TAttributes a{};
      if (!GetAttributes(FDisplay, children[i], &a) || a.map_state != 2) continue;
      TWindow w;
      w.Top = children[i];
      if (!Named(children[i], 3, w.Client, w.Title)) continue;
      TAttributes c{};
      int x = 0, y = 0;
      unsigned long child = 0;
      if (GetAttributes(FDisplay, w.Client, &c) && Translate(FDisplay, w.Client, Root(FDisplay), 0, 0, &x, &y, &child))
        w.Area = QRect(x, y, c.width, c.height);
      out.push_back(w);
    }
    if (children) Free(children);
    return out;
  }
  // The place in the stacking order (0 at the bottom) of the mapped window titled Title exactly,
  // or beginning with it when Prefix; -1 when there is none.
  int StackIndex(const QString& Title, bool Prefix = false) {
    const std::vector<TWindow> s = Stack();
    for (int i = int(s.size()) - 1; i >= 0; --i)
      if (Prefix ? s[size_t(i)].Title.startsWith(Title) : s[size_t(i)].Title == Title) return i;
    return -1;
  }
  // The client area of that window on the screen; empty when it is not mapped.
  QRect Area(const QString& Title, bool Prefix = false) {
    for (const TWindow& w : Stack())
      if (Prefix ? w.Title.startsWith(Title) : w.Title == Title) return w.Area;
    return QRect();
  }
  // Whether a window manager framed that window (its parent is not the root).
  bool Framed(const QString& Title, bool Prefix = false) {
    for (const TWindow& w : Stack())
      if (Prefix ? w.Title.startsWith(Title) : w.Title == Title) return w.Top != w.Client;
    return false;
  }
  // The keyboard given to that window as a window manager gives it; false when it is not mapped.
  bool Focus(const QString& Title, bool Prefix = false) {
    for (const TWindow& w : Stack())
      if (Prefix ? w.Title.startsWith(Title) : w.Title == Title) {
        SetInputFocus(FDisplay, w.Client, 1 /* RevertToPointerRoot */, 0 /* CurrentTime */);
        Sync(FDisplay, 0);
        return true;
      }
    return false;
  }
  // The title of the window that has the keyboard, or of its nearest titled ancestor.
  QString FocusedTitle() {
    unsigned long w = 0;
    int revert = 0;
    if (!FDisplay) return QString();
    GetInputFocus(FDisplay, &w, &revert);
    for (int depth = 0; w > 1 && depth < 8; ++depth) {
      char* name = nullptr;
      if (FetchName(FDisplay, w, &name) && name) {
        const QString title = QString::fromUtf8(name);
        Free(name);
        return title;
      }
      unsigned long root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!QueryTree(FDisplay, w, &root, &parent, &children, &count)) break;
      if (children) Free(children);
      if (parent == root) break;
      w = parent;
    }
    return QString();
  }
  // The titles bottom first, for a failure's message.
  QString Describe() {
    QStringList out;
    for (const TWindow& w : Stack())
      out << QStringLiteral("\"%1\" %2,%3 %4x%5").arg(w.Title).arg(w.Area.x()).arg(w.Area.y()).arg(w.Area.width()).arg(w.Area.height());
    return out.join(QStringLiteral(" < ")) + QStringLiteral("; keyboard: \"") + FocusedTitle() + QLatin1Char('"');
  }

 private:
  // Window or its first titled descendant within Depth levels.
  bool Named(unsigned long Window, int Depth, unsigned long& Client, QString& Title) {
    char* name = nullptr;
    if (FetchName(FDisplay, Window, &name) && name) {
      Title = QString::fromUtf8(name);
      Free(name);
      Client = Window;
      return true;
    }
    if (Depth <= 0) return false;
    unsigned long root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!QueryTree(FDisplay, Window, &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) found = Named(children[i], Depth - 1, Client, Title);
    if (children) Free(children);
    return found;
  }
  using TAttributes = TXWindowAttributes;
  using TErrorHandler = int (*)(void*, void*);
  void* FX11 = nullptr;
  void* FDisplay = nullptr;
  void* (*Open)(const char*) = nullptr;
  int (*Close)(void*) = nullptr;
  int (*Sync)(void*, int) = nullptr;
  unsigned long (*Root)(void*) = nullptr;
  int (*QueryTree)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned*) = nullptr;
  int (*FetchName)(void*, unsigned long, char**) = nullptr;
  int (*Free)(void*) = nullptr;
  int (*GetAttributes)(void*, unsigned long, TAttributes*) = nullptr;
  int (*Translate)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*) = nullptr;
  int (*GetInputFocus)(void*, unsigned long*, int*) = nullptr;
  int (*SetInputFocus)(void*, unsigned long, int, unsigned long) = nullptr;
  TErrorHandler (*SetErrorHandler)(TErrorHandler) = nullptr;
};

// twm on the program's display, placing new windows itself (no placement by hand) at the place
// a program asks for: started by Start, ended with the object. Empty Program: twm is missing.
class TTwm {
 public:
  static QString Program() { return QStandardPaths::findExecutable(QStringLiteral("twm")); }
  bool Start(const QString& Folder, const QByteArray& Display, const QByteArray& Authority) {
    const QString rc = Folder + QStringLiteral("/twmrc");
    QFile f(rc);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // The core font every X server has: twm's default fonts need font packages.
    f.write("RandomPlacement\nUsePPosition \"on\"\nNoGrabServer\nDecorateTransients\nTitleFont \"fixed\"\n"
            "ResizeFont \"fixed\"\nMenuFont \"fixed\"\nIconFont \"fixed\"\nIconManagerFont \"fixed\"\n");
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(Display));
    // A font set of the C locale needs that font alone.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    if (!Authority.isEmpty()) env.insert(QStringLiteral("XAUTHORITY"), QString::fromLocal8Bit(Authority));
    FProcess.setProcessEnvironment(env);
    FProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    FProcess.start(Program(), {QStringLiteral("-f"), rc});
    return FProcess.waitForStarted(10000);
  }
  ~TTwm() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.kill();
    FProcess.waitForFinished(10000);
  }

 private:
  QProcess FProcess;
};

// The program under Xvfb with the minute show, once its media manager runs, and the X
// connections a test drives and reads it through (closed before the X server goes).
class TStackedProgram : public TXvfbProgram {
 protected:
  void StartMinuteShow() {
    const QString show = WriteMinuteShow(Home);
    ASSERT_FALSE(show.isEmpty());
    ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
    ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Starting global mediamanager... DONE")));
    XDisplay = ProgramVariable("DISPLAY");
    XAuthority = ProgramVariable("XAUTHORITY");
    Input = std::make_unique<TXvfbInput>(XDisplay, XAuthority);
    Stack = std::make_unique<TXWindowStack>(XDisplay, XAuthority);
    ASSERT_TRUE(*Input && *Stack) << "no X connection to the program's X server";
  }
  void TearDown() override {
    Input.reset();
    Stack.reset();
    TXvfbProgram::TearDown();
  }
  QByteArray XDisplay, XAuthority;
  std::unique_ptr<TXvfbInput> Input;
  std::unique_ptr<TXWindowStack> Stack;
};

}  // namespace apptest
