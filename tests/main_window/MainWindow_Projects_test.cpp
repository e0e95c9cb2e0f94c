// The main window with the program's start-up and hooks: projects open as tabs (by the open
// dialog, by name and from the hand-over queue), save with F2, ask before a modified project
// closes, refuse bad files without leaving a tab, and keep a history of ten.

#include "MainWindowFixture.h"
#include "app/Wiring.h"
#include "audio_tracks/Form_WaveEditor.h"
#include "audio_tracks/WaveEditControl.h"
#include "audio/WaveMixer.h"
#include "audio_tracks/AudioSamplePeakDataViewer.h"
#include "audio_tracks/TrackbounceToWave.h"
#include "audio_tracks/TrackbounceToWave_DLG.h"
#include "audio/WaveDatei.h"
#include "audio_tracks/WaveSpurControl.h"
#include "audio_tracks/WaveTrack_Commands.h"
#include "main_window/MehrspurEditor_WaveMenus.h"
#include "main_window/ProjektSettingsDialog.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_SceneDevice.h"
#include "common/EventLoop.h"
#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/GlobalRegistry_Manager.h"
#include "platform/HookSlot.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_System.h"
#include "explorer/FileNotFound_DLG.h"
#include "explorer/NewMPSettings_DLG.h"
#include "explorer/Form_Explorer.h"
#include "explorer/ProjectInformation.h"
#include "explorer/Tracks_Configurator_DLG.h"
#include "main_window/ActionManager_Main.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MainWindow_Hooks.h"
#include "main_window/MehrspurEditor_Projekte.h"
#include "main_window/MehrspurEditor_Transport.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "playback/GlobalMedia_Manager_TimelineAdapter.h"
#include "playback/MehrspurEditor_Interfaces.h"
#include "project/Curve_Manager.h"
#include "project/Undo_Manager.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "ui/Progress_Dlg.h"
#include "main_window/MainWindow_OutputWindow.h"
#include "render/core/QMT_FormLumaVISOOutput.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/Global_StartupManager.h"
#include "project/MehrSpurProjekt.h"
#include "project/CommandList_Manager_Store.h"
#include "project/MehrSpurProjekt_Manager.h"
#include "timeline/Control_Manager.h"
#include "timeline/Control_SpurControl.h"
#include "timeline/CustomCommand_Editor.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/UIFoundation_Hooks.h"

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QCheckBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Answers the coming timed boxes in turn with the buttons of these captions and remembers
// their captions. Shared with the posted answers, which may outlive the test that asked.
struct TBoxAnswer {
  QStringList Buttons;
  QStringList Captions;
  int Tries = 0;
  bool Asked() const { return !Captions.isEmpty(); }
  QString Caption() const { return Captions.value(0); }
};

void Answer(const std::shared_ptr<TBoxAnswer>& A) {
  QTimer::singleShot(0, [A] {
    if (A->Captions.size() >= A->Buttons.size() || ++A->Tries > 2000) return;
    const QString button = A->Buttons[A->Captions.size()];
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || !w->inherits("TORVDialogWithTimeOut")) continue;
      for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text().remove(QLatin1Char('&')).startsWith(button)) {
          A->Captions << w->windowTitle();
          b->click();
          break;
        }
    }
    Answer(A);  // the next one, or this one when not shown yet
  });
}

std::shared_ptr<TBoxAnswer> AnswerBoxes(const QStringList& Buttons) {
  auto a = std::make_shared<TBoxAnswer>();
  a->Buttons = Buttons;
  Answer(a);
  return a;
}

// Records the remote-command texts instead of running them.
struct TRecordingExecutor : IRemoteCommandsExecutor {
  QStringList Commands;
  void ExecuteCommand(const QString& Command) override { Commands << Command; }
};

// The real window; with Record set the transport calls are recorded instead of run (the
// transport plays only with an audio engine) and Playing stands for its status.
class TTestWindow : public TFormMehrspurEditor {
 public:
  TTestWindow() : TFormMehrspurEditor(nullptr, false) {}
  bool Record = false;
  bool Playing = false;
  QStringList Calls;
  void Global_StartPlaying() override {
    if (!Record) return TFormMehrspurEditor::Global_StartPlaying();
    Calls << QStringLiteral("Start");
    Playing = true;
  }
  void Global_PausePlaying() override {
    if (!Record) return TFormMehrspurEditor::Global_PausePlaying();
    Calls << QStringLiteral("Pause");
    Playing = false;
  }
  void Global_StopPlaying() override {
    if (!Record) return TFormMehrspurEditor::Global_StopPlaying();
    Calls << QStringLiteral("Stop");
    Playing = false;
  }
  bool TransportPlaying() const override { return Record ? Playing : TFormMehrspurEditor::TransportPlaying(); }
};

QByteArray SilentWave(uint32_t Frames);

class MainWindowProjects : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(lvtest::StartProgram()); }
  static void TearDownTestSuite() { lvtest::EndProgram(); }
  void SetUp() override {
    ProgramClosing = false;
    Folder = lvtest::NewTempDir(QStringLiteral("projects"));
    // A new project asks for its track counts; the operator confirms the defaults.
    ASSERT_NE(NewMPSettingsDLG(), nullptr);
    NewMPSettingsDLG()->ShowModal = [this](TForm_NewMPSettingsDLG& F) {
      ++NewProjectQuestions;
      QTimer::singleShot(0, &F, [&F] { F.Button_OK->click(); });
      const int answer = F.ShowModal();
      // The offscreen platform gives the focus back to no window by itself.
      Window->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(Window));
      return answer;
    };
    StartWindow();
  }
  void TearDown() override {
    if (HasFailure()) ADD_FAILURE() << Log.All().toStdString();
    delete Window;
    NewMPSettingsDLG()->ShowModal = [](TForm_NewMPSettingsDLG& F) { return F.ShowModal(); };
  }
  lvtest::TLogCapture Log;
  void StartWindow() {
    Window = new TTestWindow();
    ASSERT_TRUE(lvtest::ShowWiredWindow(Window));
  }
  QString Name(const QString& Base) const { return Folder + QLatin1Char('/') + Base + EditionProjectFileType.Ending; }
  int ProjectTabs() const {
    int n = 0;
    for (int i = 0; i < Window->PageControl_Dateien->count(); ++i)
      n += qobject_cast<TDateiSheet*>(Window->PageControl_Dateien->widget(i)) != nullptr;
    return n;
  }
  TMehrSpurProjekt* Doc() const { return Window->Projekte().ActiveProjekt(); }
  // A new project Base beside four silent seconds "four.WAV" (its name into Wave): its timeline.
  TMehrSpurControl* OpenBesideSilentWave(const QString& Base, QString& Wave) {
    Wave = Folder + QStringLiteral("/four.WAV");
    if (!lvtest::WriteFile(Wave, SilentWave(4 * 44100)) || !Window->Projekte().OpenProjectFile(Name(Base))) return nullptr;
    return Window->Projekte().AssignedMehrSpurControl();
  }
  QString TabText() const {
    return Window->PageControl_Dateien->tabText(Window->PageControl_Dateien->currentIndex());
  }
  // A saved project with an edit password, closed again.
  QString SavedProject(const QString& Base) {
    const QString file = Name(Base);
    EXPECT_TRUE(Window->Projekte().OpenProjectFile(file));
    Doc()->SetEditPassword(QStringLiteral("secret"));
    Doc()->SetFileDirty(true);
    Window->Project_Save();
    Window->Close_ActiveSheet();
    return file;
  }
  TTestWindow* Window = nullptr;
  QString Folder;
  int NewProjectQuestions = 0;
};

// What a drop or a handed-over text may open: existing project, wave and curve files only.
TEST_F(MainWindowProjects, OnlyExistingProjectWaveAndCurveFilesAreOpenable) {
  const struct {
    const char* Ending;
    bool Made;
    bool Openable;
  } cases[] = {{nullptr, true, true}, {nullptr, false, false}, {".wav", true, true}, {".crv", true, true},
               {".WAV", true, true}, {".png", true, false}, {".wav", false, false}};
  int n = 0;
  for (const auto& c : cases) {
    const QString file = Folder + QStringLiteral("/openable%1").arg(n++) +
                         (c.Ending ? QString::fromLatin1(c.Ending) : EditionProjectFileType.Ending);
    if (c.Made) {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(TMehrspurEditorProjekte::IsOpenableFile(file), c.Openable) << file.toStdString();
  }
}

// Guards against a window whose opening does nothing (no tab), opens a second tab for an open
// project, or a save that the next reading does not see and that leaves "[Modified]".
TEST_F(MainWindowProjects, OpensOneTabPerProjectAndF2SavesWhatAFreshDocumentReads) {
  EXPECT_EQ(Window->PageControl_Dateien->currentWidget(), Window->TabSheet_NoProjectLoaded);
  EXPECT_EQ(TabText(), QStringLiteral("No project loaded..."));
  EXPECT_FALSE(Window->Label_VersionInfo->text().isEmpty());

  const QString file = Name(QStringLiteral("Show"));
  // F3 shows the open dialog; a name that does not exist yet makes a new project.
  QTimer::singleShot(0, [&file] {
    std::function<void()> fill = [&file, &fill] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return QTimer::singleShot(10, fill);
      EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
      dialog->selectFile(file);
      QMetaObject::invokeMethod(dialog, "accept");
    };
    fill();
  });
  QTest::keyClick(Window, Qt::Key_F3);
  ASSERT_EQ(ProjectTabs(), 1);
  EXPECT_EQ(Window->PageControl_Dateien->indexOf(Window->TabSheet_NoProjectLoaded), -1);
  ASSERT_NE(Doc(), nullptr);
  EXPECT_NE(Window->Projekte().AssignedMehrSpurControl(), nullptr);
  EXPECT_FALSE(Window->Projekte().OpenProjectFile(file) && ProjectTabs() != 1);
  EXPECT_EQ(ProjectTabs(), 1);

  Doc()->SetEditPassword(QStringLiteral("secret"));
  Doc()->SetFileDirty(true);
  EXPECT_TRUE(TabText().contains(QStringLiteral("[Modified]")));
  Window->activateWindow();  // back from the dialog
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
  QTest::keyClick(Window, Qt::Key_F2);
  EXPECT_FALSE(Doc()->FileDirty());
  EXPECT_FALSE(TabText().contains(QStringLiteral("[Modified]")));
  ASSERT_TRUE(QFileInfo::exists(file));

  ASSERT_TRUE(Window->Close_ActiveSheet());
  EXPECT_EQ(ProjectTabs(), 0);
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(file));
  EXPECT_TRUE(Doc()->CheckEditPassword(QStringLiteral("secret")));
  EXPECT_FALSE(Doc()->CheckEditPassword(QStringLiteral("other")));
}

// Guards against a start-up that puts the declared placeholders back over the command classes
// the wiring installed: the show saves, but its commands are not read again.
// The "Loading: <file>" window stayed mapped (empty) after the project had opened: the pass
// that shows it must hide it again, for the saving pass too.
TEST_F(MainWindowProjects, TheProgressWindowGoesWhenTheProjectHasOpened) {
  const bool silent = SilentStart;
  SilentStart = false;
  const QString file = SavedProject(QStringLiteral("Progress"));
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(file));
  QApplication::processEvents();
  EXPECT_EQ(TProgressDialog::ShowRequests(), 0);
  EXPECT_FALSE(TProgressDialog::Showing());
  EXPECT_TRUE(TProgressDialog::Titel().startsWith(QStringLiteral("Loading: "))) << TProgressDialog::Titel().toStdString();
  Doc()->SetFileDirty(true);
  Window->Project_Save();
  QApplication::processEvents();
  EXPECT_EQ(TProgressDialog::ShowRequests(), 0);
  EXPECT_FALSE(TProgressDialog::Showing());
  SilentStart = silent;
}

