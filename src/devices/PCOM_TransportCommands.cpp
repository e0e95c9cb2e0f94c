// The slide-transport and relay commands: both depend on the commands before them, so every
// change that can move the sequence flags the device to work it out again before painting.

#include "devices/PCOM_Commands.h"
#include "devices/PCOM_CommandsTrack.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "project/Undo_Step.h"

#include <QPainter>

#include <optional>

using namespace pcom_track;

namespace {

constexpr int32_t CR_MoveSlideNr = 145;
constexpr int32_t CR_MoveSlideCommand = 146;
constexpr int32_t CR_CHANGERELAISSTATE = 154;

void FlagTransportRecalc(int32_t Address) {
  if (TPCOMDevice* d = DeviceAt(Address)) d->RecalcTransportCommandsBeforeDisplaying = true;
}
void FlagRelaisRecalc(int32_t Address) {
  if (TPCOMDevice* d = DeviceAt(Address)) d->RecalcRelaisCommandsBeforeDisplaying = true;
}

}  // namespace

// ---- slide transport ---------------------------------------------------------------------------

TPCOMTransportCommand::~TPCOMTransportCommand() { FlagTransportRecalc(FAddress); }

void TPCOMTransportCommand::FlagRecalc(int32_t AAddress) { FlagTransportRecalc(AAddress); }

void TPCOMTransportCommand::SetSlideNr(int32_t Value) {
  if (Value == FSlideNr) return;
  if (Value < 0) Value = 0;
  if (Value > 250 && Value != PCOMNewTraySlide) Value = 250;
  TPCOMDevice* device = DeviceAt(Address());
  const int32_t tray = device != nullptr ? device->TraySize() : DefaultPCOMDeviceSettings().TraySize;
  FSlideSteps = (Value + FSlideSteps - FSlideNr) % (tray + 2);  // C++ % keeps the dividend's sign
  FSlideNr = Value;
  FlagRecalc(Address());
}

void TPCOMTransportCommand::SetSlideSteps(int32_t Value) {
  if (Value == FSlideSteps) return;
  Value = std::clamp(Value, -100, 100);
  FSlideNr += Value - FSlideSteps;
  FSlideSteps = Value;
  FlagRecalc(Address());
}

void TPCOMTransportCommand::SetDauer(int64_t Value) { SetDauerDirect(Value); }

void TPCOMTransportCommand::SetAddress(int32_t Value) {
  const int32_t old = Address();
  TPCOMCommand::SetAddress(Value);
  if (Address() == old) return;
  FlagRecalc(old);
  FlagRecalc(Address());
}

void TPCOMTransportCommand::SetStartZeit(int64_t Value) {
  const int32_t index = CommandList_Index();
  TPCOMCommand::SetStartZeit(Value);
  if (CommandList_Index() != index) FlagRecalc(Address());
}

bool TPCOMTransportCommand::CheckDauer(bool ForcedCheck) {
  const bool changed = TPCOMCommand::CheckDauer(ForcedCheck);
  if (changed) FlagRecalc(Address());
  return changed;
}

void TPCOMTransportCommand::MoveStartZeitAndFitDauer(int64_t Delta) {
  TCommandListmanager* store = ParentCommandListManager();
  if (store != nullptr && dynamic_cast<TPCOMTransportCommand*>(store->ActualCommand()) != nullptr)
    TPCOMCommand::MoveStartZeitAndFitDauer(Delta);
}

void TPCOMTransportCommand::BinaryReadData(TQMTFileStream& Datei) {
  TPCOMCommand::BinaryReadData(Datei);
  FSlideNr = Datei.ReadInteger();
  FSlideSteps = Datei.ReadInteger();
  FIsRelativeTransport = Datei.ReadBoolean();
  FlagRecalc(Address());
}

void TPCOMTransportCommand::BinaryWriteData(TQMTFileStream& Datei) {
  TPCOMCommand::BinaryWriteData(Datei);
  Datei.WriteInteger(FSlideNr);
  Datei.WriteInteger(FSlideSteps);
  Datei.WriteBoolean(FIsRelativeTransport);
}

