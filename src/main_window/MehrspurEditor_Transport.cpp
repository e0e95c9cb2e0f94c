// The main window's transport controls: the toggles, play and scroll modes, the continue switch,
// the speed steps, the playback volume and the system's master volume.

#include "main_window/MehrspurEditor_Transport.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_System.h"
#include "platform/HookSlot.h"
#include "main_window/ActionManager_Main.h"
#include "main_window/Form_MehrspurEditor.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_TimelineAdapter.h"
#include "playback/MainWindowLog.h"
#include "timeline/Control_Manager.h"
#include "timeline/MehrSpur_Component.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_SceneDevice.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <tuple>
#include <limits>

namespace {

// Windows virtual-key codes for GetAsyncKeyStateIfActive. GotoNextControlCommand compares
// FShortcutKeyDown with Qt's own key codes instead, so the two kinds must not be mixed.
constexpr int VK_PRIOR_KEY = 0x21;  // PageUp
constexpr int VK_NEXT_KEY = 0x22;   // PageDown

}  // namespace

// False as well when there is no media manager, its engine is of another type or no scene device
// is active.
bool ActualCameraIsFree() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  auto* engine = gmm ? dynamic_cast<TLumaVISOManager*>(gmm->LumaVISOManager()) : nullptr;
  TLumaVISO_SceneDevice* camera = engine ? engine->LumaVISO_ActiveSceneDevice() : nullptr;
  return camera && camera->GetFreeCameraMode();
}

namespace {

// The implementations are put in from outside through the Set...Hook functions below; the code
// here reaches them through SystemMasterVolume() and MainWindowOutput().
THookSlot<ISystemMasterVolume> g_SystemMasterVolume{"SystemMasterVolumeHook"};
THookSlot<IMainWindowOutput> g_MainWindowOutput{"MainWindowOutputHook"};

// Rounds to the nearest integer, halves to the even neighbour.
double RoundEven(double Value) {
  // nearbyint follows the current rounding mode, so that is set first and put back afterwards;
  // otherwise later floating-point work on this thread would inherit it. 2.5 gives 2 and 3.5 gives
  // 4.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(Value);
  std::fesetround(mode);
  return r;
}

// A label that reports double-clicks.
class TClickLabel : public QLabel {
 public:
  TClickLabel(const QString& Text, QWidget* Parent, std::function<void()> OnDoubleClick)
      : QLabel(Text, Parent), FOnDoubleClick(std::move(OnDoubleClick)) {}

 protected:
  void mouseDoubleClickEvent(QMouseEvent* Event) override {
    if (FOnDoubleClick) FOnDoubleClick();
    // Accepting the event keeps it from travelling on to the parent widget.
    Event->accept();
  }

 private:
  std::function<void()> FOnDoubleClick;
};

// Up to Digits decimals, trailing zeros removed down to one decimal.
QString RateText(double Rate, int Digits) {
  // Digits has to be at least 1: without a decimal point the loop would cut zeros off the whole
  // number, turning 10 into 1. With 5 digits, 1 becomes 1.00000 and then 1.0, and 0.25 stays 0.25.
  QString s = QString::number(Rate, 'f', Digits);
  while (s.endsWith(QLatin1Char('0')) && s.indexOf(QLatin1Char('.')) < s.size() - 2) s.chop(1);
  return s;
}

// Looked up again on each call instead of being kept. Null when the media manager is missing or
// its control manager is of another type, so callers have to check.
TControlManager* ControlManagerOfTransport() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  auto* control = gmm ? dynamic_cast<TGMMControlManager*>(gmm->ControlManager()) : nullptr;
  return control ? &control->Manager() : nullptr;
}

}  // namespace

void SetSystemMasterVolumeHook(ISystemMasterVolume* Hook) { g_SystemMasterVolume.Set(Hook); }
ISystemMasterVolume& SystemMasterVolume() { return g_SystemMasterVolume.Get(); }
void SetMainWindowOutputHook(IMainWindowOutput* Hook) { g_MainWindowOutput.Set(Hook); }
IMainWindowOutput& MainWindowOutput() { return g_MainWindowOutput.Get(); }

