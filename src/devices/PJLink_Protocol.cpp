/*
 * Handles the text side of PJLink: it cuts received bytes into lines, decodes each line into a
 * message and status values, and turns remote-control texts into command lines. Bytes go through
 * TPJLinkLineSplitter::Take, and each line it returns can go to DecodePJLinkReply. When the
 * greeting asks for authentication, the decoded Random goes with the password into PJLinkDigest.
 * RoutePJLinkRemoteText serves the opposite direction. Only the splitter keeps state between
 * calls, so each connection needs its own.
 */
#include "devices/PJLink_Protocol.h"

#include "core/Globale_Definitionen_Text.h"

#include <QCryptographicHash>

// A carriage return ends a line, and an unfinished one waits in FPending for the next call: "%1PO"
// returns nothing, and "WR=OK\r" after it returns "%1POWR=OK". Empty lines are skipped.
QList<QByteArray> TPJLinkLineSplitter::Take(const QByteArray& Bytes) {
  QList<QByteArray> lines;
  for (const char c : Bytes) {
    if (c == '\r') {
      if (!FDropping && !FPending.isEmpty()) lines << FPending;
      FPending.clear();
      FDropping = false;
      continue;
    }
    // Line feeds are ignored wherever they occur, so "\r\n" ends one line, not two. The carriage
    // return is tested earlier because it must also end the dropping of a long line.
    if (c == '\n' || FDropping) continue;
    FPending.append(c);
    // Bounds the memory a sender without line ends can use. The longest line delivered has
    // MaxLineLength - 1 bytes; at the limit the text is discarded, the rest is skipped up to the
    // next carriage return, and the line counts once.
    if (FPending.size() >= MaxLineLength) {
      FPending.clear();
      FDropping = true;
      ++FDropped;
    }
  }
  return lines;
}

// Reading resets the count, so each dropped line is reported once.
int TPJLinkLineSplitter::TakeDroppedCount() {
  const int n = FDropped;
  FDropped = 0;
  return n;
}

QByteArray PJLinkDigest(const QByteArray& Random, const QByteArray& Password) {
  // The random text must come before the password, since the projector hashes them in that order.
  // The result is 32 lower-case hex digits.
  return QCryptographicHash::hash(Random + Password, QCryptographicHash::Md5).toHex();
}

