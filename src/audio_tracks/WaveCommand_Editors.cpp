/*
 * Provides the edit forms for volume commands and wave-reference commands, and the editors that
 * move values between a command and its form. LoadFromCommand fills the form's working values, the
 * input handlers change these and call Alles_Anzeigen and UpdateToProject, and SaveToCommand
 * writes the values that differ into a command. The wave-reference form works on its own copy of
 * the media data object, so an edit reaches the command's object only in SaveToCommand. FFilling
 * is the shared guard: while it is set, the handlers ignore the signals that filling the widgets
 * sets off.
 */
#include "audio_tracks/WaveCommand_Editors.h"

#include "audio/WaveMixer.h"
#include "audio_tracks/WaveTrack_Commands.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Text.h"
#include "media/QMT_DSFilterConfiguration_FileSource_Frame.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"
#include "ui/UI_TextRoutines.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The box belongs to Parent through Qt's ownership. Its state is read when saving, where it is
// passed to IsCommandAffected together with the command to be written.
QCheckBox* AllSelectedBox(QWidget* Parent) {
  auto* c = new QCheckBox(Parent);
  c->setToolTip(QStringLiteral("Change this parameter for all selected commands"));
  return c;
}

QToolButton* Button(QWidget* Parent, const QString& Text) {
  auto* b = new QToolButton(Parent);
  b->setText(Text);
  return b;
}

// A '.' float, or Old when the text is no number.
double ReadFloat(const QString& Text, double Old) {
  bool ok = false;
  const double v = Text.trimmed().toDouble(&ok);
  return ok && std::isfinite(v) ? v : Old;
}

// N counts from 1, as the grid's captions do; numbers outside 1 to 6 are shown as plain digits.
QString ChannelCaption(int32_t N) {
  static const char* names[6] = {"1 Left", "2 Right", "3 Center", "4 LFE", "5 S/R-Left", "6 S/R-Right"};
  return N >= 1 && N <= 6 ? QString::fromLatin1(names[N - 1]) : QString::number(N);
}

// Without a global mixer the channel grid is laid out for two outputs.
int32_t MixerOutputChannels() {
  const TWaveMixer* m = GlobalWaveMixer();
  return m != nullptr ? m->Settings().Channels : 2;
}

}  // namespace

// Names of up to 10 characters are shown whole, longer ones by their first 7: "drums.wav" gives
// "Source[drums.wav]", "background.wav" gives "Source[backgro...]".
QString WaveEditorSourceText(const QString& Name) {
  return QStringLiteral("Source[") + (Name.size() < 11 ? Name + QLatin1Char(']') : Name.left(7) + QStringLiteral("...]"));
}

// ---- volume-point form --------------------------------------------------------------------------

TForm_VolumeCommandEditor::TForm_VolumeCommandEditor(QWidget* AOwner) : TForm_CustomCommandEditor(AOwner) {
  setWindowTitle(QStringLiteral("Edit volume-command"));
  TabSheet_Parameters = new QWidget;
  auto* page = new QVBoxLayout(TabSheet_Parameters);
  GroupBox_Volume = new QGroupBox(QStringLiteral("Volume"), TabSheet_Parameters);
  page->addWidget(GroupBox_Volume);
  auto* grid = new QGridLayout(GroupBox_Volume);
  // The signal handlers capture Left by value, because they run long after this lambda's
  // parameters are gone.
  const auto row = [&](int32_t Row, QLineEdit*& Edit, QToolButton*& Up, QToolButton*& Down, QSlider*& Bar,
                       QCheckBox*& All, bool Left) {
    Edit = new QLineEdit(GroupBox_Volume);
    Up = Button(GroupBox_Volume, QStringLiteral("+"));
    Down = Button(GroupBox_Volume, QStringLiteral("-"));
    Bar = new QSlider(Qt::Horizontal, GroupBox_Volume);
    // The slider position is the volume itself: TrackBarChanged takes it over without scaling.
    Bar->setRange(0, 1024);
    Bar->setTickInterval(32);
    Bar->setTickPosition(QSlider::TicksBelow);
    All = AllSelectedBox(GroupBox_Volume);
    grid->addWidget(Edit, Row, 0);
    grid->addWidget(Up, Row, 1);
    grid->addWidget(Down, Row, 2);
    grid->addWidget(Bar, Row, 3);
    grid->addWidget(All, Row, 4);
    connect(Edit, &QLineEdit::editingFinished, this, [this, Left] { VolumeEditExit(Left); });
    connect(Up, &QToolButton::clicked, this, [this, Left] { SpinVolume(Left, 1); });
    connect(Down, &QToolButton::clicked, this, [this, Left] { SpinVolume(Left, -1); });
    connect(Bar, &QSlider::valueChanged, this, [this, Left](int V) { TrackBarChanged(Left, V); });
  };
  row(0, Edit_VolumeL, SpinButton_VolumeL_Up, SpinButton_VolumeL_Down, TrackBar_VolumeL, CheckBox_Selected_VLeft, true);
  row(1, Edit_VolumeR, SpinButton_VolumeR_Up, SpinButton_VolumeR_Down, TrackBar_VolumeR, CheckBox_Selected_VRight, false);
  CheckBox_VolumeLR = new QCheckBox(GroupBox_Volume);
  CheckBox_VolumeLR->setToolTip(QStringLiteral("Move left and right volume together"));
  grid->addWidget(CheckBox_VolumeLR, 0, 5, 2, 1);
  page->addStretch();
  // The page was created without a parent; addTab hands it over to the tab widget.
  PageControl_Editor->addTab(TabSheet_Parameters, QStringLiteral("Parameters"));
}

// VolumesChanged runs before the redisplay because the wave-reference form's version writes mixer
// factors, and its channel grid is filled from those. UpdateToProject comes last, when the display
// has brought the volumes into range.
void TForm_VolumeCommandEditor::Changed() {
  VolumesChanged();
  Alles_Anzeigen(this);
  UpdateToProject();
}

