// Opening a show of 100,000 control commands in the main window until its timeline has painted
// commands, next to OpenProjekt of the same file alone and next to reading its bytes and
// decoding them into lines. The program starts as it does for the user, in a private home.

#include "app/Wiring.h"
#include "explorer/NewMPSettings_DLG.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/Global_StartupManager.h"
#include "project/CommandList_Manager_Store.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "project/MehrSpurProjekt_Manager.h"
#include "timeline/Control_Manager.h"
#include "timeline/Control_SpurControl.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/ORVDialogMessage.h"
#include "visual/LumaVISO_Manager.h"

#include "BenchFloor.h"
#include "BenchProgramMain.h"
#include "../tests/main_window/MainWindowFixture.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringTokenizer>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

constexpr int32_t Count = 100'000;

struct TBench {
  QString File;
  TFormMehrspurEditor* Window = nullptr;
  bool Ready = false;
};

TBench& Bench() {
  static TBench b;
  if (b.Window) return b;
  b.Window = new TFormMehrspurEditor(nullptr, false);
  WireMainWindow(b.Window);
  InitializeAfterFormsCreated({b.Window});
  b.Window->resize(1400, 800);
  b.Window->show();
  b.File = QDir::homePath() + QStringLiteral("/Bench") + EditionProjectFileType.Ending;
  TMehrspurEditorProjekte& tabs = b.Window->Projekte();
  // The new show asks for its track counts: the offered ones are confirmed.
  TNewMPSettingsDLG* question = NewMPSettingsDLG();
  if (question)
    question->ShowModal = [](TForm_NewMPSettingsDLG& F) {
      QTimer::singleShot(0, &F, [&F] { F.Button_OK->click(); });
      return F.ShowModal();
    };
  const bool opened = tabs.OpenProjectFile(b.File);
  if (question) question->ShowModal = [](TForm_NewMPSettingsDLG& F) { return F.ShowModal(); };
  if (!opened) return b;
  if (!lvtest::AddControlCues(tabs, Count)) return b;
  TMehrSpurProjekt* doc = tabs.ActiveProjekt();
  b.Window->Project_Save();
  b.Ready = !doc->FileDirty() && b.Window->Close_ActiveSheet();
  return b;
}

// A track of the tab that has painted commands (a new tab's tracks start at none).
bool CommandsPainted(TMehrSpurControl* Timeline) {
  for (int32_t i = 0; i < Timeline->GetTrackCount(); ++i)
    if (Timeline->GetTrack(i)->LastPaint_CommandsPainted > 0) return true;
  return false;
}

// Opens the file in a tab and runs the event loop until a track has painted commands; nullptr
// when it did, else what went wrong. A timed question on the way (the renderer's for a missing
// base effect file) is answered at once and fails the run: the figure would hold its count-down.
const char* OpenToFirstPaint(TBench& B) {
  int questions = 0;
  TORVDialogWithTimeOut::SetShownHook([&questions](TORVDialogWithTimeOut* Box) {
    ++questions;
    if (QPushButton* answer = Box->DefaultAnswerButton()) answer->click();
  });
  struct TUnhook {
    ~TUnhook() { TORVDialogWithTimeOut::SetShownHook(nullptr); }
  } unhook;
  if (!B.Window->Projekte().OpenProjectFile(B.File)) return "the show did not open";
  TMehrSpurControl* timeline = B.Window->Projekte().AssignedMehrSpurControl();
  if (!timeline) return "the show has no timeline";
  QDeadlineTimer deadline(30000);
  while (!CommandsPainted(timeline) && !deadline.hasExpired() && questions == 0)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  if (questions > 0) return "a question was asked while the show opened (a base effect file missing?)";
  return CommandsPainted(timeline) ? nullptr : "no painted commands";
}

