/*
 * Implements the timeline track of one D-AVE device: a header with controls that follow the
 * device's class, the painting of seven command lists, and mouse actions that insert, hit or
 * re-curve commands. The device object holds the truth, and two flags on it, one for state and one
 * for settings, tell DisplayStatus and DisplaySettings what to redraw. Both first let
 * UpdateDeviceClassControls create or delete the controls they are about to fill. Header edits run
 * through ForEachActionDevice, so a track whose device is selected also acts on the other selected
 * devices. Store contents are reached under a TStoreAccess, which is given up before an undo step
 * or a dialog starts.
 */
#include "devices/PCOM_SpurControl.h"

#include "core/Globale_Definitionen_Log.h"
#include "devices/DMX_SpurControl.h"
#include "devices/FlashCommandCurveSelector_DLG.h"
#include "devices/PCOM_Commands.h"
#include "devices/PCom_Manager.h"
#include "devices/SelectPCOMAddress_DLG.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Undo_Step.h"
#include "timeline/CustomCommand_Editor.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/QMT_Components.h"
#include "ui/SchiebeRegler_Component.h"

#include <QHash>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace {

const QString kTag = QStringLiteral("Global");
// The curve editor's drag data: the curve's name (the curve editor is a higher unit).
const QString kCurveMimeType = QStringLiteral("application/x-lumaviso-curve");
constexpr int64_t kOneSecondMS = 1000;

class TPCOMSpurControlClassInfo : public TSpurControlClassInfoOf<TPCOMSpurControl, TSpurControlClassInfo> {
 public:
  using TSpurControlClassInfoOf::TSpurControlClassInfoOf;
  // Addresses run from 0, so the highest one is the device count less one. SetAddress clamps to
  // this value before it asks the manager for a device.
  int32_t MaxAddress() const override { return PCOMDeviceCount - 1; }
  QString SpurTypeDescription() const override { return QStringLiteral("D-AVE"); }
  bool RefusedByAddTrack() const override { return true; }
};

// The range test needs the insert modes to be consecutive. InsertCommandsAtMouse also uses the
// distance from the first of them as a table index and as its switch value, so a mode added in
// between must be added there too.
bool IsPCOMInsertMode(TSBMModus Mode) {
  return Mode >= SBM_InsertPCOMFadeCommands && Mode <= SBM_InsertPCOMIRCommands;
}

// Lists in the order UsedCommandList numbers them.
TCustomCommandClass ListClass(int32_t Index) {
  // These numbers are used directly elsewhere: painting and hit testing list them in their own
  // orders, list 4 is searched for relay markers and list 0 for curve drops. Flash commands have
  // no number of their own. An unknown index gives a null class.
  switch (Index) {
    case 0: return TPCOMLampCommand::StaticClass();
    case 1: return TPCOMTransportCommand::StaticClass();
    case 2: return TPCOMShutterCommand::StaticClass();
    case 3: return TPCOMStandbyCommand::StaticClass();
    case 4: return TPCOMRelaisCommand::StaticClass();
    case 5: return TPCOMRS232Command::StaticClass();
    case 6: return TPCOMIRCommand::StaticClass();
    default: return nullptr;
  }
}

// Can be null, so callers test the result before they use it.
TPComManager* Manager() { return PCOMCommandsManager(); }

// Sets both pairs of palette roles, because input fields draw with Base and Text while plain
// widgets use Window and WindowText. Without the automatic background fill a plain widget would
// not paint its Window colour.
void SetButtonFace(QWidget* W, const QColor& Text, const QColor& Base) {
  QPalette p = W->palette();
  p.setColor(QPalette::Base, Base);
  p.setColor(QPalette::Window, Base);
  p.setColor(QPalette::Text, Text);
  p.setColor(QPalette::WindowText, Text);
  W->setPalette(p);
  W->setAutoFillBackground(true);
}

QColor ButtonFace() { return QPalette().color(QPalette::Button); }

}  // namespace

// ---- pictures -----------------------------------------------------------------------------------------

QPixmap DeviceTrackPicture(const QString& Name) {
  // Each name is drawn once and then served from this cache. A QPixmap shares its data, so
  // returning one by value is cheap.
  static QHash<QString, QPixmap> cache;
  auto it = cache.constFind(Name);
  if (it != cache.constEnd()) return *it;
  // Our own small drawings: a device body in a colour that tells the state apart at a glance.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QColor body(200, 200, 200);
  // The first match wins, so an error colour beats all the states below it. For example, a
  // projector name ending in "_L2DEF_HIGHLIGHT" gets a white body here and its red lamp mark
  // further down.
  if (Name.contains(QLatin1String("FATALERROR")) || Name.contains(QLatin1String("COM_ERROR"))) body = Qt::red;
  else if (Name.contains(QLatin1String("_OFF")) || Name.endsWith(QLatin1String("DISABLED"))) body = Qt::darkGray;
  else if (Name.contains(QLatin1String("STANDBY"))) body = QColor(255, 160, 0);
  else if (Name.contains(QLatin1String("HIGHLIGHT"))) body = Qt::white;
  else if (Name.contains(QLatin1String("ECONOMY"))) body = QColor(160, 160, 80);
  else if (Name.endsWith(QLatin1String("ENABLED"))) body = Qt::green;
  else if (Name.contains(QLatin1String("DMX"))) body = QColor(80, 160, 255);
  else if (Name.contains(QLatin1String("ADAPTER"))) body = QColor(120, 200, 120);
  p.setPen(Qt::black);
  p.setBrush(body);
  // Button glyphs become a round dot, while track symbols become a box with a lens. The body
  // colour rules are shared by both.
  if (Name.startsWith(QLatin1String("BM_BUTTON"))) {
    p.drawEllipse(QRect(2, 2, 11, 11));
  } else {
    p.drawRect(QRect(1, 4, 11, 8));
    p.drawEllipse(QRect(11, 5, 4, 6));  // the lens
  }
  // "L12DEF" contains neither "L1DEF" nor "L2DEF" as a substring, so it has to be tested by name
  // for each mark. With both lamps defective both red marks appear.
  if (Name.contains(QLatin1String("L1DEF")) || Name.contains(QLatin1String("L12DEF"))) p.fillRect(2, 13, 4, 2, Qt::red);
  if (Name.contains(QLatin1String("L2DEF")) || Name.contains(QLatin1String("L12DEF"))) p.fillRect(8, 13, 4, 2, Qt::red);
  // Painting ends before the pixmap is copied into the cache and returned, so both copies hold the
  // finished drawing.
  p.end();
  cache.insert(Name, pm);
  return pm;
}

// ---- class ----------------------------------------------------------------------------------------------

const TSpurControlClassInfo* TPCOMSpurControl::StaticClass() {
  // Built at the first call, which also fetches the base class's info at that moment and so does
  // not depend on the start-up order of static objects. The address stays the same for the rest of
  // the run.
  static const TPCOMSpurControlClassInfo info(QStringLiteral("TPCOMSpurControl"), TCustomSpurControl::StaticClass());
  return &info;
}

