// TCustomSpurControl: track classes, painting of the visible commands, mouse editing, drops
// and persistence of one track.

#include "timeline/MehrSpur_Component_SpurControl.h"
#include "timeline/MehrSpur_Component_Cursor.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Undo_Step.h"
#include "timeline/MehrSpur_Component.h"
#include "timeline/MehrSpur_Component_Registry.h"
#include "ui/Form_ORVBaseClass.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QMimeData>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <exception>
#include <optional>
#include <memory>
#include <mutex>

namespace {

// Snapping is measured on screen, so its reach in time grows as the view zooms out: at 100 samples
// per pixel, 6 pixels are 600 samples. Mouse edits and drops share the value.
constexpr int32_t kSnapRangePixels = 6;
// Pixels around a command that still count as a hit. Hover, press, double click and context menu
// share it, so they agree on which command is under the pointer.
constexpr int32_t kHitTolerancePixels = 2;
// Shared access for painting: a store busy longer than this gets its repaint in the idle step.
constexpr uint32_t kPaintLockTimeOutMs = 20;
const QString kTag = QStringLiteral("Timeline");

const QColor kTrackBack(46, 48, 54);
const QColor kTrackBackSelected(58, 62, 74);
const QColor kTrackBackActual(52, 56, 66);
const QColor kAreaBrush(0x80, 0xFF, 0x00, 0x40);
const QColor kCommandFrame(20, 24, 30);
const QColor kActualTrackMark(235, 160, 40);
constexpr int32_t kThemeNoColor = 536870911;  // the packed "no colour"
const QColor kHeaderBack(38, 40, 46);
const QColor kHeaderBackSelected(60, 80, 120);

// A function-local static is built on first use, so classes can be registered from static
// initialisers in other source files whatever their order. Registry() below works the same way.
std::recursive_mutex& RegistryLock() {
  static std::recursive_mutex m;
  return m;
}
// The list holds plain pointers and owns nothing, so a registered class description must live as
// long as the program looks classes up.
std::vector<const TSpurControlClassInfo*>& Registry() {
  static std::vector<const TSpurControlClassInfo*> r;
  return r;
}

// Paint and mouse handlers catch their exceptions and end here, because an exception must not
// travel through Qt's event loop. The entry names the track type and address, so one faulty track
// can be told from its neighbours.
void LogTrackException(const TCustomSpurControl* Track, const char* Operation, const std::exception& e) {
  LogEntry(Track->SpurTypeDescription() + QStringLiteral("-track(Address[") +
               QString::number(Track->FAddress) + QStringLiteral("]).") + QString::fromLatin1(Operation) +
               QStringLiteral(" exception: ") + QString::fromUtf8(e.what()),
           true, false, kTag);
}

// The store when it allows reads now, else nullptr (a guard over nullptr holds nothing).
TCommandListmanager* ReadableStore(TCommandListmanager* S) {
  return S != nullptr && S->AllowCommandsAccess_Mode() ? S : nullptr;
}

}  // namespace

namespace {
// Holds the one shared set of track images and brushes. An empty slot means not built yet;
// RebuildTrackGraphics empties it and the next TrackGraphics call fills it again.
std::unique_ptr<TTrackGraphics>& GraphicsSlot() {
  static std::unique_ptr<TTrackGraphics> g;
  return g;
}

QImage Glyph(bool Enabled) {
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(20, 20, 20), 1));
  p.setBrush(Enabled ? QColor(60, 200, 80) : QColor(110, 110, 110));
  p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  if (!Enabled) {
    p.setPen(QPen(QColor(220, 60, 60), 2));
    p.drawLine(4, 12, 12, 4);
  }
  return img;
}
}  // namespace

// Builds the set on first use and returns the same one afterwards. The application object must
// exist by then, because the palette is read. Do not keep the returned reference across
// RebuildTrackGraphics, which destroys the set.
const TTrackGraphics& TrackGraphics() {
  auto& g = GraphicsSlot();
  if (g) return *g;
  g = std::make_unique<TTrackGraphics>();
  g->Anfasser_Normal = QImage(6, 6, QImage::Format_ARGB32_Premultiplied);
  g->Anfasser_Normal.fill(QColor(240, 240, 240));
  {
    QPainter p(&g->Anfasser_Normal);
    p.setPen(QColor(0, 0, 0));
    // An outline drawn with a one-pixel pen covers one pixel more than the given size, so 5 by 5
    // frames the whole 6 by 6 image. The 11 by 11 outline below does the same for 12 by 12.
    p.drawRect(0, 0, 5, 5);
  }
  g->Anfasser_DropTarget = QImage(12, 12, QImage::Format_ARGB32_Premultiplied);
  g->Anfasser_DropTarget.fill(Qt::transparent);
  {
    QPainter p(&g->Anfasser_DropTarget);
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(255, 200, 0));
    p.drawRect(0, 0, 11, 11);
  }
  g->Glyph_Enabled = Glyph(true);
  g->Glyph_Disabled = Glyph(false);
  g->Pattern = QImage(6, 6, QImage::Format_ARGB32_Premultiplied);
  g->Pattern.fill(Qt::transparent);
  // Sets the pixels from (0,5) up to (5,0). Tiled, the next image continues at (6,5), so the
  // diagonals join without gaps.
  for (int i = 0; i < 6; ++i) g->Pattern.setPixelColor(i, 5 - i, QColor(255, 255, 255, 90));
  QImage shade(16, 48, QImage::Format_ARGB32_Premultiplied);
  QColor shadow = QApplication::palette().color(QPalette::Shadow);
  shadow.setAlpha(80);
  shade.fill(shadow);
  g->ShadingBrush = QBrush(shade);
  QLinearGradient orange(0, 0, 0, 48);
  orange.setColorAt(0, QColor(255, 190, 80));
  orange.setColorAt(1, QColor(210, 110, 0));
  g->InProgressBrush = QBrush(orange);
  g->HatchedPen = QPen(QBrush(QColor(255, 255, 255, 140), Qt::BDiagPattern), 3);
  // fromRgba is needed for the transparency: the QColor constructor that takes a packed value
  // ignores its alpha byte.
  g->GreenBrush = QBrush(QColor::fromRgba(0x8000FF00u));
  g->RedBrush = QBrush(QColor::fromRgba(0x80FF0000u));
  g->ShadowBrush = QBrush(QColor::fromRgba(0x50000000u));
  // The order must follow the values of TBackgroundType, because DrawBackgroundImages and
  // PaintTrackBackground use the type directly as an index into Background.
  const QColor bodies[4] = {kTrackBack, kAreaBrush, kTrackBackSelected, kTrackBackActual};
  for (int i = 0; i < 4; ++i) {
    // One pixel is wide enough, since the image holds a single colour and is stretched over the
    // band when drawn.
    g->Background[i] = QImage(1, 48, QImage::Format_ARGB32_Premultiplied);
    g->Background[i].fill(bodies[i]);
  }
  auto edge = [](int32_t H, const QColor& C) {
    QImage e(1, H, QImage::Format_ARGB32_Premultiplied);
    e.fill(C);
    return e;
  };
  g->EdgeTop_Normal = edge(2, QColor(255, 255, 255, 0x18));
  g->EdgeTop_Selected = edge(2, QColor(120, 160, 255, 0x60));
  g->EdgeBottom_Normal = edge(1, QColor(0, 0, 0, 0x50));
  g->EdgeBottom_Selected = edge(1, QColor(120, 160, 255, 0x90));
  return *g;
}

void RebuildTrackGraphics() { GraphicsSlot().reset(); }

// Gives an invalid QColor when the theme leaves the colour out. DrawShadowedText relies on that to
// skip a surround or shadow, so test isValid() wherever an unset colour must not be painted.
QColor TrackThemeColor(TThemeColor Which) {
  const int32_t packed = GetORVColor(Which);
  return packed == kThemeNoColor ? QColor() : ColorToQColor(packed);
}

namespace {
std::unique_ptr<TTrackFonts>& FontsSlot() {
  static std::unique_ptr<TTrackFonts> f;
  return f;
}
}  // namespace

// Works as TrackGraphics does: built from the application font on first use, then shared until
// RebuildTrackFonts drops it. Callers copy a font before changing its size, so the shared one
// stays as it is.
const TTrackFonts& TrackFonts() {
  auto& f = FontsSlot();
  if (f) return *f;
  f = std::make_unique<TTrackFonts>();
  const QFont base = QApplication::font();
  f->InTrack = base;
  f->InTrack.setPointSize(8);
  f->HeaderPanel = base;
  f->HeaderPanel.setPointSize(8);
  f->SubTrackCaption = base;
  f->SubTrackCaption.setPointSize(7);
  return *f;
}

void RebuildTrackFonts() { FontsSlot().reset(); }

// The data under this type is text: the store's address as a number, a line break, then the
// command GUIDs separated by spaces. StartDragEvent writes it and DragDropEvent reads it, so the
// two must change together.
const QString CommandsMimeType = QStringLiteral("application/x-lumaviso-commands");
// Set once a drop has inserted at least one file. Dropping commands that already exist leaves it
// alone.
bool ASC_NeedsRebuild = false;
TMehrSpurmodus ASC_LastMehrSpurModus = msmIdle;

// ---- track classes -------------------------------------------------------------------------------

TSpurControlClassInfo::TSpurControlClassInfo(const QString& AClassName, const TSpurControlClassInfo* AParent)
    : FIdentity(NamedClassIdentity(AClassName)), FParent(AParent) {}

// A class counts as inheriting from itself. Descriptions are compared by address, so both sides
// must be the one object that describes the class.
bool TSpurControlClassInfo::InheritsFrom(const TSpurControlClassInfo* Other) const {
  for (const TSpurControlClassInfo* c = this; c; c = c->FParent)
    if (c == Other) return true;
  return false;
}

// Starts the range inverted, so that no commands reads as maximum below minimum: with addresses 0
// to 15 the result is minimum 15 and maximum -1. With ResetUsedAddresses false, the address list
// keeps growing over several collections.
void TSpurControlClassInfo::CollectedAddressesInfosForThisTrackType_Reset(bool ResetUsedAddresses) const {
  FCollected.NumCmds = 0;
  FCollected.MinAddressUsed = MaxAddress();
  FCollected.MaxAddressUsed = MinAddress() - 1;
  if (ResetUsedAddresses) FCollected.UsedAddresses.clear();
}

