// The wave track's commands: setters, project keys and older versions, snapshots, splitting,
// and what the mixer plays of them.
#include "audio/AudioFixture.h"
#include "audio/QMT_AudioStreamReaderManager.h"
#include "audio/WaveDatei.h"
#include "audio_tracks/WaveTrack_Commands.h"
#include "common/LogCapture.h"
#include "common/StoreFixture.h"
#include "common/TestEnv.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/SearchPath_Manager.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/CommandList_Manager_StoreHooks.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace lvtest {
namespace {

// Builds wave references and volume points in a command store, edits them, and checks their
// values, their written form and the samples a mixer makes of them. WaveCommands supplies the
// store, a temporary folder and a recorder for undo steps; WaveTrackMix adds level signals and an
// offline mixer pass on top of it. File names, positions and loads are changed inside a
// TStoreAccess edit scope, while blocks are filled under a read scope. Times count 100 ns units,
// so kSec is one second, and volumes run from 0 to 1024, where 1024 is full level.
constexpr int64_t kSec = 10'000'000;

// The wave documents' manager lives for the whole run: leaving it marks the program as closing.
class TWaveDocumentsEnvironment : public testing::Environment {
 public:
  void SetUp() override { WaveDateiManager_StartUp(); }
  void TearDown() override { WaveDateiManager_ShutDown(); }
};
// The static initialiser registers the environment before main runs the tests, and GoogleTest
// takes ownership of the object, so it must not be deleted here. The variable exists for that side
// effect.
testing::Environment* const g_WaveDocuments = testing::AddGlobalTestEnvironment(new TWaveDocumentsEnvironment);

// Records the undo steps the store's owner is asked for.
struct TUndoRecorder : ICommandListManagerOwner {
  std::vector<std::pair<QString, bool>> Steps;
  // Steps keep the order of the calls, and the two unnamed flags are dropped, so tests can compare
  // just the text and the before/after mark.
  void Undo_Merken(const QString& Description, bool IsBeforeAction, bool, bool) override {
    Steps.emplace_back(Description, IsBeforeAction);
  }
};

// Shared base for the tests below. Helpers that return a value use EXPECT, because GoogleTest's
// ASSERT macros need a void function; a failed access check there is reported but does not stop
// the test.
class WaveCommands : public StoreFixture {
 protected:
  void SetUp() override {
    RegisterWaveCommandClasses();
    StoreFixture::SetUp();
  }
  // Hands out a member of this derived class. Derived members are destroyed before the
  // StoreFixture base, so the recorder outlives TearDown but is gone by the time the base's
  // destructor runs.
  ICommandListManagerOwner* Owner() override { return &Undo; }

  // Makes a reference and, if a file is given, names it under an edit scope that ends before the
  // return. Callers can therefore open their own scope straight away. Without a file there is no
  // source length to shorten the requested duration.
  TWaveReferenceCommand* Ref(int32_t Address, int64_t Start, int64_t Dauer, const QString& File = QString()) {
    auto* c = Make<TWaveReferenceCommand>(Address, Start, Dauer);
    if (!File.isEmpty()) {
      TStoreAccess edit(Store.get(), true);
      EXPECT_TRUE(edit.Held());
      c->SetWaveDateiName(File);
    }
    return c;
  }
  // The ASSERT leaves only this helper, not the calling test, so a failed access shows as a
  // failure while the caller carries on.
  void Drop(TCustomCommand* C) {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    C->DeleteCommand();
  }
  // The volumes go through the setters, so out-of-range arguments are clamped to 0..1024 just as
  // in the setter tests.
  TWaveVolumeCommand* Point(int32_t Address, int64_t At, int32_t L, int32_t R) {
    auto* p = Make<TWaveVolumeCommand>(Address, At, 0);
    p->SetVolumeL(L);
    p->SetVolumeR(R);
    return p;
  }
  QString Wav(const QString& Name, const TSignal& S) { return WriteWav(Dir + QLatin1Char('/') + Name, S, wk16); }

