/*
 * Runs the top-level window that shows the renderer's picture, with its caption buttons,
 * full-screen keys, edge sizing and mouse-look. The picture lies in an embedded QWindow, whose
 * mouse and key-press events eventFilter hands to WndProc, the place where clicks, gestures and
 * drags are decided. IdleAction runs beside that at intervals and brings buttons, title, border,
 * shape and cursor in line with the renderer and the host. What belongs to the rest of the program
 * goes through OutputWindowHost(). Events and idle steps share state such as LeftMouseButtonDown,
 * SizingWindow, CursorHidden and FSizingGuard, so a change to one side has to be checked against
 * the other.
 */
#include "render/core/QMT_FormLumaVISOOutput.h"

#include "render/core/QMT_D3D_Renderer_Input.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "platform/HookSlot.h"
#include "playback/GlobalMedia_Manager.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_MultiheadViews.h"
#include "ui/UI_TextRoutines.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QResizeEvent>
#include <QToolButton>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The code below uses the result of OutputWindowHost() without a null test, so the slot has to
// yield a host whenever this window handles events or idle steps.
THookSlot<IQMT_OutputWindowHost> g_Host{"OutputWindowHost"};
std::atomic<bool> g_IdleRunning{false};  // one idle step of this window at a time, process-wide
const QString kLogTag = QStringLiteral("ORV Screen");
constexpr int32_t kSizingZone = 10;  // pixels from an edge in which dragging sizes the window

// Bar must already have a layout. Buttons join it in call order, so the order of the calls in the
// constructor is the order from left to right on the bar.
QToolButton* CaptionButton(QWidget* Bar, const QString& Caption, const QString& Hint) {
  auto* b = new QToolButton(Bar);
  b->setText(Caption);
  b->setToolTip(Hint);
  b->setAutoRaise(true);
  // A click on the output leaves the keyboard where it was.
  b->setFocusPolicy(Qt::NoFocus);
  Bar->layout()->addWidget(b);
  return b;
}

// Qt flips a checkable button before it emits clicked. The handlers of Toggles buttons therefore
// set the checked state again from the real setting, which also undoes the flip when the change
// was refused.
enum class TPress { Once, Toggles };
template <class TClicked>
QToolButton* CaptionButton(QWidget* Bar, const QString& Caption, const QString& Hint, TPress Press, QObject* Context,
                           TClicked&& Clicked) {
  QToolButton* b = CaptionButton(Bar, Caption, Hint);
  b->setCheckable(Press == TPress::Toggles);
  QObject::connect(b, &QToolButton::clicked, Context, std::forward<TClicked>(Clicked));
  return b;
}

// The screen area a window may take: the screen under its centre (all screens' union when none).
QRect AllowedArea(const QRect& Window) {
  // geometry() is the whole screen, panels and task bars included, so a window may lie under them.
  if (QScreen* s = QGuiApplication::screenAt(Window.center())) return s->geometry();
  QRect all;
  for (QScreen* s : QGuiApplication::screens()) all |= s->geometry();
  // With no screen at all the union is empty; the window's own rectangle then stands in, so
  // callers don't clip or move it to nothing.
  return all.isEmpty() ? Window : all;
}

// The window manager's "above" state of a mapped top-level (EWMH); false off xcb.
bool RequestNetWmAbove(QWindow* Window, bool Above) {
#if QT_CONFIG(xcb)
  // nativeInterface gives null when Qt runs on another platform than xcb, so a build with xcb
  // support still ends in false there.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  // handle() is null until the native window exists. The test comes before winId(), which would
  // otherwise create one.
  if (!x11 || !Window || !Window->handle()) return false;
  xcb_connection_t* c = x11->connection();
  // Each lookup waits for a server reply, and the 0 lets the server create a missing atom. The
  // reply is allocated with malloc, hence std::free; a failed lookup yields XCB_ATOM_NONE.
  const auto atom = [c](const char* Name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(Name)), Name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
  };
  const auto window = xcb_window_t(Window->winId());
  // The message has to go to the root window of the screen the window is on, and the tree query
  // names that root.
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
  if (!tree) return false;
  const xcb_window_t root = tree->root;
  std::free(tree);
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = window;
  e.type = atom("_NET_WM_STATE");
  // _NET_WM_STATE takes 1 to add a state and 0 to remove it. One message can carry two states,
  // which the next two fields use.
  e.data.data32[0] = Above ? 1 : 0;
  e.data.data32[1] = atom("_NET_WM_STATE_ABOVE");
  e.data.data32[2] = atom("_NET_WM_STATE_STAYS_ON_TOP");
  e.data.data32[3] = 1;  // from an application
  // For a mapped window the state is the window manager's to change. With these two masks the
  // event on the root reaches the client that redirects its children, which is the window manager.
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&e));
  // xcb buffers requests, so without the flush the message could wait for some later one. The true
  // that follows means the request was sent, not that it was granted.
  xcb_flush(c);
  return true;
#else
  (void)Window;
  (void)Above;
  return false;
#endif
}

}  // namespace

std::atomic<TFormLumaVISOOutput*> FormLumaVISOOutput{nullptr};

void IQMT_OutputWindowHost::PlayPause() {
  // The pointer is loaded once, so the null test and the calls use the same manager. Every status
  // other than msPlaying turns into msPlaying, not just msPaused.
  if (TGlobalMediaManager* t = GlobalMediaManager.load()) t->SetStatus(t->Status() == msPlaying ? msPaused : msPlaying);
}

void SetOutputWindowHost(IQMT_OutputWindowHost* Host) { g_Host.Set(Host); }
IQMT_OutputWindowHost* OutputWindowHost() { return &g_Host.Get(); }

