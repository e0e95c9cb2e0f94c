// The older export dialog's encoder, muxer and writer lists built from the real registry, next to
// their floor in the same run: one walk over every element factory reading its metadata, plus one
// gst_element_factory_create of every element the lists make.

#include "BenchFloor.h"
#include "BenchRunner.h"

#include "media_types/QMT_GStreamer_Owners.h"
#include "export/Export_TrackbounceToAVI_Lists.h"

#include <gst/gst.h>

#include <benchmark/benchmark.h>

#include <set>
#include <string>

namespace {

void BM_LegacyExportLists(benchmark::State& State) {
  EnsureGStreamer();
  TDSExportLists lists;
  BuildDSExportLists(DSExportRegistryFactories(), lists);
  // The elements the lists make: every encoder they classify.
  std::set<std::string> made;
  for (const TDSFilterList* l : {&lists.DSAudio, &lists.DSVideo})
    for (const TDSFilterList::TItem& i : l->Items())
      if (!i.Factory.isEmpty()) made.insert(i.Factory.toStdString());
  int64_t factories = 0;
  RunAgainstFloor(
      State,
      [&] {
        TDSExportLists l;
        BuildDSExportLists(DSExportRegistryFactories(), l);
        benchmark::DoNotOptimize(l.DSAudio.Count());
      },
      [&] {
        const gstown::TFeatureList all(gstown::Adopt, gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY));
        factories = 0;
        for (GList* f = all.get(); f; f = f->next, ++factories) {
          auto* factory = GST_ELEMENT_FACTORY(f->data);
          benchmark::DoNotOptimize(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME));
          benchmark::DoNotOptimize(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS));
          benchmark::DoNotOptimize(gst_element_factory_get_static_pad_templates(factory));
        }
        for (const std::string& name : made)
          if (const gstown::TElementFactory f{gstown::Adopt, gst_element_factory_find(name.c_str())})
            benchmark::DoNotOptimize(gstown::TElement(gstown::Sink, gst_element_factory_create(f.get(), nullptr)).get());
      });
  // A build as timed, once more: the same lists as the first, each with an entry, and every
  // element they make found by the floor's registry.
  TDSExportLists again;
  BuildDSExportLists(DSExportRegistryFactories(), again);
  const auto same = [](const TDSFilterList& A, const TDSFilterList& B) { return A.Count() > 0 && A.Texts() == B.Texts(); };
  CheckWork(State,
            same(again.FileSinks, lists.FileSinks) && same(again.Muxers, lists.Muxers) &&
                same(again.DSAudio, lists.DSAudio) && same(again.DSVideo, lists.DSVideo),
            "the lists came out empty or other than the first build's");
  bool found = !made.empty();
  for (const std::string& name : made) found = found && gstown::TElementFactory(gstown::Adopt, gst_element_factory_find(name.c_str()));
  CheckWork(State, found && factories >= int64_t(made.size()), "the floor's walk did not find the lists' elements");
  State.counters["factories"] = double(factories);
  State.counters["elements_made"] = double(made.size());
  State.counters["listed_audio"] = double(lists.DSAudio.Count());
  State.counters["listed_video"] = double(lists.DSVideo.Count());
}
BENCHMARK(BM_LegacyExportLists)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
