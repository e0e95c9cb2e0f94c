// Reads arbitrary bytes as the snapshot block of a media source description, or as a project
// section of its keys (first byte odd): damaged counts, texts and numbers must give log lines
// and neutral values, never a crash or a huge allocation. Nothing is inspected.

#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Log.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Hooks.h"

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
    const QString p =
        QDir::tempPath() + QStringLiteral("/MediaTypes_fuzz_%1.bin").arg(static_cast<qint64>(getpid()));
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
  if (Size < 1 || !WriteInput(Data + 1, Size - 1)) return 0;
  static const bool once = [] {
    SetLogCallback(&Quiet);
    // Names from the input are never opened as media.
    InstallMediaTypesHooks(nullptr, [](TQMT_MediaInformator&) { return int32_t(0x80040216); });
    return true;
  }();
  (void)once;
  TQMT_StreamingMediaDataObject d;
  if (Data[0] & 1) {
    TSectionItemDatei f;
    f.SetDateiName(InputFile());
    if (!f.PrepareReading()) return 0;
    f.Version_Merker = 3.0 + (Data[0] >> 1) * 0.025;
    d.LoadData(f, QStringLiteral("Cmd"), false);
    f.ResetMode();
  } else {
    TQMTFileStream s(InputFile(), fmOpenRead);
    if (!s.IsOpen()) return 0;
    d.BinaryReadData(s, false);
  }
  return 0;
}
