#pragma once
// Every file kind the program opens, lists in its explorer, links to itself on the desktop or
// recognises by extension, described by one row; the process-wide lists of rows and the tests
// that decide what a file name is; the small file-information routines; and the desktop's
// file associations of the rows.
//
// The lists are built once by the global set-up (main thread, before other threads read
// them) and are read-only afterwards, except the LinkedToApplication flags of the
// open-types rows, which only the main thread changes.

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

class QDateTime;
class QFileInfo;

// ---- rows ----

enum TFileTypeAttribute : uint8_t {
  ftaIsLinkable = 0,
  ftaIsContainer,
  ftaIsBackup,
  ftaReadOnly,
  ftaIsProject,
  ftaIsMacro,
  ftaIsCurve,
  ftaIsImage,
  ftaIsStreamingMedia,
  ftaIsSound,
  ftaIsVideo,
  ftaIsShader,
  ftaIs3DModel,
  ftaIsText,
};

// A set of TFileTypeAttribute in 16 bits; member n is bit n.
class TFileTypeAttributes {
 public:
  constexpr TFileTypeAttributes() = default;
  constexpr TFileTypeAttributes(std::initializer_list<TFileTypeAttribute> Members) {
    for (TFileTypeAttribute m : Members) Include(m);
  }
  static constexpr TFileTypeAttributes FromBits(uint16_t Bits) {
    TFileTypeAttributes a;
    a.FBits = Bits;
    return a;
  }
  constexpr uint16_t Bits() const { return FBits; }
  constexpr bool Contains(TFileTypeAttribute M) const { return (FBits >> M) & 1u; }
  constexpr void Include(TFileTypeAttribute M) { FBits = static_cast<uint16_t>(FBits | (1u << M)); }
  constexpr void Exclude(TFileTypeAttribute M) { FBits = static_cast<uint16_t>(FBits & ~(1u << M)); }
  constexpr TFileTypeAttributes operator+(TFileTypeAttributes Other) const {
    return FromBits(static_cast<uint16_t>(FBits | Other.FBits));
  }
  constexpr bool operator==(const TFileTypeAttributes&) const = default;

 private:
  uint16_t FBits = 0;
};

struct TFileTypeDescr {
  QString Ending;  // with its leading "."; empty in group rows; compared case-insensitively
  QString Descr;
  QString Icon_Name;  // icon resource name; may be empty
  int32_t Icon_ResourceIndex = 0;
  int32_t Treelevel = 0;  // 0 group rows and top-level kinds, 1 rows under a group row
  TFileTypeAttributes Attributes;
  bool LinkedToApplication = false;  // the user wants this kind associated with the program
  bool InExplorerFilterlist = true;
};

// Rows are copied by value when they move between lists.
using TFileTypeDescrArray = std::vector<TFileTypeDescr>;

// ---- edition ----

// The edition kinds a project file can name; stored by number.
enum TSoftwareType : int32_t {
  stKestrova = 0,
  stlumaVISO_duzev = 1,
  stlumaVISO_basic = 2,
  stlumaVISO_dododize = 3,
  stlumaVISO_dedovodedada = 4,
  stlumaVISO_proSingleHead = 5,
  stlumaVISO_proDualHead = 6,
  stlumaVISO_proQuadHead = 7,
  stlumaVISO_proSixHead = 8,
  stlumaVISO_proUnlimited = 9,
  stlumaVISO_server = 10,
  stlumaVISO_capture_server = 11,
  stQuorl = 12,
  stQuorl_server = 13,
};

// The program's own kind, from the edition the program set at start (GetEdition):
// stlumaVISO_server, or stlumaVISO_dedovodedada in the professional edition.
TSoftwareType OwnSoftwareType();

// Prefix of the desktop class names the program registers; "ORV_Team_Halder" until the
// program's start-up procedure sets it to EditionFileTypeClassPrefix().
extern QString FileTypeClassPrefix;
// "ORV.lumaVISO server" / "ORV.lumaVISO professional".
QString EditionFileTypeClassPrefix();

// ---- constant rows (process-wide, never freed; the QUORL rows gain ftaReadOnly when the
// open-types list is built) ----

extern TFileTypeDescr FileType_ORV_Macro;
extern TFileTypeDescr FileType_ORV_Project_Kestrova;
extern TFileTypeDescr FileType_ORV_Project_lumaVISO_duzev;
extern TFileTypeDescr FileType_ORV_Project_lumaVISO_basic;
extern TFileTypeDescr FileType_ORV_Project_lumaVISO_dododize;
extern TFileTypeDescr FileType_ORV_Project_lumaVISO_dedovodedada;
extern TFileTypeDescr FileType_ORV_Project_QUORL;
extern TFileTypeDescr FileType_MP;
extern TFileTypeDescr FileType_CRV;
extern TFileTypeDescr FileType_ORV_ReservedResourcesList;
extern TFileTypeDescr FileType_ORV_MultiHeadPreset;
extern TFileTypeDescr FileType_ORV_LANAdapterInputPreset;
extern TFileTypeDescr FileType_ORV_CommandInputPreset;
extern TFileTypeDescr FileType_ORV_Warp;
extern TFileTypeDescr FileType_ORV_Softedge_warp;
extern TFileTypeDescr FileType_ORV_Softedge_mask;
extern TFileTypeDescr FileType_ORV_AVExport_Preset;
extern TFileTypeDescr FileType_WAV;  // ".wav" "Sound file (.WAV)"

