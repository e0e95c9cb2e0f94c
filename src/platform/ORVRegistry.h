#pragma once
// A small registry: a tree of keys holding named text values, kept per root in one INI-like
// file. The current user's root is "HKEY_CURRENT_USER.ini" in
// $XDG_CONFIG_HOME/lumaVISO/registry/ (owner-only: folder 0700, file 0600); the machine's root
// is "HKEY_LOCAL_MACHINE.ini" in the folder set by SetMachineRegistryFolder, else
// $LV_MACHINE_CONFIG_DIR, else /etc/xdg/lumaVISO/registry, and is read-only where that folder
// cannot be written. The classes root is the current user's "Software\Classes".
//
// Key paths use '\' ('/' is accepted too); names compare case-insensitively; values are listed
// in the order they were created. Every operation reads the file anew; every change is one
// locked read-modify-write that replaces the file atomically, so readers never see half a file.
//
// File form, one key per section, one value per line (the default value is "@"):
//   [Software\ORV Team Halder\Caldrix2_FilesToOpen]
//   "4711_0"="/home/show/Opening.ORV_Macro"
// Texts escape '\', '"' and control characters with '\'. A value whose data is not a quoted
// text is kept as it stands but cannot be read as text.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

enum class TRegRootKey { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };

// Access rights as the system's registry names them; only the read and write parts count.
inline constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr uint32_t KEY_READ = 0x20019;
inline constexpr uint32_t KEY_WRITE = 0x20006;
inline constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

// Raised by ReadString and WriteString, like the system's registry class.
class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where format problems of stored files are reported; the core installs the log.
// nullptr: reported through qWarning.
using TRegistryLogHook = void (*)(const QString& Text);
void SetRegistryLogHook(TRegistryLogHook hook);

// Empty: $LV_MACHINE_CONFIG_DIR or the default.
void SetMachineRegistryFolder(const QString& Folder);
// The folder and file of a root (the classes root names the current user's).
QString RegistryRootFolder(TRegRootKey Root);
QString RegistryRootFile(TRegRootKey Root);

class TORVRegistry {
 public:
  explicit TORVRegistry(uint32_t AAccess = KEY_ALL_ACCESS);
  virtual ~TORVRegistry();
  TORVRegistry(const TORVRegistry&) = delete;
  TORVRegistry& operator=(const TORVRegistry&) = delete;

  // Changing the root closes the open key.
  TRegRootKey RootKey() const { return FRootKey; }
  void SetRootKey(TRegRootKey Root);
  uint32_t Access() const { return FAccess; }
  void SetAccess(uint32_t AAccess) { FAccess = AAccess; }

  // A key starting with '\' is taken from the root, any other from the open key.
  // OpenKey uses Access(); it fails where the root cannot be written and Access() asks to.
  bool OpenKey(const QString& Key, bool CanCreate);
  bool OpenKeyReadOnly(const QString& Key);
  void CloseKey();
  bool HasCurrentKey() const { return FKeyOpen; }
  // Without leading '\'; empty at the root.
  QString CurrentPath() const { return FCurrentPath; }

  bool KeyExists(const QString& Key) const;
  // Deletes the key with all its sub-keys; false when it does not exist or cannot be written.
  bool DeleteKey(const QString& Key);
  QStringList GetKeyNames() const;
  bool HasSubKeys() const;

  // Values of the open key; the default value has the empty name.
  bool ValueExists(const QString& Name) const;
  // Empty text for a missing value; raises for a value that is not a text.
  QString ReadString(const QString& Name) const;
  // Raises when the key is not open for writing or the file cannot be written.
  void WriteString(const QString& Name, const QString& Value);
  bool DeleteValue(const QString& Name);
  QStringList GetValueNames() const;

  // Why the last failing call failed.
  QString LastError() const { return FLastError; }

 private:
  QString ResolvePath(const QString& Key) const;
  bool Fail(const QString& Why) const;

  TRegRootKey FRootKey = TRegRootKey::HKEY_CURRENT_USER;
  uint32_t FAccess;
  bool FKeyOpen = false;
  bool FKeyWritable = false;
  QString FCurrentPath;
  mutable QString FLastError;
};
