// Command persistence: every base field through the sectioned document file and the binary
// record, in the stored forms; old sample-based documents; bad sections; broken or unknown
// binary records.

#include "CommandTestSupport.h"

#include "common/TestEnv.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "project/CommandList_Manager_StoreAccess.h"

using namespace cmdtest;

namespace {

// Test classes that stand in for registered classes (the registry only creates those), each
// installed in the slot of the class whose persistent ID and name it takes.
class TRegCommand;
class TRegCommandClassInfo : public TCommandClassInfoOf<TRegCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 2; }
  int32_t MAXAddress() const override { return 299; }
  TCustomCommandClass CommandClass() const override { return this; }
};
class TRegCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TRegCommandClassInfo info(QStringLiteral("TWaveReferenceCommand"), TCustomCommand::StaticClass());
    return &info;
  }
  int64_t RequestedDauer() const { return FDauer; }
};

class TRegChannelCommand;
class TRegChannelCommandClassInfo : public TCommandClassInfoOf<TRegChannelCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 9; }
  int32_t MAXAddress() const override { return 7; }
  bool UsesChannels() const override { return true; }
  int32_t Num_Channels_MAX() const override { return 20; }
  TCustomCommandClass CommandClass() const override { return this; }
};
class TRegChannelCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TRegChannelCommandClassInfo info(QStringLiteral("TControlCommand"), TCustomCommand::StaticClass());
    return &info;
  }
};

// Its LoadData fails after the base keys were read.
class TRegFailingCommand;
class TRegFailingCommandClassInfo : public TCommandClassInfoOf<TRegFailingCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 3; }
  int32_t MAXAddress() const override { return 299; }
  TCustomCommandClass CommandClass() const override { return this; }
};
class TRegFailingCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TRegFailingCommandClassInfo info(QStringLiteral("TWaveVolumeCommand"), TCustomCommand::StaticClass());
    return &info;
  }
  void LoadData(TSectionItemDatei& F, const QString& Section) override {
    TCustomCommand::LoadData(F, Section);
    throw std::runtime_error("bad parameter block");
  }
};

struct FakeTransport : ITransportHook {
  bool Loading = false;
  bool IsProjectLoading() override { return Loading; }
};

struct FakeMixer : IAudioMixerHook {
  int32_t SampleRate() override { return 44100; }
};

QString FileText(const QString& Path) {
  const QByteArray b = lvtest::ReadFile(Path);
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2);
}

// The value of the first "Key=" line of the file, or "<missing>".
QString StoredValue(const QString& Path, const QString& Key) {
  for (const QString& line : FileText(Path).split(QStringLiteral("\r\n")))
    if (line.startsWith(Key + QLatin1Char('='))) return line.mid(Key.size() + 1);
  return QStringLiteral("<missing>");
}

// Writes one section with the given key lines through the document writer.
void WriteSection(const QString& Path, const QString& Section, const QList<QPair<QString, QString>>& Keys) {
  TSectionItemDatei d;
  d.SetDateiName(Path);
  ASSERT_TRUE(d.PrepareWriting());
  for (const auto& kv : Keys) d.WriteString(Section, kv.first, kv.second);
  d.ResetMode();
}

class CommandPersistence : public StoreTest {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    SetTransportHook(&Transport);
    SetAudioMixerHook(&Mixer);
    Dir = lvtest::NewTempDir(QStringLiteral("persist"));
    ASSERT_TRUE(CommandClassRegistry_InstallClass(TRegCommand::StaticClass()));
    ASSERT_TRUE(CommandClassRegistry_InstallClass(TRegChannelCommand::StaticClass()));
    ASSERT_TRUE(CommandClassRegistry_InstallClass(TRegFailingCommand::StaticClass()));
  }
  void TearDown() override {
    CommandClassRegistry_Init();
    SetTransportHook(nullptr);
    SetAudioMixerHook(nullptr);
    StoreFixture::TearDown();
  }
  // Reads sections into new commands of the store in one edit (the document must exist).
  std::vector<TCustomCommand*> ReadBackAll(const QString& Path, const QStringList& Sections, double Version = 5.80) {
    std::vector<TCustomCommand*> r;
    TSectionItemDatei d;
    d.SetDateiName(Path);
    EXPECT_TRUE(d.PrepareReading());
    d.Version_Merker = Version;
    {
      TStoreAccess edit(Store.get(), true);
      EXPECT_TRUE(edit.Held());
      for (const QString& s : Sections) r.push_back(TCustomCommand::CreateLoadData(Store.get(), d, s));
    }
    d.ResetMode();
    return r;
  }
  TCustomCommand* ReadBack(const QString& Path, const QString& Section, double Version = 5.80) {
    return ReadBackAll(Path, {Section}, Version).front();
  }
  FakeTransport Transport;
  FakeMixer Mixer;
  QString Dir;
};

}  // namespace

