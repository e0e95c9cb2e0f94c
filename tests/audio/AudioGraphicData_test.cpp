// Waveform overviews: the stored file and its checks, the coarser levels, the read-out for
// painting, and the background builds with users coming and going.

#include "audio/AudioFixture.h"
#include "audio/QMT_AudioGraphicData.h"
#include "common/TestEnv.h"
#include "project/CommandList_Manager_Command.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace lvtest {
namespace {

// Checks the stored waveform overviews at two depths. The first tests call free functions: a
// header built in memory is judged against a source's file infos, and records are thinned into
// coarser levels. The later ones run a real manager on a temporary folder, where adding a file
// queues a pass for a background worker, so a test has to wait for idle before it looks at the
// overview, the stored file or the log. Times are in units of 100 ns, 10,000,000 to the second.
constexpr int64_t kSec = 10'000'000;

QByteArray Header(int32_t Channels, int32_t Raster, const TByHandleFileInformation& Source,
                  const QString& Kennung = QStringLiteral("ORV_AudioGraphicData[1.00]")) {
  TAudioGraphicDataStreamHeaderInfos h{};
  // The identification is 26 UTF-16 characters, so 52 bytes are copied, without a terminating
  // zero. A Kennung passed in must have that length too, as the variants below do.
  std::memcpy(h.AGDStreamKennung, Kennung.utf16(), 52);
  h.CachedSourceByHandleFileInfos = ToAGDByHandleFileInfos(Source);
  h.NumAudioChannels = Channels;
  h.GraphicDataPeakRaster_Hz = Raster;
  return QByteArray(reinterpret_cast<const char*>(&h), sizeof(h));
}

TByHandleFileInformation Source() {
  TByHandleFileInformation s{};
  s.nFileSizeLow = 1234;
  s.ftLastWriteTime = 99;
  s.ftCreationTime = 77;
  return s;
}

struct CheckCase {
  const char* Name;
  QByteArray File;
  const char* Reason;  // empty: valid
};
void PrintTo(const CheckCase& C, std::ostream* Os) { *Os << C.Name; }

class AGDFileCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(AGDFileCheck, GivesTheReasonForDeletion) {
  EXPECT_EQ(CheckAudioGraphicDataFile(GetParam().File, Source()), QString::fromLatin1(GetParam().Reason));
}


// Each rejected file differs from a valid one in one respect, so the reason can be tied to one
// check. Size and channel limits are tested right at the edge: 111 bytes against a header of 112,
// and 0 and 22 channels against the range 1 to 21.
INSTANTIATE_TEST_SUITE_P(
    Files, AGDFileCheck,
    testing::Values(
        CheckCase{"Valid", Header(2, 1000, Source()) + QByteArray(20, '\x10'), ""},
        CheckCase{"HeaderOnlyIsValid", Header(2, 1000, Source()), ""},
        CheckCase{"IdentificationIgnoresCase",
                  Header(2, 1000, Source(), QStringLiteral("orv_audiographicdata[1.00]")), ""},
        CheckCase{"TooSmall", Header(2, 1000, Source()).left(111), "Broken chache file (too small)"},
        CheckCase{"WrongIdentification", Header(2, 1000, Source(), QStringLiteral("ORV_AudioGraphicData[2.00]")),
                  "Wrong identification"},
        CheckCase{"Raster500", Header(2, 500, Source()), "Wrong graphic resolution[500Hz]"},
        // A count below 1 was a divisor; above 21 it overran the painting arrays.
        CheckCase{"NoChannels", Header(0, 1000, Source()), "Wrong channel count[0]"},
        CheckCase{"TooManyChannels", Header(22, 1000, Source()), "Wrong channel count[22]"},
        CheckCase{"SourceSizeChanged",
                  [] {
                    TByHandleFileInformation s = Source();
                    s.nFileSizeLow = 1;
                    return Header(2, 1000, s);
                  }(),
                  "Source file changed"},
        CheckCase{"SourceWriteTimeChanged",
                  [] {
                    TByHandleFileInformation s = Source();
                    s.ftLastWriteTime = 100;
                    return Header(2, 1000, s);
                  }(),
                  "Source file changed"}),
    [](const testing::TestParamInfo<CheckCase>& I) { return std::string(I.param.Name); });

TEST(AGDLevels, AStereoMinuteHasFiveSubLevelsOfMaxima) {
  // One minute at 1000 records a second is 60000 records of one byte per channel, hence 120000
  // bytes. The two channels of the loud record get different values, so a mix-up would show.
  QByteArray records(120000, '\0');
  records[2 * 12345] = char(150);
  records[2 * 12345 + 1] = char(40);
  const std::vector<QByteArray> levels = BuildAudioGraphicDataSubLevels(records, 2);
  ASSERT_EQ(levels.size(), 5u);
  // A level has a tenth of the records of the one before, rounded up: 6 records become 1, not 0.
  const int want[] = {6000, 600, 60, 6, 1};
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(levels[k].size(), want[k] * 2) << "level " << k + 1;
    // The loud record moves to index 1234, 123, 12, 1 and 0 on levels 1 to 5 and must keep its 150
    // there, which an average would lose. The cast matters because char may be signed.
    EXPECT_EQ(uint8_t(levels[k][int(12345 / int(std::pow(10, k + 1))) * 2]), 150) << "level " << k + 1;
    EXPECT_EQ(uint8_t(levels[k][int(12345 / int(std::pow(10, k + 1))) * 2 + 1]), 40) << "level " << k + 1;
  }
}

