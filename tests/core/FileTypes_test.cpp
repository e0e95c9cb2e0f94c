// The file-type table: the lists the set-up builds, the tests that decide what a file name
// is, the file-information routines and the desktop's file associations of the rows.

#include "core/Globale_Definitionen_FileTypes.h"

#include "core/Globale_Definitionen_Setup.h"
#include "common/TestEnv.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <vector>

namespace {

std::string S(const QString& s) { return s.toStdString(); }

// Every test sees freshly built lists, whatever other tests of the program did to them.
class FileTypeLists : public testing::Test {
 protected:
  void SetUp() override { BuildAllFileTypes(); }
};

const TFileTypeDescr* FindRow(const TFileTypeDescrArray& List, const char* Ending) {
  for (const TFileTypeDescr& r : List)
    if (r.Ending == QString::fromLatin1(Ending)) return &r;
  return nullptr;
}

// ---- the tests on names ----

using TNameTest = bool (*)(const QString&);

struct NameCase {
  const char* Name;
  const char* TestName;
  TNameTest Test;
  bool Want;
};

class FileTypeNameTests : public FileTypeLists, public testing::WithParamInterface<NameCase> {};

// Fault: a name is taken for the wrong kind (a backup opened as a project, a read-only kind
// saved over, the extension read from a folder or a second dot), so it is opened, listed or
// saved the wrong way.
TEST_P(FileTypeNameTests, AnswersForTheKindOfTheName) {
  const NameCase& c = GetParam();
  EXPECT_EQ(c.Test(QString::fromUtf8(c.Name)), c.Want) << c.TestName << "(\"" << c.Name << "\")";
}

const auto kKnown = +[](const QString& n) { return IsKnownFileType(n, false); };
const auto kKnownWithBackups = +[](const QString& n) { return IsKnownFileType(n, true); };
const auto kProject = +[](const QString& n) { return IsProjectFile(n, false); };
const auto kProjectWithBackups = +[](const QString& n) { return IsProjectFile(n, true); };

INSTANTIATE_TEST_SUITE_P(
    Names, FileTypeNameTests,
    testing::Values(
        // a numbered project backup
        NameCase{"Show.ORV_Project_lumaVISO_dedovodedada_Backup_3", "IsProjectFile", kProject, false},
        NameCase{"Show.ORV_Project_lumaVISO_dedovodedada_Backup_3", "IsProjectFile+backups",
                 kProjectWithBackups, true},
        NameCase{"Show.ORV_Project_lumaVISO_dedovodedada_Backup_3", "IsProjectBackupFile",
                 &IsProjectBackupFile, true},
        NameCase{"Show.ORV_Project_lumaVISO_dedovodedada_Backup_3", "IsReadOnlyProjectFile",
                 &IsReadOnlyProjectFile, true},
        NameCase{"Show.ORV_Project_lumaVISO_dedovodedada_Backup_3", "IsKnownFileType", kKnown, false},
        NameCase{"Show.ORV_Project_lumaVISO_dedovodedada_Backup_3", "IsKnownFileType+backups",
                 kKnownWithBackups, true},
        NameCase{"Show.orv_project_lumaviso_basic_backup_actual", "IsProjectBackupFile",
                 &IsProjectBackupFile, true},
        // project kinds of this edition and the read-only one
        NameCase{"/shows/Gala.ORV_Project_QUORL", "IsProjectFile", kProject, true},
        NameCase{"/shows/Gala.ORV_Project_QUORL", "IsReadOnlyProjectFile", &IsReadOnlyProjectFile, true},
        NameCase{"/shows/Gala.ORV_Project_lumaVISO_dododize", "IsReadOnlyProjectFile",
                 &IsReadOnlyProjectFile, false},
        NameCase{"/shows/Gala.ORV_PROJECT_LUMAVISO_DEDOVODEDADA", "IsProjectFile", kProject, true},
        NameCase{"/shows/Old.ORV_Project_Kestrova", "IsKnownFileType+backups", kKnownWithBackups, false},
        NameCase{"/shows/Old.mp", "IsKnownFileType", kKnown, false},
        // macros and curves
        NameCase{"Intro.ORV_Macro", "IsKnownFileType", kKnown, true},
        NameCase{"Intro.ORV_Macro", "IsProjectFile", kProject, false},
        NameCase{"Intro.ORV_Macro_Backup_0", "IsProjectBackupFile", &IsProjectBackupFile, false},
        NameCase{"Intro.ORV_Macro_Backup_0", "IsKnownFileType+backups", kKnownWithBackups, true},
        NameCase{"fade.CRV", "IsCurveFile", &IsCurveFile, true},
        // media
        NameCase{"A.WAV", "IsWaveFile", &IsWaveFile, true},
        NameCase{"A.WAV", "IsWaveAudioFile", &IsWaveAudioFile, true},
        NameCase{"A.WAV", "IsStreamingMediaFile", &IsStreamingMediaFile, true},
        NameCase{"A.WAV", "IsKnownFileType", kKnown, true},
        NameCase{"song.mpeg3", "IsMP3File", &IsMP3File, true},
        NameCase{"song.mp3", "IsVideoFile", &IsVideoFile, false},
        NameCase{"clip.WMA", "IsWindowsMediaFile", &IsWindowsMediaFile, true},
        NameCase{"clip.mp4", "IsWindowsMediaFile", &IsWindowsMediaFile, false},
        NameCase{"clip.webm", "IsVideoFile", &IsVideoFile, true},
        NameCase{"take.m4a", "IsStreamingMediaFile", &IsStreamingMediaFile, true},
        NameCase{"photo.png", "IsImageFile", &IsImageFile, true},
        NameCase{"photo.png", "IsKnownFileType", kKnown, true},
        // texts, shaders and models
        NameCase{"a.MESH.XML", "IsTextFile", &IsTextFile, true},
        NameCase{"a.MESH.XML", "Is3DModelFile", &Is3DModelFile, false},
        NameCase{"stage.glb", "Is3DModelFile", &Is3DModelFile, true},
        NameCase{"effect.hlsl", "IsShaderFile", &IsShaderFile, true},
        NameCase{"effect.hlsl", "IsTextFile", &IsTextFile, true},
        NameCase{"effect.hlsl", "IsEffectFile", &IsEffectFile, false},
        NameCase{"glow.ORVFX", "IsEffectFile", &IsEffectFile, true},
        NameCase{"setup.cfg", "IsTextFile", &IsTextFile, false},
        NameCase{"setup.cfg", "IsKnownFileType", kKnown, false},
        // names without an extension of their own
        NameCase{"README", "IsTextFile", &IsTextFile, false},
        NameCase{"/media/clip.mp4/README", "IsVideoFile", &IsVideoFile, false},
        NameCase{"", "IsKnownFileType+backups", kKnownWithBackups, false},
        NameCase{"", "IsImageFile", &IsImageFile, false},
        // endings looked for anywhere in the name
        NameCase{"a.ORV_Softedge_warp.bak", "IsWarpFile", &IsWarpFile, true},
        NameCase{"/presets/b.orv_warp", "IsWarpFile", &IsWarpFile, true},
        NameCase{"c.ORV_Softedge_mask", "IsWarpFile", &IsWarpFile, false},
        NameCase{"c.ORV_Softedge_mask.old", "IsSoftedgeMaskFile", &IsSoftedgeMaskFile, true},
        // undo step files
        NameCase{"Show.ORV_Project_QUORL.U07", "IsUndoFileExtension", &IsUndoFileExtension, true},
        NameCase{"Show.uCurrent", "IsUndoFileExtension", &IsUndoFileExtension, true},
        NameCase{"Show.u", "IsUndoFileExtension", &IsUndoFileExtension, false},
        NameCase{"Show.txt", "IsUndoFileExtension", &IsUndoFileExtension, false}));

// Stream addresses: one not recognised is opened as a file, a file taken for one goes
// through the stream source.
INSTANTIATE_TEST_SUITE_P(
    StreamURLs, FileTypeNameTests,
    testing::Values(
        NameCase{"http://radio.example:8000/live.nsv?id=1", "IsNetworkStreamURL", &IsNetworkStreamURL, true},
        NameCase{"mms://host:1755/a.nsv/", "IsNetworkStreamURL", &IsNetworkStreamURL, true},
        NameCase{"HTTP://HOST:80/X.NSV/", "IsNetworkStreamURL", &IsNetworkStreamURL, true},
        NameCase{"rtsp://cam.local/feed.m3u8?ch=2", "IsNetworkStreamURL", &IsNetworkStreamURL, true},
        // must end in a digit, '/' or ':'
        NameCase{"http://host/list.m3u", "IsNetworkStreamURL", &IsNetworkStreamURL, false},
        // neither stream list nor stream container
        NameCase{"http://host:80/clip.mp4/1", "IsNetworkStreamURL", &IsNetworkStreamURL, false},
        // not a stream scheme, and a share path is a file
        NameCase{"file:///x/a.nsv/1", "IsNetworkStreamURL", &IsNetworkStreamURL, false},
        NameCase{"//server/share/a.nsv:1", "IsNetworkStreamURL", &IsNetworkStreamURL, false},
        NameCase{"a.nsv", "IsNetworkStreamURL", &IsNetworkStreamURL, false},
        NameCase{"", "IsNetworkStreamURL", &IsNetworkStreamURL, false}));

// ---- the lists ----

// Fault: ".m4a" was described as Matroska audio, so dialogs and filters named the wrong kind.
TEST_F(FileTypeLists, M4ARowIsDescribedAsM4A) {
  const TFileTypeDescr* r = FindRow(AudioFileTypes, ".m4a");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Descr, QStringLiteral("MPEG-4 Audio (.M4A)"));
}

