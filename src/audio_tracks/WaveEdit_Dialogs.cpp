/*
 * Builds and runs the two modal settings dialogs of the wave editor, one for normalizing and one
 * for fading. A settings object's Execute copies its values into a fresh form, shows it and takes
 * the values back only after OK, so cancelling changes nothing. Both forms offer preset buttons
 * that load on a left press and save on a right press, all kept in one INI file under separate
 * sections. A preset's caption is built from the stored values and renewed after each save.
 */
#include "audio_tracks/WaveEdit_Dialogs.h"

#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

void ApplyDialogLook(TFormORVDialog* Form, const QString& Caption) {
  Form->setWindowTitle(Caption);
  Form->SetStayOnTop(true);
  // Without a media manager the dialog stays opaque. 255 means opaque as well; 128 gives an
  // opacity of about 0.5.
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (gmm != nullptr && gmm->GlobalSettings.Transparency_Dialogs < 255)
    Form->setWindowOpacity(gmm->GlobalSettings.Transparency_Dialogs / 255.0);
}

namespace {

// These section names, like the key names further down, are the storage format: renaming one makes
// presets that users have saved unreachable.
const QString kNormalize = QStringLiteral("User_Normalize-Settings");
const QString kFade = QStringLiteral("User_Fade-Settings");
const QString kPresetHint = QStringLiteral("Leftclick = activate Settings, right-click = save settings");

QSpinBox* Spin(QWidget* Parent, const QString& Name, int Min, int Max, int Step) {
  auto* s = new QSpinBox(Parent);
  s->setObjectName(Name);
  // The range also guards values set by code: QSpinBox cuts whatever setValue gets, such as a
  // number from the INI file, to Min..Max.
  s->setRange(Min, Max);
  s->setSingleStep(Step);
  return s;
}

QPushButton* Button(QWidget* Parent, QLayout* Row, const QString& Text) {
  auto* b = new QPushButton(Text, Parent);
  // The caption doubles as the object name, so changing the text also changes what a lookup by
  // name finds.
  b->setObjectName(Text);
  Row->addWidget(b);
  return b;
}



// The preset buttons 1..N of a settings form, wired to its LoadPreset / SavePreset.
template <class TForm, size_t N>
QHBoxLayout* PresetRow(TForm* Form, std::array<TPresetButton*, N>& Buttons) {
  auto* row = new QHBoxLayout;
  for (size_t i = 0; i < N; ++i) {
    auto* b = new TPresetButton(Form);
    // Presets count from 1 in the INI keys, the object names and the form's methods, but from 0 in
    // the array. The lambdas copy n; a reference would outlive the loop.
    const int n = int(i) + 1;
    b->setObjectName(QStringLiteral("SpeedButton_User%1").arg(n));
    b->setText(QStringLiteral("user settings"));
    b->setToolTip(kPresetHint);
    b->OnLoad = [Form, n] { Form->LoadPreset(n); };
    b->OnSave = [Form, n] { Form->SavePreset(n); };
    // The button must be stored before UpdateCaption runs, because that reaches it through the
    // form's own array. Buttons therefore has to be the form's SpeedButton_User, and its IniFile
    // must already exist.
    Buttons[i] = b;
    row->addWidget(b);
    Form->UpdateCaption(n);
  }
  return row;
}

}  // namespace

void AddOkCancelRow(TFormORVDialog* Form, QVBoxLayout* All, const QString& CancelText) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("OK"), Form);
  ok->setObjectName(QStringLiteral("OK"));
  // As the default button, OK also answers the Enter key.
  ok->setDefault(true);
  row->addWidget(ok);
  QObject::connect(ok, &QPushButton::clicked, Form, [Form] { Form->SetModalResult(mrOk); });
  // An empty text gives a dialog with OK alone.
  if (!CancelText.isEmpty()) {
    auto* cancel = new QPushButton(CancelText, Form);
    cancel->setObjectName(CancelText);
    row->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, Form, [Form] { Form->SetModalResult(mrCancel); });
  }
  All->addLayout(row);
}

