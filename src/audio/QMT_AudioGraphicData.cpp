/*
 * Builds, caches and serves peak overviews of audio streams: one byte per channel and millisecond,
 * plus sublevels that are each ten times coarser. Commands ask the manager for an overview; it
 * shares one reader per file and stream index and queues it. The manager's thread then takes
 * readers from the queue, loads the cache file or decodes the source, and has the using commands
 * refreshed. Drawing code reads through ReadGraphicDataSamples, which picks the level that fits
 * the zoom. The manager's FAccessCS guards the lists, the users and the pass counts; the reader's
 * own FAccessCS guards the peak data.
 */
#include "audio/QMT_AudioGraphicData.h"

#include "audio/QMT_AudioMixingRenderer.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Threads.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_Hooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

std::atomic<TQMT_AudioGraphicDataStreamReaderManager*> gManager{nullptr};
const QString kKennung = QStringLiteral("ORV_AudioGraphicData[1.00]");
const QString kTag = QStringLiteral("ORV AudioGraphicData-Manager");

// Case is folded, so names that differ only in case share one reader.
QString KeyOf(const QString& Identification) { return Identification.toCaseFolded(); }

bool ShutdownBegun() { return ProgramClosing.load(); }

QString T(int64_t Position) { return TransportHook().PositionToTimeStr(Position, true); }

// BuildFromReader pauses while this holds. No transport counts as not playing.
bool TransportPlays() {
  TGlobalMediaManager* g = GlobalMediaManager.load();
  return g && g->Status() == msPlaying;
}

bool DriveAllowed(const QString& FileName) {
  TGlobalMediaManager* g = GlobalMediaManager.load();
  // Without a transport there is nobody to forbid a drive, so all are allowed.
  return !g || g->AudioGraphicData_AllowedDrive(FileName);
}

// The number of sublevels needed until a single record is left: 1234 records have 4 digits and
// shrink to 124, 13, 2 and 1. Zero gives 0.
int32_t DecimalDigits(int64_t R) {
  int32_t n = 0;
  while (R > 0) {
    ++n;
    R /= 10;
  }
  return n;
}

}  // namespace

TQMT_AudioGraphicDataStreamReaderManager* GlobalAudioGraphicDataStreamReaderManager() { return gManager.load(); }
void SetGlobalAudioGraphicDataStreamReaderManager(TQMT_AudioGraphicDataStreamReaderManager* M) { gManager.store(M); }

TAGDByHandleFileInfos ToAGDByHandleFileInfos(const TByHandleFileInformation& I) {
  TAGDByHandleFileInfos r{};
  r.dwFileAttributes = I.dwFileAttributes;
  r.ftCreationTime = uint64_t(I.ftCreationTime);
  r.ftLastAccessTime = uint64_t(I.ftLastAccessTime);
  r.ftLastWriteTime = uint64_t(I.ftLastWriteTime);
  r.dwVolumeSerialNumber = I.dwVolumeSerialNumber;
  r.nFileSizeHigh = I.nFileSizeHigh;
  r.nFileSizeLow = I.nFileSizeLow;
  r.nNumberOfLinks = I.nNumberOfLinks;
  r.nFileIndexHigh = I.nFileIndexHigh;
  r.nFileIndexLow = I.nFileIndexLow;
  return r;
}

// Returns an empty text when the cache file may be used, otherwise the reason, which the caller
// logs as it deletes the file. The size is tested first because the copies below read a whole
// header.
QString CheckAudioGraphicDataFile(const QByteArray& File, const TByHandleFileInformation& Source) {
  if (File.size() < kAGDHeaderSize) return QStringLiteral("Broken chache file (too small)");
  TAudioGraphicDataStreamHeaderInfos h;
  std::memcpy(&h, File.constData(), kAGDHeaderSize);
  char16_t text[26];
  std::memcpy(text, File.constData(), sizeof(text));
  // The length is given because the stored text fills its 26 characters without a terminator.
  const QString kennung = QString::fromUtf16(text, 26);
  if (kennung.compare(kKennung, Qt::CaseInsensitive) != 0) return QStringLiteral("Wrong identification");
  // The readers turn milliseconds directly into record numbers, so another raster would show peaks
  // at the wrong time.
  if (h.GraphicDataPeakRaster_Hz != 1000)
    return QStringLiteral("Wrong graphic resolution[") + QString::number(h.GraphicDataPeakRaster_Hz) + QStringLiteral("Hz]");
  if (h.NumAudioChannels < 1 || h.NumAudioChannels > kAGDMaxChannels)
    return QStringLiteral("Wrong channel count[") + QString::number(h.NumAudioChannels) + QStringLiteral("]");
  const TAGDByHandleFileInfos s = ToAGDByHandleFileInfos(Source);
  const TAGDByHandleFileInfos& c = h.CachedSourceByHandleFileInfos;
  // Size, write time and creation time decide. The last access time is left out, since merely
  // reading the source can change it.
  if (s.nFileSizeHigh != c.nFileSizeHigh || s.nFileSizeLow != c.nFileSizeLow || s.ftLastWriteTime != c.ftLastWriteTime ||
      s.ftCreationTime != c.ftCreationTime)
    return QStringLiteral("Source file changed");
  return QString();
}