// Fault: a list loses its group row or a row of its table, or a narrower list is filled from
// the wrong rows, so explorer trees and filters miss kinds.
TEST_F(FileTypeLists, EachListStartsWithItsGroupRowAndHoldsItsRows) {
  struct ListCase {
    const TFileTypeDescrArray* List;
    const char* Group;
    size_t Rows;
  };
  for (const ListCase& c : {ListCase{&VideoFileTypes, "Video-files", 46},
                            ListCase{&AudioFileTypes, "Audio-files", 17},
                            ListCase{&ShaderFileTypes, "Shader-files", 3},
                            ListCase{&Model3DFileTypes, "3DModel-files", 61},
                            ListCase{&TextFileTypes, "Text-files", 5},
                            ListCase{&StreamingMediaFileTypes, "StreamingMEDIA-files", 47 + 18}}) {
    ASSERT_EQ(c.List->size(), c.Rows + 1) << c.Group;
    const TFileTypeDescr& g = c.List->front();
    EXPECT_EQ(g.Descr, QString::fromLatin1(c.Group));
    EXPECT_TRUE(g.Ending.isEmpty());
    EXPECT_EQ(g.Attributes, TFileTypeAttributes{ftaIsContainer});
    EXPECT_EQ(g.Treelevel, 0);
    for (size_t i = 1; i < c.List->size(); ++i)
      if (!(*c.List)[i].Attributes.Contains(ftaIsContainer)) {
        EXPECT_EQ((*c.List)[i].Treelevel, 1);
      }
  }
  EXPECT_EQ(StreamingMediaFileTypes[1].Descr, QStringLiteral("Video-files"));
  EXPECT_EQ(StreamingMediaFileTypes[48].Descr, QStringLiteral("Audio-files"));

  std::vector<std::string> wm;
  for (const TFileTypeDescr& r : WindowsMediaFileTypes) wm.push_back(S(r.Ending));
  EXPECT_EQ(wm, (std::vector<std::string>{".asf", ".asx", ".wax", ".wm", ".wmv", ".wma", ".wmx", ".wvx"}));
  EXPECT_TRUE(WindowsMediaFileTypes[5].Attributes.Contains(ftaIsSound));
  ASSERT_EQ(MP3FileTypes.size(), 2u);
  EXPECT_EQ(MP3FileTypes[1].Ending, QStringLiteral(".mpeg3"));
  ASSERT_EQ(WaveFileTypes.size(), 1u);
  EXPECT_EQ(WaveFileTypes[0].Descr, QStringLiteral("Sound file (.WAV)"));

  EXPECT_EQ(FindRow(Model3DFileTypes, ".x")->Descr, QStringLiteral("DirectX  3D Model(.X)"));
  EXPECT_EQ(FindRow(Model3DFileTypes, ".glTF")->Descr, QStringLiteral("(.GLTF)"));
  EXPECT_EQ(FindRow(Model3DFileTypes, ".DAE")->Descr, QStringLiteral("COLLADA (.DAE)"));
}

