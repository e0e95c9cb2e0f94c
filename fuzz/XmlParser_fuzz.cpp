// libFuzzer target of the XML tag parser: any bytes become a document, read with tag lists
// taken from the element names the bytes show (plain and "@CDATA") and with the empty list
// (the whole document printed); every text between '>' and '<' is also read as an internet
// date. Nothing may crash, hang or leak; results end with a line break or are empty.

#include "core/QMT_XML_Parser.h"

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr qsizetype kMaxTags = 16;  // keeps one run short on large inputs

QString TagListOf(const QString& Text) {
  static const QRegularExpression names(QStringLiteral("<([A-Za-z_][A-Za-z0-9_.:-]{0,30})"));
  QStringList lines;
  QString previous;
  for (auto it = names.globalMatch(Text); it.hasNext() && lines.size() < kMaxTags;) {
    const QString name = it.next().captured(1);
    if (!previous.isEmpty()) lines << previous + QLatin1Char('.') + name;
    lines << name << name + QStringLiteral("@CDATA");
    previous = name;
  }
  return QStringLiteral("[Default]\n") + lines.join(QLatin1Char('\n'));
}

void CheckEnding(const QString& Result) {
  if (!Result.isEmpty() && !Result.endsWith(QStringLiteral("\r\n"))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  const QString text = QString::fromUtf8(bytes);
  CheckEnding(GetXMLTagTextFromBytes(bytes, TagListOf(text), QStringLiteral("fuzz")));
  CheckEnding(GetXMLTagTextFromBytes(bytes, QString(), QStringLiteral("fuzz")));
  const QStringList pieces = text.split(QLatin1Char('>'));
  for (qsizetype i = 0; i < pieces.size() && i < kMaxTags; ++i) {
    QDateTime when;
    ParseRFC822Date(pieces[i].section(QLatin1Char('<'), 0, 0), when);
  }
  QDateTime when;
  ParseRFC822Date(text, when);
  return 0;
}