TPCOMSpurControl::TPCOMSpurControl(TMehrSpurControl* AMSControl, const TSpurControlClassInfo* AClass)
    : TCustomSpurControl(AMSControl, AClass) {
  TrackSymbol->setPixmap(DeviceTrackPicture(QStringLiteral("IC_TRACK_PCOMDEVICE_PROJEKTOR")));
  // Kept in step with the pixmap just set: DisplaySettings compares names and redraws the symbol
  // when they differ.
  TrackSymbolName = QStringLiteral("IC_TRACK_PCOMDEVICE_PROJEKTOR");
  AddressField->setVisible(true);
  AddressField->setToolTip(QStringLiteral("Number of displayed D-AVE device"));
  PCOMAddressField = new QToolButton(HeaderPanel);
  PCOMAddressField->setObjectName(QStringLiteral("PCOMAddressField"));
  PCOMAddressField->setAutoRaise(true);
  connect(PCOMAddressField, &QToolButton::clicked, this, [this] { PCOMAddressFieldClick(); });
  EnabledButton = new QToolButton(HeaderPanel);
  EnabledButton->setObjectName(QStringLiteral("EnabledButton"));
  EnabledButton->setAutoRaise(true);
  EnabledButton->setToolTip(QStringLiteral("Enable or disable this device"));
  // The click is ignored during playback, so a running show can't lose or gain a device through
  // this button.
  connect(EnabledButton, &QToolButton::clicked, this, [this] {
    if (!Playing()) Swap_EnableAssignedDevice();
  });
  DevTypeField = new QLabel(HeaderPanel);
  DevTypeField->setObjectName(QStringLiteral("DevTypeField"));
  DevTypeField->setWordWrap(false);
  DevTypeField->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  DevTypeField->setToolTip(QStringLiteral("Type of device"));
  // Mouse presses on the label go through to the header panel under it.
  DevTypeField->setAttribute(Qt::WA_TransparentForMouseEvents);
  AssignDragDropEventHandlers();
  // Layout and display come last because they place and fill the buttons and the label created
  // above. DisplaySettings writes to DevTypeField without a null test.
  ArrangeHeaderSymbols();
  DisplaySettings();
  DisplayStatus();
}

std::vector<TCustomCommandClass> TPCOMSpurControl::UsedCommandClasses() const {
  std::vector<TCustomCommandClass> out;
  // The seven list classes come in list order. The flash class is appended separately because
  // ListClass has no number for it.
  for (int32_t i = 0; i < 7; ++i) out.push_back(ListClass(i));
  out.push_back(TPCOMFlashCommand::StaticClass());
  return out;
}

// Must agree with the cases in ListClass. The count is the same for all addresses.
int32_t TPCOMSpurControl::UsedCommandListCount(int32_t /*Address*/) { return 7; }

// Returns null for an index outside 0 to 6, and callers also allow for a null list.
TCommandList* TPCOMSpurControl::UsedCommandList(int32_t Index, int32_t Address) {
  TCustomCommandClass c = ListClass(Index);
  return c != nullptr ? GetTrackCommandList(c, Address, false) : nullptr;
}

// Null means that there is no manager or that the address is out of range. The callers then fall
// back to the track's own fields or do nothing.
TPCOMDevice* TPCOMSpurControl::Device() const {
  TPComManager* m = Manager();
  return m != nullptr && FAddress >= 0 && FAddress < PCOMDeviceCount ? m->GetPCOMDevive(FAddress) : nullptr;
}

bool TPCOMSpurControl::Playing() const { return TransportHook().IsPlaying(); }

// The track's own device is accepted first, selected or not. Another device joins in when both it
// and the own device are selected. With 2, 3 and 5 selected, an action on track 3 reaches 2, 3 and
// 5, while an action on track 4 reaches just 4.
bool TPCOMSpurControl::DoActionForDevice(int32_t AAddress) const {
  if (AAddress == FAddress) return true;
  TPComManager* m = Manager();
  TPCOMDevice* own = Device();
  if (m == nullptr || own == nullptr || AAddress < 0 || AAddress >= PCOMDeviceCount) return false;
  return own->GetSelected() && m->GetPCOMDevive(AAddress)->GetSelected();
}

// Calls Fn with the devices in ascending address order and does nothing without a manager. Values
// that depend on the own device must be worked out before the call, since Fn may change that
// device during the loop.
template <class F>
void TPCOMSpurControl::ForEachActionDevice(F&& Fn) {
  TPComManager* m = Manager();
  if (m == nullptr) return;
  for (int32_t d = 0; d < PCOMDeviceCount; ++d)
    if (DoActionForDevice(d)) Fn(m->GetPCOMDevive(d));
}

// Lays the top row out from left to right, each item starting one pixel after the right edge of
// its neighbour. In a header 200 wide the symbol covers 0 to 15, the address 16 to 41, the D-AVE
// address 42 to 67 and the enable button 68 to 87, which leaves 112 pixels from 88 on for the
// name.
void TPCOMSpurControl::ArrangeHeaderSymbols() {
  const int w = HeaderPanel->width();
  TrackSymbol->setGeometry(0, 0, 16, 16);
  AddressField->setGeometry(TrackSymbol->geometry().right() + 1, 0, 26, 16);
  if (PCOMAddressField != nullptr) {
    PCOMAddressField->setGeometry(AddressField->geometry().right() + 1, 0, 26, 16);
    EnabledButton->setGeometry(PCOMAddressField->geometry().right() + 1, 0, 20, 16);
    const int nameLeft = EnabledButton->geometry().right() + 1;
    TrackNameField->setGeometry(nameLeft, 0, std::max(4, w - nameLeft), 16);
    TrackNameField->setVisible(true);
  }
  if (DevTypeField != nullptr) {
    // The label starts below the two control rows. In a low header the remaining height can be
    // negative, so it is raised to 0 for the geometry, and the label is hidden at 4 pixels or
    // less: a header 37 high hides it, one 38 high shows it.
    const int h = std::min(1000, HeaderPanel->height() - 33);
    DevTypeField->setGeometry(0, 33, std::max(4, w), std::max(0, h));
    DevTypeField->setVisible(h > 4);
  }
  // Just the width follows the header here. The left edge stays where PlaceProjectorControls put
  // it, since it depends on which controls stand before the bar.
  if (BrightnessRegler != nullptr)
    BrightnessRegler->setGeometry(BrightnessRegler->x(), 17, std::max(4, w - BrightnessRegler->x()), 16);
}

void TPCOMSpurControl::SetAddress(int32_t Value) {
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  const int32_t v = std::clamp(Value, MinAddress(), std::max(MinAddress(), MaxAddress()));
  // An earlier display may have cleared the new device's flags. Raising both makes the next
  // display fill the header afresh instead of leaving the previous device's values in it.
  if (TPComManager* m = Manager()) {
    TPCOMDevice* d = m->GetPCOMDevive(v);
    d->SetNeedsDisplayDevState(true);
    d->SetNeedsDisplayDevSettings(true);
  }
  TCustomSpurControl::SetAddress(v);
}

// The selection is mirrored into the device because DoActionForDevice reads it there, not from the
// tracks.
void TPCOMSpurControl::SetTrackSelected(bool Value) {
  TCustomSpurControl::SetTrackSelected(Value);
  if (TPCOMDevice* d = Device()) d->SetSelected(Value);
}

bool TPCOMSpurControl::GetTrackSelected() const {
  TPCOMDevice* d = Device();
  if (d == nullptr) return FTrackSelected;
  // The device's selection wins when it was changed elsewhere. The base setter is named explicitly
  // because this class's override would write the value back to the device, and the cast is needed
  // because a getter brings the track's copy up to date here.
  if (d->GetSelected() != FTrackSelected) const_cast<TPCOMSpurControl*>(this)->TCustomSpurControl::SetTrackSelected(d->GetSelected());
  return d->GetSelected();
}

void TPCOMSpurControl::Enable_Track(bool Value) {
  if (TPCOMDevice* d = Device()) {
    d->SetEnabled(Value);
    // DisplayStatus skips the enable button unless this flag is set, so it has to be raised before
    // the call at the end.
    d->SetNeedsDisplayDevState(true);
  }
  TCustomSpurControl::Enable_Track(Value);
  DisplayStatus();
}

bool TPCOMSpurControl::GetTrackEnabled() const {
  TPCOMDevice* d = Device();
  return d != nullptr ? d->GetEnabled() : FEnabled;
}

void TPCOMSpurControl::SpurBearbeitungsModusChanged() {
  // Insert modes take their cursor from the mode's description and bypass the base class. The
  // other modes are left to the base class.
  if (FMSControl != nullptr && IsPCOMInsertMode(FMSControl->SpurBearbeitungsModus())) {
    SetDefaultCursor(EditModeDescriptions(FMSControl->SpurBearbeitungsModus()).Cursor);
    return;
  }
  TCustomSpurControl::SpurBearbeitungsModusChanged();
}