// Takes over the typed dB text for one side only; the link box is read by the spin buttons and the
// sliders. The redisplay then replaces the typed text with the form's own notation of the value.
void TForm_VolumeCommandEditor::VolumeEditExit(bool Left) {
  if (FFilling) return;
  (Left ? VolumeL : VolumeR) = DBStrToVolume((Left ? Edit_VolumeL : Edit_VolumeR)->text());
  Changed();
}

// The step is added without a limit here; Alles_Anzeigen clamps both volumes. With the link box
// checked the other side gets the same step, so the distance between the sides stays until one of
// them reaches a limit.
void TForm_VolumeCommandEditor::SpinVolume(bool Left, int32_t Step) {
  if (FFilling) return;
  (Left ? VolumeL : VolumeR) += Step;
  if (CheckBox_VolumeLR->isChecked()) (Left ? VolumeR : VolumeL) += Step;
  Changed();
}

// When linked, the other side moves by the same difference and is not set to the same position.
// With left 600 and right 500, dragging left to 650 gives a delta of 50 and right becomes 550.
void TForm_VolumeCommandEditor::TrackBarChanged(bool Left, int32_t Position) {
  if (FFilling) return;
  int32_t& mine = Left ? VolumeL : VolumeR;
  // The difference has to be taken before the old volume is overwritten.
  const int32_t delta = Position - mine;
  mine = Position;
  if (CheckBox_VolumeLR->isChecked()) (Left ? VolumeR : VolumeL) += delta;
  Changed();
}

// Shows the working volumes and is also the place where they are forced into 0 to WaveVolumeUnity,
// so handlers may leave them out of range until they call it.
void TForm_VolumeCommandEditor::Alles_Anzeigen(QObject* Sender) {
  TForm_CustomCommandEditor::Alles_Anzeigen(Sender);
  // The former state is kept and put back at the end instead of plain false, so a call made while
  // an outer fill is running does not lift that fill's guard.
  const bool filling = FFilling;
  FFilling = true;
  VolumeL = std::clamp(VolumeL, 0, WaveVolumeUnity);
  VolumeR = std::clamp(VolumeR, 0, WaveVolumeUnity);
  Edit_VolumeL->setText(VolumeToDBStr(VolumeL));
  Edit_VolumeR->setText(VolumeToDBStr(VolumeR));
  // setValue emits valueChanged at once when the position differs; without the guard
  // TrackBarChanged would run in the middle of the display.
  TrackBar_VolumeL->setValue(VolumeL);
  TrackBar_VolumeR->setValue(VolumeR);
  FFilling = filling;
}

TForm_CustomCommandEditor* TVolumeCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_VolumeCommandEditor(AOwner);
}

// The base class loads first, and the command is then taken from the form. A missing form or a
// command of another type ends the load and leaves the volumes as they are.
void TVolumeCommandEditor::LoadFromCommand() {
  TCustomCommandEditor::LoadFromCommand();
  auto* form = dynamic_cast<TForm_VolumeCommandEditor*>(EditorForm);
  auto* c = form != nullptr ? dynamic_cast<TWaveVolumeCommand*>(form->FCommand) : nullptr;
  if (c == nullptr) return;
  form->VolumeL = c->VolumeL();
  form->VolumeR = c->VolumeR();
  form->Force_Alles_Anzeigen();
}

// Each side is written only if the command is affected and its value differs, so an unchanged
// command is neither reported nor set. SomeParameterChanged_Check is called before the setter,
// while the command still holds its old value.
void TVolumeCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  auto* form = dynamic_cast<TForm_VolumeCommandEditor*>(EditorForm);
  auto* c = dynamic_cast<TWaveVolumeCommand*>(ACommand);
  if (form != nullptr && c != nullptr) {
    TCustomCommandClass cls = TWaveVolumeCommand::StaticClass();
    if (IsCommandAffected(c, form->CheckBox_Selected_VLeft->isChecked(), cls) && c->VolumeL() != form->VolumeL) {
      SomeParameterChanged_Check(c, QStringLiteral("Volume-L"));
      c->SetVolumeL(form->VolumeL);
    }
    if (IsCommandAffected(c, form->CheckBox_Selected_VRight->isChecked(), cls) && c->VolumeR() != form->VolumeR) {
      SomeParameterChanged_Check(c, QStringLiteral("Volume-R"));
      c->SetVolumeR(form->VolumeR);
    }
  }
  TCustomCommandEditor::SaveToCommand(ACommand);
}

// ---- wave-reference form ------------------------------------------------------------------------

