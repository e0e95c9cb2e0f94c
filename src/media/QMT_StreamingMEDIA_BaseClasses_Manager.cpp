/*
 * Keeps the process-wide catalogue of media filters: which exist, which are switched off, which
 * serve as sources or splitters, and which are the defaults. At start the registry is compared
 * with cached text files; when they differ, the permitted filters are created one by one to sort
 * out those that fail or take too long. Lookups use name lists whose numbers are positions in an
 * enumerator, so reading a category again makes its old lists worthless. FDSAccessCS guards the
 * catalogue, while the registered media descriptions have a lock of their own. Graph builders pass
 * one after another through a timed gate.
 */
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "media/QMT_ElementSettings.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Player.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Hooks.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/Global_StartupManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// COM's second success code: the call did not fail, but did nothing.
constexpr int32_t S_FALSE_ = 1;
// A filter whose creation takes this many milliseconds or more goes to the unused list.
constexpr int64_t kSlowFilterMs = 20000;
const QString kSection = QStringLiteral("Global Settings");

std::mutex gClockLock;
std::function<int64_t()> gClock;
// Null before start-up and again after shutdown, so users of it must check.
TGlobal_streamingMEDIAObjectsManager* gManager = nullptr;

int64_t ScanClock() {
  std::function<int64_t()> c;
  {
    std::scoped_lock l(gClockLock);
    // Copied under the lock and called without it, so a clock function may itself install another
    // clock.
    c = gClock;
  }
  return c ? c() : GetGlobalMSecClock();
}

// Text must be written in lower case, since it is compared with a lowered name. AtStart limits the
// match to the beginning of the name.
struct TFragment {
  const char* Text;
  bool AtStart;
};
// Prefix entries spare names that merely contain the word: "BDA Tuner" is refused by "bda ", "My
// BDA Tuner" is not. The others match anywhere in the name.
constexpr TFragment kForbidden[] = {
    {"av stumpfl", false}, {"mobjects", false}, {"orbnsvsource", false}, {"photo story source filter", false},
    {"screen capture filter", false}, {"bda ", true}, {"bda-", true}, {"wmt ", true}, {"avi_renderer", false},
    {"vbi surface", false}, {"audio source", false}, {"i-media", false}, {"sigma realmagic", false},
    {"nvidia cd audio reader", false}, {"pp ces", false}, {"editing", false}, {"slideshow", false},
    {"declicker", false}, {"buffer", false}, {"creative ac3 source", false}};

// Consulted only when a caller asks for the export check. Entries are lowered before the
// comparison and match as part of a name, so "CyberLink DDR" also covers "CyberLink DDR 2".
constexpr const char* kExportTable[] = {
    "CyberLink AudAna Filter", "CyberLink Audio Commercial Cut Analyzer", "CyberLink Audio Decoder",
    "CyberLink Audio Effect", "CyberLink Audio Effect (PCM45)", "CyberLink Audio Effect (PLAYMV)",
    "CyberLink Audio Noise Reduction", "CyberLink Audio Null Renderer Filter", "CyberLink Audio Resampler",
    "CyberLink Audio Spectrum Analyzer (PLAYMV)", "CyberLink Audio Spectrum Analyzer(HomeNetwork)",
    "CyberLink Audio Wizard (PMV)", "CyberLink AudioCD Filter", "CyberLink AVI Audio Time Regulator",
    "Cyberlink Byte Counter Filter", "CyberLink DDR", "CyberLink Demultiplexer", "CyberLink Double Pin Tee",
    "Cyberlink Dump Dispatch Filter", "Cyberlink Dump Filter", "CyberLink DV Buffer", "CyberLink DV Dump Filter",
    "CyberLink DV Filter", "CyberLink DV Reader Filter", "CyberLink DVD Navigator (PCM45)",
    "CyberLink DVD Navigator (PLAYMV)", "CyberLink DVSD Modifier", "CyberLink Editing Service 3.0 (Source)",
    "CyberLink Frame Parser", "Cyberlink Gate Filter", "CyberLink Line21 Decoder (PLAYMV)",
    "CyberLink Line21 Decoder Filter (PCM45)", "CyberLink Load Image Filter", "CyberLink MP3 Wrapper-PCM",
    "CyberLink MPEG Decoder", "CyberLink MPEG Muxer", "CyberLink MPEG Splitter", "CyberLink Push-Mode CLStream",
    "Cyberlink Scene Detect Filter", "CyberLink SnapShot Filter", "CyberLink SnapShotTIP Filter",
    "CyberLink Stamp Effect", "Cyberlink Streamming Filter", "Cyberlink Sub-Picture Filter",
    "Cyberlink SubTitle (PMV)", "Cyberlink SubTitle Importor (PCM45)", "CyberLink TimeStretch Filter",
    "CyberLink TL MPEG Splitter", "CyberLink TL MPEG-1 Splitter", "CyberLink TL MPEG-2 Splitter",
    "Cyberlink TS Information", "CyberLink VAudAna Filter", "CyberLink VidAna Filter", "CyberLink Video Effect",
    "Cyberlink Video Regulator", "CyberLink Video Stabilizer", "CyberLink Video/SP Decoder",
    "CyberLink WMV/WMA Demultiplexer", "CyberLink YUY2 DeInterlace", "CyberLink YUY2 Sub-Sampling",
    "Hauppauge Now/Next", "Hauppauge PSI Parser", "Hauppauge Simulated Stereo", "Hauppauge Subtitles",
    "Hauppauge WinTV File Reader", "Hauppauge WinTV File Writer", "Hauppauge WinTV MPEG Splitter",
    "Hauppauge WinTV MPEG2 Muxer", "Hauppauge WinTV SnapShot"};

// ASCII letters only, as the system lowers names.
QString AsciiLower(const QString& S) {
  // Letters outside A to Z keep their case: "ÄB" becomes "Äb".
  QString out = S;
  for (QChar& c : out)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  return out;
}

QString ConfigFile(const QString& Name) { return QDir(ConfigurationFolder).filePath(Name); }

// Lines of a list file in the system's 8-bit code page; empty when missing.
QStringList ReadLines(const QString& Path, bool* Exists = nullptr) {
  QFile f(Path);
  if (Exists) *Exists = f.exists();
  // A file that exists but can't be opened gives an empty list too; only Exists tells the two
  // cases apart.
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList out;
  // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty rest. The loop cuts the CR, and the rest is
  // dropped after it. Blank lines in the middle stay.
  for (QByteArray line : f.readAll().split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    out << QString::fromLocal8Bit(line);
  }
  if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();  // the CR LF after the last line
  return out;
}

// Returns false so that a caller can log and fail in one return statement.
bool WriteFailed(const QString& Path, const QString& Error) {
  StreamingMediaManagerLog(QStringLiteral("Cannot write \"") + Path + QStringLiteral("\": ") + Error);
  return false;
}

// Whole or nothing: a failed write leaves the old file.
bool WriteLines(const QString& Path, const QStringList& Lines) {
  QByteArray bytes;
  for (const QString& l : Lines) bytes += l.toLocal8Bit() + "\r\n";
  QSaveFile f(Path);
  // The commit comes last and only after a complete write: until then the new bytes sit in a
  // temporary file, which is discarded when the function returns without it.
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) return WriteFailed(Path, f.errorString());
  return true;
}

// The name of the filter being created, alone in a small file rewritten in place: a creation
// that ends the process leaves it there for the next start, and the sorted list is written only
// when it changes (a rewrite of the whole list per filter cost most of a scan).
class TFilterInFlight {
 public:
  // Unbuffered, so that a name has left the process before the filter is created; a buffered one
  // would be lost with the process. If the file can't be opened, the scan runs on without this
  // record.
  explicit TFilterInFlight(const QString& Path) : FFile(Path) {
    if (!FFile.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) WriteFailed(Path, FFile.errorString());
  }
  // Runs on every orderly end of the scan, so the file survives only when the process ends in the
  // middle.
  ~TFilterInFlight() {
    FFile.close();
    FFile.remove();
  }
  void Set(const QString& Name) {
    if (!FFile.isOpen()) return;
    const QByteArray bytes = Name.toLocal8Bit() + "\r\n";
    // The new name is written over the old one before the length is cut, so the file is never
    // empty in between. "Foo\r\n" after a 12-byte line overwrites five bytes, and the resize drops
    // the other seven.
    if (!FFile.seek(0) || FFile.write(bytes) != bytes.size() || !FFile.resize(bytes.size()))
      WriteFailed(FFile.fileName(), FFile.errorString());
  }