// A control cue on address 0; false when the store refused its access.
bool AddCue(TCommandListmanager* Store, int64_t Start, int64_t Dauer, const QString& Comment = {}) {
  TStoreAccess edit(Store, true);
  if (!edit) return false;
  TControlCommand* cue = TCustomCommand::CreateCommand<TControlCommand>(Store);
  cue->SetAddress(0);
  cue->SetStartZeit(Start);
  cue->SetDauer(Dauer);
  if (!Comment.isEmpty()) cue->SetComment(Comment);
  return true;
}

TEST_F(MainWindowProjects, AControlCommandIsReadBackAfterASave) {
  const QString file = Name(QStringLiteral("Cues"));
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(file));
  TCommandListmanager* store = Doc()->CommandListManager();
  ASSERT_TRUE(AddCue(store, 20'000'000, 5'000'000, QStringLiteral("Curtain")));
  Doc()->SetFileDirty(true);
  Window->Project_Save();
  ASSERT_FALSE(Doc()->FileDirty());
  ASSERT_TRUE(Window->Close_ActiveSheet());

  ASSERT_TRUE(Window->Projekte().OpenProjectFile(file));
  store = Doc()->CommandListManager();
  ASSERT_EQ(store->CommandsCount(), 1);
  TCustomCommand* last = nullptr;
  TCustomCommand* read = store->Commands(0, last);
  ASSERT_NE(dynamic_cast<TControlCommand*>(read), nullptr);
  EXPECT_EQ(read->StartZeit(), 20'000'000);
  EXPECT_EQ(read->GetComment(), QStringLiteral("Curtain"));
}

struct TCloseCase {
  const char* Name;
  const char* Button;
  bool TabStays;
  bool FileChanged;
};
class MainWindowClose : public MainWindowProjects, public testing::WithParamInterface<TCloseCase> {};

// Guards against a modified project that closes without asking, a Cancel that closes anyway,
// and a No that writes the file.
TEST_P(MainWindowClose, AModifiedProjectAsksBeforeItsTabCloses) {
  const QString file = SavedProject(QStringLiteral("Asked"));
  const QByteArray before = lvtest::ReadFile(file);
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(file));
  Doc()->SetEditPassword(QStringLiteral("changed"));
  Doc()->SetFileDirty(true);
  const auto answer = AnswerBoxes({QString::fromLatin1(GetParam().Button)});
  const bool closed = Window->Close_ActiveSheet();
  EXPECT_TRUE(answer->Asked());
  EXPECT_EQ(answer->Caption(), QStringLiteral("[Asked") + EditionProjectFileType.Ending + QStringLiteral("] modified"));
  EXPECT_EQ(closed, !GetParam().TabStays);
  EXPECT_EQ(ProjectTabs(), GetParam().TabStays ? 1 : 0);
  EXPECT_EQ(lvtest::ReadFile(file) != before, GetParam().FileChanged);
}

INSTANTIATE_TEST_SUITE_P(Answers, MainWindowClose,
                         testing::Values(TCloseCase{"Cancel", "Cancel", true, false},
                                         TCloseCase{"No", "No", false, false},
                                         TCloseCase{"Yes", "Yes", false, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Guards against a failed save reported as done, and a Yes at the close question that closes
// the tab although the save failed (the edits would be lost).
TEST_F(MainWindowProjects, AFailedSaveKeepsTheProjectModifiedAndItsTabOpen) {
  const QString file = SavedProject(QStringLiteral("Locked"));
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(file));
  const QByteArray before = lvtest::ReadFile(file);
  // The copy that keeps the previous file cannot be made: the save stops before the file.
  ASSERT_TRUE(lvtest::WriteFile(file + QStringLiteral("_Backup_Previous/blocker"), "x"));
  Doc()->SetEditPassword(QStringLiteral("changed"));
  Doc()->SetFileDirty(true);

  const auto saveReport = AnswerBoxes({QStringLiteral("OK")});
  Window->Project_Save();
  EXPECT_EQ(saveReport->Captions, QStringList{QStringLiteral("Error saving the project")});
  EXPECT_TRUE(Doc()->FileDirty());
  EXPECT_TRUE(TabText().contains(QStringLiteral("[Modified]")));

  const auto close = AnswerBoxes({QStringLiteral("Yes"), QStringLiteral("OK")});
  EXPECT_FALSE(Window->Close_ActiveSheet());
  EXPECT_EQ(close->Captions.size(), 2);
  EXPECT_EQ(ProjectTabs(), 1);
  EXPECT_EQ(lvtest::ReadFile(file), before);
}

// Guards against the overwrite question of a rename taking Yes when nobody answers.
TEST_F(MainWindowProjects, AnUnansweredOverwriteQuestionKeepsTheOtherFile) {
  const QString other = SavedProject(QStringLiteral("Other"));
  const QByteArray before = lvtest::ReadFile(other);
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("Renamed"))));
  UnattendedClose = true;  // the question times out at once
  EXPECT_FALSE(Doc()->RenameProjekt(other));
  UnattendedClose = false;
  EXPECT_EQ(Doc()->GetProjektDateiName(), Name(QStringLiteral("Renamed")));
  EXPECT_EQ(lvtest::ReadFile(other), before);
}

struct TKeyCase {
  const char* Name;
  std::function<void(QWidget*)> Press;
  QStringList Want;
};
class MainWindowKeys : public MainWindowProjects, public testing::WithParamInterface<TKeyCase> {};

void Space(QWidget* W) { QTest::keyClick(W, Qt::Key_Space); }

// Guards against Space that does not reach the transport, a bouncing key that toggles twice,
// and Ctrl+Space taken by another action than start.
TEST_P(MainWindowKeys, TransportKeysReachTheTransportActions) {
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("Keys"))));
  Window->Record = true;
  QTest::qWait(120);  // past the toggle guard of an earlier case
  GetParam().Press(Window);
  EXPECT_EQ(Window->Calls, GetParam().Want);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MainWindowKeys,
    testing::Values(TKeyCase{"SpaceStarts", &Space, {"Start"}},
                    TKeyCase{"SpaceTwiceToggles",
                             [](QWidget* W) {
                               Space(W);
                               QTest::qWait(150);
                               Space(W);
                             },
                             {"Start", "Pause"}},
                    TKeyCase{"TwoPresses50msApartToggleOnce",
                             [](QWidget* W) {
                               Space(W);
                               QTest::qWait(50);
                               Space(W);
                             },
                             {"Start"}},
                    TKeyCase{"CtrlSpaceStarts",
                             [](QWidget* W) { QTest::keyClick(W, Qt::Key_Space, Qt::ControlModifier); },
                             {"Start"}},
                    TKeyCase{"ShiftSpacePauses",
                             [](QWidget* W) { QTest::keyClick(W, Qt::Key_Space, Qt::ShiftModifier); },
                             {"Pause"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Guards against shortcuts that take the keys of a focused edit, a Delete that deletes while an
// ID is typed, and AltGr characters that run actions.
TEST_F(MainWindowProjects, TypedIDsEditsAndAltGr) {
  QTest::keyClicks(Window, QStringLiteral("12"));
  EXPECT_EQ(Window->TypedID(), QStringLiteral("12"));
  QTest::keyClick(Window, Qt::Key_Delete);
  EXPECT_EQ(Window->TypedID(), QString());

  QTest::sendKeyEvent(QTest::Press, Window, Qt::Key_AltGr, QString(), Qt::NoModifier);
  QTest::keyClick(Window, Qt::Key_7, Qt::GroupSwitchModifier);
  QTest::sendKeyEvent(QTest::Release, Window, Qt::Key_AltGr, QString(), Qt::GroupSwitchModifier);
  EXPECT_EQ(Window->TypedID(), QString());

  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("Edit"))));
  Doc()->SetFileDirty(true);
  auto* edit = new QLineEdit(Window);
  edit->show();
  edit->setFocus();
  Window->Record = true;
  QTest::keyClicks(edit, QStringLiteral("3 a"));
  EXPECT_EQ(edit->text(), QStringLiteral("3 a"));
  EXPECT_TRUE(Window->Calls.isEmpty()) << "Space went to the transport";
  EXPECT_EQ(Window->TypedID(), QString());
  QTest::keyClick(edit, Qt::Key_F2);  // function keys still work
  EXPECT_FALSE(Doc()->FileDirty());
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_FALSE(edit->hasFocus());
}

// Guards against ESC that leaves the timeline in a special edit mode or changes normal editing.
TEST_F(MainWindowProjects, EscWithNothingElseToDoReturnsToNormalEditing) {
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("Esc"))));
  TMehrSpurControl* timeline = Window->Projekte().AssignedMehrSpurControl();
  const struct {
    TSBMModus Start;
    TSBMModus Want;
  } cases[] = {{SBM_MarkArea, SBM_Normal}, {SBM_Normal, SBM_Normal}};
  for (const auto& c : cases) {
    timeline->SetSpurBearbeitungsModus(c.Start);
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    QTest::keyClick(Window, Qt::Key_Escape);
    EXPECT_EQ(timeline->SpurBearbeitungsModus(), c.Want) << int(c.Start);
  }
}

// Guards against a tab change while playing, and a transport that keeps playing the project of
// the tab left.
TEST_F(MainWindowProjects, TheTabDoesNotChangeWhilePlaying) {
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("First"))));
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("Second"))));
  QTabBar* bar = Window->PageControl_Dateien->tabBar();
  Window->Record = true;
  Window->Playing = true;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  EXPECT_EQ(Window->PageControl_Dateien->currentIndex(), 1);
  TMehrSpurProjekt* second = Doc();
  EXPECT_TRUE(ProjectTransportHook().IsCurrentProject(second));
  Window->Playing = false;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  EXPECT_EQ(Window->PageControl_Dateien->currentIndex(), 0);
  // The transport follows the active tab.
  EXPECT_TRUE(ProjectTransportHook().IsCurrentProject(Doc()));
  EXPECT_FALSE(ProjectTransportHook().IsCurrentProject(second));
}

// Guards against a tab change that leaves the transport with the settings of the project left.
TEST_F(MainWindowProjects, EachTabBringsItsOwnTransportSettings) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  ASSERT_NE(gmm->ProjectSettings, nullptr);
  int32_t& live = gmm->ProjectSettings->ProjectSettings.Grid_Offset;
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("One"))));
  ASSERT_NE(dynamic_cast<TProjektSettingsClass*>(GMMMehrSpurControlFor(Window->Projekte().AssignedMehrSpurControl())->ProjektSettings()),
            nullptr);
  live = 111;
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("Two"))));
  live = 222;
  QTabBar* bar = Window->PageControl_Dateien->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  EXPECT_EQ(live, 111);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(live, 222);
}

