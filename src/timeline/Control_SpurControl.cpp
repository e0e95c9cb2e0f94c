/*
 * Draws the control commands and web control states of a timeline track as vertical marker lines
 * with a flag and an optional text. PaintCommand paints one marker. PaintedOverBy answers whether
 * the marker can be left out because the next one covers it. Both take the text test and the text
 * width from the same helpers, so a change to what is painted has to go through those helpers or
 * the two answers drift apart. The text width depends on the next command's start, which
 * NextCommandStart looks up in the track's sorted command lists.
 */
#include "timeline/Control_SpurControl.h"

#include "project/CommandList_Manager_List.h"
#include "timeline/Control_Manager.h"

#include <QPainter>

#include <algorithm>
#include <limits>

namespace {

class TControlSpurControlClassInfo
    : public TSpurControlClassInfoOf<TControlSpurControl, TSpurControlClassInfo> {
 public:
  using TSpurControlClassInfoOf::TSpurControlClassInfoOf;
  // Address 0 is the highest one, so the track type exists for a single address.
  int32_t MaxAddress() const override { return 0; }
  QString SpurTypeDescription() const override { return QStringLiteral("Control"); }
};

// Marker colours by action: none, pause, stop, goto.
const QColor ActionColours[ccaCount] = {QColor(0xD0, 0xD0, 0xD0), QColor(0xFF, 0xC0, 0x40),
                                        QColor(0xFF, 0x50, 0x50), QColor(0x50, 0xA0, 0xFF)};

}  // namespace

const TSpurControlClassInfo* TControlSpurControl::StaticClass() {
  // Built on the first call and kept for the rest of the program, so callers may compare and store
  // the pointer.
  static const TControlSpurControlClassInfo info(QStringLiteral("TControlSpurControl"),
                                                 TCustomSpurControl::StaticClass());
  return &info;
}

TControlSpurControl::TControlSpurControl(TMehrSpurControl* AMSControl, const TSpurControlClassInfo* AClass)
    : TCustomSpurControl(AMSControl, AClass) {}

std::vector<TCustomCommandClass> TControlSpurControl::UsedCommandClasses() const {
  return {TControlCommand::StaticClass(), TORVWebControlStateCommand::StaticClass()};
}

void TControlSpurControl::PaintCommand(TCustomCommand* ACommand, QPainter* SpurGraph) {
  auto* control = dynamic_cast<TControlCommand*>(ACommand);
  // The second cast runs only when the first failed, so at most one of the two pointers is set.
  auto* state = control == nullptr ? dynamic_cast<TORVWebControlStateCommand*>(ACommand) : nullptr;
  if (control == nullptr && state == nullptr) {
    TCustomSpurControl::PaintCommand(ACommand, SpurGraph);
    return;
  }
  // Points in time: a line with a small flag, the ID (or state) and the comment beside it.
  const int32_t x = PositionToPixel(ACommand->StartZeit());
  const int32_t h = height();
  // The action is the index into ActionColours and must therefore lie in 0 to ccaCount - 1.
  QColor colour = control != nullptr ? ActionColours[control->FControlAction] : QColor(0x60, 0xD0, 0x60);
  // The "no colour" value keeps the default green. It has bits above the lowest 24, so no plain
  // RGB value can equal it.
  if (state != nullptr && state->FControlStateColor != ControlStateColor_None)
    colour = QColor::fromRgb(state->FControlStateColor & 0xFFFFFF);
  SpurGraph->setPen(QPen(ACommand->Selected() ? QColor(Qt::white) : colour, ACommand->Selected() ? 2 : 1));
  SpurGraph->drawLine(x, 0, x, h);
  SpurGraph->fillRect(QRect(x, 1, 8, 8), colour);
  const QString comment = ACommand->Comment();
  if (!HasMarkerText(control, state, comment)) return;
  const QString text = MarkerText(control, state, comment);
  const int32_t width = MarkerTextWidth(ACommand, x);
  // The text starts 10 pixels right of the line to clear the 8-pixel flag, and is left out when
  // the next marker is too close.
  if (width > 0) DrawShadowedText(SpurGraph, QRect(x + 10, 0, width, h), x + 10, 10, text, 8, false, QColor());
}

bool TControlSpurControl::HasMarkerText(const TControlCommand* Control, const TORVWebControlStateCommand* State,
                                        const QString& Comment) {
  if (!Comment.isEmpty()) return true;
  if (Control != nullptr) return !Control->FID.isEmpty() || Control->FControlAction != ccaNone;
  return State != nullptr && !State->FControlStateID.isEmpty();
}

