// TMehrSpurControl: layout, view and mapping, tracks, repaints from any thread, locator, area,
// selection rectangle and the idle step. The edit modes are in MehrSpur_Component_Modes.cpp.

#include "timeline/MehrSpur_Component.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Undo_Step.h"
#include "timeline/MehrSpur_Component_Registry.h"
#include "ui/ScrollZoomBereichBar.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Pixel heights and widths that LayoutTracks takes off the control's size. In a control 400 high,
// the track panel gets 400 - 22 - 36 = 342.
constexpr int32_t kRulerHeight = 22;
constexpr int32_t kScrollBarHeight = 36;
constexpr int32_t kVBarWidth = 14;
// Positions count 100-ns units, so one second is 10,000,000 of them and the default length of 30
// seconds is 300,000,000.
constexpr int64_t kSecond = 10'000'000;
constexpr int64_t kDefaultProjectLength = 30 * kSecond;
const QString kTag = QStringLiteral("Timeline");
// The offset keeps the type above QEvent::User, where Qt leaves room for an application's own
// events. event() compares against exactly this value.
const QEvent::Type kInvalidateEvent = static_cast<QEvent::Type>(QEvent::User + 0x4D53);

using i128 = __int128;

// C++ division cuts towards zero, so a negative quotient with a remainder has to go one lower: -7
// / 2 gives -3 and becomes -4. B must not be zero; both mapping methods pass at least 1.
int64_t FloorDiv(i128 A, i128 B) {
  i128 q = A / B;
  if ((A % B != 0) && ((A < 0) != (B < 0))) --q;
  return static_cast<int64_t>(q);
}
// Rounds up by rounding the negated value down: for 7 / 2, FloorDiv(-7, 2) is -4, so the result is
// 4.
int64_t CeilDiv(i128 A, i128 B) { return -FloorDiv(-A, B); }

// Limits a wide result to the range of T before the cast. 3,000,000,000 as int32_t becomes
// 2,147,483,647 instead of wrapping to a negative pixel.
template <class T>
T SaturateTo(i128 V) {
  constexpr i128 lo = std::numeric_limits<T>::min();
  constexpr i128 hi = std::numeric_limits<T>::max();
  return static_cast<T>(V < lo ? lo : (V > hi ? hi : V));
}

// One shared instance stands in for every control that has no project, so Project() can return a
// reference and its callers need no null test. Anything a caller sets on it goes to this shared
// object.
ITimelineProject& NeutralProject() {
  static ITimelineProject p;
  return p;
}

}  // namespace

// ---- the ruler: time marks, locator and area ---------------------------------------------------------
class TMehrSpurRuler : public QWidget {
 public:
  // The owner is also the Qt parent, so it deletes the ruler and FOwner stays valid for as long as
  // events can arrive.
  explicit TMehrSpurRuler(TMehrSpurControl* AOwner) : QWidget(AOwner), FOwner(AOwner) {
    setObjectName(QStringLiteral("TimelineRuler"));
  }

 protected:
  // Painted from back to front: marks, area, locator, and last the strip above the track headers,
  // which hides whatever reached left of the track area.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(30, 32, 36));
    const int32_t ox = FOwner->HeaderPanelWidth();
    p.setPen(QColor(200, 200, 200));
    const double spp = FOwner->SamplesPerPixel();
    // A mark every 10^n or 5*10^n 100-ns units, at least 60 pixels apart.
    int64_t step = 1;
    while (step < std::numeric_limits<int64_t>::max() / 10 && step / spp < 60.0) {
      // Tries the 5 between two powers of ten. With 50,000 units per pixel, 1,000,000 is 20 pixels
      // wide, but 5,000,000 is 100, so the marks stand half a second apart. With 100,000 per pixel
      // that 5 gives just 50 pixels, and the step goes on to 10,000,000.
      if (step * 5 / spp >= 60.0) {
        step *= 5;
        break;
      }
      step *= 10;
    }
    // Rounded down to a multiple of the step, so the marks stay on round times while the view
    // scrolls. The first one often lies left of the view and is skipped by the test of x below.
    const int64_t first = (FOwner->Position() / step) * step;
    const int64_t last = FOwner->Position() + FOwner->Bereich();
    for (int64_t t = first; t <= last && t >= first; t += step) {
      const int32_t x = ox + FOwner->PositionToPixel(t);
      if (x < ox) continue;
      p.drawLine(x, height() - 6, x, height());
      p.drawText(x + 2, height() - 8,
                 QString::number(double(t) / kSecond, 'f', step < kSecond ? 3 : 0) + QLatin1Char('s'));
    }
    // An empty area draws nothing; one shorter than a pixel is still drawn one pixel wide.
    if (FOwner->AreaStart() < FOwner->AreaStop()) {
      const int32_t a = ox + FOwner->PositionToPixel(FOwner->AreaStart());
      const int32_t b = ox + FOwner->PositionToPixel(FOwner->AreaStop());
      p.fillRect(QRect(a, 0, std::max(1, b - a), 5), QColor(0x80, 0xFF, 0x00, 0xA0));
    }
    const int32_t lx = ox + FOwner->PositionToPixel(FOwner->Locator());
    p.setPen(QColor(230, 40, 40));
    p.drawLine(lx, 0, lx, height());
    p.fillRect(QRect(0, 0, ox, height()), QColor(30, 32, 36));
  }
  // The locator is taken before the button is looked at, so a right click has moved it by the time
  // its handler runs. Only the left button starts a drag.
  void mousePressEvent(QMouseEvent* E) override {
    Take(E);
    if (E->button() == Qt::RightButton) {
      if (FOwner->EvMausChangeLocatorAndClickRight) FOwner->EvMausChangeLocatorAndClickRight(FOwner);
      return;
    }
    if (E->button() != Qt::LeftButton) return;
    FOwner->FLocatorHeldByMouse = true;
    Moved();
  }
  void mouseMoveEvent(QMouseEvent* E) override {
    // A move counts only after a left press on the ruler has set the held flag.
    if (!(E->buttons() & Qt::LeftButton) || !FOwner->FLocatorHeldByMouse) return;
    Take(E);
    Moved();
  }
  // The release is the drag's last word, whatever the throttle of the moves skipped.
  void mouseReleaseEvent(QMouseEvent* E) override {
    if (E->button() != Qt::LeftButton || !FOwner->FLocatorHeldByMouse) return;
    Take(E);
    // Cleared before the notification, so the handler sees false on the last call and can tell it
    // from the calls during the drag.
    FOwner->FLocatorHeldByMouse = false;
    Moved();
  }

 private:
  // The ruler also spans the header column, so the header width comes off x before the mapping. A
  // point over the header gives a position left of the view, and SetLocator raises a negative one
  // to 0.
  void Take(QMouseEvent* E) {
    FOwner->SetLocator(FOwner->PixelToPosition(E->position().toPoint().x() - FOwner->HeaderPanelWidth()));
  }
  void Moved() {
    if (FOwner->EvMausChangedLocator) FOwner->EvMausChangedLocator(FOwner);
  }
  TMehrSpurControl* FOwner;
};

// ---- construction ---------------------------------------------------------------------------------------

