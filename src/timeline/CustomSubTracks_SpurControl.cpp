// Sub-track layout and the sub-track track base.

#include "timeline/CustomSubTracks_SpurControl.h"
#include "platform/HookSlot.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/ScopeExit.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Undo_Step.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "timeline/MehrSpur_Component.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <optional>

namespace {

const QString kTag = QStringLiteral("Timeline");
// Filled through SetInitNewSubTrackCommandHook and read by CreateCommandAtPosition; while nothing
// is installed, a new command simply skips that step.
THookSlot<TCustomSubTracksSpurControl::TInitNewSubTrackCommand> g_InitNewCommand{"InitNewSubTrackCommand"};
// Nested creations record one undo step at the outermost call.
int32_t g_CreateDepth = 0;

// The step of a track's command creation; its after snapshot is marked as behind it.
void BeginCreateStep(std::optional<TUndoStep>& Step, TMehrSpurControl* Control) {
  // The step lives in the caller's optional: a caller that records no undo leaves it empty, and
  // destroying or resetting the optional ends the step.
  Step.emplace(Control->Store(), QStringLiteral("lumaVISO-track: Create command(s)"));
  Step->SetAfterDescription(QStringLiteral("lumaVISO-track: Create command(s) [behind]"));
}

bool IsSubtrackInsertMode(TSBMModus Mode) {
  return Mode == SBM_InsertSubTrackCommands_Single || Mode == SBM_InsertSubtrackCommands_Group ||
         Mode == SBM_InsertSubtrackCommands_Complete;
}

// Group name of a row caption: the trimmed text before the first colon, so "Color: Red" gives
// "Color". A caption without a colon, or one that starts with it, has no group.
QString GroupOf(const QString& Caption) {
  const int i = Caption.indexOf(QLatin1Char(':'));
  return i > 0 ? Caption.left(i).trimmed() : QString();
}

}  // namespace

// ---- layout ---------------------------------------------------------------------------------------

void TSubTrackSettings::Initialize(const std::vector<TCustomCommandClass>& Classes) {
  // Rebuilds the rows in the order of Classes. The old rows are swapped out first, so the settings
  // of a class that is still listed can be copied over while rows of dropped classes disappear.
  // Caption and group are always derived anew. Pointers from GetSubtrackData are invalid
  // afterwards.
  std::vector<TSubTrackData> old;
  old.swap(FData);
  FGroups.clear();
  for (TCustomCommandClass c : Classes) {
    TSubTrackData d;
    d.CommandClass = c;
    d.Caption = c ? c->CommandName() : QString();
    // Keep what the user set for a row that stays.
    for (const TSubTrackData& o : old)
      if (o.CommandClass == c) {
        d.Visible = o.Visible;
        d.PermanentlyVisible = o.PermanentlyVisible;
        d.FixedHeight = o.FixedHeight;
        d.HeightFactor = o.HeightFactor;
        d.ChannelCount = o.ChannelCount;
        d.ChannelCaptions = o.ChannelCaptions;
      }
    // A permanently visible row belongs to no group, so the group buttons can't switch it.
    // PermanentlyVisible must therefore be restored before this line. The group is derived only
    // here: a later SetSubTrackPermanentlyVisible affects it at the next Initialize.
    d.Group = d.PermanentlyVisible ? QString() : GroupOf(d.Caption);
    // Only the last group is compared, so the rows of one group must be neighbours in Classes:
    // rows of A, A, B give the groups A, B, but A, B, A would list A twice.
    if (!d.Group.isEmpty() && (FGroups.empty() || FGroups.back() != d.Group)) FGroups.push_back(d.Group);
    FData.push_back(std::move(d));
  }
  // New rows have no valid position until this runs; it uses the height of the last Layout call.
  Layout(FHeight);
}

// Returns nullptr outside 0..Count()-1. The getters and setters build on this, which is why they
// accept the -1 that RowOfClass and SubTrackAtY return.
TSubTrackData* TSubTrackSettings::GetSubtrackData(int32_t Nr) {
  return Nr >= 0 && Nr < Count() ? &FData[static_cast<size_t>(Nr)] : nullptr;
}
const TSubTrackData* TSubTrackSettings::GetSubtrackData(int32_t Nr) const {
  return Nr >= 0 && Nr < Count() ? &FData[static_cast<size_t>(Nr)] : nullptr;
}

bool TSubTrackSettings::GetSubTrackVisible(int32_t Nr) const {
  const TSubTrackData* d = GetSubtrackData(Nr);
  return d && (d->Visible || d->PermanentlyVisible);
}

// -1 stands for an unknown row as well as a hidden one; callers test for it before they paint or
// place anything.
int32_t TSubTrackSettings::GetSubTrackY(int32_t Nr) const {
  const TSubTrackData* d = GetSubtrackData(Nr);
  return d && GetSubTrackVisible(Nr) ? d->Top : -1;
}

int32_t TSubTrackSettings::GetSubTrackBottom(int32_t Nr) const {
  const TSubTrackData* d = GetSubtrackData(Nr);
  return d && GetSubTrackVisible(Nr) ? d->Bottom : -1;
}

int32_t TSubTrackSettings::GetSubTrackHeight(int32_t Nr) const {
  const TSubTrackData* d = GetSubtrackData(Nr);
  // The test of Top covers a row that was made visible between BeginUpdate and EndUpdate: it still
  // carries the -1 of a hidden row until the next layout.
  return d && GetSubTrackVisible(Nr) && d->Top >= 0 ? d->Bottom - d->Top : 0;
}

int32_t TSubTrackSettings::VisibleCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < Count(); ++i) n += GetSubTrackVisible(i) ? 1 : 0;
  return n;
}

