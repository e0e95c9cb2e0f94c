/*
 * Gathers the choices for an audio/video export in a form and turns them into stream descriptions
 * and an output file name. The widgets themselves hold most choices; ReadKeys and WriteKeys carry
 * them to and from the settings or a preset file through one set of callbacks. Screen and mixer
 * states are borrowed from the run engine by TakeOver and returned by GiveBack. IsInitializing,
 * IsProcessing and AssignVideoSize_Rekursion decide which signal handlers may act, so code that
 * fills widgets has to raise the right one first.
 */
#include "export/Export_toAudioVideoFile_DLG.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Global_StartupManager_State.h"
#include "playback/GlobalMedia_Manager.h"
#include "render/core/QMT_FormLumaVISOOutput.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "ui/ORVDialogMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <functional>
#include <utility>

namespace {

constexpr int kMFBoxColumns = 4;  // the sink writer's check boxes per row

// Section name for the settings and for preset files alike, which lets ReadKeys and WriteKeys use
// the same keys on both.
const QString kSection = QStringLiteral("Export_AudioVideoFile");
const QString kLogTag = QStringLiteral("Audio/Video export dialog");
const QLatin1String kPresetEnding(".ORV_AVExport_Preset");

struct TPresetVideoSize {
  int Width;
  int Height;
  const char* AddOn;
};
constexpr TPresetVideoSize kVideoSizes[] = {
    {720, 480, " (480p)"},   {720, 576, " (576p)"},    {800, 600, ""},           {1024, 768, ""},
    {1280, 720, " (720p)"},  {1280, 960, ""},          {1920, 1080, " (1080p)"}, {2560, 1440, " (1440p)"},
    {3840, 2160, " (2160p)"},
};

QComboBox* MakeCombo(QWidget* Parent, const char* Name, const QStringList& Items, bool Editable = false) {
  auto* c = new QComboBox(Parent);
  c->setObjectName(QLatin1String(Name));
  c->setEditable(Editable);
  // Adding items to an empty combo makes item 0 current, so a filled combo starts on its first
  // entry until a setting or preset is read.
  c->addItems(Items);
  return c;
}

QCheckBox* MakeBox(QWidget* Parent, const char* Name, const QString& Caption, bool Checked, bool Tristate = false) {
  auto* b = new QCheckBox(Caption, Parent);
  b->setObjectName(QLatin1String(Name));
  // Checked can only give ticked or not ticked, so a three-state box starts in one of these two;
  // grayed comes from a click or from a stored 2.
  b->setTristate(Tristate);
  b->setChecked(Checked);
  return b;
}

QLineEdit* MakeEdit(QWidget* Parent, const char* Name, const QString& Text) {
  auto* e = new QLineEdit(Text, Parent);
  e->setObjectName(QLatin1String(Name));
  return e;
}

QStringList ItemTexts(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// The three-state boxes store 0 not ticked, 1 ticked, 2 grayed.
int StateOf(const QCheckBox* b) {
  switch (b->checkState()) {
    case Qt::Unchecked: return 0;
    case Qt::Checked: return 1;
    default: return 2;
  }
}
void SetState(QCheckBox* b, int State) {
  // A stored 2 is ignored for a two-state box, because setCheckState with PartiallyChecked would
  // turn it into a three-state one. Numbers other than 0, 1 and 2 leave the box as it was.
  if (State == 2 && b->isTristate()) b->setCheckState(Qt::PartiallyChecked);
  else if (State == 0 || State == 1) b->setCheckState(State ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

// One set of reads and writes over either the settings file or a preset file.
struct TForm_Export_toAudioVideoFile_DLG::TKeyIO {
  // InitializeForm and Preset_Load set only the four readers, WriteSettings and Preset_Save only
  // the four writers. Calling an unset std::function throws, so ReadKeys must not write and
  // WriteKeys must not read. The second argument of a reader is the value returned for a missing
  // key.
  std::function<bool(const QString&, bool)> ReadBool;
  std::function<int(const QString&, int)> ReadInt;
  std::function<double(const QString&, double)> ReadFloat;
  std::function<QString(const QString&, const QString&)> ReadString;
  std::function<void(const QString&, bool)> WriteBool;
  std::function<void(const QString&, int)> WriteInt;
  std::function<void(const QString&, double)> WriteFloat;
  std::function<void(const QString&, const QString&)> WriteString;
};

// The order matters: all widgets exist before a signal is connected, the signals are connected
// before the engine is made, and the engine is there before InitializeForm reads the stored
// values. Handlers that can run early therefore test FEngine and IsInitializing.
TForm_Export_toAudioVideoFile_DLG::TForm_Export_toAudioVideoFile_DLG(QWidget* AOwner)
    : TForm_DododizeDLG(AOwner), FInfos([](const QString& Text) { LogEntry(Text, true, false, kLogTag); }) {
  setObjectName(QStringLiteral("Form_Export_toAudioVideoFile_DLG"));
  setWindowTitle(QStringLiteral("Audio / Video export..."));
  QWidget* p = MakeExportScrollingSettings(Panel_All_Settings);
  auto* top = new QVBoxLayout(p);

  auto* fileBox = new QGroupBox(QStringLiteral("Filename"), p);
  auto* fileRow = new QHBoxLayout(fileBox);
  Edit_Filename = MakeEdit(fileBox, "Edit_Filename", QString());
  Button_Browse_Filename = new QPushButton(QStringLiteral("Browse..."), fileBox);
  Button_Browse_Filename->setObjectName(QStringLiteral("Button_Browse_Filename"));
  // " Auto" holds no dot, and that is how OutputFileName knows to choose the ending from the
  // codec. The combo is editable, so an ending outside this list can be typed.
  QStringList endings{QStringLiteral(" Auto")};
  for (const char* e : {".avi", ".flac", ".mkv", ".mov", ".mp3", ".mp4", ".ogg", ".wav", ".webm", ".wma", ".wmv"})
    endings << QLatin1String(e);
  ComboBox_FileExtension = MakeCombo(fileBox, "ComboBox_FileExtension", endings, true);
  ComboBox_FileExtension->setToolTip(QStringLiteral("Select file-ending"));
  fileRow->addWidget(Edit_Filename, 1);
  fileRow->addWidget(ComboBox_FileExtension);
  fileRow->addWidget(Button_Browse_Filename);
  top->addWidget(fileBox);

  auto* presetBox = new QGroupBox(QStringLiteral("Preset"), p);
  auto* presetRow = new QHBoxLayout(presetBox);
  ComboBox_Presets = MakeCombo(presetBox, "ComboBox_Presets", {});
  Button_Presets_Save = new QPushButton(QStringLiteral("Save..."), presetBox);
  Button_Presets_Save->setObjectName(QStringLiteral("Button_Presets_Save"));
  presetRow->addWidget(ComboBox_Presets, 1);
  presetRow->addWidget(Button_Presets_Save);
  top->addWidget(presetBox);

  FArea = MakeExportAreaBox(p);
  // These members point to the same widgets as FArea; the area helpers take FArea, the rest of the
  // form may use the members.
  MouseUpDownEdit_Area_From = FArea.MouseUpDownEdit_Area_From;
  MouseUpDownEdit_Area_To = FArea.MouseUpDownEdit_Area_To;
  MouseUpDownEdit_Area_Length = FArea.MouseUpDownEdit_Area_Length;
  CheckBox_RestoreAreaAfterwards = FArea.CheckBox_RestoreAreaAfterwards;
  top->addWidget(FArea.GroupBox_Area);
  for (QLineEdit* e : {MouseUpDownEdit_Area_From, MouseUpDownEdit_Area_To, MouseUpDownEdit_Area_Length})
    connect(e, &QLineEdit::textChanged, this, [this, e] { AreaEdited(e); });

  auto* videoBox = new QGroupBox(QStringLiteral("Video"), p);
  auto* vf = new QFormLayout(videoBox);
  CheckBox_IncludeVideo = MakeBox(videoBox, "CheckBox_IncludeVideo", QStringLiteral("ON"), true);
  CheckBox_IncludeVideo->setToolTip(QStringLiteral("Include Video-data to file"));
  scCheckBox_Video_Flip = MakeBox(videoBox, "scCheckBox_Video_Flip", QStringLiteral("Flip image"), true);
  CheckBox_Preview = MakeBox(videoBox, "CheckBox_Preview", QStringLiteral("Preview"), true);
  CheckBox_StretchToExtents = MakeBox(videoBox, "CheckBox_StretchToExtents", QStringLiteral("Stretch"), false);
  CheckBox_StretchToExtents->setToolTip(QStringLiteral("Stretch screen content to video size"));
  auto* incV = new QHBoxLayout;
  incV->addWidget(CheckBox_IncludeVideo);
  incV->addWidget(scCheckBox_Video_Flip);
  incV->addWidget(CheckBox_Preview);
  incV->addWidget(CheckBox_StretchToExtents);
  vf->addRow(QStringLiteral("Video:"), incV);
  // The first entry is made once, from the output window's size at this moment; without such a
  // window it reads "1280 x 720 (actual)".
  QStringList sizes{QStringLiteral("%1 x %2 (actual)").arg(OutputClientSize().width()).arg(OutputClientSize().height())};
  for (const TPresetVideoSize& s : kVideoSizes)
    sizes << QStringLiteral("%1 x %2%3").arg(s.Width).arg(s.Height).arg(QLatin1String(s.AddOn));
  ComboBox_VideoSize = MakeCombo(videoBox, "ComboBox_VideoSize", sizes, true);
  CheckBox_AlignVideoSize = MakeBox(videoBox, "CheckBox_AlignVideoSize", QStringLiteral("Align"), true);
  CheckBox_AlignVideoSize->setToolTip(QStringLiteral(
      "Align size: If checked, the size of the screen is reduced to values which are dividable by the given number (4 = "
      "default and recommended)"));
  ComboBox_SizeAlignValue = MakeCombo(videoBox, "ComboBox_SizeAlignValue", {"2", "4", "8", "16", "32"});
  ComboBox_SizeAlignValue->setCurrentIndex(3);
  Button_ActivateSize = new QPushButton(QStringLiteral("S"), videoBox);
  Button_ActivateSize->setObjectName(QStringLiteral("Button_ActivateSize"));
  Button_ActivateSize->setToolTip(QStringLiteral("Set/activate resolution"));
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(ComboBox_VideoSize, 1);
  sizeRow->addWidget(CheckBox_AlignVideoSize);
  sizeRow->addWidget(ComboBox_SizeAlignValue);
  sizeRow->addWidget(Button_ActivateSize);
  vf->addRow(QStringLiteral("Size:"), sizeRow);
  MouseUpDownEdit_Framerate = MakeEdit(videoBox, "MouseUpDownEdit_Framerate", QStringLiteral("25.00"));
  ComboBox_Video_FPS_Presets = MakeCombo(
      videoBox, "ComboBox_Video_FPS_Presets", {"10.00", "12.00", "20.00", "24.00", "25.00", "29.97", "30.00", "50.00", "60.00"});
  auto* fpsRow = new QHBoxLayout;
  fpsRow->addWidget(MouseUpDownEdit_Framerate);
  fpsRow->addWidget(ComboBox_Video_FPS_Presets);
  vf->addRow(QStringLiteral("FPS:"), fpsRow);
  QStringList videoCodecs, sources;
  // The items keep the order of the format tables, since VideoStreamChoice, OutputFileName and
  // ComboBox_SourceFormatSelect use the combo index as an index into the table. Sorting the combo
  // or adding an extra item would select the wrong format.
  for (const TMFSubMTFormatsArrayElement& f : ExportVideoFormats()) videoCodecs << QLatin1String(f.Description);
  for (const TExportSourceFormat& s : ExportSourceFormats()) sources << QLatin1String(s.ItemText);
  ComboBox_VideoCodec = MakeCombo(videoBox, "ComboBox_VideoCodec", videoCodecs);
  ComboBox_VideoCodec->setToolTip(QStringLiteral("Select the video-format"));
  ComboBox_SourceFormat = MakeCombo(videoBox, "ComboBox_SourceFormat", sources);
  ComboBox_SourceFormat->setToolTip(QStringLiteral("Format (of source frames)"));
  auto* codecRow = new QHBoxLayout;
  codecRow->addWidget(ComboBox_VideoCodec, 1);
  codecRow->addWidget(ComboBox_SourceFormat);
  vf->addRow(QStringLiteral("Codec:"), codecRow);
  MouseUpDownEdit_Video_Bitrate = MakeEdit(videoBox, "MouseUpDownEdit_Video_Bitrate", QStringLiteral("800000"));
  ComboBox_Video_Bitrate_Presets = MakeCombo(
      videoBox, "ComboBox_Video_Bitrate_Presets",
      {"100000000", "80000000", "60000000", "50000000", "40000000", "30000000", "20000000", "15000000", "12000000",
       "10000000", "8000000", "6000000", "5000000", "4000000", "2000000", "1000000", "500000", "200000", "100000", "0"});
  auto* vbRow = new QHBoxLayout;
  vbRow->addWidget(MouseUpDownEdit_Video_Bitrate);
  vbRow->addWidget(ComboBox_Video_Bitrate_Presets);
  vf->addRow(QStringLiteral("Bitrate (Bit/s):"), vbRow);
  // The sink writer's boxes wrap into a grid: in one row they are wider than a laptop's screen.
  auto* mfRow = new QGridLayout;
  mfRow->addWidget(new QLabel(QStringLiteral("MF sinkwriter configuration:"), videoBox), 0, 0, 1, kMFBoxColumns);
  scCheckBox_Video_MF_MT_ALL_SAMPLES_INDEPENDENT =
      MakeBox(videoBox, "scCheckBox_Video_MF_MT_ALL_SAMPLES_INDEPENDENT", QStringLiteral("All samples independant"), true, true);
  scCheckBox_Video_MF_MT_FIXED_SIZE_SAMPLES =
      MakeBox(videoBox, "scCheckBox_Video_MF_MT_FIXED_SIZE_SAMPLES", QStringLiteral("Fixed size samples"), true, true);
  scCheckBox_Video_Processing = MakeBox(videoBox, "scCheckBox_Video_Processing", QStringLiteral("Video Proccessing"), false, true);
  scCheckBox_Video_EnhancedProcessing =
      MakeBox(videoBox, "scCheckBox_Video_EnhancedProcessing", QStringLiteral("Enhanced Video Processing"), true, true);
  scCheckBox_Video_HardwareTransforms =
      MakeBox(videoBox, "scCheckBox_Video_HardwareTransforms", QStringLiteral("Hardware transforms"), true, true);
  scCheckBox_Video_DXVA_disable = MakeBox(videoBox, "scCheckBox_Video_DXVA_disable", QStringLiteral("DXVA disabled"), true, true);
  scCheckBox_MF_LowLatency = MakeBox(videoBox, "scCheckBox_MF_LowLatency", QStringLiteral("Low latency"), false, true);
  scCheckBox_Video_D3D_Manager = MakeBox(videoBox, "scCheckBox_Video_D3D_Manager", QStringLiteral("D3D"), true);
  scCheckBox_Video_D3D_optional = MakeBox(videoBox, "scCheckBox_Video_D3D_optional", QStringLiteral("optional"), true, true);
  scCheckBox_Video_VRAM_Transfer = MakeBox(videoBox, "scCheckBox_Video_VRAM_Transfer", QStringLiteral("VRAM"), false);
  // This is the order on the screen; the order in the files comes from VideoStateBoxes.
  for (QCheckBox* b : {scCheckBox_Video_MF_MT_ALL_SAMPLES_INDEPENDENT, scCheckBox_Video_MF_MT_FIXED_SIZE_SAMPLES,
                       scCheckBox_Video_Processing, scCheckBox_Video_EnhancedProcessing, scCheckBox_Video_HardwareTransforms,
                       scCheckBox_Video_DXVA_disable, scCheckBox_MF_LowLatency, scCheckBox_Video_D3D_Manager,
                       scCheckBox_Video_D3D_optional, scCheckBox_Video_VRAM_Transfer}) {
    // The label in row 0 is already one item of the grid, hence the minus 1. The first box gets n
    // = 0 and lands in row 1, column 0; the fifth gets n = 4 and opens row 2; the tenth gets n = 9
    // and lands in row 3, column 1.
    const int n = mfRow->count() - 1;
    mfRow->addWidget(b, 1 + n / kMFBoxColumns, n % kMFBoxColumns);
  }
  vf->addRow(mfRow);
  top->addWidget(videoBox);

  auto* audioBox = new QGroupBox(QStringLiteral("Audio"), p);
  auto* af = new QFormLayout(audioBox);
  CheckBox_IncludeAudio = MakeBox(audioBox, "CheckBox_IncludeAudio", QStringLiteral("ON"), true);
  CheckBox_IncludeAudio->setToolTip(QStringLiteral("Include Audio-data to file"));
  CheckBox_AdjustAudioSettings = MakeBox(audioBox, "CheckBox_AdjustAudioSettings", QStringLiteral("Set"), false);
  CheckBox_AdjustAudioSettings->setToolTip(QStringLiteral("Set own audio-format (for better compatibility with encoder...)"));
  const TExportAudioButtons audioButtons = MakeExportAudioButtons(audioBox);
  SpeedButton_Audio_ProjectSettings_Infos = audioButtons.SpeedButton_Audio_ProjectSettings_Infos;
  SpeedButton_Audio_SetStereoDownmixing = audioButtons.SpeedButton_Audio_SetStereoDownmixing;
  auto* incA = new QHBoxLayout;
  incA->addWidget(CheckBox_IncludeAudio);
  incA->addWidget(CheckBox_AdjustAudioSettings);
  incA->addWidget(SpeedButton_Audio_ProjectSettings_Infos, 1);
  incA->addWidget(SpeedButton_Audio_SetStereoDownmixing);
  af->addRow(QStringLiteral("Audio:"), incA);
  QStringList audioCodecs;
  // As with the video codecs, the position in this combo is the position in ExportAudioFormats().
  for (const TMFSubMTFormatsArrayElement& f : ExportAudioFormats()) audioCodecs << QLatin1String(f.Description);
  ComboBox_AudioCodec = MakeCombo(audioBox, "ComboBox_AudioCodec", audioCodecs);
  ComboBox_AudioCodec->setToolTip(QStringLiteral("Select the audio-format"));
  // Starts empty, because its entries depend on the codec and on the mix;
  // GetConfigurationsAvailable_Audio fills it.
  ComboBox_AudioOutputMediatypes = MakeCombo(audioBox, "ComboBox_AudioOutputMediatypes", {});
  ComboBox_AudioOutputMediatypes->setToolTip(QStringLiteral("Select the audio-codec-configuration"));
  scCheckBox_Audio_MF_MT_FIXED_SIZE_SAMPLES =
      MakeBox(audioBox, "scCheckBox_Audio_MF_MT_FIXED_SIZE_SAMPLES", QStringLiteral("Fixed size samples"), true, true);
  auto* acRow = new QHBoxLayout;
  acRow->addWidget(ComboBox_AudioCodec, 1);
  acRow->addWidget(ComboBox_AudioOutputMediatypes, 1);
  acRow->addWidget(scCheckBox_Audio_MF_MT_FIXED_SIZE_SAMPLES);
  af->addRow(QStringLiteral("Codec:"), acRow);
  MouseUpDownEdit_Audio_Bitrate = MakeEdit(audioBox, "MouseUpDownEdit_Audio_Bitrate", QStringLiteral("0"));
  ComboBox_Audio_Bitrate_Presets =
      MakeCombo(audioBox, "ComboBox_Audio_Bitrate_Presets", {"1280000", "640000", "320000", "160000", "96000", "0"});
  auto* abRow = new QHBoxLayout;
  abRow->addWidget(MouseUpDownEdit_Audio_Bitrate);
  abRow->addWidget(ComboBox_Audio_Bitrate_Presets);
  af->addRow(QStringLiteral("Bitrate (Bit/s):"), abRow);
  MouseUpDownEdit_Audio_Samplerate = MakeEdit(audioBox, "MouseUpDownEdit_Audio_Samplerate", QStringLiteral("44100"));
  ComboBox_Audio_Samplerate_Presets =
      MakeCombo(audioBox, "ComboBox_Audio_Samplerate_Presets", {"Project", "48000", "44100", "22050"});
  ComboBox_Audio_ChannelDownMixingMode = MakeCombo(audioBox, "ComboBox_Audio_ChannelDownMixingMode", {"Project", "Stereo"});
  ComboBox_Audio_ChannelDownMixingMode->setToolTip(QStringLiteral("Select number of channels to output"));
  ComboBox_Audio_SampleFormat = MakeCombo(audioBox, "ComboBox_Audio_SampleFormat", {"Project", "int16"});
  ComboBox_Audio_SampleFormat->setToolTip(QStringLiteral("Select sampleformat..."));
  ComboBox_Audio_ChannelMixingMode =
      MakeCombo(audioBox, "ComboBox_Audio_ChannelMixingMode", {"1:1", "User matrix", "Stereo downmix"});
  ComboBox_Audio_ChannelMixingMode->setToolTip(QStringLiteral("Select channels output mode"));
  // The five format controls share one panel so that they form a single row of the form layout,
  // which CheckBox_IncludeExcludeVideoAudioClick can hide together with its label.
  Panel_Audio_DownmixSettings = new QWidget(audioBox);
  Panel_Audio_DownmixSettings->setObjectName(QStringLiteral("Panel_Audio_DownmixSettings"));
  auto* fmtRow = new QHBoxLayout(Panel_Audio_DownmixSettings);
  fmtRow->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : std::initializer_list<QWidget*>{MouseUpDownEdit_Audio_Samplerate, ComboBox_Audio_Samplerate_Presets,
                                                    ComboBox_Audio_ChannelDownMixingMode, ComboBox_Audio_SampleFormat,
                                                    ComboBox_Audio_ChannelMixingMode})
    w->setParent(Panel_Audio_DownmixSettings), fmtRow->addWidget(w);
  af->addRow(QStringLiteral("Format:"), Panel_Audio_DownmixSettings);
  MouseUpDownEdit_AudioBufferSize = MakeEdit(audioBox, "MouseUpDownEdit_AudioBufferSize", QStringLiteral("96"));
  ComboBox_AudioBufferSize_Presets =
      MakeCombo(audioBox, "ComboBox_AudioBufferSize_Presets", {"50", "96", "100", "200", "500", "1000", "2000"});
  auto* bufRow = new QHBoxLayout;
  bufRow->addWidget(MouseUpDownEdit_AudioBufferSize);
  bufRow->addWidget(ComboBox_AudioBufferSize_Presets);
  af->addRow(QStringLiteral("Buffer (ms):"), bufRow);
  top->addWidget(audioBox);

  auto* progress = new QFormLayout;
  Label_CurrentAction = new QLabel(p);
  Label_CurrentAction->setObjectName(QStringLiteral("Label_CurrentAction"));
  Label_Video_Infos = new QLabel(p);
  Label_Video_Infos->setObjectName(QStringLiteral("Label_Video_Infos"));
  Label_Audio_Infos = new QLabel(p);
  Label_Audio_Infos->setObjectName(QStringLiteral("Label_Audio_Infos"));
  ProgressBar_Video = new QProgressBar(p);
  ProgressBar_Video->setObjectName(QStringLiteral("ProgressBar_Video"));
  ProgressBar_Audio = new QProgressBar(p);
  ProgressBar_Audio->setObjectName(QStringLiteral("ProgressBar_Audio"));
  // A range of 1000 gives steps of a tenth of a percent.
  for (QProgressBar* b : {ProgressBar_Video, ProgressBar_Audio}) b->setRange(0, 1000), b->setValue(0);
  progress->addRow(Label_CurrentAction);
  progress->addRow(QStringLiteral("Video:"), ProgressBar_Video);
  progress->addRow(Label_Video_Infos);
  progress->addRow(QStringLiteral("Audio:"), ProgressBar_Audio);
  progress->addRow(Label_Audio_Infos);
  top->addLayout(progress);

  ListBox_EscapeInfo = new QListWidget(p);
  ListBox_EscapeInfo->setObjectName(QStringLiteral("ListBox_EscapeInfo"));
  top->addWidget(ListBox_EscapeInfo, 1);

  Button_OK->setText(QStringLiteral("GO..."));
  Button_CANCEL->setText(QStringLiteral("EXIT"));
  // Cuts every connection from the two buttons to this form before the form's own are made, so
  // that a handler connected by the base class does not run beside them on a click.
  disconnect(Button_OK, nullptr, this, nullptr);
  disconnect(Button_CANCEL, nullptr, this, nullptr);
  connect(Button_CANCEL, &QPushButton::clicked, this, [this] { Button_CANCELClick(); });
  connect(Button_OK, &QPushButton::clicked, this, [this] { Button_OKClick(); });
  // Passed on only while an export runs. The clicked signal comes from the operator and not from
  // setChecked, so loading values does not reach the engine this way.
  connect(CheckBox_Preview, &QCheckBox::clicked, this, [this](bool On) {
    if (IsProcessing && FEngine) FEngine->SetPresentRenderedFrames(On);
  });
  // The reverse of the preview box: stretching is changed only while no export runs, so the
  // picture layout stays the same for a whole file.
  connect(CheckBox_StretchToExtents, &QCheckBox::clicked, this, [this](bool On) {
    if (!IsProcessing && !IsInitializing && FEngine) FEngine->SetStretchOutput(On);
  });

  // Preset combos write their choice into their edits.
  auto copyOnSelect = [this](QComboBox* Combo, QLineEdit* Edit) {
    // Combo and Edit are captured by value because copyOnSelect and its parameters are gone when
    // the signal arrives. The activated signal also comes when the current entry is picked again,
    // which restores a value that was changed by typing.
    connect(Combo, &QComboBox::activated, this, [this, Combo, Edit](int Index) {
      if (!IsInitializing && Index >= 0) Edit->setText(Combo->itemText(Index));
    });
  };
  copyOnSelect(ComboBox_Video_FPS_Presets, MouseUpDownEdit_Framerate);
  copyOnSelect(ComboBox_Video_Bitrate_Presets, MouseUpDownEdit_Video_Bitrate);
  copyOnSelect(ComboBox_Audio_Bitrate_Presets, MouseUpDownEdit_Audio_Bitrate);
  copyOnSelect(ComboBox_AudioBufferSize_Presets, MouseUpDownEdit_AudioBufferSize);
  // "Project" writes the mixer's own rate.
  connect(ComboBox_Audio_Samplerate_Presets, &QComboBox::activated, this, [this](int Index) {
    // Without an engine "Project" leaves the edit as it is. Writing the edit fires its
    // textChanged, so a differing rate is noticed by the handler below and needs no extra call
    // here.
    if (Index == 0 && FEngine) MouseUpDownEdit_Audio_Samplerate->setText(QString::number(FEngine->MixerFormat().Format.nSamplesPerSec));
    else if (Index > 0) MouseUpDownEdit_Audio_Samplerate->setText(ComboBox_Audio_Samplerate_Presets->itemText(Index));
  });
  // Typing only raises the flag; IdleAction does the rebuild, so several quick keystrokes cost one
  // refresh of the configurations. Text that is not a whole number raises nothing.
  connect(MouseUpDownEdit_Audio_Samplerate, &QLineEdit::textChanged, this, [this](const QString& Text) {
    bool ok = false;
    const int rate = Text.trimmed().toInt(&ok);
    if (ok && uint32_t(rate) != WaveFormatEx_Used.Format.nSamplesPerSec) FNeeds_On_Audio_FormatChange = true;
  });
  // Unlike activated, currentIndexChanged also comes when ReadKeys sets these combos, so the
  // configurations may be rebuilt in the middle of a load; ReadKeys builds them once more when the
  // codec is known.
  for (QComboBox* c : {ComboBox_Audio_ChannelDownMixingMode, ComboBox_Audio_SampleFormat})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { On_Audio_FormatChange(); });
  // activated comes only from the operator's pick, never from a preset load.
  connect(ComboBox_Audio_ChannelMixingMode, &QComboBox::activated, this, [this](int Index) {
    FNeeds_On_Audio_FormatChange = true;
    ComboBox_Audio_ChannelMixingModeSelect(Index);
  });
  // This box has a second handler further down: here the new mix is flagged for the next idle
  // call, there the format row is shown or hidden at once.
  connect(CheckBox_AdjustAudioSettings, &QCheckBox::clicked, this, [this] { FNeeds_On_Audio_FormatChange = true; });
  connect(SpeedButton_Audio_SetStereoDownmixing, &QPushButton::clicked, this, [this] { SpeedButton_Audio_SetStereoDownmixingClick(); });
  connect(SpeedButton_Audio_ProjectSettings_Infos, &QPushButton::clicked, this, [this] {
    if (!IsProcessing && FEngine) FEngine->EditProjectSoundSettings();
  });
  // Back from another window: the project's audio may have changed there.
  OnRefocus = [this](QObject*) { UpdateProjectSettingsInfos(); };
  StartExportDialogIdle(this);
  // SetFps writes this edit with IsInitializing raised, so only text typed by the operator is
  // turned back into VideoFPS. The present value is handed over as the second argument for text
  // that cannot be used.
  connect(MouseUpDownEdit_Framerate, &QLineEdit::textChanged, this, [this](const QString& Text) {
    if (!IsInitializing) VideoFPS = FpsFromEditText(Text, VideoFPS);
  });
  connect(ComboBox_SourceFormat, &QComboBox::currentIndexChanged, this, [this] { ComboBox_SourceFormatSelect(); });
  connect(ComboBox_AudioCodec, &QComboBox::activated, this, [this] { GetConfigurationsAvailable_Audio(); });
  for (QCheckBox* b : {CheckBox_IncludeVideo, CheckBox_IncludeAudio, CheckBox_AdjustAudioSettings})
    connect(b, &QCheckBox::clicked, this, [this] { CheckBox_IncludeExcludeVideoAudioClick(); });
  // The size typed into the combo takes effect through this button; picking an entry from the list
  // applies it directly.
  connect(Button_ActivateSize, &QPushButton::clicked, this, [this] { AssignVideoSize(); });
  connect(ComboBox_VideoSize, &QComboBox::activated, this, [this] { AssignVideoSize(); });
  connect(Button_Presets_Save, &QPushButton::clicked, this, [this] {
    if (IsProcessing || AssignVideoSize_Rekursion) return;
    QDir().mkpath(PresetFolder());
    const QString file = QFileDialog::getSaveFileName(
        this, QString(), Preset_CalcFileName(PresetFolder(), QStringLiteral("unnamed")),
        QStringLiteral("AV-Export Preset-file (*%1)").arg(kPresetEnding));
    // Only the base name goes on, and Preset_Save makes the path from it in the preset folder.
    if (!file.isEmpty()) Preset_Save(Preset_CalcBaseName(file));
  });
  connect(ComboBox_Presets, &QComboBox::activated, this, [this](int Index) {
    // The file path is read by Index before the selection is cleared. With the index back at -1
    // the combo works as a menu of files and shows no preset as the current one.
    const QString file = ComboBox_Presets->itemData(Index).toString();
    ComboBox_Presets->setCurrentIndex(-1);
    if (!file.isEmpty()) Preset_Load(file);
  });
  connect(Button_Browse_Filename, &QPushButton::clicked, this, [this] {
    if (IsProcessing || AssignVideoSize_Rekursion) return;
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Select AVI-file..."), Edit_Filename->text(),
                                                      QStringLiteral("AVI-files (*.AVI);;Media files (*.mp4 *.mov *.avi *.mkv *.webm *.wmv *.wma *.wav *.mp3 *.flac *.ogg);;All files (*)"));
    if (!file.isEmpty()) Edit_Filename->setText(file);
  });
  // TakeOver has to come before InitializeForm: the AssignVideoSize at its end hands the export
  // size to the engine only when the states are taken over. The timeline's area is kept in the two
  // Merker fields for the destructor.
  FEngine = MakeProgramExportRunEngine();
  TakeOver();
  InitializeForm();
  FEngine->TimelineArea(Merker_AreaStart, Merker_AreaStop);
}

TForm_Export_toAudioVideoFile_DLG::~TForm_Export_toAudioVideoFile_DLG() {
  // The area is restored first, while the engine and the restore check box still exist. GiveBack
  // is called here too because the form can be deleted without passing FormClose, as the
  // destructor of TExport_toAudioVideoFile_Dialog does.
  if (FEngine) RestoreExportArea(*FEngine, FArea, Merker_AreaStart, Merker_AreaStop);
  GiveBack();
  // The pointer is cleared only if it still names this form, so a form opened since then keeps its
  // entry.
  if (FDialog && FDialog->Form_Export_toAudioVideoFile_DLG == this) FDialog->Form_Export_toAudioVideoFile_DLG = nullptr;
}

// Swaps the engine while no export runs; a null engine is refused and the present one stays.
// Ownership passes to the form.
void TForm_Export_toAudioVideoFile_DLG::SetRunEngine(std::unique_ptr<IExportRunEngine> Engine) {
  if (IsProcessing || !Engine) return;
  // The old engine gets its states back before it is destroyed by the move. TakeOver returns at
  // once while states count as taken, so without this step the new engine's states would not be
  // recorded.
  GiveBack();
  FEngine = std::move(Engine);
  TakeOver();
  // The remembered area must belong to the new engine, as the destructor restores it there.
  FEngine->TimelineArea(Merker_AreaStart, Merker_AreaStop);
  UpdateProjectSettingsInfos();
  AssignVideoSize();
}

// The screen and mixer states the dialog changes while it is open.
void TForm_Export_toAudioVideoFile_DLG::TakeOver() {
  // A second call would record the states the dialog itself has set as if they were the original
  // ones, hence the test.
  if (!FEngine || TakeOverStates.TakenOver()) return;
  TakeOverStates.Take(*FEngine, OutputClientSize());
  // The box follows the engine's present state; setChecked sends no clicked, so nothing is sent
  // back to the engine.
  CheckBox_StretchToExtents->setChecked(TakeOverStates.mStretchOutput);
}

void TForm_Export_toAudioVideoFile_DLG::GiveBack() {
  if (FEngine) TakeOverStates.GiveBack(*FEngine, true);
}

// Typing into an area edit moves the timeline's area at once; the dialog's own area follows at
// the next AssignVideoSize.
void TForm_Export_toAudioVideoFile_DLG::AreaEdited(QLineEdit* Edit) {
  // Text set by the program also fires textChanged, so two tests keep it out: the edit must have
  // the focus, and AssignVideoSize must not be running, since that writes these edits from the
  // timeline. Without the second test the timeline's own values would be sent back to it.
  if (FEngine && Edit->hasFocus() && !AssignVideoSize_Rekursion) ExportAreaEdited(*FEngine, FArea, Edit);
}

void TForm_Export_toAudioVideoFile_DLG::UpdateAreaFromTimeline() {
  UpdateExportAreaFromTimeline(FEngine.get(), FArea, Position_Start, Position_Stop, Position_Duration);
}

QString TForm_Export_toAudioVideoFile_DLG::PresetFolder() { return AudioVideoExportPresetsFolder; }

QSize TForm_Export_toAudioVideoFile_DLG::OutputClientSize() {
  // The pointer is loaded once into w, so the test and the use see the same value. Without an
  // output window 1280 x 720 stands in, and callers get a usable size either way.
  if (TFormLumaVISOOutput* w = FormLumaVISOOutput.load()) return w->size();
  return {1280, 720};
}

void TForm_Export_toAudioVideoFile_DLG::ShowInformations() {
  ListBox_EscapeInfo->clear();
  // Line breaks are removed because each entry is one row of the list; hrCheck, for example, puts
  // one in front of its text. The stored entries stay unchanged, as a copy is edited.
  for (const QString& e : FInfos.Entries()) ListBox_EscapeInfo->addItem(QString(e).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
}

void TForm_Export_toAudioVideoFile_DLG::IdleAction(QObject* Sender, int64_t IdleTime) {
  TForm_DododizeDLG::IdleAction(Sender, IdleTime);
  if (!FNeeds_On_Audio_FormatChange) return;
  // The flag is lowered before the work, so a change that arrives during On_Audio_FormatChange
  // raises it again and is handled at the next idle call.
  FNeeds_On_Audio_FormatChange = false;
  On_Audio_FormatChange();
}

bool TForm_Export_toAudioVideoFile_DLG::StereoDownmixSet() const {
  return ExportStereoDownmixSet(CheckBox_AdjustAudioSettings, ComboBox_Audio_SampleFormat, ComboBox_Audio_ChannelDownMixingMode,
                                ComboBox_Audio_ChannelMixingMode);
}

void TForm_Export_toAudioVideoFile_DLG::On_Audio_FormatChange() {
  // Stops a nested call when a widget changed below leads back here. Being static, the flag is
  // shared by all instances of the form, and every way out after it is set has to clear it.
  static bool running = false;
  if (running) return;
  running = true;
  // The button shows a state derived from the audio controls and stores none of its own.
  SpeedButton_Audio_SetStereoDownmixing->setChecked(StereoDownmixSet());
  if (!IsProcessing) GetConfigurationsAvailable_Audio();  // entry 0 follows the mix
  running = false;
}

void TForm_Export_toAudioVideoFile_DLG::SpeedButton_Audio_SetStereoDownmixingClick() {
  // A click selects the stereo downmix but does not undo it: if it is already set, the controls
  // stay. On_Audio_FormatChange then writes the button's checked state again from the controls,
  // whatever the click made of it.
  if (!StereoDownmixSet()) {
    SelectExportStereoDownmix(CheckBox_AdjustAudioSettings, ComboBox_Audio_SampleFormat, ComboBox_Audio_ChannelDownMixingMode,
                              ComboBox_Audio_ChannelMixingMode);
    // The helper is handed the box that shows the format row, and changing a box by program sends
    // no clicked; so the visible rows are brought up to date by hand.
    CheckBox_IncludeExcludeVideoAudioClick();
  }
  On_Audio_FormatChange();
}

void TForm_Export_toAudioVideoFile_DLG::ComboBox_Audio_ChannelMixingModeSelect(int Index) {
  // Index 1 is "User matrix". The matrix editor opens only on a pick by the operator, as this is
  // connected to activated.
  if (Index == 1 && !IsProcessing && !IsInitializing && FEngine) FEngine->EditUserMatrix();
}

void TForm_Export_toAudioVideoFile_DLG::UpdateProjectSettingsInfos() {
  if (FEngine) SpeedButton_Audio_ProjectSettings_Infos->setText(FEngine->MixerOutputFormatDescription());
  // The mixer format may have changed, so entry 0 of the configurations is built again. During a
  // load this is skipped, because ReadKeys fills the list itself.
  if (!IsProcessing && !IsInitializing) GetConfigurationsAvailable_Audio();
}

void TForm_Export_toAudioVideoFile_DLG::ComboBox_SourceFormatSelect() {
  const int index = ComboBox_SourceFormat->currentIndex();
  const auto sources = ExportSourceFormats();
  // No selection, or an index beyond the table, gives 0.
  FVideoSourceSurfaceFormat = index >= 0 && index < int(sources.size()) ? sources[size_t(index)].Dxgi : 0;
}

void TForm_Export_toAudioVideoFile_DLG::SetFps(double Fps) {
  // VideoFPS is the value that is exported and stored; the edit only shows it as text.
  VideoFPS = ClampStoredFps(Fps);
  // The flag keeps the edit's handler from reading the shown text back into VideoFPS, which could
  // lose digits. The earlier value is put back instead of false, because ReadKeys calls this
  // during a load that has to stay marked as initializing.
  const bool was = IsInitializing;
  IsInitializing = true;
  MouseUpDownEdit_Framerate->setText(FpsText(VideoFPS));
  IsInitializing = was;
}

void TForm_Export_toAudioVideoFile_DLG::CheckBox_IncludeExcludeVideoAudioClick() {
  // An export needs at least one of the two streams, and GO stays off while one is running.
  Button_OK->setEnabled(!IsProcessing && (CheckBox_IncludeVideo->isChecked() || CheckBox_IncludeAudio->isChecked()));
  CheckBox_Preview->setVisible(CheckBox_IncludeVideo->isChecked());
  CheckBox_StretchToExtents->setVisible(CheckBox_IncludeVideo->isChecked());
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBox_VideoSize, ComboBox_VideoCodec, ComboBox_SourceFormat,
                                                    MouseUpDownEdit_Framerate, MouseUpDownEdit_Video_Bitrate})
    w->setEnabled(CheckBox_IncludeVideo->isChecked());
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBox_AudioCodec, ComboBox_AudioOutputMediatypes,
                                                    MouseUpDownEdit_Audio_Bitrate, MouseUpDownEdit_AudioBufferSize})
    w->setEnabled(CheckBox_IncludeAudio->isChecked());
  SpeedButton_Audio_ProjectSettings_Infos->setVisible(CheckBox_IncludeAudio->isChecked());
  SpeedButton_Audio_SetStereoDownmixing->setVisible(CheckBox_IncludeAudio->isChecked());
  // The layout is taken from the panel's parent, the audio group box. Hiding the row through the
  // layout also hides its "Format:" label, which hiding just the panel would leave standing.
  if (auto* form = qobject_cast<QFormLayout*>(Panel_Audio_DownmixSettings->parentWidget()->layout()))
    form->setRowVisible(Panel_Audio_DownmixSettings, CheckBox_AdjustAudioSettings->isChecked());
}

