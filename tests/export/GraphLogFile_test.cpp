// The older export graph's own log file. Its bus handler runs on whichever thread posts (an
// element's streaming thread) and must only queue the line: the lines reach the file in their
// order, written by the file's own thread.

#include "export/Export_DSGraph.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPosters = 4, kLinesEach = 500;

void PostWarnings(GstElement* Pipeline, int Poster) {
  for (int i = 0; i < kLinesEach; ++i) {
    const gstown::TError e(gstown::Adopt,
                           g_error_new(GST_CORE_ERROR, GST_CORE_ERROR_FAILED, "poster %d line %d", Poster, i));
    gst_element_post_message(Pipeline, gst_message_new_warning(GST_OBJECT(Pipeline), e.get(), "test"));
  }
}

// Reads the FIFO until Done is set and nothing more waits in it. Opened for writing too, so that
// the pipe never ends between two writers.
std::string ReadUntilDone(const QString& Path, const std::atomic<bool>& Done) {
  std::string out;
  const int fd = ::open(Path.toLocal8Bit().constData(), O_RDWR);
  if (fd < 0) return out;
  char buf[4096];
  for (;;) {
    const bool last = Done.load();
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, last ? 0 : 100) > 0) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) out.append(buf, size_t(n));
      continue;
    }
    if (last) break;
  }
  ::close(fd);
  return out;
}

// The log file is a FIFO with no reader yet: a thread that opened it would wait for one. The
// posting threads finish on their own, so none of them opened the file; the file's own thread
// writes every line once the reader comes, each poster's lines in their order, and the pipeline's
// state lines posted after them come after them.
TEST(ExportGraphLogFile, PostingThreadsOnlyQueueAndEveryLineArrivesInOrder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.filePath(QStringLiteral("graph_log.txt"));
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  auto graph = std::make_unique<TQMT_DS_ExportGraph>();
  graph->SetLogFile(fifo);
  GstElement* pipeline = graph->Pipeline();
  std::future<void> posting = std::async(std::launch::async, [pipeline] {
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) posters.emplace_back(PostWarnings, pipeline, p);
    for (std::thread& t : posters) t.join();
  });
  const bool postedWithoutReader = posting.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  // The reader comes in any case, so that a poster waiting in an open goes on.
  std::string text;
  std::atomic<bool> written{false};
  std::thread reader([&] { text = ReadUntilDone(fifo, written); });
  posting.wait();
  gst_element_set_state(pipeline, GST_STATE_READY);
  graph.reset();  // every line written, the file closed
  written = true;
  reader.join();
  EXPECT_TRUE(postedWithoutReader) << "a posting thread waited for the log file";

  const QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const QRegularExpression warning(QStringLiteral(R"(^\S+ \S+ Warning \[ORV export graph\]: poster (\d) line (\d+) \(test\)$)"));
  std::vector<int> next(kPosters, 0);
  int lastWarning = -1, firstState = -1;
  for (int i = 0; i < lines.size(); ++i) {
    const QRegularExpressionMatch m = warning.match(lines[i]);
    if (m.hasMatch()) {
      const int poster = m.captured(1).toInt();
      ASSERT_LT(poster, kPosters) << lines[i].toStdString();
      EXPECT_EQ(m.captured(2).toInt(), next[size_t(poster)]) << lines[i].toStdString();
      next[size_t(poster)] = m.captured(2).toInt() + 1;
      lastWarning = i;
    } else if (lines[i].contains(QStringLiteral(" State: NULL -> READY")) && firstState < 0) {
      firstState = i;
    }
  }
  for (int p = 0; p < kPosters; ++p) EXPECT_EQ(next[size_t(p)], kLinesEach) << "poster " << p;
  EXPECT_GT(firstState, lastWarning) << text;
}

}  // namespace