// ---- the header's device controls ----------------------------------------------------------------------

void TPCOMSpurControl::UpdateDeviceClassControls() {
  TPCOMDevice* dev = Device();
  if (dev == nullptr) return;
  // A scan that finds another type may bring or take the focus button.
  const int32_t typ = Manager() != nullptr ? int32_t(Manager()->GetDevTypeForDevNr(FAddress)) : 0;
  if (dev->PCOMDeviceClass() == ActualPCOMDeviceClass && typ == ActualDevTyp) return;
  ActualPCOMDeviceClass = dev->PCOMDeviceClass();
  ActualDevTyp = typ;
  dev->SetNeedsDisplayDevSettings(true);  // the new controls show the device's settings
  const bool projector = ActualPCOMDeviceClass == PCOMDeviceClass_Projector;
  const bool lamp = projector || ActualPCOMDeviceClass == PCOMDeviceClass_0to10V_Adapter;
  // Takes the pointer by reference so that the member itself becomes null after the delete.
  // Deleting a null pointer does nothing, so controls that were never created can be passed too.
  auto drop = [](auto*& W) {
    delete W;
    W = nullptr;
  };
  if (lamp) {
    const bool focus = projector && ((typ >= 1 && typ <= 7) || typ == 21 || typ == 22) && !dev->Scan_DeviceOFF;
    if (focus && ControlFocusButton == nullptr) {
      ControlFocusButton = new QLabel(QStringLiteral("<>"), HeaderPanel);
      ControlFocusButton->setObjectName(QStringLiteral("ControlFocusButton"));
      ControlFocusButton->setFrameStyle(QFrame::Box | QFrame::Plain);
      ControlFocusButton->setAlignment(Qt::AlignCenter);
      ControlFocusButton->setToolTip(QStringLiteral("Adjust the focus: Move-left=forward, Move-right=backward"));
      ControlFocusButton->setGeometry(0, 17, 17, 16);
      ControlFocusButton->setAutoFillBackground(true);
      // A QLabel has no press or release signals, so eventFilter picks these events up for the
      // focus drive.
      ControlFocusButton->installEventFilter(this);
      ControlFocusButton->show();
    } else if (!focus) {
      // If the button goes away while it is held, the drive has to be stopped and the hidden mouse
      // pointer brought back first, because no release event will come from a deleted widget.
      if (!FFocusOrigin.isNull()) FocusReleased();
      drop(ControlFocusButton);
    }
    if (MaxBrightnessField == nullptr) {
      MaxBrightnessField = new TMouseUpDownEdit(HeaderPanel);
      MaxBrightnessField->setObjectName(QStringLiteral("MaxBrightnessField"));
      MaxBrightnessField->setToolTip(QStringLiteral("Maximum brightness / max-output / max-power"));
      MaxBrightnessField->setGeometry(0, 17, 32, 16);
      MaxBrightnessField->EvMouseUpDown = [this](QObject*, bool Up) { MaxBrightnessFieldMouseUpDown(Up); };
      MaxBrightnessField->OnExit = [this](QObject*) { MaxBrightnessFieldExit(); };
      MaxBrightnessField->show();
    }
    // Placed from the edge of MaxBrightnessField, which therefore has to be created before it.
    if (projector && SlideNrField == nullptr) {
      SlideNrField = new TMouseUpDownEdit(HeaderPanel);
      SlideNrField->setObjectName(QStringLiteral("SlideNrField"));
      SlideNrField->setToolTip(QStringLiteral("Tray-position / slide-number"));
      SlideNrField->setGeometry(MaxBrightnessField->geometry().right() + 1, 17, 32, 16);
      SetButtonFace(SlideNrField, Qt::yellow, QPalette().color(QPalette::Shadow));
      SlideNrField->EvMouseUpDown = [this](QObject*, bool Up) { SlideNrFieldMouseUpDown(Up); };
      SlideNrField->OnExit = [this](QObject*) { SlideNrFieldExit(); };
      SlideNrField->show();
    } else if (!projector) {
      drop(SlideNrField);
    }
    if (BrightnessRegler == nullptr) {
      BrightnessRegler = new TBrightnessRegler(HeaderPanel);
      BrightnessRegler->setObjectName(QStringLiteral("BrightnessRegler"));
      BrightnessRegler->SetMaxValue(100);
      // Changes not made with the mouse are dropped, so a value written by the display code can't
      // be taken for an input by the user.
      BrightnessRegler->EvValueChanged = [this](QObject*, bool ByMouse) {
        if (ByMouse) BrightnessReglerValueChanged();
      };
      BrightnessRegler->show();
    }
    // Closes or opens the gap that the focus button or slide field leaves when one of them comes
    // or goes.
    PlaceProjectorControls();
  } else {
    // A change to a non-lamp class can also happen during a focus drag, so it is ended here as
    // well before the button is deleted.
    if (!FFocusOrigin.isNull()) FocusReleased();
    drop(ControlFocusButton);
    drop(MaxBrightnessField);
    drop(SlideNrField);
    drop(BrightnessRegler);
  }
  if (ActualPCOMDeviceClass == PCOMDeviceClass_Relais_Adapter) {
    for (int i = 0; i < 4; ++i) {
      // Buttons that already exist are kept. They number the relays 1 to 4 for the user but are
      // indexed 0 to 3 in the device, and stand at 0, 33, 66 and 99 pixels.
      if (RelaisField[i] != nullptr) continue;
      auto* b = new QToolButton(HeaderPanel);
      b->setObjectName(QStringLiteral("RelaisField%1").arg(i));
      b->setAutoRaise(true);
      b->setCheckable(true);
      b->setText(QString::number(i + 1));
      b->setToolTip(QStringLiteral("State of relays ") + QString::number(i + 1));
      b->setGeometry(33 * i, 17, 32, 16);
      connect(b, &QToolButton::clicked, this, [this] { RelaisFieldClick(); });
      b->show();
      RelaisField[i] = b;
    }
  } else {
    for (auto*& b : RelaisField) drop(b);
  }
  const bool info = ActualPCOMDeviceClass == PCOMDeviceClass_RS232_MIDI_Adapter ||
                    ActualPCOMDeviceClass == PCOMDeviceClass_IR_Adapter;
  if (info && InfoByteField == nullptr) {
    InfoByteField = new QLabel(HeaderPanel);
    InfoByteField->setObjectName(QStringLiteral("InfoByteField"));
    InfoByteField->setGeometry(1, 17, std::max(4, HeaderPanel->width() - 2), 16);
    InfoByteField->show();
  } else if (!info) {
    drop(InfoByteField);
  }
  // New controls need the current header width, and the bar's width is set there too.
  ArrangeHeaderSymbols();
}

// Chains the second row from left to right: focus button if present, maximum brightness, slide
// number if present, and the bar over the rest. With a header 200 wide and all controls present,
// the fields start at 17 and 49 and the bar covers 119 pixels from 81. Without the focus button
// they start at 0 and 32, and the bar gets 136 pixels from 64.
void TPCOMSpurControl::PlaceProjectorControls() {
  if (MaxBrightnessField == nullptr) return;
  MaxBrightnessField->move(ControlFocusButton != nullptr ? ControlFocusButton->geometry().right() + 1 : 0, 17);
  int right = MaxBrightnessField->geometry().right();
  if (SlideNrField != nullptr) {
    SlideNrField->move(right + 1, 17);
    right = SlideNrField->geometry().right();
  }
  if (BrightnessRegler != nullptr)
    BrightnessRegler->setGeometry(right + 1, 17, std::max(4, HeaderPanel->width() - right - 1), 16);
}

