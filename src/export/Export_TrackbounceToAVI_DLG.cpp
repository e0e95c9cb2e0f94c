/*
 * Puts up the window in which the operator chooses how part of a project is written to an audio or
 * video file, and turns its widgets into the TDSExportChoices the GStreamer graph works from.
 * Execute makes the form; the constructor builds and connects the widgets, takes the engine over,
 * then lets InitializeForm load lists and settings. A technique click refills the encoder lists,
 * decides what is enabled and asks the linked encoders for their configurations. IsInitializing
 * keeps handlers from taking values set by code for the operator's, and IsProcessing blocks
 * changes during a run. Choices that outlast the window live in TTrackbounceToAVIDialog and, after
 * FormClose, in the settings.
 */
#include "export/Export_TrackbounceToAVI_DLG.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Threads.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Text.h"
#include "export/Export_EncoderOptions.h"
#include "export/Export_toAudioVideoFile_DLG.h"
#include "media/QMT_ElementSettings_Dialog.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "ui/ORVDialogMessage.h"
#include "media_types/QMT_GStreamer_Owners.h"
#include "render/core/QMT_FormLumaVISOOutput.h"

#include <gst/gst.h>

#include <optional>

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

// The settings group under which this dialog reads and writes its keys. With another name the
// saved choices are no longer found and the defaults of InitializeForm apply.
const QString kSection = QStringLiteral("AVI_Trackbouncing");
const QString kLogTag = QStringLiteral("Audio/Video export dialog");

// One technique's push button and file ending. Ending is lower case and includes the dot, because
// SetFileExtensionForTechnique appends it as it stands and DSExportBrowseFilter cuts the dot off
// its upper-case form.
struct TTechniqueButton {
  TDSExportTechnique Technique;
  const char* Name;
  const char* Caption;
  const char* Hint;
  const char* Ending;
};
// The constructor makes one button per row, in this order, but files it under the Technique value
// and not under the row number, so rows may be moved to rearrange the buttons. A technique without
// a row has no ending: SetFileExtensionForTechnique would then strip the name's ending and add
// nothing.
constexpr TTechniqueButton kTechniques[] = {
    {TDSExportTechnique::AVI10, "Button_Teqnique_VfW", "AVI (1.0)",
     "Create an AVI 1.0 file (2GB size limit, using VfW (Video for Windows) and ACM (Audio Compression Manager)", ".avi"},
    {TDSExportTechnique::AVI20, "Button_Teqnique_DS_AVI", "AVI (2.0)",
     "Create an AVI 2.0 file (no size limit, using DirectShow)", ".avi"},
    {TDSExportTechnique::WMV, "Button_Teqnique_DS_WMV", "WMV", "Create WMV video file (Windows media video (+audio))", ".wmv"},
    {TDSExportTechnique::WMA, "Button_Teqnique_DS_WMA", "WMA", "Create a WMV audio file (Windows media audio)", ".wma"},
    {TDSExportTechnique::MPG, "Button_Teqnique_DS_MPG", "MPG", "Create a MPG video file", ".mpg"},
    {TDSExportTechnique::MP3, "Button_Teqnique_DS_MP3", "MP3", "Create a MP3 audio file", ".mp3"},
    {TDSExportTechnique::WAV, "Button_Teqnique_DS_WAV", "WAV", "Create a WAV audio file", ".wav"},
};

struct TPresetVideoSize {
  int Width;
  int Height;
  const char* Descr;
};
// Width and Height become the list texts, such as "320x240". The first row doubles as the default
// size when the settings hold none, since InitializeForm falls back to item 0 of the list.
constexpr TPresetVideoSize kVideoSizes[] = {
    {320, 240, "QVGA"},         {640, 480, "VGA"},           {720, 480, "NTSC DV"},  {720, 576, "PAL DV"},
    {800, 600, "SVGA"},         {1024, 768, "XGA"},          {1280, 720, "HD 720"},  {1280, 1024, "SXGA"},
    {1600, 1200, "UXGA"},       {1920, 1080, "HD 1080"},     {2560, 1440, "WQHD"},   {3840, 2160, "UHD"},
};

struct TSourceFormat {
  const char* Text;
  uint32_t D3D;
  int32_t Dxgi;  // what the renderer reads back
};
// The list ComboBox_SourceFormat has the same order as these rows, and its index is what the
// settings keep under "SourceSurfaceFormat". Append new formats at the end, or saved indexes
// select another format. The Dxgi numbers are those of kExportSource_BGRA, kExportSource_RGB10A2
// and kExportSource_BGRX in the sink writer.
constexpr TSourceFormat kSourceFormats[] = {
    {"A8R8G8B8", kD3DFMT_A8R8G8B8, 87}, {"A2R10G10B10", kD3DFMT_A2R10G10B10, 24}, {"X8R8G8B8", kD3DFMT_X8R8G8B8, 88}};

// Decided by exclusion: whatever is not WAV, MP3 or WMA counts as carrying video, so a newly added
// sound-only technique has to be named here or its video box stays enabled.
bool IsVideoTechnique(TDSExportTechnique T) {
  return T != TDSExportTechnique::WAV && T != TDSExportTechnique::MP3 && T != TDSExportTechnique::WMA;
}

// Items are added before the caller connects signals, so building the list runs none of the form's
// handlers. Qt selects item 0 when an empty list gets its first items; a list made without items
// starts at index -1.
QComboBox* MakeCombo(QWidget* Parent, const char* Name, const QStringList& Items = {}, bool Editable = false) {
  auto* c = new QComboBox(Parent);
  c->setObjectName(QLatin1String(Name));
  c->setEditable(Editable);
  c->addItems(Items);
  return c;
}

QLineEdit* MakeEdit(QWidget* Parent, const char* Name, const QString& Text) {
  auto* e = new QLineEdit(Text, Parent);
  e->setObjectName(QLatin1String(Name));
  return e;
}

QCheckBox* MakeBox(QWidget* Parent, const char* Name, const QString& Caption, bool Checked) {
  auto* b = new QCheckBox(Caption, Parent);
  b->setObjectName(QLatin1String(Name));
  b->setChecked(Checked);
  return b;
}

// Shows the element's readable text and keeps its factory name as the item's data, which is what
// Factory reads back. Signals are blocked, so no change handler runs and the caller must refresh
// whatever depends on the choice. An index outside the list selects nothing: a saved 5 in a list
// of three entries gives -1.
void FillCombo(QComboBox* C, const TDSFilterList& L, int Index) {
  const QSignalBlocker block(C);
  C->clear();
  for (const TDSFilterList::TItem& i : L.Items()) C->addItem(i.Text, i.Factory);
  C->setCurrentIndex(Index >= 0 && Index < C->count() ? Index : -1);
}

constexpr const char* kAsfMuxer = "avmux_asf";  // the ASF writer's muxer

// The factory name of the chosen element, or an empty string when nothing is selected. Callers
// test for the empty string before they look up settings or link an encoder.
QString Factory(const QComboBox* C) { return C->currentIndex() < 0 ? QString() : C->currentData().toString(); }

// The button starts disabled, because at this point no element is chosen; UpdateConfigButtons
// enables it once the chosen element is known to offer settings.
QPushButton* MakeConfigButton(QWidget* Parent, const char* Name, const char* Hint) {
  auto* b = new QPushButton(QStringLiteral("C"), Parent);
  b->setObjectName(QLatin1String(Name));
  b->setToolTip(QLatin1String(Hint));
  b->setEnabled(false);
  return b;
}

}  // namespace

// Replaces the ending of the name by that of the technique, or appends it where the name has none.
// An empty name yields the bare ending, for example ".avi".
QString SetFileExtensionForTechnique(const QString& FileName, TDSExportTechnique Technique) {
  QString ending;
  for (const TTechniqueButton& b : kTechniques)
    if (b.Technique == Technique) ending = QLatin1String(b.Ending);
  const QFileInfo info(FileName);
  // The dot is looked for in the last path part alone, so a folder such as "/v1.2/" keeps its dot.
  // Example: "/v1.2/clip.avi" has 14 characters, its file part 8 with the dot at 4, so the stem is
  // the first 14 - (8 - 4) = 10 characters, "/v1.2/clip". For "a.b.avi" just the last ending goes.
  const int dot = int(info.fileName().lastIndexOf(QLatin1Char('.')));
  const QString stem = dot < 0 ? FileName : FileName.left(FileName.size() - (info.fileName().size() - dot));
  return stem + ending;
}

QString DSExportBrowseFilter(TDSExportTechnique Technique, const QStringList& MediaFilters) {
  QString own;
  for (const TTechniqueButton& b : kTechniques)
    if (b.Technique == Technique) {
      const QString upper = QString::fromLatin1(b.Ending).toUpper();
      // Both spellings: the file dialog here matches case.
      own = QStringLiteral("%1-files (*%2 *%3)").arg(upper.mid(1), upper, QLatin1String(b.Ending));
    }
  return (QStringList{own} + MediaFilters).join(QStringLiteral(";;"));
}

// Derives the sample format of the export from the project's mixer format and the dialog's audio
// fields. UpdateAudioFormat stores the result in WaveFormatEx_Used, from which the encoder
// configurations, the Windows Media lists and Choices take rate and channels.
TWAVEFORMATEXTENSIBLE DSExportAudioFormat(const TWAVEFORMATEXTENSIBLE& Project, bool Set, bool Stereo, bool Int16,
                                          int32_t SampleRate) {
  // With "Set" off the project's format is passed on field for field, so none of the limits below
  // apply to it.
  if (!Set) return Project;
  // Float samples are marked in two ways: by format tag 3 itself, or by the extensible tag 0xFFFE
  // with a sub-format whose first field is 3. Both have to be tested, or an extensible float
  // project would be labelled as integer samples.
  const bool projectFloat =
      Project.Format.wFormatTag == 3 || (Project.Format.wFormatTag == 0xFFFE && Project.SubFormat.D1 == 3);
  // The lower limits of 1 channel and 8 bits keep the block size from becoming 0 when the project
  // format is still empty.
  const uint16_t channels = Stereo ? 2 : std::max<uint16_t>(1, Project.Format.nChannels);
  const uint16_t bits = Int16 ? 16 : std::max<uint16_t>(8, Project.Format.wBitsPerSample);
  // Choosing int16 overrides a float project; otherwise the project's kind of sample is kept along
  // with its bit depth.
  const bool isFloat = !Int16 && projectFloat;
  // A rate of 0 or less means "as the project". The caller passes the field through toInt, so an
  // empty or unreadable text arrives here as 0 and lands in the same case.
  const uint32_t rate = SampleRate > 0 ? uint32_t(SampleRate) : Project.Format.nSamplesPerSec;
  TWAVEFORMATEXTENSIBLE f{};
  f.Format.nChannels = channels;
  f.Format.nSamplesPerSec = rate;
  f.Format.wBitsPerSample = bits;
  // Bytes of one sample across the channels, from which the byte rate follows. Stereo int16 at
  // 44100 Hz gives 2 * 16 / 8 = 4 bytes per block and 44100 * 4 = 176400 bytes per second.
  f.Format.nBlockAlign = uint16_t(channels * bits / 8);
  f.Format.nAvgBytesPerSec = rate * f.Format.nBlockAlign;
  // The plain PCM header is used where it describes the samples fully: up to 2 channels, 16 bits
  // and 48000 Hz, as integers. Stereo int16 at 48000 Hz passes; the same at 96000 Hz, or 24-bit
  // samples, go on to the extensible header below.
  if (channels <= 2 && bits <= 16 && rate <= 48000 && !isFloat) {
    f.Format.wFormatTag = 1;
    f.Format.cbSize = 0;
    return f;
  }
  f.Format.wFormatTag = 0xFFFE;
  // The size of what follows the basic header: 2 bytes of valid bits, 4 of channel mask and 16 of
  // sub-format GUID make 22. A reader uses this number to find out that the extension is there.
  f.Format.cbSize = 22;
  f.wValidBitsPerSample = bits;
  // Mask 3 is front left plus front right, used for two channels. Other counts keep the project's
  // speaker mask while the channel count is the project's own; if it had to be raised from 0 to 1,
  // the mask is 0, meaning no speaker is assigned.
  f.dwChannelMask = Stereo || channels == 2 ? 3u : (channels == Project.Format.nChannels ? Project.dwChannelMask : 0u);
  f.SubFormat = isFloat ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
  return f;
}

