/*
 * Shows one DMX device as a timeline track and inserts fade-value commands with the mouse. The
 * device owns the enabled state, name and value, so the track looks it up by address on each use
 * and copies changes both ways: the setters write to the device, while DisplayStatus polls its
 * flags and pulls changes back. An insert runs from mousePressEvent through
 * MehrSpurModusVerarbeitung_Idle to CreateFadeValueCommandAt, once per target address. The new
 * commands are then grouped and recorded as an undo step, and the same mouse press goes on as a
 * drag of their duration.
 */
#include "devices/DMX_SpurControl.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Threads.h"
#include "devices/DMX_Commands.h"
#include "devices/DMX_Device.h"
#include "devices/PCOM_SpurControl.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Undo_Step.h"
#include "timeline/CustomCommand_Editor.h"
#include "timeline/MehrSpur_Component.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <atomic>
#include <vector>

namespace {

const QString kTag = QStringLiteral("Global");
// Raised at the end of the constructor and lowered in the destructor. Being atomic, it can be read
// without a lock.
std::atomic<int> g_LiveTracks{0};

class TDMXSpurControlClassInfo : public TSpurControlClassInfoOf<TDMXSpurControl, TSpurControlClassInfo> {
 public:
  using TSpurControlClassInfoOf::TSpurControlClassInfoOf;
  // The highest valid address, inclusive: addresses run from 0 to DMXDeviceCount - 1, the same
  // range Device() checks.
  int32_t MaxAddress() const override { return DMXDeviceCount - 1; }
  QString SpurTypeDescription() const override { return QStringLiteral("DMX"); }
  bool RefusedByAddTrack() const override { return true; }
};

}  // namespace

const TSpurControlClassInfo* TDMXSpurControl::StaticClass() {
  // Built on the first call, so the parent's class info is requested at that moment and does not
  // depend on the order in which static objects of different source files are initialised.
  static const TDMXSpurControlClassInfo info(QStringLiteral("TDMXSpurControl"),
                                             TCustomSubTracksSpurControl::StaticClass());
  return &info;
}

// EnabledButton has to exist before ArrangeHeaderSymbols and DisplaySettings run at the end,
// because both return early without it and the header would stay half arranged.
TDMXSpurControl::TDMXSpurControl(TMehrSpurControl* AMSControl, const TSpurControlClassInfo* AClass)
    : TCustomSubTracksSpurControl(AMSControl, AClass) {
  TrackSymbol->setPixmap(DeviceTrackPicture(QStringLiteral("IC_TRACK_DMX")));
  AddressField->setToolTip(QStringLiteral("Address of displayed DMX device"));
  EnabledButton = new QToolButton(HeaderPanel);
  EnabledButton->setObjectName(QStringLiteral("EnabledButton"));
  EnabledButton->setAutoRaise(true);
  // A click is ignored during playback, so the device can't be switched from the header while the
  // show runs.
  connect(EnabledButton, &QToolButton::clicked, this, [this] {
    if (!TransportHook().IsPlaying()) Swap_EnableAssignedDevice();
  });
  EvHeaderPanel_SubtrackArea_GetHint = [](TCustomSubTracksSpurControl* Sender, QString& Hint, TCustomCommandClass,
                                          int32_t) {
    Hint = Sender->isEnabled() ? QStringLiteral("DMX status:") : QStringLiteral("DMX is disabled");
  };
  AssignDragDropEventHandlers();
  Calculate_SubTrackSettings(true, true);
  ArrangeHeaderSymbols();
  DisplaySettings();
  // Counted last: if anything above throws, the destructor does not run and would not take the
  // count back.
  ++g_LiveTracks;
}

TDMXSpurControl::~TDMXSpurControl() { --g_LiveTracks; }

int TDMXSpurControl::LiveTrackCount() { return g_LiveTracks.load(); }

std::vector<TCustomCommandClass> TDMXSpurControl::UsedCommandClasses() const {
  return {TDMXFadeValueCommand::StaticClass()};
}

