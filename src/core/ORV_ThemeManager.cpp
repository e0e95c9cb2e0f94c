/*
 * Moves a complete look between theme files, a built-in table and the four installed hooks. The
 * manager owns a name-sorted list of theme objects; a theme object does the loading and saving,
 * and reports the active name through its parent pointer. Loading activates the visual style first
 * and changes colours and shadows only once that has succeeded. Saving reads the look back from
 * the hooks, not from the theme object. UpdateThemesList destroys the theme objects and builds new
 * ones, so a pointer from FindTheme does not survive it.
 */
#include "core/ORV_ThemeManager.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Text.h"

#include <QDir>
#include <QDirIterator>

#include <algorithm>
#include <atomic>
#include <exception>

TORV_ThemeManager* ORV_ThemeManager = nullptr;

namespace {

// Used both inside the theme files and in the global settings, where it holds the active theme's
// name.
const QString kSection = QStringLiteral("Global Settings");

// System colours come out negative because their top byte 255 covers the sign bit: -16777208 is
// 0xFF000008.
constexpr int32_t kclWindowText = -16777208;
constexpr int32_t kclHighlight = -16777203;
constexpr int32_t kclBtnShadow = -16777200;
constexpr int32_t kclNone = 536870911;
// 8421376 is 0x808000: blue 128, green 128, red 0, as red is the lowest byte.
constexpr int32_t kclTeal = 8421376;
constexpr int32_t kclSilver = 12632256;

// Ties a colour to its key in the theme file and to the value used when the file lacks that key or
// no UI hook is installed. Renaming a Key makes existing files fall back to Default.
struct TColorKey {
  TThemeColor Which;
  const char* Key;
  int32_t Default;
};

// Theme-file order.
constexpr TColorKey kColorKeys[ThemeColorCount] = {
    {TThemeColor::CmdColor_UnSelected, "CmdColor_UnSelected", kclTeal},
    {TThemeColor::CmdColor_Selected_Normal, "CmdColor_Selected_Normal", 255},
    {TThemeColor::CmdColor_Selected_DurationZero, "CmdColor_Selected_DurationZero", 16711935},
    {TThemeColor::clStreamingMedia_Duration, "clStreamingMedia_Duration", kclHighlight},
    {TThemeColor::clAudioGraphicData_Master, "clAudioGraphicData_Master", 8421504},
    {TThemeColor::clAudioGraphicData_Channels, "clAudioGraphicData_Channels", 8421504},
    {TThemeColor::clFont_InTrack, "clFont_InTrack", kclWindowText},
    {TThemeColor::clFont_InHeaderPanel, "clFont_InHeaderPanel", kclWindowText},
    {TThemeColor::clFont_InTrackShadow, "clFont_InTrackShadow", kclBtnShadow},
    {TThemeColor::clFont_InHeaderPanelShadow, "clFont_InHeaderPanelShadow", kclBtnShadow},
    {TThemeColor::clFont_InHeaderPanelShadowSurround, "clFont_InHeaderPanelShadowSurround", kclNone},
    {TThemeColor::clFont_InHeaderPanelSubtrack, "clFont_InHeaderPanelSubtrack", kclWindowText},
    {TThemeColor::clFont_InHeaderPanelSubtrackHighlighted, "clFont_InHeaderPanelSubtrackHighlighted",
     kclHighlight},
    {TThemeColor::clLocator, "clLocator", kclTeal},
};

// Besides the visual style, UnselectedColor is all that can differ between built-in themes;
// ApplyDefaultLook takes the rest from kColorKeys and kDefaultShadow.
struct TBuiltinTheme {
  const char* Name;
  const char* Style;
  int32_t UnselectedColor;
};

// The order in which the list receives them.
constexpr TBuiltinTheme kBuiltinThemes[] = {
    {"> ORV Carbon (default)", "Carbon", kclTeal},
    {"> ORV Glow", "Glow", kclTeal},
    {"> ORV Jet", "Jet", kclTeal},
    {"> ORV Amakrits", "Amakrits", kclTeal},
    {"> ORV Charcoal Dark Slate", "Charcoal Dark Slate", kclSilver},
};
// The order in which LoadTheme compares a name with them.
constexpr int kBuiltinLoadOrder[] = {1, 2, 4, 3, 0};

// The shadow of the built-in themes, also saved as the form shadow when no UI hook is installed.
const TThemeShadow kDefaultShadow{true, 100, 16, 8};

// A slot can be empty, and its hook can come and go with its window, so functions ask for it when
// they run instead of keeping it.
THookSlot<IThemeUIHook> g_UIHook{"ThemeUIHook"};
THookSlot<IThemeHintWindowHook> g_HintWindowHook{"ThemeHintWindowHook"};
THookSlot<IThemeTransportHook> g_TransportHook{"ThemeTransportHook"};
THookSlot<IThemeMainWindowHook> g_MainWindowHook{"ThemeMainWindowHook"};

// A theme file can hold any integer: 300 becomes 255 and -5 becomes 0. Colours must not pass
// through here, since system colours are negative.
int Clamp255(int Value) { return std::clamp(Value, 0, 255); }

// Empty without a UI hook. LoadFromFile also uses it as the fallback for a file that names no
// style.
QString StyleInForce() {
  IThemeUIHook* ui = g_UIHook.Installed();
  return ui ? ui->ApplicationStyleName() : QString();
}

// False without a UI hook, so neither a theme file nor a built-in theme can load before that hook
// is installed.
bool ActivateStyle(const QString& Style) {
  IThemeUIHook* ui = g_UIHook.Installed();
  return ui && ui->ActivateStyle(Style);
}

// The fallback lets SaveTheme write a full set of colours even without a UI hook.
int32_t ColorInForce(const TColorKey& Key) {
  IThemeUIHook* ui = g_UIHook.Installed();
  return ui ? ui->GetThemeColor(Key.Which) : Key.Default;
}

TThemeShadow FormShadowInForce() {
  IThemeUIHook* ui = g_UIHook.Installed();
  return ui ? ui->GetFormShadow() : kDefaultShadow;
}

// A missing key keeps the Current value, so a file with only Global_Shadow_Width changes the width
// and nothing else. Colours behave differently: they fall back to their table default.
TThemeShadow ReadShadow(const TQMTIniFile& Ini, const QString& Prefix, const TThemeShadow& Current) {
  TThemeShadow s;
  s.Enabled = Ini.ReadBool(kSection, Prefix + QStringLiteral("_Shadow_Enabled"), Current.Enabled);
  s.Alpha = Clamp255(Ini.ReadInteger(kSection, Prefix + QStringLiteral("_Shadow_Alpha"), Current.Alpha));
  s.Rounding =
      Clamp255(Ini.ReadInteger(kSection, Prefix + QStringLiteral("_Shadow_Rounding"), Current.Rounding));
  s.Width = Clamp255(Ini.ReadInteger(kSection, Prefix + QStringLiteral("_Shadow_Width"), Current.Width));
  return s;
}

// The key suffixes must match those in ReadShadow, or saved shadows are not found again.
void WriteShadow(TQMTIniFile& Ini, const QString& Prefix, const TThemeShadow& Shadow) {
  Ini.WriteBool(kSection, Prefix + QStringLiteral("_Shadow_Enabled"), Shadow.Enabled);
  Ini.WriteInteger(kSection, Prefix + QStringLiteral("_Shadow_Alpha"), Shadow.Alpha);
  Ini.WriteInteger(kSection, Prefix + QStringLiteral("_Shadow_Rounding"), Shadow.Rounding);
  Ini.WriteInteger(kSection, Prefix + QStringLiteral("_Shadow_Width"), Shadow.Width);
}

// The look of the built-in themes.
void ApplyDefaultLook(int32_t UnselectedColor) {
  if (IThemeUIHook* ui = g_UIHook.Installed()) {
    for (const TColorKey& k : kColorKeys) ui->SetThemeColor(k.Which, k.Default);
    // Has to follow the loop, which has just set this colour to teal; Charcoal Dark Slate needs
    // silver here.
    ui->SetThemeColor(TThemeColor::CmdColor_UnSelected, UnselectedColor);
    ui->SetFormShadow(kDefaultShadow);
  }
  if (IThemeHintWindowHook* hint = g_HintWindowHook.Installed()) hint->SetShadow(kDefaultShadow);
  if (IThemeTransportHook* transport = g_TransportHook.Installed()) {
    transport->SetTransparency_Dialogs(255);
    transport->SetTransparency_HintWindow(255);
  }
}

// The file-name part without folder and extension. Not ExtractFileNameEx: a theme name is
// never a URL, and a ':' in a folder name must not keep the folder in the theme's name.
QString ThemeNameFromFileName(const QString& FileName) {
  // Without a slash lastIndexOf gives -1 and mid(0) keeps the whole text. "Themes/My.Look.ini"
  // becomes "My.Look.ini", then "My.Look".
  QString name = FileName.mid(FileName.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // Only the last dot counts. A name such as ".ini" ends up empty, which callers have to check
  // for.
  if (dot >= 0) name.truncate(dot);
  return name;
}

QString FolderWithSlash(const QString& Folder) {
  // An empty folder stays empty: a lone "/" would mean the root, and UpdateThemesList takes empty
  // as a sign to skip the file search.
  if (Folder.isEmpty() || Folder.endsWith(QLatin1Char('/'))) return Folder;
  return Folder + QLatin1Char('/');
}

void LogUnknownException(const QString& Routine, const QString& Argument) {
  LogGlobalException(Routine, Argument, QStringLiteral("unknown exception"));
}

}  // namespace

void SetThemeUIHook(IThemeUIHook* hook) { g_UIHook.Set(hook); }
void SetThemeHintWindowHook(IThemeHintWindowHook* hook) { g_HintWindowHook.Set(hook); }
void SetThemeTransportHook(IThemeTransportHook* hook) { g_TransportHook.Set(hook); }
void SetThemeMainWindowHook(IThemeMainWindowHook* hook) { g_MainWindowHook.Set(hook); }

// ---------------------------------------------------------------------------------------
// TORV_ThemeManager_Theme

TORV_ThemeManager_Theme::TORV_ThemeManager_Theme(TORV_ThemeManager* ParentManager)
    : FParentManager(ParentManager) {}

// Strips on every call, so pass a file name or path: a bare "My.Look" would become "My".
void TORV_ThemeManager_Theme::SetName(const QString& Value) { FName = ThemeNameFromFileName(Value); }

void TORV_ThemeManager_Theme::SetApplicationStyleName(const QString& Value) {
  FStyleName = Value;
  ActivateStyle(Value);
}

QString TORV_ThemeManager_Theme::ThemeFileName() const {
  // A theme found in a subfolder is saved back to that file instead of gaining a second one in the
  // Themes folder.
  if (!FFileName.isEmpty()) return FFileName;
  return FParentManager->ThemesFolder() + FName + QStringLiteral(".ini");
}

bool TORV_ThemeManager_Theme::LoadFromFile() {
  const QString fileName = ThemeFileName();
  // Built-in themes have no file; false sends LoadTheme on to the built-in table.
  if (FInternal || FName.isEmpty() || !FileExistsEx(fileName)) return false;
  TQMTIniFile ini(fileName);
  if (ini.LoadFailed()) return false;  // logged by the file
  // A file without this key keeps the current style, which must still activate successfully below.
  const QString style = ini.ReadString(kSection, QStringLiteral("Application_Style"), StyleInForce());
  // Nothing has been changed up to this point, so a style that cannot be activated leaves colours
  // and shadows alone.
  if (!ActivateStyle(style)) return false;
  FStyleName = style;
  if (IThemeUIHook* ui = g_UIHook.Installed()) {
    // Missing colours take the table default, not the current colour, so the previous theme does
    // not show through.
    for (const TColorKey& k : kColorKeys)
      ui->SetThemeColor(k.Which, ini.ReadInteger(kSection, QLatin1String(k.Key), k.Default));
    ui->SetFormShadow(ReadShadow(ini, QStringLiteral("Global"), ui->GetFormShadow()));
  }
  if (IThemeHintWindowHook* hint = g_HintWindowHook.Installed())
    hint->SetShadow(ReadShadow(ini, QStringLiteral("HintWindow"), hint->GetShadow()));
  // As with shadows, a missing key keeps the transport's current value.
  if (IThemeTransportHook* transport = g_TransportHook.Installed()) {
    transport->SetTransparency_Dialogs(Clamp255(ini.ReadInteger(
        kSection, QStringLiteral("Transparency_Dialogs"), transport->GetTransparency_Dialogs())));
    transport->SetTransparency_HintWindow(Clamp255(ini.ReadInteger(
        kSection, QStringLiteral("Transparency_HintWindow"), transport->GetTransparency_HintWindow())));
  }
  return true;
}

// Tries the file, then the built-in table, and finally refreshes the open windows whatever the
// outcome. Exceptions are logged and not passed on. Once UpdateThemeSubMenu has run this object
// may be gone, so from there on only locals may be used, no members.
bool TORV_ThemeManager_Theme::LoadTheme() {
  // Copies: a submenu rebuild may rebuild the list, and this object with it.
  const QString name = FName;
  TORV_ThemeManager* const manager = FParentManager;
  bool result = false;
  try {
    result = LoadFromFile();
    if (!result) {
      for (const int i : kBuiltinLoadOrder) {
        const TBuiltinTheme& b = kBuiltinThemes[i];
        if (!SameTextCI(FName, QString::fromLatin1(b.Name))) continue;
        // Only a style that could be activated makes the theme the active one.
        if (ActivateStyle(QString::fromLatin1(b.Style))) {
          FStyleName = QString::fromLatin1(b.Style);
          ApplyDefaultLook(b.UnselectedColor);
          result = true;
        }
        // The built-in names are distinct, so the search ends here even if the style could not be
        // activated; result then stays false.
        break;
      }
    }
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TORV_ThemeManager_Theme.LoadTheme"), FName,
                       QString::fromUtf8(e.what()));
    result = false;
  } catch (...) {
    LogUnknownException(QStringLiteral("TORV_ThemeManager_Theme.LoadTheme"), FName);
    result = false;
  }
  // In every case the open forms and dialogs follow the values now in force.
  try {
    // Guarded separately from the loading above, so an exception there does not skip this refresh.
    // One raised here is logged and leaves result as it is.
    if (IThemeUIHook* ui = g_UIHook.Installed()) {
      ui->AdaptAllShadowForms();
      ui->UpdateDialogTransparency();
    }
    IThemeMainWindowHook* mainWindow = g_MainWindowHook.Installed();
    if (mainWindow) mainWindow->UpdateDGIPFonts();
    if (result) {
      // Must be set before the submenu is rebuilt, because the hook reads the active name from the
      // manager to mark its entry.
      manager->FActiveThemeName = name;
      manager->UpdateThemeSubMenu();
    }
    if (mainWindow) mainWindow->InvalidateEditor();
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TORV_ThemeManager_Theme.LoadTheme"), name,
                       QString::fromUtf8(e.what()));
  } catch (...) {
    LogUnknownException(QStringLiteral("TORV_ThemeManager_Theme.LoadTheme"), name);
  }
  return result;
}

