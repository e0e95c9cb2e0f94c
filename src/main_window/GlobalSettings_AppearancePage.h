#pragma once
// The settings dialog's "Theme / Appearance" page: drop shadows of the windows and of the hint
// window, the dialogs' and the hint window's transparency, the fourteen editor colours, the
// visual style and the named themes. Every change takes effect at once; the page only mirrors
// the values' owners. A change that makes the look differ from a saved theme clears the theme.

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class TFrame_ORV_ColorBox;

class TGlobalSettingsAppearancePage : public QWidget {
  Q_OBJECT
 public:
  explicit TGlobalSettingsAppearancePage(QWidget* Parent = nullptr);

  // Shows the owners' values; the active theme's name survives the controls' change events.
  void DisplayAppearance();
  // Refills the theme list from the theme manager and selects the active theme.
  void FillThemes();

  QCheckBox* CheckBox_WindowShadows = nullptr;
  QCheckBox* CheckBox_HintShadow = nullptr;
  // Alpha, rounding, width: of all windows, then of the hint window.
  std::array<QSlider*, 3> TrackBar_FormShadow{};
  std::array<QSlider*, 3> TrackBar_HintShadow{};
  std::array<QLabel*, 6> Label_Shadow{};
  QSlider* TrackBar_Transparency_Dialogs = nullptr;
  QSlider* TrackBar_Transparency_HintWindow = nullptr;
  std::array<QLabel*, 14> Label_CmdColor{};
  std::array<TFrame_ORV_ColorBox*, 14> ColorBox{};
  QListWidget* scComboBox_ApplicationStyle = nullptr;
  QComboBox* ComboBox_Themes = nullptr;
  QPushButton* Button_Theme_Save = nullptr;

  // A label's double-click: the shadow bar's default, or the colour's default.
  void LabelDoubleClicked(QLabel* Label);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ThemeReset();
  void FormShadowChanged(int Which);
  void HintShadowChanged(int Which);
  void TransparencyChanged(bool Dialogs);
  void ColorChosen(int Index);
  void StyleClicked();
  void ThemeSelected(int Index);
  void SaveThemeClicked();
  void RepaintEditor();

  int FDisplaying = 0;  // controls are being set: their change events do not count as edits
};
