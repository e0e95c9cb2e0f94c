// The load-object command: its stored forms, older files, time rules, setters and sizes.

#include "VisualTracksTestSupport.h"

#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "project/ProjectCopy.h"
#include "render/shaders/QMT_D3D12_Shader_Parser.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <map>

using namespace vttest;

namespace {

using TKeys = std::map<QString, QString>;

// The section's lines as key -> value.
TKeys KeysOf(const QString& Path) {
  TKeys keys;
  const QByteArray bytes = lvtest::ReadFile(Path);
  // Wide files are UTF-16 LE, with or without a byte-order mark.
  const bool bom = bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE;
  // Without a mark, a zero second byte gives the encoding away: an ASCII character such as [ is
  // stored as 5B 00 in UTF-16 LE.
  const bool wide = bom || (bytes.size() >= 2 && bytes[1] == 0);
  const int skip = bom ? 2 : 0;
  // The length is in 16-bit units: 102 bytes with a mark leave 50 characters.
  const QString text = wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + skip),
                                                 (bytes.size() - skip) / 2)
                            : QString::fromUtf8(bytes);
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    // Also drops the carriage return that splitting at the line feed leaves behind.
    const QString l = line.trimmed();
    const int eq = l.indexOf(QLatin1Char('='));
    // Splitting at the first equals sign keeps later ones in the value. Lines without a key and
    // section headings are skipped. Section names are not kept, so a file with two sections would
    // merge them, the later value winning.
    if (eq > 0 && !l.startsWith(QLatin1Char('['))) keys[l.left(eq)] = l.mid(eq + 1);
  }
  return keys;
}

// The loop finds keys that are missing or differ, and the size check finds surplus ones in Got,
// which the loop would not see. A missing key is recorded without stopping, so a single run lists
// all differences.
void ExpectSameKeys(const TKeys& Got, const TKeys& Want) {
  EXPECT_EQ(Got.size(), Want.size());
  for (const auto& [key, value] : Want) {
    if (key == QStringLiteral("CommandGUID")) continue;  // each command has its own
    auto it = Got.find(key);
    if (it == Got.end())
      ADD_FAILURE() << "missing " << key.toStdString();
    else
      EXPECT_EQ(it->second.toStdString(), value.toStdString()) << key.toStdString();
  }
}