void TSpurControlClassInfo::CollectedAddressesInfosForThisTrackType_AddTo(int32_t Address) const {
  ++FCollected.NumCmds;
  // The first command after a reset sets both ends, whatever the reset left there. Adding 5, 2 and
  // 5 gives NumCmds 3, minimum 2, maximum 5 and the used addresses 2 and 5.
  if (FCollected.NumCmds == 1 || Address < FCollected.MinAddressUsed) FCollected.MinAddressUsed = Address;
  if (FCollected.NumCmds == 1 || Address > FCollected.MaxAddressUsed) FCollected.MaxAddressUsed = Address;
  auto& used = FCollected.UsedAddresses;
  // The list stays sorted and free of duplicates, which is also what lower_bound needs for the
  // next insertion.
  auto it = std::lower_bound(used.begin(), used.end(), Address);
  if (it == used.end() || *it != Address) used.insert(it, Address);
}

bool TSpurControlClassInfo::ContainsCommands(TCommandListmanager* Store, int32_t Address) const {
  if (!Store) return false;
  TStoreAccess access(ReadableStore(Store), false);
  // False is also the answer when the store cannot be read at the moment, so a caller must not
  // take it as proof that the address is empty.
  if (!access.Held()) return false;
  TCommandListSearchStruct s;
  // The search position is kept in s, and the read access is held across the whole loop so that
  // the lists do not change between the steps.
  for (TCommandList* l = Store->FindFirstCommandList(s); l; l = Store->FindNextCommandList(s)) {
    if (l->CommandAddress() != Address || l->CommandCount() == 0 || !l->CommandClass()) continue;
    if (l->CommandClass()->SpurControlClass() == FIdentity) return true;
  }
  return false;
}

bool TSpurControlClassInfo::ContainsCommands(int32_t Address) const {
  return ContainsCommands(TransportHook().CommandListManager(), Address);
}

// The caller receives a widget without a parent. A TSpurPanel built around it takes it over as a
// child.
TCustomSpurControl* TSpurControlClassInfo::NewInstance(TMehrSpurControl* AOwner) const {
  return new TCustomSpurControl(AOwner, this);
}

// A name is unique regardless of case. Registering it again replaces the earlier entry in its
// place, so the last registration wins and the order of the classes stays the same.
void RegisterSpurControlClass(const TSpurControlClassInfo* AClass) {
  if (!AClass) return;
  std::scoped_lock lock(RegistryLock());
  auto& r = Registry();
  // The loop variable is a reference to the stored pointer, so assigning to it changes the
  // registry entry itself.
  for (const TSpurControlClassInfo*& c : r)
    if (c->ClassName().compare(AClass->ClassName(), Qt::CaseInsensitive) == 0) {
      c = AClass;
      return;
    }
  r.push_back(AClass);
}

const TSpurControlClassInfo* FindSpurControlClass(const QString& AClassName) {
  // The base class is entered on every lookup, so it can be found even if nothing has been
  // registered yet. This happens before the lock is taken here, because registering takes the lock
  // itself.
  RegisterSpurControlClass(TCustomSpurControl::StaticClass());
  std::scoped_lock lock(RegistryLock());
  for (const TSpurControlClassInfo* c : Registry())
    if (c->ClassName().compare(AClassName, Qt::CaseInsensitive) == 0) return c;
  return nullptr;
}

const TSpurControlClassInfo* FindSpurControlClass(TSpurControlClass Identity) {
  if (!Identity) return nullptr;
  // The lookup goes by name, so an identity finds the description currently registered under its
  // name, including one that replaced another.
  return FindSpurControlClass(Identity->ClassName());
}

// ---- header panel -------------------------------------------------------------------------------

namespace {
// A header label's whole text; the label shows it shortened to its width.
constexpr const char* kFullTextProperty = "lvFullText";
constexpr const char* kShownTextProperty = "lvShownText";
}  // namespace

THeaderPanel::THeaderPanel(TCustomSpurControl* ASpurControl, QWidget* AParent)
    : QWidget(AParent), FSpurControl(ASpurControl) {
  setObjectName(QStringLiteral("HeaderPanel"));
  setMouseTracking(true);
}

void THeaderPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  try {
    // The panel draws nothing itself. The track paints it, so a track class can add its own texts
    // and marks to the header.
    FSpurControl->PaintHeaderPanel(&p);
  } catch (const std::exception& e) {
    LogTrackException(FSpurControl, "PaintHeaderPanel", e);
  }
}

void THeaderPanel::mousePressEvent(QMouseEvent* Event) { FSpurControl->HeaderPanelMouseDown(Event); }
void THeaderPanel::mouseMoveEvent(QMouseEvent* Event) { FSpurControl->HeaderPanelMouseMove(Event); }
void THeaderPanel::mouseReleaseEvent(QMouseEvent* Event) { QWidget::mouseReleaseEvent(Event); }
void THeaderPanel::mouseDoubleClickEvent(QMouseEvent*) { FSpurControl->InputNewTrackName(); }

// The right-button filter sits on the track widget, not on the header, so here the menu opens as
// soon as the platform asks for it.
void THeaderPanel::contextMenuEvent(QContextMenuEvent* Event) {
  TrackMenusHook().HeaderPopupMenu(FSpurControl, Event->globalPos());
  Event->accept();
}

// ---- the track -------------------------------------------------------------------------------------

const TSpurControlClassInfo* TCustomSpurControl::StaticClass() {
  // The static object gives the class one fixed address for the whole run, which InheritsFrom
  // relies on when it compares pointers.
  static const TSpurControlClassInfo info(QStringLiteral("TCustomSpurControl"), nullptr);
  return &info;
}

namespace {

// A track's context menu comes with the right button's release, and only when the button did
// not drag: a platform that asks for the menu at the press (X11) would otherwise cut off every
// right-button drag (adjusting a fade area, scaling) with a menu that takes the mouse.
class TRightButtonPopup : public QObject {
 public:
  // The filter is a child of the track, so Qt deletes both together and FTrack stays valid for the
  // filter's lifetime.
  explicit TRightButtonPopup(QWidget* Track) : QObject(Track), FTrack(Track) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // While the filter passes on the release and the menu itself, FSending lets both through.
    // Without it they would be caught here again and the menu would not reach the track.
    if (Watched != FTrack || FSending) return false;
    switch (Event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(Event);
        if (e->button() == Qt::RightButton) {
          // A new press clears what the last one left, including a drag that was not followed by a
          // menu request.
          FDown = true;
          FDragged = false;
          FPending = false;
          FPressAt = e->globalPosition().toPoint();
        }
        break;
      }
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(Event);
        // Once the pointer has gone beyond the platform's drag distance, the press stays a drag
        // even if the pointer comes back to where it started.
        if (FDown && (e->globalPosition().toPoint() - FPressAt).manhattanLength() >= QApplication::startDragDistance())
          FDragged = true;
        break;
      }
      case QEvent::ContextMenu: {
        auto* e = static_cast<QContextMenuEvent*>(Event);
        // A menu asked for by keyboard has no button release to wait for and goes straight
        // through.
        if (e->reason() != QContextMenuEvent::Mouse) break;
        if (FDown) {
          FPending = true;  // held until the release shows whether the button dragged
          e->accept();
          return true;
        }
        if (FDragged) {  // a platform that asks at the release, after a drag
          FDragged = false;
          e->accept();
          return true;
        }
        break;
      }
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(Event);
        if (e->button() != Qt::RightButton || !FDown) break;
        FDown = false;
        // The menu opens only if it was asked for during the press and the button did not drag.
        // Otherwise the release goes on to the track as an ordinary event.
        const bool open = FPending && !FDragged;
        FPending = false;
        if (!open) break;
        // The release ends the track's own edit first; the menu follows it.
        const QPoint local = e->position().toPoint(), global = e->globalPosition().toPoint();
        const Qt::KeyboardModifiers mods = e->modifiers();
        FSending = true;
        QCoreApplication::sendEvent(FTrack, Event);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, local, global, mods);
        QCoreApplication::sendEvent(FTrack, &menu);
        FSending = false;
        // The track has already received this release through sendEvent, so the original is
        // swallowed; passing it on would end the edit a second time.
        return true;
      }
      default:
        break;
    }
    return false;
  }

 private:
  QWidget* FTrack;
  QPoint FPressAt;
  bool FDown = false, FDragged = false, FPending = false, FSending = false;
};

}  // namespace

TCustomSpurControl::TCustomSpurControl(TMehrSpurControl* AMSControl, const TSpurControlClassInfo* AClass)
    : QWidget(nullptr), FMSControl(AMSControl), FClassInfo(AClass ? AClass : StaticClass()) {
  setObjectName(FClassInfo->ClassName());
  setMouseTracking(true);
  installEventFilter(new TRightButtonPopup(this));
  UpdateDragDropRegistration();
  // Qt does not clear the widget before painting, so RenderTrack has to cover the whole clip area.
  // PaintTrackBackground does that first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  HeaderPanel = new THeaderPanel(this, nullptr);
  // The guard turns null when the header is deleted by its parent. The destructor tests it, since
  // the plain HeaderPanel pointer would not show that.
  FHeaderPanelGuard = HeaderPanel;
  TrackSymbol = new QLabel(HeaderPanel);
  TrackSymbol->setObjectName(QStringLiteral("TrackSymbol"));
  AddressField = new QLabel(HeaderPanel);
  AddressField->setObjectName(QStringLiteral("AddressField"));
  CreateTrackNameField();
  for (QLabel* l : {TrackSymbol, AddressField, TrackNameField}) {
    // Clicks pass through the labels to the header panel, so selecting and renaming work on top of
    // the texts too.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setStyleSheet(QStringLiteral("color: #e0e0e0; background: transparent;"));
  }
  HeaderPanelHintText = SpurTypeDescription() + QStringLiteral("-track");
  HeaderPanel->setToolTip(HeaderPanelHintText);
  SetHeaderLabelText(TrackSymbol, SpurTypeDescription());
  FAddress = std::max(MinAddress(), 0);
  DisplaySettings();
  // Registration comes last, so the track counts as live only once its header and labels exist.
  // The destructor takes it off the list first for the same reason.
  RegisterSpurControl(this);
}

TCustomSpurControl::~TCustomSpurControl() {
  UnregisterSpurControl(this);
  // The panel may have deleted the header before its track.
  if (FHeaderPanelGuard && !FHeaderPanelGuard->parent()) delete FHeaderPanelGuard.data();
  // The timeline keeps plain pointers to the current track and the menu's track, so both are
  // cleared here before they can dangle.
  if (FMSControl && FMSControl->ActualSpurControl == this) FMSControl->ActualSpurControl = nullptr;
  if (FMSControl && FMSControl->PopupSpur == this) FMSControl->PopupSpur = nullptr;
}

// Follows the parent chain, so a derived track class accepts what is meant for its base class. The
// comparison uses identities, because commands name their track class that way.
bool TCustomSpurControl::IsOfClass(TSpurControlClass SpurClassId) const {
  for (const TSpurControlClassInfo* c = FClassInfo; c; c = c->ClassParent())
    if (c->Identity() == SpurClassId) return true;
  return false;
}