TForm_WaveReferenceCommandEditor::TForm_WaveReferenceCommandEditor(QWidget* AOwner)
    : TForm_VolumeCommandEditor(AOwner) {
  setWindowTitle(QStringLiteral("Edit wave-reference-command"));
  PageControl_Editor->setTabText(PageControl_Editor->indexOf(TabSheet_Parameters), QStringLiteral("WAVE-file"));
  GroupBox_WaveFile = new QGroupBox(QStringLiteral("Wave-file"), TabSheet_Parameters);
  auto* fileRow = new QGridLayout(GroupBox_WaveFile);
  Edit_WaveFile = new QLineEdit(GroupBox_WaveFile);
  Edit_WaveFile->setToolTip(
      QStringLiteral("Change file by dragging from explorer. Show file in explorer by double-clicking here..."));
  Button_BrowseWaveFile = Button(GroupBox_WaveFile, QStringLiteral("Browse..."));
  CheckBox_Selected_WaveFile = AllSelectedBox(GroupBox_WaveFile);
  fileRow->addWidget(Edit_WaveFile, 0, 0);
  fileRow->addWidget(Button_BrowseWaveFile, 0, 1);
  fileRow->addWidget(CheckBox_Selected_WaveFile, 0, 2);
  // Index 1 puts the box below the volume group and above the stretch. The cast holds because the
  // base constructor gave this page a QVBoxLayout.
  static_cast<QVBoxLayout*>(TabSheet_Parameters->layout())->insertWidget(1, GroupBox_WaveFile);
  // Both file name fields use the same handler and pass themselves, so the text is read from the
  // field that was left.
  connect(Edit_WaveFile, &QLineEdit::editingFinished, this, [this] { WaveFileEditExit(Edit_WaveFile); });
  connect(Button_BrowseWaveFile, &QToolButton::clicked, this, [this] { BrowseWaveFile(); });

  // Source.
  TabSheet_Source = new QWidget;
  auto* source = new QVBoxLayout(TabSheet_Source);
  auto* nameBox = new QGroupBox(QStringLiteral("Filename"), TabSheet_Source);
  auto* nameRow = new QGridLayout(nameBox);
  Edit_StreamingMediaSource_File = new QLineEdit(nameBox);
  auto* browse = Button(nameBox, QStringLiteral("..."));
  CheckBox_Selected_StreamingMedia_Source_File = AllSelectedBox(nameBox);
  nameRow->addWidget(Edit_StreamingMediaSource_File, 0, 0);
  nameRow->addWidget(browse, 0, 1);
  nameRow->addWidget(CheckBox_Selected_StreamingMedia_Source_File, 0, 2);
  connect(Edit_StreamingMediaSource_File, &QLineEdit::editingFinished, this,
          [this] { WaveFileEditExit(Edit_StreamingMediaSource_File); });
  connect(browse, &QToolButton::clicked, this, [this] { BrowseWaveFile(); });
  auto* video = new QGroupBox(QStringLiteral("Video streams"), TabSheet_Source);
  (new QVBoxLayout(video))->addWidget(ListBox_VideoStreamID = new QListWidget(video));
  // The video streams are only displayed; there is no handler for choosing one.
  ListBox_VideoStreamID->setEnabled(false);
  auto* audio = new QGroupBox(QStringLiteral("Audio streams"), TabSheet_Source);
  auto* audioRow = new QVBoxLayout(audio);
  audioRow->addWidget(ListBox_AudioStreamID = new QListWidget(audio));
  audioRow->addWidget(CheckBox_Selected_AudioStreamID = AllSelectedBox(audio));
  connect(ListBox_AudioStreamID, &QListWidget::currentRowChanged, this, [this](int R) { AudioStreamClicked(R); });
  source->addWidget(nameBox);
  source->addWidget(video);
  source->addWidget(audio);
  PageControl_Editor->addTab(TabSheet_Source, QStringLiteral("Source"));

  // Output.
  TabSheet_Output = new QWidget;
  auto* output = new QVBoxLayout(TabSheet_Output);
  auto* mixer = new QGroupBox(QStringLiteral("Channel mixer"), TabSheet_Output);
  auto* mixerRows = new QGridLayout(mixer);
  StringGrid_AudioChannelMixer = new QTableWidget(mixer);
  StringGrid_AudioChannelMixer->horizontalHeader()->hide();
  StringGrid_AudioChannelMixer->verticalHeader()->hide();
  auto* oneToOne = Button(mixer, QStringLiteral("1:1"));
  auto* downmix = Button(mixer, QStringLiteral("Stereo downmix"));
  CheckBox_Selected_AudioChannelMixer = AllSelectedBox(mixer);
  mixerRows->addWidget(StringGrid_AudioChannelMixer, 0, 0, 1, 3);
  mixerRows->addWidget(oneToOne, 1, 0);
  mixerRows->addWidget(downmix, 1, 1);
  mixerRows->addWidget(CheckBox_Selected_AudioChannelMixer, 1, 2);
  // cellChanged is also emitted when the program fills the grid, so ChannelMixerCellEdited depends
  // on FFilling to tell a user's entry from a refill.
  connect(StringGrid_AudioChannelMixer, &QTableWidget::cellChanged, this, [this](int R, int C) {
    if (QTableWidgetItem* it = StringGrid_AudioChannelMixer->item(R, C)) ChannelMixerCellEdited(R, C, it->text());
  });
  connect(oneToOne, &QToolButton::clicked, this, [this] { OneToOne(); });
  connect(downmix, &QToolButton::clicked, this, [this] { StereoDownmix(); });
  auto* master = new QGroupBox(QStringLiteral("Volume"), TabSheet_Output);
  master->setToolTip(QStringLiteral("Master volume (for all used waveplayers)"));
  auto* masterRow = new QHBoxLayout(master);
  masterRow->addWidget(MouseUpDownEdit_StreamingMedia_AudioMasterVolume = new QLineEdit(master));
  masterRow->addWidget(CheckBox_Selected_AudioMasterVolume = AllSelectedBox(master));
  connect(MouseUpDownEdit_StreamingMedia_AudioMasterVolume, &QLineEdit::editingFinished, this, [this] { MasterVolumeExit(); });
  auto* players = new QGroupBox(QStringLiteral("Waveplayer assignment"), TabSheet_Output);
  players->setToolTip(QStringLiteral("Assignment by volume-factor (0 = unused)"));
  auto* playerRow = new QHBoxLayout(players);
  playerRow->addWidget(StringGrid_WaveplayerAssignment = new QTableWidget(2, 4, players));
  StringGrid_WaveplayerAssignment->horizontalHeader()->hide();
  StringGrid_WaveplayerAssignment->verticalHeader()->hide();
  playerRow->addWidget(CheckBox_Selected_WaveplayerAssignment = AllSelectedBox(players));
  connect(StringGrid_WaveplayerAssignment, &QTableWidget::cellChanged, this, [this](int R, int C) {
    // Row 0 holds the captions of the players, row 1 their volume factors; only the latter are
    // read back.
    if (R == 1)
      if (QTableWidgetItem* it = StringGrid_WaveplayerAssignment->item(R, C)) WaveplayerCellEdited(C, it->text());
  });
  output->addWidget(mixer);
  output->addWidget(master);
  output->addWidget(players);
  PageControl_Editor->addTab(TabSheet_Output, QStringLiteral("Output"));

  // Playback.
  TabSheet_Playback = new QWidget;
  auto* playback = new QGridLayout(TabSheet_Playback);
  // Builds one captioned box with its edit field and selection box and stores both in the members
  // passed by reference. The handlers are connected afterwards, as each field has its own.
  const auto field = [&](int32_t Row, const QString& Caption, QLineEdit*& Edit, QCheckBox*& All) {
    auto* box = new QGroupBox(Caption, TabSheet_Playback);
    auto* r = new QHBoxLayout(box);
    r->addWidget(Edit = new QLineEdit(box));
    r->addWidget(All = AllSelectedBox(box));
    playback->addWidget(box, Row, 0);
  };
  field(0, QStringLiteral("START at (Play file from)"), MouseUpDownEdit_StreamingMedia_PlayfromPosition,
        CheckBox_Selected_PlayFrom);
  field(1, QStringLiteral("STOP playback at"), MouseUpDownEdit_StreamingMedia_PlayToPosition, CheckBox_Selected_PlayTo);
  field(2, QStringLiteral("Fade-IN"), Edit_FadeIN, CheckBox_Selected_FadeIn);
  field(3, QStringLiteral("Fade-OUT"), Edit_FadeOut, CheckBox_Selected_FadeOut);
  field(4, QStringLiteral("Playback rate"), MouseUpDownEdit_StreamingMedia_PlaybackRate, CheckBox_Selected_PlaybackRate);
  connect(Edit_FadeIN, &QLineEdit::editingFinished, this, [this] { FadeEditExit(true); });
  connect(Edit_FadeOut, &QLineEdit::editingFinished, this, [this] { FadeEditExit(false); });
  connect(MouseUpDownEdit_StreamingMedia_PlaybackRate, &QLineEdit::editingFinished, this, [this] { PlaybackRateExit(); });
  connect(MouseUpDownEdit_StreamingMedia_PlayfromPosition, &QLineEdit::editingFinished, this, [this] { PlayFromExit(); });
  connect(MouseUpDownEdit_StreamingMedia_PlayToPosition, &QLineEdit::editingFinished, this, [this] { PlayToExit(); });
  PageControl_Editor->addTab(TabSheet_Playback, QStringLiteral("Playback"));

  TabSheet_Codecs = new QWidget;
  auto* codecs = new QVBoxLayout(TabSheet_Codecs);
  Frame_Codecs = new TFrame_QMT_DSFilterConfiguration_FileSource(TabSheet_Codecs);
  codecs->addWidget(Frame_Codecs);
  codecs->addStretch(1);
  PageControl_Editor->addTab(TabSheet_Codecs, QStringLiteral("Codecs"));

  // The file dialog sits behind a function object, so BrowseWaveFile can work with another source
  // of file names. A cancelled dialog returns an empty string.
  AskForStreamingMediaFile = [this](const QString& Current) {
    return QFileDialog::getOpenFileName(this, QStringLiteral("Open a streaming media file..."), Current);
  };
}

