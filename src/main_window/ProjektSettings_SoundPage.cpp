// The Sound page: the mixer's output format, buffers and the volume factor of each wave player.

#include "main_window/ProjektSettingsDialog.h"

#include "core/Globale_Definitionen_Log.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_Settings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Must match the labels added to ComboBox_ChannelPresets in number and order, and the bound 3 used
// in the handlers below.
constexpr int32_t kChannelPresets[] = {2, 6, 8};
// The box is filled from this table, but the search for a matching preset counts to a fixed 4, so
// a new rate needs that bound changed as well.
constexpr int32_t kRatePresets[] = {192000, 96000, 48000, 44100};

// Enter in the grid applies the whole dialog.
class TEnterFilter : public QObject {
 public:
  TEnterFilter(QObject* Parent, std::function<void()> Enter) : QObject(Parent), FEnter(std::move(Enter)) {}
  // Returning true consumes the key, so the watched object does not handle Enter itself after
  // FEnter has run. Other events take the normal path.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(Event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        FEnter();
        return true;
      }
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  std::function<void()> FEnter;
};

}  // namespace

TSoundBufferTotals SoundBufferTotals(int32_t Number, int32_t SizeMS, int32_t SizeBytes, int32_t SampleRate) {
  TSoundBufferTotals t;
  // A size in milliseconds takes precedence over one in bytes. With 3 blocks of 50 ms at 48000 Hz,
  // TotalMS is 150 and BlockSize is 48000 * 50 / 1000 * 4 = 9600.
  if (SizeMS > 0) {
    t.TotalMS = Number * SizeMS;
    // Dividing before multiplying by 4 keeps the result a multiple of 4: 44100 Hz and 51 ms give
    // 2249 * 4 = 8996. The product is formed in 64 bits, as a typed rate above 429,496 Hz would
    // overflow 32 bits at 5000 ms.
    t.BlockSize = int32_t(int64_t(SampleRate) * SizeMS / 1000 * 4);
  } else if (SampleRate > 0) {
    // The reverse calculation, which leaves BlockSize unassigned: 9600 bytes at 48000 Hz are 2400
    // / 48 = 50 ms, times the number of blocks. Each block is rounded before the multiplication.
    // The test for a positive rate prevents a division by zero.
    t.TotalMS = int32_t(std::lround((SizeBytes / 4) / (SampleRate / 1000.0))) * Number;
  }
  return t;
}