  TUndoRecorder Undo;
  QString Dir = NewTempDir(QStringLiteral("wavecmd"));
};

// The loop covers what both classes must agree on, such as the address range 0 to 7 and
// TWaveCommand as the class they are moved by. The checks after it cover where they differ, and
// that the common base cannot be created itself.
TEST_F(WaveCommands, ClassesAnswerTheirTableAndFillTheirSlots) {
  EXPECT_EQ(ClassFromCommandClassID(2, nullptr), TWaveReferenceCommand::StaticClass());
  EXPECT_EQ(ClassFromCommandClassID(3, nullptr), TWaveVolumeCommand::StaticClass());
  TCustomCommandClass ref = TWaveReferenceCommand::StaticClass(), vol = TWaveVolumeCommand::StaticClass();
  EXPECT_EQ(ref->CommandName(), QStringLiteral("Wave-reference"));
  EXPECT_EQ(vol->CommandName(), QStringLiteral("Volume-point"));
  for (TCustomCommandClass c : {ref, vol}) {
    EXPECT_EQ(c->CommandSpurTypInfo(), QStringLiteral("Wave-track"));
    EXPECT_EQ(c->MINAddress(), 0);
    EXPECT_EQ(c->MAXAddress(), 7);
    EXPECT_EQ(c->MoveDauerAndStartZeitCommandClass(), TWaveCommand::StaticClass());
    EXPECT_EQ(c->ZeichenEbenen(), 2);
    EXPECT_EQ(SpurControlClassTypeName(c->SpurControlClass()), QStringLiteral("Wave"));
  }
  EXPECT_TRUE(ref->CanCrossfade());
  EXPECT_FALSE(vol->CommandType_AlwaysStretchToNext());
  EXPECT_TRUE(vol->CommandType_AlwaysFadeFromPrev());
  EXPECT_FALSE(TWaveCommand::StaticClass()->CanCreate());
}

// ---- setters --------------------------------------------------------------------------------------

TEST_F(WaveCommands, FadeSettersClampToTheLimitThenTheDuration) {
  struct Case {
    int64_t Dauer, OtherFade, Value, Expected;
    bool FadeIn;
  } const cases[] = {
      {5 * kSec, 4 * kSec, 3 * kSec, 1 * kSec, true},
      {5 * kSec, 4 * kSec, 3 * kSec, 1 * kSec, false},
      {5 * kSec, 0, -7, 0, true},
      {5 * kSec, 0, 2 * kSec, 2 * kSec, false},
      // The limit applies before the duration does.
      {20'000'000 * kSec, 0, 10'000'000'000'000'000LL, WaveFadeMAX, true},
      {20'000'000 * kSec, 0, 10'000'000'000'000'000LL, WaveFadeMAX, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.Value << (c.FadeIn ? " in" : " out"));
    TWaveReferenceCommand* w = Ref(0, 0, c.Dauer);
    // The expected fades are worked out from this duration, so a shortened command would make the
    // later checks meaningless.
    ASSERT_EQ(w->Dauer(), c.Dauer);
    if (c.FadeIn) {
      // The opposite fade has to be in place first, since the setter called second is the one that
      // gets clamped. In the other order a fade-in of 3 s would stand and cut the fade-out to 2 s.
      w->SetFadeOut(c.OtherFade);
      w->SetFadeIn(c.Value);
      EXPECT_EQ(w->FadeIn(), c.Expected);
    } else {
      w->SetFadeIn(c.OtherFade);
      w->SetFadeOut(c.Value);
      EXPECT_EQ(w->FadeOut(), c.Expected);
    }
    Drop(w);
  }
}

// A stretched or squeezed wave reference keeps its fades in proportion: the fade-in's end and
// the fade-out's start are scaled like the command's edges (the old fades clamp nothing).
TEST_F(WaveCommands, ScalingStretchesTheFadesWithTheCommand) {
  struct Case {
    int64_t DestEnd, In, Out, WantIn, WantOut;
    bool StartOnly;
  } const cases[] = {
      {20 * kSec, 2 * kSec, 3 * kSec, 4 * kSec, 6 * kSec, false},
      {5 * kSec, 4 * kSec, 4 * kSec, 2 * kSec, 2 * kSec, false},
      // Only the start moves: the length and the fades stay.
      {20 * kSec, 2 * kSec, 3 * kSec, 2 * kSec, 3 * kSec, true},
  };
  // Scaling 0..10 s to 0..20 s doubles fades of 2 s and 3 s to 4 s and 6 s. Squeezing to 5 s
  // halves 4 s and 4 s to 2 s each; setting the new fade-in while the old 4 s fade-out still
  // counted would give 5 - 4 = 1 s instead.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "to " << c.DestEnd << (c.StartOnly ? " start only" : ""));
    TWaveReferenceCommand* w = Ref(0, 0, 10 * kSec);
    w->SetFadeIn(c.In);
    w->SetFadeOut(c.Out);
    {
      TStoreAccess edit(Store.get(), true);
      ASSERT_TRUE(edit.Held());
      // The scaler runs in steps: mode, source and target range, the start-only switch, the
      // command's own scaler data, then the action and the scaling itself. The data has to hold
      // the old edges and fades before the command is changed.
      Store->Scaler_Init(smScaleAll, true);
      Store->Scaler_SetData(0, 10 * kSec, false, 0, c.DestEnd);
      Store->SetScaler_ScaleStartZeitOnly(c.StartOnly);
      w->CommandScalerData_CheckInit(false);
      // A reference needs its own scaler data type, because the common one would have no place for
      // the fades.
      ASSERT_NE(dynamic_cast<TWaveReferenceCommandScalerData*>(w->CommandScalerData()), nullptr);
      Store->SetScaler_Action(saScale);
      w->CommandScaler_Scale(true);
      // Ends the scaling run, so the next case begins with a store that is not scaling.
      Store->Scaler_Reset();
    }
    EXPECT_EQ(w->Dauer(), c.StartOnly ? 10 * kSec : c.DestEnd);
    EXPECT_EQ(w->FadeIn(), c.WantIn);
    EXPECT_EQ(w->FadeOut(), c.WantOut);
    Drop(w);
  }
}

TEST_F(WaveCommands, VolumesClampAndMoveTheMatrixCell) {
  struct Case {
    int32_t Value, Expected;
  } const cases[] = {{-5, 0}, {2000, 1024}, {512, 512}, {1024, 1024}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    TWaveReferenceCommand* w = Ref(1, 0, kSec);
    // Starting from 777 shows that the setter really stored something. A setter that ignored
    // out-of-range input would leave 777, and one that did nothing could otherwise pass on the
    // default of 1024.
    w->SetVolumeL(777);
    w->SetVolumeR(777);
    w->SetVolumeL(c.Value);
    w->SetVolumeR(c.Value);
    EXPECT_EQ(w->VolumeL(), c.Expected);
    EXPECT_EQ(w->VolumeR(), c.Expected);
    // Left feeds cell (0,0) and right feeds cell (1,1) with volume / 1024, so 512 gives 0.5. The
    // cross cell (0,1) must stay 0, or one side would leak into the other.
    EXPECT_FLOAT_EQ(w->StreamingMediaDataObject()->AudioChannelMixer_Factor(0, 0), c.Expected / 1024.0f);
    EXPECT_FLOAT_EQ(w->StreamingMediaDataObject()->AudioChannelMixer_Factor(1, 1), c.Expected / 1024.0f);
    EXPECT_FLOAT_EQ(w->StreamingMediaDataObject()->AudioChannelMixer_Factor(0, 1), 0.0f);
    Drop(w);
  }
}

// Every output channel of a point follows one of its two volumes; the third and later channels
// used to stay at 0 and silence surround outputs.
TEST_F(WaveCommands, AVolumePointSetsEveryChannelFromItsPairedVolume) {
  TWaveVolumeCommand* p = Point(0, kSec, 256, 768);
  ASSERT_EQ(p->Num_Values(), 20);
  // Even channels take the left volume and odd ones the right: 256 / 1024 = 0.25 and 768 / 1024 =
  // 0.75.
  for (int32_t k = 0; k < 20; ++k) EXPECT_FLOAT_EQ(p->GetValue(k), k % 2 == 0 ? 0.25f : 0.75f) << "channel " << k;
  p->SetVolumeL(-3);
  p->SetVolumeR(5000);
  EXPECT_EQ(p->VolumeL(), 0);
  EXPECT_EQ(p->VolumeR(), 1024);
  // Channels 4 and 5 lie beyond the first pair, so they show that a later change also reaches the
  // upper channels, with the clamped values 0 and 1024.
  EXPECT_FLOAT_EQ(p->GetValue(4), 0.0f);
  EXPECT_FLOAT_EQ(p->GetValue(5), 1.0f);
  // Twenty values are held, but the point still counts just the left and right volume as used.
  EXPECT_EQ(p->Used_Num_Values(), 2);
}

TEST_F(WaveCommands, AVolumePointHasNoDuration) {
  // The 5 s asked for at creation must be dropped, and so must the later SetDauer. The end
  // position therefore always equals the start, even after the point has been moved.
  TWaveVolumeCommand* p = Make<TWaveVolumeCommand>(0, 3 * kSec, 5 * kSec);
  EXPECT_EQ(p->Dauer(), 0);
  EXPECT_EQ(p->MaxPosition(), p->StartZeit());
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    p->SetStartZeit(4 * kSec);
    p->SetDauer(kSec);
  }
  EXPECT_EQ(p->Dauer(), 0);
  EXPECT_EQ(p->MaxPosition(), 4 * kSec);
}

TEST_F(WaveCommands, PlayFromLimitsTheLengthByTheSourceAndRate) {
  const QString file = Wav(QStringLiteral("thirty.wav"), Sine(8000, 1, 30.0, 440));
  struct Case {
    double Rate;
    int64_t PlayFrom, Longest;
  } const cases[] = {{1.0, 10 * kSec, 20 * kSec}, {2.0, 10 * kSec, 10 * kSec}, {1.0, 40 * kSec, 0}};
  // The longest playing time is (source - play-from) / rate. With a 30 s source, starting at 10 s
  // gives 20 s at rate 1 and 10 s at rate 2; starting at 40 s lies past the end and leaves 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rate);
    TWaveReferenceCommand* w = Ref(2, 0, 60 * kSec, file);
    w->StreamingMediaDataObject()->SetPlaybackRate(c.Rate);
    {
      TStoreAccess edit(Store.get(), true);
      ASSERT_TRUE(edit.Held());
      // The source length has to be known before the limits can be tested, so the data object is
      // brought up to date first. The tolerance of 1000 units is 0.1 ms.
      w->StreamingMediaDataObject()->CheckForUpdate();
      ASSERT_NEAR(double(w->SourceAudioDuration()), 30.0 * kSec, 1000);
      w->SetPlayFromPosition(c.PlayFrom);
      // This fade fits the 60 s the command has been asked for, but not the shortened one. After
      // CheckDauer it must have been pulled in with the duration, down to 0 in the last case.
      w->SetFadeIn(40 * kSec);
      w->CheckDauer(true);
    }
    EXPECT_NEAR(double(w->Dauer()), double(c.Longest), 1000);
    EXPECT_LE(w->FadeIn(), w->Dauer());
    {
      TStoreAccess edit(Store.get(), true);
      ASSERT_TRUE(edit.Held());
      w->SetPlayFromPosition(-kSec);
    }
    EXPECT_EQ(w->PlayFromPosition(), 0);
    Drop(w);
  }
}