TCommandListmanager* TCustomSpurControl::Store() const { return FMSControl ? FMSControl->Store() : nullptr; }

void TCustomSpurControl::ArrangeHeaderSymbols() {
  const int w = HeaderPanel->width();
  // With a header 160 wide, the symbol gets x 4 to 114, the address x 116 to 156, and the name a
  // line of its own from y 18, 152 wide. The lower limits keep the sizes positive in a very narrow
  // header.
  TrackSymbol->setGeometry(4, 2, std::max(10, w - 50), 16);
  AddressField->setGeometry(std::max(4, w - 44), 2, 40, 16);
  TrackNameField->setGeometry(4, 18, std::max(10, w - 8), 16);
  // The name line ends at 18 + 16 = 34, so a lower header hides it rather than showing it cut off.
  TrackNameField->setVisible(HeaderPanel->height() >= 34);
  // Shortening depends on the new label widths, so it follows the geometry.
  ElideHeaderLabels();
}

// Keeps the whole text and the shortened one as properties of the label. ElideHeaderLabels can
// then shorten from the whole text again, so a text cut in a narrow header returns in full when
// the header grows.
void TCustomSpurControl::SetHeaderLabelText(QLabel* Label, const QString& Text) {
  const QString shown = Label->fontMetrics().elidedText(Text, Qt::ElideRight, std::max(0, Label->contentsRect().width()));
  Label->setProperty(kFullTextProperty, Text);
  Label->setProperty(kShownTextProperty, shown);
  Label->setText(shown);
}

void TCustomSpurControl::ElideHeaderLabels() {
  for (QLabel* l : {TrackSymbol, AddressField, TrackNameField}) {
    if (!l) continue;
    // A text set on the label itself is its whole text.
    const bool own = l->text() == l->property(kShownTextProperty).toString();
    SetHeaderLabelText(l, own ? l->property(kFullTextProperty).toString() : l->text());
  }
}

void TCustomSpurControl::SetAddress(int32_t Value) {
  // The upper limit is raised to MinAddress() if MaxAddress() lies below it, because std::clamp
  // requires its limits in order.
  const int32_t v = std::clamp(Value, MinAddress(), std::max(MinAddress(), MaxAddress()));
  // An unchanged address skips the header update too, so callers that need the header refreshed
  // call DisplaySettings themselves.
  if (v == FAddress) return;
  FAddress = v;
  DisplaySettings();
  // Another address means other command lists, so the selection flag has to be worked out again.
  ContainsSelectedCommandsUpdate();
  Refresh();
}

void TCustomSpurControl::SetTrackSelected(bool Value) {
  if (Value == FTrackSelected) return;
  FTrackSelected = Value;
  RedrawHeaderPanel();
  Refresh();
}

void TCustomSpurControl::DisplaySettings() {
  // Addresses count from 0 inside and from 1 on screen: FAddress 0 is shown as 1.
  SetHeaderLabelText(AddressField, QString::number(FAddress + 1));
  SetHeaderLabelText(TrackNameField, FTrackName);
  RedrawHeaderPanel();
}

void TCustomSpurControl::DisplayStatus() {
  RedrawHeaderPanel();
  SpurBearbeitungsModusChanged();
}

void TCustomSpurControl::Enable_Track(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  RedrawHeaderPanel();
  Refresh();
}

void TCustomSpurControl::Swap_EnableAssignedDevice() { Enable_Track(!GetTrackEnabled()); }

bool TCustomSpurControl::InputNewTrackName() {
  // The current name is handed in as the starting text. True means the prompt was confirmed, even
  // if the name is the same; SetTrackName then changes nothing.
  QString name = FTrackName;
  if (!TimelineServicesHook().InputText(QStringLiteral("Track name"),
                                        QStringLiteral("Enter a new name for this track"), false, name))
    return false;
  SetTrackName(name);
  return true;
}

QLabel* TCustomSpurControl::CreateTrackNameField() {
  // A second call returns the existing label, so a header has one name field however often this
  // runs.
  if (!TrackNameField) {
    TrackNameField = new QLabel(HeaderPanel);
    TrackNameField->setObjectName(QStringLiteral("TrackNameField"));
  }
  return TrackNameField;
}

void TCustomSpurControl::SetTrackName(const QString& Value) {
  // Setting the same name does not mark the project as modified. LoadData writes FTrackName
  // directly for a similar reason: opening a file must not make it count as changed.
  if (Value == FTrackName) return;
  FTrackName = Value;
  DisplaySettings();
  if (FMSControl) FMSControl->Project().SetFileDirty(true);
}

bool TCustomSpurControl::ShowsCommandClass(TCustomCommandClass AClass) const {
  // No class given means any class, and a track that names no classes is taken to show all of
  // them, so a repaint is not lost for lack of information.
  if (!AClass) return true;
  const std::vector<TCustomCommandClass> classes = UsedCommandClasses();
  if (classes.empty()) return true;
  for (TCustomCommandClass c : classes)
    if (c && (c == AClass || AClass->InheritsFrom(c) || c->InheritsFrom(AClass))) return true;
  return false;
}

int32_t TCustomSpurControl::UsedCommandListCount(int32_t /*Address*/) {
  // This counts command classes, not existing lists. UsedCommandList may still return nullptr for
  // a valid index, for example when there is no store, so loops over it test each result.
  return static_cast<int32_t>(UsedCommandClasses().size());
}

TCommandList* TCustomSpurControl::UsedCommandList(int32_t Index, int32_t Address) {
  const std::vector<TCustomCommandClass> classes = UsedCommandClasses();
  if (Index < 0 || Index >= static_cast<int32_t>(classes.size())) return nullptr;
  return GetTrackCommandList(classes[static_cast<size_t>(Index)], Address, false);
}

TCommandList* TCustomSpurControl::GetTrackCommandList(TCustomCommandClass AClass, int32_t AAddress,
                                                      bool Create) {
  TCommandListmanager* store = Store();
  if (!store || !AClass) return nullptr;
  return store->GetCommandList(AClass, AAddress, Create);
}

// ---- mapping ------------------------------------------------------------------------------------------

int32_t TCustomSpurControl::PositionToPixel(int64_t Position, bool /*UseLastPaintValues*/) const {
  // All tracks use the timeline's one mapping, so the same position lies in the same column on
  // each of them. Without a timeline both directions give 0.
  return FMSControl ? FMSControl->PositionToPixel(Position) : 0;
}

int64_t TCustomSpurControl::PixelToPosition(int32_t Pixel, bool /*UseLastPaintValues*/) const {
  return FMSControl ? FMSControl->PixelToPosition(Pixel) : 0;
}

double TCustomSpurControl::SamplesPerPixel() const {
  return FMSControl ? FMSControl->SamplesPerPixel() : 1.0;
}

bool TCustomSpurControl::IsPointInRect(const QPoint& P, const QRect& R) { return R.contains(P); }

// ---- painting -----------------------------------------------------------------------------------------

void TCustomSpurControl::Refresh() { update(); }

void TCustomSpurControl::NeuZeichnen(int32_t X1, int32_t X2, TCustomCommandClass /*AClass*/) {
  // The ends may come in either order, and the margin covers frames and handles at the edges. For
  // X1 100 and X2 50 the repainted strip runs from 48 up to 103, cut to the widget.
  const int32_t a = std::max(0, std::min(X1, X2) - 2);
  const int32_t b = std::min(width(), std::max(X1, X2) + 3);
  if (b > a) update(QRect(a, 0, b - a, height()));
}

void TCustomSpurControl::InvalidatePositionRange(int64_t Pos1, int64_t Pos2, TCustomCommandClass AClass) {
  if (!FMSControl) return;
  const int64_t first = FMSControl->Position();
  const int64_t last = first + FMSControl->Bereich();
  // A range wholly outside the view needs no repaint. The rest is cut to the view before it is
  // converted: with the view from 1000 to 6000, a change from 0 to 2000 is converted as 1000 to
  // 2000. Far positions thus do not turn into huge pixel numbers.
  if (std::max(Pos1, Pos2) < first || std::min(Pos1, Pos2) > last) return;
  NeuZeichnen(PositionToPixel(std::max(std::min(Pos1, Pos2), first)),
              PositionToPixel(std::min(std::max(Pos1, Pos2), last)), AClass);
}

void TCustomSpurControl::RedrawHeaderPanel() {
  if (HeaderPanel) HeaderPanel->update();
}

void TCustomSpurControl::paintEvent(QPaintEvent* Event) {
  QPainter p(this);
  RenderTrack(&p, Event->rect());
}

void TCustomSpurControl::RenderTrack(QPainter* Painter, const QRect& ClipRect) {
  try {
    // An empty clip stands for the whole track. The fields set here are read by the painting steps
    // that follow, PaintCommandLists among them, so they must be set first.
    SpurClipRect = ClipRect.isEmpty() ? rect() : ClipRect;
    StartPixel = SpurClipRect.left();
    // QRect::right() is the last column inside: a clip from x 10 with width 5 ends at 14.
    EndPixel = SpurClipRect.right();
    LengthPixel = SpurClipRect.width();
    Painter->setClipRect(SpurClipRect);
    PaintTrackBackground(Painter, SpurClipRect);
    LastPaint_CommandsPainted = 0;
    PaintCommandLists(Painter);
    if (FMSControl) {
      const int32_t lx = PositionToPixel(FMSControl->Locator());
      // One extra column on each side is harmless, because the painter's clip cuts off what lies
      // outside.
      if (lx >= SpurClipRect.left() - 1 && lx <= SpurClipRect.right() + 1) {
        Painter->setPen(TrackThemeColor(TThemeColor::clLocator));
        Painter->drawLine(lx, 0, lx, height());
      }
      if (FMSControl->SelectRectActive()) {
        QRect r = FMSControl->SelectRect();
        // The rectangle is kept in the timeline's coordinates. Shifting it by the track's offset
        // lets each track draw its own part, so that together they show one frame.
        r.translate(-mapTo(FMSControl, QPoint(0, 0)));
        Painter->setPen(QPen(QColor(255, 255, 255), 1, Qt::DashLine));
        Painter->setBrush(QColor(255, 255, 255, 30));
        Painter->drawRect(r);
      }
    }
  } catch (const std::exception& e) {
    LogTrackException(this, "RenderTrack", e);
  }
}

TBackgroundType TCustomSpurControl::CalcHeaderPanelBackgroundType() const {
  // In the header the current track takes precedence over a selected one, while
  // TrackBackgroundType below decides the other way round. A track that is both shows the mark in
  // its header and the selected colour in its body.
  if (FMSControl && FMSControl->ActualSpurControl == this) return bktActualTrack;
  return FTrackSelected ? bktSelected : bktNormal;
}