void TForm_ProjektSettingsDialog::BuildSoundPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabSheet_Sound"));
  auto* v = new QVBoxLayout(page);

  auto* buffer = new QGroupBox(QStringLiteral("Buffer"), page);
  auto* bf = new QFormLayout(buffer);
  SpinEdit_BlockAnzahl = new QSpinBox(buffer);
  SpinEdit_BlockAnzahl->setRange(3, 20);
  SpinEdit_BlockSize = new QSpinBox(buffer);
  // The upper limit equals the largest size the presets can produce: 192000 Hz at 5000 ms gives
  // 3,840,000 bytes. Higher typed rates are clamped to it.
  SpinEdit_BlockSize->setRange(4800, 3840000);
  SpinEdit_BlockSize->setSingleStep(1000);
  SpinEdit_BlockSizeMS = new QSpinBox(buffer);
  // The minimum of 50 keeps this value positive, so UpdateSoundTotals derives the byte size from
  // it. A smaller stored value is raised to 50 on filling.
  SpinEdit_BlockSizeMS->setRange(50, 5000);
  SpinEdit_BlockSizeMS->setSingleStep(50);
  Label_TotalMS = new QLabel(buffer);
  bf->addRow(QStringLiteral("number:"), SpinEdit_BlockAnzahl);
  bf->addRow(QStringLiteral("size (bytes):"), SpinEdit_BlockSize);
  bf->addRow(QStringLiteral("size (ms):"), SpinEdit_BlockSizeMS);
  bf->addRow(QStringLiteral("= total (ms):"), Label_TotalMS);
  v->addWidget(buffer);
  // Connected only after the ranges are set, because setRange can itself change a value and emit
  // valueChanged. UpdateSoundTotals reads Edit_SampleRate, which is created further down, so no
  // spin box may change before then.
  for (QSpinBox* s : {SpinEdit_BlockAnzahl, SpinEdit_BlockSize, SpinEdit_BlockSizeMS})
    connect(s, &QSpinBox::valueChanged, this, [this] { UpdateSoundTotals(); });

  auto* channels = new QGroupBox(QStringLiteral("Channels"), page);
  auto* cf = new QFormLayout(channels);
  ComboBox_ChannelPresets = new QComboBox(channels);
  ComboBox_ChannelPresets->addItems({QStringLiteral("2 (Stereo)"), QStringLiteral("6 (5.1)"), QStringLiteral("8 (7.1)")});
  SpinEdit_Channels = new QSpinBox(channels);
  SpinEdit_Channels->setRange(1, 10);
  connect(ComboBox_ChannelPresets, &QComboBox::activated, this,
          [this](int i) { if (i >= 0 && i < 3) SpinEdit_Channels->setValue(kChannelPresets[i]); });
  // Keeps the preset box in step with the number: 6 selects index 1, while 4 matches nothing and
  // clears the box. setCurrentIndex does not emit activated, so the two handlers do not call each
  // other in a circle.
  connect(SpinEdit_Channels, &QSpinBox::valueChanged, this, [this](int n) {
    int idx = -1;
    for (int i = 0; i < 3; ++i)
      if (kChannelPresets[i] == n) idx = i;
    ComboBox_ChannelPresets->setCurrentIndex(idx);
  });
  cf->addRow(QStringLiteral("Presets"), ComboBox_ChannelPresets);
  cf->addRow(QString(), SpinEdit_Channels);
  v->addWidget(channels);

  auto* rate = new QGroupBox(QStringLiteral("Samplerate"), page);
  auto* rf = new QFormLayout(rate);
  ComboBox_SampleRatePresets = new QComboBox(rate);
  for (int32_t r : kRatePresets) ComboBox_SampleRatePresets->addItem(QString::number(r));
  Edit_SampleRate = new QLineEdit(rate);
  connect(ComboBox_SampleRatePresets, &QComboBox::activated, this,
          [this](int i) { if (i >= 0) Edit_SampleRate->setText(QString::number(kRatePresets[i])); });
  connect(Edit_SampleRate, &QLineEdit::textChanged, this, [this] { UpdateSoundTotals(); });
  // Looks for the preset when editing ends, not at each keystroke. Unreadable text converts to 0,
  // matches no preset and clears the box.
  connect(Edit_SampleRate, &QLineEdit::editingFinished, this, [this] {
    const int32_t r = Edit_SampleRate->text().trimmed().toInt();
    int idx = -1;
    for (int i = 0; i < 4; ++i)
      if (kRatePresets[i] == r) idx = i;
    ComboBox_SampleRatePresets->setCurrentIndex(idx);
  });
  rf->addRow(QStringLiteral("Presets"), ComboBox_SampleRatePresets);
  rf->addRow(QStringLiteral("Hz"), Edit_SampleRate);
  ComboBox_Samples = new QComboBox(rate);
  ComboBox_Samples->addItems({QStringLiteral("float32"), QStringLiteral("int32"), QStringLiteral("int24"), QStringLiteral("int16")});
  rf->addRow(QStringLiteral("Samples"), ComboBox_Samples);
  v->addWidget(rate);

  auto* assign = new QGroupBox(QStringLiteral("Waveplayer assignment"), page);
  auto* af = new QVBoxLayout(assign);
  Grid_Waveplayer = new QTableWidget(4, 3, assign);
  Grid_Waveplayer->setToolTip(QStringLiteral("Assignment by volume-factor (0 = unused)"));
  Grid_Waveplayer->horizontalHeader()->hide();
  Grid_Waveplayer->verticalHeader()->hide();
  Grid_Waveplayer->setColumnWidth(0, 70);
  Grid_Waveplayer->setColumnWidth(1, 250);
  Grid_Waveplayer->setColumnWidth(2, 50);
  const char* rows[4] = {"[A]-Main", "[B]", "[C]", "[D]"};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem(c == 0 ? QString::fromLatin1(rows[r]) : QString());
      // Only the factor column can be edited. The items are placed before itemChanged is
      // connected, so building the grid does not write any factor.
      if (c != 2) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      Grid_Waveplayer->setItem(r, c, item);
    }
  // An edited factor goes into FIProjectSettings at once, with the row as the player's index.
  // Unreadable text leaves the last factor in force, though the cell keeps showing what was typed.
  connect(Grid_Waveplayer, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!Executing || item->column() != 2) return;
    bool ok = false;
    const double f = item->text().trimmed().toDouble(&ok);
    if (ok) FIProjectSettings->WaveMixerSettings.VolumeFactorForWavePlayerNr[item->row()] = f;
  });
  // The filter is a child of the grid and is deleted with it.
  Grid_Waveplayer->installEventFilter(new TEnterFilter(Grid_Waveplayer, [this] { ApplySettings(); }));
  af->addWidget(Grid_Waveplayer);
  v->addWidget(assign);
  PageControl_Main->addTab(page, QStringLiteral("Sound"));
}

