/*
 * Builds three modal dialogs and runs them: the editor's properties, the choice of a recording
 * device and the choice of a waveplayer. Each Execute creates its form on the stack, shows it
 * modally and goes by whether it ended with mrOk. The properties form fills its fields from the
 * editor while it is constructed and writes them back in Apply, which Execute calls only after OK.
 * Its recorder button opens the device dialog through a shared object whose FDevID carries the
 * number in and out. Both lists start with the entry for -1, so row and number differ by one.
 */
#include "audio_tracks/WaveEditor_PropertiesDialog.h"

#include "audio/WaveDatei.h"
#include "audio/WaveMixer.h"
#include "audio/Waveplayer.h"
#include "audio/XAudio2_Manager.h"
#include "audio_tracks/Form_WaveEditor.h"
#include "audio_tracks/WaveEdit_Dialogs.h"
#include "audio_tracks/WaveEditControl.h"
#include "audio_tracks/WaveRecorder.h"
#include "core/Globale_Definitionen_Setup.h"
#include "ui/UI_TextRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The range also limits later setValue calls: a value outside it is pulled to the nearer end. The
// field starts at the allowed value nearest to 0, so a range of 3 to 20 starts at 3.
QSpinBox* Spin(QWidget* Parent, const QString& Name, int Min, int Max, int Step = 1) {
  auto* s = new QSpinBox(Parent);
  s->setObjectName(Name);
  s->setRange(Min, Max);
  s->setSingleStep(Step);
  return s;
}

// The field is created without a parent; addRow gives it to the widget that carries the layout,
// which then deletes it.
QLineEdit* ReadOnlyField(QFormLayout* Form, const QString& Label, const QString& Name) {
  auto* e = new QLineEdit;
  e->setObjectName(Name);
  e->setReadOnly(true);
  Form->addRow(Label, e);
  return e;
}

// One buffer group: count, size in bytes, length in ms; the byte size counts only without a length.
QGroupBox* BufferGroup(QWidget* Parent, const QString& Title, QSpinBox* Num, QSpinBox* Size, QSpinBox* MS) {
  auto* g = new QGroupBox(Title, Parent);
  auto* f = new QFormLayout(g);
  f->addRow(QStringLiteral("number of buffers:"), Num);
  f->addRow(QStringLiteral("buffer size (bytes):"), Size);
  f->addRow(QStringLiteral("buffer size (ms):"), MS);
  // The byte size can be edited only while the length is 0; entering 50 ms disables it but keeps
  // its number. Size is the context object, so the connection ends when it is deleted.
  QObject::connect(MS, &QSpinBox::valueChanged, Size, [Size](int V) { Size->setEnabled(V == 0); });
  return g;
}


}  // namespace

// ---- properties -----------------------------------------------------------------------------