// Deleting New_StreamingMediaData needs the complete type of the data object, which is known at
// this point.
TForm_WaveReferenceCommandEditor::~TForm_WaveReferenceCommandEditor() = default;

// Creates the copy once and reuses it for later loads, so its address stays the same and the
// codecs frame only needs an update instead of a new assignment. A null source leaves an earlier
// copy and the page's visibility untouched.
void TForm_WaveReferenceCommandEditor::LoadCopyFrom(TQMT_StreamingMediaDataObject* Source) {
  if (Source == nullptr) return;
  if (!New_StreamingMediaData) New_StreamingMediaData = std::make_unique<TQMT_StreamingMediaDataObject>();
  New_StreamingMediaData->SetIsInternalStreamingMediaObject(true);
  New_StreamingMediaData->CopyDataFrom(Source, true, true, false);
  UpdateWavePageVisibility();
}

// The page with the volume and file boxes is shown for names ending in ".wav" in any case and
// hidden for others, an empty name included. The copy's source name takes precedence over
// WaveDateiName, which counts only while there is no copy.
void TForm_WaveReferenceCommandEditor::UpdateWavePageVisibility() {
  const QString name = New_StreamingMediaData ? New_StreamingMediaData->SourceName() : WaveDateiName;
  PageControl_Editor->setTabVisible(PageControl_Editor->indexOf(TabSheet_Parameters),
                                    name.endsWith(QStringLiteral(".WAV"), Qt::CaseInsensitive));
}

// Maps the two volumes onto the matrix diagonal, left in to left out and right in to right out:
// half of WaveVolumeUnity becomes 0.5. Other cells keep their factors. ChannelMixerCellEdited does
// the reverse.
void TForm_WaveReferenceCommandEditor::VolumesChanged() {
  if (!New_StreamingMediaData) return;
  New_StreamingMediaData->SetAudioChannelMixer_Factor(0, 0, float(VolumeL) / float(WaveVolumeUnity));
  New_StreamingMediaData->SetAudioChannelMixer_Factor(1, 1, float(VolumeR) / float(WaveVolumeUnity));
}

// An empty text is accepted unchecked and clears the source. A name that the check refuses is not
// stored, and the redisplay puts the copy's current name back into the file field.
void TForm_WaveReferenceCommandEditor::WaveFileEditExit(QLineEdit* Edit) {
  if (FFilling || !New_StreamingMediaData) return;
  const QString text = Edit->text().trimmed();
  if (text.isEmpty() || IsStreamingMediaFileChecked(text, true)) {
    New_StreamingMediaData->SetSourceName(text);
    UpdateWavePageVisibility();
  }
  Alles_Anzeigen(this);
  UpdateToProject();
}

