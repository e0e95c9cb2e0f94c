// The settings dialogs' costs that grow with use: the global dialog's idle step with nothing
// pending, next to the dialog base's idle step alone; and a cache frame filled with 100,000
// entries (the log dropping its lines), next to filling a QStandardItemModel with their texts.

#include "core/CachedFile_Manager.h"
#include "core/Global_StartupManager_State.h"
#include "main_window/CacheFileManager_Frame.h"
#include "main_window/GlobalSettingsDLG.h"
#include "ui/Form_ORVDialog.h"

#include "BenchFloor.h"
#include "BenchProgramMain.h"

#include <benchmark/benchmark.h>

#include <QStandardItemModel>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int32_t kEntries = 100'000;

void BM_GlobalSettingsIdleNothingPending(benchmark::State& State) {
  ProgramNotRunning = false;
  GlobalSettingsDLG()->Execute();
  TForm_GlobalSettingsDLG* form = GlobalSettingsDLG()->Form_GlobalSettingsDLG;
  form->IdleAction(form, 1);  // the first step applies the opening's pending change
  TForm_DododizeDLG base;  // shown like the dialog: a hidden one skips its idle work
  base.SetStayOnTop(true);
  base.show();
  int64_t t = 2;
  int64_t applies = GlobalSettingsDLG()->AppliedCount();
  RunAgainstFloor(
      State, [&] { form->IdleAction(form, ++t); }, [&] { base.IdleAction(&base, t); });
  State.counters["applies"] = benchmark::Counter(double(GlobalSettingsDLG()->AppliedCount() - applies));
  FreeGlobalSettingsDLG();
}
BENCHMARK(BM_GlobalSettingsIdleNothingPending)->UseManualTime()->MinTime(0.5);

void BM_CacheFrame100k(benchmark::State& State) {
  QTemporaryDir folder;
  TCachedFileAccessManager cache(QStringLiteral("BenchCache"), QStringLiteral("BC_"));
  for (int32_t i = 0; i < kEntries; ++i)
    cache.GetFileInfos(folder.path() + QStringLiteral("/missing_%1.bin").arg(i), true);
  const int32_t count = cache.FileInfosCount();
  TFrame_CacheFileManager frame;
  QStandardItemModel floor;
  RunAgainstFloor(
      State, [&] { frame.AssignManager(&cache, true); },
      [&] {
        floor.clear();
        floor.setColumnCount(7);
        for (int32_t i = 0; i < count; ++i) {
          TCachedFileInfos* e = cache.GetFileInfos_ByIndex(i);
          QList<QStandardItem*> row;
          for (int c = 0; c < 7; ++c)
            row << new QStandardItem(frame.ListModel->index(i, c).data().toString());
          (void)e;
          floor.appendRow(row);
        }
      });
  State.counters["entries"] = benchmark::Counter(double(frame.ListModel->rowCount()));
  frame.AssignManager(nullptr, false);
}
BENCHMARK(BM_CacheFrame100k)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
