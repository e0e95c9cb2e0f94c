// The lamp's painting and the flash command: a fade whose brightness swings once per period,
// inside an envelope of fade-in and fade-out.

#include "devices/PCOM_BinaryTimes.h"
#include "devices/PCOM_Commands.h"
#include "devices/PCOM_CommandsTrack.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "project/Curve_Manager.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "timeline/MehrSpur_Component.h"

#include <QPainter>

#include <cmath>

using namespace pcom_track;

namespace {

// The four CR_Move values below 151 and CR_MovePeriod are cursor numbers handed to
// SetDefaultCursor by the hit tests further down.
constexpr int32_t CR_MoveFadeIn = 135;
constexpr int32_t CR_MoveFadeOut = 136;
constexpr int32_t CR_MoveFlashCommand = 150;
constexpr int32_t CR_MovePeriod = 151;
// Doubles as a signal: the lamp's hit test sets it for a grab beyond the end of the fade, and the
// flash's hit test reads it back so as not to replace it with its own cursor.
constexpr int32_t CR_MoveFadeCommandSpecial = 140;

// Rounds to a whole percent, then multiplies before dividing so the integer division loses less:
// brightness 50 with Baseline 41 and Height 41 gives 41 - 20 = 21.
int32_t BrightnessY(float Brightness, int32_t Baseline, int32_t Height) {
  return Baseline - int32_t(Height * int32_t(std::nearbyint(Brightness)) / 100);
}

QString TimeText(int64_t Position) { return TransportHook().PositionToTimeStr(Position, false); }

}  // namespace

// ---- the lamp's drawing ------------------------------------------------------------------------

void TPCOMLampCommand::Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* G) {
  // The fade is drawn as one vertical line per pixel from CalcBrightness, followed by a solid bar
  // for the brightness held after it. The frame and handle come last so they lie on top.
  if (!IsPCOMTrack(SpurControl) || G == nullptr || Ebene != 0 || CommandDeleted()) return;
  const QRect clip = ClipRect(SpurControl);
  // t is the baseline row and a the height of 100 percent. On a track 43 pixels high they are 41
  // and 40, so brightness 50 reaches up to row 21 and 100 to row 1. IsPosInCommand uses the same
  // figures and must stay in step.
  const int32_t h = SpurControl->height(), t = h - 2, a = h - 3;
  const int32_t sp = SpurControl->PositionToPixel(StartZeit());
  const int32_t ep = SpurControl->PositionToPixel(StartZeit() + Dauer());
  if (sp > clip.right()) return;
  const QColor colour = Selected() ? Qt::cyan : Qt::yellow;
  G->save();
  G->setPen(colour);
  int32_t right = ep;
  // A lamp keeps its end brightness until the next command, so the bar runs on from the pixel
  // after the fade. With end brightness 0 there is nothing to hold and right stays at the fade's
  // own end.
  if (FEndHelligkeit >= 1) {
    right = NextStartPixel(this, SpurControl, SpurControl->width());
    if (right - (ep + 1) >= 1)
      G->fillRect(QRect(QPoint(ep + 1, t - a * FEndHelligkeit / 100), QPoint(right, t)), colour);
  }
  // Tested against the end of the held bar, not of the fade, and the save above has to be undone
  // on this way out too.
  if (right < clip.left()) {
    G->restore();
    return;
  }
  // The fade starts from the end brightness of the command before, or from 0 if that is no lamp
  // command. A flash without fade-in swings up from dark instead, the same rule as in
  // BrightnessAfter.
  auto* prev = dynamic_cast<TPCOMLampCommand*>(CommandAtRelativePos(-1));
  float p = prev != nullptr ? float(prev->EndHelligkeit()) : 0.0f;
  if (auto* flash = dynamic_cast<TPCOMFlashCommand*>(this); flash != nullptr && flash->FadeIn() <= 0) p = 0.0f;
  // When zoomed in so far that several pixels share one raster step, positions are snapped to the
  // raster and the fade shows as steps.
  const bool snap = PCOMCommandRaster / 2 > SpurControl->SamplesPerPixel();
  // Only pixels inside both the fade and the clip are evaluated, which keeps the cost of a long
  // fade down to its visible part.
  for (int32_t x = std::max(sp, clip.left()); x <= std::min(clip.right(), ep); ++x) {
    int64_t pos = SpurControl->PixelToPosition(x);
    if (snap) pos = RasterPosition(pos);
    const int32_t b = int32_t(std::nearbyint(CalcBrightness(pos, p)));
    if (b > 0) G->drawLine(x, t - a * b / 100, x, t);
  }
  G->setBrush(Qt::NoBrush);
  // Below 16 pixels there is no room for handles, so another colour marks the selection. A command
  // of zero width gets a line.
  if (Selected() && ep - sp < 16) {
    G->setPen(Qt::magenta);
    if (sp == ep)
      G->drawLine(sp, 0, sp, t);
    else
      G->drawRect(QRect(QPoint(sp, 0), QPoint(ep, t)));
  } else if (Selected()) {
    G->setPen(Qt::red);
    G->drawRect(QRect(QPoint(sp, 0), QPoint(ep, h - 1)));
    // Only the store's actual command shows the handle, even when several are selected.
    TCommandListmanager* store = ParentCommandListManager();
    if (store != nullptr && store->ActualCommand() == this)
      TCustomSpurControl::DrawAnfasser(G, ep - 3, BrightnessY(float(FEndHelligkeit), t, t) - 2, aaLeftTop);
  } else if (p == float(FEndHelligkeit)) {
    G->drawRect(QRect(QPoint(sp - 1, 0), QPoint(ep, t)));
    G->setPen(Qt::lightGray);
    G->drawLine(sp, 0, ep, t);
    G->drawLine(sp, t, ep, 0);
  }
  // Pen and brush go back to the caller's state before the common painting takes over.
  G->restore();
  PaintAfterPaint(SpurControl, TRect{sp, 0, ep, t}, G);
}