// Makes the form ready for use, in an order that matters: widgets first, then connections, then
// TakeOver, then InitializeForm. Without an engine from the caller the program's own is made.
// Information texts also go to the log, where the CR/LF pairs inside them become blanks so that an
// entry stays on one line.
TForm_TrackbounceToAVI_DLG::TForm_TrackbounceToAVI_DLG(TTrackbounceToAVIDialog* Dialog,
                                                       std::unique_ptr<IExportRunEngine> Engine, QWidget* AOwner)
    : TForm_DododizeDLG(AOwner),
      FDialog(Dialog),
      FEngine(Engine ? std::move(Engine) : MakeProgramExportRunEngine()),
      FInfos([](const QString& Text) { LogEntry(QString(Text).replace(QLatin1String("\r\n"), QLatin1String(" ")), true, false, kLogTag); }) {
  setObjectName(QStringLiteral("Form_TrackbounceToAVI_DLG"));
  setWindowTitle(QStringLiteral("Audio / Video export..."));
  QWidget* p = MakeExportScrollingSettings(Panel_All_Settings);
  auto* top = new QVBoxLayout(p);

  auto* techBox = new QGroupBox(QStringLiteral("Technique"), p);
  techBox->setObjectName(QStringLiteral("GroupBox_Teqnique"));
  auto* techRow = new QHBoxLayout(techBox);
  GroupBox_Teqnique = new QButtonGroup(this);
  GroupBox_Teqnique->setExclusive(true);
  for (const TTechniqueButton& b : kTechniques) {
    auto* button = new QPushButton(QLatin1String(b.Caption), techBox);
    button->setObjectName(QLatin1String(b.Name));
    button->setToolTip(QLatin1String(b.Hint));
    button->setCheckable(true);
    // The techniques stay locked until InitializeForm has filled the lists, because a click before
    // that would refill the combos from lists that do not exist yet.
    button->setEnabled(false);
    // The button id is the technique's number, so idClicked and checkedId give the technique back
    // by a plain cast, and the same number is what WriteSettings stores.
    GroupBox_Teqnique->addButton(button, int(b.Technique));
    Button_Teqnique[int(b.Technique)] = button;
    techRow->addWidget(button);
  }
  Button_Teqnique[0]->setChecked(true);
  top->addWidget(techBox);

  auto* fileBox = new QGroupBox(QStringLiteral("Filename"), p);
  fileBox->setObjectName(QStringLiteral("GroupBox_AVI_File"));
  auto* fileRow = new QHBoxLayout(fileBox);
  Edit_AVI_Filename = MakeEdit(fileBox, "Edit_AVI_Filename", QString());
  Button_Browse_AVI_Filename = new QPushButton(QStringLiteral("browse..."), fileBox);
  Button_Browse_AVI_Filename->setObjectName(QStringLiteral("Button_Browse_AVI_Filename"));
  fileRow->addWidget(Edit_AVI_Filename, 1);
  fileRow->addWidget(Button_Browse_AVI_Filename);
  top->addWidget(fileBox);

  // MakeExportAreaBox makes the widgets; the form's members below are further pointers to the same
  // objects. FArea is kept whole because the area functions shared with it take it as one
  // argument.
  FArea = MakeExportAreaBox(p);
  GroupBox_Area = FArea.GroupBox_Area;
  MouseUpDownEdit_Area_From = FArea.MouseUpDownEdit_Area_From;
  MouseUpDownEdit_Area_To = FArea.MouseUpDownEdit_Area_To;
  MouseUpDownEdit_Area_Length = FArea.MouseUpDownEdit_Area_Length;
  CheckBox_RestoreAreaAfterwards = FArea.CheckBox_RestoreAreaAfterwards;
  top->addWidget(GroupBox_Area);

  GroupBox_MPG_FileSinkFilter = new QGroupBox(QStringLiteral("Muxer and file sink filter"), p);
  GroupBox_MPG_FileSinkFilter->setObjectName(QStringLiteral("GroupBox_MPG_FileSinkFilter"));
  auto* muxRow = new QHBoxLayout(GroupBox_MPG_FileSinkFilter);
  ComboBox_MuxerList = MakeCombo(GroupBox_MPG_FileSinkFilter, "ComboBox_MuxerList");
  ComboBox_MuxerList->setToolTip(QStringLiteral("Select muxer filter..."));
  Button_Config_Muxer = MakeConfigButton(GroupBox_MPG_FileSinkFilter, "Button_Config_Muxer", "Configure muxer filter...");
  ComboBox_FileSinkFilterlist = MakeCombo(GroupBox_MPG_FileSinkFilter, "ComboBox_FileSinkFilterlist");
  ComboBox_FileSinkFilterlist->setToolTip(QStringLiteral("Select file sink filter..."));
  Button_Config_FileSink = MakeConfigButton(GroupBox_MPG_FileSinkFilter, "Button_Config_FileSink", "Configure file sink filter...");
  muxRow->addWidget(ComboBox_MuxerList, 1);
  muxRow->addWidget(Button_Config_Muxer);
  muxRow->addWidget(ComboBox_FileSinkFilterlist, 1);
  muxRow->addWidget(Button_Config_FileSink);
  top->addWidget(GroupBox_MPG_FileSinkFilter);

  // Builds one row of codec list, configuration list and "C" button. The three pointer parameters
  // are references to the form's members, so the widgets made here are handed over by assignment,
  // and just the panel itself is returned.
  auto codecPanel = [&](const char* Name, const QString& Label, QComboBox*& Codec, const char* CodecName, QComboBox*& Config,
                        const char* ConfigName, QPushButton*& Button, const char* ButtonName, const char* Hint) {
    auto* w = new QWidget(p);
    w->setObjectName(QLatin1String(Name));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(Label, w));
    Codec = MakeCombo(w, CodecName);
    Config = MakeCombo(w, ConfigName);
    Button = MakeConfigButton(w, ButtonName, Hint);
    row->addWidget(Codec, 2);
    row->addWidget(Config, 2);
    row->addWidget(Button);
    top->addWidget(w);
    return w;
  };
  Panel_DS_Video_Codec = codecPanel("Panel_DS_Video_Codec", QStringLiteral("Video codec:"), ComboBox_DS_VideoCodec,
                                    "ComboBox_DS_VideoCodec", ComboBox_DS_VideoStreamConfig,
                                    "ComboBox_DS_VideoStreamConfig", Button_ConfigureVideoEncoder, "Button_ConfigureVideoEncoder",
                                    "Configure video encoder...");
  // This panel appears where the linked video encoder has quality or key frame options;
  // RefreshStreamConfigs decides that anew whenever it relinks the encoder.
  Panel_AMVideoCompression = new QWidget(p);
  Panel_AMVideoCompression->setObjectName(QStringLiteral("Panel_AMVideoCompression"));
  {
    auto* row = new QHBoxLayout(Panel_AMVideoCompression);
    row->setContentsMargins(0, 0, 0, 0);
    MouseUpDownEdit_AMVideoCompression_Quality =
        MakeEdit(Panel_AMVideoCompression, "MouseUpDownEdit_AMVideoCompression_Quality", QStringLiteral("-1"));
    // The entries are copied as text into the edit field beside the list. The last one, "-1",
    // makes ApplyEncoderOptions leave the encoder's own quality alone.
    Combobox_AMVideoCompression_Quality_Presets = MakeCombo(Panel_AMVideoCompression, "Combobox_AMVideoCompression_Quality_Presets",
                                                            {"100", "90", "80", "70", "60", "50", "40", "30", "20", "10", "0", "-1"});
    MouseUpDownEdit_AMVideoCompression_Quality->setToolTip(QStringLiteral("Encoding quality: 0 = lowest 100 = highest"));
    Combobox_AMVideoCompression_Quality_Presets->setToolTip(
        QStringLiteral("Encoding quality: 0 = lowest, 100 = highest, -1 = encoders default"));
    MouseUpDownEdit_AMVideoCompression_KeyframeInterval =
        MakeEdit(Panel_AMVideoCompression, "MouseUpDownEdit_AMVideoCompression_KeyframeInterval", QStringLiteral("-1"));
    ComboBox_AMVideoCompression_KeyframeInterval_Presets =
        MakeCombo(Panel_AMVideoCompression, "ComboBox_AMVideoCompression_KeyframeInterval_Presets",
                  {"300", "200", "100", "90", "80", "70", "60", "50", "40", "30", "20", "10", "0", "-1"});
    MouseUpDownEdit_AMVideoCompression_KeyframeInterval->setToolTip(
        QStringLiteral("Keyframe interval (all X frames, -1 = use encoders default value)"));
    ComboBox_AMVideoCompression_KeyframeInterval_Presets->setToolTip(
        QStringLiteral("Keyframe interval (all n frames, 0 = first frame only, -1 = use encoders default value)"));
    auto defaultButton = [this](const char* Name, const char* Hint) {
      auto* b = new QPushButton(QStringLiteral("D"), Panel_AMVideoCompression);
      b->setObjectName(QLatin1String(Name));
      b->setToolTip(QLatin1String(Hint));
      // In a QDialog, Qt lets the Enter key press an auto-default button. These two are taken out
      // of that, so that Enter in a number field does not overwrite it with the encoder's default.
      b->setAutoDefault(false);
      return b;
    };
    Button_AMVideoCompression_Default_Quality = defaultButton("Button_AMVideoCompression_Default_Quality", "Default quality");
    Button_AMVideoCompression_Default_Keyframerate =
        defaultButton("Button_AMVideoCompression_Default_Keyframerate", "Default keyframe interval");
    row->addWidget(new QLabel(QStringLiteral("Quality (%)"), Panel_AMVideoCompression));
    row->addWidget(MouseUpDownEdit_AMVideoCompression_Quality);
    row->addWidget(Combobox_AMVideoCompression_Quality_Presets);
    row->addWidget(Button_AMVideoCompression_Default_Quality);
    row->addWidget(new QLabel(QStringLiteral("Keyframe interval"), Panel_AMVideoCompression));
    row->addWidget(MouseUpDownEdit_AMVideoCompression_KeyframeInterval);
    row->addWidget(ComboBox_AMVideoCompression_KeyframeInterval_Presets);
    row->addWidget(Button_AMVideoCompression_Default_Keyframerate);
    top->addWidget(Panel_AMVideoCompression);
  }
  Panel_DS_Audio_Codec = codecPanel("Panel_DS_Audio_Codec", QStringLiteral("Audio codec:"), ComboBox_DS_AudioCodec,
                                    "ComboBox_DS_AudioCodec", ComboBox_DS_AudioStreamConfig,
                                    "ComboBox_DS_AudioStreamConfig", Button_ConfigureAudioEncoder, "Button_ConfigureAudioEncoder",
                                    "Configure audio encoder...");
  ComboBox_DS_AudioCodec->setToolTip(QStringLiteral("Select the audio-codec to use"));
  ComboBox_DS_VideoCodec->setToolTip(QStringLiteral("Select the video-codec to use"));
  ComboBox_DS_AudioStreamConfig->setToolTip(QStringLiteral("Adjust the audio output-stream configuration"));
  ComboBox_DS_VideoStreamConfig->setToolTip(QStringLiteral("Adjust the video output-stream configuration"));

  Panel_ASF_Video_Settings = new QWidget(p);
  Panel_ASF_Video_Settings->setObjectName(QStringLiteral("Panel_ASF_Video_Settings"));
  {
    auto* row = new QHBoxLayout(Panel_ASF_Video_Settings);
    row->setContentsMargins(0, 0, 0, 0);
    ComboBox_ASF_Video_Codec = MakeCombo(Panel_ASF_Video_Settings, "ComboBox_ASF_Video_Codec");
    ComboBox_ASF_Video_Codec->setToolTip(QStringLiteral("Select the video-codec to use"));
    MouseUpDownEdit_ASF_Video_Quality = MakeEdit(Panel_ASF_Video_Settings, "MouseUpDownEdit_ASF_Video_Quality", QStringLiteral("100"));
    ComboBox_ASF_Video_Quality_Presets = MakeCombo(Panel_ASF_Video_Settings, "ComboBox_ASF_Video_Quality_Presets",
                                                   {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"});
    MouseUpDownEdit_ASF_Video_Bitrate = MakeEdit(Panel_ASF_Video_Settings, "MouseUpDownEdit_ASF_Video_Bitrate", QStringLiteral("3000"));
    MouseUpDownEdit_ASF_Video_Bitrate->setToolTip(
        QStringLiteral("Bitrate in kilo bit per second (higher values increase quality and filesize)"));
    ComboBox_ASF_Video_Bitrate_Presets =
        MakeCombo(Panel_ASF_Video_Settings, "ComboBox_ASF_Video_Bitrate_Presets",
                  {"100", "200", "500", "1000", "2000", "4000", "5000", "6000", "8000", "10000", "12000", "15000", "20000", "30000",
                   "40000", "50000", "60000"});
    auto* quality = new QLabel(QStringLiteral("Quality (%)"), Panel_ASF_Video_Settings);
    row->addWidget(new QLabel(QStringLiteral("WM video:"), Panel_ASF_Video_Settings));
    row->addWidget(ComboBox_ASF_Video_Codec, 1);
    row->addWidget(new QLabel(QStringLiteral("Bitrate (kBit/s)"), Panel_ASF_Video_Settings));
    row->addWidget(MouseUpDownEdit_ASF_Video_Bitrate);
    row->addWidget(ComboBox_ASF_Video_Bitrate_Presets);
    // The writer takes a bit rate only; the quality is kept in the settings and stays hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{quality, MouseUpDownEdit_ASF_Video_Quality, ComboBox_ASF_Video_Quality_Presets})
      row->addWidget(w), w->hide();
    top->addWidget(Panel_ASF_Video_Settings);
  }
  Panel_ASF_Audio_Settings = new QWidget(p);
  Panel_ASF_Audio_Settings->setObjectName(QStringLiteral("Panel_ASF_Audio_Settings"));
  {
    auto* row = new QHBoxLayout(Panel_ASF_Audio_Settings);
    row->setContentsMargins(0, 0, 0, 0);
    ComboBox_ASF_Audio_Codec = MakeCombo(Panel_ASF_Audio_Settings, "ComboBox_ASF_Audio_Codec");
    row->addWidget(new QLabel(QStringLiteral("WM audio:"), Panel_ASF_Audio_Settings));
    row->addWidget(ComboBox_ASF_Audio_Codec, 1);
    top->addWidget(Panel_ASF_Audio_Settings);
  }

  auto* videoBox = new QGroupBox(QStringLiteral("Video"), p);
  auto* vf = new QFormLayout(videoBox);
  CheckBox_IncludeVideo = MakeBox(videoBox, "CheckBox_IncludeVideo", QStringLiteral("ON"), true);
  // "Tag" says whether the current technique can carry video, 1 for yes. It is kept apart from the
  // check mark so that a switch to WAV and back leaves the operator's ON or OFF as it was; whoever
  // asks whether video is exported has to test both, as Choices does.
  CheckBox_IncludeVideo->setProperty("Tag", 1);
  CheckBox_StretchToExtents = MakeBox(videoBox, "CheckBox_StretchToExtents", QStringLiteral("Stretch"), false);
  auto* incV = new QHBoxLayout;
  CheckBox_Preview = MakeBox(videoBox, "CheckBox_Preview", QStringLiteral("Preview"), true);
  incV->addWidget(CheckBox_IncludeVideo);
  incV->addWidget(CheckBox_Preview);
  incV->addWidget(CheckBox_StretchToExtents);
  vf->addRow(QStringLiteral("Video:"), incV);
  QStringList sizes;
  for (const TPresetVideoSize& s : kVideoSizes) sizes << QStringLiteral("%1x%2").arg(s.Width).arg(s.Height);
  ComboBox_VideoSize = MakeCombo(videoBox, "ComboBox_VideoSize", sizes, true);
  CheckBox_AlignVideoSize = MakeBox(videoBox, "CheckBox_AlignVideoSize", QStringLiteral("Align"), true);
  ComboBox_SizeAlignValue = MakeCombo(videoBox, "ComboBox_SizeAlignValue", {"2", "4", "8", "16", "32"});
  // Index 3 is the entry "16", the same default InitializeForm uses when no alignment is saved.
  ComboBox_SizeAlignValue->setCurrentIndex(3);
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(ComboBox_VideoSize, 1);
  sizeRow->addWidget(CheckBox_AlignVideoSize);
  sizeRow->addWidget(ComboBox_SizeAlignValue);
  vf->addRow(QStringLiteral("Size:"), sizeRow);
  MouseUpDownEdit_Framerate = MakeEdit(videoBox, "MouseUpDownEdit_Framerate", QStringLiteral("30.00"));
  ComboBox_Video_FPS_Presets = MakeCombo(videoBox, "ComboBox_Video_FPS_Presets",
                                         {"10.00", "12.00", "15.00", "20.00", "24.00", "25.00", "29.97", "30.00", "50.00", "60.00"});
  QStringList sources;
  for (const TSourceFormat& s : kSourceFormats) sources << QLatin1String(s.Text);
  ComboBox_SourceFormat = MakeCombo(videoBox, "ComboBox_SourceFormat", sources);
  auto* fpsRow = new QHBoxLayout;
  fpsRow->addWidget(MouseUpDownEdit_Framerate);
  fpsRow->addWidget(ComboBox_Video_FPS_Presets);
  fpsRow->addWidget(ComboBox_SourceFormat);
  vf->addRow(QStringLiteral("FPS:"), fpsRow);
  top->addWidget(videoBox);

  auto* audioBox = new QGroupBox(QStringLiteral("Audio"), p);
  auto* af = new QFormLayout(audioBox);
  CheckBox_IncludeAudio = MakeBox(audioBox, "CheckBox_IncludeAudio", QStringLiteral("ON"), true);
  CheckBox_AdjustAudioSettings = MakeBox(audioBox, "CheckBox_AdjustAudioSettings", QStringLiteral("Set"), false);
  const TExportAudioButtons audioButtons = MakeExportAudioButtons(audioBox);
  SpeedButton_Audio_ProjectSettings_Infos = audioButtons.SpeedButton_Audio_ProjectSettings_Infos;
  SpeedButton_Audio_SetStereoDownmixing = audioButtons.SpeedButton_Audio_SetStereoDownmixing;
  auto* incA = new QHBoxLayout;
  incA->addWidget(CheckBox_IncludeAudio);
  incA->addWidget(CheckBox_AdjustAudioSettings);
  incA->addWidget(SpeedButton_Audio_ProjectSettings_Infos, 1);
  incA->addWidget(SpeedButton_Audio_SetStereoDownmixing);
  af->addRow(QStringLiteral("Audio:"), incA);
  MouseUpDownEdit_Audio_Samplerate = MakeEdit(audioBox, "MouseUpDownEdit_Audio_Samplerate", QStringLiteral("44100"));
  // The code reads these lists by index and not by text: index 1 is "Stereo" here and "int16" in
  // the next list, and index 1 of the mixing mode is the user matrix. New entries belong at the
  // end, also because the indexes are saved in the settings.
  ComboBox_Audio_ChannelDownMixingMode = MakeCombo(audioBox, "ComboBox_Audio_ChannelDownMixingMode", {"Project", "Stereo"});
  ComboBox_Audio_SampleFormat = MakeCombo(audioBox, "ComboBox_Audio_SampleFormat", {"Project", "int16"});
  ComboBox_Audio_ChannelMixingMode = MakeCombo(audioBox, "ComboBox_Audio_ChannelMixingMode", {"1:1", "User matrix", "Stereo downmix"});
  auto* fmtRow = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{MouseUpDownEdit_Audio_Samplerate, ComboBox_Audio_ChannelDownMixingMode,
                                                    ComboBox_Audio_SampleFormat, ComboBox_Audio_ChannelMixingMode})
    fmtRow->addWidget(w);
  af->addRow(QStringLiteral("Format:"), fmtRow);
  MouseUpDownEdit_AudioBufferSize = MakeEdit(audioBox, "MouseUpDownEdit_AudioBufferSize", QStringLiteral("96"));
  ComboBox_AudioBufferSize_Presets = MakeCombo(audioBox, "ComboBox_AudioBufferSize_Presets");
  auto* bufRow = new QHBoxLayout;
  bufRow->addWidget(MouseUpDownEdit_AudioBufferSize);
  bufRow->addWidget(ComboBox_AudioBufferSize_Presets);
  af->addRow(QStringLiteral("Buffer (ms):"), bufRow);
  Label_AudioFormat = new QLabel(audioBox);
  Label_AudioFormat->setObjectName(QStringLiteral("Label_AudioFormat"));
  af->addRow(Label_AudioFormat);
  top->addWidget(audioBox);

  Label_CurrentAction = new QLabel(p);
  Label_CurrentAction->setObjectName(QStringLiteral("Label_CurrentAction"));
  Label_Video_Infos = new QLabel(p);
  Label_Audio_Infos = new QLabel(p);
  ProgressBar_Video = new QProgressBar(p);
  ProgressBar_Audio = new QProgressBar(p);
  // The bars run from 0 to 1000, so a caller sets thousandths of the whole and not percent.
  for (QProgressBar* b : {ProgressBar_Video, ProgressBar_Audio}) b->setRange(0, 1000), b->setValue(0);
  auto* progress = new QFormLayout;
  progress->addRow(Label_CurrentAction);
  progress->addRow(QStringLiteral("Video:"), ProgressBar_Video);
  progress->addRow(Label_Video_Infos);
  progress->addRow(QStringLiteral("Audio:"), ProgressBar_Audio);
  progress->addRow(Label_Audio_Infos);
  top->addLayout(progress);
  auto* lists = new QHBoxLayout;
  ListBox_Informations = new QListWidget(p);
  ListBox_Informations->setObjectName(QStringLiteral("ListBox_Informations"));
  ListBox_EscapeInfo = new QListWidget(p);
  ListBox_EscapeInfo->setObjectName(QStringLiteral("ListBox_EscapeInfo"));
  lists->addWidget(ListBox_Informations, 1);
  lists->addWidget(ListBox_EscapeInfo, 1);
  top->addLayout(lists, 1);

  Button_OK->setText(QStringLiteral("GO..."));
  Button_CANCEL->setText(QStringLiteral("EXIT"));
  // Removes the connections the base class made from these two buttons to this form. Without it a
  // click on GO or EXIT would run the inherited reaction as well as the handler connected below.
  disconnect(Button_OK, nullptr, this, nullptr);
  disconnect(Button_CANCEL, nullptr, this, nullptr);
  connect(Button_OK, &QPushButton::clicked, this, [this] { Button_OKClick(); });
  connect(Button_CANCEL, &QPushButton::clicked, this, [this] { Button_CANCELClick(); });
  // idClicked comes from a click on a button, not from setChecked. InitializeForm therefore has to
  // call Button_Teqnique_Click itself, and the setChecked inside that handler does not start it a
  // second time.
  connect(GroupBox_Teqnique, &QButtonGroup::idClicked, this, [this](int Id) { Button_Teqnique_Click(TDSExportTechnique(Id)); });
  connect(ComboBox_DS_AudioCodec, &QComboBox::currentIndexChanged, this, [this] { ComboBox_DS_AudioCodecChange(); });
  connect(ComboBox_DS_VideoCodec, &QComboBox::currentIndexChanged, this, [this] { ComboBox_DS_VideoCodecChange(); });
  connect(ComboBox_MuxerList, &QComboBox::currentIndexChanged, this, [this] { ComboBox_MuxerListChange(); });
  connect(ComboBox_FileSinkFilterlist, &QComboBox::currentIndexChanged, this, [this] { ComboBox_FileSinkFilterlistChange(); });
  for (const TConfigRow& r : ConfigRows()) {
    // The row belongs to the temporary array ConfigRows returned, which ends with the loop. The
    // lambda captures the list's pointer by value, so it stays usable for as long as the list
    // exists.
    QComboBox* list = r.List;
    connect(r.Button, &QPushButton::clicked, this, [this, list] { ShowPropertyPage_CategorizedFilter(list); });
    // A double click on the list opens the page too: on the list itself, or on its chosen item
    // where the style lays the open list over it.
    list->installEventFilter(this);
    list->view()->viewport()->installEventFilter(this);
  }
  connect(ComboBox_DS_AudioStreamConfig, &QComboBox::currentIndexChanged, this, [this](int I) {
    // InitializeForm and RefreshStreamConfigs set this list while IsInitializing is true; those
    // changes must not overwrite the remembered index, and both copy the resulting index into the
    // member themselves.
    if (IsInitializing) return;
    FAudioStreamConfigIndex = I;
    if (!FDialog || I < 0) return;
    // One place per technique number; a null entry marks a technique for which no audio
    // configuration is remembered. Example: for MP3 the number is 5, so the chosen index goes to
    // FormatIndex_DSAudioMP3Filters. The table has to keep the order and length of
    // TDSExportTechnique.
    int* slot[] = {nullptr, &FDialog->FormatIndex_DSAudioAVIFilters, nullptr, nullptr, &FDialog->FormatIndex_DSAudioMPGFilters,
                   &FDialog->FormatIndex_DSAudioMP3Filters, &FDialog->FormatIndex_DSAudioWAVFilters};
    if (int* s = slot[int(FTechnique)]) *s = I;
  });
  connect(ComboBox_DS_VideoStreamConfig, &QComboBox::currentIndexChanged, this, [this](int I) {
    if (IsInitializing) return;
    FVideoStreamConfigIndex = I;
    if (!FDialog || I < 0) return;
    // Two techniques have a list of video configurations of their own; for the others just
    // FVideoStreamConfigIndex changes.
    if (FTechnique == TDSExportTechnique::AVI20) FDialog->FormatIndex_DSVideoAVIFilters = I;
    if (FTechnique == TDSExportTechnique::MPG) FDialog->FormatIndex_DSVideoMPGFilters = I;
  });
  for (QCheckBox* b : {CheckBox_IncludeVideo, CheckBox_IncludeAudio})
    connect(b, &QCheckBox::clicked, this, [this] { CheckBox_IncludeExcludeVideoAudioClick(); });
  // Every audio choice applies at once: the mixer's format is set as the operator edits.
  for (QComboBox* c : {ComboBox_Audio_ChannelDownMixingMode, ComboBox_Audio_SampleFormat})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { On_Audio_FormatChange(); });
  // toggled also fires when code changes the box, unlike clicked. So loading the settings or
  // setting the stereo downmix brings the enabled state and the format up to date too.
  connect(CheckBox_AdjustAudioSettings, &QCheckBox::toggled, this, [this] {
    CheckBox_IncludeExcludeVideoAudioClick();
    On_Audio_FormatChange();
  });
  connect(MouseUpDownEdit_Audio_Samplerate, &QLineEdit::textChanged, this, [this](const QString& Text) {
    bool ok = false;
    const int rate = Text.trimmed().toInt(&ok);
    // A text that is no number is treated as the rate in use, so clearing the field while typing
    // changes nothing. With 48000 in use, "4410" already differs and the format is set at once,
    // then again when the last 0 makes it 44100.
    if (uint32_t(ok ? rate : int(WaveFormatEx_Used.Format.nSamplesPerSec)) != WaveFormatEx_Used.Format.nSamplesPerSec)
      On_Audio_FormatChange();
  });
  // activated is the operator's pick only.
  connect(ComboBox_Audio_ChannelMixingMode, &QComboBox::activated, this, [this](int Index) {
    if (Index == 1 && !IsProcessing && FEngine) FEngine->EditUserMatrix();
  });
  connect(SpeedButton_Audio_SetStereoDownmixing, &QPushButton::clicked, this, [this] { SpeedButton_Audio_SetStereoDownmixingClick(); });
  connect(SpeedButton_Audio_ProjectSettings_Infos, &QPushButton::clicked, this, [this] {
    if (!IsProcessing && FEngine) FEngine->EditProjectSoundSettings();
  });
  // Back from another window: the project's audio may have changed there.
  OnRefocus = [this](QObject*) {
    if (FEngine) SpeedButton_Audio_ProjectSettings_Infos->setText(FEngine->MixerOutputFormatDescription());
  };
  StartExportDialogIdle(this);
  connect(ComboBox_VideoSize, &QComboBox::currentTextChanged, this, [this] { AssignVideoSize(); });
  connect(CheckBox_AlignVideoSize, &QCheckBox::clicked, this, [this] { AssignVideoSize(); });
  connect(ComboBox_SizeAlignValue, &QComboBox::currentIndexChanged, this, [this] { AssignVideoSize(); });
  connect(ComboBox_SourceFormat, &QComboBox::currentIndexChanged, this, [this](int I) {
    // The index is -1 when a saved value does not fit the list; FSourceSurfaceFormat then keeps
    // the format it had.
    if (I >= 0 && I < int(std::size(kSourceFormats))) FSourceSurfaceFormat = kSourceFormats[I].D3D;
  });
  // Just VideoFPS is limited to 0.01 to 100; the field keeps what was typed. A text read as 250 is
  // exported at 100 frames per second.
  connect(MouseUpDownEdit_Framerate, &QLineEdit::textChanged, this,
          [this](const QString& T) { VideoFPS = std::clamp(FpsFromEditText(T, VideoFPS), 0.01, 100.0); });
  // Links a preset list to its edit field. activated comes with the operator's pick, also when the
  // same entry is picked again, and the field's own textChanged then does the work: picking
  // "29.97" writes the text, which in turn sets VideoFPS.
  auto preset = [this](QComboBox* Combo, QLineEdit* Edit) {
    connect(Combo, &QComboBox::activated, this, [Combo, Edit](int I) { Edit->setText(Combo->itemText(I).trimmed()); });
  };
  preset(ComboBox_Video_FPS_Presets, MouseUpDownEdit_Framerate);
  preset(ComboBox_AudioBufferSize_Presets, MouseUpDownEdit_AudioBufferSize);
  preset(Combobox_AMVideoCompression_Quality_Presets, MouseUpDownEdit_AMVideoCompression_Quality);
  // Outside the set-up only, and an empty item writes nothing.
  for (const auto& pair : {std::pair{ComboBox_ASF_Video_Bitrate_Presets, MouseUpDownEdit_ASF_Video_Bitrate},
                            std::pair{ComboBox_ASF_Video_Quality_Presets, MouseUpDownEdit_ASF_Video_Quality}}) {
    QComboBox* combo = pair.first;
    QLineEdit* edit = pair.second;
    connect(combo, &QComboBox::activated, this, [this, combo, edit](int I) {
      if (!IsInitializing && !combo->itemText(I).trimmed().isEmpty()) edit->setText(combo->itemText(I).trimmed());
    });
  }
  preset(ComboBox_AMVideoCompression_KeyframeInterval_Presets, MouseUpDownEdit_AMVideoCompression_KeyframeInterval);
  // The chosen encoder's defaults; nothing without an encoder that has them.
  connect(Button_AMVideoCompression_Default_Quality, &QPushButton::clicked, this, [this] {
    if (!Panel_AMVideoCompression->isVisible()) return;
    // An encoder without a known default leaves the field as it is. A default of 0 or less is
    // shown as "-1", the value that makes ApplyEncoderOptions keep its hands off the quality.
    if (const std::optional<double> q = DSDefaultVideoQuality(Factory(ComboBox_DS_VideoCodec)))
      MouseUpDownEdit_AMVideoCompression_Quality->setText(*q > 0 ? FloatToStrFixed(float(*q), true, 3, true) : QStringLiteral("-1"));
  });
  connect(Button_AMVideoCompression_Default_Keyframerate, &QPushButton::clicked, this, [this] {
    if (!Panel_AMVideoCompression->isVisible()) return;
    if (const std::optional<int> k = DSDefaultKeyframeInterval(Factory(ComboBox_DS_VideoCodec)))
      MouseUpDownEdit_AMVideoCompression_KeyframeInterval->setText(QString::number(*k));
  });
  // The preview may be switched while a run goes.
  connect(CheckBox_Preview, &QCheckBox::clicked, this, [this](bool On) {
    // Outside a run the box is not passed on here; its state simply stays in the widget.
    if (IsProcessing && FEngine) FEngine->SetPresentRenderedFrames(On);
  });
  connect(CheckBox_StretchToExtents, &QCheckBox::clicked, this, [this](bool On) {
    if (FEngine) FEngine->SetStretchOutput(On);
  });
  connect(Edit_AVI_Filename, &QLineEdit::textChanged, this, [this] {
    // The graph may have been built for the old file name, so a new name drops it. This also
    // happens when a technique switch changes the ending. During a run the graph is in use and
    // must stay.
    if (!IsInitializing && !IsProcessing) FGraph.CompleteClearGraph();
  });
  connect(Button_Browse_AVI_Filename, &QPushButton::clicked, this, [this] {
    // AssignVideoSize_Rekursion is true while AssignVideoSize works, so the file dialog, which
    // runs its own event loop, is not opened in the middle of a size change.
    if (IsProcessing || AssignVideoSize_Rekursion) return;
    TGlobal_streamingMEDIAObjectsManager* m = GlobalStreamingMediaObjectsManager();
    const QString filter = DSExportBrowseFilter(FTechnique, m ? m->OpenDialog_MediaFile() : QStringList{});
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Select AVI-file..."), Edit_AVI_Filename->text(),
                                                      filter + QStringLiteral(";;All files (*)"));
    // An empty name means the dialog was cancelled; the earlier name stays.
    if (!file.isEmpty()) Edit_AVI_Filename->setText(file);
  });
  for (QLineEdit* e : {MouseUpDownEdit_Area_From, MouseUpDownEdit_Area_To, MouseUpDownEdit_Area_Length})
    connect(e, &QLineEdit::textChanged, this, [this, e] {
      // The focus test tells the operator's typing from the values the timeline writes into the
      // same fields. Without it the once-a-second update would be sent back to the engine as an
      // edit.
      if (FEngine && e->hasFocus() && !AssignVideoSize_Rekursion) ExportAreaEdited(*FEngine, FArea, e);
    });
  // The form is the timer's parent, so the timer ends with it. The tick picks up area changes made
  // in the timeline while this window is open.
  auto* areaTimer = new QTimer(this);
  connect(areaTimer, &QTimer::timeout, this, [this] { UpdateAreaFromTimeline(); });
  areaTimer->start(1000);
  Edit_AVI_Filename->installEventFilter(this);
  Button_Teqnique[int(TDSExportTechnique::WMV)]->installEventFilter(this);
  FGraph.AddToInformations = [this](const QString& T) { AddToInformations(T, false); };
  // Without a log folder the graph gets no log file.
  if (!LogsFolder.isEmpty())
    FGraph.SetLogFile(LogsFolder + QLatin1Char('/') + ProgramName + QStringLiteral("_AVExport_DSFiltergraph_log.txt"));
  // This has to come before InitializeForm: AssignVideoSize, which runs in there, sets the
  // engine's back buffer size just when the engine's state has been taken over.
  TakeOver();
  InitializeForm();
  // Remembers the area as it stood when the window opened; the destructor hands both values to
  // RestoreExportArea.
  if (FEngine) FEngine->TimelineArea(Merker_AreaStart, Merker_AreaStop);
}