namespace {

// Line is the status line the message goes to. -1 in Power or Mute means that the reply says
// nothing about that state, as opposed to 0 for off.
struct TReplyRow {
  const char* Begin;
  const char* Message;
  int Line;
  int Power = -1;
  int Mute = -1;
};

// Matched against the line without its first two characters; first match wins, so the ERR
// rows stand before their topic's catch-all row.
const TReplyRow kReplies[] = {
    {"POWR=OK", "Power on/off command execution successful", 6},
    {"POWR=ERR2", "Power on/off command execution error: Out of parameter", 6},
    {"POWR=ERR3", "Power on/off/query command execution error: Unavailable time", 6},
    {"POWR=ERR4", "Power on/off/query command execution error: Projector failure", 6},
    {"POWR=0", "Power status: Off (standby)", 6, 0},
    {"POWR=1", "Power status: On (lamp-on)", 6, 1},
    {"POWR=2", "Power status: Cooling...", 6, 0},
    {"POWR=3", "Power status: Warm-up...", 6, 1},
    {"INPT=OK", "Switch input command execution successful", 7},
    {"INPT=ERR2", "Switch input command: Nonexistent input source", 7},
    {"INPT=ERR3", "Switch input command: Unavailable time (standby, etc.)", 7},
    {"INPT=ERR4", "Switch input command: Projector failure", 7},
    {"AVMT=OK", "Mute command execution successful", 8},
    {"AVMT=ERR2", "Mute command execution: Out-of-parameter", 8},
    {"AVMT=ERR3", "Mute command execution: Unavailable time (standby, etc.)", 8},
    {"AVMT=ERR4", "Mute command execution: Projector failure", 8},
    {"AVMT=11", "Video mute ON", 8, -1, 2},
    {"AVMT=21", "Audio mute ON", 8, -1, 1},
    {"AVMT=31", "Video and audio mute ON", 8, -1, 7},
    {"AVMT=30", "Video and audio mute OFF", 8, -1, 0},
    {"ERST=ERR3", "Error status query: Unavailable time (lamp ignition underway, etc.)", 9},
    {"ERST=ERR4", "Error status query: Projector failure with no error status returned", 9},
    {"LAMP=ERR3", "Lamp status query: Unavailable time for any reason", 10},
    {"LAMP=ERR4", "Lamp status query: Projector failure with no error status returned", 10},
    {"LAMP=", "Lamp status query: ", 10},
    {"INST=ERR3", "Input toggling list query: Unavailable time for any reason, such as being on standby", 11},
    {"INST=ERR4", "Input toggling list query: Projector failure with no error status returned", 11},
    {"INST=", "Input toggling list query: ", 11},
    {"NAME=ERR3", "Projector name query: Unavailable time for any reason", 0},
    {"NAME=ERR4", "Projector name query: Projector failure with no error status returned", 0},
    {"NAME=", "Projector name query: ", 0},
    {"INF1=ERR3", "Manufacture name information query: Unavailable time for any reason", 1},
    {"INF1=ERR4", "Manufacture name information query: Projector failure with no error status returned", 1},
    {"INF1=", "Manufacture name information query: ", 1},
    {"INF2=ERR3", "Product name information query: Unavailable time for any reason", 2},
    {"INF2=ERR4", "Product name information query: Projector failure with no error status returned", 2},
    {"INF2=", "Product name information query: ", 2},
    {"INFO=ERR3", "Other information query: Unavailable time for any reason", 3},
    {"INFO=ERR4", "Other information query: Projector failure with no error status returned", 3},
    {"INFO=", "Other information query: ", 3},
    {"CLSS=ERR3", "Class information query: Unavailable time for any reason", 4},
    {"CLSS=ERR4", "Class information query: Projector failure with no error status returned", 4},
    {"CLSS=", "Class information query: ", 4},
};

// The rows whose message goes on with the line's text from its 8th character.
bool TakesRest(const TReplyRow& Row) {
  // "LAMP=" qualifies but "LAMP=ERR3" does not, so an error message is shown without the raw code
  // after it.
  return QByteArray(Row.Begin).endsWith('=');
}

QString ErrorState(QChar Digit) {
  // A missing digit arrives as a null character and ends in the default case.
  switch (Digit.unicode()) {
    case '0': return QStringLiteral("[OK]");
    case '1': return QStringLiteral("[Warning]");
    case '2': return QStringLiteral("[ERROR]");
    default: return QStringLiteral("[?]");
  }
}

bool Begins(const QString& S, const char* Prefix) { return S.startsWith(QLatin1String(Prefix)); }

// Expects a prefix of two characters: in "%1POWR=1" the topic starts at index 2 and the value at
// index 7. A longer prefix would shift each position used below.
void DecodeAnswer(const QString& Line, TPJLinkDecoded& D) {
  D.Kind = TPJLinkReplyKind::Reply;
  const QString r = Line.mid(2);
  const QString rest = Line.mid(7, 200);
  // digit k: the k-th character of the line (1-based)
  const auto digit = [&Line](int k) { return k <= Line.size() ? Line.at(k - 1) : QChar(); };
  static const char* const kInputs[] = {"RGB[", "VIDEO[", "DIGITAL[", "STORAGE[", "NETWORK["};
  // An input or error-status value is read from its digits below, not from the table.
  const bool digits = (Begins(r, "INPT=") && !Begins(r, "INPT=OK") && !Begins(r, "INPT=ERR")) ||
                      (Begins(r, "ERST=") && !Begins(r, "ERST=ERR"));
  for (const TReplyRow& row : kReplies) {
    if (digits) break;
    if (!Begins(r, row.Begin)) continue;
    D.Message = QString::fromLatin1(row.Message);
    if (TakesRest(row)) D.Message += rest;
    D.StatusLine = row.Line;
    D.PowerBold = row.Power;
    D.MuteBold = row.Mute;
    // Only a real name is handed on; an error reply must not replace the name with its code.
    if (Begins(r, "NAME=") && !Begins(r, "NAME=ERR")) D.SetsName = true, D.Name = rest;
    return;
  }
  const QChar kind = digit(8);
  // The first digit picks the input kind and the second is its number: "%1INPT=31" takes
  // kInputs[2] and gives "Input: DIGITAL[1]". Without a second digit the brackets stay empty.
  if (Begins(r, "INPT=") && kind >= QLatin1Char('1') && kind <= QLatin1Char('5')) {
    D.Message = QStringLiteral("Input: ") + QLatin1String(kInputs[kind.unicode() - '1']) +
                (digit(9).isNull() ? QString() : QString(digit(9))) + QLatin1Char(']');
    D.StatusLine = 7;
    return;
  }
  // Six digits are needed, so the line must have at least 13 characters. "%1ERST=000102" reports a
  // warning for Cover, an error for Other and OK for the rest.
  if (Begins(r, "ERST=") && !Begins(r, "ERST=ERR") && Line.size() > 12) {
    D.Message = QStringLiteral("Error status query: Fan") + ErrorState(digit(8)) + QStringLiteral(" Lamp") +
                ErrorState(digit(9)) + QStringLiteral(" Temp") + ErrorState(digit(10)) + QStringLiteral(" Cover") +
                ErrorState(digit(11)) + QStringLiteral(" Filter") + ErrorState(digit(12)) + QStringLiteral(" Other") +
                ErrorState(digit(13));
    D.StatusLine = 9;
    return;
  }
  // Also reached by known topics with a value not covered above, such as "POWR=ERR1", an input
  // kind outside 1 to 5 or a short error status.
  D.Message = QStringLiteral("Unknown command (") + Line + QLatin1Char(')');
}

}  // namespace

