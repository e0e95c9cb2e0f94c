/*
 * Keeps every form of the program in one of two process-wide lists, windows or dialogs, and gives
 * each the same handling of shadow, saved bounds, file drop, activation and close. Qt events drive
 * it: the first show restores the bounds and fits the shadow, a hide saves the bounds, and a close
 * runs through the virtual query and close hooks. Process-wide setters change a shared value, and
 * some then walk both lists so that open forms follow. Colours live in global variables, which a
 * table links to their theme identifier, settings key and default for lookup, loading and saving.
 */
#include "ui/Form_ORVBaseClass.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Threads.h"
#include "ui/ORV_VisualStyles.h"
#include "ui/UIFoundation_Hooks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QMimeData>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <atomic>

namespace {

const QString kGlobalSection = QStringLiteral("Global Settings");
const QString kBoundsSection = QStringLiteral("Window Bounds");

// The lists don't own the forms. The constructor enters a form in g_Forms, RegisterAsDialog moves
// it to g_Dialogs, and the destructor takes it out, so a form is in one list at a time.
QList<TFormORVBaseClass*> g_Forms;
QList<TFormORVBaseClass*> g_Dialogs;
// A QPointer turns null by itself when the form is destroyed, so LastActivatedORVForm can't return
// a dangling pointer.
QPointer<TFormORVBaseClass> g_LastActivated;

bool g_ShadowsRead = false;
bool g_ShowShadows = true;
uint8_t g_ShadowAlpha = 100;
uint8_t g_ShadowRounding = 16;
uint8_t g_ShadowWidth = 8;
bool g_BasicFileDrop = true;
std::atomic<int32_t> g_ModalLoopCount{0};
int32_t g_HighlightAdjusted = 0x00D77800;

// Loads the flag at first use, whether that is the first form, a query or a setter. After that the
// variable in memory is the valid one and the settings are not read again.
void ReadShadowSettingOnce() {
  if (g_ShadowsRead) return;
  g_ShadowsRead = true;
  g_ShowShadows = GlobalSettings_ReadBool(kGlobalSection, QStringLiteral("ShowORVFormWindowShadows"), true);
}

// Links one colour variable to its identifier, its settings key and the value used when the key is
// absent. Value points at the global variable itself, so a write through the table is seen at once
// by code that reads the variable directly.
struct TColorEntry {
  TThemeColor Which;
  const char* Key;
  int32_t Default;
  int32_t* Value;
};

// Negative values are system colours: the top byte is 255 and the low byte an index. For example,
// -16777203 is 0xFF00000D, index 13, which SystemColorRole maps to the palette's highlight.
// Positive values are packed colours: 8421376 is 0x808000, so red 0, green 128, blue 128.
constexpr int32_t kclWindowText = -16777208;
constexpr int32_t kclHighlight = -16777203;
constexpr int32_t kclBtnShadow = -16777200;
constexpr int32_t kclNone = 536870911;
constexpr int32_t kclTeal = 8421376;
constexpr int32_t kclGradientActiveCaption = -16777189;

}  // namespace

int32_t CmdColor_UnSelected = kclTeal;
int32_t CmdColor_Selected_Normal = 255;
int32_t CmdColor_Selected_DurationZero = 16711935;
int32_t clStreamingMedia_Duration = kclHighlight;
int32_t clAudioGraphicData_Master = 8421504;
int32_t clAudioGraphicData_Channels = 8421504;
int32_t clFont_InTrack = kclWindowText;
int32_t clFont_InTrackShadow = kclBtnShadow;
int32_t clFont_InHeaderPanel = kclWindowText;
int32_t clFont_InHeaderPanelShadow = kclBtnShadow;
int32_t clFont_InHeaderPanelShadowSurround = kclNone;
int32_t clFont_InHeaderPanelSubtrack = kclWindowText;
int32_t clFont_InHeaderPanelSubtrackHighlighted = kclHighlight;
int32_t clLocator = kclTeal;

int PrimaryMouseButton_VK = 1;
int SecondaryMouseButton_VK = 2;
TAdjustDialogRectProc AdjustDialogRectProc;