// Rows are half open: with rows 0..20 and 20..40, Y = 20 belongs to the second one. A row of
// height 0 is never hit, and a Y below the last row gives -1.
int32_t TSubTrackSettings::SubTrackAtY(int32_t Y) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (GetSubTrackVisible(i) && Y >= FData[static_cast<size_t>(i)].Top &&
        Y < FData[static_cast<size_t>(i)].Bottom)
      return i;
  return -1;
}

int32_t TSubTrackSettings::RowOfClass(TCustomCommandClass AClass) const {
  if (!AClass) return -1;
  for (int32_t i = 0; i < Count(); ++i) {
    TCustomCommandClass c = FData[static_cast<size_t>(i)].CommandClass;
    // A row matches its own class object or the one AClass->CommandClass() answers, so a class
    // that reports another as its command class lands on that one's row. The first match wins.
    if (c == AClass || (c && AClass->CommandClass() == c)) return i;
  }
  return -1;
}

void TSubTrackSettings::SetSubTrackVisible(int32_t Nr, bool Value) {
  if (TSubTrackData* d = GetSubtrackData(Nr)) {
    d->Visible = Value;
    // Inside BeginUpdate/EndUpdate this call only stores the height, so several setters in a row
    // cost one layout.
    Layout(FHeight);
  }
}
void TSubTrackSettings::SetSubTrackPermanentlyVisible(int32_t Nr, bool Value) {
  if (TSubTrackData* d = GetSubtrackData(Nr)) {
    d->PermanentlyVisible = Value;
    Layout(FHeight);
  }
}
void TSubTrackSettings::SetSubTrackFixedHeight(int32_t Nr, int32_t Value) {
  if (TSubTrackData* d = GetSubtrackData(Nr)) {
    // 0 means no fixed height: the row then shares the free height by its HeightFactor.
    d->FixedHeight = std::max(0, Value);
    Layout(FHeight);
  }
}
void TSubTrackSettings::SetSubTrackHeight(int32_t Nr, int32_t Value) { SetSubTrackFixedHeight(Nr, Value); }
void TSubTrackSettings::SetSubTrackHeightFactor(int32_t Nr, double Value) {
  if (TSubTrackData* d = GetSubtrackData(Nr)) {
    // Layout divides by the sum of the factors, so zero, negative, infinite and NaN values are
    // replaced by 1.0 before they can reach it.
    d->HeightFactor = std::isfinite(Value) && Value > 0.0 ? Value : 1.0;
    Layout(FHeight);
  }
}

QString TSubTrackSettings::GetSubtrackGroup(int32_t Index) const {
  return Index >= 0 && Index < GetSubTrackGroupCount() ? FGroups[static_cast<size_t>(Index)] : QString();
}

bool TSubTrackSettings::GetSubTrackGroupPermanentlyVisibleI(int32_t Index) const {
  const QString g = GetSubtrackGroup(Index);
  bool any = false;
  for (const TSubTrackData& d : FData)
    if (d.Group == g) {
      if (!d.PermanentlyVisible) return false;
      // Without this flag a name that no row carries would count as permanently visible, because
      // the loop finds nothing to object to.
      any = true;
    }
  return any;
}

// Asks for the Visible flag alone, the one the group buttons switch; one visible row is enough to
// show the button as checked.
bool TSubTrackSettings::GetSubTrackGroupVisibleI(int32_t Index) const {
  const QString g = GetSubtrackGroup(Index);
  for (const TSubTrackData& d : FData)
    if (d.Group == g && d.Visible) return true;
  return false;
}

void TSubTrackSettings::SetSubTrackGroupVisible(const QString& Name, bool Value) {
  for (TSubTrackData& d : FData)
    if (d.Group == Name) d.Visible = Value;
  Layout(FHeight);
}

void TSubTrackSettings::HideAllSubTracks() {
  // Permanently visible rows stay on screen, because GetSubTrackVisible accepts either flag.
  for (TSubTrackData& d : FData) d.Visible = false;
  Layout(FHeight);
}

void TSubTrackSettings::ShowAllSubTracks() {
  for (TSubTrackData& d : FData) d.Visible = true;
  Layout(FHeight);
}

int32_t TSubTrackSettings::GetSubTrackChannelCount(int32_t Nr) const {
  const TSubTrackData* d = GetSubtrackData(Nr);
  return d ? d->ChannelCount : 0;
}

void TSubTrackSettings::SetSubTrackChannelCount(int32_t Nr, int32_t Value) {
  if (TSubTrackData* d = GetSubtrackData(Nr)) {
    d->ChannelCount = std::clamp(Value, 0, 1000);
    // ChannelCaptions always has ChannelCount entries; SetSubTrackChannelCaption checks its index
    // against the count alone and relies on this. Lowering the count drops the captions beyond it.
    d->ChannelCaptions.resize(static_cast<size_t>(d->ChannelCount));
  }
}

void TSubTrackSettings::SetSubTrackChannelCaption(int32_t Nr, int32_t Channel, const QString& Text) {
  TSubTrackData* d = GetSubtrackData(Nr);
  if (!d || Channel < 0 || Channel >= d->ChannelCount) return;
  d->ChannelCaptions[static_cast<size_t>(Channel)] = Text;
}

void TSubTrackSettings::EndUpdate(bool Fit) {
  // Updates may nest; only the outermost end lays out, and a surplus call can't push the counter
  // below 0. With Fit false the caller has to run Layout itself, as LoadData does through its last
  // step.
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0 && Fit) Layout(FHeight);
}