// Records must come without the file header. A record is one byte per channel, and a target record
// holds the channel's maximum over ten source records, so a short peak stays visible at any zoom.
std::vector<QByteArray> BuildAudioGraphicDataSubLevels(const QByteArray& Records, int32_t Channels) {
  std::vector<QByteArray> levels;
  if (Channels < 1) return levels;
  const int64_t R = Records.size() / Channels;
  const int32_t L = DecimalDigits(R);
  const QByteArray* source = &Records;
  for (int32_t k = 0; k < L; ++k) {
    const int64_t srcRecords = source->size() / Channels;
    // Rounded up to keep an incomplete last group: 25 records give 3, the last one covering 5.
    QByteArray target(int((srcRecords + 9) / 10 * Channels), '\0');
    const uint8_t* s = reinterpret_cast<const uint8_t*>(source->constData());
    uint8_t* t = reinterpret_cast<uint8_t*>(target.data());
    for (int64_t g = 0; g * 10 < srcRecords; ++g)
      for (int64_t r = g * 10; r < std::min(srcRecords, g * 10 + 10); ++r)
        for (int32_t c = 0; c < Channels; ++c)
          t[g * Channels + c] = std::max(t[g * Channels + c], s[r * Channels + c]);
    levels.push_back(std::move(target));
    // Must be set again after each push_back, which can move the vector's elements.
    source = &levels.back();
  }
  return levels;
}

// Stores a peak in steps of 1/200: 0.5 becomes 100 and 1.0 becomes 200. ReadAudioGraphicDataLevels
// divides by 200 again.
uint8_t AudioGraphicDataByte(double Peak) {
  // A peak above 1.275 does not fit a byte; it reads as the loudest value instead of wrapping.
  const double v = std::trunc(Peak * 200.0);
  // Written as a negated comparison so that NaN also ends up as 0.
  if (!(v > 0)) return 0;
  return v >= 255.0 ? 255 : uint8_t(v);
}

// Gives each pixel the loudest value of its time span, per channel and over all channels.
// Positions are in 100 ns units. Master still has its file header in front, the sublevels have
// none. With no pixels or a channel count out of range the arrays stay untouched.
void ReadAudioGraphicDataLevels(const QByteArray& Master, const std::vector<QByteArray>& SubLevels, int32_t ch,
                                int32_t ToNumberOfPixels, int64_t StartPosition, int64_t EndPosition,
                                int64_t PlayFromPosition, int64_t PlayToPosition, TGraphicDataSampleArray_Mono& Mono,
                                TGraphicDataSampleArray_AllChannels& Channel, int32_t NumberOfChannelsInUse,
                                int32_t& LevelUsed) {
  LevelUsed = 0;
  ToNumberOfPixels = std::min(ToNumberOfPixels, 4097);
  NumberOfChannelsInUse = std::clamp(NumberOfChannelsInUse, 0, 21);
  if (ToNumberOfPixels <= 0 || ch < 1 || ch > kAGDMaxChannels) return;
  // Both ends are held at or behind PlayFromPosition, so no data before it is read.
  const int64_t s = std::max(StartPosition, PlayFromPosition);
  const int64_t e = std::max(EndPosition, PlayFromPosition);
  // Whole milliseconds from 100 ns units: 25,000,000 gives 2500. A millisecond is also the record
  // number in the master level.
  auto ms = [](int64_t x) { return ((x * 1000) / 10000) / 1000; };
  const QByteArray* level = &Master;
  int64_t bs = ms(s) * ch + kAGDHeaderSize, be = ms(e) * ch + kAGDHeaderSize;
  // Bytes per pixel, all channels together; it may be a fraction when zoomed in far.
  float step = float(be - bs) / float(ToNumberOfPixels);
  int64_t count = int64_t(step);
  int32_t chosen = 0;
  // Moves to a coarser level while a pixel spans more than ten records. Stereo, 60 s on 600
  // pixels: the master level needs 200 bytes per pixel, above the limit of 20. Level 1 needs 12000
  // / 600 = 20, so the loop stops there with ten records per pixel.
  for (size_t k = 1; step > float(10 * ch) && k <= SubLevels.size(); ++k) {
    int64_t p10 = 1;
    for (size_t j = 0; j < k; ++j) p10 *= 10;
    level = &SubLevels[k - 1];
    bs = (ms(s) / p10) * ch;
    be = (ms(e) / p10) * ch;
    step = float(be - bs) / float(ToNumberOfPixels);
    count = int64_t(step);
    chosen = int32_t(k);
  }
  LevelUsed = chosen;
  // A PlayToPosition of 0 or less means no play limit. Pixels whose time has reached the limit
  // stay at zero.
  const int64_t limit = PlayToPosition > 0 ? PlayToPosition : EndPosition;
  double d = double(StartPosition);
  const double delta = double(e - s) / double(ToNumberOfPixels);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(level->constData());
  const int64_t size = level->size();
  bool ended = false;
  for (int32_t j = 0; j < ToNumberOfPixels; ++j) {
    // Rounded down to the start of a record, otherwise channels would be swapped. Stereo with a
    // step of 3.5: pixel 2 begins at byte 7, which becomes 6.
    const int64_t pos = bs + (int64_t(double(j) * double(step)) / ch) * ch;
    float maxima[21] = {};
    float mono = 0;
    if (!ended && pos >= 0 && d < double(limit)) {
      int64_t read = 0;
      int64_t at = pos;
      // The test includes equality, so at least one record is read even when a pixel covers less
      // than one and count is 0.
      while (read <= count) {
        // An incomplete record is not read. The flag stays set, so this pixel keeps what it found
        // and the following ones are silent.
        if (at + ch > size) {
          ended = true;
          break;
        }
        for (int32_t c = 0; c < ch; ++c) {
          const float v = float(data[at + c]) / 200.0f;
          mono = std::max(mono, v);
          maxima[c] = std::max(maxima[c], v);
        }
        at += ch;
        read += ch;
      }
    }
    Mono[j] = mono;
    // Channels the caller uses beyond those of the stream are set to zero, so no old values remain
    // in them.
    for (int32_t c = 0; c < std::max(ch, NumberOfChannelsInUse) && c < 21; ++c)
      Channel[j][c] = c < ch ? maxima[c] : 0.0f;
    d += delta;
  }
}


