// The Sound page of the global settings dialog: the output device and channel mode of wave
// players A to D, and the user matrix of the player whose matrix page is shown.

#include "main_window/GlobalSettingsDLG.h"

#include "audio/WaveMixer.h"
#include "audio/XAudio2_Manager.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Text.h"
#include "playback/GlobalMedia_Manager.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Null when there is no media manager, no mixer, or a mixer of another type, since a dynamic_cast
// of null is null again. Every caller has to test the result.
TWaveMixer* Mixer() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  return gmm ? dynamic_cast<TWaveMixer*>(gmm->WaveMixer()) : nullptr;
}
// Null for the same reasons as the mixer. DisplaySoundDevices carries on without an output and
// shows placeholders, whereas it gives up without a mixer.
TXAudio2Manager* AudioOutput() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  return gmm ? dynamic_cast<TXAudio2Manager*>(gmm->AudioEngineManager()) : nullptr;
}

// The transport stops while devices are rebound and goes on as it was.
struct TStoppedTransport {
  TStoppedTransport() {
    if ((FGmm = GlobalMediaManager.load())) {
      // The status must be read before the stop, or the destructor would restore msStopped.
      FStatus = FGmm->Status();
      FGmm->SetStatus(msStopped);
    }
  }
  // Runs on each way out of the scope, early returns and exceptions included. It uses the pointer
  // saved at the start, so the manager that was stopped is the one that is resumed.
  ~TStoppedTransport() {
    if (FGmm) FGmm->SetStatus(FStatus);
  }
  TGlobalMediaManager* FGmm = nullptr;
  TMediaStatus FStatus = msStopped;
};

QString FactorText(float Value) { return FloatToStrFixed(Value, true, 5, true); }

}  // namespace

