#include "core/Globale_Definitionen_System.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_Formats.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/PlatformThreads.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QScreen>
#include <QTableWidget>
#include <QWidget>
#include <QWindow>

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// ---- memory ----

std::recursive_mutex& MemoryLock() {
  static std::recursive_mutex lock;
  return lock;
}

uint64_t g_TotalPhysicalMemory = 0;  // first query's figure, kept for the run (memory lock)

// Reads "Key:   123 kB" lines of a /proc file into bytes.
struct TProcFigures {
  bool ok = false;
  uint64_t Get(const char* key) const {
    for (const auto& [k, v] : values)
      if (k == key) return v;
    return 0;
  }
  std::vector<std::pair<QByteArray, uint64_t>> values;
};

TProcFigures ReadProcFigures(const QString& FileName) {
  TProcFigures f;
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) {
    LogEntry(QStringLiteral("Memory query: cannot read ") + FileName, true, false,
             QStringLiteral("Global"));
    return f;
  }
  const QList<QByteArray> lines = file.readAll().split('\n');
  for (const QByteArray& line : lines) {
    const int colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
    bool ok = false;
    uint64_t v = parts.value(0).toULongLong(&ok);
    if (!ok) continue;
    if (parts.size() > 1 && parts[1] == "kB") v *= 1024;
    f.values.emplace_back(line.left(colon), v);
  }
  f.ok = !f.values.empty();
  return f;
}

// User address space of a 64-bit process (47 bits), as the system reports "total virtual".
constexpr uint64_t kTotalVirtual = (uint64_t(1) << 47) - 4096;

// ---- keyboard ----

THookSlot<TApplicationActiveHook> g_ApplicationActiveHook{"ApplicationActiveHook"};
std::array<std::atomic<bool>, 256> g_KeyDown{};

int VirtualKeyOfQtKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 0x41 + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x30 + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return: case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
  }
}

// Sees every key press and release of the application.
class TAsyncKeyStateTracker : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type t = event->type();
    if (t == QEvent::KeyPress || t == QEvent::KeyRelease) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (!key->isAutoRepeat())
        if (const int vk = VirtualKeyOfQtKey(key->key())) g_KeyDown[vk] = t == QEvent::KeyPress;
    } else if (t == QEvent::ApplicationDeactivate) {
      for (auto& k : g_KeyDown) k = false;  // releases are not seen while inactive
    }
    return QObject::eventFilter(watched, event);
  }
};

bool DefaultApplicationActive() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
         QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// ---- cursors ----

// Main thread only.
std::optional<std::vector<Qt::CursorShape>> g_CursorStack;
bool g_OverrideCursorSet = false;

void SetScreenCursor(Qt::CursorShape shape) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  if (shape == Qt::ArrowCursor) {
    if (g_OverrideCursorSet) QGuiApplication::restoreOverrideCursor();
    g_OverrideCursorSet = false;
  } else if (g_OverrideCursorSet) {
    QGuiApplication::changeOverrideCursor(QCursor(shape));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(shape));
    g_OverrideCursorSet = true;
  }
}

const char* const kChannelNames[] = {"1 Left", "2 Right", "3 Center", "4 LFE", "5 S/R-Left",
                                     "6 S/R-Right"};

QString ChannelHeader(int index) {
  return index <= 6 ? QString::fromLatin1(kChannelNames[index - 1]) : QString::number(index);
}

void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
  if (QTableWidgetItem* item = grid->item(row, column)) item->setText(text);
  else grid->setItem(row, column, new QTableWidgetItem(text));
}

}  // namespace

// ---- privileges ----

bool EnableProcessPrivilege(const QString& PrivilegeName, QString& ErrorText) {
  ErrorText.clear();
  if (!PrivilegeName.startsWith(QLatin1String("Se")) ||
      !PrivilegeName.endsWith(QLatin1String("Privilege"))) {
    ErrorText = QStringLiteral("Lookup privilege value FAILED");
    return false;
  }
  if (geteuid() == 0) return true;
  if (PrivilegeName == QLatin1String("SeIncreaseBasePriorityPrivilege")) {
    // Granted when the process may raise its own priority; the old value is put back.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && nice > -20 && setpriority(PRIO_PROCESS, 0, nice - 1) == 0) {
      setpriority(PRIO_PROCESS, 0, nice);
      return true;
    }
  }
  ErrorText = QString::fromLocal8Bit(strerror(EPERM));
  return false;
}

