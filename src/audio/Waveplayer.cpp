/*
 * Plays 16-bit audio through an SDL output device from a ring of memory blocks. RefillBlock has
 * FillWaveDataBlockProc fill a slot and puts it into FQueue; SDL's thread drains that queue in
 * Fill and hands spent slots back through FDone, from where HandleBlocks refills them. SetStatus
 * drives opening, starting, pausing and stopping. Locks are taken in the order CS_WavePlayer,
 * CS_CalcBlocks, SDL device lock, and Fill takes neither mutex, so it never waits for a refill.
 */
#include "audio/Waveplayer.h"

#include "audio/WaveBlockThread.h"

#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <QMetaObject>
#include <QStringList>

#include <SDL.h>


#include <algorithm>
#include <cstring>
#include <new>

namespace {

using TRefillThread = TWaveBlockThread<TWaveplayer>;

}  // namespace

QStringList WaveOutDeviceNames() { return TRefillThread::Instance().Devices(); }

TWaveplayer::TWaveplayer(QObject* Owner) : QObject(Owner) {
  TRefillThread::Instance().Add(this);
  Timer_CloseDev.setSingleShot(true);
  // StopPlayback starts this timer, so the device stays open for half a second and a quick restart
  // need not reopen it.
  Timer_CloseDev.setInterval(500);
  connect(&Timer_CloseDev, &QTimer::timeout, this, [this] { CloseDevTimerTick(); });
  UpdateDeviceDescription();
}

TWaveplayer::~TWaveplayer() {
  StopPlayback();
  CloseDevice();
  TRefillThread::Instance().Remove(this);
}

bool TWaveplayer::Initialize(int32_t _DevID, int32_t Spuren, int32_t SampleRate) {
  if (Spuren < 1 || Spuren > 2 || SampleRate < 1 || SampleRate > 100000) return false;
  std::lock_guard<std::recursive_mutex> lock(CS_WavePlayer);
  // A changed device or format closes the player first, because the block size can only be set
  // while it is closed.
  if (_DevID != FDevID || Spuren != FChannels || SampleRate != FRate) CloseDevice();
  FDevID = _DevID;
  FChannels = Spuren;
  FRate = SampleRate;
  // The argument is ignored while FBlockSizeMS is positive; the call recomputes the byte size for
  // the new rate and channel count.
  if (FBlockSizeMS > 0) SetBlockSize(0);
  const bool ok = OpenDevice(true);
  UpdateDeviceDescription();
  return ok;
}

void TWaveplayer::UpdateDeviceDescription() {
  const QStringList devices = TRefillThread::Instance().Devices();
  if (FDevID == -2) {
    FActual_DevDescr = QStringLiteral("no device assigned.");
    FActual_ID_OK = false;
  } else if (FDevID >= -1 && FDevID + 1 < devices.size()) {
    FActual_DevDescr = QStringLiteral("device %1: %2").arg(FDevID).arg(devices[FDevID + 1]);
    FActual_ID_OK = true;
  } else {
    FActual_DevDescr = QStringLiteral("no device %1: illegal ID").arg(static_cast<uint32_t>(FDevID));
    FActual_ID_OK = false;
  }
}

bool TWaveplayer::OpenDevice(bool Query) {
  // ID -2 means no device: it counts as success here and returns before SDL is asked for anything.
  bool result = FDevID == -2;
  const QStringList devices = TRefillThread::Instance().Devices();
  if (FDevID < -1 || FDevID + 1 >= devices.size()) return result;
  std::lock_guard<std::recursive_mutex> lock(CS_WavePlayer);
  SDL_AudioSpec want{};
  want.freq = FRate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<uint8_t>(FChannels);
  want.samples = 1024;
  want.callback = &TWaveplayer::AudioCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  const QByteArray name = devices[FDevID + 1].toUtf8();
  const char* deviceName = FDevID == -1 ? nullptr : name.constData();
  if (Query) {
    // No format changes allowed: opening is the format query.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(deviceName, 0, &want, &have, 0);
    FDevStatus = id != 0 ? 0 : -1;
    if (id != 0) SDL_CloseAudioDevice(id);
    return id != 0;
  }
  Timer_CloseDev.stop();
  if (FDevice != 0) {
    if (!AllocateBlocks()) {
      CloseDevice();
      return false;
    }
    FStatus.store(msStopped);
    return true;
  }
  // With no changes allowed, SDL converts to the hardware format itself, so Fill can copy the
  // blocks as they are. The device starts out paused; SetStatus releases it once the blocks are
  // filled.
  FDevice = SDL_OpenAudioDevice(deviceName, 0, &want, &have, 0);
  if (FDevice == 0) {
    FDevStatus = -1;
    TORVDialogWithTimeOut::MessageBox(QString::fromUtf8(SDL_GetError()),
                                      QStringLiteral("Error opening the WAVE-OUT-Device ID %1").arg(FDevID),
                                      MB_OK | MB_ICONERROR, 20000);
    CloseDevice();
    return false;
  }
  FDevStatus = 0;
  if (!AllocateBlocks()) {
    CloseDevice();
    return false;
  }
  FStatus.store(msStopped);
  return true;
}

