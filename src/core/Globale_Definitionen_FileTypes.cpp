/*
 * Builds in-memory tables of file types and tells from a name's extension what kind of file it
 * stands for. Constant rows and text tables feed the Build functions, which fill global lists and
 * then merge many of them into OpenableFileTypes; the tests that scan these lists find nothing
 * until BuildAllFileTypes has run. The lists are plain globals without a lock, so building and
 * freeing must not overlap with tests. The later parts convert file times to and from 100 ns
 * counts, describe files as text, and register endings with the desktop through .desktop entries
 * and mimeapps.list.
 */
#include "core/Globale_Definitionen_FileTypes.h"
#include "platform/HookSlot.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Edition.h"
#include "core/Globale_Definitionen_Formats.h"
#include "core/Globale_Definitionen_Text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <limits>

// ---- edition ----

QString FileTypeClassPrefix = QStringLiteral("ORV_Team_Halder");

TSoftwareType OwnSoftwareType() {
  return GetEdition() == TEdition::Professional ? stlumaVISO_dedovodedada : stlumaVISO_server;
}

// The prefix is put together at each call, so it follows SetEdition; the server edition gives
// "ORV.lumaVISO server".
QString EditionFileTypeClassPrefix() { return QStringLiteral("ORV.") + EditionName(); }

// ---- constant rows ----

namespace {

TFileTypeDescr Row(const char* Ending, const char* Descr, const char* Icon,
                   TFileTypeAttributes Attributes, bool Linked) {
  TFileTypeDescr r;
  r.Ending = QString::fromUtf8(Ending);
  r.Descr = QString::fromUtf8(Descr);
  r.Icon_Name = QString::fromUtf8(Icon);
  r.Attributes = Attributes;
  r.LinkedToApplication = Linked;
  return r;
}

// These sets stand above the rows that copy them, because objects in one source unit are
// initialised from top to bottom; moved below, the rows could copy sets that are still empty.
const TFileTypeAttributes kLinkable{ftaIsLinkable};
const TFileTypeAttributes kProject{ftaIsLinkable, ftaIsProject};

}  // namespace

// The rows from here on are writable globals, not constants: AppendFileTypes can add ftaReadOnly
// to the row it copies from, as happens to the QUORL project row when the openable list is built.
TFileTypeDescr FileType_ORV_Macro =
    Row(".ORV_Macro", "ORV Macro", "ORV_MACRO", {ftaIsLinkable, ftaIsMacro}, true);
TFileTypeDescr FileType_ORV_Project_Kestrova =
    Row(".ORV_Project_Kestrova", "ORV Kestrova Project", "ORV_PROJECT_KESTROVA", kProject, false);
TFileTypeDescr FileType_ORV_Project_lumaVISO_duzev =
    Row(".ORV_Project_lumaVISO_duzev", "ORV lumaVISO light Project", "ORV_PROJECT_LUMAVISO_DUZEV",
        kProject, true);
TFileTypeDescr FileType_ORV_Project_lumaVISO_basic =
    Row(".ORV_Project_lumaVISO_basic", "ORV lumaVISO basic Project", "ORV_PROJECT_LUMAVISO_BASIC",
        kProject, true);
TFileTypeDescr FileType_ORV_Project_lumaVISO_dododize =
    Row(".ORV_Project_lumaVISO_dododize", "ORV lumaVISO standard Project",
        "ORV_PROJECT_LUMAVISO_DODODIZE", kProject, true);
TFileTypeDescr FileType_ORV_Project_lumaVISO_dedovodedada =
    Row(".ORV_Project_lumaVISO_dedovodedada", "ORV lumaVISO professional Project",
        "ORV_PROJECT_LUMAVISO_DEDOVODEDADA", kProject, true);
TFileTypeDescr FileType_ORV_Project_QUORL =
    Row(".ORV_Project_QUORL", "ORV QUORL Project", "ORV_PROJECT_QUORL", kProject, true);
TFileTypeDescr FileType_MP = Row(".mp", "Older ORV D-AVE Project (MP)", "ICON_MP", kProject, true);
TFileTypeDescr FileType_CRV =
    Row(".crv", "ORV Fadecurve (CRV)", "ICON_CURVE", {ftaIsLinkable, ftaIsCurve}, true);
TFileTypeDescr FileType_ORV_ReservedResourcesList =
    Row(".ORV_ReservedResourcesList", "ORV Reserved resources preset (.ORV_ReservedResourcesList)",
        "ICON_CURVE", kLinkable, false);
TFileTypeDescr FileType_ORV_MultiHeadPreset =
    Row(".ORV_MultiHeadPreset", "ORV Multihead configuration (.ORV_MultiHeadPreset)", "ICON_CURVE",
        kLinkable, false);
TFileTypeDescr FileType_ORV_LANAdapterInputPreset =
    Row(".ORV_LANAdapterInputPreset", "ORV-NET Adapter input preset (.ORV_LANAdapterInputPreset)",
        "ICON_CURVE", kLinkable, false);
TFileTypeDescr FileType_ORV_CommandInputPreset =
    Row(".ORV_CommandInputPreset", "ORV command input preset (.ORV_CommandInputPreset)",
        "ICON_CURVE", kLinkable, false);
TFileTypeDescr FileType_ORV_Warp =
    Row(".ORV_Warp", "ORV Warp configuration (.ORV_Warp)", "ICON_CURVE", kLinkable, false);
TFileTypeDescr FileType_ORV_Softedge_warp =
    Row(".ORV_Softedge_warp", "ORV Softedge warp configuration (.ORV_Softedge_warp)", "ICON_CURVE",
        kLinkable, false);
TFileTypeDescr FileType_ORV_Softedge_mask =
    Row(".ORV_Softedge_mask", "ORV Softedge mask configuration (.ORV_Softedge_mask)", "ICON_CURVE",
        kLinkable, false);
TFileTypeDescr FileType_ORV_AVExport_Preset =
    Row(".ORV_AVExport_Preset", "ORV Audio Video Export Preset (.ORV_AVExport_Preset)", "ICON_CURVE",
        kLinkable, false);
TFileTypeDescr FileType_WAV = Row(".wav", "Sound file (.WAV)", "ICON_SOUND",
                                  {ftaIsLinkable, ftaIsStreamingMedia, ftaIsSound}, false);

// These spellings have blanks where the Ending of the matching row has underscores, so a
// comparison that only ignores case does not treat the two as equal.
const QString FileTypeEnding_Old_ORV_LANAdapterInputPreset = QStringLiteral(".ORV LANAdapterInputPreset");
const QString FileTypeEnding_Old_ORV_MultiHeadPreset = QStringLiteral(".ORV MultiHeadPreset");
const QString FileTypeEnding_Old_ORV_Warp = QStringLiteral(".ORV Warp");
const QString FileTypeEnding_Old_ORV_Softedge_mask = QStringLiteral(".ORV Softedge mask");

// Each of these sets is built by BuildBackupFileTypes from the project or macro row of the same
// name. It copies that row's texts, so a change to the base row shows up only after the set is
// built again.
TFileTypeDescrArray BackupFileTypes_ORV_Project_Kestrova;
TFileTypeDescrArray BackupFileTypes_ORV_Project_lumaVISO_duzev;
TFileTypeDescrArray BackupFileTypes_ORV_Project_lumaVISO_basic;
TFileTypeDescrArray BackupFileTypes_ORV_Project_lumaVISO_dododize;
TFileTypeDescrArray BackupFileTypes_ORV_Project_lumaVISO_dedovodedada;
TFileTypeDescrArray BackupFileTypes_ORV_Project_QUORL;
TFileTypeDescrArray BackupFileTypes_ORV_Macro;

