// The list of open projects and the command clipboard: projects are found or opened by name,
// and commands copied in one open project arrive in another at the chosen place, in groups of
// their own.

#include "ProjectTestSupport.h"

#include "core/Globale_Definitionen_Setup.h"
#include "core/SearchPath_Manager.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Undo_Manager.h"

using namespace projtest;

namespace {

// Gives the tests a project list whose "open a tab" request really creates and reads a document,
// and a clipboard file in the test's own folder.
class ProjectList : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    List = std::make_unique<TGlobalMehrspurProjektDateiManager>();
    // The main window's tab: creates the document and reads it, as a real tab does.
    Services.OnSheetOpen = [this](const QString& F) {
      TMehrSpurProjekt* p = NewDoc(F);
      if (!p->OpenProjekt(Timeline.Handle())) CloseDoc(p);
    };
    // ClipboardMacroFile is global. The old value is kept here and put back in TearDown, so
    // copying in a test does not write to the clipboard file used elsewhere.
    OldClipboard = ClipboardMacroFile;
    ClipboardMacroFile = Path("Macros/Clipboard/Clipboard.ORV_Macro");
  }
  void TearDown() override {
    ClipboardMacroFile = OldClipboard;
    ProjectFixture::TearDown();
  }
  QString OldClipboard;
};

struct TTypeCase {
  const char* Name;
  bool Want;
};
class ProjectFileType : public ProjectList, public testing::WithParamInterface<TTypeCase> {};

// The table covers a macro ending in different letter case and a backup, where a suffix such as
// "_Backup_3" follows the project ending.
TEST_P(ProjectFileType, TellsProjectsBackupsAndMacrosFromOtherFiles) {
  EXPECT_EQ(List->IsMyFileType(GetParam().Name), GetParam().Want) << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProjectFileType,
    testing::Values(TTypeCase{"/a/Show.ORV_Project_lumaVISO_dedovodedada", true},
                    TTypeCase{"/a/Show.orv_macro", true}, TTypeCase{"/a/Show.ORV_MACRO", true},
                    TTypeCase{"/a/Show.ORV_Project_lumaVISO_dedovodedada_Backup_3", true},
                    TTypeCase{"/a/picture.png", false}, TTypeCase{"/a/noextension", false}));

TEST_F(ProjectList, OpensAMissingFileAsANewProjectAndFindsItAgain) {
  const QString file = Path("New.ORV_Project_lumaVISO_dedovodedada");
  bool opened = false;
  cmdtest::TLogCapture log;
  // The second argument is false here, and the file that does not exist becomes a new project.
  // With true, as in the hidden-window test below, a missing file gives nullptr instead.
  TMehrSpurProjekt* p = List->Get_MehrSpurProjektDatei(file, false, true, false, &opened);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(log.Contains("Opening project OK [" + file + "]"));
  EXPECT_FALSE(Transport.IsProjectLoading());

  // Already open: its tab is selected, nothing is opened again.
  struct TSelecting : TFakeProjektServices {
    bool SelectDatei(const QString&) override { return true; }
  } selecting;
  SetProjektServicesHook(&selecting);
  EXPECT_EQ(List->Get_MehrSpurProjektDatei(file, false, true, false, &opened), p);
  EXPECT_FALSE(opened);
  // One stop and one pause come from the first call and one of each from the second.
  EXPECT_EQ(Transport.Stopped, 2);  // stopped and paused again also for an open project
  EXPECT_EQ(Transport.Paused, 2);
  EXPECT_TRUE(selecting.Opened.isEmpty());
  // selecting is a local object, so the hook goes back to the fixture's services before the object
  // ends.
  SetProjektServicesHook(&Services);

  // The folder differs on purpose: the match is made on the file name, and the argument is
  // overwritten with the full path of the open project. That is why a variable is passed and not a
  // literal.
  QString name = "/elsewhere/New.ORV_Project_lumaVISO_dedovodedada";
  EXPECT_TRUE(List->IsProjectNameOpened(name));
  EXPECT_EQ(name, file);
  QString other = "Other.ORV_Project_lumaVISO_dedovodedada";
  EXPECT_FALSE(List->IsProjectNameOpened(other));
  EXPECT_FALSE(List->NoProjectOpen());
  CloseDoc(p);
  EXPECT_TRUE(List->NoProjectOpen());
}

