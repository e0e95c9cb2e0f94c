/*
 * Pulls chosen values out of an XML document as lines of tagged text, and reads the date format
 * used in internet mail and feeds. SetText and Prepare, in that order, turn the tag list into
 * paths; the document is checked for depth and loaded into a tree, and WalkDocument tries every
 * path on each parent node. Recognised dates are rewritten in the program's own form on the way
 * out. A document that cannot be read is logged and gives an empty text, the same answer as one
 * without a match.
 */
#include "core/QMT_XML_Parser.h"

#include "core/Globale_Definitionen_Formats.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"

#include <QDomDocument>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <utility>

namespace {

const QString kTag = QStringLiteral("ORV XML-parser");
// The document object frees and prints its tree recursively; deeper documents are refused
// rather than risk the stack.
constexpr int kMaxDepth = 2000;

// An element whose only content is plain text (CDATA content is asked for with "@CDATA").
bool IsTextElement(const QDomNode& Node) {
  if (!Node.isElement()) return false;
  const QDomNodeList children = Node.childNodes();
  // An element without content counts too and gives an empty value; one with a comment or a child
  // element beside its text does not.
  return children.isEmpty() || (children.size() == 1 && children.at(0).nodeType() == QDomNode::TextNode);
}

QString DateValue(const QDomNode& Child, const QString& Value) {
  QDateTime when;
  // The name is compared with its case: pubDate qualifies, pubdate does not. A value that does not
  // parse goes out unchanged.
  if (!Value.isEmpty() && Child.nodeName().contains(QLatin1String("Date")) && ParseRFC822Date(Value, when))
    return DateTimeToStrProgram(when);
  return Value;
}

// Writes at most one line per parent: the first child that fits ends the search, and later ones
// with the same name are passed over.
void TryElement(const TTagListElement& Element, const QDomNode& Parent, int32_t Level, QString& Result) {
  for (QDomNode child = Parent.firstChild(); !child.isNull(); child = child.nextSibling()) {
    bool match = false;
    if (!Element.CData) {
      match = IsTextElement(child) && Element.TagsMatchToNode(child, Level);
    } else {
      match = child.hasChildNodes() && child.firstChild().isCDATASection() && Element.TagsMatchToNode(child, Level);
    }
    if (!match) continue;
    const QString value = DateValue(child, child.toElement().text());
    // The tag is the whole path from the list, such as item.title. text() returns entities decoded
    // and they are not encoded again, so a value can hold a bare ampersand.
    Result += QLatin1Char('<') + Element.TagStr + QLatin1Char('>') + value + QStringLiteral("</") + Element.TagStr +
              QStringLiteral(">\r\n");
    return;
  }
}

// Depth first from the document element; every element is the parent in one pass.
void WalkDocument(const QDomElement& Root, const TTagList& Tags, QString& Result) {
  std::vector<std::pair<QDomNode, int32_t>> stack{{Root, 0}};
  while (!stack.empty()) {
    auto [node, level] = std::move(stack.back());
    stack.pop_back();
    // For one parent the lines follow the order of the tag list, not that of the document.
    for (int32_t i = 0; i < Tags.Count(); ++i)
      if (const TTagListElement* element = Tags.GetElement(i)) TryElement(*element, node, level, Result);
    // Children are pushed first to last and that part is then turned round: A, B, C becomes C, B,
    // A, so A is taken next and the walk keeps document order. Nodes without children cannot be a
    // parent and are left out.
    const size_t mark = stack.size();
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
      if (child.hasChildNodes()) stack.emplace_back(child, level + 1);
    std::reverse(stack.begin() + qsizetype(mark), stack.end());
  }
}

bool NestingWithinLimit(const QByteArray& Document) {
  // Streaming needs no tree, so the depth is known before QDomDocument builds one. Depth 2000
  // passes, 2001 does not. The loop also ends at a syntax error, because atEnd() is true then.
  QXmlStreamReader reader(Document);
  int depth = 0;
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType t = reader.readNext();
    if (t == QXmlStreamReader::StartElement && ++depth > kMaxDepth) return false;
    if (t == QXmlStreamReader::EndElement) --depth;
  }
  return true;  // other errors are reported by the document object
}

