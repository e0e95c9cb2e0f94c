/*
 * Saves, restores and arranges the program's windows, and brings single windows forward, docks
 * them or hides them. Positions are stored as fractions of a monitor's work area, so an
 * arrangement still fits after the resolution changes. Saving runs through WriteWindow into one
 * ini file per arrangement number; restoring reads each window back through ReadWindowArrangement
 * and ArrangementRect, places it in RestoreWindow and activates the windows that ask for it at the
 * end. WindowManagerState is shared with other code: 4 while saving or arranging, 1 after a
 * change, 3 after the standard arrangement, 0 when idle. The manager reaches the main window, the
 * Screen and the container through callbacks, which may be empty.
 */
#include "main_window/MainWindow_WindowManager.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Threads.h"
#include "main_window/AboutCaldrix2_DLG.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/Global_StartupManager.h"
#include "playback/MainWindowLog.h"
#include "playback/MehrspurEditor_Interfaces.h"
#include "render/core/QMT_FormLumaVISOOutput.h"
#include "ui/Form_ORV.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

namespace {

// These tags must agree with the cases in WindowManagerName and with the tags that the windows
// carry.
constexpr int32_t kTagMain = 1, kTagOutput = 2, kTagContainer = 3, kTagWaveEditor = 120, kTagCurveEditor = 130,
                  kTagMediaPlayer = 500, kTagComments = 110;

int32_t TagOf(const QWidget* W) { return W ? W->property("Tag").toInt() : 0; }

// The same section name is used in the arrangement's own file and in the global settings: 3 gives
// "WindowSettingsNr3" and -2 gives "WindowSettingsNr-2".
QString SectionOf(int32_t Nr) { return QStringLiteral("WindowSettingsNr") + QString::number(Nr); }

QString NrText(int32_t Nr) { return QString::number(Nr); }

// std::clamp lets a NaN through, and rounding that to a pixel has no defined result, so values
// that are not finite become 0.
double Clamp01(double V) { return std::isfinite(V) ? std::clamp(V, 0.0, 1.0) : 0.0; }

// 1 is minimised, 2 maximised and 0 anything else, full screen included. A window can be minimised
// and maximised at once; minimised then wins.
int32_t StateOf(const QWidget* W) {
  if (W->isMinimized()) return 1;
  if (W->isMaximized()) return 2;
  return 0;
}

// Gives the place a minimised, maximised or full-screen window returns to, so that its temporary
// size is not stored as its own. If Qt has no valid normal geometry, the present one is used.
QRect NormalRectOf(const QWidget* W) {
  return (W->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) &&
                 W->normalGeometry().isValid()
             ? W->normalGeometry()
             : W->geometry();
}

// Frameless (0), ordinary (2) and tool (5) windows take a stored size. A fixed-size window (1)
// keeps its own and is just moved.
bool IsSizeable(const QWidget* W) {
  const int32_t b = WindowBorderStyle(W);
  return b == 0 || b == 2 || b == 5;
}

bool IsToolDockable(const QWidget* W) {
  return qobject_cast<const TFormORVToolsWindow*>(W) || TagOf(W) == kTagWaveEditor || TagOf(W) == kTagCurveEditor;
}

// The last activated program window; a plain widget counts by Qt's active window.
bool WasActive(const QWidget* W) {
  if (TFormORVBaseClass* last = LastActivatedORVForm()) return last == W;
  return QApplication::activeWindow() == W;
}

void ShowInState(QWidget* W, int32_t State) {
  switch (State) {
    case 1:
      W->showMinimized();
      break;
    case 2:
      W->showMaximized();
      break;
    default:
      // Windows are placed one after another, and none should take the focus while that goes on.
      // The attribute is cleared again so that a later show activates as usual.
      W->setAttribute(Qt::WA_ShowWithoutActivating, true);
      if (W->isMinimized() || W->isMaximized()) W->showNormal();
      else W->show();
      W->setAttribute(Qt::WA_ShowWithoutActivating, false);
  }
}

}  // namespace

// The name is the prefix of a window's keys in the ini file, as in "FormExplorerLeft". Renaming an
// entry cuts the window off from the arrangements already stored. A tag in the table goes before
// the object name.
QString WindowManagerName(const QWidget* Window) {
  switch (TagOf(Window)) {
    case 1: return QStringLiteral("FormMehrspurEditor");
    case 2: return QStringLiteral("FormLumaVISOOutput");
    case 3: return QStringLiteral("FormORVToolsContainer");
    case 100: return QStringLiteral("FormExplorer");
    case 110: return QStringLiteral("FormComments");
    case 120: return QStringLiteral("FormWaveEditor");
    case 130: return QStringLiteral("FormCurveEditor");
    case 137: return QStringLiteral("FormORVPJLinkClient");
    case 138: return QStringLiteral("FormORVTCPIPClient");
    case 139: return QStringLiteral("FormORVTCPIPServer");
    case 140: return QStringLiteral("FormORV_LAN_Adapter_Manager");
    case 280: return QStringLiteral("Form_ORV_NETClient");
    case 281: return QStringLiteral("Form_ORV_NETServer");
    case 283: return QStringLiteral("FormORV_HTTP_Server");
    case 500: return QStringLiteral("FormMediaPlayer");
    case 99999: return QStringLiteral("FormInfos");
    default: return Window ? Window->objectName() : QString();
  }
}