// ---- overview ----

TQMT_AudioGraphicDataStreamReader::TQMT_AudioGraphicDataStreamReader(TQMT_AudioGraphicDataStreamReaderManager* M,
                                                                     const QString& FileName, int32_t UsedStreamIndex)
    : FParentManager(M),
      FFileName(FileName),
      FFileNameIdentificator(FileName + QStringLiteral("[") + QString::number(UsedStreamIndex) + QStringLiteral("]")),
      FUsedStreamIndex(std::max(0, UsedStreamIndex)) {
  // Takes over an existing cache file but builds nothing; without a file the overview stays not
  // ready until the manager's thread has made a pass.
  LoadGraphicDataFile(false, true);
}

TQMT_AudioGraphicDataStreamReader::~TQMT_AudioGraphicDataStreamReader() {
  // Set before the lock is requested, so a build that holds the lock can see it and break off.
  FIsDestroying = true;
  std::scoped_lock l(FAccessCS);
  if (FParentManager) FParentManager->RemoveReader(this);
  FGraphicDataStream_MasterLevel.clear();
  FGraphicDataStream_SubLevel.clear();
}

void TQMT_AudioGraphicDataStreamReader::Log(const QString& Text) { LogEntry(Text, true, false, kTag); }

QString TQMT_AudioGraphicDataStreamReader::GraphicDataFileName() {
  std::scoped_lock l(FAccessCS);
  return FGraphicDataFileName;
}

int32_t TQMT_AudioGraphicDataStreamReader::SubLevelCount() {
  std::scoped_lock l(FAccessCS);
  return int32_t(FGraphicDataStream_SubLevel.size());
}

// Levels count from 1 here; the master level and unknown levels give 0.
int32_t TQMT_AudioGraphicDataStreamReader::SubLevelSize(int32_t Level) {
  std::scoped_lock l(FAccessCS);
  if (Level < 1 || Level > int32_t(FGraphicDataStream_SubLevel.size())) return 0;
  return FGraphicDataStream_SubLevel[size_t(Level - 1)].size();
}

int32_t TQMT_AudioGraphicDataStreamReader::UsingCommandCount() {
  // The set of users belongs to the manager's lock, not to the reader's own.
  std::scoped_lock l(FParentManager->FAccessCS);
  return int32_t(FUsingCommands.size());
}

void TQMT_AudioGraphicDataStreamReader::UsingCommand_Add(TCustomCommand* C) {
  if (!C) return;
  std::scoped_lock l(FParentManager->FAccessCS);
  FUsingCommands.insert(C);
}

// Takes a user away and frees the reader with the last one. The caller must not use the reader
// afterwards.
void TQMT_AudioGraphicDataStreamReader::UsingCommand_Remove(TCustomCommand* C) {
  bool free = false;
  {
    std::scoped_lock l(FParentManager->FAccessCS);
    FUsingCommands.erase(C);
    if (FUsingCommands.empty()) {
      // Taken off the lists under the same lock that found it unused, so
      // AddOrUpdateAudioGraphicDataStream cannot hand it out again. The nested locking relies on
      // FAccessCS being recursive.
      FParentManager->RemoveReader(this);
      // A pass that holds the overview frees it when it ends.
      if (FPassReferences > 0)
        FFreeAfterPass = true;
      else
        free = true;
    }
  }
  // Done after the manager's lock is released, because the destructor first waits for the reader's
  // own lock.
  if (free) delete this;
}

// Queues a new pass that ignores the drive restriction and, with ForceRefresh, discards the cache
// file. The flags are set before queueing, so the thread finds them when it takes the entry.
void TQMT_AudioGraphicDataStreamReader::ForceCreateAudioGraphicData(bool ForceRefresh) {
  FForcedCreationNextTime = true;
  // A refresh already requested is kept when a later call comes without one.
  FForcedRefreshNextTime = FForcedRefreshNextTime.load() || ForceRefresh;
  {
    std::scoped_lock l(FParentManager->FAccessCS);
    FParentManager->FStreamsToDoList.emplace(KeyOf(FFileNameIdentificator), this);
  }
  FParentManager->FWorkToDoEvent.SetEvent();
}

void TQMT_AudioGraphicDataStreamReader::RefreshUsingCommands() {
  std::scoped_lock l(FParentManager->FAccessCS);
  // Called under the manager's lock, so no command can sign off while the loop is using it.
  for (TCustomCommand* c : FUsingCommands) c->RefreshFromThread();
}