// Order matters here: the render window and its container come before the panel and the button
// bar, because nativeChildren depends on FContainer and both children have to lie above the
// picture.
TFormLumaVISOOutput::TFormLumaVISOOutput(TQMT_D3D_Renderer* Renderer, QWidget* AOwner)
    : TFormORV(AOwner, Qt::Window), FRenderer(Renderer) {
  // The program frees the renderer before this window: only a living one is told it closes.
  if (FRenderer) FRendererLife = FRenderer->LifeToken();
  LogEntry(QStringLiteral("Creating Screen window"), true, false, kLogTag);
  setWindowTitle(QStringLiteral("Screen"));
  FIsRenderedWindow = true;
  FUsesWindowManager = true;
  FCheckForBordersIfFloating = false;
  SetAcceptDroppedFiles(true);
  // A render window the renderer already has is taken as it is. FOwnsRenderWindow records that
  // this form made the window, and the destructor uses it to choose between handing the window
  // back and letting it go with the container.
  if (FRenderer && !FRenderer->FRenderWindow) {
    // The program's output: the renderer draws into a window of this form.
    FRenderer->FRenderWindow = new QWindow();
    FOwnsRenderWindow = true;
  }
  if (FRenderer && FRenderer->FRenderWindow) {
    FEmbeddedWindow = FRenderer->FRenderWindow.data();
    // The container takes ownership of the window and would delete it along with itself, which is
    // why the destructor takes a foreign window out first.
    FContainer = QWidget::createWindowContainer(FEmbeddedWindow, this);
    FContainer->setMouseTracking(true);
    // Focused when the window is activated, the container asks the window system to activate
    // the embedded window again, later: that took the activation back from a window activated
    // meanwhile (the main window at start). The keys reach the window without it.
    FContainer->setFocusPolicy(Qt::NoFocus);
    // Mouse and keys over the picture reach the render window, not this form.
    FEmbeddedWindow->installEventFilter(this);
  }
  setMouseTracking(true);
  setAcceptDrops(true);
  Panel_EnableScreen = new QLabel(QStringLiteral("Screen disabled"), this);
  Panel_EnableScreen->setToolTip(QStringLiteral("Double click to enable the screen"));
  Panel_EnableScreen->setAlignment(Qt::AlignCenter);
  Panel_EnableScreen->setAutoFillBackground(true);
  Panel_EnableScreen->installEventFilter(this);
  Panel_EnableScreen->hide();
  // Above the embedded render window only as windows of their own (on a platform with windows:
  // elsewhere a shown native child would take the activation).
  const QString platform = QGuiApplication::platformName();
  const bool nativeChildren =
      FContainer && platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
  // A plain child widget is painted into the form's own surface and would be covered by the
  // embedded native window. The button bar gets the same attribute for the same reason.
  if (nativeChildren) Panel_EnableScreen->setAttribute(Qt::WA_NativeWindow);
  // The caption button bar: hidden until the cursor comes to the top-right corner.
  CaptionButtons = new QWidget(this);
  CaptionButtons->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(CaptionButtons);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(1);
  // Buttons whose captions change stand left of the others: those keep their place from the right.
  QMTSpeedButton_RefreshRate =
      CaptionButton(CaptionButtons, QStringLiteral("(100Hz)"), QStringLiteral("Fullscreen refresh rate"),
                    TPress::Once, this, [this] { QMTSpeedButton_RefreshRateClick(); });
  PopupMenu_FullscreenRefreshrates = new QMenu(this);
  PopupMenu_FullscreenRefreshrates->setObjectName(QStringLiteral("PopupMenu_FullscreenRefreshrates"));
  connect(PopupMenu_FullscreenRefreshrates, &QMenu::aboutToShow, PopupMenu_FullscreenRefreshrates,
          &QMenu::clear);
  QMTSpeedButton_ToggleInfos =
      CaptionButton(CaptionButtons, QStringLiteral("i"), QStringLiteral("Show / Hide infos"), TPress::Toggles,
                    this, [this] { MI_InformationsClick(); });
  QMTSpeedButton_ScreenOnly = CaptionButton(
      CaptionButtons, QStringLiteral("O"), QStringLiteral("Hide all other windows except screen"),
      TPress::Toggles, this, [this] { QMTSpeedButton_ScreenOnlyClick(); });
  // This button has no click handler: its mouse events go through eventFilter to
  // MoveWindowButtonMouse, which drags the window.
  QMTSpeedButton_MoveWindow = CaptionButton(CaptionButtons, QStringLiteral("\u00B0"),
                                            QStringLiteral("Move window by dragging this button..."));
  QMTSpeedButton_MoveWindow->installEventFilter(this);
  QMTSpeedButton_Fullscreen = CaptionButton(
      CaptionButtons, QStringLiteral("select mode"),
      QStringLiteral(
          "Switch to fullscreen mode (SPACE = Start / Pause, ESC or \"f\" = Back to windowed mode)"),
      TPress::Once, this, [this] { MI_SwapFullscreenClick(); });
  QMTSpeedButton_SelectFullscreenResolution = CaptionButton(
      CaptionButtons, QStringLiteral("\u00F2"), QStringLiteral("Select resolution for fullscreen mode"),
      TPress::Once, this, [this] { QMTSpeedButton_SelectFullscreenResolutionClick(); });
  QMTSpeedButton_AntiAliasing_Enabled =
      CaptionButton(CaptionButtons, QStringLiteral("AA"), QStringLiteral("Enable Multihead mode"),
                    TPress::Once, this, [this] { QMTSpeedButton_Select_AntiAliasingModeClick(); });
  QMTSpeedButton_EnableMultiheadMode =
      CaptionButton(CaptionButtons, QStringLiteral("  Multi  "), QStringLiteral("Enable Multihead mode"),
                    TPress::Toggles, this, [this] { Toggle_MultiheadMode(); });
  QMTSpeedButton_HeadNrOfMultiheadToSim = CaptionButton(
      CaptionButtons, QStringLiteral(" All "), QStringLiteral("Select the preset\u00B4s head to show"),
      TPress::Toggles, this, [this] { QMTSpeedButton_HeadNrOfMultiheadToSimClick(); });
  QMTSpeedButton_Select_MultiheadMode =
      CaptionButton(CaptionButtons, QStringLiteral("\u00F2"), QStringLiteral("Select current multihead mode"),
                    TPress::Once, this, [this] { QMTSpeedButton_Select_MultiheadModeClick(); });
  QMTSpeedButton_SimulateMultiheadInWindowedMode = CaptionButton(
      CaptionButtons, QStringLiteral("S"), QStringLiteral("Simulate multiple heads in windowed mode"),
      TPress::Toggles, this, [this] { QMTSpeedButton_SimulateMultiheadInWindowedModeClick(); });
  PopupMenu_lumaVISO_MultiheadPresets = new QMenu(this);
  PopupMenu_lumaVISO_MultiheadPresets->setObjectName(QStringLiteral("PopupMenu_lumaVISO_MultiheadPresets"));
  // The menu is filled at the moment it opens, and the host is looked up then as well, so a host
  // set later is the one that is asked.
  connect(PopupMenu_lumaVISO_MultiheadPresets, &QMenu::aboutToShow, this,
          [this] { OutputWindowHost()->BuildMultiheadPresetsMenu(PopupMenu_lumaVISO_MultiheadPresets); });
  // The screen warp, with one output only (a head of a multi-head preset takes its own warp).
  QMTSpeedButton_GlobalWarp_Enable =
      CaptionButton(CaptionButtons, QStringLiteral(" Warp "),
                    QStringLiteral("Enable Screen-warp (Only available if not in multihead mode)"));
  QMTSpeedButton_GlobalWarp_Enable->setCheckable(true);
  connect(QMTSpeedButton_GlobalWarp_Enable, &QToolButton::clicked, this, [this] {
    // The cast gives null when there is no manager or it has no warp interface. Nothing is
    // switched then, and the update below takes back the button's own flip.
    if (auto* warps = FRenderer ? dynamic_cast<IQMT_RendererWarpManager*>(FRenderer->FWarpManager) : nullptr)
      warps->SetGlobalWarpEnabled(!warps->GlobalWarpEnabled());
    UpdateGlobalWarpButton();
  });
  QMTSpeedButton_GlobalWarp_Select =
      CaptionButton(CaptionButtons, QStringLiteral("\u00F2"), QStringLiteral("Select screen-warp..."),
                    TPress::Once, this, [this] { QMTSpeedButton_GlobalWarp_SelectClick(); });
  QMTSpeedButton_ScreenSettingsDialog =
      CaptionButton(CaptionButtons, QStringLiteral("C"),
                    QStringLiteral("Open screen-settings dialog (showing Colormanagement page)..."),
                    TPress::Once, this, [this] { QMTSpeedButton_ScreenSettingsDialogClick(); });
  PopupMenu_lumaVISO_AvailableWarps = new QMenu(this);
  PopupMenu_lumaVISO_AvailableWarps->setObjectName(QStringLiteral("PopupMenu_lumaVISO_AvailableWarps"));
  connect(PopupMenu_lumaVISO_AvailableWarps, &QMenu::aboutToShow, this,
          [this] { OutputWindowHost()->BuildAvailableWarpsMenu(PopupMenu_lumaVISO_AvailableWarps); });
  // The engine fills the antialiasing popup each time it opens.
  PopupMenu_lumaVISO_AntiAliasingModes = new QMenu(this);
  PopupMenu_lumaVISO_AntiAliasingModes->setObjectName(QStringLiteral("PopupMenu_lumaVISO_AntiAliasingModes"));
  connect(PopupMenu_lumaVISO_AntiAliasingModes, &QMenu::aboutToShow, this,
          [this] { OutputWindowHost()->BuildAntiAliasingModesMenu(PopupMenu_lumaVISO_AntiAliasingModes); });
  CaptionButtons->adjustSize();
  if (nativeChildren) CaptionButtons->setAttribute(Qt::WA_NativeWindow);
  CaptionButtons->hide();
  // WndProc ignores left presses and the play/pause gesture for 200 ms from this time, so creating
  // the window counts as an activation too.
  WindowActivationTime = GetGlobalMSecClock();
  NextMouseHidingtime = WindowActivationTime;
  TFormLumaVISOOutput* none = nullptr;
  // The exchange succeeds only while the global is null: the first window registers itself, and a
  // further one leaves that entry alone.
  FormLumaVISOOutput.compare_exchange_strong(none, this);
  LogEntry(QStringLiteral("Creating Screen window OK"), true, false, kLogTag);
}

