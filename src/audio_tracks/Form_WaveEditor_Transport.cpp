// The wave editor's transport: start, pause, stop and record mode, the three play modes and the
// blocks they fill, the end of a run, the running position with level and scrolling, winding.
#include "audio/WaveDatei.h"
#include "audio/Waveplayer.h"
#include "audio_tracks/AudioTracks_Hooks.h"
#include "audio_tracks/Form_WaveEditor.h"
#include "audio_tracks/WaveAussteuerungControl.h"
#include "audio_tracks/WaveEditControl.h"
#include "audio_tracks/WaveRecorder.h"
#include "platform/Win32_Types.h"
#include "playback/GlobalMedia_Manager.h"
#include "ui/ORVDialogMessage.h"
#include "ui/ScrollZoomBereichBar.h"

#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace {

constexpr int32_t kLocatorToEnd = 1073741823;

// Callers add positions in 64 bits and limit the result here: -5 becomes 0, and 3000000000 becomes
// 2147483647.
int32_t ClampFrame(int64_t V) { return int32_t(std::clamp<int64_t>(V, 0, std::numeric_limits<int32_t>::max())); }

// A paused device counts as running here, so a right click on the locator stops it, while
// StartStop lets it continue.
bool Running(TMediaStatus S) { return S == msPaused || S == msPlaying || S == msRecording; }

// Index is the mode's enum value, so the menu's actions must stand in the order of the enum. An
// index outside the menu leaves the button as it is.
void CopyModeButton(QMenu* Modes, int Index, QToolButton* Button) {
  if (!Modes || !Button || Index < 0 || Index >= Modes->actions().size()) return;
  QAction* a = Modes->actions()[Index];
  Button->setIcon(a->icon());
  Button->setToolTip(a->text());
}

}  // namespace

// Asks about the device of the current mode, so FAufnahmeModus must already be right when this is
// called.
void TFormWaveEditor::DeviceRelease() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!gmm) return;
  gmm->Check_SoundWaveOutDriverBlockedByDirectSoundOutput_andStopIfSo(FAufnahmeModus ? WaveRecorder->DevID()
                                                                                      : WavePlayer->DevID());
}

// Running playback is stopped before the mode changes and started again after it, so that no run
// contains blocks filled under two modes. The new run begins at the locator. A paused player just
// gets the new mode for its next blocks.
void TFormWaveEditor::SetPlayMode(TPlayMode Value) {
  const bool playing = WavePlayer && !FAufnahmeModus && WavePlayer->Status() == msPlaying;
  if (playing) SpeedButton_StopClick(nullptr);
  FPlayMode = Value;
  CopyModeButton(ToolBar_PlayModes, int(Value), DropDownButton_PlayMode);
  if (playing) SpeedButton_StartClick();
}

void TFormWaveEditor::SetScrollMode(TScrollMode Value) {
  FScrollMode = Value;
  CopyModeButton(ToolBar_ScrollModes, int(Value), DropDownButton_ScrollMode);
}

bool TFormWaveEditor::Initialize_Device() {
  TWaveEditControl* c = AssignedWaveEditControl();
  TWaveDatei* d = c ? c->WaveDatei() : nullptr;
  if (!d || !WavePlayer || !WaveRecorder) return false;
  // Any channel count other than 2 opens the device as mono.
  const int32_t channels = d->Channels() == 2 ? 2 : 1;
  if (FAufnahmeModus) return WaveRecorder->Initialize(WaveRecorder->DevID(), channels, d->SampleRate());
  return WavePlayer->Initialize(WavePlayer->DevID(), channels, d->SampleRate());
}

void TFormWaveEditor::Close_Recorder() {
  if (WaveRecorder) WaveRecorder->CloseDev();
}

