// The offline run behind GO: the renderer steps one frame at a time and the mixer fills one
// block at a time, each handed to the sink writer, until both streams reach the area's end.
#include "export/Export_toAudioVideoFile_DLG.h"

#include "export/Export_Run.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Threads.h"
#include "core/Global_StartupManager_State.h"
#include "platform/ScreenSaverInhibit.h"
#include "playback/GlobalMedia_Manager.h"
#include "ui/ORVDialogMessage.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <cmath>
#include <thread>
#include <vector>

namespace {

const QString kLogTag = QStringLiteral("Audio/Video export dialog");
const QString kCancelQuestion = QStringLiteral("Do you want to cancel the trackbouncing?");
constexpr int64_t kPositionsPerSecond = 10'000'000;

// A negative value means the key's top bit is set, that is, it is down at this moment.
bool EscHeld() { return GetAsyncKeyStateIfActive(VK_ESCAPE) < 0; }

QString PositionText(int64_t Position) {
  // Without a media manager the position is shown as plain seconds: 15'000'000 units of 100 ns
  // give "1.500".
  if (TGlobalMediaManager* t = GlobalMediaManager.load()) return t->PositionToTimeStr(Position, false);
  return QString::number(double(Position) / kPositionsPerSecond, 'f', 3);
}

QString MSText(int64_t MS) {
  // A remaining time estimated below zero shows as zero. For example 3'723'045 ms reads
  // "1:02:03.045".
  MS = std::max<int64_t>(0, MS);
  return QStringLiteral("%1:%2:%3.%4")
      .arg(MS / 3'600'000)
      .arg(MS / 60'000 % 60, 2, 10, QLatin1Char('0'))
      .arg(MS / 1000 % 60, 2, 10, QLatin1Char('0'))
      .arg(MS % 1000, 3, 10, QLatin1Char('0'));
}

// Bytes of one block of BufferMS, rounded down to whole sample frames so that no block ends inside
// a frame. With 44100 Hz, stereo, 16 bit: 96 * 176400 / 1000 = 16934, which becomes 16932 at 4
// bytes a frame. An alignment of 0 counts as 1 to keep the division valid.
int32_t BlockBytes(const TWAVEFORMATEX& F, int32_t BufferMS) {
  const int32_t align = std::max<int32_t>(1, F.nBlockAlign);
  return align * ((BufferMS * int32_t(F.nAvgBytesPerSec) / 1000) / align);
}

bool IsFloatFormat(const TWAVEFORMATEXTENSIBLE& F) {
  // WAVE_FORMAT_IEEE_FLOAT, or the extensible form whose sub-format starts with it.
  return F.Format.wFormatTag == 3 || (F.Format.wFormatTag == 0xFFFE && F.SubFormat.D1 == 3);
}

// During a run, presses on other windows are dropped so that nothing starts meanwhile; the
// dialog itself (BREAK) and the questions it asks take them.
class TRunMouseFilter final : public QObject {
 public:
  explicit TRunMouseFilter(QWidget* Form) : FForm(Form) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    const QEvent::Type t = Event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick) return false;
    auto* w = qobject_cast<QWidget*>(Watched);
    // Objects that are not widgets pass, since the test below needs a top-level window to compare.
    if (!w) return false;
    QWidget* top = w->window();
    // True swallows the event. The active modal widget and the timed message boxes are let
    // through, otherwise the question whether to cancel could not be answered.
    return top != FForm && top != QApplication::activeModalWidget() && !qobject_cast<TORVDialogWithTimeOut*>(top);
  }

 private:
  QWidget* FForm;
};

}  // namespace

