// The project document and its file: a project must save and reopen with every field, keep
// its numbered backups newest first, never lose the previous file to a failed save, never open
// a damaged file as an empty project (which a save would then write over), and never keep the
// edit password in the clear.

#include "ProjectTestSupport.h"

#include "core/Globale_Definitionen_Settings.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Undo_Manager.h"

#include <QFileInfo>
#include <QThread>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>

using namespace projtest;

namespace {

// BuildAndSave() makes the standard project, Reopen() loads a file into a further document, and
// Seen() turns either into comparable values. The first document stays open beside the second
// under the same file name.
class ProjectFile : public ProjectFixture {
 protected:
  // A project with tracks and commands of two classes, saved once.
  TMehrSpurProjekt* BuildAndSave(const QString& File) {
    // The file numbers tracks from 0, so the wave track is found under TrackInfos_1. The area and
    // header values below differ from the fake's defaults, so the saved file can be told from one
    // with defaults.
    Timeline.Tracks = {{"TControlSpurControl", "cues"},
                       {"TWaveSpurControl", "music"},
                       {"TLumaVISOObjectSpurControl", "screen"}};
    Timeline.AreaStartPos = 3 * Sec;
    Timeline.AreaStopPos = 9 * Sec;
    Timeline.HeaderWidth = 144;
    TMehrSpurProjekt* p = NewDoc(File);
    EXPECT_TRUE(p->ConnectToMehrSpurControl(Timeline.Handle()));
    TWaveRef* a = Add<TWaveRef>(p, 1, 2 * Sec, 5 * Sec);
    // The line break and the equals sign would split a value in a file of key=value lines, so this
    // comment tests that the writer and the reader protect them.
    a->SetComment("first line\r\nsecond = line");
    Add<TWaveRef>(p, 4, 20 * Sec, 1 * Sec);
    TControl* c = Add<TControl>(p, 3, 7 * Sec, 1 * Sec, 5);
    // Two commands share group 4 while the wave command at address 4 has no group; the undo test
    // picks that one by its empty group list.
    c->AddGroupID(4);
    a->AddGroupID(4);
    // The last command ends at 21 s, so the bound check may shorten the 30 minutes. Tests compare
    // with this document's ProjektLength() and not with the number passed in.
    p->SetProjektLength(30 * 60 * Sec);
    // Set by hand, so that a clear flag afterwards shows that the save cleared it.
    p->SetFileDirty(true);
    EXPECT_TRUE(p->SaveProjekt(Timeline.Handle()));
    return p;
  }
  // A copy of a command's values that does not depend on the document. The defaulted comparison
  // covers every member, so a field added here is checked by the round-trip tests without further
  // code.
  struct TSeen {
    QString Class;
    int32_t Guid, Address, Channel;
    int64_t Start, Dauer;
    QString Comment;
    std::vector<int32_t> Groups;
    bool operator==(const TSeen&) const = default;
  };
  std::vector<TSeen> Seen(TMehrSpurProjekt* P) {
    std::vector<TSeen> r;
    for (TCustomCommand* c : Commands(P)) {
      std::vector<int32_t> g;
      for (int32_t i = 0; i < c->GroupIDCount(); ++i) g.push_back(c->GetGroupID(i));
      r.push_back({c->ClassType()->ClassName(), c->CommandGUID(), c->Address(), c->ChannelNr(),
                   c->StartZeit(), c->Dauer(), c->GetComment(), g});
    }
    // GUIDs survive saving and opening while the order in the file does not, so they are the key
    // by which two documents are lined up.
    std::sort(r.begin(), r.end(), [](const TSeen& x, const TSeen& y) { return x.Guid < y.Guid; });
    return r;
  }
  // The area start a saved file holds, in seconds; -1 when it cannot be read.
  static int64_t areaOf(const QString& F) {
    TSectionItemDatei d;
    d.SetDateiName(F);
    if (!d.PrepareReading()) return -1;
    return d.ReadInteger("Global_Settings", "Area_Start", -1) / Sec;
  }
  // Clears the fake's tracks, so that those found afterwards come from the file. Expect is false
  // for files whose opening must fail; the document is returned in that case as well.
  TMehrSpurProjekt* Reopen(const QString& File, bool Expect = true) {
    Timeline.Tracks.clear();
    TMehrSpurProjekt* q = NewDoc(File);
    EXPECT_EQ(q->OpenProjekt(Timeline.Handle()), Expect) << File.toStdString();
    return q;
  }
};

TEST_F(ProjectFile, SavesTheSectionedDocumentAndReopensWithEveryField) {
  const QString file = Path("Show.ORV_Project_lumaVISO_dedovodedada");
  TMehrSpurProjekt* p = BuildAndSave(file);
  EXPECT_FALSE(p->FileDirty());
  const auto before = Seen(p);
  const int64_t length = p->ProjektLength();

  // The bare section reader looks at the file first, so a mistake that the document's writing and
  // reading share is not hidden by the round trip.
  TSectionItemDatei f;
  f.SetDateiName(file);
  ASSERT_TRUE(f.PrepareReading());
  const QString head = QStringLiteral("ORV Caldrix 2 Multitrack Project");
  EXPECT_EQ(f.ReadString(head, "Filetype", ""), SoftwareTypeFileTypeText(OwnSoftwareType()));
  EXPECT_TRUE(f.ReadString(head, "Filetype", "").endsWith("-Project "));
  EXPECT_EQ(f.ReadString(head, "Version", ""), "5.80");
  EXPECT_EQ(f.ReadInteger("GlobalMediaManager", "Syncmode", 0), 1);
  EXPECT_EQ(f.ReadInteger("Global_Settings", "TrackCount", 0), 3);
  EXPECT_EQ(f.ReadInteger("Global_Settings", "ProjectLastSaveDateTime", 0), p->ProjectLastSaveDateTime());
  EXPECT_GT(p->ProjectLastSaveDateTime(), 0);
  EXPECT_EQ(f.ReadString("TrackInfos_1", "Type", ""), "TWaveSpurControl");
  EXPECT_EQ(f.ReadInteger("Project_Globals", "CommandCount", 0), 3);
  // Commands are numbered from 0, so with three of them the last section is Command_2.
  EXPECT_TRUE(f.FindSection("Command_2"));
  f.ResetMode();

  TMehrSpurProjekt* q = Reopen(file);
  EXPECT_FALSE(q->FileDirty());
  EXPECT_EQ(Seen(q), before);
  EXPECT_EQ(q->ProjektLength(), length);
  EXPECT_EQ(q->ProjectLastSaveDateTime(), p->ProjectLastSaveDateTime());
  ASSERT_EQ(Timeline.Tracks.size(), 3u);
  EXPECT_EQ(Timeline.Tracks[2].ClassName, "TLumaVISOObjectSpurControl");
  EXPECT_EQ(Timeline.Tracks[2].Name, "screen");
  EXPECT_EQ(Timeline.AreaStartPos, 3 * Sec);
  EXPECT_EQ(Timeline.AreaStopPos, 9 * Sec);
  EXPECT_EQ(Timeline.HeaderWidth, 144);
  EXPECT_TRUE(Timeline.Locked);  // every opened project starts locked
  EXPECT_FALSE(q->ContainsUnknownCommands());
}

// A file without the header width (hand-written, or from before the key) keeps the timeline's
// own. Fault guarded: the timeline's whole width became the header width, leaving the tracks
// no room.
TEST_F(ProjectFile, AFileWithoutAHeaderWidthKeepsTheTimelines) {
  const QString file = Path("NoHeader.ORV_Project_lumaVISO_dedovodedada");
  ASSERT_TRUE(lvtest::WriteFile(
      file, "[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
            "[Global_Settings]\r\nLength=60000\r\nTrackCount=0\r\n\r\n"
            "[GlobalMediaManager]\r\nSyncmode=1\r\n\r\n[Project_Globals]\r\nCommandCount=0\r\n\r\n"));
  Timeline.WidthPx = 1200;
  Timeline.HeaderWidth = 150;
  Reopen(file);
  EXPECT_EQ(Timeline.HeaderWidth, 150);
}

// Fault: a list read back from a file (written newest command first, so every save flips the
// order on disk) loses its start order or its indices, whatever order the commands were made in.
class ProjectListOrder : public ProjectFile, public testing::WithParamInterface<const char*> {};

TEST_P(ProjectListOrder, ListsReadBackAreInStartOrderAfterEachSave) {
  std::vector<int64_t> starts;
  // Starts lie one second apart, so in a sorted list the command at index i starts at i seconds.
  // That makes the index the expected value below, whatever order the parameter chose.
  for (int64_t i = 0; i < 40; ++i) starts.push_back(i * Sec);
  const std::string order = GetParam();
  if (order == "descending") std::reverse(starts.begin(), starts.end());
  // The fixed seed keeps the shuffled order the same from run to run.
  if (order == "shuffled") std::shuffle(starts.begin(), starts.end(), std::mt19937(7));
  const QString file = Path("Order.ORV_Project_lumaVISO_dedovodedada");
  TMehrSpurProjekt* p = NewDoc(file);
  ASSERT_TRUE(p->ConnectToMehrSpurControl(Timeline.Handle()));
  for (int64_t s : starts) Add<TWaveRef>(p, 2, s, Sec / 2);
  ASSERT_TRUE(p->SaveProjekt(Timeline.Handle()));
  // Two rounds, because a save reverses the order on disk: the first reads what the hand-built
  // list wrote, the second what a list read from a file wrote.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TMehrSpurProjekt* q = Reopen(file);
    TCommandList* l = q->CommandListManager()->GetCommandList(TWaveRef::StaticClass(), 2, false);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->CommandCount(), 40);
    for (int32_t i = 0; i < l->CommandCount(); ++i) {
      EXPECT_EQ(l->GetCommand(i)->StartZeit(), i * Sec) << i;
      // A command also remembers its own place; sorting the list without renumbering would leave
      // this value wrong.
      EXPECT_EQ(l->GetCommand(i)->CommandList_Index(), i) << i;
    }
    // One unit after 25 s is past the start of command 25 and before command 26, so the search has
    // one right answer.
    EXPECT_EQ(l->IndexOfLastCommandInPosition(25 * Sec + 1), 25);
    q->SetFileDirty(true);
    ASSERT_TRUE(q->SaveProjekt(Timeline.Handle()));
  }
}