// Greetings are tested before answers. A line that fits no form comes back as a default
// TPJLinkDecoded, without a message.
TPJLinkDecoded DecodePJLinkReply(const QString& Line, const QString& CommandPrefix) {
  TPJLinkDecoded d;
  if (Begins(Line, "PJLINK 1") || Begins(Line, "NTCONTROL 1")) {
    d.Kind = TPJLinkReplyKind::Authenticate;
    d.NTControl = Begins(Line, "NTCONTROL");
    // The random text follows the greeting word, "1" and a blank.
    const qsizetype at = d.NTControl ? 12 : 9;
    // Takes at most 8 characters: "PJLINK 1 1a2b3c4d" gives "1a2b3c4d".
    d.Random = Line.mid(at, 8).toLatin1();
    // The %1 belongs to the PJLink command and is no placeholder; calling arg() on this text would
    // replace it.
    d.Message = QStringLiteral("Connecting to projector, sending authentication (%1INFO ?)");
    return d;
  }
  if (Begins(Line, "PJLINK 0") || Begins(Line, "NTCONTROL 0")) {
    d.Kind = TPJLinkReplyKind::Plain;
    d.Message = QStringLiteral("Connecting to projector without authentication");
    return d;
  }
  if (Begins(Line, "PJLINK ERRA") || Begins(Line, "NTCONTROL ERRA") || Begins(Line, "ERRA")) {
    d.Kind = TPJLinkReplyKind::Denied;
    d.Message = QStringLiteral("Connection denied, authentication failed, invalid password (") + Line + QLatin1Char(')');
    return d;
  }
  // The empty test is needed because startsWith is true for an empty prefix, which would send
  // every remaining line to DecodeAnswer.
  if (Begins(Line, "%1") || (!CommandPrefix.isEmpty() && Line.startsWith(CommandPrefix))) DecodeAnswer(Line, d);
  return d;
}

