/*
 * Brings the program's global state up once and takes it down again. InitGlobalDefinitions derives
 * the folder texts, creates the folders, opens the settings file, migrates older data and loads
 * the stored options into global variables; FinalizeGlobalDefinitions writes those options back
 * and frees what was built. The steps lean on each other through these globals: folder texts come
 * before the settings file, file types before their stored flags, migration before the renaming of
 * presets. The folder copy, the client path check and the text helpers can also be called on their
 * own.
 */
#include "core/Globale_Definitionen_Setup.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_Cursors.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "core/Globale_Definitionen_Window.h"
#include "core/ORV_ThemeManager.h"
#include "platform/ORVRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>
#include <clocale>

// Empty until InitGlobalDefinitions fills them; ClientProjectsFolder is set by
// CheckClientProjectsPath instead. Mind the endings when appending a name: the folders from
// ShadersFolder to LogsFolder and the two library folders are built without a closing slash, while
// ThemesFolder, DocumentsRootFolder and the edition, preset, temp and configuration folders end
// with one.
QString ShadersFolder, CacheFolder, ProjectsFolder, MacrosFolder, ClipboardMacrosFolder, ScreenshotsFolder,
    ExportFolder, LogsFolder, ImageLibraryFolder, MacroLibraryFolder, ClipboardMacroFile, ThemesFolder,
    DocumentsRootFolder, EditionFolder, TempFolder, ConfigurationFolder, EditionPresetsFolder, PresetsFolder,
    WarpPresetsFolder, SoftedgeMaskPresetsFolder, MultiheadPresetsFolder, ReservedResourcesPresetsFolder,
    LANAdapterPresetsFolder, InputPresetsFolder, AudioVideoExportPresetsFolder, ProgramName, ProgramFolder,
    StylesFolder, TempPath, WindowsFolder, ClientProjectsFolder;

bool SilentStart = false;
bool ShowCPUInfos = true;
bool IsWindows7OrLater = true;
int TimeFormat = 1;
bool Lock_ToolsWindows_AtStartup = false;
// The lock in force now, whereas Lock_ToolsWindows_AtStartup is the option that forces it on at
// each set-up.
bool Lock_ToolsWindows = false;
// Holds the text as the settings file has it, so it may be a verifier or an older clear text;
// compare through LockPassword_Verify, which takes both.
QString Lock_ToolsWindows_Password;
QDateTime ProgramStartDateTime;
int64_t ProgramStartClock = 0;