TFormLumaVISOOutput::~TFormLumaVISOOutput() {
  TFormLumaVISOOutput* self = this;
  // Clears the global only if it names this window, so destroying an unregistered one doesn't
  // remove the entry of another.
  FormLumaVISOOutput.compare_exchange_strong(self, nullptr);
  if (FEmbeddedWindow) {
    FEmbeddedWindow->removeEventFilter(this);
    // A render window that came with the renderer leaves the container before the container
    // goes; the one made here goes with it.
    if (!FOwnsRenderWindow) FEmbeddedWindow->setParent(nullptr);
    else if (FRenderer && FRendererLife) FRenderer->DetachRenderWindow(FEmbeddedWindow.data());
  }
}

// Returns the width to height ratio the client area must hold, or 0 when its shape is free:
// setting off, no project open, own back buffer size, multihead, automatic ratio or full screen.
// Callers test for a value above 0 before they divide by it.
double TFormLumaVISOOutput::KeptAspectRatio() const {
  IQMT_OutputWindowHost* h = OutputWindowHost();
  if (!FRenderer || !h->KeepAspectRatioInWindowMode() || !h->ProjectOpen() || FRenderer->FUseIndependantBackbufferSize ||
      FRenderer->ActuallyUsingMultiheadMode() || FRenderer->FAutoCalcAspectRatio || FRenderer->FFullscreen)
    return 0;
  return FRenderer->FAspectRatio_Screen;
}

// Horizontal lets the width lead and the height follow, otherwise the reverse; if the follower
// doesn't fit Area it is cut and the leader is worked out again. With ratio 16/9, no border and a
// width of 800 the height becomes 450; in an area 400 high it becomes 400 and the width 711. The
// border sizes are taken off before the ratio is applied and added back afterwards, so the ratio
// holds for the inner area.
QRect TFormLumaVISOOutput::AspectKeptRect(QRect Rect, bool Horizontal, QPoint Cursor, double Ratio, int32_t BorderWidth,
                                          int32_t BorderHeight, const QRect& Area) {
  if (Ratio <= 0) return Rect;
  // Trimming first means the leading side already fits Area, so one correction of the following
  // side is enough.
  Rect = Rect.intersected(Area);
  int32_t w = Rect.width(), h = Rect.height();
  if (Horizontal) {
    h = int32_t(std::lround(double(w - BorderWidth) / Ratio)) + BorderHeight;
    if (h > Area.height()) {
      h = Area.height();
      w = int32_t(std::lround(double(h - BorderHeight) * Ratio)) + BorderWidth;
    }
  } else {
    w = int32_t(std::lround(double(h - BorderHeight) * Ratio)) + BorderWidth;
    if (w > Area.width()) {
      w = Area.width();
      h = int32_t(std::lround(double(w - BorderWidth) / Ratio)) + BorderHeight;
    }
  }
  // The new size goes to the edge on the cursor's side of the centre.
  const QPoint c = Rect.center();
  // QRect's bottom() and right() are the last pixels inside, hence the 1 in these four sums: top
  // 100 and height 450 give bottom 549. A cursor exactly on the centre counts as below and to the
  // right.
  if (Cursor.y() >= c.y())
    Rect.setBottom(Rect.top() + h - 1);
  else
    Rect.setTop(Rect.bottom() - h + 1);
  if (Cursor.x() >= c.x())
    Rect.setRight(Rect.left() + w - 1);
  else
    Rect.setLeft(Rect.right() - w + 1);
  // Back into the area.
  if (Rect.bottom() > Area.bottom()) Rect.moveBottom(Area.bottom());
  if (Rect.top() < Area.top()) Rect.moveTop(Area.top());
  if (Rect.right() > Area.right()) Rect.moveRight(Area.right());
  if (Rect.left() < Area.left()) Rect.moveLeft(Area.left());
  return Rect;
}

