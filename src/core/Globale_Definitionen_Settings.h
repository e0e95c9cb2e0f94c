#pragma once
// The global settings file: one INI text file in the Configuration folder, reached only
// through the locked GlobalSettings_ routines below (any thread).

#include "core/ORVFont.h"

#include <QRect>
#include <QString>

#include <map>
#include <memory>
#include <vector>

// In-memory INI file: reads the whole file when created, writes it back by UpdateFile and
// when destroyed. Conversions do not depend on the locale: '.' floats, "1"/"0" booleans,
// German date and time forms.
class TQMTIniFile {
 public:
  explicit TQMTIniFile(const QString& FileName);
  virtual ~TQMTIniFile();
  TQMTIniFile(const TQMTIniFile&) = delete;
  TQMTIniFile& operator=(const TQMTIniFile&) = delete;

  const QString& FileName() const { return fFileName; }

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

  // Writes the whole file; false (and a log line) when it cannot be written.
  bool UpdateFile();

  // Test hook: every following write raises inside WriteString (shows the logged failure).
  void SetFailWritesForTest(bool fail) { fFailWritesForTest = fail; }

 protected:
  // Raises std::runtime_error on failure; WriteString catches it.
  virtual void StoreString(const QString& Section, const QString& Ident, const QString& Value);

 private:
  struct Section {
    QString name;
    std::vector<std::pair<QString, QString>> values;  // kept in file order
  };
  Section* FindSection(const QString& name);
  const Section* FindSection(const QString& name) const;
  void Load();

  QString fFileName;
  std::vector<Section> fSections;
  bool fFailWritesForTest = false;
};

inline constexpr int SoftwareVersion = 580;

void OpenGlobalSettings(bool CreateObject);
TQMTIniFile* GetGlobalSettingsFile();
void CloseGlobalSettings();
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
void GlobalSettings_WriteString(const QString& Section, const QString& Key, const QString& Value);
void GlobalSettings_ReadRect(const QString& Section, const QString& KeyPrefix, QRect& Rect);
void GlobalSettings_WriteRect(const QString& Section, const QString& KeyPrefix, const QRect& Rect);
void GlobalSettings_ReadFont(const QString& Section, const QString& KeyPrefix, TORVFont& Font);
void GlobalSettings_WriteFont(const QString& Section, const QString& KeyPrefix, const TORVFont& Font);

// Locale-independent conversions shared with the document files.
QString FloatToStrFixedSettings(double Value);   // general form, '.', 15 digits
bool StrToFloatFixedSettings(const QString& Text, double& Value);