// The folder string is joined as it stands, with no separator added. Number -2 ends in
// "WindowConfiguration-2.ini".
QString WindowManagerFileName(int32_t Nr) {
  return ConfigurationFolder + QStringLiteral("WindowConfiguration") + NrText(Nr) + QStringLiteral(".ini");
}

// The order decides: a frameless window of fixed size gives 0, not 1, and a fixed-size tool window
// gives 1, not 5.
int32_t WindowBorderStyle(const QWidget* Window) {
  const Qt::WindowFlags f = Window->windowFlags();
  if (f.testFlag(Qt::FramelessWindowHint)) return 0;
  if (Window->minimumSize() == Window->maximumSize()) return 1;
  if ((f & Qt::WindowType_Mask) == Qt::Tool) return 5;
  return 2;
}

void SetWindowBorderStyle(QWidget* Window, int32_t Style) {
  // An unchanged style ends here and spares the window the hiding and showing below.
  if (Style == WindowBorderStyle(Window)) return;
  // Just the frame is switched: 0 removes it and any other style brings it back. A fixed size or
  // the tool type is not touched.
  const bool frameless = Style == 0;
  // Changing the flags hides a window; it comes back as it was.
  const bool visible = Window->isVisible();
  Window->setWindowFlag(Qt::FramelessWindowHint, frameless);
  if (visible) Window->show();
}

// Two values occur: 3 for on top and 0 for normal. The Screen window is asked directly, because it
// keeps on top by its own methods and not by the Qt flag.
int32_t WindowFormStyle(const QWidget* Window) {
  if (const auto* output = qobject_cast<const TFormLumaVISOOutput*>(Window)) return output->StaysOnTop() ? 3 : 0;
  return Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? 3 : 0;
}

void SetWindowFormStyle(QWidget* Window, int32_t Style) {
  if (Style == WindowFormStyle(Window)) return;
  // A changed flag rebuilds the Screen window's X window and leaves the render window behind.
  if (auto* output = qobject_cast<TFormLumaVISOOutput*>(Window)) {
    if (Style == 3)
      output->StayOnTopWithoutActivation();
    else
      output->EndStayOnTop();
    return;
  }
  const bool visible = Window->isVisible();
  Window->setWindowFlag(Qt::WindowStaysOnTopHint, Style == 3);
  if (visible) Window->show();
}

QRect ArrangementRect(const QRect& Base, double L, double T, double R, double B, bool Sizeable, const QSize& Keep,
                      const QSize& Minimum) {
  const int left = Base.left() + int(std::lround(Base.width() * L));
  const int top = Base.top() + int(std::lround(Base.height() * T));
  QRect r;
  if (!Sizeable) {
    r = QRect(QPoint(left, top), Keep);
  } else {
    int width = int(std::lround(Base.width() * R)) - (left - Base.left());
    int height = int(std::lround(Base.height() * B)) - (top - Base.top());
    // A right edge at or before the left one gives no usable width; the window's minimum is taken
    // instead, and at least one pixel. The height is treated alike.
    if (width <= 0) width = std::max(1, Minimum.width());
    if (height <= 0) height = std::max(1, Minimum.height());
    r = QRect(left, top, width, height);
  }
  // Inside the work area, however the window's own sizes or a larger screen's arrangement ask.
  r.setWidth(std::min(r.width(), Base.width()));
  r.setHeight(std::min(r.height(), Base.height()));
  // The size has to be limited first: only then is the upper bound not below the lower one, as
  // std::clamp requires. A fixed window 400 wide placed at 800 in an area 1000 wide is pulled back
  // to 600.
  r.moveLeft(std::clamp(r.left(), Base.left(), Base.left() + Base.width() - r.width()));
  r.moveTop(std::clamp(r.top(), Base.top(), Base.top() + Base.height() - r.height()));
  return r;
}