void TFormWaveEditor::SetAufnahmeModus(bool On) {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c || !c->WaveDatei()) {
    // Without a file the mode cannot change, so the button is put back to the mode that really
    // holds.
    if (SpeedButton_Record) SpeedButton_Record->setChecked(FAufnahmeModus);
    return;
  }
  // The order matters. Stop chooses its device by FAufnahmeModus, so it must run before the flag
  // changes, and Initialize_Device needs the new value. The null sender keeps Stop from calling
  // back into this method.
  SpeedButton_StopClick(nullptr);
  Close_Recorder();
  FAufnahmeModus = On;
  Initialize_Device();
  const QColor colour = On ? QColor(255, 0, 0) : QColor(0, 255, 0);
  c->SetColorLocator(colour);
  if (TScrollZoomBereichBar* bar = ActiveScrollZoomBar()) bar->SetColorLocator(colour);
  SpeedButton_Record->setChecked(On);
}

void TFormWaveEditor::SpeedButton_StartClick() {
  TWaveEditControl* c = AssignedWaveEditControl();
  TWaveDatei* d = c ? c->WaveDatei() : nullptr;
  if (!d) return;
  // FillWaveDataBlock_Event reads these copies, not the control, so they must be set before the
  // device starts.
  FAreaStart = c->MarkedSampleStart();
  FAreaStop = c->MarkedSampleStop();
  DeviceRelease();
  if (FAufnahmeModus) {
    if (WaveRecorder->Status() != msRecording) {
      FileSamplePosition = c->Locator();
      // The offset turns the recorder's own count into a file position. With the locator at 5000
      // and a count of 2000 it becomes 3000, and a later count of 2500 is shown as 5500. A
      // recording that already runs keeps its values.
      SampleOffset = ClampFrame(int64_t(c->Locator()) - WaveRecorder->RecordPosition());
      // SpeedButton_StopClick opens these files again when the recording ends.
      d->CloseTempGrafikFiles();
    }
    WaveRecorder->SetStatus(msRecording);
    if (IMediaPlayerSyncHook* sync = MediaPlayerSyncWhenOn()) {
      const TMediaStatus p = sync->PlayerStatus();
      if (p == msStopped || p == msPaused) sync->StartPlayer();
    }
    return;
  }
  const TMediaStatus s = WavePlayer->Status();
  // Only a closed or stopped player starts at the locator. After a pause the old values stay, so
  // playback goes on where it was.
  if (s == msClosed || s == msStopped) FileSamplePosition = SampleOffset = c->Locator();
  WavePlayer->SetStatus(msPlaying);
}

// Works from the stopped state as well: the device then goes straight to paused with its position
// at the locator, which is how SpeedButton_RecordClick prepares a recording. A second press does
// not resume.
void TFormWaveEditor::SpeedButton_PauseClick() {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c || !c->WaveDatei()) return;
  FAreaStart = c->MarkedSampleStart();
  FAreaStop = c->MarkedSampleStop();
  if (FAufnahmeModus) {
    DeviceRelease();
    const TMediaStatus s = WaveRecorder->Status();
    // During a running recording the positions are left alone, because FileSamplePosition marks
    // where the next block is written.
    if (s == msClosed || s == msStopped || s == msPaused) FileSamplePosition = SampleOffset = c->Locator();
    WaveRecorder->SetStatus(msPaused);
    return;
  }
  if (WavePlayer->Status() == msPaused) return;
  DeviceRelease();
  const TMediaStatus s = WavePlayer->Status();
  if (s == msClosed || s == msStopped) FileSamplePosition = SampleOffset = c->Locator();
  WavePlayer->SetStatus(msPaused);
}

// Sender tells a user's stop from one made by the code. With a sender, stopping a running
// recording also leaves record mode; with null the mode stays.
void TFormWaveEditor::SpeedButton_StopClick(QObject* Sender) {
  TWaveEditControl* c = AssignedWaveEditControl();
  TWaveDatei* d = c ? c->WaveDatei() : nullptr;
  if (!d) return;
  if (FAufnahmeModus) {
    // The status is saved first because the next line overwrites it. SetAufnahmeModus calls this
    // method again with a null sender, so the nesting ends there.
    const TMediaStatus was = WaveRecorder->Status();
    WaveRecorder->SetStatus(msStopped);
    if (was == msRecording && Sender) SetAufnahmeModus(false);
    if (IMediaPlayerSyncHook* sync = MediaPlayerSyncWhenOn())
      if (sync->PlayerStatus() == msPlaying) sync->StopPlayer();
  } else {
    WavePlayer->SetStatus(msStopped);
  }
  d->OpenTempGrafikFiles(false);
}

