// How an object's block is painted on its object track, and its mode description.

#include "VisualTrackFixture.h"
#include "common/TrackRender.h"

#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <QImage>
#include <QPainter>

namespace {

using vttest::MS;
using vttest::Sec;

// A waveform read-out giving a known ramp; remembers the widest request.
struct TRampOverview : IVisualTracksWaveformOverview {
  // Calls and Columns add up over every read, while Widest holds the largest single request, so a
  // paint split into pieces shows a large sum next to a small maximum.
  int32_t Calls = 0, Widest = 0, Columns = 0;
  bool ReadGraphicDataSamples(const TCustomCommand*, int32_t Pixels, int64_t, int64_t, int32_t ChannelCount,
                              float* Mono, float* Channels) override {
    ++Calls;
    Widest = std::max(Widest, Pixels);
    Columns += Pixels;
    for (int32_t i = 0; i < Pixels; ++i) {
      // The ramp runs from 0 to 0.99 over 100 columns and starts again with each request, because
      // i counts from the start of the request. Channels are interleaved: with two channels,
      // column 5 writes 0.05 to indices 10 and 11.
      Mono[i] = float(i % 100) / 100.0f;
      for (int32_t c = 0; c < ChannelCount; ++c) Channels[i * ChannelCount + c] = Mono[i];
    }
    return true;
  }
};

// SetUp empties the timeline the base class built and adds one object track, so T is the track
// that Render paints and whose pixel positions the tests ask for. GoogleTest builds a new fixture
// object per test, hence no command or setting on T carries over.
class LoadObjectPaint : public vttest::VisualTimeline {
 protected:
  void SetUp() override {
    VisualTimeline::SetUp();
    Timeline->RemoveAllTracks();
    T = AddObjectTrack(0, 200);
  }
  // Start and Dauer are in the ticks of Sec, 10,000,000 to the second. The store access ends when
  // Put returns, so a test that changes the command afterwards opens its own.
  TLumaVISOObjectLoadObjectCommand* Put(int64_t Start, int64_t Dauer) {
    TCommandListmanager* s = &Project->Store;
    TStoreAccess edit(s, true);
    EXPECT_TRUE(edit.Held());
    auto* c = TCustomCommand::CreateCommand<TLumaVISOObjectLoadObjectCommand>(s);
    c->SetAddress(0);
    c->SetStartZeit(Start);
    c->SetDauer(Dauer);
    return c;
  }
  QImage Render() { return lvtest::RenderTrack(T, Qt::white); }
  // The row is looked up by command class instead of a fixed index, so the sampled pixels follow
  // the track's own layout.
  int LoadRowTop() {
    return T->FSubTrackSettings.GetSubTrackY(T->FSubTrackSettings.RowOfClass(TLumaVISOObjectLoadObjectCommand::StaticClass()));
  }
  TLumaVISOObjectSpurControl* T = nullptr;
};

TEST_F(LoadObjectPaint, CommentColourStripAndShaderStates) {
  auto* c = Put(2 * Sec, 4 * Sec);
  {
    // The inner block ends the edit before the track is painted.
    TStoreAccess edit(&Project->Store, true);
    c->SetCommentColor(0x0000FF00u);  // green, as 0x00BBGGRR
    c->SetShaderTechniqueToUse(QStringLiteral("Glow"));
    c->SetShaderFile(QStringLiteral("/nowhere/glow.orvfx"));
  }
  // The callback replaces the compile result, so the outcome does not depend on the file named
  // above: -1 leads to the red message and 1, set further down, to the yellow one.
  T->ShaderCompileState = [](const QString&, const QString&) { return -1; };
  QImage img = Render();
  const int x = T->PositionToPixel(3 * Sec);
  // Above 7, LoadRowTop() - 1 is a row below row 6, so the two samples that follow test the top
  // and the bottom of the strip and not the same pixel twice.
  ASSERT_GT(LoadRowTop(), 7);
  EXPECT_EQ(QColor(img.pixel(x, 6)), QColor(0, 255, 0)) << "the strip starts at row 6";
  EXPECT_EQ(QColor(img.pixel(x, LoadRowTop() - 1)), QColor(0, 255, 0));
  EXPECT_NE(QColor(img.pixel(T->PositionToPixel(1 * Sec), 6)), QColor(0, 255, 0)) << "only over the block";
  // Counts over the full height but just the columns from 2 s to 6 s, the span of the block, so
  // that marks elsewhere on the track do not add to the result.
  auto count = [&](const QImage& I, auto Pred) {
    int n = 0;
    for (int yy = 0; yy < I.height(); ++yy)
      for (int xx = T->PositionToPixel(2 * Sec); xx < T->PositionToPixel(6 * Sec); ++xx) n += Pred(QColor(I.pixel(xx, yy)));
    return n;
  };
  // The limits leave room for smoothed text edges. Red needs green under 60 and yellow needs it
  // over 200, so no pixel counts as both, and the pure green strip counts as neither.
  auto red = [](const QColor& C) { return C.red() > 200 && C.green() < 60 && C.blue() < 60; };
  auto yellow = [](const QColor& C) { return C.red() > 200 && C.green() > 200 && C.blue() < 60; };
  EXPECT_GT(count(img, red), 10) << "Shader error!!! in red";
  T->ShaderCompileState = [](const QString&, const QString&) { return 1; };
  img = Render();
  EXPECT_GT(count(img, yellow), 10) << "Shader locked in yellow";
  EXPECT_TRUE(c->LastPaint_InfoText.contains(QStringLiteral("FX: Glow")));
}

TEST_F(LoadObjectPaint, NoLabelItemsOnAFivePixelBlock) {
  auto* c = Put(2 * Sec, 1);
  {
    TStoreAccess edit(&Project->Store, true);
    c->SetLayoutType(lvlt3DModel);
    c->SetThreeDeeModelFile(QStringLiteral("/m/thing.x"));
    // Ticks per pixel times 5 gives the length of a five-pixel block; the cast cuts the fraction
    // off, so the block does not come out longer than that.
    c->Setze_Dauer(static_cast<int64_t>(5 * T->SamplesPerPixel()));
  }
  Render();
  EXPECT_TRUE(c->LastPaint_Icons.empty());
  EXPECT_TRUE(c->LastPaint_InfoText.isEmpty());
  {
    TStoreAccess edit(&Project->Store, true);
    // The same command made 2 s long has room for its label. Text and icons are read after another
    // Render because they describe the last paint.
    c->Setze_Dauer(2 * Sec);
  }
  Render();
  EXPECT_EQ(c->LastPaint_InfoText, QStringLiteral("3D-Model: /m/thing.x"));
  // Stops the test before the element access below if the paint left no icon.
  ASSERT_EQ(c->LastPaint_Icons.size(), 1u);
  EXPECT_EQ(c->LastPaint_Icons[0], 399);
}

// The block starts at 5 s with 2 s of preload, so the preload area runs from 3 s to 5 s. Loading
// times are in milliseconds from 3 s: 3000 ends at 6 s, a second late, and 1000 ends at 4 s, a
// second early.
TEST_F(LoadObjectPaint, PreloadBracketAndAStatisticsBarRedWhenLoadingEndsLate) {
  auto* c = Put(5 * Sec, 3 * Sec);
  {
    TStoreAccess edit(&Project->Store, true);
    c->SetPreloadTime(2 * Sec);
  }
  c->Statistics.Time_LastLoading_Complete = 3000;  // past the start: 3 s after the preload start
  QImage img = Render();
  const int top = LoadRowTop() + 1;
  const int pre = T->PositionToPixel(3 * Sec) + 1;
  // Halfway through the preload area, well clear of the bracket's upright line at 3 s.
  const int mid = T->PositionToPixel(4 * Sec);
  const QColor bar(img.pixel(mid, top + 1));
  // Compares two channels with a margin of 40 instead of an exact colour, so a change of shade
  // does not fail the test.
  EXPECT_GT(bar.red(), bar.green() + 40) << "red: loading ends after the start";
  // The bracket: a line up at the preload start, then across to the start.
  EXPECT_NE(QColor(img.pixel(pre, top + 3)), QColor(Qt::white));
  c->Statistics.Time_LastLoading_Complete = 1000;  // done a second before the start
  img = Render();
  // The sample sits at 3.5 s, because with loading done at 4 s the earlier sample position would
  // fall exactly on the end of the loaded part.
  const QColor green(img.pixel(T->PositionToPixel(3 * Sec + 5 * MS * 100), top + 1));
  EXPECT_GT(green.green(), green.red() + 40);
}

TEST_F(LoadObjectPaint, AWideTrackReadsTheWaveformInChunks) {
  TRampOverview ramp;
  SetVisualTracksWaveformOverview(&ramp);
  Timeline->resize(6000, 400);
  // Lets the resize reach the track before its width is used.
  QApplication::processEvents();
  auto* c = Put(0, 60 * Sec);
  {
    TStoreAccess edit(&Project->Store, true);
    c->SetStreamAudio(true);
  }
  // Shows the full 60 s of the block across the track, so the waveform needs about as many columns
  // as the track is wide.
  Timeline->SetPositionBereich(0, 60 * Sec);
  QApplication::processEvents();
  // On a track no wider than one chunk a single read would be enough and the checks below would
  // prove nothing.
  ASSERT_GT(T->width(), WaveformChunkPixels);
  Render();
  SetVisualTracksWaveformOverview(nullptr);
  EXPECT_GE(ramp.Calls, 2);
  EXPECT_LE(ramp.Widest, WaveformChunkPixels);
  // More columns in total than one chunk holds shows that the rest was read too, and not cut off
  // at the chunk limit.
  EXPECT_GT(ramp.Columns, WaveformChunkPixels);
}

TEST_F(LoadObjectPaint, ModeDescriptionOfTheFadeInArea) {
  auto* c = Put(2 * Sec, 5 * Sec);
  {
    TStoreAccess edit(&Project->Store, true);
    // 1500 ms fits within the 5 s block and appears as 000:00:01.500 in the text.
    c->SetASCTime_MoveStartZeit(1500 * MS);
  }
  const QString d = c->GetModeDescription(msmLumaVISOObjectLoadObject_Adjust_FadeInArea, GmdlSet(gmdlFirst));
  EXPECT_TRUE(d.endsWith(QStringLiteral("Fade-in area: 000:00:01.500\r\n"))) << d.toStdString();
  // The idle mode has no text of its own, even with the first part asked for.
  EXPECT_TRUE(c->GetModeDescription(msmIdle, GmdlSet(gmdlFirst)).isEmpty());
  const QString all = c->GetModeDescription(msmLumaVISOObjectLoadObject_Adjust_FadeInArea,
                                            GmdlSet(gmdlFirst) | GmdlSet(gmdlMiddle) | GmdlSet(gmdlLast));
  EXPECT_TRUE(all.contains(QStringLiteral("\r\nType: Image"))) << all.toStdString();
  EXPECT_FALSE(all.contains(QStringLiteral("streamingMEDIA"))) << "no media lines without media";
}

}  // namespace