void TPCOMSpurControl::DisplaySettings() {
  TCustomSpurControl::DisplaySettings();
  TPComManager* m = Manager();
  TPCOMDevice* dev = Device();
  if (m == nullptr || dev == nullptr || PCOMAddressField == nullptr) return;
  // Has to come before the fields are filled, as a change of class or type creates or deletes
  // them.
  UpdateDeviceClassControls();
  const QString address = TPComManager::StringFromVPComAddress(m->GetvPCOMAddressForDevNr(FAddress));
  PCOMAddressField->setText(address);
  PCOMAddressField->setToolTip(QStringLiteral("Assigned D-AVE address for this device: ") + address +
                               QStringLiteral("  --> ") +
                               m->StringRS232NrForVPCOMAddress(m->GetvPCOMAddressForDevNr(FAddress)));
  QString status;
  QString icon;
  switch (dev->PCOMDeviceClass()) {
    case PCOMDeviceClass_Projector: {
      // A fatal error hides the switched-off message, so the more serious one is seen. The lamp
      // and mode messages below are independent and add up in the same hint.
      if (dev->Scan_FatalError)
        status += QStringLiteral("\r\n FATAL ERROR: Projector indicates JAM. Turn it off and check the tray!");
      else if (dev->Scan_DeviceOFF)
        status += QStringLiteral("\r\n ERROR: No projector connected or connected projector is switched off.");
      if (dev->Scan_Lamp1Defect && dev->Scan_Lamp2Defect)
        status += QStringLiteral("\r\n FATAL ERROR: Both lamps are defect. Change lamps!");
      else if (dev->Scan_Lamp1Defect)
        status += QStringLiteral("\r\n Lamp1 is defect.");
      else if (dev->Scan_Lamp2Defect)
        status += QStringLiteral("\r\n Lamp2 is defect.");
      if (dev->Scan_Standby) status += QStringLiteral("\r\n Standby-mode is on.");
      if (dev->Scan_HighDuzev) status += QStringLiteral("\r\n HighDuzev is on.");
      if (dev->Scan_EconomyDuzev) status += QStringLiteral("\r\n LowDuzev is active (Economy-mode).");
      // Suffix for a single defective lamp. When both are defective the icon choice below normally
      // settles on "_L12DEF" before this is used.
      const QString lamp = dev->Scan_Lamp1Defect ? QStringLiteral("_L1DEF")
                           : dev->Scan_Lamp2Defect ? QStringLiteral("_L2DEF")
                                                   : QString();
      const QString base = QStringLiteral("IC_TRACK_PCOMDEVICE_PROJEKTOR");
      // The symbol shows one main state, most serious first: jam, off, standby, both lamps
      // defective, then the light level. A single lamp defect combines with the level, so lamp 2
      // defective with Scan_HighDuzev set gives "_L2DEF_HIGHLIGHT". In standby a single defect
      // shows in the hint but not in the symbol.
      if (dev->Scan_FatalError) icon = base + QStringLiteral("_FATALERROR");
      else if (dev->Scan_DeviceOFF) icon = base + QStringLiteral("_OFF");
      else if (dev->Scan_Standby) icon = base + QStringLiteral("_STANDBYACTIVE");
      else if (dev->Scan_Lamp1Defect && dev->Scan_Lamp2Defect) icon = base + QStringLiteral("_L12DEF");
      else if (dev->Scan_HighDuzev) icon = base + lamp + QStringLiteral("_HIGHLIGHT");
      else if (dev->Scan_EconomyDuzev) icon = base + lamp + QStringLiteral("_ECONOMYLIGHT");
      else icon = base + lamp;
      PlaceProjectorControls();
      break;
    }
    case PCOMDeviceClass_0to10V_Adapter: icon = QStringLiteral("IC_TRACK_PCOMDEVICE_0TO10V_ADAPTER"); break;
    case PCOMDeviceClass_Relais_Adapter: icon = QStringLiteral("IC_TRACK_PCOMDEVICE_RELAIS_ADAPTER"); break;
    case PCOMDeviceClass_RS232_MIDI_Adapter: icon = QStringLiteral("IC_TRACK_PCOMDEVICE_RS232_ADAPTER"); break;
    case PCOMDeviceClass_IR_Adapter: icon = QStringLiteral("IC_TRACK_PCOMDEVICE_IRA_ADAPTER"); break;
  }
  // Comparing names avoids setting the same pixmap again at each display.
  if (icon != TrackSymbolName) {
    TrackSymbolName = icon;
    TrackSymbol->setPixmap(DeviceTrackPicture(icon));
    if (dev->PCOMDeviceClass() == PCOMDeviceClass_0to10V_Adapter) PlaceProjectorControls();
  }
  ArrangeHeaderSymbols();
  const int32_t output = dev->Output();
  if (BrightnessRegler != nullptr) BrightnessRegler->SetOutputLimit(output);
  if (MaxBrightnessField != nullptr) {
    MaxBrightnessField->SetText(QString::number(output) + QStringLiteral("%"));
    // A red field warns that the output is limited below 100 percent.
    SetButtonFace(MaxBrightnessField, Qt::black, output >= 100 ? ButtonFace() : QColor(Qt::red));
  }
  const TPCOMDevTyp typ = m->GetDevTypeForDevNr(FAddress);
  // The type number is checked against the table's size before it is used as an index. A number
  // outside gives an empty name.
  const QString typeName = typ >= 0 && typ < PCOMDevTypCount ? QString::fromLatin1(PCOMDeviceInfos[typ].Name) : QString();
  DevTypeField->setText(typeName);
  const QString typeHint =
      QStringLiteral("Scanned devicetype: ") + typeName + QStringLiteral("  ") + dev->Scan_DeviceInfo + status;
  DevTypeField->setToolTip(typeHint);
  // A name given to the track (typed, or from the project file) becomes the device's.
  if (FTrackName != FLastTrackName) {
    // The last name seen is remembered so that a track name is handed over once. A device renamed
    // later keeps its new name instead of being overwritten at the next display. An empty track
    // name is remembered too but leaves the device's name alone.
    FLastTrackName = FTrackName;
    if (!FTrackName.isEmpty()) dev->SetDevName(FTrackName);
  }
  TrackNameField->setText(dev->GetDevName());
  TrackNameField->setToolTip(dev->GetDevName() + QStringLiteral("\r\n ") + typeHint);
  HeaderPanelHintText = TrackNameField->text() + QStringLiteral(" [") + QString::number(FAddress) +
                        QStringLiteral("]\r\n ") + typeHint;
  HeaderPanel->setToolTip(HeaderPanelHintText);
  // Cleared at the end because UpdateDeviceClassControls may have raised it during this very call.
  // DisplayStatus would otherwise start the settings display again.
  dev->SetNeedsDisplayDevSettings(false);
}

