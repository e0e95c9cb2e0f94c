// TFormMehrspurEditor: the time displays, zoom and scroll, the marked area, fast forward and
// backward, and the grid and fine modes of mouse editing. Main thread only.

#include "main_window/ActionManager_Main.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MehrspurEditor_EditingRules.h"
#include "main_window/MehrspurEditor_Projekte.h"

#include "audio_tracks/Form_WaveEditor.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Threads.h"
#include "core/Globale_Definitionen_Window.h"
#include "playback/GlobalMedia_Manager.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/QMT_Components.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPalette>
#include <QLineEdit>
#include <QMenu>

#include <cmath>
#include <limits>
#include <optional>

namespace {
// Positions count 10,000 units per millisecond, so one second is 10,000,000 units; every
// millisecond constant below is multiplied by this before it meets a position.
constexpr int64_t kMs = 10'000;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Both ends count as inside: with Start 100 and Range 50, position 150 still passes.
bool Inside(int64_t P, int64_t Start, int64_t Range) { return P >= Start && P <= Start + Range; }

// The time fields: a double click changes the time format; in the locator field Space plays
// and pauses, a press while playing pauses, and the right button with the left held toggles.
class TTimeFieldEvents final : public QObject {
 public:
  // The window is also the QObject parent, so it deletes the filter together with itself and
  // FOwner cannot outlive its target.
  TTimeFieldEvents(TFormMehrspurEditor* Owner, QObject* Locator) : QObject(Owner), FOwner(Owner), FLocator(Locator) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      // Returning true consumes the double click, so the line edit does not select text with it.
      case QEvent::MouseButtonDblClick: FOwner->ChangeZeitAnzeigeFormat(); return true;
      case QEvent::ShortcutOverride: {
        // Enter confirms the typed time and Space toggles playback here, not the window's actions.
        const int key = static_cast<QKeyEvent*>(Event)->key();
        // An accepted override makes Qt deliver the key as an ordinary KeyPress to the field
        // instead of firing a matching shortcut. Space is claimed for the locator field alone; in
        // the area fields it stays with the normal handling.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || (key == Qt::Key_Space && Watched == FLocator))
          Event->accept();
        break;
      }
      case QEvent::KeyPress:
        // Consuming the key keeps the space character out of the typed time.
        if (Watched == FLocator && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Space) {
          FOwner->StartPause(0);
          return true;
        }
        break;
      case QEvent::MouseButtonPress: {
        if (Watched != FLocator) break;
        const auto* m = static_cast<QMouseEvent*>(Event);
        // The press is not consumed here: after the pause it still reaches the edit, which needs
        // it for the caret and for dragging a digit.
        if (m->button() == Qt::LeftButton && FOwner->TransportPlaying()) FOwner->Global_PausePlaying();
        if (m->button() == Qt::RightButton && (m->buttons() & Qt::LeftButton)) {
          FOwner->StartPause(0);
          return true;
        }
        break;
      }
      case QEvent::ContextMenu:
        // The right press that toggled the playback opens no menu (its grab took the next press).
        if (Watched == FLocator && (QGuiApplication::mouseButtons() & Qt::LeftButton)) return true;
        break;
      default: break;
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  TFormMehrspurEditor* FOwner;
  QObject* FLocator;
};
}  // namespace

// Both members receive the same single reading, so they agree afterwards. Without a media manager
// both keep their old values.
void TFormMehrspurEditor::UpdateInternalPlaybackPositionsFromGlobalMediaManager() {
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) ActualPlayPosition = oldPlayposition = gmm->GetPlayPosition();
}

void TFormMehrspurEditor::ChangeZeitAnzeigeFormat() {
  TimeFormat = (TimeFormat + 1) % 3;
  // ModePanels_IdleStep leaves the text of a focused edit alone, so the focus has to go for that
  // edit to be rewritten in the new format.
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  Aktualisiere_ZeitAnzeigen(true);
}