// Entry 0 is the mix as the dialog's settings make it, then every configuration the encoder
// takes in its fixed order; the chosen index stays across a change of the mix.
void TForm_Export_toAudioVideoFile_DLG::GetConfigurationsAvailable_Audio() {
  // Read before clear(), which sets the index to -1. The choice is kept only if the list was last
  // built for the same codec; for another codec the same number would mean a different
  // configuration.
  const int chosen = ComboBox_AudioOutputMediatypes->currentIndex();
  const bool refresh = chosen >= 0 && FAudioConfigurationsOf == ComboBox_AudioCodec->currentIndex();
  FAudioConfigurationsOf = ComboBox_AudioCodec->currentIndex();
  ComboBox_AudioOutputMediatypes->clear();
  FAudioConfigurations.clear();
  const int index = ComboBox_AudioCodec->currentIndex();
  // With no codec selected the list and FAudioConfigurations both stay empty.
  if (index < 0) return;
  const QString name = QLatin1String(ExportAudioFormats()[size_t(index)].Name);
  const std::vector<TExportAudioConfiguration> configs = ExportAudioConfigurations(name, MixConfiguration());
  // An encoder without configurations leaves both lists empty as well, and AudioStreamChoice then
  // returns without setting the output format.
  if (configs.empty()) {
    SetInformations(QStringLiteral(" GetConfigurationsAvailable_Audio: no encoder for ") + name);
    return;
  }
  // The vector and the combo items are filled in the same order and must stay in step, since
  // AudioStreamChoice looks up the configuration by combo index.
  FAudioConfigurations = configs;
  for (size_t n = 0; n < configs.size(); ++n)
    ComboBox_AudioOutputMediatypes->addItem(QStringLiteral("%1: %2 [%3 c,  %4 hz,  %5 b/s,  %6 bit]")
                                                .arg(n)
                                                .arg(name)
                                                .arg(configs[n].Channels)
                                                .arg(configs[n].SamplesPerSec)
                                                .arg(configs[n].AvgBytesPerSec)
                                                .arg(configs[n].BitsPerSample),
                                            int(n));
  // With index 3 chosen before and the codec unchanged, a new list of five entries keeps 3, while
  // a list of two falls back to entry 0.
  ComboBox_AudioOutputMediatypes->setCurrentIndex(refresh && chosen < int(configs.size()) ? chosen : 0);
}