// Rounding to the step's grid keeps errors from adding up and pulls odd rates onto it: 1.004 plus
// a coarse step is 1.014, which becomes 1.01. Going slower passes through 0 into negative rates,
// down to -100.
double NextPlaybackRate(double Rate, bool Faster, bool Fine) {
  const double step = Fine ? 0.001 : 0.01;
  const double scale = Fine ? 1000.0 : 100.0;
  const float next = static_cast<float>(RoundEven((Rate + (Faster ? step : -step)) * scale) / scale);
  // Only the limit in the direction of the step is applied.
  return Faster ? std::min(next, 100.0f) : std::max(next, -100.0f);
}

// With Percent, Offset is the absolute target and Current is ignored: 50 gives half of
// ApplicationVolumeMax. Otherwise Offset is added to Current. The sum is formed in double because
// unsigned arithmetic would wrap below zero: 3 with offset -10 gives -7, clamped to 0.
uint32_t ApplicationVolumeTarget(uint32_t Current, int32_t Offset, bool Percent) {
  const double target = Percent ? RoundEven(Offset / 100.0 * ApplicationVolumeMax)
                                : static_cast<double>(Current) + static_cast<double>(Offset);
  return static_cast<uint32_t>(std::clamp(target, 0.0, static_cast<double>(ApplicationVolumeMax)));
}