// The dialog's side of its run: its pump, its questions and its labels.
class TForm_Export_toAudioVideoFile_DLG::TRunHost final : public TExportDialogRunHost<TForm_Export_toAudioVideoFile_DLG> {
 public:
  explicit TRunHost(TForm_Export_toAudioVideoFile_DLG& Form) : TExportDialogRunHost(Form) {}
  // Uses the dialog's own pump, so calls that come too quickly cost only a clock read.
  void PumpMessages() override { F.DoProcessMessages(true); }
  bool EscapeHeld() override { return EscHeld(); }
  void Information(const QString& Line) override { F.SetInformations(QLatin1Char(' ') + Line); }
  void StepBegins(int Kind) override { F.HighlightStreamInfo(Kind); }
  void Progress(int Kind, const TProgress& P) override {
    // Kind 1 is a finished audio step and 2 a video step, the same numbers HighlightStreamInfo
    // takes; other kinds refresh the overall status text.
    if (Kind == 1) {
      ShowExportStepProgress(F.ProgressBar_Audio, F.Label_Audio_Infos, P.AudioProgress, P.Blocks,
                             QStringLiteral("\r\n  Position: ") + PositionText(P.AudioPosition));
    } else if (Kind == 2) {
      ShowExportStepProgress(F.ProgressBar_Video, F.Label_Video_Infos, P.VideoProgress, P.Frames,
                             QStringLiteral("\r\n  Position: ") + PositionText(P.VideoPosition));
    } else {
      F.UpdateStatusText(P);
    }
  }

};

// Keeps the window alive while the main thread is busy with the run. Events handled here can
// re-enter the form, for example Button_CANCELClick or FormCloseQuery, so callers must expect
// UserBreak to have changed afterwards.
void TForm_Export_toAudioVideoFile_DLG::DoProcessMessages(bool StopTransport) {
  const int64_t now = GetGlobalMSecClock();
  if (now < FNextProcessMessages) return;
  // Set before the events are handled, so a nested call within the next 100 ms returns at once
  // instead of pumping again.
  FNextProcessMessages = now + 100;
  try {
    QApplication::processEvents();
    // Comes after the events, since one of them may have started the transport, which would
    // compete with the stepped run.
    if (StopTransport && FEngine) FEngine->SetTransportStatus(msStopped);
  } catch (const std::exception& e) {
    // An exception from some event handler is logged here and does not unwind the export that
    // happened to be pumping.
    LogEntry(QStringLiteral("TForm_Export_toAudioVideoFile_DLG.DoProcessMessages exception: ") + QString::fromUtf8(e.what()),
             true, false, kLogTag);
  }
}

void TForm_Export_toAudioVideoFile_DLG::CheckUserBreak() {
  // Once a break is decided the question is not asked again.
  if (UserBreak) return;
  // The main window's close was accepted: the run stops at once, before the shutdown frees what it uses.
  if (ExportProgramClosing()) {
    UserBreak = true;
    return;
  }
  // The key is tested first, so the box appears only while ESC is down; any answer but yes,
  // including none, lets the run go on.
  if (EscHeld() && TORVDialogWithTimeOut::MessageBox(kCancelQuestion, QStringLiteral("ESC pressed"), MB_YESNO, 20000) == IDYES)
    UserBreak = true;
}

void TForm_Export_toAudioVideoFile_DLG::Button_CANCELClick() {
  if (!IsProcessing) {
    close();
    return;
  }
  // Clears the modal result so that the button does not close the form under the running export;
  // the run ends through UserBreak and EndOfRun then tidies up.
  SetModalResult(mrNone);
  if (TORVDialogWithTimeOut::MessageBox(kCancelQuestion, QStringLiteral("You pressed the Cancel button"), MB_YESNO, 20000) ==
      IDYES)
    UserBreak = true;
}

void TForm_Export_toAudioVideoFile_DLG::FormCloseQuery(QObject* Sender, bool& CanClose) {
  // Closing the window during a run breaks it without a question, unlike the button. The form
  // stays open because Button_OKClick is still on the stack and uses its controls; it can be
  // closed once the run has ended.
  if (IsProcessing) {
    SetModalResult(mrNone);
    UserBreak = true;
    CanClose = false;
    return;
  }
  TForm_DododizeDLG::FormCloseQuery(Sender, CanClose);
}

