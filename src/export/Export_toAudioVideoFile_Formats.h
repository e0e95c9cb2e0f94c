#pragma once
// The export dialog's fixed lists and the rules it shares with the run: format tables, fitting a
// file name's ending, video size and frame rate, the information list and preset file names.

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <span>

struct TMFSubMTFormatsArrayElement {
  const char* Name;
  const char* Description;
};
std::span<const TMFSubMTFormatsArrayElement> ExportAudioFormats();
std::span<const TMFSubMTFormatsArrayElement> ExportVideoFormats();

struct TExportSourceFormat {
  const char* ItemText;
  int32_t Dxgi;
};
std::span<const TExportSourceFormat> ExportSourceFormats();

// The file name with an ending that fits the format (by Name, "H264", "PCM"); names without a row
// stay. Endings are compared whole and without case.
QString CheckFileNameExtensionForMFFormatSubtype(const QString& FileName, const QString& FormatName);

// Walks Items from the last to the first for Text (case ignored); none: -1 when Default < -1,
// else Default.
int FormatTextToItemIndex(const QStringList& Items, const QString& Text, int Default);

// "W x H" as typed: the first two digit runs; Fallback when either is missing or overflows.
QSize ParseVideoSize(const QString& Text, QSize Fallback);
// Each side raised to the next multiple of Alignment (1 or less: unchanged).
QSize AlignVideoSize(QSize Size, int Alignment);
// The frame-rate edit: below 0.01 gives 0.1, above 1000 gives 1000; unreadable text gives Current.
double FpsFromEditText(const QString& Text, double Current);
// Stored rates are clamped to 0.01..1000.
double ClampStoredFps(double Fps);
QString FpsText(double Fps);  // "25.00"

// The information list, newest entry first; a repeated text grows dots and is logged once.
class TExportInformations final {
 public:
  static constexpr int kMaxEntries = 100;
  explicit TExportInformations(std::function<void(const QString&)> Log) : FLog(std::move(Log)) {}
  void AddToInformations(const QString& Text, bool Clear);
  // A new entry: the text with a line break before it.
  void SetInformations(const QString& Text) { AddToInformations(QStringLiteral("\r\n") + Text, false); }
  const QStringList& Entries() const { return FEntries; }

 private:
  std::function<void(const QString&)> FLog;
  QStringList FEntries;
  QString FLastInfoText;
};

// Preset file names: only the preset ending is added or removed, so a name may hold dots.
QString Preset_CalcBaseName(const QString& FileName);
QString Preset_CalcFileName(const QString& Folder, const QString& BaseName);