TExportAudioConfiguration TForm_Export_toAudioVideoFile_DLG::MixConfiguration() const {
  TExportAudioConfiguration m;  // stereo 48 kHz 16 bit without a mixer
  if (FEngine) {
    const TWAVEFORMATEXTENSIBLE f = FEngine->MixerFormat();
    // A mixer format with no channels or no rate is treated like no mixer, so the defaults stay.
    if (f.Format.nChannels > 0 && f.Format.nSamplesPerSec > 0) {
      m.Channels = f.Format.nChannels;
      m.SamplesPerSec = int32_t(f.Format.nSamplesPerSec);
      m.BitsPerSample = f.Format.wBitsPerSample;
      // Float is marked either directly by tag 3 or, in an extensible format with tag 0xFFFE, by a
      // 3 in the first field of the subformat.
      m.FloatSamples = f.Format.wFormatTag == 3 || (f.Format.wFormatTag == 0xFFFE && f.SubFormat.D1 == 3);
    }
  }
  // The dialog's own settings go on top of the mixer's format, and "Project" at index 0 leaves a
  // value alone. A mix of 6 channels, 48000 Hz and 32 bit float with 44100, "int16" and "Stereo"
  // selected becomes 2 channels, 44100 Hz and 16 bit integer.
  if (CheckBox_AdjustAudioSettings->isChecked()) {
    bool ok = false;
    const int rate = MouseUpDownEdit_Audio_Samplerate->text().trimmed().toInt(&ok);
    // An empty, unreadable, zero or negative rate keeps the mixer's rate.
    if (ok && rate > 0) m.SamplesPerSec = rate;
    if (ComboBox_Audio_SampleFormat->currentIndex() == 1) m.BitsPerSample = 16, m.FloatSamples = false;
    if (ComboBox_Audio_ChannelDownMixingMode->currentIndex() == 1) m.Channels = 2;
  }
  return m;
}