// Finds the cache file for the source's present state and loads it. Afterwards a usable file has
// set FGraphicDataReady. Without one the overview is not ready, and NoNewStream decides whether an
// empty master level is set up for a build.
void TQMT_AudioGraphicDataStreamReader::LoadGraphicDataFile(bool ForceRefresh, bool NoNewStream) {
  std::scoped_lock l(FAccessCS);
  TCachedFileAccessManager* cache = FParentManager->CacheManager();
  QString name, sizeAndAge;
  cache->GetFileIdentificationString(FFileName, name, sizeAndAge, true, true);
  if (ForceRefresh || FForcedRefreshNextTime.load()) {
    if (FHasMasterLevel) RefreshUsingCommands();
    // The name is still that of the previous load, so the old file goes before the new name is
    // formed.
    if (!FGraphicDataFileName.isEmpty()) DeleteGraphicDataFile(QStringLiteral("Forced refresh"));
    FForcedRefreshNextTime = false;
  }
  const QString file = cache->CacheLocation() + cache->CacheFilePrefix() + ShortenFileNameWithHash(name, 100, true) +
                       sizeAndAge + QStringLiteral("[") + QString::number(FUsedStreamIndex) + QStringLiteral("].agd");
  // BuildSubLevels keeps levels whose number fits, so those of another file must go first.
  if (file.compare(FGraphicDataFileName, Qt::CaseInsensitive) != 0) FreeSubLevels();
  FGraphicDataFileName = file;
  FHasMasterLevel = false;
  FGraphicDataStream_MasterLevel.clear();
  FGraphicDataReady = true;
  QFile f(file);
  if (f.exists() && f.open(QIODevice::ReadOnly)) {
    QByteArray data = f.readAll();
    f.close();
    TByHandleFileInformation source;
    ReadByHandleFileInfos(FFileName, source);
    const QString reason = CheckAudioGraphicDataFile(data, source);
    if (!reason.isEmpty()) {
      FGraphicDataStream_MasterLevel = data;
      FHasMasterLevel = true;
      // Leaves FHasMasterLevel false, so the block below treats a rejected file like a missing
      // one.
      DeleteGraphicDataFile(reason);
    } else {
      // The header is copied out before the data is moved away.
      std::memcpy(&FStreamHeaderInfos, data.constData(), kAGDHeaderSize);
      FHeaderChannels = FStreamHeaderInfos.NumAudioChannels;
      FGraphicDataStream_MasterLevel = std::move(data);
      FHasMasterLevel = true;
      cache->RegisterFileAccess(FGraphicDataFileName, FFileName, QStringLiteral("GraphicData"));
      BuildSubLevels();
    }
  }
  if (!FHasMasterLevel) {
    FreeSubLevels();
    FGraphicDataReady = false;
    if (!NoNewStream) {
      FHasMasterLevel = true;
      FGraphicDataStream_MasterLevel.clear();
    }
  }
  if (!FHasMasterLevel)
    FGraphicDataReady = false;
  else
    FGraphicDataAvailable = FGraphicDataStream_MasterLevel.size() > kAGDHeaderSize;
}

// Removes the file, its entry in the cache manager and the levels in memory. With both flags
// cleared, ReadGraphicDataSamples returns false until data is loaded or built again.
void TQMT_AudioGraphicDataStreamReader::DeleteGraphicDataFile(const QString& Reason) {
  Log(QStringLiteral("Delete AudioGraphicData[") + FFileNameIdentificator + QStringLiteral("]: ") + Reason);
  QFile::remove(FGraphicDataFileName);
  TCachedFileAccessManager* cache = FParentManager->CacheManager();
  if (TCachedFileInfos* i = cache->GetFileInfos(FGraphicDataFileName, false)) cache->DeleteFileInfos(i, -1);
  FHasMasterLevel = false;
  FGraphicDataStream_MasterLevel.clear();
  FreeSubLevels();
  FGraphicDataReady = false;
  FGraphicDataAvailable = false;
}

void TQMT_AudioGraphicDataStreamReader::BuildSubLevels() {
  const int32_t ch = FStreamHeaderInfos.NumAudioChannels;
  if (ch < 1 || FGraphicDataStream_MasterLevel.size() < kAGDHeaderSize) {
    FreeSubLevels();
    return;
  }
  const int64_t R = (FGraphicDataStream_MasterLevel.size() - kAGDHeaderSize) / ch;
  // Levels are taken as current when their number fits the record count. It is no proof of equal
  // content, so callers free them first when the data has changed.
  if (int32_t(FGraphicDataStream_SubLevel.size()) == DecimalDigits(R) && R > 0) return;
  // The header is cut off, so sublevel records begin at byte 0, as the offsets in
  // ReadAudioGraphicDataLevels expect.
  FGraphicDataStream_SubLevel =
      BuildAudioGraphicDataSubLevels(FGraphicDataStream_MasterLevel.mid(kAGDHeaderSize), ch);
}