// Guards against a field of the base lost or changed on its way through a project file, and
// against stored forms that other readers would not understand.
TEST_F(CommandPersistence, SectionKeepsEveryFieldInItsStoredForm) {
  TRegChannelCommand* c = Make<TRegChannelCommand>(5, 12 * Sec, 3 * Sec, 4);
  TRegChannelCommand* mate = Make<TRegChannelCommand>(5, 20 * Sec, 1 * Sec, 4);
  c->SetComment(QStringLiteral("line one\r\nline two"));
  // A group needs two members, or the next rebuild dissolves it.
  for (TCustomCommand* x : {static_cast<TCustomCommand*>(c), static_cast<TCustomCommand*>(mate)}) {
    x->AddGroupID(7);
    x->AddGroupID(3);
  }
  const QString path = Dir + QStringLiteral("/p.orv");
  {
    TSectionItemDatei d;
    d.SetDateiName(path);
    ASSERT_TRUE(d.PrepareWriting());
    c->WriteData(d, QStringLiteral("Command_1"));
    mate->WriteData(d, QStringLiteral("Command_2"));
    d.ResetMode();
  }
  EXPECT_EQ(StoredValue(path, QStringLiteral("Type")), QStringLiteral("9"));
  EXPECT_EQ(StoredValue(path, QStringLiteral("CommandGUID")), QString::number(c->CommandGUID()));
  EXPECT_EQ(StoredValue(path, QStringLiteral("Comment")), QStringLiteral("line one\u000C\u000Bline two"));
  EXPECT_EQ(StoredValue(path, QStringLiteral("Address")), QStringLiteral("5"));
  EXPECT_EQ(StoredValue(path, QStringLiteral("StartTime")), QString::number(12 * Sec));
  EXPECT_EQ(StoredValue(path, QStringLiteral("Duration")), QString::number(3 * Sec));
  EXPECT_EQ(StoredValue(path, QStringLiteral("GroupID_0")), QStringLiteral("7"));
  EXPECT_EQ(StoredValue(path, QStringLiteral("GroupID_1")), QStringLiteral("3"));
  EXPECT_EQ(StoredValue(path, QStringLiteral("GroupID_2")), QStringLiteral("<missing>"));
  EXPECT_EQ(StoredValue(path, QStringLiteral("ChannelNr")), QStringLiteral("4"));

  // Read back while a project loads: the stored GUID is kept. The first store is gone first,
  // so the GUID is free.
  const int32_t guid = c->CommandGUID();
  Store = std::make_unique<TCommandListmanager>(nullptr);
  Transport.Loading = true;
  const auto both = ReadBackAll(path, {QStringLiteral("Command_1"), QStringLiteral("Command_2")});
  Transport.Loading = false;
  TCustomCommand* r = both[0];
  ASSERT_NE(both[1], nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ClassType(), TRegChannelCommand::StaticClass());
  EXPECT_EQ(r->CommandGUID(), guid);
  EXPECT_EQ(r->Comment(), QStringLiteral("line one\r\nline two"));
  EXPECT_EQ(r->Address(), 5);
  EXPECT_EQ(r->ChannelNr(), 4);
  EXPECT_EQ(r->StartZeit(), 12 * Sec);
  EXPECT_EQ(r->Dauer(), 3 * Sec);
  EXPECT_EQ(r->GroupIDCount(), 2);
  EXPECT_EQ(r->TopGroupID(), 3);
  EXPECT_EQ(ListOf(TRegChannelCommand::StaticClass(), 5)->GetCommand(0), r);
}

// Guards against an empty comment written as a key, and against the effective values not being
// the ones saved (a longer requested duration must not come back).
TEST_F(CommandPersistence, SectionWritesEffectiveValuesAndNoEmptyComment) {
  TRegCommand* a = Make<TRegCommand>(0, 10 * Sec, 10 * Sec);
  Make<TRegCommand>(0, 14 * Sec, 1 * Sec);
  const QString path = Dir + QStringLiteral("/e.orv");
  {
    TSectionItemDatei d;
    d.SetDateiName(path);
    ASSERT_TRUE(d.PrepareWriting());
    a->WriteData(d, QStringLiteral("C"));
    d.ResetMode();
  }
  EXPECT_EQ(StoredValue(path, QStringLiteral("Comment")), QStringLiteral("<missing>"));
  EXPECT_EQ(StoredValue(path, QStringLiteral("Duration")), QString::number(4 * Sec - 1));
}