// Most tests here go through text files: Save writes a command as section LO, Load reads such a
// section into a new command, and LoadKeys builds a section by hand to imitate an older file.
// KeysOf then turns a file into a map, so two commands can be compared by what they store instead
// of field by field.
class LoadObject : public VisualStore {
 protected:
  QString Png(int W, int H, const QString& Name = QStringLiteral("pic.png")) {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString path = Dir + QLatin1Char('/') + Name;
    EXPECT_TRUE(img.save(path));
    return path;
  }
  // The default name is shared, so a test that needs two saved files at once passes a name of its
  // own for the second.
  QString Save(TLumaVISOObjectLoadObjectCommand* C, const QString& Name = QStringLiteral("p.txt")) {
    return Write([&](TSectionItemDatei& d) { C->WriteData(d, QStringLiteral("LO")); }, Name);
  }
  // Reads into a freshly made command, so what the section lacks does not come from another
  // command. Version reaches the reader and selects the conversions for older files.
  TLumaVISOObjectLoadObjectCommand* Load(const QString& Path, double Version = 5.80) {
    auto* c = Make<TLumaVISOObjectLoadObjectCommand>(1, 0, 10 * Sec);
    Edit([&] { Read(Path, Version, [&](TSectionItemDatei& d) { c->LoadData(d, QStringLiteral("LO")); }); });
    return c;
  }
  // A section holding only Keys (and a start), read at Version.
  TLumaVISOObjectLoadObjectCommand* LoadKeys(const TKeys& Keys, double Version) {
    // Keys not in the map are absent from the file, which leaves the reader to fall back on its
    // defaults for them.
    const QString path = Write([&](TSectionItemDatei& d) {
      for (const auto& [k, v] : Keys) d.WriteString(QStringLiteral("LO"), k, v);
    });
    return Load(path, Version);
  }
  // Every field away from its default.
  void FillEveryField(TLumaVISOObjectLoadObjectCommand* c, const QString& Picture) {
    c->SetStreamAudio(true);
    c->StreamingMediaDataObject()->SetSourceName(Dir + QStringLiteral("/clip.mp4"));
    c->SetPreloadTime(2 * Sec);
    c->SetCommentColor(0x00336699);
    c->SetASCTime_MoveStartZeit(Sec);
    c->SetASCTime_MoveDauer(2 * Sec);
    c->SetShaderFile(QStringLiteral("fx/shader.fx"));
    c->FShaderTechniqueToUse = QStringLiteral("Tec1");
    c->FShaderRendertargetData = {rttstManual, 640, 480, 0.5f, 28};
    c->FShaderDuzevShadowMap_Load2DMap = true;
    c->FShaderDuzevShadowMap_Data = {rttstOfImage, 1024, 512, 0.0f, 40};
    // The count comes first, because the mask at index 1 used below exists once there are two.
    c->SetShaderMaskCount(2);
    c->GetShaderMasksPTR(1)->ImageInfos.RGBFileName = QStringLiteral("m1.png");
    c->GetShaderMasksPTR(1)->ImageTextureSizeX = 300;
    c->GetShaderMasksPTR(1)->Cubemap = true;
    c->GetShaderMasksPTR(1)->ImageAspectRatio = 1.5f;
    c->FCurvilinearProjection = 7;
    c->SetImageForm(5);
    c->SetNumSubQuadratsPerTextureX(3);
    c->SetNumSubQuadratsPerTextureY(4);
    c->Slot(0)->ImageBordered = false;
    c->Slot(0)->ImageInfos.MirrorBordersRGB = true;
    c->FMaxImageWidth = 1000;
    c->FMaxImageHeight = 900;
    // Picture is a real file, unlike the mask and model names below, so the reload at the end has
    // a size to read.
    c->SetImageFile(0, Picture);
    c->SetImageAlphaFile(0, QStringLiteral("alpha.png"));
    c->SetImageTextureSize_Index(0, 10);
    c->Slot(0)->ImageMipmapCount = 3;
    c->SetImageAlphaCalcMethod(0, 4);
    c->Slot(0)->ImageAspectRatioType = 3;
    c->Slot(0)->ImageAspectRatio = 2.5f;
    c->SetImageWorldAspectRatio(1.25f);
    c->FImageTouchFromOutside = true;
    c->SetMaskRenderTargetHasImageTexSize(2, true);
    // Slot 0 is the picture, slots 1 and 2 are the two masks; in the file their names become
    // MaskImageFile and MaskImageFile_2.
    c->SetImageFile(1, QStringLiteral("mask1.png"));
    c->SetImageTextureSize_Index(1, 7);
    c->Slot(1)->ImageAspectRatioType = 2;
    c->SetImageFile(2, QStringLiteral("mask2.png"));
    c->SetImageTextureSize_Index(2, 6);
    c->SetRenderTarget(2, true);
    c->Slot(2)->RenderTarget_TextureFormat = 10;
    c->Slot(2)->RenderTarget_DefaultSize = false;
    c->Slot(1)->TextureFromAnotherObject_Address = -2;
    c->Slot(1)->ImageTextureSizeX = 64;
    c->SetZImageFile(QStringLiteral("z.png"));
    c->SetLayoutType(1);
    c->SetThreeDeeModelFile(QStringLiteral("model.obj"));
    c->SetThreeDeeModelFile_Blend(0, QStringLiteral("b0.obj"));
    // Index 1 is left out, so the list of three has an empty name in the middle that must survive
    // storing too.
    c->SetThreeDeeModelFile_Blend(2, QStringLiteral("b2.obj"));
    c->FThreeDeeModelAutoScale = false;
    c->FThreeDeeModelTexCalcOp[1] = 2;
    c->FThreeDeeModelAutoCorrectTexCoords[0] = false;
    c->FMesh_PostProcessing_Enable_Tangents_BiTangents = true;
    c->FMesh_PostProcessing_Compute = 5;
    c->FMesh_PostProcessing_LengthFactor = 2.0f;
    c->FSurfaceFontStyle = 5;
    c->FSurfaceFontHeight = 30;
    c->FSurfaceFontName = QStringLiteral("Mono");
    c->FSurfaceFontType = 0;
    c->FSurfaceFont_Text = QStringLiteral("one\r\ntwo");
    c->FSurfaceFont_XMLTagList = QStringLiteral("<b>\r\n<i>");
    c->FSurfaceFont_XMLParserEnabled = true;
    c->FSurfaceFont_LineSpacing = 1.5f;
    c->FMultiheadVisibility = mvDirectRightEye;
    c->SetLoadOnHeadsString(QStringLiteral("2,5"));
    c->FShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[3] = {TQMT_ShaderVarID(42), svctMultiplicate};
    c->SetStereo3DSwappedEyes(1, true);
    c->SetStereo3DSwappedEyes(2, true);
    c->Reload(false, false);  // the derived picture sizes, as after reading
  }
};

TEST_F(LoadObject, NewCommandWritesItsDefaults) {
  auto* c = Make<TLumaVISOObjectLoadObjectCommand>(1, 10 * Sec, 10 * Sec);
  const TKeys k = KeysOf(Save(c));
  // Times are stored in ticks of 100 ns, so the 30000000 expected for preload and fade-in is 3 s.
  const std::pair<const char*, const char*> rows[] = {
      {"ShaderMaskCount", "0"},       {"MaskSize", "9"},           {"PreloadTime", "30000000"},
      {"CommentColor", "536870911"}, {"ImageForm", "3"},          {"Stereo3DSwappedEyes_2", "0"},
      {"StreamVideo", "0"},           {"StreamAudio", "0"},        {"NumSubQuadratsPerTextureX", "1"},
      {"ImageBordered", "1"},         {"MaskSize_2", "9"},         {"ShaderSetParameter_DestVarID7", "7"},
      {"ASCTime_MoveStartZeit", "30000000"},
  };
  for (const auto& [key, value] : rows) {
    // Stops at a missing key with its name in the message, before at() would throw.
    ASSERT_TRUE(k.count(QString::fromLatin1(key))) << key;
    EXPECT_EQ(k.at(QString::fromLatin1(key)), QString::fromLatin1(value)) << key;
  }
  // A new command has no media source, so none of the source's keys may be written.
  for (const auto& [key, value] : k) EXPECT_FALSE(key.startsWith(QStringLiteral("SMOD_"))) << key.toStdString();
}