TMehrSpurControl::TMehrSpurControl(QWidget* AParent) : QWidget(AParent) {
  // All child widgets are created before LayoutTracks first runs, because it uses the ruler, both
  // bars, both panels and the track area without a null test.
  setObjectName(QStringLiteral("MehrSpurControl"));
  FProjektSettings = CreateProjektSettings(this);
  FRuler = new TMehrSpurRuler(this);
  FMehrSpurPanel = new QWidget(this);
  FMehrSpurPanel->setObjectName(QStringLiteral("MehrSpurPanel"));
  FTrackArea = new QWidget(FMehrSpurPanel);
  FTrackArea->setObjectName(QStringLiteral("TrackArea"));
  FTrackArea->setAutoFillBackground(true);
  QPalette pal = FTrackArea->palette();
  pal.setColor(QPalette::Window, QColor(24, 25, 28));
  FTrackArea->setPalette(pal);
  FVTrackBar = new QScrollBar(Qt::Vertical, FMehrSpurPanel);
  FVTrackBar->setObjectName(QStringLiteral("VTrackBar"));
  // Scrolling vertically is a new layout: LayoutTracks reads the bar's value and moves the panels.
  connect(FVTrackBar, &QScrollBar::valueChanged, this, [this](int) { LayoutTracks(); });
  FScrollBar = new TScrollZoomBereichBar(this);
  FScrollBar->setObjectName(QStringLiteral("ScrollZoomBar"));
  FMainWaveMeterPanel = new QWidget(this);
  FMainWaveMeterPanel->setObjectName(QStringLiteral("MainWaveMeterPanel"));
  // The start values go in before the callbacks are set, so the bar cannot call back into the
  // half-built control.
  FScrollBar->SetMax(ScrollMax());
  FScrollBar->SetBereich(FBereich);
  FScrollBar->SetLocator(FLocator);
  // Both callbacks end in the same method, which reads position and range together and returns if
  // neither differs from the view.
  FScrollBar->OnPositionChanged = [this](QObject*) { TakeViewFromScrollBar(); };
  FScrollBar->OnBereichChanged = [this](QObject*) { TakeViewFromScrollBar(); };
  // SetLocator does not raise the mouse event itself, since code calls it too. The places that
  // react to the mouse raise it afterwards.
  FScrollBar->OnMausChangedLocator = [this](QObject*) {
    SetLocator(FScrollBar->Locator());
    if (EvMausChangedLocator) EvMausChangedLocator(this);
  };
  RegisterMehrSpurControl(this);
  resize(800, 400);
  // Qt holds back the resize event of a widget that is not shown yet, so the first layout is
  // called directly.
  LayoutTracks();
}

// Everything that could call back into the control is cut off before the tracks go. The scroll bar
// is a child and outlives this body, so its callbacks are cleared as well. The project must still
// exist here, because Store() reaches through it.
TMehrSpurControl::~TMehrSpurControl() {
  UnregisterMehrSpurControl(this);
  // Only the GUI thread sets the current timeline, so the look and the reset cannot be split.
  if (CurrentMehrSpurControl() == this) SetCurrentMehrSpurControl(nullptr);
  QCoreApplication::removePostedEvents(this, kInvalidateEvent);
  if (TCommandListmanager* s = Store()) s->OnRePaintAreaInTracks = nullptr;
  FScrollBar->OnPositionChanged = nullptr;
  FScrollBar->OnBereichChanged = nullptr;
  FScrollBar->OnMausChangedLocator = nullptr;
  ActualSpurControl = nullptr;
  PopupSpur = nullptr;
  // A track is disposed of through its panel: here and in both remove methods the code deletes the
  // panel and just drops the track pointer.
  for (TCustomSpurControl* t : FTracks) delete t->FSpurPanel;
  FTracks.clear();
}

// The order matters. The old store is reached through the old project, so its callback is cleared
// before FProject changes and before an owned project is released. That means the old project must
// still be alive when this is called. Null is allowed and leaves the control on the neutral
// project.
void TMehrSpurControl::SetProject(ITimelineProject* Project) {
  if (TCommandListmanager* old = Store()) old->OnRePaintAreaInTracks = nullptr;
  FProject = Project;
  // Setting the owned project again must not destroy it, hence the comparison.
  if (FOwnedProject && FOwnedProject.get() != Project) FOwnedProject.reset();
  ConnectStoreRepaint();
  AdjustScrollBar();
  ContainsSelectedCommandsUpdate();
  Invalidate_Tracks();
}

// The callback holds this control's pointer, so SetProject and the destructor both clear it. The
// store has one such slot, and setting it replaces the callback that was there.
void TMehrSpurControl::ConnectStoreRepaint() {
  if (TCommandListmanager* s = Store())
    s->OnRePaintAreaInTracks = [this](int64_t Pos1, int64_t Pos2, TSpurControlClass SpurClass,
                                      int32_t Address, TCustomCommandClass CommandClass) {
      InvalidateArea_TracksOfClassAndAddress(Pos1, Pos2, SpurClass, Address, CommandClass);
    };
}

ITimelineProject& TMehrSpurControl::Project() const { return FProject ? *FProject : NeutralProject(); }
TCommandListmanager* TMehrSpurControl::Store() const {
  return FProject ? FProject->CommandListManager() : nullptr;
}
TMehrSpurProjekt* TMehrSpurControl::MehrSpurProjekt() const {
  return FProject ? FProject->Projekt() : nullptr;
}

// ---- layout -----------------------------------------------------------------------------------------------

void TMehrSpurControl::resizeEvent(QResizeEvent*) { LayoutTracks(); }

// Places all children from the current size and can be called at any time, except that it does
// nothing while FTracksBeingRead is set. Panel heights are input here, not output: a panel keeps
// its height and gets a new place and width. FTrackIndex is renumbered on the way.
void TMehrSpurControl::LayoutTracks() {
  if (FTracksBeingRead) return;
  const int32_t w = std::max(width(), 1);
  const int32_t h = std::max(height(), 1);
  FRuler->setGeometry(0, 0, w, kRulerHeight);
  const int32_t panelH = std::max(1, h - kRulerHeight - kScrollBarHeight);
  FMehrSpurPanel->setGeometry(0, kRulerHeight, w, panelH);
  FScrollBar->setGeometry(FHeaderPanelWidth, kRulerHeight + panelH,
                          std::max(1, w - FHeaderPanelWidth - kVBarWidth), kScrollBarHeight);
  FMainWaveMeterPanel->setGeometry(0, kRulerHeight + panelH, FHeaderPanelWidth, kScrollBarHeight);
  MainWaveMeterPanelResize();
  FTrackArea->setGeometry(0, 0, std::max(1, w - kVBarWidth), panelH);
  FVTrackBar->setGeometry(std::max(0, w - kVBarWidth), 0, kVBarWidth, panelH);
  int32_t total = 0;
  for (TCustomSpurControl* t : FTracks) total += t->FSpurPanel->height();
  // setRange can cut the bar's value and would then signal valueChanged, which calls this method
  // again in the middle of its work. The value is read after the range is set, so it already fits.
  FVTrackBar->blockSignals(true);
  FVTrackBar->setRange(0, std::max(0, total - panelH));
  FVTrackBar->setPageStep(panelH);
  FVTrackBar->blockSignals(false);
  // The scroll value shifts the whole stack up. With panels of 500 pixels in a view of 342 the
  // range is 0 to 158, and at 50 the first panel starts at -50.
  int32_t y = -FVTrackBar->value();
  for (size_t i = 0; i < FTracks.size(); ++i) {
    TCustomSpurControl* t = FTracks[i];
    t->FTrackIndex = static_cast<int32_t>(i);
    TSpurPanel* p = t->FSpurPanel;
    p->setGeometry(0, y, FTrackArea->width(), p->height());
    p->LayoutChildren(FHeaderPanelWidth);
    y += p->height();
  }
  // The track width may have changed, and with it the smallest range the view may have.
  FitView();
}

// Never below 1, so the mapping methods can divide by it even when the header is wider than the
// control.
int32_t TMehrSpurControl::TrackClientWidth() const {
  return std::max(1, std::max(width(), 1) - kVBarWidth - FHeaderPanelWidth);
}

// Widths outside 20 to 1000 are pulled to the nearer limit, and the comparison uses the limited
// value, so asking again for an excessive width causes no new layout.
void TMehrSpurControl::SetHeaderPanelWidth(int32_t Value) {
  const int32_t v = std::clamp(Value, 20, 1000);
  if (v == FHeaderPanelWidth) return;
  FHeaderPanelWidth = v;
  LayoutTracks();
  Invalidate_Tracks();
}

// ---- view and mapping --------------------------------------------------------------------------------