// Guards against positions of documents up to version 4.53 read as 100 ns units although they
// are mixer samples.
TEST_F(CommandPersistence, OldDocumentsConvertSamples) {
  const QString path = Dir + QStringLiteral("/old.orv");
  WriteSection(path, QStringLiteral("C"),
               {{QStringLiteral("Type"), QStringLiteral("2")}, {QStringLiteral("StartTime"), QStringLiteral("441000")},
                {QStringLiteral("Duration"), QStringLiteral("22050")}});
  TCustomCommand* c = ReadBack(path, QStringLiteral("C"), 4.53);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->StartZeit(), 10 * Sec);
  EXPECT_EQ(c->Dauer(), Sec / 2);
  TCustomCommand* n = ReadBack(path, QStringLiteral("C"), 4.54);
  EXPECT_EQ(n->StartZeit(), 441000);
}

// Guards against a pasted command taking over the GUID stored with it.
TEST_F(CommandPersistence, PastedCommandGetsTheNextFreeGuid) {
  Make<TRegCommand>(0, 0, 0);
  const QString path = Dir + QStringLiteral("/paste.orv");
  WriteSection(path, QStringLiteral("C"),
               {{QStringLiteral("Type"), QStringLiteral("2")}, {QStringLiteral("CommandGUID"), QStringLiteral("12")}});
  const int32_t expected = Store->NextFreeCommandGUID();
  ASSERT_NE(expected, 12);
  TCustomCommand* c = ReadBack(path, QStringLiteral("C"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->CommandGUID(), expected);
}

namespace {
struct BadSectionCase {
  const char* name;
  QList<QPair<QString, QString>> keys;
  bool created;
  int32_t address;
  int64_t start;
  int64_t dauer;
  int32_t groups;
  int32_t channel;
};

class CommandBadSection : public CommandPersistence, public testing::WithParamInterface<BadSectionCase> {};
}  // namespace

// Guards against sections with missing, malformed or out-of-range values giving anything but
// the defaults and clamps (or no command at all for an unknown class or address).
TEST_P(CommandBadSection, GivesDefaultsAndClamps) {
  const BadSectionCase& p = GetParam();
  const QString path = Dir + QStringLiteral("/bad.orv");
  WriteSection(path, QStringLiteral("C"), p.keys);
  TSectionItemDatei d;
  d.SetDateiName(path);
  ASSERT_TRUE(d.PrepareReading());
  // Checked inside the edit: the list update afterwards dissolves one-member groups.
  TStoreAccess edit(Store.get(), true);
  ASSERT_TRUE(edit.Held());
  TCustomCommand* c = TCustomCommand::CreateLoadData(Store.get(), d, QStringLiteral("C"));
  EXPECT_EQ(c != nullptr, p.created);
  if (c != nullptr) {
    EXPECT_EQ(c->Address(), p.address);
    EXPECT_EQ(c->StartZeit(), p.start);
    EXPECT_EQ(c->Dauer(), p.dauer);
    EXPECT_EQ(c->GroupIDCount(), p.groups);
    EXPECT_EQ(c->ChannelNr(), p.channel);
  }
}

static const QString T = QStringLiteral("Type");
INSTANTIATE_TEST_SUITE_P(
    Table, CommandBadSection,
    testing::Values(
        BadSectionCase{"OnlyType", {{T, "2"}}, true, 0, 0, 0, 0, -1},
        BadSectionCase{"NoType", {{"Address", "1"}}, false, 0, 0, 0, 0, 0},
        BadSectionCase{"UnknownType", {{T, "77777"}}, false, 0, 0, 0, 0, 0},
        BadSectionCase{"TypeNotANumber", {{T, "abc"}}, false, 0, 0, 0, 0, 0},
        BadSectionCase{"AddressOutsideRange", {{T, "2"}, {"Address", "300"}}, false, 0, 0, 0, 0, 0},
        BadSectionCase{"AddressNotANumber", {{T, "2"}, {"Address", "x5"}}, true, 0, 0, 0, 0, -1},
        BadSectionCase{"NegativeStartAndDuration", {{T, "2"}, {"StartTime", "-50"}, {"Duration", "-1"}}, true, 0, 0, 0,
                       0, -1},
        BadSectionCase{"HugeStart", {{T, "2"}, {"StartTime", "9223372036854775807"}}, true, 0, CommandPositionMAX, 0, 0,
                       -1},
        BadSectionCase{"StartNotANumber", {{T, "2"}, {"StartTime", "12s"}, {"Duration", "5"}}, true, 0, 0, 5, 0, -1},
        BadSectionCase{"GroupsStopAtGap", {{T, "2"}, {"GroupID_0", "7"}, {"GroupID_1", "3"}, {"GroupID_3", "9"}}, true,
                       0, 0, 0, 2, -1},
        BadSectionCase{"GroupsStopAtNegative", {{T, "2"}, {"GroupID_0", "-4"}, {"GroupID_1", "3"}}, true, 0, 0, 0, 0,
                       -1},
        BadSectionCase{"ChannelAboveLimit", {{T, "9"}, {"ChannelNr", "99"}}, true, 0, 0, 0, 0, 20},
        BadSectionCase{"ChannelNegative", {{T, "9"}, {"ChannelNr", "-2"}}, true, 0, 0, 0, 0, 0},
        BadSectionCase{"ChannelBeyond32Bit", {{T, "9"}, {"ChannelNr", "99999999999"}}, true, 0, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<BadSectionCase>& i) { return std::string(i.param.name); });

// Guards against a section whose reading fails leaving a half-read command in the store: the
// command is dropped with a log line and the next section reads as usual.
TEST_F(CommandPersistence, FailingLoadDataDropsTheCommandAndGoesOn) {
  const QString path = Dir + QStringLiteral("/fail.orv");
  {
    TSectionItemDatei d;
    d.SetDateiName(path);
    ASSERT_TRUE(d.PrepareWriting());
    d.WriteInteger(QStringLiteral("A"), T, 3);
    d.WriteInteger(QStringLiteral("A"), QStringLiteral("StartTime"), 100);
    d.WriteInteger(QStringLiteral("B"), T, 2);
    d.WriteInteger(QStringLiteral("B"), QStringLiteral("StartTime"), 200);
    d.ResetMode();
  }
  TLogCapture log;
  TSectionItemDatei d;
  d.SetDateiName(path);
  ASSERT_TRUE(d.PrepareReading());
  TStoreAccess edit(Store.get(), true);
  ASSERT_TRUE(edit.Held());
  TCustomCommand* a = TCustomCommand::CreateLoadData(Store.get(), d, QStringLiteral("A"));
  TCustomCommand* b = TCustomCommand::CreateLoadData(Store.get(), d, QStringLiteral("B"));
  edit.Release();
  EXPECT_EQ(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->StartZeit(), 200);
  EXPECT_TRUE(log.Contains(QStringLiteral("Command.CreateLoadData(A) LoadData exception: bad parameter block")));
  EXPECT_EQ(Store->CommandsCount(), 1);
  EXPECT_EQ(Store->BaseUniqueCommand(), b);
}

// Guards against unknown classes read from a section without a log line naming them.
TEST_F(CommandPersistence, UnknownClassIsLogged) {
  const QString path = Dir + QStringLiteral("/unknown.orv");
  WriteSection(path, QStringLiteral("Cmd7"), {{T, "5"}});  // a PCOM class: not loadable
  TLogCapture log;
  EXPECT_EQ(ReadBack(path, QStringLiteral("Cmd7")), nullptr);
  EXPECT_TRUE(log.Contains(QStringLiteral("Command.CreateLoadData.CommandClassFromID(Cmd7) FAILED (5)")));
}

// ---- binary records ----------------------------------------------------------------------------

namespace {

class CommandBinary : public CommandPersistence {
 protected:
  // The file of the last WriteRecords; each call writes a new one (readers may still be open).
  QString Path() const { return Dir + QStringLiteral("/snap%1.bin").arg(FFiles); }
  void WriteRecords(const std::vector<TCustomCommand*>& Commands) {
    ++FFiles;
    TQMTFileStream out(Path(), fmCreate);
    ASSERT_TRUE(out.IsOpen());
    for (TCustomCommand* c : Commands) c->BinaryWriteCommand(out);
  }
  int FFiles = 0;
};

}  // namespace

// Guards against a base field lost or changed through an undo snapshot, and against a record
// layout other than the stored one (deleted flag, class ID, GUID, body).
TEST_F(CommandBinary, RecordKeepsEveryBaseField) {
  TRegChannelCommand* c = Make<TRegChannelCommand>(6, 7 * Sec, 9 * Sec, 11);
  TRegChannelCommand* next = Make<TRegChannelCommand>(6, 12 * Sec, 1 * Sec, 11);
  ASSERT_EQ(c->Dauer(), 5 * Sec - 1);  // requested 9 s, effective cut by the neighbour
  c->SetComment(QStringLiteral("two\r\nlines"));
  for (TCustomCommand* x : {static_cast<TCustomCommand*>(c), static_cast<TCustomCommand*>(next)}) {
    x->AddGroupID(4);
    x->AddGroupID(8);
  }
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    c->SetSelected(true);
    Store->SetActualCommand(c);
  }
  const int32_t guid = c->CommandGUID();
  WriteRecords({c});
  const QByteArray bytes = lvtest::ReadFile(Path());
  WriteRecords({c, next});
  // 1 + 4 + 4 head, address, channel, 3 x 8 positions, text (4 + 2 x 10), groups (4 + 2 x 4), 2 flags
  EXPECT_EQ(bytes.size(), 9 + 4 + 4 + 24 + 4 + 20 + 4 + 8 + 2);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 9);  // class ID, little-endian

  Store = std::make_unique<TCommandListmanager>(nullptr);
  TQMTFileStream in(Path(), fmOpenRead);
  TStoreAccess edit(Store.get(), true);
  ASSERT_TRUE(edit.Held());
  TCustomCommand::TBinaryReadStatus st{};
  TCustomCommand* r = TCustomCommand::BinaryReadCommand(Store.get(), in, true, &st);
  EXPECT_NE(TCustomCommand::BinaryReadCommand(Store.get(), in, true), nullptr);
  edit.Release();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(st, TCustomCommand::TBinaryReadStatus::brsOK);
  EXPECT_EQ(r->ClassType(), TRegChannelCommand::StaticClass());
  EXPECT_EQ(r->CommandGUID(), guid);
  EXPECT_EQ(r->Address(), 6);
  EXPECT_EQ(r->ChannelNr(), 11);
  EXPECT_EQ(r->StartZeit(), 7 * Sec);
  EXPECT_EQ(r->Dauer(), 5 * Sec - 1);
  EXPECT_EQ(r->Comment(), QStringLiteral("two\r\nlines"));
  EXPECT_EQ(r->GroupIDCount(), 2);
  EXPECT_EQ(r->TopGroupID(), 8);
  EXPECT_TRUE(r->Selected());
  EXPECT_EQ(Store->ActualCommand(), r);
  EXPECT_EQ(ListOf(TRegChannelCommand::StaticClass(), 6)->GetCommand(0), r);
  // The requested duration travels too: without the neighbour it comes back.
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    ListOf(TRegChannelCommand::StaticClass(), 6)->GetCommand(1)->DeleteCommand();
  }
  EXPECT_EQ(r->Dauer(), 9 * Sec);
}

