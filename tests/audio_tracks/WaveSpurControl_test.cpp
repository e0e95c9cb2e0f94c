// The wave track on a shown timeline: mute and volume through the mixer, the insert modes, the
// automatic fade-down, file drops and what it paints.
#include "audio/AudioFixture.h"
#include "audio/WaveMixer.h"
#include "audio_tracks/AudioSamplePeakDataViewer.h"
#include "audio_tracks/WaveEditor_Drag.h"
#include "audio_tracks/WaveSpurControl.h"
#include "audio_tracks/WaveTrack_Commands.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/MehrSpurTestSupport.h"
#include "timeline/Timeline_Hooks.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <tuple>

namespace {

using namespace mstest;

// Base of the track tests: a timeline with one wave track 100 pixels high, a mixer and a temporary
// folder for sound files. Many expected numbers rest on that height: the middle is row 50, a level
// stands level * 50 / 1024 rows away from it, the left channel above and the right one below, so
// 512 lies on rows 25 and 75.
class WaveSpur : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    // The wave classes are registered before the first AddTrack, which has to make a track from
    // its class object.
    RegisterWaveTrackClasses();
    // Clears mute and selection for the eight addresses, so a test that expects an address to be
    // unmuted or unselected starts from a known state.
    for (int32_t a = 0; a < 8; ++a) {
      Mixer.SetMutedForAddress(a, false);
      Mixer.SetSelected(a, false);
    }
    Track = dynamic_cast<TWaveSpurControl*>(Timeline->AddTrack(-1, TWaveSpurControl::StaticClass(), false, true));
    ASSERT_NE(Track, nullptr);
    Track->FSpurPanel->Setze_Height(100);
    // Lets the new panel height reach the track's own layout, since the tests read Track->height()
    // and compute rows from it.
    QApplication::processEvents();
  }
  // Adds a further wave track on its own address, so a test can tell what reaches other tracks
  // from what stays on Track.
  TWaveSpurControl* AddWaveTrack(int32_t Address) {
    auto* t = dynamic_cast<TWaveSpurControl*>(Timeline->AddTrack(-1, TWaveSpurControl::StaticClass(), false, true));
    t->SetAddress(Address);
    return t;
  }
  TCommandListmanager* S() { return &Project->Store; }
  // Collects the commands of class T at an address in list order. A missing list gives an empty
  // vector, so callers can check for "nothing was made" without a special case. The static cast
  // relies on the list being fetched by T's own class.
  template <class T>
  std::vector<T*> All(int32_t Address) {
    std::vector<T*> out;
    if (TCommandList* l = S()->GetCommandList(T::StaticClass(), Address, false))
      for (int32_t i = 0; i < l->CommandCount(); ++i) out.push_back(static_cast<T*>(l->GetCommand(i)));
    return out;
  }
  // Makes a wave reference on Track. The write access lasts until the function returns, so the
  // caller gets the command with the store released and can go on to send mouse events or take its
  // own access.
  TWaveReferenceCommand* Ref(int64_t Start, int64_t Dauer, const QString& File) {
    TStoreAccess edit(S(), true);
    EXPECT_TRUE(edit.Held());
    auto* c = TCustomCommand::CreateCommand<TWaveReferenceCommand>(S());
    c->SetAddress(Track->FAddress);
    c->SetStartZeit(Start);
    c->SetDauer(Dauer);
    c->SetWaveDateiName(File);
    return c;
  }
  // Writes a 16-bit sine at 8000 frames per second and returns its path. The editor drops below
  // count on that rate when they turn frames into time: 8000 frames are one second.
  QString Wav(const QString& Name, double Seconds, int32_t Channels = 1) {
    return lvtest::WriteWav(Dir + QLatin1Char('/') + Name, lvtest::Sine(8000, Channels, Seconds, 50, 0.9), lvtest::wk16);
  }
  // Paints the track straight into an image over black, without going through the screen, so that
  // tests can compare single pixels and whole images.
  QImage Render() {
    QImage img(Track->size(), QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    Track->RenderTrack(&p, Track->rect());
    return img;
  }
  // The caller owns the returned object; the tests put it in a unique_ptr at once.
  static QMimeData* Files(const QStringList& Names) {
    auto* m = new QMimeData;
    QList<QUrl> urls;
    for (const QString& n : Names) urls << QUrl::fromLocalFile(n);
    m->setUrls(urls);
    return m;
  }

  TWaveMixer Mixer{nullptr};
  TWaveSpurControl* Track = nullptr;
  QString Dir = lvtest::NewTempDir(QStringLiteral("wavespur"));
};

// The addresses run from 0 to 7. The track uses two command lists, so index 2 is already past the
// end and must give null rather than a wrong list.
TEST_F(WaveSpur, IsTheSoundTrackOfEightAddresses) {
  EXPECT_EQ(Track->MaxAddress(), 7);
  EXPECT_EQ(Track->SpurTypeDescription(), QStringLiteral("Sound"));
  EXPECT_EQ(Track->UsedCommandListCount(0), 2);
  EXPECT_EQ(Track->UsedCommandList(2, 0), nullptr);
  EXPECT_EQ(SpurControlClassTypeName(TWaveReferenceCommand::StaticClass()->SpurControlClass()),
            QStringLiteral("Wave"));
}

// ---- mute and volume ------------------------------------------------------------------------------

