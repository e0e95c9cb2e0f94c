// The wave document on files written here: creation, RIFF reading of good and bad files, the
// peak and level files against a brute-force scan, and the edit operations.

#include "audio/AudioFixture.h"
#include "audio/SetNewWaveSettingsDialog.h"
#include "audio/WaveDatei.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/SearchPath_Manager.h"
#include "common/LogCapture.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "ui/ORVDialogMessage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so callers that need
// the difference check the size or QFileInfo::exists.
QByteArray ReadAll(const QString& Name) {
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Copies the bytes instead of casting the pointer, since chunk fields may lie unaligned. The value
// comes out in host byte order, which matches RIFF's little-endian fields on a little-endian
// machine. Offset + 4 must lie within B.
uint32_t U32At(const QByteArray& B, int Offset) {
  uint32_t v = 0;
  std::memcpy(&v, B.constData() + Offset, 4);
  return v;
}

// A 16-bit file of the given interleaved samples, written by hand.
QString WriteWave16(const QString& Name, int Channels, int Rate, const std::vector<int16_t>& Samples) {
  const TWaveFormatEx f = MakePcm16Format(uint16_t(Channels), uint32_t(Rate));
  // The header wants the data size in bytes over both channels: 1000 stereo frames are 2000
  // samples, so 4000 bytes.
  std::vector<uint8_t> h = MakeWaveHeader(f, uint32_t(Samples.size() * 2));
  QFile out(Name);
  // EXPECT rather than ASSERT, because the fatal form needs a function returning void. The stream
  // is flushed and closed when the function returns, so the caller can open the file by the
  // returned name at once.
  EXPECT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(reinterpret_cast<const char*>(h.data()), qint64(h.size()));
  out.write(reinterpret_cast<const char*>(Samples.data()), qint64(Samples.size() * 2));
  return Name;
}

// Despite the name, this gives repeatable pseudo-random samples, not a rising line. The same seed
// gives the same data in each run, and different seeds tell two files apart when an edit joins
// them. The unsigned arithmetic wraps by design.
std::vector<int16_t> Ramp(int Frames, int Channels, int Seed = 1) {
  std::vector<int16_t> s(size_t(Frames) * Channels);
  uint32_t x = uint32_t(Seed) * 2654435761u;
  for (auto& v : s) {
    x = x * 1664525u + 1013904223u;
    // Takes the upper 16 bits of the state and moves them from 0..65535 to -32768..32767.
    v = int16_t(int32_t(x >> 16) - 32768);
    // Keeps the samples within plus or minus 32767, the range the clipping tests expect of
    // processed samples, so no input lies outside what an edit may produce.
    if (v == -32768) v = -32767;
  }
  return s;
}

// Reads Count frames from frame From and cuts the vector to what was really read. ReadSamples
// takes its capacity in bytes but returns frames. Asking for 10 stereo frames with 5 left gives 10
// samples, so a comparison also catches a wrong file length.
std::vector<int16_t> ReadFrames(TWaveDatei& D, int From, int Count) {
  std::vector<int16_t> s(size_t(Count) * D.Channels());
  const int got = D.ReadSamples(From, Count, s.data(), int(s.size() * 2));
  s.resize(size_t(got) * D.Channels());
  return s;
}

// Gives each test its own folder, manager and list of message boxes. Documents declared in a test
// body are destroyed before TearDown, while the manager they point to still exists; the manager in
// turn goes before the folder, as members are destroyed in reverse order.
class WaveDateiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    TempPath = Dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(TempPath);
    // Answers a message box as soon as it is shown, so no test waits for an operator, and records
    // it as "title|text". A test that expects silence checks that Boxes is empty.
    TORVDialogWithTimeOut::SetShownHook([this](TORVDialogWithTimeOut* Box) {
      Boxes << Box->windowTitle() + QStringLiteral("|") + BoxText(Box);
      Box->Press(Answer);
    });
  }
  void TearDown() override {
    // The hook captured this fixture by pointer and outlives it unless cleared here; a box in a
    // later test would then write into a destroyed object.
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    // The free-space query is shared by the whole class. Clearing it here also works when a failed
    // ASSERT leaves the test early.
    TWaveDatei::SetFreeBytesQuery(nullptr);
  }
  // Joins the text of the labels without separators, so tests compare whole strings just for
  // simple boxes and otherwise look for a part.
  static QString BoxText(TORVDialogWithTimeOut* Box) {
    QString all;
    for (QLabel* l : Box->findChildren<QLabel*>()) all += l->text();
    return all;
  }
  QString Path(const QString& Name) const { return Dir.filePath(Name); }

  QTemporaryDir Dir;
  TGlobalWaveDateiManager Manager;
  QStringList Boxes;
  // Read when a box is shown, not when the hook is set, so a test may change it between two calls.
  int32_t Answer = IDOK;
};

// ---- creation -------------------------------------------------------------------------------

struct TCreateCase {
  int Channels;
  int Rate;
};
class WaveCreate : public WaveDateiTest, public ::testing::WithParamInterface<TCreateCase> {};

// Creates a file, checks what the document reports, then checks the raw bytes on disk field by
// field. The raw read comes after the inner scope, when both documents are destroyed.
TEST_P(WaveCreate, MakesTwoHundredSilentFramesWithAnEighteenByteFormat) {
  const TCreateCase c = GetParam();
  const QString name = Path(QStringLiteral("new.wav"));
  {
    TWaveDatei d(&Manager);
    ASSERT_TRUE(d.CreateWaveDatei(name, c.Channels, c.Rate, false));
    EXPECT_EQ(d.WaveDateiSamples(), 200);
    EXPECT_EQ(d.SampleRate(), c.Rate);
    EXPECT_EQ(d.IsStereo(), c.Channels == 2);
    EXPECT_TRUE(d.ReadOnly());
    // A second creation without leave to delete refuses and keeps the file.
    TWaveDatei other(&Manager);
    EXPECT_FALSE(other.CreateWaveDatei(name, c.Channels, c.Rate, false));
  }
  const QByteArray b = ReadAll(name);
  // 200 frames of 2 bytes per channel: 400 bytes for mono, 800 for stereo.
  const int dataBytes = 200 * 2 * c.Channels;
  // 46 bytes come before the samples: 12 for RIFF and WAVE, 8 + 18 for the format chunk and 8 for
  // the data chunk's header. A stereo file is thus 846 bytes.
  ASSERT_EQ(b.size(), 46 + dataBytes);
  EXPECT_EQ(b.left(4), "RIFF");
  // The RIFF size leaves out its own tag and size field, so it is the file length less 8: 838 for
  // the 846-byte stereo file.
  EXPECT_EQ(U32At(b, 4), uint32_t(38 + dataBytes));
  EXPECT_EQ(b.mid(12, 4), "fmt ");
  EXPECT_EQ(U32At(b, 16), 18u);
  EXPECT_EQ(U32At(b, 24), uint32_t(c.Rate));
  // Bytes per second: 48000 frames of 4 bytes give 192000 for stereo.
  EXPECT_EQ(U32At(b, 28), uint32_t(c.Rate * 2 * c.Channels));
  EXPECT_EQ(b.mid(38, 4), "data");
  EXPECT_EQ(U32At(b, 42), uint32_t(dataBytes));
  EXPECT_EQ(b.mid(46), QByteArray(dataBytes, '\0'));
}