TEST_F(WaveCommands, OnlyWavFilesGetAWaveDocument) {
  const QString wav = Wav(QStringLiteral("a.wav"), Sine(8000, 1, 0.5, 440));
  const QString other = Dir + QStringLiteral("/a.mp4");
  // The copy holds the same bytes as the wave, so nothing but the file name's ending can decide
  // whether a document is made.
  QFile::copy(wav, other);
  TWaveReferenceCommand* w = Ref(0, 0, kSec, wav);
  ASSERT_NE(w->WaveDatei(), nullptr);
  EXPECT_EQ(w->WaveDatei()->ReferenceCount(), 1);
  EXPECT_EQ(w->StreamingMediaDataObject()->SourceName(), wav);
  TWaveReferenceCommand* m = Ref(0, 2 * kSec, kSec, other);
  EXPECT_EQ(m->WaveDatei(), nullptr);
  EXPECT_EQ(m->WaveDateiName(), other);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    // Renaming to a file that gets no document must also let go of the one already held, not just
    // skip making a new one.
    w->SetWaveDateiName(other);
  }
  EXPECT_EQ(w->WaveDatei(), nullptr);
  QStringList used;
  EXPECT_TRUE(m->UsedFileNamesToStringList(used));
  EXPECT_TRUE(used.contains(other));
}