TBackgroundType TCustomSpurControl::TrackBackgroundType() const {
  if (FTrackSelected) return bktSelected;
  if (FMSControl && FMSControl->ActualSpurControl == this) return bktActualTrack;
  return bktNormal;
}

void TCustomSpurControl::DrawBackgroundImages(QPainter* Graphics, TBackgroundType Type, const QRect& Band) {
  if (!Graphics || Band.isEmpty()) return;
  const TTrackGraphics& g = TrackGraphics();
  const int32_t t = std::clamp<int32_t>(static_cast<int32_t>(Type), bktNormal, bktActualTrack);
  const bool selected = Type == bktSelected;
  const int32_t x1 = Band.left();
  // QRect's right and bottom lie inside the rectangle while DrawImageStretched takes ends that lie
  // outside, hence the added 1. A band 50 high gets its body on rows 0 to 49, the top edge on rows
  // 0 and 1 and the bottom edge on row 49.
  const int32_t x2 = Band.right() + 1;
  const int32_t y2 = Band.bottom() + 1;
  DrawImageStretched(Graphics, g.Background[t], x1, Band.top(), x2, y2, false);
  const QImage& top = selected ? g.EdgeTop_Selected : g.EdgeTop_Normal;
  DrawImageStretched(Graphics, top, x1, Band.top(), x2, std::min(y2, Band.top() + 2), false);
  const QImage& bottom = selected ? g.EdgeBottom_Selected : g.EdgeBottom_Normal;
  DrawImageStretched(Graphics, bottom, x1, std::max(Band.top(), y2 - bottom.height()), x2, y2, false);
}

void TCustomSpurControl::PaintTrackBackground(QPainter* SpurGraph, const QRect& ClipRect) {
  // The band is the whole track, so its edges stay where they are whatever the clip.
  const QRect band(ClipRect.left(), 0, ClipRect.width(), height());
  DrawBackgroundImages(SpurGraph, TrackBackgroundType(), band);
  // The shadow goes over the background but under the commands, so the commands of a disabled
  // track keep their own colours.
  if (!FEnabled) SpurGraph->fillRect(ClipRect, TrackGraphics().ShadowBrush);
  if (FMSControl && FMSControl->AreaStart() < FMSControl->AreaStop()) {
    const int32_t a = PositionToPixel(FMSControl->AreaStart());
    const int32_t b = PositionToPixel(FMSControl->AreaStop());
    // An area narrower than a pixel at the current zoom is still drawn one pixel wide, so it does
    // not vanish from view.
    const QRect area = QRect(a, 0, std::max(1, b - a), height()).intersected(band);
    if (!area.isEmpty()) SpurGraph->drawImage(area, TrackGraphics().Background[bktArea]);
  }
}

void TCustomSpurControl::PaintCommandLists(QPainter* SpurGraph) {
  if (!FMSControl) return;
  // One pixel of margin each side so handles on the edge columns are drawn.
  const int64_t from = PixelToPosition(SpurClipRect.left() - 1);
  // right() is the last column inside, so adding 2 gives the end of that column plus the one-pixel
  // margin.
  const int64_t to = PixelToPosition(SpurClipRect.right() + 2);
  const int32_t n = UsedCommandListCount(FAddress);
  for (int32_t i = 0; i < n; ++i)
    if (TCommandList* list = UsedCommandList(i, FAddress)) PaintCommandList(list, from, to, SpurGraph);
}

void TCustomSpurControl::PaintCommandList(TCommandList* List, int64_t FromPos, int64_t ToPos,
                                          QPainter* SpurGraph) {
  if (!List || List->CommandCount() == 0) return;
  // The read access is held until the method ends, so the commands cannot be removed while they
  // are painted. The short wait keeps the window responsive when another thread holds the store.
  TStoreAccess access(ReadableStore(List->ParentCommandListManager()), false, kPaintLockTimeOutMs);
  if (!access.Held()) {
    // The store is being rebuilt; paint again once it is free.
    if (FMSControl) FMSControl->ForceInvalidateInIdleAction_TracksOfClassAndAddress(SpurClass(), FAddress);
    return;
  }
  int32_t first = List->IndexOfFirstCommandBehindPosition(FromPos, -1, -1);
  if (first < 0) first = 0;  // the list is being sorted: walk it from the start
  if (first > 0) --first;    // a command ending exactly at FromPos
  const int32_t count = List->CommandCount();
  // Each command waits for the next one in the range, which may paint over all of it. One
  // passed over counts as painted: its pixels are on the track, drawn by the next.
  TCustomCommand* waiting = nullptr;
  for (int32_t i = first; i < count; ++i) {
    TCustomCommand* c = List->GetCommand(i);
    if (!c || c->CommandDeleted()) continue;
    // The list is in order of start, so the first command beyond the range ends the walk. A
    // command further left may still reach into the range, so it is only passed over.
    if (c->MinPosition() > ToPos) break;
    if (c->MaxPosition() < FromPos) continue;
    if (waiting != nullptr && !PaintedOverBy(List, waiting, c)) PaintCommand(waiting, SpurGraph);
    waiting = c;
    ++LastPaint_CommandsPainted;
  }
  // The last command has no successor to paint over it, so it is drawn after the loop.
  if (waiting != nullptr) PaintCommand(waiting, SpurGraph);
}

QRect TCustomSpurControl::CommandRect(TCustomCommand* ACommand) {
  const int32_t x1 = PositionToPixel(ACommand->MinPosition());
  // A command has at least 2 pixels of width, so very short ones stay visible and can be hit. In a
  // track 50 high the rectangle takes rows 2 to 46, which leaves the edge lines of the background
  // free.
  const int32_t x2 = std::max(x1 + 2, PositionToPixel(ACommand->MaxPosition()));
  return QRect(x1, 2, x2 - x1, std::max(4, height() - 5));
}

void TCustomSpurControl::PaintCommand(TCustomCommand* ACommand, QPainter* SpurGraph) {
  const QRect r = CommandRect(ACommand);
  SpurGraph->setPen(kCommandFrame);
  if (ACommand->CommandInProgressObject())
    SpurGraph->setBrush(TrackGraphics().InProgressBrush);
  else
    SpurGraph->setBrush(TrackThemeColor(!ACommand->Selected()    ? TThemeColor::CmdColor_UnSelected
                                        : ACommand->Dauer() <= 0 ? TThemeColor::CmdColor_Selected_DurationZero
                                                                 : TThemeColor::CmdColor_Selected_Normal));
  SpurGraph->drawRect(r);
  // Below 10 pixels the two 6-pixel handles would cover the command almost entirely. For a command
  // 20 wide at x 100 they take the columns 101 to 106 and 113 to 118.
  if (ACommand->Selected() && r.width() >= 10) {
    DrawAnfasser(SpurGraph, r.left() + 1, r.top() + 1, aaLeftTop, &TrackGraphics().Anfasser_Normal);
    DrawAnfasser(SpurGraph, r.right(), r.top() + 1, aaRightTop, &TrackGraphics().Anfasser_Normal);
  }
  if (r.width() > 24) {
    const QString text = ACommand->Comment();
    if (!text.isEmpty())
      DrawShadowedText(SpurGraph, r.adjusted(3, 1, -2, 0), r.left() + 3, r.top() + 12, text, 8, false,
                       QColor());
  }
  const TCustomCommandClass cls = ACommand->ClassType();
  // The last layer is included in the loop below. Without a class the loop runs once, for layer 0.
  const int32_t layers = cls ? std::max(cls->ZeichenEbenen(), 0) : 0;
  for (int32_t layer = cls ? cls->ZeichenEbenenMin() : 0; layer <= layers; ++layer)
    ACommand->Paint(this, layer, SpurGraph);
  // TRect ends outside the last pixel, unlike QRect, so right and bottom get 1 added.
  ACommand->PaintAfterPaint(this, TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, SpurGraph);
}

void TCustomSpurControl::PaintHeaderPanel(QPainter* Graphics) {
  const QRect r = HeaderPanel->rect();
  const TBackgroundType type = CalcHeaderPanelBackgroundType();
  Graphics->fillRect(r, type == bktNormal ? kHeaderBack : kHeaderBackSelected);
  // Selected and current tracks share one header colour; the 3-pixel mark at the left edge tells
  // the current one.
  if (type == bktActualTrack) Graphics->fillRect(QRect(0, 0, 3, r.height()), kActualTrackMark);
  if (!FEnabled) Graphics->fillRect(r, QColor(0, 0, 0, 0x50));
  Graphics->setPen(QColor(0, 0, 0, 0x80));
  Graphics->drawLine(0, r.height() - 1, r.width(), r.height() - 1);
  // Painted text starts below the name label, which ends at 34. Each HeaderPanel_TextOut moves
  // this line down, so it has to be set back on every paint, and the list of painted texts is
  // emptied with it.
  HeaderPanel_TextY = 36;
  FPaintedHeaderTexts.clear();
}

int32_t TCustomSpurControl::HeaderTextRight() const { return HeaderPanel->width() - 4; }

void TCustomSpurControl::HeaderPanel_TextOut(QPainter* Graphics, const QString& Text) {
  Graphics->save();
  QFont f = TrackFonts().HeaderPanel;
  f.setPointSize(8);
  Graphics->setFont(f);
  const QFontMetrics fm = Graphics->fontMetrics();
  // A header 160 wide leaves 160 - 4 - 4 = 152 pixels for the text. A line is at least 13 high, or
  // more if the font needs it.
  const QRect place(4, HeaderPanel_TextY, std::max(0, HeaderTextRight() - 4), std::max(13, fm.height()));
  const QString shown = fm.elidedText(Text, Qt::ElideRight, place.width());
  // Qt's drawText takes the baseline, not the top of the line, so the ascent is added.
  const int baseline = place.top() + fm.ascent();
  if (!shown.isEmpty()) {
    DrawShadowedText(Graphics, place, place.left(), baseline, shown, 8, true, QColor());
    FPaintedHeaderTexts.append({shown, QRect(place.left(), place.top(), std::min(fm.horizontalAdvance(shown), place.width()),
                                             fm.height())});
  }
  // The line advances even when nothing could be shown, so the lines below keep their places in a
  // narrow header.
  HeaderPanel_TextY += place.height();
  Graphics->restore();
}

void TCustomSpurControl::HeaderPanel_DrawText(QPainter* Graphics, const QRect& Place, int Flags, const QString& Text) {
  const QFontMetrics fm = Graphics->fontMetrics();
  const QString shown = fm.elidedText(Text, Qt::ElideRight, std::max(0, Place.width()));
  if (shown.isEmpty()) return;
  Graphics->drawText(Place, Flags, shown);
  // Records what was really drawn, cut to its place, so that HeaderTexts can report it. A text
  // painted past these two methods does not appear there.
  FPaintedHeaderTexts.append({shown, fm.boundingRect(Place, Flags, shown).intersected(Place)});
}

