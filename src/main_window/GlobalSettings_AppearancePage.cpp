/*
 * Builds the appearance page of the global settings and applies the user's edits at once, with no
 * pending state of its own. DisplayAppearance copies the values in force into the controls, and
 * the change handlers carry an edit the other way, to the theme colours, the shadow settings or
 * the media manager. FDisplaying counts running fills; while it is above zero the handlers write
 * nothing, so a fill can't come back as an edit. Slider moves and colour choices also call
 * ThemeReset, since the result no longer matches the theme that was loaded. Loading a theme ends
 * in a complete refill.
 */
#include "main_window/GlobalSettings_AppearancePage.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/ORV_ThemeManager.h"
#include "main_window/Form_HintText.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MainWindow_CoreHooks.h"
#include "playback/GlobalMedia_Manager.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/Form_ORVDialog.h"
#include "ui/ORV_VisualStyles.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// The colour labels, in the page's order, with the double-click defaults.
struct TColorRow {
  const char* Caption;
  TThemeColor Which;
  // Written to the theme and shown in the colour box when the row's label is double-clicked.
  int32_t Default;
};
constexpr int32_t kclWindowText = -16777208;
constexpr int32_t kclHighlight = -16777203;
constexpr int32_t kclBtnShadow = -16777200;
// The row index ties everything together: row i belongs to Label_CmdColor[i], ColorBox[i] and grid
// row i. The loops below spell out the count 14, so a new row needs those loops and both arrays
// enlarged as well.
const TColorRow kColors[14] = {
    {"Command: unselected (normal)", TThemeColor::CmdColor_UnSelected, 8421376},
    {"Command: selected", TThemeColor::CmdColor_Selected_Normal, 255},
    {"Command: selected duration=0 ", TThemeColor::CmdColor_Selected_DurationZero, 16711935},
    {"streamingMedia Duration line", TThemeColor::clStreamingMedia_Duration, kclHighlight},
    {"AudioGraphicData master", TThemeColor::clAudioGraphicData_Master, 8421504},
    {"AudioGraphicData channels", TThemeColor::clAudioGraphicData_Channels, 8421504},
    {"Text in track", TThemeColor::clFont_InTrack, kclWindowText},
    {"Text in track [shadow]", TThemeColor::clFont_InTrackShadow, kclBtnShadow},
    {"Text in headerpanel", TThemeColor::clFont_InHeaderPanel, kclWindowText},
    {"Text in headerpanel [shadow]", TThemeColor::clFont_InHeaderPanelShadow, kclBtnShadow},
    {"Text in headerpanel [surrounded]", TThemeColor::clFont_InHeaderPanelShadowSurround, 536870911},
    {"Text in headerpanel subtrack", TThemeColor::clFont_InHeaderPanelSubtrack, kclWindowText},
    {"Text in headerpanel subtrack [highlighted]", TThemeColor::clFont_InHeaderPanelSubtrackHighlighted, kclHighlight},
    {"Locator", TThemeColor::clLocator, 8421376},
};

// Alpha, rounding, width: names in the bars' hints and the double-click defaults.
const char* const kShadowName[3] = {"alpha: ", "rounding: ", "width: "};
// Each default has to lie inside its bar's range (alpha 1 to 255, the others 1 to 100), because
// QSlider::setValue clamps silently and the clamped number would be applied instead.
constexpr int kShadowDefault[3] = {100, 16, 8};

// The range is set here, before the caller connects valueChanged. A new QSlider stands at 0, so
// setting a minimum of 1 or 32 moves it and emits the signal; connected earlier, that move would
// reach the handler like an edit.
QSlider* Bar(QWidget* Parent, int Min, int Max) {
  auto* s = new QSlider(Qt::Horizontal, Parent);
  s->setRange(Min, Max);
  s->setPageStep(16);
  return s;
}

// Which is 0 for alpha, 1 for rounding and anything else for width, the order shared by
// kShadowName, kShadowDefault and the bar arrays.
int FormShadowValue(int Which) {
  return Which == 0 ? ShadowAlpha() : Which == 1 ? ShadowRounding() : ShadowWidth();
}
// Same index order as FormShadowValue, but read from the caller's copy of the hint shadow rather
// than from the settings in force.
int HintShadowValue(const TThemeShadow& S, int Which) { return Which == 0 ? S.Alpha : Which == 1 ? S.Rounding : S.Width; }