// Builds the page once, before FillSoundPage can run. The index p means the same player, 0 for A
// to 3 for D, in all the control arrays and mixer calls. There is a single matrix panel, which
// moves between the four matrix pages, so the grid shows one player at a time.
void TForm_GlobalSettingsDLG::BuildSoundPage() {
  TabSheet_Sound = new QWidget;
  TabSheet_Sound->setObjectName(QStringLiteral("TabSheet_Sound"));
  auto* v = new QVBoxLayout(TabSheet_Sound);
  PageControl_Sound = new QTabWidget(TabSheet_Sound);
  v->addWidget(PageControl_Sound);
  auto* devices = new QWidget;
  auto* dv = new QVBoxLayout(devices);
  const char* labels[4] = {"Waveplayer[A]  (Main output)", "Waveplayer[B]", "Waveplayer[C]", "Waveplayer[D]"};
  for (int p = 0; p < 4; ++p) {
    auto* box = new QGroupBox(QString::fromLatin1(labels[p]), devices);
    auto* bf = new QFormLayout(box);
    ComboBox_WaveDevices[p] = new QComboBox(box);
    // An editable list can show a name that is not among its entries. The device name held by the
    // mixer therefore stays visible even when that device is not in the list.
    ComboBox_WaveDevices[p]->setEditable(true);
    ComboBox_WaveDevices[p]->setToolTip(QStringLiteral("Assign the wave-device to use by the selected waveplayer"));
    ComboBox_WaveDevices_Mode[p] = new QComboBox(box);
    ComboBox_WaveDevices_Mode[p]->setToolTip(QStringLiteral("Select channel downmix-mode"));
    // The index of the entry is used as the channel mode in both directions, so the names have to
    // stay in the order of the mode values.
    for (const char* name : AudioChannelMixingNames) ComboBox_WaveDevices_Mode[p]->addItem(QString::fromLatin1(name));
    Label_DeviceInfo[p] = new QLabel(box);
    Label_ModeInfo[p] = new QLabel(box);
    bf->addRow(ComboBox_WaveDevices[p], Label_DeviceInfo[p]);
    bf->addRow(ComboBox_WaveDevices_Mode[p], Label_ModeInfo[p]);
    dv->addWidget(box);
    // The signal activated comes only from a choice by the user. DisplaySoundDevices can clear and
    // refill the lists without starting another rebind.
    connect(ComboBox_WaveDevices[p], &QComboBox::activated, this, [this] { DeviceListsChanged(); });
    connect(ComboBox_WaveDevices_Mode[p], &QComboBox::activated, this, [this] { ModeListsChanged(); });
  }
  Button_RefreshAudioDevices = new QPushButton(QStringLiteral("Update and refresh audio devices..."), devices);
  connect(Button_RefreshAudioDevices, &QPushButton::clicked, this, [this] { DisplaySoundDevices(true); });
  dv->addWidget(Button_RefreshAudioDevices);
  dv->addStretch(1);
  PageControl_Sound->addTab(devices, QStringLiteral("Devices"));
  for (int p = 0; p < 4; ++p) {
    TabSheet_Matrix[p] = new QWidget;
    TabSheet_Matrix[p]->setObjectName(QStringLiteral("TabSheet_Matrix%1").arg(QChar(u'A' + p)));
    // Creating the layout with the page as its parent installs it there. SoundPageChanged later
    // fetches it with layout() to put the panel in.
    new QVBoxLayout(TabSheet_Matrix[p]);
    // These pages take the tabs 1 to 4 behind "Devices" at 0. DisplaySoundDevices counts on that
    // when it shows or hides tab p + 1.
    PageControl_Sound->addTab(TabSheet_Matrix[p], QStringLiteral("Matrix[%1]").arg(QChar(u'A' + p)));
  }
  // Owned by the form until the user-matrix mode puts it on a page.
  Panel_Matrix = new QWidget(this);
  // As a child of the form without a layout, the panel would otherwise appear on top of the form's
  // other controls.
  Panel_Matrix->hide();
  auto* mv = new QVBoxLayout(Panel_Matrix);
  // All 11 inputs and outputs, with the labels in row and column 0.
  StringGrid_AudioChannelMixer = new QTableWidget(12, 12, Panel_Matrix);
  StringGrid_AudioChannelMixer->horizontalHeader()->hide();
  StringGrid_AudioChannelMixer->verticalHeader()->hide();
  for (int c = 0; c < 12; ++c) StringGrid_AudioChannelMixer->setColumnWidth(c, 60);
  // A new table has no items. They must exist from here on, because the loop below and
  // FillMatrixGrid use item() without testing for null.
  InitChannelMappingGrid(StringGrid_AudioChannelMixer);
  for (int i = 0; i < 12; ++i) {
    for (QTableWidgetItem* label : {StringGrid_AudioChannelMixer->item(0, i), StringGrid_AudioChannelMixer->item(i, 0)})
      label->setFlags(label->flags() & ~Qt::ItemIsEditable);
  }
  // This signal comes for edits by the user and for setText in code alike. It is connected after
  // the labels are set up, so preparing the grid does not reach the mixer.
  connect(StringGrid_AudioChannelMixer, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* Item) {
    if (FFillingMatrix || Item->row() < 1 || Item->column() < 1) return;
    const int p = Assigned_GlobalSettingsDLG->CurrentWaveplayerMatrixIndex;
    TWaveMixer* mixer = Mixer();
    if (!mixer || p < 0 || p > 3) return;
    bool ok = false;
    const float f = Item->text().trimmed().toFloat(&ok);
    // Text that is not a number, such as "abc", leaves the factor in the mixer unchanged.
    if (!ok) return;
    // The setter takes a whole matrix, so the current one is fetched, one factor is replaced and
    // all of it is written back. Row 3, column 1 of the grid is Factor[2][0], as row 0 and column
    // 0 hold the labels.
    TQMT_AudioChannelMixerFactors m = mixer->GetAudioChannelMixerFactors_UserForWavePlayerNr(p);
    m.Factor[Item->row() - 1][Item->column() - 1] = f;
    mixer->SetAudioChannelMixerFactors_UserForWavePlayerNr(p, m);
  });
  mv->addWidget(StringGrid_AudioChannelMixer, 1);
  auto* buttons = new QHBoxLayout;
  Button_Matrix_OneToOne = new QPushButton(QStringLiteral("1:1"), Panel_Matrix);
  Button_Matrix_Downmix = new QPushButton(QStringLiteral("Stereo downmix"), Panel_Matrix);
  buttons->addWidget(Button_Matrix_OneToOne);
  buttons->addWidget(Button_Matrix_Downmix);
  buttons->addStretch(1);
  mv->addLayout(buttons);
  // Replaces all factors of the shown player with the result of Make, then reloads the grid from
  // the mixer. The lambda is copied into both button handlers, so it may outlive this method.
  auto preset = [this](void (*Make)(TQMT_AudioChannelMixerFactors*)) {
    const int p = Assigned_GlobalSettingsDLG->CurrentWaveplayerMatrixIndex;
    TWaveMixer* mixer = Mixer();
    if (!mixer || p < 0 || p > 3) return;
    TQMT_AudioChannelMixerFactors m;
    Make(&m);
    mixer->SetAudioChannelMixerFactors_UserForWavePlayerNr(p, m);
    FillMatrixGrid();
  };
  connect(Button_Matrix_OneToOne, &QPushButton::clicked, this, [preset] { preset(AudioChannelMixerFactors_Make_OneToOne); });
  connect(Button_Matrix_Downmix, &QPushButton::clicked, this, [preset] { preset(AudioChannelMixerFactors_Make_Downmix_Stereo); });
  // Connected last, because adding the first tab already emits currentChanged, at a time when the
  // panel and the grid do not exist.
  connect(PageControl_Sound, &QTabWidget::currentChanged, this, [this] { SoundPageChanged(); });
  PageControl->addTab(TabSheet_Sound, QStringLiteral("Sound"));
}

