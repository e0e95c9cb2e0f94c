// The Screen page: aspect ratios, view scaling, video playback and the enhanced options, all in
// the project's global device settings. The view scaling and the aspect ratios also act on the
// renderer at once as a preview, without touching the project.

#include "main_window/ProjektSettingsDialog.h"
#include "main_window/SettingsDialog_Controls.h"

#include "core/Globale_Definitionen_Text.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "visual/LumaVISO_Manager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

// Value must be above zero: the preview and the write to the project both ignore a ratio that is
// not. Label goes through fromLatin1, so it must stay within Latin-1.
struct TAspectPreset {
  double Value;
  const char* Label;
};
// AspectPresets fills its box in this order and uses the box index to look up Value again, so
// entries may be added or moved only here. The labels are shortened, while the edit gets the full
// quotient, such as 16.0 / 9 and not 1.777.
const TAspectPreset kAspectPresets[] = {
    {1, "1     (1:1 Quadratic)"}, {1.25, "1.25  (5:4)"},  {4.0 / 3, "1.333 (4:3)"},
    {1.5, "1.5   (3:2)"},         {1.6, "1.6   (16:10)"}, {16.0 / 9, "1.777 (16:9)"},
    {2, "2     (2:1)"},           {7.0 / 3, "2.333 (21:9)"}, {3, "3     (3:1)"}};

// The position in this list is what the project stores as its frame blending technique: 0 is
// linear blending, 6 is no blending. Inserting or reordering names would change the meaning of
// projects already saved.
const char* const kBlendingNames[] = {"Linear blending",       "Linear, synced to Screen-FPS", "Linear, full frame once",
                                      "Sinus blending",        "Sinus, synced to Screen-FPS",  "Sinus, full frame once",
                                      "No blending"};

// 1.3333333 shows as 001.3333333.
QString AspectRatioText(double Value) {
  QString t = FloatToStrFixed(float(Value), false, 7, false);
  const int dot = t.indexOf(QLatin1Char('.'));
  if (dot >= 0 && dot < 3) t = QString(3 - dot, QLatin1Char('0')) + t;
  return t;
}

void ReadAspectRatio(const QString& Text, float& Value) {
  bool ok = false;
  const double v = Text.trimmed().toDouble(&ok);
  if (ok && v > 0) Value = float(v);
}

// Chosen: runs after a preset wrote its value into the edit.
QComboBox* AspectPresets(QWidget* Parent, QLineEdit* Edit, const bool& Executing, std::function<void()> Chosen) {
  // Executing is taken by reference and read at each choice, not when the box is built, so the
  // variable passed in must outlive the connection; both callers pass the dialog's member.
  auto* box = new QComboBox(Parent);
  for (const TAspectPreset& p : kAspectPresets) box->addItem(QString::fromLatin1(p.Label));
  // Adding the first item makes Qt select it. Clearing the selection keeps the box from naming a
  // preset that nobody chose.
  box->setCurrentIndex(-1);
  // The activated signal comes from a user's choice only, so the setCurrentIndex above does not
  // write a ratio into the edit.
  QObject::connect(box, &QComboBox::activated, Parent, [box, Edit, &Executing, Chosen](int i) {
    if (i < 0) return;
    box->setToolTip(box->itemText(i));
    if (!Executing) return;
    Edit->setText(AspectRatioText(kAspectPresets[i].Value));
    Chosen();
  });
  return box;
}

// The live preview acts on the program's renderer only; the project changes with an apply.
TQMT_D3D_Renderer* PreviewRenderer() {
  // Fetched anew for each preview, since there may be no manager, or a manager without a renderer.
  // Callers have to test the result for null; the preview is then simply skipped.
  TLumaVISOManager* m = GlobalLumaVISOManager.load();
  return m ? m->Renderer() : nullptr;
}

// Text that does not parse keeps the renderer's value.
void PreviewAspectRatio(const QString& Text, void (TQMT_D3D_Renderer::*Set)(float)) {
  // Applies the same test as ReadAspectRatio, so a text that previews is also one that can be
  // written. The member pointer selects which of the renderer's ratios is set, screen or world.
  bool ok = false;
  const double v = Text.trimmed().toDouble(&ok);
  if (TQMT_D3D_Renderer* r = PreviewRenderer(); r && ok && v > 0) (r->*Set)(float(v));
}

using settingsdialog::Spin;

}  // namespace

