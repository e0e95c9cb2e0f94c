// libFuzzer target of the filter catalogue's four list files: the input is split at "\n--\n"
// into "CurrentFilters.txt", "CurrentSources.txt", "CurrentSplitters.txt" and
// "Unused_Codecs.txt" of a Configuration folder in RAM. An input whose first byte is odd keeps
// the filters file the first start wrote (the cache then loads; otherwise the catalogue scans).
// A catalogue is made on the files and its lists are looked through. Nothing may crash, hang
// or leak.

#include "FuzzSupport.h"
#include "core/Globale_Definitionen_Setup.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"

#include <QByteArray>
#include <QDir>
#include <QList>

#include <cstdint>

namespace {

constexpr const char* kName = "MediaLists_fuzz";
const char* const kFiles[] = {"CurrentFilters.txt", "CurrentSources.txt", "CurrentSplitters.txt", "Unused_Codecs.txt"};

struct TSetUp {
  QByteArray ValidFilters;
  TSetUp() {
    fuzzsupport::UseRamHome(kName);
    ConfigurationFolder = fuzzsupport::RamPath(kName, QStringLiteral("config/"));
    QDir().mkpath(ConfigurationFolder);
    { TGlobal_streamingMEDIAObjectsManager first; }
    QFile f(ConfigurationFolder + QString::fromLatin1(kFiles[0]));
    if (f.open(QIODevice::ReadOnly)) ValidFilters = f.readAll();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const TSetUp setUp;
  const QByteArray input(reinterpret_cast<const char*>(Data), qsizetype(Size));
  QList<QByteArray> parts = input.split('\n');
  QList<QByteArray> files(4);
  int at = 0;
  for (const QByteArray& line : parts) {
    if (line == "--" && at < 3) {
      ++at;
      continue;
    }
    files[at] += line + '\n';
  }
  if (Size > 0 && (Data[0] & 1)) files[0] = setUp.ValidFilters;
  for (int i = 0; i < 4; ++i) {
    const QByteArray& b = files[i];
    if (!fuzzsupport::WriteFile(ConfigurationFolder + QString::fromLatin1(kFiles[i]),
                                reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())))
      return 0;
  }
  TGlobal_streamingMEDIAObjectsManager m;
  for (const auto& [name, index] : m.SourceFilters_DSFilters()) {
    TQMT_DSFilterID id{name, {}, index};
    (void)m.CheckFilterFromQMT_DSFilterID(&id);
  }
  for (const auto& [name, index] : m.SplitterFilters_DSFilters()) (void)m.IndexOfFilterName_DSFilters(name);
  for (const QString& name : m.UnusedFilters()) (void)m.IsNotForbiddenFilter(name, true);
  return 0;
}