// A LAN-group client: nobody at it, and a missing file comes from its server on first look.
struct TFetchingClient final : ILANGroupHook, ISearchPathLANGroupHook {
  QString ClientFolder;
  QByteArray ServerBytes;
  int Fetches = 0;
  bool ClientIsEnabled() override { return true; }
  bool ClientIsEnabled() const override { return true; }
  bool ClientIsConnectedToLocalServer() const override { return false; }
  bool ServerIsEnabled() const override { return false; }
  QString AdjustFileNameFromDUDEVOPath(const QString& aFileName) override { return aFileName; }
  QString AdjustFileNameToDUDEVOPath(const QString& aFileName, bool, bool) override {
    return ClientFolder + QFileInfo(aFileName).fileName();
  }
  bool ReceiveFileFromServer(QString& FileName, int32_t, bool, bool DefaultResult) override {
    // Names outside the client folder are not this hook's business, so the caller's default goes
    // back unchanged.
    if (!FileName.startsWith(ClientFolder)) return DefaultResult;
    // Later requests find the file on disk and answer true without counting again, which is what
    // lets the test demand exactly one fetch.
    if (!QFileInfo::exists(FileName)) {
      ++Fetches;
      EXPECT_TRUE(WriteFile(FileName, ServerBytes));
    }
    return true;
  }
};

// Fault: a client's reference took a missing wave for a 16-bit one, so the file its server
// sent went to the wave document, which refused it ("Wrong WAVE-format", then a question)
// while the server keeps the same file off the document without a word.
TEST_F(WaveCommands, AFetchedFloatWaveIsKeptOffTheDocumentAsOnTheServer) {
  const QByteArray floatWave = WavBytes(Sine(48000, 2, 0.05, 440), wkFloat);
  const QString serverName = Dir + QStringLiteral("/server/float.wav");
  ASSERT_TRUE(WriteFile(serverName, floatWave));
  TFetchingClient client;
  client.ClientFolder = Dir + QStringLiteral("/client/");
  client.ServerBytes = floatWave;
  // The server pass finds the float file directly, while the client pass asks for a path that does
  // not exist and gets the same bytes through the hook. Both must end alike: no document, the name
  // kept as given, and no refusal in the log.
  for (bool onClient : {false, true}) {
    SCOPED_TRACE(onClient ? "client" : "server");
    TSearchPathManager search;
    TSearchPathManager* before = SearchPathManager;
    // The global points at a local object for the length of the Ref call. It and both hooks are
    // put back before the checks, because the manager is destroyed at the end of each pass and the
    // client at the end of the test.
    SearchPathManager = &search;
    if (onClient) {
      SetLANGroupHook(&client);
      SetSearchPathLANGroupHook(&client);
    }
    TLogCapture log;
    const QString name = onClient ? QStringLiteral("/gone/server/float.wav") : serverName;
    TWaveReferenceCommand* w = Ref(0, 0, kSec, name);
    SetSearchPathLANGroupHook(nullptr);
    SetLANGroupHook(nullptr);
    SearchPathManager = before;
    EXPECT_EQ(w->WaveDatei(), nullptr);
    EXPECT_EQ(w->WaveDateiName(), name);
    for (const char* refusal : {"Wrong WAVE-format", "could not be found/created/opened"})
      EXPECT_FALSE(log.Contains(QLatin1String(refusal))) << refusal;
    Drop(w);
  }
  EXPECT_EQ(client.Fetches, 1);
}

// ---- project file and snapshot ----------------------------------------------------------------------