void TForm_GlobalSettingsDLG::FillSoundPage() {
  TWaveMixer* mixer = Mixer();
  if (!mixer) return;
  for (int p = 0; p < 4; ++p) ComboBox_WaveDevices_Mode[p]->setCurrentIndex(int(mixer->AudioChannelModeForWavePlayerNr(p)));
  DisplaySoundDevices(false);
}

// With Full the audio engine is shut down first and the device lists are rebuilt. Without it the
// lists are filled only while they are empty, and just the selection, the info labels and the
// visible matrix tabs are refreshed. Playback is stopped for the duration in both cases.
void TForm_GlobalSettingsDLG::DisplaySoundDevices(bool Full) {
  TWaveMixer* mixer = Mixer();
  TXAudio2Manager* output = AudioOutput();
  if (!mixer) return;
  TStoppedTransport stopped;
  if (Full && output) output->DeInitializeXAudio2();
  mixer->CheckInitialize();
  if (output && (Full || ComboBox_WaveDevices[0]->count() == 0)) {
    QStringList names;
    for (int32_t i = 0; i < output->AudioDevicesCount(); ++i) names << output->AudioDeviceDescr(i);
    ComboBox_WaveDevices[0]->clear();
    ComboBox_WaveDevices[0]->addItems(names);
    for (int p = 1; p < 4; ++p) {
      ComboBox_WaveDevices[p]->clear();
      // Players B to D get an empty first entry, so their device name can be cleared. The main
      // output has no such entry.
      ComboBox_WaveDevices[p]->addItem(QString());
      ComboBox_WaveDevices[p]->addItems(names);
    }
  }
  for (int p = 0; p < 4; ++p) {
    ComboBox_WaveDevices[p]->setCurrentText(mixer->DevNAMEForWavePlayerNr(p));
    // The device in use is asked for separately from the configured name. Without an output the ID
    // is -1 and the labels show "= " and "?".
    const int32_t dev = output ? output->WavePlayer_ActualDevID(p) : -1;
    const bool has = output && output->DevIDisOK(dev);
    Label_DeviceInfo[p]->setText(QStringLiteral("= ") + (has ? output->AudioDeviceDescr(dev) : QString()));
    Label_ModeInfo[p]->setText(has ? output->AudioSpeakerConfigInfoStr(dev) : QStringLiteral("?"));
    PageControl_Sound->setTabVisible(p + 1, mixer->AudioChannelModeForWavePlayerNr(p) == acmmUserMatrix);
  }
}