// Returns nullptr without a manager or with an address outside 0 to DMXDeviceCount - 1, so every
// caller checks the result. The pointer is looked up anew on each call and not kept, which lets
// the track follow a change of FAddress.
TDMXDevice* TDMXSpurControl::Device() const {
  TDMXManager* m = DMXCommandsManager();
  return m != nullptr && FAddress >= 0 && FAddress < DMXDeviceCount ? m->GetDMXDevive(FAddress) : nullptr;
}

void TDMXSpurControl::ArrangeHeaderSymbols() {
  TCustomSubTracksSpurControl::ArrangeHeaderSymbols();
  if (EnabledButton == nullptr) return;
  // One row as on the D-AVE track: symbol, address, enable button, then the name to the edge
  // (the sub-track base keeps its address at the right edge, which left the name no room).
  TrackSymbol->setGeometry(0, 0, 16, 16);
  // QRect::right() is left + width - 1, hence the + 1 to reach the next free pixel. The symbol
  // covers 0 to 15, the address 16 to 41, the button 42 to 61, and the name starts at 62.
  AddressField->setGeometry(TrackSymbol->geometry().right() + 1, 0, 26, 16);
  const QRect a = AddressField->geometry();
  EnabledButton->setGeometry(a.right() + 1, a.top(), 20, 16);
  // The width of 4 is only a start value; FitNameFieldBesideTheValue below sets the real one.
  TrackNameField->setGeometry(EnabledButton->geometry().right() + 1, a.top(), 4, 16);
  // Too low for a line below the row: the value stands at the row's right end instead.
  FitNameFieldBesideTheValue();
}

QRect TDMXSpurControl::HeaderValueRect() const {
  const QFontMetrics fm(HeaderValueFont());
  const int width = fm.horizontalAdvance(HeaderValueText()) + 4;  // the outline takes a pixel on either side
  const int lineHeight = fm.height() + 2;
  const int height = HeaderPanel->height();
  const int rowBottom = 17;
  // This test also guarantees that the lower bound of the clamp is not above the upper one, which
  // std::clamp requires. With a line height of 15, a header of 60 puts the line at 36, a header of
  // 32 pushes it up to 17, and a header of 31 leaves only 14 pixels, so the value goes into the
  // row.
  if (height - rowBottom >= lineHeight) {
    const int top = std::clamp(36, rowBottom, height - lineHeight);
    return QRect(3, top, std::min(width, HeaderPanel->width() - 3), lineHeight);
  }
  // In the row, after the enabled button; a value too long for the header is cut at its edge.
  const int first = EnabledButton != nullptr ? EnabledButton->geometry().right() + 2 : 0;
  const int left = std::clamp(HeaderPanel->width() - width, 0, std::max(0, first));
  return QRect(left, std::max(0, (std::min(height, 16) - lineHeight) / 2), std::max(1, HeaderPanel->width() - left),
               std::min(lineHeight, height));
}

// Runs after each arranging and again in each header paint, because the text "Value: 5" is
// narrower than "Value: 255".
void TDMXSpurControl::FitNameFieldBesideTheValue() {
  if (TrackNameField == nullptr || EnabledButton == nullptr) return;
  const QRect value = HeaderValueRect();
  const int left = EnabledButton->geometry().right() + 1;
  // A top below 16 means the value shares the symbol row. Otherwise the name may run to the
  // panel's edge: with the button ending at 61 and a panel of 150, the name gets 62 to 149, a
  // width of 88.
  const int right = value.top() < 16 ? value.left() - 2 : HeaderPanel->width();
  const QRect want(left, TrackNameField->geometry().top(), std::max(4, right - left), 16);
  // Compared first because this is also called while painting; an unchanged layout then touches no
  // widget geometry.
  if (TrackNameField->geometry() != want) TrackNameField->setGeometry(want);
  TrackNameField->setVisible(right - left >= 4);
}

