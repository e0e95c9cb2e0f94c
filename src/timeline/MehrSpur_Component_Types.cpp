// Edit-mode table, mouse-state texts, the services hook and its default text input.

#include "timeline/MehrSpur_Component_Types.h"
#include "timeline/Timeline_Hooks.h"

#include "core/Globale_Definitionen_Log.h"
#include "platform/HookSlot.h"
#include "ui/ORVDialogMessage.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QThread>

#include <array>

namespace {

// The position in this table is the mode number, so the rows must stay in the order of the SBM_
// constants. SBM_InsertWaveSample is 6 and picks the seventh row: cursor 125, track kind 1,
// current command cleared. A row put in the middle shifts every mode after it. The array size
// rejects surplus rows, but a missing row compiles and leaves a zeroed last entry with a null
// Descr, so change SBM_Count and the table together.
constexpr std::array<TSBMDescription, SBM_Count> kEditModes{{
    {" Mode: Playback only (Locked) ", 107, 0, false},
    {" Mode: Editing (Unlocked) ", 0, 0, false},
    {" Mode: Mark area ", 111, 0, false},
    {" Commands: Select commands within rectangle ", 110, 0, false},
    {" Edit: Paste clipboard data ", 105, 0, true},
    {" Commands: Scale / stretch selected commands ", 0, 0, false},
    {" Wave: Insert sample ", 125, 1, true},
    {" Wave: Insert volume-points ", 131, 1, true},
    {" Wave: Automatic volume reduction ", 133, 1, false},
    {" D-AVE: Insert fade commands ", 144, 2, false},
    {" D-AVE: Insert fades with slide-transport ", 143, 2, false},
    {" D-AVE: Insert flash commands ", 149, 2, false},
    {" D-AVE: Insert transport commands ", 142, 2, false},
    {" D-AVE: Insert shutter commands ", 147, 2, false},
    {" D-AVE: Insert standby commands ", 155, 2, false},
    {" D-AVE: Insert relay commands ", 153, 2, false},
    {" D-AVE: Insert RS232 commands ", 157, 2, false},
    {" D-AVE: Insert IR commands ", 158, 2, false},
    {" lumaVISO: Insert single command ", 167, 4, true},
    {" lumaVISO: Insert a group of commands ", 168, 4, true},
    {" lumaVISO: Insert complete status ", 169, 4, true},
    {" DMX512: Insert fade commands ", 156, 5, true},
}};

// The slot is a function-local static, built on the first call. Code that runs during the static
// initialisation of another source file can therefore use it, whatever order the files are
// initialised in.
THookSlot<ITimelineServicesHook>& ServicesSlot() {
  static THookSlot<ITimelineServicesHook> slot{"TimelineServicesHook"};
  return slot;
}
// Made at start, so the slot stands in the registry before its first use.
[[maybe_unused]] THookSlot<ITimelineServicesHook>& g_ServicesSlot = ServicesSlot();

// Unlike the other two slots, this one holds a plain function pointer, not an interface.
// CreateProjektSettings tests it before calling.
THookSlot<TProjektSettingsClassFactory>& SettingsFactorySlot() {
  static THookSlot<TProjektSettingsClassFactory> slot{"ProjektSettingsClassFactory"};
  return slot;
}
[[maybe_unused]] THookSlot<TProjektSettingsClassFactory>& g_SettingsFactorySlot = SettingsFactorySlot();

THookSlot<ITrackMenusHook>& TrackMenusSlot() {
  static THookSlot<ITrackMenusHook> slot{"TrackMenusHook"};
  return slot;
}
[[maybe_unused]] THookSlot<ITrackMenusHook>& g_TrackMenusSlot = TrackMenusSlot();

}  // namespace

void SetTrackMenusHook(ITrackMenusHook* Hook) { TrackMenusSlot().Set(Hook); }
ITrackMenusHook& TrackMenusHook() { return TrackMenusSlot().Get(); }

void SetProjektSettingsClassFactory(TProjektSettingsClassFactory Factory) { SettingsFactorySlot().Set(Factory); }