// Fault: the open-types list is out of order or marks the wrong kinds read-only, so a
// standard project is never saved over, or a QUORL project is overwritten in its own kind.
TEST_F(FileTypeLists, OpenableListOrderAndReadOnlyKinds) {
  const TFileTypeDescrArray& o = OpenableFileTypes;
  ASSERT_GE(o.size(), 5u + 5 * 12 + 1 + 12 + 2);
  const char* projects[] = {".ORV_Project_lumaVISO_dedovodedada", ".ORV_Project_lumaVISO_dododize",
                            ".ORV_Project_lumaVISO_basic", ".ORV_Project_lumaVISO_duzev",
                            ".ORV_Project_QUORL"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(o[i].Ending, QString::fromLatin1(projects[i]));
    EXPECT_EQ(o[i].Attributes.Contains(ftaReadOnly), i == 4) << projects[i];
    // each project's backup set follows in the same order, headed by its group row
    const TFileTypeDescr& head = o[5 + 12 * i];
    EXPECT_EQ(head.Ending, QString::fromLatin1(projects[i]) + QStringLiteral("_Backup_Actual"));
    EXPECT_TRUE(head.Attributes.Contains(ftaIsContainer));
    EXPECT_EQ(o[5 + 12 * i + 11].Ending, QString::fromLatin1(projects[i]) + QStringLiteral("_Backup_9"));
  }
  EXPECT_EQ(o[65].Ending, QStringLiteral(".ORV_Macro"));
  EXPECT_EQ(o[66].Ending, QStringLiteral(".ORV_Macro_Backup_Actual"));
  EXPECT_EQ(o[78].Ending, QStringLiteral(".crv"));
  EXPECT_EQ(o[79].Descr, QStringLiteral("Sound file (.WAV)"));
  EXPECT_EQ(o[80].Descr, QStringLiteral("Image-files"));
  EXPECT_EQ(o.size(), 80 + ImageFileTypes.size() + 47 + 18 + 4 + 62 + 6);
  EXPECT_EQ(o.back().Ending, QStringLiteral(".xml"));

  // the constant rows keep the flag, so later copies carry it too
  EXPECT_TRUE(FileType_ORV_Project_QUORL.Attributes.Contains(ftaReadOnly));
  EXPECT_FALSE(FileType_ORV_Project_lumaVISO_dedovodedada.Attributes.Contains(ftaReadOnly));
  EXPECT_EQ(EditionProjectFileType.Ending, QStringLiteral(".ORV_Project_lumaVISO_dedovodedada"));
}