QList<TCustomSpurControl::THeaderText> TCustomSpurControl::HeaderTexts() const {
  // Painted texts date from the last paint of the header, while labels and buttons are read as
  // they are now.
  QList<THeaderText> out = FPaintedHeaderTexts;
  for (const QObject* child : HeaderPanel->children()) {
    const auto* w = qobject_cast<const QWidget*>(child);
    // isVisibleTo asks whether the child would show if the header did, so the result does not
    // depend on the window being open.
    if (!w || !w->isVisibleTo(HeaderPanel)) continue;
    if (const auto* label = qobject_cast<const QLabel*>(w); label && !label->text().isEmpty()) {
      const QRect inside = label->contentsRect().translated(label->pos());
      out.append({label->text(), label->fontMetrics().boundingRect(inside, int(label->alignment()), label->text()).intersected(inside)});
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty()) {
      out.append({button->text(), button->geometry()});
    }
  }
  return out;
}

void TCustomSpurControl::HeaderPanelMouseDown(QMouseEvent* Event) {
  if (!FMSControl) return;
  const bool ctrl = (Event->modifiers() & Qt::ControlModifier) != 0;
  // A plain click makes this the only selected track. With Ctrl the others keep their state and
  // this one is toggled. In both cases it becomes the current track.
  if (!ctrl)
    for (int32_t i = 0; i < FMSControl->GetTrackCount(); ++i)
      if (TCustomSpurControl* t = FMSControl->GetTrack(i); t != this) t->SetTrackSelected(false);
  SetTrackSelected(ctrl ? !FTrackSelected : true);
  FMSControl->ActualSpurControl = this;
  FMSControl->Invalidate_Tracks();
}

void TCustomSpurControl::HeaderPanelMouseMove(QMouseEvent* /*Event*/) {}

// X and Y name the point that Align refers to, and the offsets move the image so that its corner,
// edge or centre falls there. A 12-pixel image centred on x 100 covers 94 to 105; without an image
// a 6-pixel box is drawn.
void TCustomSpurControl::DrawAnfasser(QPainter* Canvas, int32_t X, int32_t Y, TAnfasserAlignMethod Align,
                                      const QImage* Bitmap) {
  const int32_t w = Bitmap && !Bitmap->isNull() ? Bitmap->width() : 6;
  const int32_t h = Bitmap && !Bitmap->isNull() ? Bitmap->height() : 6;
  int32_t x = X;
  int32_t y = Y;
  switch (Align) {
    case aaLeftTop:
      break;
    case aaLeftBottom:
      y -= h;
      break;
    case aaRightTop:
      x -= w;
      break;
    case aaRightBottom:
      x -= w, y -= h;
      break;
    case aaCenter:
      x -= w / 2, y -= h / 2;
      break;
    case aaCenterTop:
      x -= w / 2;
      break;
    case aaCenterBottom:
      x -= w / 2, y -= h;
      break;
    case aaLeftCenter:
      y -= h / 2;
      break;
    case aaRightCenter:
      x -= w, y -= h / 2;
      break;
  }
  if (Bitmap && !Bitmap->isNull())
    Canvas->drawImage(x, y, *Bitmap);
  else
    Canvas->drawRect(x, y, w - 1, h - 1);
}