// Registers the transport actions with their shortcuts and creates the three labels. FActions must
// exist by then, and SetPlayMode and SetScrollMode may only run afterwards, since they use the
// action pointers filled in here.
void TFormMehrspurEditor::CreateTransportControls(QHBoxLayout* Toolbar) {
  TActionManager_Main& am = *FActions;
  const QString playback = QStringLiteral("MainMenu_Playback");
  const QString additional = QStringLiteral("Shortcuts additional");
  using K = QKeySequence;
  Action_Playback_StopPause = am.Add(playback, QStringLiteral("Action_Playback_StopPause"),
                                     QStringLiteral("Toggle Stop / Pause"), {}, [this] { StopPause(); });
  Action_Playback_StopPause->setToolTip(QStringLiteral("Toggles playback (stopped - paused)"));
  // One checkable action per mode; Set runs with the mode's index.
  struct TModeRow {
    const char* Name;
    const char* Caption;
    const char* Hint;
  };
  // The row index becomes both the place in Actions and the mode passed to Set, so the order of
  // the rows defines the mode numbers. The handler copies Set and i, because it outlives this
  // function.
  const auto addModes = [&](const TModeRow (&Rows)[3], std::array<QAction*, 3>& Actions, void (TFormMehrspurEditor::*Set)(int32_t)) {
    for (int32_t i = 0; i < 3; ++i) {
      QAction* a = am.Add(playback, QString::fromLatin1(Rows[i].Name), QString::fromLatin1(Rows[i].Caption), {},
                          [this, Set, i] { (this->*Set)(i); });
      a->setToolTip(QString::fromLatin1(Rows[i].Hint));
      a->setCheckable(true);
      Actions[i] = a;
    }
  };
  const TModeRow playModes[3] = {
      {"Action_Playback_Playmode_Normal", "Normal", "Ignore area, simply run through it"},
      {"Action_Playback_Playmode_Looparea", "Loop area",
       "If locator reaches the end of the area, playback is restarted from the beginning of it"},
      {"Action_Playback_Playmode_Excludearea", "Exclude area",
       "If locator reaches the start of the area, playback is resumed at the end of it"},
  };
  addModes(playModes, FPlayModeActions, &TFormMehrspurEditor::SetPlayMode);
  // Has no handler of its own; SetPlayMode gives it the tooltip of the current mode. The scroll
  // mode action below works the same way.
  Action_Playback_Playmode = am.Add(playback, QStringLiteral("Action_Playback_Playmode"), QStringLiteral("Area mode"));
  Action_Playback_Playmode->setToolTip(QStringLiteral("Adjust how a marked area is used for playback"));
  const TModeRow scrollModes[3] = {
      {"Action_Playback_ScrollMode_Noscrolling", "No scrolling", "Do nothing if locator runs out of the window"},
      {"Action_Playback_ScrollMode_Pagescrolling", "Page scrolling", ""},
      {"Action_Playback_ScrollMode_Softscrolling", "Soft scrolling", "Always scroll the window below the locator"},
  };
  addModes(scrollModes, FScrollModeActions, &TFormMehrspurEditor::SetScrollMode);
  Action_Playback_Scrollmode = am.Add(playback, QStringLiteral("Action_Playback_Scrollmode"), QStringLiteral("Scroll mode"));
  Action_Playback_Scrollmode->setToolTip(QStringLiteral("Adjust the scrolling-method"));
  am.Add(playback, QStringLiteral("Action_Playback_Continue_ON"), QStringLiteral("Continue playback ON"),
         {K(Qt::Key_Backspace)}, [this] { Playback_Continue(1); })
      ->setToolTip(QStringLiteral("Continue on: Ignore next jump-point (\"Goto action\" or \"area\")"));
  am.Add(playback, QStringLiteral("Action_Playback_Continue_OFF"), QStringLiteral("Continue playback OFF"),
         {K(Qt::SHIFT | Qt::Key_Backspace)}, [this] { Playback_Continue(0); })
      ->setToolTip(QStringLiteral("Continue off: Normal playback behaviour..."));
  am.Add(playback, QStringLiteral("Action_Playback_Continue_Toggle"), QStringLiteral("Continue Toggle"), {},
         [this] { Playback_Continue(-1); })
      ->setToolTip(QStringLiteral("Toggles continue state..."));
  // Both shortcuts belong to one action, so the handler looks at Ctrl when it runs: with Ctrl the
  // step is 0.001, without it 0.01. The slower action does the same.
  am.Add(playback, QStringLiteral("Action_Speed_Faster"), QStringLiteral("Faster "),
         {K(Qt::Key_Up), K(Qt::CTRL | Qt::Key_Up)},
         [this] { Speed_Step(true, QGuiApplication::keyboardModifiers() & Qt::ControlModifier); });
  am.Add(playback, QStringLiteral("Action_Speed_Slower"), QStringLiteral("Slower"),
         {K(Qt::Key_Down), K(Qt::CTRL | Qt::Key_Down)},
         [this] { Speed_Step(false, QGuiApplication::keyboardModifiers() & Qt::ControlModifier); });
  am.Add(playback, QStringLiteral("Action_Speed_ResetToOne"), QStringLiteral("Reset to normal-speed"),
         {K(Qt::SHIFT | Qt::Key_Up), K(Qt::SHIFT | Qt::Key_Down)}, [this] { Speed_Set(1.0); });
  for (const auto& [name, key, offset] : {std::tuple{"Action_SpeedINC_AV_LoopePlayer", Qt::Key_Up, 0.1},
                                          std::tuple{"Action_SpeedDEC_AV_LoopePlayer", Qt::Key_Down, -0.1}}) {
    // A plain copy for the lambda, as structured bindings cannot be captured before C++20.
    const double step = offset;
    am.Add(playback, QString::fromLatin1(name), QString(), {K(Qt::ALT | key)}, [step] {
      // Goes straight to the video objects manager, not through Speed_Set, so the speed label is
      // not refreshed here.
      if (IGMM_VideoObjectsManager* v = GMMVideoObjectsManager()) v->ChangeSpeed_ForFirst_AV_LoopAndPlaylist_Player(step);
    });
  }
  am.Add(playback, QStringLiteral("Action_Playback_Speed_Toggle"), QString(), {K(Qt::CTRL | Qt::ALT | Qt::Key_Tab)},
         [this] {
           // Reverses the direction at the same speed: 1.5 becomes -1.5.
           if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) Speed_Set(-gmm->GetPlaybackRate());
         });
  am.Add(playback, QStringLiteral("Action_Playback_Speed_Default_Vorwards"), QString(),
         {K(Qt::ALT | Qt::Key_Tab), K(Qt::CTRL | Qt::ALT | Qt::Key_Space)}, [this] { Speed_Set(1.0); });
  // Its Ctrl+Space stays with Start, which comes first.
  am.Add(playback, QStringLiteral("Action_Playback_Speed_Default_Backwards"), QString(),
         {K(Qt::CTRL | Qt::Key_Tab), K(Qt::CTRL | Qt::Key_Space)}, [this] {
           if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) Speed_Set(gmm->Playbackrate_Backwards_Default());
         });
  am.Add(playback, QStringLiteral("Action_Playback_Speed_Default_Slowmotion_Vorwards"), QString(),
         {K(Qt::ALT | Qt::SHIFT | Qt::Key_Tab)}, [this] {
           if (TGlobalMediaManager* gmm = GlobalMediaManager.load())
             Speed_Set(gmm->Playbackrate_Vorwards_Slowmotion_Default());
         });
  // The volume actions are kept in members because the label tooltips read their current
  // shortcuts.
  Action_PlaybackVolumeUP = am.Add(playback, QStringLiteral("Action_PlaybackVolumeUP"), QStringLiteral("Playback-volume: UP"),
                                   {K(Qt::KeypadModifier | Qt::Key_Plus)}, [this] { Volume_Up(); });
  Action_PlaybackVolumeDOWN =
      am.Add(playback, QStringLiteral("Action_PlaybackVolumeDOWN"), QStringLiteral("Playback-volume: DOWN"),
             {K(Qt::KeypadModifier | Qt::Key_Minus)}, [this] { Volume_Down(); });
  Action_ApplicationVolumeUp = am.Add(additional, QStringLiteral("Action_ApplicationVolumeUp"), QString(),
                                      {K(Qt::AltModifier | Qt::KeypadModifier | Qt::Key_Plus)}, [this] { MasterVolume_Up(); });
  Action_ApplicationVolumeDown = am.Add(additional, QStringLiteral("Action_ApplicationVolumeDown"), QString(),
                                        {K(Qt::AltModifier | Qt::KeypadModifier | Qt::Key_Minus)}, [this] { MasterVolume_Down(); });
  am.Add(playback, QStringLiteral("Action_ApplicationVolumeMuteON"), QString(), {}, [this] { ApplicationVolumeMute(1); });
  am.Add(playback, QStringLiteral("Action_ApplicationVolumeMuteOFF"), QString(), {}, [this] { ApplicationVolumeMute(0); })
      ->setToolTip(QStringLiteral("UN-mute application volume"));
  // The check mark shows the mixer's mute state and is set in AudioMixer_SystemControlChange,
  // which does nothing until this action exists.
  Action_ApplicationVolumeMuteTOGGLE = am.Add(playback, QStringLiteral("Action_ApplicationVolumeMuteTOGGLE"),
                                              QStringLiteral("M"), {}, [this] { ApplicationVolumeMute(-1); });
  Action_ApplicationVolumeMuteTOGGLE->setToolTip(QStringLiteral("Toggles muting application volume"));
  Action_ApplicationVolumeMuteTOGGLE->setCheckable(true);

  Label_Speed = new TClickLabel(QStringLiteral("Speed (1)"), this, [this] {
    Speed_Set(1.0);
    if (QWidget* w = QApplication::activeWindow(); w && w->focusWidget()) w->focusWidget()->clearFocus();
  });
  Label_Speed->setObjectName(QStringLiteral("Label_Speed"));
  Label_PlaybackVolume =
      new TClickLabel(QStringLiteral("Volume"), this, [this] { PlaybackVolumeLabel_DoubleClick(); });
  Label_PlaybackVolume->setObjectName(QStringLiteral("Label_PlaybackVolume"));
  Label_PlaybackVolume->setToolTip(QStringLiteral("Playback volume (+ =up, - =down)"));
  // Start text only; the first full run of AudioMixer_SystemControlChange replaces it.
  Label_MasterVolInfo = new QLabel(QStringLiteral("Sys-Vol: Mute"), this);
  Label_MasterVolInfo->setObjectName(QStringLiteral("Label_MasterVolInfo"));
  Label_MasterVolInfo->setToolTip(QStringLiteral("Mute application volume"));
  for (QLabel* l : {Label_Speed, Label_PlaybackVolume, Label_MasterVolInfo}) Toolbar->addWidget(l);
}

