// The modifier load-object command's stored form, and what Reload, ForceUpdateToDevice and
// deleting do with the picture documents and the object device.

#include "VisualTracksTestSupport.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <QFile>
#include <QFileInfo>

#include <map>
#include <thread>
#include <vector>

using namespace vttest;

namespace {

// Picture documents by file name, counting the references handed out.
class TRecordingPictureFiles final : public IVisualTracksPictureFiles {
 public:
  // An unknown name returns null and leaves no trace in Refs or Asked, so both record successful
  // requests only. The lower-cased name is the key, so two spellings that differ in letter case
  // count as one picture.
  TQMT_Bitmap* Get_ImageDatei(const TQMT_BitmapProperties& P, bool, QString& Resolved) override {
    if (!Known.count(P.RGBFileName.toLower())) return nullptr;
    ++Refs[P.RGBFileName.toLower()];
    Resolved = P.RGBFileName;
    Asked.push_back(P);
    // The address of the map slot serves as the picture's identity and is never read as a bitmap.
    // A std::map does not move its nodes, so the pointer stays valid for RemoveReference while
    // more files are added.
    return reinterpret_cast<TQMT_Bitmap*>(&Known[P.RGBFileName.toLower()]);
  }
  // The picture is found by its slot address, since the caller hands back the pointer and no name.
  // A pointer that matches no slot changes nothing, and nothing stops a count from going below
  // zero, so one release too many shows up as -1.
  void RemoveReference(TQMT_Bitmap* Image) override {
    for (auto& [name, slot] : Known)
      if (reinterpret_cast<TQMT_Bitmap*>(&slot) == Image) --Refs[name];
  }
  // Only the file name survives the lookup, the folder is exchanged: with LANFolder
  // "/client/cache", "/server/media/pic.png" becomes "/client/cache/pic.png". When LANClient is
  // false the name is left untouched.
  bool ResolveForLANClient(QString& Name) override {
    if (!LANClient) return false;
    Name = LANFolder + QLatin1Char('/') + QFileInfo(Name).fileName();
    return true;
  }
  bool LANClient = false;
  QString LANFolder;
  // The name is recorded before it is overwritten, so Questions holds what was missing and not its
  // replacement. An empty Replacement plays the user who declines: Name stays and the result is
  // false.
  bool ResolveMissingFile(QString& Name) override {
    Questions.push_back(Name);
    if (!Replacement.isEmpty()) Name = Replacement;
    return !Replacement.isEmpty();
  }
  // The sum is a net count over all names, so a missing release of one file could hide behind an
  // extra release of another. Tests that exchange files therefore also look at Refs by name.
  int Total() const {
    int n = 0;
    for (const auto& [name, r] : Refs) n += r;
    return n;
  }
  std::map<QString, int> Known;  // name -> stand-in storage
  std::map<QString, int> Refs;
  std::vector<TQMT_BitmapProperties> Asked;
  QStringList Questions;
  QString Replacement;
};

class TRecordingDevices final : public IVisualTracksObjectDevices {
 public:
  bool HasDevice(int32_t Address) override { return Address >= 0 && Address <= 299; }
  // The same command is reported for every address, so a test chooses between shown and not shown
  // by setting or clearing Shown.
  const TCustomCommand* ActualLoadObjectCommand(int32_t) override { return Shown; }
  int64_t PlayPosition() override { return Position; }
  void ForceUpdate(int32_t Address, bool ForceReload) override { Updates.push_back({Address, ForceReload}); }
  // Only the pointer is kept. The command may be freed by the time a test looks, so entries may be
  // compared but not dereferenced.
  void Reset_StreamingMediaDataObject(int32_t Address, const TCustomCommand* C,
                                      TQMT_StreamingMediaDataObject*) override {
    Resets.push_back({Address, C});
  }
  // The slot is created on the first request and keeps its place in the map, so asking twice for
  // an address gives the same pointer. That makes the result comparable with what a command
  // returns as its device.
  TCustom_Device* ObjectDevice(int32_t Address) override {
    return reinterpret_cast<TCustom_Device*>(&Storage[Address]);
  }
  TCustom_Device* GlobalDevice() override { return reinterpret_cast<TCustom_Device*>(&Global); }
  void ModifierImageChanged(int32_t Address) override { ModifierChanges.push_back(Address); }
  std::vector<int32_t> ModifierChanges;
  std::map<int32_t, int> Storage;  // stand-ins the pointers name
  int Global = 0;
  const TCustomCommand* Shown = nullptr;
  int64_t Position = -1;
  std::vector<std::pair<int32_t, bool>> Updates;
  std::vector<std::pair<int32_t, const TCustomCommand*>> Resets;
};

class WithFakes : public VisualStore {
 protected:
  // The store exists before the fakes are installed, and both fakes are members of the fixture, so
  // they outlive every command a test creates in its body.
  void SetUp() override {
    VisualStore::SetUp();
    SetVisualTracksPictureFiles(&Files);
    SetVisualTracksObjectDevices(&Devices);
  }
  // The base class tears down while the fakes are still installed, so whatever is released there
  // still reaches them. Clearing the hooks first would lose those calls; leaving them set would
  // keep pointers to members of a fixture that is about to go.
  void TearDown() override {
    VisualStore::TearDown();
    SetVisualTracksPictureFiles(nullptr);
    SetVisualTracksObjectDevices(nullptr);
  }
  // The file is created empty on disk and also entered in Known, because the fake answers from
  // Known and not from the disk. The returned path keeps its letter case while the key is
  // lower-cased, so tests must lower-case it to look into Refs.
  QString Existing(const QString& Name) {
    const QString path = Dir + QLatin1Char('/') + Name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    Files.Known[path.toLower()] = 0;
    return path;
  }
  TRecordingPictureFiles Files;
  TRecordingDevices Devices;
};

// ---- modifier -------------------------------------------------------------------------------

using Modifier = WithFakes;

// One command is written and read back into another, then single keys are fed by hand to pin the
// defaults and the limits of the accepted values.
TEST_F(Modifier, StoredIDsAndDefaults) {
  auto* a = Make<TLumaVISOModifierLoadObjectCommand>(3, 0, 5 * Sec);
  a->SetModifierSource(misXYZImageXYZ);
  a->SetModifierTarget(mitTex1V);
  a->SetImageAddressing(1, iaMirror);
  const QString path = Write([&](TSectionItemDatei& d) { a->WriteData(d, QStringLiteral("M")); });
  auto* b = Make<TLumaVISOModifierLoadObjectCommand>(4, 0, 5 * Sec);
  Read(path, 5.8, [&](TSectionItemDatei& d) {
    // The raw number is checked as well as the round trip: renumbering the enumeration would still
    // read back correctly here but would change the meaning of files already stored.
    EXPECT_EQ(d.ReadInteger(QStringLiteral("M"), QStringLiteral("FModifierSource"), -1), 18);
    b->LoadData(d, QStringLiteral("M"));
  });
  EXPECT_EQ(b->ModifierSource(), misXYZImageXYZ);
  EXPECT_EQ(b->ModifierTarget(), mitTex1V);
  EXPECT_EQ(b->GetImageAddressing(1), iaMirror);

  struct {
    const char* Target;
    const char* Source;
    TModifierImageTarget WantTarget;
    TModifierImageSource WantSource;
  } rows[] = {
      {nullptr, nullptr, mitPosZ, misVertexPos},  // no "ModifierTarget": mitPosZ
      {"99", "77", mitPosZ, misVertexPos},        // outside the tables: the key's default
      {"-1", "23", mitPosZ, misXYZExplodeQuaders},
      {"15", "3", mitTex2UV, misXZBallXZ},
  };
  for (const auto& r : rows) {
    const QString p = Write([&](TSectionItemDatei& d) {
      // This key is written in every row so that the section exists even in the first one, which
      // stores neither a target nor a source.
      d.WriteString(QStringLiteral("M"), QStringLiteral("ModifierImage"), QString());
      if (r.Target) d.WriteString(QStringLiteral("M"), QStringLiteral("ModifierTarget"), QString::fromLatin1(r.Target));
      if (r.Source) d.WriteString(QStringLiteral("M"), QStringLiteral("FModifierSource"), QString::fromLatin1(r.Source));
    }, QStringLiteral("m2.txt"));
    auto* c = Make<TLumaVISOModifierLoadObjectCommand>(5, 0, Sec);
    Read(p, 5.8, [&](TSectionItemDatei& d) { c->LoadData(d, QStringLiteral("M")); });
    EXPECT_EQ(c->ModifierTarget(), r.WantTarget) << (r.Target ? r.Target : "none");
    EXPECT_EQ(c->ModifierSource(), r.WantSource) << (r.Source ? r.Source : "none");
    // Each row places its command at address 5 and time 0, so the previous one is removed before
    // the next is made.
    Edit([&] { c->DeleteCommand(); });
  }
  // Index 3 has no stored addressing: it reads as iaWrap, and the set on the next line is dropped
  // without an error, which is why the second read still gives iaWrap.
  EXPECT_EQ(b->GetImageAddressing(3), iaWrap);
  b->SetImageAddressing(3, iaClamp);
  EXPECT_EQ(b->GetImageAddressing(3), iaWrap);
}

TEST_F(Modifier, PictureIsReferencedOnceAndLetGoWithTheCommand) {
  const QString pic = Existing(QStringLiteral("mod.png"));
  auto* m = Make<TLumaVISOModifierLoadObjectCommand>(3, 0, 5 * Sec);
  m->SetModifierImageFile(pic);
  ASSERT_NE(m->ModifierImage(), nullptr);
  EXPECT_EQ(Files.Total(), 1);
  // The modifier command has no size limit of its own to pass on, so the request carries this
  // large maximum, unlike the load-object command, which asks with its own sizes.
  EXPECT_EQ(Files.Asked.back().MaxWidth, 65535u);
  // The setter compares without regard to letter case. If it did not, the picture would be asked
  // for again and Asked would grow to two entries.
  m->SetModifierImageFile(pic.toUpper());
  EXPECT_EQ(Files.Total(), 1) << "another letter case is the same file";
  EXPECT_EQ(Files.Asked.size(), 1u);
  EXPECT_TRUE(m->IsFileUsed(pic.toUpper()));
  QStringList used;
  EXPECT_TRUE(m->UsedFileNamesToStringList(used));
  EXPECT_TRUE(used.contains(pic));
  // The description shows the bare file name without its folder. No addressing was set in this
  // test, so the CLAMP for Y is the command's default.
  const QString text = m->GetModeDescription(msmMoveCommand, GmdlSet(gmdlMiddle));
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nImage: mod.png"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral(" - Addressing-Y: CLAMP")));
  Edit([&] { m->DeleteCommand(); });
  // Destroying the store frees the deleted command if it was still kept, so the total is checked
  // when nothing can hold a reference any more.
  Store.reset();
  EXPECT_EQ(Files.Total(), 0);
  // The whole list is compared, so the hook was called exactly once in this test, for address 3.
  // Setting the picture earlier did not report through it.
  EXPECT_EQ(Devices.ModifierChanges, std::vector<int32_t>{3}) << "the modifier device hears its picture went";
}

// ---- load-object reload and device ----------------------------------------------------------

using Reload = WithFakes;

// The steps build on each other: load, load again, change a file, add and remove a shader mask,
// then delete. The reference counts after each step depend on the ones before it.
TEST_F(Reload, TakesOneReferencePerSlotAndExchangesItWhenTheFileChanges) {
  const QString a = Existing(QStringLiteral("a.png")), b = Existing(QStringLiteral("b.png")),
                m = Existing(QStringLiteral("m.png"));
  auto* c = Object(5, 10 * Sec, 10 * Sec);
  c->SetImageFile(0, a);
  c->SetImageFile(1, m);
  c->FMaxImageWidth = 640;
  c->FMaxImageHeight = 480;
  c->Reload(false, false);
  EXPECT_EQ(Files.Refs[a.toLower()], 1);
  EXPECT_EQ(Files.Refs[m.toLower()], 1);
  // Asked keeps the order of the requests, so entry 0 belongs to the image in slot 0 and entry 1
  // to the mask in slot 1.
  EXPECT_EQ(Files.Asked[0].MaxWidth, 640u) << "slot 0 takes the object's largest size";
  EXPECT_EQ(Files.Asked[1].MaxWidth, 512u) << "a mask the square of its size step";
  c->Reload(false, false);
  EXPECT_EQ(Files.Total(), 2) << "a second reload exchanges, it does not add";
  c->SetImageFile(0, b);
  // Changing the name alone is not what is tested; after this reload the reference to a.png is
  // back at 0 and b.png has 1, so the old picture is returned as the new one is taken.
  c->Reload(false, false);
  EXPECT_EQ(Files.Refs[a.toLower()], 0);
  EXPECT_EQ(Files.Refs[b.toLower()], 1);
  c->SetShaderMaskCount(1);
  // The shader mask uses the same file as slot 1. References are counted per slot and not per
  // file, so m.png goes to 2.
  c->GetShaderMasksPTR(0)->ImageInfos.RGBFileName = m;
  c->Reload(false, false);
  EXPECT_EQ(Files.Refs[m.toLower()], 2);
  // No reload follows: reducing the count must release the picture by itself, because the removed
  // mask is out of reach for a later reload.
  c->SetShaderMaskCount(0);
  EXPECT_EQ(Files.Refs[m.toLower()], 1) << "a removed mask lets its picture go";

  c->SetStreamVideo(true);
  ASSERT_TRUE(c->GetStreamVideo());
  // The address is remembered only to compare it with the recorded reset. The command is freed
  // when the edit ends, so it must not be dereferenced afterwards.
  const TCustomCommand* gone = c;
  Edit([&] {
    c->DeleteCommand();
    // This check has to stay inside the edit, where the deleted command still exists.
    EXPECT_FALSE(c->GetStreamVideo()) << "a deleted command streams nothing";
  });  // the store frees it here
  EXPECT_EQ(Files.Total(), 0) << "deleting releases every reference";
  ASSERT_EQ(Devices.Resets.size(), 1u);
  EXPECT_EQ(Devices.Resets[0], std::make_pair(5, gone));
}

TEST_F(Reload, MissingFileQuestionComesBeforeTheStoreLock) {
  auto* c = Object(5, 10 * Sec, 10 * Sec);
  c->SetImageFile(0, Dir + QStringLiteral("/gone.png"));
  const QString other = Existing(QStringLiteral("other.png"));
  Files.Replacement = other;
  // A question asked while the store is locked exclusively would show here as a held lock.
  struct TLockProbe final : IVisualTracksPictureFiles {
    TRecordingPictureFiles* Inner;
    TCommandListmanager* Store;
    bool LockedWhileAsking = false;
    TQMT_Bitmap* Get_ImageDatei(const TQMT_BitmapProperties& P, bool S, QString& R) override {
      return Inner->Get_ImageDatei(P, S, R);
    }
    void RemoveReference(TQMT_Bitmap* I) override { Inner->RemoveReference(I); }
    bool ResolveMissingFile(QString& Name) override {
      // Another thread (a device update) must get the lock at once.
      std::thread other([this] {
        // The access is shared and has no waiting time, so it fails immediately if another thread
        // holds the store exclusively. It is tried from a second thread because the asking thread
        // might be let in by a lock it already holds.
        TStoreAccess read(Store, false, 0);
        if (!read) LockedWhileAsking = true;
      });
      // The join makes the flag's value final and visible before the question goes on.
      other.join();
      return Inner->ResolveMissingFile(Name);
    }
  } probe;
  probe.Inner = &Files;
  probe.Store = Store.get();
  SetVisualTracksPictureFiles(&probe);
  c->Reload(false, false);
  EXPECT_EQ(Files.Questions, QStringList{Dir + QStringLiteral("/gone.png")});
  EXPECT_FALSE(probe.LockedWhileAsking);
  // The answer is written back into the command, so the next reload starts with the replacement
  // and has no reason to ask again.
  EXPECT_EQ(c->GetImageFile(0), other);
  EXPECT_EQ(Files.Refs[other.toLower()], 1);
  // The probe is a local of this test, so the fixture's fake has to be back in place before the
  // probe goes out of scope; the teardown still works through the hook.
  SetVisualTracksPictureFiles(&Files);
}

// The table walks both edges of the span: 7 s and 20 s act, one tick outside either does not. A
// shown command acts even at position 0, outside its span.
TEST_F(Reload, ForceUpdateToDeviceActsWhenShownOrInItsSpan) {
  auto* c = Object(5, 10 * Sec, 10 * Sec);  // earliest 7 s, end 20 s
  struct {
    bool Shown;
    int64_t Position;
    bool Acts;
  } rows[] = {
      {true, 0, true},           {false, 7 * Sec, true},      {false, 20 * Sec, true},
      {false, 7 * Sec - 1, false}, {false, 20 * Sec + 1, false}, {false, -1, false},
  };
  for (const auto& r : rows) {
    Devices.Updates.clear();
    Devices.Shown = r.Shown ? c : nullptr;
    Devices.Position = r.Position;
    // With -1 the update goes to the command's own address, 5, and the reload flag is passed on
    // unchanged.
    c->ForceUpdateToDevice(true, -1);
    EXPECT_EQ(Devices.Updates.size(), r.Acts ? 1u : 0u) << r.Position;
    if (r.Acts) {
      EXPECT_EQ(Devices.Updates[0], std::make_pair(5, true));
    }
  }
  Devices.Updates.clear();
  // The last row left Shown null, so only the position, 12 s in a span of 7 to 20 s, lets this
  // update through.
  Devices.Position = 12 * Sec;
  c->ForceUpdateToDevice(false, 8);
  ASSERT_EQ(Devices.Updates.size(), 1u);
  EXPECT_EQ(Devices.Updates[0], std::make_pair(8, false)) << "another address when asked";
}

}  // namespace

