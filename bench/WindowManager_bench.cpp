// The window manager's save of the running arrangement (12 windows) next to writing the same keys
// with the INI file alone; the log window's refresh of 10,000 lines next to setPlainText of that
// text; queuing pictures from 8 threads next to inserting into a locked std::map. The program is
// started by MainWindow_bench.cpp's main.

#include "core/Form_Info_LogFile.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "main_window/Form_Infos.h"
#include "main_window/MainWindow_WindowManager.h"
#include "playback/Global_StartupManager.h"
#include "playback/MehrspurEditor_Interfaces.h"
#include "playback/MehrspurEditor_MainLoop.h"
#include "ui/Form_ORV.h"

#include "BenchFloor.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kWindows = 12;
constexpr int kLogLines = 10'000;
constexpr int kThreads = 8;
constexpr int kPicturesPerThread = 1000;

// With 14 keys for each of the 12 windows, the floor writes 168 floats and one integer per pass.
// The static list is built on the first call only.
const QStringList& KeyNames() {
  static const QStringList names = {"Stored", "State", "IsVisible", "Borderstyle", "Maximized_Horizontal",
                                    "Maximized_Vertical", "Monitor", "Left", "Top", "Width", "Height",
                                    "FormStyle", "DockedTo", "Active"};
  return names;
}