 private:
  QFile FFile;
};

QString InFlightFile() { return ConfigFile(QStringLiteral("Unused_Codecs_InFlight.txt")); }

// Stable, so filters with equal names stay in the order of their indices and a lookup finds the
// lowest one.
void SortByName(TIndexedNames& L) {
  std::stable_sort(L.begin(), L.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
}

int32_t FindName(const TIndexedNames& L, const QString& Name) {
  // L must be sorted by SortByName, whose comparison this search repeats. The match is exact, case
  // included, and the first of several equal names wins.
  const auto it = std::lower_bound(L.begin(), L.end(), Name, [](const auto& E, const QString& N) { return E.first < N; });
  return it != L.end() && it->first == Name ? it->second : -1;
}

// The name of every filter with its index, sorted by name.
void FillNameList(const TSysDevEnum& E, TIndexedNames& Names) {
  Names.clear();
  // The index is stored with the name before the sort, so it still gives the position in E
  // afterwards.
  for (int32_t i = 0; i < E.CountFilters(); ++i) Names.emplace_back(E.FilterFriendlyName(i), i);
  SortByName(Names);
}

// The cached long names, one a line, against the registry's, in order and ignoring case. The
// bytes are compared first: a start from the cache makes no text of a name that is unchanged.
bool SameNamesAsCached(const QByteArray& Bytes, const TSysDevEnum& E) {
  // Counts the registry's filters while at walks through the cached bytes: line i must name filter
  // i, because the cached source and splitter files refer to filters by position.
  int32_t i = 0;
  qsizetype at = 0;
  while (at < Bytes.size()) {
    qsizetype end = Bytes.indexOf('\n', at);
    // A last line without a line feed still counts.
    if (end < 0) end = Bytes.size();
    QByteArrayView line(Bytes.constData() + at, end - at);
    if (line.endsWith('\r')) line.chop(1);
    at = end + 1;
    // More cached lines than filters: something was removed.
    if (i >= E.CountFilters()) return false;
    const char* name = E.Entry(i++)->RawFriendlyName();
    if (line == QByteArrayView(name)) continue;
    // Reached only when the bytes differ; a change of case alone keeps the cache usable.
    if (QString::fromLocal8Bit(line).compare(QString::fromUtf8(name), Qt::CaseInsensitive) != 0) return false;
  }
  // Fewer cached lines than filters means something was added. With three matching lines and four
  // filters i ends at 3, and the cache is refused.
  return i == E.CountFilters();
}

TIndexedNames IndexedLines(const QStringList& Lines) {
  TIndexedNames out;
  for (const QString& l : Lines) {
    bool ok = false;
    // The first eight characters are the number, the rest is the name: "00000012Foo" gives index
    // 12 and "Foo". An unreadable number gives -1, which ValidIndex refuses.
    const int32_t index = l.left(8).toInt(&ok);
    out.emplace_back(l.mid(8, 1000), ok ? index : -1);
  }
  return out;
}

QStringList IndexLines(const TIndexedNames& L) {
  QStringList out;
  // Pads with zeros to the eight characters that IndexedLines cuts off: 12 becomes "00000012".
  for (const auto& [name, index] : L) out << QString::asprintf("%.8d", index) + name;
  return out;
}

}  // namespace

QStringList MediaFileDialogFilters(const TFileTypeDescrArray& Types) {
  // The table's group row has no ending: a bare "*" would make the first filter show every file.
  QStringList all;
  QStringList out;
  // Every non-empty ending joins the common filter, but only types marked as streaming media get a
  // line of their own. ".avi" described as "AVI video" gives "AVI video (*.avi)".
  for (const TFileTypeDescr& t : Types) {
    if (t.Ending.isEmpty()) continue;
    all << QStringLiteral("*") + t.Ending;
    if (t.Attributes.Contains(ftaIsStreamingMedia))
      out << t.Descr + QStringLiteral(" (*") + t.Ending + QStringLiteral(")");
  }
  // Without any ending there would be a common filter with empty brackets, so the list stays
  // empty.
  if (all.isEmpty()) return {};
  out.prepend(QStringLiteral("streamingMEDIA files (*.avi, *.wmv ...) (") + all.join(QLatin1Char(' ')) + QStringLiteral(")"));
  return out;
}

QStringList CatalogueMediaFileDialogFilters() {
  // Before start-up and after shutdown there is no manager, and the list is empty.
  const TGlobal_streamingMEDIAObjectsManager* m = GlobalStreamingMediaObjectsManager();
  return m ? m->OpenDialog_MediaFile() : QStringList();
}

void StreamingMediaManagerLog(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("streamingMEDIA Manager")); }

void SetFilterScanClock(std::function<int64_t()> Clock) {
  std::scoped_lock l(gClockLock);
  // An empty function brings back the program's own millisecond clock.
  gClock = std::move(Clock);
}

// The four enumerators start without reading anything, so the registry is walked once, in
// UpdateFromDirectShow, and capture devices are not looked for until someone asks. The steps in
// the body build on each other: the unused names, then the filter lists, then the defaults.
TGlobal_streamingMEDIAObjectsManager::TGlobal_streamingMEDIAObjectsManager()
    : FDevEnum_DirectShowFilters(MediaCategories::CLSID_LegacyAmFilterCategory, false),
      FDevEnum_CaptureDevices(MediaCategories::CLSID_VideoInputDeviceCategory, false),
      FDevEnum_VideoCodecs(MediaCategories::CLSID_VideoCompressorCategory, false),
      FDevEnum_AudioCodecs(MediaCategories::CLSID_AudioCompressorCategory, false) {
  EnsureGStreamer();
  // An older program kept the list beside itself; the Configuration folder's copy wins.
  const QString program = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  const QString old = program.isEmpty() ? QString() : QDir(program).filePath(QStringLiteral("Unused_Codecs.txt"));
  if (!old.isEmpty() && QFile::exists(old) && !QFile::exists(ConfigFile(QStringLiteral("Unused_Codecs.txt"))))
    QFile::rename(old, ConfigFile(QStringLiteral("Unused_Codecs.txt")));
  LoadUnusedFilters();
  // The unused names must be loaded by now, since a scan skips the filters on that list; otherwise
  // a filter that ended the last run would be created again.
  UpdateFromDirectShow(false);
  FOpenDialog_MediaFile = MediaFileDialogFilters(StreamingMediaFileTypes);
  // The keep-open decoder has no counterpart here; its file name still round-trips.
  FOpenedDivXFileName = GlobalSettings_ReadString(kSection, QStringLiteral("KeepOpenedDivX6FileName"), QString());
  // Needs the finished filter lists: each default is looked up by name and created once as a
  // check.
  SetDefault_SourceCodec(GlobalSettings_ReadString(kSection, QStringLiteral("Default_SourceCodec"), QString()));
  SetDefault_AudioCodec(GlobalSettings_ReadString(kSection, QStringLiteral("Default_AudioCodec"), QString()));
  SetDefault_VideoCodec(GlobalSettings_ReadString(kSection, QStringLiteral("Default_VideoCodec"), QString()));
}

TGlobal_streamingMEDIAObjectsManager::~TGlobal_streamingMEDIAObjectsManager() { FreeReleasedStreamingMediaObjects(true); }

