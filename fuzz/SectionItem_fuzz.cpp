// libFuzzer target of the sectioned document reader: any bytes become a document, and every
// section and key that the bytes show (taken as UTF-16 and as 8-bit text) is read through every
// typed reader, in file order and again out of order. Then every value found is written as a
// string and must read back unchanged. Nothing may crash, hang or leak.

#include "core/Datei_SectionItem.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr qsizetype kMaxNames = 48;  // keeps one run short on large inputs

void CollectNames(const QString& Text, QStringList& Sections, QStringList& Keys, QStringList& Values) {
  QString text = Text;
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const QString& line : lines) {
    if (line.startsWith(QLatin1Char('['))) {
      if (Sections.size() < kMaxNames) Sections << line.mid(1, line.size() - 2);
    } else if (Keys.size() < kMaxNames) {
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      Keys << (eq < 0 ? line : line.left(eq));
      Values << (eq < 0 ? line : line.mid(eq + 1));
    }
  }
}

void ReadEverything(TSectionItemDatei& D, const QStringList& Sections, const QStringList& Keys) {
  for (const QString& s : Sections) {
    for (const QString& k : Keys) {
      (void)D.ReadString(s, k, QStringLiteral("d"));
      (void)D.ReadText(s, k, QString());
      (void)D.ReadInteger(s, k, -1);
      (void)D.ReadFloat(s, k, -1.5);
      (void)D.ReadBoolean(s, k, false);
      (void)D.ReadTRect(s, k, TRect{1, 2, 3, 4});
      (void)D.ReadTFileTime(s, k, TFileTime(0x600000005));
      uint8_t buffer[16] = {};
      D.ReadBuffer(s, k, buffer, sizeof buffer);
      QByteArray bytes;
      (void)D.ReadByteArray(s, k, bytes);
      std::vector<int32_t> ints;
      D.ReadIntegerArray(s, k, ints);
    }
    TORVFont font;
    D.ReadFont(s, font);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static QTemporaryDir dir;
  if (!dir.isValid()) return 0;
  const QString path = dir.filePath(QStringLiteral("fuzz.orv"));
  const QByteArray bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(bytes);
  }

  QStringList sections, keys, values;
  CollectNames(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2),
               sections, keys, values);
  CollectNames(QString::fromLatin1(bytes), sections, keys, values);
  sections << QStringLiteral("ORV-FileSettings") << QStringLiteral("Missing");

  {
    TSectionItemDatei d;
    d.SetDateiName(path);
    if (d.PrepareReading()) ReadEverything(d, sections, keys);
  }
  {
    // Out of order, after a search stopped by a line limit: the cache and the limits.
    TSectionItemDatei d;
    d.SetDateiName(path);
    if (d.PrepareReading()) {
      if (!sections.isEmpty() && !keys.isEmpty()) (void)d.ReadBoolean(sections.last(), keys.first(), false, 3, 5);
      QStringList reversed = sections;
      std::reverse(reversed.begin(), reversed.end());
      ReadEverything(d, reversed, keys);
    }
  }

  // Any text written as a string value reads back unchanged (texts holding the control pair
  // characters FF and VT themselves are the stored form's one ambiguity).
  const QString doc = dir.filePath(QStringLiteral("roundtrip.orv"));
  QStringList written;
  {
    TSectionItemDatei w;
    w.SetDateiName(doc);
    if (!w.PrepareWriting()) return 0;
    for (const QString& v : values) {
      if (v.contains(QChar(0x0C)) || v.contains(QChar(0x0B))) continue;
      w.WriteString(QStringLiteral("S"), QStringLiteral("k%1").arg(written.size()), v);
      written << v;
    }
    w.WriteString(QStringLiteral("S"), QStringLiteral("all"), QString::fromLatin1(bytes));
  }
  TSectionItemDatei r;
  r.SetDateiName(doc);
  if (!r.PrepareReading()) std::abort();
  for (qsizetype i = 0; i < written.size(); ++i)
    if (r.ReadString(QStringLiteral("S"), QStringLiteral("k%1").arg(i), QStringLiteral("<none>")) != written[i]) std::abort();
  const QString all = QString::fromLatin1(bytes);
  if (!all.contains(QChar(0x0C)) && !all.contains(QChar(0x0B)) &&
      r.ReadString(QStringLiteral("S"), QStringLiteral("all"), QStringLiteral("<none>")) != all)
    std::abort();
  return 0;
}