TEST_F(WaveCommands, ProjectKeysComeInOrderAndReadBack) {
  const QString wav = Wav(QStringLiteral("keys.wav"), Sine(8000, 2, 4.0, 440));
  TWaveReferenceCommand* w = Ref(3, 2 * kSec, 3 * kSec, wav);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    w->SetPlayFromPosition(kSec / 2);
    w->SetFadeIn(kSec / 5);
    w->SetFadeOut(kSec / 4);
    w->SetVolumeL(300);
    w->SetVolumeR(900);
  }
  TWaveVolumeCommand* p = Point(3, 4 * kSec, 100, 200);
  const QString path = Dir + QStringLiteral("/p.txt");
  {
    // Both commands go into one file under separate sections, C1 and C2, and are then dropped, so
    // the values read back can come from nowhere but the file.
    TSectionItemDatei d;
    d.SetDateiName(path);
    ASSERT_TRUE(d.PrepareWriting());
    w->WriteData(d, QStringLiteral("C1"));
    p->WriteData(d, QStringLiteral("C2"));
    d.ResetMode();
  }
  Drop(w);
  Drop(p);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The project file is written as UTF-16.
  const QByteArray bytes = f.readAll();
  // Two bytes make one UTF-16 code unit, hence the halved size.
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  // The volume point writes VolumeL and VolumeR too, so the search is limited to the reference's
  // section.
  const QString first = text.left(text.indexOf(QStringLiteral("[C2]")));
  int32_t last = first.indexOf(QStringLiteral("SMOD_"));
  ASSERT_GE(last, 0);
  // The leading line break ties each match to the start of a key. A missing key gives -1 and fails
  // its own check; it also resets the mark, so the remaining keys are still judged.
  for (const char* key : {"\nWaveFile=", "\nPlayFromPosition=", "\nFadeIn=", "\nFadeOut=", "\nVolumeL=", "\nVolumeR="}) {
    const int32_t at = first.indexOf(QString::fromLatin1(key));
    EXPECT_GT(at, last) << key;
    last = at;
  }
  // The last SMOD_ key, not just the first, has to come before WaveFile, so that whole group
  // precedes the command's own keys.
  EXPECT_EQ(first.lastIndexOf(QStringLiteral("SMOD_")) < first.indexOf(QStringLiteral("\nWaveFile=")), true);

  auto* r = Make<TWaveReferenceCommand>(0, 0, 0);
  auto* q = Make<TWaveVolumeCommand>(0, 0, 0);
  TSectionItemDatei d;
  d.SetDateiName(path);
  ASSERT_TRUE(d.PrepareReading());
  // The version is set by hand and decides how the counts are read: at 5.13 or below, the
  // play-from position would be converted from samples.
  d.Version_Merker = 5.80;
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    r->LoadData(d, QStringLiteral("C1"));
    q->LoadData(d, QStringLiteral("C2"));
  }
  d.ResetMode();
  EXPECT_EQ(r->WaveDateiName(), wav);
  EXPECT_EQ(r->StartZeit(), 2 * kSec);
  EXPECT_EQ(r->Dauer(), 3 * kSec);
  EXPECT_EQ(r->PlayFromPosition(), kSec / 2);
  EXPECT_EQ(r->FadeIn(), kSec / 5);
  EXPECT_EQ(r->FadeOut(), kSec / 4);
  EXPECT_EQ(r->VolumeL(), 300);
  EXPECT_EQ(r->VolumeR(), 900);
  // Loading has to reach the mixer matrix as well as the stored number, otherwise the command
  // would show 900 but play at another level.
  EXPECT_FLOAT_EQ(r->StreamingMediaDataObject()->AudioChannelMixer_Factor(1, 1), 900 / 1024.0f);
  EXPECT_EQ(q->VolumeL(), 100);
  EXPECT_EQ(q->VolumeR(), 200);
  EXPECT_EQ(q->Dauer(), 0);
  EXPECT_FLOAT_EQ(q->GetValue(2), 100 / 1024.0f);
}

// Older files counted fades (to 4.53) and the play-from position (to 5.13) in mixer samples.
TEST_F(WaveCommands, OlderVersionsConvertSampleCounts) {
  struct Case {
    double Version;
    int64_t FadeIn, PlayFrom;
  } const cases[] = {
      {4.53, kSec, kSec},
      {5.13, 44100, kSec},
      {5.14, 44100, 44100},
      {5.80, 44100, 44100},
  };
  const QString path = Dir + QStringLiteral("/old.txt");
  {
    TSectionItemDatei d;
    d.SetDateiName(path);
    ASSERT_TRUE(d.PrepareWriting());
    d.WriteInteger(QStringLiteral("C"), QStringLiteral("Address"), 0);
    d.WriteInteger(QStringLiteral("C"), QStringLiteral("StartTime"), 0);
    // With 20 s of duration, a converted fade of one second fits without being clamped.
    d.WriteInteger(QStringLiteral("C"), QStringLiteral("Duration"), 20 * kSec);
    d.WriteInteger(QStringLiteral("C"), QStringLiteral("PlayFromPosition"), 44100);
    d.WriteInteger(QStringLiteral("C"), QStringLiteral("FadeIn"), 44100);
    d.ResetMode();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Version);
    auto* r = Make<TWaveReferenceCommand>(0, 0, 0);
    TSectionItemDatei d;
    d.SetDateiName(path);
    ASSERT_TRUE(d.PrepareReading());
    d.Version_Merker = c.Version;
    {
      TStoreAccess edit(Store.get(), true);
      ASSERT_TRUE(edit.Held());
      r->LoadData(d, QStringLiteral("C"));
    }
    d.ResetMode();
    EXPECT_EQ(r->FadeIn(), c.FadeIn);
    EXPECT_EQ(r->PlayFromPosition(), c.PlayFrom);
    Drop(r);
  }
}

