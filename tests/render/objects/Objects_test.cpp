// Keepers, the modifier image's load cycle, the drawer's world matrix and cameras, the free
// camera's ramps, the matrix block, and the picture decoder's CPU side.

#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/objects/QMT_ModifierImage.h"
#include "render/objects/QMT_Object_Drawer.h"
#include "render/objects/QMT_TexImage.h"

#include "common/LogCapture.h"

#include "ImageObjectFakes.h"
#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstring>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

// Stops at the first captured line that contains the text. The match is a case-sensitive
// substring, so a test can pin a fragment such as " FAILED (" and leave the rest of the message
// free to change.
bool LogHas(const lvtest::TLogCapture& log, const QString& part) {
  for (const lvtest::TLogLine& l : log.Lines())
    if (l.Text.contains(part)) return true;
  return false;
}

// The tolerance is absolute and applies to each component, which absorbs the float rounding of 90
// degree turns, where a cosine comes out near zero instead of exactly zero. The checks are
// non-fatal, so one failure still reports the other components.
void ExpectNear(const TD3DXVector3& a, const TD3DXVector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

// A renderer without device, marked initialised so objects may load.
class ObjectsFixture : public testing::Test {
 protected:
  // Googletest builds a new fixture for each test, so a test may switch flags on R, even clear the
  // initialised flag halfway, without affecting the next one.
  void SetUp() override {
    R.FRenderer_Initialized = true;
    R.FNeedsTo_Initialize = false;
  }
  // Runs after the test body has destroyed its local keepers and drawers and before the fixture's
  // destructor, so R is already marked uninitialised when it is destroyed.
  void TearDown() override { R.FRenderer_Initialized = false; }
  // A prepared picture whose cache file lies in the temporary folder.
  std::unique_ptr<TQMT_Bitmap> Picture(const char* name) {
    QImage im(8, 8, QImage::Format_ARGB32);
    im.fill(0xFF336699);
    const QString f = Dir.filePath(QLatin1String(name));
    EXPECT_TRUE(im.save(f));
    auto b = std::make_unique<TQMT_Bitmap>();
    TQMT_BitmapProperties p;
    p.RGBFileName = f;
    // The assignment has to come before the two buffer names are read below. Those names go into
    // Made, so the files behind them can be deleted once the test is over.
    b->AssignImage(p);
    EXPECT_TRUE(b->Ready());
    Made.push_back(b->TempBufferFileName());
    Made.push_back(b->TempBufferFileNameThumbnail());
    return b;
  }
  // The destructor body runs while Made still exists; the members go afterwards, in reverse order.
  // The result of remove is ignored, so a buffer file that a test has already deleted does no
  // harm.
  ~ObjectsFixture() override {
    for (const QString& f : Made) QFile::remove(f);
  }
  TQMT_D3D_Renderer R{nullptr};
  QTemporaryDir Dir;
  QStringList Made;
};

using KeeperIds = ObjectsFixture;

TEST_F(KeeperIds, ModifierAndDrawerNameTheirObjects) {
  TQMT_ModifierImage_Keeper m(&R, nullptr, 17);
  EXPECT_EQ(m.ReferenceIDString(), QStringLiteral("17m"));
  // The keeper hands its number to the object it owns, so both answer with the same text: 17 gives
  // "17m" here, while the drawer's 7 gives "7i" below.
  EXPECT_EQ(m.D3DObject()->ReferenceIDString(), QStringLiteral("17m"));
  TLumaVISO_CompleteObjectDeviceStatus os;
  TLumaVISO_CompleteSceneDeviceStatus ss;
  TQMT_Object_Drawer d(&R, 7, &os, &ss);
  EXPECT_EQ(d.ReferenceIDString(), QStringLiteral("7i"));
  EXPECT_EQ(d.FScreenImage->FBasicObjectName, QStringLiteral("Obj[7]"));
  EXPECT_EQ(d.Used_Scene_Address, 7);
  EXPECT_EQ(d.ObjectDrawnAtFrameNr, -1);
  EXPECT_NEAR(d.OneMinusAlphaOffset, 1.0f - R.FAlphaOffset, 1e-7);
  // Index 9 still yields a matrix, preset to identity, and index 10 yields null, so a caller has
  // to test the pointer before using it.
  EXPECT_EQ(d.TextureTransformMatrix(10), nullptr);
  EXPECT_TRUE(Matrix_Equal(*d.TextureTransformMatrix(9), Matrix_Identity()));
  // Asking for record 5 first and for records 0 and -3 later must not move it, because callers
  // keep the raw pointer. A negative index falls back to record 0.
  TQMT_ObjectDrawer_PerHeadDrawData* six = d.GetPerHeadData(5);
  EXPECT_FALSE(six->DrawObject);
  EXPECT_EQ(d.GetPerHeadData(5), six);  // records keep their place
  EXPECT_EQ(d.GetPerHeadData(-3), d.GetPerHeadData(0));
}

TEST_F(KeeperIds, AThrowInsideTheStatisticsScopeLeavesTheLockFree) {
  TQMT_ModifierImage_Keeper k(&R, nullptr, 18);
  // A null keeper is allowed: the scope then returns a lock object that owns nothing, so the
  // caller needs no separate branch.
  EXPECT_FALSE(TQMT_Object_Keeper::Statistics_Scope(nullptr).owns_lock());
  EXPECT_THROW(
      {
        const auto statistics = TQMT_Object_Keeper::Statistics_Scope(&k);
        ASSERT_TRUE(statistics.owns_lock());
        throw std::runtime_error("inside the statistics scope");
      },
      std::runtime_error);
  // Another thread (the loader's) gets the lock at once; a lock left held would keep it waiting.
  auto other = std::async(std::launch::async, [&k] { return TQMT_Object_Keeper::Statistics_Scope(&k).owns_lock(); });
  // The bounded wait separates a free lock from a held one. The lambda returns a bool, not the
  // lock, so its own scope has been released by the time the result is ready.
  ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the statistics lock stayed held";
  EXPECT_TRUE(other.get());
}

using ModifierImage = ObjectsFixture;

TEST_F(ModifierImage, LoadsHoldsAndReleasesThePicture) {
  lvtest::TLogCapture log;
  auto pic = Picture("m.png");
  TQMT_ModifierImage_Keeper k(&R, nullptr, 3);
  TQMT_D3D_ImageServer_ModifierImage* m = k.ModifierImage();
  // Assigning does not load yet. It marks the object as active, lists it with the renderer and
  // leaves it waiting for LoadObject, which is what the four checks below look at.
  ASSERT_TRUE(m->Assign_ModifierImage(5000, pic.get(), false));
  EXPECT_TRUE(m->FHas_AssignedData);
  EXPECT_TRUE(k.Object_Active());
  EXPECT_EQ(R.GetObjectReferenceCount(), 1);
  EXPECT_TRUE(m->NeedsToLoadObject());
  const int32_t id = m->FForcedObjectID;
  ASSERT_TRUE(m->Assign_ModifierImage(6000, pic.get(), false));  // already next, IDs differ: new ID
  EXPECT_GT(m->FForcedObjectID, id);

  // Loading enters the picture and stays inside: ThreadsInside remains 1 until UnloadObject, so
  // the picture's data is held for as long as the object uses it.
  ASSERT_TRUE(m->LoadObject());
  EXPECT_TRUE(m->FObjectLoaded);
  EXPECT_EQ(pic->ThreadsInside(), 1);
  EXPECT_TRUE(LogHas(log, QStringLiteral("Loading Modifier-Image[3]")));
  EXPECT_FALSE(m->NeedsToLoadObject());
  const int32_t loaded = m->FForcedObjectID;
  ASSERT_TRUE(m->Assign_ModifierImage(7000, pic.get(), false));  // same picture, equal IDs: nothing
  EXPECT_EQ(m->FForcedObjectID, loaded);
  // The stamp comes from the second assignment, the last one that had an effect. The call with
  // 7000 found the same picture already loaded and changed neither the ID nor the time.
  EXPECT_EQ(m->LoadTimeStamp, 6000);

  // Assigning null withdraws the picture in two stages. The keeper turns inactive at once, but the
  // loaded picture stays held until the unload, so NeedsToLoadObject reports true although there
  // is nothing new to load.
  ASSERT_TRUE(m->Assign_ModifierImage(8000, nullptr, false));
  EXPECT_FALSE(k.Object_Active());
  EXPECT_EQ(R.GetObjectReferenceCount(), 1);  // still loaded: stays listed for the unload
  EXPECT_TRUE(m->NeedsToLoadObject());
  m->UnloadObject(false);
  EXPECT_FALSE(m->FObjectLoaded);
  EXPECT_EQ(pic->ThreadsInside(), 0);
  EXPECT_TRUE(LogHas(log, QStringLiteral("Unloading Modifier-Image Dev[3]")));
  EXPECT_FALSE(m->NeedsToLoadObject());
}

TEST_F(ModifierImage, FailedEntryRetriesWithAFreshIdAndNeverLeavesMoreThanTaken) {
  lvtest::TLogCapture log;
  auto pic = Picture("f.png");
  // The picture was ready when it was made; deleting its buffer file now lets the assignment
  // succeed and makes the later entry into the picture fail.
  ASSERT_TRUE(QFile::remove(pic->TempBufferFileName()));
  TQMT_ModifierImage_Keeper k(&R, nullptr, 4);
  TQMT_D3D_ImageServer_ModifierImage* m = k.ModifierImage();
  ASSERT_TRUE(m->Assign_ModifierImage(1, pic.get(), true));
  EXPECT_FALSE(m->LoadObject());
  EXPECT_TRUE(LogHas(log, QStringLiteral(" FAILED (")));
  // A failed load leaves the request open, so the next pass tries again; the second attempt fails
  // in the same way because the file is still gone.
  EXPECT_TRUE(m->NeedsToLoadObject());
  EXPECT_FALSE(m->LoadObject());
  // Unloading after two failed loads must not leave a picture that was not entered. An unmatched
  // leave would upset the count, which has to be exactly 0.
  m->UnloadObject(true);
  EXPECT_EQ(pic->ThreadsInside(), 0);
}

TEST_F(ModifierImage, BusyAccessAreaRefusesTheAssignment) {
  auto pic = Picture("b.png");
  TQMT_ModifierImage_Keeper k(&R, nullptr, 5);
  ASSERT_TRUE(k.ObjectAccessArea_EnterExclusive(0));
  // Starts as true so that the check below passes on nothing but a false returned by the call
  // itself.
  bool assigned = true;
  // The assignment runs on a second thread so that it meets an area held by somebody else, not by
  // its own thread.
  std::thread other([&] { assigned = k.ModifierImage()->Assign_ModifierImage(1, pic.get(), false); });
  // Joining before the area is released shows that the call gives up while the area is still busy,
  // instead of waiting for it. The join also makes the write to assigned visible here.
  other.join();
  k.ObjectAccessArea_LeaveExclusive();
  EXPECT_FALSE(assigned);
  // A refused assignment leaves nothing behind: no next picture is noted, so the caller has to
  // repeat the call.
  EXPECT_EQ(k.ModifierImage()->FNext_ModifierImage, nullptr);
}

TEST_F(ModifierImage, DestroyingALoadedKeeperReleasesThePicture) {
  auto pic = Picture("d.png");
  {
    // The inner block destroys the keeper without an explicit unload while the picture is still
    // alive. The destructor has to leave the picture and take the object off the renderer's list.
    TQMT_ModifierImage_Keeper k(&R, nullptr, 6);
    ASSERT_TRUE(k.ModifierImage()->Assign_ModifierImage(1, pic.get(), true));
    ASSERT_TRUE(k.ModifierImage()->LoadObject());
    EXPECT_EQ(pic->ThreadsInside(), 1);
  }
  EXPECT_EQ(pic->ThreadsInside(), 0);
  EXPECT_EQ(R.GetObjectReferenceCount(), 0);
}

TEST_F(ModifierImage, ForcedUpdatesGiveGrowingIdsAndResetWithdrawsThem) {
  TQMT_ModifierImage_Keeper k(&R, nullptr, 8);
  TQMT_D3D_Object* o = k.D3DObject();
  ASSERT_TRUE(o->Force_UpdateObject(0, true, false));
  const int32_t a = o->FForcedObjectID;
  ASSERT_TRUE(o->Force_UpdateObject(0, true, false));
  EXPECT_GT(o->FForcedObjectID, a);
  o->ResetIDs();
  // Equal forced and actual IDs mean that no update is pending, so the reset withdraws both forced
  // updates at once.
  EXPECT_EQ(o->FForcedObjectID, o->FActualObjectID);
  R.FRenderer_Initialized = false;
  EXPECT_FALSE(o->Force_UpdateObject(0, true, false));
}

// ---- world matrix

struct WorldCase {
  // Used as the suffix of the generated test name, so it has to be unique and made of letters,
  // digits or underscores.
  const char* Name;
  // Rot is in degrees. Center is the fixed point of turning and scaling: in the second case the
  // point (2, 3, 0) lies on it, so the 90 degree turn leaves it there and Pos (1, 0, 0) alone
  // moves it to (3, 3, 0).
  TD3DXVector3 Pos, Rot, Scale, Center;
  TRotationOrder Order;
  TD3DXVector3 Point, Expected;
};

class WorldMatrix : public ObjectsFixture, public testing::WithParamInterface<WorldCase> {};

TEST_P(WorldMatrix, MovesThePointAsPlaced) {
  const WorldCase& c = GetParam();
  TLumaVISO_CompleteObjectDeviceStatus os;
  TLumaVISO_CompleteSceneDeviceStatus ss;
  os.S.Pos = c.Pos, os.S.Rotation = c.Rot, os.S.Scale = c.Scale, os.S.FadeParametersStatus.Centerpoint = c.Center;
  os.S.SetParametersStatus.RotationOrder = c.Order;
  TQMT_Object_Drawer d(&R, 1, &os, &ss);
  // The drawer works on the status it was given by pointer: it reads position, rotation, scale and
  // order from os and writes the finished matrix back into it, where the next line picks it up.
  d.PrepareWorldMatrix(true);
  ExpectNear(Vec3_TransformCoord(c.Point, os.Actual_WorldMatrix_Basic), c.Expected);
}

// (90, 90, 0) with the steps Rx(-x), Ry(-y): X first takes (0, 1, 0) to (0, 0, 1), Y then to
// (1, 0, 0); Y first leaves it, X then takes it to (0, 0, 1).
INSTANTIATE_TEST_SUITE_P(
    Cases, WorldMatrix,
    testing::Values(WorldCase{"Translation", {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, roZYX, {0, 0, 0}, {1, 2, 3}},
                    WorldCase{"CenterStaysAtPosPlusCenter", {1, 0, 0}, {0, 0, 90}, {1, 1, 1}, {2, 3, 0}, roZYX,
                              {2, 3, 0}, {3, 3, 0}},
                    WorldCase{"XYZOrder", {0, 0, 0}, {90, 90, 0}, {1, 1, 1}, {0, 0, 0}, roXYZ, {0, 1, 0}, {1, 0, 0}},
                    WorldCase{"ZYXOrder", {0, 0, 0}, {90, 90, 0}, {1, 1, 1}, {0, 0, 0}, roZYX, {0, 1, 0}, {0, 0, 1}},
                    WorldCase{"Scale", {0, 0, 0}, {0, 0, 0}, {2, 3, 4}, {0, 0, 0}, roZYX, {1, 1, 1}, {2, 3, 4}}),
    [](const auto& i) { return std::string(i.param.Name); });

TEST_F(ObjectsFixture, ZeroScaleBecomesTinyAndUnitScaleStopsEarly) {
  TLumaVISO_CompleteObjectDeviceStatus os;
  TLumaVISO_CompleteSceneDeviceStatus ss;
  os.S.Scale = {0, 2, 1};
  TQMT_Object_Drawer d(&R, 2, &os, &ss);
  d.PrepareWorldMatrix(true);
  // The zero is replaced in the status itself, not just in the matrix. A true zero scale would
  // make the world matrix singular, leaving it without an inverse.
  EXPECT_FLOAT_EQ(os.S.Scale.x, 1e-8f);
  EXPECT_FLOAT_EQ(os.Actual_WorldMatrix_Basic.m[0][0], 1e-8f);
  os.S.Scale = {1, 1, 1};
  os.S.Pos = {4, 5, 6};
  d.PrepareWorldMatrix(true);
  // With a scale of 1 on each axis there is nothing to add after translation and rotation, so the
  // final matrix must equal that intermediate one.
  EXPECT_TRUE(Matrix_Equal(os.Actual_WorldMatrix_Basic, os.Actual_BaseTranslationRotationWorldMatrix));
}

TEST_F(ObjectsFixture, CamerasLookAlongTheSceneCameraAndTheDirectPathTurnsTwice) {
  TLumaVISO_CompleteObjectDeviceStatus os;
  TLumaVISO_CompleteSceneDeviceStatus ss;
  // Field of view in degrees, then the near and far planes, as the expected projection below uses
  // them.
  ss.S.FadeParametersStatus = {56.0f, 0.1f, 100.0f};
  ss.S.Camera.Camera.Pos = {1, 2, 3};
  ss.S.Camera.Camera_Matrix = Matrix_Identity();
  TQMT_Object_Drawer d(&R, 0, &os, &ss);
  d.PrepareCameraAndView(mvBothEyes, &ss, false, 1, 1, 1, 0, 0);
  TQMT_ObjectDrawer_PerHeadDrawData* h = d.GetPerHeadData(0);
  // With an identity camera matrix the view direction is (0, 0, 2), so the target is the position
  // plus that vector: (1, 2, 3) becomes (1, 2, 5).
  EXPECT_TRUE(Matrix_Equal(h->Actual_Camera_View_Matrix[0],
                           Matrix_LookAt({1, 2, 3}, {1, 2, 5}, {0, 1, 0}, 0)));
  // The factor is 28 divided by the field of view in degrees, here 28 / 56 = 0.5. A wider view
  // therefore gets a smaller stereo shift.
  EXPECT_NEAR(h->Actual_Camera_ViewingAngle_SperarationFactor, 0.5f, 1e-6);
  EXPECT_TRUE(Matrix_Equal(h->Actual_Camera_Projection_Matrix[0],
                           Matrix_PerspectiveFovOffset(0.1f, 100.0f, float(56 * M_PI / 180), float(R.FAspectRatio_Screen_Corrected),
                                                       R.FViewPortScalingFactor, R.FViewPortScalingFactor, 0, 0)));
  // A camera turned 90 degrees about y: the head camera turns once, the direct camera twice.
  ss.S.Camera.Camera.Rotation = {0, 90, 0};
  // Rotation and matrix are set together because the direct path applies both. Two quarter turns
  // take (0, 0, 2) to (0, 0, -2), whereas a single one would leave it on the x axis.
  ss.S.Camera.Camera_Matrix = Matrix_RotationY(float(M_PI / 2));
  d.PrepareCameraAndView(mvBothEyes, &ss, false, 1, 1, 1, 0, 0);
  // The last pass (render-target camera) is a direct one: it left the twice-turned vectors.
  ExpectNear(ss.S.Camera.Camera_DirectionVector, {0, 0, -2});
  d.PrepareCameraAndView(mvDirectBothEyes, &ss, false, 1, 1, 1, 0, 0);
  ExpectNear(ss.S.Camera.Camera_DirectionVector, {0, 0, -2});
  R.FRenderer_Initialized = false;  // not initialised: nothing changes
  // A marker that no camera pass here would produce, so finding it unchanged shows that the call
  // returned before writing the vectors.
  ss.S.Camera.Camera_DirectionVector = {9, 9, 9};
  d.PrepareCameraAndView(mvBothEyes, &ss, false, 1, 1, 1, 0, 0);
  ExpectNear(ss.S.Camera.Camera_DirectionVector, {9, 9, 9});
}


TEST_F(ObjectsFixture, HeadsTakeTheirOffsetsAndStereoSeparationDirectObjectsDoNot) {
  lvtest::TFakeStereoManager manager;
  // Kept so that the renderer gets its own configurator back at the end. The fake manager is a
  // local and is destroyed before R, which must not be left pointing to it; the checks in between
  // are non-fatal, so the restore is reached.
  TQMT_Renderer_OwnedObject* before = R.FAdapterConfigurator;
  R.FAdapterConfigurator = &manager;
  R.FUseMultiheadMode = R.FWindowedMultihead = true;
  manager.Preset.FStereo3D_Enable = true;
  manager.Preset.FStereo3D_Convergence = 0.5f;
  // Derives the active separation and convergence from the preset, so it has to follow the
  // preset's changes and precede the camera passes.
  R.Stereo3D_UpdateActiveValues();
  EXPECT_FLOAT_EQ(R.FStereo3D_Separation_Active, 0.035f * 10.0f / 100.0f);
  TLumaVISO_CompleteObjectDeviceStatus os;
  TLumaVISO_CompleteSceneDeviceStatus ss;
  ss.S.FadeParametersStatus = {24.0f, 0.1f, 100.0f};
  ss.S.Camera.Camera_Matrix = Matrix_Identity();
  TQMT_Object_Drawer d(&R, 0, &os, &ss);
  R.FViewPortScalingFactor = 0.5f;  // scales every head's zoom
  d.PrepareCameraAndView(mvBothEyes, &ss, false, 1, 1, 1, 0, 0);
  const float aspect = float(R.FAspectRatio_Screen_Corrected);
  TD3DXMatrix right = Matrix_PerspectiveFovOffset(0.1f, 100.0f, float(28 * M_PI / 180), aspect, 1, 1.5f, 0.25f, -0.5f);
  const float F = 28.0f / 28.0f, sep = R.FStereo3D_Separation_Active, conv = R.FStereo3D_Convergence_Active;
  // With row vectors, element [2][0] shifts x in proportion to depth and [3][0] shifts it by a
  // constant. The two cancel at depth conv / sep, where both eyes see the same place; the left eye
  // takes the opposite signs.
  right.m[2][0] += sep * F;
  right.m[3][0] -= conv * F;
  EXPECT_TRUE(Matrix_Equal(d.GetPerHeadData(1)->Actual_Camera_Projection_Matrix[0], right));
  // The head's offset of 10 along x moves eye and target alike, so the heads look in parallel
  // directions and do not turn towards a common point.
  EXPECT_TRUE(Matrix_Equal(d.GetPerHeadData(1)->Actual_Camera_View_Matrix[0],
                           Matrix_LookAt({10, 0, 0}, {10, 0, 2}, {0, 1, 0}, 0)));
  EXPECT_LT(d.GetPerHeadData(0)->Actual_Camera_Projection_Matrix[0].m[2][0], 0.0f);  // left eye
  // A direct object sees the plain camera on both heads: only the stereo terms differ.
  d.PrepareCameraAndView(mvDirectBothEyes, &ss, false, 1, 1, 1, 0, 0);
  TD3DXMatrix a = d.GetPerHeadData(0)->Actual_Camera_Projection_Matrix[0],
              b = d.GetPerHeadData(1)->Actual_Camera_Projection_Matrix[0];
  a.m[2][0] = b.m[2][0] = a.m[3][0] = b.m[3][0] = 0;
  EXPECT_TRUE(Matrix_Equal(a, b));
  EXPECT_TRUE(Matrix_Equal(d.GetPerHeadData(0)->Actual_Camera_View_Matrix[0],
                           d.GetPerHeadData(1)->Actual_Camera_View_Matrix[0]));
  R.FAdapterConfigurator = before;
  R.FUseMultiheadMode = R.FWindowedMultihead = false;
}

// ---- input controllers and matrices

TEST(InputController, RampsLimitsAndStops) {
  TQMTInputController c;
  // The limit of -10 is taken by its size, and the wanted 50 is cut to 10. The ramp up lasts 100
  // ms, and a last argument of 0 means that the target does not run out.
  Init_InputController(c, 50, -10, 100, 200, 0);
  EXPECT_FLOAT_EQ(c.VMax, 10);
  EXPECT_FLOAT_EQ(c.VDestination, 10);  // limited with its sign
  struct Step {
    int32_t Ms;
    float V;
  } steps[] = {{0, 0}, {50, 5}, {50, 10}, {100, 10}};
  for (const Step& s : steps) {
    // The speed is updated first and the returned distance uses the new value: after the first 50
    // ms V is 5, so the step returns 0.05 * 5 = 0.25.
    const float d = Update_InputController(c, s.Ms);
    EXPECT_FLOAT_EQ(c.V, s.V) << s.Ms;
    EXPECT_FLOAT_EQ(d, float(s.Ms) / 1000.0f * s.V);
  }
  const int32_t elapsed = c.BisherigeDauer_Aktion;
  // The target is compared with the limited 10, not with the 50 first asked for. Restarting the
  // ramp on each repeated call would keep a held key from ever reaching full speed.
  Init_InputController(c, 10);  // the same target: the ramp goes on
  EXPECT_EQ(c.BisherigeDauer_Aktion, elapsed);

  TQMTInputController s;
  // Speeds up within 1 ms, slows down over 100 ms and drops its target after 30 ms. Two updates of
  // 20 ms make 40, which is past the 30.
  Init_InputController(s, 10, 10, 1, 100, 30);
  Update_InputController(s, 20);
  EXPECT_FLOAT_EQ(s.V, 10);
  Update_InputController(s, 20);  // deactivation time ran out: the target falls to 0
  EXPECT_FLOAT_EQ(s.VDestination, 0);
  Update_InputController(s, 50);
  EXPECT_FLOAT_EQ(s.V, 5);  // slowing down over 100 ms
  Update_InputController(s, 50);
  EXPECT_FLOAT_EQ(s.V, 0);
  TQMT_D3D_Renderer r(nullptr);
  Init_InputController(r.PositionX_Input, 1, 1, 1, 1, 0);
  r.Reset_AllInputControllers();
  EXPECT_FLOAT_EQ(r.PositionX_Input.VMax, 0);
}

TEST(ObjectMatrixes, ProductsAndInverseTransposes) {
  const TD3DXMatrix w = Matrix_Translation(1, 2, 3), v = Matrix_RotationY(0.3f),
                    p = Matrix_PerspectiveFov(0.1f, 10, 1, 1.5f);
  TQMT_Renderer_ConstantBuffer_Object_Matrixes cb;
  // A marker to show that updating the matrices leaves the block's other data alone.
  cb.fMotionVectorData[0] = 7;
  UpdateConstantBuffer_Matrixes(cb, w, v, p);
  EXPECT_TRUE(Matrix_Equal(cb.mWorldViewProj, CalcWorldViewProj_Matrix(w, v, p)));
  EXPECT_EQ(cb.fMotionVectorData[0], 7);
  // (M^-1)^T * M^T = I
  TD3DXMatrix t, prod;
  // Builds the transpose of the world-view matrix by hand, so the inverse transpose is checked by
  // its defining property and not against the routine that produced it.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[r][c] = cb.mWorldView.m[c][r];
  Matrix_Multiply(prod, cb.mWorldViewIT, t);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(prod.m[r][c], r == c ? 1 : 0, 1e-5) << r << c;
}

// ---- picture decoder

TEST(TexImage, DecodesFilesOnceAndRefusesWhatItCannotRead) {
  lvtest::TLogCapture log;
  QTemporaryDir dir;
  QImage im(6, 4, QImage::Format_ARGB32);
  im.fill(qRgba(10, 20, 30, 40));
  const QString f = dir.filePath(QStringLiteral("t.png"));
  ASSERT_TRUE(im.save(f));
  TQMT_TexImage t(dir.path(), QStringLiteral("\\t.png"));  // a stored backslash name is found
  ASSERT_EQ(t.Load(), S_OK);
  EXPECT_EQ(t.Format(), DXGI_FORMAT(87));  // 32-bit ARGB lies B, G, R, A: declared as such
  // The first pixel is red 10, green 20, blue 30, so a leading 30 proves that blue comes first in
  // memory.
  EXPECT_EQ(static_cast<const uint8_t*>(t.ImageDataPtr())[0], 30);
  EXPECT_EQ(t.Load(), S_OK);
  EXPECT_EQ(t.Width(), 6u);
  EXPECT_EQ(t.SaveToFile(dir.filePath(QStringLiteral("x.png"))), E_INVALIDARG);  // a file source keeps no copy

  // An unsupported source still yields an object, which the caller owns. The reason goes to the
  // log at creation, and the failure itself shows up when Load is called.
  std::unique_ptr<TQMT_TexImage> a(TQMT_TexImage::CreateFromAssimpMemoryPtr(nullptr, 4, 4, QString(), QStringLiteral("m")));
  EXPECT_TRUE(LogHas(log, QStringLiteral("Format not supported")));
  EXPECT_EQ(a->Load(), E_FAIL);
  TQMT_TexImage none;
  EXPECT_EQ(none.Load(), E_FAIL);
  TQMT_TexImage missing(dir.filePath(QStringLiteral("nope.png")));
  EXPECT_EQ(missing.Load(), E_FAIL);
  QFile junk(dir.filePath(QStringLiteral("junk.png")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("garbage");
  // Closing writes out the buffered bytes, so the decoder meets a file with invalid content and
  // not an empty one.
  junk.close();
  TQMT_TexImage bad(junk.fileName());
  EXPECT_EQ(bad.Load(), E_FAIL);
  EXPECT_TRUE(LogHas(log, QStringLiteral(") error: ")));
}

TEST(TexImage, BlockCompressedDdsKeepsItsBlocks) {
  QTemporaryDir dir;
  const QString f = dir.filePath(QStringLiteral("b.dds"));
  QFile out(f);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(lvtest::BlockDds(100, 60, "DXT5", '\x5A'));  // 25 blocks a row, 15 block rows
  out.close();
  TQMT_TexImage t(f);
  ASSERT_EQ(t.Load(), S_OK);
  EXPECT_EQ(t.Format(), DXGI_FORMAT(77));
  // Each 4 x 4 block takes 16 bytes, so a block row is 25 * 16 = 400 bytes and 15 rows make 6000.
  EXPECT_EQ(t.ImageDataStride(), 400);
  EXPECT_EQ(t.ImageDataSize(), 7680u);  // 512 x 15, larger than the 6000 bytes of blocks
  EXPECT_EQ(static_cast<const uint8_t*>(t.ImageDataPtr())[5999], 0x5A);
  // This byte tells packed rows from padded ones. With rows 512 bytes apart, row 11 would start at
  // 5632 and byte 6000 would still be block data; packed at 400, it is the first byte of the
  // zeroed tail.
  EXPECT_EQ(static_cast<const uint8_t*>(t.ImageDataPtr())[6000], 0);
}

TEST(TexImage, MemoryRowsKeepTheirTrueOrderWhenSaved) {
  lvtest::TLogCapture log;
  QTemporaryDir dir;
  const uint8_t rgba[2 * 4] = {200, 10, 20, 128, 5, 6, 7, 255};
  TQMT_TexImage t;
  // The arguments after the data are bytes per row, width, height and format: two pixels of 4
  // bytes give a row of 8.
  ASSERT_EQ(t.LoadWICBitemapFromMemoryPtr(rgba, 8, 2, 1, 28), S_OK);
  EXPECT_EQ(t.Format(), DXGI_FORMAT(28));
  const QString png = dir.filePath(QStringLiteral("rgba.png"));
  ASSERT_EQ(t.SaveToFile(png), S_OK);
  const QImage back(png);
  EXPECT_EQ(back.pixel(0, 0), qRgba(200, 10, 20, 128));  // red stays red, alpha stays

  const uint8_t bgra[4] = {30, 20, 10, 0};
  TQMT_TexImage b;
  ASSERT_EQ(b.LoadWICBitemapFromMemoryPtr(bgra, 4, 1, 1, 87), S_OK);
  ASSERT_EQ(b.SaveToFile(dir.filePath(QStringLiteral("bgra.png"))), S_OK);
  // The source alpha of 0 comes back as 255: saving from this format writes an opaque picture,
  // unlike the format above, which keeps its alpha of 128.
  EXPECT_EQ(QImage(dir.filePath(QStringLiteral("bgra.png"))).pixel(0, 0), qRgba(10, 20, 30, 255));
  // The picture is the one just saved as PNG, so it is the .bmp name that is refused, with a
  // different code from the one for a source without a copy.
  EXPECT_EQ(b.SaveToFile(dir.filePath(QStringLiteral("x.bmp"))), E_UNEXPECTED);

  TQMT_TexImage h;
  // The data is the same that was accepted above; only the format differs, and the log names the
  // one that was refused. Null data fails too, even with an accepted format.
  EXPECT_EQ(h.LoadWICBitemapFromMemoryPtr(rgba, 8, 2, 1, 10), E_FAIL);
  EXPECT_TRUE(LogHas(log, QStringLiteral("R16G16B16A16_FLOAT] not supported")));
  EXPECT_EQ(h.LoadWICBitemapFromMemoryPtr(nullptr, 8, 2, 1, 28), E_FAIL);
}

}  // namespace