// Works in two passes: the first adds up the fixed heights and the factors of the visible rows,
// the second stacks the rows from the top. Each row's Bottom is the next visible row's Top.
void TSubTrackSettings::Layout(int32_t Height) {
  // The height is kept even while an update is open, so the layout at its end uses the latest one.
  FHeight = std::max(0, Height);
  if (FUpdateCount > 0) return;
  int32_t fixed = 0;
  double factors = 0.0;
  for (int32_t i = 0; i < Count(); ++i) {
    if (!GetSubTrackVisible(i)) continue;
    const TSubTrackData& d = FData[static_cast<size_t>(i)];
    if (d.FixedHeight > 0)
      fixed += d.FixedHeight;
    else
      factors += d.HeightFactor;
  }
  // When the fixed rows need more than the whole height, the factor rows get height 0 and the last
  // fixed rows reach below the track.
  const int32_t free = std::max(0, FHeight - fixed);
  // Factor rows end on rounded running sums of the free height, so they fill it without gaps.
  double runFree = 0.0;
  int32_t usedFree = 0;
  int32_t y = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    TSubTrackData& d = FData[static_cast<size_t>(i)];
    if (!GetSubTrackVisible(i)) {
      // -1 marks a hidden row for GetSubTrackHeight and CommandRect, and keeps positions of an
      // earlier layout from being used.
      d.Top = d.Bottom = -1;
      continue;
    }
    d.Top = y;
    if (d.FixedHeight > 0) {
      y += d.FixedHeight;
    } else {
      runFree += factors > 0.0 ? d.HeightFactor / factors * free : 0.0;
      const int32_t end = static_cast<int32_t>(std::lround(runFree));
      // Three rows of factor 1 in a height of 100 have running sums of 33.3, 66.7 and 100, rounded
      // to 33, 67 and 100, so their heights are 33, 34 and 33. Rounding each height by itself
      // would give 99 and leave a gap. usedFree counts only factor rows, so fixed rows in between
      // don't disturb the sums.
      y += end - usedFree;
      usedFree = end;
    }
    d.Bottom = y;
  }
}

// ---- the track ----------------------------------------------------------------------------------------

const TSpurControlClassInfo* TCustomSubTracksSpurControl::StaticClass() {
  // Built at the first call, which also fetches the parent's class object first, so the order in
  // which static objects of other source files are set up doesn't matter.
  static const TSpurControlClassInfo info(QStringLiteral("TCustomSubTracksSpurControl"),
                                          TCustomSpurControl::StaticClass());
  return &info;
}

TCustomSubTracksSpurControl::TCustomSubTracksSpurControl(TMehrSpurControl* AMSControl,
                                                         const TSpurControlClassInfo* AClass)
    : TCustomSpurControl(AMSControl, AClass ? AClass : StaticClass()) {
  // A child of HeaderPanel, so Qt deletes it together with the panel.
  EnabledButton = new QToolButton(HeaderPanel);
  EnabledButton->setObjectName(QStringLiteral("EnabledButton"));
  EnabledButton->setCheckable(true);
  EnabledButton->setChecked(FEnabled);
  EnabledButton->setAutoRaise(true);
  EnabledButton->setIcon(QIcon(QPixmap::fromImage(TrackGraphics().Glyph_Enabled)));
  EnabledButton->setToolTip(QStringLiteral("Enable or disable this track"));
  // A checkable button has already flipped its own state when clicked arrives, so the argument is
  // ignored and the track is the one that decides. setChecked doesn't emit clicked, so the
  // correction at the end can't start the handler again.
  connect(EnabledButton, &QToolButton::clicked, this, [this](bool) {
    Swap_EnableAssignedDevice();
    // The other selected tracks of the class follow.
    if (FMSControl && GetTrackSelected())
      for (int32_t i = 0; i < FMSControl->GetTrackCount(); ++i) {
        // The others are set to the state this track ended up in rather than toggled one by one,
        // so a mixed selection becomes uniform.
        TCustomSpurControl* t = FMSControl->GetTrack(i);
        if (t != this && t->GetTrackSelected() && t->ClassInfo() == ClassInfo())
          t->Enable_Track(GetTrackEnabled());
      }
    EnabledButton->setChecked(GetTrackEnabled());
  });
  // Kept in a field because HeaderPanelMouseMove swaps the tool tip for row hints and goes back to
  // this text when the mouse leaves the rows.
  HeaderPanelHintText = SpurTypeDescription() + QStringLiteral("-track");
  HeaderPanel->setToolTip(HeaderPanelHintText);
}

// The one way to bring rows, buttons and painting back in line after a change. Initialize reads
// the command classes again and rebuilds the rows; without it the existing rows stay and only the
// checked states of the buttons are refreshed. The order matters: rows first, then their
// positions, then the buttons that are made from the groups.
void TCustomSubTracksSpurControl::Calculate_SubTrackSettings(bool Initialize, bool Fit) {
  if (Initialize) FSubTrackSettings.Initialize(UsedCommandClasses());
  if (Fit || Initialize) FSubTrackSettings.Layout(height());
  SubtrackArrangement_Dododize();
  if (Initialize)
    RebuildGroupButtons();
  else
    UpdateGroupButtons();
  Refresh();
  RedrawHeaderPanel();
}

// Does nothing here. Calculate_SubTrackSettings calls it when the rows have their positions and
// before the buttons follow; resizeEvent lays out without calling it.
void TCustomSubTracksSpurControl::SubtrackArrangement_Dododize() {}

int32_t TCustomSubTracksSpurControl::SubTrackTopOfClass(TCustomCommandClass AClass) const {
  // A class without a row passes -1 on, and the result is the same -1 a hidden row gives.
  return FSubTrackSettings.GetSubTrackY(FSubTrackSettings.RowOfClass(AClass));
}

int32_t TCustomSubTracksSpurControl::SubTrackBottomOfClass(TCustomCommandClass AClass) const {
  return FSubTrackSettings.GetSubTrackBottom(FSubTrackSettings.RowOfClass(AClass));
}