// Must run before the manager is deleted, since the destructor saves nothing. Names added without
// an instant save reach the disk here at the latest.
void TGlobal_streamingMEDIAObjectsManager::BeforeShutDown() {
  GlobalSettings_WriteString(kSection, QStringLiteral("KeepOpenedDivX6FileName"), FOpenedDivXFileName);
  SaveUnusedFilters();
  GlobalSettings_WriteString(kSection, QStringLiteral("Default_SourceCodec"), GetDefault_SourceCodecName());
  GlobalSettings_WriteString(kSection, QStringLiteral("Default_AudioCodec"), GetDefault_AudioCodecName());
  GlobalSettings_WriteString(kSection, QStringLiteral("Default_VideoCodec"), GetDefault_VideoCodecName());
}

// ---- switched-off filters ----

void TGlobal_streamingMEDIAObjectsManager::LoadUnusedFilters() {
  FUnusedFilters.clear();
  // Blank lines and repeats that differ only in case are dropped, so a list edited by hand is
  // accepted.
  for (const QString& n : ReadLines(ConfigFile(QStringLiteral("Unused_Codecs.txt"))))
    if (!n.isEmpty() && !FUnusedFilters.contains(n, Qt::CaseInsensitive)) FUnusedFilters << n;
  FUnusedFilters.sort(Qt::CaseInsensitive);
  // A name still in flight is a filter whose creation ended the last run.
  const QStringList inFlight = ReadLines(InFlightFile());
  if (!inFlight.isEmpty() && !inFlight.first().isEmpty()) {
    StreamingMediaManagerLog(QStringLiteral("Creating filter [") + inFlight.first() +
                             QStringLiteral("] ended the last run: Added to \"Unused filters\"..."));
    // Saved at once, because the file that holds the name is removed next. The other way round, a
    // sudden end between the two steps would forget the filter.
    AddToUnusedFilters(inFlight.first(), true);
  }
  QFile::remove(InFlightFile());
}

// Takes no lock of its own: the methods that change the list call it while they still hold
// FDSAccessCS. A failed write is logged and otherwise ignored.
void TGlobal_streamingMEDIAObjectsManager::SaveUnusedFilters() {
  WriteLines(ConfigFile(QStringLiteral("Unused_Codecs.txt")), FUnusedFilters);
}

QStringList TGlobal_streamingMEDIAObjectsManager::UnusedFilters() const {
  std::scoped_lock l(FDSAccessCS);
  // A copy, so the caller can walk it while another thread changes the list.
  return FUnusedFilters;
}

// With SaveListInstantly false the name is held in memory only. The scan uses this to collect
// several names and write the file once.
void TGlobal_streamingMEDIAObjectsManager::AddToUnusedFilters(const QString& FilterName, bool SaveListInstantly) {
  if (FilterName.isEmpty()) return;
  std::scoped_lock l(FDSAccessCS);
  // A name that is already there in another case keeps its old spelling.
  if (!FUnusedFilters.contains(FilterName, Qt::CaseInsensitive)) {
    FUnusedFilters << FilterName;
    FUnusedFilters.sort(Qt::CaseInsensitive);
  }
  if (SaveListInstantly) SaveUnusedFilters();
}

void TGlobal_streamingMEDIAObjectsManager::RemoveFromUnusedFilters(const QString& FilterName, bool SaveListInstantly) {
  if (FilterName.isEmpty()) return;
  std::scoped_lock l(FDSAccessCS);
  // Removes the name in whatever case it was stored.
  FUnusedFilters.removeIf([&](const QString& n) { return n.compare(FilterName, Qt::CaseInsensitive) == 0; });
  if (SaveListInstantly) SaveUnusedFilters();
}

// Replaces the whole list and saves it at once. Blank names and repeats are dropped and the rest
// is sorted, so the caller's order is not kept.
void TGlobal_streamingMEDIAObjectsManager::SetUnusedFilters(const QStringList& Value) {
  std::scoped_lock l(FDSAccessCS);
  FUnusedFilters.clear();
  for (const QString& n : Value)
    if (!n.isEmpty() && !FUnusedFilters.contains(n, Qt::CaseInsensitive)) FUnusedFilters << n;
  FUnusedFilters.sort(Qt::CaseInsensitive);
  SaveUnusedFilters();
}

// Refuses a name by three tests: the fixed fragments, the user's unused list and, on request, the
// export table. An empty name passes all of them, so callers check for that themselves.
bool TGlobal_streamingMEDIAObjectsManager::IsNotForbiddenFilter(const QString& FilterName,
                                                                 bool CheckForNonUsableExportFilters) const {
  const QString lower = AsciiLower(FilterName);
  for (const TFragment& f : kForbidden) {
    const QString t = QString::fromLatin1(f.Text);
    if (f.AtStart ? lower.startsWith(t) : lower.contains(t)) return false;
  }
  {
    // Held for this one test only, as the tables around it never change.
    std::scoped_lock l(FDSAccessCS);
    if (FUnusedFilters.contains(FilterName, Qt::CaseInsensitive)) return false;
  }
  // "Cyberlink Dump Filter" passes the tests above unless the user switched it off, and is refused
  // only when an export filter is wanted.
  if (CheckForNonUsableExportFilters)
    for (const char* e : kExportTable)
      if (lower.contains(AsciiLower(QString::fromLatin1(e)))) return false;
  return true;
}

// ---- the scan ----

void TGlobal_streamingMEDIAObjectsManager::UpdateFromDirectShow(bool Refresh) {
  // Held through the whole scan, so other threads wait until the lists are complete. The calls
  // below take the same lock again on this thread, so it has to be a recursive one.
  std::scoped_lock l(FDSAccessCS);
  FDevEnum_DirectShowFilters.SelectGUIDCategory(MediaCategories::CLSID_LegacyAmFilterCategory);
  // The new list may have shifted the positions. Capture devices and codecs are therefore marked
  // as unread and read again on their next use.
  FCaptureDevicesRead = false;
  FCodecsRead = false;
  // Looks up where each category stands in the enumerator's table, so reordering that table needs
  // no change here.
  for (int32_t i = 0; i < TSysDevEnum::CountCategories(); ++i) {
    const TGUID g = TSysDevEnum::CategoryGUID(i);
    using namespace MediaCategories;
    if (g == CLSID_LegacyAmFilterCategory) FCategoryIndex_DevEnum_DirectShowFilters = i;
    if (g == CLSID_VideoInputDeviceCategory) FCategoryIndex_DevEnum_CaptureDevices = i;
    if (g == AM_KSCATEGORY_CROSSBAR) FCategoryIndex_DevEnum_Crossbars = i;
    if (g == CLSID_VideoCompressorCategory) FCategoryIndex_DevEnum_VideoCodecs = i;
    if (g == CLSID_AudioCompressorCategory) FCategoryIndex_DevEnum_AudioCodecs = i;
  }
  // The scan appends to both lists, so leftovers of an earlier run would show up twice.
  FSourceFilters_DSFilters.clear();
  FSplitterFilters_DSFilters.clear();
  // A refresh skips the cache even when it still matches.
  if (Refresh || !LoadFromCache()) {
    ScanFilters();
    WriteCache();
  }
  // Sorted after the cache is written, so the files keep the order of the scan and both ways end
  // with the same sorted lists.
  SortByName(FSourceFilters_DSFilters);
  SortByName(FSplitterFilters_DSFilters);
  RebuildNameLists();
}

bool TGlobal_streamingMEDIAObjectsManager::LoadFromCache() {
  const QString filters = ConfigFile(QStringLiteral("CurrentFilters.txt"));
  const QString sources = ConfigFile(QStringLiteral("CurrentSources.txt"));
  const QString splitters = ConfigFile(QStringLiteral("CurrentSplitters.txt"));
  // All three files are needed: the names prove that the positions still hold, the other two
  // contain the positions.
  if (!QFile::exists(filters) || !QFile::exists(sources) || !QFile::exists(splitters)) return false;
  StreamingMediaManagerLog(QStringLiteral("Loading filters..."));
  QFile f(filters);
  // A filter added, removed or renamed shifts or changes a line and returns false here, before any
  // stored index is used.
  if (!f.open(QIODevice::ReadOnly) || !SameNamesAsCached(f.readAll(), FDevEnum_DirectShowFilters)) return false;
  FSourceFilters_DSFilters = IndexedLines(ReadLines(sources));
  FSplitterFilters_DSFilters = IndexedLines(ReadLines(splitters));
  StreamingMediaManagerLog(QStringLiteral("Loading filters OK"));
  return true;
}

