#pragma once
// The run of every bench program: the registered benchmarks through the library's own display
// reporter (so --benchmark_format still holds), with each run's error noted, so that a program
// whose benchmark errored (State::SkipWithError: no work, a wrong answer, a time-out) ends with 1
// and a script or CI sees a failed bench, not only its "ERROR OCCURRED" line.

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

class TErrorNotingReporter final : public benchmark::BenchmarkReporter {
 public:
  // Inner: the reporter that prints; not owned.
  explicit TErrorNotingReporter(benchmark::BenchmarkReporter* Inner) : FInner(Inner) {}

  bool ReportContext(const Context& C) override {
    // The library sets the streams on the reporter it was given, which is this one.
    FInner->SetOutputStream(&GetOutputStream());
    FInner->SetErrorStream(&GetErrorStream());
    return FInner->ReportContext(C);
  }
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& r : Runs)
      if (r.error_occurred) ++FErrors;
    FInner->ReportRuns(Runs);
  }
  void Finalize() override { FInner->Finalize(); }

  int Errors() const { return FErrors; }

 private:
  benchmark::BenchmarkReporter* FInner;
  int FErrors = 0;
};

// Reads the library's arguments (an unknown one: 1), runs Start (false: 1), the benchmarks, then
// End; 1 when any benchmark errored, else 0. Argc is shared with a QCoreApplication made before.
inline int RunBenchmarks(int& argc, char** argv, const std::function<bool()>& Start = {},
                         const std::function<void()>& End = {}) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (Start && !Start()) return 1;
  // The library keeps the default display reporter for the program's life.
  TErrorNotingReporter reporter(benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (End) End();
  benchmark::Shutdown();
  return reporter.Errors() > 0 ? 1 : 0;
}
