// The RS232/MIDI and IR commands: their durations come from their data, never from the user.

#include "devices/PCOM_BinaryTimes.h"
#include "devices/PCOM_Commands.h"
#include "devices/PCOM_CommandsTrack.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"

#include <QPainter>

using namespace pcom_track;

namespace {

constexpr int32_t CR_MoveX = 120;

// Grabbing either edge of a command whose duration is computed moves the whole command.
TMehrSpurmodus EdgesMoveCommand(TMehrSpurmodus Answer, TCustomSpurControl* SpurControl) {
  // The base class reads a grab at an edge as a change of start or duration. These commands ignore
  // a duration from outside, so the grab becomes a move instead. Track mode, cursor and return
  // value are changed together so that they agree; other answers pass through untouched.
  if ((Answer != msmMoveStartZeit && Answer != msmMoveDauer) || SpurControl == nullptr) return Answer;
  SpurControl->SetMehrSpurModus(msmMoveCommand);
  SpurControl->SetDefaultCursor(CR_MoveX);
  return msmMoveCommand;
}

// The symbol, the comment text and the start line both data commands draw.
void PaintSymbolAndText(TCustomCommand* Command, TCustomSpurControl* SpurControl, QPainter* G, int32_t X,
                        int32_t Next, const QString& Text, bool IR) {
  const int32_t h = SpurControl->height();
  const int32_t bw = 16, bh = std::min(16, h);
  // The symbol is cut where the next command begins: X 100 and Next 108 leave 8 of the 16 pixels.
  // A Next at or before X gives width 0, never a negative one.
  const QRect symbol(X, 0, std::max(0, std::min(Next, X + bw) - X), std::min(h, bh));
  G->fillRect(symbol, IR ? QColor(0x80, 0x20, 0x20) : QColor(0x20, 0x40, 0x80));
  G->setPen(QColor(0xC0, 0xC0, 0xC0));
  G->drawText(symbol, Qt::AlignCenter, IR ? QStringLiteral("IR") : QStringLiteral("RS"));
  if (!Text.isEmpty()) {
    // Saved here because the text sets its own clip rectangle, which must not remain for the start
    // line the caller draws afterwards.
    G->save();
    // Ends a little before Next, because the following command draws its start line one pixel left
    // of its own start.
    G->setClipRect(QRect(QPoint(X, 0), QPoint(Next - 3, h - 1)));
    G->setPen(Command->Selected() ? Qt::cyan : Qt::yellow);
    const QFontMetrics fm(G->font());
    // From a track height of 32 pixels the text fits below the symbol; on a lower track it goes to
    // the right of it.
    if (h - bh > 15)
      G->drawText(X, bh + 1 + fm.ascent(), Text);
    else
      G->drawText(X + bw, 1 + fm.ascent(), Text);
    G->restore();
  }
}

}  // namespace

// ---- RS232/MIDI ------------------------------------------------------------------------------

TPCOMRS232Command::TPCOMRS232Command() {
  // A command without data already lasts three raster steps, 150 ms. The fields are set directly,
  // since SetDauer would also flag a recalculation of positions.
  FDauer = FPossibleDauer = CalcDauer();
}

TPCOMRS232Command::~TPCOMRS232Command() { RS232Data.clear(); }

int64_t TPCOMRS232Command::CalcDauer(int64_t* SendingTime) const {
  const int64_t n = RS232Data.size();
  // Sending takes one raster step per byte plus three, and each byte then adds its delay plus one
  // more step. Four bytes with delay 1 give 7 steps of sending and 4 * 2 = 8 steps of delay,
  // together 15 steps or 750 ms.
  const int64_t sending = PCOMCommandRaster * (n + 3);
  if (SendingTime != nullptr) *SendingTime = sending;
  return sending + n * (int64_t(RS232Delay) + 1) * PCOMCommandRaster;
}

// The argument is ignored on purpose: any call means "work the duration out again". Callers in
// this class therefore pass 0 or whatever they have at hand.
void TPCOMRS232Command::SetDauer(int64_t /*Value*/) { SetDauerDirect(CalcDauer()); }

QString TPCOMRS232Command::DataText() const {
  if (RS232Data.isEmpty()) return QString();
  QString s = QStringLiteral(" STR: ");
  for (char c : RS232Data)
    if (c != 0) s += QChar(uint8_t(c));
  s += QStringLiteral("\r\n INT: ");
  for (char c : RS232Data) s += QString::number(uint8_t(c)) + QLatin1Char(' ');
  s += QStringLiteral("\r\n HEX: ");
  // Padded to two digits, so a byte of 10 appears as 0A.
  for (char c : RS232Data) s += QStringLiteral("%1 ").arg(uint8_t(c), 2, 16, QLatin1Char('0')).toUpper();
  if (RS232Delay != 0) s += QStringLiteral("\r\n Delay: ") + QString::number(RS232Delay) + QStringLiteral("ms");
  return s;
}