TFileTypeDescrArray ImageFileTypes;
TFileTypeDescrArray VideoFileTypes;
TFileTypeDescrArray AudioFileTypes;
TFileTypeDescrArray StreamingMediaFileTypes;
TFileTypeDescrArray ShaderFileTypes;
TFileTypeDescrArray Model3DFileTypes;
TFileTypeDescrArray TextFileTypes;
TFileTypeDescrArray MP3FileTypes;
TFileTypeDescrArray WindowsMediaFileTypes;
TFileTypeDescrArray WaveFileTypes;
TFileTypeDescrArray CurveFileTypes;
TFileTypeDescrArray OpenableFileTypes;
TFileTypeDescr EditionProjectFileType;

// ---- media tables ----

namespace {

struct TRowText {
  const char* Ending;
  const char* Descr;
};

// Row order becomes list order. BuildVideoFileTypes also looks some rows up by their exact Ending,
// so respelling one of those here needs the same change there.
constexpr TRowText kVideoRows[] = {
    {".avi", "AVI Video (.AVI)"},
    {".divx", "DivX Video (.DIVX)"},
    {".mpeg", "MPEG Video (.MPEG)"},
    {".mpg", "MPEG Video (.MPG)"},
    {".m1v", "MPEG Video (.M1V)"},
    {".m2v", "M2V Video (.M2V)"},
    {".vob", "DVD-file Video (.VOB)"},
    {".ifo", "DVD-file Video (.IFO)"},
    {".dv", "DV Video (.DV)"},
    {".asf", "Advanced Systems Format (.ASF)"},
    {".asx", "Advanced Systems Format (.ASX)"},
    {".wax", "Windows Media (.WAX)"},
    {".wm", "Windows Media (.WM)"},
    {".wmv", "Windows Media Video (.WMV)"},
    {".wmx", "Windows Media Video (.WMX)"},
    {".wvx", "Windows Media Video (.WVX)"},
    {".mov", "QuickTime Video (.MOV)"},
    {".qt", "QuickTime Video (.QT)"},
    {".rm", "RealMedia Video (.RM)"},
    {".swf", "ShockWave Flash (.SWF)"},
    {".mp4", "MPEG-4 (H.264) Video (.MP4)"},
    {".mts", "MPEG-4 (AVCHD) Video (.MTS)"},
    {".m2p", "M2P Video (.M2P)"},
    {".m2t", "M2T Video (.M2T)"},
    {".m2ts", "M2T Video (.M2TS)"},
    {".rv", "RealVideo (.RV)"},
    {".ivf", "IFV VIDEO (.IVF)"},
    {".fli", "Autodesk Flic (.FLI)"},
    {".flc", "Autodesk Flic (.FLC)"},
    {".3gp", "3GP VIDEO (.3GP)"},
    {".3g2", "3G2 VIDEO (.3G2)"},
    {".sdv", "SD-VIDEO  (.SDV)"},
    {".dat", "S/M/VCD VIDEO (.DAT)"},
    {".sdp", "Streaming movie (.SDP)"},
    {".rtsp", "Streaming movie (.RTSP)"},
    {".hdmov", "HD quicktime movie (.HDMOV)"},
    {".flv", "Flash video (.FLV)"},
    {".bik", "Bink video (.BIK)"},
    {".smk", "Smacker Video (.SMK)"},
    {".ts", "MPEG Transport Stream (.TS)"},
    {".mkv", "Matroska Video (.MKV)"},
    {".rmvb", "Real Media Variable Bitrate (.RMVB)"},
    {".mxf", "XDCAM Format (.MXF)"},
    {".bdmv", "Blu-ray Movie (.BDMV)"},
    {".bdav", "Blu-ray Movie (.BDAV)"},
    {".WebM", "WebM (.WEBM)"},
};
// The row count is checked at compile time, so adding or dropping a row means changing this number
// as well.
static_assert(std::size(kVideoRows) == 46);

constexpr TRowText kAudioRows[] = {
    {".wav", "Wave Audio (.WAV)"},
    {".wma", "Windows Media Audio (.WMA)"},
    {".mp3", "MP3 Audio (.MP3)"},
    {".mpeg3", "MPEG3 Audio (.MPEG3)"},
    {".ogg", "Ogg Vorbis Audio (.OGG)"},
    {".ac3", "AC3 Audio (.AC3)"},
    {".ape", "Monkey Audio (.APE)"},
    {".mod", "MOD / Tracker Audio (.MOD)"},
    {".mo3", "MOD / Tracker Audio (.MO3)"},
    {".it", "MOD / Tracker Audio (.IT)"},
    {".xm", "MOD / Tracker Audio (.XM)"},
    {".s3m", "MOD / Tracker Audio (.S3M)"},
    {".mtm", "MOD / Tracker Audio (.MTM)"},
    {".umx", "MOD / Tracker Audio (.UMX)"},
    {".ape", "Monkey's Audio (.APE)"},
    {".mka", "Matroska Audio (.MKA)"},
    {".m4a", "MPEG-4 Audio (.M4A)"},
};
static_assert(std::size(kAudioRows) == 17);
// IsWaveAudioFile reads the .wav ending through this index, so the .wav row must stay first in
// kAudioRows or the index must move with it.
constexpr int kAudioWaveRow = 0;

constexpr TRowText kShaderRows[] = {
    {".orvfx", "ORV Shader Techniques file (.ORVFX)"},
    {".hlsl", "High Level Shader Language (.HLSL)"},
    {".hlsli", "High Level Shader Language Include (.HLSLI)"},
};

// The description is "(" + the ending in upper case + ")" where none is given.
constexpr TRowText kModelRows[] = {
    {".3D", "Unreal (.3D)"}, {".3DS", nullptr},      {".3MF", nullptr},     {".AC", nullptr},
    {".AC3D", nullptr},      {".ACC", nullptr},      {".AMJ", nullptr},     {".ASE", nullptr},
    {".ASK", nullptr},       {".B3D", nullptr},      {".BLEND", nullptr},   {".BVH", nullptr},
    {".CMS", nullptr},       {".COB", nullptr},      {".DAE", "COLLADA (.DAE)"},
    {".DXF", nullptr},       {".ENFF", nullptr},     {".FBX", nullptr},     {".glTF", nullptr},
    {".GLB", nullptr},       {".HMB", nullptr},      {".IFC-STEP", nullptr},
    {".IRR", nullptr},       {".IRRMESH", nullptr},  {".LWO", nullptr},     {".LWS", nullptr},
    {".LXO", nullptr},       {".M3D", nullptr},      {".MD2", nullptr},     {".MD3", nullptr},
    {".MD5", nullptr},       {".MDC", nullptr},      {".MDL", nullptr},     {".MESH", nullptr},
    {".MESH.XML", nullptr},  {".MOT", nullptr},      {".MS3D", nullptr},    {".NDO", nullptr},
    {".NFF", nullptr},       {".OBJ", nullptr},      {".OFF", nullptr},     {".OGEX", nullptr},
    {".PLY", nullptr},       {".PMX", nullptr},      {".PRJ", nullptr},     {".Q3O", nullptr},
    {".Q3S", nullptr},       {".RAW", nullptr},      {".SCN", nullptr},     {".SIB", nullptr},
    {".SMD", nullptr},       {".STP", nullptr},      {".STL", nullptr},     {".TER", nullptr},
    {".UC", nullptr},        {".VTA", nullptr},      {".x", "DirectX  3D Model(.X)"},
    {".X3D", nullptr},       {".XGL", nullptr},      {".ZAE", "COLLADA (.ZAE)"},
    {".ZGL", nullptr},
};
static_assert(std::size(kModelRows) == 61);

constexpr TRowText kTextRows[] = {
    {".txt", "Text file (.TXT)"},
    {".log", "Log file (.LOG)"},
    {".ini", "Configuration file (.CFG)"},
    {".ini", "Configuration file (.INI)"},
    {".xml", "XML file (.XML)"},
};

// Makes the heading of a list. It has no Ending and carries ftaIsContainer, and MatchesList skips
// a row on either ground, so a heading never matches a file name.
TFileTypeDescr GroupRow(const char* Descr, const char* Icon) {
  TFileTypeDescr r;
  r.Descr = QString::fromUtf8(Descr);
  r.Icon_Name = QString::fromUtf8(Icon);
  r.Attributes = {ftaIsContainer};
  return r;
}

TFileTypeDescr MediaRow(const TRowText& Text, const char* Icon, TFileTypeAttributes Attributes) {
  TFileTypeDescr r;
  r.Ending = QString::fromUtf8(Text.Ending);
  // Without a description, ".glTF" gets "(.GLTF)". The Ending itself keeps its case, which does no
  // harm because the file-name tests ignore case.
  r.Descr = Text.Descr ? QString::fromUtf8(Text.Descr)
                       : QLatin1Char('(') + r.Ending.toUpper() + QLatin1Char(')');
  r.Icon_Name = QString::fromUtf8(Icon);
  // Level 1 makes the row a child of the heading that BuildMediaList puts in front.
  // WindowsMediaFileTypes and MP3FileTypes hold such rows without a heading.
  r.Treelevel = 1;
  r.Attributes = Attributes;
  return r;
}

const TFileTypeAttributes kVideoAttributes{ftaIsLinkable, ftaIsStreamingMedia, ftaIsVideo};
const TFileTypeAttributes kAudioAttributes{ftaIsLinkable, ftaIsStreamingMedia, ftaIsSound};

TFileTypeDescr VideoRow(const TRowText& t) { return MediaRow(t, "ICON_VIDEO", kVideoAttributes); }
TFileTypeDescr AudioRow(const TRowText& t) { return MediaRow(t, "ICON_AUDIO", kAudioAttributes); }

// N is deduced from the table, so the reserve covers its rows plus the heading. Clearing first
// makes a repeated build replace the list rather than double it.
template <size_t N>
void BuildMediaList(TFileTypeDescrArray& List, TFileTypeDescr Group, const TRowText (&Rows)[N],
                    const char* Icon, TFileTypeAttributes Attributes) {
  List.clear();
  List.reserve(N + 1);
  List.push_back(std::move(Group));
  for (const TRowText& t : Rows) List.push_back(MediaRow(t, Icon, Attributes));
}

template <size_t N>
const TRowText& RowOf(const TRowText (&Rows)[N], const char* Ending) {
  // Case matters here, unlike in the file-name tests: ".WMV" would miss the ".wmv" row and yield
  // the first row of the table. Pass the ending exactly as the table spells it.
  for (const TRowText& t : Rows)
    if (qstrcmp(t.Ending, Ending) == 0) return t;
  return Rows[0];  // not reached: callers name rows of the table
}

THookSlot<TSplashHintHook> g_SplashHint{"SplashHintHook"};

void SplashHint(const char* Hint) {
  // The hook is fetched once into a local, so the pointer that is tested is also the one that is
  // called. With no hook the hint is dropped and no QString is made.
  if (TSplashHintHook hook = g_SplashHint.Installed()) hook(QString::fromUtf8(Hint));
}

}  // namespace