void TForm_Export_toAudioVideoFile_DLG::AssignVideoSize() {
  // Writing the area edits or the size combo below can fire signals; the flag turns away a nested
  // call and also holds back AreaEdited and the file dialogs.
  if (AssignVideoSize_Rekursion) return;
  AssignVideoSize_Rekursion = true;
  UpdateAreaFromTimeline();
  const QSize size = ExportVideoSizeChoice(ComboBox_VideoSize->currentText(), OutputClientSize(),
                                           CheckBox_AlignVideoSize->isChecked(), ComboBox_SizeAlignValue->currentIndex());
  // The size is kept even when video is off, so the fields are valid as soon as it is switched on;
  // only the engine and the combo are left alone in that case.
  FVideoWidth = size.width();
  FVideoHeight = size.height();
  if (CheckBox_IncludeVideo->isChecked()) {
    // The renderer draws the export size into its own back buffer, whatever the window's size.
    if (FEngine && TakeOverStates.TakenOver()) FEngine->SetIndependentBackbuffer(true, FVideoWidth, FVideoHeight);
    // The text now shows the size that is really used, so a suffix such as " (1080p)" disappears
    // after a pick.
    ComboBox_VideoSize->setEditText(QStringLiteral("%1 x %2").arg(FVideoWidth).arg(FVideoHeight));
  }
  AssignVideoSize_Rekursion = false;
}