// Guards against a deleted record read as a command, and against reading into a new command
// when the store already holds the one of that GUID.
TEST_F(CommandBinary, DeletedRecordsAndRefillByGuid) {
  TRegCommand* c = Make<TRegCommand>(1, 2 * Sec, 1 * Sec);
  TRegCommand* gone = Make<TRegCommand>(1, 5 * Sec, 1 * Sec);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    gone->DeleteCommand();
    WriteRecords({gone, c});
  }
  EXPECT_EQ(lvtest::ReadFile(Path()).size(), 9 + (9 + 4 + 24 + 4 + 4 + 2));

  TStoreAccess edit(Store.get(), true);
  ASSERT_TRUE(edit.Held());
  c->SetStartZeit(40 * Sec);
  TQMTFileStream in(Path(), fmOpenRead);
  TCustomCommand::TBinaryReadStatus st{};
  EXPECT_EQ(TCustomCommand::BinaryReadCommand(Store.get(), in, true, &st), nullptr);
  EXPECT_EQ(st, TCustomCommand::TBinaryReadStatus::brsDeleted);
  TCustomCommand* r = TCustomCommand::BinaryReadCommand(Store.get(), in, true, &st);
  edit.Release();
  EXPECT_EQ(r, c);
  EXPECT_EQ(c->StartZeit(), 2 * Sec);
  EXPECT_EQ(Store->CommandsCount(), 1);
}