// Rewrites the area and locator displays from the active timeline. FullUpdate is for a changed
// format: it also renews the hints and marks the mode panels' edits as stale. A hidden window
// skips all of it.
void TFormMehrspurEditor::Aktualisiere_ZeitAnzeigen(bool FullUpdate) {
  if (!isVisible()) return;
  if (FullUpdate) {
    static const char* const names[3] = {"samples", "Hours:Minutes:Seconds.Thousands", "miliseconds"};
    const QString f = QString::fromLatin1(names[std::clamp(TimeFormat, 0, 2)]);
    const QString lines = f + QStringLiteral(" (Doubleclick to change format)\r\n(Place mouse over any digit and move it up/down to change the value)");
    MouseUpDownEdit_ZeitAnzeige->setToolTip(QStringLiteral("Locatorposition in ") + lines);
    Edit_Anzeige_AreaStart_BaseHint =
        QStringLiteral("Start of marked area in ") + lines + QStringLiteral("\r\n(Hold down SHIFT to move the entire area)");
    Edit_Anzeige_AreaEnd_BaseHint =
        QStringLiteral("End of marked area in ") + lines + QStringLiteral("\r\n(Hold down SHIFT to move the entire area)");
    MouseUpDownEdit_Grid_Offset->setToolTip(QStringLiteral("GRID offset (base-position) in ") + lines);
    MouseUpDownEdit_Grid_Length->setToolTip(QStringLiteral("GRID distance in ") + lines);
    // A tag holds the value its edit last showed, and ModePanels_IdleStep skips an edit whose tag
    // equals the current value. The value itself has not changed with the format, so the tags are
    // reset to get the text written again.
    MouseUpDownEdit_Grid_Offset_Tag = MouseUpDownEdit_Grid_Length_Tag = MouseUpDownEdit_XFine_Tag = -1;
    // No finite multiplier equals infinity, so the next pass with the Y-fine panel shown reads the
    // current command's factor again and rewrites label and edit.
    MouseUpDownEdit_YFine_Tag = std::numeric_limits<double>::infinity();
  }
  if (TMehrSpurControl* t = ActiveTimeline()) {
    AreaAnzeige(t->AreaStart(), t->AreaStop());
    LocatorAnzeige(t->Locator());
  }
}

// Moves one edge of the marked area to the typed time, or with Shift both edges, keeping the
// length.
void TFormMehrspurEditor::AreaEditChanged(bool Start, const QString& Text, bool Shift) {
  TMehrSpurControl* t = ActiveTimeline();
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (t == nullptr || gmm == nullptr) return;
  const int64_t p = gmm->TimeStrToPosition(Text.trimmed(), false);
  // Measured before either setter runs, because the first one already changes an edge.
  const int64_t length = t->AreaStop() - t->AreaStart();
  if (Start) {
    if (Shift) t->SetAreaStop(p + length);
    t->SetAreaStart(p);
  } else {
    // The start stops at 0, so a shifted area can get shorter: an area from 100 to 300 whose end
    // is set to 150 becomes 0 to 150, not -50 to 150.
    if (Shift) t->SetAreaStart(std::max<int64_t>(0, p - length));
    t->SetAreaStop(p);
  }
}

// Changes the visible range while an anchor position guides where the new view starts. A range
// that is unchanged, zero or negative is ignored, as is a nested call made while a zoom is still
// running.
void TFormMehrspurEditor::Zoom_To(int64_t NewRange, bool AtMouse) {
  TMehrSpurControl* t = ActiveTimeline();
  if (FZoomToRekursion || t == nullptr) return;
  const int64_t range = t->Bereich();
  if (NewRange == range || NewRange <= 0 || range <= 0) return;
  FZoomToRekursion = true;
  // The guard lives until the function returns, so it also blocks re-entry from SetPositionBereich
  // at the end, and it clears the flag on every way out.
  struct TGuard {
    bool& Flag;
    ~TGuard() { Flag = false; }
  } guard{FZoomToRekursion};
  const int64_t start = t->Position();
  // The first candidate that fits wins: the track under the mouse (when asked for), the locator,
  // the selected command's start or end, then the area's start or end. Apart from the mouse, each
  // must lie in the visible range. If none does, the anchor stays empty and ZoomViewStart has to
  // manage without one.
  std::optional<int64_t> anchor;
  {
    // The inner block ends the store access before the view is changed. If access is refused, just
    // the selected command drops out as a candidate; the zoom still happens.
    TStoreAccess access(t->Store(), false);
    TCustomSpurControl* under = AtMouse ? t->FindTrackAtMouse() : nullptr;
    if (under != nullptr) {
      anchor = under->PixelToPosition(under->mapFromGlobal(QCursor::pos()).x(), false);
    } else if (Inside(t->Locator(), start, range)) {
      anchor = t->Locator();
    } else if (TCustomCommand* c = access ? t->Store()->SelectedCommand() : nullptr;
               c != nullptr && (Inside(c->StartZeit(), start, range) || Inside(c->StartZeit() + c->Dauer(), start, range))) {
      // The start is preferred; the end serves when the command begins outside the view.
      anchor = Inside(c->StartZeit(), start, range) ? c->StartZeit() : c->StartZeit() + c->Dauer();
    } else if (t->AreaStart() != t->AreaStop()) {
      if (Inside(t->AreaStart(), start, range))
        anchor = t->AreaStart();
      else if (Inside(t->AreaStop(), start, range))
        anchor = t->AreaStop();
    }
  }
  t->SetPositionBereich(ZoomViewStart(start, range, NewRange, anchor), NewRange);
}