// Steps from the idle loop carry a Sender and are held back until NextIdleTime. A call with a null
// Sender skips that wait and does the whole step at once.
void TFormLumaVISOOutput::IdleAction(QObject* Sender, int64_t IdleTime) {
  TFormORV::IdleAction(Sender, IdleTime);
  // The exchange comes last in the condition: during start or close the flag isn't touched, and a
  // nested call that finds it set returns before TClear exists, so it can't clear the flag of the
  // step still running.
  if (OutputWindowHost()->MainWindowStartingOrClosing() || g_IdleRunning.exchange(true)) return;
  // Frees the flag on every way out, early returns and exceptions included. Without it one such
  // exit would stop the idle steps for good.
  struct TClear {
    ~TClear() { g_IdleRunning = false; }
  } clear;
  if (Sender && IdleTime < NextIdleTime) return;
  if (!GlobalMediaManager.load()) return;
  // At most about four steps a second: after a step at 1000, calls with a Sender return until
  // 1250.
  NextIdleTime = IdleTime + 250;
  ++FIdleStepsRun;
  try {
    // The caption bar from the hot zone: the bar's place, 30 px higher, 50 px further left, to
    // the right edge and half the client height.
    const bool fullscreen = FRenderer && FRenderer->FFullscreen_Actually;
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    const QRect bar(width() - CaptionButtons->width(), 0, CaptionButtons->width(), CaptionButtons->height());
    // For a client of 1000 x 600 and a bar 300 wide, the bar starts at 700 and the zone runs from
    // x 650 to the right edge and from y -30 to 299. The part above 0 takes in a cursor on the
    // title bar.
    const QRect hot(bar.left() - 50, -30, width() - (bar.left() - 50), height() / 2 + 30);
    // CursorHidden is the result of an earlier cursor check, since this step makes its own check
    // at the end.
    if (fullscreen || CursorHidden) {
      CaptionButtons->hide();
    } else if (hot.contains(cursor)) {
      if (!CaptionButtons->isVisible()) {
        OutputWindowHost()->ScreenOnlyUpdate();
        // Resizes and new captions change the bar's place while it is hidden, so it is moved to
        // the right edge before it shows.
        CaptionButtons->move(bar.topLeft());
        CaptionButtons->show();
        CaptionButtons->raise();
      }
      // Pushed on at each step with the cursor in the zone, so the bar stays about two seconds
      // after the cursor has left.
      Next_CaptionButtonsHideTime = IdleTime + 2000;
    } else if (CaptionButtons->isVisible() && IdleTime >= Next_CaptionButtonsHideTime) {
      CaptionButtons->hide();
    }
    if (FRenderer) QMTSpeedButton_ToggleInfos->setChecked(FRenderer->InfoMode);
    QMTSpeedButton_ScreenOnly->setChecked(OutputWindowHost()->ScreenOnlyChecked());
    UpdateGlobalWarpButton();
    UpdateHeadsToShowButton();
    UpdateMultiheadButtons();
    if (!fullscreen && !isMinimized()) UpdateRefreshRateButton();
    if (fullscreen) {
      // fullscreen can only be true with a renderer, so FRenderer needs no test here.
      const QString caption = QStringLiteral("lumaVISO fullscreen ") + FRenderer->GetFullscreenModesDescription(-1);
      if (windowTitle() != caption) setWindowTitle(caption);
    } else if (windowTitle() != QStringLiteral("Screen")) {
      setWindowTitle(QStringLiteral("Screen"));
    }
    IQMT_OutputWindowHost* host = OutputWindowHost();
    if (!fullscreen && !isMinimized()) {
      if (FRenderer) {
        const int32_t mode = FRenderer->FFullscreenMode_Index;
        // Tag holds the mode plus 1 because an unset property reads as 0. Mode 0 is thus stored as
        // 1 and still gets its caption the first time.
        if (mode >= 0 && mode < FRenderer->GetFullscreenModesCount() && QMTSpeedButton_Fullscreen->property("Tag").toInt() != mode + 1) {
          QMTSpeedButton_Fullscreen->setProperty("Tag", mode + 1);
          QMTSpeedButton_Fullscreen->setText(QLatin1Char(' ') + FRenderer->GetFullscreenModesDescription(mode) + QLatin1Char(' '));
          CaptionButtons->adjustSize();
          // The new caption changed the bar's width; moving it keeps its right end on the window's
          // edge.
          if (CaptionButtons->isVisible()) CaptionButtons->move(width() - CaptionButtons->width(), 0);
        }
      }
      Panel_EnableScreen->setVisible(!host->VisualOutputEnabled());
      if (Panel_EnableScreen->isVisible()) {
        Panel_EnableScreen->setGeometry(rect());
        if (CaptionButtons->isVisible()) CaptionButtons->raise();
      }
      // A changed output ratio reshapes the normal window (the width stays where it fits).
      const double ratio = KeptAspectRatio();
      // Differences of one pixel are left to rounding. At a width of 1280 and ratio 16/9 a height
      // of 721 stays, while 722 is brought back to 720.
      if (ratio > 0 && !isMaximized() && std::abs(std::lround(width() / ratio) - height()) >= 2) {
        const QRect g = geometry();
        // The bottom-right corner passed as the cursor makes the right and bottom edges move, so
        // the top-left corner stays put unless the result has to be shifted into the area.
        const QRect kept = AspectKeptRect(g, true, g.bottomRight(), ratio, 0, 0, AllowedArea(g));
        // setGeometry can run resizeEvent before it returns, and that would apply the ratio a
        // second time. The guard keeps it out.
        FSizingGuard = true;
        setGeometry(kept);
        FSizingGuard = false;
      }
    }
    // Border and state: a normal window has a border unless the engine wants none.
    if (!isMinimized() && !host->FullScreenSetting() && !isMaximized() && !isFullScreen()) {
      const bool frameless = windowFlags().testFlag(Qt::FramelessWindowHint);
      if (frameless != host->NoBordersIfWindowed()) {
        // Changing this flag on a visible widget makes Qt hide it, so the geometry is saved
        // before, set again after, and the window shown anew.
        FWindowed_BoundsRect = geometry();
        setWindowFlag(Qt::FramelessWindowHint, host->NoBordersIfWindowed());
        setGeometry(FWindowed_BoundsRect);
        show();
      }
    }
    CheckCursorVisibility(false);
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("TFormLumaVISOOutput.IdleAction exception: ") + QString::fromUtf8(e.what()), true, false,
             kLogTag);
  }
}

void TFormLumaVISOOutput::SetClientWindowSize(int32_t aWidth, int32_t aHeight) {
  // Stops here for an unchanged size, since going on would reinitialise the renderer for nothing.
  if (width() == aWidth && height() == aHeight) return;
  const QRect frame = frameGeometry();
  // The right edge stays where it is; the border keeps its size.
  move(frame.left() + width() - aWidth, frame.top());
  resize(aWidth, aHeight);
  if (FRenderer && OutputWindowHost()->VisualOutputEnabled())
    FRenderer->ForceReInitialize(QStringLiteral("Screen clientsize changed"), false, false, false, 0);
}

// The sizes are upper bounds for the window with its frame. From 1000 x 700 and a frame of 10 x 40
// the client gets 990 x 660; with ratio 16/9 the height then drops to 557. With only 500 of client
// height the width follows instead and becomes 889.
void TFormLumaVISOOutput::SetOuterSizeWithin(int32_t aWidth, int32_t aHeight) {
  // The frame the window manager draws is taken off the client area.
  const QSize frame = frameGeometry().size() - geometry().size();
  QSize client(std::max(1, aWidth - frame.width()), std::max(1, aHeight - frame.height()));
  const double ratio = KeptAspectRatio();
  if (ratio > 0 && !isMaximized()) {
    const int32_t followingHeight = int32_t(std::lround(client.width() / ratio));
    // The width is kept if its height fits the bound; otherwise the height is kept and the width
    // shrinks. Neither side can thus pass its limit, and max keeps both at 1 or more.
    if (followingHeight <= client.height())
      client.setHeight(std::max(1, followingHeight));
    else
      client.setWidth(std::max(1, int32_t(std::lround(client.height() * ratio))));
  }
  // Already of the ratio: the sizing rule would let the height follow the width past the bound.
  FSizingGuard = true;
  resize(client);
  FSizingGuard = false;
}

void TFormLumaVISOOutput::CheckCursorVisibility(bool ForceVisible) {
  if (isMinimized()) return;
  const int64_t now = GetGlobalMSecClock();
  const int32_t delay = OutputWindowHost()->MouseHidingDelayMS();
  // Forcing doesn't set the shape directly. It moves the deadline ahead, so the test below fails
  // and CursorHidden stays false.
  if (ForceVisible) NextMouseHidingtime = now + delay;
  CursorHidden = false;
  // Without a ready device the cursor stays visible, whatever the deadline says.
  if (FRenderer && FRenderer->D3D_DeviceIfReady() && now > NextMouseHidingtime) {
    const QPoint p = QCursor::pos();
    CursorHidden = rect().contains(mapFromGlobal(p));
    // CP is the position last counted as a movement. A cursor more than 2 pixels from it has moved
    // without that being noted, so the delay starts again instead of the cursor vanishing.
    if (CursorHidden && (std::abs(p.x() - CP.x()) > 2 || std::abs(p.y() - CP.y()) > 2)) {
      CursorHidden = false;
      CP = p;
      NextMouseHidingtime = now + delay;
    }
  }
  const bool blank = cursor().shape() == Qt::BlankCursor;
  // Compares the remembered state and the real shape, because other methods set the cursor too. A
  // sizing arrow isn't blank, so while nothing is to be hidden it passes this test and survives.
  if (CursorHidden == mCursorHidden && blank == CursorHidden) return;
  mCursorHidden = CursorHidden;
  const QCursor c(CursorHidden ? Qt::BlankCursor : Qt::ArrowCursor);
  setCursor(c);
  // The embedded picture lies in the container, so the shape has to be set there as well as on the
  // form.
  if (FContainer) FContainer->setCursor(c);
}