void TGlobal_streamingMEDIAObjectsManager::ScanFilters() {
  FSavedList_DirectShowFilters.clear();
  const TSysDevEnum& e = FDevEnum_DirectShowFilters;
  bool switchedOff = false;
  {
    TFilterInFlight inFlight(InFlightFile());
    for (int32_t i = 0; i < e.CountFilters(); ++i) {
      // Declared outside the try block so that the handler still knows which filter failed.
      QString name;
      try {
        const TSysDevEnumEntry& entry = *e.Entry(i);
        name = entry.FriendlyName();
        // Noted before the skip below, so refused filters have their line too. The cache check
        // compares line i with filter i and would fail at the next start if one were left out.
        FSavedList_DirectShowFilters << name;
        if (name.isEmpty() || !IsNotForbiddenFilter(name, false)) continue;
        StreamingMediaManagerLog(QStringLiteral("Scanning filters [") + name + QStringLiteral("]..."));
        // On disk before the creation: a filter that ends the process stays off next start.
        inFlight.Set(name);
        int64_t t0 = ScanClock();
        const gstown::TElement filter = e.GetBaseFilter(i);
        if (filter) {
          const QString klass = entry.Klass();
          // A class text such as "Codec/Demuxer" makes a splitter. The source test below is
          // independent, so one filter can land in both lists.
          if (klass.contains(QLatin1String("Demuxer")) || klass.contains(QLatin1String("Parser"))) {
            StreamingMediaManagerLog(QStringLiteral("Adding splitter-filter: ") + name);
            FSplitterFilters_DSFilters.emplace_back(name, i);
          }
          if (entry.UriSource()) {
            StreamingMediaManagerLog(QStringLiteral("Adding source-filter: ") + name);
            FSourceFilters_DSFilters.emplace_back(name, i);
          }
        } else {
          StreamingMediaManagerLog(QStringLiteral("GetBaseFilter(%1, [").arg(i) + name +
                                   QStringLiteral("]) FAILED: Added to \"Unused filters\"..."));
        }
        // Switched off when creation failed, when the clock read 0 at the start, or when 20
        // seconds passed. From a start at 5000, a reading of 24999 keeps the filter and 25000
        // switches it off. A slow filter remains in the lists filled above, but
        // IsNotForbiddenFilter refuses it from now on.
        if (!filter || t0 == 0 || ScanClock() - t0 >= kSlowFilterMs) {
          AddToUnusedFilters(name, false);
          switchedOff = true;
        }
      } catch (const std::exception& ex) {
        StreamingMediaManagerLog(QStringLiteral("Filter(%1) Exception[").arg(i) + QString::fromUtf8(ex.what()) +
                                 QStringLiteral("]..."));
        // The name is empty when reading it was what threw; then there is nothing to switch off.
        if (!name.isEmpty()) {
          AddToUnusedFilters(name, false);
          switchedOff = true;
        }
      }
    }
    // The list on disk before the name in flight goes.
    if (switchedOff) {
      // One write for all names collected in the loop.
      std::scoped_lock l(FDSAccessCS);
      SaveUnusedFilters();
    }
  }
}

void TGlobal_streamingMEDIAObjectsManager::WriteCache() {
  // An unwritable Configuration folder costs a scan at the next start, never this start.
  const bool ok = WriteLines(ConfigFile(QStringLiteral("CurrentFilters.txt")), FSavedList_DirectShowFilters) &&
                  WriteLines(ConfigFile(QStringLiteral("CurrentSplitters.txt")), IndexLines(FSplitterFilters_DSFilters)) &&
                  WriteLines(ConfigFile(QStringLiteral("CurrentSources.txt")), IndexLines(FSourceFilters_DSFilters));
  // LoadFromCache insists on this file, so removing it keeps a half-written set from pairing new
  // names with old positions. The writes stop at the first failure, so this file may already be
  // new while the other two are old.
  if (!ok) QFile::remove(ConfigFile(QStringLiteral("CurrentFilters.txt")));
  StreamingMediaManagerLog(ok ? QStringLiteral("Scanning filters OK")
                              : QStringLiteral("Scanning filters OK (cache not written: scanning again next start)"));
}

// Only empties the lists. The filter names are filled again by SortedFilterNames, the capture
// names when the devices are next read.
void TGlobal_streamingMEDIAObjectsManager::RebuildNameLists() {
  FSortedFilterNAMEs_DSFilters.clear();
  FSortedFilterNAMEsValid = false;
  FSortedFilterNAMEs_CaptureFilters.clear();
}

// Builds the list on first use and keeps it until the next update. Although const, it writes to
// members, so the caller must hold FDSAccessCS.
const TIndexedNames& TGlobal_streamingMEDIAObjectsManager::SortedFilterNames() const {
  if (!FSortedFilterNAMEsValid) {
    FillNameList(FDevEnum_DirectShowFilters, FSortedFilterNAMEs_DSFilters);
    FSortedFilterNAMEsValid = true;
  }
  return FSortedFilterNAMEs_DSFilters;
}

void TGlobal_streamingMEDIAObjectsManager::Update_DevEnum_CaptureDevices() {
  std::scoped_lock l(FDSAccessCS);
  // The device list and its names are replaced under one lock, because the names carry positions
  // in exactly this list.
  FDevEnum_CaptureDevices.SelectGUIDCategory(MediaCategories::CLSID_VideoInputDeviceCategory);
  FillNameList(FDevEnum_CaptureDevices, FSortedFilterNAMEs_CaptureFilters);
  FCaptureDevicesRead = true;
}

const TSysDevEnum& TGlobal_streamingMEDIAObjectsManager::DevEnum_VideoCodecs() {
  std::scoped_lock l(FDSAccessCS);
  // One flag covers both codec lists, which are therefore always filled together. They are picked
  // from the filters already read, without a second walk of the registry.
  if (!FCodecsRead) {
    FDevEnum_VideoCodecs.SelectCompressorsFrom(FDevEnum_DirectShowFilters, MediaCategories::CLSID_VideoCompressorCategory);
    FDevEnum_AudioCodecs.SelectCompressorsFrom(FDevEnum_DirectShowFilters, MediaCategories::CLSID_AudioCompressorCategory);
    FCodecsRead = true;
  }
  return FDevEnum_VideoCodecs;
}

const TSysDevEnum& TGlobal_streamingMEDIAObjectsManager::DevEnum_AudioCodecs() {
  // Called for its effect: it fills the audio list along with the video list.
  DevEnum_VideoCodecs();
  return FDevEnum_AudioCodecs;
}

const TSysDevEnum& TGlobal_streamingMEDIAObjectsManager::DevEnum_CaptureDevices() {
  std::scoped_lock l(FDSAccessCS);
  // The first request runs the device search, and later ones reuse its result until an update
  // clears the flag.
  if (!FCaptureDevicesRead) Update_DevEnum_CaptureDevices();
  return FDevEnum_CaptureDevices;
}

TIndexedNames TGlobal_streamingMEDIAObjectsManager::SourceFilters_DSFilters() const {
  std::scoped_lock l(FDSAccessCS);
  return FSourceFilters_DSFilters;
}

TIndexedNames TGlobal_streamingMEDIAObjectsManager::SplitterFilters_DSFilters() const {
  std::scoped_lock l(FDSAccessCS);
  return FSplitterFilters_DSFilters;
}

TIndexedNames TGlobal_streamingMEDIAObjectsManager::SortedFilterNAMEs_DSFilters() const {
  std::scoped_lock l(FDSAccessCS);
  return SortedFilterNames();
}

void TGlobal_streamingMEDIAObjectsManager::AddSourceFiltersToStrings(TIndexedNames& Strings) const {
  // Works on a copy, so the lock is free again while the caller's list grows. Existing entries in
  // Strings stay.
  const TIndexedNames l = SourceFilters_DSFilters();
  Strings.insert(Strings.end(), l.begin(), l.end());
}