void TFormMehrspurEditor::Zoom_ToMS(int64_t MS, bool AtMouse) { Zoom_To(MS * kMs, AtMouse); }

void TFormMehrspurEditor::Zoom_In() {
  // The mouse position counts as an anchor when a shortcut triggered the zoom. From a menu or
  // button the pointer is on that control, not on the place of interest.
  if (TMehrSpurControl* t = ActiveTimeline()) Zoom_To(ScaledZoomRange(t->Bereich(), 0.8), ExecutingbyShortCut());
}

void TFormMehrspurEditor::Zoom_Out() {
  if (TMehrSpurControl* t = ActiveTimeline()) Zoom_To(ScaledZoomRange(t->Bereich(), 1.2), ExecutingbyShortCut());
}

// Fits the marked area into the view with a margin on each side. Equal edges mean that there is no
// area, and nothing happens.
void TFormMehrspurEditor::Zoom_Bereich() {
  TMehrSpurControl* t = ActiveTimeline();
  if (t == nullptr || t->AreaStart() == t->AreaStop()) return;
  const double s = t->FScrollFaktor;
  // The margin is a fraction s of the new range, not of the area. With s = 0.1 an area of 80 s
  // gives 80 / 0.8 = 100 s, starting 10 s before the area. The formula needs s below 0.5.
  const int64_t range = std::llround(double(t->AreaStop() - t->AreaStart()) / (1.0 - 2.0 * s));
  t->SetPositionBereich(t->AreaStart() - std::llround(double(range) * s), range);
  t->Invalidate_Tracks();
}

// Brings the selected commands into view and scrolls to a command's track. An operator's action
// sets the view whenever something is selected; a call from code does so just when it must.
void TFormMehrspurEditor::Zoom_Selected(bool ByAction) {
  TMehrSpurControl* t = ActiveTimeline();
  if (t == nullptr || !isVisible() || t->Store() == nullptr) return;
  TCommandListmanager* store = t->Store();
  // Held to the end of the function, because the command pointers taken from the store are used
  // until the last scroll. If access is refused, the view stays as it is.
  TStoreAccess access(store, false);
  if (!access) return;
  const int64_t viewStart = t->Position(), viewEnd = t->Position() + t->Bereich();
  const auto shown = [&](int64_t P) { return P >= viewStart && P <= viewEnd; };
  TCustomCommand* current = store->ActualCommand();
  // From code, a current command already (partly) in view keeps the view.
  const bool keepView = !ByAction && current != nullptr &&
                        (shown(current->StartZeit()) || shown(current->StartZeit() + current->Dauer()) ||
                         (current->StartZeit() <= viewStart && current->StartZeit() + current->Dauer() >= viewEnd));
  const bool selected = store->SelectedCommandsCount() > 0;
  if (!keepView && selected) {
    const double s = t->FScrollFaktor;
    const int64_t first = store->SelectedCommands_MinStartZeit(viewStart);
    const int64_t last = store->SelectedCommands_MaxPosition(viewEnd);
    const int64_t d = last - first;
    // A call from code leaves three times the margin. With a scroll factor of 0.1 and a 10 s
    // selection, the action shows 10 / 0.8 = 12.5 s, code 10 / 0.4 = 25 s with 7.5 s on each side.
    // The divisor stays positive while factor times e is below 0.5.
    const double e = ByAction ? 1.0 : 3.0;
    // A selection longer than 100 ms is treated as at least 1 s long. A shorter one, such as a
    // single point, gives no useful scale, so the current range is kept, raised to 1 s if it is
    // smaller.
    const int64_t range = d > 100 * kMs ? std::llround(double(std::max<int64_t>(d, 1000 * kMs)) / (1.0 - s * e * 2.0))
                                        : std::max<int64_t>(t->Bereich(), 1000 * kMs);
    const int64_t start = first > 9223372036854774 ? viewStart : first - std::llround(double(range) * s * e);
    const bool visible = first >= viewStart && last <= viewEnd;
    // From code, a selection that is already completely visible does not move the view.
    if (ByAction || !visible) t->SetPositionBereich(start, range);
  }
  // The current command's track when nothing is selected, else the selected command's.
  TCustomCommand* track = !selected && current ? current : store->SelectedCommand();
  // This runs even when the time range was kept, since the track may still be scrolled out of
  // sight vertically.
  if (track) t->ScrollInViewTrackOfClassAndAddress(track->ClassType()->SpurControlClass(), track->Address());
  if (ByAction) t->Invalidate_Tracks();
}