INSTANTIATE_TEST_SUITE_P(Formats, WaveCreate,
                         ::testing::Values(TCreateCase{1, 44100}, TCreateCase{2, 44100}, TCreateCase{1, 48000},
                                           TCreateCase{2, 48000}));

// Leave to delete is given in both calls, so an existing file cannot be the reason for the
// refusal. The wrong channel count must also leave no file behind.
TEST_F(WaveDateiTest, CreationRefusesOtherExtensionsAndChannelCounts) {
  TWaveDatei d(&Manager);
  EXPECT_FALSE(d.CreateWaveDatei(Path(QStringLiteral("a.wax")), 2, 48000, true));
  EXPECT_FALSE(d.CreateWaveDatei(Path(QStringLiteral("a.wav")), 3, 48000, true));
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("a.wav"))));
}

// ---- reading outside files --------------------------------------------------------------------

// A computer following a LAN-group server has nobody at it: the refusal is logged, no box waits.
TEST_F(WaveDateiTest, AFollowingComputerLogsTheFormatRefusalInsteadOfAsking) {
  struct TFollower final : ILANGroupHook {
    bool ClientIsEnabled() override { return true; }
  } follower;
  // The hook points to a local object, so it is cleared right after the call under test, before
  // the checks.
  SetLANGroupHook(&follower);
  lvtest::TLogCapture log;
  const QString name = lvtest::WriteWav(Path(QStringLiteral("float.wav")), lvtest::Sine(48000, 2, 0.01, 440), lvtest::wkFloat);
  TWaveDatei d(&Manager);
  d.SetWaveDateiName(name);
  SetLANGroupHook(nullptr);
  EXPECT_FALSE(d.IsOpen());
  EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(u'\n').toStdString();
  EXPECT_TRUE(log.Contains(QStringLiteral("Wrong WAVE-format - Only 16bit wave files in PCM format can be used.")));
}