namespace {

TEST_F(LoadObjectPaint, TheCurrentObjectShowsItsHandlesWhereThereIsRoom) {
  auto* c = Put(2 * Sec, 4 * Sec);
  {
    TStoreAccess edit(&Project->Store, true);
    c->SetASCTime_MoveStartZeit(1 * Sec);
  }
  // The picture without a current command is the base for the comparison; handles are found by the
  // pixels that change, not by their colour.
  const QImage before = Render();
  Project->Store.Select(c);
  Project->Store.SetActualCommand(c);
  const QImage after = Render();
  const TRect h = c->Rect_Anfasser_FadeInArea_End(T);
  // An empty rectangle would make the loop below count nothing, so it is ruled out first.
  ASSERT_GT(h.Right, h.Left);
  int changed = 0;
  for (int y = h.Top; y < h.Bottom; ++y)
    for (int x = h.Left; x < h.Right; ++x) changed += before.pixel(x, y) != after.pixel(x, y);
  EXPECT_GT(changed, 10) << "the fade-in end handle is drawn";
  // A block of 39 pixels shows none.
  {
    TStoreAccess edit(&Project->Store, true);
    // One pixel under the limit of 40 named in the message below.
    c->Setze_Dauer(static_cast<int64_t>(39 * T->SamplesPerPixel()));
  }
  const QImage narrow = Render();
  const TRect e = c->Rect_Anfasser_FadeOutArea_End(T);
  // The current command is what differs between the two narrow pictures, so equal pixels in the
  // handle's rectangle mean that no handle was drawn.
  Project->Store.SetActualCommand(nullptr);
  const QImage unselected = Render();
  int differs = 0;
  for (int y = e.Top; y < e.Bottom; ++y)
    for (int x = e.Left; x < e.Right; ++x) differs += narrow.pixel(x, y) != unselected.pixel(x, y) ? 1 : 0;
  EXPECT_EQ(differs, 0) << "no handle while the block is under 40 pixels";
}

}  // namespace