// Fault: a backup row loses the base's kind, is offered in the explorer filter, or is
// numbered from 1, so backups open as ordinary projects or are named wrongly.
TEST_F(FileTypeLists, BackupSetHasTwelveReadOnlyRows) {
  TFileTypeDescrArray set;
  BuildBackupFileTypes(FileType_ORV_Macro, set);
  ASSERT_EQ(set.size(), 12u);
  EXPECT_EQ(set[0].Descr, QStringLiteral("Backups of ORV Macro"));
  EXPECT_EQ(set[0].Treelevel, 0);
  EXPECT_TRUE(set[0].Attributes.Contains(ftaIsContainer));
  EXPECT_EQ(set[1].Ending, QStringLiteral(".ORV_Macro_Backup_Actual"));
  EXPECT_EQ(set[1].Descr, QStringLiteral("Backup copy of ORV Macro"));
  EXPECT_EQ(set[2].Ending, QStringLiteral(".ORV_Macro_Backup_0"));
  EXPECT_EQ(set[2].Descr, QStringLiteral("Backup 0 of ORV Macro"));
  EXPECT_EQ(set[11].Ending, QStringLiteral(".ORV_Macro_Backup_9"));
  const TFileTypeAttributes base = FileType_ORV_Macro.Attributes;
  for (size_t k = 1; k < set.size(); ++k) {
    EXPECT_EQ(set[k].Treelevel, 1);
    EXPECT_EQ(set[k].Attributes, (base + TFileTypeAttributes{ftaIsBackup, ftaReadOnly}));
    EXPECT_EQ(set[k].Icon_Name, QStringLiteral("ORV_MACRO_BACKUP"));
    EXPECT_FALSE(set[k].LinkedToApplication);
    EXPECT_FALSE(set[k].InExplorerFilterlist);
  }
}