// Toggles between stopped and paused; from any other status, playing included, it stops.
void TFormMehrspurEditor::StopPause() {
  const int64_t now = GetGlobalMSecClock();
  // Calls within 100 ms of the last accepted one are dropped: after one at 1000, 1050 is ignored
  // and 1100 counts. The first comparison lets a call through if the clock reads earlier than the
  // stored time.
  if (now >= FLastToggleTime && now - FLastToggleTime < 100) return;
  // Stored before the checks below, so a call that finds no active timeline also starts the 100
  // ms.
  FLastToggleTime = now;
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!gmm || !TimelineActive()) return;
  if (gmm->Status() == msStopped)
    Global_PausePlaying();
  else
    Global_StopPlaying();
}

void TFormMehrspurEditor::SetPlayMode(int32_t Mode) {
  Mode = std::clamp(Mode, 0, 2);
  if (Mode == FMainLoop.FPlaymode && Mode == FPlaymodeTag) return;
  FMainLoop.FPlaymode = Mode;
  FPlaymodeTag = Mode;
  // Leaves exactly one of the three actions checked.
  for (int32_t i = 0; i < 3; ++i) FPlayModeActions[i]->setChecked(i == Mode);
  Action_Playback_Playmode->setToolTip(FPlayModeActions[Mode]->toolTip());
}