// Cancelling or choosing a refused file leaves the copy, the display and the project as they were.
void TForm_WaveReferenceCommandEditor::BrowseWaveFile() {
  if (!New_StreamingMediaData || !AskForStreamingMediaFile) return;
  const QString chosen = AskForStreamingMediaFile(New_StreamingMediaData->SourceName());
  if (chosen.isEmpty() || !IsStreamingMediaFileChecked(chosen, true)) return;
  New_StreamingMediaData->SetSourceName(chosen);
  UpdateWavePageVisibility();
  Alles_Anzeigen(this);
  UpdateToProject();
}

// A text that is no valid time leaves the old fade in place, and the redisplay shows it again in
// the field.
void TForm_WaveReferenceCommandEditor::FadeEditExit(bool In) {
  if (FFilling) return;
  int64_t p = 0;
  if (TimeStrToPosition((In ? Edit_FadeIN : Edit_FadeOut)->text(), p)) (In ? FadeIn : FadeOut) = p;
  Alles_Anzeigen(this);
  UpdateToProject();
}

// Qt reports row -1 when the list has no current row, so negative rows are dropped. A row beyond
// the counted audio streams does not change the copy, and the redisplay moves the marker back to
// the stored index.
void TForm_WaveReferenceCommandEditor::AudioStreamClicked(int32_t Row) {
  if (FFilling || !New_StreamingMediaData || Row < 0) return;
  if (Row < New_StreamingMediaData->MediaInformator()->AudioStreamCount()) New_StreamingMediaData->SetAudioSourceIndex(Row);
  Alles_Anzeigen(this);
  UpdateToProject();
}

// Row 0 and column 0 are captions, so grid cell (1, 1) is factor (0, 0). Unreadable text keeps the
// old factor.
void TForm_WaveReferenceCommandEditor::ChannelMixerCellEdited(int32_t Row, int32_t Column, const QString& Text) {
  if (FFilling || !New_StreamingMediaData || Row < 1 || Column < 1) return;
  const int32_t in = Row - 1, out = Column - 1;
  const double v = ReadFloat(Text, New_StreamingMediaData->AudioChannelMixer_Factor(in, out));
  New_StreamingMediaData->SetAudioChannelMixer_Factor(in, out, float(v));
  // The two diagonal cells double as left and right volume: 0.5 sets VolumeL to half of
  // WaveVolumeUnity, rounded towards zero. The volumes must follow here, since the redisplay fills
  // the volume fields from them.
  if (in == 0 && out == 0) VolumeL = int32_t(std::trunc(v * WaveVolumeUnity));
  if (in == 1 && out == 1) VolumeR = int32_t(std::trunc(v * WaveVolumeUnity));
  Alles_Anzeigen(this);
  UpdateToProject();
}

// The column is the player number, 0 to 3. Unreadable text writes the current factor back, and the
// redisplay restores the cell.
void TForm_WaveReferenceCommandEditor::WaveplayerCellEdited(int32_t Column, const QString& Text) {
  if (FFilling || !New_StreamingMediaData || Column < 0 || Column > 3) return;
  New_StreamingMediaData->SetAudioMasterVolumeForWavePlayerNr(
      Column, float(ReadFloat(Text, New_StreamingMediaData->AudioMasterVolumeForWavePlayerNr(Column))));
  Alles_Anzeigen(this);
  UpdateToProject();
}

// Writes the whole 11 x 11 matrix, including cells the grid does not show, so no hidden factor
// survives. The volumes go to unity because both of their diagonal cells are now 1.
void TForm_WaveReferenceCommandEditor::OneToOne() {
  if (!New_StreamingMediaData) return;
  for (int32_t i = 0; i < 11; ++i)
    for (int32_t o = 0; o < 11; ++o) New_StreamingMediaData->SetAudioChannelMixer_Factor(i, o, i == o ? 1.0f : 0.0f);
  VolumeL = VolumeR = WaveVolumeUnity;
  Alles_Anzeigen(this);
  UpdateToProject();
}

// The matrix is cleared first, since the second pass writes only the cells in use and old factors
// would otherwise keep sounding.
void TForm_WaveReferenceCommandEditor::StereoDownmix() {
  if (!New_StreamingMediaData) return;
  for (int32_t i = 0; i < 11; ++i)
    for (int32_t o = 0; o < 11; ++o) New_StreamingMediaData->SetAudioChannelMixer_Factor(i, o, 0.0f);
  // Centre and LFE go to both sides; the others by odd (left) and even (right) channel number.
  for (int32_t i = 0; i < 11; ++i) {
    if (i == 2 || i == 3) {
      New_StreamingMediaData->SetAudioChannelMixer_Factor(i, 0, 0.8f);
      New_StreamingMediaData->SetAudioChannelMixer_Factor(i, 1, 0.8f);
    } else {
      // i counts from 0, the channel number from 1: i = 4 is channel 5 and goes to output 0, i = 5
      // is channel 6 and goes to output 1.
      New_StreamingMediaData->SetAudioChannelMixer_Factor(i, (i + 1) % 2 == 1 ? 0 : 1, 1.0f);
    }
  }
  // Cells (0, 0) and (1, 1) were both set to 1, and the volumes have to agree with them.
  VolumeL = VolumeR = WaveVolumeUnity;
  Alles_Anzeigen(this);
  UpdateToProject();
}

// Text that is no number falls back to the copy's present factor, and the redisplay then writes it
// with seven decimals.
void TForm_WaveReferenceCommandEditor::MasterVolumeExit() {
  if (FFilling || !New_StreamingMediaData) return;
  New_StreamingMediaData->SetAudioMasterVolumeFactor(
      ReadFloat(MouseUpDownEdit_StreamingMedia_AudioMasterVolume->text(), New_StreamingMediaData->AudioMasterVolumeFactor()));
  Alles_Anzeigen(this);
  UpdateToProject();
}