// The keys "Width" and "Height" hold the right and bottom edges, matching WriteWindow. If the four
// position keys are missing, the result is the whole work area. The caller has to look at Stored
// first, since the other fields are filled either way.
TWindowArrangementEntry ReadWindowArrangement(const TQMTIniFile& Ini, const QString& Section, const QString& N,
                                              const QList<QRect>& WorkAreas, const TWindowArrangementEntry& Defaults,
                                              bool Sizeable, const QSize& Keep, const QSize& Minimum) {
  TWindowArrangementEntry e = Defaults;
  e.Stored = Ini.ReadBool(Section, N + QStringLiteral("Stored"), false);
  // -1 stands for a missing state; RestoreWindow turns it into 0, a normal window.
  e.State = Ini.ReadInteger(Section, N + QStringLiteral("State"), -1);
  e.Visible = Ini.ReadBool(Section, N + QStringLiteral("IsVisible"), Defaults.Visible);
  e.BorderStyle = Ini.ReadInteger(Section, N + QStringLiteral("Borderstyle"), Defaults.BorderStyle);
  e.Monitor = Ini.ReadInteger(Section, N + QStringLiteral("Monitor"), 0);
  // An arrangement may name a monitor that is no longer attached. The window then goes to the
  // first one, with the same fractions.
  if (e.Monitor < 0 || e.Monitor >= WorkAreas.size()) e.Monitor = 0;
  const double l = Clamp01(Ini.ReadFloat(Section, N + QStringLiteral("Left"), 0));
  const double t = Clamp01(Ini.ReadFloat(Section, N + QStringLiteral("Top"), 0));
  const double r = Clamp01(Ini.ReadFloat(Section, N + QStringLiteral("Width"), 1));
  const double b = Clamp01(Ini.ReadFloat(Section, N + QStringLiteral("Height"), 1));
  // With no work areas even index 0 would be out of range, so a rectangle of one pixel stands in.
  const QRect work = WorkAreas.isEmpty() ? QRect(0, 0, 1, 1) : WorkAreas[e.Monitor];
  e.Rect = ArrangementRect(work, l, t, r, b, Sizeable, Keep, Minimum);
  e.FormStyle = Ini.ReadInteger(Section, N + QStringLiteral("FormStyle"), Defaults.FormStyle);
  e.DockedTo = Ini.ReadString(Section, N + QStringLiteral("DockedTo"), Defaults.DockedTo);
  e.Active = Ini.ReadBool(Section, N + QStringLiteral("Active"), Defaults.Active);
  return e;
}

// Options add up over the whole argument list, so their order does not matter. The plain words
// match in any case, while the forms with "=1" are matched as written at the start of an argument.
TScreenStartOptions ScreenStartOptions(const QStringList& Arguments) {
  TScreenStartOptions o;
  const auto whole = [](const QString& A, const char* Name) { return A.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0; };
  for (const QString& a : Arguments) {
    o.Maximize |= whole(a, ".SCREEN_MAXIMIZE");
    o.Only |= whole(a, ".SCREEN_ONLY") || a.startsWith(QStringLiteral(".SCREEN_ONLY=1"));
    o.Hide |= whole(a, ".SCREEN_HIDE") || a.startsWith(QStringLiteral(".SCREEN_HIDE=1"));
  }
  return o;
}

// ---- the manager ----

TWindowManager::TWindowManager(TEnvironment Environment) : FEnv(std::move(Environment)) {}

// Created at first use and shared by the whole process. A caller that comes here directly works
// with the environment set last.
TWindowManager& MainWindowManager() {
  static TWindowManager manager;
  return manager;
}

// Slot names are kept in the global settings and not in the slot's own file, so menus can show
// them without opening the arrangements. Slot 3 is called "User 3" until it is named.
QString TWindowManager::SlotName(int32_t Slot) {
  return GlobalSettings_ReadString(SectionOf(Slot), QStringLiteral("Comment"), QStringLiteral("User ") + NrText(Slot));
}

bool TWindowManager::SlotStored(int32_t Slot) {
  return GlobalSettings_ReadBool(SectionOf(Slot), QStringLiteral("Stored"), false);
}

// Asks the callback first, then Qt's screens, and ends with a fixed rectangle. The list is
// therefore never empty, and callers use index 0 without a check.
QList<QRect> TWindowManager::WorkAreas() const {
  QList<QRect> areas;
  if (FEnv.WorkAreas) areas = FEnv.WorkAreas();
  if (areas.isEmpty())
    for (QScreen* s : QGuiApplication::screens()) areas.append(s->availableGeometry());
  if (areas.isEmpty()) areas.append(QRect(0, 0, 1024, 768));
  return areas;
}

// The centre of the normal rectangle decides, so a window across two monitors belongs to one of
// them, and a minimised window counts where it will come back.
int32_t TWindowManager::MonitorOf(const QWidget* Window) const {
  const QList<QRect> areas = WorkAreas();
  const QPoint c = NormalRectOf(Window).center();
  for (qsizetype i = 0; i < areas.size(); ++i)
    if (areas[i].contains(c)) return int32_t(i);
  // Off every work area: the one nearest to its centre.
  int32_t best = 0;
  int64_t bestDistance = INT64_MAX;
  for (qsizetype i = 0; i < areas.size(); ++i) {
    const QPoint d = areas[i].center() - c;
    // The squares need 64 bits: an offset of 50000 pixels gives 2500000000, more than a 32-bit
    // integer holds.
    const int64_t dist = int64_t(d.x()) * d.x() + int64_t(d.y()) * d.y();
    if (dist < bestDistance) bestDistance = dist, best = int32_t(i);
  }
  return best;
}

// Moves the state from 0 to 1 and from nothing else, so a save in progress (4) or a fresh standard
// arrangement (3) is not overwritten.
void TWindowManager::MarkChanged() const {
  int32_t idle = 0;
  if (!IsSystemBusy()) WindowManagerState.compare_exchange_strong(idle, 1);
}

