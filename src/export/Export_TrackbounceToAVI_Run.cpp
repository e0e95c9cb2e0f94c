// The older export's run behind GO: the renderer steps one frame at a time and the mixer fills
// one block at a time, each handed to the chain's push source (or the AVI 1.0 writer), until
// both streams reach the area's end.
#include "export/Export_TrackbounceToAVI_DLG.h"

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
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

const QString kLogTag = QStringLiteral("Audio/Video export dialog");
const QString kCancelQuestion = QStringLiteral("Do you want to cancel the trackbouncing?");
constexpr int64_t kPositionsPerSecond = 10'000'000;

bool EscHeld() { return GetAsyncKeyStateIfActive(VK_ESCAPE) < 0; }

int32_t BlockBytes(const TWAVEFORMATEX& F, int32_t BufferMS) {
  const int32_t align = std::max<int32_t>(1, F.nBlockAlign);
  return std::max(align, align * ((BufferMS * int32_t(F.nAvgBytesPerSec) / 1000) / align));
}

QString Thousands(int64_t V) {
  QString s = QString::number(V);
  for (int i = int(s.size()) - 3; i > (V < 0 ? 1 : 0); i -= 3) s.insert(i, QLatin1Char('.'));
  return s;
}

QString MSText(int64_t MS) {
  MS = std::max<int64_t>(0, MS);
  return QStringLiteral("%1:%2:%3.%4")
      .arg(MS / 3'600'000)
      .arg(MS / 60'000 % 60, 2, 10, QLatin1Char('0'))
      .arg(MS / 1000 % 60, 2, 10, QLatin1Char('0'))
      .arg(MS % 1000, 3, 10, QLatin1Char('0'));
}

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
    Format = formats[size_t(std::max<qsizetype>(0, items.indexOf(chosen)))];
    return true;
  }

 private:
  bool Choose(const QString& Title, const QStringList& Items, QString& Value);
  QWidget* FOwner;
};


bool TListChoosers::Choose(const QString& Title, const QStringList& Items, QString& Value) {
  bool ok = false;
  const QString v = QInputDialog::getItem(FOwner, Title, Title, Items, std::max<qsizetype>(0, Items.indexOf(Value)), false, &ok);
  if (ok) Value = v;
  return ok;
}

}  // namespace

struct TForm_TrackbounceToAVI_DLG::TRun {
  bool Audio = false;     // the mixer delivers
  bool HasAudio = false;  // the file has an audio stream (silent for WMV without audio)
  bool Video = false;
  bool AVI10 = false;
  int64_t AudioPosition = 0, VideoPosition = 0, RenderedPosition = -1, LastFrameNr = -1;
  double AudioPositionSum = 0;
  int32_t FrameCount = 0, BlockCount = 0;
  std::vector<uint8_t> Output, Mixing, Frame;
  int32_t PendingBytes = 0, PendingFrames = 0;  // a refused block, delivered again
  bool FirstBlock = true, Delivered = false;
  int64_t VideoBytes = 0, AudioBytes = 0;
  int64_t RunStart = 0, LastStep = 0, StepInterval = 1, Elapsed = 1;
  float AudioProgress = 0, VideoProgress = 0;
  QString PassError;
  std::unique_ptr<TExport_AVI10Output> AVI;
};

void TForm_TrackbounceToAVI_DLG::DoProcessMessages() {
  try {
    QApplication::processEvents();
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("DoProcessMessages exception: ") + QString::fromUtf8(e.what()), true, false, kLogTag);
  }
}

