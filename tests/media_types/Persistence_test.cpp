// The "SMOD_" keys and the snapshot block: order, exact round trips, version rules and
// damaged snapshots.

#include "MediaTypesFixture.h"

#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>

using namespace lvtest;

namespace {

const QString Sec = QStringLiteral("Cmd");

class Persistence : public MediaTypesTest {
 protected:
  // Returns the path so that calls can be nested. A failed open is recorded with EXPECT, as ASSERT
  // cannot be used in a function that returns a value.
  QString Write(TQMT_StreamingMediaDataObject& D, const QString& Name) {
    const QString path = Dir + QLatin1Char('/') + Name;
    TSectionItemDatei f;
    f.SetDateiName(path);
    EXPECT_TRUE(f.PrepareWriting());
    D.WriteData(f, Sec);
    f.ResetMode();
    return path;
  }
  // Version plays the age of the project. It is set after the file is opened and before LoadData,
  // so the load follows this number and each version rule can be tried on a file written just now.
  void Load(TQMT_StreamingMediaDataObject& D, const QString& Path, double Version = 5.80) {
    TSectionItemDatei f;
    f.SetDateiName(Path);
    ASSERT_TRUE(f.PrepareReading());
    f.Version_Merker = Version;
    D.LoadData(f, Sec, false);
    f.ResetMode();
  }
  static QString FileText(const QString& Path) {
    const QByteArray raw = ReadFile(Path);
    // A zero byte marks the text as UTF-16, where plain Latin letters carry one in each unit; the
    // length is then halved, as fromUtf16 counts units and not bytes. Without one the bytes are
    // taken as Latin-1.
    return raw.contains('\0') ? QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2)
                              : QString::fromLatin1(raw);
  }
  QString WriteKeys(const QStringList& Lines) {
    const QString path = Dir + QStringLiteral("/keys.txt");
    TSectionItemDatei f;
    f.SetDateiName(path);
    EXPECT_TRUE(f.PrepareWriting());
    // Splits at the first '=' only: field 0 is the key, and everything from field 1 on is the
    // value, further '=' signs included. A line that ends in '=' stores an empty value.
    for (const QString& l : Lines) f.WriteString(Sec, l.section(QLatin1Char('='), 0, 0), l.section(QLatin1Char('='), 1));
    f.ResetMode();
    return path;
  }
  // Every field set away from its default, a stored stream and two extra filters.
  void FillAll(TQMT_StreamingMediaDataObject& D) {
    const QString file = Dir + QStringLiteral("/full.wav");
    ASSERT_TRUE(WriteFile(file, MakeWav(48000, 2, 16, 1, 4800)));
    D.SetSourceName(file);
    D.SetAudioSourceIndex(0);
    D.SetVideoSourceIndex(1);
    // Inspects the file now, so that the description carries a stored stream. This is also the one
    // probe that the tests calling FillAll find in the count.
    ASSERT_TRUE(D.CheckForUpdate());
    D.SetStartPosMS(1000);
    D.SetStartOffsetTimeMS(20);
    D.SetPlayToPosMS(9000);
    D.SetPlayFromPosMS(300);
    // 0.1 has no exact binary form, which makes it a good test of how numbers are turned into text
    // and back.
    D.SetPlaybackRate(0.1);
    D.SetVideoAspectRatio(16.0 / 9.0);
    D.SetAudioMasterVolumeFactor(0.7);
    D.SetAudioMasterVolumeForWavePlayerNr(2, 0.3f);
    D.SetAudioChannelMixer_Factor(1, 0, 0.1f);
    D.VideoMultibufferEngine_UseProjectSettings = false;
    D.VideoMultibufferEnginge_BufferLengthTotal = 1234567;
    D.Video_FrameBlendingTechnique = fbtSinusBlend;
    D.Video_3DStereoTechnique = s3DTopBottom;
    D.UseLiveClock = true;
    D.Loop_NumLoops = 3;
    D.Loop_DurationOffset = -40000;
    D.Loop_CrossfadeTime = 50000;
    D.Start_TriggeredByCommand = true;
    D.LiveStreamFadeInTime = 10;
    D.LiveStreamFadeOutTime = 20;
    D.LiveStreamDelayTime = 30;
    D.LiveStreamShowInDUDEVO = true;
    TQMT_DShowFilterConfiguration* src = D.MediaInformator()->Preferred_Source();
    src->SetCategoryIndex(0);
    src->SetCategoryName(QStringLiteral("DirectShow Filters"));
    src->SetFilterName(QStringLiteral("Reader"));
    src->SetMediaFormatIndex_PreferredVideoOut(2);
    src->SetMediaFormatPreferredVideoOut_DestX(640);
    D.AddFilterConfiguration(src);
    // A null configuration adds an entry with default values. It is counted, has category index -1
    // and writes no filter name, as the key test checks.
    D.AddFilterConfiguration(nullptr);
    D.SetVideoUseMediaFoundationEngine(true);
    D.MediaFoundation_VideoCaptureSettings()->uiDeviceIndex = 1;
    D.MediaFoundation_VideoCaptureSettings()->sSymbolicLink = QStringLiteral("\\\\?\\usb#cam");
    D.MediaFoundation_VideoCaptureSettings()->StreamConfig.Description = QStringLiteral("640x480 @ 30");
  }
};

