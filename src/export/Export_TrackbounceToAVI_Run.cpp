// The older export's run behind GO: the renderer steps one frame at a time and the mixer fills
// one block at a time, each handed to the chain's push source (or the AVI 1.0 writer), until
// both streams reach the area's end.
#include "export/Export_TrackbounceToAVI_DLG.h"

#include "export/Export_Run.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Threads.h"
#include "core/Global_StartupManager_State.h"
#include "platform/ScreenSaverInhibit.h"
#include "ui/ORVDialogMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

const QString kLogTag = QStringLiteral("Audio/Video export dialog");
const QString kCancelQuestion = QStringLiteral("Do you want to cancel the trackbouncing?");
constexpr int64_t kPositionsPerSecond = 10'000'000;

// The top bit of the 16-bit key state marks a key that is down, which makes the value negative.
bool EscHeld() { return GetAsyncKeyStateIfActive(VK_ESCAPE) < 0; }

// Rounds the buffer time down to whole sample frames, with one frame as the least. At 176400 bytes
// per second and 4 bytes per frame, 25 ms give 4410 bytes, which is 1102 whole frames or 4408
// bytes.
int32_t BlockBytes(const TWAVEFORMATEX& F, int32_t BufferMS) {
  const int32_t align = std::max<int32_t>(1, F.nBlockAlign);
  return std::max(align, align * ((BufferMS * int32_t(F.nAvgBytesPerSec) / 1000) / align));
}

// Dots go in from the right so that earlier positions stay valid. 1234567 gets one at 4 and one at
// 1 and becomes 1.234.567. The limit of 1 for negative values keeps a dot from following the sign:
// -123456 becomes -123.456.
QString Thousands(int64_t V) {
  QString s = QString::number(V);
  for (int i = int(s.size()) - 3; i > (V < 0 ? 1 : 0); i -= 3) s.insert(i, QLatin1Char('.'));
  return s;
}

// Negative times show as zero, and hours are not wrapped at 24. 3723004 ms becomes 1:02:03.004.
QString MSText(int64_t MS) {
  MS = std::max<int64_t>(0, MS);
  return QStringLiteral("%1:%2:%3.%4")
      .arg(MS / 3'600'000)
      .arg(MS / 60'000 % 60, 2, 10, QLatin1Char('0'))
      .arg(MS / 1000 % 60, 2, 10, QLatin1Char('0'))
      .arg(MS % 1000, 3, 10, QLatin1Char('0'));
}

// A surface format other than the two named ones is passed on as 87.
int32_t DxgiOf(uint32_t D3D) {
  switch (D3D) {
    case kD3DFMT_A2R10G10B10: return 24;
    case kD3DFMT_X8R8G8B8: return 88;
    default: return 87;
  }
}

// Asks for the AVI (1.0) compressor and audio format in plain lists.
class TListChoosers final : public IAVI10Choosers {
 public:
  explicit TListChoosers(QWidget* Owner) : FOwner(Owner) {}
  bool ChooseVideoCompressor(QString& Compressor) override {
    const QStringList items = AVI10_VideoCompressors();
    return Choose(QStringLiteral("Video compression"), items, Compressor);
  }
  bool ChooseAudioFormat(const TWAVEFORMATEXTENSIBLE& Mixed, QByteArray& Format) override {
    const std::vector<QByteArray> formats = AVI10_AudioFormats(Mixed);
    QStringList items;
    for (const QByteArray& f : formats) items << AVI10_AudioFormatName(f);
    QString chosen = AVI10_AudioFormatName(Format);
    if (!Choose(QStringLiteral("Sound Selection"), items, chosen)) return false;
    // items was filled in the order of formats, so an index into one is valid for the other. A
    // text that is not found falls back to the first format.
    Format = formats[size_t(std::max<qsizetype>(0, items.indexOf(chosen)))];
    return true;
  }

 private:
  bool Choose(const QString& Title, const QStringList& Items, QString& Value);
  QWidget* FOwner;
};


// The current value is preselected, or the first item when it is not in the list. The list is not
// editable, so an accepted answer is one of Items. On cancel Value stays untouched.
bool TListChoosers::Choose(const QString& Title, const QStringList& Items, QString& Value) {
  bool ok = false;
  const QString v = QInputDialog::getItem(FOwner, Title, Title, Items, std::max<qsizetype>(0, Items.indexOf(Value)), false, &ok);
  if (ok) Value = v;
  return ok;
}

}  // namespace