void TGlobal_streamingMEDIAObjectsManager::AddSplitterFiltersToStrings(TIndexedNames& Strings) const {
  const TIndexedNames l = SplitterFilters_DSFilters();
  Strings.insert(Strings.end(), l.begin(), l.end());
}

void TGlobal_streamingMEDIAObjectsManager::AddCompatibleFiltersForMediaMajortype_ToStrings(TIndexedNames& Strings,
                                                                                         const QString& Majortype,
                                                                                         bool ListSources) const {
  // Every class text contains an empty string, so without this return an empty major type would
  // list all decoders.
  if (!ListSources && Majortype.isEmpty()) return;
  TIndexedNames kept;
  {
    std::scoped_lock l(FDSAccessCS);
    if (ListSources) {
      kept = FSourceFilters_DSFilters;
    } else {
      const TSysDevEnum& e = FDevEnum_DirectShowFilters;
      for (int32_t i = 0; i < e.CountFilters(); ++i) {
        const TSysDevEnumEntry& f = *e.Entry(i);
        const QString klass = f.Klass();
        // Both words must occur, in this case: "Codec/Decoder/Video" is kept for "Video" and
        // dropped for "Audio" or "video".
        if (!klass.contains(QLatin1String("Decoder")) || !klass.contains(Majortype)) continue;
        QString name = f.FriendlyName();
        if (!name.isEmpty()) kept.emplace_back(std::move(name), i);
      }
    }
  }
  // Here the unused list has its say, so a source that was switched off after the scan drops out
  // without a new scan.
  std::erase_if(kept, [&](const auto& E) { return !IsNotForbiddenFilter(E.first, false); });
  std::stable_sort(kept.begin(), kept.end(),
                   [](const auto& A, const auto& B) { return A.first.compare(B.first, Qt::CaseInsensitive) < 0; });
  // Removes only neighbours, so it needs the sort above with the same comparison. If "Foo" stands
  // at 4 and at 9, the stable sort leaves 4 in front and 9 is dropped.
  kept.erase(std::unique(kept.begin(), kept.end(),
                         [](const auto& A, const auto& B) { return A.first.compare(B.first, Qt::CaseInsensitive) == 0; }),
             kept.end());
  Strings.insert(Strings.end(), kept.begin(), kept.end());
}

namespace {
// Outside plugins may change the floating-point exception mask; ours keeps all of them masked.
void MaskAllFloatExceptions() { fedisableexcept(FE_ALL_EXCEPT); }

// Index 3 and "Foo" give "3.  Foo", which keeps filters of the same name apart in a list.
QString NumberedName(int32_t Index, const QString& Name) { return QString::number(Index) + QStringLiteral(".  ") + Name; }

// The wave format tag of a raw or compressed audio structure; 0 when it has none.
uint32_t WaveFormatTag(const GstStructure* S, const char* Format) {
  const char* name = gst_structure_get_name(S);
  // Raw audio is told apart by its sample format: "F32LE" gives 3, "S16LE" gives 1, and without a
  // format there is no tag.
  if (!strcmp(name, "audio/x-raw")) {
    if (!Format) return 0;
    return Format[0] == 'F' ? 3u : 1u;  // IEEE float, else PCM
  }
  if (!strcmp(name, "audio/x-alaw")) return 6;
  if (!strcmp(name, "audio/x-mulaw")) return 7;
  int layer = 0, version = 0;
  // Version 1 with layer 3 gives 0x55 and with layer 2 gives 0x50; version 4 gives 0xFF.
  if (!strcmp(name, "audio/mpeg") && gst_structure_get_int(S, "mpegversion", &version)) {
    if (version == 1 && gst_structure_get_int(S, "layer", &layer)) return layer == 3 ? 0x55u : 0x50u;
    return 0xFFu;  // AAC
  }
  return 0;
}

// Any format of the structure's format field (one value or a list) has the tag.
bool StructureHasFormatTag(const GstStructure* S, uint32_t Tag) {
  const GValue* v = gst_structure_get_value(S, "format");
  // A list counts as soon as one of its formats has the tag: S16LE and F32LE together answer to
  // both 1 and 3.
  if (v && GST_VALUE_HOLDS_LIST(v)) {
    for (guint i = 0; i < gst_value_list_get_size(v); ++i) {
      const GValue* e = gst_value_list_get_value(v, i);
      if (G_VALUE_HOLDS_STRING(e) && WaveFormatTag(S, g_value_get_string(e)) == Tag) return true;
    }
    return false;
  }
  // Compressed audio usually has no format field. It is passed on as null, and the structure's
  // name alone then decides the tag.
  return WaveFormatTag(S, v && G_VALUE_HOLDS_STRING(v) ? g_value_get_string(v) : nullptr) == Tag;
}

// Each empty text, and a tag of 0, means that this point is not asked for; the others must all
// hold.
bool StructureCounts(const GstStructure* S, const QString& MediaType, const QString& MediaSubType, uint32_t FormatTag) {
  const QString name = QString::fromUtf8(gst_structure_get_name(S));
  // The slash is part of the comparison, so "video" matches "video/x-raw" but no type that merely
  // starts with those letters.
  if (!MediaType.isEmpty() && !name.startsWith(MediaType + QLatin1Char('/'), Qt::CaseInsensitive)) return false;
  if (!MediaSubType.isEmpty() && name.compare(MediaSubType, Qt::CaseInsensitive) != 0) return false;
  if (FormatTag == 0) return true;
  if (MediaType.compare(QLatin1String("audio"), Qt::CaseInsensitive) == 0) return StructureHasFormatTag(S, FormatTag);
  // Any other kind: a readable picture format.
  return name.startsWith(QLatin1String("video/")) || name.startsWith(QLatin1String("image/"));
}
}  // namespace

// Picks filters by words in their long names and then demands "Video" in the class. The index goes
// into both the text and the pair, and refers to the DevEnum passed in.
void TGlobal_streamingMEDIAObjectsManager::AddUncompressedVideoInOutFiltersToStrings(const TSysDevEnum& DevEnum,
                                                                                   TIndexedNames& Strings) const {
  for (int32_t i = 0; i < DevEnum.CountFilters(); ++i) {
    const TSysDevEnumEntry& f = *DevEnum.Entry(i);
    const QString name = f.FriendlyName();
    const QString lower = name.toLower();
    // The audio converters share the names; only picture filters can stand in a video chain.
    if (!name.isEmpty() && IsNotForbiddenFilter(name, false) &&
        (lower.contains(QLatin1String("deinterlace")) || lower.contains(QLatin1String("converter")) ||
         lower.contains(QLatin1String("ffdshow raw"))) &&
        f.Klass().contains(QLatin1String("Video")))
      Strings.emplace_back(NumberedName(i, name), i);
    MaskAllFloatExceptions();
  }
}

void TGlobal_streamingMEDIAObjectsManager::AddMediaFormatCompatibleFiltersToStrings(const GstCaps* MediaType,
                                                                                  const TSysDevEnum& DevEnum,
                                                                                  TIndexedNames& Strings) const {
  if (!MediaType || gst_caps_is_empty(MediaType)) return;
  // Only the first structure names the kind, which matters for the ffdshow names alone; the
  // template test looks at all of the caps.
  const QString kind = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(MediaType, 0)));
  for (int32_t i = 0; i < DevEnum.CountFilters(); ++i) {
    const TSysDevEnumEntry& f = *DevEnum.Entry(i);
    const QString name = f.FriendlyName();
    // Device entries have no factory and so no templates to ask.
    if (!f.Factory || name.isEmpty() || !IsNotForbiddenFilter(name, false)) continue;
    MaskAllFloatExceptions();
    // The factory's input templates answer as its input pads would, without making the element.
    if (gst_element_factory_can_sink_all_caps(f.Factory, MediaType)) {
      Strings.emplace_back(NumberedName(i, name), i);
    } else if ((kind.startsWith(QLatin1String("audio/")) &&
                name.compare(QLatin1String("ffdshow Audio Decoder"), Qt::CaseInsensitive) == 0) ||
               (kind.startsWith(QLatin1String("video/")) &&
                name.compare(QLatin1String("ffdshow Video Decoder"), Qt::CaseInsensitive) == 0)) {
      // The degree sign marks a decoder that is listed for its name although its templates did not
      // accept the format.
      Strings.emplace_back(NumberedName(i, name) + QString(QChar(0xB0)), i);
    }
  }
  MaskAllFloatExceptions();
}