int32_t TMehrSpurControl::PositionToPixel(int64_t Position) const {
  // The difference of two 64-bit positions times the width can exceed 64 bits, so it is computed
  // in 128. Rounding down matters left of the view: with a range of 1000 on 500 pixels, position
  // -1 gives pixel -1, where cutting towards zero would put it on pixel 0.
  const i128 d = i128(Position) - i128(FPosition);
  return SaturateTo<int32_t>(FloorDiv(d * TrackClientWidth(), std::max<int64_t>(FBereich, 1)));
}

// Rounding up is what makes the way back exact. With a range of 1000 on 300 pixels, pixel 1 is at
// 3.33 and gives position 4, which maps back to 1.2 and so to 1; position 3 would map to 0.9 and
// so to 0. This needs a range at least as large as the width, which FitView ensures.
int64_t TMehrSpurControl::PixelToPosition(int32_t Pixel) const {
  // The first position that maps to the pixel, so PositionToPixel(PixelToPosition(x)) == x.
  return SaturateTo<int64_t>(i128(FPosition) + CeilDiv(i128(Pixel) * FBereich, TrackClientWidth()));
}

double TMehrSpurControl::SamplesPerPixel() const { return double(FBereich) / double(TrackClientWidth()); }

void TMehrSpurControl::CalcSamplesPerPixel() { FitView(); }

// The longest of project length, 30 seconds and the length in the settings, plus a margin. A
// length of 300,000,000 with a factor of 0.25 gives 375,000,000.
int64_t TMehrSpurControl::ScrollMax() const {
  int64_t len = std::max<int64_t>(Project().ProjektLength(), kDefaultProjectLength);
  if (FProjektSettings && FProjektSettings->ProjectLength > len) len = FProjektSettings->ProjectLength;
  // Half the bar's maximum leaves room for a margin of up to the full length without passing
  // MaxRange.
  len = std::min<int64_t>(len, TScrollZoomBar::MaxRange / 2);
  const int64_t margin = static_cast<int64_t>(double(len) * std::clamp(double(FScrollFaktor), 0.0, 1.0));
  // At least the track width, because FitView clamps between that width and this value, and
  // std::clamp needs the lower limit not to be above the upper one.
  return std::max<int64_t>(len + margin, TrackClientWidth());
}

// Every change of the view ends here, where range and position are brought into their limits. The
// range comes first since the position's limit depends on it: with a maximum of 1000 and a width
// of 500, a range of 300 becomes 500, and a position of 700 then becomes 500.
void TMehrSpurControl::FitView() {
  const int64_t max = ScrollMax();
  // At least one position per pixel keeps the mapping exact both ways.
  const int64_t b = std::clamp<int64_t>(FBereich, TrackClientWidth(), max);
  const int64_t p = std::clamp<int64_t>(FPosition, 0, max - b);
  const bool changed = b != FBereich || p != FPosition;
  FBereich = b;
  FPosition = p;
  // The bar reports each step back; the view is already final.
  FSyncingScrollBar = true;
  FScrollBar->SetMax(max);
  FScrollBar->SetBereich(FBereich);
  FScrollBar->SetPosition(FPosition);
  FSyncingScrollBar = false;
  // This sees only the corrections made here. A caller that has put new values into the fields
  // beforehand must ask for the repaint itself, as SetPositionBereich does.
  if (changed) Invalidate_Tracks();
}

// Ignores the reports that FitView causes while it writes to the bar; taking them over would
// replace the finished view with an intermediate one.
void TMehrSpurControl::TakeViewFromScrollBar() {
  if (FSyncingScrollBar) return;
  if (FScrollBar->Position() == FPosition && FScrollBar->Bereich() == FBereich) return;
  FPosition = FScrollBar->Position();
  FBereich = FScrollBar->Bereich();
  FitView();
  Invalidate_Tracks();
}

void TMehrSpurControl::SetPosition(int64_t Value) { SetPositionBereich(Value, FBereich); }
void TMehrSpurControl::SetBereich(int64_t Value) { SetPositionBereich(FPosition, Value); }

// Values out of range are fine, as FitView corrects them. Callers such as ZoomToPositionBereich
// may therefore pass a negative start.
void TMehrSpurControl::SetPositionBereich(int64_t APosition, int64_t ABereich) {
  if (APosition == FPosition && ABereich == FBereich) return;
  FPosition = APosition;
  FBereich = ABereich;
  FitView();
  Invalidate_Tracks();
}

void TMehrSpurControl::ZoomToPositionBereich(int64_t Start, int64_t Duration) {
  const int64_t d = std::max<int64_t>(Duration, 1);
  const int64_t margin = static_cast<int64_t>(double(d) * std::clamp(double(FScrollFaktor), 0.0, 1.0));
  SetPositionBereich(Start - margin / 2, d + margin);
}

// Keeps the position under pixel X in place; a factor above 1 zooms in. With position 0, range
// 1000, width 500, X 250 and factor 2, the anchor is 500, the new range 500 and the new position
// 250, so pixel 250 shows 500 again.
void TMehrSpurControl::ZoomByFactor(double Factor, int32_t X) {
  // Written as a negation so that NaN is refused too, since a comparison with NaN is false.
  if (!(Factor > 0.0) || !std::isfinite(Factor)) return;
  const int64_t anchor = PixelToPosition(X);
  // Limited while still a double, because converting a double too large for int64_t is undefined.
  const int64_t nb =
      static_cast<int64_t>(std::clamp(double(FBereich) / Factor, 1.0, double(TScrollZoomBar::MaxRange)));
  const int64_t np = anchor - static_cast<int64_t>(double(X) * double(nb) / TrackClientWidth());
  SetPositionBereich(np, nb);
}

void TMehrSpurControl::wheelEvent(QWheelEvent* Event) {
  MouseWheel(static_cast<int32_t>(Event->position().x()) - FHeaderPanelWidth, Event->angleDelta().y(),
             Event->modifiers());
  Event->accept();
}

// Control zooms and wins over shift, which moves the view by a tenth of its range; without either
// the tracks scroll by 40 pixels. The factors 1.25 and 0.8 are reciprocal, so one step in and one
// step out restore the range apart from rounding. With the pointer over the header, the zoom holds
// the left edge.
void TMehrSpurControl::MouseWheel(int32_t X, int32_t AngleDelta, Qt::KeyboardModifiers Modifiers) {
  if (AngleDelta == 0) return;
  if (Modifiers & Qt::ControlModifier)
    ZoomByFactor(AngleDelta > 0 ? 1.25 : 0.8, std::clamp(X, 0, TrackClientWidth()));
  else if (Modifiers & Qt::ShiftModifier)
    SetPosition(FPosition - static_cast<int64_t>(double(FBereich) * 0.1 * (AngleDelta > 0 ? 1 : -1)));
  else
    ScrollVertical(AngleDelta > 0 ? -40 : 40);
}

// QScrollBar limits the value to its range, and its signal then runs LayoutTracks.
void TMehrSpurControl::ScrollVertical(int32_t Distance) {
  FVTrackBar->setValue(FVTrackBar->value() + Distance);
}

// Fits the view at once and also asks for a full pass at the next idle step.
void TMehrSpurControl::AdjustScrollBar() {
  FitView();
  NeedsUpdateBothScrollbars(true);
}

void TMehrSpurControl::CopyFromGMM() {
  if (FProjektSettings) FProjektSettings->CopyFromGMM(false);
  TracksDisplaySettings();
}

// ---- locator and area -----------------------------------------------------------------------------------