int32_t TCustomSubTracksSpurControl::SubTrackInfoSectionXPos() const {
  // The left edge of the row captions, shared by painting, the hover test and the placing of the
  // header symbols. A header 120 wide gives 60; one 60 wide gives 40, the minimum.
  return std::max(40, HeaderPanel->width() / 2);
}

// The base class supplies the horizontal extent from the command; only top and bottom are replaced
// by those of the row. A class without a row keeps the base rectangle.
QRect TCustomSubTracksSpurControl::CommandRect(TCustomCommand* ACommand) {
  QRect r = TCustomSpurControl::CommandRect(ACommand);
  const int32_t row = FSubTrackSettings.RowOfClass(ACommand->ClassType());
  if (row < 0) return r;
  const int32_t top = FSubTrackSettings.GetSubTrackY(row);
  const int32_t bottom = FSubTrackSettings.GetSubTrackBottom(row);
  if (top < 0) return QRect(r.left(), -100, r.width(), 0);  // hidden row: nowhere
  r.setTop(top + 1);
  // QRect's bottom is the last pixel inside, while the row's Bottom is the first one outside. A
  // row 20..40 gives pixels 21..38, which leaves its first line and the separator at 39 free. The
  // maximum keeps at least two pixel lines in a very low row.
  r.setBottom(std::max(top + 2, bottom - 2));
  return r;
}

void TCustomSubTracksSpurControl::ArrangeHeaderSymbols() {
  TCustomSpurControl::ArrangeHeaderSymbols();
  // The header's own symbols keep to the column left of the rows' captions, each in its own place:
  // the symbol, the address and the enable button in the first row.
  const int32_t right = HeaderTextRight();
  // x runs from right to left: each symbol is placed left of the one before, and 4 is the left
  // margin none of them crosses. With a header 120 wide, right is 58 and the enable button starts
  // at 42.
  int32_t x = right;
  if (EnabledButton) {
    x = std::max(4, x - 16);
    EnabledButton->setGeometry(x, 2, 16, 16);
    x -= 2;
  }
  // Wide enough for three digits in the field's own font, so the layout doesn't jump with the
  // address shown.
  const int32_t addressWidth = AddressField->fontMetrics().horizontalAdvance(QStringLiteral("888")) + 2;
  x = std::max(4, x - addressWidth);
  AddressField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  AddressField->setGeometry(x, 2, addressWidth, 16);
  TrackSymbol->setGeometry(4, 2, std::max(0, x - 2 - 4), 16);
  TrackNameField->setGeometry(4, 18, std::max(0, right - 4), 16);
  // The name field starts at 18 and the group buttons at 20, so they would cover each other.
  if (!FGroupButtons.empty()) TrackNameField->setVisible(false);
  // Needs the final widths, so it follows the setGeometry calls.
  ElideHeaderLabels();
  ArrangeGroupButtons(4);
}

void TCustomSubTracksSpurControl::ArrangeGroupButtons(int32_t Left) {
  // The second row (and a third for many groups), shared out; each caption shortened to its
  // button, to its first letter where nothing more fits.
  const int32_t count = int32_t(FGroupButtons.size());
  if (count == 0) return;
  // Up to three buttons share one row; more are split over two with the larger half on top, so
  // five become 3 + 2.
  const int32_t perRow = count <= 3 ? count : (count + 1) / 2;
  // Each button takes width + 2 pixels and the last one needs no gap, hence the + 2 in front. With
  // HeaderTextRight 58, Left 4 and three buttons: 56 / 3 - 2 = 16.
  const int32_t width = std::clamp((HeaderTextRight() - Left + 2) / perRow - 2, 8, 26);
  for (int32_t i = 0; i < count; ++i) {
    QToolButton* b = FGroupButtons[size_t(i)];
    // If the button still shows what was set here last time, the full caption comes from the
    // property; otherwise someone has set a new text, which becomes the full caption. Eliding the
    // shown text again would shorten it further with every layout and never let it grow back.
    const bool own = b->text() == b->property("lvShownText").toString();
    const QString full = own ? b->property("lvFullText").toString() : b->text();
    QString shown = b->fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, width - 4));
    if (shown.isEmpty() || shown == QStringLiteral("\u2026")) shown = full.left(1);
    b->setProperty("lvFullText", full);
    b->setProperty("lvShownText", shown);
    b->setText(shown);
    const int32_t row = i / perRow;
    b->setGeometry(Left + (i % perRow) * (width + 2), 20 + row * 16, width, 14);
    // Shown only when the whole button fits: the first row ends at 20 + 14 = 34, the second at 50.
    b->setVisible(HeaderPanel->height() >= 34 + row * 16);
  }
}

int32_t TCustomSubTracksSpurControl::HeaderTextRight() const { return SubTrackInfoSectionXPos() - 2; }

int32_t TCustomSubTracksSpurControl::HeaderRowsBottom() const {
  int32_t bottom = 18;
  // isVisibleTo asks for the button's own state relative to the header, so the result is also
  // right while the header itself is not on screen. geometry().bottom() is the last pixel inside,
  // hence the + 1. Without visible buttons the result is 18.
  for (const QToolButton* b : FGroupButtons)
    if (b->isVisibleTo(HeaderPanel)) bottom = std::max(bottom, b->geometry().bottom() + 1);
  return bottom;
}