// HeaderValueRect measures the text with this font. The 8 has to stay in step with the 8 that
// PaintHeaderPanel passes when drawing, or the text no longer fits its rectangle.
QFont TDMXSpurControl::HeaderValueFont() {
  QFont f = TrackFonts().HeaderPanel;
  f.setPointSize(8);
  return f;
}

void TDMXSpurControl::SetTrackSelected(bool Value) {
  TCustomSubTracksSpurControl::SetTrackSelected(Value);
  if (TDMXDevice* d = Device()) d->SetSelected(Value);
}

void TDMXSpurControl::Enable_Track(bool Value) {
  // The device is switched first, because GetTrackEnabled reads the device: the base class and
  // DisplaySettings then already meet the new state.
  if (TDMXDevice* d = Device()) d->SetEnabled(Value);
  TCustomSubTracksSpurControl::Enable_Track(Value);
  DisplaySettings();
}

bool TDMXSpurControl::GetTrackEnabled() const {
  TDMXDevice* d = Device();
  // The device's state wins; the track's own FEnabled counts only while no device belongs to the
  // address.
  return d != nullptr ? d->GetEnabled() : FEnabled;
}

void TDMXSpurControl::DisplaySettings() {
  TCustomSubTracksSpurControl::DisplaySettings();
  TDMXDevice* d = Device();
  if (d == nullptr || EnabledButton == nullptr) return;
  // A name given to the track (typed, or from the project file) becomes the device's.
  if (FTrackName != FLastTrackName) {
    // The name is handed to the device once per change. Without this memory each refresh would
    // overwrite a name the device got elsewhere with the track's old one. An emptied track name is
    // remembered too, but the device keeps its name.
    FLastTrackName = FTrackName;
    if (!FTrackName.isEmpty()) d->SetDevName(FTrackName);
  }
  TrackNameField->setText(d->GetDevName());
  TrackNameField->setToolTip(d->GetDevName());
  const QString glyph = d->GetEnabled() ? QStringLiteral("BM_BUTTON_ENABLED") : QStringLiteral("BM_BUTTON_DISABLED");
  // The picture is loaded again only when the state has flipped, as this method runs on each
  // settings change.
  if (glyph != EnabledGlyph) {
    EnabledGlyph = glyph;
    EnabledButton->setIcon(QIcon(DeviceTrackPicture(glyph)));
  }
  // DisplayStatus calls this method as long as the flag is set, so it is cleared once name and
  // glyph are shown.
  d->SetNeedsDisplayDevSettings(false);
}

void TDMXSpurControl::DisplayStatus() {
  if (TDMXDevice* d = Device(); d != nullptr && !IsSystemBusy()) {
    if (d->GetNeedsDisplayDevState()) {
      // Cleared before the redraw is requested, so a later change of the device raises it again
      // and gets its own redraw.
      d->SetNeedsDisplayDevState(false);
      RedrawHeaderPanel();
    }
    if (d->GetSelected() != FTrackSelected) {
      // The base version is called on purpose: the selection comes from the device here, and the
      // override would write it straight back.
      TCustomSubTracksSpurControl::SetTrackSelected(d->GetSelected());
      RedrawHeaderPanel();
    }
    if (d->GetNeedsDisplayDevSettings()) DisplaySettings();
  }
  TCustomSubTracksSpurControl::DisplayStatus();
}

QString TDMXSpurControl::HeaderValueText() const {
  TDMXDevice* d = Device();
  return QStringLiteral("Value: ") + QString::number(d != nullptr ? d->Value() : 0);
}