void TForm_ProjektSettingsDialog::BuildScreenPage() {
  // Created without a parent; the addTab at the end of this method hands it to PageControl_Main,
  // which then owns it with all its children. The three inner tabs pass to PageControl_Screen in
  // the same way.
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabSheet_Screen"));
  auto* pv = new QVBoxLayout(page);
  PageControl_Screen = new QTabWidget(page);
  pv->addWidget(PageControl_Screen);

  // Aspect ratio
  auto* ar = new QWidget;
  auto* av = new QVBoxLayout(ar);
  auto* screen = new QGroupBox(QStringLiteral("Screen aspect ratio"), ar);
  auto* sv = new QVBoxLayout(screen);
  Panel_FixedAspectRatio = new QWidget(screen);
  auto* fixed = new QFormLayout(Panel_FixedAspectRatio);
  Edit_AspectRatio_Screen = new QLineEdit(Panel_FixedAspectRatio);
  // Reads the edit at the moment of the call. It is shared by the preset box, the edit and the
  // Variable checkbox, so that all three send the fixed ratio by one path.
  auto previewScreen = [this] { PreviewAspectRatio(Edit_AspectRatio_Screen->text(), &TQMT_D3D_Renderer::SetAspectRatio_Screen); };
  ComboBox_Presets_Screen = AspectPresets(Panel_FixedAspectRatio, Edit_AspectRatio_Screen, Executing, previewScreen);
  // editingFinished comes with Enter or loss of focus, not from setText. A half-typed ratio
  // therefore does not reach the renderer, and a preset needs previewScreen as its Chosen callback
  // to have an effect.
  connect(Edit_AspectRatio_Screen, &QLineEdit::editingFinished, this, [this, previewScreen] {
    if (Executing) previewScreen();
  });
  fixed->addRow(QStringLiteral("Fixed"), Edit_AspectRatio_Screen);
  fixed->addRow(QStringLiteral("Presets:"), ComboBox_Presets_Screen);
  CheckBox_AutoCalcAspectRatio = new QCheckBox(QStringLiteral("Variable ( = Screen window width / height)"), screen);
  // toggled also fires when code changes the box, and there is no Executing test here, so
  // FillScreenPage can set off this handler too.
  connect(CheckBox_AutoCalcAspectRatio, &QCheckBox::toggled, this, [this, previewScreen](bool on) {
    Panel_FixedAspectRatio->setEnabled(!on);
    Panel_FixedAspectRatio->setStyleSheet(on ? QStringLiteral("color: rgb(128,128,128)") : QString());
    if (TQMT_D3D_Renderer* r = PreviewRenderer()) r->SetAutoCalcAspectRatio(on);
    // Back in fixed mode the renderer needs the ratio from the edit again, as the variable mode
    // may have replaced it.
    if (!on) previewScreen();
  });
  sv->addWidget(Panel_FixedAspectRatio);
  sv->addWidget(CheckBox_AutoCalcAspectRatio);
  av->addWidget(screen);
  auto* scaling = new QGroupBox(QStringLiteral("View scaling (if Screen-AR <> Device-AR)"), ar);
  auto* scv = new QVBoxLayout(scaling);
  Radio_TouchFromInside = new QRadioButton(QStringLiteral("Touch from inside"), scaling);
  Radio_TouchFromOutside = new QRadioButton(QStringLiteral("Touch from outside"), scaling);
  scv->addWidget(Radio_TouchFromInside);
  scv->addWidget(Radio_TouchFromOutside);
  // Listening to one button is enough: the two share a parent and exclude each other, so choosing
  // "Touch from outside" switches this one off and calls SetExpandView(false).
  connect(Radio_TouchFromInside, &QRadioButton::toggled, this, [](bool inside) {
    if (TQMT_D3D_Renderer* r = PreviewRenderer()) r->SetExpandView(inside);
  });
  av->addWidget(scaling);
  auto* project = new QGroupBox(QStringLiteral("Project aspect ratio"), ar);
  auto* pf = new QFormLayout(project);
  Edit_AspectRatio_Project = new QLineEdit(project);
  // The callback is empty because the edit below listens to textChanged, which setText does emit.
  // A chosen preset reaches the renderer that way.
  ComboBox_Presets_Project = AspectPresets(project, Edit_AspectRatio_Project, Executing, [] {});
  // Unlike the screen ratio, this one previews with each keystroke. Intermediate text such as "1."
  // or "0" is filtered by PreviewAspectRatio, but typing 16 shows a ratio of 1 on the way.
  connect(Edit_AspectRatio_Project, &QLineEdit::textChanged, this, [this](const QString& Text) {
    if (Executing) PreviewAspectRatio(Text, &TQMT_D3D_Renderer::SetAspectRatio_World);
  });
  pf->addRow(QString(), Edit_AspectRatio_Project);
  pf->addRow(QStringLiteral("Presets:"), ComboBox_Presets_Project);
  av->addWidget(project);
  auto* newObjects = new QGroupBox(QStringLiteral("Scaling for new objects"), ar);
  auto* nv = new QHBoxLayout(newObjects);
  // This pair sits in its own group box, so it excludes only its partner and not the view scaling
  // buttons. Its setting also has the opposite sense: true means outside here, while FExpandView
  // true means inside.
  Radio_NewTouchFromOutside = new QRadioButton(QStringLiteral("Touch from outside"), newObjects);
  Radio_NewTouchFromInside = new QRadioButton(QStringLiteral("Touch from inside"), newObjects);
  auto* newDef = new QPushButton(QStringLiteral("Def."), newObjects);
  connect(newDef, &QPushButton::clicked, this, [this] { Radio_NewTouchFromInside->setChecked(true); });
  nv->addWidget(Radio_NewTouchFromOutside);
  nv->addWidget(Radio_NewTouchFromInside);
  nv->addWidget(newDef);
  av->addWidget(newObjects);
  av->addStretch(1);
  PageControl_Screen->addTab(ar, QStringLiteral("Aspect ratio"));

  // Video
  auto* video = new QWidget;
  auto* vv = new QVBoxLayout(video);
  auto* direct = new QGroupBox(QStringLiteral("Direct mode settings (if Multibuffer-engine is OFF)"), video);
  auto* df = new QFormLayout(direct);
  CheckBox_FPSLimiter = new QCheckBox(QStringLiteral("FPS Limiter:"), direct);
  // The spin ranges act as limits on the project as well: setValue clamps a stored value to them,
  // and the next WriteScreenPage stores the clamped number.
  SpinEdit_FPSLimiter = Spin(direct, 0, 100);
  df->addRow(CheckBox_FPSLimiter, SpinEdit_FPSLimiter);
  CheckBox_SyncToDisplayHz = new QCheckBox(QStringLiteral("Synchronize videos to vertical retrace"), direct);
  df->addRow(CheckBox_SyncToDisplayHz);
  df->addRow(new QLabel(QStringLiteral("Automatically sync. Screen to (fastest) video, if:"), direct));
  SpinEdit_AutoSync_NumVideos = Spin(direct, 1, 100);
  SpinEdit_AutoSync_RenderTime = Spin(direct, 0, 100);
  SpinEdit_AutoSync_CPUUsage = Spin(direct, 0, 100);
  df->addRow(SpinEdit_AutoSync_NumVideos, new QLabel(QStringLiteral("or more videos are loaded, or"), direct));
  df->addRow(SpinEdit_AutoSync_RenderTime, new QLabel(QStringLiteral("(ms) Rendering takes longer, or"), direct));
  df->addRow(SpinEdit_AutoSync_CPUUsage, new QLabel(QStringLiteral("(%) CPU usage is higher"), direct));
  auto* directDef = new QPushButton(QStringLiteral("Def."), direct);
  // Changes the controls only; the project receives the values through WriteScreenPage. The
  // limiter ends up off, yet 30 is still entered and will be stored as its rate.
  connect(directDef, &QPushButton::clicked, this, [this] {
    CheckBox_SyncToDisplayHz->setChecked(true);
    SpinEdit_FPSLimiter->setValue(30);
    SpinEdit_AutoSync_RenderTime->setValue(10);
    SpinEdit_AutoSync_CPUUsage->setValue(66);
    SpinEdit_AutoSync_NumVideos->setValue(1);
    CheckBox_FPSLimiter->setChecked(false);
  });
  df->addRow(directDef);
  vv->addWidget(direct);
  auto* multi = new QGroupBox(QStringLiteral("Multibuffer mode (offers frame blending and backwards playback)"), video);
  auto* mf = new QFormLayout(multi);
  CheckBox_MultibufferEnabled = new QCheckBox(QStringLiteral("Use multibuffer engine (by default)"), multi);
  mf->addRow(CheckBox_MultibufferEnabled);
  // Shown in milliseconds from 100 to 100000, while the project stores 10,000 units per
  // millisecond. FillScreenPage and WriteScreenPage must use the same factor.
  SpinEdit_Multibuffer_TotalMS = Spin(multi, 100, 100000, 100);
  mf->addRow(SpinEdit_Multibuffer_TotalMS, new QLabel(QStringLiteral("ms Total buffersize"), multi));
  SpinEdit_Multibuffer_KeepFreeMB = Spin(multi, 100, 1000, 100);
  mf->addRow(SpinEdit_Multibuffer_KeepFreeMB, new QLabel(QStringLiteral("mb to keep free"), multi));
  ComboBox_FrameBlending = new QComboBox(multi);
  for (const char* n : kBlendingNames) ComboBox_FrameBlending->addItem(QString::fromLatin1(n));
  mf->addRow(QStringLiteral("frame blending technique"), ComboBox_FrameBlending);
  auto* multiDef = new QPushButton(QStringLiteral("Def."), multi);
  // Index 1 selects "Linear, synced to Screen-FPS", so this line depends on the order of
  // kBlendingNames.
  connect(multiDef, &QPushButton::clicked, this, [this] {
    CheckBox_MultibufferEnabled->setChecked(true);
    SpinEdit_Multibuffer_TotalMS->setValue(100);
    SpinEdit_Multibuffer_KeepFreeMB->setValue(500);
    ComboBox_FrameBlending->setCurrentIndex(1);
  });
  mf->addRow(multiDef);
  vv->addWidget(multi);
  vv->addStretch(1);
  PageControl_Screen->addTab(video, QStringLiteral("Video"));

  // Enhanced
  TabSheet_Enhanced = new QWidget;
  auto* ev = new QVBoxLayout(TabSheet_Enhanced);
  CheckBox_AntialiasingProjectControlled = new QCheckBox(QStringLiteral("Project based Anti Aliasing"), TabSheet_Enhanced);
  CheckBox_CurvilinearProjection =
      new QCheckBox(QStringLiteral("Curvilinear projection (for seamless 360° multihead projection)"), TabSheet_Enhanced);
  ev->addWidget(CheckBox_AntialiasingProjectControlled);
  ev->addWidget(CheckBox_CurvilinearProjection);
  ev->addStretch(1);
  PageControl_Screen->addTab(TabSheet_Enhanced, QStringLiteral("Enhanced"));

  PageControl_Main->addTab(page, QStringLiteral("Screen"));
}

