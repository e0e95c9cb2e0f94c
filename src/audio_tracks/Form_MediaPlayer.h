#pragma once
// The "Media-Player" tool window (tag 500): plays an audio CD or one media file beside the
// timeline, with times, track list, steps, track jumps and eject. While "Sync." is down the wave
// editor's recording starts and stops its player. Main thread.

#include "audio_tracks/AudioTracks_Hooks.h"
#include "audio_tracks/MediaPlayer_Backend.h"
#include "ui/Form_ORV.h"

#include <QList>

#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTimer;
class TMouseUpDownEdit;
class TQMTSpeedButton;
class TRepeatButton;

class TFormMediaPlayer : public TFormORVToolsWindow, public IMediaPlayerSyncHook {
  Q_OBJECT
 public:
  static constexpr int kTag = 500;
  // Drives: the CD drive list (empty: the machine's /dev/sr*).
  explicit TFormMediaPlayer(QWidget* AOwner, std::unique_ptr<IMediaPlayerBackend> Backend,
                            const QStringList& Drives = {});
  ~TFormMediaPlayer() override;

  void FormCreate(QObject* Sender) override;
  void FormWillBeClosed() override;

  void SwitchMediaPlayer(bool On);
  void SeekPosition(int64_t PositionMs);
  void JumpTrack(bool Next);
  int32_t GetActualTrackIndex();
  bool IsOn() const;

  void SpeedButton_MediaPlayerOnOffClick();
  void SpeedButton_MediaPlayer_PlayClick();
  void SpeedButton_MediaPlayer_PauseClick();
  void SpeedButton_MediaPlayer_StopClick();
  void SpeedButton_MediaPlayer_BackwardClick();
  void SpeedButton_MediaPlayer_VorwardClick();
  void SpeedButton_MediaPlayer_BackwardVorwardMouseDown();
  void SpeedButton_MediaPlayer_BackwardVorwardMouseUp();
  void SpeedButton_MediaPlayer_EjectClick();
  void ListBox_AudioTracksSelect();
  void Timer_MediaPlayerTimer();
  // False refuses the change.
  bool PageControl_MediaPlayerChanging();
  void PageControl_MediaPlayerChange();
  void Button_BrowseMediaFileClick();
  void EditExit(TMouseUpDownEdit* Edit);

  // The wave editor's record transport.
  bool SyncOn() const override;
  TMediaStatus PlayerStatus() const override;
  void StartPlayer() override;
  void StopPlayer() override;

  IMediaPlayerBackend* MediaPlayer() const { return FBackend.get(); }
  const QList<int32_t>& MediaPlayer_TrackList() const { return FTrackList; }
  // The file chooser behind "Browse..." (tests answer it).
  std::function<QString(const QString& Start)> ChooseMediaFile;

  TQMTSpeedButton* SpeedButton_MediaPlayerOnOff = nullptr;
  TQMTSpeedButton* SpeedButton_MediaPlayer_Play = nullptr;
  TQMTSpeedButton* SpeedButton_MediaPlayer_Pause = nullptr;
  TQMTSpeedButton* SpeedButton_MediaPlayer_Stop = nullptr;
  TQMTSpeedButton* SpeedButton_MediaPlayer_TrackBack = nullptr;
  TQMTSpeedButton* SpeedButton_MediaPlayer_TrackNext = nullptr;
  TRepeatButton* SpeedButton_MediaPlayer_Backward = nullptr;
  TRepeatButton* SpeedButton_MediaPlayer_Vorward = nullptr;
  TQMTSpeedButton* SpeedButton_MediaPlayer_Eject = nullptr;
  TQMTSpeedButton* SpeedButton_SnycMediaPlayer = nullptr;
  QTabWidget* PageControl_MediaPlayer = nullptr;
  QWidget* TabSheet_AudioCD = nullptr;
  QWidget* TabSheet_MediaFile = nullptr;
  QComboBox* ComboBox_CDROMDrive = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_TrackNr = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_TitlePosition = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_TitleRest = nullptr;
  QListWidget* ListBox_AudioTracks = nullptr;
  QLineEdit* Edit_MediaFile = nullptr;
  QPushButton* Button_BrowseMediaFile = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Position = nullptr;
  TMouseUpDownEdit* MouseUpDownEdit_Rest = nullptr;
  QLabel* Panel_TotalTracks = nullptr;
  QLabel* Label_Status = nullptr;
  QTimer* Timer_MediaPlayer = nullptr;

  bool MediaPlayerPlaying = false;
  bool MediaPlayerOpen = false;
  int32_t BackwardVorwardButtonDownCount = 0;

 private:
  bool Playable();
  void StepBy(int64_t Direction);
  void ShowTime(TMouseUpDownEdit* Edit, const QString& Text);
  void ClearFocus();
  void SetOffState();

  std::unique_ptr<IMediaPlayerBackend> FBackend;
  QStringList FDrives;
  QList<int32_t> FTrackList;
  bool Rekursion = false;
  int FShownPage = 0;
};

// The program's window (created once, at start-up); it installs itself as the "Sync." hook.
TFormMediaPlayer* CreateMediaPlayerWindow(QWidget* Main);
void RemoveMediaPlayerWindowHook();
