/*
 * Opens, reads, writes and creates 16-bit PCM wave files and maintains peak files for drawing
 * them. openFiles parses the header, locks the file if the document may write, and opens or builds
 * the .WIF peak file, from which the coarser .WI1 to .WI3 are derived; CloseFiles deletes those
 * three again. WriteSamples stores frames and refreshes the touched peak records, while the header
 * sizes follow later through UpdateChunkSizes. ReadGraphicSamples chooses between raw samples and
 * a peak level by the step per entry. The manager's Get_WaveDatei finds, opens or creates
 * documents, or asks the user for a file.
 */
#include "audio/WaveDatei.h"

#include "audio/SetNewWaveSettingsDialog.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/SearchPath_Manager.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "platform/Win32_Types.h"
#include "playback/Global_StartupManager.h"
#include "playback/MainWindowLog.h"
#include "ui/ORVDialogMessage.h"
#include "ui/Progress_Dlg.h"
#include "ui/UI_TextRoutines.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

const QString kLogTag = QStringLiteral("ORV Wavefile manager");

// Held while the query itself runs, so a query must not call SetFreeBytesQuery: the mutex is not
// recursive.
std::mutex g_FreeBytesLock;
TWaveDatei::TFreeBytesQuery g_FreeBytes;

TGlobalWaveDateiManager* g_Manager = nullptr;
std::mutex g_ClipboardLock;
QString g_ClipboardName;

bool HasWavExtension(const QString& Name) { return Name.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive); }

// A dot counts only behind the last slash or backslash: "/a.b/take" becomes "/a.b/take.WIF", and
// "/a/take.wav" becomes "/a/take.WIF".
QString ChangeFileExt(const QString& Name, const QString& Ext) {
  const int slash = std::max(Name.lastIndexOf(QLatin1Char('/')), Name.lastIndexOf(QLatin1Char('\\')));
  const int dot = Name.lastIndexOf(QLatin1Char('.'));
  return (dot > slash ? Name.left(dot) : Name) + Ext;
}

// The mode 0644 matters only when Flags contain O_CREAT. O_CLOEXEC keeps the descriptor out of
// programs this process starts.
int OpenFd(const QString& Name, int Flags) {
  const QByteArray n = QFile::encodeName(Name);
  return ::open(n.constData(), Flags | O_CLOEXEC, 0644);
}

// Resets the variable to -1, so closing twice does not hit a descriptor number that has been
// handed out again.
void CloseFd(int& Fd) {
  if (Fd >= 0) ::close(Fd);
  Fd = -1;
}

