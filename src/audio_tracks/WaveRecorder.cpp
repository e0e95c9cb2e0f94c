/*
 * Runs a recorder's life from format check to captured blocks. SetStatus opens the device on the
 * first pause or record request, queues the empty blocks and then starts SDL. From there a slot
 * number travels in a circle: Capture pops it from FQueue, fills its block and pushes it to FDone,
 * and HandleBlocks passes it to the owner and queues it again. FStatus is read on all three
 * threads and decides whether input is dropped, offered as paused data or recorded. Stopping
 * empties both rings but leaves the device open for half a second, so a quick restart reuses it.
 */
#include "audio_tracks/WaveRecorder.h"

#include "audio/WaveBlockThread.h"

#include "platform/Win32_Types.h"
#include "playback/MainWindowLog.h"
#include "ui/ORVDialogMessage.h"

#include <QMetaObject>

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace {

const QString kLogTag = QStringLiteral("ORV WaveRecorder");

std::mutex g_DeviceQueryLock;
std::function<QStringList()> g_DeviceQuery;

using TDataThread = TWaveBlockThread<TWaveRecorder>;

}  // namespace

QStringList WaveInDeviceNames() {
  {
    std::lock_guard<std::mutex> lock(g_DeviceQueryLock);
    // The query runs while the lock is held, and this mutex is not recursive, so a query that
    // calls SetWaveInDeviceNamesQuery or WaveInDeviceNames itself would deadlock.
    if (g_DeviceQuery) return g_DeviceQuery();
  }
  return TDataThread::Instance().Devices();
}

void SetWaveInDeviceNamesQuery(std::function<QStringList()> Query) {
  std::lock_guard<std::mutex> lock(g_DeviceQueryLock);
  g_DeviceQuery = std::move(Query);
}

