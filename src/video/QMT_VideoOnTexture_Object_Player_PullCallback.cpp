/*
 * Turns one pulled sample, or the stream flags that came without one, into changes of the player's
 * reader state and, for a frame worth keeping, a copy through the player. OnReadSample runs
 * Process and then reports its result to the player, while OnFlush reports at once. Process
 * handles flags first, then sets the opening sample aside, checks where a seek landed, drops
 * frames outside the wanted range and stores the rest. Its checks build on the state left by
 * earlier samples, so the order of samples and of steps matters.
 */
#include "video/QMT_VideoOnTexture_Object_Player_PullCallback.h"

#include "core/Globale_Definitionen_Text.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <utility>

namespace {

constexpr int64_t kLateLandingStep = 5'000'000;  // 500 ms
// With a seek position of 25 s, the multibuffer still takes frames from 15 s on.
constexpr int64_t kMultibufferLead = 100'000'000;  // 10 s

QString TimeText(int64_t Position) { return MSecToTimeStr(Position / 10'000, 0); }

// The stream-flag lines end in the result text, as every checked result does.
void FlagLog(const QString& Text) { DXCheckResult(S_FALSE, false, false, Text, true); }

}  // namespace

// Returns the entry of Ptr to fill: 0, then 1, then 1 again after a swap. With both filled, {0, 1}
// becomes {1, 0}, so the newer buffer moves to the front and the older one is overwritten.
int32_t QMT_PullBackBufferToFill(bool HasData0, bool HasData1, int32_t (&Ptr)[2]) {
  if (!HasData0) return 0;
  if (HasData1) std::swap(Ptr[0], Ptr[1]);
  return 1;
}

HRESULT TSourceReaderCallback::OnFlush(uint32_t dwStreamIndex) {
  (void)dwStreamIndex;
  if (FPlayer) FPlayer->ReadSampleFinished(S_OK);
  return S_OK;
}

HRESULT TSourceReaderCallback::OnReadSample(HRESULT hrStatus, uint32_t dwStreamIndex, uint32_t dwStreamFlags,
                                            int64_t llTimestamp, const TQMT_PulledSample* pSample) {
  (void)dwStreamIndex;
  if (!FPlayer) return hrStatus;
  const HRESULT result = Process(hrStatus, dwStreamFlags, llTimestamp, pSample);
  // Called after every outcome of Process, so a skipped or failed sample also ends its read.
  FPlayer->ReadSampleFinished(result);
  return result;
}

HRESULT TSourceReaderCallback::Process(HRESULT hrStatus, uint32_t dwStreamFlags, int64_t llTimestamp,
                                       const TQMT_PulledSample* pSample) {
  IQMT_PullCallbackPlayer& p = *FPlayer;
  TQMT_PullReaderState& s = p.ReaderState();
  HRESULT result = hrStatus;
  QString text = p.PlayerName() + QStringLiteral(".MF_SourceReader.OnReadSample(") + TimeText(llTimestamp) +
                 QLatin1Char(')');
  // Tested before the flags, so an end of stream arriving during a flush leaves no mark in the
  // state.
  if (s.FMF_IsFlushing) {
    p.Log(text + QStringLiteral(": SKIPPED sample (Flush)..."));
    return S_OK;
  }
  if (dwStreamFlags != 0) {
    // Any flag replaces the incoming status, even a failure; the sample check below therefore
    // tests hrStatus, not result.
    result = S_FALSE;
    if (dwStreamFlags & kReaderFlagError) {
      s.FMF_Error = true;
      FlagLog(text + QStringLiteral(": MF_SOURCE_READERF_ERROR"));
    }
    if (dwStreamFlags & kReaderFlagEndOfStream) {
      s.FMF_EndOfStream = true;
      // The end only grows: a timestamp of 0 after a last sample at 10 s still gives 10 s.
      const int64_t t = std::max(llTimestamp, s.FMF_SampleTime_CurrentFrame_IncludingSKIPPED);
      if (t > s.FMF_SampleTime_EndOfStream) s.FMF_SampleTime_EndOfStream = t;
      FlagLog(text + QStringLiteral(": MF_SOURCE_READERF_ENDOFSTREAM"));
    }
    if (dwStreamFlags & kReaderFlagCurrentMediaTypeChanged) {
      FlagLog(text + QStringLiteral(": MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED"));
      TQMT_PullMediaType mt;
      if (p.CurrentMediaType(mt)) {
        s.FMF_SourceSubType = mt.SubType;
        s.FMF_SourceInterlaceMode = mt.HasInterlaceMode ? mt.InterlaceMode : kReaderProgressive;
        if (mt.HasFrameSize) s.FMF_VideoTexRect = {0, 0, mt.Width, mt.Height};
      }
    }
  }
  if (FAILED(hrStatus) || !pSample) return result;
  if (!pSample->HasTime) {
    // A sample without a time cannot be placed.
    p.Log(text + QStringLiteral(": pSample.GetSampleTime(aSampleTime)") + HResultToText(E_FAIL));
    return E_FAIL;
  }
  // Negative values mark "no landing yet" in the state, so a real time must not be below zero.
  const int64_t t = std::max<int64_t>(0, pSample->Time);
  text = p.PlayerName() + QStringLiteral(".MF_SourceReader.OnReadSample(Seek:") + TimeText(s.FMF_SeekPosition) +
         QStringLiteral("  Pos:") + TimeText(t) + QLatin1Char(')');
  const bool multibuffer = p.HasMultibuffer();
  if (!s.FMF_FirstFrameDone) {
    // The first sample after opening only tells where the stream begins; it is never shown.
    s.FMF_FirstFrameDone = true;
    s.FMF_SampleTime_FirstFramePosition = t;
    p.Log(text + QStringLiteral(".Adjusted First Frame Position to: (") + TimeText(t) + QLatin1Char(')'));
    if (multibuffer) p.Multibuffer_SetClearAtNextSeeking();
    s.FMF_SampleTime_FirstFrameAfterSeek = -3;
    s.FMF_SampleTime_CurrentFrame_IncludingSKIPPED = 0;
    // The seek the mark asks for must not wait for a later frame: the first frame would be lost.
    s.FMF_IsReadingBeforeSeekPosition = false;
    return S_OK;
  }
  s.FMF_SampleTime_CurrentFrame_IncludingSKIPPED = t;
  if (!s.FMF_Source_IS_LIVE && s.FMF_SampleTime_FirstFrameAfterSeek < 0) {
    // Wanted 10 s, landed at 12 s: the offset grows by 500 ms and the frame is dropped. Landing at
    // 12 s again is accepted, which ends the stepping back when no earlier frame turns up.
    if (!multibuffer && t != s.FMF_SampleTime_LastFrameAfterSeek && s.FMF_SeekPosition != 0 && t > p.PositionSoll()) {
      // Landed after the wanted position: the next seek goes further back.
      s.FMF_SampleTime_LastFrameAfterSeek = t;
      s.FMF_SampleTime_FirstFrameAfterSeek = -3;
      s.FMF_SollSeekOffset += kLateLandingStep;
      return S_OK;
    }
    s.FMF_SampleTime_LastFrameAfterSeek = t;
    s.FMF_SampleTime_FirstFrameAfterSeek = t;
    s.FMF_SollSeekOffset = 0;
  }
  if (!p.HasLoopParent()) {
    const int64_t ende = p.Position_Ende();
    // An end of 0 or less sets no limit, and a frame exactly at the end is kept.
    if (ende > 0 && t > ende) {
      p.Log(text + QStringLiteral(": SKIPPED sample (Position > Position_End)..."));
      return S_OK;
    }
    if (!multibuffer && t < s.FMF_SeekPosition) return S_OK;
    if (multibuffer && t < s.FMF_SeekPosition - kMultibufferLead) {
      p.Log(text + QStringLiteral(": SKIPPED sample (Position < (Multibuffer_ActualStartPosition - 10s))..."));
      return S_OK;
    }
  }
  // CopySample runs with the new numbers already in the state, so the old ones are saved for a
  // failed copy.
  const TQMT_PullReaderState before = s;
  s.FMF_IsReadingBeforeSeekPosition = false;
  ++s.FMF_ActualFrameNr;
  s.FMF_SampleTime_Min = s.FMF_SampleTime_Max = t;
  s.FMF_SampleTime_LastFrame = s.FMF_SampleTime_CurrentFrame;
  s.FMF_SampleTime_CurrentFrame = t;
  const HRESULT copied = p.CopySample(*pSample, t);
  if (FAILED(copied)) {
    // A frame that could not be kept is a skipped frame: the old picture does not count as it.
    p.Log(text + QStringLiteral(": SKIPPED sample (copy failed: ") + HResultToText(copied) + QStringLiteral(")..."));
    s.FMF_ActualFrameNr = before.FMF_ActualFrameNr;
    s.FMF_SampleTime_Min = before.FMF_SampleTime_Min;
    s.FMF_SampleTime_Max = before.FMF_SampleTime_Max;
    s.FMF_SampleTime_LastFrame = before.FMF_SampleTime_LastFrame;
    s.FMF_SampleTime_CurrentFrame = before.FMF_SampleTime_CurrentFrame;
    // The failure stops here: the player is told S_OK and reading can go on.
    return S_OK;
  }
  return result;
}