// The inverse of ReadWindowArrangement, and the key names of the two must agree. A window at 1152
// and 768 wide in an area of 1920 gives "Left" 0.6 and "Width" 1.0, the right edge. A window
// partly outside the area gives values below 0 or above 1, which are clamped on reading.
void TWindowManager::WriteWindow(TQMTIniFile& Ini, const QString& S, QWidget* W) const {
  W->update();
  const QString N = WindowManagerName(W);
  auto* orv = qobject_cast<TFormORV*>(W);
  const QList<QRect> areas = WorkAreas();
  const int32_t monitor = MonitorOf(W->isWindow() ? W : W->window());
  const QRect work = areas[monitor];
  const QRect r = NormalRectOf(W);
  Ini.WriteBool(S, N + QStringLiteral("Stored"), true);
  Ini.WriteInteger(S, N + QStringLiteral("State"), StateOf(W));
  // A docked window behind another page is not visible to Qt although nobody hid it, so the
  // manager's own flag is stored where there is one.
  Ini.WriteBool(S, N + QStringLiteral("IsVisible"), orv ? !orv->FIsHiddenByWindowManager : W->isVisible());
  Ini.WriteInteger(S, N + QStringLiteral("Borderstyle"), WindowBorderStyle(W));
  Ini.WriteBool(S, N + QStringLiteral("Maximized_Horizontal"), false);
  Ini.WriteBool(S, N + QStringLiteral("Maximized_Vertical"), false);
  Ini.WriteInteger(S, N + QStringLiteral("Monitor"), monitor);
  Ini.WriteFloat(S, N + QStringLiteral("Left"), double(r.left() - work.left()) / work.width());
  Ini.WriteFloat(S, N + QStringLiteral("Top"), double(r.top() - work.top()) / work.height());
  Ini.WriteFloat(S, N + QStringLiteral("Width"), double(r.left() + r.width() - work.left()) / work.width());
  Ini.WriteFloat(S, N + QStringLiteral("Height"), double(r.top() + r.height() - work.top()) / work.height());
  Ini.WriteInteger(S, N + QStringLiteral("FormStyle"), WindowFormStyle(W));
  QString docked;
  // The direct parent may have no name; then the name of its parent is used. On restoring, it
  // matters only whether the text is empty, not which name it holds.
  if (QWidget* p = W->isWindow() ? nullptr : W->parentWidget()) {
    docked = p->objectName();
    if (docked.isEmpty() && p->parentWidget()) docked = p->parentWidget()->objectName();
  }
  Ini.WriteString(S, N + QStringLiteral("DockedTo"), docked);
  Ini.WriteBool(S, N + QStringLiteral("Active"), WasActive(W));
  // Activate_AForm uses this remembered state to bring a minimised window back.
  if (orv) orv->FMerkerWindowState = W->windowState();
}

// Returns false without writing when a save or restore is already running, when the playback scope
// is not granted, or for a negative number in screen-only mode. A cancelled name prompt writes
// nothing either but returns true.
bool TWindowManager::SaveWindowSettings(int32_t Nr) {
  // The name prompt runs an event loop, so keys and timers can lead back here while the first save
  // is still under way.
  if (FBusy) return false;
  TGlobalMediaManager::TPlaybackScope playback(false, 0);
  if (!playback) return false;
  FBusy = true;
  bool ok = false;
  if (WindowManagerState.load() != 4) WindowManagerState = 4;
  if (Nr < 0 && FEnv.ScreenOnlyChecked && FEnv.ScreenOnlyChecked()) {
    // The others are minimised for the show: that is no arrangement to keep.
    WindowManagerState = 0;
    playback.Release();
    FBusy = false;
    return false;
  }
  // With the output in full screen the automatic arrangement is kept under -2, apart from the
  // windowed one. Restore makes the same switch, so the two have to stay alike.
  if (Nr == -1 && OutputFullScreen()) Nr = -2;
  const QString head = QStringLiteral("ORV windowmanager: Saving window positions(") + NrText(Nr) + QLatin1Char(')');
  MultitrackEditorLog(head + QStringLiteral("..."));
  try {
    const QString section = SectionOf(Nr);
    bool write = true;
    if (Nr > 0) {
      QString name = SlotName(Nr);
      // Without a callback to ask for the name, a user slot is not written.
      write = FEnv.AskSlotName && FEnv.AskSlotName(name);
      if (write) {
        GlobalSettings_WriteBool(section, QStringLiteral("Stored"), true);
        GlobalSettings_WriteString(section, QStringLiteral("Comment"), name);
      }
    }
    if (write) {
      // A failed write keeps the old file whole (the ini writes through a temporary file).
      TQMTIniFile ini(WindowManagerFileName(Nr));
      // Stops before anything is written, so a file that exists but could not be read is not
      // replaced.
      if (ini.LoadFailed()) throw std::runtime_error(ini.LoadError().toStdString());
      for (const QPointer<QWidget>& w : ToolWindowList())
        if (w) WriteWindow(ini, section, w);
      // A tab widget without pages reports -1, which is stored as 0.
      const int32_t page = FEnv.ActivePageIndex ? std::max(0, FEnv.ActivePageIndex()) : 0;
      ini.WriteInteger(section, QStringLiteral("FormORVToolsContainerActivePageIndex"), page);
      if (!ini.UpdateFile()) throw std::runtime_error("the file could not be written");
    }
    ok = true;
  } catch (const std::exception& e) {
    MultitrackEditorLog(head + QStringLiteral(" Exception: ") + QString::fromUtf8(e.what()));
  }
  MultitrackEditorLog(head + (ok ? QStringLiteral(" OK") : QStringLiteral(" FAILED")));
  // Reached after success and after a caught exception. If the state or FBusy stayed set, later
  // saves and restores would return at once.
  WindowManagerState = 0;
  playback.Release();
  FBusy = false;
  return ok;
}