// Tests the stored form twice: the table pins key names and values, and the round trip through
// Load and a second Save shows that reading loses nothing. The table matters because a key
// misspelt in both reading and writing would pass the round trip.
TEST_F(LoadObject, EveryFieldMatchesItsKeysAndReadsBackEqual) {
  auto* a = Make<TLumaVISOObjectLoadObjectCommand>(1, 10 * Sec, 10 * Sec);
  FillEveryField(a, Png(8, 8));
  const QString first = Save(a);
  const TKeys k = KeysOf(first);
  // Flags are stored as 1 and 0 and times in ticks, so 2 s is 20000000. The line break in the font
  // text is stored as characters 12 and 11, since a real one would end the line and with it the
  // value.
  const std::pair<const char*, QString> rows[] = {
      {"StreamAudio", "1"},
      {"PreloadTime", "20000000"},
      {"CommentColor", QString::number(0x00336699)},
      {"ASCTime_MoveStartZeit", "10000000"},
      {"ASCTime_MoveDauer", "20000000"},
      {"ShaderFile", "fx/shader.fx"},
      {"ShaderTechniqueToUse", "Tec1"},
      {"ShaderRenderTarget_SizeType", "0"},
      {"ShaderRenderTarget_SizeX", "640"},
      {"ShaderRenderTarget_Format", "28"},
      {"ShaderDuzevShadowMap_Load2DMap", "1"},
      {"ShaderDuzevShadowMap_Width", "1024"},
      {"ShaderMaskCount", "2"},
      {"SM[1]_RGBFileName", "m1.png"},
      {"SM[1]_ImageTextureSizeX", "300"},
      {"SM[1]_Cubemap", "1"},
      {"CurvilinearProjection", "7"},
      {"ImageForm", "5"},
      {"NumSubQuadratsPerTextureY", "4"},
      {"ImageBordered", "0"},
      {"MirrorBordersRGB", "1"},
      {"MaxImageWidth", "1000"},
      {"ImageFile", Dir + "/pic.png"},
      {"ImageAlphaFile", "alpha.png"},
      {"ImageTextureSize_Index", "10"},
      {"ImageAlphaCalcMethod", "4"},
      {"ImageAspectRatioType", "3"},
      {"ImageTouchFromOutside", "1"},
      {"MaskRenderTargetHasImageTexSize2", "1"},
      {"MaskImageFile", "mask1.png"},
      {"MaskSize", "7"},
      {"MaskImageFile_2", "mask2.png"},
      {"MaskSize_2", "6"},
      {"Rendertarget_2", "1"},
      {"RenderTarget_TextureFormat_2", "10"},
      {"RenderTarget_DefaultSize_2", "0"},
      {"TextureFromAnotherObject_Address_1", "-2"},
      {"ImageTextureSizeX_1", "64"},
      {"ZImageFile", "z.png"},
      {"LayoutType", "1"},
      {"ThreeDeeModelFile", "model.obj"},
      {"ThreeDeeModelFile_Blend_Count", "3"},
      {"ThreeDeeModelFile_Blend_2", "b2.obj"},
      {"ThreeDeeModelAutoScale", "0"},
      {"ThreeDeeModelTexCalcOp_1", "2"},
      {"ThreeDeeModelAutoCorrectTexCoords_0", "0"},
      {"Mesh_PostProcessing_Compute", "5"},
      {"SurfaceFontStyle", "5"},
      {"SurfaceFontName", "Mono"},
      {"SurfaceFont_Text", QStringLiteral("one") + QChar(12) + QChar(11) + QStringLiteral("two")},
      {"MultiheadVisibility", "5"},
      {"LoadOnHeadsString", "2,5"},
      {"ShaderSetParameter_DestVarID3", "42"},
      {"ShaderSetParameter_DestVarCalcType3", QString::number(svctMultiplicate)},
      {"Stereo3DSwappedEyes_1", "1"},
      {"Stereo3DSwappedEyes_2", "1"},
  };
  for (const auto& [key, value] : rows) {
    ASSERT_TRUE(k.count(QString::fromLatin1(key))) << key;
    EXPECT_EQ(k.at(QString::fromLatin1(key)), value) << key;
  }
  EXPECT_TRUE(k.count(QStringLiteral("SMOD_SourceName")) || std::any_of(k.begin(), k.end(), [](const auto& kv) {
                return kv.first.startsWith(QStringLiteral("SMOD_"));
              })) << "a command with audio stores its media source";

  Edit([&] { a->DeleteCommand(); });  // the copy takes its place
  TLumaVISOObjectLoadObjectCommand* b = Load(first);
  // The second file gets its own name; k was read from the first one before this.
  ExpectSameKeys(KeysOf(Save(b, QStringLiteral("again.txt"))), k);
  // Checks the field itself, as equal files alone would not show that characters 12 and 11 are
  // turned back into a line break.
  EXPECT_EQ(b->FSurfaceFont_Text, QStringLiteral("one\r\ntwo"));
  EXPECT_EQ(b->GetThreeDeeModelFile_Blend_Count(), 3) << "blend names survive the file";
  EXPECT_EQ(b->GetThreeDeeModelFile_Blend(2), QStringLiteral("b2.obj"));
}