void TForm_Export_toAudioVideoFile_DLG::InitializeForm() {
  // Holds back the handlers that would act on values while they are being loaded, such as the one
  // that turns the frame rate text into VideoFPS.
  IsInitializing = true;
  SetInformations(QStringLiteral("Initializing elements..."));
  TKeyIO io;
  io.ReadBool = [](const QString& k, bool d) { return GlobalSettings_ReadBool(kSection, k, d); };
  io.ReadInt = [](const QString& k, int d) { return GlobalSettings_ReadInteger(kSection, k, d); };
  io.ReadFloat = [](const QString& k, double d) { return GlobalSettings_ReadFloat(kSection, k, d); };
  io.ReadString = [](const QString& k, const QString& d) { return GlobalSettings_ReadString(kSection, k, d); };
  // The file name is read here and not in ReadKeys, because presets do not hold one. An empty
  // entry gets a default name in the export folder.
  Edit_Filename->setText(GlobalSettings_ReadString(kSection, QStringLiteral("FileName"), QString()));
  if (Edit_Filename->text().isEmpty())
    Edit_Filename->setText(ExportFolder + QStringLiteral("/untitled lumaVISO Video.mp4"));
  ReadKeys(io, false);
  // Must be lowered before the calls below, since UpdateProjectSettingsInfos skips the list of
  // configurations while the flag is up. The rebuilds keep the configuration index that ReadKeys
  // restored, because the codec does not change between them.
  IsInitializing = false;
  // Setting boxes by program sends no clicked, so the enabled and visible states are worked out by
  // hand.
  CheckBox_IncludeExcludeVideoAudioClick();
  UpdateProjectSettingsInfos();
  On_Audio_FormatChange();
  AssignVideoSize();
  SetInformations(QStringLiteral("Ready..."));
}