void TFormMehrspurEditor::Zoom_all() {
  if (TMehrSpurControl* t = ActiveTimeline()) {
    t->SetPositionBereich(0, kMax);
    t->Invalidate_Tracks();
  }
}

void TFormMehrspurEditor::Scroll_Locator() {
  // Puts the locator in the middle: at 60 s with a visible range of 20 s the view starts at 50 s.
  if (TMehrSpurControl* t = ActiveTimeline()) t->SetPosition(t->Locator() - t->Bereich() / 2);
}

// Winds one step forward, or backward while FFastBackward is set, which GlobalPosition_Prev does
// around its call.
void TFormMehrspurEditor::GlobalPosition_Next() {
  // Both directions share the body; the sender decides.
  const auto step = [this](bool Forward) {
    const int64_t now = GetGlobalMSecClock();
    // The time is stamped when a step ends, so at least 50 ms lie between the end of one step and
    // the start of the next, however long a step takes. After a step ending at 1000, a request at
    // 1030 is dropped and one at 1050 runs.
    if (GlobalPositionPrevNext_Rekursion || now - NextGlobalPositionPrevNext < 50) return;
    // A negative key state means that the button is down. Leaving before the guard exists keeps
    // the time stamp of the last real step.
    if (ActualCameraIsFree() && GetAsyncKeyStateIfActive(VK_LBUTTON) < 0) return;
    GlobalPositionPrevNext_Rekursion = true;
    // Declared ahead of the remaining returns, so each of them, the wave editor's included, stamps
    // the time and releases the flag.
    struct TGuard {
      TFormMehrspurEditor* W;
      ~TGuard() {
        W->NextGlobalPositionPrevNext = GetGlobalMSecClock();
        W->GlobalPositionPrevNext_Rekursion = false;
      }
    } guard{this};
    const Qt::KeyboardModifiers mods = ExecutingbyShortCut() ? FShortcutModifiers : QGuiApplication::queryKeyboardModifiers();
    const int64_t stepMS = FastStepMS(mods & Qt::ControlModifier, mods & Qt::ShiftModifier);
    // The wave editor in front winds its own file instead of the show.
    if (TFormWaveEditor* w = FormWaveEditor(); w && w->isVisible() && w->isActiveWindow()) {
      w->Spulen(int32_t(Forward ? stepMS : -stepMS));
      return;
    }
    TMehrSpurControl* t = ActiveTimeline();
    TGlobalMediaManager* gmm = GlobalMediaManager.load();
    if (t == nullptr || gmm == nullptr) return;
    const int64_t target = FastSteppedPosition(gmm->GetPlayPosition(), stepMS, Forward);
    gmm->SetPlayPosition(target);
    // The position is read back from the manager, so the display shows what it took over rather
    // than the requested target.
    LocatorAnzeige(gmm->GetPlayPosition());
    if (!isVisible() || ScrollMode() == 0) return;
    const int64_t m = std::llround(double(t->Bereich()) * t->FScrollFaktor);
    // The view stays while the target is clear of the margins at both edges, else the target is
    // centred. With a view from 0 to 100 s and a factor of 0.1, a target of 50 s changes nothing,
    // while 95 s moves the view start to 45 s.
    if (!(target > t->Position() + m && target < t->Position() + t->Bereich() - m)) t->SetPosition(target - t->Bereich() / 2);
  };
  step(!FFastBackward);
}

void TFormMehrspurEditor::GlobalPosition_Prev() {
  // The direction travels through this member because both actions share one body. The call is
  // synchronous, so the flag is down again before another action can read it.
  FFastBackward = true;
  GlobalPosition_Next();
  FFastBackward = false;
}