INSTANTIATE_TEST_SUITE_P(Made, ProjectListOrder, testing::Values("ascending", "descending", "shuffled"));

// Fault guarded: a reader that scans each section where it lies in its read buffer lost, cut
// or shifted the values of sections across a refill. A generated project many read blocks long
// (two classes, channels, groups, comments with line breaks and '=', long lines) must come back
// with every value and with its lists in start order.
TEST_F(ProjectFile, ALargeGeneratedProjectReopensWithEveryValue) {
  const QString file = Path("Large.ORV_Project_lumaVISO_dedovodedada");
  TMehrSpurProjekt* p = NewDoc(file);
  ASSERT_TRUE(p->ConnectToMehrSpurControl(Timeline.Handle()));
  TCommandListmanager* s = p->CommandListManager();
  std::mt19937 rnd(11);
  constexpr int kCount = 6000;
  {
    TStoreAccess edit(s, true);
    ASSERT_TRUE(edit.Held());
    // Command updates are off while the 6000 commands are placed, and are switched on again within
    // the same exclusive access, before the save reads the lists.
    s->SetUpdateCommands_Mode(false);
    for (int i = 0; i < kCount; ++i) {
      // Every third command is a TControl, so 2000 have channels and 4000 are wave references. The
      // cast gives both branches of the conditional a common type.
      TCustomCommand* c = i % 3 == 0 ? static_cast<TCustomCommand*>(TCustomCommand::CreateCommand<TControl>(s))
                                     : TCustomCommand::CreateCommand<TWaveRef>(s);
      c->SetAddress(int32_t(rnd() % 8));
      if (c->ClassType()->UsesChannels()) c->SetChannelNr(int32_t(rnd() % 21));
      // 7919 shares no factor with 6000, so i * 7919 % 6000 takes each value from 0 to 5999 once:
      // i = 1 gives 1919 and a start of 479.75 s. Starts are thus unique but out of order, which
      // lets the last check demand strictly rising starts.
      c->SetStartZeit(int64_t(i * 7919 % kCount) * Sec / 4);  // every start once
      // Durations run from 0 to 3.9 s in tenths, so commands without length occur as well.
      c->SetDauer(int64_t(rnd() % 40) * Sec / 10);
      // Up to 2999 filler characters make long lines that can reach across the end of a read
      // block.
      if (i % 7 == 0)
        c->SetComment(QStringLiteral("take %1\r\nnote = %2").arg(i).arg(QString(int(rnd() % 3000), QLatin1Char('x'))));
      // Adds one group for odd multiples of 5 and two for multiples of 10. The first is drawn from
      // 1 to 9 and the second from 11 to 19, so a command does not get the same group twice.
      for (int g = 0; g < int(i % 5 == 0) + int(i % 10 == 0); ++g) c->AddGroupID(int32_t(rnd() % 9 + 1 + g * 10));
    }
    s->SetUpdateCommands_Mode(true);
  }
  ASSERT_TRUE(p->SaveProjekt(Timeline.Handle()));
  // Checks the premise of the test: a file that fits into few blocks would hardly have sections
  // across a refill.
  ASSERT_GT(QFileInfo(file).size(), 8 * 256 * 1024);  // many times the reader's block
  const auto before = Seen(p);
  ASSERT_EQ(before.size(), size_t(kCount));

  TMehrSpurProjekt* q = Reopen(file);
  const auto after = Seen(q);
  ASSERT_EQ(after.size(), before.size());
  int wrong = 0;
  // Counts every difference but prints the first three, so a shifted file does not flood the
  // output with thousands of lines.
  for (size_t i = 0; i < after.size(); ++i)
    if (!(after[i] == before[i]) && ++wrong <= 3) ADD_FAILURE() << "command " << before[i].Guid << " differs";
  EXPECT_EQ(wrong, 0);
  for (int32_t a = 0; a < 8; ++a) {
    TCommandList* l = q->CommandListManager()->GetCommandList(TWaveRef::StaticClass(), a, false);
    // With 4000 wave commands drawn over eight addresses each address has a list; null here means
    // that a whole list was lost.
    ASSERT_NE(l, nullptr) << a;
    for (int32_t i = 0; i < l->CommandCount(); ++i) {
      ASSERT_EQ(l->GetCommand(i)->CommandList_Index(), i) << a;
      if (i > 0) ASSERT_LT(l->GetCommand(i - 1)->StartZeit(), l->GetCommand(i)->StartZeit()) << a;
    }
  }
}