// Asks the pads the element has in the wanted direction. Only when there are none does it turn to
// the pad templates, so a refusal by an existing pad is final.
bool TGlobal_streamingMEDIAObjectsManager::FilterSupportsFormat(GstElement* aFilter, const QString& MediaType,
                                                                const QString& MediaSubType, uint32_t FormatTag,
                                                                GstPadDirection PinDir) {
  if (!aFilter) return false;
  // Two ways to a yes: the pad accepts the bare subtype, or one of its caps structures meets all
  // the conditions. The first way looks at neither MediaType nor FormatTag.
  auto capsAnswer = [&](GstCaps* Caps, GstPad* Pad) {
    if (!MediaSubType.isEmpty() && Pad) {
      gstown::TCaps asked(gstown::Adopt, gst_caps_new_empty_simple(MediaSubType.toUtf8().constData()));
      if (gst_pad_query_accept_caps(Pad, asked.get())) return true;
    }
    for (guint i = 0; Caps && i < gst_caps_get_size(Caps); ++i)
      if (StructureCounts(gst_caps_get_structure(Caps, i), MediaType, MediaSubType, FormatTag)) return true;
    return false;
  };
  bool found = false, anyPad = false;
  gstown::ForEachPad(aFilter, [&](gstown::TPad pad) {
    if (GST_PAD_DIRECTION(pad.get()) == PinDir) {
      anyPad = true;
      gstown::TCaps caps(gstown::Adopt, gst_pad_query_caps(pad.get(), nullptr));
      // Overwritten for each pad of the direction, hence the return value below, which asks for no
      // more pads after a yes.
      found = capsAnswer(caps.get(), pad.get());
    }
    return !found;
  });
  // True or false, a real pad has answered by now.
  if (found || anyPad) return found;
  // Pads made on demand: their templates say what they will take.
  GstElementClass* klass = GST_ELEMENT_GET_CLASS(aFilter);
  for (GList* l = gst_element_class_get_pad_template_list(klass); l && !found; l = l->next) {
    auto* t = GST_PAD_TEMPLATE(l->data);
    if (GST_PAD_TEMPLATE_DIRECTION(t) != PinDir) continue;
    gstown::TCaps caps(gstown::Adopt, gst_pad_template_get_caps(t));
    // A template has no pad to question, so only its caps structures are compared.
    found = capsAnswer(caps.get(), nullptr);
  }
  return found;
}

// ---- lookups ----

int32_t TGlobal_streamingMEDIAObjectsManager::IndexOfFilterName_DSFilters(const QString& FilterName) const {
  std::scoped_lock l(FDSAccessCS);
  // Gives -1 for an unknown name. Upper and lower case must match.
  return FindName(SortedFilterNames(), FilterName);
}

namespace {
// Creates the named filter of E; the caller owns it.
bool FindByName(const TSysDevEnum& E, const TIndexedNames& Names, const QString& FilterName, gstown::TElement& Filter,
                TGUID& CLSID, int32_t& DevEnumIndex) {
  // The results are cleared first, so after a false the caller never sees those of an earlier
  // call.
  Filter.reset();
  CLSID = TGUID{};
  DevEnumIndex = -1;
  if (FilterName.isEmpty()) return false;
  const int32_t i = FindName(Names, FilterName);
  // Also refuses the -1 of a failed lookup. Names must be the list made from E, or the index would
  // point to another filter.
  if (!E.ValidIndex(i)) return false;
  Filter = E.GetBaseFilter(i);
  // A filter that is listed but can't be created counts as not found, and the class ID and index
  // stay cleared.
  if (!Filter) return false;
  CLSID = E.FilterCLSID(i);
  DevEnumIndex = i;
  return true;
}
}  // namespace

bool TGlobal_streamingMEDIAObjectsManager::FindFilterGUIDAndIndexByName_DSFilters(const QString& FilterName,
                                                                                   gstown::TElement& Filter,
                                                                                   TGUID& CLSID,
                                                                                   int32_t& DevEnumIndex) const {
  // Held over lookup and creation, so no update can shift the positions between the two.
  std::scoped_lock l(FDSAccessCS);
  return FindByName(FDevEnum_DirectShowFilters, SortedFilterNames(), FilterName, Filter, CLSID, DevEnumIndex);
}

bool TGlobal_streamingMEDIAObjectsManager::FindFilterNameGUIDAndIndexByFilter_DSFilters(GstElement* Filter,
                                                                                       QString& FilterName,
                                                                                       TGUID& CLSID,
                                                                                       int32_t& DevEnumIndex) const {
  FilterName.clear();
  CLSID = TGUID{};
  DevEnumIndex = -1;
  if (!Filter) return false;
  std::scoped_lock l(FDSAccessCS);
  const TSysDevEnum& e = FDevEnum_DirectShowFilters;
  GstElementFactory* f = gst_element_get_factory(Filter);
  // The factory name identifies the filter whatever the element is called in its graph.
  int32_t i = f ? e.IndexOfFactory(GST_OBJECT_NAME(f)) : -1;
  // An element without a factory can only be recognised if its own name equals a filter's long
  // name.
  if (!f) {
    gstown::TText own(gstown::Adopt, gst_object_get_name(GST_OBJECT(Filter)));
    if (own) i = FindName(SortedFilterNames(), QString::fromUtf8(own.get()));
  }
  if (!e.ValidIndex(i)) return false;
  FilterName = e.FilterFriendlyName(i);
  CLSID = e.FilterCLSID(i);
  DevEnumIndex = i;
  return true;
}

bool TGlobal_streamingMEDIAObjectsManager::FindFilterGUIDAndIndexByName_CaptureFilters(const QString& FilterName,
                                                                                        gstown::TElement& Filter,
                                                                                        TGUID& CLSID,
                                                                                        int32_t& DevEnumIndex) {
  std::scoped_lock l(FDSAccessCS);
  // The capture names are empty until the devices have been read, so this must come before the
  // lookup.
  if (!FCaptureDevicesRead) Update_DevEnum_CaptureDevices();
  return FindByName(FDevEnum_CaptureDevices, FSortedFilterNAMEs_CaptureFilters, FilterName, Filter, CLSID, DevEnumIndex);
}

// Finds the device by its name, ignoring case, where Dup tells how many devices of the same name
// to pass over.
gstown::TElement TGlobal_streamingMEDIAObjectsManager::CreateCaptureDevice(const QString& Name, int32_t Dup,
                                                                          int32_t& Index, gstown::TCaps* Caps) {
  Index = -1;
  if (Name.isEmpty()) return {};
  std::scoped_lock l(FDSAccessCS);
  if (!FCaptureDevicesRead) Update_DevEnum_CaptureDevices();
  const TSysDevEnum& e = FDevEnum_CaptureDevices;
  for (int32_t i = 0; i < e.CountFilters(); ++i) {
    // Dup is counted down only when the name matches, since the first test cuts off the second.
    // With Dup 1 the first match brings it to 0 and is skipped, and the second match is taken.
    if (e.FilterFriendlyName(i).compare(Name, Qt::CaseInsensitive) != 0 || Dup-- > 0) continue;
    // Set before the element is made, so the caller learns the position even when creation fails.
    Index = i;
    const TSysDevEnumEntry* d = e.Entry(i);
    // Taken from the device rather than the element, so the caps are there even if no element can
    // be made. Caps stays untouched when no device matches.
    if (Caps && d->Device) *Caps = gstown::TCaps(gstown::Adopt, gst_device_get_caps(d->Device.get()));
    gstown::TElement device = e.GetBaseFilter(i);
    if (device) ApplyStoredElementSettings(device.get());
    return device;
  }
  return {};
}