void TPCOMTransportCommand::WriteData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TPCOMCommand::WriteData(ZielDatei, Section);
  ZielDatei.WriteInteger(Section, QStringLiteral("SlideNr"), FSlideNr);
  ZielDatei.WriteInteger(Section, QStringLiteral("SlideSteps"), FSlideSteps);
  ZielDatei.WriteBoolean(Section, QStringLiteral("IsRelative"), FIsRelativeTransport);
}

void TPCOMTransportCommand::LoadData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TPCOMCommand::LoadData(ZielDatei, Section);
  const auto int32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  FSlideNr = int32(ZielDatei.ReadInteger(Section, QStringLiteral("SlideNr"), 0));
  FSlideSteps = int32(ZielDatei.ReadInteger(Section, QStringLiteral("SlideSteps"), 1));
  FIsRelativeTransport = ZielDatei.ReadBoolean(Section, QStringLiteral("IsRelative"), true);
  FlagRecalc(Address());
}

QString TPCOMTransportCommand::CommandDescription(bool ShortForm) {
  const QString kind = FSlideNr == PCOMNewTraySlide ? QStringLiteral("New tray")
                       : FIsRelativeTransport       ? QStringLiteral("Relative")
                                                    : QStringLiteral("Ablolute");
  return kind + TPCOMCommand::CommandDescription(ShortForm);
}

QString TPCOMTransportCommand::GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) {
  if (AMode == msmIdle) return QString();
  const QString slide = QStringLiteral("Slide#: %1  Steps: %2").arg(FSlideNr).arg(FSlideSteps);
  QString s;
  if (GmdlIn(Level, gmdlFirst)) {
    s += TPCOMCommand::GetModeDescription(AMode, GmdlSet(gmdlFirst));
    if (AMode == msmPTMoveSlideNr) s += slide + QStringLiteral("\r\n");
  }
  if (GmdlIn(Level, gmdlMiddle))
    s += TPCOMCommand::GetModeDescription(AMode, GmdlSet(gmdlMiddle)) + QStringLiteral("\r\n") + slide +
         QStringLiteral("  ");
  if (GmdlIn(Level, gmdlLast)) s += TPCOMCommand::GetModeDescription(AMode, GmdlSet(gmdlLast));
  return s;
}

bool TPCOMTransportCommand::IsPosInCommand(TCustomSpurControl* SpurControl, QPoint APos, TRect* ExtendsRect,
                                           bool CheckWithTolerance) {
  return TPCOMCommand::IsPosInCommand(SpurControl, APos, ExtendsRect, CheckWithTolerance) && APos.y() < 14;
}

void TPCOMTransportCommand::Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* G) {
  if (!IsPCOMTrack(SpurControl) || G == nullptr || Ebene != 0 || CommandDeleted()) return;
  const QRect clip = ClipRect(SpurControl);
  const int32_t x0 = SpurControl->PositionToPixel(StartZeit());
  if (x0 > clip.right()) return;
  TPCOMDevice* device = DeviceAt(SpurControl->FAddress);
  const int64_t afterglow = device != nullptr ? device->AfterglowTime() : 0;
  const int32_t xa = SpurControl->PositionToPixel(StartZeit() + afterglow);
  const int32_t x1 = SpurControl->PositionToPixel(StartZeit() + Dauer());
  const bool f = Selected() && x1 - x0 > 6;
  G->save();
  if (x0 + 1 < xa) G->fillRect(QRect(QPoint(x0 + 1, 2), QPoint(xa - 1, 14)), Qt::black);
  G->setBrush(Qt::NoBrush);
  if (Selected()) {
    G->setPen(f ? Qt::red : Qt::magenta);
    G->drawRect(QRect(QPoint(x0, 1), QPoint(x1, 14)));
  } else {
    const QPalette pal = SpurControl->palette();
    G->setPen(pal.color(QPalette::Light));
    G->drawLine(x0, 14, x0, 1);
    G->drawLine(x0, 1, x1, 1);
    G->setPen(pal.color(QPalette::Dark));
    G->drawLine(x1, 1, x1, 14);
    G->drawLine(x1, 14, x0, 14);
  }
  TCommandListmanager* store = ParentCommandListManager();
  if (f && store != nullptr && store->ActualCommand() == this)
    TCustomSpurControl::DrawAnfasser(G, x0 + 1, 2, aaLeftTop);
  const QString text = FSlideNr == PCOMNewTraySlide ? QStringLiteral("NT") : QString::number(FSlideNr);
  const QFontMetrics fm(G->font());
  if (fm.horizontalAdvance(text) < x1 - xa) {
    G->setPen(FIsRelativeTransport ? Qt::yellow : Qt::white);
    G->drawText(xa, fm.ascent(), text);
    if (FIsRelativeTransport)
      G->drawText(xa, 17 + fm.ascent(),
                  (FSlideSteps > 0 ? QStringLiteral("+") : QString()) + QString::number(FSlideSteps));
  }
  G->restore();
  PaintAfterPaint(SpurControl, TRect{x0, 0, x1, 14}, G);
}