// WantsActivation tells Restore to bring the window forward once the others are placed. It is
// cleared first, so the early returns leave it false.
void TWindowManager::RestoreWindow(const TQMTIniFile& Ini, const QString& S, QWidget* W, bool& WantsActivation) {
  WantsActivation = false;
  const QString N = WindowManagerName(W);
  auto* orv = qobject_cast<TFormORV*>(W);
  const bool fullScreen = OutputFullScreen();
  if (fullScreen && W == Output()) return;  // it stays as the renderer has it
  // The defaults describe the window as it is now, so a missing key mostly changes nothing. The
  // exception is a tool window without a "DockedTo" key, which goes into the container if there is
  // one.
  TWindowArrangementEntry defaults;
  defaults.Visible = orv ? !orv->FIsHiddenByWindowManager : true;
  defaults.BorderStyle = WindowBorderStyle(W);
  defaults.FormStyle = WindowFormStyle(W);
  defaults.Active = TagOf(W) == kTagMain;
  if (IsToolDockable(W) && FEnv.ToolsContainer) defaults.DockedTo = QStringLiteral("PageControl_ToolsWindow");
  const QList<QRect> areas = WorkAreas();
  TWindowArrangementEntry e =
      ReadWindowArrangement(Ini, S, N, areas, defaults, IsSizeable(W), NormalRectOf(W).size(), W->minimumSize());
  const bool output = W == Output() && W != nullptr;
  // A window that was not part of the saved arrangement stays where it is. Just the Screen still
  // follows the start options, with hiding going before maximising.
  if (!e.Stored) {
    if (output && FStart.Hide) {
      if (orv) orv->FIsHiddenByWindowManager = true;
      W->hide();
    } else if (output && FStart.Maximize) {
      W->showMaximized();
    }
    return;
  }
  // Start options go before the stored values. With both set for the Screen, it is maximised in
  // state but not shown.
  if (output && FStart.Maximize) e.State = 2;
  if (output && FStart.Hide) e.Visible = false;
  if (!output && FStart.Only && orv) e.Visible = false;
  QRect rect = e.Rect;
  SetWindowFormStyle(W, e.FormStyle);
  if (fullScreen && W != Output() && FEnv.MonitorIsRendered && FEnv.MonitorIsRendered(e.Monitor)) {
    // Keep the fractions, move to the first monitor the renderer leaves free.
    int32_t free = -1;
    for (qsizetype i = 0; i < areas.size() && free < 0; ++i)
      if (!FEnv.MonitorIsRendered(int32_t(i))) free = int32_t(i);
    if (free < 0) {
      // With no monitor free the window is just hidden. The manager's flag is not changed, so this
      // does not count as hidden by the manager.
      W->hide();
      return;
    }
    // The offset and the size in pixels are kept. With the stored monitor at 0,0 and the free one
    // at 1920,0, a window at 100,50 moves to 2020,50.
    rect.translate(areas[free].topLeft() - areas[e.Monitor].topLeft());
  }
  if (orv) orv->FIsHiddenByWindowManager = !e.Visible;
  // Docking needs both a stored holder and a container; without a container the window is placed
  // as a floating one.
  const bool dockWanted = !e.DockedTo.isEmpty() && FEnv.DockIntoContainer;
  if (!dockWanted) {
    // The window has to leave the container first, because the rectangle is in screen coordinates
    // and would be wrong inside a parent.
    if (IsDocked(W) && FEnv.FloatAt) FEnv.FloatAt(W, rect);
    if (TagOf(W) == kTagOutput || e.BorderStyle == 0 || e.BorderStyle == 2) SetWindowBorderStyle(W, e.BorderStyle);
    if (e.Visible) {
      // A maximised window is brought back to normal before it gets its rectangle; ShowInState
      // then applies the stored state.
      if (W->isMinimized() || W->isMaximized()) W->showNormal();
      W->setGeometry(rect);
      ShowInState(W, std::max(0, e.State));
    } else {
      W->hide();
    }
  } else if (!IsDocked(W)) {
    if (W->isMinimized() || W->isMaximized()) W->showNormal();
    FEnv.DockIntoContainer(W);
  }
  if (orv) orv->NeedsCheckBoundsRect = true;
  // Brings the visibility in line where the steps above left it different. Docked windows are left
  // out, since the container's pages decide what is seen of them.
  if (W->isVisible() != e.Visible && !IsDocked(W)) W->setVisible(e.Visible);
  // The Screen asks for activation whenever it is visible, other windows only when stored as
  // active.
  WantsActivation = e.Visible && (e.Active || W == Output());
}

