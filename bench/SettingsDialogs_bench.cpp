// The settings dialogs' costs that grow with use: the global dialog's idle step with nothing
// pending, next to the dialog base's idle step alone; and a cache frame filled with 100,000
// entries (the log dropping its lines), next to taking the same entries under the same lock into
// a plain table model shown through a sort proxy in a tree view.

#include "core/CachedFile_Manager.h"
#include "core/Global_StartupManager_State.h"
#include "main_window/CacheFileManager_Frame.h"
#include "main_window/GlobalSettingsDLG.h"
#include "ui/Form_ORVDialog.h"

#include "BenchFloor.h"
#include "BenchProgramMain.h"

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <memory>
#include <vector>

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
  CheckWork(State, GlobalSettingsDLG()->AppliedCount() == applies && form->isVisible(),
            "the shown dialog's idle step applied with nothing pending");
  FreeGlobalSettingsDLG();
}
BENCHMARK(BM_GlobalSettingsIdleNothingPending)->UseManualTime()->MinTime(0.5);

// The floor takes the same entries under the same lock into a plain table model that answers
// rows on demand, as the frame's model does, shown the same way: through a sort proxy in a
// tree view of uniform rows.
class TPlainEntries : public QAbstractTableModel {
 public:
  void Set(std::vector<TCachedFileInfos*> E) {
    beginResetModel();
    FEntries = std::move(E);
    endResetModel();
  }
  int rowCount(const QModelIndex& = {}) const override { return int(FEntries.size()); }
  int columnCount(const QModelIndex& = {}) const override { return 7; }
  QVariant data(const QModelIndex& I, int Role) const override {
    return Role == Qt::DisplayRole ? QVariant(I.row()) : QVariant();
  }

 private:
  std::vector<TCachedFileInfos*> FEntries;
};

void BM_CacheFrame100k(benchmark::State& State) {
  QTemporaryDir folder;
  TCachedFileAccessManager cache(QStringLiteral("BenchCache"), QStringLiteral("BC_"));
  for (int32_t i = 0; i < kEntries; ++i)
    cache.GetFileInfos(folder.path() + QStringLiteral("/missing_%1.bin").arg(i), true);
  TFrame_CacheFileManager frame;
  TPlainEntries floor;
  QSortFilterProxyModel floorSort;
  floorSort.setSourceModel(&floor);
  QTreeView floorView;
  floorView.setRootIsDecorated(false);
  floorView.setUniformRowHeights(true);
  floorView.setModel(&floorSort);
  RunAgainstFloor(
      State, [&] { frame.AssignManager(&cache, true); },
      [&] {
        std::vector<TCachedFileInfos*> entries;
        {
          const TCachedFileAccess access(cache);
          const int32_t count = cache.FileInfosCount();
          entries.reserve(size_t(std::max(count, 0)));
          for (int32_t i = 0; i < count; ++i)
            if (TCachedFileInfos* e = cache.GetFileInfos_ByIndex(i)) entries.push_back(e);
        }
        floor.Set(std::move(entries));
      });
  State.counters["entries"] = benchmark::Counter(double(frame.ListModel->rowCount()));
  State.counters["floor_entries"] = benchmark::Counter(double(floorSort.rowCount()));
  if (frame.ListModel->rowCount() != kEntries || floorSort.rowCount() != kEntries)
    State.SkipWithError("the frame or the floor did not take every entry");
  frame.AssignManager(nullptr, false);
}
BENCHMARK(BM_CacheFrame100k)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
