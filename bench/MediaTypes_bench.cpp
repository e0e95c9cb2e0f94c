// Describing a media file (inspection into stream infos) next to the discoverer run alone,
// and the re-check of an unchanged file next to one inspection.

#include "BenchFloor.h"
#include "BenchRunner.h"

#include "media_types/QMT_GStreamer_Owners.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Inspection.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gst/gst.h>

#include <cstring>

namespace {

QTemporaryDir& Dir() {
  static QTemporaryDir d;
  return d;
}

QString MakeWav() {
  const QString p = Dir().path() + QStringLiteral("/b.wav");
  const uint32_t rate = 48000, frames = 48000;
  QByteArray w("RIFF");
  auto put32 = [&w](uint32_t v) { w.append(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&w](uint16_t v) { w.append(reinterpret_cast<const char*>(&v), 2); };
  put32(36 + frames * 4);
  w.append("WAVEfmt ");
  put32(16), put16(1), put16(2), put32(rate), put32(rate * 4), put16(4), put16(16);
  w.append("data");
  put32(frames * 4);
  w.append(QByteArray(qsizetype(frames * 4), '\0'));
  QFile f(p);
  if (f.open(QIODevice::WriteOnly)) f.write(w);
  return p;
}

QString MakeWebm() {
  const QString p = Dir().path() + QStringLiteral("/b.webm");
  gst_init(nullptr, nullptr);
  const QString d = QStringLiteral(
                        "videotestsrc num-buffers=50 ! video/x-raw,width=320,height=240,framerate=25/1 ! vp8enc "
                        "deadline=1 ! webmmux name=m ! filesink location=\"%1\" audiotestsrc num-buffers=86 ! "
                        "audioconvert ! vorbisenc ! m.")
                        .arg(p);
  const gstown::TElement pipe(gstown::Sink, gst_parse_launch(d.toUtf8().constData(), nullptr));
  if (!pipe) return p;
  gst_element_set_state(pipe.get(), GST_STATE_PLAYING);
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(pipe.get()));
  const gstown::TMessage done(
      gstown::Adopt, gst_bus_timed_pop_filtered(bus.get(), 60 * GST_SECOND,
                                                GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  gst_element_set_state(pipe.get(), GST_STATE_NULL);
  return p;
}

void Describe(benchmark::State& State, const QString& File) {
  RunAgainstFloor(
      State,
      [&] {
        TQMT_StreamingMediaDataObject d;
        d.SetSourceName(File);
        benchmark::DoNotOptimize(d.CheckForUpdate());
      },
      [&] { benchmark::DoNotOptimize(DiscoverWithGStreamerOnly(File)); });
}

void BM_DescribeWav(benchmark::State& State) { Describe(State, MakeWav()); }
void BM_DescribeWebm(benchmark::State& State) { Describe(State, MakeWebm()); }

// Floor: one inspection run; the re-check of an unchanged file should take a twentieth of it.
void BM_UnchangedRecheck(benchmark::State& State) {
  const QString file = MakeWebm();
  TQMT_StreamingMediaDataObject d;
  d.SetSourceName(file);
  d.CheckForUpdate();
  RunAgainstFloor(
      State, [&] { benchmark::DoNotOptimize(d.CheckForUpdate()); },
      [&] {
        TQMT_StreamingMediaDataObject fresh;
        fresh.SetSourceName(file);
        benchmark::DoNotOptimize(fresh.CheckForUpdate());
      });
}

}  // namespace

BENCHMARK(BM_DescribeWav)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DescribeWebm)->UseManualTime()->Unit(benchmark::kMillisecond);
// The subject takes microseconds and the floor milliseconds: a fixed count keeps the run short.
BENCHMARK(BM_UnchangedRecheck)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