// A sample format that cannot be used is refused with one box, and the document drops the file
// name, so it does not look assigned while nothing is open.
TEST_F(WaveDateiTest, OtherSampleFormatsAreRefusedWithTheFormatMessage) {
  const lvtest::TSignal s = lvtest::Sine(48000, 2, 0.01, 440);
  for (lvtest::TWavKind kind : {lvtest::wk8, lvtest::wk24, lvtest::wkFloat}) {
    // Each kind must show its own single box, so the ones from the round before are dropped.
    Boxes.clear();
    const QString name = lvtest::WriteWav(Path(QStringLiteral("k%1.wav").arg(int(kind))), s, kind);
    TWaveDatei d(&Manager);
    d.SetWaveDateiName(name);
    EXPECT_FALSE(d.IsOpen()) << kind;
    EXPECT_TRUE(d.WaveDateiName().isEmpty());
    ASSERT_EQ(Boxes.size(), 1) << kind;
    EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("Wrong WAVE-format|")));
    EXPECT_TRUE(Boxes[0].contains(QStringLiteral("Only 16bit wave files in PCM format can be used.")));
  }
  // Extensible (tag 0xFFFE) 16-bit.
  QByteArray b = lvtest::WavBytes(s, lvtest::wk16);
  // The format tag sits at offset 20, low byte first, so FE FF reads as 0xFFFE. The other bytes
  // still describe plain 16-bit samples, so the refusal rests on the tag alone.
  b[20] = char(0xFE);
  b[21] = char(0xFF);
  QFile f(Path(QStringLiteral("ext.wav")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(b);
  // Puts the buffered bytes on disk before the document opens the file by name.
  f.close();
  Boxes.clear();
  TWaveDatei d(&Manager);
  d.SetWaveDateiName(f.fileName());
  EXPECT_FALSE(d.IsOpen());
  EXPECT_EQ(Boxes.size(), 1);
}

struct TBadCase {
  const char* Name;
  // Gets the bytes of a valid file and returns the damaged bytes that replace them.
  std::function<QByteArray(QByteArray)> Mangle;
  int ExpectFrames;  // -1: stays unopened
};

class WaveBadInput : public WaveDateiTest, public ::testing::WithParamInterface<TBadCase> {};

// Writes a valid file of 1000 stereo frames, damages it, and opens it. Damage is handled quietly:
// the document either stays closed or offers the whole frames it can find, without a message box.
TEST_P(WaveBadInput, OpensWithWhatTheFileHoldsOrNotAtAll) {
  const TBadCase c = GetParam();
  const QString name = Path(QStringLiteral("bad.wav"));
  WriteWave16(name, 2, 48000, Ramp(1000, 2));
  // Kept for the comparison at the end, which shows that opening did not repair the header on
  // disk.
  QByteArray b = c.Mangle(ReadAll(name));
  {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
  }
  {
    TWaveDatei d(&Manager);
    d.SetWaveDateiName(name);
    if (c.ExpectFrames < 0) {
      EXPECT_FALSE(d.IsOpen());
    } else {
      ASSERT_TRUE(d.IsOpen());
      EXPECT_EQ(d.WaveDateiSamples(), c.ExpectFrames);
      // Room for 2000 stereo frames, 8000 bytes, which is more than the file holds. The read must
      // stop at the end of the data instead of trusting the declared size.
      std::vector<int16_t> buf(4000);
      EXPECT_LE(d.ReadSamples(0, 2000, buf.data(), 8000), c.ExpectFrames);
    }
  }
  // Opening to read never writes the file.
  EXPECT_EQ(ReadAll(name), b);
  // Unlike a well-formed file in the wrong sample format, a damaged one brings up no message.
  EXPECT_TRUE(Boxes.isEmpty());
}

// Takes the array by value, so the caller's bytes stay as they were. The length does not change,
// and Offset + 4 must lie within it.
QByteArray SetU32(QByteArray B, int Offset, uint32_t V) {
  std::memcpy(B.data() + Offset, &V, 4);
  return B;
}

// Offsets in the undamaged file: 12 the format tag, 16 its size, 38 the data tag, 42 its size, 46
// the first sample. Sizes beyond the end of the file are cut to what is there. "TruncatedData"
// keeps 2003 bytes of samples: 500 whole frames of 4 bytes, and the 3 left over do not count.
INSTANTIATE_TEST_SUITE_P(
    Files, WaveBadInput,
    ::testing::Values(
        TBadCase{"Empty", [](QByteArray) { return QByteArray(); }, -1},
        TBadCase{"Garbage", [](QByteArray B) { return QByteArray(B.size(), 'x'); }, -1},
        TBadCase{"NoRiff", [](QByteArray B) { return B.replace(0, 4, "RIFX"); }, -1},
        TBadCase{"NoFmt", [](QByteArray B) { return B.replace(12, 4, "junk"); }, -1},
        TBadCase{"ShortFmt", [](QByteArray B) { return SetU32(B.left(28), 16, 12) + B.mid(38); }, -1},
        TBadCase{"NoData", [](QByteArray B) { return B.replace(38, 4, "junk"); }, -1},
        TBadCase{"DataDeclaredHuge", [](QByteArray B) { return SetU32(B, 42, 0xFFFFFFFFu); }, 1000},
        TBadCase{"DataLongerThanFile", [](QByteArray B) { return SetU32(B, 42, 100000); }, 1000},
        TBadCase{"TruncatedData", [](QByteArray B) { return B.left(46 + 4 * 500 + 3); }, 500},
        TBadCase{"DataSizeZero", [](QByteArray B) { return SetU32(B, 42, 0); }, 0},
        TBadCase{"OddChunkBeforeData",
                 [](QByteArray B) {
                   // A chunk with the odd size 3 takes 12 bytes: 8 of header, 3 of content and a
                   // pad byte. A reader that forgets the pad byte looks for the data chunk one
                   // byte early. The literal is split so that "abc" is not read as part of the hex
                   // escape, and the length is given because the text holds zeros.
                   QByteArray junk("LIST\x03\x00\x00\x00" "abc\x00", 12);
                   // The chunk goes in right before the data tag, and the RIFF size grows by the
                   // same 12 bytes, so the file stays well formed.
                   return SetU32(B.left(38) + junk + B.mid(38), 4, U32At(B, 4) + 12);
                 },
                 1000}),
    [](const ::testing::TestParamInfo<TBadCase>& I) { return std::string(I.param.Name); });

// ---- writing and peaks --------------------------------------------------------------------------

// The peak record of frames [From, From + Count) from the samples, as a scan of the file gives.
TWaveGraphicSample Brute(const std::vector<int16_t>& S, int Channels, int64_t From, int64_t Count, int16_t Start) {
  const int64_t frames = int64_t(S.size()) / Channels;
  // The last record of a level is usually partial. With 3300000 frames, the third record of
  // 1600000 starts at 3200000 and covers the remaining 100000.
  Count = std::min(Count, frames - From);
  // A start beyond the end makes the count negative; it is raised to zero so that no sample is
  // read.
  return PeakOfSamples(S.data() + From * Channels, std::max<int64_t>(0, Count), Channels, Start);
}

// Compares all four peaks, for mono files too, so the right-hand values must also follow what
// PeakOfSamples gives for one channel.
bool SameRecord(const TWaveGraphicSample& A, const TWaveGraphicSample& B) {
  return A.lp == B.lp && A.lm == B.lm && A.rp == B.rp && A.rm == B.rm;
}

// Writes a long file in pieces, then compares the peak file and the three level files record by
// record with a direct scan. After closing, it checks the header sizes and which side files stay.
TEST_F(WaveDateiTest, WritingPastTheEndExtendsTheFileAndKeepsEveryPeakLevel) {
  const QString name = Path(QStringLiteral("w.wav"));
  TWaveDatei d(&Manager);
  ASSERT_TRUE(d.CreateWaveDatei(name, 2, 48000, false));
  // A bit over two level-3 records, in uneven pieces.
  const int frames = 3300000;
  const std::vector<int16_t> s = Ramp(frames, 2, 7);
  for (int at = 0; at < frames;) {
    // 16421 frames a piece, so pieces do not end on the 200-frame record borders in general and a
    // record's peaks must be gathered over two writes. The last piece holds the remaining 15800.
    const int n = std::min(65536 / 4 + 37, frames - at);
    ASSERT_EQ(d.WriteSamples(at, n, s.data() + size_t(at) * 2, n * 4), n);
    at += n;
  }
  // Creation left the document read-only; the first write switched it to writing.
  EXPECT_FALSE(d.ReadOnly());
  EXPECT_EQ(d.WaveDateiSamples(), frames);
  // Asks for 10 frames with 5 left, so the result must be the last 5 frames, which are 10 samples.
  EXPECT_EQ(ReadFrames(d, frames - 5, 10), std::vector<int16_t>(s.end() - 10, s.end()));
  // The level files follow when the editor rebuilds them after recording.
  d.OpenTempGrafikFiles(true);
  // ".WIF" and the three level files against a scan of the samples.
  const int64_t per[4] = {200, 4000, 80000, 1600000};
  const QString files[4] = {d.GrafikDateiName(), d.ZusatzGrafikDateiName(1), d.ZusatzGrafikDateiName(2),
                            d.ZusatzGrafikDateiName(3)};
  EXPECT_TRUE(files[1].endsWith(QStringLiteral(".WI1")));
  EXPECT_TRUE(files[3].endsWith(QStringLiteral(".WI3")));
  for (int level = 0; level < 4; ++level) {
    const QByteArray b = ReadAll(files[level]);
    // Rounds up so that the partial last record counts: 16500, 825, 42 and 3 records for the four
    // levels. At level 2, 3300000 / 80000 is 41.25.
    const int64_t records = (frames + per[level] - 1) / per[level];
    ASSERT_EQ(b.size(), records * 8) << level;
    for (int64_t k = 0; k < records; ++k) {
      const TWaveGraphicSample want = Brute(s, 2, k * per[level], per[level], Balken);
      ASSERT_TRUE(SameRecord(GetRecord(reinterpret_cast<const uint8_t*>(b.constData()) + 8 * k), want))
          << "level " << level << " record " << k;
      // In the Balken style the lower peak does not rise above zero, even where the samples of a
      // record are all positive.
      ASSERT_LE(want.lm, 0);
    }
  }
  // A rebuild gives the same peak file.
  const QByteArray before = ReadAll(files[0]);
  // Recomputing the whole range from the samples must agree with the records gathered during
  // writing.
  d.Berechne_Grafikdaten(0, frames, false);
  EXPECT_EQ(ReadAll(files[0]).left(before.size()), before);
  // Closing writes the chunk sizes; the level files go.
  d.CloseFiles();
  const QByteArray w = ReadAll(name);
  // The sizes are checked after closing, because that is when they are written. The RIFF size is
  // the file length less 8.
  EXPECT_EQ(U32At(w, 4), uint32_t(w.size() - 8));
  EXPECT_EQ(U32At(w, 42), uint32_t(frames * 4));
  // The level files are temporary and go with the document; the ".WIF" file stays for the next
  // time the wave is opened.
  EXPECT_FALSE(QFileInfo::exists(files[1]));
  EXPECT_TRUE(QFileInfo::exists(files[0]));
}

TEST_F(WaveDateiTest, LineStyleLeavesPositivePeaksAboveZeroAndMaxValuesReset) {
  const QString name = Path(QStringLiteral("l.wav"));
  TWaveDatei d(&Manager);
  ASSERT_TRUE(d.CreateWaveDatei(name, 1, 44100, false));
  d.SetWaveDarstellung(Linie);
  d.SetWaveDarstellung(5);  // ignored
  EXPECT_EQ(d.WaveDarstellung(), Linie);
  // No sample is zero or negative, so a lower peak of 100 shows that the Linie style does not
  // start its scan from zero as Balken does.
  std::vector<int16_t> s(400, 100);
  s[10] = 3000;
  ASSERT_EQ(d.WriteSamples(0, 400, s.data(), 800), 400);
  TWaveGraphicSampleArray gs(1);
  // Positions count 10000 units per frame, so this range is the first 200 frames, put into the
  // single entry 0.
  ASSERT_TRUE(d.ReadGraphicSamples(gs, 0, 0, 0, 200 * 10000));
  EXPECT_EQ(gs[0].lm, 100);
  EXPECT_EQ(gs[0].lp, 3000);
  EXPECT_EQ(d.WrittenSamplesMaxValueL(), 3000);
  // Reading the maximum resets it, so the second call gives 0. A caller that needs the value twice
  // has to keep it.
  EXPECT_EQ(d.WrittenSamplesMaxValueL(), 0);
}

struct TLevelCase {
  int64_t FramesPerEntry;
  // -1 stands for reading the samples directly, 0 for the ".WIF" file and 1 to 3 for the level
  // files.
  int32_t Level;
};
class WaveLevelChoice : public WaveDateiTest, public ::testing::WithParamInterface<TLevelCase> {};

// Checks which level a zoom step picks, then rebuilds each entry of the view by scanning the same
// frames directly.
TEST_P(WaveLevelChoice, StepPicksTheCoarsestLevelThatFitsAndFoldsItsRecords) {
  const TLevelCase c = GetParam();
  TWaveDatei d(&Manager);
  ASSERT_TRUE(d.CreateWaveDatei(Path(QStringLiteral("g.wav")), 1, 48000, false));
  const int frames = 3300000;
  const std::vector<int16_t> s = Ramp(frames, 1, 3);
  ASSERT_EQ(d.WriteSamples(0, frames, s.data(), frames * 2), frames);
  d.OpenTempGrafikFiles(true);
  const int64_t step = c.FramesPerEntry * 10000;
  ASSERT_EQ(d.SelectGraphicFileLevel(step), c.Level);
  const int entries = 3;
  TWaveGraphicSampleArray gs;
  // The last entry is included, so 0 to 3 are four entries. The array starts empty and the call
  // has to size it before the loop below reads it.
  ASSERT_TRUE(d.ReadGraphicSamples(gs, 0, entries, 0, step * entries));
  const int64_t per[4] = {200, 4000, 80000, 1600000};
  for (int i = 0; i <= entries; ++i) {
    const int64_t f = c.FramesPerEntry * i;
    // At 1600000 frames per entry the last one starts at frame 4800000, beyond the end, and is not
    // compared.
    if (f >= frames) continue;
    TWaveGraphicSample want;
    if (c.Level < 0) {
      // From the samples, an entry reaches one frame into the next, up to 200 frames: a step of 1
      // scans 2 frames, a step of 200 scans 200.
      want = Brute(s, 1, f, std::min<int64_t>(200, c.FramesPerEntry + 1), Balken);
    } else {
      const int64_t p = per[c.Level];
      // The number of records folded into one entry is the step rounded to whole records, between
      // 1 and 200. A step of 3999 frames over records of 200 is 19.995, so 20 records.
      const int64_t count = std::clamp<int64_t>(std::llround(double(c.FramesPerEntry) / double(p)), 1, 200);
      // An entry starts at the record that contains its frame. With a step of 201, entry 1 is at
      // frame 201 and uses the record of frames 200 to 399.
      want = Brute(s, 1, f / p * p, count * p, Balken);
    }
    EXPECT_TRUE(SameRecord(gs[size_t(i)], want)) << "entry " << i;
  }
}

// The steps lie on both sides of the borders: 200 still reads samples while 201 uses level 0, and
// 3999 uses level 0 while 4000 moves on to level 1.
INSTANTIATE_TEST_SUITE_P(Steps, WaveLevelChoice,
                         ::testing::Values(TLevelCase{1, -1}, TLevelCase{200, -1}, TLevelCase{201, 0},
                                           TLevelCase{3999, 0}, TLevelCase{4000, 1}, TLevelCase{79999, 1},
                                           TLevelCase{80000, 2}, TLevelCase{1600000, 3}));

TEST_F(WaveDateiTest, ViewsOfAOneFrameFileOrPastTheEndAreEmpty) {
  const QString name = WriteWave16(Path(QStringLiteral("one.wav")), 1, 48000, {1234});
  TWaveDatei d(&Manager);
  d.SetWaveDateiName(name);
  ASSERT_TRUE(d.IsOpen());
  // Filled with 5 so that the check for 0 proves the failed call cleared the entry rather than
  // left it alone.
  TWaveGraphicSampleArray gs(3, TWaveGraphicSample{5, 5, 5, 5});
  EXPECT_FALSE(d.ReadGraphicSamples(gs, 0, 2, 0, 10000));
  EXPECT_EQ(gs[1].lp, 0);
  const QString two = WriteWave16(Path(QStringLiteral("two.wav")), 1, 48000, {1, 2, 3});
  d.SetWaveDateiName(two);
  // The file has frames 0 to 2, so a view that starts at frame 3 begins just past the end.
  EXPECT_FALSE(d.ReadGraphicSamples(gs, 0, 2, 3 * 10000, 5 * 10000));
  EXPECT_TRUE(d.ReadGraphicSamples(gs, 0, 2, 0, 3 * 10000));
}

// A peak file lying beside the wave under the same base name is taken as it is. Its peaks of 7 do
// not match the samples of 500, and the view shows 7 until Berechne_Grafikdaten scans the samples.
TEST_F(WaveDateiTest, AStalePeakFileIsUsedUntilARebuild) {
  const QString name = WriteWave16(Path(QStringLiteral("st.wav")), 1, 48000, std::vector<int16_t>(400, 500));
  {
    QFile wif(Path(QStringLiteral("st.WIF")));
    ASSERT_TRUE(wif.open(QIODevice::WriteOnly));
    // 400 frames need two records of 8 bytes, one per 200 frames.
    uint8_t rec[16];
    PutRecord(rec, {7, -7, 7, -7});
    PutRecord(rec + 8, {7, -7, 7, -7});
    wif.write(reinterpret_cast<const char*>(rec), 16);
  }
  TWaveDatei d(&Manager);
  d.SetWaveDateiName(name);
  TWaveGraphicSampleArray gs(1);
  // One entry over 400 frames is more than 200 per entry, so the view comes from the peak file and
  // not from the samples.
  ASSERT_TRUE(d.ReadGraphicSamples(gs, 0, 1, 0, 400 * 10000));
  EXPECT_EQ(gs[0].lp, 7);
  d.Berechne_Grafikdaten(0, 400, false);
  ASSERT_TRUE(d.ReadGraphicSamples(gs, 0, 1, 0, 400 * 10000));
  EXPECT_EQ(gs[0].lp, 500);
}

// ---- edits ----------------------------------------------------------------------------------------

struct TEditCase {
  const char* Name;
  int Channels;
  int N;  // this document's frames
  int M;  // the other file's frames (0: none)
  // Does the edit and tells whether it returned the expected result. When M is 0 no file exists at
  // Other.
  std::function<bool(TWaveDatei&, const QString& Other)> Run;
  // The expected frames from this document's (A) and the other file's (B) samples.
  std::function<std::vector<int16_t>(const std::vector<int16_t>& A, const std::vector<int16_t>& B, int Ch)> Expect;
};

std::vector<int16_t> Cat(std::initializer_list<std::vector<int16_t>> Parts) {
  std::vector<int16_t> out;
  for (const auto& p : Parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Takes the frames from From up to but not including To. Both must lie within S, as nothing is
// checked.
std::vector<int16_t> Slice(const std::vector<int16_t>& S, int Ch, int From, int To) {
  return std::vector<int16_t>(S.begin() + From * Ch, S.begin() + To * Ch);
}

class WaveEdit : public WaveDateiTest, public ::testing::WithParamInterface<TEditCase> {};

// Runs one edit on a fresh file and compares the frames read through the document, then the file
// on disk, with a result built from the original samples.
TEST_P(WaveEdit, GivesTheExpectedFrames) {
  const TEditCase c = GetParam();
  const std::vector<int16_t> a = Ramp(c.N, c.Channels, 11);
  // At least one frame even when the case has no second file, so Expect is handed a vector that is
  // not empty.
  const std::vector<int16_t> b = Ramp(std::max(c.M, 1), c.Channels, 12);
  const QString name = WriteWave16(Path(QStringLiteral("a.wav")), c.Channels, 48000, a);
  const QString other = c.M > 0 ? WriteWave16(Path(QStringLiteral("b.wav")), c.Channels, 48000,
                                              std::vector<int16_t>(b.begin(), b.begin() + c.M * c.Channels))
                                : Path(QStringLiteral("b.wav"));
  TWaveDatei d(&Manager);
  d.SetWaveDateiName(name);
  ASSERT_TRUE(d.IsOpen());
  ASSERT_TRUE(c.Run(d, other));
  const std::vector<int16_t> want = c.Expect(a, b, c.Channels);
  EXPECT_EQ(d.WaveDateiSamples(), int(want.size()) / c.Channels);
  // Asks for 10 frames more than the document reports, so leftovers behind the end would show up
  // as extra samples.
  EXPECT_EQ(ReadFrames(d, 0, d.WaveDateiSamples() + 10), want);
  // The sizes in the header are checked after closing, when they have been written.
  d.CloseFiles();
  // The data chunk and the file agree after the edit.
  const QByteArray f = ReadAll(name);
  EXPECT_EQ(U32At(f, 42), uint32_t(want.size() * 2));
  // Nothing may trail the data, which matters most for the deletions: the file itself has to
  // shrink, not just the declared size.
  EXPECT_EQ(f.size(), 46 + int(want.size() * 2));
  EXPECT_TRUE(Boxes.isEmpty());
}

std::vector<int16_t> Scaled(std::vector<int16_t> S, int Factor) {
  // Factor is in thousandths: 1500 makes a sample one and a half times as large. The arithmetic is
  // left to ScaleSample, so the edit cases check which frames change; the WaveNormalize cases hold
  // literal scaled values.
  for (auto& v : S) v = ScaleSample(v, Factor);
  return S;
}

// Inserting moves the tail of the file. The cases take an insert longer and one shorter than that
// tail, because with the shorter one the old and new places of the tail overlap and a careless
// copy order would overwrite frames not yet moved.
INSTANTIATE_TEST_SUITE_P(
    Operations, WaveEdit,
    ::testing::Values(
        TEditCase{"InsertAtZeroLonger", 2, 300, 500,
                  [](TWaveDatei& D, const QString& O) { return D.InsertWaveFile(0, O) == 500; },
                  [](auto& A, auto& B, int Ch) { return Cat({Slice(B, Ch, 0, 500), A}); }},
        TEditCase{"InsertAtZeroShorter", 1, 900, 250,
                  [](TWaveDatei& D, const QString& O) { return D.InsertWaveFile(0, O) == 250; },
                  [](auto& A, auto& B, int Ch) { return Cat({Slice(B, Ch, 0, 250), A}); }},
        TEditCase{"InsertInsideLongerThanTail", 2, 1000, 700,
                  [](TWaveDatei& D, const QString& O) { return D.InsertWaveFile(600, O) == 700; },
                  [](auto& A, auto& B, int Ch) {
                    // 700 frames go in at 600 and the tail is 400 frames, so the two places of the
                    // tail do not overlap. The result has 1700 frames.
                    return Cat({Slice(A, Ch, 0, 600), Slice(B, Ch, 0, 700), Slice(A, Ch, 600, 1000)});
                  }},
        TEditCase{"InsertInsideShorterThanTail", 1, 1000, 130,
                  [](TWaveDatei& D, const QString& O) { return D.InsertWaveFile(333, O) == 130; },
                  [](auto& A, auto& B, int Ch) {
                    // The tail of 667 frames moves by just 130, so its old and new places overlap.
                    // The result has 1130 frames.
                    return Cat({Slice(A, Ch, 0, 333), Slice(B, Ch, 0, 130), Slice(A, Ch, 333, 1000)});
                  }},
        TEditCase{"InsertAtTheEnd", 2, 400, 300,
                  [](TWaveDatei& D, const QString& O) { return D.InsertWaveFile(400, O) == 300; },
                  [](auto& A, auto& B, int Ch) { return Cat({A, Slice(B, Ch, 0, 300)}); }},
        TEditCase{"DeleteMiddle", 2, 1000, 0, [](TWaveDatei& D, const QString&) { return D.DeleteSamples(100, 350); },
                  [](auto& A, auto&, int Ch) { return Cat({Slice(A, Ch, 0, 100), Slice(A, Ch, 350, 1000)}); }},
        TEditCase{"DeleteToTheEnd", 1, 1000, 0, [](TWaveDatei& D, const QString&) { return D.DeleteSamples(640, 1000); },
                  [](auto& A, auto&, int Ch) { return Slice(A, Ch, 0, 640); }},
        TEditCase{"Silence", 2, 900, 0, [](TWaveDatei& D, const QString&) { return D.SilentSamples(10, 610); },
                  [](auto& A, auto&, int Ch) {
                    // The end frame is not included: 10 to 610 silences 600 frames and leaves
                    // frame 610 as it was.
                    return Cat({Slice(A, Ch, 0, 10), std::vector<int16_t>(600 * Ch, 0), Slice(A, Ch, 610, 900)});
                  }},
        TEditCase{"ReplacePastTheEnd", 2, 500, 300,
                  [](TWaveDatei& D, const QString& O) { return D.ReplaceByWaveFile(400, O) == 300; },
                  [](auto& A, auto& B, int Ch) { return Cat({Slice(A, Ch, 0, 400), Slice(B, Ch, 0, 300)}); }},
        TEditCase{"MixInPastTheEnd", 1, 500, 300,
                  [](TWaveDatei& D, const QString& O) { return D.MixInWaveFile(400, O) == 300; },
                  [](auto& A, auto& B, int Ch) {
                    // The other file starts at frame 400 of 500, so its first 100 frames are mixed
                    // and the other 200 are appended unchanged, giving 700 frames.
                    std::vector<int16_t> out = Cat({A, Slice(B, Ch, 100, 300)});
                    // The case is mono, so frame and sample numbers are the same. The sum is
                    // formed in 32 bits before clipping, as two loud samples do not fit in 16.
                    for (int i = 0; i < 100; ++i) out[400 + i] = ClipSample(int32_t(A[400 + i]) + B[i]);
                    return out;
                  }},
        TEditCase{"NormalizePercent", 2, 700, 0,
                  [](TWaveDatei& D, const QString&) {
                    int32_t pos = -1;
                    // With false as the fourth argument, 1500 is the factor itself and no peak is
                    // searched, so the position keeps its -1.
                    return D.NormalizeSamples(0, 700, 1500, false, pos) && pos == -1;
                  },
                  [](auto& A, auto&, int) { return Scaled(A, 1500); }},
        TEditCase{"FadeStereoClipsEachChannel", 2, 500, 0,
                  [](TWaveDatei& D, const QString&) { return D.FadeSamples(100, 300, 3000, 3000); },
                  [](auto& A, auto&, int Ch) {
                    // Equal start and end factors make the fade a constant gain of three. Samples
                    // beyond about a third of full scale clip, each channel for itself.
                    return Cat({Slice(A, Ch, 0, 100), Scaled(Slice(A, Ch, 100, 300), 3000), Slice(A, Ch, 300, 500)});
                  }}),
    [](const ::testing::TestParamInfo<TEditCase>& I) { return std::string(I.param.Name); });

// A new file begins with 200 silent frames, so a shorter copy keeps the rest of them as padding.
// The cut also gives the source back without the frames it moved.
TEST_F(WaveDateiTest, CopyingFiftyFramesMakesATwoHundredFrameFileAndCutRemovesThem) {
  const std::vector<int16_t> a = Ramp(1000, 2, 5);
  const QString name = WriteWave16(Path(QStringLiteral("c.wav")), 2, 44100, a);
  const QString clip = Path(QStringLiteral("clip.wav"));
  TWaveDatei d(&Manager);
  d.SetWaveDateiName(name);
  ASSERT_TRUE(d.CopySamplesToNewFile(100, 150, clip));
  // The source has 1000 frames, so a range from 1000 holds nothing. The call fails, and the check
  // below shows that the earlier clip survived it.
  EXPECT_FALSE(d.CopySamplesToNewFile(1000, 1100, clip));
  {
    // This document sits in its own scope so that the clip is closed again before the cut below
    // replaces it.
    TWaveDatei c(&Manager);
    c.SetWaveDateiName(clip);
    ASSERT_EQ(c.WaveDateiSamples(), 200);
    EXPECT_EQ(c.SampleRate(), 44100);
    // 50 copied frames and 150 silent ones; in stereo the silence is 300 samples.
    EXPECT_EQ(ReadFrames(c, 0, 200), Cat({Slice(a, 2, 100, 150), std::vector<int16_t>(300, 0)}));
  }
  ASSERT_TRUE(d.MoveSamplesToNewFile(0, 500, clip));
  EXPECT_EQ(d.WaveDateiSamples(), 500);
  EXPECT_EQ(ReadFrames(d, 0, 500), Slice(a, 2, 500, 1000));
  TWaveDatei c(&Manager);
  c.SetWaveDateiName(clip);
  EXPECT_EQ(ReadFrames(c, 0, 500), Slice(a, 2, 0, 500));
}

// Two stereo frames mixed with themselves. 20000 + 20000 is 40000 and becomes 32767; the negative
// side stops at -32767, not at -32768.
TEST_F(WaveDateiTest, MixingFullScaleClipsToPlusMinus32767) {
  const std::vector<int16_t> a = {32767, -32767, 20000, -20000};
  const QString name = WriteWave16(Path(QStringLiteral("m.wav")), 2, 48000, a);
  const QString other = WriteWave16(Path(QStringLiteral("o.wav")), 2, 48000, a);
  TWaveDatei d(&Manager);
  d.SetWaveDateiName(name);
  ASSERT_EQ(d.MixInWaveFile(0, other), 2);
  EXPECT_EQ(ReadFrames(d, 0, 2), (std::vector<int16_t>{32767, -32767, 32767, -32767}));
}

struct TNormCase {
  std::vector<int16_t> Samples;  // mono
  int32_t Target;
  // The frame of the first peak found. The test passes in -5, a value no frame can have, to see
  // whether the call set it.
  int32_t ExpectPos;  // -5: kept
  std::vector<int16_t> Expect;
};
class WaveNormalize : public WaveDateiTest, public ::testing::WithParamInterface<TNormCase> {};

TEST_P(WaveNormalize, ToATargetValue) {
  const TNormCase c = GetParam();
  const QString name = WriteWave16(Path(QStringLiteral("n.wav")), 1, 48000, c.Samples);
  TWaveDatei d(&Manager);
  d.SetWaveDateiName(name);
  int32_t pos = -5;
  // With true as the fourth argument, the target is the peak value to reach, and the factor is
  // worked out from the loudest sample.
  ASSERT_TRUE(d.NormalizeSamples(0, int(c.Samples.size()), c.Target, true, pos));
  EXPECT_EQ(pos, c.ExpectPos);
  EXPECT_EQ(ReadFrames(d, 0, int(c.Samples.size())), c.Expect);
}

// In the second case 32767 / 16384 is 1.99994, which becomes the factor 2000; the peak would then
// be 32768 and is clipped to 32767. In the third, -300 and 300 are equally loud and the earlier
// one, frame 1, is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaveNormalize,
    ::testing::Values(
        // Silence: factor = value x 1000 (capped at 32767 per mille), the position kept.
        TNormCase{{0, 0, 0}, 10, -5, {0, 0, 0}},
        // A peak of 16384 to 32767 gives the factor 2000; the first peak counts.
        TNormCase{{100, 16384, -16384, 16384, -8000}, 32767, 1, {200, 32767, -32767, 32767, -16000}},
        TNormCase{{0, -300, 300}, 600, 1, {0, -600, 600}}));

// The factor falls in steps of a whole range divided by its frame count, not by the count less
// one. The target therefore belongs to the frame after the range: over 100 frames from 1000 to 0,
// the last factor is 10.
TEST_F(WaveDateiTest, FadeToZeroKeepsTheFirstFrameAndEndsNearOneNth) {
  const int n = 100;
  const QString name = WriteWave16(Path(QStringLiteral("f.wav")), 2, 48000, std::vector<int16_t>(n * 2, 1000));
  TWaveDatei d(&Manager);
  d.SetWaveDateiName(name);
  ASSERT_TRUE(d.FadeSamples(0, n, 1000, 0));
  const std::vector<int16_t> s = ReadFrames(d, 0, n);
  EXPECT_EQ(s[0], 1000);
  EXPECT_EQ(s[1], 1000);
  EXPECT_EQ(s[(n - 1) * 2], 1000 / n);
  EXPECT_EQ(s[(n - 1) * 2 + 1], 1000 / n);
  // A range without frames is refused, which also keeps the step from being divided by zero
  // frames.
  EXPECT_FALSE(d.FadeSamples(5, 5, 0, 1000));
}

// A different channel count or sample rate refuses the edit with a result of 0 frames.
TEST_F(WaveDateiTest, InsertFromAnotherFormatIsRefusedWithAMessage) {
  const QString name = WriteWave16(Path(QStringLiteral("x.wav")), 2, 48000, Ramp(300, 2));
  const QString mono = WriteWave16(Path(QStringLiteral("y.wav")), 1, 48000, Ramp(300, 1));
  const QString rate = WriteWave16(Path(QStringLiteral("z.wav")), 2, 44100, Ramp(300, 2));
  const QByteArray before = ReadAll(name);
  TWaveDatei d(&Manager);
  d.SetWaveDateiName(name);
  EXPECT_EQ(d.InsertWaveFile(0, mono), 0);
  EXPECT_EQ(d.InsertWaveFile(0, rate), 0);
  EXPECT_EQ(d.ReplaceByWaveFile(0, mono), 0);
  EXPECT_EQ(d.MixInWaveFile(0, rate), 0);
  // Four calls were refused but two boxes appeared, so not every refusal brings one up; a caller
  // has to look at the result.
  ASSERT_EQ(Boxes.size(), 2);
  EXPECT_EQ(Boxes[0], QStringLiteral("Error inserting wave-data|Number of channels or samplerate is different"));
  // Closed first, since closing may write the header; the file must be unchanged even after that.
  d.CloseFiles();
  EXPECT_EQ(ReadAll(name), before);
}

TEST_F(WaveDateiTest, LowFreeSpaceLeavesTheFileByteEqual) {
  const QString name = WriteWave16(Path(QStringLiteral("full.wav")), 2, 48000, Ramp(2000, 2));
  const QString other = WriteWave16(Path(QStringLiteral("o.wav")), 2, 48000, Ramp(1000, 2));
  const QByteArray before = ReadAll(name);
  TWaveDatei d(&Manager);
  d.SetWaveDateiName(name);
  // Room for 500 frames: less than any of the growths below.
  TWaveDatei::SetFreeBytesQuery([](const QString&) { return int64_t(500 * 4); });
  // There is room for 2000 bytes. The insert needs 4000, and the other two reach from frame 1800
  // to 2800 in a file of 2000 frames, so they need 3200. The space has to be checked before the
  // first byte is moved.
  EXPECT_EQ(d.InsertWaveFile(700, other), 0);
  EXPECT_EQ(d.ReplaceByWaveFile(1800, other), 0);
  EXPECT_EQ(d.MixInWaveFile(1800, other), 0);
  d.CloseFiles();
  EXPECT_EQ(ReadAll(name), before);
}

// Record locks belong to a process and do not conflict with its own, so a child process has to
// hold the lock. The second half turns this round: the document holds the file and a child looks
// at it.
TEST_F(WaveDateiTest, ACopyTargetLockedByAnotherProcessIsRefused) {
  const QString name = WriteWave16(Path(QStringLiteral("s.wav")), 1, 48000, Ramp(500, 1));
  const QString target = WriteWave16(Path(QStringLiteral("t.wav")), 1, 48000, Ramp(10, 1));
  // The child reports through ready that it has tried the lock, and waits on release until the
  // parent has finished its checks.
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDWR);
    // The zeroed start and length, counted from the beginning of the file, make the lock cover the
    // whole file, however long it gets.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // F_SETLK does not wait, so a lock that cannot be had is reported as '0' rather than hanging
    // the test.
    const char ok = fcntl(fd, F_SETLK, &fl) == 0 ? '1' : '0';
    (void)!write(ready[1], &ok, 1);
    // Blocks here to keep the lock; it ends with the process.
    char c;
    (void)!read(release[0], &c, 1);
    // _exit skips destructors and exit handlers. A normal exit in the forked copy could run
    // clean-up that belongs to the parent's test run.
    _exit(0);
  }
  char ok = 0;
  // Waits until the child has the lock. Without this the checks below could run before it.
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  const QByteArray before = ReadAll(target);
  TWaveDatei d(&Manager);
  d.SetWaveDateiName(name);
  EXPECT_TRUE(IsWaveFileLocked(target));
  EXPECT_FALSE(d.CopySamplesToNewFile(0, 100, target));
  ASSERT_EQ(Boxes.size(), 1);
  EXPECT_EQ(Boxes[0], QStringLiteral("WARNING|The file [%1] must be closed for copying").arg(target));
  // The refusal must come before the target is truncated or written.
  EXPECT_EQ(ReadAll(target), before);
  (void)!write(release[1], "x", 1);
  int status = 0;
  // The lock is gone once the child has ended, so the file is looked at again after that and not
  // right after the release byte.
  waitpid(child, &status, 0);
  EXPECT_FALSE(IsWaveFileLocked(target));
  EXPECT_TRUE(d.CopySamplesToNewFile(0, 100, target));

  // A document written to holds its file: another process sees the lock, this one does not.
  TWaveDatei w(&Manager);
  w.SetWaveDateiName(target);
  const int16_t one[1] = {5};
  ASSERT_EQ(w.WriteSamples(0, 1, one, 2), 1);
  EXPECT_FALSE(IsWaveFileLocked(target));
  const pid_t probe = fork();
  if (probe == 0) {
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // F_OFD_GETLK sets no lock; it turns the type to F_UNLCK if the lock could be had and
    // otherwise describes the one in the way. The child opens the file anew, so its request counts
    // as another owner's. Exit code 1 means that a lock was found.
    _exit(fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK ? 1 : 0);
  }
  waitpid(probe, &status, 0);
  // Checks for a normal exit first, so a crashed child is not taken for a result.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  w.CloseFiles();
  EXPECT_FALSE(IsWaveFileLocked(target));
}

