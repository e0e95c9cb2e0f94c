// The object device on a store with command doubles: links, the once-per-frame steps, shader
// tracks, the hand-over to the image object, heads, the web entry and parent chains.
#include "ObjectTestSupport.h"

#include "render/objects/QMT_D3D_Image.h"

#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_LiveClock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace devtest;

namespace {

class ObjectDevice : public ObjectFixture {
 protected:
  // The devices are made after the base fixture is up and, in TearDown, go before it does, so they
  // never outlive what it provides.
  void SetUp() override {
    ObjectFixture::SetUp();
    Devices = std::make_unique<TTestDeviceSet>();
  }
  void TearDown() override {
    Devices.reset();
    ObjectFixture::TearDown();
  }
  // A has to be a valid address: the cast turns a negative one into a huge index.
  TLumaVISO_ObjectDevice& Obj(int32_t A) { return *Devices->Objects[size_t(A)]; }
  // One frame of one address: update, then the end-of-frame reset.
  bool Frame(int32_t A, int64_t Position) {
    // The draw flag is taken before the reset. Tests that look at marks lasting just one frame
    // call Update_Object and EndFrame themselves, because after this method those marks are
    // already gone.
    const bool drawn = Obj(A).Update_Object(Position);
    Devices->EndFrame(A);
    return drawn;
  }
  std::unique_ptr<TTestDeviceSet> Devices;
};

struct TLinkCase {
  const char* name;
  // The relative number goes into all five links at once. The fields on the next line are the
  // results expected for each link, as absolute addresses except for renderTarget, which stays
  // relative.
  int32_t address, relative;
  int32_t shaderScene, scene, object, fog, renderTarget, renderTargetNr;
};

class ObjectLinks : public ObjectDevice, public testing::WithParamInterface<TLinkCase> {};

TEST_P(ObjectLinks, ResolveFromTheObjectsOwnAddress) {
  const TLinkCase& k = GetParam();
  TObjectSetDouble* set = Make<TObjectSetDouble>(k.address, 0, Sec);
  TQMT_SetParametersStatus& sp = set->SP;
  // One number for all links shows that each has its own answer to a target that does not exist.
  sp.ConnectedShaderUsesScene = sp.ConnectedToScene = sp.ConnectedToObject = sp.UsedFogDevice =
      sp.Rendertarget_RelativeDevice = k.relative;
  Obj(k.address).Update_Object(0);
  const TQMT_SetParametersStatus& r = Obj(k.address).Status.S.SetParametersStatus;
  EXPECT_EQ(r.ConnectedShaderUsesScene_Nr, k.shaderScene);
  EXPECT_EQ(r.ConnectedToScene_Nr, k.scene);
  EXPECT_EQ(r.ConnectedToObject_Nr, k.object);
  EXPECT_EQ(r.UsedFogDevice_Nr, k.fog);
  EXPECT_EQ(r.Rendertarget_RelativeDevice, k.renderTarget);
  EXPECT_EQ(r.Rendertarget_RelativeDevice_Nr, k.renderTargetNr);
  EXPECT_TRUE(r.SetParametersStatusChanged);
}

// From address 10 a link of 5 gives 15, while -11 gives -1 and 290 gives 300, both outside. The
// shader's scene then falls back to the own address 10 and the others to -1. kNoDeviceConnection
// is passed on unchanged for object and fog. A link of 0 means the object itself, which is valid
// except as a render target, where it counts as none.
INSTANTIATE_TEST_SUITE_P(
    Table, ObjectLinks,
    testing::Values(TLinkCase{"Inside", 10, 5, 15, 15, 15, 15, 5, 15},
                    TLinkCase{"BelowZero", 10, -11, 10, -1, -1, -1, 0, -1},
                    TLinkCase{"AboveTheLast", 10, 290, 10, -1, -1, -1, 0, -1},
                    TLinkCase{"NoConnection", 10, kNoDeviceConnection, 10, -1, kNoDeviceConnection,
                              kNoDeviceConnection, 0, -1},
                    TLinkCase{"Self", 10, 0, 10, 10, 10, 10, 0, -1}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ObjectDevice, TwoUpdatesInOneFrameRunTheStepsOnceAndAgreeOnTheDrawFlag) {
  TObjectSetDouble* set = Make<TObjectSetDouble>(3, 0, 10 * Sec);
  set->SP.DrawOrder = 7;
  const bool first = Obj(3).Update_Object(Sec);
  // The second update of the frame must not pick up the 9, even though new parameters are asked
  // for. After EndFrame the same position does give 9, so it is the frame and not the position
  // that holds the steps back.
  set->SP.DrawOrder = 9;
  Obj(3).NeedsUpdate_SetParameters = true;
  EXPECT_EQ(Obj(3).Update_Object(Sec), first);
  EXPECT_EQ(Obj(3).Status.S.SetParametersStatus.DrawOrder, 7);
  Devices->EndFrame(3);
  Obj(3).Update_Object(Sec);
  EXPECT_EQ(Obj(3).Status.S.SetParametersStatus.DrawOrder, 9);
  EXPECT_EQ(Obj(3).Actual_DrawingOrder(), 9);
}

// Fault: an object drawing into another lets go of its update lock while the other updates;
// a throw from there (of a type no step catches) must find the lock taken back with its owner
// mark, or the lock is given back twice on the way out and the next frame's update of either
// object waits for ever or runs unguarded.
TEST_F(ObjectDevice, AThrowFromTheTargetsUpdateLeavesBothLocksFree) {
  Make<TObjectLoadDouble>(5, 0, 10 * Sec);
  // The link of 1 leads from object 5 to object 6, so updating 5 updates 6 from inside, and the
  // callback on 6 throws in the middle of it.
  Make<TObjectSetDouble>(5, 0, 10 * Sec)->SP.Rendertarget_RelativeDevice = 1;
  Make<TObjectLoadDouble>(6, 0, 10 * Sec);
  TObjectSetDouble* target = Make<TObjectSetDouble>(6, 0, 10 * Sec);
  bool targetRead = false;
  target->OnRead = [&] {
    targetRead = true;
    // An int is not a std::exception, so handlers for that type let it through up to the test.
    throw 7;
  };
  EXPECT_THROW(Obj(5).Update_Object(Sec), int);
  ASSERT_TRUE(targetRead) << "the target was not updated from inside the object's update";
  // The callback is disarmed before the next frame, which has to run through normally. Both frames
  // are then ended by hand, since the throw cut the update short.
  target->OnRead = nullptr;
  Devices->EndFrame(5);
  Devices->EndFrame(6);
  // The next frame on another thread: this one would pass a lock it still held (re-entrant).
  // That thread is left behind only when the check fails.
  auto updated = std::make_shared<std::promise<void>>();
  std::future<void> done = updated->get_future();
  std::thread([this, updated] {
    Obj(5).Update_Object(2 * Sec);
    updated->set_value();
  }).detach();
  // The time limit turns a lock that stayed taken into a failed check instead of a test run that
  // hangs.
  ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "an update lock stayed taken";
  Devices->EndFrame(5);
  Devices->EndFrame(6);
  // A last ordinary frame on this thread shows that the link still resolves, 5 + 1 = 6.
  Frame(5, 3 * Sec);
  EXPECT_EQ(Obj(5).Status.S.SetParametersStatus.Rendertarget_RelativeDevice_Nr, 6);
}

TEST_F(ObjectDevice, ShaderTracksAddAndMultiplyIntoTheirVariables) {
  TObjectLoadDouble* load = Make<TObjectLoadDouble>(4, 0, 10 * Sec);
  // Each entry names the target variable and how the track's value goes into it. Track 2 has -1,
  // so its value of 5 must not turn up in any variable.
  load->Shader.ShaderTrackAssignedToShaderVar[0] = {3, svctAdd};
  load->Shader.ShaderTrackAssignedToShaderVar[1] = {5, svctMultiplicate};
  load->Shader.ShaderTrackAssignedToShaderVar[2] = {-1, svctAdd};
  load->Shader.ShaderTrackAssignedToShaderVar[3] = {6, svctMultiplicate};
  TShaderAll* all = Make<TShaderAll>(4, 0, 0);
  // The variables lie in one flat list of four numbers each, so variable 3 fills the places 12 to
  // 15. Each gets 1, 2, 3, 4 as its base.
  for (int32_t v : {3, 5, 6, 7})
    for (int32_t k = 0; k < 4; ++k) all->SetValue(v * 4 + k, float(k + 1));
  Make<TShaderValueDouble>(4, 0, 0, 0)->Set({1, 1, 1, 1});
  Make<TShaderValueDouble>(4, 0, 0, 1)->Set({2, 2, 2, 2});
  Make<TShaderValueDouble>(4, 0, 0, 2)->Set({5, 5, 5, 5});
  Make<TShaderValueDouble>(4, 20 * Sec, 0, 3)->Set({3, 3, 3, 3});  // not yet at 1 s
  Frame(4, Sec);  // the assignment arrives with the load-object command
  // The first frame took over the assignment; this second one works with it. Variable 3 becomes
  // 1+1 to 4+1 and variable 5 becomes 1*2 to 4*2. Variable 7 has no track and keeps its base.
  Obj(4).Update_Object(Sec);
  const TQMT_Value4* var = Obj(4).Status.S.ShaderFadeParameterStatus.ShaderVariable;
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(var[3].f[k], float(k + 2)) << k;
    EXPECT_FLOAT_EQ(var[5].f[k], float(2 * (k + 1))) << k;
    EXPECT_FLOAT_EQ(var[6].f[k], 0.0f) << k;  // multiplied by the default 0
    EXPECT_FLOAT_EQ(var[7].f[k], float(k + 1)) << k;
  }
}

TEST_F(ObjectDevice, AScrollingTextGetsItsOwnClockOnTheShowsLiveClockUntilTheDeviceGoes) {
  auto transport = std::make_unique<TGlobalMediaManager>(true, false);
  // The devices find the live clock through this global pointer. It is set before the first frame
  // and cleared at the end, before the transport that owns the clock goes.
  GlobalMediaManager = transport.get();
  TLiveClockStream* clock = transport->LiveClockStreamManager()->GetLiveClockStream(0);
  Make<TObjectLoadDouble>(6, 0, 10 * Sec);
  Make<TObjectLoadDouble>(7, 0, 10 * Sec);
  Make<TObjectFadeParameters>(6, 0, 0)->SetValue(17, 2);  // scroll speed
  Make<TObjectFadeParameters>(7, 0, 0)->SetValue(19, 0);  // neither speed nor repeats
  Frame(6, Sec);
  Frame(7, Sec);
  TLiveClockStream_Slave* slave = nullptr;
  // The clock's name is "AS" and the object's address. A successful Get hands out a reference that
  // must be given back with ReleaseRef; the failed one for object 7 leaves nothing to release.
  ASSERT_TRUE(clock->SlaveClockStream_Get(QStringLiteral("AS6"), slave));
  EXPECT_EQ(slave->Status(), msPlaying);
  EXPECT_EQ(slave->SpeedRate(), 2.0);
  TLiveClockStream_Slave::ReleaseRef(slave);
  EXPECT_FALSE(clock->SlaveClockStream_Get(QStringLiteral("AS7"), slave));
  // A later frame takes the same clock, with the speed the commands now give.
  Make<TObjectFadeParameters>(6, 2 * Sec, 0)->SetValue(17, -1);
  // At 3 s the command from 2 s is the current one, so the speed turns to -1. The count of 1 shows
  // that the clock was reused and not added a second time.
  Frame(6, 3 * Sec);
  EXPECT_EQ(clock->SlaveCount(), 1);
  ASSERT_TRUE(clock->SlaveClockStream_Get(QStringLiteral("AS6"), slave));
  EXPECT_EQ(slave->SpeedRate(), -1.0);
  TLiveClockStream_Slave::ReleaseRef(slave);
  // Destroying the devices gives the clock back, so this has to happen here, while the transport
  // still exists, and not in TearDown.
  Devices.reset();
  EXPECT_EQ(clock->SlaveCount(), 0);
  GlobalMediaManager = nullptr;
}

TEST_F(ObjectDevice, TheLoadCommandReachesTheImageObjectOnceUntilAnUpdateIsAsked) {
  TQMT_Bitmap picture;
  TObjectLoadDouble* load = Make<TObjectLoadDouble>(5, 0, 10 * Sec);
  load->Picture = &picture;
  load->RenderTargets = {false, true, false};
  Frame(5, Sec);
  TQMT_D3D_Image* image = Obj(5).ScreenImage();
  ASSERT_NE(image, nullptr);
  const TQMT_D3D_ImageValues v = image->Next_Values();
  EXPECT_EQ(v.Image[0], &picture);
  EXPECT_FLOAT_EQ(v.ImageAspectRatio[0], 1.5f);   // user defined
  EXPECT_FLOAT_EQ(v.ImageAspectRatio[1], 1.5f);   // of the image
  EXPECT_EQ(v.ImageTextureSize_Square[0], 1024);  // index 10
  EXPECT_EQ(v.ImageTextureSize_Square[1], 1);     // "Source"
  EXPECT_TRUE(v.RenderTarget[1]);
  EXPECT_EQ(v.ShaderFile, QStringLiteral("fx.hlsl"));
  EXPECT_EQ(v.NumSubQuadersPerTextureX, 1);
  EXPECT_EQ(image->LoadTimeStamp, 0);
  EXPECT_EQ(Obj(5).Actual_LoadObjectCommand_Loaded(), load);

  // The marker makes a second hand-over visible: it would overwrite the marker with the command's
  // values. The next frame leaves it alone, and the one after NeedsUpdate_Object brings fx.hlsl
  // back.
  TQMT_D3D_ImageValues marker;
  marker.ShaderFile = QStringLiteral("marker");
  image->SetNext_Values(marker);
  Frame(5, 2 * Sec);
  EXPECT_EQ(image->Next_Values().ShaderFile, QStringLiteral("marker"));
  Obj(5).NeedsUpdate_Object = true;
  Frame(5, 2 * Sec);
  EXPECT_EQ(image->Next_Values().ShaderFile, QStringLiteral("fx.hlsl"));
}

// A picture changed on disk is read again and the object reloads; an unchanged one is left alone.
TEST_F(ObjectDevice, AChangedPictureFileIsReloadedAndTheObjectAskedToUpdate) {
  QTemporaryDir dir;
  const QString f = dir.filePath(QStringLiteral("changing.png"));
  QImage im(16, 16, QImage::Format_ARGB32);
  im.fill(Qt::red);
  ASSERT_TRUE(im.save(f));
  TQMT_BitmapProperties p;
  p.RGBFileName = f;
  TQMT_Bitmap picture;
  picture.AssignImage(p);
  ASSERT_TRUE(picture.Ready());
  EXPECT_FALSE(Obj(5).Update_Changed_ImageFiles());  // no load command yet
  TObjectLoadDouble* load = Make<TObjectLoadDouble>(5, 0, 10 * Sec);
  load->Picture = &picture;
  Frame(5, Sec);
  // Cleared by hand, so that the check below tells whether Update_Changed_ImageFiles set it for an
  // unchanged file.
  Obj(5).NeedsUpdate_Object = false;
  EXPECT_FALSE(Obj(5).Update_Changed_ImageFiles());
  EXPECT_FALSE(bool(Obj(5).NeedsUpdate_Object));

  QFile touched(f);
  ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
  // The file's content stays the same; just its time moves. A full minute ahead differs from the
  // old stamp even where file times are coarse.
  ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
  touched.close();
  EXPECT_TRUE(Obj(5).Update_Changed_ImageFiles());
  EXPECT_TRUE(bool(Obj(5).NeedsUpdate_Object));
  // The picture's cache files carry the folder's name.
  const QString tag = QFileInfo(dir.path()).fileName().toLower();
  // The temporary folder deletes just itself, while the cache files lie beside it in the system's
  // temp folder. The folder name in them picks out those of this test and spares the rest.
  for (const QFileInfo& c : QDir::temp().entryInfoList({QStringLiteral("ORV_CI_*")}, QDir::Files))
    if (c.fileName().contains(tag)) QFile::remove(c.filePath());
}

// The shader variables of the command's technique are read once the command was evaluated, and
// read again at each call while the file cannot be.
TEST_F(ObjectDevice, TheShaderVariablesOfTheCommandsTechniqueAreReadAfterItsEvaluation) {
  QTemporaryDir dir;
  const QString fx = dir.filePath(QStringLiteral("fx.orvfx"));
  TObjectLoadDouble* load = Make<TObjectLoadDouble>(5, 0, 10 * Sec);
  load->Effect = fx, load->EffectTechnique = QStringLiteral("T");
  TLumaVISO_ObjectDevice& d = Obj(5);
  // Three cases give false here: no evaluated command, then twice a missing file. A failed read is
  // not remembered as done, so the call after the file is written succeeds. A successful read is
  // remembered, and the last call returns false again.
  EXPECT_FALSE(d.Info_ShaderVarDescriptions_Update());  // nothing evaluated yet
  Frame(5, Sec);
  EXPECT_FALSE(d.Info_ShaderVarDescriptions_Update());  // no file yet
  EXPECT_FALSE(d.Info_ShaderVarDescriptions_Update());
  QFile f(fx);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The 2 in brackets is the index under which the description is found, and the entry is read as
  // a colour. Index 3 is not declared and keeps an empty name.
  f.write("technique T\n#define SV[2]c 1.0 0.5 0.25 1.0 Tint\n pass A\n}\n");
  f.close();
  ASSERT_TRUE(d.Info_ShaderVarDescriptions_Update());
  const TQMT_ShaderVarDescriptions& v = d.Info_ShaderVarDescriptions();
  EXPECT_EQ(v.ShaderTechnique, QStringLiteral("T"));
  EXPECT_EQ(v.SVDescr(2).Name, QStringLiteral("SV[2]"));
  EXPECT_EQ(v.SVDescr(2).VarType, svtColor);
  EXPECT_TRUE(v.SVDescr(3).Name.isEmpty());
  EXPECT_FALSE(d.Info_ShaderVarDescriptions_Update());  // read already
}

TEST_F(ObjectDevice, EachShaderMaskTakesTheVideoRatioByItsOwnFlag) {
  TQMT_Bitmap picture;
  TObjectLoadDouble* load = Make<TObjectLoadDouble>(5, 0, 10 * Sec);
  load->Picture = &picture;
  load->VideoRatio = 2.0f;
  // Six masks are more than the three image slots, so a flag looked up by slot instead of by mask
  // would miss the last one.
  load->Masks.resize(6);
  load->Masks[5].VideoPlayback = true;  // the sixth mask plays video: beyond the three slots
  load->Masks[4].AspectRatioType = 1;   // of the image
  load->Masks[3].AspectRatioType = 3;
  load->Masks[2].AspectRatioType = 4;
  load->Masks[2].AspectRatio = 0.5f;
  load->Masks[1].TextureSize_Index = 8;
  Frame(5, Sec);
  const TQMT_D3D_ImageValues v = Obj(5).ScreenImage()->Next_Values();
  ASSERT_EQ(v.ShaderMasks.size(), 6u);
  EXPECT_FLOAT_EQ(v.ShaderMasks[5].ImageAspectRatio, 2.0f);
  // Mask 0 has no video, so the ratio of 2.0 from mask 5 must not spread to it.
  EXPECT_FLOAT_EQ(v.ShaderMasks[0].ImageAspectRatio, 1.0f);  // no video, no picture
  EXPECT_FLOAT_EQ(v.ShaderMasks[4].ImageAspectRatio, 1.5f);  // slot 0's ratio
  EXPECT_FLOAT_EQ(v.ShaderMasks[3].ImageAspectRatio, 1.0f);
  EXPECT_FLOAT_EQ(v.ShaderMasks[2].ImageAspectRatio, 0.5f);
  // The size is two to the power of the index, so 8 gives 256.
  EXPECT_EQ(v.ShaderMasks[1].ImageTextureSize_Square, 256);
}

TEST_F(ObjectDevice, AnEndedCommandStaysCurrentUntilItsPreloadTimeIsOverButIsNotDrawn) {
  TQMT_Bitmap picture;
  TObjectLoadDouble* load = Make<TObjectLoadDouble>(6, 0, 2 * Sec);
  load->Picture = &picture;
  // The command runs from 0 to 2 s and its preload time adds one more second. At 2.5 s it is still
  // current but not drawn, and just past 3 s it is gone and the image is unloaded.
  load->Preload = Sec;
  Obj(6).SetEnabled(true);
  Frame(6, Sec);
  TQMT_D3D_Image* image = Obj(6).ScreenImage();
  // The image is marked as loaded by hand, so that the draw flag can turn true in the next frame.
  image->SetHas_AssignedData(true);
  image->FObjectLoaded = true;
  EXPECT_TRUE(Frame(6, Sec + 1));
  EXPECT_FALSE(Frame(6, 2 * Sec + Sec / 2));
  EXPECT_EQ(Obj(6).Actual_LoadObjectCommand(), load);
  Frame(6, 3 * Sec + 1);
  EXPECT_EQ(Obj(6).Actual_LoadObjectCommand(), nullptr);
  EXPECT_FALSE(image->FHas_AssignedData);
}

TEST_F(ObjectDevice, AnObjectWithoutContentIsUnloadedAndNotDrawn) {
  TObjectLoadDouble* load = Make<TObjectLoadDouble>(6, 0, 10 * Sec);
  load->Layout = lvltText;
  Obj(6).SetEnabled(true);
  // Set beforehand, so that the false below shows an unload and not a state that was there from
  // the start. The layout is text, but the command has no text to show.
  Obj(6).ScreenImage()->SetHas_AssignedData(true);
  EXPECT_FALSE(Frame(6, Sec));
  EXPECT_FALSE(Obj(6).ScreenImage()->FHas_AssignedData);
}

class TStereoHeads final : public IVisualHeadLayout {
 public:
  bool MultiheadMode() override { return true; }
  int32_t HeadCount() override { return 2; }
  bool HeadIsRightEye(int32_t Head) override { return Head == 1; }
  // An empty list stands for no restriction and counts as visible. IsHeadInList by itself answers
  // false for an empty list, so the case has to be handled here.
  bool IsAVisibleHeadInList(const std::vector<int32_t>& List) override {
    return List.empty() || IsHeadInList(0, List) || IsHeadInList(1, List);
  }
  bool IsHeadInList(int32_t Head, const std::vector<int32_t>& List) override {
    return std::find(List.begin(), List.end(), Head) != List.end();
  }
};

TEST_F(ObjectDevice, StereoHeadsShowEachEyesObjectOnItsOwnHead) {
  TStereoHeads heads;
  SetVisualHeadLayout(&heads);
  TQMT_Bitmap picture;
  // Head 1 is the right eye, so object 7 may appear only on head 0 and object 8 only on head 1.
  // Object 9 is for both eyes and appears on both.
  for (auto [address, eye] : {std::pair{7, mvLeftEye}, std::pair{8, mvRightEye}, std::pair{9, mvBothEyes}}) {
    TObjectLoadDouble* load = Make<TObjectLoadDouble>(address, 0, 10 * Sec);
    load->Picture = &picture;
    load->Eye = eye;
    Frame(address, Sec);
  }
  auto shown = [&](int32_t A, int32_t Head) { return Obj(A).LumaVISODrawer().GetPerHeadData(Head)->DrawObject; };
  EXPECT_TRUE(shown(7, 0));
  EXPECT_FALSE(shown(7, 1));
  EXPECT_FALSE(shown(8, 0));
  EXPECT_TRUE(shown(8, 1));
  EXPECT_TRUE(shown(9, 0) && shown(9, 1));
  // A command for a head the preset does not render counts as none.
  TObjectLoadDouble* elsewhere = Make<TObjectLoadDouble>(10, 0, 10 * Sec);
  elsewhere->Picture = &picture;
  // There are two heads, 0 and 1, so a command for head 4 alone reaches none of them.
  elsewhere->Heads = {4};
  Frame(10, Sec);
  EXPECT_EQ(Obj(10).Actual_LoadObjectCommand(), nullptr);
  // The layout is a local, so it must be taken out before the test returns.
  SetVisualHeadLayout(nullptr);
}

TEST_F(ObjectDevice, ALoadedObjectIsListedOnTheWebServerAndLeavesItAfterItsEnd) {
  TQMT_Bitmap picture;
  TObjectLoadDouble* load = Make<TObjectLoadDouble>(5, 0, 2 * Sec);
  load->Picture = &picture;
  load->Audio = true;
  // The tag is shared and may have been raised by earlier tests, so just the difference is
  // compared.
  const int32_t tag = VisualWebCommandsOwnTag();
  Frame(5, Sec);
  bool listed = false;
  QString id, media, commands, comment;
  EXPECT_TRUE(Obj(5).ORV_WEB_Server_GetData(listed, id, media, commands, comment));
  EXPECT_TRUE(listed);
  EXPECT_EQ(id, QStringLiteral("D[5]"));
  EXPECT_EQ(media, QStringLiteral("[Image][Audio]"));
  EXPECT_EQ(VisualWebCommandsOwnTag(), tag + 1);
  // GetData returns true when something changed since the last call, so asking again right away
  // gives false. Leaving the list counts as a change too: after the end it returns true once more,
  // with listed false and no media.
  EXPECT_FALSE(Obj(5).ORV_WEB_Server_GetData(listed, id, media, commands, comment));
  Frame(5, 3 * Sec);
  EXPECT_TRUE(Obj(5).ORV_WEB_Server_GetData(listed, id, media, commands, comment));
  EXPECT_FALSE(listed);
  EXPECT_TRUE(media.isEmpty());
}

TEST_F(ObjectDevice, ObjectsThatAreEachOthersParentsEndTheirChain) {
  // 20 names 21 as its parent and 21 names 20, so following the parents would never end by itself.
  // That both calls below return is part of the check.
  Make<TObjectSetDouble>(20, 0, 10 * Sec)->SP.ConnectedToObject = 1;
  Make<TObjectSetDouble>(21, 0, 10 * Sec)->SP.ConnectedToObject = -1;
  Make<TObjectPosition>(21, 0, 0)->Set({2, 0, 0});
  Obj(21).NeedsUpdate_CompleteStatus = true;
  Obj(20).Update_WorldMatrix(Sec);
  Obj(21).Update_WorldMatrix(Sec);
  EXPECT_EQ(Obj(20).Status.S.SetParametersStatus.ConnectedToObject_Nr, 21);
  // A parent at the own address or outside gives the identity.
  Make<TObjectSetDouble>(22, 0, 10 * Sec)->SP.ConnectedToObject = 400;
  Obj(22).Update_WorldMatrix(Sec);
  EXPECT_TRUE(Matrix_Equal(Obj(22).Status.Actual_WorldMatrix, Matrix_Identity()));
}

TEST_F(ObjectDevice, AChangedScaleWithLightsAsksForNewNormals) {
  TObjectSetDouble* set = Make<TObjectSetDouble>(12, 0, 10 * Sec);
  // The scale change matters for the normals here because the object is lit, so one light is set
  // before the update.
  set->SP.UsedLights.LightsCount = 1;
  Make<TObjectScale>(12, 0, 0)->Set({2, 2, 2});
  Obj(12).NeedsUpdate_CompleteStatus = true;
  // Update_Object is called without Frame, since EndFrame clears the very mark that is checked
  // next.
  Obj(12).Update_Object(Sec);
  EXPECT_TRUE(Obj(12).Frame.NeedsRecalcNormalVectors);
  EXPECT_TRUE(Obj(12).Status.S.StatusChanged_ObjectDevice);
  EXPECT_FLOAT_EQ(Obj(12).Status.S.Scale.x, 2.0f);
  Devices->EndFrame(12);
  EXPECT_FALSE(Obj(12).Frame.NeedsRecalcNormalVectors);
}

TEST_F(ObjectDevice, TheTextureLevelsGetTheirMaskCoordinateDeviceEachFrame) {
  TObjectSetDouble* set = Make<TObjectSetDouble>(30, 0, 10 * Sec);
  // All levels are disconnected first, so level 1 is the only one with a device: 30 + 5 = 35.
  for (int32_t& m : set->SP.UsedMaskCoords) m = kNoDeviceConnection;
  set->SP.UsedMaskCoords[1] = 5;  // address 35
  TLumaVISO_MaskCoordsDevice& mask = *Devices->Masks[35];
  mask.Status.Pos = {0.25f, -0.5f};
  mask.Status.Scale = {2, 3};
  mask.Status.Rotation = 30;
  // Update_Object resolves the link to an address, and Update_Device then copies that device's
  // values into the level. The order matters, and the same pair runs again after the device was
  // moved.
  Obj(30).Update_Object(Sec);
  Obj(30).Update_Device(Sec);
  // This is a reference into the object's status, so the later checks see the values after
  // EndFrame and after the second update without fetching them again.
  const TLumaVISO_MaskCoordsDeviceStatus& level = Obj(30).Status.Actual_MaskCoordsDeviceStatus[1];
  EXPECT_FLOAT_EQ(level.Pos.x, 0.25f);
  EXPECT_FLOAT_EQ(level.Pos.y, -0.5f);
  EXPECT_FLOAT_EQ(level.Scale.y, 3.0f);
  EXPECT_FLOAT_EQ(level.Rotation, 30.0f);
  EXPECT_TRUE(level.StatusChanged_MaskCoordsDevice);
  const TLumaVISO_MaskCoordsDeviceStatus& none = Obj(30).Status.Actual_MaskCoordsDeviceStatus[0];
  EXPECT_FLOAT_EQ(none.Scale.x, Default_MaskCoordsDeviceStatus.Scale.x);
  // After the frame the values stay and the mark goes; a moved device marks the level again.
  Devices->EndFrame(30);
  EXPECT_FALSE(level.StatusChanged_MaskCoordsDevice);
  EXPECT_FLOAT_EQ(level.Pos.x, 0.25f);
  mask.Status.Pos.x = 0.75f;
  Obj(30).Update_Object(2 * Sec);
  Obj(30).Update_Device(2 * Sec);
  EXPECT_FLOAT_EQ(level.Pos.x, 0.75f);
  EXPECT_TRUE(level.StatusChanged_MaskCoordsDevice);
  EXPECT_FALSE(none.StatusChanged_MaskCoordsDevice);  // a level without a device stays unmarked
}

TEST_F(ObjectDevice, AForcedResetReturnsToTheDefaultStatus) {
  Make<TObjectPosition>(13, 0, 0)->Set({1, 2, 3});
  Obj(13).NeedsUpdate_CompleteStatus = true;
  Obj(13).Update_Object(Sec);
  EXPECT_FLOAT_EQ(Obj(13).Status.S.Pos.y, 2.0f);
  // The command at position 0 would still give y = 2, so the default seen afterwards comes from
  // the reset itself. It also drops the current load command and sets the drawing index to -1.
  Obj(13).Reset_Status(true);
  EXPECT_FLOAT_EQ(Obj(13).Status.S.Pos.y, Default_ObjectDeviceStatus.Pos.y);
  EXPECT_EQ(Obj(13).Actual_LoadObjectCommand(), nullptr);
  EXPECT_EQ(Obj(13).Actual_DrawingIndex(), -1);
}

}  // namespace