void TPresetButton::mousePressEvent(QMouseEvent* Event) {
  // Acts on the press, not on the completed click. The base class still gets the event afterwards,
  // so the button looks and behaves as usual.
  if (Event->button() == Qt::RightButton && OnSave) OnSave();
  else if (Event->button() == Qt::LeftButton && OnLoad) OnLoad();
  QToolButton::mousePressEvent(Event);
}

// Shared by both dialogs: despite its name, the file holds the normalize presets too.
QString WaveEditPresetsFileName() { return QDir(ConfigurationFolder).filePath(QStringLiteral("FadeSettings.INI")); }

// ---- normalize ------------------------------------------------------------------------------

TForm_NormalizeSettingsDialog::TForm_NormalizeSettingsDialog(QWidget* AOwner)
    : TFormORVDialog(AOwner), SettingsFile(WaveEditPresetsFileName()), IniFile(std::make_unique<TQMTIniFile>(SettingsFile)) {
  setObjectName(QStringLiteral("Form_NormalizeSettingsDialog"));
  ApplyDialogLook(this, QStringLiteral("Normalize-settings"));
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  auto* all = new QVBoxLayout;
  // Qt refuses a second layout on a widget, so one that the base class may have set has to go
  // first.
  if (layout()) delete layout();
  setLayout(all);
  auto* maxGroup = new QGroupBox(QStringLiteral("to absolute value"), this);
  auto* ml = new QHBoxLayout(maxGroup);
  RadioButton_MaxValue = new QRadioButton(maxGroup);
  SpinEdit_MaxValue = Spin(maxGroup, QStringLiteral("SpinEdit_MaxValue"), 0, 32768, 100);
  ml->addWidget(RadioButton_MaxValue);
  ml->addWidget(SpinEdit_MaxValue);
  auto* perGroup = new QGroupBox(QStringLiteral("Normalize relative (permille)"), this);
  auto* pl = new QHBoxLayout(perGroup);
  RadioButton_Permille = new QRadioButton(perGroup);
  SpinEdit_Permille = Spin(perGroup, QStringLiteral("SpinEdit_Permille"), 0, 20000, 100);
  pl->addWidget(RadioButton_Permille);
  pl->addWidget(SpinEdit_Permille);
  // In two groups the radios do not exclude each other by themselves.
  RadioButton_MaxValue->setAutoExclusive(false);
  // From here on SelectMaxValue is the only thing that keeps exactly one of the two radios on.
  RadioButton_Permille->setAutoExclusive(false);
  // A click always selects the clicked radio, also one that was already on.
  connect(RadioButton_MaxValue, &QRadioButton::clicked, this, [this] { SelectMaxValue(true); });
  connect(RadioButton_Permille, &QRadioButton::clicked, this, [this] { SelectMaxValue(false); });
  // Changing a number selects its radio, also when code changes it. Whoever fills both boxes must
  // therefore choose the radio last.
  connect(SpinEdit_MaxValue, &QSpinBox::valueChanged, this, [this] { SelectMaxValue(true); });
  connect(SpinEdit_Permille, &QSpinBox::valueChanged, this, [this] { SelectMaxValue(false); });
  all->addWidget(maxGroup);
  all->addWidget(perGroup);
  all->addLayout(PresetRow(this, SpeedButton_User));
  AddOkCancelRow(this, all, QStringLiteral("CANCEL"));
}

TForm_NormalizeSettingsDialog::~TForm_NormalizeSettingsDialog() = default;

void TForm_NormalizeSettingsDialog::SelectMaxValue(bool On) {
  // setChecked emits no clicked signal, so this does not call itself through the connections
  // above.
  RadioButton_MaxValue->setChecked(On);
  RadioButton_Permille->setChecked(!On);
}

void TForm_NormalizeSettingsDialog::UpdateCaption(int N) {
  // A preset that was not saved yet reads "1000 permille".
  const int v = IniFile->ReadInteger(kNormalize, QStringLiteral("User_%1_Value").arg(N), 1000);
  const bool abs = IniFile->ReadBool(kNormalize, QStringLiteral("User_%1_Absolute").arg(N), false);
  SpeedButton_User[size_t(N - 1)]->setText(QString::number(v) + (abs ? QStringLiteral(" maximum") : QStringLiteral(" permille")));
}

