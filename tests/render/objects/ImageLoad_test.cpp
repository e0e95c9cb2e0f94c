// Loading and unloading a picture object on the CPU Vulkan driver with validation layers.

#include "core/Global_StartupManager_State.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/core/QMT_D3D_Renderer_Hooks.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/objects/QMT_D3D_Image.h"
#include "render/objects/QMT_Object_Drawer.h"
#include "render/objects/QMT_SurfaceFont.h"

#include "ImageLoadFixture.h"
#include "ImageObjectFakes.h"
#include "PictureFixtures.h"
#include "RendererFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <thread>
#include <utility>

namespace {

using lvtest::ImageLoad;
using lvtest::Reserved;

// Runs two cycles with the same values. The descriptor sums taken before the first load must come
// back after both unloads.
TEST_F(ImageLoad, PictureIsCutIntoTilesAndUnloadingGivesEverythingBack) {
  // A 1024 tile has 1022 usable pixels, and the 2002 x 1002 picture counts as 2000 x 1000 without
  // its border. So 2000 / 1022 needs 2 columns and 1000 / 1022 needs 1 row.
  Picture(2002, 1002);
  ASSERT_EQ(Bitmap->Width(), 2002);
  const std::vector<uint32_t> before = Reserved(*R);
  TQMT_D3D_ImageValues v;
  v.Image[0] = Bitmap.get();
  v.ImageTextureSize_Square[0] = 1024;
  v.TextureFormat[0] = 87;
  v.ImageMipmapCount[0] = 1;
  v.NumSubQuadersPerTextureX = v.NumSubQuadersPerTextureY = 2;
  v.ImageWorldAspectRatio = 2;
  v.Statistics_Pointer = &Stats;
  QImage maskPicture(66, 66, QImage::Format_ARGB32);
  maskPicture.fill(0xFF808080);
  std::unique_ptr<TQMT_Bitmap> mask =
      lvtest::CachedPicture(maskPicture, Dir.filePath(QStringLiteral("m.png")), R.get());
  ASSERT_TRUE(mask && mask->Ready());
  // The values carry a raw pointer to mask, which this test owns, so the unload is awaited before
  // mask is destroyed.
  v.Image[1] = mask.get();
  v.ImageTextureSize_Square[1] = 64;
  v.TextureFormat[1] = 87;
  Image->SetNext_Values(v);
  // The flag and the closing log line are awaited together, because the checks below read both the
  // object's fields and log text that the loader thread writes.
  ASSERT_TRUE(WaitFor([&] { return Image->FObjectLoaded && Logged(QStringLiteral("OK (DONE in ")); }))
      << lvtest::CapturedLines().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(Image->FImage_TextureUsedSizeX, 1022);
  EXPECT_EQ(Image->FImage_NumTexturesX, 2);
  EXPECT_EQ(Image->FImage_NumTexturesY, 1);
  EXPECT_EQ(Image->FImage_SurfaceDesc.Width, 1024u);
  EXPECT_EQ(Image->FImage_Width, 2000);
  EXPECT_EQ(Image->FObjectTextureCountTotal_Created, 3);
  // 2 tiles x 2 x 2 sub-quads x 2 triangles = 16. The mask adds the third texture above but no
  // triangles.
  EXPECT_EQ(Image->Fimage_TriangleListCount, 16);
  EXPECT_TRUE(Image->IsTextureThereForTexLevel(1));
  EXPECT_FALSE(Image->IsTextureThereForTexLevel(2));
  EXPECT_TRUE(Logged(QStringLiteral("  Stage[1]: Image[66x66] @Texture[64x64]) m.png")));
  ASSERT_EQ(Image->FImage_Textures[0].size(), 2u);
  EXPECT_NE(Image->FImage_Textures[0][1].Resource(), nullptr);
  EXPECT_TRUE(Image->IsTextureThereForTexLevel(0));
  EXPECT_NE(Image->FObjectTriangleListVertexBuffer.VertexBuffer.Resource(), nullptr);
  EXPECT_FLOAT_EQ(Image->FMask1To1FaktorX, float(Bitmap->AspectRatio()));
  EXPECT_TRUE(Logged(QStringLiteral("Loading Dev[3]@Position: ")));
  EXPECT_TRUE(Logged(QStringLiteral(" (Locator: ")));
  EXPECT_TRUE(Logged(QStringLiteral("  Stage[0]: Image[2002x1002] @Texture[1024x1024]) p.png")));
  EXPECT_TRUE(Logged(QStringLiteral("  (Textures: 3  Triangles: 16)\nOK (DONE in ")));
  EXPECT_TRUE(Stats.Updated);
  EXPECT_GE(Stats.Time_LastLoading_Complete, 1u);

  Image->Assign_Nil();
  ASSERT_TRUE(
      WaitFor([&] { return !Image->FObjectLoaded && Logged(QStringLiteral("Unloading Dev[3] DONE in ")); }));
  EXPECT_TRUE(Logged(QStringLiteral("Unloading Dev[3]...")));
  EXPECT_TRUE(Logged(QStringLiteral("Unloading Dev[3] DONE in ")));
  EXPECT_EQ(Reserved(*R), before);
  EXPECT_TRUE(Image->FImage_Textures[0].empty());
  EXPECT_FALSE(Image->IsTextureThereForTexLevel(0));
  EXPECT_FALSE(Image->IsTextureThereForTexLevel(1));
  for (int32_t m : Image->FUsed_NumMipMaps) EXPECT_EQ(m, 1);
  EXPECT_TRUE(ImageValues_SameAs(Image->Assigned_Values(), Image_Nil_Values()));
  // The same values again load again.
  Image->SetNext_Values(v);
  // The flag alone is awaited here: the first load's OK line is still among the captured lines, so
  // a log check would pass at once.
  ASSERT_TRUE(WaitFor([&] { return Image->FObjectLoaded; }));
  Image->Assign_Nil();
  ASSERT_TRUE(WaitFor([&] { return !Image->FObjectLoaded; }));
  EXPECT_EQ(Reserved(*R), before);
  QFile::remove(mask->TempBufferFileName());
  QFile::remove(mask->TempBufferFileNameThumbnail());
}

// An aspect ratio and the thumbnail flag are no content: without a picture, model, text or stream
// the loader still runs, logs the abort and leaves the object unloaded.
TEST_F(ImageLoad, ValuesWithoutContentEndUnloaded) {
  TQMT_D3D_ImageValues v;
  v.ImageWorldAspectRatio = 1.5f;
  v.LoadThumbnail = true;
  Image->SetNext_Values(v);
  ASSERT_TRUE(WaitFor([&] { return Logged(QStringLiteral("\nFAILED (aborted)  (DONE in ")); }));
  EXPECT_FALSE(Image->FObjectLoaded);
}

// A stream with sound alone counts as content, so the object becomes loaded with zero textures.
// The values point to the local audio object, which is why the unload is awaited before the test
// ends.
TEST_F(ImageLoad, LiveAudioOnlySourceLoadsWithoutPicture) {
  TQMT_StreamingMediaDataObject audio;
  const TQMT_D3D_ImageValues v = LiveAudioOnly(audio);
  // It compares equal to the nil values, yet the loader is woken at once (well within its own
  // periodic round).
  const auto start = std::chrono::steady_clock::now();
  Image->SetNext_Values(v);
  ASSERT_TRUE(WaitFor([&] { return Image->FObjectLoaded && Logged(QStringLiteral("OK (DONE in ")); }));
  // WaitFor would accept about 10 s, so the prompt wake-up needs its own, tighter limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(Image->FObjectTextureCountTotal_Created, 0);
  Image->Assign_Nil();
  ASSERT_TRUE(WaitFor([&] { return !Image->FObjectLoaded; }));
}

// Object texts are letter meshes whatever type the values name: the font holds the text and the
// fixed letters (the text alone with characters-only), and it goes with the unload.
TEST_F(ImageLoad, TextObjectsLoadWithTheirLetterMeshes) {
  for (const bool only : {false, true}) {
    TQMT_D3D_ImageValues v;
    v.LayoutType = lvltText;
    v.SurfaceFontName = QStringLiteral("Sans");
    v.SurfaceFontHeight = 24;
    v.SurfaceFontType = sft2DTexture;
    v.SurfaceFontCharactersOnly = only;
    v.SurfaceFont_Text = QStringLiteral("Hello\u20AC");
    // The log search covers what was captured so far, so without this the second round would match
    // the first round's OK line instead of its own.
    lvtest::ClearCapturedLines();
    Image->SetNext_Values(v);
    ASSERT_TRUE(WaitFor([&] { return Image->FObjectLoaded && Logged(QStringLiteral("ms): OK")); }))
        << lvtest::CapturedLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Logged(QStringLiteral("\n  Font [Sans]")));
    ASSERT_NE(Image->FQMTFont, nullptr);
    EXPECT_EQ(Image->FQMTFont->FontType(), sft3DMesh);
    EXPECT_TRUE(Image->FQMTFont->Initialized());
    // Refers into the font, which the unload removes, so l must not be used after Assign_Nil().
    const TQMT_SurfaceFont_LetterList& l = Image->FQMTFont->Letters();
    ASSERT_NE(l.GetLetterData(u'H'), nullptr);
    EXPECT_FALSE(l.GetLetterData(u'H')->F3DLetterMesh.empty());
    EXPECT_NE(l.GetLetterData(u'\u20AC'), nullptr);
    // Z does not occur in the text, so it is found when only is false and missing when only is
    // true.
    EXPECT_EQ(l.GetLetterData(u'Z') != nullptr, !only);  // one of the fixed letters
    Image->Assign_Nil();
    ASSERT_TRUE(WaitFor([&] { return Image->FQMTFont == nullptr && Image->SurfaceFont_TextData().isEmpty(); }));
    EXPECT_FALSE(Image->FObjectLoaded);
  }
}