TEST_F(WaveSpur, ADoubleClickOnMuteInvertsTheOtherAddresses) {
  // The argument is the click's time in milliseconds. The first click toggles the track's own
  // address; a second one 100 ms later leaves that address as it now is and gives the other seven
  // the opposite state. So muted here means the rest is unmuted, and the pair at 20'000 does the
  // reverse.
  Track->SetAddress(2);
  Track->MuteButtonClick(10'000);
  EXPECT_TRUE(Mixer.MutedForAddress(2));
  EXPECT_FALSE(Mixer.MutedForAddress(3));
  Track->MuteButtonClick(10'100);  // within 250 ms
  EXPECT_TRUE(Mixer.MutedForAddress(2));
  for (int32_t a : {0, 1, 3, 4, 5, 6, 7}) EXPECT_FALSE(Mixer.MutedForAddress(a)) << a;
  Track->MuteButtonClick(20'000);
  Track->MuteButtonClick(20'100);
  EXPECT_FALSE(Mixer.MutedForAddress(2));
  for (int32_t a : {0, 1, 3, 4, 5, 6, 7}) EXPECT_TRUE(Mixer.MutedForAddress(a)) << a;
  // This click comes 9900 ms after the last one, so it toggles address 2 alone and starts no new
  // pair.
  Track->MuteButtonClick(30'000);  // long after: a single click again
  EXPECT_TRUE(Mixer.MutedForAddress(2));
  EXPECT_FALSE(Track->GetTrackEnabled());
  // The mute button is checked after DisplaySettings, which brings the header in line with the
  // mixer's state.
  Track->DisplaySettings();
  EXPECT_TRUE(Track->MuteButton->isChecked());
}

// Addresses 1 and 4 are selected and 5 is not, so an action on one selected track has to reach the
// other and stop there. The slider counts in percent of 1024: 200 becomes 2048 and 50 becomes 512.
TEST_F(WaveSpur, SelectedTracksMuteAndSetTheirVolumeTogether) {
  TWaveSpurControl* other = AddWaveTrack(4);
  TWaveSpurControl* unselected = AddWaveTrack(5);
  Track->SetAddress(1);
  Track->SetTrackSelected(true);
  other->SetTrackSelected(true);
  Track->MuteButtonClick(50'000);
  EXPECT_TRUE(Mixer.MutedForAddress(1));
  EXPECT_TRUE(Mixer.MutedForAddress(4));
  EXPECT_FALSE(Mixer.MutedForAddress(5));
  // Moving the slider itself checks its connection to the handler; the later VolumeSliderChanged
  // call enters the handler directly.
  Track->VolumeRegler->setValue(200);
  EXPECT_EQ(Mixer.VolumeForAddress(1), 2048);
  EXPECT_EQ(Mixer.VolumeForAddress(4), 2048);
  EXPECT_EQ(other->VolumeRegler->value(), 200);
  EXPECT_NE(Mixer.VolumeForAddress(5), 2048);
  EXPECT_NE(unselected->VolumeRegler->value(), 200);
  Track->VolumeSliderChanged(50);
  EXPECT_EQ(Mixer.VolumeForAddress(1), 512);
  // Device actions reach the selected addresses too.
  EXPECT_TRUE(Track->DoActionForDevice(1));
  EXPECT_TRUE(Track->DoActionForDevice(4));
  EXPECT_FALSE(Track->DoActionForDevice(5));
  // The link follows the selection: an unselected track does not answer for address 4 although
  // that one is selected.
  EXPECT_FALSE(unselected->DoActionForDevice(4));
}

// ---- insert modes ---------------------------------------------------------------------------------

TEST_F(WaveSpur, InsertModeSetsPointLevelsFromTheRow) {
  // The level is the distance from the middle row scaled to 1024. Row 40 gives 10 * 1024 / 50 =
  // 204 after truncation, row 75 gives 25 * 1024 / 50 = 512 and row 0 the full 1024. Without Shift
  // both channels take it; with Shift just the channel of the half that was pressed, while the
  // other stays at 1024.
  ASSERT_EQ(Track->height(), 100);
  Timeline->SetSpurBearbeitungsModus(SBM_InsertWaveVolumePoints);
  struct Case {
    int Y;
    Qt::KeyboardModifiers Mods;
    int32_t L, R;
  } const cases[] = {
      {40, Qt::NoModifier, 204, 204},
      {40, Qt::ShiftModifier, 204, 1024},
      {0, Qt::NoModifier, 1024, 1024},
      {75, Qt::NoModifier, 512, 512},
      {75, Qt::ShiftModifier, 1024, 512},
  };
  // Each case works one second further on, so its press lands on free ground and not on the handle
  // of the point before it.
  int64_t at = Sec;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Y);
    Press(Track, QPoint(X(at), c.Y), c.Mods);
    Release(Track, QPoint(X(at), c.Y), c.Mods);
    auto points = All<TWaveVolumeCommand>(Track->FAddress);
    ASSERT_FALSE(points.empty());
    TWaveVolumeCommand* p = points.back();
    // The time comes from a pixel column, so it can be off by the rounding of X; the tolerance is
    // 20 ms.
    EXPECT_NEAR(double(p->StartZeit()), double(at), double(Sec) / 50);
    EXPECT_EQ(p->VolumeL(), c.L);
    EXPECT_EQ(p->VolumeR(), c.R);
    EXPECT_TRUE(p->Selected());
    at += Sec;
  }
  EXPECT_TRUE(Project->Steps.contains(QStringLiteral("after:Wave-track: Create volume-point command")));
}

// A successful insert puts the timeline back into normal mode, while a cancelled file choice
// changes nothing and keeps the insert mode for another try.
TEST_F(WaveSpur, SampleModeInsertsTheFileAtItsLength) {
  const QString file = Wav(QStringLiteral("three.wav"), 3.0);
  // Stands in for the file dialog, which would otherwise wait for a user.
  Track->AskForStreamingMediaFile = [&] { return file; };
  Timeline->SetSpurBearbeitungsModus(SBM_InsertWaveSample);
  Press(Track, QPoint(X(2 * Sec), 50));
  Release(Track, QPoint(X(2 * Sec), 50));
  auto refs = All<TWaveReferenceCommand>(Track->FAddress);
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_NEAR(double(refs[0]->StartZeit()), 2.0 * Sec, double(Sec) / 50);
  // The length comes from the file and not from the pointer, so the tolerance is far tighter than
  // for the start: 1000 positions are 0.1 ms.
  EXPECT_NEAR(double(refs[0]->Dauer()), 3.0 * Sec, 1000);
  EXPECT_EQ(refs[0]->WaveDateiName(), file);
  EXPECT_EQ(Timeline->SpurBearbeitungsModus(), SBM_Normal);
  // Cancelled: nothing, and the mode stays.
  Track->AskForStreamingMediaFile = [] { return QString(); };
  Timeline->SetSpurBearbeitungsModus(SBM_InsertWaveSample);
  // The first reference covers 2 to 5 s, so the press at 7 s is on free ground and would insert a
  // second one if the empty name were not taken as a cancel.
  Press(Track, QPoint(X(7 * Sec), 50));
  EXPECT_EQ(All<TWaveReferenceCommand>(Track->FAddress).size(), 1u);
  EXPECT_EQ(Timeline->SpurBearbeitungsModus(), SBM_InsertWaveSample);
}

// The main window lets the mode start on a selected wave reference.
struct TFadeDownServices : TFakeServices {
  // With nothing selected the cast yields null and the answer is no; a volume point is turned down
  // the same way.
  bool CanAutoFadeDown(TCustomCommand* Selected) override {
    return dynamic_cast<TWaveReferenceCommand*>(Selected) != nullptr;
  }
};

// The selected reference on another track decides the times, the pressed track gets the points.
// For a command from 10 to 20 s the level is 1024 at 9 s, 257 from 10 to 20 s and 1024 again at 21
// s: a fade of one second lies outside each end.
TEST_F(WaveSpur, AutoFadeDownGroupsFourPointsAroundTheCommand) {
  TFadeDownServices services;
  SetTimelineServicesHook(&services);
  Timeline->SetSpurBearbeitungsModus(SBM_AutoFadeDown);  // nothing selected: the mode does not start
  EXPECT_EQ(Timeline->SpurBearbeitungsModus(), SBM_Normal);

  TWaveSpurControl* narrationTrack = AddWaveTrack(3);
  TStoreAccess edit(S(), true);
  ASSERT_TRUE(edit.Held());
  auto* narration = TCustomCommand::CreateCommand<TWaveReferenceCommand>(S());
  narration->SetAddress(narrationTrack->FAddress);
  narration->SetStartZeit(10 * Sec);
  narration->SetDauer(10 * Sec);
  S()->Select(narration);
  // The store is released before the mode change and the press, which does its own editing.
  edit.Release();
  Timeline->SetSpurBearbeitungsModus(SBM_AutoFadeDown);
  ASSERT_EQ(Timeline->SpurBearbeitungsModus(), SBM_AutoFadeDown);
  // The press at 5 s only picks the track; none of the four points is placed by it. The mode ends
  // after this one use.
  Press(Track, QPoint(X(5 * Sec), 50));
  EXPECT_EQ(Timeline->SpurBearbeitungsModus(), SBM_Normal);
  // The hook points to a local object, so the fixture's own services go back in before that object
  // is gone.
  SetTimelineServicesHook(&Services);
  auto points = All<TWaveVolumeCommand>(Track->FAddress);
  ASSERT_EQ(points.size(), 4u);
  const int64_t at[4] = {9 * Sec, 10 * Sec, 20 * Sec, 21 * Sec};
  const int32_t level[4] = {1024, 257, 257, 1024};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(points[i]->StartZeit(), at[i]) << i;
    EXPECT_EQ(points[i]->VolumeL(), level[i]) << i;
    EXPECT_EQ(points[i]->VolumeR(), level[i]) << i;
    // Checked besides the comparison below, because equal IDs alone would also be found if neither
    // command were in a group and both held the same negative value.
    EXPECT_GE(points[i]->TopGroupID(), 0) << i;
    EXPECT_EQ(points[i]->TopGroupID(), narration->TopGroupID()) << i;
  }
  EXPECT_TRUE(Project->Steps.contains(QStringLiteral("after:Volume auto-fade-down function")));
}

// ---- drops ----------------------------------------------------------------------------------------

TEST_F(WaveSpur, ADropInsertsOnEmptyGroundAndReplacesOnACommand) {
  // The drop takes the first usable sound file and its effect depends on what lies under the
  // pointer: free ground gets a new reference as long as the file, while a command there keeps its
  // place and settings and only changes its file.
  const QString a = Wav(QStringLiteral("a.wav"), 2.0);
  const QString b = Wav(QStringLiteral("b.wav"), 5.0);
  std::unique_ptr<QMimeData> text(new QMimeData);
  text->setText(QStringLiteral("no file"));
  // Dragged text may be accepted for some other purpose, but the hint must not offer to insert it.
  EXPECT_FALSE(Track->DragOverEvent(nullptr, text.get(), X(Sec), 50) && Track->FHint.startsWith(QStringLiteral("Insert")));

  // The text file comes first in the list and has to be passed over in favour of the WAV behind
  // it.
  std::unique_ptr<QMimeData> dropA(Files({Dir + QStringLiteral("/notes.txt"), a}));
  EXPECT_TRUE(Track->DragOverEvent(nullptr, dropA.get(), X(Sec), 50));
  EXPECT_TRUE(Track->FHint.startsWith(QStringLiteral("Insert: @"))) << Track->FHint.toStdString();
  EXPECT_TRUE(Track->FHint.endsWith(a));
  ASSERT_TRUE(Track->DragDropEvent(nullptr, dropA.get(), X(Sec), 50));
  auto refs = All<TWaveReferenceCommand>(Track->FAddress);
  ASSERT_EQ(refs.size(), 1u);
  TWaveReferenceCommand* c = refs[0];
  EXPECT_NEAR(double(c->Dauer()), 2.0 * Sec, 1000);
  {
    TStoreAccess edit(S(), true);
    ASSERT_TRUE(edit.Held());
    // A play-from other than 0 makes it visible whether the replacement below keeps the command's
    // settings.
    c->SetPlayFromPosition(Sec / 2);
  }
  // The start is read back from the command, because the drop placed it by pixel and it may differ
  // slightly from one second.
  const int64_t start = c->StartZeit();

  std::unique_ptr<QMimeData> dropB(Files({b}));
  EXPECT_TRUE(Track->DragOverEvent(nullptr, dropB.get(), X(start + Sec / 2), 50));
  EXPECT_TRUE(Track->FHint.startsWith(QStringLiteral("Replace @"))) << Track->FHint.toStdString();
  ASSERT_TRUE(Track->DragDropEvent(nullptr, dropB.get(), X(start + Sec / 2), 50));
  refs = All<TWaveReferenceCommand>(Track->FAddress);
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0]->WaveDateiName(), b);
  EXPECT_EQ(refs[0]->StartZeit(), start);
  EXPECT_EQ(refs[0]->PlayFromPosition(), Sec / 2);
}

// A double click on a wave command goes the way of every command: it becomes the actual command
// and the main window's editor table opens its editor (which keeps a locked timeline from
// editing); it opened the wave editor itself, past the lock.
TEST_F(WaveSpur, ADoubleClickOnACommandGoesThroughTheEditorTable) {
  struct TRecorder : ITrackMenusHook {
    // Records the call in place of opening an editor, so the test sees both the command and the
    // track that asked for it.
    void EditCommand(TCustomSpurControl* Track, TCustomCommand* Command) override { Edited.emplace_back(Track, Command); }
    std::vector<std::pair<TCustomSpurControl*, TCustomCommand*>> Edited;
  } recorder;
  SetTrackMenusHook(&recorder);
  TWaveReferenceCommand* c = Ref(Sec, 2 * Sec, Wav(QStringLiteral("edit.wav"), 2.0));
  QTest::mouseDClick(Track, Qt::LeftButton, {}, QPoint(X(2 * Sec), 50));
  QTest::mouseDClick(Track, Qt::LeftButton, {}, QPoint(X(5 * Sec), 50));  // free ground
  // The recorder lives on this stack frame, so the hook is cleared before the checks, one of which
  // can leave the test early.
  SetTrackMenusHook(nullptr);
  ASSERT_EQ(recorder.Edited.size(), 1u);
  EXPECT_EQ(recorder.Edited[0].first, Track);
  EXPECT_EQ(recorder.Edited[0].second, c);
  // Reading the current command takes read access; the test changes nothing here.
  TStoreAccess read(S(), false);
  ASSERT_TRUE(read.Held());
  EXPECT_EQ(S()->ActualCommand(), c);
}

// ---- painting -------------------------------------------------------------------------------------

TEST_F(WaveSpur, PaintsWaveformEnvelopePointsAndMutedColours) {
  // A rendered image is checked for the colour at chosen places. The same sound is used under two
  // names, .wav and .mp4, so the difference between a drawn waveform and a plain centre line comes
  // from the file name and not from the content.
  const QString wav = Wav(QStringLiteral("square.wav"), 4.0);
  const QString mp4 = Dir + QStringLiteral("/clip.mp4");
  QFile::copy(wav, mp4);
  Ref(0, 4 * Sec, wav);
  Ref(5 * Sec, 2 * Sec, mp4);
  {
    TStoreAccess edit(S(), true);
    ASSERT_TRUE(edit.Held());
    auto* p = TCustomCommand::CreateCommand<TWaveVolumeCommand>(S());
    p->SetAddress(Track->FAddress);
    p->SetStartZeit(2 * Sec);
    p->SetVolumeL(768);
    p->SetVolumeR(768);
    S()->Select(p);
  }

  QImage img = Render();
  const int h = Track->height();
  const int m = h / 2;
  // The envelope stands at full level before the point (as it plays) and at its level after it.
  const auto rowOf = [&](int x, QColor colour) {
    for (int y = 0; y < h; ++y)
      if (QColor(img.pixel(x, y)) == colour) return y;
    return -1;
  };
  const QColor envelope(0xFF, 0xE0, 0x40);
  EXPECT_LE(rowOf(X(Sec), envelope), 2);
  // Level 768 is a quarter below full, so the line sits a quarter of the way down the upper
  // drawing area: with height 100, 1 + 97 / 4 = row 25, give or take two rows.
  EXPECT_NEAR(rowOf(X(3 * Sec), envelope), 1 + (h - 3) / 4, 2);
  // The waveform of a loud sine reaches well away from the middle; the mp4 draws a centre line.
  const QColor wave(0x60, 0xD0, 0xE0);
  // Measures how far the waveform gets from the middle over half a second of columns. A single
  // column could fall on a quiet part of the wave, so the greatest distance counts.
  int reach = 0;
  for (int x = X(Sec / 2); x < X(Sec); ++x)
    for (int y = 0; y < h; ++y)
      if (QColor(img.pixel(x, y)) == wave) reach = std::max(reach, std::abs(y - h / 2));
  EXPECT_GT(reach, h / 4);
  EXPECT_EQ(QColor(img.pixel(X(6 * Sec), m)), wave);
  // The quarter row separates the centre line from a waveform: the line touches the middle row but
  // not this one.
  EXPECT_NE(QColor(img.pixel(X(6 * Sec), m / 2)), wave);
  // A selected point's handles are aqua.
  EXPECT_EQ(QColor(img.pixel(X(2 * Sec), m - (m * 768) / 1024)), QColor(0x00, 0xFF, 0xFF));
  // The sprites' key colour is transparent.
  for (int y = 0; y < h; ++y)
    for (int x = X(2 * Sec) - 4; x <= X(2 * Sec) + 4; ++x) ASSERT_NE(QColor(img.pixel(x, y)), QColor(0xFF, 0x00, 0xFF));

  // Muting goes through the mixer alone, so the next rendering has to ask for the state of the
  // address by itself.
  Mixer.SetMutedForAddress(Track->FAddress, true);
  img = Render();
  EXPECT_EQ(QColor(img.pixel(X(6 * Sec), m)), QColor(0x90, 0x90, 0x90));
}

}  // namespace