void TForm_NormalizeSettingsDialog::LoadPreset(int N) {
  const bool abs = IniFile->ReadBool(kNormalize, QStringLiteral("User_%1_Absolute").arg(N), false);
  QSpinBox* edit = abs ? SpinEdit_MaxValue : SpinEdit_Permille;
  // If no value is stored, the box keeps its present number; a missing Absolute key selects
  // permille.
  const int v = IniFile->ReadInteger(kNormalize, QStringLiteral("User_%1_Value").arg(N), edit->value());
  edit->setValue(v);
  // Needed although setValue can select the radio by itself: valueChanged stays silent when the
  // box already holds that number.
  SelectMaxValue(abs);
}

void TForm_NormalizeSettingsDialog::SavePreset(int N) {
  const bool abs = !RadioButton_Permille->isChecked();
  // Only the number of the selected kind is stored, under one key; the Absolute flag tells which
  // box it returns to. With permille on and 1500 in its box, the preset keeps 1500 and false.
  IniFile->WriteInteger(kNormalize, QStringLiteral("User_%1_Value").arg(N),
                        abs ? SpinEdit_MaxValue->value() : SpinEdit_Permille->value());
  IniFile->WriteBool(kNormalize, QStringLiteral("User_%1_Absolute").arg(N), abs);
  IniFile->UpdateFile();
  UpdateCaption(N);
}

std::function<void(TForm_NormalizeSettingsDialog*)> TNormalizeSettingsDialog::ShownHook;

bool TNormalizeSettingsDialog::Execute() {
  TForm_NormalizeSettingsDialog form;
  form.SpinEdit_Permille->setValue(Promille);
  // The two boxes may switch the radio while they are filled, so SelectMaxValue has to follow
  // them.
  form.SpinEdit_MaxValue->setValue(MaxValue);
  form.SelectMaxValue(MaxValueSelected);
  // ShowModal returns only when the dialog is done, so the hook is queued to run from the event
  // loop meanwhile. With the form as context, a call still pending when the form is destroyed is
  // dropped.
  if (ShownHook) QTimer::singleShot(0, &form, [&form] { ShownHook(&form); });
  if (form.ShowModal() != mrOk) return false;
  MaxValueSelected = form.RadioButton_MaxValue->isChecked();
  Promille = form.SpinEdit_Permille->value();
  MaxValue = form.SpinEdit_MaxValue->value();
  // The unit depends on MaxValueSelected: 1500 is a sample level if it is set and a factor of 1.5
  // if not. After a cancel the value of the last OK remains.
  SelectedValue = MaxValueSelected ? MaxValue : Promille;
  return true;
}

// ---- fade -----------------------------------------------------------------------------------