// Fault: appending past the given rows reads beyond them; the read-only flag reaches only the
// copies and not the source rows.
TEST_F(FileTypeLists, AppendCopiesUpToTheLastIndexAndMarksSources) {
  TFileTypeDescr rows[2] = {FileType_ORV_Warp, FileType_ORV_Softedge_warp};
  TFileTypeDescrArray dest;
  AppendFileTypes(dest, rows, 0, false);
  ASSERT_EQ(dest.size(), 1u);
  AppendFileTypes(dest, rows, 7, true);
  ASSERT_EQ(dest.size(), 3u);
  EXPECT_TRUE(dest[2].Attributes.Contains(ftaReadOnly));
  EXPECT_FALSE(dest[0].Attributes.Contains(ftaReadOnly));
  EXPECT_TRUE(rows[0].Attributes.Contains(ftaReadOnly));
  EXPECT_TRUE(rows[1].Attributes.Contains(ftaReadOnly));
  AppendFileTypes(dest, rows, -1, false);
  EXPECT_EQ(dest.size(), 3u);
}

// ---- picture rows from the decoders ----

struct DecoderCase {
  const char* Patterns;
  std::vector<std::string> Endings;
};

class FileTypeImageDecoders : public testing::TestWithParam<DecoderCase> {};

// Fault: a decoder's pattern list is cut wrongly (the last pattern lost, a piece without a dot
// looping for ever or giving a bogus row).
TEST_P(FileTypeImageDecoders, OneRowPerPattern) {
  const DecoderCase& c = GetParam();
  TFileTypeDescrArray rows;
  AppendImageDecoderFileTypes(rows, {QStringLiteral("TIFF"), QString::fromLatin1(c.Patterns)});
  std::vector<std::string> endings;
  for (const TFileTypeDescr& r : rows) {
    endings.push_back(S(r.Ending));
    EXPECT_EQ(r.Descr, QStringLiteral("TIFF"));
    EXPECT_EQ(r.Attributes, TFileTypeAttributes{ftaIsImage});
    EXPECT_EQ(r.Treelevel, 1);
  }
  EXPECT_EQ(endings, c.Endings) << c.Patterns;
}

INSTANTIATE_TEST_SUITE_P(Patterns, FileTypeImageDecoders,
                         testing::Values(DecoderCase{"*.TIF;*.TIFF", {".TIF", ".TIFF"}},
                                         DecoderCase{"*.BMP;*.DIB;*.RLE", {".BMP", ".DIB", ".RLE"}},
                                         DecoderCase{"*.png", {".png"}},
                                         DecoderCase{"*.JPG;", {".JPG"}},
                                         DecoderCase{"*;*.jpg", {".jpg"}},
                                         DecoderCase{"", {}}));

std::vector<QString> g_Hints;

// Fault: the picture list misses the formats this machine reads, or the splash never hears
// how far the start got.
TEST(FileTypeImageList, HoldsTheReadableFormatsAndReportsToTheSplash) {
  g_Hints.clear();
  SetFileTypesSplashHintHook([](const QString& h) { g_Hints.push_back(h); });
  BuildImageFileTypes();
  SetFileTypesSplashHintHook(nullptr);
  ASSERT_FALSE(ImageFileTypes.empty());
  EXPECT_EQ(ImageFileTypes[0].Descr, QStringLiteral("Image-files"));
  EXPECT_TRUE(IsImageFile(QStringLiteral("a.PNG")));
  EXPECT_TRUE(IsImageFile(QStringLiteral("a.jpeg")));
  EXPECT_FALSE(IsImageFile(QStringLiteral("a.mp4")));
  EXPECT_EQ(g_Hints, (std::vector<QString>{QStringLiteral("initializing GDIPlus..."),
                                           QStringLiteral("initializing GDIPlus image decoders..."),
                                           QStringLiteral("initializing GDIPlus OK")}));
}

// ---- checked tests ----