// Runs through for the current mode too: a click on the checked action unchecks it, and the loop
// checks it again.
void TFormMehrspurEditor::SetScrollMode(int32_t Mode) {
  Mode = std::clamp(Mode, 0, 2);
  FMainLoop.FScrollMode = Mode;
  for (int32_t i = 0; i < 3; ++i) FScrollModeActions[i]->setChecked(i == Mode);
  Action_Playback_Scrollmode->setToolTip(FScrollModeActions[Mode]->toolTip());
}

// A negative Mode inverts the switch, 1 turns it on and any other value turns it off.
void TFormMehrspurEditor::Playback_Continue(int32_t Mode) {
  TControlManager* control = ControlManagerOfTransport();
  if (!control) return;
  control->SetIgnoreActionNextRun(Mode < 0 ? !control->IgnoreActionNextRun() : Mode == 1);
}

// Also false when there is no control manager.
bool TFormMehrspurEditor::ExecControlEventAtPos(int64_t OldLocator, int64_t NewLocator) {
  TControlManager* control = ControlManagerOfTransport();
  return control && control->ExecControlEventAtPos(OldLocator, NewLocator);
}

void TFormMehrspurEditor::CheckForFreezeScreen() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (IGMM_LumaVISOManager* engine = gmm ? gmm->LumaVISOManager() : nullptr) engine->BeginGlobalFreezeScreenIfEnabled();
}

// The common way for the jumps in this file: start, area, mouse and control commands. Without an
// active timeline nothing happens.
void TFormMehrspurEditor::JumpTo(int64_t Position) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!gmm || !TimelineActive()) return;
  // Has to come before the position changes, so that a freeze begins with the picture from before
  // the jump.
  CheckForFreezeScreen();
  gmm->SetPlayPosition(Position);
  // Shows the position the media manager reports, which need not be the one asked for.
  LocatorAnzeige(gmm->GetPlayPosition());
}

// Held is true during a drag and false for the release. Drag moves are thinned out, while the
// release skips the waiting time.
void TFormMehrspurEditor::LocatorMovedByMouse(int64_t Position, bool Held) {
  // The right button held with it toggles playback instead.
  if (QGuiApplication::mouseButtons() & Qt::RightButton) return;
  // A drag jumps at most every 50 ms; the release always jumps, to where it ends.
  const int64_t now = GetGlobalMSecClock();
  // With the last jump at 1000 and now at 1020, 30 ms are left to wait.
  const int64_t wait = 50 - (now - FLastMouseLocatorJump);
  if (Held && wait > 0) {
    // Held still after a skipped move, the show still catches up with the mouse.
    if (!FMouseLocatorJumpPending) {
      // One timer at a time is enough, since it reads the locator when it fires and so picks up
      // moves made in the meantime.
      FMouseLocatorJumpPending = true;
      QTimer::singleShot(int(wait), this, [this] {
        // Cleared before the call below, which may find that some waiting time is left and must
        // then be able to start another timer.
        FMouseLocatorJumpPending = false;
        // After the release there is nothing to catch up with, because the release has made its
        // own jump.
        if (TMehrSpurControl* t = ActiveTimeline(); t && t->LocatorHeldByMouse()) LocatorMovedByMouse(t->Locator(), true);
      });
    }
    return;
  }
  JumpTo(Position);
  // Uses the time taken before the jump, so the time the jump itself takes counts towards the 50
  // ms.
  FLastMouseLocatorJump = now;
}