// ---- the manager ------------------------------------------------------------------------------------

TEST_F(WaveDateiTest, GetWaveDateiFindsOpensOrCreatesByMode) {
  const QString existing = WriteWave16(Path(QStringLiteral("e.wav")), 2, 48000, Ramp(300, 2));
  // A variable of its own, because the call takes the name by reference and may replace it.
  QString name = existing;
  EXPECT_EQ(Manager.Get_WaveDatei(name, -1, 0, true), nullptr);
  EXPECT_EQ(Manager.GetCount(), 0);
  TWaveDatei* opened = Manager.Get_WaveDatei(name, 0, 0, true);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->WaveDateiSamples(), 300);
  QString upper = existing.toUpper();
  upper = existing.left(existing.size() - 5) + QStringLiteral("E.WAV");
  // The same request that gave nothing before now gives the very document opened above, not a
  // second one on the same file.
  EXPECT_EQ(Manager.Get_WaveDatei(name, -1, 0, true), opened);

  QString missing = Path(QStringLiteral("new.wav"));
  EXPECT_EQ(Manager.Get_WaveDatei(missing, 0, 0, true), nullptr);
  EXPECT_EQ(Manager.Get_WaveDatei(missing, -1, 0, true), nullptr);
  TWaveDatei* made = Manager.Get_WaveDatei(missing, 1, 44100, true);
  ASSERT_NE(made, nullptr);
  // A created file starts with 200 silent frames, in mono here; the third argument is its sample
  // rate.
  EXPECT_EQ(made->WaveDateiSamples(), 200);
  EXPECT_FALSE(made->IsStereo());
  // One opened and one created document. The requests that failed left nothing in the manager.
  EXPECT_EQ(Manager.GetCount(), 2);
  EXPECT_TRUE(Manager.IsMyFileType(QStringLiteral("a.WaV")));
  EXPECT_FALSE(Manager.IsMyFileType(QStringLiteral("a.wavx")));
}

