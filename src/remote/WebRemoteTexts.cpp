/*
 * Converts between what web clients exchange and what the program works with: JSON-RPC messages,
 * request paths, origins, log and rate text, and the tagged markup that describes control states
 * and commands. The free functions work from their arguments alone, while the two managers hold
 * state between calls. TORVWebControlStates_Manager rebuilds its text on each Evaluate and
 * compares it with the previous one. TORVWebCommands_Manager keeps one entry per ID under a
 * recursive mutex, signals additions and updates through a counter, and builds the full text when
 * WebCommands is called. Values are HTML-escaped as they enter the markup; command markup goes in
 * as it is, since it is already finished.
 */
#include "remote/WebRemoteTexts.h"

#include "core/Global_StartupManager_State.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <cmath>

namespace {

const QString kJsonRpc = QStringLiteral("2.0");
// Matched character by character, including the blanks after the commas, so the same JSON with
// other spacing does not count as this prefix.
const QString kMessagePrefix = QStringLiteral(R"({"jsonrpc":"2.0", "method":"sgc@message", "params":{"message":")");

// Flattens RPC params into one string: a string stays as it is, an object or array becomes
// one-line JSON, and null or missing params give an empty string.
QString ParamText(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isObject()) return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
  if (v.isArray()) return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
  if (v.isDouble()) return QString::number(v.toDouble());
  if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return QString();
}

QByteArray Compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Swaps each break for one blank, so the length stays the same and CR LF leaves two blanks.
QString NoLineBreaks(QString s) {
  s.replace(QLatin1Char('\r'), QLatin1Char(' '));
  s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return s;
}

}  // namespace

// Sorts a received text into a message kind. Anything that is not a JSON object with jsonrpc "2.0"
// and a string method is no error: it comes back with the default kind and the whole text,
// untrimmed, as Message.
TWebMessage ParseWebMessage(const QString& Received) {
  TWebMessage m;
  m.Message = Received;
  const QString t = Received.trimmed();
  if (!t.startsWith(QLatin1Char('{'))) return m;
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(t.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return m;
  const QJsonObject o = doc.object();
  if (o.value(QStringLiteral("jsonrpc")).toString() != kJsonRpc || !o.value(QStringLiteral("method")).isString())
    return m;
  m.Method = o.value(QStringLiteral("method")).toString();
  const QJsonValue params = o.value(QStringLiteral("params"));
  // Params that are missing or not an object give an empty object here, so the channel and message
  // read from it below come out empty instead of failing.
  const QJsonObject p = params.toObject();
  if (m.Method == QStringLiteral("sgc@message")) {
    m.Message = p.value(QStringLiteral("message")).toString();
  } else if (m.Method == QStringLiteral("sgc@subscribe") || m.Method == QStringLiteral("sgc@unsubscribe")) {
    m.Kind = m.Method == QStringLiteral("sgc@subscribe") ? TWebMessageKind::Subscribe : TWebMessageKind::Unsubscribe;
    m.Channel = p.value(QStringLiteral("channel")).toString();
    // Message still holds the raw JSON from the start of the function and would otherwise travel
    // along with the subscription.
    m.Message.clear();
  } else if (m.Method == QStringLiteral("sgc@publish")) {
    m.Kind = TWebMessageKind::Publish;
    m.Channel = p.value(QStringLiteral("channel")).toString();
    m.Message = p.value(QStringLiteral("message")).toString();
  } else if (m.Method == QStringLiteral("sgc@broadcast")) {
    m.Kind = TWebMessageKind::Broadcast;
    m.Message = p.value(QStringLiteral("message")).toString();
  } else {
    // Any other method name is an RPC call; the caller tells the calls apart by Method and finds
    // the flattened params in Message.
    m.Kind = TWebMessageKind::Rpc;
    m.Message = ParamText(params);
    m.Id = o.value(QStringLiteral("id"));
  }
  m.Id = o.value(QStringLiteral("id"));
  return m;
}

// Takes the message out by plain text search, without a JSON parser. After the prefix, the rest Go
// 5"}} is cut at the first "} and leaves Go 5. Text without the prefix is returned unchanged, and
// without an end mark the whole rest is kept.
QString UnwrapMessagePrefix(const QString& Text) {
  if (!Text.startsWith(kMessagePrefix)) return Text;
  QString rest = Text.mid(kMessagePrefix.size());
  const qsizetype end = rest.indexOf(QStringLiteral("\"}"));
  if (end >= 0) rest.truncate(end);
  return rest;
}

// Has the same shape that ParseWebMessage reads as Publish, so both must keep the same key names.
QByteArray WebPublishText(const QString& Channel, const QString& Message) {
  return Compact({{QStringLiteral("jsonrpc"), kJsonRpc},
                  {QStringLiteral("method"), QStringLiteral("sgc@publish")},
                  {QStringLiteral("params"),
                   QJsonObject{{QStringLiteral("channel"), Channel}, {QStringLiteral("message"), Message}}}});
}

QByteArray WebBroadcastText(const QString& Message) {
  return Compact({{QStringLiteral("jsonrpc"), kJsonRpc},
                  {QStringLiteral("method"), QStringLiteral("sgc@broadcast")},
                  {QStringLiteral("params"), QJsonObject{{QStringLiteral("message"), Message}}}});
}

// An undefined Id or Result is not stored by QJsonObject, so its key is then absent from the
// answer; a null one is written as null.
QByteArray WebResultText(const QJsonValue& Id, const QJsonValue& Result) {
  return Compact({{QStringLiteral("jsonrpc"), kJsonRpc}, {QStringLiteral("result"), Result}, {QStringLiteral("id"), Id}});
}

QByteArray WebErrorText(const QJsonValue& Id, int Code, const QString& Message) {
  return Compact({{QStringLiteral("jsonrpc"), kJsonRpc},
                  {QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), Code}, {QStringLiteral("message"), Message}}},
                  {QStringLiteral("id"), Id}});
}