namespace {

class TGlobalAlpha : public TLumaVISOCustomFadeColorValueCommand {
 public:
  static TCustomCommandClass StaticClass() {
    // The class record is a function-local static, built on the first call, so every call returns
    // the same pointer and classes can be compared by address.
    static const TLumaVISOClassInfoOf<TGlobalAlpha> info(QStringLiteral("TTestGlobalAlpha"),
                                                        TLumaVISOCustomFadeColorValueCommand::StaticClass(), -1,
                                                        QString(), true);
    return &info;
  }
};

TEST_F(Reload, CommandsNameTheDeviceTheyDrive) {
  auto* f = Make<TObjectPosition>(7, 0, Sec);
  EXPECT_EQ(f->Device(), Devices.ObjectDevice(7));
  // Address 0 is also a valid object address, so the check shows that the class and not the
  // address decides which device is named.
  auto* g = Make<TGlobalAlpha>(0, 0, Sec);
  EXPECT_EQ(g->Device(), Devices.GlobalDevice());
  EXPECT_EQ(g->ClassType()->MAXAddress(), 0);
}

}  // namespace

namespace {

TEST_F(Reload, LANClientLooksTheFilesUpAfterReading) {
  auto* a = Make<TLumaVISOObjectLoadObjectCommand>(5, 10 * Sec, 10 * Sec);
  a->SetImageFile(0, QStringLiteral("/server/media/pic.png"));
  a->SetThreeDeeModelFile(QStringLiteral("/server/media/model.obj"));
  const QString path = Dir + QStringLiteral("/lan.bin");
  {
    // The inner block closes the stream before the file is opened for reading below.
    TQMTFileStream f(path, fmCreate);
    a->BinaryWriteData(f);
  }
  // Client mode is switched on only after writing, so the file holds the server's names and any
  // change must come from reading.
  Files.LANClient = true;
  Files.LANFolder = QStringLiteral("/client/cache");
  auto* b = Make<TLumaVISOObjectLoadObjectCommand>(6, 10 * Sec, 10 * Sec);
  {
    TQMTFileStream f(path, fmOpenRead);
    b->BinaryReadData(f);
  }
  EXPECT_EQ(b->GetImageFile(0), QStringLiteral("/client/cache/pic.png"));
  EXPECT_EQ(b->FThreeDeeModelFile, QStringLiteral("/client/cache/model.obj"));
  // The same file is read once more with client mode off. The unchanged server path shows that the
  // lookup happens while reading and that the stored names were never altered.
  Files.LANClient = false;
  auto* c = Make<TLumaVISOObjectLoadObjectCommand>(7, 10 * Sec, 10 * Sec);
  {
    TQMTFileStream f(path, fmOpenRead);
    c->BinaryReadData(f);
  }
  EXPECT_EQ(c->GetImageFile(0), QStringLiteral("/server/media/pic.png")) << "not a client: names stay";
}

}  // namespace