namespace {

// The defaults repeat the initial values of the variables above, so change both together. The list
// must fill all ThemeColorCount places: an entry left out would be zeroed, and the load and save
// loops go through its null Value. The keys are the names in the settings file, so renaming one
// loses the colour a user has stored.
const TColorEntry kColors[ThemeColorCount] = {
    {TThemeColor::CmdColor_UnSelected, "CmdColor_UnSelected", kclTeal, &CmdColor_UnSelected},
    {TThemeColor::CmdColor_Selected_Normal, "CmdColor_Selected_Normal", 255, &CmdColor_Selected_Normal},
    {TThemeColor::CmdColor_Selected_DurationZero, "CmdColor_Selected_DurationZero", 16711935,
     &CmdColor_Selected_DurationZero},
    {TThemeColor::clStreamingMedia_Duration, "clStreamingMedia_Duration", kclHighlight,
     &clStreamingMedia_Duration},
    {TThemeColor::clAudioGraphicData_Master, "clAudioGraphicData_Master", 8421504, &clAudioGraphicData_Master},
    {TThemeColor::clAudioGraphicData_Channels, "clAudioGraphicData_Channels", 8421504,
     &clAudioGraphicData_Channels},
    {TThemeColor::clFont_InTrack, "clFont_InTrack", kclWindowText, &clFont_InTrack},
    {TThemeColor::clFont_InHeaderPanel, "clFont_InHeaderPanel", kclWindowText, &clFont_InHeaderPanel},
    {TThemeColor::clFont_InTrackShadow, "clFont_InTrackShadow", kclBtnShadow, &clFont_InTrackShadow},
    {TThemeColor::clFont_InHeaderPanelShadow, "clFont_InHeaderPanelShadow", kclBtnShadow,
     &clFont_InHeaderPanelShadow},
    {TThemeColor::clFont_InHeaderPanelShadowSurround, "clFont_InHeaderPanelShadowSurround", kclNone,
     &clFont_InHeaderPanelShadowSurround},
    {TThemeColor::clFont_InHeaderPanelSubtrack, "clFont_InHeaderPanelSubtrack", kclWindowText,
     &clFont_InHeaderPanelSubtrack},
    {TThemeColor::clFont_InHeaderPanelSubtrackHighlighted, "clFont_InHeaderPanelSubtrackHighlighted",
     kclHighlight, &clFont_InHeaderPanelSubtrackHighlighted},
    {TThemeColor::clLocator, "clLocator", kclTeal, &clLocator},
};

// Searches by identifier instead of indexing, so the order of the table need not follow the enum.
// An identifier without an entry gives nullptr, which both callers check.
const TColorEntry* FindColor(TThemeColor Which) {
  for (const TColorEntry& e : kColors)
    if (e.Which == Which) return &e;
  return nullptr;
}

// Red goes into the low byte, the reverse of QRgb, so the result must not be passed to Qt as a
// QRgb. ColorToQColor is the way back. Alpha is dropped.
int32_t PackColor(const QColor& C) { return int32_t(C.red() | (C.green() << 8) | (C.blue() << 16)); }

// The system colour indices, in the palette of the active style.
QPalette::ColorRole SystemColorRole(int Index) {
  // The palette has fewer roles than there are indices, so several indices share one. An index not
  // listed, even one outside the known range, falls to the button colour rather than failing.
  switch (Index) {
    case 1: case 4: case 30: return QPalette::Window;
    case 2: case 13: case 27: case 29: return QPalette::Highlight;
    case 3: case 19: case 28: return QPalette::Mid;
    case 5: return QPalette::Base;
    case 6: case 21: return QPalette::Shadow;
    case 7: case 8: return QPalette::WindowText;
    case 9: case 14: return QPalette::HighlightedText;
    case 12: case 16: return QPalette::Dark;
    case 17: return QPalette::PlaceholderText;
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;
    case 22: return QPalette::Midlight;
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    case 26: return QPalette::Link;
    default: return QPalette::Button;  // 0, 10, 11, 15, 25
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------

TFormORVBaseClass::TFormORVBaseClass(QWidget* AOwner, Qt::WindowFlags Flags) : QWidget(AOwner, Flags) {
  // Runs before the form is registered or shown, so the flag is loaded by the time AdaptShadowForm
  // first needs it.
  ReadShadowSettingOnce();
  g_Forms.append(this);
}

TFormORVBaseClass::~TFormORVBaseClass() {
  // Both lists are cleared of the form because either may hold it. The loops over the lists call
  // straight through these pointers, so none may outlive its form.
  g_Forms.removeAll(this);
  g_Dialogs.removeAll(this);
}

void TFormORVBaseClass::RegisterAsDialog() {
  // The base constructor has already put the form into g_Forms, so this has to move it rather than
  // just add it. A second call does nothing, which keeps the dialog from being listed twice.
  if (FIsDialog) return;
  FIsDialog = true;
  g_Forms.removeAll(this);
  g_Dialogs.append(this);
}

void TFormORVBaseClass::FormCreate(QObject*) {}
void TFormORVBaseClass::FormActivate(QObject*) {}
void TFormORVBaseClass::FormCloseQuery(QObject*, bool&) {}
void TFormORVBaseClass::FormClose(QObject*, TCloseAction&) {}
void TFormORVBaseClass::FormWillBeClosed() {}

// Reports a changed position or size at the idle step instead of on each move event, so a drag
// yields few reports. The first call only records the bounds. A change seen while IsSystemBusy
// answers true is recorded too, but is not reported later.
void TFormORVBaseClass::IdleAction(QObject*, int64_t) {
  const QRect now = geometry();
  if (now == FLastIdleBounds) return;
  const bool first = FLastIdleBounds.isNull();
  FLastIdleBounds = now;
  if (!first && !IsSystemBusy()) UIFoundationHost().WindowBoundsChanged(this);
}

void TFormORVBaseClass::ProcessDroppedFiles(const QStringList&, const QPoint&) {}
int TFormORVBaseClass::QueryEndSession() { return 1; }
int TFormORVBaseClass::EndSession() { return 0; }

namespace {
// Returns nullptr once the session is ending or when the main window is of another kind; the
// handlers then give the base answers, 1 and 0. The class is checked by its meta-object name, so
// its header isn't needed here, but the cast relies on TFormORV deriving from TFormORVBaseClass.
TFormORVBaseClass* MainORVForm() {
  if (UIFoundationHost().SessionEnding()) return nullptr;
  QWidget* main = UIFoundationHost().MainWindow();
  if (!main || !main->inherits("TFormORV")) return nullptr;
  return static_cast<TFormORVBaseClass*>(main);
}
}  // namespace

int TFormORVBaseClass::HandleQueryEndSession() {
  TFormORVBaseClass* main = MainORVForm();
  return main ? main->QueryEndSession() : 1;
}

int TFormORVBaseClass::HandleEndSession() {
  TFormORVBaseClass* main = MainORVForm();
  return main ? main->EndSession() : 0;
}

// ---- shadow ----

void TFormORVBaseClass::SetShowWindowShadow(bool Value) {
  FShowWindowShadow = Value;
  AdaptShadowForm();
}

void TFormORVBaseClass::DisableShadow() {
  ++FShadowDisableCount;
  AdaptShadowForm();
}

void TFormORVBaseClass::EnableShadow() {
  // A surplus EnableShadow is ignored. If the count could fall below zero, the test for zero in
  // AdaptShadowForm would fail and the shadow would stay off.
  if (FShadowDisableCount > 0) --FShadowDisableCount;
  AdaptShadowForm();
}

void TFormORVBaseClass::SetOwnShadowSettings(bool UseOwn, int Alpha, int Rounding, int Width) {
  FOwnShadowSettings = UseOwn;
  // Only the low byte is kept, as in the global setters: 300 becomes 44 and -1 becomes 255.
  FOwnShadowAlpha = Alpha & 0xFF;
  FOwnShadowRounding = Rounding & 0xFF;
  FOwnShadowWidth = Width & 0xFF;
  AdaptShadowForm();
}

QWidget* TFormORVBaseClass::ShadowHost() const { return findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly); }

void TFormORVBaseClass::AdaptShadowForm() {
  // Three switches must agree: the program-wide flag, the form's own flag and a disable count of
  // zero. Callers change one of them and call this again; it works out the result from the current
  // state, so repeated calls do no harm.
  const bool wanted = ShowFormWindowShadows() && FShowWindowShadow && FShadowDisableCount == 0;
  if (!wanted) {
    if (FShadowEffect) {
      // The effect belongs to the widget it is set on. It is removed through the host only if the
      // host still carries this one, so an effect set by other code survives.
      if (QWidget* host = ShadowHost(); host && host->graphicsEffect() == FShadowEffect)
        host->setGraphicsEffect(nullptr);  // deletes the effect
      FShadowEffect = nullptr;
    }
    return;
  }
  // Framed windows get their shadow from the window manager; only a frameless, translucent
  // form can draw its own, and the offscreen platforms show nothing.
  const QString platform = QGuiApplication::platformName();
  QWidget* host = ShadowHost();
  const bool supported = (windowFlags() & Qt::FramelessWindowHint) && testAttribute(Qt::WA_TranslucentBackground) &&
                         host && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
  if (!supported) {
    // Fitting runs again at each show, so the flag limits the log to one entry per form.
    if (!FShadowUnsupportedLogged) {
      FShadowUnsupportedLogged = true;
      LogEntry(QStringLiteral("Shadow of [") + BoundsKey() + QStringLiteral("] not drawn: not available for this window on platform [") +
                   platform + QLatin1Char(']'),
               true, false, QStringLiteral("Forms"));
    }
    return;
  }
  // An existing effect is kept and only gets new values. A new one is made when there is none or
  // when the host carries a different effect, which setGraphicsEffect then deletes.
  if (!FShadowEffect || host->graphicsEffect() != FShadowEffect) {
    FShadowEffect = new QGraphicsDropShadowEffect(host);
    host->setGraphicsEffect(FShadowEffect);
  }
  const int alpha = FOwnShadowSettings ? FOwnShadowAlpha : ShadowAlpha();
  const int width = FOwnShadowSettings ? FOwnShadowWidth : ShadowWidth();
  // A zero offset centres the shadow so that it shows on all sides; Qt's default would push it to
  // the lower right. The blur radius is twice the width, so a width of 8 gives 16.
  FShadowEffect->setColor(QColor(0, 0, 0, alpha));
  FShadowEffect->setBlurRadius(width * 2);
  FShadowEffect->setOffset(0, 0);
}

// ---- bounds ----

QString TFormORVBaseClass::BoundsKey() const {
  // Forms of one class without object names share one entry, and the last one hidden decides the
  // bounds for all. Set the object name before the first show, or the bounds are looked up under
  // the class name.
  return objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : objectName();
}

// Stores the geometry without the window frame, the same rectangle that setGeometry takes in
// RestoreBounds, so the window doesn't creep by the frame size from session to session.
void TFormORVBaseClass::SaveBounds() { GlobalSettings_WriteRect(kBoundsSection, BoundsKey(), geometry()); }

bool TFormORVBaseClass::RestoreBounds() {
  // Set before the outcome is known: one attempt counts even if it fails, and showEvent won't try
  // again and move a form that was placed by other means.
  FBoundsRestored = true;
  QRect r;
  GlobalSettings_ReadRect(kBoundsSection, BoundsKey(), r);
  // The rectangle starts out invalid, so a missing entry ends here, as does a stored window too
  // small to use, below 16 pixels either way.
  if (!r.isValid() || r.width() < 16 || r.height() < 16) return false;
  QScreen* on = nullptr;
  // Picks the screen that shows the largest part of the saved window. A screen without overlap has
  // area 0 and never beats the start value, so a window off every screen leaves the pointer null.
  // On a tie the earlier screen stays.
  int most = 0;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect common = s->geometry().intersected(r);
    if (common.width() * common.height() > most) {
      most = common.width() * common.height();
      on = s;
    }
  }
  if (!on) {
    LogEntry(QStringLiteral("Saved bounds of [") + BoundsKey() + QStringLiteral("] lie off every screen -> ignored"),
             true, false, QStringLiteral("Forms"));
    return false;
  }
  // Saved on a larger screen: pulled into this one's work area.
  const QRect area = on->availableGeometry();
  // The size must be cut before the position is clamped, or the upper limit could fall below the
  // lower one, which std::clamp doesn't allow. For a work area 1920 wide from 0, a window 400 wide
  // saved at left 1800 moves to 1520.
  r.setWidth(std::min(r.width(), area.width()));
  r.setHeight(std::min(r.height(), area.height()));
  r.moveLeft(std::clamp(r.left(), area.left(), area.left() + area.width() - r.width()));
  r.moveTop(std::clamp(r.top(), area.top(), area.top() + area.height() - r.height()));
  setGeometry(r);
  return true;
}

// ---- drop ----

bool BasicFileDropEnabled() { return g_BasicFileDrop; }

void SetBasicFileDropEnabled(bool Value) {
  // The flag must be set before the loops, since each form reads it again through
  // FileDropMechanismInForce.
  g_BasicFileDrop = Value;
  for (TFormORVBaseClass* f : g_Forms) f->UpdateDragDropRegistration();
  for (TFormORVBaseClass* f : g_Dialogs) f->UpdateDragDropRegistration();
}

void TFormORVBaseClass::SetAcceptDroppedFiles(bool Value) {
  FAcceptDroppedFiles = Value;
  UpdateDragDropRegistration();
}

TFileDropMechanism FileDropMechanismInForce() { return g_BasicFileDrop ? fdmFileDrop : fdmOLEDrop; }

void TFormORVBaseClass::UpdateDragDropRegistration() {
  // The search goes through all levels of children, so a target deep inside a panel is reached
  // too. Targets are told even when the form itself takes no files. IDragDropRegistration is not a
  // QObject, hence the dynamic_cast.
  setAcceptDrops(FAcceptDroppedFiles);
  FDropMechanism = FAcceptDroppedFiles ? FileDropMechanismInForce() : fdmNone;
  for (QWidget* w : findChildren<QWidget*>())
    if (auto* target = dynamic_cast<IDragDropRegistration*>(w)) target->UpdateDragDropRegistration();
}

void TFormORVBaseClass::dragEnterEvent(QDragEnterEvent* Event) {
  // Qt delivers the drop only if the enter event was accepted. Any URL passes here; dropEvent
  // sorts out those that are not local files.
  if (acceptDrops() && Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TFormORVBaseClass::dropEvent(QDropEvent* Event) {
  QStringList files;
  for (const QUrl& url : Event->mimeData()->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  // A drop of web links alone ends here, so ProcessDroppedFiles is never called with an empty
  // list. The point it gets is in the form's own coordinates.
  if (files.isEmpty()) return;
  Event->acceptProposedAction();
  ProcessDroppedFiles(files, Event->position().toPoint());
}

QRect TFormORVBaseClass::CalcNeededSizeForControl(const QWidget* Control) {
  // Child windows are left out because their geometry is in screen coordinates. isVisibleTo also
  // counts children while Control itself is hidden. The result starts at the first child, not at
  // 0,0: children at 10,10 sized 100x20 and at 50,40 sized 80x20 give 10,10 sized 120x50. Without
  // children, or for null, it is a null rectangle.
  QRect needed;
  if (!Control) return needed;
  for (const QWidget* child : Control->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (!child->isWindow() && child->isVisibleTo(Control)) needed = needed.united(child->geometry());
  return needed;
}

// ---- events ----

bool TFormORVBaseClass::event(QEvent* Event) {
  if (Event->type() == QEvent::WindowActivate) {
    // The clock and the last active form are set before the hook, so an override of FormActivate
    // already sees this form as the current one.
    FLastActivationClock = GetGlobalMSecClock();
    g_LastActivated = this;
    FormActivate(this);
  }
  return QWidget::event(Event);
}

void TFormORVBaseClass::showEvent(QShowEvent* Event) {
  // Bounds are restored before the show is handled further, and only if no earlier RestoreBounds
  // call was made. The shadow is fitted here because window flags and child widgets may be set
  // after the constructor.
  if (!FBoundsRestored) RestoreBounds();
  QWidget::showEvent(Event);
  AdaptShadowForm();
}

void TFormORVBaseClass::hideEvent(QHideEvent* Event) {
  // A spontaneous hide comes from the window system, for instance when minimising; only a hide by
  // the program stores the bounds.
  if (!Event->spontaneous()) SaveBounds();
  QWidget::hideEvent(Event);
}

void TFormORVBaseClass::closeEvent(QCloseEvent* Event) {
  bool canClose = true;
  // The query may veto the close; FormClose is then not called and the window stays open.
  FormCloseQuery(this, canClose);
  if (!canClose) {
    Event->ignore();
    return;
  }
  // An accepted event makes Qt hide the window, so hiding is what happens unless FormClose picks
  // another action. Freeing uses deleteLater because this handler is still running on the object.
  TCloseAction action = caHide;
  FormClose(this, action);
  switch (action) {
    case caNone: Event->ignore(); break;
    case caHide: Event->accept(); break;
    case caFree: Event->accept(); deleteLater(); break;
    case caMinimize: Event->ignore(); showMinimized(); break;
  }
}

// ---------------------------------------------------------------------------------------

QList<TFormORVBaseClass*> ORVFormsList() { return g_Forms; }
QList<TFormORVBaseClass*> ORVDialogsList() { return g_Dialogs; }
TFormORVBaseClass* LastActivatedORVForm() { return g_LastActivated.data(); }

void AllFormsWillBeClosed() {
  // Copies: a form may free others while it closes.
  const QList<QPointer<TFormORVBaseClass>> forms = [] {
    QList<QPointer<TFormORVBaseClass>> all;
    for (TFormORVBaseClass* f : g_Forms) all << f;
    for (TFormORVBaseClass* f : g_Dialogs) all << f;
    return all;
  }();
  // A form freed by an earlier FormWillBeClosed call has turned null in the copy and is skipped.
  // Forms created during the loop are not visited.
  for (const QPointer<TFormORVBaseClass>& f : forms)
    if (f) f->FormWillBeClosed();
}

void ReleaseORVDialogs() {
  // deleteLater only posts the deletion, so no destructor changes g_Dialogs while the loop runs
  // over it.
  for (TFormORVBaseClass* d : g_Dialogs) d->deleteLater();
}

bool ShowFormWindowShadows() {
  ReadShadowSettingOnce();
  return g_ShowShadows;
}

void SetShowFormWindowShadows(bool Value) {
  // The stored flag must be loaded before the comparison. With false stored and true requested,
  // the built-in true would otherwise look unchanged, and the call would return without writing
  // anything.
  ReadShadowSettingOnce();
  if (Value == g_ShowShadows) return;
  g_ShowShadows = Value;
  GlobalSettings_WriteBool(kGlobalSection, QStringLiteral("ShowORVFormWindowShadows"), Value);
  AdaptAllShadowForms();
}

uint8_t ShadowAlpha() { return g_ShadowAlpha; }
uint8_t ShadowRounding() { return g_ShadowRounding; }
uint8_t ShadowWidth() { return g_ShadowWidth; }
// These setters only store the value. Open forms take it up at their next AdaptShadowForm, so call
// AdaptAllShadowForms for an immediate change.
void SetShadowAlpha(int Value) { g_ShadowAlpha = uint8_t(Value & 0xFF); }
void SetShadowRounding(int Value) { g_ShadowRounding = uint8_t(Value & 0xFF); }
void SetShadowWidth(int Value) { g_ShadowWidth = uint8_t(Value & 0xFF); }

void AdaptAllShadowForms() {
  for (TFormORVBaseClass* f : g_Forms) f->AdaptShadowForm();
  for (TFormORVBaseClass* f : g_Dialogs) f->AdaptShadowForm();
}

int32_t GetORVColor(TThemeColor Which) {
  const TColorEntry* e = FindColor(Which);
  // An unknown identifier gives 0, which can't be told apart from black.
  return e ? *e->Value : 0;
}

void SetORVColor(TThemeColor Which, int32_t Color) {
  if (const TColorEntry* e = FindColor(Which)) *e->Value = Color;
}

void LoadStyleAndColorSettings() {
  for (const TColorEntry& e : kColors)
    *e.Value = GlobalSettings_ReadInteger(kGlobalSection, QLatin1String(e.Key), e.Default);
  SetShadowAlpha(GlobalSettings_ReadInteger(kGlobalSection, QStringLiteral("Global_Shadow_Alpha"), 100));
  SetShadowRounding(GlobalSettings_ReadInteger(kGlobalSection, QStringLiteral("Global_Shadow_Rounding"), 16));
  SetShadowWidth(GlobalSettings_ReadInteger(kGlobalSection, QStringLiteral("Global_Shadow_Width"), 8));
}

void SaveStyleAndColorSettings() {
  GlobalSettings_WriteString(kGlobalSection, QStringLiteral("Application_Style"), ApplicationStyleName());
  // Asks through ShowFormWindowShadows, which loads the flag first if needed, so that the built-in
  // default can't overwrite a stored choice.
  GlobalSettings_WriteBool(kGlobalSection, QStringLiteral("ShowORVFormWindowShadows"), ShowFormWindowShadows());
  GlobalSettings_WriteInteger(kGlobalSection, QStringLiteral("Global_Shadow_Alpha"), ShadowAlpha());
  GlobalSettings_WriteInteger(kGlobalSection, QStringLiteral("Global_Shadow_Rounding"), ShadowRounding());
  GlobalSettings_WriteInteger(kGlobalSection, QStringLiteral("Global_Shadow_Width"), ShadowWidth());
  for (const TColorEntry& e : kColors) GlobalSettings_WriteInteger(kGlobalSection, QLatin1String(e.Key), *e.Value);
}

int32_t ColorToRGBValue(int32_t Color) {
  // Only a top byte of exactly 255 marks a system colour; other negative values pass unchanged.
  // The lookup happens at each call, so the result follows a change of palette and should not be
  // kept for long.
  if (Color >= 0 || (uint32_t(Color) >> 24) != 0xFF) return Color;
  const int index = int(uint32_t(Color) & 0xFF);
  return PackColor(QApplication::palette().color(QPalette::Active, SystemColorRole(index)));
}

QColor ColorToQColor(int32_t Color) {
  const int32_t c = ColorToRGBValue(Color);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int32_t HighlightColorAdjusted() { return g_HighlightAdjusted; }

void RGBColorAdjustBrightness() {
  QColor c = ColorToQColor(kclGradientActiveCaption);
  // A lightness of 0.3 is raised to 0.5 and one of 0.9 lowered to 0.8. Qt reports a negative hue
  // for greys; 0 replaces it, which has no visible effect at zero saturation. Call this again
  // after a palette change, as the result is cached.
  const float lightness = std::clamp(c.lightnessF(), 0.5f, 0.8f);
  c.setHslF(c.hslHueF() < 0 ? 0 : c.hslHueF(), c.hslSaturationF(), lightness);
  g_HighlightAdjusted = PackColor(c);
}

int32_t SetModalLoopActive(bool Active) {
  // Lowering uses a compare-and-exchange loop so that two threads can't take the count below zero.
  // A failed exchange reloads the current value into old and tries again. At zero nothing changes
  // and 0 is returned.
  if (Active) return g_ModalLoopCount.fetch_add(1);
  int32_t old = g_ModalLoopCount.load();
  while (old > 0 && !g_ModalLoopCount.compare_exchange_weak(old, old - 1)) {
  }
  return old;
}

bool IsModalLoopActive() { return g_ModalLoopCount.load() > 0; }

void UpdateMouseButtonSwap() {
  // X servers swap the buttons in their own pointer mapping, so the buttons Qt reports are
  // already the logical ones: the primary button is always the left one here.
  PrimaryMouseButton_VK = 1;
  SecondaryMouseButton_VK = 2;
}

QRect AdjustDialogRect(QWidget* Form, const QRect& Proposed) {
  // Calling an empty std::function would throw, so without an adjuster the proposed rectangle
  // comes back as it is.
  if (!AdjustDialogRectProc) return Proposed;
  return AdjustDialogRectProc(Form, Proposed);
}