// Undoes what the constructor set up, while the widgets still exist, since Qt deletes child
// widgets later, in the base class. The area is restored first because that needs both the engine
// and the area fields. Last, the owner's pointer is cleared, so the owner does not delete this
// form again and can open a new one.
TForm_TrackbounceToAVI_DLG::~TForm_TrackbounceToAVI_DLG() {
  if (FEngine) RestoreExportArea(*FEngine, FArea, Merker_AreaStart, Merker_AreaStop);
  FGraph.CompleteClearGraph();
  FGraph.AddToInformations = nullptr;  // the information list goes before the chain
  GiveBack();
  if (FDialog && FDialog->Form_TrackbounceToAVI_DLG == this) FDialog->Form_TrackbounceToAVI_DLG = nullptr;
}

// Handles the double clicks that have no signal of their own. One on the file name opens the
// file's place and is passed on, so the field still selects text; one on the WMV button or an
// enabled element list is used up by returning true.
bool TForm_TrackbounceToAVI_DLG::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Edit_AVI_Filename && Event->type() == QEvent::MouseButtonDblClick && FEngine)
    FEngine->ShowFileInExplorer(Edit_AVI_Filename->text());
  if (Watched == Button_Teqnique[int(TDSExportTechnique::WMV)] && Event->type() == QEvent::MouseButtonDblClick) {
    // Queued, so the page opens after the button's double click has been dealt with and its modal
    // loop does not run inside the event filter.
    QMetaObject::invokeMethod(this, [this] { ShowAsfWriterConfiguration(); }, Qt::QueuedConnection);
    return true;
  }
  if (Event->type() == QEvent::MouseButtonDblClick)
    for (const TConfigRow& r : ConfigRows()) {
      QComboBox* c = r.List;
      if (Watched != c && Watched != c->view()->viewport()) continue;
      // A disabled list opens no page, as its "C" button is disabled too; the event goes on as
      // usual.
      if (!c->isEnabled()) return false;
      c->hidePopup();
      // After the click's own handling: the page's modal loop does not run inside the list's event.
      QMetaObject::invokeMethod(this, [this, c] { ShowPropertyPage_CategorizedFilter(c); }, Qt::QueuedConnection);
      return true;
    }
  return TForm_DododizeDLG::eventFilter(Watched, Event);
}

