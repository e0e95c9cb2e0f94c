// The filter catalogue: a start from a valid cache next to reading the three cache files and
// listing the registry's factory names; a full scan next to creating every factory once; a
// name lookup next to std::lower_bound on the same sorted names.

#include "BenchFloor.h"
#include "BenchHome.h"
#include "core/Globale_Definitionen_Setup.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

const QString& Home() {
  static QTemporaryDir dir;
  static const bool init = [] {
    UseBenchHome(dir.path());
    ConfigurationFolder = dir.path() + QStringLiteral("/config/");
    QDir().mkpath(ConfigurationFolder);
    EnsureGStreamer();
    return true;
  }();
  (void)init;
  static const QString path = dir.path();
  return path;
}

QStringList RegistryNames() {
  QStringList names;
  const gstown::TFeatureList list(gstown::Adopt, gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY));
  for (GList* it = list.get(); it; it = it->next) names << QString::fromUtf8(GST_OBJECT_NAME(it->data));
  return names;
}

void BM_StartFromValidCache(benchmark::State& State) {
  Home();
  { TGlobal_streamingMEDIAObjectsManager first; }  // writes the cache
  int64_t lines = 0;
  RunAgainstFloor(
      State, [] { TGlobal_streamingMEDIAObjectsManager m; },
      [&] {
        for (const char* f : {"CurrentFilters.txt", "CurrentSources.txt", "CurrentSplitters.txt"}) {
          QFile file(ConfigurationFolder + QString::fromLatin1(f));
          if (file.open(QIODevice::ReadOnly)) lines += file.readAll().count('\n');
        }
        benchmark::DoNotOptimize(RegistryNames().size());
      });
  State.counters["cache_lines"] = double(lines) / double(std::max<int64_t>(1, State.iterations()));
}

void BM_FullScan(benchmark::State& State) {
  Home();
  int32_t filters = 0;
  RunAgainstFloor(
      State,
      [&] {
        TGlobal_streamingMEDIAObjectsManager m;
        m.UpdateFromDirectShow(true);
        filters = m.DevEnum_DirectShowFilters().CountFilters();
      },
      [] {
        for (const QString& n : RegistryNames()) benchmark::DoNotOptimize(gstown::MakeElement(n.toUtf8().constData()));
      });
  State.counters["filters"] = filters;
}

void BM_NameLookup(benchmark::State& State) {
  Home();
  TGlobal_streamingMEDIAObjectsManager m;
  std::vector<QString> names;
  for (const auto& e : m.SortedFilterNAMEs_DSFilters()) names.push_back(e.first);
  int64_t found = 0;
  RunAgainstFloor(
      State,
      [&] {
        for (const QString& n : names) found += m.IndexOfFilterName_DSFilters(n) >= 0;
      },
      [&] {
        for (const QString& n : names) benchmark::DoNotOptimize(std::lower_bound(names.begin(), names.end(), n));
      });
  State.counters["lookups"] = double(names.size());
  State.counters["found"] = double(found) / double(std::max<int64_t>(1, State.iterations()));
}

}  // namespace

BENCHMARK(BM_StartFromValidCache)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_NameLookup)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