// Carries out the area action with the given name and records it for the repeat action. A busy
// system, an unknown name or an empty selection changes nothing and records nothing.
void TFormMehrspurEditor::Area_Function(const QString& Name) {
  TMehrSpurControl* t = ActiveTimeline();
  if (t == nullptr || IsSystemBusy()) return;
  const int64_t locator = t->Locator();
  if (Name == QLatin1String("Action_Area_Remove")) {
    // Equal edges are how an empty area is represented; the zoom and scroll functions test for
    // exactly that.
    t->SetAreaStop(t->AreaStart());
    // Removing is not recorded as itself: the repeat action gets the creation with the mouse
    // instead.
    SetLastFunction(QStringLiteral("Action_Tracks_Area_DoLastArea"), QStringLiteral("Action_Area_CreateWithTheMouse"));
    return;
  }
  if (Name == QLatin1String("Action_Area_EntireProject")) {
    t->SetAreaStart(0);
    t->SetAreaStop(kMax);
  } else if (Name == QLatin1String("Action_Area_OverSelectedCommands")) {
    TCommandListmanager* store = t->Store();
    TStoreAccess access(store, false);
    if (!access || store->SelectedCommandsCount() == 0) return;
    // The start goes to 0 first so that the new end cannot fall before the old start. From an area
    // of 50 to 60 to a selection of 10 to 20, the steps are 0 to 60, 0 to 20 and 10 to 20.
    t->SetAreaStart(0);
    t->SetAreaStop(store->SelectedCommands_MaxPosition(t->AreaStop()));
    t->SetAreaStart(store->SelectedCommands_MinStartZeit(t->AreaStart()));
  } else if (Name == QLatin1String("Action_Area_StartTo0")) {
    t->SetAreaStart(0);
  } else if (Name == QLatin1String("Action_Area_EndToEndOfProject")) {
    t->SetAreaStop(kMax);
  } else if (Name == QLatin1String("Action_Area_StartToLocator")) {
    // Without an area there is no end to keep, so it is opened to the maximum first and the result
    // runs from the locator onwards.
    if (t->AreaStart() == t->AreaStop()) t->SetAreaStop(kMax);
    t->SetAreaStart(locator);
  } else if (Name == QLatin1String("Action_Area_EndToLocator")) {
    // The mirror case: without an area the result runs from 0 to the locator.
    if (t->AreaStart() == t->AreaStop()) t->SetAreaStart(0);
    t->SetAreaStop(locator);
  } else {
    return;
  }
  SetLastFunction(QStringLiteral("Action_Tracks_Area_DoLastArea"), Name);
}

// Selects a grid state from 0 to 2 (off, shown, snapping); a negative State moves on to the next
// one, with snapping followed by off. Larger values are clamped to 2.
void TFormMehrspurEditor::Grid_Set(int32_t State) {
  if (MenuLoopActive()) return;
  const char* names[3] = {"Action_Modes_Grid_Off", "Action_Modes_Grid_ShowOnly", "Action_Modes_Grid_ON"};
  // If none of the actions is checked, the grid counts as off.
  int32_t now = 0;
  for (int32_t i = 0; i < 3; ++i)
    if (QAction* a = Action(QString::fromLatin1(names[i])); a && a->isChecked()) now = i;
  const int32_t next = State < 0 ? (now + 1) % 3 : std::clamp(State, 0, 2);
  // All three are written, which leaves exactly the chosen one checked.
  for (int32_t i = 0; i < 3; ++i)
    if (QAction* a = Action(QString::fromLatin1(names[i]))) a->setChecked(i == next);
  if (QAction* grid = Action(QStringLiteral("Action_Modes_Grid"))) grid->setProperty("Tag", -1);
  if (TMehrSpurControl* t = ActiveTimeline()) t->Invalidate_Tracks();
}

void TFormMehrspurEditor::XFine_Step(int32_t Direction) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (gmm == nullptr) return;
  // Direction 0 resets the length to 100 ms, which is 1,000,000 position units.
  gmm->SetXFine_Length(Direction == 0 ? 100.0 * kMs : XFineStepped(gmm->XFine_Length(), Direction > 0));
}

void TFormMehrspurEditor::YFine_Step(int32_t Direction) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (gmm == nullptr) return;
  const double v = gmm->YFine_Multiplikator();
  // Up multiplies by ten, down divides by ten, and 0 resets to 0.1. A multiplier of 0 stays 0 in
  // both directions; a reset or a typed value leads out of it.
  gmm->SetYFine_Multiplikator(Direction == 0 ? 0.1 : std::max(0.0, Direction > 0 ? v * 10.0 : v * 0.1));
}

void TFormMehrspurEditor::YFineEditChanged(const QString& Text) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  double v = 0;
  // Text that does not parse leaves the multiplier unchanged.
  if (gmm != nullptr && ParseYFineMultiplier(Text, v)) gmm->SetYFine_Multiplikator(v);
}

