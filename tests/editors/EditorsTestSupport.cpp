#include "EditorsTestSupport.h"

#include <QtEndian>

#include <mutex>

namespace edtest {
namespace {
std::mutex g_Mutex;
QStringList g_Lines;
void Capture(const QString& Text, bool, const QString&, bool) {
  std::scoped_lock lock(g_Mutex);
  g_Lines.append(Text);
}
}  // namespace

LogRecorder::LogRecorder() : FOld(GetLogCallback()) {
  {
    std::scoped_lock lock(g_Mutex);
    g_Lines.clear();
  }
  SetLogCallback(&Capture);
}

LogRecorder::~LogRecorder() { SetLogCallback(FOld); }

QStringList LogRecorder::Texts() const {
  std::scoped_lock lock(g_Mutex);
  return g_Lines;
}

bool LogRecorder::Contains(const QString& Part) const {
  for (const QString& l : Texts())
    if (l.contains(Part)) return true;
  return false;
}

QByteArray CurveFileBytes(const std::vector<int32_t>& Values) {
  QByteArray out;
  const auto put32 = [&](int32_t V) {
    char b[4];
    qToLittleEndian(V, b);
    out.append(b, 4);
  };
  const QString header = QStringLiteral("ORV-Caldrix2-Curve-file");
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