void TForm_Export_toAudioVideoFile_DLG::EnableSettings(bool Enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{MouseUpDownEdit_Area_From, MouseUpDownEdit_Area_To,
                                                    MouseUpDownEdit_Area_Length, CheckBox_IncludeVideo, CheckBox_IncludeAudio,
                                                    CheckBox_AdjustAudioSettings, Panel_Audio_DownmixSettings,
                                                    SpeedButton_Audio_ProjectSettings_Infos,
                                                    SpeedButton_Audio_SetStereoDownmixing,
                                                    ComboBox_AudioCodec, ComboBox_AudioOutputMediatypes,
                                                    MouseUpDownEdit_Audio_Bitrate, MouseUpDownEdit_AudioBufferSize,
                                                    ComboBox_AudioBufferSize_Presets, ComboBox_Presets, Button_Presets_Save,
                                                    Edit_Filename, Button_Browse_Filename, ComboBox_FileExtension})
    w->setEnabled(Enabled);
  // Video controls come back only if video is ticked, whereas the list above follows Enabled
  // alone.
  const bool video = Enabled && CheckBox_IncludeVideo->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{CheckBox_StretchToExtents, scCheckBox_Video_Flip, ComboBox_VideoSize,
                                                    CheckBox_AlignVideoSize, ComboBox_SizeAlignValue, Button_ActivateSize,
                                                    MouseUpDownEdit_Framerate, ComboBox_Video_FPS_Presets,
                                                    ComboBox_VideoCodec, ComboBox_SourceFormat,
                                                    MouseUpDownEdit_Video_Bitrate, ComboBox_Video_Bitrate_Presets})
    w->setEnabled(video);
  CheckBox_Preview->setEnabled(true);  // the preview may be switched during a run
}

void TForm_Export_toAudioVideoFile_DLG::HighlightStreamInfo(int Kind) {
  auto paint = [this](QLabel* Label, bool Hot) {
    QPalette p = Label->palette();
    p.setColor(QPalette::WindowText, palette().color(Hot ? QPalette::Highlight : QPalette::WindowText));
    Label->setPalette(p);
    // Paints at once, because during a run control does not return to the event loop after each
    // step.
    Label->repaint();
  };
  paint(Label_Audio_Infos, Kind == 1);
  paint(Label_Video_Infos, Kind == 2);
}

