// The filter catalogue over the GStreamer registry: which filters it lets through, its cache of
// the scan, the filters a scan switches off, the default filters, stored filter identities and
// the registry of live descriptions. Faults shown here: an unwritable cache file stopped the
// start; a reused address read as a live description; the check passed stored identities the
// lookup could not create.

#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "media/FakeFactories.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Player.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace lvtest {
namespace {

// Takes the filter catalogue through its starts: it scans the registry, writes the cache and the
// switched-off list, loads them next time and answers lookups by name, class ID or element. The
// fake factories must be registered before the catalogues that look for them, and a second
// catalogue over the same ConfigurationFolder plays the next start. The parameterised tables share
// one catalogue each to save scans. Later tests cover the build gate, the registry of
// descriptions, emptying a graph and the file dialog. Has takes an index of -2 for "whatever
// index", because -1 is a real value in these lists.
bool Has(const TIndexedNames& L, const QString& Name, int32_t Index = -2) {
  return std::any_of(L.begin(), L.end(), [&](const auto& E) { return E.first == Name && (Index == -2 || E.second == Index); });
}

// A catalogue a whole table shares, over a Configuration folder of its own.
TGlobal_streamingMEDIAObjectsManager* MakeInFolder(const char* Folder) {
  // The global folder is changed for the construction alone, so the tests of other fixtures find
  // their own value.
  const QString old = ConfigurationFolder;
  ConfigurationFolder = NewTempDir(QString::fromLatin1(Folder));
  // The caller owns the result; both table fixtures delete it in TearDownTestSuite.
  auto* m = new TGlobal_streamingMEDIAObjectsManager();
  ConfigurationFolder = old;
  return m;
}

// Each test gets a Configuration folder of its own.
class Catalogue : public testing::Test {
 protected:
  // The factories come first: the scan in the constructor of a catalogue sees what is registered
  // by then.
  void SetUp() override {
    RegisterFakeFactories();
    FOldConfig = ConfigurationFolder;
    ConfigurationFolder = NewTempDir(QStringLiteral("config"));
  }
  void TearDown() override { ConfigurationFolder = FOldConfig; }
  QString Config(const QString& Name) const { return QDir(ConfigurationFolder).filePath(Name); }
  // One call is one start of the program: a new catalogue over whatever files the earlier ones
  // left in the folder.
  std::unique_ptr<TGlobal_streamingMEDIAObjectsManager> Make() { return std::make_unique<TGlobal_streamingMEDIAObjectsManager>(); }
  QString FOldConfig;
};

struct TNameCase {
  const char* Name;
  // Export has a stricter table: "CyberLink MPEG Decoder" passes without this check and fails with
  // it.
  bool ExportCheck;
  bool Passes;
};
// googletest finds this overload by the argument's type and prints the row by its name instead of
// its bytes.
void PrintTo(const TNameCase& C, std::ostream* Os) { *Os << C.Name << (C.ExportCheck ? " (export)" : ""); }

// One catalogue for the whole table.
class CatalogueNames : public testing::TestWithParam<TNameCase> {
 protected:
  static void SetUpTestSuite() {
    RegisterFakeFactories();
    M = MakeInFolder("names");
    // Gives the last two rows of the table a switched-off name to be compared with.
    M->AddToUnusedFilters(QStringLiteral("Some Video Decoder"), false);
  }
  static void TearDownTestSuite() { delete M; }
  static TGlobal_streamingMEDIAObjectsManager* M;
};
TGlobal_streamingMEDIAObjectsManager* CatalogueNames::M = nullptr;

TEST_P(CatalogueNames, PassOrFailTheExclusionTablesAndTheSwitchedOffList) {
  const TNameCase& c = GetParam();
  EXPECT_EQ(M->IsNotForbiddenFilter(QString::fromUtf8(c.Name), c.ExportCheck), c.Passes);
}

// An excluded text counts at the start of a name: "BDA Tuner" fails while "My BDA Tuner" passes,
// and a trailing " 2" does not help the CyberLink name. The switched-off list compares whole names
// without regard to case, so "some video decoder" fails and the one with "(x64)" passes.
INSTANTIATE_TEST_SUITE_P(
    Table, CatalogueNames,
    testing::Values(TNameCase{"BDA Tuner", false, false}, TNameCase{"WMT Mux", false, false},
                    TNameCase{"Audio Sourcerer", false, false}, TNameCase{"Ring Buffer", false, false},
                    TNameCase{"Video Editing Kit", false, false}, TNameCase{"My BDA Tuner", false, true},
                    TNameCase{"CyberLink MPEG Decoder", false, true}, TNameCase{"CyberLink MPEG Decoder", true, false},
                    TNameCase{"CyberLink MPEG Decoder 2", true, false}, TNameCase{"some video decoder", false, false},
                    TNameCase{"Some Video Decoder (x64)", false, true}));

TEST_F(Catalogue, AFirstStartScansAndWritesTheCacheTheNextLoadsItAndCreatesNothing) {
  {
    // Opened before the catalogue is made, because the constructor is what scans and logs.
    TLogCapture log;
    auto m = Make();
    EXPECT_TRUE(log.Has(QStringLiteral("Scanning filters OK")));
    EXPECT_TRUE(Has(m->SourceFilters_DSFilters(), QStringLiteral("Fake URL Demuxer")));
    EXPECT_TRUE(Has(m->SplitterFilters_DSFilters(), QStringLiteral("Fake URL Demuxer"))) << "a URI source of klass Demuxer";
    EXPECT_TRUE(Has(m->SplitterFilters_DSFilters(), QStringLiteral("Fake Stream Parser")));
    EXPECT_FALSE(Has(m->SourceFilters_DSFilters(), QStringLiteral("Fake Video Decoder")));
  }
  const QByteArray filters = ReadFile(Config(QStringLiteral("CurrentFilters.txt")));
  EXPECT_TRUE(filters.contains("\r\nFake URL Demuxer\r\n")) << "long names, CR LF";
  // This start already loads the cache, so the index is the one the cached list gives.
  const int32_t index = Make()->IndexOfFilterName_DSFilters(QStringLiteral("Fake URL Demuxer"));
  // A line is the index padded to eight digits with the name right behind it: index 37 would be
  // written as "00000037Fake URL Demuxer".
  EXPECT_TRUE(ReadFile(Config(QStringLiteral("CurrentSources.txt")))
                  .contains(QString::asprintf("%.8dFake URL Demuxer\r\n", index).toUtf8()));
  EXPECT_TRUE(QFile::exists(Config(QStringLiteral("CurrentSplitters.txt"))));

  // The counter belongs to the factory, not to a catalogue, so it shows a creation by whichever
  // catalogue comes next.
  const int created = Fake("lvfakevideodec").Created.load();
  {
    TLogCapture log;
    auto m = Make();
    EXPECT_TRUE(log.Has(QStringLiteral("Loading filters OK")));
    EXPECT_FALSE(log.Has(QStringLiteral("Scanning filters OK")));
    EXPECT_TRUE(Has(m->SourceFilters_DSFilters(), QStringLiteral("Fake URL Demuxer"), index));
  }
  EXPECT_EQ(Fake("lvfakevideodec").Created.load(), created) << "no filter is created from the cache";

  // The same names in another order: the list changed, so the catalogue scans.
  QList<QByteArray> lines = filters.split('\n');
  // Splitting at the line feed leaves the carriage return on each line, so after the swap the file
  // differs in order alone. The indexes in the other two files are positions in this list and
  // would point at the wrong filters.
  std::swap(lines[0], lines[1]);
  ASSERT_TRUE(WriteFile(Config(QStringLiteral("CurrentFilters.txt")), lines.join('\n')));
  TLogCapture log;
  // The log of the constructor is all that is wanted, so the catalogue is dropped at once.
  Make();
  EXPECT_TRUE(log.Has(QStringLiteral("Scanning filters OK")));
}

TEST_F(Catalogue, CachedListLinesGiveTheirEightDigitIndexOrMinusOne) {
  Make();  // a valid cache
  // CurrentFilters.txt stays valid, so the next start loads this file instead of scanning and
  // writing over it. The first eight characters are read as the number: "00000012" gives 12,
  // "abcdefgh" gives -1, and the name behind them is kept in both cases.
  ASSERT_TRUE(WriteFile(Config(QStringLiteral("CurrentSplitters.txt")), "00000012My Splitter\r\nabcdefghNo Number\r\n"));
  auto m = Make();
  EXPECT_TRUE(Has(m->SplitterFilters_DSFilters(), QStringLiteral("My Splitter"), 12));
  EXPECT_TRUE(Has(m->SplitterFilters_DSFilters(), QStringLiteral("No Number"), -1));
}

TEST_F(Catalogue, AFilterTwentySecondsSlowStaysSwitchedOffOneMillisecondLessComesBack) {
  auto m = Make();
  // This line and the next hold the limit from both sides: a filter at twenty seconds goes on the
  // list, one just below it stays off.
  EXPECT_TRUE(m->UnusedFilters().contains(QStringLiteral("Fake Slow Decoder")));
  EXPECT_FALSE(m->UnusedFilters().contains(QStringLiteral("Fake Almost Slow Decoder")));
  EXPECT_FALSE(m->IsNotForbiddenFilter(QStringLiteral("Fake Slow Decoder"), false));
  // The file carries the decision over to the next start.
  EXPECT_TRUE(ReadFile(Config(QStringLiteral("Unused_Codecs.txt"))).contains("Fake Slow Decoder\r\n"));
}

TEST_F(Catalogue, AFilterWhoseCreationEndsTheProcessIsOffAtTheNextStart) {
  // Forked, so the child writes into this test's Configuration folder.
  testing::FLAGS_gtest_death_test_style = "fast";
  // The statement runs in a child process that ends with code 3 in the middle of its scan. No
  // later step of that scan can run, so the name has to be on disk before the filter is created;
  // memory changed in the child does not come back to this process.
  EXPECT_EXIT(
      {
        ArmExitingFactories();
        TGlobal_streamingMEDIAObjectsManager m;
      },
      testing::ExitedWithCode(3), "");
  // Read in the parent, where the creation in the child does not show.
  const int created = Fake("lvfakeexiting").Created.load();
  TLogCapture log;
  auto m = Make();  // would end this process too if it created the filter again
  // An unchanged count shows that the scan passed the filter over instead of trying it once more.
  EXPECT_EQ(Fake("lvfakeexiting").Created.load(), created);
  EXPECT_FALSE(m->IsNotForbiddenFilter(QStringLiteral("Fake Exiting Decoder"), false));
  EXPECT_TRUE(log.Contains(QStringLiteral("Creating filter [Fake Exiting Decoder] ended the last run")));
  EXPECT_TRUE(ReadFile(Config(QStringLiteral("Unused_Codecs.txt"))).contains("Fake Exiting Decoder\r\n"));
}

TEST_F(Catalogue, AScanThatSwitchesNothingOffLeavesTheListFileAsItWas) {
  auto m = Make();  // the first scan switches the slow decoder off
  const QString list = Config(QStringLiteral("Unused_Codecs.txt"));
  ASSERT_TRUE(ReadFile(list).contains("Fake Slow Decoder\r\n"));
  // The same names with other line ends: a rewrite would show.
  QByteArray bytes = ReadFile(list);
  // The catalogue writes CR LF, so plain line feeds survive just as long as it leaves the file
  // alone.
  bytes.replace("\r\n", "\n");
  ASSERT_TRUE(WriteFile(list, bytes));
  // Scans again in the same catalogue. The slow decoder is already on the list, so the scan has
  // nothing new to add.
  m->UpdateFromDirectShow(true);
  EXPECT_EQ(ReadFile(list), bytes);
  EXPECT_FALSE(QFile::exists(Config(QStringLiteral("Unused_Codecs_InFlight.txt")))) << "no name left in flight";
  EXPECT_TRUE(m->UnusedFilters().contains(QStringLiteral("Fake Slow Decoder")));
}

TEST_F(Catalogue, AnUnwritableCacheIsLoggedTheListsStayAndTheNextStartScans) {
  // Folders where the files should go: no file can be written there, even by root.
  for (const char* f : {"CurrentFilters.txt", "CurrentSources.txt", "CurrentSplitters.txt"})
    ASSERT_TRUE(QDir().mkpath(Config(QString::fromLatin1(f))));
  // The second round shows that the first left no cache behind: it has to scan again rather than
  // load.
  for (int start = 0; start < 2; ++start) {
    TLogCapture log;
    // Declared outside the macro, so the catalogue is still there for the checks after it.
    std::unique_ptr<TGlobal_streamingMEDIAObjectsManager> m;
    ASSERT_NO_THROW(m = Make());
    EXPECT_TRUE(log.Contains(QStringLiteral("Cannot write"))) << log.Texts().join('\n').toStdString();
    EXPECT_TRUE(log.Contains(QStringLiteral("Scanning filters OK"))) << "start " << start;
    EXPECT_TRUE(Has(m->SourceFilters_DSFilters(), QStringLiteral("Fake URL Demuxer")));
  }
}

TEST_F(Catalogue, DefaultFiltersAreFoundByNameKeptInGlobalSettingsAndResetWhenUnknown) {
  // A setting the catalogue has no use for; it has to come through the shutdown below unchanged.
  GlobalSettings_WriteString(QStringLiteral("Global Settings"), QStringLiteral("KeepOpenedDivX6FileName"), QStringLiteral("/show/a.avi"));
  auto m = Make();
  TIndexedNames choices;
  m->AddCompatibleFiltersForMediaMajortype_ToStrings(choices, QStringLiteral("Video"), false);
  EXPECT_TRUE(Has(choices, QStringLiteral("Fake Video Decoder")));
  EXPECT_FALSE(Has(choices, QStringLiteral("Fake Slow Decoder"))) << "an audio decoder, and switched off";
  // Filters may share a long name, and a choice is stored by name, so the list offers such a name
  // a single time.
  EXPECT_EQ(std::count_if(choices.begin(), choices.end(), [](const auto& E) { return E.first == QLatin1String("Video Decoder"); }), 1)
      << "equal names once";
  // An empty name and an unknown one both answer false; the checks below show that the audio
  // default is then empty, with the index -1.
  EXPECT_FALSE(m->SetDefault_AudioCodec(QString()));
  EXPECT_FALSE(m->SetDefault_AudioCodec(QStringLiteral("No Such Decoder")));
  EXPECT_TRUE(m->GetDefault_AudioCodecName().isEmpty()) << "reset";
  EXPECT_EQ(m->Default_AudioCodec().FilterIndex(), -1);
  ASSERT_TRUE(m->SetDefault_VideoCodec(QStringLiteral("Fake Video Decoder")));
  EXPECT_EQ(m->Default_VideoCodec().FilterNameDescr(), QStringLiteral("ORV Global default video decoder"));
  EXPECT_EQ(m->Default_VideoCodec().FilterCLSID(), FactoryCLSID(QStringLiteral("lvfakevideodec")));
  // The default takes up name, class ID and index together, and all three have to describe the
  // same filter.
  EXPECT_EQ(m->Default_VideoCodec().FilterIndex(), m->IndexOfFilterName_DSFilters(QStringLiteral("Fake Video Decoder")));
  ASSERT_TRUE(m->SetDefault_SourceCodec(QStringLiteral("Fake URL Demuxer")));
  // Stores the defaults in the global settings, so it has to run before the catalogue is
  // destroyed.
  m->BeforeShutDown();
  m.reset();
  auto next = Make();
  EXPECT_EQ(next->GetDefault_VideoCodecName(), QStringLiteral("Fake Video Decoder"));
  EXPECT_EQ(next->GetDefault_SourceCodecName(), QStringLiteral("Fake URL Demuxer"));
  // The rejected audio name was not stored either.
  EXPECT_TRUE(next->GetDefault_AudioCodecName().isEmpty());
  EXPECT_EQ(GlobalSettings_ReadString(QStringLiteral("Global Settings"), QStringLiteral("KeepOpenedDivX6FileName"), QString()),
            QStringLiteral("/show/a.avi"))
      << "kept, though nothing is kept open here";
  // The global settings outlive both catalogues, so the defaults are emptied and stored once more.
  next->SetDefault_VideoCodec(QString());
  next->SetDefault_SourceCodec(QString());
  next->BeforeShutDown();  // leaves the in-memory settings as the other tests expect them
}

TEST_F(Catalogue, AStoredIdentityIsCreatedAndCheckedByOneRule) {
  auto m = Make();
  const int32_t at = m->IndexOfFilterName_DSFilters(QStringLiteral("Fake Video Decoder"));
  // Without the filter in the list, the index comparisons below would have no meaning.
  ASSERT_GE(at, 0);
  const TGUID clsid = FactoryCLSID(QStringLiteral("lvfakevideodec"));
  // Moved: the index points elsewhere, the name still exists.
  TQMT_DSFilterID moved{QStringLiteral("Fake Video Decoder"), clsid, at == 0 ? 1 : 0};
  // The wrong index is 1 when the filter stands at 0 and 0 otherwise, so it is sure to miss. Check
  // and Get are asked about the same identity in turn, because both have to give the same answer.
  EXPECT_TRUE(m->CheckFilterFromQMT_DSFilterID(&moved));
  EXPECT_TRUE(m->GetFilterFromQMT_DSFilterID(&moved));
  EXPECT_EQ(moved.DevEnumIndex, at) << "its index is updated";
  // Renamed: same class ID at the index, a name the list does not hold. The old check said yes.
  TQMT_DSFilterID renamed{QStringLiteral("Fake Video Decoder v2"), clsid, at};
  // The matching class ID and index are not enough; the stored name must be in the list too.
  EXPECT_FALSE(m->CheckFilterFromQMT_DSFilterID(&renamed));
  EXPECT_FALSE(m->GetFilterFromQMT_DSFilterID(&renamed));
  // Out of range: no raise, found by name.
  TQMT_DSFilterID far{QStringLiteral("Fake Video Decoder"), clsid, 1 << 30};
  // 1 << 30 is 1,073,741,824, far past the end of the list. The lookup has to test the range
  // before it reads the entry, then falls back to the name.
  EXPECT_TRUE(m->CheckFilterFromQMT_DSFilterID(&far));
  EXPECT_FALSE(m->DevEnum_DirectShowFilters().GetBaseFilter(1 << 30)) << "an invalid index creates nothing";
  gstown::TElement none;
  TGUID g{};
  // Starts at 0, a valid index, so that the -1 below must come from the call.
  int32_t i = 0;
  EXPECT_FALSE(m->FindFilterGUIDAndIndexByName_DSFilters(QStringLiteral("No Such Filter"), none, g, i));
  EXPECT_EQ(i, -1);
}

TEST_F(Catalogue, TheGateLetsASecondBuilderInAtTheFirstsLeaveOrAfterHalfASecond) {
  auto m = Make();
  // Takes the pause out of Leave, so the times below are those of the gate alone.
  GlobalSettings_WriteInteger(QStringLiteral("Global Settings"), QStringLiteral("SleepTime_VideoLoaderSerializer"), -1);
  m->EnterSerialBuildRenderGraph_CS();  // the first goes in at once
  std::atomic<bool> firstLeft{false};
  // Has to wait in Enter, since the main thread holds the gate until it sets firstLeft.
  std::thread second([&] {
    m->EnterSerialBuildRenderGraph_CS();
    EXPECT_TRUE(firstLeft.load()) << "in before the first left";
  });
  // Stays well below the half second after which the second would be let in anyway.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the first builds
  // Set before Leave: the other way round the second thread could get in and read false before the
  // store.
  firstLeft = true;
  m->LeaveSerialBuildRenderGraph_CS();
  second.join();
  // The second never leaves: a third goes in after 500 ms all the same.
  const auto t0 = std::chrono::steady_clock::now();
  m->EnterSerialBuildRenderGraph_CS();
  // 50 ms less than the real limit, to leave room for the clocks and the timer.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(450));
  m->LeaveSerialBuildRenderGraph_CS();
  // The settings are shared by the process, so the value goes back to 100 for later tests.
  GlobalSettings_WriteInteger(QStringLiteral("Global Settings"), QStringLiteral("SleepTime_VideoLoaderSerializer"), 100);
}

// Guards against the sorting key or the compressor pick drifting from the factories' texts.
TEST_F(Catalogue, FiltersStandInFactoryNameOrderAndTheCompressorsAreTheEncodersOfTheirKind) {
  auto m = Make();
  const TSysDevEnum& all = m->DevEnum_DirectShowFilters();
  // Keeps the loop below from passing on an empty or nearly empty list.
  ASSERT_GT(all.CountFilters(), 10);
  int32_t video = 0, audio = 0;
  for (int32_t i = 0; i < all.CountFilters(); ++i) {
    // Strictly smaller, so the order is checked and no factory can appear twice.
    if (i > 0) EXPECT_LT(all.Entry(i - 1)->FactoryName(), all.Entry(i)->FactoryName());
    // The class ID is worked out from the factory name, so it is the same at the next start even
    // if the index has moved.
    EXPECT_EQ(all.FilterCLSID(i), FactoryCLSID(all.Entry(i)->FactoryName()));
    const QString k = all.Entry(i)->Klass();
    // The condition counts as 0 or 1. A klass such as "Codec/Encoder/Video" adds to video and not
    // to audio.
    video += k.contains(QLatin1String("Encoder")) && k.contains(QLatin1String("Video"));
    audio += k.contains(QLatin1String("Encoder")) && k.contains(QLatin1String("Audio"));
  }
  EXPECT_GT(video + audio, 0) << "vp8enc and vorbisenc are installed";
  // Equal counts alone would let a wrong filter take the place of a right one, so the loop below
  // also looks at the klass of each entry.
  EXPECT_EQ(m->DevEnum_VideoCodecs().CountFilters(), video);
  EXPECT_EQ(m->DevEnum_AudioCodecs().CountFilters(), audio);
  for (const TSysDevEnum* e : {&m->DevEnum_VideoCodecs(), &m->DevEnum_AudioCodecs()})
    for (int32_t i = 0; i < e->CountFilters(); ++i) EXPECT_TRUE(e->Entry(i)->Klass().contains(QLatin1String("Encoder")));
}

// Guards against an element being taken for another filter of the list, and against a made
// element without a factory answering at all when its name is no filter's.
TEST_F(Catalogue, AnElementIsFoundByItsFactoryOrAFactorylessOneByItsName) {
  auto m = Make();
  QString name;
  TGUID clsid{};
  int32_t index = 0;
  // Made by a factory, so it has to be found through that factory, and the name returned is the
  // long one.
  const gstown::TElement demux = gstown::MakeElement("oggdemux");
  ASSERT_TRUE(demux);
  ASSERT_TRUE(m->FindFilterNameGUIDAndIndexByFilter_DSFilters(demux.get(), name, clsid, index));
  EXPECT_EQ(name, QStringLiteral("Ogg demuxer"));
  EXPECT_EQ(clsid, FactoryCLSID(QStringLiteral("oggdemux")));
  EXPECT_EQ(m->DevEnum_DirectShowFilters().Entry(index)->FactoryName(), QStringLiteral("oggdemux"));
  // An element type no factory makes.
  static const GType plain = g_type_register_static_simple(GST_TYPE_ELEMENT, "LvTestPlainElement", sizeof(GstElementClass),
                                                            nullptr, sizeof(GstElement), nullptr, GTypeFlags(0));
  // A static type needs no capture, and it is registered once however often the test runs in this
  // process. The new object has a floating reference, which the Sink wrapper takes over.
  const auto make = [](const char* Name) {
    return gstown::TElement(gstown::Sink, GST_ELEMENT(g_object_new(plain, "name", Name, nullptr)));
  };
  const gstown::TElement named = make("Ogg demuxer");
  // Makes sure the lookup cannot use a factory, so the name is what finds the filter.
  ASSERT_FALSE(gst_element_get_factory(named.get()));
  ASSERT_TRUE(m->FindFilterNameGUIDAndIndexByFilter_DSFilters(named.get(), name, clsid, index));
  EXPECT_EQ(m->DevEnum_DirectShowFilters().Entry(index)->FactoryName(), QStringLiteral("oggdemux"));
  const gstown::TElement other = make("no such filter");
  // The cast gives both elements of the list the same type; a plain nullptr would not compile
  // here.
  for (GstElement* e : {other.get(), static_cast<GstElement*>(nullptr)}) {
    EXPECT_FALSE(m->FindFilterNameGUIDAndIndexByFilter_DSFilters(e, name, clsid, index));
    // The variables still hold the Ogg demuxer from the lookup above, so a failed call has to
    // clear all three.
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(clsid, TGUID{});
    EXPECT_EQ(index, -1);
  }
}

// Guards against the gate reading the stored value behind the video objects manager's back.
TEST_F(Catalogue, TheGatePausesAsLongAsTheVideoObjectsManagerSays) {
  // Answers the one question the gate asks with a value the test can change; the other overrides
  // do nothing.
  struct TVideo final : IGMM_VideoObjectsManager {
    int32_t Sleep = 0;
    void IdleAction(QObject*, int64_t) override {}
    int64_t CalcTimeUntilNextLoopVideoEndsMS(int32_t, bool, int64_t*) override { return 0; }
    bool UpdatePlayersStreamingMediaData(int32_t) override { return false; }
    int32_t SleepTime_VideoLoaderSerializer() override { return Sleep; }
  } video;
  auto m = Make();
  // A long stored pause, so a gate that read the setting instead of asking the hook would be seen
  // by its time.
  GlobalSettings_WriteInteger(QStringLiteral("Global Settings"), QStringLiteral("SleepTime_VideoLoaderSerializer"), 1000);
  SetGMMVideoObjectsManagerHook(&video);
  // The clock starts after Enter, so just the pause in Leave is measured.
  const auto leave = [&](int32_t Sleep) {
    video.Sleep = Sleep;
    m->EnterSerialBuildRenderGraph_CS();
    const auto t0 = std::chrono::steady_clock::now();
    m->LeaveSerialBuildRenderGraph_CS();
    return std::chrono::steady_clock::now() - t0;
  };
  // -1 means no pause. The limit of 900 ms lies below the stored 1000, which leaves a slow machine
  // room and still tells the two apart.
  EXPECT_LT(leave(-1), std::chrono::milliseconds(900)) << "the stored 1000 ms were slept";
  EXPECT_GE(leave(300), std::chrono::milliseconds(300));
  // The hook points to a local object, so it is removed before that object goes.
  SetGMMVideoObjectsManagerHook(nullptr);
  EXPECT_EQ(IGMM_VideoObjectsManager::StoredSleepTime_VideoLoaderSerializer(), 1000);
  GlobalSettings_WriteInteger(QStringLiteral("Global Settings"), QStringLiteral("SleepTime_VideoLoaderSerializer"), 5000);
  // 5000 is brought down to the upper limit when it is read.
  EXPECT_EQ(IGMM_VideoObjectsManager::StoredSleepTime_VideoLoaderSerializer(), 1000) << "kept within -1..1000";
  GlobalSettings_WriteInteger(QStringLiteral("Global Settings"), QStringLiteral("SleepTime_VideoLoaderSerializer"), 100);
}

TEST_F(Catalogue, TheRegistryKnowsDescriptionsBySerialNumberAndDestroysNoneAtTheEnd) {
  auto m = Make();
  // The test owns the description; the registry gets a plain pointer and must not delete it.
  auto d = std::make_unique<TQMT_StreamingMediaDataObject>();
  // The serial number, not the address, is what a later question is asked with.
  const uint64_t first = m->RegisterStreamingMediaDataObject(d.get());
  EXPECT_FALSE(m->IsAlreadyFreedStreamingMediaObject(first));
  m->UnregisterStreamingMediaDataObject(d.get());
  EXPECT_TRUE(m->IsAlreadyFreedStreamingMediaObject(first));
  // The same address again (a new description where the old one was): the old serial stays freed.
  const uint64_t second = m->RegisterStreamingMediaDataObject(d.get());
  EXPECT_NE(second, first);
  EXPECT_TRUE(m->IsAlreadyFreedStreamingMediaObject(first));
  EXPECT_FALSE(m->IsAlreadyFreedStreamingMediaObject(second));
  TLogCapture log;
  m->FreeReleasedStreamingMediaObjects(true);
  EXPECT_TRUE(log.Contains(QStringLiteral("1 media source descriptions still registered")));
  // After the final release the serial counts as freed, although the object itself still exists.
  EXPECT_TRUE(m->IsAlreadyFreedStreamingMediaObject(second));
  d->SetSourceName(QStringLiteral("still alive"));  // not destroyed: under ASan a use after free would show here
}

}  // namespace
}  // namespace lvtest

