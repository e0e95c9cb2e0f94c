/*
 * Holds the fixed format tables and the small text and number rules that the export dialog and its
 * run both need. The tables are constant and handed out as spans, so callers index the same rows
 * that filled their lists. The parsing functions keep no state: unreadable input comes back
 * unchanged or as the caller's fallback, and nothing is thrown or reported. TExportInformations is
 * the one part with state, a capped list plus the last logged line. The two preset functions are a
 * pair, the path builder running its input through the base-name one first.
 */
#include "export/Export_toAudioVideoFile_Formats.h"

#include <QFileInfo>

#include <limits>

namespace {

// Row order matters: Button_OKClick uses the codec box's current index directly as an index into
// this table, so rows and box items must stay in step. The same holds for kVideo.
constexpr TMFSubMTFormatsArrayElement kAudio[] = {
    {"PCM", "PCM Pulse Code Modulated"},
    {"PCM_HDCP", "PCM HDCP"},
    {"LPCM", "LPCM"},
    {"Float", "Float"},
    {"Float_SpatialObjects", "Float SpatialObjects"},
    {"MP3", "MP3"},
    {"MPEG", "MPEG"},
    {"AAC", "AAC"},
    {"AAC_HDCP", "AAC HDCP"},
    {"FLAC", "FLAC"},
    {"Opus", "Opus"},
    {"Dolby_AC3", "Dolby_AC3"},
    {"Dolby_AC3_SPDIF", "Dolby_AC3 SPDIF"},
    {"Dolby_AC3_HDCP", "Dolby_AC3 HDCP"},
    {"WMAudioV8", "Windows Media Audio 8"},
    {"WMAudioV9", "Windows Media Audio 9"},
    {"WMAudio_Lossless", "Windows Media Audio Lossless"},
};

constexpr TMFSubMTFormatsArrayElement kVideo[] = {
    {"NV12", "NV12"},       {"YUY2", "YUY2"},         {"P016", "P016"},
    {"WMV1", "Windows Media Video1"}, {"WMV2", "Windows Media Video2"}, {"WMV3", "Windows Media Video3"},
    {"H264", "H264"},       {"H264_ES", "H264_ES"},   {"H264_HDCP", "H264_HDCP"},
    {"H265", "H265"},       {"HEVC", "HEVC"},         {"HEVC_ES", "HEVC_ES"},
    {"RGB8", "RGB8"},       {"RGB24", "RGB24"},       {"RGB32", "RGB32"},
    {"ARGB32", "ARGB32"},
};

constexpr TExportSourceFormat kSources[] = {
    {"BGRA8UN", 87}, {"BGRX8UN", 88}, {"RGB10A2UN", 24}, {"NV12", 103}, {"YUY2", 107}, {"P016", 105},
};

struct TEndingsRow {
  const char* Format;
  const char* Endings;  // preferred first
};
// Formats without a row, such as AAC or FLAC, leave the typed ending alone.
constexpr TEndingsRow kEndings[] = {
    {"YUY2", ".avi .mp4 .wmv"}, {"H264", ".mp4"},  {"H265", ".mp4"},  {"HEVC", ".avi"},
    {"MPEG2", ".avi .mp4 .wmv"}, {"WMV1", ".wmv"}, {"WMV2", ".wmv"},  {"WMV3", ".wmv"},
    {"WVC1", ".wmv"},           {"PCM", ".wav"},   {"MP3", ".mp3"},   {"MPEG", ".mp3 .wav .wmv"},
    {"WMAudioV8", ".wma"},      {"WMAudioV9", ".wma"}, {"WMAudio_Lossless", ".wma"}, {"WMASPDIF", ".wma"},
};

}  // namespace

std::span<const TMFSubMTFormatsArrayElement> ExportAudioFormats() { return kAudio; }
std::span<const TMFSubMTFormatsArrayElement> ExportVideoFormats() { return kVideo; }
std::span<const TExportSourceFormat> ExportSourceFormats() { return kSources; }