// Guards against a record for a GUID that a command of another class holds: that command is
// replaced by one of the record's class.
TEST_F(CommandBinary, OtherClassAtGuidIsReplaced) {
  TRegCommand* c = Make<TRegCommand>(1, 2 * Sec, 1 * Sec);
  const int32_t guid = c->CommandGUID();
  WriteRecords({c});
  Store = std::make_unique<TCommandListmanager>(nullptr);
  TRegChannelCommand* holder = Make<TRegChannelCommand>(1, 0, 0);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    holder->SetCommandGUID(guid, false);
  }
  TLogCapture log;
  TQMTFileStream in(Path(), fmOpenRead);
  TStoreAccess edit(Store.get(), true);
  ASSERT_TRUE(edit.Held());
  TCustomCommand* r = TCustomCommand::BinaryReadCommand(Store.get(), in, true);
  edit.Release();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ClassType(), TRegCommand::StaticClass());
  EXPECT_EQ(r->CommandGUID(), guid);
  EXPECT_TRUE(log.Contains(QStringLiteral("Found another commandclass at GUID[") + QString::number(guid)));
  EXPECT_EQ(Store->CommandsCount(), 1);
  EXPECT_EQ(Store->FindCommandByGUID(guid), r);
}

// Guards against a snapshot with a record of an unregistered class being read at all: that
// record's body cannot be skipped, so every record behind it would be misread. The dry run
// refuses the snapshot with the reason before anything changes, and the reader stops there.
TEST_F(CommandBinary, UnregisteredClassRefusesTheSnapshot) {
  TRegCommand* a = Make<TRegCommand>(1, 2 * Sec, 1 * Sec);
  TTestCommand* alien = Make<TTestCommand>(1, 3 * Sec, 1 * Sec);  // ID 900: not registered
  TRegCommand* b = Make<TRegCommand>(1, 9 * Sec, 1 * Sec);
  WriteRecords({a, alien, b});

  TLogCapture log;
  TQMTFileStream in(Path(), fmOpenRead);
  QString reason;
  EXPECT_FALSE(TCustomCommand::BinaryCheckCommandRecords(in, 3, reason));
  EXPECT_EQ(reason, QStringLiteral("record 2 of 3 names the unknown command class ID 900"));
  EXPECT_EQ(in.Position(), 0);
  EXPECT_TRUE(log.Contains(QStringLiteral("Binary read commands refused: record 2 of 3")));

  // Two records without the stranger pass the check.
  WriteRecords({a, b});
  TQMTFileStream ok(Path(), fmOpenRead);
  EXPECT_TRUE(TCustomCommand::BinaryCheckCommandRecords(ok, 2, reason));
  EXPECT_TRUE(reason.isEmpty());
  EXPECT_EQ(ok.Position(), 0);

  // The reader itself reports the class and creates nothing.
  WriteRecords({alien});
  TQMTFileStream one(Path(), fmOpenRead);
  const int32_t before = Store->CommandsCount();
  TCustomCommand::TBinaryReadStatus st{};
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    EXPECT_EQ(TCustomCommand::BinaryReadCommand(Store.get(), one, true, &st), nullptr);
  }
  EXPECT_EQ(st, TCustomCommand::TBinaryReadStatus::brsUnknownClass);
  EXPECT_EQ(Store->CommandsCount(), before);
}