// A peak above 1.275 wrapped round to a quiet byte.
TEST(AGDLevels, PeaksSaturateInsteadOfWrapping) {
  // One unit is 0.005, so 1.275 is the last value that fits. 1.28 would be 256 and is held at 255;
  // 0.0049 gives 0.98, which is cut to 0.
  EXPECT_EQ(AudioGraphicDataByte(1.0), 200);
  EXPECT_EQ(AudioGraphicDataByte(1.28), 255);
  EXPECT_EQ(AudioGraphicDataByte(1.5), 255);
  EXPECT_EQ(AudioGraphicDataByte(0.0049), 0);
  EXPECT_EQ(AudioGraphicDataByte(-0.5), 0);
}

// ---- overviews on a running manager ----

class Overviews : public testing::Test {
 protected:
  void SetUp() override {
    StartLogRecorder();
    Dir = NewTempDir();
    Manager = std::make_unique<TQMT_AudioGraphicDataStreamReaderManager>(Dir + QStringLiteral("/cache"));
    User.reset(TCustomCommand::CreateCommand<TCustomCommand>(nullptr));
  }
  void TearDown() override {
    if (Overview) Manager->ReleaseAudioGraphicDataStream(Overview, User.get());
    // Members are destroyed in reverse order, which would take User before Manager. Resetting the
    // manager here ends it while the command it was given is still alive.
    Manager.reset();
  }
  // A request stays queued until the worker takes it as its running pass: idle once both are done.
  bool WaitIdle(int Seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (Manager->Idle()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Overview is filled by the first call; a repeated call for the same file queues another check
  // of what is stored.
  void Add(const QString& File) { Manager->AddOrUpdateAudioGraphicDataStream(Overview, File, User.get(), 0); }
  // Puts a stored overview in place for File, as an earlier run would have left it.
  void Plant(const QString& File, const QByteArray& Bytes) {
    // A first pass is run to get an Overview and the name of its stored file. The planted bytes
    // are judged on the next pass, so callers must add the file again.
    Add(File);
    ASSERT_TRUE(WaitIdle());
    const QString path = Overview->GraphicDataFileName();
    QFile::remove(path);
    ASSERT_TRUE(WriteFile(path, Bytes));
  }
  QString Dir;
  std::unique_ptr<TQMT_AudioGraphicDataStreamReaderManager> Manager;
  std::unique_ptr<TCustomCommand> User;
  // Not owned: the manager creates it and frees it once its last user is released.
  TQMT_AudioGraphicDataStreamReader* Overview = nullptr;
};

TEST_F(Overviews, AStereoMinuteIsBuiltWithItsLevelsAndTouchingTheSourceRebuildsIt) {
  const QString src = WriteWav(Dir + QStringLiteral("/minute.wav"), Sine(8000, 2, 60.0, 50, 0.5), wk16);
  Add(src);
  ASSERT_TRUE(WaitIdle(120));
  ASSERT_TRUE(Overview->DataReady());
  ASSERT_TRUE(Overview->DataAvailable());
  const QString agd = Overview->GraphicDataFileName();
  // A header of 112 bytes plus 60 s × 1000 records × 2 channels = 120000.
  EXPECT_EQ(QFileInfo(agd).size(), 120112);
  EXPECT_EQ(Overview->SubLevelCount(), 5);
  EXPECT_EQ(Overview->SubLevelSize(1), 12000);
  EXPECT_EQ(Overview->SubLevelSize(5), 2);
  EXPECT_TRUE(Logged(QStringLiteral("FINISHED(True)")));
  EXPECT_FALSE(Logged(QStringLiteral("FINISHED(False)")));
  float mono[4097];
  float channels[4097][21];
  int32_t n = 0;
  // 100 pixels over 60 s cover 600 records each, so a pixel shows the peak of the tone and not a
  // chance sample of it.
  ASSERT_TRUE(Overview->ReadGraphicDataSamples(100, 0, 60 * kSec, 0, 0, mono, channels, 2, n));
  EXPECT_EQ(n, 2);
  EXPECT_NEAR(channels[10][0], 0.5, 0.02);
  EXPECT_NEAR(mono[99], 0.5, 0.02);

  // A new version of the source: other size and write time.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Half the length and half the amplitude, so an overview left from the first version would fail
  // on size as well as on level.
  WriteWav(src, Sine(8000, 2, 30.0, 50, 0.25), wk16);
  Add(src);
  ASSERT_TRUE(WaitIdle(120));
  EXPECT_TRUE(Logged(QStringLiteral("Source file changed")));
  EXPECT_EQ(QFileInfo(agd).size(), 112 + 2 * 30000);
  ASSERT_TRUE(Overview->ReadGraphicDataSamples(100, 0, 30 * kSec, 0, 0, mono, channels, 2, n));
  EXPECT_NEAR(channels[10][0], 0.25, 0.02);
}

// Bytes is a function because the header must carry the file infos of a source that is written
// while the test runs.
struct PlantCase {
  const char* Name;
  std::function<QByteArray(const TByHandleFileInformation&)> Bytes;
  const char* Reason;
};
void PrintTo(const PlantCase& C, std::ostream* Os) { *Os << C.Name; }
class BadStoredOverview : public Overviews, public testing::WithParamInterface<PlantCase> {};

TEST_P(BadStoredOverview, IsDeletedOnTheNextPass) {
  const QString src = Dir + QStringLiteral("/not-audio.wav");
  // Text cannot be decoded as sound, so no new overview takes the place of the deleted one.
  ASSERT_TRUE(WriteFile(src, QByteArray("text, not sound")));
  Plant(src, QByteArray());
  TByHandleFileInformation s;
  // The planted header gets the real infos of the source; otherwise the pass could report a
  // changed source instead of the reason under test.
  ReadByHandleFileInfos(src, s);
  const QString path = Overview->GraphicDataFileName();
  ASSERT_TRUE(WriteFile(path, GetParam().Bytes(s)));
  Add(src);
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(Logged(QStringLiteral("]: ") + QString::fromLatin1(GetParam().Reason)));
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_FALSE(Overview->DataAvailable());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadStoredOverview,
    testing::Values(PlantCase{"Raster500", [](const TByHandleFileInformation& s) { return Header(2, 500, s); },
                              "Wrong graphic resolution[500Hz]"},
                    PlantCase{"Size111", [](const TByHandleFileInformation& s) { return Header(2, 1000, s).left(111); },
                              "Broken chache file (too small)"},
                    PlantCase{"NoChannels", [](const TByHandleFileInformation& s) { return Header(0, 1000, s) + QByteArray(50, 'x'); },
                              "Wrong channel count[0]"}),
    [](const testing::TestParamInfo<PlantCase>& I) { return std::string(I.param.Name); });

TEST_F(Overviews, AnHourOn1000PixelsReadsSubLevel3AndOversizedRequestsAreClamped) {
  const QString src = Dir + QStringLiteral("/hour.wav");
  ASSERT_TRUE(WriteFile(src, QByteArray("placeholder")));
  Plant(src, QByteArray());
  TByHandleFileInformation s;
  ReadByHandleFileInfos(src, s);
  QByteArray records(3'600'000 * 2, char(20));
  // The loud record lies at 30 minutes, which is pixel 500 of 1000. With 200 units to full scale
  // it reads 1.0 and the others 0.1.
  records[2 * 1'800'000] = char(200);
  ASSERT_TRUE(WriteFile(Overview->GraphicDataFileName(), Header(2, 1000, s) + records));
  Add(src);
  ASSERT_TRUE(WaitIdle());
  ASSERT_TRUE(Overview->DataAvailable());
  // Static, because the channel array alone takes 4097 × 21 × 4 = 344148 bytes, a lot for a stack.
  static float mono[4097];
  static float channels[4097][21];
  int32_t n = 0;
  ASSERT_TRUE(Overview->ReadGraphicDataSamples(1000, 0, 3600 * kSec, 0, 0, mono, channels, 2, n));
  // A pixel spans 3600 records. Level 3 has one record for 1000, so 3.6 fall on a pixel; level 4,
  // with one for 10000, would be coarser than the pixels.
  EXPECT_EQ(Overview->LastReadLevel(), 3);
  EXPECT_FLOAT_EQ(mono[500], 1.0f);
  EXPECT_FLOAT_EQ(mono[10], 0.1f);
  // The arrays hold 4097 pixels of 21 channels; more used to write past them.
  EXPECT_TRUE(Overview->ReadGraphicDataSamples(100000, 0, 3600 * kSec, 0, 0, mono, channels, 64, n));
  EXPECT_FLOAT_EQ(mono[4096], 0.1f);
}

// The pass held a bare pointer: the last user leaving mid-build freed the overview under it.
TEST_F(Overviews, TheLastUserLeavingMidPassIsSafe) {
  const QString src = WriteWav(Dir + QStringLiteral("/long.wav"), Noise(48000, 2, 40.0, 3), wk16);
  Add(src);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // A text here shows that the worker has taken the request; releasing earlier would test the
  // queue and not a running pass.
  while (Manager->Info_ActualInfoStr().isEmpty() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_FALSE(Manager->Info_ActualInfoStr().isEmpty()) << "the build should be running";
  Manager->ReleaseAudioGraphicDataStream(Overview, User.get());
  EXPECT_EQ(Overview, nullptr);
  EXPECT_TRUE(WaitIdle(120));
  // A new user gets a fresh overview that works.
  Add(src);
  EXPECT_TRUE(WaitIdle(120));
  EXPECT_TRUE(Overview->DataAvailable());
}

TEST_F(Overviews, QueuingTheSameFileTwiceGivesOnePassAndReleasingTheOnlyUserFreesIt) {
  const QString src = WriteWav(Dir + QStringLiteral("/short.wav"), Sine(8000, 1, 2.0, 50), wk16);
  TQMT_AudioGraphicDataStreamReader* second = nullptr;
  std::unique_ptr<TCustomCommand> other(TCustomCommand::CreateCommand<TCustomCommand>(nullptr));
  // While paused, the worker cannot take the first request before the second arrives; otherwise
  // two passes might run and the count of BEGIN lines would vary.
  Manager->SetPause(true);
  Add(src);
  Manager->AddOrUpdateAudioGraphicDataStream(second, src, other.get(), 0);
  EXPECT_EQ(second, Overview);
  EXPECT_EQ(Overview->UsingCommandCount(), 2);
  Manager->SetPause(false);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(LoggedLines().filter(QStringLiteral("BEGIN")).size(), 1);
  Manager->ReleaseAudioGraphicDataStream(second, other.get());
  EXPECT_EQ(Overview->UsingCommandCount(), 1);
}

}  // namespace
}  // namespace lvtest
