/*
 * Lets the operator choose a destination file and a write method, then runs the bounce with
 * playback held and the sound system offline. The settings object loads the last choices, fills
 * the form and takes them back only after the form was accepted; its destructor stores them. In
 * the form, checking the file name decides which methods can be chosen, so the name must be set
 * before the method. The OK handler does the whole bounce while the dialog is still open, and
 * closes it only when the bounce succeeded.
 */
#include "audio_tracks/TrackbounceToWave_DLG.h"

#include "audio_tracks/Form_WaveEditor.h"
#include "audio_tracks/TrackbounceToWave.h"

#include "audio/WaveDatei.h"
#include "audio/WaveMixer.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "core/ScopeExit.h"
#include "platform/Win32_Types.h"
#include "playback/GlobalMedia_Manager.h"
#include "ui/ORVDialogMessage.h"
#include "ui/Progress_Dlg.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

// The constructor and destructor of TTrackbounceToWaveDialog share this section, so both must keep
// the same key names.
const QString kSection = QStringLiteral("Wave_Trackbouncing");
const QString kError = QStringLiteral("Trackbouncing Error");
constexpr int32_t kBoxTimeOut = 20000;
// A position is 100 ns, so 10,000,000 positions make one second.
constexpr int64_t kPositionsPerMs = 10'000;

// Looks only at the part after the last dot: "Mix.WAV" passes, "mix.wav.bak" and an empty name do
// not.
bool IsWav(const QString& Name) { return QFileInfo(Name).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0; }

QString TimeText(int64_t Position) { return MSecToTimeStr(Position / kPositionsPerMs, 0); }

// The manager pointer is loaded once, so the null test and the call use the same value. Gives null
// without a manager and when its mixer is not a TWaveMixer, so callers have to test the result.
TWaveMixer* Mixer() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  return gmm ? dynamic_cast<TWaveMixer*>(gmm->WaveMixer()) : nullptr;
}

}  // namespace