bool TQMT_AudioGraphicDataStreamReader::ReadGraphicDataSamples(int32_t ToNumberOfPixels, int64_t StartPosition,
                                                               int64_t EndPosition, int64_t PlayFromPosition,
                                                               int64_t PlayToPosition,
                                                               TGraphicDataSampleArray_Mono& Mono,
                                                               TGraphicDataSampleArray_AllChannels& Channel,
                                                               int32_t NumberOfChannelsInUse, int32_t& NumberOfChannels) {
  // Does not wait: a build holds this lock for its whole length, and a drawing caller would hang
  // with it. On false the arrays are unchanged.
  std::unique_lock l(FAccessCS, std::try_to_lock);
  // Read from an atomic copy, so the caller learns the channel count even when the lock is taken.
  NumberOfChannels = FHeaderChannels.load();
  if (!l.owns_lock()) return false;
  const int32_t ch = FStreamHeaderInfos.NumAudioChannels;
  // The arrays hold 4097 pixels of 21 channels.
  ToNumberOfPixels = std::min(ToNumberOfPixels, 4097);
  NumberOfChannelsInUse = std::clamp(NumberOfChannelsInUse, 0, 21);
  if (!FGraphicDataReady.load() || !FGraphicDataAvailable.load() || ToNumberOfPixels <= 0 || ch < 1 ||
      ch > kAGDMaxChannels || !FHasMasterLevel)
    return false;
  int32_t level = 0;
  ReadAudioGraphicDataLevels(FGraphicDataStream_MasterLevel, FGraphicDataStream_SubLevel, ch, ToNumberOfPixels,
                             StartPosition, EndPosition, PlayFromPosition, PlayToPosition, Mono, Channel,
                             NumberOfChannelsInUse, level);
  FLastReadLevel = level;
  return true;
}

// One pass of the manager's thread over this reader: load the cache file, or decode the source if
// there is none. The return value tells that the pass settled the overview, not that there is
// something to draw.
bool TQMT_AudioGraphicDataStreamReader::PrepareAudioGraphicData() {
  bool refresh = false;
  {
    std::scoped_lock l(FAccessCS);
    try {
      std::unique_ptr<TQMT_AudioStreamReader> reader;
      if (!ShutdownBegun() && !FIsDestroying.load() && QFileInfo::exists(FFileName)) {
        LoadGraphicDataFile(false, false);
        // A forced creation overrides the drive restriction. The source is opened only when the
        // cache gave nothing.
        if (!FGraphicDataReady.load() && (FForcedCreationNextTime.load() || DriveAllowed(FFileName))) {
          Log(QStringLiteral("Building AudioGraphicData[") + FGraphicDataFileName + QStringLiteral("] BEGIN [") +
              QString::number(FParentManager->QueueLength()) + QStringLiteral("] remaining"));
          reader = std::make_unique<TQMT_AudioStreamReader>(nullptr, attNone, -1, -1, nullptr, false, FFileName,
                                                            FUsedStreamIndex);
        }
      } else {
        FHasMasterLevel = false;
        FGraphicDataStream_MasterLevel.clear();
        FGraphicDataReady = false;
        FGraphicDataAvailable = false;
      }
      // The closing flags are tested again, as they can change while the cache is loaded and the
      // source opened.
      if (FGraphicDataReady.load() || !reader || ShutdownBegun() || FIsDestroying.load() ||
          FParentManager->FIsDestroying.load()) {
        refresh = FGraphicDataReady.load() && FGraphicDataAvailable.load();
      } else {
        BuildFromReader(*reader, refresh);
        // Set whatever the build returned; FGraphicDataAvailable tells whether there are peaks.
        // The next pass sets it anew from the cache file.
        FGraphicDataReady = true;
      }
    } catch (const std::exception& e) {
      LogEntry(QStringLiteral("TQMT_AudioGraphicDataStreamReader.PrepareAudioGraphicData exception: ") +
                   QString::fromUtf8(e.what()),
               true, false, QStringLiteral("ORV Audiostream-Manager"));
    }
    // Cleared after a caught exception too, so a force request counts for one pass.
    FForcedCreationNextTime = false;
    FForcedRefreshNextTime = false;
  }
  // Outside the reader's lock, otherwise a command that redraws at once from another thread could
  // find it taken and get no data.
  if (refresh && !ShutdownBegun() && !FIsDestroying.load() && !FParentManager->FIsDestroying.load())
    RefreshUsingCommands();
  return FGraphicDataReady.load();
}

