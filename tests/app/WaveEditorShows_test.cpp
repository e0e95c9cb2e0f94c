// The wave editor as the operator reaches it: the real program under Xvfb, a second start that
// names a WAV file (2 s of a 440 Hz tone in stereo), then F7 on the keyboard; the screen then
// shows the editor with the tone's strokes in both channel halves of its view. Fault guarded:
// a handed-over WAV only opened as a document nobody could see, and F7 did nothing.

#include "ProgramTestSupport.h"
#include "audio/AudioFixture.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <dlfcn.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <vector>

namespace {

using apptest::ReadUtf16;
using apptest::WaitForText;

// The X server's screen from its frame-buffer file (XWD, 32 bits per pixel).
std::optional<QImage> ReadScreen(const QString& File) {
  QFile f(File);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray b = f.readAll();
  if (b.size() < 100) return std::nullopt;
  auto u32 = [&](int Index) {
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + Index * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  };
  const uint32_t headerSize = u32(0), width = u32(4), height = u32(5), byteOrder = u32(7), bpp = u32(11),
                 bytesPerLine = u32(12), colours = u32(19);
  const qsizetype start = qsizetype(headerSize) + qsizetype(colours) * 12;
  if (bpp != 32 || byteOrder != 0 || start + qsizetype(bytesPerLine) * height > b.size()) return std::nullopt;
  return QImage(reinterpret_cast<const uchar*>(b.constData() + start), int(width), int(height), int(bytesPerLine),
                QImage::Format_RGB32)
      .copy();
}

// A key pressed on the X server through its XTEST extension. The client libraries are loaded at
// run time, so the test builds without their headers.
class TXKeyboard {
 public:
  TXKeyboard(const QByteArray& Display, const QByteArray& Authority) {
    FX11 = dlopen("libX11.so.6", RTLD_NOW);
    FXtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!FX11 || !FXtst) return;
    Open = reinterpret_cast<void* (*)(const char*)>(dlsym(FX11, "XOpenDisplay"));
    Close = reinterpret_cast<int (*)(void*)>(dlsym(FX11, "XCloseDisplay"));
    Flush = reinterpret_cast<int (*)(void*)>(dlsym(FX11, "XFlush"));
    KeysymToKeycode = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(FX11, "XKeysymToKeycode"));
    FakeKey = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(FXtst, "XTestFakeKeyEvent"));
    Root = reinterpret_cast<unsigned long (*)(void*)>(dlsym(FX11, "XDefaultRootWindow"));
    QueryTree = reinterpret_cast<int (*)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned*)>(
        dlsym(FX11, "XQueryTree"));
    FetchName = reinterpret_cast<int (*)(void*, unsigned long, char**)>(dlsym(FX11, "XFetchName"));
    Free = reinterpret_cast<int (*)(void*)>(dlsym(FX11, "XFree"));
    SetInputFocus = reinterpret_cast<int (*)(void*, unsigned long, int, unsigned long)>(dlsym(FX11, "XSetInputFocus"));
    Sync = reinterpret_cast<int (*)(void*, int)>(dlsym(FX11, "XSync"));
    using TErrorHandler = int (*)(void*, void*);
    auto setErrorHandler = reinterpret_cast<TErrorHandler (*)(TErrorHandler)>(dlsym(FX11, "XSetErrorHandler"));
    // A window that is not mapped refuses the focus (BadMatch): the next one is tried.
    if (setErrorHandler) setErrorHandler([](void*, void*) { return 0; });
    if (!Sync || !Open || !Close || !Flush || !KeysymToKeycode || !FakeKey || !Root || !QueryTree || !FetchName || !Free ||
        !SetInputFocus)
      return;
    if (!Authority.isEmpty()) qputenv("XAUTHORITY", Authority);
    FDisplay = Open(Display.constData());
  }
  // The libraries stay loaded: unloading them under the sanitizers loses their symbols.
  ~TXKeyboard() {
    if (FDisplay) Close(FDisplay);
  }
  bool Usable() const { return FDisplay != nullptr; }
  // Without a window manager nobody gives the keyboard to a window: the test offers it to every
  // top-level window whose title contains Title (the mapped one takes it). False when none.
  bool FocusWindow(const QString& Title) {
    unsigned long root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!QueryTree(FDisplay, Root(FDisplay), &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count; ++i) {
      char* name = nullptr;
      if (FetchName(FDisplay, children[i], &name) && name) {
        if (QString::fromUtf8(name).contains(Title, Qt::CaseInsensitive)) {
          SetInputFocus(FDisplay, children[i], 1 /* RevertToPointerRoot */, 0 /* CurrentTime */);
          Sync(FDisplay, 0);
          found = true;
        }
        Free(name);
      }
    }
    if (children) Free(children);
    Flush(FDisplay);
    return found;
  }
  void Press(unsigned long Keysym) {
    const unsigned code = KeysymToKeycode(FDisplay, Keysym);
    FakeKey(FDisplay, code, 1, 0);
    FakeKey(FDisplay, code, 0, 0);
    Flush(FDisplay);
  }

 private:
  void* FX11 = nullptr;
  void* FXtst = nullptr;
  void* FDisplay = nullptr;
  void* (*Open)(const char*) = nullptr;
  int (*Close)(void*) = nullptr;
  int (*Flush)(void*) = nullptr;
  unsigned char (*KeysymToKeycode)(void*, unsigned long) = nullptr;
  int (*FakeKey)(void*, unsigned, int, unsigned long) = nullptr;
  unsigned long (*Root)(void*) = nullptr;
  int (*QueryTree)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned*) = nullptr;
  int (*FetchName)(void*, unsigned long, char**) = nullptr;
  int (*Free)(void*) = nullptr;
  int (*SetInputFocus)(void*, unsigned long, int, unsigned long) = nullptr;
  int (*Sync)(void*, int) = nullptr;
};

