#pragma once
// The global settings file: one INI text file in the Configuration folder, reached only
// through the locked GlobalSettings_ routines below (any thread).

#include "core/ORVFont.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

// Raised by TQMTIniFile::StoreString when a value cannot be stored; WriteString and
// WriteBool catch it and log.
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// In-memory INI file: reads the whole file when created, writes it back by UpdateFile and
// when destroyed (unless UpdateFile already wrote the same contents). UTF-8 text; section and key names match
// case-insensitively (ASCII letters); keys keep their file order. Conversions do not depend on the locale:
// '.' floats, "1"/"0" booleans, German date and time forms. An empty file name gives a file that lives in
// memory only.
class TQMTIniFile {
 public:
  explicit TQMTIniFile(const QString& FileName);
  virtual ~TQMTIniFile();
  TQMTIniFile(const TQMTIniFile&) = delete;
  TQMTIniFile& operator=(const TQMTIniFile&) = delete;

  const QString& FileName() const { return fFileName; }
  // True when the file exists but could not be read. Such an object never writes the file
  // back, so the unread contents are not replaced by an empty file.
  bool LoadFailed() const { return fLoadFailed; }
  const QString& LoadError() const { return fLoadError; }

  virtual QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
  virtual void WriteString(const QString& Section, const QString& Ident, const QString& Value);
  virtual int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
  virtual void WriteInteger(const QString& Section, const QString& Ident, int Value);
  virtual bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;
  virtual void WriteBool(const QString& Section, const QString& Ident, bool Value);
  virtual double ReadFloat(const QString& Section, const QString& Ident, double Default) const;
  virtual void WriteFloat(const QString& Section, const QString& Ident, double Value);
  // Dates and times as fractions of days since 30.12.1899, as the system stores them.
  virtual double ReadDate(const QString& Section, const QString& Ident, double Default) const;
  virtual double ReadDateTime(const QString& Section, const QString& Ident, double Default) const;
  virtual double ReadTime(const QString& Section, const QString& Ident, double Default) const;
  virtual void WriteDate(const QString& Section, const QString& Ident, double Value);
  virtual void WriteDateTime(const QString& Section, const QString& Ident, double Value);
  virtual void WriteTime(const QString& Section, const QString& Ident, double Value);

  bool SectionExists(const QString& Section) const;
  bool ValueExists(const QString& Section, const QString& Ident) const;
  QStringList ReadSection(const QString& Section) const;  // key names
  QStringList ReadSections() const;
  void EraseSection(const QString& Section);
  void DeleteKey(const QString& Section, const QString& Ident);

  // Writes the whole file through a temporary file renamed over the old one; false (and a
  // log line) when it cannot be written.
  bool UpdateFile();

 protected:
  // Raises EIniFileException when the text cannot be kept (a line break in the value, a
  // name the file form cannot hold); WriteString catches it.
  virtual void StoreString(const QString& Section, const QString& Ident, const QString& Value);

 private:
  struct Section {
    QString name;
    std::vector<std::pair<QString, QString>> values;  // kept in file order
  };
  Section* FindSection(const QString& name);
  const Section* FindSection(const QString& name) const;
  const QString* FindValue(const QString& Section, const QString& Ident) const;
  void Load();

  QString fFileName;
  std::vector<Section> fSections;
  bool fLoadFailed = false;
  QString fLoadError;
  bool fSavedUnchanged = false;  // UpdateFile wrote the contents as they are now
};

inline constexpr int SoftwareVersion = 580;

// Called by the global set-up before the first routine below: the file is
// configurationFolder + programName + ".INI". Takes effect at the next opening. Until it is
// called the settings live in memory only.
void SetGlobalSettingsFolder(const QString& configurationFolder, const QString& programName);

void OpenGlobalSettings(bool CreateObject);
// The file object, opened if needed (nullptr only when opening failed); hold
// GlobalSettingsLock() while using it.
TQMTIniFile* GetGlobalSettingsFile();
void CloseGlobalSettings();
// Re-entrant; guards every access to the settings file object.
std::recursive_mutex& GlobalSettingsLock();
// Whether the settings file was missing when last looked for (first start).
bool GlobalSettingsFirstStart();
int PreviousSoftwareVersion();
QString GlobalSettingsFileName();

bool GlobalSettings_ReadBool(const QString& Section, const QString& Key, bool Default);
void GlobalSettings_WriteBool(const QString& Section, const QString& Key, bool Value);
int GlobalSettings_ReadInteger(const QString& Section, const QString& Key, int Default);
void GlobalSettings_WriteInteger(const QString& Section, const QString& Key, int Value);
double GlobalSettings_ReadFloat(const QString& Section, const QString& Key, double Default);
void GlobalSettings_WriteFloat(const QString& Section, const QString& Key, double Value);
QString GlobalSettings_ReadString(const QString& Section, const QString& Key, const QString& Default);
// A clear-text "Lock_ToolsWindows_Password" of "Global Settings" is stored as its verifier.
void GlobalSettings_WriteString(const QString& Section, const QString& Key, const QString& Value);
// Stored as the system's rectangle: Right and Bottom lie one past the last pixel
// (x + width, y + height).
void GlobalSettings_ReadRect(const QString& Section, const QString& KeyPrefix, QRect& Rect);
void GlobalSettings_WriteRect(const QString& Section, const QString& KeyPrefix, const QRect& Rect);
void GlobalSettings_ReadFont(const QString& Section, const QString& KeyPrefix, TORVFont& Font);
void GlobalSettings_WriteFont(const QString& Section, const QString& KeyPrefix, const TORVFont& Font);

// The "Inifile creation failed" box: the UI foundation installs its timed message box
// (text, caption, message-box flags, time-out ms -> button); nullptr logs the text.
using TGlobalSettingsMessageBoxHook = int (*)(const QString& Text, const QString& Caption, int Flags,
                                              int TimeOutMS);
void SetGlobalSettingsMessageBoxHook(TGlobalSettingsMessageBoxHook hook);
// Ends the process after that box; nullptr: std::_Exit. Tests install a recorder.
using TGlobalSettingsExitHook = void (*)(int ExitCode);
void SetGlobalSettingsExitHook(TGlobalSettingsExitHook hook);

// Verifier of the tool-window lock password: "sha256$<salt hex>$<hash hex>", SHA-256 over the
// 16 salt bytes and the UTF-8 password with its ASCII letters in lower case. Empty password:
// empty verifier.
QString LockPassword_MakeVerifier(const QString& Password);
bool LockPassword_IsVerifier(const QString& Stored);
// True when Entered matches Stored. A Stored text that is not a verifier was written by an
// older release and is the password itself (compared without regard to ASCII case).
bool LockPassword_Verify(const QString& Entered, const QString& Stored);
// The form to store: verifiers and empty texts unchanged, an old clear text hashed.
QString LockPassword_VerifierToStore(const QString& Stored);

// The same for a project's edit password, whose comparison respects case: tag "sha256cs" and
// the password's exact UTF-8 bytes; an older clear text is compared exactly.
QString EditPassword_MakeVerifier(const QString& Password);
bool EditPassword_IsVerifier(const QString& Stored);
bool EditPassword_Verify(const QString& Entered, const QString& Stored);
QString EditPassword_VerifierToStore(const QString& Stored);

// Locale-independent conversions shared with the document files.
QString FloatToStrFixedSettings(double Value);  // general form, '.', 15 digits
bool StrToFloatFixedSettings(const QString& Text, double& Value);