bool TORV_ThemeManager_Theme::SaveTheme() {
  // Built-in and unnamed themes have no file to write, which counts as success.
  if (FInternal || FName.isEmpty()) return true;
  const QString fileName = ThemeFileName();
  // The Themes folder may not exist before the first save; an existing one is left as it is.
  QDir().mkpath(FParentManager->ThemesFolder());
  TQMTIniFile ini(fileName);
  if (ini.LoadFailed()) return false;  // never replace a file that could not be read
  ini.WriteString(kSection, QStringLiteral("Application_Style"), StyleInForce());
  for (const TColorKey& k : kColorKeys) ini.WriteInteger(kSection, QLatin1String(k.Key), ColorInForce(k));
  WriteShadow(ini, QStringLiteral("Global"), FormShadowInForce());
  if (IThemeHintWindowHook* hint = g_HintWindowHook.Installed())
    WriteShadow(ini, QStringLiteral("HintWindow"), hint->GetShadow());
  if (IThemeTransportHook* transport = g_TransportHook.Installed()) {
    ini.WriteInteger(kSection, QStringLiteral("Transparency_Dialogs"), transport->GetTransparency_Dialogs());
    ini.WriteInteger(kSection, QStringLiteral("Transparency_HintWindow"),
                     transport->GetTransparency_HintWindow());
  }
  if (!ini.UpdateFile()) return false;  // logged by the file
  // Remembered only after a successful write; from then on ThemeFileName returns this path.
  FFileName = fileName;
  return true;
}