bool TGlobal_streamingMEDIAObjectsManager::CaptureDeviceByClass(const QString& Descr, const TGUID& CLSID,
                                                                QString& Name, int32_t& Dup) {
  std::scoped_lock l(FDSAccessCS);
  if (!FCaptureDevicesRead) Update_DevEnum_CaptureDevices();
  const int32_t index = QMT_CaptureDeviceIndexByClass(FDevEnum_CaptureDevices, Descr, CLSID);
  if (index < 0) return false;
  Name = FDevEnum_CaptureDevices.FilterFriendlyName(index);
  // Counts the devices of the same name before the one found, which is what CreateCaptureDevice
  // expects. If "Cam" stands at 1 and 3 and index is 3, Dup is 1.
  Dup = 0;
  for (int32_t i = 0; i < index; ++i)
    Dup += FDevEnum_CaptureDevices.FilterFriendlyName(i).compare(Name, Qt::CaseInsensitive) == 0;
  return true;
}

// Turns a stored description and class ID into a position in Devices, or -1. Devices of one name
// share a class ID, so the description has to say which of them is meant.
int32_t QMT_CaptureDeviceIndexByClass(const TSysDevEnum& Devices, const QString& Descr, const TGUID& CLSID) {
  if (Descr.isEmpty() || CLSID == TGUID{}) return -1;
  int32_t first = -1;
  for (int32_t i = 0; i < Devices.CountFilters() && first < 0; ++i)
    if (Devices.FilterCLSID(i) == CLSID) first = i;
  if (first < 0) return -1;
  // The list number ("2. ") goes; what is left begins with the device's name.
  QString d = Descr;
  // "2. Cam" is cut after three characters and leaves "Cam".
  qsizetype lead = 0;
  while (lead < d.size() && (d[lead] == u' ' || d[lead] == u'.' || d[lead].isDigit())) ++lead;
  d = d.mid(lead);
  const QString firstName = Devices.FilterFriendlyName(first);
  // Upper and lower case count here, unlike in the comparisons that follow.
  if (!d.startsWith(firstName)) return -1;
  if (d.compare(firstName, Qt::CaseInsensitive) == 0) return first;
  int32_t n = 0;
  const qsizetype dup = d.indexOf(QLatin1String(" (Dup "));
  if (dup >= 0 && d.endsWith(u')')) {
    bool ok = false;
    // In "Cam (Dup 2)" the mark starts at 3 and the text has 11 characters, so one character from
    // 9 on is read: "2". The truncation then leaves "Cam".
    n = d.mid(dup + 6, d.size() - dup - 7).toInt(&ok);
    if (!ok || n < 0) return -1;
    d.truncate(dup);
  }
  int32_t index = first;
  while (index < Devices.CountFilters() && Devices.FilterFriendlyName(index).compare(d, Qt::CaseInsensitive) != 0)
    ++index;
  // Each further device with the same class ID and name uses up one count, so "(Dup 2)" ends at
  // the third such device.
  while (n > 0 && index + 1 < Devices.CountFilters()) {
    ++index;
    if (Devices.FilterCLSID(index) == CLSID && Devices.FilterFriendlyName(index).compare(d, Qt::CaseInsensitive) == 0)
      --n;
  }
  // A count left over means fewer devices are present than the description needs, and an index at
  // the end means the name was not found.
  return index < Devices.CountFilters() && n == 0 ? index : -1;
}

// Tries the stored position first and accepts it only if class ID and name still agree there;
// otherwise the exact name decides, whatever its class ID. The caller must hold FDSAccessCS,
// because the name list may be built here.
int32_t TGlobal_streamingMEDIAObjectsManager::StoredIdentityIndex(const TQMT_DSFilterID& Id) const {
  const TSysDevEnum& e = FDevEnum_DirectShowFilters;
  if (e.ValidIndex(Id.DevEnumIndex) && e.FilterCLSID(Id.DevEnumIndex) == Id.CLSID &&
      e.FilterFriendlyName(Id.DevEnumIndex).compare(Id.Name, Qt::CaseInsensitive) == 0)
    return Id.DevEnumIndex;
  const int32_t byName = FindName(SortedFilterNames(), Id.Name);
  return e.ValidIndex(byName) ? byName : -1;
}

gstown::TElement TGlobal_streamingMEDIAObjectsManager::GetFilterFromQMT_DSFilterID(TQMT_DSFilterID* Id) {
  if (!Id || Id->Name.isEmpty()) return {};
  std::scoped_lock l(FDSAccessCS);
  const int32_t i = StoredIdentityIndex(*Id);
  if (i < 0) return {};
  // Written even if the creation below fails.
  Id->DevEnumIndex = i;  // a filter that moved in the list is found there next time
  gstown::TElement filter = FDevEnum_DirectShowFilters.GetBaseFilter(i);
  // The computer's settings first: the graph builder sets its own after.
  if (filter) ApplyStoredElementSettings(filter.get());
  return filter;
}

// Tells whether the filter is still listed. It creates nothing and leaves Id as it was, so a true
// is no promise that the filter can be made.
bool TGlobal_streamingMEDIAObjectsManager::CheckFilterFromQMT_DSFilterID(const TQMT_DSFilterID* Id) {
  if (!Id || Id->Name.isEmpty()) return false;
  std::scoped_lock l(FDSAccessCS);
  return StoredIdentityIndex(*Id) >= 0;
}

// ---- defaults ----

bool TGlobal_streamingMEDIAObjectsManager::SetDefault(TQMT_DShowFilterConfiguration& Config, const QString& CodecName,
                                                      const char* Descr) {
  // An empty name ends after this reset, which is the way to clear a default.
  Config.Reset();
  if (CodecName.isEmpty()) return false;
  gstown::TElement filter;
  TGUID clsid{};
  int32_t index = -1;
  // The filter is made only to prove that it can be, and is released on return; the configuration
  // keeps its identity, not the element.
  if (!FindFilterGUIDAndIndexByName_DSFilters(CodecName, filter, clsid, index)) {
    Config.Reset();
    return false;
  }
  Config.SetFilterCLSID(clsid);
  Config.SetFilterIndex(index);
  Config.SetFilterName(CodecName);
  const int32_t category = FCategoryIndex_DevEnum_DirectShowFilters;
  Config.SetCategoryIndex(category);
  // The position may be missing from the table, and then the category's name and class ID stay as
  // the reset left them.
  if (category >= 0 && category < TSysDevEnum::CountCategories()) {
    Config.SetCategoryName(TSysDevEnum::CategoryName(category));
    Config.SetCategoryCLSID(TSysDevEnum::CategoryGUID(category));
  }
  // A description that is already there wins over the general one.
  if (Config.FilterNameDescr().isEmpty()) Config.SetFilterNameDescr(QString::fromLatin1(Descr));
  return true;
}

bool TGlobal_streamingMEDIAObjectsManager::SetDefault_SourceCodec(const QString& CodecName) {
  return SetDefault(FDefault_SourceCodec, CodecName, "ORV Global default source filter");
}
bool TGlobal_streamingMEDIAObjectsManager::SetDefault_AudioCodec(const QString& CodecName) {
  return SetDefault(FDefault_AudioCodec, CodecName, "ORV Global default audio decoder");
}
bool TGlobal_streamingMEDIAObjectsManager::SetDefault_VideoCodec(const QString& CodecName) {
  return SetDefault(FDefault_VideoCodec, CodecName, "ORV Global default video decoder");
}

// ---- graph building ----

void TGlobal_streamingMEDIAObjectsManager::EnterSerialBuildRenderGraph_CS() {
  // Never blocks for good: a builder that waited 500 ms goes on.
  FSerialBuildRenderGraph_Event.WaitFor(500);
}

// Pauses before it opens the gate, so the next builder starts that many milliseconds later. While
// a project loads there is no pause, and a negative value switches it off.
void TGlobal_streamingMEDIAObjectsManager::LeaveSerialBuildRenderGraph_CS() {
  // The video objects manager owns the setting; before it exists the stored value holds.
  IGMM_VideoObjectsManager* video = MediaTypesHost().VideoObjectsManager();
  const int32_t sleep = video ? video->SleepTime_VideoLoaderSerializer()
                              : IGMM_VideoObjectsManager::StoredSleepTime_VideoLoaderSerializer();
  if (sleep >= 0 && !MediaTypesHost().IsProjectLoading()) std::this_thread::sleep_for(std::chrono::milliseconds(sleep));
  // Signalled on every way through; without it the next builder would sit out its full 500 ms.
  FSerialBuildRenderGraph_Event.SetEvent();
}