constexpr unsigned long kXK_F7 = 0xFFC4;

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

// Yellow (the strokes' clYellow) columns of the screen with the rows they cover.
struct TYellow {
  int Columns = 0;
  int Top = 0, Bottom = 0;
  int UpperHalf = 0, LowerHalf = 0;  // yellow pixels above and below the middle between Top and Bottom
  int MiddleRow = 0;                 // yellow pixels on that middle row: the gap between the channels
};
TYellow Yellow(const QImage& Screen) {
  std::vector<int> perColumn(size_t(Screen.width()), 0);
  std::vector<QPoint> points;
  for (int y = 0; y < Screen.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(Screen.constScanLine(y));
    for (int x = 0; x < Screen.width(); ++x)
      if (qRed(line[x]) > 230 && qGreen(line[x]) > 230 && qBlue(line[x]) < 30) {
        ++perColumn[size_t(x)];
        points.emplace_back(x, y);
      }
  }
  TYellow t;
  // Stroke columns: many yellow pixels each (a meter's scale line or a label has few).
  std::vector<QPoint> strokes;
  for (const QPoint& p : points)
    if (perColumn[size_t(p.x())] >= 20) strokes.push_back(p);
  for (int c : perColumn) t.Columns += c >= 20 ? 1 : 0;
  if (strokes.empty()) return t;
  t.Top = std::min_element(strokes.begin(), strokes.end(), [](QPoint a, QPoint b) { return a.y() < b.y(); })->y();
  t.Bottom = std::max_element(strokes.begin(), strokes.end(), [](QPoint a, QPoint b) { return a.y() < b.y(); })->y();
  const int middle = (t.Top + t.Bottom) / 2;
  for (const QPoint& p : strokes) {
    t.UpperHalf += p.y() < middle ? 1 : 0;
    t.LowerHalf += p.y() > middle ? 1 : 0;
    t.MiddleRow += p.y() == middle ? 1 : 0;
  }
  return t;
}

