#pragma once
// TWaveAussteuerungControl: the wave editor's level meter. Bars per channel coloured by level
// zone rise at once and fall through the whole range in Indolence ms; a peak-hold mark stays
// MaxValueLebensdauer ms and then sinks by 100 per feed; the absolute maxima stay until a click.
// Levels are absolute 16-bit values, 0..32767.
//
// Threads: Ausschlag may come from any thread (the recorder's data thread while it pauses). The
// values sit under FLock; a call off the main thread only stores them and posts one queued
// repaint. update(), the hint and painting run on the main thread, painting from a copy.

#include <QColor>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

class TWaveAussteuerungControl : public QWidget {
  Q_OBJECT
 public:
  explicit TWaveAussteuerungControl(QWidget* AOwner = nullptr);

  // New peak values of both channels; negative values count as 0. Any thread.
  void Ausschlag(int32_t NewL, int32_t NewR);
  void ResetAbsMaxLR();
  void ResetMaxLR();
  // "[Max L R]\r\n[peakL peakR]" in dB of full scale (mono: the left values only).
  QString GetMaxInfo() const;

  bool IsStereo() const;
  void SetIsStereo(bool Value);
  bool Horizontal() const;
  void SetHorizontal(bool Value);
  int32_t Indolence() const;
  // 50..10000 ms.
  void SetIndolence(int32_t Value);
  int32_t TimerRes() const;
  // 50..1000 ms.
  void SetTimerRes(int32_t Value);
  // Direct setters without fall-off, clamped to 0..Bereich.
  void SetL(int32_t Value);
  void SetR(int32_t Value);
  // Feeds (0, 0), then RefreshProc while Active_SelfRefresh.
  void TimerEvent();

  struct TLevels {
    int32_t L = 0, R = 0, MaxL = 0, MaxR = 0, AbsMaxL = 0, AbsMaxR = 0;
    QColor ColorMaxL, ColorMaxR, ColorAbsMaxL, ColorAbsMaxR;
  };
  TLevels Levels() const;
  // The zone colour of a level.
  QColor ZoneColor(int32_t V) const;

  // The program's ms clock; tests drive it by hand.
  std::function<int64_t()> Clock;
  bool Active_SelfRefresh = false;
  std::function<void(TWaveAussteuerungControl* Sender)> RefreshProc;

  int32_t MaxValueLebensdauer = 1000;
  int32_t MaxValue = 32767;
  int32_t HighArea = 30000;
  int32_t LowArea = 5000;
  int32_t Bereich = 32768;
  QColor ColorNormalArea = QColor(255, 255, 0);
  QColor ColorLowArea = QColor(0, 255, 0);
  QColor ColorHighArea = QColor(255, 0, 0);
  QColor ColorMaxValue = QColor(255, 255, 255);
  QColor Color = QColor(240, 240, 240);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  // Expects FLock held.
  bool FeedChannelLocked(int32_t New, int32_t& Level, int32_t& Max, int64_t& AlterMax, int32_t& AbsMax,
                         QColor& ColorMax, QColor& ColorAbsMax, int64_t Now, int64_t Fall);
  QString MaxInfoLocked() const;
  // Main thread: repaint, and the hint when the maxima changed.
  void Refresh(bool HintChanged);
  void PostRefresh(bool HintChanged);
  int ValueToPixel(int32_t V, int Length, bool Horizontal) const;

  mutable std::mutex FLock;
  int32_t FL = 0, FR = 0, FLalt = 0, FRalt = 0, FMaxL = 0, FMaxR = 0, FAbsMaxL = 0, FAbsMaxR = 0;
  int64_t AlterMaxL = 0, AlterMaxR = 0;
  QColor ColorMaxL, ColorMaxR, ColorAbsMaxL, ColorAbsMaxR;
  int64_t alteZeit = 0;
  // The fall's remainder (units x ms), so the bars reach 0 after exactly Indolence ms.
  int64_t FFallRest = 0;
  bool FHorizontal = false;
  bool FIsStereo = true;
  int32_t FIndolence = 1000;
  int32_t FTimerRes = 50;
  std::atomic<bool> FRefreshPosted{false};
  std::atomic<bool> FHintPending{false};
};