// What one press of GO decided and owns. It lives on the stack of Button_OKClick, and the run host
// keeps a reference to it for the status text.
struct TForm_TrackbounceToAVI_DLG::TRun {
  bool Audio = false;     // the mixer delivers
  bool HasAudio = false;  // the file has an audio stream (silent for WMV without audio)
  bool Video = false;
  bool AVI10 = false;
  // MixingBytes stays 0 while the mixer has as many channels as the output. It gets a size only
  // when the mixer's blocks differ from the delivered ones.
  size_t OutputBytes = 0, MixingBytes = 0;
  // Set for the AVI 1.0 technique only. Elsewhere it is null, and that null is how TLegacyOutput
  // knows to use the graph.
  std::unique_ptr<TExport_AVI10Output> AVI;
};

// The dialog's side of its run: its pump, its questions and its labels.
class TForm_TrackbounceToAVI_DLG::TRunHost final : public TExportDialogRunHost<TForm_TrackbounceToAVI_DLG> {
 public:
  // The run is held by reference, so it has to outlive this host.
  TRunHost(TForm_TrackbounceToAVI_DLG& Form, const TRun& Run) : TExportDialogRunHost(Form), R(Run) {}
  void PumpMessages() override { F.DoProcessMessages(); }
  bool AskToCancel(const QString& Text) override {
    return TORVDialogWithTimeOut::MessageBox(Text, kCancelQuestion, MB_YESNO, 20000) == IDYES;
  }
  void Information(const QString& Line) override { F.SetInformations(Line); }
  void Progress(int Kind, const TProgress& P) override {
    // Kind 1 is the audio step and 2 the video step. Any other value refreshes the overall status
    // text.
    if (Kind == 1) {
      ShowExportStepProgress(F.ProgressBar_Audio, F.Label_Audio_Infos, P.AudioProgress, P.Blocks,
                             QStringLiteral("\r\n\r\n  Bytes per frame: ") + Thousands(P.BlockBytes));
    } else if (Kind == 2) {
      ShowExportStepProgress(F.ProgressBar_Video, F.Label_Video_Infos, P.VideoProgress, P.Frames,
                             QStringLiteral("\r\n\r\n  Bytes per frame: ") + Thousands(int64_t(P.FrameBytes)));
    } else {
      F.UpdateStatusText(R, P);
    }
  }

 private:
  const TRun& R;
};

namespace {

// The chain's push source, or the AVI (1.0) writer, as the run's output.
class TLegacyOutput final : public IExportRunOutput {
 public:
  // Built before the output format is known, with placeholder width and alignment. Set must be
  // called with the real values before the first delivery.
  TLegacyOutput(TQMT_DS_ExportGraph& Graph, TExport_AVI10Output* AVI, int32_t Width, int32_t AudioAlign,
                std::function<void(const QString&)> Info)
      : G(Graph), FInfo(std::move(Info)) {
    Set(AVI, Width, AudioAlign);
  }
  void Set(TExport_AVI10Output* AVI, int32_t Width, int32_t AudioAlign) {
    A = AVI;
    // A row is 4 bytes per pixel without padding, so 720 pixels give a pitch of 2880 bytes.
    FPitch = uint32_t(Width) * 4;
    FAlign = AudioAlign;
  }