void TCustomSubTracksSpurControl::PaintHeaderPanel(QPainter* Graphics) {
  TCustomSpurControl::PaintHeaderPanel(Graphics);
  const int32_t x = SubTrackInfoSectionXPos();
  Graphics->setFont(TrackFonts().SubTrackCaption);
  for (int32_t i = 0; i < FSubTrackSettings.Count(); ++i) {
    if (!FSubTrackSettings.GetSubTrackVisible(i)) continue;
    const int32_t top = FSubTrackSettings.GetSubTrackY(i);
    const int32_t bottom = FSubTrackSettings.GetSubTrackBottom(i);
    Graphics->setPen(QColor(0, 0, 0, 0x60));
    Graphics->drawLine(x, bottom - 1, HeaderPanel->width(), bottom - 1);
    // Painted after the separator, so the highlight covers the line of its own row, and before the
    // caption, which must stay on top.
    if (i == FHoveredSubTrack)
      Graphics->fillRect(QRect(x, top, HeaderPanel->width() - x, bottom - top),
                         QApplication::palette().highlight());
    // Rows lower than 9 pixels keep their line and highlight but get no caption.
    if (bottom - top >= 9) {
      Graphics->setPen(TrackThemeColor(i == FHoveredSubTrack
                                           ? TThemeColor::clFont_InHeaderPanelSubtrackHighlighted
                                           : TThemeColor::clFont_InHeaderPanelSubtrack));
      HeaderPanel_DrawText(Graphics, QRect(x + 2, top, HeaderPanel->width() - x - 4, bottom - top),
                           Qt::AlignVCenter | Qt::AlignLeft, FSubTrackSettings.GetSubtrackData(i)->Caption);
    }
  }
}

void TCustomSubTracksSpurControl::PaintTrackBackground(QPainter* Graphics, const QRect& ClipRect) {
  TCustomSpurControl::PaintTrackBackground(Graphics, ClipRect);
  Graphics->setPen(QColor(0, 0, 0, 0x40));
  for (int32_t i = 0; i < FSubTrackSettings.Count(); ++i) {
    if (!FSubTrackSettings.GetSubTrackVisible(i)) continue;
    const int32_t bottom = FSubTrackSettings.GetSubTrackBottom(i);
    Graphics->drawLine(ClipRect.left(), bottom - 1, ClipRect.right(), bottom - 1);
  }
}

// Kind picks one of three sizes, and values outside 0..2 take the nearest. From two visible rows
// on the height grows with their number: Kind 1 with four rows gives 25 * 4 = 100. With none or
// one the plain heights apply.
int32_t TCustomSubTracksSpurControl::PredefinedTrackHeight(int32_t Kind) const {
  const int32_t visible = FSubTrackSettings.VisibleCount();
  const int32_t k = std::clamp(Kind, 0, 2);
  if (visible >= 2) {
    static constexpr int32_t perRow[3] = {13, 25, 40};
    return perRow[k] * visible;
  }
  static constexpr int32_t plain[3] = {16, 32, 64};
  return plain[k];
}

void TCustomSubTracksSpurControl::resizeEvent(QResizeEvent* Event) {
  TCustomSpurControl::resizeEvent(Event);
  FSubTrackSettings.Layout(height());
}

void TCustomSubTracksSpurControl::WriteData(TSectionItemDatei& Datei, const QString& Section) {
  TCustomSpurControl::WriteData(Datei, Section);
  for (int32_t i = 0; i < FSubTrackSettings.Count(); ++i) {
    const TSubTrackData* d = FSubTrackSettings.GetSubtrackData(i);
    // The key holds the row number, not the class: changing the order of UsedCommandClasses gives
    // stored settings to other rows. Only visibility and height factor are stored.
    const QString k = QStringLiteral("SubTrack_") + QString::number(i) + QLatin1Char('_');
    Datei.WriteBoolean(Section, k + QStringLiteral("Visible"), d->Visible);
    Datei.WriteFloat(Section, k + QStringLiteral("HeightFactor"), d->HeightFactor);
  }
}

void TCustomSubTracksSpurControl::LoadData(TSectionItemDatei& Datei, const QString& Section) {
  // The rows must exist before their settings can be read, so they are built from the command
  // classes first.
  Calculate_SubTrackSettings(true, false);
  // Keeps each of the setters below from laying out all rows again.
  FSubTrackSettings.BeginUpdate();
  for (int32_t i = 0; i < FSubTrackSettings.Count(); ++i) {
    const QString k = QStringLiteral("SubTrack_") + QString::number(i) + QLatin1Char('_');
    // A missing key leaves the row visible with factor 1.0.
    FSubTrackSettings.SetSubTrackVisible(i, Datei.ReadBoolean(Section, k + QStringLiteral("Visible"), true));
    FSubTrackSettings.SetSubTrackHeightFactor(
        i, Datei.ReadFloat(Section, k + QStringLiteral("HeightFactor"), 1.0));
  }
  // No layout yet: it follows in the last call, after the base class has read its data.
  FSubTrackSettings.EndUpdate(false);
  TCustomSpurControl::LoadData(Datei, Section);
  Calculate_SubTrackSettings(false, true);
}

// Runs Fn on the settings of this track and, if wanted, of the other selected tracks, then lays
// out and repaints each one. The others take part only when this track is selected itself and they
// have exactly its class, since their rows and groups then correspond.
template <class F>
void TCustomSubTracksSpurControl::ForThisAndSelected(bool AlsoOtherSelectedTracks, F&& Fn) {
  std::vector<TCustomSubTracksSpurControl*> tracks{this};
  if (AlsoOtherSelectedTracks && FMSControl && GetTrackSelected())
    for (int32_t i = 0; i < FMSControl->GetTrackCount(); ++i) {
      auto* t = dynamic_cast<TCustomSubTracksSpurControl*>(FMSControl->GetTrack(i));
      if (t && t != this && t->GetTrackSelected() && t->ClassInfo() == ClassInfo()) tracks.push_back(t);
    }
  // Painting of the whole control is held back only when several tracks change in a larger
  // selection. The previous state is restored rather than switched on, so a caller that had
  // already turned updates off keeps them off.
  const bool hide = FMSControl && FMSControl->SelectedTrackCount() > 2 && tracks.size() > 1;
  const bool wasEnabled = FMSControl ? FMSControl->updatesEnabled() : true;
  if (hide) FMSControl->setUpdatesEnabled(false);
  for (TCustomSubTracksSpurControl* t : tracks) {
    Fn(t->FSubTrackSettings);
    t->Calculate_SubTrackSettings(false, true);
  }
  if (hide) FMSControl->setUpdatesEnabled(wasEnabled);
}

