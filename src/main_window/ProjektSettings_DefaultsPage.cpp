// The Defaults page: values given to new commands, images and render targets, and the
// automatic volume reduction; with the hidden D-AVE and DMX pages.

#include "main_window/ProjektSettingsDialog.h"
#include "main_window/SettingsDialog_Controls.h"

#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "ui/UI_TextRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using settingsdialog::Spin;

// A start after the end goes to the end; an end before the start goes to the start.
void KeepOrder(QSpinBox* Start, QSpinBox* End, bool StartMoved) {
  // Equal values are allowed. When the order is broken, the field just edited gives way and the
  // other stays: with an end of -1000, a start moved to -500 goes back to -1000. Since setValue
  // does not emit editingFinished, the correction cannot trigger itself again.
  if (Start->value() <= End->value()) return;
  if (StartMoved) Start->setValue(End->value());
  else End->setValue(Start->value());
}

}  // namespace

// Each side is 2 to the power of its index. The index is what the settings store and what the
// combo box position means, so the order must not change.
const std::array<int32_t, 15> TextureFieldSides{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};

// Index 0 or less means the source size, not the side of 1 held in the table. Index 11 gives "
// 2048 x 2048", and anything above 14 is shown as the last size.
QString TextureFieldSizeText(int32_t Index) {
  if (Index <= 0) return QStringLiteral(" Source");
  const QString n = QString::number(TextureFieldSides[size_t(std::min(Index, 14))]);
  return QLatin1Char(' ') + n + QStringLiteral(" x ") + n;
}

// Builds the list anew from the current size and field size. TextureSizeIndex is both input and
// output: the caller must take the corrected index back, as RebuildImageSizePresets does.
QStringList ImageSizePresets(int32_t& TextureSizeIndex, int32_t Width, int32_t Height, int32_t MaxTextureSize,
                             int32_t& LowerLimit) {
  auto pair = [](int32_t a, int32_t b) { return QString::number(a) + QStringLiteral(" x ") + QString::number(b); };
  // The first entry is only a prompt. It does not start with a digit, so ParseImageSizePreset
  // rejects it and choosing it changes no size.
  QStringList list{QStringLiteral("Select..."), pair(65535, 65535)};
  if (MaxTextureSize > 0) list << pair(MaxTextureSize, MaxTextureSize);
  list << pair(8160, 8160);
  // Offers the current size too, except 65535 x 65535, which is already in the list.
  if (!(Width == 65535 && Height == 65535)) list << pair(Width, Height);
  LowerLimit = 0;
  if (TextureSizeIndex >= 1) {
    // Smaller fields would waste more on their two-pixel borders than they hold.
    TextureSizeIndex = std::clamp(TextureSizeIndex, 6, 14);
    // The usable side of a field without its one-pixel border at each edge: a 2048 field holds
    // 2046 pixels.
    const int32_t F = TextureFieldSides[size_t(TextureSizeIndex)] - 2;
    const int32_t larger = std::max(Width, Height);
    // The largest multiple of F that lies below the larger side, which needs one row of fields
    // less. For 8160 and F = 2046, 8159 / 2046 is 3, giving 6138. A size of exactly 4092 gives
    // 2046, not 4092, because of the minus one. If the larger side fits into one field, the result
    // is 0.
    const int32_t v = larger <= F ? 0 : ((larger - 1) / F) * F;
    list << pair(v, v);
    // Without a field size the limit stays 0; with one, an image may not be set smaller than a
    // single field's content.
    LowerLimit = F;
  }
  return list;
}

// Takes the first run of digits as the width, skips everything up to the next digit, and takes the
// second run as the height. "1920 x 1080" gives 1920 and 1080, and "512" alone gives 512 for both.
// On false the outputs are untouched.
bool ParseImageSizePreset(const QString& Entry, int32_t& Width, int32_t& Height) {
  int i = 0;
  // Reads one run of digits and leaves i just behind it, so the two calls must stay in this order
  // with the skipping loop between them.
  auto digits = [&] {
    const int from = i;
    while (i < Entry.size() && Entry[i].isDigit()) ++i;
    return Entry.mid(from, i - from);
  };
  const QString w = digits();
  // An entry starting with a blank also ends here, such as the texts from TextureFieldSizeText.
  if (w.isEmpty()) return false;
  while (i < Entry.size() && !Entry[i].isDigit()) ++i;
  const QString h = digits();
  Width = w.toInt();
  Height = h.isEmpty() ? Width : h.toInt();
  return true;
}