// Expects that the caller has just looked up Target in the same control manager, because the last
// line runs the command that the manager remembers as found. GotoNextControlCommand and Goto_ID
// both do so.
void TFormMehrspurEditor::JumpToControlCommand(int64_t Target) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  TControlManager* control = ControlManagerOfTransport();
  // When the check on the video end returns true, neither the jump nor the command is carried out.
  if (!gmm || !control || gmm->CheckCalcAndReset_OnGotoFrom_SyncToVideoEnd(Target)) return;
  JumpTo(Target);
  // Runs after the jump, so the command starts with the locator already at its position.
  control->LastCommandFound_Execute_OnJumpHereExecuteCommand();
}

void TFormMehrspurEditor::Goto_0() { JumpTo(0); }

void TFormMehrspurEditor::Goto_Area(bool Start) {
  const int64_t s = AreaStart();
  const int64_t e = AreaEnd();
  // An empty or reversed area causes no jump.
  if (s < e) JumpTo(Start ? s : e);
}

void TFormMehrspurEditor::GotoNextControlCommand(bool Previous) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  TControlManager* control = ControlManagerOfTransport();
  if (!gmm || !control || !TimelineActive()) return;
  // Held with the mouse button, the key steers a free camera and is no jump.
  const bool keyDown = FShortcutKeyDown == (Previous ? Qt::Key_PageUp : Qt::Key_PageDown) ||
                       GetAsyncKeyStateIfActive(Previous ? VK_PRIOR_KEY : VK_NEXT_KEY) < 0;
  // All three conditions are needed, so a call from a menu or with the key alone still jumps. A
  // negative key state means that the key is down, as its top bit is set.
  if (ActualCameraIsFree() && keyDown && GetAsyncKeyStateIfActive(VK_LBUTTON) < 0) return;
  const int64_t play = gmm->GetPlayPosition();
  const int64_t target = Previous ? control->GetPrevPosition(play) : control->GetNextPosition(play);
  // A target equal to the current position counts as no command in that direction.
  if (target != play) JumpToControlCommand(target);
}

// Jumps to the command whose ID has been typed.
void TFormMehrspurEditor::Goto_ID() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  TControlManager* control = ControlManagerOfTransport();
  const QString id = FTypedID;
  // The typed ID is cleared before the checks and is used up even if the jump fails; id keeps the
  // copy needed below.
  SetTypedID(QString());
  if (!gmm || !control || !TimelineActive() || id.isEmpty()) return;
  const int64_t target = control->PositionOfCommandWithID(id);
  // The returned position counts only if a command was found, so this is asked before target is
  // used.
  if (control->LastCommandFound()) JumpToControlCommand(target);
}

bool TFormMehrspurEditor::PlaybackContinue() const {
  TControlManager* control = ControlManagerOfTransport();
  return control && control->IgnoreActionNextRun();
}

// Takes the current rate from the media manager each time, so steps continue from a rate set
// elsewhere.
void TFormMehrspurEditor::Speed_Step(bool Faster, bool Fine) {
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load())
    gmm->SetPlaybackRate(NextPlaybackRate(gmm->GetPlaybackRate(), Faster, Fine));
  UpdateSpeedDisplay();
}

void TFormMehrspurEditor::Speed_Set(double Rate) {
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) gmm->SetPlaybackRate(Rate);
  UpdateSpeedDisplay();
}