void TCustomSubTracksSpurControl::SetSubTrackGroupVisible(const QString& Group, bool Value,
                                                          bool AlsoOtherSelectedTracks) {
  ForThisAndSelected(AlsoOtherSelectedTracks,
                     [&](TSubTrackSettings& s) { s.SetSubTrackGroupVisible(Group, Value); });
}

void TCustomSubTracksSpurControl::ShowAllSubTrackGroups(bool AlsoOtherSelectedTracks) {
  ForThisAndSelected(AlsoOtherSelectedTracks, [](TSubTrackSettings& s) {
    // Goes through the groups only: rows without a group keep their visibility, unlike with
    // ShowAllSubTracks.
    for (int32_t g = 0; g < s.GetSubTrackGroupCount(); ++g)
      s.SetSubTrackGroupVisible(s.GetSubtrackGroup(g), true);
  });
}

void TCustomSubTracksSpurControl::ShowOnlySubTrackGroup(const QString& Group, bool AlsoOtherSelectedTracks) {
  // Every group is set, to visible or hidden, in one pass; rows without a group are left as they
  // are. A name no group has hides all groups.
  ForThisAndSelected(AlsoOtherSelectedTracks, [&](TSubTrackSettings& s) {
    for (int32_t g = 0; g < s.GetSubTrackGroupCount(); ++g)
      s.SetSubTrackGroupVisible(s.GetSubtrackGroup(g), s.GetSubtrackGroup(g) == Group);
  });
}

void TCustomSubTracksSpurControl::RebuildGroupButtons() {
  // A track is laid out again while it is made, read and opened, mostly with the groups it has:
  // its buttons then stay.
  const int32_t groups = FSubTrackSettings.GetSubTrackGroupCount();
  bool same = int32_t(FGroupButtons.size()) == groups;
  // Number, names and order must all agree, because a button's position in FGroupButtons is its
  // group's index for UpdateGroupButtons and eventFilter.
  for (int32_t g = 0; same && g < groups; ++g)
    same = FGroupButtons[size_t(g)]->objectName() ==
           QStringLiteral("GroupButton_") + FSubTrackSettings.GetSubtrackGroup(g);
  if (same) {
    UpdateGroupButtons();
    ArrangeHeaderSymbols();
    return;
  }
  // Deleting directly is possible because a button's own click never gets here: it goes through
  // Calculate_SubTrackSettings without Initialize, which only updates the buttons. Qt takes a
  // deleted child out of HeaderPanel by itself.
  for (QToolButton* b : FGroupButtons) delete b;
  FGroupButtons.clear();
  for (int32_t g = 0; g < groups; ++g) {
    const QString name = FSubTrackSettings.GetSubtrackGroup(g);
    auto* b = new QToolButton(HeaderPanel);
    b->setObjectName(QStringLiteral("GroupButton_") + name);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setText(name.left(3));
    b->setToolTip(
        name + QStringLiteral(": click shows or hides, double click shows all, right click shows only this"));
    // name is captured by value, as the button outlives the loop. Checked is already the new
    // state, so it can be used as the wanted visibility.
    connect(b, &QToolButton::clicked, this,
            [this, name](bool Checked) { SetSubTrackGroupVisible(name, Checked, true); });
    // The button itself reports only left clicks; double clicks and right presses are picked up in
    // eventFilter.
    b->installEventFilter(this);
    b->show();
    // Called before the buttons are arranged, so a text set there is taken as the full caption by
    // ArrangeGroupButtons.
    GroupButtonCreated(b, g, name);
    FGroupButtons.push_back(b);
  }
  UpdateGroupButtons();
  ArrangeHeaderSymbols();
}

void TCustomSubTracksSpurControl::UpdateGroupButtons() {
  // setChecked doesn't emit clicked, so bringing the buttons in line can't change any visibility
  // in turn.
  for (size_t g = 0; g < FGroupButtons.size(); ++g)
    FGroupButtons[g]->setChecked(FSubTrackSettings.GetSubTrackGroupVisibleI(static_cast<int32_t>(g)));
}

bool TCustomSubTracksSpurControl::eventFilter(QObject* Watched, QEvent* Event) {
  auto it = std::find(FGroupButtons.begin(), FGroupButtons.end(), Watched);
  if (it == FGroupButtons.end()) return TCustomSpurControl::eventFilter(Watched, Event);
  const QString name = FSubTrackSettings.GetSubtrackGroup(static_cast<int32_t>(it - FGroupButtons.begin()));
  // The first click of a double click has already toggled the group; showing all groups then
  // overrides that. Returning true keeps the button from taking the second press as another click.
  if (Event->type() == QEvent::MouseButtonDblClick) {
    ShowAllSubTrackGroups(true);
    return true;
  }
  if (Event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(Event)->button() == Qt::RightButton) {
    ShowOnlySubTrackGroup(name, true);
    return true;
  }
  // Left presses and everything else go on to the button, which turns them into clicked.
  return false;
}

