/*
 * Builds the media player window and drives one playback backend from it, for an audio CD or a
 * media file. SwitchMediaPlayer opens or closes the medium and starts or stops a one-second timer,
 * which also serves as the ON state. Each tick reads the backend's mode and position and refreshes
 * buttons, time fields and track selection. Buttons, track list and typed times all move the
 * position through SeekPosition, which refreshes the display at once. The window is also the sync
 * hook through which the wave editor starts and stops the player.
 */
#include "audio_tracks/Form_MediaPlayer.h"

#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Text.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/MainWindowLog.h"
#include "ui/QMT_Components.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("MediaPlayer");
const QString kLogTag = QStringLiteral("ORV Media-Player");
constexpr int kTimerMs = 1000;
// Step clicks up to this count move by the short step, later ones by the long one.
constexpr int32_t kShortSteps = 20;
constexpr int64_t kShortStepMs = 1000, kLongStepMs = 2000;
// Within this time after a track's start "previous title" goes to the track before.
constexpr int64_t kPreviousTrackWindowMs = 500;

// Not owned. It remembers which window installed the sync hook, so that a window being destroyed
// removes the hook only if it is its own.
TFormMediaPlayer* g_Window = nullptr;

// The modes in which position and length are read and a seek is accepted. An open tray, a device
// that is not ready and a recording one are all excluded.
bool IsReady(TMediaPlayerMode M) { return M == mpStopped || M == mpPlaying || M == mpPaused; }

TQMTSpeedButton* MakeButton(QWidget* Parent, const QString& Text, const QString& Hint, int Group) {
  auto* b = new TQMTSpeedButton(Parent);
  b->setText(Text);
  b->setToolTip(Hint);
  b->GroupIndex = Group;
  return b;
}

TMouseUpDownEdit* MakeTimeEdit(QWidget* Parent, const QString& Hint, const QString& Text) {
  auto* e = new TMouseUpDownEdit(Parent);
  e->setToolTip(Hint);
  e->setText(Text);
  return e;
}

}  // namespace