// Guards against a moved media file that the search paths never look for among the open
// projects' used files, and against a project that keeps the old paths when saved.
TEST_F(ProjectList, SearchPathsFindAMovedFileInTheOpenProjectsAndModifyTheCurrentOne) {
  CommandClassRegistry_InstallClass(storetest::TTestFileCommand::StaticClass());  // false: installed already
  struct TCurrent : TFakeTransport {
    TMehrSpurProjekt* Current = nullptr;
    bool IsCurrentProject(TMehrSpurProjekt* P) override { return P == Current; }
  } transport;
  SetProjectTransportHook(&transport);
  // The two projects are created with the global manager and not with the fixture's List, so that
  // manager has to exist before them and is freed after them.
  CreateGlobalMehrspurProjektDateiManager();
  auto other = std::make_unique<TMehrSpurProjekt>(GlobalMehrspurProjektDateiManager());
  auto current = std::make_unique<TMehrSpurProjekt>(GlobalMehrspurProjektDateiManager());
  other->SetProjektDateiName(Path("Other.ORV_Project_lumaVISO_dedovodedada"));
  current->SetProjektDateiName(Path("Show.ORV_Project_lumaVISO_dedovodedada"));
  const QString moved = Path("new/clip.wav");
  ASSERT_TRUE(lvtest::WriteFile(moved, "wave"));
  auto* user = Add<storetest::TTestFileCommand>(other.get(), 0, 0, 10'000'000);
  TCommandListmanager* store = other->CommandListManager();
  {
    // The edit access covers both the change of Files and the rebuild of the used-files list. The
    // block ends it before the search reads the projects.
    TStoreAccess edit(store, true);
    ASSERT_TRUE(edit.Held());
    user->Files = {moved};
    store->ForceRecalcCommandsWithUsedFilesList();
  }
  transport.Current = current.get();
  // Setting up the projects may have marked them as modified. Both flags are cleared so that a set
  // flag afterwards can come from the search alone.
  current->SetFileDirty(false);
  other->SetFileDirty(false);

  InstallProjectHooks();
  TSearchPathManager paths;
  // No file exists under old/. Just the name clip.wav agrees with the file that the other project
  // uses in new/, and SearchFile replaces the variable with that path.
  QString name = Path("old/clip.wav");
  const bool found = paths.SearchFile(name, false, true, false, false);
  QString project = QStringLiteral("Show.ORV_Project_lumaVISO_dedovodedada");
  const bool projectFound = paths.SearchFile(project, false, true, false, false);
  RemoveProjectHooks();
  // The flags are read into variables because both projects are destroyed before the checks. The
  // projects go first, then the manager they belong to, and last the hook is taken off the local
  // transport.
  const bool currentModified = current->FileDirty();
  const bool otherModified = other->FileDirty();
  current.reset();
  other.reset();
  FreeGlobalMehrspurProjektDateiManager();
  SetProjectTransportHook(&Transport);

  EXPECT_TRUE(found);
  EXPECT_EQ(name, moved);
  EXPECT_TRUE(currentModified) << "the new path must be saved";
  EXPECT_FALSE(otherModified);
  EXPECT_TRUE(projectFound) << "an open project is found by its name alone";
  EXPECT_EQ(project, Path("Show.ORV_Project_lumaVISO_dedovodedada"));
}

TEST_F(ProjectList, AMissingFileToSearchFailsWithoutADialogWhileTheWindowIsHidden) {
  cmdtest::TLogCapture log;
  const QString file = Path("Missing.ORV_Project_lumaVISO_dedovodedada");
  // The search fails before a tab is requested, so Opened stays empty, and the loading flag has to
  // be lowered again on this way out too.
  EXPECT_EQ(List->Get_MehrSpurProjektDatei(file, true, false, false), nullptr);
  EXPECT_TRUE(log.Contains("Opening project FAILED [" + file + "]"));
  EXPECT_TRUE(Services.Opened.isEmpty());
  EXPECT_FALSE(Transport.IsProjectLoading());
}

