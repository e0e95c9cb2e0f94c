// The object track's read-outs of the engine's devices: row hints of every device kind, the
// header's drawing number and camera lines, and the content icons drawn from our pictures.

#include "VisualTrackFixture.h"

#include "audio/WaveMixer.h"
#include "audio_tracks/AudioSamplePeakDataViewer.h"

#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "visual/LumaVISO_DuzevDevice.h"
#include "visual/LumaVISO_FogDevice.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_MaskCoordsDevice.h"
#include "visual/LumaVISO_ModifierDevice.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "visual/LumaVISO_SceneDevice.h"
#include "render/objects/QMT_Bitmap.h"
#include "visual/Custom_Device.h"
#include "visual/Visual_EngineLinks.h"
#include "visual_tracks/LumaVISO_ObjectSetParametersCommand.h"
#include "visual_tracks/LumaVISO_ObjectTrackReadouts.h"

#include <QImage>
#include <QPainter>

namespace {

using vttest::Sec;

// Each test gets its own engine and a single object track at Address. The tests write straight
// into the status structures of the engine's devices, then ask the track for its hint, header
// lines, icons or viewers. Nothing is copied between the two by hand, so a matching text shows
// that the track reached the right device through the registered device access.
class ObjectTrackReadouts : public vttest::VisualTimeline {
 protected:
  void SetUp() override {
    VisualTimeline::SetUp();
    // The flag is global, so its old value is kept here and put back in TearDown. Otherwise later
    // tests would run with whatever this fixture left behind.
    NotRunningBefore = ProgramNotRunning.exchange(false);
    Engine = std::make_unique<TLumaVISOManager>();
    // The device access is registered before the track is created and taken back in TearDown, so
    // the track can reach the engine for its whole life.
    SetVisualTracksObjectDevices(&VisualEngineObjectDevices());
    // Tracks that the base fixture may have set up are dropped, which leaves T as the only one on
    // the timeline.
    Timeline->RemoveAllTracks();
    T = AddObjectTrack(Address, 200);
  }
  void TearDown() override {
    // The order matters: first the tracks that read the devices, then the registered access, and
    // the engine last. Destroying the engine earlier would leave tracks on the timeline whose
    // devices are gone.
    Timeline->RemoveAllTracks();
    SetVisualTracksObjectDevices(nullptr);
    Engine.reset();
    ProgramNotRunning = NotRunningBefore;
    VisualTimeline::TearDown();
  }
  // The class is looked up by its name and the track writes its answer into h. As h starts empty,
  // the returned text is exactly what the track added, including the line break in front of each
  // row.
  QString Hint(const char* ClassName) {
    QString h;
    T->HeaderPanel_SubtrackArea_GetHint(h, VisualCommandClassByName(QLatin1String(ClassName)), Address);
    return h;
  }
  // The painted image is thrown away. The call is made for its side effect: the tests read
  // HeaderLines and HeaderPanelHintText after a paint.
  void Paint() {
    QImage img(T->HeaderPanel->size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    T->PaintHeaderPanel(&p);
  }
  // The address is not 0, so a read-out that fell back to the first device would show other
  // values. It also leaves room for a relative link downwards: 4 with a link of -2 is object 2.
  static constexpr int32_t Address = 4;
  std::unique_ptr<TLumaVISOManager> Engine;
  TLumaVISOObjectSpurControl* T = nullptr;
  bool NotRunningBefore = true;
};

TEST_F(ObjectTrackReadouts, EveryDeviceRowHintsItsCurrentValues) {
  TLumaVISO_SceneDeviceStatus& scene = Engine->SceneDevice(Address)->Status;
  // The numbers in this test have an exact binary form, such as 0.25 or 0.5, so the seven printed
  // decimals hold no rounding error and the texts can be compared as they are.
  scene.Camera.Camera.Pos = {1, 2, 3};
  scene.Camera.Camera.Rotation = {0, 90, 0};
  scene.FadeParametersStatus = {45, 0.5f, 1000};
  TLumaVISO_FogDeviceStatus& fog = Engine->FogDevice(Address)->Status.S;
  fog.Color = {0.25f, 0.5f, 0.75f, 1};
  fog.Density = 0.125f;
  fog.FogType = ftEXP2;
  fog.RangeFog = true;
  TLumaVISO_DuzevDeviceStatus& light = Engine->DuzevDevice(Address)->Status.S;
  light.DiffuseColor = {1, 0, 0, 1};
  light.Direction = {0, -1, 0};
  light.DuzevType = ltSpot;
  // The light row prints this link raw, as -2. The object's set-parameters row further down
  // resolves the same kind of link against the address instead.
  light.ConnectedToObject = -2;
  TLumaVISO_MaskCoordsDeviceStatus& mask = Engine->MaskCoordsDevice(Address)->Status;
  mask.Pos = {0.5f, -0.5f};
  mask.Rotation = 30;
  TLumaVISO_ModifierDeviceStatus& modifier = Engine->ModifierDevice(Address)->Status.S;
  modifier.EffectFactor = 2;
  modifier.Scale = {3, 4};
  modifier.ImageAddressing[0] = iaWrap;
  modifier.ImageAddressing[1] = iaMirror;
  // One shader variable out of the whole array leaves its default, which is what the check for a
  // single SV row relies on.
  Engine->ObjectDevice(Address)->Status.S.ShaderFadeParameterStatus.ShaderVariable[7] = {1, 2, 3, 4};

  // Expected leaves out the leading line break, which the loop adds. Enumerated values take their
  // text from the same name tables and text functions as the program, so renaming an entry there
  // does not break a row here.
  const struct {
    const char* Class;
    QString Expected;
  } rows[] = {
      {"TLumaVISOSceneCameraFadePositionCommand", " - Position (X/Y/Z): 1.0000000 / 2.0000000 / 3.0000000"},
      {"TLumaVISOSceneCameraFadeRotationCommand", " - Rotation (X/Y/Z): 0.0000000 / 90.0000000 / 0.0000000"},
      {"TLumaVISOSceneFadeParametersCommand",
       " - ViewingAngle: 45.0000000\r\n - NearPlane: 0.5000000\r\n - FarPlane: 1000.0000000"},
      {"TLumaVISOFogFadeColorCommand", " - Color (R/G/B): 0.2500000 / 0.5000000 / 0.7500000"},
      {"TLumaVISOFogSetParametersCommand",
       QStringLiteral(" - Fog type: ") + QLatin1String(FogTypeNames[ftEXP2]) + QStringLiteral("\r\n - Range fog: true")},
      {"TLumaVISODuzevFadeColorCommand", " - Diffuse-color (R/G/B): 1.0000000 / 0.0000000 / 0.0000000"},
      {"TLumaVISODuzevFadeRotationCommand", " - Direction (X/Y/Z): 0.0000000 / -1.0000000 / 0.0000000"},
      {"TLumaVISODuzevSetParametersCommand",
       QStringLiteral(" - Duzev-type: ") + QLatin1String(DuzevTypeNames[ltSpot]) + QStringLiteral("\r\n - Connected to: -2")},
      {"TLumaVISOMaskCoordsFadePositionCommand", " - Position (X/Y): 0.5000000 / -0.5000000"},
      {"TLumaVISOMaskCoordsFadeRotationCommand", " - Rotation: 30.0000000"},
      {"TLumaVISOModifierFadeEffectFactorCommand", " - Factor: 2.0000000"},
      {"TLumaVISOModifierFadeScaleCommand", " - (X/Y): 3.0000000 / 4.0000000"},
      {"TLumaVISOModifierLoadObjectCommand",
       QStringLiteral(" - Source: ") + ModifierImageSourceText(modifier.Source) + QStringLiteral("\r\n - Target: ") +
           ModifierImageTargetText(modifier.Target) + QStringLiteral("\r\n - Image-addressing (X/Y): ") +
           ImageAddressingText(iaWrap) + QStringLiteral(" / ") + ImageAddressingText(iaMirror)},
  };
  for (const auto& r : rows) EXPECT_EQ(Hint(r.Class), QStringLiteral("\r\n") + r.Expected) << r.Class;

  // The shader rows: only the variables off their default; the channels with their targets.
  const QString all = Hint("TLumaVISOShaderFadeAllValuesCommand");
  EXPECT_TRUE(all.startsWith(QStringLiteral("\r\n - SV[7]: "))) << all.toStdString();
  // Each row brings its own line break, so a count of 1 means that SV[7] is the only row and all
  // variables still at their default were left out.
  EXPECT_EQ(all.count(QStringLiteral("\r\n")), 1);
  TQMT_ShaderTrackToShaderVar_Assigner& a = Engine->ObjectDevice(Address)->Status.S.ShaderSetParameterStatus.ShaderTrackAssignedToShaderVar[3];
  // Channel 3 now drives variable 9 by multiplication. In the expected row " * 3 > SV[9]" the star
  // stands for the operation, 3 for the channel and 9 for the target.
  a = {9, svctMultiplicate};
  // The hint starts with a line break, which would give an empty first part. Skipping empty parts
  // makes the list index equal to the channel number.
  const QStringList channels = Hint("TLumaVISOShaderFadeValueCommand").split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(channels.size(), 20);
  EXPECT_EQ(channels[3], QStringLiteral(" * 3 > SV[9]"));

  // Set-parameters: what differs from the defaults, every stage heading, the linked devices.
  TQMT_SetParametersStatus& sp = Engine->ObjectDevice(Address)->Status.S.SetParametersStatus;
  // This hint is taken while sp still has its defaults. Since sp refers to the live status, the
  // writes that follow show up in the second hint without any further call.
  const QStringList plain = Hint("TLumaVISOObjectSetParametersCommand").split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  EXPECT_EQ(plain.size(), 10) << "only the ten stage headings: " << plain.join('|').toStdString();
  sp.DrawOrder = 6;
  sp.ConnectedToObject = -2;
  sp.TexFilter[3] = 12;
  // The count decides how many entries of the array are in use, so it is set along with the two
  // numbers. The row lists them in array order.
  sp.UsedModifiers.ModifiersCount = 2;
  sp.UsedModifiers.Modifiers[0].Nr = 5;
  sp.UsedModifiers.Modifiers[1].Nr = 9;
  const QStringList set = Hint("TLumaVISOObjectSetParametersCommand").split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  EXPECT_EQ(set.value(0), QStringLiteral(" - Draw order: 6"));
  EXPECT_EQ(set.value(1), QStringLiteral(" - Connected to object: 2")) << "the address plus the relative link";
  // The heading is searched for because the lines above it depend on which values differ from
  // their defaults. A missing heading gives -1, which the assertion stops before the next line is
  // looked up. The changed filter must stand directly below its own stage.
  const int stage3 = set.indexOf(QStringLiteral(" - Mask 3 texture status:"));
  ASSERT_GE(stage3, 0);
  EXPECT_EQ(set.value(stage3 + 1), QStringLiteral("   - Filter: ") + LumaVISOFilters.TextOf(12));
  EXPECT_EQ(set.back(), QStringLiteral(" - Modifiers: Dev[5], Dev[9]"));
}

TEST_F(ObjectTrackReadouts, RowsWithoutTheirDeviceStayUnknown) {
  // The device access stays registered while the engine behind it is gone, so each hint has to
  // cope with a missing device. TearDown resets the same pointer again, which does nothing on an
  // empty one.
  Engine.reset();  // no engine: no scene, fog, light, mask or modifier devices, no object device
  for (const char* c : {"TLumaVISOSceneFadeParametersCommand", "TLumaVISOFogFadeColorCommand",
                        "TLumaVISODuzevFadePositionCommand", "TLumaVISOMaskCoordsFadeScaleCommand",
                        "TLumaVISOModifierFadeRotationCommand", "TLumaVISOObjectFadePositionCommand"})
    EXPECT_EQ(Hint(c), QStringLiteral("\r\n???")) << c;
}

TEST_F(ObjectTrackReadouts, TheHeaderShowsDrawingNumberAndCameraState) {
  TLumaVISOObjectLoadObjectCommand* c = nullptr;
  {
    // The edit access lives only in this block and is given up before the header is painted. The
    // command pointer is declared outside because the header needs it afterwards.
    TStoreAccess edit(&Project->Store, true);
    ASSERT_TRUE(edit.Held());
    c = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(&Project->Store);
    c->SetAddress(Address);
    c->SetDauer(5 * Sec);
  }
  // The test names the header's command itself, so what is shown does not depend on a position on
  // the timeline.
  T->HeaderCommand = [c] { return c; };
  TLumaVISO_ObjectDevice* d = Engine->ObjectDevice(Address);
  d->SetActual_DrawingIndex(12);
  Paint();
  // The list is searched for a whole entry, not for a part of one. Finding "Nr: 12" therefore also
  // proves that no order is appended before a drawing order has been set.
  EXPECT_TRUE(T->HeaderLines().contains(QStringLiteral("Nr: 12"))) << T->HeaderLines().join('|').toStdString();
  d->SetActual_DrawingOrder(-3);
  Engine->SetLumaVISO_ActiveSceneDevice(Engine->SceneDevice(Address));
  Paint();
  EXPECT_TRUE(T->HeaderLines().contains(QStringLiteral("Nr: 12 (Order: -3)")));
  EXPECT_EQ(T->HeaderLines().front(), QStringLiteral("[Actual camera]"));
  EXPECT_TRUE(T->HeaderPanelHintText.contains(QStringLiteral("\r\n[Actual camera]")));

  // Free and active each add a line, the active one first. User control replaces both lines with
  // its own, yet gives no line at all when the camera is neither free nor active.
  const struct {
    bool User, Free, Active;
    QStringList Expected;
  } cameras[] = {
      {false, true, false, {QStringLiteral("[Free camera]")}},
      {false, true, true, {QStringLiteral("[Actual camera]"), QStringLiteral("[Free camera]")}},
      {true, true, true, {QStringLiteral("[User-Controlled-Camera]")}},
      {true, false, false, {}},
  };
  for (const auto& k : cameras) {
    Engine->SetUserCameraControlActive(k.User);
    Engine->SceneDevice(Address)->SetFreeCameraMode(k.Free);
    // For the inactive case the scene device at the next address, 5, is made the active one. The
    // camera lines must therefore compare addresses and not merely notice that some scene is
    // active.
    Engine->SetLumaVISO_ActiveSceneDevice(k.Active ? Engine->SceneDevice(Address) : Engine->SceneDevice(Address + 1));
    EXPECT_EQ(ObjectTrackCameraLines(Engine.get(), Address), k.Expected) << k.User << k.Free << k.Active;
  }
}

TEST_F(ObjectTrackReadouts, ContentIconsAreDrawnFromOurPictures) {
  // The icon numbers are assigned first because the captions below are looked up by them. A kind
  // with several icons uses a base number plus an offset, as in PictureSlot + 2 for "M2".
  AssignDefaultContentIcons();
  const TLumaVISOContentIcons& i = LumaVISOContentIcons();
  EXPECT_EQ(ContentIconCaption(i.PictureSlot), QStringLiteral("I"));
  EXPECT_EQ(ContentIconCaption(i.PictureSlot + 2), QStringLiteral("M2"));
  EXPECT_EQ(ContentIconCaption(i.VideoStreamWithAudio), QStringLiteral("AV"));
  EXPECT_EQ(ContentIconCaption(i.ShaderMask + 1), QStringLiteral("m4"));
  // A number that belongs to no icon gives an empty caption.
  EXPECT_TRUE(ContentIconCaption(12345).isEmpty());
  // The header draws them where the icon cursor stands.
  TStoreAccess edit(&Project->Store, true);
  ASSERT_TRUE(edit.Held());
  auto* c = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(&Project->Store);
  c->SetAddress(Address);
  c->SetLayoutType(lvlt3DModel);
  // The access would otherwise last until the end of the test, so it is released by hand before
  // the header is painted.
  edit.Release();
  T->HeaderCommand = [c] { return c; };
  QImage img(T->HeaderPanel->size(), QImage::Format_ARGB32);
  // The white ground is what the pixel check at the end compares against.
  img.fill(Qt::white);
  {
    QPainter p(&img);
    T->PaintHeaderPanel(&p);
  }
  ASSERT_FALSE(T->HeaderIcons().empty());
  EXPECT_EQ(T->HeaderIcons().front(), i.ThreeDeeModel);
  // The probe sits at half the icon's width from x = 3 and at y = 22 - 3 + 2 = 21. It shows only
  // that something other than white was painted there; which icon it is follows from the check of
  // HeaderIcons above.
  EXPECT_NE(img.pixel(3 + kContentIconSize / 2, 22 - 3 + 2), qRgb(255, 255, 255)) << "the 3D model icon is drawn";
}

// The real picture of a modifier, handed out for its file.
struct TOnePicture final : IVisualTracksPictureFiles {
  // The picture is borrowed and has to outlive each use of this object.
  TQMT_Bitmap* Picture = nullptr;
  // The requested properties are ignored: any request gets the same picture, so the test can
  // compare pointers to see that it arrived.
  TQMT_Bitmap* Get_ImageDatei(const TQMT_BitmapProperties&, bool, QString& Resolved) override {
    Resolved = QStringLiteral("wave.png");
    return Picture;
  }
};

// ReadoutStore takes no arguments, so the store reaches it through this global. The test sets it
// before registering the function and clears it after unregistering.
TCommandListmanager* gReadoutStore = nullptr;
TCommandListmanager* ReadoutStore() { return gReadoutStore; }

TEST_F(ObjectTrackReadouts, TheHeaderShowsTheLinkedModifierImages) {
  const QString file = lvtest::NewTempDir(QStringLiteral("mod")) + QStringLiteral("/wave.png");
  QImage src(32, 16, QImage::Format_RGB32);
  src.fill(Qt::blue);
  ASSERT_TRUE(src.save(file));
  TQMT_BitmapProperties props;
  props.RGBFileName = file;
  TQMT_Bitmap picture;
  picture.AssignImage(props);
  TOnePicture pictures;
  pictures.Picture = &picture;
  // The picture source and the command store are both in place before the modifier command is
  // reloaded and its device updated, since these steps have to end at this very picture.
  SetVisualTracksPictureFiles(&pictures);
  gReadoutStore = &Project->Store;
  SetVisualDevicesCommandStore(&ReadoutStore);

  // A modifier at address 9 holds the picture; the object links it and a link to nowhere.
  TStoreAccess edit(&Project->Store, true);
  ASSERT_TRUE(edit.Held());
  auto* m = TCustomCommand::CreateCommand<TLumaVISOModifierLoadObjectCommand>(&Project->Store);
  m->SetAddress(9);
  m->SetDauer(10 * Sec);
  m->SetModifierImageFile(file);
  m->Reload(true);
  auto* c = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(&Project->Store);
  c->SetAddress(Address);
  c->SetDauer(10 * Sec);
  // The edit access ends here, before the separate read access for the device update is taken.
  edit.Release();
  ASSERT_EQ(m->ModifierImage(), &picture);
  Engine->ModifierDevice(9)->SetEnabled(true);
  {
    TStoreAccess read(&Project->Store, false);
    ASSERT_TRUE(read.Held());
    // The device is asked for the image at one second, within the ten seconds given to the
    // command. Only after this update does the device hold the picture that the header shows.
    Engine->ModifierDevice(9)->Update_ModifierImageFile(Sec, false);
  }
  ASSERT_EQ(Engine->ModifierDevice(9)->ActualModifierImage(), &picture);
  TQMT_ModifiersArray& links = Engine->ObjectDevice(Address)->Status.S.SetParametersStatus.UsedModifiers;
  links.ModifiersCount = 2;
  // A number of -1 links to nothing. It is placed first so that skipping it must not shift the
  // numbering of the link behind it.
  links.Modifiers[0].Nr = -1;
  links.Modifiers[1].Nr = 9;
  T->HeaderCommand = [c] { return c; };
  QImage img(T->HeaderPanel->size(), QImage::Format_ARGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    T->PaintHeaderPanel(&p);
  }
  // The 1 is the link's place in the array and the 9 is the modifier's address, so the label keeps
  // index 1 although it is the only one shown. The header uses ImageDescr with true, the hint text
  // the form with false.
  const QString label = QStringLiteral("Modifier[1] @Object[9]: ") + picture.ImageDescr(true, QString());
  EXPECT_TRUE(T->HeaderLines().contains(label)) << T->HeaderLines().join('|').toStdString();
  EXPECT_EQ(T->HeaderThumbnails().size(), 1u) << "one thumbnail, the link to nowhere skipped";
  EXPECT_TRUE(T->HeaderPanelHintText.contains(QStringLiteral("\r\nModifier[1] @Object[9]: ") +
                                              picture.ImageDescr(false, QString())));

  // The picture and its source are locals of this test, while the command and the device live on
  // until TearDown. Both are made to let go of the picture here: the command by reloading with an
  // empty file name, the device by resetting its actual values.
  SetVisualDevicesCommandStore(nullptr);
  gReadoutStore = nullptr;
  {
    TStoreAccess edit(&Project->Store, true);
    ASSERT_TRUE(edit.Held());
    m->SetModifierImageFile(QString());
    m->Reload(true);
  }
  Engine->ModifierDevice(9)->Reset_Actuals(false);
  SetVisualTracksPictureFiles(nullptr);
}

}  // namespace

namespace {

// The header's meters follow the object's peak sets: a viewer shows while its set is in use, the
// frame while any viewer does, and a set in use stays silent while the transport does not play.
TEST_F(ObjectTrackReadouts, TheHeaderMetersFollowTheObjectsPeakSets) {
  TWaveMixer mixer{nullptr};
  TFrame_MultiAudioSamplePeakDataViewer* multi = T->FMultiAudioSamplePeakDataViewer;
  ASSERT_NE(multi, nullptr);
  VisualTracks_FeedPeakViewers(Timeline.get(), &mixer, false);
  // The check is isVisibleTo rather than isVisible because the latter also needs every parent
  // window to be on screen. This one asks only whether the frame itself is hidden within the
  // panel.
  EXPECT_FALSE(multi->isVisibleTo(T->HeaderPanel));
  // The set's index is also the viewer's index, so set 2 must bring up viewer 2 and leave viewer 0
  // hidden.
  TWavePeakDataSet* set = ObjectPeakDataSet(Address, 2);
  ASSERT_NE(set, nullptr);
  mixer.PeakDataUpdateConfiguration(set, true, 50);
  ASSERT_TRUE(set->IsInUse());
  VisualTracks_FeedPeakViewers(Timeline.get(), &mixer, false);
  EXPECT_TRUE(multi->isVisibleTo(T->HeaderPanel));
  EXPECT_TRUE(multi->GetViewer(2)->isVisibleTo(multi));
  EXPECT_FALSE(multi->GetViewer(0)->isVisibleTo(multi));
  EXPECT_EQ(multi->GetViewer(2)->width(), multi->width()) << "the one viewer takes the frame's width";
  EXPECT_DOUBLE_EQ(multi->GetViewer(2)->PeakSample(0), 0.0) << "silence while the transport does not play";
  // Another address's set does not reach this track.
  TWavePeakDataSet* other = ObjectPeakDataSet(Address + 1, 0);
  ASSERT_NE(other, nullptr);
  mixer.PeakDataUpdateConfiguration(other, true, 50);
  VisualTracks_FeedPeakViewers(Timeline.get(), &mixer, false);
  EXPECT_FALSE(multi->GetViewer(0)->isVisibleTo(multi));
  mixer.PeakDataUpdateConfiguration(other, false, 50);
  mixer.PeakDataUpdateConfiguration(set, false, 50);
  // Taking the sets out of use does not have to touch the widgets itself; the frame is checked
  // after the next feed.
  VisualTracks_FeedPeakViewers(Timeline.get(), &mixer, false);
  EXPECT_FALSE(multi->isVisibleTo(T->HeaderPanel));
  // A null mixer is accepted, and the frame stays hidden even with the second argument true.
  T->FeedPeakViewers(nullptr, true);
  EXPECT_FALSE(multi->isVisibleTo(T->HeaderPanel)) << "no mixer, no meters";
}

}  // namespace