// FInfos holds the entries and also feeds the log; the list box is just a copy, emptied and filled
// again from it on each call. Lines added to the list box directly would vanish at the next call.
void TForm_TrackbounceToAVI_DLG::AddToInformations(const QString& Text, bool Clear) {
  FInfos.AddToInformations(Text, Clear);
  ListBox_Informations->clear();
  ListBox_Informations->addItems(FInfos.Entries());
}

// Records the engine's current state, so GiveBack can put it back, and does so once: a second call
// while it is taken over returns at once, or the saved state would be replaced by the changed one.
// setChecked fires no clicked signal, so showing the stretch state does not send it to the engine
// again.
void TForm_TrackbounceToAVI_DLG::TakeOver() {
  if (!FEngine || TakeOverStates.TakenOver()) return;
  TakeOverStates.Take(*FEngine, TForm_Export_toAudioVideoFile_DLG::OutputClientSize());
  CheckBox_StretchToExtents->setChecked(TakeOverStates.mStretchOutput);
}

void TForm_TrackbounceToAVI_DLG::GiveBack() {
  if (FEngine) TakeOverStates.GiveBack(*FEngine, false);
}

// Fills lists and fields from the settings and ends by choosing the saved technique as if it had
// been clicked. The steps depend on each other: element lists before the indexes into them, the
// audio fields before the audio format, and the technique after both.
void TForm_TrackbounceToAVI_DLG::InitializeForm() {
  IsInitializing = true;
  PushScreenCursor(Qt::BusyCursor);
  // A std::exception is logged and ends the loading early; because the cursor and IsInitializing
  // are reset after the catch, the window stays usable with what was loaded so far.
  try {
    SetInformations(QStringLiteral("Initializing elements..."));
    auto readIndex = [](const char* Key, int Default) { return GlobalSettings_ReadInteger(kSection, QLatin1String(Key), Default); };
    // An index that does not fit the list selects nothing. Unlike FillCombo this leaves signals
    // on, which is why it is used while IsInitializing is true.
    auto select = [](QComboBox* C, int Index) { C->setCurrentIndex(Index >= 0 && Index < C->count() ? Index : -1); };
    select(ComboBox_SourceFormat, readIndex("SourceSurfaceFormat", 0));

    // The lists belong to the owner, so a window opened a second time finds them ready. ListsBuilt
    // is set after the build has returned; if the build throws, the next window builds them again.
    if (FDialog && !FDialog->ListsBuilt) {
      TGlobal_streamingMEDIAObjectsManager* m = GlobalStreamingMediaObjectsManager();
      // Without a media objects manager there is nothing that could forbid an element, so each one
      // counts as usable.
      auto usable = [m](const QString& Name) { return !m || m->IsNotForbiddenFilter(Name, true); };
      // What is being examined, the list repainted at once: the first build tries every encoder.
      const QString heading = QStringLiteral("Initializing elements...");
      BuildDSExportLists(DSExportFactories(), FDialog->Lists, usable, [this, &heading](int Index, int Count, const QString& Name) {
        // A negative Index is the signal that the scan has ended; otherwise the list shows the
        // heading, the count and the name being examined.
        ListBox_EscapeInfo->clear();
        if (Index < 0) ListBox_EscapeInfo->addItems({heading, QStringLiteral("Scanning done")});
        else ListBox_EscapeInfo->addItems({heading, QStringLiteral("Scanning (%1 / %2): ").arg(Index).arg(Count), Name});
        ListBox_EscapeInfo->repaint();
      });
      FDialog->ListsBuilt = true;
    }
    if (FDialog) {
      TDSExportLists& L = FDialog->Lists;
      FillCombo(ComboBox_FileSinkFilterlist, L.FileSinks, readIndex("FileSinkIndex", -1));
      FillCombo(ComboBox_MuxerList, L.Muxers, readIndex("MuxerIndex", -1));
      // Nothing chosen yet: the plain file writer, and a muxer that writes a program stream to
      // its last pack.
      if (ComboBox_FileSinkFilterlist->currentIndex() < 0)
        select(ComboBox_FileSinkFilterlist, ComboBox_FileSinkFilterlist->findData(QStringLiteral("filesink")));
      // Runs through both names, so when both muxers are there the second, "avmux_dvd", stays
      // chosen. It acts just while no index is saved; a saved one has been selected by FillCombo
      // above.
      for (const char* m : {"avmux_vob", "avmux_dvd"})
        if (GlobalSettings_ReadInteger(kSection, QStringLiteral("MuxerIndex"), -1) < 0 && ComboBox_MuxerList->findData(QLatin1String(m)) >= 0)
          select(ComboBox_MuxerList, ComboBox_MuxerList->findData(QLatin1String(m)));
      FillCombo(ComboBox_DS_AudioCodec, L.DSAudio, readIndex("Audio_Used_DS_Codec", 0));
      FillCombo(ComboBox_DS_VideoCodec, L.DSVideo, readIndex("Video_Used_DS_Codec", 0));
      TTrackbounceToAVIDialog& D = *FDialog;
      // These indexes are kept per technique, so switching between AVI and MPG brings back the
      // encoder last chosen for each. FillEncoderCombos and RefreshStreamConfigs read them when
      // the technique is applied further down. The key names have to match those in WriteSettings.
      D.ItemIndex_DSVideoAVIFilters = readIndex("Video_Used_AVI_Codec", 0);
      // -1: never chosen; the MPG lists then take an MPEG encoder (FillEncoderCombos).
      D.ItemIndex_DSVideoMPGFilters = readIndex("Video_Used_MPG_Codec", -1);
      D.ItemIndex_DSAudioAVIFilters = readIndex("Audio_Used_AVI_Codec", 0);
      D.ItemIndex_DSAudioMPGFilters = readIndex("Audio_Used_MPG_Codec", -1);
      D.ItemIndex_DSAudioMP3Filters = readIndex("Audio_Used_MP3_Codec", 0);
      D.ItemIndex_DSAudioWAVFilters = readIndex("Audio_Used_WAV_Codec", 0);
      D.FormatIndex_DSAudioAVIFilters = readIndex("FormatIndex_DSAudioAVIFilters", 0);
      D.FormatIndex_DSAudioMPGFilters = readIndex("FormatIndex_DSAudioMPGFilters", 0);
      D.FormatIndex_DSAudioMP3Filters = readIndex("FormatIndex_DSAudioMP3Filters", 0);
      D.FormatIndex_DSAudioWAVFilters = readIndex("FormatIndex_DSAudioWAVFilters", 0);
      D.FormatIndex_DSVideoAVIFilters = readIndex("FormatIndex_DSVideoAVIFilters", 0);
      D.FormatIndex_DSVideoMPGFilters = readIndex("FormatIndex_DSVideoMPGFilters", 0);
      D.ElementSettings = DSElementSettingsFromText(GlobalSettings_ReadString(kSection, QStringLiteral("ElementSettings"), QString()));
    }
    select(ComboBox_ASF_Audio_Codec, readIndex("Audio_Used_ASF_Codec", 0));
    select(ComboBox_ASF_Video_Codec, readIndex("Video_Used_ASF_Codec", 0));
    if (FEngine) {
      SpeedButton_Audio_ProjectSettings_Infos->setText(FEngine->MixerOutputFormatDescription());
      ComboBox_Audio_ChannelMixingMode->setCurrentIndex(std::clamp(FEngine->ChannelModeOfPlayer0(), 0, 2));
    }
    auto text = [](const char* Key, const QString& Default) { return GlobalSettings_ReadString(kSection, QLatin1String(Key), Default); };
    MouseUpDownEdit_ASF_Video_Quality->setText(text("Video_Used_ASF_Quality", QStringLiteral("100")));
    MouseUpDownEdit_ASF_Video_Bitrate->setText(text("Video_Used_ASF_Bitrate", QStringLiteral("3000")));
    MouseUpDownEdit_AMVideoCompression_Quality->setText(text("AMVideoCompression_Quality", QStringLiteral("-1")));
    MouseUpDownEdit_AMVideoCompression_KeyframeInterval->setText(text("AMVideoCompression_KeyframeInterval", QStringLiteral("-1")));

    QString size = text("VideoSize", ComboBox_VideoSize->itemText(0)).toLower();
    // A size text without an "x" names no width and height, so the current client size of the
    // output window is taken, for example "1280x720".
    if (!size.contains(QLatin1Char('x'))) {
      const QSize client = TForm_Export_toAudioVideoFile_DLG::OutputClientSize();
      size = QStringLiteral("%1x%2").arg(client.width()).arg(client.height());
    }
    ComboBox_VideoSize->setEditText(size);

    QString file = text("FileName", QString());
    if (file.isEmpty()) file = ExportFolder + QStringLiteral("/untitled lumaVISO Video.avi");
    Edit_AVI_Filename->setText(file);
    CheckBox_IncludeVideo->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("Video_Included"), true));
    CheckBox_AlignVideoSize->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("VideoAlignSize"), true));
    select(ComboBox_SizeAlignValue, readIndex("VideoAlignValue_Index", 3));
    // The saved rate passes the same limits as a typed one, so a damaged setting cannot give a
    // rate of 0.
    VideoFPS = std::clamp(GlobalSettings_ReadFloat(kSection, QStringLiteral("FPS"), 30.0), 0.01, 100.0);
    MouseUpDownEdit_Framerate->setText(FpsText(VideoFPS));
    // Sorted as texts, as the list box sorts them.
    QStringList buffers{"96", "100", "200", "500", "1000", "2000"};
    // Text order compares character by character, so the list reads 100, 1000, 200, 2000, 500, 96.
    buffers.sort();
    ComboBox_AudioBufferSize_Presets->clear();
    ComboBox_AudioBufferSize_Presets->addItems(buffers);
    AVIVideoStreamOptions = TAVI10VideoOptions{uint32_t(readIndex("VideoCompressOptions_fccHandler", 0))};
    // Handler 0 means no compressor was chosen; the remaining options then keep their defaults,
    // just as WriteSettings stores zeros for them.
    if (AVIVideoStreamOptions.fccHandler != 0) {
      AVIVideoStreamOptions.dwKeyFrameEvery = readIndex("VideoCompressOptions_dwKeyFrameEvery", 0);
      AVIVideoStreamOptions.dwQuality = readIndex("VideoCompressOptions_dwQuality", 0);
      AVIVideoStreamOptions.dwBytesPerSecond = readIndex("VideoCompressOptions_dwBytesPerSecond", 0);
      AVIVideoStreamOptions.dwFlags = readIndex("VideoCompressOptions_dwFlags", 0);
      AVIVideoStreamOptions.dwInterleaveEvery = readIndex("VideoCompressOptions_dwInterleaveEvery", 0);
    }
    CheckBox_IncludeAudio->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("Audio_Included"), true));
    // The whole name, cut to the 128 characters the chooser's buffer held.
    AVIAudioCompressorPreset = text("AudioCompressor_PresetName", QString()).left(128);
    const TWAVEFORMATEXTENSIBLE mixer = FEngine ? FEngine->MixerFormat() : TWAVEFORMATEXTENSIBLE{};
    MouseUpDownEdit_AudioBufferSize->setText(
        QString::number(readIndex("Audio_BuffersizeMS", FEngine ? FEngine->MixerBlockSizeMS() : 96)));
    // Order of preference: the saved text, the mixer's rate, and 44100 when the mixer reports 0 or
    // there is no engine.
    MouseUpDownEdit_Audio_Samplerate->setText(
        text("Audio_Samplerate", QString::number(mixer.Format.nSamplesPerSec ? mixer.Format.nSamplesPerSec : 44100)));
    select(ComboBox_Audio_ChannelDownMixingMode, readIndex("Audio_ChannelDownMixingMode", ComboBox_Audio_ChannelDownMixingMode->currentIndex()));
    select(ComboBox_Audio_ChannelMixingMode, readIndex("Audio_ChannelMixingMode", ComboBox_Audio_ChannelMixingMode->currentIndex()));
    select(ComboBox_Audio_SampleFormat, readIndex("Audio_SampleFormat", ComboBox_Audio_SampleFormat->currentIndex()));
    CheckBox_AdjustAudioSettings->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("Audio_AdjustSettings"), false));
    for (QPushButton* b : Button_Teqnique) b->setEnabled(true);
    // Needed although setting the size text above has already run it: at that moment the alignment
    // box and value were not yet loaded, and setChecked fires no clicked signal that would do the
    // sum again.
    AssignVideoSize();
    const int t = readIndex("Teqnique", 1);
    // Numbers 0 to 5 are taken as they are and anything else becomes WAV, so a stored 6 and a
    // damaged -1 both give WAV.
    const TDSExportTechnique technique = t >= 0 && t <= 5 ? TDSExportTechnique(t) : TDSExportTechnique::WAV;
    Button_Teqnique[int(technique)]->setChecked(true);
    // With the flag off, RefreshStreamConfigs takes the configuration indexes remembered for this
    // technique; with it on, it would use the form's own, which are not loaded yet.
    IsInitializing = false;  // the technique handler runs as on a click
    Button_Teqnique_Click(technique);
    // On again, so that setting the two configuration lists below is not taken for the operator's
    // choice and written to the remembered indexes.
    IsInitializing = true;
    const int a = readIndex("AudioStreamConfigIndex", -1), v = readIndex("VideoStreamConfigIndex", -1);
    if (a >= 0 && a < ComboBox_DS_AudioStreamConfig->count()) ComboBox_DS_AudioStreamConfig->setCurrentIndex(a);
    if (v >= 0 && v < ComboBox_DS_VideoStreamConfig->count()) ComboBox_DS_VideoStreamConfig->setCurrentIndex(v);
    // The lists' handlers returned early because of IsInitializing, so the members are brought in
    // line by hand.
    FAudioStreamConfigIndex = ComboBox_DS_AudioStreamConfig->currentIndex();
    FVideoStreamConfigIndex = ComboBox_DS_VideoStreamConfig->currentIndex();
    On_Audio_FormatChange();
    CheckBox_IncludeExcludeVideoAudioClick();
    UpdateConfigButtons();
    SetInformations(QStringLiteral("Ready..."));
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("Audio/Video export set-up: ") + QString::fromUtf8(e.what()), true, false, kLogTag);
  }
  PopScreenCursor();
  IsInitializing = false;
}