void TMehrSpurControl::SetLocator(int64_t Value) {
  // The bar may report the new locator back through OnMausChangedLocator, which calls this method
  // again; the flag ends that circle.
  if (FSetLocatorRunning) return;
  FSetLocatorRunning = true;
  // The bar clamps; the locator takes its value.
  FScrollBar->SetLocator(std::max<int64_t>(Value, 0));
  const int64_t v = FScrollBar->Locator();
  if (v != FLocator) {
    FOldLocator = FLocator;
    FLocator = v;
    // The handler is not called here but in IdleAction, so many moves between two idle steps lead
    // to one EvLocatorChanged.
    FLocatorChangedPending = true;
    for (TCustomSpurControl* t : FTracks) {
      // Only the columns of the old and the new locator are redrawn, which keeps a moving locator
      // cheap.
      const int32_t a = t->PositionToPixel(FOldLocator);
      const int32_t b = t->PositionToPixel(FLocator);
      t->NeuZeichnen(a, a);
      t->NeuZeichnen(b, b);
    }
    FRuler->update();
  }
  FSetLocatorRunning = false;
}

void TMehrSpurControl::SetAreaStart(int64_t Value) {
  FScrollBar->SetAreaStart(std::max<int64_t>(Value, 0));
  TakeAreaFromScrollBar();
}

void TMehrSpurControl::SetAreaStop(int64_t Value) {
  FScrollBar->SetAreaStop(std::max<int64_t>(Value, 0));
  TakeAreaFromScrollBar();
}

void TMehrSpurControl::TakeAreaFromScrollBar() {
  // One end may have pushed the other along.
  const bool start = FScrollBar->AreaStart() != FAreaStart;
  const bool stop = FScrollBar->AreaStop() != FAreaStop;
  // Both fields are set before either handler runs, so a handler for one end already reads the
  // right value of the other.
  FAreaStart = FScrollBar->AreaStart();
  FAreaStop = FScrollBar->AreaStop();
  if (start && EvAreaStartChanged) EvAreaStartChanged(this);
  if (stop && EvAreaStopChanged) EvAreaStopChanged(this);
  if (start || stop) Invalidate_Tracks();
}

// ---- tracks ----------------------------------------------------------------------------------------------

TCustomSpurControl* TMehrSpurControl::GetTrack(int32_t Index) const {
  // Any index outside the list gives null, and callers rely on it: they pass on the -1 of a failed
  // search without a test.
  return Index >= 0 && Index < GetTrackCount() ? FTracks[static_cast<size_t>(Index)] : nullptr;
}

TSpurPanel* TMehrSpurControl::GetTrackPanel(int32_t Index) const {
  TCustomSpurControl* t = GetTrack(Index);
  return t ? t->FSpurPanel : nullptr;
}

// Compares pointers and does not follow them, so it can also be asked about a track that has been
// deleted. FindNextTrack depends on this.
int32_t TMehrSpurControl::IndexOfTrack(const TCustomSpurControl* Track) const {
  for (size_t i = 0; i < FTracks.size(); ++i)
    if (FTracks[i] == Track) return static_cast<int32_t>(i);
  return -1;
}

// The way in for new tracks, where some classes are refused. CreateAndAddTrack bypasses this test
// by calling AddTrackOfClass itself.
TCustomSpurControl* TMehrSpurControl::AddTrack(int32_t Nr, const TSpurControlClassInfo* SpurClass,
                                               bool ScrollIn, bool EnableTrack) {
  if (!SpurClass || SpurClass->RefusedByAddTrack()) return nullptr;
  return AddTrackOfClass(Nr, SpurClass, ScrollIn, EnableTrack);
}

// Picks an address, builds track and panel, and inserts them. For a class with addresses 0 to 15,
// tracks at 0, 1 and 5 lead to 6; if 15 is taken, the lowest gap is used instead, here 2. With no
// address left, it logs and returns null before anything is created.
TCustomSpurControl* TMehrSpurControl::AddTrackOfClass(int32_t Nr, const TSpurControlClassInfo* SpurClass,
                                                      bool ScrollIn, bool EnableTrack) {
  // The next address above the highest of the class, else the first free one.
  int32_t highest = SpurClass->MinAddress() - 1;
  int32_t lastOfClass = -1;
  std::vector<bool> used(
      static_cast<size_t>(std::max(0, SpurClass->MaxAddress() - SpurClass->MinAddress() + 1)), false);
  for (size_t i = 0; i < FTracks.size(); ++i) {
    TCustomSpurControl* t = FTracks[i];
    if (t->ClassInfo() != SpurClass) continue;
    lastOfClass = static_cast<int32_t>(i);
    highest = std::max(highest, t->FAddress);
    const int32_t k = t->FAddress - SpurClass->MinAddress();
    if (k >= 0 && k < static_cast<int32_t>(used.size())) used[static_cast<size_t>(k)] = true;
  }
  int32_t address = highest + 1;
  if (address > SpurClass->MaxAddress()) {
    address = -1;
    for (size_t k = 0; k < used.size(); ++k)
      if (!used[k]) {
        address = SpurClass->MinAddress() + static_cast<int32_t>(k);
        break;
      }
    if (address < 0) {
      LogEntry(QStringLiteral("AddTrack: no free address for a ") + SpurClass->SpurTypeDescription() +
                   QStringLiteral("-track"),
               true, false, kTag);
      return nullptr;
    }
  }
  TCustomSpurControl* track = SpurClass->Create(this);
  if (!track) return nullptr;
  // The earlier state is restored rather than simply switching updates on, because LoadTrackInfos
  // keeps them off over many calls of this method.
  const bool wasEnabled = updatesEnabled();
  setUpdatesEnabled(false);
  // The pointer is not kept here; the lines below reach the panel through track->FSpurPanel.
  new TSpurPanel(track, FTrackArea);
  track->SetAddress(address);
  if (EnableTrack) track->Enable_Track(true);
  // A negative Nr places the track behind the last one of its class, or at the end if there is
  // none: in the order A, A, B a new A goes to index 2. A number beyond the end is cut to the end.
  const int32_t at =
      Nr < 0 ? (lastOfClass >= 0 ? lastOfClass + 1 : GetTrackCount()) : std::min(Nr, GetTrackCount());
  FTracks.insert(FTracks.begin() + at, track);
  track->FSpurPanel->show();
  track->SpurBearbeitungsModusChanged();
  track->ContainsSelectedCommandsUpdate();
  LayoutTracks();
  setUpdatesEnabled(wasEnabled);
  // Comes after the layout, because the vertical bar's range must already include the new panel.
  if (ScrollIn) ScrollInViewTrackNr(at);
  Invalidate_Tracks();
  return track;
}

TCustomSpurControl* TMehrSpurControl::CreateAndAddTrack(int32_t Nr, const QString& ClassName,
                                                        const QString& Section, TSectionItemDatei* Datei,
                                                        bool ScrollIn, bool EnableTrack) {
  const TSpurControlClassInfo* cls = FindSpurControlClass(ClassName);
  if (!cls) {
    LogEntry(QStringLiteral("Unknown track type [") + ClassName + QStringLiteral("] in [") + Section +
                 QStringLiteral("]: track not created"),
             true, false, kTag);
    return nullptr;
  }
  // A project's own tracks come back even of the classes the user may not add.
  TCustomSpurControl* t = AddTrackOfClass(Nr, cls, ScrollIn, EnableTrack);
  if (t && Datei) {
    // If loading throws, the error is logged and the track stays with whatever was read up to
    // then, so the caller still gets it.
    try {
      t->LoadData(*Datei, Section);
    } catch (const std::exception& e) {
      LogEntry(QStringLiteral("TMehrSpurControl.CreateAndAddTrack exception: ") + QString::fromUtf8(e.what()),
               true, false, kTag);
    }
    // Loading may have changed the panel's height, so the panels are stacked again.
    LayoutTracks();
  }
  return t;
}