// Maps a request path to an existing file below PageFolder and returns its canonical path. An
// empty result stands for every refusal: no folder, no such file, a directory, or a target outside
// the folder.
QString ResolveWebFile(const QString& PageFolder, const QString& RequestPath) {
  if (PageFolder.isEmpty()) return QString();
  // Decoded until stable, so "%252e%252e" cannot come back as ".." later.
  QString path = RequestPath;
  // "%252e%252e" becomes "%2e%2e" in the first pass and ".." in the second; the third changes
  // nothing and ends the loop. The checks below must stay after it, as they have to see the
  // decoded characters.
  for (int i = 0; i < 4; ++i) {
    const QString d = QUrl::fromPercentEncoding(path.toUtf8());
    if (d == path) break;
    path = d;
  }
  if (path.contains(QChar(0))) return QString();
  // Backslashes are turned first, so that leading ones are stripped as slashes too and the path
  // stays relative to the root.
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  if (path.isEmpty()) return QString();
  // The root is made canonical as well, because the prefix test below compares it with a path in
  // which links and ".." are already resolved.
  const QString root = QFileInfo(PageFolder).canonicalFilePath();
  if (root.isEmpty()) return QString();
  const QFileInfo fi(root + QLatin1Char('/') + path);
  const QString canonical = fi.canonicalFilePath();
  if (canonical.isEmpty() || !QFileInfo(canonical).isFile()) return QString();
  // The slash belongs to the test: with root /srv/pages, the file /srv/pages2/a.htm would pass a
  // comparison without it.
  if (!canonical.startsWith(root + QLatin1Char('/'))) return QString();
  return canonical;
}