// Saves what InitializeForm reads, key by key; a key renamed here must be renamed there as well.
// FormClose calls it while the widgets and the owner's values are still in place.
void TForm_TrackbounceToAVI_DLG::WriteSettings() {
  auto i = [](const char* K, int V) { GlobalSettings_WriteInteger(kSection, QLatin1String(K), V); };
  auto s = [](const char* K, const QString& V) { GlobalSettings_WriteString(kSection, QLatin1String(K), V); };
  auto b = [](const char* K, bool V) { GlobalSettings_WriteBool(kSection, QLatin1String(K), V); };
  s("FileName", Edit_AVI_Filename->text());
  const int down = GroupBox_Teqnique->checkedId();
  // checkedId is -1 when no button is down; 0 is stored then, so that the next start does not take
  // the negative number for WAV.
  i("Teqnique", down < 0 ? 0 : down);
  i("SourceSurfaceFormat", ComboBox_SourceFormat->currentIndex());
  i("Audio_Used_DS_Codec", ComboBox_DS_AudioCodec->currentIndex());
  i("Video_Used_DS_Codec", ComboBox_DS_VideoCodec->currentIndex());
  i("Audio_Used_ASF_Codec", ComboBox_ASF_Audio_Codec->currentIndex());
  i("Video_Used_ASF_Codec", ComboBox_ASF_Video_Codec->currentIndex());
  // Without an owner the values of a fresh object are written, so the code below needs no test for
  // null at each line.
  TTrackbounceToAVIDialog none;
  const TTrackbounceToAVIDialog& D = FDialog ? *FDialog : none;
  i("Video_Used_AVI_Codec", D.ItemIndex_DSVideoAVIFilters);
  i("Video_Used_MPG_Codec", D.ItemIndex_DSVideoMPGFilters);
  i("Audio_Used_AVI_Codec", D.ItemIndex_DSAudioAVIFilters);
  i("Audio_Used_MPG_Codec", D.ItemIndex_DSAudioMPGFilters);
  i("Audio_Used_MP3_Codec", D.ItemIndex_DSAudioMP3Filters);
  i("Audio_Used_WAV_Codec", D.ItemIndex_DSAudioWAVFilters);
  i("FormatIndex_DSAudioAVIFilters", D.FormatIndex_DSAudioAVIFilters);
  i("FormatIndex_DSAudioMPGFilters", D.FormatIndex_DSAudioMPGFilters);
  i("FormatIndex_DSAudioMP3Filters", D.FormatIndex_DSAudioMP3Filters);
  i("FormatIndex_DSAudioWAVFilters", D.FormatIndex_DSAudioWAVFilters);
  i("FormatIndex_DSVideoAVIFilters", D.FormatIndex_DSVideoAVIFilters);
  i("FormatIndex_DSVideoMPGFilters", D.FormatIndex_DSVideoMPGFilters);
  s("Video_Used_ASF_Quality", MouseUpDownEdit_ASF_Video_Quality->text());
  s("Video_Used_ASF_Bitrate", MouseUpDownEdit_ASF_Video_Bitrate->text());
  s("AMVideoCompression_Quality", MouseUpDownEdit_AMVideoCompression_Quality->text());
  s("AMVideoCompression_KeyframeInterval", MouseUpDownEdit_AMVideoCompression_KeyframeInterval->text());
  i("FileSinkIndex", ComboBox_FileSinkFilterlist->currentIndex());
  i("MuxerIndex", ComboBox_MuxerList->currentIndex());
  i("AudioStreamConfigIndex", ComboBox_DS_AudioStreamConfig->currentIndex());
  i("VideoStreamConfigIndex", ComboBox_DS_VideoStreamConfig->currentIndex());
  b("Video_Included", CheckBox_IncludeVideo->isChecked());
  s("VideoSize", ComboBox_VideoSize->currentText());
  b("VideoAlignSize", CheckBox_AlignVideoSize->isChecked());
  i("VideoAlignValue_Index", ComboBox_SizeAlignValue->currentIndex());
  GlobalSettings_WriteFloat(kSection, QStringLiteral("FPS"), VideoFPS);
  // Without a compressor the other options mean nothing: all zero.
  const TAVI10VideoOptions o = AVIVideoStreamOptions.fccHandler ? AVIVideoStreamOptions : TAVI10VideoOptions{};
  i("VideoCompressOptions_fccHandler", int(o.fccHandler));
  i("VideoCompressOptions_dwKeyFrameEvery", o.dwKeyFrameEvery);
  i("VideoCompressOptions_dwQuality", o.dwQuality);
  i("VideoCompressOptions_dwBytesPerSecond", o.dwBytesPerSecond);
  i("VideoCompressOptions_dwFlags", o.dwFlags);
  i("VideoCompressOptions_dwInterleaveEvery", o.dwInterleaveEvery);
  b("Audio_Included", CheckBox_IncludeAudio->isChecked());
  s("AudioCompressor_PresetName", AVIAudioCompressorPreset);
  s("Audio_Samplerate", MouseUpDownEdit_Audio_Samplerate->text());
  // Text that is no number is stored as 0; Choices raises such a value to 1 ms before it is used.
  i("Audio_BuffersizeMS", MouseUpDownEdit_AudioBufferSize->text().trimmed().toInt());
  i("Audio_ChannelDownMixingMode", ComboBox_Audio_ChannelDownMixingMode->currentIndex());
  i("Audio_ChannelMixingMode", ComboBox_Audio_ChannelMixingMode->currentIndex());
  i("Audio_SampleFormat", ComboBox_Audio_SampleFormat->currentIndex());
  b("Audio_AdjustSettings", CheckBox_AdjustAudioSettings->isChecked());
  s("ElementSettings", DSElementSettingsText(D.ElementSettings));
}

