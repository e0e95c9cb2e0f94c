#pragma once
// The base of every thread that plays one media source (the sound reader, later the video
// player): what the rest of the program drives a player by without knowing its kind. The
// graph is the player's pipeline; its renderers are the elements at the end of it.

#include <QString>

#include <utility>

typedef struct _GstElement GstElement;
class TQMT_StreamingMediaDataObject;

class TQMT_streamingMEDIA_Player_BaseClass {
 public:
  virtual ~TQMT_streamingMEDIA_Player_BaseClass() = default;

  const QString& PlayerName() const { return FPlayerName; }
  // The player runs and is enabled.
  virtual bool Enabled() const = 0;
  virtual bool VideoBottomUp() const { return false; }
  // The player's pipeline, nullptr before it is built. Owned by the player.
  virtual GstElement* Graph() const = 0;
  // The elements at the end of the graph, nullptr where the player has none.
  virtual GstElement* VideoRenderfilter() const { return nullptr; }
  virtual GstElement* AudioRenderfilter() const { return nullptr; }
  virtual TQMT_StreamingMediaDataObject* Own_StreamingMediaDataObject() const = 0;
  // Any thread: only signals; the player's own thread compares and copies.
  virtual void TriggerUpdateStreamingMediaDataObject() = 0;
  virtual void ForcePlayerDataUpdate(TQMT_StreamingMediaDataObject* /*SourceStreamingMediaObject*/) {}
  virtual void ForceResync(bool /*ResetMerkers*/) {}
  virtual void Assigned_StreamingMediaDataObject_Lock() {}
  virtual void Assigned_StreamingMediaDataObject_UnLock() {}

  // What the last graph build learned of the source, written by the build on the player's own
  // thread: why it did not open (empty when it did), whether it is live (it never prerolls),
  // whether a web server answered without byte ranges (it cannot be seeked).
  struct TSourceReport {
    QString FailureReason;
    bool Live = false;
    bool RangesRefused = false;
  };
  const TSourceReport& SourceReport() const { return FSourceReport; }
  void SetSourceReport(TSourceReport Report) { FSourceReport = std::move(Report); }

 protected:
  QString FPlayerName;

 private:
  TSourceReport FSourceReport;
};