TMehrSpurmodus TPCOMTransportCommand::CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl,
                                                               TScanCommandMode Mode) {
  if (!IsPCOMTrack(SpurControl) || SpurControl->GetMehrSpurModus() != msmIdle) return msmIdle;
  TRect er;
  if (!IsPosInCommand(SpurControl, SpurControl->MausPos, &er, false)) return msmIdle;
  TCommandListmanager* store = ParentCommandListManager();
  if ((er.Right - er.Left > 15 || ShiftHeld()) && ScansHandles(Mode) && Selected() &&
      SpurControl->MausPos.x() <= er.Left + 6) {
    SpurControl->SetDefaultCursor(CR_MoveSlideNr);
    if (store != nullptr) store->SetActualCommand(this);
    if (LeftPressed(SpurControl)) {
      SpurControl->MausToCommandYOffset = SpurControl->MausPos.y();
      SpurControl->SetMehrSpurModus(msmPTMoveSlideNr);
      SpurControl->XAutoScrolling = false;
    }
    return msmPTMoveSlideNr;
  }
  const TMehrSpurmodus answer = TPCOMCommand::CalcCommandMehrSpurModus(SpurControl, Mode);
  if (answer != msmMoveDauer && answer != msmMoveCommand) return answer;
  // A transport's duration is its device's: it cannot be resized, only moved.
  SpurControl->SetDefaultCursor(CR_MoveSlideCommand);
  if (SpurControl->GetMehrSpurModus() != msmIdle) {
    SpurControl->SetMehrSpurModus(msmMoveCommand);
    SpurControl->MausToCommandXOffset = SpurControl->PixelToPosition(SpurControl->MausPos.x()) - StartZeit();
  }
  return msmMoveCommand;
}

bool TPCOMTransportCommand::CommandMehrSpurModusVerarbeitung(TCustomSpurControl* SpurControl) {
  if (!IsPCOMTrack(SpurControl) || !SpurControl->MausMoved) return false;
  if (SpurControl->GetMehrSpurModus() != msmPTMoveSlideNr)
    return TPCOMCommand::CommandMehrSpurModusVerarbeitung(SpurControl);
  int32_t delta = (SpurControl->MausToCommandYOffset - SpurControl->MausPos.y()) / 10;  // ten pixels a slide
  SpurControl->DeltaY = delta;
  if (delta == 0) return true;
  const std::vector<TPCOMTransportCommand*> targets = SelectedEditTargets(this);
  if (targets.size() > 1) {
    for (TPCOMTransportCommand* t : targets) {
      TPCOMDevice* d = DeviceAt(t->Address());
      const int32_t top = (d != nullptr ? d->TraySize() : DefaultPCOMDeviceSettings().TraySize) + 1;
      delta = std::clamp(delta, -t->SlideNr(), top - t->SlideNr());
    }
  }
  for (TPCOMTransportCommand* t : targets) {
    t->SetSlideNr(t->SlideNr() + delta);
    t->Refresh();
  }
  SpurControl->SetMausPos(QPoint(SpurControl->MausPos.x(), SpurControl->MausToCommandYOffset));
  return true;
}

// ---- relays ------------------------------------------------------------------------------------

TPCOMRelaisCommand::~TPCOMRelaisCommand() { FlagRelaisRecalc(FAddress); }