// Takes over the backend, which may be null; the methods that use it test for that. Only the
// widgets and their connections are made here. Drive list and saved settings are filled in by
// FormCreate, which has to be called afterwards, as CreateMediaPlayerWindow does.
TFormMediaPlayer::TFormMediaPlayer(QWidget* AOwner, std::unique_ptr<IMediaPlayerBackend> Backend,
                                   const QStringList& Drives)
    : TFormORVToolsWindow(AOwner), FBackend(std::move(Backend)), FDrives(Drives) {
  setObjectName(QStringLiteral("FormMediaPlayer"));
  setWindowTitle(QStringLiteral("Media-Player"));
  setProperty("Tag", kTag);
  FUsesWindowManager = true;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("ScrollBox_Contents"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  outer->addWidget(scroll);
  auto* panel = new QWidget(scroll);
  panel->setObjectName(QStringLiteral("Panel_MediaPlayer"));
  panel->setMinimumSize(279, 124);
  scroll->setWidget(panel);
  auto* layout = new QVBoxLayout(panel);

  auto* top = new QHBoxLayout();
  SpeedButton_MediaPlayerOnOff =
      MakeButton(panel, QStringLiteral("OFF"), QStringLiteral("Switch Media-player ON or OFF"), 1);
  SpeedButton_MediaPlayer_Play =
      MakeButton(panel, QStringLiteral("Play"), QStringLiteral("start playback"), 2);
  SpeedButton_MediaPlayer_Pause =
      MakeButton(panel, QStringLiteral("Pause"), QStringLiteral("pause playback"), 2);
  SpeedButton_MediaPlayer_Stop =
      MakeButton(panel, QStringLiteral("Stop"), QStringLiteral("stop playback"), 2);
  // Play, Pause and Stop share group 2 and show the player's mode, so one of them has to stay
  // down. Stop is the starting state.
  for (TQMTSpeedButton* b :
       {SpeedButton_MediaPlayer_Play, SpeedButton_MediaPlayer_Pause, SpeedButton_MediaPlayer_Stop})
    b->AllowAllUp = false;
  SpeedButton_MediaPlayer_Stop->SetDown(true);
  SpeedButton_MediaPlayer_TrackBack =
      MakeButton(panel, QStringLiteral("|<"), QStringLiteral("previous title"), 0);
  SpeedButton_MediaPlayer_TrackNext =
      MakeButton(panel, QStringLiteral(">|"), QStringLiteral("next title"), 0);
  SpeedButton_MediaPlayer_Backward = new TRepeatButton(panel);
  SpeedButton_MediaPlayer_Backward->setText(QStringLiteral("<<"));
  SpeedButton_MediaPlayer_Backward->setToolTip(QStringLiteral("step backward"));
  SpeedButton_MediaPlayer_Vorward = new TRepeatButton(panel);
  SpeedButton_MediaPlayer_Vorward->setText(QStringLiteral(">>"));
  SpeedButton_MediaPlayer_Vorward->setToolTip(QStringLiteral("step vorward"));
  SpeedButton_MediaPlayer_Eject = MakeButton(panel, QStringLiteral("Eject"), QStringLiteral("Eject"), 0);
  SpeedButton_SnycMediaPlayer = MakeButton(
      panel, QStringLiteral("Sync."),
      QStringLiteral("Start / Stop MediaPlayer if recording in wave-editor is started / stopped."), 3);
  for (QWidget* w : std::initializer_list<QWidget*>{
           SpeedButton_MediaPlayerOnOff, SpeedButton_MediaPlayer_Play, SpeedButton_MediaPlayer_Pause,
           SpeedButton_MediaPlayer_Stop, SpeedButton_MediaPlayer_TrackBack, SpeedButton_MediaPlayer_TrackNext,
           SpeedButton_MediaPlayer_Backward, SpeedButton_MediaPlayer_Vorward, SpeedButton_MediaPlayer_Eject,
           SpeedButton_SnycMediaPlayer})
    top->addWidget(w);
  top->addStretch();
  layout->addLayout(top);

  PageControl_MediaPlayer = new QTabWidget(panel);
  TabSheet_AudioCD = new QWidget(PageControl_MediaPlayer);
  TabSheet_MediaFile = new QWidget(PageControl_MediaPlayer);
  PageControl_MediaPlayer->addTab(TabSheet_AudioCD, QStringLiteral("Audio-CD"));
  PageControl_MediaPlayer->addTab(TabSheet_MediaFile, QStringLiteral("Media-file"));
  auto* cd = new QGridLayout(TabSheet_AudioCD);
  ComboBox_CDROMDrive = new QComboBox(TabSheet_AudioCD);
  ComboBox_CDROMDrive->setToolTip(QStringLiteral("Available CD-ROM drives"));
  MouseUpDownEdit_TrackNr =
      MakeTimeEdit(TabSheet_AudioCD, QStringLiteral("Number of actual track / title"), QStringLiteral("00"));
  MouseUpDownEdit_TitlePosition =
      MakeTimeEdit(TabSheet_AudioCD, QStringLiteral("Position in actual title"), QStringLiteral("00:00:0"));
  MouseUpDownEdit_TitleRest = MakeTimeEdit(TabSheet_AudioCD, QStringLiteral("Remaining time of actual title"),
                                           QStringLiteral("00:00:0"));
  ListBox_AudioTracks = new QListWidget(TabSheet_AudioCD);
  ListBox_AudioTracks->setToolTip(QStringLiteral("list of tracks (Number, start-position, duration)"));
  cd->addWidget(ComboBox_CDROMDrive, 0, 0, 1, 2);
  cd->addWidget(new QLabel(QStringLiteral("Track:"), TabSheet_AudioCD), 1, 0);
  cd->addWidget(MouseUpDownEdit_TrackNr, 1, 1);
  cd->addWidget(new QLabel(QStringLiteral("Time:"), TabSheet_AudioCD), 2, 0);
  cd->addWidget(MouseUpDownEdit_TitlePosition, 2, 1);
  cd->addWidget(new QLabel(QStringLiteral("Rem.:"), TabSheet_AudioCD), 3, 0);
  cd->addWidget(MouseUpDownEdit_TitleRest, 3, 1);
  cd->addWidget(ListBox_AudioTracks, 0, 2, 4, 1);
  auto* file = new QHBoxLayout(TabSheet_MediaFile);
  Edit_MediaFile = new QLineEdit(TabSheet_MediaFile);
  Edit_MediaFile->setReadOnly(true);
  Button_BrowseMediaFile = new QPushButton(QStringLiteral("Browse..."), TabSheet_MediaFile);
  file->addWidget(Edit_MediaFile);
  file->addWidget(Button_BrowseMediaFile);
  layout->addWidget(PageControl_MediaPlayer);

  auto* bottom = new QHBoxLayout();
  MouseUpDownEdit_Position =
      MakeTimeEdit(panel, QStringLiteral("absolute playback position"), QStringLiteral("00:00:0"));
  MouseUpDownEdit_Rest =
      MakeTimeEdit(panel, QStringLiteral("Remaining total playback-time"), QStringLiteral("00:00:0"));
  Panel_TotalTracks = new QLabel(QStringLiteral("00"), panel);
  Panel_TotalTracks->setToolTip(QStringLiteral("Total number of tracks"));
  bottom->addWidget(new QLabel(QStringLiteral("Time:"), panel));
  bottom->addWidget(MouseUpDownEdit_Position);
  bottom->addWidget(new QLabel(QStringLiteral("Remaining:"), panel));
  bottom->addWidget(MouseUpDownEdit_Rest);
  bottom->addWidget(new QLabel(QStringLiteral(" Total: "), panel));
  bottom->addWidget(Panel_TotalTracks);
  layout->addLayout(bottom);
  Label_Status = new QLabel(panel);
  Label_Status->setObjectName(QStringLiteral("Label_Status"));
  layout->addWidget(Label_Status);

  Timer_MediaPlayer = new QTimer(this);
  Timer_MediaPlayer->setInterval(kTimerMs);
  connect(Timer_MediaPlayer, &QTimer::timeout, this, [this] { Timer_MediaPlayerTimer(); });
  SpeedButton_MediaPlayerOnOff->OnClick = [this](QObject*) { SpeedButton_MediaPlayerOnOffClick(); };
  SpeedButton_MediaPlayer_Play->OnClick = [this](QObject*) { SpeedButton_MediaPlayer_PlayClick(); };
  SpeedButton_MediaPlayer_Pause->OnClick = [this](QObject*) { SpeedButton_MediaPlayer_PauseClick(); };
  SpeedButton_MediaPlayer_Stop->OnClick = [this](QObject*) { SpeedButton_MediaPlayer_StopClick(); };
  SpeedButton_MediaPlayer_TrackBack->OnClick = [this](QObject*) { JumpTrack(false); };
  SpeedButton_MediaPlayer_TrackNext->OnClick = [this](QObject*) { JumpTrack(true); };
  SpeedButton_MediaPlayer_Backward->OnClick = [this](QObject*) { SpeedButton_MediaPlayer_BackwardClick(); };
  SpeedButton_MediaPlayer_Vorward->OnClick = [this](QObject*) { SpeedButton_MediaPlayer_VorwardClick(); };
  for (TRepeatButton* b : {SpeedButton_MediaPlayer_Backward, SpeedButton_MediaPlayer_Vorward}) {
    connect(b, &QAbstractButton::pressed, this,
            [this] { SpeedButton_MediaPlayer_BackwardVorwardMouseDown(); });
    connect(b, &QAbstractButton::released, this,
            [this] { SpeedButton_MediaPlayer_BackwardVorwardMouseUp(); });
  }
  SpeedButton_MediaPlayer_Eject->OnClick = [this](QObject*) { SpeedButton_MediaPlayer_EjectClick(); };
  connect(ListBox_AudioTracks, &QListWidget::itemClicked, this, [this] { ListBox_AudioTracksSelect(); });
  // Connected after both pages were added, so building the tabs does not run it. Qt reports the
  // change only once it has happened, so a refusal has to put the former page back. FShownPage
  // holds the last accepted page, and the blocker keeps the way back from being reported as
  // another change.
  connect(PageControl_MediaPlayer, &QTabWidget::currentChanged, this, [this](int Index) {
    if (Index == FShownPage) return;
    if (!PageControl_MediaPlayerChanging()) {
      const QSignalBlocker block(PageControl_MediaPlayer);
      PageControl_MediaPlayer->setCurrentIndex(FShownPage);
      return;
    }
    FShownPage = Index;
    PageControl_MediaPlayerChange();
  });
  connect(Button_BrowseMediaFile, &QPushButton::clicked, this, [this] { Button_BrowseMediaFileClick(); });
  for (TMouseUpDownEdit* e : {MouseUpDownEdit_TrackNr, MouseUpDownEdit_TitlePosition,
                              MouseUpDownEdit_TitleRest, MouseUpDownEdit_Position, MouseUpDownEdit_Rest})
    e->OnExit = [this, e](QObject*) { EditExit(e); };
  resize(280, 165);
}

// The hook slot keeps a bare pointer to this window, so it must be emptied before the window is
// gone. If a newer window has been created since, g_Window points to that one and its hook stays
// installed.
TFormMediaPlayer::~TFormMediaPlayer() {
  Timer_MediaPlayer->stop();
  if (g_Window == this) RemoveMediaPlayerWindowHook();
}

// Drives given to the constructor take the place of the detected ones; an empty list means detect
// them.
void TFormMediaPlayer::FormCreate(QObject* Sender) {
  TFormORVToolsWindow::FormCreate(Sender);
  MainWindowLog(QStringLiteral("Creating Mediaplayer window"), true, kLogTag, false);
  Rekursion = MediaPlayerPlaying = MediaPlayerOpen = false;
  FTrackList.clear();
  ComboBox_CDROMDrive->clear();
  ComboBox_CDROMDrive->addItems(FDrives.isEmpty() ? AvailableCDROMDrives() : FDrives);
  const int nr = GlobalSettings_ReadInteger(kSection, QStringLiteral("CD-ROM_DriveNr"), 0);
  // The saved number may no longer fit the present drives. With two drives 0 and 1 are accepted; 2
  // or -1 leaves the box without a selection, and SwitchMediaPlayer then opens no drive.
  ComboBox_CDROMDrive->setCurrentIndex(nr >= 0 && nr < ComboBox_CDROMDrive->count() ? nr : -1);
  Edit_MediaFile->setText(GlobalSettings_ReadString(kSection, QStringLiteral("MediaFile"), QString()));
  MainWindowLog(QStringLiteral("Creating Mediaplayer window OK"), true, kLogTag, false);
}

void TFormMediaPlayer::FormWillBeClosed() {
  GlobalSettings_WriteInteger(kSection, QStringLiteral("CD-ROM_DriveNr"),
                              ComboBox_CDROMDrive->currentIndex());
  GlobalSettings_WriteString(kSection, QStringLiteral("MediaFile"), Edit_MediaFile->text());
  TFormORVToolsWindow::FormWillBeClosed();
}

// The running timer is the only record of ON, so a path that ends ON must start it and one that
// ends OFF must stop it.
bool TFormMediaPlayer::IsOn() const { return Timer_MediaPlayer->isActive(); }

bool TFormMediaPlayer::Playable() { return FBackend && IsReady(FBackend->Mode()); }

// Changes only the timer and the display, not the backend. It serves both the normal switch-off
// and a refused open. Label_Status is left alone, so a caller can put the error there.
void TFormMediaPlayer::SetOffState() {
  Timer_MediaPlayer->stop();
  SpeedButton_MediaPlayerOnOff->SetDown(false);
  SpeedButton_MediaPlayerOnOff->setText(QStringLiteral("OFF"));
  MouseUpDownEdit_Position->SetText(QStringLiteral("OFF"));
  MouseUpDownEdit_Rest->SetText(QStringLiteral("OFF"));
  Panel_TotalTracks->setText(QStringLiteral("--"));
}

// Switches ON by closing whatever is open and opening the drive or file of the current page, or
// OFF by stopping and closing the backend. A call made while another is still running, or without
// a backend, returns without changing anything.
void TFormMediaPlayer::SwitchMediaPlayer(bool On) {
  if (Rekursion || !FBackend) return;
  Rekursion = true;
  // Clears the flag on every way out, including the early returns. If it stayed set, later calls
  // would return at once and the window could no longer be switched.
  struct TRelease {
    bool& Flag;
    ~TRelease() { Flag = false; }
  } release{Rekursion};
  if (!On) {
    Timer_MediaPlayer->stop();
    ListBox_AudioTracks->clear();
    FTrackList.clear();
    if (FBackend->Mode() == mpPlaying) FBackend->Stop();
    FBackend->Close();
    SetOffState();
    return;
  }
  // Switching ON while already ON is allowed and means opening again; the timer uses this after a
  // tray was open, and the browse button after a new file was chosen.
  FBackend->Close();
  QString error;
  if (PageControl_MediaPlayer->currentWidget() == TabSheet_AudioCD) {
    if (ComboBox_CDROMDrive->currentIndex() >= 0) {
      if (!FBackend->Open(ComboBox_CDROMDrive->currentText(), true, error)) {
        // A refused open leaves the window OFF with its reason in view.
        MainWindowLog(error, true, kLogTag, false);
        SetOffState();
        Label_Status->setText(error);
        return;
      }
      const TMediaPlayerMode m = FBackend->Mode();
      // Without a readable disc there is no track table to ask for. The window still goes ON, and
      // the timer then shows the open tray or the missing readiness.
      if (m != mpNotReady && m != mpOpen) {
        ListBox_AudioTracks->clear();
        FTrackList.clear();
        const int32_t n = FBackend->Tracks();
        // The backend counts tracks from 1, while FTrackList and the list box count from 0. A
        // track ends where the next one starts, the last one at the end of the disc. With starts
        // 0, 180000 and 400000 and a length of 600000 ms, the lengths are 180000, 220000 and
        // 200000 ms.
        for (int32_t t = 1; t <= n; ++t) {
          const int64_t start = FBackend->TrackPosition(t);
          const int64_t length = (t < n ? FBackend->TrackPosition(t + 1) : FBackend->Length()) - start;
          ListBox_AudioTracks->addItem(QString::number(t) + QStringLiteral(" - [ ") +
                                       MSecToTimeText_HMS(start) + QStringLiteral("  -  ") +
                                       MSecToTimeText_MS(length) + QStringLiteral(" ]"));
          FTrackList.append(int32_t(start));
        }
      }
    }
  } else {
    if (Edit_MediaFile->text().isEmpty()) {
      // Without a file name ON turns into OFF. The flag must be released by hand first, or the
      // nested call would take itself for a re-entry and return without switching anything off.
      Rekursion = false;
      SwitchMediaPlayer(false);
      return;
    }
    if (!FBackend->Open(Edit_MediaFile->text(), false, error)) {
      MainWindowLog(error, true, kLogTag, false);
      SetOffState();
      Label_Status->setText(error);
      return;
    }
  }
  Label_Status->clear();
  Timer_MediaPlayer->start();
  SpeedButton_MediaPlayerOnOff->SetDown(true);
  SpeedButton_MediaPlayerOnOff->setText(QStringLiteral("ON"));
  Panel_TotalTracks->setText(QString::number(FBackend->Tracks()));
}

void TFormMediaPlayer::ShowTime(TMouseUpDownEdit* Edit, const QString& Text) {
  // A value being typed is never overwritten.
  if (QApplication::focusWidget() != Edit) Edit->SetText(Text);
}

// Runs on each tick and directly after each seek. Without a usable medium the two absolute time
// fields show words in place of times: MEDIA OPEN or NOT READY.
void TFormMediaPlayer::Timer_MediaPlayerTimer() {
  if (!FBackend) return;
  const TMediaPlayerMode m = FBackend->Mode();
  if (IsReady(m)) {
    (m == mpPlaying  ? SpeedButton_MediaPlayer_Play
     : m == mpPaused ? SpeedButton_MediaPlayer_Pause
                     : SpeedButton_MediaPlayer_Stop)
        ->SetDown(true);
    const int64_t p = FBackend->Position();
    const int64_t length = FBackend->Length();
    ShowTime(MouseUpDownEdit_Rest, MSecToTimeText_HMS(length - p));
    ShowTime(MouseUpDownEdit_Position, MSecToTimeText_HMS(p));
    // The rest concerns tracks, which only the CD page has.
    if (PageControl_MediaPlayer->currentWidget() != TabSheet_AudioCD) return;
    if (MediaPlayerOpen) {
      // The tray was open: the disc may be another one.
      const bool wasOpen = MediaPlayerOpen;
      SwitchMediaPlayer(true);
      // A refused open stops the timer, so IsOn tells whether the reopening worked. Only then is
      // the flag cleared; after a refusal it stays set, and the disc is read anew at a later
      // refresh that finds the player ready.
      MediaPlayerOpen = wasOpen && !IsOn();
    }
    const int32_t n = int32_t(FTrackList.size());
    if (n < 1) return;
    int32_t i = 0;
    // Searches from the end for the last track that starts at or before the position. With starts
    // 0, 180000 and 400000 and a position of 250000 this gives index 1, shown as track 2, with
    // 70000 ms played and 150000 ms left. A position before the first start keeps index 0.
    for (int32_t k = n - 1; k >= 0; --k)
      if (FTrackList[k] <= p) {
        i = k;
        break;
      }
    const int64_t titleRest = (i < n - 1 ? FTrackList[i + 1] : length) - p;
    ShowTime(MouseUpDownEdit_TrackNr, QString::number(i + 1));
    ListBox_AudioTracks->setCurrentRow(i);
    ShowTime(MouseUpDownEdit_TitlePosition, MSecToTimeText_HMS(p - FTrackList[i]));
    ShowTime(MouseUpDownEdit_TitleRest, MSecToTimeText_HMS(titleRest));
  } else if (m == mpOpen) {
    ShowTime(MouseUpDownEdit_Position, QStringLiteral("MEDIA"));
    ShowTime(MouseUpDownEdit_Rest, QStringLiteral("OPEN"));
    MediaPlayerOpen = true;
  } else {
    ShowTime(MouseUpDownEdit_Position, QStringLiteral("NOT"));
    ShowTime(MouseUpDownEdit_Rest, QStringLiteral("READY"));
  }
}

// Moves to an absolute position in milliseconds and does nothing unless the player is ready. The
// mode has to be read before Stop, since afterwards it no longer tells whether to go on playing.
// Only a playing medium is resumed; a paused one is not.
void TFormMediaPlayer::SeekPosition(int64_t PositionMs) {
  if (!Playable()) return;
  const TMediaPlayerMode m = FBackend->Mode();
  FBackend->Stop();
  FBackend->SetPosition(PositionMs);
  if (m == mpPlaying) FBackend->Resume();
  Timer_MediaPlayerTimer();
}

// Finds the current track by its start and seeks to a neighbour or to its own start. For a track
// starting at 180000 ms, going back at 180400 leads to the track before, but at 180500 to 180000
// again. On track 1 going back restarts it, on the last track going forward does nothing, and so
// does either when no track starts at or before the position.
void TFormMediaPlayer::JumpTrack(bool Next) {
  if (!Playable()) return;
  const int64_t p = FBackend->Position();
  const int32_t n = FBackend->Tracks();
  int32_t c = 0;
  for (int32_t t = n; t >= 1 && c == 0; --t)
    if (FBackend->TrackPosition(t) <= p) c = t;
  if (c == 0) return;
  int32_t target = c;
  if (Next) {
    if (c == n) return;
    target = c + 1;
  } else if (p < FBackend->TrackPosition(c) + kPreviousTrackWindowMs && c > 1) {
    target = c - 1;
  }
  SeekPosition(FBackend->TrackPosition(target));
}

// Turns the track field into a list index from 0, limited to the backend's tracks. On a disc of 12
// tracks, 99 gives index 11 and 0 gives index 0. Without tracks the result is also 0, so callers
// must check that FTrackList has entries before using it as an index.
int32_t TFormMediaPlayer::GetActualTrackIndex() {
  const int32_t tracks = FBackend ? FBackend->Tracks() : 0;
  const int64_t nr = NumberTextToInt64(MouseUpDownEdit_TrackNr->text()) - 1;
  return int32_t(std::clamp<int64_t>(nr, 0, std::max(tracks - 1, 0)));
}

void TFormMediaPlayer::SpeedButton_MediaPlayerOnOffClick() {
  SwitchMediaPlayer(SpeedButton_MediaPlayerOnOff->GetDown());
}

void TFormMediaPlayer::SpeedButton_MediaPlayer_PlayClick() {
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load())
    gmm->Check_SoundWaveOutDriverBlockedByDirectSoundOutput_andStopIfSo(0);
  if (!FBackend) return;
  const TMediaPlayerMode m = FBackend->Mode();
  if (m == mpStopped || m == mpPaused) FBackend->Resume();
  // Taken from the backend after the call, not assumed, so a start that did not succeed does not
  // count as playing. The step buttons use this flag to decide whether to stop and start the
  // player around a held button.
  MediaPlayerPlaying = FBackend->Mode() == mpPlaying;
}