TEST_F(Persistence, AFullDescriptionWritesItsKeysInOrder) {
  TQMT_StreamingMediaDataObject d;
  FillAll(d);
  const QString all = FileText(Write(d, QStringLiteral("order.txt")));
  // An entry that ends in '=' fixes only the place of its key; the others fix the start of the
  // value too. The odd spellings are part of the stored format and must match the file letter by
  // letter.
  const char* keys[] = {"SMOD_SourceFile=", "SMOD_SourceIDString=", "SMOD_SourceType=", "SMOD_SourceIndex=",
                        "SMOD_StartPosMS=", "SMOD_PlaybackRate=0.1", "SMOD_AudioMasterVolumeForWavePlayerNr_3=",
                        "SMOD_AudioChannelMixer_Factors=10;10;1;0;", "SMOD_VMBE_UseGlobalSettings=0",
                        "SMOD_VMBE_BufferLengthTotal=1234567", "SMOD_UseOwnClock=1", "Start_TriggeredByCommand=1",
                        "LiveStreamShowInDUDEVO=1", "Preferred_AudioStreamIndex=0",
                        "Preferred_Source_DSFC_CategoryIndex_=0", "Preferred_Source_DSFC_FilterName_=Reader",
                        "Preferred_Source_DSFC_MediaFormatPreferredVideoOut_DestX_=640",
                        "Preferred_Splitter_DSFC_CategoryIndex_=-1", "UseReferenceClock=", "Used_Sourcefilter=0",
                        "StreamInfosCount=1", "StreamInfos0_StreamID=0", "StreamInfos0_IsAdio=1",
                        "StreamInfos0AudioBytesPerSecond=192000", "SMOD_NumFilterConfigs=2",
                        "DSFC_FilterName_0=Reader", "DSFC_CategoryIndex_1=-1",
                        "SMOD_VideoUseMediaFoundationEngine=1",
                        "SMOD_MF_VideoCaptureDev_StreamConfig_Description=640x480 @ 30"};
  qsizetype at = -1;
  for (const char* k : keys) {
    const qsizetype p = all.indexOf(QLatin1String(k));
    // indexOf looks from the start of the text and gives -1 for a missing key. As at begins at -1
    // and only grows, this one comparison catches both a missing key and one that comes too early.
    ASSERT_GT(p, at) << k;
    at = p;
  }
  EXPECT_FALSE(all.contains(QLatin1String("DSFC_FilterName_1")));
}

TEST_F(Persistence, WriteReadWriteIsByteExactAlsoUnderACommaLocale) {
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(locale);
    // The C library and Qt keep separate locales, and either could put a comma into a number, so
    // both are switched.
    std::setlocale(LC_ALL, locale);
    QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
    TQMT_StreamingMediaDataObject a;
    FillAll(a);
    const QString first = Write(a, QStringLiteral("a.txt"));
    EXPECT_TRUE(FileText(first).contains(QLatin1String("SMOD_PlaybackRate=0.1"))) << "stored numbers keep the point";
    TQMT_StreamingMediaDataObject b;
    Load(b, first);
    // The single probe comes from FillAll. Loading into b must add none, since the stored ident
    // string still fits the file.
    EXPECT_EQ(Probes.load(), 1) << "an unchanged file is not inspected again";
    const QString second = Write(b, QStringLiteral("b.txt"));
    EXPECT_EQ(ReadFile(first), ReadFile(second));
    EXPECT_DOUBLE_EQ(b.PlaybackRate(), 0.1);
    // Both locales are process-wide and would leak into later tests. Probes is cleared too,
    // because the two rounds share one fixture.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
    Probes = 0;
  }
}