// Shows a countdown while a timed start is pending, otherwise the playback rate. The label is
// rewritten only when the rate rounded to thousandths has changed.
void TFormMehrspurEditor::UpdateSpeedDisplay() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!gmm || !Label_Speed) return;
  if (const int64_t start = gmm->NextStartPlaybackTime(); start != 0) {
    // No real rate gives this tag, so the first call after the countdown writes the rate again
    // even if it is the same as before.
    FSpeedTag = std::numeric_limits<int64_t>::max();
    static const char* const kStatus[] = {"Close", "Stop", "Pause", "Play", "Record"};
    // The mode picks a text from the table; clamping keeps the index inside its five entries.
    const int32_t mode = std::clamp(static_cast<int32_t>(gmm->NextStartPlaybackTime_Mode()), 0, 4);
    // Cuts the remaining time to full tenths of a second: 2345 ms becomes 2300.
    const int64_t left = (start - GetGlobalMSecClock()) / 100 * 100;
    Label_Speed->setText(QString::fromLatin1(kStatus[mode]) + QStringLiteral(" in ") + gmm->MSToTimeStr(left, true, false) +
                         QStringLiteral("ms"));
    return;
  }
  const double rate = gmm->GetPlaybackRate();
  // A thousandth is also the fine speed step, so each step gives a new tag: 1.01 gives 1010, 1.011
  // gives 1011.
  const auto tag = static_cast<int64_t>(std::llround(rate * 1000.0));
  if (tag == FSpeedTag) return;
  FSpeedTag = tag;
  // Five decimals hide the float error left by NextPlaybackRate: 1.00999999 is shown as 1.01.
  const QString hint = QStringLiteral("Speed: ") + RateText(rate, 5);
  Label_Speed->setText(hint);
  Label_Speed->setToolTip(hint + QStringLiteral("\r\nDouble-click to reset to 1"));
}

// Sets the volume and then builds the text from the value read back, so it matches what the media
// manager took.
void TFormMehrspurEditor::ChangePlaybackVolume(int32_t Volume) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!gmm) return;
  gmm->SetVolume(Volume);
  {
    // The block ends the lock before UpdatePlaybackVolumeDisplay takes the same one; holding it
    // across that call would block forever on a non-recursive mutex. The text is set here as well
    // because the display function returns early when there is no label.
    std::scoped_lock lock(FCurrentInformationsStr_CS);
    FCurrentPlaybackVolumeString = QStringLiteral("Volume: ") + QString::number(gmm->Volume()) + QLatin1Char('%');
  }
  UpdatePlaybackVolumeDisplay();
}

// 0 without a media manager, the same as a real volume of 0.
int32_t TFormMehrspurEditor::PlaybackVolume() const {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  return gmm ? gmm->Volume() : 0;
}

void TFormMehrspurEditor::Volume_Up() { ChangePlaybackVolume(PlaybackVolume() + 1); }
void TFormMehrspurEditor::Volume_Down() { ChangePlaybackVolume(PlaybackVolume() - 1); }
// Below 100 it goes to 100, from 100 on to 0: 60 becomes 100, and the next double-click gives 0.
void TFormMehrspurEditor::PlaybackVolumeLabel_DoubleClick() { ChangePlaybackVolume(PlaybackVolume() >= 100 ? 0 : 100); }

void TFormMehrspurEditor::UpdatePlaybackVolumeDisplay() {
  const int32_t volume = PlaybackVolume();
  // FShownPlaybackVolume holds the value the label shows, so repeated calls with the same volume
  // cost little.
  if (!Label_PlaybackVolume || volume == FShownPlaybackVolume) return;
  std::scoped_lock lock(FCurrentInformationsStr_CS);
  FShownPlaybackVolume = volume;
  // value(0) yields an empty key sequence if the action has no shortcut, which leaves the brackets
  // empty.
  const QString keys = QStringLiteral("Use [") + FActions->Keys(Action_PlaybackVolumeUP).value(0).toString(QKeySequence::NativeText) +
                       QStringLiteral("] and [") +
                       FActions->Keys(Action_PlaybackVolumeDOWN).value(0).toString(QKeySequence::NativeText) +
                       QStringLiteral("] keys to change");
  Label_PlaybackVolume->setToolTip(QStringLiteral("Playback Volume: ") + QString::number(volume) +
                                   QStringLiteral("%\r\n") + keys);
  Label_PlaybackVolume->setText(QStringLiteral("Volume: ") + QString::number(volume) + QLatin1Char('%'));
  FCurrentPlaybackVolumeString = Label_PlaybackVolume->text();
}