// ---- building ----

void SetFileTypesSplashHintHook(TSplashHintHook Hook) { g_SplashHint.Set(Hook); }

// The result has 12 rows: row 0 is a heading at level 0, row 1 is "_Backup_Actual", and rows 2 to
// 11 are "_Backup_0" to "_Backup_9". Base must not be an element of Destination, which is emptied
// before Base is read.
void BuildBackupFileTypes(const TFileTypeDescr& Base, TFileTypeDescrArray& Destination) {
  Destination.clear();
  Destination.reserve(12);
  for (int k = 0; k < 12; ++k) {
    TFileTypeDescr r;
    r.Icon_Name = Base.Icon_Name + QStringLiteral("_BACKUP");
    // The base attributes are kept, so the backup of a project still carries ftaIsProject; this is
    // how IsProjectBackupFile tells project backups from macro backups.
    r.Attributes = Base.Attributes + TFileTypeAttributes{ftaIsBackup, ftaReadOnly};
    r.LinkedToApplication = false;
    r.InExplorerFilterlist = false;
    if (k == 0) {
      r.Ending = Base.Ending + QStringLiteral("_Backup_Actual");
      r.Descr = QStringLiteral("Backups of ") + Base.Descr;
      r.Treelevel = 0;
      // This heading has the same Ending as row 1. The container flag keeps it out of matching, so
      // a "_Backup_Actual" file is matched by row 1 instead.
      r.Attributes.Include(ftaIsContainer);
    } else if (k == 1) {
      r.Ending = Base.Ending + QStringLiteral("_Backup_Actual");
      r.Descr = QStringLiteral("Backup copy of ") + Base.Descr;
      r.Treelevel = 1;
    } else {
      const QString n = QString::number(k - 2);
      r.Ending = Base.Ending + QStringLiteral("_Backup_") + n;
      r.Descr = QStringLiteral("Backup ") + n + QStringLiteral(" of ") + Base.Descr;
      r.Treelevel = 1;
    }
    Destination.push_back(std::move(r));
  }
}

void AppendFileTypes(TFileTypeDescrArray& Destination, std::span<TFileTypeDescr> Rows,
                     int32_t LastIndex, bool ReadOnly) {
  // LastIndex is cut to the last row. The size is made signed before 1 is subtracted, so an empty
  // span gives -1 and copies nothing, as does a negative LastIndex. Rows must not view Destination
  // itself, because push_back may move its storage.
  const int64_t last = std::min<int64_t>(LastIndex, static_cast<int64_t>(Rows.size()) - 1);
  for (int64_t i = 0; i <= last; ++i) {
    // The flag goes into the caller's own row first and is then copied along, so the source stays
    // read-only after the call. With ReadOnly false an existing flag is left as it is, not
    // removed.
    if (ReadOnly) Rows[i].Attributes.Include(ftaReadOnly);
    Destination.push_back(Rows[i]);
  }
}

namespace {

void AppendAll(TFileTypeDescrArray& Destination, std::span<TFileTypeDescr> Rows, bool ReadOnly) {
  AppendFileTypes(Destination, Rows, static_cast<int32_t>(Rows.size()) - 1, ReadOnly);
}

}  // namespace

void BuildProjectBackupFileTypes() {
  BuildBackupFileTypes(FileType_ORV_Project_Kestrova, BackupFileTypes_ORV_Project_Kestrova);
  BuildBackupFileTypes(FileType_ORV_Project_lumaVISO_duzev, BackupFileTypes_ORV_Project_lumaVISO_duzev);
  BuildBackupFileTypes(FileType_ORV_Project_lumaVISO_basic, BackupFileTypes_ORV_Project_lumaVISO_basic);
  BuildBackupFileTypes(FileType_ORV_Project_lumaVISO_dododize,
                       BackupFileTypes_ORV_Project_lumaVISO_dododize);
  BuildBackupFileTypes(FileType_ORV_Project_lumaVISO_dedovodedada,
                       BackupFileTypes_ORV_Project_lumaVISO_dedovodedada);
  BuildBackupFileTypes(FileType_ORV_Project_QUORL, BackupFileTypes_ORV_Project_QUORL);
  BuildBackupFileTypes(FileType_ORV_Macro, BackupFileTypes_ORV_Macro);
}

void BuildWaveFileTypes() { WaveFileTypes = {FileType_WAV}; }

void BuildCurveFileTypes() { CurveFileTypes = {FileType_CRV}; }

