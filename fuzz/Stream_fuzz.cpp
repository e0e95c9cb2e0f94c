// Reads arbitrary bytes back through every typed read and both line readers of the file
// streams, in an order taken from the input, until a read reports damage: a damaged or
// truncated file must give log lines and neutral values, never a crash or a huge allocation.
// The file lies in RAM.

#include "FuzzSupport.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Log.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

bool g_Damage = false;

void NoteDamage(const QString&, bool, const QString&, bool) { g_Damage = true; }

const QString& InputFile() {
  static const QString path = fuzzsupport::RamPath("Stream_fuzz", QStringLiteral("input.bin"));
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (!fuzzsupport::WriteFile(InputFile(), Data, Size)) return 0;
  SetLogCallback(&NoteDamage);
  g_Damage = false;
  TQMTStringFileStream s(InputFile(), fmOpenRead);
  if (!s.IsOpen()) return 0;
  constexpr int kReads = 14;
  // Every read consumes at least one byte or reports damage, so the loop ends by itself; the
  // cap only guards against a reader that stops moving.
  for (size_t step = 0; step < Size + 16 && !g_Damage && s.Position() < s.Size(); ++step) {
    const int op = Size > 0 ? Data[step % Size] % kReads : 0;
    switch (op) {
      case 0: (void)s.ReadShortInt(); break;
      case 1: (void)s.ReadByte(); break;
      case 2: (void)s.ReadSmallInt(); break;
      case 3: (void)s.ReadWord(); break;
      case 4: (void)s.ReadInteger(); break;
      case 5: (void)s.ReadInt64(); break;
      case 6: (void)s.ReadFloat(); break;
      case 7: (void)s.ReadBoolean(); break;
      case 8: (void)s.ReadString(); break;
      case 9: {
        QByteArray bytes;
        s.ReadByteArray(bytes);
        break;
      }
      case 10: (void)s.ReadIndexString(QStringLiteral("Section")); break;
      case 11: (void)s.ReadLine(Data[0]); break;
      case 12: (void)s.ReadLineW(Data[0] * 7u); break;
      default: (void)s.ReadLineW(0xFFFFFFFF); break;
    }
  }
  return 0;
}
