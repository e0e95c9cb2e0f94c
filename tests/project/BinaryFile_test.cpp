// Binary saved-commands files: a snapshot must round trip, and a snapshot that cannot be read
// whole (wrong header, unregistered class, cut off) must leave the project untouched.

#include "CommandTestSupport.h"

#include "common/TestEnv.h"
#include "core/Datei_Stream.h"
#include "project/CommandList_Manager_BinaryFile.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Undo_Manager.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/SearchPath_Manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

using cmdtest::Sec;

// Stands in for the registered class of persistent ID 2.
class TBinRegCommand;
// The info object is its own class reference: CommandClass() returns this, so the pointer from
// StaticClass() serves as both class and description.
class TBinRegCommandClassInfo : public TCommandClassInfoOf<TBinRegCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 2; }
  int32_t MAXAddress() const override { return 299; }
  TCustomCommandClass CommandClass() const override { return this; }
};
class TBinRegCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    // A function-local static gives one info object for the whole run, so pointers to it that the
    // registry or commands hold stay valid after a test ends.
    static const TBinRegCommandClassInfo info(QStringLiteral("TWaveReferenceCommand"), TCustomCommand::StaticClass());
    return &info;
  }
  // Runs after each record is read back, where a command would resolve its files.
  static inline std::function<void()> OnRead;
  // The base class reads its part first, so the hook sees a command whose stored fields are
  // already filled. OnRead is static and outlives a test: whoever sets it must clear it.
  void BinaryReadData(TQMTFileStream& Datei) override {
    TCustomCommand::BinaryReadData(Datei);
    if (OnRead) OnRead();
  }
};

// Counts setter calls as well as keeping values, because a load that wrote the same length again
// would not show in Length alone.
struct TFakeProject : IBinaryFileProject {
  int64_t Length = 77 * Sec;
  int DirtySets = 0;
  int LengthSets = 0;
  int64_t ProjektLength() override { return Length; }
  void SetProjektLength(int64_t V) override {
    ++LengthSets;
    Length = V;
  }
  int64_t ProjectLastSaveDateTime() override { return 1234; }
  void SetFileDirty(bool V) override {
    // Calls with false are not counted, so DirtySets tells how often the project was marked
    // modified, while Dirty holds the last state given.
    DirtySets += V ? 1 : 0;
    Dirty = V;
  }
  // Begin and end move one counter up and down; it is back at 0 after a restore if the calls were
  // paired.
  void BeginRestoreServices() override { ++Busy; }
  void EndRestoreServices() override { --Busy; }
  bool Dirty = false;
  int Busy = 0;
};

class BinaryFile : public cmdtest::StoreTest {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    ASSERT_TRUE(CommandClassRegistry_InstallClass(TBinRegCommand::StaticClass()));
    Dir = lvtest::NewTempDir("binfile");
  }
  void TearDown() override {
    CommandClassRegistry_Init();
    StoreFixture::TearDown();
  }
  // The number in the name rises with each call (snap1.bin, snap2.bin), so a later snapshot never
  // overwrites an earlier one. The stream is destroyed on return, before the caller opens the
  // path.
  QString Save(int32_t Mode, bool SetDirty = false) {
    const QString path = Dir + QStringLiteral("/snap%1.bin").arg(++Files);
    TQMTFileStream f(path, fmCreate);
    EXPECT_TRUE(SaveProjectToBinaryFile(Store.get(), &Project, f, SetDirty, Mode, "test"));
    return path;
  }
  // Returns the result unchecked, since the refusal tests expect false here.
  bool Load(const QString& Path) {
    TQMTFileStream f(Path, fmOpenRead);
    return LoadProjectFromBinaryFile(Store.get(), &Project, f, "test");
  }
  // GUID -> start time of every command in the store.
  std::map<int32_t, int64_t> Starts() {
    std::map<int32_t, int64_t> r;
    TCustomCommand* last = nullptr;
    // The walk ends at the first null. Keying by GUID rather than pointer lets a deleted and
    // recreated command compare equal to its former self.
    for (int32_t i = 0; TCustomCommand* c = Store->Commands(i, last); ++i) r[c->CommandGUID()] = c->StartZeit();
    return r;
  }
  // The mode integer follows the header, so the header has to be consumed first.
  int32_t StoredMode(const QString& Path) {
    TQMTFileStream f(Path, fmOpenRead);
    EXPECT_TRUE(f.ReadIndexString(BinarySavedCommandsHeader));
    return f.ReadInteger();
  }
  template <class F>
  void Edit(F&& f) {
    // Exclusive store access lasts until f has returned. A failed ASSERT leaves just this helper:
    // f is then skipped, but the calling test goes on.
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    f();
  }
  // Start is in seconds; the command lies at address 1 and lasts one second, so Cmd(5) covers
  // seconds 5 to 6.
  TBinRegCommand* Cmd(double Start) { return Make<TBinRegCommand>(1, static_cast<int64_t>(Start * Sec), 1 * Sec); }

  QString Dir;
  int Files = 0;
  TFakeProject Project;
};