TEST_F(WaveCommands, TheSnapshotFormRoundTrips) {
  const QString wav = Wav(QStringLiteral("snap.wav"), Sine(8000, 2, 4.0, 440));
  TWaveReferenceCommand* w = Ref(5, kSec, 2 * kSec, wav);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    w->SetPlayFromPosition(kSec);
    w->SetFadeIn(kSec / 2);
    w->SetFadeOut(kSec / 3);
    w->SetVolumeL(10);
    w->SetVolumeR(1000);
  }
  TWaveVolumeCommand* p = Point(5, 2 * kSec, 40, 50);
  const QString path = Dir + QStringLiteral("/snap.bin");
  {
    // The records follow each other in one stream, so they must be read back in the order they
    // were written. The scope closes the file before it is opened for reading.
    TQMTFileStream f(path, fmCreate);
    w->BinaryWriteData(f);
    p->BinaryWriteData(f);
  }
  Drop(w);
  Drop(p);
  auto* r = Make<TWaveReferenceCommand>(0, 0, 0);
  auto* q = Make<TWaveVolumeCommand>(0, 0, 0);
  {
    TQMTFileStream f(path, fmOpenRead);
    {
      TStoreAccess edit(Store.get(), true);
      ASSERT_TRUE(edit.Held());
      r->BinaryReadData(f);
      q->BinaryReadData(f);
    }
    // Landing exactly on the end shows that each reader consumed as much as its writer produced. A
    // reader that took too much or too little would shift every record after it.
    EXPECT_EQ(f.Position(), f.Size());
  }
  EXPECT_EQ(r->WaveDateiName(), wav);
  EXPECT_EQ(r->Address(), 5);
  EXPECT_EQ(r->StartZeit(), kSec);
  EXPECT_EQ(r->Dauer(), 2 * kSec);
  EXPECT_EQ(r->PlayFromPosition(), kSec);
  EXPECT_EQ(r->FadeIn(), kSec / 2);
  EXPECT_EQ(r->FadeOut(), kSec / 3);
  EXPECT_EQ(r->VolumeL(), 10);
  EXPECT_EQ(r->VolumeR(), 1000);
  EXPECT_EQ(q->VolumeL(), 40);
  EXPECT_EQ(q->VolumeR(), 50);
  EXPECT_EQ(q->Dauer(), 0);

  // A cut-off record leaves the command readable and the reader standing.
  QFile cut(path);
  ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
  cut.resize(cut.size() / 2);
  cut.close();
  auto* s = Make<TWaveReferenceCommand>(0, 0, 0);
  TQMTFileStream f(path, fmOpenRead);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    s->BinaryReadData(f);
  }
  // The volume written was 10, so 1024 shows that the missing field kept its default and was not
  // filled with 0 or stray data.
  EXPECT_EQ(s->VolumeL(), 1024);
}

// ---- split ------------------------------------------------------------------------------------------

TEST_F(WaveCommands, SplitAtTheLocatorHandsTheFadeOutToTheSecondPart) {
  const QString wav = Wav(QStringLiteral("split.wav"), Sine(8000, 2, 12.0, 440));
  TWaveReferenceCommand* w = Ref(4, 2 * kSec, 8 * kSec, wav);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    w->SetPlayFromPosition(kSec);
    w->SetFadeIn(kSec);
    w->SetFadeOut(2 * kSec);
    w->SetVolumeL(600);
    w->SetVolumeR(700);
  }

  // The command covers 2 s to 10 s. A cut at either edge would leave an empty part, so it returns
  // null, changes nothing and asks for no undo step.
  EXPECT_EQ(SplitWaveReferenceAtLocator(w, 2 * kSec), nullptr);
  EXPECT_EQ(SplitWaveReferenceAtLocator(w, 10 * kSec), nullptr);
  EXPECT_TRUE(Undo.Steps.empty());
  EXPECT_EQ(w->Dauer(), 8 * kSec);

  // A cut at 5 s leaves 3 s in the first part and 5 s in the second. The second plays from 1 + (5
  // - 2) = 4 s, so the sound runs on without a jump. The inner edges get no fades, as these would
  // make a dip at the cut.
  TWaveReferenceCommand* second = SplitWaveReferenceAtLocator(w, 5 * kSec);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(w->Dauer() + second->Dauer(), 8 * kSec);
  EXPECT_EQ(w->Dauer(), 3 * kSec);
  EXPECT_EQ(w->FadeIn(), kSec);
  EXPECT_EQ(w->FadeOut(), 0);
  EXPECT_EQ(second->StartZeit(), 5 * kSec);
  EXPECT_EQ(second->Address(), 4);
  EXPECT_EQ(second->WaveDateiName(), wav);
  EXPECT_EQ(second->PlayFromPosition(), 4 * kSec);
  EXPECT_EQ(second->FadeIn(), 0);
  EXPECT_EQ(second->FadeOut(), 2 * kSec);
  EXPECT_EQ(second->VolumeL(), 600);
  EXPECT_EQ(second->VolumeR(), 700);
  EXPECT_TRUE(second->Selected());
  EXPECT_FALSE(w->Selected());
  // Each of the two changes is wrapped in a before and an after step, in this order. The last text
  // ends with a space, and the comparison is exact.
  const std::vector<std::pair<QString, bool>> expected = {
      {QStringLiteral("Splitting at locatorposition (adjust existing command)"), true},
      {QStringLiteral("Splitting at locatorposition (adjust existing command)"), false},
      {QStringLiteral("Splitting at locatorposition (creating new command)"), true},
      {QStringLiteral("Splitting at locatorposition (creating new command) "), false},
  };
  EXPECT_EQ(Undo.Steps, expected);
}

// ---- what the mixer plays ---------------------------------------------------------------------------

class WaveTrackMix : public WaveCommands {
 protected:
  // A constant level on every channel, so gains read directly off the output.
  TSignal Level(int32_t Channels, double Seconds, double Value) {
    TSignal s;
    s.Rate = 48000;
    s.Channels = Channels;
    s.Samples.assign(size_t(Seconds * s.Rate) * size_t(Channels), Value);
    return Quantised(s, wk16);
  }
  // Streams are set up first, and filling waits until they are loaded, because a block filled
  // earlier could miss sound that is still on its way. The read scope is taken after that and held
  // while the block is filled.
  std::vector<uint8_t> Mix(TOfflineMixer& M, int64_t From, int32_t Frames) {
    EXPECT_TRUE(M.Mixer().UpdateStreams(Store.get(), From, 1));
    M.WaitLoaded();
    TStoreAccess read(Store.get(), false);
    EXPECT_TRUE(read.Held());
    std::vector<uint8_t> out = M.Fill(From, Frames);
    return out;
  }
};