TEST_F(WaveDateiTest, ClipboardNameDefaultsToTheConfigurationFolder) {
  // The folder is a global that other tests use too, so it is put back at the end. The checks in
  // between are EXPECTs, which do not leave the test early.
  const QString saved = ConfigurationFolder;
  ConfigurationFolder = Dir.path() + QLatin1Char('/');
  // A stored path whose folder does not exist must not be used; the name falls back to the
  // configuration folder.
  GlobalSettings_WriteString(QStringLiteral("Global Settings"), QStringLiteral("Wave_ClipboardPath"),
                             QStringLiteral("/no/such/folder/clip.wav"));
  SetWaveClipboardFileName(QString());
  EXPECT_EQ(GetWaveClipboardFileName(), QDir(ConfigurationFolder).filePath(QStringLiteral("Wave_Clipboard.WAV")));
  // Giving a name also stores it in the settings, and the later call without one reads it back
  // from there.
  SetWaveClipboardFileName(Path(QStringLiteral("mine.wav")));
  EXPECT_EQ(GlobalSettings_ReadString(QStringLiteral("Global Settings"), QStringLiteral("Wave_ClipboardPath"), {}),
            Path(QStringLiteral("mine.wav")));
  SetWaveClipboardFileName(QString());
  EXPECT_EQ(GetWaveClipboardFileName(), Path(QStringLiteral("mine.wav")));
  ConfigurationFolder = saved;
}

}  // namespace