void TCustomSpurControl::DrawShadowedText(QPainter* Canvas, const QRect& R, int32_t X, int32_t Y,
                                          const QString& Text, int32_t Size, bool HeaderPanel,
                                          const QColor& Colour) {
  // save and restore bracket the method, so the caller's pen, font and clip come back unchanged.
  // The clip is intersected, so text cannot leave the area the caller already allowed.
  Canvas->save();
  Canvas->setClipRect(R, Qt::IntersectClip);
  QFont f = HeaderPanel ? TrackFonts().HeaderPanel : TrackFonts().InTrack;
  // A size of 0 or less keeps the size of the shared font. Setting it on f does not affect the
  // shared font, since f is a copy.
  if (Size > 0) f.setPointSize(Size);
  Canvas->setFont(f);
  if (HeaderPanel) {
    // The surround outlines the text on every side where the theme gives one.
    const QColor surround = TrackThemeColor(TThemeColor::clFont_InHeaderPanelShadowSurround);
    if (surround.isValid()) {
      Canvas->setPen(surround);
      for (const QPoint d : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
        Canvas->drawText(X + d.x(), Y + d.y(), Text);
    }
  }
  // Surround, shadow and text are drawn in this order, each over the last, so the text itself
  // stays readable on top.
  const QColor shadow = TrackThemeColor(HeaderPanel ? TThemeColor::clFont_InHeaderPanelShadow
                                                    : TThemeColor::clFont_InTrackShadow);
  if (shadow.isValid()) {
    Canvas->setPen(shadow);
    Canvas->drawText(X + 1, Y + 1, Text);
  }
  Canvas->setPen(Colour.isValid() ? Colour
                                  : TrackThemeColor(HeaderPanel ? TThemeColor::clFont_InHeaderPanel
                                                                : TThemeColor::clFont_InTrack));
  Canvas->drawText(X, Y, Text);
  Canvas->restore();
}

void TCustomSpurControl::DrawImageStretched(QPainter* Graphics, const QImage& Picture, int32_t X1, int32_t Y1,
                                            int32_t X2, int32_t Y2, bool Mirrored) {
  // X2 and Y2 lie just outside the target. An empty target is normal here, for example when a band
  // is lower than its edges, and draws nothing.
  if (Picture.isNull() || X2 <= X1 || Y2 <= Y1) return;
  const QRect target(X1, Y1, X2 - X1, Y2 - Y1);
  Graphics->drawImage(target, Mirrored ? Picture.mirrored(true, false) : Picture);
}

// ---- mouse editing --------------------------------------------------------------------------------------

void TCustomSpurControl::SetMehrSpurModus(TMehrSpurmodus Value) {
  // The mode is kept by the track and by the timeline. Setting it through this method keeps the
  // two equal.
  FMehrSpurModus = Value;
  if (FMSControl) FMSControl->SetMehrSpurModus(Value);
}

void SetDefaultCursorOfTrackWithMouse(int32_t Cursor) {
  // During a drag the track that holds the mouse keeps it even when the pointer is over another
  // widget, so the grabber is asked first.
  QWidget* control = QWidget::mouseGrabber();
  if (!control) control = QApplication::widgetAt(QCursor::pos());
  if (auto* track = qobject_cast<TCustomSpurControl*>(control)) track->SetDefaultCursor(Cursor);
}

void TCustomSpurControl::SetDefaultCursor(int32_t CursorNr) {
  // Hover sets the cursor on nearly every mouse move, so an unchanged number returns before Qt is
  // called.
  if (CursorNr == FDefaultCursor) return;
  FDefaultCursor = CursorNr;
  // The program's cursor numbers; the common ones map to Qt's shapes.
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (CursorNr) {
    case 120:
      shape = Qt::SizeAllCursor;
      break;
    case 123:
    case 124:
      shape = Qt::SizeHorCursor;
      break;
    case 107:
    case CursorNo:
      shape = Qt::ForbiddenCursor;
      break;
    case 110:
    case 111:
      shape = Qt::CrossCursor;
      break;
    case 0:
      shape = Qt::ArrowCursor;
      break;
    default:
      shape = Qt::PointingHandCursor;
      break;
  }
  setCursor(shape);
}

void TCustomSpurControl::SpurBearbeitungsModusChanged() {
  if (!FMSControl) return;
  const TSBMModus mode = FMSControl->SpurBearbeitungsModus();
  // EditModeDescriptions is asked only for modes up to SBM_PasteClipboard; any other value gets
  // the forbidden cursor.
  if (static_cast<int32_t>(mode) >= 0 &&
      static_cast<int32_t>(mode) <= static_cast<int32_t>(SBM_PasteClipboard))
    SetDefaultCursor(EditModeDescriptions(mode).Cursor);
  else
    SetDefaultCursor(CursorNo);
}

int32_t TCustomSpurControl::PredefinedTrackHeight(int32_t Kind) const {
  // Kind 0 is the lowest height and 2 the tallest, while any other number gives the middle one.
  // LoadData uses kind 0 as its lower limit and kind 1 as its default.
  switch (Kind) {
    case 0:
      return 16;
    case 2:
      return 100;
    default:
      return 50;
  }
}

// Call this once per mouse event, first of all. It moves the current point into MausPosOld, and
// CalcDeltaX measures the movement between the two, so a second call for the same event would make
// the movement zero.
void TCustomSpurControl::TakeMouse(const QPoint& P, Qt::MouseButtons Buttons) {
  MausPosOld = MausPos;
  MausPos = P;
  MausKeysOld = MausKeys;
  // Left counts 1 and right 2, so both buttons together give 3; other buttons are ignored.
  MausKeys = ((Buttons & Qt::LeftButton) ? 1 : 0) | ((Buttons & Qt::RightButton) ? 2 : 0);
  MausMoved = MausPos != MausPosOld;
}

TCustomCommand* TCustomSpurControl::FindCommandAtPos(TCommandList* List, const QPoint& P,
                                                     int32_t PixelTolerance) {
  if (!List || List->CommandCount() == 0) return nullptr;
  TStoreAccess access(ReadableStore(List->ParentCommandListManager()), false);
  if (!access.Held()) return nullptr;
  const int64_t pos = PixelToPosition(P.x());
  // With 100 samples per pixel, tolerance 2 and a track 50 high, tol is 201, reach 5202 and
  // onePixel 101. For a pointer at 10000 the walk starts around 4798 and stops at the first
  // command that starts after 10302.
  const int64_t tol = static_cast<int64_t>(SamplesPerPixel() * PixelTolerance) + 1;
  // A command drawn wider than its time (a point in time's marker, at most as wide as the track
  // is high) is looked for that far to the left too.
  const int64_t reach = tol + static_cast<int64_t>(SamplesPerPixel() * height()) + 1;
  int32_t first = List->IndexOfFirstCommandBehindPosition(pos - reach, -1, -1);
  if (first < 0) first = 0;
  if (first > 0) --first;
  // A start pixel may lie up to a pixel's time before the start: the grace left of a marker is
  // counted in pixels.
  const int64_t onePixel = static_cast<int64_t>(SamplesPerPixel()) + 1;
  TCustomCommand* best = nullptr;
  for (int32_t i = first; i < List->CommandCount(); ++i) {
    TCustomCommand* c = List->GetCommand(i);
    if (!c || c->CommandDeleted()) continue;
    if (c->MinPosition() > pos + tol + onePixel) break;
    const bool inTime = c->MinPosition() <= pos && c->MaxPosition() >= pos;
    const bool nearTime = c->MinPosition() <= pos + tol && c->MaxPosition() >= pos - tol;
    // The drawn shape matters only when the pointer is outside the command's time, such as beside
    // the start of a wide marker.
    const bool onDrawing = !inTime && OnDrawnExtent(c, P, PixelTolerance);
    if (!nearTime && !onDrawing) continue;
    const QRect cr = CommandRect(c);
    // Matching time is not enough: the pointer must also be within the command's rows, and the
    // command itself can still refuse through CommandInY.
    if (P.y() < cr.top() - PixelTolerance || P.y() > cr.bottom() + PixelTolerance) continue;
    if (!c->CommandInY(this, P.y(), P.y())) continue;
    // The selected one wins where two touch, so its edges can be taken.
    if (!best || (c->Selected() && !best->Selected()) || ((inTime || onDrawing) && !best->Selected())) best = c;
  }
  // Among unselected commands that hold the pointer, a later one replaces an earlier one. As the
  // list is painted in the same order, this is the one lying on top.
  return best;
}

bool TCustomSpurControl::OnDrawnExtent(TCustomCommand* ACommand, const QPoint& P, int32_t PixelTolerance) {
  TRect drawn;
  // IsPosInCommand fills drawn and must be evaluated first; the comparisons after it read the
  // rectangle.
  return ACommand->IsPosInCommand(this, P, &drawn, true) && P.x() >= drawn.Left - PixelTolerance &&
         P.x() <= drawn.Right + PixelTolerance && P.y() >= drawn.Top - PixelTolerance &&
         P.y() <= drawn.Bottom + PixelTolerance;
}

TCustomCommand* TCustomSpurControl::ActualCommandAtMouse() {
  TCommandListmanager* store = Store();
  if (!store) return nullptr;
  TStoreAccess access(ReadableStore(store), false);
  if (!access.Held()) return nullptr;
  TCustomCommand* c = store->ActualCommand();
  // The store has one actual command for all tracks, so it counts here only if it belongs to this
  // track's class and address.
  if (!c || c->CommandDeleted() || !c->ClassType() || !IsOfClass(c->ClassType()->SpurControlClass()) ||
      c->Address() != FAddress)
    return nullptr;
  const int32_t x1 = PositionToPixel(c->MinPosition()) - kHitTolerancePixels;
  const int32_t x2 = PositionToPixel(c->MaxPosition()) + kHitTolerancePixels;
  // The conditional operator binds more loosely than ||, so c is returned if either test holds.
  return (MausPos.x() >= x1 && MausPos.x() <= x2) || OnDrawnExtent(c, MausPos, kHitTolerancePixels) ? c : nullptr;
}

bool TCustomSpurControl::CalcDeltaX(TCustomCommand* ACommand, int64_t BasePos, int64_t& DeltaX,
                                    int64_t /*NewBasePos*/, bool SnapExcludeSelected,
                                    bool SnapExcludeCommandsInProgress) {
  DeltaX = 0;
  // Suppose BasePos is 10000 at 100 samples per pixel and the pointer moves 10 pixels right: raw
  // is 1000 and the target 11000. If the store does not snap and the marked area starts at 11400,
  // that is within the 600-sample range, so the target becomes 11400 and DeltaX 1400.
  const int64_t raw = PixelToPosition(MausPos.x()) - PixelToPosition(MausPosOld.x());
  const int64_t rawTarget = BasePos + raw;
  int64_t target = rawTarget;
  if (TCommandListmanager* store = Store())
    target = store->SnapPos(ACommand, target, BasePos, static_cast<float>(SamplesPerPixel()),
                            SnapExcludeSelected, SnapExcludeCommandsInProgress, kSnapRangePixels);
  // The marked area's ends are snap targets too (the store knows only its own areas).
  if (target == rawTarget && FMSControl && FMSControl->AreaStart() < FMSControl->AreaStop() &&
      MainWindowHook().Action_Modes_SwapSnapMode()) {
    const int64_t range = static_cast<int64_t>(SamplesPerPixel() * kSnapRangePixels);
    // Starting one above the range lets an edge at exactly the range still win. If both edges are
    // in range the nearer one is taken, and at equal distance the start.
    int64_t best = range + 1;
    for (const int64_t edge : {FMSControl->AreaStart(), FMSControl->AreaStop()}) {
      const int64_t d = edge > rawTarget ? edge - rawTarget : rawTarget - edge;
      if (d <= range && d < best) {
        best = d;
        target = edge;
      }
    }
  }
  // The limit applies after snapping and to the target, not the movement. From BasePos 300 a move
  // of -1000 ends at 0, so DeltaX is -300.
  target = std::clamp<int64_t>(target, 0, CommandPositionMAX);
  DeltaX = target - BasePos;
  return DeltaX != 0;
}

void TCustomSpurControl::SetMausPosXToBasePos(int64_t BasePos, bool MoveMouse) {
  // Puts the remembered pointer on the edited position, so that the next CalcDeltaX measures from
  // there and not from where the hand was before snapping. With MoveMouse the visible pointer goes
  // there too.
  MausPos.setX(PositionToPixel(BasePos));
  if (MoveMouse) SetMausPos(MausPos);
}

void TCustomSpurControl::SetMausPos(const QPoint& P) {
  // MausPos is set before the system pointer moves, so a move event reporting the same point gives
  // no movement.
  MausPos = P;
  QCursor::setPos(mapToGlobal(P));
}

TMehrSpurmodus TCustomSpurControl::MehrSpurModusVerarbeitung_Idle() {
  TMehrSpurmodus result = msmIdle;
  const int32_t n = UsedCommandListCount(FAddress);
  // The lists are tried in order until a command offers a mode. A command that is hit but has
  // nothing to offer does not end the search.
  for (int32_t i = 0; i < n && result == msmIdle; ++i) {
    TCustomCommand* c = FindCommandAtPos(HitTestCommandList(i, FAddress), MausPos, kHitTolerancePixels);
    if (c) result = c->CalcCommandMehrSpurModus(this, ScanAllModi);
  }
  // Nothing to grab under the pointer: the cursor returns to that of the edit mode, which clears
  // one left by a command's handle.
  if (result == msmIdle)
    SetDefaultCursor(FMSControl ? EditModeDescriptions(FMSControl->SpurBearbeitungsModus()).Cursor : 0);
  FNextMehrSpurModus = result;
  return result;
}

void TCustomSpurControl::ShowModeHint(TMehrSpurmodus Mode, bool Now) {
  constexpr TGetModeDescriptionLevels kAllLevels = GmdlSet(gmdlFirst) | GmdlSet(gmdlMiddle) | GmdlSet(gmdlLast);
  QString text;
  if (Mode != msmIdle)
    if (TCommandListmanager* store = Store()) {
      TStoreAccess access(store, false);
      // The text comes from the store's actual command, not from a new hit test, and only if the
      // store grants access at this moment.
      TCustomCommand* c = access ? store->ActualCommand() : nullptr;
      if (c && !c->CommandDeleted()) text = c->GetModeDescription(Mode, kAllLevels);
    }
  // A resting pointer brings the track's own hint up as every control's comes; the hint window
  // drops a text given while the pointer still moves.
  if (toolTip() != text) setToolTip(text);
  // Only a change is handed on: an empty text would also wipe the log line in the status bar.
  if (text == FModeHint || (!Now && !text.isEmpty())) return;
  // With Now false a new text updates just the tool tip and returns above, so this line is then
  // reached only to clear the hint. A text for the status bar needs Now to be true.
  FModeHint = text;
  MainWindowHook().SetEditHint(text);
}

void TCustomSpurControl::ShowHoverHint(bool Now) {
  // No new handle is looked for while a button is down or the timeline is locked. The hint is then
  // cleared, which msmIdle stands for.
  const bool editable = MausKeys == 0 && FMSControl && FMSControl->SpurBearbeitungsModus() != SBM_Locked && Store();
  ShowModeHint(editable ? MehrSpurModusVerarbeitung_Idle() : msmIdle, Now);
}

TCustomCommand* TCustomSpurControl::PressTarget() {
  TCustomCommand* hit = nullptr;
  const int32_t n = UsedCommandListCount(FAddress);
  // The first list with a hit wins, so the order of the used command classes decides between
  // commands of different classes at the same spot.
  for (int32_t i = 0; i < n && !hit; ++i)
    hit = FindCommandAtPos(HitTestCommandList(i, FAddress), MausPos, kHitTolerancePixels);
  return hit;
}

bool TCustomSpurControl::ActualCommandMehrSpurModusVerarbeitung() {
  TCommandListmanager* store = Store();
  if (!store) return false;
  TCustomCommand* c = store->ActualCommand();
  if (!c || c->CommandDeleted()) return false;
  // The command carries out the edit and works back on this track, which passes itself along for
  // the pointer, the mapping and the mode.
  return c->CommandMehrSpurModusVerarbeitung(this);
}

bool TCustomSpurControl::MehrSpurModusVerarbeitung() {
  if (FMehrSpurModus == msmIdle) return false;
  return ActualCommandMehrSpurModusVerarbeitung();
}

void TCustomSpurControl::mousePressEvent(QMouseEvent* Event) {
  try {
    TakeMouse(Event->position().toPoint(), Event->buttons());
    // A press on a new spot differs from the last known point, but it is not a drag, so the flag
    // is taken back.
    MausMoved = false;
    if (!FMSControl) return;
    FMSControl->ActualSpurControl = this;
    if (Event->button() == Qt::RightButton) FMSControl->PopupSpur = this;
    const TSBMModus mode = FMSControl->SpurBearbeitungsModus();
    const Qt::KeyboardModifiers mods = Event->modifiers();
    TCommandListmanager* store = Store();
    if (mode == SBM_Locked || !store) {
      // Playback only: a click places the locator, nothing is edited.
      if (Event->button() == Qt::LeftButton) FMSControl->SetLocator(PixelToPosition(MausPos.x()));
      return;
    }
    if (mode == SBM_MarkArea || mode == SBM_SelectRect ||
        ((mods & Qt::ShiftModifier) && Event->button() == Qt::LeftButton)) {
      FMSControl->TrackBackgroundMouseDown(this, MausPos, Event->buttons(), mods);
      return;
    }
    if (mode == SBM_PasteClipboard) {
      if (Event->button() == Qt::LeftButton) {
        const int64_t pos = PixelToPosition(MausPos.x());
        // The pasted commands come selected; the step before them records them as not there,
        // so the undo takes them away again.
        store->UnSelectAll();
        // The macro goes in first and the undo step is made afterwards, so its flag is what marks
        // the selected commands as new. Selecting anything else between the two would put the
        // wrong commands into that step.
        if (FMSControl->Project().InsertMacroFile(ClipboardMacroFileName(), pos, SpurClass(), FAddress)) {
          TUndoStep step(FMSControl->Store(), QStringLiteral("Paste clipboard data"), true);
        }
      }
      // Pasting is a one-time mode. A click with any button ends it, though only the left one
      // inserts.
      FMSControl->SetSpurBearbeitungsModus(SBM_Normal);
      return;
    }
    // Normal editing: a command under the pointer takes the press, else the background.
    TCustomCommand* hit = PressTarget();
    if (!hit) {
      FMSControl->TrackBackgroundMouseDown(this, MausPos, Event->buttons(), mods);
      return;
    }
    if (mods & Qt::ControlModifier) {
      if (hit->Selected()) {
        // Ctrl on a selected command removes it from the selection and starts no edit.
        store->UnSelect(hit);
        FMSControl->Invalidate_Tracks();
        return;
      }
      // MultiSelect is changed for this one Select call and then restored, so a later plain
      // selection behaves as it was set.
      const bool multi = store->MultiSelect;
      store->MultiSelect = true;  // Ctrl adds to the selection
      store->Select(hit);
      store->MultiSelect = multi;
    } else if (!hit->Selected()) {
      store->UnSelectAll();
      store->Select(hit);
    }
    FMehrSpurModus = msmIdle;
    FEditStep.reset();  // an edit whose release was missed ends here
    // The returned mode is not used here. The press relies on the command having set
    // FMehrSpurModus on this track; if it stays msmIdle, the following moves count as hovering and
    // edit nothing.
    hit->CalcCommandMehrSpurModus(this, ScanAllModi);
    if (FMehrSpurModus != msmIdle) ShowModeHint(FMehrSpurModus);
    FMSControl->Invalidate_Tracks();
  } catch (const std::exception& e) {
    LogTrackException(this, "MouseDown", e);
  }
}

void TCustomSpurControl::mouseMoveEvent(QMouseEvent* Event) {
  try {
    TakeMouse(Event->position().toPoint(), Event->buttons());
    if (!FMSControl) return;
    // A background action such as a selection rectangle, once begun, receives all moves until the
    // release, even over commands.
    if (FMSControl->BackgroundMouseActive()) {
      FMSControl->TrackBackgroundMouseMove(this, MausPos);
      return;
    }
    if (FMehrSpurModus == msmIdle) {
      ShowHoverHint(false);
      return;
    }
    // An event without movement returns before the undo step is made, so a mere click on a command
    // leaves no entry in the undo list.
    if (!MausMoved || FMSControl->SpurBearbeitungsModus() == SBM_Locked) return;
    // The before step goes in once per edit, just ahead of the first change.
    if (!FEditStep) FEditStep.emplace(FMSControl->Store(), MehrSpurmodusDescription(FMehrSpurModus));
    MehrSpurModusVerarbeitung();
    ShowModeHint(FMehrSpurModus);
    FMSControl->Invalidate_Tracks();
  } catch (const std::exception& e) {
    LogTrackException(this, "MouseMove", e);
  }
}

void TCustomSpurControl::mouseReleaseEvent(QMouseEvent* Event) {
  try {
    TakeMouse(Event->position().toPoint(), Event->buttons());
    if (!FMSControl) return;
    if (FMSControl->BackgroundMouseActive()) {
      FMSControl->TrackBackgroundMouseUp(this, MausPos);
      return;
    }
    // The edit is closed before the hover hint is worked out, since hovering looks for the next
    // handle and not for the one just used.
    FinishMouseEdit();
    ShowHoverHint(true);  // the handle under the pointer, where the drag left it
  } catch (const std::exception& e) {
    LogTrackException(this, "MouseUp", e);
  }
}

// Also called when the timeline is being locked, so it must not rely on a mouse event. A track
// without an edit returns at once, which makes a second call harmless.
void TCustomSpurControl::FinishMouseEdit() {
  const TMehrSpurmodus mode = FMehrSpurModus;
  if (mode == msmIdle) return;
  TCommandListmanager* store = Store();
  // Every scaling drag ends its scaler, so the scaled areas stop showing.
  if (store && (mode == msmScaleCommand || (mode >= msmLumaVISOObjectLoadObject_Scale_FadeInArea_Start &&
                                            mode <= msmLumaVISOObjectLoadObject_Scale_FadeoutArea_End)))
    store->Scaler_Reset();
  if (FEditStep) {
    // The length check comes before the step is ended, while the edit is still open. Without a
    // step nothing has moved, so there is no length to check.
    if (store) store->OwnerServices().CheckProjectLength(false);
    FEditStep->SetAfterDescription(MehrSpurmodusDescription(mode));
  }
  // The step ends before the mode is cleared and the tracks are repainted, so both see the
  // finished edit.
  FEditStep.reset();
  SetMehrSpurModus(msmIdle);
  if (FMSControl) FMSControl->Invalidate_Tracks();
}

TCustomCommand* TCustomSpurControl::TakeCommandAt(const QPoint& P) {
  TCommandListmanager* store = Store();
  if (store == nullptr) return nullptr;
  // The access is taken for writing because the actual command is changed at the end. It covers
  // the search as well, so the command found cannot disappear before it is set.
  TStoreAccess access(store, true);
  if (!access) return nullptr;
  TCustomCommand* hit = nullptr;
  const int32_t n = UsedCommandListCount(FAddress);
  for (int32_t i = 0; i < n && !hit; ++i)
    hit = FindCommandAtPos(HitTestCommandList(i, FAddress), P, kHitTolerancePixels);
  if (hit) store->SetActualCommand(hit);
  return hit;
}

void TCustomSpurControl::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (TCustomCommand* hit = TakeCommandAt(Event->position().toPoint())) {
    TrackMenusHook().EditCommand(this, hit);
    Event->accept();
    return;
  }
  // Without a command under the pointer Qt's default applies, which treats the double click as
  // another press. On the background it therefore acts like a further single click.
  QWidget::mouseDoubleClickEvent(Event);
}