void TForm_Export_toAudioVideoFile_DLG::Button_OKClick() {
  // IsProcessing also guards against re-entry: the run pumps events, so a second call could arrive
  // while the first is still working.
  if (IsProcessing || AssignVideoSize_Rekursion || IsSystemBusy() || !FEngine || !FEngine->ProjectOpen()) return;
  if (!CheckBox_IncludeAudio->isChecked() && !CheckBox_IncludeVideo->isChecked()) return;
  const bool audio = CheckBox_IncludeAudio->isChecked();
  const bool video = CheckBox_IncludeVideo->isChecked();
  // A format nothing on this computer writes is refused before anything changes, saying why.
  {
    // Collects all refusals before returning, so a user with both a video and an audio problem
    // sees them together.
    QStringList missing;
    auto check = [&](bool Used, QComboBox* Combo, std::span<const TMFSubMTFormatsArrayElement> Formats, bool VideoKind) {
      const int i = Combo->currentIndex();
      // A stream that is not exported is not checked, and a box without a selection has no row to
      // look up.
      if (!Used || i < 0 || size_t(i) >= Formats.size()) return;
      const QString name = QString::fromLatin1(Formats[size_t(i)].Name);
      const QString why = VideoKind ? ExportVideoRefusal(name) : ExportAudioRefusal(name);
      if (!why.isEmpty())
        missing << QStringLiteral(" %1: %2, choose another %3 format")
                       .arg(QString::fromLatin1(Formats[size_t(i)].Description), why,
                            VideoKind ? QStringLiteral("video") : QStringLiteral("audio"));
    };
    check(video, ComboBox_VideoCodec, ExportVideoFormats(), true);
    check(audio, ComboBox_AudioCodec, ExportAudioFormats(), false);
    // So is a file type that cannot hold both streams.
    const QString file = OutputFileName();
    if (const QString why = ExportFileRefusal(file, video, audio); !why.isEmpty())
      missing << QStringLiteral(" %1: %2, untick the video or the sound, or choose a container such as .mp4")
                     .arg(QFileInfo(file).fileName(), why);
    if (!missing.isEmpty()) {
      SetInformations(QString());
      for (const QString& m : missing) SetInformations(m);
      return;
    }
  }
  // The main window's close waits for the whole GO: the Screen wait and the file's preparation
  // pump too, and the shutdown would free the renderer and the mixer under them.
  const TOfflineRunScope offlineRun;
  // Result carries the outcome from step to step: each stage below runs only while it is not
  // negative, so the first failure skips the rest.
  struct {
    std::vector<uint8_t> Output, Mixing;
    HRESULT Result = S_OK;
    int32_t FrameCount = 0, BlockCount = 0;
  } s;
  // Becomes true only when frames and blocks are really about to be made. It decides whether the
  // writer has to be finished and, in EndOfRun, whether the mixer is restored.
  bool stepping = false;
  // Set before anything pumps events, since Button_CANCELClick and FormCloseQuery choose between
  // closing and breaking by it.
  IsProcessing = true;
  PushScreenCursor(Qt::BusyCursor);
  SetSystemBusy(true);
  EnableSettings(false);
  Button_OK->setEnabled(false);
  EscHeld();  // drops a pending key state
  SetInformations(QString());
  FramesDelivered = BlocksDelivered = 0;
  TScreenSaverInhibitor screenSaver(QStringLiteral("lumaVISO"));
  TRunMouseFilter mouseFilter(this);
  qApp->installEventFilter(&mouseFilter);
  try {
    AssignVideoSize();
    // The transport is paused and both positions are set before the wait, so the screen being
    // waited for belongs to the area's first frame.
    FEngine->SetTransportStatus(msPaused);
    FEngine->SetTransportPosition(Position_Start);
    FEngine->SetVisualPosition(Position_Start);
    WaitForExportScreen(*FEngine, Label_CurrentAction, [this] { DoProcessMessages(true); }, &EscHeld);
    Label_CurrentAction->setText(QStringLiteral("Initializing export..."));
    screenSaver.Inhibit(QStringLiteral("Exporting an audio/video file"));
    FEngine->SetVisualEnabled(true);
    // A break left over from the previous run must not end this one.
    UserBreak = false;
    // A close during the wait ends GO before the file is touched: nothing is half written, and a
    // file of the name stays as it was.
    if (!ExportProgramClosing() && PrepareOutputFile()) {
      if (Position_Duration < 1) {
        // An empty area exports one minute from its start.
        Position_Stop = Position_Start + 60 * kPositionsPerSecond;
        Position_Duration = Position_Stop - Position_Start;
      }
      FEngine->SetTransportStatus(msStopped);
      // Built only after PrepareOutputFile, which may have changed the ending in Edit_Filename;
      // the same text later names the file to remove.
      TExport_SinkWriter writer(Edit_Filename->text());
      // Reports one writer call and stores its result. The error text is added only on failure; on
      // success the step's own text is enough.
      auto step = [&](HRESULT hr, const QString& Category) {
        s.Result = hrCheck(hr, hr < 0 ? writer.LastStepText() + QStringLiteral(": ") + writer.LastErrorText() : writer.LastStepText(),
                           Category);
      };
      if (audio && s.Result >= 0) {
        FEngine->SetMixerStatus(msStopped);
        bool ok = false;
        const int bufferMS = MouseUpDownEdit_AudioBufferSize->text().trimmed().toInt(&ok);
        TExportMixerSetup setup;
        // An unreadable buffer length falls back to 96 ms.
        setup.BlockSizeMS = ok ? bufferMS : 96;
        const bool adjust = CheckBox_AdjustAudioSettings->isChecked();
        setup.Int16 = adjust && ComboBox_Audio_SampleFormat->currentIndex() == 1;
        // Sample rate, sample format and channel mode are passed on only when the adjust box is
        // ticked; otherwise the setup keeps its defaults.
        if (adjust) setup.SampleRate = MouseUpDownEdit_Audio_Samplerate->text().trimmed().toInt();
        if (adjust && ComboBox_Audio_ChannelMixingMode->currentIndex() >= 0)
          setup.ChannelMode = ComboBox_Audio_ChannelMixingMode->currentIndex();
        FEngine->ConfigureMixer(setup);
        // The engine's block size is written back to the box, and the buffer sizes below are
        // computed from that box, so display, mixer and buffers use one value.
        MouseUpDownEdit_AudioBufferSize->setText(QString::number(FEngine->MixerBlockSizeMS()));
        const TWAVEFORMATEXTENSIBLE mixer = FEngine->MixerFormat();
        if (adjust) MouseUpDownEdit_Audio_Samplerate->setText(QString::number(mixer.Format.nSamplesPerSec));
        // Item 1 of the downmix box asks for a two-channel output format while the mixer keeps its
        // own; otherwise both are the same format.
        WaveFormatEx_Used = adjust && ComboBox_Audio_ChannelDownMixingMode->currentIndex() == 1 ? FEngine->MixerFormatForChannels(2)
                                                                                               : mixer;
        if (WaveFormatEx_Used.Format.nChannels <= 2 && WaveFormatEx_Used.Format.wBitsPerSample <= 16 &&
            WaveFormatEx_Used.Format.nSamplesPerSec <= 48000 && !IsFloatFormat(WaveFormatEx_Used)) {
          // Tag 1 is plain PCM, which needs no extension, so cbSize is 0. Stereo 16 bit at 48000
          // Hz is described this way; at 96000 Hz, with more channels or as float it keeps the
          // mixer's description.
          WaveFormatEx_Used.Format.wFormatTag = 1;
          WaveFormatEx_Used.Format.cbSize = 0;
        }
        FEngine->SetMixerStatus(msStopped);
        const int32_t bufMS = MouseUpDownEdit_AudioBufferSize->text().trimmed().toInt();
        const int32_t outBytes = BlockBytes(WaveFormatEx_Used.Format, bufMS);
        const int32_t mixBytes = BlockBytes(mixer.Format, bufMS);
        // At least one whole frame is reserved, even if the buffer length works out to 0 bytes.
        s.Output.assign(size_t(std::max(outBytes, int32_t(WaveFormatEx_Used.Format.nBlockAlign))), 0);
        // A separate mixing buffer exists only when the sizes differ. With 96 ms at 48000 Hz in
        // 32-bit float, six channels take 110592 bytes and two take 36864; with equal sizes it
        // stays empty and MixingBytes is 0.
        if (mixBytes != outBytes) s.Mixing.assign(size_t(std::max(mixBytes, int32_t(mixer.Format.nBlockAlign))), 0);
        TExportAudioStream a =
            AudioStreamChoice(WaveFormatEx_Used.Format.nChannels, int32_t(WaveFormatEx_Used.Format.nSamplesPerSec),
                              WaveFormatEx_Used.Format.wBitsPerSample, IsFloatFormat(WaveFormatEx_Used));
        step(writer.AddStream_Audio(a), QStringLiteral("Audio"));
      }
      if (video && s.Result >= 0) {
        step(writer.AddStream_Video(VideoStreamChoice()), QStringLiteral("Video"));
      }
      // The sink writer takes its streams before writing begins, so this follows both AddStream
      // calls.
      if (s.Result >= 0) step(writer.BeginWriting(), QStringLiteral("Writer"));
      // A failed setup is treated as a break: the run is skipped, and the removal step below
      // clears what the writer may have created.
      if (s.Result < 0) UserBreak = true;
      for (const QString& n : writer.Notes()) SetInformations(QLatin1Char(' ') + n);

      TRunHost host(*this);
      TExportSinkWriterOutput output(writer, [&](HRESULT hr, const QString& Category) {
        return hrCheck(hr, writer.LastStepText(), Category);
      });
      // Created even if the run is skipped, because its progress counts are read afterwards in
      // either case.
      TExportRun run(*FEngine, output, host, TExportRunStyle::SinkWriter());
      if (!UserBreak) {
        stepping = true;
        ProgressBar_Audio->setRange(0, 1000);
        ProgressBar_Video->setRange(0, 1000);
        Label_Video_Infos->clear();
        Label_Audio_Infos->clear();
        SetInformations(QStringLiteral(" Press ESC to break..."));
        Button_CANCEL->setText(QStringLiteral("BREAK"));
        Label_CurrentAction->setText(QStringLiteral("Starting..."));
        Label_CurrentAction->repaint();
        TExportRunSetup u;
        u.Start = Position_Start;
        u.Stop = Position_Stop;
        u.FPS = VideoFPS;
        u.Width = FVideoWidth;
        u.Height = FVideoHeight;
        u.Format = FVideoSourceSurfaceFormat;
        u.Flip = scCheckBox_Video_Flip->isChecked();
        u.Video = video;
        u.Audio = audio;
        u.Output = WaveFormatEx_Used.Format;
        u.OutputBytes = s.Output.size();
        u.MixingBytes = s.Mixing.size();
        u.VisualStatus = msPaused;
        run.Execute(u, TakeOverStates.Merker_WaitFor_UpdatedAndWaiting_Event_SET);
        // Joins both sources, so a break set by the dialog's buttons is not lost when the run
        // itself reports none.
        UserBreak = UserBreak || run.UserBreak;
        // Only a failure is taken over.
        if (run.Result < 0) s.Result = run.Result;
      }
      // A break keeps what was written; a file that could not be ended, or holds nothing, goes.
      bool complete = false;
      s.FrameCount = run.Progress().Frames;
      s.BlockCount = run.Progress().Blocks;
      if (stepping) {
        // After a break without an error the file is still ended with the full limit, since what
        // was written is to be kept; after a failure the wait is cut to 5000.
        const HRESULT fin = run.Finish(s.Result >= 0 ? TExportSinkWriterOutput::kFinishMS : 5000);
        // After an earlier failure the result of finishing is not reported, so the first error
        // remains the one shown.
        if (s.Result >= 0) step(fin, QStringLiteral("Writer"));
        // A stream without a sample: an MP4 then cannot be read at all.
        complete = SUCCEEDED(fin) && (!video || s.FrameCount > 0) && (!audio || s.BlockCount > 0);
      }
      if (!complete) {
        // No step failed but a chosen stream stayed empty: the file goes, and the run is shown as
        // a break.
        if (s.Result >= 0 && stepping) UserBreak = true;
        const QString removed = RemoveIncompleteExportFile(Edit_Filename->text());
        if (!removed.isEmpty()) SetInformations(QLatin1Char(' ') + removed);
      }
      FramesDelivered = s.FrameCount;
      BlocksDelivered = s.BlockCount;
    } else {
      // Reached when the program is closing or PrepareOutputFile said no; no writer was created,
      // so there is no file to remove.
      UserBreak = true;
    }
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("Export run exception: ") + QString::fromUtf8(e.what()), true, false, kLogTag);
    // Counts as a break, and control continues with the clean-up below, which success, break and
    // exception share.
    UserBreak = true;
  }
  screenSaver.Release();
  HighlightStreamInfo(0);
  EndOfRun(stepping);
  ProgressBar_Audio->setValue(UserBreak ? 0 : ProgressBar_Audio->maximum());
  ProgressBar_Video->setValue(UserBreak ? 0 : ProgressBar_Video->maximum());
  SetInformations(UserBreak ? QStringLiteral(" break!") : QStringLiteral(" FINISHED OK"));
  qApp->removeEventFilter(&mouseFilter);
}