// Fault: a file that must exist is accepted although it is missing, or an empty name (no file
// chosen) is refused.
TEST_F(FileTypeLists, CheckedTestsRequireExistingFilesOnlyWhenAsked) {
  const QString dir = lvtest::NewTempDir(QStringLiteral("checked"));
  const QString png = dir + QStringLiteral("/a.png");
  ASSERT_TRUE(lvtest::WriteFile(png, "x"));
  EXPECT_TRUE(IsImageFileChecked(png, true));
  EXPECT_FALSE(IsImageFileChecked(dir + QStringLiteral("/missing.png"), true));
  EXPECT_TRUE(IsImageFileChecked(dir + QStringLiteral("/missing.png"), false));
  EXPECT_FALSE(IsImageFileChecked(dir + QStringLiteral("/a.txt"), false));

  using TChecked = bool (*)(const QString&, bool);
  for (TChecked t : {&IsImageFileChecked, &Is3DModelFileChecked, &IsShaderFileChecked,
                     &IsStreamingMediaFileChecked, &IsCurveFileChecked}) {
    EXPECT_TRUE(t(QString(), true));
    EXPECT_FALSE(t(dir + QStringLiteral("/missing"), true));
  }
  EXPECT_TRUE(FileNameEmptyOrExists(QString()));
  EXPECT_TRUE(FileNameEmptyOrExists(png));
  EXPECT_FALSE(FileNameEmptyOrExists(dir));  // a folder is no file
}

// ---- edition ----

// Fault: the edition's own project kind or desktop class prefix does not follow the edition
// the program set at start.
TEST(FileTypeEdition, FollowsTheProgramsEdition) {
  EXPECT_EQ(OwnSoftwareType(), stlumaVISO_server);
  EXPECT_EQ(EditionFileTypeClassPrefix(), QStringLiteral("ORV.lumaVISO server"));
  SetEdition(TEdition::Professional);
  EXPECT_EQ(OwnSoftwareType(), stlumaVISO_dedovodedada);
  EXPECT_EQ(static_cast<int>(OwnSoftwareType()), 4);
  EXPECT_EQ(EditionFileTypeClassPrefix(), QStringLiteral("ORV.lumaVISO professional"));
  SetEdition(TEdition::Server);
  EXPECT_EQ(static_cast<int>(OwnSoftwareType()), 10);
  EXPECT_EQ(FileTypeClassPrefix, QStringLiteral("ORV_Team_Halder"));
}

// ---- file times and information ----

TFileTime UTCFileTime(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return DateTimeToFileTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC));
}

struct TimeCase {
  TFileTime A, B;
  int Want;
};

class FileTypeCompareTimes : public testing::TestWithParam<TimeCase> {};

// Fault: a file copied with coarser time stamps counts as changed, or a real change within
// seconds across a minute boundary counts as unchanged.
TEST_P(FileTypeCompareTimes, ToleratesUnderThreeSecondsInOneMinute) {
  const TimeCase& c = GetParam();
  EXPECT_EQ(CompareFileTimeTolerant(c.A, c.B), c.Want);
}

INSTANTIATE_TEST_SUITE_P(
    Times, FileTypeCompareTimes,
    testing::Values(TimeCase{UTCFileTime(2024, 5, 1, 12, 0, 10), UTCFileTime(2024, 5, 1, 12, 0, 12), 0},
                    TimeCase{UTCFileTime(2024, 5, 1, 12, 0, 12, 900), UTCFileTime(2024, 5, 1, 12, 0, 10), 0},
                    TimeCase{UTCFileTime(2024, 5, 1, 12, 0, 10), UTCFileTime(2024, 5, 1, 12, 0, 13), -1},
                    TimeCase{UTCFileTime(2024, 5, 1, 12, 0, 58), UTCFileTime(2024, 5, 1, 12, 1, 0), -1},
                    TimeCase{UTCFileTime(2024, 5, 2, 12, 0, 10), UTCFileTime(2024, 5, 1, 12, 0, 10), 1},
                    TimeCase{0xFFFFFFFFFFFFFFF0ull, 0xFFFFFFFFFFFFFFF1ull, -1},
                    TimeCase{0, 0, 0}));