// ---- flash ---------------------------------------------------------------------------------

TPCOMFlashCommand::TPCOMFlashCommand() {
  // Times are in 100 ns units: half a second long with fades of a tenth each. The duration has to
  // be set before the fades, because their setters cap them to it.
  FDauer = FPossibleDauer = 5000000;
  FMaxPosition = FPossibleStartZeit + FPossibleDauer;
  SetFadeIn(1000000);
  SetFadeOut(1000000);
}

// Gives up this command's use of the two curves; the curve objects themselves are not deleted
// here.
TPCOMFlashCommand::~TPCOMFlashCommand() {
  if (FFlashUpCurve != nullptr) FFlashUpCurve->Release(this);
  if (FFlashDownCurve != nullptr) FFlashDownCurve->Release(this);
}

// FPeriod is the wish, FPossiblePeriod what fits the present duration. Keeping both lets a period
// cut by shortening the command come back when it is lengthened again.
void TPCOMFlashCommand::SetPeriod(int64_t Value) {
  if (Value == FPeriod) return;
  // Times in use are never negative; a damaged file may hold one.
  FPeriod = FPossiblePeriod = RasterPosition(std::max<int64_t>(Value, 0));
  CheckFlashParameters();
}

// A fade longer than the command becomes exactly its duration, a negative one 0, and anything else
// is rounded to the raster. The result depends on the duration at the time of the call, so set
// that first.
void TPCOMFlashCommand::SetFadeIn(int64_t Value) {
  if (Value == FFadeIn) return;
  const int64_t d = Dauer();
  FFadeIn = FPossibleFadeIn = Value > d ? d : Value < 0 ? 0 : RasterPosition(Value);
  CheckFlashParameters();
}

// Works like SetFadeIn, but CheckFlashParameters may cut the fitted value further, since the
// fade-in has first claim on the duration.
void TPCOMFlashCommand::SetFadeOut(int64_t Value) {
  if (Value == FFadeOut) return;
  const int64_t d = Dauer();
  FFadeOut = FPossibleFadeOut = Value > d ? d : Value < 0 ? 0 : RasterPosition(Value);
  CheckFlashParameters();
}

// Without a curve the rising half of the swing is linear, see CalcBrightness.
void TPCOMFlashCommand::SetFlashUpCurveName(const QString& Value) {
  SetPCOMCurve(this, FFlashUpCurve, FFlashUpCurveName, Value, ParentCommandListManager());
}