TEST_F(WaveTrackMix, OnePointGivesFullLevelBeforeAndItsLevelAfter) {
  const TSignal s = Level(2, 1.0, 0.5);
  const QString file = Wav(QStringLiteral("level.wav"), s);
  Ref(0, 0, kSec, file);
  Point(0, kSec / 2, 512, 512);
  TOfflineMixer m(48000, 2, abps32bitFloat);
  const std::vector<uint8_t> out = Mix(m, 0, 48000);
  const double v = s.At(0, 0);
  // The point sits at 0.5 s, which is frame 24000. The probes stop at 23000 and resume at 24100 to
  // stay clear of the step. A single point does not act backwards: before it the level is full,
  // not its 0.5.
  for (int64_t i : {100, 10000, 23000}) EXPECT_NEAR(m.Sample(out, i, 0), v, 1e-4) << i;
  for (int64_t i : {24100, 30000, 47000})
    for (int32_t ch : {0, 1}) EXPECT_NEAR(m.Sample(out, i, ch), v * 0.5, 1e-4) << i;
}

TEST_F(WaveTrackMix, LevelsFollowTheFadesAndThePoints) {
  const TSignal s = Level(2, 2.0, 0.5);
  const QString file = Wav(QStringLiteral("fades.wav"), s);
  TWaveReferenceCommand* w = Ref(1, 0, 2 * kSec, file);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    w->SetFadeIn(kSec / 2);
    w->SetFadeOut(kSec / 2);
  }
  Point(1, kSec / 2, 1024, 1024);
  Point(1, kSec, 0, 1024);
  TOfflineMixer m(48000, 2, abps32bitFloat);
  const std::vector<uint8_t> out = Mix(m, 0, 96000);
  const double v = s.At(0, 0);
  struct Probe {
    int64_t Frame;
    double Left, Right;
  } const probes[] = {
      {12000, 0.5, 0.5},     // halfway into the fade-in, before any point: full point level
      {24000, 1.0, 1.0},     // at the first point, past the fade-in
      {30000, 0.75, 1.0},    // a quarter of the way from the first point's level to the second's
      {60000, 0.0, 1.0},     // after the second point
      {84000, 0.0, 0.5},     // halfway into the fade-out
  };
  // Fade and point level multiply. At frame 30000 the left side is (30000 - 24000) / 24000 = a
  // quarter of the way from 1 to 0, so 0.75. The fade-out covers frames 72000 to 96000, so at
  // 84000 the right side is at half.
  for (const Probe& p : probes) {
    EXPECT_NEAR(m.Sample(out, p.Frame, 0), v * p.Left, 2e-3) << p.Frame;
    EXPECT_NEAR(m.Sample(out, p.Frame, 1), v * p.Right, 2e-3) << p.Frame;
  }
}

TEST_F(WaveTrackMix, SixChannelsFollowThePointsPairwise) {
  const TSignal s = Level(6, 1.0, 0.5);
  const QString file = Wav(QStringLiteral("six.wav"), s);
  Ref(2, 0, kSec, file);
  Point(2, 0, 256, 768);
  TOfflineMixer m(48000, 6, abps32bitFloat);
  const std::vector<uint8_t> out = Mix(m, 0, 24000);
  const double v = s.At(0, 0);
  for (int32_t ch = 0; ch < 6; ++ch)
    EXPECT_NEAR(m.Sample(out, 1000, ch), v * (ch % 2 == 0 ? 0.25 : 0.75), 1e-4) << "channel " << ch;
}

TEST_F(WaveTrackMix, AMutedAddressIsSilentAndFarCommandsGetNoReader) {
  const TSignal s = Level(2, 1.0, 0.5);
  const QString file = Wav(QStringLiteral("mute.wav"), s);
  Ref(3, 0, kSec, file);
  Ref(4, 100 * kSec, kSec, file);
  TOfflineMixer m(48000, 2, abps32bitFloat);
  m.Mixer().SetMutedForAddress(3, true);
  const std::vector<uint8_t> out = Mix(m, 0, 24000);
  // The muted reference still keeps its reader and is silenced in the mix. The one at 100 s is too
  // far from the start to get a reader, which leaves one.
  EXPECT_EQ(m.Mixer().AudioStreamReaderManager()->StreamCount(), 1);
  for (int64_t i : {0, 5000, 20000}) EXPECT_EQ(m.Sample(out, i, 0), 0.0) << i;
  // Unmuting first makes distance the one reason left for the reader to go. The pass at 50 s is
  // far from both commands.
  m.Mixer().SetMutedForAddress(3, false);
  // A pass far from every command releases the reader.
  EXPECT_TRUE(m.Mixer().UpdateStreams(Store.get(), 50 * kSec, 2));
  EXPECT_EQ(m.Mixer().AudioStreamReaderManager()->StreamCount(), 0);
}

}  // namespace
}  // namespace lvtest