// Fault: the file-information query misses size or times, or its text shows wrong values.
TEST(FileTypeFileInfos, ReadsSizeAndTimesOfAFile) {
  const QString dir = lvtest::NewTempDir(QStringLiteral("infos"));
  const QString file = dir + QStringLiteral("/clip.wav");
  ASSERT_TRUE(lvtest::WriteFile(file, "12345"));
  const QDateTime modified(QDate(2023, 5, 6), QTime(7, 8, 9), Qt::LocalTime);
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
  }
  TWin32FileAttributeData d;
  QString text;
  ASSERT_TRUE(GetFileInfoText(file, d, text));
  EXPECT_EQ(d.nFileSizeHigh, 0u);
  EXPECT_EQ(d.nFileSizeLow, 5u);
  EXPECT_EQ(d.ftLastWriteTime, DateTimeToFileTime(modified));
  EXPECT_NE(d.ftCreationTime, 0u);
  EXPECT_EQ(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Size: 5 bytes.   (Created: "))) << S(text);
  EXPECT_TRUE(text.endsWith(QStringLiteral("   Modified: ") + DateTimeToStrProgram(modified) +
                            QLatin1Char(')')))
      << S(text);

  ASSERT_TRUE(GetFileInfos(dir, d));
  EXPECT_NE(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

// Fault: a failed query leaves old values in the record or reports success.
TEST(FileTypeFileInfos, MissingFileGivesZeroRecordAndUnknownText) {
  TWin32FileAttributeData d;
  d.nFileSizeLow = 77;
  QString text;
  EXPECT_FALSE(GetFileInfoText(lvtest::HomeDir() + QStringLiteral("/no/such/file"), d, text));
  EXPECT_EQ(d.nFileSizeLow, 0u);
  EXPECT_EQ(d.ftLastWriteTime, 0u);
  EXPECT_EQ(text, QStringLiteral("Size: ?? bytes.   (Created: ??   Modified: ?\?)"));
  EXPECT_FALSE(GetFileInfos(QString(), d));
}

// Fault: a creation time on a whole second made the text drop both times and cut the size to
// its low 32 bits, so a 5 GB file was shown as 705 MB of unknown age.
TEST(FileTypeFileInfos, TextKeepsWholeSecondTimesAndSizesAbove4GB) {
  TWin32FileAttributeData d;
  d.ftCreationTime = UTCFileTime(2024, 3, 1, 10, 0, 0);
  d.ftLastWriteTime = UTCFileTime(2024, 3, 2, 11, 30, 0);
  d.nFileSizeHigh = 1;
  d.nFileSizeLow = 705032704;  // 5,000,000,000 bytes in all
  QDateTime created, written;
  ASSERT_TRUE(FileTimeToDateTimeUTC(d.ftCreationTime, created));
  ASSERT_TRUE(FileTimeToDateTimeUTC(d.ftLastWriteTime, written));
  EXPECT_EQ(FileInfosToText(d), QStringLiteral("Size: 5000000000 bytes.   (Created: ") +
                                    DateTimeToStrProgram(created.toLocalTime()) +
                                    QStringLiteral("   Modified: ") +
                                    DateTimeToStrProgram(written.toLocalTime()) + QLatin1Char(')'));
}

// ---- desktop file associations ----

// Each test gets its own data and configuration folders.
class FileTypeAssociations : public testing::Test {
 protected:
  void SetUp() override {
    FOldData = qgetenv("XDG_DATA_HOME");
    FOldConfig = qgetenv("XDG_CONFIG_HOME");
    const QString root = lvtest::NewTempDir(QStringLiteral("assoc"));
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit());
    Apps = root + QStringLiteral("/data/applications");
  }
  void TearDown() override {
    qputenv("XDG_DATA_HOME", FOldData);
    qputenv("XDG_CONFIG_HOME", FOldConfig);
  }
  QString ReadText(const QString& path) { return QString::fromUtf8(lvtest::ReadFile(path)); }

  const QString Class = QStringLiteral("ORV.lumaVISO server\\.ORV_Macro");
  QString Apps;
  QByteArray FOldData, FOldConfig;
};

// Fault: linking writes an entry the desktop cannot use (wrong MIME default, unquoted program
// path split at its blank), or reading back does not recognise the program's own link.
TEST_F(FileTypeAssociations, LinkWritesEntryAndDefaultAndReadsThemBack) {
  QString error;
  ASSERT_TRUE(WriteFileTypeAssociation(FileType_ORV_Macro, Class,
                                       QStringLiteral("/opt/luma VISO/lumaVISO_server"),
                                       QStringLiteral("orv_macro"), error))
      << S(error);
  EXPECT_EQ(FileTypeAssociationFolder(), Apps);
  const QString id = FileTypeDesktopEntryName(Class);
  EXPECT_EQ(id, QStringLiteral("ORV.lumaVISO_server_.ORV_Macro.desktop"));
  const QString entry = ReadText(Apps + QLatin1Char('/') + id);
  EXPECT_TRUE(entry.contains(QStringLiteral("\nName=ORV Macro\n")));
  EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"/opt/luma VISO/lumaVISO_server\" %f\n"))) << S(entry);
  EXPECT_TRUE(entry.contains(QStringLiteral("\nMimeType=application/x-orv-orv-macro;\n"))) << S(entry);
  EXPECT_TRUE(ReadText(Apps + QStringLiteral("/mimeapps.list"))
                  .contains(QStringLiteral("application/x-orv-orv-macro=") + id));

  QString linked, command;
  ASSERT_TRUE(ReadFileTypeAssociation(FileType_ORV_Macro, linked, command));
  EXPECT_EQ(linked, Class);
  EXPECT_EQ(command, QStringLiteral("\"/opt/luma VISO/lumaVISO_server\" %f"));
}