namespace {

// For input rows MinLength equals the length of Keyword, 18 for ".PJLINK_INPUT_RGB=", and must
// change with it.
struct TRouteRow {
  const char* Keyword;
  const char* Line;
  int MinLength = 0;  // input rows: the text must be longer, so a character follows "="
};

// The first match wins, so the AV rows stand before the A rows, whose keywords are the beginning
// of theirs.
const TRouteRow kRoutes[] = {
    {".PJLINK_POWER_ON", "%1POWR 1"},
    {".PJLINK_POWER_OFF", "%1POWR 0"},
    {".PJLINK_INPUT_RGB=", "%1INPT 1", 18},
    {".PJLINK_INPUT_VIDEO=", "%1INPT 2", 20},
    {".PJLINK_INPUT_DIGITAL=", "%1INPT 3", 22},
    {".PJLINK_INPUT_STORAGE=", "%1INPT 4", 22},
    {".PJLINK_INPUT_NETWORK=", "%1INPT 5", 22},
    {".PJLINK_MUTE_AV", "%1AVMT 31"},
    {".PJLINK_MUTE_V", "%1AVMT 11"},
    {".PJLINK_MUTE_A", "%1AVMT 21"},
    {".PJLINK_UNMUTE_AV", "%1AVMT 30"},
    {".PJLINK_UNMUTE_V", "%1AVMT 10"},
    {".PJLINK_UNMUTE_A", "%1AVMT 20"},
};

}  // namespace

// "[2,5].PJLINK_INPUT_RGB=3" gives targets 2 and 5 and the line "%1INPT 13" with a carriage
// return. Without numbers in brackets the target stays -1. Text that matches no keyword is passed
// on as it is, so raw commands work too; empty text gives an empty line.
TPJLinkRouted RoutePJLinkRemoteText(const QString& Text) {
  TPJLinkRouted out;
  out.Targets = {-1};
  if (Text.isEmpty()) return out;
  QString text = Text;
  const qsizetype open = text.indexOf(QLatin1Char('['));
  const qsizetype close = text.indexOf(QLatin1Char(']'));
  if (open >= 0 && close > open) {
    const QString list = text.mid(open + 1, close - open - 1);
    // The brackets are removed even if they hold no number, because the keyword has to stand at
    // the start of the text.
    text.remove(open, close - open + 1);
    std::vector<int32_t> targets;
    QString run;
    const auto flush = [&] {
      bool ok = false;
      const int32_t n = run.toInt(&ok);
      // A number too large for int fails to convert and is left out; the others still count.
      if (ok) targets.push_back(n);
      run.clear();
    };
    for (const QChar c : list) {
      // isDigit also accepts digits of other scripts, hence the limit to ASCII. Other characters
      // merely separate: "2-5" means 2 and 5, not a range.
      if (c.isDigit() && c.unicode() < 128) run += c;
      else if (!run.isEmpty()) flush();
    }
    // A number at the end of the list has no separator after it and would be lost without this.
    if (!run.isEmpty()) flush();
    if (!targets.empty()) out.Targets = targets;
  }
  out.Line = text;
  for (const TRouteRow& row : kRoutes) {
    const QString keyword = QString::fromLatin1(row.Keyword);
    if (!StartsWithKeyword(keyword, text, true)) continue;
    // An input keyword with nothing after "=" is not translated. The check also keeps the at()
    // below within the text.
    if (row.MinLength > 0 && text.size() <= row.MinLength) continue;
    out.Line = QString::fromLatin1(row.Line);
    // Just one character is taken over, so "=12" selects input 1 of that kind.
    if (row.MinLength > 0) out.Line += text.at(keyword.size());
    break;
  }
  if (!out.Line.endsWith(QLatin1Char('\r'))) out.Line += QLatin1Char('\r');
  return out;
}