// Shapes the falling half of each swing in the same way, linear without a curve.
void TPCOMFlashCommand::SetFlashDownCurveName(const QString& Value) {
  SetPCOMCurve(this, FFlashDownCurve, FFlashDownCurveName, Value, ParentCommandListManager());
}

// Derives the fitted values from the wished ones. It answers true in every case, also when it
// leaves them alone because the store is not in its UpdateCommands_Mode. A command without a store
// is always fitted.
bool TPCOMFlashCommand::CheckFlashParameters() {
  TCommandListmanager* store = ParentCommandListManager();
  if (store != nullptr && !store->UpdateCommands_Mode()) return true;
  const int64_t d = std::max<int64_t>(Dauer(), 0);
  // A period longer than the command is cut to its duration, and a short one raised to two raster
  // steps, one for the rise and one for the fall.
  FPossiblePeriod = FPeriod > d ? d : std::max<int64_t>(FPeriod, 2 * PCOMCommandRaster);
  FPossibleFadeIn = std::min(FFadeIn, d);
  // The fade-out gets only what the fade-in leaves, so the two never overlap. With a duration of
  // 3000000 and both fades wished at 2000000, the fade-in keeps 2000000 and the fade-out gets
  // 1000000.
  FPossibleFadeOut = std::min(FFadeOut, d - FPossibleFadeIn);
  return true;
}

bool TPCOMFlashCommand::RecalcCalulatedPositions(bool ForcedUpdate, bool DoCheckDauer) {
  // The base call may change the duration, so the period and fades are fitted after it.
  const bool result = TPCOMLampCommand::RecalcCalulatedPositions(ForcedUpdate, DoCheckDauer);
  CheckFlashParameters();
  return result;
}

// The swing w runs from 0 to 1 and back once per period, and the envelope scales it between
// PrevBrightness and the end brightness. The start belongs to the flash; its end position already
// gives the end brightness.
float TPCOMFlashCommand::CalcBrightness(int64_t APosition, float PrevBrightness) {
  const int64_t s = StartZeit(), d = Dauer();
  if (APosition < s) return PrevBrightness;
  if (APosition >= s + d) return float(EndHelligkeit());
  // Keeps the division below from meeting a zero period.
  if (FPossiblePeriod < 2) FPossiblePeriod = 2;
  // Only the fraction of the phase counts, and it is taken in double because a float would lose it
  // after many periods. With a period of 1000000, position 250000 gives p = 0.25 and w = 0.5;
  // 750000 gives p = 0.75 and again w = 0.5.
  const double phase = double(APosition - s) / double(FPossiblePeriod);
  const float p = float(phase - std::floor(phase));
  float w;
  if (p > 0.5f) {
    float t = (p - 0.5f) * 2.0f;
    if (FFlashDownCurve != nullptr) t = float(FFlashDownCurve->GetFaktorAtFaktorPos(t));
    w = 1.0f - t;
  } else {
    w = p * 2.0f;
    if (FFlashUpCurve != nullptr) w = float(FFlashUpCurve->GetFaktorAtFaktorPos(w));
  }
  const int64_t r = APosition - s;
  const float delta = float(EndHelligkeit()) - PrevBrightness;
  // The lamp's own curve shapes both fades; the up and down curves shape only the swing.
  const auto envelope = [&](float e) { return Curve() != nullptr ? float(Curve()->GetFaktorAtFaktorPos(e)) : e; };
  // With no fade-in, r is never below 0, so this division by FPossibleFadeIn is not reached.
  if (r < FPossibleFadeIn) return PrevBrightness + envelope(float(double(r) / double(FPossibleFadeIn))) * w * delta;
  // With no fade-out this covers everything up to the end, which keeps the division below from a
  // zero FPossibleFadeOut.
  if (r <= d - FPossibleFadeOut) return PrevBrightness + w * delta;
  const float e = envelope(float(double(r + FPossibleFadeOut - d) / double(FPossibleFadeOut)));
  // During the fade-out the low point of the swing climbs to the end brightness, so the flash
  // arrives there without a jump. From 0 to 100 with e = 0.5 the brightness swings between 50 and
  // 100, and with e = 1 it stays at 100.
  return PrevBrightness + e * delta + w * (1.0f - e) * delta;
}