// Guards against start values that depend on an earlier run: without settings the window starts
// with page scrolling, normal play, presenter mode off and a new project in the projects folder,
// and a remembered project name whose file has gone falls back to that too.
TEST_F(MainWindowProjects, WithoutSettingsTheWindowStartsWithItsDefaults) {
  delete Window;
  for (const char* section : {"FormMehrspurEditor", "Project-history"})
    GetGlobalSettingsFile()->EraseSection(QString::fromLatin1(section));
  StartWindow();
  EXPECT_EQ(Window->ScrollMode(), 1);
  EXPECT_EQ(Window->PlayMode(), 0);
  EXPECT_FALSE(Window->PresenterMode());
  EXPECT_TRUE(Window->Projekte().ProjectHistoryList().isEmpty());
  EXPECT_FALSE(Window->MI_PCD_ReOpenProject->isEnabled());
  const QString unnamed = ProjectsFolder + QStringLiteral("/unnamed project");
  EXPECT_EQ(Window->ProjectDialogFileName(), unnamed);

  const QString file = SavedProject(QStringLiteral("Remembered"));
  EXPECT_EQ(Window->ProjectDialogFileName(), file);
  Window->FormWillBeClosed();
  delete Window;
  ASSERT_TRUE(QFile::remove(file));
  StartWindow();
  EXPECT_EQ(Window->ProjectDialogFileName(), unnamed);
}

// Guards against time displays that do not follow the active timeline, follow a tab in the
// background, or a right click on the locator that does not toggle playback.
TEST_F(MainWindowProjects, TheTimeDisplaysFollowTheActiveTimeline) {
  constexpr int64_t Sec = 10'000'000;
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("TimesOne"))));
  TMehrSpurControl* first = Window->Projekte().AssignedMehrSpurControl();
  // A timeline reports a moved locator in its idle step.
  const auto shows = [&](TMehrSpurControl* Timeline, int64_t Position) {
    Timeline->IdleAction(nullptr, 0);
    return Window->MouseUpDownEdit_ZeitAnzeige->text() == gmm->PositionToTimeStr(Position, false);
  };
  first->SetLocator(12 * Sec);
  EXPECT_TRUE(shows(first, 12 * Sec));
  first->SetAreaStart(2 * Sec);
  first->SetAreaStop(5 * Sec);
  EXPECT_EQ(Window->Edit_Anzeige_AreaStart->text(), gmm->PositionToTimeStr(2 * Sec, false));
  EXPECT_EQ(Window->Edit_Anzeige_AreaEnd->text(), gmm->PositionToTimeStr(5 * Sec, false));
  EXPECT_EQ(CurrentMehrSpurControl(), first) << "the track services answer for the active timeline";
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("TimesTwo"))));
  EXPECT_TRUE(shows(Window->Projekte().AssignedMehrSpurControl(), 0));
  EXPECT_EQ(CurrentMehrSpurControl(), Window->Projekte().AssignedMehrSpurControl());
  first->SetLocator(30 * Sec);  // the tab in the background
  EXPECT_FALSE(shows(first, 30 * Sec));
  Window->Record = true;
  QTest::qWait(120);
  ASSERT_TRUE(Window->Projekte().AssignedMehrSpurControl()->EvMausChangeLocatorAndClickRight);
  Window->Projekte().AssignedMehrSpurControl()->EvMausChangeLocatorAndClickRight(Window->Projekte().AssignedMehrSpurControl());
  EXPECT_EQ(Window->Calls, QStringList{QStringLiteral("Start")});
}

// Guards against a volume read as 0 and stored as 0 while no audio engine exists, and against
// values outside 0..100.
TEST_F(MainWindowProjects, ThePlaybackVolumeIsKeptWithoutAnAudioEngineAcrossARestart) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  gmm->SetVolume(150);
  EXPECT_EQ(gmm->Volume(), 100);
  gmm->SetVolume(37);
  Window->FormWillBeClosed();
  delete Window;
  gmm->SetVolume(-5);
  EXPECT_EQ(gmm->Volume(), 0);
  StartWindow();
  EXPECT_EQ(gmm->Volume(), 37);
}

// Guards against an exit that closes a modified project without asking, and a Cancel at its
// question that still ends the program.
TEST_F(MainWindowProjects, ExitAsksForEachModifiedProjectAfterTheConfirmation) {
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("Exit"))));
  Doc()->SetFileDirty(true);
  Window->Initialize_AfterStartup();
  const auto answers = AnswerBoxes({QStringLiteral("OK"), QStringLiteral("Cancel")});
  bool canClose = true;
  Window->FormCloseQuery(Window, canClose);
  EXPECT_FALSE(canClose);
  EXPECT_EQ(answers->Captions, (QStringList{QStringLiteral("Confirm closing software"),
                                           QStringLiteral("[Exit") + EditionProjectFileType.Ending +
                                               QStringLiteral("] modified")}));
  EXPECT_EQ(ProjectTabs(), 1);
  EXPECT_FALSE(ProgramClosing.load());
}

struct TBadFile {
  const char* Name;
  QByteArray Bytes;
};
class MainWindowBadFile : public MainWindowProjects, public testing::WithParamInterface<TBadFile> {};

// Guards against a file that cannot be read leaving an empty tab behind or being rewritten.
TEST_P(MainWindowBadFile, LeavesNoTabAndTheFileAsItWas) {
  const QString file = Name(QString::fromLatin1(GetParam().Name));
  QByteArray bytes = GetParam().Bytes;
  if (bytes == "cut") {
    const QByteArray whole = lvtest::ReadFile(SavedProject(QStringLiteral("Whole")));
    bytes = whole.left(whole.size() / 3);
  }
  ASSERT_TRUE(lvtest::WriteFile(file, bytes));
  UnattendedClose = true;  // the reason's box times out at once
  Window->Projekte().OpenProjectFile(file);
  UnattendedClose = false;
  EXPECT_EQ(ProjectTabs(), 0);
  EXPECT_TRUE(GlobalMehrspurProjektDateiManager()->NoProjectOpen());
  EXPECT_EQ(lvtest::ReadFile(file), bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, MainWindowBadFile,
                         testing::Values(TBadFile{"Empty", QByteArray()},
                                         TBadFile{"Binary", QByteArray::fromHex("00ff1337000167617262616765ff00")},
                                         TBadFile{"Cut", QByteArray("cut")}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Guards against a second start whose relative name the running instance (another working
// folder) cannot find, and against texts that are not files being taken for files.
TEST_F(MainWindowProjects, TheHandOverQueueOpensARelativeNameFromAnotherFolder) {
  const QString file = SavedProject(QStringLiteral("Handed"));
  const QString old = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(Folder));
  QueueCommandLineFiles(false, {QFileInfo(file).fileName()});
  ASSERT_TRUE(QDir::setCurrent(old));
  QString entry;
  ASSERT_TRUE(GetGlobalRegistryManager()->GetNextCommandToExecute(entry, true));
  EXPECT_EQ(entry, file);
  EXPECT_TRUE(Window->MainLoop().CheckRegistryForApplicationCommands(false));
  EXPECT_EQ(ProjectTabs(), 1);
  EXPECT_EQ(Doc()->GetProjektDateiName(), file);
}

// Guards against a drain that opens several handed-over names at once, or cuts a dot-text at its
// blanks.
TEST_F(MainWindowProjects, TheHandOverQueueRunsOneTextPerStep) {
  const QString first = SavedProject(QStringLiteral("QueuedOne"));
  const QString second = SavedProject(QStringLiteral("QueuedTwo"));
  TRecordingExecutor executor;
  SetRemoteCommandsExecutorHook(&executor);
  QueueCommandLineFiles(false, {first, second, QStringLiteral(".goto 12 and more")});
  std::vector<int> tabs;
  for (int step = 0; step < 3; ++step) {
    EXPECT_TRUE(Window->MainLoop().CheckRegistryForApplicationCommands(false));
    tabs.push_back(ProjectTabs());
  }
  SetRemoteCommandsExecutorHook(nullptr);
  EXPECT_EQ(tabs, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(executor.Commands, QStringList{QStringLiteral(".goto 12 and more")});
}

// Guards against a history that grows without end, loses its order or its entries at a restart.
TEST_F(MainWindowProjects, TwelveOpensLeaveTheTenNewestOldestFirstAlsoAfterARestart) {
  QStringList names;
  for (int i = 0; i < 12; ++i) names << Name(QStringLiteral("H%1").arg(i));
  for (const QString& n : names) {
    ASSERT_TRUE(Window->Projekte().OpenProjectFile(n));
    Window->Close_ActiveSheet();
  }
  const QStringList want = names.mid(2);
  EXPECT_EQ(Window->Projekte().ProjectHistoryList(), want);
  Window->FormWillBeClosed();
  delete Window;
  StartWindow();
  EXPECT_EQ(Window->Projekte().ProjectHistoryList(), want);
}

// Fills the next modal file dialog: the name, the filter at FilterIndex, then Accept (or
// Reject with an empty name); tries again until the dialog shows.
void FillFileDialogWhenShown(const QString& File, int FilterIndex) {
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (!dialog) return QTimer::singleShot(10, [File, FilterIndex] { FillFileDialogWhenShown(File, FilterIndex); });
  if (File.isEmpty()) return (void)QMetaObject::invokeMethod(dialog, "reject");
  dialog->selectNameFilter(dialog->nameFilters().value(FilterIndex));
  dialog->selectFile(File);
  QMetaObject::invokeMethod(dialog, "accept");
}
void FillFileDialog(const QString& File, int FilterIndex) {
  QTimer::singleShot(0, [File, FilterIndex] { FillFileDialogWhenShown(File, FilterIndex); });
}

struct TSaveAsCase {
  const char* Name;
  const char* Typed;  // in the projects folder; empty: the dialog is cancelled
  int FilterIndex;
  const char* Saved;  // the file written; empty: none
};
class MainWindowSaveAs : public MainWindowProjects, public testing::WithParamInterface<TSaveAsCase> {};

// Guards against Save as that keeps writing the old file, keeps the undo steps of the old name,
// ignores the chosen file kind, or renames the project on a cancelled dialog.
TEST_P(MainWindowSaveAs, CtrlF2SavesUnderTheChosenNameAndClearsUndo) {
  const QString old = SavedProject(QStringLiteral("Before"));
  const QByteArray oldBytes = lvtest::ReadFile(old);
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(old));
  Doc()->Undo_Merken(QStringLiteral("edit"), true, true, false);
  Doc()->Undo_Merken(QStringLiteral("edit"), false, true, false);
  ASSERT_TRUE(Doc()->UndoManager()->CanUndo(false));
  const QString typed = QString::fromLatin1(GetParam().Typed);
  FillFileDialog(typed.isEmpty() ? QString() : Folder + QLatin1Char('/') + typed, GetParam().FilterIndex);
  QTest::keyClick(Window, Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(lvtest::ReadFile(old), oldBytes);
  const QString saved = QString::fromLatin1(GetParam().Saved);
  if (saved.isEmpty()) {
    EXPECT_EQ(Doc()->GetProjektDateiName(), old);
    EXPECT_TRUE(Doc()->FileDirty());
    return;
  }
  const QString want = Folder + QLatin1Char('/') + saved + EditionProjectFileType.Ending;
  EXPECT_EQ(Doc()->GetProjektDateiName(), want);
  EXPECT_TRUE(QFileInfo::exists(want));
  EXPECT_FALSE(Doc()->FileDirty());
  EXPECT_FALSE(Doc()->UndoManager()->CanUndo(false));
  EXPECT_EQ(Window->Projekte().ProjectHistoryList().value(Window->Projekte().ProjectHistoryList().size() - 1), want);
  EXPECT_TRUE(TabText().startsWith(saved)) << TabText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Names, MainWindowSaveAs,
                         testing::Values(TSaveAsCase{"NewName", "After", 0, "After"},
                                         TSaveAsCase{"SecondFilterReplacesTheExtension", "Typed.txt", 1, "Typed"},
                                         TSaveAsCase{"Cancelled", "", 0, ""}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Guards against a Save drop-down whose entries do not save, and exports offered before they exist.
TEST_F(MainWindowProjects, TheSaveDropDownSavesAndShowsTheExportsDisabled) {
  QStringList captions;
  for (QAction* a : Window->PopupMenu_Project_SaveAs->actions())
    captions << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)")));
  // The exports are offered once the program's wiring gave the window their dialogs.
  auto offered = [](const char* Hook, const char* Caption) {
    bool wired = false;
    for (const THookSlotState& h : HookSlotStates()) wired = wired || (h.Name == Hook && h.Installed);
    return QString::fromLatin1(Caption) + (wired ? QString() : QStringLiteral(" (off)"));
  };
  EXPECT_EQ(captions, (QStringList{"Save", "Save and clear undo-steps", "Save as...", "-",
                                   offered("ExportCopyProjectHook", "Copy project..."),
                                   offered("ExportAudioVideoFileHook", "Export to audio-/video file..."),
                                   offered("ExportWavetracksHook", "WAVE export..."), "-",
                                   offered("ExportProjectAsAVIHook", "Export to audio-/video file [Legacy]...")}));
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("DropDown"))));
  Doc()->SetFileDirty(true);
  Window->PopupMenu_Project_SaveAs->actions()[0]->trigger();
  EXPECT_FALSE(Doc()->FileDirty());
}

// Guards against Shift+F2 that keeps the undo steps or does not save.
TEST_F(MainWindowProjects, ShiftF2SavesAndClearsTheUndoSteps) {
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("Undo"))));
  Doc()->Undo_Merken(QStringLiteral("edit"), true, true, false);
  Doc()->Undo_Merken(QStringLiteral("edit"), false, true, false);
  ASSERT_TRUE(Doc()->UndoManager()->CanUndo(false));
  QTest::keyClick(Window, Qt::Key_F2, Qt::ShiftModifier);
  EXPECT_FALSE(Doc()->UndoManager()->CanUndo(false));
  EXPECT_FALSE(Doc()->FileDirty());
  EXPECT_TRUE(QFileInfo::exists(Name(QStringLiteral("Undo"))));
}