namespace lvtest {
namespace {

TEST_F(WaveCommands, DescriptionsNameTheStateAndTheValues) {
  TWaveReferenceCommand* w = Ref(0, 0, 4 * kSec);
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    w->SetFadeIn(kSec);
    // 513 / 1024 comes to -6.00 dB when rounded, whereas 512 would read -6.02 dB.
    w->SetVolumeL(513);
  }
  EXPECT_TRUE(w->GetModeDescription(msmIdle, GmdlSet(gmdlFirst) | GmdlSet(gmdlMiddle)).isEmpty());
  const QString first = w->GetModeDescription(msmWRMoveVolumeL, GmdlSet(gmdlFirst));
  EXPECT_TRUE(first.contains(QStringLiteral("Volume L: -6.00 dB  (R: 0.00 dB)\r\n"))) << first.toStdString();
  EXPECT_TRUE(w->GetModeDescription(msmWRMoveFadeIn, GmdlSet(gmdlFirst)).contains(QStringLiteral("Fade-in: ")));
  const QString info = w->GetModeDescription(msmMoveCommand, GmdlSet(gmdlMiddle));
  for (const char* part : {"\r\nWavefile: ", "\r\nPlaying from: ", "  to: ", "\r\nFade-in: ", "\r\nFade-out: ",
                           "\r\nVolume: L: -6.00 dB  R: 0.00 dB  "})
    EXPECT_TRUE(info.contains(QString::fromLatin1(part))) << part;
  TWaveVolumeCommand* p = Point(0, kSec, 0, 1024);
  // Both text parts are asked for at once: the separate Left and Right lines, and the combined
  // volume line. A volume of 0 has no finite decibel value and is written as -inf.
  const QString point = p->GetModeDescription(msmWVMoveLPoints, GmdlSet(gmdlFirst) | GmdlSet(gmdlMiddle));
  EXPECT_TRUE(point.contains(QStringLiteral("Left: -inf. dB\r\n"))) << point.toStdString();
  EXPECT_TRUE(point.contains(QStringLiteral("Right: 0.00 dB\r\n")));
  EXPECT_TRUE(point.contains(QStringLiteral("\r\nVolume L: -inf. dB  R: 0.00 dB")));
}

}  // namespace
}  // namespace lvtest

namespace lvtest {
namespace {

// A small show mixed offline block after block: an impulse at 0 s; file A placed at 1 s playing
// from its 2 s for 1 s with a 200 ms fade-in; file B at 2.5 s with a point halving it at 3 s.
TEST_F(WaveTrackMix, AShowMixesEveryCommandAtItsPlace) {
  constexpr int32_t R = 48000;
  TSignal impulse = Level(1, 0.1, 0.0);
  impulse.Samples[0] = 0.75;
  // Rounding is repeated after the impulse is set, so the expected 0.75 is the value the 16-bit
  // file can hold.
  impulse = Quantised(impulse, wk16);
  const TSignal a = Quantised(Noise(R, 2, 4.0, 5, 0.4), wk16);
  const TSignal b = Level(2, 2.0, 0.3);
  Ref(2, 0, kSec / 10, Wav(QStringLiteral("impulse.wav"), impulse));
  TWaveReferenceCommand* ca = Ref(0, kSec, kSec, Wav(QStringLiteral("a.wav"), a));
  {
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    ca->SetPlayFromPosition(2 * kSec);
    ca->SetFadeIn(2 * kSec / 10);
  }
  Ref(1, 25 * kSec / 10, kSec, Wav(QStringLiteral("b.wav"), b));
  Point(1, 3 * kSec, 512, 512);

  TOfflineMixer m(R, 2, abps32bitFloat);
  // One pass at 0 s has to prepare all three commands, including the one at 2.5 s, since no
  // further pass is made between the blocks.
  ASSERT_TRUE(m.Mixer().UpdateStreams(Store.get(), 0, 1));
  m.WaitLoaded();
  std::vector<double> left;
  {
    TStoreAccess read(Store.get(), false);
    ASSERT_TRUE(read.Held());
    // Eight blocks of half a second join up to 4 s. A reader that lost or repeated frames at a
    // block border would throw the noise of file A out of step with its expected samples.
    for (int64_t block = 0; block < 8; ++block) {
      const std::vector<uint8_t> out = m.Fill(block * kSec / 2, R / 2, block == 0);
      for (int32_t i = 0; i < R / 2; ++i) left.push_back(m.Sample(out, i, 0));
    }
  }
  ASSERT_EQ(left.size(), size_t(4 * R));

  // Rebuilds the left channel frame by frame. File A sounds in frames 48000 to 95999 from its own
  // frame 96000 on, and its gain reaches 1 after 9600 frames, so it is 0.5 at frame 52800. File B
  // sounds from 120000 to 167999 and is halved from 144000 on.
  const auto expected = [&](int64_t f) {
    double v = 0;
    if (f == 0) v += impulse.At(0, 0);
    if (f >= R && f < 2 * R) {
      const double g = std::min(1.0, double(f - R) / (0.2 * R));
      v += a.At(f - R + 2 * R, 0) * g;
    }
    if (f >= 5 * R / 2 && f < 7 * R / 2) v += b.At(0, 0) * (f >= 3 * R ? 0.5 : 1.0);
    return v;
  };
  // Counts every frame that fits neither its own expected value nor a neighbour's, but only the
  // first five are reported, so a broken mix does not flood the output.
  int64_t wrong = 0;
  for (int64_t f = 0; f < 4 * R; ++f)
    // One frame of slack at each edge: a fade or a point may land on either side of it.
    if (std::fabs(left[size_t(f)] - expected(f)) > 2e-3 && std::fabs(left[size_t(f)] - expected(f + 1)) > 2e-3 &&
        std::fabs(left[size_t(f)] - expected(f - 1)) > 2e-3 && wrong++ < 5)
      ADD_FAILURE() << "frame " << f << ": " << left[size_t(f)] << " expected " << expected(f);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace lvtest
