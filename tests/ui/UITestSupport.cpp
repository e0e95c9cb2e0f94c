/*
 * Collects log lines in one process-wide list while a LogRecorder is installed and lets tests
 * query them by tag or exact text; the mutex covers callbacks that arrive on other threads.
 */
#include "UITestSupport.h"

namespace uitest {
namespace {
std::mutex g_Mutex;
QList<TLogLine> g_Lines;
void Capture(const QString& Text, bool, const QString& Tag, bool) {
  std::scoped_lock lock(g_Mutex);
  g_Lines.append({Text, Tag});
}
}  // namespace

LogRecorder::LogRecorder() : FOld(GetLogCallback()) {
  {
    std::scoped_lock lock(g_Mutex);
    g_Lines.clear();
  }
  // Installed only after the clear, so no line captured for this recorder is wiped.
  SetLogCallback(&Capture);
}

LogRecorder::~LogRecorder() { SetLogCallback(FOld); }

QList<TLogLine> LogRecorder::Lines() const {
  std::scoped_lock lock(g_Mutex);
  return g_Lines;
}

QStringList LogRecorder::Texts(const QString& Tag) const {
  QStringList out;
  for (const TLogLine& l : Lines())
    if (l.Tag == Tag) out << l.Text;
  return out;
}

bool LogRecorder::Has(const QString& Text) const {
  for (const TLogLine& l : Lines())
    if (l.Text == Text) return true;
  return false;
}

}  // namespace uitest