void TDMXSpurControl::PaintHeaderPanel(QPainter* Graphics) {
  TCustomSubTracksSpurControl::PaintHeaderPanel(Graphics);
  // Exceptions must not travel out of a paint handler into Qt's event loop, so a failure here
  // costs the value text and leaves a log entry.
  try {
    if (TDMXDevice* d = Device()) {
      HeaderPanel->setToolTip(d->GetDevName());
      FitNameFieldBesideTheValue();  // the value's width changes with it
      const QRect r = HeaderValueRect();
      // The vertical position is the text's baseline, hence the ascent. The extra pixel on both
      // axes leaves room for the outline that HeaderValueRect adds to the size. A top of 36 and an
      // ascent of 12 give a baseline of 49.
      DrawShadowedText(Graphics, HeaderPanel->rect(), r.left() + 1, r.top() + 1 + QFontMetrics(HeaderValueFont()).ascent(),
                       HeaderValueText(), 8, true, QColor());
    }
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("TDMXSpurControl.PaintHeaderPanel exception: ") + QString::fromUtf8(e.what()), true,
             false, kTag);
  }
}

void TDMXSpurControl::SpurBearbeitungsModusChanged() {
  if (FMSControl != nullptr && FMSControl->SpurBearbeitungsModus() == SBM_InsertDMXCommands_Single) {
    SetDefaultCursor(EditModeDescriptions(SBM_InsertDMXCommands_Single).Cursor);
    return;
  }
  TCustomSubTracksSpurControl::SpurBearbeitungsModusChanged();
}

// Address may differ from the track's own FAddress, since an insert also serves other selected
// devices. It has to be an address the manager has a device for; the insert loop keeps to 0 up to
// DMXDeviceCount - 1.
TCustomCommand* TDMXSpurControl::CreateFadeValueCommandAt(TCustomCommandClass AClass, int32_t Address,
                                                          int64_t Position) {
  TCommandListmanager* store = Store();
  if (store == nullptr || AClass != TDMXFadeValueCommand::StaticClass()) return nullptr;
  TStoreAccess access(store, true);
  if (!access.Held()) return nullptr;
  auto* c = TCustomCommand::CreateCommand<TDMXFadeValueCommand>(store);
  if (c == nullptr) return nullptr;
  c->SetAddress(Address);
  // Address and start are set before the switch below, because CommandAtRelativePos(-1) is asked
  // relative to this command.
  c->SetStartZeit(Position);
  switch (TimelineServicesHook().InsertValuesMode()) {
    case ivActual:
      // Reads the device of Address, so in a grouped insert each command starts with its own
      // device's present value.
      if (TDMXManager* m = DMXCommandsManager()) c->SetValue(0, float(m->GetDMXDevive(Address)->Value()));
      break;
    case ivPrevCommand:
      if (TCustomCommand* prev = c->CommandAtRelativePos(-1)) c->LoadReferenceDataFromCommand(prev, false);
      break;
    default: break;
  }
  store->Select(c);
  c->CheckRecalcCalulatedPositions(true, false);
  // Puts the mouse position at the command's end, where the duration drag that follows takes hold.
  // A start of 1000 and a duration of 500 give 1500.
  SetMausPosXToBasePos(c->StartZeit() + c->Dauer(), false);
  // In a grouped insert only the command on this track's own address becomes the actual one.
  if (Address == FAddress) store->SetActualCommand(c);
  return c;
}