struct TBadPicture {
  const char* Name;
  QByteArray Bytes;  // null: no file at all
};
class BadPictures : public ImageLoad, public testing::WithParamInterface<TBadPicture> {};

// An unusable bitmap must end in a logged abort, not in an object that counts as loaded. Bitmap is
// built by hand here because Picture() asserts that the bitmap is ready.
TEST_P(BadPictures, LeaveTheObjectUnloaded) {
  const QString file = Dir.filePath(QStringLiteral("bad.png"));
  // Null and empty differ: QByteArray() creates no file, while QByteArray("") creates one of 0
  // bytes. The inner scope closes f, so the bytes are written out before AssignImage runs.
  if (!GetParam().Bytes.isNull()) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GetParam().Bytes);
  }
  TQMT_BitmapProperties p;
  p.RGBFileName = file;
  Bitmap = std::make_unique<TQMT_Bitmap>();
  Bitmap->SetRenderer(R.get());
  try {
    Bitmap->AssignImage(p);
  } catch (const std::exception&) {
  }
  TQMT_D3D_ImageValues v;
  v.Image[0] = Bitmap.get();
  v.ImageTextureSize_Square[0] = 256;
  v.TextureFormat[0] = 87;
  Image->SetNext_Values(v);
  ASSERT_TRUE(WaitFor([&] { return Logged(QStringLiteral("\nFAILED (aborted)  (DONE in ")); }))
      << GetParam().Name;
  EXPECT_FALSE(Image->FObjectLoaded);
}
// The explicit length 16 is needed because the literal contains zero bytes; without it the array
// would stop after the 8 signature bytes. The 16 bytes are the signature, 4 length bytes and the
// chunk type, with no image data. The names become part of the test names, so they must stay free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    Files, BadPictures,
    testing::Values(TBadPicture{"missing", QByteArray()}, TBadPicture{"empty", QByteArray("")},
                    TBadPicture{"truncated", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)}),
    [](const auto& info) { return std::string(info.param.Name); });

