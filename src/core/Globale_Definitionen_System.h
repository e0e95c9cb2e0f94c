#pragma once
// Questions to the operating system about this process (privileges, memory) and small desktop
// routines (foreground window, screen-cursor stack, monitor work areas, list-control focus,
// the labels of the audio channel matrix).

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>

class QScreen;
class QTableWidget;
class QWidget;

// ---- privileges ----

// Root holds every privilege here; a priority privilege is also granted when the process
// may raise its own priority (setpriority).
bool EnableProcessPrivilege(const QString& PrivilegeName, QString& ErrorText);
// "Full" (root, true) or "Limited" (false).
bool GetProcessPrivilegeLevel(QString& LevelText);

// ---- memory ----

// The system's extended memory status record, filled from /proc/meminfo and /proc/self/status.
struct TMemoryStatusEx {
  uint32_t dwLength = 64;  // must be 64 on entry
  uint32_t dwMemoryLoad = 0;  // percent
  uint64_t ullTotalPhys = 0;
  uint64_t ullAvailPhys = 0;
  uint64_t ullTotalPageFile = 0;
  uint64_t ullAvailPageFile = 0;
  uint64_t ullTotalVirtual = 0;
  uint64_t ullAvailVirtual = 0;
  uint64_t ullAvailExtendedVirtual = 0;
};
static_assert(sizeof(TMemoryStatusEx) == 64);

// Used: the resident set of this process; available: the smaller of (total physical − used)
// and the system's available memory. False before the application object exists.
bool GetProcessMemoryUsage(uint64_t& Used, uint64_t& Available);
// False (errno EINVAL) when dwLength is not 64, or when the system figures cannot be read.
bool GlobalMemoryStatusExSafe(TMemoryStatusEx& Status);

// ---- application and keyboard ----

// "lumaVISO server" or "lumaVISO professional".
QString GetApplicationTitle();

// Windows virtual key codes as the callers pass them.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;

// 0x8000 set (a negative value) while the key is down and the application is active; 0 while
// it is inactive. Keys other than mouse buttons and modifiers are seen by a key-state
// tracker on the application object, installed by InstallAsyncKeyStateTracker (main thread).
int16_t GetAsyncKeyStateIfActive(int VirtualKey);
void InstallAsyncKeyStateTracker();

// The main window reports activation; by default Qt's application state is asked.
using TApplicationActiveHook = bool (*)();
void SetApplicationActiveHook(TApplicationActiveHook Hook);

// ---- windows, cursors, monitors ----

// Raises and activates the window; true when it is the active window afterwards.
bool ForceForegroundWindow(QWidget* Window, bool KeepState, bool Force);

// The stack exists between these two calls of the global set-up.
void CreateScreenCursorStack();
void FreeScreenCursorStack();
// The screen cursor is the application's override cursor; Qt::ArrowCursor is the default.
void PushScreenCursor(Qt::CursorShape Cursor);
void PopScreenCursor();
int32_t ScreenCursorStackCount();
Qt::CursorShape CurrentScreenCursor();

// True when the focus widget is a group box, an item view or the drag-to-change numeric edit.
bool IsListControlFocused();

bool GetMonitorWorkArea(QScreen* Monitor, QRect& WorkArea);
void GetMonitorWorkAreaAtPoint(const QPoint& Point, QRect& WorkArea);
void FitFormIntoWorkArea(QWidget* Form, bool AtCursor);

// Row and column headers of the channel matrix, every other cell "000.0000000".
bool InitChannelMappingGrid(QTableWidget* Grid);

void NoOperation();