// Expects FAccessCS held.
bool TQMT_AudioGraphicDataStreamReader::BuildFromReader(TQMT_AudioStreamReader& Reader, bool& Refresh) {
  Reader.WaitForGraphReady(600000);
  if (!Reader.Loaded() || ShutdownBegun() || FIsDestroying.load()) return false;
  TQMT_StreamingMediaDataObject* own = Reader.Own_StreamingMediaDataObject();
  TQMT_MediaStreamInfos* si = own->MediaInformator()->AudioStreamInfos(FUsedStreamIndex);
  // Filled in once from the stream's properties; later builds of this reader keep the format.
  if (FWaveDataFormat.Format.nChannels == 0 && si) {
    FWaveDataFormat = TWAVEFORMATEXTENSIBLE{};
    FWaveDataFormat.Format.wFormatTag = 3;
    FWaveDataFormat.Format.nChannels = uint16_t(std::clamp(si->AudioChannelCount(), 0, kAGDMaxChannels));
    FWaveDataFormat.Format.nSamplesPerSec = uint32_t(std::max(0, si->AudioSampleRate()));
    FWaveDataFormat.Format.wBitsPerSample = 32;
    // Four bytes per channel: stereo at 48000 Hz gives 8 bytes per frame and 384,000 bytes per
    // second.
    FWaveDataFormat.Format.nBlockAlign = uint16_t(4 * FWaveDataFormat.Format.nChannels);
    FWaveDataFormat.Format.nAvgBytesPerSec = FWaveDataFormat.Format.nSamplesPerSec * FWaveDataFormat.Format.nBlockAlign;
  }
  const int32_t ch = FWaveDataFormat.Format.nChannels;
  const int64_t rate = FWaveDataFormat.Format.nSamplesPerSec;
  if (ch == 0 || rate == 0 || !si) return false;
  FWaveDataLength = si->Duration();
  own->SetEndPos(FWaveDataLength);
  if (FWaveDataLength <= 0) return false;
  TWavePeakDataSet peaks;
  // Zeros hold the header's place until the build is complete.
  FGraphicDataStream_MasterLevel = QByteArray(kAGDHeaderSize, '\0');
  // One record per 10,000 units, that is per millisecond: three minutes of stereo take 360,000
  // bytes plus the header.
  FGraphicDataStream_MasterLevel.reserve(int(kAGDHeaderSize + int64_t(ch) * (FWaveDataLength / 10000)));
  const QString P = QStringLiteral("Building AudioGraphicData[") + QFileInfo(FGraphicDataFileName).fileName() +
                    QStringLiteral("] ");
  int64_t from = 0, to = 0;
  while (from < FWaveDataLength) {
    if (ShutdownBegun() || FIsDestroying.load() || FParentManager->FIsDestroying.load() || !Reader.Loaded()) break;
    FParentManager->FInfo_ActualFileLength = FWaveDataLength;
    FParentManager->FInfo_ActualFilePosition = from;
    QString info = P + T(from) + QStringLiteral(" of ") + T(FWaveDataLength) + QStringLiteral(" [") +
                   QString::number(FParentManager->QueueLength()) + QStringLiteral("] remaining");
    if (FParentManager->Pause() || TransportPlays()) {
      FParentManager->SetInfo((FParentManager->Pause() ? QStringLiteral("Paused by user: ")
                                                       : QStringLiteral("Paused while playback: ")) + info);
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      // The position has not moved, so the same piece is tried again after the pause, and the
      // closing flags are tested on each round.
      continue;
    }
    FParentManager->SetInfo(info);
    Log(info);
    // Pieces of 10 s, the last one shorter.
    to = std::min<int64_t>(from + 100'000'000, FWaveDataLength);
    // Sample frames in the piece: 10,000 ms at 48000 Hz are 480,000. A rest below one millisecond
    // gives 0 and adds no records.
    const int64_t n = ((to - from) / 10000) * rate / 1000;
    peaks.PeakDataToZero(0, 1);
    peaks.PeakDataUpdateConfiguration(int32_t(n), FWaveDataFormat, true, 1000);
    const int64_t deadline = GetGlobalMSecClock() + 10'000'000'000LL;
    if (n > 0 && Reader.Request_ReadSamplesAndMixIntoBuffer(0, from, to, FWaveDataFormat, deadline,
                                                            &FParentManager->FBreakEvent)) {
      peaks.Data()->PeakPosIn = 0;
      // Gets an empty TMixFrames, since the build uses just the peaks collected on the way.
      const int32_t m = Reader.WaitFor_ReadSamplesAndMixIntoBuffer(0, TMixFrames{}, 0.0f, 1.0f, FWaveDataFormat,
                                                                   int32_t(n), 1.0, deadline,
                                                                   &FParentManager->FBreakEvent, &peaks, 1000);
      if (m < n && Reader.IsEOS() && own->CheckForChangedSourceIDString()) {
        Log(QStringLiteral("Building AudioGraphicData[") + FGraphicDataFileName + QStringLiteral("] ") + T(from) +
            QStringLiteral(" of ") + T(FWaveDataLength) + QStringLiteral(" BREAK (Source changed) [") +
            QString::number(FParentManager->QueueLength()) + QStringLiteral("] remaining"));
        Reader.RequestUnload();
        Reader.WaitForGraphReady(0);
        // Leaves before the position advances, so the build counts as unfinished below.
        break;
      }
    }
    const int32_t nSlots = n > 0 ? peaks.Data()->PEAK_BUFFERSIZE_Samples : 0;
    QByteArray chunk(int(int64_t(nSlots) * ch), '\0');
    for (int32_t sl = 0; sl < nSlots; ++sl) {
      const TSample64 v = peaks.GetPeakValues(sl);
      // Channels lie side by side within a record, the layout all levels share.
      for (int32_t c = 0; c < ch; ++c) chunk[sl * ch + c] = char(AudioGraphicDataByte(v.F[c]));
    }
    FGraphicDataStream_MasterLevel.append(chunk);
    from = to;
  }
  FParentManager->SetInfo(QString());
  // Both positions reach the end only when the last piece was appended; a break leaves at least
  // the start position short.
  const bool finished = to == FWaveDataLength && from >= FWaveDataLength;
  if (!finished) {
    Log(QStringLiteral("Building AudioGraphicData[") + FGraphicDataFileName + QStringLiteral("] ERROR / NOT FINISHED(") +
        QStringLiteral("False") + QStringLiteral(") [") + QString::number(FParentManager->QueueLength()) +
        QStringLiteral("] remaining"));
    // A partial overview is dropped and not written, so it cannot be taken for a complete one
    // later.
    FHasMasterLevel = false;
    FGraphicDataStream_MasterLevel.clear();
    return false;
  }
  TAudioGraphicDataStreamHeaderInfos h{};
  // 52 bytes are the 26 UTF-16 characters that CheckAudioGraphicDataFile compares.
  std::memcpy(h.AGDStreamKennung, kKennung.utf16(), 52);
  TByHandleFileInformation source;
  ReadByHandleFileInfos(FFileName, source);
  h.CachedSourceByHandleFileInfos = ToAGDByHandleFileInfos(source);
  h.NumAudioChannels = ch;
  h.GraphicDataPeakRaster_Hz = 1000;
  std::memcpy(FGraphicDataStream_MasterLevel.data(), &h, kAGDHeaderSize);
  FStreamHeaderInfos = h;
  FHeaderChannels = h.NumAudioChannels;
  bool saved = false;
  QDir().mkpath(QFileInfo(FGraphicDataFileName).absolutePath());
  QFile f(FGraphicDataFileName);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    saved = f.write(FGraphicDataStream_MasterLevel) == FGraphicDataStream_MasterLevel.size();
  f.close();
  FParentManager->CacheManager()->RegisterFileAccess(FGraphicDataFileName, FFileName, QStringLiteral("GraphicData"));
  FHasMasterLevel = true;
  FGraphicDataAvailable = FGraphicDataStream_MasterLevel.size() > kAGDHeaderSize;
  // Needed because a rebuild of equal length would otherwise keep the old sublevels.
  FreeSubLevels();
  BuildSubLevels();
  // The real outcome, not a fixed word.
  Log(QStringLiteral("Building AudioGraphicData[") + FGraphicDataFileName + QStringLiteral("] FINISHED(") +
      (saved ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral(") [") +
      QString::number(FParentManager->QueueLength()) + QStringLiteral("] remaining"));
  // Set even if writing failed: the overview in memory is complete and can be drawn.
  Refresh = true;
  return saved;
}

// ---- manager ----

TQMT_AudioGraphicDataStreamReaderManager::TQMT_AudioGraphicDataStreamReaderManager(const QString& CacheFolder)
    : FCacheManager(std::make_unique<TCachedFileAccessManager>(QStringLiteral("AudioGraphicDataFiles"),
                                                               QStringLiteral("AGD_"))) {
  if (!CacheFolder.isEmpty()) FCacheManager->SetCacheLocation(CacheFolder);
  FCacheManager->Load();
  // Started last, because the thread's passes use the cache manager.
  FThread = std::thread([this] { Execute(); });
}

TQMT_AudioGraphicDataStreamReaderManager::~TQMT_AudioGraphicDataStreamReaderManager() {
  try {
    FIsDestroying = true;
    FTerminated = true;
    // Wakes the thread from its wait, so the join does not have to sit out the timeout.
    FWorkToDoEvent.SetEvent();
    if (FThread.joinable()) FThread.join();
    // Saved after the join, since passes still register cache files until then. The thread has
    // also freed the remaining readers by this point.
    FCacheManager->Save();
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("TQMT_AudioGraphicDataStreamReader.Destroy exception: ") + QString::fromUtf8(e.what()),
             true, false, kTag);
  }
  TQMT_AudioGraphicDataStreamReaderManager* self = this;
  // Clears the global pointer only if it still names this manager; a successor stays in place.
  gManager.compare_exchange_strong(self, nullptr);
}

