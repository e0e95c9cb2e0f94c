#pragma once
// The one-time global set-up of the first program instance: the program clock and log hook,
// the folder layout under the user's Documents folder (created at every start, migrated on
// the first), number and date formats, command-line switches, file-type lists and the
// settings of the core services. FinalizeGlobalDefinitions saves and frees them again.

#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_Formats.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

// Folder texts, set by InitGlobalDefinitions. Names without "/" at the end unless noted.
extern QString ShadersFolder;
extern QString CacheFolder;
extern QString ProjectsFolder;
extern QString MacrosFolder;
extern QString ClipboardMacrosFolder;
extern QString ScreenshotsFolder;
extern QString ExportFolder;
extern QString LogsFolder;
extern QString ImageLibraryFolder;
extern QString MacroLibraryFolder;
extern QString ClipboardMacroFile;
// The following end with "/".
extern QString ThemesFolder;
extern QString DocumentsRootFolder;
extern QString EditionFolder;
extern QString TempFolder;
extern QString ConfigurationFolder;
extern QString EditionPresetsFolder;
extern QString PresetsFolder;
extern QString WarpPresetsFolder;
extern QString SoftedgeMaskPresetsFolder;
extern QString MultiheadPresetsFolder;
extern QString ReservedResourcesPresetsFolder;
extern QString LANAdapterPresetsFolder;
extern QString InputPresetsFolder;
extern QString AudioVideoExportPresetsFolder;
extern QString ProgramName;
extern QString ProgramFolder;
extern QString StylesFolder;
extern QString TempPath;
extern QString WindowsFolder;
extern QString ClientProjectsFolder;

extern bool SilentStart;
extern bool ShowCPUInfos;
extern bool IsWindows7OrLater;
extern int TimeFormat;
extern bool Lock_ToolsWindows_AtStartup;
extern bool Lock_ToolsWindows;
extern QString Lock_ToolsWindows_Password;

extern QDateTime ProgramStartDateTime;
extern int64_t ProgramStartClock;


// The start-up splash of the main window (shown without waiting unless SilentStart).
using TStartupSplashHook = void (*)();
void SetStartupSplashHook(TStartupSplashHook hook);

void InitGlobalDefinitions();
void FinalizeGlobalDefinitions();
bool GlobalDefinitionsInitialized();

enum class TSpecialFolder { Documents, RoamingAppData };
QString GetSpecialFolderPath(TSpecialFolder kind);
// Copies every file below Source to the same place below Dest, never overwriting; true when the
// source held at least one file.
bool CopyFolderTree(const QString& Source, const QString& Dest);
QString CheckClientProjectsPath(const QString& Wanted);
void DisableWindowsGhosting();
void DetectWindowsVersion();
QUuid TextToGUIDSafe(const QString& Text);
QString ReplaceBlanks(const QString& Text, QChar C);

// Command-line switches (".SILENT_START", ".NO_CPU_INFOS", ".SCREEN_ONLY"), case-insensitive.
void ReadCommandLineSwitches(const QStringList& Arguments);
// Gives preset files of older extensions the current ones.
void RenameOldPresetExtensions();


// Points the set-up at other Documents, roaming and program folders (tests only).
struct TGlobalSetupPaths {
  QString Documents;
  QString RoamingAppData;
  QString ProgramFile;  // full path of the program file
};
void SetGlobalSetupPathsForTest(const TGlobalSetupPaths& paths);