namespace {

// What this document writes is what the mixer's stream reader decodes.
TEST_F(WaveDateiTest, TheMixersReaderDecodesAWrittenFile) {
  const QString name = Path(QStringLiteral("mix.wav"));
  const int frames = 4800;
  const std::vector<int16_t> s = Ramp(frames, 2, 21);
  {
    // The scope ends before the mixer opens the file, so that it reads a finished file and not one
    // still being written.
    TWaveDatei d(&Manager);
    ASSERT_TRUE(d.CreateWaveDatei(name, 2, 48000, false));
    ASSERT_EQ(d.WriteSamples(0, frames, s.data(), frames * 4), frames);
  }
  lvtest::TOfflineMixer m(48000, 2, abps16bitInt);
  // The length is in units of 100 ns: 4800 frames at 48000 per second are 0.1 s, so 1000000.
  m.AddSource(name, 0, int64_t(frames) * 10'000'000 / 48000);
  m.WaitLoaded();
  bool ok = false;
  const std::vector<uint8_t> out = m.Fill(0, frames, true, &ok);
  ASSERT_TRUE(ok);
  // Counts the differences and checks once, so a fault does not print thousands of messages. A
  // difference of up to 1 is allowed for the conversion inside the mixer.
  int bad = 0;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c)
      bad += std::abs(m.Sample(out, i, c) - s[size_t(i) * 2 + c]) > 1.0;
  EXPECT_EQ(bad, 0);
}

}  // namespace