void TFormWaveEditor::SpeedButton_RecordClick() {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c || !c->WaveDatei()) {
    SpeedButton_Record->setChecked(false);
    return;
  }
  // The button has already toggled when this runs, so its checked state is the wanted mode. Each
  // refusal below has to uncheck it again.
  if (!SpeedButton_Record->isChecked()) {
    SetAufnahmeModus(false);
    return;
  }
  const int32_t answer = TORVDialogWithTimeOut::MessageBox(
      QStringLiteral("You are now entering the record mode. Place locator at the end of file?"),
      QStringLiteral("Confirm action..."), MB_YESNOCANCEL | MB_ICONQUESTION, 20000);
  if (answer != IDYES && answer != IDNO) {
    SpeedButton_Record->setChecked(false);
    return;
  }
  SetAufnahmeModus(true);
  // The locator must move before the pause, since SpeedButton_PauseClick takes the recording
  // position from it.
  if (answer == IDYES) c->SetLocator(kLocatorToEnd);
  if (FAufnahmeModus) SpeedButton_PauseClick();
}

void TFormWaveEditor::StartStop() {
  if (!AssignedWaveEditControl()) return;
  const bool running = FAufnahmeModus ? WaveRecorder->Status() == msRecording : WavePlayer->Status() == msPlaying;
  if (running) SpeedButton_StopClick(nullptr);
  else SpeedButton_StartClick();
}

void TFormWaveEditor::LocatorRightClick_Event() {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c) return;
  const bool running = FAufnahmeModus ? Running(WaveRecorder->Status()) : Running(WavePlayer->Status());
  if (running) SpeedButton_StopClick(nullptr);
  else SpeedButton_StartClick();
}

void TFormWaveEditor::Stop_All() {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c || !c->WaveDatei() || !WavePlayer || !WaveRecorder) return;
  // The Stop action first, while it still sees a running recording, so record mode ends too.
  SpeedButton_StopClick(this);
  // The Stop action handles only the device of the current mode, so both are stopped here
  // explicitly.
  WaveRecorder->SetStatus(msStopped);
  WavePlayer->SetStatus(msStopped);
}

void TFormWaveEditor::MouseMoveLocator_Event() {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c || FAufnahmeModus || !WavePlayer) return;
  const TMediaStatus s = WavePlayer->Status();
  if (s != msPaused && s != msPlaying) return;
  // The player's stop posts no end of run, so playback simply jumps.
  WavePlayer->SetStatus(msStopped);
  FileSamplePosition = SampleOffset = c->Locator();
  // Restores the former status, so a paused player stays paused at the new place.
  WavePlayer->SetStatus(s);
}

void TFormWaveEditor::AreaMoved_Event() {
  Show_AreaTimes();
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c || !WavePlayer) return;
  const int32_t s = c->MarkedSampleStart(), e = c->MarkedSampleStop();
  // Only a player repeating a single block needs a restart, as that block still holds the old
  // area. In the other cases the new limits apply from the next block filled.
  const bool restart = !FAufnahmeModus && WavePlayer->Status() == msPlaying && FPlayMode == pmLoopBereich &&
                       WavePlayer->BlockLooping();
  if (!restart) {
    FAreaStart = s;
    FAreaStop = e;
    return;
  }
  int64_t x = SampleOffset.load() + WavePlayer->PlayPosition();
  // A position behind the new area goes back to its start: offset 1000 plus 700 played is 1700,
  // which for the area 1000 to 1500 becomes 1000. A position before the area is kept and plays
  // into it.
  if (x > e) x = s;
  WavePlayer->SetStatus(msStopped);
  FAreaStart = s;
  FAreaStop = e;
  FileSamplePosition = SampleOffset = ClampFrame(x);
  WavePlayer->SetStatus(msPlaying);
}