// The ten video states, in the order the files keep them.
std::array<std::pair<const char*, QCheckBox*>, 10> TForm_Export_toAudioVideoFile_DLG::VideoStateBoxes() const {
  // ReadKeys and WriteKeys both run through this table, so a box added here is loaded and saved at
  // once. The strings are the keys in the files: renaming one makes existing files fall back to
  // the default for it. The array size in the return type has to follow a change of the count.
  return {{{"Video_Flip", scCheckBox_Video_Flip},
           {"Video_MF_MT_FIXED_SIZE_SAMPLES", scCheckBox_Video_MF_MT_FIXED_SIZE_SAMPLES},
           {"Video_MF_MT_ALL_SAMPLES_INDEPENDENT", scCheckBox_Video_MF_MT_ALL_SAMPLES_INDEPENDENT},
           {"Video_D3D_Manager", scCheckBox_Video_D3D_Manager},
           {"Video_VRAM_Transfer", scCheckBox_Video_VRAM_Transfer},
           {"Video_D3D_optional", scCheckBox_Video_D3D_optional},
           {"Video_Processing", scCheckBox_Video_Processing},
           {"Video_EnhancedProcessing", scCheckBox_Video_EnhancedProcessing},
           {"Video_HardwareTransforms", scCheckBox_Video_HardwareTransforms},
           {"Video_DXVA_disable", scCheckBox_Video_DXVA_disable}}};
}

// Loads the widgets through the callbacks; the caller raises IsInitializing around it and updates
// the dependent controls afterwards. For many keys the default is what the widget shows, so a
// preset without such a key leaves the control alone; others, such as the frame rate with 30.0,
// have a fixed default.
void TForm_Export_toAudioVideoFile_DLG::ReadKeys(TKeyIO& io, bool FromPreset) {
  auto state = [&](const char* Key, QCheckBox* Box) { SetState(Box, io.ReadInt(QLatin1String(Key), StateOf(Box))); };
  auto text = [&](const char* Key, QLineEdit* Edit) { Edit->setText(io.ReadString(QLatin1String(Key), Edit->text())); };
  auto index = [&](const char* Key, QComboBox* Combo, int Default) {
    // A number outside the list clears the selection: a stored 7 in a combo of three entries gives
    // -1. A stored -1 comes back as -1 too.
    const int i = io.ReadInt(QLatin1String(Key), Default);
    Combo->setCurrentIndex(i >= 0 && i < Combo->count() ? i : -1);
  };
  auto format = [&](const char* Key, QComboBox* Combo, int Default) {
    // Formats are stored by their text and not by position, so a file stays valid when the tables
    // are reordered. A missing key is looked up as the text of the first entry.
    const QString t = io.ReadString(QLatin1String(Key), Combo->itemText(0));
    Combo->setCurrentIndex(FormatTextToItemIndex(ItemTexts(Combo), t, Default));
  };
  // Without a stored ending the settings start with an empty text, while a preset keeps the one on
  // display.
  ComboBox_FileExtension->setEditText(io.ReadString(QStringLiteral("FileExtension"), FromPreset ? ComboBox_FileExtension->currentText() : QString()));
  state("MF_LowLatency", scCheckBox_MF_LowLatency);
  CheckBox_IncludeAudio->setChecked(io.ReadBool(QStringLiteral("Audio_Included"), true));
  text("Audio_BuffersizeMS", MouseUpDownEdit_AudioBufferSize);
  text("Audio_Samplerate", MouseUpDownEdit_Audio_Samplerate);
  index("Audio_ChannelDownMixingMode", ComboBox_Audio_ChannelDownMixingMode, ComboBox_Audio_ChannelDownMixingMode->currentIndex());
  // The default is raised to 0, so a missing key selects "1:1" even if nothing was selected
  // before.
  index("Audio_ChannelMixingMode", ComboBox_Audio_ChannelMixingMode, std::max(0, ComboBox_Audio_ChannelMixingMode->currentIndex()));
  index("Audio_SampleFormat", ComboBox_Audio_SampleFormat, ComboBox_Audio_SampleFormat->currentIndex());
  CheckBox_AdjustAudioSettings->setChecked(io.ReadBool(QStringLiteral("Audio_AdjustSettings"), CheckBox_AdjustAudioSettings->isChecked()));
  state("Audio_MF_MT_FIXED_SIZE_SAMPLES", scCheckBox_Audio_MF_MT_FIXED_SIZE_SAMPLES);
  text("Audio_Bitrate", MouseUpDownEdit_Audio_Bitrate);
  format("Audio_Codec", ComboBox_AudioCodec, -2);
  // Has to stand after the mix values and the codec, which decide the entries, and before the
  // stored configuration index, which can only be checked against a filled list. If that index is
  // missing or too large, the selection made by the rebuild stays.
  GetConfigurationsAvailable_Audio();
  const int config = io.ReadInt(QStringLiteral("Audio_Used_CodecConfig"), -1);
  if (config >= 0 && config < ComboBox_AudioOutputMediatypes->count()) ComboBox_AudioOutputMediatypes->setCurrentIndex(config);
  CheckBox_IncludeVideo->setChecked(io.ReadBool(QStringLiteral("Video_Included"), true));
  if (!FromPreset) {
    // A preset keeps the size the dialog shows.
    QString size = io.ReadString(QStringLiteral("VideoSize"), ComboBox_VideoSize->currentText()).toLower();
    // A stored text without an "x" cannot name a size and is replaced by the size of the output
    // window.
    if (!size.contains(QLatin1Char('x')))
      size = QStringLiteral("%1 x %2").arg(OutputClientSize().width()).arg(OutputClientSize().height());
    ComboBox_VideoSize->setEditText(size);
  }
  CheckBox_AlignVideoSize->setChecked(io.ReadBool(QStringLiteral("VideoAlignSize"), true));
  index("VideoAlignValue_Index", ComboBox_SizeAlignValue, 3);
  // Goes through SetFps so that the value is clamped and the edit and VideoFPS agree.
  SetFps(io.ReadFloat(QStringLiteral("FPS"), 30.0));
  text("Video_Bitrate", MouseUpDownEdit_Video_Bitrate);
  format("Video_Codec", ComboBox_VideoCodec, -2);
  format("VideoSourceSurfaceFormat", ComboBox_SourceFormat, 0);
  // Called by hand because the combo sends no currentIndexChanged when the loaded index equals the
  // present one.
  ComboBox_SourceFormatSelect();
  for (const auto& [key, box] : VideoStateBoxes()) state(key, box);
}