TEST_F(BinaryFile, WholeProjectRoundTripsWithItsHeaderAndLength) {
  TBinRegCommand* a = Cmd(1);
  TBinRegCommand* b = Cmd(5);
  Cmd(9);
  const auto before = Starts();
  const QString path = Save(bsmSome);  // nothing chosen: the whole project
  EXPECT_EQ(StoredMode(path), bsmAll);
  const QByteArray bytes = lvtest::ReadFile(path);
  const QString header = BinarySavedCommandsHeader;
  // The header text starts at byte 8 in UTF-16, two bytes per character, hence size * 2.
  EXPECT_EQ(bytes.mid(8, header.size() * 2), QByteArray(reinterpret_cast<const char*>(header.utf16()), header.size() * 2));
  // The length is passed explicitly because the literal contains zero bytes, at which a plain C
  // string would end.
  EXPECT_EQ(bytes.left(4), QByteArray("\x04\x00\x00\x00", 4));  // the self-check position

  // Together with the new command at 50, this gives the load one move, one deletion and one
  // addition to reverse.
  Edit([&] {
    a->SetStartZeit(30 * Sec);
    b->DeleteCommand();
  });
  Cmd(50);
  // Overwritten so that the 77 seconds checked below can come from nowhere but the file.
  Project.Length = 1;
  ASSERT_TRUE(Load(path));
  EXPECT_EQ(Starts(), before);
  EXPECT_EQ(Project.Length, 77 * Sec);
  EXPECT_EQ(Project.DirtySets, 1);
}

TEST_F(BinaryFile, SelectedCommandsAreRestoredInPlaceAndRecreated) {
  TBinRegCommand* a = Cmd(1);
  TBinRegCommand* b = Cmd(5);
  TBinRegCommand* other = Cmd(9);
  // Taken now because b is deleted before the load, after which its pointer must not be used.
  const int32_t guidB = b->CommandGUID();
  Store->MultiSelect = true;
  Edit([&] {
    Store->Select(a);
    Store->Select(b);
  });
  // Switched off before the load, so the last check can tell whether reading puts the caller's
  // setting back.
  Store->MultiSelect = false;
  const QString path = Save(bsmSome);
  EXPECT_EQ(StoredMode(path), bsmSome);
  Edit([&] {
    a->SetStartZeit(20 * Sec);
    b->DeleteCommand();
    other->SetStartZeit(40 * Sec);
  });
  ASSERT_TRUE(Load(path));
  const auto s = Starts();
  EXPECT_EQ(s.at(a->CommandGUID()), 1 * Sec);
  EXPECT_EQ(s.at(guidB), 5 * Sec);
  EXPECT_EQ(s.at(other->CommandGUID()), 40 * Sec);  // not in the snapshot
  EXPECT_EQ(s.size(), 3u);
  EXPECT_FALSE(Store->MultiSelect);  // the setting is restored after reading
}

TEST_F(BinaryFile, DeleteSnapshotListsGuidsAndDeletesThem) {
  TBinRegCommand* a = Cmd(1);
  Cmd(5);
  const QString empty = Save(bsmDelete);  // nothing chosen: no entries
  {
    TQMTFileStream f(empty, fmOpenRead);
    ASSERT_TRUE(f.ReadIndexString(BinarySavedCommandsHeader));
    EXPECT_EQ(f.ReadInteger(), bsmDelete);
    // Skips the Int64 between the mode and the last-save time; the 1234 read next is what
    // TFakeProject reports, and the entry count follows.
    f.ReadInt64();
    EXPECT_EQ(f.ReadInt64(), 1234);
    EXPECT_EQ(f.ReadInteger(), 0);
  }
  Edit([&] { Store->SetActualCommand(a); });
  // Read before the load, which deletes the command.
  const int32_t guid = a->CommandGUID();
  const QString path = Save(bsmDelete);
  ASSERT_TRUE(Load(path));
  EXPECT_EQ(Starts().size(), 1u);
  EXPECT_EQ(Store->FindCommandByGUID(guid), nullptr);
}