// Builds the widgets but checks no method and no file name. SetWaveFileName has to follow; it
// selects a method when none is checked yet.
TForm_TrackbounceToWave_Dialog::TForm_TrackbounceToWave_Dialog(int64_t AreaStart, int64_t AreaEnd, int32_t MixerSampleRate,
                                                               QWidget* Owner)
    : QDialog(Owner), FAreaStart(AreaStart), FAreaEnd(AreaEnd), FMixerSampleRate(MixerSampleRate) {
  // Without a mixer the rate becomes 0 rather than staying negative.
  if (FMixerSampleRate < 0) {
    const TWaveMixer* m = Mixer();
    FMixerSampleRate = m ? m->Settings().SampleRate : 0;
  }
  setObjectName(QStringLiteral("Form_TrackbounceToWave_Dialog"));
  setWindowTitle(QStringLiteral("WAVE-export..."));
  auto* top = new QVBoxLayout(this);
  auto* dest = new QGroupBox(QStringLiteral("Destination wave-file"), this);
  dest->setToolTip(QStringLiteral("Enter the name of the wave-file you want to trackbounce to..."));
  auto* destRow = new QHBoxLayout(dest);
  Edit_WaveFile = new QLineEdit(dest);
  Edit_WaveFile->setObjectName(QStringLiteral("Edit_WaveFile"));
  Button_BrowseWaveFile = new QPushButton(QStringLiteral("Browse..."), dest);
  Button_BrowseWaveFile->setObjectName(QStringLiteral("Button_BrowseWaveFile"));
  destRow->addWidget(Edit_WaveFile, 1);
  destRow->addWidget(Button_BrowseWaveFile);
  top->addWidget(dest);

  auto* method = new QGroupBox(QStringLiteral("Method"), this);
  auto* methodCol = new QVBoxLayout(method);
  RadioButton_CreateNewFile = new QRadioButton(QStringLiteral("Create new file / Rewrite file"), method);
  RadioButton_CreateNewFile->setToolTip(QStringLiteral("Create a new file / delete existing file befor starting!"));
  RadioButton_OverwriteWaveData =
      new QRadioButton(QStringLiteral("Overwrite wave data of existing file from area-start position"), method);
  RadioButton_OverwriteWaveData->setToolTip(
      QStringLiteral("Wave-data of the selected file will be overwritten, beginning at the area-start (From) position"));
  RadioButton_AppendToWaveFile = new QRadioButton(QStringLiteral("Append to existing file"), method);
  RadioButton_AppendToWaveFile->setToolTip(QStringLiteral("Append data to the wave-file, old data is not overwritten"));
  for (QRadioButton* b : {RadioButton_CreateNewFile, RadioButton_OverwriteWaveData, RadioButton_AppendToWaveFile})
    methodCol->addWidget(b);
  top->addWidget(method);

  auto* area = new QHBoxLayout;
  // Label is a reference to the member pointer, so each call also fills in the label field it is
  // given.
  auto group = [&](const QString& Caption, const QString& Hint, QLabel*& Label, int64_t Value) {
    auto* g = new QGroupBox(Caption, this);
    g->setToolTip(Hint);
    auto* l = new QVBoxLayout(g);
    Label = new QLabel(TimeText(Value), g);
    l->addWidget(Label);
    area->addWidget(g);
  };
  group(QStringLiteral("From"), QStringLiteral("Startposition for trackbouncing"), Label_FromPos, FAreaStart);
  group(QStringLiteral("To"), QStringLiteral("Endposition of trackbouncing"), Label_ToPos, FAreaEnd);
  group(QStringLiteral("= Length"), QStringLiteral("Resulting length of the area"), Label_Length, FAreaEnd - FAreaStart);
  top->addLayout(area);

  auto* lbe = new QGroupBox(QStringLiteral("LBE (D-AVE Last Bit Encoding)"), this);
  auto* lbeCol = new QVBoxLayout(lbe);
  CheckBox_EnableLastBitEncoding = new QCheckBox(QStringLiteral("Encode D-AVE-data to the last bit of the wave-file"), lbe);
  lbeCol->addWidget(CheckBox_EnableLastBitEncoding);
  top->addWidget(lbe);
  CheckBox_CloseFileAfterwards = new QCheckBox(QStringLiteral("Close wave-file after trackbouncing"), this);
  top->addWidget(CheckBox_CloseFileAfterwards);

  auto* buttons = new QHBoxLayout;
  Button_OK = new QPushButton(QStringLiteral("OK"), this);
  Button_CANCEL = new QPushButton(QStringLiteral("CANCEL"), this);
  // Return in the dialog starts the run (else the first button, "Browse...", would take it).
  Button_OK->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(Button_OK);
  buttons->addWidget(Button_CANCEL);
  top->addLayout(buttons);

  WaveFileDialog = new TQMTOpenDialog(this, ofPathMustExist);
  WaveFileDialog->DefaultExt = QStringLiteral("WAV");
  WaveFileDialog->Filter = QStringLiteral("Wave files (*.WAV)|*.WAV");

  // The floor of 32 keeps the dialog visible: a stored 0 gives 32 / 255, about 13 % opacity. At
  // 255 the window is left as it is.
  const int alpha = GlobalSettings_ReadInteger(QStringLiteral("Global Settings"), QStringLiteral("TransparencyByte_Dialogs"), 255);
  if (alpha < 255) setWindowOpacity(std::max(alpha, 32) / 255.0);

  connect(Button_BrowseWaveFile, &QPushButton::clicked, this, [this] { Button_BrowseWaveFileClick(); });
  // editingFinished comes on Return or loss of focus, not on each key, so a half-typed name is not
  // probed. The setText call in SetWaveFileName does not raise it again.
  connect(Edit_WaveFile, &QLineEdit::editingFinished, this, [this] { SetWaveFileName(Edit_WaveFile->text()); });
  connect(Button_OK, &QPushButton::clicked, this, [this] { Button_OKClick(); });
  connect(Button_CANCEL, &QPushButton::clicked, this, &QDialog::reject);
}

TForm_TrackbounceToWave_Dialog::~TForm_TrackbounceToWave_Dialog() = default;

// Relies on the enabled states that SetWaveFileName has set, so calling it earlier would judge the
// button by stale states. A null button also selects the new file.
void TForm_TrackbounceToWave_Dialog::SetMethod(QRadioButton* AButton) {
  if (AButton && AButton->isEnabled())
    AButton->setChecked(true);
  else
    RadioButton_CreateNewFile->setChecked(true);
}