void TPCOMRelaisCommand::FlagRecalc(int32_t AAddress) { FlagRelaisRecalc(AAddress); }

TRelaisAction TPCOMRelaisCommand::RelaisAction(int32_t Index) const {
  return Index >= 0 && Index < 4 ? FRelaisAction[Index] : raRelaisOpen;
}

void TPCOMRelaisCommand::SetRelaisAction(int32_t Index, TRelaisAction Value) {
  if (Index < 0 || Index >= 4) return;
  if (Value < raRelaisNoAction || Value > raRelaisClose) Value = raRelaisNoAction;
  FRelaisAction[Index] = Value;
}

void TPCOMRelaisCommand::SetDauer(int64_t /*Value*/) { SetDauerDirect(0); }

void TPCOMRelaisCommand::SetAddress(int32_t Value) {
  const int32_t old = Address();
  TPCOMCommand::SetAddress(Value);
  if (Address() == old) return;
  FlagRecalc(old);
  FlagRecalc(Address());
}

void TPCOMRelaisCommand::SetStartZeit(int64_t Value) {
  const int32_t index = CommandList_Index();
  TPCOMCommand::SetStartZeit(Value);
  if (CommandList_Index() != index) FlagRecalc(Address());
}

void TPCOMRelaisCommand::BinaryReadData(TQMTFileStream& Datei) {
  FlagRecalc(Address());
  TPCOMCommand::BinaryReadData(Datei);
  for (int32_t i = 0; i < 4; ++i) SetRelaisAction(i, TRelaisAction(Datei.ReadInteger()));
  FlagRecalc(Address());
}

void TPCOMRelaisCommand::BinaryWriteData(TQMTFileStream& Datei) {
  TPCOMCommand::BinaryWriteData(Datei);
  for (TRelaisAction a : FRelaisAction) Datei.WriteInteger(a);
}

void TPCOMRelaisCommand::WriteData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TPCOMCommand::WriteData(ZielDatei, Section);
  for (int32_t i = 0; i < 4; ++i)
    ZielDatei.WriteInteger(Section, QStringLiteral("Relais_%1_Action").arg(i), FRelaisAction[i]);
}

void TPCOMRelaisCommand::LoadData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TPCOMCommand::LoadData(ZielDatei, Section);
  for (int32_t i = 0; i < 4; ++i) {
    const int64_t v = ZielDatei.ReadInteger(Section, QStringLiteral("Relais_%1_Action").arg(i), raRelaisOpen);
    SetRelaisAction(i, v >= raRelaisNoAction && v <= raRelaisClose ? TRelaisAction(v) : raRelaisNoAction);
  }
  FlagRecalc(Address());
}

QString TPCOMRelaisCommand::GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) {
  if (AMode == msmIdle) return QString();
  QString s;
  if (GmdlIn(Level, gmdlFirst)) s += TPCOMCommand::GetModeDescription(AMode, GmdlSet(gmdlFirst));
  if (GmdlIn(Level, gmdlMiddle)) {
    QString list;
    for (int32_t n = 1; n <= 4; ++n)
      list += QStringLiteral("\r\n ") + QString::number(n) + QStringLiteral(": ") +
              QString::fromLatin1(RelaisActionNames[FRelaisAction[n - 1]]) + QLatin1Char(' ');
    s += TPCOMCommand::GetModeDescription(AMode, GmdlSet(gmdlMiddle)) + QStringLiteral("\r\nRelays-state: ") + list +
         QStringLiteral("  ");
  }
  return s;
}

bool TPCOMRelaisCommand::IsPosInCommand(TCustomSpurControl* SpurControl, QPoint APos, TRect* ExtendsRect,
                                        bool CheckWithTolerance) {
  if (!Selected()) return TPCOMCommand::IsPosInCommand(SpurControl, APos, ExtendsRect, CheckWithTolerance);
  if (!IsPCOMTrack(SpurControl)) return false;
  const int32_t h = SpurControl->height();
  const int32_t a = SpurControl->PositionToPixel(StartZeit());
  const int32_t r = std::min(NextStartPixel(this, SpurControl, SpurControl->width()), a + (h / 4) * 2);
  if (APos.x() < a - 2 || APos.x() > r) return false;
  if (ExtendsRect != nullptr) *ExtendsRect = TRect{a, 0, r, h};
  return true;
}