// Null while there is no main window. Callers test for that and still store the setting; only the
// immediate effect on the hint window is left out.
TFormHintText* HintWindow() {
  TFormMehrspurEditor* main = FormMehrspurEditor();
  return main ? main->HintWindow() : nullptr;
}

}  // namespace

// Creates the controls, connects them and fills them last, because DisplayAppearance touches bars,
// boxes and lists from all the groups.
TGlobalSettingsAppearancePage::TGlobalSettingsAppearancePage(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("TabSheet_EditorSettings_Appearance"));
  auto* v = new QVBoxLayout(this);

  auto* shadows = new QGroupBox(QStringLiteral("Shadows"), this);
  auto* sg = new QGridLayout(shadows);
  CheckBox_WindowShadows = new QCheckBox(QStringLiteral("Shadowed windows"), shadows);
  CheckBox_WindowShadows->setToolTip(QStringLiteral("If checked, a shadow will be drawn each window"));
  CheckBox_HintShadow = new QCheckBox(QStringLiteral("Shadowed hint-window"), shadows);
  CheckBox_HintShadow->setToolTip(QStringLiteral("If checked, a shadow will be drawn below the hint-window"));
  sg->addWidget(CheckBox_WindowShadows, 0, 0, 1, 2);
  sg->addWidget(CheckBox_HintShadow, 0, 2, 1, 2);
  const char* const captions[3] = {"Shadow alpha:", "Shadow rounding:", "Shadow width:"};
  for (int i = 0; i < 3; ++i) {
    // The labels lie in one array of six: window shadows at 0 to 2, hint shadows at 3 to 5. For
    // hint = 1 and i = 2 the label is number 5, placed in grid row 3, column 2, with its bar in
    // column 3. Row 0 holds the check boxes. LabelDoubleClicked relies on this numbering.
    for (int hint = 0; hint < 2; ++hint) {
      auto* label = new QLabel(QString::fromLatin1(captions[i]), shadows);
      label->setToolTip(QStringLiteral("(Double-click to set to default)"));
      label->installEventFilter(this);
      Label_Shadow[size_t(hint * 3 + i)] = label;
      QSlider* bar = i == 0 ? Bar(shadows, 1, 255) : Bar(shadows, 1, 100);
      (hint ? TrackBar_HintShadow : TrackBar_FormShadow)[size_t(i)] = bar;
      sg->addWidget(label, i + 1, hint * 2);
      sg->addWidget(bar, i + 1, hint * 2 + 1);
      connect(bar, &QSlider::valueChanged, this, [this, i, hint] { hint ? HintShadowChanged(i) : FormShadowChanged(i); });
    }
  }
  connect(CheckBox_WindowShadows, &QCheckBox::toggled, this, [this](bool On) {
    // setChecked emits toggled too, so a fill ends here, as does a box that already agrees with
    // the setting.
    if (FDisplaying || On == ShowFormWindowShadows()) return;
    SetShowFormWindowShadows(On);
    ThemeReset();
  });
  connect(CheckBox_HintShadow, &QCheckBox::toggled, this, [this](bool On) {
    if (FDisplaying) return;
    // GetShadow's result is edited locally, so the whole record has to go back through SetShadow;
    // alpha, rounding and width pass through unchanged.
    TThemeShadow s = MainWindowHintShadow().GetShadow();
    if (s.Enabled == On) return;
    s.Enabled = On;
    MainWindowHintShadow().SetShadow(s);
    if (TFormHintText* h = HintWindow()) h->ShowWindowShadow(On);
  });
  v->addWidget(shadows);

  auto* colors = new QGroupBox(QStringLiteral("Editor Colors"), this);
  auto* cg = new QGridLayout(colors);
  for (int i = 0; i < 14; ++i) {
    auto* label = new QLabel(QString::fromLatin1(kColors[i].Caption), colors);
    label->setToolTip(QStringLiteral("(Double-click to set to default)"));
    label->installEventFilter(this);
    Label_CmdColor[size_t(i)] = label;
    auto* box = new TFrame_ORV_ColorBox(colors);
    ColorBox[size_t(i)] = box;
    box->OnColorChangedInDialog = [this, i](QObject*) { ColorChosen(i); };
    cg->addWidget(label, i, 0);
    cg->addWidget(box, i, 1);
  }
  v->addWidget(colors);

  auto* style = new QGroupBox(QStringLiteral("Window Style"), this);
  auto* stl = new QVBoxLayout(style);
  scComboBox_ApplicationStyle = new QListWidget(style);
  scComboBox_ApplicationStyle->setObjectName(QStringLiteral("scComboBox_ApplicationStyle"));
  stl->addWidget(scComboBox_ApplicationStyle);
  // itemClicked comes from the mouse only, so selecting a row in DisplayAppearance doesn't
  // activate a style.
  connect(scComboBox_ApplicationStyle, &QListWidget::itemClicked, this, [this] { StyleClicked(); });
  v->addWidget(style);

  // Dialogs is captured by value in the inner slot, which outlives this call. The bar starts at
  // 32, so a window can't be made fully invisible from here. A stored value below that, say 10, is
  // shown as 32 but stays 10 until the bar is moved.
  const auto transparency = [this, v](const char* Caption, const char* Hint, bool Dialogs) {
    auto* box = new QGroupBox(QString::fromLatin1(Caption), this);
    box->setToolTip(QString::fromLatin1(Hint));
    auto* h = new QHBoxLayout(box);
    h->addWidget(new QLabel(QStringLiteral(" Transparent"), box));
    QSlider* bar = Bar(box, 32, 255);
    h->addWidget(bar, 1);
    h->addWidget(new QLabel(QStringLiteral("Opaque (255) "), box));
    connect(bar, &QSlider::valueChanged, this, [this, Dialogs] { TransparencyChanged(Dialogs); });
    v->addWidget(box);
    return bar;
  };
  TrackBar_Transparency_Dialogs =
      transparency("Transparency of dialogs", "Adjust the transparency of all used dialogs", true);
  TrackBar_Transparency_HintWindow =
      transparency("Transparency of hint-window", "Adjust the transparency of this hint-window", false);
  // While the bar has the focus the hint stays up, so the operator sees the effect.
  TrackBar_Transparency_HintWindow->installEventFilter(this);

  auto* themes = new QHBoxLayout;
  themes->addWidget(new QLabel(QStringLiteral("Load: "), this));
  ComboBox_Themes = new QComboBox(this);
  ComboBox_Themes->setObjectName(QStringLiteral("ComboBox_Themes"));
  themes->addWidget(ComboBox_Themes, 1);
  Button_Theme_Save = new QPushButton(QStringLiteral("Save..."), this);
  Button_Theme_Save->setToolTip(QStringLiteral("Save current settings to (new) theme file..."));
  themes->addWidget(Button_Theme_Save);
  v->addLayout(themes);
  v->addStretch(1);
  // activated reports choices by the user only; the setCurrentIndex calls in FillThemes and
  // ThemeReset don't load a theme.
  connect(ComboBox_Themes, &QComboBox::activated, this, [this](int Index) { ThemeSelected(Index); });
  connect(Button_Theme_Save, &QPushButton::clicked, this, [this] { SaveThemeClicked(); });

  FillThemes();
  DisplayAppearance();
}

