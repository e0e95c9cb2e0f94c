#pragma once
// The pull engine's read callback: for each sample the player thread pulled, whether the frame
// is wanted, its times in the player's reader state, and its copy into the player's frame
// storage. Skips and the first frame return S_OK, so the player reads on.

#include "platform/Win32_Types.h"
#include "render/foundation/QMT_Renderer_Types_MediaTypes.h"

#include <QString>

#include <cstdint>

// The stream flags of a read, numbered as the reader numbers them.
constexpr uint32_t kReaderFlagError = 0x1;
constexpr uint32_t kReaderFlagEndOfStream = 0x2;
constexpr uint32_t kReaderFlagCurrentMediaTypeChanged = 0x20;
// Interlace mode of a media type that does not say (progressive).
constexpr uint32_t kReaderProgressive = 2;

// A player's reader state; times in 100 ns. The defaults are the idle values of a release.
struct TQMT_PullReaderState {
  bool FMF_IsFlushing = false, FMF_Error = false, FMF_EndOfStream = false;
  bool FMF_FirstFrameDone = false, FMF_Source_IS_LIVE = false, FMF_IsReadingBeforeSeekPosition = false;
  int64_t FMF_SeekPosition = -1, FMF_SollSeekPosition_Checker = -1;
  int64_t FMF_SampleTime_LastFrameAfterSeek = -1, FMF_SampleTime_FirstFrameAfterSeek = -1;
  int64_t FMF_SampleTime_CurrentFrame_IncludingSKIPPED = -1, FMF_SampleTime_CurrentFrame = -1;
  int64_t FMF_SampleTime_Min = -1, FMF_SampleTime_Max = -1;
  int64_t FMF_SampleTime_EndOfStream = 0, FMF_SollSeekOffset = 0, FMF_SampleTime_FirstFramePosition = 0;
  int64_t FMF_SampleTime_LastFrame = 0, FMF_ActualFrameNr = 0;
  QString FMF_SourceSubType;
  uint32_t FMF_SourceInterlaceMode = kReaderProgressive;
  TRECT32 FMF_VideoTexRect{};
  HRESULT FMF_OnReadSampleResult = 0;
};

// The current media type after a change; a Has flag false: the type does not say.
struct TQMT_PullMediaType {
  QString SubType;
  bool HasInterlaceMode = false;
  uint32_t InterlaceMode = 0;
  bool HasFrameSize = false;
  int32_t Width = 0, Height = 0;
};

// One pulled sample. Native is the engine's own sample, handed to the copy untouched.
struct TQMT_PulledSample {
  bool HasTime = true;
  int64_t Time = 0;  // stream position, 100 ns
  const void* Native = nullptr;
};

// What the callback needs of its player; the player installs itself, tests a fake.
struct IQMT_PullCallbackPlayer {
  virtual ~IQMT_PullCallbackPlayer() = default;
  virtual QString PlayerName() = 0;
  // The player thread waits while the callback runs: the state is the callback's then.
  virtual TQMT_PullReaderState& ReaderState() = 0;
  virtual int64_t PositionSoll() = 0;
  virtual int64_t Position_Ende() = 0;  // 0 or less: no end
  // The player belongs to a loop or playlist player: no range checks.
  virtual bool HasLoopParent() = 0;
  virtual bool HasMultibuffer() = 0;
  virtual void Multibuffer_SetClearAtNextSeeking() = 0;
  // False: no current media type.
  virtual bool CurrentMediaType(TQMT_PullMediaType& Out) = 0;
  // The sample's picture into the multibuffer sample of FrameTime, or into the back buffer the
  // player chooses. A failure leaves the storage as it was.
  virtual HRESULT CopySample(const TQMT_PulledSample& Sample, int64_t FrameTime) = 0;
  // The result is stored and the player thread woken.
  virtual void ReadSampleFinished(HRESULT Result) = 0;
  virtual void Log(const QString& Text) = 0;
};

class TSourceReaderCallback {
 public:
  explicit TSourceReaderCallback(IQMT_PullCallbackPlayer* Player) : FPlayer(Player) {}
  // Sample: nullptr for a read that carries none (end of stream, a tick).
  HRESULT OnReadSample(HRESULT hrStatus, uint32_t dwStreamIndex, uint32_t dwStreamFlags, int64_t llTimestamp,
                       const TQMT_PulledSample* pSample);
  HRESULT OnFlush(uint32_t dwStreamIndex);

 private:
  HRESULT Process(HRESULT hrStatus, uint32_t dwStreamFlags, int64_t llTimestamp, const TQMT_PulledSample* pSample);
  IQMT_PullCallbackPlayer* FPlayer;
};

// The back buffer a new frame goes into, given which of the two hold a frame: buffer 0 when it
// is empty; else 1, the two pointers swapped first when both hold one. Buffer 0 then keeps the
// previous frame and buffer 1 the newest.
int32_t QMT_PullBackBufferToFill(bool HasData0, bool HasData1, int32_t (&Ptr)[2]);