bool AllDigits(const QString& S) {
  if (S.isEmpty()) return false;
  for (const QChar c : S)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Characters Pos .. Pos+Len-1, counted from 1; shorter at the end of the text.
QString Sub(const QString& S, qsizetype Pos, qsizetype Len) { return Pos < 1 ? QString() : S.mid(Pos - 1, Len); }

bool NumberAt(const QString& S, qsizetype Pos, qsizetype Len, int& Value) {
  const QString part = Sub(S, Pos, Len);
  // A field cut short by the end of the text fails instead of giving a smaller number, and toInt()
  // alone would accept a sign. Value changes only on success.
  if (part.size() != Len || !AllDigits(part)) return false;
  Value = part.toInt();
  return true;
}

}  // namespace

// ---- tag list ----

bool TTagListElement::TagsMatchToNode(const QDomNode& InputXMLNode, int32_t Level) const {
  const qsizetype m = Names.size();
  // Level is the depth of the node's parent, 0 for the document element, which itself can never be
  // part of a path. For a title inside rss, channel and item, Level is 2: item.title and
  // channel.item.title fit, while rss.channel.item.title would need 3.
  if (m == 0 || Level < m - 1) return false;
  QDomNode node = InputXMLNode;
  // Compares from the last name upwards, so a path has to fit only the end of the node's own path.
  for (qsizetype i = m - 1; i >= 0; --i) {
    if (node.isNull() || !SameTextCI(node.nodeName(), Names[i])) return false;
    node = node.parentNode();
  }
  return true;
}

void TTagList::SetText(const QString& Text) {
  FLines = SplitTextLines(Text);
  FElements.clear();
}

void TTagList::Prepare() {
  FElements.clear();
  if (!FLines.isEmpty() && FLines.first().contains(QLatin1String("[Default]"))) FLines.removeFirst();
  // One slot for each line; an empty line leaves its slot null, which callers of GetElement have
  // to check.
  FElements.resize(size_t(FLines.size()));
  try {
    for (qsizetype i = 0; i < FLines.size(); ++i) {
      QString line = FLines[i];
      if (line.isEmpty()) continue;
      auto element = std::make_unique<TTagListElement>();
      const qsizetype at = line.indexOf(QLatin1Char('@'));
      // title@CDATA becomes the name title with CData set; any other word after the @ is cut off
      // without effect. An @ at the very end stays part of the name.
      if (at >= 0 && at != line.size() - 1) {
        QString rest = line;
        line = SplitOffFirst(rest, QStringLiteral("@"), false);
        element->CData = rest.startsWith(QLatin1String("CDATA"));
      }
      element->TagStr = line;
      QString names = line;
      while (!names.isEmpty()) {
        const QString part = SplitOffFirst(names, QStringLiteral("."), true);
        if (!part.isEmpty()) element->Names.append(part);
      }
      FElements[size_t(i)] = std::move(element);
    }
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("TTagList.Prepare exception: ") + QString::fromUtf8(e.what()), true, false, kTag);
  }
}

const TTagListElement* TTagList::GetElement(int32_t Index) const {
  if (Index < 0 || Index >= int32_t(FElements.size())) return nullptr;
  return FElements[size_t(Index)].get();
}

// ---- producing the text ----

QString GetXMLTagTextFromBytes(const QByteArray& Document, const QString& TagList, const QString& SourceName) {
  QString result;
  try {
    TTagList tags;
    tags.SetText(TagList);
    tags.Prepare();
    if (!NestingWithinLimit(Document)) {
      LogEntry(QStringLiteral("XML document nested too deeply [") + SourceName + QLatin1Char(']'), true, false, kTag);
      return QString();
    }
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    if (!doc.setContent(Document, &error, &line, &column)) {
      LogEntry(QStringLiteral("XML document cannot be read [") + SourceName + QStringLiteral("]: ") + error +
                   QStringLiteral(" (line %1, column %2)").arg(line).arg(column),
               true, false, kTag);
      return QString();
    }
    // With no tags given, the whole document is returned instead of a selection.
    if (tags.Count() == 0) result = doc.toString();
    else if (!doc.documentElement().isNull()) WalkDocument(doc.documentElement(), tags, result);
  } catch (const std::exception& e) {
    LogEntry(QString::fromUtf8(e.what()), true, false, kTag);
    result.clear();
  }
  QString joined;
  for (const QString& l : SplitTextLines(result)) joined += l + QStringLiteral("\r\n");
  return joined;
}