namespace {

using namespace mstest;

// ---- hit zones and drags --------------------------------------------------------------------------

class WaveSpurDrag : public WaveSpur {
 protected:
  // A selected wave reference at 2..8 s playing from 1 s, fades of 1 s, both levels at 512.
  TWaveReferenceCommand* DragSubject(const QString& File) {
    // Sets up the command the drag tests work on. Playing from 1 s leaves room to pull the start
    // to the left, and fades of 1 s put their handles at 3 s and 7 s, clear of the edges.
    // Everything else is unselected first, so a drag moves this command alone.
    TWaveReferenceCommand* w = Ref(2 * Sec, 6 * Sec, File);
    TStoreAccess edit(S(), true);
    EXPECT_TRUE(edit.Held());
    w->StreamingMediaDataObject()->CheckForUpdate();
    w->SetPlayFromPosition(Sec);
    w->SetFadeIn(Sec);
    w->SetFadeOut(Sec);
    w->SetVolumeL(512);
    w->SetVolumeR(512);
    S()->UnSelectAll();
    S()->Select(w);
    return w;
  }
};

// A table of drags, one for each part of a command that can be grabbed. The press must enter the
// expected state, and after the release every value is compared, so a drag that also changed a
// neighbouring value would fail. The start case shows a limit: 2 s to the left are asked for, but
// play-from reaches 0 after 1 s and the start stops at 1 s.
TEST_F(WaveSpurDrag, EachZoneStartsItsStateAndTheDragChangesItsValue) {
  const QString file = Wav(QStringLiteral("ten.wav"), 12.0, 2);
  ASSERT_EQ(Track->height(), 100);
  const int m = 50;
  struct Case {
    const char* Name;
    int64_t PressAt;  // position of the press (-1: the left edge + 3 px)
    int PressY;
    int64_t MoveBy;   // positions
    int MoveY;
    Qt::KeyboardModifiers Mods;
    TMehrSpurmodus State;
    const char* Undo;
    // Start, play-from, fade-in, fade-out, L, R after the drag.
    int64_t Start, PlayFrom, FadeIn, FadeOut;
    int32_t L, R;
  } const cases[] = {
      {"play-from", -1, 98, Sec, 98, Qt::NoModifier, msmWRMovePlayFromPosition, "Wave-command: playfrom position",
       2 * Sec, 2 * Sec, Sec, Sec, 512, 512},
      {"fade-in", 3 * Sec, 27, Sec / 2, 27, Qt::NoModifier, msmWRMoveFadeIn, "Wave-command: fade in",
       2 * Sec, Sec, 3 * Sec / 2, Sec, 512, 512},
      {"fade-out", 7 * Sec, 27, -Sec / 2, 27, Qt::NoModifier, msmWRMoveFadeOut, "Wave-command: fade out",
       2 * Sec, Sec, Sec, 3 * Sec / 2, 512, 512},
      {"volume L", 5 * Sec, 25, 0, 10, Qt::NoModifier, msmWRMoveVolumeL, "Wave-command: volume L",
       2 * Sec, Sec, Sec, Sec, 819, 819},
      {"volume R, Shift", 5 * Sec, 75, 0, 90, Qt::ShiftModifier, msmWRMoveVolumeR, "Wave-command: volume R",
       2 * Sec, Sec, Sec, Sec, 512, 819},
      // The start takes the play-from with it, which stops at 0.
      {"start", -1, m, -2 * Sec, m, Qt::NoModifier, msmMoveStartZeit, nullptr, Sec, 0, Sec, Sec, 512, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Old steps are dropped so that the undo texts found below belong to this case.
    Project->Steps.clear();
    TWaveReferenceCommand* w = DragSubject(file);
    const QPoint from(c.PressAt < 0 ? X(2 * Sec) + 3 : X(c.PressAt), c.PressY);
    // The distance is taken as pixels between two positions around 5 s and added to the pressed
    // column, so a press a few pixels inside an edge still moves by the full amount.
    const QPoint to(from.x() + (X(5 * Sec + c.MoveBy) - X(5 * Sec)), c.MoveY);
    Press(Track, from, c.Mods);
    EXPECT_EQ(Track->GetMehrSpurModus(), c.State);
    // The drag goes through a halfway point. Changes must be measured from the press: added up
    // over both moves, they would come to one and a half times the distance.
    Move(Track, QPoint(from.x() + (to.x() - from.x()) / 2, (from.y() + to.y()) / 2), c.Mods);
    Move(Track, to, c.Mods);
    Release(Track, to, c.Mods);
    EXPECT_NEAR(double(w->StartZeit()), double(c.Start), double(Sec) / 40);
    EXPECT_NEAR(double(w->PlayFromPosition()), double(c.PlayFrom), double(Sec) / 40);
    EXPECT_NEAR(double(w->FadeIn()), double(c.FadeIn), double(Sec) / 40);
    EXPECT_NEAR(double(w->FadeOut()), double(c.FadeOut), double(Sec) / 40);
    EXPECT_EQ(w->VolumeL(), c.L);
    EXPECT_EQ(w->VolumeR(), c.R);
    // The tolerance above would let a slightly negative play-from pass, so the lower limit is
    // checked on its own.
    EXPECT_GE(w->PlayFromPosition(), 0);
    if (c.Undo != nullptr) {
      EXPECT_TRUE(Project->Steps.contains(QStringLiteral("before:") + QLatin1String(c.Undo))) << Project->Steps.join('|').toStdString();
      EXPECT_TRUE(Project->Steps.contains(QStringLiteral("after:") + QLatin1String(c.Undo)));
    }
    TStoreAccess edit(S(), true);
    ASSERT_TRUE(edit.Held());
    // The next case makes its own command at the same place, so this one must be gone or it would
    // lie under the pointer too.
    w->DeleteCommand();
  }
}

// One drag on a point's handle changes two things: the rows give the level, 512 to 819, and the
// columns the time, 4 s to 4.5 s. The second case starts on the lower handle with Shift, so the
// left channel has to stay at 512.
TEST_F(WaveSpurDrag, APointsHandleDragsItsLevelAndPlace) {
  struct Case {
    int PressY, MoveY;
    Qt::KeyboardModifiers Mods;
    TMehrSpurmodus State;
    const char* Undo;
    int32_t L, R;
  } const cases[] = {
      {25, 10, Qt::NoModifier, msmWVMoveLPoints, "Volume-command: Move Left-channel", 819, 819},
      {75, 90, Qt::ShiftModifier, msmWVMoveRPoints, "Volume-command: Move Right-channel", 512, 819},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.PressY);
    Project->Steps.clear();
    TStoreAccess edit(S(), true);
    ASSERT_TRUE(edit.Held());
    auto* p = TCustomCommand::CreateCommand<TWaveVolumeCommand>(S());
    p->SetAddress(Track->FAddress);
    p->SetStartZeit(4 * Sec);
    p->SetVolumeL(512);
    p->SetVolumeR(512);
    // Released here because the press and the moves that follow edit the point themselves; the
    // cleanup takes a fresh access.
    edit.Release();
    const QPoint from(X(4 * Sec), c.PressY);
    const QPoint to(X(4 * Sec + Sec / 2), c.MoveY);
    Press(Track, from, c.Mods);
    EXPECT_EQ(Track->GetMehrSpurModus(), c.State);
    Move(Track, to, c.Mods);
    Release(Track, to, c.Mods);
    EXPECT_NEAR(double(p->StartZeit()), 4.5 * Sec, double(Sec) / 40);
    EXPECT_EQ(p->VolumeL(), c.L);
    EXPECT_EQ(p->VolumeR(), c.R);
    EXPECT_TRUE(Project->Steps.contains(QStringLiteral("before:") + QLatin1String(c.Undo))) << Project->Steps.join('|').toStdString();
    EXPECT_TRUE(Project->Steps.contains(QStringLiteral("after:") + QLatin1String(c.Undo)));
    TStoreAccess deletion(S(), true);
    ASSERT_TRUE(deletion.Held());
    p->DeleteCommand();
  }
}

}  // namespace

