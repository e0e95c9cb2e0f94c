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

// Made on the first call and removed with its contents when the process's statics are destroyed,
// so the files of both makers outlive the benchmark that made them.
QTemporaryDir& Dir() {
  static QTemporaryDir d;
  return d;
}

// One second of silent 16-bit stereo PCM: 48,000 frames of 4 bytes give 192,000 data bytes. The
// numbers are written in the machine's own byte order, which has to be little-endian, as RIFF
// wants.
QString MakeWav() {
  const QString p = Dir().path() + QStringLiteral("/b.wav");
  const uint32_t rate = 48000, frames = 48000;
  QByteArray w("RIFF");
  auto put32 = [&w](uint32_t v) { w.append(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&w](uint16_t v) { w.append(reinterpret_cast<const char*>(&v), 2); };
  // RIFF counts what follows this field: 4 bytes of "WAVE", 24 of the fmt chunk with its header
  // and 8 of the data header make 36, plus the samples: 192,036.
  put32(36 + frames * 4);
  w.append("WAVEfmt ");
  // The order of the calls is the layout: chunk length 16, PCM, two channels, frame rate, 192,000
  // bytes a second, 4 bytes a frame, 16 bits a sample.
  put32(16), put16(1), put16(2), put32(rate), put32(rate * 4), put16(4), put16(16);
  w.append("data");
  put32(frames * 4);
  w.append(QByteArray(qsizetype(frames * 4), '\0'));
  QFile f(p);
  if (f.open(QIODevice::WriteOnly)) f.write(w);
  return p;
}

// Encodes 50 frames at 25 a second, two seconds, beside an audio track. Each call encodes anew
// into the same path. The path is returned on failure too, so it is the callers' stream checks
// that notice a bad file.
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
  // Blocks until end of stream, an error or a minute has passed. The muxer completes the file at
  // end of stream; stopping the pipeline before that would leave it unfinished.
  const gstown::TMessage done(
      gstown::Adopt, gst_bus_timed_pop_filtered(bus.get(), 60 * GST_SECOND,
                                                GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  // An element has to be back in the NULL state before its last reference goes; this also closes
  // the file before a caller reads it.
  gst_element_set_state(pipe.get(), GST_STATE_NULL);
  return p;
}

// Video: the file has a video stream beside its audio.
void Describe(benchmark::State& State, const QString& File, bool Video) {
  int64_t described = 0, discovered = 0;
  RunAgainstFloor(
      State,
      [&] {
        // A new object for each pass: one that has already described the file would find it
        // unchanged and report nothing.
        TQMT_StreamingMediaDataObject d;
        d.SetSourceName(File);
        described += d.CheckForUpdate();
      },
      [&] { discovered += DiscoverWithGStreamerOnly(File); });
  // Each pass adds one when it succeeds, so a single failed pass leaves the sum short of the
  // iterations.
  CheckWork(State, described == int64_t(State.iterations()), "a description found no streams");
  CheckWork(State, discovered == int64_t(State.iterations()), "the discoverer found no streams");
  TQMT_StreamingMediaDataObject d;
  d.SetSourceName(File);
  d.CheckForUpdate();
  const TQMT_MediaInformator* i = d.MediaInformator();
  CheckWork(State, i->AudioStreamCount() == 1 && i->VideoStreamCount() == (Video ? 1 : 0),
            "the description holds other streams than the file");
}

void BM_DescribeWav(benchmark::State& State) { Describe(State, MakeWav(), false); }
void BM_DescribeWebm(benchmark::State& State) { Describe(State, MakeWebm(), true); }

// Floor: one inspection run; the re-check of an unchanged file should take a twentieth of it.
void BM_UnchangedRecheck(benchmark::State& State) {
  const QString file = MakeWebm();
  TQMT_StreamingMediaDataObject d;
  d.SetSourceName(file);
  // The first check has to report a change; from then on this same object should answer false, and
  // those answers are what is timed.
  if (!CheckWork(State, d.CheckForUpdate() && d.MediaInformator()->VideoStreamCount() == 1, "the first inspection found no video"))
    return;
  int64_t changed = 0, inspected = 0;
  RunAgainstFloor(
      State, [&] { changed += d.CheckForUpdate(); },
      [&] {
        TQMT_StreamingMediaDataObject fresh;
        fresh.SetSourceName(file);
        inspected += fresh.CheckForUpdate();
      });
  // The zero shows that no pass took the file for changed, the stream count that the first
  // description is still held.
  CheckWork(State, changed == 0 && d.MediaInformator()->VideoStreamCount() == 1, "an unchanged file was inspected again");
  CheckWork(State, inspected == int64_t(State.iterations()), "a fresh inspection found no streams");
}

}  // namespace

BENCHMARK(BM_DescribeWav)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DescribeWebm)->UseManualTime()->Unit(benchmark::kMillisecond);
// The subject takes microseconds and the floor milliseconds: a fixed count keeps the run short.
BENCHMARK(BM_UnchangedRecheck)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