TEST_F(LoadObject, SnapshotRestoresEveryField) {
  auto* a = Make<TLumaVISOObjectLoadObjectCommand>(1, 10 * Sec, 10 * Sec);
  FillEveryField(a, Png(8, 8));
  const QString path = Dir + QStringLiteral("/s.bin");
  {
    // The inner block closes the file before it is opened again for reading.
    TQMTFileStream f(path, fmCreate);
    a->BinaryWriteData(f);
  }
  // The text form serves as the list of fields to compare, so the snapshot is checked against
  // everything the text file stores.
  const TKeys before = KeysOf(Save(a, QStringLiteral("a.txt")));
  Edit([&] { a->DeleteCommand(); });  // the copy takes its place
  // Made with start and duration 0, unlike the command in the snapshot.
  auto* b = Make<TLumaVISOObjectLoadObjectCommand>(1, 0, 0);
  Edit([&] {
    TQMTFileStream f(path, fmOpenRead);
    b->BinaryReadData(f);
  });
  ExpectSameKeys(KeysOf(Save(b, QStringLiteral("b.txt"))), before);
  EXPECT_EQ(b->FSurfaceFont_XMLTagList, QStringLiteral("<b>\r\n<i>"));
  EXPECT_EQ(b->FShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[3].DestVarID, 42);
}

TEST_F(LoadObject, SnapshotCountsAreClampedAndTheStreamStaysAligned) {
  auto* a = Make<TLumaVISOObjectLoadObjectCommand>(1, 10 * Sec, 10 * Sec);
  // The fields are filled directly to get past the limits the reader keeps: 11 masks against 8 and
  // 6 blend names against 4.
  a->FShaderMasks.resize(11);
  // Index 9 is beyond the 8 masks kept. Its longer name makes the surplus entries differ in size,
  // so they have to be read to their end and cannot be skipped by a fixed length.
  a->FShaderMasks[9].ImageInfos.RGBFileName = QStringLiteral("ninth.png");
  a->FThreeDeeModelFile_Blend.assign(6, QStringLiteral("blend.obj"));
  a->FSurfaceFont_Text = QStringLiteral("after the lists");
  a->FStereo3DSwappedEyes[1] = true;
  const QString path = Dir + QStringLiteral("/c.bin");
  {
    TQMTFileStream f(path, fmCreate);
    a->BinaryWriteData(f);
  }
  auto* b = Make<TLumaVISOObjectLoadObjectCommand>(1, 10 * Sec, 10 * Sec);
  {
    TQMTFileStream f(path, fmOpenRead);
    b->BinaryReadData(f);
  }
  EXPECT_EQ(b->GetShaderMaskCount(), 8);
  EXPECT_EQ(b->GetThreeDeeModelFile_Blend_Count(), 4);
  // The text comes after both lists in the stream. It is right just when all 11 masks and 6 names
  // were consumed, although fewer were kept.
  EXPECT_EQ(b->FSurfaceFont_Text, QStringLiteral("after the lists"));
  EXPECT_TRUE(b->GetStereo3DSwappedEyes(1));

  QByteArray bytes = lvtest::ReadFile(path);
  // Cuts the snapshot in the middle, shortly before the end and near the start. The contents are
  // then open; what must hold is that reading returns and the counts stay within their limits.
  for (qsizetype cut : {bytes.size() / 2, bytes.size() - 100, qsizetype(40)}) {
    ASSERT_TRUE(lvtest::WriteFile(Dir + QStringLiteral("/cut.bin"), bytes.left(cut)));
    auto* c = Make<TLumaVISOObjectLoadObjectCommand>(1, 10 * Sec, 10 * Sec);
    TQMTFileStream f(Dir + QStringLiteral("/cut.bin"), fmOpenRead);
    c->BinaryReadData(f);
    EXPECT_LE(c->GetShaderMaskCount(), 8) << cut;
    EXPECT_LE(c->GetThreeDeeModelFile_Blend_Count(), 4) << cut;
  }
}

TEST_F(LoadObject, OlderFilesAreConverted) {
  // One row is one old file: What names it in a failure message, Keys is its whole section,
  // Version is the file version it claims and Check looks at the converted result.
  struct TRow {
    const char* What;
    TKeys Keys;
    double Version;
    std::function<bool(TLumaVISOObjectLoadObjectCommand*)> Check;
  };
  // Pairs of rows enclose a change of format. MaskSize is in pixels at 2.0 and a step at 2.06: 512
  // becomes 9, as 2^9 is 512, and 300 goes down to 8, as 2^8 is 256. Format 21 becomes 87 at 5.3
  // and stays 21 at 5.4. Times at 4.53 and 4.1 count 44100 to the second, so 88200 is 2 s. The
  // last rows test bad values: a blend count of 9 is limited to 4, and a ratio that is not a
  // number is replaced.
  const TRow rows[] = {
      {"mask 512 px", {{"MaskSize", "512"}}, 2.0, [](auto* c) { return c->GetImageTextureSize_Index(1) == 9; }},
      {"mask 256 px", {{"MaskSize", "256"}}, 2.0, [](auto* c) { return c->GetImageTextureSize_Index(1) == 8; }},
      {"mask 300 px", {{"MaskSize", "300"}}, 2.0, [](auto* c) { return c->GetImageTextureSize_Index(1) == 8; }},
      {"mask step", {{"MaskSize", "8"}}, 2.06, [](auto* c) { return c->GetImageTextureSize_Index(1) == 8; }},
      {"mask 2 not converted", {{"MaskSize_2", "5"}}, 2.0, [](auto* c) { return c->GetImageTextureSize_Index(2) == 5; }},
      {"visibility 4.5", {{"MultiheadVisibility", "9"}}, 4.5, [](auto* c) { return c->FMultiheadVisibility == mvBothEyes; }},
      {"visibility 4.5 direct", {{"MultiheadVisibility", "7"}}, 4.5,
       [](auto* c) { return c->FMultiheadVisibility == mvDirectBothEyes; }},
      {"visibility 4.9", {{"MultiheadVisibility", "9"}}, 4.9,
       [](auto* c) { return c->FMultiheadVisibility == mvDirectLeftEye; }},
      {"visibility new", {{"MultiheadVisibility", "4"}}, 5.0,
       [](auto* c) { return c->FMultiheadVisibility == mvDirectLeftEye; }},
      {"format 5.3", {{"ShaderRenderTarget_Format", "21"}}, 5.3,
       [](auto* c) { return c->FShaderRendertargetData.Format == 87; }},
      {"format 5.4", {{"ShaderRenderTarget_Format", "21"}}, 5.4,
       [](auto* c) { return c->FShaderRendertargetData.Format == 21; }},
      {"preload as samples", {{"PreloadTime", "44100"}}, 4.53, [](auto* c) { return c->WantedPreloadTime() == Sec; }},
      {"preload oldest", {{"CommandsInProgressTime_MoveDauer", "88200"}}, 4.1,
       [](auto* c) { return c->WantedASCTime_MoveDauer() == 2 * Sec; }},
      {"blend names", {{"ThreeDeeModelFile_Blend_Count", "9"}, {"ThreeDeeModelFile_Blend_3", "x.obj"}}, 5.8,
       [](auto* c) { return c->GetThreeDeeModelFile_Blend_Count() == 4 && c->GetThreeDeeModelFile_Blend(3) == "x.obj"; }},
      {"world ratio NaN", {{"ImageWorldAspectRatio", "nan"}}, 5.8,
       [](auto* c) { return !std::isnan(c->ImageWorldAspectRatio()); }},
  };
  for (const TRow& r : rows) {
    auto* c = LoadKeys(r.Keys, r.Version);
    // The wanted preload is printed beside the effective fade-out, so a failing time row shows its
    // values at once.
    EXPECT_TRUE(r.Check(c)) << r.What << " " << c->WantedPreloadTime() << " " << c->ASCTime_MoveDauer();
  }
}