struct TCloseAllCase {
  const char* Name;
  const char* Answer;  // to the question of the modified project
  bool AllClosed;
  int TabsLeft;
};
class MainWindowCloseAll : public MainWindowProjects, public testing::WithParamInterface<TCloseAllCase> {};

// Guards against "close all" that stops at an unmodified tab, goes on past a Cancel, or leaves
// the transport bound to a closed timeline.
TEST_P(MainWindowCloseAll, ClosesUntilOneRefuses) {
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("Kept"))));
  Doc()->SetFileDirty(true);
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("Plain"))));
  const auto answer = AnswerBoxes({QString::fromLatin1(GetParam().Answer)});
  EXPECT_EQ(Window->Close_AllSheets(), GetParam().AllClosed);
  EXPECT_EQ(ProjectTabs(), GetParam().TabsLeft);
  EXPECT_TRUE(answer->Caption().startsWith(QStringLiteral("[Kept"))) << answer->Caption().toStdString();
  EXPECT_TRUE(Log.Contains(QStringLiteral("Closing project OK [") + Name(QStringLiteral("Plain")) + QLatin1Char(']')));
  EXPECT_EQ(Log.Contains(QStringLiteral("Closing project FAILED [") + Name(QStringLiteral("Kept"))), !GetParam().AllClosed);
  EXPECT_FALSE(Window->Closing_AllSheets());
  // The transport plays the tab that is left, or nothing.
  EXPECT_EQ(GlobalMediaManager.load()->MehrSpurControl() != nullptr, GetParam().TabsLeft > 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, MainWindowCloseAll,
                         testing::Values(TCloseAllCase{"NoClosesAll", "No", true, 0},
                                         TCloseAllCase{"CancelKeepsTheModified", "Cancel", false, 1}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Guards against history menus in the wrong order, entries that open nothing, and a reopened
// project that does not move to the top.
TEST_F(MainWindowProjects, TheReOpenMenusListTheNewestFirstAndReopen) {
  const QStringList names{SavedProject(QStringLiteral("A")), SavedProject(QStringLiteral("B")),
                          SavedProject(QStringLiteral("C"))};
  for (QMenu* menu : {Window->MI_PCD_ReOpenProject, Window->PopupMenu_ProjectHistory}) {
    ASSERT_GE(menu->actions().size(), 3);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("1   C") + EditionProjectFileType.Ending);
    EXPECT_EQ(menu->actions()[2]->toolTip(), names[0]);
  }
  Window->MI_PCD_ReOpenProject->actions()[2]->trigger();
  ASSERT_EQ(ProjectTabs(), 1);
  EXPECT_EQ(Doc()->GetProjektDateiName(), names[0]);
  EXPECT_EQ(Window->PopupMenu_ProjectHistory->actions()[0]->text(), QStringLiteral("1   A") + EditionProjectFileType.Ending);
}

// Guards against a basic drag-and-drop switch that does not reach the program-wide flag, or a
// window that stops taking files after the switch.
TEST_F(MainWindowProjects, TheBasicDragAndDropSwitchSetsTheProgramWideFlag) {
  const bool before = BasicFileDropEnabled();
  EXPECT_EQ(Window->Action_DragDrop_WM_DropFiles_Enabled->isChecked(), before);
  Window->Action_DragDrop_WM_DropFiles_Enabled->trigger();
  EXPECT_EQ(BasicFileDropEnabled(), !before);
  EXPECT_TRUE(Window->acceptDrops());
  Window->Action_DragDrop_WM_DropFiles_Enabled->trigger();
  EXPECT_EQ(BasicFileDropEnabled(), before);
}

// A 16-bit stereo 44.1 kHz wave file of Frames silent frames.
QByteArray SilentWave(uint32_t Frames) {
  const uint32_t data = Frames * 4;
  QByteArray b;
  const auto u32 = [&b](uint32_t V) { for (int i = 0; i < 4; ++i) b.append(char((V >> (8 * i)) & 0xFF)); };
  const auto u16 = [&b](uint16_t V) { b.append(char(V & 0xFF)).append(char(V >> 8)); };
  b.append("RIFF");
  u32(36 + data);
  b.append("WAVEfmt ");
  u32(16);
  u16(1);
  u16(2);
  u32(44100);
  u32(44100 * 4);
  u16(4);
  u16(16);
  b.append("data");
  u32(data);
  b.append(QByteArray(int(data), '\0'));
  return b;
}

// A new wave track at the end of Timeline with one reference to Wave, selected when Select.
struct TWaveOnTrack {
  TWaveSpurControl* Track = nullptr;
  TWaveReferenceCommand* Ref = nullptr;
};
TWaveOnTrack AddWaveReference(TMehrSpurControl* Timeline, TCommandListmanager* Store, const QString& Wave,
                              int64_t Start, int64_t Duration, bool Select) {
  TWaveOnTrack w;
  w.Track = dynamic_cast<TWaveSpurControl*>(Timeline->AddTrack(-1, TWaveSpurControl::StaticClass(), false, true));
  if (!w.Track) return {};
  QApplication::processEvents();
  TStoreAccess edit(Store, true);
  if (!edit) return {};
  w.Ref = TCustomCommand::CreateCommand<TWaveReferenceCommand>(Store);
  w.Ref->SetAddress(w.Track->FAddress);
  w.Ref->SetStartZeit(Start);
  w.Ref->SetWaveDateiName(Wave);
  w.Ref->SetDauer(Duration);
  if (Select) Store->Select(w.Ref);
  return w;
}

struct TDropCase {
  const char* Name;
  QStringList Files;  // in the projects folder; "Dropped" is a saved project
  bool ProjectOpens;
  bool OnTheScreenWindow = false;  // dropped on the output instead of the main window
};
class MainWindowDrop : public MainWindowProjects, public testing::WithParamInterface<TDropCase> {};

// Guards against a drop of mixed files taken as a project drop, and a project that does not open
// next to wave or curve files.
TEST_P(MainWindowDrop, OpensProjectsOnlyWhenEveryFileCanBeOpened) {
  QStringList files;
  for (const QString& f : GetParam().Files) {
    files << Folder + QLatin1Char('/') + f;
    if (!QFileInfo::exists(files.last())) {
      const bool wave = f.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive);
      ASSERT_TRUE(lvtest::WriteFile(files.last(), wave ? SilentWave(441) : QByteArray("x")));
    }
  }
  const QString project = SavedProject(QStringLiteral("Dropped"));
  for (QString& f : files)
    if (f.endsWith(QStringLiteral("/project"))) f = project;
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& f : files) urls << QUrl::fromLocalFile(f);
  data.setUrls(urls);
  QWidget* target = Window;
  if (GetParam().OnTheScreenWindow) target = OutputWindow();
  ASSERT_NE(target, nullptr);
  const QPoint at = target->rect().center();
  // The drag enters first: only its target receives the drop.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  EXPECT_EQ(ProjectTabs(), GetParam().ProjectOpens ? 1 : 0);
  if (GetParam().ProjectOpens) {
    EXPECT_EQ(Doc()->GetProjektDateiName(), project);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drops, MainWindowDrop,
    testing::Values(TDropCase{"ProjectAlone", {"project"}, true},
                    TDropCase{"ProjectAndWave", {"project", "sound.wav"}, true},
                    TDropCase{"ProjectAndCurve", {"project", "bend.CRV"}, true},
                    TDropCase{"ProjectAndPictureGoToTheTrack", {"project", "picture.png"}, false},
                    TDropCase{"OnlyWaves", {"a.WAV", "b.wav"}, false},
                    TDropCase{"ProjectOnTheScreenWindow", {"project"}, true, true},
                    TDropCase{"ProjectAndWaveOnTheScreenWindow", {"project", "sound.wav"}, true, true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Guards against a dropped or handed-over wave file that is only logged: it opens in the shared
// wave-file list, once, under its own name.
TEST_F(MainWindowProjects, AWaveFileOpensInTheSharedWaveList) {
  ASSERT_NE(GlobalWaveDateiManager(), nullptr);
  const QString wave = Folder + QStringLiteral("/sound.WAV");
  ASSERT_TRUE(lvtest::WriteFile(wave, SilentWave(4410)));
  const int32_t before = GlobalWaveDateiManager()->GetCount();
  Window->ProcessDroppedFiles({wave}, Window->rect().center());
  EXPECT_NE(GlobalWaveDateiManager()->FindDataFile(wave), nullptr);
  Window->Execute_RemoteCommandString(wave);
  EXPECT_EQ(GlobalWaveDateiManager()->GetCount(), before + 1);
}

// Guards against a dropped or handed-over wave file that the wave editor never shows: with the
// editor there, the file opens as its sheet, once.
TEST_F(MainWindowProjects, AWaveFileOpensAsASheetOfTheWaveEditor) {
  const QString wave = Folder + QStringLiteral("/editor.WAV");
  ASSERT_TRUE(lvtest::WriteFile(wave, SilentWave(4410)));
  std::unique_ptr<TFormWaveEditor> editor(CreateWaveEditorWindow(nullptr));
  Window->ProcessDroppedFiles({wave}, Window->rect().center());
  Window->Execute_RemoteCommandString(wave);
  EXPECT_EQ(editor->SheetCount(), 1);
  ASSERT_NE(editor->AssignedWaveEditControl(), nullptr);
  EXPECT_EQ(editor->AssignedWaveEditControl()->DateiName(), wave);
  editor.reset();
  EXPECT_EQ(WaveEditorHook(), nullptr);  // the window takes its hook along
}

// Guards against header meters that never move: the window's step feeds the wave tracks of the
// active timeline, so a meter shows while the mixer's peak set of its address is in use.
TEST_F(MainWindowProjects, TheStepFeedsTheWaveTracksHeaderMeters) {
  std::unique_ptr<TWaveMixer> own;
  if (GlobalWaveMixer() == nullptr) own = std::make_unique<TWaveMixer>(nullptr);
  TWaveMixer* mixer = GlobalWaveMixer();
  ASSERT_NE(mixer, nullptr);
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("Meters"))));
  TMehrSpurControl* timeline = Window->Projekte().AssignedMehrSpurControl();
  ASSERT_NE(timeline, nullptr);
  auto* track = dynamic_cast<TWaveSpurControl*>(timeline->AddTrack(-1, TWaveSpurControl::StaticClass(), false, true));
  ASSERT_NE(track, nullptr);
  track->SetAddress(3);
  TFrame_MultiAudioSamplePeakDataViewer* meters = track->FMultiAudioSamplePeakDataViewer;
  ASSERT_NE(meters, nullptr);
  TWavePeakDataSet* set = mixer->GetPeakDataSetForAddress(3, 2);
  ASSERT_NE(set, nullptr);
  mixer->PeakDataUpdateConfiguration(set, true, 50);
  const auto shown = [&] { return meters->isVisibleTo(meters->parentWidget()) && meters->GetViewer(2)->isVisibleTo(meters); };
  EXPECT_TRUE(QTest::qWaitFor(shown, 2000));
  EXPECT_FALSE(meters->GetViewer(0)->isVisibleTo(meters));
  mixer->PeakDataUpdateConfiguration(set, false, 50);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !meters->isVisibleTo(meters->parentWidget()); }, 2000));
  // The same step makes the timeline's main meters, and the timeline's services read what they show.
  auto* mainA = qobject_cast<TFrame_AudioSamplePeakDataViewer*>(timeline->MainWaveMeter(0));
  ASSERT_NE(mainA, nullptr);
  TSample64 peak;
  peak.F[0] = 0.25;
  peak.F[1] = 0.7;
  mainA->Ausschlag(peak, 2, 0);
  EXPECT_NEAR(timeline->GetMainWaveAussteuerung(0), 0.7, 0.05);
  EXPECT_DOUBLE_EQ(timeline->GetMainWaveAussteuerung(1), 0.0);
}