// Works like the master volume: an unreadable rate keeps the copy's present one.
void TForm_WaveReferenceCommandEditor::PlaybackRateExit() {
  if (FFilling || !New_StreamingMediaData) return;
  New_StreamingMediaData->SetPlaybackRate(
      ReadFloat(MouseUpDownEdit_StreamingMedia_PlaybackRate->text(), New_StreamingMediaData->PlaybackRate()));
  Alles_Anzeigen(this);
  UpdateToProject();
}

// The position is stored only if the text could be read as a time; p is not used otherwise.
// PlayToExit follows the same rule.
void TForm_WaveReferenceCommandEditor::PlayFromExit() {
  if (FFilling || !New_StreamingMediaData) return;
  int64_t p = 0;
  if (TimeStrToPosition(MouseUpDownEdit_StreamingMedia_PlayfromPosition->text(), p))
    New_StreamingMediaData->SetPlayFromPos(p);
  Alles_Anzeigen(this);
  UpdateToProject();
}

void TForm_WaveReferenceCommandEditor::PlayToExit() {
  if (FFilling || !New_StreamingMediaData) return;
  int64_t p = 0;
  if (TimeStrToPosition(MouseUpDownEdit_StreamingMedia_PlayToPosition->text(), p)) New_StreamingMediaData->SetPlayToPos(p);
  Alles_Anzeigen(this);
  UpdateToProject();
}

// Sizes and fills the mixer grid and the player table from the copy. It must run with FFilling
// set, as Alles_Anzeigen does, because each changed cell emits cellChanged and would otherwise be
// taken as a user's entry.
void TForm_WaveReferenceCommandEditor::FillChannelGrid() {
  TQMT_StreamingMediaDataObject* d = New_StreamingMediaData.get();
  if (d == nullptr) return;
  int32_t inputs = d->AudioSourceStreamInfos() != nullptr ? d->AudioSourceStreamInfos()->AudioChannelCount() : 0;
  const int32_t outputs = MixerOutputChannels();
  // One row is added for the captions, and 11 is the limit, so at most 10 channels are visible.
  // Six inputs and two outputs give 7 rows and 3 columns; with an unknown input count one channel
  // is shown.
  const int32_t rows = inputs > 0 ? std::min(11, inputs + 1) : 2;
  const int32_t columns = outputs > 0 ? std::min(11, outputs + 1) : 2;
  QTableWidget* g = StringGrid_AudioChannelMixer;
  g->setRowCount(rows);
  g->setColumnCount(columns);
  // Existing items are reused and only missing ones are created; the table owns the items given to
  // it.
  const auto set = [g](int32_t R, int32_t C, const QString& Text) {
    if (QTableWidgetItem* it = g->item(R, C))
      it->setText(Text);
    else
      g->setItem(R, C, new QTableWidgetItem(Text));
  };
  set(0, 0, QStringLiteral("In \\ Out"));
  for (int32_t c = 1; c < columns; ++c) set(0, c, ChannelCaption(c));
  for (int32_t r = 1; r < rows; ++r) set(r, 0, ChannelCaption(r));
  for (int32_t r = 1; r < rows; ++r)
    for (int32_t c = 1; c < columns; ++c)
      set(r, c, FloatToStrFixed(d->AudioChannelMixer_Factor(r - 1, c - 1), true, 5, true));
  static const char* players[4] = {"[A]-Main", "[B]", "[C]", "[D]"};
  for (int32_t c = 0; c < 4; ++c) {
    // The captions are created once, while the factors below are refreshed with each call.
    if (StringGrid_WaveplayerAssignment->item(0, c) == nullptr)
      StringGrid_WaveplayerAssignment->setItem(0, c, new QTableWidgetItem(QString::fromLatin1(players[c])));
    const QString v = QString::number(double(d->AudioMasterVolumeForWavePlayerNr(c)));
    if (QTableWidgetItem* it = StringGrid_WaveplayerAssignment->item(1, c))
      it->setText(v);
    else
      StringGrid_WaveplayerAssignment->setItem(1, c, new QTableWidgetItem(v));
  }
}

// The inherited display runs first and clamps the volumes. It also puts FFilling back to its
// former state, so the guard is set again here for the additional widgets.
void TForm_WaveReferenceCommandEditor::Alles_Anzeigen(QObject* Sender) {
  TForm_VolumeCommandEditor::Alles_Anzeigen(Sender);
  const bool filling = FFilling;
  FFilling = true;
  Edit_WaveFile->setText(New_StreamingMediaData ? New_StreamingMediaData->SourceName() : WaveDateiName);
  Edit_FadeIN->setText(PositionToTimeStr(FadeIn));
  Edit_FadeOut->setText(PositionToTimeStr(FadeOut));
  if (TQMT_StreamingMediaDataObject* d = New_StreamingMediaData.get()) {
    // A name that differs only in upper and lower case is left as typed.
    if (Edit_StreamingMediaSource_File->text().compare(d->SourceName(), Qt::CaseInsensitive) != 0)
      Edit_StreamingMediaSource_File->setText(d->SourceName());
    QStringList audio, video;
    d->PopulateStringsWithAudioStreamInfos(audio);
    d->PopulateStringsWithVideoStreamInfos(video);
    // Clearing the list and setting the row both emit currentRowChanged; the guard keeps
    // AudioStreamClicked from storing these rows in the copy.
    ListBox_AudioStreamID->clear();
    ListBox_AudioStreamID->addItems(audio);
    ListBox_AudioStreamID->setCurrentRow(d->AudioSourceIndex());
    ListBox_VideoStreamID->clear();
    ListBox_VideoStreamID->addItems(video);
    ListBox_VideoStreamID->setCurrentRow(d->VideoSourceIndex());
    FillChannelGrid();
    MouseUpDownEdit_StreamingMedia_PlaybackRate->setText(QString::number(d->PlaybackRate(), 'f', 7));
    MouseUpDownEdit_StreamingMedia_AudioMasterVolume->setText(QString::number(d->AudioMasterVolumeFactor(), 'f', 7));
    MouseUpDownEdit_StreamingMedia_PlayfromPosition->setText(PositionToTimeStr(d->PlayFromPos()));
    MouseUpDownEdit_StreamingMedia_PlayToPosition->setText(PositionToTimeStr(d->PlayToPos()));
  }
  // The Codecs page shows the copy: what its source used and what it prefers.
  if (Frame_Codecs->Assigned_StreamingMediaData() != New_StreamingMediaData.get())
    Frame_Codecs->SetAssigned_StreamingMediaData(New_StreamingMediaData.get());
  else
    Frame_Codecs->UpdateAssignedData();
  FFilling = filling;
}