// Creates the controls and wires them together; the project's values come later from
// FillDefaultsPage. The \"Def.\" buttons change controls only, so their values reach a settings
// object no sooner than WriteDefaultsPage.
void TForm_ProjektSettingsDialog::BuildDefaultsPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabSheet_Defaults"));
  page->setToolTip(QStringLiteral("Default values for new data..."));
  auto* pv = new QVBoxLayout(page);
  PageControl_Defaults = new QTabWidget(page);
  pv->addWidget(PageControl_Defaults);

  auto* screen = new QWidget;
  auto* sv = new QVBoxLayout(screen);
  auto* times = new QGroupBox(QStringLiteral("Times for new LoadObject-commands"), screen);
  times->setToolTip(QStringLiteral("A new picture command lasts Fade + Stand + Fade; with it two colour commands "
                                   "(fade-in, fade-out) of the Fade time are inserted."));
  auto* tf = new QFormLayout(times);
  SpinEdit_FadeTime = Spin(times, 0, 30000, 100);
  SpinEdit_ShowTime = Spin(times, 50, 30000, 100);
  Label_FadeShowTotal = new QLabel(times);
  tf->addRow(QStringLiteral("Fade"), SpinEdit_FadeTime);
  tf->addRow(QStringLiteral("Stand"), SpinEdit_ShowTime);
  tf->addRow(QStringLiteral("= Total"), Label_FadeShowTotal);
  auto* timesDef = new QPushButton(QStringLiteral("Def."), times);
  connect(timesDef, &QPushButton::clicked, this, [this] {
    TGlobalMediaManager* gmm = GlobalMediaManager.load();
    // Without a media manager the buttons fall back to the defaults of a freshly constructed
    // settings record.
    const TGlobalMediaManagerSettings defaults = gmm ? gmm->GlobalSettings : TGlobalMediaManagerSettings{};
    SpinEdit_FadeTime->setValue(defaults.ACC_ImageFadeTime);
    SpinEdit_ShowTime->setValue(defaults.ACC_ImageShowTime);
  });
  tf->addRow(timesDef);
  auto total = [this] {
    TGlobalMediaManager* gmm = GlobalMediaManager.load();
    // The fade counts twice, once in and once out: a fade of 1000 and a stand of 5000 give 7000
    // ms.
    const int64_t ms = 2 * int64_t(SpinEdit_FadeTime->value()) + SpinEdit_ShowTime->value();
    Label_FadeShowTotal->setText(gmm ? gmm->MSToTimeStr(ms, false, false) : QString::number(ms));
  };
  // Both boxes feed the same label, and the lambda reads both, so they are connected only after
  // both have been created.
  connect(SpinEdit_FadeTime, &QSpinBox::valueChanged, this, total);
  connect(SpinEdit_ShowTime, &QSpinBox::valueChanged, this, total);
  sv->addWidget(times);

  auto* videos = new QGroupBox(QStringLiteral("Length for new videos"), screen);
  auto* vf = new QFormLayout(videos);
  CheckBox_FitToVideo = new QCheckBox(QStringLiteral("Fit command-length to video-duration"), videos);
  vf->addRow(CheckBox_FitToVideo);
  SpinEdit_MaxVideoMinutes = Spin(videos, 1, 1000);
  Button_MaxVideoDef = new QPushButton(QStringLiteral("Def."), videos);
  connect(Button_MaxVideoDef, &QPushButton::clicked, this, [this] {
    // The values in force for the active project: the transport's own settings object.
    TGlobalMediaManager* gmm = GlobalMediaManager.load();
    // With no manager or no active project there is nothing to copy, and the controls keep their
    // values.
    if (!gmm || !gmm->ProjectSettings) return;
    const TProjectSettings& p = gmm->ProjectSettings->ProjectSettings;
    CheckBox_FitToVideo->setChecked(p.ACC_FitCommandLengthToVideo);
    SpinEdit_MaxVideoMinutes->setValue(int(p.ACC_FitCommandLengthToVideo_MaxLength / 60000));
  });
  vf->addRow(QStringLiteral("Max. length"), SpinEdit_MaxVideoMinutes);
  vf->addRow(new QLabel(QStringLiteral("min (Min. length = <Total>)"), videos), Button_MaxVideoDef);
  sv->addWidget(videos);

  auto* images = new QGroupBox(QStringLiteral("Maximum size for new images"), screen);
  auto* imf = new QFormLayout(images);
  auto* sizeRow = new QHBoxLayout;
  SpinEdit_MaxImageWidth = Spin(images, 0, 65535);
  SpinEdit_MaxImageHeight = Spin(images, 0, 65535);
  sizeRow->addWidget(SpinEdit_MaxImageWidth);
  sizeRow->addWidget(new QLabel(QStringLiteral("x"), images));
  sizeRow->addWidget(SpinEdit_MaxImageHeight);
  imf->addRow(sizeRow);
  ComboBox_ImageSizePresets = new QComboBox(images);
  // The activated signal follows user choices only, so the reset to the prompt in
  // RebuildImageSizePresets does not touch the size. The list is not rebuilt after a choice, so
  // the size it was built with remains available to go back to.
  connect(ComboBox_ImageSizePresets, &QComboBox::activated, this, [this](int i) {
    int32_t w = 0, h = 0;
    if (ParseImageSizePreset(ComboBox_ImageSizePresets->itemText(i), w, h)) {
      SpinEdit_MaxImageWidth->setValue(w);
      SpinEdit_MaxImageHeight->setValue(h);
    }
  });
  imf->addRow(ComboBox_ImageSizePresets);
  ComboBox_TextureFieldSize = new QComboBox(images);
  // Items are added in index order, so the position in the combo box can be stored as the texture
  // size index without conversion.
  for (int32_t i = 0; i < 15; ++i) ComboBox_TextureFieldSize->addItem(TextureFieldSizeText(i));
  // A new field size changes both the multiple offered in the presets and the lower limit of the
  // size boxes. The setCurrentIndex call inside the rebuild does not emit activated, so there is
  // no loop.
  connect(ComboBox_TextureFieldSize, &QComboBox::activated, this, [this] { RebuildImageSizePresets(); });
  imf->addRow(QStringLiteral("Texture field size:"), ComboBox_TextureFieldSize);
  CheckBox_Compressed = new QCheckBox(QStringLiteral("Use compressed textures (if available)"), images);
  imf->addRow(CheckBox_Compressed);
  auto* imagesDef = new QPushButton(QStringLiteral("Def."), images);
  connect(imagesDef, &QPushButton::clicked, this, [this] {
    SpinEdit_MaxImageWidth->setValue(8160);
    SpinEdit_MaxImageHeight->setValue(8160);
    ComboBox_TextureFieldSize->setCurrentIndex(0);
    CheckBox_Compressed->setChecked(false);
    // Needed here because setting the combo box from code does not emit activated, and the presets
    // and minimums would still belong to the old field size.
    RebuildImageSizePresets();
  });
  imf->addRow(imagesDef);
  sv->addWidget(images);

  auto* target = new QGroupBox(QStringLiteral("Default rendertarget size"), screen);
  auto* tgf = new QFormLayout(target);
  CheckBox_RendertargetOfBackbuffer = new QCheckBox(QStringLiteral("Same as screen"), target);
  tgf->addRow(CheckBox_RendertargetOfBackbuffer);
  auto* targetRow = new QHBoxLayout;
  SpinEdit_RendertargetWidth = Spin(target, 1, 16384);
  SpinEdit_RendertargetHeight = Spin(target, 1, 16384);
  targetRow->addWidget(SpinEdit_RendertargetWidth);
  targetRow->addWidget(new QLabel(QStringLiteral("x"), target));
  targetRow->addWidget(SpinEdit_RendertargetHeight);
  tgf->addRow(targetRow);
  // The toggled signal also fires when code changes the state, so the size boxes follow the check
  // box after FillDefaultsPage and \"Def.\" as well as after a click.
  connect(CheckBox_RendertargetOfBackbuffer, &QCheckBox::toggled, this, [this](bool on) {
    SpinEdit_RendertargetWidth->setEnabled(!on);
    SpinEdit_RendertargetHeight->setEnabled(!on);
  });
  auto* targetDef = new QPushButton(QStringLiteral("Def."), target);
  connect(targetDef, &QPushButton::clicked, this, [this] {
    // Checking the box disables the size boxes, but their values are still set, so 1920 x 1080 is
    // there once the box is unchecked.
    CheckBox_RendertargetOfBackbuffer->setChecked(true);
    SpinEdit_RendertargetWidth->setValue(1920);
    SpinEdit_RendertargetHeight->setValue(1080);
  });
  tgf->addRow(targetDef);
  sv->addWidget(target);
  sv->addStretch(1);
  PageControl_Defaults->addTab(screen, QStringLiteral("Screen"));

  auto* audio = new QWidget;
  auto* auv = new QVBoxLayout(audio);
  auto* afd = new QGroupBox(QStringLiteral("Automatic volume reduction function"), audio);
  auto* af = new QFormLayout(afd);
  // The down positions lie at or below 0 and the up positions at or above it, so the two pairs
  // cannot overlap. Only the order within each pair needs watching.
  SpinEdit_AFD_FDStart = Spin(afd, -30000, 0, 100);
  SpinEdit_AFD_FDEnd = Spin(afd, -30000, 0, 100);
  SpinEdit_AFD_FUStart = Spin(afd, 0, 30000, 100);
  SpinEdit_AFD_FUEnd = Spin(afd, 0, 30000, 100);
  af->addRow(QStringLiteral("Down start pos."), SpinEdit_AFD_FDStart);
  af->addRow(QStringLiteral("Down end pos."), SpinEdit_AFD_FDEnd);
  af->addRow(QStringLiteral("Up start pos."), SpinEdit_AFD_FUStart);
  af->addRow(QStringLiteral("Up end pos."), SpinEdit_AFD_FUEnd);
  // The order is checked when editing ends, not on each value change; otherwise a half-typed
  // number could already be moved to the other field's value.
  connect(SpinEdit_AFD_FDStart, &QSpinBox::editingFinished, this, [this] { KeepOrder(SpinEdit_AFD_FDStart, SpinEdit_AFD_FDEnd, true); });
  connect(SpinEdit_AFD_FDEnd, &QSpinBox::editingFinished, this, [this] { KeepOrder(SpinEdit_AFD_FDStart, SpinEdit_AFD_FDEnd, false); });
  connect(SpinEdit_AFD_FUStart, &QSpinBox::editingFinished, this, [this] { KeepOrder(SpinEdit_AFD_FUStart, SpinEdit_AFD_FUEnd, true); });
  connect(SpinEdit_AFD_FUEnd, &QSpinBox::editingFinished, this, [this] { KeepOrder(SpinEdit_AFD_FUStart, SpinEdit_AFD_FUEnd, false); });
  Edit_AFD_Volume = new QLineEdit(afd);
  af->addRow(QStringLiteral("Volume level"), Edit_AFD_Volume);
  auto* afdDef = new QPushButton(QStringLiteral("Def."), afd);
  connect(afdDef, &QPushButton::clicked, this, [this] {
    // Converting -12 dB to a volume and back to text gives the same format that FillDefaultsPage
    // shows.
    Edit_AFD_Volume->setText(VolumeToDBStr(DBToVolume(-12)));
    SpinEdit_AFD_FDStart->setValue(-1000);
    SpinEdit_AFD_FDEnd->setValue(0);
    SpinEdit_AFD_FUStart->setValue(0);
    SpinEdit_AFD_FUEnd->setValue(1000);
  });
  af->addRow(afdDef);
  auv->addWidget(afd);
  auv->addStretch(1);
  PageControl_Defaults->addTab(audio, QStringLiteral("Audio"));
  PageControl_Main->addTab(page, QStringLiteral("Defaults"));
}