TEST_F(Persistence, TheSnapshotBlockReproducesTheDescription) {
  TQMT_StreamingMediaDataObject a;
  FillAll(a);
  // A negative and a large position show that sign and size survive the block.
  a.SetLoadPos(-5000);
  a.SetUnLoadPos(99999999);
  const QString p1 = Dir + QStringLiteral("/a.bin"), p2 = Dir + QStringLiteral("/b.bin");
  {
    // The inner scopes close each stream before the same file is opened again or compared.
    TQMTFileStream f(p1, fmCreate);
    a.BinaryWriteData(f);
  }
  TQMT_StreamingMediaDataObject b;
  {
    TQMTFileStream f(p1, fmOpenRead);
    b.BinaryReadData(f, false);
    // The reader must use up exactly what the writer produced; a field missing on one side would
    // leave the position short of the end or shift what follows.
    EXPECT_EQ(f.Position(), f.Size());
  }
  {
    TQMTFileStream f(p2, fmCreate);
    b.BinaryWriteData(f);
  }
  EXPECT_EQ(ReadFile(p1), ReadFile(p2));
  // EndPos is evened out by hand so that it does not decide the comparison that follows. The byte
  // comparison is already done by then and is not affected.
  b.SetEndPos(a.EndPos());
  EXPECT_TRUE(a.SameDataAs(&b, false, true, true, true));
  EXPECT_EQ(b.MediaInformator()->AudioStreamInfos(0)->AudioBytesPerSecond(), 192000);
  EXPECT_EQ(b.UnLoadPos(), 99999999);
}

TEST_F(Persistence, AMultibufferLengthBeyond31BitsLoadsClampedSoTheSnapshotKeepsIt) {
  TQMT_StreamingMediaDataObject d;
  const QString path = WriteKeys({QStringLiteral("SMOD_SourceFile=http://127.0.0.1:9/a.webm"),
                                  QStringLiteral("SMOD_SourceIDString=http://127.0.0.1:9/a.webm"),
                                  QStringLiteral("SMOD_VMBE_BufferLengthTotal=5000000000")});
  Load(d, path);
  // 5000000000 is beyond the 2147483647 a signed 32-bit value can hold. Clamping gives that limit,
  // while merely dropping the upper bits would give 705032704.
  EXPECT_EQ(d.VideoMultibufferEnginge_BufferLengthTotal, 2147483647);
  const QString bin = Dir + QStringLiteral("/m.bin");
  {
    TQMTFileStream f(bin, fmCreate);
    d.BinaryWriteData(f);
  }
  TQMT_StreamingMediaDataObject back;
  TQMTFileStream f(bin, fmOpenRead);
  back.BinaryReadData(f, false);
  EXPECT_EQ(back.VideoMultibufferEnginge_BufferLengthTotal, 2147483647);
}

TEST_F(Persistence, NoMediaMeansNoKeysAndAnEmptySectionChangesNothing) {
  TQMT_StreamingMediaDataObject d;
  // The start position differs from its default, yet nothing is written: without a source the
  // whole description is left out.
  d.SetStartPosMS(77);
  const QString path = Write(d, QStringLiteral("none.txt"));
  EXPECT_FALSE(FileText(path).contains(QLatin1String("SMOD_")));
  TQMT_StreamingMediaDataObject e;
  // A value away from the default shows that a section without matching keys leaves the object as
  // it was and does not reset it.
  e.SetPlaybackRate(3);
  Load(e, WriteKeys({QStringLiteral("Other=1")}));
  EXPECT_EQ(e.PlaybackRate(), 3);
  EXPECT_EQ(e.SourceIndex(), -1);
  EXPECT_EQ(Probes.load(), 0);
}

TEST_F(Persistence, GridTextOfTheMatrix) {
  TQMT_AudioChannelMixerFactors m{};
  for (int i = 0; i < 11; ++i) m.Factor[i][i] = 1;
  // The text starts with the highest index of each dimension, not with the count: an 11 by 11
  // matrix gives 10 and 10, then the factors, beginning with the 1 of cell (0, 0).
  EXPECT_TRUE(m.AsString().startsWith(QStringLiteral("10;10;1;0;0;")));
  struct TCase {
    const char* Text;
    float Expect00, Expect10_10;
  } cases[] = {{"0;10;5;5;5;", 1, 1}, {"", 1, 1}, {"20;0;", 1, 1}};
  // All three texts are too short or have unsuitable sizes, and both corners of the diagonal must
  // still read 1. The 5s of the first row must not reach cell (0, 0).
  for (const TCase& c : cases) {
    TQMT_StreamingMediaDataObject d;
    Load(d, WriteKeys({QStringLiteral("SMOD_SourceFile=http://h/x.webm"),
                       QStringLiteral("SMOD_AudioChannelMixer_Factors=") + QLatin1String(c.Text)}));
    EXPECT_EQ(d.AudioChannelMixer_Factor(0, 0), c.Expect00) << c.Text;
    EXPECT_EQ(d.AudioChannelMixer_Factor(10, 10), c.Expect10_10) << c.Text;
  }
  TQMT_StreamingMediaDataObject d;
  QString big = QStringLiteral("20;10;");
  // The first number claims more than the matrix holds, but the text has 121 values, enough for 11
  // by 11 cells, so the far corner must receive its 0.5.
  for (int i = 0; i < 11 * 11; ++i) big += QStringLiteral("0.5;");
  Load(d, WriteKeys({QStringLiteral("SMOD_SourceFile=http://h/x.webm"), QStringLiteral("SMOD_AudioChannelMixer_Factors=") + big}));
  EXPECT_EQ(d.AudioChannelMixer_Factor(10, 10), 0.5f);
}