void TForm_GlobalSettingsDLG::DeviceListsChanged() {
  TWaveMixer* mixer = Mixer();
  if (!mixer) return;
  // All four names are compared without regard to case. Picking the device that is already set
  // returns before the transport is stopped, so playback is not interrupted.
  bool same = true;
  for (int p = 0; p < 4; ++p)
    same &= ComboBox_WaveDevices[p]->currentText().compare(mixer->DevNAMEForWavePlayerNr(p), Qt::CaseInsensitive) == 0;
  if (same) return;
  const QString line = QStringLiteral("Update of available audio-devices (forced by selecting sound-device)...");
  TStoppedTransport stopped;
  LogEntry(line, true, false, QStringLiteral("Global settings dialog"));
  // The order matters: the sound devices are released and the engine is shut down before the names
  // change, and CheckInitialize then starts with the new ones.
  mixer->ReleaseSoundDevices();
  if (TXAudio2Manager* output = AudioOutput()) output->DeInitializeXAudio2();
  BindDevicesToLists();
  mixer->CheckInitialize();
  if (TGlobalMediaManager* gmm = GlobalMediaManager.load()) gmm->SetPlayPosition(gmm->GetPlayPosition());
  FNeedsUpdate_UpdateAudioDevicesList = true;
  LogEntry(line + QStringLiteral("DONE"), true, false, QStringLiteral("Global settings dialog"));
}

void TForm_GlobalSettingsDLG::BindDevicesToLists() {
  if (TWaveMixer* mixer = Mixer())
    for (int p = 0; p < 4; ++p) mixer->SetDevNAMEForWavePlayerNr(p, ComboBox_WaveDevices[p]->currentText());
}

// Writes all four modes, not only the changed one. The refresh afterwards shows or hides the
// matrix tabs, since a tab is visible only in user-matrix mode.
void TForm_GlobalSettingsDLG::ModeListsChanged() {
  TWaveMixer* mixer = Mixer();
  if (!mixer) return;
  for (int p = 0; p < 4; ++p) mixer->SetAudioChannelModeForWavePlayerNr(p, ComboBox_WaveDevices_Mode[p]->currentIndex());
  DisplaySoundDevices(false);
}

void TForm_GlobalSettingsDLG::SoundPageChanged() {
  for (int p = 0; p < 4; ++p)
    if (PageControl_Sound->currentWidget() == TabSheet_Matrix[p]) {
      // Adding the panel to this layout takes it away from the page it was on. It then needs
      // show(), because it was hidden when it was built.
      TabSheet_Matrix[p]->layout()->addWidget(Panel_Matrix);
      Panel_Matrix->show();
      // Must be set before the fill, which reads the player from it. On the "Devices" tab no page
      // matches and the last player stays selected.
      Assigned_GlobalSettingsDLG->CurrentWaveplayerMatrixIndex = p;
      FillMatrixGrid();
      return;
    }
}

void TForm_GlobalSettingsDLG::FillMatrixGrid() {
  TWaveMixer* mixer = Mixer();
  const int p = Assigned_GlobalSettingsDLG->CurrentWaveplayerMatrixIndex;
  if (!mixer || p < 0 || p > 3) return;
  const TQMT_AudioChannelMixerFactors m = mixer->GetAudioChannelMixerFactors_UserForWavePlayerNr(p);
  // setText triggers itemChanged. Without this flag each of the 121 cells would be written back to
  // the mixer, converted from its displayed text.
  FFillingMatrix = true;
  for (int i = 0; i < 11; ++i)
    for (int o = 0; o < 11; ++o) StringGrid_AudioChannelMixer->item(i + 1, o + 1)->setText(FactorText(m.Factor[i][o]));
  FFillingMatrix = false;
}