// Brings the preset list, the field size and the lower limits of the size boxes into agreement. It
// reads its input from the controls, so the size and the field size must be set before the call.
void TForm_ProjektSettingsDialog::RebuildImageSizePresets() {
  int32_t index = ComboBox_TextureFieldSize->currentIndex();
  int32_t lower = 0;
  // The 0 for the maximum texture size leaves that entry out of the list.
  const QStringList list = ImageSizePresets(index, SpinEdit_MaxImageWidth->value(), SpinEdit_MaxImageHeight->value(), 0, lower);
  // Shows the index as corrected: a choice of 8 x 8, index 3, jumps to 64 x 64, index 6.
  ComboBox_TextureFieldSize->setCurrentIndex(index);
  ComboBox_ImageSizePresets->clear();
  ComboBox_ImageSizePresets->addItems(list);
  ComboBox_ImageSizePresets->setCurrentIndex(0);
  // A spin box raises its value when the new minimum is above it: with 64 x 64 fields the limit is
  // 62, so a width of 50 becomes 62. Choosing \"Source\" brings the limit back to 0.
  SpinEdit_MaxImageWidth->setMinimum(lower);
  SpinEdit_MaxImageHeight->setMinimum(lower);
}

// Copies the settings into the controls; WriteDefaultsPage is its counterpart, so a new field
// belongs in both.
void TForm_ProjektSettingsDialog::FillDefaultsPage(const TProjektSettingsClass& S) {
  const TProjectSettings& p = S.ProjectSettings;
  SpinEdit_FadeTime->setValue(p.ACC_ImageFadeTime);
  SpinEdit_ShowTime->setValue(p.ACC_ImageShowTime);
  // A setValue that changes nothing emits no signal, and the total label could then stay empty on
  // the first fill. Emitting by hand makes sure it is computed.
  Q_EMIT SpinEdit_ShowTime->valueChanged(SpinEdit_ShowTime->value());
  CheckBox_FitToVideo->setChecked(p.ACC_FitCommandLengthToVideo);
  // The box holds whole minutes and the setting milliseconds. The division drops the rest, so
  // 150000 ms is shown as 2.
  SpinEdit_MaxVideoMinutes->setValue(int(p.ACC_FitCommandLengthToVideo_MaxLength / 60000));
  SpinEdit_AFD_FDStart->setValue(p.AFD_FDStart);
  SpinEdit_AFD_FDEnd->setValue(p.AFD_FDEnd);
  SpinEdit_AFD_FUStart->setValue(p.AFD_FUStart);
  SpinEdit_AFD_FUEnd->setValue(p.AFD_FUEnd);
  Edit_AFD_Volume->setText(VolumeToDBStr(p.AFD_Volume));
  // Without a device settings record, the image and render target controls keep what they show.
  if (const TLumaVISO_GlobalDeviceSettings* g = S.LumaVISOManagerSettings().GlobalDeviceSettings) {
    // The minimums may still stem from an earlier field size. They are cleared first, because a
    // limit of 2046 would otherwise turn a stored width of 800 into 2046.
    SpinEdit_MaxImageWidth->setMinimum(0);
    SpinEdit_MaxImageHeight->setMinimum(0);
    SpinEdit_MaxImageWidth->setValue(g->FNewImageMAX_Width);
    SpinEdit_MaxImageHeight->setValue(g->FNewImageMAX_Height);
    // The clamp keeps an out-of-range stored index on an existing item, so the combo box is never
    // left without a selection.
    ComboBox_TextureFieldSize->setCurrentIndex(std::clamp(g->FDEF_ImageTextureSize_Index, 0, 14));
    CheckBox_Compressed->setChecked(g->FNewImageCOMPRESSED);
    CheckBox_RendertargetOfBackbuffer->setChecked(g->FDEF_RendertargetSize_OfBackbuffer);
    SpinEdit_RendertargetWidth->setValue(g->FDEF_RendertargetSize_Width);
    SpinEdit_RendertargetHeight->setValue(g->FDEF_RendertargetSize_Height);
  }
  // Comes last because it works from the size boxes and the field size set above, and then applies
  // the matching lower limits.
  RebuildImageSizePresets();
}