namespace lvtest {
namespace {

// A player whose graph has a video and an audio branch, each ending in its renderer.
class TTestPlayer final : public TQMT_streamingMEDIA_Player_BaseClass {
 public:
  // Builds two separate chains in one pipeline, four elements in all. The parsed graph comes with
  // a floating reference, which Sink takes over; gst_bin_get_by_name returns a reference of its
  // own, which Adopt keeps. The renderers therefore stay valid even if they are taken out of the
  // graph.
  TTestPlayer() {
    EnsureGStreamer();
    gstown::TError err;
    FGraph = gstown::TElement(gstown::Sink, gst_parse_launch("videotestsrc ! fakesink name=v audiotestsrc ! fakesink name=a", err.out()));
    FVideo = gstown::TElement(gstown::Adopt, gst_bin_get_by_name(GST_BIN(FGraph.get()), "v"));
    FAudio = gstown::TElement(gstown::Adopt, gst_bin_get_by_name(GST_BIN(FGraph.get()), "a"));
  }
  bool Enabled() const override { return true; }
  GstElement* Graph() const override { return FGraph.get(); }
  GstElement* VideoRenderfilter() const override { return FVideo.get(); }
  GstElement* AudioRenderfilter() const override { return FAudio.get(); }
  TQMT_StreamingMediaDataObject* Own_StreamingMediaDataObject() const override { return nullptr; }
  void TriggerUpdateStreamingMediaDataObject() override {}

