/*
 * Sets up and clears the hooks around each test and builds WAV files in memory. SetUp hands the
 * fixture's own Host and Builder to the hooks, and TearDown withdraws them before those members
 * are destroyed. An inspection asked for in between arrives in BuildRenderGraph, which counts
 * first and then runs the GStreamer one, so failed runs count too.
 */
#include "MediaTypesFixture.h"

#include "common/TestEnv.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Inspection.h"


#include <cstring>

namespace lvtest {

void MediaTypesTest::SetUp() {
  Dir = NewTempDir(QStringLiteral("media"));
  InstallMediaTypesHooks(&Host, &Builder);
}

int32_t MediaTypesTest::TCountingBuilder::BuildRenderGraph(TQMT_MediaInformator& Informator) {
  ++Probes;
  return InspectMediaSourceWithGStreamer(Informator);
}

void MediaTypesTest::TearDown() { RemoveMediaTypesHooks(); }

namespace {
void Put16(QByteArray& B, uint16_t V) { B.append(reinterpret_cast<const char*>(&V), 2); }
void Put32(QByteArray& B, uint32_t V) { B.append(reinterpret_cast<const char*>(&V), 4); }
}  // namespace

QByteArray MakeWav(uint32_t Rate, uint16_t Channels, uint16_t Bits, uint16_t Tag, uint32_t Frames, bool Extensible,
                   uint16_t SubTag) {
  const uint16_t align = uint16_t(Channels * Bits / 8);
  QByteArray fmt;
  Put16(fmt, Extensible ? 0xFFFE : Tag);
  Put16(fmt, Channels);
  Put32(fmt, Rate);
  Put32(fmt, Rate * align);
  Put16(fmt, align);
  Put16(fmt, Bits);
  if (Extensible) {
    Put16(fmt, 22);
    Put16(fmt, Bits);
    Put32(fmt, Channels == 6 ? 0x3F : 0x3);
    // Base-form GUID of the sub-format tag.
    const uint8_t tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    Put32(fmt, SubTag);
    fmt.append(reinterpret_cast<const char*>(tail), 12);
  }
  const uint32_t dataBytes = Frames * align;
  QByteArray w("RIFF");
  // The RIFF size leaves out the first 8 bytes of the file. 4800 stereo 16-bit frames give 19200
  // data bytes and 4 + 8 + 16 + 8 + 19200 = 19236.
  Put32(w, 4 + 8 + uint32_t(fmt.size()) + 8 + dataBytes);
  w.append("WAVEfmt ");
  Put32(w, uint32_t(fmt.size()));
  w.append(fmt);
  w.append("data");
  Put32(w, dataBytes);
  w.append(QByteArray(qsizetype(dataBytes), '\0'));
  return w;
}

}  // namespace lvtest