TEST_F(ProjectList, ADamagedFileClosesItsTabAgainAndReturnsNothing) {
  const QString file = Path("Cut.ORV_Project_lumaVISO_dedovodedada");
  const QString cut =
      "[ORV-FileSettings]\r\nIs-WideStringFile=1\r\n[ORV Caldrix 2 Multitrack Project]\r\nVersion=5.8";
  // The text is written as UTF-16, two bytes per character, hence size() * 2. It ends in the
  // middle of the version line without a line break, like a file whose writing was interrupted.
  ASSERT_TRUE(
      lvtest::WriteFile(file, QByteArray(reinterpret_cast<const char*>(cut.utf16()), cut.size() * 2)));
  EXPECT_EQ(List->Get_MehrSpurProjektDatei(file, false, false, false), nullptr);
  EXPECT_TRUE(List->NoProjectOpen());
}

class Clipboard : public ProjectList {
 protected:
  // Two open projects on wave tracks; A's commands are grouped from ID 7.
  void SetUp() override {
    ProjectList::SetUp();
    A = NewDoc(Path("A.ORV_Project_lumaVISO_dedovodedada"));
    B = NewDoc(Path("B.ORV_Project_lumaVISO_dedovodedada"));
    Wave = NamedClassIdentity("TWaveSpurControl");
    BaseTrack = StoreTimeline.Handle(StoreTimeline.AddFakeTrack(Wave, 0));
  }
  // Switches multiple selection on before the first command, so that several can be selected
  // together, and rebuilds the selected lists once after the last.
  void Select(TMehrSpurProjekt* P, std::initializer_list<TCustomCommand*> L) {
    TCommandListmanager* s = P->CommandListManager();
    s->MultiSelect = true;
    for (TCustomCommand* c : L) s->Select(c);
    s->RecalcSelectedLists();
  }
  TMehrSpurProjekt* A = nullptr;
  TMehrSpurProjekt* B = nullptr;
  TSpurControlClass Wave = nullptr;
  TCustomSpurControl* BaseTrack = nullptr;
};