// Guards against wave menus that open for the wrong thing or whose items do nothing: a right
// click on a wave reference opens its menu, which splits it at the locator and starts the
// automatic fade-down; on free space the track's menu shows and switches the edit mode.
TEST_F(MainWindowProjects, TheWaveMenusSplitAtTheLocatorAndSwitchTheEditMode) {
  constexpr int64_t Sec = 10'000'000;
  QString wave;
  TMehrSpurControl* timeline = OpenBesideSilentWave(QStringLiteral("WaveMenus"), wave);
  ASSERT_NE(timeline, nullptr);
  TCommandListmanager* store = Doc()->CommandListManager();
  const TWaveOnTrack added = AddWaveReference(timeline, store, wave, 1 * Sec, 2 * Sec, true);
  TWaveSpurControl* track = added.Track;
  TWaveReferenceCommand* ref = added.Ref;
  ASSERT_NE(ref, nullptr);
  // Seconds wide on any screen: at the default minute a click beside a command's end still
  // grabs the command.
  timeline->ZoomToPositionBereich(0, 5 * Sec);
  timeline->SetLocator(2 * Sec);
  TMehrspurEditorWaveMenus* menus = Window->WaveMenus();
  ASSERT_NE(menus, nullptr);
  const auto rightClick = [&](int64_t Position) {
    const QPoint p(track->PositionToPixel(Position), track->height() / 2);
    QContextMenuEvent e(QContextMenuEvent::Mouse, p, track->mapToGlobal(p));
    QApplication::sendEvent(track, &e);
    QMenu* shown = menus->ShownMenu;
    if (shown) shown->hide();
    return shown;
  };
  const auto item = [](QMenu* Menu, const QString& Text) -> QAction* {
    for (QAction* a : Menu->actions())
      if (a->text() == Text) return a;
    return nullptr;
  };

  ASSERT_EQ(rightClick(Sec + Sec / 2), menus->PopupMenu_WaveReferenceCommand);
  QMenu* menu = menus->PopupMenu_WaveReferenceCommand;
  EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("- ") + ref->CommandDescription(false) + QStringLiteral(" -"));
  EXPECT_EQ(store->ActualCommand(), ref);
  ASSERT_NE(item(menu, QStringLiteral("Split at locator")), nullptr);
  EXPECT_TRUE(item(menu, QStringLiteral("Split at locator"))->isEnabled());
  EXPECT_TRUE(item(menu, QStringLiteral("Auto volume reduction"))->isEnabled());
  EXPECT_TRUE(item(menu, QStringLiteral("Edit..."))->isEnabled());
  EXPECT_TRUE(item(menu, QStringLiteral("Show in wave-editor"))->isEnabled());
  // Grouping, the zoom block and the clipboard follow, enabled by the selection.
  QStringList captions;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) captions << a->text();
  const QStringList tail = {QStringLiteral("Group"),         QStringLiteral("Total UnGroup"),   QStringLiteral("Fit to window"),
                            QStringLiteral("Zoom to start"), QStringLiteral("Zoom to end"),     QStringLiteral("Scroll to start"),
                            QStringLiteral("Scroll to end"), QStringLiteral("Save as macro..."), QStringLiteral("Cut"),
                            QStringLiteral("Copy"),          QStringLiteral("Paste"),           QStringLiteral("Delete")};
  EXPECT_EQ(captions.mid(captions.size() - tail.size()), tail);
  for (const char* c : {"Copy", "Cut", "Delete", "Save as macro..."}) EXPECT_TRUE(item(menu, QString::fromLatin1(c))->isEnabled()) << c;
  EXPECT_FALSE(item(menu, QStringLiteral("Group"))->isChecked());
  // The reference (1 s to 3 s) fills the view, with the margins of a zoom.
  item(menu, QStringLiteral("Fit to window"))->trigger();
  EXPECT_LE(timeline->Position(), 1 * Sec);
  EXPECT_GE(timeline->Position() + timeline->Bereich(), 3 * Sec);
  EXPECT_LT(timeline->Bereich(), 3 * Sec);
  timeline->ZoomToPositionBereich(0, 5 * Sec);
  item(menu, QStringLiteral("Split at locator"))->trigger();
  ASSERT_EQ(store->CommandsCount(), 2);
  EXPECT_EQ(ref->Dauer(), 1 * Sec);
  EXPECT_FALSE(ref->Selected());

  // The first part now ends at the locator: nothing more to split, and it is not selected.
  ASSERT_EQ(rightClick(Sec + Sec / 2), menu);
  EXPECT_FALSE(item(menu, QStringLiteral("Split at locator"))->isEnabled());
  EXPECT_FALSE(item(menu, QStringLiteral("Auto volume reduction"))->isEnabled());
  EXPECT_FALSE(item(menu, QStringLiteral("Edit..."))->isEnabled());

  // Selected alone, the automatic fade-down takes it.
  {
    TStoreAccess edit(store, true);
    ASSERT_TRUE(edit.Held());
    store->UnSelectAll();
    store->Select(ref);
  }
  ASSERT_EQ(rightClick(Sec + Sec / 2), menu);
  ASSERT_TRUE(item(menu, QStringLiteral("Auto volume reduction"))->isEnabled());
  item(menu, QStringLiteral("Auto volume reduction"))->trigger();
  EXPECT_EQ(timeline->SpurBearbeitungsModus(), SBM_AutoFadeDown);
  timeline->SetSpurBearbeitungsModus(SBM_Normal);

  ASSERT_EQ(rightClick(3 * Sec + Sec / 2), menus->PopupMenu_WaveSpur);
  EXPECT_TRUE(item(menus->PopupMenu_WaveSpur, QStringLiteral("Normal editing"))->isChecked());
  item(menus->PopupMenu_WaveSpur, QStringLiteral("Insert Volume-points"))->trigger();
  EXPECT_EQ(timeline->SpurBearbeitungsModus(), SBM_InsertWaveVolumePoints);
  ASSERT_EQ(rightClick(3 * Sec + Sec / 2), menus->PopupMenu_WaveSpur);
  EXPECT_TRUE(item(menus->PopupMenu_WaveSpur, QStringLiteral("Insert Volume-points"))->isChecked());
  item(menus->PopupMenu_WaveSpur, QStringLiteral("Insert Volume-points"))->trigger();
  EXPECT_EQ(timeline->SpurBearbeitungsModus(), SBM_Normal) << "the mode item toggles back";
}

// Escape during a wave export, answered Yes, ends the run after the block being written; what
// was written stays in the file and the transport comes back to where it stood.
TEST_F(MainWindowProjects, EscapeAnsweredYesEndsTheWaveExportAfterTheCurrentBlock) {
  constexpr int64_t Sec = 10'000'000;
  QString wave;
  TMehrSpurControl* timeline = OpenBesideSilentWave(QStringLiteral("Bounce"), wave);
  ASSERT_NE(timeline, nullptr);
  ASSERT_NE(AddWaveReference(timeline, Doc()->CommandListManager(), wave, 0, 4 * Sec, false).Ref, nullptr);
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  auto* mixer = dynamic_cast<TWaveMixer*>(gmm->WaveMixer());
  ASSERT_NE(mixer, nullptr);
  gmm->SetPlayPosition(Sec);
  const int64_t position = gmm->GetPlayPosition();

  // Escape held while the application is active, as the run reads the key.
  InstallAsyncKeyStateTracker();
  SetApplicationActiveHook([] { return true; });
  QObject keys;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&keys, &press);
  QStringList asked;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* Box) {
    asked << Box->windowTitle();
    Box->Press(IDYES);
  });
  const QString out = Folder + QStringLiteral("/bounced.wav");
  {
    TForm_TrackbounceToWave_Dialog form(0, 4 * Sec, mixer->Settings().SampleRate);
    form.SetWaveFileName(out);
    form.Button_OKClick();
  }
  TORVDialogWithTimeOut::SetShownHook(nullptr);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&keys, &release);
  SetApplicationActiveHook(nullptr);

  EXPECT_EQ(asked, QStringList{QStringLiteral("ESC pressed")});
  TWaveDatei written(GlobalWaveDateiManager());
  written.openFiles(out);
  ASSERT_TRUE(written.IsOpen());
  EXPECT_EQ(written.WaveDateiSamples(),
            TrackbounceBlockFrames(mixer->WaveFormatEx().Format.nBlockAlign, mixer->Settings().SampleRate))
      << "one block, not the whole area";
  written.CloseFiles();
  EXPECT_EQ(gmm->GetPlayPosition(), position);
}