// With no fade-in, or no lamp before it, the flash starts from dark rather than from the previous
// brightness.
float TPCOMFlashCommand::BrightnessAfter(int64_t APosition, const TPCOMLampCommand* Prev) {
  return CalcBrightness(APosition, FPossibleFadeIn > 0 && Prev != nullptr ? float(Prev->EndHelligkeit()) : 0.0f);
}

// The stream has no keys, so the reads must keep the order of BinaryWriteData.
void TPCOMFlashCommand::BinaryReadData(TQMTFileStream& Datei) {
  TPCOMLampCommand::BinaryReadData(Datei);
  SetPeriod(ReadCommandTime32(Datei));
  SetFadeIn(ReadCommandTime32(Datei));
  SetFadeOut(ReadCommandTime32(Datei));
  SetFlashUpCurveName(PCOMCurveNameOnThisComputer(Datei.ReadString()));
  SetFlashDownCurveName(PCOMCurveNameOnThisComputer(Datei.ReadString()));
}

void TPCOMFlashCommand::BinaryWriteData(TQMTFileStream& Datei) {
  TPCOMLampCommand::BinaryWriteData(Datei);
  // The fitted times are stored, not the wished ones, so a wish beyond the duration does not
  // survive saving and loading.
  WriteCommandTime32(Datei, FPossiblePeriod);
  WriteCommandTime32(Datei, FPossibleFadeIn);
  WriteCommandTime32(Datei, FPossibleFadeOut);
  Datei.WriteString(FFlashUpCurveName);
  Datei.WriteString(FFlashDownCurveName);
}

void TPCOMFlashCommand::WriteData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TPCOMLampCommand::WriteData(ZielDatei, Section);
  ZielDatei.WriteInteger(Section, QStringLiteral("Period"), FPossiblePeriod);
  ZielDatei.WriteInteger(Section, QStringLiteral("FadeIn"), FPossibleFadeIn);
  ZielDatei.WriteInteger(Section, QStringLiteral("FadeOut"), FPossibleFadeOut);
  ZielDatei.WriteString(Section, QStringLiteral("UpCurve"), FFlashUpCurveName);
  ZielDatei.WriteString(Section, QStringLiteral("DownCurve"), FFlashDownCurveName);
}

// A missing key reads as 0: no fade, and a period that CheckFlashParameters raises to its minimum.
void TPCOMFlashCommand::LoadData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TPCOMLampCommand::LoadData(ZielDatei, Section);
  // Files up to 4.53 kept the times in mixer samples.
  const bool samples = ZielDatei.Version_Merker <= 4.53 + 1e-9;
  // Converts a sample count to a position where the file needs it. The small margin in the version
  // test above absorbs the rounding of a floating-point version number.
  const auto time = [&](const char* Key) {
    const int64_t v = ZielDatei.ReadInteger(Section, QString::fromLatin1(Key), 0);
    return samples ? AudioMixerHook().SampleToPosition(v, 0) : v;
  };
  SetPeriod(time("Period"));
  SetFadeIn(time("FadeIn"));
  SetFadeOut(time("FadeOut"));
  SetFlashUpCurveName(ZielDatei.ReadString(Section, QStringLiteral("UpCurve"), QString()));
  SetFlashDownCurveName(ZielDatei.ReadString(Section, QStringLiteral("DownCurve"), QString()));
}

void TPCOMFlashCommand::LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) {
  // The base goes first so that a duration it takes over is in place before the fades are capped
  // to it. A command that is no flash gives only the base's data.
  TPCOMLampCommand::LoadReferenceDataFromCommand(ACommand, Also_Dauer);
  if (auto* other = dynamic_cast<TPCOMFlashCommand*>(ACommand)) {
    SetFlashUpCurveName(other->FFlashUpCurveName);
    SetFlashDownCurveName(other->FFlashDownCurveName);
    SetPeriod(other->FPossiblePeriod);
    SetFadeIn(other->FPossibleFadeIn);
    SetFadeOut(other->FPossibleFadeOut);
  }
}

