#pragma once
// Numbered backups of a file before it is overwritten: File_Backup_0 is the newest, up to
// File_Backup_<MaxVersions>. Used by the project document and by the log of earlier runs.

#include <QString>

// The transport's program-wide "MaxVersions" setting; installed by the wiring.
struct IVersionsSettingsHook {
  virtual ~IVersionsSettingsHook() = default;
  // False while the setting's owner does not exist: the manager keeps its own count then.
  virtual bool Available() const { return true; }
  virtual int GetMaxVersions() const = 0;
  virtual void SetMaxVersions(int value) = 0;
};
void SetVersionsSettingsHook(IVersionsSettingsHook* hook);  // nullptr: no transport

class TVersions_Manager {
 public:
  explicit TVersions_Manager(bool SettingsInGlobalINI);
  virtual ~TVersions_Manager();
  TVersions_Manager(const TVersions_Manager&) = delete;
  TVersions_Manager& operator=(const TVersions_Manager&) = delete;

  int MaxVersions() const { return FMaxVersions; }
  void SetMaxVersions(int value);  // clamped to 0..9

  void LoadValues();
  void SaveValues();

  // Turns the backups of FileName and moves Newest (empty: the file itself) into backup 0;
  // true when it got there.
  bool Save(const QString& FileName, const QString& Newest = QString());

  static QString BackupFileName(const QString& FileName, int Nr);

 private:
  int FMaxVersions = 2;
  bool FSettingsInGlobalINI;
};