// Serves the captions' double-clicks and the focus of the hint transparency bar. A handled
// double-click is swallowed, while focus events go on to the base class so that the bar still
// receives them.
bool TGlobalSettingsAppearancePage::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonDblClick)
    if (auto* label = qobject_cast<QLabel*>(Watched)) {
      LabelDoubleClicked(label);
      return true;
    }
  if (Watched == TrackBar_Transparency_HintWindow && (Event->type() == QEvent::FocusIn || Event->type() == QEvent::FocusOut))
    if (TFormHintText* h = HintWindow()) h->StayVisible = Event->type() == QEvent::FocusIn;
  return QWidget::eventFilter(Watched, Event);
}

// Clears the theme selection and the manager's active name together; if only the box were cleared,
// the next FillThemes would select the old theme again.
void TGlobalSettingsAppearancePage::ThemeReset() {
  ComboBox_Themes->setCurrentIndex(-1);
  if (ORV_ThemeManager) ORV_ThemeManager->ActiveThemeNameReset();
}

// Rebuilds the list and selects the active theme, ignoring case. With no manager, no active name
// or no matching entry, nothing is selected.
void TGlobalSettingsAppearancePage::FillThemes() {
  ++FDisplaying;
  QStringList names;
  if (ORV_ThemeManager) ORV_ThemeManager->ApplyThemesToStrings(names);
  ComboBox_Themes->clear();
  ComboBox_Themes->addItems(names);
  int active = -1;
  if (ORV_ThemeManager && !ORV_ThemeManager->ActiveThemeName().isEmpty())
    for (int i = 0; i < names.size(); ++i)
      if (names[i].compare(ORV_ThemeManager->ActiveThemeName(), Qt::CaseInsensitive) == 0) active = i;
  // Needed even for -1: adding items to an empty combo box makes the first one current, which
  // would show a theme that isn't active.
  ComboBox_Themes->setCurrentIndex(active);
  --FDisplaying;
}