// Returning true means the event is used up; a break hands it on to TFormORV. While the program
// starts or closes, or the renderer is initialising, none of the cases below run and the button
// flags stay as they are.
bool TFormLumaVISOOutput::WndProc(QEvent* Message) {
  if (OutputWindowHost()->MainWindowStartingOrClosing() || (FRenderer && FRenderer->FRenderer_Initializing > 0))
    return TFormORV::WndProc(Message);
  const int64_t now = GetGlobalMSecClock();
  switch (Message->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(Message);
      // Marks a right click that may open the context menu. It isn't set while the left button is
      // held, because that combination is the play/pause gesture.
      RightMouseButtonDown = m->button() == Qt::RightButton && !(m->buttons() & Qt::LeftButton);
      // The click that brings the window to the front arrives within the 200 ms, so it doesn't
      // begin a drag or mouse-look.
      if (m->button() == Qt::LeftButton && now - WindowActivationTime >= 200 && !LeftMouseButtonDown) {
        LeftMouseButtonDown = true;
        OldMausPos = m->globalPosition().toPoint();
      } else if (m->button() == Qt::RightButton && (m->buttons() & Qt::LeftButton)) {
        // The right button joining a held left one ends the left drag, so mouse-look doesn't go on
        // during the gesture.
        LeftMouseButtonDown = false;
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(Message);
      // On a release, buttons() no longer contains the released button. This is therefore the
      // right button going up while the left one is still down.
      if (m->button() == Qt::RightButton && (m->buttons() & Qt::LeftButton) && now - WindowActivationTime >= 200) {
        // The play/pause gesture.
        RightMouseButtonDown = false;
        OutputWindowHost()->PlayPause();
        return true;
      }
      if (m->button() == Qt::LeftButton) {
        // The blank cursor is tested as well because a right press during mouse-look has already
        // cleared LeftMouseButtonDown.
        if ((LeftMouseButtonDown || cursor().shape() == Qt::BlankCursor) && FRenderer) {
          unsetCursor();  // mouse-look ends
          FRenderer->Reset_AllInputControllers();
        }
        // MouseLook takes the grab. Without this release the form would go on receiving all mouse
        // input.
        if (QWidget::mouseGrabber() == this) releaseMouse();
        LeftMouseButtonDown = false;
        SizingWindow = false;
      }
      // The context menu: the main window's screen menu, after a plain right click.
      const bool fullOutput = OutputWindowHost()->VisualOutputEnabled() && OutputWindowHost()->FullScreenSetting();
      // Needs a right press seen earlier and no button still held. With the output in full screen
      // no menu opens.
      if (RightMouseButtonDown && m->buttons() == Qt::NoButton && !fullOutput)
        PopupContextMenu(m->globalPosition().toPoint());
      RightMouseButtonDown = false;
      break;
    }
    case QEvent::KeyPress: {
      // In full screen the main window's keys are out of reach: the ones the full-screen
      // button names work here.
      auto* k = static_cast<QKeyEvent*>(Message);
      // Camera keys come first, so a key the camera control accepts never reaches the full-screen
      // keys below.
      if (FRenderer && CameraControlKeyDown(*FRenderer, k->key())) return true;
      // Modified keys such as Ctrl+F are passed on. The keypad flag is masked out because it only
      // tells where the key lies.
      if (!OutputWindowHost()->FullScreenSetting() || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) break;
      if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_F) {
        OutputWindowHost()->SetFullScreen(false);
        return true;
      }
      // Auto-repeat is left out, or holding the space bar would switch between play and pause over
      // and over.
      if (k->key() == Qt::Key_Space && !k->isAutoRepeat()) {
        OutputWindowHost()->PlayPause();
        return true;
      }
      break;
    }
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(Message);
      // A held key may report repeated releases. Skipping those keeps the camera moving until the
      // key is really let go.
      if (FRenderer && !k->isAutoRepeat() && CameraControlKeyUp(*FRenderer, k->key())) return true;
      break;
    }
    case QEvent::MouseButtonDblClick: {
      auto* m = static_cast<QMouseEvent*>(Message);
      if (m->button() != Qt::LeftButton || (m->buttons() & Qt::RightButton)) break;
      if (!OutputWindowHost()->VisualOutputEnabled() || !FRenderer || !FRenderer->D3D_DeviceIfReady()) break;
      // In full screen the double click does nothing but is still used up, so the base class
      // doesn't act on it.
      if (!FRenderer->FFullscreen) MI_MaximizedClick();
      return true;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(Message);
      const QPoint p = m->globalPosition().toPoint();
      // Moves of up to 2 pixels don't count, so slight jitter of the mouse can't keep the cursor
      // visible.
      if (std::abs(p.x() - CP.x()) > 2 || std::abs(p.y() - CP.y()) > 2) {
        CP = p;
        NextMouseHidingtime = now + OutputWindowHost()->MouseHidingDelayMS();
      }
      if (FRenderer && (std::abs(p.x() - OldMausPos.x()) > 1 || std::abs(p.y() - OldMausPos.y()) > 1))
        FRenderer->FPickActualAddress = -1;
      // Must run before MouseLook, which reads the SizingWindow value set here.
      FormMouseMove(p, m->buttons());
      if (MouseLook(p, m->buttons())) return true;
      break;
    }
    default:
      break;
  }
  return TFormORV::WndProc(Message);
}

// Turns a left drag over the picture into camera movement and returns true if it used the move.
// OldMausPos is the anchor: each move is measured from it and the cursor is then put back, so the
// drag isn't limited by the screen's edge.
bool TFormLumaVISOOutput::MouseLook(QPoint Cursor, Qt::MouseButtons Held) {
  const bool blank = cursor().shape() == Qt::BlankCursor;
  if (FRenderer && LeftMouseButtonDown && (Held & Qt::LeftButton) && !SizingWindow && UserCameraControl().Active() &&
      (blank || cursor().shape() == Qt::ArrowCursor) && rect().contains(mapFromGlobal(Cursor))) {
    UserCameraControl().ActiveCameraToFreeMode();
    // The first move only hides the cursor, takes the grab and sets the anchor to the present
    // place. Its difference is therefore 0, and the camera doesn't jump by the distance since the
    // press.
    if (!blank) {
      setCursor(Qt::BlankCursor);
      grabMouse();
      OldMausPos = Cursor;
    }
    CameraControlMouseLook(*FRenderer, Cursor.x() - OldMausPos.x(), Cursor.y() - OldMausPos.y());
    // With the anchor at (500, 300) a move to (507, 298) gives 7 and -2, then the cursor returns
    // to (500, 300). That return causes a move of its own with difference 0, and the test keeps it
    // from setting the position again.
    if (Cursor != OldMausPos) QCursor::setPos(OldMausPos);
    return true;
  }
  // Brings the cursor back when mouse-look is over but the shape was left blank. A cursor hidden
  // for lack of movement is CheckCursorVisibility's business and stays hidden.
  if (blank && !(Held & Qt::LeftButton) && !CursorHidden) unsetCursor();
  return false;
}

void TFormLumaVISOOutput::MI_SwapFullscreenClick() {
  if (FRenderer && FRenderer->D3D_DeviceIfReady())
    OutputWindowHost()->SetFullScreen(!OutputWindowHost()->FullScreenSetting());
}