void TForm_ProjektSettingsDialog::UpdateSoundTotals() {
  bool ok = false;
  const int32_t rate = Edit_SampleRate->text().trimmed().toInt(&ok);
  // While typing an unreadable rate only marks the field; applying refuses it.
  Edit_SampleRate->setStyleSheet(ok ? QString() : QStringLiteral("color: rgb(200,0,0)"));
  SpinEdit_BlockSize->setEnabled(SpinEdit_BlockSizeMS->value() <= 0);
  // The total and the byte size keep their last values until the rate can be read again.
  if (!ok) return;
  const TSoundBufferTotals t =
      SoundBufferTotals(SpinEdit_BlockAnzahl->value(), SpinEdit_BlockSizeMS->value(), SpinEdit_BlockSize->value(), rate);
  Label_TotalMS->setText(QString::number(t.TotalMS));
  if (t.BlockSize && SpinEdit_BlockSize->value() != *t.BlockSize) {
    // Without the blocker, setValue would emit valueChanged and run this method again from within
    // itself.
    const QSignalBlocker block(SpinEdit_BlockSize);
    SpinEdit_BlockSize->setValue(*t.BlockSize);
  }
}

void TForm_ProjektSettingsDialog::FillSoundPage(const TProjektSettingsClass& S) {
  const TWaveMixerSettings& w = S.WaveMixerSettings;
  SpinEdit_BlockAnzahl->setValue(w.BlockAnzahl);
  // Provisional: once the milliseconds and the rate are in, UpdateSoundTotals replaces this with
  // the size derived from them.
  SpinEdit_BlockSize->setValue(w.BlockSize);
  SpinEdit_BlockSizeMS->setValue(w.BlockSizeMS);
  SpinEdit_Channels->setValue(w.Channels);
  Edit_SampleRate->setText(QString::number(w.SampleRate));
  // setText does not emit editingFinished, so it is raised by hand to let the preset box find the
  // loaded rate.
  Q_EMIT Edit_SampleRate->editingFinished();
  ComboBox_Samples->setCurrentIndex(w.BitsPerSampleFormat >= 0 && w.BitsPerSampleFormat <= 3 ? w.BitsPerSampleFormat : -1);
  for (int r = 0; r < 4; ++r) {
    // The factor is copied as a number and the cell text set with signals blocked. QString::number
    // keeps six significant digits, so reading the text back could change the factor.
    FIProjectSettings->WaveMixerSettings.VolumeFactorForWavePlayerNr[r] = w.VolumeFactorForWavePlayerNr[r];
    // The project's stored factor: the mixer raises a player A factor of 0 to 1 itself.
    const QSignalBlocker block(Grid_Waveplayer);
    Grid_Waveplayer->item(r, 2)->setText(QString::number(w.VolumeFactorForWavePlayerNr[r]));
  }
  // Player A carries the main output: it is never left unused.
  if (FIProjectSettings->WaveMixerSettings.VolumeFactorForWavePlayerNr[0] == 0)
    FIProjectSettings->WaveMixerSettings.VolumeFactorForWavePlayerNr[0] = 1;
  // Needed even after the handlers above, since setValue and setText emit nothing when a value is
  // unchanged.
  UpdateSoundTotals();
}

// The rate comes from the caller as a number and the edit is not read here, so the caller must
// have parsed it first.
void TForm_ProjektSettingsDialog::WriteSoundPage(TProjektSettingsClass& S, int32_t SampleRate) {
  TWaveMixerSettings& w = S.WaveMixerSettings;
  w.Channels = SpinEdit_Channels->value();
  w.SampleRate = SampleRate;
  w.BlockAnzahl = SpinEdit_BlockAnzahl->value();
  w.BlockSizeMS = SpinEdit_BlockSizeMS->value();
  w.BlockSize = SpinEdit_BlockSize->value();
  // An unknown stored format shows as no selection and is written as 3, int16.
  w.BitsPerSampleFormat = ComboBox_Samples->currentIndex() >= 0 ? ComboBox_Samples->currentIndex() : 3;
  // Taken from FIProjectSettings, not from the grid's text. A player A factor that was loaded as 0
  // is therefore written as 1 unless the cell was edited in between.
  w.VolumeFactorForWavePlayerNr = FIProjectSettings->WaveMixerSettings.VolumeFactorForWavePlayerNr;
}