void TFormMediaPlayer::SpeedButton_MediaPlayer_PauseClick() {
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load())
    gmm->Check_SoundWaveOutDriverBlockedByDirectSoundOutput_andStopIfSo(0);
  if (FBackend) {
    const TMediaPlayerMode m = FBackend->Mode();
    if (m == mpStopped || m == mpPlaying) FBackend->Pause();
  }
  MediaPlayerPlaying = false;
}

void TFormMediaPlayer::SpeedButton_MediaPlayer_StopClick() {
  if (FBackend) {
    const TMediaPlayerMode m = FBackend->Mode();
    if (m == mpPlaying || m == mpPaused) FBackend->Stop();
  }
  MediaPlayerPlaying = false;
}

// The count is tested before it is raised, so clicks 1 to 20 after a press move by 1000 ms and the
// 21st and later by 2000 ms. Direction is -1 or 1.
void TFormMediaPlayer::StepBy(int64_t Direction) {
  if (!FBackend) return;
  const int64_t step = BackwardVorwardButtonDownCount < kShortSteps ? kShortStepMs : kLongStepMs;
  SeekPosition(FBackend->Position() + Direction * step);
  ++BackwardVorwardButtonDownCount;
}

void TFormMediaPlayer::SpeedButton_MediaPlayer_BackwardClick() { StepBy(-1); }
void TFormMediaPlayer::SpeedButton_MediaPlayer_VorwardClick() { StepBy(1); }