// Settings are written first, while the choices stand. The graph goes before GiveBack, so the
// dialog's elements are gone when the engine returns to its earlier state. Clearing the owner's
// pointer at the end lets Execute open a new window even if this object still exists for a while.
void TForm_TrackbounceToAVI_DLG::FormClose(QObject* Sender, TCloseAction& Action) {
  TForm_DododizeDLG::FormClose(Sender, Action);
  WriteSettings();
  FGraph.CompleteClearGraph();
  GiveBack();
  // The transport goes on as it was; a seek away and back puts the sound in step with it again.
  if (FEngine && !ProgramNotRunning.load()) {
    const int64_t position = FEngine->TransportPosition();
    FEngine->SetTransportPosition(0);
    FEngine->SetTransportPosition(position);
  }
  if (FDialog && FDialog->Form_TrackbounceToAVI_DLG == this) FDialog->Form_TrackbounceToAVI_DLG = nullptr;
}

// While a run goes, closing the window is turned into a request to stop it: UserBreak is set and
// the close is refused. The operator closes again once the run has ended.
void TForm_TrackbounceToAVI_DLG::FormCloseQuery(QObject* Sender, bool& CanClose) {
  if (IsProcessing) {
    SetModalResult(mrNone);
    UserBreak = true;
    CanClose = false;
    return;
  }
  TForm_DododizeDLG::FormCloseQuery(Sender, CanClose);
}

// Outside a run the button closes the window. During one it asks first, and just a Yes sets
// UserBreak; with another answer, or none before the question times out as something else, the run
// goes on.
void TForm_TrackbounceToAVI_DLG::Button_CANCELClick() {
  if (!IsProcessing) {
    close();
    return;
  }
  SetModalResult(mrNone);
  if (TORVDialogWithTimeOut::MessageBox(QStringLiteral("Do you want to cancel the trackbouncing?"),
                                        QStringLiteral("You pressed the Cancel button"), MB_YESNO, 20000) == IDYES)
    UserBreak = true;
}

// Returns the place itself, so callers can both read and assign the index of the current
// technique; FTechnique must already be the new one. Techniques without a remembered encoder, and
// a form without an owner, share one scratch variable: writing to it is harmless and its value has
// no meaning.
int& TForm_TrackbounceToAVI_DLG::RememberedAudioIndex() {
  static int scratch = 0;
  if (!FDialog) return scratch;
  switch (FTechnique) {
    case TDSExportTechnique::AVI20: return FDialog->ItemIndex_DSAudioAVIFilters;
    case TDSExportTechnique::MPG: return FDialog->ItemIndex_DSAudioMPGFilters;
    case TDSExportTechnique::WAV: return FDialog->ItemIndex_DSAudioWAVFilters;
    case TDSExportTechnique::MP3: return FDialog->ItemIndex_DSAudioMP3Filters;
    default: return scratch;
  }
}

// The counterpart for video, where just AVI 2.0 and MPG remember an encoder.
int& TForm_TrackbounceToAVI_DLG::RememberedVideoIndex() {
  static int scratch = 0;
  if (!FDialog) return scratch;
  if (FTechnique == TDSExportTechnique::AVI20) return FDialog->ItemIndex_DSVideoAVIFilters;
  if (FTechnique == TDSExportTechnique::MPG) return FDialog->ItemIndex_DSVideoMPGFilters;
  return scratch;
}

// Brings the window in line with a technique. FTechnique is set first because the functions called
// below read it. Encoder lists come before the enabled state, and that before the configurations,
// since StreamConfigurations links nothing for a hidden panel or a disabled list.
void TForm_TrackbounceToAVI_DLG::Button_Teqnique_Click(TDSExportTechnique T) {
  if (IsProcessing) return;
  FTechnique = T;
  if (QAbstractButton* b = GroupBox_Teqnique->button(int(T)); b && !b->isChecked()) b->setChecked(true);
  // The graph was put together for the previous technique; it goes before new encoders are linked.
  FGraph.CompleteClearGraph();
  const bool mpg = T == TDSExportTechnique::MPG, avi = T == TDSExportTechnique::AVI20;
  GroupBox_MPG_FileSinkFilter->setVisible(mpg);
  Panel_DS_Audio_Codec->setVisible(avi || mpg || T == TDSExportTechnique::MP3 || T == TDSExportTechnique::WAV);
  Panel_DS_Video_Codec->setVisible(avi || mpg);
  Panel_ASF_Video_Settings->setVisible(T == TDSExportTechnique::WMV);
  Panel_ASF_Audio_Settings->setVisible(T == TDSExportTechnique::WMV || T == TDSExportTechnique::WMA);
  const bool video = IsVideoTechnique(T);
  CheckBox_IncludeVideo->setEnabled(video);
  // Must be set before CheckBox_IncludeExcludeVideoAudioClick, which reads it to enable or disable
  // the video widgets.
  CheckBox_IncludeVideo->setProperty("Tag", video ? 1 : 0);
  CheckBox_IncludeExcludeVideoAudioClick();
  FillEncoderCombos();
  ApplyEncoderPreparation();
  RefreshStreamConfigs();
  Edit_AVI_Filename->setText(SetFileExtensionForTechnique(Edit_AVI_Filename->text(), T));
}

// Puts the encoders that suit the current technique into the two codec lists and selects the
// remembered ones. AVI 1.0, WMV and WMA have no such lists and leave them unchanged. As FillCombo
// blocks signals, the caller has to follow up with the enabled state and the configurations.
void TForm_TrackbounceToAVI_DLG::FillEncoderCombos() {
  if (!FDialog) return;
  // The earlier value is put back at the end instead of false, because the function can also run
  // while the flag is already set by a caller.
  const bool was = IsInitializing;
  IsInitializing = true;  // filling is no user choice
  TDSExportLists& L = FDialog->Lists;
  TTrackbounceToAVIDialog& D = *FDialog;
  switch (FTechnique) {
    case TDSExportTechnique::AVI20:
      FillCombo(ComboBox_DS_AudioCodec, L.DSAudio, D.ItemIndex_DSAudioAVIFilters);
      FillCombo(ComboBox_DS_VideoCodec, L.DSVideo, D.ItemIndex_DSVideoAVIFilters);
      break;
    case TDSExportTechnique::MPG: {
      // What the chosen muxer cannot take is not offered: it would stop the run at its first frame.
      const QString mux = Factory(ComboBox_MuxerList);
      const TDSFilterList audio = DSListForMuxer(L, L.DSAudioMPG, mux, false), video = DSListForMuxer(L, L.DSVideoMPG, mux, true);
      // No MPEG muxer takes raw streams: a first use starts with MPEG video and MPEG audio.
      if (D.ItemIndex_DSAudioMPGFilters < 0) D.ItemIndex_DSAudioMPGFilters = DSFirstUseMPGEntry(audio, false);
      // The index found is written to the owner, so the first-use choice is remembered from then
      // on and saved with the settings like one made by hand.
      if (D.ItemIndex_DSVideoMPGFilters < 0) D.ItemIndex_DSVideoMPGFilters = DSFirstUseMPGEntry(video, true);
      FillCombo(ComboBox_DS_AudioCodec, audio, D.ItemIndex_DSAudioMPGFilters);
      FillCombo(ComboBox_DS_VideoCodec, video, D.ItemIndex_DSVideoMPGFilters);
      break;
    }
    case TDSExportTechnique::WAV: FillCombo(ComboBox_DS_AudioCodec, L.DSAudioWAV, D.ItemIndex_DSAudioWAVFilters); break;
    case TDSExportTechnique::MP3: FillCombo(ComboBox_DS_AudioCodec, L.DSAudioMP3, D.ItemIndex_DSAudioMP3Filters); break;
    default: break;
  }
  IsInitializing = was;
}

void TForm_TrackbounceToAVI_DLG::ComboBox_DS_AudioCodecChange() {
  // Done even during set-up, because the button's state depends on the element now chosen and not
  // on who chose it.
  UpdateConfigButtons();
  if (IsInitializing) return;
  // Assigns through the reference, so the index lands with the current technique: a pick under MPG
  // leaves the one for AVI 2.0 as it was.
  RememberedAudioIndex() = ComboBox_DS_AudioCodec->currentIndex();
  FAudioStreamConfigIndex = 0;
  RefreshStreamConfigs();
}

void TForm_TrackbounceToAVI_DLG::ComboBox_DS_VideoCodecChange() {
  UpdateConfigButtons();
  if (IsInitializing) return;
  RememberedVideoIndex() = ComboBox_DS_VideoCodec->currentIndex();
  FVideoStreamConfigIndex = 0;
  RefreshStreamConfigs();
}

void TForm_TrackbounceToAVI_DLG::ComboBox_MuxerListChange() {
  if (IsInitializing) return;
  if (FTechnique == TDSExportTechnique::MPG && FDialog) {
    // The encoder lists follow the muxer; a choice it takes stays chosen, another falls back to none.
    const QString audio = Factory(ComboBox_DS_AudioCodec), video = Factory(ComboBox_DS_VideoCodec);
    FillEncoderCombos();
    // Looks the encoder up by factory name, because its row can move when the list is filtered for
    // another muxer: row 4 before may be row 2 now. An encoder that is gone gives -1 and falls
    // back to row 0. In an empty list the index stays -1, which FillEncoderCombos takes as a first
    // use next time. Signals are blocked, so the index is stored here by hand.
    const auto keep = [](QComboBox* C, const QString& Chosen, int& Remembered) {
      const int at = Chosen.isEmpty() ? 0 : C->findData(Chosen);
      const QSignalBlocker block(C);
      C->setCurrentIndex(at >= 0 ? at : 0);
      Remembered = C->currentIndex();
    };
    keep(ComboBox_DS_AudioCodec, audio, RememberedAudioIndex());
    keep(ComboBox_DS_VideoCodec, video, RememberedVideoIndex());
    // Called once after both lists are settled, so the encoders are linked again one time and not
    // once per list.
    RefreshStreamConfigs();
  }
  ApplyEncoderPreparation();
}