TEST_F(LoadObject, Version44StepSixBecomesEightKeepingTheVertexCount) {
  const QString pic = Png(512, 512);
  // The stored maximum equals the picture's size, so the picture is not scaled and the field count
  // follows from 512 pixels.
  const TKeys keys = {{"ImageFile", pic}, {"ImageTextureSize_Index", "6"}, {"MaxImageWidth", "512"},
                      {"MaxImageHeight", "512"}, {"NumSubQuadratsPerTextureX", "2"}, {"NumSubQuadratsPerTextureY", "2"}};
  auto* c = LoadKeys(keys, 4.4);
  EXPECT_EQ(c->GetImageTextureSize_Index(0), 8);
  // 512 px in 62 px fields: 9 x 9 fields of 2 x 2 quads at step 6.
  EXPECT_EQ(c->CalcNumVertexes(), 9 * 9 * 6 * 4) << "the vertex count is kept";
  // The same keys one version later keep step 6, so the conversion ends before 4.5.
  auto* newer = LoadKeys(keys, 4.5);
  EXPECT_EQ(newer->GetImageTextureSize_Index(0), 6);
}

// ---- time rules -----------------------------------------------------------------------------

TEST_F(LoadObject, PreloadYieldsToThePreviousObject) {
  auto* first = Object(5, 0, 10 * Sec);
  // The gap after the first object is 1 s, but 3 s of preload are wanted.
  auto* second = Object(5, 11 * Sec, 5 * Sec, 3 * Sec);
  Edit([&] {
    first->NeedsRecalcCalulatedPositions();
    second->NeedsRecalcCalulatedPositions();
  });
  // The preload ends one tick short of the gap, so the earliest position is 11 s - (1 s - 1) = 10
  // s + 1, just after the first object's end.
  EXPECT_EQ(second->GetPreloadTime(), Sec - 1);
  EXPECT_EQ(second->MinPosition(), 10 * Sec + 1);
  // The first object now ends at 2 s, which leaves room for the full preload.
  Edit([&] { first->SetStartZeit(0); first->SetDauer(2 * Sec); });
  Edit([&] { second->NeedsRecalcCalulatedPositions(); });
  // The wanted 3 s were kept while the effective value was shortened, so they return without being
  // set again: 11 s - 3 s = 8 s.
  EXPECT_EQ(second->GetPreloadTime(), 3 * Sec);
  EXPECT_EQ(second->MinPosition(), 8 * Sec);
}

TEST_F(LoadObject, FadeAreasShrinkInProportionAndTimesNeverGoNegative) {
  auto* c = Object(5, 10 * Sec, 4 * Sec);
  // Fade-in and fade-out want 3 s each, 6 s in a block of 4 s. Both are scaled by 4/6, which gives
  // 2 s each.
  EXPECT_EQ(c->ASCTime_MoveStartZeit(), 2 * Sec);
  EXPECT_EQ(c->ASCTime_MoveDauer(), 2 * Sec);
  EXPECT_EQ(c->ASC_Position_MoveStartZeit(), 12 * Sec);
  // The fade-out starts at 14 s - 2 s = 12 s, exactly where the fade-in ends, so the areas meet
  // without overlapping.
  EXPECT_EQ(c->ASC_Position_MoveDauer(), 12 * Sec);
  // A negative time is stored as 0 already in the wanted value, not just in the effective one.
  c->SetPreloadTime(-5);
  EXPECT_EQ(c->WantedPreloadTime(), 0);
  EXPECT_EQ(c->GetPreloadTime(), 0);
  Edit([&] { c->Setze_ASCTime_MoveStartZeit(10 * Sec); });
  // Asked for at most 4 s - 2 s; with 3 s wanted after it the two share 4 s as 2 : 3.
  EXPECT_EQ(c->ASCTime_MoveStartZeit(), 16'000'000);
  // 3/5 of 4 s is 2.4 s, and with the 1.6 s before it the block is filled exactly.
  EXPECT_EQ(c->ASCTime_MoveDauer(), 24'000'000);
}