TForm_CustomCommandEditor* TWaveReferenceCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_WaveReferenceCommandEditor(AOwner);
}

// Copies the command's state into the form: the media data into the private copy, name, fades and
// volumes into plain fields. The display comes last, when they all belong to the same command.
void TWaveReferenceCommandEditor::LoadFromCommand() {
  TCustomCommandEditor::LoadFromCommand();
  auto* form = dynamic_cast<TForm_WaveReferenceCommandEditor*>(EditorForm);
  auto* c = form != nullptr ? dynamic_cast<TWaveReferenceCommand*>(form->FCommand) : nullptr;
  if (c == nullptr) return;
  form->LoadCopyFrom(c->StreamingMediaDataObject());
  form->WaveDateiName = c->WaveDateiName();
  form->FadeIn = c->FadeIn();
  form->FadeOut = c->FadeOut();
  form->VolumeL = c->VolumeL();
  form->VolumeR = c->VolumeR();
  // Needed again here, because LoadCopyFrom returns early for a null source and the page then
  // depends on the WaveDateiName that was set after it.
  form->UpdateWavePageVisibility();
  form->Force_Alles_Anzeigen();
}

// Compares the form with the command value by value and writes only differences that
// IsCommandAffected admits. Name, fades and volumes go to the command first; the media settings
// follow inside one update bracket on its data object. It can be called for a command other than
// the one shown in the form, which is why form updates depend on edited.
void TWaveReferenceCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  TCustomCommandEditor::SaveToCommand(ACommand);
  auto* form = dynamic_cast<TForm_WaveReferenceCommandEditor*>(EditorForm);
  auto* c = dynamic_cast<TWaveReferenceCommand*>(ACommand);
  if (form == nullptr || c == nullptr) return;
  TCustomCommandClass cls = TWaveReferenceCommand::StaticClass();
  // True when the target is the command the form was loaded from. Only then may the save write
  // back into the form, as another command's data would replace what the user is editing.
  const bool edited = c == form->FCommand;
  const auto affected = [&](QCheckBox* Box) { return IsCommandAffected(c, Box->isChecked(), cls); };
  if (affected(form->CheckBox_Selected_WaveFile) && c->WaveDateiName() != form->WaveDateiName) {
    SomeParameterChanged_Check(c, WaveEditorSourceText(form->WaveDateiName));
    c->SetWaveDateiName(form->WaveDateiName);
  }
  if (affected(form->CheckBox_Selected_FadeIn) && c->FadeIn() != form->FadeIn) {
    SomeParameterChanged_Check(c, QStringLiteral("FadeIn[") + form->PositionToTimeStr(form->FadeIn) + QLatin1Char(']'));
    c->SetFadeIn(form->FadeIn);
  }
  if (affected(form->CheckBox_Selected_FadeOut) && c->FadeOut() != form->FadeOut) {
    SomeParameterChanged_Check(c, QStringLiteral("FadeOut[") + form->PositionToTimeStr(form->FadeOut) + QLatin1Char(']'));
    c->SetFadeOut(form->FadeOut);
  }
  if (affected(form->CheckBox_Selected_VLeft) && c->VolumeL() != form->VolumeL) {
    SomeParameterChanged_Check(c, QStringLiteral("VolumeL[") + QString::number(form->VolumeL) + QLatin1Char(']'));
    c->SetVolumeL(form->VolumeL);
  }
  if (affected(form->CheckBox_Selected_VRight) && c->VolumeR() != form->VolumeR) {
    SomeParameterChanged_Check(c, QStringLiteral("VolumeR[") + QString::number(form->VolumeR) + QLatin1Char(']'));
    c->SetVolumeR(form->VolumeR);
  }
  TQMT_StreamingMediaDataObject* copy = form->New_StreamingMediaData.get();
  // Without a copy there are no media settings to compare, so saving ends after the plain fields.
  if (copy == nullptr) return;
  TQMT_StreamingMediaDataObject* d = c->StreamingMediaDataObject();
  // wrote records that a block below stored something, while changed takes the answer of
  // EndUpdate; both are needed at the end.
  bool wrote = false;
  // From here on, each way out has to pass EndUpdate, including the one through an exception.
  d->BeginUpdate();
  bool changed = false;
  try {
    // Name and index are treated as one setting: a difference in either one writes both.
    if (affected(form->CheckBox_Selected_StreamingMedia_Source_File) &&
        (d->SourceName() != copy->SourceName() || d->SourceIndex() != copy->SourceIndex())) {
      SomeParameterChanged_Check(c, QStringLiteral("Source[") + copy->SourceName() + QStringLiteral(", ") +
                                        QString::number(copy->SourceIndex()) + QLatin1Char(']'));
      c->SetWaveDateiName(copy->SourceName());
      d->SetSourceIndex(copy->SourceIndex());
      // Keeps the form's name in step with the command just written, so the WaveDateiName
      // comparison above finds no difference at the next save.
      if (edited) form->WaveDateiName = c->WaveDateiName();
      wrote = true;
    }
    if (affected(form->CheckBox_Selected_PlayFrom) && d->PlayFromPos() != copy->PlayFromPos()) {
      SomeParameterChanged_Check(c, QStringLiteral("PlayFrom[") + form->PositionToTimeStr(copy->PlayFromPos()) + QLatin1Char(']'));
      c->SetPlayFromPosition(copy->PlayFromPos());
      wrote = true;
    }
    if (affected(form->CheckBox_Selected_PlayTo) && d->PlayToPos() != copy->PlayToPos()) {
      SomeParameterChanged_Check(c, QStringLiteral("PlayTo[") + form->PositionToTimeStr(copy->PlayToPos()) + QLatin1Char(']'));
      d->SetPlayToPos(copy->PlayToPos());
      wrote = true;
    }
    if (affected(form->CheckBox_Selected_PlaybackRate) && d->PlaybackRate() != copy->PlaybackRate()) {
      // The report rounds the rate to seven places through a float, but the value stored below is
      // the copy's own.
      SomeParameterChanged_Check(c, QStringLiteral("PlaybackRate[") + FloatToStrFixed(float(copy->PlaybackRate()), true, 7, true) +
                                        QLatin1Char(']'));
      d->SetPlaybackRate(copy->PlaybackRate());
      wrote = true;
    }
    if (affected(form->CheckBox_Selected_AudioMasterVolume) && d->AudioMasterVolumeFactor() != copy->AudioMasterVolumeFactor()) {
      SomeParameterChanged_Check(c, QStringLiteral("MasterVolume[") +
                                        FloatToStrFixed(float(copy->AudioMasterVolumeFactor()), true, 7, true) + QLatin1Char(']'));
      d->SetAudioMasterVolumeFactor(copy->AudioMasterVolumeFactor());
      wrote = true;
    }
    bool players = false;
    // One differing player is enough; all four factors are then written together under a single
    // report.
    for (int32_t n = 0; n < 4; ++n) players = players || d->AudioMasterVolumeForWavePlayerNr(n) != copy->AudioMasterVolumeForWavePlayerNr(n);
    if (affected(form->CheckBox_Selected_WaveplayerAssignment) && players) {
      SomeParameterChanged_Check(c, QStringLiteral("WaveplayerVolume[ABCD]"));
      for (int32_t n = 0; n < 4; ++n) d->SetAudioMasterVolumeForWavePlayerNr(n, copy->AudioMasterVolumeForWavePlayerNr(n));
      wrote = true;
    }
    // The test compares the bytes of the complete matrix, so changes in cells outside the visible
    // grid count too. The volumes are derived again from the diagonal afterwards and replace what
    // the volume blocks above may have set: a factor of 0.5 gives half of WaveVolumeUnity.
    if (affected(form->CheckBox_Selected_AudioChannelMixer) &&
        std::memcmp(d->AudioChannelMixer_FactorsPointer(), copy->AudioChannelMixer_FactorsPointer(),
                    sizeof(TQMT_AudioChannelMixerFactors::Factor)) != 0) {
      SomeParameterChanged_Check(c, QStringLiteral("AudioChannelMixer[..]"));
      for (int32_t i = 0; i < 11; ++i)
        for (int32_t o = 0; o < 11; ++o) d->SetAudioChannelMixer_Factor(i, o, copy->AudioChannelMixer_Factor(i, o));
      // The volumes follow their matrix cells.
      c->SetVolumeL(int32_t(std::trunc(copy->AudioChannelMixer_Factor(0, 0) * WaveVolumeUnity)));
      c->SetVolumeR(int32_t(std::trunc(copy->AudioChannelMixer_Factor(1, 1) * WaveVolumeUnity)));
      wrote = true;
    }
    TQMT_MediaInformator* di = d->MediaInformator();
    TQMT_MediaInformator* ci = copy->MediaInformator();
    // Source, splitter, both codecs and the additional video filter share one selection box and
    // are transferred as a set. The report names only the audio codec.
    if (affected(form->Frame_Codecs->CheckBox_Selected_StreamingMediaFile_FiltersSource) &&
        !di->SamePreferredDataAs(ci, true, true)) {
      SomeParameterChanged_Check(c, QStringLiteral("Codecs[") + ci->Preferred_Codec_Audio()->FilterName() + QLatin1Char(']'));
      di->Preferred_Source()->CopyDataFrom(ci->Preferred_Source());
      di->Preferred_Splitter()->CopyDataFrom(ci->Preferred_Splitter());
      di->Preferred_Codec_Video()->CopyDataFrom(ci->Preferred_Codec_Video());
      di->Preferred_Additional_VideoFilter()->CopyDataFrom(ci->Preferred_Additional_VideoFilter());
      di->Preferred_Codec_Audio()->CopyDataFrom(ci->Preferred_Codec_Audio());
      // The next build starts from the new choice, not from what ran before it.
      di->Reset_UsedFilters(true, true, true);
      di->SetNeedsUpdateData(true);
      wrote = true;
    }
    if (affected(form->CheckBox_Selected_AudioStreamID) && d->AudioSourceIndex() != copy->AudioSourceIndex()) {
      SomeParameterChanged_Check(c, QStringLiteral("AudioSourceIndex[") + QString::number(copy->AudioSourceIndex()) + QLatin1Char(']'));
      d->SetAudioSourceIndex(copy->AudioSourceIndex());
      wrote = true;
    }
  } catch (...) {
    // Closes the bracket before the exception goes on; otherwise the data object would stay in its
    // update state.
    d->EndUpdate(true);
    throw;
  }
  // Must precede the form's refresh, so that the copy is taken from the object after the bracket
  // has closed.
  changed = d->EndUpdate(true);
  if (edited) {
    // The copy is reloaded only if EndUpdate reported a change, while the display is refreshed
    // after a mere write as well.
    if (changed) form->LoadCopyFrom(d);
    if (changed || wrote) form->Force_Alles_Anzeigen();
  }
}