void TForm_TrackbounceToAVI_DLG::CheckUserBreak() {
  if (UserBreak) return;
  // Closing the program ends the run before the renderer and mixer go.
  if (ProgramNotRunning.load()) {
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
  CheckBox_IncludeVideo->setEnabled(Enabled && CheckBox_IncludeVideo->property("Tag").toInt() == 1);
  CheckBox_IncludeExcludeVideoAudioClick();
}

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

void TForm_TrackbounceToAVI_DLG::Button_OKClick() {
  if (IsProcessing || AssignVideoSize_Rekursion || IsSystemBusy() || !FEngine || !FEngine->ProjectOpen()) return;
  TRun r;
  r.Video = CheckBox_IncludeVideo->isChecked() && CheckBox_IncludeVideo->property("Tag").toInt() == 1;
  r.Audio = CheckBox_IncludeAudio->isChecked();
  if (!r.Audio && !r.Video) return;
  r.AVI10 = FTechnique == TDSExportTechnique::AVI10;
  r.HasAudio = r.Audio || (FTechnique == TDSExportTechnique::WMV && r.Video);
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
  TAVI10RememberingChoosers remembering(AVI10Choosers ? *AVI10Choosers : plain, AVIVideoStreamOptions, AVIAudioCompressorPreset);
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
    UserBreak = false;
    Edit_AVI_Filename->setText(SetFileExtensionForTechnique(Edit_AVI_Filename->text(), FTechnique));
    if (PrepareOutputFile() && Position_Duration > 0) {
      r.AudioPosition = r.VideoPosition = Position_Stop;
      r.AudioPositionSum = double(Position_Stop);
      const int32_t bufferMS = std::max(1, MouseUpDownEdit_AudioBufferSize->text().trimmed().toInt());
      if (r.Audio) {
        const bool set = CheckBox_AdjustAudioSettings->isChecked();
        TExportMixerSetup setup;
        setup.BlockSizeMS = bufferMS;
        setup.Int16 = set && ComboBox_Audio_SampleFormat->currentIndex() == 1;
        if (set) setup.SampleRate = MouseUpDownEdit_Audio_Samplerate->text().trimmed().toInt();
        if (set) setup.ChannelMode = ComboBox_Audio_ChannelMixingMode->currentIndex();
        FEngine->SetMixerStatus(msStopped);
        FEngine->ConfigureMixer(setup);
        UpdateAudioFormat();
        const TWAVEFORMATEXTENSIBLE mixer = FEngine->MixerFormat();
        r.Output.assign(size_t(BlockBytes(WaveFormatEx_Used.Format, bufferMS)), 0);
        if (mixer.Format.nChannels != WaveFormatEx_Used.Format.nChannels)
          r.Mixing.assign(size_t(BlockBytes(mixer.Format, bufferMS)), 0);
      } else if (r.HasAudio) {
        // The silent stream of a video file without sound.
        TWAVEFORMATEXTENSIBLE p{};
        p.Format = {1, 2, 44100, 44100 * 4, 4, 16, 0};
        WaveFormatEx_Used = p;
        r.Output.assign(size_t(BlockBytes(WaveFormatEx_Used.Format, bufferMS)), 0);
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
        s.AudioBufferBytes = uint32_t(r.Output.size());
        if (!r.AVI->Setup(s)) hr = E_FAIL;
      } else {
        TDSExportChoices c = Choices();
        c.IncludeAudio = r.Audio;
        hr = FGraph.Build(c);
        if (SUCCEEDED(hr)) {
          ApplyEncoderOptions();
          Label_CurrentAction->setText(QStringLiteral("Starting DirectShow graph..."));
          Label_CurrentAction->repaint();
          hr = FGraph.Start();
          if (FAILED(hr)) SetInformations(QStringLiteral("Starting DirectShow graph FAILED"));
          else Label_CurrentAction->setText(QStringLiteral("Starting DirectShow graph...OK"));
          started = SUCCEEDED(hr);
        }
      }
      if (SUCCEEDED(hr)) {
        if (r.Video) r.VideoPosition = Position_Start;
        if (r.HasAudio) r.AudioPosition = Position_Start, r.AudioPositionSum = double(Position_Start);
        stepping = true;
        FEngine->PrepareMixerForRun();
        FEngine->SetSoundOnline(false);
        FEngine->SetPresentRenderedFrames(CheckBox_Preview->isChecked());
        FEngine->SetTransportPosition(Position_Start);
        FEngine->SetVisualPosition(Position_Start);
        FEngine->SetVisualStatus(msPlaying);
        r.RunStart = r.LastStep = GetGlobalMSecClock();
        SetInformations(QStringLiteral(" Press ESC to break..."));
        Button_CANCEL->setText(QStringLiteral("BREAK"));
        if (r.Video && !TakeOverStates.Merker_WaitFor_UpdatedAndWaiting_Event_SET) {
          TakeOverStates.Merker_WaitFor_UpdatedAndWaiting_Event_SET = true;
          FEngine->SetFrameStepping(true);
        }
        bool passFinished = false;
        while (!passFinished && !UserBreak) {
          passFinished = true;
          r.Delivered = false;
          r.PassError.clear();
          bool stepDone = false;
          try {
            if (r.HasAudio && !UserBreak && r.AudioPosition < Position_Stop && !(r.Video && r.AudioPosition > r.VideoPosition)) {
              try {
                AudioStep(r);
              } catch (...) {
                // The sound would miss this block: the run cannot end as complete.
                UserBreak = true;
                throw;
              }
              stepDone = true;
              passFinished = false;
            }
            if (r.Video && !UserBreak && r.VideoPosition <= Position_Stop && !(r.Audio && r.VideoPosition > r.AudioPosition)) {
              VideoStep(r);
              passFinished = false;
            }
          } catch (const std::exception& e) {
            AddToInformations(QStringLiteral("\r\n Exception: ") + QString::fromUtf8(e.what()), false);
            passFinished = !(stepDone && !UserBreak);
          }
          if (r.AVI && r.AVI->ReachedLimit() && !UserBreak) {
            SetInformations(QStringLiteral("The AVI 1.0 file reached its size limit"));
            UserBreak = true;
          }
          DoProcessMessages();
          CheckUserBreak();
          if (r.Delivered) UpdateStatusText(r);
        }
      }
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
  FramesDelivered = r.FrameCount;
  BlocksDelivered = r.BlockCount;
  const bool closing = ProgramNotRunning.load();
  if (stepping && !closing) {
    FEngine->ReleaseFrame();
    FEngine->SetSoundOnline(true);
    FEngine->SetVisualOnline(true);
    FEngine->SetPresentRenderedFrames(true);
  }
  QString removed;
  if (started) {
    // A break ends the streams too: the muxer writes its index, so the file holds what came.
    if (FAILED(FGraph.Finish(UserBreak ? 10000 : 30000))) {
      for (const QString& e : FGraph.ReadBus()) SetInformations(e);
      UserBreak = true;
      removed = RemoveIncompleteExportFile(Edit_AVI_Filename->text());
    } else if ((r.Video && r.FrameCount == 0) || (r.HasAudio && r.BlockCount == 0)) {
      // A stream without a sample: some containers cannot be read at all then.
      removed = RemoveIncompleteExportFile(Edit_AVI_Filename->text());
    }
    if (!removed.isEmpty()) SetInformations(removed);
  }
  if (r.AVI) {
    try {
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
  if (closing) return;
  Label_CurrentAction->clear();
  Button_CANCEL->setText(QStringLiteral("EXIT"));
  EnableSettings(true);
  Button_OK->setEnabled(true);
  if (TakeOverStates.Merker_WaitFor_UpdatedAndWaiting_Event_SET) {
    TakeOverStates.Merker_WaitFor_UpdatedAndWaiting_Event_SET = false;
    FEngine->SetFrameStepping(false);
  }
  if (stepping) {
    FEngine->SetTransportStatus(msStopped);
    FEngine->SetVisualStatus(msStopped);
    FEngine->RestoreMixer(TakeOverStates.Merker_AudioChannelMixingMode);
    FEngine->SetTransportPosition(Position_Start);
  }
}

bool TForm_TrackbounceToAVI_DLG::AudioStep(TRun& r) {
  const TWAVEFORMATEXTENSIBLE mixer = FEngine->MixerFormat();
  const int32_t rate = std::max<int32_t>(1, int32_t(r.Audio ? mixer.Format.nSamplesPerSec : WaveFormatEx_Used.Format.nSamplesPerSec));
  const int32_t align = std::max<int32_t>(1, WaveFormatEx_Used.Format.nBlockAlign);
  int32_t frames = 0, bytes = 0;
  if (r.PendingBytes > 0) {
    // A block the chain refused and the operator chose to go on with: it is sent again.
    bytes = r.PendingBytes, frames = r.PendingFrames;
  } else if (!r.Audio) {
    bytes = int32_t(r.Output.size());
    frames = bytes / align;
  } else {
    Label_CurrentAction->setText(QStringLiteral("Getting audio data..."));
    const bool mixing = !r.Mixing.empty();
    std::vector<uint8_t>& target = mixing ? r.Mixing : r.Output;
    const int32_t mixAlign = std::max<int32_t>(1, mixing ? mixer.Format.nBlockAlign : align);
    const int64_t left = (Position_Stop - r.AudioPosition) * rate / kPositionsPerSecond;
    const int32_t want = int32_t(std::clamp<int64_t>(left * mixAlign, mixAlign, int64_t(target.size()) / mixAlign * mixAlign));
    int32_t delivered = 0;
    while (!FEngine->FillBlock(target.data(), want, r.FirstBlock, frames, delivered) &&
           GetGlobalMSecClock() - r.RunStart < 10000) {
    }
    r.FirstBlock = false;
    if (mixing && frames > 0)
      delivered = std::min<int32_t>(FEngine->ChannelDownMix(2, frames, r.Mixing.data(), r.Output.data()), int32_t(r.Output.size()));
    bytes = std::max(0, delivered);
    if (frames <= 0) {
      // A mixer that gives nothing ends the stream.
      r.AudioPosition = Position_Stop;
      return false;
    }
  }
  r.Delivered = true;
  Label_CurrentAction->setText(QStringLiteral("Delivering audio data..."));
  int64_t encoded = int64_t(frames) * align;
  const int64_t start = r.AudioPosition - Position_Start;
  const int64_t end = start + int64_t(frames) * kPositionsPerSecond / rate;
  if (r.AVI) {
    r.AVI->WriteBlock(r.Output.data(), uint32_t(bytes), &encoded);
  } else {
    const HRESULT hr = FGraph.Source()->DeliverNewData(r.Output.data(), bytes, bytes, false, start, end);
    if (hr < 0) {
      const HRESULT pin = FGraph.Source()->AudioPin().LastResult();
      SetInformations(QStringLiteral("Deliver audio data to filter: ") + DSExportResultText(hr));
      if (pin != 0) SetInformations(QStringLiteral("Deliver audio data to audio pin: ") + DSExportResultText(pin));
      r.PassError = QStringLiteral("Deliver audio data failed: ") + DSExportResultText(hr);
      if (!UserBreak)
        UserBreak = TORVDialogWithTimeOut::MessageBox(QStringLiteral("Deliver audio data failed: ") + DSExportResultText(hr) +
                                                          QStringLiteral(" (Pin: ") + DSExportResultText(pin) + QStringLiteral(")"),
                                                      kCancelQuestion, MB_YESNO, 20000) == IDYES;
      // The audio stays continuous: the same block goes again in the next pass.
      r.PendingBytes = bytes, r.PendingFrames = frames;
      FGraph.Source()->ResetLastResult();
      return true;
    }
  }
  r.PendingBytes = r.PendingFrames = 0;
  ++r.BlockCount;
  r.AudioBytes += encoded;
  r.AudioPositionSum += double(frames) * kPositionsPerSecond / rate;
  r.AudioPosition = int64_t(r.AudioPositionSum);
  if (r.Audio) {
    if (!r.Video) {
      const int64_t now = GetGlobalMSecClock();
      r.StepInterval = std::max<int64_t>(1, now - r.LastStep);
      r.LastStep = now;
      r.Elapsed = std::max<int64_t>(1, now - r.RunStart);
    }
    r.AudioProgress = float(r.AudioPosition - Position_Start) / float(std::max<int64_t>(1, Position_Duration));
    ProgressBar_Audio->setValue(int(std::lround(std::clamp(r.AudioProgress, 0.0f, 1.0f) * 1000)));
    Label_Audio_Infos->setText(QStringLiteral("  %1%       Frame: %2\r\n\r\n  Bytes per frame: %3")
                                   .arg(100.0 * r.AudioProgress, 0, 'f', 1)
                                   .arg(r.BlockCount)
                                   .arg(Thousands(bytes)));
  }
  return true;
}

void TForm_TrackbounceToAVI_DLG::VideoStep(TRun& r) {
  Label_CurrentAction->setText(QStringLiteral("Getting video data..."));
  const int64_t deadline = GetGlobalMSecClock() + FrameDeadlineMS;
  bool take = false;
  for (;;) {
    const bool updated = FEngine->WaitForRendererUpdated(100);
    if (updated) {
      const TExportRenderedFrame f = FEngine->RenderedFrame();
      take = (r.LastFrameNr < 0 || f.RenderFrameNr > r.LastFrameNr) && f.ActualPlayPosition > r.RenderedPosition &&
             f.ActualPlayPosition == r.VideoPosition && f.FrameWillBeComplete;
    }
    CheckUserBreak();
    if (GetGlobalMSecClock() >= deadline) UserBreak = true;
    if (take || UserBreak) break;
    DoProcessMessages();
    if (updated) FEngine->ReleaseRenderer();
  }
  if (ModalResult() != mrNone) UserBreak = true;
  if (!take || UserBreak) return;
  const bool read = FEngine->ReadFrame(FVideoWidth, FVideoHeight, DxgiOf(FSourceSurfaceFormat), false, r.Frame);
  const TExportRenderedFrame f = FEngine->RenderedFrame();
  if (!read || r.Frame.empty()) {
    FEngine->ReleaseRenderer();
    SetInformations(QStringLiteral("aLockableRendererContentSurface.LockRect() FAILED: ") + DSExportResultText(E_FAIL));
    UserBreak = true;
    return;
  }
  r.Delivered = true;
  r.RenderedPosition = f.ActualPlayPosition;
  r.LastFrameNr = f.RenderFrameNr;
  ++r.FrameCount;
  r.VideoPosition = std::llround(double(Position_Start) + double(r.FrameCount) / VideoFPS * kPositionsPerSecond);
  FEngine->SetVisualPosition(r.VideoPosition);
  FEngine->ReleaseRenderer();
  Label_CurrentAction->setText(QStringLiteral("Delivering video data..."));
  const uint32_t pitch = uint32_t(FVideoWidth) * 4;
  bool ok = true;
  if (r.AVI) {
    int64_t written = 0;
    // The AVI writer counts frames, not time.
    r.AVI->WriteFrame(r.Frame.data(), pitch, r.FrameCount - 1, &written);
    r.VideoBytes += written;
  } else {
    const HRESULT hr = FGraph.Source()->DeliverNewData(r.Frame.data(), int32_t(r.Frame.size()), int32_t(pitch), true,
                                                       r.RenderedPosition - Position_Start, r.VideoPosition - Position_Start);
    ok = hr >= 0;
    if (!ok) {
      r.PassError = QStringLiteral("Deliver video data: ") + DSExportResultText(hr);
      if (FGraph.Source()->VideoPin().LastResult() != 0) {
        SetInformations(r.PassError);
        UserBreak = true;
      } else {
        UserBreak = TORVDialogWithTimeOut::MessageBox(QStringLiteral("Deliver video-data failed: ") + DSExportResultText(hr),
                                                      kCancelQuestion, MB_YESNO, 20000) == IDYES;
      }
    } else {
      r.VideoBytes += int64_t(r.Frame.size());
    }
  }
  if (ok) {
    // Moving the transport seeks the wave players, which the run's mixer reads ahead of the
    // frames: the sound would jump at every frame.
    if (!r.Audio) FEngine->SetTransportPosition(r.VideoPosition);
    FEngine->ShowMainWindowLocator(r.VideoPosition);
  }
  const int64_t now = GetGlobalMSecClock();
  r.StepInterval = std::max<int64_t>(1, now - r.LastStep);
  r.LastStep = now;
  r.Elapsed = std::max<int64_t>(1, now - r.RunStart);
  r.VideoProgress = float(r.VideoPosition - Position_Start) / float(std::max<int64_t>(1, Position_Duration));
  ProgressBar_Video->setValue(int(std::lround(std::clamp(r.VideoProgress, 0.0f, 1.0f) * 1000)));
  Label_Video_Infos->setText(QStringLiteral("  %1%       Frame: %2\r\n\r\n  Bytes per frame: %3")
                                 .arg(100.0 * r.VideoProgress, 0, 'f', 1)
                                 .arg(r.FrameCount)
                                 .arg(Thousands(int64_t(r.Frame.size()))));
}

void TForm_TrackbounceToAVI_DLG::UpdateStatusText(const TRun& r) {
  const double p = std::max(1e-6, double(r.Video ? r.VideoProgress : r.AudioProgress));
  const QString text = QStringLiteral("Time needed: ") + MSText(r.Elapsed) + QStringLiteral("\r\n...remaining: ") +
                       MSText(std::llround(double(r.Elapsed) / p) - r.Elapsed) + QStringLiteral("\r\n\r\nSpeed (FPS): ") +
                       QString::number(1000.0 / double(r.StepInterval), 'f', 1) + QStringLiteral("\r\nTotal Kbytes: ") +
                       Thousands((r.VideoBytes + r.AudioBytes) / 1024) + QStringLiteral("\r\n\r\n") + r.PassError +
                       QStringLiteral("\r\nPress ESC to break...");
  ListBox_EscapeInfo->clear();
  ListBox_EscapeInfo->addItem(text);
  FEngine->SetMainWindowHint(text);
}