// True if the base or this command added a name. A curve used for both halves is listed twice.
bool TPCOMFlashCommand::UsedFileNamesToStringList(QStringList& AStringList) {
  bool added = TPCOMLampCommand::UsedFileNamesToStringList(AStringList);
  for (const QString* name : std::initializer_list<const QString*>{&FFlashUpCurveName, &FFlashDownCurveName})
    if (!name->isEmpty()) {
      AStringList.append(*name);
      added = true;
    }
  return added;
}

// The base is asked for one level at a time, so that the flash's lines can be put between its
// parts. The times shown are the wished ones.
QString TPCOMFlashCommand::GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) {
  if (AMode == msmIdle) return QString();
  QString s;
  if (GmdlIn(Level, gmdlFirst)) {
    s += TPCOMLampCommand::GetModeDescription(AMode, GmdlSet(gmdlFirst));
    if (AMode == msmPFMovePeriod) s += QStringLiteral("Period: %1  \r\n").arg(TimeText(FPeriod));
    if (AMode == msmPFMoveFadeIn) s += QStringLiteral("Fade-In: %1  \r\n").arg(TimeText(FFadeIn));
    if (AMode == msmPFMoveFadeOut) s += QStringLiteral("Fade-Out: %1  \r\n").arg(TimeText(FFadeOut));
  }
  if (GmdlIn(Level, gmdlMiddle))
    s += TPCOMLampCommand::GetModeDescription(AMode, GmdlSet(gmdlMiddle)) +
         QStringLiteral("\r\nPeriod: %1  ").arg(TimeText(FPeriod)) +
         QStringLiteral("\r\nFade-In: %1  ").arg(TimeText(FFadeIn)) +
         QStringLiteral("\r\nFade-Out: %1  ").arg(TimeText(FFadeOut)) +
         QStringLiteral("\r\nFlash-up-curve: %1  \r\nFlash-down-curve: %2  ").arg(FFlashUpCurveName, FFlashDownCurveName);
  if (GmdlIn(Level, gmdlLast)) s += TPCOMLampCommand::GetModeDescription(AMode, GmdlSet(gmdlLast));
  return s;
}

void TPCOMFlashCommand::Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* G) {
  TPCOMLampCommand::Paint(SpurControl, Ebene, G);
  if (!IsPCOMTrack(SpurControl) || G == nullptr || Ebene != 0 || CommandDeleted() || !Selected()) return;
  TCommandListmanager* store = ParentCommandListManager();
  const int32_t sp = SpurControl->PositionToPixel(StartZeit());
  const int32_t ep = SpurControl->PositionToPixel(StartZeit() + Dauer());
  // The lamp draws its narrow form up to this same width, so there are no handles on it.
  if (store == nullptr || store->ActualCommand() != this || ep - sp <= 15) return;
  const int32_t h = SpurControl->height();
  G->save();
  G->setPen(Qt::red);
  G->setBrush(Qt::white);
  // The period handle sits at the bottom and the fade handles at the top, so they can be told
  // apart at equal times. Their places must match the rows tested in CalcCommandMehrSpurModus.
  TCustomSpurControl::DrawAnfasser(G, SpurControl->PositionToPixel(StartZeit() + FPossiblePeriod) - 3, h - 2,
                                   aaLeftBottom);
  TCustomSpurControl::DrawAnfasser(G, SpurControl->PositionToPixel(StartZeit() + FPossibleFadeIn) - 3, 0, aaLeftTop);
  TCustomSpurControl::DrawAnfasser(G, SpurControl->PositionToPixel(StartZeit() + Dauer() - FPossibleFadeOut) - 3, 0,
                                   aaLeftTop);
  G->restore();
}