std::vector<TImageDecoderInfo> InstalledImageDecoders() {
  // Qt's reader stands in for the decoder catalogue: one decoder per MIME type it reads,
  // with that type's file-name patterns and description.
  std::vector<TImageDecoderInfo> decoders;
  const QMimeDatabase db;
  for (const QByteArray& name : QImageReader::supportedMimeTypes()) {
    const QMimeType mime = db.mimeTypeForName(QString::fromLatin1(name));
    // A type without patterns has no ending that a file name could be matched against.
    if (!mime.isValid() || mime.globPatterns().isEmpty()) continue;
    // AppendImageDecoderFileTypes splits the patterns at ';' again, so both places must use the
    // same separator.
    decoders.push_back({mime.comment(), mime.globPatterns().join(QLatin1Char(';'))});
  }
  return decoders;
}

void AppendImageDecoderFileTypes(TFileTypeDescrArray& Destination, const TImageDecoderInfo& Decoder) {
  // Each ';'-separated pattern gives the text from its first '.' on; a pattern without one
  // (or an empty piece) names no extension and is passed over.
  for (const QString& pattern : Decoder.FilenameExtension.split(QLatin1Char(';'))) {
    // "*.jpg" has its first dot at index 1 and gives ".jpg"; what stands before that dot is
    // dropped, so the star does not get into Ending.
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    if (dot < 0) continue;
    TFileTypeDescr r;
    r.Ending = pattern.mid(dot).trimmed();
    r.Descr = Decoder.FormatDescription;
    r.Treelevel = 1;
    // Image rows carry ftaIsImage alone, without the ftaIsLinkable that the video, audio, shader,
    // model and text rows have. Code that filters on that flag sees image types differently.
    r.Attributes = {ftaIsImage};
    r.InExplorerFilterlist = true;
    Destination.push_back(std::move(r));
  }
}

void BuildImageFileTypes() {
  SplashHint("initializing GDIPlus...");
  SplashHint("initializing GDIPlus image decoders...");
  ImageFileTypes.clear();
  try {
    // The decoders are fetched before the heading is added, so an exception in the query leaves
    // the list empty, while one during appending leaves the heading and the rows made up to then.
    const std::vector<TImageDecoderInfo> decoders = InstalledImageDecoders();
    ImageFileTypes.push_back(GroupRow("Image-files", ""));
    for (const TImageDecoderInfo& d : decoders) AppendImageDecoderFileTypes(ImageFileTypes, d);
  } catch (const std::exception& e) {
    // The list keeps the rows appended so far.
    LogGlobalException(QStringLiteral("BuildImageFileTypes"), QString(), QString::fromUtf8(e.what()));
  }
  SplashHint("initializing GDIPlus OK");
}

void BuildVideoFileTypes() {
  BuildMediaList(VideoFileTypes, GroupRow("Video-files", "ICON_VIDEO"), kVideoRows, "ICON_VIDEO",
                 kVideoAttributes);
  // Made from the constant tables rather than from VideoFileTypes, so it depends on no earlier
  // build. The .wma row comes from the audio table and keeps the sound attributes among the video
  // rows.
  WindowsMediaFileTypes = {
      VideoRow(RowOf(kVideoRows, ".asf")), VideoRow(RowOf(kVideoRows, ".asx")),
      VideoRow(RowOf(kVideoRows, ".wax")), VideoRow(RowOf(kVideoRows, ".wm")),
      VideoRow(RowOf(kVideoRows, ".wmv")), AudioRow(RowOf(kAudioRows, ".wma")),
      VideoRow(RowOf(kVideoRows, ".wmx")), VideoRow(RowOf(kVideoRows, ".wvx")),
  };
}

void BuildAudioFileTypes() {
  BuildMediaList(AudioFileTypes, GroupRow("Audio-files", "ICON_AUDIO"), kAudioRows, "ICON_AUDIO",
                 kAudioAttributes);
  MP3FileTypes = {AudioRow(RowOf(kAudioRows, ".mp3")), AudioRow(RowOf(kAudioRows, ".mpeg3"))};
}

void BuildStreamingMediaFileTypes() {
  StreamingMediaFileTypes.clear();
  StreamingMediaFileTypes.push_back(GroupRow("StreamingMEDIA-files", ""));
  // Copies the finished lists together with their own headings, so video and audio must be built
  // first. Building one of them again later does not change this copy.
  StreamingMediaFileTypes.insert(StreamingMediaFileTypes.end(), VideoFileTypes.begin(),
                                 VideoFileTypes.end());
  StreamingMediaFileTypes.insert(StreamingMediaFileTypes.end(), AudioFileTypes.begin(),
                                 AudioFileTypes.end());
}

void BuildShaderFileTypes() {
  BuildMediaList(ShaderFileTypes, GroupRow("Shader-files", ""), kShaderRows, "ICON_SHADER",
                 {ftaIsLinkable, ftaIsShader});
}

void Build3DModelFileTypes() {
  BuildMediaList(Model3DFileTypes, GroupRow("3DModel-files", ""), kModelRows, "ICON_3D",
                 {ftaIsLinkable, ftaIs3DModel});
}

void BuildTextFileTypes() {
  BuildMediaList(TextFileTypes, GroupRow("Text-files", ""), kTextRows, "ICON_TEXT",
                 {ftaIsLinkable, ftaIsText});
}

void BuildOpenableFileTypes() {
  TFileTypeDescrArray& o = OpenableFileTypes;
  o.clear();
  // The braces view a single global row as a span of length 1. A type that is not added in this
  // function, such as the Kestrova project, stays unknown to IsKnownFileType and IsProjectFile.
  AppendAll(o, {&FileType_ORV_Project_lumaVISO_dedovodedada, 1}, false);
  AppendAll(o, {&FileType_ORV_Project_lumaVISO_dododize, 1}, false);
  AppendAll(o, {&FileType_ORV_Project_lumaVISO_basic, 1}, false);
  AppendAll(o, {&FileType_ORV_Project_lumaVISO_duzev, 1}, false);
  // Passing true marks the QUORL project as read-only, both in this list and in its global row,
  // and IsReadOnlyProjectFile relies on that. The backups already have the flag from
  // BuildBackupFileTypes.
  AppendAll(o, {&FileType_ORV_Project_QUORL, 1}, true);
  AppendAll(o, BackupFileTypes_ORV_Project_lumaVISO_dedovodedada, false);
  AppendAll(o, BackupFileTypes_ORV_Project_lumaVISO_dododize, false);
  AppendAll(o, BackupFileTypes_ORV_Project_lumaVISO_basic, false);
  AppendAll(o, BackupFileTypes_ORV_Project_lumaVISO_duzev, false);
  AppendAll(o, BackupFileTypes_ORV_Project_QUORL, true);
  AppendAll(o, {&FileType_ORV_Macro, 1}, false);
  AppendAll(o, BackupFileTypes_ORV_Macro, false);
  AppendAll(o, {&FileType_CRV, 1}, false);
  AppendAll(o, {&FileType_WAV, 1}, false);
  // StreamingMediaFileTypes is not in this loop: apart from its heading it holds copies of the
  // video and audio lists, whose rows would then appear twice.
  for (TFileTypeDescrArray* list : {&ImageFileTypes, &VideoFileTypes, &AudioFileTypes,
                                    &ShaderFileTypes, &Model3DFileTypes, &TextFileTypes})
    AppendAll(o, *list, false);
  EditionProjectFileType = FileType_ORV_Project_lumaVISO_dedovodedada;
}

