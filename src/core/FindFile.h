#pragma once
// The small file finder: lists the entries of one folder, or of a whole tree breadth first, by
// a name mask and an attribute filter. Used by the file cache, the set-up, the theme manager,
// the backups and the presets. One thread at a time.
//
// Attributes stand in for the system's bits: read-only is "not writable", hidden is a name
// beginning with '.', a folder has the directory bit and every other entry the archive bit;
// no entry is a system file or a volume label here.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>

enum TAttrOption : uint8_t { ffReadOnly, ffHidden, ffSystem, ffVolumeID, ffDirectory, ffArchive };

// A set of TAttrOption; member n is the file attribute bit 1 << n (1, 2, 4, 8, 16, 32).
class TAttrOptions {
 public:
  constexpr TAttrOptions() = default;
  constexpr TAttrOptions(std::initializer_list<TAttrOption> Members) {
    for (TAttrOption m : Members) FBits = static_cast<uint8_t>(FBits | (1u << m));
  }
  constexpr bool Contains(TAttrOption M) const { return (FBits >> M) & 1u; }
  // The system's attribute mask: the sum of the members' bits.
  constexpr uint32_t Mask() const { return FBits; }
  constexpr bool operator==(const TAttrOptions&) const = default;

 private:
  uint8_t FBits = 0;
};

class TFindFile {
 public:
  using TNotifyEvent = std::function<void(TFindFile* Sender)>;
  // Called for every folder before it is listed; setting Abort stops the listing.
  using TNewPathEvent = std::function<void(TFindFile* Sender, const QString& NewPath, bool& Abort)>;

  TFindFile();
  ~TFindFile() = default;
  TFindFile(const TFindFile&) = delete;
  TFindFile& operator=(const TFindFile&) = delete;

  // Clears Files and the totals, then lists. Abort is not reset: a stopped finder stays
  // stopped until its user clears it.
  void Execute();

  const QString& Directory() const { return FDirectory; }
  void SetDirectory(const QString& Value) { FDirectory = Value; }
  // "*.*" matches every name, as on the system; masks match without regard to case.
  const QString& Filter() const { return FFilter; }
  void SetFilter(const QString& Value) { FFilter = Value; }
  bool Recurse() const { return FRecurse; }
  void SetRecurse(bool Value) { FRecurse = Value; }
  TAttrOptions Attributes() const { return FAttribs; }
  void SetAttributes(TAttrOptions Value) { FAttribs = Value; }
  // Full names in listing order.
  const QStringList& Files() const { return FFiles; }
  void SetFiles(const QStringList& Value) { FFiles = Value; }

  TNotifyEvent BeforeExecute;
  TNotifyEvent AfterExecute;
  TNewPathEvent OnNewPath;

  // The low 32 bits of the listed sizes added up, wrapping as the system's counter does.
  int32_t TotalSpace() const { return FTotalSpace; }
  // Entries whose attribute value is exactly the directory bit.
  int32_t TotalDir() const { return FTotalDir; }
  int32_t TotalFile() const { return FTotalFile; }
  bool Abort() const { return FAbort; }
  void SetAbort(bool Value) { FAbort = Value; }

 private:
  void ListFolder(const QString& Folder, uint32_t Mask);

  QString FDirectory;
  QString FFilter = QStringLiteral("*.*");
  bool FRecurse = false;
  TAttrOptions FAttribs{ffReadOnly, ffHidden, ffSystem, ffArchive};
  QStringList FFiles;
  int32_t FTotalSpace = 0;
  int32_t FTotalDir = 0;
  int32_t FTotalFile = 0;
  bool FAbort = false;
};

// The system's attribute value of a listed entry (see above); 0 when it cannot be examined.
class QFileInfo;
uint32_t FindFileAttributesOf(const QFileInfo& Info);
// Whether the folder's entries can be read (tried, not guessed from its permission bits);
// Reason gets the system's message when not.
bool FolderCanBeListed(const QString& Folder, QString* Reason = nullptr);