int32_t TForm_TrackbounceToWave_Dialog::Method() const {
  if (RadioButton_AppendToWaveFile->isChecked()) return tbmAppend;
  if (RadioButton_OverwriteWaveData->isChecked()) return tbmOverwriteFromAreaStart;
  return tbmCreateNew;
}

// Opens an existing file to read its format. Appending needs stereo at the mixer's rate;
// overwriting needs in addition enough samples to reach the area's start. A name that does not
// exist yet is accepted, but only for a new file.
void TForm_TrackbounceToWave_Dialog::SetWaveFileName(const QString& FileName) {
  bool ok = true, append = false, overwrite = false;
  if (!IsWav(FileName)) {
    ok = false;
  } else if (QFileInfo::exists(FileName)) {
    TWaveDatei probe(nullptr);
    probe.openFiles(FileName);
    // A file that opens under a different name than the one asked for counts as not opened.
    if (!probe.IsOpen() || probe.WaveDateiName() != FileName) {
      ok = false;
    } else if (probe.IsStereo() && probe.SampleRate() == FMixerSampleRate) {
      append = true;
      // The samples that lie before the area's start: 2 s is 20,000,000 positions, times 48000 /
      // 10,000,000 gives 96,000. A file of exactly that length qualifies, as writing then begins
      // at its end. The 128-bit product cannot overflow before the division.
      overwrite = probe.WaveDateiSamples() >= int64_t(__int128(FAreaStart) * FMixerSampleRate / (1000 * kPositionsPerMs));
    } else {
      TORVDialogWithTimeOut::MessageBox(
          QStringLiteral("Only stereo wavefiles with the same samplerate as project are allowed, or enter a new filename."),
          QStringLiteral("Wrong fileformat"), MB_OK | MB_ICONHAND, kBoxTimeOut);
    }
  }
  RadioButton_AppendToWaveFile->setEnabled(append);
  RadioButton_OverwriteWaveData->setEnabled(overwrite);
  // Keeps the operator's method while the new file still allows it. Falls back to a new file when
  // the checked method has just been disabled or when none is checked.
  if ((RadioButton_AppendToWaveFile->isChecked() && !append) || (RadioButton_OverwriteWaveData->isChecked() && !overwrite) ||
      !(RadioButton_AppendToWaveFile->isChecked() || RadioButton_OverwriteWaveData->isChecked()))
    RadioButton_CreateNewFile->setChecked(true);
  // The name is stored even when it was refused, so the field keeps showing what was entered; the
  // disabled OK button holds back the run. Button_OKClick works from this field, not from the
  // edit's text.
  FFileName = FileName;
  WaveFileDialog->FileName = FileName;
  Edit_WaveFile->setText(FileName);
  Button_OK->setEnabled(ok);
}

// A browsed name goes through the same check as a typed one; leaving the file dialog without a
// choice keeps the current name and methods.
void TForm_TrackbounceToWave_Dialog::Button_BrowseWaveFileClick() {
  WaveFileDialog->FileName = FFileName;
  if (WaveFileDialog->Execute()) SetWaveFileName(WaveFileDialog->FileName);
}