bool TWindowManager::RestoreWindowSettings(int32_t Nr) { return Restore(Nr, nullptr); }

// A null window is refused here because Restore takes null to mean all windows.
bool TWindowManager::RestoreWindowFrom(int32_t Nr, QWidget* Window) { return Window && Restore(Nr, Window); }

// Returns true also when neither a file nor global settings exist: having nothing to restore is no
// failure. False means the manager was busy, a save or arrangement was running, or an exception
// was caught.
bool TWindowManager::Restore(int32_t Nr, QWidget* Only) {
  if (FBusy || WindowManagerState.load() == 4) return false;
  FBusy = true;
  SetMessagePumpActive(true);
  // The command line counts only while the program is starting. A later restore gets empty
  // options, so it does not hide or maximise the Screen again.
  FStart = ProgramNotRunning.load()
               ? ScreenStartOptions(FEnv.Arguments ? FEnv.Arguments() : QCoreApplication::arguments())
               : TScreenStartOptions();
  if (Nr == -1 && OutputFullScreen()) Nr = -2;
  const QString head = QStringLiteral("ORV windowmanager: Restoring window positions(") + NrText(Nr) + QLatin1Char(')');
  MultitrackEditorLog(head + QStringLiteral("..."));
  bool ok = false;
  try {
    const QString section = SectionOf(Nr);
    const QString file = WindowManagerFileName(Nr);
    const auto restoreAll = [&](const TQMTIniFile& ini) {
      QList<QWidget*> activate;
      for (const QPointer<QWidget>& w : ToolWindowList()) {
        if (!w || (Only && w != Only)) continue;
        bool wants = false;
        RestoreWindow(ini, section, w, wants);
        if (wants) activate.prepend(w);
      }
      // Last in the list first, so the first (the main window) ends on top. Forced: a window
      // still counted active from before (activation arrives late from the window system)
      // would hand the activation on instead of taking it.
      for (QWidget* w : activate) Activate_AForm(w, false, true);
      // The page is chosen after the windows are docked, because the pages have to exist by then.
      // Restoring a single window leaves the page alone.
      if (FEnv.SetActivePageIndex && !Only)
        FEnv.SetActivePageIndex(ini.ReadInteger(section, QStringLiteral("FormORVToolsContainerActivePageIndex"), 0));
    };
    if (QFile::exists(file)) {
      TQMTIniFile ini(file);
      if (ini.LoadFailed()) throw std::runtime_error(ini.LoadError().toStdString());
      restoreAll(ini);
    } else if (TQMTIniFile* global = GetGlobalSettingsFile()) {
      // The arrangement's own file goes before the global settings. These are shared, so the lock
      // is held until the windows have read their values.
      std::scoped_lock lock(GlobalSettingsLock());
      restoreAll(*global);
    }
    ok = true;
  } catch (const std::exception& e) {
    MultitrackEditorLog(head + QStringLiteral(" Exception: ") + QString::fromUtf8(e.what()));
  }
  MultitrackEditorLog(head + (ok ? QStringLiteral(" OK") : QStringLiteral(" FAILED")));
  // Activate_AForm may have marked a change while the windows were placed. The reset discards it,
  // since restoring is not a change by the user.
  WindowManagerState = 0;
  FStart = TScreenStartOptions();
  // Still starting: the splash stays above the windows just placed.
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load(); !gmm || !gmm->HasFinished_Initialization())
    if (TAboutCaldrix2Dialog* about = AboutCaldrix2Dialog()) about->RecreateWindow();
  SetMessagePumpActive(false);
  FBusy = false;
  return ok;
}

// Takes fractions like ArrangementRect. A null window is skipped, so callers can pass the result
// of a search unchecked. Floating and returning to normal come before the rectangle is set, and
// the window's flag is cleared because it is now shown.
void TWindowManager::ArrangeFormRelative(QWidget* W, const QRect& Base, int32_t State, int32_t FormStyle, double L,
                                         double T, double R, double B) {
  if (!W) return;
  const QRect rect = ArrangementRect(Base, L, T, R, B, IsSizeable(W), NormalRectOf(W).size(), W->minimumSize());
  if (IsDocked(W) && FEnv.FloatAt) FEnv.FloatAt(W, rect);
  if (W->isMinimized() || W->isMaximized()) W->showNormal();
  W->setGeometry(rect);
  SetWindowFormStyle(W, FormStyle);
  ShowInState(W, State);
  if (auto* orv = qobject_cast<TFormORV*>(W)) orv->FIsHiddenByWindowManager = false;
}

