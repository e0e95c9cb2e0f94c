#pragma once
// Shell items (a file, a folder, a link or a special folder) in the terms the rest of the
// program needs, and the computer names of the network neighbourhood. Links are symbolic
// links here; the neighbourhood is the hosts of the mounted network file systems.
//
// Both serialise their use of the shell through ShellNamespaceLock(); an item is otherwise
// used by one thread at a time.

#include "core/Globale_Definitionen_FileTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>

// Process-wide and re-entrant; exists for the whole run, so no set-up step creates it.
std::recursive_mutex& ShellNamespaceLock();

// ---- link record ----

constexpr int kShellLinkTextCapacity = 261;  // 260 characters and the terminating NUL

// The system's find-data record of one file.
struct TWin32FindData {
  uint32_t dwFileAttributes;
  TFileTime ftCreationTime;
  TFileTime ftLastAccessTime;
  TFileTime ftLastWriteTime;
  uint32_t nFileSizeHigh;
  uint32_t nFileSizeLow;
  uint32_t dwReserved0;
  uint32_t dwReserved1;
  char16_t cFileName[260];
  char16_t cAlternateFileName[14];
};

// Texts are NUL-terminated UTF-16 in fixed fields; all zero for an item that is no link.
struct TShellLinkInfoStruct {
  char16_t FullPathAndNameOfLinkFile[kShellLinkTextCapacity];
  char16_t FullPathAndNameOfFileToExecute[kShellLinkTextCapacity];
  char16_t ParamStringsOfFileToExecute[kShellLinkTextCapacity];
  char16_t FullPathAndNameOfWorkingDirectroy[kShellLinkTextCapacity];
  char16_t Description[kShellLinkTextCapacity];
  char16_t FullPathAndNameOfFileContiningIcon[kShellLinkTextCapacity];
  int32_t IconIndex;
  uint16_t HotKey;
  int32_t ShowCommand;
  TWin32FindData FindData;
};

// The text of a fixed field, up to its NUL.
QString ShellLinkText(const char16_t* Field, int Capacity = kShellLinkTextCapacity);

// ---- special folders (the shell's numbers) ----

constexpr int32_t CSIDL_DESKTOP = 0x00;
constexpr int32_t CSIDL_PERSONAL = 0x05;  // Documents
constexpr int32_t CSIDL_FAVORITES = 0x06;
constexpr int32_t CSIDL_MYMUSIC = 0x0D;
constexpr int32_t CSIDL_MYVIDEO = 0x0E;
constexpr int32_t CSIDL_DESKTOPDIRECTORY = 0x10;
constexpr int32_t CSIDL_NETWORK = 0x12;
constexpr int32_t CSIDL_APPDATA = 0x1A;
constexpr int32_t CSIDL_LOCAL_APPDATA = 0x1C;
constexpr int32_t CSIDL_MYPICTURES = 0x27;
constexpr int32_t CSIDL_PROFILE = 0x28;

// ---- one shell item ----

class TShellBrowser;

class TNamespace {
 public:
  // Everything empty, zero or false, except OffLine true.
  TNamespace();
  ~TNamespace();
  TNamespace(const TNamespace&) = delete;
  TNamespace& operator=(const TNamespace&) = delete;

  // Never null; an item that cannot be examined is OffLine and not Filesystem.
  static std::unique_ptr<TNamespace> CreateFromFileName(const QString& FileName);
  static std::unique_ptr<TNamespace> CreateFromSpecialNameSpace(int32_t Namespace_CSIDL);

  // A date-time (days since 30.12.1899) as a file time, from local time to UTC when asked;
  // 0 when it cannot be converted.
  static TFileTime ConvertDateTimeToFileTime(double DateTime, bool UseLocalTimeZone);

  // A symbolic link named after the item in the folder; failures are logged.
  void AddLinkTo(const QString& pDestinationFolder);

  const QString& NameForParsing() const { return FOriginalFileName; }
  const QString& FileType() const { return FFileType; }
  bool Folder() const { return FFolder; }
  bool Link() const { return FLink; }
  bool OffLine() const { return FOffline; }
  bool Filesystem() const { return FFilesystem; }
  int64_t SizeOfFileInt64() const { return FFileSize; }
  TFileTime CreationTimeRaw() const { return FCreationTimeRaw; }
  TFileTime LastAccessTimeRaw() const { return FLastAccessTimeRaw; }
  TFileTime LastWriteTimeRaw() const { return FLastWriteTimeRaw; }
  // Whole kilobytes with '.' between thousands: "1.234.375 KB".
  QString SizeOfFileKB_Str() const;
  TShellLinkInfoStruct& LinkInfo() { return FShellLinkInfoStruct; }
  const TShellLinkInfoStruct& LinkInfo() const { return FShellLinkInfoStruct; }
  int32_t Result() const { return FResult; }

 private:
  void ReadTimes();
  void ReadLink();

  TShellBrowser* FShellBrowser = nullptr;
  QString FOriginalFileName;
  bool FFolder = false;
  bool FOffline = true;
  bool FFilesystem = false;
  QString FFileType;
  int64_t FFileSize = 0;
  TFileTime FCreationTimeRaw = 0;
  TFileTime FLastAccessTimeRaw = 0;
  TFileTime FLastWriteTimeRaw = 0;
  double FCreationTime = 0;  // local date-times as the shell reports them
  double FLastAccessTime = 0;
  double FLastWriteTime = 0;
  bool FLink = false;
  TShellLinkInfoStruct FShellLinkInfoStruct{};
  int32_t FResult = 0;
};

// ---- network neighbourhood ----

class TNetworkNeighborhood {
 public:
  // Empty and not available, then Refresh.
  TNetworkNeighborhood();
  ~TNetworkNeighborhood() = default;
  TNetworkNeighborhood(const TNetworkNeighborhood&) = delete;
  TNetworkNeighborhood& operator=(const TNetworkNeighborhood&) = delete;

  void Refresh();
  // Appends every name.
  void ListComputers(QStringList& Items) const;
  bool NeighborhoodAvailable() const;

 private:
  bool FNeighborhoodAvailable = false;
  QStringList FItems;  // sorted, ASCII case-insensitive, no duplicates
};

// Tests point the neighbourhood at their own mount table; empty: /proc/mounts.
void SetNetworkMountTableForTest(const QString& Path);