TForm_WaveEditor_PropertiesDialog::TForm_WaveEditor_PropertiesDialog(TFormWaveEditor* Editor, QWidget* AOwner)
    : TFormORVDialog(AOwner), FEditor(Editor) {
  setObjectName(QStringLiteral("Form_WaveEditor_PropertiesDialog"));
  setWindowTitle(QStringLiteral("Wave-Editor properties"));
  SetStayOnTop(true);
  auto* all = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  all->addWidget(PageControl);

  auto* buffers = new QWidget;
  auto* bl = new QVBoxLayout(buffers);
  SpinEdit_NumOutputBuffers = Spin(buffers, QStringLiteral("SpinEdit_NumOutputBuffers"), 3, 20);
  SpinEdit_OutputBufferSize = Spin(buffers, QStringLiteral("SpinEdit_OutputBufferSize"), 4800, 3840000, 1000);
  SpinEdit_OutputBufferSizeMS = Spin(buffers, QStringLiteral("SpinEdit_OutputBufferSizeMS"), 0, 5000, 50);
  SpinEdit_NumInputBuffers = Spin(buffers, QStringLiteral("SpinEdit_NumInputBuffers"), 3, 30);
  SpinEdit_InputBufferSize = Spin(buffers, QStringLiteral("SpinEdit_InputBufferSize"), 4800, 192000, 1000);
  SpinEdit_InputBufferSizeMS = Spin(buffers, QStringLiteral("SpinEdit_InputBufferSizeMS"), 0, 500, 50);
  bl->addWidget(BufferGroup(buffers, QStringLiteral("Output-Buffers"), SpinEdit_NumOutputBuffers, SpinEdit_OutputBufferSize,
                            SpinEdit_OutputBufferSizeMS));
  bl->addWidget(BufferGroup(buffers, QStringLiteral("Input-Buffers"), SpinEdit_NumInputBuffers, SpinEdit_InputBufferSize,
                            SpinEdit_InputBufferSizeMS));
  PageControl->addTab(buffers, QStringLiteral("Buffers"));

  auto* devices = new QWidget;
  auto* dl = new QVBoxLayout(devices);
  auto* play = new QGroupBox(QStringLiteral("Playback device"), devices);
  auto* pl = new QHBoxLayout(play);
  SpinEdit_WavePlayerDevID = Spin(play, QStringLiteral("SpinEdit_WavePlayerDevID"), -1, 9);
  pl->addWidget(new QLabel(QStringLiteral("ID:"), play));
  pl->addWidget(SpinEdit_WavePlayerDevID);
  pl->addWidget(new QPushButton(QStringLiteral("Select"), play));
  auto* rec = new QGroupBox(QStringLiteral("Recording device"), devices);
  auto* rl = new QHBoxLayout(rec);
  SpinEdit_WaveRecorderDevID = Spin(rec, QStringLiteral("SpinEdit_WaveRecorderDevID"), -1, 9);
  rl->addWidget(new QLabel(QStringLiteral("ID:"), rec));
  rl->addWidget(SpinEdit_WaveRecorderDevID);
  auto* select = new QPushButton(QStringLiteral("Select"), rec);
  select->setObjectName(QStringLiteral("Button_SelectRecorder"));
  rl->addWidget(select);
  connect(select, &QPushButton::clicked, this, [this] {
    TWaveInTreiberDialog& d = WaveInTreiberDialog();
    // The dialog object is shared and may still hold a number from an earlier run, so the field's
    // value is put in first. It is copied back only after OK, because the form changes FDevID with
    // each selection.
    d.FDevID = SpinEdit_WaveRecorderDevID->value();
    if (d.Execute()) SpinEdit_WaveRecorderDevID->setValue(d.FDevID);
  });
  dl->addWidget(play);
  dl->addWidget(rec);
  PageControl->addTab(devices, QStringLiteral("Devices"));

  auto* editor = new QWidget;
  auto* el = new QVBoxLayout(editor);
  auto* clip = new QGroupBox(QStringLiteral("Clipboard-file"), editor);
  auto* cl = new QHBoxLayout(clip);
  Edit_ClipboardFile = new QLineEdit(clip);
  Edit_ClipboardFile->setObjectName(QStringLiteral("Edit_ClipboardFile"));
  auto* browse = new QPushButton(QStringLiteral("browse..."), clip);
  cl->addWidget(Edit_ClipboardFile);
  cl->addWidget(browse);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QFileInfo current(Edit_ClipboardFile->text());
    // AskForWaveFile takes the place of the file dialog when the editor has it set. An empty
    // result, which the file dialog gives on cancel, leaves the field as it was.
    const QString chosen =
        FEditor && FEditor->AskForWaveFile
            ? FEditor->AskForWaveFile()
            : QFileDialog::getOpenFileName(this, QString(), current.filePath(), QStringLiteral("Wave files (*.wav)"));
    if (!chosen.isEmpty()) Edit_ClipboardFile->setText(chosen);
  });
  auto* visible = new QGroupBox(QStringLiteral("Visible window-elements"), editor);
  auto* vl = new QVBoxLayout(visible);
  CheckBox_Show_VerticalZoom = new QCheckBox(QStringLiteral("Vertical zoombar"), visible);
  vl->addWidget(CheckBox_Show_VerticalZoom);
  el->addWidget(clip);
  el->addWidget(visible);
  PageControl->addTab(editor, QStringLiteral("Editor"));

  // Kept as a member because FormShow looks up the tab through it, to hide the page when no wave
  // file is loaded.
  TabSheet_ActualWavefile = new QWidget;
  auto* wf = new QFormLayout(TabSheet_ActualWavefile);
  Edit_Name = ReadOnlyField(wf, QStringLiteral("Name:"), QStringLiteral("Edit_Name"));
  Edit_GraphicsFile = ReadOnlyField(wf, QStringLiteral("Graphics file:"), QStringLiteral("Edit_GraphicsFile"));
  Edit_Channels = ReadOnlyField(wf, QStringLiteral("Channels:"), QStringLiteral("Edit_Channels"));
  Edit_SamplesPerSec = ReadOnlyField(wf, QStringLiteral("Samples/sec:"), QStringLiteral("Edit_SamplesPerSec"));
  auto* length = new QGroupBox(QStringLiteral("Length"), TabSheet_ActualWavefile);
  auto* ll = new QFormLayout(length);
  Edit_Bytes = ReadOnlyField(ll, QStringLiteral("Bytes:"), QStringLiteral("Edit_Bytes"));
  Edit_Samples = ReadOnlyField(ll, QStringLiteral("Samples:"), QStringLiteral("Edit_Samples"));
  Edit_Time = ReadOnlyField(ll, QStringLiteral("Time:"), QStringLiteral("Edit_Time"));
  wf->addRow(length);
  PageControl->addTab(TabSheet_ActualWavefile, QStringLiteral("Actual Wavefile"));
  AddOkCancelRow(this, all, QStringLiteral("Cancel"));
  // Must come last: FormShow writes to fields on all four tabs, and they have to exist by then.
  FormShow();
}