// The main window takes the left 60 percent at full height, the Screen the upper right down to 40
// percent, and the container the space below it. In full screen the Screen window is not touched.
void TWindowManager::ArrangeWindows_Dododize() {
  if (WindowManagerState.load() == 4) return;
  WindowManagerState = 4;
  try {
    QWidget* main = Main();
    const QList<QRect> areas = WorkAreas();
    // The windows gather on the main window's monitor. If the output is in full screen, the first
    // monitor other than its own is taken; with a single monitor the choice stays as it was.
    QRect base = areas[main ? MonitorOf(main) : 0];
    const bool fullScreen = OutputFullScreen();
    if (fullScreen && Output()) {
      const int32_t out = MonitorOf(Output());
      for (qsizetype i = 0; i < areas.size(); ++i)
        if (i != out) {
          base = areas[i];
          break;
        }
    }
    QWidget* container = nullptr;
    QList<QWidget*> byTag;
    for (const QPointer<QWidget>& w : ToolWindowList())
      if (w) byTag.append(w);
    const auto find = [&byTag](int32_t Tag) -> QWidget* {
      for (QWidget* w : byTag)
        if (TagOf(w) == Tag) return w;
      return nullptr;
    };
    container = find(kTagContainer);
    ArrangeFormRelative(main ? main : find(kTagMain), base, 0, 0, 0, 0, 0.6, 1.0);
    if (!fullScreen)
      if (QWidget* o = find(kTagOutput)) ArrangeFormRelative(o, base, 0, WindowFormStyle(o), 0.6, 0, 1.0, 0.4);
    ArrangeFormRelative(container, base, 0, 0, 0.6, 0.4, 1.0, 1.0);
    // Without a container the two editors have no page to go to. Both get the same strip at the
    // lower left, from 60 percent of the height down.
    if (!FEnv.DockIntoContainer) {
      ArrangeFormRelative(find(kTagWaveEditor), base, 0, 0, 0, 0.6, 0.6, 1.0);
      ArrangeFormRelative(find(kTagCurveEditor), base, 0, 0, 0, 0.6, 0.6, 1.0);
    }
    for (QWidget* w : byTag) {
      if (IsToolDockable(w) && FEnv.DockIntoContainer && !IsDocked(w)) {
        if (w->isMinimized() || w->isMaximized()) w->showNormal();
        FEnv.DockIntoContainer(w);
      }
      if (auto* orv = qobject_cast<TFormORV*>(w)) {
        const int32_t tag = TagOf(w);
        // The commander floats and has no place of its own: it waits for its key.
        orv->FIsHiddenByWindowManager = tag == kTagMediaPlayer || tag == kTagCurveEditor || tag == kTagComments;
        // Visibility follows the flag just set, except for a full-screen output, which stays as it
        // is.
        if (!(fullScreen && w == Output())) w->setVisible(!orv->FIsHiddenByWindowManager);
      } else {
        w->show();
      }
      w->update();
    }
    if (container && FEnv.SetActivePageIndex) FEnv.SetActivePageIndex(0);
    if (main) main->show();
  } catch (const std::exception& e) {
    MultitrackEditorLog(QStringLiteral("ORV windowmanager: Arranging windows Exception: ") + QString::fromUtf8(e.what()));
  }
  // Set after a caught exception too. MarkChanged starts from 0 only, so the 3 stays until other
  // code or the next save or restore resets it.
  WindowManagerState = 3;
}

// Moves a window to the first monitor the renderer leaves free and keeps its offset from the
// monitor's corner. One that is visible, not minimised and already on a free monitor stays put; if
// no monitor is free, nothing happens.
void TWindowManager::MoveOffRenderedMonitors(QWidget* W) {
  if (!FEnv.MonitorIsRendered) return;
  const QList<QRect> areas = WorkAreas();
  const int32_t on = MonitorOf(W);
  if (W->isVisible() && !W->isMinimized() && !FEnv.MonitorIsRendered(on)) return;
  for (qsizetype i = 0; i < areas.size(); ++i) {
    if (FEnv.MonitorIsRendered(int32_t(i))) continue;
    const QRect r = NormalRectOf(W);
    QPoint p = areas[i].topLeft() + (r.topLeft() - areas[on].topLeft());
    // Pulled back so that the right and bottom edges stay on that monitor.
    p.setX(std::max(areas[i].left(), std::min(p.x(), areas[i].left() + areas[i].width() - r.width())));
    // With an area 1040 high from 0, a window 600 high at 700 is pulled up to 440. One 1200 high
    // would get -160, and the outer maximum puts it at 0, so the top edge stays reachable.
    p.setY(std::max(areas[i].top(), std::min(p.y(), areas[i].top() + areas[i].height() - r.height())));
    W->move(p);
    return;
  }
}