// A hit is the whole height of a selected fade, or the painted area of an unselected one with 2
// pixels to spare. In normal editing the held bar up to the next command counts as well.
bool TPCOMLampCommand::IsPosInCommand(TCustomSpurControl* SpurControl, QPoint APos, TRect* ExtendsRect,
                                      bool CheckWithTolerance) {
  const bool inTime = TPCOMCommand::IsPosInCommand(SpurControl, APos, ExtendsRect, CheckWithTolerance);
  if (!IsPCOMTrack(SpurControl)) return inTime;
  const int32_t h = SpurControl->height(), t = h - 2, a = h - 3;
  const int32_t sp = SpurControl->PositionToPixel(StartZeit());
  const int32_t ep = SpurControl->PositionToPixel(StartZeit() + Dauer());
  bool hit = false;
  if (inTime) {
    const int32_t b = int32_t(std::nearbyint(BrightnessAtPosition(SpurControl->PixelToPosition(APos.x()))));
    hit = Selected() || APos.y() + 2 >= t - a * b / 100;
  } else if (FEndHelligkeit >= 1 && SpurControl->FMSControl != nullptr &&
             SpurControl->FMSControl->SpurBearbeitungsModus() == SBM_Normal) {
    const int32_t right = NextStartPixel(this, SpurControl, SpurControl->width()) + 2;
    hit = APos.x() >= sp && APos.x() <= right && APos.y() >= t - a * FEndHelligkeit / 100 - 2;
  }
  // The rectangle covers only the fade, even for a hit on the held bar; the hit tests take the
  // width for handles from it.
  if (hit && ExtendsRect != nullptr) *ExtendsRect = TRect{sp, 0, ep, h};
  return hit;
}

namespace {
// The track's rows of brightness 0..100 (as the fade is drawn).
int32_t HelligkeitToYPixel(int32_t B, int32_t H) { return (H - 2) - (H - 3) * B / 100; }
// The inverse of HelligkeitToYPixel, held within 0..100 when the mouse leaves the track. With H =
// 43, row 21 gives 20 * 100 / 40 = 50. The lower bound on a avoids a division by zero on a tiny
// track.
int32_t YPixelToHelligkeit(int32_t Y, int32_t H) {
  const int32_t a = std::max(1, H - 3);
  return std::clamp(int32_t(std::lround(double((H - 2) - Y) * 100.0 / a)), 0, 100);
}
}  // namespace

// Serves hovering and pressing alike: it sets the cursor and returns the mode, but only a pressed
// left button puts the track into that mode and so starts a drag.
TMehrSpurmodus TPCOMLampCommand::CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode Mode) {
  if (!IsPCOMTrack(SpurControl) || SpurControl->GetMehrSpurModus() != msmIdle) return msmIdle;
  TRect er;
  if (!IsPosInCommand(SpurControl, SpurControl->MausPos, &er, false)) return msmIdle;
  const QPoint p = SpurControl->MausPos;
  const int32_t h = SpurControl->height();
  const int32_t e = SpurControl->PositionToPixel(StartZeit() + Dauer());
  // At brightness 0 the handle is kept one row above the baseline.
  const int32_t y = std::min(HelligkeitToYPixel(FEndHelligkeit, h), h - 3);
  if ((er.Right - er.Left > 15 || ShiftHeld()) && p.x() <= e + 6 && ScansHandles(Mode) && Selected() &&
      std::abs(p.y() - y) <= 4 && p.x() >= e - 6) {
    // Left of the end pixel the handle changes only the brightness, from the end pixel on the
    // duration too. With the end at 200, 194 to 199 do the first and 200 to 206 the second.
    const bool withDauer = p.x() >= e;
    const TMehrSpurmodus m = withDauer ? msmPCMoveEndHelligkeitAndDauer : msmPCMoveEndHelligkeit;
    SpurControl->SetDefaultCursor(withDauer ? 121 : -7);
    if (TCommandListmanager* store = ParentCommandListManager()) store->SetActualCommand(this);
    if (LeftPressed(SpurControl)) {
      SpurControl->SetMehrSpurModus(m);
      if (withDauer)
        SpurControl->SetMausPosXToBasePos(StartZeit() + Dauer(), true);
      else
        SpurControl->MausPos = QPoint(p.x(), y);
      // Remembers how far from the value's row the handle was gripped. The drag subtracts it, so
      // the brightness does not jump at the first move.
      SpurControl->MausToCommandYOffset = p.y() - HelligkeitToYPixel(FEndHelligkeit, h);
    }
    return m;
  }
  const TMehrSpurmodus answer = TPCOMCommand::CalcCommandMehrSpurModus(SpurControl, Mode);
  if (answer == msmMoveCommand) SpurControl->SetDefaultCursor(p.x() <= e + 2 ? 141 : CR_MoveFadeCommandSpecial);
  return answer;
}