// Copies the current state of the editor into the fields. Without an editor the fields keep their
// starting values; without a recorder or player, just the fields of that device do.
void TForm_WaveEditor_PropertiesDialog::FormShow() {
  if (!FEditor) return;
  TWaveEditControl* c = FEditor->AssignedWaveEditControl();
  // d can be set only when c is, so the block under the test of d may use c without a test of its
  // own.
  TWaveDatei* d = c ? c->WaveDatei() : nullptr;
  PageControl->setTabVisible(PageControl->indexOf(TabSheet_ActualWavefile), d != nullptr);
  if (d) {
    Edit_Name->setText(c->DateiName());
    Edit_GraphicsFile->setText(d->GrafikDateiName());
    Edit_Channels->setText(d->IsStereo() ? QStringLiteral("STEREO") : QStringLiteral("MONO"));
    // The cast makes the product 64 bits wide: 600,000,000 samples of 4 bytes give 2,400,000,000,
    // which is more than an int32_t holds.
    Edit_Bytes->setText(IntToStrDotted(int64_t(c->FileLength()) * d->Bytes_per_Sample()));
    Edit_Samples->setText(IntToStrDotted(c->FileLength()));
    // A rate of 0 is passed on as 1, so the conversion to time does not get a zero rate.
    Edit_Time->setText(SamplesToStr(c->FileLength(), std::max(d->SampleRate(), 1), TimeFormat, false));
    Edit_SamplesPerSec->setText(IntToStrDotted(d->SampleRate()));
  }
  if (TWaveRecorder* r = FEditor->WaveRecorder) {
    SpinEdit_NumInputBuffers->setValue(r->BlockAnzahl());
    SpinEdit_InputBufferSize->setValue(r->BlockSize());
    SpinEdit_InputBufferSizeMS->setValue(r->BlockSizeMS());
    SpinEdit_WaveRecorderDevID->setValue(r->DevID());
  }
  if (TWaveplayer* p = FEditor->WavePlayer) {
    SpinEdit_NumOutputBuffers->setValue(p->BlockAnzahl());
    SpinEdit_OutputBufferSize->setValue(p->BlockSize());
    SpinEdit_OutputBufferSizeMS->setValue(p->BlockSizeMS());
    SpinEdit_WavePlayerDevID->setValue(p->DevID());
  }
  // Set directly, because setValue sends no valueChanged when the field already shows that value,
  // and the handler in BufferGroup then does not run.
  SpinEdit_InputBufferSize->setEnabled(SpinEdit_InputBufferSizeMS->value() == 0);
  SpinEdit_OutputBufferSize->setEnabled(SpinEdit_OutputBufferSizeMS->value() == 0);
  // isHidden tells whether the panel itself was hidden; isVisible would also be false while a
  // parent window is not shown.
  CheckBox_Show_VerticalZoom->setChecked(FEditor->Panel_VerticalZoom && !FEditor->Panel_VerticalZoom->isHidden());
  Edit_ClipboardFile->setText(GetWaveClipboardFileName());
}

