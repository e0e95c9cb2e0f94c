// The object track's header: what the object at the locator holds, as lines, icons and thumbnails.

#include "VisualTrackFixture.h"

#include "visual/LumaVISO_ObjectDevice.h"

#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <QImage>
#include <QPainter>

namespace {

using vttest::Sec;

// Paints the object track's header off screen and checks the lines, icons and thumbnails the track
// recorded while painting. The object to describe and the name of its media come from replaced
// callbacks, so no playback is needed. A test changes C or the callbacks first, then paints, then
// reads the results; reading before painting would give stale content.
class ObjectTrackHeader : public vttest::VisualTimeline {
 protected:
  void SetUp() override {
    VisualTimeline::SetUp();
    Timeline->RemoveAllTracks();
    T = AddObjectTrack(0, 200);
    TCommandListmanager* s = &Project->Store;
    {
      TStoreAccess edit(s, true);
      // A fatal failure in SetUp makes the framework skip the test body, so no test runs with C
      // still null.
      ASSERT_TRUE(edit.Held());
      C = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(s);
      C->SetAddress(0);
      C->SetStartZeit(0);
      C->SetDauer(5 * Sec);
    }
    // Captures the fixture and not the pointer, so C is read whenever the header asks for its
    // object.
    T->HeaderCommand = [this] { return C; };
    T->MediaSourceDescription = [](const TLumaVISOObjectLoadObjectCommand*) { return QStringLiteral("clip.mp4"); };
  }
  // The picture itself is thrown away; what counts is what the track records along the way. The
  // image takes the panel's size, so the layout is that of the real header.
  void Paint() {
    QImage img(T->HeaderPanel->size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    T->PaintHeaderPanel(&p);
  }
  TLumaVISOObjectSpurControl* T = nullptr;
  TLumaVISOObjectLoadObjectCommand* C = nullptr;
};

// Slots 0 and 1 play the same media source. Each gets its own line, "I:" for the image and "M[1]:"
// for the mask, but the shared source gives one thumbnail.
TEST_F(ObjectTrackHeader, TwoVideoSlotsShareOneMediaThumbnail) {
  C->SetStreamAudio(true);
  C->SetStreamVideo(true);
  C->SetVideoPlayback(0, true);
  C->SetVideoPlayback(1, true);
  Paint();
  // The vectors are compared element by element, so the order of the icons matters too.
  EXPECT_EQ(T->HeaderIcons(), std::vector<int32_t>({385, 397, 386, 396}));
  EXPECT_EQ(T->HeaderThumbnails().size(), 1u);
  EXPECT_TRUE(T->HeaderLines().contains(QStringLiteral("I: AV clip.mp4")));
  EXPECT_TRUE(T->HeaderLines().contains(QStringLiteral("M[1]: AV clip.mp4")));
  EXPECT_TRUE(T->HeaderPanelHintText.startsWith(QStringLiteral("lumaVISO Object-track 0")));
}

TEST_F(ObjectTrackHeader, ARenderTargetMaskNamesItsAntialiasingAndSize) {
  // Slot 2 becomes a render target of 512 x 256 with antialiasing type 1, which the line shows as
  // "RT[MSAA]512x256". Slot 0 stays empty, and its line then ends with a space.
  TLumaVISOObjectLoadObject_ImageSlot* s = C->Slot(2);
  s->RenderTarget = true;
  s->RenderTarget_AntialiasingType = 1;
  s->ImageTextureSizeX = 512;
  s->ImageTextureSizeY = 256;
  Paint();
  EXPECT_TRUE(T->HeaderLines().contains(QStringLiteral("M[2]: RT[MSAA]512x256"))) << T->HeaderLines().join('|').toStdString();
  EXPECT_TRUE(T->HeaderLines().contains(QStringLiteral("I: No image ")));
}

TEST_F(ObjectTrackHeader, WithoutAnObjectOnlyTheStatusLinesShow) {
  // Stands for a locator position with no object under it.
  T->HeaderCommand = [] { return static_cast<const TLumaVISOObjectLoadObjectCommand*>(nullptr); };
  T->ActualObjectDevice = [](int32_t) { return true; };
  Paint();
  // Compares the complete list, so a leftover line about an image or mask would fail the test.
  EXPECT_EQ(T->HeaderLines(), QStringList({QStringLiteral("[Actual track]")}));
  EXPECT_EQ(T->CalcHeaderPanelBackgroundType(), bktActualTrack);
}

TEST_F(ObjectTrackHeader, SubTrackHintsWithoutAnObjectSaySo) {
  T->HeaderCommand = [] { return static_cast<const TLumaVISOObjectLoadObjectCommand*>(nullptr); };
  QString hint;
  T->HeaderPanel_SubtrackArea_GetHint(hint, TLumaVISOObjectLoadObjectCommand::StaticClass(), 0);
  // The text starts with a line break, so it can follow a hint that already has content.
  EXPECT_EQ(hint, QStringLiteral("\r\nNo active Object: Load-object command at locator-position"));
}

}  // namespace

namespace {

// Knows a device for address 0 and answers null for any other. It does not own the device.
struct TOneObjectDevice : IVisualTracksObjectDevices {
  TCustom_Device* Object = nullptr;
  TCustom_Device* ObjectDevice(int32_t Address) override { return Address == 0 ? Object : nullptr; }
};

TEST_F(ObjectTrackHeader, EnableSelectionAndRowHintsFollowTheObjectDevice) {
  TDevice_CustomSettings settings;
  TDeviceFrameCounter image{}, device{};
  TLumaVISO_ObjectDevice object(nullptr, nullptr, 0, &settings, &image, &device, nullptr);
  TOneObjectDevice devices;
  devices.Object = &object;
  // Registers a local object, so the registration is taken back at the end, before devices and
  // object go out of scope.
  SetVisualTracksObjectDevices(&devices);
  // Switches off and then on again, so the result does not depend on the state the device started
  // in.
  T->Enable_Track(false);
  EXPECT_FALSE(object.GetEnabled());
  T->Enable_Track(true);
  EXPECT_TRUE(object.GetEnabled());
  T->SetTrackSelected(true);
  EXPECT_TRUE(object.GetSelected());
  // Writes the position straight into the device's status. The hint must show these current
  // values, with seven decimals.
  object.Status.S.Pos = {1.0f, -2.0f, 0.5f};
  QString hint;
  T->HeaderPanel_SubtrackArea_GetHint(hint, VisualCommandClassByName(QStringLiteral("TLumaVISOObjectFadePositionCommand")), 0);
  EXPECT_EQ(hint, QStringLiteral("\r\n - (X/Y/Z): 1.0000000 / -2.0000000 / 0.5000000"));
  // Emptied so that the next comparison sees the new text alone.
  hint.clear();
  T->HeaderPanel_SubtrackArea_GetHint(hint, VisualCommandClassByName(QStringLiteral("TLumaVISOFogFadeColorCommand")), 0);
  EXPECT_EQ(hint, QStringLiteral("\r\n???"));
  SetVisualTracksObjectDevices(nullptr);
}

}  // namespace

namespace {

TEST_F(ObjectTrackHeader, ShaderTrackCaptionsNameTheirVariables) {
  {
    TStoreAccess edit(&Project->Store, true);
    C->SetShaderFile(QStringLiteral(LV_VT_FIXTURES_DIR "/glow.orvfx"));
    C->SetShaderTechniqueToUse(QStringLiteral("Glow"));
    // Shader track t first drives variable t by adding. Track 1 is then redirected to variable 7
    // by multiplying, so track number and variable number differ in its caption.
    for (int32_t t = 0; t < 20; ++t) C->SetShaderTrackAssignment(t, {static_cast<TQMT_ShaderVarID>(t), svctAdd});
    C->SetShaderTrackAssignment(1, {7, svctMultiplicate});
  }
  Paint();
  const int row = T->FSubTrackSettings.RowOfClass(VisualCommandClassByName(QStringLiteral("TLumaVISOShaderFadeValueCommand")));
  // The pointer is kept over the second paint, so the captions have to be rebuilt in the same row
  // data.
  const TSubTrackData* d = T->FSubTrackSettings.GetSubtrackData(row);
  ASSERT_NE(d, nullptr);
  // The row has at least two channels, and a caption for each channel it has.
  ASSERT_GE(T->FSubTrackSettings.GetSubTrackChannelCount(row), 2);
  // The sign shows how the value is applied, "*" for multiply and "+" for add, followed by the
  // track and the variable it drives.
  EXPECT_TRUE(d->ChannelCaptions[1].startsWith(QStringLiteral(" * [1 > 7]: SV[7]"))) << d->ChannelCaptions[1].toStdString();
  EXPECT_EQ(d->ChannelCaptions[0], QStringLiteral(" + [0]: ")) << "a variable the technique does not declare";
  // Another assignment rebuilds them.
  {
    TStoreAccess edit(&Project->Store, true);
    C->SetShaderTrackAssignment(0, {2, svctAdd});
  }
  Paint();
  EXPECT_TRUE(d->ChannelCaptions[0].startsWith(QStringLiteral(" + [0 > 2]: SV[2]"))) << d->ChannelCaptions[0].toStdString();
}

}  // namespace

// Every text of the global and the object track's header has its own place at the default header
// width, as the painter's font metrics measure it: the symbols, the address, the buttons, the
// status lines and the rows' captions (shortened with "..." where they must). Faults guarded: the
// address was drawn over the track's symbol, the status lines over the captions, the buttons
// over the first caption, the captions cut off.
TEST_F(ObjectTrackHeader, NoTwoHeaderTextsOverlapAtTheDefaultWidth) {
  // The global track has the address -1, outside the object tracks' addresses that start at 0.
  auto* global = static_cast<TLumaVISOGlobalSpurControl*>(
      Timeline->AddTrack(-1, TLumaVISOGlobalSpurControl::StaticClass(), false, true));
  ASSERT_NE(global, nullptr);
  global->FSpurPanel->Setze_Height(100);
  // Together with the information mode and the long comment this fills the header with as much
  // text as possible, which is where overlaps would appear.
  T->ActualObjectDevice = [](int32_t) { return true; };
  T->HeaderInformationsMode = [] { return 2; };
  C->SetComment(QStringLiteral("A comment far too long for the header's left column"));
  // Lets pending layout events run, so the widths checked next are the final ones.
  QApplication::processEvents();
  ASSERT_EQ(Timeline->HeaderPanelWidth(), 160);
  for (TCustomSubTracksSpurControl* track : std::initializer_list<TCustomSubTracksSpurControl*>{global, T}) {
    // Adds the track's name to a failure message, since both tracks run through the same checks.
    SCOPED_TRACE(track->SpurTypeDescription().toStdString());
    ASSERT_EQ(track->HeaderPanel->width(), 160);
    track->HeaderPanel->grab();  // paints it
    const QList<TCustomSpurControl::THeaderText> texts = track->HeaderTexts();
    // With an empty list the loops below would pass without checking anything.
    ASSERT_GE(texts.size(), 4);
    const QRect panel = track->HeaderPanel->rect();
    for (qsizetype i = 0; i < texts.size(); ++i) {
      EXPECT_TRUE(panel.contains(texts[i].Rect)) << texts[i].Text.toStdString();
      // Starting at i + 1 compares a pair once and never a text with itself: four texts make six
      // pairs.
      for (qsizetype k = i + 1; k < texts.size(); ++k)
        EXPECT_FALSE(texts[i].Rect.intersects(texts[k].Rect))
            << "\"" << texts[i].Text.toStdString() << "\" and \"" << texts[k].Text.toStdString() << "\"";
    }
  }
  // Looks for a text by its beginning, because captions may be shortened at the end. If none
  // matches, the failure lists the texts that were there.
  const auto shown = [](TCustomSubTracksSpurControl* Track, const QString& Start) {
    QStringList all;
    for (const TCustomSpurControl::THeaderText& t : Track->HeaderTexts()) {
      if (t.Text.startsWith(Start)) return testing::AssertionSuccess();
      all << t.Text;
    }
    return testing::AssertionFailure() << all.join(QStringLiteral(" | ")).toStdString();
  };
  EXPECT_TRUE(shown(T, QStringLiteral("[Actual tr")));
  EXPECT_TRUE(shown(T, QStringLiteral("A comm")));
  EXPECT_TRUE(shown(T, QStringLiteral("Object: Load")));
  EXPECT_TRUE(shown(global, QStringLiteral("lu")));
  EXPECT_TRUE(shown(global, QStringLiteral("1")));
}