// Applies one mouse step of a drag to the selected commands, first the brightness and then, in the
// combined mode, the duration.
bool TPCOMLampCommand::CommandMehrSpurModusVerarbeitung(TCustomSpurControl* SpurControl) {
  if (!IsPCOMTrack(SpurControl) || !SpurControl->MausMoved) return false;
  const TMehrSpurmodus mode = SpurControl->GetMehrSpurModus();
  if (mode != msmPCMoveEndHelligkeitAndDauer && mode != msmPCMoveEndHelligkeit)
    return TPCOMCommand::CommandMehrSpurModusVerarbeitung(SpurControl);
  const int32_t h = SpurControl->height();
  const int32_t e0 = FEndHelligkeit;
  int32_t dB = YPixelToHelligkeit(SpurControl->MausPos.y() - SpurControl->MausToCommandYOffset, h) - FEndHelligkeit;
  // If the dragged lamp is lit, dark ones stay out: they should not light up with it, and at 0
  // they would block every step down.
  std::vector<TPCOMLampCommand*> lamps;
  for (TPCOMLampCommand* c : SelectedEditTargets(this))
    if (e0 == 0 || c->EndHelligkeit() > 0 || c == this) lamps.push_back(c);
  if (dB != 0) {
    // Every lamp taking part stays within 0..100: the one with the least room stops them all.
    for (TPCOMLampCommand* c : lamps) dB = std::clamp(dB, -c->EndHelligkeit(), 100 - c->EndHelligkeit());
    for (TPCOMLampCommand* c : lamps) {
      c->SetEndHelligkeit(c->EndHelligkeit() + dB);
      c->Refresh();
    }
  }
  if (mode == msmPCMoveEndHelligkeit) return true;
  const int64_t end = StartZeit() + Dauer();
  int64_t dx = 0;
  if (!SpurControl->CalcDeltaX(this, end, dx, end, true, true)) return true;
  const std::vector<TPCOMCommand*> moved = SelectedEditTargets(static_cast<TPCOMCommand*>(this));
  // No lamp may shrink below zero or run into its next command. With a duration of 2000000 and
  // 2500000 up to the next command, dx stays within -2000000..500000.
  for (TPCOMCommand* c : moved)
    if (dynamic_cast<TPCOMLampCommand*>(c) != nullptr) dx = std::clamp(dx, -c->Dauer(), c->CalcDauerToNextCommand() - c->Dauer());
  if (dx == 0) return true;
  // Transport commands are shifted by their start, while the other selected commands change their
  // length.
  for (TPCOMCommand* c : moved) {
    if (auto* t = dynamic_cast<TPCOMTransportCommand*>(c))
      t->SetStartZeit(t->StartZeit() + dx);
    else
      c->Setze_Dauer(c->Dauer() + dx);
    c->Refresh();
  }
  // Takes the end really reached, after the limits above, as the new base of the mouse.
  SpurControl->SetMausPosXToBasePos(StartZeit() + Dauer(), false);
  return true;
}