bool GetProcessPrivilegeLevel(QString& LevelText) {
  if (geteuid() == 0) {
    LevelText = QStringLiteral("Full");
    return true;
  }
  LevelText = QStringLiteral("Limited");
  return false;
}

// ---- memory ----

bool GetProcessMemoryUsage(uint64_t& Used, uint64_t& Available) {
  std::scoped_lock lock(MemoryLock());
  if (!QCoreApplication::instance()) return false;
  const TProcFigures self = ReadProcFigures(QStringLiteral("/proc/self/status"));
  Used = self.ok ? self.Get("VmRSS") : 0;
  TMemoryStatusEx status;
  if (!GlobalMemoryStatusExSafe(status)) return false;
  if (g_TotalPhysicalMemory == 0) g_TotalPhysicalMemory = status.ullTotalPhys;
  const uint64_t left = g_TotalPhysicalMemory > Used ? g_TotalPhysicalMemory - Used : 0;
  Available = std::min(left, status.ullAvailPhys);
  return true;
}

bool GlobalMemoryStatusExSafe(TMemoryStatusEx& Status) {
  std::scoped_lock lock(MemoryLock());
  if (Status.dwLength != sizeof(TMemoryStatusEx)) {
    errno = EINVAL;
    return false;
  }
  const TProcFigures mem = ReadProcFigures(QStringLiteral("/proc/meminfo"));
  if (!mem.ok || mem.Get("MemTotal") == 0) return false;
  const TProcFigures self = ReadProcFigures(QStringLiteral("/proc/self/status"));
  Status.ullTotalPhys = mem.Get("MemTotal");
  Status.ullAvailPhys = std::min(mem.Get("MemAvailable"), Status.ullTotalPhys);
  Status.dwMemoryLoad = uint32_t((Status.ullTotalPhys - Status.ullAvailPhys) * 100 /
                                 Status.ullTotalPhys);
  // The commit limit of physical memory plus swap stands in for the page file.
  Status.ullTotalPageFile = Status.ullTotalPhys + mem.Get("SwapTotal");
  Status.ullAvailPageFile = Status.ullAvailPhys + mem.Get("SwapFree");
  Status.ullTotalVirtual = kTotalVirtual;
  const uint64_t vmSize = self.Get("VmSize");
  Status.ullAvailVirtual = kTotalVirtual > vmSize ? kTotalVirtual - vmSize : 0;
  Status.ullAvailExtendedVirtual = 0;
  return true;
}

// ---- application and keyboard ----

QString GetApplicationTitle() { return EditionName(); }

void SetApplicationActiveHook(TApplicationActiveHook Hook) { g_ApplicationActiveHook.Set(Hook); }

void InstallAsyncKeyStateTracker() {
  static std::atomic<bool> installed{false};
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !IsMainThread() || installed.exchange(true)) return;
  app->installEventFilter(new TAsyncKeyStateTracker(app));
}

int16_t GetAsyncKeyStateIfActive(int VirtualKey) {
  const TApplicationActiveHook hook = g_ApplicationActiveHook.Installed();
  if (!(hook ? hook() : DefaultApplicationActive())) return 0;
  constexpr int16_t kDown = int16_t(0x8000);
  bool down = false;
  switch (VirtualKey) {
    case VK_LBUTTON: down = QGuiApplication::mouseButtons() & Qt::LeftButton; break;
    case VK_RBUTTON: down = QGuiApplication::mouseButtons() & Qt::RightButton; break;
    case VK_MBUTTON: down = QGuiApplication::mouseButtons() & Qt::MiddleButton; break;
    case VK_SHIFT: down = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier; break;
    case VK_CONTROL: down = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier; break;
    case VK_MENU: down = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier; break;
    default:
      if (VirtualKey > 0 && VirtualKey < int(g_KeyDown.size())) down = g_KeyDown[VirtualKey];
      break;
  }
  return down ? kDown : int16_t(0);
}

// ---- windows, cursors, monitors ----