// Older preset endings (a blank instead of the underscore) that the set-up renames.
extern const QString FileTypeEnding_Old_ORV_LANAdapterInputPreset;
extern const QString FileTypeEnding_Old_ORV_MultiHeadPreset;
extern const QString FileTypeEnding_Old_ORV_Warp;
extern const QString FileTypeEnding_Old_ORV_Softedge_mask;

// Backup sets (12 rows each), built by BuildProjectBackupFileTypes.
extern TFileTypeDescrArray BackupFileTypes_ORV_Project_Kestrova;
extern TFileTypeDescrArray BackupFileTypes_ORV_Project_lumaVISO_duzev;
extern TFileTypeDescrArray BackupFileTypes_ORV_Project_lumaVISO_basic;
extern TFileTypeDescrArray BackupFileTypes_ORV_Project_lumaVISO_dododize;
extern TFileTypeDescrArray BackupFileTypes_ORV_Project_lumaVISO_dedovodedada;
extern TFileTypeDescrArray BackupFileTypes_ORV_Project_QUORL;
extern TFileTypeDescrArray BackupFileTypes_ORV_Macro;

// ---- process-wide lists ----

extern TFileTypeDescrArray ImageFileTypes;
extern TFileTypeDescrArray VideoFileTypes;
extern TFileTypeDescrArray AudioFileTypes;
extern TFileTypeDescrArray StreamingMediaFileTypes;
extern TFileTypeDescrArray ShaderFileTypes;
extern TFileTypeDescrArray Model3DFileTypes;
extern TFileTypeDescrArray TextFileTypes;
extern TFileTypeDescrArray MP3FileTypes;
extern TFileTypeDescrArray WindowsMediaFileTypes;
extern TFileTypeDescrArray WaveFileTypes;
extern TFileTypeDescrArray CurveFileTypes;
extern TFileTypeDescrArray OpenableFileTypes;
// The project row this edition writes.
extern TFileTypeDescr EditionProjectFileType;

// ---- building (global set-up, main thread, in this order) ----

// 1. The backup sets of the Kestrova, light, basic, standard, professional, QUORL and macro rows.
void BuildProjectBackupFileTypes();
// 2.
void BuildWaveFileTypes();
// 3. to 9.
void BuildImageFileTypes();
void BuildVideoFileTypes();  // also WindowsMediaFileTypes
void BuildAudioFileTypes();  // also MP3FileTypes
void BuildStreamingMediaFileTypes();  // after video and audio
void BuildShaderFileTypes();
void Build3DModelFileTypes();
void BuildTextFileTypes();
// 10.
void BuildCurveFileTypes();
// 11. Also EditionProjectFileType; marks the QUORL rows read-only.
void BuildOpenableFileTypes();
// All of the above in order.
void BuildAllFileTypes();
// Shutdown: empties the lists (the constant rows and backup sets stay).
void FreeFileTypes();

// Destination := the 12 backup rows of Base.
void BuildBackupFileTypes(const TFileTypeDescr& Base, TFileTypeDescrArray& Destination);
// Appends copies of Rows[0..LastIndex]; with ReadOnly each copy and each source row gain
// ftaReadOnly. LastIndex beyond the rows is clamped.
void AppendFileTypes(TFileTypeDescrArray& Destination, std::span<TFileTypeDescr> Rows,
                     int32_t LastIndex, bool ReadOnly);

// One installed image decoder: its extension patterns ("*.TIF;*.TIFF") and description.
struct TImageDecoderInfo {
  QString FormatDescription;
  QString FilenameExtension;
};
// The decoders Qt's image reader offers, in its order.
std::vector<TImageDecoderInfo> InstalledImageDecoders();
// Appends one picture row per extension pattern of the decoder, in pattern order.
void AppendImageDecoderFileTypes(TFileTypeDescrArray& Destination, const TImageDecoderInfo& Decoder);

// The start-up splash shows the picture list's progress hints when it exists; installed by
// the main window's start-up, nullptr (no splash) by default.
using TSplashHintHook = void (*)(const QString& Hint);
void SetFileTypesSplashHintHook(TSplashHintHook Hook);

// ---- tests (any thread, after the set-up) ----