QString WebContentTypeOf(const QString& FileName) {
  static const QMap<QString, QString> types = {
      {QStringLiteral(".htm"), QStringLiteral("text/html")},       {QStringLiteral(".html"), QStringLiteral("text/html")},
      {QStringLiteral(".shtml"), QStringLiteral("text/html")},     {QStringLiteral(".js"), QStringLiteral("text/javascript")},
      {QStringLiteral(".css"), QStringLiteral("text/css")},        {QStringLiteral(".jpg"), QStringLiteral("image/jpeg")},
      {QStringLiteral(".jpeg"), QStringLiteral("image/jpeg")},     {QStringLiteral(".jpe"), QStringLiteral("image/jpeg")},
      {QStringLiteral(".jp2"), QStringLiteral("image/jpeg")},      {QStringLiteral(".png"), QStringLiteral("image/png")},
      {QStringLiteral(".gif"), QStringLiteral("image/gif")},       {QStringLiteral(".mp4"), QStringLiteral("video/mp4")},
      {QStringLiteral(".m4v"), QStringLiteral("video/x-m4v")},     {QStringLiteral(".webm"), QStringLiteral("video/webm")},
      {QStringLiteral(".ogg"), QStringLiteral("video/ogg")},       {QStringLiteral(".3gp"), QStringLiteral("video/3gpp")},
      {QStringLiteral(".mp3"), QStringLiteral("audio/mp3")},       {QStringLiteral(".wav"), QStringLiteral("audio/wave")}};
  const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
  const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
  // A dot before the last slash belongs to a folder name: "/v1.2/readme" has no extension and
  // gives an empty type, as does an extension missing from the table.
  if (dot < 0 || dot < slash) return QString();
  return types.value(FileName.mid(dot));
}

QStringList WebOwnOrigins(const QList<QHostAddress>& Addresses, const QString& HostName, uint16_t Port) {
  const QString port = Port == 80 ? QString() : QLatin1Char(':') + QString::number(Port);
  QStringList hosts{QStringLiteral("localhost")};
  if (!HostName.isEmpty()) hosts << HostName;
  for (const QHostAddress& a : Addresses) {
    if (a.isNull()) continue;
    QHostAddress plain = a;
    // A scope such as "%eth0" is valid only on this computer and has no place in an origin.
    plain.setScopeId(QString());
    // IPv4, also mapped into IPv6, as browsers write it.
    bool isV4 = false;
    const QHostAddress v4(plain.toIPv4Address(&isV4));
    hosts << (isV4 ? v4.toString() : QLatin1Char('[') + plain.toString() + QLatin1Char(']'));
  }
  QStringList out;
  for (const QString& h : hosts) {
    const QString o = QStringLiteral("http://") + h.toLower() + port;
    // An IPv4 address and its IPv6-mapped form end up as the same text, so duplicates are dropped
    // here.
    if (!out.contains(o)) out << o;
  }
  return out;
}

namespace {
QString OriginKey(QString Origin) {
  Origin = Origin.trimmed().toLower();
  while (Origin.endsWith(QLatin1Char('/'))) Origin.chop(1);
  return Origin;
}
}  // namespace