void TWaveplayer::CloseDevice() {
  std::lock_guard<std::recursive_mutex> lock(CS_WavePlayer);
  // Closing comes before FreeBlocks: once SDL has closed the device, Fill no longer runs and
  // cannot read a freed block.
  if (FDevice != 0) SDL_CloseAudioDevice(FDevice);
  FDevice = 0;
  FreeBlocks();
  FStatus.store(msClosed);
}

void TWaveplayer::CloseDevTimerTick() {
  Timer_CloseDev.stop();
  const TMediaStatus s = FStatus.load();
  // Playback may have begun again before the tick arrives, and a paused player keeps its device
  // and queued blocks.
  if (s != msPaused && s != msPlaying) CloseDevice();
}

void TWaveplayer::LimitBlockMemory() {
  // Keeps the whole ring under 1 MiB: 4 blocks of 300000 bytes are cut to 262143 each. With 4-byte
  // frames at 48000 Hz, a block time in use becomes 1365 ms.
  if (static_cast<int64_t>(FBlockAnzahl) * FBlockSize >= 1048576) {
    FBlockSize = 1048575 / FBlockAnzahl;
    if (FBlockSizeMS > 0) FBlockSizeMS = 1048575 / FBlockAnzahl / BlockAlign() * 1000 / FRate;
  }
}

bool TWaveplayer::AllocateBlocks() {
  std::lock_guard<std::recursive_mutex> lock(CS_WavePlayer);
  if (!BlocksAreFree) return true;
  LimitBlockMemory();
  try {
    for (int32_t i = 0; i < FBlockAnzahl; ++i) {
      Blocks[i].Data.assign(static_cast<size_t>(FBlockSize) + 100, 0);
      Blocks[i].Length = 0;
      Blocks[i].Loop = false;
    }
  } catch (const std::bad_alloc&) {
    // A ring with a hole would be played from: no blocks, no device.
    for (TBlock& b : Blocks) std::vector<uint8_t>().swap(b.Data);
    TORVDialogWithTimeOut::MessageBox(QStringLiteral("WavePlayer error: Allocating memory for playback failed"),
                                      QStringLiteral("Error"), MB_OK | MB_ICONERROR, 20000);
    return false;
  }
  BlocksAreFree = false;
  return true;
}

void TWaveplayer::FreeBlocks() {
  std::lock_guard<std::recursive_mutex> lock(CS_WavePlayer);
  if (BlocksAreFree) return;
  // RefillBlock tests BlocksAreFree under this same lock, so no refill can be writing into a block
  // while it is released.
  std::lock_guard<std::recursive_mutex> calc(CS_CalcBlocks);
  for (TBlock& b : Blocks) {
    std::vector<uint8_t>().swap(b.Data);
    b.Length = 0;
  }
  BlocksAreFree = true;
}

// The status must already be paused or playing, since RefillBlock queues nothing otherwise.
void TWaveplayer::QueueAllBlocks() {
  std::lock_guard<std::recursive_mutex> lock(CS_WavePlayer);
  std::lock_guard<std::recursive_mutex> calc(CS_CalcBlocks);
  if (FDevice == 0) return;
  // Holds off the audio callback, which otherwise uses FCurrent and both queues without a mutex.
  SDL_LockAudioDevice(FDevice);
  FQueue.Reset();
  FDone.Reset();
  FCurrent = -1;
  FCurrentPos = 0;
  SDL_UnlockAudioDevice(FDevice);
  FNumFehler.store(0);
  FBlockLooping.store(false);
  FBreakLoop.store(false);
  FStopPosted.store(false);
  FBlocksInQueue.store(0);
  for (int32_t i = 0; i < FBlockAnzahl; ++i) RefillBlock(i);
  FNumFehler.store(0);
  // Starts at the full ring, so Fill can only lower it as the queue runs down.
  FMinBlocksInQueue.store(FBlockAnzahl);
}