// The result is never null: the base class steps in both when no factory is installed and when the
// factory returns nullptr. The caller owns the object.
std::unique_ptr<TCustomProjektSettingsClass> CreateProjektSettings(TMehrSpurControl* AMehrSpurControl) {
  std::unique_ptr<TCustomProjektSettingsClass> settings;
  // The unique_ptr takes over the factory's raw pointer and will delete it, so a factory must
  // return a fresh object made with new and keep no ownership of it.
  if (TProjektSettingsClassFactory factory = SettingsFactorySlot().Installed()) settings.reset(factory(AMehrSpurControl));
  if (!settings) settings = std::make_unique<TCustomProjektSettingsClass>();
  // Set here for both paths: the base object above is made without an owner, and a factory's class
  // may not have passed its argument on to the base constructor.
  settings->FMehrSpurControl = AMehrSpurControl;
  return settings;
}

// The reference points into the static table, so it stays valid and callers may keep it.
const TSBMDescription& EditModeDescriptions(TSBMModus Mode) {
  const int32_t i = static_cast<int32_t>(Mode);
  // The signed cast lets one test catch both ends: -1 and 22 both give the SBM_Normal row, while
  // 21 is the last index that reaches the table.
  if (i < 0 || i >= SBM_Count) return kEditModes[SBM_Normal];
  return kEditModes[static_cast<size_t>(i)];
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new mouse state that still lacks a text.
QString MehrSpurmodusDescription(TMehrSpurmodus Mode) {
  switch (Mode) {
    case msmIdle:
      return QString();
    case msmClickAction:
      return QStringLiteral("Click action");
    case msmMoveLocator:
      return QStringLiteral("Move locator");
    case msmMoveAreaStart:
      return QStringLiteral("Move area start");
    case msmMoveAreaStop:
      return QStringLiteral("Move area end");
    case msmRectangleSelect:
      return QStringLiteral("Select commands within rectangle");
    case msmMoveStartZeit:
      return QStringLiteral("Move start position");
    case msmMoveDauer:
      return QStringLiteral("Change duration");
    case msmMoveCommand:
      return QStringLiteral("Move command(s)");
    case msmScaleCommand:
      return QStringLiteral("Scale / stretch command(s)");
    case msmWRMovePlayFromPosition:
      return QStringLiteral("Wave-command: playfrom position");
    case msmWRMoveFadeIn:
      return QStringLiteral("Wave-command: fade in");
    case msmWRMoveFadeOut:
      return QStringLiteral("Wave-command: fade out");
    case msmWRMoveVolumeL:
      return QStringLiteral("Wave-command: volume L");
    case msmWRMoveVolumeR:
      return QStringLiteral("Wave-command: volume R");
    case msmWVMoveLPoints:
      return QStringLiteral("Volume-command: Move Left-channel");
    case msmWVMoveRPoints:
      return QStringLiteral("Volume-command: Move Right-channel");
    case msmPCMoveEndHelligkeitAndDauer:
      return QStringLiteral("Change end brightness and duration");
    case msmPCMoveEndHelligkeit:
      return QStringLiteral("Change end brightness");
    case msmPTMoveSlideNr:
      return QStringLiteral("Change slide number");
    case msmPFMovePeriod:
      return QStringLiteral("Change flash period");
    case msmPFMoveFadeIn:
      return QStringLiteral("Change flash fade-in");
    case msmPFMoveFadeOut:
      return QStringLiteral("Change flash fade-out");
    case msmLumaVISOChangeValue:
      return QStringLiteral("Change value");
    case msmSubtrackShowUsedButHiddenSubTracks:
      return QStringLiteral("Show used but hidden sub-tracks");
    case msmLumaVISOObjectLoadObjectMovePreloadTime:
      return QStringLiteral("Move preload time");
    case msmLumaVISOObjectLoadObject_Adjust_FadeInArea:
      return QStringLiteral("Adjust fade-in area");
    case msmLumaVISOObjectLoadObject_Adjust_FadeOutArea:
      return QStringLiteral("Adjust fade-out area");
    case msmLumaVISOObjectLoadObject_Scale_FadeInArea_Start:
      return QStringLiteral("Scale fade-in area left aligned");
    case msmLumaVISOObjectLoadObject_Scale_FadeInArea_End:
      return QStringLiteral("Scale fade-in area right aligned");
    case msmLumaVISOObjectLoadObject_Scale_FadeoutArea_Start:
      return QStringLiteral("Scale fade-out area left aligned");
    case msmLumaVISOObjectLoadObject_Scale_FadeoutArea_End:
      return QStringLiteral("Scale fade-out area right aligned");
    case msmLumaVISOObjectLoadObject_Move_FadeInArea:
      return QStringLiteral("Move fade-in area");
    case msmLumaVISOObjectLoadObject_Move_FadeoutArea:
      return QStringLiteral("Move fade-out area");
    case msmLumaVISOObjectLoadObject_Move_StreamingMedia_PlayfromPosition:
      return QStringLiteral("Move play-from position");
    case msmLumaVISOObjectLoadObject_Move_StreamingMedia_PlaytoPosition:
      return QStringLiteral("Move play-to position");
    case msmLumaVISOObjectLoadObject_Move_StreamingMedia_Playbackrate:
      return QStringLiteral("Change playback rate");
    case msmLumaVISOObjectLoadObject_Move_StreamingMedia_Volume:
      return QStringLiteral("Change volume");
  }
  // Reached only by a value that matches no case, for example one cast from an integer. It gives
  // the same empty text as msmIdle, so callers can't tell the two apart.
  return QString();
}

// A TForwardingTimelineServices needs its Inner set before it is passed in here, because its
// methods call through that pointer without testing it.
void SetTimelineServicesHook(ITimelineServicesHook* Hook) { ServicesSlot().Set(Hook); }
ITimelineServicesHook& TimelineServicesHook() { return ServicesSlot().Get(); }

// Text works both ways: its value on entry fills the field, and it is overwritten only after OK.
// The call blocks until the dialog closes.
bool ITimelineServicesHook::InputText(const QString& Caption, const QString& Prompt, bool Password,
                                      QString& Text) {
  // The cast gives nullptr when there is no application object, and also when it is not a
  // QApplication, as in a console program; widgets can't be created in either case.
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // Qt widgets may be used only on the application's thread. A call from a worker thread is
  // answered like a Cancel, with Text untouched.
  if (!app || QThread::currentThread() != app->thread()) {
    LogEntry(QStringLiteral("Input [") + Caption + QStringLiteral(" - ") + Prompt +
                 QStringLiteral("] -> Cancel (no user interface)"),
             true, false, QStringLiteral("Message Dialog"));
    return false;
  }
  // The timed box with an edit field; no count-down, the typed text never reaches the log.
  TORVDialogWithTimeOut box(QApplication::activeWindow(), Caption, Prompt, MB_OKCANCEL | MB_ICONQUESTION, 0,
                            false, false);
  // The box is the parent and deletes the field when it goes out of scope, so the typed text has
  // to be read before this function returns.
  auto* edit = new QLineEdit(&box);
  edit->setObjectName(QStringLiteral("InputTextEdit"));
  edit->setEchoMode(Password ? QLineEdit::Password : QLineEdit::Normal);
  edit->setText(Text);
  if (QLayout* l = box.layout()) l->addWidget(edit);
  edit->setFocus();
  // Logged before exec, so the question is on record while the dialog is still waiting.
  LogEntry(QStringLiteral("Input [") + Caption + QStringLiteral(" - ") + Prompt + QLatin1Char(']'), true,
           false, QStringLiteral("Message Dialog"));
  // exec runs a nested event loop, so timers and other events of this thread are still handled
  // while the user types.
  const int answer = box.exec();
  // Any answer other than IDOK counts as Cancel, and the log entry below reduces it to IDCANCEL in
  // the same way.
  const bool ok = answer == IDOK;
  LogEntry(QStringLiteral("Input [") + Caption + QStringLiteral("] -> ") +
               TORVDialogWithTimeOut::AnswerText(ok ? IDOK : IDCANCEL),
           true, false, QStringLiteral("Message Dialog"));
  // OK with an empty field returns true and empties Text, so callers must check for empty input
  // themselves.
  if (ok) Text = edit->text();
  return ok;
}