// ---- setters and sizes ----------------------------------------------------------------------

TEST_F(LoadObject, SettersKeepTheirLimits) {
  auto* c = Make<TLumaVISOObjectLoadObjectCommand>(1, 0, 10 * Sec);
  // Steps are limited to 0 to 14; a value outside goes to the nearer end.
  c->SetImageTextureSize_Index(0, 15);
  EXPECT_EQ(c->GetImageTextureSize_Index(0), 14);
  c->SetImageTextureSize_Index(0, -3);
  EXPECT_EQ(c->GetImageTextureSize_Index(0), 0);
  // Unlike the steps, a method below the range does not go to the nearest value but to 10.
  c->SetImageAlphaCalcMethod(0, -1);
  EXPECT_EQ(c->GetImageAlphaCalcMethod(0), 10);
  c->SetImageForm(30);
  EXPECT_EQ(c->ImageForm(), 23);
  c->SetImageFile(0, QStringLiteral("a/Pic.PNG"));
  // The ending decides whether a name is taken; the setter leaves the old name in place instead of
  // clearing it.
  c->SetImageFile(0, QStringLiteral("notes.txt"));
  EXPECT_EQ(c->GetImageFile(0), QStringLiteral("a/Pic.PNG")) << "a non-picture name is ignored";
  c->SetImageFile(0, QStringLiteral("A/pic.png"));
  EXPECT_EQ(c->GetImageFile(0), QStringLiteral("a/Pic.PNG")) << "a case-only change is no change";
  // The list is rebuilt from the numbers found in the text. Repeats are dropped, and in the next
  // case letters, semicolons and spaces act as separators and leave no empty entries.
  c->SetLoadOnHeadsString(QStringLiteral("1,3,3,4"));
  EXPECT_EQ(c->GetLoadOnHeadsString(), QStringLiteral("1,3,4"));
  c->SetLoadOnHeadsString(QStringLiteral("x7;;8 8"));
  EXPECT_EQ(c->GetLoadOnHeadsString(), QStringLiteral("7,8"));
  c->SetNumSubQuadratsPerTextureX(200000);
  EXPECT_EQ(c->FNumSubQuadratsPerTextureX, 100000);
  // Slots run from 0 to 2, so index 3 yields an empty name instead of a read outside the slots.
  EXPECT_EQ(c->GetImageFile(3), QString());
  c->SetStereo3DSwappedEyes(2, true);
  EXPECT_TRUE(c->GetStereo3DSwappedEyes(2)) << "mask 2 keeps its own eye swap";
  // Setting an index outside the range has no effect, and reading one returns false.
  c->SetStereo3DSwappedEyes(3, true);
  EXPECT_FALSE(c->GetStereo3DSwappedEyes(3));
  EXPECT_FALSE(c->GetStereo3DSwappedEyes(-1));
  // Switching a slot to video also switches streaming on and makes the file name set earlier read
  // as empty. The slot still counts as visible content.
  c->SetVideoPlayback(0, true);
  EXPECT_TRUE(c->GetStreamVideo());
  EXPECT_TRUE(c->GetImageFile(0).isEmpty()) << "a video slot has no file";
  EXPECT_TRUE(c->GetHasVisibleDataToDraw());
  c->SetStreamVideo(false);
  EXPECT_FALSE(c->GetStreamVideo());
}

TEST_F(LoadObject, PictureSizeAndVertexCount) {
  auto* c = Make<TLumaVISOObjectLoadObjectCommand>(1, 0, 10 * Sec);
  c->SetImageFile(0, Png(4000, 3000, QStringLiteral("big.png")));
  // 4000 x 3000 has to fit 2048 x 2048. The width decides the factor 0.512, and 3000 x 0.512 =
  // 1536 keeps the shape.
  c->Slot(0)->ImageInfos.MaxWidth = 2048;
  c->Slot(0)->ImageInfos.MaxHeight = 2048;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(c->CalcImageSize(w, h));
  EXPECT_EQ(w, 2048);
  EXPECT_EQ(h, 1536);
  c->SetImageTextureSize_Index(0, 10);
  // A bordered field shows two pixels less than its texture, 1022 at step 10. A width of 2048
  // therefore just needs a third field and 1536 needs two: 3 x 2 fields of one quad with 6
  // vertices make 36.
  EXPECT_EQ(c->CalcNumVertexes(), 36);

  auto* d = Make<TLumaVISOObjectLoadObjectCommand>(1, 0, 10 * Sec);
  d->SetImageFile(0, Png(2000, 100, QStringLiteral("wide.png")));
  d->Slot(0)->ImageInfos.MaxWidth = 4096;
  d->Slot(0)->ImageInfos.MaxHeight = 4096;
  // The step is passed in and out: the call returns true when it had to change it, here from 4 to
  // 5.
  int32_t step = 4;
  EXPECT_TRUE(d->AdjustImageTexIndex(step));
  EXPECT_EQ(step, 5);
  d->SetImageTextureSize_Index(0, 5);
  const int32_t v = d->CalcNumVertexes();
  // Step 5 has 32 pixels, 30 without the border: 2000 / 30 rounds up to 67 fields and 100 / 30 to
  // 4, so the count is 1608.
  EXPECT_EQ(v, 67 * 4 * 6);
  d->SetImageTextureSize_Index(0, 8);  // 8 x 1 fields: 48 vertices per quad
  // The target of 1608 at 48 vertices per quad would be 33.5 quads, which no whole number meets,
  // so the search can just come near it.
  EXPECT_TRUE(d->AdjustNumVertexes(v));
  // 6 x 6 quads (1728) came nearest; the step back to 6 x 5 (1440) ends the search and stays.
  EXPECT_EQ(d->FNumSubQuadratsPerTextureX, 6);
  EXPECT_EQ(d->FNumSubQuadratsPerTextureY, 5);
}

}  // namespace