// ---------------------------------------------------------------------------------------
// TORV_ThemeManager

TORV_ThemeManager::TORV_ThemeManager(const QString& ThemesFolder)
    : FThemesFolder(FolderWithSlash(ThemesFolder)) {
  // Read before the list is built, because UpdateThemesList ends with a submenu update that needs
  // the active name. Only the name is restored here; the look is not applied until ActivateTheme
  // is called.
  FActiveThemeName = GlobalSettings_ReadString(kSection, QStringLiteral("Application_Theme"), QString());
  UpdateThemesList();
}

TORV_ThemeManager::~TORV_ThemeManager() {
  // The global settings must still accept writes when the manager is destroyed.
  GlobalSettings_WriteString(kSection, QStringLiteral("Application_Theme"), FActiveThemeName);
}

// Binary search, correct only while the list is sorted by CompareTextCI, which AddTheme ensures.
// The list keeps ownership of the result.
TORV_ThemeManager_Theme* TORV_ThemeManager::FindTheme(const QString& Name) const {
  const auto it =
      std::lower_bound(FThemesList.begin(), FThemesList.end(), Name,
                       [](const auto& t, const QString& n) { return CompareTextCI(t->Name(), n) < 0; });
  // lower_bound gives the first name not less than Name, which may be a different one, hence the
  // second comparison.
  if (it != FThemesList.end() && CompareTextCI((*it)->Name(), Name) == 0) return it->get();
  return nullptr;
}

