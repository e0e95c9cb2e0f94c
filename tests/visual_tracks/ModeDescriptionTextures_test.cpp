// The object lines of a load-object command's mode description: type, form and what each picture
// slot shows and how it is mapped.

#include "VisualTrackFixture.h"

#include "common/TestEnv.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "render/objects/QMT_Bitmap.h"

#include <QImage>

#include <functional>

namespace {

using vttest::Sec;

// Compares the text a load-object command gives for its picture slots with expected lines,
// character for character. The fixture saves two small pictures to a temporary directory, loads
// them and creates a command in the project's store. For slot 0, a table entry's set-up function
// changes that command, and its expected text is completed with values read from the loaded
// pictures. For mask slot 1, one test walks a second table on a single command and resets the slot
// each round. Slots only point at the fixture's pictures, so these pointers have to be cleared
// before the fixture is torn down.
struct TPictures {
  TQMT_Bitmap Plain;      // 40 x 20
  TQMT_Bitmap WithAlpha;  // 40 x 20 with an alpha picture
  QString PlainFile;
};

// Setup gets the command and pictures as arguments because the table is static and exists before
// any fixture does.
struct TTextureCase {
  const char* Name;
  std::function<void(TLumaVISOObjectLoadObjectCommand*, TPictures&)> Setup;
  // The lines from the type line on; {P} is the plain picture's description, {A} the other's.
  const char* Expected;
};

// The tail for two empty mask slots. The parameterised test appends it to each expected text, so a
// case in kCases must leave slots 1 and 2 alone.
const char* const kNoMasks = "\r\n Tex[1]/Mask[1]: \r\n Tex[2]/Mask[2]: ";

// Puts the line break before each line, not after it, so the result can be appended directly to a
// text that has no trailing break.
QString Lines(std::initializer_list<const char*> L) {
  QString s;
  for (const char* l : L) s += QStringLiteral("\r\n") + QString::fromLatin1(l);
  return s;
}

const TTextureCase kCases[] = {
    {"NoPictureShowsTheFileName",
     [](TLumaVISOObjectLoadObjectCommand* C, TPictures&) { C->SetImageFile(0, QStringLiteral("shows/Pic.PNG")); },
     "\r\nType: Image\r\n Tex[0]/Image: Pic.PNG"},
    {"FormAndCurvilinearOn",
     [](TLumaVISOObjectLoadObjectCommand* C, TPictures&) {
       // 1 gives the ON line and 2 the OFF line; a case that leaves the field alone expects no
       // such line.
       C->FCurvilinearProjection = 1;
       C->SetImageForm(misXZBallXZ);
     },
     "\r\nForce CurvilinearProjection ON\r\nType: Image\r\n  Form: Transformation: XZ-Ball\r\n Tex[0]/Image: "},
    {"CurvilinearOffAndAModel",
     [](TLumaVISOObjectLoadObjectCommand* C, TPictures&) {
       C->FCurvilinearProjection = 2;
       C->SetLayoutType(lvlt3DModel);
       C->SetThreeDeeModelFile(QStringLiteral("ship.obj"));
     },
     "\r\nForce CurvilinearProjection OFF\r\nType: 3D-Model: ship.obj\r\n Tex[0]/Image: "},
    {"PictureWithItsOwnAspect",
     [](TLumaVISOObjectLoadObjectCommand* C, TPictures& P) {
       C->Slot(0)->Image = &P.Plain;
       // The index is the power of two of the field size: 9 gives 512, 4 gives 16, 10 gives 1024.
       // Index 0 reads "Source" instead of 1 x 1.
       C->Slot(0)->ImageTextureSize_Index = 9;
       // A count above zero adds the mipmap line; the cases with 0 expect none.
       C->Slot(0)->ImageMipmapCount = 3;
       // Type 0 takes the ratio from the picture itself, 40 / 20 = 2.
       C->Slot(0)->ImageAspectRatioType = 0;
       C->Slot(0)->ImageInfos.ImageAlphaCalcMethod = acmOne;
     },
     "\r\nType: Image\r\n Tex[0]/Image: {P}\r\n  SMALL scaling (Touch from inside)\r\n  Mipmaps: 3"
     "\r\n  Texture-field size:  512 x 512\r\n  Aspect ratio: 2 (unchanged)\r\n  Borders: ON (Black)"
     "\r\n  Color-map: A = 1"},
    {"PictureTouchingFromOutsideWithSubQuadersInTheWorldRatio",
     [](TLumaVISOObjectLoadObjectCommand* C, TPictures& P) {
       C->Slot(0)->Image = &P.Plain;
       C->Slot(0)->ImageTextureSize_Index = 0;
       C->Slot(0)->ImageMipmapCount = 0;
       C->Slot(0)->ImageAspectRatioType = 1;
       C->FImageWorldAspectRatio = 1.25f;
       C->FImageTouchFromOutside = true;
       C->FNumSubQuadratsPerTextureX = 3;
       // Only a count above 1 gets a line, so X with 3 shows and Y with 1 does not.
       C->FNumSubQuadratsPerTextureY = 1;
       C->Slot(0)->ImageInfos.MirrorBordersRGB = true;
       // With both mirror flags set, only the RGB line is expected. The alpha line needs the alpha
       // flag alone, as in the next case, and either one takes the place of the "Borders" line.
       C->Slot(0)->ImageInfos.MirrorBordersAlpha = true;
       C->Slot(0)->ImageInfos.ImageAlphaCalcMethod = acmImage;
     },
     "\r\nType: Image\r\n Tex[0]/Image: {P}\r\n  BIG scaling (Touch from outside)"
     "\r\n  Texture-field size:  Source\r\n  X-sub-quaders: 3\r\n  Aspect ratio: 1.25 (world)"
     "\r\n  Mirror-borders-RGB: ON\r\n  Color-map: Image-Alpha"},
    {"QuadraticWithMirroredAlphaBorders",
     [](TLumaVISOObjectLoadObjectCommand* C, TPictures& P) {
       C->Slot(0)->Image = &P.Plain;
       C->Slot(0)->ImageMipmapCount = 0;
       C->Slot(0)->ImageTextureSize_Index = 4;
       C->Slot(0)->ImageAspectRatioType = 2;
       C->FNumSubQuadratsPerTextureY = 2;
       C->Slot(0)->ImageBordered = false;  // the border line does not look at it
       C->Slot(0)->ImageInfos.MirrorBordersAlpha = true;
       C->Slot(0)->ImageInfos.ImageAlphaCalcMethod = acmSumRGB;
       C->Slot(0)->ImageInfos.ImageAlphaZeroIfNeighborPixelZero = true;
     },
     "\r\nType: Image\r\n Tex[0]/Image: {P}\r\n  SMALL scaling (Touch from inside)"
     "\r\n  Texture-field size:  16 x 16\r\n  Y-sub-quaders: 2\r\n  Aspect ratio: 1 (quadratic)"
     "\r\n  Mirror-borders-Alpha: ON\r\n  Color-map: A = sum(RGB)\r\n  Image alpha is zero if any neighboring pixel is zero"},
    {"UserRatioAndAnAlphaPictureWithItsSize",
     [](TLumaVISOObjectLoadObjectCommand* C, TPictures& P) {
       C->Slot(0)->Image = &P.WithAlpha;
       C->Slot(0)->ImageMipmapCount = 0;
       C->Slot(0)->ImageTextureSize_Index = 0;
       C->Slot(0)->ImageAspectRatioType = 3;
       C->Slot(0)->ImageAspectRatio = 0.5f;
       // The directory is dropped: only mask_a.png appears in the text.
       C->Slot(0)->ImageInfos.AlphaFileName = QStringLiteral("/some/where/mask_a.png");
       C->Slot(0)->ImageInfos.ModulateAlphaImageWithRGB = true;
       C->Slot(0)->ImageInfos.ImageAlphaCalcMethod = acmEqualColorR;
     },
     "\r\nType: Image\r\n Tex[0]/Image: {A}\r\n  SMALL scaling (Touch from inside)"
     "\r\n  Texture-field size:  Source\r\n  Aspect ratio: 0.5 (used defined)\r\n  Borders: ON (Black)"
     "\r\n  Alpha-image: mask_a.png (Size: {AS})\r\n  Image is modulated with alpha-image\r\n  Color-map: A = R"},
    {"AnAlphaFileWithoutAlphaInThePictureGivesNoSize",
     [](TLumaVISOObjectLoadObjectCommand* C, TPictures& P) {
       C->Slot(0)->Image = &P.Plain;
       C->Slot(0)->ImageMipmapCount = 0;
       C->Slot(0)->ImageTextureSize_Index = 0;
       C->Slot(0)->ImageAspectRatioType = 2;
       // The file name alone is enough for the alpha line; the size in brackets needs a picture
       // that really holds alpha.
       C->Slot(0)->ImageInfos.AlphaFileName = QStringLiteral("mask_a.png");
       C->Slot(0)->ImageInfos.ImageAlphaCalcMethod = acmRGBWithoutAlpha;
     },
     "\r\nType: Image\r\n Tex[0]/Image: {P}\r\n  SMALL scaling (Touch from inside)"
     "\r\n  Texture-field size:  Source\r\n  Aspect ratio: 1 (quadratic)\r\n  Borders: ON (Black)"
     "\r\n  Alpha-image: mask_a.png\r\n  Color-map: RGB without Alpha"},
    {"VideoInSlotZeroIsSquareUnchanged",
     [](TLumaVISOObjectLoadObjectCommand* C, TPictures&) {
       // Streaming has to be on for the command as well as playback for the slot. With no picture
       // there is no scaling line, and "unchanged" gives the ratio 1.
       C->SetStreamVideo(true);
       C->SetVideoPlayback(0, true);
       C->StreamingMediaDataObject()->SetSourceName(QStringLiteral("clip.mp4"));
       C->Slot(0)->ImageTextureSize_Index = 10;
       C->Slot(0)->ImageAspectRatioType = 0;
       C->Slot(0)->ImageInfos.ImageAlphaCalcMethod = acmOne;
     },
     "\r\nType: Image\r\n Tex[0]/Image: \r\n  Show video: clip.mp4\r\n  Texture-field size:  1024 x 1024"
     "\r\n  Aspect ratio: 1 (unchanged)\r\n  Borders: ON (Black)\r\n  Color-map: A = 1"},
};

class ModeDescriptionTextures : public vttest::VisualTimeline, public ::testing::WithParamInterface<TTextureCase> {
 protected:
  void SetUp() override {
    // The base set-up comes first, because the project used further down belongs to it.
    VisualTimeline::SetUp();
    const QString dir = lvtest::NewTempDir(QStringLiteral("descr"));
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::green);
    P.PlainFile = dir + QStringLiteral("/plain.png");
    ASSERT_TRUE(img.save(P.PlainFile));
    const QString alpha = dir + QStringLiteral("/mask_a.png");
    ASSERT_TRUE(img.save(alpha));
    TQMT_BitmapProperties props;
    props.RGBFileName = P.PlainFile;
    // The same properties serve both pictures, so the plain one must be loaded before the alpha
    // file name is added.
    P.Plain.AssignImage(props);
    props.AlphaFileName = alpha;
    P.WithAlpha.AssignImage(props);
    // Stops here when a picture did not load; otherwise the placeholders would be filled from an
    // empty picture.
    ASSERT_GT(P.Plain.Width(), 0);
    ASSERT_GT(P.WithAlpha.Width(), 0);
    TStoreAccess edit(&Project->Store, true);
    ASSERT_TRUE(edit.Held());
    C = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(&Project->Store);
    C->SetAddress(0);
    C->SetDauer(5 * Sec);
  }
  void TearDown() override {
    // The pictures are the test's, not counted references of the picture files.
    for (int32_t i = 0; i < 3; ++i) C->Slot(i)->Image = nullptr;
    VisualTimeline::TearDown();
  }
  QString Expected(const char* Text) {
    QString s = QString::fromLatin1(Text);
    // The closing brace is part of the search text, so replacing {A} leaves {AS} untouched for its
    // own step.
    s.replace(QStringLiteral("{P}"), P.Plain.ImageDescr(false, QString()));
    s.replace(QStringLiteral("{A}"), P.WithAlpha.ImageDescr(false, QString()));
    s.replace(QStringLiteral("{AS}"), QString::number(P.WithAlpha.Width()) + QLatin1Char('x') + QString::number(P.WithAlpha.Height()));
    return s;
  }
  // The middle part from the first object line on.
  QString ObjectLines() {
    const QString d = C->GetModeDescription(msmLumaVISOObjectLoadObject_Adjust_FadeInArea, GmdlSet(gmdlMiddle));
    // The "Force" line stands before the type line when there is one, so it is looked for first.
    // If neither is found the whole text is returned, and the failed comparison then shows it.
    int from = d.indexOf(QStringLiteral("\r\nForce"));
    if (from < 0) from = d.indexOf(QStringLiteral("\r\nType: "));
    return from < 0 ? d : d.mid(from);
  }
  TPictures P;
  TLumaVISOObjectLoadObjectCommand* C = nullptr;
};