TForm_FadeSettingsDialog::TForm_FadeSettingsDialog(QWidget* AOwner)
    : TFormORVDialog(AOwner), SettingsFile(WaveEditPresetsFileName()), IniFile(std::make_unique<TQMTIniFile>(SettingsFile)) {
  setObjectName(QStringLiteral("Form_FadeSettingsDialog"));
  ApplyDialogLook(this, QStringLiteral("Fade-settings"));
  auto* all = new QVBoxLayout;
  if (layout()) delete layout();
  setLayout(all);
  auto* from = new QGroupBox(QStringLiteral(" Fade from "), this);
  auto* fl = new QHBoxLayout(from);
  // The upper limit of 10000 is ten times the original level.
  SpinEdit_FromPromille = Spin(from, QStringLiteral("SpinEdit_FromPromille"), 0, 10000, 100);
  fl->addWidget(SpinEdit_FromPromille);
  fl->addWidget(new QLabel(QStringLiteral("Promille (1000 = 1 to 1)"), from));
  auto* to = new QGroupBox(QStringLiteral(" to "), this);
  auto* tl = new QHBoxLayout(to);
  SpinEdit_ToPromille = Spin(to, QStringLiteral("SpinEdit_ToPromille"), 0, 10000, 100);
  tl->addWidget(SpinEdit_ToPromille);
  tl->addWidget(new QLabel(QStringLiteral("Promille"), to));
  all->addWidget(from);
  all->addWidget(to);
  auto* quick = new QHBoxLayout;
  const struct {
    const char* Text;
    int From, To;
  } kQuick[] = {{"Fade down", 1000, 0}, {"Fade down to 50%", 1000, 500}, {"Fade up form 50%", 500, 1000}, {"Fade up", 0, 1000}};
  for (const auto& q : kQuick) {
    // Copied because the lambda runs on a later click, when q and the local table no longer exist.
    const int f = q.From, t = q.To;
    connect(Button(this, quick, QString::fromLatin1(q.Text)), &QPushButton::clicked, this, [this, f, t] { SetValues(f, t); });
  }
  // Both boxes are read before SetValues writes either, so no temporary is needed: 1000 and 0
  // become 0 and 1000.
  connect(Button(this, quick, QStringLiteral("Swap")), &QPushButton::clicked, this,
          [this] { SetValues(SpinEdit_ToPromille->value(), SpinEdit_FromPromille->value()); });
  all->addLayout(quick);
  all->addLayout(PresetRow(this, SpeedButton_User));
  AddOkCancelRow(this, all, QStringLiteral("CANCEL"));
}

TForm_FadeSettingsDialog::~TForm_FadeSettingsDialog() = default;

void TForm_FadeSettingsDialog::SetValues(int32_t From, int32_t To) {
  SpinEdit_FromPromille->setValue(From);
  SpinEdit_ToPromille->setValue(To);
}

void TForm_FadeSettingsDialog::UpdateCaption(int N) {
  const int f = IniFile->ReadInteger(kFade, QStringLiteral("User_%1_From").arg(N), 1000);
  const int t = IniFile->ReadInteger(kFade, QStringLiteral("User_%1_To").arg(N), 1000);
  // A saved fade down reads "1000 -> 0", an unsaved preset "1000 -> 1000".
  SpeedButton_User[size_t(N - 1)]->setText(QStringLiteral("%1 -> %2").arg(f).arg(t));
}

void TForm_FadeSettingsDialog::LoadPreset(int N) {
  // The defaults match those in UpdateCaption, so an unsaved preset loads just what its button
  // shows. Keep the two in step.
  SetValues(IniFile->ReadInteger(kFade, QStringLiteral("User_%1_From").arg(N), 1000),
            IniFile->ReadInteger(kFade, QStringLiteral("User_%1_To").arg(N), 1000));
}

void TForm_FadeSettingsDialog::SavePreset(int N) {
  IniFile->WriteInteger(kFade, QStringLiteral("User_%1_From").arg(N), SpinEdit_FromPromille->value());
  IniFile->WriteInteger(kFade, QStringLiteral("User_%1_To").arg(N), SpinEdit_ToPromille->value());
  IniFile->UpdateFile();
  // Reads the values back from IniFile, so the caption shows what a later load will set.
  UpdateCaption(N);
}

std::function<void(TForm_FadeSettingsDialog*)> TFadeSettingsDialog::ShownHook;

bool TFadeSettingsDialog::Execute() {
  TForm_FadeSettingsDialog form;
  // Values outside 0..10000 are cut by the boxes, and OK then returns the cut ones.
  form.SetValues(FromPromille, ToPromille);
  if (ShownHook) QTimer::singleShot(0, &form, [&form] { ShownHook(&form); });
  if (form.ShowModal() != mrOk) return false;
  FromPromille = form.SpinEdit_FromPromille->value();
  ToPromille = form.SpinEdit_ToPromille->value();
  return true;
}

TNormalizeSettingsDialog& NormalizeSettingsDialog() {
  // One object for the whole run, created on first use, so the next call opens with the values
  // last accepted.
  static TNormalizeSettingsDialog d;
  return d;
}

TFadeSettingsDialog& FadeSettingsDialog() {
  static TFadeSettingsDialog d;
  return d;
}