// Fills one block for the player from FileSamplePosition onwards and moves that position on. It
// uses the active file and shared values instead of the control. The results are zeroed first, so
// each early exit hands back an empty block.
void TFormWaveEditor::FillWaveDataBlock_Event(void* WaveData, int32_t WaveDataSize, int32_t& neueSamples,
                                              int32_t& neueBytes, bool& Loopen) {
  neueSamples = 0;
  neueBytes = 0;
  Loopen = false;
  TWaveDatei* d = FActiveDatei.load();
  const int32_t fs = d ? d->Bytes_per_Sample() : 0;
  if (fs <= 0 || WaveData == nullptr) return;
  int32_t n = WaveDataSize / fs;
  const int32_t p = FileSamplePosition.load();
  const int32_t s = FAreaStart.load(), e = FAreaStop.load();
  const bool area = s != e;
  // The position advances by the frames really read, so a short read at the end of the file leaves
  // no gap. A negative result counts as 0.
  const auto read = [&](int32_t Frames) {
    const int32_t r = Frames > 0 ? std::max(0, d->ReadSamples(p, Frames, WaveData, WaveDataSize)) : 0;
    neueSamples = r;
    neueBytes = r * fs;
    FileSamplePosition = p + r;
  };
  switch (FPlayMode.load()) {
    case pmNormal:
      read(n);
      break;
    case pmLoopBereich: {
      if (!area) {
        read(n);
        break;
      }
      const int64_t q = int64_t(p) + n;
      if (p < s && s < q) {
        // The block is cut at the area's start so that the next one begins exactly there, as the
        // single-block test below requires. With p 900, n 400 and s 1000, only 100 frames are
        // read.
        n = s - p;
      } else if (SampleOffset.load() < e && q >= e) {
        // An area that fits into one buffer is left to the player to repeat: 200 frames of 4 bytes
        // need 800 bytes, which fit into 4096.
        if (p == s && int64_t(e - s) * fs <= WaveDataSize) Loopen = true;
        // The last block ends at the area's end: p 5000, e 5300 and 1024 frames wanted give 300. A
        // run started at or behind the end does not come here and plays on without looping.
        n = e - p;
      }
      // At the area's end n is 0 and the block stays empty. StopPlaying_Event starts the next
      // round.
      if (n > 0) read(n);
      break;
    }
    case pmExcludeBereich: {
      const int64_t before = int64_t(s) - p;
      // The block is joined from both sides of the area. With p 900, n 400 and the area 1000 to
      // 1500, 100 frames come from 900 and 300 from 1501, and the next block starts at 1801.
      if (area && before > 0 && before < n) {
        const int32_t r1 = std::max(0, d->ReadSamples(p, int32_t(before), WaveData, WaveDataSize));
        FileSamplePosition = e + 1;
        const int32_t r2 = std::max(0, d->ReadSamples(e + 1, n - int32_t(before), static_cast<uint8_t*>(WaveData) + r1 * fs,
                                                      WaveDataSize - r1 * fs));
        neueSamples = r1 + r2;
        neueBytes = neueSamples * fs;
        FileSamplePosition = e + 1 + r2;
      } else {
        read(n);
      }
      break;
    }
    default:
      break;
  }
}

void TFormWaveEditor::StopPlaying_Event() {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c || !c->WaveDatei()) return;
  // In loop mode the end of a run is just the end of a round: the player starts again at the
  // area's start, with the limits read afresh from the control.
  if (FPlayMode == pmLoopBereich && c->HasArea() && !FAufnahmeModus) {
    WavePlayer->SetStatus(msStopped);
    c->SetLocator(c->MarkedSampleStart());
    const int32_t l = c->Locator();
    // If the start lies outside the view, the view is centred on it: position 5000 with 1000
    // samples shown puts the left edge at 4500.
    if (FScrollMode != smNone && (l < c->SamplePos_links() || l > c->SamplePos_links() + c->SampleBereich()))
      c->SetSamplePos_links(l - c->SampleBereich() / 2);
    FAreaStart = c->MarkedSampleStart();
    FAreaStop = c->MarkedSampleStop();
    FileSamplePosition = SampleOffset = l;
    WavePlayer->SetStatus(msPlaying);
  } else {
    SpeedButton_StopClick(nullptr);
    WaveAussteuerungControl->Ausschlag(0, 0);
  }
  // A locator at the end of the file goes back to 0, so the next start has something to play.
  if (c->Locator() >= c->FileLength()) c->SetLocator(0);
}