TMehrSpurmodus TPCOMFlashCommand::CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode Mode) {
  if (!IsPCOMTrack(SpurControl) || SpurControl->GetMehrSpurModus() != msmIdle) return msmIdle;
  TRect er;
  if (!IsPosInCommand(SpurControl, SpurControl->MausPos, &er, false)) return msmIdle;
  const QPoint p = SpurControl->MausPos;
  const int32_t h = SpurControl->height();
  // The handles are tried before the lamp's own end handle, which gets its turn through the base
  // call below.
  if ((er.Right - er.Left > 15 || ShiftHeld()) && p.x() <= er.Right + 6 && ScansHandles(Mode) && Selected()) {
    struct THandle {
      int64_t Pos;
      bool Bottom;
      int32_t Cursor;
      TMehrSpurmodus State;
    };
    const THandle handles[] = {
        {StartZeit() + FPossiblePeriod, true, CR_MovePeriod, msmPFMovePeriod},
        {StartZeit() + FPossibleFadeIn, false, CR_MoveFadeIn, msmPFMoveFadeIn},
        {StartZeit() + Dauer() - FPossibleFadeOut, false, CR_MoveFadeOut, msmPFMoveFadeOut},
    };
    // The first match wins, so where both fade handles meet at one pixel the fade-in is taken.
    for (const THandle& k : handles) {
      const bool row = k.Bottom ? p.y() >= h - 4 : p.y() <= 4;
      if (!row || std::abs(p.x() - SpurControl->PositionToPixel(k.Pos)) > 3) continue;
      SpurControl->SetDefaultCursor(k.Cursor);
      if (TCommandListmanager* store = ParentCommandListManager()) store->SetActualCommand(this);
      if (LeftPressed(SpurControl)) {
        SpurControl->SetMehrSpurModus(k.State);
        SpurControl->SetMausPosXToBasePos(k.Pos, true);
      }
      return k.State;
    }
  }
  // The lamp sets its cursor during this call, which is why the test for CR_MoveFadeCommandSpecial
  // has to come after it.
  const TMehrSpurmodus answer = TPCOMLampCommand::CalcCommandMehrSpurModus(SpurControl, Mode);
  if (answer == msmMoveCommand && SpurControl->DefaultCursor() != CR_MoveFadeCommandSpecial)
    SpurControl->SetDefaultCursor(CR_MoveFlashCommand);
  return answer;
}

bool TPCOMFlashCommand::CommandMehrSpurModusVerarbeitung(TCustomSpurControl* SpurControl) {
  if (!IsPCOMTrack(SpurControl) || !SpurControl->MausMoved) return false;
  const TMehrSpurmodus mode = SpurControl->GetMehrSpurModus();
  if (mode != msmPFMovePeriod && mode != msmPFMoveFadeIn && mode != msmPFMoveFadeOut)
    return TPCOMLampCommand::CommandMehrSpurModusVerarbeitung(SpurControl);
  // The position of the dragged handle, worked out from the fitted times as they are at each call.
  const auto handle = [mode](const TPCOMFlashCommand* c) {
    return mode == msmPFMovePeriod  ? c->StartZeit() + c->FPossiblePeriod
           : mode == msmPFMoveFadeIn ? c->StartZeit() + c->FPossibleFadeIn
                                     : c->StartZeit() + c->Dauer() - c->FPossibleFadeOut;
  };
  int64_t dx = 0;
  if (!SpurControl->CalcDeltaX(this, handle(this), dx, handle(this), true, true)) return true;
  const std::vector<TPCOMFlashCommand*> targets = SelectedEditTargets(this);
  // One dx serves all selected flashes, narrowed by each in turn, so the one with the least room
  // limits the others.
  for (TPCOMFlashCommand* c : targets) {
    const int64_t d = c->Dauer();
    switch (mode) {
      case msmPFMovePeriod: dx = std::clamp(dx, PCOMCommandRaster - c->FPossiblePeriod, d - c->FPossiblePeriod); break;
      case msmPFMoveFadeIn: dx = std::clamp(dx, -c->FPossibleFadeIn, d - c->FPossibleFadeIn); break;
      // The fade-out is measured from the end, so moving right shortens it. With a duration of
      // 5000000 and a fade-out of 1000000, dx stays within -4000000..1000000.
      default: dx = std::clamp(dx, c->FPossibleFadeOut - d, c->FPossibleFadeOut); break;
    }
  }
  // Changes are made only after every target has limited dx, otherwise the first ones would move
  // further than the rest.
  for (TPCOMFlashCommand* c : targets) {
    if (mode == msmPFMovePeriod) c->SetPeriod(c->FPossiblePeriod + dx);
    else if (mode == msmPFMoveFadeIn) c->SetFadeIn(c->FPossibleFadeIn + dx);
    else c->SetFadeOut(c->FPossibleFadeOut - dx);
    c->Refresh();
  }
  // The handle is read again here because the setters round and fit the times, so it may not stand
  // exactly where the mouse asked.
  SpurControl->SetMausPosXToBasePos(handle(this), MainWindowHook().Action_Modes_SwapXFineMode());
  return true;
}
