#pragma once
// The window manager: numbered window arrangements in INI files (-1 the running one, -2 the
// running one over full-screen output, 1..5 the user slots), the standard arrangement, and
// bringing a window forward or minimising it by key and menu. Main thread only.

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <functional>

class TQMTIniFile;

// The name a window's keys are stored under: by its "Tag" from the program's table, else its
// object name.
QString WindowManagerName(const QWidget* Window);
// Configuration folder + "WindowConfiguration" + Nr + ".ini".
QString WindowManagerFileName(int32_t Nr);

// 0 frameless, 1 fixed (minimum = maximum size), 5 tool window, else 2 (sizeable).
int32_t WindowBorderStyle(const QWidget* Window);
void SetWindowBorderStyle(QWidget* Window, int32_t Style);
// 3 stay on top, else 0.
int32_t WindowFormStyle(const QWidget* Window);
void SetWindowFormStyle(QWidget* Window, int32_t Style);

// The rectangle of the fractions l, t, r, b of Base. A fixed-size window keeps Keep at the
// computed corner; a right or bottom edge before its left or top gives the minimum size there.
QRect ArrangementRect(const QRect& Base, double L, double T, double R, double B, bool Sizeable, const QSize& Keep,
                      const QSize& Minimum);

// One window's stored arrangement, read from Section of Ini.
struct TWindowArrangementEntry {
  bool Stored = false;
  int32_t State = -1;  // 0 normal, 1 minimised, 2 maximised
  bool Visible = true;
  int32_t BorderStyle = 2;
  int32_t Monitor = 0;  // below the monitor count
  QRect Rect;           // on that monitor's work area
  int32_t FormStyle = 0;
  QString DockedTo;
  bool Active = false;
};
// WorkAreas in monitor order, never empty. Defaults (border, form style, visibility, active,
// size limits) come from Defaults and Window's sizes.
TWindowArrangementEntry ReadWindowArrangement(const TQMTIniFile& Ini, const QString& Section, const QString& Name,
                                              const QList<QRect>& WorkAreas, const TWindowArrangementEntry& Defaults,
                                              bool Sizeable, const QSize& Keep, const QSize& Minimum);

// The start's screen options, whole parameters compared without case: ".SCREEN_MAXIMIZE"
// maximises the output window, ".SCREEN_ONLY" (or ".SCREEN_ONLY=1...") shows it alone,
// ".SCREEN_HIDE" (or ".SCREEN_HIDE=1...") hides it.
struct TScreenStartOptions {
  bool Maximize = false, Only = false, Hide = false;
};
TScreenStartOptions ScreenStartOptions(const QStringList& Arguments);

class TWindowManager {
 public:
  // What the manager asks of the program; every member may stay empty (neutral answers).
  struct TEnvironment {
    std::function<bool()> OutputFullScreen;          // output enabled and in full screen
    std::function<QWidget*()> OutputWindow;
    std::function<QWidget*()> MainWindow;
    std::function<QWidget*()> ToolsContainer;
    std::function<int32_t()> ActivePageIndex;
    std::function<void(int32_t)> SetActivePageIndex;
    std::function<QList<QRect>()> WorkAreas;          // default: every QScreen's available geometry
    std::function<bool(int32_t)> MonitorIsRendered;  // monitor index the renderer draws on
    std::function<bool(QString&)> AskSlotName;        // false: cancelled
    std::function<bool()> ScreenOnlyChecked;         // "Screen only" is on
    std::function<void(QWidget*)> DockIntoContainer;
    std::function<void(QWidget*, const QRect&)> FloatAt;
    std::function<QStringList()> Arguments;  // default: the application's command line
  };

  explicit TWindowManager(TEnvironment Environment = {});

  void SetEnvironment(TEnvironment Environment) { FEnv = std::move(Environment); }
  TEnvironment& Environment() { return FEnv; }

  bool SaveWindowSettings(int32_t Nr);
  bool RestoreWindowSettings(int32_t Nr);
  // Only Window from arrangement Nr: a window made after the others (the output window).
  bool RestoreWindowFrom(int32_t Nr, QWidget* Window);
  void ArrangeWindows_Dododize();
  bool Activate_AForm(QWidget* Window, bool AllowHide, bool Force);
  // The Windows menu's "Hide [caption]": only on a visible window; the output stays while it
  // is in full screen.
  void HideForm(QWidget* Window);
  // "Dock [caption] to Tools": activated, normal state, then a page of the container.
  void DockForm(QWidget* Window);
  // "Un-Dock [caption] from Tools": only a docked window; it floats where its page showed it.
  void UndockForm(QWidget* Window);

  // Slot n's "Comment" ("User n" when it has none) and "Stored" in the global settings.
  static QString SlotName(int32_t Slot);
  static bool SlotStored(int32_t Slot);

  QList<QRect> WorkAreas() const;
  int32_t MonitorOf(const QWidget* Window) const;

 private:
  bool OutputFullScreen() const { return FEnv.OutputFullScreen && FEnv.OutputFullScreen(); }
  QWidget* Output() const { return FEnv.OutputWindow ? FEnv.OutputWindow() : nullptr; }
  QWidget* Main() const { return FEnv.MainWindow ? FEnv.MainWindow() : nullptr; }
  bool IsDocked(const QWidget* Window) const { return Window && !Window->isWindow(); }
  void WriteWindow(TQMTIniFile& Ini, const QString& Section, QWidget* Window) const;
  bool Restore(int32_t Nr, QWidget* Only);
  void RestoreWindow(const TQMTIniFile& Ini, const QString& Section, QWidget* Window, bool& WantsActivation);
  void ArrangeFormRelative(QWidget* Window, const QRect& Base, int32_t State, int32_t FormStyle, double L, double T,
                           double R, double B);
  void MoveOffRenderedMonitors(QWidget* Window);
  void MarkChanged() const;

  TEnvironment FEnv;
  TScreenStartOptions FStart;  // while the program starts, else all off
  bool FBusy = false;
};

// The main window's window manager.
TWindowManager& MainWindowManager();