void TFormWaveEditor::Recorder_Level_Event(void* WaveData, int32_t& WaveDataSize) {
  TWaveDatei* d = FActiveDatei.load();
  if (!d || WaveData == nullptr) return;
  int32_t l = 0, r = 0;
  d->ScanMaxLR(l, r, WaveData, WaveDataSize);
  // A file that is not stereo shows no level on the right.
  if (d->Channels() != 2) r = 0;
  WaveAussteuerungControl->Ausschlag(l, r);
}

// WaveDataSize comes in as the bytes offered and goes out as the bytes written. Of 4096 bytes at 4
// per frame, 1000 written frames report 4000; without a usable file it becomes 0.
void TFormWaveEditor::Recorder_Data_Event(void* WaveData, int32_t& WaveDataSize) {
  TWaveDatei* d = FActiveDatei.load();
  const int32_t fs = d ? d->Bytes_per_Sample() : 0;
  if (fs <= 0 || WaveData == nullptr) {
    WaveDataSize = 0;
    return;
  }
  const int32_t p = FileSamplePosition.load();
  const int32_t written = std::max(0, d->WriteSamples(p, WaveDataSize / fs, WaveData, WaveDataSize));
  FileSamplePosition = p + written;
  WaveDataSize = written * fs;
  if (written <= 0) return;
  // The view is the main thread's: the written range is redrawn there.
  QPointer<TFormWaveEditor> self(this);
  // The call runs later, when the form may be gone and FileSamplePosition has moved on, hence the
  // guarded pointer and the copied range.
  QMetaObject::invokeMethod(
      this,
      [self, p, written] {
        if (!self) return;
        if (TWaveEditControl* c = self->AssignedWaveEditControl()) c->Neuzeichnen(p, int64_t(p) + written);
      },
      Qt::QueuedConnection);
}

// The null sender keeps record mode on when the recorder stops by itself.
void TFormWaveEditor::Recorder_Stop_Event() { SpeedButton_StopClick(nullptr); }