// Connects the navigation actions and the time fields to their handlers. The actions and all
// edits, those from CreateModePanels included, must exist before this runs, because they are used
// without a null check.
void TFormMehrspurEditor::InstallNavigationActions() {
  const QString zoomHolder = QStringLiteral("Action_Tracks_Zoom_DoLastZoom");
  const QString scrollHolder = QStringLiteral("Action_Tracks_Scroll_DoLastScroll");
  const auto zoom = [this, zoomHolder](const char* Name, std::function<void()> Work) {
    const QString name = QString::fromLatin1(Name);
    // The handler outlives this function, so it holds its own copies of the names and the work.
    // The name is recorded after the work, also when the work found nothing to do.
    SetActionHandler(name, [this, name, zoomHolder, Work = std::move(Work)] {
      Work();
      SetLastFunction(zoomHolder, name);
    });
  };
  const auto scroll = [this, scrollHolder](const char* Name, std::function<void()> Work) {
    const QString name = QString::fromLatin1(Name);
    SetActionHandler(name, [this, name, scrollHolder, Work = std::move(Work)] {
      Work();
      SetLastFunction(scrollHolder, name);
    });
  };
  zoom("Action_View_Zoom_In", [this] { Zoom_In(); });
  zoom("Action_View_Zoom_Out", [this] { Zoom_Out(); });
  zoom("Action_View_Zoom_Area", [this] { Zoom_Bereich(); });
  zoom("Action_View_Zoom_Selected", [this] { Zoom_Selected(true); });
  zoom("Action_View_Zoom_All", [this] { Zoom_all(); });
  const std::pair<const char*, int64_t> fixed[] = {{"Action_View_Zoom_01s", 100},     {"Action_View_Zoom_1s", 1000},
                                                   {"Action_View_Zoom_10s", 10000},   {"Action_View_Zoom_1min", 60000},
                                                   {"Action_View_Zoom_10min", 600000}};
  for (const auto& entry : fixed) {
    // Copied so that the handler does not refer to the local table, which is gone when the action
    // fires.
    const int64_t ms = entry.second;
    zoom(entry.first, [this, ms] { Zoom_ToMS(ms, false); });
  }
  zoom("Action_View_Zoom_1to3", [this] {
    TGlobalMediaManager* gmm = GlobalMediaManager.load();
    // Three samples wide: at 48,000 Hz this is 30,000,000 / 48,000 = 625 units, or 62.5
    // microseconds. The minimum of 1 matters because Zoom_To ignores a range of 0.
    if (gmm != nullptr && gmm->SampleRate() > 0) Zoom_To(std::max<int64_t>(1, 3 * 10'000'000 / gmm->SampleRate()), false);
  });
  scroll("Action_View_Scroll_ScrollTo0", [this] {
    if (TMehrSpurControl* t = ActiveTimeline()) t->SetPosition(0);
  });
  scroll("Action_View_Scroll_ScrollToEndOfProject", [this] {
    if (TMehrSpurControl* t = ActiveTimeline()) t->SetPosition(9223372036854775);
  });
  scroll("Action_View_Scroll_ScrollToAreaStart", [this] {
    if (TMehrSpurControl* t = ActiveTimeline(); t && t->AreaStart() != t->AreaStop()) t->SetPosition(t->AreaStart() - t->Bereich() / 2);
  });
  scroll("Action_View_Scroll_ScrolltoAreaEnd", [this] {
    if (TMehrSpurControl* t = ActiveTimeline(); t && t->AreaStart() != t->AreaStop()) t->SetPosition(t->AreaStop() - t->Bereich() / 2);
  });
  scroll("Action_View_Scroll_Locator", [this] { Scroll_Locator(); });
  for (const char* area : {"Action_Area_Remove", "Action_Area_EntireProject", "Action_Area_OverSelectedCommands",
                           "Action_Area_StartTo0", "Action_Area_EndToEndOfProject", "Action_Area_StartToLocator",
                           "Action_Area_EndToLocator"}) {
    const QString name = QString::fromLatin1(area);
    // These need no wrapper like zoom and scroll, since Area_Function records the last function
    // itself.
    SetActionHandler(name, [this, name] { Area_Function(name); });
  }
  // The typed command ID's separators, beside its digits.
  using K = QKeySequence;
  FActions->Add(QStringLiteral("Shortcuts additional"), QStringLiteral("Action_ID_Add_Point"), QStringLiteral("Action_ID_Add_Point"),
                {K(Qt::Key_Period), K(Qt::KeypadModifier | Qt::Key_Period), K(Qt::KeypadModifier | Qt::Key_Comma), K(Qt::Key_Comma)},
                [this] { SetTypedID(TypedID() + QLatin1Char('.')); });
  FActions->Add(QStringLiteral("Shortcuts additional"), QStringLiteral("Action_ID_Add_DoublePoint"),
                QStringLiteral("Action_ID_Add_DoublePoint"),
                {K(Qt::SHIFT | Qt::Key_Period), K(Qt::SHIFT | Qt::Key_Comma), K(Qt::Key_Colon), K(Qt::SHIFT | Qt::Key_Colon)},
                [this] { SetTypedID(TypedID() + QLatin1Char(':')); });
  SetActionHandler(QStringLiteral("Action_ShortCut_GlobalPosition_Next"), [this] { GlobalPosition_Next(); });
  SetActionHandler(QStringLiteral("Action_ShortCut_GlobalPosition_Prev"), [this] { GlobalPosition_Prev(); });
  const char* gridStates[3] = {"Action_Modes_Grid_Off", "Action_Modes_Grid_ShowOnly", "Action_Modes_Grid_ON"};
  for (int32_t i = 0; i < 3; ++i) {
    Action(QString::fromLatin1(gridStates[i]))->setCheckable(true);
    SetActionHandler(QString::fromLatin1(gridStates[i]), [this, i] { Grid_Set(i); });
  }
  // The grid comes back as it was left (off when never saved).
  int32_t grid = 0;
  // The last true entry wins. Off defaults to true, so with nothing saved the result is 0, while a
  // saved true for a later state overrides it.
  for (int32_t i = 0; i < 3; ++i)
    if (GlobalSettings_ReadBool(QStringLiteral("FormMehrspurEditor"), QString::fromLatin1(gridStates[i]) + QStringLiteral("_Checked"),
                                i == 0))
      grid = i;
  // Set directly instead of through Grid_Set, so that restoring depends neither on the menu state
  // nor on a timeline.
  for (int32_t i = 0; i < 3; ++i) Action(QString::fromLatin1(gridStates[i]))->setChecked(i == grid);
  SetActionHandler(QStringLiteral("Action_Modes_Grid"), [this] { Grid_Set(-1); });
  SetActionHandler(QStringLiteral("Action_Modes_XFine_Increment"), [this] { XFine_Step(1); });
  SetActionHandler(QStringLiteral("Action_Modes_XFine_Decrement"), [this] { XFine_Step(-1); });
  SetActionHandler(QStringLiteral("Action_Modes_XFine_Reset"), [this] { XFine_Step(0); });
  SetActionHandler(QStringLiteral("Action_Modes_YFine_Increment"), [this] { YFine_Step(1); });
  SetActionHandler(QStringLiteral("Action_Modes_YFine_Decrement"), [this] { YFine_Step(-1); });
  SetActionHandler(QStringLiteral("Action_Modes_YFine_Reset"), [this] { YFine_Step(0); });
  // The locator and area fields take typed times (Enter or leaving the field) and follow a
  // vertical drag over a digit at once.
  auto* events = new TTimeFieldEvents(this, MouseUpDownEdit_ZeitAnzeige);
  for (QLineEdit* field : {MouseUpDownEdit_ZeitAnzeige, Edit_Anzeige_AreaStart, Edit_Anzeige_AreaEnd}) {
    // The cast is unchecked: each of the three fields must really be a TMouseUpDownEdit.
    auto* e = static_cast<TMouseUpDownEdit*>(field);
    e->installEventFilter(events);
    e->AllowNegative = false;
    if (e != MouseUpDownEdit_ZeitAnzeige) {
      QPalette p = e->palette();
      p.setColor(QPalette::Text, QColor(0xFF, 0x00, 0xFF));
      e->setPalette(p);
    }
    e->OnExit = [this](QObject* Sender) {
      auto* edit = static_cast<TMouseUpDownEdit*>(Sender);
      if (!edit->ContentsChanged) return;
      // AreaEditCommitted ignores an edit that is not marked as modified, so a change noted in
      // ContentsChanged has to be passed on through this flag.
      edit->setModified(true);
      AreaEditCommitted(edit);
    };
    e->EvMouseUpDown = [this](QObject* Sender, bool) {
      auto* edit = static_cast<TMouseUpDownEdit*>(Sender);
      edit->setModified(true);
      AreaEditCommitted(edit);
      // The dragged value has already taken effect; clearing this keeps OnExit from committing it
      // a second time when the field is left.
      edit->ContentsChanged = false;
    };
  }
  // Their context menu copies and pastes times, and takes over the locator's.
  PopupMenu_CopyAndPaste_Anzeigen = new QMenu(this);
  PopupMenu_CopyAndPaste_Anzeigen->setObjectName(QStringLiteral("PopupMenu_CopyAndPaste_Anzeigen"));
  connect(PopupMenu_CopyAndPaste_Anzeigen->addAction(QStringLiteral("Copy")), &QAction::triggered, this, [this] {
    if (QLineEdit* e = FCopyAndPasteEdit) {
      // QLineEdit copies its selection, so the whole time is selected first and released
      // afterwards.
      e->selectAll();
      e->copy();
      e->deselect();
    }
  });
  connect(PopupMenu_CopyAndPaste_Anzeigen->addAction(QStringLiteral("Paste")), &QAction::triggered, this, [this] {
    if (QLineEdit* e = FCopyAndPasteEdit) {
      // A pasted time replaces the field's and takes effect at once.
      e->setText(QGuiApplication::clipboard()->text().trimmed());
      // setText clears the modified flag, so it must be set after the text, or the commit would
      // return at once.
      e->setModified(true);
      AreaEditCommitted(e);
    }
  });
  connect(PopupMenu_CopyAndPaste_Anzeigen->addAction(QStringLiteral("Copy locatorposition")), &QAction::triggered, this,
          [this] {
            QLineEdit* e = FCopyAndPasteEdit;
            if (!e || e == MouseUpDownEdit_ZeitAnzeige) return;
            e->setText(MouseUpDownEdit_ZeitAnzeige->text());
            e->setModified(true);
            AreaEditCommitted(e);
          });
  for (QLineEdit* e : {MouseUpDownEdit_ZeitAnzeige, Edit_Anzeige_AreaStart, Edit_Anzeige_AreaEnd,
                       static_cast<QLineEdit*>(MouseUpDownEdit_Grid_Offset), static_cast<QLineEdit*>(MouseUpDownEdit_Grid_Length),
                       static_cast<QLineEdit*>(MouseUpDownEdit_XFine), static_cast<QLineEdit*>(MouseUpDownEdit_YFine)}) {
    // This policy replaces the line edit's built-in menu with the signal handled below.
    e->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(e, &QWidget::customContextMenuRequested, this, [this, e](const QPoint& At) {
      // popup returns immediately and the menu's actions run later, so the target edit and the
      // enabled states must be set beforehand.
      PopupMenu_CopyAndPaste_AnzeigenPopup(e);
      PopupMenu_CopyAndPaste_Anzeigen->popup(e->mapToGlobal(At));
    });
  }
}