bool WaveInFormatSupported(int32_t DevID, int32_t Channels, int32_t Rate) {
  const QStringList devices = WaveInDeviceNames();
  // Entry 0 is the default device, so DevID is shifted by one: a list of three entries admits -1,
  // 0 and 1.
  if (DevID < -1 || DevID + 1 >= devices.size() || !TDataThread::Instance().AudioReady()) return false;
  // Any change allowed, so the device does not convert: the obtained spec tells what it takes.
  SDL_AudioSpec want{};
  want.freq = Rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<uint8_t>(Channels);
  want.samples = 1024;
  // SDL opens a device paused and this one is closed again without being started, so the empty
  // callback receives no audio.
  want.callback = [](void*, uint8_t*, int) {};
  SDL_AudioSpec have{};
  const QByteArray name = devices[DevID + 1].toUtf8();
  const SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(DevID == -1 ? nullptr : name.constData(), 1, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
  if (id == 0) return false;
  SDL_CloseAudioDevice(id);
  return have.freq == want.freq && have.format == want.format && have.channels == want.channels;
}

TWaveRecorder::TWaveRecorder(QObject* Owner) : QObject(Owner) {
  TDataThread::Instance().Add(this);
  Timer_CloseDev.setSingleShot(true);
  // StopDevice starts this timer. A new pause or record request within the 500 ms stops it and
  // finds the device still open.
  Timer_CloseDev.setInterval(500);
  connect(&Timer_CloseDev, &QTimer::timeout, this, [this] { CloseDevTimerTick(); });
  UpdateDeviceDescription();
}

TWaveRecorder::~TWaveRecorder() {
  // StopDevice starts the close timer, so the timer is stopped after it and not before.
  StopDevice();
  Timer_CloseDev.stop();
  CloseDev();
  TDataThread::Instance().Remove(this);
}

bool TWaveRecorder::Initialize(int32_t DevID, int32_t Spuren, int32_t SampleRate) {
  std::lock_guard<std::recursive_mutex> lock(CS_WaveRecorder);
  if (Spuren < 1 || Spuren > 2 || SampleRate < 1 || SampleRate > 100000) return false;
  // Only a changed device or format closes the recorder. SetBlockSize below works only in the
  // closed state, so with unchanged parameters on an open device the block size stays as it is.
  if (DevID != FDevID || Spuren != FChannels || SampleRate != FRate) CloseDev();
  FDevID = DevID;
  FChannels = Spuren;
  FRate = SampleRate;
  if (FBlockSizeMS > 0) SetBlockSize(0);
  // This only asks whether the format is taken. The device is opened for capture later, by
  // SetStatus.
  const bool ok = OpenDev(true);
  UpdateDeviceDescription();
  return ok;
}

void TWaveRecorder::UpdateDeviceDescription() {
  const QStringList devices = WaveInDeviceNames();
  if (FDevID >= -1 && FDevID + 1 < devices.size())
    FActual_DevDescr = QStringLiteral("device %1: %2").arg(FDevID).arg(devices[FDevID + 1]);
  else
    FActual_DevDescr = QStringLiteral("no device %1: illegal ID").arg(FDevID);
}

void TWaveRecorder::AudioCallback(void* Self, uint8_t* Stream, int Len) {
  static_cast<TWaveRecorder*>(Self)->Capture(Stream, Len);
}

bool TWaveRecorder::OpenDev(bool QueryOnly) {
  const QStringList devices = WaveInDeviceNames();
  if (FDevID < -1 || FDevID + 1 >= devices.size()) return false;
  std::lock_guard<std::recursive_mutex> lock(CS_WaveRecorder);
  if (QueryOnly) {
    const bool ok = WaveInFormatSupported(FDevID, FChannels, FRate);
    FDevStatus = ok ? 0 : -1;
    return ok;
  }
  Timer_CloseDev.stop();
  // The device is still open from a recording that stopped less than 500 ms ago, so it is reused
  // instead of being opened again.
  if (FDevice != 0) {
    FStatus.store(msStopped);
    AllocateBlocks();
    return true;
  }
  SDL_AudioSpec want{};
  want.freq = FRate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<uint8_t>(FChannels);
  want.samples = 1024;
  want.callback = &TWaveRecorder::AudioCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  const QByteArray name = devices[FDevID + 1].toUtf8();
  FDevice = TDataThread::Instance().AudioReady()
                ? SDL_OpenAudioDevice(FDevID == -1 ? nullptr : name.constData(), 1, &want, &have, 0)
                : 0;
  if (FDevice == 0) {
    FDevStatus = -1;
    const QString error = QString::fromUtf8(SDL_GetError());
    MainWindowLog(QStringLiteral("Error opening the WAVE-IN-Device: ") + error, true, kLogTag, false);
    TORVDialogWithTimeOut::MessageBox(error, QStringLiteral("Error opening the WAVE-IN-Device"), MB_OK | MB_ICONERROR,
                                      20000);
    CloseDev();
    return false;
  }
  FDevStatus = 0;
  FStatus.store(msStopped);
  AllocateBlocks();
  return true;
}

void TWaveRecorder::PrepareWithoutDevice() {
  std::lock_guard<std::recursive_mutex> lock(CS_WaveRecorder);
  // FNoDevice stands in for the open device: SetStatus, QueueAllBlocks and RecordPosition accept
  // either one, and CloseDev clears it.
  FNoDevice = true;
  FStatus.store(msStopped);
  AllocateBlocks();
}

void TWaveRecorder::CloseDev() {
  std::lock_guard<std::recursive_mutex> lock(CS_WaveRecorder);
  // The device goes first: once SDL has closed it the callback no longer runs, so the blocks it
  // writes to can be freed.
  if (FDevice != 0) SDL_CloseAudioDevice(FDevice);
  FDevice = 0;
  FNoDevice = false;
  FreeBlocks();
  FStatus.store(msClosed);
}

void TWaveRecorder::CloseDevTimerTick() {
  Timer_CloseDev.stop();
  const TMediaStatus s = FStatus.load();
  if (s != msPaused && s != msRecording) CloseDev();
}

void TWaveRecorder::LimitBlockMemory() {
  // Keeps all blocks together below 1 MiB by shrinking the block, not the count. For example 20
  // blocks of 88200 bytes (500 ms, 44100 Hz stereo) become 52428 bytes each, and FBlockSizeMS
  // becomes 13107 * 1000 / 44100 = 297.
  if (static_cast<int64_t>(FBlockAnzahl) * FBlockSize >= 1048576) {
    FBlockSize = 1048575 / FBlockAnzahl;
    if (FBlockSizeMS > 0) FBlockSizeMS = 1048575 / FBlockAnzahl / BlockAlign() * 1000 / FRate;
  }
}

void TWaveRecorder::AllocateBlocks() {
  std::lock_guard<std::recursive_mutex> lock(CS_WaveRecorder);
  if (!BlocksAreFree) return;
  LimitBlockMemory();
  std::lock_guard<std::recursive_mutex> calc(CS_CalcBlocks);
  for (int32_t i = 0; i < FBlockAnzahl; ++i) {
    Blocks[i].assign(static_cast<size_t>(FBlockSize) + 100, 0);
    BlockBytes[i] = 0;
  }
  BlocksAreFree = false;
}

void TWaveRecorder::FreeBlocks() {
  std::lock_guard<std::recursive_mutex> lock(CS_WaveRecorder);
  if (BlocksAreFree) return;
  std::lock_guard<std::recursive_mutex> calc(CS_CalcBlocks);
  // Swapping with an empty vector gives the memory back, which clear() would not do. It covers the
  // whole array, not just the first FBlockAnzahl entries.
  for (std::vector<uint8_t>& b : Blocks) std::vector<uint8_t>().swap(b);
  BlocksAreFree = true;
}

void TWaveRecorder::QueueBlock(int32_t Slot) {
  BlockBytes[Slot] = 0;
  // Counted before the push, because the callback may take the slot at once and lower the count
  // when the block is full.
  FBlocksInQueue.fetch_add(1);
  FQueue.Push(Slot);
}

void TWaveRecorder::QueueAllBlocks() {
  std::lock_guard<std::recursive_mutex> lock(CS_WaveRecorder);
  std::lock_guard<std::recursive_mutex> calc(CS_CalcBlocks);
  if (FDevice == 0 && !FNoDevice) return;
  // Holding SDL's device lock keeps the callback out while the rings, FCurrent and FCurrentPos,
  // which otherwise belong to it, are reset.
  if (FDevice != 0) SDL_LockAudioDevice(FDevice);
  FQueue.Reset();
  FDone.Reset();
  FCurrent = -1;
  FCurrentPos = 0;
  FRecordedFrames.store(0);
  FBlocksInQueue.store(0);
  for (int32_t i = 0; i < FBlockAnzahl; ++i) QueueBlock(i);
  if (FDevice != 0) SDL_UnlockAudioDevice(FDevice);
  FStopPosted.store(false);
  FMinBlocksInQueue.store(FBlocksInQueue.load());
  FNumFehler.store(0);
}

void TWaveRecorder::Capture(const uint8_t* Stream, int Len) {
  const TMediaStatus s = FStatus.load(std::memory_order_relaxed);
  if (s != msPaused && s != msRecording) return;
  const int32_t ba = BlockAlign();
  // Frames are counted on arrival, so the record position also moves on over input lost for want
  // of a block.
  FRecordedFrames.fetch_add(Len / ba, std::memory_order_relaxed);
  int done = 0;
  while (done < Len) {
    if (FCurrent < 0) {
      if (!FQueue.Pop(FCurrent)) return;  // nothing queued: the input is lost
      FCurrentPos = 0;
    }
    // Input may span two blocks. With 17640-byte blocks and 4096 bytes per call, the fifth call
    // puts 1256 bytes into the first block and 2840 into the next.
    const int n = std::min(Len - done, FBlockSize - FCurrentPos);
    std::memcpy(Blocks[FCurrent].data() + FCurrentPos, Stream + done, static_cast<size_t>(n));
    done += n;
    FCurrentPos += n;
    if (FCurrentPos < FBlockSize) continue;
    const int32_t left = FBlocksInQueue.fetch_sub(1) - 1;
    if (FStatus.load(std::memory_order_relaxed) == msRecording && left <= 0) FNumFehler.fetch_add(1);
    int32_t low = FMinBlocksInQueue.load();
    // A lock-free minimum: a failed exchange reloads low, and the loop ends once the stored value
    // is no higher than left.
    while (left < low && !FMinBlocksInQueue.compare_exchange_weak(low, left)) {
    }
    // The byte count is written before the push, since the data thread may read it as soon as the
    // slot is in FDone.
    BlockBytes[FCurrent] = FCurrentPos;
    FDone.Push(FCurrent);
    FCurrent = -1;
    TDataThread::Instance().MarkPending();
  }
}

void TWaveRecorder::HandleBlocks() {
  std::lock_guard<std::recursive_mutex> calc(CS_CalcBlocks);
  int32_t slot = -1;
  while (FDone.Pop(slot)) {
    if (slot < 0 || slot >= FBlockAnzahl || BlocksAreFree) continue;
    int32_t size = BlockBytes[slot];
    const TMediaStatus s = FStatus.load();
    if (s == msRecording) {
      // The handler gets the block itself and may change size. Once it is queued again the
      // callback can overwrite it, so the data must be used or copied before the handler returns.
      if (FlushWaveDataBlockProc) FlushWaveDataBlockProc(this, Blocks[slot].data(), size);
    } else if (s == msPaused) {
      if (PausedWaveDataBlockProc) PausedWaveDataBlockProc(this, Blocks[slot].data(), size);
    } else {
      size = 0;
    }
    if (size > 0) {
      // Only the first block withheld with nothing left queued posts the stop; QueueAllBlocks
      // clears the flag for the next run. The notification is queued to the recorder's own thread
      // so that the data thread does not run OnStopRecording.
      QueueBlock(slot);
    } else if (FBlocksInQueue.load() <= 0 && (s == msRecording || s == msPaused) && !FStopPosted.exchange(true)) {
      QMetaObject::invokeMethod(
          this,
          [this] {
            std::lock_guard<std::recursive_mutex> lock(CS_WaveRecorder);
            if (OnStopRecording) OnStopRecording(this);
          },
          Qt::QueuedConnection);
    }
  }
}

void TWaveRecorder::StopDevice() {
  std::lock_guard<std::recursive_mutex> lock(CS_WaveRecorder);
  const TMediaStatus s = FStatus.load();
  if (s == msPaused || s == msRecording) {
    // The data thread hands blocks on under CS_CalcBlocks: once it is ours no block is in a
    // handler, and the rings are emptied with the device locked.
    std::lock_guard<std::recursive_mutex> calc(CS_CalcBlocks);
    // Set before the device is paused, so a callback still arriving drops its input.
    FStatus.store(msStopped);
    if (FDevice != 0) {
      SDL_PauseAudioDevice(FDevice, 1);
      SDL_LockAudioDevice(FDevice);
    }
    FQueue.Drop();
    FDone.Drop();
    FCurrent = -1;
    FCurrentPos = 0;
    FBlocksInQueue.store(0);
    if (FDevice != 0) SDL_UnlockAudioDevice(FDevice);
  }
  Timer_CloseDev.start();
}

void TWaveRecorder::SetStatus(TMediaStatus Value) {
  std::lock_guard<std::recursive_mutex> lock(CS_WaveRecorder);
  if (Value == msPlaying) return;
  if (Value == msClosed) {
    StopDevice();
    Timer_CloseDev.stop();
    CloseDev();
    return;
  }
  if (Value == msPaused || Value == msRecording) {
    Timer_CloseDev.stop();
    if (FStatus.load() == msClosed) OpenDev(false);
  }
  // Also reached when OpenDev has just failed, and when a stop is requested on a closed recorder;
  // neither changes the status.
  if (FDevice == 0 && !FNoDevice) return;
  const TMediaStatus from = FStatus.load();
  if (from == msStopped && (Value == msPaused || Value == msRecording)) {
    // The blocks are queued and the counters reset before the device is let run, so the first
    // callback already finds a block to fill.
    FStatus.store(msPaused);
    QueueAllBlocks();
    if (Value == msRecording) FStatus.store(msRecording);
    if (FDevice != 0) SDL_PauseAudioDevice(FDevice, 0);
  } else if ((from == msPaused || from == msRecording) && Value == msStopped) {
    StopDevice();
  } else if (from == msPaused && Value == msRecording) {
    FStatus.store(msRecording);
  } else if (from == msRecording && Value == msPaused) {
    FStatus.store(msPaused);
  }
  if (from != Value && BlocksRunning()) TDataThread::Instance().Wake();
}

int64_t TWaveRecorder::RecordPosition() const {
  if (FDevice == 0 && !FNoDevice) return 0;
  return FRecordedFrames.load();
}

void TWaveRecorder::SetDevID(int32_t Value) {
  std::lock_guard<std::recursive_mutex> lock(CS_WaveRecorder);
  if (FStatus.load() != msClosed || Value == FDevID) return;
  FDevID = Value;
  UpdateDeviceDescription();
}

void TWaveRecorder::SetBlockAnzahl(int32_t Value) {
  std::lock_guard<std::recursive_mutex> lock(CS_WaveRecorder);
  // The count and size of the blocks are fixed while they may be allocated; a change in any state
  // but msClosed is ignored.
  if (FStatus.load() != msClosed) return;
  Value = std::clamp(Value, 3, kMaxBlocks);
  if (Value == FBlockAnzahl) return;
  FBlockAnzahl = Value;
  LimitBlockMemory();
}

void TWaveRecorder::SetBlockSize(int32_t Value) {
  std::lock_guard<std::recursive_mutex> lock(CS_WaveRecorder);
  if (FStatus.load() != msClosed) return;
  const int32_t ba = BlockAlign();
  if (FBlockSizeMS > 0 && ba != 0)
    Value = ba * static_cast<int32_t>(static_cast<int64_t>(FBlockSizeMS) * FRate * ba / 1000 / ba);
  Value = std::clamp(Value, 4800, 192000);
  if (Value == FBlockSize) return;
  FBlockSize = Value;
  LimitBlockMemory();
}

void TWaveRecorder::SetBlockSizeMS(int32_t Value) {
  std::lock_guard<std::recursive_mutex> lock(CS_WaveRecorder);
  if (FStatus.load() != msClosed) return;
  if (Value <= 0)
    Value = 0;
  else
    Value = std::clamp(Value, 50, 500);
  FBlockSizeMS = Value;
  // Recomputes the byte size from the new time. With 0 there is no time to compute from, so the
  // size is clamped up to 4800 bytes until SetBlockSize is given another.
  SetBlockSize(0);
}
