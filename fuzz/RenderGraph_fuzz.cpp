// Reads arbitrary bytes as a media file and builds its inspection graph: a damaged container or
// stream must end in a failure result or real streams, never a crash, a hang past the build's
// time limit or a leak.

#include "core/Globale_Definitionen_Log.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_RenderGraph.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"

#include <QDir>
#include <QString>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Quiet(const QString&, bool, const QString&, bool) {}

char g_RemoveAtExit[4096];

const QString& InputFile() {
  static const QString path = [] {
    const QString p = QDir::tempPath() + QStringLiteral("/RenderGraph_fuzz_%1.media").arg(static_cast<qint64>(getpid()));
    std::snprintf(g_RemoveAtExit, sizeof g_RemoveAtExit, "%s", p.toLocal8Bit().constData());
    std::atexit([] { std::remove(g_RemoveAtExit); });
    return p;
  }();
  return path;
}

bool WriteInput(const uint8_t* Data, size_t Size) {
  FILE* f = std::fopen(InputFile().toLocal8Bit().constData(), "wb");
  if (!f) return false;
  const bool ok = Size == 0 || std::fwrite(Data, 1, Size, f) == Size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (!WriteInput(Data, Size)) return 0;
  static const bool once = [] {
    SetLogCallback(&Quiet);
    // A stuck demuxer gives up early instead of stalling the run.
    SetRenderGraphBuildTimeoutMS(2000);
    return true;
  }();
  (void)once;
  TQMT_RenderGraphBuilder builder;
  TQMT_MediaInformator inf(nullptr, smstFileNameURL, InputFile(), -1);
  builder.BuildRenderGraph(inf);
  return 0;
}