// Follows two grouped commands from A through the clipboard file into B. Time and address move by
// the distance of the first command: 10 s at address 2 goes to 60 s at address 5, so 14 s at
// address 3 goes to 64 s at address 6. The group is stored as 0 and becomes 13 in B, the first ID
// above the 12 already used there.
TEST_F(Clipboard, CopiedCommandsArriveInAnotherProjectAtThePlaceAndInNewGroups) {
  TWaveRef* a1 = Add<TWaveRef>(A, 2, 10 * Sec, 2 * Sec);
  TWaveRef* a2 = Add<TWaveRef>(A, 3, 14 * Sec, 1 * Sec);
  a1->AddGroupID(7);
  a2->AddGroupID(7);
  a1->SetComment("cue");
  Select(A, {a1, a2});
  TWaveRef* b = Add<TWaveRef>(B, 0, 1 * Sec, 1 * Sec);
  TWaveRef* b2 = Add<TWaveRef>(B, 0, 3 * Sec, 1 * Sec);
  b->AddGroupID(12);
  b2->AddGroupID(12);

  ASSERT_TRUE(List->CanCopy(A));
  ASSERT_TRUE(List->CopySelectedCommandsToClipboard(A));
  EXPECT_EQ(Services.MaxProgress, 1);
  EXPECT_EQ(Services.Progress, (std::vector<int64_t>{0, 1}));
  ASSERT_TRUE(List->CanPaste(B));
  TSectionItemDatei macro;
  macro.SetDateiName(ClipboardMacroFile);
  ASSERT_TRUE(macro.PrepareReading());
  EXPECT_EQ(macro.ReadString("ORV Caldrix 2 Multitrack Project", "Filetype", ""), "Macro");
  EXPECT_EQ(macro.ReadInteger("CmdNr_0", "GroupID_0", -1), 0);  // relative to the smallest ID
  // Ends the reading of the macro file before the paste opens the same file.
  macro.ResetMode();
  EXPECT_EQ(a1->GetGroupID(0), 7);  // the source keeps its groups

  const int32_t undoBefore = B->UndoManager()->UndoCount();
  // A value that the paste does not report, so the 2 checked below cannot be left over from the
  // copy.
  Services.MaxProgress = -2;
  ASSERT_TRUE(List->PasteCommandsFromClipboard(B, 60 * Sec, 5, BaseTrack));
  EXPECT_EQ(Services.MaxProgress, 2);
  // A paste adds two undo steps, not one; the failing paste further down expects the same number.
  EXPECT_EQ(B->UndoManager()->UndoCount(), undoBefore + 2);
  std::vector<std::tuple<int64_t, int32_t, std::vector<int32_t>, QString>> pasted;
  for (TCustomCommand* c : Commands(B)) {
    if (c == b || c == b2) continue;
    EXPECT_TRUE(c->Selected());
    EXPECT_NE(c->CommandGUID(), a1->CommandGUID());
    std::vector<int32_t> g;
    for (int32_t i = 0; i < c->GroupIDCount(); ++i) g.push_back(c->GetGroupID(i));
    pasted.emplace_back(c->StartZeit(), c->Address(), g, c->GetComment());
  }
  // Sorted by start time so that the comparison does not depend on the order in which B returns
  // its commands.
  std::sort(pasted.begin(), pasted.end());
  using T = std::tuple<int64_t, int32_t, std::vector<int32_t>, QString>;
  EXPECT_EQ(pasted, (std::vector<T>{T{60 * Sec, 5, {13}, "cue"}, T{64 * Sec, 6, {13}, ""}}));
}

TEST_F(Clipboard, NothingSelectedCopiesNothingAndCutDeletesNothing) {
  Add<TWaveRef>(A, 2, 10 * Sec, 2 * Sec);
  EXPECT_FALSE(List->CopySelectedCommandsToClipboard(A));
  // Cutting deletes after a successful copy; with nothing selected the copy fails and the
  // unselected command has to survive.
  EXPECT_FALSE(List->CutSelectedCommandsToClipboard(A));
  EXPECT_FALSE(List->CanClear());
  EXPECT_EQ(Commands(A).size(), 1u);

  TWaveRef* c = Add<TWaveRef>(A, 2, 20 * Sec, 2 * Sec);
  Select(A, {c});
  // Now a command is selected, so the loading flag is the one reason for the cut to be refused.
  // Once the flag is lowered the same cut succeeds and leaves the unselected command.
  Transport.RaiseIsProjectLoading(true);  // a project is being opened
  EXPECT_FALSE(List->CutSelectedCommandsToClipboard(A));
  Transport.RaiseIsProjectLoading(false);
  EXPECT_EQ(Commands(A).size(), 2u);

  EXPECT_TRUE(List->CutSelectedCommandsToClipboard(A));
  EXPECT_EQ(Commands(A).size(), 1u);
  EXPECT_TRUE(List->CanClear());
  List->ClearClipboard();
  EXPECT_FALSE(List->CanPaste(B));
}