// Writes the fields back to the recorder, the player, the zoom panel and the clipboard file name.
// A device the editor does not have is skipped, and its fields have no effect.
void TForm_WaveEditor_PropertiesDialog::Apply() {
  if (!FEditor) return;
  // Settings take only on a closed device. The length goes first: the byte size counts only
  // without one, and a length of 0 would otherwise reset an entered size.
  if (TWaveRecorder* r = FEditor->WaveRecorder) {
    r->SetStatus(msClosed);
    r->SetBlockAnzahl(SpinEdit_NumInputBuffers->value());
    r->SetBlockSizeMS(SpinEdit_InputBufferSizeMS->value());
    // With 100 ms entered, only the length is passed and the size field is ignored. With 0 ms and
    // 9600 bytes, the length is cleared first and 9600 is set after it.
    if (SpinEdit_InputBufferSizeMS->value() == 0) r->SetBlockSize(SpinEdit_InputBufferSize->value());
    r->SetDevID(SpinEdit_WaveRecorderDevID->value());
  }
  if (TWaveplayer* p = FEditor->WavePlayer) {
    p->SetStatus(msClosed);
    p->SetBlockAnzahl(SpinEdit_NumOutputBuffers->value());
    p->SetBlockSizeMS(SpinEdit_OutputBufferSizeMS->value());
    if (SpinEdit_OutputBufferSizeMS->value() == 0) p->SetBlockSize(SpinEdit_OutputBufferSize->value());
    p->SetDevID(SpinEdit_WavePlayerDevID->value());
  }
  if (FEditor->Panel_VerticalZoom) FEditor->Panel_VerticalZoom->setVisible(CheckBox_Show_VerticalZoom->isChecked());
  SetWaveClipboardFileName(Edit_ClipboardFile->text());
}

std::function<void(TForm_WaveEditor_PropertiesDialog*)> TWaveEditor_PropertiesDialog::ShownHook;

// Form_WaveEditor must be set before each call: it is cleared at the end, after OK as well as
// after a cancel, and without it the call returns false and shows nothing.
bool TWaveEditor_PropertiesDialog::Execute() {
  if (!Form_WaveEditor) return false;
  bool ok = false;
  {
    TForm_WaveEditor_PropertiesDialog form(Form_WaveEditor);
    // The timer fires once ShowModal's event loop runs, so the hook can work on the open form.
    // With the form as context, the call is dropped if the form is destroyed first.
    if (ShownHook) QTimer::singleShot(0, &form, [&form] { ShownHook(&form); });
    ok = form.ShowModal() == mrOk;
    if (ok) {
      // The order matters: the device is initialized only after Apply has stored the new buffer
      // and device settings and Stop_All has run.
      form.Apply();
      Form_WaveEditor->Stop_All();
      Form_WaveEditor->Initialize_Device();
    }
  }
  Form_WaveEditor = nullptr;
  return ok;
}

// ---- wave-in devices ------------------------------------------------------------------------