// Offset and Percent have the meaning given in ApplicationVolumeTarget. The display is then
// refreshed from the mixer, not from the computed target.
void TFormMehrspurEditor::ChangeApplicationVolume(int32_t Offset, bool Percent) {
  ISystemMasterVolume& mixer = SystemMasterVolume();
  mixer.SetVolume(ApplicationVolumeTarget(mixer.Volume(), Offset, Percent));
  AudioMixer_SystemControlChange();
}

// One step is a hundredth of the range, passed in mixer units because Percent is false.
void TFormMehrspurEditor::MasterVolume_Up() { ChangeApplicationVolume(ApplicationVolumeMax / 100, false); }
void TFormMehrspurEditor::MasterVolume_Down() { ChangeApplicationVolume(-(ApplicationVolumeMax / 100), false); }

// Mode works as in Playback_Continue: negative toggles, 1 mutes, other values unmute. The mixer is
// called only for a real change, but the display is refreshed in either case.
void TFormMehrspurEditor::ApplicationVolumeMute(int32_t Mode) {
  ISystemMasterVolume& mixer = SystemMasterVolume();
  const bool muted = mixer.Mute();
  const bool want = Mode < 0 ? !muted : Mode == 1;
  if (want != muted) mixer.SetMute(want);
  AudioMixer_SystemControlChange();
}

// Brings the mute action, the label and the overlay text in line with the mixer. It reads the
// state itself and takes no values, so it can be called after any change.
void TFormMehrspurEditor::AudioMixer_SystemControlChange() {
  ISystemMasterVolume& mixer = SystemMasterVolume();
  // Capped so that the percentage computed below cannot exceed 100.
  const uint32_t volume = std::min<uint32_t>(mixer.Volume(), ApplicationVolumeMax);
  const bool mute = mixer.Mute();
  // Changing the check mark can send signals that lead back here. This return must stay ahead of
  // the lock, which the outer call already holds.
  if (FSystemControlChangeRekursion || !Action_ApplicationVolumeMuteTOGGLE) return;
  // The check mark is compared too, because a click flips it before the mixer changes. The empty
  // text makes the first run go through even if volume and mute equal the stored values.
  if (volume == SysVol && mute == SysMute && Action_ApplicationVolumeMuteTOGGLE->isChecked() == mute &&
      !FCurrentApplicationVolumeInfoStr.isEmpty())
    return;
  std::scoped_lock lock(FCurrentInformationsStr_CS);
  FSystemControlChangeRekursion = true;
  // Resets the flag however the function is left, an exception included; a flag left set would
  // stop all later refreshes.
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } clear{FSystemControlChangeRekursion};
  SysVol = volume;
  SysMute = mute;
  // Half of ApplicationVolumeMax gives 50.
  FCurrentApplicationVolumePercent = static_cast<int32_t>(std::lround(volume / (ApplicationVolumeMax / 100.0)));
  const QString text = mute ? QStringLiteral("Mute") : QString::number(FCurrentApplicationVolumePercent) + QLatin1Char('%');
  if (Action_ApplicationVolumeMuteTOGGLE->isChecked() != mute) Action_ApplicationVolumeMuteTOGGLE->setChecked(mute);
  Label_MasterVolInfo->setText(QStringLiteral("App-Vol: ") + text);
  Label_MasterVolInfo->setToolTip(
      QStringLiteral("Application master Volume: ") + text + QStringLiteral("\r\nUse [") +
      FActions->Keys(Action_ApplicationVolumeUp).value(0).toString(QKeySequence::NativeText) + QStringLiteral("] and [") +
      FActions->Keys(Action_ApplicationVolumeDown).value(0).toString(QKeySequence::NativeText) +
      QStringLiteral("] keys to change"));
  // Written under the lock, since GetVolumeOverlayText reads it together with the playback volume
  // text.
  FCurrentApplicationVolumeInfoStr = QStringLiteral("App-Vol: ") + text;
}

// Returns two lines, playback volume first. One lock covers both reads, so neither text can change
// while they are joined.
QString TFormMehrspurEditor::GetVolumeOverlayText() const {
  std::scoped_lock lock(FCurrentInformationsStr_CS);
  return FCurrentPlaybackVolumeString + QStringLiteral("\r\n") + FCurrentApplicationVolumeInfoStr;
}