namespace {

TEST_F(LoadObjectPaint, ADropTargetInProgressShowsItsArea) {
  auto* c = Put(2 * Sec, 4 * Sec);
  const QImage before = Render();
  Project->Store.ClearCommandsInProgress(c);
  ASSERT_TRUE(Project->Store.AddCommandInProgress(c, cipaIsDropTarget, false));
  const QImage during = Render();
  // Both pictures are already taken, so the mark can go before the pixels are compared.
  Project->Store.ClearCommandsInProgress(nullptr);
  const int y = LoadRowTop() + 20;
  const int mid = T->PositionToPixel(4 * Sec);
  EXPECT_NE(before.pixel(mid, y), during.pixel(mid, y)) << "the block is filled while it is the target";
  // 7 s lies past the block's end at 6 s; an equal pixel there shows that the fill stays inside
  // the block.
  EXPECT_EQ(before.pixel(T->PositionToPixel(7 * Sec), y), during.pixel(T->PositionToPixel(7 * Sec), y));
}

}  // namespace

namespace {

// Every column the same level per channel: channel c at Levels[c].
struct TLevelsOverview : IVisualTracksWaveformOverview {
  std::vector<float> Levels;
  int32_t AskedChannels = 0;
  bool ReadGraphicDataSamples(const TCustomCommand*, int32_t Pixels, int64_t, int64_t, int32_t ChannelCount,
                              float* Mono, float* Channels) override {
    AskedChannels = ChannelCount;
    for (int32_t i = 0; i < Pixels; ++i) {
      // Mono stays at zero, so a waveform painted from it instead of from the channels would not
      // show.
      Mono[i] = 0;
      // The index wraps round: with three levels a fourth channel would get Levels[0] again.
      // Levels must hold at least one value, since its size is the divisor.
      for (int32_t c = 0; c < ChannelCount; ++c) Channels[i * ChannelCount + c] = Levels[size_t(c) % Levels.size()];
    }
    return true;
  }
};

TEST_F(LoadObjectPaint, TheAudioRowShowsOneLevelRowPerMixerChannel) {
  TLevelsOverview levels;
  levels.Levels = {1.0f, 0.0f, 0.5f};
  SetVisualTracksWaveformOverview(&levels);
  // Fixes the channel count at 3 without a mixer behind the track.
  T->AudioChannelCount = [] { return 3; };
  const int row = T->FSubTrackSettings.RowOfClass(VisualCommandClassByName(QStringLiteral("TLumaVISOAudioVolumeCommand")));
  ASSERT_GE(row, 0);
  T->FSubTrackSettings.SetSubTrackVisible(row, true);
  // The row has just been made visible, so the rows are laid out again before their positions are
  // read.
  T->FSubTrackSettings.Layout(T->height());
  auto* c = Put(1 * Sec, 6 * Sec);
  {
    TStoreAccess edit(&Project->Store, true);
    c->SetStreamAudio(true);
  }
  const QImage img = Render();
  SetVisualTracksWaveformOverview(nullptr);
  EXPECT_EQ(levels.AskedChannels, 3) << "the reader is asked for the mixer's channels";

  const int top = T->FSubTrackSettings.GetSubTrackY(row);
  const int height = T->FSubTrackSettings.GetSubTrackBottom(row) - top;
  ASSERT_GE(height, 9) << "room for three rows";
  const int x = X(4 * Sec);
  const int rowHeight = height / 3;
  // The row's top is cut to a whole pixel from the exact fraction, then the whole row height is
  // added. With a height of 32 the rows start at 0, 10 and 21 and end at 10, 20 and 31.
  auto rowBottom = [&](int c) { return top + int(double(c) * height / 3) + rowHeight; };
  const QRgb wave = qRgb(0x80, 0x80, 0x80);
  // Channel 0 at full level fills its row, channel 1 stays empty, channel 2 reaches half-way.
  EXPECT_EQ(img.pixel(x, rowBottom(0) - rowHeight + 1), wave);
  // Tests the lowest pixel of the row: bars grow from the bottom, so even a faint level would show
  // here first.
  EXPECT_NE(img.pixel(x, rowBottom(1) - 1), wave);
  EXPECT_EQ(img.pixel(x, rowBottom(2) - 1), wave);
  // Together with the check above, the half level colours the bottom of its row but not the top.
  EXPECT_NE(img.pixel(x, rowBottom(2) - rowHeight + 1), wave);
  // Outside the block nothing is drawn.
  EXPECT_NE(img.pixel(X(9 * Sec), rowBottom(0) - 1), wave);
}

}  // namespace