namespace {

using namespace mstest;

// The menu the track opens on a right click: which command it was opened for.
struct TMenusSeen : IWaveTrackMenus {
  void PopupMenu(TWaveSpurControl*, TCustomCommand* Command, const QPoint&) override {
    ++Count;
    Command_ = Command;
  }
  // Does nothing, so Count holds only the menus opened on the track's ground and commands.
  void HeaderPopupMenu(TWaveSpurControl*, const QPoint&) override {}
  int Count = 0;
  TCustomCommand* Command_ = nullptr;
};

// Guards against a point's handle taken by the wave reference under it: the point's rectangle
// was its class's sub-track row while it is painted over the whole height, so a click on its
// upper handle reached the reference. Both handles are found where the rendered image shows them.
TEST_F(WaveSpur, APointIsTakenAtTheCentreOfEachDrawnHandle) {
  // The handles are found by comparing two rendered images, with and without the point, so the
  // test follows the drawing instead of repeating its arithmetic. Then a right click and a left
  // press go to the centre of each handle, with a wave reference lying under it.
  const QString file = Wav(QStringLiteral("under.wav"), 12.0, 2);
  TMenusSeen menus;
  SetWaveTrackMenusHook(&menus);
  // The heights include a low and an odd one, where halving rounds. The levels cover both ends:
  // 1024 puts a handle at the outer edge and 0 puts it on the middle row.
  const struct {
    int Height;
    int32_t L, R;
  } cases[] = {
      {100, 900, 900}, {100, 1024, 1024}, {100, 512, 128}, {40, 900, 900}, {40, 0, 1024}, {161, 300, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "height " << c.Height << ", levels " << c.L << "/" << c.R);
    Track->FSpurPanel->Setze_Height(c.Height);
    QApplication::processEvents();
    ASSERT_EQ(Track->height(), c.Height);
    Track->Calculate_SubTrackSettings(true, true);  // as an opened project lays out the rows
    const QImage without = Render();
    TWaveVolumeCommand* p = nullptr;
    {
      TStoreAccess edit(S(), true);
      ASSERT_TRUE(edit.Held());
      p = TCustomCommand::CreateCommand<TWaveVolumeCommand>(S());
      p->SetAddress(Track->FAddress);
      p->SetStartZeit(5 * Sec);
      p->SetVolumeL(c.L);
      p->SetVolumeR(c.R);
      S()->UnSelectAll();
    }
    // The handles are what the point adds to the empty track beside its one-pixel line: the
    // rows changed two columns right of it, in two runs (upper and lower handle).
    const QImage with = Render();
    // Two columns to the right the point's vertical line no longer shows but its handles still do;
    // on the line's own column all rows would differ.
    const int side = X(5 * Sec) + 2;
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < with.height(); ++y) {
      // Joins neighbouring changed rows into one run, given as its first and last row. A handle
      // drawn over rows 3 to 7 becomes the pair 3 and 7, with its centre on row 5.
      if (with.pixel(side, y) == without.pixel(side, y)) continue;
      if (!runs.empty() && runs.back().second == y - 1)
        runs.back().second = y;
      else
        runs.push_back({y, y});
    }
    ASSERT_EQ(runs.size(), 2u) << "the handles are not drawn apart";
    // The reference lies under the whole point.
    TWaveReferenceCommand* w = Ref(2 * Sec, 6 * Sec, file);
    for (const auto& [top, bottom] : runs) {
      const int y = (top + bottom) / 2;
      // Widens from the side column in both directions as long as the pixels differ, which gives
      // the handle's full width on its middle row.
      int left = side, right = side;
      while (left > 0 && with.pixel(left - 1, y) != without.pixel(left - 1, y)) --left;
      while (right + 1 < with.width() && with.pixel(right + 1, y) != without.pixel(right + 1, y)) ++right;
      const QPoint centre((left + right) / 2, y);
      SCOPED_TRACE(testing::Message() << "handle at " << centre.x() << "," << centre.y());
      // A right click opens the point's menu and makes it current.
      menus = TMenusSeen();
      QContextMenuEvent menu(QContextMenuEvent::Mouse, centre, Track->mapToGlobal(centre));
      QApplication::sendEvent(Track, &menu);
      EXPECT_EQ(menus.Count, 1);
      EXPECT_EQ(menus.Command_, p);
      EXPECT_EQ(S()->ActualCommand(), p);
      // A left press takes the point's level, not the reference or the locator.
      Press(Track, centre);
      EXPECT_TRUE(p->Selected());
      EXPECT_FALSE(w->Selected());
      EXPECT_TRUE(Track->GetMehrSpurModus() == msmWVMoveLPoints || Track->GetMehrSpurModus() == msmWVMoveRPoints)
          << int(Track->GetMehrSpurModus());
      Release(Track, centre);
      TStoreAccess edit(S(), true);
      ASSERT_TRUE(edit.Held());
      // Clears the selection left by this handle, or the next one would begin with the point
      // already selected.
      S()->UnSelectAll();
    }
    TStoreAccess edit(S(), true);
    ASSERT_TRUE(edit.Held());
    p->DeleteCommand();
    w->DeleteCommand();
  }
  SetWaveTrackMenusHook(nullptr);
}

}  // namespace