  TExportDelivery DeliverAudio(const uint8_t* Data, int32_t Bytes, int32_t Frames, int64_t Start, int64_t End) override {
    TExportDelivery d;
    // Counted from sample frames and not from the buffer size: 1102 frames at 4 bytes are 4408
    // bytes. The count is made before the branch because both ways of output report it.
    d.Bytes = int64_t(Frames) * FAlign;
    if (A) {
      A->WriteBlock(Data, uint32_t(Bytes), &d.Bytes);
      return d;
    }
    d.Result = G.Source()->DeliverNewData(Data, Bytes, Bytes, false, Start, End);
    if (d.Result < 0) {
      // The pin's result is fetched before ResetLastResult at the end of this branch. It can tell
      // more than the source's result, so both go into the question to the user.
      const HRESULT pin = G.Source()->AudioPin().LastResult();
      FInfo(QStringLiteral("Deliver audio data to filter: ") + DSExportResultText(d.Result));
      if (pin != 0) FInfo(QStringLiteral("Deliver audio data to audio pin: ") + DSExportResultText(pin));
      d.PassError = QStringLiteral("Deliver audio data failed: ") + DSExportResultText(d.Result);
      d.Question = d.PassError + QStringLiteral(" (Pin: ") + DSExportResultText(pin) + QStringLiteral(")");
      G.Source()->ResetLastResult();
    }
    return d;
  }
  TExportDelivery DeliverVideo(const uint8_t* Data, size_t Bytes, int32_t FrameNr, int64_t Start, int64_t Duration) override {
    TExportDelivery d;
    if (A) {
      // The AVI writer counts frames, not time.
      A->WriteFrame(Data, FPitch, FrameNr, &d.Bytes);
      return d;
    }
    // The graph wants an end time where the caller gives a duration. The pitch is passed as the
    // row size.
    d.Result = G.Source()->DeliverNewData(Data, int32_t(Bytes), int32_t(FPitch), true, Start, Start + Duration);
    if (d.Result < 0) {
      d.PassError = QStringLiteral("Deliver video data: ") + DSExportResultText(d.Result);
      d.Question = QStringLiteral("Deliver video-data failed: ") + DSExportResultText(d.Result);
      // A failure stored in the video pin itself makes the error fatal. Without one the caller
      // gets the error text and the question but no fatal mark.
      d.Fatal = G.Source()->VideoPin().LastResult() != 0;
      if (d.Fatal) FInfo(d.PassError);
    } else {
      // Unlike the audio side, video bytes are counted only after a successful delivery.
      d.Bytes = int64_t(Bytes);
    }
    return d;
  }
  QString Full() override {
    // An empty text means there is still room. Only the AVI 1.0 writer reports a limit here.
    return A && A->ReachedLimit() ? QStringLiteral("The AVI 1.0 file reached its size limit") : QString();
  }
  // False for AVI 1.0, which has no graph whose streams could be ended. Its file is closed by
  // Release in Button_OKClick.
  bool EndStreams() override { return !A && G.EndStreams(); }
  HRESULT PollEnd(int32_t WaitMS) override { return G.PollFinish(WaitMS); }
  void AbandonEnd() override { G.AbandonFinish(FFinishMS); }
  // The time limit AbandonEnd passes to the graph. Button_OKClick sets it again just before
  // finishing, shorter after a break.
  int32_t FFinishMS = 30000;

 private:
  TQMT_DS_ExportGraph& G;
  TExport_AVI10Output* A = nullptr;
  uint32_t FPitch = 0;
  int32_t FAlign = 1;
  std::function<void(const QString&)> FInfo;
};

}  // namespace

// Handlers of any dialog event may run inside this call, in the middle of an export. A standard
// exception from one of them is logged here, so it does not unwind through the running export.
void TForm_TrackbounceToAVI_DLG::DoProcessMessages() {
  try {
    QApplication::processEvents();
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("DoProcessMessages exception: ") + QString::fromUtf8(e.what()), true, false, kLogTag);
  }
}

void TForm_TrackbounceToAVI_DLG::CheckUserBreak() {
  // Once set, the break stays set for the run, so the user is not asked a second time.
  if (UserBreak) return;
  // Closing the program ends the run; the shutdown waits for it before the renderer and mixer go.
  if (ExportProgramClosing()) {
    UserBreak = true;
    return;
  }
  if (EscHeld())
    UserBreak = TORVDialogWithTimeOut::MessageBox(kCancelQuestion, QStringLiteral("ESC pressed"), MB_YESNO, 20000) == IDYES;
}

void TForm_TrackbounceToAVI_DLG::EnableSettings(bool Enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{Edit_AVI_Filename, Button_Browse_AVI_Filename, GroupBox_MPG_FileSinkFilter, GroupBox_Area,
                                                    Panel_ASF_Video_Settings, Panel_ASF_Audio_Settings, CheckBox_IncludeAudio,
                                                    Panel_DS_Audio_Codec, CheckBox_AdjustAudioSettings,
                                                    MouseUpDownEdit_Audio_Samplerate, ComboBox_Audio_ChannelDownMixingMode,
                                                    ComboBox_Audio_SampleFormat, ComboBox_Audio_ChannelMixingMode,
                                                    MouseUpDownEdit_AudioBufferSize, ComboBox_AudioBufferSize_Presets,
                                                    SpeedButton_Audio_ProjectSettings_Infos, SpeedButton_Audio_SetStereoDownmixing})
    w->setEnabled(Enabled);
  for (QPushButton* b : Button_Teqnique) b->setEnabled(Enabled);
  // Video stays disabled unless the box carries the tag 1, the same condition Button_OKClick tests
  // before it exports video.
  CheckBox_IncludeVideo->setEnabled(Enabled && CheckBox_IncludeVideo->property("Tag").toInt() == 1);
  // Comes after the blanket switching above, so that what this handler sets for the two boxes is
  // not overwritten by it.
  CheckBox_IncludeExcludeVideoAudioClick();
}