TEST_F(BinaryFile, DraggedCommandsWinOverAShorterSelection) {
  TBinRegCommand* a = Cmd(1);
  TBinRegCommand* b = Cmd(5);
  Cmd(9);
  // Two commands are in progress but one is selected, so the entry count of 2 shows which set was
  // written; the selection would give 1.
  Edit([&] {
    Store->ClearCommandsInProgress(a);  // a drag that a started
    ASSERT_TRUE(Store->AddCommandInProgress(a, cipaMoveCommand, false));
    ASSERT_TRUE(Store->AddCommandInProgress(b, cipaMoveCommand, false));
    Store->Select(a);
  });
  const QString path = Save(bsmSome);
  TQMTFileStream f(path, fmOpenRead);
  ASSERT_TRUE(f.ReadIndexString(BinarySavedCommandsHeader));
  EXPECT_EQ(f.ReadInteger(), bsmSome);
  f.ReadInt64();
  f.ReadInt64();
  EXPECT_EQ(f.ReadInteger(), 2);
  f.Close();
  // Reading it back after both moved restores exactly the two dragged commands.
  Edit([&] {
    Store->ClearCommandsInProgress(nullptr);
    a->SetStartZeit(20 * Sec);
    b->SetStartZeit(30 * Sec);
  });
  ASSERT_TRUE(Load(path));
  const auto s = Starts();
  EXPECT_EQ(s.at(a->CommandGUID()), 1 * Sec);
  EXPECT_EQ(s.at(b->CommandGUID()), 5 * Sec);
}

struct TBadSnapshot {
  const char* Name;
  std::function<QByteArray(const QByteArray& Good, const QByteArray& Unregistered)> Make;
};

class BadSnapshot : public BinaryFile, public ::testing::WithParamInterface<int> {};

const TBadSnapshot& BadCase(int I) {
  // Byte 10 is the start of the header's second character (8 + 2), so the first case spoils the
  // text and leaves the leading 8 bytes intact.
  static const TBadSnapshot Cases[] = {
      {"wrong header", [](const QByteArray& G, const QByteArray&) { QByteArray b = G; b[10] = 'X'; return b; }},
      {"cut off", [](const QByteArray& G, const QByteArray&) { return G.left(G.size() - 5); }},
      {"unregistered class", [](const QByteArray&, const QByteArray& U) { return U; }},
      {"empty", [](const QByteArray&, const QByteArray&) { return QByteArray(); }},
  };
  return Cases[I];
}

// A refused snapshot used to mark the project modified and reset its length anyway.
TEST_P(BadSnapshot, IsRefusedWholeAndLeavesTheProjectUntouched) {
  TBinRegCommand* a = Cmd(1);
  Cmd(5);
  const QByteArray good = lvtest::ReadFile(Save(bsmAll));
  // A snapshot whose second record is of a class the registry does not know.
  TCustomCommand* stray = Make<cmdtest::TTestCommand>(3, 2 * Sec, 1 * Sec);
  QByteArray unregistered;
  {
    // Written by hand in the saver's field order: header, mode, two Int64 values, count, records.
    // The first record is readable, so a reader that applied records as it went would already have
    // changed a.
    const QString p = Dir + "/unreg.bin";
    TQMTFileStream f(p, fmCreate);
    f.WriteIndexString(BinarySavedCommandsHeader);
    f.WriteInteger(bsmAll);
    f.WriteInt64(5);
    f.WriteInt64(0);
    f.WriteInteger(2);
    a->BinaryWriteCommand(f);
    stray->BinaryWriteCommand(f);
    f.Close();
    unregistered = lvtest::ReadFile(p);
  }
  // Moves a away from its saved start: even a partly applied snapshot would pull it back to 1
  // second and show in Starts().
  Edit([&] { a->SetStartZeit(60 * Sec); });
  const auto before = Starts();
  const QString bad = Dir + "/bad.bin";
  ASSERT_TRUE(lvtest::WriteFile(bad, BadCase(GetParam()).Make(good, unregistered)));
  EXPECT_FALSE(Load(bad)) << BadCase(GetParam()).Name;
  EXPECT_EQ(Starts(), before);
  EXPECT_EQ(Project.DirtySets, 0);
  EXPECT_EQ(Project.LengthSets, 0);
  EXPECT_EQ(Project.Length, 77 * Sec);
}
// The range must match the number of entries in Cases, which BadCase indexes without a check.
INSTANTIATE_TEST_SUITE_P(BinaryFile, BadSnapshot, ::testing::Range(0, 4));