void TForm_TrackbounceToAVI_DLG::ComboBox_FileSinkFilterlistChange() {
  if (IsInitializing) return;
  ApplyEncoderPreparation();
}

// A muxer or writer that takes the streams as they are leaves no place for separate encoders.
void TForm_TrackbounceToAVI_DLG::ApplyEncoderPreparation() {
  // Both start as enabled, and the tests apply to MPG alone; for the other techniques this
  // switches the lists back on. A file sink element with two or more pad templates rules out muxer
  // and encoders; a muxer with two or more fixed sink pads rules out the encoders. Example: a sink
  // with one template and a muxer with two fixed sink pads leave the muxer list on and the encoder
  // lists off.
  bool encoders = true, muxer = true;
  if (FTechnique == TDSExportTechnique::MPG && FDialog) {
    const QString sink = Factory(ComboBox_FileSinkFilterlist);
    const QString mux = Factory(ComboBox_MuxerList);
    for (const TDSFactoryInfo& f : FDialog->Lists.FactoryInfos) {
      if (!sink.isEmpty() && f.Name == sink && f.PadTemplates >= 2) muxer = encoders = false;
      if (muxer && !mux.isEmpty() && f.Name == mux && f.AlwaysSinkPads >= 2) encoders = false;
    }
  }
  ComboBox_MuxerList->setEnabled(muxer);
  ComboBox_DS_AudioCodec->setEnabled(encoders);
  ComboBox_DS_VideoCodec->setEnabled(encoders);
  // Comes last because a "C" button is enabled just when its list is.
  UpdateConfigButtons();
}

// Ties each element list to its "C" button and its two texts: Role goes into the information line
// and Title heads the settings page. The rows hold plain pointers to the form's widgets and own
// nothing; signal set-up, event filter, button state and page all work from this one table.
std::array<TForm_TrackbounceToAVI_DLG::TConfigRow, 4> TForm_TrackbounceToAVI_DLG::ConfigRows() const {
  return {TConfigRow{ComboBox_MuxerList, Button_Config_Muxer, "muxer", "Multiplexer"},
          TConfigRow{ComboBox_FileSinkFilterlist, Button_Config_FileSink, "file sink", "File sink"},
          TConfigRow{ComboBox_DS_AudioCodec, Button_ConfigureAudioEncoder, "audio encoder", "Audio Encoder"},
          TConfigRow{ComboBox_DS_VideoCodec, Button_ConfigureVideoEncoder, "video encoder", "Video Encoder"}};
}

void TForm_TrackbounceToAVI_DLG::UpdateConfigButtons() {
  for (const TConfigRow& r : ConfigRows()) {
    const QString factory = Factory(r.List);
    bool offers = false;
    if (FDialog && !factory.isEmpty()) {
      // Whether an element offers settings is asked once per factory name and kept with the owner,
      // so a later selection, also in a window opened later, finds the answer in the map.
      const auto known = FDialog->OffersSettings.find(factory);
      offers = known != FDialog->OffersSettings.end() ? known->second
                                                      : (FDialog->OffersSettings[factory] = ReadPropertysFromFilter(factory));
    }
    r.Button->setEnabled(offers && r.List->isEnabled());
  }
}

// Opens the settings page of the Windows Media muxer. It works on the element in the dialog's
// graph, built from the current choices, and not on a factory name as the other lists do. Returns
// false when a run goes, no muxer could be had or the page was not confirmed; the kept values then
// stay unchanged.
bool TForm_TrackbounceToAVI_DLG::ShowAsfWriterConfiguration() {
  if (!FDialog || IsProcessing) return false;
  GstElement* mux = FGraph.AsfWriterMuxer(Choices());
  if (!mux) return false;
  const QString factory = QString::fromLatin1(kAsfMuxer);
  const auto kept = FDialog->ElementSettings.find(factory);
  TElementSettings values = kept != FDialog->ElementSettings.end() ? kept->second : TElementSettings{};
  if (!ExecuteElementSettingsPage(mux, QStringLiteral("ASF writer"), values, this)) return false;
  // No values means defaults, so the entry is removed instead of stored empty. Choices reads this
  // entry for WMV and WMA alike.
  if (values.empty()) FDialog->ElementSettings.erase(factory);
  else FDialog->ElementSettings[factory] = values;
  return true;
}

// Opens the settings page for the element chosen in one of the four lists and keeps the values
// under the element's factory name, so two encoders have separate settings and one used by several
// techniques shares them.
bool TForm_TrackbounceToAVI_DLG::ShowPropertyPage_CategorizedFilter(QComboBox* Sender) {
  // Only the four lists are accepted.
  const std::array<TConfigRow, 4> rows = ConfigRows();
  const auto what = std::find_if(rows.begin(), rows.end(), [Sender](const TConfigRow& R) { return Sender && R.List == Sender; });
  // For a list that is not in the table the factory name stays empty, and the test below returns.
  // That is what makes the later use of what->Title and what->Role valid, since the iterator would
  // otherwise point past the last row.
  const QString factory = what != rows.end() ? Factory(Sender) : QString();
  if (!FDialog || IsProcessing || factory.isEmpty()) return false;
  const auto kept = FDialog->ElementSettings.find(factory);
  TElementSettings values = kept != FDialog->ElementSettings.end() ? kept->second : TElementSettings{};
  if (!ExecuteElementSettingsPage(factory, QLatin1String(what->Title), values, this)) return false;
  if (values.empty()) FDialog->ElementSettings.erase(factory);
  else FDialog->ElementSettings[factory] = values;
  // Gives a line such as "Settings of muxer[Name]: a=1, b=2", or "defaults" after the bracket when
  // nothing was set.
  QStringList shown;
  for (const auto& [name, value] : values) shown << name + QLatin1Char('=') + value;
  SetInformations(QStringLiteral("Settings of ") + QLatin1String(what->Role) + QLatin1Char('[') + Sender->currentText().trimmed() +
                  QStringLiteral("]: ") + (shown.isEmpty() ? QStringLiteral("defaults") : shown.join(QStringLiteral(", "))));
  // The encoder in the dialog's graph is made anew with them, and offers its configurations again.
  if (Sender == ComboBox_DS_AudioCodec || Sender == ComboBox_DS_VideoCodec) RefreshStreamConfigs();
  return true;
}

// Lists the output formats the chosen encoder can give in the current graph. Item 0 stands for no
// fixed format, and Choices passes a text on just for an index above 0. Asking is no mere lookup:
// it links the source to the encoder in FGraph, and RefreshStreamConfigs relies on the element
// left there.
QStringList TForm_TrackbounceToAVI_DLG::StreamConfigurations(bool Video) {
  QStringList out{Video ? QStringLiteral("None") : QStringLiteral("- None -")};
  QComboBox* codec = Video ? ComboBox_DS_VideoCodec : ComboBox_DS_AudioCodec;
  QWidget* panel = Video ? Panel_DS_Video_Codec : Panel_DS_Audio_Codec;
  // isVisibleTo(this) asks whether the panel would show if the form did. isVisible would be false
  // as long as the window is not on screen, and the lists would stay empty during the set-up.
  if (IsProcessing || Factory(codec).isEmpty() || !panel->isVisibleTo(this) || !codec->isEnabled()) return out;
  const HRESULT hr = FGraph.ConnectSourceToEncoder(Choices(), Video);
  AddToInformations((Video ? QStringLiteral("\r\nConnect video codec[") : QStringLiteral("\r\nConnect audio codec[")) +
                        codec->currentText().trimmed() + QStringLiteral("]:") + DSExportResultText(hr),
                    false);
  GstElement* e = Video ? FGraph.VideoEncoderElement() : FGraph.AudioEncoderElement();
  if (FAILED(hr) || !e) return out;
  // GStreamer returns a reference of its own for the pad and for the queried caps; Adopt takes
  // each over, so it is released at the end of the block. An element without a pad named "src"
  // yields item 0 alone.
  if (const gstown::TPad src{gstown::Adopt, gst_element_get_static_pad(e, "src")}) {
    const gstown::TCaps caps(gstown::Adopt, gst_pad_query_caps(src.get(), nullptr));
    // Audio configurations follow the rate and channels the run delivers.
    gstown::TCaps input;
    // Caps used as a carrier for two numbers. The name "x" matters to nobody, because the loop
    // below compares the fields "rate" and "channels" and not the structure names. With no rate
    // known yet, the list is left unfiltered.
    if (!Video && WaveFormatEx_Used.Format.nSamplesPerSec > 0)
      input = gstown::TCaps(gstown::Adopt, gst_caps_new_simple("x", "rate", G_TYPE_INT, int(WaveFormatEx_Used.Format.nSamplesPerSec),
                                                               "channels", G_TYPE_INT, int(WaveFormatEx_Used.Format.nChannels), nullptr));
    for (guint i = 0; caps && i < gst_caps_get_size(caps.get()); ++i) {
      // A copy, because the structure belongs to the caps and is narrowed below.
      const gstown::TStructure owned(gstown::Adopt, gst_structure_copy(gst_caps_get_structure(caps.get(), i)));
      GstStructure* s = owned.get();
      bool fits = true;
      if (input) {
        const GstStructure* in = gst_caps_get_structure(input.get(), 0);
        for (const char* field : {"rate", "channels"}) {
          const GValue* want = gst_structure_get_value(in, field);
          const GValue* have = gst_structure_get_value(s, field);
          // A structure that does not mention the field sets no limit on it, so it still fits.
          if (!have) continue;
          GValue both = G_VALUE_INIT;
          // Keeps what both sides allow. With 44100 Hz delivered, an encoder's range of 8000 to
          // 48000 shrinks to 44100, while a list of 32000 and 48000 has nothing in common and
          // drops the entry. The value is filled on success alone, so it is unset on that path and
          // not before the break.
          if (!gst_value_intersect(&both, have, want)) {
            fits = false;
            break;
          }
          gst_structure_set_value(s, field, &both);
          g_value_unset(&both);
        }
      }
      if (fits) out << QString::fromUtf8(gstown::TText(gstown::Adopt, gst_structure_to_string(s)).get());
    }
  }
  return out;
}

// Links the chosen encoders anew and fills both configuration lists with what they offer, then
// decides whether the quality and key frame panel is shown. The flag keeps the list handlers quiet
// meanwhile, and its earlier value is put back at the end.
void TForm_TrackbounceToAVI_DLG::RefreshStreamConfigs() {
  const bool was = IsInitializing;
  IsInitializing = true;
  auto fill = [](QComboBox* C, const QStringList& Items, int Index) {
    const QSignalBlocker block(C);
    C->clear();
    C->addItems(Items);
    // An index that no longer fits falls back to 0, the entry for no fixed format, and not to -1
    // as in FillCombo; item 0 is there whatever StreamConfigurations finds.
    C->setCurrentIndex(Index >= 0 && Index < C->count() ? Index : 0);
  };
  int audio = FAudioStreamConfigIndex, video = FVideoStreamConfigIndex;
  // Outside the set-up the indexes kept with the owner for this technique replace the form's own.
  // A technique without a kept index, such as WMV, uses the form's.
  if (FDialog && !was) {
    // A technique switch puts the remembered configuration back.
    switch (FTechnique) {
      case TDSExportTechnique::AVI20:
        audio = FDialog->FormatIndex_DSAudioAVIFilters, video = FDialog->FormatIndex_DSVideoAVIFilters;
        break;
      case TDSExportTechnique::MPG:
        audio = FDialog->FormatIndex_DSAudioMPGFilters, video = FDialog->FormatIndex_DSVideoMPGFilters;
        break;
      case TDSExportTechnique::MP3: audio = FDialog->FormatIndex_DSAudioMP3Filters; break;
      case TDSExportTechnique::WAV: audio = FDialog->FormatIndex_DSAudioWAVFilters; break;
      default: break;
    }
  }
  fill(ComboBox_DS_AudioStreamConfig, StreamConfigurations(false), audio);
  fill(ComboBox_DS_VideoStreamConfig, StreamConfigurations(true), video);
  // Read back from the lists, because an index that did not fit has become 0.
  FAudioStreamConfigIndex = ComboBox_DS_AudioStreamConfig->currentIndex();
  FVideoStreamConfigIndex = ComboBox_DS_VideoStreamConfig->currentIndex();
  // Quality and key frames where the encoder has them.
  // Read from the encoder the dialog linked above.
  bool options = false;
  GstElement* e = FGraph.VideoEncoderElement();
  GstElementFactory* made = e ? gst_element_get_factory(e) : nullptr;
  // StreamConfigurations returns early for a hidden or disabled list, and the graph may then still
  // hold an encoder linked before. Comparing the factory names makes sure the options shown belong
  // to the encoder now chosen.
  if (made && Factory(ComboBox_DS_VideoCodec) == QString::fromUtf8(GST_OBJECT_NAME(made)) && ComboBox_DS_VideoCodec->isEnabled())
    options = DSEncoderHasCompressionOptions(e);
  Panel_AMVideoCompression->setVisible(options && Panel_DS_Video_Codec->isVisibleTo(this));
  IsInitializing = was;
}