// Guards against a header menu that acts on the wrong tracks: "(un)select all wave-tracks"
// selects the wave tracks only, a size item sizes the header's own track, and the track
// configurator's item is disabled while the timeline is locked.
// A project closed while the operator drags one of its commands: the drag ends with its
// document, and the later release reaches nothing. Fault guarded: the track, freed after the
// document, recorded the drag's undo step into it.
TEST_F(MainWindowProjects, AProjectClosedDuringADragTakesTheDragWithIt) {
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("Dragged"))));
  TMehrSpurControl* timeline = Window->Projekte().AssignedMehrSpurControl();
  ASSERT_NE(timeline, nullptr);
  ASSERT_TRUE(lvtest::AddControlCues(Window->Projekte(), 1));
  timeline->SetSpurBearbeitungsModus(SBM_Normal);
  timeline->SetPositionBereich(0, 10 * 10'000'000LL);
  QApplication::processEvents();
  QPointer<TCustomSpurControl> track;
  for (int32_t i = 0; i < timeline->GetTrackCount(); ++i)
    if (dynamic_cast<TControlSpurControl*>(timeline->GetTrack(i))) track = timeline->GetTrack(i);
  ASSERT_FALSE(track.isNull());
  // The cue is a point in time at 0: its marker line.
  const QPoint at(track->PositionToPixel(0, false) + 1, track->height() / 2);
  QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, at);
  for (int dx = 10; dx <= 60; dx += 10) {
    QMouseEvent move(QEvent::MouseMove, at + QPoint(dx, 0), track->mapToGlobal(at + QPoint(dx, 0)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(track, &move);
  }
  ASSERT_EQ(track->GetMehrSpurModus(), msmMoveCommand) << "no drag under way";
  const auto answers = AnswerBoxes({QStringLiteral("No")});
  EXPECT_TRUE(Window->Close_ActiveSheet());
  EXPECT_EQ(ProjectTabs(), 0);
  EXPECT_TRUE(track.isNull()) << "the track outlived its project";
  QTest::mouseRelease(Window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_TRUE(Log.All().contains(QStringLiteral("Closing project OK [")));
}

TEST_F(MainWindowProjects, TheWaveHeaderMenuSelectsSizesAndConfiguresTracks) {
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("WaveHeader"))));
  TMehrSpurControl* timeline = Window->Projekte().AssignedMehrSpurControl();
  ASSERT_NE(timeline, nullptr);
  ASSERT_TRUE(lvtest::AddControlCues(Window->Projekte(), 1));
  auto* a = dynamic_cast<TWaveSpurControl*>(timeline->AddTrack(-1, TWaveSpurControl::StaticClass(), false, true));
  auto* b = dynamic_cast<TWaveSpurControl*>(timeline->AddTrack(-1, TWaveSpurControl::StaticClass(), false, true));
  ASSERT_TRUE(a && b);
  b->SetAddress(1);
  QApplication::processEvents();
  TCustomSpurControl* control = nullptr;
  for (int32_t i = 0; i < timeline->GetTrackCount(); ++i)
    if (dynamic_cast<TControlSpurControl*>(timeline->GetTrack(i))) control = timeline->GetTrack(i);
  ASSERT_NE(control, nullptr);
  TMehrspurEditorWaveMenus* menus = Window->WaveMenus();
  const auto headerClick = [&](TWaveSpurControl* Track) {
    const QPoint p(4, 4);
    QContextMenuEvent e(QContextMenuEvent::Mouse, p, Track->HeaderPanel->mapToGlobal(p));
    QApplication::sendEvent(Track->HeaderPanel, &e);
    QMenu* shown = menus->ShownMenu;
    if (shown) shown->hide();
    return shown;
  };
  const auto item = [&](const QString& Text) -> QAction* {
    for (QAction* x : menus->PopupMenu_HeaderPanel_WaveSpur->actions())
      if (x->text() == Text) return x;
    return nullptr;
  };
  ASSERT_EQ(headerClick(a), menus->PopupMenu_HeaderPanel_WaveSpur);
  EXPECT_EQ(menus->PopupMenu_HeaderPanel_WaveSpur->actions().first()->text(), QStringLiteral("- Wave-track-header -"));
  item(QStringLiteral("(un)select all wave-tracks"))->trigger();
  EXPECT_TRUE(a->GetTrackSelected());
  EXPECT_TRUE(b->GetTrackSelected());
  EXPECT_FALSE(control->GetTrackSelected());
  item(QStringLiteral("(un)select track"))->trigger();
  EXPECT_FALSE(a->GetTrackSelected());
  EXPECT_TRUE(b->GetTrackSelected());

  const int heightB = b->FSpurPanel->height();
  item(QStringLiteral("big size"))->trigger();
  const int big = a->FSpurPanel->height();
  item(QStringLiteral("minimum size"))->trigger();
  EXPECT_LT(a->FSpurPanel->height(), big);
  EXPECT_EQ(b->FSpurPanel->height(), heightB) << "only the header's own track";

  EXPECT_TRUE(item(QStringLiteral("Add / Remove tracks..."))->isEnabled());
  Window->Timeline_SetEditModeLocked();
  ASSERT_EQ(timeline->SpurBearbeitungsModus(), SBM_Locked);
  ASSERT_EQ(headerClick(a), menus->PopupMenu_HeaderPanel_WaveSpur);
  EXPECT_FALSE(item(QStringLiteral("Add / Remove tracks..."))->isEnabled());
  timeline->SetSpurBearbeitungsModus(SBM_Normal);
}

struct TPresenterCase {
  const char* Name;
  bool AlwaysToggle;
  int Key;
  Qt::KeyboardModifiers Modifiers;
  QStringList Calls;
  QStringList Commands;
};
class MainWindowPresenter : public MainWindowProjects, public testing::WithParamInterface<TPresenterCase> {};