 private:
  gstown::TElement FGraph, FVideo, FAudio;
};

TEST(CatalogueGraphs, AnEmptiedPlayerGraphKeepsItsTwoRenderersUnlinked) {
  TTestPlayer player;
  ASSERT_TRUE(player.Graph());
  // The player is passed along so that the call can tell its two renderers from the elements to be
  // removed.
  TGlobal_streamingMEDIAObjectsManager::DisconnectAndRemoveAllFiltersFromGraph(player.Graph(), &player);
  // Four elements before, two after: both test sources are gone.
  EXPECT_EQ(GST_BIN(player.Graph())->numchildren, 2);
  for (GstElement* r : {player.VideoRenderfilter(), player.AudioRenderfilter()}) {
    EXPECT_EQ(GST_OBJECT_PARENT(r), GST_OBJECT(player.Graph()));
    const gstown::TPad sink(gstown::Adopt, gst_element_get_static_pad(r, "sink"));
    // A renderer that kept its old link could not be connected to the next source.
    EXPECT_FALSE(gst_pad_is_linked(sink.get()));
  }
  // Without a graph the call answers E_NOINTERFACE instead of touching the filter.
  EXPECT_EQ(TGlobal_streamingMEDIAObjectsManager::CheckAddFilterToGraph(nullptr, player.VideoRenderfilter(), QString()),
            int32_t(0x80004002u));
}

}  // namespace
}  // namespace lvtest