namespace {

using namespace mstest;

// A range marked in the wave editor counts frames of its file: it is converted at the file's own
// rate, which may differ from the mixer's.
TEST(WaveEditorRange, ConvertsAtTheFilesOwnRate) {
  // A position is frames * Sec / rate. With 10'000'000 positions to the second, 44100 frames at
  // 48000 Hz are 9'187'500, where the mixer's rate could give a full second. A range marked
  // backwards is put in order, while an empty one or a rate of 0 is refused.
  struct Case {
    int64_t From, To;
    int32_t Rate;
    bool Ok;
    int64_t Start, Length;
  } const cases[] = {
      {44100, 88200, 44100, true, Sec, Sec},
      {48000, 96000, 48000, true, Sec, Sec},
      {44100, 88200, 48000, true, 9'187'500, 9'187'500},
      {88200, 44100, 44100, true, Sec, Sec},  // marked backwards
      {500, 500, 44100, false, 0, 0},
      {0, 100, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << ".." << c.To << " @" << c.Rate);
    TWaveEditorRange r;
    EXPECT_EQ(WaveEditorRangeToPositions(c.From, c.To, c.Rate, r), c.Ok);
    // After a refusal the contents of r are of no interest.
    if (!c.Ok) continue;
    EXPECT_EQ(r.Start, c.Start);
    EXPECT_EQ(r.Length, c.Length);
  }
}

// Frames 8000 to 24000 at 8000 Hz are the span from 1 s to 3 s, so play-from becomes 1 s and the
// length 2 s. The drop at 2 s lies inside the command, whose start has to stay where it was.
TEST_F(WaveSpur, ARangeDroppedOnACommandSetsItsPlayFromAndLength) {
  const QString a = Wav(QStringLiteral("ra.wav"), 2.0);
  const QString b = Wav(QStringLiteral("rb.wav"), 6.0);
  TWaveReferenceCommand* c = Ref(Sec, 2 * Sec, a);
  TWaveEditorRange range;
  ASSERT_TRUE(WaveEditorRangeToPositions(8000, 24000, 8000, range));
  ASSERT_TRUE(Track->DropAudioFile(b, X(2 * Sec), 50, &range));
  EXPECT_EQ(c->WaveDateiName(), b);
  EXPECT_EQ(c->StartZeit(), Sec);
  EXPECT_EQ(c->PlayFromPosition(), Sec);
  EXPECT_EQ(c->Dauer(), 2 * Sec);
}

// The wave editor's drag: the file with its marked area in frames at the file's rate.
struct TEditorDropCase {
  const char* Name;
  // Whether the drop falls on an existing command or on free ground, which decides if the marked
  // area counts at all.
  bool OnCommand;
  int64_t AreaStart, AreaStop;  // frames at 8000 Hz
  // Expected play-from and length in positions, after frames have been converted at 8000 per
  // second.
  int64_t WantPlayFrom, WantDauer;
};
// The cases follow one rule set. On free ground the area is ignored and the whole 6 s file goes
// in. On a command, the area 8000 to 24000 gives play-from 1 s and length 2 s; an area from 0 to
// 12000 sets the length to 1.5 s but leaves play-from; and 4000 to 4000 is empty, so only the file
// changes.
class WaveSpurEditorDrop : public WaveSpur, public testing::WithParamInterface<TEditorDropCase> {};

TEST_P(WaveSpurEditorDrop, MakesOrChangesAWaveReference) {
  const TEditorDropCase& k = GetParam();
  const QString file = Wav(QStringLiteral("editor.wav"), 6.0);
  TWaveReferenceCommand* c = k.OnCommand ? Ref(Sec, 2 * Sec, Wav(QStringLiteral("old.wav"), 2.0)) : nullptr;
  if (c) {
    TStoreAccess edit(S(), true);
    ASSERT_TRUE(edit.Held());
    // Half a second, unlike any start of an area in the table, so a kept play-from can be told
    // from one that was set.
    c->SetPlayFromPosition(Sec / 2);
  }
  TWaveEditorDragData d{file, k.AreaStart, k.AreaStop, 8000};
  // The data goes through its MIME form, so the writing and the reading of that format are covered
  // together with the drop.
  std::unique_ptr<QMimeData> mime(MakeWaveEditorDragMimeData(d));
  ASSERT_TRUE(Track->DragDropEvent(nullptr, mime.get(), X(k.OnCommand ? 2 * Sec : 5 * Sec), 50));
  const auto refs = All<TWaveReferenceCommand>(Track->FAddress);
  // One reference in either case: a new one on free ground, or the old one changed and not joined
  // by a second.
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0]->WaveDateiName(), file);
  EXPECT_EQ(refs[0]->PlayFromPosition(), k.WantPlayFrom);
  EXPECT_NEAR(double(refs[0]->Dauer()), double(k.WantDauer), double(Sec) / 8000);  // one frame
}