// Presets write the 31 keys in the preset file's order; the settings add "FileName".
void TForm_Export_toAudioVideoFile_DLG::WriteKeys(TKeyIO& io, bool ToPreset) {
  // The 31 keys are the 21 written singly below and the ten of VideoStateBoxes. Key names and
  // value kinds must match those in ReadKeys, or a saved value is not found again.
  auto state = [&](const char* Key, QCheckBox* Box) { io.WriteInt(QLatin1String(Key), StateOf(Box)); };
  auto text = [&](const char* Key, const QString& Value) { io.WriteString(QLatin1String(Key), Value); };
  auto index = [&](const char* Key, QComboBox* Combo) { io.WriteInt(QLatin1String(Key), Combo->currentIndex()); };
  if (!ToPreset) text("FileName", Edit_Filename->text());
  text("FileExtension", ComboBox_FileExtension->currentText());
  state("MF_LowLatency", scCheckBox_MF_LowLatency);
  io.WriteBool(QStringLiteral("Audio_Included"), CheckBox_IncludeAudio->isChecked());
  text("Audio_BuffersizeMS", MouseUpDownEdit_AudioBufferSize->text());
  text("Audio_Samplerate", MouseUpDownEdit_Audio_Samplerate->text());
  index("Audio_ChannelDownMixingMode", ComboBox_Audio_ChannelDownMixingMode);
  index("Audio_ChannelMixingMode", ComboBox_Audio_ChannelMixingMode);
  index("Audio_SampleFormat", ComboBox_Audio_SampleFormat);
  io.WriteBool(QStringLiteral("Audio_AdjustSettings"), CheckBox_AdjustAudioSettings->isChecked());
  state("Audio_MF_MT_FIXED_SIZE_SAMPLES", scCheckBox_Audio_MF_MT_FIXED_SIZE_SAMPLES);
  text("Audio_Bitrate", MouseUpDownEdit_Audio_Bitrate->text());
  text("Audio_Codec", ComboBox_AudioCodec->currentText());
  // This number has a meaning only together with the codec text above, as it is a position in the
  // list built for that codec.
  index("Audio_Used_CodecConfig", ComboBox_AudioOutputMediatypes);
  io.WriteBool(QStringLiteral("Video_Included"), CheckBox_IncludeVideo->isChecked());
  // Written to presets as well, though ReadKeys takes the size only from the settings.
  text("VideoSize", ComboBox_VideoSize->currentText());
  io.WriteBool(QStringLiteral("VideoAlignSize"), CheckBox_AlignVideoSize->isChecked());
  index("VideoAlignValue_Index", ComboBox_SizeAlignValue);
  // Stores the number and not the text of the edit, so nothing is lost by the way it is displayed.
  io.WriteFloat(QStringLiteral("FPS"), VideoFPS);
  text("Video_Bitrate", MouseUpDownEdit_Video_Bitrate->text());
  text("Video_Codec", ComboBox_VideoCodec->currentText());
  text("VideoSourceSurfaceFormat", ComboBox_SourceFormat->currentText());
  for (const auto& [key, box] : VideoStateBoxes()) state(key, box);
}

// Writes the present choices to the program settings, including the file name; FormClose calls it,
// so the next opening starts with them.
void TForm_Export_toAudioVideoFile_DLG::WriteSettings() {
  TKeyIO io;
  io.WriteBool = [](const QString& k, bool v) { GlobalSettings_WriteBool(kSection, k, v); };
  io.WriteInt = [](const QString& k, int v) { GlobalSettings_WriteInteger(kSection, k, v); };
  io.WriteFloat = [](const QString& k, double v) { GlobalSettings_WriteFloat(kSection, k, v); };
  io.WriteString = [](const QString& k, const QString& v) { GlobalSettings_WriteString(kSection, k, v); };
  WriteKeys(io, false);
}

void TForm_Export_toAudioVideoFile_DLG::FormClose(QObject* Sender, TCloseAction& Action) {
  TForm_DododizeDLG::FormClose(Sender, Action);
  // Settings are written while the widgets still show the operator's choices, then the engine's
  // states are returned.
  WriteSettings();
  GiveBack();
  Action = caFree;
  // The link is cut already at closing, so Execute can open a new form without waiting for this
  // one to be destroyed.
  if (FDialog && FDialog->Form_Export_toAudioVideoFile_DLG == this) FDialog->Form_Export_toAudioVideoFile_DLG = nullptr;
}

TExportVideoStream TForm_Export_toAudioVideoFile_DLG::VideoStreamChoice() const {
  TExportVideoStream v;
  const int codec = ComboBox_VideoCodec->currentIndex();
  // The codec index is an index into the format table; with nothing selected the stream is
  // uncompressed YUY2.
  v.Subtype = codec >= 0 ? QString::fromLatin1(ExportVideoFormats()[size_t(codec)].Name) : QStringLiteral("YUY2");
  v.Width = FVideoWidth;
  v.Height = FVideoHeight;
  // The rate is passed as a fraction over 100, so 25.0 becomes 2500 / 100 and 12.5 becomes 1250 /
  // 100. Digits after the second decimal are cut off.
  v.FpsNumerator = uint32_t(VideoFPS * 100.0);
  v.FpsDenominator = 100;
  bool ok = false;
  const int bitrate = MouseUpDownEdit_Video_Bitrate->text().trimmed().toInt(&ok);
  // Text that is no whole number gives 800000, the value the edit starts with; a typed 0 is passed
  // on as 0.
  v.Bitrate = ok ? bitrate : 800000;
  v.SourceFormat = FVideoSourceSurfaceFormat;
  return v;
}

// The parameters describe the mix that is delivered to the export, and the result adds the codec
// and the format the file is to hold. The two may differ, which is why the stream has separate Out
// fields.
TExportAudioStream TForm_Export_toAudioVideoFile_DLG::AudioStreamChoice(int32_t Channels, int32_t SamplesPerSec,
                                                                       int32_t BitsPerSample, bool FloatSamples) const {
  TExportAudioStream a;
  const int codec = ComboBox_AudioCodec->currentIndex();
  a.Subtype = codec >= 0 ? QString::fromLatin1(ExportAudioFormats()[size_t(codec)].Name) : QStringLiteral("PCM");
  a.Channels = Channels;
  a.SamplesPerSec = SamplesPerSec;
  a.BitsPerSample = BitsPerSample;
  bool ok = false;
  const int bitrate = MouseUpDownEdit_Audio_Bitrate->text().trimmed().toInt(&ok);
  a.Bitrate = ok ? bitrate : 0;
  a.FloatSamples = FloatSamples;
  // The chosen configuration is what the file holds; entry 0 is the mix the mixer delivers now.
  const int config = ComboBox_AudioOutputMediatypes->currentIndex();
  // Without a valid configuration the Out fields keep their initial values and only the incoming
  // format is set.
  if (config < 0 || config >= int(FAudioConfigurations.size())) return a;
  TExportAudioConfiguration c = FAudioConfigurations[size_t(config)];
  if (config == 0) {
    // The list may have been built from an earlier mix, so entry 0 is worked out again from the
    // parameters. The other entries are fixed and are taken from the list. If nothing comes back,
    // the listed entry is used.
    const std::vector<TExportAudioConfiguration> now =
        ExportAudioConfigurations(a.Subtype, {Channels, SamplesPerSec, BitsPerSample, FloatSamples, 0});
    if (!now.empty()) c = now[0];
  }
  // The byte rate of the entry becomes a bit rate below when none is typed: 16000 bytes per second
  // give 128000 bit/s. This is done only for the subtypes that ExportAudioCodedAtEntryRate
  // accepts.
  a.OutChannels = c.Channels;
  a.OutSamplesPerSec = c.SamplesPerSec;
  a.OutBitsPerSample = c.BitsPerSample;
  // Coded at the rate the entry shows, unless a bit rate is typed.
  if (a.Bitrate <= 0 && ExportAudioCodedAtEntryRate(a.Subtype)) a.Bitrate = c.AvgBytesPerSec * 8;
  return a;
}

