/*
 * Builds a curve file's bytes in memory, so a test can choose any values without a stored file.
 */
#include "EditorsTestSupport.h"

#include <QtEndian>

namespace edtest {

QByteArray CurveFileBytes(const std::vector<int32_t>& Values) {
  QByteArray out;
  const auto put32 = [&](int32_t V) {
    char b[4];
    qToLittleEndian(V, b);
    out.append(b, 4);
  };
  const QString header = QStringLiteral("ORV-Caldrix2-Curve-file");
  // The length counts UTF-16 units, not bytes: 23 here, followed by 46 bytes.
  put32(int32_t(header.size()));
  for (QChar c : header) {
    char b[2];
    qToLittleEndian(uint16_t(c.unicode()), b);
    out.append(b, 2);
  }
  put32(0);
  for (int32_t v : Values) put32(v);
  return out;
}

}  // namespace edtest
