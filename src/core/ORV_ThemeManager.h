#pragma once
// Themes: named looks of the whole program (visual style, timeline colours, form and hint
// window shadows, dialog transparencies). Five built-in themes plus one per "*.ini" file of
// the Themes folder. Main thread only.
//
// The look itself belongs to higher subsystems; the manager reaches it through the hooks
// below, which those subsystems install at start-up (tests install fakes).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TORV_ThemeManager;

// The timeline colours a theme carries, in theme-file order. Colours are the system's packed
// values: red in the lowest byte; a system colour has 255 in the top byte; 536870911 is "no
// colour".
enum class TThemeColor : int {
  CmdColor_UnSelected,
  CmdColor_Selected_Normal,
  CmdColor_Selected_DurationZero,
  clStreamingMedia_Duration,
  clAudioGraphicData_Master,
  clAudioGraphicData_Channels,
  clFont_InTrack,
  clFont_InHeaderPanel,
  clFont_InTrackShadow,
  clFont_InHeaderPanelShadow,
  clFont_InHeaderPanelShadowSurround,
  clFont_InHeaderPanelSubtrack,
  clFont_InHeaderPanelSubtrackHighlighted,
  clLocator,
};
inline constexpr int ThemeColorCount = 14;

// A drop shadow: on/off, opacity, corner rounding and width (each 0..255).
struct TThemeShadow {
  bool Enabled = true;
  int Alpha = 100;
  int Rounding = 16;
  int Width = 8;
  bool operator==(const TThemeShadow&) const = default;
};

// UI foundation: visual styles, the timeline colours and the form shadows.
// Not installed: no style can be activated, colours read as their defaults.
struct IThemeUIHook {
  virtual ~IThemeUIHook() = default;
  virtual QString ApplicationStyleName() const = 0;  // the style in force
  virtual bool ActivateStyle(const QString& StyleName) = 0;
  virtual int32_t GetThemeColor(TThemeColor Which) const = 0;
  virtual void SetThemeColor(TThemeColor Which, int32_t Color) = 0;
  virtual TThemeShadow GetFormShadow() const = 0;
  virtual void SetFormShadow(const TThemeShadow& Shadow) = 0;
  virtual void AdaptAllShadowForms() = 0;
  virtual void UpdateDialogTransparency() = 0;
};
void SetThemeUIHook(IThemeUIHook* hook);

// The hint window; installed while it exists.
struct IThemeHintWindowHook {
  virtual ~IThemeHintWindowHook() = default;
  virtual TThemeShadow GetShadow() const = 0;
  virtual void SetShadow(const TThemeShadow& Shadow) = 0;
};
void SetThemeHintWindowHook(IThemeHintWindowHook* hook);

// The transport's dialog and hint window opacities (0..255, 255 opaque); installed while the
// transport exists.
struct IThemeTransportHook {
  virtual ~IThemeTransportHook() = default;
  virtual int GetTransparency_Dialogs() const = 0;
  virtual void SetTransparency_Dialogs(int Value) = 0;
  virtual int GetTransparency_HintWindow() const = 0;
  virtual void SetTransparency_HintWindow(int Value) = 0;
};
void SetThemeTransportHook(IThemeTransportHook* hook);

// The main window; installed while it exists.
struct IThemeMainWindowHook {
  virtual ~IThemeMainWindowHook() = default;
  // Rebuilds the theme submenu from Manager (names, the active one marked).
  virtual void Update_ApplicationThemeSubMenu(const TORV_ThemeManager& Manager) = 0;
  virtual void UpdateDGIPFonts() = 0;   // fonts the tracks are painted with
  virtual void InvalidateEditor() = 0;  // repaints the timeline
};
void SetThemeMainWindowHook(IThemeMainWindowHook* hook);

class TORV_ThemeManager_Theme {
 public:
  explicit TORV_ThemeManager_Theme(TORV_ThemeManager* ParentManager);

  const QString& Name() const { return FName; }
  // Keeps the file-name part without folder and extension.
  void SetName(const QString& Value);
  bool Internal() const { return FInternal; }
  const QString& ApplicationStyleName() const { return FStyleName; }
  // Activates that visual style.
  void SetApplicationStyleName(const QString& Value);

  // Applies the theme; false leaves the look as it was (shadows and transparencies are
  // re-applied in any case).
  bool LoadTheme();
  // Writes the theme file from the look in force; false when it could not be written.
  bool SaveTheme();
  // Where the theme file is (or is written to).
  QString ThemeFileName() const;

 private:
  friend class TORV_ThemeManager;
  bool LoadFromFile();

  TORV_ThemeManager* FParentManager;
  QString FName;
  bool FInternal = false;
  QString FStyleName;
  QString FFileName;  // the file found for this theme, also in a subfolder; empty: not found yet
};

class TORV_ThemeManager {
 public:
  // Reads "Application_Theme" and builds the list from ThemesFolder (and its subfolders).
  explicit TORV_ThemeManager(const QString& ThemesFolder);
  // Writes "Application_Theme".
  ~TORV_ThemeManager();
  TORV_ThemeManager(const TORV_ThemeManager&) = delete;
  TORV_ThemeManager& operator=(const TORV_ThemeManager&) = delete;

  bool UpdateThemesList();
  // Rebuilds the list, then fills Stringlist with the names in list order.
  bool ApplyThemesToStrings(QStringList& Stringlist);
  bool ActivateTheme(const QString& ThemeName);
  // ThemeName is a name or a file name; the theme file is written in the Themes folder.
  bool SaveTheme(const QString& ThemeName);
  // Called when the look changes outside a theme (a style or colour edit).
  void ActiveThemeNameReset();

  const QString& ActiveThemeName() const { return FActiveThemeName; }
  void SetActiveThemeName(const QString& Value);
  // Name at Index in list order; empty outside the range.
  QString GetTheme(int32_t Index) const;
  QString Theme(int32_t Index) const { return GetTheme(Index); }
  int32_t GetThemesCount() const { return int32_t(FThemesList.size()); }
  int32_t ThemesCount() const { return GetThemesCount(); }
  const QString& ThemesFolder() const { return FThemesFolder; }

 private:
  friend class TORV_ThemeManager_Theme;
  TORV_ThemeManager_Theme* FindTheme(const QString& Name) const;
  // Keeps the list sorted (ASCII case folded); a name already there is ignored.
  bool AddTheme(std::unique_ptr<TORV_ThemeManager_Theme> Theme);
  void UpdateThemeSubMenu();

  QString FActiveThemeName;
  QString FThemesFolder;  // ends with '/'
  std::vector<std::unique_ptr<TORV_ThemeManager_Theme>> FThemesList;
};

// The one instance, created and freed by the global set-up; nullptr outside.
extern TORV_ThemeManager* ORV_ThemeManager;