namespace lvtest {
namespace {

// Guards against the table's group row turning the first filter into "*" (every file) and
// against a kind the table does not mark as streaming media getting a filter of its own.
TEST(CatalogueMediaFileDialog, EveryEndingFirstThenOneFilterPerStreamingMediaKind) {
  // The group row has a description but no ending, like a heading between the real rows.
  TFileTypeDescr group, video, audio, other;
  group.Descr = QStringLiteral("StreamingMEDIA-files");
  video.Ending = QStringLiteral(".mp4");
  video.Descr = QStringLiteral("MPEG-4 video");
  video.Attributes.Include(ftaIsStreamingMedia);
  audio.Ending = QStringLiteral(".ogg");
  audio.Descr = QStringLiteral("Ogg (Vorbis)");
  audio.Attributes.Include(ftaIsStreamingMedia);
  other.Ending = QStringLiteral(".xyz");
  other.Descr = QStringLiteral("Other");
  // The first filter joins the endings of the three real rows, ".xyz" included. After it come the
  // two rows marked as streaming media, so Other has no line of its own.
  EXPECT_EQ(MediaFileDialogFilters({group, video, audio, other}),
            (QStringList{QStringLiteral("streamingMEDIA files (*.avi, *.wmv ...) (*.mp4 *.ogg *.xyz)"),
                         QStringLiteral("MPEG-4 video (*.mp4)"), QStringLiteral("Ogg (Vorbis) (*.ogg)")}));
  // No endings at all give an empty list rather than a filter without a pattern.
  EXPECT_TRUE(MediaFileDialogFilters({group}).isEmpty());
}

// The video filter lists and the format question on elements every install has. A row whose
// element is missing here is skipped by name.
struct TFilterCase {
  // Factory name for GStreamer; the row is skipped where it is not installed.
  const char* Factory;
  bool InUncompressedVideoList;  // a deinterlacer or converter of pictures
  const char* Kind;               // what its input takes
  const char* SubType;
  uint32_t FormatTag;
  // The expected answer for the input side, asked with the three values above.
  bool SinkTakes;
  // Whether the filter is offered for a fixed I420 picture. It can differ from
  // InUncompressedVideoList: videoflip takes the picture but is no converter.
  bool TakesI420Picture;
};
// Adds kind and tag to the name, since two factories appear in more than one row.
void PrintTo(const TFilterCase& C, std::ostream* Os) { *Os << C.Factory << " " << C.Kind << " " << C.FormatTag; }

class CatalogueFilters : public testing::TestWithParam<TFilterCase> {
 protected:
  static void SetUpTestSuite() {
    EnsureGStreamer();
    // A folder of its own keeps this table's cache apart from that of the name table.
    M = MakeInFolder("filters");
  }
  static void TearDownTestSuite() { delete M; }
  static TGlobal_streamingMEDIAObjectsManager* M;
};
TGlobal_streamingMEDIAObjectsManager* CatalogueFilters::M = nullptr;

TEST_P(CatalogueFilters, ListsAndFormatQuestionsFollowTheElementsPads) {
  const TFilterCase& c = GetParam();
  const TSysDevEnum& all = M->DevEnum_DirectShowFilters();
  const int32_t i = all.IndexOfFactory(c.Factory);
  if (i < 0) GTEST_SKIP() << c.Factory << " is not installed";
  // The lists hold the index, a point, two spaces and the name, so the expected text is put
  // together in the same way.
  const QString entry = QString::number(i) + QStringLiteral(".  ") + all.FilterFriendlyName(i);

  TIndexedNames uncompressed;
  M->AddUncompressedVideoInOutFiltersToStrings(all, uncompressed);
  EXPECT_EQ(Has(uncompressed, entry, i), c.InUncompressedVideoList) << entry.toStdString();

  // The format question goes to a live element and its pads, the lists to the entries of the
  // catalogue.
  gstown::TElement e = gstown::MakeElement(c.Factory);
  ASSERT_TRUE(e);
  EXPECT_EQ(TGlobal_streamingMEDIAObjectsManager::FilterSupportsFormat(e.get(), QString::fromLatin1(c.Kind),
                                                                       QString::fromLatin1(c.SubType), c.FormatTag,
                                                                       GST_PAD_SINK),
            c.SinkTakes);
  // Nothing takes a picture on the side that sends sound, nor sound where pictures leave.
  const bool video = QByteArray(c.Kind) == "video";
  // Asks with an empty subtype and a tag of 0, so the kind alone has to bring the refusal.
  EXPECT_FALSE(TGlobal_streamingMEDIAObjectsManager::FilterSupportsFormat(
      e.get(), QString::fromLatin1(video ? "audio" : "video"), QString(), 0, GST_PAD_SRC));

  // Fixed in format, size and rate, the way a decoder would hand a picture on.
  gstown::TCaps picture(gstown::Adopt,
                        gst_caps_from_string("video/x-raw,format=I420,width=320,height=240,framerate=25/1"));
  TIndexedNames takesPicture;
  M->AddMediaFormatCompatibleFiltersToStrings(picture.get(), all, takesPicture);
  EXPECT_EQ(Has(takesPicture, entry, i), c.TakesI420Picture) << entry.toStdString();
}

// The rows for one factory differ in a single point of interest: videoconvert is refused when the
// subtype speaks of sound, and audioconvert is refused for tag 0x55 even with an empty subtype,
// while it takes tag 3 with raw audio.
INSTANTIATE_TEST_SUITE_P(
    Installed, CatalogueFilters,
    testing::Values(TFilterCase{"videoconvert", true, "video", "video/x-raw", 0, true, true},
                    TFilterCase{"deinterlace", true, "video", "video/x-raw", 0, true, true},
                    TFilterCase{"videoflip", false, "video", "", 0, true, true},
                    TFilterCase{"videoconvert", true, "video", "audio/x-raw", 0, false, true},
                    TFilterCase{"audioconvert", false, "audio", "audio/x-raw", 3, true, false},
                    TFilterCase{"audioconvert", false, "audio", "", 0x55, false, false}));

}  // namespace
}  // namespace lvtest