void TPCOMRS232Command::BinaryReadData(TQMTFileStream& Datei) {
  QByteArray data;
  // Here the command's own data come before the base data, the other way round from the lamp and
  // IR commands. BinaryWriteData uses the same order, and the two can only change together.
  Datei.ReadByteArray(data);
  RS232Data = data;
  RS232Delay = uint8_t(Datei.ReadInteger());
  TPCOMCommand::BinaryReadData(Datei);
  // Runs last, when bytes and delay are known, so that the computed duration replaces any other
  // set while reading.
  SetDauer(0);
}

void TPCOMRS232Command::BinaryWriteData(TQMTFileStream& Datei) {
  Datei.WriteByteArray(RS232Data);
  Datei.WriteInteger(RS232Delay);
  TPCOMCommand::BinaryWriteData(Datei);
}

void TPCOMRS232Command::WriteData(TSectionItemDatei& ZielDatei, const QString& Section) {
  ZielDatei.WriteByteArray(Section, QStringLiteral("RS232Data"), RS232Data);
  ZielDatei.WriteInteger(Section, QStringLiteral("RS232Delay"), RS232Delay);
  TPCOMCommand::WriteData(ZielDatei, Section);
}

void TPCOMRS232Command::LoadData(TSectionItemDatei& ZielDatei, const QString& Section) {
  QByteArray data;
  // A failed read leaves the command without data instead of with whatever the call may have put
  // into the array.
  if (!ZielDatei.ReadByteArray(Section, QStringLiteral("RS232Data"), data)) data.clear();
  RS232Data = data;
  // The present delay is the default, so a section without this entry leaves it unchanged.
  RS232Delay = uint8_t(ZielDatei.ReadInteger(Section, QStringLiteral("RS232Delay"), RS232Delay));
  TPCOMCommand::LoadData(ZielDatei, Section);
  SetDauer(0);
}

QString TPCOMRS232Command::GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) {
  if (AMode == msmIdle) return QString();
  QString s;
  if (GmdlIn(Level, gmdlFirst)) s += TPCOMCommand::GetModeDescription(AMode, GmdlSet(gmdlFirst));
  // The byte count stands before the dump, so an empty command still shows 0 bytes where DataText
  // gives nothing.
  if (GmdlIn(Level, gmdlMiddle))
    s += TPCOMCommand::GetModeDescription(AMode, GmdlSet(gmdlMiddle)) + QStringLiteral("\r\nRS232/MIDI-data (") +
         QString::number(RS232Data.size()) + QStringLiteral(" bytes): \r\n") + DataText();
  if (GmdlIn(Level, gmdlLast)) s += TPCOMCommand::GetModeDescription(AMode, GmdlSet(gmdlLast));
  return s;
}

TMehrSpurmodus TPCOMRS232Command::CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode Mode) {
  return EdgesMoveCommand(TPCOMCommand::CalcCommandMehrSpurModus(SpurControl, Mode), SpurControl);
}

void TPCOMRS232Command::Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* G) {
  // Draws in layer 0 only; calls for other layers or other kinds of track do nothing.
  if (!IsPCOMTrack(SpurControl) || G == nullptr || Ebene != 0 || CommandDeleted()) return;
  const QRect clip = ClipRect(SpurControl);
  // The start line sits one pixel left of the start, so this is the leftmost pixel the command
  // uses and the one tested against the clip.
  const int32_t xs = SpurControl->PositionToPixel(StartZeit()), b = xs - 1;
  if (b > clip.right()) return;
  const int32_t h = SpurControl->height();
  int64_t sending = 0;
  const int64_t computed = CalcDauer(&sending);
  // Data and delay are public and can change without a call to SetDauer. The duration is brought
  // up to date here, before the right edge is worked out from it.
  if (computed != Dauer()) SetDauer(computed);
  const int32_t x1 = SpurControl->PositionToPixel(StartZeit() + Dauer());
  G->save();
  // Skipped when the duration is less than a pixel wide at the current zoom; the symbol and start
  // line still show the command.
  if (x1 > xs) {
    G->fillRect(QRect(QPoint(b, h - 10), QPoint(x1, h - 1)), Qt::gray);
    const int32_t g = SpurControl->PositionToPixel(StartZeit() + sending);
    // A small tick marks where sending ends and the delay part begins, at 350 of 750 ms for four
    // bytes with delay 1.
    if (g < x1) {
      G->setPen(Qt::lightGray);
      G->drawLine(g, h - 4, g, h - 1);
    }
    if (Dauer() < RasterPosition(computed)) {  // cut by its successor
      G->setPen(Qt::black);
      G->drawLine(b, h - 10, x1, h - 1);
      G->drawLine(b, h - 1, x1, h - 10);
    }
  }
  // The last command of the list may draw up to the right edge of the track.
  const int32_t next = NextStartPixel(this, SpurControl, SpurControl->width());
  PaintSymbolAndText(this, SpurControl, G, xs, next, Comment(), false);
  G->setPen(Selected() ? Qt::red : Qt::white);
  G->drawLine(b, 1, b, h);
  G->restore();
  // Called after restore, so it gets the painter with the caller's settings.
  PaintAfterPaint(SpurControl, TRect{b, 0, x1, h}, G);
}

// ---- IR ----------------------------------------------------------------------------------------