// Returns fewer bytes than asked at the end of the file, and -1 on an error even if some bytes had
// arrived. pread leaves the file position alone, so callers can share a descriptor.
int64_t PReadAll(int Fd, void* Buffer, int64_t Count, int64_t Offset) {
  int64_t done = 0;
  while (done < Count) {
    const ssize_t n = ::pread(Fd, static_cast<char*>(Buffer) + done, static_cast<size_t>(Count - done), Offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

// Unlike PReadAll this never returns -1: on an error it reports the bytes written so far. Callers
// detect failure by comparing the result with Count.
int64_t PWriteAll(int Fd, const void* Buffer, int64_t Count, int64_t Offset) {
  int64_t done = 0;
  while (done < Count) {
    const ssize_t n =
        ::pwrite(Fd, static_cast<const char*>(Buffer) + done, static_cast<size_t>(Count - done), Offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t FdLength(int Fd) {
  struct stat st {};
  return Fd >= 0 && ::fstat(Fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

// Stores the value in little-endian order, as RIFF requires, whatever the processor's own order:
// 0x01020304 is written as 04 03 02 01.
void Put32At(int Fd, int64_t Offset, uint32_t Value) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(Value >> (8 * i));
  PWriteAll(Fd, b, 4, Offset);
}

// An open-file-description lock: other processes see it, the fds of this process do not
// release each other's.
bool LockForWriting(int Fd) {
  // The zeroed fields matter: length 0 reaches to the end of the file however far it grows, and
  // these locks demand a process id of 0. The request does not wait but fails if another holder is
  // in the way.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  return ::fcntl(Fd, F_OFD_SETLK, &fl) == 0;
}

// The files this process's documents hold locked for writing (canonical names, counted).
std::mutex g_OwnLocksLock;
QStringList g_OwnLocks;

// The canonical path makes links to one file compare equal. It is empty for a file that does not
// exist, so the absolute path stands in.
QString LockKey(const QString& Name) {
  const QString c = QFileInfo(Name).canonicalFilePath();
  return c.isEmpty() ? QFileInfo(Name).absoluteFilePath() : c;
}

// A computer following a LAN-group server has nobody at it: it logs instead of asking, so it
// keeps in step with the server.
bool Unattended() { return LANGroupHook().ClientIsEnabled(); }

void ShowMessage(const QString& Text, const QString& Caption, int32_t Flags) {
  if (Unattended()) {
    LogEntry(Caption + QStringLiteral(" - ") + Text, true, false, kLogTag);
    return;
  }
  TORVDialogWithTimeOut::MessageBox(Text, Caption, Flags, 20000);
}

}  // namespace

void WaveFileManagerLog(const QString& Text) { MainWindowLog(Text, true, kLogTag, false); }

void TWaveDatei::SetFreeBytesQuery(TFreeBytesQuery Query) {
  std::lock_guard<std::mutex> lock(g_FreeBytesLock);
  g_FreeBytes = std::move(Query);
}

TWaveDatei::TWaveDatei(TDataFileList* AOwner) : TDataFile(AOwner) {}

TWaveDatei::~TWaveDatei() { CloseFiles(); }

QString TWaveDatei::WaveDateiName() const {
  std::lock_guard<std::mutex> lock(FDataFileName_Lock);
  return FDataFileName;
}

void TWaveDatei::SetWaveDarstellung(int32_t Value) {
  if (Value == Balken || Value == Linie) FWaveDarstellung = static_cast<TWaveDarstellung>(Value);
}

// Levels count from 1, the array from 0; other levels give an empty name.
QString TWaveDatei::ZusatzGrafikDateiName(int32_t Level) const {
  return Level >= 1 && Level <= 3 ? FLevelName[Level - 1] : QString();
}

// Closes the current file first and clears the name, so a failed open leaves the document closed
// and nameless. The members describing the format are set only after the header has been parsed.
void TWaveDatei::openFiles(const QString& Name) {
  // Nothing to do if this file is already open with all three descriptors. If the peak file could
  // not be opened earlier, a repeated call tries again.
  if (FFd >= 0 && FReadFd >= 0 && FPeakFd >= 0 && Name.compare(WaveDateiName(), Qt::CaseInsensitive) == 0) return;
  CloseFiles();
  {
    std::lock_guard<std::mutex> lock(FDataFileName_Lock);
    FDataFileName.clear();
  }
  if (!HasWavExtension(Name)) return;
  std::lock_guard<std::recursive_mutex> lock(CS_WaveFileAccess);
  int fd = OpenFd(Name, FReadOnly ? O_RDONLY : O_RDWR);
  if (fd < 0) return;
  // Only a writing document takes the lock. Its key is kept in FLockKey, so that CloseFiles
  // removes exactly the string added here, and IsWaveFileLocked uses the list to recognise this
  // process's own files.
  if (!FReadOnly) {
    if (!LockForWriting(fd)) {
      WaveFileManagerLog(QStringLiteral("Wave-file [") + Name + QStringLiteral("] is locked by another program."));
      CloseFd(fd);
      return;
    }
    FLockKey = LockKey(Name);
    std::lock_guard<std::mutex> own(g_OwnLocksLock);
    g_OwnLocks << FLockKey;
  }
  TWaveRiffInfo info;
  // The parser fetches what it needs through the callback, at absolute offsets. Of the possible
  // failures only a wrong format is shown to the user.
  const TWaveRiffResult r = ParseWaveRiff(
      [fd](uint64_t Offset, void* Buffer, uint32_t Count) {
        return PReadAll(fd, Buffer, Count, static_cast<int64_t>(Offset));
      },
      static_cast<uint64_t>(FdLength(fd)), info);
  if (r != TWaveRiffResult::Ok) {
    CloseFd(fd);
    if (r == TWaveRiffResult::WrongFormat)
      ShowMessage(QStringLiteral("Only 16bit wave files in PCM format can be used."), QStringLiteral("Wrong WAVE-format"),
                  MB_OK | MB_ICONERROR);
    return;
  }
  FFd = fd;
  {
    std::lock_guard<std::mutex> nameLock(FDataFileName_Lock);
    FDataFileName = Name;
  }
  FName = Name;
  FWaveDateiDrive = QFileInfo(Name).absolutePath() + QLatin1Char('/');
  FDataOffset = info.DataOffset;
  FDataSizeOffset = info.DataSizeOffset;
  FHeldDataBytes = info.DataBytes;
  FFormat = info.Format;
  // The count is in frames, one sample per channel: 400000 data bytes at 4 bytes per frame make
  // 100000.
  FWaveDateiSamples = static_cast<int32_t>(info.DataBytes / FFormat.nBlockAlign);
  FWaveDateiBytes = static_cast<int32_t>(std::min<int64_t>(FdLength(fd), std::numeric_limits<int32_t>::max()));
  FFileDirty = false;
  // A descriptor of its own for drawing: ReadGraphicSamples reads raw samples through it under the
  // graphic lock, without holding CS_WaveFileAccess during the read.
  FReadFd = OpenFd(Name, O_RDONLY);

  // The peak file is first sought beside the wave file, then created there, and if neither works
  // the same is tried in TempPath. O_EXCL makes sure that created is true only for a file made by
  // this call.
  FGrafikDateiName = ChangeFileExt(Name, QStringLiteral(".WIF"));
  bool created = false;
  FPeakFd = OpenFd(FGrafikDateiName, O_RDWR);
  if (FPeakFd < 0) {
    FPeakFd = OpenFd(FGrafikDateiName, O_RDWR | O_CREAT | O_EXCL);
    created = FPeakFd >= 0;
  }
  if (FPeakFd < 0) {
    FGrafikDateiName = QDir(TempPath).filePath(QFileInfo(FGrafikDateiName).fileName());
    FPeakFd = OpenFd(FGrafikDateiName, O_RDWR);
    if (FPeakFd < 0) {
      FPeakFd = OpenFd(FGrafikDateiName, O_RDWR | O_CREAT | O_EXCL);
      created = FPeakFd >= 0;
    }
  }
  if (FPeakFd < 0)
    WaveFileManagerLog(QStringLiteral("TWaveDatei.openFiles.GrafikdateiStream.Create(") + FGrafikDateiName +
                       QStringLiteral(") error: Stream creation failed"));
  // A peak file found on disk is used as it is; one created just now is empty and has to be
  // computed.
  if (created) Berechne_Grafikdaten(0, FWaveDateiSamples, true);
  OpenTempGrafikFiles(true);
}

// CloseFiles keeps the name, but openFiles clears it, so it is copied first. WriteSamples uses
// this to change between reading and writing after switching FReadOnly.
void TWaveDatei::ReOpenFiles() {
  const QString name = WaveDateiName();
  CloseFiles();
  if (!name.isEmpty()) openFiles(name);
}

// The callers hold CS_WaveFileAccess.
void TWaveDatei::UpdateChunkSizes() {
  // Only a document opened for writing ever touches the file.
  if (FFd < 0 || FReadOnly) return;
  const int64_t len = FdLength(FFd);
  if (len < FDataOffset) return;
  Put32At(FFd, FDataSizeOffset, FHeldDataBytes);
  // The RIFF size at offset 4 leaves out the 8 bytes of its own header: a file of 400044 bytes
  // stores 400036. It is capped at the largest 32-bit value.
  Put32At(FFd, 4, static_cast<uint32_t>(std::min<int64_t>(len - 8, 0xFFFFFFFFll)));
  FDataChanged = false;
}

void TWaveDatei::CloseFiles() {
  std::lock_guard<std::recursive_mutex> lock(CS_WaveFileAccess);
  CloseTempGrafikFiles();
  // The sizes must reach the header while the descriptor is open. Closing that descriptor
  // afterwards also gives up the file lock.
  if (FFd >= 0 && (FFileDirty || FDataChanged)) UpdateChunkSizes();
  CloseFd(FFd);
  if (!FLockKey.isEmpty()) {
    std::lock_guard<std::mutex> own(g_OwnLocksLock);
    g_OwnLocks.removeOne(FLockKey);
    FLockKey.clear();
  }
  {
    // A drawing thread holds this lock while it reads, so its descriptors are not closed in the
    // middle of a read.
    std::lock_guard<std::recursive_mutex> glock(CS_GraphicFileAccess);
    CloseFd(FPeakFd);
    CloseFd(FReadFd);
  }
}

int64_t TWaveDatei::FileLength() const {
  std::lock_guard<std::recursive_mutex> lock(CS_WaveFileAccess);
  return FdLength(FFd);
}

// The cached length is renewed after writes or while it is 0, and is capped at the largest
// int32_t.
int32_t TWaveDatei::WaveDateiBytes() {
  if (FFd >= 0 && (FFileDirty || FWaveDateiBytes == 0 || FDataChanged))
    FWaveDateiBytes = static_cast<int32_t>(std::min<int64_t>(FileLength(), std::numeric_limits<int32_t>::max()));
  return std::max(0, FWaveDateiBytes);
}

// Returns frames, not bytes. After a write that lengthened the data, this query also brings the
// header sizes on disk up to date.
int32_t TWaveDatei::WaveDateiSamples() {
  if (FFd >= 0 && FFormat.nBlockAlign > 0) {
    // A written file's data size is tracked by the writes; its header follows on request.
    if (!FReadOnly && FDataChanged) {
      std::lock_guard<std::recursive_mutex> lock(CS_WaveFileAccess);
      UpdateChunkSizes();
    }
    FWaveDateiSamples = static_cast<int32_t>(
        std::min<int64_t>(FHeldDataBytes / FFormat.nBlockAlign, std::numeric_limits<int32_t>::max()));
  }
  return std::max(0, FWaveDateiSamples);
}

int32_t TWaveDatei::WaveDateiMilliseconds() {
  const int32_t rate = SampleRate();
  // The product needs 64 bits: ten minutes at 48000 are 28800000 frames, and times 1000 that
  // exceeds 32 bits before the division brings it to 600000.
  return rate > 0 ? static_cast<int32_t>(static_cast<int64_t>(WaveDateiSamples()) * 1000 / rate) : 0;
}

// Answers in frames of the current format: 4000000 free bytes at 4 bytes per frame are 1000000. If
// the space cannot be found out, the largest value is returned, so the callers' checks pass.
int64_t TWaveDatei::FreeSamplesOnDisk() const {
  if (FFormat.nBlockAlign == 0) return std::numeric_limits<int64_t>::max();
  int64_t bytes = -1;
  {
    std::lock_guard<std::mutex> lock(g_FreeBytesLock);
    if (g_FreeBytes) bytes = g_FreeBytes(FWaveDateiDrive);
  }
  // A negative answer from the query, or no query at all, falls back to the file system. f_bavail
  // counts the blocks open to ordinary users, in units of f_frsize.
  if (bytes < 0) {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(FWaveDateiDrive).constData(), &st) != 0) return std::numeric_limits<int64_t>::max();
    bytes = static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
  }
  return std::max<int64_t>(0, bytes / FFormat.nBlockAlign);
}

// Fetching resets the value to 0, so each call gives the peak since the previous one and a second
// reader would miss it. The right channel works the same way.
int32_t TWaveDatei::WrittenSamplesMaxValueL() { return std::exchange(FWrittenSamplesMaxValueL, 0); }
int32_t TWaveDatei::WrittenSamplesMaxValueR() { return std::exchange(FWrittenSamplesMaxValueR, 0); }

QString TWaveDatei::Sample_to_StrZeit(int64_t ASample) const {
  return SamplesToStr(ASample, std::max(1, SampleRate()), TimeFormat, false);
}

// Positions and counts are in frames, DataSize in bytes. The result is the number of whole frames
// read: fewer at the end of the data, and 0 on a read error even if earlier pieces had arrived.
int32_t TWaveDatei::ReadSamples(int32_t StartSample, int32_t AnzSamples, void* WaveData, int32_t DataSize) {
  std::lock_guard<std::recursive_mutex> lock(CS_WaveFileAccess);
  const int32_t ba = FFormat.nBlockAlign;
  if (FFd < 0 || ba <= 0 || StartSample < 0 || AnzSamples <= 0 || DataSize <= 0 || WaveData == nullptr) return 0;
  // DataSize is rounded down to whole frames: 1023 bytes at 4 per frame allow 1020.
  int64_t bytes = std::min<int64_t>(static_cast<int64_t>(AnzSamples) * ba, DataSize / ba * ba);
  // A file opened to read ends with its data chunk, not with a chunk behind it.
  if (FReadOnly) bytes = std::min<int64_t>(bytes, std::max<int64_t>(0, int64_t(FHeldDataBytes) - int64_t(StartSample) * ba));
  const int64_t offset = FDataOffset + static_cast<int64_t>(StartSample) * ba;
  int64_t done = 0;
  while (done < bytes) {
    const int64_t n = PReadAll(FFd, static_cast<char*>(WaveData) + done, std::min<int64_t>(65536, bytes - done),
                               offset + done);
    if (n < 0) return 0;
    if (n == 0) break;
    done += n;
  }
  return static_cast<int32_t>(done / ba);
}

// Writes frames and then renews the peak records they touch. The result is the number of whole
// frames stored, which may be less than asked.
int32_t TWaveDatei::WriteSamples(int32_t StartSample, int32_t AnzSamples, const void* WaveData, int32_t DataSize) {
  if (WaveData == nullptr || StartSample < 0 || AnzSamples <= 0) return 0;
  // Documents can start as readers; the first write reopens the file for writing with its lock. If
  // that fails, the document returns to reading and nothing is written.
  if (FReadOnly) {
    FReadOnly = false;
    ReOpenFiles();
    if (FFd < 0) {
      FReadOnly = true;
      ReOpenFiles();
      return 0;
    }
  }
  const int32_t ba = FFormat.nBlockAlign;
  if (FFd < 0 || ba <= 0) return 0;
  const int32_t frames = std::min(AnzSamples, DataSize / ba);
  if (frames <= 0) return 0;
  // Only frames beyond the present data need disk space. With 1000 frames held, writing 300 from
  // frame 900 grows the file by 200, while a write inside the data skips the check.
  const int64_t growth = static_cast<int64_t>(StartSample) + frames - FHeldDataBytes / ba;
  if (growth > 0 && FreeSamplesOnDisk() < growth) return 0;
  int32_t written = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(CS_WaveFileAccess);
    const int64_t n = PWriteAll(FFd, WaveData, static_cast<int64_t>(frames) * ba,
                                FDataOffset + static_cast<int64_t>(StartSample) * ba);
    written = static_cast<int32_t>(std::max<int64_t>(0, n) / ba);
    const int64_t end = (static_cast<int64_t>(StartSample) + written) * ba;
    // The data size is raised in memory only; FDataChanged makes WaveDateiSamples or CloseFiles
    // write it into the header.
    if (end > FHeldDataBytes) {
      FHeldDataBytes = static_cast<uint32_t>(std::min<int64_t>(end, 0xFFFFFFFFll));
      FDataChanged = true;
    }
  }
  FFileDirty = true;
  std::lock_guard<std::recursive_mutex> glock(CS_GraphicFileAccess);
  if (FPeakFd >= 0 && written > 0) {
    const auto* s = static_cast<const int16_t*>(WaveData);
    const int32_t ch = FFormat.nChannels;
    const int64_t total = FHeldDataBytes / ba;
    std::vector<int16_t> group;
    // Writing 300 frames from 150 touches records 0 to 2. Record 1 (frames 200 to 399) comes
    // straight from the caller's buffer; 0 and 2 are covered in part and are read back from the
    // file.
    const int64_t firstRecord = StartSample / kFramesPerPeakRecord;
    const int64_t lastRecord = (static_cast<int64_t>(StartSample) + written - 1) / kFramesPerPeakRecord;
    // A record takes 8 bytes, four 16-bit extremes: highest and lowest for left and right.
    std::vector<uint8_t> records(static_cast<size_t>(lastRecord - firstRecord + 1) * 8);
    // Records cover fixed stretches of 200 frames; a stretch the write covers only in part is
    // read back whole, so that the record keeps the frames around the write.
    for (int64_t k = firstRecord; k <= lastRecord; ++k) {
      const int64_t first = k * kFramesPerPeakRecord;
      TWaveGraphicSample rec;
      if (first >= StartSample && first + kFramesPerPeakRecord <= static_cast<int64_t>(StartSample) + written) {
        rec = PeakOfSamples(s + (first - StartSample) * ch, kFramesPerPeakRecord, ch, FWaveDarstellung);
      } else {
        // The record at the end of the data may be short: with 450 frames, record 2 has only 50.
        const int64_t n = std::min<int64_t>(kFramesPerPeakRecord, total - first);
        group.resize(static_cast<size_t>(std::max<int64_t>(0, n)) * ch);
        std::lock_guard<std::recursive_mutex> lock(CS_WaveFileAccess);
        const int64_t got = n > 0 ? PReadAll(FFd, group.data(), n * ba, FDataOffset + first * ba) / ba : 0;
        rec = PeakOfSamples(group.data(), std::max<int64_t>(0, got), ch, FWaveDarstellung);
      }
      PutRecord(records.data() + (k - firstRecord) * 8, rec);
      // The negation happens in int, so a lowest sample of -32768 becomes 32768 without overflow.
      // For a record read back whole, neighbouring frames count too.
      FWrittenSamplesMaxValueL = std::max<int32_t>(FWrittenSamplesMaxValueL, std::max<int32_t>(rec.lp, -rec.lm));
      if (ch == 2)
        FWrittenSamplesMaxValueR = std::max<int32_t>(FWrittenSamplesMaxValueR, std::max<int32_t>(rec.rp, -rec.rm));
    }
    PWriteAll(FPeakFd, records.data(), static_cast<int64_t>(records.size()), firstRecord * 8);
  }
  return written;
}

// Step is the distance between two entries in 1/10000 frame. Up to 200 frames per entry the answer
// is -1, meaning raw samples. A step of 5000 frames (50000000) selects level 1, whose records span
// 4000 frames. If a coarser level is not open, the next finer one serves.
int32_t TWaveDatei::SelectGraphicFileLevel(int64_t Step) const {
  if (Step <= 2000000 || FPeakFd < 0) return -1;
  if (Step >= 1600000LL * 10000 && FLevelFd[2] >= 0) return 3;
  if (Step >= 80000LL * 10000 && FLevelFd[1] >= 0) return 2;
  if (Step >= 4000LL * 10000 && FLevelFd[0] >= 0) return 1;
  return 0;
}

// Fills the entries StartIndex to ZielIndex, both included, with the extremes of the sound between
// two positions given in 1/10000 frame. Returns true if any entry received data. An unusable range
// or a closed file gives default entries and false.
bool TWaveDatei::ReadGraphicSamples(TWaveGraphicSampleArray& GS, int32_t StartIndex, int32_t ZielIndex,
                                    int64_t StartSample, int64_t ZielSample) {
  if (StartIndex < 0 || ZielIndex < StartIndex) return false;
  if (GS.size() < static_cast<size_t>(ZielIndex) + 1) GS.resize(static_cast<size_t>(ZielIndex) + 1);
  const int64_t frames = WaveDateiSamples();
  if (FFd < 0 || FReadFd < 0 || ZielSample < StartSample || StartSample >= frames * 10000 || ZielSample <= 0 ||
      frames <= 1) {
    std::fill(GS.begin() + StartIndex, GS.begin() + ZielIndex + 1, TWaveGraphicSample());
    return false;
  }
  // For entries 0 to 100 over the positions 0 to 40000000 the step is 400000, that is 40 frames. A
  // single entry takes the whole range as its step.
  const int64_t step = std::llround(static_cast<double>(ZielSample - StartSample) /
                                    std::max<int64_t>(1, ZielIndex - StartIndex));
  auto frameOf = [&](int32_t i) -> int64_t {
    const int64_t x = StartSample + static_cast<int64_t>(i - StartIndex) * step;
    // Rounds to the nearest frame on both sides of zero, because integer division truncates toward
    // zero: 14999 gives 1, and -7000 gives -1.
    return x >= 0 ? (x + 5000) / 10000 : -((-x + 5000) / 10000);
  };
  const int16_t start = FWaveDarstellung;
  bool any = false;
  std::lock_guard<std::recursive_mutex> glock(CS_GraphicFileAccess);
  const int32_t level = SelectGraphicFileLevel(step);
  if (level >= 0) {
    static constexpr int64_t kPerRecord[4] = {200, 4000, 80000, 1600000};
    const int fd = level == 0 ? FPeakFd : FLevelFd[level - 1];
    const int64_t per = kPerRecord[level];
    // The number of records folded into one entry. A step of 3000 frames on the 200-frame level
    // gives 15. The upper limit of 200 is also the capacity of the buffer named one.
    const int64_t count =
        std::clamp<int64_t>(std::llround(static_cast<double>(step) / static_cast<double>(per) / 10000.0), 1, 200);
    // The entries' records usually lie in one stretch of the file: read it at once.
    const int64_t firstRec = std::max<int64_t>(0, frameOf(StartIndex)) / per;
    // An exclusive end: the last entry's first record plus the records it folds.
    const int64_t lastRec = std::max<int64_t>(0, frameOf(ZielIndex)) / per + count;
    // Kept per thread: the views redraw often and the stretch stays small.
    thread_local std::vector<uint8_t> spanBuffer;
    int64_t spanBytes = -1;
    // A stretch above 1 MiB is not read at once. spanBytes then stays -1 and the second loop below
    // reads the records entry by entry.
    if (lastRec > firstRec && (lastRec - firstRec) * 8 <= (1 << 20)) {
      if (spanBuffer.size() < static_cast<size_t>(lastRec - firstRec) * 8)
        spanBuffer.resize(static_cast<size_t>(lastRec - firstRec) * 8);
      spanBytes = PReadAll(fd, spanBuffer.data(), (lastRec - firstRec) * 8, firstRec * 8);
    }
    uint8_t* span = spanBuffer.data();
    uint8_t one[200 * 8];
    // rec(i) = round(x(i) / 10000) div per = (x(i) + 5000) div (per x 10000), kept as a running
    // quotient and remainder (no division per entry).
    const int64_t d = per * 10000;
    const int64_t stepQ = step / d;
    const int64_t stepR = step % d;
    int64_t q = (StartSample + 5000) / d;
    int64_t r = (StartSample + 5000) % d;
    int32_t i = StartIndex;
    // For a start before frame 0 the truncating division gives no usable quotient, so such calls
    // go to the second loop, which finds the record through frameOf.
    if (StartSample + 5000 >= 0 && spanBytes >= 0) {
      // While an entry's records were all read, fold them straight from the stretch.
      const int64_t available = firstRec + spanBytes / 8;
      const uint8_t* base = span - firstRec * 8;
      TWaveGraphicSample* out = GS.data();
      for (; i <= ZielIndex && q + count <= available; ++i) {
        // One record per entry needs no folding call. The limits hold here too: lp does not fall
        // below -start and lm does not rise above start.
        if (count == 1) {
          int16_t v[4];
          std::memcpy(v, base + q * 8, 8);
          out[i].lp = std::max<int16_t>(static_cast<int16_t>(-start), v[0]);
          out[i].lm = std::min<int16_t>(start, v[1]);
          out[i].rp = std::max<int16_t>(static_cast<int16_t>(-start), v[2]);
          out[i].rm = std::min<int16_t>(start, v[3]);
        } else {
          TWaveGraphicSample g{static_cast<int16_t>(-start), start, static_cast<int16_t>(-start), start};
          FoldPeakRecords(base + q * 8, count, g);
          out[i] = g;
        }
        any = true;
        q += stepQ;
        r += stepR;
        if (r >= d) {
          r -= d;
          ++q;
        }
      }
    }
    // Continues with i, q and r where the fast loop stopped: for entries near the end of the peak
    // file, for a negative start, or when no stretch was read.
    for (; i <= ZielIndex; ++i) {
      TWaveGraphicSample g{static_cast<int16_t>(-start), start, static_cast<int16_t>(-start), start};
      const int64_t rec = StartSample + 5000 >= 0 ? q : std::max<int64_t>(0, frameOf(i)) / per;
      q += stepQ;
      r += stepR;
      if (r >= d) {
        r -= d;
        ++q;
      }
      const uint8_t* buf = one;
      int64_t n = 0;
      if (spanBytes >= 0 && rec >= firstRec && rec + count <= lastRec) {
        buf = span + (rec - firstRec) * 8;
        // Near the end of the file fewer bytes than wanted may be there, possibly none. With less
        // than one whole record the entry gets the default value.
        n = std::clamp<int64_t>(spanBytes - (rec - firstRec) * 8, 0, count * 8);
      } else {
        n = PReadAll(fd, one, count * 8, rec * 8);
      }
      if (n >= 8) {
        FoldPeakRecords(buf, n / 8, g);
        any = true;
        GS[i] = g;
      } else {
        GS[i] = TWaveGraphicSample();
      }
    }
    return any;
  }
  const int32_t ch = FFormat.nChannels;
  const int32_t ba = FFormat.nBlockAlign;
  // For 40 frames per entry this reads 41 frames, or 42 in the Linie display. The limit of 200
  // matches buf, which has room for 200 stereo frames.
  const int64_t per = std::min<int64_t>(200, (FWaveDarstellung == Linie ? 1 : 0) + step / 10000 + 1);
  int16_t buf[200 * 2];
  for (int32_t i = StartIndex; i <= ZielIndex; ++i) {
    const int64_t f = frameOf(i);
    // Positions before the start of the sound have no data, and a negative frame would point into
    // the header.
    if (f < 0) {
      GS[i] = TWaveGraphicSample();
      continue;
    }
    const int64_t n = PReadAll(FReadFd, buf, per * ba, FDataOffset + f * ba);
    // Only the data chunk's frames count, not a chunk behind it.
    const int64_t got = std::min<int64_t>(std::max<int64_t>(0, n) / ba, frames - f);
    if (got > 0) {
      GS[i] = PeakOfSamples(buf, got, ch, start);
      any = true;
    }
  }
  return any;
}

// Asks for a single entry, so the whole range becomes the step. From 1000 to 1500 that is 500
// frames: with a peak file, 2.5 records round to 3, and records 5 to 7 are folded. L and R keep
// their values if nothing could be read.
void TWaveDatei::GetPlayedSamplesMaxValues(int32_t& L, int32_t& R, int32_t FromPos, int32_t ActualPos) {
  TWaveGraphicSampleArray gs(1);
  const int64_t count = std::max(1, ActualPos - FromPos);
  if (!ReadGraphicSamples(gs, 0, 0, static_cast<int64_t>(FromPos) * 10000,
                          (static_cast<int64_t>(FromPos) + count) * 10000))
    return;
  L = std::max<int32_t>(gs[0].lp, -gs[0].lm);
  R = std::max<int32_t>(gs[0].rp, -gs[0].rm);
}

// Only raises L and R, so the caller sets the starting values and can scan several blocks in a
// row. Mono data leaves R alone. Widening to int32_t first lets -32768 become 32768.
void TWaveDatei::ScanMaxLR(int32_t& L, int32_t& R, const void* WaveData, int32_t WaveDataBytes) const {
  if (WaveData == nullptr || WaveDataBytes < 2) return;
  const auto* s = static_cast<const int16_t*>(WaveData);
  if (!IsStereo()) {
    const int32_t n = WaveDataBytes / 2;
    for (int32_t i = 0; i < n; ++i) L = std::max<int32_t>(L, std::abs(static_cast<int32_t>(s[i])));
    return;
  }
  const int32_t n = WaveDataBytes / 4;
  for (int32_t i = 0; i < n; ++i) {
    L = std::max<int32_t>(L, std::abs(static_cast<int32_t>(s[2 * i])));
    R = std::max<int32_t>(R, std::abs(static_cast<int32_t>(s[2 * i + 1])));
  }
}

void TWaveDatei::Berechne_Grafikdaten(int32_t StartSample, int32_t ZielSample, bool mit_Anzeige) {
  // The coarser levels are derived from the records about to change; they are removed here and
  // rebuilt at the end.
  CloseTempGrafikFiles();
  const int32_t frames = WaveDateiSamples();
  // Both ends are rounded down to record borders, and the record at last is computed too: 450 to
  // 1050 becomes 400 to 1000, that is records 2 to 5. An empty range still computes one record.
  StartSample = std::max(0, StartSample) / kFramesPerPeakRecord * kFramesPerPeakRecord;
  ZielSample = std::min(ZielSample, frames) / kFramesPerPeakRecord * kFramesPerPeakRecord;
  const int32_t last = StartSample < ZielSample ? ZielSample : StartSample;
  const bool progress = mit_Anzeige && StartSample < ZielSample;
  if (progress) {
    TProgressDialog::SetTitel(QStringLiteral("Calculating graphic-data..."));
    TProgressDialog::SetText1(QStringLiteral("File: %1").arg(WaveDateiName()));
    TProgressDialog::SetMaxProgress(500);
    TProgressDialog::SetProgress(0);
    TProgressDialog::Show();
  }
  {
    std::lock_guard<std::recursive_mutex> lock(CS_WaveFileAccess);
    std::lock_guard<std::recursive_mutex> glock(CS_GraphicFileAccess);
    CloseFd(FPeakFd);
    FPeakFd = OpenFd(FGrafikDateiName, O_RDWR);
    // Opened without truncation, so records outside the computed range stay as they are.
    if (FPeakFd < 0) FPeakFd = OpenFd(FGrafikDateiName, O_RDWR | O_CREAT);
    if (FPeakFd >= 0) {
      int64_t lastShown = -1;
      TWaveGraphicSampleArray one(1);
      // The samples are read in runs of records rather than one view entry at a time.
      std::vector<int16_t> buf(static_cast<size_t>(kFramesPerPeakRecord) * 2 * 64);
      std::vector<uint8_t> out;
      const int32_t ch = FFormat.nChannels;
      const int32_t ba = FFormat.nBlockAlign;
      // One run covers 64 records or 12800 frames. buf is sized for two channels, so mono uses
      // half of it.
      for (int64_t s = StartSample; s <= last; s += kFramesPerPeakRecord * 64) {
        const int64_t runFrames = std::min<int64_t>(kFramesPerPeakRecord * 64, last + kFramesPerPeakRecord - s);
        const int64_t n = std::max<int64_t>(0, PReadAll(FReadFd, buf.data(), runFrames * ba, FDataOffset + s * ba));
        // Whatever lies behind the data chunk is not counted as sound.
        const int64_t got = std::min<int64_t>(n / ba, std::max<int64_t>(0, frames - s));
        out.clear();
        // A record beyond the available frames is still written, with default values, so the later
        // ones keep their place: record k lies at byte k times 8.
        for (int64_t r = 0; r < runFrames && s + r <= last; r += kFramesPerPeakRecord) {
          TWaveGraphicSample g;
          if (r < got)
            g = PeakOfSamples(buf.data() + r * ch, std::min<int64_t>(kFramesPerPeakRecord, got - r), ch,
                              FWaveDarstellung);
          uint8_t b[8];
          PutRecord(b, g);
          out.insert(out.end(), b, b + 8);
        }
        // A short write, such as on a full disk, ends the calculation; the records written before
        // it stay.
        if (PWriteAll(FPeakFd, out.data(), static_cast<int64_t>(out.size()), s / kFramesPerPeakRecord * 8) <
            static_cast<int64_t>(out.size())) {
          QApplication::beep();
          break;
        }
        if (progress && last > StartSample) {
          const int64_t p = std::llround(static_cast<double>(s + kFramesPerPeakRecord - StartSample) /
                                         static_cast<double>(last - StartSample) * 500.0);
          // Redraws the dialog only when the value on the scale of 500 has changed.
          if (p != lastShown) {
            lastShown = p;
            TProgressDialog::SetProgress(p);
            TProgressDialog::SetText2(QStringLiteral("From: %1 to %2. Position: %3")
                                          .arg(Sample_to_StrZeit(StartSample), Sample_to_StrZeit(last),
                                               Sample_to_StrZeit(std::min<int64_t>(s, last))));
          }
        }
      }
      // The peak file may hold one partial record more than the whole ones. For 1050 frames want
      // is 40 bytes, so the 48 bytes including the sixth record are left alone, while a longer
      // file is cut.
      const int64_t want = static_cast<int64_t>(frames / kFramesPerPeakRecord) * 8;
      if (FdLength(FPeakFd) > want + 8) {
        if (::ftruncate(FPeakFd, want) != 0) WaveFileManagerLog(QStringLiteral("Cutting the peak file failed."));
      }
    }
  }
  if (progress) TProgressDialog::Hide();
  OpenTempGrafikFiles(true);
}

// Builds the three levels in a chain, each from the one before, with records spanning 4000, 80000
// and 1600000 frames. Without ReOpen, a complete set is kept.
void TWaveDatei::OpenTempGrafikFiles(bool ReOpen) {
  std::lock_guard<std::recursive_mutex> glock(CS_GraphicFileAccess);
  if (FPeakFd < 0) return;
  if (!ReOpen && FLevelFd[0] >= 0 && FLevelFd[1] >= 0 && FLevelFd[2] >= 0) return;
  CloseTempGrafikFiles();
  WaveFileManagerLog(QStringLiteral("Creating temporary graphic files..."));
  // For 8000000 stereo frames this asks for room for 4000 frames, or 16000 bytes, which is the
  // size of .WI1 with its 2000 records.
  if (FreeSamplesOnDisk() < WaveDateiSamples() / 2000) {
    WaveFileManagerLog(QStringLiteral("no free space on disk..."));
    return;
  }
  int source = FPeakFd;
  for (int level = 1; level <= 3; ++level) {
    const QString name = ChangeFileExt(FGrafikDateiName, QStringLiteral(".WI%1").arg(level));
    const int fd = OpenFd(name, O_RDWR | O_CREAT | O_TRUNC);
    if (fd < 0) {
      // A set is kept whole or not at all: one failure removes the levels already made.
      // SelectGraphicFileLevel then falls back to the .WIF file.
      CloseTempGrafikFiles();
      return;
    }
    FLevelFd[level - 1] = fd;
    FLevelName[level - 1] = name;
    const int64_t len = FdLength(source);
    std::vector<uint8_t> in(static_cast<size_t>(std::max<int64_t>(0, len)));
    const int64_t n = PReadAll(source, in.data(), len, 0);
    const std::vector<uint8_t> out = BuildPeakLevel(in.data(), std::max<int64_t>(0, n));
    if (PWriteAll(fd, out.data(), static_cast<int64_t>(out.size()), 0) < static_cast<int64_t>(out.size())) {
      CloseTempGrafikFiles();
      WaveFileManagerLog(QStringLiteral("no free space on disk..."));
      return;
    }
    source = fd;
  }
}

void TWaveDatei::CloseTempGrafikFiles() {
  std::lock_guard<std::recursive_mutex> glock(CS_GraphicFileAccess);
  for (int i = 0; i < 3; ++i) {
    if (FLevelFd[i] >= 0) {
      CloseFd(FLevelFd[i]);
      // The level files live only while the document is open; the next open builds them anew.
      QFile::remove(FLevelName[i]);
    }
    FLevelName[i].clear();
  }
}

// Writes a complete small file in one go and then opens it through openFiles like any other.
// Spuren 0 asks the user; after a cancel it is still 0 and the method returns false. Without
// DeleteOldFile an existing file is left untouched.
bool TWaveDatei::CreateWaveDatei(const QString& DName, int32_t Spuren, int32_t SampleRate, bool DeleteOldFile) {
  CloseFiles();
  {
    std::lock_guard<std::mutex> lock(FDataFileName_Lock);
    FDataFileName.clear();
  }
  if (!HasWavExtension(DName)) return false;
  if (!DeleteOldFile && QFileInfo::exists(DName)) return false;
  if (Spuren == 0) {
    TSetNewWaveSettingsDialog dialog;
    dialog.FSampleRate = SampleRate;
    if (dialog.Execute()) {
      Spuren = dialog.FSpuren;
      SampleRate = dialog.FSampleRate;
    }
  }
  if (Spuren < 1 || Spuren > 2 || SampleRate <= 0) return false;
  {
    std::lock_guard<std::recursive_mutex> lock(CS_WaveFileAccess);
    const TWaveFormatEx f = MakePcm16Format(static_cast<uint16_t>(Spuren), static_cast<uint32_t>(SampleRate));
    // A new file starts with 200 frames, as many as one peak record covers: 800 bytes in stereo.
    // Zero bytes are silence in signed 16-bit samples.
    const uint32_t dataBytes = 200u * f.nBlockAlign;
    std::vector<uint8_t> file = MakeWaveHeader(f, dataBytes);
    file.resize(file.size() + dataBytes, 0);
    int fd = OpenFd(DName, O_RDWR | O_CREAT | O_TRUNC);
    if (fd < 0) return false;
    const bool ok = PWriteAll(fd, file.data(), static_cast<int64_t>(file.size()), 0) ==
                    static_cast<int64_t>(file.size());
    CloseFd(fd);
    if (!ok) return false;
  }
  // The new document opens for reading, without a lock; the first WriteSamples switches it to
  // writing.
  FReadOnly = true;
  FFileDirty = true;
  openFiles(DName);
  return true;
}

// NewLength is the size of the whole file in bytes, header included, and must be below the present
// size.
bool TWaveDatei::TruncateWaveFile(int64_t NewLength) {
  const QString name = WaveDateiName();
  if (NewLength >= FileLength()) return false;
  // Closing first lets pending header sizes be written before the cut; the offsets from the last
  // parse remain in the members and are used below.
  CloseFiles();
  bool ok = false;
  {
    const int fd = OpenFd(name, O_RDWR);
    if (fd >= 0) {
      ok = ::ftruncate(fd, NewLength) == 0;
      if (ok) {
        // With the data starting at byte 44, a new length of 4044 gives a data size of 4000 and a
        // RIFF size of 4036.
        Put32At(fd, FDataSizeOffset, static_cast<uint32_t>(std::max<int64_t>(0, NewLength - FDataOffset)));
        Put32At(fd, 4, static_cast<uint32_t>(NewLength - 8));
      }
      ::close(fd);
    }
  }
  if (!ok) QApplication::beep();
  FFileDirty = true;
  openFiles(name);
  return ok;
}

// ---- manager -----------------------------------------------------------------------------

namespace {
TDataFile* MakeWaveDatei(TDataFileList* AOwner) { return new TWaveDatei(AOwner); }
}  // namespace

TGlobalWaveDateiManager::TGlobalWaveDateiManager() { DataFileClass = &MakeWaveDatei; }

// The documents are destroyed while the manager is still complete, before the base class
// destructor runs.
TGlobalWaveDateiManager::~TGlobalWaveDateiManager() { DestroyAllDataFiles(); }

bool TGlobalWaveDateiManager::IsMyFileType(const QString& AFileName) const { return HasWavExtension(AFileName); }

TWaveDatei* TGlobalWaveDateiManager::GetWaveDatei(int32_t Index) const {
  return dynamic_cast<TWaveDatei*>(GetDataFile(Index));
}

// Spuren selects the mode: negative returns only a document that is already open, 1 or 2 creates a
// missing file with that many channels, and 0 asks the user. DateiName is also an output: it
// receives the path found by the search or chosen by the user.
TWaveDatei* TGlobalWaveDateiManager::Get_WaveDatei(QString& DateiName, int32_t Spuren, int32_t SampleRate,
                                                   bool ExactPath) {
  bool created = false;
  const bool searchPaths = !ExactPath;
  for (;;) {
    bool missing = !QFileInfo::exists(DateiName);
    if (missing && !ExactPath && SearchPathManager != nullptr) {
      QString found = DateiName;
      if (SearchPathManager->SearchFile(found, true, true, false, true)) {
        DateiName = found;
        missing = false;
      }
    }
    if (missing) {
      WaveFileManagerLog(QStringLiteral("Wave-file [") + DateiName + QStringLiteral("] not found."));
    } else {
      // An open document is shared rather than opened a second time.
      if (auto* d = dynamic_cast<TWaveDatei*>(FindDataFile(DateiName))) return d;
      if (Spuren < 0) return nullptr;
      // Without the editor's sheets the document is opened directly.
      auto* d = new TWaveDatei(this);
      d->SetWaveDateiName(DateiName);
      if (d->IsOpen()) return d;
      delete d;
      if (Spuren != 0) return nullptr;
      WaveFileManagerLog(QStringLiteral("Wave-file [") + DateiName +
                         QStringLiteral("] could not be found/created/opened -> Please select another path or file "
                                        "(or cancel)..."));
      // The question is whether to cancel, so Yes ends the search. An unattended computer gives up
      // without asking.
      if (Unattended() || TORVDialogWithTimeOut::MessageBox(
              QStringLiteral("Wave-file [") + DateiName + QStringLiteral("] could not be found/created/opened..."),
              QStringLiteral("Cancel ??"), MB_YESNO | MB_ICONQUESTION, 20000) == IDYES)
        return nullptr;
    }
    if ((Spuren == 1 || Spuren == 2) && !created) {
      // Creation is tried once. The next round opens the new file, and if it is still missing,
      // created keeps the loop from trying again.
      created = true;
      // The temporary document closes its files at the end of this block, before the next round
      // opens the file for the real one.
      TWaveDatei temp(this);
      if (!temp.CreateWaveDatei(DateiName, Spuren, SampleRate, false)) return nullptr;
      continue;
    }
    if (Spuren != 0) return nullptr;
    // Mode 0 asks the user for the file; a choice that is still missing ends the search.
    const QString before = DateiName;
    if (!ProjektServicesHook().FileNotFoundDLG(DateiName, false, searchPaths)) return nullptr;
    if (DateiName.isEmpty() || (DateiName == before && !QFileInfo::exists(DateiName))) return nullptr;
    // The chosen name is used as it is.
    ExactPath = true;
  }
}

TGlobalWaveDateiManager* GlobalWaveDateiManager() { return g_Manager; }

// The empty name makes SetWaveClipboardFileName load the stored path or the default.
void WaveDateiManager_StartUp() {
  if (!StartupManager_Enter(QStringLiteral("Wavefile Manager"))) return;
  SetWaveClipboardFileName(QString());
  if (g_Manager == nullptr) g_Manager = new TGlobalWaveDateiManager();
}

void WaveDateiManager_ShutDown() {
  // Leaves the startup manager only if a manager existed, so a repeated call does not leave twice.
  if (g_Manager != nullptr) {
    delete g_Manager;
    g_Manager = nullptr;
    StartupManager_Leave(QStringLiteral("Wavefile Manager"));
  }
  std::lock_guard<std::mutex> lock(g_ClipboardLock);
  g_ClipboardName.clear();
}

QString GetWaveClipboardFileName() {
  std::lock_guard<std::mutex> lock(g_ClipboardLock);
  return g_ClipboardName;
}

void SetWaveClipboardFileName(const QString& Name) {
  QString name = Name;
  // An empty name means the stored setting; if that is empty too or its folder is gone, the
  // default in the configuration folder applies. The result is written back to the settings either
  // way.
  if (name.isEmpty()) {
    const QString def = QDir(ConfigurationFolder).filePath(QStringLiteral("Wave_Clipboard.WAV"));
    name = GlobalSettings_ReadString(QStringLiteral("Global Settings"), QStringLiteral("Wave_ClipboardPath"), def);
    if (name.isEmpty() || !QFileInfo(QFileInfo(name).absolutePath()).isDir()) name = def;
  }
  {
    std::lock_guard<std::mutex> lock(g_ClipboardLock);
    g_ClipboardName = name;
  }
  GlobalSettings_WriteString(QStringLiteral("Global Settings"), QStringLiteral("Wave_ClipboardPath"), name);
}

// Reports whether another program holds the file. A missing file counts as not locked, and one
// that cannot be opened for writing counts as locked.
bool IsWaveFileLocked(const QString& Name) {
  if (!QFileInfo::exists(Name)) return false;
  const int fd = OpenFd(Name, O_RDWR);
  if (fd < 0) return true;
  // Asks about a lock without taking it. Because these locks belong to the open file and not to
  // the process, closing this descriptor does not release the lock of an open document.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  // The kernel sets l_type to F_UNLCK if a write lock would be possible; otherwise it describes
  // the lock in the way. A failed query counts as locked.
  bool locked = ::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
  ::close(fd);
  // Our own documents share the file, as the editor expects.
  if (locked) {
    std::lock_guard<std::mutex> own(g_OwnLocksLock);
    locked = !g_OwnLocks.contains(LockKey(Name));
  }
  return locked;
}