// True means that no file of this name is left and the export may create it. An existing file is
// deleted here after a yes. A refusal or a failed deletion ends GO before anything is built.
bool TForm_TrackbounceToAVI_DLG::PrepareOutputFile() {
  const QString name = Edit_AVI_Filename->text();
  if (!QFileInfo::exists(name)) return true;
  // Overwriting loses the file: the count-down answers No.
  if (TORVDialogWithTimeOut::MessageBox(QStringLiteral("File:\r\n") + name + QStringLiteral("\r\nalready exists, overwrite?"),
                                        QStringLiteral("Warning..."), MB_YESNO, 20000, true) != IDYES)
    return false;
  if (QFile::remove(name)) return true;
  TORVDialogWithTimeOut::MessageBox(name + QStringLiteral(" could not be deleted - select another filename or manually delete..."),
                                    QStringLiteral("Error..."), MB_OK, 20000);
  return false;
}

// Runs the whole export inside the click handler: fix the choices, prepare mixer and output,
// execute the run, finish the file, then restore the program. Messages are pumped on the way, so
// the dialog stays alive and may call back into this object. The flags started, stepping and ended
// record how far it got, and the clean-up after the try block goes by them.
void TForm_TrackbounceToAVI_DLG::Button_OKClick() {
  // The handler can be entered again while it pumps messages. IsProcessing and the system busy
  // state turn such a second call away.
  if (IsProcessing || AssignVideoSize_Rekursion || IsSystemBusy() || !FEngine || !FEngine->ProjectOpen()) return;
  TRun r;
  r.Video = CheckBox_IncludeVideo->isChecked() && CheckBox_IncludeVideo->property("Tag").toInt() == 1;
  r.Audio = CheckBox_IncludeAudio->isChecked();
  if (!r.Audio && !r.Video) return;
  r.AVI10 = FTechnique == TDSExportTechnique::AVI10;
  r.HasAudio = r.Audio || (FTechnique == TDSExportTechnique::WMV && r.Video);
  // Set before the first message is pumped. The cursor, the busy state and this flag are taken
  // back further down on every path, including after the exceptions caught below.
  IsProcessing = true;
  PushScreenCursor(Qt::BusyCursor);
  SetSystemBusy(true);
  EnableSettings(false);
  Button_OK->setEnabled(false);
  EscHeld();
  SetInformations(QString());
  FramesDelivered = BlocksDelivered = 0;
  TScreenSaverInhibitor screenSaver(QStringLiteral("lumaVISO"));
  bool started = false, stepping = false, ended = false;
  TListChoosers plain(this);
  // Chooser objects set on the dialog come before the plain lists. The wrapper is also given the
  // dialog's stored stream options and audio preset. Since it is bound to plain, plain is declared
  // first and destroyed later.
  TAVI10RememberingChoosers remembering(AVI10Choosers ? *AVI10Choosers : plain, AVIVideoStreamOptions, AVIAudioCompressorPreset);
  TRunHost host(*this, r);
  TLegacyOutput output(FGraph, nullptr, 0, 1, [this](const QString& Line) { SetInformations(Line); });
  TExportRunStyle style = TExportRunStyle::Legacy();
  style.FrameDeadlineMS = FrameDeadlineMS;
  TExportRun run(*FEngine, output, host, style);
  try {
    AssignVideoSize();
    if (r.Video) {
      // A stopped transport at the area's start, and a screen that shows it, before the first frame.
      FEngine->SetTransportStatus(msStopped);
      FEngine->SetTransportPosition(Position_Start);
      FEngine->SetVisualPosition(Position_Start);
      // Waiting pumped the dialog: its graph may hold what an edit meanwhile made stale.
      if (WaitForExportScreen(*FEngine, Label_CurrentAction, [this] { DoProcessMessages(); }, &EscHeld))
        FGraph.CompleteClearGraph();
    }
    Label_CurrentAction->setText(QStringLiteral("Initializing export..."));
    screenSaver.Inhibit(QStringLiteral("Exporting an audio/video file"));
    if (FTechnique == TDSExportTechnique::WMV || FTechnique == TDSExportTechnique::WMA) FGraph.CompleteClearGraph();
    FEngine->SetVisualEnabled(true);
    // Cleared after the wait for the screen and just before the real work, so a break from an
    // earlier run does not end this one.
    UserBreak = false;
    // The extension is settled before PrepareOutputFile looks, otherwise the overwrite question
    // could be about a different name than the one written.
    Edit_AVI_Filename->setText(SetFileExtensionForTechnique(Edit_AVI_Filename->text(), FTechnique));
    // A close during the Screen wait ends GO before the file is touched.
    if (!ExportProgramClosing() && PrepareOutputFile() && Position_Duration > 0) {
      // An empty or unreadable entry converts to 0 and is raised to 1 ms, so the block size has a
      // positive time to work with.
      const int32_t bufferMS = std::max(1, MouseUpDownEdit_AudioBufferSize->text().trimmed().toInt());
      if (r.Audio) {
        // Sample rate, channel mode and 16-bit samples are taken from the dialog only when this
        // box is checked. Otherwise the setup keeps its own defaults for them.
        const bool set = CheckBox_AdjustAudioSettings->isChecked();
        TExportMixerSetup setup;
        setup.BlockSizeMS = bufferMS;
        setup.Int16 = set && ComboBox_Audio_SampleFormat->currentIndex() == 1;
        if (set) setup.SampleRate = MouseUpDownEdit_Audio_Samplerate->text().trimmed().toInt();
        if (set) setup.ChannelMode = ComboBox_Audio_ChannelMixingMode->currentIndex();
        // The order counts: stop the mixer, configure it, then let UpdateAudioFormat run, and only
        // then read the formats. The block sizes below depend on the new format.
        FEngine->SetMixerStatus(msStopped);
        FEngine->ConfigureMixer(setup);
        UpdateAudioFormat();
        const TWAVEFORMATEXTENSIBLE mixer = FEngine->MixerFormat();
        r.OutputBytes = size_t(BlockBytes(WaveFormatEx_Used.Format, bufferMS));
        // With a 6-channel mixer and a stereo file the mixer needs larger blocks than the file
        // gets, so a second size is worked out from the mixer's format over the same time.
        if (mixer.Format.nChannels != WaveFormatEx_Used.Format.nChannels)
          r.MixingBytes = size_t(BlockBytes(mixer.Format, bufferMS));
      } else if (r.HasAudio) {
        // The silent stream of a video file without sound.
        TWAVEFORMATEXTENSIBLE p{};
        // 16-bit stereo at 44100 Hz: 2 channels of 2 bytes are 4 bytes per frame and 176400 bytes
        // per second. The block size below is derived from these fields, so they have to agree
        // with each other.
        p.Format = {1, 2, 44100, 44100 * 4, 4, 16, 0};
        WaveFormatEx_Used = p;
        r.OutputBytes = size_t(BlockBytes(WaveFormatEx_Used.Format, bufferMS));
      }
      HRESULT hr = S_OK;
      if (r.AVI10) {
        r.AVI = std::make_unique<TExport_AVI10Output>(remembering);
        TAVI10Setup s;
        s.FileName = Edit_AVI_Filename->text();
        s.IncludeVideo = r.Video;
        s.IncludeAudio = r.Audio;
        s.Width = FVideoWidth;
        s.Height = FVideoHeight;
        s.VideoFPS = VideoFPS;
        s.Mixed = WaveFormatEx_Used;
        s.AudioBufferBytes = uint32_t(r.OutputBytes);
        // A setup that fails skips the run, but the writer object remains and is still released
        // after the try block.
        if (!r.AVI->Setup(s)) hr = E_FAIL;
      } else {
        TDSExportChoices c = Choices();
        c.IncludeAudio = r.Audio;
        // An encoder of fixed frame sizes would refuse the first frame: said before anything starts.
        const bool encoded = (FTechnique == TDSExportTechnique::AVI20 || FTechnique == TDSExportTechnique::MPG) && r.Video &&
                             c.VideoEncoderEnabled;
        // Asked only when an encoder really takes the frames. An empty text means no objection.
        const QString refused = encoded ? DSExportEncoderRefusesSize(c.VideoEncoder, FVideoWidth, FVideoHeight) : QString();
        if (!refused.isEmpty()) {
          SetInformations(refused);
          LogEntry(refused, true, false, kLogTag);
          hr = E_FAIL;
        } else {
          hr = FGraph.Build(c);
        }
        if (SUCCEEDED(hr)) {
          // The options are applied to the encoder elements that Build has just made, and before
          // Start sets them running.
          ApplyEncoderOptions();
          Label_CurrentAction->setText(QStringLiteral("Starting DirectShow graph..."));
          Label_CurrentAction->repaint();
          hr = FGraph.Start();
          if (FAILED(hr)) SetInformations(QStringLiteral("Starting DirectShow graph FAILED"));
          else Label_CurrentAction->setText(QStringLiteral("Starting DirectShow graph...OK"));
          // True only for a graph that is running. It decides later whether the streams have to be
          // ended and the file finished, which does not apply to AVI 1.0.
          started = SUCCEEDED(hr);
        }
      }
      if (SUCCEEDED(hr)) {
        // From here on transport, renderer and mixer are driven by the export, so the restoring
        // steps at the end are needed even if the run throws.
        stepping = true;
        // Has to come before Execute: until now the output has no writer, a pitch of 0 and an
        // alignment of 1.
        output.Set(r.AVI.get(), FVideoWidth, std::max<int32_t>(1, WaveFormatEx_Used.Format.nBlockAlign));
        // Audio-only exports have not moved the transport until now. For video it is set again,
        // because the dialog has handled messages since the first time.
        FEngine->SetTransportPosition(Position_Start);
        FEngine->SetVisualPosition(Position_Start);
        SetInformations(QStringLiteral(" Press ESC to break..."));
        Button_CANCEL->setText(QStringLiteral("BREAK"));
        TExportRunSetup u;
        u.Start = Position_Start;
        u.Stop = Position_Stop;
        u.FPS = VideoFPS;
        u.Width = FVideoWidth;
        u.Height = FVideoHeight;
        u.Format = DxgiOf(FSourceSurfaceFormat);
        u.Flip = false;  // the push source turns the rows itself
        u.Video = r.Video;
        u.Audio = r.Audio;
        // Makes the run deliver silence where the container needs an audio stream although the
        // user asked for none.
        u.SilentAudio = r.HasAudio && !r.Audio;
        u.Output = WaveFormatEx_Used.Format;
        u.OutputBytes = r.OutputBytes;
        u.MixingBytes = r.MixingBytes;
        u.VisualStatus = msPlaying;
        run.Execute(u, TakeOverStates.Merker_WaitFor_UpdatedAndWaiting_Event_SET);
        // Merged and not assigned, so a break noticed by the dialog itself is not lost when the
        // run reports none.
        UserBreak = UserBreak || run.UserBreak;
      }
      // Not reached after an exception, so the progress bars and the closing line below are left
      // alone in that case.
      ended = stepping;
    }
  } catch (const EAVIError& e) {
    SetInformations(QString::fromUtf8(e.what()));
    UserBreak = true;
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("Export run exception: ") + QString::fromUtf8(e.what()), true, false, kLogTag);
    FGraph.Stop();
    FGraph.CompleteClearGraph();
    UserBreak = true;
  }
  // Read outside the try block, so the counts are right after an exception as well.
  FramesDelivered = run.Progress().Frames;
  BlocksDelivered = run.Progress().Blocks;
  // While the program closes the dialog is left as it is; the renderer and mixer get their live
  // operation back as long as they are there, so the shutdown finds them as after any run.
  const bool closing = ProgramNotRunning.load() || ProgramClosing.load();
  // Hands the renderer and mixer back to live use: the held frame is released first, then both go
  // online and rendered frames are shown again. This is skipped once the program no longer runs.
  if (stepping && !ProgramNotRunning.load()) {
    FEngine->ReleaseFrame();
    FEngine->SetSoundOnline(true);
    FEngine->SetVisualOnline(true);
    FEngine->SetPresentRenderedFrames(true);
  }
  QString removed;
  if (started) {
    // A break ends the streams too: the muxer writes its index, so the file holds what came.
    output.FFinishMS = UserBreak ? 10000 : 30000;
    // The messages on the graph's bus are collected before the unfinished file is removed, since
    // they hold the actual cause of the failure.
    if (FAILED(run.Finish(output.FFinishMS))) {
      for (const QString& e : FGraph.ReadBus()) SetInformations(e);
      UserBreak = true;
      removed = RemoveIncompleteExportFile(Edit_AVI_Filename->text());
    } else if ((r.Video && run.Progress().Frames == 0) || (r.HasAudio && run.Progress().Blocks == 0)) {
      // A stream without a sample: some containers cannot be read at all then.
      removed = RemoveIncompleteExportFile(Edit_AVI_Filename->text());
    }
    if (!removed.isEmpty()) SetInformations(removed);
  }
  if (r.AVI) {
    try {
      // Closing the file can still fail. This is done before the closing line is written, so an
      // error here turns "FINISHED OK" into a break.
      r.AVI->Release();
    } catch (const std::exception& e) {
      SetInformations(QString::fromUtf8(e.what()));
      UserBreak = true;
    }
  }
  if (ended) {
    ProgressBar_Audio->setValue(UserBreak ? 0 : ProgressBar_Audio->maximum());
    ProgressBar_Video->setValue(UserBreak ? 0 : ProgressBar_Video->maximum());
    AddToInformations(UserBreak ? QStringLiteral("\r\n User-break!") : QStringLiteral("\r\n FINISHED OK"), false);
  }
  if (FTechnique == TDSExportTechnique::WMV || FTechnique == TDSExportTechnique::WMA) FGraph.CompleteClearGraph();
  screenSaver.Release();
  PopScreenCursor();
  SetSystemBusy(false);
  IsProcessing = false;
  // The flag records that the export had a say in frame stepping. It is cleared together with
  // switching the stepping off, so a later call does not do it twice.
  if (TakeOverStates.Merker_WaitFor_UpdatedAndWaiting_Event_SET && !ProgramNotRunning.load()) {
    TakeOverStates.Merker_WaitFor_UpdatedAndWaiting_Event_SET = false;
    FEngine->SetFrameStepping(false);
  }
  // The program-wide states above are already restored at this point. What follows touches the
  // dialog and the transport, which a closing program is about to take down.
  if (closing) return;
  Label_CurrentAction->clear();
  Button_CANCEL->setText(QStringLiteral("EXIT"));
  EnableSettings(true);
  Button_OK->setEnabled(true);
  // Only a run that got as far as stepping has changed these. The mixer gets back the channel mode
  // saved in TakeOverStates, and the transport returns to the start of the area.
  if (stepping) {
    FEngine->SetTransportStatus(msStopped);
    FEngine->SetVisualStatus(msStopped);
    FEngine->RestoreMixer(TakeOverStates.Merker_AudioChannelMixingMode);
    FEngine->SetTransportPosition(Position_Start);
  }
}