namespace {

// What the object device is given of the shader masks: the cached picture and every setting,
// with a format even where an older project stored none.
TEST_F(LoadObject, ShaderMasksReachTheObjectWithTheirPictureAndSettings) {
  auto* c = Make<TLumaVISOObjectLoadObjectCommand>(1, 0, 10 * Sec);
  // The three masks cover three cases: one with a picture, one render target without a picture and
  // one empty mask.
  c->SetShaderMaskCount(3);
  TQMT_BitmapProperties props;
  props.RGBFileName = Png(64, 32, QStringLiteral("mask.png"));
  props.Format = 28;
  TQMT_Bitmap picture;
  picture.AssignImage(props);
  TLumaVISOObjectLoadObject_ShaderMask_ImageData* pic = c->GetShaderMasksPTR(0);
  pic->Image = &picture;  // the test's own, not a counted reference of the picture files
  // A format of 0 means none is stored. The expected 28 below therefore has to come from the
  // picture, and for the render target the result is 87.
  pic->ImageInfos.Format = 0;
  pic->ImageAspectRatioType = 4;
  pic->ImageAspectRatio = 1.5f;
  pic->ImageTextureSize_Index = 7;
  pic->ImageMipmapCount = 2;
  TLumaVISOObjectLoadObject_ShaderMask_ImageData* target = c->GetShaderMasksPTR(1);
  target->RenderTarget = true;
  target->ImageInfos.Format = 0;
  target->ImageTextureSizeX = 320;
  target->ImageTextureSizeY = 200;
  c->GetShaderMasksPTR(2)->ImageInfos.Format = 10;  // an empty mask keeps what it says

  const std::vector<TLumaVISOShaderMaskSource> m = c->ShaderMasks();
  // Guards the element accesses that follow.
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].Image, &picture);
  EXPECT_EQ(m[0].Format, DXGI_FORMAT(28));
  EXPECT_EQ(m[0].AspectRatioType, 4);
  EXPECT_FLOAT_EQ(m[0].AspectRatio, 1.5f);
  EXPECT_EQ(m[0].TextureSize_Index, 7);
  EXPECT_EQ(m[0].MipmapCount, 2);
  EXPECT_EQ(m[1].Image, nullptr);
  EXPECT_TRUE(m[1].RenderTarget);
  EXPECT_EQ(m[1].Format, DXGI_FORMAT(87));
  EXPECT_EQ(m[1].SizeX, 320);
  EXPECT_EQ(m[1].SizeY, 200);
  EXPECT_EQ(m[2].Format, DXGI_FORMAT(10));
  // The picture is a local of this test, so it is taken out of the mask before the mask list is
  // emptied.
  pic->Image = nullptr;
  c->SetShaderMaskCount(0);
  EXPECT_TRUE(c->ShaderMasks().empty());
}

TEST_F(LoadObject, ReferenceCopyTakesTheContentButNotTheMasksHeadsOrStereo) {
  auto* a = Make<TLumaVISOObjectLoadObjectCommand>(1, 10 * Sec, 10 * Sec);
  FillEveryField(a, Png(8, 8));
  // Another address with the same times, so the two commands do not share a track row, and b
  // begins with default content.
  auto* b = Make<TLumaVISOObjectLoadObjectCommand>(2, 10 * Sec, 10 * Sec);
  b->LoadReferenceDataFromCommand(a, false);
  EXPECT_EQ(b->GetImageFile(0), a->GetImageFile(0));
  EXPECT_EQ(b->GetImageTextureSize_Index(2), 6);
  EXPECT_TRUE(b->GetRenderTarget(2));
  // Compares the wanted preload, since the effective one also depends on the neighbours on the
  // track.
  EXPECT_EQ(b->WantedPreloadTime(), 2 * Sec);
  EXPECT_EQ(b->CommentColor(), 0x00336699u);
  EXPECT_EQ(b->FSurfaceFont_Text, QStringLiteral("one\r\ntwo"));
  EXPECT_EQ(b->FMultiheadVisibility, mvDirectRightEye);
  EXPECT_EQ(b->FShaderSetParametersStatus.ShaderTrackAssignedToShaderVar[3].DestVarID, 42);
  EXPECT_TRUE(b->GetStreamAudio()) << "the media source comes along";
  // The source has two masks, two heads, both eye swaps and three blend names, so the empty
  // results from here on show that these were left out and not that there was nothing to copy.
  EXPECT_EQ(b->GetShaderMaskCount(), 0) << "not the shader masks";
  EXPECT_EQ(b->GetLoadOnHeadsString(), QString()) << "not the heads";
  EXPECT_FALSE(b->GetStereo3DSwappedEyes(1)) << "not the stereo flags";
  EXPECT_EQ(b->GetThreeDeeModelFile_Blend_Count(), 0) << "not the blend files";
  EXPECT_EQ(b->Dauer(), 10 * Sec);
}

}  // namespace