void BM_SaveRunningArrangement_vs_IniAlone(benchmark::State& State) {
  // The configuration folder is shared by the whole program, so the old value is kept here and put
  // back at the end.
  const QString old = ConfigurationFolder;
  ConfigurationFolder = QDir::homePath() + QStringLiteral("/BenchWindows/");
  QDir().mkpath(ConfigurationFolder);
  std::vector<std::unique_ptr<TFormORV>> windows;
  const int tags[kWindows] = {1, 2, 3, 100, 110, 120, 130, 137, 138, 139, 140, 99999};
  for (int i = 0; i < kWindows; ++i) {
    windows.push_back(std::make_unique<TFormORV>());
    windows.back()->setProperty("Tag", tags[i]);
    windows.back()->setGeometry(20 * i, 10 * i, 400, 300);
    // The list is given a plain pointer while the vector keeps ownership. The list is therefore
    // cleared before the function returns and the vector destroys the windows.
    ToolWindowList().append(windows.back().get());
  }
  TWindowManager::TEnvironment env;
  // Two fixed areas side by side replace the machine's own screens. Every window lies within the
  // first: the last one starts at (220, 110) and is 400 by 300.
  env.WorkAreas = [] { return QList<QRect>{QRect(0, 0, 1400, 900), QRect(1400, 0, 1024, 768)}; };
  TWindowManager wm(env);
  const QString floorFile = ConfigurationFolder + QStringLiteral("Floor.ini");
  int64_t saved = 0, floorSaved = 0;
  RunAgainstFloor(
      State,
      [&] {
        WindowManagerState = 0;
        saved += wm.SaveWindowSettings(-1);
      },
      [&] {
        TQMTIniFile ini(floorFile);
        const QString s = QStringLiteral("WindowSettingsNr-1");
        for (const auto& w : windows) {
          const QString n = WindowManagerName(w.get());
          for (const QString& k : KeyNames()) ini.WriteFloat(s, n + k, 0.25);
        }
        ini.WriteInteger(s, QStringLiteral("FormORVToolsContainerActivePageIndex"), 0);
        floorSaved += ini.UpdateFile();
      });
  CheckWork(State, saved == int64_t(State.iterations()), "the arrangement was not saved");
  CheckWork(State, floorSaved == int64_t(State.iterations()), "the floor's file was not written");
  // The saved arrangement names every window.
  bool named = true;
  for (const QString& f : QDir(ConfigurationFolder).entryList(QDir::Files))
    if (f != QStringLiteral("Floor.ini")) {
      QFile file(ConfigurationFolder + f);
      const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      // A zero second byte marks UTF-16 text in little-endian order: "[W" is 5B 00 57 00 there,
      // but 5B 57 in UTF-8. The byte count is halved because fromUtf16 takes code units. A file
      // that does not open gives an empty text, which lacks the names and fails the check.
      const QString text = bytes.size() > 1 && bytes[1] == 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
                                                             : QString::fromUtf8(bytes);
      for (const auto& w : windows) named = named && text.contains(WindowManagerName(w.get()));
    }
  // The loop above skips the floor's file, so named would stay true if nothing else had been
  // saved. Asking for more than one file rules that out.
  CheckWork(State, named && QDir(ConfigurationFolder).entryList(QDir::Files).size() > 1, "the saved arrangement lacks a window");
  State.counters["windows"] = kWindows;
  ToolWindowList().clear();
  ConfigurationFolder = old;
  WindowManagerState = 4;
}
BENCHMARK(BM_SaveRunningArrangement_vs_IniAlone)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_LogRefresh_vs_SetPlainText(benchmark::State& State) {
  int64_t now = 0;
  TFormInfos log(nullptr, [&now] { return now; });
  log.SetMaxEntries(kLogLines);  // the window sets the log's limit
  ClearMemoryLog();
  for (int i = 0; i < kLogLines; ++i)
    AppendToMemoryLog(QStringLiteral("12:00:00.000 #%1: [Bench] a log line of ordinary length\n").arg(i));
  log.setGeometry(3000, 3000, 600, 400);  // away from the pointer
  log.show();
  // The floor is shown as the log view is, at the view's size, so both lay out their text.
  QPlainTextEdit floor;
  floor.setLineWrapMode(QPlainTextEdit::NoWrap);
  floor.setGeometry(3000, 3000, log.RichEdit_Log->width(), log.RichEdit_Log->height());
  floor.show();
  // The text is copied once before the run, so the floor's figure holds setPlainText alone.
  const QString text = CopyMemoryLog();
  int64_t refreshed = 0;
  RunAgainstFloor(
      State,
      [&] {
        AppendToMemoryLog(QString());  // sets the new-text flag without a line
        // The log window reads its time from this variable through the lambda given to its
        // constructor. Moving it on by 1000 lets time pass between refreshes without waiting.
        now += 1000;
        refreshed += log.UpdateLogView();
      },
      [&] { floor.setPlainText(text); });
  // Each of the 10,000 lines ends in a line feed, so a plain text document has 10,001 blocks, the
  // last one empty. The lower bound also admits a view that leaves out the final line feed.
  CheckWork(State, refreshed == int64_t(State.iterations()) && log.RichEdit_Log->document()->blockCount() >= kLogLines,
            "the log view did not show the log's lines");
  CheckWork(State, floor.document()->blockCount() >= kLogLines, "the floor did not show the lines");
  State.counters["lines"] = MemoryLogLineCount();
  ClearMemoryLog();
  SetMemoryLogLineLimit(0);
}
BENCHMARK(BM_LogRefresh_vs_SetPlainText)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_QueuePictures8Threads_vs_LockedMap(benchmark::State& State) {
  QStringList keys;
  for (int i = 0; i < kThreads * kPicturesPerThread; ++i) keys << QStringLiteral("/pictures/p%1.png").arg(i);
  // Both sides run through this helper, so starting and joining eight threads costs them the same.
  // Thread t inserts its own range, for example keys 3000 to 3999 for t = 3, so no key comes
  // twice. The thread number is captured by value because the loop changes it while earlier
  // threads run. Joining before the return keeps the captured references valid.
  const auto inThreads = [&keys](auto&& Insert) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kPicturesPerThread; ++i) Insert(keys[t * kPicturesPerThread + i]);
      });
    for (std::thread& t : threads) t.join();
  };
  auto loop = std::make_unique<TMehrspurEditor_MainLoop>(false);
  std::mutex lock;
  std::map<QString, int> map;
  RunAgainstFloor(
      State, [&] { inThreads([&](const QString& K) { loop->AddImageToUpdateInMainThread(K); }); },
      [&] {
        inThreads([&](const QString& K) {
          // The lock is taken for each picture, not for a thread's whole range, so the threads
          // compete at every insertion.
          std::scoped_lock l(lock);
          map.emplace(K, 0);
        });
      },
      [&] {
        // The counts are checked before the reset below, while both containers still hold the
        // pass's 8000 pictures.
        CheckWork(State, loop->ImagesToUpdateCount() == kThreads * kPicturesPerThread, "a queued picture went missing");
        CheckWork(State, map.size() == size_t(kThreads * kPicturesPerThread), "the floor's map lacks a picture");
        loop = std::make_unique<TMehrspurEditor_MainLoop>(false);
        // Without this, emplace would find every key present in the next pass and insert nothing.
        // The size would still be 8000, so the check could not tell, and the floor would time
        // lookups instead of insertions.
        map.clear();
      });
  State.counters["pictures"] = kThreads * kPicturesPerThread;
}
BENCHMARK(BM_QueuePictures8Threads_vs_LockedMap)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