void TForm_TrackbounceToAVI_DLG::UpdateStatusText(const TRun& r, const IExportRunHost::TProgress& P) {
  // Video sets the pace when there is any, otherwise audio. The lower bound keeps the division
  // below defined before the first step has made progress.
  const double p = std::max(1e-6, double(r.Video ? P.VideoProgress : P.AudioProgress));
  // The remaining time assumes an even pace: 30000 ms at a progress of 0.25 mean 120000 ms in all,
  // so 90000 ms are left and shown as 0:01:30.000. A step interval of 40 ms shows as 25.0 FPS.
  const QString text = QStringLiteral("Time needed: ") + MSText(P.Elapsed) + QStringLiteral("\r\n...remaining: ") +
                       MSText(std::llround(double(P.Elapsed) / p) - P.Elapsed) + QStringLiteral("\r\n\r\nSpeed (FPS): ") +
                       QString::number(1000.0 / double(P.StepInterval), 'f', 1) + QStringLiteral("\r\nTotal Kbytes: ") +
                       Thousands((P.VideoBytes + P.AudioBytes) / 1024) + QStringLiteral("\r\n\r\n") + P.PassError +
                       QStringLiteral("\r\nPress ESC to break...");
  ListBox_EscapeInfo->clear();
  ListBox_EscapeInfo->addItem(text);
  // The main window shows the same text, so progress can be followed there too.
  FEngine->SetMainWindowHint(text);
}