void TPCOMIRCommand::SetDauer(int64_t /*Value*/) { SetDauerDirect(CalcDauer()); }

void TPCOMIRCommand::BinaryReadData(TQMTFileStream& Datei) {
  // Base data first, then number, then repeat count, matching BinaryWriteData.
  TPCOMCommand::BinaryReadData(Datei);
  IR_Command_ID = uint8_t(Datei.ReadInteger());
  IR_Command_nRepeat = uint8_t(Datei.ReadInteger());
}

void TPCOMIRCommand::BinaryWriteData(TQMTFileStream& Datei) {
  TPCOMCommand::BinaryWriteData(Datei);
  Datei.WriteInteger(IR_Command_ID);
  Datei.WriteInteger(IR_Command_nRepeat);
}

void TPCOMIRCommand::WriteData(TSectionItemDatei& ZielDatei, const QString& Section) {
  ZielDatei.WriteInteger(Section, QStringLiteral("IR_Command_ID"), IR_Command_ID);
  // This key starts with ID_, unlike the one above, and LoadData asks for the same spelling.
  // Changing it would make sections already written fall back to the default when loaded.
  ZielDatei.WriteInteger(Section, QStringLiteral("ID_Command_nRepeat"), IR_Command_nRepeat);
  TPCOMCommand::WriteData(ZielDatei, Section);
}

void TPCOMIRCommand::LoadData(TSectionItemDatei& ZielDatei, const QString& Section) {
  // Entries that are missing leave the present number and repeat count as they are.
  IR_Command_ID = uint8_t(ZielDatei.ReadInteger(Section, QStringLiteral("IR_Command_ID"), IR_Command_ID));
  IR_Command_nRepeat =
      uint8_t(ZielDatei.ReadInteger(Section, QStringLiteral("ID_Command_nRepeat"), IR_Command_nRepeat));
  TPCOMCommand::LoadData(ZielDatei, Section);
  SetDauer(0);
}

namespace {
QString IRDescriptionSuffix(int32_t Address, int32_t Nr) {
  TPCOMDevice* device = DeviceAt(Address);
  // DeviceAt answers null without a manager or for an address out of range. That and an unnamed
  // command both give an empty suffix, so callers can append the result without a test.
  const QString d = device != nullptr ? device->GetIRCommandDescription(Nr) : QString();
  return d.isEmpty() ? QString() : QStringLiteral("  (") + d + QStringLiteral(")");
}
}  // namespace

QString TPCOMIRCommand::GetModeDescription(TMehrSpurmodus AMode, TGetModeDescriptionLevels Level) {
  if (AMode == msmIdle) return QString();
  QString s;
  if (GmdlIn(Level, gmdlFirst)) s += TPCOMCommand::GetModeDescription(AMode, GmdlSet(gmdlFirst));
  if (GmdlIn(Level, gmdlMiddle))
    s += TPCOMCommand::GetModeDescription(AMode, GmdlSet(gmdlMiddle)) + QStringLiteral("\r\nIR-command #") +
         QString::number(IR_Command_ID) + IRDescriptionSuffix(Address(), IR_Command_ID);
  if (GmdlIn(Level, gmdlLast)) s += TPCOMCommand::GetModeDescription(AMode, GmdlSet(gmdlLast));
  return s;
}

TMehrSpurmodus TPCOMIRCommand::CalcCommandMehrSpurModus(TCustomSpurControl* SpurControl, TScanCommandMode Mode) {
  return EdgesMoveCommand(TPCOMCommand::CalcCommandMehrSpurModus(SpurControl, Mode), SpurControl);
}

void TPCOMIRCommand::Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* G) {
  if (!IsPCOMTrack(SpurControl) || G == nullptr || Ebene != 0 || CommandDeleted()) return;
  const QRect clip = ClipRect(SpurControl);
  const int32_t a = SpurControl->PositionToPixel(StartZeit()), d = a - 1;
  if (d > clip.right()) return;
  const int32_t h = SpurControl->height();
  // An instant has no length, so a duration left over from elsewhere is set back to 0 before the
  // right edge is computed.
  if (Dauer() != 0) SetDauer(0);
  const int32_t c = SpurControl->PositionToPixel(StartZeit() + Dauer());
  G->save();
  if (c > a) G->fillRect(QRect(QPoint(d, 1), QPoint(c, h - 1)), Qt::gray);
  const int32_t next = NextStartPixel(this, SpurControl, SpurControl->width());
  // Number 5 with the comment "Start" and the learned description "Play" reads "#5 Start  (Play)".
  // The number is always there, so the text is never empty, even without a comment.
  const QString text = QStringLiteral("#") + QString::number(IR_Command_ID) + QLatin1Char(' ') + Comment() +
                       IRDescriptionSuffix(SpurControl->FAddress, IR_Command_ID);
  PaintSymbolAndText(this, SpurControl, G, a, next, text, true);
  G->setPen(Selected() ? Qt::red : Qt::white);
  G->drawLine(d, 1, d, h);
  G->restore();
  PaintAfterPaint(SpurControl, TRect{d, 0, c, h}, G);
}
