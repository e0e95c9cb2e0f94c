// libFuzzer target of the sectioned document reader: any bytes become a document, and every
// key that the bytes show (as UTF-16 or as 8-bit text) is read in its section as a string and
// through the typed readers in turn, in file order and again out of order. Then every value found is written as a
// string and must read back unchanged, and a document taken through the read-ahead of large
// documents must read as through the reader's own walk. Nothing may crash, hang or leak. The
// files lie in RAM.

#include "FuzzSupport.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_SectionItem_Internal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

constexpr qsizetype kMaxPairs = 256;  // keeps one run short on large inputs

struct TPair {
  QString Section;
  QString Key;
};

// Each key with the section above it, in file order; lines without '=' count as keys too.
void CollectNames(const QString& Text, std::vector<TPair>& Pairs, QStringList& Values) {
  QString text = Text;
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QString section;
  for (const QString& line : lines) {
    if (qsizetype(Pairs.size()) >= kMaxPairs) break;
    if (line.startsWith(QLatin1Char('['))) {
      section = line.mid(1, line.size() - 2);
      Pairs.push_back({section, QStringLiteral("Missing")});
    } else {
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      Pairs.push_back({section, eq < 0 ? line : line.left(eq)});
      Values << (eq < 0 ? line : line.mid(eq + 1));
    }
  }
}

// Every key through the string reader and one typed reader, the typed readers taken in turn
// (Shift moves them on, so a second pass gives each key other readers).
void ReadEverything(TSectionItemDatei& D, const std::vector<TPair>& Pairs, size_t Shift) {
  for (size_t i = 0; i < Pairs.size(); ++i) {
    const QString& s = Pairs[i].Section;
    const QString& k = Pairs[i].Key;
    (void)D.ReadString(s, k, QStringLiteral("d"));
    switch ((i + Shift) % 10) {
      case 0: (void)D.ReadText(s, k, QString()); break;
      case 1: (void)D.ReadInteger(s, k, -1); break;
      case 2: (void)D.ReadFloat(s, k, -1.5); break;
      case 3: (void)D.ReadBoolean(s, k, false); break;
      case 4: (void)D.ReadTRect(s, k, TRect{1, 2, 3, 4}); break;
      case 5: (void)D.ReadTFileTime(s, k, TFileTime(0x600000005)); break;
      case 6: {
        uint8_t buffer[16] = {};
        D.ReadBuffer(s, k, buffer, sizeof buffer);
        break;
      }
      case 7: {
        QByteArray bytes;
        (void)D.ReadByteArray(s, k, bytes);
        break;
      }
      case 8: {
        std::vector<int32_t> ints;
        D.ReadIntegerArray(s, k, ints);
        break;
      }
      default: {
        TORVFont font;
        D.ReadFont(s, font);
        break;
      }
    }
  }
}

// The values and integers of every pair, in file order and backwards, with the read-ahead of
// large documents on or off: both must give the same.
QStringList ReadValues(const QString& Path, const std::vector<TPair>& Pairs, bool Ahead) {
  sectionitem_detail::SetScanAheadFrom(Ahead ? 0 : std::numeric_limits<int64_t>::max(), 1);
  QStringList out;
  for (const bool backwards : {false, true}) {
    TSectionItemDatei d;
    d.SetDateiName(Path);
    if (!d.PrepareReading()) continue;
    for (size_t i = 0; i < Pairs.size(); ++i) {
      const TPair& p = backwards ? Pairs[Pairs.size() - 1 - i] : Pairs[i];
      out << d.ReadString(p.Section, p.Key, QStringLiteral("<none>")) + QString::number(d.ReadInteger(p.Section, p.Key, -7));
    }
  }
  sectionitem_detail::SetScanAheadFrom(int64_t(1) << 20, 16);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QTemporaryDir& dir = fuzzsupport::RamDir("SectionItem_fuzz");
  if (!dir.isValid()) return 0;
  const QString path = dir.filePath(QStringLiteral("fuzz.orv"));
  if (!fuzzsupport::WriteFile(path, Data, Size)) return 0;
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Data), qsizetype(Size));

  std::vector<TPair> pairs;
  QStringList values;
  // The names as the reader will see them: UTF-16 when the second byte is zero, else 8-bit.
  if (bytes.size() >= 2 && bytes[1] == 0)
    CollectNames(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2),
                 pairs, values);
  else
    CollectNames(QString::fromLatin1(bytes), pairs, values);
  pairs.push_back({QStringLiteral("ORV-FileSettings"), QStringLiteral("Is-WideStringFile")});
  pairs.push_back({QStringLiteral("Missing"), QStringLiteral("Missing")});

  {
    TSectionItemDatei d;
    d.SetDateiName(path);
    if (d.PrepareReading()) ReadEverything(d, pairs, 0);
  }
  {
    // Out of order, after a search stopped by a line limit: the cache and the limits.
    TSectionItemDatei d;
    d.SetDateiName(path);
    if (d.PrepareReading()) {
      (void)d.ReadBoolean(pairs.back().Section, pairs.front().Key, false, 3, 5);
      std::vector<TPair> reversed(pairs.rbegin(), pairs.rbegin() + std::min<size_t>(pairs.size(), 32));
      ReadEverything(d, reversed, 5);
    }
  }

  if (ReadValues(path, pairs, false) != ReadValues(path, pairs, true)) std::abort();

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
