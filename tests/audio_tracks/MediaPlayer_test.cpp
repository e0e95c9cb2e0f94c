// The media player window: switching on reads the disc's track list, the timer step shows the
// track and times, track jumps and step buttons move by the documented amounts, a refused open
// leaves the window OFF with its reason shown (it used to keep the button down), and a real
// file plays through GStreamer.

#include "audio_tracks/Form_MediaPlayer.h"

#include "../audio/AudioFixture.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "playback/GlobalMedia_Fakes.h"
#include "ui/QMT_Components.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace {

using namespace lvtest;

// A scripted device: positions move only when the test or a seek moves them.
struct TFakeBackend final : IMediaPlayerBackend {
  // The name goes into Opened before the refusal is decided, so Opened counts attempts, not
  // successes. A refused open leaves IsOpen, M and CD as they were, and its error text carries the
  // file name so that a test can find it on the window.
  bool Open(const QString& FileName, bool IsCD, QString& ErrorText) override {
    Opened << FileName;
    if (FailOpen) {
      ErrorText = QStringLiteral("cannot open ") + FileName;
      return false;
    }
    IsOpen = true;
    M = mpStopped;
    CD = IsCD;
    return true;
  }
  void Close() override {
    IsOpen = false;
    M = mpNotReady;
  }
  // Starting goes through Resume, so Resumes and the BeforeResume hook see a start whichever of
  // the two calls the window makes.
  void Play() override { Resume(); }
  void Pause() override { M = mpPaused; }
  void Resume() override {
    // The hook has to run before the mode changes: it shows what the rest of the program looks
    // like at the moment the player is about to start.
    if (BeforeResume) BeforeResume();
    ++Resumes;
    M = mpPlaying;
  }
  void Stop() override { M = mpStopped; }
  // Both ends are accepted, 0 and Len. A position outside them is dropped rather than clamped, so
  // Pos keeps its old value.
  void SetPosition(int64_t P) override {
    if (P >= 0 && P <= Len) Pos = P;
  }
  int64_t Position() override { return Pos; }
  int64_t Length() override { return Len; }
  // A closed device has no tracks, an open file has one, and an open disc has one for each entry
  // of Starts. TrackPosition and TrackLength check their 1-based number against this count and
  // return 0 outside it.
  int32_t Tracks() override { return IsOpen ? (CD ? int32_t(Starts.size()) : 1) : 0; }
  int64_t TrackPosition(int32_t T) override {
    return T >= 1 && T <= Tracks() ? (CD ? Starts[size_t(T - 1)] : 0) : 0;
  }
  // A track ends where the next one starts, and the last one ends at Len. With the default Starts,
  // track 2 lasts 200,000 - 62,000 = 138,000 ms and track 3 lasts 300,000 - 200,000 = 100,000 ms;
  // the single track of a file lasts the whole Len.
  int64_t TrackLength(int32_t T) override {
    return T >= 1 && T <= Tracks() ? (T < Tracks() ? TrackPosition(T + 1) : Len) - TrackPosition(T) : 0;
  }
  TMediaPlayerMode Mode() override { return M; }
  void Eject() override { ++Ejects; }
  void CloseDoor() override { ++DoorCloses; }

  TMediaPlayerMode M = mpNotReady;
  bool IsOpen = false, CD = false, FailOpen = false;
  int64_t Pos = 0, Len = 300'000;
  // Track starts in ms, in ascending order, since TrackLength subtracts neighbours. The first one
  // is not 0, which leaves a stretch of 2 s before track 1 where a title time is negative.
  std::vector<int64_t> Starts{2'000, 62'000, 200'000};
  int32_t Resumes = 0, Ejects = 0, DoorCloses = 0;
  QStringList Opened;
  std::function<void()> BeforeResume;
};

// Runs the real window over a scripted device and a settings folder of its own. The window owns
// the device; F only points into it and is valid as long as the window it was made with.
class MediaPlayer : public testing::Test {
 protected:
  // The settings folder is redirected before the window is made, because a new window takes its
  // drive and media file from the settings.
  void SetUp() override {
    Root = NewTempDir(QStringLiteral("mediaplayer"));
    SavedConfig = ConfigurationFolder;
    ConfigurationFolder = Root + QStringLiteral("/Configuration/");
    SetGlobalSettingsFolder(ConfigurationFolder, QStringLiteral("lumaVISO_test"));
    MakeWindow();
  }
  // The window goes before the settings are closed and the folder is put back, the reverse of
  // SetUp.
  void TearDown() override {
    W.reset();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
    ConfigurationFolder = SavedConfig;
  }
  // Takes the raw pointer before the device is moved into the window, as the unique_ptr is empty
  // afterwards. When a window already exists, the new one is built first and the assignment then
  // destroys the old one, so F has to be read anew after each call.
  void MakeWindow() {
    auto fake = std::make_unique<TFakeBackend>();
    F = fake.get();
    W = std::make_unique<TFormMediaPlayer>(nullptr, std::move(fake), QStringList{QStringLiteral("/dev/sr0")});
    W->FormCreate(W.get());
  }
  // The click handler is called directly, without a mouse event, so the button is put down first
  // to stand for the press that switches on.
  void SwitchOn() {
    W->SpeedButton_MediaPlayerOnOff->SetDown(true);
    W->SpeedButton_MediaPlayerOnOffClick();
  }
  QString Pos() const { return W->MouseUpDownEdit_Position->text(); }