INSTANTIATE_TEST_SUITE_P(
    Areas, WaveSpurEditorDrop,
    testing::Values(TEditorDropCase{"FreeSpaceTakesTheWholeFile", false, 0, 0, 0, 6 * Sec},
                    TEditorDropCase{"FreeSpaceIgnoresTheArea", false, 8000, 16000, 0, 6 * Sec},
                    TEditorDropCase{"AnAreaSetsPlayFromAndDuration", true, 8000, 24000, Sec, 2 * Sec},
                    TEditorDropCase{"AnAreaFromZeroKeepsPlayFrom", true, 0, 12000, Sec / 2, Sec * 3 / 2},
                    TEditorDropCase{"WithoutAnAreaOnlyTheFileChanges", true, 4000, 4000, Sec / 2, 2 * Sec}),
    [](const auto& I) { return std::string(I.param.Name); });

// The four lines are file, area start, area end and rate, and here the end 5 comes before the
// start 10. The data also carries a usable file URL, and the track must not fall back on it: the
// drop is refused as a whole.
TEST_F(WaveSpur, AMalformedEditorDropIsRefusedAndLogged) {
  // Started before the drop, so that the refusal's message is recorded.
  lvtest::StartLogRecorder();
  std::unique_ptr<QMimeData> mime(new QMimeData);
  mime->setData(QString::fromLatin1(kWaveEditorDragMimeType), "x.wav\n10\n5\n8000");
  mime->setUrls({QUrl::fromLocalFile(Wav(QStringLiteral("x.wav"), 1.0))});
  EXPECT_FALSE(Track->DragDropEvent(nullptr, mime.get(), X(Sec), 50));
  EXPECT_TRUE(All<TWaveReferenceCommand>(Track->FAddress).empty());
  EXPECT_TRUE(lvtest::Logged(QStringLiteral("Refused a wave-editor drop: area end before its start")));
}

}  // namespace

namespace {

using namespace mstest;

// A drag on one handle applies the same change to both selected points. The pointer asks for 819 -
// 512 = 307 more, but the second point stands at 900 and has only 124 left to 1024, so both rise
// by 124 and keep their distance. The time moves by half a second for both.
TEST_F(WaveSpurDrag, DragsMoveEverySelectedCommandOfTheClass) {
  TStoreAccess edit(S(), true);
  ASSERT_TRUE(edit.Held());
  // Several commands can be selected together only in this mode, so it is switched on before the
  // two Select calls.
  S()->MultiSelect = true;
  auto* p1 = TCustomCommand::CreateCommand<TWaveVolumeCommand>(S());
  auto* p2 = TCustomCommand::CreateCommand<TWaveVolumeCommand>(S());
  for (auto [p, at, l] : {std::tuple{p1, 4 * Sec, 512}, std::tuple{p2, 8 * Sec, 900}}) {
    p->SetAddress(Track->FAddress);
    p->SetStartZeit(at);
    p->SetVolumeL(l);
    p->SetVolumeR(512);
    S()->Select(p);
  }
  edit.Release();
  // The first point's left handle up and half a second right: the second point limits the change.
  const QPoint from(X(4 * Sec), 25);
  const QPoint to(X(4 * Sec + Sec / 2), 10);
  Press(Track, from);
  ASSERT_EQ(Track->GetMehrSpurModus(), msmWVMoveLPoints);
  Move(Track, to);
  Release(Track, to);
  EXPECT_EQ(p1->VolumeL(), 512 + 124);
  EXPECT_EQ(p2->VolumeL(), 1024);
  // Without Shift the right channel of the dragged point follows the left one by the same limited
  // amount.
  EXPECT_EQ(p1->VolumeR(), 512 + 124);
  EXPECT_NEAR(double(p1->StartZeit()), 4.5 * Sec, double(Sec) / 40);
  EXPECT_NEAR(double(p2->StartZeit()), 8.5 * Sec, double(Sec) / 40);
}

}  // namespace