void TPCOMRelaisCommand::Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* G) {
  if (!IsPCOMTrack(SpurControl) || G == nullptr || Ebene != 0 || CommandDeleted()) return;
  const QRect clip = ClipRect(SpurControl);
  const int32_t a = SpurControl->PositionToPixel(StartZeit()), b = a - 1;
  if (b > clip.right()) return;
  const int32_t h = SpurControl->height();
  const int32_t n = NextStartPixel(this, SpurControl, SpurControl->width() + 1);
  const bool f = Selected() && n - b > 15;
  G->save();
  G->setPen(f ? Qt::red : Selected() ? Qt::magenta : Qt::white);
  G->drawLine(b, 1, b, h);
  if (a < n) {
    const int32_t q = (h - 1) / 4;
    const int32_t m = std::min((h - 1) < 44 ? q : 10, n - a - 2);
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t t = q * i + 1;
      if (RelaisState.Closed[i]) G->fillRect(QRect(QPoint(a, t), QPoint(n, q * (i + 1))), Qt::gray);
      if (f && m > 0) {
        const QRect marker(a + 2, t, m, m);
        if (FRelaisAction[i] == raRelaisOpen) {
          G->setPen(Qt::green);
          G->drawEllipse(marker.adjusted(1, 1, -1, -1));
        } else if (FRelaisAction[i] == raRelaisClose) {
          G->fillRect(marker.adjusted(1, 1, -1, -1), Qt::darkRed);
        }
        G->setPen(Qt::red);
        G->setBrush(Qt::NoBrush);
        G->drawRect(marker);
      }
    }
  }
  G->restore();
  PaintAfterPaint(SpurControl, TRect{b, 0, n, h}, G);
}

TMehrSpurmodus TPCOMRelaisCommand::CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode Mode) {
  TRect er;
  if (IsPCOMTrack(SpurControl) && SpurControl->GetMehrSpurModus() == msmIdle &&
      IsPosInCommand(SpurControl, SpurControl->MausPos, &er, false)) {
    const int32_t h = std::max(SpurControl->height(), 4);
    const QPoint p = SpurControl->MausPos;
    const bool onlyShiftBefore = (SpurControl->MausKeysOld & 3) == 0 &&
                                 (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) == 0;
    if ((er.Right - er.Left > 15 || ShiftHeld()) && onlyShiftBefore && p.x() > er.Left + 3 && p.y() % (h / 4) < 12 &&
        ScansHandles(Mode) && Selected()) {
      SpurControl->SetDefaultCursor(CR_CHANGERELAISSTATE);
      TCommandListmanager* store = ParentCommandListManager();
      if (store != nullptr) store->SetActualCommand(this);
      if (LeftPressed(SpurControl)) {
        auto* prev = dynamic_cast<TPCOMRelaisCommand*>(CommandAtRelativePos(-1));
        const TRelaisState before = prev != nullptr ? prev->RelaisState : DefaultRelaisState;
        const int32_t i = p.y() * 4 / h;
        if (i >= 0 && i < 4) {
          const QString undo = QStringLiteral("D-AVE track: Change relay command state");
          SpurControl->SetMehrSpurModus(msmClickAction);
          std::optional<TUndoStep> step(std::in_place, store, undo);
          if (ShiftHeld())
            FRelaisAction[i] = TRelaisAction((FRelaisAction[i] + 1) % 3);
          else if (before.Closed[i])
            FRelaisAction[i] = RelaisState.Closed[i] ? raRelaisOpen : raRelaisNoAction;
          else
            FRelaisAction[i] = RelaisState.Closed[i] ? raRelaisNoAction : raRelaisClose;
          FlagRecalc(Address());
          SpurControl->Refresh();
          step.reset();
          if (store != nullptr) TimelineHook().ResetUndoMerkerSelectedCommand(store);
        }
      }
      return msmClickAction;
    }
  }
  return TPCOMCommand::CalcCommandMehrSpurModus(SpurControl, Mode);
}