// A deleted command is not saved; the progress dialog follows every command written.
TEST_F(ProjectFile, ADeletedCommandIsNotSavedAndTheProgressFollowsEachCommand) {
  const QString file = Path("Deleted.ORV_Project_lumaVISO_dedovodedada");
  TMehrSpurProjekt* p = NewDoc(file);
  ASSERT_TRUE(p->ConnectToMehrSpurControl(Timeline.Handle()));
  Add<TWaveRef>(p, 0, 1 * Sec, 1 * Sec);
  TWaveRef* gone = Add<TWaveRef>(p, 1, 2 * Sec, 1 * Sec);
  Add<TWaveRef>(p, 2, 3 * Sec, 1 * Sec);
  Add<TWaveRef>(p, 3, 4 * Sec, 1 * Sec);
  // Deleted after all four were added, so a writer that counted the deleted entry as well would
  // report four commands.
  gone->DeleteCommand();
  ASSERT_TRUE(p->SaveProjekt(Timeline.Handle()));
  // The maximum is the highest index and not the count: three commands give the steps 0, 1 and 2.
  EXPECT_EQ(Services.MaxProgress, 2);
  EXPECT_EQ(Services.Progress, (std::vector<int64_t>{0, 1, 2}));

  TSectionItemDatei f;
  f.SetDateiName(file);
  ASSERT_TRUE(f.PrepareReading());
  EXPECT_EQ(f.ReadInteger("Project_Globals", "CommandCount", 0), 3);
  // The commands left are numbered 0 to 2 without a gap, so a section 3 would mean that the
  // deleted one was written.
  EXPECT_FALSE(f.FindSection("Command_3"));
  f.ResetMode();
  std::vector<int32_t> addresses;
  for (TCustomCommand* c : Commands(Reopen(file))) addresses.push_back(c->Address());
  std::sort(addresses.begin(), addresses.end());
  EXPECT_EQ(addresses, (std::vector<int32_t>{0, 2, 3}));
}