void TWaveplayer::HandleBlocks() {
  std::lock_guard<std::recursive_mutex> calc(CS_CalcBlocks);
  int32_t slot = -1;
  while (FDone.Pop(slot)) RefillBlock(slot);
}

void TWaveplayer::RefillBlock(int32_t Slot) {
  std::lock_guard<std::recursive_mutex> calc(CS_CalcBlocks);
  if (Slot < 0 || Slot >= FBlockAnzahl || BlocksAreFree) return;
  TBlock& b = Blocks[Slot];
  b.Length = 0;
  b.Loop = false;
  const TMediaStatus s = FStatus.load();
  if (s != msPaused && s != msPlaying) return;
  int32_t frames = 0;
  int32_t bytes = 0;
  bool loop = false;
  if (FillWaveDataBlockProc) FillWaveDataBlockProc(this, b.Data.data(), FBlockSize, frames, bytes, loop);
  // Cuts to whole frames within the block: 4803 bytes of 4-byte frames become 4800.
  bytes = std::clamp(bytes, 0, FBlockSize) / BlockAlign() * BlockAlign();
  if (frames > 0 && bytes > 0) {
    b.Length = bytes;
    b.Loop = loop;
    b.LoopsLeft = loop ? 10000 : 0;
    if (loop) FBlockLooping.store(true);
    // Counted before the push, so Fill cannot subtract a block that has not been added yet.
    FBlocksInQueue.fetch_add(1);
    FQueue.Push(Slot);
  } else if (FBlocksInQueue.load() <= 0) {
    PostStopPlaying();
  }
}

void TWaveplayer::PostStopPlaying() {
  // Several empty refills can follow one another; the flag lets one notice through until
  // QueueAllBlocks clears it. The queued call runs later in this object's thread, outside the
  // refill's lock.
  if (FStopPosted.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (OnStopPlaying) OnStopPlaying(this);
      },
      Qt::QueuedConnection);
}

void TWaveplayer::AudioCallback(void* Self, uint8_t* Stream, int Len) {
  static_cast<TWaveplayer*>(Self)->Fill(Stream, Len);
}

// Runs on SDL's audio thread. One request may span blocks: with 704 bytes left in the current
// block and 4096 wanted, it copies 704, then 3392 from the next.
void TWaveplayer::Fill(uint8_t* Stream, int Len) {
  const int32_t ba = BlockAlign();
  int done = 0;
  while (done < Len) {
    if (FCurrent < 0) {
      if (!FQueue.Pop(FCurrent)) break;
      FCurrentPos = 0;
    }
    TBlock& b = Blocks[FCurrent];
    const int n = std::min(Len - done, b.Length - FCurrentPos);
    std::memcpy(Stream + done, b.Data.data() + FCurrentPos, static_cast<size_t>(n));
    done += n;
    FCurrentPos += n;
    // Repeated passes of a looping block count as well, so the position keeps growing during a
    // loop.
    FPlayedFrames.fetch_add(n / ba, std::memory_order_relaxed);
    if (FCurrentPos < b.Length) continue;
    // FBreakLoop is looked at only at the end of a pass, so a broken loop still plays to its end.
    if (b.Loop && b.LoopsLeft > 0 && !FBreakLoop.load()) {
      --b.LoopsLeft;
      FCurrentPos = 0;
      continue;
    }
    // A played block goes to the refill thread.
    const int32_t left = FBlocksInQueue.fetch_sub(1) - 1;
    if (FStatus.load() == msPlaying && left <= 0) FNumFehler.fetch_add(1);
    int32_t low = FMinBlocksInQueue.load();
    // A failed exchange reloads low, so the loop ends as soon as the stored minimum is no higher
    // than left.
    while (left < low && !FMinBlocksInQueue.compare_exchange_weak(low, left)) {
    }
    FDone.Push(FCurrent);
    FCurrent = -1;
    TRefillThread::Instance().MarkPending();
  }
  // When the queue runs dry the rest must be silence, as SDL plays whatever the buffer holds.
  if (done < Len) std::memset(Stream + done, 0, static_cast<size_t>(Len - done));
}