int32_t TGlobal_streamingMEDIAObjectsManager::CheckAddFilterToGraph(GstElement* aGraph, GstElement* aFilter,
                                                                    const QString& aFilterNameDescr) {
  // The COM codes that callers of a DirectShow graph expect.
  constexpr int32_t E_NOINTERFACE_ = int32_t(0x80004002u), E_FAIL_ = int32_t(0x80004005u);
  if (!aGraph || !aFilter || !GST_IS_BIN(aGraph)) return E_NOINTERFACE_;
  // A filter that already has a parent counts as added and keeps its name; which bin holds it is
  // not checked.
  if (GST_OBJECT_PARENT(aFilter)) return 0;
  // Must come before the add: GStreamer refuses to rename an object that has a parent. The bin in
  // turn refuses a name it already holds, which ends in E_FAIL_.
  if (!aFilterNameDescr.isEmpty()) gst_object_set_name(GST_OBJECT(aFilter), aFilterNameDescr.toUtf8().constData());
  return gst_bin_add(GST_BIN(aGraph), aFilter) ? 0 : E_FAIL_;
}

void TGlobal_streamingMEDIAObjectsManager::DisconnectAndRemoveAllFiltersFromGraph(
    GstElement* Graph, TQMT_streamingMEDIA_Player_BaseClass* aPlayer) {
  if (!Graph || !GST_IS_BIN(Graph)) return;
  // Collected first, so that the removal below does not change the graph while it is being walked.
  // The references held here keep the elements alive until the end.
  std::vector<gstown::TElement> elements;
  gstown::ForEachElement(GST_BIN(Graph), [&](gstown::TElement E) { elements.push_back(std::move(E)); });
  for (const gstown::TElement& e : elements)
    gstown::ForEachPad(e.get(), [](const gstown::TPad& P) {
      GstPad* pad = P.get();
      const gstown::TPad peer(gstown::Adopt, gst_pad_get_peer(pad));
      // Unlinking wants the source pad first, so the pair is swapped when the walk stands on a
      // sink pad. The second visit to a link finds no peer any more.
      if (peer) GST_PAD_IS_SRC(pad) ? gst_pad_unlink(pad, peer.get()) : gst_pad_unlink(peer.get(), pad);
    });
  GstElement* video = aPlayer ? aPlayer->VideoRenderfilter() : nullptr;
  GstElement* audio = aPlayer ? aPlayer->AudioRenderfilter() : nullptr;
  for (const gstown::TElement& e : elements) {
    // The player's renderers lose their links but stay in the graph, with their state unchanged.
    if (e.get() == video || e.get() == audio) continue;
    // Stopped before removal, because GStreamer demands the NULL state before an element is freed.
    gst_element_set_state(e.get(), GST_STATE_NULL);
    if (!gst_bin_remove(GST_BIN(Graph), e.get()))
      StreamingMediaManagerLog(QStringLiteral("Graph.RemoveFilter Exception: ") + QString::fromUtf8(GST_OBJECT_NAME(e.get())));
  }
  // Puts a renderer back if it had no parent; for one that stayed in the graph this does nothing.
  if (video) CheckAddFilterToGraph(Graph, video, QStringLiteral("ORV QMT_VideoRenderer"));
  if (audio) CheckAddFilterToGraph(Graph, audio, QStringLiteral("ORV AudioRenderer"));
}

// Does nothing and leaves its arguments alone, yet returns a success code, so callers that test
// for failure go on.
int32_t TGlobal_streamingMEDIAObjectsManager::AddToROT(void*, int32_t&, const QString&) { return S_FALSE_; }

// ---- registry of descriptions ----

uint64_t TGlobal_streamingMEDIAObjectsManager::RegisterStreamingMediaDataObject(TQMT_StreamingMediaDataObject* Data) {
  if (!Data) return 0;
  std::scoped_lock l(FExistingStreamingMediaObjects_CS);
  // Serials only count up. An address can be used again by a later object, but that object gets
  // its own serial, so an old one never points to it.
  const uint64_t serial = FNextSerial++;
  // Registering the same object again replaces its serial, and the former one then reads as freed.
  // Without this erase both would count as alive.
  if (const auto it = FSerialOf.find(Data); it != FSerialOf.end()) FExistingStreamingMediaObjects.erase(it->second);
  FSerialOf[Data] = serial;
  FExistingStreamingMediaObjects[serial] = Data;
  return serial;
}

void TGlobal_streamingMEDIAObjectsManager::UnregisterStreamingMediaDataObject(TQMT_StreamingMediaDataObject* Data) {
  std::scoped_lock l(FExistingStreamingMediaObjects_CS);
  const auto it = FSerialOf.find(Data);
  // An unknown object is ignored, so a second call does no harm, nor does one after the registry
  // was emptied.
  if (it == FSerialOf.end()) return;
  FExistingStreamingMediaObjects.erase(it->second);
  FSerialOf.erase(it);
}

uint64_t TGlobal_streamingMEDIAObjectsManager::StreamingMediaObjectSerial(const TQMT_StreamingMediaDataObject* Data) const {
  std::scoped_lock l(FExistingStreamingMediaObjects_CS);
  const auto it = FSerialOf.find(Data);
  // 0 stands for an object that is not registered.
  return it == FSerialOf.end() ? 0 : it->second;
}

bool TGlobal_streamingMEDIAObjectsManager::IsAlreadyFreedStreamingMediaObject(uint64_t Serial) const {
  std::scoped_lock l(FExistingStreamingMediaObjects_CS);
  // A serial that was never given out also reads as freed.
  return FExistingStreamingMediaObjects.count(Serial) == 0;
}

void TGlobal_streamingMEDIAObjectsManager::FreeReleasedStreamingMediaObjects(bool FreeAll) {
  // Without FreeAll there is nothing to do, since no object is held back for a later release.
  if (!FreeAll) return;
  size_t left = 0;
  {
    std::scoped_lock l(FExistingStreamingMediaObjects_CS);
    left = FExistingStreamingMediaObjects.size();
    // Only forgets the pointers and deletes no object. From here on every serial reads as freed.
    FExistingStreamingMediaObjects.clear();
    FSerialOf.clear();
  }
  if (left > 0)
    StreamingMediaManagerLog(QStringLiteral("%1 media source descriptions still registered: left to their commands").arg(left));
}

// Keeps the manager found at entry, so the destructor leaves the same gate it entered. Without a
// manager both ends do nothing.
TSerialBuildRenderGraphScope::TSerialBuildRenderGraphScope() : FManager(gManager) {
  if (FManager) FManager->EnterSerialBuildRenderGraph_CS();
}

TSerialBuildRenderGraphScope::~TSerialBuildRenderGraphScope() {
  if (FManager) FManager->LeaveSerialBuildRenderGraph_CS();
}

// ---- the unit ----

TGlobal_streamingMEDIAObjectsManager* GlobalStreamingMediaObjectsManager() { return gManager; }

void StreamingMediaObjectsManager_StartUp() {
  if (!StartupManager_Enter(QStringLiteral("streamingMEDIA Manager"))) return;
  EnsureGStreamer();
  // A second start keeps the existing manager and its lists.
  if (!gManager) gManager = new TGlobal_streamingMEDIAObjectsManager();
}

void StreamingMediaObjectsManager_ShutDown() {
  if (!gManager) return;
  // Saving needs the live manager, so it comes before the delete.
  gManager->BeforeShutDown();
  // The global is null before the destructor runs, so code that asks for the manager meanwhile
  // gets null and not a half-destroyed object.
  delete std::exchange(gManager, nullptr);
  StartupManager_Leave(QStringLiteral("streamingMEDIA Manager"));
}