// Writes the typed quality and key frame interval into the encoder that stands in the graph, so it
// has an effect just after that encoder was linked. The outcome of each setting goes to the
// information list, and the graph is told that the encoder's options changed.
void TForm_TrackbounceToAVI_DLG::ApplyEncoderOptions() {
  GstElement* e = FGraph.VideoEncoderElement();
  if (!e) return;
  // -1 (or no number) keeps the encoder's own mode and settings.
  bool ok = false;
  const double quality = MouseUpDownEdit_AMVideoCompression_Quality->text().trimmed().toDouble(&ok);
  // "75" is set, while "-1", an empty field or text that is no number is skipped.
  if (ok && quality >= 0) {
    AddToInformations(QStringLiteral("\r\n") + DSQualityLine(quality, DSSetVideoQuality(e, quality)), false);
    FGraph.VideoEncoderOptionsChanged();
  }
  const int keys = MouseUpDownEdit_AMVideoCompression_KeyframeInterval->text().trimmed().toInt(&ok);
  // 0 passes this test: by the field's hint it means a key frame at the first frame alone, unlike
  // -1, which leaves the encoder's interval.
  if (ok && keys >= 0) {
    AddToInformations(QStringLiteral("\r\n") + DSKeyframeLine(keys, DSSetKeyframeInterval(e, keys)), false);
    FGraph.VideoEncoderOptionsChanged();
  }
}

// Computes WaveFormatEx_Used from the mixer's format and the audio fields, then refreshes what
// depends on it: the Windows Media codec lists, the label and the encoder configurations. Without
// an engine there is no project format, and the earlier one stays.
void TForm_TrackbounceToAVI_DLG::UpdateAudioFormat() {
  if (!FEngine) return;
  const TWAVEFORMATEXTENSIBLE project = FEngine->MixerFormat();
  WaveFormatEx_Used = DSExportAudioFormat(project, CheckBox_AdjustAudioSettings->isChecked(),
                                          ComboBox_Audio_ChannelDownMixingMode->currentIndex() == 1,
                                          ComboBox_Audio_SampleFormat->currentIndex() == 1,
                                          MouseUpDownEdit_Audio_Samplerate->text().trimmed().toInt());
  FillASFCodecLists();
  const TWAVEFORMATEX& f = WaveFormatEx_Used.Format;
  Label_AudioFormat->setText(QStringLiteral("%1 Hz, %2 bit, %3 channels").arg(f.nSamplesPerSec).arg(f.wBitsPerSample).arg(f.nChannels));
  // Skipped in the set-up, where the technique click does it. Skipped during a run too, because
  // StreamConfigurations would then return item 0 alone and the chosen configurations would be
  // lost.
  if (!IsInitializing && !IsProcessing) RefreshStreamConfigs();
}

void TForm_TrackbounceToAVI_DLG::On_Audio_FormatChange() {
  UpdateAudioFormat();
  // The button mirrors whether the four audio widgets together amount to the stereo downmix.
  // setChecked fires no clicked signal, so this does not run the button's own handler.
  SpeedButton_Audio_SetStereoDownmixing->setChecked(ExportStereoDownmixSet(
      CheckBox_AdjustAudioSettings, ComboBox_Audio_SampleFormat, ComboBox_Audio_ChannelDownMixingMode, ComboBox_Audio_ChannelMixingMode));
}

// Sets the four widgets and then refreshes by hand, so enabled state and format are right even if
// the widgets already had these values and sent no signal.
void TForm_TrackbounceToAVI_DLG::SpeedButton_Audio_SetStereoDownmixingClick() {
  SelectExportStereoDownmix(CheckBox_AdjustAudioSettings, ComboBox_Audio_SampleFormat, ComboBox_Audio_ChannelDownMixingMode,
                            ComboBox_Audio_ChannelMixingMode);
  CheckBox_IncludeExcludeVideoAudioClick();
  On_Audio_FormatChange();
}

// The audio list follows the channel count, so both are filled anew with every audio format.
void TForm_TrackbounceToAVI_DLG::FillASFCodecLists() {
  if (!FDialog) return;
  auto fill = [this](QComboBox* Combo, TDSFilterList& List, bool Video, const char* Key) {
    // Read before the list is replaced. A selected entry keeps its row number; with nothing
    // selected, as at the first filling, the saved index is used. If the new list is shorter, for
    // instance row 2 of a list now two entries long, FillCombo selects nothing.
    const int before = Combo->currentIndex();
    ListWMCodecFormats(Video, WaveFormatEx_Used.Format.nChannels, int32_t(WaveFormatEx_Used.Format.nSamplesPerSec), List);
    FillCombo(Combo, List, before >= 0 ? before : GlobalSettings_ReadInteger(kSection, QLatin1String(Key), 0));
  };
  fill(ComboBox_ASF_Audio_Codec, FDialog->Lists.WMAudio, false, "Audio_Used_ASF_Codec");
  fill(ComboBox_ASF_Video_Codec, FDialog->Lists.WMVideo, true, "Video_Used_ASF_Codec");
}

void TForm_TrackbounceToAVI_DLG::UpdateAreaFromTimeline() {
  UpdateExportAreaFromTimeline(FEngine.get(), FArea, Position_Start, Position_Stop, Position_Duration);
}

// Works out the export size from the size text and the alignment, keeps it for Choices and passes
// it to the engine. The flag stops a nested call, and it also tells the area fields' handler that
// the values written by UpdateAreaFromTimeline are not the operator's.
void TForm_TrackbounceToAVI_DLG::AssignVideoSize() {
  if (AssignVideoSize_Rekursion) return;
  AssignVideoSize_Rekursion = true;
  UpdateAreaFromTimeline();
  const QSize size = ExportVideoSizeChoice(ComboBox_VideoSize->currentText(), TForm_Export_toAudioVideoFile_DLG::OutputClientSize(),
                                           CheckBox_AlignVideoSize->isChecked(), ComboBox_SizeAlignValue->currentIndex());
  FVideoWidth = size.width();
  FVideoHeight = size.height();
  // The engine's back buffer is changed just while its state is taken over, so that GiveBack has
  // something to return to, and just when video is exported.
  if (FEngine && TakeOverStates.TakenOver() && CheckBox_IncludeVideo->isChecked())
    FEngine->SetIndependentBackbuffer(true, FVideoWidth, FVideoHeight);
  AssignVideoSize_Rekursion = false;
}

// Enables the video and the audio widgets by what is included and locks them during a run. The
// technique has a say through "Tag": with WAV the video widgets stay off even while the box is
// checked. Disabling a codec panel disables the lists inside it as well, which Choices has to
// allow for.
void TForm_TrackbounceToAVI_DLG::CheckBox_IncludeExcludeVideoAudioClick() {
  const bool video = CheckBox_IncludeVideo->isChecked() && CheckBox_IncludeVideo->property("Tag").toInt() == 1;
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBox_VideoSize, CheckBox_AlignVideoSize, ComboBox_SizeAlignValue,
                                                    MouseUpDownEdit_Framerate, ComboBox_Video_FPS_Presets, ComboBox_SourceFormat,
                                                    CheckBox_StretchToExtents, Panel_DS_Video_Codec, Panel_AMVideoCompression})
    w->setEnabled(video && !IsProcessing);
  const bool audio = CheckBox_IncludeAudio->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{Panel_DS_Audio_Codec, CheckBox_AdjustAudioSettings, MouseUpDownEdit_AudioBufferSize,
                                                    ComboBox_AudioBufferSize_Presets, SpeedButton_Audio_ProjectSettings_Infos,
                                                    SpeedButton_Audio_SetStereoDownmixing})
    w->setEnabled(audio && !IsProcessing);
}

// Collects the window's state into one plain object for the graph. It reads widgets and members
// and changes nothing, so it can be called as often as needed, for linking an encoder in the
// dialog as well as for the ASF muxer.
TDSExportChoices TForm_TrackbounceToAVI_DLG::Choices() const {
  TDSExportChoices c;
  c.Technique = FTechnique;
  // The ending is set here again, because the operator may have typed another one since the
  // technique was chosen: "take.avi" under MP3 is handed on as "take.mp3".
  c.FileName = SetFileExtensionForTechnique(Edit_AVI_Filename->text(), FTechnique);
  c.IncludeVideo = CheckBox_IncludeVideo->isChecked() && CheckBox_IncludeVideo->property("Tag").toInt() == 1;
  c.IncludeAudio = CheckBox_IncludeAudio->isChecked();
  c.VideoEncoder = Factory(ComboBox_DS_VideoCodec);
  c.VideoEncoderName = ComboBox_DS_VideoCodec->currentText().trimmed();
  c.AudioEncoder = Factory(ComboBox_DS_AudioCodec);
  c.AudioEncoderName = ComboBox_DS_AudioCodec->currentText().trimmed();
  // isEnabled is also false for a list whose panel is disabled. The second part sorts that out:
  // the encoder counts as switched off just when ApplyEncoderPreparation disabled the list itself
  // while its panel is enabled.
  c.VideoEncoderEnabled = ComboBox_DS_VideoCodec->isEnabled() || !Panel_DS_Video_Codec->isEnabled();
  c.AudioEncoderEnabled = ComboBox_DS_AudioCodec->isEnabled() || !Panel_DS_Audio_Codec->isEnabled();
  // Muxer and file sink are the operator's choice for MPG alone; for the other techniques both
  // names stay empty, although the hidden lists may have a selection.
  if (FTechnique == TDSExportTechnique::MPG) {
    c.Muxer = Factory(ComboBox_MuxerList);
    c.FileSink = Factory(ComboBox_FileSinkFilterlist);
  }
  if (FDialog) {
    // Returns a copy of the settings kept for an element, or an empty set, which means its
    // defaults.
    const auto kept = [this](const QString& F) {
      const auto at = FDialog->ElementSettings.find(F);
      return at != FDialog->ElementSettings.end() ? at->second : TElementSettings{};
    };
    c.VideoEncoderSettings = kept(c.VideoEncoder);
    c.AudioEncoderSettings = kept(c.AudioEncoder);
    // The ASF writer's muxer keeps the page of its "WMV" double click.
    const bool asf = FTechnique == TDSExportTechnique::WMV || FTechnique == TDSExportTechnique::WMA;
    c.MuxerSettings = kept(asf ? QString::fromLatin1(kAsfMuxer) : c.Muxer);
    c.FileSinkSettings = kept(c.FileSink);
  }
  c.SourceFormat = FSourceSurfaceFormat;
  c.VideoRect = TRECT32{0, 0, FVideoWidth, FVideoHeight};
  c.VideoFPS = VideoFPS;
  c.AudioFormat = WaveFormatEx_Used;
  // At least 1 ms; an empty field reads as 0 and becomes 1.
  c.AudioBufferSizeMS = std::max(1, MouseUpDownEdit_AudioBufferSize->text().trimmed().toInt());
  c.ASFVideoBitrate = MouseUpDownEdit_ASF_Video_Bitrate->text().trimmed();
  c.ASFAudioEncoder = Factory(ComboBox_ASF_Audio_Codec);
  c.ASFVideoEncoder = Factory(ComboBox_ASF_Video_Codec);
  // Item 0 is "- None -".
  if (ComboBox_DS_AudioStreamConfig->currentIndex() > 0) c.AudioStreamConfig = ComboBox_DS_AudioStreamConfig->currentText();
  if (ComboBox_DS_VideoStreamConfig->currentIndex() > 0) c.VideoStreamConfig = ComboBox_DS_VideoStreamConfig->currentText();
  return c;
}

// The form's pointer back is cleared before the delete, so the form's destructor does not write
// into this object while it is being destroyed.
TTrackbounceToAVIDialog::~TTrackbounceToAVIDialog() {
  if (Form_TrackbounceToAVI_DLG) {
    Form_TrackbounceToAVI_DLG->FDialog = nullptr;
    delete Form_TrackbounceToAVI_DLG;
  }
}

// Opens the window and returns at once, as show does not wait for it to close. There is one window
// at a time: if it is open already, the result is false and the engine passed in is released. The
// form is told its owner window by object name; when none is found it opens without one.
bool TTrackbounceToAVIDialog::Execute(std::unique_ptr<IExportRunEngine> Engine) {
  if (Form_TrackbounceToAVI_DLG) return false;
  QWidget* owner = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("FormMehrspurEditor")) owner = w;
  Form_TrackbounceToAVI_DLG = new TForm_TrackbounceToAVI_DLG(this, std::move(Engine), owner);
  Form_TrackbounceToAVI_DLG->show();
  Form_TrackbounceToAVI_DLG->activateWindow();
  return true;
}

// The fitting is done at the first showing alone, so a size the operator gave the window survives
// when it is hidden and shown again.
void TForm_TrackbounceToAVI_DLG::showEvent(QShowEvent* Event) {
  // A screen smaller than the settings: they scroll, and GO and EXIT stay in view.
  if (!FFitted) FitExportDialogToScreen(this);
  FFitted = true;
  TForm_DododizeDLG::showEvent(Event);
}