// A negative index means the last track; in an empty list that becomes -1 and nothing happens.
void TMehrSpurControl::RemoveTrack(int32_t Index) {
  const int32_t i = Index < 0 ? GetTrackCount() - 1 : Index;
  TCustomSpurControl* t = GetTrack(i);
  if (!t) return;
  if (FBackgroundMouseTrack == t) FBackgroundMouseTrack = nullptr;
  // An edit in progress is finished while the track is still in the list. After that the list
  // entry and the remembered pointers go, and the panel is deleted last.
  if (t->GetMehrSpurModus() != msmIdle) t->FinishMouseEdit();
  FTracks.erase(FTracks.begin() + i);
  if (ActualSpurControl == t) ActualSpurControl = nullptr;
  if (PopupSpur == t) PopupSpur = nullptr;
  delete t->FSpurPanel;
  LayoutTracks();
  Project().SetFileDirty(true);
  Invalidate_Tracks();
}

// Takes each track out of the list before deleting its panel, so nothing that runs during the
// deletion finds it there. Unlike RemoveTrack it does not mark the project as changed, and
// LoadTrackInfos begins with it.
void TMehrSpurControl::RemoveAllTracks() {
  while (!FTracks.empty()) {
    TCustomSpurControl* t = FTracks.back();
    FTracks.pop_back();
    if (FBackgroundMouseTrack == t) FBackgroundMouseTrack = nullptr;
    if (ActualSpurControl == t) ActualSpurControl = nullptr;
    if (PopupSpur == t) PopupSpur = nullptr;
    delete t->FSpurPanel;
  }
  LayoutTracks();
}

// Writes the sections TrackInfos_0, TrackInfos_1 and so on. The caller has to store the returned
// count, because LoadTrackInfos takes it as a parameter and does not search for sections.
int32_t TMehrSpurControl::WriteTrackInfos(TSectionItemDatei& Datei) {
  for (int32_t i = 0; i < GetTrackCount(); ++i)
    WriteTrackInfo(i, Datei, QStringLiteral("TrackInfos_") + QString::number(i), true);
  return GetTrackCount();
}

void TMehrSpurControl::WriteTrackInfo(int32_t Index, TSectionItemDatei& Datei, const QString& Section,
                                      bool WithType) {
  TCustomSpurControl* t = GetTrack(Index);
  if (!t) return;
  // LoadTrackInfos reads this key to find the class. Without it, whoever loads the section must
  // know the type and hand it to LoadTrackInfo.
  if (WithType) Datei.WriteString(Section, QStringLiteral("Type"), t->ClassInfo()->ClassName());
  t->WriteData(Datei, Section);
}

TCustomSpurControl* TMehrSpurControl::LoadTrackInfo(TSectionItemDatei& Datei, const QString& Section,
                                                    const QString& Type) {
  TCustomSpurControl* t = CreateAndAddTrack(-1, Type, Section, &Datei, false, false);
  if (!t) return nullptr;
  // Keep the file's order, not the grouping by class that AddTrack gives.
  const int32_t at = IndexOfTrack(t);
  // For a file with the order A, B, A the third track is first inserted behind the first A at
  // index 1, and is moved to the end here.
  if (at != GetTrackCount() - 1) {
    FTracks.erase(FTracks.begin() + at);
    FTracks.push_back(t);
    LayoutTracks();
  }
  t->SpurBearbeitungsModusChanged();
  return t;
}

// Replaces all tracks. ConvertType is optional and can map a stored type name to another one. A
// section whose type is unknown is logged and left out, and the loop goes on with the next.
void TMehrSpurControl::LoadTrackInfos(TSectionItemDatei& Datei, int32_t TrackCount,
                                      const std::function<QString(const QString&)>& ConvertType) {
  RemoveAllTracks();
  const bool wasEnabled = updatesEnabled();
  setUpdatesEnabled(false);
  for (int32_t i = 0; i < std::max(0, TrackCount); ++i) {
    const QString section = QStringLiteral("TrackInfos_") + QString::number(i);
    QString type = Datei.ReadString(section, QStringLiteral("Type"), QString());
    if (ConvertType) type = ConvertType(type);
    LoadTrackInfo(Datei, section, type);
  }
  LayoutTracks();
  setUpdatesEnabled(wasEnabled);
  Invalidate_Tracks();
}

TCustomSpurControl* TMehrSpurControl::TrackOfClassAndAddress(TSpurControlClass SpurClass, int32_t Address,
                                                             bool CreateIfNotExist) {
  for (TCustomSpurControl* t : FTracks)
    if (t->SpurClass() == SpurClass && t->FAddress == Address) return t;
  if (!CreateIfNotExist) return nullptr;
  const TSpurControlClassInfo* cls = FindSpurControlClass(SpurClass);
  // Tested before a track is made, so an address outside the class's range does not leave an
  // unwanted track behind.
  if (!cls || Address < cls->MinAddress() || Address > cls->MaxAddress()) return nullptr;
  TCustomSpurControl* t = AddTrack(-1, cls, true, true);
  if (!t) return nullptr;
  // AddTrack has chosen an address of its own, which is replaced by the requested one. That one is
  // free, as the search above found no track with it.
  t->SetAddress(Address);
  t->Enable_Track(true);
  t->DisplaySettings();
  return t;
}

// Y is relative to this control, and mapTo includes the current scrolling. QRect::bottom() is the
// last row inside the panel, so the inclusive test cannot match two adjacent panels.
int32_t TMehrSpurControl::NumberOfTrackAtYPos(int32_t Y) const {
  for (size_t i = 0; i < FTracks.size(); ++i) {
    const QRect r(FTracks[i]->FSpurPanel->mapTo(this, QPoint(0, 0)), FTracks[i]->FSpurPanel->size());
    if (Y >= r.top() && Y <= r.bottom()) return static_cast<int32_t>(i);
  }
  return -1;
}

// Also makes the track found the actual one. If there is none at that height, ActualSpurControl
// keeps its earlier value although null is returned.
TCustomSpurControl* TMehrSpurControl::FindTrackAtMouse() {
  QPoint p;
  if (ActualSpurControl &&
      (ActualSpurControl->GetMehrSpurModus() != msmIdle || ActualSpurControl->MausKeys != 0))
    p = ActualSpurControl->mapTo(this,
                                 ActualSpurControl->MausPos);  // during an edit the track holds the mouse
  else
    p = mapFromGlobal(QCursor::pos());
  TCustomSpurControl* t = GetTrack(NumberOfTrackAtYPos(p.y()));
  if (t) ActualSpurControl = t;
  return t;
}

// Uses the actual track's last mouse point, if there is one, and changes nothing. Without a track
// of the class at that height, the caller gets its own address back.
int32_t TMehrSpurControl::AddressOfTrackAtMausPos(TSpurControlClass SpurClass, int32_t CurrentAddress) {
  QPoint p;
  if (ActualSpurControl)
    p = ActualSpurControl->mapTo(this, ActualSpurControl->MausPos);
  else
    p = mapFromGlobal(QCursor::pos());
  TCustomSpurControl* t = GetTrack(NumberOfTrackAtYPos(p.y()));
  return t && t->IsOfClass(SpurClass) ? t->FAddress : CurrentAddress;
}

bool TMehrSpurControl::ExistsAnySelectedTrack() const {
  return std::any_of(FTracks.begin(), FTracks.end(),
                     [](TCustomSpurControl* t) { return t->GetTrackSelected(); });
}

bool TMehrSpurControl::ExistsSelectedTrackOfClassAndAddress(TSpurControlClass SpurClass,
                                                            int32_t Address) const {
  return std::any_of(FTracks.begin(), FTracks.end(), [&](TCustomSpurControl* t) {
    return t->GetTrackSelected() && t->SpurClass() == SpurClass && t->FAddress == Address;
  });
}

int32_t TMehrSpurControl::SelectedTrackCount() const {
  return static_cast<int32_t>(std::count_if(FTracks.begin(), FTracks.end(),
                                            [](TCustomSpurControl* t) { return t->GetTrackSelected(); }));
}

TCustomSpurControl* TMehrSpurControl::SelectedTrack(int32_t Index) const {
  int32_t k = 0;
  for (TCustomSpurControl* t : FTracks)
    if (t->GetTrackSelected() && k++ == Index) return t;
  return nullptr;
}