// A tile uses 16 - 2 = 14 pixels, so the 58 x 38 pixels inside the border need 5 x 3 = 15 tiles.
// With 40000 x 40000 sub-quads of two triangles that makes 48,000,000,000 triangles, far more than
// 32 bits hold. The load has to stop with the size message before such a count is used.
TEST_F(ImageLoad, HugeGridsAreRefusedBeforeTheirCountsWrap) {
  Picture(60, 40);
  TQMT_D3D_ImageValues v;
  v.Image[0] = Bitmap.get();
  v.ImageTextureSize_Square[0] = 16;
  v.TextureFormat[0] = 87;
  v.NumSubQuadersPerTextureX = v.NumSubQuadersPerTextureY = 40000;
  Image->SetNext_Values(v);
  ASSERT_TRUE(WaitFor([&] { return Logged(QStringLiteral(") too big -> Reduce")); }));
  EXPECT_FALSE(Image->FObjectLoaded);
}

TEST_F(ImageLoad, ManualRenderTargetIsOneClearedTexture) {
  const std::vector<uint32_t> before = Reserved(*R);
  TQMT_D3D_ImageValues v;
  v.RenderTarget[0] = true;
  v.ImageRendertargetNonSquare_Width = 640;
  v.ImageRendertargetNonSquare_Height = 360;
  v.TextureFormat[0] = 28;
  v.ImageWorldAspectRatio = 16.0f / 9;
  Image->SetNext_Values(v);
  ASSERT_TRUE(WaitFor([&] { return Image->FObjectLoaded && Logged(QStringLiteral("OK (DONE in ")); }))
      << lvtest::CapturedLines().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(Image->FImage_SurfaceDesc.Width, 640u);
  EXPECT_EQ(Image->FImage_SurfaceDesc.Height, 360u);
  EXPECT_NE(Image->FImage_SurfaceDesc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, 0u);
  // A render target keeps its full width, unlike the 2002 pixel picture that counts as 2000
  // without its border.
  EXPECT_EQ(Image->FImage_Width, 640);
  EXPECT_EQ(Image->FObjectTextureCountTotal_Created, 1);
  EXPECT_NEAR(Image->FUsed_AspectRatio[0], 640.0 / 360.0, 1e-5);
  EXPECT_TRUE(Logged(QStringLiteral("  Stage[0]:  Rendertarget[640x360]")));
  Image->Assign_Nil();
  ASSERT_TRUE(
      WaitFor([&] { return !Image->FObjectLoaded && Logged(QStringLiteral("Unloading Dev[3] DONE in ")); }));
  EXPECT_EQ(Reserved(*R), before);
}