TForm_WaveInTreiberDialog::TForm_WaveInTreiberDialog(int32_t* DevID, QWidget* AOwner)
    : TFormORVDialog(AOwner), FDevID(DevID) {
  // DevID points to the caller's number and must outlive the form. It is read once for the
  // starting row and written by SelectDevice, so it may not be null.
  setObjectName(QStringLiteral("Form_WaveInTreiberDialog"));
  setWindowTitle(QStringLiteral("WaveIN-Devices"));
  SetStayOnTop(true);
  auto* all = new QVBoxLayout(this);
  auto* device = new QGroupBox(QStringLiteral("Device"), this);
  auto* dl = new QVBoxLayout(device);
  ComboBox_WaveTreiber = new QComboBox(device);
  ComboBox_WaveTreiber->setObjectName(QStringLiteral("ComboBox_WaveTreiber"));
  dl->addWidget(ComboBox_WaveTreiber);
  auto* ident = new QGroupBox(QStringLiteral("Identification"), this);
  auto* il = new QVBoxLayout(ident);
  Label_Version = new QLabel(ident);
  Label_Manufacturer = new QLabel(ident);
  Label_Product = new QLabel(ident);
  il->addWidget(Label_Version);
  il->addWidget(Label_Manufacturer);
  il->addWidget(Label_Product);
  auto* rates = new QGroupBox(QStringLiteral("Supported 16bit Samplerates"), this);
  auto* rl = new QHBoxLayout(rates);
  // The order must match the numeric kRates in SelectDevice, which ticks the boxes by index.
  const char* const kRates[] = {"11025", "22050", "44100"};
  for (int g = 0; g < 2; ++g) {
    auto* box = new QGroupBox(g == 0 ? QStringLiteral("Mono") : QStringLiteral("Stereo"), rates);
    auto* bl = new QVBoxLayout(box);
    for (int i = 0; i < 3; ++i) {
      auto* c = new QCheckBox(QString::fromLatin1(kRates[i]), box);
      // The boxes only display what SelectDevice finds out; the user can't change them.
      c->setEnabled(false);
      bl->addWidget(c);
      (g == 0 ? Mono : Stereo)[i] = c;
    }
    rl->addWidget(box);
  }
  all->addWidget(device);
  all->addWidget(ident);
  all->addWidget(rates);
  // The empty text leaves out the cancel button, so the row has just "OK".
  AddOkCancelRow(this, all, QString());
  const QStringList names = WaveInDeviceNames();
  // Entry 0 is shown with the number -1 and the others count from 0, so names[2] appears as "1"
  // followed by its name.
  for (int i = 0; i < names.size(); ++i)
    ComboBox_WaveTreiber->addItem(i == 0 ? QStringLiteral("-1  ") + names[0] : QStringLiteral("%1  %2").arg(i - 1).arg(names[i]));
  // Connected only after the list is filled: the first addItem makes row 0 current, and the
  // handler would then overwrite *FDevID with -1 before the next line reads it.
  connect(ComboBox_WaveTreiber, &QComboBox::currentIndexChanged, this, [this](int Line) { SelectDevice(Line); });
  // Device 1 gives row 2. A number past the end falls back to the last row: with 4 names, device 7
  // gives row 3. An empty list gives row 0.
  const int line = std::clamp(*FDevID + 1, 0, std::max(0, int(names.size()) - 1));
  ComboBox_WaveTreiber->setCurrentIndex(line);
  // setCurrentIndex sends no signal when the row is already current, as row 0 is after filling, so
  // the labels and boxes are filled by a direct call. For other rows this repeats the same work.
  SelectDevice(line);
}

// Stores the number at once, not at OK, then shows what is known of the device. Row 3 stands for
// device 2 and row 0 for -1.
void TForm_WaveInTreiberDialog::SelectDevice(int32_t Line) {
  *FDevID = Line - 1;
  const int32_t id = Line - 1;
  // The row is checked against a new call of WaveInDeviceNames, not against the combo box. A row
  // past its end, or the -1 of an empty selection, goes to the else branch, which leaves the rate
  // boxes unchanged.
  if (id >= -1 && id + 1 < int32_t(WaveInDeviceNames().size())) {
    // SDL names its capture devices but tells no driver version, maker or product numbers.
    Label_Version->setText(QStringLiteral("(properties unknown)"));
    Label_Manufacturer->setText(QStringLiteral("(properties unknown)"));
    Label_Product->setText(QStringLiteral("(properties unknown)"));
    const int32_t kRates[] = {11025, 22050, 44100};
    for (int i = 0; i < 3; ++i) {
      // The second argument is the channel count: 1 for the mono box, 2 for the stereo box of the
      // same rate.
      Mono[i]->setChecked(WaveInFormatSupported(id, 1, kRates[i]));
      Stereo[i]->setChecked(WaveInFormatSupported(id, 2, kRates[i]));
    }
  } else {
    Label_Version->setText(QStringLiteral("WAVE-Device will be selected"));
    Label_Manufacturer->setText(QStringLiteral("by WAVE_MAPPER"));
    Label_Product->setText(QStringLiteral("(properties unknown)"));
  }
}