QString GetXMLTagText(const QString& FileName, const QString& TagList) {
  // A missing file gives an empty text without a log entry, unlike one that exists but cannot be
  // opened.
  if (!FileExistsEx(FileName)) return QString();
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) {
    LogEntry(QStringLiteral("XML file cannot be opened [") + FileName + QStringLiteral("]: ") + file.errorString(),
             true, false, kTag);
    return QString();
  }
  return GetXMLTagTextFromBytes(file.readAll(), TagList, FileName);
}

// ---- internet dates ----

bool ParseRFC822Date(const QString& Text, QDateTime& DateTime) {
  static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct TZone {
    const char* Name;
    int Hours;
  };
  // Hours to add to reach UTC, so zones west of it are positive: 04:00 EST is 09:00 UTC.
  static const TZone kZones[] = {{"UT", 0},  {"GMT", 0}, {"EST", 5}, {"EDT", 4}, {"CST", 6},
                                 {"CDT", 5}, {"MST", 7}, {"MDT", 6}, {"PST", 8}, {"PDT", 7},
                                 {"Z", 0},   {"A", 1},   {"M", 12},  {"N", -1},  {"Y", -12}};

  if (!Text.contains(QLatin1Char(','))) return false;
  bool weekday = false;
  for (const char* d : kDays) weekday = weekday || Text.startsWith(QLatin1String(d));
  if (!weekday) return false;
  // Skips weekday, comma and blank; the weekday is not compared with the date. Positions below
  // count from 1 in the rest: in 10 Jun 2003 04:00:00 EST the day is at 1, the month at 4 and the
  // year at 8.
  const QString s = Text.mid(5);

  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (!NumberAt(s, 1, 2, day)) return false;
  const QString monthName = Sub(s, 4, 3);
  for (int m = 0; m < 12 && month == 0; ++m)
    if (monthName == QLatin1String(kMonths[m])) month = m + 1;
  if (month == 0) return false;
  int yearDigits = 4;
  if (!NumberAt(s, 8, 4, year)) {
    yearDigits = 2;
    if (!NumberAt(s, 8, 2, year)) return false;
  }
  // The hour starts one blank after the year, at 13 with four digits and at 11 with two. In the
  // example the zone is then at p + 9, which is 22.
  const qsizetype p = 9 + yearDigits;
  if (!NumberAt(s, p, 2, hour) || !NumberAt(s, p + 3, 2, minute)) return false;
  if (!NumberAt(s, p + 6, 2, second)) second = 0;

  qsizetype pos = p + 9;
  int zoneHours = 0;
  const QString zone = Sub(s, pos, 3);
  if (!zone.isEmpty() && zone[0] != u'+' && zone[0] != u'-') {
    bool known = false;
    // The longest name is tried first, otherwise MST would be read as the one-letter zone M. pos
    // moves past the name, so an offset may follow directly, as in GMT+0200.
    for (qsizetype len = zone.size(); len >= 1 && !known; --len) {
      const QString name = zone.left(len);
      for (const TZone& z : kZones)
        if (name == QLatin1String(z.Name)) {
          zoneHours = z.Hours;
          pos += len;
          known = true;
          break;
        }
    }
    if (!known) return false;
  }
  const bool positive = Sub(s, pos, 1) == QLatin1String("+");
  ++pos;
  int offsetHours = 0, offsetMinutes = 0;
  // After a bare zone name pos lies beyond the end and both offsets stay 0. The same holds when
  // the text ends after the seconds, which then counts as UTC.
  if (pos <= s.size()) {
    if (!NumberAt(s, pos, 2, offsetHours) || !NumberAt(s, pos + 2, 2, offsetMinutes)) return false;
  }

  const QDate date(year, month, day);
  if (!date.isValid() || hour > 23 || minute > 59 || second > 59) return false;
  int64_t shiftSeconds = int64_t(zoneHours) * 3600;
  const int64_t offsetSeconds = int64_t(offsetHours) * 3600 + int64_t(offsetMinutes) * 60;
  // An offset ahead of UTC is taken off, one behind it added: 04:00 +0200 is 02:00 UTC and 04:00
  // -0530 is 09:30 UTC.
  shiftSeconds += positive ? -offsetSeconds : offsetSeconds;
  // The local time of that moment (its own daylight-saving state, not today's).
  DateTime = QDateTime(date, QTime(hour, minute, second), Qt::UTC).addSecs(shiftSeconds).toLocalTime();
  return DateTime.isValid();
}