// Undo through real snapshots: each undo and redo must give back the commands exactly.
TEST_F(BinaryFile, UndoAndRedoOfCommandEditsThroughStepFiles) {
  const QString oldTemp = TempPath;
  TempPath = Dir + "/";
  {
    TUndo_Manager undo;
    undo.SetFileNameFirst(TUndo_Manager::ChangeToUndoPath("/p/Edit.abc"));
    TBinaryFileUndoHandlers handlers(Store.get(), &Project, &undo);
    handlers.Bind();
    TBinRegCommand* a = Cmd(1);
    Cmd(5);
    Edit([&] { Store->SetActualCommand(a); });
    // Entry 0 is the state before any edit and entry k the state after edit k: a starts at 1, 11,
    // 21 and 31 seconds. The first undo must therefore give states[2], with a at 21.
    std::vector<std::map<int32_t, int64_t>> states{Starts()};
    for (double to : {11.0, 21.0, 31.0}) {
      // Each edit is bracketed by two Merken calls that differ in the second argument, true before
      // the change and false after it.
      undo.Merken("move", true, true, false);
      Edit([&] { a->SetStartZeit(static_cast<int64_t>(to * Sec)); });
      undo.Merken("move", false, true, false);
      states.push_back(Starts());
    }
    for (int k = 2; k >= 0; --k) {
      ASSERT_TRUE(undo.Undo(1));
      EXPECT_EQ(Starts(), states[k]) << k;
    }
    EXPECT_FALSE(Project.Dirty);  // back at the first state
    for (int k = 1; k <= 3; ++k) {
      ASSERT_TRUE(undo.Redo(1));
      EXPECT_EQ(Starts(), states[k]) << k;
    }
    EXPECT_TRUE(Project.Dirty);
    EXPECT_EQ(Project.Busy, 0);
    EXPECT_FALSE(handlers.WithinUndoRestore());
  }
  TempPath = oldTemp;
}

// Guards against an undo step starting folder searches (and with them the missing-file dialog)
// for a command whose file is gone, or replacing the path the command stored.
TEST_F(BinaryFile, RestoreOfMissingFilesRunsWithSearchingSwitchedOff) {
  const QString oldTemp = TempPath;
  TempPath = Dir + "/";
  TSearchPathManager* oldSearch = SearchPathManager;
  TSearchPathManager search;
  SearchPathManager = &search;
  std::vector<bool> disabled;
  QStringList names;
  // Captures locals by reference, so it is cleared before they go out of scope.
  TBinRegCommand::OnRead = [&] {
    disabled.push_back(SearchPathManager->Disabled());
    QString name = Dir + "/gone/clip.mp4";
    if (SearchPathManager->SearchFile(name, true, true, false, false)) names << name;
  };
  {
    TUndo_Manager undo;
    undo.SetFileNameFirst(TUndo_Manager::ChangeToUndoPath("/p/Files.abc"));
    TBinaryFileUndoHandlers handlers(Store.get(), &Project, &undo);
    handlers.Bind();
    TBinRegCommand* a = Cmd(1);
    Edit([&] { Store->SetActualCommand(a); });
    undo.Merken("move", true, true, false);
    Edit([&] { a->SetStartZeit(9 * Sec); });
    undo.Merken("move", false, true, false);
    ASSERT_TRUE(undo.Undo(1));
    ASSERT_TRUE(undo.Redo(1));
  }
  TBinRegCommand::OnRead = nullptr;
  EXPECT_FALSE(search.Disabled());
  SearchPathManager = oldSearch;
  TempPath = oldTemp;
  // Without this, the two checks below would pass on empty lists even if no record had been read.
  ASSERT_FALSE(disabled.empty());
  EXPECT_EQ(std::count(disabled.begin(), disabled.end(), false), 0);
  // One unchanged path per read: the search has to report success for the missing file and leave
  // the name as it was.
  EXPECT_EQ(names, QStringList(static_cast<int>(disabled.size()), Dir + "/gone/clip.mp4"));
}

}  // namespace