HRESULT TForm_Export_toAudioVideoFile_DLG::hrCheck(HRESULT hr, const QString& Description, const QString& Category) {
  QString text;
  DXCheckResult(hr, false, false, Description, false, QStringLiteral("Export_toAudioVideoFile ") + Category, &text);
  // Negative values are failures and are added to the information list; success codes, including
  // positive ones, are not. The code is returned unchanged, so a call can be wrapped in hrCheck
  // and its result still tested.
  if (hr < 0) AddToInformations(QStringLiteral("\r\n ") + text, false);
  return hr;
}

// Works out the name without touching the file or the edit. A selected or typed ending with a dot
// replaces the present one; otherwise the ending is chosen to fit the codec.
QString TForm_Export_toAudioVideoFile_DLG::OutputFileName() const {
  QString name = Edit_Filename->text();
  const QString ending = ComboBox_FileExtension->currentText().trimmed();
  if (ending.contains(QLatin1Char('.'))) {
    const QFileInfo info(name);
    // The dot is searched in the file name alone, so one in a folder name is not taken for an
    // ending. For "out/my.clip.mov" the last dot of "my.clip.mov" is at 7, 11 - 7 = 4 characters
    // are cut, and ".mkv" gives "out/my.clip.mkv".
    const int dot = int(info.fileName().lastIndexOf(QLatin1Char('.')));
    const QString stem = dot < 0 ? name : name.left(name.size() - (info.fileName().size() - dot));
    // If the typed ending has other text in front, it is used from its first dot on: "Video .mp4"
    // gives ".mp4".
    name = stem + (ending.startsWith(QLatin1Char('.')) ? ending : ending.mid(ending.indexOf(QLatin1Char('.'))));
  } else {
    // Gives an empty subtype when nothing is selected, so the table is not read with index -1.
    // With video on, the video codec decides the ending; the audio codec counts only for files
    // without video.
    auto chosen = [](const QComboBox* Combo, std::span<const TMFSubMTFormatsArrayElement> Formats) {
      const int i = Combo->currentIndex();
      return i >= 0 && i < int(Formats.size()) ? QString::fromLatin1(Formats[size_t(i)].Name) : QString();
    };
    name = CheckFileNameExtensionForMFFormatSubtype(
        name, CheckBox_IncludeVideo->isChecked() ? chosen(ComboBox_VideoCodec, ExportVideoFormats())
                                                 : chosen(ComboBox_AudioCodec, ExportAudioFormats()));
  }
  return name;
}

bool TForm_Export_toAudioVideoFile_DLG::PrepareOutputFile() {
  const QString name = OutputFileName();
  // The final name is shown before any question is asked, so the operator sees which file is
  // meant.
  Edit_Filename->setText(name);
  if (!QFileInfo::exists(name)) return true;
  // Overwriting destroys the file: the count-down answers No.
  if (TORVDialogWithTimeOut::MessageBox(QStringLiteral("File:\r\n") + name + QStringLiteral("\r\nalready exists, overwrite?"),
                                        QStringLiteral("Warning..."), MB_YESNO | MB_DEFBUTTON2, 20000, true) != IDYES)
    return false;
  // The old file is deleted here, before the export writes anything. True therefore means that no
  // file of this name was left at this point; on false the caller must not start.
  if (!QFile::remove(name)) {
    TORVDialogWithTimeOut::MessageBox(
        name + QStringLiteral(" could not be deleted - select another filename or manually delete..."),
        QStringLiteral("Error..."), MB_OK, 20000);
    return false;
  }
  return true;
}

void TForm_Export_toAudioVideoFile_DLG::Presets_Load() {
  ComboBox_Presets->clear();
  // Subfolders are searched too, so the same base name can appear more than once; the path kept
  // with each item tells them apart.
  QDirIterator it(PresetFolder(), {QStringLiteral("*") + kPresetEnding}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    // The listed file is the one loaded, subfolder included.
    ComboBox_Presets->addItem(Preset_CalcBaseName(file), file);
  }
  // Adding the first item selected it, which would look as if that preset were loaded.
  ComboBox_Presets->setCurrentIndex(-1);
}

void TForm_Export_toAudioVideoFile_DLG::Preset_Save(const QString& BaseName) {
  if (BaseName.isEmpty()) return;
  QDir().mkpath(PresetFolder());
  TSectionItemDatei file;
  file.SetDateiName(Preset_CalcFileName(PresetFolder(), BaseName));
  // If the file cannot be opened for writing, the reason goes to the information list and no key
  // is written.
  if (!file.PrepareWriting()) {
    SetInformations(QStringLiteral("Saving Preset[%1] error: IniFile.PrepareWriting failed...").arg(BaseName));
    return;
  }
  TKeyIO io;
  // The lambdas hold file by reference, so io must not outlive this function.
  io.WriteBool = [&](const QString& k, bool v) { file.WriteBoolean(kSection, k, v); };
  io.WriteInt = [&](const QString& k, int v) { file.WriteInteger(kSection, k, v); };
  io.WriteFloat = [&](const QString& k, double v) { file.WriteFloat(kSection, k, v); };
  io.WriteString = [&](const QString& k, const QString& v) { file.WriteString(kSection, k, v); };
  WriteKeys(io, true);
  file.ResetMode();
}

// BaseName: a listed preset's file, or a name in the preset folder.
void TForm_Export_toAudioVideoFile_DLG::Preset_Load(const QString& BaseName) {
  // Refused during an export, since it would change the size and the format under the running
  // engine.
  if (IsProcessing) return;
  // Only an absolute path with the preset ending is taken as it is; any other text is treated as a
  // name and placed in the preset folder. This lets the combo pass full paths and other callers
  // plain names.
  const QString fileName = BaseName.endsWith(kPresetEnding, Qt::CaseInsensitive) && QFileInfo(BaseName).isAbsolute()
                               ? BaseName
                               : Preset_CalcFileName(PresetFolder(), BaseName);
  const QString name = Preset_CalcBaseName(fileName);
  TSectionItemDatei file;
  file.SetDateiName(fileName);
  // The existence test comes first, so PrepareReading is not called for a file that is not there.
  // On either failure the controls keep their values.
  if (!QFileInfo::exists(fileName) || !file.PrepareReading()) {
    SetInformations(QStringLiteral("Loading Preset[%1] error: IniFile.PrepareReading failed...").arg(name));
    return;
  }
  TKeyIO io;
  io.ReadBool = [&](const QString& k, bool d) { return file.ReadBoolean(kSection, k, d); };
  io.ReadInt = [&](const QString& k, int d) { return int(file.ReadInteger(kSection, k, d)); };
  io.ReadFloat = [&](const QString& k, double d) { return file.ReadFloat(kSection, k, d); };
  io.ReadString = [&](const QString& k, const QString& d) { return file.ReadString(kSection, k, d); };
  IsInitializing = true;
  ReadKeys(io, true);
  IsInitializing = false;
  // The file is released only after ReadKeys, as each read goes through it. The calls that follow
  // are the same as at the end of InitializeForm and need IsInitializing to be down.
  file.ResetMode();
  CheckBox_IncludeExcludeVideoAudioClick();
  On_Audio_FormatChange();
  AssignVideoSize();
  SetInformations(QStringLiteral("Ready..."));
}

TExport_toAudioVideoFile_Dialog::~TExport_toAudioVideoFile_Dialog() {
  if (Form_Export_toAudioVideoFile_DLG) {
    // With the link cut first, the form's destructor does not reach back into this object while it
    // is being destroyed.
    Form_Export_toAudioVideoFile_DLG->FDialog = nullptr;
    delete Form_Export_toAudioVideoFile_DLG;
  }
}

// Opens the form without waiting for it: true means that it is on screen, not that anything was
// exported. While one is open a further call returns false and leaves it alone.
bool TExport_toAudioVideoFile_Dialog::Execute() {
  if (Form_Export_toAudioVideoFile_DLG) return false;
  // The owner is found by its object name among the top-level windows. If none matches, the form
  // opens without an owner; if several match, the last one is used.
  QWidget* owner = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("FormMehrspurEditor")) owner = w;
  auto* form = new TForm_Export_toAudioVideoFile_DLG(owner);
  // The two objects now point at each other, and whichever goes first clears the pointer in the
  // other.
  form->FDialog = this;
  form->IsProcessing = false;
  Form_Export_toAudioVideoFile_DLG = form;
  form->show();
  form->activateWindow();
  return true;
}

// Fitting is done at the first show only, so a size the operator gives the window later survives
// hiding and showing it again.
void TForm_Export_toAudioVideoFile_DLG::showEvent(QShowEvent* Event) {
  // A screen smaller than the settings: they scroll, and GO and EXIT stay in view.
  if (!FFitted) FitExportDialogToScreen(this);
  FFitted = true;
  TForm_DododizeDLG::showEvent(Event);
}