namespace {

// Set by InitGlobalDefinitions and cleared by FinalizeGlobalDefinitions, which makes a repeated
// call of either one return at once and lets a new set-up follow a completed teardown.
bool g_SetupRan = false;
THookSlot<TStartupSplashHook> g_SplashHook{"StartupSplashHook"};
TGlobalSetupPaths g_TestPaths;

const QString kGlobalSettings = QStringLiteral("Global Settings");

// An empty folder becomes "/", the root, so callers must pass a real path.
QString WithSlash(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void MakeFolder(const QString& folder) { QDir().mkpath(folder); }

void MakeFolderWhenMissing(const QString& folder) {
  if (!QFileInfo::exists(folder)) QDir().mkpath(folder);
}

// Qt knows the application path only while an application object exists; without one the /proc
// link is resolved to the real executable. A test path goes before both.
QString ProgramFilePath() {
  if (!g_TestPaths.ProgramFile.isEmpty()) return g_TestPaths.ProgramFile;
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

}  // namespace

// Has to be called before InitGlobalDefinitions, which looks the hook up a single time while it
// runs.
void SetStartupSplashHook(TStartupSplashHook hook) { g_SplashHook.Set(hook); }


// Call it before InitGlobalDefinitions, because the folder texts are derived there once and do not
// follow later changes. A member left empty falls back to the system's own path.
void SetGlobalSetupPathsForTest(const TGlobalSetupPaths& paths) { g_TestPaths = paths; }

bool GlobalDefinitionsInitialized() { return g_SetupRan; }

QString GetSpecialFolderPath(TSpecialFolder kind) {
  switch (kind) {
    case TSpecialFolder::Documents:
      if (!g_TestPaths.Documents.isEmpty()) return g_TestPaths.Documents;
      return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case TSpecialFolder::RoamingAppData:
      if (!g_TestPaths.RoamingAppData.isEmpty()) return g_TestPaths.RoamingAppData;
      return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  }
  return {};
}

// Copies file by file and keeps the relative path: with Source "/a" and Dest "/b", "/a/x/y.ini"
// goes to "/b/x/y.ini". Empty folders are not carried over. The result tells whether Source held
// at least one file, not whether something was copied; MigrateFirstStart uses it to choose its
// fallback.
bool CopyFolderTree(const QString& Source, const QString& Dest) {
  bool anyFile = false;
  const QDir src(Source);
  if (!src.exists()) return false;
  QDirIterator it(Source, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    anyFile = true;
    const QString target = WithSlash(Dest) + src.relativeFilePath(file);
    // An existing target wins, so a repeated run keeps the user's changed files. The file still
    // counts for the result.
    if (QFileInfo::exists(target)) continue;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::copy(file, target);
  }
  return anyFile;
}

// Returns a path with a closing slash and makes sure its folder exists, falling back to a default
// below the documents folder. If even the default cannot be created, it is returned but neither
// ClientProjectsFolder nor the stored setting changes.
QString CheckClientProjectsPath(const QString& Wanted) {
  const QString kDefault = WithSlash(GetSpecialFolderPath(TSpecialFolder::Documents)) +
                           QStringLiteral("ORV-NET Projects/");
  QString result = Wanted;
  bool firstAttempt = true;
  for (;;) {
    if (!result.isEmpty() && !result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
    // mkpath also succeeds for a folder that already exists, so this branch is taken for an empty
    // path or a real failure.
    if (result.isEmpty() || !QDir().mkpath(result)) {
      result = kDefault;
      LogEntry(QStringLiteral("Could not create directory for client data -> setting to default [") + result +
                   QLatin1Char(']'),
               true, false, QStringLiteral("Global"));
    }
    if (QDir().mkpath(result)) break;
    // Reached when the default failed as well. Clearing the text sends the loop through the
    // default once more; the flag limits this to one retry, so the loop ends.
    if (firstAttempt) {
      firstAttempt = false;
      result.clear();
      continue;
    }
    LogEntry(QStringLiteral("ERROR: Could not create directory for client data [") + result + QLatin1Char(']'),
             true, false, QStringLiteral("Global"));
    return result;
  }
  // Skips the settings write when the path is the one already in use.
  if (!SameTextCI(result, ClientProjectsFolder)) {
    ClientProjectsFolder = result;
    GlobalSettings_WriteString(kGlobalSettings, QStringLiteral("Path_ClientProjects"), result);
  }
  return result;
}

// There is no ghost window to replace a busy one here.
void DisableWindowsGhosting() {}

// Every system this program runs on here is at least as capable as the one the flag asks for.
void DetectWindowsVersion() { IsWindows7OrLater = true; }

// Finds an id in braces inside a longer text and gives a null QUuid when there is none. In
// "Name{id}.ext" the part before the brace and the part after the closing brace are cut off, and
// the remainder must be exactly 38 characters: 36 for the id and 2 braces.
QUuid TextToGUIDSafe(const QString& Text) {
  if (Text.isEmpty()) return {};
  QString t = Text;
  // The search starts at position 1, so a text that already begins with its only brace is left
  // whole.
  const qsizetype brace = t.indexOf(QLatin1Char('{'), 1);
  if (brace > 0) t = t.mid(brace);
  const qsizetype close = t.lastIndexOf(QLatin1Char('}'));
  if (close >= 0 && close != t.size() - 1) t.truncate(close + 1);
  // Registry form only: {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}
  if (t.size() != 38 || !t.startsWith(QLatin1Char('{')) || !t.endsWith(QLatin1Char('}'))) return {};
  // The check above covers length and braces only; wrong characters between them make QUuid itself
  // return the null id.
  const QUuid id(t);
  return id;
}

// Each space is replaced on its own, so two spaces in a row give two C characters; tabs and other
// white space stay.
QString ReplaceBlanks(const QString& Text, QChar C) {
  QString t = Text;
  t.replace(QLatin1Char(' '), C);
  return t;
}

void ReadCommandLineSwitches(const QStringList& Arguments) {
  // Entry 0 is the program itself. Unknown arguments are passed over.
  for (qsizetype i = 1; i < Arguments.size(); ++i) {
    const QString& p = Arguments[i];
    if (SameTextCI(p, QStringLiteral(".SILENT_START"))) SilentStart = true;
    else if (SameTextCI(p, QStringLiteral(".NO_CPU_INFOS"))) ShowCPUInfos = false;
    else if (SameTextCI(p, QStringLiteral(".SCREEN_ONLY"))) SilentStart = true;
  }
}

// Swaps the blanks in old preset extensions for underscores, so "Wall.ORV Warp" becomes
// "Wall.ORV_Warp". The folder texts must be set before the call.
void RenameOldPresetExtensions() {
  struct Rename {
    const QString* folder;
    const char* oldExt;
    const char* newExt;
  };
  const Rename renames[] = {
      {&LANAdapterPresetsFolder, ".ORV LANAdapterInputPreset", ".ORV_LANAdapterInputPreset"},
      {&MultiheadPresetsFolder, ".ORV MultiHeadPreset", ".ORV_MultiHeadPreset"},
      {&WarpPresetsFolder, ".ORV Warp", ".ORV_Warp"},
      {&SoftedgeMaskPresetsFolder, ".ORV Softedge mask", ".ORV_Softedge_mask"},
  };
  for (const Rename& r : renames) {
    const QString oldExt = QString::fromLatin1(r.oldExt);
    QDirIterator it(*r.folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      // A file already renamed no longer ends with the old extension, so meeting it again, in this
      // run or a later one, does nothing.
      if (!SameTextCI(file.right(oldExt.size()), oldExt)) continue;
      const QString target = file.left(file.size() - oldExt.size()) + QString::fromLatin1(r.newExt);
      // With both names present the newer file is kept and the old one stays beside it.
      if (!QFileInfo::exists(target)) QFile::rename(file, target);
    }
  }
}


namespace {

// The order of the assignments matters: later texts are put together from earlier ones, such as
// DocumentsRootFolder, then EditionFolder, then EditionPresetsFolder, then WarpPresetsFolder.
void SetFolderTexts() {
  QString docs = GetSpecialFolderPath(TSpecialFolder::Documents);
  while (docs.endsWith(QLatin1Char('/')) && docs.size() > 1) docs.chop(1);
  const QString root = docs + QStringLiteral("/lumaVISO");
  ShadersFolder = root + QStringLiteral("/Shaders");
  CacheFolder = root + QStringLiteral("/Cache");
  ProjectsFolder = root + QStringLiteral("/Projects");
  MacrosFolder = root + QStringLiteral("/Macros");
  ClipboardMacrosFolder = root + QStringLiteral("/Macros/Clipboard");
  ScreenshotsFolder = root + QStringLiteral("/Screenshots");
  ExportFolder = root + QStringLiteral("/Export");
  LogsFolder = root + QStringLiteral("/Logs");
  ImageLibraryFolder = root + QStringLiteral("/Images");
  // Starts out equal to MacrosFolder, but a machine-wide override can move this one alone.
  MacroLibraryFolder = root + QStringLiteral("/Macros");
  ClipboardMacroFile = ClipboardMacrosFolder + QStringLiteral("/Clipboard") + QStringLiteral(".ORV_Macro");
  ThemesFolder = root + QStringLiteral("/Themes/");
  DocumentsRootFolder = root + QLatin1Char('/');
  EditionFolder = DocumentsRootFolder + EditionName() + QLatin1Char('/');
  TempFolder = EditionFolder + QStringLiteral("Temp/");
  ConfigurationFolder = EditionFolder + QStringLiteral("Configuration/");
  EditionPresetsFolder = EditionFolder + QStringLiteral("Presets/");
  PresetsFolder = DocumentsRootFolder + QStringLiteral("Presets/");
  WarpPresetsFolder = EditionPresetsFolder + QStringLiteral("Warp/");
  SoftedgeMaskPresetsFolder = EditionPresetsFolder + QStringLiteral("SoftedgeMask/");
  MultiheadPresetsFolder = EditionPresetsFolder + QStringLiteral("Multihead/");
  ReservedResourcesPresetsFolder = EditionPresetsFolder + QStringLiteral("Reserved Resources/");
  LANAdapterPresetsFolder = EditionPresetsFolder + QStringLiteral("ORV-NET Adapter/");
  InputPresetsFolder = EditionPresetsFolder + QStringLiteral("InputPresets/");
  AudioVideoExportPresetsFolder = PresetsFolder + QStringLiteral("AudioVideoExportPresets/");
}

// EditionFolder and EditionPresetsFolder are not listed because mkpath creates them as parents of
// the folders below them.
void CreateFolders() {
  for (const QString* f : {&ShadersFolder, &CacheFolder, &ProjectsFolder, &MacrosFolder, &ClipboardMacrosFolder,
                           &ScreenshotsFolder, &ExportFolder, &LogsFolder})
    MakeFolder(*f);
  for (const QString* f : {&ThemesFolder, &TempFolder, &ConfigurationFolder, &PresetsFolder, &WarpPresetsFolder,
                           &SoftedgeMaskPresetsFolder, &MultiheadPresetsFolder, &ReservedResourcesPresetsFolder,
                           &LANAdapterPresetsFolder, &InputPresetsFolder, &AudioVideoExportPresetsFolder})
    MakeFolderWhenMissing(*f);
}

// A machine-wide folder override ("ORV Macros", "ORV Images"); unchanged unless the value
// names an existing folder.
void ReadMachineFolderOverride(TORVRegistry& reg, const QString& valueName, QString& folder) {
  if (!reg.ValueExists(valueName)) return;
  // A failed read is logged and the folder keeps its default, so the caller can still go on to the
  // next value.
  try {
    const QString wanted = CollapseParentFolder(reg.ReadString(valueName));
    if (!wanted.isEmpty() && QFileInfo(wanted).isDir()) folder = wanted;
  } catch (const std::exception& e) {
    LogGlobalException(QStringLiteral("ReadMachineFolderOverride"), valueName, QString::fromUtf8(e.what()));
  }
}

// Must run after SetFolderTexts, which would otherwise replace the overrides with the defaults.
// Without the registry key both library folders stay as they are.
void ReadMachineFolderOverrides() {
  TORVRegistry reg;
  reg.SetRootKey(TRegRootKey::HKEY_LOCAL_MACHINE);
  if (!reg.OpenKeyReadOnly(QStringLiteral("\\SOFTWARE\\ORV Team Halder\\") + EditionName())) return;
  ReadMachineFolderOverride(reg, QStringLiteral("ORV Macros"), MacroLibraryFolder);
  ReadMachineFolderOverride(reg, QStringLiteral("ORV Images"), ImageLibraryFolder);
  reg.CloseKey();
}

// The user's older data is copied first and the presets from the program folder second; since
// CopyFolderTree leaves existing files alone, a user's preset wins over one of the same name and
// place. The program's configuration is used only when the older folder held no file.
void MigrateFirstStart() {
  const QString oldEdition = WithSlash(GetSpecialFolderPath(TSpecialFolder::RoamingAppData)) +
                             QStringLiteral("ORV/") + EditionName() + QLatin1Char('/');
  if (!CopyFolderTree(oldEdition, EditionFolder))
    CopyFolderTree(ProgramFolder + QStringLiteral("Configuration/"), ConfigurationFolder);
  CopyFolderTree(ProgramFolder + QStringLiteral("Presets/"), EditionPresetsFolder);
}

}  // namespace

void InitGlobalDefinitions() {
  if (g_SetupRan) return;
  g_SetupRan = true;

  CreateGlobalClock();
  ProgramStartDateTime = QDateTime::currentDateTime();
  // Taken right after the calendar time, so both values mark the same start; the clock has to be
  // created first.
  ProgramStartClock = GetGlobalMSecClock();
  DisableWindowsGhosting();

  SetFolderTexts();
  CreateFolders();

  const QFileInfo program(ProgramFilePath());
  // Cuts only the last extension, so "show.v2.bin" gives "show.v2". This name also becomes the
  // name of the settings file.
  ProgramName = program.completeBaseName();
  ProgramFolder = WithSlash(program.absolutePath());
  TempPath = TempFolder;
  StylesFolder = ProgramFolder + QStringLiteral("Styles/");
  MakeFolderWhenMissing(StylesFolder);
  // Must come before the settings are opened, which would otherwise live in memory only.
  // ConfigurationFolder already ends with a slash, as the file name is simply appended.
  SetGlobalSettingsFolder(ConfigurationFolder, ProgramName);

  QString privilege;
  GetProcessPrivilegeLevel(privilege);
  LogEntry(QStringLiteral("Process privilege level: ") + privilege, true, false, QStringLiteral("Global"));

  DetectWindowsVersion();
  WindowsFolder = QStringLiteral("/");
  // Stored numbers never follow the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  CreateComboBoxHookHandler();

  OpenGlobalSettings(false);
  CreateScreenCursorStack();
  if (QCoreApplication::instance()) InstallAsyncKeyStateTracker();

  if (QCoreApplication::instance()) ReadCommandLineSwitches(QCoreApplication::arguments());
  // The switches are read first because a silent start suppresses the splash.
  if (const TStartupSplashHook splash = g_SplashHook.Installed(); !SilentStart && splash) splash();

  BuildAllFileTypes();

  if (GlobalSettingsFirstStart()) MigrateFirstStart();
  // Follows the migration so that presets just copied under their old extensions are renamed too.
  RenameOldPresetExtensions();

  Lock_ToolsWindows_AtStartup =
      GlobalSettings_ReadBool(kGlobalSettings, QStringLiteral("Lock_ToolsWindows_AtStartup"), false);
  // The start-up option outweighs the saved state: with Lock_ToolsWindows_AtStartup on and
  // Lock_ToolsWindows stored as off, the result is locked.
  Lock_ToolsWindows = Lock_ToolsWindows_AtStartup ||
                      GlobalSettings_ReadBool(kGlobalSettings, QStringLiteral("Lock_ToolsWindows"), false);
  Lock_ToolsWindows_Password =
      GlobalSettings_ReadString(kGlobalSettings, QStringLiteral("Lock_ToolsWindows_Password"), QString());

  TimeFormat = GlobalSettings_ReadInteger(kGlobalSettings, QStringLiteral("TimeFormat"), 1);
  // Needs the rows made by BuildAllFileTypes. A row without a stored value keeps the flag it was
  // built with.
  for (TFileTypeDescr& row : OpenableFileTypes)
    row.LinkedToApplication = GlobalSettings_ReadBool(
        kGlobalSettings, QStringLiteral("LinkToApplication") + row.Ending, row.LinkedToApplication);

  if (!GlobalRegistryManager) GlobalRegistryManager = new TGlobalRegistryManager();
  ReadMachineFolderOverrides();
  LoadDragCursors();
  LoadButtonBitmaps();

  if (!ORV_ThemeManager) ORV_ThemeManager = new TORV_ThemeManager(ThemesFolder);
}

// Does nothing unless a set-up has run. The options are written while the data they come from
// still exists.
void FinalizeGlobalDefinitions() {
  if (!g_SetupRan) return;
  g_SetupRan = false;
  FreeAndNilLogged(ORV_ThemeManager);
  // Has to stand before FreeFileTypes, which releases the file types. The key is built just as in
  // InitGlobalDefinitions, so the flags are found again at the next start.
  for (const TFileTypeDescr& row : OpenableFileTypes)
    GlobalSettings_WriteBool(kGlobalSettings, QStringLiteral("LinkToApplication") + row.Ending,
                             row.LinkedToApplication);
  GlobalSettings_WriteString(kGlobalSettings, QStringLiteral("TempPath"), TempPath);
  GlobalSettings_WriteInteger(kGlobalSettings, QStringLiteral("TimeFormat"), TimeFormat);
  GlobalSettings_WriteString(kGlobalSettings, QStringLiteral("Path_ClientProjects"), ClientProjectsFolder);
  GlobalSettings_WriteBool(kGlobalSettings, QStringLiteral("Lock_ToolsWindows_AtStartup"),
                           Lock_ToolsWindows_AtStartup);
  GlobalSettings_WriteBool(kGlobalSettings, QStringLiteral("Lock_ToolsWindows"), Lock_ToolsWindows);
  // A clear-text password of an older release is stored as its verifier from now on.
  Lock_ToolsWindows_Password = LockPassword_VerifierToStore(Lock_ToolsWindows_Password);
  GlobalSettings_WriteString(kGlobalSettings, QStringLiteral("Lock_ToolsWindows_Password"),
                             Lock_ToolsWindows_Password);
  FreeFileTypes();
  FreeButtonBitmaps();
  FreeDragCursors();
  FreeComboBoxHookHandler();
  FreeScreenCursorStack();
  FreeGlobalClock();
  FreeThreadNameList();
  // Comes after all the writes above, which need the settings file.
  CloseGlobalSettings();
}