namespace {

// No channel count: the new-file dialog asks; OK takes its choice, Cancel refuses.
TEST_F(WaveDateiTest, CreationWithoutChannelsAsksForTheFormat) {
  for (bool ok : {true, false}) {
    // Queued before the call, because CreateWaveDatei does not return while its dialog is open.
    // The timer fires inside the dialog's own event loop and answers it there.
    QTimer::singleShot(0, [ok] {
      auto* form = qobject_cast<TForm_SetNewWaveSettingsDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(form->windowTitle(), QStringLiteral("new Wave-file properties"));
      EXPECT_TRUE(form->Rates[2]->isChecked());  // the rate asked for is preselected
      form->Tracks[1]->setChecked(true);
      // A rate other than the 32000 passed in, so the check for 22050 shows that the operator's
      // choice wins over the argument.
      form->Rates[3]->setChecked(true);
      ok ? form->accept() : form->reject();
    });
    TWaveDatei d(&Manager);
    const QString name = Path(QStringLiteral("ask%1.wav").arg(ok));
    EXPECT_EQ(d.CreateWaveDatei(name, 0, 32000, false), ok);
    if (ok) {
      EXPECT_TRUE(d.IsStereo());
      EXPECT_EQ(d.SampleRate(), 22050);
    } else {
      // Cancel must come before the file is created.
      EXPECT_FALSE(QFileInfo::exists(name));
    }
  }
}

}  // namespace