void TForm_Export_toAudioVideoFile_DLG::UpdateStatusText(const IExportRunHost::TProgress& s) {
  // The video's progress leads when video is ticked, otherwise the audio's. The lower bound keeps
  // the division for the remaining time valid at the very start: 30 s elapsed at 0.25 estimate 120
  // s in total, so 90 s remain.
  const double p = std::max(1e-6, double(CheckBox_IncludeVideo->isChecked() ? s.VideoProgress : s.AudioProgress));
  const QStringList lines{QStringLiteral("Time needed: ") + MSText(s.Elapsed),
                          QStringLiteral("...remaining: ") + MSText(std::llround(double(s.Elapsed) / p) - s.Elapsed),
                          QString(),
                          QStringLiteral("Speed (FPS): ") + QString::number(1000.0 / double(s.StepInterval), 'f', 1),
                          QString(),
                          QString(),
                          QStringLiteral("Press ESC to break...")};
  const QString text = lines.join(QStringLiteral("\r\n"));
  ListBox_EscapeInfo->clear();
  ListBox_EscapeInfo->addItem(text);
  FEngine->SetMainWindowHint(text);
}

// Puts the engine, the shared busy state and the controls back after a run, whether or not it got
// as far as stepping. While the program shuts down, only the frame, the labels and the flags are
// dealt with.
void TForm_Export_toAudioVideoFile_DLG::EndOfRun(bool Stepping) {
  const bool closing = ProgramNotRunning.load();
  if (FEngine) FEngine->ReleaseFrame();
  // Takes sound and picture out of offline work and stops transport, picture and mixer, so normal
  // playback starts from rest.
  if (!closing && FEngine) {
    FEngine->SetSoundOnline(true);
    FEngine->SetVisualOnline(true);
    FEngine->SetPresentRenderedFrames(true);
    FEngine->SetTransportStatus(msStopped);
    FEngine->SetVisualStatus(msStopped);
    FEngine->SetMixerStatus(msStopped);
  }
  Label_Video_Infos->clear();
  Label_Audio_Infos->clear();
  // Matches the PushScreenCursor at the start of Button_OKClick.
  if (!closing) PopScreenCursor();
  SetSystemBusy(false);
  // Cleared before the early return too, since FormCloseQuery refuses to close as long as it is
  // set.
  IsProcessing = false;
  if (closing) return;
  Label_CurrentAction->clear();
  Label_CurrentAction->repaint();
  Button_CANCEL->setText(QStringLiteral("EXIT"));
  EnableSettings(true);
  // Must follow EnableSettings(true), which switches the audio controls on without looking at the
  // audio box.
  CheckBox_IncludeExcludeVideoAudioClick();
  if (FEngine) {
    if (TakeOverStates.Merker_WaitFor_UpdatedAndWaiting_Event_SET) {
      // The flag is reset together with the stepping it stands for, so a later call does not
      // switch it off twice.
      TakeOverStates.Merker_WaitFor_UpdatedAndWaiting_Event_SET = false;
      FEngine->SetFrameStepping(false);
    }
    // The audio box is asked as well because the mixer is reconfigured before stepping starts; a
    // run that failed in between still has to give the old channel mode back.
    if (Stepping || CheckBox_IncludeAudio->isChecked()) FEngine->RestoreMixer(TakeOverStates.Merker_AudioChannelMixingMode);
    // Leaves the transport at the start of the exported area.
    FEngine->SetTransportPosition(Position_Start);
  }
}