// Collects all matches into Data.Found at once and returns the first; FindNextTrack then walks
// that list. Later changes of selection or order therefore do not affect a running search.
TCustomSpurControl* TMehrSpurControl::FindFirstTrack(TCustomSpurControl* BaseTrack,
                                                     TSpurControlClass SpurClass, TFindTrackData& Data,
                                                     bool IncludeBase, bool OnlySelected, bool NearestFirst,
                                                     bool OnlyUnselected) {
  Data = TFindTrackData{};
  Data.BaseTrack = BaseTrack;
  Data.TrackClass = SpurClass;
  Data.IncludeBase = IncludeBase;
  Data.OnlySelected = OnlySelected;
  Data.NearestFirst = NearestFirst;
  Data.OnlyUnselected = OnlyUnselected;
  const int32_t base = IndexOfTrack(BaseTrack);
  const int32_t n = GetTrackCount();
  const TSpurControlClass baseClass = BaseTrack ? BaseTrack->SpurClass() : nullptr;
  // A selected track of the class matches wherever it lies, unless only unselected ones are
  // wanted. An unselected one must also belong to the run next to the base.
  const auto accept = [&](TCustomSpurControl* t, bool adjacentRun) {
    if (t->SpurClass() != SpurClass) return false;
    if (OnlyUnselected && t->GetTrackSelected()) return false;
    if (t->GetTrackSelected()) return !OnlyUnselected;
    return !OnlySelected && adjacentRun;
  };
  // The base is taken without regard to the selection filters; its class alone decides.
  if (IncludeBase && BaseTrack && BaseTrack->SpurClass() == SpurClass) Data.Found.push_back(BaseTrack);
  if (NearestFirst && base >= 0) {
    // Alternating below and above the base; an unselected track counts while only tracks of
    // the base's class lie in between.
    bool runDown = true, runUp = true;
    for (int32_t d = 1; d < n; ++d) {
      // With the base at 2 among five tracks, the order is 3, 1, 4, 0. Indexes past either end are
      // skipped while the other side goes on.
      for (int32_t i : {base + d, base - d}) {
        if (i < 0 || i >= n) continue;
        TCustomSpurControl* t = FTracks[static_cast<size_t>(i)];
        bool& run = i > base ? runDown : runUp;
        if (accept(t, run)) Data.Found.push_back(t);
        // The run ends after the test, so the first track of another class can still match. With a
        // base of class A followed by two unselected B tracks, a search for B finds the first and
        // not the second.
        if (t->SpurClass() != baseClass) run = false;
      }
    }
  } else {
    // Track order, cycling from the base.
    bool run = true;
    for (int32_t d = 1; d <= n; ++d) {
      const int32_t i = base >= 0 ? (base + d) % n : d - 1;
      TCustomSpurControl* t = FTracks[static_cast<size_t>(i)];
      if (t == BaseTrack) continue;
      // Passing from the last track to the first is not adjacency, so from here on unselected
      // tracks no longer match.
      if (i == 0 && base >= 0) run = false;
      if (accept(t, run)) Data.Found.push_back(t);
      if (t->SpurClass() != baseClass) run = false;
    }
  }
  // FindNextTrack advances before it reads, so it has to start one before the first entry.
  Data.Index = -1;
  return FindNextTrack(Data, false);
}

// At the end it returns null, or begins again at the first match if Restart is set. A track that
// has been removed since the search also gives null.
TCustomSpurControl* TMehrSpurControl::FindNextTrack(TFindTrackData& Data, bool Restart) {
  ++Data.Index;
  if (Data.Index >= static_cast<int32_t>(Data.Found.size())) {
    if (!Restart || Data.Found.empty()) return nullptr;
    Data.Index = 0;
  }
  TCustomSpurControl* t = Data.Found[static_cast<size_t>(Data.Index)];
  return IndexOfTrack(t) >= 0 ? t : nullptr;
}

void TMehrSpurControl::FindTrackClose(TFindTrackData& Data) { Data = TFindTrackData{}; }

TCustomSpurControl* TMehrSpurControl::TrackAbove(TCustomSpurControl* Track) const {
  const int32_t i = IndexOfTrack(Track);
  return i > 0 ? FTracks[static_cast<size_t>(i - 1)] : nullptr;
}

TCustomSpurControl* TMehrSpurControl::TrackBelow(TCustomSpurControl* Track) const {
  const int32_t i = IndexOfTrack(Track);
  // Without the test an unknown track, index -1, would yield track 0 as the one below it.
  return i >= 0 ? GetTrack(i + 1) : nullptr;
}

int32_t TMehrSpurControl::TrackAreaHeight() const { return FTrackArea->height(); }
int32_t TMehrSpurControl::TrackAreaScrollTop() const { return FVTrackBar->value(); }
void TMehrSpurControl::SetTrackAreaScrollTop(int32_t Top) {
  LayoutTracks();  // the range follows the panels' heights
  FVTrackBar->setValue(Top);
}

void TMehrSpurControl::ScrollInViewTrackNr(int32_t Index) {
  TCustomSpurControl* t = GetTrack(Index);
  if (!t) return;
  // y() already has the scroll value subtracted, so adding it gives the place in the whole stack:
  // at a scroll of 100, a panel at -30 has its top at 70.
  const int32_t top = t->FSpurPanel->y() + FVTrackBar->value();
  const int32_t bottom = top + t->FSpurPanel->height();
  const int32_t view = FTrackArea->height();
  if (top < FVTrackBar->value())
    FVTrackBar->setValue(top);
  else if (bottom > FVTrackBar->value() + view)
    FVTrackBar->setValue(std::min(top, bottom - view));
}

void TMehrSpurControl::ScrollInViewTrackOfClassAndAddress(TSpurControlClass SpurClass, int32_t Address) {
  for (size_t i = 0; i < FTracks.size(); ++i)
    if (FTracks[i]->IsOfClass(SpurClass) && FTracks[i]->FAddress == Address) {
      ScrollInViewTrackNr(static_cast<int32_t>(i));
      return;
    }
}

void TMehrSpurControl::CheckTrackList() {
  for (size_t i = 0; i < FTracks.size(); ++i) FTracks[i]->FTrackIndex = static_cast<int32_t>(i);
}

// ---- repainting ---------------------------------------------------------------------------------------

void TMehrSpurControl::Invalidate_Tracks(bool RecalcVisibility, bool ForceRebuildBackground, bool UpdateRect,
                                         bool DirectUpdate) {
  // The layout comes first, because the loop decides by the panels' geometry which tracks are in
  // view.
  if (RecalcVisibility) LayoutTracks();
  (void)ForceRebuildBackground;
  (void)UpdateRect;
  for (TCustomSpurControl* t : FTracks) {
    if (!t->FSpurPanel->geometry().intersects(FTrackArea->rect())) continue;
    // repaint() draws before it returns, while update() merges requests and draws from the event
    // loop.
    if (DirectUpdate)
      t->repaint();
    else
      t->update();
  }
  FRuler->update();
}

void TMehrSpurControl::DropMouseEdits() {
  for (TCustomSpurControl* t : FTracks) t->DropEditStep();
}

void TMehrSpurControl::Invalidate_TracksOfClass(TSpurControlClass SpurClass) {
  for (TCustomSpurControl* t : FTracks)
    if (t->IsOfClass(SpurClass)) t->Refresh();
}