void TFormLumaVISOOutput::MI_InformationsClick() {
  if (FRenderer) FRenderer->InfoMode = !FRenderer->InfoMode;
  QMTSpeedButton_ToggleInfos->setChecked(FRenderer && FRenderer->InfoMode);
}

void TFormLumaVISOOutput::UpdateGlobalWarpButton() {
  auto* warps = FRenderer ? dynamic_cast<IQMT_RendererWarpManager*>(FRenderer->FWarpManager) : nullptr;
  // The screen warp applies to a single output, so both warp buttons are disabled while multihead
  // is really in use. warps being set implies that FRenderer is too.
  QMTSpeedButton_GlobalWarp_Enable->setEnabled(warps && !FRenderer->ActuallyUsingMultiheadMode());
  QMTSpeedButton_GlobalWarp_Select->setEnabled(QMTSpeedButton_GlobalWarp_Enable->isEnabled());
  QMTSpeedButton_GlobalWarp_Enable->setChecked(warps && warps->GlobalWarpEnabled());
  if (warps) {
    const QString hint = QStringLiteral("Screen-warp: [") + warps->GlobalWarpName() + QStringLiteral(" ]");
    // Written only on a change, as the idle step comes by here several times a second.
    if (QMTSpeedButton_GlobalWarp_Enable->toolTip() != hint) QMTSpeedButton_GlobalWarp_Enable->setToolTip(hint);
  }
}

void TFormLumaVISOOutput::UpdateHeadsToShowButton() {
  TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView* presets =
      FRenderer ? FRenderer->AdapterConfigurator() : nullptr;
  QToolButton* b = QMTSpeedButton_HeadNrOfMultiheadToSim;
  // Without presets the count is 0, so the loop never touches the null pointer.
  const int32_t count = presets ? presets->CurrentHeadsToShowCount() : 0;
  QString heads;
  for (int32_t i = 0; i < count; ++i)
    heads += (i ? QStringLiteral(",") : QString()) + QString::number(presets->GetCurrentHeadToShow(i));
  // An empty selection means no restriction. Heads 0 and 2 give the caption "0,2", none gives
  // "All".
  if (count <= 0) heads = QStringLiteral("All");
  b->setChecked(count > 0);
  if (!presets || b->text() == heads) return;
  b->setText(heads);
  b->setToolTip(QStringLiteral("Select the preset\u00B4s head(s) to show.\r\nCurrently: ") + heads);
  CaptionButtons->adjustSize();
}

void TFormLumaVISOOutput::UpdateMultiheadButtons() {
  const bool on = FRenderer && FRenderer->GetUseMultiheadMode();
  QMTSpeedButton_EnableMultiheadMode->setChecked(on);
  QMTSpeedButton_SimulateMultiheadInWindowedMode->setChecked(FRenderer && FRenderer->GetWindowedMultihead());
  QMTSpeedButton_ScreenSettingsDialog->setChecked(false);
  QString name, description;
  OutputWindowHost()->CurrentMultiheadPreset(name, description);
  const QString hint = QStringLiteral("Multihead mode: ") + (on ? QStringLiteral("ON") : QStringLiteral("OFF")) +
                       QStringLiteral("\r\n") + name + QStringLiteral("\r\n\r\n") + description;
  if (QMTSpeedButton_EnableMultiheadMode->toolTip() != hint) QMTSpeedButton_EnableMultiheadMode->setToolTip(hint);
}

void TFormLumaVISOOutput::UpdateRefreshRateButton() {
  if (!FRenderer) return;
  // The float's bits are the stamp: the caption is written again only when the rate changed.
  float hz = FRenderer->DXGI_AdapterOutputFullscreen_RefreshRateHz();
  // No exclusive mode chosen: the rate of the screen the window is on.
  if (hz <= 0 && screen()) hz = float(screen()->refreshRate());
  uint32_t bits = 0;
  std::memcpy(&bits, &hz, sizeof bits);
  // isValid() is needed because a rate of 0 has the bits 0, which is also what an unset property
  // reads as; without it the caption would never be written for that rate.
  if (QMTSpeedButton_RefreshRate->property("Tag").isValid() && QMTSpeedButton_RefreshRate->property("Tag").toUInt() == bits)
    return;
  QMTSpeedButton_RefreshRate->setProperty("Tag", bits);
  QMTSpeedButton_RefreshRate->setText(FloatToStrPadded(hz, 3, 3));
  CaptionButtons->adjustSize();
}

QMenu* TFormLumaVISOOutput::QMTSpeedButton_RefreshRateClick() {
  // popup() returns at once while the menu stays open, so the pointer handed back is the menu now
  // showing.
  PopupMenu_FullscreenRefreshrates->popup(QCursor::pos());
  return PopupMenu_FullscreenRefreshrates;
}

namespace {
bool RenderedPresetIsLANServer(TQMT_D3D_Renderer* Renderer) {
  TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView* presets =
      Renderer ? Renderer->AdapterConfigurator() : nullptr;
  TQMT_MultiAdapterPresentationConfiguration_PresetView* p = presets ? presets->CurrentPreset_Rendered() : nullptr;
  return p && p->FORVLANServerMode;
}
}  // namespace

// Switches only if the rendered preset isn't a LAN server and the output is on. The buttons are
// updated either way, so after a refused click the checked state is right again.
void TFormLumaVISOOutput::Toggle_MultiheadMode() {
  if (FRenderer && !RenderedPresetIsLANServer(FRenderer) && OutputWindowHost()->VisualOutputEnabled()) {
    FRenderer->SetUseMultiheadMode(!FRenderer->GetUseMultiheadMode());
    if (TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView* presets = FRenderer->AdapterConfigurator())
      presets->IncLastChangeTAG();
  }
  UpdateMultiheadButtons();
}

QMenu* TFormLumaVISOOutput::QMTSpeedButton_Select_MultiheadModeClick() {
  // The result is null when no menu was opened, here because the rendered preset is a LAN server.
  if (RenderedPresetIsLANServer(FRenderer)) return nullptr;
  PopupMenu_lumaVISO_MultiheadPresets->popup(QCursor::pos());
  return PopupMenu_lumaVISO_MultiheadPresets;
}

void TFormLumaVISOOutput::QMTSpeedButton_SimulateMultiheadInWindowedModeClick() {
  if (FRenderer) FRenderer->SetWindowedMultihead(!FRenderer->GetWindowedMultihead());
  UpdateMultiheadButtons();
}

void TFormLumaVISOOutput::QMTSpeedButton_ScreenSettingsDialogClick() {
  QMTSpeedButton_ScreenSettingsDialog->setChecked(false);
  OutputWindowHost()->OpenColourManagement();
}

void TFormLumaVISOOutput::QMTSpeedButton_HeadNrOfMultiheadToSimClick() {
  if (TQMT_MultiAdapterPresentationConfiguration_Preset_ManagerView* presets =
          FRenderer ? FRenderer->AdapterConfigurator() : nullptr)
    presets->ExecuteHeadsToShowDialog();
  // Read again after the dialog call, since the click has flipped the button whether or not a head
  // was chosen.
  UpdateHeadsToShowButton();
}

void TFormLumaVISOOutput::MI_EnablelumaVISOClick() {
  OutputWindowHost()->SetOutputEnabled(!OutputWindowHost()->VisualOutputEnabled());
}

void TFormLumaVISOOutput::QMTSpeedButton_ScreenOnlyClick() {
  OutputWindowHost()->ScreenOnly();
  QMTSpeedButton_ScreenOnly->setChecked(OutputWindowHost()->ScreenOnlyChecked());
}