// Stops a player started with the Play button for as long as a step button is held; the release
// starts it again. Resetting the count makes each new press begin with short steps.
void TFormMediaPlayer::SpeedButton_MediaPlayer_BackwardVorwardMouseDown() {
  if (MediaPlayerPlaying && FBackend) FBackend->Stop();
  BackwardVorwardButtonDownCount = 0;
}

void TFormMediaPlayer::SpeedButton_MediaPlayer_BackwardVorwardMouseUp() {
  if (MediaPlayerPlaying && FBackend) FBackend->Play();
}

// One button for both ways: it closes an open tray and otherwise ejects. It does nothing while OFF
// or when the device is not ready.
void TFormMediaPlayer::SpeedButton_MediaPlayer_EjectClick() {
  if (!IsOn() || !FBackend) return;
  const TMediaPlayerMode m = FBackend->Mode();
  if (m == mpNotReady) return;
  if (IsReady(m)) FBackend->Stop();
  // The mode is read again because the Stop above may have changed it.
  if (FBackend->Mode() == mpOpen)
    FBackend->CloseDoor();
  else
    FBackend->Eject();
}

// Connected to the item click and not to the change of row, because the timer also sets the
// current row and would otherwise start a seek each time the track changes.
void TFormMediaPlayer::ListBox_AudioTracksSelect() {
  const int i = ListBox_AudioTracks->currentRow();
  if (i >= 0 && FBackend && i < FBackend->Tracks()) SeekPosition(FBackend->TrackPosition(i + 1));
}