void TPCOMSpurControl::DisplayStatus() {
  TPComManager* m = Manager();
  TPCOMDevice* dev = Device();
  if (m == nullptr || dev == nullptr || EnabledButton == nullptr) {
    TCustomSpurControl::DisplayStatus();
    return;
  }
  // A change of class raises the settings flag, which is picked up near the end of this method, so
  // new controls are filled in the same pass.
  UpdateDeviceClassControls();
  if (dev->GetNeedsDisplayDevState()) {
    dev->SetNeedsDisplayDevState(false);
    QString glyph, hint;
    // The first true case decides the glyph: global standby covers everything else, then a port
    // that is not usable, then standby of the device, then plain enabled. A disabled device shows
    // no port error.
    if (m->GlobalStandbyMode()) {
      glyph = QStringLiteral("BM_BUTTON_GLOBALSTANDBY");
      hint = QStringLiteral("\"Global-standby-mode\" is active\r\n (Click to switch off \"Global-standby-mode\")");
    } else if (dev->GetEnabled() && !m->OutputEnabledForDevNr(FAddress)) {
      // No port is opened for the D-AVE bus, so an enabled device shows this until one is.
      glyph = QStringLiteral("BM_BUTTON_COM_ERROR");
      hint = QStringLiteral("Device is enabled, but the selected COM-port is not OK (") +
             m->StringRS232NrForVPCOMAddress(m->GetvPCOMAddressForDevNr(FAddress)) + QStringLiteral(")");
    } else if (dev->GetEnabled() && dev->IsActually_Standby()) {
      glyph = QStringLiteral("BM_BUTTON_DEVICESTANDBY");
      hint = QStringLiteral("Device is enabled, but a \"standby-command\" is active");
    } else if (dev->GetEnabled()) {
      glyph = QStringLiteral("BM_BUTTON_ENABLED");
      hint = QStringLiteral("Device is enabled");
      if (dev->PCOMDeviceClass() == PCOMDeviceClass_Projector)
        hint += QStringLiteral("\r\n (Projector will transport to zero and lamp will be switched off,\r\n  EKTAPRO´s enter standby-mode)");
    } else {
      glyph = QStringLiteral("BM_BUTTON_DISABLED");
      hint = QStringLiteral("Device is disabled");
    }
    // The icon is replaced when the glyph changes, but the hint is set each time because the port
    // text in it can change under the same glyph.
    if (glyph != EnabledGlyph) {
      EnabledGlyph = glyph;
      EnabledButton->setIcon(QIcon(DeviceTrackPicture(glyph)));
    }
    EnabledButton->setToolTip(hint);
    switch (dev->PCOMDeviceClass()) {
      case PCOMDeviceClass_Projector:
      case PCOMDeviceClass_0to10V_Adapter:
        if (BrightnessRegler != nullptr) {
          // The device counts brightness in tenths of a percent against the bar's 0 to 100, so 750
          // is shown as 75. A closed projector shutter dims the bar's colour without changing its
          // length.
          BrightnessRegler->UpdateValue(dev->IsActually_Brightness() / 10);
          BrightnessRegler->SetBalkenColor(dev->PCOMDeviceClass() == PCOMDeviceClass_Projector &&
                                                   dev->IsActually_ShutterClosed()
                                               ? QColor(128, 128, 0)
                                               : QColor(Qt::yellow));
        }
        if (SlideNrField != nullptr && SlideNrField->isVisible()) {
          const int32_t s = dev->IsActually_SlideNr();
          // Two values stand for no slide. Both are shown as an italic 0, while a real slide
          // number is upright.
          const bool none = s == 0 || s == PCOMNewTraySlide;
          QFont f = SlideNrField->font();
          f.setBold(true);
          f.setItalic(none);
          SlideNrField->setFont(f);
          SlideNrField->SetText(none ? QStringLiteral("0") : QString::number(s));
        }
        break;
      case PCOMDeviceClass_Relais_Adapter:
        // setChecked does not emit clicked, so showing the relay state does not end up in
        // RelaisFieldClick.
        for (int i = 0; i < 4; ++i)
          if (RelaisField[i] != nullptr) RelaisField[i]->setChecked(dev->GetIsActually_RelaisClosed(i));
        break;
      case PCOMDeviceClass_RS232_MIDI_Adapter:
        if (InfoByteField != nullptr) InfoByteField->setText(dev->Scan_RS232_String);
        break;
      case PCOMDeviceClass_IR_Adapter:
        if (InfoByteField != nullptr) {
          InfoByteField->setText(dev->Scan_IR_String);
          InfoByteField->setToolTip(dev->Scan_IR_String);
        }
        break;
    }
  }
  // Comes after the state part, and catches both settings changed in the device and controls
  // created above.
  if (dev->GetNeedsDisplayDevSettings()) DisplaySettings();
  TCustomSpurControl::DisplayStatus();
}

// ---- header actions -----------------------------------------------------------------------------------

void TPCOMSpurControl::BrightnessReglerValueChanged() {
  if (Playing() || BrightnessRegler == nullptr) return;
  // The manager sends nothing; the device shows the value at the next status display.
  ForEachActionDevice([](TPCOMDevice* d) { d->SetNeedsDisplayDevState(true); });
}

void TPCOMSpurControl::MaxBrightnessFieldMouseUpDown(bool MovedUp) {
  TPCOMDevice* own = Device();
  if (Playing() || own == nullptr) return;
  // The new limit is taken from the own device and set on all devices of the action as one
  // absolute value. With the own device at 80 and another at 60, a step up puts both at 81. It is
  // computed before the loop because the loop changes the own device.
  const int32_t limit = own->Output() + (MovedUp ? 1 : -1);
  ForEachActionDevice([limit](TPCOMDevice* d) { d->SetOutput(limit); });
  DisplaySettings();
}

void TPCOMSpurControl::MaxBrightnessFieldExit() {
  if (Playing() || MaxBrightnessField == nullptr) return;
  QString t = MaxBrightnessField->text();
  // The percent sign that DisplaySettings appends has to go before the number is read, so "80%"
  // gives 80. Text that is still not a number leaves the devices as they are.
  t.remove(QLatin1Char('%')).remove(QLatin1Char(',')).remove(QLatin1Char('.'));
  bool ok = false;
  const int32_t v = t.trimmed().toInt(&ok);
  if (!ok) return;
  ForEachActionDevice([v](TPCOMDevice* d) {
    if (d->Output() != v) d->SetOutput(v);
  });
  DisplaySettings();
}

void TPCOMSpurControl::SlideNrFieldMouseUpDown(bool MovedUp) {
  if (Playing()) return;
  ForEachActionDevice([MovedUp](TPCOMDevice* d) {
    // Each device steps from its own slide, so devices standing at different slides are judged
    // separately.
    const int32_t want = d->IsActually_SlideNr() + (MovedUp ? 1 : -1);
    if (want > d->TraySize() + 1 || want < 0) d->SetNeedsDisplayDevState(true);
  });
}

void TPCOMSpurControl::SlideNrFieldExit() {
  TPCOMDevice* own = Device();
  if (Playing() || own == nullptr || SlideNrField == nullptr) return;
  bool ok = false;
  const int32_t v = SlideNrField->text().remove(QLatin1Char(',')).remove(QLatin1Char('.')).trimmed().toInt(&ok);
  if (!ok) return;
  // The typed number becomes a step relative to the own device. With the own device at 10 and 15
  // typed the step is 5, so another device at 20 is checked against 25. A target below 0 or beyond
  // that device's tray size flags it for a fresh display.
  const int32_t delta = v - own->IsActually_SlideNr();
  ForEachActionDevice([delta](TPCOMDevice* d) {
    const int32_t want = d->IsActually_SlideNr() + delta;
    if (want > d->TraySize() || want < 0) d->SetNeedsDisplayDevState(true);
  });
}

void TPCOMSpurControl::RelaisFieldClick() {
  if (Playing()) {
    DisplayStatus();
    return;
  }
  // The relay bits go to the manager, which drives no bus: the buttons show the device again.
  ForEachActionDevice([](TPCOMDevice* d) { d->SetNeedsDisplayDevState(true); });
}

void TPCOMSpurControl::PCOMAddressFieldClick() {
  TPComManager* m = Manager();
  if (m == nullptr) return;
  // The dialog is handed the button, and the address is read back from the button's text. Text
  // that does not parse changes nothing in the manager, and DisplaySettings then writes the
  // assigned address into the button again.
  SelectPCOMAddressDLG().Execute(PCOMAddressField);
  int32_t a = 0;
  if (TPComManager::vPComAddressFromString(PCOMAddressField->text(), a)) m->SetvPCOMAddressForDevNr(FAddress, a);
  DisplaySettings();
}

// ---- painting and the mouse --------------------------------------------------------------------------