bool IsKnownFileType(const QString& FileName, bool IncludeBackups);
bool IsProjectFile(const QString& FileName, bool IncludeBackups);
bool IsProjectBackupFile(const QString& FileName);
bool IsReadOnlyProjectFile(const QString& FileName);
bool IsImageFile(const QString& FileName);
bool IsVideoFile(const QString& FileName);
bool IsStreamingMediaFile(const QString& FileName);
bool IsShaderFile(const QString& FileName);
bool IsEffectFile(const QString& FileName);
bool IsTextFile(const QString& FileName);  // shader sources count as text
bool Is3DModelFile(const QString& FileName);
bool IsMP3File(const QString& FileName);
bool IsWindowsMediaFile(const QString& FileName);
bool IsWaveFile(const QString& FileName);
bool IsWaveAudioFile(const QString& FileName);
bool IsCurveFile(const QString& FileName);
bool HasFileType(const QString& FileName, const TFileTypeDescr& FileType);
bool IsUndoFileExtension(const QString& FileName);
// These two look for the ending anywhere in the name.
bool IsWarpFile(const QString& FileName);
bool IsSoftedgeMaskFile(const QString& FileName);
bool FileNameEmptyOrExists(const QString& FileName);
// A stream address such as "http://host:8000/live.nsv?id=1" (see the .cpp for the rule).
bool IsNetworkStreamURL(const QString& FileName);

// False when MustExist and the name is not empty and no such file exists; otherwise true for
// an empty name and the plain test for any other.
bool IsImageFileChecked(const QString& FileName, bool MustExist);
bool Is3DModelFileChecked(const QString& FileName, bool MustExist);
bool IsShaderFileChecked(const QString& FileName, bool MustExist);
bool IsStreamingMediaFileChecked(const QString& FileName, bool MustExist);
bool IsCurveFileChecked(const QString& FileName, bool MustExist);

// ---- file information ----

// 100 ns units since 1 January 1601 UTC.
using TFileTime = uint64_t;

constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

// The system's standard attribute record of one file; all 0 after a failed query.
struct TWin32FileAttributeData {
  uint32_t dwFileAttributes = 0;
  TFileTime ftCreationTime = 0;
  TFileTime ftLastAccessTime = 0;
  TFileTime ftLastWriteTime = 0;
  uint32_t nFileSizeHigh = 0;
  uint32_t nFileSizeLow = 0;
};

bool GetFileInfos(const QString& Path, TWin32FileAttributeData& Infos);
QString FileInfosToText(const TWin32FileAttributeData& Infos);
// GetFileInfos, then the text of the record; returns the result of GetFileInfos.
bool GetFileInfoText(const QString& Path, TWin32FileAttributeData& Infos, QString& Text);
// -1, 0 or 1 like the system's comparison, but 0 within one minute when less than 3 s apart.
int32_t CompareFileTimeTolerant(TFileTime A, TFileTime B);

// UTC date-time of a file time; false for values the system cannot convert.
bool FileTimeToDateTimeUTC(TFileTime FileTime, QDateTime& UTC);
// 0 for date-times before 1601 or that cannot be converted.
TFileTime DateTimeToFileTime(const QDateTime& DateTime);
// The birth time where the file system keeps one, else the last write.
QDateTime FileCreationDateTime(const QFileInfo& Info);

// ---- desktop file associations ----
// A class (FileTypeClassPrefix + "\" + Ending) is a desktop entry in
// $XDG_DATA_HOME/applications; the ending's link to its class is its MIME type's default in
// that folder's mimeapps.list. Failures return false with a reason in ErrorText; the caller logs.

QString FileTypeAssociationFolder();
// The MIME type the desktop knows for the ending, else "application/x-orv-" + the ending.
QString FileTypeMimeType(const QString& Ending);
QString FileTypeDesktopEntryName(const QString& ClassName);
// Writes the class entry (description, icon, open command "program" %f) and makes it the
// default of the ending's MIME type.
bool WriteFileTypeAssociation(const TFileTypeDescr& FileType, const QString& ClassName,
                              const QString& ProgramFile, const QString& IconName,
                              QString& ErrorText);
// LinkedClass: the class the ending's MIME type names now, empty when none (another program's
// entry name when it is not one of ours); OpenCommand: that class's open command when the
// entry is one of ours. False when nothing names the ending.
bool ReadFileTypeAssociation(const TFileTypeDescr& FileType, QString& LinkedClass,
                             QString& OpenCommand);
// Removes the ending's default and the class entry, only when the ending names ClassName.
bool RemoveFileTypeAssociation(const TFileTypeDescr& FileType, const QString& ClassName,
                               QString& ErrorText);
// Drops the user's own default for the ending's MIME type ($XDG_CONFIG_HOME/mimeapps.list),
// which would hide the program's association; true when none is left.
bool ClearUserFileTypeChoice(const QString& Ending, QString& ErrorText);