// Fault: characters of the program path are taken as field codes or shell syntax by the
// desktop, so opening a file runs something else.
TEST_F(FileTypeAssociations, ProgramPathIsOneQuotedArgument) {
  QString error, linked, command;
  ASSERT_TRUE(WriteFileTypeAssociation(FileType_CRV, Class, QStringLiteral("/p/a$b\"c%d`e\\f"),
                                       QString(), error));
  ASSERT_TRUE(ReadFileTypeAssociation(FileType_CRV, linked, command));
  EXPECT_EQ(command, QStringLiteral("\"/p/a\\$b\\\"c%%d\\`e\\\\f\" %f"));
}

// Fault: unlinking removes another program's association, or leaves the program's entry and
// default behind, or drops unrelated lines of the shared list.
TEST_F(FileTypeAssociations, UnlinkRemovesOnlyTheProgramsOwnLink) {
  const QString mime = FileTypeMimeType(FileType_ORV_Macro.Ending);
  ASSERT_TRUE(lvtest::WriteFile(Apps + QStringLiteral("/mimeapps.list"),
                                "# kept\n[Default Applications]\n" + mime.toUtf8() +
                                    "=other.desktop\ntext/plain=editor.desktop\n"));
  QString error, linked, command;
  ASSERT_TRUE(ReadFileTypeAssociation(FileType_ORV_Macro, linked, command));
  EXPECT_EQ(linked, QStringLiteral("other.desktop"));
  EXPECT_TRUE(command.isEmpty());
  ASSERT_TRUE(RemoveFileTypeAssociation(FileType_ORV_Macro, Class, error));
  EXPECT_TRUE(ReadText(Apps + QStringLiteral("/mimeapps.list")).contains(mime + QStringLiteral("=other.desktop")));

  ASSERT_TRUE(WriteFileTypeAssociation(FileType_ORV_Macro, Class, QStringLiteral("/opt/p"), QString(), error));
  ASSERT_TRUE(RemoveFileTypeAssociation(FileType_ORV_Macro, Class, error)) << S(error);
  const QString list = ReadText(Apps + QStringLiteral("/mimeapps.list"));
  EXPECT_FALSE(list.contains(mime)) << S(list);
  EXPECT_TRUE(list.startsWith(QStringLiteral("# kept\n")));
  EXPECT_TRUE(list.contains(QStringLiteral("text/plain=editor.desktop")));
  EXPECT_FALSE(QFileInfo::exists(Apps + QLatin1Char('/') + FileTypeDesktopEntryName(Class)));
  EXPECT_FALSE(ReadFileTypeAssociation(FileType_ORV_Macro, linked, command));
}

// Fault: the user's own default for the type hides the program's link, or clearing it drops
// the user's other choices.
TEST_F(FileTypeAssociations, ClearingTheUsersChoiceKeepsOtherChoices) {
  const QString mime = FileTypeMimeType(QStringLiteral(".wav"));
  const QString user = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list");
  ASSERT_TRUE(lvtest::WriteFile(user, "[Default Applications]\n" + mime.toUtf8() +
                                          "=player.desktop\nimage/png=viewer.desktop\n"));
  QString error;
  ASSERT_TRUE(ClearUserFileTypeChoice(QStringLiteral(".wav"), error)) << S(error);
  const QString list = ReadText(user);
  EXPECT_FALSE(list.contains(QStringLiteral("player.desktop")));
  EXPECT_TRUE(list.contains(QStringLiteral("image/png=viewer.desktop")));
  EXPECT_TRUE(ClearUserFileTypeChoice(QStringLiteral(".wav"), error));
}

}  // namespace