// Guards against a snapshot cut off inside a record, and against absurd record counts.
TEST_F(CommandBinary, CutOffRecordsAreRefused) {
  TRegCommand* a = Make<TRegCommand>(1, 2 * Sec, 1 * Sec);
  a->SetComment(QStringLiteral("some text"));
  WriteRecords({a, a});
  const QByteArray bytes = lvtest::ReadFile(Path());
  for (const int cut : {int(bytes.size()) - 1, int(bytes.size()) / 2 + 5, int(bytes.size()) / 2 + 20}) {
    ASSERT_TRUE(lvtest::WriteFile(Path(), bytes.left(cut)));
    TQMTFileStream in(Path(), fmOpenRead);
    QString reason;
    EXPECT_FALSE(TCustomCommand::BinaryCheckCommandRecords(in, 2, reason)) << cut;
    EXPECT_EQ(reason, QStringLiteral("record 2 of 2 is cut off")) << cut;
  }
  ASSERT_TRUE(lvtest::WriteFile(Path(), bytes));
  TQMTFileStream in(Path(), fmOpenRead);
  QString reason;
  EXPECT_FALSE(TCustomCommand::BinaryCheckCommandRecords(in, 1000000, reason));
  EXPECT_FALSE(TCustomCommand::BinaryCheckCommandRecords(in, -1, reason));
  EXPECT_TRUE(TCustomCommand::BinaryCheckCommandRecords(in, 2, reason));
}