// The page decides what gets opened, so it cannot be changed while the medium plays. A paused or
// stopped player allows it.
bool TFormMediaPlayer::PageControl_MediaPlayerChanging() {
  return !FBackend || FBackend->Mode() != mpPlaying;
}

void TFormMediaPlayer::PageControl_MediaPlayerChange() {
  if (!IsOn()) return;
  // Switching OFF first empties the track list, which opening a media file does not do. EditExit
  // relies on an empty list to ignore track fields on the file page.
  SwitchMediaPlayer(false);
  SwitchMediaPlayer(true);
}

void TFormMediaPlayer::Button_BrowseMediaFileClick() {
  QString chosen;
  // An installed ChooseMediaFile replaces the dialog. An empty result counts as cancelled and
  // leaves both the file name and the player as they were; a chosen file is opened at once, even
  // if the player was OFF.
  if (ChooseMediaFile) {
    chosen = ChooseMediaFile(Edit_MediaFile->text());
  } else {
    TQMTOpenDialog dialog(this);
    dialog.FileName = Edit_MediaFile->text();
    if (dialog.Execute()) chosen = dialog.FileName;
  }
  if (chosen.isEmpty()) return;
  Edit_MediaFile->setText(chosen);
  SwitchMediaPlayer(true);
}

// ShowTime leaves the focused field alone, so a time field takes part in the running display again
// only after it has lost the focus.
void TFormMediaPlayer::ClearFocus() {
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
}

