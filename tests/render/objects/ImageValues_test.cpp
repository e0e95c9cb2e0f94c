// The image object's value comparison and its load decision.

#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_D3D_Image.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"

#include "ImageObjectFakes.h"

#include <cctype>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <set>

namespace {

// No bitmap lives at these two addresses, so they can only be compared or tested for null; code
// under test that read through one would crash. They differ so that swapping one for the other
// counts as a change.
TQMT_Bitmap* const kPicture = reinterpret_cast<TQMT_Bitmap*>(0x1000);
TQMT_Bitmap* const kOtherPicture = reinterpret_cast<TQMT_Bitmap*>(0x2000);
TLoadObjectStatistics g_Stats;

// Only level 0 gets a picture, so levels 1 and 2 serve as the empty levels of the change table.
// The model file, font name and text are filled in for every layout on purpose: a row can then
// alter the text of a picture and show that the comparison ignores fields its layout does not use.
TQMT_D3D_ImageValues Picture(TLumaVISOObjectLayoutType Layout = lvltImage) {
  TQMT_D3D_ImageValues v;
  v.LayoutType = Layout;
  v.Image[0] = kPicture;
  v.ImageTextureSize_Square[0] = 1024;
  v.NumSubQuadersPerTextureX = v.NumSubQuadersPerTextureY = 4;
  v.ShaderFile = QStringLiteral("Effects/Base.fx");
  v.ThreeDeeModelFile = QStringLiteral("Models/Cube.obj");
  v.SurfaceFontName = QStringLiteral("Sans");
  v.SurfaceFont_Text = QStringLiteral("Hello");
  return v;
}

// Apply alters one copy of the base values for Layout, and Same says whether the comparison must
// still call the two equal. File and font names ignore letter case, so "Effects/Base.fx" equals
// "EFFECTS/base.FX", while the displayed text does not: "Hello" and "HELLO" are different.
struct TChange {
  const char* Name;
  TLumaVISOObjectLayoutType Layout;
  std::function<void(TQMT_D3D_ImageValues&)> Apply;
  bool Same;
};

class SameAs : public testing::TestWithParam<TChange> {};

TEST_P(SameAs, ComparedFieldsReloadTheOthersDoNot) {
  const TChange& c = GetParam();
  const TQMT_D3D_ImageValues a = Picture(c.Layout);
  // Copying first means the two sides differ by nothing except what Apply does, so a failure
  // points at the field named in the row.
  TQMT_D3D_ImageValues b = a;
  c.Apply(b);
  EXPECT_EQ(ImageValues_SameAs(a, b), c.Same) << c.Name;
  // Values must equal themselves whatever the layout; otherwise handing the same values twice
  // would start a needless load.
  EXPECT_TRUE(ImageValues_SameAs(a, a));
}

using V = TQMT_D3D_ImageValues;
// clang-format off
const TChange kChanges[] = {
  {"LayoutType", lvltImage, [](V& v) { v.LayoutType = lvltText; }, false},
  {"LoadThumbnail", lvltImage, [](V& v) { v.LoadThumbnail = true; }, false},
  {"ImageBordered", lvltImage, [](V& v) { v.ImageBordered = true; }, false},
  {"Appearance", lvltImage, [](V& v) { v.Appearance = misXZBallXZ; }, false},
  {"NumSubQuadersPerTextureY", lvltImage, [](V& v) { v.NumSubQuadersPerTextureY = 5; }, false},
  {"ImageWorldAspectRatio", lvltImage, [](V& v) { v.ImageWorldAspectRatio = 1.5f; }, false},
  {"ImageTouchFromOutside", lvltImage, [](V& v) { v.ImageTouchFromOutside = true; }, false},
  {"ZImage", lvltImage, [](V& v) { v.ZImage = kOtherPicture; }, false},
  {"Image[0]", lvltImage, [](V& v) { v.Image[0] = kOtherPicture; }, false},
  {"TextureFormat[0]", lvltImage, [](V& v) { v.TextureFormat[0] = 28; }, false},
  {"ImageAspectRatio[0]", lvltImage, [](V& v) { v.ImageAspectRatio[0] = 2; }, false},
  {"ImageTextureSize_Square[0]", lvltImage, [](V& v) { v.ImageTextureSize_Square[0] = 512; }, false},
  {"ImageMipmapCount[0]", lvltImage, [](V& v) { v.ImageMipmapCount[0] = 3; }, false},
  {"ImageRendertargetNonSquare_Width", lvltImage, [](V& v) { v.ImageRendertargetNonSquare_Width = 640; }, false},
  {"ImageRenderTarget_BackbufferSize", lvltImage, [](V& v) { v.ImageRenderTarget_BackbufferSize = true; }, false},
  {"VideoPlayback[1]", lvltImage, [](V& v) { v.VideoPlayback[1] = true; }, false},
  {"RenderTarget[2]", lvltImage, [](V& v) { v.RenderTarget[2] = true; }, false},
  {"MultiheadVisibility", lvltImage, [](V& v) { v.MultiheadVisibility = mvLeftEye; }, false},
  {"CurvilinearProjection", lvltImage, [](V& v) { v.CurvilinearProjection = 1; }, false},
  {"ShaderFile", lvltImage, [](V& v) { v.ShaderFile = QStringLiteral("Effects/Other.fx"); }, false},
  {"ShaderFile letter case", lvltImage, [](V& v) { v.ShaderFile = QStringLiteral("EFFECTS/base.FX"); }, true},
  {"ShaderTechniqueToUse", lvltImage, [](V& v) { v.ShaderTechniqueToUse = QStringLiteral("T1"); }, false},
  {"ShaderRendertargetData.Scale", lvltImage, [](V& v) { v.ShaderRendertargetData.Scale = 0.5f; }, false},
  {"ShaderMasks", lvltImage, [](V& v) { v.ShaderMasks.resize(1); }, false},
  {"ShaderDuzevShadowMap_LoadCubeMap", lvltImage, [](V& v) { v.ShaderDuzevShadowMap_LoadCubeMap = true; }, false},
  {"Stereo3DSwappedEyes of an empty level", lvltImage, [](V& v) { v.Stereo3DSwappedEyes[1] = true; }, false},
  // not compared
  {"Statistics_Pointer", lvltImage, [](V& v) { v.Statistics_Pointer = &g_Stats; }, true},
  {"TextureFromAnotherObject_Address", lvltImage, [](V& v) { v.TextureFromAnotherObject_Address[0] = 7; }, true},
  {"TextureFromAnotherObject_TextureLevel", lvltImage, [](V& v) { v.TextureFromAnotherObject_TextureLevel[1] = 2; }, true},
  {"RenderTarget_AntiAliasingType", lvltImage, [](V& v) { v.RenderTarget_AntiAliasingType[0] = 2; }, true},
  {"ThreeDeeModelAutoCorrectTexCoords", lvlt3DModel, [](V& v) { v.ThreeDeeModelAutoCorrectTexCoords[0] = true; }, true},
  {"ThreeDeeModelTexCalcOp[1]", lvlt3DModel, [](V& v) { v.ThreeDeeModelTexCalcOp[1] = tcoXZ; }, true},
  {"model file of a picture", lvltImage, [](V& v) { v.ThreeDeeModelFile = QStringLiteral("x.obj"); }, true},
  {"text of a picture", lvltImage, [](V& v) { v.SurfaceFont_Text = QStringLiteral("Bye"); }, true},
  {"format of an empty level", lvltImage, [](V& v) { v.TextureFormat[1] = 71; }, true},
  {"sizes of an empty level", lvltImage, [](V& v) { v.ImageTextureSizeX[2] = 64; v.ImageMipmapCount[1] = 2; }, true},
  {"aspect of an empty level", lvltImage, [](V& v) { v.ImageAspectRatio[2] = 3; }, true},
  // models
  {"ThreeDeeModelFile", lvlt3DModel, [](V& v) { v.ThreeDeeModelFile = QStringLiteral("Models/Ball.obj"); }, false},
  {"ThreeDeeModelFile letter case", lvlt3DModel, [](V& v) { v.ThreeDeeModelFile = QStringLiteral("models/CUBE.obj"); }, true},
  {"ThreeDeeModelTexCalcOp[0]", lvlt3DModel, [](V& v) { v.ThreeDeeModelTexCalcOp[0] = tcoXY; }, false},
  {"Mesh_PostProcessingData", lvlt3DModel, [](V& v) { v.Mesh_PostProcessingData.Mesh_PostProcessing_Optimize = 1; }, false},
  {"ThreeDeeModelAutoScale", lvlt3DModel, [](V& v) { v.ThreeDeeModelAutoScale = true; }, false},
  // texts
  {"SurfaceFont_Text letter case", lvltText, [](V& v) { v.SurfaceFont_Text = QStringLiteral("HELLO"); }, false},
  {"SurfaceFontName letter case", lvltText, [](V& v) { v.SurfaceFontName = QStringLiteral("SANS"); }, true},
  {"SurfaceFont3DDepth of a flat text", lvltText, [](V& v) { v.SurfaceFont3DDepth = 2; }, true},
  {"SurfaceFont3DDepth of a 3D text", lvltText, [](V& v) { v.SurfaceFontType = sft3DMesh; }, false},
  {"SurfaceFont_LineSpacing", lvltText, [](V& v) { v.SurfaceFont_LineSpacing = 1.2f; }, false},
  {"SurfaceFont_XMLTagList", lvltText, [](V& v) { v.SurfaceFont_XMLTagList = QStringLiteral("title"); }, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fields, SameAs, testing::ValuesIn(kChanges), [](const auto& info) {
  // GoogleTest accepts only letters, digits and underscores in a generated name and needs the
  // names to be unique. "Image[0]" becomes "Image_0_", so two rows must not differ in punctuation
  // alone.
  std::string n;
  // The cast matters because std::isalnum has undefined behaviour for a negative value, which a
  // plain char can hold.
  for (const char* p = info.param.Name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST(SameAsParts, ShaderMasksAndEmptyLevelZero) {
  EXPECT_TRUE(ShaderMasks_SameAs({}, {}));
  // Two separately built lists of default masks are equal, so the comparison goes by content. One
  // differing flag in the first of two masks is then enough to make the lists unequal.
  std::vector<TQMT_ShaderMaskData> a(2), b(2);
  EXPECT_TRUE(ShaderMasks_SameAs(a, b));
  b[0].Cubemap = true;
  EXPECT_FALSE(ShaderMasks_SameAs(a, b));
  // Without level-0 content the grid's settings do not matter.
  TQMT_D3D_ImageValues x, y;
  // Both sides lack level-0 content here, so a changed grid and aspect ratio still compare equal.
  // With a picture at level 0 the same kind of change does count, as the NumSubQuadersPerTextureY
  // and ImageWorldAspectRatio rows show.
  y.NumSubQuadersPerTextureX = 8;
  y.ImageWorldAspectRatio = 2;
  EXPECT_TRUE(ImageValues_SameAs(x, y));
  // Nil values and freshly constructed ones are interchangeable for the comparison, so an object
  // that never had values and one that was cleared look the same.
  EXPECT_TRUE(ImageValues_SameAs(Image_Nil_Values(), TQMT_D3D_ImageValues()));
}

// Keeps the media pointers in the order they arrive and does not own them, so the media object
// must outlive the checks made on Updates.
class RecordingPlayer : public IQMT_AV_LoopAndPlaylist_Player {
 public:
  void ForcePlayerDataUpdate(TQMT_StreamingMediaDataObject* Media) override { Updates.push_back(Media); }
  std::vector<TQMT_StreamingMediaDataObject*> Updates;
};

class LoadDecision : public testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the image goes before the
  // renderer whose address it holds, and the fake engine outlives both.
  lvtest::TFakeImageEngine Engine;
  TQMT_D3D_Renderer R{nullptr};
  // The 3 is the number under which the image later reports itself in Engine.NeedsUpdate.
  TQMT_D3D_Image Image{nullptr, &R, 3};
};

TEST_F(LoadDecision, NewValuesTakeANewIdentifierEqualOnesTellThePlayer) {
  TQMT_StreamingMediaDataObject media;
  media.SetSourceName(QStringLiteral("/media/clip.mkv"));
  media.SetStreamVideo(true);
  TQMT_D3D_ImageValues v;
  v.VideoPlayback[0] = true;
  v.StreamingMediaDataObject_PTR = &media;

  // The set collects each identifier seen so far. insert(...).second is false for a value already
  // in it, so the checks below prove an identifier was never used before, not merely that it
  // differs from the last one.
  std::set<int32_t> ids{Image.FForcedObjectID.load()};
  Image.SetNext_Values(v);
  EXPECT_TRUE(Image.FHas_AssignedData);
  EXPECT_TRUE(ids.insert(Image.FForcedObjectID.load()).second);
  EXPECT_TRUE(Image.NeedsToLoadObject());

  // The loader takes the values over and the object is loaded.
  Image.FActualObjectID = Image.FForcedObjectID.load();
  // Matching identifiers alone do not finish a load: the assigned values and the loaded flag are
  // set as well before NeedsToLoadObject is expected to answer false.
  Image.SetAssigned_Values(Image.Next_Values());
  Image.FObjectLoaded = true;
  EXPECT_FALSE(Image.NeedsToLoadObject());

  // The player is attached only after the first hand-over, so that one cannot appear in Updates
  // and the count of one below belongs to the repeated values alone.
  RecordingPlayer player;
  Image.SetAV_LoopAndPlaylist_Player(&player);
  // The identifier is read before the same values are handed again. An unchanged identifier means
  // no reload; the player is told about the media instead, since its contents may have changed
  // behind the same pointer.
  const int32_t before = Image.FForcedObjectID;
  Image.SetNext_Values(v);
  EXPECT_EQ(Image.FForcedObjectID, before);
  ASSERT_EQ(player.Updates.size(), 1u);
  EXPECT_EQ(player.Updates[0], &media);

  // Every further change draws a fresh identifier.
  for (int32_t i = 1; i <= 3; ++i) {
    // Each round differs from the one before, 2 after 1 and 3 after 2, so no round can pass as a
    // repetition.
    v.NumSubQuadersPerTextureX = i;
    Image.SetNext_Values(v);
    EXPECT_TRUE(ids.insert(Image.FForcedObjectID.load()).second);
  }
  // Still one entry: values that lead to a reload are not also announced to the running player.
  EXPECT_EQ(player.Updates.size(), 1u);
}

TEST_F(LoadDecision, VideoWithoutSourceHasNoDataLiveAudioHas) {
  TQMT_StreamingMediaDataObject video;
  video.SetStreamVideo(true);
  TQMT_D3D_ImageValues v;
  v.VideoPlayback[0] = true;
  v.StreamingMediaDataObject_PTR = &video;
  // Playback is switched on and the media claims a video stream, but it has no source name, so
  // there is nothing to show and the image counts as having no data.
  Image.SetNext_Values(v);
  EXPECT_FALSE(Image.FHas_AssignedData);
  // With a picture on another level it still shows something.
  v.Image[1] = kPicture;
  Image.SetNext_Values(v);
  EXPECT_TRUE(Image.FHas_AssignedData);

  TQMT_StreamingMediaDataObject audio;
  audio.SetStreamAudio(true);
  // Live audio needs no source name; the live clock is what makes it count as data.
  audio.UseLiveClock = true;
  TQMT_D3D_ImageValues a;
  a.StreamingMediaDataObject_PTR = &audio;
  Image.SetNext_Values(a);
  EXPECT_TRUE(Image.FHas_AssignedData);
  // The values hold just a pointer to the media, so the clock is switched on the media object
  // itself. The unchanged values are then handed again before the flag is read.
  audio.UseLiveClock = false;
  Image.SetNext_Values(a);
  EXPECT_FALSE(Image.FHas_AssignedData);
}

TEST_F(LoadDecision, ShutdownIgnoresValuesAndNilClearsData) {
  Image.SetNext_Values(Picture());
  EXPECT_TRUE(Image.FHas_AssignedData);
  // While the engine shuts down SetNext_Values leaves the stored values alone, so the first
  // picture must still be there after the second was handed over.
  Engine.ShuttingDown = true;
  TQMT_D3D_ImageValues other = Picture();
  other.Image[0] = kOtherPicture;
  Image.SetNext_Values(other);
  EXPECT_EQ(Image.Next_Values().Image[0], kPicture);
  // Shutdown is lifted first so that the clearing below is tested in normal operation.
  Engine.ShuttingDown = false;
  Image.Assign_Nil();
  EXPECT_FALSE(Image.FHas_AssignedData);
  EXPECT_TRUE(ImageValues_SameAs(Image.Next_Values(), Image_Nil_Values()));
}

// Setup gets the values, the image and the engine because the reason for a reload can lie in any
// of them: a size flag in the values, a count of targets on the image or a global setting of the
// engine.
struct TBackbufferCase {
  const char* Name;
  std::function<void(TQMT_D3D_ImageValues&, TQMT_D3D_Image&, lvtest::TFakeImageEngine&)> Setup;
  bool Reloads;
};

// LoadDecision already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class BackbufferSize : public LoadDecision, public testing::WithParamInterface<TBackbufferCase> {};

TEST_P(BackbufferSize, OnlyBackbufferRenderTargetsReload) {
  TQMT_D3D_ImageValues v;
  v.RenderTarget[0] = true;
  // Setup has to run before the values are handed over, so that what it changes is part of both
  // the next and the assigned values.
  GetParam().Setup(v, Image, Engine);
  Image.SetNext_Values(v);
  Image.FActualObjectID = Image.FForcedObjectID.load();
  Image.SetAssigned_Values(v);
  Image.FObjectLoaded = true;
  // The used size first equals the screen size, and the check that follows proves nothing else
  // asks for a load. Any reload after the step from 1280x720 to 1920x1080 is therefore due to the
  // size alone.
  R.FResultingScreen_Size = QSize(1280, 720);
  Image.FUsedRendertargetSize_OfBackbuffer = R.FResultingScreen_Size;
  EXPECT_FALSE(Image.NeedsToLoadObject());
  R.FResultingScreen_Size = QSize(1920, 1080);
  EXPECT_EQ(Image.NeedsToLoadObject(), GetParam().Reloads) << GetParam().Name;
}

using VI = TQMT_D3D_ImageValues;
using IM = TQMT_D3D_Image;
using EN = lvtest::TFakeImageEngine;
const TBackbufferCase kBackbufferCases[] = {
    {"manual size", [](VI&, IM&, EN&) {}, false},
    {"back-buffer size", [](VI& v, IM&, EN&) { v.ImageRenderTarget_BackbufferSize = true; }, true},
    {"default size, global setting off", [](VI& v, IM&, EN&) { v.ImageRenderTarget_DefaultSize = true; }, false},
    {"default size, global setting on",
     [](VI& v, IM&, EN& e) {
       // Both settings are needed: the row before has the default-size flag without the global
       // setting and does not reload.
       v.ImageRenderTarget_DefaultSize = true;
       e.DefaultRTOfBackbuffer = true;
     },
     true},
    {"mask with the picture's size",
     [](VI& v, IM&, EN&) {
       // Level 0 is a render target here too, but the manual-size row shows that this alone does
       // not follow the back buffer, so the reload comes from these two lines.
       v.RenderTarget[2] = true;
       v.MaskRenderTargetHasImageTexSize[1] = true;
     },
     true},
    {"shader targets of the back buffer, none made",
     [](VI& v, IM&, EN&) { v.ShaderRendertargetData.SizeType = rttstOfBackBuffer; }, false},
    {"shader targets of the back buffer",
     [](VI& v, IM& i, EN&) {
       v.ShaderRendertargetData.SizeType = rttstOfBackBuffer;
       // The size type by itself is not enough. With no shader targets made there is nothing to
       // resize, as the row before shows; with a count of 2 the new size forces a load.
       i.FShaderRendertargetCount = 2;
     },
     true},
};
INSTANTIATE_TEST_SUITE_P(Cases, BackbufferSize, testing::ValuesIn(kBackbufferCases));

TEST_F(LoadDecision, IdentifiersAreAtomicAndPendingLoadsMarkTheDevice) {
  // Values are handed over and loaded on different threads, so both identifiers must stay atomic.
  // A change to a plain integer stops the build here.
  static_assert(std::is_same_v<decltype(Image.FForcedObjectID), std::atomic<int32_t>>);
  static_assert(std::is_same_v<decltype(Image.FActualObjectID), std::atomic<int32_t>>);
  Image.SetNext_Values(Picture());
  Image.FActualObjectID = Image.FForcedObjectID.load();
  // Handing over the values may already have marked the device, so the list is emptied to show
  // that the entry found below comes from Can_UpdateObject.
  Engine.NeedsUpdate.clear();
  // Data but not loaded: pending with equal identifiers tells the object device.
  EXPECT_TRUE(Image.Can_UpdateObject(false));
  EXPECT_EQ(Engine.NeedsUpdate, std::vector<int32_t>{3});
  // The loader's own question counts the running load as loaded.
  Image.SetAssigned_Values(Image.Next_Values());
  EXPECT_FALSE(Image.Can_UpdateObject(true));
  // Levels run from 0 to 2. A level outside that range, such as 3 or -1, is answered with false.
  EXPECT_TRUE(Image.ForceNeedsToCalcTextureCoords(2));
  EXPECT_FALSE(Image.ForceNeedsToCalcTextureCoords(3));
  EXPECT_FALSE(Image.IsTextureThereForTexLevel(-1));
  EXPECT_FALSE(Image.IsTextureThereForTexLevel(3));
}

TEST(SurfaceFontText, FixedCharactersFollowTheTextUnlessCharactersOnly) {
  // The fixed set holds 105 characters, ends in a space and contains '0' twice, so it is not a set
  // of distinct characters and code that walks it must cope with repeats.
  EXPECT_EQ(SurfaceFontFixedCharacters().size(), 105);
  EXPECT_TRUE(SurfaceFontFixedCharacters().endsWith(QLatin1Char(' ')));
  EXPECT_EQ(SurfaceFontFixedCharacters().count(QLatin1Char('0')), 2);
  EXPECT_EQ(SurfaceFontGlyphText(QStringLiteral("Hi"), true), QStringLiteral("Hi"));
  // The text comes first and the fixed characters follow, so "Hi" gives 2 + 105 = 107 characters.
  EXPECT_EQ(SurfaceFontGlyphText(QStringLiteral("Hi"), false), QStringLiteral("Hi") + SurfaceFontFixedCharacters());
}

TEST(SurfaceFontText, SourceFileUnlessClientOrNetworkPath) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("t.txt"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("first\nsecond\n");
  // Closing writes the buffered text to disk; without it the function could read an empty file.
  f.close();
  TQMT_D3D_ImageValues v;
  // This is the fallback that must come back whenever the source file is not used.
  v.SurfaceFont_Text = QStringLiteral("fixed");
  v.SurfaceFont_TextSourceFileNameURL = file;
  // The line break at the end of the file is dropped while the one between the lines stays.
  EXPECT_EQ(SurfaceFontSourceText(v, false), QStringLiteral("first\nsecond"));
  EXPECT_EQ(SurfaceFontSourceText(v, true), QStringLiteral("fixed"));  // a LAN client waits for the server
  // A path that starts with two slashes names a network share, and the fixed text is used instead
  // of it.
  v.SurfaceFont_TextSourceFileNameURL = QStringLiteral("//server/share/t.txt");
  EXPECT_EQ(SurfaceFontSourceText(v, false), QStringLiteral("fixed"));
  // A file that does not exist falls back to the fixed text as well, rather than giving an empty
  // one.
  v.SurfaceFont_TextSourceFileNameURL = dir.filePath(QStringLiteral("missing.txt"));
  EXPECT_EQ(SurfaceFontSourceText(v, false), QStringLiteral("fixed"));
}

}  // namespace