TEST_F(Persistence, OlderProjectsFollowTheirVersionRules) {
  const QString wav = Dir + QStringLiteral("/old.wav");
  ASSERT_TRUE(WriteFile(wav, MakeWav(48000, 2, 16, 1, 480)));
  // Holds old and current keys side by side but no stream infos, so the version alone decides
  // which keys count, and the stream has to come from inspecting the file.
  const QStringList keys = {QStringLiteral("SMOD_SourceFile=") + wav,
                            QStringLiteral("SMOD_VideoAspectRatio=1.5"),
                            QStringLiteral("SMOD_AudioChannelMixer_InputCount=2"),
                            QStringLiteral("SMOD_AudioChannelMixer_OutputCount=2"),
                            QStringLiteral("SMOD_AudioChannelMixer_Factor_1_0=0.25"),
                            QStringLiteral("SMOD_CaptureDeviceDSFC_CategoryIndex_=1"),
                            QStringLiteral("SMOD_CaptureDeviceDSFC_FilterName_=Old Cam"),
                            QStringLiteral("Preferred_AudioStreamIndex=0")};
  // The rows step down through the versions. At 5.80 the single factor keys are ignored and cell
  // (1, 0) stays 0; from 5.0 down they give 0.25. The old capture device keys are taken at 4.4 but
  // no longer at 4.5.
  struct TCase {
    double Version;
    float Factor10;
    bool OldCaptureKeys;
    bool InspectedWhileLoading;
  } cases[] = {{5.80, 0, false, false}, {5.0, 0.25f, false, false}, {4.6, 0.25f, false, true},
               {4.5, 0.25f, false, true}, {4.4, 0.25f, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Version);
    // Loading is raised before the object exists and lowered right after the load, so an
    // inspection during it counts as a change made while loading.
    Host.Loading = true;
    Host.ModifiedWhileLoading = false;
    TQMT_StreamingMediaDataObject d;
    Load(d, WriteKeys(keys), c.Version);
    Host.Loading = false;
    EXPECT_EQ(d.AudioChannelMixer_Factor(1, 0), c.Factor10);
    EXPECT_EQ(d.MediaInformator()->Preferred_Source()->FilterName(), c.OldCaptureKeys ? QStringLiteral("Old Cam") : QString());
    EXPECT_EQ(d.MediaInformator()->AudioStreamCount(), 1);
    // Below 4.53 the stored ratio goes, and an audio-only file has none to give back.
    EXPECT_EQ(d.VideoAspectRatio(), c.Version < 4.53 ? 0.0 : 1.5);
    // The flag is compared only for the 4.6, 4.5 and 4.4 rows; the last column has no effect on
    // the two newer ones.
    if (c.Version < 4.8) {
      EXPECT_EQ(Host.ModifiedWhileLoading, c.InspectedWhileLoading);
    }
  }
}

TEST_F(Persistence, DamagedSnapshotCountsEndTheReadWithALogLine) {
  TQMT_StreamingMediaDataObject a;
  a.SetSourceName(QStringLiteral("http://127.0.0.1:9/a.webm"));
  const QString good = Dir + QStringLiteral("/g.bin");
  {
    TQMTFileStream f(good, fmCreate);
    a.BinaryWriteData(f);
  }
  QByteArray bytes = ReadFile(good);
  // Where the filter configuration count sits in the block.
  const int at = 8 + 48 + 16 + 32 + 484 + 8 + 2 + 16 + 1 + 4 + 16 + 1 + 24 + 1;
  // One count below zero and one far beyond what the file could hold, the two ends a reader has to
  // refuse before it loops or reserves memory.
  for (int32_t bad : {-1, 0x7FFFFFFF}) {
    // Each round starts from the good bytes, so the count is the only damage.
    QByteArray b = bytes;
    // The offset adds up to 661, which is not a multiple of four, so the value is copied bytewise
    // and not stored through an int pointer.
    std::memcpy(b.data() + at, &bad, 4);
    const QString path = Dir + QStringLiteral("/bad.bin");
    ASSERT_TRUE(WriteFile(path, b));
    TLogCapture log;
    TQMT_StreamingMediaDataObject d;
    TQMTFileStream f(path, fmOpenRead);
    d.BinaryReadData(f, false);
    // Neither value may leave a partly filled list behind: the read ends at the count, before any
    // configuration is added.
    EXPECT_EQ(d.FilterConfigurationCount(), 0);
    EXPECT_TRUE(log.Contains(QStringLiteral("filter configuration count"))) << bad;
  }
}

}  // namespace