// Turns what was typed into one absolute position and seeks there. The track number and the two
// title fields need the track list; the absolute position and the remaining time work without it.
void TFormMediaPlayer::EditExit(TMouseUpDownEdit* Edit) {
  if (!Edit->ContentsChanged || !FBackend) return;
  // Reset before anything else, so leaving the field again without typing does not repeat the
  // seek.
  Edit->ContentsChanged = false;
  const bool absolute = Edit == MouseUpDownEdit_Position || Edit == MouseUpDownEdit_Rest;
  if (!absolute && FTrackList.isEmpty()) {
    // No track to go to (OFF, or the media-file page).
    ClearFocus();
    return;
  }
  int64_t typed = 0;
  bool read = true;
  int64_t target = 0;
  if (Edit == MouseUpDownEdit_TrackNr) {
    int64_t nr = 0;
    // Used only to test whether the text is a number; the index itself comes from
    // GetActualTrackIndex, which keeps it within the disc's tracks.
    if (!StrThousand_to_Int(nr, Edit->text()))
      read = false;
    else
      target = FTrackList[GetActualTrackIndex()];
  } else {
    read = TimeTextToMSec(typed, Edit->text(), false);
    if (read) {
      if (Edit == MouseUpDownEdit_TitlePosition) {
        target = FTrackList[GetActualTrackIndex()] + typed;
      } else if (Edit == MouseUpDownEdit_TitleRest) {
        // The backend wants the track number from 1. The typed rest is counted back from the
        // track's end: for a start of 180000, a length of 220000 and 30 seconds typed, the target
        // is 370000 ms.
        const int32_t k = GetActualTrackIndex() + 1;
        target = FBackend->TrackPosition(k) + FBackend->TrackLength(k) - typed;
      } else if (Edit == MouseUpDownEdit_Position) {
        target = typed;
      } else {
        // Left over is the remaining total time, counted back from the end of the medium: 60
        // seconds typed at a length of 600000 ms leads to 540000.
        target = FBackend->Length() - typed;
      }
    }
  }
  if (read) SeekPosition(target);
  // A time the position displays cannot read keeps the focus, so it can be corrected.
  if (read || !absolute) ClearFocus();
}