void TWaveplayer::StopPlayback() {
  std::lock_guard<std::recursive_mutex> lock(CS_WavePlayer);
  const TMediaStatus s = FStatus.load();
  if (s == msPaused || s == msPlaying) {
    std::lock_guard<std::recursive_mutex> calc(CS_CalcBlocks);
    // Set before the queues are dropped, so a later refill sees the stopped status and queues
    // nothing.
    FStatus.store(msStopped);
    FBreakLoop.store(true);
    if (FDevice != 0) {
      SDL_PauseAudioDevice(FDevice, 1);
      // Pausing alone does not guard the queue state; the device lock keeps the callback out while
      // it is dropped.
      SDL_LockAudioDevice(FDevice);
      FQueue.Drop();
      FDone.Drop();
      FCurrent = -1;
      FCurrentPos = 0;
      SDL_UnlockAudioDevice(FDevice);
    }
    FBlocksInQueue.store(0);
    FPlayedFrames.store(0);
  }
  Timer_CloseDev.start();
}

void TWaveplayer::SetStatus(TMediaStatus Value) {
  std::lock_guard<std::recursive_mutex> lock(CS_WavePlayer);
  if (FDevID == -2) {
    FStatus.store(Value);
    return;
  }
  if (Value == msClosed) {
    StopPlayback();
    CloseDevice();
    return;
  }
  if (Value == msPaused || Value == msPlaying) {
    Timer_CloseDev.stop();
    // A successful open leaves msStopped, so a closed player takes the start branch below. A
    // failed one leaves no device, and the next check returns.
    if (FStatus.load() == msClosed) OpenDevice(false);
  }
  if (FDevice == 0) return;
  const TMediaStatus from = FStatus.load();
  if (from == msStopped && (Value == msPaused || Value == msPlaying)) {
    SDL_PauseAudioDevice(FDevice, 1);
    FStatus.store(msPaused);
    // All blocks are filled while the device is paused, so sound starts with a full queue.
    QueueAllBlocks();
    if (Value == msPlaying) {
      FStatus.store(msPlaying);
      SDL_PauseAudioDevice(FDevice, 0);
    }
  } else if ((from == msPaused || from == msPlaying) && Value == msStopped) {
    StopPlayback();
  } else if (from == msPaused && Value == msPlaying) {
    // Resuming keeps the queue and position. The status changes first, so Fill already counts a
    // drained queue as an error.
    FStatus.store(msPlaying);
    SDL_PauseAudioDevice(FDevice, 0);
  } else if (from == msPlaying && Value == msPaused) {
    FStatus.store(msPaused);
    SDL_PauseAudioDevice(FDevice, 1);
  }
  if (from != Value && BlocksRunning()) TRefillThread::Instance().Wake();
}

void TWaveplayer::SetDevID(int32_t Value) {
  std::lock_guard<std::recursive_mutex> lock(CS_WavePlayer);
  if (FStatus.load() != msClosed || Value == FDevID) return;
  FDevID = Value;
  UpdateDeviceDescription();
}

void TWaveplayer::SetBlockAnzahl(int32_t Value) {
  std::lock_guard<std::recursive_mutex> lock(CS_WavePlayer);
  if (FStatus.load() != msClosed) return;
  Value = std::clamp(Value, 3, kMaxBlocks);
  if (Value == FBlockAnzahl) return;
  FBlockAnzahl = Value;
  LimitBlockMemory();
}

void TWaveplayer::SetBlockSize(int32_t Value) {
  std::lock_guard<std::recursive_mutex> lock(CS_WavePlayer);
  if (FStatus.load() != msClosed) return;
  const int32_t ba = BlockAlign();
  if (FBlockSizeMS > 0 && ba > 0)
    Value = ba * static_cast<int32_t>(static_cast<int64_t>(FBlockSizeMS) * FRate * ba / 1000 / ba);
  Value = std::clamp(Value, 4800, 3840000);
  if (Value == FBlockSize) return;
  FBlockSize = Value;
  LimitBlockMemory();
}

void TWaveplayer::SetBlockSizeMS(int32_t Value) {
  std::lock_guard<std::recursive_mutex> lock(CS_WavePlayer);
  if (FStatus.load() != msClosed) return;
  // A negative value turns the time setting off, and SetBlockSize(0) then falls to its minimum of
  // 4800 bytes. Values from 0 to 49 become 50 ms.
  FBlockSizeMS = Value < 0 ? 0 : std::clamp(Value, 50, 5000);
  SetBlockSize(0);
}

void TWaveplayer::SetSampleRate(int32_t Value) { FRate = std::clamp(Value, 11025, 48000); }

void TWaveplayer::SetChannels(int32_t Value) { FChannels = Value <= 0 ? 1 : std::min(Value, 2); }

// Counts frames handed to SDL, not samples, since playback was last stopped.
int64_t TWaveplayer::PlayPosition() const { return FDevice == 0 ? 0 : FPlayedFrames.load(); }