TMehrSpurmodus TDMXSpurControl::MehrSpurModusVerarbeitung_Idle() {
  if (FMSControl == nullptr || Store() == nullptr) return TCustomSubTracksSpurControl::MehrSpurModusVerarbeitung_Idle();
  const TSBMModus mode = FMSControl->SpurBearbeitungsModus();
  TCommandListmanager* store = Store();
  if ((mode != SBM_Normal && mode != SBM_InsertDMXCommands_Single) || CustomCommandEditor_IsExecuting())
    return TCustomSubTracksSpurControl::MehrSpurModusVerarbeitung_Idle();
  TMehrSpurmodus result = msmIdle;
  // A command already under the mouse comes first: if it offers a mode of its own, such as a drag,
  // nothing is inserted on top of it.
  if (TCustomCommand* c = ActualCommandAtMouse()) result = c->CalcCommandMehrSpurModus(this, ScanAllModi);
  if (result != msmIdle) {
    FNextMehrSpurModus = result;
    return result;
  }
  if (mode != SBM_InsertDMXCommands_Single) return TCustomSubTracksSpurControl::MehrSpurModusVerarbeitung_Idle();
  bool mayInsert = false;
  {
    TStoreAccess access(store, false);
    const TSubTrackData* d = FSubTrackSettings.GetSubtrackData(FSubTrackSettings.SubTrackAtY(MausPos.y()));
    if (d != nullptr && d->CommandClass != nullptr) {
      FHint = QStringLiteral("Insert ") + d->CommandClass->CommandName();
      setToolTip(FHint);
      mayInsert = d->CommandClass == TDMXFadeValueCommand::StaticClass();
    }
  }
  // Without the pressed button this pass ends after setting the hint, so hovering in insert mode
  // creates nothing.
  if (!mayInsert || (MausKeys & 1) == 0 || FMSControl->EditingLocked())
    return TCustomSubTracksSpurControl::MehrSpurModusVerarbeitung_Idle();
  const int64_t P = PixelToPosition(MausPos.x());
  const bool multi = store->MultiSelect;
  if (TStoreAccess access(store, true); access.Held()) {
    store->UnSelectAll();
    // Switched on so that the Select calls in CreateFadeValueCommandAt add up, leaving the new
    // commands selected together for BuildGroup.
    store->MultiSelect = true;
  }
  std::vector<TCustomCommand*> made;
  TDMXManager* m = DMXCommandsManager();
  const bool trackSelected = GetTrackSelected();
  for (int32_t a = 0; a < DMXDeviceCount; ++a) {
    // The track's own address takes a command in any case, other addresses only if this track is
    // selected as well. On track 3 with devices 3, 5 and 7 selected, the insert makes three
    // commands; if track 3 is not selected, it makes one, on 3.
    const bool takes = a == FAddress || (trackSelected && m != nullptr && m->GetDMXDevive(a)->GetSelected());
    if (!takes) continue;
    if (TCustomCommand* c = CreateFadeValueCommandAt(TDMXFadeValueCommand::StaticClass(), a, P)) made.push_back(c);
  }
  if (made.empty()) {
    store->MultiSelect = multi;
    return msmIdle;
  }
  FMSControl->Invalidate_TracksOfClassAndAddress(SpurClass(), FAddress);
  if (TStoreAccess access(store, true); access.Held()) {
    if (made.size() > 1) store->BuildGroup(false);
    store->UpdateLists(true, false);
  }
  const QString text = QStringLiteral("DMX track: Created (Grouped) new fade-value commands");
  // The new values count as not there before the step.
  { TUndoStep step(store, text, true); }
  SetDefaultCursor(120);
  // The button is still down, so the press continues as a change of duration.
  SetMehrSpurModus(msmMoveDauer);
  FNextMehrSpurModus = msmMoveDauer;
  return msmMoveDauer;
}

void TDMXSpurControl::mousePressEvent(QMouseEvent* Event) {
  if (FMSControl == nullptr || Event->button() != Qt::LeftButton ||
      FMSControl->SpurBearbeitungsModus() != SBM_InsertDMXCommands_Single || Store() == nullptr) {
    TCustomSubTracksSpurControl::mousePressEvent(Event);
    return;
  }
  // Position and buttons have to be stored before MehrSpurModusVerarbeitung_Idle runs, as it takes
  // the insert place from MausPos and the pressed button from MausKeys.
  TakeMouse(Event->position().toPoint(), Event->buttons());
  MausMoved = false;
  FMSControl->ActualSpurControl = this;
  // Ends an edit step that may still be open, so the insert is recorded by its own TUndoStep.
  FEditStep.reset();
  MehrSpurModusVerarbeitung_Idle();
  MausMoved = true;
  // Repaints all tracks, because commands may have been created on other addresses too.
  FMSControl->Invalidate_Tracks();
}