// The model class's double: answers the loader's results.
class TFakeModel : public IQMT_Renderer_3DModel {
 public:
  // Both results follow the HRESULT rule: 0 or more is success, a negative value is failure.
  TFakeModel(int32_t LoadResult, int32_t PrepareResult) : FLoad(LoadResult), FPrepare(PrepareResult) {}
  int32_t Load(const QString& File, const TMesh_PostProcessing_Options&) override {
    LoadedFile = File;
    return FLoad;
  }
  int32_t PrepareD3DRenderData() override { return FPrepare; }
  // 36 indices / 3 = 12 triangles, the number ModelLoad expects in the log.
  int32_t IndexDataCountUsed() const override { return 36; }
  bool Loaded() const override { return FLoad >= 0; }
  bool LoadedAndPrepared() const override { return FLoad >= 0 && FPrepare >= 0; }
  int32_t MaterialsCount() const override { return 2; }
  int32_t TexturesCount() const override { return 0; }
  bool HasBonesAndWeights() const override { return Skinned; }
  bool HasTangents() const override { return Tangents; }
  void SetComputeDescriptors(TQMT_Renderer_D3D12_DescriptorHeapSlave* Range) override {
    ComputeRange = Range;
  }
  int32_t VertexDataCount() const override { return 24; }
  int32_t VertexDataStride() const override { return 76; }
  const void* VertexDataInitial() const override { return nullptr; }
  int32_t MapCurrentVertexBuffer(void*&) override { return -1; }
  void UnmapCurrentVertexBuffer() override {}
  bool Animate(double, int32_t, bool) override { return false; }
  bool PrepareForNextFrame() override { return false; }
  void Unload() override { ++Unloads; }
  QString LoadedFile;
  // Atomic because the loader thread counts up while the test thread polls the value in WaitFor.
  std::atomic<int32_t> Unloads{0};
  bool Skinned = false, Tangents = false;
  TQMT_Renderer_D3D12_DescriptorHeapSlave* ComputeRange = nullptr;

 private:
  int32_t FLoad, FPrepare;
};

struct TModelCase {
  const char* Name;
  int32_t LoadResult, PrepareResult;
  bool FileThere, Loads;
  const char* Line;
};
class ModelLoad : public ImageLoad, public testing::WithParamInterface<TModelCase> {};