TEST_F(ProjectFile, SavingKeepsTenNumberedBackupsNewestFirst) {
  const QString file = Path("Backups.ORV_Project_lumaVISO_dedovodedada");
  TMehrSpurProjekt* p = BuildAndSave(file);
  // The area start serves as a serial number. After the first save by BuildAndSave() the loop
  // makes twelve more, so backup n must hold number 11 - n: backup 0 holds 11 and backup 9 holds
  // 2. Save 1 and the first one have been dropped.
  for (int k = 1; k <= 12; ++k) {
    Timeline.AreaStartPos = k * Sec;  // tells the saves apart
    ASSERT_TRUE(p->SaveProjekt(Timeline.Handle()));
  }
  EXPECT_EQ(areaOf(file), 12);
  for (int n = 0; n <= 9; ++n) EXPECT_EQ(areaOf(TVersions_Manager::BackupFileName(file, n)), 11 - n) << n;
  EXPECT_FALSE(QFile::exists(TVersions_Manager::BackupFileName(file, 10)));
  EXPECT_FALSE(QFile::exists(file + "_Backup_Previous"));
}

// A save that cannot write its new file must report it and leave the previous file and every
// backup exactly as they were (the old order moved the file into the backups first).
class FailedSave : public ProjectFile, public testing::WithParamInterface<const char*> {};

TEST_P(FailedSave, ReturnsFalseAndKeepsThePreviousFileAndBackups) {
  const QString file = Path("Keep.ORV_Project_lumaVISO_dedovodedada");
  TMehrSpurProjekt* p = BuildAndSave(file);
  // The second save makes backup 0, so that there is a backup to lose.
  ASSERT_TRUE(p->SaveProjekt(Timeline.Handle()));
  const QByteArray before = lvtest::ReadFile(file);
  const QByteArray backup0 = lvtest::ReadFile(TVersions_Manager::BackupFileName(file, 0));
  ASSERT_FALSE(before.isEmpty());
  // A folder where the save needs a file stands for a full disk or a read-only folder.
  QFile::remove(file + GetParam());
  // The parameter is the suffix of a name the save needs for itself. A folder there blocks the
  // file even when the tests run as root, whom read-only rights would not stop.
  ASSERT_TRUE(QDir().mkpath(file + GetParam()));

  cmdtest::TLogCapture log;
  p->SetFileDirty(true);
  // A new value, so a file written in spite of the failure would differ from the bytes kept in
  // before.
  Timeline.AreaStartPos = 99 * Sec;
  EXPECT_FALSE(p->SaveProjekt(Timeline.Handle()));
  // The flag must stay set, or closing the project would drop the edit without a question.
  EXPECT_TRUE(p->FileDirty());
  EXPECT_TRUE(log.Contains("...FAILED")) << log.All().toStdString();
  EXPECT_EQ(lvtest::ReadFile(file), before);
  EXPECT_EQ(lvtest::ReadFile(TVersions_Manager::BackupFileName(file, 0)), backup0);
  EXPECT_FALSE(QFile::exists(TVersions_Manager::BackupFileName(file, 2)));
}

INSTANTIATE_TEST_SUITE_P(Blocked, FailedSave, testing::Values("_Backup_Actual", "_Backup_Previous"));

namespace {
int32_t gStopAtStep = 0;
// _exit ends the process on the spot, without destructors or flushed streams, much like a crash.
// Status 3 means stopped at a step; the child uses 0 for a finished save and 1 for one that
// returned false.
void StopAtStep(int32_t Step) {
  if (Step == gStopAtStep) _exit(3);
}
}  // namespace