// The first theme of a name wins: with "Blue" listed, "BLUE" is refused and freed on return.
// Callers therefore add themes in order of priority.
bool TORV_ThemeManager::AddTheme(std::unique_ptr<TORV_ThemeManager_Theme> Theme) {
  const QString& name = Theme->Name();
  const auto it =
      std::lower_bound(FThemesList.begin(), FThemesList.end(), name,
                       [](const auto& t, const QString& n) { return CompareTextCI(t->Name(), n) < 0; });
  if (it != FThemesList.end() && CompareTextCI((*it)->Name(), name) == 0) return false;
  // Inserting at the lower bound keeps the order that both searches depend on.
  FThemesList.insert(it, std::move(Theme));
  return true;
}

// Built-in themes are added before files, so a file with a built-in name is not listed. The names
// are read from the folder again on each call.
bool TORV_ThemeManager::UpdateThemesList() {
  FThemesList.clear();
  for (const TBuiltinTheme& b : kBuiltinThemes) {
    auto theme = std::make_unique<TORV_ThemeManager_Theme>(this);
    theme->FName = QString::fromLatin1(b.Name);
    theme->FInternal = true;
    // Set directly, because SetApplicationStyleName would switch the program to this style while
    // the list is being built.
    theme->FStyleName = QString::fromLatin1(b.Style);
    AddTheme(std::move(theme));
  }
  // Files nearer the Themes folder come first, so of two files with one name the one that
  // SaveTheme writes is the one listed.
  QStringList files;
  if (!FThemesFolder.isEmpty()) {
    QDirIterator it(FThemesFolder, {QStringLiteral("*.ini")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
  }
  // Fewer slashes means nearer: "T/Blue.ini" has one and precedes "T/a/Blue.ini" with two, so
  // AddTheme drops the latter. Equal depths sort by path, which makes the choice independent of
  // the order the folder is read in.
  std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
    const auto da = a.count(QLatin1Char('/')), db = b.count(QLatin1Char('/'));
    return da != db ? da < db : a < b;
  });
  for (const QString& file : files) {
    auto theme = std::make_unique<TORV_ThemeManager_Theme>(this);
    theme->SetName(file);
    theme->FFileName = file;
    if (!theme->Name().isEmpty()) AddTheme(std::move(theme));
  }
  UpdateThemeSubMenu();
  return true;
}