bool TFormMediaPlayer::SyncOn() const { return SpeedButton_SnycMediaPlayer->GetDown(); }

// Translates the backend's mode for the sync hook. An open tray and a device that is not ready
// have no case of their own and count as closed, as does a missing backend.
TMediaStatus TFormMediaPlayer::PlayerStatus() const {
  if (!FBackend) return msClosed;
  switch (FBackend->Mode()) {
    case mpPlaying:
      return msPlaying;
    case mpPaused:
      return msPaused;
    case mpStopped:
      return msStopped;
    case mpRecording:
      return msRecording;
    default:
      return msClosed;
  }
}

void TFormMediaPlayer::StartPlayer() {
  if (FBackend) FBackend->Play();
}

void TFormMediaPlayer::StopPlayer() {
  if (FBackend) FBackend->Stop();
}

// Makes the window with the GStreamer backend and installs it as the sync hook only after
// FormCreate has filled it. A later call makes another window, which then takes over the hook.
TFormMediaPlayer* CreateMediaPlayerWindow(QWidget* Main) {
  auto* form = new TFormMediaPlayer(Main, MakeGstMediaPlayerBackend());
  form->FormCreate(form);
  g_Window = form;
  SetMediaPlayerSyncHook(form);
  return form;
}

void RemoveMediaPlayerWindowHook() {
  // Forgets the window without destroying it. Until another window is created, the wave editor
  // finds no hook and treats the sync button as up.
  g_Window = nullptr;
  SetMediaPlayerSyncHook(nullptr);
}