void TPCOMSpurControl::PaintCommandLists(QPainter* SpurGraph) {
  // Without a clip set by the caller the whole track is painted.
  const QRect clip = SpurClipRect.isEmpty() ? rect() : SpurClipRect;
  const int64_t from = PixelToPosition(clip.left());
  // QRect::right() is the last pixel inside the rectangle, so one is added to cover that pixel as
  // well.
  const int64_t to = PixelToPosition(clip.right() + 1);
  TPCOMDevice* dev = Device();
  // Later lists are painted over earlier ones: fades lie at the bottom, then shutter, transport,
  // relay and standby, with RS232 and IR on top.
  for (int32_t index : {0, 2, 1, 4, 3, 5, 6}) {
    // Slide positions are recalculated on demand, right before the transports that show them are
    // painted.
    if (dev != nullptr && index == 1 && dev->RecalcTransportCommandsBeforeDisplaying) dev->ReCalc_SlideTransportCommands();
    if (dev != nullptr && index == 4 && dev->RecalcRelaisCommandsBeforeDisplaying) {
      // Queues a repaint of the whole track, because recalculated relay states can also show
      // outside the current clip.
      update();
      dev->ReCalc_RelaisCommands();
    }
    if (TCommandList* l = UsedCommandList(index, FAddress)) PaintCommandList(l, from, to, SpurGraph);
  }
}

bool TPCOMSpurControl::ActualCommandMehrSpurModusVerarbeitung() {
  const bool done = TCustomSpurControl::ActualCommandMehrSpurModusVerarbeitung();
  TCommandListmanager* store = Store();
  if (done && store != nullptr && dynamic_cast<TPCOMCommand*>(store->ActualCommand()) != nullptr) {
    // All tracks are repainted, since a command can belong to a group with members on other
    // tracks.
    if (FMSControl != nullptr) FMSControl->Invalidate_Tracks();
    update();
  }
  return done;
}

// Decides what the mouse would do at its place. The command already under the mouse is asked
// first, then the lists are searched, and in an insert mode a press on free space creates
// commands. Modes that belong to neither case, an open command editor and a result that stays idle
// are handed to the base class.
TMehrSpurmodus TPCOMSpurControl::MehrSpurModusVerarbeitung_Idle() {
  if (FMSControl == nullptr || Store() == nullptr) return TCustomSpurControl::MehrSpurModusVerarbeitung_Idle();
  const TSBMModus mode = FMSControl->SpurBearbeitungsModus();
  if ((mode != SBM_Normal && !IsPCOMInsertMode(mode)) || CustomCommandEditor_IsExecuting())
    return TCustomSpurControl::MehrSpurModusVerarbeitung_Idle();
  TMehrSpurmodus result = msmIdle;
  if (TCustomCommand* c = ActualCommandAtMouse()) result = c->CalcCommandMehrSpurModus(this, ScanAllModi);
  if (result == msmIdle) {
    // Later commands, and transports before fades, win.
    TStoreAccess access(Store(), false);
    const int64_t first = FMSControl->Position();
    const int64_t last = first + FMSControl->Bereich();
    for (int32_t index : {1, 2, 3, 4, 5, 6, 0}) {
      TCommandList* l = access.Held() ? UsedCommandList(index, FAddress) : nullptr;
      if (l == nullptr) continue;
      // Walks back from the last command in the visible range, so the one that starts later is
      // asked first. The walk ends at a command that finishes before the view begins, or as soon
      // as one answers.
      for (int32_t i = l->IndexOfLastCommandInPosition(last); i >= 0 && result == msmIdle; --i) {
        TCustomCommand* c = l->GetCommand(i);
        if (c == nullptr) continue;
        if (c->StartZeit() + c->Dauer() < first) break;
        result = c->CalcCommandMehrSpurModus(this, ScanAllModi);
      }
      if (result != msmIdle) break;
    }
  }
  // Reached when no command answered, so a press on an existing command edits it instead of
  // putting a new one on top. The access for the search has ended by now, which matters because
  // the insertion asks for its own.
  if (result == msmIdle && (MausKeys & 1) != 0 && IsPCOMInsertMode(mode)) result = InsertCommandsAtMouse(mode);
  if (result == msmIdle) return TCustomSpurControl::MehrSpurModusVerarbeitung_Idle();
  FNextMehrSpurModus = result;
  return result;
}

// Creates one command per device of the action at the mouse position, selects and groups them,
// records one undo step and starts the drag mode that shapes the new command. Returns msmIdle when
// editing is locked, the store can't be accessed or nothing was created, and the caller then
// carries on as for an empty spot.
TMehrSpurmodus TPCOMSpurControl::InsertCommandsAtMouse(TSBMModus Mode) {
  TCommandListmanager* store = Store();
  if (store == nullptr || FMSControl == nullptr || FMSControl->EditingLocked()) return msmIdle;
  struct TModeRow {
    TMehrSpurmodus MouseMode;
    int32_t Cursor;
    const char* Undo;
  };
  // One row per insert mode, in the order of the modes and of the switch below. The row gives the
  // drag that follows, its cursor and the undo text.
  static const TModeRow kRows[] = {
      {msmPCMoveEndHelligkeitAndDauer, 121, "D-AVE track: Created (Grouped) new fade commands"},
      {msmPCMoveEndHelligkeitAndDauer, 121, "D-AVE track: Created (Grouped) new fade with transport commands"},
      {msmPCMoveEndHelligkeitAndDauer, 121, "D-AVE track: Created (Grouped) new flash commands"},
      {msmMoveCommand, 120, "D-AVE track: Created (Grouped) new transport commands"},
      {msmMoveDauer, 124, "D-AVE track: Created (Grouped) new shutter commands"},
      {msmMoveDauer, 124, "D-AVE track: Created (Grouped) new standby commands"},
      {msmMoveCommand, 120, "D-AVE track: Created (Grouped) new relay commands"},
      {msmMoveCommand, 120, "D-AVE track: Created (Grouped) new RS232 commands"},
      {msmMoveCommand, 120, "D-AVE track: Created (Grouped) new IR commands"},
  };
  const TModeRow& row = kRows[Mode - SBM_InsertPCOMFadeCommands];
  const bool lampMode = Mode <= SBM_InsertPCOMFlashCommands;
  const int64_t P = PixelToPosition(MausPos.x());
  const int64_t oneSecond = TransportHook().MSToPosition(kOneSecondMS);
  const bool fromPrev = lampMode && TimelineServicesHook().InsertValuesMode() == ivPrevCommand;
  std::vector<TCustomCommand*> made;
  TCustomCommand* own = nullptr;
  {
    TStoreAccess access(store, true);
    if (!access.Held()) return msmIdle;
    // Looked up before anything is created, so a new command can't be found as its own model.
    TCustomCommand* reference = nullptr;
    if (fromPrev)
      if (TCommandList* lamps = GetTrackCommandList(TPCOMLampCommand::StaticClass(), FAddress, false))
        reference = lamps->LastCommandInPosition(P);
    const bool multi = store->MultiSelect;
    // Turned off so that the first Select starts a new selection. It is turned on after that, so
    // the following commands are added to it.
    store->MultiSelect = false;
    for (int32_t d = 0; d < PCOMDeviceCount; ++d) {
      if (!DoActionForDevice(d)) continue;
      TPCOMCommand* c = nullptr;
      switch (Mode - SBM_InsertPCOMFadeCommands) {
        case 0:
        case 1: c = TCustomCommand::CreateCommand<TPCOMLampCommand>(store); break;
        case 2: c = TCustomCommand::CreateCommand<TPCOMFlashCommand>(store); break;
        case 3: c = TCustomCommand::CreateCommand<TPCOMTransportCommand>(store); break;
        case 4: c = TCustomCommand::CreateCommand<TPCOMShutterCommand>(store); break;
        case 5: c = TCustomCommand::CreateCommand<TPCOMStandbyCommand>(store); break;
        case 6: c = TCustomCommand::CreateCommand<TPCOMRelaisCommand>(store); break;
        case 7: c = TCustomCommand::CreateCommand<TPCOMRS232Command>(store); break;
        default: c = TCustomCommand::CreateCommand<TPCOMIRCommand>(store); break;
      }
      if (c == nullptr) continue;
      // Address and start must be set before the lamp branch looks for the command before this
      // one, since both decide which neighbour that is.
      c->SetAddress(d);
      c->SetStartZeit(P);
      // Flash commands take this branch too, which is why the mode is tested again inside it.
      if (auto* lamp = dynamic_cast<TPCOMLampCommand*>(c)) {
        if (reference != nullptr && d == FAddress) lamp->LoadReferenceDataFromCommand(reference, false);
        auto* prev = dynamic_cast<TPCOMLampCommand*>(lamp->CommandAtRelativePos(-1));
        const bool lit = prev != nullptr && prev->EndHelligkeit() > 0;
        // New fades alternate: after a command that ends above 0 the new one goes to 0, otherwise
        // it goes to 100. With no earlier command the first fade therefore goes up.
        lamp->SetEndHelligkeit(lit ? 0 : 100);
        if (Mode != SBM_InsertPCOMFlashCommands) lamp->CheckRecalcCalulatedPositions(false, true);
      } else if (auto* t = dynamic_cast<TPCOMTransportCommand*>(c)) {
        t->SetIsRelativeTransport(true);
        t->SetSlideSteps(1);
        t->SetDauer(oneSecond);
      } else {
        c->SetDauer(oneSecond);
      }
      store->Select(c);
      store->MultiSelect = true;
      made.push_back(c);
      if (d == FAddress) own = c;
      auto* fade = dynamic_cast<TPCOMLampCommand*>(c);
      // A fade that ends dark is followed by one slide step, so that the tray moves while the lamp
      // is down. The step starts where the fade ends: a fade starting at 5000 and lasting 2000
      // puts it at 7000. Fades that go up get none.
      if (Mode == SBM_InsertPCOMFadeCommandsWithTransport && fade != nullptr && fade->EndHelligkeit() == 0) {
        auto* t = TCustomCommand::CreateCommand<TPCOMTransportCommand>(store);
        t->SetAddress(d);
        t->SetStartZeit(fade->StartZeit() + fade->Dauer());
        t->SetIsRelativeTransport(true);
        t->SetSlideSteps(1);
        t->SetDauer(0);
        store->Select(t);
        made.push_back(t);
      }
    }
    // The command on this track becomes the current one, because the drag that follows is carried
    // out from here, whatever was created last.
    if (own != nullptr) store->SetActualCommand(own);
    // A single command needs no group. With several devices, or a fade plus its transport, all of
    // them are held together.
    if (made.size() > 1) store->BuildGroup(false);
    store->MultiSelect = multi || !made.empty();
    store->UpdateLists(true, false);
  }
  if (made.empty()) return msmIdle;
  FMSControl->Invalidate_TracksOfClassAndAddress(SpurClass(), FAddress);
  // Recorded after the store access has ended and once for the whole insertion, so a single undo
  // removes the commands of all devices.
  const QString text = QString::fromLatin1(row.Undo);
  { TUndoStep step(Store(), text, true); }
  SetDefaultCursor(row.Cursor);
  if (auto* lamp = dynamic_cast<TPCOMLampCommand*>(own)) {
    // Onto the new command's end handle, so the drag shapes it at once.
    const int32_t h = height();
    // The end level sets the height: on a track 60 pixels high, level 100 lies at y 0 and level 0
    // at y 60. The offset is cleared so that the command doesn't jump at the first movement.
    MausPos = QPoint(PositionToPixel(lamp->StartZeit() + lamp->Dauer()), h - h * lamp->EndHelligkeit() / 100);
    MausToCommandYOffset = 0;
  } else {
    MausMoved = true;
  }
  SetMehrSpurModus(row.MouseMode);
  return row.MouseMode;
}

