#include "timeline/Control_SpurControl.h"

#include "timeline/Control_Manager.h"

#include <QPainter>

namespace {

class TControlSpurControlClassInfo
    : public TSpurControlClassInfoOf<TControlSpurControl, TSpurControlClassInfo> {
 public:
  using TSpurControlClassInfoOf::TSpurControlClassInfoOf;
  int32_t MaxAddress() const override { return 0; }
  QString SpurTypeDescription() const override { return QStringLiteral("Control"); }
};

// Marker colours by action: none, pause, stop, goto.
const QColor ActionColours[ccaCount] = {QColor(0xD0, 0xD0, 0xD0), QColor(0xFF, 0xC0, 0x40),
                                        QColor(0xFF, 0x50, 0x50), QColor(0x50, 0xA0, 0xFF)};

}  // namespace

const TSpurControlClassInfo* TControlSpurControl::StaticClass() {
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
  auto* state = control == nullptr ? dynamic_cast<TORVWebControlStateCommand*>(ACommand) : nullptr;
  if (control == nullptr && state == nullptr) {
    TCustomSpurControl::PaintCommand(ACommand, SpurGraph);
    return;
  }
  // Points in time: a line with a small flag, the ID (or state) and the comment beside it.
  const int32_t x = PositionToPixel(ACommand->StartZeit());
  const int32_t h = height();
  QColor colour = control != nullptr ? ActionColours[control->FControlAction] : QColor(0x60, 0xD0, 0x60);
  if (state != nullptr && state->FControlStateColor != ControlStateColor_None)
    colour = QColor::fromRgb(state->FControlStateColor & 0xFFFFFF);
  SpurGraph->setPen(QPen(ACommand->Selected() ? QColor(Qt::white) : colour, ACommand->Selected() ? 2 : 1));
  SpurGraph->drawLine(x, 0, x, h);
  SpurGraph->fillRect(QRect(x, 1, 8, 8), colour);
  QString text = control != nullptr ? control->FID : state->FControlStateID;
  if (control != nullptr && control->FControlAction != ccaNone)
    text += (text.isEmpty() ? QString() : QStringLiteral(" ")) +
            ControlCommandActionName(control->FControlAction) +
            (control->FControlAction == ccaGoto ? QStringLiteral(" ") + control->FGotoID : QString());
  const QString comment = ACommand->Comment();
  if (!comment.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral(": ")) + comment;
  if (!text.isEmpty())
    DrawShadowedText(SpurGraph, QRect(x + 10, 0, 400, h), x + 10, 10, text, 8, false, QColor());
}

QRect TControlSpurControl::CommandRect(TCustomCommand* ACommand) {
  const int32_t x = PositionToPixel(ACommand->StartZeit());
  return QRect(x - 2, 0, 11, std::max(4, height()));
}

void RegisterControlTrackClasses() {
  RegisterSpurControlClass(TControlSpurControl::StaticClass());
  RegisterControlCommandClasses();
}