QString CheckFileNameExtensionForMFFormatSubtype(const QString& FileName, const QString& FormatName) {
  if (FileName.isEmpty()) return FileName;
  const QFileInfo info(FileName);
  const QString name = info.fileName();
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  // A name without a dot has no ending to exchange, so none is added. Only the file name is
  // searched, so a dot in a folder name does not count.
  if (dot < 0) return FileName;
  const QString ending = name.mid(dot);
  for (const TEndingsRow& r : kEndings) {
    if (FormatName != QLatin1String(r.Format)) continue;
    const QStringList endings = QString::fromLatin1(r.Endings).split(QLatin1Char(' '));
    // Any listed ending is kept as typed: for MPEG, "a.WAV" stays, while "a.mp4" becomes "a.mp3",
    // the first in the row.
    for (const QString& e : endings)
      if (e.compare(ending, Qt::CaseInsensitive) == 0) return FileName;
    // Cutting from the full string keeps the folder part exactly as it was written.
    return FileName.left(FileName.size() - ending.size()) + endings.first();
  }
  return FileName;
}

int FormatTextToItemIndex(const QStringList& Items, const QString& Text, int Default) {
  // Running backwards makes the last of several equal items win.
  for (int i = int(Items.size()) - 1; i >= 0; --i)
    if (Items[i].compare(Text, Qt::CaseInsensitive) == 0) return i;
  return Default < -1 ? -1 : Default;
}

QSize ParseVideoSize(const QString& Text, QSize Fallback) {
  int at = 0;
  auto nextNumber = [&](int& Out) {
    while (at < Text.size() && !Text[at].isDigit()) ++at;
    // A run of digits that is empty or too big for an int fails here, and the caller then gets the
    // whole Fallback, never one typed side mixed with one fallback side.
    const int start = at;
    while (at < Text.size() && Text[at].isDigit()) ++at;
    bool ok = false;
    Out = Text.mid(start, at - start).toInt(&ok);
    return ok && at > start;
  };
  int w = 0, h = 0;
  if (!nextNumber(w) || !nextNumber(h)) return Fallback;
  return {w, h};
}

QSize AlignVideoSize(QSize Size, int Alignment) {
  if (Alignment <= 1) return Size;
  // Rounds up in 64 bits so that the sum cannot overflow: with 16, 1080 gives 1095 / 16 = 68, so
  // 1088, while 1920 stays 1920.
  auto up = [Alignment](int v) { return int((int64_t(v) + Alignment - 1) / Alignment * Alignment); };
  return {up(Size.width()), up(Size.height())};
}

double FpsFromEditText(const QString& Text, double Current) {
  bool ok = false;
  double v = Text.trimmed().toDouble(&ok);  // QString::toDouble reads '.' whatever the locale
  // Current passes through the same limits below as a typed value.
  if (!ok) v = Current;
  if (v < 0.01) return 0.1;
  if (v > 1000) return 1000;
  return v;
}

double ClampStoredFps(double Fps) { return Fps < 0.01 ? 0.01 : Fps > 1000 ? 1000 : Fps; }

QString FpsText(double Fps) { return QString::number(Fps, 'f', 2); }

void TExportInformations::AddToInformations(const QString& Text, bool Clear) {
  if (Clear) {
    FEntries.clear();
  } else {
    // Tests the beginning rather than equality because the entry may already carry dots from
    // earlier repeats: "Wait", "Wait.", "Wait..".
    if (!FEntries.isEmpty() && FEntries.first().startsWith(Text))
      FEntries.first() += QLatin1Char('.');
    else if (Text.startsWith(QLatin1String("\r\n")) || FEntries.isEmpty())
      FEntries.prepend(Text);
    else
      FEntries.first() += Text;
    while (FEntries.size() > kMaxEntries) FEntries.removeLast();
  }
  // Line breaks become blanks so that one entry stays one log line.
  QString logged = Text;
  logged.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (logged.compare(FLastInfoText, Qt::CaseInsensitive) != 0) {
    FLastInfoText = logged;
    if (FLog) FLog(logged);
  }
}

namespace {
const QLatin1String kPresetEnding(".ORV_AVExport_Preset");
}

QString Preset_CalcBaseName(const QString& FileName) {
  QString name = QFileInfo(FileName).fileName();
  // Only this ending goes, so "Live 2.5" keeps its ".5".
  if (name.endsWith(kPresetEnding, Qt::CaseInsensitive)) name.chop(kPresetEnding.size());
  return name;
}

QString Preset_CalcFileName(const QString& Folder, const QString& BaseName) {
  if (BaseName.isEmpty()) return Folder;
  QString dir = Folder;
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  // Going through the base name drops any folder in BaseName and keeps an ending already there
  // from being doubled.
  return dir + Preset_CalcBaseName(BaseName) + kPresetEnding;
}