// Runs in a fixed order: confirm, save the playback state, go offline, open the file, bounce,
// reopen the file, then report. Each early return leaves the dialog open for another try, and the
// scope guards undo what was changed up to there.
void TForm_TrackbounceToWave_Dialog::Button_OKClick() {
  SetSystemBusy(true);
  TScopeExit busy([] { SetSystemBusy(false); });
  const QString name = FFileName;
  // Tested again because this method is public and can be called while the button is disabled.
  if (!IsWav(name)) return;
  // The count-down must not rewrite a file nobody agreed to: it answers No.
  if (QFileInfo::exists(name) &&
      TORVDialogWithTimeOut::MessageBox(QStringLiteral("Do you really want to trackbounce to this file?"),
                                        QStringLiteral("The selected file already exists"), MB_YESNO | MB_DEFBUTTON2,
                                        kBoxTimeOut, true) != IDYES)
    return;
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  TWaveMixer* mixer = Mixer();
  TGlobalWaveDateiManager* files = GlobalWaveDateiManager();
  // Leaves before any playback state has changed, so there is nothing to restore yet.
  if (!gmm || !mixer || !files) return;

  if (gmm->Status() == msPlaying) gmm->SetStatus(msPaused);
  // Read after pausing and before the jump to the area's start, since this is the value the guard
  // puts back.
  const int64_t position = gmm->GetPlayPosition();
  gmm->SetPlayPosition(FAreaStart);
  const bool online = gmm->IsOnline_SoundSystem();
  gmm->SetIsOnline_SoundSystem(false);
  const bool lastBit = mixer->Settings().EncodeToLastBitEnabled;
  // Whatever happens from here: sound back online, the last-bit switch and the position back.
  TScopeExit restore([&] {
    mixer->SetEncodeToLastBitEnabled(lastBit);
    gmm->SetIsOnline_SoundSystem(online);
    gmm->SetPlayPosition(position);
  });
  // The sound system's players let go of the mixer.
  const QDeadlineTimer settle(1000);
  // Waits the full second with no earlier exit, handling messages about every 10 ms so that work
  // queued on this thread can go on.
  while (!settle.hasExpired()) {
    ProcessMessagesSafe(false, false);
    QThread::msleep(10);
  }
  const bool encode = CheckBox_EnableLastBitEncoding->isChecked();
  // Set only after the guard exists, so the operator's own switch comes back on every way out.
  mixer->SetEncodeToLastBitEnabled(encode);
  // No projector output prepares data here: the bounce does not wait for it.
  if (encode) LogEntry(QStringLiteral("Trackbouncing: no projector output runs, last-bit data is not waited for"), true, false);

  // A separate copy, because the manager may hand back another name; comparing it with name below
  // shows whether the wanted file was opened.
  QString actual = name;
  TWaveDatei* file = files->Get_WaveDatei(actual, 2, mixer->Settings().SampleRate, true);
  WaveFileDialog->FileName = actual;
  Edit_WaveFile->setText(actual);
  // A file under another name is refused as well: the operator confirmed only the one chosen.
  if (!file || actual != name) {
    TORVDialogWithTimeOut::MessageBox(QStringLiteral("Could not open destination wave-file"), kError, MB_OK | MB_ICONHAND,
                                      kBoxTimeOut);
    return;
  }
  // Progress counts in milliseconds from the area's start: an area of 600,000,000 positions gives
  // a maximum of 60,000.
  const int64_t length = (FAreaEnd - FAreaStart) / kPositionsPerMs;
  TProgressDialog::SetMaxProgress(length);
  TProgressDialog::SetProgress(0);
  TProgressDialog::SetTitel(QStringLiteral("Trackbouncing..."));
  TProgressDialog::SetText1(QStringLiteral("to file [") + actual + QLatin1Char(']'));
  TProgressDialog::SetText2(QString());
  TProgressDialog::Show();

  TTrackbounceJob job;
  job.From = FAreaStart;
  job.To = FAreaEnd;
  job.Method = Method();
  // Captures locals by reference, which holds because the bounce calls it only before
  // TrackbounceToWaveFile returns. Handling messages here keeps the windows painted during the
  // run, which blocks this thread.
  job.Progress = [&](int64_t Mix) {
    const int64_t done = (Mix - FAreaStart) / kPositionsPerMs;
    TProgressDialog::SetProgress(done);
    TProgressDialog::SetText2(QStringLiteral("Mix-position [") + MSecToTimeStr(done, 0) + QStringLiteral(" / ") +
                              MSecToTimeStr(length, 0) + QLatin1Char(']'));
    ProcessMessagesSafe(false, false);
  };
  // Asked once per block, after the progress update. The box appears only while ESC is down (a
  // negative key state), and any answer but Yes, the time-out's included, lets the bounce go on.
  job.Cancel = [] {
    return GetAsyncKeyStateIfActive(VK_ESCAPE) < 0 &&
           TORVDialogWithTimeOut::MessageBox(QStringLiteral("Do you want to cancel the trackbouncing?"),
                                             QStringLiteral("ESC pressed"), MB_YESNO, kBoxTimeOut) == IDYES;
  };
  const TTrackbounceResult result = TrackbounceToWaveFile(*mixer, *file, job);
  // From here to the view's refresh the steps also run after a failure, because blocks written
  // before the error stay in the file.
  TProgressDialog::Hide(true);
  file->ReOpenFiles();
  file->OpenTempGrafikFiles(true);
  // The open view may show the bounced file at its old length.
  TFormWaveEditor* editor = FormWaveEditor();
  if (editor && editor->AssignedWaveEditControl()) editor->DisplayAll();
  // A cancelled bounce has Ok set and so passes as finished: the dialog closes and the choices are
  // kept.
  if (!result.Ok) {
    TORVDialogWithTimeOut::MessageBox(result.Error, kError, MB_OK | MB_ICONHAND, kBoxTimeOut);
    return;
  }
  accept();
  // Comes last, since the view refreshed above may still be showing this file.
  if (editor && CheckBox_CloseFileAfterwards->isChecked()) editor->Close_File(actual);
}