class WaveEditorShows : public testing::Test {
 protected:
  void SetUp() override {
    Xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (Xvfb.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed (Debian packages xvfb xauth)";
    Home = lvtest::NewTempDir(QStringLiteral("home"));
    Screen = Home + QStringLiteral("/fb");
    QDir().mkpath(Screen);
    Env = apptest::ProgramEnvironment(Home, QStringLiteral("xcb"));
    Env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    Env.remove(QStringLiteral("DISPLAY"));
  }
  void TearDown() override {
    if (P.state() != QProcess::NotRunning) {
      if (const pid_t program = ProgramPid()) ::kill(program, SIGKILL);
      P.kill();
      P.waitForFinished(30000);
    }
    if (HasFailure()) ADD_FAILURE() << ReadUtf16(LogFile()).right(20000).toStdString();
  }
  QString LogFile() const { return Home + QStringLiteral("/Documents/lumaVISO/Logs/lumaVISO_server_log.txt"); }
  pid_t ProgramPid() const {
    const QString parent = QString::number(P.processId());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
      if (!lvtest::ReadFile(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline")).contains("/lumaVISO_server"))
        continue;
      const QByteArray stat = lvtest::ReadFile(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
      const qsizetype close = stat.lastIndexOf(')');
      if (close < 0) continue;
      const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
      if (fields.size() > 1 && fields[1] == parent.toLatin1()) return pid_t(pid.toInt());
    }
    return 0;
  }
  // A variable of the running program's environment (the display xvfb-run gave it).
  QByteArray ProgramVariable(const QByteArray& Name) const {
    const pid_t pid = ProgramPid();
    if (!pid) return {};
    for (const QByteArray& entry : lvtest::ReadFile(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0'))
      if (entry.startsWith(Name + '=')) return entry.mid(Name.size() + 1);
    return {};
  }
  QImage Shot() {
    std::optional<QImage> s;
    for (int i = 0; i < 50 && !s; ++i) {
      s = ReadScreen(Screen + QStringLiteral("/Xvfb_screen0"));
      if (!s) QThread::msleep(100);
    }
    EXPECT_TRUE(s.has_value()) << "no frame-buffer file of the X server";
    return s.value_or(QImage(1, 1, QImage::Format_RGB32));
  }
  // Polls the screen until the strokes stand in both halves (a busy host draws late).
  TYellow WaitForStrokes(int TimeoutMs) {
    QDeadlineTimer deadline(TimeoutMs);
    TYellow y;
    do {
      y = Yellow(Shot());
      if (y.Columns >= 200 && y.UpperHalf > 0 && y.LowerHalf > 0) break;
      QThread::msleep(200);
    } while (!deadline.hasExpired());
    return y;
  }

  QString Xvfb, Home, Screen;
  QProcessEnvironment Env;
  QProcess P;
};

TEST_F(WaveEditorShows, ASecondStartNamingAWavOpensItAndF7ShowsItsStrokes) {
  const QString wav = lvtest::WriteWav(Home + QStringLiteral("/tone.wav"), lvtest::Sine(44100, 2, 2.0, 440, 0.8), lvtest::wk16);
  P.setProcessEnvironment(Env);
  P.setProcessChannelMode(QProcess::ForwardedChannels);
  P.start(Xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24 -fbdir ") + Screen,
                 QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server")});
  ASSERT_TRUE(P.waitForStarted(10000));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Creating Wave editor window OK")));
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Starting global mediamanager... DONE")));
  const TYellow before = Yellow(Shot());
  EXPECT_LT(before.Columns, 200) << "strokes on the screen before any file was opened";

  // The second start hands the name over and ends.
  QProcess second;
  QProcessEnvironment secondEnv = Env;
  secondEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  second.setProcessEnvironment(secondEnv);
  second.setProcessChannelMode(QProcess::ForwardedChannels);
  second.start(QStringLiteral(LV_PROGRAM_DIR "/lumaVISO_server"), {wav});
  ASSERT_TRUE(second.waitForFinished(60000));
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(WaitForText(LogFile(), QStringLiteral("Opened wave-file [") + wav + QLatin1Char(']')));
  QThread::msleep(500);
  EXPECT_LT(Yellow(Shot()).Columns, 200) << "the editor came forward before F7";

  {
    // Closed again before the X server ends: Xlib ends a process whose server goes away.
    const TNoLeakCheck quiet;
    TXKeyboard keyboard(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
    ASSERT_TRUE(keyboard.Usable()) << "no X connection for the key press (libX11, libXtst)";
    ASSERT_TRUE(keyboard.FocusWindow(QStringLiteral("lumaVISO"))) << "no main window on the X server";
    QThread::msleep(300);  // the focus reaches the program before the key
    keyboard.Press(kXK_F7);
  }
  const TYellow shown = WaitForStrokes(30000);
  EXPECT_GE(shown.Columns, 200) << "no strokes of the tone on the screen";
  EXPECT_GT(shown.UpperHalf, 0) << "no left channel";
  EXPECT_GT(shown.LowerHalf, 0) << "no right channel";
  // Between the two channels' strokes runs the gap of the middle line.
  EXPECT_LT(shown.MiddleRow, shown.Columns / 4);

  const pid_t program = ProgramPid();
  ASSERT_NE(program, 0);
  ::kill(program, SIGTERM);
  ASSERT_TRUE(P.waitForFinished(90000));
  EXPECT_EQ(P.exitCode(), 0);
}

}  // namespace