std::function<void(TForm_WaveInTreiberDialog*)> TWaveInTreiberDialog::ShownHook;

// The form works directly on FDevID, so the member may have changed even when this returns false;
// callers use it only after true.
bool TWaveInTreiberDialog::Execute() {
  TForm_WaveInTreiberDialog form(&FDevID);
  if (ShownHook) QTimer::singleShot(0, &form, [&form] { ShownHook(&form); });
  return form.ShowModal() == mrOk;
}

// Created at the first call and kept for the run, so FDevID lasts from one use to the next.
TWaveInTreiberDialog& WaveInTreiberDialog() {
  static TWaveInTreiberDialog d;
  return d;
}

// ---- wave-player choice ---------------------------------------------------------------------

TForm_SelectWaveplayerDLG::TForm_SelectWaveplayerDLG(int32_t AWPNr, QWidget* AOwner)
    : TFormORVDialog(AOwner), Chosen(AWPNr) {
  setObjectName(QStringLiteral("Form_SelectWaveplayerDLG"));
  ApplyDialogLook(this, QStringLiteral("Select waveplayer"));
  setWindowFlag(Qt::Tool, true);
  auto* all = new QVBoxLayout(this);
  ListBox_AvailableWavePlayers = new QListWidget(this);
  ListBox_AvailableWavePlayers->setObjectName(QStringLiteral("ListBox_AvailableWavePlayers"));
  all->addWidget(ListBox_AvailableWavePlayers);
  ListBox_AvailableWavePlayers->addItem(QStringLiteral("ALL waveplayers (A...D)"));
  TWaveMixer* mixer = GlobalWaveMixer();
  for (int32_t i = 0; i < 4; ++i) {
    // Without a mixer or a player the row is still added, with an empty description. The click
    // handler relies on this, as it works out the player from the row alone.
    TXAudio2WavePlayer* p = mixer != nullptr ? mixer->GetWavePlayer(i) : nullptr;
    ListBox_AvailableWavePlayers->addItem(QStringLiteral("Waveplayer %1: %2")
                                              .arg(QChar(char16_t(u'A' + i)))
                                              .arg(p != nullptr ? p->ActualDevDescr() : QString()));
  }
  // Player 2 marks row 3, "Waveplayer C"; numbers outside -1 to 3 mark the nearest end. This only
  // moves the mark: Chosen keeps the number passed in until an entry is clicked.
  ListBox_AvailableWavePlayers->setCurrentRow(std::clamp(AWPNr + 1, 0, 4));
  connect(ListBox_AvailableWavePlayers, &QListWidget::itemClicked, this, [this](QListWidgetItem* Item) {
    // A single click both chooses and closes. Row 0 gives -1 for all waveplayers, row 4 gives 3
    // for D.
    Chosen = ListBox_AvailableWavePlayers->row(Item) - 1;
    SetModalResult(mrOk);
  });
  move(QCursor::pos());
}

std::function<void(TForm_SelectWaveplayerDLG*)> TSelectWaveplayerDLG::ShownHook;

// Without mrOk the number passed in comes back, so a caller can assign the result without a test,
// but can't tell a cancel from choosing the same player again.
int32_t TSelectWaveplayerDLG::Execute(int32_t AWPNr) {
  TForm_SelectWaveplayerDLG form(AWPNr);
  if (ShownHook) QTimer::singleShot(0, &form, [&form] { ShownHook(&form); });
  return form.ShowModal() == mrOk ? form.Chosen : AWPNr;
}

TSelectWaveplayerDLG& SelectWaveplayerDLG() {
  static TSelectWaveplayerDLG d;
  return d;
}