namespace {

using namespace mstest;

// Guards against a wave reference grabbed on empty ground: its body is hit only on the drawn
// waveform (one row beside it included) within its volume rows; elsewhere the press is the
// track's background and leaves the command alone.
TEST_F(WaveSpurDrag, TheBodyIsHitOnItsWaveformOnly) {
  // With both levels at 512 the command's rows run from 25 to 75. Row 15 lies above them, row 50
  // falls into the gap between the two channels, and rows 35 and 65 meet the drawn waves.
  const QString file = Wav(QStringLiteral("body.wav"), 12.0, 2);
  ASSERT_EQ(Track->height(), 100);
  const struct {
    const char* Name;
    int Y;
    bool Hit;
  } cases[] = {
      {"upper channel's peak", 35, true},
      {"lower channel's peak", 65, true},
      {"between the channels", 50, false},
      {"above the left level", 15, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWaveReferenceCommand* w = DragSubject(file);
    {
      TStoreAccess edit(S(), true);
      ASSERT_TRUE(edit.Held());
      // DragSubject returns the command selected. The selection is cleared here, because otherwise
      // Selected() would be true without a hit and the selected command's handles could take the
      // press.
      S()->UnSelectAll();
    }
    const QPoint at(X(5 * Sec), c.Y);
    Press(Track, at);
    EXPECT_EQ(w->Selected(), c.Hit);
    EXPECT_EQ(Track->GetMehrSpurModus(), c.Hit ? msmMoveCommand : msmIdle);
    Release(Track, at);
    TStoreAccess edit(S(), true);
    ASSERT_TRUE(edit.Held());
    w->DeleteCommand();
  }
}

// The fades cover 2 to 3 s and 7 to 8 s, so of the points at 2.5, 5 and 7.5 s the outer two belong
// to a fade. Dragging an edge shifts the point in that edge's fade and leaves the other two
// exactly where they were, although all are selected.
TEST_F(WaveSpurDrag, TheEdgesTakeTheSelectedPointsOfTheirFadesAlong) {
  const QString file = Wav(QStringLiteral("edges.wav"), 12.0, 2);
  TWaveReferenceCommand* w = DragSubject(file);
  TStoreAccess edit(S(), true);
  ASSERT_TRUE(edit.Held());
  // DragSubject has already selected the command; with this mode on, the points join it in the
  // selection instead of taking its place.
  S()->MultiSelect = true;
  std::vector<TWaveVolumeCommand*> points;
  for (int64_t at : {25 * Sec / 10, 5 * Sec, 75 * Sec / 10}) {
    auto* p = TCustomCommand::CreateCommand<TWaveVolumeCommand>(S());
    p->SetAddress(Track->FAddress);
    p->SetStartZeit(at);
    S()->Select(p);
    points.push_back(p);
  }
  edit.Release();
  // Drags along one row by a span of time, turned into pixels in the same way as in the zone test.
  const auto drag = [&](QPoint From, int64_t By) {
    const QPoint to(From.x() + (X(5 * Sec + By) - X(5 * Sec)), From.y());
    Press(Track, From);
    Move(Track, to);
    Release(Track, to);
  };
  // Three pixels inside the right edge on the middle row, which grabs the end and not a fade
  // handle or a level line.
  drag(QPoint(X(8 * Sec) - 3, 50), Sec);  // the end, 1 s right
  EXPECT_NEAR(double(w->Dauer()), 7.0 * Sec, double(Sec) / 20);
  EXPECT_NEAR(double(points[2]->StartZeit()), 8.5 * Sec, double(Sec) / 20);
  EXPECT_EQ(points[1]->StartZeit(), 5 * Sec);
  EXPECT_EQ(points[0]->StartZeit(), 25 * Sec / 10);
  // The second drag builds on the result of the first: the command now lasts 7 s, and pulling its
  // start left by half a second is possible because play-from still has 1 s to give.
  drag(QPoint(X(2 * Sec) + 3, 50), -Sec / 2);  // the start, half a second left
  EXPECT_NEAR(double(w->StartZeit()), 1.5 * Sec, double(Sec) / 20);
  EXPECT_NEAR(double(points[0]->StartZeit()), 2.0 * Sec, double(Sec) / 20);
  EXPECT_EQ(points[1]->StartZeit(), 5 * Sec);
}

}  // namespace

namespace {

using namespace mstest;

// With Ctrl held, the point goes to the wave track under the pointer: its address becomes 3. The
// level stays at 512 although the pointer moves over other rows, and the start stays because the
// column does not change.
TEST_F(WaveSpurDrag, CtrlDragsAPointToTheWaveTrackUnderThePointer) {
  TWaveSpurControl* other = AddWaveTrack(3);
  // The new track needs its place in the layout before mapTo can turn a point on it into timeline
  // coordinates.
  QApplication::processEvents();
  TStoreAccess edit(S(), true);
  ASSERT_TRUE(edit.Held());
  auto* p = TCustomCommand::CreateCommand<TWaveVolumeCommand>(S());
  p->SetAddress(Track->FAddress);
  p->SetStartZeit(4 * Sec);
  p->SetVolumeL(512);
  p->SetVolumeR(512);
  edit.Release();
  const QPoint from(X(4 * Sec), 25);
  Press(Track, from);
  ASSERT_EQ(Track->GetMehrSpurModus(), msmWVMoveLPoints);
  // The pointer over the other wave track, in the track's own coordinates.
  const QPoint over = Track->mapFrom(Timeline.get(), other->mapTo(Timeline.get(), QPoint(from.x(), 20)));
  // The events still go to the track where the press began, as during a real drag, so the target
  // is given by coordinates outside that track's own area.
  Move(Track, over, Qt::ControlModifier);
  Release(Track, over, Qt::ControlModifier);
  EXPECT_EQ(p->Address(), 3);
  EXPECT_EQ(p->VolumeL(), 512) << "Ctrl changes the address, not the level";
  EXPECT_EQ(p->StartZeit(), 4 * Sec);
}

}  // namespace

namespace {

using namespace mstest;

// Two widths are compared, 2 s and a tenth of a second. For both the command is selected and
// current, so its width in pixels is the one reason for the handles to be missing.
TEST_F(WaveSpur, TheCurrentCommandShowsItsHandlesFromSixteenPixels) {
  const QString file = Wav(QStringLiteral("handles.wav"), 4.0);
  struct Case {
    int64_t Dauer;
    bool Handles;
  } const cases[] = {{2 * Sec, true}, {Sec / 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Dauer);
    TWaveReferenceCommand* w = Ref(Sec, c.Dauer, file);
    {
      TStoreAccess edit(S(), true);
      ASSERT_TRUE(edit.Held());
      S()->UnSelectAll();
      S()->Select(w);
      S()->SetActualCommand(w);
    }
    // Makes sure that the timeline's scale puts the two cases on either side of the limit; with
    // another zoom the pixel checks below would test the wrong thing.
    ASSERT_EQ(X(Sec + c.Dauer) - X(Sec) > 15, c.Handles);
    const QImage img = Render();
    // The play-from handle: white inside a red frame at the bottom left.
    const int h = Track->height();
    // Compared with c.Handles instead of being expected outright, so the narrow command must show
    // neither the white inside nor the red frame.
    EXPECT_EQ(QColor(img.pixel(X(Sec) + 2, h - 3)) == QColor(Qt::white), c.Handles);
    EXPECT_EQ(QColor(img.pixel(X(Sec), h - 6)) == QColor(Qt::red), c.Handles);
    TStoreAccess edit(S(), true);
    ASSERT_TRUE(edit.Held());
    w->DeleteCommand();
  }
}

}  // namespace

namespace {

using namespace mstest;

// The header's meters follow the mixer's peak sets of the address: a viewer shows while its set is
// in use, and the group while any viewer does.
TEST_F(WaveSpur, TheHeaderMetersFollowTheAddressesPeakSets) {
  // The track listens to address 2, and that address's set 1 is switched on and off. Each change
  // shows in the header only after the next feed call, so a feed comes before each group of
  // checks.
  Track->SetAddress(2);
  TFrame_MultiAudioSamplePeakDataViewer* multi = Track->FMultiAudioSamplePeakDataViewer;
  ASSERT_NE(multi, nullptr);
  WaveTracks_FeedPeakViewers(Timeline.get(), &Mixer, false);
  // isVisibleTo asks whether the widget would show if its parent did, so the result does not
  // depend on whether the header itself is on the screen.
  EXPECT_FALSE(multi->isVisibleTo(multi->parentWidget()));
  TWavePeakDataSet* set = Mixer.GetPeakDataSetForAddress(2, 1);
  ASSERT_NE(set, nullptr);
  Mixer.PeakDataUpdateConfiguration(set, true, 50);
  ASSERT_TRUE(set->IsInUse());
  WaveTracks_FeedPeakViewers(Timeline.get(), &Mixer, false);
  EXPECT_TRUE(multi->isVisibleTo(multi->parentWidget()));
  EXPECT_TRUE(multi->GetViewer(1)->isVisibleTo(multi));
  EXPECT_FALSE(multi->GetViewer(0)->isVisibleTo(multi));
  // As the only viewer shown, it takes the whole width of the group.
  EXPECT_EQ(multi->GetViewer(1)->width(), multi->width());
  EXPECT_DOUBLE_EQ(multi->GetViewer(1)->PeakSample(0), 0.0) << "silence while the transport does not play";
  Mixer.PeakDataUpdateConfiguration(set, false, 50);
  WaveTracks_FeedPeakViewers(Timeline.get(), &Mixer, false);
  EXPECT_FALSE(multi->isVisibleTo(multi->parentWidget()));
}

}  // namespace

namespace {

using namespace mstest;

// The parts of a description that the track's hint is made of. The hover test passes them to
// GetModeDescription to build the text it expects, so the set must match the one used for the tool
// tip.
constexpr TGetModeDescriptionLevels kAllHintLevels =
    GmdlSet(gmdlFirst) | GmdlSet(gmdlMiddle) | GmdlSet(gmdlLast);

// One wave reference (or, with Point set, a volume point at Start with both levels at Level).
struct THoverCommand {
  // For a point only the start is used here; the length and the fades are ignored.
  int64_t Start, Dauer, FadeIn, FadeOut;
  int32_t Level;
  bool Selected;
  // Defaults to a wave reference, so the rows of the table name it just for points.
  bool Point = false;
};
// Where the pointer rests over two overlapping commands, and what a press there would do: the
// state, the command that takes it (-1: none, the hint stays empty) and a line of its hint.
struct THoverCase {
  const char* Name;
  TSBMModus EditMode;
  THoverCommand Cmd[2];
  int32_t Current;  // the store's current command before the pointer came (-1: none)
  int64_t At;
  // Dx is in pixels from the column of At and moves the pointer onto the handle itself. A fade-in
  // handle is met 3 pixels left of the end of the fade, a fade-out handle 3 pixels right of its
  // beginning. For the command at 5 s with a fade-in of 1 s that is X(6 s) - 3.
  int32_t Dx, Y;
  TMehrSpurmodus Want;
  // Index into Cmd, as is Current.
  int32_t Taker;
  const char* Line;
};

// Lets googletest print a case by its name in place of the raw bytes of the struct.
void PrintTo(const THoverCase& C, std::ostream* Os) { *Os << C.Name; }

class WaveSpurHover : public WaveSpur, public testing::WithParamInterface<THoverCase> {
 protected:
  // Sends a move with no button down, which is what separates resting over the track from dragging
  // on it.
  void Hover(QPoint P) {
    QMouseEvent e(QEvent::MouseMove, P, Track->mapToGlobal(P), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Track, &e);
  }
};

// Checks that hovering and pressing agree. The pointer's move must announce a state, make the
// right command current and show its hint; the press at the same pixel must then enter that state
// on that command. If the two searched in a different order, overlapping commands would be
// promised one thing and given another.
TEST_P(WaveSpurHover, ThePointerFindsWhatAPressThereTakes) {
  const THoverCase& k = GetParam();
  ASSERT_EQ(Track->height(), 100);
  Timeline->SetSpurBearbeitungsModus(k.EditMode);
  // Two files, so the hint tells which command it is about.
  const QString files[2] = {Wav(QStringLiteral("first.wav"), 12.0, 2),
                            Wav(QStringLiteral("second.wav"), 12.0, 2)};
  TCustomCommand* cmds[2] = {nullptr, nullptr};
  {
    TStoreAccess edit(S(), true);
    ASSERT_TRUE(edit.Held());
    S()->UnSelectAll();
    S()->MultiSelect = true;
    for (int i = 0; i < 2; ++i) {
      const THoverCommand& d = k.Cmd[i];
      if (d.Point) {
        auto* p = TCustomCommand::CreateCommand<TWaveVolumeCommand>(S());
        p->SetAddress(Track->FAddress);
        p->SetStartZeit(d.Start);
        p->SetVolumeL(d.Level);
        p->SetVolumeR(d.Level);
        cmds[i] = p;
      } else {
        auto* w = TCustomCommand::CreateCommand<TWaveReferenceCommand>(S());
        w->SetAddress(Track->FAddress);
        w->SetStartZeit(d.Start);
        w->SetDauer(d.Dauer);
        w->SetWaveDateiName(files[i]);
        w->StreamingMediaDataObject()->CheckForUpdate();
        w->SetFadeIn(d.FadeIn);
        w->SetFadeOut(d.FadeOut);
        w->SetVolumeL(d.Level);
        w->SetVolumeR(d.Level);
        cmds[i] = w;
      }
      if (d.Selected) S()->Select(cmds[i]);
    }
    // Set after the Select calls, so that the case alone decides which command is current when the
    // pointer arrives.
    S()->SetActualCommand(k.Current >= 0 ? cmds[k.Current] : nullptr);
  }
  const QPoint at(X(k.At) + k.Dx, k.Y);
  Hover(at);
  TCustomCommand* taker = k.Taker >= 0 ? cmds[k.Taker] : nullptr;
  EXPECT_EQ(Track->NextMehrSpurModus(), k.Want) << int(Track->NextMehrSpurModus());
  // With no taker the test ends at the empty hint. No press follows, since in the insert mode it
  // would make a new point.
  if (taker == nullptr) {
    EXPECT_TRUE(Track->toolTip().isEmpty()) << Track->toolTip().toStdString();
    return;
  }
  // Resting the pointer is enough to make the command current; nothing has been pressed yet.
  EXPECT_EQ(S()->ActualCommand(), taker);
  EXPECT_EQ(Track->toolTip().toStdString(), taker->GetModeDescription(k.Want, kAllHintLevels).toStdString());
  // The comparison above uses the command's own description and would hold for a wrong text as
  // well, so a fixed piece of the hint is looked for too.
  EXPECT_TRUE(Track->toolTip().contains(QString::fromLatin1(k.Line))) << Track->toolTip().toStdString();
  // The press does what the hint promised, on the same command.
  const size_t points = All<TWaveVolumeCommand>(Track->FAddress).size();
  Press(Track, at);
  EXPECT_EQ(Track->GetMehrSpurModus(), k.Want) << int(Track->GetMehrSpurModus());
  EXPECT_EQ(S()->ActualCommand(), taker);
  Release(Track, at);
  EXPECT_EQ(All<TWaveVolumeCommand>(Track->FAddress).size(), points) << "a handle is taken, no point is made";
}

// Levels: 512 puts the upper level line at row 25 and its fade handles on rows 25..29, inside the
// waveform of the other command (rows 2..47 of the left channel) whose own lines lie elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Zones, WaveSpurHover,
    testing::Values(
        // The later command's fade-in handle lies over the earlier one's waveform.
        THoverCase{"LaterHandleOverEarlierBody",
                   SBM_Normal,
                   {{2 * Sec, 6 * Sec, 0, 0, 768, true}, {5 * Sec, 4 * Sec, Sec, 0, 512, true}},
                   -1,
                   6 * Sec,
                   -3,
                   27,
                   msmWRMoveFadeIn,
                   1,
                   "Fade-in: "},
        // The earlier command's fade-out handle lies over the later one's waveform.
        THoverCase{"EarlierHandleOverLaterBody",
                   SBM_Normal,
                   {{2 * Sec, 4 * Sec, 0, Sec, 512, true}, {4 * Sec, 6 * Sec, 0, 0, 768, true}},
                   -1,
                   5 * Sec,
                   3,
                   27,
                   msmWRMoveFadeOut,
                   0,
                   "Fade-out: "},
        // A selected command's level line over an unselected one's waveform.
        THoverCase{"UnselectedBodyUnderASelectedHandle",
                   SBM_Normal,
                   {{2 * Sec, 6 * Sec, 0, 0, 1024, false}, {4 * Sec, 5 * Sec, 0, 0, 512, true}},
                   -1,
                   6 * Sec,
                   0,
                   25,
                   msmWRMoveVolumeL,
                   1,
                   "Volume L: "},
        // The current command is asked first: its body before the later command's.
        THoverCase{"CurrentBodyBeforeTheOther",
                   SBM_Normal,
                   {{2 * Sec, 6 * Sec, 0, 0, 1024, false}, {4 * Sec, 6 * Sec, 0, 0, 1024, false}},
                   0,
                   6 * Sec,
                   0,
                   35,
                   msmMoveCommand,
                   0,
                   "first.wav"},
        // ... and before a handle of another command lying over it.
        THoverCase{"CurrentBodyBeforeAnotherHandle",
                   SBM_Normal,
                   {{2 * Sec, 6 * Sec, 0, 0, 1024, false}, {5 * Sec, 4 * Sec, Sec, 0, 512, true}},
                   0,
                   6 * Sec,
                   -3,
                   27,
                   msmMoveCommand,
                   0,
                   "first.wav"},
        THoverCase{"PlayFromHandle",
                   SBM_Normal,
                   {{2 * Sec, 6 * Sec, 0, 0, 1024, true}, {9 * Sec, Sec, 0, 0, 1024, false}},
                   -1,
                   2 * Sec,
                   3,
                   98,
                   msmWRMovePlayFromPosition,
                   0,
                   "Playing from: "},
        // Inserting points: a point's handle is still taken, a reference's body is where a press
        // makes a new point, so nothing is hinted there.
        THoverCase{"PointHandleWhileInsertingPoints",
                   SBM_InsertWaveVolumePoints,
                   {{2 * Sec, 6 * Sec, 0, 0, 1024, false}, {4 * Sec, 0, 0, 0, 512, false, true}},
                   -1,
                   4 * Sec,
                   0,
                   25,
                   msmWVMoveLPoints,
                   1,
                   "Left: "},
        THoverCase{"NoBodyWhileInsertingPoints",
                   SBM_InsertWaveVolumePoints,
                   {{2 * Sec, 6 * Sec, 0, 0, 1024, true}, {9 * Sec, Sec, 0, 0, 1024, false}},
                   -1,
                   5 * Sec,
                   0,
                   35,
                   msmIdle,
                   -1,
                   ""}),
    [](const auto& I) { return std::string(I.param.Name); });

}  // namespace