// Reloads the controls from their owners. The theme name is read before the fill and set again
// after it, so that refreshing the page leaves the active theme as it was.
void TGlobalSettingsAppearancePage::DisplayAppearance() {
  const QString theme = ORV_ThemeManager ? ORV_ThemeManager->ActiveThemeName() : QString();
  ++FDisplaying;
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  // Without a media manager both bars show 255, fully opaque, and TransparencyChanged ignores
  // moves.
  TrackBar_Transparency_Dialogs->setValue(gmm ? gmm->GlobalSettings.Transparency_Dialogs : 255);
  TrackBar_Transparency_HintWindow->setValue(gmm ? gmm->GlobalSettings.Transparency_HintWindow : 255);
  const TThemeShadow hint = MainWindowHintShadow().GetShadow();
  CheckBox_HintShadow->setChecked(hint.Enabled);
  CheckBox_WindowShadows->setChecked(ShowFormWindowShadows());
  for (int i = 0; i < 3; ++i) {
    TrackBar_FormShadow[size_t(i)]->setValue(FormShadowValue(i));
    TrackBar_HintShadow[size_t(i)]->setValue(HintShadowValue(hint, i));
  }
  for (int i = 0; i < 14; ++i) ColorBox[size_t(i)]->SetSelectedColor(GetORVColor(kColors[i].Which));
  scComboBox_ApplicationStyle->clear();
  scComboBox_ApplicationStyle->addItems(RegisteredStyleNames());
  for (int i = 0; i < scComboBox_ApplicationStyle->count(); ++i)
    if (scComboBox_ApplicationStyle->item(i)->text().compare(ApplicationStyleName(), Qt::CaseInsensitive) == 0)
      scComboBox_ApplicationStyle->setCurrentRow(i);
  --FDisplaying;
  // Must precede FillThemes, which picks the selected entry by the active name.
  if (ORV_ThemeManager) ORV_ThemeManager->SetActiveThemeName(theme);
  FillThemes();
}

// Runs for user moves, for fills and for the setValue of a double-clicked caption. Only a value
// that differs from the one in force is written, after which the existing shadow forms are
// adapted.
void TGlobalSettingsAppearancePage::FormShadowChanged(int Which) {
  QSlider* bar = TrackBar_FormShadow[size_t(Which)];
  const int inForce = FormShadowValue(Which);
  bar->setToolTip(QStringLiteral("Global Shadow ") + QString::fromLatin1(kShadowName[Which]) + QString::number(inForce));
  if (FDisplaying || bar->value() == inForce) return;
  (Which == 0 ? SetShadowAlpha : Which == 1 ? SetShadowRounding : SetShadowWidth)(bar->value());
  AdaptAllShadowForms();
  ThemeReset();
}

void TGlobalSettingsAppearancePage::HintShadowChanged(int Which) {
  QSlider* bar = TrackBar_HintShadow[size_t(Which)];
  TThemeShadow s = MainWindowHintShadow().GetShadow();
  bar->setToolTip(QStringLiteral("Hint-window Shadow ") + QString::fromLatin1(kShadowName[Which]) +
                  QString::number(HintShadowValue(s, Which)));
  // The conditional below yields the field itself and not a copy, so the assignment changes s.
  // That works only while the three fields share one type.
  if (FDisplaying || bar->value() == HintShadowValue(s, Which)) return;
  (Which == 0 ? s.Alpha : Which == 1 ? s.Rounding : s.Width) = bar->value();
  MainWindowHintShadow().SetShadow(s);
  if (TFormHintText* h = HintWindow()) h->SetOwnShadowSettings(true, s.Alpha, s.Rounding, s.Width);
  ThemeReset();
}