TTrackbounceToWaveDialog::TTrackbounceToWaveDialog() {
  TrackbounceFile = GlobalSettings_ReadString(kSection, QStringLiteral("FileName"), ConfigurationFolder + QStringLiteral("unnamed.wav"));
  // A stored number outside the three methods is pulled to the nearest one: 7 becomes 2
  // (overwrite), -1 becomes 0 (new file).
  MergeDataMethod = std::clamp(GlobalSettings_ReadInteger(kSection, QStringLiteral("MergeDataMethod"), 0), 0, 2);
  EnableLastBitEncoding = GlobalSettings_ReadBool(kSection, QStringLiteral("EnableLastBitEncoding"), false);
  CloseWaveFileAfterwards = GlobalSettings_ReadBool(kSection, QStringLiteral("CloseWaveFileAfterwards"), false);
}

// Writes in every case, also when the dialog was cancelled; the values are then the ones loaded,
// unless a caller changed the public fields.
TTrackbounceToWaveDialog::~TTrackbounceToWaveDialog() {
  GlobalSettings_WriteString(kSection, QStringLiteral("FileName"), TrackbounceFile);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("MergeDataMethod"), MergeDataMethod);
  GlobalSettings_WriteBool(kSection, QStringLiteral("EnableLastBitEncoding"), EnableLastBitEncoding);
  GlobalSettings_WriteBool(kSection, QStringLiteral("CloseWaveFileAfterwards"), CloseWaveFileAfterwards);
}

// Refuses unless playback is stopped; paused is not enough. The bounds are references, so an empty
// area that was widened to the project stays widened for the caller even when the dialog is
// cancelled.
bool TTrackbounceToWaveDialog::Execute(int64_t& AreaStart, int64_t& AreaEnd, int64_t ProjectLength) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!gmm || gmm->Status() != msStopped) return false;
  if (AreaStart == AreaEnd) {
    AreaStart = 0;
    AreaEnd = ProjectLength;
  }
  TForm_TrackbounceToWave_Dialog form(AreaStart, AreaEnd);
  // Must come before SetMethod. If appending was stored but the file has since been deleted, this
  // disables that button and SetMethod then selects the new file.
  form.SetWaveFileName(TrackbounceFile);
  form.SetMethod(MergeDataMethod == tbmAppend                   ? form.RadioButton_AppendToWaveFile
                 : MergeDataMethod == tbmOverwriteFromAreaStart ? form.RadioButton_OverwriteWaveData
                                                                : form.RadioButton_CreateNewFile);
  form.CheckBox_EnableLastBitEncoding->setChecked(EnableLastBitEncoding);
  form.CheckBox_CloseFileAfterwards->setChecked(CloseWaveFileAfterwards);
  // The bounce has already run inside exec, in the OK handler. On rejection the fields keep their
  // old values, so the destructor does not store abandoned choices.
  if (form.exec() != QDialog::Accepted) return false;
  MergeDataMethod = form.Method();
  TrackbounceFile = form.WaveFileDialog->FileName;
  CloseWaveFileAfterwards = form.CheckBox_CloseFileAfterwards->isChecked();
  EnableLastBitEncoding = form.CheckBox_EnableLastBitEncoding->isChecked();
  return true;
}

// The dialog object lives for this one call, so the settings are read afresh at each export and
// written back on return.
bool ExportWavetracksAsWaveFile(int64_t& AreaStart, int64_t& AreaEnd, int64_t ProjectLength) {
  TTrackbounceToWaveDialog dialog;
  return dialog.Execute(AreaStart, AreaEnd, ProjectLength);
}