void TCustomSpurControl::contextMenuEvent(QContextMenuEvent* Event) {
  // hit may be null, which tells the menu that it was opened on the empty track. PopupSpur is set
  // in either case, because a menu from the keyboard comes without a press that would have set it.
  TCustomCommand* hit = TakeCommandAt(Event->pos());
  if (FMSControl) FMSControl->PopupSpur = this;
  TrackMenusHook().TrackPopupMenu(this, hit, Event->globalPos());
  Event->accept();
}

void TCustomSpurControl::wheelEvent(QWheelEvent* Event) {
  if (FMSControl)
    FMSControl->MouseWheel(static_cast<int32_t>(Event->position().x()), Event->angleDelta().y(),
                           Event->modifiers());
  // Accepted even without a timeline, so the wheel does not also scroll a widget around the track.
  Event->accept();
}

void TCustomSpurControl::leaveEvent(QEvent*) {
  // During a drag the pointer may leave the track while the edit goes on, so its cursor and hint
  // stay until the release.
  if (FMehrSpurModus != msmIdle) return;
  SetDefaultCursor(0);
  ShowModeHint(msmIdle);
}

// ---- drag and drop ---------------------------------------------------------------------------------------

void TCustomSpurControl::AssignDragDropEventHandlers() { setAcceptDrops(true); }
void TCustomSpurControl::UpdateDragDropRegistration() {
  setAcceptDrops(true);
  FDropMechanism = FileDropMechanismInForce();
}

void TCustomSpurControl::StartDragEvent() {
  TCommandListmanager* store = Store();
  if (!store || !FMSControl || FMSControl->EditingLocked()) return;
  QStringList guids;
  {
    TStoreAccess access(ReadableStore(store), false);
    // The access ends with this block, before the drag starts. exec runs its own event loop, and a
    // drop handled inside it asks for write access to the same store.
    if (!access.Held()) return;
    for (int32_t i = 0; i < store->SelectedCommandsCount(); ++i)
      if (TCustomCommand* c = store->GetSelectedCommands(i)) guids << QString::number(c->CommandGUID());
  }
  if (guids.isEmpty()) return;
  auto* mime = new QMimeData;
  // The store's address is used as a mark of origin. The receiver compares it as text and does not
  // turn it back into a pointer.
  mime->setData(CommandsMimeType, (QString::number(reinterpret_cast<quintptr>(store)) + QLatin1Char('\n') +
                                   guids.join(QLatin1Char(' ')))
                                      .toUtf8());
  // Qt takes charge of both objects: the drag owns the mime data, and it is deleted by Qt once the
  // operation is over.
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  drag->exec(Qt::MoveAction);
}

bool TCustomSpurControl::DragOverEvent(QObject* /*Sender*/, const QMimeData* Source, int32_t X,
                                       int32_t /*Y*/) {
  if (!Source || !FMSControl || FMSControl->EditingLocked() || !Store()) return false;
  // Besides answering, this records the pointer column and, for files, the first local one in
  // Actual_DragDropFileName. A drop clears that name again at its end.
  MausPos.setX(X);
  if (Source->hasFormat(CommandsMimeType)) return true;
  if (!Source->hasUrls()) return false;
  for (const QUrl& u : Source->urls())
    if (u.isLocalFile()) {
      FMSControl->Actual_DragDropFileName = u.toLocalFile();
      return true;
    }
  return false;
}