void TGlobalSettingsAppearancePage::TransparencyChanged(bool Dialogs) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  QSlider* bar = Dialogs ? TrackBar_Transparency_Dialogs : TrackBar_Transparency_HintWindow;
  if (!gmm) return;
  // A reference into the global settings, so the assignment below stores the new value directly.
  uint8_t& value = Dialogs ? gmm->GlobalSettings.Transparency_Dialogs : gmm->GlobalSettings.Transparency_HintWindow;
  bar->setToolTip(QStringLiteral("Alphablend-value: ") + QString::number(value));
  if (FDisplaying || bar->value() == value) return;
  // The bar's range of 32 to 255 already fits. The clamp matters if that range is ever widened,
  // since the cast alone would turn 300 into 44.
  value = uint8_t(std::clamp(bar->value(), 0, 255));
  if (Dialogs) UpdateDialogTransparency();
  if (TFormHintText* h = HintWindow()) h->UpdateHintWindow(GetGlobalMSecClock(), true);
  ThemeReset();
}

// The tracks are invalidated before the window's update, so they are redrawn with the new colours.
// findChildren searches all nesting levels, so track controls inside panels are reached as well.
void TGlobalSettingsAppearancePage::RepaintEditor() {
  TFormMehrspurEditor* main = FormMehrspurEditor();
  if (!main) return;
  for (TMehrSpurControl* t : main->findChildren<TMehrSpurControl*>()) t->Invalidate_Tracks();
  main->update();
}

void TGlobalSettingsAppearancePage::ColorChosen(int Index) {
  SetORVColor(kColors[Index].Which, ColorBox[size_t(Index)]->GetSelectedColor());
  ThemeReset();
  RepaintEditor();
}

// Finds the caption by pointer. Labels 0 to 5 are shadows: label 4 gives i % 3 = 1, so the hint
// window's rounding bar goes to 16. The other captions are colours, where the theme and the box
// are both set here.
void TGlobalSettingsAppearancePage::LabelDoubleClicked(QLabel* Label) {
  for (int i = 0; i < 6; ++i)
    if (Label == Label_Shadow[size_t(i)]) {
      // The bar's change event applies it.
      (i < 3 ? TrackBar_FormShadow : TrackBar_HintShadow)[size_t(i % 3)]->setValue(kShadowDefault[i % 3]);
      return;
    }
  for (int i = 0; i < 14; ++i)
    if (Label == Label_CmdColor[size_t(i)]) {
      SetORVColor(kColors[i].Which, kColors[i].Default);
      ColorBox[size_t(i)]->SetSelectedColor(kColors[i].Default);
      RepaintEditor();
      return;
    }
}

void TGlobalSettingsAppearancePage::StyleClicked() {
  // A click that arrives while a style change is still running is dropped, as is one without a
  // main window.
  if (IsStyleChanging() || !FormMehrspurEditor()) return;
  QListWidgetItem* item = scComboBox_ApplicationStyle->currentItem();
  if (!item || item->text().compare(ApplicationStyleName(), Qt::CaseInsensitive) == 0) return;
  try {
    // The theme name is cleared only if the style was really activated. An exception is logged
    // here so that it doesn't escape from the slot into Qt's event handling.
    if (ActivateStyle(item->text())) ThemeReset();
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("Set style exception: ") + QString::fromUtf8(e.what()), true, false, QStringLiteral("Global"));
  }
}

void TGlobalSettingsAppearancePage::ThemeSelected(int Index) {
  if (FDisplaying || Index < 0 || !ORV_ThemeManager) return;
  ORV_ThemeManager->ActivateTheme(ComboBox_Themes->itemText(Index));
  // The theme may have replaced any value on the page, so all controls are read again.
  DisplayAppearance();
}

void TGlobalSettingsAppearancePage::SaveThemeClicked() {
  if (!ORV_ThemeManager) return;
  TQMTSaveDialog dialog(this);
  dialog.Filter = QStringLiteral("Ini-file (*.ini)|*.ini");
  dialog.DefaultExt = QStringLiteral(".ini");
  dialog.InitialDir = ORV_ThemeManager->ThemesFolder();
  dialog.FileName = ORV_ThemeManager->ThemesFolder() + QStringLiteral("NewTheme");
  if (dialog.Execute()) ORV_ThemeManager->SaveTheme(dialog.FileName);
  // Reads the theme list again so that a newly saved theme can appear; after a cancelled dialog
  // this merely rebuilds the same list. The main window's theme submenu is refreshed alongside to
  // keep the two in step.
  FillThemes();
  if (TFormMehrspurEditor* main = FormMehrspurEditor()) main->Update_ApplicationThemeSubMenu(ORV_ThemeManager);
}