// A hand-made macro: a skipped section, a command without an address, and an unknown type.
TEST_F(Clipboard, BadMacroCommandsAreReportedOnceAndTheRestStayWhereTheMacroPutThem) {
  const QString file = Path("Bad.ORV_Macro");
  ASSERT_TRUE(lvtest::WriteFile(
      file, QByteArray("[ORV Caldrix 2 Multitrack Project]\r\nVersion=5.80\r\nFiletype=Macro\r\n"
                       "[Macro_Globals]\r\nCommandCount=3\r\n"
                       "[CmdNr_0]\r\nType=-1\r\n"
                       "[CmdNr_1]\r\nType=2\r\nAddress=4\r\nStartTime=50000000\r\nDuration=10000000\r\n"
                       "[CmdNr_2]\r\nType=2\r\nStartTime=0\r\n")));
  // The result is false although CmdNr_1 is loaded, so false does not mean that the project is
  // unchanged.
  EXPECT_FALSE(B->LoadMacro(file, 0, 0, BaseTrack, false, false));
  EXPECT_EQ(Answers.LastText,
            "The macro contains commands with too large addresses or unknown commandtypes, which could not "
            "be loaded.");
  ASSERT_EQ(Commands(B).size(), 1u);
  // 50000000 is 5 seconds. Inserted at 0, the command stays at 5 s and is not pulled forward to
  // the insertion point because its neighbours were dropped.
  EXPECT_EQ(Commands(B)[0]->StartZeit(), 5 * Sec);
  EXPECT_EQ(Commands(B)[0]->Address(), 4);

  const QString empty = Path("Empty.ORV_Macro");
  ASSERT_TRUE(lvtest::WriteFile(empty, QByteArray("[ORV Caldrix 2 Multitrack Project]\r\nVersion=5.80\r\n"
                                                  "[Macro_Globals]\r\nCommandCount=0\r\n")));
  // Cleared so that the message of the first macro cannot be taken for one about the empty macro,
  // which has to fail without a message.
  Answers.LastText.clear();
  EXPECT_FALSE(B->LoadMacro(empty, 0, 0, BaseTrack, false, false));
  EXPECT_TRUE(Answers.LastText.isEmpty());
  EXPECT_FALSE(B->LoadMacro(Path("Missing.ORV_Macro"), 0, 0, BaseTrack, false, false));
  EXPECT_FALSE(Transport.IsMacroLoading());
}

TEST_F(Clipboard, PastingRecordsItsUndoStepsAlsoWhenTheLoadFails) {
  TWaveRef* a1 = Add<TWaveRef>(A, 2, 10 * Sec, 2 * Sec);
  Select(A, {a1});
  ASSERT_TRUE(List->CopySelectedCommandsToClipboard(A));
  // Refuses the track check of the macro. The reason it writes to Why has to reach the user
  // unchanged, no command may arrive in B, and the two undo steps are recorded nevertheless.
  struct TRefusing : IProjectTransportHook {
    bool CollectedAddressesInfos_ReadAndCheck(TSectionItemDatei&, const QString&, QString& Why) override {
      Why = "no wave track 2";
      return false;
    }
  } refusing;
  SetProjectTransportHook(&refusing);
  const int32_t before = B->UndoManager()->UndoCount();
  EXPECT_FALSE(List->PasteCommandsFromClipboard(B, 0, 0, BaseTrack));
  SetProjectTransportHook(&Transport);
  EXPECT_EQ(Answers.LastText, "no wave track 2");
  EXPECT_TRUE(Commands(B).empty());
  EXPECT_EQ(B->UndoManager()->UndoCount(), before + 2);
}

TEST_F(Clipboard, AnOlderMacroGetsTheSetParametersConversionOnItsOwnCommands) {
  const QString file = FromFixture("v497_set_parameters.ORV_Macro");
  TCustomSpurControl* screen =
      StoreTimeline.Handle(StoreTimeline.AddFakeTrack(NamedClassIdentity("TLumaVISOObjectSpurControl"), 0));
  // Inserted at 100 s, the macro's two commands arrive at 105 s and 107 s, so they keep their
  // distance from the insertion point.
  ASSERT_TRUE(B->LoadMacro(file, 100 * Sec, 0, screen, false, false));
  QStringList comments;
  for (TCustomCommand* c : Commands(B))
    if (c->ClassType() == TSetParams::StaticClass())
      comments << QString::number(c->StartZeit() / Sec) + ":" + c->GetComment();
  // Sorted as text, which is the same as time order here because both numbers have three digits.
  comments.sort();
  EXPECT_EQ(comments, (QStringList{"105:defaulted", "107:nondefault"}));
  EXPECT_FALSE(Transport.IsModifiedWhileLoading());
}

}  // namespace