// Rebuilds first, so theme pointers obtained earlier are invalid afterwards.
bool TORV_ThemeManager::ApplyThemesToStrings(QStringList& Stringlist) {
  UpdateThemesList();
  Stringlist.clear();
  for (const auto& t : FThemesList) Stringlist << t->Name();
  return true;
}

bool TORV_ThemeManager::ActivateTheme(const QString& ThemeName) {
  // Rejected before the reset, so an empty name leaves the active theme marked.
  if (ThemeName.isEmpty()) return false;
  try {
    // No theme is marked unless this one loads.
    ActiveThemeNameReset();
    // Looked up only after the reset, whose submenu update may have rebuilt the list. An unknown
    // name ends in false with no theme active.
    if (TORV_ThemeManager_Theme* theme = FindTheme(ThemeName)) return theme->LoadTheme();
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TORV_ThemeManager.ActivateTheme"), ThemeName,
                       QString::fromUtf8(e.what()));
  } catch (...) {
    LogUnknownException(QStringLiteral("TORV_ThemeManager.ActivateTheme"), ThemeName);
  }
  return false;
}

bool TORV_ThemeManager::SaveTheme(const QString& ThemeName) {
  if (ThemeName.isEmpty()) return false;
  try {
    // The same strip that SetName applies below, so the lookup and a newly created theme agree on
    // the name.
    const QString name = ThemeNameFromFileName(ThemeName);
    if (name.isEmpty()) return false;
    if (TORV_ThemeManager_Theme* theme = FindTheme(name)) {
      if (!theme->SaveTheme()) return false;
    } else {
      auto created = std::make_unique<TORV_ThemeManager_Theme>(this);
      created->SetName(ThemeName);  // once: a second strip would cut "My.Look" to "My"
      if (!created->SaveTheme()) return false;
      // Listed only once its file is written; a failed save leaves no entry behind.
      AddTheme(std::move(created));
    }
    // Reached only after a successful save, so a failure keeps the previous active name.
    FActiveThemeName = name;
    UpdateThemeSubMenu();
    return true;
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("TORV_ThemeManager.SaveTheme"), ThemeName, QString::fromUtf8(e.what()));
  } catch (...) {
    LogUnknownException(QStringLiteral("TORV_ThemeManager.SaveTheme"), ThemeName);
  }
  return false;
}

void TORV_ThemeManager::ActiveThemeNameReset() {
  if (FActiveThemeName.isEmpty()) return;
  FActiveThemeName.clear();
  UpdateThemeSubMenu();
}

// Moves the mark without loading anything. A name that differs only in case counts as the same and
// keeps the stored spelling.
void TORV_ThemeManager::SetActiveThemeName(const QString& Value) {
  if (SameTextCI(Value, FActiveThemeName)) return;
  FActiveThemeName = Value;
  UpdateThemeSubMenu();
}

QString TORV_ThemeManager::GetTheme(int32_t Index) const {
  // Rebuilding the list can shift or shorten it, so an index kept from earlier may no longer fit.
  if (Index < 0 || Index >= GetThemesCount()) return QString();
  return FThemesList[size_t(Index)]->Name();
}

// Runs the hook at once, and the hook may rebuild the list; callers must not use a theme pointer
// after this. Does nothing without a main window.
void TORV_ThemeManager::UpdateThemeSubMenu() {
  if (IThemeMainWindowHook* mainWindow = g_MainWindowHook.Installed())
    mainWindow->Update_ApplicationThemeSubMenu(*this);
}