// Guards against a save that dies between its file-system steps leaving no file, or a part of
// one, under the project's own name: the name holds the previous file or the complete new one.
TEST_F(ProjectFile, ASaveStoppedAtAnyStepLeavesThePreviousOrTheNewFile) {
  const QString file = Path("Stopped.ORV_Project_lumaVISO_dedovodedada");
  TMehrSpurProjekt* p = BuildAndSave(file);
  ASSERT_TRUE(p->SaveProjekt(Timeline.Handle()));  // with a backup already
  // What the file held after the latest attempt. The next one may leave this value or its own new
  // one, and nothing else.
  int64_t held = areaOf(file);
  bool finished = false;
  int32_t k = 1;
  for (; !finished && k < 40; ++k) {
    // The child works on a copy of the process, so the step number, the observer and the area
    // start change there alone. The parent learns the outcome from the exit status and the file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Attempt k stops at step k and would write 100 + k: after attempt 1 the file holds either
      // the 3 of the earlier saves or 101.
      gStopAtStep = k;
      SetProjectSaveStepObserver(&StopAtStep);
      Timeline.AreaStartPos = (100 + k) * Sec;
      _exit(p->SaveProjekt(Timeline.Handle()) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 1) << "step " << k;
    // An attempt that ends with 0 did not reach a step k, so the steps before it have been tried
    // and the loop can stop. The limit of 40 keeps a save that does not finish from looping on.
    finished = WEXITSTATUS(status) == 0;
    const int64_t now = areaOf(file);
    EXPECT_TRUE(now == held || now == 100 + k) << "step " << k << ": " << now;
    held = now;
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(k, 4);  // the save went through several steps
  // The loop adds one to k after the finishing attempt, hence the minus one.
  EXPECT_EQ(held, 100 + k - 1);
  // Whatever the stopped attempts left beside the file must not disturb an opening.
  Reopen(file);
}

// An older release's save moved the project aside before it put a file back; stopped in
// between, the data stood only under a backup name. Opening restores it and says so.
class InterruptedSave : public ProjectFile, public testing::WithParamInterface<const char*> {};

TEST_P(InterruptedSave, OpeningRestoresTheProjectFromTheBackupName) {
  const QString file = Path("Aside.ORV_Project_lumaVISO_dedovodedada");
  const auto before = Seen(BuildAndSave(file));
  const QByteArray bytes = lvtest::ReadFile(file);
  // Recreates the interrupted state: the project's own name is free and the data stands under the
  // name with the suffix.
  ASSERT_TRUE(QFile::rename(file, file + GetParam()));
  cmdtest::TLogCapture log;
  TMehrSpurProjekt* q = Reopen(file);
  EXPECT_EQ(Seen(q), before);
  // Equal bytes show that the file was put back as it was and not saved anew.
  EXPECT_EQ(lvtest::ReadFile(file), bytes);
  EXPECT_FALSE(QFile::exists(file + GetParam()));
  EXPECT_TRUE(log.Contains("restored from")) << log.All().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Names, InterruptedSave, testing::Values("_Backup_Saved", "_Backup_Previous"));

// A damaged file that exists must fail the opening with a reason and create nothing; opening
// it as an empty project would let the next save replace it.
struct TBadFile {
  const char* Name;
  // A plain function pointer, to which lambdas without captures convert. Good is the content of a
  // valid project; forms that do not build on it ignore it.
  QByteArray (*Make)(const QByteArray& Good);
  // Part of the expected log text, so a form must be refused for its own reason and not by chance
  // for another.
  const char* Reason;
};
class BadProjectFile : public ProjectFile, public testing::WithParamInterface<TBadFile> {};

TEST_P(BadProjectFile, FailsTheOpeningWithAReasonAndLeavesTheFileAlone) {
  const QString good = Path("Good.ORV_Project_lumaVISO_dedovodedada");
  BuildAndSave(good);
  const QString file = Path(QString("Bad_%1.ORV_Project_lumaVISO_dedovodedada").arg(GetParam().Name));
  const QByteArray bytes = GetParam().Make(lvtest::ReadFile(good));
  ASSERT_TRUE(lvtest::WriteFile(file, bytes));

  cmdtest::TLogCapture log;
  TMehrSpurProjekt* q = Reopen(file, false);
  EXPECT_TRUE(log.Contains(GetParam().Reason)) << log.All().toStdString();
  // Nothing half read may remain: the truncated form begins like a valid project, so tracks could
  // be created before the damage is met.
  EXPECT_TRUE(Commands(q).empty());
  EXPECT_TRUE(Timeline.Tracks.empty());
  EXPECT_FALSE(q->FileDirty());
  // The loading flags have to be lowered on the failing path too, or the program would still count
  // as loading after it.
  EXPECT_FALSE(Transport.IsProjectLoading());
  EXPECT_FALSE(TMehrSpurProjekt::IsOpeningAnyProject());
  EXPECT_EQ(lvtest::ReadFile(file), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, BadProjectFile,
    testing::Values(TBadFile{"truncated", [](const QByteArray& g) { return g.left(g.size() / 2 + 1); },
                             "cut off"},
                    TBadFile{"binary",
                             [](const QByteArray&) {
                               // The length 10 is passed because the text holds null bytes, at
                               // which a constructor without it would stop. The literal is split
                               // after the first escape because the E that follows is a hex digit
                               // and would be read into it.
                               return QByteArray(
                                          "\x7f"
                                          "ELF\x02\x01\x01\0\0\0",
                                          10)
                                   .repeated(50);
                             },
                             "binary data"},
                    TBadFile{"empty", [](const QByteArray&) { return QByteArray(); }, "empty"},
                    TBadFile{"fixture",
                             [](const QByteArray&) {
                               return lvtest::ReadFile(lvtest::Fixture("sectionitem/binary_garbage.bin"));
                             },
                             "binary data"}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(ProjectFile, AMissingFileOpensAsANewProjectThroughTheNewProjectSetUp) {
  Timeline.NewDialogAnswer = true;
  // One control, two wave and two object tracks; the set-up adds one global track ahead of the
  // object tracks. The digit ending each expected text is the number that the fake stored as the
  // track's name.
  Timeline.NewSettings = {1, 2, 2};
  TMehrSpurProjekt* q = Reopen(Path("New.ORV_Project_lumaVISO_dedovodedada"));
  std::vector<QString> classes;
  for (auto& t : Timeline.Tracks) classes.push_back(t.ClassName + t.Name);
  EXPECT_EQ(classes, (std::vector<QString>{"TControlSpurControl0", "TWaveSpurControl0", "TWaveSpurControl1",
                                           "TLumaVISOGlobalSpurControl0", "TLumaVISOObjectSpurControl0",
                                           "TLumaVISOObjectSpurControl1"}));
  EXPECT_EQ(q->ProjektLength(), 60 * Sec + 0 * Sec + 60 * Sec - 60 * Sec);  // 60 s, within its bounds
  EXPECT_FALSE(q->FileDirty());  // the opening takes the transport's modified-while-loading flag
}

TEST_F(ProjectFile, EditPasswordIsStoredAsASaltedVerifierNeverInTheClear) {
  const QString file = Path("Locked.ORV_Project_lumaVISO_dedovodedada");
  TMehrSpurProjekt* p = BuildAndSave(file);
  p->SetEditPassword("Sesame-42");
  // The field holds a verifier as soon as the password is set, so the clear text does not wait
  // there for a save.
  ASSERT_TRUE(EditPassword_IsVerifier(p->EnableEditPassword));
  ASSERT_TRUE(p->SaveProjekt(Timeline.Handle()));
  // Searched as UTF-8 bytes and then as 16-bit characters, because text stored in one form is
  // invisible to a search for the other. The size is halved since fromUtf16 counts characters and
  // not bytes.
  EXPECT_FALSE(lvtest::ReadFile(file).contains(QString("Sesame-42").toUtf8()));
  EXPECT_FALSE(QString::fromUtf16(reinterpret_cast<const char16_t*>(lvtest::ReadFile(file).constData()),
                                  lvtest::ReadFile(file).size() / 2)
                   .contains("Sesame-42"));
  TMehrSpurProjekt* q = Reopen(file);
  EXPECT_TRUE(q->HasEditPassword());
  EXPECT_TRUE(q->CheckEditPassword("Sesame-42"));
  EXPECT_FALSE(q->CheckEditPassword("sesame-43"));
  EXPECT_FALSE(q->CheckEditPassword("sesame-42"));  // the edit lock respects case

  // The lock marker is never written as a password.
  q->EnableEditPassword = EnableEditPasswordLockMarker;
  EXPECT_EQ(EnableEditPasswordLockMarker.size(), 29);
  ASSERT_TRUE(q->SaveProjekt(Timeline.Handle()));
  TMehrSpurProjekt* r = Reopen(file);
  EXPECT_FALSE(r->HasEditPassword());
}

TEST_F(ProjectFile, AClearTextPasswordOfAnOlderFileIsHashedAtOnce) {
  const QString file = FromFixture("v580_clear_password.ORV_Project_lumaVISO_dedovodedada");
  cmdtest::TLogCapture log;
  TMehrSpurProjekt* q = Reopen(file);
  EXPECT_TRUE(EditPassword_IsVerifier(q->EnableEditPassword));
  // The verifier is made from the old password, which therefore still opens the lock.
  EXPECT_TRUE(q->CheckEditPassword("opensesame"));
  EXPECT_TRUE(q->FileDirty());  // so the next save replaces the clear text
  EXPECT_FALSE(log.All().contains("opensesame"));
  ASSERT_TRUE(q->SaveProjekt(Timeline.Handle()));
  const QByteArray saved = lvtest::ReadFile(file);
  EXPECT_FALSE(QString::fromUtf16(reinterpret_cast<const char16_t*>(saved.constData()), saved.size() / 2)
                   .contains("opensesame"));
}

TEST_F(ProjectFile, UnknownCommandsAskBeforeTheSaveDropsThem) {
  const QString file = FromFixture("v580_unknown_command.ORV_Project_lumaVISO_dedovodedada");
  TMehrSpurProjekt* q = Reopen(file);
  EXPECT_TRUE(q->ContainsUnknownCommands());
  // The known command is read and the unknown one stays out of the store, so a save would lose it;
  // hence the question.
  EXPECT_EQ(Commands(q).size(), 1u);
  const QByteArray before = lvtest::ReadFile(file);
  Answers.Answer = 7;  // No
  EXPECT_FALSE(q->SaveProjekt(Timeline.Handle()));
  EXPECT_TRUE(
      Answers.LastText.startsWith("Saving to this file will remove/delete all incompatible commands"));
  EXPECT_EQ(Answers.LastFlags & 0x100, 0x100);  // No is the default button
  EXPECT_EQ(lvtest::ReadFile(file), before);
  Answers.Answer = 6;
  EXPECT_TRUE(q->SaveProjekt(Timeline.Handle()));
  EXPECT_FALSE(q->ContainsUnknownCommands());
}

TEST_F(ProjectFile, ABackupFileNameMovesToTheRegularExtensionBeforeSaving) {
  const QString file = Path("Show.ORV_Project_lumaVISO_dedovodedada");
  TMehrSpurProjekt* p = BuildAndSave(file);
  ASSERT_TRUE(p->SaveProjekt(Timeline.Handle()));
  const QString backup = TVersions_Manager::BackupFileName(file, 0);
  ASSERT_TRUE(IsProjectBackupFile(backup));
  // Opened under the backup's own name, which the save has to exchange for the regular one before
  // it writes.
  TMehrSpurProjekt* q = Reopen(backup);
  Answers.Answer = 7;  // declines overwriting the regular file
  EXPECT_FALSE(q->SaveProjekt(Timeline.Handle()));
  // A refused overwrite leaves the name as it was; otherwise the next save would go to the regular
  // file that the user wanted to keep.
  EXPECT_EQ(q->GetProjektDateiName(), backup);
  Answers.Answer = 6;
  EXPECT_TRUE(q->SaveProjekt(Timeline.Handle()));
  EXPECT_EQ(q->GetProjektDateiName(), file.left(file.lastIndexOf('.')) + EditionProjectFileType.Ending);
}

struct TLengthCase {
  const char* Name;
  int64_t LastEnd;  // 0: no command
  int64_t Set;
  int64_t Want;
};
class ProjectLength : public ProjectFixture, public testing::WithParamInterface<TLengthCase> {};

TEST_P(ProjectLength, StaysBetweenTheLastEndAndItsDoubleOrTenMinutes) {
  TMehrSpurProjekt* p = NewDoc(Path("L.ORV_Project_lumaVISO_dedovodedada"));
  EXPECT_EQ(p->ProjektLength(), 600 * Sec);
  // Placed one second before LastEnd and one second long, so it ends exactly there.
  if (GetParam().LastEnd > 0) Add<TWaveRef>(p, 0, GetParam().LastEnd - 1 * Sec, 1 * Sec);
  p->SetProjektLength(GetParam().Set);
  EXPECT_EQ(p->ProjektLength(), GetParam().Want);
}

constexpr int64_t Min = 60 * Sec;
// The lower bound is the last end plus 60 s, the upper one twice that or ten minutes, whichever is
// more. An end at 100 s gives 160 s and, as 320 s is less, 600 s. An end at 20 minutes gives 21
// and 42 minutes, so 30 stays and 50 becomes 42.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectLength,
    testing::Values(TLengthCase{"ZeroRisesToLastEndPlus60s", 100 * Sec, 0, 160 * Sec},
                    TLengthCase{"NegativeRisesToLastEndPlus60s", 100 * Sec, -5, 160 * Sec},
                    TLengthCase{"ThirtyMinutesShortenedToTen", 100 * Sec, 30 * Min, 10 * Min},
                    TLengthCase{"ThirtyMinutesKeptAfterTwenty", 20 * Min, 30 * Min, 30 * Min},
                    TLengthCase{"FiftyMinutesShortenedToDouble", 20 * Min, 50 * Min, 42 * Min},
                    TLengthCase{"EmptyProjectAtLeastOneMinute", 0, 1, 60 * Sec}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(ProjectFixture, LengthAboveTheLimitIsClampedBeforeTheBoundCheck) {
  TMehrSpurProjekt* p = NewDoc(Path("Big.ORV_Project_lumaVISO_dedovodedada"));
  int64_t seen = 0;
  // The length can change more than once within one call, by the clamp and then by the bound
  // check, so the callback keeps the largest value seen. A clamp that came too late would show as
  // more than the limit.
  p->OnProjektLengthChanged = [&](TMehrSpurProjekt* S) { seen = std::max(seen, S->ProjektLength()); };
  p->SetProjektLength(INT64_MAX);
  EXPECT_EQ(seen, ProjektLengthMAX);
}

TEST_F(ProjectFixture, FileDirtySetOnAWorkerThreadOnlyRaisesTheTitleFlag) {
  TMehrSpurProjekt* p = NewDoc(Path("D.ORV_Project_lumaVISO_dedovodedada"));
  int calls = 0;
  p->OnFileDirtyChanged = [&](TMehrSpurProjekt*) { ++calls; };
  // Joined at once, so the counter and the flag are read after the worker has ended.
  std::thread([&] { p->SetFileDirty(true); }).join();
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(p->CommandListManager()->NeedsDisplayTitel.load());
  // The same call on the test's own thread does reach the callback, and at once.
  p->SetFileDirty(false);
  EXPECT_EQ(calls, 1);
}

TEST_F(ProjectFixture, ProjectNumbersAreDrawnFromTheListInOrder) {
  TMehrSpurProjekt* a = NewDoc(Path("a.ORV_Project_lumaVISO_dedovodedada"));
  TMehrSpurProjekt* b = NewDoc(Path("b.ORV_Project_lumaVISO_dedovodedada"));
  EXPECT_EQ(a->ProjectID(), 1);
  EXPECT_EQ(b->ProjectIDString(), "2");
  EXPECT_EQ(List->GetCount(), 2);
  // Destroying a document takes it off the list, without a separate call.
  CloseDoc(a);
  EXPECT_EQ(List->GetCount(), 1);
}

struct TCloseCase {
  const char* Name;
  bool Visible, Forced, Client;
  // The button the message box reports: 6 yes, 7 no, 2 cancel. It matters just where a question is
  // asked.
  int32_t Answer;
  bool WantCanClose, WantSaved;
};
class CloseQuery : public ProjectFile, public testing::WithParamInterface<TCloseCase> {};

TEST_P(CloseQuery, SavesAsksOrClosesAsTheSituationDemands) {
  struct TClient : ILANGroupHook {
    bool On = false;
    bool ClientIsEnabled() override { return On; }
  } client;
  client.On = GetParam().Client;
  // client is a local object, so the hook is taken back below before the function ends.
  SetLANGroupHook(&client);
  const QString file = Path("C.ORV_Project_lumaVISO_dedovodedada");
  TMehrSpurProjekt* p = BuildAndSave(file);
  p->SetFileDirty(true);
  Services.Visible = GetParam().Visible;
  Services.Forced = GetParam().Forced;
  Answers.Answer = GetParam().Answer;
  // Drops texts left from the set-up, so that one found later belongs to the close query.
  Answers.LastText.clear();
  bool canClose = true;
  p->CloseQuery(canClose);
  SetLANGroupHook(nullptr);
  EXPECT_EQ(canClose, GetParam().WantCanClose);
  // The modified flag stands for the save: it was set above, and a successful save clears it.
  EXPECT_EQ(!p->FileDirty(), GetParam().WantSaved);
  // A question is due for a visible window that is neither forced to exit nor a group client; in
  // the other cases the text must stay empty.
  EXPECT_EQ(Answers.LastText.isEmpty(), !(GetParam().Visible && !GetParam().Forced && !GetParam().Client));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloseQuery,
    testing::Values(TCloseCase{"HiddenWindowSavesWithoutAsking", false, false, false, 2, true, true},
                    TCloseCase{"VisibleYesSaves", true, false, false, 6, true, true},
                    TCloseCase{"VisibleNoClosesUnsaved", true, false, false, 7, true, false},
                    TCloseCase{"VisibleCancelKeepsOpen", true, false, false, 2, false, false},
                    TCloseCase{"ClientClosesUnsavedWithoutAsking", true, false, true, 6, true, false},
                    TCloseCase{"ForcedExitClosesUnsaved", true, true, false, 6, true, false}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(ProjectFile, RenamingInALANGroupClientKeepsTheName) {
  struct TClient : ILANGroupHook {
    bool ClientIsEnabled() override { return true; }
  } client;
  TMehrSpurProjekt* p = NewDoc(Path("R.ORV_Project_lumaVISO_dedovodedada"));
  SetLANGroupHook(&client);
  // Returns true though the name stays: a client passes over the request, whereas a loading macro
  // makes the same call return false.
  EXPECT_TRUE(p->RenameProjekt(Path("Other.ORV_Project_lumaVISO_dedovodedada")));
  SetLANGroupHook(nullptr);
  EXPECT_EQ(p->GetProjektDateiName(), Path("R.ORV_Project_lumaVISO_dedovodedada"));
  Transport.SetIsMacroLoading(true);
  EXPECT_FALSE(p->RenameProjekt(Path("Other.ORV_Project_lumaVISO_dedovodedada")));
  Transport.SetIsMacroLoading(false);
  EXPECT_TRUE(p->RenameProjekt(Path("Other.ORV_Project_lumaVISO_dedovodedada")));
  EXPECT_EQ(p->GetProjektDateiName(), Path("Other.ORV_Project_lumaVISO_dedovodedada"));
}

// The window showing a document, as the restore asks it: which store, and where the
// selection stood when asked.
struct TRestoreViewRecorder : IMainWindowHook {
  QList<TCommandListmanager*> Stores;
  QList<int64_t> SelectedStarts;
  void Zoom_SelectedAfterRestore(TCommandListmanager* Store) override {
    Stores << Store;
    // Notes the first selected start at the moment of the call, or -1 with nothing selected, so a
    // call made before the selection was restored can be told apart.
    SelectedStarts << (Store->SelectedCommandsCount() > 0 ? Store->GetSelectedCommands(0)->StartZeit() : -1);
  }
};

TEST_F(ProjectFile, UndoOfAnEditRestoresTheStoreAndTheModifiedFlag) {
  TRestoreViewRecorder window;
  SetMainWindowHook(&window);
  // ASSERT leaves the test early, so a destructor clears the hook. The guard is declared after
  // window and therefore runs before window is destroyed.
  struct TUnhook {
    ~TUnhook() { SetMainWindowHook(nullptr); }
  } unhook;
  const QString file = Path("U.ORV_Project_lumaVISO_dedovodedada");
  TMehrSpurProjekt* p = BuildAndSave(file);
  TCustomCommand* c = nullptr;
  for (TCustomCommand* k : Commands(p))
    if (k->GroupIDCount() == 0) c = k;
  ASSERT_NE(c, nullptr);
  // The command without a group is the wave reference at 20 s; the edit below moves it to 60 s.
  const int64_t start = c->StartZeit();
  const int32_t guid = c->CommandGUID();
  TCommandListmanager* s = p->CommandListManager();
  s->Select(c);
  // The two calls enclose the edit, with true before it and false after it, and both stand outside
  // the exclusive access.
  p->Undo_Merken("move", true, true, false);
  {
    TStoreAccess edit(p->CommandListManager(), true);
    ASSERT_TRUE(edit.Held());
    c->SetStartZeit(start + 40 * Sec);
  }
  p->Undo_Merken("move", false, true, false);
  EXPECT_TRUE(p->FileDirty());
  ASSERT_TRUE(p->UndoManager()->Undo(1));
  // Looked up by GUID, because the restore may put another object in the place of c, whose pointer
  // must not be used then.
  TCustomCommand* restored = s->FindCommandByGUID(guid);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->StartZeit(), start);
  // The selection follows the restored command without a rebuild over the whole store.
  ASSERT_EQ(s->SelectedCommandsCount(), 1);
  EXPECT_EQ(s->GetSelectedCommands(0), restored);
  EXPECT_TRUE(restored->Selected());
  // The window is asked once, after the restore, to bring the restored command into view; redo
  // asks again with the command where the edit had put it.
  EXPECT_EQ(window.Stores, QList<TCommandListmanager*>{s});
  EXPECT_EQ(window.SelectedStarts, QList<int64_t>{start});
  ASSERT_TRUE(p->UndoManager()->Redo(1));
  EXPECT_EQ(window.SelectedStarts, (QList<int64_t>{start, start + 40 * Sec}));
  restored = s->FindCommandByGUID(guid);
  ASSERT_NE(restored, nullptr);
  {
    TStoreAccess edit(s, true);
    ASSERT_TRUE(edit.Held());
    restored->DeleteCommand();
    EXPECT_EQ(s->SelectedCommandsCount(), 0);  // at once, before the list update
  }
  // The end of the exclusive access must not bring the deleted command back into the selection.
  EXPECT_EQ(s->SelectedCommandsCount(), 0);
}

}  // namespace