void TFormLumaVISOOutput::ProcessDroppedFiles(const QStringList& FileNames, const QPoint& DropPoint) {
  // The drop point comes in this window's coordinates, while the host gets it in screen
  // coordinates.
  OutputWindowHost()->ProcessDroppedFiles(FileNames, mapToGlobal(DropPoint));
}

void TFormLumaVISOOutput::MI_RefreshClick() { OutputWindowHost()->ReloadObjects(); }
void TFormLumaVISOOutput::CameraToInitialPosition() { OutputWindowHost()->CameraToInitialPosition(); }
void TFormLumaVISOOutput::CameraToShowPosition() { OutputWindowHost()->CameraToShowPosition(); }
void TFormLumaVISOOutput::MI_EnableAllCamerasClick() { OutputWindowHost()->EnableAllCameras(); }
void TFormLumaVISOOutput::MakeAScreenShot() { OutputWindowHost()->MakeAScreenShot(); }

QMenu* TFormLumaVISOOutput::QMTSpeedButton_Select_AntiAliasingModeClick() {
  PopupMenu_lumaVISO_AntiAliasingModes->popup(QCursor::pos());
  return PopupMenu_lumaVISO_AntiAliasingModes;
}

QMenu* TFormLumaVISOOutput::QMTSpeedButton_GlobalWarp_SelectClick() {
  PopupMenu_lumaVISO_AvailableWarps->popup(QCursor::pos());
  return PopupMenu_lumaVISO_AvailableWarps;
}

QMenu* TFormLumaVISOOutput::QMTSpeedButton_SelectFullscreenResolutionClick() {
  QMenu* menu = OutputWindowHost()->FullscreenResolutionsMenu();
  // The menu is the host's own and may be null; then nothing opens and null is returned.
  if (menu) menu->popup(QCursor::pos());
  return menu;
}

// Switches between maximised and normal. The geometry is saved before the flag or the state
// changes, as afterwards the normal bounds could no longer be read.
void TFormLumaVISOOutput::MI_MaximizedClick() {
  if (isMaximized()) {
    showNormal();
    return;
  }
  // A maximised window has a border unless the borderless-maximised setting is on.
  FWindowed_BoundsRect = geometry();
  // The flag is touched only if it differs, because setting it hides a visible window.
  // showMaximized() below shows it again.
  if (windowFlags().testFlag(Qt::FramelessWindowHint) != FNoBordersIfMaximized)
    setWindowFlag(Qt::FramelessWindowHint, FNoBordersIfMaximized);
  showMaximized();
  NeedsCheckBoundsRect = true;
}

// Moves the chosen edges by Delta, then fits the other dimension to Ratio. Pulling the right edge
// of an 800 x 450 window by 100 at ratio 16/9 gives 900 x 506. A Ratio of 0 leaves the edges as
// dragged.
QRect TFormLumaVISOOutput::EdgeSizedRect(QRect Rect, QPoint Delta, bool Left, bool Right, bool Top, bool Bottom,
                                         double Ratio, QPoint Cursor, const QRect& Area) {
  if (Left) Rect.setLeft(Rect.left() + Delta.x());
  if (Right) Rect.setRight(Rect.right() + Delta.x());
  if (Top) Rect.setTop(Rect.top() + Delta.y());
  if (Bottom) Rect.setBottom(Rect.bottom() + Delta.y());
  // A corner drag also lands here, so on corners the width leads and the height movement of the
  // mouse is replaced.
  if (Ratio > 0 && (Left || Right)) {
    const int32_t h = int32_t(std::lround(Rect.width() / Ratio));
    // The edge nearer the cursor moves: below the centre the top stays fixed, otherwise the bottom
    // does.
    if (Cursor.y() > Rect.center().y())
      Rect.setHeight(h);
    else
      Rect.setTop(Rect.bottom() - h + 1);
  } else if (Ratio > 0 && (Top || Bottom)) {
    const int32_t w = int32_t(std::lround(Rect.height() * Ratio));
    if (Cursor.x() > Rect.center().x())
      Rect.setWidth(w);
    else
      Rect.setLeft(Rect.right() - w + 1);
  }
  // Clipping to the area can break the ratio again. FormMouseMove applies the result without
  // FSizingGuard, so resizeEvent restores the shape.
  return Rect.intersected(Area);
}

// Works in two phases. With the left button up it finds out which edges the cursor is on and shows
// the matching arrow; with it down those stored edges are dragged. The choice is therefore fixed
// for the whole drag, even if the cursor leaves the zone.
void TFormLumaVISOOutput::FormMouseMove(QPoint Cursor, Qt::MouseButtons Held) {
  // Drops a right press whose release never arrived here, which would otherwise block sizing.
  if (RightMouseButtonDown && !(Held & (Qt::LeftButton | Qt::RightButton))) RightMouseButtonDown = false;
  // Kept before mp is replaced, as the drag below uses the difference between two successive
  // moves.
  Oldmp = mp;
  mp = Cursor;
  IQMT_OutputWindowHost* host = OutputWindowHost();
  const bool fullOutput = host->VisualOutputEnabled() && (host->FullScreenSetting() || (FRenderer && FRenderer->FFullscreen_Actually));
  // A maximised, full-screen or moving window has no edges to drag. Clearing SizingWindow also
  // ends a drag already under way.
  if (RightMouseButtonDown || isMinimized() || isMaximized() || isFullScreen() || fullOutput || MovingWindow) {
    SizingWindow = false;
    return;
  }
  const QRect r = frameGeometry();
  if (!(Held & Qt::LeftButton)) {
    // For a frame from x 100 to 899 the zones are 100 to 109 and 890 to 899. In a window too small
    // for both, left and top win, so opposite edges are never dragged together.
    CanSize_Left = Cursor.x() >= r.left() && Cursor.x() < r.left() + kSizingZone;
    CanSize_Width = !CanSize_Left && Cursor.x() > r.right() - kSizingZone && Cursor.x() <= r.right();
    CanSize_Top = Cursor.y() >= r.top() && Cursor.y() < r.top() + kSizingZone;
    CanSize_Height = !CanSize_Top && Cursor.y() > r.bottom() - kSizingZone && Cursor.y() <= r.bottom();
    const bool any = CanSize_Left || CanSize_Width || CanSize_Top || CanSize_Height;
    // Already true while the cursor merely rests on an edge, so the press that follows begins a
    // sizing drag and not mouse-look.
    SizingWindow = any;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if ((CanSize_Left && CanSize_Top) || (CanSize_Width && CanSize_Height))
      shape = Qt::SizeFDiagCursor;
    else if ((CanSize_Width && CanSize_Top) || (CanSize_Left && CanSize_Height))
      shape = Qt::SizeBDiagCursor;
    else if (CanSize_Left || CanSize_Width)
      shape = Qt::SizeHorCursor;
    else if (CanSize_Top || CanSize_Height)
      shape = Qt::SizeVerCursor;
    if (!CursorHidden && cursor().shape() != shape) {
      setCursor(shape);
      if (FContainer) FContainer->setCursor(shape);
    }
    return;
  }
  if (!SizingWindow || mp == Oldmp) return;
  const QRect client = geometry();
  const QRect sized = EdgeSizedRect(client, mp - Oldmp, CanSize_Left, CanSize_Width, CanSize_Top, CanSize_Height,
                                    KeptAspectRatio(), Cursor, AllowedArea(client));
  // Sizes of 20 pixels or less are refused, so the zones of opposite edges can't come to overlap.
  if (sized.width() > 2 * kSizingZone && sized.height() > 2 * kSizingZone && sized != client) setGeometry(sized);
}