// Guards against presenter keys that do not reach the transport, a modifier that still counts as
// a presenter key, and key texts that are not run.
TEST_P(MainWindowPresenter, KeysOfTheRemoteRunTheTransportOrTheirTexts) {
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("Presenter"))));
  TRecordingExecutor executor;
  SetRemoteCommandsExecutorHook(&executor);
  Window->Record = true;
  QTest::qWait(120);  // past the toggle guard of an earlier case
  QTest::keyClick(Window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(Window->PresenterMode());
  Window->SetPresenterModeAlwaysToggleESCF5(GetParam().AlwaysToggle);
  Window->SetPresenterCommand(Qt::Key_Right, QStringLiteral(".next"));
  QTest::keyClick(Window, static_cast<Qt::Key>(GetParam().Key), GetParam().Modifiers);
  SetRemoteCommandsExecutorHook(nullptr);
  EXPECT_EQ(Window->Calls, GetParam().Calls);
  EXPECT_EQ(executor.Commands, GetParam().Commands);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MainWindowPresenter,
    testing::Values(TPresenterCase{"EscPauses", false, Qt::Key_Escape, {}, {"Pause"}, {}},
                    TPresenterCase{"F5Starts", false, Qt::Key_F5, {}, {"Start"}, {}},
                    TPresenterCase{"EscTogglesWithTheOption", true, Qt::Key_Escape, {}, {"Start"}, {}},
                    TPresenterCase{"ShiftEscIsNoPresenterKey", false, Qt::Key_Escape, Qt::ShiftModifier, {}, {}},
                    TPresenterCase{"RightRunsItsText", false, Qt::Key_Right, {}, {}, {".next"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Guards against presenter settings lost at a restart.
TEST_F(MainWindowProjects, PresenterSettingsSurviveARestart) {
  Window->SetPresenterMode(true);
  Window->SetPresenterCommand(Qt::Key_Period, QStringLiteral(".black"));
  Window->FormWillBeClosed();
  delete Window;
  StartWindow();
  EXPECT_TRUE(Window->PresenterMode());
  TRecordingExecutor executor;
  SetRemoteCommandsExecutorHook(&executor);
  QTest::keyClick(Window, Qt::Key_Period);
  SetRemoteCommandsExecutorHook(nullptr);
  EXPECT_EQ(executor.Commands, QStringList{QStringLiteral(".black")});
  Window->SetPresenterMode(false);
  Window->SetPresenterCommand(Qt::Key_Period, QString());
  Window->FormWillBeClosed();
}

// Guards against a curve file from the hand-over queue that is taken for a command or dropped.
TEST_F(MainWindowProjects, ACurveFileFromTheQueueGoesToTheCurveList) {
  TGlobalCurveManager curves;
  SetSubTrackCurveManager(&curves);
  const QString file = Folder + QStringLiteral("/bend.CRV");
  ASSERT_TRUE(lvtest::WriteFile(file, QByteArray()));
  Window->Execute_RemoteCommandString(file);
  SetSubTrackCurveManager(nullptr);
  ASSERT_EQ(curves.CurveCount(), 1);
  EXPECT_EQ(ProjectTabs(), 0);
}

// Guards against a key held by an action that does nothing taking it from the one that does,
// and a key of an action without handler leaking to other handlers.
TEST(ActionManagerMain, AKeyBelongsToTheFirstActionThatDoesSomething) {
  QWidget owner;
  TActionManager_Main am(&owner);
  QStringList ran;
  QAction* nilFirst = am.Add(QStringLiteral("A"), QStringLiteral("NilFirst"), QString(), {QKeySequence(Qt::Key_F9), QKeySequence(Qt::Key_F10)});
  QAction* real = am.Add(QStringLiteral("B"), QStringLiteral("Real"), QStringLiteral("Real"), {QKeySequence(Qt::Key_F9)},
                         [&] { ran << QStringLiteral("Real"); });
  QAction* realToo = am.Add(QStringLiteral("B"), QStringLiteral("RealToo"), QStringLiteral("Real too"),
                            {QKeySequence(Qt::Key_F9)}, [&] { ran << QStringLiteral("RealToo"); });
  am.Initialize_AfterStartup();
  EXPECT_EQ(nilFirst->text(), QStringLiteral("unnamed Action"));
  EXPECT_TRUE(am.IsNil(nilFirst));
  EXPECT_FALSE(am.IsNil(real));
  EXPECT_EQ(am.Category(realToo), QStringLiteral("B"));
  EXPECT_EQ(am.Keys(nilFirst), QList<QKeySequence>{QKeySequence(Qt::Key_F10)});
  EXPECT_EQ(am.Keys(real), QList<QKeySequence>{QKeySequence(Qt::Key_F9)});
  EXPECT_TRUE(am.Keys(realToo).isEmpty());
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  owner.activateWindow();
  QTest::keyClick(&owner, Qt::Key_F9);
  QTest::keyClick(&owner, Qt::Key_F10);  // swallowed without effect
  nilFirst->trigger();
  EXPECT_EQ(ran, QStringList{QStringLiteral("Real")});
}

struct TRateCase {
  double Rate;
  bool Faster;
  bool Fine;
  double Want;
};
class PlaybackRateStep : public testing::TestWithParam<TRateCase> {};

// Guards against steps that drift (float sums), round the wrong way, or leave -100..100.
TEST_P(PlaybackRateStep, StepsRoundAndStayWithinTheirLimits) {
  const TRateCase& c = GetParam();
  EXPECT_EQ(static_cast<float>(NextPlaybackRate(c.Rate, c.Faster, c.Fine)), static_cast<float>(c.Want));
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaybackRateStep,
                         testing::Values(TRateCase{99.995, true, true, 99.996}, TRateCase{100.0, true, false, 100.0},
                                         TRateCase{-100.0, false, false, -100.0}, TRateCase{1.0, true, false, 1.01},
                                         TRateCase{0.0, false, true, -0.001}, TRateCase{0.3, false, false, 0.29}));

struct TAppVolumeCase {
  uint32_t Current;
  int32_t Offset;
  bool Percent;
  uint32_t Want;
};
class ApplicationVolume : public testing::TestWithParam<TAppVolumeCase> {};

// Guards against an application volume that wraps past its ends.
TEST_P(ApplicationVolume, StaysWithinTheMixersRange) {
  const TAppVolumeCase& c = GetParam();
  EXPECT_EQ(ApplicationVolumeTarget(c.Current, c.Offset, c.Percent), c.Want);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplicationVolume,
                         testing::Values(TAppVolumeCase{65000, 655, false, 65535}, TAppVolumeCase{65535, 655, false, 65535},
                                         TAppVolumeCase{300, -655, false, 0}, TAppVolumeCase{0, 50, true, 32768},
                                         TAppVolumeCase{1000, 150, true, 65535}));

// The system mixer as a value in memory.
struct TFakeMixer : ISystemMasterVolume {
  uint32_t Level = 0;
  bool Muted = false;
  uint32_t Volume() override { return Level; }
  bool Mute() override { return Muted; }
  void SetVolume(uint32_t Value) override { Level = Value; }
  void SetMute(bool Value) override { Muted = Value; }
};

// Guards against volume keys that miss the mixer or its limits, and texts (label, overlay of the
// render thread) that do not follow.
TEST_F(MainWindowProjects, TheApplicationVolumeKeysStepTheSystemMixer) {
  TFakeMixer mixer;
  mixer.Level = 65000;
  SetSystemMasterVolumeHook(&mixer);
  const auto altPlus = [this] { QTest::keyClick(Window, Qt::Key_Plus, Qt::AltModifier | Qt::KeypadModifier); };
  altPlus();
  EXPECT_EQ(mixer.Level, 65535u);
  altPlus();
  EXPECT_EQ(mixer.Level, 65535u);
  EXPECT_EQ(Window->Label_MasterVolInfo->text(), QStringLiteral("App-Vol: 100%"));
  mixer.Level = 300;
  QTest::keyClick(Window, Qt::Key_Minus, Qt::AltModifier | Qt::KeypadModifier);
  EXPECT_EQ(mixer.Level, 0u);
  Window->ApplicationVolumeMute(-1);
  EXPECT_TRUE(mixer.Muted);
  EXPECT_TRUE(Window->Action_ApplicationVolumeMuteTOGGLE->isChecked());
  EXPECT_TRUE(Window->GetVolumeOverlayText().endsWith(QStringLiteral("\r\nApp-Vol: Mute")));
  Window->ApplicationVolumeMute(0);
  EXPECT_FALSE(mixer.Muted);
  SetSystemMasterVolumeHook(nullptr);
  // Without a mixer it reads 0 and unmuted.
  Window->AudioMixer_SystemControlChange();
  EXPECT_EQ(Window->Label_MasterVolInfo->text(), QStringLiteral("App-Vol: 0%"));
}

struct TPlaybackVolumeCase {
  const char* Name;
  int32_t Start;
  std::function<void(TFormMehrspurEditor*)> Do;
  int32_t Want;
};
class MainWindowPlaybackVolume : public MainWindowProjects, public testing::WithParamInterface<TPlaybackVolumeCase> {};

// Guards against a label double-click that does not toggle between silence and full volume, and
// a volume key that passes 100.
TEST_P(MainWindowPlaybackVolume, KeysAndTheLabelSetTheTransportsVolume) {
  Window->ChangePlaybackVolume(GetParam().Start);
  GetParam().Do(Window);
  EXPECT_EQ(Window->PlaybackVolume(), GetParam().Want);
  Window->UpdatePlaybackVolumeDisplay();
  EXPECT_EQ(Window->Label_PlaybackVolume->text(), QStringLiteral("Volume: %1%").arg(GetParam().Want));
  EXPECT_TRUE(Window->GetVolumeOverlayText().startsWith(QStringLiteral("Volume: %1%\r\n").arg(GetParam().Want)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowPlaybackVolume,
    testing::Values(
        TPlaybackVolumeCase{"DoubleClickAt100Silences", 100,
                            [](TFormMehrspurEditor* W) { QTest::mouseDClick(W->Label_PlaybackVolume, Qt::LeftButton); }, 0},
        TPlaybackVolumeCase{"DoubleClickAt55GivesFull", 55,
                            [](TFormMehrspurEditor* W) { QTest::mouseDClick(W->Label_PlaybackVolume, Qt::LeftButton); }, 100},
        TPlaybackVolumeCase{"PlusAt100Stays", 100,
                            [](TFormMehrspurEditor* W) { QTest::keyClick(W, Qt::Key_Plus, Qt::KeypadModifier); }, 100},
        TPlaybackVolumeCase{"MinusLowers", 40,
                            [](TFormMehrspurEditor* W) { QTest::keyClick(W, Qt::Key_Minus, Qt::KeypadModifier); }, 39}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Guards against speed keys that do not reach the transport and a Shift that does not reset.
TEST_F(MainWindowProjects, TheSpeedKeysStepAndResetTheRate) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  gmm->NextStartPlaybackTime_Reset();  // a jump an earlier case left pending shows instead
  Window->Speed_Set(1.0);
  QTest::keyClick(Window, Qt::Key_Up);
  EXPECT_FLOAT_EQ(static_cast<float>(gmm->GetPlaybackRate()), 1.01f);
  QTest::keyClick(Window, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_FLOAT_EQ(static_cast<float>(gmm->GetPlaybackRate()), 1.009f);
  EXPECT_EQ(Window->Label_Speed->text(), QStringLiteral("Speed: 1.009"));
  QTest::keyClick(Window, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(gmm->GetPlaybackRate(), 1.0);
}

TEST_F(MainWindowProjects, AltUpAndDownStepTheLoopPlayersRate) {
  struct TSpeeds final : IGMM_VideoObjectsManager {
    std::vector<double> Offsets;
    void IdleAction(QObject*, int64_t) override {}
    int64_t CalcTimeUntilNextLoopVideoEndsMS(int32_t, bool, int64_t*) override { return 0; }
    bool UpdatePlayersStreamingMediaData(int32_t) override { return false; }
    double ChangeSpeed_ForFirst_AV_LoopAndPlaylist_Player(double Offset) override {
      Offsets.push_back(Offset);
      return 1.0 + Offset;
    }
  } speeds;
  IGMM_VideoObjectsManager* before = GMMVideoObjectsManager();
  SetGMMVideoObjectsManagerHook(&speeds);
  const double rate = GlobalMediaManager.load()->GetPlaybackRate();
  QTest::keyClick(Window, Qt::Key_Up, Qt::AltModifier);
  QTest::keyClick(Window, Qt::Key_Down, Qt::AltModifier);
  SetGMMVideoObjectsManagerHook(before);
  EXPECT_EQ(speeds.Offsets, (std::vector<double>{0.1, -0.1}));
  EXPECT_DOUBLE_EQ(GlobalMediaManager.load()->GetPlaybackRate(), rate) << "the transport keeps its rate";
}

// Guards against a continue switch that misses the control track, and StopPause that stops a
// stopped transport or ignores the shared toggle guard.
TEST_F(MainWindowProjects, ContinueAndStopPause) {
  QTest::keyClick(Window, Qt::Key_Backspace);
  EXPECT_TRUE(Window->PlaybackContinue());
  QTest::keyClick(Window, Qt::Key_Backspace, Qt::ShiftModifier);
  EXPECT_FALSE(Window->PlaybackContinue());
  Window->Playback_Continue(-1);
  EXPECT_TRUE(Window->PlaybackContinue());
  Window->Playback_Continue(0);

  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("StopPause"))));
  Window->Record = true;
  QTest::qWait(120);
  // Stopped pauses; anything else (closed without an audio engine) stops.
  const bool stopped = GlobalMediaManager.load()->Status() == msStopped;
  Window->StopPause();
  QTest::qWait(50);
  QTest::keyClick(Window, Qt::Key_Space);  // within the guard of the stop/pause toggle
  EXPECT_EQ(Window->Calls, QStringList{stopped ? QStringLiteral("Pause") : QStringLiteral("Stop")});
}

}  // namespace

namespace {

// Guards against a new project that skips the track question or ignores its answer.
TEST_F(MainWindowProjects, ANewProjectAsksForItsTracksAndShowsTheControlTrack) {
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("Fresh"))));
  EXPECT_EQ(NewProjectQuestions, 1);
  TMehrSpurControl* timeline = Window->Projekte().AssignedMehrSpurControl();
  ASSERT_NE(timeline, nullptr);
  int controls = 0;
  for (int32_t i = 0; i < timeline->GetTrackCount(); ++i)
    controls += dynamic_cast<TControlSpurControl*>(timeline->GetTrack(i)) != nullptr;
  EXPECT_EQ(controls, 1);
  // Wave and visual object tracks exist, so none of the kinds a new project asks for is unknown.
  EXPECT_FALSE(Log.All().contains(QStringLiteral("Unknown track type [TWaveSpurControl]")));
  EXPECT_FALSE(Log.All().contains(QStringLiteral("Unknown track type [TLumaVISOObjectSpurControl]")));
}

// Guards against a missing project that the operator can only cancel: "Select another file..."
// in the missing-file dialog picks the moved file, the project opens from there, and the old
// name then resolves without asking again.
TEST_F(MainWindowProjects, SelectAnotherFileOpensAMovedProject) {
  const QString old = SavedProject(QStringLiteral("Moved"));
  const QString elsewhere = lvtest::NewTempDir(QStringLiteral("moved")) + QStringLiteral("/Moved") +
                            EditionProjectFileType.Ending;
  ASSERT_TRUE(QFile::rename(old, elsewhere));
  TFileNotFoundDLG* dlg = FileNotFoundDLG();
  ASSERT_NE(dlg, nullptr);
  int asked = 0;
  dlg->ShowModal = [&](TForm_FileNotFoundDLG& F) {
    ++asked;
    QTimer::singleShot(0, &F, [&F, elsewhere] {
      std::function<void()> pick = [elsewhere, &pick] {
        auto* open = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!open) return QTimer::singleShot(10, pick);
        open->selectFile(elsewhere);
        QMetaObject::invokeMethod(open, "accept");
      };
      QTimer::singleShot(0, pick);
      F.Button_SelectAnotherFile->click();
    });
    return F.ShowModal();
  };
  TGlobalMehrspurProjektDateiManager* list = GlobalMehrspurProjektDateiManager();
  ASSERT_NE(list, nullptr);
  EXPECT_NE(list->Get_MehrSpurProjektDatei(old, true, false, false), nullptr);
  dlg->ShowModal = [](TForm_FileNotFoundDLG& F) { return F.ShowModal(); };
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(ProjectTabs(), 1);
  EXPECT_EQ(QDir::cleanPath(Doc()->GetProjektDateiName()), QDir::cleanPath(elsewhere));

  ASSERT_TRUE(Window->Close_ActiveSheet());
  EXPECT_NE(list->Get_MehrSpurProjektDatei(old, true, false, false), nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(QDir::cleanPath(Doc()->GetProjektDateiName()), QDir::cleanPath(elsewhere));
}

}  // namespace

namespace {

int TracksOf(TMehrSpurControl* T, const QString& ClassName) {
  int n = 0;
  for (int32_t i = 0; i < T->GetTrackCount(); ++i) n += T->GetTrack(i)->ClassInfo()->ClassName() == ClassName;
  return n;
}

// Guards against a configurator that edits a locked timeline, ignores the track it was opened
// from, adds a track without a free address, or removes tracks of the wrong type.
TEST_F(MainWindowProjects, TheTrackConfiguratorAddsAndRemovesTracksByType) {
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("Tracks"))));
  TMehrSpurControl* t = Window->Projekte().AssignedMehrSpurControl();
  ASSERT_NE(t, nullptr);
  TConfigurateTracksDLG* dlg = ConfigurateTracksDLG();
  ASSERT_NE(dlg, nullptr);
  const QString control = QStringLiteral("TControlSpurControl");
  const QString locator = QStringLiteral("TCustomSpurControl");
  ASSERT_EQ(TracksOf(t, control), 1);

  Doc()->EnableEditPassword = EnableEditPasswordLockMarker;  // locks without asking
  t->SetSpurBearbeitungsModus(SBM_Locked);
  ASSERT_TRUE(t->EditingLocked());
  Window->Action_Tracks_AddRemoveTracks->trigger();
  EXPECT_FALSE(dlg->FormShowing());
  t->SetSpurBearbeitungsModus(SBM_Normal);

  t->PopupSpur = t->GetTrack(0);
  Window->Action_Tracks_AddRemoveTracks->trigger();
  t->PopupSpur = nullptr;
  ASSERT_TRUE(dlg->FormShowing());
  TForm_ConfigurateTracks* form = dlg->Form();
  EXPECT_TRUE(form->TypeBox(QStringLiteral("Control track"))->isChecked());
  EXPECT_TRUE(form->Button_Add->isEnabled());
  // Control tracks have the one address 0.
  form->Button_Add->click();
  EXPECT_EQ(TracksOf(t, control), 1);

  // The boxes choose at most one type.
  form->TypeBox(QStringLiteral("Locator track"))->click();
  EXPECT_FALSE(form->TypeBox(QStringLiteral("Control track"))->isChecked());
  form->Button_Add->click();
  ASSERT_EQ(TracksOf(t, locator), 1);
  Doc()->SetFileDirty(false);

  form->TypeBox(QStringLiteral("Control track"))->click();
  form->Button_Remove->click();
  EXPECT_EQ(TracksOf(t, control), 0);
  EXPECT_EQ(TracksOf(t, locator), 1);
  EXPECT_TRUE(Doc()->FileDirty());

  form->TypeBox(QStringLiteral("Control track"))->click();  // unchecks: no type chosen
  EXPECT_EQ(form->CurrentSpurControlClass, nullptr);
  // Without a type each click takes the lowest track, until none is left.
  for (int32_t left = t->GetTrackCount(); left > 0; --left) {
    ASSERT_TRUE(form->Button_Remove->isEnabled());
    form->Button_Remove->click();
    ASSERT_EQ(t->GetTrackCount(), left - 1);
  }
  EXPECT_FALSE(form->Button_Remove->isEnabled());
  // Kinds the program has can be chosen.
  EXPECT_TRUE(form->TypeBox(QStringLiteral("Wave track"))->isEnabled());
  EXPECT_TRUE(form->TypeBox(QStringLiteral("lumaVISO-Object track"))->isEnabled());
  // The device tracks come only from older project files: the dialog keeps them out of sight.
  EXPECT_FALSE(form->TypeBox(QStringLiteral("DMX track"))->isVisibleTo(form));
  EXPECT_FALSE(form->TypeBox(QStringLiteral("D-AVE track"))->isVisibleTo(form));
  form->Button_OK->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(dlg->FormShowing());
}