// May be called from other threads. There, and while the store does not allow access to its
// commands, the request is only noted for later; otherwise the matching tracks in view are
// refreshed at once.
void TMehrSpurControl::Invalidate_TracksOfClassAndAddress(TSpurControlClass SpurClass, int32_t Address) {
  QCoreApplication* app = QCoreApplication::instance();
  TCommandListmanager* store = Store();
  if (!app || QThread::currentThread() != app->thread() || (store && !store->AllowCommandsAccess_Mode())) {
    {
      std::scoped_lock lock(FPendingLock);
      // The pending requests are a set, so repeating one adds nothing.
      FPendingInvalidations.insert({SpurClass, Address});
    }
    // The request is stored before the flag is tested. A hundred calls in a row post a single
    // event, and the thread that finds the flag already set can rely on that event. Without an
    // application object nothing is posted.
    if (app && !FInvalidatePosted.exchange(true))
      QCoreApplication::postEvent(this, new QEvent(kInvalidateEvent));
    return;
  }
  for (TCustomSpurControl* t : FTracks)
    if (t->IsOfClass(SpurClass) && t->FAddress == Address &&
        t->FSpurPanel->geometry().intersects(FTrackArea->rect()))
      t->Refresh();
}

void TMehrSpurControl::Invalidate_HeaderPanelsOfClassAndAddress(TSpurControlClass SpurClass,
                                                                int32_t Address) {
  for (TCustomSpurControl* t : FTracks)
    if (t->IsOfClass(SpurClass) && t->FAddress == Address) t->RedrawHeaderPanel();
}

// Posts no event of its own, so the request waits for the next IdleAction or an event that is
// already under way. A null class or a negative address stands for all of them.
void TMehrSpurControl::ForceInvalidateInIdleAction_TracksOfClassAndAddress(TSpurControlClass SpurClass,
                                                                           int32_t Address) {
  std::scoped_lock lock(FPendingLock);
  FPendingInvalidations.insert({SpurClass, Address});
}

void TMehrSpurControl::RunPendingInvalidations() {
  std::set<std::pair<TSpurControlClass, int32_t>> pending;
  {
    std::scoped_lock lock(FPendingLock);
    // The set is emptied under the lock and worked through without it, so other threads are not
    // held up while tracks refresh.
    pending.swap(FPendingInvalidations);
  }
  if (pending.empty()) return;
  TCommandListmanager* store = Store();
  if (store && !store->AllowCommandsAccess_Mode()) {
    // Still rebuilding: keep them for the next step.
    std::scoped_lock lock(FPendingLock);
    // Merged rather than assigned, since new requests may have come in meanwhile. No event is
    // posted for them; IdleAction tries again.
    FPendingInvalidations.insert(pending.begin(), pending.end());
    return;
  }
  for (TCustomSpurControl* t : FTracks)
    for (const auto& [cls, address] : pending)
      if ((cls == nullptr || t->IsOfClass(cls)) && (address < 0 || t->FAddress == address)) {
        t->Refresh();
        // One refresh covers all requests that match the track.
        break;
      }
}

bool TMehrSpurControl::event(QEvent* Event) {
  if (Event->type() == kInvalidateEvent) {
    // Reset before the requests are fetched. A request that arrives just after the fetch then
    // posts a new event instead of waiting behind a flag that nothing is going to clear.
    FInvalidatePosted = false;
    RunPendingInvalidations();
    return true;
  }
  return QWidget::event(Event);
}

// The store's repaint callback ends here. A null class or a negative address matches every track,
// and tracks that do not show the command class are passed over.
void TMehrSpurControl::InvalidateArea_TracksOfClassAndAddress(int64_t X1, int64_t X2,
                                                              TSpurControlClass SpurClass, int32_t Address,
                                                              TCustomCommandClass CommandClass) {
  for (TCustomSpurControl* t : FTracks) {
    if (SpurClass && !t->IsOfClass(SpurClass)) continue;
    if (Address >= 0 && t->FAddress != Address) continue;
    if (!t->ShowsCommandClass(CommandClass)) continue;
    t->InvalidatePositionRange(X1, X2, CommandClass);
  }
}

void TMehrSpurControl::UpdateTracks() {
  LayoutTracks();
  for (TCustomSpurControl* t : FTracks) t->ContainsSelectedCommandsUpdate();
  Invalidate_Tracks();
}

void TMehrSpurControl::TracksDisplaySettings() {
  for (TCustomSpurControl* t : FTracks) t->DisplaySettings();
  Invalidate_Tracks();
}

void TMehrSpurControl::ContainsSelectedCommandsUpdate() {
  // The store calls this after it re-checked its lists; it must not ask the store again.
  for (TCustomSpurControl* t : FTracks) t->ContainsSelectedCommandsUpdate();
  NeedsUpdateBothScrollbars(false);
}

// Sets flags only, and IdleAction does the work once however often this is called. The second flag
// stays set until then, so a later call with false cannot cancel an earlier true.
void TMehrSpurControl::NeedsUpdateBothScrollbars(bool NeedsUpdatePrivateData) {
  FNeedsUpdateScrollBars = true;
  FNeedsUpdateScrollBarData = FNeedsUpdateScrollBarData || NeedsUpdatePrivateData;
}

void TMehrSpurControl::RebuildTrackImages() {
  RebuildTrackGraphics();
  Invalidate_Tracks(false, true);
}
// The leading :: on the call below is essential, as without it the method would call itself
// without end.
void TMehrSpurControl::RebuildTrackFonts() {
  ::RebuildTrackFonts();
  Invalidate_Tracks(false, true);
  for (TCustomSpurControl* t : FTracks) t->RedrawHeaderPanel();
}

void TMehrSpurControl::MainVolumeChanged_Notification() {
  Invalidate_TracksOfClass(NamedClassIdentity(QStringLiteral("TWaveSpurControl")));
}

void TMehrSpurControl::UpdateSelectedTracksToDevices() {
  for (TCustomSpurControl* t : FTracks)
    if (t->GetTrackSelected()) t->DisplayStatus();
}

void TMehrSpurControl::UpdateLocatorWindow(int32_t /*Mode*/) { FRuler->update(); }

double TMehrSpurControl::GetMainWaveAussteuerung(int32_t Player) const {
  if (Player < 0 || Player > 3) return 0.0;
  return TimelineServicesHook().MainWaveAussteuerung(Player);
}

QWidget* TMehrSpurControl::MainWaveMeter(int32_t Player) const {
  return Player >= 0 && Player < 4 ? FMainWaveMeters[size_t(Player)] : nullptr;
}

// The control owns its meters: the previous one is deleted and the new one moves into the panel.
// The comparison with the current meter prevents deleting the very widget being set. Null just
// empties the slot.
void TMehrSpurControl::SetMainWaveMeter(int32_t Player, QWidget* Meter) {
  if (Player < 0 || Player > 3 || Meter == FMainWaveMeters[size_t(Player)]) return;
  delete FMainWaveMeters[size_t(Player)];
  FMainWaveMeters[size_t(Player)] = Meter;
  if (Meter == nullptr) return;
  Meter->setParent(FMainWaveMeterPanel);
  // A hidden meter gets no share of the panel. Whoever shows it has to call
  // MainWaveMeterPanelResize afterwards.
  Meter->hide();
  MainWaveMeterPanelResize();
}

void TMehrSpurControl::MainWaveMeterPanelResize() {
  std::vector<QWidget*> shown;
  for (QWidget* m : FMainWaveMeters)
    if (m != nullptr && m->isVisibleTo(FMainWaveMeterPanel)) shown.push_back(m);
  if (shown.empty()) return;
  // Three meters in 200 pixels get 66 each, at 0, 66 and 132, and are drawn 65 wide to leave a
  // gap. The return above also rules out a division by zero.
  const int32_t w = FMainWaveMeterPanel->width() / static_cast<int32_t>(shown.size());
  for (size_t i = 0; i < shown.size(); ++i)
    shown[i]->setGeometry(static_cast<int32_t>(i) * w, 2, std::max(1, w - 1), FMainWaveMeterPanel->height() - 4);
}

void TMehrSpurControl::SetDragDrop_Insert_Command(TCustomCommand* Value) {
  if (Value == FDragDrop_Insert_Command) return;
  FDragDrop_Insert_Command = Value;
  // Only the end of a drag makes the store update its lists; setting a command does not.
  if (!Value) {
    if (TCommandListmanager* s = Store()) s->UpdateLists(true, false);
  }
}