TEST_P(ModelLoad, TheModelsResultsDecide) {
  const TModelCase& c = GetParam();
  auto model = std::make_unique<TFakeModel>(c.LoadResult, c.PrepareResult);
  // The image object takes over the model, so this raw pointer is kept to look into it later; it
  // must not be deleted here.
  TFakeModel* m = model.get();
  Image->SetModel_3D(std::move(model));
  const QString file = Dir.filePath(QStringLiteral("cube.obj"));
  // An empty file is enough, because the fake model does not open it. The row without a file has
  // two good results and still must not load, so the file's presence decides before the model
  // does.
  if (c.FileThere) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  TQMT_D3D_ImageValues v;
  v.LayoutType = lvlt3DModel;
  v.ThreeDeeModelFile = file;
  Image->SetNext_Values(v);
  // In the good row this line comes before the object counts as loaded, so the flag is awaited
  // separately. The row names hold spaces and are not used as test names, hence the name in the
  // failure message.
  ASSERT_TRUE(WaitFor([&] { return Logged(QLatin1String(c.Line)); })) << c.Name;
  if (c.Loads) {
    ASSERT_TRUE(WaitFor([&] { return Image->FObjectLoaded; }));
    EXPECT_EQ(m->LoadedFile, file);
    EXPECT_TRUE(Logged(QStringLiteral("  (Textures: 0  Triangles: 12)\nOK")));
    Image->Assign_Nil();
    ASSERT_TRUE(WaitFor([&] { return !Image->FObjectLoaded && m->Unloads > 0; }));
  } else {
    EXPECT_FALSE(Image->FObjectLoaded) << c.Name;
  }
}
INSTANTIATE_TEST_SUITE_P(Results, ModelLoad,
                         testing::Values(TModelCase{"loads", 0, 0, true, true, "\n  3D-Model [cube.obj]"},
                                         TModelCase{"load fails", E_FAIL, 0, true, false,
                                                    " 3DModel_Object.Load error: FAILED"},
                                         TModelCase{"prepare fails", 0, E_FAIL, true, false,
                                                    " 3DModel_Object.PrepareD3DRenderData error: FAILED"},
                                         TModelCase{"missing file is no content", 0, 0, false, false,
                                                    "\nFAILED (aborted)  (DONE in "}));

// A model file that is not there keeps the object wanting its load. While the program closes the
// loader releases it once and then leaves it until its retry time; a loader that released it on
// every pass wrote thousands of unload lines a second.
TEST_F(ImageLoad, WhileClosingAModelThatFailsToLoadIsReleasedOnce) {
  TQMT_D3D_ImageValues v;
  v.LayoutType = lvlt3DModel;
  v.ThreeDeeModelFile = Dir.filePath(QStringLiteral("gone.obj"));
  Image->SetNext_Values(v);
  // The failed load must come first: it leaves the object still wanting a load when closing
  // starts.
  ASSERT_TRUE(WaitFor([&] { return Logged(QStringLiteral("\nFAILED (aborted)  (DONE in ")); }));
  // Resets the global flag on leaving the scope, also when an ASSERT_TRUE returns early; otherwise
  // later tests in the same process would run as if the program were closing.
  struct TClosing {
    TClosing() { ProgramClosing = true; }
    ~TClosing() { ProgramClosing = false; }
  } closing;
  const auto unloads = [] { return lvtest::CapturedLines().filter(QStringLiteral("Unloading Dev[3]...")).size(); };
  ASSERT_TRUE(WaitFor([&] { return Logged(QStringLiteral("Unloading Dev[3] DONE in ")); }));
  const qsizetype released = unloads();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // nothing more may happen over this span
  EXPECT_LE(unloads() - released, 1);  // at most one look after its retry time
  EXPECT_FALSE(Image->FObjectLoaded);
}

struct TComputeCase {
  bool Skinned, Tangents;
  const char* Technique;
};
class ModelCompute : public ImageLoad, public testing::WithParamInterface<TComputeCase> {};