QMenu* TFormLumaVISOOutput::PopupContextMenu(QPoint At) {
  const QList<QAction*> actions = OutputWindowHost()->ScreenMenuActions();
  // Without actions no menu is made or opened, and the caller gets null.
  if (actions.isEmpty()) return nullptr;
  // The items are the main window's: built again at each opening so they follow its menu.
  if (!VTHeaderPopupMenu_Screen_FromMainForm) VTHeaderPopupMenu_Screen_FromMainForm = new QMenu(this);
  // clear() deletes only actions the menu itself owns, so the main window's actions survive it.
  VTHeaderPopupMenu_Screen_FromMainForm->clear();
  VTHeaderPopupMenu_Screen_FromMainForm->addActions(actions);
  VTHeaderPopupMenu_Screen_FromMainForm->popup(At);
  return VTHeaderPopupMenu_Screen_FromMainForm;
}

void TFormLumaVISOOutput::MoveWindowButtonMouse(QEvent::Type Type, Qt::MouseButton Button, QPoint Cursor) {
  // Moving by the button: the window follows the cursor, then stays on the screen.
  if (Type == QEvent::MouseButtonPress && Button == Qt::LeftButton) {
    // MovingWindow makes FormMouseMove keep out of sizing until the button is released.
    MovingWindow = LeftMouseButtonDown = true;
    OldMausPos = Cursor;
  } else if (Type == QEvent::MouseMove && MovingWindow) {
    // The anchor follows after each step, so the sum adds just the last movement: a window at x
    // 200 with the cursor going from 50 to 58 lands at 208.
    move(pos() + Cursor - OldMausPos);
    OldMausPos = Cursor;
  } else if (Type == QEvent::MouseButtonRelease && Button == Qt::LeftButton && MovingWindow) {
    MovingWindow = LeftMouseButtonDown = false;
    const QRect area = AllowedArea(frameGeometry());
    QRect f = frameGeometry();
    if (!area.contains(f)) {
      // Left and top are corrected last, so a window larger than the screen keeps its top-left
      // corner, and with it the title bar, in reach.
      if (f.right() > area.right()) f.moveRight(area.right());
      if (f.bottom() > area.bottom()) f.moveBottom(area.bottom());
      if (f.left() < area.left()) f.moveLeft(area.left());
      if (f.top() < area.top()) f.moveTop(area.top());
      // move() places the frame, not the client area, which is why f comes from frameGeometry().
      move(f.topLeft());
    }
  }
}

bool TFormLumaVISOOutput::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type t = Event->type();
  const bool mouse = t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
                     t == QEvent::MouseButtonDblClick || t == QEvent::MouseMove;
  if (Watched == QMTSpeedButton_MoveWindow && mouse) {
    auto* m = static_cast<QMouseEvent*>(Event);
    MoveWindowButtonMouse(t, m->button(), m->globalPosition().toPoint());
    // The event is watched, not used up: the button still needs it for its pressed look.
    return false;
  }
  if (Watched == Panel_EnableScreen && t == QEvent::MouseButtonDblClick) {
    MI_EnablelumaVISOClick();
    return true;
  }
  if (Watched == FEmbeddedWindow.data() && t == QEvent::KeyPress) return WndProc(Event);
  if (Watched == FEmbeddedWindow.data() && (mouse || t == QEvent::Wheel)) {
    // The picture's mouse events are the window's own.
    if (mouse) {
      auto* m = static_cast<QMouseEvent*>(Event);
      // The original position is relative to the embedded window. WndProc tests and passes on
      // positions of this form, so it gets a copy with the local position converted from the
      // global one.
      QMouseEvent copy(t, mapFromGlobal(m->globalPosition()), m->globalPosition(), m->button(), m->buttons(),
                       m->modifiers());
      if (WndProc(&copy)) return true;
    }
    return false;
  }
  return TFormORV::eventFilter(Watched, Event);
}

void TFormLumaVISOOutput::StayOnTopWithoutActivation() {
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
    // Elsewhere the flag changes in place.
    if (QWindow* h = windowHandle())
      h->setFlag(Qt::WindowStaysOnTopHint, true);
    else
      setWindowFlag(Qt::WindowStaysOnTopHint, true);
    FStayOnTop = true;
    return;
  }
  // Remembered even for a hidden window. Nothing can be asked of the window manager yet, and
  // showEvent makes the request later.
  FStayOnTop = true;
  if (isVisible()) RequestNetWmAbove(windowHandle(), true);
}

void TFormLumaVISOOutput::EndStayOnTop() {
  // Cleared first on both paths, so a later showEvent doesn't ask for the state again.
  FStayOnTop = false;
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
    if (QWindow* h = windowHandle())
      h->setFlag(Qt::WindowStaysOnTopHint, false);
    else
      setWindowFlag(Qt::WindowStaysOnTopHint, false);
    return;
  }
  if (isVisible()) RequestNetWmAbove(windowHandle(), false);
}

void TFormLumaVISOOutput::showEvent(QShowEvent* Event) {
  TFormORV::showEvent(Event);
  // Qt writes the window's states from its flags while mapping it: ask again once it is mapped.
  if (FStayOnTop && QGuiApplication::platformName() == QStringLiteral("xcb"))
    QTimer::singleShot(0, this, [this] {
      // The window may have been hidden again before the timer fires. With this form as the
      // timer's context, the call is dropped if the form is destroyed first.
      if (isVisible()) RequestNetWmAbove(windowHandle(), true);
    });
}

void TFormLumaVISOOutput::changeEvent(QEvent* Event) {
  // The event also comes when the window loses activation, so only becoming active restarts the
  // 200 ms click lock.
  if (Event->type() == QEvent::ActivationChange && isActiveWindow()) WindowActivationTime = GetGlobalMSecClock();
  TFormORV::changeEvent(Event);
}

void TFormLumaVISOOutput::resizeEvent(QResizeEvent* Event) {
  TFormORV::resizeEvent(Event);
  // The container is in no layout, so it has to be fitted to the client area by hand at each
  // resize.
  if (FContainer) FContainer->setGeometry(rect());
  if (Panel_EnableScreen->isVisible()) Panel_EnableScreen->setGeometry(rect());
  // The bar hides at every resize until the next idle step; the cursor shows again.
  CaptionButtons->hide();
  CheckCursorVisibility(true);
  const double ratio = KeptAspectRatio();
  if (ratio > 0 && !FSizingGuard && !isMaximized()) {
    // The output keeps its shape: the height follows the width (the width when only the
    // height changed).
    const bool horizontal = Event->oldSize().width() != Event->size().width() || Event->oldSize().height() == Event->size().height();
    // Only the size counts here, so the area is made large enough not to limit it. At ratio 16/9 a
    // resize to 1280 x 800 with a new width becomes 1280 x 720; one from 1280 x 720 to 1280 x 900
    // changed the height alone and becomes 1600 x 900.
    const QRect area = QRect(QPoint(0, 0), QSize(1 << 15, 1 << 15));
    const QRect kept = AspectKeptRect(QRect(QPoint(0, 0), Event->size()), horizontal, QPoint(Event->size().width(), Event->size().height()),
                                      ratio, 0, 0, area);
    // A size that already fits asks for no further resize, which ends the chain. The guard covers
    // the event caused by the correction itself.
    if (kept.size() != Event->size()) {
      FSizingGuard = true;
      resize(kept.size());
      FSizingGuard = false;
    }
  }
}