void TFormMehrspurEditor::PopupMenu_CopyAndPaste_AnzeigenPopup(QLineEdit* Edit) {
  FCopyAndPasteEdit = Edit;
  const QList<QAction*> items = PopupMenu_CopyAndPaste_Anzeigen->actions();
  const QClipboard* clipboard = QGuiApplication::clipboard();
  // The items are addressed by the order in which they were added: 1 is Paste, 2 is the copy of
  // the locator position. Adding an item in front of them shifts these indexes.
  items[1]->setEnabled(Edit && clipboard && !clipboard->text().isEmpty());
  items[2]->setEnabled(Edit && Edit != MouseUpDownEdit_ZeitAnzeige);
}

// The common end of typing, dragging and pasting: passes the edit's text on to the mode panels,
// the transport or the marked area.
void TFormMehrspurEditor::AreaEditCommitted(QLineEdit* Edit) {
  if (!Edit->isModified() || !ActiveTimeline()) return;
  // Cleared before the work, so that a further commit of the same entry, for instance from a focus
  // change, finds nothing to do.
  Edit->setModified(false);
  // It answers true for its four edits even without a media manager, so they never reach the area
  // code below.
  if (ModeEditCommitted(Edit)) return;
  if (Edit == MouseUpDownEdit_ZeitAnzeige) {
    TGlobalMediaManager* gmm = GlobalMediaManager.load();
    if (!gmm) return;
    if (TransportPlaying()) Global_PausePlaying();
    // Playback is paused before the jump, and a time before zero becomes 0.
    JumpTo(std::max<int64_t>(0, gmm->TimeStrToPosition(Edit->text().trimmed(), false)));
    return;
  }
  // Any edit other than the area's start is taken as its end. Shift is read at the moment of the
  // commit, not when typing began.
  AreaEditChanged(Edit == Edit_Anzeige_AreaStart, Edit->text(), QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
}