QString TQMT_AudioGraphicDataStreamReaderManager::Info_ActualInfoStr() {
  std::scoped_lock l(FInfoLock);
  return FInfo_ActualInfoStr;
}

void TQMT_AudioGraphicDataStreamReaderManager::SetInfo(const QString& Text) {
  // A lock of its own, so reading the status text does not wait for the lists.
  std::scoped_lock l(FInfoLock);
  FInfo_ActualInfoStr = Text;
}

bool TQMT_AudioGraphicDataStreamReaderManager::PausedOrWaiting() { return FPause.load() || TransportPlays(); }

int32_t TQMT_AudioGraphicDataStreamReaderManager::QueueLength() {
  std::scoped_lock l(FAccessCS);
  return int32_t(FStreamsToDoList.size());
}

bool TQMT_AudioGraphicDataStreamReaderManager::Idle() {
  std::scoped_lock l(FAccessCS);
  // Both parts are read under the lock in which Execute takes an entry and marks the pass as
  // running, so no moment between the two looks idle.
  return FStreamsToDoList.empty() && !FPassRunning.load();
}

// Makes Ref the shared reader for the file and stream, and queues it. An empty file name or a
// closing program just releases the present one.
void TQMT_AudioGraphicDataStreamReaderManager::AddOrUpdateAudioGraphicDataStream(
    TQMT_AudioGraphicDataStreamReader*& Ref, const QString& FileName, TCustomCommand* UsingCommand,
    int32_t UsedStreamIndex) {
  if (FileName.isEmpty() || ShutdownBegun()) {
    ReleaseAudioGraphicDataStream(Ref, UsingCommand);
    return;
  }
  TQMT_AudioGraphicDataStreamReader* r = nullptr;
  {
    std::scoped_lock l(FAccessCS);
    // Must be put together like FFileNameIdentificator, because RemoveReader looks the entry up by
    // that.
    const QString key = KeyOf(FileName + QStringLiteral("[") + QString::number(UsedStreamIndex) + QStringLiteral("]"));
    auto it = FStreamList.find(key);
    if (it != FStreamList.end()) r = it->second;
    if (!r) {
      auto q = FStreamsToDoList.find(key);
      if (q != FStreamsToDoList.end()) r = q->second;
    }
    if (!r) {
      // Created under the lock, so two callers cannot make two readers for one key.
      r = new TQMT_AudioGraphicDataStreamReader(this, FileName, UsedStreamIndex);
      FStreamList.emplace(key, r);
    }
    // Signed on before the lock is released, otherwise another command leaving could free the
    // reader in between.
    r->UsingCommand_Add(UsingCommand);
    // Queued for a known reader too, so its pass checks the source again. An entry already waiting
    // stays as it is.
    FStreamsToDoList.emplace(key, r);
    FWorkToDoEvent.SetEvent();
  }
  // With the same reader nothing may be released, as that would sign off the command just added. A
  // different old reader goes after the new one is held.
  if (r != Ref) {
    ReleaseAudioGraphicDataStream(Ref, UsingCommand);
    Ref = r;
  }
}