QString TControlSpurControl::MarkerText(const TControlCommand* Control, const TORVWebControlStateCommand* State,
                                        const QString& Comment) {
  // An ID "12.5" with a goto to "20" and the comment "Intro" gives "12.5 Goto 20: Intro".
  // Separators appear only when something stands before them.
  if (!HasMarkerText(Control, State, Comment)) return QString();
  QString text = Control != nullptr ? Control->FID : State->FControlStateID;
  if (Control != nullptr && Control->FControlAction != ccaNone)
    text += (text.isEmpty() ? QString() : QStringLiteral(" ")) +
            ControlCommandActionName(Control->FControlAction) +
            (Control->FControlAction == ccaGoto ? QStringLiteral(" ") + Control->FGotoID : QString());
  if (!Comment.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral(": ")) + Comment;
  return text;
}

int32_t TControlSpurControl::MarkerTextWidth(TCustomCommand* ACommand, int32_t X) {
  // The text stops short of the next command's line, so close cues do not write over each other.
  int32_t width = 400;
  const int64_t next = NextCommandStart(ACommand);
  // With X = 100 and the next marker at pixel 180 the width is 180 - 2 - 110 = 68. A next marker
  // 12 pixels away or nearer gives 0 or less, which callers read as no room.
  if (next != std::numeric_limits<int64_t>::max()) width = std::min(width, PositionToPixel(next) - 2 - (X + 10));
  return width;
}

bool TControlSpurControl::PaintedOverBy(TCommandList* List, TCustomCommand* ACommand, TCustomCommand* Next) {
  // A selected marker's line is wider; the flags and 1-pixel lines are opaque and unsmoothed.
  if (ACommand->Selected() || Next->Selected()) return false;
  const int32_t x = PositionToPixel(ACommand->StartZeit());
  // Different pixel columns leave the first line visible, so both starts must round to the same
  // pixel.
  if (PositionToPixel(Next->StartZeit()) != x) return false;
  auto* control = dynamic_cast<TControlCommand*>(ACommand);
  auto* state = control == nullptr ? dynamic_cast<TORVWebControlStateCommand*>(ACommand) : nullptr;
  if ((control == nullptr && state == nullptr) ||
      (dynamic_cast<TControlCommand*>(Next) == nullptr && dynamic_cast<TORVWebControlStateCommand*>(Next) == nullptr))
    return false;
  if (!HasMarkerText(control, state, ACommand->Comment())) return true;
  // Next starts later at this pixel: with Next's list sorted, the next start is at or before
  // Next's, so the text has no room, as the lookup would find.
  const int64_t later = Next->MinPosition();
  // This shortcut spares the search through the lists. A start equal to ACommand's does not count,
  // because NextCommandStart skips equal starts too.
  if (later > ACommand->MinPosition() && !List->ListNeedsSorting()) {
    const int32_t laterX = later == Next->StartZeit() ? x : PositionToPixel(later);
    if (laterX - 2 - (x + 10) <= 0) return true;
  }
  return MarkerTextWidth(ACommand, x) <= 0;
}

int64_t TControlSpurControl::NextCommandStart(TCustomCommand* ACommand) {
  // The lists are sorted by start: the first command behind this one's start in each list.
  const int64_t start = ACommand->MinPosition();
  int64_t next = std::numeric_limits<int64_t>::max();
  const int32_t n = UsedCommandListCount(FAddress);
  for (int32_t l = 0; l < n; ++l) {
    TCommandList* list = UsedCommandList(l, FAddress);
    if (!list) continue;
    const int32_t count = list->CommandCount();
    for (int32_t i = std::max(list->IndexOfLastCommandInPosition(start) + 1, 0); i < count; ++i) {
      TCustomCommand* c = list->GetCommand(i);
      // Commands with the same start do not limit the text, and deleted ones are not markers. The
      // first one left is the nearest in its list, hence the break.
      if (!c || c->CommandDeleted() || c->MinPosition() <= start) continue;
      next = std::min(next, c->MinPosition());
      break;
    }
  }
  return next;
}

QRect TControlSpurControl::CommandRect(TCustomCommand* ACommand) {
  const int32_t x = PositionToPixel(ACommand->StartZeit());
  // Covers the 8-pixel flag plus a small margin on both sides. The minimum height of 4 keeps the
  // rectangle from being empty on a collapsed track.
  return QRect(x - 2, 0, 11, std::max(4, height()));
}

void RegisterControlTrackClasses() {
  RegisterSpurControlClass(TControlSpurControl::StaticClass());
  RegisterControlCommandClasses();
}
