#pragma once
// What the main-window tests and the benchmark share: the program's start-up around a suite, and
// a show with a control track of cues.

#include "app/Wiring.h"
#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "explorer/NewMPSettings_DLG.h"
#include "core/Global_StartupManager_State.h"
#include "audio/WaveDatei.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/Global_StartupManager.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/MehrSpurProjekt.h"
#include "timeline/Control_Manager.h"
#include "timeline/Control_SpurControl.h"
#include "timeline/MehrSpur_Component.h"

#include <QApplication>
#include <QSize>
#include <QtWidgets/qtestsupport_widgets.h>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace lvtest {

// The program starts as for the user (hooks, start-up procedure) and ends again.
inline bool StartProgram() {
  InstallProgramHooks();
  if (!StartupManager_Enter(QStringLiteral("Application")) || !ProgramStartupProcedure(nullptr)) return false;
  WaveDateiManager_StartUp();
  return true;
}
inline void EndProgram() {
  FreeGlobalMediaManager();
  WaveDateiManager_ShutDown();
  StartupManager_Leave(QStringLiteral("Application"));
  RemoveProgramHooks();
}

// Window gets the program's hooks and the forms' set-up, then shows (at Size when given) and
// becomes the active window; false when it did not.
inline bool ShowWiredWindow(TFormMehrspurEditor* Window, QSize Size = {}) {
  WireMainWindow(Window);
  InitializeAfterFormsCreated({Window});
  if (Size.isValid()) Window->resize(Size);
  Window->show();
  Window->activateWindow();
  return QTest::qWaitForWindowActive(Window);
}

// The active tab's project gets a control track (when it has none) with Count cues, one every
// half second, a quarter second long. False without an active project.
inline bool AddControlCues(TMehrspurEditorProjekte& Tabs, int32_t Count) {
  constexpr int64_t Sec = 10'000'000;
  TMehrSpurControl* timeline = Tabs.AssignedMehrSpurControl();
  TMehrSpurProjekt* doc = Tabs.ActiveProjekt();
  if (!timeline || !doc) return false;
  bool hasControlTrack = false;
  for (int32_t i = 0; i < timeline->GetTrackCount(); ++i)
    hasControlTrack |= dynamic_cast<TControlSpurControl*>(timeline->GetTrack(i)) != nullptr;
  if (!hasControlTrack) timeline->AddTrack(-1, TControlSpurControl::StaticClass(), false, true);
  TCommandListmanager* store = doc->CommandListManager();
  {
    TStoreAccess edit(store, true);
    if (!edit) return false;
    store->SetUpdateCommands_Mode(false);
    for (int32_t i = 0; i < Count; ++i) {
      TControlCommand* c = TCustomCommand::CreateCommand<TControlCommand>(store);
      c->SetAddress(0);
      c->SetStartZeit(int64_t(i) * Sec / 2);
      c->SetDauer(Sec / 4);
      if (i % 4 == 0) c->SetComment(QStringLiteral("Cue %1").arg(i));
    }
    store->SetUpdateCommands_Mode(true);
  }
  doc->SetFileDirty(true);
  return true;
}

// Opens a new project in a temporary folder of Name, the operator confirming its track counts.
inline bool OpenNewProject(TFormMehrspurEditor* Window, const QString& Name) {
  const QString folder = NewTempDir(Name);
  if (NewMPSettingsDLG() == nullptr) return false;
  NewMPSettingsDLG()->ShowModal = [Window](TForm_NewMPSettingsDLG& F) {
    QTimer::singleShot(0, &F, [&F] { F.Button_OK->click(); });
    const int answer = F.ShowModal();
    Window->activateWindow();
    return answer;
  };
  const bool opened = Window->Projekte().OpenProjectFile(folder + QStringLiteral("/m") + EditionProjectFileType.Ending);
  NewMPSettingsDLG()->ShowModal = [](TForm_NewMPSettingsDLG& F) { return F.ShowModal(); };
  return opened;
}

// Answers the next modal widget of class T once it shows (looking every 10 ms); the look-out
// belongs to the application, so one that never meets its dialog is freed with it.
template <class T>
void AnswerNextModal(std::function<void(T*)> Answer) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, Answer = std::move(Answer)] {
    auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!widget) return;
    timer->stop();
    timer->deleteLater();
    Answer(widget);
  });
  timer->start(10);
}

// The program started for the suite, and a fresh wired main window for each test; a failing
// test prints the log.
class TWiredMainWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(StartProgram()); }
  static void TearDownTestSuite() { EndProgram(); }
  void SetUp() override {
    ProgramClosing = false;
    Window = new TFormMehrspurEditor(nullptr, false);
    ASSERT_TRUE(ShowWiredWindow(Window));
  }
  void TearDown() override {
    if (HasFailure()) ADD_FAILURE() << Log.All().toStdString();
    delete Window;
  }
  TLogCapture Log;
  TFormMehrspurEditor* Window = nullptr;
};

}  // namespace lvtest