// Guards against a settings action that shows nothing of the project.
TEST_F(MainWindowProjects, ProjectSettingsShowsTheProjectsFiles) {
  const QString file = Name(QStringLiteral("Info"));
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(file));
  ASSERT_TRUE(AddCue(Doc()->CommandListManager(), 10'000'000, 5'000'000));
  // The project settings dialog is modeless: its Information page is filled when it opens.
  Window->Action_Project_ProjectSettings->trigger();
  TForm_ProjektSettingsDialog* dialog = ProjektSettingsDialog()->Form_ProjektSettingsDialog;
  ASSERT_NE(dialog, nullptr);
  const QString shown = dialog->Frame_ProjectInformation->Memo_Files->toPlainText();
  const int rows = dialog->Frame_ProjectInformation->StringGrid_Commands->rowCount();
  FreeProjektSettingsDialog();
  EXPECT_EQ(QDir::cleanPath(shown), QDir::cleanPath(file));
  EXPECT_EQ(rows, 1);  // one row per command list with commands
}

}  // namespace

namespace {

// Guards against "Show project in explorer" (and a command editor's request) that opens the
// explorer somewhere else or selects nothing.
TEST_F(MainWindowProjects, ShowProjectInExplorerSelectsTheProjectFile) {
  const bool notRunning = ProgramNotRunning.load();
  ProgramNotRunning = false;
  const QString file = SavedProject(QStringLiteral("Shown"));
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(file));
  TFormExplorer* explorer = Window->FormExplorer();
  ASSERT_NE(explorer, nullptr);
  Window->Action_Project_ShowProjectInExplorer->trigger();
  EXPECT_TRUE(explorer->isVisible());
  explorer->IdleAction(explorer, 0);
  EXPECT_EQ(QDir::cleanPath(explorer->ShellViewPath()), QDir::cleanPath(Folder));
  EXPECT_TRUE(lvtest::Until([&] { return explorer->SelectedFiles().value(0) == file; }, 20000))
      << explorer->SelectedFiles().join(QLatin1Char(' ')).toStdString();

  const QString other = Folder + QStringLiteral("/notes.txt");
  ASSERT_TRUE(lvtest::WriteFile(other, "x"));
  CommandEditorHook().ShowFileInExplorer(other);
  EXPECT_EQ(explorer->NextDestination(), other);
  ProgramNotRunning = notRunning;
}

// Guards against jump keys that go nowhere or to the wrong place: each jump moves the transport's
// play position (and with it the locator) from where it stood, and a target that is not there
// leaves it in place.
struct TJumpCase {
  const char* Name;
  int64_t From;  // ms
  std::function<void(TTestWindow*)> Press;
  int64_t To;  // ms
};

class MainWindowJumps : public MainWindowProjects, public testing::WithParamInterface<TJumpCase> {};

TEST_P(MainWindowJumps, MoveThePlayPosition) {
  constexpr int64_t Ms = 10'000;
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("Jumps"))));
  // Cues every 500 ms from 0 to 3500 ms, and one with the ID "42" at 2200 ms.
  ASSERT_TRUE(lvtest::AddControlCues(Window->Projekte(), 8));
  TCommandListmanager* store = Doc()->CommandListManager();
  {
    TStoreAccess edit(store, true);
    ASSERT_TRUE(edit.Held());
    TControlCommand* withID = TCustomCommand::CreateCommand<TControlCommand>(store);
    withID->SetAddress(0);
    withID->SetStartZeit(2200 * Ms);
    withID->SetDauer(100 * Ms);
    withID->SetID(QStringLiteral("42"));
    store->UpdateLists(true, false);
  }
  TMehrSpurControl* timeline = Window->Projekte().AssignedMehrSpurControl();
  timeline->SetAreaStart(1200 * Ms);
  timeline->SetAreaStop(1800 * Ms);
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  gmm->SetPlayPosition(GetParam().From * Ms);
  ASSERT_EQ(gmm->GetPlayPosition(), GetParam().From * Ms);
  GetParam().Press(Window);
  EXPECT_EQ(gmm->GetPlayPosition(), GetParam().To * Ms);
  EXPECT_TRUE(Window->TypedID().isEmpty());
}

// Guards against a jump while the operator steers a free camera: PageDown held with the mouse
// button moves the camera, not the play position; without the button it jumps.
TEST_F(MainWindowProjects, PageDownWithTheMouseButtonHeldSteersAFreeCamera) {
  constexpr int64_t Ms = 10'000;
  ASSERT_TRUE(Window->Projekte().OpenProjectFile(Name(QStringLiteral("Camera"))));
  ASSERT_TRUE(lvtest::AddControlCues(Window->Projekte(), 4));
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  auto* engine = dynamic_cast<TLumaVISOManager*>(gmm->LumaVISOManager());
  ASSERT_NE(engine, nullptr);
  TLumaVISO_SceneDevice* camera = engine->SceneDevice(0);
  ASSERT_NE(camera, nullptr);
  TLumaVISO_SceneDevice* before = engine->LumaVISO_ActiveSceneDevice();
  engine->SetLumaVISO_ActiveSceneDevice(camera);
  camera->SetFreeCameraMode(true);
  gmm->SetPlayPosition(700 * Ms);
  QTest::mousePress(Window, Qt::LeftButton, {}, Window->rect().center());
  QTest::keyPress(Window, Qt::Key_PageDown);
  QTest::keyRelease(Window, Qt::Key_PageDown);
  QTest::mouseRelease(Window, Qt::LeftButton, {}, Window->rect().center());
  EXPECT_EQ(gmm->GetPlayPosition(), 700 * Ms);
  QTest::keyClick(Window, Qt::Key_PageDown);
  EXPECT_EQ(gmm->GetPlayPosition(), 1000 * Ms);
  camera->SetFreeCameraMode(false);
  engine->SetLumaVISO_ActiveSceneDevice(before);
}

void Key(TTestWindow* W, Qt::Key K, Qt::KeyboardModifiers M = {}) { QTest::keyClick(W, K, M); }
void Typed(TTestWindow* W, const char* Digits) {
  for (const char* d = Digits; *d; ++d) Key(W, Qt::Key(Qt::Key_0 + (*d - '0')));
  Key(W, Qt::Key_Return);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowJumps,
    testing::Values(
        TJumpCase{"PageDownToTheNextCue", 700, [](TTestWindow* W) { Key(W, Qt::Key_PageDown); }, 1000},
        TJumpCase{"PageUpToThePreviousCue", 700, [](TTestWindow* W) { Key(W, Qt::Key_PageUp); }, 500},
        TJumpCase{"PageDownAfterTheLastCueStays", 3900, [](TTestWindow* W) { Key(W, Qt::Key_PageDown); }, 3900},
        TJumpCase{"AltBackspaceToZero", 1300, [](TTestWindow* W) { Key(W, Qt::Key_Backspace, Qt::AltModifier); }, 0},
        TJumpCase{"TypedIDAndEnter", 0, [](TTestWindow* W) { Typed(W, "42"); }, 2200},
        TJumpCase{"UnknownIDStays", 300, [](TTestWindow* W) { Typed(W, "7"); }, 300},
        TJumpCase{"AreaStart", 3000, [](TTestWindow* W) { W->Action_Goto_AreaStart->trigger(); }, 1200},
        TJumpCase{"AreaEnd", 0, [](TTestWindow* W) { W->Action_Goto_AreaEnd->trigger(); }, 1800},
        TJumpCase{"NoAreaNoJump", 3000,
                  [](TTestWindow* W) {
                    W->Projekte().AssignedMehrSpurControl()->SetAreaStop(1200 * 10'000);
                    W->Action_Goto_AreaStart->trigger();
                  },
                  3000}),
    [](const testing::TestParamInfo<TJumpCase>& I) { return std::string(I.param.Name); });

}  // namespace
