#pragma once
// The program's own source for network streams: one bin, "ORV URLStreamingSource", that opens
// an http or https stream with souphttpsrc, buffers 5 s of it in a queue2 and decodes it, and
// offers each decoded stream as a pad "Out0", "Out1", ... (raw video as YUY2, BGRx, RGB16 or
// RGB15; raw audio). The reader (source, queue, decoder) is opened by Load and keeps its own
// state apart from the bin's, so that a stopped bin keeps its connection and only pauses.

#include "media_types/QMT_GStreamer_Owners.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class TQMT_streamingMEDIA_Player_BaseClass;

enum class TQMT_FilterState { State_Stopped, State_Paused, State_Running };

// What the reader last reported.
enum class TQMT_WMTStatus { WMT_NONE, WMT_ERROR, WMT_OPENED, WMT_BUFFERING_START, WMT_BUFFERING_STOP, WMT_EOF,
                            WMT_SOURCE_SWITCH };

namespace URLSourceResults {
inline constexpr int32_t S_OK_ = 0;
inline constexpr int32_t E_FAIL_ = int32_t(0x80004005);
inline constexpr int32_t NS_E_NO_STREAM = int32_t(0xC00D0033);
inline constexpr int32_t NS_E_SERVER_NOT_FOUND = int32_t(0xC00D0035);
}  // namespace URLSourceResults

class TQMT_WMFStreamingSourceFilter {
 public:
  // A new bin with its filter; the filter lives exactly as long as the bin.
  static gstown::TElement Create(TQMT_streamingMEDIA_Player_BaseClass* Player);
  // The filter of a bin Create made, nullptr for any other element.
  static TQMT_WMFStreamingSourceFilter* Of(GstElement* Element);

  GstElement* Bin() const { return FBin; }
  TQMT_streamingMEDIA_Player_BaseClass* AssignedPlayer() const { return FAssignedPlayer; }

  // Opens the stream and waits until its streams are known (or the open time-out); the reader
  // runs from here on. Answers S_OK or the failure.
  int32_t Load(const QString& URL);
  QString GetCurFile() const;
  uint32_t NumOutputs() const;

  // The state table: each marks every pad to skip the next samples first.
  int32_t Pause();
  int32_t Run();
  int32_t Stop();
  TQMT_FilterState GetState() const { return FFilterState.load(); }
  TQMT_FilterState ReaderState() const { return FReaderState.load(); }

  // Into Graph (a bin), or out of the one it is in with nullptr: leaving closes the reader.
  void JoinFilterGraph(GstElement* Graph);

  // " Buffering: n%" (with the seconds remaining) while buffering, else " Buffer: n%";
  // "ORV URL-reader..." before a reader exists.
  QString ActualInfos();
  // Waits until the reader reports Status or TimeOutMS pass; see the .cpp.
  bool WaitForStatusCallback(TQMT_WMTStatus Status, uint32_t TimeOutMS);

  // The longest Load waits for the stream to open (20000 ms unless set).
  static void SetOpenTimeoutMS(uint32_t TimeOutMS);

  ~TQMT_WMFStreamingSourceFilter();

  // Called by the bin (its state changes and its children's messages).
  void OnBinStateChange(int Transition, bool After);
  void OnReaderMessage(GstMessage* Message);

 private:
  struct TPin;
  TQMT_WMFStreamingSourceFilter(GstElement* Bin, TQMT_streamingMEDIA_Player_BaseClass* Player);

  void OnStatus(TQMT_WMTStatus Status, int32_t Result);
  void CloseReader();
  void MarkPinsToSkip();
  void BlockPins();
  void ReleasePins();
  int32_t StateChange(TQMT_FilterState Target);
  static void OnDecodePadAdded(GstElement* Decode, GstPad* Pad, TQMT_WMFStreamingSourceFilter* F);
  static void OnDecodeNoMorePads(GstElement* Decode, TQMT_WMFStreamingSourceFilter* F);
  static GstPadProbeReturn OnVideoBuffer(GstPad* Pad, GstPadProbeInfo* Info, gpointer Pin);

  GstElement* FBin = nullptr;  // not owned: the bin owns the filter
  TQMT_streamingMEDIA_Player_BaseClass* FAssignedPlayer = nullptr;
  QString FSourceName;
  std::vector<GstElement*> FReader;  // the reader's elements, held by the bin
  GstElement* FQueue = nullptr;
  GstElement* FDecode = nullptr;
  // The decoder's pad-added and no-more-pads handlers, made by Load, ended by CloseReader.
  gstown::TSignalConnection FPadAdded, FNoMorePads;
  std::vector<TPin*> FPins;
  mutable std::mutex FLock;  // pins, reader, status
  std::condition_variable FStatusChanged;
  uint64_t FStatusSerial = 0;
  uint64_t FSeenSerial = 0;  // the status event: set while FStatusSerial is ahead
  int32_t FNumOpened = 0;
  bool FIsBuffering = false;
  int32_t FLastResult = URLSourceResults::E_FAIL_;
  int32_t FLastStatusResult = 0;
  TQMT_WMTStatus FWMTStatus = TQMT_WMTStatus::WMT_NONE;
  // Per status: the serial it last came with and its result, so a wait for one status keeps its
  // result although others (buffering) come right after it.
  std::array<uint64_t, 7> FSerialOf{};
  std::array<int32_t, 7> FResultOf{};
  int32_t FWaitResult = 0;  // the result of the status the last wait was for
  std::atomic<TQMT_FilterState> FFilterState{TQMT_FilterState::State_Stopped};
  std::atomic<TQMT_FilterState> FReaderState{TQMT_FilterState::State_Stopped};
  int32_t FStateResult = 0;  // the table's answer of the last state change
  uint32_t FBufferingPercent = 0;
  int64_t FBufferingTimeRemaining = 0;  // 100 ns units
};

// "\r\n" and the infos of the network-stream source directly in Graph; empty without one.
QString URLSourceInfoLine(GstElement* Graph);