void CloseTab(TBench& B) {
  B.Window->Close_ActiveSheet();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The program as the operator opens a show in it: its output started (the renderer starts on
// the first idle steps after the program's) and one show opened and painted before, which made
// the painter's caches. Else the first runs time the program's start, not the open.
TBench& StartedBench() {
  TBench& b = Bench();
  static bool started = false;
  if (started || !b.Ready) return b;
  started = true;
  TGlobalMediaManager* transport = GlobalMediaManager.load();
  auto* output = transport ? dynamic_cast<TLumaVISOManager*>(transport->LumaVISOManager()) : nullptr;
  if (!output || !WaitUntil([&] { return output->HasFinished_Initialization(); },
                            [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); })) {
    b.Ready = false;
    return b;
  }
  b.Ready = OpenToFirstPaint(b) == nullptr;
  CloseTab(b);
  return b;
}

void BM_OpenToFirstPaint_vs_OpenProjekt(benchmark::State& State) {
  TBench& b = StartedBench();
  if (!b.Ready) return State.SkipWithError("the show could not be made");
  TGlobalMehrspurProjektDateiManager list;
  std::unique_ptr<TMehrSpurProjekt> doc;
  std::unique_ptr<TMehrSpurControl> timeline;
  RunAgainstFloor(
      State,
      [&] {
        if (const char* failed = OpenToFirstPaint(b)) State.SkipWithError(failed);
      },
      [&] {
        // The document alone, outside the program's list of open projects, into a timeline
        // that is never shown.
        doc = std::make_unique<TMehrSpurProjekt>(&list);
        timeline = std::make_unique<TMehrSpurControl>();
        doc->SetProjektDateiName(b.File);
        timeline->BindMehrSpurProjekt(doc.get());
        if (!doc->OpenProjekt(timeline.get()) || doc->CommandListManager()->CommandsCount() != Count)
          State.SkipWithError("open failed");
      },
      [&] {
        doc.reset();
        timeline.reset();
        CloseTab(b);
      });
}
BENCHMARK(BM_OpenToFirstPaint_vs_OpenProjekt)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_OpenToFirstPaint_vs_DecodingTheBytes(benchmark::State& State) {
  TBench& b = StartedBench();
  if (!b.Ready) return State.SkipWithError("the show could not be made");
  RunAgainstFloor(
      State,
      [&] {
        if (const char* failed = OpenToFirstPaint(b)) State.SkipWithError(failed);
      },
      [&] {
        QFile f(b.File);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        const QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        std::vector<QStringView> lines;
        for (const QStringView line : QStringTokenizer(text, u'\n')) lines.push_back(line);
        benchmark::DoNotOptimize(lines.data());
        if (lines.size() < size_t(Count)) State.SkipWithError("floor read failed");
      },
      [&] { CloseTab(b); });
}
BENCHMARK(BM_OpenToFirstPaint_vs_DecodingTheBytes)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// Zooming by key, anchored under the mouse, on the open show until its tracks have repainted,
// next to setting the same view with SetPositionBereich and the same repaint.
void BM_ZoomByKey_vs_SetPositionBereich(benchmark::State& State) {
  TBench& b = Bench();
  if (!b.Ready) return State.SkipWithError("the show could not be made");
  if (const char* failed = OpenToFirstPaint(b)) {
    CloseTab(b);
    return State.SkipWithError(failed);
  }
  TMehrSpurControl* t = b.Window->Projekte().AssignedMehrSpurControl();
  TCustomSpurControl* track = t->GetTrack(0);
  QCursor::setPos(track->mapToGlobal(QPoint(track->width() / 3, track->height() / 2)));
  t->SetPositionBereich(0, 10'000 * 10'000LL);
  bool in = true;
  int64_t start = 0, range = 0, lastStart = t->Position(), lastRange = t->Bereich();
  int64_t shownRange = lastRange, zooms = 0;
  RunAgainstFloor(
      State,
      [&] {
        // In and out by turns, so every pass shows as many commands.
        b.Window->Zoom_To(in ? t->Bereich() * 4 / 5 : t->Bereich() * 5 / 4, true);
        in = !in;
        t->repaint();
        start = t->Position();
        range = t->Bereich();
      },
      [&] {
        t->SetPositionBereich(lastStart, lastRange);
        t->repaint();
        t->SetPositionBereich(start, range);
        lastStart = start;
        lastRange = range;
      },
      [&] {
        zooms += range != shownRange;
        shownRange = range;
      });
  CheckWork(State, zooms == int64_t(State.iterations()), "a key zoom left the view as it was");
  CheckWork(State, CommandsPainted(t), "the zoomed tracks painted no commands");
  State.counters["commands"] = benchmark::Counter(double(Count));
  CloseTab(b);
}
BENCHMARK(BM_ZoomByKey_vs_SetPositionBereich)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();

// Selecting all 100,000 commands and copying them to the clipboard (the clipboard is a macro
// file), next to SaveMacro of that selection into a file of its own.
void BM_SelectAllAndCopy_vs_SaveMacro(benchmark::State& State) {
  TBench& b = Bench();
  if (!b.Ready) return State.SkipWithError("the show could not be made");
  if (const char* failed = OpenToFirstPaint(b)) {
    CloseTab(b);
    return State.SkipWithError(failed);
  }
  TMehrSpurControl* t = b.Window->Projekte().AssignedMehrSpurControl();
  TMehrSpurProjekt* doc = b.Window->Projekte().ActiveProjekt();
  // A show opens for playback only; editing needs it unlocked (it has no password).
  b.Window->Action(QStringLiteral("Action_EditMode_UnLock"))->trigger();
  // The output draws no frame here: each macro's thumbnail, on both sides, would wait out its
  // 30 s frame read-back. With the output off, each side writes its macro without one.
  TGlobalMediaManager* transport = GlobalMediaManager.load();
  auto* output = transport ? dynamic_cast<TLumaVISOManager*>(transport->LumaVISOManager()) : nullptr;
  const bool wasOn = output && output->Enabled();
  if (output) output->SetEnabled(false);
  const QString macro = QDir::homePath() + QStringLiteral("/Floor.macro");
  RunAgainstFloor(
      State,
      [&] {
        b.Window->Action(QStringLiteral("Action_Commands_Select_All"))->trigger();
        b.Window->Edit_Copy();
        if (t->Store()->SelectedCommandsCount() != Count) State.SkipWithError("not all selected");
      },
      [&] {
        if (!doc->SaveMacro(macro)) State.SkipWithError("SaveMacro failed");
      },
      [&] { b.Window->Action(QStringLiteral("Action_Commands_Select_None"))->trigger(); });
  State.counters["commands"] = benchmark::Counter(double(t->Store()->CommandsCount()));
  CheckWork(State, QFileInfo(macro).size() > 0, "the floor's macro file is empty");
  if (output) output->SetEnabled(wasOn);
  CloseTab(b);
}
BENCHMARK(BM_SelectAllAndCopy_vs_SaveMacro)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  return RunWidgetBenchmarks(argc, argv, [] { return lvtest::StartProgram(); },
                             [] {
                               delete Bench().Window;
                               lvtest::EndProgram();
                             });
}