bool TPCOMSpurControl::ShiftPressOnRelayMarker(QMouseEvent* Event) {
  // The mouse position has to be stored first, as the search and the hit test below both read
  // MausPos.
  TakeMouse(Event->position().toPoint(), Event->buttons());
  TCustomCommand* relay = nullptr;
  {
    TStoreAccess access(Store(), false);
    // A selected relay's markers reach right of its (zero) duration: ask the commands themselves.
    TCommandList* l = access.Held() ? UsedCommandList(4, FAddress) : nullptr;
    for (int32_t i = l != nullptr ? l->IndexOfLastCommandInPosition(PixelToPosition(MausPos.x())) : -1;
         i >= 0 && relay == nullptr; --i) {
      TCustomCommand* c = l->GetCommand(i);
      if (c != nullptr && c->Selected() && c->IsPosInCommand(this, MausPos, nullptr, false)) relay = c;
      // Ends the walk once a command starts more than one track height to the left of the mouse,
      // as the markers are not expected to reach further. With a height of 40 and the mouse at
      // 300, a command starting at pixel 259 is the last one tested.
      if (c != nullptr && PositionToPixel(c->StartZeit()) < MausPos.x() - height()) break;
    }
  }
  if (relay == nullptr || !relay->Selected()) return false;
  FMSControl->ActualSpurControl = this;
  // Just a click action uses the press up. Any other answer resets the mode to idle and returns
  // false, so mousePressEvent goes on as if no marker had been there.
  if (relay->CalcCommandMehrSpurModus(this, ScanAllModi) == msmClickAction) {
    FMSControl->Invalidate_Tracks();
    return true;
  }
  SetMehrSpurModus(msmIdle);
  return false;
}

void TPCOMSpurControl::mousePressEvent(QMouseEvent* Event) {
  // The timeline takes a Shift press for marking an area; on a relay marker it steps the relay.
  if (FMSControl != nullptr && Store() != nullptr && Event->button() == Qt::LeftButton &&
      (Event->modifiers() & Qt::ShiftModifier) != 0 && FMSControl->SpurBearbeitungsModus() == SBM_Normal &&
      ShiftPressOnRelayMarker(Event))
    return;
  // Presses outside the insert modes belong to the base class. What follows handles a left press
  // in an insert mode.
  if (FMSControl == nullptr || Event->button() != Qt::LeftButton ||
      !IsPCOMInsertMode(FMSControl->SpurBearbeitungsModus()) || Store() == nullptr) {
    TCustomSpurControl::mousePressEvent(Event);
    return;
  }
  try {
    TakeMouse(Event->position().toPoint(), Event->buttons());
    MausMoved = false;
    FMSControl->ActualSpurControl = this;
    // Drops an edit step left from an earlier drag before a new action begins.
    FEditStep.reset();
    // Either picks up the command under the mouse or inserts new ones. The mode it returns isn't
    // needed, as it has already been stored.
    MehrSpurModusVerarbeitung_Idle();
    FMSControl->Invalidate_Tracks();
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("TPCOMSpurControl.MouseDown exception: ") + QString::fromUtf8(e.what()), true, false, kTag);
  }
}

// ---- curves dropped from the curve editor -------------------------------------------------------------

bool TPCOMSpurControl::DragOverEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y) {
  // The base class is asked first and its yes stands. This class just adds curves, which are
  // accepted over a command in the fade list while editing is not locked.
  const bool base = TCustomSpurControl::DragOverEvent(Sender, Source, X, Y);
  if (base || Source == nullptr || FMSControl == nullptr || FMSControl->EditingLocked() ||
      !Source->hasFormat(kCurveMimeType))
    return base;
  TStoreAccess access(Store(), false);
  return access.Held() && FindCommandAtPos(UsedCommandList(0, FAddress), QPoint(X, Y), 10) != nullptr;
}