void TCustomSubTracksSpurControl::HeaderPanelMouseMove(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  // Left of the captions no row counts as hovered, whatever the height.
  const int32_t row = p.x() >= SubTrackInfoSectionXPos() ? FSubTrackSettings.SubTrackAtY(p.y()) : -1;
  // Mouse moves arrive in quick succession; tool tip and header are renewed only when the row
  // changes.
  if (row == FHoveredSubTrack) return;
  FHoveredSubTrack = row;
  QString hint = HeaderPanelHintText;
  if (const TSubTrackData* d = FSubTrackSettings.GetSubtrackData(row)) {
    hint = d->Caption;
    if (EvHeaderPanel_SubtrackArea_GetHint)
      EvHeaderPanel_SubtrackArea_GetHint(this, hint, d->CommandClass, FAddress);
  }
  HeaderPanel->setToolTip(hint);
  RedrawHeaderPanel();
}

void TCustomSubTracksSpurControl::Enable_Track(bool Value) {
  TCustomSpurControl::Enable_Track(Value);
  if (!EnabledButton) return;
  // Reads the state back instead of using Value, so button and icon show what the base class
  // actually set.
  EnabledButton->setChecked(GetTrackEnabled());
  EnabledButton->setIcon(QIcon(QPixmap::fromImage(GetTrackEnabled() ? TrackGraphics().Glyph_Enabled
                                                                    : TrackGraphics().Glyph_Disabled)));
}

TCustomCommand* TCustomSubTracksSpurControl::FindAnyCommandAtPos(const QPoint& P, int32_t PixelTolerance) {
  const int32_t n = UsedCommandListCount(FAddress);
  // Lists are searched in index order and the first hit wins where commands of several lists
  // overlap.
  for (int32_t i = 0; i < n; ++i)
    if (TCustomCommand* c = FindCommandAtPos(UsedCommandList(i, FAddress), P, PixelTolerance)) return c;
  return nullptr;
}

void TCustomSubTracksSpurControl::SetInitNewSubTrackCommandHook(TInitNewSubTrackCommand Hook) {
  g_InitNewCommand.Set(Hook);
}

// Makes one command of AClass and returns nullptr when the class can't be created, the address is
// outside its range, the place is taken or the store access isn't obtained. Position is limited to
// 0..CommandPositionMAX. This implementation doesn't fill the two lists.
TCustomCommand* TCustomSubTracksSpurControl::CreateCommandAtPosition(
    TCustomCommandClass AClass, int32_t Address, int64_t Position, bool UndoMerken,
    bool /*FirstStepUndoMerken*/, bool /*AutoCreateAdditionalCommands*/, int32_t InsertValuesMode,
    bool ChangeValues, std::vector<TCustomCommand*>* /*ListOfCreatedCommands*/,
    std::vector<TCustomCommand*>* /*ListOfCreatedCommandsAdditionalCommands*/) {
  TCommandListmanager* store = Store();
  if (!store || !AClass || !AClass->CanCreate() || Address < AClass->MINAddress() ||
      Address > AClass->MAXAddress())
    return nullptr;
  const int64_t pos = std::clamp<int64_t>(Position, 0, CommandPositionMAX);
  TCommandList* list = store->GetCommandList(AClass->CommandClass(), Address, false);
  TCustomCommand* prev = list ? list->LastCommandInPosition(pos) : nullptr;
  // A command of no length still takes its own position.
  if (prev && !AClass->UsesChannels() && prev->MinPosition() <= pos &&
      (prev->MaxPosition() > pos || prev->MinPosition() == pos))
    return nullptr;
  std::optional<TUndoStep> step;
  if (UndoMerken && FMSControl) BeginCreateStep(step, FMSControl);
  TCustomCommand* c = nullptr;
  if (TStoreAccess access(store, true); access.Held()) {
    try {
      c = AClass->Create(store);
      if (c) {
        c->SetAddress(Address);
        if (AClass->UsesChannels()) c->SetChannelNr(0);
        c->SetStartZeit(pos);
        // Without ChangeValues, or in a mode not handled here, the command keeps the values it was
        // created with. ivPrevCommand needs a previous command; the false leaves that command's
        // duration out of the copy.
        if (ChangeValues) {
          if (InsertValuesMode == ivActual)
            c->LoadActualDataFromLocatorPos();
          else if (InsertValuesMode == ivPrevCommand && prev)
            c->LoadReferenceDataFromCommand(prev, false);
        }
        // Runs whether or not values were changed, after they were loaded; prev may be nullptr
        // here.
        if (TInitNewSubTrackCommand init = g_InitNewCommand.Installed())
          init(c, prev, TimelineServicesHook().InsertValuesInterpolationMode());
      }
    } catch (const std::exception& e) {
      LogEntry(QStringLiteral("TCustomSubTracksSpurControl.CreateCommandAtPosition exception: ") +
                   QString::fromUtf8(e.what()),
               true, false, kTag);
    }
  }
  if (c) {
    store->Select(c);
    ASC_NeedsRebuild = true;
  }
  return c;
}