bool TCustomSpurControl::DragDropEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y) {
  // The same test as during the drag is repeated, because the lock can change before the drop.
  // Once it has passed, the source, the timeline and the store are known to exist.
  if (!DragOverEvent(Sender, Source, X, Y)) {
    if (FMSControl && Source && FMSControl->EditingLocked())
      LogEntry(QStringLiteral("Drop refused: editing is locked"), true, false, kTag);
    return false;
  }
  TCommandListmanager* store = Store();
  bool result = false;
  try {
    int64_t pos = store->SnapPos(nullptr, PixelToPosition(X), PixelToPosition(X),
                                 static_cast<float>(SamplesPerPixel()), true, true, kSnapRangePixels);
    // Snapping or a pointer left of the start may give a position outside the valid range.
    pos = std::clamp<int64_t>(pos, 0, CommandPositionMAX);
    if (Source->hasFormat(CommandsMimeType)) {
      // Commands of this project dragged onto the track: the earliest starts at the drop
      // position, all take the track's address.
      const QStringList parts = QString::fromUtf8(Source->data(CommandsMimeType)).split(QLatin1Char('\n'));
      if (parts.size() != 2 || parts[0] != QString::number(reinterpret_cast<quintptr>(store))) {
        LogEntry(QStringLiteral(
                     "Drop of commands refused: they belong to another project or the data is malformed"),
                 true, false, kTag);
      } else {
        std::vector<TCustomCommand*> cmds;
        for (const QString& g : parts[1].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
          bool ok = false;
          const int32_t guid = g.toInt(&ok);
          // GUIDs are looked up again at the drop, so commands deleted since the drag began, or of
          // a class this track does not show, are left out without stopping the rest.
          TCustomCommand* c = ok ? store->FindCommandByGUID(guid) : nullptr;
          if (c && !c->CommandDeleted() && c->ClassType() && IsOfClass(c->ClassType()->SpurControlClass()))
            cmds.push_back(c);
        }
        if (!cmds.empty()) {
          int64_t minStart = CommandPositionMAX;
          // The earliest start is found before anything is moved. Starts of 500 and 800 dropped at
          // 2000 become 2000 and 2300, so the gaps between the commands stay.
          for (TCustomCommand* c : cmds) minStart = std::min(minStart, c->StartZeit());
          // The step is made before the write access and outlives it, so the state before the
          // change is recorded first and the access is already released when the step ends.
          TUndoStep step(FMSControl->Store(), QStringLiteral("Drop command(s)"));
          if (TStoreAccess access(store, true); access.Held()) {
            for (TCustomCommand* c : cmds) {
              // A command keeps its own address if its class does not allow the track's; its time
              // is changed all the same.
              if (c->Address() != FAddress && c->ClassType()->MAXAddress() >= FAddress &&
                  c->ClassType()->MINAddress() <= FAddress)
                c->Setze_Address(FAddress);
              c->Setze_StartZeit(c->StartZeit() - minStart + pos);
            }
          }
          result = true;
        }
      }
    } else {
      QStringList files;
      for (const QUrl& u : Source->urls())
        if (u.isLocalFile()) files << u.toLocalFile();
      std::optional<TUndoStep> step;  // taken at the first file that exists
      for (const QString& f : files) {
        if (!QFileInfo::exists(f)) {
          LogEntry(QStringLiteral("Dropped file not found: ") + f, true, false, kTag);
          continue;
        }
        // One step covers all files of the drop, so a single undo removes them together. If none
        // of the files exists, no step is made.
        if (!step) step.emplace(FMSControl->Store(), QStringLiteral("Drop file(s)"));
        bool done = false;
        if (HasFileType(f, FileType_ORV_Macro))
          done = FMSControl->Project().InsertMacroFile(f, pos, SpurClass(), FAddress);
        else
          done = InsertFileAtPosition(f, pos);
        if (!done)
          LogEntry(QStringLiteral("Dropped file not inserted into the ") + SpurTypeDescription() +
                       QStringLiteral("-track: ") + f,
                   true, false, kTag);
        result = result || done;
      }
      if (result) ASC_NeedsRebuild = true;
    }
  } catch (const std::exception& e) {
    LogTrackException(this, "DragDropEvent", e);
  }
  // Reached after an exception as well, so neither the remembered file name nor a half-updated
  // picture is left behind.
  FMSControl->Actual_DragDropFileName.clear();
  FMSControl->Invalidate_Tracks();
  return result;
}

// The base class takes no files. DragDropEvent logs the false as not inserted, so a track class
// that accepts files has to override this.
bool TCustomSpurControl::InsertFileAtPosition(const QString& /*FileName*/, int64_t& /*Position*/) {
  return false;
}

void TCustomSpurControl::dragEnterEvent(QDragEnterEvent* Event) {
  if (DragOverEvent(Event->source(), Event->mimeData(), Event->position().toPoint().x(),
                    Event->position().toPoint().y()))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TCustomSpurControl::dragMoveEvent(QDragMoveEvent* Event) {
  // Near the left or right edge the view follows the drag, a step at a time.
  if (FMSControl) {
    const int32_t x = Event->position().toPoint().x();
    const int64_t now = GetGlobalMSecClock();
    // The outer 16 pixels on each side scroll. The view waits 300 ms after the pointer enters
    // them, then moves by a twentieth of the visible range at most every 100 ms: with 200000
    // samples in view, 10000 per step.
    const bool nearEdge = x < 16 || x > width() - 16;
    if (nearEdge && FMSControl->FDragOverMouseAutoScrollActivated &&
        now >= FMSControl->FNext_DragOverMouseAutoScrollActivatedTime) {
      const int64_t step = FMSControl->Bereich() / 20;
      FMSControl->SetPosition(FMSControl->Position() + (x < 16 ? -step : step));
      FMSControl->FNext_DragOverMouseAutoScrollActivatedTime = now + 100;
    }
    // The test for scrolling stands before this one, so the event that enters the edge zone only
    // starts the pause. Leaving the zone resets it, and the next entry waits again.
    if (nearEdge && !FMSControl->FDragOverMouseAutoScrollActivated) {
      FMSControl->FDragOverMouseAutoScrollActivated = true;
      FMSControl->FNext_DragOverMouseAutoScrollActivatedTime = now + 300;  // a short pause first
    } else if (!nearEdge) {
      FMSControl->FDragOverMouseAutoScrollActivated = false;
    }
  }
  if (DragOverEvent(Event->source(), Event->mimeData(), Event->position().toPoint().x(),
                    Event->position().toPoint().y()))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TCustomSpurControl::dragLeaveEvent(QDragLeaveEvent* Event) {
  DragLeaveEvent();
  Event->accept();
}

void TCustomSpurControl::dropEvent(QDropEvent* Event) {
  if (DragDropEvent(Event->source(), Event->mimeData(), Event->position().toPoint().x(),
                    Event->position().toPoint().y()))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

// ---- selection state and persistence ------------------------------------------------------------------

void TCustomSpurControl::ContainsSelectedCommandsUpdate() {
  // The search stops at the first list with a selected command, and the header is redrawn only
  // when the answer changes.
  bool any = false;
  const int32_t n = UsedCommandListCount(FAddress);
  for (int32_t i = 0; i < n && !any; ++i)
    if (TCommandList* l = UsedCommandList(i, FAddress)) any = l->ContainsSelectedCommands();
  if (any != FContainsSelectedCommands) {
    FContainsSelectedCommands = any;
    RedrawHeaderPanel();
  }
}

void TCustomSpurControl::WriteData(TSectionItemDatei& Datei, const QString& Section) {
  Datei.WriteInteger(Section, QStringLiteral("Address"), FAddress);
  // The height is that of the panel when there is one, since LoadData restores it through the
  // panel and the track merely fills it.
  Datei.WriteInteger(Section, QStringLiteral("Height"), FSpurPanel ? FSpurPanel->height() : height());
  Datei.WriteBoolean(Section, QStringLiteral("Enabled"), FEnabled);
  Datei.WriteBoolean(Section, QStringLiteral("Selected"), FTrackSelected);
  Datei.WriteString(Section, QStringLiteral("Name"), FTrackName);
}

void TCustomSpurControl::LoadData(TSectionItemDatei& Datei, const QString& Section) {
  // Read as 64 bits, so a number too large for an address is noticed and logged before it is
  // narrowed. A missing key keeps the current address.
  const int64_t address = Datei.ReadInteger(Section, QStringLiteral("Address"), FAddress);
  if (address < MinAddress() || address > MaxAddress())
    LogEntry(QStringLiteral("Track address out of range in [") + Section + QStringLiteral("]: ") +
                 QString::number(address),
             true, false, kTag);
  SetAddress(
      static_cast<int32_t>(std::clamp<int64_t>(address, MinAddress(), std::max(MinAddress(), MaxAddress()))));
  // Missing keys fall back to defaults: height 50, enabled, not selected and no name. A stored
  // height is limited to 16 to 2000, so a damaged file cannot produce a track that is invisible or
  // endless.
  const int64_t h = Datei.ReadInteger(Section, QStringLiteral("Height"), PredefinedTrackHeight(1));
  if (FSpurPanel)
    FSpurPanel->Setze_Height(static_cast<int32_t>(std::clamp<int64_t>(h, PredefinedTrackHeight(0), 2000)));
  Enable_Track(Datei.ReadBoolean(Section, QStringLiteral("Enabled"), true));
  SetTrackSelected(Datei.ReadBoolean(Section, QStringLiteral("Selected"), false));
  FTrackName = Datei.ReadString(Section, QStringLiteral("Name"), QString());
  // The name was assigned directly, and SetAddress does nothing for an unchanged address, so the
  // header is refreshed here.
  DisplaySettings();
}

// ---- the panel of one track -----------------------------------------------------------------------------

TSpurPanel::TSpurPanel(TCustomSpurControl* ATrack, QWidget* AParent) : QWidget(AParent), FTrack(ATrack) {
  setObjectName(QStringLiteral("SpurPanel"));
  FTrack->FSpurPanel = this;
  // From here on the panel owns the header and the track as Qt children and deletes both.
  // setParent hides a widget, which is why both are shown again below.
  FTrack->HeaderPanel->setParent(this);
  FTrack->setParent(this);
  FTrack->HeaderPanel->show();
  FTrack->show();
  resize(400, FTrack->PredefinedTrackHeight(1));
}

void TSpurPanel::SetPredefinedTrackHeight(int32_t Kind, bool AllSelected) {
  // The track the request came from is always changed. With AllSelected the other selected tracks
  // follow, each asking its own class for the height, so the same kind may give different heights.
  Setze_Height(FTrack->PredefinedTrackHeight(Kind));
  if (!AllSelected || !FTrack->FMSControl) return;
  TMehrSpurControl* ms = FTrack->FMSControl;
  for (int32_t i = 0; i < ms->GetTrackCount(); ++i) {
    TCustomSpurControl* t = ms->GetTrack(i);
    if (t != FTrack && t->GetTrackSelected() && t->FSpurPanel)
      t->FSpurPanel->Setze_Height(t->PredefinedTrackHeight(Kind));
  }
}

void TSpurPanel::Setze_Height(int32_t Height) {
  const int32_t h = std::max(Height, 8);
  // An unchanged height returns before UpdateTracks, so a layout that sets heights again does not
  // start another one.
  if (h == height()) return;
  resize(width(), h);
  // The panels below have to move when one changes its height, so the timeline lays out all
  // tracks.
  if (FTrack->FMSControl) FTrack->FMSControl->UpdateTracks();
}

void TSpurPanel::LayoutChildren(int32_t HeaderPanelWidth) {
  FTrack->HeaderPanel->setGeometry(0, 0, HeaderPanelWidth, height());
  // The track gets what the header leaves: 400 wide with a header of 160 gives x 160 and width
  // 240. At least 1 pixel remains if the header is wider than the panel.
  FTrack->setGeometry(HeaderPanelWidth, 0, std::max(1, width() - HeaderPanelWidth), height());
  // The labels are arranged from the header's size, so this comes after setGeometry.
  FTrack->ArrangeHeaderSymbols();
}

void TSpurPanel::resizeEvent(QResizeEvent*) {
  // All panels use the timeline's header width, so their tracks start in the same column. 160
  // applies while the track has no timeline.
  LayoutChildren(FTrack->FMSControl ? FTrack->FMSControl->HeaderPanelWidth() : 160);
}