bool WebOriginAllowed(const std::optional<QString>& Origin, const QStringList& Own, const QString& Allowed) {
  // Browsers send an Origin with every WebSocket upgrade, so a request without one comes from
  // another kind of client and is let through. A header that is present but empty is refused
  // below.
  if (!Origin) return true;
  const QString key = OriginKey(*Origin);
  if (key.isEmpty()) return false;
  for (const QString& o : Own)
    if (OriginKey(o) == key) return true;
  for (const QString& o : Allowed.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
    if (OriginKey(o) == key) return true;
  return false;
}

QString WebLogText(const QByteArray& Utf16Le, bool Cut) {
  QStringDecoder decode(QStringConverter::Utf16LE);
  // Clearing the lowest bit drops half a UTF-16 unit at the end: 7 bytes are decoded as 6, giving
  // 3 units.
  QString text = decode(QByteArrayView(Utf16Le.constData(), Utf16Le.size() & ~qsizetype(1)));
  if (Cut) {
    // With Cut set, the text may begin in the middle of a line, so everything up to the first line
    // feed goes. If there is none, no complete line start is known and the result is empty.
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    text = lf < 0 ? QString() : text.mid(lf + 1);
  }
  return text;
}

// Puts a fixed "00" before four decimals, whatever the size of the number: 1.5 gives "001.5000",
// 12.5 gives "0012.5000" and -1.5 gives "-001.5000". NaN and infinity count as 0.
QString WebRateText(double Rate) {
  if (!std::isfinite(Rate)) Rate = 0;
  QString s = QStringLiteral("00") + QString::number(std::fabs(Rate), 'f', 4);
  // The sign is decided after rounding, so -0.00001 shows as "000.0000" without a minus.
  if (Rate < 0 && s != QStringLiteral("000.0000")) s = QStringLiteral("-") + s;
  return s;
}

// Works in one pass over the source, so the "&" of an entity just written is not escaped again.
QString HtmlEscaped(const QString& Text) {
  QString out;
  out.reserve(Text.size());
  for (QChar c : Text) {
    switch (c.unicode()) {
      case '&': out += QStringLiteral("&amp;"); break;
      case '<': out += QStringLiteral("&lt;"); break;
      case '>': out += QStringLiteral("&gt;"); break;
      case '\'': out += QStringLiteral("&#39;"); break;
      case '"': out += QStringLiteral("&quot;"); break;
      default: out += c;
    }
  }
  return out;
}

// A CR becomes the visible break and LF is dropped, so CR LF gives one break, not two. A lone LF
// disappears without a break.
QString WebStatesTransform(const QString& Text) {
  QString s = Text;
  s.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  s.remove(QLatin1Char('\n'));
  s.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
  return s;
}

QString WebCommandsTransform(const QString& Text) {
  QString s = Text;
  s.replace(QLatin1Char('"'), QLatin1Char('\''));
  s.remove(QLatin1Char('\n'));
  s.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
  return s;
}

// Rebuilds names and text from all states and returns true only if the text differs from the last
// one by more than letter case.
bool TORVWebControlStates_Manager::Evaluate(const QVector<TWebControlState>& States) {
  QString text = QStringLiteral("<ORVWebStateCommands_Dynamic>");
  FORVWebControlStateName.clear();
  int n = 0;
  for (const TWebControlState& s : States) {
    if (!s.Present || (!s.HasColor && s.ID.isEmpty() && s.Command.isEmpty() && s.Comment.isEmpty())) {
      // The empty name keeps the list in step with States, while n counts only the objects
      // written. With the second of three states absent, there are three names but objects 0 and
      // 1.
      FORVWebControlStateName << QString();
      continue;
    }
    const QString ch = QStringLiteral("<Channel='") + QString::number(s.ChannelNr) + QStringLiteral("'>");
    const QString idColor = QStringLiteral("<ID='") + HtmlEscaped(s.ID) + QStringLiteral("'>") + QStringLiteral("<Color='") +
                            HtmlEscaped(s.ColorHex) + QStringLiteral("'>");
    FORVWebControlStateName << ch + idColor + QStringLiteral("\r\n") + s.Comment;
    text += QStringLiteral("<ORVWebStateObject='") + QString::number(n) + QStringLiteral("'>") + ch + idColor +
            QStringLiteral("<Command>") + HtmlEscaped(s.Command) + QStringLiteral("</Command>") +
            QStringLiteral("<Comment>") + HtmlEscaped(s.Comment) + QStringLiteral("</Comment>") +
            QStringLiteral("</ORVWebStateObject>");
    ++n;
  }
  text += QStringLiteral("</ORVWebStateCommands_Dynamic>");
  FORVWebControlStates = WebStatesTransform(text);
  if (FORVWebControlStates.compare(FORVWebControlStates_Old, Qt::CaseInsensitive) == 0) return false;
  FORVWebControlStates_Old = FORVWebControlStates;
  return true;
}

// An index out of range gives the same empty string as a state that was skipped.
QString TORVWebControlStates_Manager::GetORVWebControlStateName(int Index) const {
  return Index >= 0 && Index < FORVWebControlStateName.size() ? FORVWebControlStateName[Index] : QString();
}

QString TORVWebCommand::SendString() const {
  // An entry without commands yields nothing at all, which is how WebCommands knows to leave it
  // out.
  if (FCommands.isEmpty()) return QString();
  return QStringLiteral("<ID='") + HtmlEscaped(FID) + QStringLiteral("'>") + QStringLiteral("<MediaType='") +
         HtmlEscaped(FMediaType) + QStringLiteral("'>") + FCommands + QStringLiteral("<Comment_Object='") +
         HtmlEscaped(FComment_Object) + QStringLiteral("'>") + QStringLiteral("<Comment_IA='") +
         HtmlEscaped(FComment_Dataset) + QStringLiteral("'>");
}

// Finds or creates the entry. Call it with FAccess_CS held and use the pointer only under that
// lock, since another thread could remove the entry. The key keeps the ID exactly as given; only
// FID has its line breaks replaced.
TORVWebCommand* TORVWebCommands_Manager::Entry(const QString& aID) {
  auto it = FWebCommands.find(aID);
  if (it == FWebCommands.end()) {
    it = FWebCommands.insert(aID, TORVWebCommand());
    it->FID = NoLineBreaks(aID);
  }
  return &it.value();
}

void TORVWebCommands_Manager::Changed() {
  // The counter is optional; without one, changes are stored but not signalled.
  if (FChangedTag) FChangedTag->fetch_add(1);
}

namespace {
// The command markup as the page receives it, with our trigger marker in front. The markup is
// built by the program with its attribute values escaped: escaping it again would turn "&#39;"
// into "&amp;#39;" and the markup's own "<" into text.
QString CommandsWithTrigger(const TORVWebCommand& c, const QString& Commands) {
  const QString markup = NoLineBreaks(Commands);
  if (c.FMediaType.contains(QStringLiteral("[Triggered]")))
    return QStringLiteral("<Command Type='IA_Object_TriggerStart'></Command>") + markup;
  return markup;
}
}  // namespace

void TORVWebCommands_Manager::AddOrUpdateObjectByID(const QString& aID, const QString& aMediaType,
                                                    const QString& aCommands, const QString& aComment) {
  if (ProgramNotRunning.load() || aID.isEmpty()) return;
  std::lock_guard<std::recursive_mutex> lock(FAccess_CS);
  TORVWebCommand* c = Entry(aID);
  // The media type has to be set before the commands, because CommandsWithTrigger reads it from
  // the entry to decide on the trigger marker.
  c->FMediaType = NoLineBreaks(aMediaType);
  c->FCommands = CommandsWithTrigger(*c, aCommands);
  c->FComment_Object = NoLineBreaks(aComment);
  Changed();
}

// Replaces the commands and the dataset comment but leaves media type and object comment alone.
// The trigger marker therefore follows the stored media type; an entry created here has none and
// gets no marker.
void TORVWebCommands_Manager::AddOrUpdateCommandsForObjectByID(const QString& aID, const QString& aCommands,
                                                               const QString& aComment) {
  if (ProgramNotRunning.load() || aID.isEmpty()) return;
  std::lock_guard<std::recursive_mutex> lock(FAccess_CS);
  TORVWebCommand* c = Entry(aID);
  c->FCommands = CommandsWithTrigger(*c, aCommands);
  c->FComment_Dataset = NoLineBreaks(aComment);
  Changed();
}

bool TORVWebCommands_Manager::RemoveCommandByID(const QString& aID) {
  std::lock_guard<std::recursive_mutex> lock(FAccess_CS);
  return FWebCommands.remove(aID) > 0;
}

void TORVWebCommands_Manager::ClearAllWebCommands() {
  std::lock_guard<std::recursive_mutex> lock(FAccess_CS);
  FWebCommands.clear();
}

// Builds the whole list under the lock, so the text shows one consistent state. Nr rises only for
// entries that are written, which leaves no gaps in the numbering.
QString TORVWebCommands_Manager::WebCommands() {
  std::lock_guard<std::recursive_mutex> lock(FAccess_CS);
  QString text = QStringLiteral("<ORVWebCommands_Dynamic>");
  int n = 0;
  for (const TORVWebCommand& c : FWebCommands) {
    const QString s = c.SendString();
    if (s.isEmpty()) continue;
    text += QStringLiteral("<ORVWebObject Nr='") + QString::number(n++) + QStringLiteral("'>") + s +
            QStringLiteral("</ORVWebObject>");
  }
  return text + QStringLiteral("</ORVWebCommands_Dynamic>");
}