bool ForceForegroundWindow(QWidget* Window, bool KeepState, bool Force) {
  if (!Window) return false;
  if (!KeepState && Window->isMinimized())
    Window->setWindowState((Window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  if (!Force && Window->isActiveWindow()) return true;
  const QWidget* foreground = QApplication::activeWindow();
  const bool sameThread = foreground && foreground->thread() == Window->thread();
  // Another program owns the foreground: a window that must keep its state is not pushed.
  if (!Force && !sameThread && KeepState) return false;
  Window->raise();
  Window->activateWindow();
  // Activation arrives as a window-system event; take it in before testing.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return Window->isActiveWindow();
}

void CreateScreenCursorStack() {
  if (!g_CursorStack) g_CursorStack.emplace();
}

void FreeScreenCursorStack() { g_CursorStack.reset(); }

Qt::CursorShape CurrentScreenCursor() {
  if (!g_OverrideCursorSet) return Qt::ArrowCursor;
  const QCursor* c = QGuiApplication::overrideCursor();
  return c ? c->shape() : Qt::ArrowCursor;
}

void PushScreenCursor(Qt::CursorShape Cursor) {
  if (!g_CursorStack || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  g_CursorStack->push_back(CurrentScreenCursor());
  SetScreenCursor(Cursor);
}

void PopScreenCursor() {
  if (g_CursorStack && g_CursorStack->size() > 1) {
    const Qt::CursorShape last = g_CursorStack->back();
    g_CursorStack->pop_back();
    SetScreenCursor(last);
    return;
  }
  if (g_CursorStack) g_CursorStack->clear();
  SetScreenCursor(Qt::ArrowCursor);
}

int32_t ScreenCursorStackCount() { return g_CursorStack ? int32_t(g_CursorStack->size()) : 0; }

bool IsListControlFocused() {
  const QWidget* w = QApplication::focusWidget();
  if (!w) return false;
  return qobject_cast<const QGroupBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
         w->inherits("TMouseUpDownEdit");
}

bool GetMonitorWorkArea(QScreen* Monitor, QRect& WorkArea) {
  if (!Monitor) return false;
  WorkArea = Monitor->availableGeometry();
  return true;
}

void GetMonitorWorkAreaAtPoint(const QPoint& Point, QRect& WorkArea) {
  QScreen* nearest = QGuiApplication::screenAt(Point);
  if (!nearest) {
    int64_t best = -1;
    for (QScreen* s : QGuiApplication::screens()) {
      const QRect g = s->geometry();
      const int64_t dx = Point.x() < g.left() ? g.left() - Point.x()
                         : Point.x() > g.right() ? Point.x() - g.right() : 0;
      const int64_t dy = Point.y() < g.top() ? g.top() - Point.y()
                         : Point.y() > g.bottom() ? Point.y() - g.bottom() : 0;
      const int64_t d = dx * dx + dy * dy;
      if (best < 0 || d < best) {
        best = d;
        nearest = s;
      }
    }
  }
  GetMonitorWorkArea(nearest, WorkArea);
}

void FitFormIntoWorkArea(QWidget* Form, bool AtCursor) {
  if (!Form) return;
  const QPoint cursor = QCursor::pos();
  QScreen* monitor = AtCursor ? QGuiApplication::screenAt(cursor) : Form->screen();
  QRect area;
  if (!GetMonitorWorkArea(monitor, area)) return;
  QRect r = Form->geometry();
  if (r.width() > area.width()) r.setWidth(area.width());
  if (r.height() > area.height()) r.setHeight(area.height());
  if (AtCursor) r.moveTo(cursor.x() - r.width() / 2, cursor.y() - r.height() + 20);
  // One work area for every test, so a form placed at the cursor stays on that monitor.
  if (r.top() < area.top()) r.moveTop(area.top());
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  if (r.right() > area.right()) r.moveRight(area.right());
  Form->setGeometry(r);
}

bool InitChannelMappingGrid(QTableWidget* Grid) {
  if (!Grid) return false;
  SetCell(Grid, 0, 0, QStringLiteral("In \\ Out"));
  for (int c = 1; c < Grid->columnCount(); ++c) SetCell(Grid, 0, c, ChannelHeader(c));
  for (int r = 1; r < Grid->rowCount(); ++r) SetCell(Grid, r, 0, ChannelHeader(r));
  const QString zero = FloatToStrFixed(0.0f, false, 7, false);
  for (int r = 1; r < Grid->rowCount(); ++r)
    for (int c = 1; c < Grid->columnCount(); ++c) SetCell(Grid, r, c, zero);
  return true;
}

void NoOperation() {}