// Writes the controls into S without checking them further; ranges and order were already handled
// by the controls and their signals.
void TForm_ProjektSettingsDialog::WriteDefaultsPage(TProjektSettingsClass& S) {
  // The same condition as in FillDefaultsPage: with no device settings record this group is
  // skipped, and the project values below are still written.
  if (TLumaVISO_GlobalDeviceSettings* g = S.LumaVISOManagerSettings().GlobalDeviceSettings) {
    g->FNewImageMAX_Width = SpinEdit_MaxImageWidth->value();
    g->FNewImageMAX_Height = SpinEdit_MaxImageHeight->value();
    g->FDEF_ImageTextureSize_Index = ComboBox_TextureFieldSize->currentIndex();
    g->FNewImageCOMPRESSED = CheckBox_Compressed->isChecked();
    g->FDEF_RendertargetSize_OfBackbuffer = CheckBox_RendertargetOfBackbuffer->isChecked();
    g->FDEF_RendertargetSize_Width = SpinEdit_RendertargetWidth->value();
    g->FDEF_RendertargetSize_Height = SpinEdit_RendertargetHeight->value();
  }
  TProjectSettings& p = S.ProjectSettings;
  // The level is stored as a volume but edited as decibel text, so it goes through the reverse of
  // the conversion used for filling.
  p.AFD_Volume = DBStrToVolume(Edit_AFD_Volume->text());
  p.AFD_FDStart = SpinEdit_AFD_FDStart->value();
  p.AFD_FDEnd = SpinEdit_AFD_FDEnd->value();
  p.AFD_FUStart = SpinEdit_AFD_FUStart->value();
  p.AFD_FUEnd = SpinEdit_AFD_FUEnd->value();
  p.ACC_ImageFadeTime = SpinEdit_FadeTime->value();
  p.ACC_ImageShowTime = SpinEdit_ShowTime->value();
  p.ACC_FitCommandLengthToVideo = CheckBox_FitToVideo->isChecked();
  // Back from minutes to milliseconds: 5 is stored as 300000.
  p.ACC_FitCommandLengthToVideo_MaxLength = int64_t(SpinEdit_MaxVideoMinutes->value()) * 60000;
}