bool TPCOMSpurControl::DragDropEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y) {
  if (Source == nullptr || !Source->hasFormat(kCurveMimeType)) return TCustomSpurControl::DragDropEvent(Sender, Source, X, Y);
  if (FMSControl == nullptr || FMSControl->EditingLocked()) return false;
  TCustomCommand* c = nullptr;
  {
    // Access is held for the search alone. ApplyDroppedCurve may open a dialog, and the store
    // should not stay held while it waits for the user.
    TStoreAccess access(Store(), false);
    if (access.Held()) c = FindCommandAtPos(UsedCommandList(0, FAddress), QPoint(X, Y), 10);
  }
  if (c == nullptr) return false;
  ApplyDroppedCurve(c, QString::fromUtf8(Source->data(kCurveMimeType)));
  return true;
}

void TPCOMSpurControl::ApplyDroppedCurve(TCustomCommand* C, const QString& Name) {
  TCommandListmanager* store = Store();
  if (C == nullptr || store == nullptr || FMSControl == nullptr) return;
  const QString text = QStringLiteral("Dropped curve over D-AVE command");
  // The question about flash curves is asked at most once per drop, and the answer holds for all
  // flashes in the selection.
  bool asked = false, confirmed = false;
  TFlashCommandCurveSelectorDLG& dlg = FlashCommandCurveSelectorDLG();
  // Begun just before the first change; recorded after the last however the drop ends.
  std::optional<TUndoStep> step;
  // Opens the undo step at the first real change, so a drop that is cancelled leaves no empty step
  // behind. Further calls do nothing.
  auto open = [&] {
    if (!step) step.emplace(store, text);
  };
  auto apply = [&](TCustomCommand* X) {
    // Flashes are tested first because they would also pass as lamp commands and would then get
    // the fade curve without the question.
    if (auto* f = dynamic_cast<TPCOMFlashCommand*>(X)) {
      if (!asked) {
        asked = true;
        confirmed = dlg.Execute(QStringLiteral("Select curves to set")) == 1;
      }
      // A refusal skips the flashes, while plain fades in the same selection still get the curve.
      if (!confirmed) return;
      open();
      if (dlg.SelectFadeCurve) f->SetCurveName(Name);
      if (dlg.SelectFlashUpCurve) f->SetFlashUpCurveName(Name);
      if (dlg.SelectFlashDownCurve) f->SetFlashDownCurveName(Name);
    } else if (auto* l = dynamic_cast<TPCOMLampCommand*>(X)) {
      // Fades record the same step as flashes, so the drop can be undone.
      open();
      l->SetCurveName(Name);
    } else {
      return;
    }
    X->Refresh();
  };
  apply(C);
  // The rest of the selection follows when the dropped-on command is part of it and single mode is
  // off. A drop on an unselected command changes that one alone.
  if (C->Selected() && !MainWindowHook().Action_Modes_SingleMode_Active()) {
    // Collected before any of them is changed, so the loop does not depend on the selection
    // staying the same while curves are set and the dialog is open.
    std::vector<TCustomCommand*> others;
    for (int32_t i = 0; i < store->SelectedCommandsCount(); ++i)
      if (TCustomCommand* s = store->GetSelectedCommands(i); s != C && dynamic_cast<TPCOMLampCommand*>(s) != nullptr)
        others.push_back(s);
    for (TCustomCommand* s : others) apply(s);
  }
  if (step) {
    // Ending the step here records it after the last change and before the tracks are repainted.
    // The window comes to the front just when something was changed.
    step.reset();
    if (QWidget* w = window()) w->raise();
  }
  FMSControl->Invalidate_Tracks();
}

// ---- registration -----------------------------------------------------------------------------------------

void RegisterDeviceTrackClasses() {
  // Makes both device track classes known to the registry, so this has to run before tracks of
  // these classes are looked up there.
  RegisterSpurControlClass(TPCOMSpurControl::StaticClass());
  RegisterSpurControlClass(TDMXSpurControl::StaticClass());
}

bool TPCOMSpurControl::eventFilter(QObject* Watched, QEvent* Event) {
  // The pointer is tested as well, since the button exists for some projectors only. Handled
  // presses and releases return true, which keeps them from being processed any further.
  if (ControlFocusButton != nullptr && Watched == ControlFocusButton) {
    auto* mouse = dynamic_cast<QMouseEvent*>(Event);
    if (Event->type() == QEvent::MouseButtonPress && mouse != nullptr && mouse->button() == Qt::LeftButton) {
      FocusPressed(mouse->globalPosition().toPoint());
      return true;
    }
    if (Event->type() == QEvent::MouseButtonRelease && mouse != nullptr && mouse->button() == Qt::LeftButton) {
      FocusReleased();
      return true;
    }
  }
  return TCustomSpurControl::eventFilter(Watched, Event);
}

void TPCOMSpurControl::FocusPressed(const QPoint& Pointer) {
  if (ControlFocusButton == nullptr) return;
  // A null origin means that the button is not held, and QPoint(0, 0) counts as null. A press at
  // exactly that point is therefore stored as (1, 1).
  FFocusOrigin = Pointer.isNull() ? QPoint(1, 1) : Pointer;
  FFocusDirection = 0;
  QPalette p = ControlFocusButton->palette();
  p.setColor(QPalette::Window, p.color(QPalette::Highlight));
  ControlFocusButton->setPalette(p);
  // The pointer is hidden because FocusStep keeps putting it back. Override cursors stack, so this
  // call needs its one matching restore in FocusReleased.
  QGuiApplication::setOverrideCursor(Qt::BlankCursor);
  // Not a loop that holds the main thread: the 100 ms steps run from a timer while it is held.
  if (FFocusTimer == nullptr) {
    // Created at the first press and used again later. The track owns it as its parent.
    FFocusTimer = new QTimer(this);
    FFocusTimer->setInterval(100);
    connect(FFocusTimer, &QTimer::timeout, this, [this] { FocusStep(QCursor::pos()); });
  }
  FFocusTimer->start();
}

// Turns the pointer's movement since the last step into a direction, and sends to the device just
// when that changes. With the origin at x 500 and the pointer at 495, focus forward is sent once
// and the pointer goes back to 500. If it has not moved by the next step, the direction is 0 and a
// stop is sent.
void TPCOMSpurControl::FocusStep(const QPoint& Pointer) {
  if (FFocusOrigin.isNull() || ControlFocusButton == nullptr) return;
  const int32_t direction = Pointer.x() < FFocusOrigin.x() ? -1 : Pointer.x() > FFocusOrigin.x() ? 1 : 0;
  if (direction != FFocusDirection) {
    FFocusDirection = direction;
    TPComManager* m = Manager();
    if (direction < 0) {
      if (m != nullptr) m->SendOutFocusForwardToDevNr(FAddress);
      ControlFocusButton->setText(QStringLiteral("<<"));
    } else if (direction > 0) {
      if (m != nullptr) m->SendOutFocusBackwardToDevNr(FAddress);
      ControlFocusButton->setText(QStringLiteral(">>"));
    } else {
      if (m != nullptr) m->SendOutFocusStopToDevNr(FAddress);
      ControlFocusButton->setText(QStringLiteral("<>"));
    }
  }
  // Moving the pointer back makes each step measure fresh movement, and keeps a long drag from
  // running into the edge of the screen.
  if (Pointer != FFocusOrigin) QCursor::setPos(FFocusOrigin);
}

void TPCOMSpurControl::FocusReleased() {
  if (FFocusTimer != nullptr) FFocusTimer->stop();
  // A release without a press, or a second one, ends here. Otherwise the restore below would take
  // away an override cursor that was set by someone else.
  if (FFocusOrigin.isNull()) return;
  FFocusOrigin = QPoint();
  FFocusDirection = 0;
  // The stop is sent even when the last step already sent one, so the drive does not go on after
  // the release.
  if (TPComManager* m = Manager()) m->SendOutFocusStopToDevNr(FAddress);
  if (ControlFocusButton != nullptr) {
    // An empty palette removes the pressed colour and lets the button take its colours from its
    // parent again.
    ControlFocusButton->setPalette(QPalette());
    ControlFocusButton->setText(QStringLiteral("<>"));
  }
  QGuiApplication::restoreOverrideCursor();
}