// The order matters: the streaming list copies the video and audio lists, and the openable list
// copies the backup, image, video, audio, shader, model and text lists, so it comes last. The
// steps clear or reassign their lists, so the whole sequence can be run again.
void BuildAllFileTypes() {
  BuildProjectBackupFileTypes();
  BuildWaveFileTypes();
  BuildImageFileTypes();
  BuildVideoFileTypes();
  BuildAudioFileTypes();
  BuildStreamingMediaFileTypes();
  BuildShaderFileTypes();
  Build3DModelFileTypes();
  BuildTextFileTypes();
  BuildCurveFileTypes();
  BuildOpenableFileTypes();
}

void FreeFileTypes() {
  // Swapping with an empty temporary gives the memory back, which clear() does not promise.
  // Afterwards the tests on these lists answer false until the lists are built again.
  for (TFileTypeDescrArray* list :
       {&ImageFileTypes, &VideoFileTypes, &AudioFileTypes, &StreamingMediaFileTypes,
        &ShaderFileTypes, &Model3DFileTypes, &TextFileTypes, &MP3FileTypes, &WindowsMediaFileTypes,
        &WaveFileTypes, &CurveFileTypes, &OpenableFileTypes})
    TFileTypeDescrArray().swap(*list);
}

// ---- tests ----

namespace {

// The lower-cased extension, or empty when the name has none that begins with '.'.
QString ExtensionOf(const QString& FileName) {
  if (FileName.isEmpty()) return {};
  const QString ext = ExtractFileExtEx(FileName).toLower();
  if (!ext.startsWith(QLatin1Char('.'))) return {};
  return ext;
}

// First row of the list, in order, whose ending equals the extension; group rows (and the
// group row heading a backup set) head lists and never stand for a file.
template <typename Accept>
bool MatchesList(const QString& FileName, const TFileTypeDescrArray& List, Accept accept) {
  const QString ext = ExtensionOf(FileName);
  if (ext.isEmpty()) return false;
  for (const TFileTypeDescr& r : List) {
    if (r.Ending.isEmpty() || r.Attributes.Contains(ftaIsContainer)) continue;
    // The filter runs before the comparison, and a rejected row does not end the search, because
    // the same ending can occur again further on, as .wav does in OpenableFileTypes.
    if (!accept(r)) continue;
    if (CompareTextCI(ext, r.Ending) == 0) return true;
  }
  return false;
}

bool MatchesList(const QString& FileName, const TFileTypeDescrArray& List) {
  return MatchesList(FileName, List, [](const TFileTypeDescr&) { return true; });
}

bool ExtensionIs(const QString& FileName, const QString& Ending) {
  const QString ext = ExtensionOf(FileName);
  return !ext.isEmpty() && CompareTextCI(ext, Ending) == 0;
}

bool Checked(const QString& FileName, bool MustExist, bool (*Test)(const QString&)) {
  // An empty name passes even with MustExist, whereas the plain tests answer false for it.
  // Otherwise a required file must exist before its extension is tested; its content is not looked
  // at.
  if (MustExist && !FileName.isEmpty() && !FileExistsEx(FileName)) return false;
  return FileName.isEmpty() || Test(FileName);
}

}  // namespace

bool IsKnownFileType(const QString& FileName, bool IncludeBackups) {
  return MatchesList(FileName, OpenableFileTypes, [&](const TFileTypeDescr& r) {
    // With IncludeBackups false, "x.ORV_Macro" is known and "x.ORV_Macro_Backup_0" is not.
    return IncludeBackups || !r.Attributes.Contains(ftaIsBackup);
  });
}

bool IsProjectFile(const QString& FileName, bool IncludeBackups) {
  return MatchesList(FileName, OpenableFileTypes, [&](const TFileTypeDescr& r) {
    return r.Attributes.Contains(ftaIsProject) &&
           (IncludeBackups || !r.Attributes.Contains(ftaIsBackup));
  });
}

bool IsProjectBackupFile(const QString& FileName) {
  return MatchesList(FileName, OpenableFileTypes, [](const TFileTypeDescr& r) {
    return r.Attributes.Contains(ftaIsProject) && r.Attributes.Contains(ftaIsBackup);
  });
}

bool IsReadOnlyProjectFile(const QString& FileName) {
  // True for the project backups in the list, since backup rows are built with ftaReadOnly, and
  // for the QUORL project itself, which gets the flag while the list is built.
  return MatchesList(FileName, OpenableFileTypes, [](const TFileTypeDescr& r) {
    return r.Attributes.Contains(ftaIsProject) && r.Attributes.Contains(ftaReadOnly);
  });
}

bool IsImageFile(const QString& FileName) { return MatchesList(FileName, ImageFileTypes); }
bool IsVideoFile(const QString& FileName) { return MatchesList(FileName, VideoFileTypes); }
bool IsStreamingMediaFile(const QString& FileName) {
  return MatchesList(FileName, StreamingMediaFileTypes);
}
bool IsShaderFile(const QString& FileName) { return MatchesList(FileName, ShaderFileTypes); }

bool IsEffectFile(const QString& FileName) {
  // Compares with a fixed ending, so it works without built lists. It is narrower than
  // IsShaderFile: an .hlsl file is a shader but not an effect.
  return ExtensionIs(FileName, QStringLiteral(".orvfx"));
}

bool IsTextFile(const QString& FileName) {
  // Shader sources count as text too, so .hlsl passes here although kTextRows has no such row.
  return MatchesList(FileName, TextFileTypes) || IsShaderFile(FileName);
}

bool Is3DModelFile(const QString& FileName) { return MatchesList(FileName, Model3DFileTypes); }
bool IsMP3File(const QString& FileName) { return MatchesList(FileName, MP3FileTypes); }
bool IsWindowsMediaFile(const QString& FileName) {
  return MatchesList(FileName, WindowsMediaFileTypes);
}
bool IsWaveFile(const QString& FileName) { return MatchesList(FileName, WaveFileTypes); }

bool IsWaveAudioFile(const QString& FileName) {
  // Reads the constant table and so needs no built list, unlike IsWaveFile, which scans
  // WaveFileTypes.
  return ExtensionIs(FileName, QString::fromUtf8(kAudioRows[kAudioWaveRow].Ending));
}

bool IsCurveFile(const QString& FileName) { return MatchesList(FileName, CurveFileTypes); }

bool HasFileType(const QString& FileName, const TFileTypeDescr& FileType) {
  return ExtensionIs(FileName, FileType.Ending);
}

bool IsUndoFileExtension(const QString& FileName) {
  const QString ext = ExtractFileExtEx(FileName).toLower();
  // The extension must begin with ".u" and have at least one more character: ".u1" passes and ".u"
  // does not.
  return ext.size() >= 3 && ext[0] == QLatin1Char('.') && ext[1] == QLatin1Char('u');
}

bool IsWarpFile(const QString& FileName) {
  // The ending may stand anywhere in the name, folder part included, so "a.ORV_Warp.bak" passes as
  // well. Both endings are tested because ".orv_softedge_warp" does not contain ".orv_warp".
  const QString name = FileName.toLower();
  return name.contains(FileType_ORV_Warp.Ending.toLower()) ||
         name.contains(FileType_ORV_Softedge_warp.Ending.toLower());
}

bool IsSoftedgeMaskFile(const QString& FileName) {
  return FileName.toLower().contains(FileType_ORV_Softedge_mask.Ending.toLower());
}

bool FileNameEmptyOrExists(const QString& FileName) {
  return FileName.isEmpty() || FileExistsEx(FileName);
}

namespace {

// Stands in for the media runtime's URL check: the schemes a network stream is played from.
bool IsStreamURLScheme(const QString& Name) {
  static const char* const kSchemes[] = {"http", "https", "rtsp", "rtspu", "rtspt", "mms",
                                         "mmsh", "mmst", "rtmp", "rtmps", "rtp",   "udp"};
  const qsizetype sep = Name.indexOf(QLatin1String("://"));
  if (sep <= 0) return false;
  const QString scheme = Name.left(sep);
  for (const char* s : kSchemes)
    if (SameTextCI(scheme, QString::fromLatin1(s))) return true;
  return false;
}

}  // namespace