namespace {

TEST_F(WaveDateiTest, AMissingFileIsLookedUpInTheSearchPathsUnlessThePathIsExact) {
  // The file lies one folder below the search path, so the lookup has to go into subfolders.
  QDir().mkpath(Path(QStringLiteral("media/sub")));
  const QString found = WriteWave16(Path(QStringLiteral("media/sub/look.wav")), 1, 48000, Ramp(300, 1));
  TSearchPathManager* old = SearchPathManager;
  TSearchPathManager search;
  search.SetSearchPath(Path(QStringLiteral("media")));
  // The global now points to a local object. It is put back right after the last call, before the
  // ASSERT that could leave the test early.
  SearchPathManager = &search;
  QString exact = QStringLiteral("/gone/look.wav");
  // With an exact path the search paths are not used, though they hold a file of that name.
  EXPECT_EQ(Manager.Get_WaveDatei(exact, 0, 0, true), nullptr);
  QString name = QStringLiteral("/gone/look.wav");
  TWaveDatei* d = Manager.Get_WaveDatei(name, 0, 0, false);
  SearchPathManager = old;
  ASSERT_NE(d, nullptr);
  // The caller's name is replaced by the path where the file was found, so it can be stored in
  // place of the old one.
  EXPECT_EQ(name, found);
  EXPECT_EQ(d->WaveDateiSamples(), 300);
}

// The operator's answers to the missing-file dialog, one per call.
struct ScriptedMissingFileServices : IProjektServicesHook {
  std::vector<QString> Answers;  // empty entry: cancel
  std::vector<QString> Asked;
  std::vector<bool> Searched;
  bool FileNotFoundDLG(QString& FileName, bool CanCreateFile, bool SearchTheFile) override {
    EXPECT_FALSE(CanCreateFile);
    // Noted before the answer is looked up, so the count less one is the index of the current
    // answer.
    Asked.push_back(FileName);
    Searched.push_back(SearchTheFile);
    // Running out of answers counts as cancel, so a caller that keeps asking ends instead of
    // looping.
    if (Asked.size() > Answers.size() || Answers[Asked.size() - 1].isEmpty()) return false;
    FileName = Answers[Asked.size() - 1];
    return true;
  }
};

// Runs a table of requests for a file that does not exist and checks how often the operator is
// asked, what is asked, and which file ends up open.
TEST_F(WaveDateiTest, AMissingFileInModeZeroIsOfferedToTheMissingFileDialog) {
  const QString chosen = WriteWave16(Path(QStringLiteral("chosen.wav")), 1, 48000, Ramp(300, 1));
  const QString missing = Path(QStringLiteral("gone.wav"));
  const QString alsoMissing = Path(QStringLiteral("gone2.wav"));
  struct Case {
    int32_t Mode;
    bool Exact;
    std::vector<QString> Answers;
    bool Opens;
    size_t Asked;
  };
  const Case cases[] = {
      {0, true, {chosen}, true, 1},
      {0, false, {chosen}, true, 1},
      {0, true, {QString()}, false, 1},
      {0, true, {alsoMissing, chosen}, true, 2},  // a second missing choice asks again
      {0, true, {missing}, false, 1},             // the same missing name ends the search
      {-1, true, {chosen}, false, 0},
      {1, true, {chosen}, true, 0},  // creates instead of asking
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " answers " << c.Answers.size());
    // The case with mode 1 creates this file. Removing it at the start keeps the cases independent
    // of their order.
    QFile::remove(missing);
    ScriptedMissingFileServices services;
    services.Answers = c.Answers;
    SetProjektServicesHook(&services);
    // Fresh for each case, as a successful call writes the chosen path into it.
    QString name = missing;
    TWaveDatei* d = Manager.Get_WaveDatei(name, c.Mode, 48000, c.Exact);
    // The hook points to an object of this round, so it is cleared before the ASSERT below can
    // leave the test.
    SetProjektServicesHook(nullptr);
    EXPECT_EQ(d != nullptr, c.Opens);
    // Fatal on a mismatch, because the checks below index into the recorded questions.
    ASSERT_EQ(services.Asked.size(), c.Asked);
    if (c.Asked > 0) {
      EXPECT_EQ(services.Asked[0], missing);
      // The dialog is told to search just when the path need not be exact.
      EXPECT_EQ(services.Searched[0], !c.Exact);
    }
    if (d != nullptr && c.Mode == 0) {
      EXPECT_EQ(name, chosen);
      EXPECT_EQ(d->WaveDateiSamples(), 300);
    }
    // The document is closed before the next case; otherwise that one could find the chosen file
    // already open. Deleting a null pointer does nothing.
    delete d;
  }
}

}  // namespace