void TFormWaveEditor::PlayingTimer_Event() {
  if (!isVisible()) return;
  TWaveEditControl* c = AssignedWaveEditControl();
  TWaveDatei* d = c ? c->WaveDatei() : nullptr;
  if (!d || !WavePlayer || !WaveRecorder) return;
  const int32_t s = c->MarkedSampleStart(), e = c->MarkedSampleStop();
  const bool area = s != e;
  int64_t v = 0;
  if (FAufnahmeModus) {
    v = WaveRecorder->RecordPosition() + SampleOffset.load();
  } else {
    const int64_t played = WavePlayer->PlayPosition();
    v = played + SampleOffset.load();
    // The player does not count the skipped area, so its length is added to the offset. With the
    // area 1000 to 1500 and 1010 played, the position becomes 1510. The locator then lies behind
    // the start, which keeps the length from being added twice.
    if (area && FPlayMode == pmExcludeBereich && s < v && s >= c->Locator()) {
      SampleOffset = SampleOffset.load() + (e - s);
      v = played + SampleOffset.load();
    } else if (area && FPlayMode == pmLoopBereich && s < v && e > s && WavePlayer->BlockLooping()) {
      // The player's count runs on while one block repeats, so it is folded back into the area:
      // 450 frames played from 1000 in the area 1000 to 1200 give 1050.
      v = s + (played + SampleOffset.load() - s) % (e - s);
    }
  }
  const bool playing = !FAufnahmeModus && WavePlayer->Status() == msPlaying;
  const bool recording = FAufnahmeModus && WaveRecorder->Status() == msRecording;
  if (!playing && !recording) {
    // A paused recorder meters its input by itself.
    if (!(FAufnahmeModus && WaveRecorder->Status() == msPaused)) WaveAussteuerungControl->Ausschlag(0, 0);
    return;
  }
  const int32_t pos = ClampFrame(v);
  int32_t l = 0, r = 0;
  if (FAufnahmeModus) {
    l = d->WrittenSamplesMaxValueL();
    r = d->WrittenSamplesMaxValueR();
  } else {
    // The level covers what was played since the last tick, from the old locator to the new
    // position, so the locator must not be moved before this.
    d->GetPlayedSamplesMaxValues(l, r, c->Locator(), pos);
  }
  WaveAussteuerungControl->Ausschlag(l, r);
  const int p0 = c->Sample_to_Pixel(c->Locator()), p1 = c->Sample_to_Pixel(pos);
  const int w = c->width();
  // A step smaller than a pixel needs no scrolling.
  if (p0 == p1 && p1 <= w) {
    c->SetLocator(pos);
    return;
  }
  const int32_t fs = std::max(1, d->Bytes_per_Sample());
  // The recorder's block is in bytes: frames of the file's format here.
  const int64_t growingEnd = int64_t(c->FileLength()) - WaveRecorder->BlockSize() / fs;
  // Playback and recording over existing samples scroll in the chosen mode. Recording within the
  // last block of the file lengthens it and is handled below. With 100000 frames, a block of 8192
  // bytes and 4 bytes per frame, that begins at 97952.
  if (playing || pos < growingEnd) {
    switch (FScrollMode.load()) {
      case smPages:
        if (p1 > w || p1 < 0) c->SetSamplePos_links(pos);
        c->SetLocator(pos);
        break;
      case smSoft:
        // Once out of view, the position is centred; otherwise the scroll step is the distance in
        // pixels covered since the last tick.
        if (p1 > w || p1 < 0) {
          c->SetSamplePos_links(pos - c->SampleBereich() / 2);
          c->SetLocator(pos);
        } else {
          c->ScrollSetLocator(p1 - p0, pos);
        }
        break;
      default:
        c->update();
        c->SetLocator(pos);
        break;
    }
    return;
  }
  if (FScrollMode == smNone) {
    c->SetLocator(pos);
    return;
  }
  const int64_t bytes = int64_t(c->FileLength()) * fs;
  const int64_t ms = d->SampleRate() > 0 ? int64_t(c->FileLength()) * 1000 / d->SampleRate() : 0;
  // Up to two blocks or one second the file counts as too short to scroll: 44100 frames at 44100
  // Hz are exactly 1000 ms and still too short. An unknown sample rate gives 0 ms and has the same
  // result.
  if (bytes <= 2 * int64_t(WaveRecorder->BlockSize()) || ms <= 1000) {
    WaveFileTooSmallForScrolling = true;
    c->SetLocator(pos);
    return;
  }
  if (WaveFileTooSmallForScrolling) {
    // Done once, when the growing file passes the limit: the view is set to its whole length
    // before scrolling begins.
    c->SetSampleBereich(c->FileLength());
    WaveFileTooSmallForScrolling = false;
  }
  // Scrolls by the distance between the position and the view's right edge: pixel 805 against an
  // edge at 800 gives 5.
  c->ScrollSetLocator(p1 - c->Sample_to_Pixel(int64_t(c->SamplePos_links()) + c->SampleBereich()), pos);
}

void TFormWaveEditor::Spulen(int32_t Milliseconds) {
  TWaveEditControl* c = AssignedWaveEditControl();
  TWaveDatei* d = c ? c->WaveDatei() : nullptr;
  if (!d || !WavePlayer || !WaveRecorder) return;
  // Negative times wind back: -5000 ms at 44100 Hz are -220500 frames, and the locator stops at 0.
  const int64_t step = int64_t(Milliseconds) * d->SampleRate() / 1000;
  const auto wind = [&] { c->SetLocator(ClampFrame(int64_t(c->Locator()) + step)); };
  if (FAufnahmeModus) {
    const TMediaStatus s = WaveRecorder->Status();
    // A recording or paused recorder is not wound, since its write position would no longer match
    // the locator.
    if (s == msStopped || s == msClosed) wind();
    return;
  }
  const TMediaStatus was = WavePlayer->Status();
  WavePlayer->SetStatus(msStopped);
  wind();
  if (was == msPaused || was == msPlaying) {
    // The locator has moved, so the restarted run takes its file position and offset from there.
    FileSamplePosition = SampleOffset = c->Locator();
    WavePlayer->SetStatus(was);
  }
}