namespace {

TEST_F(LoadObject, SnapsToItsMarks) {
  auto* c = Object(5, 10 * Sec, 10 * Sec);  // preload 3 s, fade-in end 13 s, fade-out start 17 s
  // Source is the position tried and Want the mark it should land on. The first row is 100 ms away
  // from its mark, the others 1 ms, from either side.
  struct {
    int64_t Source, Want;
  } rows[] = {
      {9 * Sec + 4 * MS * 100, 9 * Sec + 5 * MS * 100},  // 500 ms before the start
      {13 * Sec + MS, 13 * Sec},
      {17 * Sec - MS, 17 * Sec},
      {7 * Sec + MS, 7 * Sec},  // the earliest position (inherited)
  };
  for (const auto& r : rows) {
    // The variable goes in as the snap range, here 200 ms, and is set afresh for each row because
    // the call may leave a smaller distance in it.
    int64_t best = Sec / 5;
    EXPECT_EQ(c->SnapToCommandEdges(r.Source, -1, 0, Int64MAX, best), r.Want) << r.Source;
  }
  int64_t best = MS;
  // 15 s is 2 s from both fade marks while the range is 1 ms, so the -1 passed in comes back
  // unchanged.
  EXPECT_EQ(c->SnapToCommandEdges(15 * Sec, -1, 0, Int64MAX, best), -1) << "nothing near";
}

}  // namespace

namespace {

TEST_F(LoadObject, MediaSourceKnowsItsCommand) {
  auto* c = Make<TLumaVISOObjectLoadObjectCommand>(1, 0, 10 * Sec);
  // The test makes no call to link the two; owner and GUID are in place as soon as the command is
  // made.
  EXPECT_EQ(c->StreamingMediaDataObject()->OwningCommand(), c);
  EXPECT_EQ(c->StreamingMediaDataObject()->CurrentlyAssigned_CommandGUID(), c->CommandGUID());
}

// A shader's text includes a file beside it, that one a file in another folder, which includes
// the first again: the used files are all three, once each, and a copy holds them where the
// copied shader finds them.
TEST_F(LoadObject, ShaderUsesTheFilesItsTextIncludes) {
  const auto text = [&](const QString& Name, const QString& Body) {
    const QString path = Dir + QLatin1Char('/') + Name;
    // Creates src/fx and src/lib when first needed, as opening a file for writing does not create
    // its folder.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Body.toUtf8());
    // The cleaned form has no .. parts, so it can be compared with the names the command reports.
    // The file is closed when the lambda returns, before anything parses it.
    return QDir::cleanPath(path);
  };
  const QString fx = text(QStringLiteral("src/fx/main.fx"),
                          QStringLiteral("// #include \"commented.hlsl\"\n#include \"common.hlsl\"\nfloat4 x;\n"));
  const QString common = text(QStringLiteral("src/fx/common.hlsl"), QStringLiteral("#include \"../lib/light.hlsl\"\n"));
  // Closes the circle: common includes light and light includes common. The search for includes
  // ends just because it does not enter a file twice.
  const QString light = text(QStringLiteral("src/lib/light.hlsl"), QStringLiteral("#include \"../fx/common.hlsl\"\n"));
  auto* c = Make<TLumaVISOObjectLoadObjectCommand>(1, 0, 10 * Sec);
  c->SetShaderFile(fx);
  QStringList used;
  EXPECT_TRUE(c->UsedFileNamesToStringList(used));
  // A count of 1 fails for a file that is missing as well as for one listed twice.
  for (const QString& f : {fx, common, light}) EXPECT_EQ(used.count(f), 1) << f.toStdString() << " in " << used.join(' ').toStdString();
  EXPECT_FALSE(used.join(' ').contains(QStringLiteral("commented"))) << "a commented include is no include";

  std::vector<TProjectCopyFile> files;
  // The copy is given exactly the files the command reported, so an include missing from that list
  // would be missing from the copy as well.
  for (const QString& f : used) files.push_back({f, true});
  TProjectCopyOptions options;
  options.DestinationProject = Dir + QStringLiteral("/copy/show.lvp");
  IProjectCopyHost host;
  ASSERT_TRUE(CopyProjectWithFiles(files, QString(), options, host).Succeeded());
  // The copy sorts files into folders of its own, so the shader's new path is asked for instead of
  // assumed. The folder is returned with its closing separator, as the file name is appended
  // directly.
  const QString copiedFx = Dir + QStringLiteral("/copy/") + [&] {
    QString folder;
    EXPECT_TRUE(ProjectCopyTargetFolder(fx, Dir + QStringLiteral("/copy/"), folder));
    return folder;
  }() + QStringLiteral("main.fx");
  ASSERT_TRUE(QFileInfo(copiedFx).isFile()) << copiedFx.toStdString();
  QStringList includes;
  ASSERT_TRUE(GetD3D12ShaderIncludeFiles(copiedFx, includes));
  // The shader itself is not in the list, which leaves common and light.
  ASSERT_EQ(includes.size(), 2) << includes.join(' ').toStdString();
  for (const QString& i : includes) {
    // An include that still led to the source folder would exist on disk too, so the path is
    // checked as well as the file.
    EXPECT_TRUE(i.startsWith(Dir + QStringLiteral("/copy/"))) << i.toStdString();
    EXPECT_TRUE(QFileInfo(i).isFile()) << "the copied shader's include is in the copy: " << i.toStdString();
  }
}

}  // namespace