// Creates what one click asks for: a single command, or one for each row of a theme or of the
// whole track, at the same start. The result is the command of AClass; if that one wasn't made,
// the first that was, or nullptr.
TCustomCommand* TCustomSubTracksSpurControl::CreateSubtrackCommand(
    TCustomCommandClass AClass, int32_t Address, int64_t Start, bool UndoMerken, bool FirstStepUndoMerken,
    bool AutoCreateAdditionalCommands, int32_t InsertValuesMode, bool ChangeValues,
    std::vector<TCustomCommand*>* CreatedCommands, std::vector<TCustomCommand*>* ExistingCommands) {
  TCommandListmanager* store = Store();
  if (!store || !FMSControl || FMSControl->EditingLocked()) return nullptr;
  // The editor's setting is looked up once, so all commands of this call are filled in the same
  // way.
  const int32_t values =
      InsertValuesMode == ivEditor ? TimelineServicesHook().InsertValuesMode() : InsertValuesMode;
  const bool outer = g_CreateDepth == 0;
  ++g_CreateDepth;
  // Lowers the depth on every way out, exceptions included; otherwise later calls would count as
  // nested and record no undo step.
  const TScopeExit depth([] { --g_CreateDepth; });
  TCustomCommand* result = nullptr;
  std::optional<TUndoStep> step;
  if (outer && UndoMerken) BeginCreateStep(step, FMSControl);
  if (TStoreAccess access(store, true); access.Held()) {
    try {
      const TSBMModus mode = FMSControl->SpurBearbeitungsModus();
      std::vector<TCustomCommandClass> classes;
      if (mode == SBM_InsertSubtrackCommands_Group || mode == SBM_InsertSubtrackCommands_Complete) {
        const int32_t groupMode = mode == SBM_InsertSubtrackCommands_Group ? 1 : 0;
        // In the complete mode groupMode is 0, every theme is then 0 and all rows match. In the
        // group mode only rows with AClass's theme do.
        const int32_t theme = SubtrackThemeOf(AClass, groupMode);
        for (int32_t i = 0; i < FSubTrackSettings.Count(); ++i) {
          const TCustomCommandClass cls = FSubTrackSettings.GetSubtrackData(i)->CommandClass;
          if (cls && SubtrackThemeOf(cls, groupMode) == theme) classes.push_back(cls);
        }
      }
      // The single mode leaves the list empty, so only the class asked for is created.
      if (classes.empty()) classes.push_back(AClass);
      std::vector<TCustomCommand*> made;
      std::vector<TCustomCommand*> additional;
      for (TCustomCommandClass cls : classes) {
        TCustomCommand* c =
            CreateCommandAtPosition(cls, Address, Start, false, FirstStepUndoMerken,
                                    AutoCreateAdditionalCommands, values, ChangeValues, &made, &additional);
        if (c) {
          // made is also handed to the call, and an implementation that enters the command itself
          // must not cause it to be grouped twice.
          if (std::find(made.begin(), made.end(), c) == made.end()) made.push_back(c);
          if (CreatedCommands) CreatedCommands->push_back(c);
          if (cls == AClass) result = c;
        } else if (ExistingCommands) {
          // Nothing was made for this class, so the command found at Start is reported instead,
          // letting the caller go on with it.
          if (TCommandList* l = store->GetCommandList(cls ? cls->CommandClass() : nullptr, Address, false))
            if (TCustomCommand* e = l->LastCommandInPosition(Start)) ExistingCommands->push_back(e);
        }
      }
      if (!result && !made.empty()) result = made.front();
      if (made.size() > 1) {
        store->UnSelectAll();
        const bool multi = store->MultiSelect;
        // Selecting one after the other must add to the selection, so multi-select is switched on
        // for the loop and then set back. BuildGroup follows once all new commands are selected.
        store->MultiSelect = true;
        for (TCustomCommand* c : made) store->Select(c);
        store->MultiSelect = multi;
        store->BuildGroup(false);
      }
    } catch (const std::exception& e) {
      LogEntry(QStringLiteral("TCustomSubTracksSpurControl.CreateSubtrackCommand exception: ") +
                   QString::fromUtf8(e.what()),
               true, false, kTag);
    }
  }
  store->UpdateLists(true, false);
  // Ends the undo step here rather than at the return: after the lists are updated and before the
  // tracks are repainted.
  step.reset();
  FMSControl->Invalidate_Tracks();
  return result;
}

// True means the press belonged to an insert mode, even if it hit no row and nothing was created.
bool TCustomSubTracksSpurControl::InsertSubtrackCommands() {
  if (!FMSControl || (MausKeys & 1) == 0) return false;
  if (!IsSubtrackInsertMode(FMSControl->SpurBearbeitungsModus())) return false;
  const TSubTrackData* d = FSubTrackSettings.GetSubtrackData(FSubTrackSettings.SubTrackAtY(MausPos.y()));
  if (d && d->CommandClass)
    CreateSubtrackCommand(d->CommandClass, FAddress, PixelToPosition(MausPos.x()), true, true, true, ivEditor,
                          true);
  return true;
}

void TCustomSubTracksSpurControl::NeuZeichnen(int32_t X1, int32_t X2, TCustomCommandClass AClass) {
  const int32_t row = AClass ? FSubTrackSettings.RowOfClass(AClass) : -1;
  if (row < 0 || !FSubTrackSettings.GetSubTrackVisible(row)) {
    TCustomSpurControl::NeuZeichnen(X1, X2, AClass);
    return;
  }
  // The ends may come in either order. The area is widened for what is drawn over the edges and
  // cut to the widget: 100 and 150 give 98 up to 153. Only the row's own height is repainted, so
  // the other rows are spared.
  const int32_t a = std::max(0, std::min(X1, X2) - 2);
  const int32_t b = std::min(width(), std::max(X1, X2) + 3);
  const int32_t top = FSubTrackSettings.GetSubTrackY(row);
  const int32_t bottom = FSubTrackSettings.GetSubTrackBottom(row);
  if (b > a && bottom > top) update(QRect(a, top, b - a, bottom - top));
}

void TCustomSubTracksSpurControl::mousePressEvent(QMouseEvent* Event) {
  if (!FMSControl || Event->button() != Qt::LeftButton ||
      !IsSubtrackInsertMode(FMSControl->SpurBearbeitungsModus())) {
    TCustomSpurControl::mousePressEvent(Event);
    return;
  }
  // InsertSubtrackCommands works from the stored mouse position and buttons, so they have to be
  // taken over first. The base class doesn't see this press.
  TakeMouse(Event->position().toPoint(), Event->buttons());
  InsertSubtrackCommands();
}