void TQMT_AudioGraphicDataStreamReaderManager::ReleaseAudioGraphicDataStream(TQMT_AudioGraphicDataStreamReader*& R,
                                                                            TCustomCommand* UsingCommand) {
  TQMT_AudioGraphicDataStreamReader* r = R;
  // Cleared first, since the call below may delete the reader.
  R = nullptr;
  if (r) {
    try {
      r->UsingCommand_Remove(UsingCommand);
    } catch (const std::exception& e) {
      LogEntry(QString::fromUtf8(e.what()), true, false, kTag);
    }
  }
}

// Entries are removed only if they name this very reader; a newer one under the same key stays. A
// second call, as from the destructor after UsingCommand_Remove, finds nothing and does no harm.
void TQMT_AudioGraphicDataStreamReaderManager::RemoveReader(TQMT_AudioGraphicDataStreamReader* Reader) {
  if (!Reader) return;
  std::scoped_lock l(FAccessCS);
  const QString key = KeyOf(Reader->FFileNameIdentificator);
  auto it = FStreamList.find(key);
  if (it != FStreamList.end() && it->second == Reader) FStreamList.erase(it);
  auto q = FStreamsToDoList.find(key);
  if (q != FStreamsToDoList.end() && q->second == Reader) FStreamsToDoList.erase(q);
}

// Works the queue off one reader at a time until the manager ends, then frees the readers that are
// left.
void TQMT_AudioGraphicDataStreamReaderManager::Execute() {
  RegisterThreadName(QStringLiteral("ORV AudioGraphicDataStreamReaderManager"),
                     uint32_t(std::hash<std::thread::id>{}(std::this_thread::get_id())), true);
  while (!FTerminated.load()) {
    try {
      if (!FWorkToDoEvent.WaitFor(1000) || FTerminated.load()) continue;
      TGlobalMediaManager* g = GlobalMediaManager.load();
      // The queue is left alone until the transport has finished its initialization.
      if (g && !g->HasFinished_Initialization()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        continue;
      }
      TQMT_AudioGraphicDataStreamReader* r = nullptr;
      {
        std::scoped_lock l(FAccessCS);
        FInfo_FilesToDo = int32_t(FStreamsToDoList.size());
        if (FStreamsToDoList.empty() || FTerminated.load()) {
          // Reset only when the list is found empty under the lock, so an entry added at the same
          // time keeps its signal.
          FWorkToDoEvent.ResetEvent();
          SetInfo(QString());
        } else {
          auto it = FStreamsToDoList.begin();
          r = it->second;
          // Keeps the reader findable after it leaves the queue, for later callers and for the
          // clean-up at the end.
          FStreamList.emplace(it->first, r);
          FStreamsToDoList.erase(it);
          // Counted, so the last user leaving mid-pass cannot free it under the pass.
          ++r->FPassReferences;
          FPassRunning = true;
        }
      }
      if (!r) continue;
      // Runs without the manager's lock, so commands can sign on and off during a long build.
      if (!FTerminated.load()) r->PrepareAudioGraphicData();
      bool free = false;
      {
        std::scoped_lock l(FAccessCS);
        // True when the last user left during the pass and UsingCommand_Remove handed the freeing
        // over to this thread.
        free = --r->FPassReferences == 0 && r->FFreeAfterPass;
        FPassRunning = false;
      }
      if (free) delete r;
    } catch (const std::exception& e) {
      LogEntry(QString::fromUtf8(e.what()), true, false, QStringLiteral("ORV Audiostream-Manager"));
    }
  }
  std::scoped_lock l(FAccessCS);
  while (!FStreamList.empty()) {
    TQMT_AudioGraphicDataStreamReader* r = FStreamList.begin()->second;
    // An entry that is null or already being destroyed is just taken off the list, not deleted a
    // second time.
    if (!r || r->FIsDestroying.load()) {
      FStreamList.erase(FStreamList.begin());
      continue;
    }
    try {
      delete r;  // removes itself from the lists
    } catch (const std::exception& e) {
      LogEntry(QStringLiteral("TQMT_AudioGraphicDataStreamReaderManager.Execute.FreeAndNil(aReader) exception: ") +
                   QString::fromUtf8(e.what()),
               true, false, QStringLiteral("ORV Audiostream-Manager"));
      FStreamList.erase(FStreamList.begin());
    }
  }
  FStreamsToDoList.clear();
}