// The animation pass gets nine views of the model's buffers and the technique that fits the model.
TEST_P(ModelCompute, TechniqueFollowsSkinningAndTangents) {
  auto model = std::make_unique<TFakeModel>(0, 0);
  TFakeModel* m = model.get();
  m->Skinned = GetParam().Skinned;
  m->Tangents = GetParam().Tangents;
  Image->SetModel_3D(std::move(model));
  const QString file = Dir.filePath(QStringLiteral("rig.obj"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // f lives to the end of the test, so it is closed by hand before the loader looks for the file.
  f.close();
  const std::vector<uint32_t> before = Reserved(*R);
  TQMT_D3D_ImageValues v;
  v.LayoutType = lvlt3DModel;
  v.ThreeDeeModelFile = file;
  Image->SetNext_Values(v);
  ASSERT_TRUE(WaitFor([&] { return Image->FObjectLoaded && Logged(QStringLiteral("OK (DONE in ")); }));
  EXPECT_EQ(Image->FD3D12Obj_ComputeTechniqueName, QLatin1String(GetParam().Technique));
  // Compares addresses: the model must have been given the object's own range. After the unload
  // that range object still exists but is nil, and the heap sums are back at their old values.
  EXPECT_EQ(m->ComputeRange, Image->FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_Compute.get());
  ASSERT_NE(m->ComputeRange, nullptr);
  EXPECT_FALSE(m->ComputeRange->IsNil());
  // The handle comes from the program's shader subsystem (none in this test program).
  EXPECT_EQ(Image->FD3D12Obj_ShaderTechnique_Compute != nullptr, RendererSubsystemFactory() != nullptr);
  EXPECT_EQ(Model3DComputeTechniqueName(GetParam().Skinned, GetParam().Tangents),
            QLatin1String(GetParam().Technique));
  Image->Assign_Nil();
  ASSERT_TRUE(WaitFor([&] { return !Image->FObjectLoaded && m->Unloads > 0; }));
  EXPECT_TRUE(Image->FD3D12Obj_DescriptorHeap_GPU_CBV_SRV_UAV_Compute->IsNil());
  EXPECT_EQ(Reserved(*R), before);
}
// Bones choose Skinning over NodeMeshing and tangents choose NTB over N, so four rows cover both
// flags.
INSTANTIATE_TEST_SUITE_P(Kinds, ModelCompute,
                         testing::Values(TComputeCase{true, true, "Basic_3DModel_Skinning_NTB"},
                                         TComputeCase{true, false, "Basic_3DModel_Skinning_N"},
                                         TComputeCase{false, true, "Basic_3DModel_NodeMeshing_NTB"},
                                         TComputeCase{false, false, "Basic_3DModel_NodeMeshing_N"}));

// New values handed over from the loader's own first log line, i.e. while the load runs.
TQMT_D3D_Image* g_Switching = nullptr;
// The log callback is a plain function, so the image and the new values reach it through globals.
// Both are set before the callback is installed.
TQMT_D3D_ImageValues g_SwitchTo;
void SwitchWhileLoading(const QString& Text, bool, const QString&, bool) {
  lvtest::AddCapturedLine(Text);
  if (g_Switching && Text.startsWith(QStringLiteral("Loading Dev[3]"))) {
    // Taken out once: the second load logs the same first line, and without the exchange it would
    // be handed values in the middle of its own run too.
    TQMT_D3D_Image* image = std::exchange(g_Switching, nullptr);
    image->SetNext_Values(g_SwitchTo);
  }
}

TEST_F(ImageLoad, NewValuesDuringTheTilesAbortAndTheNextLoadShowsThem) {
  Picture(602, 602);
  TQMT_D3D_ImageValues v;
  v.Image[0] = Bitmap.get();
  v.ImageTextureSize_Square[0] = 64;  // 10 x 10 tiles
  v.TextureFormat[0] = 87;
  v.NumSubQuadersPerTextureX = v.NumSubQuadersPerTextureY = 2;
  v.ImageWorldAspectRatio = 1;
  // The two sets differ in the sub-quads alone, so the triangle count tells which one was loaded:
  // 100 tiles x 1 x 1 x 2 = 200 for the new values, 100 x 2 x 2 x 2 = 800 for the old.
  g_SwitchTo = v;
  g_SwitchTo.NumSubQuadersPerTextureX = g_SwitchTo.NumSubQuadersPerTextureY = 1;
  g_Switching = Image;
  SetLogCallback(&SwitchWhileLoading);
  Image->SetNext_Values(v);
  ASSERT_TRUE(WaitFor([&] { return Logged(QStringLiteral("\nFAILED (aborted)  (DONE in ")); }));
  ASSERT_TRUE(WaitFor([&] { return Image->FObjectLoaded && Logged(QStringLiteral("OK (DONE in ")); }));
  EXPECT_EQ(Image->Assigned_Values().NumSubQuadersPerTextureX, 1);
  EXPECT_EQ(Image->Fimage_TriangleListCount, 200);
  EXPECT_EQ(Image->FObjectTextureCountTotal_Created, 100);
  // Otherwise the global would keep a raw pointer to Bitmap after TearDown destroys it.
  g_SwitchTo = TQMT_D3D_ImageValues();
}

struct TRTSizeCase {
  const char* Name;
  bool Default, Backbuffer, DefaultOfBackbuffer;
  float WorldAspect;
  QSize Expected;
};
class RenderTargetSize : public testing::TestWithParam<TRTSizeCase> {};

// Checks the size function by itself, without a renderer. The manual 640 x 360 is filled in for
// all rows, yet must count just where both size flags are false.
TEST_P(RenderTargetSize, FollowsItsSizeRule) {
  const TRTSizeCase& c = GetParam();
  TQMT_D3D_ImageValues v;
  v.RenderTarget[0] = true;
  v.ImageRenderTarget_DefaultSize = c.Default;
  v.ImageRenderTarget_BackbufferSize = c.Backbuffer;
  v.ImageRendertargetNonSquare_Width = 640;
  v.ImageRendertargetNonSquare_Height = 360;
  EXPECT_EQ(
      ImageRenderTargetSize(v, QSize(1920, 1080), c.WorldAspect, c.DefaultOfBackbuffer, QSize(1024, 768)),
      c.Expected)
      << c.Name;
}
// With the default taken from the 1920 x 1080 back buffer, the result covers that buffer in the
// world's aspect: 2.0 gives 1080 x 2 = 2160 wide, while 1.0 keeps 1920 wide and grows to 1920
// high. 0.5 gives the same size as its inverse 2.0. The last three rows ignore the world aspect.
INSTANTIATE_TEST_SUITE_P(
    Rules, RenderTargetSize,
    testing::Values(TRTSizeCase{"world 2.0", true, false, true, 2.0f, QSize(2160, 1080)},
                    TRTSizeCase{"world 0.5", true, false, true, 0.5f, QSize(2160, 1080)},
                    TRTSizeCase{"world 16:9", true, false, true, 16.0f / 9, QSize(1920, 1080)},
                    TRTSizeCase{"world 1.0 is taller", true, false, true, 1.0f, QSize(1920, 1920)},
                    TRTSizeCase{"project default", true, false, false, 2.0f, QSize(1024, 768)},
                    TRTSizeCase{"back buffer", false, true, true, 2.0f, QSize(1920, 1080)},
                    TRTSizeCase{"manual", false, false, true, 2.0f, QSize(640, 360)}));

TEST(ImageTiles, BorderAndGridSizing) {
  EXPECT_EQ(ImageTileBorderPixels(87), 2);
  // With 8 pixels off, 1016 is still 254 whole blocks of 4, the block edge of BC1; 1022 would not
  // divide by 4.
  for (DXGI_FORMAT f : {71, 74, 77, 80, 83}) EXPECT_EQ(ImageTileBorderPixels(f), 8) << f;
  // The used size of a tile is its edge less the border: 1024 - 8 for a BC1 picture.
  EXPECT_EQ(1024 - ImageTileBorderPixels(71), 1016);
  // An edge of 256 would need 157 x 157 = 24649 tiles, so it grows to 512, which needs 79 x 79 =
  // 6241. The 2000 x 1000 picture needs few tiles and keeps its 1024.
  EXPECT_EQ(ImageTileSquare(40000, 40000, 256), 512);
  EXPECT_EQ(ImageTileSquare(2000, 1000, 1024), 1024);
  EXPECT_EQ(ImageTileSquare(2000, 1000, 0), 16);
  // The largest sides: 2^31 / 2^25 leaves 64 tiles per side. The product of the sides is far
  // beyond 32 bits, so this row also covers the arithmetic's range.
  EXPECT_EQ(ImageTileSquare(INT32_MAX, INT32_MAX, 1), 1 << 25);
}

}  // namespace