// TrackBackgroundMouseDown uses the same flag to remember the control key, so a call between press
// and release makes the release replace the selection instead of adding to it.
void TMehrSpurControl::ResetUndoMerkerSelectedCommand() { MerkeUndoVersion = false; }

void TMehrSpurControl::Undo_MerkenAfter(const QString& Description) { RecordUndoAfter(Store(), Description); }

const QImage* TMehrSpurControl::DragActionImage(TCommandsInProgressAction Action) const {
  return Action == cipaIsDropTarget ? &TrackGraphics().Anfasser_DropTarget : nullptr;
}

// ---- selection rectangle and area with the mouse -----------------------------------------------------

QRect TMehrSpurControl::SelectRect() const { return QRect(FSelectRectStart, FSelectRectEnd).normalized(); }

// Decides what the drag will be: marking the area, a rectangle at once in SBM_SelectRect mode, or
// a click that a longer move can still turn into a rectangle.
void TMehrSpurControl::TrackBackgroundMouseDown(TCustomSpurControl* Track, const QPoint& P,
                                                Qt::MouseButtons Buttons, Qt::KeyboardModifiers Modifiers) {
  if (!(Buttons & Qt::LeftButton)) return;
  FBackgroundMouseTrack = Track;
  // Kept in the control's coordinates, because a rectangle may reach over several tracks.
  const QPoint tl = Track->mapTo(this, P);
  if (FSpurBearbeitungsModus == SBM_MarkArea || (Modifiers & Qt::ShiftModifier)) {
    FAreaAnchor = Track->PixelToPosition(P.x());
    FMehrSpurModus = msmMoveAreaStop;
    SetAreaStart(FAreaAnchor);
    SetAreaStop(FAreaAnchor);
    return;
  }
  FSelectRectStart = FSelectRectEnd = tl;
  FSelectRectActive = FSpurBearbeitungsModus == SBM_SelectRect;
  FMehrSpurModus = FSelectRectActive ? msmRectangleSelect : msmClickAction;
  MerkeUndoVersion = (Modifiers & Qt::ControlModifier) != 0;  // add to the selection
}

void TMehrSpurControl::TrackBackgroundMouseMove(TCustomSpurControl* Track, const QPoint& P) {
  const QPoint tl = Track->mapTo(this, P);
  if (FMehrSpurModus == msmMoveAreaStart || FMehrSpurModus == msmMoveAreaStop) {
    const int64_t pos = std::max<int64_t>(0, Track->PixelToPosition(P.x()));
    // The anchor stays put and the ends are sorted around it: with an anchor of 500, dragging to
    // 300 gives an area from 300 to 500.
    SetAreaStart(std::min(FAreaAnchor, pos));
    SetAreaStop(std::max(FAreaAnchor, pos));
    return;
  }
  // Small jitters remain a click. Three pixels to the right are not enough, while two right and
  // two down add up to 4 and start the rectangle.
  if (FMehrSpurModus == msmClickAction && (tl - FSelectRectStart).manhattanLength() > 3) {
    FMehrSpurModus = msmRectangleSelect;
    FSelectRectActive = true;
  }
  if (FMehrSpurModus == msmRectangleSelect) {
    FSelectRectEnd = tl;
    Invalidate_Tracks();
  }
}

void TMehrSpurControl::TrackBackgroundMouseUp(TCustomSpurControl* Track, const QPoint& P) {
  // The mode is reset before anything else happens, so handlers called from here already find the
  // control idle.
  const TMehrSpurmodus mode = FMehrSpurModus;
  FMehrSpurModus = msmIdle;
  FBackgroundMouseTrack = nullptr;
  // The moves have already set both ends of the area.
  if (mode == msmMoveAreaStart || mode == msmMoveAreaStop) return;
  if (mode == msmRectangleSelect) {
    FSelectRectEnd = Track->mapTo(this, P);
    SelectCommandsInRect(SelectRect(), MerkeUndoVersion);
    FSelectRectActive = false;
    MerkeUndoVersion = false;
    Invalidate_Tracks();
    return;
  }
  if (mode == msmClickAction) {
    // A plain click moves the locator and clears the selection; with control held the selection
    // stays.
    SetLocator(Track->PixelToPosition(P.x()));
    if (!MerkeUndoVersion)
      if (TCommandListmanager* s = Store()) s->UnSelectAll();
    MerkeUndoVersion = false;
    if (EvMausChangedLocator) EvMausChangedLocator(this);
    ContainsSelectedCommandsUpdate();
    Invalidate_Tracks();
  }
}

// Works in two passes: the hits are collected while the store access is held, and selected after
// it has been released at the end of the if. R is in this control's coordinates and is converted
// for each track.
void TMehrSpurControl::SelectCommandsInRect(const QRect& R, bool AddToSelection) {
  TCommandListmanager* store = Store();
  if (!store) return;
  if (!AddToSelection) store->UnSelectAll();
  std::vector<TCustomCommand*> hits;
  if (TStoreAccess access(store, false); access.Held()) {
    for (TCustomSpurControl* t : FTracks) {
      const QPoint o = t->mapTo(this, QPoint(0, 0));
      const QRect tr(o, t->size());
      const QRect part = R.intersected(tr);
      if (part.isEmpty()) continue;
      const int64_t p1 = t->PixelToPosition(part.left() - o.x());
      // right() is the last pixel inside the rectangle, so one more is added to cover that pixel's
      // whole span.
      const int64_t p2 = t->PixelToPosition(part.right() - o.x() + 1);
      const int32_t y1 = part.top() - o.y();
      const int32_t y2 = part.bottom() - o.y();
      for (int32_t i = 0; i < t->UsedCommandListCount(t->FAddress); ++i) {
        TCommandList* l = t->UsedCommandList(i, t->FAddress);
        if (!l || l->CommandCount() == 0) continue;
        int32_t first = l->IndexOfFirstCommandBehindPosition(p1, -1, -1);
        // A negative result of the search means starting at the beginning of the list.
        if (first < 0) first = 0;
        for (int32_t k = first; k < l->CommandCount(); ++k) {
          TCustomCommand* c = l->GetCommand(k);
          if (!c || c->CommandDeleted()) continue;
          // Leaving the loop here relies on the list being ordered by MinPosition.
          if (c->MinPosition() > p2) break;
          if (c->MaxPosition() < p1) continue;
          const QRect cr = t->CommandRect(c);
          // The rectangle is a quick first test; CommandInY then decides whether the command
          // really lies at that height.
          if (cr.bottom() >= y1 && cr.top() <= y2 && c->CommandInY(t, y1, y2)) hits.push_back(c);
        }
      }
    }
  }
  const bool multi = store->MultiSelect;
  store->MultiSelect = true;  // each hit adds to the selection
  for (TCustomCommand* c : hits) store->Select(c);
  // Puts back the caller's setting, which was overridden just for the loop.
  store->MultiSelect = multi;
  ContainsSelectedCommandsUpdate();
  Invalidate_Tracks();
}

// ---- idle step -------------------------------------------------------------------------------------------

void TMehrSpurControl::IdleAction(QObject* /*Sender*/, int64_t IdleTime) {
  // Does the work that other methods have put off. An exception ends this step with a log entry
  // instead of leaving the method, and what follows in the step is skipped.
  try {
    RunPendingInvalidations();
    if (FLocatorChangedPending) {
      // Cleared before the call, so a locator change made by the handler itself is reported at the
      // next step and not lost.
      FLocatorChangedPending = false;
      if (EvLocatorChanged) EvLocatorChanged(this);
    }
    if (FNeedsUpdateScrollBars) {
      FNeedsUpdateScrollBars = false;
      FNeedsUpdateScrollBarData = false;
      FitView();
      LayoutTracks();
    }
    FScrollBar->IdleAction(IdleTime);
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("TMehrSpurControl.IdleAction exception: ") + QString::fromUtf8(e.what()), true,
             false, kTag);
  }
}