// Without both flags, a window in front passes the activation on and any other is brought forward.
// AllowHide alone also minimises the one in front, Force alone brings the window forward in either
// case, and both together minimise it. True is returned only when the window was brought forward;
// a null window gives false.
bool TWindowManager::Activate_AForm(QWidget* W, bool AllowHide, bool Force) {
  if (!W) return false;
  bool result = false;
  try {
    auto* orv = qobject_cast<TFormORV*>(W);
    QWidget* top = W->window();
    // A maximised window that stays on top counts as in front even when another window has the
    // focus.
    const bool inFront = (top->isActiveWindow() && W->isVisible()) ||
                         (W->isVisible() && top->isMaximized() && WindowFormStyle(top) == 3 && !top->isMinimized());
    const bool fullScreen = OutputFullScreen();
    QWidget* output = Output();
    if ((inFront && !Force) || (AllowHide && Force)) {
      QWidget* main = Main();
      // Without Force a window is minimised only while the main window is visible. Docked windows
      // and a full-screen output are not minimised at all.
      if (AllowHide && !IsDocked(W) && ((main && main->isVisible()) || Force) && !(fullScreen && W == output)) {
        // The minimised bit is left out, so a maximised window comes back maximised.
        if (orv) orv->FMerkerWindowState = W->windowState() & ~Qt::WindowMinimized;
        W->showMinimized();
      }
      if (inFront) {
        QWidget* next = nullptr;
        // The Screen is the first choice; after it comes the first window in the list that is
        // visible, not minimised and not docked.
        if (output && output != W && output->isVisible()) {
          next = output;
        } else {
          for (const QPointer<QWidget>& c : ToolWindowList())
            if (c && c != W && c != output && c->isVisible() && !c->isMinimized() && c->isWindow()) {
              next = c;
              break;
            }
        }
        if (next) {
          next->raise();
          next->activateWindow();
        }
      }
    } else {
      if (orv && fullScreen && W != output) MoveOffRenderedMonitors(W);
      // In full screen a program window that would still overlap the output is not shown. If it
      // was hidden it stays hidden, and the call returns false.
      if (orv && (W == output || !fullScreen || !output || !W->geometry().intersects(output->geometry()))) {
        orv->FIsHiddenByWindowManager = false;
        if (W->isMinimized()) W->setWindowState(orv->FMerkerWindowState & ~Qt::WindowMinimized);
        W->show();
      }
      if (!orv && !IsDocked(W)) W->show();
      if (W->isVisible() || IsDocked(W)) {
        if (IsDocked(W)) {
          // Bring it forward through its parents: select its page and show its holder.
          for (QWidget* c = W; c && !c->isWindow(); c = c->parentWidget())
            if (auto* stack = qobject_cast<QStackedWidget*>(c->parentWidget())) stack->setCurrentWidget(c);
          if (auto* holder = qobject_cast<TFormORV*>(top)) holder->FIsHiddenByWindowManager = false;
          top->show();
          top->raise();
        } else {
          // Covers a window the step above passed over, such as a plain widget, which has no
          // remembered state and returns to normal.
          if (W->isMinimized())
            W->setWindowState(orv ? (orv->FMerkerWindowState & ~Qt::WindowMinimized) : Qt::WindowNoState);
          W->raise();
        }
        top->activateWindow();
        result = true;
      }
    }
  } catch (const std::exception& e) {
    MultitrackEditorLog(QStringLiteral("ORV windowmanager: Activate Exception: ") + QString::fromUtf8(e.what()));
  }
  MarkChanged();
  return result;
}

// Applies to a visible window. The flag is switched and the visibility follows it: a window whose
// flag was clear is hidden, while one still marked as hidden stays and has its flag cleared.
void TWindowManager::HideForm(QWidget* W) {
  if (!W || !W->isVisible()) return;
  if (W == Output() && OutputFullScreen()) return;
  if (auto* orv = qobject_cast<TFormORV*>(W)) {
    orv->FIsHiddenByWindowManager = !orv->FIsHiddenByWindowManager;
    W->setVisible(!orv->FIsHiddenByWindowManager);
  } else {
    W->hide();
  }
}

void TWindowManager::DockForm(QWidget* W) {
  if (!W || IsDocked(W) || !FEnv.DockIntoContainer) return;
  // Activating first shows a hidden window and clears its flag. It is then brought back to normal
  // size, since minimised and maximised are states of a window of its own.
  Activate_AForm(W, false, false);
  if (W->isMinimized() || W->isMaximized()) W->showNormal();
  FEnv.DockIntoContainer(W);
  MarkChanged();
}

void TWindowManager::UndockForm(QWidget* W) {
  if (!W || !IsDocked(W) || !FEnv.FloatAt) return;
  // Taken while the window is still docked and converted to screen coordinates, so it floats where
  // it was last seen. It stays hidden while it changes its parent.
  const QRect bounds(W->mapToGlobal(QPoint(0, 0)), W->size());
  W->hide();
  FEnv.FloatAt(W, bounds);
  if (auto* orv = qobject_cast<TFormORV*>(W)) orv->FIsHiddenByWindowManager = false;
  W->show();
  Activate_AForm(W, false, false);
  MarkChanged();
}