void TForm_ProjektSettingsDialog::FillScreenPage(const TProjektSettingsClass& S) {
  // Without global device settings the controls keep their current contents, and WriteScreenPage
  // returns early in the same case.
  const TLumaVISO_GlobalDeviceSettings* g = S.LumaVISOManagerSettings().GlobalDeviceSettings;
  if (!g) return;
  // The ratio goes in before the Variable checkbox: if setting that box switches it off, its
  // handler previews the text found here, which must already be this project's.
  Edit_AspectRatio_Screen->setText(AspectRatioText(g->FAspectRatio_Screen));
  Edit_AspectRatio_Project->setText(AspectRatioText(g->FAspectRatio_Project));
  CheckBox_AutoCalcAspectRatio->setChecked(g->FAutoCalcAspectRatio);
  // Both buttons have to be set. Qt does not let the checked button of an exclusive group be
  // unchecked directly, so with FExpandView false it is the next line, checking the other button,
  // that clears this one.
  Radio_TouchFromInside->setChecked(g->FExpandView);
  Radio_TouchFromOutside->setChecked(!g->FExpandView);
  // Filling hands the project's stored view scaling to the renderer, changed or not.
  if (TQMT_D3D_Renderer* r = PreviewRenderer()) {
    r->SetExpandView(g->FExpandView);
    // Sent directly because toggled stays silent when the checkbox already had this state.
    r->SetAutoCalcAspectRatio(g->FAutoCalcAspectRatio);
  }
  Radio_NewTouchFromOutside->setChecked(g->FNewImageTouchFromOutside);
  Radio_NewTouchFromInside->setChecked(!g->FNewImageTouchFromOutside);
  CheckBox_FPSLimiter->setChecked(g->FVideo_FPSLimiter_Enabled);
  SpinEdit_FPSLimiter->setValue(g->FVideo_FPSLimiter_FPS);
  CheckBox_SyncToDisplayHz->setChecked(g->FVideo_SyncToDisplayHz);
  SpinEdit_AutoSync_NumVideos->setValue(g->FVideo_AutoSyncToVideo_NumVideos);
  SpinEdit_AutoSync_RenderTime->setValue(g->FVideo_AutoSyncToVideo_RenderTime);
  SpinEdit_AutoSync_CPUUsage->setValue(g->FVideo_AutoSyncToVideo_CPUUsagePercent);
  CheckBox_MultibufferEnabled->setChecked(g->FVideo_Multibuffer_EnabledByDefault);
  // 1,000,000 stored units show as 100 ms. The integer division drops fractions of a millisecond,
  // so 1,005,000 also shows as 100 and is written back as 1,000,000.
  SpinEdit_Multibuffer_TotalMS->setValue(int(g->FVideo_Multibuffer_TotalLength / 10'000));
  SpinEdit_Multibuffer_KeepFreeMB->setValue(g->FVideo_Multibuffer_KeepRAMFreeMB);
  // An index outside the list leaves the box without a selection, which WriteScreenPage takes as a
  // sign to keep the stored technique.
  ComboBox_FrameBlending->setCurrentIndex(g->FVideo_FrameBlendingTechnique);
  CheckBox_AntialiasingProjectControlled->setChecked(g->FAntialiasingProjectControlled);
  CheckBox_CurvilinearProjection->setChecked(g->FCurvilinearProjection);
}

void TForm_ProjektSettingsDialog::WriteScreenPage(TProjektSettingsClass& S) {
  TLumaVISO_GlobalDeviceSettings* g = S.LumaVISOManagerSettings().GlobalDeviceSettings;
  if (!g) return;
  g->FExpandView = Radio_TouchFromInside->isChecked();
  // Text that cannot be read is passed over without a message: the ratio keeps its old value while
  // the other settings are still written.
  ReadAspectRatio(Edit_AspectRatio_Screen->text(), g->FAspectRatio_Screen);
  ReadAspectRatio(Edit_AspectRatio_Project->text(), g->FAspectRatio_Project);
  g->FAutoCalcAspectRatio = CheckBox_AutoCalcAspectRatio->isChecked();
  g->FAntialiasingProjectControlled = CheckBox_AntialiasingProjectControlled->isChecked();
  g->FCurvilinearProjection = CheckBox_CurvilinearProjection->isChecked();
  g->FNewImageTouchFromOutside = Radio_NewTouchFromOutside->isChecked();
  // This checkbox is neither built nor filled by the Screen page's methods. It must exist and show
  // the project's value before this runs, otherwise the write would replace the setting with an
  // unrelated state.
  g->FDownloadOnlyFilesUsedInLocalHeads = CheckBox_DownloadOnlyLocalHeads->isChecked();
  g->FVideo_Multibuffer_EnabledByDefault = CheckBox_MultibufferEnabled->isChecked();
  // The multiplication is done in 64 bits. The present maximum of 100,000 ms gives 1,000,000,000
  // and would still fit 32 bits, but a range beyond 214,748 ms would not.
  g->FVideo_Multibuffer_TotalLength = int64_t(SpinEdit_Multibuffer_TotalMS->value()) * 10'000;
  g->FVideo_Multibuffer_KeepRAMFreeMB = SpinEdit_Multibuffer_KeepFreeMB->value();
  // With no selection currentIndex is -1, which is not a valid technique, so the stored one stays.
  if (ComboBox_FrameBlending->currentIndex() >= 0) g->FVideo_FrameBlendingTechnique = ComboBox_FrameBlending->currentIndex();
  g->FVideo_SyncToDisplayHz = CheckBox_SyncToDisplayHz->isChecked();
  g->FVideo_AutoSyncToVideo_NumVideos = SpinEdit_AutoSync_NumVideos->value();
  g->FVideo_AutoSyncToVideo_RenderTime = SpinEdit_AutoSync_RenderTime->value();
  g->FVideo_AutoSyncToVideo_CPUUsagePercent = SpinEdit_AutoSync_CPUUsage->value();
  g->FVideo_FPSLimiter_Enabled = CheckBox_FPSLimiter->isChecked();
  g->FVideo_FPSLimiter_FPS = SpinEdit_FPSLimiter->value();
}