bool IsNetworkStreamURL(const QString& FileName) {
  // A stream address is a network name here when it carries a stream scheme: the path test
  // alone accepts no URL at all, so no stream address could ever pass it.
  if (!IsStreamURLScheme(FileName) && !IsNetworkPath(FileName)) return false;
  const auto containsAfterFirst = [&](const char* s) {
    // The search starts at index 1, so a marker at the very start of the name does not count.
    return FileName.indexOf(QLatin1String(s), 1, Qt::CaseInsensitive) >= 1;
  };
  if (!containsAfterFirst(".nsv") && !containsAfterFirst(".m3u")) return false;
  bool colon = false, slashOrDigit = false;
  for (qsizetype i = FileName.size() - 1; i >= 3; --i) {
    const QChar c = FileName[i];
    if (c == QLatin1Char(':'))
      colon = true;
    else if (c == QLatin1Char('/') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
      slashOrDigit = true;
    if (!colon && !slashOrDigit) return false;
    if (colon && slashOrDigit) return IsStreamURLScheme(FileName);
  }
  return false;
}

bool IsImageFileChecked(const QString& FileName, bool MustExist) {
  return Checked(FileName, MustExist, &IsImageFile);
}
bool Is3DModelFileChecked(const QString& FileName, bool MustExist) {
  return Checked(FileName, MustExist, &Is3DModelFile);
}
bool IsShaderFileChecked(const QString& FileName, bool MustExist) {
  return Checked(FileName, MustExist, &IsShaderFile);
}
bool IsStreamingMediaFileChecked(const QString& FileName, bool MustExist) {
  return Checked(FileName, MustExist, &IsStreamingMediaFile);
}
bool IsCurveFileChecked(const QString& FileName, bool MustExist) {
  return Checked(FileName, MustExist, &IsCurveFile);
}

// ---- file times and information ----

namespace {

const QDateTime& FileTimeEpoch() {
  // Built on first use, so static objects elsewhere may need it during start-up; C++ guarantees
  // that this first construction happens once even with several threads.
  static const QDateTime epoch(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
  return epoch;
}

// A file time counts steps of 100 ns, so 10000 of them make a millisecond.
constexpr int64_t kTicksPerMSec = 10000;

}  // namespace

bool FileTimeToDateTimeUTC(TFileTime FileTime, QDateTime& UTC) {
  // A count above the signed 64-bit maximum is refused before UTC is written, so the caller's
  // value stays as it was.
  if (FileTime > static_cast<TFileTime>(std::numeric_limits<int64_t>::max())) return false;
  // The division drops what is below a millisecond: 15000 ticks become 1 ms, and converting back
  // with DateTimeToFileTime gives 10000. Compare times that took this path with that loss in mind.
  UTC = FileTimeEpoch().addMSecs(static_cast<int64_t>(FileTime / kTicksPerMSec));
  return UTC.isValid();
}

TFileTime DateTimeToFileTime(const QDateTime& DateTime) {
  // 0 stands for "no time": an invalid date, one before 1601, or one whose tick count would
  // overflow signed 64 bits. The limit is tested before multiplying, so the product cannot
  // overflow. One second after the epoch is 1000 ms and gives 10000000.
  if (!DateTime.isValid()) return 0;
  const int64_t ms = FileTimeEpoch().msecsTo(DateTime.toUTC());
  if (ms < 0 || ms > std::numeric_limits<int64_t>::max() / kTicksPerMSec) return 0;
  return static_cast<TFileTime>(ms) * kTicksPerMSec;
}

QDateTime FileCreationDateTime(const QFileInfo& Info) {
  // File systems without birth times would otherwise report 1601 to every caller.
  const QDateTime birth = Info.birthTime();
  return birth.isValid() ? birth : Info.lastModified();
}

bool GetFileInfos(const QString& Path, TWin32FileAttributeData& Infos) {
  // Cleared first, so a false return leaves zeros in the record and GetFileInfoText can still
  // format it.
  Infos = {};
  if (Path.isEmpty()) return false;
  const QFileInfo fi(Path);
  if (!fi.exists()) return false;
  uint32_t attributes = 0;
  if (fi.isDir()) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (!fi.isWritable()) attributes |= FILE_ATTRIBUTE_READONLY;
  if (fi.isHidden()) attributes |= FILE_ATTRIBUTE_HIDDEN;
  // FILE_ATTRIBUTE_NORMAL is used only when no other flag was set, so it is not combined with
  // them.
  Infos.dwFileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  Infos.ftCreationTime = DateTimeToFileTime(FileCreationDateTime(fi));
  Infos.ftLastAccessTime = DateTimeToFileTime(fi.lastRead());
  Infos.ftLastWriteTime = DateTimeToFileTime(fi.lastModified());
  // Folders are stored with size 0. The size is split into two 32-bit halves: 5368709120 bytes
  // give a high part of 1 and a low part of 1073741824.
  const uint64_t size = fi.isDir() ? 0 : static_cast<uint64_t>(fi.size());
  Infos.nFileSizeHigh = static_cast<uint32_t>(size >> 32);
  Infos.nFileSizeLow = static_cast<uint32_t>(size & 0xFFFFFFFFu);
  return true;
}

QString FileInfosToText(const TWin32FileAttributeData& Infos) {
  // Each part is shown when the record holds it: a time of 0 is a failed query, and the
  // size keeps all 64 bits.
  const auto timeText = [](TFileTime t) {
    QDateTime utc;
    if (t == 0 || !FileTimeToDateTimeUTC(t, utc)) return QStringLiteral("??");
    return DateTimeToStrProgram(utc.toLocalTime());
  };
  // The high half must be widened before the shift; shifting a 32-bit value by 32 is undefined in
  // C++.
  const uint64_t size = (static_cast<uint64_t>(Infos.nFileSizeHigh) << 32) | Infos.nFileSizeLow;
  const QString sizeText = size ? QString::number(size) : QStringLiteral("??");
  return QStringLiteral("Size: ") + sizeText + QStringLiteral(" bytes.") +
         QStringLiteral("   (Created: ") + timeText(Infos.ftCreationTime) +
         QStringLiteral("   Modified: ") + timeText(Infos.ftLastWriteTime) + QLatin1Char(')');
}

bool GetFileInfoText(const QString& Path, TWin32FileAttributeData& Infos, QString& Text) {
  const bool ok = GetFileInfos(Path, Infos);
  Text = FileInfosToText(Infos);
  return ok;
}

int32_t CompareFileTimeTolerant(TFileTime A, TFileTime B) {
  QDateTime a, b;
  // Both counts must convert before the tolerant comparison is tried; otherwise the raw counts
  // decide at the end.
  if (FileTimeToDateTimeUTC(A, a) && FileTimeToDateTimeUTC(B, b)) {
    const QDate da = a.date(), db = b.date();
    const QTime ta = a.time(), tb = b.time();
    // Times in the same minute are equal when their seconds differ by at most 2: 12:00:10 and
    // 12:00:12 give 0, while 12:00:10 and 12:00:13 give -1. The relation is not transitive, since
    // 10, 12 and 14 are equal pairwise in sequence but 10 and 14 are not, so it must not serve as
    // a sort order.
    if (da == db && ta.hour() == tb.hour() && ta.minute() == tb.minute() &&
        std::abs(ta.second() - tb.second()) < 3)
      return 0;
  }
  return A < B ? -1 : (A > B ? 1 : 0);
}

// ---- desktop file associations ----

namespace {

const QString kDefaultApplications = QStringLiteral("Default Applications");
const QString kAddedAssociations = QStringLiteral("Added Associations");
const QString kClassKey = QStringLiteral("X-ORV-ClassName");

QString MimeAppsListPath() { return FileTypeAssociationFolder() + QStringLiteral("/mimeapps.list"); }

QString UserMimeAppsListPath() {
  // This list lies in the user's configuration folder, where desktops keep the user's own choice
  // and look before they read the list in the applications folder that MimeAppsListPath names.
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/mimeapps.list");
}

// Desktop-entry string values escape '\' and line breaks.
QString EscapeValue(const QString& S) {
  // Each input character is mapped once, so a backslash written as part of an escape is not
  // escaped again. UnescapeValue undoes these four escapes.
  QString r;
  for (QChar c : S) {
    if (c == QLatin1Char('\\')) r += QStringLiteral("\\\\");
    else if (c == QLatin1Char('\n')) r += QStringLiteral("\\n");
    else if (c == QLatin1Char('\r')) r += QStringLiteral("\\r");
    else if (c == QLatin1Char('\t')) r += QStringLiteral("\\t");
    else r += c;
  }
  return r;
}

QString UnescapeValue(const QString& S) {
  QString r;
  for (qsizetype i = 0; i < S.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept. After any other backslash the
    // next character is consumed too, and an unknown escape yields just that character.
    if (S[i] != QLatin1Char('\\') || i + 1 == S.size()) {
      r += S[i];
      continue;
    }
    const QChar n = S[++i];
    if (n == QLatin1Char('s')) r += QLatin1Char(' ');
    else if (n == QLatin1Char('n')) r += QLatin1Char('\n');
    else if (n == QLatin1Char('t')) r += QLatin1Char('\t');
    else if (n == QLatin1Char('r')) r += QLatin1Char('\r');
    else r += n;
  }
  return r;
}

// The program as one quoted Exec argument, so no character of its path is taken as a
// field code or a further argument.
QString QuotedExecArgument(const QString& S) {
  QString r = QStringLiteral("\"");
  for (QChar c : S) {
    // This is the inner of two escaping levels: WriteFileTypeAssociation passes the result through
    // EscapeValue, which doubles the backslashes added here. A path /opt/a$b becomes "/opt/a\$b"
    // here and "/opt/a\\$b" in the file. Swapping the two steps would give a different command.
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
        c == QLatin1Char('\\'))
      r += QLatin1Char('\\');
    // A percent sign begins a field code in an Exec line, so a literal one is written twice.
    if (c == QLatin1Char('%')) r += QLatin1Char('%');
    r += c;
  }
  return r + QLatin1Char('"');
}

// A key file of groups and "key=value" lines, edited line by line so every line that is not
// touched (comments, other programs' entries) stays as it was.
class TKeyFile {
 public:
  bool Load(const QString& Path, QString& ErrorText) {
    FLines.clear();
    QFile f(Path);
    // A missing file loads as an empty one and counts as success, so the first Save can create it.
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) {
      ErrorText = QStringLiteral("cannot read ") + Path + QStringLiteral(": ") + f.errorString();
      return false;
    }
    for (const QByteArray& line : f.readAll().split('\n')) FLines.push_back(QString::fromUtf8(line));
    while (!FLines.isEmpty() && FLines.last().isEmpty()) FLines.removeLast();
    return true;
  }

  bool Save(const QString& Path, QString& ErrorText) const {
    QDir().mkpath(QFileInfo(Path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failure leaves
    // the old file in place. commit() also fails after an earlier write error, so the result of
    // write() need not be tested separately.
    QSaveFile f(Path);
    if (!f.open(QIODevice::WriteOnly)) {
      ErrorText = QStringLiteral("cannot write ") + Path + QStringLiteral(": ") + f.errorString();
      return false;
    }
    f.write((FLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!f.commit()) {
      ErrorText = QStringLiteral("cannot write ") + Path + QStringLiteral(": ") + f.errorString();
      return false;
    }
    return true;
  }

  QString Value(const QString& Group, const QString& Key) const {
    const qsizetype i = FindKey(Group, Key);
    // The value starts after the first '=', so later ones belong to it. A missing key and a key
    // with an empty value both give an empty string, and callers cannot tell them apart.
    return i < 0 ? QString() : FLines[i].mid(FLines[i].indexOf(QLatin1Char('=')) + 1).trimmed();
  }

  void SetValue(const QString& Group, const QString& Key, const QString& Value) {
    const QString line = Key + QLatin1Char('=') + Value;
    const qsizetype i = FindKey(Group, Key);
    if (i >= 0) {
      // An existing key is replaced where it stands, which keeps the order of the lines around it.
      FLines[i] = line;
      return;
    }
    qsizetype g = FindGroup(Group);
    if (g < 0) {
      // A blank line sets a new group apart from what is already there; an empty file starts
      // directly with the header.
      if (!FLines.isEmpty()) FLines.push_back(QString());
      FLines.push_back(QLatin1Char('[') + Group + QLatin1Char(']'));
      FLines.push_back(line);
      return;
    }
    // Finds the end of the group and then steps back over its trailing blank lines, so the new key
    // joins the others. With the lines [A], k=1, a blank and [B], end runs to 3, steps back to 2,
    // and the key lands between k=1 and the blank line.
    qsizetype end = g + 1;
    while (end < FLines.size() && !FLines[end].startsWith(QLatin1Char('['))) ++end;
    while (end > g + 1 && FLines[end - 1].trimmed().isEmpty()) --end;
    FLines.insert(end, line);
  }

  void RemoveKey(const QString& Group, const QString& Key) {
    const qsizetype i = FindKey(Group, Key);
    if (i >= 0) FLines.removeAt(i);
  }

 private:
  qsizetype FindGroup(const QString& Group) const {
    const QString header = QLatin1Char('[') + Group + QLatin1Char(']');
    // The first header with this name is used; a second group of the same name further down is not
    // searched.
    for (qsizetype i = 0; i < FLines.size(); ++i)
      if (FLines[i].trimmed() == header) return i;
    return -1;
  }

  qsizetype FindKey(const QString& Group, const QString& Key) const {
    const qsizetype g = FindGroup(Group);
    if (g < 0) return -1;
    // The search stops at the next header, so the same key in a later group is not found or
    // changed. Requiring eq > 0 passes over lines without '=' and lines with nothing before it.
    for (qsizetype i = g + 1; i < FLines.size() && !FLines[i].startsWith(QLatin1Char('[')); ++i) {
      const qsizetype eq = FLines[i].indexOf(QLatin1Char('='));
      if (eq > 0 && FLines[i].left(eq).trimmed() == Key) return i;
    }
    return -1;
  }

  QStringList FLines;
};

// "a.desktop;b.desktop;" -> entries
QStringList DesktopList(const QString& Value) {
  QStringList r;
  for (const QString& s : Value.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    if (!s.trimmed().isEmpty()) r.push_back(s.trimmed());
  return r;
}

QString JoinDesktopList(const QStringList& List) {
  // The closing ';' follows the last entry too; DesktopList skips the empty piece it leaves behind
  // when reading.
  return List.isEmpty() ? QString() : List.join(QLatin1Char(';')) + QLatin1Char(';');
}

// Writes or drops the list value of a key; an emptied list drops the key.
void SetDesktopList(TKeyFile& File, const QString& Group, const QString& Key, const QStringList& List) {
  if (List.isEmpty())
    File.RemoveKey(Group, Key);
  else
    File.SetValue(Group, Key, JoinDesktopList(List));
}

}  // namespace

QString FileTypeAssociationFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/applications");
}

QString FileTypeMimeType(const QString& Ending) {
  const QMimeDatabase db;
  // The ending is looked up as a file name such as "x.wav". The default type covers whatever Qt
  // does not recognise, so using it would tie the program to unrelated files; an own type is named
  // instead. If Qt does not know ".ORV_Warp", the result is "application/x-orv-orv-warp".
  const QList<QMimeType> known = db.mimeTypesForFileName(QStringLiteral("x") + Ending);
  if (!known.isEmpty() && !known.first().isDefault()) return known.first().name();
  QString own = QStringLiteral("application/x-orv-");
  for (QChar c : Ending.mid(Ending.startsWith(QLatin1Char('.')) ? 1 : 0).toLower())
    own += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QLatin1Char('-');
  return own;
}

QString FileTypeDesktopEntryName(const QString& ClassName) {
  QString id;
  for (QChar c : ClassName) {
    // "ORV.lumaVISO server" becomes "ORV.lumaVISO_server.desktop". The mapping is not reversible,
    // since "a b" and "a_b" give the same file, so the true class name is kept inside the entry
    // under kClassKey.
    const bool plain = c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('.') ||
                                             c == QLatin1Char('-') || c == QLatin1Char('_'));
    id += plain ? c : QLatin1Char('_');
  }
  return id + QStringLiteral(".desktop");
}

bool WriteFileTypeAssociation(const TFileTypeDescr& FileType, const QString& ClassName,
                              const QString& ProgramFile, const QString& IconName,
                              QString& ErrorText) {
  ErrorText.clear();
  if (FileType.Ending.isEmpty() || ClassName.isEmpty()) {
    ErrorText = QStringLiteral("no ending or class name");
    return false;
  }
  const QString folder = FileTypeAssociationFolder();
  const QString id = FileTypeDesktopEntryName(ClassName);
  const QString mime = FileTypeMimeType(FileType.Ending);

  QStringList entry = {
      QStringLiteral("[Desktop Entry]"),
      QStringLiteral("Type=Application"),
      QStringLiteral("Name=") + EscapeValue(FileType.Descr),
      QStringLiteral("Exec=") + EscapeValue(QuotedExecArgument(ProgramFile)) + QStringLiteral(" %f"),
      QStringLiteral("MimeType=") + mime + QLatin1Char(';'),
      QStringLiteral("NoDisplay=true"),
      kClassKey + QLatin1Char('=') + EscapeValue(ClassName),
  };
  // Index 3 is the Exec line, so the icon goes in right after Name. A line added to the list above
  // before Exec would shift this position.
  if (!IconName.isEmpty()) entry.insert(3, QStringLiteral("Icon=") + EscapeValue(IconName));
  QDir().mkpath(folder);
  // The entry file is committed before mimeapps.list names it. A failure in between leaves an
  // entry that nothing refers to, not a default that points to a missing file.
  QSaveFile f(folder + QLatin1Char('/') + id);
  if (!f.open(QIODevice::WriteOnly)) {
    ErrorText = QStringLiteral("cannot write ") + f.fileName() + QStringLiteral(": ") + f.errorString();
    return false;
  }
  f.write((entry.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
  if (!f.commit()) {
    ErrorText = QStringLiteral("cannot write ") + f.fileName() + QStringLiteral(": ") + f.errorString();
    return false;
  }

  TKeyFile apps;
  // Loading the present list first keeps the associations of other programs, because Save writes
  // the whole file anew.
  if (!apps.Load(MimeAppsListPath(), ErrorText)) return false;
  apps.SetValue(kDefaultApplications, mime, id);
  QStringList added = DesktopList(apps.Value(kAddedAssociations, mime));
  // Removing the entry before putting it in front keeps a repeated registration from listing it
  // twice and moves it ahead of the other programs.
  added.removeAll(id);
  added.prepend(id);
  SetDesktopList(apps, kAddedAssociations, mime, added);
  return apps.Save(MimeAppsListPath(), ErrorText);
}

bool ReadFileTypeAssociation(const TFileTypeDescr& FileType, QString& LinkedClass,
                             QString& OpenCommand) {
  LinkedClass.clear();
  OpenCommand.clear();
  if (FileType.Ending.isEmpty()) return false;
  TKeyFile apps;
  QString error;
  if (!apps.Load(MimeAppsListPath(), error)) {
    LogEntry(QStringLiteral("ReadFileTypeAssociation: ") + error, true, false, QStringLiteral("Global"));
    return false;
  }
  // The default may be a list of several entries; only the first one is taken as the link.
  const QStringList ids = DesktopList(apps.Value(kDefaultApplications, FileTypeMimeType(FileType.Ending)));
  if (ids.isEmpty()) return false;
  LinkedClass = ids.first();
  TKeyFile entry;
  const QString path = FileTypeAssociationFolder() + QLatin1Char('/') + ids.first();
  // From here on the ending counts as linked, so the result is true even when the entry cannot be
  // found or read. LinkedClass then holds the .desktop file name and OpenCommand stays empty.
  if (!QFileInfo::exists(path) || !entry.Load(path, error)) return true;
  const QString className = UnescapeValue(entry.Value(QStringLiteral("Desktop Entry"), kClassKey));
  if (className.isEmpty()) return true;  // another program's entry
  LinkedClass = className;
  // Only the value escapes are undone. The command keeps its quotes and the trailing %f, so it is
  // not a bare program path.
  OpenCommand = UnescapeValue(entry.Value(QStringLiteral("Desktop Entry"), QStringLiteral("Exec")));
  return true;
}

bool RemoveFileTypeAssociation(const TFileTypeDescr& FileType, const QString& ClassName,
                               QString& ErrorText) {
  ErrorText.clear();
  QString linked, command;
  if (!ReadFileTypeAssociation(FileType, linked, command)) return true;  // nothing to remove
  // For an entry without the class key, linked holds a .desktop file name rather than a class
  // name, so another program's default is left alone here.
  if (CompareTextCI(linked, ClassName) != 0) return true;  // another class owns the ending
  const QString id = FileTypeDesktopEntryName(ClassName);
  const QString mime = FileTypeMimeType(FileType.Ending);
  TKeyFile apps;
  if (!apps.Load(MimeAppsListPath(), ErrorText)) return false;
  // The list is saved without the entry before the entry file is deleted, the reverse of the order
  // used when writing. A failure in between leaves an unused file rather than a default that
  // points nowhere.
  apps.RemoveKey(kDefaultApplications, mime);
  QStringList added = DesktopList(apps.Value(kAddedAssociations, mime));
  added.removeAll(id);
  SetDesktopList(apps, kAddedAssociations, mime, added);
  if (!apps.Save(MimeAppsListPath(), ErrorText)) return false;
  const QString entryPath = FileTypeAssociationFolder() + QLatin1Char('/') + id;
  // An entry file that is already gone counts as success; only a failed deletion is reported.
  if (QFileInfo::exists(entryPath) && !QFile::remove(entryPath)) {
    ErrorText = QStringLiteral("cannot delete ") + entryPath;
    return false;
  }
  return true;
}

bool ClearUserFileTypeChoice(const QString& Ending, QString& ErrorText) {
  ErrorText.clear();
  const QString path = UserMimeAppsListPath();
  if (!QFileInfo::exists(path)) return true;
  TKeyFile apps;
  if (!apps.Load(path, ErrorText)) return false;
  const QString mime = FileTypeMimeType(Ending);
  // Without a stored choice the function ends here, so the user's file is not rewritten for
  // nothing. Otherwise only the default is dropped and the key under "Added Associations" stays.
  if (apps.Value(kDefaultApplications, mime).isEmpty()) return true;
  apps.RemoveKey(kDefaultApplications, mime);
  return apps.Save(path, ErrorText);
}