  QString Root, SavedConfig;
  TFakeBackend* F = nullptr;
  std::unique_ptr<TFormMediaPlayer> W;
};

TEST_F(MediaPlayer, ADiscOfThreeTracksListsThemAndShowsTheTrackOfThePosition) {
  SwitchOn();
  ASSERT_TRUE(W->IsOn());
  EXPECT_EQ(F->Opened, QStringList{QStringLiteral("/dev/sr0")});
  ASSERT_EQ(W->ListBox_AudioTracks->count(), 3);
  EXPECT_EQ(W->ListBox_AudioTracks->item(0)->text(), QStringLiteral("1 - [ ") + MSecToTimeText_HMS(2'000) +
                                                         QStringLiteral("  -  ") + MSecToTimeText_MS(60'000) +
                                                         QStringLiteral(" ]"));
  // The last track runs to the end of the medium.
  EXPECT_TRUE(
      W->ListBox_AudioTracks->item(2)->text().endsWith(MSecToTimeText_MS(100'000) + QStringLiteral(" ]")));
  EXPECT_EQ(W->Panel_TotalTracks->text(), QStringLiteral("3"));
  EXPECT_EQ(W->SpeedButton_MediaPlayerOnOff->text(), QStringLiteral("ON"));

  // Before the first track's start: track 1 with a negative title time; no jump moves.
  W->Timer_MediaPlayerTimer();
  EXPECT_EQ(W->MouseUpDownEdit_TrackNr->text(), QStringLiteral("1"));
  EXPECT_TRUE(W->MouseUpDownEdit_TitlePosition->text().startsWith(QLatin1Char('-')));
  W->JumpTrack(true);
  W->JumpTrack(false);
  EXPECT_EQ(F->Pos, 0);

  // 70,000 lies in track 2, which runs from 62,000 to 200,000: 8,000 into the title, 130,000 to
  // its end, and 300,000 - 70,000 = 230,000 to the end of the disc.
  F->Pos = 70'000;
  W->Timer_MediaPlayerTimer();
  EXPECT_EQ(W->MouseUpDownEdit_TrackNr->text(), QStringLiteral("2"));
  EXPECT_EQ(W->ListBox_AudioTracks->currentRow(), 1);
  EXPECT_EQ(W->MouseUpDownEdit_TitlePosition->text(), MSecToTimeText_HMS(8'000));
  EXPECT_EQ(W->MouseUpDownEdit_TitleRest->text(), MSecToTimeText_HMS(130'000));
  EXPECT_EQ(Pos(), MSecToTimeText_HMS(70'000));
  EXPECT_EQ(W->MouseUpDownEdit_Rest->text(), MSecToTimeText_HMS(230'000));
}

// From and Want are device positions in ms; Next chooses the direction of the jump.
struct JumpCase {
  int64_t From;
  bool Next;
  int64_t Want;
};
class MediaPlayerJump : public MediaPlayer, public testing::WithParamInterface<JumpCase> {};

TEST_P(MediaPlayerJump, GoesToTheTrackStartTheRuleNames) {
  SwitchOn();
  // No timer tick runs between setting the position and the jump, so the jump has to start from
  // the device's own position and not from the track last displayed.
  F->Pos = GetParam().From;
  W->JumpTrack(GetParam().Next);
  EXPECT_EQ(F->Pos, GetParam().Want);
}

// The two cases around 62,000 fix the limit: 400 ms into track 2 goes back to track 1, while
// exactly 500 ms already counts as later. Track 1 has nothing before it, so 100 ms into it still
// leads to its own start at 2,000.
INSTANTIATE_TEST_SUITE_P(Tracks, MediaPlayerJump,
                         testing::Values(JumpCase{62'400, false, 2'000},   // within 500 ms: the track before
                                         JumpCase{62'500, false, 62'000},  // later: the track's own start
                                         JumpCase{2'100, false, 2'000},    // track 1: its start
                                         JumpCase{70'000, true, 200'000},  // next
                                         JumpCase{250'000, true, 250'000}  // next on the last does nothing
                                         ));

// The fake's position stands still while it plays, so each change of Pos here comes from a step
// click.
TEST_F(MediaPlayer, StepClicksMoveOneSecondTwentyTimesThenTwoAndPauseAPlayingPlayerWhileHeld) {
  SwitchOn();
  F->Pos = 100'000;
  W->SpeedButton_MediaPlayer_PlayClick();
  ASSERT_TRUE(W->MediaPlayerPlaying);
  // Holding a step button stops the device but has to remember that it was playing, since the
  // release starts it again.
  W->SpeedButton_MediaPlayer_BackwardVorwardMouseDown();
  EXPECT_EQ(F->M, mpStopped);
  // Twenty steps of 1,000 ms lead from 100,000 to 120,000; the twenty-first is the first of 2,000
  // ms.
  for (int i = 0; i < 20; ++i) W->SpeedButton_MediaPlayer_VorwardClick();
  EXPECT_EQ(F->Pos, 120'000);
  W->SpeedButton_MediaPlayer_VorwardClick();
  EXPECT_EQ(F->Pos, 122'000);
  W->SpeedButton_MediaPlayer_BackwardVorwardMouseUp();
  EXPECT_EQ(F->M, mpPlaying);

  // A new press starts counting again, backwards as well.
  W->SpeedButton_MediaPlayer_BackwardVorwardMouseDown();
  // From 122,000 one step back gives 121,000. Had the count of the previous press carried on, this
  // step would be 2,000 ms and end at 120,000.
  W->SpeedButton_MediaPlayer_BackwardClick();
  EXPECT_EQ(F->Pos, 121'000);
  W->SpeedButton_MediaPlayer_BackwardVorwardMouseUp();
}

TEST_F(MediaPlayer, APageChangeIsRefusedWhilePlayingAndReopensTheNewPagesSourceOtherwise) {
  // The file name is entered before the page changes, because the change itself opens the new
  // page's source while the player is on.
  W->Edit_MediaFile->setText(QStringLiteral("/music/a.wav"));
  SwitchOn();
  W->SpeedButton_MediaPlayer_PlayClick();
  W->PageControl_MediaPlayer->setCurrentWidget(W->TabSheet_MediaFile);
  // The refusal shows as the page control being back on the disc page after setCurrentWidget has
  // asked for the other one.
  EXPECT_EQ(W->PageControl_MediaPlayer->currentWidget(), W->TabSheet_AudioCD);
  W->SpeedButton_MediaPlayer_StopClick();
  W->PageControl_MediaPlayer->setCurrentWidget(W->TabSheet_MediaFile);
  EXPECT_EQ(W->PageControl_MediaPlayer->currentWidget(), W->TabSheet_MediaFile);
  EXPECT_EQ(F->Opened.last(), QStringLiteral("/music/a.wav"));
  EXPECT_TRUE(W->IsOn());
  // The disc's three entries are gone, and the file's single track is not listed in their place.
  EXPECT_EQ(W->ListBox_AudioTracks->count(), 0);
}

TEST_F(MediaPlayer, EjectActsOnlyWhileOnAndClosesAnOpenTray) {
  W->SpeedButton_MediaPlayer_EjectClick();
  // The sum is 0 only if neither call reached the device, so one check covers both directions of
  // the tray.
  EXPECT_EQ(F->Ejects + F->DoorCloses, 0);
  SwitchOn();
  W->SpeedButton_MediaPlayer_EjectClick();
  EXPECT_EQ(F->Ejects, 1);
  // The fake's Eject only counts, so the open tray is set by hand. The window learns of it in the
  // timer step, and that is what turns the next click from ejecting into closing the door.
  F->M = mpOpen;
  W->Timer_MediaPlayerTimer();
  EXPECT_EQ(Pos(), QStringLiteral("MEDIA"));
  EXPECT_EQ(W->MouseUpDownEdit_Rest->text(), QStringLiteral("OPEN"));
  EXPECT_TRUE(W->MediaPlayerOpen);
  W->SpeedButton_MediaPlayer_EjectClick();
  EXPECT_EQ(F->DoorCloses, 1);
  // The first ready tick rereads the disc.
  F->M = mpStopped;
  // Taken before the tick, so that the comparison counts only the open made by that tick, whatever
  // the earlier steps opened.
  const qsizetype opens = F->Opened.size();
  W->Timer_MediaPlayerTimer();
  EXPECT_EQ(F->Opened.size(), opens + 1);
  EXPECT_FALSE(W->MediaPlayerOpen);
}

TEST_F(MediaPlayer, ATypedDisplayIsKeptUntilLeftThenSought) {
  W->show();
  W->activateWindow();
  SwitchOn();
  // Only a widget of the active window takes the focus, and the activation comes as an event.
  QDeadlineTimer active(30000);
  while (QApplication::activeWindow() != W.get() && !active.hasExpired())
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_EQ(QApplication::activeWindow(), W.get()) << "the player's window never became active";
  W->MouseUpDownEdit_Position->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), W->MouseUpDownEdit_Position);
  W->MouseUpDownEdit_Position->setText(QStringLiteral("0:01:30"));
  // Set by hand along with the text, to stand for a user's typing. The tick below would otherwise
  // be free to replace the text with the device's position of 10,000.
  W->MouseUpDownEdit_Position->ContentsChanged = true;
  F->Pos = 10'000;
  W->Timer_MediaPlayerTimer();
  EXPECT_EQ(Pos(), QStringLiteral("0:01:30"));
  // Leaving the field is what seeks: 0:01:30 is 90 s, so the device goes to 90,000. The field also
  // gives up the focus.
  W->EditExit(W->MouseUpDownEdit_Position);
  EXPECT_EQ(F->Pos, 90'000);
  EXPECT_NE(QApplication::focusWidget(), W->MouseUpDownEdit_Position);
}

TEST_F(MediaPlayer, ARefusedOpenLeavesTheButtonUpTheTimerOffAndTheReasonShown) {
  // The fake puts the file name into its error text, so finding missing.wav in the status label
  // shows that the device's own reason came through.
  F->FailOpen = true;
  W->PageControl_MediaPlayer->setCurrentWidget(W->TabSheet_MediaFile);
  W->Edit_MediaFile->setText(Root + QStringLiteral("/missing.wav"));
  SwitchOn();
  EXPECT_FALSE(W->IsOn());
  EXPECT_FALSE(W->SpeedButton_MediaPlayerOnOff->GetDown());
  EXPECT_EQ(W->SpeedButton_MediaPlayerOnOff->text(), QStringLiteral("OFF"));
  EXPECT_TRUE(W->Label_Status->text().contains(QStringLiteral("missing.wav")));
}

TEST_F(MediaPlayer, TheDriveAndTheFileComeBackAfterARestart) {
  W->ComboBox_CDROMDrive->setCurrentIndex(0);
  W->Edit_MediaFile->setText(QStringLiteral("/music/b.ogg"));
  // The closing step is called directly because the window is never closed by a user here. The old
  // window is then destroyed before the new one is made, so the values have to come back through
  // the settings.
  W->FormWillBeClosed();
  W.reset();
  MakeWindow();
  EXPECT_EQ(W->ComboBox_CDROMDrive->currentIndex(), 0);
  EXPECT_EQ(W->Edit_MediaFile->text(), QStringLiteral("/music/b.ogg"));
  // An index beyond the list chooses no drive, and switching on then opens nothing.
  GlobalSettings_WriteInteger(QStringLiteral("MediaPlayer"), QStringLiteral("CD-ROM_DriveNr"), 5);
  // The list holds one drive, so a stored index of 5 is out of range. F now points to the new
  // window's device, whose Opened starts empty; the last check therefore sees this window's
  // attempts alone.
  MakeWindow();
  EXPECT_EQ(W->ComboBox_CDROMDrive->currentIndex(), -1);
  SwitchOn();
  EXPECT_TRUE(F->Opened.isEmpty());
}

TEST_F(MediaPlayer, SyncFollowsItsButtonAndDrivesThePlayerWithoutTheWindowsState) {
  SetMediaPlayerSyncHook(W.get());
  // A registered hook is not enough: as long as the sync button is up, the caller gets null and
  // has to leave the player alone.
  EXPECT_EQ(MediaPlayerSyncWhenOn(), nullptr);
  W->SpeedButton_SnycMediaPlayer->SetDown(true);
  IMediaPlayerSyncHook* sync = MediaPlayerSyncWhenOn();
  ASSERT_EQ(sync, W.get());
  SwitchOn();
  EXPECT_EQ(sync->PlayerStatus(), msStopped);
  sync->StartPlayer();
  EXPECT_EQ(sync->PlayerStatus(), msPlaying);
  // The sync path starts the device without touching the window's own playing flag, so what the
  // flag governs does not mistake a synced start for a click on Play.
  EXPECT_FALSE(W->MediaPlayerPlaying);
  sync->StopPlayer();
  EXPECT_EQ(sync->PlayerStatus(), msStopped);
  // The hook is global and the window dies in TearDown, so the registration is withdrawn first.
  SetMediaPlayerSyncHook(nullptr);
}

// A real file through GStreamer, into a clocked fake sink.
class MediaPlayerFile : public MediaPlayer {
 protected:
  // The base class builds a window over the fake, and this one takes its place. F belonged to that
  // first window, so the tests of this class reach the device through W->MediaPlayer(). The sink
  // keeps to the clock with sync=true; without it the file would run through as fast as it
  // decodes.
  void SetUp() override {
    MediaPlayer::SetUp();
    W = std::make_unique<TFormMediaPlayer>(
        nullptr, MakeGstMediaPlayerBackend(QStringLiteral("fakesink sync=true")), QStringList{});
    W->FormCreate(W.get());
    W->PageControl_MediaPlayer->setCurrentWidget(W->TabSheet_MediaFile);
  }
};

TEST_F(MediaPlayerFile, PlaysAGeneratedWaveAtItsOwnPace) {
  const QString wav = WriteWav(Root + QStringLiteral("/tone.wav"), Sine(44100, 2, 4.0, 440.0, 0.3), wk16);
  W->Edit_MediaFile->setText(wav);
  SwitchOn();
  ASSERT_TRUE(W->IsOn()) << W->Label_Status->text().toStdString();
  IMediaPlayerBackend* p = W->MediaPlayer();
  EXPECT_NEAR(double(p->Length()), 4000.0, 50.0);
  EXPECT_EQ(W->Panel_TotalTracks->text(), QStringLiteral("1"));
  // Progress is measured from here, not from 0, so the check does not depend on where the opened
  // file stands.
  const int64_t start = p->Position();
  W->SpeedButton_MediaPlayer_PlayClick();
  ASSERT_EQ(p->Mode(), mpPlaying);
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  // About 1,000 ms of wall time have to move the position by at least 900; the 100 ms of slack
  // cover the start of the pipeline.
  EXPECT_GE(p->Position() - start, 900);
  W->SpeedButton_MediaPlayer_StopClick();
  EXPECT_EQ(p->Mode(), mpStopped);
  W->SeekPosition(3'000);
  EXPECT_NEAR(double(p->Position()), 3000.0, 50.0);
  W->SwitchMediaPlayer(false);
  EXPECT_EQ(Pos(), QStringLiteral("OFF"));
  EXPECT_EQ(W->Panel_TotalTracks->text(), QStringLiteral("--"));
}

TEST_F(MediaPlayerFile, AMissingFileLeavesTheWindowOff) {
  W->Edit_MediaFile->setText(Root + QStringLiteral("/missing.wav"));
  SwitchOn();
  EXPECT_FALSE(W->IsOn());
  EXPECT_FALSE(W->SpeedButton_MediaPlayerOnOff->GetDown());
  EXPECT_EQ(W->SpeedButton_MediaPlayerOnOff->text(), QStringLiteral("OFF"));
  // The wording comes from the real backend, so only the presence of a reason is checked, not its
  // text.
  EXPECT_FALSE(W->Label_Status->text().isEmpty());
}

// Play and Pause first ask the timeline's transport to free audio device 0: a transport paused
// on it is stopped (its output released) before the player starts; any other state is kept.
struct TTransportCase {
  const char* Name;
  bool PauseButton;
  TMediaStatus Transport;
  // The devices the transport uses. Device 0 counts at any place in the list: {3, 0} gets the
  // transport stopped, {3, 7} does not.
  std::vector<int32_t> DevIDs;
  TMediaStatus Want;
};

// Sets up the same window as MediaPlayer, but on top of the transport's fixture, which provides
// the transport T and the Factory with its fake audio. The player is already switched on when a
// test begins.
class MediaPlayerTransport : public gmmtest::GlobalMediaTest,
                             public testing::WithParamInterface<TTransportCase> {
 protected:
  void SetUp() override {
    gmmtest::GlobalMediaTest::SetUp();
    Root = NewTempDir(QStringLiteral("mediaplayer"));
    SavedConfig = ConfigurationFolder;
    ConfigurationFolder = Root + QStringLiteral("/Configuration/");
    SetGlobalSettingsFolder(ConfigurationFolder, QStringLiteral("lumaVISO_test"));
    auto fake = std::make_unique<TFakeBackend>();
    F = fake.get();
    W = std::make_unique<TFormMediaPlayer>(nullptr, std::move(fake), QStringList{QStringLiteral("/dev/sr0")});
    W->FormCreate(W.get());
    W->SpeedButton_MediaPlayerOnOff->SetDown(true);
    W->SpeedButton_MediaPlayerOnOffClick();
  }
  void TearDown() override {
    // The window was made after the transport's fixture, so it goes first, and the base TearDown
    // comes after it.
    W.reset();
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
    ConfigurationFolder = SavedConfig;
    gmmtest::GlobalMediaTest::TearDown();
    // The transport's fixture leaves the program "not running"; the window tests need it running.
    ProgramNotRunning = false;
  }
  QString Root, SavedConfig;
  TFakeBackend* F = nullptr;
  std::unique_ptr<TFormMediaPlayer> W;
};

TEST_P(MediaPlayerTransport, FreesDeviceZeroBeforeThePlayerStarts) {
  const TTransportCase& c = GetParam();
  ASSERT_TRUE(W->IsOn());
  Factory.Audio->DevIDs = c.DevIDs;
  if (c.Transport == msPlaying)
    Play();
  else
    T->SetStatus(c.Transport);
  ASSERT_EQ(T->Status(), c.Transport);
  std::optional<TMediaStatus> atResume;
  // Records the transport's state at the instant the device starts. The final state alone would
  // not show whether the transport was stopped before the player started or only afterwards.
  F->BeforeResume = [&] { atResume = T->Status(); };
  // Drops the calls made while reaching the starting state, so the counts below belong to the
  // button click.
  gmmtest::ClearCalls();
  // The atResume check is left to the Play branch, because the fake's Pause does not go through
  // Resume and so never runs the hook.
  if (c.PauseButton) {
    W->SpeedButton_MediaPlayer_PauseClick();
    EXPECT_EQ(F->M, mpPaused);
  } else {
    W->SpeedButton_MediaPlayer_PlayClick();
    EXPECT_EQ(F->M, mpPlaying);
    EXPECT_TRUE(W->MediaPlayerPlaying);
    ASSERT_TRUE(atResume.has_value());
    EXPECT_EQ(*atResume, c.Want) << "the transport's state when the player started";
  }
  EXPECT_EQ(T->Status(), c.Want);
  // Only a paused transport gives its audio output up.
  EXPECT_EQ(gmmtest::CountCalls(QStringLiteral("Audio.DeInit")), c.Transport == msPaused ? 1 : 0);
  if (c.Want == msStopped) {
    // The first status the mixer receives has to be the stop. value(0) gives an empty string for
    // an empty list, so a missing call fails the comparison instead of reading out of range.
    EXPECT_EQ(gmmtest::CallsStartingWith(QStringLiteral("Mixer.Status")).value(0),
              QStringLiteral("Mixer.Status(Stopped)"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, MediaPlayerTransport,
    testing::Values(TTransportCase{"PausedOnDeviceZeroIsStopped", false, msPaused, {3, 0}, msStopped},
                    TTransportCase{"PausedOnOtherDevicesStaysPaused", false, msPaused, {3, 7}, msPaused},
                    TTransportCase{"PlayingIsLeftAlone", false, msPlaying, {0}, msPlaying},
                    TTransportCase{"PauseButtonAlsoStopsIt", true, msPaused, {0}, msStopped}),
    [](const testing::TestParamInfo<TTransportCase>& i) { return std::string(i.param.Name); });

}  // namespace