void TForm_ProjektSettingsDialog::BuildHiddenPages() {
  // Never shown; the records they would edit go back unchanged from the working copy. The COM
  // list is built without opening a port, so connected equipment's control lines stay still.
  QStringList ports{QStringLiteral("COM-OFF")};
  // With \"COM-OFF\" at position 0, an item's position equals its port number: position 3 is COM3.
  for (int n = 1; n <= 10; ++n) ports << QStringLiteral("COM") + QString::number(n);
  TabSheet_DAVE = new QWidget;
  TabSheet_DAVE->setObjectName(QStringLiteral("TabSheet_DAVE"));
  auto* dl = new QVBoxLayout(TabSheet_DAVE);
  auto* daveCom = new QComboBox(TabSheet_DAVE);
  daveCom->setObjectName(QStringLiteral("ComboBox_DAVE_COM"));
  daveCom->addItems(ports);
  dl->addWidget(daveCom);
  // The page was created without a parent; adding it hands ownership to the tab widget, which
  // deletes it with the dialog.
  PageControl_Main->addTab(TabSheet_DAVE, QStringLiteral("D-AVE"));
  TabSheet_DMX = new QWidget;
  TabSheet_DMX->setObjectName(QStringLiteral("TabSheet_DMX"));
  auto* xl = new QVBoxLayout(TabSheet_DMX);
  auto* dmxCom = new QComboBox(TabSheet_DMX);
  dmxCom->setObjectName(QStringLiteral("ComboBox_DMX_COM"));
  dmxCom->addItems(ports);
  xl->addWidget(dmxCom);
  PageControl_Main->addTab(TabSheet_DMX, QStringLiteral("DMX"));
}