TEST_P(ModeDescriptionTextures, ObjectLines) {
  GetParam().Setup(C, P);
  EXPECT_EQ(ObjectLines().toStdString(), (Expected(GetParam().Expected) + QString::fromLatin1(kNoMasks)).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Slots, ModeDescriptionTextures, ::testing::ValuesIn(kCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TMaskCase {
  const char* Name;
  int32_t AspectType;
  bool Video;
  const char* AspectLine;
};

// The aspect numbers mean something else here than in slot 0: there 1 is world, 2 quadratic and 3
// user defined, while a mask has 1 for image, 2 for project, 3 quadratic and 4 user defined.
const TMaskCase kMaskCases[] = {
    {"PictureUnchanged", 0, false, "  Aspect ratio: {O} (unchanged)"},
    {"PictureOfImage", 1, false, "  Aspect ratio: 2 (of image)"},
    {"PictureOfProject", 2, false, "  Aspect ratio: 1.5 (of project)"},
    {"PictureQuadratic", 3, false, "  Aspect ratio: 1 (quadratic)"},
    {"PictureUserDefined", 4, false, "  Aspect ratio: 0.75 (used defined)"},
    {"VideoUnchanged", 0, true, "  Aspect ratio: 1 (unchanged)"},
    {"VideoOfImage", 1, true, "  Aspect ratio: 1 (of image)"},
    {"VideoOfProject", 2, true, "  Aspect ratio: 1.5 (of project)"},
};

// Takes over the set-up but runs with TEST_F, so there is no parameter and GetParam must not be
// called.
class ModeDescriptionMasks : public ModeDescriptionTextures {};

TEST_F(ModeDescriptionMasks, AMaskShowsItsSizeAspectAndAlpha) {
  for (const TMaskCase& m : kMaskCases) {
    SCOPED_TRACE(m.Name);
    // All rounds share one command, so the slot is set back to its defaults before each of them.
    TLumaVISOObjectLoadObject_ImageSlot* s = C->Slot(1);
    *s = TLumaVISOObjectLoadObject_ImageSlot{};
    // This is the 1.5 that the "of project" lines show.
    C->FImageWorldAspectRatio = 1.5f;
    C->SetStreamVideo(m.Video);
    if (m.Video) {
      C->SetVideoPlayback(1, true);
      C->StreamingMediaDataObject()->SetSourceName(QStringLiteral("clip.mp4"));
    } else {
      s->Image = &P.WithAlpha;
      s->ImageInfos.AlphaFileName = QStringLiteral("mask_a.png");
      s->ImageInfos.ModulateAlphaImageWithRGB = true;
    }
    s->ImageTextureSize_Index = 8;
    s->ImageMipmapCount = m.Video ? 0 : 2;
    s->ImageAspectRatioType = m.AspectType;
    // Set in every round, but only aspect type 4 prints it.
    s->ImageAspectRatio = 0.75f;
    s->ImageInfos.ImageAlphaCalcMethod = acmColorRGBMax;
    s->ImageInfos.ImageAlphaZeroIfNeighborPixelZero = true;
    QString want = QStringLiteral("\r\n Tex[1]/Mask[1]: ");
    if (m.Video) {
      want += Lines({"  Show video: clip.mp4", "  MaskSize:  256 x 256"});
    } else {
      want += Expected("{A}") + Lines({"  MaskSize:  256 x 256", "  Mipmaps: 2"});
    }
    QString aspect = QString::fromLatin1(m.AspectLine);
    // Up to 7 significant digits, to match the way the description writes the ratio.
    aspect.replace(QStringLiteral("{O}"), QString::number(P.WithAlpha.OriginalAspectRatio(), 'g', 7));
    want += QStringLiteral("\r\n") + aspect;
    if (!m.Video) want += Expected("\r\n  Alpha-image: mask_a.png (Size: {AS})\r\n  Mask is modulated with alpha-mask");
    want += Lines({"  Color-map: A = max(RGB)", "  Mask alpha is zero if any neighboring pixel is zero"});
    want += QStringLiteral("\r\n Tex[2]/Mask[2]: ");
    const QString d = ObjectLines();
    // Slot 0 is not under test here, so its lines are cut off; the comparison runs to the end and
    // includes the empty slot 2.
    const int from = d.indexOf(QStringLiteral("\r\n Tex[1]"));
    ASSERT_GE(from, 0) << d.toStdString();
    EXPECT_EQ(d.mid(from).toStdString(), want.toStdString());
    s->Image = nullptr;
    // Undone by hand, since playback is switched on through the command and the next round may use
    // a picture.
    C->SetVideoPlayback(1, false);
  }
}

}  // namespace
